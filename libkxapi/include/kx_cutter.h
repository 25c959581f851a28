/* Cutters (tools): retrieved from the session's tool library into the
 * part, refreshed from their library entry, or made from a template of the
 * current OPT object. A tool is a machine-tool group object (group kind 3)
 * whose parameters (diameter, corner radius, flutes ...) are read and set
 * with the KX_PARAM_ functions; a retrieved tool keeps its library
 * reference (KX_LIB_ask_libref, kx_lib.h).
 *
 * Every function answers a status code. Null pointer arguments and a tag
 * of 0 are answered with 1345000 before anything else, without a log line.
 * Then come the CAM entry checks: the interface initialised (else
 * 1105000), a work part (else 641050), a CAM session (else 1345004) and a
 * setup in the part (else 1345023); each refusal writes two lines on the
 * host log naming the function. Each function works under an undo mark of
 * its name: a failure of the host is the status and leaves the model as it
 * was. */
#ifndef KX_CUTTER_H
#define KX_CUTTER_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Retrieves the tool of the library reference `libref` from the tool
 * library into the part, beneath the machine root of the setup, and
 * answers its tag. A reference of no entry is the host's failure
 * (1340062). */
KXAPI int KX_CUTTER_retrieve(const char* libref, tag* tool);
/* Refreshes a tool from its library entry: the parameters the entry sets
 * take its values again; the others stay. A value the entry no longer sets
 * (removed from the record since the retrieval) is not reset: the tool
 * keeps the value it has, the template's or the earlier entry's. An entry
 * whose values lie outside a parameter's range (a diameter of 0, say) is
 * refused with 1340063, the tool left as it was; so is the retrieval of
 * such an entry, with nothing made. A tool that came from no library is
 * left as it is (status 0); a tag of no object gives 1345006. */
KXAPI int KX_CUTTER_update_from_lib(tag tool);
/* A new tool made by the current OPT object's template of (type name,
 * subtype name) for machine-tool groups, named by the session's default
 * name. No OPT object gives 1345001, no such template 1345003. */
KXAPI int KX_CUTTER_create(const char* type_name, const char* subtype_name, tag* tool);

KX_END_DECLS

#endif

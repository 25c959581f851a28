/* The manufacturing setup of the work part: asked for, made from a setup
 * template of the CAM session and deleted; its eight group objects (the
 * root and the null group of the program, geometry, machine-tool and
 * method hierarchies); and the output of its programs, cutter-location
 * files (CLSF) and shop documents.
 *
 * Every function answers a status code. Null pointer arguments (and a
 * mode outside 0 to 2) are answered with 1345000 before anything else,
 * without a log line. Then come the CAM entry checks, each refusal with
 * two lines on the host log naming the function: the interface
 * initialised (else 1105000) and a work part (else 641050); the group
 * queries and the output functions also need a CAM session (else 1345004)
 * and a setup in the part (else 1345023). The edits (create, delete,
 * output) work under an undo mark of the function's name: a failure of
 * the host is the status and leaves the model as it was.
 *
 * Output (the host's output generation):
 *   group   the program group or operation to output, by name ("" the
 *           program root);
 *   post    a key of the session's post template file (programs) or of
 *           its CLSF template file (CLSF);
 *   file    the output file, written whole or not at all;
 *   units   "MM", "INCH" or "" for the part's own;
 *   mode    what happens to tool paths that are out of date: 0 generated
 *           first, 1 refused (1340133), 2 skipped and listed in the file's
 *           header.
 * A shop document takes a key of the session's shop-document template
 * file and the output file. */
#ifndef KX_SETUP_H
#define KX_SETUP_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* The work part's setup, NULL_TAG for none (no failure). */
KXAPI int KX_SETUP_ask_setup(tag* setup);
/* Makes the part's setup from the session's setup template of the name
 * ("milling", "drilling", "mill_and_drill" in the shipped templates): its
 * roots, null groups and the template's starting groups. `object` must be
 * a tag (1345006); it is not used otherwise. A name of no template gives
 * 1981010; a part that has a setup already the host's 1340120. */
KXAPI int KX_SETUP_create(tag object, const char* template_name);
/* Deletes the part's setup and everything beneath it; the session then
 * has none (a part without a setup is no failure). Without a CAM session:
 * 1345004. */
KXAPI int KX_SETUP_delete_setup(void);

/* The setup's roots and null groups. A tag of no object gives 1345006, an
 * object that is no setup 1345007; the output is written only on
 * success. */
KXAPI int KX_SETUP_ask_program_root(tag setup, tag* group);
KXAPI int KX_SETUP_ask_geom_root(tag setup, tag* group);
KXAPI int KX_SETUP_ask_mct_root(tag setup, tag* group);
KXAPI int KX_SETUP_ask_mthd_root(tag setup, tag* group);
KXAPI int KX_SETUP_ask_program_null(tag setup, tag* group);
KXAPI int KX_SETUP_ask_geom_null(tag setup, tag* group);
KXAPI int KX_SETUP_ask_mct_null(tag setup, tag* group);
KXAPI int KX_SETUP_ask_mthd_null(tag setup, tag* group);

/* Writes the machine program / the CLSF of the group (see above). The
 * operations output are marked output (KX_OPER_ask_status). Unknown
 * post, CLSF or document keys give 1340132, a group of no such name
 * 1340131, a file that cannot be written 1340134. */
KXAPI int KX_SETUP_generate_program(const char* group, const char* post, const char* file, const char* units,
                                    int mode);
KXAPI int KX_SETUP_generate_clsf(const char* group, const char* clsf_key, const char* file, const char* units,
                                 int mode);
/* Writes the shop document of the template key to the file: an HTML page
 * of the whole program (its operations in program order with their tools,
 * path lengths and times, the tools used, the operations skipped). */
KXAPI int KX_SHOPDOC_generate_doc(const char* template_key, const char* file, int mode);

KX_END_DECLS

#endif

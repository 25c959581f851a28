/* Subdivision features: faces of a body divided where their normal makes
 * an angle with a direction. The caller passes a parameter holder whose
 * member points to the parameter record of the type:
 *   type 1  isocline subdivision (subdiv_isocline_parms)
 *
 * KX_SUBDIV_create (type, holder, feature): makes the feature and updates
 * its body at once. KX_SUBDIV_edit (type, holder, feature): the type must
 * be the feature's; the record's set fields change the feature (faces and
 * num_faces are stored as they are, both unset meaning every face of the
 * body), the direction fields are handed over to the feature's own
 * direction objects and cleared to NULL_TAG; run KX_MODL_update afterwards.
 * KX_SUBDIV_ask_parms (feature, type, holder) fills the holder with a new
 * record that KX_SUBDIV_free (type, holder) releases with what it points
 * to. KX_SUBDIV_ask_type (feature, type).
 *
 * Codes: 1105000 (create: not initialised), 1105012 (create: no work
 * part), 1105004 (an unknown type, a type that is not the feature's, an
 * ask of a feature that is no subdivision), 1105005 (no holder or record,
 * faces and num_faces not both set or both unset, an angle text that does
 * not evaluate in the work part), 1105006 (an edit of an object that is no
 * subdivision), the host's codes (the kernel's when no face's normal makes
 * the angle).
 */
#ifndef KX_SUBDIV_H
#define KX_SUBDIV_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_SUBDIV_TYPE_ISOCLINE 1

/* The holder: its first member points to the type's parameter record. */
typedef struct subdiv_parms_s {
    void* parms;
} subdiv_parms;

typedef struct subdiv_isocline_parms_s {
    tag body;              /* the body whose faces are divided */
    tag* faces;            /* the faces divided (none: every face) */
    int num_faces;         /* their count */
    tag direction;         /* a direction object */
    char* angle;           /* expression text: degrees, above 0 and below 180 */
    tag second_direction;  /* a second direction object, or NULL_TAG */
} subdiv_isocline_parms;

KXAPI int KX_SUBDIV_create(int type, subdiv_parms* holder, tag* feature);
KXAPI int KX_SUBDIV_edit(int type, subdiv_parms* holder, tag feature);
KXAPI int KX_SUBDIV_ask_parms(tag feature, int* type, subdiv_parms* holder);
KXAPI int KX_SUBDIV_free(int type, subdiv_parms* holder);
KXAPI int KX_SUBDIV_ask_type(tag feature, int* type);

#ifdef __cplusplus
}
#endif

#endif

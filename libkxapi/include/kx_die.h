/* Binder wraps: die-design features whose sheet wraps the binder of a die.
 * The sheet is planar, bounded by a closed planar chain of curves (input
 * type 3, a string_list held in the record: lines, arcs, conics, splines
 * or edges, the sheet's edges being the curves themselves), or the
 * kernel's filling fitted through points sampled on faces (input type 2,
 * a list of face tags) within the fit tolerance second_value; it is
 * extended outward by first_value (each curve offset outward in the plane
 * of the boundary, the offsets meeting at sharp corners: a 100 x 50
 * rectangle with 10 gives 120 x 70, an arc of radius 15 one of 25), and
 * its normal runs along the chain's turning direction (the right hand
 * about its order) or the faces' mean normal, reversed when flag is 1.
 * Every model update builds the sheet again from the chain's curves or the
 * faces as they are then. A wrap made over a
 * sheet body (input type 4) is answered by a read only: creating or
 * editing with type 4 is refused (1105023).
 *
 * The name holds up to 255 characters. A read (KX_DIE_ask_binder_wrap)
 * gives the caller a new name, a new object array (type 2) or new string
 * arrays (type 3); KX_DIE_free_binder_wrap frees them. The wrap keeps its
 * flag, but a read always answers flag 0: set the flag again before an
 * edit with a record that was read, or the normal follows flag 0.
 *
 * Creation and editing set an undo mark and roll the model back to it on
 * any failure. Status codes: 1105000 not initialised; 1105012 no active
 * part; 1105004 a feature that is not a binder wrap, a flag other than 0
 * or 1, a name over 255 characters; 1105023 an input type other than 2
 * or 3; the host's codes of its validation (an open or self-crossing
 * chain, faces that cannot be fitted, ...). */
#ifndef KX_DIE_H
#define KX_DIE_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct binder_wrap_objects_s {
    int object_count;
    tag* objects;
} binder_wrap_objects;

typedef union binder_wrap_input_u {
    binder_wrap_objects objects; /* type 2 */
    string_list chain;           /* type 3 */
    tag sheet;                   /* type 4 */
} binder_wrap_input;

typedef struct binder_wrap_data_s {
    int input_type;
    binder_wrap_input input;
    char* name;
    double first_value;
    double second_value;
    int flag;
} binder_wrap_data;

int KX_DIE_create_binder_wrap(binder_wrap_data* data, tag* feature);
int KX_DIE_edit_binder_wrap(tag feature, binder_wrap_data* data);
int KX_DIE_ask_binder_wrap(tag feature, binder_wrap_data* data);
int KX_DIE_free_binder_wrap(binder_wrap_data* data);

#ifdef __cplusplus
}
#endif

#endif

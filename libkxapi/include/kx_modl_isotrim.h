/* Modelling: B-surface faces cut along their parameter lines, and sheet
 * bodies trimmed by boundary objects.
 *
 * Parameters are normalised over the face's parameter range as it stands:
 * 0 the low end, 1 the high end, in u or v.
 *
 * KX_MODL_isotrim_face: trims the face to the box (u low, u high, v low,
 * v high), each within 0 to 1 and low below high. It cuts in u, then in v,
 * at the low value keeping the high side, then at the high value measured
 * over what is left, and writes that value back into the box: (0.25, 0.75)
 * cuts at 0.25 and then at (0.75 - 0.25) / (1 - 0.25) = 2/3, and the box
 * holds 2/3 as u high afterwards. A periodic direction is not trimmed, a
 * degenerate side stays whole.
 * KX_MODL_isodivide_face: divides the face along one iso-parameter line
 * (direction 0: u, 1: v) at a parameter between 0 and 1 into two faces; the
 * face keeps the low side, *new_face is the high side.
 * KX_MODL_trim_sheet: trims a sheet body in place by boundary objects:
 * curves and edges (use 1: projected along the sheet's normal; use 2: along
 * the projection vector), points (which mark the pieces kept) and planes.
 * flag 0 keeps the pieces that hold the points (with planes only: the side
 * each plane's normal points to), 1 the others; at most max_pieces pieces
 * may be left; output_kind 0 hands back the sheet body, 1 its faces, in a
 * new array (KX_free).
 *
 * Each call sets an undo mark and deletes it before it returns; a failure
 * leaves the model as it was.
 */
#ifndef KX_MODL_ISOTRIM_H
#define KX_MODL_ISOTRIM_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct trim_boundary_s {
    tag object;
    int use; /* curves and edges: 1 along the normal, 2 along the vector */
} trim_boundary;

KXAPI int KX_MODL_isotrim_face(tag* face, double uv_box[4]);
KXAPI int KX_MODL_isodivide_face(tag* face, double parameter, int direction, tag* new_face);
KXAPI int KX_MODL_trim_sheet(tag sheet, int n_bounds, trim_boundary** bounds, const double vector[3], int flag,
                             int max_pieces, int output_kind, double tolerance, int* n_out, tag** out);

KX_END_DECLS

#endif

/* Modelling: edits of features that exist already.
 *
 * Each edit changes the feature's parameters and logs the feature for the
 * next KX_MODL_update (none of them runs the update itself), unless its
 * comment says otherwise. Point along a curve and projected curves are
 * declared here too. */
#ifndef KX_MODL_E_FEAT_H
#define KX_MODL_E_FEAT_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Point along a curve; projected curves ---------------------------- */

/* The normalised parameter (0 at the curve's start, 1 at its end) of the
 * point arc_length along a curve or edge from the point of it nearest to
 * ref_point, stepping toward its end (direction 1) or its start (-1). An
 * edge is measured on a temporary curve within tolerance (above 0), which
 * is gone after the call. 875033 for an object that is no curve or edge,
 * 875049 for a negative length, 875050 for another direction, 875036 for
 * an edge's tolerance not above 0, 875051 when the edge gives no curve or
 * the length runs past the end. No initialisation check. */
KXAPI int KX_MODL_ask_point_along_curve(double ref_point[3], tag curve, double arc_length, int direction,
                                        double tolerance, double* parameter);
/* A projected-curve feature of the curves and points onto the targets:
 * along direction when along_normals is 0, else along the targets'
 * normals. The status is the curve service's (KX_CURVE_create_proj_curves,
 * which sets the undo mark); 875029 when the lists cannot be copied. */
KXAPI int KX_MODL_create_proj_curves(tag_list* curves, tag_list* targets, int along_normals, double direction[3],
                                     tag* feature);
/* The curves of a projected-curve feature as a new list, which the caller
 * deletes with KX_MODL_delete_list; on failure *curves is null and no list
 * is left. 875033 for a tag of no projected-curve feature, 875030 when the
 * feature's curves cannot be asked. */
KXAPI int KX_MODL_ask_proj_curves(tag feature, tag_list** curves);


/* ---- Face divisions, face joins, face grid counts, B-rep bodies ------- */

/* Mode 1: the face division `object` (the feature, or a face of its body)
 * divides by new_curve in place of old_curve from the next KX_MODL_update
 * on. 875120 for another mode; the host's refusals (670xxx) otherwise. No
 * undo mark. */
KXAPI int KX_MODL_edit_subdiv_face(int mode, tag object, tag old_curve, tag new_curve);
/* Joins faces of one body into one face. Mode 1: `object`, a face, with
 * its neighbours on its surface (875027 for an object that is not a whole
 * object, 875032 for one that is no face). Any other mode: the two faces
 * of `faces`, rectangular (875172 otherwise), of one body (875171
 * otherwise; 875028 for a face without a kernel face): faces of one
 * surface are merged, faces of two surfaces replaced by one B-surface
 * through both. 875173 when they share no edge, 875174 when the common
 * edge is not a whole side of each, 875176 when no B-surface fits, 875175
 * for any other failure. *joined (may be null) is the joined face. The
 * body's shape is kept as it is made now. No undo mark. */
KXAPI int KX_MODL_edit_face_join(int mode, tag object, tag faces[2], tag* joined);
/* The display grid counts of a face, or of every face of a body (each 0
 * or more). 875027 for no object, 875028 for an object that is no face or
 * body. */
KXAPI int KX_MODL_edit_face_grid_count(tag object, int u_count, int v_count);
/* The B-rep feature's body takes the shape of new_body (logged for the
 * next update). 1105004 for a first tag that is no B-rep feature, 1105005
 * for a second that is null, the first, or of another part. */
KXAPI int KX_MODL_replace_body_data(tag feature, tag new_body);


/* ---- Instance sets, hole and slot types, symbolic threads, hollows ---- */


/* ---- Points features, datums, sews ------------------------------------ */


KX_END_DECLS

#endif

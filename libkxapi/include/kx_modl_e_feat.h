/* Modelling: edits of features that exist already.
 *
 * Each edit changes the feature's parameters and logs the feature for the
 * next KX_MODL_update (none of them runs the update itself), unless its
 * comment says otherwise. Point along a curve and projected curves are
 * declared here too. */
#ifndef KX_MODL_E_FEAT_H
#define KX_MODL_E_FEAT_H

#include "kx_modl.h"
#include "kx_modl_cre_feat.h"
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

/* Each edit below runs under an undo mark of its own: a failure leaves the
 * model, its expressions and the undo marks as they were, and success
 * leaves no mark behind. A tag that is no feature of the kind asked gives
 * 875004 unless said otherwise.
 *
 * Instance sets: each text is an expression text, "name=formula" or a bare
 * formula, and becomes the formula of the set's expression in its place; a
 * text with a name also gives the expression that name. A text that names
 * a variable the work part has already, or has no formula, gives 875013
 * before anything changes.
 *
 * KX_MODL_edit_circular_iset: the number and angle (degrees) of a circular
 * set; the radius text is read only by a set that keeps a radius (the
 * sets of this system turn their copies about an axis and keep none: it is
 * checked, not applied; it may be NULL). A point object (NULL_TAG: none)
 * moves the set's axis through the point, its direction kept: 875254 when
 * the set cannot be moved (suppressed, or left out after the current
 * feature), the point's code when the tag is no point. */
KXAPI int KX_MODL_edit_circular_iset(tag feature, const char* number, const char* angle, const char* radius,
                                     tag point);
/* KX_MODL_edit_linear_iset: the numbers and spacings along X and Y. */
KXAPI int KX_MODL_edit_linear_iset(tag feature, const char* number_x, const char* spacing_x, const char* number_y,
                                   const char* spacing_y);

/* Hole and slot types. A hole or slot given another type keeps its place,
 * its through faces and the sizes both types have (their expressions);
 * the sizes the new type adds are derived from those it had, D the hole's
 * diameter and H its depth, W the slot's width and F its depth:
 *   counterbored  C-Bore Diameter 2 D, C-Bore Depth H / 4; from a
 *                 countersunk hole its C-Sink Diameter and the depth the
 *                 countersink reached, (Dc - D) / (2 tan(C-Sink Angle / 2));
 *   countersunk   C-Sink Diameter 2 D, C-Sink Angle 90; from a counterbored
 *                 hole its C-Bore Diameter and the angle reaching the
 *                 counterbore's depth, 2 atan((Dc - D) / (2 C-Bore Depth));
 *   simple        the counterbore's or countersink's sizes are dropped;
 *   ball slot     Ball Diameter W;  U slot  Corner Radius W / 4;
 *   T slot        Top Width W, Top Depth F / 2, Bottom Width 2 W, Bottom
 *                 Depth F / 2;  dove-tail slot  Angle 15;
 *   from a T slot W is its Top Width and F its whole depth, from a ball
 *   slot W is its Ball Diameter.
 * The edit makes the feature's tool again; KX_MODL_update makes the body
 * again. An instance of an instance set edits through its set's initial
 * master (every copy follows). 875008 for a tag of no object or a feature
 * that is no hole (slot); the host's code for a type out of range or
 * derived sizes the feature cannot take. Giving the type it has changes
 * nothing. */
#define KX_MODL_HOLE_SIMPLE         1
#define KX_MODL_HOLE_COUNTERBORED   2
#define KX_MODL_HOLE_COUNTERSUNK    3
#define KX_MODL_SLOT_RECTANGULAR    1
#define KX_MODL_SLOT_BALL_END       2
#define KX_MODL_SLOT_U              3
#define KX_MODL_SLOT_T              4
#define KX_MODL_SLOT_DOVE_TAIL      5
KXAPI int KX_MODL_edit_hole_type(tag feature, int type);
KXAPI int KX_MODL_edit_slot_type(tag feature, int type);

/* Symbolic threads: the record as KX_MODL_ask_symb_thread_parms fills it
 * (kx_modl_cre_feat.h). Its faces and direction must be the thread's own:
 * another thread face 875284, another start 875285, a direction differing
 * from the thread's by more than 1e-10 in a component 875286. The settings
 * are taken as given; option_3 only without a callout. A NULL text keeps
 * the thread's (text_1 too, unless zero_text_flag, which gives the length
 * "0.0"); a callout fills the sizes from the thread table (text_4 to
 * text_8 are then not read). 1105005 for a NULL record or a text longer
 * than its slot (132 characters for text_2, text_3 and the callout, 263
 * for the others), before anything changes. */
KXAPI int KX_MODL_edit_symb_thread(tag feature, symb_thread_data* data);

/* Hollows: the type (1 opens the faces of the first list, 2 those of the
 * first and second lists, 3 hollows the body closed), the mode (0, the
 * only one) and tolerance (the smallest thickness taken) of the hollow's
 * face lists, the thickness (an expression text of at most 255 characters,
 * else 875013) and the three lists with their counts: faces to open,
 * further faces to open and faces with a thickness text of their own
 * (values, taken when the edit is made). Lists a type does not take are not
 * read. The faces are the body's, or those the hollow opened. 875008 for a
 * tag of no object, 875245 for a list the type needs that is empty, 1105005
 * for a type out of range; NULL arrays with a positive count and negative
 * counts give their argument's code (the own faces, their count and their
 * texts, past the tenth argument, the tenth's). */
KXAPI int KX_MODL_edit_hollow(tag feature, int type, int mode, double tolerance, const char* thickness, tag* open,
                              int n_open, tag* more_open, int n_more_open, tag* own, int n_own,
                              char** own_thickness);


/* ---- Points features, datums, sews ------------------------------------ */

/* The points feature takes the n_points points (live points of its part)
 * in place of its own; the points it had stay as points. Under the undo
 * mark "Edit Points Feature": a failure leaves the model as it was.
 * n_points below 0 and points null with n_points above 0 give their
 * argument's code; otherwise the host's answer. */
KXAPI int KX_MODL_edit_points_parms(tag feature, int n_points, tag* points);

/* A datum made from a point and a direction takes another point, or
 * another direction (a direction of the smart objects); the next update
 * places it there. Under the undo mark "Edit Datum"; the host's answer. */
KXAPI int KX_MODL_edit_datum_point(tag datum_feature, tag point);
KXAPI int KX_MODL_edit_datum_direction(tag datum_feature, tag direction);

/* The datum keeps the place it has now and follows its references (or its
 * point and direction) no longer, in later updates and in the part file.
 * A datum that is fixed already stays as it is. Under the undo mark
 * "Make Fixed Datum". */
KXAPI int KX_MODL_convert_to_fixed_datum(tag datum_feature);

/* A sew of sheets takes the tools given: tools it lacks are sewn on,
 * tools of its own not given are taken off (each comes back as a sheet
 * body of its own), and the tolerance when it differs by more than 1e-10.
 * target NULL_TAG (or the sew's own) keeps the target; another sheet body
 * of the part (none of the tools) becomes the target: its body takes the
 * sew and the old target's body loses it (670533 for a target that is no
 * such sheet). Nothing
 * changed logs nothing. The next update sews again: a closed result is a
 * solid, an open one a sheet. Under a temporary undo mark "KXAPI Edit Sew
 * Sheet Body". Codes: those of KX_MODL_ask_sew_sheet_body; n_tools below 0
 * 1105006, tools null with n_tools above 0 1105007; tools that cannot be
 * sewn or a tolerance not above 0: 670533. */
KXAPI int KX_MODL_edit_sew_sheet_body(tag feature, tag target, int n_tools, tag* tools, double tolerance);

/* A sew of faces takes the tolerance when it differs by more than 1e-10,
 * and a face list given (count above 0) that differs from its own: the
 * target then loses its faces of the new target list (faces its body had
 * before the sew), the tool its faces of the new tool list (faces the tool
 * had when sewn, found in the sewn body where the sew kept them). The next
 * update sews again. Nothing changed logs nothing. Under a temporary undo
 * mark "KXAPI Edit Sew Solid Body". A feature that is no sew of faces:
 * 875004; a face that is none of these, or given twice, or a tolerance not
 * above 0: 670533. */
KXAPI int KX_MODL_edit_sew_solid_body(tag feature, int n_target_faces, tag* target_faces, int n_tool_faces,
                                      tag* tool_faces, double tolerance);


KX_END_DECLS

#endif

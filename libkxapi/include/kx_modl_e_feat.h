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


/* ---- Face divisions, face joins, face grid counts, B-rep bodies ------- */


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


KX_END_DECLS

#endif

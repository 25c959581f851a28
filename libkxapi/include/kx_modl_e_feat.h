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


/* ---- Face divisions, face joins, face grid counts, B-rep bodies ------- */


/* ---- Instance sets, hole and slot types, symbolic threads, hollows ---- */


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
 * target NULL_TAG (or the sew's own) keeps the target; the sew stays on
 * its target's body, so another target is refused (670533). Nothing
 * changed logs nothing. The next update sews again: a closed result is a
 * solid, an open one a sheet. Under a temporary undo mark "KXAPI Edit Sew
 * Sheet Body". Codes: those of KX_MODL_ask_sew_sheet_body; n_tools below 0
 * 1105006, tools null with n_tools above 0 1105007; tools that cannot be
 * sewn or a tolerance not above 0: 670533. */
KXAPI int KX_MODL_edit_sew_sheet_body(tag feature, tag target, int n_tools, tag* tools, double tolerance);

/* A sew of faces takes the tolerance when it differs by more than 1e-10.
 * Its faces are those it was made with: a face list given (count above 0)
 * must be the same list, else 670533. Under a temporary undo mark "KXAPI
 * Edit Sew Solid Body". A feature that is no sew of faces: 875004. */
KXAPI int KX_MODL_edit_sew_solid_body(tag feature, int n_target_faces, tag* target_faces, int n_tool_faces,
                                      tag* tool_faces, double tolerance);


KX_END_DECLS

#endif

/* The die angle check of sheet-metal design: trim curves projected onto a
 * die along the trim direction, and the die's angle to that direction at
 * points of the projected curves.
 *
 * DIE_ACHK_project_curves (objects, count, both_sides, tolerance,
 * direction, feature, curves, n_curves, deletes, n_deletes): sorts the
 * objects into trim curves (curves and edges) and the die (faces, sheet and
 * solid bodies (each of their faces), planes and datum planes), projects
 * the curves onto the die along the direction (absolute coordinates; with
 * both_sides non-zero along it and against it) as one projection feature
 * of the work part (tolerance: the projection's, <= 0 the modelling
 * distance tolerance), and blanks every object given, so that the
 * projected curves stand alone until the caller shows them again. Outputs:
 * the feature, its projected curves (SM_alloc; the points that projected
 * points make are no curves and are left out) and the objects the caller
 * logs for deletion at the next update (SM_alloc, null for none; this
 * host makes nothing besides the feature). Answers 0, or
 * DIE_ACHK_ERR_NO_TRIM_CURVES / DIE_ACHK_ERR_NO_DIE when the objects hold
 * none of one side, DIE_ACHK_ERR_BAD_OBJECT for an object of another kind,
 * DIE_ACHK_ERR_BAD_DIRECTION for a zero direction, DIE_ACHK_ERR_NOTHING_PROJECTS
 * when no curve meets the die: nothing made, nothing blanked.
 *
 * DIE_ACHK_process_projd_curves (curves, n_curves, direction, step, angles,
 * n_angles, max_angles): the die's angle to the direction (degrees, 0 to
 * 90: the angle between the die's normal and the direction's line, that
 * is the die's slope to the plane across the direction) at the points of
 * each projected curve that a projection feature made, curve after curve
 * in the order given, the points those of MODL_ask_curve_points with half
 * the distance tolerance, the angular tolerance and `step`. Curves that no
 * projection feature made have no die and no angles. At most max_angles
 * values (<= 0: no limit). *angles from SM_alloc (null for none). Answers
 * 0, DIE_ACHK_ERR_BAD_DIRECTION for a zero direction; a negative step
 * raises HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_SMD_DIE_ACHK_H
#define HOST_APPS_SMD_DIE_ACHK_H

#include "host/base/services/codes.h"

#define HOST_DIE_ACHK_CODES(X)                                                                   \
    X(DIE_ACHK_ERR_NO_TRIM_CURVES, 1467011, "No trim curve to project onto the die")             \
    X(DIE_ACHK_ERR_NO_DIE, 1467012, "No die face, sheet, solid or plane to project onto")         \
    X(DIE_ACHK_ERR_BAD_OBJECT, 1467013, "The object is neither a trim curve nor a die")           \
    X(DIE_ACHK_ERR_BAD_DIRECTION, 1467014, "The trim direction is a zero vector")                 \
    X(DIE_ACHK_ERR_NOTHING_PROJECTS, 1467015, "No trim curve meets the die along the direction")

HOST_CODE_CONSTANTS(HOST_DIE_ACHK_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int DIE_ACHK_project_curves(const unsigned int* objects, int count, int both_sides, double tolerance,
                            const double direction[3], unsigned int* feature, unsigned int** curves, int* n_curves,
                            unsigned int** deletes, int* n_deletes);
int DIE_ACHK_process_projd_curves(const unsigned int* curves, int n_curves, const double direction[3], double step,
                                  double** angles, int* n_angles, int max_angles);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

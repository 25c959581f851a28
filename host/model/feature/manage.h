/* Feature management: moving features in time order and taking the
 * features off bodies and curves (their parameters removed).
 *
 * ui_move_feature(list, reference, after, &status): the features of a host
 * list (kind 10001, entity ids as CM_ask_object_of_eid gives them) are
 * moved, in list order, just before (after 0) or after (after 1) the
 * reference feature, each behind the one moved before it; then the model
 * is updated. The status is 0, or the model is as before and the status
 * is: FEAT_ERR_NOT_A_FEATURE for an id of no live feature (the reference
 * included), FEAT_ERR_BAD_REORDER for a move that puts a feature before
 * one of its parents (or a child before it), another part's reference or a
 * feature moved next to itself, FEAT_ERR_BASE_FEATURE for the feature that
 * makes a body (or a move in front of it), the update's code when the
 * update cannot build the new order.
 *
 * CM__flatten_recipe_of_bodies(n, bodies): each body (kernel tags) keeps its
 * shape, its faces and edges with their tags and objects, and loses its
 * features: their records and their own expressions go, and the body gets
 * the root record BODY as a body no feature made. Answers 0 or a code
 * (FEAT_ERR_BAD_REFERENCE for a tag of no body with an object).
 *
 * ECP_remove_parms(n, features): each feature (records that made curves or
 * points) goes; the curves and points it made stay as plain objects.
 * Answers 0 or FEAT_ERR_NOT_A_FEATURE (nothing changed then).
 */
#ifndef HOST_FEATURE_MANAGE_H
#define HOST_FEATURE_MANAGE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ui_move_feature(int list, unsigned int reference, int after, int* status);
int CM__flatten_recipe_of_bodies(int n, const int bodies[]);
int ECP_remove_parms(int n, const unsigned int features[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

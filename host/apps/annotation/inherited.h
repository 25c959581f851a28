/* Inherited feature data: annotations that drawing views receive from the
 * features (and old sketches, entity type 134 subtype 0) of the model, as
 * a template part says.
 *
 * The template part: a part file whose own string attributes say, per
 * feature kind, which annotations the features of that kind hand to the
 * views. The attribute's title is the kind's name ("CYLINDER", "SIMPLE
 * HOLE" ...; "SKETCH" for old sketches), its value the names of the
 * annotations, separated by commas or blanks, in any case:
 *   DIAMETER  a diameter dimension of the feature's circular edge (a
 *             subtracted cylinder or a hole).
 * Names the host does not know are passed over, as are kinds the template
 * does not name; old sketches receive nothing this host makes (they are
 * taken in the order given all the same).
 *
 * A diameter dimension is made in each given view that shows the feature's
 * circular edge as a circle (its axis along the view's direction): of the
 * feature's circular edges whose axis is the view's direction, the one
 * nearest the viewer, through the dimension service (DIM_DIAM_create_
 * dimension: the diameter symbol text of the drafting preferences before
 * the value), its text beside the circle. The dimension measures that
 * edge, so it follows the feature at every update; the host keeps the
 * feature and the expression that drives the size on it
 * (ANN_INH_ask_exp_tag_of_dim). A view that does not show the edge as a
 * circle receives nothing.
 *
 * What inheritance made is model state: the dimensions with their
 * expressions and features are saved with the part (section "AINH") and
 * rolled back by undo.
 *
 * Errors: HOST_ERR_NULL_ARGUMENT for a null array or output, HOST_ERR_
 * BAD_ARGUMENT for a negative count, HOST_ERR_DEAD_TAG for a dead tag,
 * HOST_ERR_WRONG_CLASS for a view that is no member view, a feature that is
 * no feature, a sketch that is no old sketch, a template that is no part.
 */
#ifndef HOST_APPS_ANNOTATION_INHERITED_H
#define HOST_APPS_ANNOTATION_INHERITED_H

#define ANN_INH_TEMPLATE_VARIABLE "JQII_INHERIT_FEATURE_DATA_TEMPLATE"
#define ANN_INH_SKETCH_KIND "SKETCH"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Opens the template part file `name` without making it the work or the
 * displayed part (both stay as they are): *status 0 with the part in *part,
 * or the open's code with *part 0. A part of that file loaded already is
 * answered as it is (and stays loaded at the unload). */
void ANN_INH_load_template_part(const char* name, unsigned int* part, int* status);
/* Makes the annotations the template part names for the features (each
 * with its caller value) and the old sketches (each with its value), in the
 * order given, in the member views. */
void ANN_INH_inherit_feature_data(unsigned int template_part, int n_views, const unsigned int* views, int n_features,
                                  const unsigned int* features, const int* feature_values, int n_sketches,
                                  const unsigned int* sketches, const int* sketch_values);
/* Closes a template part that ANN_INH_load_template_part opened (another
 * part is left loaded). */
void ANN_INH_unload_template_part(unsigned int part);
/* The expression that drives a dimension inheritance made, 0 for another
 * dimension (or when the expression is gone). */
unsigned int ANN_INH_ask_exp_tag_of_dim(unsigned int dimension);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <utility>
#include <vector>

namespace host::annotation {
// The inputs of the last inheritance as the host took them, in order:
// the features with their values, then the old sketches with theirs (no
// host call journalled; emptied by a host reset).
struct InheritedInputs {
    std::vector<std::pair<unsigned int, int>> features, sketches;
};
const InheritedInputs& last_inherited_inputs();
// The feature a dimension inheritance made stands for (0 for another).
unsigned int inherited_feature_of(unsigned int dimension);
}  // namespace host::annotation
#endif

#endif

/* Pulled tolerances: tolerance features of a component part brought into
 * the assembly part that uses it (the tolerance-feature service,
 * tolerance_features.h).
 *
 * Pulling a component's feature through a part occurrence makes a child
 * feature in the part that holds the part occurrence. The child is an
 * ordinary tolerance feature of that part with a relation to its source:
 *   - its faces are occurrences of the source's live faces (with their
 *     walls) placed where the part occurrence places the component; they
 *     are the child's own (made on their own, not the assembly tree's,
 *     which go whenever the tree is made again) and saved with it;
 *   - it carries copies of the source's description, feature and pattern
 *     types, keywords, geometric definition, size tolerance (with its
 *     limits-and-fits designation), depth and wall-thickness tolerances and
 *     directed dimension (its faces taken as occurrences too), and one
 *     feature control frame per live frame of the source, in order. Copied
 *     values are numbers: an expression of the component gives its current
 *     value. The component's datums and datum reference frames stay there:
 *     a copied frame refers to none, and the child is no datum feature;
 *     sub-, complex and linked features and region bodies are not copied;
 *   - it remembers its component (the instance of the part occurrence), the
 *     view it was pulled in (0 for none), and the tolerance indices of the
 *     source and of each source frame (TOL_FEAT_ask_tol_index) as they were
 *     when last copied.
 * The relation is saved with the part (section "TOLP", tolerance_pull.cpp)
 * and rolled back by undo; the source is found again by its entity id in
 * the instance's child part whenever that part is loaded.
 *
 * Following the source: at every model update (UPDATE_do_update) each
 * child whose source is at hand copies it again (faces, data, frames, the
 * indices): frames the source gained are added, frames it lost are deleted.
 * A source whose part is not loaded is loaded first when the load-component
 * flag is set (PART_load_component on the child's instance); with the flag
 * clear, or when the load fails, the child keeps what it has. The flag is a
 * setting of the process (0 after a reset), not of a part.
 *
 * Breaking the relation (TOL_FEAT_break_relationship) leaves the child an
 * ordinary feature with what it carries; a feature that is not pulled is
 * left as it is.
 *
 * Errors: a dead or null tag raises HOST_ERR_DEAD_TAG, an object of another
 * class HOST_ERR_WRONG_CLASS, a null required pointer
 * HOST_ERR_NULL_ARGUMENT, a value out of range HOST_ERR_BAD_ARGUMENT. A
 * refused or failing pull or break changes nothing. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_PULL_H
#define HOST_APPS_TOLERANCING_TOLERANCE_PULL_H

#include "host/apps/tolerancing/tolerance_features.h"

/* The value of TOL_FEAT_break_relationship that breaks. */
#define TOL_FEAT_BREAK_RELATION 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Pulls `count` (1 at least) tolerance features of the component part of
 * the part occurrence (a part occurrence of a component instance, its
 * component loaded) into the part that holds the part occurrence; `view` is
 * 0 or a live view, kept with each child. A feature already pulled through
 * an occurrence of the same instance into that part (and not broken off)
 * keeps its child: no second child is made. Refused before anything is
 * made: a feature that is no tolerance feature of the component part, or a
 * feature given twice (HOST_ERR_BAD_ARGUMENT). */
void TOL_FEAT_pull_tolerances(unsigned int occurrence, const unsigned int* features, int count, unsigned int view);
/* The child of the feature pulled through the part occurrence (an
 * occurrence of the same instance in the same part), 0 for none. */
unsigned int TOL_FEAT_ask_child_in_part(unsigned int feature, unsigned int occurrence);
/* 1 when the tolerance feature is a pulled child, else 0. */
int TOL_FEAT_is_pulled(unsigned int feature);
/* The component instance of a pulled feature; a feature that is not
 * pulled raises TOL_ERR_NOT_PULLED. */
unsigned int TOL_FEAT_ask_pulled_component(unsigned int feature);
/* The tolerance index in the component of `object`: the pulled feature
 * itself (its source's index) or one of its feature control frames (the
 * index of the source frame it copies); 0 for another object or one that
 * copies nothing. A feature that is not pulled raises TOL_ERR_NOT_PULLED. */
void TOL_FEAT_ask_index_in_component(unsigned int feature, unsigned int object, int* index);
/* Breaks the pulled feature's relation to its source (`mode`
 * TOL_FEAT_BREAK_RELATION, any other value HOST_ERR_BAD_ARGUMENT). */
void TOL_FEAT_break_relationship(unsigned int feature, int mode);
/* The load-component flag: 1 loads the components of pulled features for
 * the update, 0 (the default) does not. set takes 0 or 1. */
void TOL_FEAT_set_load_for_update(int load);
int TOL_FEAT_ask_load_for_update(void);
/* 1 for a modelling view: a live view of view type 7
 * (HOST_VIEW_TYPE_MODELLING, VIEW_ask_type); else 0 (also for 0 and for a
 * tag that is no live view). */
int VIEW_is_modeling_type(unsigned int view);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::tolerancing {
// The source feature of a pulled child while its part is loaded, else 0.
unsigned int pulled_source(unsigned int feature);
// True for an occurrence of a face (the faces of pulled features are such
// occurrences of their own; a part file may hold them as a feature's
// faces).
bool is_face_occurrence(unsigned int object);
}  // namespace host::tolerancing
#endif

#endif

/* Controlling objects of annotations: an annotation (of the annotation
 * class, origins.h) may have one controlling object, which decides whether
 * it is shown.
 *
 *   an expression (EXP_expression_c) or a scalar (SCALAR_c): the annotation
 *       is shown while the value is not 0 and blanked while it is 0;
 *   any other live object (a link another application made): the
 *       annotation is shown while that object is shown and blanked while it
 *       is blanked.
 *
 * The link is evaluated when it is set and at every model update (after the
 * bodies are made again). Only a blank the link made is taken back by it:
 * an annotation the user blanked stays blanked when its value becomes
 * non-zero, and clearing a link shows the annotation again only when the
 * link had blanked it.
 *
 * A controlling object that dies ends the link: from then on the annotation
 * has no controlling object (ANNOT_ask_controlling_object answers 0 and
 * ANNOT_ask_conditional_objects leaves it out); at the next model update
 * the link's row goes, and the annotation is shown again when the link had
 * blanked it.
 *
 * Links are model state: saved with the part (section "ACTL"; a link to an
 * object not written with the part is left out) and rolled back by undo.
 *
 * Errors: HOST_ERR_DEAD_TAG for a dead tag, HOST_ERR_WRONG_CLASS for an
 * annotation argument that is no annotation, HOST_ERR_BAD_ARGUMENT for an
 * annotation made its own controlling object, HOST_ERR_NULL_ARGUMENT for a
 * null output; nothing changed. */
#ifndef HOST_APPS_ANNOTATION_CONTROLLING_H
#define HOST_APPS_ANNOTATION_CONTROLLING_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The annotation's controlling object, 0 when it has none (or it died). */
unsigned int ANNOT_ask_controlling_object(unsigned int annotation);
/* Makes `object` the annotation's controlling object (replacing any other)
 * and shows or blanks the annotation by it at once; 0 ends the link. */
void ANNOT_set_controlling_object(unsigned int annotation, unsigned int object);
/* The live annotations whose controlling object is `object` (a live
 * object), in ascending tag order: *objects a host block (SM_alloc; null
 * when there are none) that the receiver frees. */
void ANNOT_ask_conditional_objects(unsigned int object, int* count, unsigned int** objects);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::annotation {
// Whether the object is a live expression or scalar (an object whose value
// may control an annotation).
bool is_controlling_value(unsigned int object);
// The annotations with a link (to a live object or a dead one), ascending;
// no host call journalled.
std::vector<unsigned int> controlled_annotations();
}  // namespace host::annotation
#endif

#endif

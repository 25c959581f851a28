/* Modelling: copy and paste of features.
 *
 *   KX_MODL_feature_can_be_copied        whether the feature may be pasted:
 *                                        a symbolic thread when the host
 *                                        copies it and it belongs to no
 *                                        user-defined feature; an instance
 *                                        only of a transform instance set;
 *                                        any other feature when the host
 *                                        copies it, it is no group and
 *                                        belongs to no user-defined feature
 *   KX_MODL_ask_references_of_features   the outside references of a group
 *                                        of features (faces, edges, bodies,
 *                                        expressions) with a description
 *                                        text each (255 characters at most)
 *   KX_MODL_paste_features               new features of the same kinds,
 *                                        each old reference replaced by its
 *                                        new one (NULL_TAG: the reference
 *                                        stays); a later pair for the same
 *                                        old reference overrides an earlier
 *                                        one; a reference that a feature
 *                                        took away (a chamfer's or an edge
 *                                        blend's edge, listed as NULL_TAG)
 *                                        takes the new reference of the
 *                                        pair at its place in the list:
 *                                        without one the paste is refused
 *                                        (670533, nothing changed); the
 *                                        registered positioning
 *                                        routine (KX_MODL_register_rpo_routine)
 *                                        runs on each new feature placed on
 *                                        a face: a non-zero answer fails
 *                                        the paste
 *
 * Codes: 1105000 not initialised; 1105004 a null or dead feature for the
 * copyability query; 671254 a feature that cannot be copied (nothing is
 * pasted: among them the kinds whose data kept beside the feature a copy
 * does not carry); a null array with a positive count, or a negative count, the
 * code of its parameter, before anything changes. The paste runs under an
 * undo mark: when the host's copy fails (answered or raised) the model is
 * as before and the mark is gone; a raised error then goes on to the
 * caller's handler. Arrays and texts handed out are freed with KX_free;
 * with no references the outputs are set to null.
 */
#ifndef KX_MODL_COPY_H
#define KX_MODL_COPY_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_feature_can_be_copied(tag feature, logical* copyable);
KXAPI int KX_MODL_ask_references_of_features(tag* features, int n_features, tag** references, char*** descriptions,
                                             int* n_references);
KXAPI int KX_MODL_paste_features(tag* features, int n_features, tag* old_references, tag* new_references,
                                 int n_references, int option1, int option2);

KX_END_DECLS

#endif

/* Promotions: a body of an assembly component brought up into the work
 * part. The promoted body is a linked body (host/apps/modeling/loom/
 * loom.h) of the occurrence's prototype body, moved to the occurrence's
 * place, that follows the base body at every update; a "PROMOTION"
 * feature of the work part (host::feature::make_promotion) owns it. Its
 * faces and edges keep their tags across updates where they copy the same
 * faces and edges of the base, which is how objects map both ways.
 *
 * Instance paths: the part occurrences (instances) from the work part down
 * to the component that holds the base body, outermost first. The full
 * path starts at the assembly's root occurrence. A path is a handle of
 * this service until OCC_delete_instance_path.
 *
 * PROM_create_promotion answers 1 and *promoted (the promoted body), or 0
 * with *status: HOST_ERR_WRONG_CLASS for an object that is no occurrence
 * of a body, HOST_ERR_BAD_ARGUMENT for a work part that does not hold the
 * occurrence, or the linking service's code. The other routines answer 0
 * (null paths, size 0) for objects of another kind.
 */
#ifndef HOST_BODYBUILD_PROMOTION_H
#define HOST_BODYBUILD_PROMOTION_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int PROM_create_promotion(unsigned int occurrence, unsigned int work_part, unsigned int* promoted, int* status);
/* The object of the promoted body that copies the base object (a face,
 * edge or the body of the base body, or an occurrence of one), 0 for none;
 * *out receives it too. */
unsigned int PROM_find_prom_of_base(unsigned int base_object, unsigned int promoted_body, unsigned int* out);
/* The base object that the object of a promoted body copies, 0 for none. */
unsigned int PROM_find_base_of_prom(unsigned int promoted_object);
/* 1 when the object is a promoted body or one of its faces or edges. */
int PROM_is_promoted_geometry(unsigned int object);
/* The promotion feature of a promoted body, face or edge (0 for none). */
unsigned int PROM_FEAT_ask_frec_of_object(unsigned int object);
/* 1 when the feature is a promotion record. */
int PROM_FEAT_is_prom_frec(unsigned int feature);
/* The promoted body of a promotion record (its body reference), 0 for
 * another object. */
unsigned int PROM_FEAT_ask_body(unsigned int feature);
/* Instance paths of a promoted object: a new handle, 0 for none. */
unsigned int PROM_ask_prom_path_of_object(unsigned int object);
unsigned int PROM_ask_full_prom_path_of_obj(unsigned int object);
int OCC_ask_ipath_size(unsigned int path);
unsigned int OCC_ask_nth_ipath_instance(unsigned int path, int index);
void OCC_delete_instance_path(unsigned int path);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::bodybuild {
// A new path handle of the instances (outermost first), for services that
// make paths of their own (the mating conditions' part occurrences).
unsigned int make_instance_path(std::vector<unsigned int> instances);
}  // namespace host::bodybuild
#endif

#endif

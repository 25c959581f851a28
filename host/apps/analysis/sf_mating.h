/* The host's finite-element library: mesh mating conditions.
 *
 * A mesh mating condition (class SFEM_mesh_mating_c, entity type
 * SF_TYPE_MESH_MATING) glues the meshes of an assembling region to the
 * meshes of a target region: each region is a face, or a body standing
 * for all its faces, of the work part; the two must be of different bodies
 * and touch (their least distance no more than the touch gap, or, when
 * that is 0, the merge tolerance). It has a unique name (1 to
 * SF_MATING_NAME_MAX printable characters), a type, a merge tolerance
 * (> 0) and a match tolerance (> 1.0, a factor of the merge tolerance).
 *
 * Gluing. Every node of a mesh lying on the assembling region (on one of
 * its faces or their edges) whose nearest node lying on the target region
 * is no farther than the merge tolerance is merged into that node: the
 * elements using it use the target's node, the node goes from its mesh
 * (the ids after it move down by one) and the target's node lies on the
 * geometry of both. Type SF_MATING_NONCOINCIDENT also matches the regions
 * where their nodes do not coincide: an assembling node whose nearest
 * target node is no farther than match tolerance x merge tolerance is
 * moved onto it and merged. Type SF_MATING_COINCIDENT merges only.
 * Conditions glue when made and again whenever a mesh on one of their
 * regions is made again (update_mesh).
 *
 * The routines answer through *answer rather than raise.
 *
 * Everything here is model state (undo marks take it back) and is saved
 * with the part in section "SFMM" (sf_mating.cpp); the merged meshes are
 * saved with the meshes. */
#ifndef HOST_APPS_ANALYSIS_SF_MATING_H
#define HOST_APPS_ANALYSIS_SF_MATING_H

#define SF_TYPE_MESH_MATING 243
#define SF_MATING_NAME_MAX 132
#define SF_MATING_COINCIDENT    1
#define SF_MATING_NONCOINCIDENT 2

/* Answers of the routines below. */
#define SF_MATING_OK              0
#define SF_MATING_BAD_NAME        1 /* null, empty, too long or not printable */
#define SF_MATING_DUPLICATE_NAME  2 /* by_name: no condition of the name */
#define SF_MATING_FAILED          3 /* reserved values not 0, no work part; ask: not a condition */
#define SF_MATING_BAD_ASSEMBLING  4
#define SF_MATING_BAD_TARGET      5 /* not a face or body, of the assembling body, or not touching */
#define SF_MATING_DUPLICATE_PAIR  6 /* a condition of the two regions exists (either way round) */
#define SF_MATING_BAD_MERGE       7 /* merge tolerance not above 0 */
#define SF_MATING_BAD_MATCH       8 /* match tolerance not above 1.0 */
#define SF_MATING_BAD_TYPE        9 /* type not 1 or 2, or the two type places differ */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Makes a condition and glues its meshes; answers it (0 when *answer is
 * not 0, and nothing is made then). `type_again` must equal `type`;
 * `touch_gap` >= 0 (0: the merge tolerance); `reserved` must be 0. */
unsigned int SFOM_create_assembly_mesh(const char* name, unsigned int assembling, unsigned int target, int type,
                                       int type_again, double merge_tolerance, double match_tolerance,
                                       double touch_gap, int reserved, int reserved2, int* answer);
/* The live conditions of the work part in creation order (SM_alloc; null
 * when none); *count their number. */
unsigned int* SFOM_locate_assembly_mesh_list(int* count);
/* The condition of the name (0 when none: *answer 2; a bad name: 1). */
unsigned int SFOM_locate_assembly_mesh_by_name(const char* name, int* answer);
/* A condition's values; null outputs are passed over. *name a copy
 * (SM_alloc). *answer 3 for a tag that never named a condition, 2 for a
 * condition that is gone (deleted or undone). */
void SFOM_ask_assembly_mesh(unsigned int condition, char** name, unsigned int* assembling, unsigned int* target,
                            int* type, int* type_again, double* merge_tolerance, double* match_tolerance,
                            double* touch_gap, int* reserved, int* answer);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::analysis {
// Glues the conditions whose regions carry nodes of `mesh` (after it was
// made again); the store's update calls it.
void glue_after_mesh_update(unsigned int mesh);
}  // namespace host::analysis
#endif

#endif

/* The host's finite-element library: the analysis master of a part and the
 * module's start.
 *
 * The analysis master. A part that holds an analysis model holds exactly
 * one analysis master: an object of class SFEM_main_c (entity type
 * HOST_TYPE_ANALYSIS_MASTER) of the part. It keeps what the model knows of
 * itself:
 *   - the file name of its master part, the design part the model was made
 *     from ("" for a part made an analysis part without one);
 *   - the name of its current analysis language ("" for none; the
 *     languages are host/apps/analysis/sf_lang.h's);
 *   - the update-pending flag (SFOM_set_update_pending).
 * The master and its values are model state (undo marks take them back),
 * dropped with the object, and saved with the part in section "SFEM"
 * (sf_master.cpp).
 *
 * Meshes and their recipes: the mesh of a recipe is kept by the mesh
 * (set_mesh_recipe, SFOM_locate_mesh_recipe), as model state.
 *
 * Analysis objects. The objects an analysis model is made of (meshes and
 * their recipes, loads, boundary conditions, section properties, load
 * cases ...) are of classes beneath SFEM_entity_c; the master itself is
 * not one. SFOM__are_any_tessaly_ents asks whether a part holds any.
 *
 * The module start, SFEM_init_module, is counted (host::analysis::
 * init_count, for tests); it prepares nothing that later calls depend on,
 * so calling it once or many times changes no model.
 *
 * Codes (band 1760000, the host's finite-element library) are listed
 * below; every routine raises them through the host error service. The
 * codes 1760000 to 1760009 are the tetrahedral mesher's, whose own table
 * gives their texts: the library's lists start at 1760010. */
#ifndef HOST_APPS_ANALYSIS_SF_H
#define HOST_APPS_ANALYSIS_SF_H

#include "host/base/services/codes.h"

#define HOST_SF_CODES(X)                                                                       \
    X(SF_ERR_NO_MASTER, 1760041, "The part holds no analysis master")                          \
    X(SF_ERR_MASTER_EXISTS, 1760042, "The part holds an analysis master already")              \
    X(SF_ERR_NOT_ANALYSIS_OBJECT, 1760043, "The object is not an object of an analysis model") \
    X(SF_ERR_NULL_OUTPUT, 1760044, "An output of the finite-element routine is null")
HOST_CODE_CONSTANTS(HOST_SF_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Starts the finite-element module (counted). */
void SFEM_init_module(void);
/* Non-zero when the part (0: the work part) holds an analysis master;
 * 0 also when there is no work part. */
int SFOM_exist_master(unsigned int part);
/* Non-zero when the part holds objects of an analysis model (classes
 * beneath SFEM_entity_c). */
int SFOM__are_any_tessaly_ents(unsigned int part);
/* The recipe a mesh is made by: kinds 1, 2 and 4 all ask the mesh's own
 * recipe (a mesh has one: HOST_ERR_BAD_ARGUMENT for another kind); 0 for a
 * mesh without one. A tag of no mesh raises SF_ERR_NOT_ANALYSIS_OBJECT. */
unsigned int SFOM_locate_mesh_recipe(unsigned int mesh, int kind);
/* Marks (non-zero) or clears the work part's analysis model as needing an
 * update; raises SF_ERR_NO_MASTER when the work part has no master. */
void SFOM_set_update_pending(int pending);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

#include "host/base/services/objects.h"

namespace host::analysis {

using tag_t = unsigned int;

struct MasterState {
    std::string master_file;  // the master part's file name ("" for none)
    std::string language;     // the current analysis language ("" for none)
    bool update_pending = false;
};

// The classes of the library: SFEM_main_c (the master, beneath the
// host's tagged objects), SFEM_entity_c (beneath it every class of the
// analysis objects: SFEM_mesh_c, SFEM_mesh_recipe_c, SFEM_load_c,
// SFEM_bndcond_c, SFEM_sect_property_c, SFEM_comb_load_case_c,
// SFEM_lbc_case_c, and the nodes and elements of meshes SFEM_node_c,
// SFEM_element_c) and
// PHYS_material_c (materials, which are no analysis objects: they live in
// any part). 0 for a name the library does not have.
OM_class_t sf_class(const char* name);

// The master object of a part (0 when it holds none or the tag is no live
// part).
tag_t master_of(tag_t part);
// Makes the part's analysis master with the master part's file name;
// raises SF_ERR_MASTER_EXISTS when it has one, HOST_ERR_DEAD_TAG for a tag
// of no live part. Answers the master object.
tag_t create_master(tag_t part, const std::string& master_file);
// What the part's master keeps (null when the part holds none).
const MasterState* master_state(tag_t part);
// The same to change (recorded for undo; the part is noted as changed);
// raises SF_ERR_NO_MASTER when the part holds none.
MasterState& edit_master_state(tag_t part);
// True when the part holds a live object of a class beneath SFEM_entity_c.
bool holds_analysis_objects(tag_t part);
// Makes `recipe` (an object of class SFEM_mesh_recipe_c, or 0) the recipe
// of `mesh` (of class SFEM_mesh_c): model state, dropped with the mesh.
// Raises SF_ERR_NOT_ANALYSIS_OBJECT for objects of other classes.
void set_mesh_recipe(tag_t mesh, tag_t recipe);
// Times SFEM_init_module ran since the last host reset.
int init_count();

}  // namespace host::analysis
#endif

#endif

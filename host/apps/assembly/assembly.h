/* The assembly service: instances, the part-occurrence tree, reference
 * sets as placement needs them, and the work occurrence.
 *
 * An instance is a component object (HOST_TYPE_COMPONENT) of the parent
 * part that places one child part: it keeps the child's file name as the
 * parent lists it, the name of the reference set the child is shown
 * through, a rigid transform (rotation rows X, Y, Z and an origin) and the
 * option it was added with (0 or -1; both place the child by the
 * transform alone). Its name is the object's name, upper case, at most 30
 * characters. Instances are saved with their parent (section "INST"), and
 * the parent's list of component files ("REFS") is kept from them: opening
 * the parent loads every child, and a child that does not load stays a
 * load-failure record and has no occurrence until it loads.
 *
 * The part-occurrence tree grows from the displayed part: its root
 * occurrence stands for the displayed part, and every instance of a part
 * below gives one part occurrence per occurrence of that part, placed at
 * the instance's transform within the parent occurrence's place (the
 * product of the transforms along the path). The child's bodies, faces
 * and edges occur there (OCC_find_occurrence). The tree lives in the
 * session only: it is made again from the instances whenever they change
 * or another part is displayed, keeping the occurrences whose path stays.
 *
 * A reference set is an object (HOST_TYPE_REFSET) of the child part with a
 * name, an origin and an orientation; a component shown through one is
 * placed so that the set's frame lands at the placement asked for
 * (ASSY_make_transform). The names "None", "Empty" and "Unknown" name no
 * set; neither does the empty name.
 *
 * Transforms here are the component transform of the interface: 16
 * doubles row-major, the rotation block's columns the X, Y and Z axes,
 * the origin in elements 3, 7, 11, element 15 equal to 1.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, an object of the wrong
 * kind HOST_ERR_WRONG_CLASS, a null pointer that is needed
 * HOST_ERR_NULL_ARGUMENT; the routines that answer a status answer the
 * codes below with nothing changed. */
#ifndef HOST_APPS_ASSEMBLY_H
#define HOST_APPS_ASSEMBLY_H

#include "host/base/services/codes.h"
#include "host/store/entities/entity_store.h" /* PART_ask_part_of_object, PART_partially_loaded */
#include "host/store/parts/parts.h"

/* Codes of the assembly module (band 720000). */
#define HOST_ASSY_CODES(X)                                                                                    \
    X(ASSY_ERR_NULL_WORK_OCC, 720004, "The work occurrence must be given")                                    \
    X(ASSY_ERR_BAD_ORIENTATION, 720005, "The orientation vectors cannot form a matrix") /* or the origin */   \
    X(ASSY_ERR_NAME_TOO_LONG, 720006, "The name is longer than 30 characters")                                \
    X(ASSY_ERR_BAD_OPTION, 720007, "The component option must be 0 or -1")                                    \
    X(ASSY_ERR_CYCLE, 720008, "The part cannot be a component of itself")                                     \
    X(ASSY_ERR_NO_REF_SET, 720020, "The reference set is not in the part")                                    \
    X(ASSY_ERR_MIXED_UNITS, 720022, "Tried to change work part with mixed units")                             \
    X(ASSY_ERR_NOT_DESCENDANT, 720024, "Requested work occ is not a descendant of the root part")             \
    X(ASSY_ERR_HIDDEN_OCC, 720025, "The part occ is not valid because it is hidden")                          \
    X(ASSY_ERR_NO_OBJECTS, 720030, "A component part needs objects of the work part")                          \
    X(ASSY_ERR_LEAF_PART, 720087, "The work part has no components")
HOST_CODE_CONSTANTS(HOST_ASSY_CODES);

#define ASSY_MAX_NAME_CHARS 30

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Components ---- */
/* Adds `part` (loaded) as a component of `parent`: name null or empty
 * takes the part's file name without directory and extension; mode 1
 * makes the occurrences at once (0: at the next query). Answers 0 with
 * *instance, or a code. */
int ASSY_add_part_to_assembly(unsigned int parent, unsigned int part, const char* refset_name,
                              const char* instance_name, int option, const double transform[16], int mode,
                              unsigned int* instance);
/* Makes a new part `file` in `units` (1 metric, 2 English) from the
 * objects (bodies of `assembly`, which move into it unchanged in their own
 * coordinates) and adds it as a component by the transform. Flags a, b, c
 * are journalled. Answers 0 with *instance, or a code. */
int ASSY_create_component_part(unsigned int assembly, const char* file, const char* refset_name,
                               const char* instance_name, int option, int units, int a, int b, int c, int count,
                               const unsigned int* objects, const double transform[16], unsigned int* instance);
/* The data of an instance or part occurrence: the child's file name, the
 * reference set's name and the instance's name (SM_alloc, each null when
 * there is none) and the transform (of an occurrence: its place in the
 * displayed part). Answers 0. */
int ASSY_ask_component_data(unsigned int component, char** file, char** refset_name, char** instance_name,
                            double transform[16]);
int ASSY_reposition_component(unsigned int instance, const double transform[16]);
/* Shows the instances' children through the named set (the empty name
 * and "None", "Empty": through none); raises ASSY_ERR_NO_REF_SET for a
 * set a child lacks, changing none. Answers 0. */
int ASSY_change_refset_interface(int count, const unsigned int* instances, const char* refset_name);
/* Puts the part of `file` (opened when not loaded; the open's report goes
 * to *status) in place of the component's child; the instance keeps its
 * transform, takes the new name (null: keeps its own) and the set;
 * *component becomes the instance (or, given an occurrence, its new
 * occurrence). Answers 0, or the first code of the report. */
int ASSY_subst_comp_interface(unsigned int component, const char* file, int a, const char* new_name,
                              const char* refset_name, int option, int alternate, PART_load_status_t* status,
                              unsigned int* out_component);
/* Makes the part the work part: it must lie in the tree of the displayed
 * part (ASSY_ERR_NOT_DESCENDANT) and have its units (ASSY_ERR_MIXED_UNITS). */
void ASSY_set_work_part(unsigned int part);
/* The component transform that places the reference set's frame at the
 * origin and orientation (X then Y direction); 0 or ASSY_ERR_BAD_ORIENTATION. */
int ASSY_make_transform(unsigned int refset, const double origin[3], const double orientation[6],
                        double transform[16]);
/* Mass properties (ZQ_MP_COUNT values, ZQ_BODY_ask_mass_props' order) of
 * the bodies of the part occurrence and of every occurrence below it, in
 * the displayed part's coordinates. */
void ASSY_ask_occ_mass_props(unsigned int part_occurrence, double props[15]);

/* ---- Reference sets ---- */
unsigned int OCC_find_ref_set_by_name(unsigned int part, const char* name); /* 0 when none */
unsigned int OCC_ask_ref_set_used(unsigned int component);                  /* 0 when none */
void ES_ask_ref_set_matrix(unsigned int refset, double matrix[9]);          /* rows X, Y, Z */
void ES_ask_ref_set_origin(unsigned int refset, double origin[3]);

/* ---- The tree ---- */
void OCC_set_name(unsigned int instance, const char* name); /* upper case */
/* 1 when occ is ancestor or lies below it, else 0 (0 for 0 tags). */
int OCC_is_descendant(unsigned int ancestor, unsigned int occ);
/* The first occurrence of the part in the tree (the root for the
 * displayed part); 0 for none. */
unsigned int PART_ask_occ_part_of_part(unsigned int part);
int OCC_is_part_occ_visible(unsigned int part_occurrence);
/* The part occurrence's instance (0 for the root) and children, in order;
 * *children from SM_alloc (null for none). */
unsigned int OCC_ask_instance_of_part_occ(unsigned int part_occurrence);
void OCC_ask_children(unsigned int part_occurrence, int* count, unsigned int** children);
/* Walks the part occurrences from `root` (itself first, then each child's
 * subtree in order), calling fn with each and `data`; the walk ends when
 * fn answers 0. Raises HOST_ERR_WRONG_CLASS for a root that is no part
 * occurrence of the tree. */
void OCC_apply_to_part_occ_tree(unsigned int root, int (*fn)(unsigned int part_occurrence, void* data), void* data);
void PART_ensure_occ_data_loaded(unsigned int part);
int PART_is_leaf(unsigned int part);

/* ---- The work occurrence ---- */
unsigned int CONTEXT_ask_work_occ(void);
void CONTEXT_set_work_occ(unsigned int part_occurrence);
void CONTEXT_set_work_part_quiet(unsigned int part);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

#include "host/store/entities/occurrences.h"

namespace host::assembly {
using tag_t = unsigned int;
// A reference set of the part (name kept as given, at most 30
// characters), its frame by rows (orthonormal) and origin.
tag_t make_ref_set(tag_t part, const std::string& name, const double origin[3], const double rows[9]);
// The root occurrence of the displayed part's tree (made when needed).
tag_t root_occurrence();
// The child occurrence of `parent` made by `instance`; 0 for none.
tag_t child_by_instance(tag_t parent, tag_t instance);
// The instances of a part, in object order, with their child parts (0
// while not loaded) and the places they put them at in the part. No host
// call.
struct Component {
    tag_t instance = 0;
    tag_t child = 0;
    host::occurrences::Place place;
};
std::vector<Component> components_of(tag_t part);
// The parent occurrence of a part occurrence of the tree; 0 for the root
// and for any other object.
tag_t parent_occurrence(tag_t occurrence);
}  // namespace host::assembly
#endif

#endif

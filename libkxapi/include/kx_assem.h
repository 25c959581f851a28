/* Assemblies: components, their placements, the work part and the work
 * occurrence. */
#ifndef KX_ASSEM_H
#define KX_ASSEM_H

#include "kx_part.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Reference-set and instance names hold at most this many characters. */
#define KX_ASSEM_MAX_NAME_CHARS 30

/* The work part; NULL_TAG when there is none, when the session is not open
 * or when the host fails. */
KXAPI tag KX_ASSEM_ask_work_part(void);

/* Placement: origin (3 doubles) and orientation, the X then the Y
 * direction (6 doubles, any length). The component transform (16 doubles,
 * row-major) has the X, Y, Z axes as the columns of its rotation block,
 * the origin in elements 3, 7, 11 and 1 in element 15. */

/* Adds the part of the file (opened quietly when not loaded; its report
 * in *status) to the parent as a component; a reference-set name places
 * the set's frame at the placement. -1 for a null or empty part name. */
KXAPI int KX_ASSEM_add_part_to_assembly(tag parent, const char* part_name, const char* refset_name,
                                        const char* instance_name, const double origin[3],
                                        const double orientation[6], int option, tag* instance,
                                        load_status* status);
/* Makes a new part file from the objects (they move into it) and adds it
 * as a component. units: 1 metric, 2 English. */
KXAPI int KX_ASSEM_create_component_part(tag assembly, const char* file_name, const char* refset_name,
                                         const char* instance_name, int units, int option, const double origin[3],
                                         const double orientation[6], int count, const tag* objects,
                                         tag* instance);
/* The component's part file name (a buffer of 256 bytes or more), its
 * reference-set and instance names (31 bytes each), its placement (origin
 * and the rows X, Y, Z) and its transform. With a reference set, the
 * placement is the set's frame in the assembly. */
KXAPI int KX_ASSEM_ask_component_data(tag component, char* part_name, char* refset_name, char* instance_name,
                                      double origin[3], double csys_matrix[9], double transform[16]);
KXAPI int KX_ASSEM_reposition_instance(tag instance, const double origin[3], const double orientation[6]);
KXAPI int KX_ASSEM_replace_refset(int count, const tag* instances, const char* refset_name);
KXAPI int KX_ASSEM_remove_instance(tag instance);
KXAPI int KX_ASSEM_substitute_component(tag* component, const char* new_part_name, const char* new_name,
                                        const char* refset_name, int option, load_status* status);
KXAPI int KX_ASSEM_use_alternate(tag* component, const char* alternate_name, const char* new_name,
                                 const char* refset_name, load_status* status);
KXAPI int KX_ASSEM_rename_instance(tag instance, const char* new_name);
KXAPI int KX_ASSEM_set_work_part(tag part);
KXAPI int KX_ASSEM_set_work_part_quietly(tag part, tag* previous);
KXAPI tag KX_ASSEM_ask_work_occurrence(void);
KXAPI int KX_ASSEM_set_work_occurrence(tag part_occurrence);
/* Whether the part lies below the ancestor in the tree of the displayed
 * part (no session check). */
KXAPI logical KX_ASSEM_part_is_descendant(tag ancestor, tag part);

/* ---- Occurrence navigation ----
 * Light queries (no session check, no status): a dead, foreign or null tag
 * answers NULL_TAG, 0 or false. Arrays handed out are freed with KX_free. */
KXAPI logical KX_ASSEM_is_occurrence(tag object);
KXAPI logical KX_ASSEM_is_part_occurrence(tag object);
KXAPI tag KX_ASSEM_ask_part_occurrence(tag occurrence);
KXAPI tag KX_ASSEM_ask_prototype_of_occ(tag occurrence);
KXAPI tag KX_ASSEM_find_occurrence(tag part_occ, tag object);
KXAPI int KX_ASSEM_ask_occs_of_entity(tag object, tag** occurrences);
KXAPI tag KX_ASSEM_ask_parent_of_instance(tag instance);
KXAPI tag KX_ASSEM_ask_child_of_instance(tag instance);
/* The child's file name into a buffer of 256 bytes or more (the name the
 * parent records while the child is not loaded; empty when none). */
KXAPI void KX_ASSEM_ask_part_name_of_child(tag instance, char* part_fspec);
/* Loads the child part; a failure sets status->failed. */
KXAPI void KX_ASSEM_ensure_child_loaded(tag instance, load_status* status);
KXAPI int KX_ASSEM_ask_occs_of_part(tag parent_part, tag part, tag** part_occs);
KXAPI tag KX_ASSEM_ask_root_part_occ(tag part);
KXAPI int KX_ASSEM_ask_part_occ_children(tag part_occ, tag** children);
/* The parts that use the part (or the part of a part occurrence) one level
 * up; the array is handed out also when the count is 0. */
KXAPI int KX_ASSEM_where_is_part_used(tag part, tag** parts);
KXAPI int KX_ASSEM_ask_part_occs_of_inst(tag instance, tag** part_occs);
KXAPI tag KX_ASSEM_ask_inst_of_part_occ(tag part_occ);
/* NULL_TAG for the parent: the root part occurrence. NULL_TAG on any
 * failure. */
KXAPI tag KX_ASSEM_ask_part_occ_of_inst(tag parent_part_occ, tag instance);
KXAPI tag KX_ASSEM_cycle_inst_of_part(tag part, tag instance);
/* The instance of the name (without regard to case); NULL_TAG on any
 * failure. */
KXAPI tag KX_ASSEM_ask_instance_of_name(tag parent_part, const char* instance_name);
KXAPI int KX_ASSEM_count_ents_in_part_occ(tag part_occ);
KXAPI tag KX_ASSEM_cycle_ents_in_part_occ(tag part_occ, tag object);
/* The occurrence's transform in the displayed part, translation divided by
 * element 15: 0, or 1 for no occurrence or an element 15 that is not
 * finite or nearly 0. */
KXAPI int KX_ASSEM_ask_transform_of_occ(tag occurrence, double transform[16]);
KXAPI int KX_ASSEM_ask_parent_component(tag object, tag* component);
KXAPI int KX_ASSEM_count_objs_in_comp(tag component, int* count);
/* Cycles the objects of a part occurrence or an old-style component
 * (start and end with NULL_TAG). The position in an old-style component
 * is one for the whole process. */
KXAPI int KX_ASSEM_cycle_objs_in_comp(tag component, tag* object);
KXAPI int KX_ASSEM_get_occ_in_work_occ(tag occurrence, tag* work_occurrence);
KXAPI int KX_ASSEM_occ_is_in_work_part(tag occurrence, logical* is_in_work_part);
/* ---- Load options, search directories, where-used ---- */

/* The assembly options: sixteen 32-bit fields. Field 0: 1 (default)
 * searches the search directories for a component not found at the name
 * its part lists, 0 does not; field 10: 0 (default) makes opening a
 * component as another file insist on the same part identifier, not 0
 * skips that test. The other fields are reserved and must be 0. */
typedef struct KX_ASSEM_options_s {
    int fields[16];
} KX_ASSEM_options_t;

/* The where-used report: present flag, count, count entry texts (the
 * user's part file name) and count values (its level: 1 a direct user).
 * Free with KX_free_string_array(n_entries, entries) and KX_free(values). */
typedef struct KX_ASSEM_where_used_report_s {
    logical report_present;
    int n_entries;
    char** entries;
    int* values;
} KX_ASSEM_where_used_report_t;

KXAPI int KX_ASSEM_ask_assem_options(KX_ASSEM_options_t* options);
/* 720110 for a reserved field not 0 or field 0 not 0 or 1. */
KXAPI int KX_ASSEM_set_assem_options(const KX_ASSEM_options_t* options);
/* *directories (free with KX_free_string_array) and *subdirectories (free
 * with KX_free; non-zero: the directories below are searched too). */
KXAPI int KX_ASSEM_ask_search_directories(int* count, char*** directories, logical** subdirectories);
/* 1: a directory does not exist; 2: a name is longer than 255 characters
 * (nothing changed either way). */
KXAPI int KX_ASSEM_set_search_directories(int count, const char* const* directories, const logical* subdirectories);
/* Restores options and search directories from a load-options file: text,
 * one setting a line ("option <index> <value>", "directory <0|1> <name>",
 * '#' comments). 1: the file cannot be read; 2: a line of another form. */
KXAPI int KX_ASSEM_restore_load_options(const char* file);
/* The part's old-style components that sit in no other. */
KXAPI int KX_ASSEM_find_immed_old_comps(tag part, int* count, tag** components);
/* Users of the part among the part files of the directory (scope 1: the
 * part's own directory, the directory argument not looked at). Option 0:
 * direct users; 1: users at any depth. */
KXAPI int KX_ASSEM_where_used_report(const char* part_name, const char* directory, int scope, int option,
                                     KX_ASSEM_where_used_report_t* report);
KXAPI int KX_ASSEM_ask_save_trueshape(logical* save_trueshape);
KXAPI int KX_ASSEM_set_save_trueshape(logical save_trueshape);

/* Upgrades old-style components of the part to instances of the part
 * files they were brought in from, each at its place: count components
 * (count 0: every one that sits in no other), shown through refset_name
 * (null or "": none) with option 0 or -1. A component whose file does not
 * load stays and leaves an entry in *status (cleared first). True when
 * every child loaded; false when one did not, on a host error, and while
 * the product-data manager is active (nothing done). */
KXAPI logical KX_ASSEM_upgrade_to_instances(tag part, int count, const tag* components, const char* refset_name,
                                            int option, load_status* status);
/* Puts the part of new_part_file in place of the part of part_file (the
 * component's part) wherever that part is a component, under the undo
 * mark "Open Component As" (rolled back on failure, deleted on every
 * path). With the options' field 10 at 0, the new file must carry the
 * part identifier the component's instance records. 0 with *new_part; 1:
 * no loaded instance; 2: the identifier differs (nothing loaded); 3, 4,
 * 5: refused (the product-data manager is active; the component's part
 * has unsaved changes; the new part's units differ); the first code of
 * *status when the new file does not load (1105012 when it names none). */
KXAPI int KX_PART_open_component_as(tag component, const char* part_file, const char* new_part_file, tag* new_part,
                                    load_status* status);

KX_END_DECLS

#endif

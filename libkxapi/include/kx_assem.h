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

/* ---- Reference sets ----
 * A reference set is a named subset of the work part's objects with an
 * origin and an orientation (rows X, Y, Z: orthonormal within 1e-10) of
 * its own; a component shown through a set shows only its members. Names
 * go to the host in upper case and hold at most 30 characters. A face or
 * edge given as a member stands for its body. Arrays handed out are freed
 * with KX_free. */
KXAPI int KX_ASSEM_create_ref_set(const char* name, const double origin[3], const double orientation[9],
                                  const tag* members, int count, tag* refset);
KXAPI int KX_ASSEM_ask_orientation(tag refset, double origin[3], double orientation[9]);
KXAPI int KX_ASSEM_edit_ref_set_data(tag refset, const double origin[3], const double orientation[9]);
/* The name (a buffer of 31 bytes or more; empty for a set without one),
 * placement and living members: the first failing step's code. */
KXAPI int KX_ASSEM_ask_ref_set_data(tag refset, char* name, double origin[3], double orientation[9], int* count,
                                    tag** members);
KXAPI int KX_ASSEM_ask_ref_set_members(tag refset, int* count, tag** members);
KXAPI int KX_ASSEM_add_ref_set_members(tag refset, int count, const tag* members);
KXAPI int KX_ASSEM_remove_ref_set_members(tag refset, int count, const tag* members);
KXAPI int KX_ASSEM_is_ref_set_member(tag object, logical* is_member);
/* The sets that hold the object; for an instance or part occurrence the
 * sets of the parent part that hold the instance, in the part's order. */
KXAPI int KX_ASSEM_ask_ref_sets(tag object, int* count, tag** refsets);
KXAPI int KX_ASSEM_count_ref_sets_in(tag object);
/* The set at the index (from 1); NULL_TAG past the last. */
KXAPI tag KX_ASSEM_get_ref_set_inst(tag object, int index);
/* The work part's default reference-set names (free with
 * KX_free_string_array). */
KXAPI int KX_ASSEM_ask_default_ref_sets(int* count, char*** names);
KXAPI int KX_ASSEM_set_default_ref_sets(int count, const char** names);
/* Every member of the component set is shown through the named set. */
KXAPI int KX_ASSEM_set_ref_set_by_cset(tag cset, const char* refset_name);

/* ---- Component sets, instance intent, suppression ----
 * A component set is a named set of components (instances) of a part;
 * a member may be another set of the part. Option per member: 0; 1 for a
 * nested set that the expanded walk visits as itself. */
KXAPI int KX_ASSEM_create_cset(tag part, const char* name, tag* cset);
KXAPI int KX_ASSEM_add_to_cset(tag cset, tag component, int option);
KXAPI int KX_ASSEM_remove_from_cset(tag cset, tag component);
/* Calls the routine with each member (nested sets expanded) and the data;
 * the walk ends when the routine answers 0. */
KXAPI int KX_ASSEM_apply_to_cset(tag cset, int (*routine)(tag member, void* data), void* data);
/* Calls the routine with each member and the data, whatever it answers. */
KXAPI int KX_ASSEM_apply_to_cset_members(tag cset, int (*routine)(tag member, void* data), void* data);
KXAPI int KX_ASSEM_ask_all_comp_cset(tag part, tag* cset);
KXAPI int KX_ASSEM_is_member_of_cset(tag cset, tag component, logical* is_member);

/* How an instance is to be resolved: mode 0 the file the parent records
 * (along the search directories when it is not there), 1 the newest file
 * of the same part in that file's directory and the search directories,
 * 2 the named file (file, at most 256 characters). */
typedef struct KX_ASSEM_instance_intent_s {
    int mode;
    char* file;
} KX_ASSEM_instance_intent_t;
/* What an intent resolves to: the file (null for none; free with
 * KX_free), whether it loads as the instance's part, and the code: 0,
 * 641001 no file found, 720061 a file of another part, or the file's own
 * code. */
typedef struct KX_ASSEM_instance_status_s {
    char* file;
    int loads;
    int code;
} KX_ASSEM_instance_status_t;
KXAPI int KX_ASSEM_set_instance_intent(tag instance, const KX_ASSEM_instance_intent_t* intent);
/* Free the record's contents with KX_ASSEM_free_instance_intent. */
KXAPI int KX_ASSEM_ask_instance_intent(tag instance, KX_ASSEM_instance_intent_t* intent);
KXAPI int KX_ASSEM_eval_instance_intent(tag instance, const KX_ASSEM_instance_intent_t* intent,
                                        KX_ASSEM_instance_status_t* status);
KXAPI int KX_ASSEM_free_instance_intent(KX_ASSEM_instance_intent_t* intent);
/* A suppressed instance leaves the assembly (no occurrences) until it is
 * unsuppressed. codes: one per instance (0 or why not); the result is the
 * first non-zero code. */
KXAPI int KX_ASSEM_suppress_instances(int count, const tag* instances, int* codes);
KXAPI int KX_ASSEM_unsuppress_instances(int count, const tag* instances, int* codes);
KXAPI int KX_ASSEM_ask_suppress_state(tag instance, logical* is_suppressed);
/* The instance is suppressed while the expression's value is 0, applied
 * at the update. option 0: the expression (of the instance's parent part)
 * drives it; option 1: a new expression of the present state (1 shown, 0
 * suppressed) is made, expression must be NULL_TAG. */
KXAPI int KX_ASSEM_set_suppression_exp(tag instance, int option, tag expression);
KXAPI int KX_ASSEM_unset_suppression_exp(tag instance);
KXAPI int KX_ASSEM_ask_suppression_exp(tag instance, tag* expression);
/* ---- Mating conditions ---- */

#define KX_ASSEM_MC_MAX_CONSTRAINTS 10

/* One constraint of a mating condition. Mate types: 0 mate, 1 align, 2
 * distance, 3 parallel, 4 perpendicular, 5 angle (sub-type 0 measured
 * about the second to object, 1 unsigned), 6 orient, 7 fix, 8 point on
 * curve (kept, not solved), 9 centre (sub-type 1: from between to and
 * second to; 2: to between from and second from; 3: both pairs), 10
 * tangent. Geometry types: 1 point, 2 straight edge, 3 planar face, 4
 * cylindrical face, 5 conical face, 6 spherical face, 7 datum plane, 8
 * datum axis, 15 free-form face (its tangent plane at the help point).
 * Distances and angles (degrees) are the constraint text's value in the
 * mated instance's part. help_points: 1 from_help_point holds a point, 2
 * to_help_point. */
typedef struct KX_ASSEM_mc_constraint_s {
    int constraint_word_1;
    int constraint_word_2;
    unsigned char mate_type;
    unsigned char from_type;
    unsigned char to_type;
    tag from_object;
    tag from_part_occ;
    tag to_object;
    tag to_part_occ;
    int constraint_word_3;
    char* constraint_text;
    logical constraint_text_given;
    unsigned char sub_type;
    unsigned char second_from_type;
    tag second_from_object;
    tag second_from_part_occ;
    unsigned char second_to_type;
    tag second_to_object;
    tag second_to_part_occ;
    unsigned char help_points;
    double from_help_point[3];
    double to_help_point[3];
} KX_ASSEM_mc_constraint;

/* A mating condition: the instance it places, a text, up to 10
 * constraints and the suppressed flag. Texts handed back are the
 * caller's (KX_free). */
typedef struct KX_ASSEM_mc_data_s {
    tag mated_instance;
    char* mc_text;
    logical mc_text_given;
    KX_ASSEM_mc_constraint constraints[KX_ASSEM_MC_MAX_CONSTRAINTS];
    int num_constraints;
    logical suppressed;
} KX_ASSEM_mc_data;

/* The freedoms a solve leaves: a point on the rotation axes, count_1
 * translation directions, count_2 rotation axes. */
typedef struct KX_ASSEM_mc_solve_data_s {
    double solve_point[3];
    int count_1;
    double vectors_1[3][3];
    int count_2;
    double vectors_2[3][3];
} KX_ASSEM_mc_solve_data;

/* Each refuses a null record or output (the argument's code) and a
 * num_constraints outside 0 to 10 (the record's code) before any host
 * call. Solve result: 0 solved, 1 inconsistent (a least-squares placement
 * above 1e-6 mm), 2 no solution (a kind or geometry not solved, no
 * convergence). Structure status: 0 sound, else the host's reason with
 * the constraint's index in the detail. */
KXAPI int KX_ASSEM_ask_mc_data_of_compnt(tag component, logical* has_mc, KX_ASSEM_mc_data* mc_data);
KXAPI int KX_ASSEM_check_mc_structure(KX_ASSEM_mc_data* mc_data, int* structure_status, int* detail);
KXAPI int KX_ASSEM_solve_mc(KX_ASSEM_mc_data* mc_data, int* solve_result, KX_ASSEM_mc_solve_data* solve_data,
                            double transform[16]);
KXAPI int KX_ASSEM_apply_mc_data(KX_ASSEM_mc_data* mc_data, int* structure_status, int* solve_result);
/* Stores the condition suppressed; an instance that has a condition keeps
 * that one (made suppressed and given the record), never a second. */
KXAPI int KX_ASSEM_create_suppressed_mc(KX_ASSEM_mc_data* mc_data, int* structure_status);
KXAPI int KX_ASSEM_suppress_mc(tag component, logical suppress);
KXAPI int KX_ASSEM_delete_mc(tag component, logical* deleted);
/* The part occurrences of the components mated to this one, each once
 * (free with KX_free). */
KXAPI int KX_ASSEM_ask_comps_mated_to_me(tag component, tag** part_occs, int* count);
/* ---- Explosions ----
 * An explosion moves components of an assembly for display only; a view
 * shows its assembly through at most one. Transforms are component
 * transforms that must be rigid motions (1105006 otherwise). States: 0 not
 * exploded, 1 exploded with a transform of its own, 2 following an
 * exploded ancestor. */
KXAPI int KX_ASSEM_create_explosion(tag part, const char* name, tag* explosion);
KXAPI int KX_ASSEM_delete_explosion(tag explosion);
KXAPI int KX_ASSEM_explode_component(tag explosion, tag component, const double transform[16]);
KXAPI int KX_ASSEM_revert_explode_comp(tag explosion, tag component);
KXAPI int KX_ASSEM_unexplode_component(tag explosion, tag component);
KXAPI int KX_ASSEM_ask_explosion_vector(tag component, double vector[3]);
/* 3140019 for an assembly-sequence view. */
KXAPI int KX_ASSEM_set_view_explosion(tag view, tag explosion);
KXAPI int KX_ASSEM_ask_view_explosion(tag view, tag* explosion);
KXAPI int KX_ASSEM_ask_exploded_object(tag explosion, tag object, tag* exploded_object);
KXAPI int KX_ASSEM_ask_comp_explosion(tag explosion, tag component, int* state, double transform[16]);
KXAPI int KX_ASSEM_ask_comp_position(tag explosion, tag component, double transform[16]);
KXAPI int KX_ASSEM_copy_explosion(tag from_explosion, tag from_component, tag to_explosion, tag to_component);
KXAPI int KX_ASSEM_hide_component(tag component, tag view);
KXAPI int KX_ASSEM_show_component(tag component, tag view);
/* *components: free with KX_free. */
KXAPI int KX_ASSEM_ask_hidden_comps(tag view, int* count, tag** components);

/* ---- Assembly sequences ----
 * Step types 0 and 1; playback modes 0 step forward, 1 step back, 2 play,
 * 3 play backward. Arrays are the caller's (KX_free); so are the texts of
 * KX_ASSEM_ask_sequence_name and KX_ASSEM_ask_sequence_description, which
 * are copies. Codes 3140000 to 3140020 (kx_codes.h, KX_SEQ_CODES). */
KXAPI int KX_ASSEM_create_sequence(const char* name, tag part, tag* sequence);
KXAPI int KX_ASSEM_ask_sequences_in_part(tag part, int* count, tag** sequences);
KXAPI int KX_ASSEM_ask_unprocessed_partoccs(tag sequence, int* count, tag** part_occurrences);
KXAPI int KX_ASSEM_create_step(tag sequence, tag part_occurrence, int step_type, int data_1, int data_2,
                               int data_3, int data_4, int data_5, tag after_step, tag* step);
KXAPI int KX_ASSEM_ask_step_type(tag step, int* step_type);
KXAPI int KX_ASSEM_set_time_of_step(tag step, double time);
KXAPI int KX_ASSEM_ask_time_of_step(tag step, double* time);
KXAPI int KX_ASSEM_ask_time_of_sequence(tag sequence, double* time);
KXAPI int KX_ASSEM_set_cost_of_step(tag step, double cost);
KXAPI int KX_ASSEM_ask_cost_of_step(tag step, double* cost);
KXAPI int KX_ASSEM_ask_cost_of_sequence(tag sequence, double* cost);
KXAPI int KX_ASSEM_ask_steps(tag sequence, int* count, tag** steps);
KXAPI int KX_ASSEM_move_step(tag step, tag to_step);
KXAPI int KX_ASSEM_ask_step_number(tag step, int* number);
KXAPI int KX_ASSEM_delete_step(tag step);
KXAPI int KX_ASSEM_delete_sequence(tag sequence);
KXAPI int KX_ASSEM_ask_sequence_name(tag sequence, char** name);
KXAPI int KX_ASSEM_set_sequence_name(tag sequence, const char* name);
KXAPI int KX_ASSEM_ask_sequence_description(tag sequence, char** description);
KXAPI int KX_ASSEM_set_sequence_description(tag sequence, const char* description);
KXAPI int KX_ASSEM_set_step_increment(tag sequence, int increment);
KXAPI int KX_ASSEM_ask_step_increment(tag sequence, int* increment);
KXAPI int KX_ASSEM_preassemble_partocc(tag sequence, tag part_occurrence);
KXAPI int KX_ASSEM_remove_preassembled(tag sequence, tag part_occurrence);
KXAPI int KX_ASSEM_is_preassembled(tag sequence, tag part_occurrence, logical* preassembled);
KXAPI int KX_ASSEM_ignore_part_occ(tag sequence, tag part_occurrence);
KXAPI int KX_ASSEM_remove_ignored(tag sequence, tag part_occurrence);
KXAPI int KX_ASSEM_is_ignored(tag sequence, tag part_occurrence, logical* ignored);
KXAPI int KX_ASSEM_ask_steps_of_part_occ(tag sequence, tag part_occurrence, int* count, tag** steps);
/* explosion: NULL_TAG for the occurrence itself, or an explosion of the
 * assembly for its exploded counterpart there. */
KXAPI int KX_ASSEM_ask_part_occurrence_of_step(tag step, tag* part_occurrence, tag explosion);
KXAPI int KX_ASSEM_playback_sequence(tag sequence, int mode);
KXAPI int KX_ASSEM_activate_sequence(tag sequence);
KXAPI int KX_ASSEM_ask_current_step(tag sequence, tag* step);
KXAPI int KX_ASSEM_make_current_step(tag step);
KXAPI int KX_ASSEM_ask_active_sequence(tag* sequence);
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

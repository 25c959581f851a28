/* Clearance data sets: the settings of a clearance check of a part's
 * objects, kept per part, and the two sets of operations (the current
 * engine's CLEAR_ and the older engine's OLDCLEAR_) that serve them. Both
 * sets work on one store: each routine is journalled under its own name
 * and does the same work as its twin. OLDCLEAR_using_old_clearance answers
 * the host setting that picks the engine (off at start and after a reset;
 * tests switch it with host::control::set_old_clearance).
 *
 * A data set is an object of class CLEAR_dataset_c (a child of the object
 * class) owned by its part. It holds:
 * - a name of 1 to CLEAR_MAX_NAME_CHARS characters, unique in the part
 *   (compared exactly), and a version: 1 when made, one more after every
 *   change of the data set;
 * - one or two object lists, each with a list type:
 *     1  all bodies of the assembly (no objects of its own)
 *     2  the objects named in the list
 *     4  all bodies of the assembly but the ones named in the list
 *     5  the visible bodies of the assembly (no objects of its own)
 *   list 2 exists only when set with a type other than -1; type -1 given
 *   for list 2 removes it (and is what list 2 of a data set with one list
 *   answers). A new data set has one list of type 1.
 *   The bodies of the assembly are the solid bodies (entity type 70,
 *   subtype 0) and facetted bodies (139) of the part and, when the part is
 *   the displayed assembly, their occurrences in every part occurrence
 *   below it;
 * - a default clearance zone, and zones per object and per pair of
 *   objects: expression tags (class EXP_expression_c) whose value is the
 *   distance, so that a zone follows every edit of its expression. The
 *   zone type answered with a zone: 0 the data set's default zone, 1 an
 *   object's own zone, 2 a pair's own zone. A new data set has no default
 *   zone (0; a distance of 0);
 * - four exclusion rules, each a switch that, when on, leaves out of the
 *   check the pairs of
 *     1st  bodies of one component (one part occurrence),
 *     2nd  occurrences of one part (the same prototype body),
 *     3rd  bodies of one subassembly (under one child occurrence of the
 *          assembly),
 *     4th  suppressed or hidden components (every pair with such a body);
 * - pairs of objects excluded from the check or included in it explicitly,
 *   each with a text of at most CLEAR_MAX_NAME_CHARS characters; a pair is
 *   unordered, and setting it again replaces its entry. The kind answered
 *   for a pair: 0 no entry of its own, 1 excluded, 2 included.
 *
 * Copy options of CLEAR_copy_dataset: 0 everything; 1 everything but the
 * object lists (the copy has one list of type 1); 2 the object lists only
 * (zones, rules and pairs as in a new data set).
 *
 * Data sets are saved with their part (section "CLDS") and follow undo.
 *
 * The analysis. A data set also holds two preference values, the flags
 * and the analysis mode, and six save-interference options. A run
 * (CLEAR_do_clearance_analysis) checks the located kernel bodies of the
 * lists' objects, each at its place in the displayed part:
 * - the pairs: within list 1 (one list), or list 1 against list 2 (an
 *   object in both is not paired with itself), less the pairs that a rule
 *   or an explicit exclusion leaves out; an explicit inclusion brings its
 *   pair back (also a pair of live bodies outside the lists);
 * - the zone of a pair: the pair's own zone, else the larger of the two
 *   objects' own zones, else the default, each the value of its
 *   expression at the run;
 * - a pre-filter: the boxes of the two bodies at their places, grown by
 *   the zone, must meet; the kernel judges only those pairs (a sweep
 *   along X finds them without trying every pair);
 * - the kinds (interf_type): 3 hard, a common volume of the two moved
 *   copies above 1e-6 mm^3 (the count its solids, point 1 the centre of
 *   the common material, point 2 a point where they meet); 4 containment,
 *   the common volume equal to the smaller body's (one wholly inside the
 *   other); 2 touching, at distance 0 with no common volume; 1 soft, apart
 *   by less than the zone (the two nearest points); else none.
 * The modes seek: 1 every kind; 2 hard and containment; 3 hard,
 * containment and touching; 6 soft and touching (pairs with common volume
 * are not reported); 11 hard only (a containment reported as hard).
 * The flags (mask 187): 1 texts of pairs that interfere again are kept
 * from the previous run; 2 touching pairs are not reported; 8 no box
 * pre-filter (the kernel judges every pair); 16 zones ignored (0 for every
 * pair: no soft interference); 32 with two lists, the pairs within list 2
 * are checked too; 128 the run stops at the first interference found.
 * The save-interference options: save (1: the common solids of hard and
 * containment interferences are kept as bodies of the data set's part),
 * the layer (1 to 256) and the colours of those bodies (1st hard, 2nd
 * containment, 3rd a hard interference new since the previous run), and a
 * sixth: 1 deletes the bodies the previous run kept when a run starts
 * (the default), 0 leaves them.
 * Each interference has a handle (from 1, never reused in the data set),
 * its pair, kind, flag (1 when the pair did not interfere in the previous
 * run), count, items (the first kept body, 0 for none), points, a text of
 * at most 132 characters and its number in the run (from 1).
 * The results (CLEAR_ask_results, 27 words, all 0 before any run):
 *   0 objects in the lists      1 pairs of the lists
 *   2 pairs excluded            3 the run's number (from 1)
 *   4 pairs the kernel judged   5 pairs the boxes ruled out
 *   6 interferences             7 hard    8 containment
 *   9 touching                 10 soft
 *  11 new (not in the previous run)      12 changed pairs (below)
 *  13 gone since the previous run        14 pairs included explicitly
 *  15 bodies kept                        16 the analysis mode
 *  17 the flags                          18 pairs the kernel failed on
 *  19 objects of list 1                  20 objects of list 2
 *  21 pairs excluded by the rules        22 pairs excluded explicitly
 *  23 the data set's version at the run  24 pairs with a zone of their own
 *  25 objects with a zone of their own   26 pairs without any zone
 * A pair is changed (CLEAR_is_pair_changed) when it interferes in the last
 * run or the one before and its kind, or the place of either body,
 * differs between the two runs.
 * A run that fails (a list holding a deleted object raises
 * HOST_ERR_DEAD_TAG) keeps the previous run's interferences and results.
 * The interferences, their texts and the results are saved with the data
 * set; the previous run's pairs live in the session only.
 *
 * Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, one that is no
 * data set (or no part) HOST_ERR_WRONG_CLASS, a null pointer that is
 * needed HOST_ERR_NULL_ARGUMENT, any other bad value the codes below; the
 * routines that answer a code change nothing when it is not 0. */
#ifndef HOST_APPS_CLEARANCE_H
#define HOST_APPS_CLEARANCE_H

#include "host/base/services/codes.h"

#define CLEAR_DATASET_CLASS_NAME "CLEAR_dataset_c"
#define CLEAR_MAX_NAME_CHARS     132
#define CLEAR_RESULT_WORDS       27

/* Codes of the clearance band (1185000); the library answers the ones it
 * checks itself with the same numbers. */
#define HOST_CLEAR_CODES(X)                                                                          \
    X(CLEAR_ERR_BAD_LIST_NUMBER, 1185004, "The list number must be 1 or 2")                         \
    X(CLEAR_ERR_NOT_A_PART, 1185010, "The object is not a part")                                    \
    X(CLEAR_ERR_NAME_IN_USE, 1185011, "A clearance data set of that name exists in the part")      \
    X(CLEAR_ERR_NO_DATASET, 1185012, "The part has no clearance data set of that name")            \
    X(CLEAR_ERR_NOT_A_DATASET, 1185015, "The object is not a clearance data set")                   \
    X(CLEAR_ERR_BAD_COPY_OPTION, 1185016, "The copy option must be 0, 1 or 2")                      \
    X(CLEAR_ERR_BAD_TEXT, 1185017, "The name or text is empty or longer than 132 characters")       \
    X(CLEAR_ERR_NULL_ARGUMENT, 1185018, "A required argument is missing")                          \
    X(CLEAR_ERR_BAD_LIST_TYPE, 1185019, "The list type is not valid for the list")                   \
    X(CLEAR_ERR_BAD_MODE, 1185020, "The analysis mode is not valid")                                \
    X(CLEAR_ERR_NOT_AN_EXPRESSION, 1185021, "The clearance zone is not an expression")              \
    X(CLEAR_ERR_BAD_OBJECT, 1185022, "The object cannot be checked for clearance")                 \
    X(CLEAR_ERR_BAD_FLAGS, 1185023, "The flags hold values that are not allowed")                  \
    X(CLEAR_ERR_NO_INTERFERENCE, 1185024, "The pair does not interfere")                            \
    X(CLEAR_ERR_BAD_LAYER, 1185025, "The layer must lie between 1 and 256")                        \
    X(CLEAR_ERR_BAD_COLOR, 1185026, "The colour is not in the colour table")                       \
    X(CLEAR_ERR_NO_RESULTS, 1185027, "The clearance analysis has not been run")
HOST_CODE_CONSTANTS(HOST_CLEAR_CODES);

/* The operations, once for both engines:
 *   X(name, result type, (parameters), (arguments), journalled arguments)
 * The current engine's routine is CLEAR_<name>, the older one's
 * OLDCLEAR_<name>, except for the rows of HOST_CLEAR_RENAMED_OPERATIONS,
 * whose names differ between the engines:
 *   X(current name, older name, result type, (parameters), (arguments), journalled) */
#define HOST_CLEAR_OPERATIONS(X)                                                                                      \
    X(create_dataset, int, (unsigned int part, const char* name, unsigned int* dataset), (part, name, dataset),       \
      (part))                                                                                                         \
    X(copy_dataset, int, (unsigned int dataset, const char* name, int option, unsigned int* copy),                    \
      (dataset, name, option, copy), (dataset, option))                                                              \
    X(rename_dataset, int, (unsigned int dataset, const char* name), (dataset, name), (dataset))                      \
    X(delete_dataset, void, (unsigned int dataset), (dataset), (dataset))                                             \
    X(delete_all, int, (unsigned int part), (part), (part))                                                           \
    X(ask_dataset_name, void, (unsigned int dataset, char name[CLEAR_MAX_NAME_CHARS + 1], int* version),              \
      (dataset, name, version), (dataset))                                                                            \
    X(ask_n_lists, int, (unsigned int dataset), (dataset), (dataset))                                                 \
    X(ask_list_data, void,                                                                                            \
      (unsigned int dataset, int* n_lists, int* type_1, int* type_2, int* unused_1, int* unused_2, int* count_1,      \
       int* count_2),                                                                                                 \
      (dataset, n_lists, type_1, type_2, unused_1, unused_2, count_1, count_2), (dataset))                            \
    X(ask_obj_list, int, (unsigned int dataset, int list, unsigned int* objects), (dataset, list, objects),           \
      (dataset, list))                                                                                                \
    X(ask_obj_all_but_list, int, (unsigned int dataset, int list, unsigned int** objects), (dataset, list, objects),  \
      (dataset, list))                                                                                                \
    X(set_obj_list, int,                                                                                              \
      (unsigned int dataset, int list, int type, int count, const unsigned int* objects, int flag),                   \
      (dataset, list, type, count, objects, flag), (dataset, list, type, count))                                      \
    X(ask_default_clear_zone, void, (unsigned int dataset, unsigned int* zone, double* value),                        \
      (dataset, zone, value), (dataset))                                                                              \
    X(ask_object_clearance_zone, int, (unsigned int dataset, unsigned int object, unsigned int* zone, double* value), \
      (dataset, object, zone, value), (dataset, object))                                                              \
    X(ask_pair_clearance_zone, int,                                                                                   \
      (unsigned int dataset, unsigned int first, unsigned int second, unsigned int* zone, double* value),             \
      (dataset, first, second, zone, value), (dataset, first, second))                                                \
    X(set_default_clear_zone, void, (unsigned int dataset, unsigned int zone), (dataset, zone), (dataset, zone))      \
    X(set_object_clearance_zone, void, (unsigned int dataset, unsigned int object, unsigned int zone),                 \
      (dataset, object, zone), (dataset, object, zone))                                                               \
    X(set_pairs_clearance_zone, void, (unsigned int dataset, int count, const unsigned int* objects, unsigned int zone), \
      (dataset, count, objects, zone), (dataset, count, zone))                                                        \
    X(ask_exclude_rules, void, (unsigned int dataset, int* rule_1, int* rule_2, int* rule_3, int* rule_4),            \
      (dataset, rule_1, rule_2, rule_3, rule_4), (dataset))                                                           \
    X(set_exclude_rules, void, (unsigned int dataset, int rule_1, int rule_2, int rule_3, int rule_4),                \
      (dataset, rule_1, rule_2, rule_3, rule_4), (dataset, rule_1, rule_2, rule_3))                                   \
    X(set_pairs_exclusion, void,                                                                                      \
      (unsigned int dataset, int count, const unsigned int* objects, int exclude, const char* text),                  \
      (dataset, count, objects, exclude, text), (dataset, count, exclude))                                            \
    X(is_pair_included, int,                                                                                          \
      (unsigned int dataset, unsigned int first, unsigned int second, int* kind, char* text),                         \
      (dataset, first, second, kind, text), (dataset, first, second))                                                 \
    X(ask_preferences, void, (unsigned int dataset, int* flags, int* mode), (dataset, flags, mode), (dataset))       \
    X(set_preferences, int, (unsigned int dataset, int flags, int mode), (dataset, flags, mode),                      \
      (dataset, flags, mode))                                                                                         \
    X(ask_save_interf_options, void,                                                                                  \
      (unsigned int dataset, int* save, int* layer, int* color_1, int* color_2, int* color_3, int* sixth),            \
      (dataset, save, layer, color_1, color_2, color_3, sixth), (dataset))                                            \
    X(set_save_interf_options, int,                                                                                   \
      (unsigned int dataset, int save, int layer, int color_1, int color_2, int color_3, int sixth),                  \
      (dataset, save, layer, color_1, color_2, color_3, sixth), (dataset, save, layer, sixth))                        \
    X(store_callbacks, void, (void), (), ())                                                                          \
    X(reset_callbacks, void, (void), (), ())                                                                          \
    X(restore_callbacks, void, (void), (), ())                                                                        \
    X(ask_results, void, (unsigned int dataset, int results[CLEAR_RESULT_WORDS]), (dataset, results), (dataset))      \
    X(ask_interf_pair, int, (unsigned int dataset, int handle, unsigned int* first, unsigned int* second),            \
      (dataset, handle, first, second), (dataset, handle))                                                            \
    X(is_pair_changed, int, (unsigned int dataset, unsigned int first, unsigned int second),                          \
      (dataset, first, second), (dataset, first, second))

#define HOST_CLEAR_RENAMED_OPERATIONS(X)                                                                         \
    X(find_dataset_for_kxapi, find_dataset, int, (unsigned int part, const char* name, unsigned int* dataset),   \
      (part, name, dataset), (part))                                                                             \
    X(count_datasets_for_kxapi, count_datasets, int, (unsigned int part), (part), (part))                        \
    X(ask_next_dataset_for_kxapi, ask_next_dataset, unsigned int, (unsigned int part, unsigned int dataset),     \
      (part, dataset), (part, dataset))

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define HOST_CLEAR_DECLARE(name, type, params, args, journalled) \
    type CLEAR_##name params;                                     \
    type OLDCLEAR_##name params;
#define HOST_CLEAR_DECLARE_RENAMED(name, old_name, type, params, args, journalled) \
    type CLEAR_##name params;                                                     \
    type OLDCLEAR_##old_name params;
HOST_CLEAR_OPERATIONS(HOST_CLEAR_DECLARE)
HOST_CLEAR_RENAMED_OPERATIONS(HOST_CLEAR_DECLARE_RENAMED)
#undef HOST_CLEAR_DECLARE
#undef HOST_CLEAR_DECLARE_RENAMED

/* 1 while the older engine serves the clearance interface, else 0. */
int OLDCLEAR_using_old_clearance(void);

/* The operations of the analysis whose current-engine routine takes one
 * argument more than the older one's (second, or last for
 * ask_interf_data): `which` -1 names the interferences of the data set's
 * last run (the only ones kept; any other value raises
 * HOST_ERR_BAD_ARGUMENT), `scope` 0 a full run / the points in the
 * displayed part's coordinates (likewise the only value). */
int CLEAR_do_clearance_analysis(unsigned int dataset, int scope);
int OLDCLEAR_do_clearance_analysis(unsigned int dataset);
int CLEAR_count_interferences(unsigned int dataset, int which);
int OLDCLEAR_count_interferences(unsigned int dataset);
int CLEAR_ask_objects_interfere(unsigned int dataset, int which, unsigned int first, unsigned int second,
                                int* handle, int* kind);
int OLDCLEAR_ask_objects_interfere(unsigned int dataset, unsigned int first, unsigned int second, int* handle,
                                   int* kind);
int CLEAR_ask_next_interf(unsigned int dataset, int which, int handle, int* number);
int OLDCLEAR_ask_next_interf(unsigned int dataset, int handle, int* number);
int CLEAR_delete_interf(unsigned int dataset, int which, unsigned int first, unsigned int second);
int OLDCLEAR_delete_interf(unsigned int dataset, unsigned int first, unsigned int second);
int CLEAR_set_interf_text(unsigned int dataset, int which, unsigned int first, unsigned int second,
                          const char* text);
int OLDCLEAR_set_interf_text(unsigned int dataset, unsigned int first, unsigned int second, const char* text);
int CLEAR_ask_interf_data(unsigned int dataset, int handle, unsigned int* first, unsigned int* second, int* type,
                          int* flag, int* count, int* items, double point_1[3], double point_2[3],
                          char text[CLEAR_MAX_NAME_CHARS + 1], int* number, int scope);
int OLDCLEAR_ask_interf_data(unsigned int dataset, int handle, unsigned int* first, unsigned int* second,
                             int* type, int* flag, int* count, int* items, double point_1[3], double point_2[3],
                             char text[CLEAR_MAX_NAME_CHARS + 1], int* number);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::clearance {
// Switches the engine setting (tests, through host::control).
void set_old_engine(bool on);

// The clearance callback: told of every interference a run finds (data
// set, the two objects, the kind). A run resets it for its duration
// (CLEAR_store_callbacks, CLEAR_reset_callbacks, CLEAR_restore_callbacks);
// none is set at start.
using InterferenceCallback = void (*)(unsigned int dataset, unsigned int first, unsigned int second, int kind);
void set_interference_callback(InterferenceCallback callback);
InterferenceCallback interference_callback();

// Whether the rule on suppressed and hidden components leaves the body
// (a body or an occurrence of one) out of a run: the one test of that
// rule: the body or its prototype blanked, its component (or one above
// it) suppressed, or its part occurrence (or one above it) not shown.
bool left_out_by_rule(unsigned int body);
}  // namespace host::clearance
#endif

#endif

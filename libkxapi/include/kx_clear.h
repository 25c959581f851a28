/* Clearance data sets: the settings of a clearance check of an
 * assembly's objects, kept by the host per part.
 *
 * Three families with the same operations and arguments: KX_CLEAR_ asks
 * the host on every call which of its two clearance engines serves the
 * interface and passes the call on unchanged to KX_NEWCLEAR_ (the current
 * engine) or KX_OLDCLEAR_ (the older one); the facade checks nothing of its
 * own. Both engine families check their arguments alike and answer the
 * same codes (kx_codes.h, KX_CLEAR_CODES):
 *   1185015 / 1185010  the data set / part argument is none
 *   1185004  list number not 1 or 2 (checked before the outputs)
 *   1185016  copy option not 0, 1 or 2 (after the name)
 *   1185017  name empty or over 132 characters; text over 132
 *   1185018  a needed output, name or text is null
 *   1185019  list type not -1, 1, 2, 4 or 5, or -1 for list 1
 *   1185021  zone not an expression
 *   1185022  an object of a type-2 or type-4 list is no body
 *   1185023  rule mask with other bits than 1, 2, 4, 8
 * A failed check changes nothing and leaves the outputs untouched. */
#ifndef KX_CLEAR_H
#define KX_CLEAR_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Data-set names and pair texts hold at most this many characters. */
#define KX_CLEAR_MAX_NAME_CHARS 132

/* List types. */
#define KX_CLEAR_LIST_NONE        (-1) /* list 2 only: the data set has one list */
#define KX_CLEAR_LIST_ALL         1    /* all bodies of the assembly; no objects given */
#define KX_CLEAR_LIST_NAMED       2    /* the bodies given */
#define KX_CLEAR_LIST_ALL_BUT     4    /* all bodies but the ones given */
#define KX_CLEAR_LIST_VISIBLE     5    /* the visible bodies; no objects given */

/* Exclusion rules (mask bits): pairs left out of the check. */
#define KX_CLEAR_RULE_SAME_COMPONENT   1 /* bodies of one component */
#define KX_CLEAR_RULE_SAME_PART        2 /* occurrences of one part */
#define KX_CLEAR_RULE_SAME_SUBASSEMBLY 4 /* bodies of one subassembly */
#define KX_CLEAR_RULE_SUPPRESSED       8 /* suppressed or hidden components */

/* Makes a data set of the name (1 to 132 characters, unique in the part) in the part. */
KXAPI int KX_CLEAR_create_dataset(tag part, const char* name, tag* dataset);
KXAPI int KX_NEWCLEAR_create_dataset(tag part, const char* name, tag* dataset);
KXAPI int KX_OLDCLEAR_create_dataset(tag part, const char* name, tag* dataset);

/* The part's data set of the name. */
KXAPI int KX_CLEAR_find_dataset(tag part, const char* name, tag* dataset);
KXAPI int KX_NEWCLEAR_find_dataset(tag part, const char* name, tag* dataset);
KXAPI int KX_OLDCLEAR_find_dataset(tag part, const char* name, tag* dataset);

/* Copies the data set under a new name: option 0 everything, 1 everything but the object lists, 2 the object lists only. */
KXAPI int KX_CLEAR_copy_dataset(tag dataset, const char* new_name, int copy_option, tag* new_dataset);
KXAPI int KX_NEWCLEAR_copy_dataset(tag dataset, const char* new_name, int copy_option, tag* new_dataset);
KXAPI int KX_OLDCLEAR_copy_dataset(tag dataset, const char* new_name, int copy_option, tag* new_dataset);

/* Renames the data set. */
KXAPI int KX_CLEAR_rename_dataset(tag dataset, const char* new_name);
KXAPI int KX_NEWCLEAR_rename_dataset(tag dataset, const char* new_name);
KXAPI int KX_OLDCLEAR_rename_dataset(tag dataset, const char* new_name);

/* Deletes the data set (0; a host failure comes back as its code). */
KXAPI int KX_CLEAR_delete_dataset(tag dataset);
KXAPI int KX_NEWCLEAR_delete_dataset(tag dataset);
KXAPI int KX_OLDCLEAR_delete_dataset(tag dataset);

/* Deletes every data set of the part. */
KXAPI int KX_CLEAR_delete_all(tag part);
KXAPI int KX_NEWCLEAR_delete_all(tag part);
KXAPI int KX_OLDCLEAR_delete_all(tag part);

/* The number of data sets of the part. */
KXAPI int KX_CLEAR_count_datasets(tag part, int* count);
KXAPI int KX_NEWCLEAR_count_datasets(tag part, int* count);
KXAPI int KX_OLDCLEAR_count_datasets(tag part, int* count);

/* The data set after *dataset (NULL_TAG: the first); NULL_TAG after the last. */
KXAPI int KX_CLEAR_ask_next_dataset(tag part, tag* dataset);
KXAPI int KX_NEWCLEAR_ask_next_dataset(tag part, tag* dataset);
KXAPI int KX_OLDCLEAR_ask_next_dataset(tag part, tag* dataset);

/* The data set's name. */
KXAPI int KX_CLEAR_ask_dataset_name(tag dataset, char name[KX_CLEAR_MAX_NAME_CHARS + 1]);
KXAPI int KX_NEWCLEAR_ask_dataset_name(tag dataset, char name[KX_CLEAR_MAX_NAME_CHARS + 1]);
KXAPI int KX_OLDCLEAR_ask_dataset_name(tag dataset, char name[KX_CLEAR_MAX_NAME_CHARS + 1]);

/* The data set's version (one more after every change). */
KXAPI int KX_CLEAR_ask_dataset_version(tag dataset, int* version);
KXAPI int KX_NEWCLEAR_ask_dataset_version(tag dataset, int* version);
KXAPI int KX_OLDCLEAR_ask_dataset_version(tag dataset, int* version);

/* 1 or 2. */
KXAPI int KX_CLEAR_ask_num_lists(tag dataset, int* num_lists);
KXAPI int KX_NEWCLEAR_ask_num_lists(tag dataset, int* num_lists);
KXAPI int KX_OLDCLEAR_ask_num_lists(tag dataset, int* num_lists);

/* The list's type and objects (freed with KX_free; left untouched for an empty list). List 2 of a data set with one list: type -1, count 0. */
KXAPI int KX_CLEAR_ask_obj_list(tag dataset, int list_num, int* list_type, int* num_objects, tag** objects);
KXAPI int KX_NEWCLEAR_ask_obj_list(tag dataset, int list_num, int* list_type, int* num_objects, tag** objects);
KXAPI int KX_OLDCLEAR_ask_obj_list(tag dataset, int list_num, int* list_type, int* num_objects, tag** objects);

/* The bodies of the assembly that the list does not name (freed with KX_free). */
KXAPI int KX_CLEAR_ask_obj_all_but_list(tag dataset, int list_num, int* num_objects, tag** objects);
KXAPI int KX_NEWCLEAR_ask_obj_all_but_list(tag dataset, int list_num, int* num_objects, tag** objects);
KXAPI int KX_OLDCLEAR_ask_obj_all_but_list(tag dataset, int list_num, int* num_objects, tag** objects);

/* Sets the list (types: see KX_CLEAR_LIST_*). */
KXAPI int KX_CLEAR_set_obj_list(tag dataset, int list_num, int list_type, int num_objects, const tag* objects);
KXAPI int KX_NEWCLEAR_set_obj_list(tag dataset, int list_num, int list_type, int num_objects, const tag* objects);
KXAPI int KX_OLDCLEAR_set_obj_list(tag dataset, int list_num, int list_type, int num_objects, const tag* objects);

/* The default zone's expression (NULL_TAG: none). */
KXAPI int KX_CLEAR_ask_default_clear_zone(tag dataset, tag* zone);
KXAPI int KX_NEWCLEAR_ask_default_clear_zone(tag dataset, tag* zone);
KXAPI int KX_OLDCLEAR_ask_default_clear_zone(tag dataset, tag* zone);

/* The zone that applies to the object and its type (0 the default, 1 the object's own). */
KXAPI int KX_CLEAR_ask_object_clear_zone(tag dataset, tag object, tag* zone, int* zone_type);
KXAPI int KX_NEWCLEAR_ask_object_clear_zone(tag dataset, tag object, tag* zone, int* zone_type);
KXAPI int KX_OLDCLEAR_ask_object_clear_zone(tag dataset, tag object, tag* zone, int* zone_type);

/* The zone that applies to the pair and its type (0 the default, 2 the pair's own). */
KXAPI int KX_CLEAR_ask_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag* zone, int* zone_type);
KXAPI int KX_NEWCLEAR_ask_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag* zone, int* zone_type);
KXAPI int KX_OLDCLEAR_ask_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag* zone, int* zone_type);

/* Sets the default zone (an expression). */
KXAPI int KX_CLEAR_set_default_clear_zone(tag dataset, tag zone);
KXAPI int KX_NEWCLEAR_set_default_clear_zone(tag dataset, tag zone);
KXAPI int KX_OLDCLEAR_set_default_clear_zone(tag dataset, tag zone);

/* Gives the object a zone of its own (an expression). */
KXAPI int KX_CLEAR_set_object_clear_zone(tag dataset, tag object, tag zone);
KXAPI int KX_NEWCLEAR_set_object_clear_zone(tag dataset, tag object, tag zone);
KXAPI int KX_OLDCLEAR_set_object_clear_zone(tag dataset, tag object, tag zone);

/* Gives the pair a zone of its own (an expression). */
KXAPI int KX_CLEAR_set_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag zone);
KXAPI int KX_NEWCLEAR_set_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag zone);
KXAPI int KX_OLDCLEAR_set_pair_clear_zone(tag dataset, tag object_1, tag object_2, tag zone);

/* The exclusion rules as a mask of KX_CLEAR_RULE_* values. */
KXAPI int KX_CLEAR_ask_exclude_rules(tag dataset, int* rule_mask);
KXAPI int KX_NEWCLEAR_ask_exclude_rules(tag dataset, int* rule_mask);
KXAPI int KX_OLDCLEAR_ask_exclude_rules(tag dataset, int* rule_mask);

/* Switches the exclusion rules (a mask of KX_CLEAR_RULE_* values only). */
KXAPI int KX_CLEAR_set_exclude_rules(tag dataset, int rule_mask);
KXAPI int KX_NEWCLEAR_set_exclude_rules(tag dataset, int rule_mask);
KXAPI int KX_OLDCLEAR_set_exclude_rules(tag dataset, int rule_mask);

/* Excludes the pair from the check, with a text of at most 132 characters. */
KXAPI int KX_CLEAR_set_pair_exclusion(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_NEWCLEAR_set_pair_exclusion(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_OLDCLEAR_set_pair_exclusion(tag dataset, tag object_1, tag object_2, const char* text);

/* Includes the pair in the check explicitly, with a text of at most 132 characters. */
KXAPI int KX_CLEAR_set_pair_inclusion(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_NEWCLEAR_set_pair_inclusion(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_OLDCLEAR_set_pair_inclusion(tag dataset, tag object_1, tag object_2, const char* text);

/* Whether the pair is checked; kind 0 no entry of its own, 1 excluded, 2 included; the entry's text (freed with KX_free). */
KXAPI int KX_CLEAR_is_pair_included(tag dataset, tag object_1, tag object_2, logical* included, int* kind, char** text);
KXAPI int KX_NEWCLEAR_is_pair_included(tag dataset, tag object_1, tag object_2, logical* included, int* kind, char** text);
KXAPI int KX_OLDCLEAR_is_pair_included(tag dataset, tag object_1, tag object_2, logical* included, int* kind, char** text);

/* ---- The analysis: mode, preferences, the run, results and interferences ----
 * Analysis modes (the kinds of interference each seeks): 1 every kind;
 * 2 hard and containment; 3 hard, containment and touching; 6 soft and
 * touching; 11 hard only. Other modes: 1185020. */
#define KX_CLEAR_MODE_ALL        1
#define KX_CLEAR_MODE_VOLUME     2
#define KX_CLEAR_MODE_CONTACT    3
#define KX_CLEAR_MODE_CLEARANCE  6
#define KX_CLEAR_MODE_HARD       11

/* Kinds of interference (interf_type). */
#define KX_CLEAR_NO_INTERFERENCE   0
#define KX_CLEAR_SOFT_INTERFERENCE 1 /* apart by less than the zone */
#define KX_CLEAR_TOUCHING          2 /* at distance 0 without common volume */
#define KX_CLEAR_HARD_INTERFERENCE 3 /* a common volume */
#define KX_CLEAR_CONTAINMENT       4 /* one wholly inside the other */

/* Preference flags (only these bits: mask 187, else 1185023). */
#define KX_CLEAR_KEEP_TEXTS      1   /* texts of pairs that interfere again are kept */
#define KX_CLEAR_NO_TOUCHING     2   /* touching pairs are not reported */
#define KX_CLEAR_NO_BOX_FILTER   8   /* the kernel judges every pair */
#define KX_CLEAR_NO_ZONES        16  /* zones ignored: no soft interference */
#define KX_CLEAR_WITHIN_LIST_2   32  /* with two lists, pairs within list 2 too */
#define KX_CLEAR_FIRST_ONLY      128 /* the run stops at the first interference */

typedef struct KX_CLEAR_preferences_s {
    int flags;
    logical save_interf; /* keep the common solids of hard and containment interferences as bodies */
    int layer;           /* 1 to 256 (else 1185025) */
    int color_1;         /* hard; colours 0 to the colour count minus 1 (else 1185026) */
    int color_2;         /* containment */
    int color_3;         /* hard, new since the previous run */
} KX_CLEAR_preferences, *KX_CLEAR_preferences_p_t;

/* The results of the last run: 1185027 before any run. Words: 0 objects,
 * 1 pairs, 2 pairs excluded, 3 the run's number, 4 pairs the kernel
 * judged, 5 pairs the boxes ruled out, 6 interferences, 7 hard,
 * 8 containment, 9 touching, 10 soft, 11 new, 12 changed pairs, 13 gone
 * since the previous run, 14 pairs included explicitly, 15 bodies kept,
 * 16 the analysis mode, 17 pairs the kernel failed on, 18 objects of
 * list 1, 19 objects of list 2, 20 pairs excluded explicitly, 21 pairs
 * excluded by the rules, 22 pairs with a zone of their own, 23 objects
 * with a zone of their own, 24 pairs without any zone. */
typedef struct KX_CLEAR_results_s {
    int words[25];
} KX_CLEAR_results, *KX_CLEAR_results_p_t;

typedef struct KX_CLEAR_interf_data_s {
    int interf_type;   /* KX_CLEAR_..._INTERFERENCE, KX_CLEAR_TOUCHING, KX_CLEAR_CONTAINMENT */
    logical interf_flag; /* new since the previous run */
    int interf_count;  /* the common solids of a hard interference, else 1 */
    int interf_items;  /* the first body kept for it (0: none) */
    double point_1[3]; /* hard: the centre of the common material; else the nearest point on the first */
    double point_2[3]; /* a point where they meet, or the nearest point on the second */
    char interf_text[KX_CLEAR_MAX_NAME_CHARS + 1];
    int interf_number; /* its number in the run, from 1 */
} KX_CLEAR_interf_data, *KX_CLEAR_interf_data_p_t;

KXAPI int KX_CLEAR_ask_analysis_mode(tag dataset, int* mode);
KXAPI int KX_NEWCLEAR_ask_analysis_mode(tag dataset, int* mode);
KXAPI int KX_OLDCLEAR_ask_analysis_mode(tag dataset, int* mode);

/* Keeps the flags. */
KXAPI int KX_CLEAR_set_analysis_mode(tag dataset, int mode);
KXAPI int KX_NEWCLEAR_set_analysis_mode(tag dataset, int mode);
KXAPI int KX_OLDCLEAR_set_analysis_mode(tag dataset, int mode);

KXAPI int KX_CLEAR_ask_preferences(tag dataset, KX_CLEAR_preferences_p_t preferences);
KXAPI int KX_NEWCLEAR_ask_preferences(tag dataset, KX_CLEAR_preferences_p_t preferences);
KXAPI int KX_OLDCLEAR_ask_preferences(tag dataset, KX_CLEAR_preferences_p_t preferences);

/* Sets the save options and the flags (keeping the mode): both or, on a failure, neither. */
KXAPI int KX_CLEAR_set_preferences(tag dataset, KX_CLEAR_preferences preferences);
KXAPI int KX_NEWCLEAR_set_preferences(tag dataset, KX_CLEAR_preferences preferences);
KXAPI int KX_OLDCLEAR_set_preferences(tag dataset, KX_CLEAR_preferences preferences);

/* Runs the analysis: the host's code; a failed run keeps the previous results and interferences. */
KXAPI int KX_CLEAR_do_clearance_analysis(tag dataset);
KXAPI int KX_NEWCLEAR_do_clearance_analysis(tag dataset);
KXAPI int KX_OLDCLEAR_do_clearance_analysis(tag dataset);

KXAPI int KX_CLEAR_ask_results(tag dataset, KX_CLEAR_results_p_t results);
KXAPI int KX_NEWCLEAR_ask_results(tag dataset, KX_CLEAR_results_p_t results);
KXAPI int KX_OLDCLEAR_ask_results(tag dataset, KX_CLEAR_results_p_t results);

KXAPI int KX_CLEAR_count_interferences(tag dataset, int* count);
KXAPI int KX_NEWCLEAR_count_interferences(tag dataset, int* count);
KXAPI int KX_OLDCLEAR_count_interferences(tag dataset, int* count);

/* The interfering pair after (*object_1, *object_2): NULL_TAG in either starts from the first; both NULL_TAG after the last. */
KXAPI int KX_CLEAR_ask_next_interf(tag dataset, tag* object_1, tag* object_2);
KXAPI int KX_NEWCLEAR_ask_next_interf(tag dataset, tag* object_1, tag* object_2);
KXAPI int KX_OLDCLEAR_ask_next_interf(tag dataset, tag* object_1, tag* object_2);

/* A pair that does not interfere: type 0, flag false, count 0, number 0, the rest untouched. */
KXAPI int KX_CLEAR_ask_interf_data(tag dataset, tag object_1, tag object_2, KX_CLEAR_interf_data_p_t data);
KXAPI int KX_NEWCLEAR_ask_interf_data(tag dataset, tag object_1, tag object_2, KX_CLEAR_interf_data_p_t data);
KXAPI int KX_OLDCLEAR_ask_interf_data(tag dataset, tag object_1, tag object_2, KX_CLEAR_interf_data_p_t data);

KXAPI int KX_CLEAR_delete_interf(tag dataset, tag object_1, tag object_2);
KXAPI int KX_NEWCLEAR_delete_interf(tag dataset, tag object_1, tag object_2);
KXAPI int KX_OLDCLEAR_delete_interf(tag dataset, tag object_1, tag object_2);

/* A text of at most 132 characters (empty allowed). */
KXAPI int KX_CLEAR_set_interf_text(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_NEWCLEAR_set_interf_text(tag dataset, tag object_1, tag object_2, const char* text);
KXAPI int KX_OLDCLEAR_set_interf_text(tag dataset, tag object_1, tag object_2, const char* text);

/* Whether the pair changed between the last two runs (kind or places). */
KXAPI int KX_CLEAR_is_pair_changed(tag dataset, tag object_1, tag object_2, logical* changed);
KXAPI int KX_NEWCLEAR_is_pair_changed(tag dataset, tag object_1, tag object_2, logical* changed);
KXAPI int KX_OLDCLEAR_is_pair_changed(tag dataset, tag object_1, tag object_2, logical* changed);

KX_END_DECLS

#endif

// The clearance interface's one table, from which the three exported
// families (KX_CLEAR_, KX_NEWCLEAR_, KX_OLDCLEAR_: kx_clear.cpp,
// kx_newclear.cpp, kx_oldclear.cpp) are generated. A row:
//   X(suffix, current engine's host operation, older engine's host
//     operation, host code is the result, extra argument, (parameters),
//     (arguments), (argument checks))
// - suffix: the exported name after the family's prefix;
// - the host operations: CLEAR_<current> and OLDCLEAR_<older>, the one the
//   function's work is named after (the body, kx_clear_body.h, calls it
//   through the engine's table of operations, with the others it needs);
// - host code is the result: 1 when the operation's code becomes the
//   status, 0 when the status is 0 whatever it answers;
// - extra argument: what the current engine's operation takes beyond the
//   older one's (kNoExtra here; -1 in second place for some analysis rows);
// - the argument checks, in argument order, made before the host frame is
//   armed, after the initialisation check; the first that fails gives the
//   status and no clearance operation of the host is called. The first is
//   always the data-set or part check.
//
// The analysis rows (KX_CLEAR_ANALYSIS_OPERATIONS) are in the same form;
// every place that expands the one table expands the other after it.
#ifndef KX_ASSEM_KX_CLEAR_TABLE_H
#define KX_ASSEM_KX_CLEAR_TABLE_H

// X must be a macro of eight arguments. Parameters, arguments and checks stand in parentheses so
// that their commas do not split the row; KX_CLEAR_UNPAREN removes these where a bare list is
// needed. The three lists are pasted into one function, so they must use the same parameter names.
// The arguments (part, count) of count_datasets, for example, become the call
// kx::clearance::count_datasets(engine, part, count). A new row yields the exports, the
// declaration of the body and an entry in kRows, but the body must be written by hand in
// kx_clear_body.cpp under the suffix's name.
#define KX_CLEAR_OPERATIONS(X)                                                                                        \
    X(create_dataset, create_dataset, create_dataset, 1, kNoExtra, (tag part, const char* name, tag* dataset),       \
      (part, name, dataset), (part_arg(part), name_arg(name), out_arg(dataset)))                                      \
    X(find_dataset, find_dataset_for_kxapi, find_dataset, 1, kNoExtra, (tag part, const char* name, tag* dataset),   \
      (part, name, dataset), (part_arg(part), name_arg(name), out_arg(dataset)))                                      \
    X(copy_dataset, copy_dataset, copy_dataset, 1, kNoExtra,                                                          \
      (tag dataset, const char* new_name, int copy_option, tag* new_dataset),                                         \
      (dataset, new_name, copy_option, new_dataset),                                                                  \
      (dataset_arg(dataset), name_arg(new_name), copy_option_arg(copy_option), out_arg(new_dataset)))                 \
    X(rename_dataset, rename_dataset, rename_dataset, 1, kNoExtra, (tag dataset, const char* new_name),              \
      (dataset, new_name), (dataset_arg(dataset), name_arg(new_name)))                                                \
    X(delete_dataset, delete_dataset, delete_dataset, 0, kNoExtra, (tag dataset), (dataset), (dataset_arg(dataset)))  \
    X(delete_all, delete_all, delete_all, 1, kNoExtra, (tag part), (part), (part_arg(part)))                          \
    X(count_datasets, count_datasets_for_kxapi, count_datasets, 0, kNoExtra, (tag part, int* count), (part, count),  \
      (part_arg(part), out_arg(count)))                                                                               \
    X(ask_next_dataset, ask_next_dataset_for_kxapi, ask_next_dataset, 0, kNoExtra, (tag part, tag* dataset),         \
      (part, dataset), (part_arg(part), out_arg(dataset)))                                                            \
    X(ask_dataset_name, ask_dataset_name, ask_dataset_name, 0, kNoExtra,                                              \
      (tag dataset, char name[KX_CLEAR_MAX_NAME_CHARS + 1]), (dataset, name), (dataset_arg(dataset), out_arg(name)))   \
    X(ask_dataset_version, ask_dataset_name, ask_dataset_name, 0, kNoExtra, (tag dataset, int* version),             \
      (dataset, version), (dataset_arg(dataset), out_arg(version)))                                                   \
    X(ask_num_lists, ask_n_lists, ask_n_lists, 0, kNoExtra, (tag dataset, int* num_lists), (dataset, num_lists),     \
      (dataset_arg(dataset), out_arg(num_lists)))                                                                     \
    X(ask_obj_list, ask_obj_list, ask_obj_list, 1, kNoExtra,                                                          \
      (tag dataset, int list_num, int* list_type, int* num_objects, tag** objects),                                   \
      (dataset, list_num, list_type, num_objects, objects),                                                           \
      (dataset_arg(dataset), list_number_arg(list_num), out_arg(list_type), out_arg(num_objects), out_arg(objects)))  \
    X(ask_obj_all_but_list, ask_obj_all_but_list, ask_obj_all_but_list, 0, kNoExtra,                                  \
      (tag dataset, int list_num, int* num_objects, tag** objects), (dataset, list_num, num_objects, objects),       \
      (dataset_arg(dataset), list_number_arg(list_num), out_arg(num_objects), out_arg(objects)))                     \
    X(set_obj_list, set_obj_list, set_obj_list, 1, kNoExtra,                                                          \
      (tag dataset, int list_num, int list_type, int num_objects, const tag* objects),                                \
      (dataset, list_num, list_type, num_objects, objects),                                                           \
      (dataset_arg(dataset), list_number_arg(list_num), list_type_arg(list_num, list_type),                           \
       objects_arg(list_type, num_objects, objects)))                                                                 \
    X(ask_default_clear_zone, ask_default_clear_zone, ask_default_clear_zone, 0, kNoExtra, (tag dataset, tag* zone), \
      (dataset, zone), (dataset_arg(dataset), out_arg(zone)))                                                         \
    X(ask_object_clear_zone, ask_object_clearance_zone, ask_object_clearance_zone, 0, kNoExtra,                       \
      (tag dataset, tag object, tag* zone, int* zone_type), (dataset, object, zone, zone_type),                       \
      (dataset_arg(dataset), out_arg(zone), out_arg(zone_type)))                                                      \
    X(ask_pair_clear_zone, ask_pair_clearance_zone, ask_pair_clearance_zone, 0, kNoExtra,                             \
      (tag dataset, tag object_1, tag object_2, tag* zone, int* zone_type),                                           \
      (dataset, object_1, object_2, zone, zone_type), (dataset_arg(dataset), out_arg(zone), out_arg(zone_type)))      \
    X(set_default_clear_zone, set_default_clear_zone, set_default_clear_zone, 0, kNoExtra, (tag dataset, tag zone),  \
      (dataset, zone), (dataset_arg(dataset), zone_arg(zone)))                                                        \
    X(set_object_clear_zone, set_object_clearance_zone, set_object_clearance_zone, 0, kNoExtra,                       \
      (tag dataset, tag object, tag zone), (dataset, object, zone), (dataset_arg(dataset), zone_arg(zone)))           \
    X(set_pair_clear_zone, set_pairs_clearance_zone, set_pairs_clearance_zone, 0, kNoExtra,                           \
      (tag dataset, tag object_1, tag object_2, tag zone), (dataset, object_1, object_2, zone),                       \
      (dataset_arg(dataset), zone_arg(zone)))                                                                         \
    X(ask_exclude_rules, ask_exclude_rules, ask_exclude_rules, 0, kNoExtra, (tag dataset, int* rule_mask),           \
      (dataset, rule_mask), (dataset_arg(dataset), out_arg(rule_mask)))                                               \
    X(set_exclude_rules, set_exclude_rules, set_exclude_rules, 0, kNoExtra, (tag dataset, int rule_mask),            \
      (dataset, rule_mask), (dataset_arg(dataset), rule_mask_arg(rule_mask)))                                         \
    X(set_pair_exclusion, set_pairs_exclusion, set_pairs_exclusion, 0, kNoExtra,                                      \
      (tag dataset, tag object_1, tag object_2, const char* text), (dataset, object_1, object_2, text),              \
      (dataset_arg(dataset), text_arg(text)))                                                                         \
    X(set_pair_inclusion, set_pairs_exclusion, set_pairs_exclusion, 0, kNoExtra,                                      \
      (tag dataset, tag object_1, tag object_2, const char* text), (dataset, object_1, object_2, text),              \
      (dataset_arg(dataset), text_arg(text)))                                                                         \
    X(is_pair_included, is_pair_included, is_pair_included, 0, kNoExtra,                                              \
      (tag dataset, tag object_1, tag object_2, logical* included, int* kind, char** text),                           \
      (dataset, object_1, object_2, included, kind, text),                                                            \
      (dataset_arg(dataset), out_arg(included), out_arg(kind), out_arg(text)))

// The analysis side, in the same form.
#define KX_CLEAR_ANALYSIS_OPERATIONS(X)                                                                               \
    X(ask_analysis_mode, ask_preferences, ask_preferences, 1, kNoExtra, (tag dataset, int* mode), (dataset, mode),   \
      (dataset_arg(dataset), out_arg(mode)))                                                                          \
    X(set_analysis_mode, set_preferences, set_preferences, 1, kNoExtra, (tag dataset, int mode), (dataset, mode),    \
      (dataset_arg(dataset), mode_arg(mode)))                                                                         \
    X(ask_preferences, ask_preferences, ask_preferences, 0, kNoExtra,                                                 \
      (tag dataset, KX_CLEAR_preferences_p_t preferences), (dataset, preferences),                                    \
      (dataset_arg(dataset), out_arg(preferences)))                                                                   \
    X(set_preferences, set_preferences, set_preferences, 0, kNoExtra,                                                 \
      (tag dataset, KX_CLEAR_preferences preferences), (dataset, preferences),                                      \
      (dataset_arg(dataset), preferences_arg(preferences)))                                                           \
    X(do_clearance_analysis, do_clearance_analysis, do_clearance_analysis, 1, kExtraSecond, (tag dataset),           \
      (dataset), (dataset_arg(dataset)))                                                                              \
    X(ask_results, ask_results, ask_results, 1, kNoExtra, (tag dataset, KX_CLEAR_results_p_t results),               \
      (dataset, results), (dataset_arg(dataset), out_arg(results)))                                                   \
    X(count_interferences, count_interferences, count_interferences, 0, kExtraSecond, (tag dataset, int* count),     \
      (dataset, count), (dataset_arg(dataset), out_arg(count)))                                                       \
    X(ask_next_interf, ask_next_interf, ask_next_interf, 1, kExtraSecond,                                             \
      (tag dataset, tag* object_1, tag* object_2), (dataset, object_1, object_2),                                     \
      (dataset_arg(dataset), out_arg(object_1), out_arg(object_2)))                                                   \
    X(ask_interf_data, ask_objects_interfere, ask_objects_interfere, 1, kExtraSecond,                                 \
      (tag dataset, tag object_1, tag object_2, KX_CLEAR_interf_data_p_t data), (dataset, object_1, object_2, data),  \
      (dataset_arg(dataset), out_arg(data)))                                                                          \
    X(delete_interf, delete_interf, delete_interf, 1, kExtraSecond, (tag dataset, tag object_1, tag object_2),       \
      (dataset, object_1, object_2), (dataset_arg(dataset)))                                                          \
    X(set_interf_text, set_interf_text, set_interf_text, 1, kExtraSecond,                                             \
      (tag dataset, tag object_1, tag object_2, const char* text), (dataset, object_1, object_2, text),              \
      (dataset_arg(dataset), text_arg(text)))                                                                         \
    X(is_pair_changed, is_pair_changed, is_pair_changed, 0, kNoExtra,                                                 \
      (tag dataset, tag object_1, tag object_2, logical* changed), (dataset, object_1, object_2, changed),            \
      (dataset_arg(dataset), out_arg(changed)))

#endif

// The part-library functions' one table, from which the 42 exports
// (kx_eplib.cpp) and their tests are generated. A row:
//   X(export suffix, host operation suffix, result, (parameters), (arguments))
// - the export is KX_EPLIB_<export suffix>, the host operation
//   EPLIB_<host operation suffix> (host/apps/partlib/partlib.h): eight
//   exports carry shorter names than their operations;
// - result: status (the host's code, or the code of a host error caught
//   by the frame) or logical (true only when the host answers true);
// - the parameters, typed as the host's (the library's record types in
//   place of the host's), in the host's order and number; the arguments
//   are passed on unchanged.
#ifndef KX_ASSEM_KX_EPLIB_TABLE_H
#define KX_ASSEM_KX_EPLIB_TABLE_H

// X is called once per row, so whoever includes this table decides what a row becomes. For
// example, the ask_part_table_n_rows row under KX_EPLIB_DEFINE becomes int
// KX_EPLIB_ask_part_table_n_rows(int table, int* n_rows), which calls
// EPLIB_ask_part_table_num_rows. The result word is pasted into KX_EPLIB_RESULT_ and run_, so a
// new word needs both a type macro and a runner there. The brackets round parameters and arguments
// keep their commas from splitting the row. A new record type needs its own to_host overload in
// kx_eplib.cpp. Two swapped arguments of one type, such as row and column, still compile.
#define KX_EPLIB_OPERATIONS(X)                                                                                      \
    X(set_plib_view_name, set_plib_view_name, status, (int library, const char* view_name), (library, view_name))  \
    X(ask_plib_type, ask_plib_type, status, (int library, int* type), (library, type))                             \
    X(ask_plib_view, ask_plib_view, status, (int library, char** view_name), (library, view_name))                 \
    X(ask_member_name, ask_member_name, status, (int library, char** name), (library, name))                       \
    X(ask_part_name, ask_part_name, status, (int library, char** file_name), (library, file_name))                 \
    X(ask_part_number, ask_part_number, status, (int library, int* n_parts), (library, n_parts))                   \
    X(ask_ext_plib, ask_ext_plib, status, (int library, int* has_external, char** external),                       \
      (library, has_external, external))                                                                            \
    X(load_part_library, load_part_library, status,                                                                 \
      (const char* file_name, int* library, int* type, char** name, char** external, int* n_views,                 \
       char*** view_names, int* n_tables),                                                                          \
      (file_name, library, type, name, external, n_views, view_names, n_tables))                                    \
    X(unload_part_library, unload_part_library, status, (int library), (library))                                  \
    X(load_part_library_view, load_part_library_view, status, (int library, int* view), (library, view))           \
    X(unload_part_lib_view, unload_part_library_view, status, (int view), (view))                                   \
    X(ask_plib_view_top, ask_plib_view_top, status, (int view, int* top_node), (view, top_node))                   \
    X(ask_plib_view_name, ask_plib_view_name, status, (int view, char** name), (view, name))                       \
    X(ask_plv_node_ident, ask_plv_node_ident, status, (int node, char** ident), (node, ident))                     \
    X(ask_plv_node_name, ask_plv_node_name, status, (int node, char** name), (node, name))                         \
    X(ask_plv_node_bitmap, ask_plv_node_bitmap, status, (int node, char** bitmap), (node, bitmap))                 \
    X(ask_plv_node_filter, ask_plv_node_filter, status, (int node, char** filter), (node, filter))                 \
    X(ask_plv_node_subnodes, ask_plv_node_subnodes, status, (int node, int* n_nodes, int** nodes),                 \
      (node, n_nodes, nodes))                                                                                       \
    X(traverse_plv_nodes, traverse_plib_view_nodes, status, (int view, int* n_nodes, int** nodes),                 \
      (view, n_nodes, nodes))                                                                                       \
    X(ask_plv_node_table, ask_plv_node_table, status, (int node, int* table), (node, table))                       \
    X(init_part_table, init_part_table, status, (const char* table_name, int* table), (table_name, table))         \
    X(load_part_table, load_part_table, status, (int table, int* n_rows), (table, n_rows))                         \
    X(load_part_table_header, load_part_table_header, status, (int table, int* n_columns), (table, n_columns))     \
    X(ask_part_table_name, ask_part_table_name, status, (int table, char** name), (table, name))                   \
    X(ask_part_table_desc, ask_part_table_desc, status, (int table, char** description), (table, description))     \
    X(ask_part_table_n_rows, ask_part_table_num_rows, status, (int table, int* n_rows), (table, n_rows))           \
    X(ask_part_table_n_cols, ask_part_table_num_cols, status, (int table, int* n_columns), (table, n_columns))     \
    X(ask_part_table_columns, ask_part_table_columns, status,                                                       \
      (int table, int* n_columns, KX_EPLIB_column_t** columns), (table, n_columns, columns))                       \
    X(ask_part_table_data, ask_part_table_data, status, (int table, char*** cells), (table, cells))                \
    X(ask_part_table_row_dat, ask_part_table_row_data, status, (int table, int row, char*** cells),                \
      (table, row, cells))                                                                                          \
    X(ask_part_table_row_chx, ask_part_table_row_charx, status,                                                     \
      (int table, int row, int* n_values, char*** values), (table, row, n_values, values))                         \
    X(ask_part_table_col_dat, ask_part_table_col_data, status, (int table, int column, char*** cells),             \
      (table, column, cells))                                                                                       \
    X(ask_part_table_col_chx, ask_part_table_col_charx, status,                                                     \
      (int table, int column, int* characteristic, int* kind), (table, column, characteristic, kind))              \
    X(ask_part_table_size, ask_part_table_size, status, (int table, int* n_rows, int* n_columns),                  \
      (table, n_rows, n_columns))                                                                                   \
    X(ask_part_table_datum, ask_part_table_datum, status, (int table, int row, int column, char** text),           \
      (table, row, column, text))                                                                                   \
    X(ask_part_table_loaded, ask_part_table_loaded, status, (int table, int* state), (table, state))               \
    X(is_part_table_loaded, is_part_table_loaded, logical, (int table), (table))                                   \
    X(unload_part_table, unload_part_table, status, (int table), (table))                                          \
    X(unload_part_table_data, unload_part_table_data, status, (int table), (table))                                \
    X(match_charx_in_plib, match_charx_in_plib, status,                                                             \
      (int library, int n_criteria, const KX_EPLIB_charx_t* criteria, int* n_results, KX_EPLIB_match_t** results,  \
       int* n_tables),                                                                                              \
      (library, n_criteria, criteria, n_results, results, n_tables))                                                \
    X(match_charx_in_table, match_charx_in_table, status,                                                           \
      (int table, int n_criteria, const KX_EPLIB_charx_t* criteria, int* n_results, KX_EPLIB_match_t** results),   \
      (table, n_criteria, criteria, n_results, results))                                                            \
    X(free_match_results, free_match_results, status, (int n_results, KX_EPLIB_match_t* results),                  \
      (n_results, results))

// Strips the brackets from a row's argument list. It is written directly before the list, without
// brackets of its own: KX_EPLIB_UNPAREN args with args as (table, row, cells) reads on rescanning
// as a macro call and leaves table, row, cells. Without it, call would receive one bracketed comma
// expression, whose value is just the last argument. It is variadic because rows carry from one
// argument, as unload_part_table does, to eight, as load_part_library does. The parameter list
// needs no such step, since a function declaration wants its brackets.
#define KX_EPLIB_UNPAREN(...) __VA_ARGS__

#endif

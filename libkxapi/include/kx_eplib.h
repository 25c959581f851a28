/* The part library: catalogues of standard parts (SQLite files, read
 * only), browsed through views of nodes, answered from part tables and
 * matched on characteristic values.
 *
 * Every function answers 1105000 before KX_initialize (the host is not
 * called) and otherwise the host's status: 0, or a code of the part
 * library's band 3410001 to 3410015 (named EPLIB_ERR_... with the host's
 * service; texts are the host's: KX_get_fail_message) for an unknown or ended handle, a row or column
 * out of range, a null output, a missing file, a file that is no
 * database, a catalogue of another version or a damaged one, a table not
 * loaded, a node without a table, an unknown view or table name, a name
 * that is no characteristic, a value that is no number, or match results
 * not handed out. KX_EPLIB_is_part_table_loaded answers false for all of
 * these as for a table that is not loaded whole. The functions test no
 * argument themselves and clear no output: a refused call leaves the
 * outputs as they were.
 *
 * The catalogue file's schema, the handles, the load states of a table
 * (0 not loaded, 1 header, 2 whole), the number texts of cells and the
 * matching tolerance (1.0e-6, absolute) are described with the host's
 * service (host/apps/partlib/partlib.h). Texts and arrays handed out are
 * freed with KX_free (an array of texts: each text, then the array);
 * match results only with KX_EPLIB_free_match_results. */
#ifndef KX_EPLIB_H
#define KX_EPLIB_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_EPLIB_MAX_NAME_CHARS 132
#define KX_EPLIB_MATCH_TOLERANCE 1.0e-6

/* Column kinds. */
#define KX_EPLIB_KIND_NUMBER    1
#define KX_EPLIB_KIND_TEXT      2
#define KX_EPLIB_KIND_PART_FILE 3

typedef struct KX_EPLIB_column_s {
    char name[KX_EPLIB_MAX_NAME_CHARS + 1];
    int kind;           /* KX_EPLIB_KIND_... */
    int characteristic; /* 1 or 0 */
} KX_EPLIB_column_t;

/* A matching criterion: a characteristic column's name and its value
 * (numbers as text). */
typedef struct KX_EPLIB_charx_s {
    const char* name;
    const char* value;
} KX_EPLIB_charx_t;

/* A matching row: its table's handle, its index and its part file. */
typedef struct KX_EPLIB_match_s {
    int table;
    int row;
    const char* part_file;
} KX_EPLIB_match_t;

/* ---- Libraries ---- */
KXAPI int KX_EPLIB_load_part_library(const char* file_name, int* library, int* type, char** name, char** external,
                                     int* n_views, char*** view_names, int* n_tables);
KXAPI int KX_EPLIB_unload_part_library(int library);
/* The view that KX_EPLIB_load_part_library_view loads (the catalogue's
 * default view until set). */
KXAPI int KX_EPLIB_set_plib_view_name(int library, const char* view_name);
KXAPI int KX_EPLIB_ask_plib_view(int library, char** view_name);
KXAPI int KX_EPLIB_ask_plib_type(int library, int* type);
/* The library's name. */
KXAPI int KX_EPLIB_ask_member_name(int library, char** name);
/* The catalogue file it was loaded from. */
KXAPI int KX_EPLIB_ask_part_name(int library, char** file_name);
/* Its number of parts (rows of all its tables). */
KXAPI int KX_EPLIB_ask_part_number(int library, int* n_parts);
KXAPI int KX_EPLIB_ask_ext_plib(int library, int* has_external, char** external);

/* ---- Views and nodes ---- */
KXAPI int KX_EPLIB_load_part_library_view(int library, int* view);
KXAPI int KX_EPLIB_unload_part_lib_view(int view);
KXAPI int KX_EPLIB_ask_plib_view_top(int view, int* top_node);
KXAPI int KX_EPLIB_ask_plib_view_name(int view, char** name);
KXAPI int KX_EPLIB_ask_plv_node_ident(int node, char** ident);
KXAPI int KX_EPLIB_ask_plv_node_name(int node, char** name);
KXAPI int KX_EPLIB_ask_plv_node_bitmap(int node, char** bitmap);
KXAPI int KX_EPLIB_ask_plv_node_filter(int node, char** filter);
KXAPI int KX_EPLIB_ask_plv_node_subnodes(int node, int* n_nodes, int** nodes);
/* Every node of the view, depth first: a node, then its sub-nodes' trees
 * in order. */
KXAPI int KX_EPLIB_traverse_plv_nodes(int view, int* n_nodes, int** nodes);
KXAPI int KX_EPLIB_ask_plv_node_table(int node, int* table);

/* ---- Part tables ---- */
/* The table of that name in the first loaded library that has one. */
KXAPI int KX_EPLIB_init_part_table(const char* table_name, int* table);
KXAPI int KX_EPLIB_load_part_table(int table, int* n_rows);
KXAPI int KX_EPLIB_load_part_table_header(int table, int* n_columns);
KXAPI int KX_EPLIB_ask_part_table_name(int table, char** name);
KXAPI int KX_EPLIB_ask_part_table_desc(int table, char** description);
KXAPI int KX_EPLIB_ask_part_table_n_rows(int table, int* n_rows);
KXAPI int KX_EPLIB_ask_part_table_n_cols(int table, int* n_columns);
/* The columns: one block, freed with KX_free. */
KXAPI int KX_EPLIB_ask_part_table_columns(int table, int* n_columns, KX_EPLIB_column_t** columns);
KXAPI int KX_EPLIB_ask_part_table_data(int table, char*** cells);
KXAPI int KX_EPLIB_ask_part_table_row_dat(int table, int row, char*** cells);
KXAPI int KX_EPLIB_ask_part_table_row_chx(int table, int row, int* n_values, char*** values);
KXAPI int KX_EPLIB_ask_part_table_col_dat(int table, int column, char*** cells);
KXAPI int KX_EPLIB_ask_part_table_col_chx(int table, int column, int* characteristic, int* kind);
KXAPI int KX_EPLIB_ask_part_table_size(int table, int* n_rows, int* n_columns);
KXAPI int KX_EPLIB_ask_part_table_datum(int table, int row, int column, char** text);
KXAPI int KX_EPLIB_ask_part_table_loaded(int table, int* state);
KXAPI logical KX_EPLIB_is_part_table_loaded(int table);
KXAPI int KX_EPLIB_unload_part_table(int table);
KXAPI int KX_EPLIB_unload_part_table_data(int table);

/* ---- Matching ---- */
KXAPI int KX_EPLIB_match_charx_in_plib(int library, int n_criteria, const KX_EPLIB_charx_t* criteria, int* n_results,
                                       KX_EPLIB_match_t** results, int* n_tables);
KXAPI int KX_EPLIB_match_charx_in_table(int table, int n_criteria, const KX_EPLIB_charx_t* criteria, int* n_results,
                                        KX_EPLIB_match_t** results);
KXAPI int KX_EPLIB_free_match_results(int n_results, KX_EPLIB_match_t* results);

KX_END_DECLS

#endif

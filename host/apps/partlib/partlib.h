/* The part library: catalogues of standard parts, browsed through views
 * and answered from part tables, with matching of characteristic values.
 *
 * ---- The catalogue file ----
 * A part library is one SQLite database file, opened read-only (nothing
 * the service does writes to it), of schema version EPLIB_SCHEMA_VERSION:
 *
 *   eplib_catalogue(key TEXT PRIMARY KEY, value TEXT)
 *       "schema_version" (the text "1"), "name", "type" (an integer),
 *       "external" (the name of an external library; "" for none) and
 *       "default_view" (the name of the view a library loads by default);
 *   eplib_views(view_id INTEGER PRIMARY KEY, name TEXT UNIQUE, seq INTEGER)
 *   eplib_nodes(node_id INTEGER PRIMARY KEY, view_id INTEGER,
 *               parent_id INTEGER (NULL for the top node), seq INTEGER,
 *               ident TEXT, name TEXT, bitmap TEXT, filter TEXT,
 *               table_name TEXT (NULL for a node without a table))
 *       one top node per view; sub-nodes in ascending seq;
 *   eplib_tables(table_id INTEGER PRIMARY KEY, name TEXT UNIQUE,
 *                description TEXT)
 *   eplib_columns(table_id INTEGER, seq INTEGER, name TEXT, kind INTEGER,
 *                 characteristic INTEGER)
 *       columns in ascending seq (index 0 first); kind EPLIB_KIND_NUMBER,
 *       EPLIB_KIND_TEXT or EPLIB_KIND_PART_FILE (one column of every
 *       table names each row's part file; it is never a characteristic);
 *   eplib_rows_<table_id>(row_index INTEGER PRIMARY KEY, c0, c1, ...)
 *       the rows, index 0 first; column c<i> holds column i's values
 *       (REAL for numbers, TEXT otherwise). Matching is quick when the
 *       catalogue has an index on each characteristic column and one on
 *       all of them in column order (the test support's builder writes
 *       them); without, it reads every row.
 * A file that is missing answers EPLIB_ERR_FILE_NOT_FOUND, one that is not
 * a database EPLIB_ERR_NOT_A_DATABASE, a database without the catalogue
 * or with a version other than 1 EPLIB_ERR_WRONG_VERSION, and a catalogue
 * whose tables or rows contradict the above (a missing table, a node
 * without its view or parent, two top nodes, a table of no columns or
 * without its part-file column, a column kind out of range ...)
 * EPLIB_ERR_DAMAGED. A library is loaded whole or not at all.
 *
 * ---- Handles ----
 * Libraries, views, nodes and tables are named by handles (positive
 * integers, never reused while the process lives; 0 is none). A library's
 * tables get their handles when it loads; a view's nodes when the view
 * loads. Unloading a view ends its nodes' handles; unloading a library
 * ends its views', nodes' and tables' handles. A handle that was never
 * given, has ended, or names another kind answers EPLIB_ERR_UNKNOWN_HANDLE.
 *
 * ---- Part tables ----
 * A table is not loaded, has its header loaded (name, description,
 * columns and the number of rows), or is loaded whole (the rows too).
 * EPLIB_ask_part_table_loaded answers 0, 1 or 2; the header queries need
 * the header (EPLIB_ERR_TABLE_NOT_LOADED otherwise) and the data queries
 * the whole table. Cells are answered as texts: numbers in their shortest
 * exact decimal form ("30", "1.25").
 *
 * ---- Matching ----
 * A criterion names a characteristic column and gives a value. A row
 * matches when every criterion holds: a number column's value differs
 * from the given number (its text read whole as a number) by at most
 * EPLIB_MATCH_TOLERANCE; a text column's value equals the given text
 * exactly. Matching in a table refuses a name that is not one of its
 * characteristic columns (EPLIB_ERR_NOT_A_CHARACTERISTIC) and a value
 * that is no number for a number column (EPLIB_ERR_BAD_VALUE); matching
 * in a library searches, in the library's table order, every table that
 * has all the named characteristic columns (each value a number where the
 * column is one), and answers how many tables it searched. Matching reads
 * the catalogue, whatever the tables' load state. Results are rows in
 * ascending order per table; they are handed out as one block with the
 * part-file texts, which only EPLIB_free_match_results gives back (a
 * block not handed out, given back already or with another count is
 * refused; no rows are null, and 0 and null are given back as nothing).
 *
 * ---- Outputs ----
 * Every output is required (a null one answers EPLIB_ERR_NULL_ARGUMENT).
 * Texts and arrays are SM_alloc blocks that the caller frees (an array of
 * texts: each text and the array); an empty array is null. Every routine
 * answers 0 or raises one of the codes below (HOST_ERR_... of the memory
 * service aside), with nothing changed and nothing handed out. */
#ifndef HOST_APPS_PARTLIB_PARTLIB_H
#define HOST_APPS_PARTLIB_PARTLIB_H

#include "host/base/services/codes.h"

#define EPLIB_SCHEMA_VERSION  1
#define EPLIB_MATCH_TOLERANCE 1.0e-6 /* absolute, in the catalogue's units */
#define EPLIB_MAX_NAME_CHARS  132

#define EPLIB_KIND_NUMBER    1
#define EPLIB_KIND_TEXT      2
#define EPLIB_KIND_PART_FILE 3

/* The band of the part library: 3410000 to 3410099. */
#define HOST_EPLIB_CODES(X)                                                                            \
    X(EPLIB_ERR_UNKNOWN_HANDLE, 3410001, "The part-library handle is unknown or no longer valid")     \
    X(EPLIB_ERR_ROW_OUT_OF_RANGE, 3410002, "The row index is out of the part table's range")          \
    X(EPLIB_ERR_COLUMN_OUT_OF_RANGE, 3410003, "The column index is out of the part table's range")    \
    X(EPLIB_ERR_FILE_NOT_FOUND, 3410004, "The part-library file was not found")                       \
    X(EPLIB_ERR_NOT_A_DATABASE, 3410005, "The part-library file is not a catalogue database")         \
    X(EPLIB_ERR_WRONG_VERSION, 3410006, "The part-library catalogue is of another schema version")    \
    X(EPLIB_ERR_DAMAGED, 3410007, "The part-library catalogue is damaged")                            \
    X(EPLIB_ERR_TABLE_NOT_LOADED, 3410008, "The part table is not loaded")                            \
    X(EPLIB_ERR_NO_TABLE, 3410009, "The part-library view node has no part table")                    \
    X(EPLIB_ERR_NULL_ARGUMENT, 3410010, "A required part-library argument is null")                   \
    X(EPLIB_ERR_UNKNOWN_VIEW, 3410011, "The part library has no view of that name")                   \
    X(EPLIB_ERR_UNKNOWN_TABLE, 3410012, "No loaded part library has a part table of that name")       \
    X(EPLIB_ERR_NOT_A_CHARACTERISTIC, 3410013, "The column is not a characteristic of the part table") \
    X(EPLIB_ERR_BAD_VALUE, 3410014, "The value is not a number for a number characteristic")          \
    X(EPLIB_ERR_UNKNOWN_RESULTS, 3410015, "The match results were not handed out or are freed")
HOST_CODE_CONSTANTS(HOST_EPLIB_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A column of a part table. */
typedef struct EPLIB_column_s {
    char name[EPLIB_MAX_NAME_CHARS + 1];
    int kind;           /* EPLIB_KIND_... */
    int characteristic; /* 1 a characteristic, else 0 */
} EPLIB_column_t;

/* A matching criterion: a characteristic column's name and a value. */
typedef struct EPLIB_charx_s {
    const char* name;
    const char* value;
} EPLIB_charx_t;

/* A matching row: its table, its index and its part file. */
typedef struct EPLIB_match_s {
    int table;
    int row;
    const char* part_file;
} EPLIB_match_t;

/* ---- Libraries ---- */
/* Loads the catalogue file: the library's handle, type, name, external
 * library ("" for none), its views' names (in view order) and its number
 * of tables. */
int EPLIB_load_part_library(const char* file_name, int* library, int* type, char** name, char** external,
                            int* n_views, char*** view_names, int* n_tables);
int EPLIB_unload_part_library(int library);
/* The view EPLIB_load_part_library_view loads: the catalogue's default
 * view until set (a name of one of the library's views). */
int EPLIB_set_plib_view_name(int library, const char* view_name);
int EPLIB_ask_plib_view(int library, char** view_name);
int EPLIB_ask_plib_type(int library, int* type);
/* The library's name. */
int EPLIB_ask_member_name(int library, char** name);
/* The catalogue file the library was loaded from, as given. */
int EPLIB_ask_part_name(int library, char** file_name);
/* The number of parts (rows of all its tables) of the library. */
int EPLIB_ask_part_number(int library, int* n_parts);
/* Whether the library names an external library (1 or 0) and its name. */
int EPLIB_ask_ext_plib(int library, int* has_external, char** external);

/* ---- Views and nodes ---- */
int EPLIB_load_part_library_view(int library, int* view);
int EPLIB_unload_part_library_view(int view);
int EPLIB_ask_plib_view_top(int view, int* top_node);
int EPLIB_ask_plib_view_name(int view, char** name);
int EPLIB_ask_plv_node_ident(int node, char** ident);
int EPLIB_ask_plv_node_name(int node, char** name);
int EPLIB_ask_plv_node_bitmap(int node, char** bitmap);
int EPLIB_ask_plv_node_filter(int node, char** filter);
int EPLIB_ask_plv_node_subnodes(int node, int* n_nodes, int** nodes);
/* Every node of the view, depth first: a node, then its sub-nodes' trees
 * in order. */
int EPLIB_traverse_plib_view_nodes(int view, int* n_nodes, int** nodes);
/* The handle of the node's part table (EPLIB_ERR_NO_TABLE for none). */
int EPLIB_ask_plv_node_table(int node, int* table);

/* ---- Part tables ---- */
/* The handle of the table of that name, in the first loaded library (in
 * load order) that has one; the table's state is unchanged. */
int EPLIB_init_part_table(const char* table_name, int* table);
/* Loads the table whole (header and rows): its number of rows. */
int EPLIB_load_part_table(int table, int* n_rows);
/* Loads the header (rows already loaded stay): its number of columns. */
int EPLIB_load_part_table_header(int table, int* n_columns);
int EPLIB_ask_part_table_name(int table, char** name);
int EPLIB_ask_part_table_desc(int table, char** description);
int EPLIB_ask_part_table_num_rows(int table, int* n_rows);
int EPLIB_ask_part_table_num_cols(int table, int* n_columns);
int EPLIB_ask_part_table_columns(int table, int* n_columns, EPLIB_column_t** columns);
int EPLIB_ask_part_table_size(int table, int* n_rows, int* n_columns);
/* Whole table: every cell, row after row (n_rows * n_columns texts). */
int EPLIB_ask_part_table_data(int table, char*** cells);
int EPLIB_ask_part_table_row_data(int table, int row, char*** cells);
/* The row's characteristic values, in column order. */
int EPLIB_ask_part_table_row_charx(int table, int row, int* n_values, char*** values);
int EPLIB_ask_part_table_col_data(int table, int column, char*** cells);
/* Whether the column is a characteristic (1 or 0), and its kind (header). */
int EPLIB_ask_part_table_col_charx(int table, int column, int* characteristic, int* kind);
int EPLIB_ask_part_table_datum(int table, int row, int column, char** text);
/* 0 not loaded, 1 header, 2 whole. */
int EPLIB_ask_part_table_loaded(int table, int* state);
/* 1 when the table is loaded whole; raises for an unknown handle. */
unsigned char EPLIB_is_part_table_loaded(int table);
int EPLIB_unload_part_table(int table);
/* Drops the rows and keeps the header. */
int EPLIB_unload_part_table_data(int table);

/* ---- Matching ---- */
int EPLIB_match_charx_in_plib(int library, int n_criteria, const EPLIB_charx_t* criteria, int* n_results,
                              EPLIB_match_t** results, int* n_tables);
int EPLIB_match_charx_in_table(int table, int n_criteria, const EPLIB_charx_t* criteria, int* n_results,
                               EPLIB_match_t** results);
int EPLIB_free_match_results(int n_results, EPLIB_match_t* results);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

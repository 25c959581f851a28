/* Tables of a part: typed tables of records, each bound to a body.
 *
 * A table is an object of its part (class "TBL_table_c") with a type (a
 * number the owning service gives: the sheet-metal tables use 1 for
 * forming, 2 for bend-process and 3 for bend-sequence tables), the body it
 * belongs to, an optional owner table (a table kept beside another), a
 * cursor (a row, -1 when none) and its records in order. Rows and offsets
 * count from 0.
 *
 * A record is a handle (not an object) and holds fields in order: 32-bit
 * integers, doubles, texts and objects (an object field answers 0 once its
 * object is gone; a part file keeps it when the object is saved too). A reference record (TBL_create_ref_record)
 * belongs to a table without standing in it: it carries the values a
 * filter compares with. A filter (TBL_set_table_filter) passes the
 * records of its table that match its reference record:
 *   kind 124 (TBL_FILTER_BY_NAME): the record's first field, a text, equals
 *   the reference record's first field.
 * TBL_filter_records makes the filter's list of passing records, in table
 * order; TBL_cycle_records walks the records of the table (or, with a
 * filter, those that it passes) after `record` (0: from the start) in
 * direction 0 (first to last) or 1 (last to first); 0 at the end.
 *
 * Tables and their records are part data: saved with the part (section
 * "TBLS") and rolled back with the model. Reference records and filters
 * are working data of a caller, outside the model; the caller deletes them.
 *
 * Insertion and look-up cost: a record is found from its handle through a
 * hash table, a row through the table's array of handles, a name through
 * an index of the table by first text: the cost of a call does not grow
 * with the records of other names.
 *
 * Errors raised: HOST_ERR_DEAD_TAG (no live table), HOST_ERR_BAD_ARGUMENT
 * (no record of that handle, a row or field out of range, a field of
 * another kind, an unknown filter kind), HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_STORE_TABLES_TABLES_H
#define HOST_STORE_TABLES_TABLES_H

#define TBL_FILTER_BY_NAME 124

#define TBL_FIELD_INT  1
#define TBL_FIELD_REAL 2
#define TBL_FIELD_TEXT 3
#define TBL_FIELD_TAG  4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Tables. */
unsigned int TBL_create_table(unsigned int part, unsigned int body, int type, unsigned int owner);
int TBL_ask_table_type(unsigned int table);
unsigned int TBL_ask_table_body(unsigned int table);
unsigned int TBL_ask_table_owner(unsigned int table);
int TBL_ask_table_cursor(unsigned int table);
void TBL_set_table_cursor(unsigned int table, int row);
int TBL_ask_table_count(unsigned int table);
/* 1 for a live table, else 0 (no error). */
int TBL_is_table(unsigned int object);
/* The live table of the part made next after `table` (0: the first), 0
 * after the last; tables in the order made. */
unsigned int TBL_cycle_tables(unsigned int part, unsigned int table);

/* Records of a table. */
unsigned int TBL_insert_record(unsigned int table, int row);
unsigned int TBL_ask_record_at(unsigned int table, int row); /* 0 when none */
int TBL_ask_record_offset(unsigned int record);
unsigned int TBL_ask_record_table(unsigned int record);
void TBL_delete_record(unsigned int record);
void TBL_clear_table(unsigned int table);

/* Fields of a record (or of a reference record). */
void TBL_append_int(unsigned int record, int value);
void TBL_append_real(unsigned int record, double value);
void TBL_append_string(unsigned int record, const char* text);
void TBL_append_tag(unsigned int record, unsigned int object); /* 0: none */
int TBL_ask_field_count(unsigned int record);
int TBL_ask_field_kind(unsigned int record, int field);
int TBL_ask_int(unsigned int record, int field);
double TBL_ask_real(unsigned int record, int field);
unsigned int TBL_ask_tag(unsigned int record, int field);
/* A copy of the text (SM_alloc: the caller frees it). */
char* TBL_ask_string(unsigned int record, int field);

/* Reference records and filters. */
unsigned int TBL_create_ref_record(unsigned int table);
void TBL_delete_ref_record(unsigned int record);
unsigned int TBL_set_table_filter(unsigned int table, int options, unsigned int ref_record, int kind);
void TBL_filter_records(unsigned int filter);
int TBL_ask_filter_count(unsigned int filter);
void TBL_delete_filter(unsigned int filter);
unsigned int TBL_cycle_records(unsigned int table, unsigned int record, int direction, unsigned int filter);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <string_view>
#include <vector>

namespace host::tables {
// The first text of the record, "" when its first field is no text.
std::string name_of(unsigned int record);
// Records of the table whose first text is `name`, in table order.
std::size_t count_named(unsigned int table, std::string_view name);
// Records of the table whose first text is `name`, in table order.
std::vector<unsigned int> records_named(unsigned int table, std::string_view name);
// The newest live table of the body of that type (owner 0: any), 0 for none.
unsigned int last_table(unsigned int body, int type, unsigned int owner);
// Working data (filters and reference records) alive, for tests.
std::size_t working_items();
// Drops a filter or reference record without a host call (clean-up on the
// way out of an error); nothing for an id that is neither.
void drop_working(unsigned int id) noexcept;
}  // namespace host::tables
#endif

#endif

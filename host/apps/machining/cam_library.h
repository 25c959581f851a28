/* The machining libraries of the host: tools, machines, tool materials,
 * part materials, feeds and speeds. Each is a database (SQLite, in memory)
 * made from a shipped text table when the first manufacturing session of
 * the process starts; the session's library objects (DBC_c objects,
 * CAM_session_ask_library_object in cam.h) are their handles, one per
 * library class name (the libraries are made on the first need of the
 * process and kept for it; a reset of the host does not take them away):
 *
 *   "LIBRARY_TOOL"           tool_library.dat
 *   "LIBRARY_MACHINE"        machine_library.dat
 *   "LIBRARY_TOOL_MATERIAL"  tool_material_library.dat
 *   "LIBRARY_PART_MATERIAL"  part_material_library.dat
 *   "LIBRARY_FEEDS_SPEEDS"   feeds_speeds_library.dat
 *
 * The tables are read from the directory of the shipped templates (cam.h),
 * or from KX_CAM_LIBRARY_DIR when it is set. A table that is missing or does
 * not parse leaves its library empty and the others as they are: the session
 * starts; CAM_library_ask_load_error answers what went wrong.
 *
 * A library has a tree of classes and records. A class has a name, a
 * parent (none for a child of the root), an ordered list of children and
 * its own attributes (name and value type); a class has the attributes of
 * its ancestors before its own. A record belongs to one class, has a
 * library reference unique in its library and a value for some of its
 * class's attributes. A query on a class looks at the records of the class
 * and of the classes beneath it.
 *
 * Text tables (the format of the shipped tables; cam_library_table.cpp is
 * its reader): described in full in this header below the routines.
 *
 * Queries: comparisons of attribute names with literals joined by AND and
 * OR (AND binds closer; parentheses group):
 *     diameter >= 8 AND diameter <= 12
 *     (type = "BALL_MILL" OR flutes > 2) AND libref != 'ugt0201_001'
 * operators = != < <= > >=; a literal is a number or a text in single or
 * double quotes; names are letters, digits and '_' (a letter first);
 * keywords AND, OR are in any case; a text of blanks only matches every
 * record. A number compared with an INT or DOUBLE attribute compares by
 * value, a text (or a number, as written) with a STRING attribute by its
 * bytes; a text compared with a number attribute raises CAM_ERR_BAD_QUERY.
 * A record that does not set an attribute matches no comparison of it
 * (neither = nor !=). Grammar (at most 4096 bytes, 128 comparisons,
 * parentheses 32 deep, names of 30 and texts of 132 characters):
 *     query      := [ or ]
 *     or         := and { OR and }
 *     and        := primary { AND primary }
 *     primary    := '(' or ')' | name op literal
 *     op         := '=' | '!=' | '<>' | '<' | '<=' | '>' | '>='
 *     literal    := number | '"' text '"' | "'" text "'"
 * Every class has the STRING attribute "libref" first. A query is parsed by the library's own
 * parser and run with bound values; the names are checked against the
 * class the query runs on. A text that does not parse raises
 * CAM_ERR_BAD_QUERY, an attribute the class does not have
 * CAM_ERR_UNKNOWN_ATTRIBUTE.
 *
 * Result sets: made by a query, a sort or a merge; held by the host (no
 * model state: an undo does not take them away; deleted by RSET_delete or
 * the host's reset). A result set has attributes (those of the class the
 * query ran on, in its order) and records in order (a query's in order of
 * their library reference). Values as text: integers in decimal, doubles
 * with "%.15g", strings as they are; a value the record does not set is "".
 *
 * Objects retrieved from a library (a tool or a machine) are NCMCT_c
 * objects of the work part whose parameters come from the record; they keep
 * their library and reference (saved with the part, undone with the
 * model), and their library objects (LIB_ask_libobjs_of_jqobject) answer
 * it.
 *
 * Errors: HOST_ERR_NULL_ARGUMENT (null pointer), HOST_ERR_WRONG_CLASS (a
 * pointer of no database, result set, query or library object where one is
 * needed), HOST_ERR_BAD_ARGUMENT (a value out of range), and the codes
 * below.
 */
#ifndef HOST_APPS_MACHINING_CAM_LIBRARY_H
#define HOST_APPS_MACHINING_CAM_LIBRARY_H

#include <stddef.h>

#include "host/base/services/codes.h"

#define HOST_MACHINING_LIBRARY_CODES(X)                                                              \
    X(CAM_ERR_BAD_QUERY, 1340060, "The library query does not parse")                               \
    X(CAM_ERR_UNKNOWN_ATTRIBUTE, 1340061, "The library class has no attribute of that name")        \
    X(CAM_ERR_NO_LIBRARY_ENTRY, 1340062, "The library has no entry of that reference")              \
    X(CAM_ERR_BAD_LIBRARY_TABLE, 1340063, "The library table cannot be read or does not parse")     \
    X(CAM_ERR_BAD_SORT, 1340064, "The sort specification does not parse")                           \
    X(CAM_ERR_RSET_MISMATCH, 1340065, "The result sets do not have the same attributes")
HOST_CODE_CONSTANTS(HOST_MACHINING_LIBRARY_CODES);

/* Value types of attributes. */
#define RSET_TYPE_INT    0
#define RSET_TYPE_DOUBLE 1
#define RSET_TYPE_STRING 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Databases (DBC_c objects) ------------------------------------------ */

/* The children of a class of the database (class 0: the root), in order:
 * answers their number and sets *children to an array of their class ids
 * (SM_alloc; free with SM_free), NULL when there are none. Raises
 * HOST_ERR_WRONG_CLASS for a pointer of no library object, HOST_ERR_BAD_ARGUMENT
 * for a class id of none of its classes. */
int DBC_ask_child_classes(void* db, int parent, int** children);
/* The name of a class (a text the library keeps until the libraries are
 * made again; "" for the root). Raises as above. */
const char* DBC_ask_class_name(void* db, int cls);
/* The value as text of an attribute of the record of `libref`: a new
 * block (SM_alloc; free with SM_free). Raises CAM_ERR_NO_LIBRARY_ENTRY,
 * CAM_ERR_UNKNOWN_ATTRIBUTE (an attribute the record's class has not). */
char* DBC_ask_attribute_value(void* db, const char* libref, const char* attribute);

/* ---- Queries (QRY_trans_c) ----------------------------------------------- */

/* Parses a query; raises CAM_ERR_BAD_QUERY (nothing made). */
void* QRY_trans_create(const char* text);
/* Releases a query (nothing for NULL). */
void QRY_trans_release(void* query);
/* The number of records of the class and the classes beneath it that match.
 * Raises CAM_ERR_UNKNOWN_ATTRIBUTE; changes nothing. */
int QRY_trans_count(void* query, void* db, int cls);
/* A new result set of the matching records. Raises as QRY_trans_count. */
void* QRY_trans_execute(void* query, void* db, int cls);

/* ---- Result sets (RSET_c) ------------------------------------------------ */

/* True for a pointer of a live result set (the pointer is never read). */
int RSET_is_result_set(const void* rset);
int RSET_ask_attribute_count(const void* rset);
/* Name and type (RSET_TYPE_*) of attribute i (0 ≤ i < count, else
 * HOST_ERR_BAD_ARGUMENT). */
const char* RSET_ask_attribute_name(const void* rset, int i);
int RSET_ask_attribute_type(const void* rset, int i); /* a test may script its answer */
int RSET_ask_record_count(const void* rset);
/* The value as text of (record, attribute name): a text the result set
 * keeps until it is deleted; NULL for a record index out of range or an
 * attribute it does not have. */
const char* RSET_ask_value_text(const void* rset, int record, const char* attribute);
/* A new result set: the records sorted by a specification "name [ASC|DESC]
 * [, name [ASC|DESC]] ..." (ascending by default, keywords in any case; a
 * stable sort; ints and doubles by value, strings by bytes; a value not set
 * comes before every value ascending, after them descending). Raises
 * CAM_ERR_BAD_SORT (also for a name of no attribute of the set). */
void* RSET_sort(const void* rset, const char* spec);
/* A new result set: the records of the first, then those of the second.
 * Raises CAM_ERR_RSET_MISMATCH unless both have the same attribute names
 * and types in the same order. */
void* RSET_merge(const void* rset, const void* other);
/* Deletes a result set. */
void RSET_delete(void* rset);
/* The live result sets (tests and reports). */
int RSET_ask_live_count(void);

/* ---- Objects of the part and their library entries ------------------------ */

/* The library objects of a manufacturing object (pointer): the number, and
 * *libobjs an array (SM_alloc; free with SM_free) of library-object
 * pointers (held by the host until its reset), NULL when there are none.
 * An object that was not retrieved from a library has none. Changes
 * nothing. */
int LIB_ask_libobjs_of_jqobject(const void* object, void*** libobjs);
/* The library reference of a library object (a text it keeps). */
const char* LIB_libobj_ask_libref(const void* libobj);
/* The database (DBC_c pointer of the work part's session) of a library
 * object. */
void* LIB_libobj_ask_db(const void* libobj);
/* The object of the work part retrieved last through the library object
 * (by NCMCT_lib_crea_and_rtrv_in_part), NULL for none. */
void* LIB_libobj_ask_object(const void* libobj);
/* Updates `object` from the library object's record: the parameters the
 * record sets take its values again; the others are left (a value the
 * record no longer sets keeps the one the object has). `flags` and
 * `options` must be 0 (HOST_ERR_BAD_ARGUMENT). Raises
 * CAM_ERR_NO_LIBRARY_ENTRY when the record is gone, CAM_ERR_BAD_LIBRARY_TABLE
 * (nothing changed) when a value lies outside its parameter's range. */
void LIB_libobj_update_object(const void* libobj, void* object, int flags, int options);

/* Retrieves the tool of `libref` of the tool database `db` into the work
 * part: a new NCMCT_c object (its subtype the record's class's template
 * subtype, placed beneath the machine root of the part's setup) whose
 * parameters come from the record; answers its pointer. Raises
 * CAM_ERR_NO_LIBRARY_ENTRY, CAM_ERR_NO_SESSION, CAM_ERR_BAD_LIBRARY_TABLE
 * for a record value outside the range of the parameter it sets (the
 * parameter table's low and high, an INT parameter within an int); nothing
 * is made then. */
void* NCMCT_retrieve_tool(void* db, const char* libref);
/* Retrieves the machine of `libref` of the machine library of the work
 * part's session into the part (as NCMCT_retrieve_tool does for tools) and
 * answers its library object (LIB_libobj_ask_object answers the machine).
 * Raises as NCMCT_retrieve_tool. */
void* NCMCT_lib_crea_and_rtrv_in_part(const char* libref);

/* What went wrong reading the tables when the libraries were made: "" for
 * nothing, else one line per table that failed (a text the host keeps). */
const char* CAM_library_ask_load_error(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

/* The text tables.
 *
 * A table is text of at most 1 MiB, read line by line (lines of at most
 * 1024 bytes; '\r' before a line's end is ignored; '#' starts a comment
 * outside quotes; blank lines are skipped). Words are separated by blanks;
 * a text in single or double quotes is one word (no escapes, no line
 * breaks). Three kinds of line:
 *
 *   CLASS <path> [TEMPLATE <type> <subtype>]
 *       A class. The path is the class's name (a child of the root) or a
 *       reference to its parent, '/', its name: MILL/END_MILL. A reference
 *       is names joined by '/': the first a child of the root of that name,
 *       or else the only class of that name declared so far; each next a
 *       child of the one before. A name is a letter, then letters, digits
 *       and '_' (at most 30); siblings have different names, classes in
 *       different places may share one (reach them by path). TEMPLATE names
 *       the template (type and subtype of the session's template set, class
 *       NCMCT_c) that an object retrieved from a record of the class (or of
 *       a class beneath it without one of its own) is made from; a record
 *       of a class without one cannot be retrieved (HOST_ERR_BAD_ARGUMENT).
 *       At most 256 classes.
 *   ATTR <name> INT|DOUBLE|STRING [PARAM <parameter>]
 *       An attribute of the class of the CLASS line above (ATTR lines follow
 *       their CLASS line at once). Its name is not one the class has from
 *       its ancestors (nor "libref"); a class has at most 64 attributes,
 *       libref and its ancestors' included. PARAM names the parameter of a
 *       retrieved object that the attribute's value sets (an INT parameter
 *       from INT, a REAL one from DOUBLE, a TEXT one from STRING); when the
 *       parameter table (cam_params.h) knows the parameter, its type must
 *       be the attribute's (int, double, string), else the table is refused
 *       at the ATTR line. A parameter it does not know is set by name.
 *   RECORD <class reference> <libref> {<attribute>=<value>}
 *       A record of a declared class. The library reference is letters,
 *       digits and '_' (at most 63), unique in the table. Each attribute
 *       (of the class or its ancestors) once; an INT value a decimal
 *       integer, a DOUBLE a finite decimal number (both without quotes; no
 *       hex; read alike under every locale), a STRING a word or a quoted
 *       text (at most 132 bytes, no control characters).
 *       At most 10000 records.
 *
 * Anything else (an unknown keyword, a missing or extra word, a NUL byte)
 * refuses the whole table with CAM_ERR_BAD_LIBRARY_TABLE and a reason that
 * starts "line <n>: ".
 *
 *   CLASS MILLING_DRILLING
 *   ATTR description STRING PARAM description
 *   CLASS MILLING_DRILLING/MILL TEMPLATE mill_planar MILL
 *   ATTR diameter DOUBLE PARAM diameter
 *   ATTR flutes INT PARAM flutes
 *   CLASS MILL/END_MILL
 *   RECORD END_MILL em_010 diameter=10 flutes=4 description="End mill D10"
 *
 * A retrieved object keeps where it came from in two TEXT parameters:
 * "library_class" (the library's class name, "LIBRARY_TOOL" ...) and
 * "library_reference".
 */

#endif

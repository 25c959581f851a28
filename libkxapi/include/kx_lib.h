/* Machining library queries and result sets: the libraries of tools,
 * machines, tool materials, part materials and feeds and speeds are
 * databases of the CAM session (KX_CAM_ask_cutter_db_object and its
 * siblings in kx_cam.h hand out their objects). A query runs against one
 * class of a database's class tree (the class and the classes beneath it)
 * and answers the number of matching records or a result set of them.
 *
 * Classes are found by name depth first from the root of the tree: the
 * children of the root in order, each searched with its own children before
 * the next; the first class of the name wins. A name of no class gives
 * 1345000.
 *
 * Query texts: comparisons of attribute names with literals joined by AND
 * and OR (AND binds closer; parentheses group), for example
 *     diameter >= 8 AND diameter <= 12
 *     (flutes > 2 OR corner_radius = 0.5) AND libref != "EM-0100"
 * with the operators = != < <= > >=, numbers, and texts in single or double
 * quotes. A text that does not parse, or a name of no attribute of the
 * class, is the host's failure (nothing is made).
 *
 * Result sets: handles the caller holds until KX_LIB_delete_rset. A result
 * set has attributes (name and value type, in the order of the class) and
 * records; each value reads as text (integers in decimal, doubles with 15
 * significant digits, a value the record does not set as ""). Sort
 * specifications name attributes, each optionally followed by ASC or DESC
 * ("diameter DESC, libref"); a merge takes the records of the first set and
 * then the second's, both sets of the same attributes.
 *
 * Every function answers a status code. Null pointer arguments are
 * answered with 1345000 before anything else, without a log line. The
 * functions marked "full checks" then make the CAM entry checks: the
 * interface initialised (else 1105000), a work part (else 641050), a CAM
 * session (else 1345004) and a setup in the part (else 1345023), each
 * refusal writing two lines on the host log naming the function. A database
 * that is no library database object, or a result set that is no result
 * set, gives 1345005. Other failures of the host are the status; the
 * functions that keep the model under an undo mark leave it as it was.
 *
 * Arrays handed out (names, values) and their texts are blocks of the
 * host's persistent allocator; free them with KX_LIB_free_rset_map (a map)
 * or KX_free_string_array (values), a single text with KX_free. A call that
 * fails hands out nothing. */
#ifndef KX_LIB_H
#define KX_LIB_H

#include "kx_cam.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* A result set of a library query, sort or merge. */
typedef struct KX_LIB_rset_s* KX_LIB_rset_t;

/* Value type letters of a result set's map. */
#define KX_LIB_TYPE_INT    'i'
#define KX_LIB_TYPE_DOUBLE 'd'
#define KX_LIB_TYPE_STRING 's'

/* ---- Queries (full checks) ------------------------------------------------- */

/* The number of records of the class `class_name` of `db` (and of the
 * classes beneath it) that match `query`. */
KXAPI int KX_LIB_execute_query_for_count(KX_CAM_handle_t db, const char* class_name, const char* query, int* count);
/* A new result set of the matching records and their number. */
KXAPI int KX_LIB_execute_query(KX_CAM_handle_t db, const char* class_name, const char* query, int* count,
                               KX_LIB_rset_t* rset);

/* ---- Result sets ------------------------------------------------------------------ */

/* The attributes of a result set (full checks): their number, their names
 * and a type letter (KX_LIB_TYPE_*) each, count bytes without terminator.
 * Both arrays are made also for 0 attributes; free them with
 * KX_LIB_free_rset_map. A value type the library does not know gives
 * 1885002. */
KXAPI int KX_LIB_ask_rset_map(KX_LIB_rset_t rset, int* count, char*** names, char** types);
/* The values of record `index` (from 0) as texts, one per attribute in the
 * order of the map (full checks): *values is NULL for 0 attributes. An
 * index below 0 gives 1345000; an index of no record, an internal error. */
KXAPI int KX_LIB_ask_record_in_rset(KX_LIB_rset_t rset, int index, int* count, char*** values);
/* Frees a map of KX_LIB_ask_rset_map: the count names, the name array and
 * the types. A count of 0 frees the (empty) arrays it is given; a count
 * below 0, or a null array with a count above 0, gives 1345000 and frees
 * nothing. Needs no initialisation. */
KXAPI int KX_LIB_free_rset_map(int count, char** names, char* types);
/* A new result set of the records sorted by `spec` (stable; a value not
 * set comes before every value in ascending order, after every value in
 * descending order). Needs no initialisation. */
KXAPI int KX_LIB_sort_rset(KX_LIB_rset_t rset, const char* spec, KX_LIB_rset_t* sorted);
/* A new result set of the records of `rset`, then those of `other`. Needs
 * no initialisation. */
KXAPI int KX_LIB_merge_rsets(KX_LIB_rset_t rset, KX_LIB_rset_t other, KX_LIB_rset_t* merged);
/* Deletes a result set. Needs no initialisation. */
KXAPI int KX_LIB_delete_rset(KX_LIB_rset_t rset);
/* The number of records of a result set. Needs no initialisation. */
KXAPI int KX_LIB_ask_rset_count(KX_LIB_rset_t rset, int* count);

/* ---- Objects of the part and their library entries (full checks) ------------------ */

/* The library reference of an object retrieved from a library (a copy,
 * freed with KX_free), NULL for an object that came from no library. A tag
 * of no tagged object gives 1345006, of an object of no model class
 * 1345007. */
KXAPI int KX_LIB_ask_libref(tag object, char** libref);
/* The values as text of `count` attributes (by name) of the record that
 * `object` was retrieved from, in the database `db`: an array of count
 * texts (NULL for a count of 0), freed with KX_free_string_array. A count
 * below 0 gives 1345000; an object that came from no library, 1340062; a
 * database that is not the library the object came from, 1345005. A
 * database or a result set that is not a live one (deleted, or a pointer
 * of nothing) gives 1345005 in every function that checks its class. */
KXAPI int KX_LIB_ask_lib_attribute_values(KX_CAM_handle_t db, tag object, int count, char** names, char*** values);
/* Retrieves the machine of `libref` of the machine library into the part
 * and answers its tag. */
KXAPI int KX_MCT_retrieve(const char* libref, tag* machine);

KX_END_DECLS

#endif

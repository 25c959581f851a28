/* Keyword tables of parts and the appended text of tolerancing objects.
 *
 * Keyword table. Every part has one, named by the part's tag
 * (TOL_FEAT_ask_part_keyword_table). A keyword of the table is found by
 * its host index or by its name; it has a name and a text. The standard
 * keywords are the host indices 0 to TOL_FEAT_MAX_KEYWORD (the keyword
 * numbers that frames, size tolerances and tolerance features keep), with
 * these names and texts until a text is set:
 *    0 ALL_AROUND           "ALL AROUND"      11 THRU                 "THRU"
 *    1 ALL_OVER             "ALL OVER"        12 BOUNDARY             "BOUNDARY"
 *    2 BETWEEN              "BETWEEN"         13 TYPICAL              "TYP"
 *    3 CONTINUOUS_FEATURE   "CF"              14 PLACES               "PLACES"
 *    4 INDIVIDUALLY         "INDIVIDUALLY"    15 NOT_CONVEX           "NOT CONVEX"
 *    5 FREE_STATE           "FREE STATE"      16 INDEPENDENCY         "INDEPENDENCY"
 *    6 TANGENT_PLANE        "TANGENT PLANE"   17 MAXIMUM_BOUNDARY     "MMB"
 *    7 STATISTICAL          "ST"              18 LEAST_BOUNDARY       "LMB"
 *    8 UNEQUALLY_DISPOSED   "UZ"              19 REGARDLESS_BOUNDARY  "RMB"
 *    9 EACH_ELEMENT         "EACH ELEMENT"    20 SIMULTANEOUS         "SIM REQT"
 *   10 EACH_RADIAL_ELEMENT  "EACH RADIAL ELEMENT"
 * Which of them a frame, a size tolerance or a tolerance feature takes is
 * the part's keyword validity (TOL_FEAT_is_valid_fcf_keyword and its
 * siblings, tolerance_features.h); they take standard keywords only. User
 * keywords have any other index (negative, or above TOL_FEAT_MAX_KEYWORD);
 * they are added by the test-control API (host/control/tolerancing.h).
 * Names are unique in a table and compared byte for byte.
 *
 * A part reads the standard table until a text is set or a user keyword is
 * added: that writes the part's row (its changed texts and its user
 * keywords), rolled back by undo and saved with the part in section "TOLK"
 * (the payload: u32 count, then per keyword i32 index, u8 user flag, for a
 * user keyword its name (str), then its text (str); the reader refuses a
 * standard index marked user, a user index among the standard ones and a
 * name twice). Making sure of a part's tolerancing data writes nothing.
 *
 * Appended text. Lines of text placed around a tolerancing object at four
 * host locations, 1 before, 2 after, 3 below, 4 above (the locations of a
 * dimension's appended text, host/apps/annotation/appended_text.h):
 *   a feature control frame   its own lines (FCF_data_t appended[location - 1]);
 *   a tolerance feature       the lines of its tolerance annotation: the
 *                             first it has of its size tolerance, its depth
 *                             tolerance, its wall-thickness tolerance and
 *                             its directed dimension's tolerance (a
 *                             feature without any has none).
 * The lines handed out are new host texts in a new transient array (null
 * for none): TEXT_free each, then SM_free the array. Lines handed in are
 * read, never kept: the object copies them, and they replace the lines at
 * that location (a count of 0 empties it). Recorded for undo, saved with
 * the part (section "TOLF").
 *
 * Errors: a dead or null tag raises HOST_ERR_DEAD_TAG, an object of another
 * class HOST_ERR_WRONG_CLASS, a null required pointer HOST_ERR_NULL_ARGUMENT,
 * a location outside 1 to 4, a negative count, an index the table does not
 * hold or a line that is no text HOST_ERR_BAD_ARGUMENT. A refused call
 * changes nothing. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_KEYWORDS_H
#define HOST_APPS_TOLERANCING_TOLERANCE_KEYWORDS_H

#include "host/base/services/codes.h"
#include "host/base/services/text.h"

/* The codes of the keyword lookups (band 1950000): the library answers them
 * when the host finds no table or no keyword. */
#define HOST_TOL_KEYWORD_CODES(X)                                                  \
    X(TOL_KW_ERR_NO_TABLE, 1950005, "The part has no tolerancing keyword table")  \
    X(TOL_KW_ERR_NO_KEYWORD, 1950011, "The keyword is not in the keyword table")
HOST_CODE_CONSTANTS(HOST_TOL_KEYWORD_CODES);

#define TOL_APPENDED_LOCATIONS 4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Keyword tables ------------------------------------------------------- */

/* The keyword table of the part: the part's tag; 0 for an object that is no
 * part (it holds no table). */
unsigned int TOL_FEAT_ask_part_keyword_table(unsigned int part);
/* 1 when the table holds a keyword at the host index, else 0. */
int TOL_FEAT_keyword_table_has_index(unsigned int table, int index);
/* 1 and the index of the keyword of the name, else 0 (*index unwritten). */
int TOL_FEAT_keyword_table_find_name(unsigned int table, TEXT_p_t name, int* index);
/* A new text (TEXT_free) of the name and of the text of the keyword. */
TEXT_p_t TOL_FEAT_ask_keyword_name(unsigned int table, int index);
TEXT_p_t TOL_FEAT_ask_keyword_text(unsigned int table, int index);
/* The keyword's text becomes a copy of the text. */
void TOL_FEAT_set_keyword_text(unsigned int table, int index, TEXT_p_t text);

/* ---- Appended text -------------------------------------------------------- */

/* The frame's lines at the location. */
void FCF_ask_appended_text(unsigned int fcf, int location, int* count, TEXT_p_t** lines);
/* Replaces the frame's lines at the location; answers 0. */
int FCF_set_appended_text(unsigned int fcf, int location, int count, const TEXT_p_t* lines);
/* The lines of the feature's tolerance annotation at the location: 1, or 0
 * for a feature without one (outputs unwritten). */
int TOL_FEAT_ask_appended_text(unsigned int feature, int location, int* count, TEXT_p_t** lines);
/* Replaces them: 1, or 0 (nothing changed) for a feature without one. */
int TOL_FEAT_set_appended_text(unsigned int feature, int location, int count, const TEXT_p_t* lines);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::tolerancing {
// Adds a user keyword to the part's table (test fixture, through
// host/control/tolerancing.h): the index must be outside the standard ones
// and free, the name not empty and not taken; raises HOST_ERR_BAD_ARGUMENT
// otherwise. Recorded for undo, saved with the part.
void add_user_keyword(unsigned int part, int index, const std::string& name, const std::string& text);
// The number of keywords the part's table holds (standard ones included).
int keyword_count(unsigned int part);
}  // namespace host::tolerancing
#endif

#endif

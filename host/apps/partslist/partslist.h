/* Parts lists: report objects (entity type HOST_TYPE_REPORT 48) of a part
 * that list part occurrences of an assembly, one row per part with its
 * quantity and a cell per report field.
 *
 * Fields: columns 1 to PLIST_MAX_COLUMN, each with three texts (a title,
 * a second text, a format of at most 50 characters), an attribute
 * specification text (at3301: "<kind>|<first name>|<second name>|<v3>|<v4>|<v5>"),
 * two values and a mode (0 to 2). A row's cell by the kind: 1 a value of
 * the row ("QTY" the quantity, "PART_NAME" the part's name, "CALLOUT" the
 * row's callout, another name the empty text); 2 the part's
 * attribute of the first name; 3 that attribute of the row's first
 * occurrence. Empty for an attribute that is missing.
 *
 * What is listed: the listed occurrences, less those the report mode and
 * the skip level leave out. An occurrence's level is its depth in the
 * displayed part's assembly tree (1 for a component of the displayed part;
 * an occurrence that is not in the tree counts as level 1). The skip level
 * n leaves out the occurrences of levels 1 to n (0 leaves none). Of the
 * occurrences left, the report mode lists: 0 all of them; 1 the top level
 * only (an occurrence below another one left is listed through it: a
 * subassembly row stands for its components); 2 the piece parts only (an
 * occurrence that has another one left below it is not listed).
 *
 * Rows: what is listed grouped by its part, in the order in which the
 * parts were first listed. With the sorting mode m2 above 0 the rows are
 * ordered by the second sort (0 none, 1 ascending and 2 descending texts,
 * 3 ascending and 4 descending numbers) of the field whose title is the
 * sort text; with m2 2 rows of equal keys go by part name (ascending); m2
 * 0 keeps the order of listing and takes no second sort.
 * PLIST_set_frozen_level freezes the first `level` rows: they keep their
 * place and content (an occurrence of a frozen row cannot be removed),
 * level 0 thaws them. Callouts number the other rows as listed, the first
 * row m5 (m5 below 1: from 1).
 *
 * Display modes (ES_edit_report_modes: a text, m1 to m6, a value; a bad
 * one raises HOST_ERR_BAD_ARGUMENT):
 *   text   the list's heading (at most 50 characters; empty: none), a line
 *          on the outer side of the titles: first, or last when the titles
 *          are below the rows;
 *   m1     0 to 4, the titles: 0 a line of titles above the rows, 1 below
 *          them (the list grows up from the title block), 2 none, 3 above
 *          with a line of the fields' second texts under the titles, 4
 *          below with the second texts over the titles (the titles stay
 *          the outer line);
 *   m2     0 to 2, the sorting (above);
 *   m3     1 to 5, the layout of a line: 1 the cells as they are, joined by
 *          " | "; 2 to 5 each column padded to its width (the column width
 *          m6, else its widest text), 2 texts to the left, 3 centred (an
 *          odd space to the right), 4 to the right, 5 numbers to the right
 *          and other texts to the left; the columns of 2 to 5 are joined
 *          by "|" with the value, rounded, as spaces on each side;
 *   m4     0 or 1: 1 rules the rows off, a line of '-' as long as the
 *          longest line just above the first row line and just below the
 *          last;
 *   m5     any: the first callout (above);
 *   m6     0 or 7 to 16: the column width in characters that texts are
 *          fitted to; 0 fits nothing (each column as wide as its texts);
 *   value  0 or more: the spaces beside "|" in the layouts 2 to 5.
 *
 * Fitting a text (a title, a second text or a cell) to the column width W
 * (m6; nothing with 0 or a text of at most W characters), by the fit
 * rules (es4826_) and the fit character sizes (es4827_), all in character
 * cells: rules 0 leave the text whole, running over its column; 1 wrap it
 * into lines of at most W characters, each broken after its last space
 * when the line keeps at least min_chars characters, else at W; 2 shrink
 * it: the characters narrow to fit W on one line; 3 wrap, and shrink the
 * last line. Only the parity of a size mode counts: an odd height mode
 * lowers the characters of a row of k lines to 1/k of their height but
 * not below the height factor, so that a row holds floor(1/factor) lines
 * at most, the text beyond them joining the last one (which runs over or,
 * by rules 3, shrinks); an even height mode does not limit the lines. An
 * odd width mode narrows the characters down to the width factor, so that
 * a shrunk text keeps floor(W/factor) characters and loses the rest; an
 * even width mode does not limit the narrowing and keeps the whole text.
 * The listing cannot draw narrow characters: a shrunk text is listed with
 * the characters it keeps, running over a padded column.
 *
 * Rows that fit to more lines take as many listing lines as their tallest
 * cell (the shorter cells blank below). Listing (pl050a) writes the list to
 * the device, a line at a time, each cut at 132 characters; a row gap of n
 * puts n empty lines between rows, a row position below 0 lists the rows
 * from the last, a row maximum above 0 starts a new block ("--") after that
 * many rows. The note (pl040a) shows the same lines.
 *
 * Everything is saved with the part (section "PLST") and rolled back by
 * undo. Bad values raise HOST_ERR_BAD_ARGUMENT, dead tags HOST_ERR_DEAD_TAG,
 * an object that is no parts list HOST_ERR_WRONG_CLASS, unless said.
 */
#ifndef HOST_APPS_PARTSLIST_PARTSLIST_H
#define HOST_APPS_PARTSLIST_PARTSLIST_H

#include "host/base/services/text.h"

#define HOST_TYPE_REPORT  48
#define PLIST_MAX_COLUMN  14
#define PLIST_FORMAT_MAX  50
#define PLIST_NAME_MAX    132

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Fit rules (es4826_): what a text too wide for its cell does. */
typedef struct PLIST_fit_rules_s {
    int method;    /* 0 none, 1 wrap, 2 shrink, 3 wrap then shrink */
    int min_chars; /* characters a wrapped line keeps, 1 or more */
} PLIST_fit_rules_t;

unsigned int pl001(void); /* the work part's parts list, 0 when none */
unsigned int pl002(void); /* makes the work part's parts list */
void ES_add_report_field(unsigned int list, int column, TEXT_p_t title, TEXT_p_t second, TEXT_p_t format,
                         TEXT_p_t attribute, int value1, int mode, int value2);
/* *status: 0 removed, 1 no parts list, 2 no field in that column. */
void es4830_(const unsigned int* list, const int* column, int* status);
/* *status: 0 set, 1 no parts list or bad rules. */
void es4826_(const unsigned int* list, const void* rules, int* status);
void es4827_(const unsigned int* list, const int* height_mode, const int* width_mode, const double* height_factor,
             const double* width_factor);
void ES_edit_report_modes(unsigned int list, TEXT_p_t text, int m1, int m2, int m3, int m4, int m5, int m6,
                          double value);
/* *text: a new text (TEXT_free). */
void ES_read_report_modes(unsigned int list, TEXT_p_t* text, int modes[6], double* value);
void PLIST_ask_sort_of_pl(unsigned int list, int* second_sort, TEXT_p_t* text, int* report_mode, int* skip_level,
                          int* frozen);
void PLIST_set_sort_of_pl(unsigned int list, int second_sort, TEXT_p_t text, int report_mode, int skip_level,
                          int frozen);
void PLIST_set_frozen_level(unsigned int list, int level, int* frozen);
void PLIST_set_rowmax_of_pl(unsigned int list, int rows);
void PLIST_set_rowpos_of_pl(unsigned int list, int position);
void PLIST_set_rowgap_of_pl(unsigned int list, int gap);
/* 0 when the object can be listed (a part occurrence), else 1. */
int es4819_(const unsigned int* object);
void ES_add_to_report(unsigned int list, unsigned int object, int v1, int v2, double v3);
/* 1 when the object lies in a frozen row of a parts list. */
int PLIST_ask_row_frozen(unsigned int object);
/* Takes the object out of the parts lists that list it. */
void es4831_(const unsigned int* object);
void occ_ftn_part_occ_added_to_pl_(const unsigned int* occurrence);
void occ_ftn_part_occ_del_from_pl_(const unsigned int* occurrence);
void pl050a(const unsigned int* list, const int* mode, int* device);
/* The list's note: made (or, given a live one, brought up to date) at the
 * position (3 doubles); *status 0, or 1 for a null position. */
void pl040a(const unsigned int* list, const int* option, const double* position, unsigned int* note, int* status);
void es4805_(const unsigned int* list, unsigned int* note);
void at3301(const int* kind, TEXT_p_t first, TEXT_p_t second, const int* v3, const int* v4, const int* v5,
            TEXT_p_t* out, int* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::partslist {
struct Row {
    unsigned int part = 0;
    int quantity = 0;
    bool frozen = false;
    std::vector<std::string> cells;  // by field, in column order
};
// The rows as listed (no host call journalled).
std::vector<Row> rows(unsigned int list);
// How many parts lists an occurrence is recorded in.
int memberships(unsigned int occurrence);
struct Settings {
    int height_mode = 0, width_mode = 0;
    double height_factor = 0, width_factor = 0;
    PLIST_fit_rules_t rules{};
    int rowmax = 0, rowpos = 1, rowgap = 0;
};
Settings settings(unsigned int list);
}  // namespace host::partslist
#endif

#endif

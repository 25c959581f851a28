/* Tabular notes and the font tables of parts.
 *
 * A tabular note (class TABNOT_entity_c) is a grid of cells on a drawing.
 * Its parameters: an origin, six settings (the first pair is the number of
 * rows and of columns, a value below 1 giving 1; the other two pairs are
 * kept as given), an aspect ratio, two values, a border type (1 to 3), a
 * border width and seven flags. Cells are addressed {row, column}, both
 * from 0. Rows have heights and columns widths (0 when made, finite and not
 * below 0).
 *
 * A written cell keeps its text, a character size, a font number of the
 * part's font table, a first setting (1 to 3), a second setting (1 to 3),
 * two values, six flags and a client object. The note stores formats
 * through two maps of fixed size: the font map (TABNOT_FONT_MAP_SIZE
 * entries from a font number of the part's table to an entry of the note)
 * and the size map (TABNOT_SIZE_MAP_SIZE entries from a character size);
 * a cell's font and size must be mapped before the cell is written.
 *
 * Texts of cells wrap at their column's width: a line holds
 * floor(width / (size * aspect ratio)) characters (at least one; a column
 * of width 0 does not wrap). Texts read from a cell and its evaluation
 * carry TABNOT_WRAP_MARKER where they wrap; TABNOT_remove_wrap_data takes
 * the markers out.
 *
 * The font table of a part (JQFONT_ask_fte_tag_of_part, made when first
 * asked) names fonts by number: font 0 is "Blockfont"; JQFONT_add_font
 * answers the number of a name (found or added; 1 to JQFONT_NAME_MAX
 * characters).
 *
 * Everything is saved with the part (section "TABN") and rolled back by
 * undo. Bad values raise HOST_ERR_BAD_ARGUMENT, a cell address outside
 * the grid HOST_ERR_BAD_ARGUMENT, dead tags HOST_ERR_DEAD_TAG, objects of
 * another class HOST_ERR_WRONG_CLASS.
 */
#ifndef HOST_APPS_DRAWING_TABULAR_NOTES_H
#define HOST_APPS_DRAWING_TABULAR_NOTES_H

#include "host/base/services/text.h"

#define TABNOT_FONT_MAP_SIZE 8
#define TABNOT_SIZE_MAP_SIZE 8
#define TABNOT_WRAP_MARKER   "\x1e"
#define JQFONT_NAME_MAX      30
#define JQFONT_KIND_TEXT     1
#define JQFONT_KIND_SYMBOL   2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TABNOT_params_s {
    double origin[3];
    int settings[6];
    double aspect_ratio;
    double values[2];
    int border_type;
    double border_width;
    unsigned char flags[7];
} TABNOT_params_t;

typedef struct TABNOT_eval_entry_s {
    int block1[6]; /* row, column, font, size entry, first, second setting */
    int block2[6]; /* lines, characters, the two values, client values 1 and 2 */
} TABNOT_eval_entry_t;

typedef struct TABNOT_eval_data_s {
    int values[4]; /* rows, columns, written cells, mapped fonts */
    int count;
    TABNOT_eval_entry_t* entries; /* SM_alloc, one per written cell in address order */
} TABNOT_eval_data_t;

typedef struct TABNOT_cell_address_s {
    int row;
    int column;
} TABNOT_cell_address_t;

typedef struct TABNOT_xess_client_object_s* TABNOT_xess_client_object_p_t;

typedef struct TABNOT_cell_params_s {
    TEXT_p_t text; /* set: copied; asked: a new text for the caller (TEXT_free) */
    double size;
    int font;
    int first_setting;
    int second_setting;
    int values[2];
    unsigned char flags[6];
    TABNOT_xess_client_object_p_t client; /* set: taken over by the note */
} TABNOT_cell_params_t;

typedef struct TABNOT_cell_eval_s {
    int words[6];  /* row, column, font, size entry, lines, characters */
    TEXT_p_t text; /* a new text for the caller (TEXT_free) */
} TABNOT_cell_eval_t;

/* The creation operation of TABNOT_entity_c: a note of the part. */
unsigned int TABNOT_entity_c_create(unsigned int part, const TABNOT_params_t* params);
void TABNOT_ask_params(unsigned int note, TABNOT_params_t* params);
void TABNOT_set_params(unsigned int note, const TABNOT_params_t* params);
void TABNOT_ask_eval_data(unsigned int note, TABNOT_eval_data_t* eval);
int TABNOT_is_valid_address(unsigned int note, const TABNOT_cell_address_t* address);
/* 0 (and nothing written) for a cell never written. */
int TABNOT_ask_cell_params(unsigned int note, const TABNOT_cell_address_t* address, TABNOT_cell_params_t* cell);
void TABNOT_ask_cell_eval_data(unsigned int note, const TABNOT_cell_address_t* address, TABNOT_cell_eval_t* eval);
void TABNOT_set_cell_params(unsigned int note, const TABNOT_cell_address_t* address, const TABNOT_cell_params_t* cell);
void TABNOT_delete_cell(unsigned int note, const TABNOT_cell_address_t* address);
/* A new text without the wrap markers. */
TEXT_p_t TABNOT_remove_wrap_data(TEXT_p_t text);
/* Map entries: -1 when the font (size) is not mapped / no entry is unused. */
int TABNOT_map_jq_to_ss_font(unsigned int note, int font);
int TABNOT_ask_unused_font_in_map(unsigned int note);
void TABNOT_set_font_mapping(unsigned int note, int entry, int font);
int TABNOT_map_jq_to_ss_size(unsigned int note, double size);
int TABNOT_ask_unused_size_in_map(unsigned int note);
void TABNOT_set_size_mapping(unsigned int note, int entry, double size);
void TABNOT_ask_row_height(unsigned int note, int row, double* height);
void TABNOT_set_row_height(unsigned int note, int row, double height);
void TABNOT_ask_col_width(unsigned int note, int column, double* width);
void TABNOT_set_col_width(unsigned int note, int column, double width);
/* The client object of a cell (a new object, until a cell takes it over;
 * TABNOT_xess_client_object_free releases one that no cell took). */
TABNOT_xess_client_object_p_t TABNOT_xess_client_object_c_create(unsigned int note, int v1, int v2, int v3, int v4);
void TABNOT_xess_client_object_free(TABNOT_xess_client_object_p_t client);
int TABNOT_is_tabular_note(unsigned int object);

unsigned int JQFONT_ask_fte_tag_of_part(unsigned int part);
int JQFONT_add_font(const char* name, unsigned int table);
/* name: room for JQFONT_NAME_MAX + 1 characters. */
void JQFONT_ask_font_name(unsigned int table, int font, char* name);
/* 1 when the table has a font of that number (0 "Blockfont", then those
 * added, in order), else 0. */
int JQFONT_is_font(unsigned int table, int font);
/* The fonts added to the table (numbered 1 to the count; font 0
 * "Blockfont" is not counted); the table by address. */
int JQFONT_ask_number_of_fonts(const unsigned int* table);
/* A font's header (font 0 to the count; other numbers raise
 * HOST_ERR_BAD_ARGUMENT): its number, kind (JQFONT_KIND_TEXT, or
 * JQFONT_KIND_SYMBOL for a font with a symbol's glyph,
 * host/apps/annotation/symbol_fonts.h), name, and for a symbol font the
 * glyph's units word, stroke-word count, D1 and font values (0 for a text
 * font). */
typedef struct JQFONT_font_header_s {
    int number;
    int kind;
    char name[JQFONT_NAME_MAX + 1];
    int units;
    int n_strokes;
    double d1;
    double values[5];
} JQFONT_font_header_t;
void JQFONT_ask_font_header(int font, unsigned int table, JQFONT_font_header_t* header);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::tabnot {
// The four values of a cell's client object (fixture reading).
void client_values(unsigned int note, int row, int column, int out[4]);
int font_count(unsigned int table);
// The part's font table, 0 while none was made (nothing is made here).
unsigned int font_table_of(unsigned int part);
// The name of a font of the table ("" for no such font; no host call
// journalled).
std::string font_name(unsigned int table, int font);
}  // namespace host::tabnot
#endif

#endif

/* Tabular notes: a grid of cells on a drawing.
 *
 * Cells are addressed by row and column, both from 0. A cell that was
 * never written reads as the default cell: empty text, font "Blockfont",
 * size 0.15625, settings 1 and 4. Writing a cell maps its font (by name,
 * added to the part's font table) and its size into the note's font and
 * size maps, which hold 8 entries each; a row of height 0 gets height 1.0
 * and a column of width 0 width 1.0 when a cell of it is written.
 *
 * These functions make no initialisation check. A null note tag gives
 * 1405045, a tag that is not a tabular note 1405001; a cell outside the
 * note 1405081; full font or size maps 1405082 and 1405083; a border type
 * outside 1 to 3 1405046; a null record or a non-finite value the code of
 * its argument. A host error is answered as the status.
 */
#ifndef KX_DRAW_TABNOT_H
#define KX_DRAW_TABNOT_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KX_DRAW_tabular_note_params_s {
    double origin[3];
    int settings[6];     /* rows and columns (below 1: one), then two pairs kept as given */
    double aspect_ratio; /* above 0 */
    int border_type;     /* 1, 2 or 3 */
    double border_width; /* 0 or more */
    logical flags[7];
} KX_DRAW_tabular_note_params;

typedef struct KX_DRAW_tabular_note_eval_entry_s {
    int block1[6]; /* row, column, font, size entry, first setting, second setting (host 1 to 3) */
    int block2[6]; /* lines, characters, the two values, the first two client values */
} KX_DRAW_tabular_note_eval_entry_t;

typedef struct KX_DRAW_tabular_note_eval_data_s {
    int values[4]; /* rows, columns, written cells, mapped fonts */
    int count;
    KX_DRAW_tabular_note_eval_entry_t* entries; /* the caller's (KX_free) */
} KX_DRAW_tabular_note_eval_data;

typedef struct KX_DRAW_tabnot_cell_params_s {
    char* text;      /* in the locale's code set; read: the caller's (KX_free) */
    char* font_name; /* write: null or empty for font 0; read: the caller's (KX_free) */
    double char_size;
    int first_setting;  /* 1, 2 or 3 (another value is stored as 1) */
    int second_setting; /* 4, 5 or 6 (another value is stored as 4) */
    int values[2];
    logical flags[6];
} KX_DRAW_tabnot_cell_params;

typedef struct KX_DRAW_tabnot_cell_eval_s {
    int words[6]; /* row, column, font, size entry, lines, characters */
    char* text;   /* the evaluated text; the caller's (KX_free); null for an empty cell */
    int last;     /* always 0 */
} KX_DRAW_tabnot_cell_eval;

KXAPI int KX_DRAW_create_tabular_note(const KX_DRAW_tabular_note_params* params, tag* note);
KXAPI int KX_DRAW_ask_tabular_note_params(tag note, KX_DRAW_tabular_note_params* params,
                                          KX_DRAW_tabular_note_eval_data* eval);
KXAPI int KX_DRAW_set_tabular_note_params(tag note, const KX_DRAW_tabular_note_params* params);
/* Origin 0, 0, 0, settings -1, -1, -2, -2, -3, -3, the aspect ratio, border
 * type and border width from the customer defaults "Drafting_tabnoteAspectRatio",
 * "Drafting_tabnoteBorderType" and "Drafting_tabnoteBorderWidth" (module 0). */
KXAPI int KX_DRAW_ask_tabular_note_defaults(KX_DRAW_tabular_note_params* params);
KXAPI int KX_DRAW_read_tabnot_cell(tag note, int row, int column, KX_DRAW_tabnot_cell_params* cell,
                                   KX_DRAW_tabnot_cell_eval* eval);
KXAPI int KX_DRAW_write_tabnot_cell(tag note, int row, int column, const KX_DRAW_tabnot_cell_params* cell);
KXAPI int KX_DRAW_delete_tabnot_cell(tag note, int row, int column);
KXAPI int KX_DRAW_read_tabnot_row_hgt(tag note, int row, double* height);
KXAPI int KX_DRAW_write_tabnot_row_hgt(tag note, int row, double height);
KXAPI int KX_DRAW_read_tabnot_col_wdt(tag note, int column, double* width);
KXAPI int KX_DRAW_write_tabnot_col_wdt(tag note, int column, double width);
KXAPI int KX_DRAW_update_tabnot(tag note);

#ifdef __cplusplus
}
#endif

#endif

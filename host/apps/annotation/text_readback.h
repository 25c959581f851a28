/* Reading the texts and outlines of drafting objects back.
 *
 * ---- Text records ----
 * The texts of a drafting object are kept as text records of one of two
 * kinds:
 *   ANN_TEXT_RECORD_ANNOTATION (1)  the texts of a text annotation of type
 *       25 (a note, label, id symbol or feature control frame,
 *       text_annotations.h);
 *   ANN_TEXT_RECORD_DIMENSION (2)   the texts of a dimension (type 26).
 * An object has records of one kind only. Record n (from 1) is the text of
 * index n - 1 of the annotation text queries (text_processor.h): record 1
 * the object's own text (a dimension's main text with the lines below it),
 * the records after it the text blocks (a dimension's: its appended text
 * before, after and above, appended_text.h). A text annotation has no
 * records when it has no text block and no line of its own holds a
 * character (a note made with an empty text, a label made without texts);
 * a dimension always has its main text.
 *   ANN_TEXT_ask_num_text_records(object, kind, count)  the number of the
 *       object's records of the kind (0 for an object whose texts are of the
 *       other kind, or that keeps no texts); a kind other than 1 or 2 raises
 *       HOST_ERR_BAD_ARGUMENT.
 *
 * ---- Text types ----
 * The host text type of a record:
 *   ANN_TEXT_TYPE_DIMENSION (0)   a dimension's main text;
 *   ANN_TEXT_TYPE_NOTE (1)        a note's lines;
 *   ANN_TEXT_TYPE_LABEL (2)       a label's lines;
 *   ANN_TEXT_TYPE_ID_SYMBOL (3)   an id symbol's upper and lower texts;
 *   ANN_TEXT_TYPE_FRAME (4)       a feature control frame's lines;
 *   a text block added to a text annotation (ANN_TEXT_create_text_block):
 *       its block kind (1 to ANN_TEXT_BLOCK_KINDS), as its maker chose it:
 *       ANN_ASSORT_TEXT_KIND (5) an assorted part's texts, ANN_EF_MAIN_TEXT
 *       (1) the main text written through the drafting entity file,
 *       ANN_TEXT_TYPE_SYMBOL_TEXT (44) the texts written beside a
 *       user-defined symbol;
 *   ANN_TEXT_TYPE_APPENDED_BASE + the host location (51 to 54) a
 *       dimension's appended text.
 *   ANN_TEXT_ask_type(object, record, type)  the record's type;
 *   ANN_TEXT_is_appended_text_type(type)    1 for the types of appended
 *       text (ANN_TEXT_TYPE_APPENDED_BASE + 1 to 4), else 0.
 *
 * ---- The text table ----
 * es_ftn_ask_txtbl1_data(object, record, first, second) answers the
 * record's row of the text table, as the text is lettered (its annotation's
 * drafting preferences, or a text block's format where it gives a size,
 * aspect or spacing above 0):
 *   first[0] the character size C (the height of a capital, drawing units)
 *   first[1] the aspect ratio (width factor of the glyphs)
 *   first[2] the character spacing factor (the gap after a character / C)
 *   first[3] the line spacing factor (the gap between lines / C)
 *   second[0] the text angle (radians)
 *   second[1], second[2] the text's position (its box's lower left corner)
 *   second[3], second[4] the width and height of the text's box
 *   second[5] the line pitch: (1 + the line spacing factor) x C.
 *
 * ---- Texts ----
 *   TEXT_terminate_chars(text)  a new text (TEXT_free) of the characters
 *       before the text's first line end (code 3, 10 or 13): the text as a
 *       line holds it;
 *   DIM_remove_diameter_reference_tol_from_text(text)  a new text (TEXT_free)
 *       without the tolerance groups `<T ... >` (with the groups nested in
 *       them) that a diameter's value carries as its reference tolerance; a
 *       group cut off by the end of the text is removed to the end.
 * A null text raises HOST_ERR_NULL_ARGUMENT.
 *
 * ---- Id symbols and text boxes ----
 *   ANN_IDSYM_ask_id_symbol_type(symbol, type)  the shape type (1 to 10,
 *       text_annotations.h);
 *   ANN_IDSYM_ask_id_symbol_size(symbol, size)  the outline's height: a
 *       circle's diameter, a square's side, a hexagon's size across flats,
 *       the height of a triangle, a diamond or a rounded box;
 *   ANN_TEXT_ask_center_of_box(object, centre)  the centre of the object's
 *       text box: an id symbol's outline (its texts stand in the middle of
 *       it), a text annotation's text box, a dimension's whole text (z: the
 *       origin's);
 *   ANN_ask_origin(object, origin)  the annotation's origin (as
 *       ANNOT_ask_origin, origins.h).
 * An id symbol routine on another object raises HOST_ERR_WRONG_CLASS, as
 * does ANN_TEXT_ask_center_of_box on an object that keeps no texts.
 *
 * k2567_(type, size, centre, reals, n_lines, lines, n_arcs, arcs) computes
 * the outline of an id symbol of the shape type and size S about the centre
 * (cx, cy), as 2D lines {x1, y1, x2, y2} and arcs {cx, cy, radius, start,
 * end} (radians, counter-clockwise; a full circle from 0 to 0). reals[0] is
 * the character size C of the symbol's lettering (a rounded box's corners
 * have radius C / 2, at most half its height), reals[1] the aspect ratio a
 * of the lettering (the wide shapes are a times as wide; a not above 0
 * counts as 1). With h = S / 2:
 *   1 circle: one arc of radius h;            2 and a line across its middle;
 *   3 square of side S: four lines;           4 and a line across its middle;
 *   5 hexagon, across flats S, across corners W = a x 2S / sqrt(3): six
 *     lines, corners (cx +- W/2, cy) and (cx +- W/4, cy +- h);
 *                                             6 and a line from corner to corner;
 *   7 triangle point up: base W = a x 2S / sqrt(3) at cy - h, apex (cx, cy + h);
 *   8 triangle point down: base at cy + h, apex (cx, cy - h);
 *   9 diamond: corners (cx +- a x h, cy), (cx, cy +- h);
 *  10 rounded box a x S by S: four sides and four quarter arcs.
 * Room: ANN_IDSYM_LINES_MAX lines, ANN_IDSYM_ARCS_MAX arcs. A type outside 1
 * to 10, a size not above 0 or values that are not finite raise
 * HOST_ERR_BAD_ARGUMENT.
 *
 * ---- User-defined symbols ----
 *   ANN_USRSYM_ask_num_definitions(symbol, count)  the number of symbol
 *       definitions a symbol placed from a symbol font file draws: 1 while
 *       its font has a glyph in the work part's font table, else 0 (a custom
 *       symbol: 0).
 *   ANN_USRSYM_ask_embedded_symbol_font(symbol, font)  the font of an
 *       embedded user-defined symbol, an object of entity type
 *       ANN_EMBEDDED_SYMBOL_TYPE (made by j2697_ for each symbol it
 *       embeds, symbols.h): its font number in the work part's font table.
 *       Another object, or a symbol object whose object is gone, raises
 *       HOST_ERR_WRONG_CLASS.
 *
 * All of these only read: nothing changes in the model. Tags of no live
 * object raise HOST_ERR_DEAD_TAG, null pointers HOST_ERR_NULL_ARGUMENT,
 * records outside 1 to the count HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_TEXT_READBACK_H
#define HOST_APPS_ANNOTATION_TEXT_READBACK_H

#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"

#define ANN_TEXT_RECORD_ANNOTATION 1
#define ANN_TEXT_RECORD_DIMENSION  2

#define ANN_TEXT_TYPE_DIMENSION   0
#define ANN_TEXT_TYPE_NOTE        1
#define ANN_TEXT_TYPE_LABEL       2
#define ANN_TEXT_TYPE_ID_SYMBOL   3
#define ANN_TEXT_TYPE_FRAME       4
#define ANN_TEXT_TYPE_SYMBOL_TEXT 44

#define ANN_TEXT_TABLE_FIRST  4
#define ANN_TEXT_TABLE_SECOND 6

#define ANN_EMBEDDED_SYMBOL_TYPE HOST_TYPE_EMBEDDED_SYMBOL

#define ANN_IDSYM_LINES_MAX 8
#define ANN_IDSYM_ARCS_MAX  4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ANN_TEXT_ask_num_text_records(unsigned int object, int kind, int* count);
void ANN_TEXT_ask_type(unsigned int object, int record, int* type);
int ANN_TEXT_is_appended_text_type(int type);
void es_ftn_ask_txtbl1_data(unsigned int object, int record, double first[ANN_TEXT_TABLE_FIRST],
                            double second[ANN_TEXT_TABLE_SECOND]);
TEXT_p_t TEXT_terminate_chars(TEXT_p_t text);
TEXT_p_t DIM_remove_diameter_reference_tol_from_text(TEXT_p_t text);
void ANN_IDSYM_ask_id_symbol_type(unsigned int symbol, int* type);
void ANN_IDSYM_ask_id_symbol_size(unsigned int symbol, double* size);
void ANN_TEXT_ask_center_of_box(unsigned int object, double centre[3]);
void ANN_ask_origin(unsigned int object, double origin[3]);
void k2567_(const int* type, const double* size, const double centre[2], const double reals[2], int* n_lines,
            double lines[ANN_IDSYM_LINES_MAX][4], int* n_arcs, double arcs[ANN_IDSYM_ARCS_MAX][5]);
void ANN_USRSYM_ask_num_definitions(unsigned int symbol, int* count);
void ANN_USRSYM_ask_embedded_symbol_font(unsigned int symbol, int* font);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

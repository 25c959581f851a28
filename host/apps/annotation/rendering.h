/* Drawing annotations through a caller's primitives, and the display data
 * of an annotation's text.
 *
 * ---- Render tables ----
 * A render table (an object of class "ANN_render_table_c", of no part) is
 * made for a drafting object (entity type 25 or 26). One made with
 * primitives (ANN_RT_create_with_primitives) holds the eleven drawing
 * primitives below and the record they are called with; one made by
 * ANN_RT_create holds none (the text processor's set-up only names it).
 * OM_delete_object deletes a table (any other object raises
 * HOST_ERR_WRONG_CLASS). Tables change nothing of the model: they are made
 * and deleted outside undo and the part is not marked changed.
 *
 * The primitives (k: slot; every one gets the table's record where the
 * list below says "record"; a null slot is skipped):
 *   1 begin(record)                        a drawing starts
 *   2 end(record)                          the drawing is done
 *   3 attributes(colour, record, font, width)
 *                                          the annotation's colour, font
 *                                          and width code
 *   4 polyline(count, points, closed, record, character, line)
 *                                          count points of three doubles
 *                                          (x, y, z); closed 1 for a
 *                                          closed contour; the character
 *                                          (from 0) of the line (from 1)
 *                                          the contour belongs to
 *   5 arc(cx, cy, cz, radius, start, end, line, record)
 *                                          an arc about (cx, cy, cz) in
 *                                          the drawing plane, angles in
 *                                          radians; line: the line (from 1)
 *   6 filled_polygon(count, points, record)
 *                                          a filled polygon of count points
 *                                          of three doubles
 *   7 text(characters, origin, height, record)
 *                                          a line as characters (UTF-8,
 *                                          NUL-terminated) at the origin of
 *                                          its baseline (three doubles), a
 *                                          capital height high
 *   8 move_to(point, record)               the pen's start (three doubles)
 *   9 line_width(width, record)            the pen's width, drawing units
 *  10 flush(record)                        a line of text is complete
 *  11 segment(x1, y1, z1, x2, y2, z2, record)
 *                                          a straight segment
 * The points handed to a primitive live for that call.
 *
 * ---- Drawing text (TC_render_text) ----
 * TC_render_text(part, annotation, search, mode, info, position, texts,
 * matrix, second, table) draws texts->count lines, texts->texts[i] being
 * line i + 1 up to its first character of code 3 (the end of a text; a
 * text without one ends with its characters). Lines are lettered as info
 * says (font, size, aspect, spacings, justification, angle) in the part's
 * font table (part 0: the annotation's part) and laid out as the layout
 * service measures them (text_layout.h): the box of all lines has its
 * lower left corner at the position, line k's baseline stands
 * size + (k - 1) x (1 + line spacing) x size below the box's top, and a
 * line narrower than the box moves right by nothing (justification 0 and
 * 1), half (2) or all (3) of the difference. The whole turns by the angle
 * about the position, in the plane of the matrix's first two rows (X, Y:
 * a point (u, v) of the text lies at position + u X + v Y). A vertical
 * text (info->vertical 1) turns a quarter turn counter-clockwise first and
 * moves along by the height of its horizontal box, so that it fills the
 * vertical note's box (that box turned, its corner at the position).
 * The primitives are called in this order:
 *   begin;
 *   attributes(colour, font, width): info's colour, font and width code
 *     (info->value above 0 stands for the colour);
 *   line_width: info->floats[0] when above 0, else the character size / 10;
 *   move_to(second): the pen's start as the caller gave it;
 *   for each line: with the font override on (ANN_DISP_set_override_font_
 *     setting), polyline once for each contour of the line's glyphs, as
 *     the outline font traces them (closed 1, the character and line), the
 *     characters in order; with the override off, text(the line's
 *     characters, the origin of its baseline, the character size); then
 *     flush;
 *   end.
 * search (whether the caller's last text held its end character) and
 * info's preferences, text type, floats[1] and third point are carried as
 * they are. mode must be 1. The table is the call's: it is deleted when
 * the call returns, and also when it raises (its tag dead or of another
 * class: nothing is deleted). A text of no characters draws nothing
 * between move_to and flush.
 *
 * ANN_init_render_info(annotation, info) fills what the annotation's class
 * gives the render information: its colour, font, width code and
 * lettering (its own drafting preferences, text_look) and whether it is a
 * note set vertical; it clears the rest.
 *
 * ---- Arrowheads (TC_display_arrowhead) ----
 * TC_display_init_rendering_draft_data(part, annotation, table, data)
 * fills data as TC_display_init_draft_data does for the annotation's own
 * text (part 0: the annotation's part) and gives it the table, which it
 * owns from then on: TC_display_free_draft_data deletes it. When the call
 * raises, the table is deleted all the same.
 * TC_display_arrowhead(mode, arrows, count, data) draws count arrows
 * through data's table: begin; attributes(data's colour, font, 1);
 * for each arrow of type 1 to 5 one filled triangle (filled_polygon of 3
 * points): the tip at the origin, the base centre length back against the
 * direction (radians), the base length x tan(included angle / 2) to
 * either side, z the origin's; an arrow of another type draws nothing;
 * end. mode must be 0. A count below 0, an arrow that is not finite, a
 * length not above 0 or an included angle outside (0, pi) raise
 * HOST_ERR_BAD_ARGUMENT before anything is drawn.
 *
 * ---- The font override ----
 * ANN_DISP_set_override_font_setting(on) (0 or 1) and
 * ANN_DISP_ask_override_font_setting(): whether text drawn through a render
 * table is traced from the outline fonts (1) or handed over as characters
 * (0, the start value). A session setting, not kept with any part.
 *
 * ---- The display data of a text ----
 * TC_display_init_draft_data(greyed, retained, datum_box, vertical, colour,
 * font, part, table, annotation, data) fills data with the words as given
 * (the flags 0 or 1, colour 0 to 216, font 0 or above, part a live part,
 * the six words of the text's row of the text table as
 * es_ftn_ask_txtbl1_data answers them: finite), the part's font table (0
 * while it has none: none is made) and no render table. The annotation
 * must be a live drafting object of type 25 or 26.
 * TC_display_free_draft_data clears the record and deletes its render
 * table (when it has one), also when the call raises on entry.
 *
 * The words that go in:
 *   RM_is_grey(object)   1 when the object belongs to a part other than the
 *                        work part (such objects are shown greyed), else 0;
 *   ANN_RETAIN_is_object_retained(object)  as ANN_RETAIN_is_retained
 *                        (retained.h);
 *   TC_ask_draw_box_for_datum_symbol(object)  1 when the object's text is
 *                        drawn in a box: a feature control frame and an id
 *                        symbol of a square outline (types 3 and 4), else 0;
 *   ANN_NOTE_is_vertical_note(object)  1 for a note set vertical
 *                        (ANN_set_vertical_note), 0 for any other note and
 *                        for every object that is no note.
 *
 * ---- Small services ----
 *   CONTEXT_ask_user_root_part()  the root part of the user's session (as
 *                        CONTEXT_ask_root_part), 0 when none;
 *   TEXT_format_string(format, ...)  a new text (TEXT_free) of the format
 *                        with %T (a text's characters), %c (a character of
 *                        the code given as int), %d (an int), %s (a C
 *                        string in the host's characters) and %% replaced;
 *                        another conversion raises HOST_ERR_BAD_ARGUMENT.
 *
 * Every routine here raises HOST_ERR_DEAD_TAG for a tag of no live object,
 * HOST_ERR_NULL_ARGUMENT for a null pointer and HOST_ERR_WRONG_CLASS for an
 * object of the wrong kind; none changes the model. */
#ifndef HOST_APPS_ANNOTATION_RENDERING_H
#define HOST_APPS_ANNOTATION_RENDERING_H

#include "host/apps/annotation/text_processor.h"
#include "host/base/services/text.h"

#define ANN_RT_PRIMITIVES  11
#define ANN_RT_SPARE_SLOTS 4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef void (*ANN_RT_begin_t)(void* record);
typedef void (*ANN_RT_end_t)(void* record);
typedef void (*ANN_RT_attributes_t)(int color, void* record, int font, int width);
typedef void (*ANN_RT_polyline_t)(int count, const double* points, int closed, void* record, int character, int line);
typedef void (*ANN_RT_arc_t)(double cx, double cy, double cz, double radius, double start, double end, int line,
                             void* record);
typedef void (*ANN_RT_filled_polygon_t)(int count, const double* points, void* record);
typedef void (*ANN_RT_text_t)(const char* characters, const double* origin, double height, void* record);
typedef void (*ANN_RT_move_to_t)(const double* point, void* record);
typedef void (*ANN_RT_line_width_t)(double width, void* record);
typedef void (*ANN_RT_flush_t)(void* record);
typedef void (*ANN_RT_segment_t)(double x1, double y1, double z1, double x2, double y2, double z2, void* record);

/* The slots of a render table: the eleven primitives, then four slots that
 * must be null. */
typedef struct ANN_RT_primitives_s {
    ANN_RT_begin_t begin;                   /* 1 */
    ANN_RT_end_t end;                       /* 2 */
    ANN_RT_attributes_t attributes;         /* 3 */
    ANN_RT_polyline_t polyline;             /* 4 */
    ANN_RT_arc_t arc;                       /* 5 */
    ANN_RT_filled_polygon_t filled_polygon; /* 6 */
    ANN_RT_text_t text;                     /* 7 */
    ANN_RT_move_to_t move_to;               /* 8 */
    ANN_RT_line_width_t line_width;         /* 9 */
    ANN_RT_flush_t flush;                   /* 10 */
    ANN_RT_segment_t segment;               /* 11 */
    void (*spare[ANN_RT_SPARE_SLOTS])(void);
} ANN_RT_primitives_t;

/* What text rendering is drawn with. */
typedef struct TC_render_info_s {
    /* the annotation's class (ANN_init_render_info) */
    int color;
    int font;
    int width;
    int justification;
    double size;
    double aspect;
    double char_spacing;
    double line_spacing;
    double angle;
    int vertical; /* 1 for a note set vertical */
    /* the caller's */
    int preferences[3]; /* the annotation's integer preferences 4, 14 and 17 (from 1) */
    int text_type;      /* the type of the text block drawn */
    int value;          /* above 0: the colour drawn in */
    double floats[2];   /* [0] above 0: the pen's width */
    double third[3];
    double position[3];
} TC_render_info_t;

/* The texts of one rendering. */
typedef struct TC_text_list_s {
    int count;
    const TEXT_p_t* texts;
} TC_text_list_t;

/* One arrow to draw. */
typedef struct TC_arrow_display_s {
    int type;
    int sequence;
    int reserved;
    double origin[3];
    double direction;
    double length;
    double tolerance;
    double included_angle;
    double height;
} TC_arrow_display_t;

unsigned int ANN_RT_create(unsigned int annotation);
unsigned int ANN_RT_create_with_primitives(unsigned int annotation, const ANN_RT_primitives_t* primitives,
                                           void* record);
void OM_delete_object(unsigned int object);

void ANN_init_render_info(unsigned int annotation, TC_render_info_t* info);
void TC_render_text(unsigned int part, unsigned int annotation, int search, int mode, const TC_render_info_t* info,
                    const double position[3], const TC_text_list_t* texts, const double matrix[9],
                    const double second[3], unsigned int render_table);

void TC_display_init_rendering_draft_data(unsigned int part, unsigned int annotation, unsigned int render_table,
                                          TC_display_data_t* data);
void TC_display_arrowhead(int mode, const TC_arrow_display_t* arrows, int count, const TC_display_data_t* data);

void ANN_DISP_set_override_font_setting(int on);
int ANN_DISP_ask_override_font_setting(void);

void TC_display_init_draft_data(int greyed, int retained, int datum_box, int vertical, int color, int font,
                                unsigned int part, const double table[6], unsigned int annotation,
                                TC_display_data_t* data);
void TC_display_free_draft_data(TC_display_data_t* data);

int RM_is_grey(unsigned int object);
int ANN_RETAIN_is_object_retained(unsigned int object);
int TC_ask_draw_box_for_datum_symbol(unsigned int object);
int ANN_NOTE_is_vertical_note(unsigned int annotation);

unsigned int CONTEXT_ask_user_root_part(void);
TEXT_p_t TEXT_format_string(const char* format, ...);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::annotation {
// The live render tables, and whether the font override is on (no host
// call journalled).
int render_tables();
bool override_font_on();
// The display data of text `index` (0: the annotation's own text, 1 on its
// blocks) collected as the drafting interface collects it, through the
// routines above (each journalled).
void init_draft_data(unsigned int annotation, int index, TC_display_data_t* data);
}  // namespace host::annotation
#endif

#endif

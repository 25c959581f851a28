/* Text annotations: notes, labels, id symbols, feature control frames and
 * the text blocks added to an annotation.
 *
 * A note is the drafting note of host/apps/drawing/labels.h (entity type
 * 25, subtype 1): its lines are kept there (joined by "\n"), and a note
 * made by DRF_create_note also carries its lettering and its box here.
 * Labels (subtype 2), id symbols (3) and feature control frames (4) are
 * annotations of the annotation service (annotations.h) with their
 * lettering, lines and text box kept here. Boxes are measured in the
 * machine's fonts (text_layout.h) at the lettering of the current
 * annotation template (ANN_TMP_ask_current_temp_data: what the current
 * drafting preferences give, drafting_preferences.h); a box's lower left
 * corner is the annotation's origin. Each keeps a copy of the drafting
 * preferences it was made with; when they are set (ANN_set_object_
 * preferences, the vertical flag of a note) it is laid out again at the
 * lettering they give: its box, its leader's start and its arrow follow. A
 * frame is made at its creation data's template and laid out again at its
 * preferences' lettering. A vertical note's box is its horizontal box turned
 * a quarter turn (width and height swapped).
 *
 * A leader is a line block of the annotation from the text (its first end,
 * free) to association 1 (its second end), with an arrow on association 1:
 * when the annotation service evaluates the association again (a member
 * view updated) the leader's end and its arrow follow the point.
 *   - label, and a frame with leader kind 6: the leader starts at the middle
 *     of the box's side nearer the point (left or right);
 *   - frame with leader kind 4: it starts at the frame corner (1 upper
 *     left, 2 upper right, 3 lower right, 4 lower left);
 *   - id symbol: it starts at the outline's side nearer the point.
 * The leader's arrow is as long as the drafting preferences' arrowhead
 * length, with their arrowhead angle.
 * An attached leader's association: a drafting point whatever it is; an arc
 * or a circular edge at the point where its parameter range starts (host
 * type 10, modifier 0); an annotation (a frame on an annotation) at the
 * annotation's origin (type 11); any other curve or edge at its first end
 * (type 6, modifier 0). A free leader ends at its leader point (type 1).
 *
 * Id symbol types (the outline round the upper and lower texts; w and h are
 * the texts' box with a margin of half the character size all round):
 *   1 circle (diameter: the diagonal of w x h)     2 divided circle
 *   3 square (side max(w, h))                      4 divided square
 *   5 hexagon (across flats h, across corners w + h)  6 divided hexagon
 *   7 triangle, point up (base 2w, height 2h)      8 triangle, point down
 *   9 diamond (diagonals 2w and 2h)               10 rounded box (w x h)
 * A divided shape has a line between the upper and the lower text. Other
 * types raise HOST_ERR_BAD_ARGUMENT.
 *
 * Feature control frames: each line is a row of compartments, the texts
 * between its "<+>" separators with the frame tags ("<&70>", "<&60>",
 * "<&90>") taken away; a compartment is as wide as its measured text, a
 * row as high as a line of the lettering; the frame's box holds the rows
 * one under the other.
 *
 * Everything is saved with the part (section "ATXT"; the notes' own rows
 * stay in "NOTE") and rolled back by undo. Creation data are host blocks:
 * ANN_LABEL_free_data and ANN_GDT_free_data free their texts (TEXT_free)
 * and the text array (SM_free). Null pointers raise HOST_ERR_NULL_ARGUMENT,
 * dead tags HOST_ERR_DEAD_TAG, objects of the wrong kind
 * HOST_ERR_WRONG_CLASS, bad values HOST_ERR_BAD_ARGUMENT; nothing is made
 * then. */
#ifndef HOST_APPS_ANNOTATION_TEXT_ANNOTATIONS_H
#define HOST_APPS_ANNOTATION_TEXT_ANNOTATIONS_H

#include "host/apps/annotation/annotations.h"
#include "host/base/services/text.h"

#define ANN_SUBTYPE_LABEL     2
#define ANN_SUBTYPE_ID_SYMBOL 3
#define ANN_SUBTYPE_GDT       4
#define ANN_ID_SYMBOL_TYPES   10
#define ANN_TEXT_BLOCK_KINDS  44

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The lettering and frame settings of the current annotation template. */
typedef struct ANN_template_s {
    int frame_corner; /* 0 none, 1 to 4 */
    int font;         /* an index of the part's font table */
    int line_width;
    int justification;
    int note_color;
    int label_color;
    double text_angle; /* radians */
    double char_size;
    double aspect;
    double char_gap;
    double line_spacing;
} ANN_template_t;

/* The one leader of a label or a frame being made. */
typedef struct ANN_leader_entry_s {
    int present;
    int free_leader;
    unsigned int object;
    unsigned int view;
    int kind; /* a frame's: 4 from a frame corner, 6 (the default) from the nearer side */
    double point[3];
} ANN_leader_entry_t;

typedef struct ANN_LABEL_creation_data_s {
    int n_texts;
    TEXT_p_t* texts; /* SM_alloc'd; each text freed with TEXT_free */
    double origin[3];
    ANN_leader_entry_t leader;
} ANN_LABEL_creation_data_t;

typedef struct ANN_GDT_creation_data_s {
    int n_texts;
    TEXT_p_t* texts;
    double origin[3];
    ANN_leader_entry_t leader;
    int attachment; /* 0 free, 2 a dimension, 3 an object, 4 and 5 annotations */
    ANN_template_t tmp;
} ANN_GDT_creation_data_t;

/* The format of a text block. */
typedef struct ANN_text_block_format_s {
    int kind; /* 1 to ANN_TEXT_BLOCK_KINDS */
    int font;
    int line_width;
    int justification;
    int note_color;
    int label_color;
    double position[2];
    double text_angle;
    double char_size;
    int zeros[6];
    double aspect;
    double char_gap;
    double line_spacing;
} ANN_text_block_format_t;

/* ---- notes ---- */
/* A note of n lines at the origin in the current drawing's sheet view (on
 * no view without a current drawing), lettered by the current template;
 * `value` is kept with it. Answers 0, or for bad arguments (nothing made)
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_BAD_ARGUMENT (n < 1) or
 * ANN_ERR_BAD_POSITION. */
int DRF_create_note(int n, const TEXT_p_t* texts, const double origin[3], int value, unsigned int* note);

/* ---- labels ---- */
void ANN_LABEL_init_creation_defaults(ANN_LABEL_creation_data_t* data);
void ANN_LABEL_create(const ANN_LABEL_creation_data_t* data, unsigned int* label);
void ANN_LABEL_free_data(ANN_LABEL_creation_data_t* data);

/* ---- id symbols ---- */
/* leader_mode 2: a leader (attachment 1 to the association, else free at
 * the leader point); any other mode: none. The association may be null
 * for a symbol without a leader or with a free one. */
void ANN_CREATE_id_symbol(int type, TEXT_p_t upper, TEXT_p_t lower, const double origin[3], int leader_mode,
                          int attachment, const ANN_assoc_object_t* assoc, const double leader[3],
                          unsigned int* symbol);

/* ---- feature control frames ---- */
void ANN_GDT_init_creation_defaults(ANN_GDT_creation_data_t* data);
void ANN_GDT_create(const ANN_GDT_creation_data_t* data, unsigned int* symbol);
void ANN_GDT_free_data(ANN_GDT_creation_data_t* data);

/* ---- templates ---- */
void ANN_TMP_ask_current_temp_data(ANN_template_t* tmp);
/* corner 1 to 4. */
void ANN_TMP_set_frame_corner(ANN_template_t* tmp, int corner);

/* ---- text blocks ---- */
/* Adds a block of n texts to a live annotation (type 25 or 26); `lengths`
 * are the records' length words, kept with the block; a line-end mark
 * (drafting_text.h) at the end of a text is not kept. `mode` is 0. */
void ANN_TEXT_create_text_block(unsigned int annotation, int mode, const ANN_text_block_format_t* format, int n,
                                const int* lengths, const TEXT_p_t* texts);

/* ---- replacing a text block ----
 * The text blocks of a drafting object (type 25 or 26), numbered from 1: a
 * text annotation's own text (a note's lines, a label's, an id symbol's,
 * a frame's) is block 1 when it has lines, and the blocks added by
 * ANN_TEXT_create_text_block follow in their order (a dimension has only
 * those). A block's attributes are its format: an added block's own; for
 * the own text kind 0, its lettering (font, char_size, aspect, char_gap,
 * line_spacing) and the origin as position, the other fields 0.
 *   ANN_TEXT_ask_text_block_count(object, count)  the number of blocks;
 *   ANN_TEXT_ask_text(object, block, format, n_lines)  the block's
 *     attributes and its number of lines;
 *   ANN_TEXT_replace_text(object, block, format, n, texts)  the block's
 *     lines become the n texts (n >= 1) at the format, whose kind must be
 *     the block's; an added block takes the whole format (its length words
 *     become the lines' lengths), the own text keeps its lettering and
 *     origin; a note's own text is the note's text too, and the annotation
 *     is laid out again.
 * A block out of range or a kind unlike the block's raises
 * HOST_ERR_BAD_ARGUMENT, a position that is not finite ANN_ERR_BAD_POSITION;
 * nothing changes then. The replacement is rolled back by undo. */
void ANN_TEXT_ask_text_block_count(unsigned int object, int* count);
void ANN_TEXT_ask_text(unsigned int object, int block, ANN_text_block_format_t* format, int* n_lines);
void ANN_TEXT_replace_text(unsigned int object, int block, const ANN_text_block_format_t* format, int n,
                           const TEXT_p_t* texts);

/* ---- coordinates ---- */
/* map12_ and WCS_ask_matrix: host/store/entities/wcs.h. */
/* A point of the drawing (part units) into the coordinates of a view that
 * lies on it. */
void MAP_drawing_part_units_point_to_view(unsigned int view, const double in[3], double out[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

#include "host/apps/annotation/text_layout.h"

namespace host::annotation {
// What a text annotation reads back as (no host call journalled).
struct TextBlockView {
    int kind = 0;
    std::vector<std::string> lines;
    std::vector<int> lengths;
    ANN_text_block_format_t format{};
};
struct TextAnnotationView {
    bool found = false;
    int subtype = 0;                 // 1 note, 2 label, 3 id symbol, 4 frame
    std::vector<std::string> lines;  // an id symbol: upper, lower
    Lettering lettering;
    std::array<double, 3> origin{0, 0, 0};
    TextBox box;                                     // the texts' box (turned for a vertical note)
    bool vertical = false;                           // a note set vertical
    int value = 0;                                   // a note's kept value
    int symbol_type = 0;                             // an id symbol's
    double outline[2] = {0, 0};                      // an id symbol's outline: width, height
    std::vector<std::vector<double>> compartments;   // a frame's rows
    std::array<std::array<double, 2>, 4> corners{};  // a frame's corners 1 to 4
    int leader_kind = 0, attachment = 0, frame_corner = 0;
    std::vector<TextBlockView> blocks;
};
TextAnnotationView text_annotation(tag_t t);
// The text blocks of a live annotation of type 25 or 26 (none for another
// object).
std::vector<TextBlockView> text_blocks(tag_t t);
// Adds a text block to a live annotation of type 25 or 26 as
// ANN_TEXT_create_text_block does, from lines already read (no host call
// journalled; false, and nothing changed, for another object, a kind out of
// range or unlike its format's, a position that is not finite, no line, or
// lengths that do not go with the lines).
bool add_text_block(tag_t t, const TextBlockView& block);
// The number of text blocks of a drafting object, as
// ANN_TEXT_ask_text_block_count answers it (no host call journalled).
int text_block_count(tag_t t);
// A text's characters, read in place (no host block that a failure could
// leave behind); a null text raises HOST_ERR_NULL_ARGUMENT in the call's
// name, a block that is no text HOST_ERR_BAD_BLOCK.
std::string text_chars(const host::Call& call, TEXT_p_t text);
// The format of a text block of the kind at the position (x, y), lettered
// as the template says.
ANN_text_block_format_t block_format(const ANN_template_t& t, int kind, const double position[2]);
// Lays a text annotation out again at the lettering its drafting
// preferences give (nothing for another object; a dimension is formatted
// again by dimensions.h); no host call journalled but a dimension's.
void lay_out_again(tag_t annotation);
// Moves a text annotation's origin (its texts' box and its text blocks go
// with it) and lays it out again (no host call journalled; false, and
// nothing changed, for an object this service keeps no texts of).
bool move_text_origin(tag_t annotation, const std::array<double, 3>& origin);
// The compartment texts of one frame line.
std::vector<std::string> frame_compartments(const std::string& line);
}  // namespace host::annotation
#endif

#endif

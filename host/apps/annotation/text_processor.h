/* The drafting text processor: walks one line of annotation text token by
 * token, the way the drafting service draws it, keeping the pen and the
 * text state in the drafting common blocks (host/model/display/layout.h:
 * draft_, dmcdft_, mdpcom_, dmcfww_, dimswa_), and the annotation text
 * queries that load those blocks from an annotation and its drafting
 * preferences.
 *
 * ---- The texts of an annotation ----
 * A text index names one text of an annotation (a note, label, id symbol or
 * feature control frame: text_annotations.h): 0 its own lines (an id
 * symbol's upper and lower texts are its lines 1 and 2), k >= 1 the k-th
 * text block added to it (ANN_TEXT_create_text_block), lettered by that
 * block's format. Lines are numbered from 1; line 0 reads as line 1. A
 * block's format gives its font, justification, text angle (radians),
 * colour and spacings; a size or aspect ratio not above 0 takes the
 * annotation's own, a spacing not above 0 counts as 0.
 *
 * ---- Units and the text state ----
 * Everything is in drawing units. O is the annotation's origin (a text
 * block: its position). At the start of a line (tc100_, tc101_):
 *   C   the lettering's character size (the height of a capital);
 *   H   = C; the scale 1; B = 0;
 *   S0  = S = the lettering's character spacing x C (the gap after each
 *        character);
 *   A1  = the lettering's aspect ratio (the width factor of the glyphs);
 *   A2  = 1 (the factor of the spacing);
 *   A3  = 1 + the lettering's line spacing (the line pitch in character
 *        sizes); Z0 = Z = A3 x C (the line pitch);
 *   G   = C / 8 (the vertical offset the service keeps under a line's text);
 *   K   = 0 (upright lettering); (c, s) the text angle's cosine and sine;
 *   W   = A1 x H x the font's advance of "0" per unit size (the advance of
 *        every character in the fixed-pitch Blockfont);
 *   M   first column (c, s) x W / 64, second column (-s, c) x H / 128 +
 *        (c, s) x K x H / 128: 64 cell units along a character, 128 up;
 *   E   the width of the text (the widest line, measured as text_layout.h
 *        measures it); N the line's measured width x 64 / C;
 *   the setting copied into size 4: the lettering's line spacing; the state
 *        word (size 5): the lettering's font;
 *   dmcdft_: the divider length setting C; the frame kind 0 for a feature
 *        control frame's text, else -1; framed after a `<&70>` tag.
 * A character of a text token advances the pen along the text by
 *   A1 x H x advance(character) + A2 x S
 * (advance: the font's own glyph advance per unit size, text_layout.h; a
 * tab measures as a space), so a run of n characters spans its measured
 * width plus one spacing.
 *
 * ---- Tokens ----
 * tc110 steps to the next token and leaves in draft_ its class, its first
 * character (token) and the character after it (next); a control token
 * also its control code, an escape its escape kind. Token classes:
 *   1  an error in the text: `$` with another letter than `$` `<` `>` or
 *      `a` to `u`; `<` with a letter no tag has; a paired tag closed by
 *      another letter;
 *   2  the end of the text (also for a null or empty text);
 *   3  the end of the line: a character 3, 10 or 13;
 *   4  a printable character; 9 a space; 10 a tab;
 *   5  `!` inside a structured group (outside one it is a character, 4);
 *   6  an escape `$x` (two characters);
 *   7, 8  the raised or lowered characters after a `<S` or `<I` tag, up to
 *      and including its `>` (one token; its characters but the `>` are
 *      drawn at half the height H / 2);
 *   11 a control: `<` and its tag letter (two characters);
 *   12 the rest of a control after its letter up to and including `>` (its
 *      parameters), or inside a structured group the `>` that ends it. A `>`
 *      elsewhere is a character (4). A control cut off by the end of the
 *      text ends at the end.
 * Escape kinds:
 *   4  a drawn character: `$$` `$<` `$>` the character itself, `$a` to `$m`
 *      a drafting symbol (a degree, plus-minus, diameter, square ...: the
 *      table in text_processor.cpp); measured as one character;
 *   3  a space escape, `$n` to `$q`: moves the pen along by a quarter,
 *      half, whole or twice W when performed; draws nothing;
 *   5  a field escape, `$r` to `$u`: draws nothing and moves nothing.
 * Controls (the tag letter in either case, parameters up to `>`):
 *   B 1 overline switch   U 17 underline switch   + 20 divider
 *   O 4 the diameter symbol (U+2300) of the symbol font, drawn where the
 *        pen is: the pen moves on by its width, as a character's;
 *   S 7 raised text       I 8 lowered text
 *   C 9  character size factor f (default 1): the text after the control
 *        is f x C high;
 *   P 10 character spacing factor f: S = f x S0 (carried out by tc130);
 *   # 11 baseline offset f: the text after it sits f x H above the line
 *        (B = f x H); f = 0 brings it back (the control's own offset -B);
 *   W 12 height factor f: the text after it is f x C high, as wide as
 *        before;
 *   X 15 expansion f: the text after it is f x C high and f times as wide;
 *   & 19 frame tag n (70 start a frame, 60 a compartment, 80, 90 ...);
 *   % 21 a box symbol f (default 1) of the symbol font: f x H high and f x W
 *        wide, drawn where the pen is; the pen moves on by f x W;
 *   Z 24 size f: the text after it is f times the current height;
 *   Q 13, R 14, T 16, V 23 structured groups: the tokens after the letter up
 *        to the `>` that ends the group are its parts (a T group may hold
 *        Q, R and V groups);
 *   H 25, L 26 paired tags: the control's parameters run to and past the
 *        closing tag of the same letter in either case (hidden text for H,
 *        text drawn as it stands for L: the class-12 token of an L tag
 *        draws the text between the tags);
 *   F 3 font n of the part's font table for the text after it;
 *   A 2, D 5, E 6, G 18, J 22, M 27, N 28, $ 29, ( 30, ) 31: read,
 *        carried out without effect on the pen. (`2` is no tag letter: as
 *        the library's counting lexer, `<2` is an error.)
 * X sets the width factor A1 back to the line's; W keeps the glyphs as
 * wide as before by changing A1 (A1 x H stays). Switches (tc130, also
 * TC_perform_control_char_fun): B and U open, remembering P in dmcdft_, and
 * close in turn; + sets the divider state, its anchor at P when the state
 * was clear (a later divider keeps the anchor where the divided run
 * started); P sets S.
 * Dividers: a divider line stands across the text from G above the pen to
 * G + H, the full height of the text's line. Carried out in full
 * (TC_perform_control_char_fun), the first divider of a divided run (the
 * state clear) switches the state on, draws its line at the pen and moves
 * the pen on by W / 2; every later one moves the pen by W / 2, draws its
 * line there and moves on by another W / 2: a divider stands in the middle
 * of a gap W wide. So a framed symbol text ("<&70><+>POS<+>0.1<+>A<+><&90>")
 * has a divider at each compartment boundary: its left edge, between its
 * compartments and its right edge. tc130 only switches; tc185 draws the
 * line of the current divider control where the pen is. `<&70>` marks
 * the text framed; `<&90>` closes the frame: the divider state is clear
 * again. The divider state is clear from tc100_ on; a walk keeps it.
 * F (control_value) is the factor a control reads (tc127; 1 when it has
 * none, and for the controls that read none: all but C P # W X % Z); a
 * factor that is no number, a size factor (C W X % Z) not above 0 or a
 * negative spacing factor is a fault. A size, height, expansion, offset or
 * font change applies to the text from the token after the control's
 * class-12 token on (an offset moves the pen when that token becomes
 * current; a size, height, expansion or font takes effect when that token
 * is first used: drawn, measured, performed or read, so that the control's
 * own rest still reads the sizes before it); the others when carried out.
 *
 * ---- Routines ----
 * The routines raise nothing for a bad text: a fault in the text or in the
 * processor's use (a step before set-up, display data not initialised, a
 * parameter that is no number) sets draft_.error to 1 and leaves the state
 * as it was. Null pointers raise HOST_ERR_NULL_ARGUMENT. The flag is
 * cleared by du139_ and TC__init_text when they succeed.
 *   tc100_()            start the processor on the loaded text settings;
 *   tc111(data)         load the display data: texts are measured in its
 *                       part's fonts (0: the work part's), in the loaded
 *                       text's font; the display flag dmcdft_.display must
 *                       be 1 and the data initialised;
 *   tc101_()            finish the set-up: H, S, Z, W, M, B, the scale;
 *   tc118()             place the text: P = O;
 *   TC__init_text(n, texts)  start on the first of n texts (n >= 1), on its
 *                       first character, before its first token; the texts
 *                       stay the caller's;
 *   tc110()             step to the next token (a text token left without
 *                       tc125 is drawn: the pen moves over it);
 *   tc124(a1, a2, width)  the width of the current token: its characters'
 *                       advances as above with a1 and a2 in place of A1 and
 *                       A2 (an escape of kind 4: its drawn character; other
 *                       tokens 0);
 *   tc125()             draw the current token: the pen moves along by its
 *                       width (tc124 with A1, A2);
 *   tc126()             perform the current escape (kind 3 moves the pen);
 *   tc127()             read the current control's parameters into F;
 *   TC_perform_control_char_fun()  carry out the current control;
 *   tc130()             carry out a switch control (1, 10, 17, 20; a
 *                       divider only switches);
 *   tc185()             draw the line of the current divider control at
 *                       the pen (a fault unless the current token is a
 *                       divider control and the divider state is set);
 *   TC_conv_to_int()    the integer value of the current class-12 token's
 *                       parameters (a number, or the code of a single
 *                       character; 0 for none);
 *   TC_set_current_text(place)  go back to a place of the current text
 *                       (a token's first character that draft_ held), as
 *                       before that token: draft_ shows the token before
 *                       it and the next tc110 comes to it again; the pen
 *                       and the sizes stay;
 *   TC_process_end_of_text()  finish the text: sizes, offsets and switches
 *                       go back to the line's start values;
 *   TC_move_coordinate(line, n, texts, lengths, chosen)  choose line `line`
 *                       (1 to n) of n texts with their N values: answers 0
 *                       and its index (0-based) in *chosen, with P at the
 *                       line's start (O moved down by (line - 1) x Z and
 *                       along by the justification's share of E - N x C / 64),
 *                       or 2 when there is no such line (line < 1 or > n);
 *                       N of the line goes into draft_.line_length;
 *   tc163_(f)           scale: H and W times f, the scale times f;
 *   tc166(d)            baseline shift: P moves across the text by d x the
 *                       scale;
 *   tc167(p, d), tc169(p, d)  move a point along (c, s) or across (-s, c)
 *                       the text by d.
 *
 * ---- Loading an annotation's text ----
 * The text source record is the caller's: word 0 the annotation's tag,
 * word 3 the text-kind selector, word 4 the text index.
 *   du182_(selector, kind)  the text kind: the selector when it is 1 to 44,
 *                       else 0;
 *   du139_(record, selector)  loads the text's settings into the blocks
 *                       (draft_: C, O, E, A1 to A3, Z0, G, K, (c, s), the
 *                       state word, the setting, the text kind, the
 *                       justification and font; dmcfww_, dimswa_, the
 *                       identifying words of mdpcom_: tag, selector, index);
 *                       a text index the annotation has no text of is a
 *                       fault (the error flag);
 *   ANN_TEXT_ask_just / _ask_font / _ask_line_count (tag, index, out)
 *                       the justification (0 to 3, from the annotation's
 *                       drafting preferences or its block's format), the
 *                       font, the number of lines (0 for an index the
 *                       annotation has no text of; the justification and
 *                       font of such an index raise HOST_ERR_BAD_ARGUMENT);
 *   ANN_TEXT_ask_text_data(tag, index, line, text, length)  a new text of
 *                       the line (TEXT_free) and its N; answers 0, or 2 with
 *                       a null text when the annotation has no such text or
 *                       line.
 * The settings are the annotation's own drafting preferences
 * (drafting_preferences.h) or, for a text block, its format. Tags that are
 * no live object raise HOST_ERR_DEAD_TAG, objects that are no text
 * annotation HOST_ERR_WRONG_CLASS.
 *
 * Display data and render tables: the display record below is filled by
 * TC_display_init_draft_data and cleared by TC_display_free_draft_data;
 * render tables are made by ANN_RT_create and deleted by OM_delete_object
 * (all of them in rendering.h). */
#ifndef HOST_APPS_ANNOTATION_TEXT_PROCESSOR_H
#define HOST_APPS_ANNOTATION_TEXT_PROCESSOR_H

#include "host/base/services/text.h"
#include "host/model/display/layout.h"

/* Token classes. */
#define TC_ERROR       1
#define TC_END_OF_TEXT 2
#define TC_END_OF_LINE 3
#define TC_CHARACTER   4
#define TC_SEPARATOR   5
#define TC_ESCAPE      6
#define TC_RAISED      7
#define TC_LOWERED     8
#define TC_SPACE       9
#define TC_TAB         10
#define TC_CONTROL     11
#define TC_CONTROL_END 12

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The display data of an annotation's text. */
typedef struct TC_display_data_s {
    int initialised; /* 1 after TC_display_init_draft_data */
    int greyed;
    int datum_box;
    int color;
    int vertical;
    int retained;
    unsigned int part;
    int font;
    unsigned int font_table;
    unsigned int render_table;
    double text_table[6]; /* the text's row of the text table (es_ftn_ask_txtbl1_data's second words) */
} TC_display_data_t;

void tc100_(void);
void tc101_(void);
void tc111(const TC_display_data_t* data);
void tc118(void);
void TC__init_text(int n, const TEXT_p_t* texts);
void tc110(void);
void tc124(const double* a1, const double* a2, double* width);
void tc125(void);
void tc126(void);
void tc127(void);
void TC_perform_control_char_fun(void);
void tc130(void);
void tc185(void);
int TC_conv_to_int(void);
void TC_set_current_text(const TEXT_cursor_t* place);
void TC_process_end_of_text(void);
int TC_move_coordinate(int line, int n, const TEXT_p_t* texts, const double* lengths, int* chosen);
void tc163_(const double* factor);
void tc166(const double* distance);
void tc167(double point[2], const double* distance);
void tc169(double point[2], const double* distance);

void du182_(const int* selector, int* kind);
void du139_(const int* record, const int* selector);
void ANN_TEXT_ask_just(unsigned int annotation, int index, int* justification);
void ANN_TEXT_ask_font(unsigned int annotation, int index, int* font);
void ANN_TEXT_ask_line_count(unsigned int annotation, int index, int* count);
int ANN_TEXT_ask_text_data(unsigned int annotation, int index, int line, TEXT_p_t* text, double* length);


#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::annotation {
// A divider line the processor drew: from start to end, across the text.
struct DividerLine {
    double start[2] = {0, 0};
    double end[2] = {0, 0};
};
// The divider lines drawn since the walk started (TC__init_text), in the
// order drawn (no host call journalled).
const std::vector<DividerLine>& walk_dividers();
}  // namespace host::annotation
#endif

#endif

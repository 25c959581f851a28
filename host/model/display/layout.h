/* The host's layout of views and the settings the temporary display reads.
 *
 * Layout: the views shown in the graphics window, each at its display
 * sequence (1, 2, ... in the order the views were put in the layout). One
 * layout is current; DISPLAY_ask_current_layout answers it (0 when none).
 * DISPLAY_ask_vseq_of_tag answers the display sequence of a view in a
 * layout, 0 when the view is not in it. VIEW_ask_type writes a view's view
 * type (0 ordinary; 10 a drawing-sheet view, say); views that were never
 * given one are of type 0.
 *
 * ES_ask_creation_display_data(part, type, subtype, selector, &colour,
 * &font, &width) reads the creation display data of a part as stored (the
 * part's default settings for type 0, subtype -1, selector 0); 0, or
 * HOST_ERR_DEAD_TAG for no such part.
 *
 * dimspc_: the drafting preferences' dimension block of doubles: the real
 * slots of the whole record (0 to 63), then its integer slots (100, held
 * as whole numbers), then room for the settings that no slot carries
 * (host/apps/annotation/drafting_preferences.h keeps it and says where
 * each setting lives). Its fifth double (index 4) is the base size, which
 * is the drafting character size (3.5 after a reset).
 * ACOM_ask_MEC: the factor of the part's units against the drafting
 * units (1 after a reset).
 *
 * The drafting common blocks of the text processor (host/apps/annotation/
 * text_processor.h says what loads and moves them; names in brackets are
 * the processor's):
 *   draft_   the pen and the text state: the pen P and the text origin O
 *            (x, y), the text height H, character size C, spacing S and its
 *            start value S0, character width W, stacking value Z and its
 *            start value, vertical offset G, base offset B, slant K, the
 *            text direction (c, s), the character-cell matrix M (its first
 *            column, then its second), the text factors A1 to A3, the
 *            extent E, the line's length value N, the current control's
 *            value F, the scale, the further setting and the state word of
 *            the text settings, the text kind, justification and font, and
 *            the current token: its class, control code, escape kind, its
 *            first character and the character after it; the error flag.
 *   dmcdft_  the processor's flags: the scale value, the display flag, the
 *            layout flag, the divider state with its anchor and length
 *            setting, the overline and underline states with the pen where
 *            each was opened, whether the text is framed and its frame kind.
 *   mdpcom_  three identifying words of the object whose settings are
 *            loaded, and the per-text state words (the raised or lowered
 *            mode, the group depth).
 *   dmcfww_  the lettering of the loaded text: font, colour, width, size,
 *            aspect ratio, character and line spacing.
 *   dimswa_  the text type and lettering group of the loaded text.
 *
 * Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, a view tag that
 * is no view HOST_ERR_WRONG_CLASS, a null output HOST_ERR_NULL_ARGUMENT.
 */
#ifndef HOST_DISPLAY_LAYOUT_H
#define HOST_DISPLAY_LAYOUT_H

#include "host/base/services/text.h"

#define DIMSPC_DOUBLES   196 /* 64 reals, 100 integers, 32 further settings */
#define DIMSPC_CHAR_SIZE 4   /* index of the drafting character size */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

extern double dimspc_[DIMSPC_DOUBLES];

typedef struct DRAFT_block_s {
    double pen[2];          /* P */
    double origin[2];       /* O */
    double height;          /* H */
    double char_size;       /* C */
    double spacing;         /* S */
    double spacing0;        /* S0 */
    double char_width;      /* W */
    double stacking;        /* Z */
    double stacking0;       /* Z at the start of a line */
    double offset;          /* G */
    double base;            /* B */
    double slant;           /* K */
    double dir[2];          /* (c, s) */
    double cell[2][2];      /* M: cell[0] its first column, cell[1] its second */
    double factors[3];      /* A1, A2, A3 */
    double extent;          /* E */
    double line_length;     /* N */
    double control_value;   /* F */
    double scale;           /* the product of the scales since the line's start */
    double setting;         /* the further setting (size 4 of a substring) */
    int state;              /* the state word (size 5) */
    int text_kind;
    int justification;
    int font;
    int token_class;
    int control;            /* a control token's code */
    int escape_kind;        /* an escape token's kind */
    int error;              /* 1 after a fault in the text or the processor's use */
    TEXT_cursor_t token;    /* the current token's first character */
    TEXT_cursor_t next;     /* the character after the current token */
} DRAFT_block_t;
extern DRAFT_block_t draft_;

typedef struct DMCDFT_block_s {
    double scale_value;
    int display;            /* the display flag */
    int layout;             /* the layout flag */
    int divider_state;      /* 0 clear, 1 set */
    int framed;             /* 1 when the text is framed */
    int frame_kind;
    int overline_open, underline_open;
    double divider_anchor[2];
    double divider_length;
    double overline_at[2], underline_at[2];
} DMCDFT_block_t;
extern DMCDFT_block_t dmcdft_;

typedef struct MDPCOM_block_s {
    int ident[3];
    int mode;               /* 0, or 7 raised or 8 lowered text in force */
    int depth;              /* structured groups open */
} MDPCOM_block_t;
extern MDPCOM_block_t mdpcom_;

typedef struct DMCFWW_block_s {
    int font, color, width;
    double size, aspect, char_spacing, line_spacing;
} DMCFWW_block_t;
extern DMCFWW_block_t dmcfww_;

typedef struct DIMSWA_block_s {
    int text_type;
    int lettering_group;    /* 0 dimension, 1 appended, 2 tolerance, 3 general */
} DIMSWA_block_t;
extern DIMSWA_block_t dimswa_;

unsigned int DISPLAY_ask_current_layout(void);
int DISPLAY_ask_vseq_of_tag(unsigned int layout, unsigned int view);
void VIEW_ask_type(unsigned int view, int* type);
int ES_ask_creation_display_data(unsigned int part, int type, int subtype, int selector, int* color, int* font,
                                 int* width);
double ACOM_ask_MEC(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::layout {
using tag_t = unsigned int;
// Fixture builders (no host call journalled). A model view of the part (a
// view object that no drawing holds) of the given view type.
tag_t make_model_view(tag_t part, int view_type = 0);
// A layout of the part showing the views in this order; made current when
// asked. Answers the layout's tag.
tag_t make_layout(tag_t part, const std::vector<tag_t>& views, bool current = true);
void set_current(tag_t layout);
void set_view_type(tag_t view, int view_type);
void set_units_factor(double mec);
// Views in a layout (0 for no layout); no host call journalled.
int view_count(tag_t layout);
// The views a layout shows, in sequence (the drafting service keeps its
// modelling layout's views here).
void set_views(tag_t layout, const std::vector<tag_t>& views);
}  // namespace host::layout
#endif

#endif

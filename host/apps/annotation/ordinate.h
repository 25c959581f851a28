/* Ordinate dimensioning: an ordinate origin, margins drawn from it and
 * ordinate dimensions that measure points from the origin along a margin.
 *
 * Objects:
 *   origin     a dimension (HOST_TYPE_DIMENSION 26) of subtype
 *              ORD_SUBTYPE_ORIGIN (18): an annotation of the annotation
 *              service (annotations.h) with one association, the point of
 *              real geometry it stands on, shown in one member view;
 *   margin     an object of type HOST_TYPE_MARGIN (29): a straight line of
 *              the drawing, horizontal (direction 0) or vertical (1), the
 *              offset (drawing units) away from its origin's point across
 *              its direction and the length long, starting level with the
 *              origin; it follows its origin;
 *   dimension  a dimension of subtype ORD_SUBTYPE_DIMENSION (17) with one
 *              association, the point it measures, shown in its origin's
 *              view. Its value is the distance of that point from the
 *              origin's point along the direction it measures (its
 *              margin's, or the one it was given), on the drawing divided
 *              by the view's scale: model units, never negative. Its text
 *              is the value formatted by its own drafting preferences
 *              (decimal places, decimal point; trailing zeros and a trailing
 *              point left out), or the main text given at creation, then the
 *              appended lines; the annotation text queries read it as text
 *              index 0 (line 1 the main text). Its geometry: an extension
 *              line from the point to the margin (to the origin's level
 *              when it has no margin).
 * When the views are updated or the model changes (the annotation service's
 * evaluation of points) the dimensions measure again. Everything is saved
 * with the part (section "ORDN", a row per object) and rolled back by undo.
 *
 * Associations are given as the drafting interface numbers them: type 1 an
 * end of a curve or edge (modifier 2 the second end, 0 or 1 the first), 2
 * the centre of an arc or circular edge, 3 the point at `modifier` per cent
 * of a curve's or edge's range (0 to 100). A point or a drafting point
 * denotes itself whatever the type (the interface hands an intersection
 * to these routines as a drafting point of type 1).
 *
 * The creators answer a small result and, with 0, the new object's tag in
 * the output (left as it was otherwise); a failure leaves nothing made. A
 * null output raises HOST_ERR_NULL_ARGUMENT. A test may script the result
 * (return_status), and with it the tag handed out (give_outputs, output 0).
 */
#ifndef HOST_APPS_ANNOTATION_ORDINATE_H
#define HOST_APPS_ANNOTATION_ORDINATE_H

#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"

#define ORD_SUBTYPE_DIMENSION 17
#define ORD_SUBTYPE_ORIGIN    18

/* Results of the creators. */
#define ORD_OK                 0
#define ORD_FAILED             1  /* anything not listed for the creator */
/* drf_Ordinate_CreateDimension */
#define ORD_DIM_NO_ORIGIN      2  /* the origin tag is no origin (and none is continued) */
#define ORD_DIM_NO_MARGIN      3  /* the margin tag is neither 0 nor a margin */
#define ORD_DIM_OTHER_ORIGIN   4  /* the margin belongs to another origin */
#define ORD_DIM_NO_POINT       5  /* the association denotes no point of live geometry */
#define ORD_DIM_OTHER_VIEW     6  /* the view given is not the origin's: the point is off it */
#define ORD_DIM_BAD_ASSOC      7  /* an association type other than 1 to 3 (or a bad per cent) */
#define ORD_DIM_BAD_DIRECTION  8  /* direction not -1, 0 or 1, or -1 without a margin */
#define ORD_DIM_BAD_POSITION   9  /* a text position that is not finite */
#define ORD_DIM_BAD_TEXTS      10 /* a negative line count, or lines null with a count */
#define ORD_DIM_NOT_A_VIEW     11 /* a view tag that is no view */
#define ORD_DIM_BAD_LEADER     12 /* a leader flag other than 0 or 1 */
#define ORD_DIM_BAD_PLACE      13 /* appended-text place outside 0..3, or the reserved value not 0 */
/* drf_Ordinate_CreateOrigin */
#define ORD_ORG_NO_POINT       2  /* the association denotes no point of live geometry */
#define ORD_ORG_NO_VIEW        3  /* the view is no member view: the point is on no view */
#define ORD_ORG_BAD_ASSOC      4  /* an association type other than 1 to 3 (or a bad per cent) */
#define ORD_ORG_BAD_DISPLAY    5  /* a display kind outside 1..4 */
#define ORD_ORG_BAD_NAME_FLAG  6  /* a name flag other than 0 or 1 */
#define ORD_ORG_BAD_KIND       7  /* an origin kind outside 1..2 */
/* drf_Ordinate_CreateMargin */
#define ORD_MRG_BAD_DIRECTION  2  /* a direction other than 0 or 1 */
#define ORD_MRG_NO_ORIGIN      3  /* the origin tag is no origin */
#define ORD_MRG_OTHER_VIEW     4  /* a view other than the origin's */
#define ORD_MRG_BAD_OFFSET     5  /* an offset that is not finite */
#define ORD_MRG_BAD_STYLE      6  /* a line style other than 1 (solid) or 2 (dashed) */
#define ORD_MRG_BAD_LENGTH     7  /* a length that is not a finite number above 0 */
#define ORD_MRG_RESERVED       8  /* the reserved value is not 0 */
#define ORD_MRG_DUPLICATE      99 /* the origin has a margin of that direction and offset */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The ordinate part of the dimension parameter block. `continued` is 1
 * after an ordinate dimension was made: a dimension made next with origin
 * 0 measures from the same origin and margin as that one (`origin`,
 * `margin`). Making an origin or a margin ends the run: the drafting
 * interface clears the flag before it makes one, so that the next
 * dimension names its origin. 0 after a reset. */
typedef struct ORD_parms_s {
    int continued;
    unsigned int origin, margin;
} ORD_parms_t;
extern ORD_parms_t ordcom_;

/* origin, margin: what the dimension measures from (origin 0: the run
 * continued, see ordcom_; margin 0: none, the direction is given);
 * object, view, assoc_type, modifier: the point it measures (view 0: the
 * origin's view); text_x, text_y: the text's origin on the drawing;
 * direction: -1 the margin's, 0 horizontal (along the view's x), 1
 * vertical; leader: 1 a leader from the text to the point, 0 none; main
 * text (null or empty: the value), n_lines appended lines; place: where the
 * appended lines stand (0 below, 1 above, 2 before, 3 after); reserved: 0. */
int drf_Ordinate_CreateDimension(unsigned int origin, unsigned int margin, unsigned int object, unsigned int view,
                                 int assoc_type, int modifier, double text_x, double text_y, int direction,
                                 int leader, TEXT_p_t main_text, int n_lines, TEXT_p_t* lines, int place,
                                 int reserved, unsigned int* dimension);
/* object, assoc_type, modifier: the origin's point; unused: 0 (not looked
 * at); view: the member view it is in; display: 1 a marker, 2 a marker and
 * its axes, 3 nothing shown, 4 its name shown; named: 1 names it "ORIGIN";
 * kind: 1 the origin of a view's model, 2 of the drawing. */
int drf_Ordinate_CreateOrigin(unsigned int object, int unused, int assoc_type, int modifier, unsigned int view,
                              int display, int named, int kind, unsigned int* origin);
/* direction: 0 horizontal, 1 vertical; style: 1 solid, 2 dashed; origin;
 * view: 0 or the origin's view; offset (drawing units) across the
 * direction; length (drawing units, above 0); reserved, flag: 0 (the flag
 * is not looked at). */
int drf_Ordinate_CreateMargin(int direction, int style, unsigned int origin, unsigned int view, double offset,
                              double length, int reserved, int flag, unsigned int* margin);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

namespace host::annotation {
// What an ordinate object reads back as (no host call journalled); found
// false for any other object.
struct OrdinateView {
    bool found = false;
    int kind = 0;  // 1 origin, 2 margin, 3 dimension
    unsigned int origin = 0, margin = 0, view = 0;
    std::array<double, 3> point{0, 0, 0};  // origin: its point; dimension: the point measured (drawing)
    int direction = 0;                     // margin, dimension: 0 horizontal, 1 vertical
    double offset = 0, length = 0;         // margin
    std::array<double, 6> line{};          // margin: its ends on the drawing
    double value = 0;                      // dimension
    std::string text;
    std::vector<std::string> appended;
    int display = 0, named = 0, origin_kind = 0;  // origin
};
OrdinateView ordinate(unsigned int t);
}  // namespace host::annotation
#endif

#endif

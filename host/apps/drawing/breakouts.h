/* Break-out sections: a region of a member view, bounded by a closed chain
 * of curves dependent on the view (lines and arcs), cut away towards the
 * viewer down to the depth of a base point, showing what lies behind.
 *
 * A break-out is a section line (entity type 202) of subtype 6 with its
 * items: the boundary curves and a construction flag per curve, the
 * vector (a direction object: the direction the loop is swept along,
 * towards the viewer; 0 the view's own direction), the base point (a
 * point whose depth along the view's Z sets the cut), and two flags:
 * through the model (the whole model inside the loop is cut away, the base
 * point not used, no faces cut) and hidden-line hatching (the cut faces
 * are crosshatched; off, their outlines are kept but not filled).
 *
 * SX_create_a_breakline makes the line for the view and checks what it
 * holds: the curves must project into the view's plane as one closed loop
 * (SX_ERR_BREAKOUT_LOOP names the curve concerned in the log otherwise).
 * SX_add_breakout_to_view attaches it: the view is computed again at once
 * through the kernel: every body is cut inside the loops of the view's
 * break-outs, the hidden lines are those of what is left and the faces of
 * each cut are kept with its line (areas exact; breakout_hatches). The
 * views of a line are the views it is attached to: one, or none.
 *
 * Items of a line (SX_BREAKOUT_*): read with SX_ask_breakout_curves (and
 * the other readers); OM_set_tag_elem(line, SX_BREAKOUT_CURVES, value,
 * count, first) writes `count` curve entries from `first` (from 0) to
 * `value` (0 leaves the entry empty); SX_empty_breakout_curves drops every
 * curve. A view computed again takes the loop's present shape; while the
 * loop no longer closes (a curve edited or gone) the last loop that did is
 * kept.
 *
 * rm310_record_(line, record type, flag): the line's record of that type
 * (SX_RECORD_BREAKOUT above the record-type base RM__record_type_codes[0]:
 * the view's break-out list) is taken out: the line leaves its view, which
 * is computed again at the next update of the view; *flag comes back 0
 * when the line was in a view's list, else as it was. Another record type
 * raises HOST_ERR_BAD_ARGUMENT.
 *
 * DMV_set_curve_dumb makes a curve a plain curve of its view: it no longer
 * bounds the break-out it was made for.
 *
 * On a simple, stepped or half section view a break-out cuts the material
 * the view's own cut keeps: the section's faces lose what the break-outs
 * take away (their crosshatch with them), the faces at the break-outs'
 * depths are kept with their lines and the hidden lines are those of what
 * is left. Revolved and unfolded section views (kinds 3 and 5), whose faces
 * are laid apart from the model, take none (HOST_ERR_WRONG_CLASS).
 * Everything is saved with the part (section "BKOT") and rolled back by
 * undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object
 * of the wrong kind HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_DRAWING_BREAKOUTS_H
#define HOST_APPS_DRAWING_BREAKOUTS_H

#define SX_SUBTYPE_BREAKOUT  6
#define SX_ERR_BREAKOUT_LOOP 1405056
#define SX_RECORD_BREAKOUT   5868
#define SX_BREAKOUT_CURVES   1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

unsigned int SX_create_a_breakline(unsigned int view, int count, const unsigned int* curves,
                                   const unsigned char* construction, int through_model, int hidden_hatching,
                                   unsigned int base_point, unsigned int direction);
void SX_add_breakout_to_view(unsigned int line, unsigned int view);
int SX_is_breakout_line(unsigned int object);
/* The views the line is attached to (*views from SM_alloc, null when none). */
void SX_ask_views_of_breakline(unsigned int line, int* count, unsigned int** views);
/* The curves and their construction flags (SM_alloc, null when none);
 * answers the count. */
int SX_ask_breakout_curves(unsigned int line, unsigned int** curves, unsigned char** construction);
unsigned int SX_ask_breakout_vector(unsigned int line);
unsigned int SX_ask_breakout_base_point(unsigned int line);
void SX_ask_breakout_flags(unsigned int line, int* through_model, int* hidden_hatching);
void OM_set_tag_elem(unsigned int object, int attribute, unsigned int value, int count, int first);
void SX_empty_breakout_curves(unsigned int line);
void rm310_record_(const unsigned int* line, const int* record_type, int* flag);
void DMV_set_curve_dumb(unsigned int curve);
/* The area of the faces the line's cut made (model units squared). */
double SX_ask_breakout_area(unsigned int line);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

#include "host/kernel/curves/breakout_cuts.h"

namespace host::drawing {
// The crosshatch of a view's break-outs, in sheet coordinates.
struct BreakoutHatch {
    unsigned int line = 0;
    double area = 0;                                             // model units squared
    double angle = 0, spacing = 0;                               // degrees, sheet units
    std::vector<std::vector<std::array<double, 2>>> loops;       // the faces' boundaries (closed polylines)
    std::vector<std::array<std::array<double, 2>, 2>> lines;     // the hatch lines (none with hatching off)
};
std::vector<BreakoutHatch> breakout_hatches(unsigned int view);

// For the views that cut their bodies themselves (section views): the
// tools of the view's attached break-outs in order (none: no break-out),
// and, once the bodies were cut with them, the faces of the cut kept with
// their lines and the view's lines drawn from the material left.
std::vector<host::kernel::BreakoutTool> breakout_tools(unsigned int view, const std::array<double, 9>& rows);
std::vector<host::kernel::ViewLine> keep_breakout_cut(unsigned int view, const host::kernel::BreakoutCut& cut,
                                                      const std::array<double, 9>& rows, double tolerance);
}  // namespace host::drawing
#endif

#endif

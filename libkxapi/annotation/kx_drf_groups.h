// The walks of the structured groups of annotation text: `Q` (both parts
// at three quarters of the size, the first raised, the second after a
// slanted bar), `R` and `V` (an upper part centred over a lower one with a
// bar between them; `R` at two thirds of the size, `V` at full size) and
// `T` (two stacked levels that may hold `Q`, `R` and `V` groups).
//
// Each walk starts with the processor on the group's control token and
// leaves it on the token after the group's end. A substring walk numbers
// the group's substrings on the walk's counter (its start, each run of
// text, each escape that draws a character, each separator, its end), and
// measures the one asked for into the walk's answer. A bar walk writes the
// end points of the group's bar (start x, y, end x, y) into ends[bar]; the
// `T` walk one bar for each group nested in it, from ends[bar] on, and
// counts them in *bars. A bar walk writes no bar at an index of `limit` or
// above: such a bar fails the walk. Every walk answers kWalkDone, or
// kWalkMarkupError for a token a group may not hold, a group that the text
// cuts off or a bar past the limit.
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_GROUPS_H
#define LIBKXAPI_ANNOTATION_KX_DRF_GROUPS_H

#include "libkxapi/annotation/kx_drf_markup.h"
#include "libkxapi/annotation/kx_drf_text_walk.h"

namespace kx::drf {

// The scale of each group's parts: 0.75 for `Q`, 2/3 for `R`, 1 for `V`
// and `T` (by the group's index in the delimiter table).
inline constexpr double kGroupScales[kGroupCount] = {0.75, 0.6666666666666666, 1.0, 1.0};

int walk_q_group(SubstringWalk& walk);
int walk_r_group(SubstringWalk& walk);
int walk_v_group(SubstringWalk& walk);
int walk_t_group(SubstringWalk& walk);

// No limit on the bars a walk writes.
inline constexpr int kNoBarLimit = 0x7fffffff;

int bar_q_group(int bar, double (*ends)[4], int limit = kNoBarLimit);
int bar_r_group(int bar, double (*ends)[4], int limit = kNoBarLimit);
int bar_v_group(int bar, double (*ends)[4], int limit = kNoBarLimit);
int bar_t_group(int bar, double (*ends)[4], int* bars, int limit = kNoBarLimit);

// The substring walk of the group that a control code opens.
int walk_group(int control, SubstringWalk& walk);

}  // namespace kx::drf

#endif

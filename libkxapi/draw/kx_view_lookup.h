// The view-name searches behind kx0640_ and the cycle over the names of the
// root part's views, layouts and drawings. Internal to the library: the
// numbered interface's entry points call them; neither checks
// initialisation nor arms a frame (their callers do).
#ifndef KX_DRAW_KX_VIEW_LOOKUP_H
#define KX_DRAW_KX_VIEW_LOOKUP_H

#include "kx_draw.h"

namespace kx::view {

// Lookup statuses of the numbered view-name functions.
inline constexpr int kFound = 0;
inline constexpr int kNoSuchName = 1;
inline constexpr int kInvalidName = 2;
inline constexpr int kNoCurrent = 9;

// The view of a name: context 1 plain names, 2 names that carry "@", plus
// KX_VIEW_CONTEXT_AT0 for the "@0" flag.
void ask_view_of_name(const counted_name* name, const int* context, tag* view, int* sequence, int* work,
                      int* status);
// The next view, layout or drawing name of the root part after `name`
// (empty: the first); an empty name at the end.
void cycle_view_names(const int* kind, counted_name* name, int* status);

// The bodies of kx0640_, kx0641_ and kx0642_ (which add the boundary
// guard), for the library's own callers.
void lookup_name(const counted_name* name, const int* context, tag* object, int* sequence, int* current,
                 int* status);
void sequence_of_view(const tag* view, int* sequence, int* work);
void name_of(const tag* object, counted_name* name);

// The level check of the view functions (KX_VIEW__verify).
int verify(int level);

}  // namespace kx::view

#endif

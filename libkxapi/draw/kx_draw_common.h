// Checks that the drawing functions share. Internal to the library.
#ifndef KX_DRAW_KX_DRAW_COMMON_H
#define KX_DRAW_KX_DRAW_COMMON_H

#include "kx_draw.h"
#include "kx_types.h"

namespace kx::draw {

// Raises the code with the function's own detail text (the host logs it;
// the caller sees the code).
[[noreturn]] void fail(int code, const char* text);
// An object of that entity type (false for NULL_TAG and dead tags).
bool is_type(tag object, int type);
// The display's current drawing (NULL_TAG when none).
tag current_drawing();
// The work part is not the root part.
bool design_in_context();
// A member view is expanded.
bool view_expanded();
// Host units and projection from the caller's numbering (reversed).
int host_units(int units);
int host_projection(int projection);
int caller_units(int host);
int caller_projection(int host);
// Line widths of the display records (0 normal, 1 thick, 2 thin; -1 the
// host's own default) and the host's numbering (2, 3, 1; 0 default).
int host_width(int width);
int caller_width(int host);
// The lookup of kx0640_ for a C string (without the numbered interface's
// count): context as kx0640_.
int lookup_status(const char* name, int context, tag* found);

// A member view: raises KX_DRAW_ERR_INPUT_TAG_NULL for a null tag,
// KX_DRAW_ERR_INPUT_TAG_NOT_VIEW for an object that is no view,
// KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW for a view that is no member view.
void check_member_view(tag view);
// A member view of the current drawing: as check_member_view, then
// KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING for a view of another drawing.
void check_member_view_on_current_drawing(tag view);

// Deletes one member view (the step of view deletion for the special view
// types): its own frame; 1405058 while a view is expanded, 1405062 for a
// drawing sheet, 1405086 when the host keeps the view (the parent of a
// section view, a view of another drawing than the current one).
int delete_drawing_member_view(tag view, int view_type);

}  // namespace kx::draw

#endif

// The bodies of the drawing functions that other folders of the library use
// (their exports add the frame). Internal to the library: each runs under
// its caller's frame, a refusal raised with the drawing band's code
// (kx::draw::fail) or answered as the status.
#ifndef KX_DRAW_KX_DRAW_OPEN_H
#define KX_DRAW_KX_DRAW_OPEN_H

#include "kx_types.h"

namespace kx::draw {

// KX_DRAW_open_drawing: makes the drawing current; 0, else raises 1405045
// (null), 1405022 (no drawing), 1405058 (a view expanded), 1405085 (design
// in context).
int open_drawing(tag drawing);
// KX_DRAW_is_object_out_of_date: 0, or 733020 (null), 733024 (neither a
// member view nor a drawing); *out_of_date cleared first.
int is_object_out_of_date(tag object, unsigned char* out_of_date);
// KX_DRAW_ask_suppress_view_updat and KX_DRAW_set_suppress_view_updat.
int ask_suppress_view_update(unsigned char* flag);
int set_suppress_view_update(unsigned char flag);

}  // namespace kx::draw

#endif

// The release steps of the inquiry records that several release functions
// share: the line subentities and the arc blocks an inquiry handed out.
// Internal to the library.
#ifndef KX_ANNOTATION_KX_DRF_ASK_DIMENSION_H
#define KX_ANNOTATION_KX_DRF_ASK_DIMENSION_H

#include "kx_drf.h"

namespace kx::drf {

// Frees count line subentities of *lines (each one's segments and points)
// and the array, and clears *lines; nothing for a null array. Never
// raises: a free that fails is the pending release failure (frame.h), and
// the other blocks are still freed.
void free_line_info(int count, drf_line_subentity** lines);
// Frees the segments of count arc blocks of *arcs and the array, and
// clears *arcs; nothing for a null array or a count of 0. The first
// block's associations are the owner's to free (before this). Never
// raises, as free_line_info.
void free_arc_info(int count, drf_arc_info** arcs);

}  // namespace kx::drf

#endif

// Steps of the view operations that the numbered view interface shares
// (defined with the view operations, kx_view_vde_ops.cpp). Neither checks
// initialisation nor arms a frame.
#ifndef KX_DRAW_KX_VIEW_OLD_INTERNAL_H
#define KX_DRAW_KX_VIEW_OLD_INTERNAL_H

#include "kx_types.h"

namespace kx::view {
// The next object of a kind (1 to 4) of a view shown in the display
// sequence (0: not displayed) after *object (NULL_TAG: the first); 0, or
// 1170056 for the visible objects of a view that is not displayed.
int cycle_objects(tag view, int sequence, int kind, tag* object);
// Renames a view: 0 renamed, 2 bad name, 3 canned view, 4 name taken, 5
// sheet view, 6 sketch view.
int rename_checked(tag view, int length, const char* name);
}  // namespace kx::view

#endif

// Steps of the dimension edits shared with their tests. Internal to the
// library.
#ifndef KX_ANNOTATION_KX_DRF_EDIT_DIMENSION_H
#define KX_ANNOTATION_KX_DRF_EDIT_DIMENSION_H

namespace kx::drf {

// The host's location code (appended_text.h: 1 before, 2 after, 3 below,
// 4 above) of a caller's appended-text location (0 below, 1 above, 2
// before, 3 after), and back; 0 and -1 for a value outside the range.
int host_appended_location(int location);
int caller_appended_location(int host_location);

}  // namespace kx::drf

#endif

/* Broken views: break regions of a member view (views of view type 12),
 * each bounded by curves dependent on the view and placed against its
 * primary view or another region. Region arrays are freed with KX_free. */
#ifndef KX_DRAW_BROKEN_VIEW_H
#define KX_DRAW_BROKEN_VIEW_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KX_DRAW_break_region_curve_s {
    tag curve;
    logical first_flag;
    logical second_flag;
} KX_DRAW_break_region_curve;

/* position_kind: 0 stays where it is, 1 right of, 2 left of the view that
 * position_a names (NULL_TAG: the primary view), position_value apart on the
 * sheet; position_c a vertical shift in hundredths of a sheet unit;
 * position_b and position_d 0. */
typedef struct KX_DRAW_break_region_data_s {
    tag parent_view;
    int position_kind;
    double position_value;
    int position_a;
    int position_b;
    int position_c;
    int position_d;
} KX_DRAW_break_region_data;

KXAPI int KX_DRAW_ask_break_regions(tag view, int* count, tag** regions);
KXAPI int KX_DRAW_create_break_region(tag view, tag anchor_point, int curve_count,
                                      const KX_DRAW_break_region_curve* curves, tag* region);
KXAPI int KX_DRAW_ask_break_region_data(tag region, KX_DRAW_break_region_data* data);
KXAPI int KX_DRAW_set_break_region_data(tag region, const KX_DRAW_break_region_data* data);
KXAPI int KX_DRAW_remove_break_region(tag region);

#ifdef __cplusplus
}
#endif

#endif

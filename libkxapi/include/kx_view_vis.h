/* How a modelling view draws solids, and its lights.
 *
 * view_visualization_record, in the caller's numbering:
 *   display_mode       set: 0 keep, 1 to 4; ask: 1 to 5 (5: a display the
 *                      setter cannot choose);
 *   hidden_edge_mode   set: 0 keep, 1 to 5; ask: 1 to 5;
 *   silhouettes, smooth_edges   0 keep (set only), 1 yes, 2 no;
 *   smooth_edge_color  -1 (none) or 1 to 216; smooth_edge_font -1 or 1 to
 *                      7; smooth_edge_width -1, 0, 1 or 2;
 *   depth_cue          1 off, 2 to 4 the depth-cueing kinds;
 *   fog_values         six values: 1 to 3 within 0 to 1 (the first), not
 *                      below 0 (the second), not above 1 (the third); 4
 *                      to 6 within 0 to 100.
 * The setter checks the record in the order of the codes 1170005 to
 * 1170009, 1170042 to 1170044, then the fog values (1170045, 1170050,
 * 1170047, 1170048), then what the display device can do (1170010,
 * 1170011, 1170009, 1170051, 1170046, 1170049; a program running inside
 * the host session skips these). A refused call changes nothing.
 *
 * view_light_record: a two-sided flag (0 or 1), a shininess (0 to 1), the
 * number of lights (0 to 8) and up to 8 lights: a name of 1 to 39
 * characters, a type (0 to 4), a mode (types other than 0 and 2: 0 or 1)
 * and six values. Setting creates the lights missing by name, updates the
 * others and links exactly these lights to the view. Asking reports the
 * number of lights linked to the view, which may be above 8; only the
 * first 8 are filled in.
 *
 * A null view is the work view.
 */
#ifndef KX_VIEW_VIS_H
#define KX_VIEW_VIS_H

#include "kx_types.h"

#define KX_VIEW_MAX_LIGHTS     8
#define KX_VIEW_LIGHT_NAME_ROOM 40

typedef struct KX_VIEW_visualization_s {
    int display_mode;
    int hidden_edge_mode;
    int silhouettes;
    int smooth_edges;
    int smooth_edge_color;
    int smooth_edge_font;
    int smooth_edge_width;
    int depth_cue;
    double fog_values[6];
} view_visualization_record;

typedef struct KX_VIEW_light_entry_s {
    char name[KX_VIEW_LIGHT_NAME_ROOM];
    int type;
    int mode;
    double values[6];
} light_entry;

typedef struct KX_VIEW_light_s {
    int two_sided_light;
    double shininess;
    int num_lights;
    light_entry lights[KX_VIEW_MAX_LIGHTS];
} view_light_record;

#ifdef __cplusplus
extern "C" {
#endif

KXAPI int KX_VIEW_ask_visualization(tag view, view_visualization_record* record);
KXAPI int KX_VIEW_set_visualization(tag view, const view_visualization_record* record);
KXAPI int KX_VIEW_ask_view_light(tag view, view_light_record* record);
KXAPI int KX_VIEW_set_view_light(tag view, const view_light_record* record);

/* The display of a view by name (numbered interface): style 1 wireframe,
 * 4 shaded, 6 hidden edges; depth cue 1 off, 2 on. uc6444 answers them
 * (reserved: 0); uc6445 sets them (its fourth argument is not read). */
KXAPI int uc6444(const char* view_name, int* style, int* depth_cue, int* reserved, int* smooth_edges,
                 int* silhouettes, int* hidden_edges);
KXAPI int uc6445(const char* view_name, int style, int depth_cue, int unused, int smooth_edges, int silhouettes,
                 int hidden_edges);

#ifdef __cplusplus
}
#endif

#endif

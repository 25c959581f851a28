/* How a view draws solids: the surface display type and edge mode, the
 * hidden-edge value, silhouettes, smooth edges with their colour, font and
 * width, depth cueing (fog), and lights with a shininess and two-sided
 * lighting; the capabilities of the display device.
 *
 * Surface and edges: VIEW_set_true_surf_display sets, in one step, the
 * view's edge mode and surface display type (from then on the answers of
 * ES_ask_view_surface_data, host/store/entities/views.h), its fog record,
 * smooth-edge flag, colour (0 or 1 to 216), font (0 or 1 to 7) and width
 * (0 to 3), silhouette flag and hidden-edge value (0 to 5); a value out of
 * range raises HOST_ERR_BAD_ARGUMENT and nothing changes. *changed is 1
 * when a value differs from the one before. A new view has surface type
 * 0, edge mode 0 (ES_ask_view_surface_data's answers before), hidden-edge
 * value 1, no silhouettes, no smooth edges, colour, font and width 0, fog
 * mode 0 with all values 0, shininess 0.5, one-sided lighting and no
 * lights.
 *
 * Fog record: a mode (16 bits: 0 off, 1 linear, 2 exponential, 3 squared
 * exponential, 4 and 5 the host's own) and six doubles: the fog colour
 * (red, green, blue, 0 to 1 each), the near and far depths (percent of the
 * view's depth) and the density (0 to 100). The setter refuses a mode
 * outside 0 to 5 or a value that is not finite.
 *
 * Device (host settings; tests switch them): DSS_DVC_is_shading and
 * DSS_DVC_is_hidden_surface answer 1, DSS_DVC_ask_fog answers the fog
 * capability: 0 none, 1 full, 2 fixed values (the default is 1).
 *
 * Lights: light sources are objects of the part (entity type
 * HOST_TYPE_LIGHT_SOURCE) with a name (1 to HWLIT_NAME_MAX characters,
 * unique in the part), a type (0 ambient, 1 distant, 2 point, 3 spot, 4
 * eye), a mode (types 1, 3 and 4: 0 off or 1 on; types 0 and 2: any
 * number, kept) and six values (the colour, red, green, blue, then a
 * direction or position x, y, z). HWLIT_conv_find_light_by_name finds one
 * in the work part (0: none); HWLIT_conv_light_initialize fills a new
 * light record from a name and a type (mode 1, colour 1, 1, 1; direction
 * (0, 0, -1)); ES_create_light_source makes the light in the work part and
 * ES_update_light_source changes its mode and values. Each view links to
 * lights (ES_link_light_source; linking twice links once), in the order
 * linked; ES_read_view_light_sources answers them (*lights from SM_alloc,
 * null when none). A light that goes leaves the views that link to it.
 *
 * DSS_REGEN_edit_attributes is a display step (journalled).
 *
 * All of it is saved with the part (section "VVIS" for views, lights are
 * saved with their objects in section "VLIT") and rolled back by undo.
 * Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, a tag of the
 * wrong kind HOST_ERR_WRONG_CLASS, a null pointer HOST_ERR_NULL_ARGUMENT,
 * a bad value HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_VIEW_VISUAL_H
#define HOST_APPS_DRAWING_VIEW_VISUAL_H

#define HOST_TYPE_LIGHT_SOURCE 158
#define HWLIT_NAME_MAX         39

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct VIEW_fog_s {
    short mode;
    double values[6];
} VIEW_fog_t;

typedef struct VIEW_solid_display_params_s {
    int hidden_edges; /* the hidden-edge value */
    int silhouettes;  /* 1 true, 0 false */
    int smooth_edges; /* 1 true, 0 false */
    int smooth_color;
    int smooth_font;
    int smooth_width;
} VIEW_solid_display_params_t;

typedef struct HWLIT_light_s {
    char name[HWLIT_NAME_MAX + 1];
    int type;
    int mode;
    double values[6];
} HWLIT_light_t;

void VIEW_ask_solid_display_params(unsigned int view, VIEW_solid_display_params_t* params);
int VIEW_ask_hidden_edges(unsigned int view);
void VIEW_ask_fog(unsigned int view, VIEW_fog_t* fog);
void VIEW_set_true_surf_display(unsigned int view, int edge_mode, int surface_type, const VIEW_fog_t* fog, int smooth,
                                int color, int font, int width, int silhouettes, int hidden_edges, int* changed);
void DSS_REGEN_edit_attributes(int sequence, int old_edge_mode, int old_surface_type, int changed);
int DSS_DVC_is_shading(void);
int DSS_DVC_is_hidden_surface(void);
int DSS_DVC_ask_fog(void);

double VIEW_ask_hwlit_shininess(unsigned int view);
void VIEW_set_hwlit_shininess(unsigned int view, double shininess);
int VIEW_ask_two_sided_light(unsigned int view);
void VIEW_set_two_sided_light(unsigned int view, int two_sided);

unsigned int HWLIT_conv_find_light_by_name(const char* name);
void HWLIT_conv_light_initialize(const char* name, int type, HWLIT_light_t* light);
unsigned int ES_create_light_source(const HWLIT_light_t* light);
void ES_update_light_source(unsigned int light, const HWLIT_light_t* light_data);
void ES_read_light_source(unsigned int light, HWLIT_light_t* light_data);
void ES_clear_light_source_links(unsigned int view);
void ES_link_light_source(unsigned int view, unsigned int light);
void ES_read_view_light_sources(unsigned int view, int* count, unsigned int** lights);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::view_visual {
// Device capabilities (after a reset: shading 1, hidden surface 1, fog 1).
void set_device(int shading, int hidden_surface, int fog);
// The display steps DSS_REGEN_edit_attributes journalled: the sequences.
const std::vector<int>& regenerations();
}  // namespace host::view_visual
#endif

#endif

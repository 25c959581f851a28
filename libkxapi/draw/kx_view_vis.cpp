// How a modelling view draws solids, its lights, and the numbered
// interface's display of a view by name (kx_view_vis.h).
#include "kx_view_vis.h"

#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_view_old.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/draw/kx_view_lookup.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/view_visual.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/layers/layers.h"

namespace {

using kx::draw::caller_width;
using kx::draw::host_width;

using Vis = view_visualization_record;

// Fog values that differ by no more than this count as unchanged in moved(), so a record read out
// and handed back is not refused over rounding.
constexpr double kFogTolerance = 1e-10;
// Host edge modes. With surface type 0 both read as display mode 1; only kEdgeHiddenSurface also
// reads as hidden edge mode 4, and set_visualization writes it for that mode alone.
constexpr int kEdgeHidden = 4, kEdgeHiddenSurface = 6;

int view_type(tag view) {
    int type = 0;
    VIEW_ask_type(view, &type);
    return type;
}

// The view meant (null: the work view), or the status.
int resolve(tag& view) {
    // The reference itself is updated, so the caller's later steps act on the work view rather
    // than on null.
    if (view == NULL_TAG) view = DSS_VIEW_ask_work_view();
    return view == NULL_TAG ? static_cast<int>(KX_VIEW_ERR_NO_WORK_VIEW_FOUND) : 0;
}

// The entity kind is tested before the view type is asked, and each failure has its own status.
int modelling_view(tag view) {
    if (!kx::draw::is_type(view, HOST_TYPE_VIEW)) return KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION;
    if (view_type(view) != HOST_VIEW_TYPE_MODELLING) return KX_VIEW_ERR_DRAFTING_VIEW_INVALID_OPERATION;
    return 0;
}

// ---- The number maps ----

short host_fog_mode(int depth_cue) {
    // Inverse of caller_depth_cue: 2, 3 and 4 become 1, 3 and 2, and 1 becomes 0. The index is not
    // checked here; check_visualization must have limited it to 1 to 4 first.
    static const short kMap[5] = {0, 0, 1, 3, 2};
    return kMap[depth_cue];
}
int caller_depth_cue(int mode) {
    switch (mode) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 3;
        default: return 1;  // 0, 4, 5
    }
}

// Fills the record of a modelling view from the host's settings (the
// caller's numbering); the display mode stays as it was for a surface
// type 0 in an edge mode other than 4 or 6.
void ask_settings(tag view, Vis& r) {
    int surface = 0, edge = 0;
    ES_ask_view_surface_data(view, &surface, &edge);
    VIEW_solid_display_params_t p{};
    VIEW_ask_solid_display_params(view, &p);
    VIEW_fog_t fog{};
    VIEW_ask_fog(view, &fog);
    // Caller's modes are the host's surface types plus one, so surface 2 reads as 3, and
    // set_visualization subtracts the one again. Surface 0 has no shading to report and is mode 1
    // when the edge mode is a hidden one.
    if (surface != 0) r.display_mode = surface + 1;
    else if (edge == kEdgeHidden || edge == kEdgeHiddenSurface) r.display_mode = 1;
    // The caller's 4 is taken by the hidden-surface edge mode, so the host's own hidden edge value
    // 4 is shown as 5. It is tested first and therefore wins even when the edge mode is 6. Values
    // above 4 read as 1.
    if (p.hidden_edges == 4) r.hidden_edge_mode = 5;
    else if (edge == kEdgeHiddenSurface) r.hidden_edge_mode = 4;
    else r.hidden_edge_mode = p.hidden_edges > 4 ? 1 : p.hidden_edges;
    // Off is 2 rather than 0, because 0 in a record means "keep the present setting" when it is
    // written back.
    r.silhouettes = p.silhouettes ? 1 : 2;
    r.smooth_edges = p.smooth_edges ? 1 : 2;
    // The host's 0 is shown as -1 for color and font; check_visualization refuses 0 in both
    // fields, and set_visualization turns -1 back into 0.
    r.smooth_edge_color = p.smooth_color == 0 ? -1 : p.smooth_color;
    r.smooth_edge_font = p.smooth_font == 0 ? -1 : p.smooth_font;
    r.smooth_edge_width = caller_width(p.smooth_width);
    r.depth_cue = caller_depth_cue(fog.mode);
    for (int i = 0; i < 6; ++i) r.fog_values[i] = fog.values[i];
}

int ask_visualization(tag view, Vis* r) {
    return kx::frame(kx::standard, [&] {
        if (!r) return kx::param(2);
        if (int st = resolve(view)) return st;
        if (int st = modelling_view(view)) return st;
        // Nothing is written to the record before this point, so a refusal leaves it as it came.
        // It is not cleared either: where ask_settings leaves the display mode alone, the caller's
        // own value remains.
        ask_settings(view, *r);
        return 0;
    });
}

// Both ends are included, and a value that is not a number gives false.
bool in(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Returns the status of the first field out of range. A 0 is accepted for display mode, hidden
// edges, silhouettes and smooth edges, where it means keep; the depth cue has no such value and
// starts at 1. Passing this check is what makes the table index in host_fog_mode valid.
int check_visualization(const Vis& r) {
    if (r.display_mode < 0 || r.display_mode > 4) return KX_VIEW_ERR_DISPLAY_MODE_SPECIFIED_OUT;
    if (r.hidden_edge_mode < 0 || r.hidden_edge_mode > 5) return KX_VIEW_ERR_HIDDEN_MODE_SPECIFIED_OUT;
    if (r.silhouettes < 0 || r.silhouettes > 2) return KX_VIEW_ERR_SILHOUETTE_MODE_SPECIFIED_OUT;
    if (r.smooth_edges < 0 || r.smooth_edges > 2) return KX_VIEW_ERR_SMOOTH_EDGE_MODE_SPECIFIED;
    if (r.smooth_edge_color < -1 || r.smooth_edge_color > 216 || r.smooth_edge_color == 0)
        return KX_VIEW_ERR_SMOOTH_EDGE_COLOR_SPECIFIED;
    if (r.smooth_edge_font < -1 || r.smooth_edge_font > 7 || r.smooth_edge_font == 0)
        return KX_VIEW_ERR_SMOOTH_EDGE_FONT_SPECIFIED;
    if (r.smooth_edge_width < -1 || r.smooth_edge_width > 2) return KX_VIEW_ERR_SMOOTH_EDGE_WIDTH_SPECIFIED;
    if (r.depth_cue < 1 || r.depth_cue > 4) return KX_VIEW_ERR_DEPTH_CUE_MODE_SPECIFIED;
    const double* f = r.fog_values;
    // Values 2 and 3 are bounded on one side only; a value that is not a
    // number fails every comparison and is refused with its group.
    if (!in(f[0], 0, 1) || !(f[1] >= 0) || !(f[2] <= 1) || !std::isfinite(f[1]) || !std::isfinite(f[2]))
        return KX_VIEW_ERR_FOG_VALUES_1_TO_3;
    // The array counts from 0 and the statuses from 1, so f[5] is value 6. It is tested ahead of
    // values 4 and 5, which decides the status when several are wrong.
    if (!in(f[5], 0, 100)) return KX_VIEW_ERR_FOG_VALUE_6;
    if (!in(f[3], 0, 100)) return KX_VIEW_ERR_FOG_VALUE_4;
    if (!in(f[4], 0, 100)) return KX_VIEW_ERR_FOG_VALUE_5;
    return 0;
}

// Compares the values from index from to index to, both included.
bool moved(const double* a, const double* b, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (std::fabs(a[i] - b[i]) > kFogTolerance) return true;
    return false;
}

// Refuses what the display device cannot show, but only where the record differs from the present
// settings, so writing back what is already set passes. In a user program none of these tests
// apply.
int check_visualization_device(const Vis& r, const Vis& present) {
    if (RTENV_ask_env() == RTENV_KIND_USER_PROGRAM) return 0;
    if (r.display_mode != 0 && r.display_mode != present.display_mode &&
        (r.display_mode == 2 || r.display_mode == 3) && !DSS_DVC_is_shading())
        return KX_VIEW_ERR_HARDWARE_SHADING_UNSUPPORTED_WORKSTATION;
    if (r.hidden_edge_mode != present.hidden_edge_mode && r.hidden_edge_mode == 4 && !DSS_DVC_is_hidden_surface())
        return KX_VIEW_ERR_HIDDEN_SURFACE_UNSUPPORTED_WORKSTATION;
    // With depth cue 1 the fog values are not compared at all, though set_visualization still
    // stores them.
    if (r.depth_cue != 1) {
        const int fog = DSS_DVC_ask_fog();
        if (fog == 0 && r.depth_cue != present.depth_cue) return KX_VIEW_ERR_DEPTH_CUE_MODE_SPECIFIED;
        // Any answer but 1 means the values must match the present ones. For example, a present
        // value 6 of 50 and a requested 60 gives the value 6 status, whatever the other values
        // are.
        if (fog != 1) {
            if (moved(r.fog_values, present.fog_values, 5, 5)) return KX_VIEW_ERR_FOG_VALUE_6_FIXED;
            if (moved(r.fog_values, present.fog_values, 0, 2)) return KX_VIEW_ERR_FOG_VALUES_1_TO_3_FIXED;
            if (moved(r.fog_values, present.fog_values, 3, 4)) return KX_VIEW_ERR_FOG_VALUES_4_5_FIXED;
        }
    }
    return 0;
}

// The order decides the answer: a bad value is reported before a wrong kind of view. Every refusal
// made here comes before the edit starts, so a refused record changes nothing in the view.
int set_visualization(tag view, const Vis* r) {
    return kx::frame(kx::standard, [&] {
        if (!r) return kx::param(2);
        if (int st = resolve(view)) return st;
        if (int st = check_visualization(*r)) return st;
        if (int st = modelling_view(view)) return st;
        Vis present{};  // zeroed: a display mode the host leaves unset stays 0
        ask_settings(view, present);
        if (int st = check_visualization_device(*r, present)) return st;
        return kx::edit_with_tail([&] {
            int surface = 0, edge = 0;
            // The host's raw settings are read again because present holds the caller's numbering,
            // which loses detail: a hidden edge value above 4 reads there as 1. Fields marked keep
            // need the raw value, and the old edge and surface are needed after the change.
            ES_ask_view_surface_data(view, &surface, &edge);
            VIEW_fog_t fog{};
            VIEW_ask_fog(view, &fog);
            VIEW_solid_display_params_t p{};
            VIEW_ask_solid_display_params(view, &p);
            const int new_surface = r->display_mode != 0 ? r->display_mode - 1 : surface;
            // Mode 4 gives edge mode 6, any other nonzero mode gives 4, and 0 keeps the present
            // one. Asking for mode 2 on a view in edge mode 6 therefore takes it out of
            // hidden-surface display.
            const int new_edge = r->hidden_edge_mode == 4 ? kEdgeHiddenSurface
                                 : r->hidden_edge_mode != 0 ? kEdgeHidden
                                                            : edge;
            // Mode 5 goes back to the host's 4, and 1 to 3 pass as they are. Mode 4 is carried by
            // the edge mode alone, so the view's own hidden edge value is kept, as it is for 0;
            // uc6444 reports that value later.
            const int hidden = r->hidden_edge_mode == 5 ? 4
                               : (r->hidden_edge_mode == 0 || r->hidden_edge_mode == 4) ? VIEW_ask_hidden_edges(view)
                                                                                       : r->hidden_edge_mode;
            // 0 keeps the host's value, 1 turns it on and 2 turns it off; smooth edges follow the
            // same rule.
            const int silhouettes = r->silhouettes == 0 ? p.silhouettes : r->silhouettes == 1 ? 1 : 0;
            const int smooth = r->smooth_edges == 0 ? p.smooth_edges : r->smooth_edges == 1 ? 1 : 0;
            // Depth cue and fog values have no keep setting: the record's are written each time,
            // so a caller changing something else should start from a record it has read.
            fog.mode = host_fog_mode(r->depth_cue);
            for (int i = 0; i < 6; ++i) fog.values[i] = r->fog_values[i];
            int changed = 0;
            VIEW_set_true_surf_display(view, new_edge, new_surface, &fog, smooth,
                                       r->smooth_edge_color == -1 ? 0 : r->smooth_edge_color,
                                       r->smooth_edge_font == -1 ? 0 : r->smooth_edge_font,
                                       host_width(r->smooth_edge_width), silhouettes, hidden, &changed);
            // Takes the edge and surface from before the change together with the changed flag, so
            // it has to follow the call that fills that flag.
            DSS_REGEN_edit_attributes(DSS_VIEW_ask_active_vseq_of_tag(view), edge, surface, changed);
            return 0;
        });
    });
}

// ---- Lights ----

int check_view_light(const view_light_record& r) {
    if (r.two_sided_light != 0 && r.two_sided_light != 1) return KX_VIEW_ERR_TWO_SIDED_LIGHT_FIELD;
    // Written as a negated range so that a value that is not a number is refused too.
    if (!(r.shininess >= 0 && r.shininess <= 1)) return KX_VIEW_ERR_SHININESS_FIELD_OUT_RANGE;
    // Must come before the loops below, which index the lights by this count.
    if (r.num_lights < 0 || r.num_lights > KX_VIEW_MAX_LIGHTS) return KX_VIEW_ERR_INVALID_LIGHT_COUNT_ENTERED;
    for (int i = 0; i < r.num_lights; ++i) {
        const light_entry& l = r.lights[i];
        // A name without a terminator inside its field gives n equal to the room and is refused;
        // later calls pass the name on as a C string.
        const std::size_t n = strnlen(l.name, KX_VIEW_LIGHT_NAME_ROOM);
        // An empty name names no light: refused as a bad name.
        if (n == 0 || n >= KX_VIEW_LIGHT_NAME_ROOM) return KX_VIEW_ERR_INVALID_LIGHT_NAME_ENTERED;
        if (l.type < 0 || l.type > 4) return KX_VIEW_ERR_INVALID_LIGHT_TYPE_ENTERED;
        // The mode is checked for types 1, 3 and 4 only; for types 0 and 2 any mode passes.
        if (l.type != 0 && l.type != 2 && l.mode != 0 && l.mode != 1) return KX_VIEW_ERR_INVALID_LIGHT_MODE_ENTERED;
    }
    // Values that are not numbers would reach the host's light source; they
    // are looked at once every name, type and mode has passed.
    for (int i = 0; i < r.num_lights; ++i)
        for (double v : r.lights[i].values)
            if (!std::isfinite(v)) return KX_VIEW_ERR_INVALID_LIGHT_MODE_ENTERED;
    return 0;
}

}  // namespace

KXAPI int KX_VIEW_ask_visualization(tag view, view_visualization_record* record) {
    return ask_visualization(view, record);
}

KXAPI int KX_VIEW_set_visualization(tag view, const view_visualization_record* record) {
    return set_visualization(view, record);
}

// Works in two passes: each light in the record is created or updated by name, then the view's
// links are rebuilt from the same names. All checks on the record are done before the edit begins.
KXAPI int KX_VIEW_set_view_light(tag view, const view_light_record* record) {
    return kx::frame(kx::standard, [&] {
        if (!record) return kx::param(2);
        if (int st = resolve(view)) return st;
        if (int st = check_view_light(*record)) return st;
        return kx::edit_with_tail([&] {
            VIEW_set_hwlit_shininess(view, record->shininess);
            VIEW_set_two_sided_light(view, record->two_sided_light);
            for (int i = 0; i < record->num_lights; ++i) {
                const light_entry& e = record->lights[i];
                HWLIT_light_t h{};
                // 0 means no light has this name, so one is initialized with the entry's type. A
                // light that exists is read first, so whatever is not overwritten below, its type
                // included, stays as it was.
                const unsigned int found = HWLIT_conv_find_light_by_name(e.name);
                if (found == 0) HWLIT_conv_light_initialize(e.name, e.type, &h);
                else ES_read_light_source(found, &h);
                h.mode = e.mode;
                for (int k = 0; k < 6; ++k) h.values[k] = e.values[k];
                if (found == 0) ES_create_light_source(&h);
                else ES_update_light_source(found, &h);
            }
            // Clearing first leaves the view linked to the record's lights alone; a count of 0
            // leaves it with none. Lights dropped from the view are only unlinked here, not
            // deleted. Names are looked up again because the first pass keeps no identifiers.
            ES_clear_light_source_links(view);
            for (int i = 0; i < record->num_lights; ++i)
                if (const unsigned int l = HWLIT_conv_find_light_by_name(record->lights[i].name))
                    ES_link_light_source(view, l);
            return 0;
        });
    });
}

KXAPI int KX_VIEW_ask_view_light(tag view, view_light_record* record) {
    return kx::frame(kx::standard, [&] {
        if (!record) return kx::param(2);
        if (int st = resolve(view)) return st;
        if (int st = modelling_view(view)) return st;
        record->shininess = VIEW_ask_hwlit_shininess(view);
        record->two_sided_light = VIEW_ask_two_sided_light(view);
        int count = 0;
        unsigned int* lights = nullptr;
        ES_read_view_light_sources(view, &count, &lights);
        // The array is still read through lights in the loop below, so held has to live until the
        // loop ends.
        kx::host_ptr<unsigned int> held(lights);
        // This is the host's full count, while the loop fills at most KX_VIEW_MAX_LIGHTS entries;
        // a reader must bound its index by both.
        record->num_lights = count;
        for (int i = 0; i < count && i < KX_VIEW_MAX_LIGHTS; ++i) {
            HWLIT_light_t h{};
            ES_read_light_source(lights[i], &h);
            light_entry& e = record->lights[i];
            // Clearing the field and copying at most one character less than its room leaves a
            // terminator; a longer host name is cut.
            std::memset(e.name, 0, sizeof e.name);
            std::memcpy(e.name, h.name, strnlen(h.name, KX_VIEW_LIGHT_NAME_ROOM - 1));
            e.type = h.type;
            e.mode = h.mode;
            for (int k = 0; k < 6; ++k) e.values[k] = h.values[k];
        }
        return 0;
    });
}

// ---- The numbered interface ----

namespace {

// The view of a C-string name (kx0640_ with context 0); the lookup status.
int view_of_name(const char* name, tag* view) {
    *view = NULL_TAG;
    // A null name and one too long for the counted form get the same status, with the view left
    // null. An empty name is passed on to the lookup with count 0.
    if (!name) return kx::view::kInvalidName;
    counted_name counted{};
    const std::size_t n = strnlen(name, KX_COUNTED_NAME_ROOM);
    if (n >= KX_COUNTED_NAME_ROOM) return kx::view::kInvalidName;
    counted.count = static_cast<int>(n);
    std::memcpy(counted.text, name, n);
    const int context = KX_VIEW_CONTEXT_VIEWS;
    int sequence = 0, current = 0, status = 0;
    kx::view::lookup_name(&counted, &context, view, &sequence, &current, &status);
    return status;
}

// View types that uc6445 refuses with kWrongKind; other types that are not modelling views are
// passed over there without an error.
bool special_type(int type) { return (type >= 0 && type <= 6) || type == 10 || type == 12; }

constexpr int kWrongKind = 3, kBadValue = 31;
// uc6445 treats every style other than shaded and hidden as wire.
constexpr int kStyleWire = 1, kStyleShaded = 4, kStyleHidden = 6;

}  // namespace

KXAPI int uc6444(const char* view_name, int* style, int* depth_cue, int* reserved, int* smooth_edges,
                 int* silhouettes, int* hidden_edges) {
    return kx::guarded([&] {
        tag view = NULL_TAG;
        if (int st = view_of_name(view_name, &view)) return st;
        // Tested after the name, so a bad name is reported first. The outputs are written only at
        // the end, and a refusal leaves them untouched.
        if (!style || !depth_cue || !reserved || !smooth_edges || !silhouettes || !hidden_edges) return kBadValue;
        return kx::frame(kx::no_check, [&] {
            Vis r{};
            // These defaults are the whole answer for a view that is neither a modelling view nor
            // a drafting member. The display mode also matters for a modelling view, since
            // ask_settings may leave it as it is, and the style then comes out as wire.
            r.display_mode = 1;
            r.depth_cue = 1;
            r.hidden_edge_mode = r.silhouettes = r.smooth_edges = 1;
            if (view_type(view) == HOST_VIEW_TYPE_MODELLING) {
                // The modern read of the settings, with its own checks (the
                // session among them): its refusal is the answer.
                if (int st = ask_visualization(view, &r)) return st;
            } else if (VIEW_is_drafting_member(view)) {
                // A drafting member supplies only its edge settings; display mode and depth cue
                // keep the defaults above.
                VIEW_solid_display_params_t p{};
                VIEW_ask_solid_display_params(view, &p);
                r.hidden_edge_mode = p.hidden_edges > 4 ? 1 : p.hidden_edges;
                r.silhouettes = p.silhouettes ? 1 : 2;
                r.smooth_edges = p.smooth_edges ? 1 : 2;
            }
            *depth_cue = r.depth_cue == 1 ? 1 : 2;
            *reserved = 0;
            *smooth_edges = r.smooth_edges;
            *silhouettes = r.silhouettes;
            *hidden_edges = r.hidden_edge_mode;
            // Hidden surface outranks shading: display mode 3 with hidden edge mode 4 gives style
            // 6, not 4. The 4 only marks that style, so the hidden edge value itself is asked from
            // the host. Display modes 2 and 4 come out as wire.
            if (r.hidden_edge_mode == 4) {
                *style = kStyleHidden;
                *hidden_edges = VIEW_ask_hidden_edges(view);
            } else {
                *style = r.display_mode == 3 || r.display_mode == 5 ? kStyleShaded : kStyleWire;
            }
            return 0;
        });
    });
}

// Reads the full record, replaces the fields this interface has arguments for and writes it back,
// so smooth edge color, font, width and the fog values go back as they were read.
KXAPI int uc6445(const char* view_name, int style, int depth_cue, int unused, int smooth_edges, int silhouettes,
                 int hidden_edges) {
    (void)unused;
    return kx::guarded([&] {
        tag view = NULL_TAG;
        if (int st = view_of_name(view_name, &view)) return st;
        const int type = view_type(view);
        if (special_type(type)) return kWrongKind;
        // Succeeds without changing anything; the special types have already been refused above.
        if (type != HOST_VIEW_TYPE_MODELLING) return 0;
        Vis r{};
        if (int st = ask_visualization(view, &r)) return st;
        // The arguments are not checked here: set_visualization refuses those out of range, such
        // as silhouettes 3, and takes 0 as keep.
        r.hidden_edge_mode = hidden_edges;
        r.silhouettes = silhouettes;
        r.smooth_edges = smooth_edges;
        // Only 2 turns the cue on. uc6444 reports modes 2, 3 and 4 alike as 2, so writing its
        // answer back turns mode 3 or 4 into 2.
        r.depth_cue = depth_cue == 2 ? 2 : 1;
        r.display_mode = style == kStyleShaded ? 3 : 1;
        // Has to follow the assignment from hidden_edges, which it replaces: in this style that
        // argument is not used, and the view keeps its own hidden edge value.
        if (style == kStyleHidden) r.hidden_edge_mode = 4;
        return set_visualization(view, &r);
    });
}

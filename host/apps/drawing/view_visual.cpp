// How views draw solids, and lights (host/apps/drawing/view_visual.h).
#include "host/apps/drawing/view_visual.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::view_visual {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;

// Keeps the drawing settings of views and the data of light sources in two tables keyed by tag,
// and answers or changes them through C entry points. An entry point checks its arguments first,
// then reads through a lookup that falls back to defaults, or writes the table and notes the
// change on the object. Surface type and edge mode are held by the view store instead, so the
// setter, the save and the load must handle both places together. Views refer to lights by tag
// only, and links to lights that are gone are filtered out when the links are read. Two part-file
// sections carry the tables, and device settings live apart in a service state that is not saved.
struct Visual {
    int hidden = 1;
    int silhouettes = 0, smooth = 0;
    int color = 0, font = 0, width = 0;
    short fog_mode = 0;
    double fog[6] = {0, 0, 0, 0, 0, 0};
    double shininess = 0.5;
    int two_sided = 0;
    std::vector<tag_t> lights;
};
// A view gets an entry only when something is set on it or loaded for it; queries go through read
// and add none.
host::TagTable<Visual> visuals("view visualization");

// Both ways in, ES_create_light_source and read_lights, refuse an empty name or one over
// HWLIT_NAME_MAX characters, so a stored name and its terminator fit the 40 characters of
// HWLIT_light_t.name. The copies out rely on this.
struct Light {
    std::string name;
    int type = 0, mode = 0;
    double values[6] = {0, 0, 0, 0, 0, 0};
};
host::TagTable<Light> lights("light sources");

// The regenerations list holds the sequence numbers given to DSS_REGEN_edit_attributes, in call
// order and with repeats.
struct Device {
    int shading = 1, hidden_surface = 1, fog = 1;
    std::vector<int> regenerations;
};
Device& device() { return host::service_state<Device>("display device"); }
// Calls device() during static initialisation, ahead of the entry points; the comma expression
// then makes the flag true.
const bool registered = (device(), true);

// Answers the stored settings, or one shared default record for a view without an entry. A query
// therefore neither grows the table nor adds a row to the saved part. The reference may point into
// the table, so copy it before writing to the same view if the old values are still needed.
const Visual& read(tag_t view) {
    static const Visual none{};
    const Visual* v = visuals.find(view);
    return v ? *v : none;
}

// Must run before read, which would answer the defaults for any tag, even one that is not a view.
void need_view(const host::Call& call, tag_t view) { call.live_of_type(view, HOST_TYPE_VIEW); }

// Checks twice: the object must be of the light type, and it must also have a record in the table.
// The reference answered is the stored record, not a copy.
const Light& need_light(const host::Call& call, tag_t light) {
    call.live_of_type(light, HOST_TYPE_LIGHT_SOURCE);
    const Light* l = lights.find(light);
    if (!l) call.fail(HOST_ERR_WRONG_CLASS, "tag %u holds no light", light);
    return *l;
}

// Both ends are allowed: with lo 0 and hi 4, the values 0 and 4 pass while -1 and 5 fail.
void range(const host::Call& call, int v, int lo, int hi, const char* what) {
    if (v < lo || v > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "%s of %d", what, v);
}

// Checks a whole record before any of it is stored.
void check_light(const host::Call& call, const HWLIT_light_t& l) {
    // The scan stops after 40 characters, the size of the name array. A name with no terminator
    // counts as 40, which is over 39 and is refused without reading past the array.
    const std::size_t n = strnlen(l.name, HWLIT_NAME_MAX + 1);
    if (n == 0 || n > HWLIT_NAME_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a light name of %zu characters", n);
    range(call, l.type, 0, 4, "a light type");
    // The mode rule depends on the type: mode 7 passes for type 2 but is refused for type 1.
    if (l.type != 0 && l.type != 2) range(call, l.mode, 0, 1, "a light mode");
    for (double v : l.values)
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a light value that is not finite");
}

// The stored list can still hold tags of lights that have gone, since nothing here edits the views
// when a light goes. Reading links through this filter is what makes such a light disappear from
// them; the order of linking is kept.
std::vector<tag_t> live_links(tag_t view) {
    std::vector<tag_t> out;
    for (tag_t l : read(view).lights)
        if (objects::is_alive(l) && lights.find(l)) out.push_back(l);
    return out;
}

// ---- Part files ----------------------------------------------------------------
//
// "VVIS": one row per view with settings: surface type, edge mode, hidden
// value, silhouettes, smooth edges, colour, font, width (i32 each), fog
// mode (i32) and values (6 reals), shininess (real), two-sided (i32), the
// number of linked lights (u32) and their object numbers (u32 each).
// "VLIT": one row per light: name (text), type, mode (i32), values (6 reals).

void write_visuals(pf::Writer& out, const pf::SaveContext& ctx) {
    // Rows follow the order of ctx.objects, and a view without an entry gets no row.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (visuals.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Visual& v = *visuals.find(t);
        // These two come from the view store because Visual does not hold them. The order of the
        // writes below must match the reads in read_visuals field for field.
        int surface = 0, edge = 0;
        ES_ask_view_surface_data(t, &surface, &edge);
        for (int x : {surface, edge, v.hidden, v.silhouettes, v.smooth, v.color, v.font, v.width,
                      static_cast<int>(v.fog_mode)})
            row.i32(x);
        for (double f : v.fog) row.f64(f);
        row.f64(v.shininess);
        row.i32(v.two_sided);
        // The links are gathered first because their count is written ahead of them. A light that
        // is not written to this file has no object number in it, so its link is left out of both
        // the count and the list.
        std::vector<std::uint32_t> linked;
        for (tag_t l : live_links(t))
            if (ctx.written(l)) linked.push_back(ctx.index(l));
        row.u32(static_cast<std::uint32_t>(linked.size()));
        for (std::uint32_t n : linked) row.u32(n);
    });
}

void read_visuals(pf::Reader& in, pf::LoadContext& ctx) {
    struct Read {
        tag_t view;
        int surface, edge;
        Visual v;
    };
    // Rows are collected here and applied only after the last one is read, so a FormatError part
    // way leaves the table and the view store as they were.
    std::vector<Read> rows;
    // The size is that of a row without lights: nine i32 (36), seven reals (56), then the
    // two-sided flag and the light count (8), 100 bytes in all. Each linked light adds 4.
    pf::read_rows(in, ctx, {"view visualization", 9 * 4 + 7 * 8 + 8, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("visualization of no view");
        // Braces guarantee left-to-right evaluation, so the surface type is read before the edge
        // mode, as written. Function arguments would give no such order.
        Read r{t, row.i32(), row.i32(), {}};
        r.v.hidden = row.i32(), r.v.silhouettes = row.i32(), r.v.smooth = row.i32();
        r.v.color = row.i32(), r.v.font = row.i32(), r.v.width = row.i32();
        r.v.fog_mode = static_cast<short>(row.i32());
        for (double& f : r.v.fog) f = row.f64();
        r.v.shininess = row.f64();
        r.v.two_sided = row.i32();
        const std::uint32_t n = row.u32();
        // Bounds the loop before it starts, so a corrupt count such as 4000000000 is refused
        // instead of being followed.
        if (n > ctx.objects.size()) throw pf::FormatError("too many linked lights");
        // Saved links are object numbers within the file; tag_of turns them into tags of this
        // session. Whether a tag holds a light is left to live_links.
        for (std::uint32_t i = 0; i < n; ++i) r.v.lights.push_back(ctx.tag_of(row.u32()));
        rows.push_back(std::move(r));
    });
    for (Read& r : rows) {
        // Puts the two values back in the view store, the surface type first; the rest goes into
        // the table.
        host::views::set_surface_data(r.view, r.surface, r.edge);
        visuals[r.view] = std::move(r.v);
    }
}

void write_lights(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (lights.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Light& l = *lights.find(t);
        row.str(l.name);
        row.i32(l.type), row.i32(l.mode);
        for (double v : l.values) row.f64(v);
    });
}

void read_lights(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Light>> rows;
    // The size is that of a row with an empty name: 4 for the text, 8 for type and mode, 48 for
    // the six values, 60 bytes in all.
    pf::read_rows(in, ctx, {"light sources", 4 + 8 + 48, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_LIGHT_SOURCE) throw pf::FormatError("light data of no light");
        Light l;
        l.name = row.str();
        l.type = row.i32(), l.mode = row.i32();
        for (double& v : l.values) v = row.f64();
        // Keeps the name and type limits that check_light sets for lights made through the entry
        // points, reported here as a format error.
        if (l.name.empty() || l.name.size() > HWLIT_NAME_MAX || l.type < 0 || l.type > 4)
            throw pf::FormatError("a bad light");
        rows.emplace_back(t, std::move(l));
    });
    for (auto& [t, l] : rows) lights[t] = std::move(l);
}

// The comma chain registers both sections and the light object type, in this order, during static
// initialisation. The four characters of a section must stay as they are for saved parts to be
// found again.
const bool sections_registered = (pf::register_section({{'V', 'V', 'I', 'S'}, write_visuals, read_visuals}),
                                  pf::register_section({{'V', 'L', 'I', 'T'}, write_lights, read_lights}),
                                  host::part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_LIGHT_SOURCE, 0,
                                                                        0, "VLIT"),
                                  true);

}  // namespace

// Takes the values unchecked and leaves the regenerations list alone.
void set_device(int shading, int hidden_surface, int fog) {
    device().shading = shading;
    device().hidden_surface = hidden_surface;
    device().fog = fog;
}
// Refers to the live list, so later calls of DSS_REGEN_edit_attributes show in it; copy it to
// compare before and after.
const std::vector<int>& regenerations() { return device().regenerations; }

}  // namespace host::view_visual

namespace hvv = host::view_visual;

extern "C" {

void VIEW_ask_solid_display_params(unsigned int view, VIEW_solid_display_params_t* params) {
    auto call = HOST_ENTRY(view, params);
    call.need(params);
    hvv::need_view(call, view);
    const hvv::Visual& v = hvv::read(view);
    *params = {v.hidden, v.silhouettes, v.smooth, v.color, v.font, v.width};
}

int VIEW_ask_hidden_edges(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvv::need_view(call, view);
    return hvv::read(view).hidden;
}

void VIEW_ask_fog(unsigned int view, VIEW_fog_t* fog) {
    auto call = HOST_ENTRY(view, fog);
    call.need(fog);
    hvv::need_view(call, view);
    const hvv::Visual& v = hvv::read(view);
    fog->mode = v.fog_mode;
    std::copy(v.fog, v.fog + 6, fog->values);
}

// Every check comes before the first write, so a refused value leaves the settings whole.
// Shininess, two-sided lighting and lights are not arguments and keep their values.
void VIEW_set_true_surf_display(unsigned int view, int edge_mode, int surface_type, const VIEW_fog_t* fog, int smooth,
                                int color, int font, int width, int silhouettes, int hidden_edges, int* changed) {
    auto call = HOST_ENTRY(view, edge_mode, surface_type, hidden_edges);
    call.need(fog, "the fog record"), call.need(changed, "the change answer");
    hvv::need_view(call, view);
    hvv::range(call, edge_mode, 0, 6, "an edge mode");
    hvv::range(call, surface_type, 0, 4, "a surface type");
    hvv::range(call, fog->mode, 0, 5, "a fog mode");
    // Besides being useless for drawing, a NaN would never equal itself, and the comparison below
    // would report a change on every call.
    for (double f : fog->values)
        if (!std::isfinite(f)) call.fail(HOST_ERR_BAD_ARGUMENT, "a fog value that is not finite");
    hvv::range(call, smooth, 0, 1, "a smooth-edge flag");
    // Colour 0 and font 0 are accepted apart from the ranges that start at 1.
    if (color != 0) hvv::range(call, color, 1, 216, "a smooth-edge colour");
    if (font != 0) hvv::range(call, font, 1, 7, "a smooth-edge font");
    hvv::range(call, width, 0, 3, "a smooth-edge width");
    hvv::range(call, silhouettes, 0, 1, "a silhouette flag");
    hvv::range(call, hidden_edges, 0, 5, "a hidden-edge value");
    int old_surface = 0, old_edge = 0;
    // The old pair must be fetched before set_surface_data overwrites it, as *changed is worked
    // out from it.
    ES_ask_view_surface_data(view, &old_surface, &old_edge);
    // A copy, not a reference. Starting next from it carries over the settings this call does not
    // touch. For a new view, edge mode 0, surface type 0, hidden-edge value 1 and zeros elsewhere
    // give *changed 0; hidden-edge value 2 alone gives 1.
    const hvv::Visual before = hvv::read(view);
    hvv::Visual next = before;
    next.hidden = hidden_edges, next.silhouettes = silhouettes, next.smooth = smooth;
    next.color = color, next.font = font, next.width = width;
    next.fog_mode = fog->mode;
    std::copy(fog->values, fog->values + 6, next.fog);
    *changed = old_surface != surface_type || old_edge != edge_mode || before.hidden != next.hidden ||
                       before.silhouettes != next.silhouettes || before.smooth != next.smooth ||
                       before.color != next.color || before.font != next.font || before.width != next.width ||
                       before.fog_mode != next.fog_mode || !std::equal(next.fog, next.fog + 6, before.fog)
                   ? 1
                   : 0;
    hvv::visuals[view] = std::move(next);
    // The order is surface type, then edge mode, the reverse of this function's own arguments;
    // both are ints, so a swap would compile. The store and the note happen even when *changed is
    // 0.
    host::views::set_surface_data(view, surface_type, edge_mode);
    host::parts::note_change(view);
}

// Only the sequence is kept in the list; the old modes and the change flag go no further than the
// entry record.
void DSS_REGEN_edit_attributes(int sequence, int old_edge_mode, int old_surface_type, int changed) {
    HOST_ENTRY(sequence, old_edge_mode, old_surface_type, changed);
    hvv::device().regenerations.push_back(sequence);
}

int DSS_DVC_is_shading(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, hvv::device().shading));
}

int DSS_DVC_is_hidden_surface(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, hvv::device().hidden_surface));
}

int DSS_DVC_ask_fog(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, hvv::device().fog));
}

double VIEW_ask_hwlit_shininess(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvv::need_view(call, view);
    return hvv::read(view).shininess;
}

void VIEW_set_hwlit_shininess(unsigned int view, double shininess) {
    auto call = HOST_ENTRY(view, shininess);
    hvv::need_view(call, view);
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(shininess >= 0 && shininess <= 1)) call.fail(HOST_ERR_BAD_ARGUMENT, "a shininess of %g", shininess);
    hvv::visuals[view].shininess = shininess;
    host::parts::note_change(view);
}

int VIEW_ask_two_sided_light(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvv::need_view(call, view);
    return hvv::read(view).two_sided;
}

void VIEW_set_two_sided_light(unsigned int view, int two_sided) {
    auto call = HOST_ENTRY(view, two_sided);
    hvv::need_view(call, view);
    hvv::range(call, two_sided, 0, 1, "a two-sided flag");
    // A view without an entry gets one here, with the defaults for all its other settings.
    hvv::visuals[view].two_sided = two_sided;
    host::parts::note_change(view);
}

// Searches the work part's objects in turn and compares names exactly, case included. The answer 0
// covers both no such light and no work part, so a caller that must tell them apart asks for the
// work part itself.
unsigned int HWLIT_conv_find_light_by_name(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the name");
    const unsigned int work = CONTEXT_ask_work_part();
    if (work == 0) return 0;
    for (unsigned int t : host::objects::objects_of_part(work)) {
        const hvv::Light* l = hvv::lights.find(t);
        if (l && l->name == name) return t;
    }
    return 0;
}

void HWLIT_conv_light_initialize(const char* name, int type, HWLIT_light_t* light) {
    auto call = HOST_ENTRY_TEXT(name, type, light);
    call.need(name, "the name"), call.need(light, "the light");
    const std::size_t n = strnlen(name, HWLIT_NAME_MAX + 1);
    if (n == 0 || n > HWLIT_NAME_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a light name of %zu characters", n);
    hvv::range(call, type, 0, 4, "a light type");
    *light = HWLIT_light_t{};
    // Copies n characters without the terminator; clearing the record just before supplies it, as
    // n is at most 39. For the same reason name must not point into *light.
    std::memcpy(light->name, name, n);
    light->type = type;
    light->mode = 1;
    const double values[6] = {1, 1, 1, 0, 0, -1};
    std::copy(values, values + 6, light->values);
}

unsigned int ES_create_light_source(const HWLIT_light_t* light) {
    auto call = HOST_ENTRY(light);
    call.need(light, "the light");
    hvv::check_light(call, *light);
    // Runs after check_light, which has made sure the name ends within its array, as the search
    // needs. Without a work part it answers 0 and the test below raises the error.
    if (HWLIT_conv_find_light_by_name(light->name) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a light named %s exists", light->name);
    const unsigned int work = CONTEXT_ask_work_part();
    if (work == 0) call.fail(HOST_ERR_DEAD_TAG, "no work part");
    const unsigned int t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LIGHT_SOURCE, 0, work});
    hvv::Light& l = hvv::lights[t];
    l.name = light->name;
    l.type = light->type, l.mode = light->mode;
    std::copy(light->values, light->values + 6, l.values);
    return t;
}

void ES_update_light_source(unsigned int light, const HWLIT_light_t* light_data) {
    auto call = HOST_ENTRY(light, light_data);
    call.need(light_data, "the light");
    const hvv::Light& present = hvv::need_light(call, light);
    // The caller's name and type are ignored: the stored ones replace them in a copy before the
    // check. So the name passed in may be blank, and the mode is judged by the light's real type.
    // Mode 7 for a stored type 2 is accepted even if the caller's record says type 1.
    HWLIT_light_t check = *light_data;
    std::memcpy(check.name, present.name.c_str(), present.name.size() + 1);
    check.type = present.type;
    hvv::check_light(call, check);
    hvv::Light& l = hvv::lights[light];
    l.mode = light_data->mode;
    std::copy(light_data->values, light_data->values + 6, l.values);
    host::parts::note_change(light);
}

void ES_read_light_source(unsigned int light, HWLIT_light_t* light_data) {
    auto call = HOST_ENTRY(light, light_data);
    call.need(light_data, "the light");
    const hvv::Light& l = hvv::need_light(call, light);
    *light_data = HWLIT_light_t{};
    // The terminator comes from clearing the record, as the stored name has at most 39 characters.
    std::memcpy(light_data->name, l.name.c_str(), l.name.size());
    light_data->type = l.type, light_data->mode = l.mode;
    std::copy(l.values, l.values + 6, light_data->values);
}

void ES_clear_light_source_links(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvv::need_view(call, view);
    // With no links stored, returns without making an entry or noting a change. The raw list is
    // tested, so links to lights that are gone are cleared as well.
    if (hvv::read(view).lights.empty()) return;
    hvv::visuals[view].lights.clear();
    host::parts::note_change(view);
}

void ES_link_light_source(unsigned int view, unsigned int light) {
    auto call = HOST_ENTRY(view, light);
    hvv::need_view(call, view);
    hvv::need_light(call, light);
    // Taken only after both tags are checked, since the lookup makes an entry for a view that has
    // none.
    std::vector<unsigned int>& linked = hvv::visuals[view].lights;
    if (std::find(linked.begin(), linked.end(), light) == linked.end()) linked.push_back(light);
    host::parts::note_change(view);
}

// The caller owns the array answered. Both outputs are set to empty before the links are gathered,
// so a view with no live lights gives 0 and null with nothing to free.
void ES_read_view_light_sources(unsigned int view, int* count, unsigned int** lights) {
    auto call = HOST_ENTRY(view, count, lights);
    call.need(count), call.need(lights);
    hvv::need_view(call, view);
    *count = 0;
    *lights = nullptr;
    const std::vector<unsigned int> linked = hvv::live_links(view);
    if (linked.empty()) return;
    // The outputs are filled only after the block is allocated and copied, so they never describe
    // a half-made array.
    auto* out = static_cast<unsigned int*>(SM_alloc(linked.size() * sizeof(unsigned int)));
    std::copy(linked.begin(), linked.end(), out);
    *lights = out;
    *count = static_cast<int>(linked.size());
}

}  // extern "C"

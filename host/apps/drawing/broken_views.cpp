// Broken views (broken_views.h).
#include "host/apps/drawing/broken_views.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// Positions are kept as entered rather than as sheet coordinates, so place can work the result out
// again from the views as they stand. The defaults (target 0, shift 0) are what
// DMV_create_break_view leaves in a new region.
struct Region {
    tag_t primary = 0;
    int kind = 0;
    double gap = 0;
    tag_t target = 0;
    int shift = 0;
};
// Keyed by the region's own tag, never by the primary view's. An entry here is what makes a view a
// break region; its view type is not consulted.
host::TagTable<Region> regions("break regions");

// A dead tag answers null even if the table still holds an entry for it.
const Region* find(tag_t v) { return objects::is_alive(v) ? regions.find(v) : nullptr; }

// The final dereference relies on call.fail not returning. The result refers to the table's own
// entry, not to a copy.
const Region& need_region(const Call& call, tag_t v) {
    call.live_of_type(v, HOST_TYPE_VIEW);
    const Region* r = find(v);
    if (!r) call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a break region", v);
    return *r;
}

std::vector<tag_t> all_regions() {
    std::vector<tag_t> out;
    // The order of live_objects becomes the order of the list that VIEW_ask_breaks hands out.
    for (tag_t t : objects::live_objects())
        if (objects::require(t).type == HOST_TYPE_VIEW && regions.find(t)) out.push_back(t);
    return out;
}

// The view a region is placed against (its primary view for target 0).
tag_t against(const Region& r) { return r.target != 0 && objects::is_alive(r.target) ? r.target : r.primary; }

// The sheet box of a view: x min, x max, y min, y max.
std::array<double, 4> sheet_box(tag_t v) {
    // The clip is relative to the reference point and in view units, hence the scale. With
    // reference x 100, scale 0.5 and clip x from -20 to 60, the box runs from 90 to 130.
    double ref[2], clip[4];
    DMV_ask_drawing_reference_pt(v, ref);
    VIEW_ask_xy_clip(v, clip);
    const double s = view_scale_of(v);
    return {ref[0] + s * clip[0], ref[0] + s * clip[1], ref[1] + s * clip[2], ref[1] + s * clip[3]};
}

// Moves the view by the distance between where its box edge is and where it should be, so a second
// call with nothing else changed leaves it in place. Kind 0 and a region with neither a live
// target nor a live primary view are left alone.
void place(tag_t v, const Region& r) {
    if (r.kind == 0) return;
    const tag_t t = against(r);
    if (!objects::is_alive(t)) return;
    const auto tb = sheet_box(t), rb = sheet_box(v);
    double ref[2], tref[2];
    DMV_ask_drawing_reference_pt(v, ref);
    DMV_ask_drawing_reference_pt(t, tref);
    // The height is taken from reference point to reference point, not from the boxes. A shift of
    // 250 raises the region by 2.5 sheet units.
    double to[2] = {ref[0], tref[1] + r.shift / 100.0};
    // With the target's right edge at 100, gap 10 and the region's left edge at 130, the reference
    // point moves by -20 and the left edge lands at 110. Kind 2 mirrors this with the target's
    // left edge and the region's right one.
    if (r.kind == 1) to[0] = ref[0] + (tb[1] + r.gap - rb[0]);
    else to[0] = ref[0] + (tb[0] - r.gap - rb[1]);
    DMV_relocate_view(v, to);
}

// Changes nothing, so callers can run it before they store or create anything. Creation passes v
// and target as 0 and so stops before the target checks.
void check_position(const Call& call, tag_t v, const Region& now, int kind, double gap, int target, int r1, int r2) {
    if (kind < 0 || kind > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "position kind %d", kind);
    // The finite test is needed as well, since a NaN gap would pass the comparison with 0.
    if (!std::isfinite(gap) || gap < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "gap %g", gap);
    if (r1 != 0 || r2 != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved values %d %d", r1, r2);
    if (target == 0) return;
    const tag_t t = static_cast<tag_t>(target);
    const Region* tr = objects::is_alive(t) ? regions.find(t) : nullptr;
    if (!tr || tr->primary != now.primary || t == v)
        call.fail(HOST_ERR_BAD_ARGUMENT, "target %u is no other region of view %u", t, now.primary);
    // No cycle: the target's chain of targets must not come back here.
    for (tag_t at = t; at != 0;) {
        // If B is already placed against A, putting A against B walks from B to A and is refused
        // here. The walk ends at a region with target 0.
        if (at == v) call.fail(HOST_ERR_BAD_ARGUMENT, "region %u would be placed against itself", v);
        const Region* r = regions.find(at);
        at = r ? r->target : 0;
    }
}

// ---- part files ----------------------------------------------------------------
//
// "BRKV": one row per break region: primary view (object), kind i32, gap,
// target (object), shift i32.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (regions.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // A primary view or target that has died is written as 0; for a target that means the
        // primary view, the same choice against makes.
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        // The fields must be written in the order and widths read_section takes them.
        const Region& r = *regions.find(t);
        object(r.primary);
        row.i32(r.kind);
        row.f64(r.gap);
        object(r.target);
        row.i32(r.shift);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and entered in the table only once all have been read, so a
    // FormatError midway leaves the table as it was.
    std::vector<std::pair<tag_t, Region>> read;
    pf::read_rows(in, ctx, {"break region rows", 4 + 4 + 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("a break region of no view");
        Region r;
        r.primary = pf::fields::get_object(row, ctx, "a region's primary view");
        r.kind = row.i32();
        r.gap = row.f64();
        r.target = pf::fields::get_object(row, ctx, "a region's target");
        r.shift = row.i32();
        if (r.kind < 0 || r.kind > 2 || !std::isfinite(r.gap)) throw pf::FormatError("a break position");
        read.emplace_back(t, r);
    });
    for (auto& [t, r] : read) regions[t] = r;
}

// The comma expression gives the registration call a value, so it runs while the globals are
// initialised, without an explicit call.
const bool section_registered = (pf::register_section({{'B', 'R', 'K', 'V'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

unsigned int DMV_create_break_view(unsigned int view, int count, const unsigned int* curves,
                                   const unsigned char* flags, const unsigned char* second, unsigned int anchor,
                                   int kind, double gap, int r1, int r2, int r3, unsigned int* named) {
    auto call = HOST_ENTRY(view, count, anchor, kind);
    call.need(named, "the named curve");
    *named = 0;
    call.live_of_type(view, HOST_TYPE_VIEW);
    // The find test keeps a region from serving as the primary view of further regions.
    if (VIEW_is_drafting_member(view) == 0 || !hdw::has_geometry(view) || hdw::find(view))
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is no primary member view", view);
    if (count <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    call.need(curves, "the curves");
    call.need(flags, "the flags");
    call.need(second, "the second flags");
    if (anchor != 0) call.live_of_type(anchor, HOST_TYPE_POINT);
    if (r1 != 0 || r2 != 0 || r3 != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved arguments");
    hdw::Region r;
    r.primary = view;
    hdw::check_position(call, 0, r, kind, gap, 0, 0, 0);
    int code = 0;
    // A scripted status ends the call before any view has been made.
    if (call.status(code)) return 0;
    const unsigned int region = hdw::copy_member_view_as(view, HOST_VIEW_TYPE_BREAK_REGION, "BREAK");
    const int reason = DMV_set_arbitrary_boundary(region, count, curves, flags, 0, named, 1);
    if (reason != 0) {
        // The copy already exists at this point, so it is destroyed before the error is raised;
        // otherwise a refused chain would leave a stray view.
        hob::destroy(region);
        call.fail(HOST_ERR_BAD_ARGUMENT, "the region's curves fail (%d)", reason);
    }
    if (anchor != 0) DMV_set_anchor_point(region, anchor);
    r.kind = kind;
    r.gap = gap;
    hdw::regions[region] = r;
    // Comes after the boundary is set because place reads the region's clip box.
    hdw::place(region, r);
    host::parts::note_change(region);
    return region;
}

void VIEW_ask_breaks(unsigned int view, int* count, unsigned int** list) {
    auto call = HOST_ENTRY(view);
    call.need(count, "the count");
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (list) *list = nullptr;
    std::vector<unsigned int> out;
    const bool is_region = hdw::find(view) != nullptr;
    for (unsigned int t : hdw::all_regions()) {
        const hdw::Region& r = *hdw::regions.find(t);
        // A region placed against the primary view has target 0, so it is found through primary
        // only. For a region, just those naming it directly are listed, not those further down the
        // chain.
        if (is_region ? r.target == view : r.primary == view) out.push_back(t);
    }
    *count = static_cast<int>(out.size());
    // The array comes from SM_alloc and passes to the caller; with nothing to list, *list stays
    // null.
    if (list && !out.empty()) {
        *list = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
        std::copy(out.begin(), out.end(), *list);
    }
}

unsigned int VIEW_ask_primary_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Region* r = hdw::find(view);
    // A region whose primary view has died answers 0, like a view that is no region.
    return r && hob::is_alive(r->primary) ? r->primary : 0;
}

int VIEW_is_broken(unsigned int view) {
    auto call = HOST_ENTRY(view);
    // Tag 0 answers 0 here instead of reaching the live-object check.
    if (view == 0) return 0;
    call.live_of_type(view, HOST_TYPE_VIEW);
    for (unsigned int t : hdw::all_regions())
        if (hdw::regions.find(t)->primary == view) return 1;
    return 0;
}

void VIEW_ask_break_position(unsigned int region, int* kind, double* gap, int* target, int* shift, int* r1, int* r2) {
    auto call = HOST_ENTRY(region);
    for (const void* p : {static_cast<const void*>(kind), static_cast<const void*>(gap),
                          static_cast<const void*>(target), static_cast<const void*>(shift),
                          static_cast<const void*>(r1), static_cast<const void*>(r2)})
        call.need(p, "an output");
    // The target is reported as stored, even if it has died and place would fall back to the
    // primary view.
    const hdw::Region& r = hdw::need_region(call, region);
    *kind = r.kind, *gap = r.gap, *target = static_cast<int>(r.target), *shift = r.shift, *r1 = 0, *r2 = 0;
}

// Only stores the position; the view itself moves when DMV_update_view_location is called.
void VIEW_set_break_position(unsigned int region, int kind, double gap, int target, int shift, int r1, int r2) {
    auto call = HOST_ENTRY(region, kind, target, shift);
    const hdw::Region& now = hdw::need_region(call, region);
    hdw::check_position(call, region, now, kind, gap, target, r1, r2);
    // Works on a copy, so the table entry changes in one assignment after every check has passed.
    hdw::Region r = now;
    r.kind = kind, r.gap = gap, r.target = static_cast<unsigned int>(target), r.shift = shift;
    hdw::regions[region] = r;
    host::parts::note_change(region);
}

void DMV_update_arbitrary_boundary(unsigned int region) {
    auto call = HOST_ENTRY(region);
    // Called for its checks alone; the stored position plays no part in recomputing the geometry.
    hdw::need_region(call, region);
    hdw::recompute_member_view(region);
}

void DMV_update_view_location(unsigned int region) {
    auto call = HOST_ENTRY(region);
    const hdw::Region& r = hdw::need_region(call, region);
    hdw::place(region, r);
    host::parts::note_change(region);
}

}  // extern "C"

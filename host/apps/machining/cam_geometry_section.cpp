// The part file's section "CAMG": the manufacturing geometry of the part's
// operations and geometry groups (cam_geometry_store.h).
//
//   one row per object with geometry (part_file.h's rows; never the part);
//   object numbers are u32, kNone (0xFFFFFFFF) for an entity the file does
//   not hold (the item stays; it is of no entity when read):
//     u32 n            boundaries, then per boundary:
//       u32 handle, i32 kind, i32 material side, i32 plane type,
//       f64 x 3 origin, f64 x 3 normal, i32 tool position, f64 stock,
//       u8 ignore islands, application data (below), u32 face (kNone for
//       a boundary of curves)
//       u32 m          items, then per item: u32 handle, u32 entity (an
//                      edge or curve), u32 island (0 the chain), its
//                      application data
//     u32 k            geometry items, then per item: u32 handle, i32 kind,
//                      u32 entity (a body, face or point), its application
//                      data
//   application data of a boundary or its item: u8 0, or u8 1 then u8 has
//   stock, f64 stock, u8 has tool position, i32 tool position, u8 has
//   tolerances, f64 intol, f64 outtol; of a geometry item: u8 0, or u8 1
//   then u8 has depth, f64 depth.
// Handles are kept; a handle that a live boundary or item of the session
// holds already (another part's) is given a new one. A row of an object
// that carries no geometry of a kind, values out of the ranges the
// routines take, a handle 0 or given twice, an entity of another kind than
// the geometry takes, more than the row's bytes or bytes left over make the
// file corrupt.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"

namespace host::cam::geometry {
namespace {

namespace pf = host::part_file;
constexpr std::uint32_t kNoEntity = 0xFFFFFFFFu;
// The most boundaries, items of a boundary and geometry items a row holds.
constexpr std::uint32_t kMaxSavedRecords = 1u << 20;

std::uint32_t entity_number(const pf::SaveContext& ctx, tag_t t) {
    if (t == 0 || !objects::is_alive(t) || !ctx.written(t)) return kNoEntity;
    return ctx.index(t);
}

void write_app(pf::Writer& out, bool has, const BND_app_data_t& a) {
    out.u8(has ? 1 : 0);
    if (!has) return;
    out.u8(a.has_stock);
    out.f64(a.stock);
    out.u8(a.has_tool_position);
    out.i32(a.tool_position);
    out.u8(a.has_tolerances);
    out.f64(a.intol);
    out.f64(a.outtol);
}
void write_geom_app(pf::Writer& out, bool has, const CAMGEOM_app_data_t& a) {
    out.u8(has ? 1 : 0);
    if (!has) return;
    out.u8(a.has_depth);
    out.f64(a.depth);
}
void write_point(pf::Writer& out, const double p[3]) {
    for (int i = 0; i < 3; ++i) out.f64(p[i]);
}

void write_geometry(pf::Writer& row, const pf::SaveContext& ctx, const Geometry& g) {
    row.u32(static_cast<std::uint32_t>(g.boundaries.size()));
    for (const Boundary& b : g.boundaries) {
        row.u32(b.handle);
        row.i32(b.kind);
        row.i32(b.material_side);
        row.i32(b.plane_type);
        write_point(row, b.origin);
        write_point(row, b.normal);
        row.i32(b.tool_position);
        row.f64(b.stock);
        row.u8(b.ignore_islands ? 1 : 0);
        write_app(row, b.has_app, b.app);
        row.u32(entity_number(ctx, b.face));
        row.u32(static_cast<std::uint32_t>(b.items.size()));
        for (const BoundaryItem& it : b.items) {
            row.u32(it.handle);
            row.u32(entity_number(ctx, it.entity));
            row.u32(static_cast<std::uint32_t>(it.island));
            write_app(row, it.has_app, it.app);
        }
    }
    row.u32(static_cast<std::uint32_t>(g.items.size()));
    for (const GeomItem& it : g.items) {
        row.u32(it.handle);
        row.i32(it.kind);
        row.u32(entity_number(ctx, it.entity));
        write_geom_app(row, it.has_app, it.app);
    }
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) {
        const Geometry* g = store().find(ctx.objects[i]);
        any = g && !g->empty();
    }
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Geometry* g = store().find(t);
        if (!g || g->empty() || !is_cam_object(t)) return;
        write_geometry(row, ctx, *g);
    });
}

// ---- reading ----

bool read_flag(pf::Reader& in, const char* what) {
    const std::uint8_t v = in.u8();
    if (v > 1) throw pf::FormatError(what);
    return v == 1;
}
void read_point(pf::Reader& in, double p[3]) {
    for (int i = 0; i < 3; ++i) {
        p[i] = in.f64();
        if (!std::isfinite(p[i])) throw pf::FormatError("a point or direction that is no number");
    }
}
bool read_app(pf::Reader& in, BND_app_data_t& a) {
    if (!read_flag(in, "an application data flag other than 0 or 1")) return false;
    a.has_stock = in.u8();
    a.stock = in.f64();
    a.has_tool_position = in.u8();
    a.tool_position = in.i32();
    a.has_tolerances = in.u8();
    a.intol = in.f64();
    a.outtol = in.f64();
    if (!app_data_ok(a)) throw pf::FormatError("boundary application data out of range");
    return true;
}
bool read_geom_app(pf::Reader& in, CAMGEOM_app_data_t& a, int kind) {
    if (!read_flag(in, "an application data flag other than 0 or 1")) return false;
    a.has_depth = in.u8();
    a.depth = in.f64();
    if (!geom_app_data_ok(a, kind)) throw pf::FormatError("geometry application data out of range");
    return true;
}
std::uint32_t read_count(pf::Reader& in, std::size_t min_each, const char* what) {
    const std::uint32_t n = in.u32();
    if (n > kMaxSavedRecords || static_cast<std::uint64_t>(n) * min_each > in.left()) throw pf::FormatError(what);
    return n;
}
tag_t read_entity(pf::Reader& in, const pf::LoadContext& ctx) {
    const std::uint32_t n = in.u32();
    return n == kNoEntity ? 0 : ctx.tag_of(n);
}
bool solid_of(tag_t t, int subtype) {
    const objects::Object* o = objects::find(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == subtype;
}
bool curve_or_edge(tag_t t) {
    const objects::Object* o = objects::find(t);
    if (!o) return false;
    return o->type == HOST_TYPE_LINE || o->type == HOST_TYPE_ARC || o->type == HOST_TYPE_CONIC ||
           o->type == HOST_TYPE_SPLINE || (o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE);
}
bool takes_entity(int kind, tag_t t) {
    if (t == 0) return true;
    switch (kind) {
        case CAM_GEOM_PART:
        case CAM_GEOM_BLANK:
        case CAM_GEOM_CHECK: return solid_of(t, HOST_SUBTYPE_BODY) || solid_of(t, HOST_SUBTYPE_FACE);
        case CAM_GEOM_FLOOR: return solid_of(t, HOST_SUBTYPE_FACE);
        case CAM_GEOM_HOLES: {
            const objects::Object* o = objects::find(t);
            return solid_of(t, HOST_SUBTYPE_FACE) || (o && o->type == HOST_TYPE_POINT);
        }
        default: return false;
    }
}

// Handles a file may keep: a session hands them out from 1 up, and
// one that took the counter to its end would leave no handle for the
// session's next append.
constexpr std::uint32_t kLastFileHandle = 0x7FFFFFFFu;

void note_handle(std::set<std::uint32_t>& seen, std::uint32_t h) {
    if (h == 0 || h > kLastFileHandle) throw pf::FormatError("a geometry handle out of range");
    if (!seen.insert(h).second) throw pf::FormatError("a geometry handle given twice");
}

Geometry read_geometry(pf::Reader& in, const pf::LoadContext& ctx, OM_class_t cls, std::set<std::uint32_t>& seen) {
    Geometry g;
    const std::uint32_t nb = read_count(in, 4 * 7 + 8 * 7 + 2, "a count of boundaries the row cannot hold");
    for (std::uint32_t i = 0; i < nb; ++i) {
        Boundary b;
        b.handle = in.u32();
        note_handle(seen, b.handle);
        b.kind = in.i32();
        if (!boundary_kind_of_class(cls, b.kind)) throw pf::FormatError("a boundary of a kind its object does not carry");
        b.material_side = in.i32();
        b.plane_type = in.i32();
        read_point(in, b.origin);
        read_point(in, b.normal);
        b.tool_position = in.i32();
        b.stock = in.f64();
        if ((b.material_side != BND_MATERIAL_INSIDE && b.material_side != BND_MATERIAL_OUTSIDE) ||
            (b.plane_type != BND_PLANE_OWN && b.plane_type != BND_PLANE_USER) || b.tool_position < BND_TOOL_ON ||
            b.tool_position > BND_TOOL_PAST || !std::isfinite(b.stock) || b.stock < 0 || b.stock > 1000)
            throw pf::FormatError("boundary data out of range");
        const double nl = std::sqrt(b.normal[0] * b.normal[0] + b.normal[1] * b.normal[1] + b.normal[2] * b.normal[2]);
        if (std::fabs(nl - 1) > 1e-6) throw pf::FormatError("a boundary's normal that is no unit vector");
        b.ignore_islands = read_flag(in, "an ignore-islands flag other than 0 or 1");
        b.has_app = read_app(in, b.app);
        b.face = read_entity(in, ctx);
        if (b.face != 0 && !solid_of(b.face, HOST_SUBTYPE_FACE)) throw pf::FormatError("a boundary's face that is no face");
        const std::uint32_t ni = read_count(in, 13, "a count of boundary items the row cannot hold");
        for (std::uint32_t j = 0; j < ni; ++j) {
            BoundaryItem it;
            it.handle = in.u32();
            note_handle(seen, it.handle);
            it.entity = read_entity(in, ctx);
            if (it.entity != 0 && !curve_or_edge(it.entity)) throw pf::FormatError("a boundary item of no edge or curve");
            const std::uint32_t island = in.u32();
            if (island > ni) throw pf::FormatError("a boundary item of an island beyond its items");
            it.island = static_cast<int>(island);
            it.has_app = read_app(in, it.app);
            b.items.push_back(it);
        }
        g.boundaries.push_back(std::move(b));
    }
    const std::uint32_t ng = read_count(in, 13, "a count of geometry items the row cannot hold");
    for (std::uint32_t i = 0; i < ng; ++i) {
        GeomItem it;
        it.handle = in.u32();
        note_handle(seen, it.handle);
        it.kind = in.i32();
        if (!list_kind_of_class(cls, it.kind)) throw pf::FormatError("a geometry item of a kind its object does not carry");
        it.entity = read_entity(in, ctx);
        if (!takes_entity(it.kind, it.entity)) throw pf::FormatError("a geometry item of an entity its kind does not take");
        it.has_app = read_geom_app(in, it.app, it.kind);
        g.items.push_back(it);
    }
    if (g.empty()) throw pf::FormatError("a geometry row of no geometry");
    return g;
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Geometry>> rows;
    std::set<std::uint32_t> seen;
    pf::read_rows(in, ctx, {"manufacturing geometry", 8 + 8, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        if (!is_tagged_class(o.cls)) throw pf::FormatError("manufacturing geometry of no manufacturing object");
        rows.emplace_back(t, read_geometry(row, ctx, o.cls, seen));
        if (!row.done()) throw pf::FormatError("a geometry row with bytes left over");
    });
    // Handles: kept, unless the session holds them already; those are
    // given new ones once the kept ones are noted (so that a new one is
    // none the file keeps).
    std::vector<std::pair<std::uint32_t*, tag_t>> all;
    for (auto& [t, g] : rows) {
        for (Boundary& b : g.boundaries) {
            all.emplace_back(&b.handle, t);
            for (BoundaryItem& it : b.items) all.emplace_back(&it.handle, t);
        }
        for (GeomItem& it : g.items) all.emplace_back(&it.handle, t);
    }
    std::vector<bool> taken(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) taken[i] = handle_in_use(*all[i].first);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!taken[i]) take_handle(*all[i].first, all[i].second);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!taken[i]) continue;
        *all[i].first = take_handle(*all[i].first, all[i].second);
        if (*all[i].first == 0) throw pf::FormatError("no geometry handles are left");
    }
    for (auto& [t, g] : rows) store()[t] = std::move(g);
    // The objects' rows come with section "CAMS", which may come later.
    std::vector<tag_t> owners;
    for (const auto& row : rows) owners.push_back(row.first);
    ctx.after_sections([owners] {
        for (tag_t t : owners)
            if (!find_row(t)) return "manufacturing geometry of an object without its manufacturing row";
        return static_cast<const char*>(nullptr);
    });
}

const bool registered = (pf::register_section({{'C', 'A', 'M', 'G'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::cam::geometry

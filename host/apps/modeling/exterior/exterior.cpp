// The exterior service (host/apps/modeling/exterior/exterior.h).
#include "host/apps/modeling/exterior/exterior.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/rays.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;
namespace hk = host::kernel;
using Vec = std::array<double, 3>;

constexpr const char* kExteriorKind = "LINKED_EXTERIOR";
constexpr const char* kRegionKind = "EXTRACT_REGION";

// ---- state ----
struct Exterior {
    std::vector<tag_t> bodies;
    std::vector<int> body_data;
    std::vector<tag_t> faces;
    std::vector<int> face_body_index;
    int group_flag = 0;
    std::uint8_t mass_props_flag = 0, option_1 = 0, option_2 = 0;
    std::vector<tag_t> regions, groups;
    std::vector<double> mass;  // XX_NUM_MASS_PROPS values, or none
};
struct Region {
    tag_t owner = 0;
    std::vector<tag_t> faces;  // face objects
    bool follows = true;
};
host::TagTable<Exterior>& exteriors() {
    static auto* const t = new host::TagTable<Exterior>("linked exteriors");
    return *t;
}
host::TagTable<Region>& regions() {
    static auto* const t = new host::TagTable<Region>("extract regions");
    return *t;
}
std::vector<tag_t>& doomed() { return host::model_state<std::vector<tag_t>>("regions to delete"); }
const bool registered = (exteriors(), regions(), doomed(), true);

const Exterior* exterior_of(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kExteriorKind ? exteriors().find(feature) : nullptr;
}
const Region* region_of(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kRegionKind ? regions().find(feature) : nullptr;
}
const Exterior& need_exterior(const Call& call, tag_t feature) {
    call.live(feature);
    const Exterior* e = exterior_of(feature);
    if (!e) call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no linked exterior", feature);
    return *e;
}

template <class T>
T* sm_copy(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// ---- geometry of the rays ----
Vec unit(Vec v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Two unit vectors across the direction.
std::pair<Vec, Vec> across(const Vec& d) {
    const Vec seed = std::abs(d[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
    const Vec u = unit(cross(d, seed));
    return {u, cross(d, u)};
}

// The finest grid: at most this many rays across a box's side (or half
// round the sphere), however fine the resolution.
constexpr int kMostAcross = 64;

struct Scene {
    std::vector<int> bodies;       // kernel bodies (all that hide)
    std::vector<std::array<double, 6>> boxes;
    std::array<double, 6> all{};   // the box about them all
};

Scene scene_of(const XX_vis_info_t& info) {
    Scene s;
    bool first = true;
    for (int i = 0; i < info.n_bodies; ++i) {
        const int body = info.bodies[i].body ? hk::entity_of(info.bodies[i].body) : 0;
        if (body == 0) continue;
        s.bodies.push_back(body);
        s.boxes.push_back(hk::body_box(body));
        const auto& b = s.boxes.back();
        for (int k = 0; k < 3; ++k) {
            s.all[k] = first ? b[k] : std::min(s.all[k], b[k]);
            s.all[k + 3] = first ? b[k + 3] : std::max(s.all[k + 3], b[k + 3]);
        }
        first = false;
    }
    return s;
}

// Parallel rays along d covering each box on a grid of the spacing, each
// starting outside the box about all bodies.
void grid_rays(const Scene& s, const Vec& d, double spacing, std::vector<hk::Ray>& out) {
    const auto [u, v] = across(d);
    const Vec lo{s.all[0], s.all[1], s.all[2]}, hi{s.all[3], s.all[4], s.all[5]};
    const double reach = std::sqrt(dot({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]},
                                       {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]})) + 1.0;
    const Vec mid{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    for (const auto& b : s.boxes) {
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (int c = 0; c < 8; ++c) {
            const Vec p{b[(c & 1) ? 3 : 0], b[(c & 2) ? 4 : 1], b[(c & 4) ? 5 : 2]};
            u0 = std::min(u0, dot(p, u));
            u1 = std::max(u1, dot(p, u));
            v0 = std::min(v0, dot(p, v));
            v1 = std::max(v1, dot(p, v));
        }
        // Clamped before the conversion: a box far larger than the spacing
        // gives more starts than an int holds.
        const auto across = [&](double extent) {
            return static_cast<int>(std::clamp(std::ceil(extent / spacing), 1.0, double(kMostAcross)));
        };
        const int nu = across(u1 - u0);
        const int nv = across(v1 - v0);
        const double su = (u1 - u0) / nu, sv = (v1 - v0) / nv;
        // Where the plane of starts lies along d: behind everything.
        const double back = dot(mid, d) - reach;
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                const double a = u0 + (i + 0.5) * su, c = v0 + (j + 0.5) * sv;
                hk::Ray r;
                for (std::size_t k = 0; k < 3; ++k) r.from[k] = a * u[k] + c * v[k] + back * d[k];
                r.along = d;
                out.push_back(r);
            }
    }
}

// Rays from every direction about the point, aimed at it, so spaced that
// neighbours lie `spacing` apart on the sphere that holds the bodies.
void point_rays(const Scene& s, const Vec& point, double spacing, std::vector<hk::Ray>& out) {
    double radius = 0;
    for (int c = 0; c < 8; ++c) {
        const Vec p{s.all[(c & 1) ? 3 : 0] - point[0], s.all[(c & 2) ? 4 : 1] - point[1],
                    s.all[(c & 4) ? 5 : 2] - point[2]};
        radius = std::max(radius, std::sqrt(dot(p, p)));
    }
    radius += 1.0;
    const double step = std::clamp(spacing / radius, M_PI / (2 * kMostAcross), M_PI / 4);
    const int n_lat = std::max(2, static_cast<int>(std::ceil(M_PI / step)));
    for (int i = 0; i < n_lat; ++i) {
        const double lat = -M_PI / 2 + (i + 0.5) * M_PI / n_lat;
        const int n_lon = std::max(1, static_cast<int>(std::ceil(2 * M_PI * std::cos(lat) / step)));
        for (int j = 0; j < n_lon; ++j) {
            const double lon = (j + 0.5) * 2 * M_PI / n_lon;
            const Vec d{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            hk::Ray r;
            for (std::size_t k = 0; k < 3; ++k) {
                r.from[k] = point[k] + radius * d[k];
                r.along[k] = -d[k];
            }
            out.push_back(r);
        }
    }
}

// Flags the faces hit at least `least` times; answers how many it newly flagged.
int flag_hits(const Call&, XX_vis_info_t& info, const Scene& s, const std::vector<hk::Ray>& rays, int least) {
    const std::vector<int> hits = hk::first_faces_hit(s.bodies, rays);
    std::map<int, int> count;
    for (int f : hits)
        if (f != 0) ++count[f];
    int found = 0;
    for (int i = 0; i < info.n_bodies; ++i) {
        XX_body_vis_t& b = info.bodies[i];
        if (b.body_data != 0) continue;
        for (int k = 0; k < b.n_faces; ++k) {
            const auto it = count.find(b.faces[k]);
            if (it != count.end() && it->second >= least && b.visible[k] == 0) {
                b.visible[k] = 1;
                ++found;
            }
        }
    }
    return found;
}

void check_common(const Call& call, XX_vis_info_t* info, double resolution, int reserved) {
    call.need(info, "the visibility data");
    if (!(resolution > 0) || !std::isfinite(resolution))
        call.fail(HOST_ERR_BAD_ARGUMENT, "resolution %g is not above 0", resolution);
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the last argument %d is not 0", reserved);
}

std::vector<Vec> axis_directions() { return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}; }
std::vector<Vec> diagonals() {
    std::vector<Vec> out;
    for (int c = 0; c < 8; ++c) out.push_back(unit({(c & 1) ? 1.0 : -1.0, (c & 2) ? 1.0 : -1.0, (c & 4) ? 1.0 : -1.0}));
    return out;
}

// ---- regions ----
std::vector<int> entities_of(const std::vector<tag_t>& faces) {
    std::vector<int> out;
    for (tag_t f : faces)
        if (const int e = f && ho::is_alive(f) ? hk::entity_of(f) : 0) out.push_back(e);
    return out;
}

tag_t make_sheet(const Call& call, const std::vector<tag_t>& faces) {
    const std::vector<int> ents = entities_of(faces);
    if (ents.empty()) call.fail(FEAT_ERR_BAD_REFERENCE, "a region of no faces");
    int sheet = 0;
    ZQ_FACES_make_sheet(static_cast<int>(ents.size()), ents.data(), &sheet);
    unsigned int object = 0;
    pxlook_(&sheet, &object);
    return object;
}

tag_t sheet_of(tag_t region) {
    const hf::Record* r = hf::find(region);
    return r && !r->results.empty() && ho::is_alive(r->results[0]) ? r->results[0] : 0;
}

tag_t new_region(const Call& call, const std::vector<tag_t>& faces, bool follows) {
    const tag_t sheet = make_sheet(call, faces);
    const tag_t part = CONTEXT_ask_work_part();
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part for the regions");
    const tag_t f = hf::create(part, kRegionKind, {}, {sheet});
    Region& r = regions()[f];
    r.faces = faces;
    r.follows = follows;
    return f;
}

// The visible faces of the data, grouped as the option asks: per body or
// per face (objects).
std::vector<std::vector<tag_t>> visible_groups(const XX_vis_info_t& info, int option_1) {
    std::vector<std::vector<tag_t>> out;
    for (int i = 0; i < info.n_bodies; ++i) {
        const XX_body_vis_t& b = info.bodies[i];
        std::vector<tag_t> faces;
        for (int k = 0; k < b.n_faces; ++k)
            if (b.visible[k]) faces.push_back(hk::object_of(b.faces[k]));
        if (faces.empty()) continue;
        if (option_1 == 0) out.push_back(faces);
        else
            for (tag_t f : faces) out.push_back({f});
    }
    return out;
}

// The mass values of the sheets together.
std::vector<double> mass_of(const std::vector<tag_t>& region_features) {
    std::vector<std::array<double, ZQ_MP_COUNT>> parts;
    double area = 0, mass = 0;
    Vec moment{0, 0, 0};
    for (tag_t f : region_features) {
        const tag_t s = sheet_of(f);
        if (!s) continue;
        std::array<double, ZQ_MP_COUNT> p{};
        ZQ_BODY_ask_mass_props(hk::entity_of(s), p.data());
        parts.push_back(p);
        area += p[ZQ_MP_AREA];
        mass += p[ZQ_MP_MASS];
        for (int k = 0; k < 3; ++k) moment[k] += p[ZQ_MP_MASS] * p[ZQ_MP_CENTROID + k];
    }
    std::vector<double> out(XX_NUM_MASS_PROPS, 0.0);
    out[XX_MASS_AREA] = area;
    out[XX_MASS_MASS] = mass;
    const Vec c = mass > 0 ? Vec{moment[0] / mass, moment[1] / mass, moment[2] / mass} : Vec{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        out[XX_MASS_CENTROID + k] = c[k];
        out[XX_MASS_FIRST + k] = moment[k];
    }
    // Each piece's tensor moved to the common centroid (parallel axes).
    for (const auto& p : parts) {
        const Vec d{p[ZQ_MP_CENTROID] - c[0], p[ZQ_MP_CENTROID + 1] - c[1], p[ZQ_MP_CENTROID + 2] - c[2]};
        const double m = p[ZQ_MP_MASS];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[XX_MASS_INERTIA + 3 * i + j] +=
                    p[ZQ_MP_INERTIA + 3 * i + j] + m * ((i == j ? dot(d, d) : 0.0) - d[i] * d[j]);
    }
    out[XX_MASS_DENSITY] = area > 0 ? mass / area : 0.0;
    return out;
}

// One group per region's sheet; a sheet already in one of the feature's
// earlier groups (a region an edit kept) stays in it.
void make_groups(Exterior& e, const std::vector<tag_t>& earlier = {}) {
    e.groups.clear();
    if (e.group_flag == 0) return;
    for (tag_t r : e.regions)
        if (const tag_t s = sheet_of(r)) {
            unsigned int group = 0;
            int in_one = 0;
            es1506_(&s, &group, &in_one);
            if (in_one && std::find(earlier.begin(), earlier.end(), group) != earlier.end()) {
                e.groups.push_back(group);
                continue;
            }
            const unsigned int members[] = {s};
            e.groups.push_back(GROUP_create(1, members));
        }
}

// True when a linked exterior lists the group.
bool listed_group(tag_t group) {
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t feature : hf::features_of_part(part))
            if (const Exterior* e = exterior_of(feature);
                e && std::find(e->groups.begin(), e->groups.end(), group) != e->groups.end())
                return true;
    return false;
}

// A region that goes takes its group with it: the group made for its sheet
// alone, which no linked exterior lists any more (an edit dropped it).
void delete_region(tag_t region) {
    if (const tag_t sheet = sheet_of(region)) {
        unsigned int group = 0;
        int in_one = 0;
        es1506_(&sheet, &group, &in_one);
        if (in_one && ho::is_alive(group) && ES_count_group_members(group) == 1 && !listed_group(group))
            es1521_(&group);
    }
    FEAT_delete_one(region);
}

// ---- the update: regions follow their faces; regions logged to go go ----
void follow_regions() {
    const Call call("UPDATE_do_update", nullptr);
    std::vector<tag_t> gone;
    std::swap(gone, doomed());
    for (tag_t f : gone)
        if (hf::find(f)) delete_region(f);
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t feature : hf::features_of_part(part)) {
            const Exterior* e = exterior_of(feature);
            if (!e || hf::is_inactive(feature)) continue;
            bool changed = false;
            for (tag_t region : e->regions) {
                const Region* r = region_of(region);
                const tag_t old = sheet_of(region);
                if (!r || !r->follows || !old || hf::is_inactive(region)) continue;
                if (entities_of(r->faces).empty()) continue;  // its faces are gone: it stays as it was
                const tag_t made = make_sheet(call, r->faces);
                const int made_entity = hk::entity_of(made), old_entity = hk::entity_of(old);
                // The sheet keeps its object where the faces keep their shape;
                // else the new sheet takes its place, in the old one's group.
                if (const int code = hf::caught([&] { ZQ_BODY_adopt(made_entity, old_entity); }); code != 0) {
                    ERROR_acknowledge_handled(code);
                    unsigned int group = 0;
                    int in_one = 0;
                    es1506_(&old, &group, &in_one);
                    // The old sheet leaves its group as it goes (no dead
                    // member stays behind).
                    if (in_one && ho::is_alive(group)) es1503_(&group, &old);
                    ZQ_ENTITY_delete(old_entity);
                    hf::set_results(region, {made});
                    if (in_one && ho::is_alive(group)) GROUP_add_member_to_group(group, made);
                }
                changed = true;
            }
            if (changed && !e->mass.empty()) {
                const std::vector<double> mass = mass_of(e->regions);
                exteriors().edit(feature)->mass = mass;
            }
        }
}
const bool followed = (hf::add_follower(follow_regions), true);

// Both kinds are made by this service alone (their regions follow through
// the follower above): a copy could not carry what they keep beside.
const bool kinds_registered = [] {
    for (const char* name : {kExteriorKind, kRegionKind}) {
        hf::register_kind(hf::Kind{name, {}, 0, 0, 0, false, nullptr, nullptr});
        hf::register_data_beside(name, nullptr);
    }
    return true;
}();

// ---- part files ----
// Section "LEXT": per linked exterior: its bodies (objects), body data
// (i32 count, values), faces (objects), face body indices (i32 count,
// values), group flag (i32), mass flag, options 1 and 2 (u8 each), its
// regions and groups (objects) and its mass values (reals).
// Section "XREG": per region feature: its owner (object), faces (objects)
// and u8 1 when it follows its faces.
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

void put_ints(pf::Writer& row, const std::vector<int>& v) {
    row.u32(static_cast<std::uint32_t>(v.size()));
    for (int x : v) row.i32(x);
}
std::vector<int> get_ints(pf::Reader& row, const char* what) {
    const std::uint32_t n = fields::get_count(row, 4, what);
    std::vector<int> v(n);
    for (int& x : v) x = row.i32();
    return v;
}

template <class Find>
std::vector<tag_t> rows_of(const pf::SaveContext& ctx, Find find) {
    std::vector<tag_t> out;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (find(f) && ctx.written(f)) out.push_back(f);
    return out;
}

void write_exteriors(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, rows_of(ctx, exterior_of), [&](pf::Writer& row, tag_t f) {
        const Exterior& e = *exterior_of(f);
        fields::put_objects(row, ctx, e.bodies);
        put_ints(row, e.body_data);
        fields::put_objects(row, ctx, e.faces);
        put_ints(row, e.face_body_index);
        row.i32(e.group_flag);
        row.u8(e.mass_props_flag);
        row.u8(e.option_1);
        row.u8(e.option_2);
        fields::put_objects(row, ctx, e.regions);
        fields::put_objects(row, ctx, e.groups);
        fields::put_reals(row, e.mass);
    });
}

void read_exteriors(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Exterior>> read;
    pf::read_rows(in, ctx, {"linked exteriors", 4 * 6 + 4 + 3, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("a linked exterior row of no feature");
        Exterior e;
        e.bodies = fields::get_objects(row, ctx, "a linked exterior");
        e.body_data = get_ints(row, "a linked exterior");
        e.faces = fields::get_objects(row, ctx, "a linked exterior");
        e.face_body_index = get_ints(row, "a linked exterior");
        e.group_flag = row.i32();
        e.mass_props_flag = row.u8();
        e.option_1 = row.u8();
        e.option_2 = row.u8();
        e.regions = fields::get_objects(row, ctx, "a linked exterior");
        e.groups = fields::get_objects(row, ctx, "a linked exterior");
        e.mass = fields::get_reals(row, "a linked exterior");
        if (e.body_data.size() != e.bodies.size() || e.face_body_index.size() != e.faces.size() ||
            (!e.mass.empty() && e.mass.size() != XX_NUM_MASS_PROPS))
            throw pf::FormatError("a linked exterior's lists do not match");
        for (int i : e.face_body_index)
            if (i < 0 || static_cast<std::size_t>(i) >= e.bodies.size())
                throw pf::FormatError("a linked exterior's face of no body");
        read.emplace_back(f, std::move(e));
    });
    for (auto& [f, e] : read) exteriors()[f] = std::move(e);
}

void write_regions(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, rows_of(ctx, region_of), [&](pf::Writer& row, tag_t f) {
        const Region& r = *region_of(f);
        fields::put_object(row, ctx, r.owner && ctx.written(r.owner) ? r.owner : 0);
        fields::put_objects(row, ctx, r.faces);
        row.u8(r.follows ? 1 : 0);
    });
}

void read_regions(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Region>> read;
    pf::read_rows(in, ctx, {"extract regions", 4 + 4 + 1, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("a region row of no feature");
        Region r;
        r.owner = fields::get_object(row, ctx, "a region");
        r.faces = fields::get_objects(row, ctx, "a region");
        const std::uint8_t follows = row.u8();
        if (follows > 1) throw pf::FormatError("a region's follow flag");
        r.follows = follows == 1;
        read.emplace_back(f, std::move(r));
    });
    for (auto& [f, r] : read) regions()[f] = std::move(r);
}

const bool sections_registered = (pf::register_section({{'L', 'E', 'X', 'T'}, write_exteriors, read_exteriors}),
                                  pf::register_section({{'X', 'R', 'E', 'G'}, write_regions, read_regions}), true);

Exterior from_parms(const XX_parms_t& p) {
    Exterior e;
    const auto n_b = static_cast<std::size_t>(std::max(p.num_bodies, 0));
    const auto n_f = static_cast<std::size_t>(std::max(p.num_faces, 0));
    if (p.bodies) e.bodies.assign(p.bodies, p.bodies + n_b);
    if (p.body_data) e.body_data.assign(p.body_data, p.body_data + n_b);
    else e.body_data.assign(e.bodies.size(), 0);
    if (p.faces) e.faces.assign(p.faces, p.faces + n_f);
    if (p.face_body_index) e.face_body_index.assign(p.face_body_index, p.face_body_index + n_f);
    else e.face_body_index.assign(e.faces.size(), 0);
    e.group_flag = p.group_flag;
    e.mass_props_flag = p.mass_props_flag;
    e.option_1 = p.region_option_1;
    e.option_2 = p.region_option_2;
    return e;
}

void own_regions(tag_t feature, const std::vector<tag_t>& list) {
    for (tag_t r : list)
        if (Region* row = regions().edit(r)) row->owner = feature;
}

// Gives the data's blocks back (never raises).
void take_back_vis(XX_vis_info_t* info) noexcept {
    if (!info) return;
    for (int i = 0; info->bodies && i < info->n_bodies; ++i) {
        host::memory::take_back(info->bodies[i].faces);
        host::memory::take_back(info->bodies[i].visible);
    }
    host::memory::take_back(info->bodies);
    host::memory::take_back(info);
}

}  // namespace

extern "C" {

XX_vis_info_t* XX_init_vis_info_data(int n_bodies, const unsigned int bodies[], const int body_data[]) {
    auto call = HOST_ENTRY(n_bodies, bodies, body_data);
    if (n_bodies < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d bodies", n_bodies);
    if (n_bodies > 0) call.need(bodies, "the bodies");
    for (int i = 0; i < n_bodies; ++i)
        if (bodies[i] != 0 && (!ho::is_alive(bodies[i]) || !ES_solid_is_a_body(bodies[i])))
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is no body", bodies[i]);
    auto* info = static_cast<XX_vis_info_t*>(SM_alloc(sizeof(XX_vis_info_t)));
    info->n_bodies = 0;
    info->bodies = nullptr;
    try {
        if (n_bodies > 0) {
            info->bodies = static_cast<XX_body_vis_t*>(SM_alloc(sizeof(XX_body_vis_t) * n_bodies));
            for (int i = 0; i < n_bodies; ++i) info->bodies[i] = XX_body_vis_t{bodies[i], 0, 0, nullptr, nullptr};
            info->n_bodies = n_bodies;
        }
        for (int i = 0; i < n_bodies; ++i) {
            XX_body_vis_t& b = info->bodies[i];
            b.body_data = body_data ? body_data[i] : 0;
            const int entity = bodies[i] ? hk::entity_of(bodies[i]) : 0;
            const std::vector<int> faces = entity ? hk::faces_of(entity) : std::vector<int>{};
            b.faces = sm_copy(faces);
            b.visible = faces.empty() ? nullptr : static_cast<int*>(SM_alloc(sizeof(int) * faces.size()));
            b.n_faces = static_cast<int>(faces.size());
            for (int k = 0; k < b.n_faces; ++k) b.visible[k] = 0;
        }
    } catch (...) {
        take_back_vis(info);
        throw;
    }
    return info;
}

void XX_free_vis_info_data(XX_vis_info_t* info) {
    // The blocks go first: a failure the call reports leaves nothing behind.
    take_back_vis(info);
    [[maybe_unused]] auto call = HOST_ENTRY(info);
}

void XX_free_face_list(unsigned int* faces, int* body_index) {
    host::memory::take_back(faces);
    host::memory::take_back(body_index);
    [[maybe_unused]] auto call = HOST_ENTRY(faces, body_index);
}

void XX_free_region_results(unsigned int* regions_in, unsigned int* others, double* mass) {
    host::memory::take_back(regions_in);
    host::memory::take_back(others);
    host::memory::take_back(mass);
    [[maybe_unused]] auto call = HOST_ENTRY(regions_in, others, mass);
}

int XX_find_face(const XX_body_vis_t* body, int face) {
    auto call = HOST_ENTRY(body, face);
    call.need(body, "the body's entry");
    for (int k = 0; k < body->n_faces; ++k)
        if (body->faces[k] == face) return k;
    return -1;
}

int XX_identify_exterior_using_rays(XX_vis_info_t* info, const double point[3], double resolution, int mode,
                                    int reserved) {
    auto call = HOST_ENTRY(info, point, resolution, mode);
    check_common(call, info, resolution, reserved);
    if (mode < 0 || mode > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "ray mode %d is none of 0 to 2", mode);
    const Scene s = scene_of(*info);
    if (s.bodies.empty()) return 0;
    std::vector<hk::Ray> rays;
    if (mode == 2) {
        call.need(point, "the point");
        point_rays(s, {point[0], point[1], point[2]}, resolution, rays);
    } else {
        std::vector<Vec> dirs = axis_directions();
        if (mode == 1)
            for (const Vec& d : diagonals()) dirs.push_back(d);
        for (const Vec& d : dirs) grid_rays(s, d, resolution, rays);
    }
    return flag_hits(call, *info, s, rays, 1);
}

int XX_identify_exterior_using_hl(XX_vis_info_t* info, int n_views, const double* views, double resolution,
                                  const int modes[2], int reserved) {
    auto call = HOST_ENTRY(info, n_views, views, resolution);
    check_common(call, info, resolution, reserved);
    call.need(modes, "the modes");
    if (n_views < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d views", n_views);
    call.need(views, "the views");
    if (modes[0] < 0 || modes[0] > 3 || modes[1] < 1 || modes[1] > 3)
        call.fail(HOST_ERR_BAD_ARGUMENT, "view modes {%d, %d} out of range", modes[0], modes[1]);
    const Scene s = scene_of(*info);
    if (s.bodies.empty()) return 0;
    std::vector<hk::Ray> rays;
    for (int v = 0; v < n_views; ++v) {
        const double* m = views + 9 * v;
        Vec axes[3];
        for (int r = 0; r < 3; ++r) {
            const Vec a{m[3 * r], m[3 * r + 1], m[3 * r + 2]};
            if (!(dot(a, a) > 1e-20)) call.fail(HOST_ERR_BAD_ARGUMENT, "view %d has a zero axis", v);
            axes[r] = unit(a);
        }
        // The line of sight runs from the viewer into the scene: -Z.
        std::vector<Vec> dirs{{-axes[2][0], -axes[2][1], -axes[2][2]}};
        if (modes[0] >= 1) dirs.push_back(axes[2]);
        if (modes[0] >= 2)
            for (int r = 0; r < 2; ++r) {
                dirs.push_back(axes[r]);
                dirs.push_back({-axes[r][0], -axes[r][1], -axes[r][2]});
            }
        if (modes[0] == 3)
            for (const Vec& c : diagonals())
                dirs.push_back(unit({c[0] * axes[0][0] + c[1] * axes[1][0] + c[2] * axes[2][0],
                                     c[0] * axes[0][1] + c[1] * axes[1][1] + c[2] * axes[2][1],
                                     c[0] * axes[0][2] + c[1] * axes[1][2] + c[2] * axes[2][2]}));
        for (const Vec& d : dirs) grid_rays(s, d, resolution, rays);
    }
    return flag_hits(call, *info, s, rays, modes[1]);
}

void XX_create_extract_regions(XX_vis_info_t* info, int option_1, int option_2, int* n_regions,
                               unsigned int** regions_out, double** mass) {
    auto call = HOST_ENTRY(info, option_1, option_2, n_regions);
    call.need(info, "the visibility data");
    call.need(n_regions, "the region count output");
    call.need(regions_out, "the regions output");
    call.need(mass, "the mass output");
    *n_regions = 0;
    *regions_out = nullptr;
    *mass = nullptr;
    const std::vector<std::vector<tag_t>> groups = visible_groups(*info, option_1);
    if (groups.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "no visible faces to extract");
    std::vector<tag_t> made;
    for (const auto& faces : groups) made.push_back(new_region(call, faces, option_2 == 0));
    const std::vector<double> m = mass_of(made);
    double* mass_out = sm_copy(m);
    try {
        *regions_out = sm_copy(made);
    } catch (...) {
        host::memory::take_back(mass_out);
        throw;
    }
    *mass = mass_out;
    *n_regions = static_cast<int>(made.size());
}

unsigned int XX_create_feature(const XX_parms_t* parms, int n_regions, const unsigned int regions_in[],
                               const double mass[]) {
    auto call = HOST_ENTRY(parms, n_regions, regions_in, mass);
    call.need(parms, "the parameters");
    if (n_regions < 1 || !regions_in) return 0;
    std::vector<tag_t> list(regions_in, regions_in + n_regions);
    for (tag_t r : list)
        if (!region_of(r)) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no region", r);
    const tag_t part = CONTEXT_ask_work_part();
    const tag_t feature = hf::create(part, kExteriorKind, list, {});
    Exterior e = from_parms(*parms);
    e.regions = list;
    if (e.mass_props_flag && mass) e.mass.assign(mass, mass + XX_NUM_MASS_PROPS);
    make_groups(e);
    exteriors()[feature] = e;
    own_regions(feature, list);
    return feature;
}

void XX_ask_feature_data(unsigned int feature, XX_parms_t* parms) {
    auto call = HOST_ENTRY(feature, parms);
    call.need(parms, "the parameters output");
    const Exterior& e = need_exterior(call, feature);
    XX_parms_t p{};
    try {
        p.bodies = sm_copy(e.bodies);
        p.body_data = sm_copy(e.body_data);
        p.faces = sm_copy(e.faces);
        p.face_body_index = sm_copy(e.face_body_index);
    } catch (...) {
        for (void* b : {static_cast<void*>(p.bodies), static_cast<void*>(p.body_data), static_cast<void*>(p.faces),
                        static_cast<void*>(p.face_body_index)})
            host::memory::take_back(b);
        throw;
    }
    p.num_bodies = static_cast<int>(e.bodies.size());
    p.num_faces = static_cast<int>(e.faces.size());
    p.group_flag = e.group_flag;
    p.mass_props_flag = e.mass_props_flag;
    p.region_option_1 = e.option_1;
    p.region_option_2 = e.option_2;
    *parms = p;
}

void XX_ask_groups(unsigned int feature, int* count, unsigned int** groups) {
    auto call = HOST_ENTRY(feature, count, groups);
    call.need(count, "the count output");
    call.need(groups, "the groups output");
    const Exterior& e = need_exterior(call, feature);
    *count = static_cast<int>(e.groups.size());
    *groups = sm_copy(e.groups);
}

void XX_ask_regions(unsigned int feature, int* count, unsigned int** out) {
    auto call = HOST_ENTRY(feature, count, out);
    call.need(count, "the count output");
    call.need(out, "the regions output");
    const Exterior& e = need_exterior(call, feature);
    *count = static_cast<int>(e.regions.size());
    *out = sm_copy(e.regions);
}

void XX_ask_mass_values(unsigned int feature, int* count, double** values) {
    auto call = HOST_ENTRY(feature, count, values);
    call.need(count, "the count output");
    call.need(values, "the values output");
    const Exterior& e = need_exterior(call, feature);
    *count = static_cast<int>(e.mass.size());
    *values = sm_copy(e.mass);
}

void XX_recreate_extract_regions(unsigned int feature, XX_vis_info_t* info, int option_1, int option_2,
                                 int* n_new, unsigned int** new_regions, int* n_delete, unsigned int** to_delete,
                                 double** mass) {
    auto call = HOST_ENTRY(feature, info, option_1, option_2);
    call.need(info, "the visibility data");
    call.need(n_new, "the new count output");
    call.need(new_regions, "the new regions output");
    call.need(n_delete, "the delete count output");
    call.need(to_delete, "the delete output");
    call.need(mass, "the mass output");
    *n_new = *n_delete = 0;
    *new_regions = *to_delete = nullptr;
    *mass = nullptr;
    const Exterior& e = need_exterior(call, feature);
    const std::vector<std::vector<tag_t>> groups = visible_groups(*info, option_1);
    if (groups.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "no visible faces to extract");
    // A region stays when it shares a face's body (per body) or its face
    // (per face) with a group: it takes that group's faces.
    const auto key = [&](tag_t face) { return option_1 == 0 ? ES_solid_ask_body(face) : face; };
    std::vector<tag_t> left = e.regions, stay, made;
    for (const auto& faces : groups) {
        tag_t kept = 0;
        for (auto it = left.begin(); it != left.end() && !kept; ++it) {
            const Region* r = region_of(*it);
            if (!r) continue;
            for (tag_t f : r->faces)
                if (f && ho::is_alive(f) && key(f) == key(faces.front())) {
                    kept = *it;
                    left.erase(it);
                    break;
                }
        }
        if (kept) {
            Region& r = *regions().edit(kept);
            r.faces = faces;
            r.follows = option_2 == 0;
            stay.push_back(kept);
        } else {
            made.push_back(new_region(call, faces, option_2 == 0));
        }
    }
    std::vector<tag_t> all = stay;
    all.insert(all.end(), made.begin(), made.end());
    // The regions left over hold no faces any more: they go at the update.
    std::vector<tag_t> gone;
    for (tag_t r : left)
        if (hf::find(r)) {
            gone.push_back(r);
            if (Region* row = regions().edit(r)) row->faces.clear();
        }
    const std::vector<double> m = mass_of(all);
    double* mass_out = nullptr;
    unsigned int *made_out = nullptr, *gone_out = nullptr;
    try {
        mass_out = sm_copy(m);
        made_out = sm_copy(made);
        gone_out = sm_copy(gone);
    } catch (...) {
        host::memory::take_back(mass_out);
        host::memory::take_back(made_out);
        throw;
    }
    *mass = mass_out;
    *n_new = static_cast<int>(made.size());
    *new_regions = made_out;
    *n_delete = static_cast<int>(gone.size());
    *to_delete = gone_out;
}

void XX_edit_feature(unsigned int feature, const XX_parms_t* parms, int n_new, const unsigned int new_regions[],
                     const double mass[]) {
    auto call = HOST_ENTRY(feature, parms, n_new, new_regions);
    call.need(parms, "the parameters");
    if (n_new > 0) call.need(new_regions, "the new regions");
    const Exterior& old = need_exterior(call, feature);
    Exterior e = from_parms(*parms);
    // The regions that stay (those the recreation kept) and the new ones.
    std::vector<tag_t> list;
    for (tag_t r : old.regions)
        if (const Region* row = region_of(r); row && !row->faces.empty()) list.push_back(r);
    for (int i = 0; i < n_new; ++i) list.push_back(new_regions[i]);
    e.regions = list;
    if (e.mass_props_flag && mass) e.mass.assign(mass, mass + XX_NUM_MASS_PROPS);
    make_groups(e, old.groups);
    exteriors()[feature] = e;
    own_regions(feature, list);
}

void UPDATE_log_object_to_be_deleted(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    std::vector<tag_t>& d = doomed();
    if (std::find(d.begin(), d.end(), object) == d.end()) d.push_back(object);
}

int XX_is_valid_time_stamp(unsigned int body, unsigned int feature) {
    auto call = HOST_ENTRY(body, feature);
    const Exterior& e = need_exterior(call, feature);
    if (!ho::is_alive(body) || !ES_solid_is_a_body(body)) return 0;
    for (tag_t r : e.regions)
        if (sheet_of(r) == body) return 0;
    if (ho::require(body).part != ho::require(feature).part) return 1;
    int n = 0;
    unsigned int* makers = nullptr;
    FREC_ask_body_features(body, &n, &makers);
    const unsigned int first = n > 0 ? makers[0] : 0;
    host::memory::take_back(makers);
    const int stamp = first ? FREC_ask_time_stamp(first) : 0;
    return stamp < FREC_ask_time_stamp(feature) ? 1 : 0;
}

int XX_ensure_all_cmod_data_loaded(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const Exterior& e = need_exterior(call, feature);
    for (tag_t b : e.bodies) {
        if (b == 0) continue;
        if (!ho::is_alive(b) || !host::parts::is_loaded(ho::require(b).part)) return 0;
    }
    return 1;
}

int XX_is_linked_exterior(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    return exterior_of(feature) ? 1 : 0;
}

void MASSPR_calculate_other_props(int units, const double in[XX_NUM_MASS_PROPS], double out[MASSPR_NUM_PROPS]) {
    auto call = HOST_ENTRY(units, in, out);
    call.need(in, "the mass values");
    call.need(out, "the output");
    if (units < 1 || units > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "unit code %d is not 1 to 4", units);
    std::fill(out, out + MASSPR_NUM_PROPS, 0.0);
    out[MASSPR_AREA] = in[XX_MASS_AREA];
    out[MASSPR_VOLUME] = in[XX_MASS_VOLUME];
    const double m = in[XX_MASS_MASS];
    out[MASSPR_MASS] = m;
    out[MASSPR_DENSITY] = in[XX_MASS_DENSITY];
    const double* c = in + XX_MASS_CENTROID;
    const double* cg = in + XX_MASS_INERTIA;
    for (int k = 0; k < 3; ++k) {
        out[MASSPR_CENTROID + k] = c[k];
        out[MASSPR_FIRST_MOMENTS + k] = in[XX_MASS_FIRST + k];
    }
    const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out[MASSPR_INERTIA_CG + 3 * i + j] = cg[3 * i + j];
            out[MASSPR_INERTIA_ORIGIN + 3 * i + j] = cg[3 * i + j] + m * ((i == j ? cc : 0.0) - c[i] * c[j]);
        }
    // Principal moments and axes: Jacobi rotations of the tensor at the centroid.
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = cg[3 * i + j];
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-30 * (1 + a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2])) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (std::abs(a[p][q]) < 1e-300) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double cs = 1 / std::sqrt(t * t + 1), sn = t * cs;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = cs * akp - sn * akq;
                    a[k][q] = sn * akp + cs * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = cs * apk - sn * aqk;
                    a[q][k] = sn * apk + cs * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = cs * vkp - sn * vkq;
                    v[k][q] = sn * vkp + cs * vkq;
                }
            }
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return a[x][x] < a[y][y]; });
    for (int r = 0; r < 3; ++r) {
        out[MASSPR_PRINCIPAL + r] = a[order[r]][order[r]];
        for (int k = 0; k < 3; ++k) out[MASSPR_AXES + 3 * r + k] = v[k][order[r]];
    }
    for (int k = 0; k < 3; ++k) {
        out[MASSPR_GYRATION_CG + k] = m > 0 ? std::sqrt(std::max(0.0, cg[4 * k]) / m) : 0.0;
        out[MASSPR_GYRATION_ORIGIN + k] =
            m > 0 ? std::sqrt(std::max(0.0, out[MASSPR_INERTIA_ORIGIN + 4 * k]) / m) : 0.0;
    }
    out[MASSPR_UNITS] = units;
}

}  // extern "C"

// Zones (host/apps/zones/zones.h).
#include "host/apps/zones/zones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/box_distance.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

// Keeps named boxes and planes as objects of a part and answers how the bodies of a part
// occurrence lie against them. The entry points at the end check their arguments, then read or
// change one shared table keyed by the zone's tag, and mark the part modified after a change.
// Geometry is stored in metres; each test first turns it into the part's units, then bounds a body
// by its box and asks the kernel for exact points or distances only when the box leaves the answer
// open. Two hooks save the table's rows with the part and read them back.
HOST_CODE_TEXTS(HOST_ZONE_CODES);

namespace host::zones {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;

// Must stand before kind_known: statics of one source file are initialized in the order they are
// written, and the next line uses this value.
const OM_class_t kZoneClass = objects::register_class(ZONE_CLASS_NAME, OM_CLASS_OBJECT);
const bool kind_known = (part_rules::register_known_kind(kZoneClass, 0, 0, 0, "ZONE"), true);

// The numbers are written to part files as they stand, so they can't be changed. None may be 0,
// which require_zone takes as "either kind".
enum Kind : std::uint8_t { kBox = 1, kPlane = 2 };
// The corners are points in the part's coordinates, stored as given: neither is the lower one. The
// axes are three unit rows, and a box's extents come from projecting both corners on them. Planes
// leave the axes at the identity, yet these are saved too.
struct Zone {
    Kind kind = kBox;
    std::string name;
    double a[3] = {0, 0, 0};  // box: first corner; plane: point (metres)
    double b[3] = {0, 0, 0};  // box: second corner (metres); plane: unit direction
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
// An object of the zone class counts as a zone only while it has a row here; require_zone and
// zones_of both check this.
host::TagTable<Zone> zones("zones");

bool is_zone_object(const objects::Object& o) { return o.cls == kZoneClass; }

// A kind of 0 accepts boxes and planes alike. The code after each check relies on call.fail not
// returning, since z is read right away.
const Zone& require_zone(const host::Call& call, tag_t t, int kind = 0) {
    const objects::Object& o = call.live(t);
    const Zone* z = zones.find(t);
    if (!is_zone_object(o) || !z) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no zone", t);
    if (kind != 0 && z->kind != kind) call.fail(ZONE_ERR_WRONG_KIND, "zone %u is of the other kind", t);
    return *z;
}

void require_part(const host::Call& call, tag_t part) {
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
}

// Metres in one unit of the part: stored lengths are divided by it, and lengths of the part
// multiplied. A part without state counts as millimetres.
double factor(tag_t part) {
    const host::parts::PartState* s = host::parts::state(part);
    return s && s->units == PART_UNITS_INCH ? 0.0254 : 0.001;
}

void require_finite3(const host::Call& call, const double* v, const char* what) {
    call.need(v, what);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(v[k])) call.fail(HOST_ERR_BAD_ARGUMENT, "%s is not finite", what);
}

// Scales to length 1, so (3, 0, 4) gives (0.6, 0, 0.8). The plane tests read dot products with the
// result as distances, which holds for a unit vector only.
void unit_direction(const host::Call& call, const double* d, double out[3]) {
    require_finite3(call, d, "the direction");
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The negated comparison also catches a length that is no number. Finite components can still
    // overflow when squared, 1e200 for one, hence the second test.
    if (!(n > 1e-12) || !std::isfinite(n)) call.fail(HOST_ERR_BAD_ARGUMENT, "a zero direction");
    for (int k = 0; k < 3; ++k) out[k] = d[k] / n;
}

// Null stands for the identity. The output is written only when every check has passed.
void require_axes(const host::Call& call, const double* data, double out[9]) {
    static const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!data) data = id;
    // Has to come before the products: a NaN would make the comparison with 1e-9 false and pass as
    // a good matrix.
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(data[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "the box data is not finite");
    // Each row must have length 1 and be square to the others, within 1e-9. box_in_part depends on
    // it, as it reads projections on the rows as lengths.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += data[3 * i + k] * data[3 * j + k];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-9)
                call.fail(HOST_ERR_BAD_ARGUMENT, "the box data is no rotation");
        }
    std::copy(data, data + 9, out);
}

std::vector<tag_t> zones_of(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t = objects::next_of_part(part, 0, is_zone_object); t != 0;
         t = objects::next_of_part(part, t, is_zone_object))
        if (zones.find(t)) out.push_back(t);
    return out;
}

// The comparison is exact, letter case included. A rename passes the zone's own tag as the
// exception, so that keeping its name is no clash.
bool name_in_use(tag_t part, const std::string& name, tag_t except = 0) {
    for (tag_t t : zones_of(part))
        if (t != except && zones.find(t)->name == name) return true;
    return false;
}

// The length is counted in bytes, from 1 to ZONE_MAX_NAME_CHARS. read_zones holds loaded names to
// the same range and uniqueness.
void check_name(const host::Call& call, tag_t part, const char* name, tag_t except = 0) {
    call.need(name, "the name");
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > ZONE_MAX_NAME_CHARS) call.fail(ZONE_ERR_BAD_NAME, "a zone name of %zu characters", n);
    if (name_in_use(part, name, except)) call.fail(ZONE_ERR_NAME_IN_USE, "zone %s", name);
}

// Checks nothing itself: name, numbers and axes must have been checked by the caller. The object
// comes first because its tag is the key of the row.
tag_t make_zone(tag_t part, const Zone& z) {
    const tag_t t = objects::create({.cls = kZoneClass, .type = 0, .subtype = 0, .part = part, .name = {}});
    zones[t] = z;
    host::parts::mark_modified(part);
    return t;
}

// ---- Geometry in the zone's part's units ----
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The bounds are measured along the box's own axes from the part's origin, in the part's units,
// with lo never above hi.
struct BoxInPart {
    double lo[3], hi[3];  // along the axes
    double axes[9];
};
BoxInPart box_in_part(const Zone& z, double f) {
    BoxInPart b;
    std::copy(z.axes, z.axes + 9, b.axes);
    for (int i = 0; i < 3; ++i) {
        // Corners (0.1, 0, 0) and (0, 0.05, 0.02) in a millimetre part, with identity axes, give 0
        // to 100, 0 to 50 and 0 to 20. The sorting is needed since any two opposite corners may
        // have been stored.
        const double u = dot(z.axes + 3 * i, z.a) / f, v = dot(z.axes + 3 * i, z.b) / f;
        b.lo[i] = std::min(u, v);
        b.hi[i] = std::max(u, v);
    }
    return b;
}

}  // namespace

// The interval a placed body's box covers along a unit direction of the
// displayed part: a bound of the body itself (the box holds it).
void span(const PlacedBody& body, const double direction[3], double* low, double* high) {
    double b[6];
    ZQ_BODY_ask_kept_box(body.kernel, b);
    const double* m = body.matrix;
    double dk[3];
    // Turns the direction into the body's frame with the transposed rotation, so that the
    // untouched kernel box can be used. The matrix is three rows of four, its translation at 3, 7
    // and 11, which adds the same shift to both ends.
    for (int i = 0; i < 3; ++i) dk[i] = m[i] * direction[0] + m[4 + i] * direction[1] + m[8 + i] * direction[2];
    const double shift = m[3] * direction[0] + m[7] * direction[1] + m[11] * direction[2];
    double lo = shift, hi = shift;
    for (int i = 0; i < 3; ++i) {
        // Each term takes the box side that makes the sum smallest for lo and largest for hi. With
        // dk (-1, 0, 0), x from 2 to 5 and a shift of 10, lo is 10 - 5 = 5 and hi is 10 - 2 = 8.
        lo += dk[i] * (dk[i] >= 0 ? b[i] : b[i + 3]);
        hi += dk[i] * (dk[i] >= 0 ? b[i + 3] : b[i]);
    }
    // The kernel's box is tight to the geometry: a hair of room for its
    // rounding.
    const double room = 1e-9 * (1 + std::fabs(lo) + std::fabs(hi));
    *low = lo - room;
    *high = hi + room;
}

namespace {

// Whether a placed body is within `limit` of the box: its box far enough
// away rules it out and its box inside rules it in without the kernel;
// the kernel's minimum distance between the body and the box answers the
// rest.
bool within_box(const PlacedBody& body, const BoxInPart& box, double limit) {
    // Sums the squared gaps along the three axes, which gives a distance the body can't undercut.
    // Gaps of 3 and 4 make 25, so a limit of 4 (16) rules the body out without a kernel call.
    double gap2 = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        double lo, hi;
        span(body, box.axes + 3 * i, &lo, &hi);
        const double gap = std::max({0.0, lo - box.hi[i], box.lo[i] - hi});
        gap2 += gap * gap;
        inside = inside && lo >= box.lo[i] && hi <= box.hi[i];
    }
    // The sign is tested first because squaring would lose it: a limit of -5 would otherwise act
    // as 5.
    if (limit < 0 || gap2 > limit * limit) return false;
    // A body inside the box is at distance 0, which any limit that got this far allows.
    if (inside) return true;
    double d = 0;
    ZQ_BODY_ask_box_distance(body.kernel, body.matrix, box.axes, box.lo, box.hi, &d);
    return d <= limit;
}

// The signed heights of a placed body's lowest and highest points over
// the plane.
void heights(const PlacedBody& body, const double point[3], const double n[3], double* low, double* high) {
    double p[3];
    // The lowest point is the extreme one in the opposite direction. Both heights are still
    // measured along n, so a body wholly below the plane has two negative heights.
    const double down[3] = {-n[0], -n[1], -n[2]};
    extreme(body, down, p);
    *low = dot(n, p) - dot(n, point);
    extreme(body, n, p);
    *high = dot(n, p) - dot(n, point);
}

// Only the point is scaled. The direction has no unit, and callers use the stored one as it is.
void plane_in_part(const Zone& z, double f, double point[3]) {
    for (int k = 0; k < 3; ++k) point[k] = z.a[k] / f;
}

tag_t zone_part(tag_t zone) { return objects::require(zone).part; }

// The list may be empty, for an occurrence without bodies; each caller decides what that means for
// its answer.
std::vector<PlacedBody> bodies_for_test(const host::Call& call, tag_t occ) {
    call.live(occ);
    if (!OCC_is_part_occurrence(occ)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part occurrence", occ);
    return placed_bodies(occ);
}

// ---- Part-file section ----
//   "ZONE": a row per zone: u8 kind, str name, 3 f64 first corner or
//   point, 3 f64 second corner or direction, 9 f64 axes (metres).
void write_zones(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Objects of the part that have no row here, or are no longer alive, are left out. The order
    // of the fields below must match read_zones exactly.
    for (tag_t t : ctx.objects)
        if (zones.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Zone& z = *zones.find(t);
        row.u8(z.kind);
        row.str(z.name);
        for (double v : z.a) row.f64(v);
        for (double v : z.b) row.f64(v);
        for (double v : z.axes) row.f64(v);
    });
}

void read_zones(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows gather here and reach the table only after the last one has passed, so a bad row leaves
    // the table as it was.
    std::vector<std::pair<tag_t, Zone>> read;
    // The 15 stands for the f64 values of a row: 3 + 3 + 9. A field added to write_zones changes
    // this sum as well.
    pf::read_rows(in, ctx, {"zones", 1 + 8 + 15 * 8, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_zone_object(objects::require(t))) throw pf::FormatError("a zone row of another object");
        Zone z;
        const std::uint8_t k = row.u8();
        // Checked before the cast, as the tests treat whatever is not a box as a plane.
        if (k != kBox && k != kPlane) throw pf::FormatError("a zone of no kind");
        z.kind = static_cast<Kind>(k);
        z.name = row.str();
        if (z.name.empty() || z.name.size() > ZONE_MAX_NAME_CHARS) throw pf::FormatError("bad zone name");
        for (const auto& r : read)
            if (r.second.name == z.name) throw pf::FormatError("a zone name used twice");
        for (double& v : z.a) v = row.f64();
        for (double& v : z.b) v = row.f64();
        for (double& v : z.axes) v = row.f64();
        for (double v : z.a)
            if (!std::isfinite(v)) throw pf::FormatError("a zone corner that is not finite");
        for (double v : z.b)
            if (!std::isfinite(v)) throw pf::FormatError("a zone corner that is not finite");
        read.emplace_back(t, std::move(z));
    });
    for (auto& [t, z] : read) zones[t] = std::move(z);
    // Runs later, when the other sections are in, and so takes the part by value. It finds objects
    // of the zone class that got no row, which require_zone would turn down at every use.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t : objects::objects_of_part(part))
            if (is_zone_object(objects::require(t)) && !zones.find(t)) return "a zone without its geometry";
        return nullptr;
    });
}

// The variable exists only to make the registration run at start-up, as with kind_known.
const bool section_registered = (pf::register_section({{'Z', 'O', 'N', 'E'}, write_zones, read_zones}), true);

std::string auto_name(const char* prefix, int k) { return std::string(prefix) + std::to_string(k); }

// Tests the highest number, as it has the most digits: for a count of 120 the prefix must leave
// three characters free.
void require_prefix(const host::Call& call, const char* prefix, int count) {
    call.need(prefix, "the prefix");
    if (std::strlen(prefix) + std::to_string(count).size() > ZONE_MAX_NAME_CHARS)
        call.fail(ZONE_ERR_BAD_NAME, "the prefix %s leaves no room for the numbers", prefix);
}

// The part's box in its units: its tree's bodies when it has a tree, else
// its own bodies; false when it has none.
bool box_of_part(tag_t part, double lo[3], double hi[3]) {
    // Starts inside out, so the first body replaces every bound, and a lower bound still above the
    // upper one at the end means no body was met. The order is lower and upper per axis, while
    // PX_ask_box gives three lower bounds, then three upper ones.
    double e[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    const tag_t occ = PART_ask_occ_part_of_part(part);
    if (occ != 0) {
        // The callback can't capture anything, so the extents travel through the data pointer and
        // grow with each occurrence of the tree.
        OCC_apply_to_part_occ_tree(
            occ, [](unsigned int po, void* data) { return BBOX_union_box_extents(po, static_cast<double*>(data)); }, e);
    } else {
        for (tag_t t : objects::objects_of_part(part)) {
            const objects::Object& o = objects::require(t);
            if (o.type != 70 || o.subtype != 0) continue;
            double b[6];
            PX_ask_box(t, b);
            for (int i = 0; i < 3; ++i) {
                e[2 * i] = std::min(e[2 * i], b[i]);
                e[2 * i + 1] = std::max(e[2 * i + 1], b[3 + i]);
            }
        }
    }
    if (e[0] > e[1]) return false;
    for (int i = 0; i < 3; ++i) {
        lo[i] = e[2 * i];
        hi[i] = e[2 * i + 1];
    }
    return true;
}

// An empty list gives a null array. The list is handed back so that callers can take its size as
// their answer.
std::vector<tag_t> out_list(const std::vector<tag_t>& v, unsigned int** out) {
    *out = nullptr;
    if (!v.empty()) {
        *out = static_cast<unsigned int*>(SM_alloc(v.size() * sizeof(unsigned int)));
        std::copy(v.begin(), v.end(), *out);
    }
    return v;
}

}  // namespace

// Answers false and adds nothing when the body has no kernel entity.
bool add_body(unsigned int body, std::vector<PlacedBody>& out) {
    int kernel = 0;
    es7010_occ_(&body, &kernel);
    if (kernel == 0) return false;
    PlacedBody b;
    b.kernel = kernel;
    if (const host::occurrences::Place* place = host::occurrences::place_of(body))
        for (int i = 0; i < 3; ++i) {
            // The place keeps the image of each axis as a row, the matrix needs it as a column, so
            // the indices swap: rows[1] goes to matrix[4].
            for (int j = 0; j < 3; ++j) b.matrix[4 * i + j] = place->rows[3 * j + i];
            b.matrix[4 * i + 3] = place->origin[i];
        }
    out.push_back(b);
    return true;
}

std::vector<PlacedBody> placed_bodies(unsigned int part_occurrence, bool below) {
    std::vector<PlacedBody> out;
    const auto add = [&](unsigned int po) {
        // An occurrence without a prototype stands for the part that owns it.
        const tag_t proto = OCC_ask_prototype_of_occ(po);
        // At the root the part's bodies are taken themselves. Elsewhere each body is replaced by
        // its occurrence under po, which carries the placement; a body without one is skipped.
        const bool root = OCC_ask_instance_of_part_occ(po) == 0;
        const tag_t part = proto != 0 ? proto : objects::require(po).part;
        for (tag_t t : objects::objects_of_part(part)) {
            const objects::Object& o = objects::require(t);
            if (o.type != 70 || o.subtype != 0) continue;
            const tag_t body = root ? t : OCC_find_occurrence(po, t);
            if (body != 0) add_body(body, out);
        }
    };
    if (!below) {
        add(part_occurrence);
        return out;
    }
    // Carries the lambda with its captures through the tree walk's plain data pointer. Both live
    // on this stack frame, which outlasts the walk.
    struct Walk {
        decltype(add)* fn;
    } walk{&add};
    OCC_apply_to_part_occ_tree(
        part_occurrence,
        [](unsigned int po, void* data) {
            (*static_cast<Walk*>(data)->fn)(po);
            return 1;
        },
        &walk);
    return out;
}

// Turns the direction into the body's frame, asks the kernel there, and carries the point back
// with rotation and translation. The direction gets no translation, as it has no position.
void extreme(const PlacedBody& b, const double direction[3], double point[3]) {
    const double* m = b.matrix;
    double dk[3], pk[3];
    for (int i = 0; i < 3; ++i) dk[i] = m[i] * direction[0] + m[4 + i] * direction[1] + m[8 + i] * direction[2];
    ZQ_ENTITY_ask_extreme(b.kernel, dk, pk);
    for (int i = 0; i < 3; ++i) point[i] = m[4 * i] * pk[0] + m[4 * i + 1] * pk[1] + m[4 * i + 2] * pk[2] + m[4 * i + 3];
}

}  // namespace host::zones

namespace hz = host::zones;

extern "C" {

// A coordinate of 2 in an inch part becomes 0.0508. Input and output may be the same array, since
// each value is read before its place is written.
void ZONE_part_units_to_meters_x3(unsigned int part, const double in[3], double out[3]) {
    auto call = HOST_ENTRY(part, in, out);
    hz::require_part(call, part);
    call.need(in, "the point");
    call.need(out, "the output");
    const double f = hz::factor(part);
    for (int k = 0; k < 3; ++k) out[k] = in[k] * f;
}

void ZONE_meters_to_part_units_x3(unsigned int part, const double in[3], double out[3]) {
    auto call = HOST_ENTRY(part, in, out);
    hz::require_part(call, part);
    call.need(in, "the point");
    call.need(out, "the output");
    const double f = hz::factor(part);
    for (int k = 0; k < 3; ++k) out[k] = in[k] / f;
}

double ZONE_part_units_to_meters(unsigned int part, double length) {
    auto call = HOST_ENTRY(part);
    hz::require_part(call, part);
    return length * hz::factor(part);
}

// Corners are in metres and kept unsorted, so ZONE_ask_box_zone gives back the same two. All
// checks come before make_zone, so a failing call leaves no object behind.
unsigned int ZONE_create_box_zone(unsigned int part, const char* name, const double corner_1[3],
                                  const double corner_2[3], const double box_data[9]) {
    auto call = HOST_ENTRY_TEXT(name, part, corner_1, corner_2, box_data);
    hz::require_part(call, part);
    hz::require_finite3(call, corner_1, "the first corner");
    hz::require_finite3(call, corner_2, "the second corner");
    hz::Zone z;
    hz::require_axes(call, box_data, z.axes);
    hz::check_name(call, part, name);
    z.kind = hz::kBox;
    z.name = name;
    std::copy(corner_1, corner_1 + 3, z.a);
    std::copy(corner_2, corner_2 + 3, z.b);
    return hz::make_zone(part, z);
}

// The direction is stored at unit length, so ZONE_ask_plane_zone doesn't return the length that
// was passed in.
unsigned int ZONE_create_plane_zone(unsigned int part, const char* name, const double point[3],
                                    const double direction[3]) {
    auto call = HOST_ENTRY_TEXT(name, part, point, direction);
    hz::require_part(call, part);
    hz::require_finite3(call, point, "the point");
    hz::Zone z;
    hz::unit_direction(call, direction, z.b);
    hz::check_name(call, part, name);
    z.kind = hz::kPlane;
    z.name = name;
    std::copy(point, point + 3, z.a);
    return hz::make_zone(part, z);
}

void ZONE_ask_box_zone(unsigned int zone, double corner_1[3], double corner_2[3], double box_data[9]) {
    auto call = HOST_ENTRY(zone, corner_1, corner_2, box_data);
    const hz::Zone& z = hz::require_zone(call, zone, hz::kBox);
    call.need(corner_1, "the first corner");
    call.need(corner_2, "the second corner");
    std::copy(z.a, z.a + 3, corner_1);
    std::copy(z.b, z.b + 3, corner_2);
    // The axes are optional for the caller, unlike the corners.
    if (box_data) std::copy(z.axes, z.axes + 9, box_data);
}

void ZONE_ask_plane_zone(unsigned int zone, double point[3], double direction[3]) {
    auto call = HOST_ENTRY(zone, point, direction);
    const hz::Zone& z = hz::require_zone(call, zone, hz::kPlane);
    call.need(point, "the point");
    call.need(direction, "the direction");
    std::copy(z.a, z.a + 3, point);
    std::copy(z.b, z.b + 3, direction);
}

void ZONE_modify_box_zone(unsigned int zone, const double corner_1[3], const double corner_2[3],
                          const double box_data[9]) {
    auto call = HOST_ENTRY(zone, corner_1, corner_2, box_data);
    hz::require_zone(call, zone, hz::kBox);
    hz::require_finite3(call, corner_1, "the first corner");
    hz::require_finite3(call, corner_2, "the second corner");
    // The axes are checked in a local copy, and the row is opened for writing only after that: a
    // failing call must not leave a zone half changed.
    double axes[9];
    hz::require_axes(call, box_data, axes);
    hz::Zone& z = hz::zones[zone];
    std::copy(corner_1, corner_1 + 3, z.a);
    std::copy(corner_2, corner_2 + 3, z.b);
    std::copy(axes, axes + 9, z.axes);
    host::parts::mark_modified(hz::zone_part(zone));
}

void ZONE_modify_plane_zone(unsigned int zone, const double point[3], const double direction[3]) {
    auto call = HOST_ENTRY(zone, point, direction);
    hz::require_zone(call, zone, hz::kPlane);
    hz::require_finite3(call, point, "the point");
    double n[3];
    hz::unit_direction(call, direction, n);
    hz::Zone& z = hz::zones[zone];
    std::copy(point, point + 3, z.a);
    std::copy(n, n + 3, z.b);
    host::parts::mark_modified(hz::zone_part(zone));
}

char* ZONE_ask_name_of_zone(unsigned int zone) {
    auto call = HOST_ENTRY(zone);
    const std::string& name = hz::require_zone(call, zone).name;
    // One byte more than the name, for the closing zero. The caller owns the text.
    char* out = static_cast<char*>(SM_alloc(name.size() + 1));
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

void ZONE_rename_zone(unsigned int zone, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, zone);
    const hz::Zone& z = hz::require_zone(call, zone);
    hz::check_name(call, hz::zone_part(zone), name, zone);
    // The same name again is no change, so the part isn't marked modified.
    if (z.name == name) return;
    hz::zones[zone].name = name;
    host::parts::mark_modified(hz::zone_part(zone));
}

int ZONE_ask_zones_of_part(unsigned int part, unsigned int** zones_out) {
    auto call = HOST_ENTRY(part, zones_out);
    hz::require_part(call, part);
    call.need(zones_out, "the zones output");
    return static_cast<int>(hz::out_list(hz::zones_of(part), zones_out).size());
}

int ZONE_ask_auto_name_clash(unsigned int part, const int counts[3], const char* prefix) {
    auto call = HOST_ENTRY_TEXT(prefix, part, counts);
    int status;
    if (call.status(status)) return status;
    hz::require_part(call, part);
    call.need(counts, "the counts");
    call.need(prefix, "the prefix");
    // Negative counts are taken as 0, which leaves no names to test and answers 0. The first
    // factor is widened so that the whole product is computed in long.
    const long n = static_cast<long>(std::max(counts[0], 0)) * std::max(counts[1], 0) * std::max(counts[2], 0);
    // Numbers start at 1, as in ZONE_auto_box: counts 2, 3, 1 with prefix Z test Z1 to Z6. At most
    // a million names are tried.
    for (long k = 1; k <= n && k <= 1000000; ++k)
        if (hz::name_in_use(part, hz::auto_name(prefix, static_cast<int>(k)))) return 1;
    return 0;
}

int ZONE_auto_box(unsigned int part, const char* prefix, const int counts[3], const double* corner_1,
                  const double* corner_2, unsigned int** zones_out) {
    auto call = HOST_ENTRY_TEXT(prefix, part, counts, corner_1, zones_out);
    hz::require_part(call, part);
    call.need(counts, "the counts");
    call.need(zones_out, "the zones output");
    // With each count at most 1000 the product below is at most 1e9, which fits an int.
    for (int i = 0; i < 3; ++i)
        if (counts[i] < 1 || counts[i] > 1000) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", counts[i]);
    const int n = counts[0] * counts[1] * counts[2];
    hz::require_prefix(call, prefix, n);
    if ((corner_1 == nullptr) != (corner_2 == nullptr)) call.fail(HOST_ERR_NULL_ARGUMENT, "one corner given alone");
    double lo[3], hi[3];
    if (corner_1) {
        hz::require_finite3(call, corner_1, "the first corner");
        hz::require_finite3(call, corner_2, "the second corner");
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(corner_1[i], corner_2[i]);
            hi[i] = std::max(corner_1[i], corner_2[i]);
        }
    } else {
        if (!hz::box_of_part(part, lo, hi)) call.fail(HOST_ERR_BAD_ARGUMENT, "part %u has no bodies to divide", part);
        // The part's box comes in its own units and has to become metres; corners given by the
        // caller are metres already.
        const double f = hz::factor(part);
        for (int i = 0; i < 3; ++i) {
            lo[i] *= f;
            hi[i] *= f;
        }
    }
    // All names are tested before the first zone is made, so a clash on the last one doesn't leave
    // part of the grid behind.
    for (int k = 1; k <= n; ++k)
        if (hz::name_in_use(part, hz::auto_name(prefix, k)))
            call.fail(ZONE_ERR_NAME_IN_USE, "zone %s", hz::auto_name(prefix, k).c_str());
    std::vector<unsigned int> made;
    int k = 0;
    // Numbers run fastest along x, then y, then z: with counts 2, 2, 1 the third zone is the one
    // at x 0, y 1.
    for (int z = 0; z < counts[2]; ++z)
        for (int y = 0; y < counts[1]; ++y)
            for (int x = 0; x < counts[0]; ++x) {
                const int idx[3] = {x, y, z};
                hz::Zone zone;
                zone.kind = hz::kBox;
                zone.name = hz::auto_name(prefix, ++k);
                for (int i = 0; i < 3; ++i) {
                    const double step = (hi[i] - lo[i]) / counts[i];
                    zone.a[i] = lo[i] + idx[i] * step;
                    // The last cell takes the upper bound itself, so rounding in the steps can't
                    // leave a sliver uncovered or reach past the box.
                    zone.b[i] = idx[i] + 1 == counts[i] ? hi[i] : lo[i] + (idx[i] + 1) * step;
                }
                made.push_back(hz::make_zone(part, zone));
            }
    return static_cast<int>(hz::out_list(made, zones_out).size());
}

int ZONE_auto_plane(unsigned int part, const char* prefix, int count, const double* step, const double* point,
                    unsigned int** zones_out) {
    auto call = HOST_ENTRY_TEXT(prefix, part, count, step, zones_out);
    hz::require_part(call, part);
    call.need(zones_out, "the zones output");
    if (count < 1 || count > 1000) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    hz::require_prefix(call, prefix, count);
    if ((step == nullptr) != (point == nullptr)) call.fail(HOST_ERR_NULL_ARGUMENT, "a step or a point given alone");
    double p[3], v[3];
    // The step is a full vector: its length is the spacing and its direction the normal of every
    // plane.
    if (step) {
        hz::require_finite3(call, point, "the point");
        hz::require_finite3(call, step, "the step");
        std::copy(point, point + 3, p);
        std::copy(step, step + 3, v);
    } else {
        double lo[3], hi[3];
        if (!hz::box_of_part(part, lo, hi)) call.fail(HOST_ERR_BAD_ARGUMENT, "part %u has no bodies", part);
        const double f = hz::factor(part);
        for (int i = 0; i < 3; ++i) p[i] = lo[i] * f;
        v[0] = v[1] = 0;
        // The first plane lies on the bottom of the box and none on its top: a height of 0.09 m
        // and a count of 3 give planes at 0, 0.03 and 0.06 above the bottom.
        v[2] = (hi[2] - lo[2]) * f / count;
    }
    double n[3];
    // Also turns down a zero step, including the one derived from a part without height, before
    // any zone exists.
    hz::unit_direction(call, v, n);
    for (int k = 1; k <= count; ++k)
        if (hz::name_in_use(part, hz::auto_name(prefix, k)))
            call.fail(ZONE_ERR_NAME_IN_USE, "zone %s", hz::auto_name(prefix, k).c_str());
    std::vector<unsigned int> made;
    for (int k = 0; k < count; ++k) {
        hz::Zone zone;
        zone.kind = hz::kPlane;
        zone.name = hz::auto_name(prefix, k + 1);
        // Each point is computed from the first one, so rounding doesn't build up from plane to
        // plane.
        for (int i = 0; i < 3; ++i) zone.a[i] = p[i] + k * v[i];
        std::copy(n, n + 3, zone.b);
        made.push_back(hz::make_zone(part, zone));
    }
    return static_cast<int>(hz::out_list(made, zones_out).size());
}

int ZONE_within(double distance, unsigned int zone, unsigned int part_occurrence, int flag) {
    auto call = HOST_ENTRY(zone, part_occurrence, flag);
    int status;
    if (call.status(status)) return status;
    const hz::Zone& z = hz::require_zone(call, zone);
    if (!std::isfinite(distance)) call.fail(HOST_ERR_BAD_ARGUMENT, "the distance is not finite");
    if (flag != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
    const std::vector<hz::PlacedBody> bodies = hz::bodies_for_test(call, part_occurrence);
    const double f = hz::factor(hz::zone_part(zone));
    const double limit = distance / f;
    const hz::BoxInPart box = hz::box_in_part(z, f);
    // One body near enough settles the answer; an occurrence without bodies falls through to 0.
    for (const hz::PlacedBody& b : bodies) {
        if (z.kind == hz::kBox) {
            if (hz::within_box(b, box, limit)) return 1;
            continue;
        }
        double p[3], low, high;
        hz::plane_in_part(z, f, p);
        // The body's box farther than the limit from the plane holds the
        // body farther too.
        hz::span(b, z.b, &low, &high);
        const double level = hz::dot(z.b, p);
        // The first comparison is for a body above the plane, the second for one below it.
        if (low - level > limit || level - high > limit) continue;
        hz::heights(b, p, z.b, &low, &high);
        // Heights of opposite sign mean the plane cuts the body, at distance 0. Otherwise the
        // nearer end counts: heights -7 and -2 give 2. As this is never negative, a negative
        // distance is never met.
        const double d = low <= 0 && high >= 0 ? 0.0 : std::min(std::fabs(low), std::fabs(high));
        if (d <= limit) return 1;
    }
    return 0;
}

int ZONE_no_further_than(double distance, unsigned int zone, unsigned int part_occurrence, int flag) {
    auto call = HOST_ENTRY(zone, part_occurrence, flag);
    int status;
    if (call.status(status)) return status;
    const hz::Zone& z = hz::require_zone(call, zone, hz::kBox);
    if (!std::isfinite(distance)) call.fail(HOST_ERR_BAD_ARGUMENT, "the distance is not finite");
    if (flag != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
    const std::vector<hz::PlacedBody> bodies = hz::bodies_for_test(call, part_occurrence);
    // Without this the loop would find nothing outside and answer 1.
    if (bodies.empty()) return 0;
    const double f = hz::factor(hz::zone_part(zone));
    const hz::BoxInPart box = hz::box_in_part(z, f);
    const double grow = distance / f;
    // Every body has to fit on every axis. The box grows along each axis separately and keeps
    // square corners: a body reaching 3 and 4 past a corner passes with a distance of 4, though it
    // is 5 away from the corner. ZONE_within measures that straight distance instead.
    for (const hz::PlacedBody& b : bodies)
        for (int i = 0; i < 3; ++i) {
            const double* axis = box.axes + 3 * i;
            double lo, hi;
            hz::span(b, axis, &lo, &hi);
            // The body's box inside the grown box along this axis holds
            // the body there too.
            if (lo >= box.lo[i] - grow && hi <= box.hi[i] + grow) continue;
            const double back[3] = {-axis[0], -axis[1], -axis[2]};
            double p[3];
            hz::extreme(b, axis, p);
            // The slack of 1e-9, in the part's units, keeps a body that just touches the limit
            // from failing through rounding.
            if (hz::dot(axis, p) > box.hi[i] + grow + 1e-9) return 0;
            hz::extreme(b, back, p);
            if (hz::dot(axis, p) < box.lo[i] - grow - 1e-9) return 0;
        }
    return 1;
}

int ZONE_above(unsigned int zone, unsigned int part_occurrence, int flag) {
    auto call = HOST_ENTRY(zone, part_occurrence, flag);
    int status;
    if (call.status(status)) return status;
    const hz::Zone& z = hz::require_zone(call, zone, hz::kPlane);
    if (flag != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
    const std::vector<hz::PlacedBody> bodies = hz::bodies_for_test(call, part_occurrence);
    // An occurrence without bodies is not above anything, though the loop alone would say so.
    if (bodies.empty()) return 0;
    const double f = hz::factor(hz::zone_part(zone));
    double p[3];
    hz::plane_in_part(z, f, p);
    for (const hz::PlacedBody& b : bodies) {
        double low, high;
        // The body's box above the plane holds the body above it too.
        hz::span(b, z.b, &low, &high);
        if (low - hz::dot(z.b, p) >= -1e-9) continue;
        hz::heights(b, p, z.b, &low, &high);
        // One body reaching below the plane decides for the whole occurrence. A body resting on
        // it, within 1e-9, still counts as above.
        if (low < -1e-9) return 0;
    }
    return 1;
}

int BBOX_union_box_extents(unsigned int part_occurrence, double extents[6]) {
    auto call = HOST_ENTRY(part_occurrence, extents);
    call.need(extents, "the extents");
    call.live(part_occurrence);
    // Takes this occurrence's own bodies only, since box_of_part calls it for each occurrence of
    // the tree. The extents are widened, never reset, so the caller must set them before the first
    // call.
    for (const hz::PlacedBody& b : hz::placed_bodies(part_occurrence, false))
        for (int i = 0; i < 3; ++i) {
            // Asks for the extreme points along the displayed axes, which stay exact for a turned
            // body, where a turned box would reach too far.
            double axis[3] = {0, 0, 0}, p[3];
            axis[i] = 1;
            hz::extreme(b, axis, p);
            extents[2 * i + 1] = std::max(extents[2 * i + 1], p[i]);
            axis[i] = -1;
            hz::extreme(b, axis, p);
            extents[2 * i] = std::min(extents[2 * i], p[i]);
        }
    return 1;
}

void ZONE_conv_twodiag_to_box(const double corner_1[3], const double corner_2[3], double box_corner[3],
                              double box_lengths[3], const double orientation[9]) {
    auto call = HOST_ENTRY(corner_1, corner_2, box_corner, orientation);
    hz::require_finite3(call, corner_1, "the first corner");
    hz::require_finite3(call, corner_2, "the second corner");
    call.need(box_corner, "the box corner");
    call.need(box_lengths, "the box lengths");
    double axes[9];
    hz::require_axes(call, orientation, axes);
    // Taken before the corner is written, so box_corner may be the array of corner_2.
    const double d[3] = {corner_2[0] - corner_1[0], corner_2[1] - corner_1[1], corner_2[2] - corner_1[2]};
    std::copy(corner_1, corner_1 + 3, box_corner);
    // The lengths are signed: with identity axes, (5, 0, 0) and (2, 4, 1) give -3, 4 and 1, so the
    // second corner is always the first plus these lengths along the axes.
    for (int i = 0; i < 3; ++i) box_lengths[i] = hz::dot(axes + 3 * i, d);
}

}  // extern "C"

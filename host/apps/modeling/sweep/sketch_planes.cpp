// The planes of sketches (sweeps.h): what a sketch's curves are drawn on,
// given through the host until sketches are drawn in it, and read by the
// extrusions in a sketch's default direction.
#include <array>
#include <cmath>

#include "host/apps/modeling/sweep/sweep_rows.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"

namespace host::sweep {

namespace {

// Keeps a plane, a point and a unit normal, for each sketch that was given one, and answers the
// direction a sketch's profile is extruded in by default. SKETCH_set_plane normalises and stores
// the plane, the part section saves it and reads it back, and sketch_normal looks it up.
// get_sketch_data_ prefers that stored normal and falls back on the profile's own, turned to a
// fixed side, when there is none.
struct SketchPlane {
    std::array<double, 3> point{}, normal{0, 0, 1};
};

TagTable<SketchPlane>& planes() {
    static auto* const t = new TagTable<SketchPlane>("sketch planes");
    return *t;
}
// Makes the table at load time instead of at its first use.
const bool registered = (planes(), true);

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// ---- the part file ----
// Section "SKPL", a row per sketch with a plane: f64 x3 point, f64 x3
// unit normal.
namespace pf = host::part_file;

// A sketch without a plane puts nothing into its row.
void write_planes(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t s) {
        const SketchPlane* p = planes().find(s);
        if (!p) return;
        for (double d : p->point) row.f64(d);
        for (double d : p->normal) row.f64(d);
    });
}

void read_planes(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, SketchPlane>> made;
    // 48 bytes are the six doubles of a row, 8 bytes each.
    pf::read_rows(in, ctx, {"a sketch plane", 48, false}, [&](tag_t s, pf::Reader& row) {
        const host::objects::Object* o = host::objects::find(s);
        if (!o || o->type != HOST_TYPE_SKETCH) throw pf::FormatError("a sketch plane of no sketch");
        SketchPlane p;
        for (double& d : p.point) d = row.f64();
        for (double& d : p.normal) d = row.f64();
        const double len = std::sqrt(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2]);
        // The length must be within 1e-9 of 1, which SKETCH_set_plane ensures by dividing. The
        // negated test also refuses a normal with a component that is not a number, since its
        // length is none either.
        if (!finite3(p.point.data()) || !(std::fabs(len - 1) < 1e-9))
            throw pf::FormatError("a sketch plane whose point or normal is no point or unit normal");
        made.emplace_back(s, p);
    });
    // Entered after the last row is read, so a format error on the way changes no plane.
    for (auto& [s, p] : made) planes()[s] = p;
}

const bool section_registered = (pf::register_section({{'S', 'K', 'P', 'L'}, write_planes, read_planes}), true);

}  // namespace

// When it answers false the output is left untouched, so the caller can still fill it by other
// means.
bool sketch_normal(tag_t sketch, double normal[3]) {
    const SketchPlane* p = host::objects::is_alive(sketch) ? planes().find(sketch) : nullptr;
    if (!p) return false;
    std::copy(p->normal.begin(), p->normal.end(), normal);
    return true;
}

}  // namespace host::sweep

extern "C" {

void SKETCH_set_plane(unsigned int sketch, const double point[3], const double normal[3]) {
    auto call = HOST_ENTRY(sketch, point, normal);
    call.need(point, "the point");
    call.need(normal, "the normal");
    call.live_of_type(sketch, HOST_TYPE_SKETCH);
    const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // The length is tested for being finite too, as the squares of very large components can
    // overflow. Without the lower bound a zero normal would be divided by zero below.
    if (!host::sweep::finite3(point) || !std::isfinite(len) || !(len > 1e-12))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the plane of a sketch needs a point and a normal");
    host::sweep::SketchPlane p;
    std::copy(point, point + 3, p.point.begin());
    for (int i = 0; i < 3; ++i) p.normal[static_cast<std::size_t>(i)] = normal[i] / len;
    // A plane set earlier for the same sketch is replaced.
    host::sweep::planes()[sketch] = p;
}

void get_sketch_data_(const unsigned int* sketch, const double profile_normal[3], double direction[3]) {
    auto call = HOST_ENTRY(sketch ? *sketch : 0u, profile_normal, direction);
    call.need(sketch, "the sketch");
    call.need(profile_normal, "the profile's normal");
    call.need(direction, "the direction output");
    // Sketch 0 is allowed and means a profile without a sketch: it goes straight to the fallback.
    if (*sketch != 0) call.live_of_type(*sketch, HOST_TYPE_SKETCH);
    if (*sketch != 0 && host::sweep::sketch_normal(*sketch, direction)) return;
    int big = 0;
    // Finds the component of largest size; on a tie the first one stays, as the comparison is
    // strict.
    for (int k = 1; k < 3; ++k)
        if (std::fabs(profile_normal[k]) > std::fabs(profile_normal[big])) big = k;
    // Flips the normal so that its largest component is positive, which gives opposite normals the
    // same direction: (0.1, -0.9, 0.4) becomes (-0.1, 0.9, -0.4). The length is kept as given.
    const double s = profile_normal[big] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) direction[k] = s * profile_normal[k];
}

}  // extern "C"

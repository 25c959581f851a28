// Holes, bosses, cylindrical pockets and chamfers as features (see
// form_features.h), and the road every form feature is made on: the tool is
// a form tool of the kernel (a profile turned about the feature's axis or
// swept) subtracted from or united with the body of its placement, one step
// of that body's recipe whose numbers the update edits.
#include "host/apps/modeling/form/form_features.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "host/store/parts/parts.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/form/form_detail.h"
#include "host/model/feature/records.h"
#include "host/model/feature/redefine_rows.h"
#include "host/model/expr/expr.h"
#include "host/base/model.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/profiles.h"
#include "host/base/hook.h"
#include "host/kernel/engine/face_data.h"
#include "host/kernel/ops/tool_shapes.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::feature::form {
namespace {

// Turns placement texts and size formulas into features that each add one step to a body's recipe.
// The creators check their input, pack location, directions and flags into a flat array of
// numbers, and pass it with the faces or edges used to create_built. The kinds registered here
// supply two callbacks, one making the kernel step and one giving the numbers for changed sizes;
// both share one size calculation, so build and update agree. retype swaps the kind of a finished
// feature under a model snapshot. The creators leave their result in g_created, which
// FORMF_ask_created_frec reads afterwards.
constexpr const char* kModule = "form_features";

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

constexpr double kDeg = std::numbers::pi / 180;

}  // namespace

// The test is written as a negation so that NaN, for which every comparison is false, is refused
// along with zero and negative values; infinity needs the separate isfinite test.
void need_positive(double v, const char* what) {
    if (!(v > 0) || !std::isfinite(v))
        ERROR_raise(kModule, __LINE__, FEAT_ERR_BAD_PARAMETERS, "the %s %g is not above 0", what, v);
}
void need_not_negative(double v, const char* what) {
    if (!(v >= 0) || !std::isfinite(v))
        ERROR_raise(kModule, __LINE__, FEAT_ERR_BAD_PARAMETERS, "the %s %g is below 0", what, v);
}
// Takes degrees and answers radians, so callers must not convert again: 90 comes back as about
// 1.571. The limit itself is refused because callers pass the result, or half of it, to tan, which
// has no usable value at a right angle. Zero passes and each caller decides what it means.
double need_angle(double degrees, double limit, const char* what) {
    if (!(degrees >= 0 && degrees < limit))
        ERROR_raise(kModule, __LINE__, FEAT_ERR_BAD_PARAMETERS, "the %s %g is not within [0, %g)", what, degrees,
                    limit);
    return degrees * kDeg;
}

// Solves (at + s * dir - p) . n = 0 for s, so the answer is signed: negative means the plane lies
// behind the location. It is a length only when dir is a unit vector. The sign of n cancels out:
// from the origin along (0,0,-1) to a plane at z = -20, n = (0,0,1) gives -20 / -1 = 20, and the
// opposite normal gives 20 / 1.
double through_distance(const Call& call, const Bound& bound, const double at[3], const double dir[3]) {
    int type = 0, sense = 0;
    double p[3], n[3], r1 = 0, r2 = 0;
    if (bound.plane != 0) {
        if (!objects::is_alive(bound.plane) || !profiles::direction_data(bound.plane, p, n))
            call.fail(FEAT_ERR_BAD_REFERENCE, "the datum plane it runs to is gone");
    } else {
        ZQ_FACE_ask_data(bound.face, &type, p, n, &r1, &r2, &sense);
        if (type != ZQ_SURF_PLANE) call.fail(FEAT_ERR_BAD_REFERENCE, "the through face is not planar");
    }
    const double cross = dot(dir, n);
    // A direction almost parallel to the plane would make the division below blow up, so it is
    // refused first.
    if (std::fabs(cross) < 1e-9) call.fail(FEAT_ERR_BAD_REFERENCE, "the through face runs along the direction");
    const double q[3] = {p[0] - at[0], p[1] - at[1], p[2] - at[2]};
    return dot(q, n) / cross;
}

std::vector<double> tool_head(int form, const Place& p, const double z[3], const double x[3], double at,
                              double length) {
    // The layout is fixed: 0 the form, 1-3 the origin, 4-6 Z, 7-9 X, 10 the start, 11 the length,
    // 12 the number of points, which starts at 0. Points follow from index 13.
    return {double(form), p.at[0], p.at[1], p.at[2], z[0], z[1], z[2], x[0], x[1], x[2], at, length, 0};
}

// Appends one triple and raises the count at index 12 with it, so points must be added through
// here and only to a vector that tool_head made. k is 0 for a plain corner, a radius for a rounded
// one, and -1 for the middle point of an arc.
void add_point(std::vector<double>& tool, double a, double b, double k) {
    tool.insert(tool.end(), {a, b, k});
    tool[12] += 1;
}

// Leaves the record tied to the kernel: r.tool is the object of the tool body and r.step the
// index, counted from 0, of the step the boolean has just added. The step must be read straight
// after the boolean, while it is still the last one; retype later uses it to find the tool to
// replace.
void build_tool(const Call& call, Record& r, const std::vector<double>& tool, bool unite) {
    const int target = kernel::entity_of(r.body);
    if (target == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the feature's body has no kernel body");
    int made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(tool.size()), tool.data(), &made);
    unsigned int object = 0;
    pxlook_(&made, &object);
    r.tool = object;
    ZQ_BODY_boolean(target, made, unite ? ZQ_UNITE : ZQ_SUBTRACT);
    r.step = step_count(target) - 1;
}

// Runs at the entry of the creators, before any argument is checked, so it has to accept a null
// array (an empty text) and null entries.
std::string joined(int n, const char* const parms[]) {
    std::string out;
    for (int i = 0; parms && i < n; ++i) {
        if (i > 0) out += ',';
        out += parms[i] ? parms[i] : "(null)";
    }
    return out;
}

// Hands over the whole tool, head included, so an update also moves the tool when its placement
// has changed, not just its sizes.
std::vector<std::pair<int, double>> all_numbers(const std::vector<double>& tool) {
    std::vector<std::pair<int, double>> out;
    for (std::size_t i = 0; i < tool.size(); ++i) out.emplace_back(static_cast<int>(i), tool[i]);
    return out;
}

namespace {

// ---- holes, bosses and cylindrical pockets: tools turned about the axis ----

enum class Shape { hole, cbore, csunk, boss, pocket };

// The profile (radius, height along the axis from the location) of the
// feature; every kind keeps its number of points whatever its sizes, so the
// update edits the numbers of the same tool.
std::vector<double> turned_tool(Shape shape, const Call& call, const Record& r, const std::vector<double>& v) {
    const Place p = place_of(call, r);
    std::vector<double> t = tool_head(ZQ_FORM_REVOLVE, p, p.dir, p.xdir, 0, 0);
    const double lead = kLead;
    // The depth a hole runs to: its own, or past the through face.
    const auto hole_depth = [&](double depth, const char* what) {
        // Without a through reference the depth size counts and must be above 0. With one, the
        // size is neither used nor checked, and the distance is measured anew each time the tool
        // is made, so the hole follows the face.
        if (p.through.empty()) {
            need_positive(depth, what);
            return depth;
        }
        const double d = through_distance(call, p.through[0], p.at, p.dir);
        if (!(d > 0)) call.fail(FEAT_ERR_BAD_REFERENCE, "the through face lies behind the location");
        // A through face 20 away gives a depth of 21, so the tool's end does not coincide with the
        // face; a datum plane gives exactly 20, since the hole is meant to stop there.
        return d + lead_past(p.through[0]);
    };
    // The height of a drill tip of the angle (0: a flat end).
    const auto tip = [&](double radius, double degrees) {
        // The tip is added beyond the depth, which therefore measures the full-width part:
        // diameter 10 with a tip of 118 degrees adds 5 / tan(59) = about 3.0. The angle is checked
        // even for a through hole, whose end is then left flat.
        const double a = need_angle(degrees, 180, "tip angle");
        return a == 0 || !p.through.empty() ? 0.0 : radius / std::tan(a / 2);
    };
    switch (shape) {
        // The profile starts at -lead, outside the face, so that the cut opens the face cleanly
        // instead of sharing a plane with it. With a tip of 0 the last two points lie at the same
        // height, which keeps the count at four.
        case Shape::hole: {  // Diameter, Depth, Tip Angle
            need_positive(v[0], "diameter");
            const double r0 = v[0] / 2, depth = hole_depth(v[1], "depth");
            add_point(t, 0, -lead);
            add_point(t, r0, -lead);
            add_point(t, r0, depth);
            add_point(t, 0, depth + tip(r0, v[2]));
            break;
        }
        case Shape::cbore:    // C-Bore Diameter, C-Bore Depth, Diameter, Depth, Tip Angle
        case Shape::csunk: {  // C-Sink Diameter, C-Sink Angle, Diameter, Depth, Tip Angle
            need_positive(v[0], shape == Shape::cbore ? "counterbore diameter" : "countersink diameter");
            need_positive(v[2], "diameter");
            const double r0 = v[2] / 2, rc = v[0] / 2, depth = hole_depth(v[3], "depth");
            // Equal diameters would put two profile points on top of each other and, for a
            // countersink, give a cone of no depth, which divides by zero further down.
            if (!(rc > r0)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the counterbore or countersink is not wider");
            double step_at = 0;
            if (shape == Shape::cbore) {
                need_positive(v[1], "counterbore depth");
                step_at = v[1];
            } else {
                // The depth at which the cone narrows to the hole: a countersink of 20 at 90
                // degrees over a hole of 10 gives (10 - 5) / tan(45) = 5. An angle of 0 divides by
                // zero, and the infinite result is caught on the next line.
                step_at = (rc - r0) / std::tan(need_angle(v[1], 180, "countersink angle") / 2);
                if (!std::isfinite(step_at)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a countersink angle of 0");
            }
            // Holds for through holes too, where depth is the measured distance, so a plate that
            // becomes too thin makes the update fail here.
            if (!(step_at < depth)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the hole ends in its counterbore");
            add_point(t, 0, -lead);
            if (shape == Shape::cbore) {
                add_point(t, rc, -lead);
                add_point(t, rc, step_at);
            } else {
                // The cone is carried on past the face at its own slope so that it has exactly the
                // radius rc at height 0. With rc 10, r0 5 and step_at 5 the outer point lies at 10
                // + 1 * 5 / 5 = 11; using rc here would make the countersink too small at the
                // face.
                add_point(t, rc + lead * (rc - r0) / step_at, -lead);
            }
            add_point(t, r0, step_at);
            add_point(t, r0, depth);
            add_point(t, 0, depth + tip(r0, v[4]));
            break;
        }
        case Shape::boss: {  // Diameter, Height, Taper Angle; grows against the body
            need_positive(v[0], "diameter");
            need_positive(v[1], "height");
            const double r0 = v[0] / 2, h = v[1], k = std::tan(need_angle(v[2], 90, "taper angle"));
            // The taper narrows the boss towards its top: diameter 20, height 10 and 5 degrees
            // leave a top radius of 10 - 0.875 = 9.125. The small margin keeps the top from
            // shrinking to a point, which would be a different shape from the four-point profile.
            if (!(r0 - h * k > 1e-6)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the taper closes the boss below its top");
            add_point(t, 0, -lead);
            // The boss begins one lead inside the body, widened along the same taper, so that its
            // radius is exactly r0 where it crosses the face and the union overlaps instead of
            // merely touching.
            add_point(t, r0 + lead * k, -lead);
            add_point(t, r0 - h * k, h);
            add_point(t, 0, h);
            break;
        }
        case Shape::pocket: {  // Diameter, Depth, Corner Radius, Floor Radius
            need_positive(v[0], "diameter");
            need_positive(v[1], "depth");
            need_not_negative(v[2], "corner radius");
            need_not_negative(v[3], "floor radius");
            const double r0 = v[0] / 2, depth = v[1], rim = v[2], floor = v[3];
            // A floor radius equal to the pocket's radius would leave no flat floor, so the
            // comparison is strict.
            if (!(floor < r0 && floor < depth)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the floor radius is too big");
            // The rim's round and the floor's share the wall: they must leave
            // some of it straight.
            if (!(rim + floor < depth))
                call.fail(FEAT_ERR_BAD_PARAMETERS, "the corner and floor radii together reach the depth");
            add_point(t, 0, -lead);
            if (rim > 0) {
                // The rim rounded into the body: a quarter arc (its middle
                // marked -1) from where it leaves the face to where it meets
                // the wall, the profile rising from the face to the lead.
                const double in = rim * (1 - std::numbers::sqrt2 / 2);
                add_point(t, r0 + rim, -lead);
                add_point(t, r0 + rim, 0);
                // The arc's centre is at (r0 + rim, rim), and its 45 degree point lies rim * (1 -
                // 0.7071) from both the wall and the face: for a rim of 2 that is 0.586 outwards
                // and 0.586 deep.
                add_point(t, r0 + in, in, -1);
                add_point(t, r0, rim);
            } else {
                // A sharp rim: the wall runs straight up into the lead, its
                // points (all above the face) kept so the tool keeps its count.
                add_point(t, r0, -lead);
                // Both branches add four points, making seven in all. A corner radius edited from
                // 0 to 2, or back, thus changes numbers in the tool but not its length, which the
                // update relies on.
                add_point(t, r0, -lead * 0.8);
                add_point(t, r0, -lead * 0.6);
                add_point(t, r0, -lead * 0.4);
            }
            // The third number rounds the corner between wall and floor; a floor radius of 0
            // leaves a sharp corner at the same index.
            add_point(t, r0, depth, floor);
            add_point(t, 0, depth);
            break;
        }
    }
    return t;
}

template <Shape S>
void build_turned(const Call& call, Record& r, const std::vector<double>& v) {
    // A boss's tool runs along the direction out of the face, a hole's or
    // pocket's along it into the body.
    build_tool(call, r, turned_tool(S, call, r, v), S == Shape::boss);
}

// Used where only the numbers are wanted: it makes no kernel body and changes no record. The sizes
// go through the same checks as in a build, so a bad new value raises here before any number is
// handed on.
template <Shape S>
std::vector<std::pair<int, double>> turned_numbers(const Record& r, const std::vector<double>& v) {
    const Call call("host::feature::form::turned_numbers", nullptr);
    return all_numbers(turned_tool(S, call, r, v));
}

// ---- chamfers -----------------------------------------------------------------

// Type 1: one offset (text 1) on both faces; type 2: offset 1 on the first
// face of each edge, offset 2 on the other; type 3: offset 1 and the angle
// (degrees, text 3) from the first face.
void chamfer_sizes(const Record& r, const std::vector<double>& v, double* d1, double* d2) {
    // The type is the only number a chamfer stores, put there by FORMF_create_chamfer. It also
    // decides which sizes are looked at: type 1 ignores the second offset and the angle, and type
    // 3 ignores the second offset.
    const int type = static_cast<int>(r.numbers[0]);
    need_positive(v[0], "offset");
    *d1 = *d2 = v[0];
    if (type == 2) {
        need_positive(v[1], "second offset");
        *d2 = v[1];
    } else if (type == 3) {
        // An offset of 2 at 30 degrees gives a second offset of 2 * tan(30) = about 1.155. The
        // angle 0 passes need_angle but would give a second offset of 0, so it is refused
        // separately.
        const double a = need_angle(v[2], 90, "chamfer angle");
        if (a == 0) ERROR_raise(kModule, __LINE__, FEAT_ERR_BAD_PARAMETERS, "a chamfer angle of 0");
        *d2 = v[0] * std::tan(a);
    } else if (type != 1) {
        ERROR_raise(kModule, __LINE__, FEAT_ERR_BAD_PARAMETERS, "chamfer type %d is not made", type);
    }
}

void build_chamfer(const Call& call, Record& r, const std::vector<double>& v) {
    const int target = kernel::entity_of(r.body);
    if (target == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the feature's body has no kernel body");
    double d1 = 0, d2 = 0;
    chamfer_sizes(r, v, &d1, &d2);
    ZQ_BODY_chamfer_edges2(target, static_cast<int>(r.refs.size()), r.refs.data(), d1, d2);
    r.step = step_count(target) - 1;
}
std::vector<std::pair<int, double>> chamfer_numbers(const Record& r, const std::vector<double>& v) {
    double d1 = 0, d2 = 0;
    chamfer_sizes(r, v, &d1, &d2);
    if (d1 == d2) return {{0, d1}};
    return {{0, d1}, {1, d2}};
}

// The constant exists to run the registrations during static initialization. The order of the
// names in each entry is the order in which turned_tool and chamfer_sizes index v, and the kind
// texts must match those passed by the creators and listed in kHoleKinds; change them together.
const bool kinds_made = [] {
    register_kind({"SIMPLE HOLE",
                   {"Diameter", "Depth", "Tip Angle"},
                   kAnyNumbers,
                   0,
                   2,
                   true,
                   build_turned<Shape::hole>,
                   turned_numbers<Shape::hole>});
    register_kind({"CBORE_HOLE",
                   {"C-Bore Diameter", "C-Bore Depth", "Diameter", "Depth", "Tip Angle"},
                   kAnyNumbers,
                   0,
                   2,
                   true,
                   build_turned<Shape::cbore>,
                   turned_numbers<Shape::cbore>});
    register_kind({"CSUNK_HOLE",
                   {"C-Sink Diameter", "C-Sink Angle", "Diameter", "Depth", "Tip Angle"},
                   kAnyNumbers,
                   0,
                   2,
                   true,
                   build_turned<Shape::csunk>,
                   turned_numbers<Shape::csunk>});
    register_kind({"BOSS",
                   {"Diameter", "Height", "Taper Angle"},
                   kAnyNumbers,
                   0,
                   1,
                   true,
                   build_turned<Shape::boss>,
                   turned_numbers<Shape::boss>});
    register_kind({"CYL_POCKET",
                   {"Diameter", "Depth", "Corner Radius", "Floor Radius"},
                   kAnyNumbers,
                   0,
                   1,
                   true,
                   build_turned<Shape::pocket>,
                   turned_numbers<Shape::pocket>});
    register_kind({"CHAMFER", {"Offset 1", "Offset 2", "Angle"}, 1, 1, 1000000, true, build_chamfer, chamfer_numbers});
    return true;
}();

// The feature last made by a creator. Each creator clears it before its other checks and sets it
// only on status 0, so a failed call does not leave the previous feature to be taken for its own.
tag_t g_created = 0;

// Reads one coordinate text; a text that is no finite number raises.
double coordinate(const Call& call, const char* text) {
    call.need(text, "a coordinate text");
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text has to be one number: "12.5" passes, while "", "5 mm", "2*3", "nan" and
    // "1e400" (which overflows to infinity) are refused. Unlike the parameter texts, coordinates
    // are not formulas.
    if (end == text || *end != '\0' || !std::isfinite(v))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "\"%s\" is no coordinate", text);
    return v;
}

}  // namespace

void create(const Call& call, const char* kind, const char* const location[3], const char* const direction[3],
            const char* const xdirection[3], int n_parms, const char* const parms[], unsigned int placement,
            const std::vector<unsigned int>& through, const std::vector<int>& face_types, bool datum_ok,
            const std::vector<double>& extra, int* status) {
    call.need(status, "the status output");
    *status = 0;
    g_created = 0;
    call.need(location, "the location texts");
    call.need(direction, "the direction texts");
    call.need(parms, "the parameter texts");
    // The order is what later readers index: 0-2 the location, 3-5 the direction, 6-8 the X
    // direction (zeros when none is given), 9 whether refs begins with a placement face, 10 the
    // count of through faces, then the extra numbers.
    std::vector<double> numbers;
    for (int i = 0; i < 3; ++i) numbers.push_back(coordinate(call, location[i]));
    for (int i = 0; i < 3; ++i) numbers.push_back(coordinate(call, direction[i]));
    for (int i = 0; i < 3; ++i) numbers.push_back(xdirection ? coordinate(call, xdirection[i]) : 0.0);
    std::vector<std::string> formulas;
    for (int i = 0; i < n_parms; ++i) formulas.emplace_back(call.need(parms[i], "a parameter text"));
    std::vector<tag_t> refs;
    tag_t body = 0;
    double point[3], normal[3];
    const auto datum_plane = [&](tag_t t) {
        return t != 0 && objects::is_alive(t) && objects::require(t).type == 197 &&
               profiles::direction_data(t, point, normal);
    };
    if (placement != 0 && ES_solid_is_a_face(placement)) {
        int type = 0;
        pxzrus_(&placement, &type);
        bool allowed = false;
        for (int t : face_types) allowed = allowed || t == type;
        if (!allowed) call.fail(FEAT_ERR_BAD_REFERENCE, "face %u is not of a type the feature is placed on", placement);
        refs.push_back(placement);
        body = ES_solid_ask_body(placement);
    } else if (datum_ok && datum_plane(placement)) {
        // A datum plane belongs to no body, so the feature goes to the current target of the
        // plane's part. The plane stays out of refs, which is why number 9 becomes 0.
        body = BREF_ask_current_target(objects::require(placement).part);
        if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "no target solid for a datum plane placement");
    } else {
        call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no placement face", placement);
    }
    numbers.push_back(refs.empty() ? 0 : 1);
    // Through faces of the body, or datum planes the feature runs to.
    const std::size_t placed = refs.size();
    DatumThrough planes;
    // Faces and datum planes part ways here: faces become references of the record, planes are
    // kept in a side table by feature. The faces must belong to the body being cut, because the
    // distance to them is measured for that body's tool.
    for (tag_t f : through) {
        if (datum_plane(f)) {
            planes.planes.push_back(f);
            continue;
        }
        if (!ES_solid_is_a_face(f) || ES_solid_ask_body(f) != body)
            call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no face of the placement's body", f);
        refs.push_back(f);
    }
    numbers.push_back(static_cast<double>(refs.size() - placed));
    numbers.insert(numbers.end(), extra.begin(), extra.end());
    // Splitting the list loses its order, so this flag remembers it for a mixed list: plane then
    // face gives true, face then plane gives false. With planes alone there is nothing to order
    // and it stays false.
    planes.planes_first = !planes.planes.empty() && planes.planes.front() == through.front() && refs.size() > placed;
    if (!planes.planes.empty() && !datum_plane_numbers(planes.planes, &planes.seen))
        call.fail(FEAT_ERR_BAD_REFERENCE, "a datum plane to run to is gone");
    const tag_t part = objects::require(body).part;
    tag_t made = 0;
    {
        // The new record runs to the planes while it is built.
        planes_being_made() = planes.planes;
        // The side table is keyed by the finished feature, which has no tag yet, so the build
        // finds its planes in a shared list. The destructor empties that list even when
        // create_built throws; otherwise the next feature would run to these planes.
        struct Done {
            ~Done() { planes_being_made().clear(); }
        } done;
        *status = create_built(part, kind, formulas, numbers, refs, body, FEAT_SIGN_NEW, &made);
    }
    if (*status == 0) g_created = made;
    if (*status == 0 && !planes.planes.empty()) datum_throughs()[made] = std::move(planes);
    // A feature on a datum plane answers the plane as its target.
    if (*status == 0 && numbers[9] == 0 && placement != 0) datum_placements()[made] = {placement};
}

int retype(const Call& call, unsigned int feature, const std::string& kind, const std::vector<Size>& sizes,
           ToolOf tool) {
    const Record* r = find(feature);
    if (!r) return FEAT_ERR_NOT_A_FEATURE;
    // A feature read from a file is made again as saved first, so that its
    // step lies on the body the kernel holds.
    if (r->detached) {
        // Remaking the part's features can replace the records, so the pointer is looked up again
        // afterwards. This happens before the snapshot, so a later failure does not undo it.
        if (int code = caught([&] { attach(objects::require(feature).part); })) return code;
        r = find(feature);
    }
    // Taken before the first system expression is created, so that restoring it removes new
    // expressions as well as record changes when any step below fails.
    const ModelSnapshot before = snapshot_model();
    const int code = caught([&] {
        // All changes go into a copy. The live record is overwritten only after the tool has been
        // computed and the kernel has accepted it.
        Record w = *r;
        const tag_t part = objects::require(feature).part;
        std::vector<tag_t> exps;
        for (const Size& s : sizes) {
            if (s.exp != 0) {
                exps.push_back(s.exp);
                continue;
            }
            char text[EXP_VALUE_CHARS];
            EXP_format_value(s.value, text);
            tag_t e = 0;
            if (int c = expr::create_system(part, text, &e)) call.fail(c, "the size %s", text);
            exps.push_back(e);
        }
        // Old expressions missing from the new list are only collected here. They are deleted
        // after the record has been stored, since until then the feature itself still uses them.
        std::vector<tag_t> dropped;
        for (tag_t e : w.exps)
            if (std::find(exps.begin(), exps.end(), e) == exps.end()) dropped.push_back(e);
        w.kind = kind;
        w.exps = exps;
        // The copy already carries the new expressions, so the values come out in the new kind's
        // order, as the tool function expects. Sizes that do not fit together raise here, before
        // the kernel is touched.
        const std::vector<double> t = tool(call, w, detail::values_of(w));
        const int body = detail::body_entity(w);
        if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the feature's body has no kernel body");
        int made = 0;
        ZQ_BODY_make_form_tool(static_cast<int>(t.size()), t.data(), &made);
        unsigned int object = 0;
        pxlook_(&made, &object);
        // The tool is exchanged within its own step, so w.step stays valid and the steps that
        // follow keep their places in the recipe.
        ZQ_BODY_replace_step_tool_numbers(body, w.step, made);
        w.tool = object;
        w.out_of_date = true;
        *detail::edit(feature) = std::move(w);
        // A size another expression still uses stays in the part.
        for (tag_t e : dropped)
            if (EXP_is_a_system_exp(e)) EXP_delete_exp(e);
    });
    if (code != 0) restore_model(before);
    return code;
}

// A reference of 0 is refused. An instance counts only when its set's initial master is this very
// feature, so an instance of another hole is refused too.
bool is_own_or_instance(unsigned int feature, unsigned int reference) {
    if (reference == feature) return true;
    int row = 0, column = 0;
    return reference != 0 && find(reference) && ISET_ask_instance_position(reference, &row, &column) &&
           ISET_ask_initial_master_of_ins(reference) == feature;
}

namespace {

// ToolOf is a plain function pointer without a shape argument, so each hole shape needs its own
// small function to hand to retype.
std::vector<double> hole_tool(const Call& call, const Record& r, const std::vector<double>& v) {
    return turned_tool(Shape::hole, call, r, v);
}
std::vector<double> cbore_tool(const Call& call, const Record& r, const std::vector<double>& v) {
    return turned_tool(Shape::cbore, call, r, v);
}
std::vector<double> csunk_tool(const Call& call, const Record& r, const std::vector<double>& v) {
    return turned_tool(Shape::csunk, call, r, v);
}

// The hole kinds by type, 1 to 3.
constexpr const char* kHoleKinds[] = {"SIMPLE HOLE", "CBORE_HOLE", "CSUNK_HOLE"};

}  // namespace

}  // namespace host::feature::form

namespace hf = host::feature;
namespace form = host::feature::form;

int HOLE_edit_hole_type(unsigned int hole, unsigned int reference, int reserved, int type, int representation,
                        unsigned char* changed) {
    auto call = HOST_ENTRY(hole, reference, type, representation);
    if (int status; call.status(status)) return status;
    call.need(changed, "the changed flag");
    *changed = 0;
    const hf::Record* r = hf::find(hole);
    int now = 0;
    for (int i = 0; r && i < 3; ++i)
        if (r->kind == form::kHoleKinds[i]) now = i + 1;
    // Besides refusing other kinds, the count check guarantees that the indexing by at, at + 1 and
    // at + 2 below stays within the expressions.
    if (now == 0 || r->exps.size() != (now == HOLE_TYPE_SIMPLE ? 3u : 5u)) return FEAT_ERR_NOT_A_FEATURE;
    if (!form::is_own_or_instance(hole, reference)) return FEAT_ERR_BAD_REFERENCE;
    if (reserved != 0 || representation != 0 || type < HOLE_TYPE_SIMPLE || type > HOLE_TYPE_CSUNK)
        return FEAT_ERR_BAD_PARAMETERS;
    // Asking for the present type succeeds without touching the model, and the changed flag stays
    // 0 to say so.
    if (type == now) return 0;
    const std::vector<double> v = hf::detail::values_of(*r);
    const std::vector<hf::tag_t>& e = r->exps;
    // Diameter, depth and tip angle, with the wide part's two sizes.
    const std::size_t at = now == HOLE_TYPE_SIMPLE ? 0 : 2;
    // These three keep their expressions through every change of type, so formulas of the user on
    // diameter, depth and tip angle survive. The wide part's two sizes are dropped on the way to a
    // simple hole, and going back starts from defaults.
    const form::Size d{e[at]}, h{e[at + 1]}, a{e[at + 2]};
    const double dv = v[at], hv = v[at + 1];
    std::vector<form::Size> sizes;
    form::ToolOf tool = form::hole_tool;
    constexpr double kDeg = std::numbers::pi / 180;
    if (type == HOLE_TYPE_SIMPLE) {
        sizes = {d, h, a};
    } else if (type == HOLE_TYPE_CBORE) {
        tool = form::cbore_tool;
        // From a countersink the wide diameter is kept and the counterbore gets the cone's depth:
        // 20 over 10 at 90 degrees gives 10 / (2 * tan(45)) = 5. From a simple hole the wide part
        // is twice the diameter and a quarter of the depth size, which is the stored size even
        // when the hole runs through a face.
        if (now == HOLE_TYPE_CSUNK)
            sizes = {{e[0]}, {0, (v[0] - dv) / (2 * std::tan(v[1] * kDeg / 2))}, d, h, a};
        else
            sizes = {{0, 2 * dv}, {0, hv / 4}, d, h, a};
    } else {
        tool = form::csunk_tool;
        // The reverse of the formula above: 20 over 10 with a depth of 5 gives 2 * atan(10 / 10) =
        // 90 degrees. From a simple hole the 90 degree cone is half a diameter deep, so a hole of
        // diameter 10 and depth 4 is refused by the tool's check and stays as it was.
        if (now == HOLE_TYPE_CBORE)
            sizes = {{e[0]}, {0, 2 * std::atan((v[0] - dv) / (2 * v[1])) / kDeg}, d, h, a};
        else
            sizes = {{0, 2 * dv}, {0, 90}, d, h, a};
    }
    if (int code = form::retype(call, hole, form::kHoleKinds[type - 1], sizes, tool)) return code;
    *changed = 1;
    return 0;
}

namespace {
const std::vector<int> kPlanar{PX_FACE_PLANE};
}

void FORMF_create_simple_hole(const char* const location[3], const char* const direction[3], const char* const parms[3],
                              unsigned int face, unsigned int thru_face, int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(3, parms).c_str(), face, thru_face, status);
    std::vector<unsigned int> through;
    if (thru_face != 0) through.push_back(thru_face);
    form::create(call, "SIMPLE HOLE", location, direction, nullptr, 3, parms, face, through, kPlanar, true, {}, status);
}

void FORMF_create_boss(const char* const location[3], const char* const direction[3], const char* const parms[3],
                       unsigned int face, int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(3, parms).c_str(), face, status);
    form::create(call, "BOSS", location, direction, nullptr, 3, parms, face, {}, kPlanar, true, {}, status);
}

void FORMF_create_cyl_pocket(const char* const location[3], const char* const direction[3], const char* const parms[4],
                             unsigned int face, int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(4, parms).c_str(), face, status);
    form::create(call, "CYL_POCKET", location, direction, nullptr, 4, parms, face, {}, kPlanar, true, {}, status);
}

namespace {
// A counterbored or countersunk hole on the faces of the link and trim slots.
void slotted_hole(const host::Call& call, const char* kind, const char* const location[3],
                  const char* const direction[3], const char* const parms[5], int* status) {
    // An empty trim slot simply means a blind hole, whereas an empty link slot passes 0 as the
    // placement, which create refuses.
    std::vector<unsigned int> through;
    if (form::trim_object() != 0) through.push_back(form::trim_object());
    form::create(call, kind, location, direction, nullptr, 5, parms, form::link_object(), through, kPlanar, true, {},
                 status);
}
}  // namespace

void FORMF_create_cbore_hole(const char* const location[3], const char* const direction[3], const char* const parms[5],
                             int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(5, parms).c_str(), status);
    slotted_hole(call, "CBORE_HOLE", location, direction, parms, status);
}

void FORMF_create_csunk_hole(const char* const location[3], const char* const direction[3], const char* const parms[5],
                             int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(5, parms).c_str(), status);
    slotted_hole(call, "CSUNK_HOLE", location, direction, parms, status);
}

void FORMF_create_chamfer(int type, const char* text1, const char* text2, const char* text3, int n,
                          const unsigned int edges[], int* status) {
    auto call = HOST_ENTRY(type, n, edges, status);
    call.need(status, "the status output");
    *status = 0;
    form::g_created = 0;
    // The count is tested before the array is read, because the vector below copies n entries from
    // it.
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no edges to chamfer");
    call.need(edges, "the edges");
    // All three texts are required whatever the type, since each becomes an expression of the
    // feature, including those that the type does not use.
    for (const char* t : {text1, text2, text3}) call.need(t, "a parameter text");
    std::vector<hf::tag_t> refs(edges, edges + n);
    for (hf::tag_t e : refs)
        if (!ES_solid_is_a_edge(e)) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no edge", e);
    // The first edge decides the body and the part that the chamfer belongs to. An unknown type is
    // not caught here but in chamfer_sizes, when the feature is built.
    const hf::tag_t body = ES_solid_ask_body(refs[0]);
    const hf::tag_t part = host::objects::require(body).part;
    hf::tag_t made = 0;
    *status =
        hf::create_built(part, "CHAMFER", {text1, text2, text3}, {double(type)}, refs, body, FEAT_SIGN_NEW, &made);
    if (*status == 0) form::g_created = made;
}

unsigned int FORMF_ask_created_frec(void) {
    auto call = HOST_ENTRY();
    int scripted = 0;
    if (call.status(scripted)) return static_cast<unsigned int>(scripted);
    return form::g_created;
}

// Quilts (host/apps/modeling/quilt/quilt.h).
#include "host/apps/modeling/quilt/quilt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/measure/measure.h"
#include "host/kernel/measure/rays.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

// Builds quilts, sheets fitted through a grid of points that is taken from a driver and, for
// driver methods 0 and 1, projected onto target faces. driver_of turns a row into a surface over u
// and v, make_sheet lays out and projects the grid, and fit makes the kernel sheet and checks it.
// QUILT_create_frec does all this at once, while QUILT_update_frec changes only the row and its
// expressions and leaves the sheet to follow_quilts. That follower remakes a sheet when print_of
// no longer equals the row's built_from. The five values keep one order throughout: distance,
// angle, step, reach, offset.
HOST_CODE_TEXTS(HOST_QUILT_CODES);

namespace {

namespace hf = host::feature;
namespace ff = host::freeform;
namespace hp = host::profiles;
namespace pf = host::part_file;
namespace fields = host::part_file::fields;
using host::Call;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
// The fewest and the most grid points along each side, whatever the step asks for.
constexpr int kMinGrid = 4, kMaxGrid = 65;

// What a quilt keeps beside its record (whose expressions are its four
// tolerances and its extra distance).
struct QuiltRow {
    // Projection 0 casts along vector and 1 along the driver's normal. Driver method 0 takes the
    // two string lists; 1 and 2 take the driver face, and 2 uses it without any projection.
    // sub_option picks how fit makes the sheet.
    int projection = 0, driver_method = 0, sub_option = 0;
    P3 vector{};
    std::vector<tag_t> targets;
    tag_t driver = 0;
    hp::Strings strings[2];
    // What print_of gave when the sheet was last made. It is empty after a file is read, which
    // differs from any print and so forces a new sheet.
    std::vector<double> built_from;
};

host::TagTable<QuiltRow>& rows() {
    static auto* const t = new host::TagTable<QuiltRow>("quilt definitions");
    return *t;
}

P3 add(const P3& a, const P3& b, double s = 1) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double dist(const P3& a, const P3& b) { return std::sqrt(dot(add(a, b, -1), add(a, b, -1))); }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
P3 unit(const P3& a) {
    const double l = std::sqrt(dot(a, a));
    // A vector of zero length comes back unchanged instead of being divided by zero.
    return l > 0 ? P3{a[0] / l, a[1] / l, a[2] / l} : a;
}

// ---- the driver -------------------------------------------------------------------

// A string as a polyline run from its first curve to its last, measured by
// its length.
struct Polyline {
    std::vector<P3> points;
    // Runs parallel to points and starts at 0, so at.back() is the whole length. It goes stale
    // when points change, until measure runs.
    std::vector<double> at;  // length from the start
    P3 eval(double t) const {  // t in 0..1
        const double s = t * at.back();
        const auto it = std::upper_bound(at.begin(), at.end(), s);
        // The clamp keeps i - 1 and i inside the arrays at both ends. With at = {0, 2, 5} and t =
        // 0.5, s is 2.5, i is 2 and f is 0.5 / 3. At t = 1 upper_bound runs off the end and the
        // clamp brings it back to the last segment.
        const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - at.begin()), 1, at.size() - 1);
        const double span = at[i] - at[i - 1];
        // Repeated points make a span of 0; the earlier point is taken then.
        const double f = span > 0 ? (s - at[i - 1]) / span : 0;
        return add(points[i - 1], add(points[i], points[i - 1], -1), f);
    }
    void reverse() {
        std::reverse(points.begin(), points.end());
        // The lengths count from the start, so a reversed run needs them anew.
        measure();
    }
    void measure() {
        at.assign(1, 0.0);
        for (std::size_t i = 1; i < points.size(); ++i) at.push_back(at.back() + dist(points[i], points[i - 1]));
    }
};

// Joins the curves of one string into a single run of points. It fails the call for a curve with
// fewer than two points and for a string with no length, so eval and meeting_of can divide by
// at.back().
Polyline polyline(const Call& call, const std::vector<tag_t>& curves, double chord) {
    Polyline p;
    for (tag_t c : curves) {
        int n = 0;
        double* xyz = nullptr;
        MODL_ask_curve_points(c, chord, 5.0, 0, &n, &xyz);
        std::vector<P3> pts;
        for (int i = 0; i < n; ++i) pts.push_back({xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
        // Freed before the test below, so a failing curve does not leave the array behind.
        SM_free(xyz);
        if (pts.size() < 2) call.fail(QUILT_ERR_NO_DRIVER, "curve %u gives no points", c);
        if (!p.points.empty()) {
            // Each curve runs on from the end of the one before.
            if (dist(pts.back(), p.points.back()) < dist(pts.front(), p.points.back())) std::reverse(pts.begin(), pts.end());
            // The first point is left out because it stands for the joint already held as the last
            // point of the curve before.
            p.points.insert(p.points.end(), pts.begin() + 1, pts.end());
        } else {
            p.points = std::move(pts);
        }
    }
    p.measure();
    // Written as a negated comparison so that a length that is not a number is refused as well.
    if (p.points.size() < 2 || !(p.at.back() > 0)) call.fail(QUILT_ERR_NO_DRIVER, "a string of no length");
    return p;
}

// The objects of all strings lie in one flat list, split by per_string. With per_string {2, 3},
// string 1 starts at 2 and takes objects 2, 3 and 4.
std::vector<tag_t> string_curves(const hp::Strings& s, std::size_t k) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < k; ++i) first += static_cast<std::size_t>(s.per_string[i]);
    return {s.objects.begin() + static_cast<long>(first),
            s.objects.begin() + static_cast<long>(first + static_cast<std::size_t>(s.per_string[k]))};
}

// The nearest points of two polylines: the distance and where each lies
// (a fraction of its length).
struct Meeting {
    double distance = 1e300, on_a = 0, on_b = 0;
};
// Tries every pair of segments, so the cost grows with the product of the two point counts. Of
// equally near pairs the first is kept, since only a smaller distance replaces the best.
Meeting meeting_of(const Polyline& a, const Polyline& b) {
    Meeting best;
    for (std::size_t i = 1; i < a.points.size(); ++i)
        for (std::size_t j = 1; j < b.points.size(); ++j) {
            // The nearest points of segments p0 p1 and q0 q1.
            const P3 &p0 = a.points[i - 1], &q0 = b.points[j - 1];
            const P3 d1 = add(a.points[i], p0, -1), d2 = add(b.points[j], q0, -1), r = add(p0, q0, -1);
            const double aa = dot(d1, d1), ee = dot(d2, d2), ff = dot(d2, r), cc = dot(d1, r), bb = dot(d1, d2);
            // Equals aa * ee times the squared sine of the angle between the segments, so it falls
            // to 0 when they are parallel.
            const double den = aa * ee - bb * bb;
            // The threshold scales with the segments' lengths, so it judges the angle alone.
            // Parallel segments have no single nearest pair; s = 0 is taken and t follows from it.
            double s = den > 1e-14 * aa * ee ? std::clamp((bb * ff - cc * ee) / den, 0.0, 1.0) : 0.0;
            double t = ee > 0 ? (bb * s + ff) / ee : 0.0;
            // Once t is pulled back to an end of its segment, the s found before no longer fits,
            // so s is solved again for that end.
            if (t < 0 || t > 1) {
                t = std::clamp(t, 0.0, 1.0);
                s = aa > 0 ? std::clamp((bb * t - cc) / aa, 0.0, 1.0) : 0.0;
            }
            const double d = dist(add(p0, d1, s), add(q0, d2, t));
            if (d < best.distance) {
                best.distance = d;
                // Turns the place on the segment into a fraction of the whole length, the
                // parameter that Polyline::eval takes. With at = {0, 2, 5}, s = 0.5 on the second
                // segment gives 3.5 / 5 = 0.7.
                best.on_a = (a.at[i - 1] + s * (a.at[i] - a.at[i - 1])) / a.at.back();
                best.on_b = (b.at[j - 1] + t * (b.at[j] - b.at[j - 1])) / b.at.back();
            }
        }
    return best;
}

// The driver: its point and unit normal at (u, v) in 0..1.
struct Driver {
    // Strings: the first list's run along u, one after another along v;
    // the second's along v, one after another along u. Each cell between
    // two neighbours of each list blends its four sides linearly; where
    // string k of the first list meets string l of the second lies at
    // on_first[k][l] along the first and on_second[l][k] along the second.
    std::vector<Polyline> first, second;
    std::vector<std::vector<double>> on_first, on_second;
    // 0 means the strings are used; any other value makes point and normal evaluate the face and
    // leave the strings alone.
    int face = 0;  // a driver face (kernel tag)
    double box[4] = {};
    P3 point(double u, double v) const {
        if (face != 0) {
            double out[18], n[3];
            // The box holds the low and high u, then the low and high v, so 0..1 is stretched over
            // the face's own range.
            ZQ_SURF_eval(face, box[0] + u * (box[1] - box[0]), box[2] + v * (box[3] - box[2]), 0, out, n);
            return {out[0], out[1], out[2]};
        }
        // Finds the cell and the place inside it. With 3 strings, w = 0.75 gives x = 1.5, so cell
        // 1 at 0.5; w = 1 gives x = 2, which the min holds in cell 1 at 1. A count below 2 would
        // wrap count - 2 around, which driver_of rules out.
        const auto cell = [](double w, std::size_t count, double* local) {
            const double x = std::clamp(w, 0.0, 1.0) * static_cast<double>(count - 1);
            const std::size_t i = std::min(static_cast<std::size_t>(x), count - 2);
            *local = x - static_cast<double>(i);
            return i;
        };
        double lu = 0, lv = 0;
        // The indices cross over: u runs along the first list's strings and so counts cells
        // between the second list's, and v the other way round.
        const std::size_t l = cell(u, second.size(), &lu), k = cell(v, first.size(), &lv);
        // Blends between two meeting points of one string, so strings of unequal shape still agree
        // at the corners of the cell.
        const auto along = [](const Polyline& p, const std::vector<double>& at, std::size_t i, double w) {
            return p.eval(at[i] + w * (at[i + 1] - at[i]));
        };
        const P3 au = along(first[k], on_first[k], l, lu), bu = along(first[k + 1], on_first[k + 1], l, lu);
        const P3 cv = along(second[l], on_second[l], k, lv), dv = along(second[l + 1], on_second[l + 1], k, lv);
        const P3 a0 = along(first[k], on_first[k], l, 0), a1 = along(first[k], on_first[k], l, 1);
        const P3 b0 = along(first[k + 1], on_first[k + 1], l, 0), b1 = along(first[k + 1], on_first[k + 1], l, 1);
        P3 s{};
        // Adds the blend across each pair of opposite sides and takes the bilinear blend of the
        // corners away once, since both blends contain it. At lv = 0 the second pair and the
        // corner terms cancel where the strings meet, which leaves au, the string itself.
        for (int i = 0; i < 3; ++i)
            s[i] = (1 - lv) * au[i] + lv * bu[i] + (1 - lu) * cv[i] + lu * dv[i] -
                   ((1 - lu) * (1 - lv) * a0[i] + lu * (1 - lv) * a1[i] + (1 - lu) * lv * b0[i] + lu * lv * b1[i]);
        return s;
    }
    P3 normal(double u, double v) const {
        if (face != 0) {
            double out[18], n[3];
            ZQ_SURF_eval(face, box[0] + u * (box[1] - box[0]), box[2] + v * (box[3] - box[2]), 1, out, n);
            return {n[0], n[1], n[2]};
        }
        const double h = 1e-4;
        // Differences over a small step, cut off at 0 and 1 so that the borders use a one-sided
        // one. The shorter step there changes only the length, which unit takes out again.
        const P3 du = add(point(std::min(u + h, 1.0), v), point(std::max(u - h, 0.0), v), -1);
        const P3 dv = add(point(u, std::min(v + h, 1.0)), point(u, std::max(v - h, 0.0)), -1);
        return unit(cross(du, dv));
    }
};

// Gives a driver ready for point and normal, or fails the call. Beyond the string branch both
// lists hold at least two strings, each pair meets within tolerance and the meetings rise along
// every string, which is what the cells in Driver::point rely on.
Driver driver_of(const Call& call, const QuiltRow& row, const double tolerances[4]) {
    Driver dr;
    if (row.driver_method != 0) {
        // The kernel tag is looked up anew each time, since the row keeps only the object's tag.
        dr.face = host::kernel::entity_of(row.driver);
        if (dr.face == 0) call.fail(QUILT_ERR_NO_DRIVER, "the driver surface %u is gone", row.driver);
        ZQ_FACE_ask_uv_box(dr.face, dr.box);
        return dr;
    }
    for (const hp::Strings& s : row.strings)
        if (s.per_string.size() < 2) call.fail(QUILT_ERR_NO_DRIVER, "a driver list of %zu strings", s.per_string.size());
    // The chord is finer than the tolerance the meetings are tested with, so the sampling of the
    // curves uses up only part of it.
    const double chord = tolerances[0] / 4, tol = tolerances[0];
    std::vector<Polyline>* lists[2] = {&dr.first, &dr.second};
    for (int i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < row.strings[i].per_string.size(); ++k)
            lists[i]->push_back(polyline(call, string_curves(row.strings[i], k), chord));
    // The first string of the first list runs as it was given; the second
    // list's strings run away from it, the first list's away from the
    // second list's first string.
    const auto away_from = [](Polyline& p, const Polyline& from) {
        // The point is passed as a segment of no length. Its lengths are given by hand as 0 and 1,
        // because measuring two equal points would give 0 and meeting_of would divide by it.
        const auto to = [&](const P3& x) { return meeting_of(Polyline{{x, x}, {0.0, 1.0}}, from).distance; };
        if (to(p.points.back()) < to(p.points.front())) p.reverse();
    };
    // The order matters: the second list is turned by the first list's leading string before that
    // list's own leading string is used to turn the rest of the first.
    for (Polyline& c : dr.second) away_from(c, dr.first.front());
    for (std::size_t k = 1; k < dr.first.size(); ++k) away_from(dr.first[k], dr.second.front());
    const std::size_t nk = dr.first.size(), nl = dr.second.size();
    dr.on_first.assign(nk, std::vector<double>(nl));
    dr.on_second.assign(nl, std::vector<double>(nk));
    for (std::size_t k = 0; k < nk; ++k)
        for (std::size_t l = 0; l < nl; ++l) {
            const Meeting m = meeting_of(dr.first[k], dr.second[l]);
            if (m.distance > tol)
                call.fail(QUILT_ERR_NO_DRIVER, "string %zu of the first list and %zu of the second do not meet", k + 1,
                          l + 1);
            // One meeting fills both tables, with the indices swapped, so each table can be read
            // along its own string.
            dr.on_first[k][l] = m.on_a;
            dr.on_second[l][k] = m.on_b;
        }
    // The outer strings bound the driver: each string ends on the first and
    // last strings of the other list, and meets the other list's strings
    // in their order.
    const auto in_order = [&](const std::vector<Polyline>& strings, const std::vector<std::vector<double>>& at) {
        for (std::size_t k = 0; k < strings.size(); ++k) {
            const std::vector<double>& a = at[k];
            const Polyline& p = strings[k];
            // The outer meetings have to lie at the string's own ends; a string that overshoots
            // the boundary by more than the tolerance is refused.
            if (dist(p.eval(a.front()), p.points.front()) > tol || dist(p.eval(a.back()), p.points.back()) > tol)
                return false;
            // Equal fractions are refused too, since they would give a cell of no width. Meetings
            // at 0, 0.4 and 1 pass, while 0, 0.6 and 0.4 fail.
            for (std::size_t l = 1; l < a.size(); ++l)
                if (!(a[l] > a[l - 1])) return false;
        }
        return true;
    };
    if (!in_order(dr.first, dr.on_first) || !in_order(dr.second, dr.on_second))
        call.fail(QUILT_ERR_NO_DRIVER, "the driver's strings do not meet at their corners and in their order");
    return dr;
}

// ---- the sheet ------------------------------------------------------------------

struct Inputs {
    std::vector<double> values;  // the tolerances, then the extra distance
};

// The point where the ray from `from` along `along` meets the face.
bool meet(int face, const P3& from, const P3& along, P3* at, P3* normal) {
    P3 x = from;
    for (int i = 0; i < 30; ++i) {
        double q[3], n[3];
        if (!host::kernel::face_point_and_normal(face, x.data(), q, n)) return false;
        const P3 nq{n[0], n[1], n[2]};
        const double den = dot(along, nq);
        // The line runs along the tangent plane, so there is no cut to divide for.
        if (std::fabs(den) < 1e-12) return false;
        // Measured from the start and not from x, so every round stays on the line. t may be
        // negative, which is why a caller without a hit from the ray search tests the direction
        // itself.
        const double t = dot(add(P3{q[0], q[1], q[2]}, from, -1), nq) / den;
        const P3 next = add(from, along, t);
        const bool settled = dist(next, x) < 1e-10;
        x = next;
        *normal = nq;
        if (settled) break;
    }
    *at = x;
    return true;
}

// Points are stored as flat x, y, z triples with u running fastest, and normals holds one entry
// for each triple.
struct Grid {
    std::vector<double> points;
    std::vector<P3> normals;  // what the quilt's normal is held to at each
};
Grid driver_points(const Driver& dr, const int n[2]);
int fit(const Call& call, const QuiltRow& row, const double* tol, const int n[2], const Grid& grid);

// A new kernel sheet: the quilt of the row with the values.
int make_sheet(const Call& call, const QuiltRow& row, const std::vector<double>& values) {
    const double* tol = values.data();
    const double extra = values.at(4);
    const Driver dr = driver_of(call, row, tol);
    // The grid: as fine as the step asks along the driver's longer sides.
    double length[2] = {0, 0};
    // Measures nine lines in each direction as 16 chords apiece and keeps the longest, so a driver
    // that widens on one side is sampled for its wide side.
    for (int k = 0; k <= 8; ++k) {
        const double s = k / 8.0;
        double lu = 0, lv = 0;
        for (int j = 1; j <= 16; ++j) {
            lu += dist(dr.point(j / 16.0, s), dr.point((j - 1) / 16.0, s));
            lv += dist(dr.point(s, j / 16.0), dr.point(s, (j - 1) / 16.0));
        }
        length[0] = std::max(length[0], lu);
        length[1] = std::max(length[1], lv);
    }
    int n[2];
    for (int i = 0; i < 2; ++i)
        n[i] = std::clamp(static_cast<int>(std::ceil(length[i] / tol[2])) + 1, kMinGrid, kMaxGrid);
    // Driver method 2 fits the driver itself, so the targets, the reach and the offset play no
    // part beyond this line.
    if (row.driver_method == 2) return fit(call, row, tol, n, driver_points(dr, n));
    std::vector<int> faces, bodies;
    for (tag_t t : row.targets) {
        const int f = host::kernel::entity_of(t);
        if (f == 0) call.fail(QUILT_ERR_BAD_TARGET, "target %u is no face of a body", t);
        faces.push_back(f);
        int body = 0;
        ZQ_ENTITY_ask_body(f, &body);
        // Targets are often faces of one body, and each body should be searched only once.
        if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
    }
    std::vector<P3> starts, alongs;
    for (int j = 0; j < n[1]; ++j)
        for (int i = 0; i < n[0]; ++i) {
            const double u = i / double(n[0] - 1), v = j / double(n[1] - 1);
            starts.push_back(dr.point(u, v));
            // The given vector need not be of unit length, so it is scaled here.
            alongs.push_back(row.projection == 0 ? unit(row.vector) : dr.normal(u, v));
        }
    // Along the vector forwards; along the normal either way, the nearer.
    std::vector<host::kernel::Ray> rays;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        rays.push_back({starts[k], alongs[k]});
        // For projection 1 each grid point owns two neighbouring rays, forward then backward. The
        // per count below relies on this layout: ray k * per + w is direction w of point k.
        if (row.projection == 1) rays.push_back({starts[k], add(P3{}, alongs[k], -1)});
    }
    const std::vector<int> hit = host::kernel::first_faces_hit(bodies, rays);
    const std::size_t per = row.projection == 1 ? 2 : 1;
    std::vector<double> points;
    std::vector<P3> target_normals;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        bool found = false;
        P3 best{}, best_normal{};
        for (std::size_t w = 0; w < per; ++w) {
            const int face = hit[k * per + w];
            // The rays are cast at whole bodies, so the first face hit may be one that is no
            // target; it is passed over here.
            if (face == 0 || std::find(faces.begin(), faces.end(), face) == faces.end()) continue;
            P3 at, normal;
            // The search gives only the face, so the exact point and its normal are worked out by
            // meet.
            if (!meet(face, starts[k], rays[k * per + w].along, &at, &normal)) continue;
            // The reach is measured from the driver to the target, before any offset is added.
            if (dist(at, starts[k]) > tol[3]) continue;
            if (!found || dist(at, starts[k]) < dist(best, starts[k])) {
                best = at;
                best_normal = normal;
                found = true;
            }
        }
        // A ray along an edge between targets may meet another face first:
        // each target is tried on its own, the point kept where it lies on it.
        for (std::size_t w = 0; !found && w < per; ++w)
            for (int face : faces) {
                P3 at, normal;
                double q[3], nq[3];
                // meet works with tangent planes that run on past the face's edge, so the point is
                // checked against the face again, then against the reach, and finally for lying
                // ahead of the start.
                if (!meet(face, starts[k], rays[k * per + w].along, &at, &normal) ||
                    !host::kernel::face_point_and_normal(face, at.data(), q, nq) ||
                    dist(P3{q[0], q[1], q[2]}, at) > tol[0] || dist(at, starts[k]) > tol[3] ||
                    dot(add(at, starts[k], -1), rays[k * per + w].along) < 0)
                    continue;
                if (!found || dist(at, starts[k]) < dist(best, starts[k])) {
                    best = at;
                    best_normal = normal;
                    found = true;
                }
            }
        // A single missed point refuses the whole quilt, because the fit needs a full grid of n[0]
        // by n[1] points.
        if (!found) call.fail(QUILT_ERR_MISSED, "grid point %zu meets no target within %g", k, tol[3]);
        // The offset goes along the target's normal, on the side it points to; a projection along
        // the vector does not use it.
        if (row.projection == 1) best = add(best, best_normal, extra);
        points.insert(points.end(), best.begin(), best.end());
        target_normals.push_back(best_normal);
    }
    return fit(call, row, tol, n, {std::move(points), std::move(target_normals)});
}

// Steps through the grid in the same order as make_sheet, v outside and u inside, since fit reads
// both the same way.
Grid driver_points(const Driver& dr, const int n[2]) {
    Grid g;
    for (int j = 0; j < n[1]; ++j)
        for (int i = 0; i < n[0]; ++i) {
            const double u = i / double(n[0] - 1), v = j / double(n[1] - 1);
            const P3 p = dr.point(u, v);
            g.points.insert(g.points.end(), p.begin(), p.end());
            g.normals.push_back(dr.normal(u, v));
        }
    return g;
}

// The sheet through the grid, checked against it.
int fit(const Call& call, const QuiltRow& row, const double* tol, const int n[2], const Grid& grid) {
    const std::vector<double>& points = grid.points;
    const std::vector<P3>& target_normals = grid.normals;
    int sheet = 0;
    // sub_option 0 makes the sheet from the points alone; 1 to 3 are handed on, the same number
    // for both directions.
    if (row.sub_option == 0) ZQ_BODY_points_sheet(n[0], n[1], points.data(), &sheet);
    else ZQ_BODY_bsurface(n[0], n[1], points.data(), row.sub_option, row.sub_option, &sheet);
    int* sheet_faces = nullptr;
    int n_faces = 0;
    KI_idcoen_sm(sheet, ZQ_CLASS_FACE, &sheet_faces, &n_faces);
    const int face = n_faces > 0 ? sheet_faces[0] : 0;
    SM_free(sheet_faces);
    // A larger angle has a smaller cosine, so the test below refuses values under this one. A
    // tolerance of 10 degrees gives about 0.985, and normals 12 degrees apart give about 0.978 and
    // fail.
    const double cos_angle = std::cos(tol[1] * kPi / 180);
    for (std::size_t k = 0; k < target_normals.size(); ++k) {
        const double* p = &points[3 * k];
        double q[3], nq[3];
        if (!host::kernel::face_point_and_normal(face, p, q, nq))
            call.fail(QUILT_ERR_OUT_OF_TOLERANCE, "the quilt finds no point near grid point %zu", k);
        if (dist(P3{q[0], q[1], q[2]}, P3{p[0], p[1], p[2]}) > tol[0])
            call.fail(QUILT_ERR_OUT_OF_TOLERANCE, "the quilt departs from grid point %zu", k);
        // The absolute value lets the sheet face either way, since its normal may come out
        // opposite to the target's.
        if (std::fabs(dot(P3{nq[0], nq[1], nq[2]}, unit(target_normals[k]))) < cos_angle)
            call.fail(QUILT_ERR_ANGLE, "the quilt turns from the target at grid point %zu", k);
    }
    ZQ_BODY_flatten(sheet);
    return sheet;
}

// Follows the order of the record's expressions, on which the fixed positions in make_sheet
// depend.
std::vector<double> values_of(const hf::Record& r) {
    std::vector<double> v;
    for (tag_t e : r.exps) v.push_back(host::expr::value(e));
    return v;
}

// What a quilt's sheet is made from now: the values, the targets' and the
// driver's boxes and the strings' curves' boxes.
std::vector<double> print_of(const QuiltRow& row, const std::vector<double>& values) {
    std::vector<double> out = values;
    out.insert(out.end(), row.vector.begin(), row.vector.end());
    auto box_of = [&](tag_t o) {
        double b[6] = {};
        // An object with a kernel entity adds its box. A live one without adds its sampled points
        // and then six zeros, and a dead one the zeros alone, so losing an object shows in the
        // print.
        if (host::objects::is_alive(o) && host::kernel::entity_of(o) != 0) PX_ask_box(o, b);
        else if (host::objects::is_alive(o)) {
            int n = 0;
            double* p = nullptr;
            MODL_ask_curve_points(o, 1.0, 30.0, 0, &n, &p);
            out.insert(out.end(), p, p + 3 * static_cast<std::size_t>(n));
            SM_free(p);
        }
        out.insert(out.end(), b, b + 6);
    };
    for (tag_t t : row.targets) box_of(t);
    // The driver is 0 when strings are used, and the string lists are empty when it is not.
    if (row.driver) box_of(row.driver);
    for (const hp::Strings& s : row.strings)
        for (tag_t c : s.objects) box_of(c);
    return out;
}

// ---- the update -------------------------------------------------------------------

void follow_quilts() {
    const Call call("QUILT_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t, const hf::Record& r) { return r.kind == QUILT_KIND; },
        [&](tag_t f, const hf::Record& r, const QuiltRow& row) {
            const std::vector<double> values = values_of(r);
            std::vector<double> print = print_of(row, values);
            // Spares the costly projection and fit when neither the values nor the inputs have
            // moved.
            if (print == row.built_from) return;
            hf::put_made_again(f, r, make_sheet(call, row, values));
            // Stored only after the new sheet is in place, so a failure on the way keeps the old
            // print and the quilt still counts as changed.
            rows().edit(f)->built_from = std::move(print);
        });
}

void start_following() {
    // The static makes sure the follower is added once, however many creates and file reads call
    // this.
    static const bool added = (hf::add_follower(follow_quilts), true);
    (void)added;
}

// Takes the sheet from the file's copy. The follower is started as well, so that the quilt is
// remade once its row has been read.
void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    start_following();
    ff::copy_step_from_file(call, r, "quilt");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

// Runs during static initialisation, so the kind is known before a part is read or a quilt made.
// The names stand in the order of the expressions that QUILT_create_frec makes.
const bool kind_registered = [] {
    rows();
    hf::register_service_kind({QUILT_KIND,
                               {"Distance Tolerance", "Angle Tolerance", "Step", "Reach", "Offset"},
                               0, 0, 0, false, build_from_file, no_numbers});
    hf::register_data_beside(QUILT_KIND, nullptr);
    return true;
}();

// ---- the part file ----------------------------------------------------------------
// Section "QLTD", a row per quilt: i32 projection, driver method and
// sub_option; reals of the vector; the targets; the driver (none: 0
// objects); for each string list its strings' counts and senses (reals)
// and its objects. What the inputs were is not saved: the update after
// reading makes the sheet again.

constexpr const char* kWhat = "a quilt definition";

// Counts and senses go through the file as reals, the list form the field helpers take; ints_of
// turns them back.
std::vector<double> reals_of(const std::vector<int>& v) { return {v.begin(), v.end()}; }

std::vector<int> ints_of(const std::vector<double>& v) {
    std::vector<int> out;
    for (double d : v) {
        // Not-a-number fails the first test and infinity the second, so neither reaches the cast.
        if (d != std::floor(d) || std::fabs(d) > 1e6) throw pf::FormatError("a quilt's string counts are no counts");
        out.push_back(static_cast<int>(d));
    }
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const QuiltRow* r = rows().find(f);
        const hf::Record* record = hf::find(f);
        if (!r || !record || record->kind != QUILT_KIND) return;
        // Gathers every object the row refers to, because the row makes sense only if all of them
        // are in the file too.
        std::vector<tag_t> all = r->targets;
        if (r->driver) all.push_back(r->driver);
        for (const hp::Strings& s : r->strings) all.insert(all.end(), s.objects.begin(), s.objects.end());
        // Checked before the first field is put, so a quilt with an unwritten input adds no
        // half-filled row.
        for (tag_t t : all)
            if (!ctx.written(t)) return;
        row.i32(r->projection);
        row.i32(r->driver_method);
        row.i32(r->sub_option);
        fields::put_reals(row, {r->vector.begin(), r->vector.end()});
        fields::put_objects(row, ctx, r->targets);
        // No driver is written as an empty list, which read_section turns back into 0.
        fields::put_objects(row, ctx, r->driver ? std::vector<tag_t>{r->driver} : std::vector<tag_t>{});
        for (const hp::Strings& s : r->strings) {
            fields::put_reals(row, reals_of(s.per_string));
            fields::put_reals(row, reals_of(s.dir));
            fields::put_objects(row, ctx, s.objects);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and enter the table only when all have been read, so a format error
    // halfway leaves the table as it was.
    std::vector<std::pair<tag_t, QuiltRow>> made;
    pf::read_rows(in, ctx, {kWhat, 12, false}, [&](tag_t f, pf::Reader& row) {
        hf::expect_kind_when_read(ctx, f, {QUILT_KIND}, "a quilt definition of no quilt");
        QuiltRow r;
        r.projection = row.i32();
        r.driver_method = row.i32();
        r.sub_option = row.i32();
        // The same ranges that row_of holds new data to; the rest of the code picks its branches
        // by these numbers without testing them again.
        if (r.projection < 0 || r.projection > 1 || r.driver_method < 0 || r.driver_method > 2 || r.sub_option < 0 ||
            r.sub_option > 3)
            throw pf::FormatError("a quilt's methods are none it takes");
        const std::vector<double> v = fields::get_reals(row, kWhat);
        if (v.size() != 3) throw pf::FormatError("a quilt's vector is no vector");
        std::copy(v.begin(), v.end(), r.vector.begin());
        r.targets = fields::get_objects(row, ctx, kWhat);
        const std::vector<tag_t> driver = fields::get_objects(row, ctx, kWhat);
        if (driver.size() > 1) throw pf::FormatError("a quilt of several drivers");
        r.driver = driver.empty() ? 0 : driver[0];
        for (hp::Strings& s : r.strings) {
            s.per_string = ints_of(fields::get_reals(row, kWhat));
            s.dir = ints_of(fields::get_reals(row, kWhat));
            s.objects = fields::get_objects(row, ctx, kWhat);
            // string_curves cuts the object list by these counts with no bounds test of its own,
            // so their sum has to match the list exactly.
            long total = 0;
            for (int k : s.per_string) total += k;
            if (s.dir.size() != s.per_string.size() || total != static_cast<long>(s.objects.size()))
                throw pf::FormatError("a quilt's strings do not hold their objects");
        }
        made.emplace_back(f, std::move(r));
    });
    // A session that only reads quilts never passes through QUILT_create_frec, so the follower has
    // to be started here.
    if (!made.empty()) start_following();
    for (auto& [f, r] : made) rows()[f] = std::move(r);
}

const bool section_registered = (pf::register_section({{'Q', 'L', 'T', 'D'}, write_section, read_section}), true);

// ---- the data ---------------------------------------------------------------------

bool text_ok(const char* text) { return std::memchr(text, '\0', QUILT_TEXT_CHARS) != nullptr; }

// Answers 0 for good tolerances and 1 for bad ones. Comparisons with not-a-number are false, so it
// fails, and the angle needs no test for infinity because it has to stay below 90.
int verify(const double t[4]) {
    return t[0] > 0 && t[1] > 0 && t[1] < 90 && t[2] > 0 && t[3] > 0 && std::isfinite(t[0]) && std::isfinite(t[2]) &&
                   std::isfinite(t[3])
               ? 0
               : 1;
}

hp::Strings strings_of_profile(int profile) { return hp::strings_of_cm(CMP_set_cm_from_cmp(profile, 0, 0, 0, 0, 0)); }

// Checks the caller's data and turns it into a row, writing *out only on success. Codes come back
// as values instead of being raised, so both callers can pass them on.
int row_of(int projection, const QuiltRow* old, const QUILT_data_t& d, int driver_method, int first, int second,
           QuiltRow* out) {
    if (projection < 0 || projection > 1 || driver_method < 0 || driver_method > 2 || d.sub_option < 0 ||
        d.sub_option > 3)
        return HOST_ERR_BAD_ARGUMENT;
    if (verify(d.tolerances)) return HOST_ERR_BAD_ARGUMENT;
    for (const auto& t : d.tolerance_texts)
        if (!text_ok(t)) return HOST_ERR_BAD_ARGUMENT;
    if (!text_ok(d.extra)) return HOST_ERR_BAD_ARGUMENT;
    // Driver method 2 projects nothing and so needs no targets; any given are left out of the row
    // by the loop below.
    if (driver_method != 2 && (d.n_targets < 1 || !d.targets)) return QUILT_ERR_BAD_TARGET;
    QuiltRow r;
    r.projection = projection;
    r.driver_method = driver_method;
    r.sub_option = d.sub_option;
    r.vector = {d.vector[0], d.vector[1], d.vector[2]};
    // Refuses a vector of length 1e-10 or less, since it gives no direction to cast along. The
    // test holds for projection 0 whatever the driver method is.
    if (projection == 0 && !(dot(r.vector, r.vector) > 1e-20)) return HOST_ERR_BAD_ARGUMENT;
    for (int i = 0; driver_method != 2 && i < d.n_targets; ++i) {
        const tag_t t = d.targets[i];
        if (!host::objects::is_alive(t) || !ES_solid_is_a_face(t) || host::kernel::entity_of(t) == 0)
            return QUILT_ERR_BAD_TARGET;
        r.targets.push_back(t);
    }
    // Only the input that the driver method uses is stored; the other stays empty or 0.
    if (driver_method == 0) {
        r.strings[0] = strings_of_profile(first);
        r.strings[1] = strings_of_profile(second);
    } else {
        if (!host::objects::is_alive(d.driver) || host::kernel::entity_of(d.driver) == 0) return QUILT_ERR_NO_DRIVER;
        r.driver = d.driver;
    }
    // The old print is carried over on purpose: an update that changes nothing then matches it,
    // and the sheet is not remade.
    if (old) r.built_from = old->built_from;
    *out = std::move(r);
    return 0;
}

std::vector<std::string> texts_of(const QUILT_data_t& d) {
    // The order fixes which expression is which: entries 0 to 3 are the tolerances and entry 4 the
    // offset, as make_sheet reads them.
    return {d.tolerance_texts[0], d.tolerance_texts[1], d.tolerance_texts[2], d.tolerance_texts[3], d.extra};
}

// A block of the host's allocator, given back unless handed on.
struct Block {
    void* p = nullptr;
    // Zero bytes give a null pointer, so an empty list reaches the caller as null.
    explicit Block(std::size_t bytes) : p(bytes ? SM_alloc(bytes) : nullptr) {}
    // A copy would free the same block twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (p) SM_free(p);
    }
};

}  // namespace

extern "C" {

int QUILT_is_a_quilt_frec(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    // The kind alone is not enough, because the other calls read the row straight after this test.
    return r && r->kind == QUILT_KIND && rows().find(feature) ? 1 : 0;
}

int QUILT_verify_tolerances(const double tolerances[4]) {
    auto call = HOST_ENTRY(tolerances);
    call.need(tolerances, "the tolerances");
    return verify(tolerances);
}

int QUILT_create_frec(int projection, QUILT_data_t* data, int driver_method, int first, int second,
                      unsigned int* feature, unsigned int* sheet) {
    auto call = HOST_ENTRY(projection, data, driver_method, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the quilt data");
    call.need(feature, "the feature output");
    call.need(sheet, "the sheet output");
    *feature = 0;
    *sheet = 0;
    start_following();
    // Taken before anything is made, so that restoring it also removes expressions and a body left
    // by a step that failed later.
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0, body = 0;
    // Kept apart from code because row_of answers with a value, while failures inside the steps
    // arrive through hf::caught.
    int refused = 0;
    const int code = hf::caught([&] {
        QuiltRow row;
        if ((refused = row_of(projection, nullptr, *data, driver_method, first, second, &row)) != 0) return;
        const tag_t part = host::parts::work_part();
        std::vector<tag_t> exps;
        for (const std::string& formula : texts_of(*data)) {
            tag_t e = 0;
            if (int c = host::expr::create_system(part, formula, &e)) call.fail(c, "the text \"%s\"", formula.c_str());
            exps.push_back(e);
        }
        std::vector<double> values;
        // The sheet is made from what the expressions evaluate to, not from the numbers in
        // data->tolerances, so a later change of an expression acts the same way.
        for (tag_t e : exps) values.push_back(host::expr::value(e));
        const int entity = make_sheet(call, row, values);
        pxlook_(&entity, &body);
        made = hf::create(part, QUILT_KIND);
        hf::detail::edit(made)->exps = exps;
        ff::attach_body(made, body, 0, 0, FEAT_SIGN_NEW);
        // Records the print now, so the next update finds nothing changed and does not make the
        // sheet a second time.
        row.built_from = print_of(row, values);
        rows()[made] = std::move(row);
    });
    if (code != 0 || refused != 0) {
        host::restore_model(before);
        return code != 0 ? code : refused;
    }
    *feature = made;
    *sheet = body;
    return 0;
}

int QUILT_update_frec(unsigned int feature, int projection, QUILT_data_t* data, int driver_method, int first,
                      int second) {
    auto call = HOST_ENTRY(feature, projection, data, driver_method);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the quilt data");
    if (!QUILT_is_a_quilt_frec(feature)) return HOST_ERR_BAD_ARGUMENT;
    if (int code = hf::caught([&] { hf::attach(host::objects::find(feature)->part); })) return code;
    QuiltRow row;
    // Everything that can refuse the data is done before the snapshot, when the model's quilt is
    // still untouched.
    if (int code = row_of(projection, rows().find(feature), *data, driver_method, first, second, &row)) return code;
    const host::ModelSnapshot before = host::snapshot_model();
    const std::vector<std::string> texts = texts_of(*data);
    const std::vector<tag_t> exps = hf::find(feature)->exps;
    for (std::size_t i = 0; i < exps.size() && i < texts.size(); ++i)
        if (int code = host::expr::edit(exps[i], texts[i])) {
            // An earlier text may already have been changed, so the snapshot puts all of them back
            // together.
            host::restore_model(before);
            return code;
        }
    rows()[feature] = std::move(row);
    // No sheet is made here. The feature is logged, and follow_quilts remakes the sheet because
    // the new values or inputs no longer match the print.
    UPDATE_log_object_to_update(feature);
    return 0;
}

int QUILT_read_frec(unsigned int feature, int* projection, int* driver_method, QUILT_data_t* data,
                    QUILT_strings_t* first, QUILT_strings_t* second) {
    auto call = HOST_ENTRY(feature, projection, driver_method, data);
    int status;
    if (call.status(status)) return status;
    call.need(projection, "the projection output");
    call.need(driver_method, "the driver method output");
    call.need(data, "the quilt data");
    call.need(first, "the first strings");
    call.need(second, "the second strings");
    if (!QUILT_is_a_quilt_frec(feature)) return HOST_ERR_BAD_ARGUMENT;
    const hf::Record& r = *hf::find(feature);
    const QuiltRow& row = *rows().find(feature);
    // Filled as a local copy, so the caller's structures are written only once everything has
    // worked.
    QUILT_data_t d{};
    d.sub_option = row.sub_option;
    std::copy(row.vector.begin(), row.vector.end(), d.vector);
    d.driver = row.driver;
    char* texts[5] = {d.tolerance_texts[0], d.tolerance_texts[1], d.tolerance_texts[2], d.tolerance_texts[3], d.extra};
    for (std::size_t i = 0; i < 5 && i < r.exps.size(); ++i) {
        char* formula = nullptr;
        if (EXP_ask_exp_str_of_exp(r.exps[i], &formula) == 0) {
            // A formula longer than the field is cut to QUILT_TEXT_CHARS - 1 characters and still
            // ends with its terminator.
            std::snprintf(texts[i], QUILT_TEXT_CHARS, "%s", formula);
            SM_free(formula);
        }
        const double v = host::expr::value(r.exps[i]);
        if (i < 4) d.tolerances[i] = v;
        else d.extra_value = v;
    }
    // Every array made, or none left.
    std::vector<std::unique_ptr<Block>> blocks;
    auto make = [&](std::size_t bytes) {
        blocks.push_back(std::make_unique<Block>(bytes));
        return blocks.back()->p;
    };
    d.n_targets = static_cast<int>(row.targets.size());
    d.targets = static_cast<unsigned int*>(make(sizeof(unsigned int) * row.targets.size()));
    std::copy(row.targets.begin(), row.targets.end(), d.targets);
    QUILT_strings_t out[2] = {};
    for (int k = 0; k < 2; ++k) {
        const hp::Strings& s = row.strings[k];
        out[k].count = static_cast<int>(s.per_string.size());
        out[k].per_string = static_cast<int*>(make(sizeof(int) * s.per_string.size()));
        out[k].dir = static_cast<int*>(make(sizeof(int) * s.dir.size()));
        out[k].objects = static_cast<unsigned int*>(make(sizeof(unsigned int) * s.objects.size()));
        std::copy(s.per_string.begin(), s.per_string.end(), out[k].per_string);
        std::copy(s.dir.begin(), s.dir.end(), out[k].dir);
        std::copy(s.objects.begin(), s.objects.end(), out[k].objects);
    }
    // From here the arrays belong to the caller; without clearing the pointers the destructors
    // would free them on return.
    for (auto& b : blocks) b->p = nullptr;
    *projection = row.projection;
    *driver_method = row.driver_method;
    *data = d;
    *first = out[0];
    *second = out[1];
    return 0;
}

}  // extern "C"

// Mass properties, edge deviation, the data-quality check and
// reparameterised sheets (geomq.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/modeling/exterior/exterior.h"
#include "host/apps/modeling/geomq/geomq.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/measure/interference.h"
#include "host/kernel/measure/measure.h"
#include "host/store/parts/parts.h"

namespace {

using tag_t = unsigned int;
using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
// Metres per length unit and kilograms per mass unit of the unit sets 1 to 4.
constexpr double kLength[5] = {0, 0.0254, 0.3048, 0.01, 1.0};
// Index 0 is a filler so that a unit set's number indexes both tables directly;
// INFO_SAN_ask_mass_props_3d refuses numbers outside 1 to 4 before they get here.
constexpr double kMass[5] = {0, 0.45359237, 0.45359237, 0.001, 1.0};

// An empty vector gives null and no allocation, so a caller must read the count before the
// pointer. The bytes are copied raw, so T has to be a plain struct or number. The block comes from
// SM_alloc and passes to the caller.
template <class T>
T* sm_copy(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::memcpy(out, v.data(), v.size() * sizeof(T));
    return out;
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }


// One body's properties for density 1, in the model's units.
struct Raw {
    double volume = 0, area = 0, mass = 0;
    double centroid[3]{};
    double inertia[9]{};
};

// Mass is replaced by the bare measure: volume where there is one, else area, so a sheet body
// still has a weight for the centroid sums. The centroid needs no scaling, as a uniform density
// cancels out of it.
Raw raw_props(int entity) {
    // The kernel's values carry the body's own density (above 0): divided out.
    double density = 0;
    ZQ_BODY_ask_density(entity, &density);
    double p[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(entity, p);
    // A density of 0 would divide by zero; the factor 0 then gives a zero inertia instead of
    // infinities.
    const double per = density > 0 ? 1 / density : 0;
    for (int i = 0; i < 9; ++i) p[ZQ_MP_INERTIA + i] *= per;
    p[ZQ_MP_MASS] = p[ZQ_MP_VOLUME] > 0 ? p[ZQ_MP_VOLUME] : p[ZQ_MP_AREA];
    Raw r;
    r.volume = p[ZQ_MP_VOLUME];
    r.area = p[ZQ_MP_AREA];
    r.mass = p[ZQ_MP_MASS];
    std::copy(p + ZQ_MP_CENTROID, p + ZQ_MP_CENTROID + 3, r.centroid);
    std::copy(p + ZQ_MP_INERTIA, p + ZQ_MP_INERTIA + 9, r.inertia);
    return r;
}

// The mass properties of the bodies together (kilograms per cubic metre,
// or per square metre for thin shells; 0: each body's own), as the 19
// values of XX_MASS_ in the unit set.
std::vector<double> combined(const std::vector<int>& entities, bool shells, double density_si, int units) {
    // Three systems meet here: model units (lm metres each), SI for the density, and the unit set
    // asked for (ul, um). Every quantity goes from the first through metres into the last.
    const double lm = PART_ask_units(CONTEXT_ask_work_part()) == PART_UNITS_INCH ? 0.0254 : 0.001;
    const double ul = kLength[units], um = kMass[units];
    std::vector<double> out(XX_NUM_MASS_PROPS, 0.0);
    double mass = 0, moment[3] = {0, 0, 0};
    struct Piece {
        double m;
        Vec c;
        std::array<double, 9> i;
    };
    std::vector<Piece> pieces;
    for (int e : entities) {
        const Raw r = raw_props(e);
        double rho = density_si;
        // Asked per body, so bodies of different densities can be summed together.
        if (rho <= 0) ZQ_BODY_ask_density(e, &rho);
        // The measure (volume or area) in metres, and the inertia's length power.
        const int power = shells ? 2 : 3;
        // Example for a solid in a millimetre part: 1,000,000 cubic mm times 0.001 cubed is 0.001
        // cubic m; at 7850 kg per cubic metre that is 7.85 kg, and unit set 3 (um 0.001) reports
        // 7850.
        const double measure = r.mass * std::pow(lm, power);
        const double m_kg = rho * measure;
        Piece p{m_kg / um, {r.centroid[0] * lm / ul, r.centroid[1] * lm / ul, r.centroid[2] * lm / ul}, {}};
        // Inertia for density 1 is the measure times a length squared, hence power + 2: 5 for
        // solids, 4 for shells. Dividing by um and ul squared brings it to the unit set.
        for (int k = 0; k < 9; ++k) p.i[static_cast<std::size_t>(k)] = rho * r.inertia[k] * std::pow(lm, power + 2) / (um * ul * ul);
        out[XX_MASS_AREA] += r.area * lm * lm / (ul * ul);
        out[XX_MASS_VOLUME] += r.volume * std::pow(lm / ul, 3);
        mass += p.m;
        for (int k = 0; k < 3; ++k) moment[k] += p.m * p.c[static_cast<std::size_t>(k)];
        // Kept for a second pass: the tensors cannot be moved until the common centroid is known,
        // and that needs the sums over every body.
        pieces.push_back(p);
    }
    out[XX_MASS_MASS] = mass;
    // Without mass the division has no meaning, so the centroid falls back to the origin.
    const Vec c = mass > 0 ? Vec{moment[0] / mass, moment[1] / mass, moment[2] / mass} : Vec{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        out[XX_MASS_CENTROID + k] = c[static_cast<std::size_t>(k)];
        out[XX_MASS_FIRST + k] = moment[k];
    }
    // Each piece's tensor moved to the common centroid (parallel axes).
    for (const Piece& p : pieces) {
        // Example: two pieces of mass 1 at x = 0 and x = 2 have their centroid at x = 1, so d is 1
        // along x for each. Each adds 1 - 1 = 0 to the xx term and 1 to yy and zz. Off the
        // diagonal the product is subtracted, so the tensor holds negative products of inertia.
        const double d[3] = {p.c[0] - c[0], p.c[1] - c[1], p.c[2] - c[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[XX_MASS_INERTIA + 3 * i + j] +=
                    p.i[static_cast<std::size_t>(3 * i + j)] + p.m * ((i == j ? dot(d, d) : 0.0) - d[i] * d[j]);
    }
    const double measure = shells ? out[XX_MASS_AREA] : out[XX_MASS_VOLUME];
    // The density reported is the mean over the bodies in the unit set's units, per area for
    // shells and per volume otherwise.
    out[XX_MASS_DENSITY] = measure > 0 ? mass / measure : 0.0;
    return out;
}

// A point and the unit tangent of an edge at the fraction f of its range.
void edge_point(int edge, double f, double p[3]) {
    double range[2], out[9];
    ZQ_CURVE_ask_interval(edge, range);
    // The fraction is of the parameter range, not of arc length: on a range of 2 to 6, f = 0.25
    // evaluates at 3.
    ZQ_EDGE_eval(edge, range[0] + (range[1] - range[0]) * f, 0, out);
    std::memcpy(p, out, 3 * sizeof(double));
}

// The kernel's list is copied and then released here, so callers hold a plain vector and have
// nothing to free. A kernel code other than 0 is raised as an error, not returned as an empty
// list.
std::vector<int> connected(int entity, int cls) {
    int* list = nullptr;
    int n = 0;
    if (int code = KI_idcoen_sm(entity, cls, &list, &n)) ERROR_raise("geomq", __LINE__, code, "");
    std::vector<int> out(list, list + n);
    SM_free(list);
    return out;
}

// The acute angle in degrees between the normals of faces fa at pa and fb
// at pb; 0 where a normal is not known.
double normal_angle(int fa, const double pa[3], int fb, const double pb[3]) {
    double qa[3], na[3], qb[3], nb[3];
    if (!host::kernel::face_point_and_normal(fa, pa, qa, na) || !host::kernel::face_point_and_normal(fb, pb, qb, nb))
        return 0;
    // The absolute value makes the sense of the normals irrelevant: a dot product of -0.5 gives 60
    // degrees, not 120. The cap at 1 keeps rounding from handing acos a value outside its domain,
    // which would give NaN.
    const double c = std::min(1.0, std::fabs(dot(na, nb)));
    return std::acos(c) * 180 / kPi;
}

// The largest values found over the samples, the angle in degrees; both start at 0, so a sample
// that yields nothing leaves them alone.
struct Deviation {
    double gap = 0, angle = 0;
};

// Sampled from edge a (its first face) to edge b (its first face).
Deviation deviation(int a, int b, int points) {
    // The measure runs one way, from points on a to the nearest places on b, so swapping the edges
    // can change the result.
    Deviation d;
    const std::vector<int> fa = connected(a, ZQ_CLASS_FACE), fb = connected(b, ZQ_CLASS_FACE);
    for (int k = 0; k < points; ++k) {
        double p[3], t = 0, dist = 0, foot[3];
        // Samples stand in the middle of equal parts: 4 points give 0.125, 0.375, 0.625 and 0.875.
        // The edge's ends are not sampled.
        edge_point(a, (k + 0.5) / points, p);
        ZQ_EDGE_ask_closest_parameter(b, p, &t, &dist);
        edge_point(b, t, foot);
        d.gap = std::max(d.gap, dist);
        // An edge without faces has no normal to compare, so such a pair is judged by its gap
        // alone.
        if (!fa.empty() && !fb.empty()) d.angle = std::max(d.angle, normal_angle(fa[0], p, fb[0], foot));
    }
    return d;
}

}  // namespace

extern "C" {

// Type 1 weighs the bodies by volume, type 2 as shells by area, type 3 as the solid that the
// sheets close when sewn. The density is brought to SI, combined() sums the bodies in the unit
// set, and MASSPR_calculate_other_props spreads its 19 values over the 47 of props.
void INFO_SAN_ask_mass_props_3d(const unsigned int* bodies, int n, int type, int units, double density,
                                int accuracy, const double* values, double props[47], double statistics[13],
                                int* status) {
    auto call = HOST_ENTRY(bodies, n, type, units);
    call.need(status, "the status output");
    call.need(props, "the properties output");
    call.need(statistics, "the statistics output");
    *status = 0;
    if (call.status(*status)) return;
    if (n < 1 || type < 1 || type > 3 || units < 1 || units > 4 || (accuracy != 1 && accuracy != 2))
        call.fail(HOST_ERR_BAD_ARGUMENT, "%d bodies, type %d, units %d, accuracy %d", n, type, units, accuracy);
    call.need(bodies, "the bodies");
    call.need(values, "the accuracy values");
    // Written as a negated comparison so that NaN is refused too. With accuracy 1 the value must
    // lie above 0 and up to 1; with accuracy 2 any positive value passes.
    if (!(values[0] > 0) || (accuracy == 1 && values[0] > 1)) {
        *status = GEOMQ_ERR_BAD_TOLERANCE;
        return;
    }
    std::vector<int> entities;
    // Every tag is resolved before the first copy is made, so a wrong tag leaves no scratch body
    // behind.
    for (int i = 0; i < n; ++i) {
        const int e = ES_solid_ask_fermalith_tag(bodies[i]);
        if (e == 0 || !ES_solid_is_a_body(bodies[i])) call.fail(GEOMQ_ERR_NOT_A_BODY, "tag %u is no body", bodies[i]);
        entities.push_back(e);
    }
    const bool metric = PART_ask_units(CONTEXT_ask_work_part()) != PART_UNITS_INCH;
    const double lm = metric ? 0.001 : 0.0254, km = metric ? 1.0 : 0.45359237;
    std::vector<int> scratch;  // the sewn copies of type 3, deleted at the end
    double density_si = 0;
    bool shells = false;
    if (type == 1) {
        // The caller's density is in the part's own units. In a millimetre part 7.85e-6 kg per
        // cubic mm divided by 1e-9 gives 7850 kg per cubic metre. The result 0 makes combined()
        // ask each body for its own.
        density_si = density > 0 ? density * km / (lm * lm * lm) : 0;
    } else if (type == 2) {
        density_si = density * km / (lm * lm);
        shells = true;
    } else {
        // The solid that the sheets bound: copies sewn together.
        for (int e : entities) {
            int copy = 0;
            // The sew consumes the bodies it joins, so it works on copies and the caller's sheets
            // stay in the model.
            ZQ_BODY_copy(e, nullptr, 0, &copy);
            scratch.push_back(copy);
        }
        const std::vector<int> rest(scratch.begin() + 1, scratch.end());
        if (!rest.empty()) ZQ_BODY_sew(scratch[0], static_cast<int>(rest.size()), rest.data(), 1e-3);
        // Needed before any deletion: the later entries name bodies that no longer exist after the
        // sew. A single sheet skips the sew and this changes nothing.
        scratch.resize(1);  // the others were consumed by the sew
        int kind = 0;
        ZQ_BODY_ask_type(scratch[0], &kind);
        // Sheets that do not close a volume end here; this early way out has to delete the sewn
        // copy itself.
        if (kind != ZQ_BODY_SOLID) {
            ZQ_ENTITY_delete(scratch[0]);
            *status = GEOMQ_ERR_WRONG_KIND;
            return;
        }
        entities = scratch;
        density_si = density * km / (lm * lm * lm);
    }
    // Has to run before the scratch bodies are deleted, since for type 3 the entities are those
    // bodies.
    const std::vector<double> in = combined(entities, shells, density_si, units);
    for (int b : scratch) ZQ_ENTITY_delete(b);
    MASSPR_calculate_other_props(units, in.data(), props);
    std::fill(statistics, statistics + 13, 0.0);
    statistics[1] = n;
}

// Edges come in pairs: 0 with 1, 2 with 3, and so on. The two maxima cover every pair, also those
// within tolerance, while the pairs output lists just those beyond it and is null when there are
// none. The count output may be null.
int DEVCHK_edge_to_edge(int n, const unsigned int* edges, double gap_tol, int points, double angle_tol,
                        double* max_gap, double* max_angle, int* count, DEVCHK_pair_t** pairs) {
    auto call = HOST_ENTRY(n, edges, gap_tol, points);
    call.need(max_gap, "the largest gap output");
    call.need(max_angle, "the largest angle output");
    call.need(pairs, "the pairs output");
    *max_gap = *max_angle = 0;
    *pairs = nullptr;
    if (count) *count = 0;
    int status;
    if (call.status(status)) return status;
    if (!(gap_tol > 0) || !(angle_tol > 0)) return GEOMQ_ERR_BAD_TOLERANCE;
    if (n < 2 || n % 2 != 0 || points < 2) call.fail(HOST_ERR_BAD_ARGUMENT, "%d edges, %d points", n, points);
    call.need(edges, "the edges");
    std::vector<DEVCHK_pair_t> over;
    for (int i = 0; i + 1 < n; i += 2) {
        int ea = 0, eb = 0;
        // The entities are assigned inside the condition; if it is false both assignments have
        // run, so ea and eb are valid below.
        if (!ES_solid_is_a_edge(edges[i]) || !ES_solid_is_a_edge(edges[i + 1]) ||
            (ea = ES_solid_ask_fermalith_tag(edges[i])) == 0 || (eb = ES_solid_ask_fermalith_tag(edges[i + 1])) == 0)
            call.fail(HOST_ERR_WRONG_CLASS, "tags %u and %u are not both edges", edges[i], edges[i + 1]);
        const Deviation d = deviation(ea, eb, points);
        *max_gap = std::max(*max_gap, d.gap);
        *max_angle = std::max(*max_angle, d.angle);
        // Either measure alone is enough, and a value exactly at its tolerance passes.
        if (d.gap > gap_tol || d.angle > angle_tol) over.push_back({edges[i], edges[i + 1], d.gap, d.angle});
    }
    *pairs = sm_copy(over);
    if (count) *count = static_cast<int>(over.size());
    return 0;
}

// The limits are, in order, the least edge length, the least face area, the largest gap and the
// largest kink in degrees. A result's place is its criterion number less 1. The return value 0
// means that the check ran; whether the body complies is in each result's passed field.
int VDAC_ask_compliance(unsigned int body, const double limits[4], int* count, VDAC_result_t** results) {
    auto call = HOST_ENTRY(body, limits);
    call.need(count, "the count output");
    call.need(results, "the results output");
    *count = 0;
    *results = nullptr;
    int status;
    if (call.status(status)) return status;
    call.need(limits, "the limits");
    call.live(body);
    const int entity = ES_solid_ask_fermalith_tag(body);
    if (entity == 0 || !ES_solid_is_a_body(body)) return GEOMQ_ERR_NOT_A_BODY;
    for (int i = 0; i < 4; ++i)
        if (!(limits[i] > 0)) return GEOMQ_ERR_BAD_TOLERANCE;
    std::vector<VDAC_result_t> out(VDAC_CRITERIA);
    // Each criterion starts as passed, and the checks below only ever turn it to failed.
    for (int c = 0; c < VDAC_CRITERIA; ++c) out[static_cast<std::size_t>(c)] = {c + 1, c < VDAC_KINKS ? 1 : 0, 1, 0, 0};
    // Keeps the largest failing value and its object: with a limit of 0.01, edges of 0.02, 0.05
    // and 0.03 leave 0.05. The passed flag is read before it is cleared, so that the first failure
    // is taken whatever worst held.
    auto worse = [](VDAC_result_t& r, double value, bool failed, unsigned int object) {
        if (failed && (r.passed || value > r.worst)) {
            r.worst = value;
            r.object = object;
        }
        if (failed) r.passed = 0;
    };
    int fault = 0;
    ZQ_BODY_check(entity, &fault);
    out[VDAC_VALID - 1].passed = fault == ZQ_FAULT_NONE;
    // For this criterion worst holds the kernel's fault code, not a size.
    out[VDAC_VALID - 1].worst = fault;
    // Small edges and faces: the worst is the smallest.
    double shortest = INFINITY, smallest = INFINITY;
    for (int e : connected(entity, ZQ_CLASS_EDGE)) {
        double length = 0;
        ZQ_EDGE_ask_length(e, &length);
        unsigned int object = 0;
        pxlook_(&e, &object);
        if (length < limits[0] && length < shortest) {
            shortest = length;
            out[VDAC_SMALL_EDGES - 1] = {VDAC_SMALL_EDGES, 1, 0, length, object};
        }
        // Gaps and kinks along the edge between its two faces.
        const std::vector<int> faces = connected(e, ZQ_CLASS_FACE);
        // A sheet's boundary edge has one face and so nothing to compare with; it has already had
        // its length check above.
        if (faces.size() != 2) continue;
        double gap = 0, kink = 0;
        for (int k = 0; k < 5; ++k) {
            double p[3], qa[3], na[3], qb[3], nb[3];
            edge_point(e, (k + 0.5) / 5, p);
            if (!host::kernel::face_point_and_normal(faces[0], p, qa, na) ||
                !host::kernel::face_point_and_normal(faces[1], p, qb, nb))
                continue;
            // Both faces are asked for the point nearest the same edge point; the distance between
            // the two answers is the gap there.
            gap = std::max(gap, std::hypot(qa[0] - qb[0], qa[1] - qb[1], qa[2] - qb[2]));
            // The sign of the dot product is kept, unlike in normal_angle, so the angle runs from
            // 0 to 180 degrees.
            kink = std::max(kink, std::acos(std::clamp(dot(na, nb), -1.0, 1.0)) * 180 / kPi);
        }
        worse(out[VDAC_GAPS - 1], gap, gap > limits[2], object);
        // A kink of 20 degrees or more counts as a real corner, not a failure: with a limit of
        // 0.5, an edge at 3 degrees fails and a box edge at 90 passes. The test uses the edge's
        // largest sample.
        worse(out[VDAC_KINKS - 1], kink, kink > limits[3] && kink < 20, object);
    }
    for (int f : connected(entity, ZQ_CLASS_FACE)) {
        double area = 0;
        ZQ_FACE_ask_area(f, &area);
        if (area < limits[1] && area < smallest) {
            smallest = area;
            unsigned int object = 0;
            pxlook_(&f, &object);
            out[VDAC_SMALL_FACES - 1] = {VDAC_SMALL_FACES, 1, 0, area, object};
        }
    }
    *results = sm_copy(out);
    *count = VDAC_CRITERIA;
    return 0;
}

}  // extern "C"

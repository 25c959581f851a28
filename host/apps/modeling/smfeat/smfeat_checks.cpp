// The checking services of the sheet-metal brackets, joggles and reliefs
// (smfeat.h): intersections, distances, face normals and topology answers
// over the solid kernel and the entity store.
#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/evc.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"

// Answers geometric and topological questions about objects named by tag. The INT_ entries first
// check and clear their outputs, then ask either meet, which can give curves for two faces or
// planes, or touching, which gives at most one point; hand_out copies the answers into a block the
// caller owns. Distances come from distance_between, which touching also uses to decide whether
// there is a hit. The remaining entries translate between object tags and kernel entity numbers to
// find a face's normal, an edge's faces, or the body or feature something belongs to.
HOST_CODE_TEXTS(HOST_SMFEAT_CODES);

namespace {

using tag_t = unsigned int;
namespace kc = host::kernel::curvefeat;

// The distances below are dot(x - point, normal), so they are true lengths only while the normal
// has unit length.
struct PlaneOf {
    double point[3];
    double normal[3];
};

// The result doubles as a classification: true means the object is handled as a whole, unbounded
// plane, and p is read only in that case.
bool plane_of(tag_t object, PlaneOf* p) {
    return host::profiles::direction_data(object, p->point, p->normal);
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool is_point(tag_t o) {
    const host::objects::Object* x = host::objects::find(o);
    return x && x->type == HOST_TYPE_POINT;
}

// Signed distances of an object's extreme points along the plane's normal:
// the object's span across the plane.
void span(const host::Call& call, tag_t object, const PlaneOf& pl, double* lo, double* hi) {
    // A point has no extent, so both ends of the span coincide: for the plane z = 0 and a point at
    // z = 5, lo and hi are both 5.
    if (is_point(object)) {
        double xyz[3];
        ES_ask_coordinates_of_point(object, xyz);
        double d[3] = {xyz[0] - pl.point[0], xyz[1] - pl.point[1], xyz[2] - pl.point[2]};
        *lo = *hi = dot(d, pl.normal);
        return;
    }
    // Kernel entities come before curves: the kernel finds their extremes directly, and only
    // objects without an entity number are sampled below.
    const int entity = ES_solid_ask_fermalith_tag(object);
    if (entity != 0) {
        double up[3], down[3];
        // The farthest point along the reversed normal is the lowest one along the normal, so two
        // extreme queries give both ends.
        const double minus[3] = {-pl.normal[0], -pl.normal[1], -pl.normal[2]};
        ZQ_ENTITY_ask_extreme(entity, pl.normal, up);
        ZQ_ENTITY_ask_extreme(entity, minus, down);
        double a[3] = {up[0] - pl.point[0], up[1] - pl.point[1], up[2] - pl.point[2]};
        double b[3] = {down[0] - pl.point[0], down[1] - pl.point[1], down[2] - pl.point[2]};
        *hi = dot(a, pl.normal);
        *lo = dot(b, pl.normal);
        return;
    }
    const unsigned int ev = evcrvu_p(object);
    // The steps after this need a real evaluator, so they rely on fail not coming back.
    if (ev == 0) call.fail(MEASURE_ERR_NO_GEOMETRY, "object %u has no geometry to measure", object);
    double range[2];
    EVC_ask_curve_limits(ev, range);
    *lo = INFINITY;
    *hi = -INFINITY;
    // The curve is measured at 257 evenly spaced parameters, both ends included since i runs up to
    // kSamples. For limits 0 to 2, i = 128 evaluates at 1. The span is that of the samples, so its
    // accuracy follows this number.
    constexpr int kSamples = 256;
    for (int i = 0; i <= kSamples; ++i) {
        double p[3];
        EVC_evaluate(ev, 0, range[0] + (range[1] - range[0]) * i / kSamples, p, nullptr);
        double d[3] = {p[0] - pl.point[0], p[1] - pl.point[1], p[2] - pl.point[2]};
        const double s = dot(d, pl.normal);
        *lo = std::fmin(*lo, s);
        *hi = std::fmax(*hi, s);
    }
    EVC_free(ev);
}

// Writes closest only on the general path at the end; when either object is a plane it stays as
// the caller left it. It may be null when only the distance is wanted.
double distance_between(const host::Call& call, tag_t a, tag_t b, double closest[3]) {
    call.live(a);
    call.live(b);
    PlaneOf pa{}, pb{};
    const bool a_plane = plane_of(a, &pa), b_plane = plane_of(b, &pb);
    if (a_plane && b_plane) {
        const double c = dot(pa.normal, pb.normal);
        // For unit normals, a cosine of 1 or -1 means parallel planes. Planes at any other angle
        // cross somewhere, so their distance is 0. Parallel ones at z = 0 and z = 7 give 7,
        // whichever way the normals point.
        if (std::fabs(std::fabs(c) - 1) > 1e-12) return 0;
        double d[3] = {pb.point[0] - pa.point[0], pb.point[1] - pa.point[1], pb.point[2] - pa.point[2]};
        return std::fabs(dot(d, pa.normal));
    }
    if (a_plane || b_plane) {
        const PlaneOf& pl = a_plane ? pa : pb;
        double lo = 0, hi = 0;
        span(call, a_plane ? b : a, pl, &lo, &hi);
        // A span with ends on both sides of the plane, or touching it, means contact. Otherwise
        // the nearer end counts: lo = 2, hi = 5 gives 2, and so does lo = -5, hi = -2.
        if (lo <= 0 && hi >= 0) return 0;
        return std::fmin(std::fabs(lo), std::fabs(hi));
    }
    int hint = 0, error = 0;
    double distance = 0, p1[3], p2[3];
    const double none[3] = {0, 0, 0};
    // The arguments go by address, and a failure comes back in error, which must be checked before
    // distance or p1 is used.
    s392_(&a, &b, &hint, none, &hint, none, &distance, p1, p2, &error);
    if (error != 0) call.fail(MEASURE_ERR_NO_ANSWER, "no distance between %u and %u", a, b);
    if (closest) std::memcpy(closest, p1, sizeof p1);
    return distance;
}

// Creates a real point object in the store, so each hit reported by touching adds an object that
// outlives the call.
tag_t point_object(const double p[3]) {
    tag_t t = 0;
    ES_create_point(p, &t);
    return t;
}

// An empty answer is a count of 0 with a null list, not an empty block. Otherwise the block comes
// from SM_alloc and must be released through SM_free, as SMDF_free does.
void hand_out(const std::vector<INT_result_t>& found, int* count, INT_result_t** results) {
    *count = static_cast<int>(found.size());
    *results = nullptr;
    if (found.empty()) return;
    *results = static_cast<INT_result_t*>(SM_alloc(found.size() * sizeof(INT_result_t)));
    std::memcpy(*results, found.data(), found.size() * sizeof(INT_result_t));
}

// Where a curve, edge or point meets another object: one point, at the
// closest points, when they come within the tolerance.
std::vector<INT_result_t> touching(const host::Call& call, tag_t a, tag_t b, double tolerance) {
    // Zeroed because distance_between leaves it untouched when a plane is involved.
    double at[3] = {0, 0, 0};
    PlaneOf pl{};
    const double d = distance_between(call, a, b, at);
    // A distance equal to the tolerance still counts as a hit.
    if (d > tolerance) return {};
    // With a plane as b there is no closest point from distance_between, so a curve is searched
    // here. The order of the arguments matters: a is what gets sampled, b is the plane.
    if (plane_of(b, &pl) && !plane_of(a, &pl)) {
        // The point of the curve or edge nearest the plane.
        const unsigned int ev = evcrvu_p(a);
        if (ev != 0) {
            double range[2], best = INFINITY;
            EVC_ask_curve_limits(ev, range);
            for (int i = 0; i <= 256; ++i) {
                double p[3];
                EVC_evaluate(ev, 0, range[0] + (range[1] - range[0]) * i / 256, p, nullptr);
                double v[3] = {p[0] - pl.point[0], p[1] - pl.point[1], p[2] - pl.point[2]};
                // The strict comparison keeps the first of several equally near samples, so a
                // curve lying in the plane usually reports its start.
                if (std::fabs(dot(v, pl.normal)) < best) {
                    best = std::fabs(dot(v, pl.normal));
                    std::memcpy(at, p, sizeof at);
                }
            }
            EVC_free(ev);
        }
    }
    INT_result_t r{INT_KIND_POINT, 0, point_object(at), {at[0], at[1], at[2]}};
    return {r};
}

// Accepts bounded kernel faces as well as whole planes, since meet can look for curves between
// either kind.
bool is_face_like(tag_t o) {
    PlaneOf pl{};
    return ES_solid_is_a_face(o) || plane_of(o, &pl);
}

// A member carries either a plane or an object: direction_data fills the plane in place, and the
// object tag is set only when there is none.
kc::Member member_of(tag_t object) {
    kc::Member m;
    if (!host::profiles::direction_data(object, m.plane.point, m.plane.normal)) m.object = object;
    return m;
}

// Chooses between three routes: two whole planes are solved by formula, other pairs of faces go to
// the kernel intersection, and everything else is settled by closest points in touching. The
// tolerance matters only in touching; the two curve routes do not use it.
std::vector<INT_result_t> meet(const host::Call& call, tag_t a, tag_t b, double tolerance) {
    call.live(a);
    call.live(b);
    if (is_face_like(a) && is_face_like(b)) {
        PlaneOf pa{}, pb{};
        if (plane_of(a, &pa) && plane_of(b, &pb)) {
            // Two whole planes: their line, as long as the model space.
            double dir[3] = {pa.normal[1] * pb.normal[2] - pa.normal[2] * pb.normal[1],
                             pa.normal[2] * pb.normal[0] - pa.normal[0] * pb.normal[2],
                             pa.normal[0] * pb.normal[1] - pa.normal[1] * pb.normal[0]};
            const double n = std::sqrt(dot(dir, dir));
            // For unit normals this length is the sine of the angle between the planes. Parallel
            // planes give no result, even when they coincide.
            if (n < 1e-12) return {};
            for (double& x : dir) x /= n;
            // A point on both planes: solve along the two normals.
            const double d1 = dot(pa.normal, pa.point), d2 = dot(pb.normal, pb.point), c = dot(pa.normal, pb.normal);
            // Looks for p = k1 * n1 + k2 * n2 with p on both planes. For x = 2 and y = 3, d1 = 2,
            // d2 = 3 and c = 0, so det = 1, k1 = 2, k2 = 3 and p = (2, 3, 0).
            const double det = 1 - c * c, k1 = (d1 - d2 * c) / det, k2 = (d2 - d1 * c) / det;
            double p[3];
            for (int i = 0; i < 3; ++i) p[i] = k1 * pa.normal[i] + k2 * pb.normal[i];
            // The direction has unit length by now, so the segment reaches 10000 units to each
            // side of p, and p, its middle, is also the point reported.
            const double ends[6] = {p[0] - 1e4 * dir[0], p[1] - 1e4 * dir[1], p[2] - 1e4 * dir[2],
                                    p[0] + 1e4 * dir[0], p[1] + 1e4 * dir[1], p[2] + 1e4 * dir[2]};
            tag_t line = 0;
            ES_create_line_in_part(0, ends, &line);
            return {INT_result_t{INT_KIND_CURVE, 0, line, {p[0], p[1], p[2]}}};
        }
        std::vector<INT_result_t> out;
        for (const hostnum::Curve& c : kc::intersect(call, member_of(a), member_of(b))) {
            // Every intersection curve becomes an object of its own, which the result refers to by
            // tag.
            const tag_t curve = host::curvefeat::new_curve(c);
            const unsigned int ev = EVC_initialize(curve);
            double range[2], p[3];
            EVC_ask_curve_limits(ev, range);
            // The point at the middle parameter stands for the curve in the result; it lies on the
            // curve, which an average of the two ends need not do.
            EVC_evaluate(ev, 0, (range[0] + range[1]) / 2, p, nullptr);
            EVC_free(ev);
            out.push_back(INT_result_t{INT_KIND_CURVE, 0, curve, {p[0], p[1], p[2]}});
        }
        // Faces without a common curve may still touch at a point or come within the tolerance.
        if (out.empty()) return touching(call, a, b, tolerance);
        return out;
    }
    return touching(call, a, b, tolerance);
}

}  // namespace

std::vector<INT_result_t> host::smfeat::meet(const host::Call& call, unsigned int a, unsigned int b,
                                             double tolerance) {
    // The leading colons are needed: a plain meet would find this function itself and recurse
    // without end.
    return ::meet(call, a, b, tolerance);
}

namespace {

// Clears the outputs before any work, so a later failure leaves a count of 0 and a null list
// rather than stale values.
void need_outputs(const host::Call& call, int* count, INT_result_t** results) {
    call.need(count, "the count output");
    call.need(results, "the results output");
    *count = 0;
    *results = nullptr;
}

double tol_of(const host::Call& call, double tolerance) {
    // NaN has to be refused here: in touching, d > NaN is false, so every pair would count as a
    // hit. A tolerance of 0 is allowed.
    if (!std::isfinite(tolerance) || tolerance < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a tolerance of %g", tolerance);
    return tolerance;
}

}  // namespace

extern "C" {

int INT_face_face(unsigned int face1, unsigned int face2, double tolerance, int* count, INT_result_t** results) {
    auto call = HOST_ENTRY(face1, face2, tolerance);
    int status;
    if (call.status(status)) return status;
    need_outputs(call, count, results);
    // tol_of runs before meet is entered, so a bad tolerance is refused before any curve or point
    // object is created.
    hand_out(meet(call, face1, face2, tol_of(call, tolerance)), count, results);
    return 0;
}

int INT_face_edge(unsigned int face, unsigned int edge, double tolerance, int* count, INT_result_t** results) {
    auto call = HOST_ENTRY(face, edge, tolerance);
    int status;
    if (call.status(status)) return status;
    need_outputs(call, count, results);
    // The edge goes first because touching samples its first object against the plane of the
    // second.
    hand_out(touching(call, edge, face, tol_of(call, tolerance)), count, results);
    return 0;
}

int INT_object_object(unsigned int object1, unsigned int object2, double tolerance, int* count,
                      INT_result_t** results) {
    auto call = HOST_ENTRY(object1, object2, tolerance);
    int status;
    if (call.status(status)) return status;
    need_outputs(call, count, results);
    hand_out(meet(call, object1, object2, tol_of(call, tolerance)), count, results);
    return 0;
}

int INT_curve_curve(unsigned int curve1, unsigned int curve2, double tolerance, int* count, INT_result_t** results) {
    auto call = HOST_ENTRY(curve1, curve2, tolerance);
    int status;
    if (call.status(status)) return status;
    need_outputs(call, count, results);
    // Goes straight to touching, so at most one result comes back however often the curves cross.
    hand_out(touching(call, curve1, curve2, tol_of(call, tolerance)), count, results);
    return 0;
}

// Releases the blocks handed out by hand_out and PX_edge_ask_faces_sm; null is accepted and does
// nothing.
void SMDF_free(void* block) {
    HOST_ENTRY(block);
    if (block) SM_free(block);
}

void SMDF_delete_jq_tag(unsigned int object) {
    HOST_ENTRY(object);
    // A tag of 0 or one no longer alive is passed over, so callers can clean up without checking
    // first.
    if (object != 0 && host::objects::is_alive(object)) host::objects::destroy(object);
}

int SMBRACKET_get_min_distance(unsigned int object1, unsigned int object2, double* distance) {
    auto call = HOST_ENTRY(object1, object2, distance);
    int status;
    if (call.status(status)) return status;
    call.need(distance, "the distance output");
    *distance = distance_between(call, object1, object2, nullptr);
    return 0;
}

// The point need not lie on the curve: the parameter is that of the closest point on it, and the
// closest point itself is dropped.
int SMBRACKET_ask_curve_parm(unsigned int curve, const double point[3], double* parameter) {
    auto call = HOST_ENTRY(curve, point, parameter);
    int status;
    if (call.status(status)) return status;
    call.need(point, "the point");
    call.need(parameter, "the parameter output");
    const unsigned int ev = evcrvu(curve);
    double foot[3];
    EVC_ask_closest_point(ev, point, parameter, foot);
    EVC_free(ev);
    return 0;
}

void PX_ask_face_normal_at_midpoint(unsigned int face, double midpoint[3], double normal[3], int* reversed) {
    auto call = HOST_ENTRY(face, midpoint, normal, reversed);
    call.need(midpoint, "the midpoint output");
    call.need(normal, "the normal output");
    call.need(reversed, "the reversed output");
    const int f = ES_solid_ask_fermalith_tag(face);
    if (f == 0) call.fail(KERNEL_ERR_NO_ENTITY, "object %u is no face of the kernel", face);
    double box[4], out[18], n[3];
    ZQ_FACE_ask_uv_box(f, box);
    // Evaluates at the middle of the face's parameter box, not at a centroid: u from 0 to 4 and v
    // from 0 to 2 gives (2, 1). The middle of the box can lie outside the trimmed outline of a
    // face.
    ZQ_SURF_eval(f, (box[0] + box[1]) / 2, (box[2] + box[3]) / 2, 0, out, n);
    std::memcpy(midpoint, out, 3 * sizeof(double));
    // The surface's own normal: the face's turned back where it runs
    // against it.
    *reversed = PX_face_ask_normal_direction(face) ? 0 : 1;
    for (int i = 0; i < 3; ++i) normal[i] = *reversed ? -n[i] : n[i];
}

// Undoes the turn made by the call below, so the normal comes out as evaluated on the face. With n
// = (0, 0, 1) and reversed = 1, the call returns (0, 0, -1) and the loop makes it (0, 0, 1) again.
void PX_face_ask_normal_at_midpoint(unsigned int face, double midpoint[3], double normal[3]) {
    HOST_ENTRY(face, midpoint, normal);
    int reversed = 0;
    PX_ask_face_normal_at_midpoint(face, midpoint, normal, &reversed);
    if (reversed)
        for (int i = 0; i < 3; ++i) normal[i] = -normal[i];
}

// The list is a block from SM_alloc that the caller releases; with no faces to report it stays
// null.
void PX_edge_ask_faces_sm(unsigned int edge, int* count, unsigned int** faces) {
    auto call = HOST_ENTRY(edge, count, faces);
    call.need(count, "the count output");
    call.need(faces, "the faces output");
    *count = 0;
    *faces = nullptr;
    const int e = ES_solid_ask_fermalith_tag(edge);
    if (e == 0) call.fail(KERNEL_ERR_NO_ENTITY, "object %u is no edge of the kernel", edge);
    int* entities = nullptr;
    int n = 0;
    if (int code = KI_idcoen_sm(e, ZQ_CLASS_FACE, &entities, &n)) call.fail(code, "the edge's faces are not known");
    // The kernel's list given back before anything that may raise.
    const std::vector<int> kernel_faces(entities, entities + n);
    if (entities) SM_free(entities);
    std::vector<unsigned int> out;
    for (int f : kernel_faces) {
        unsigned int o = 0;
        pxlook_(&f, &o);
        // Kernel faces for which the lookup gives no object are left out, so the count can be
        // lower than the kernel's own.
        if (o) out.push_back(o);
    }
    *count = static_cast<int>(out.size());
    if (out.empty()) return;
    *faces = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
    std::memcpy(*faces, out.data(), out.size() * sizeof(unsigned int));
}

unsigned int PX_face_ask_body_sm(unsigned int face) {
    HOST_ENTRY(face);
    return ES_solid_ask_body(face);
}

unsigned int PX_edge_ask_body_sm(unsigned int edge) {
    HOST_ENTRY(edge);
    return ES_solid_ask_body(edge);
}

unsigned int FREC_ask_body_eid(unsigned int record) {
    auto call = HOST_ENTRY(record);
    // The record's tag is first turned into its feature's tag, since records are looked up by
    // feature.
    const unsigned int feature = CM_ask_eid_of_object(record);
    const host::feature::Record* r = host::feature::find(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    return r->body;
}

}  // extern "C"

// Finds the feature whose step made the referenced face. Returns 0 when the reference gives no
// face, the face has no object or body, or no feature's step lists it.
extern "C" unsigned int FREF_ask_owning_feature(unsigned int fref) {
    HOST_ENTRY(fref);
    const unsigned int face = FREF_ask_face_of_fref(fref);
    if (face == 0) return 0;
    const int entity = host::kernel::entity_of(face);
    const int body = host::kernel::body_of(entity);
    const host::objects::Object* o = host::objects::find(face);
    if (!o || body == 0) return 0;
    for (tag_t f : host::feature::features_of_part(o->part)) {
        const host::feature::Record* r = host::feature::find(f);
        // Bodies are compared by kernel number, because the record holds an object tag while body
        // is a kernel entity. A negative step cannot be asked for its faces, so such features are
        // skipped.
        if (!r || r->body == 0 || host::kernel::entity_of(r->body) != body || r->step < 0) continue;
        for (int made : host::kernel::faces_made_by_step(body, r->step))
            if (made == entity) return f;
    }
    return 0;
}

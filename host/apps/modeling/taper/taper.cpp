// Tapers of the modelling library (host/apps/modeling/taper/taper.h): the
// smart collectors, the face and edge tapers made through the kernel's
// draft, the rows kept with them, reading back and editing edge tapers.
#include "host/apps/modeling/taper/taper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/draft.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/host_lists.h"
#include "host/store/parts/part_file.h"

namespace {

using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kFaceKind = "TAPER";
constexpr const char* kEdgeKind = "EDGE_TAPER";
// Fills the second tolerance place in the draft's numbers for a face taper, whose creation call
// takes a single tolerance. The row kept beside such a taper leaves tolerance_2 at 0, so this
// value is found in the record's numbers alone.
constexpr double kAcrossDegrees = 1e-6;

// ---- collectors -----------------------------------------------------------------

struct Collector {
    // One of the SC_KIND_ values. It is set once in make_collector and decides what take() lets
    // in.
    int kind = 0;
    // Kept in the order given, and take() does not look for duplicates. The order matters for edge
    // tapers: an edge's position here becomes the index by which the draft's numbers name it.
    std::vector<tag_t> objects;
};
std::map<int, Collector>& collectors() {
    // Made on first use and not destroyed, so the map is there whatever the order of static
    // construction and destruction.
    static auto* const c = new std::map<int, Collector>;
    return *c;
}
// The last id handed out. Ids start at 1, which leaves 0 free to mean "no collector" in the edit
// data, and a freed id is not given out again by counting on.
int g_next_collector = 0;

// Turns an id into its collector or fails the call. call.fail does not return, so the dereference
// is reached with a found entry. The reference holds until that collector is erased; adding others
// to the map does not move it.
Collector& collector_of(const host::Call& call, int id) {
    auto it = collectors().find(id);
    if (it == collectors().end()) call.fail(HOST_ERR_BAD_ARGUMENT, "no collector %d", id);
    return it->second;
}

bool is_feature(tag_t t) { return host::objects::is_alive(t) && hf::find(t) != nullptr; }

void take(const host::Call& call, Collector& c, tag_t object) {
    // The live test stands before the edge and face questions, so a dead tag does not reach them.
    // A feature collector also has to be empty, which limits it to one feature, whether that comes
    // at creation or through a later append.
    const bool ok = c.kind == SC_KIND_EDGES     ? host::objects::is_alive(object) && ES_solid_is_a_edge(object)
                    : c.kind == SC_KIND_FEATURE ? c.objects.empty() && is_feature(object)
                                                : host::objects::is_alive(object) && ES_solid_is_a_face(object);
    if (!ok) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u does not go into a collector of kind %d", object, c.kind);
    c.objects.push_back(object);
}

// Builds the collector in a local and hands out an id once each object has been accepted. A
// refused object therefore leaves both the map and the counter as they were. With n at 0 the array
// may be null, and the empty collector can be filled later by SC_collector_append.
int make_collector(const host::Call& call, int kind, int n, const unsigned int objects[]) {
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d objects", n);
    if (n > 0) call.need(objects, "the objects");
    Collector c;
    c.kind = kind;
    for (int i = 0; i < n; ++i) take(call, c, objects[i]);
    const int id = ++g_next_collector;
    collectors()[id] = std::move(c);
    return id;
}

// ---- rows ------------------------------------------------------------------------

struct PointRow {
    tag_t edge = 0;  // the edge object as given
    std::string angle;
    // Position along the edge, from 0 at one end to 1 at the other; point_angles refuses values
    // outside that range.
    double parameter = 0;
};

// What a taper keeps beside its record: the objects it was made from.
struct TaperRow {
    // 0 stands for none. A face taper fills point and direction, an edge taper direction and,
    // where it has one, split.
    tag_t point = 0, direction = 0, split = 0;
    std::vector<tag_t> objects;  // faces or edges as given (0: not saved)
    unsigned char sense = 1;
    double tolerance_1 = 0, tolerance_2 = 0;
    // mode_2 at 0 says the taper was made from faces, at 1 from edges. mode_1 at 1 goes with edges
    // only and picks the true draft in draft_mode.
    int mode_1 = 0, mode_2 = 1;
    // The angle texts are kept, not their values, because an edit evaluates them again through
    // point_angles.
    std::vector<PointRow> points;
};
host::TagTable<TaperRow>& rows() {
    static auto* const t = new host::TagTable<TaperRow>("tapers");
    return *t;
}
// Forces the table into being during static initialisation instead of at the first taper.
const bool registered = (rows(), true);

// A copy of a taper keeps its data: the faces and edges it was made from
// mapped as the copy's references are; its point, direction and split
// objects stay (the draft's numbers are the record's).
void copy_row(tag_t from, tag_t to, const std::function<tag_t(tag_t)>& map_object) {
    const TaperRow* kept = rows().find(from);
    if (!kept) return;
    // The row is copied before rows()[to] adds an entry, so nothing is read through the kept
    // pointer once the table has changed.
    TaperRow row = *kept;
    // A 0 marks an object that was not saved with the part. It has nothing to map and stays 0,
    // which keeps the positions in the list unchanged.
    for (tag_t& o : row.objects)
        if (o != 0) o = map_object(o);
    for (PointRow& p : row.points)
        if (p.edge != 0) p.edge = map_object(p.edge);
    rows()[to] = std::move(row);
}

bool is_edge_taper(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kEdgeKind && rows().find(feature) != nullptr;
}

// ---- the kinds ---------------------------------------------------------------------
//
// A taper's record: one expression (the angle), its faces or edges as
// references, and the draft's numbers after the angle (host/kernel/ops/draft.h).

void build_taper(const host::Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the taper's body has no kernel body");
    // The evaluated angle goes in front of the stored numbers: p[0] is the angle, p[1] the mode,
    // p[2] to p[4] the origin, p[5] to p[7] the direction, and so on in the order draft_numbers
    // writes them.
    std::vector<double> p{v[0]};
    p.insert(p.end(), r.numbers.begin(), r.numbers.end());
    ZQ_BODY_draft(body, static_cast<int>(r.refs.size()), r.refs.data(), static_cast<int>(p.size()), p.data());
    // The count is asked after the draft has run, so the last index belongs to the newest step.
    // With 4 steps on the body afterwards, r.step becomes 3.
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    r.step = n - 1;
}

// Gives each number with its index in the same layout build_taper passes to the draft: 0 for the
// angle, then i + 1 for stored number i. The two functions must keep the same offset.
std::vector<std::pair<int, double>> taper_numbers(const hf::Record& r, const std::vector<double>& v) {
    std::vector<std::pair<int, double>> out{{0, v[0]}};
    for (std::size_t i = 0; i < r.numbers.size(); ++i) out.emplace_back(static_cast<int>(i) + 1, r.numbers[i]);
    return out;
}

// Runs during static initialisation, so both kinds are known before a taper is made or copied.
// They share one builder because the mode inside the numbers already tells the draft which taper
// to make.
const bool kinds_made = [] {
    constexpr int many = 1000000;
    hf::register_kind({kFaceKind, {"Angle"}, hf::kAnyNumbers, 1, many, true, build_taper, taper_numbers});
    hf::register_kind({kEdgeKind, {"Angle"}, hf::kAnyNumbers, 1, many, true, build_taper, taper_numbers});
    hf::register_data_beside(kFaceKind, copy_row);
    hf::register_data_beside(kEdgeKind, copy_row);
    return true;
}();

// ---- creation --------------------------------------------------------------------

[[noreturn]] void refuse(const host::Call& call, int code, const char* why) { call.fail(code, "%s", why); }

// Leaves a vector of length 1 in d, which the dot products in split_point and faces_of depend on.
// A smart direction of (0, 0, 5) comes out as (0, 0, 1).
void unit_direction(const host::Call& call, tag_t direction, double d[3]) {
    if (direction == 0 || !host::objects::is_alive(direction)) refuse(call, FEAT_ERR_BAD_REFERENCE, "no direction");
    // caught turns a failure of the query into a code, so the caller gets the taper's own error in
    // its place.
    if (hf::caught([&] { DIRR_ask_direction(direction, d); }) != 0)
        refuse(call, FEAT_ERR_BAD_REFERENCE, "the direction is no smart direction");
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A NaN length would pass the comparison with 1e-12, so finiteness is tested first; the
    // division below then has a usable length.
    if (!std::isfinite(n) || n < 1e-12) refuse(call, FEAT_ERR_BAD_PARAMETERS, "a zero or non-finite direction");
    for (int i = 0; i < 3; ++i) d[i] /= n;
}

// The point of the split object's plane: a plane object or a planar face,
// at right angles to the direction.
void split_point(const host::Call& call, tag_t split, const double d[3], double at[3]) {
    if (!host::objects::is_alive(split)) refuse(call, FEAT_ERR_BAD_REFERENCE, "the split object is no object");
    double n[3] = {};
    // Both branches fill the same two vectors, a point in at and a normal in n, so the angle test
    // below serves faces and plane objects alike.
    if (ES_solid_is_a_face(split)) {
        int type = 0, sense = 0;
        double r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(host::kernel::entity_of(split), &type, at, n, &r1, &r2, &sense);
        if (type != ZQ_SURF_PLANE) refuse(call, FEAT_ERR_BAD_REFERENCE, "the split face is not planar");
    } else {
        double data[6];
        if (hf::caught([&] { ES_ask_plane_data(split, data); }) != 0)
            refuse(call, FEAT_ERR_BAD_REFERENCE, "the split object is neither a plane nor a planar face");
        for (int i = 0; i < 3; ++i) at[i] = data[i], n[i] = data[3 + i];
    }
    // The normal is not taken to be of unit length. A zero normal gives dot 0 and is refused by
    // the test below without a division by zero.
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double dot = len > 0 ? (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / len : 0;
    // The inner fabs lets the normal point either way: n = (0, 0, -2) with d = (0, 0, 1) gives len
    // 2 and dot -1, which passes. The 1e-9 is on the cosine, so it allows a tilt of about 0.0026
    // degrees.
    if (std::fabs(std::fabs(dot) - 1) > 1e-9)
        refuse(call, FEAT_ERR_BAD_PARAMETERS, "the split plane is not at right angles to the direction");
}

// Zero is allowed. The finiteness test is there for infinity, which would pass t >= 0.
bool tolerance_ok(double t) { return std::isfinite(t) && t >= 0; }

// The faces of a collector as objects: a feature's faces are those of its
// body that do not lie across the direction.
std::vector<tag_t> faces_of(const host::Call& call, const Collector& c, const double d[3]) {
    // Faces picked one by one are taken as they are, even those across the direction; the filter
    // below is for a feature's body. front() below needs a non-empty collector, which the caller
    // has to check beforehand.
    if (c.kind != SC_KIND_FEATURE) return c.objects;
    const tag_t body = FREC_ask_body(c.objects.front());
    const int kb = host::kernel::entity_of(body);
    if (kb == 0) refuse(call, FEAT_ERR_BAD_REFERENCE, "the feature has no body");
    std::vector<tag_t> out;
    for (int f : host::kernel::faces_of(kb)) {
        int type = 0;
        double at[3], along[3], r1 = 0, r2 = 0;
        int sense = 0;
        ZQ_FACE_ask_data(f, &type, at, along, &r1, &r2, &sense);
        // A planar face answers its normal: one along the direction lies across it.
        const double dot = along[0] * d[0] + along[1] * d[1] + along[2] * d[2];
        // For a box tapered along z the top and bottom have dot 1 and -1 and are skipped, while
        // the four sides have dot 0 and stay. The type is tested too, so that a face of another
        // type is kept whatever vector it answers.
        if (type == ZQ_SURF_PLANE && std::fabs(std::fabs(dot) - 1) < 1e-9) continue;
        out.push_back(host::kernel::object_of(f));
    }
    return out;
}

// Refuses an empty list, which also covers a feature whose faces were filtered out to the last
// one. Each object is compared with the body of the first, since one taper works on one body.
tag_t body_of_all(const host::Call& call, const std::vector<tag_t>& objects) {
    if (objects.empty()) refuse(call, FEAT_ERR_BAD_REFERENCE, "nothing to taper");
    const tag_t body = ES_solid_ask_body(objects.front());
    for (tag_t o : objects)
        if (ES_solid_ask_body(o) != body) refuse(call, FEAT_ERR_BAD_REFERENCE, "objects of several bodies");
    return body;
}

// Makes the feature; on success it is the created one.
tag_t make(const host::Call& call, const char* kind, const char* angle, const std::vector<double>& numbers,
           const std::vector<tag_t>& refs, tag_t body) {
    call.need(angle, "the angle");
    // The feature goes into the part its body belongs to. This function makes the feature alone;
    // the caller stores the TaperRow under the returned tag.
    const tag_t part = host::objects::require(body).part;
    tag_t made = 0;
    // create_built answers 0 on success. A non-zero code goes on through call.fail, so a caller
    // that gets a tag back has a made feature.
    if (int code = hf::create_built(part, kind, {angle}, numbers, refs, body, FEAT_SIGN_NEW, &made))
        call.fail(code, "the taper cannot be made");
    return made;
}

// The angles the points give: one per edge where they agree, and the two
// end angles of an edge along which they vary.
struct PointAngles {
    // Pairs of the edge's index in the taper's list and its single angle.
    std::vector<std::pair<int, double>> own;
    struct Varying {
        // Index of the edge in the taper's list, the same numbering as in own.
        int ref;
        double first, last;  // at the edge's parameters 0 and 1
    };
    std::vector<Varying> varying;
};

std::vector<double> draft_numbers(int mode, const double at[3], const double d[3], double t1, double t2,
                                  unsigned char sense, const PointAngles& angles) {
    // The fixed part is 11 numbers: mode, three for the origin, three for the direction, two
    // tolerances, the sense flag and the count of own angles. The flag is the reverse of the
    // argument: sense 1 is written as 0 and sense 0 as 1.
    std::vector<double> n{double(mode), at[0], at[1], at[2], d[0], d[1], d[2], t1, t2, sense ? 0.0 : 1.0,
                          double(angles.own.size())};
    for (const auto& [i, a] : angles.own) n.push_back(i), n.push_back(a);
    // The second count is written only when it is not 0, so a list without varying edges ends
    // after the own pairs. Edge 0 at 5 degrees plus edge 2 running from 3 to 7 gives the tail 1,
    // 0, 5, 1, 2, 3, 7, counts included.
    if (!angles.varying.empty()) {
        n.push_back(double(angles.varying.size()));
        for (const PointAngles::Varying& v : angles.varying) n.push_back(v.ref), n.push_back(v.first), n.push_back(v.last);
    }
    return n;
}

int draft_mode(int mode_1, int mode_2, tag_t split) {
    // A split object outranks the modes. Callers let it through only with mode_1 at 0 and mode_2
    // at 1, so no other choice is hidden by it. Without a split, (0, 0) is tangent, (1, 1) true
    // and (0, 1) edges.
    if (split != 0) return ZQ_DRAFT_SPLIT;
    return mode_2 == 0 ? ZQ_DRAFT_TANGENT : mode_1 == 1 ? ZQ_DRAFT_TRUE : ZQ_DRAFT_EDGES;
}

// The angles of the points: an edge whose points agree takes their angle;
// one whose points differ needs a point at each end, the angle running
// linearly between them (every point between on that line), or a code.
PointAngles point_angles(const host::Call& call, tag_t part, const std::vector<tag_t>& edges,
                         const std::vector<PointRow>& points) {
    // Serves for angles and for edge parameters alike.
    constexpr double kSame = 1e-9;
    // Keyed by the edge's position, so the results come out in edge order however the points were
    // ordered. Edges without a point do not appear and take the taper's main angle.
    std::map<int, std::vector<std::pair<double, double>>> at;  // edge -> (parameter, angle)
    for (const PointRow& p : points) {
        // find stops at the first match, so an edge listed twice has its points counted at its
        // first position.
        const auto it = std::find(edges.begin(), edges.end(), p.edge);
        if (it == edges.end()) refuse(call, FEAT_ERR_BAD_PARAMETERS, "a point of no edge of the taper");
        if (!std::isfinite(p.parameter) || p.parameter < 0 || p.parameter > 1)
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a point off its edge");
        double value = 0;
        // The text is an expression of the part and is evaluated now; the numbers handed to the
        // draft hold the value.
        if (int code = EXP_ask_value_of_exp_str(part, p.angle.c_str(), &value)) call.fail(code, "a point's angle");
        at[static_cast<int>(it - edges.begin())].emplace_back(p.parameter, value);
    }
    PointAngles out;
    for (const auto& entry : at) {
        const int i = entry.first;
        const auto& list = entry.second;
        // Compares with the first point's angle. A single point therefore agrees with itself and
        // gives its angle to the whole edge, wherever it lies.
        const bool same = std::all_of(list.begin(), list.end(),
                                      [&](const auto& q) { return std::fabs(q.second - list.front().second) <= kSame; });
        if (same) {
            out.own.emplace_back(i, list.front().second);
            continue;
        }
        // Finds the angle at one end of the edge, taking the first point within 1e-9 of that
        // parameter.
        const auto end = [&](double t) {
            const auto q = std::find_if(list.begin(), list.end(), [&](const auto& x) { return std::fabs(x.first - t) <= kSame; });
            if (q == list.end()) refuse(call, FEAT_ERR_BAD_PARAMETERS, "the angle varies along an edge without a point at each end");
            return q->second;
        };
        const double first = end(0), last = end(1);
        // With 2 at the start and 6 at the end, a point at 0.25 must have 2 + 4 * 0.25 = 3; 3.5
        // there is refused. The loop covers the end points as well, so two points at the same end
        // with different angles are refused too.
        for (const auto& [t, a] : list)
            if (std::fabs(first + (last - first) * t - a) > kSame)
                refuse(call, FEAT_ERR_BAD_PARAMETERS, "the angle along an edge is not linear between its ends");
        out.varying.push_back({i, first, last});
    }
    return out;
}

}  // namespace

extern "C" {

int SC_FACE_c_create_collector(int kind, int n, const unsigned int objects[]) {
    auto call = HOST_ENTRY(kind, n, objects);
    if (kind != SC_KIND_FACES && kind != SC_KIND_FEATURE) call.fail(HOST_ERR_BAD_ARGUMENT, "no face collector of kind %d", kind);
    return make_collector(call, kind, n, objects);
}

int SC_EDGE_c_create_collector(int n, const unsigned int objects[]) {
    auto call = HOST_ENTRY(n, objects);
    return make_collector(call, SC_KIND_EDGES, n, objects);
}

void SC_collector_append(int collector, unsigned int object) {
    auto call = HOST_ENTRY(collector, object);
    // The rules of take() hold here as at creation, so a feature collector that has its feature
    // accepts no more.
    take(call, collector_of(call, collector), object);
}

void SC_collector_ask_objects(int collector, int* n, unsigned int** objects) {
    auto call = HOST_ENTRY(collector, n, objects);
    call.need(n, "the count output");
    call.need(objects, "the objects output");
    const Collector& c = collector_of(call, collector);
    *n = 0;
    *objects = nullptr;
    if (c.objects.empty()) return;
    // The caller gets its own array from SM_alloc, so later appends or freeing the collector do
    // not touch it. An empty collector has already answered with 0 and null.
    auto* out = static_cast<unsigned int*>(SM_alloc(c.objects.size() * sizeof(unsigned int)));
    std::copy(c.objects.begin(), c.objects.end(), out);
    *objects = out;
    *n = static_cast<int>(c.objects.size());
}

void SC_free_collector(int collector) {
    HOST_ENTRY(collector);
    // Erasing an id that is not in the map does nothing, so freeing twice is no error.
    collectors().erase(collector);
}

void px_proto_eid_to_tag_list(int list, int kernel_list) {
    auto call = HOST_ENTRY(list, kernel_list);
    if (host::lists::kind(kernel_list) != KI_LIST_KERNEL) call.fail(HOST_ERR_BAD_ARGUMENT, "list %d holds no kernel tags", kernel_list);
    // Adds one kernel tag per object in list order. ui_create_taper_dd compares such a list with
    // its collector position by position, so the order has to be kept. Tags added before a failing
    // object stay in the kernel list.
    for (unsigned int o : host::lists::objects(list)) {
        const int k = host::kernel::entity_of(o);
        if (k == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u has no kernel entity", o);
        host::lists::append(call, kernel_list, static_cast<unsigned int>(k));
    }
}

void ui_create_taper_facs1(int zero, unsigned int point, unsigned int direction, const char* angle, int one,
                           int collector, int sense, double tolerance, int* error) {
    auto call = HOST_ENTRY_TEXT(angle, point, direction, collector, sense);
    call.need(error, "the error output");
    *error = 0;
    // Cleared first and set at the end on success, so after a failure the created feature reads as
    // 0 and not as that of an earlier call.
    hf::set_created_frec(0);
    (void)zero;
    (void)one;
    tag_t made = 0;
    *error = hf::caught([&] {
        const Collector& c = collector_of(call, collector);
        if (c.kind != SC_KIND_FACES && c.kind != SC_KIND_FEATURE)
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a face taper takes a face collector");
        if (!tolerance_ok(tolerance) || (sense != 0 && sense != 1))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a bad tolerance or sense");
        double d[3], at[3];
        unit_direction(call, direction, d);
        if (point == 0 || !host::objects::is_alive(point) || hf::caught([&] { ES_ask_coordinates_of_point(point, at); }))
            refuse(call, FEAT_ERR_BAD_REFERENCE, "the point is no point");
        if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2]))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a non-finite point");
        // Has to come before faces_of, which reads the first object of a feature collector without
        // asking whether there is one.
        if (c.objects.empty()) refuse(call, FEAT_ERR_BAD_REFERENCE, "nothing to taper");
        const std::vector<tag_t> faces = faces_of(call, c, d);
        const tag_t body = body_of_all(call, faces);
        const std::vector<double> numbers =
            draft_numbers(ZQ_DRAFT_FACES, at, d, tolerance, kAcrossDegrees, static_cast<unsigned char>(sense), {});
        // The row is stored after this returns. If making the feature fails, the lambda is left
        // here and no row remains for a feature that does not exist.
        made = make(call, kFaceKind, angle, numbers, faces, body);
        TaperRow row;
        row.point = point;
        row.direction = direction;
        // For a feature collector the row keeps the feature itself, while the faces worked out
        // from it went to the record as references.
        row.objects = c.kind == SC_KIND_FEATURE ? c.objects : faces;
        row.sense = static_cast<unsigned char>(sense);
        row.tolerance_1 = tolerance;
        // Marks the taper as made from faces; the default of 1 would say edges.
        row.mode_2 = 0;
        rows()[made] = std::move(row);
    });
    if (*error == 0) hf::set_created_frec(made);
}

void ui_create_taper_dd(int zero, int mode_1, int mode_2, unsigned int split, unsigned int direction,
                        const char* angle, int n_points, const TAPER_point_t* points, int one, int collector,
                        unsigned char sense, int kernel_list, double tolerance_1, double tolerance_2, int* error) {
    // The two modes go in as one number: 1 and 1 give 3, 0 and 1 give 1.
    auto call = HOST_ENTRY_TEXT(angle, mode_1 * 2 + mode_2, direction, n_points, collector);
    call.need(error, "the error output");
    *error = 0;
    hf::set_created_frec(0);
    (void)zero;
    (void)one;
    tag_t made = 0;
    *error = hf::caught([&] {
        // Leaves three pairs of mode_1 and mode_2: (0, 0) for tangent faces, (0, 1) for edges and
        // (1, 1) for a true draft. draft_mode relies on this, since it ignores mode_1 when mode_2
        // is 0.
        if ((mode_1 != 0 && mode_1 != 1) || (mode_2 != 0 && mode_2 != 1) || (mode_2 == 0 && mode_1 != 0))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "bad modes");
        if (split != 0 && (mode_1 != 0 || mode_2 != 1))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a split-line taper hinges on edges");
        if (!tolerance_ok(tolerance_1) || !tolerance_ok(tolerance_2) || sense > 1)
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a bad tolerance or sense");
        // Points are angles at places on edges, so a taper of tangent faces takes none. A null
        // array is accepted when the count is 0.
        if (n_points < 0 || (n_points > 0 && !points) || (n_points > 0 && mode_2 == 0))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "bad points");
        const Collector& c = collector_of(call, collector);
        // Edges go with mode_2 at 1 and a face collector with mode_2 at 0. A feature collector is
        // refused in both cases, so c.objects can be used directly as the references.
        if ((mode_2 == 1) != (c.kind == SC_KIND_EDGES) || (mode_2 == 0 && c.kind != SC_KIND_FACES))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "the collector does not hold what the modes take");
        double d[3];
        unit_direction(call, direction, d);
        const tag_t body = body_of_all(call, c.objects);
        // The kernel list is optional, 0 meaning none. When given it must hold the kernel tags of
        // the collector's objects, equal in number and order; nothing is taken from it beyond this
        // check.
        if (kernel_list != 0) {
            std::vector<unsigned int> want;
            for (tag_t o : c.objects) want.push_back(static_cast<unsigned int>(host::kernel::entity_of(o)));
            if (host::lists::kind(kernel_list) != KI_LIST_KERNEL || host::lists::objects(kernel_list) != want)
                refuse(call, FEAT_ERR_BAD_REFERENCE, "the kernel list does not hold the collector's objects");
        }
        const tag_t part = host::objects::require(body).part;
        std::vector<PointRow> pts;
        for (int i = 0; i < n_points; ++i) {
            const TAPER_point_t& p = points[i];
            // Each record as the host received it.
            HOST_ENTRY_AS("TAPER_point_record", p.edge, p.parameter, p.end);
            // The search stays within the array, so the string is built from a stretch known to
            // end inside the record.
            const void* end = std::memchr(p.angle, '\0', sizeof p.angle);
            if (!end) refuse(call, FEAT_ERR_BAD_PARAMETERS, "a point's angle text is not terminated");
            pts.push_back({p.edge, std::string(p.angle, static_cast<const char*>(end)), p.parameter});
        }
        // Done before the feature is made, so a bad point is refused while the model is still
        // unchanged.
        const PointAngles own = point_angles(call, part, c.objects, pts);
        // Stays at zero when there is no split object; the numbers keep a place for the origin in
        // each mode.
        double origin[3] = {0, 0, 0};
        if (split != 0) split_point(call, split, d, origin);
        const std::vector<double> numbers =
            draft_numbers(draft_mode(mode_1, mode_2, split), origin, d, tolerance_1, tolerance_2, sense, own);
        made = make(call, kEdgeKind, angle, numbers, c.objects, body);
        TaperRow row;
        row.split = split;
        row.direction = direction;
        row.objects = c.objects;
        row.sense = sense;
        row.tolerance_1 = tolerance_1;
        row.tolerance_2 = tolerance_2;
        row.mode_1 = mode_1;
        row.mode_2 = mode_2;
        row.points = std::move(pts);
        rows()[made] = std::move(row);
    });
    if (*error == 0) hf::set_created_frec(made);
}

int TAPER_is_edge_taper(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_edge_taper(feature) ? 1 : 0;
}

void TAPER_ask_edge_parms(unsigned int feature, unsigned int* split, unsigned int* direction, unsigned int* angle_exp,
                          unsigned char* sense, int* edge_count, unsigned int** edges, double* tolerance_1,
                          double* tolerance_2) {
    auto call = HOST_ENTRY(feature, edge_count, edges);
    // The eight pointers are checked before one of them is written, so a null output leaves the
    // others untouched.
    for (void* out : {static_cast<void*>(split), static_cast<void*>(direction), static_cast<void*>(angle_exp),
                      static_cast<void*>(sense), static_cast<void*>(edge_count), static_cast<void*>(edges),
                      static_cast<void*>(tolerance_1), static_cast<void*>(tolerance_2)})
        call.need(out, "an output");
    if (!is_edge_taper(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no edge taper", feature);
    const TaperRow& row = *rows().find(feature);
    const hf::Record& r = *hf::find(feature);
    *split = row.split;
    *direction = row.direction;
    *angle_exp = r.exps.empty() ? 0 : r.exps[0];
    *sense = row.sense;
    *tolerance_1 = row.tolerance_1;
    *tolerance_2 = row.tolerance_2;
    *edge_count = 0;
    *edges = nullptr;
    if (row.mode_2 == 0) return;  // a tangent-face taper: faces, no edges
    const std::size_t n = r.refs.size();
    if (n == 0) return;
    auto* out = static_cast<unsigned int*>(SM_alloc(n * sizeof(unsigned int)));
    // Each reference's edge now (the kernel's look-up), 0 where none.
    for (std::size_t i = 0; i < n; ++i) {
        // A row with fewer objects than the record has references yields 0 for the rest instead of
        // reading past its end.
        const tag_t given = i < row.objects.size() ? row.objects[i] : 0;
        // A detached record's references are not looked up, which leaves the edge as given as the
        // one source below.
        tag_t now = r.detached ? 0 : host::kernel::object_of(r.refs[i]);
        // The edge object as given while it still stands for its edge.
        if (now == 0 && given != 0 && host::objects::is_alive(given) && ES_solid_is_a_edge(given) &&
            host::kernel::entity_of(given) != 0)
            now = given;
        // An edge that cannot be found is answered as 0 in its place, so the count equals the
        // number of references and positions still match the taper's edges.
        out[i] = now;
    }
    *edges = out;
    *edge_count = static_cast<int>(n);
}

void TAPER_init_edit_data(unsigned int feature, TAPER_edit_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the edit data");
    // Cleared before the feature is checked, so a failed call leaves collector at 0 and edges at
    // null. On success collector stays 0 too, which an edit reads as keeping the present edges.
    std::memset(data, 0, sizeof *data);
    if (!is_edge_taper(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no edge taper", feature);
    const TaperRow& row = *rows().find(feature);
    const hf::Record& r = *hf::find(feature);
    data->feature = feature;
    // The formula text is returned, not its value, so an angle written as an expression survives a
    // round trip through the edit. Without an expression the text is empty.
    const host::expr::Expression* e = r.exps.empty() ? nullptr : host::expr::find(r.exps[0]);
    const std::string text = e ? e->formula : "";
    // One byte is held back for the terminator, so a formula longer than the field is cut to fit.
    const std::size_t n = std::min(text.size(), sizeof data->angle - 1);
    std::memcpy(data->angle, text.data(), n);
    data->angle[n] = '\0';
    data->split = row.split;
    data->direction = row.direction;
    data->sense = row.sense;
    data->tolerance_1 = row.tolerance_1;
    data->tolerance_2 = row.tolerance_2;
}

void TAPER_edit_edge_parms(TAPER_edit_data_t* data, int* error) {
    // This line runs before data is checked, hence the test for null before its angle is read.
    auto call = HOST_ENTRY_TEXT(data ? data->angle : nullptr, data, error);
    call.need(data, "the edit data");
    call.need(error, "the error output");
    *error = hf::caught([&] {
        const tag_t feature = data->feature;
        if (!is_edge_taper(feature)) refuse(call, FEAT_ERR_BAD_PARAMETERS, "no edge taper");
        // A copy, so the old modes and points can still be read whatever the steps below change.
        const TaperRow old = *rows().find(feature);
        const hf::Record& r = *hf::find(feature);
        const tag_t part = host::objects::require(feature).part;
        if (!std::memchr(data->angle, '\0', sizeof data->angle))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "the angle text is not terminated");
        if (!tolerance_ok(data->tolerance_1) || !tolerance_ok(data->tolerance_2) || data->sense > 1)
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a bad tolerance or sense");
        double d[3];
        unit_direction(call, data->direction, d);
        double origin[3] = {0, 0, 0};
        if (data->split != 0) split_point(call, data->split, d, origin);
        TaperRow row = old;
        row.split = data->split;
        row.direction = data->direction;
        row.sense = data->sense;
        row.tolerance_1 = data->tolerance_1;
        row.tolerance_2 = data->tolerance_2;
        std::vector<tag_t> refs;  // none: the feature keeps its edges
        if (data->collector != 0) {
            const Collector& c = collector_of(call, data->collector);
            // A tangent-face taper has mode_2 at 0 and its references are faces, so a collector of
            // edges cannot replace them.
            if (c.kind != SC_KIND_EDGES || old.mode_2 != 1)
                refuse(call, FEAT_ERR_BAD_PARAMETERS, "only the edges of an edge taper are replaced");
            if (c.objects.empty()) refuse(call, FEAT_ERR_BAD_REFERENCE, "no edges");
            for (tag_t e : c.objects)
                if (ES_solid_ask_body(e) != FREC_ask_body(feature))
                    refuse(call, FEAT_ERR_BAD_REFERENCE, "an edge of another body");
            refs = c.objects;
            row.objects = c.objects;
            // The points stay with the edges that stay.
            std::vector<PointRow> kept;
            // Points of edges that left the taper have to go, because point_angles refuses a point
            // whose edge is not in the list.
            for (const PointRow& p : old.points)
                if (std::find(refs.begin(), refs.end(), p.edge) != refs.end()) kept.push_back(p);
            row.points = std::move(kept);
        }
        // Worked out again even when the edges stay, since the draft's numbers are written anew as
        // a whole and the edge indexes may have shifted.
        const PointAngles own = point_angles(call, part, row.objects, row.points);
        if (data->split != 0 && (old.mode_1 != 0 || old.mode_2 != 1))
            refuse(call, FEAT_ERR_BAD_PARAMETERS, "a split-line taper hinges on edges");
        // The modes come from the old row and cannot be edited, but the split object can. Adding
        // or removing one moves the taper between the split and the edge draft.
        const std::vector<double> numbers = draft_numbers(draft_mode(old.mode_1, old.mode_2, data->split), origin, d,
                                                          row.tolerance_1, row.tolerance_2, row.sense, own);
        double check = 0;
        // The value itself is not used. This tries the text before the feature is redefined, so an
        // angle that does not evaluate is refused while nothing has changed.
        if (int code = EXP_ask_value_of_exp_str(part, data->angle, &check)) call.fail(code, "the angle");
        if (int code = FEAT_redefine(feature, static_cast<int>(refs.size()), refs.data(),
                                     static_cast<int>(numbers.size()), numbers.data()))
            call.fail(code, "the taper cannot be changed so");
        // The last step that can fail: the angle's expression takes the text.
        if (int code = EXP_edit_exp(part, r.exps[0], data->angle)) call.fail(code, "the angle");
        // Written after the redefinition and the expression have both gone through; an earlier
        // failure leaves the row as it was.
        rows()[feature] = std::move(row);
    });
}

void TAPER_free_edit_data(TAPER_edit_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the edit data");
    // The collector named in the edit data is given up together with it, so its id must not be
    // used after this call.
    if (data->collector != 0) collectors().erase(data->collector);
    SM_free(data->edges);
    // Resetting the members means a second call on the same data does not erase or free the same
    // things again.
    data->collector = 0;
    data->edges = nullptr;
    data->edge_count = 0;
}

}  // extern "C"

// ---- part-file section "TAPR": what tapers keep ------------------------------
//
// Payload: rows (part_file::write_rows), one per taper:
//   u32 point, u32 direction, u32 split (object numbers; kNotSaved: none)
//   u8 sense, f64 tolerance 1, f64 tolerance 2, i32 mode 1, i32 mode 2
//   u32 object count; per object its number (kNotSaved: not saved)
//   u32 point count; per point u32 edge, str angle, f64 parameter
namespace {

namespace pf = host::part_file;
// Object number 0 stands for the part itself, so "none" needs a value of its own.
constexpr std::uint32_t kNotSaved = 0xFFFFFFFFu;

// Gives kNotSaved for tag 0 and for an object that is not being written. Such a reference comes
// back from read_object as 0.
std::uint32_t number_of(const pf::SaveContext& ctx, tag_t t) {
    return t != 0 && ctx.written(t) ? ctx.index(t) : kNotSaved;
}

void write_tapers(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> tapers;
    // Features of the part without a row are passed over, which also lets the writer below
    // dereference find() directly.
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) tapers.push_back(f);
    pf::write_rows(out, ctx, tapers, [&](pf::Writer& row, tag_t t) {
        const TaperRow& r = *rows().find(t);
        // The order of point, direction and split, and of the fields after them, has to match
        // read_tapers, as the payload carries no field names.
        for (tag_t o : {r.point, r.direction, r.split}) row.u32(number_of(ctx, o));
        row.u8(r.sense);
        row.f64(r.tolerance_1);
        row.f64(r.tolerance_2);
        row.i32(r.mode_1);
        row.i32(r.mode_2);
        row.u32(static_cast<std::uint32_t>(r.objects.size()));
        for (tag_t o : r.objects) row.u32(number_of(ctx, o));
        row.u32(static_cast<std::uint32_t>(r.points.size()));
        for (const PointRow& p : r.points) {
            row.u32(number_of(ctx, p.edge));
            row.str(p.angle);
            row.f64(p.parameter);
        }
    });
}

tag_t read_object(pf::Reader& in, const pf::LoadContext& ctx) {
    const std::uint32_t n = in.u32();
    if (n == kNotSaved) return 0;
    if (n == 0) throw pf::FormatError("a taper names the part as an object");
    return ctx.tag_of(n);
}

// Reads a count and holds it against the bytes left, each being the smallest size of one entry.
// Dividing avoids the overflow a product could have: with 10 bytes left and 4 per entry, 2 is
// accepted and 3 refused.
std::uint32_t read_count(pf::Reader& in, std::size_t each) {
    const std::uint32_t n = in.u32();
    if (n > in.left() / each) throw pf::FormatError("a taper's count beyond its row");
    return n;
}

void read_tapers(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and moved into the table after the last one has been read. A format
    // error half way through therefore leaves the table unchanged.
    std::vector<std::pair<tag_t, TaperRow>> read;
    pf::read_rows(in, ctx, {"taper row", 41, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a taper row of an object that is no feature");
        TaperRow r;
        r.point = read_object(row, ctx);
        r.direction = read_object(row, ctx);
        r.split = read_object(row, ctx);
        r.sense = row.u8();
        r.tolerance_1 = row.f64();
        r.tolerance_2 = row.f64();
        r.mode_1 = row.i32();
        r.mode_2 = row.i32();
        // Holds the file to the ranges the creation calls accept; the mode tests elsewhere rely on
        // these being 0 or 1.
        if (r.sense > 1 || r.mode_1 < 0 || r.mode_1 > 1 || r.mode_2 < 0 || r.mode_2 > 1)
            throw pf::FormatError("a taper's switches out of range");
        // The count is checked before the resize, so a damaged number cannot ask for memory far
        // beyond the size of the row.
        r.objects.resize(read_count(row, 4));
        for (tag_t& o : r.objects) o = read_object(row, ctx);
        // 16 is the least a point can take: 4 bytes for the edge, 8 for the parameter and 4 for an
        // angle text without characters.
        const std::uint32_t n = read_count(row, 16);
        for (std::uint32_t j = 0; j < n; ++j) {
            PointRow p;
            p.edge = read_object(row, ctx);
            p.angle = row.str();
            p.parameter = row.f64();
            r.points.push_back(std::move(p));
        }
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// The comma expression registers the section during static initialisation and gives the constant
// its value, so the section is known before a part is saved or loaded.
const bool section_registered =
    (pf::register_section({{'T', 'A', 'P', 'R'}, write_tapers, read_tapers}), true);

}  // namespace

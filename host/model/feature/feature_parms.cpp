// A feature's parameter record and place for the parameter queries.
#include "host/model/feature/feature_parms.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/form_place.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/profiles.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"

namespace hf = host::feature;

namespace {

// A dead tag is raised by the liveness check before the lookup, so it is not reported as a live
// object of another sort. The dereference at the end relies on fail leaving by an exception.
const hf::Record& require(const host::Call& call, unsigned int feature) {
    call.live(feature);
    const hf::Record* r = hf::find(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    return *r;
}

// Slots a form feature bounded by through faces does not use.
const std::map<std::string, std::vector<int>>& through_unused() {
    // The numbers are zero-based places in the record's slots: {1, 2} keeps slot 0 of a SIMPLE
    // HOLE and clears the two after it. The table is built on the first call and kept, so the
    // reference handed out stays valid.
    static const std::map<std::string, std::vector<int>> table = {
        {"SIMPLE HOLE", {1, 2}}, {"CBORE_HOLE", {3, 4}}, {"CSUNK_HOLE", {3, 4}}, {"RECT_SLOT", {2}},
        {"BALL_SLOT", {2}},      {"U_SLOT", {3}},        {"T_SLOT", {4}},        {"DOVE_TAIL_SLOT", {3}},
    };
    return table;
}

// Form features placed with a location and a direction; the ones that
// also run along their X direction report it as their second direction.
bool is_placed(const std::string& kind) {
    static const std::set<std::string> kinds = {
        "SIMPLE HOLE", "CBORE_HOLE",     "CSUNK_HOLE",  "BOSS",        "CYL_POCKET",
        "RECT_PAD",    "RECT_POCKET",    "RECT_SLOT",   "BALL_SLOT",   "U_SLOT",
        "T_SLOT",      "DOVE_TAIL_SLOT", "RECT_GROOVE", "BALL_GROOVE", "U_GROOVE",
    };
    return kinds.count(kind) != 0;
}
bool runs_along_x(const std::string& kind) {
    // The suffix takes in the five slot kinds of is_placed, while the grooves and CYL_POCKET fail
    // all three tests and report one direction.
    return kind == "RECT_PAD" || kind == "RECT_POCKET" || kind.ends_with("_SLOT");
}

bool is_groove(const std::string& kind) { return kind == "RECT_GROOVE" || kind == "BALL_GROOVE" || kind == "U_GROOVE"; }

// The expressions the constraint owns, in order.
std::vector<unsigned int> exps_of_constraint(unsigned int constraint) {
    // The set is a temporary that this function must delete on both ways out, hence the catch that
    // deletes it and throws on.
    const int set = OM_create_set();
    int n = 0;
    unsigned int* raw = nullptr;
    try {
        extract_system_exp_from_parm_constraint(constraint, set);
        OM_flatten_set(set, &n, &raw);
    } catch (...) {
        OM_delete_set(set);
        throw;
    }
    // The list is copied so that the raw block can be freed here. With n at 0 and raw still null
    // the result is an empty vector.
    std::vector<unsigned int> out(raw, raw + n);
    SM_free(raw);
    OM_delete_set(set);
    return out;
}

// The groove's constraint that owns the expression, 0 for none.
unsigned int constraint_owning(unsigned int feature, unsigned int exp) {
    int n = 0;
    unsigned int* raw = nullptr;
    RPO_ask_constraints(feature, &n, &raw);
    // Copied and freed before the loop, because exps_of_constraint can throw and the raw block
    // would then be lost.
    const std::vector<unsigned int> constraints(raw, raw + n);
    SM_free(raw);
    for (unsigned int c : constraints) {
        const std::vector<unsigned int> exps = exps_of_constraint(c);
        // The first constraint in the order RPO_ask_constraints lists them wins if several own the
        // expression.
        if (std::find(exps.begin(), exps.end(), exp) != exps.end()) return c;
    }
    return 0;
}

// The datum object of the type that the feature made, 0 for none.
unsigned int datum_of(const hf::Record& r, int type) {
    // Results are tried in their stored order and dead ones are passed over, so the answer is the
    // first living object of the type.
    for (unsigned int o : r.results) {
        const host::objects::Object* obj = host::objects::find(o);
        if (obj && obj->alive && obj->type == type) return o;
    }
    return 0;
}

// The point and unit direction of a datum object of the type.
void datum_data(const host::Call& call, unsigned int datum, int type, double point[3], double direction[3]) {
    // The tests run left to right, so direction_data is asked just for a living object of the
    // wanted type. It writes straight into the caller's arrays.
    const host::objects::Object* o = host::objects::find(datum);
    if (!o || !o->alive || o->type != type || !host::profiles::direction_data(datum, point, direction))
        call.fail(FPARMS_ERR_NO_DATUM, "object %u is no datum of type %d", datum, type);
}

template <class T>
T* alloc_copy(const std::vector<T>& v) {
    // An empty list gives null instead of a block of size zero. Otherwise the caller owns the
    // block and frees it with SM_free. T must be a plain type such as unsigned int or double,
    // since the elements are copied into raw memory.
    if (v.empty()) return nullptr;
    T* out = static_cast<T*>(SM_alloc(sizeof(T) * v.size()));
    std::copy(v.begin(), v.end(), out);
    return out;
}

}  // namespace

int FPARMS_ask_class_of_kind(const char* kind) {
    auto call = HOST_ENTRY_TEXT(kind);
    call.need(kind, "the kind");
    // The root class is registered first because the kind's class needs it as parent. "SIMPLE
    // HOLE" gives "SIMPLE HOLE_parms_c", with the space kept.
    const OM_class_t root = host::objects::register_class("FEATURE_parms_c", OM_CLASS_OBJECT);
    return host::objects::register_class(std::string(kind) + "_parms_c", root);
}

int FPARMS_ask_record(unsigned int feature, FPARMS_record_t* record) {
    auto call = HOST_ENTRY(feature, record);
    call.need(record, "the record");
    const hf::Record& r = require(call, feature);
    const hf::Kind* k = hf::find_kind(r.kind);
    // The size limit protects the copy into the fixed slots array below: a feature with 17
    // expressions answers 0. This return comes before anything is written to the caller's record.
    if (!k || k->any_parameters || r.exps.size() != k->parameters.size() || r.exps.size() > FPARMS_MAX_SLOTS) return 0;
    // The record is built in a zeroed local, so slots past the count and the type of other kinds
    // read 0. It is handed over at the end, so an error raised on the way leaves the caller's
    // record as it was.
    FPARMS_record_t out{};
    out.cls = FPARMS_ask_class_of_kind(r.kind.c_str());
    out.count = static_cast<int>(r.exps.size());
    if (r.kind == "CHAMFER" && !r.numbers.empty()) out.type = static_cast<short>(r.numbers[0]);
    std::copy(r.exps.begin(), r.exps.end(), out.slots);
    if (r.kind == "CIRCULAR_ISET") {
        // No radius: the number and the angle follow it.
        out.count = 3;
        // This shifts the copy made above by one slot: expressions {a, b} end as slots {0, a, b}.
        // The kind must therefore have at least two parameters.
        out.slots[0] = 0;
        std::copy(r.exps.begin(), r.exps.begin() + 2, out.slots + 1);
    }
    // The search uses the expression still in slot 0, so it has to follow the copy. If no
    // constraint owns that expression, it stays in the slot.
    if (is_groove(r.kind) && out.count > 0)
        if (const unsigned int c = constraint_owning(feature, out.slots[0])) out.slots[0] = c;
    // The place is worked out just for kinds in the table. Cleared slots still count, so the later
    // slots keep their positions.
    const auto unused = through_unused().find(r.kind);
    if (unused != through_unused().end() && !hf::form::place_of(call, r).through.empty())
        for (int slot : unused->second) out.slots[slot] = 0;
    *record = out;
    return 1;
}

void FPARMS_ask_directions(unsigned int feature, double first[3], double second[3], int* count) {
    auto call = HOST_ENTRY(feature, first, second, count);
    call.need(first, "the first direction");
    call.need(second, "the second direction");
    call.need(count, "the count");
    const hf::Record& r = require(call, feature);
    // Results gather in locals, so a raised error leaves the outputs untouched, and b stays
    // (0,0,0) for a kind with one direction.
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    int n = 1;
    if (is_placed(r.kind)) {
        const hf::form::Place p = hf::form::place_of(call, r);
        std::copy(p.dir, p.dir + 3, a);
        if (runs_along_x(r.kind)) {
            std::copy(p.xdir, p.xdir + 3, b);
            n = 2;
        }
    } else if ((r.kind == "CYLINDER" || r.kind == "CIRCULAR_ISET") && r.numbers.size() >= 6) {
        // Numbers 3 to 5 hold the axis at any length and are scaled to a unit vector: (0,0,2) has
        // length 2 and gives (0,0,1). With fewer than six numbers the feature falls through to the
        // error at the end.
        const double len =
            std::sqrt(r.numbers[3] * r.numbers[3] + r.numbers[4] * r.numbers[4] + r.numbers[5] * r.numbers[5]);
        // A zero axis has to be refused before the division below.
        if (len == 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "the %s has no axis", r.kind.c_str());
        for (int i = 0; i < 3; ++i) a[i] = r.numbers[3 + i] / len;
    } else if (r.kind == "BLOCK" || r.kind == "LINEAR_ISET") {
        // These are fixed model axes, (1,0,0) and (0,1,0), and nothing is read from the record.
        a[0] = 1;
        b[1] = 1;
        n = 2;
    } else {
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a %s has no directions", r.kind.c_str());
    }
    std::copy(a, a + 3, first);
    std::copy(b, b + 3, second);
    *count = n;
}

void FPARMS_ask_location(unsigned int feature, double location[3]) {
    auto call = HOST_ENTRY(feature, location);
    call.need(location, "the location");
    const hf::Record& r = require(call, feature);
    if (is_placed(r.kind)) {
        const hf::form::Place p = hf::form::place_of(call, r);
        std::copy(p.at, p.at + 3, location);
    } else if ((r.kind == "CYLINDER" || r.kind == "BLOCK" || r.kind == "CIRCULAR_ISET") && r.numbers.size() >= 3) {
        // The origin is the first three numbers, ahead of the axis that FPARMS_ask_directions
        // reads from the same list.
        std::copy(r.numbers.begin(), r.numbers.begin() + 3, location);
    } else {
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a %s has no location", r.kind.c_str());
    }
}

unsigned int FPARMS_ask_constraint_exp(unsigned int constraint) {
    auto call = HOST_ENTRY(constraint);
    call.live(constraint);
    const std::vector<unsigned int> exps = exps_of_constraint(constraint);
    return exps.empty() ? 0 : exps.front();
}

unsigned int FPARMS_ask_datum_of_frec(unsigned int feature, int type) {
    auto call = HOST_ENTRY(feature, type);
    return datum_of(require(call, feature), type);
}

int DPLANE_ask_plane_kind(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record& r = require(call, feature);
    // The presence of a parameter expression alone decides the answer.
    return r.exps.empty() ? 0 : 1;
}

void DPLANE_ask_end_points(unsigned int plane, double corners[12]) {
    auto call = HOST_ENTRY(plane, corners);
    call.need(corners, "the corners output");
    double p[3], n[3];
    // The tag here is the datum object itself, not the feature that made it, as
    // FPARMS_ask_datum_of_frec returns it.
    datum_data(call, plane, HOST_TYPE_DATUM_PLANE, p, n);
    // Two axes of the plane: the model axis least along the normal, laid
    // onto the plane, and the normal's cross product with it.
    const int k = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                  : std::fabs(n[1]) <= std::fabs(n[2])                                     ? 1
                                                                                           : 2;
    // This is model axis k less its part along the normal. For n = (0,0,1), k is 0 and u is
    // (1,0,0).
    double u[3] = {-n[k] * n[0], -n[k] * n[1], -n[k] * n[2]};
    u[k] += 1.0;
    // The smallest component of a unit normal is at most 0.577 in size, so this length is at least
    // about 0.816 and the division is well conditioned. Another choice of k could bring it to
    // zero.
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= len;
    // The normal and u are perpendicular unit vectors, so v has unit length without scaling.
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    // The corners run counter-clockwise seen from the normal's tip. About the origin with n =
    // (0,0,1) they are (-1,-1,0), (1,-1,0), (1,1,0) and (-1,1,0).
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i) corners[3 * c + i] = p[i] + signs[c][0] * u[i] + signs[c][1] * v[i];
}

void DAXIS_ask_point(unsigned int axis, double point[3]) {
    auto call = HOST_ENTRY(axis, point);
    call.need(point, "the point output");
    // The direction is received because datum_data fills both, then dropped.
    double d[3];
    datum_data(call, axis, HOST_TYPE_DATUM_AXIS, point, d);
}

void DATUM_ask_point_and_direction(unsigned int feature, double point[3], double direction[3]) {
    auto call = HOST_ENTRY(feature, point, direction);
    call.need(point, "the point output");
    call.need(direction, "the direction output");
    const hf::Record& r = require(call, feature);
    // The plane is tried first, so it wins for a feature that made both.
    for (int type : {HOST_TYPE_DATUM_PLANE, HOST_TYPE_DATUM_AXIS})
        if (const unsigned int datum = datum_of(r, type)) {
            datum_data(call, datum, type, point, direction);
            return;
        }
    call.fail(FPARMS_ERR_NO_DATUM, "feature %u made no datum", feature);
}

int POINT_is_points_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    // Tag 0 skips the liveness check, which leaves the answer to the lookup. A live object that is
    // no feature answers 0 here instead of raising an error as require does.
    if (feature != 0) call.live(feature);
    const hf::Record* r = hf::find(feature);
    return r && r->kind == "POINT_SET" ? 1 : 0;
}

void FMI_invoke_ask_rm_children(unsigned int feature, int set) {
    auto call = HOST_ENTRY(feature, set);
    for (unsigned int o : require(call, feature).results)
        if (host::objects::is_alive(o)) OM_add_to_set(set, o);
}

void HOLLOW_ask_data(unsigned int feature, unsigned int* body, int* kind, char** thickness, unsigned int** open,
                     int* n_open, unsigned int** own, int* n_own, double** own_thickness, double* value,
                     int* closed) {
    auto call = HOST_ENTRY(feature, body, kind, thickness);
    // The pointers are cast to one type so that a single loop can check them, before the feature
    // is touched.
    for (const void* out : {static_cast<const void*>(body), static_cast<const void*>(kind),
                            static_cast<const void*>(thickness), static_cast<const void*>(open),
                            static_cast<const void*>(n_open), static_cast<const void*>(own),
                            static_cast<const void*>(n_own), static_cast<const void*>(own_thickness),
                            static_cast<const void*>(value), static_cast<const void*>(closed)})
        call.need(out, "an output");
    // The kind is tested before the attach below, so a feature of another kind does not set it
    // off.
    if (require(call, feature).kind != "HOLLOW") call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no hollow", feature);
    // A hollow read from a file names its faces by their places in the
    // saved body until it is made again through the kernel: made again
    // first, so that the faces handed out are those its step opens (and
    // those its edit takes).
    if (require(call, feature).detached) hf::attach(host::objects::require(feature).part);
    // The record is fetched afresh after the attach instead of through a reference held across it.
    const hf::Record& r = require(call, feature);
    if (r.exps.size() != 1 || r.numbers.size() < 2)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no hollow", feature);
    // Number 0 is the kind, number 1 the count of opened faces, and the rest are thicknesses.
    // Numbers {1, 2, 0.5} with three faces open the first two and give the third its own 0.5.
    const std::size_t opened = static_cast<std::size_t>(r.numbers[1]);
    std::vector<unsigned int> faces;
    for (int ref : r.refs) faces.push_back(host::kernel::object_of(ref));
    // The clamp keeps both ranges inside the list when the stored count exceeds the number of
    // faces; all faces then count as opened.
    const std::vector<unsigned int> first(faces.begin(), faces.begin() + std::min(opened, faces.size()));
    const std::vector<unsigned int> second(faces.begin() + std::min(opened, faces.size()), faces.end());
    // No count goes out for these, so the caller pairs them with the faces in own by place.
    const std::vector<double> widths(r.numbers.begin() + 2, r.numbers.end());
    double v = 0;
    // The value is read before the first allocation, so a failure here has nothing to free.
    if (int st = EXP_ask_value_of_exp(r.exps[0], &v)) call.fail(st, "the hollow's thickness has no value");
    // The blocks go out together, or none does.
    char* text = nullptr;
    // Null starts let the catch release the blocks whichever step failed.
    unsigned int *a = nullptr, *b = nullptr;
    double* w = nullptr;
    try {
        if (int st = EXP_ask_assignment_of_exp(r.exps[0], &text)) call.fail(st, "the hollow's thickness has no text");
        a = alloc_copy(first);
        b = alloc_copy(second);
        // This must remain the last allocation, because the catch does not free w.
        w = alloc_copy(widths);
    } catch (...) {
        SM_free(text);
        SM_free(a);
        SM_free(b);
        throw;
    }
    *body = r.body;
    *kind = static_cast<int>(r.numbers[0]);
    *thickness = text;
    *open = a;
    *n_open = static_cast<int>(first.size());
    *own = b;
    *n_own = static_cast<int>(second.size());
    *own_thickness = w;
    *value = v;
    *closed = *kind == 3 ? 1 : 0;
}

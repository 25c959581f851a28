// Isocline subdivisions (host/apps/modeling/subdiv/subdiv.h): the kernel
// divides the faces along their isoclines; the update makes the step again
// from the angle, the directions and the faces.
#include "host/apps/modeling/subdiv/subdiv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/bodybuild/thicken_expert.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_edits.h"
#include "host/kernel/ops/face_ops.h"
#include "host/kernel/ops/isocline_split.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;

// Makes, rebuilds, edits, queries and saves isocline subdivision features. A feature's state lies
// in two places: its record carries the angle expression, the kernel faces, the step index and six
// direction numbers, while a table beside it keeps the two direction objects those numbers were
// read from. The build callback takes its directions from the record alone; the refresh callback
// and the edit call carry changes from the objects into it. Setting a direction writes the table
// alone, so the record lags behind until the next refresh or edit.
constexpr const char* kKind = "SUBDIV_ISOCLINE";
// The record's numbers: the direction and the second direction (0: none)
// as they were read from their objects.
enum { kDirection = 0, kSecond = 3, kNumbers = 6 };

// The direction objects of each isocline subdivision.
struct Directions {
    // 0 stands for no object in either role; create refuses 0 for this one, and so does the
    // setter.
    tag_t direction = 0;
    tag_t second = 0;
};
// The table is allocated once and not deleted, so it is still there while other static objects are
// torn down.
host::TagTable<Directions>& directions() {
    static auto* const t = new host::TagTable<Directions>("isocline subdivision directions");
    return *t;
}
// Makes the table at load time instead of at its first use.
const bool registered = (directions(), true);

// Null for a dead object, an object without a record and a feature of another kind alike; callers
// choose whether that is an error or a plain no.
const hf::Record* isocline_of(tag_t object) {
    if (!ho::is_alive(object)) return nullptr;
    const hf::Record* r = hf::find(object);
    return r && r->kind == kKind ? r : nullptr;
}

// The raising form of isocline_of, for entry points that have no status code to return.
const hf::Record& require_isocline(const Call& call, tag_t object) {
    const hf::Record* r = isocline_of(object);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no isocline subdivision", object);
    return *r;
}

// The unit vector of a direction object (zeros for none).
void vector_of(const Call& call, tag_t dirr, double* out) {
    std::fill(out, out + 3, 0.0);
    // None is a valid answer here and leaves the zeros, which has_second later reads as no second
    // direction.
    if (dirr == 0) return;
    if (!ho::is_alive(dirr)) call.fail(FEAT_ERR_BAD_PARAMETERS, "direction object %u is gone", dirr);
    DIRR_ask_direction(dirr, out);
    // Written as a negated comparison so that a length that is not a number is refused along with
    // one near zero.
    if (!(std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]) > 1e-12))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "direction object %u has no length", dirr);
}

// Always six numbers: the direction at 0 to 2, the second at 3 to 5. Raises when an object is gone
// or has no length, so callers that must answer a code run it inside hf::caught.
std::vector<double> numbers_of(const Call& call, const Directions& d) {
    std::vector<double> n(kNumbers, 0.0);
    vector_of(call, d.direction, &n[kDirection]);
    vector_of(call, d.second, &n[kSecond]);
    return n;
}

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// One component off zero is enough. The test can rely on zeros meaning none because vector_of
// refuses an object whose vector has no length.
bool has_second(const hf::Record& r) {
    return r.numbers.size() == kNumbers &&
           (r.numbers[kSecond] != 0 || r.numbers[kSecond + 1] != 0 || r.numbers[kSecond + 2] != 0);
}

// Runs the step in one of two ways: against the saved body while a part is being attached,
// otherwise as a new split with the angle v[0] and the record's directions. Both end by noting
// which step of the body is this feature's.
void build_isocline(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the subdivision's body has no kernel body");
    if (r.numbers.size() != kNumbers) call.fail(FEAT_ERR_BAD_PARAMETERS, "a subdivision of %zu numbers", r.numbers.size());
    // Here r.step still holds the saved index, which the kernel needs to find the step on the
    // saved body; it must not be overwritten before this call.
    if (const tag_t saved = hf::detail::attaching_body()) {
        ZQ_BODY_run_step_again(body, host::kernel::entity_of(saved), r.step, static_cast<int>(r.refs.size()),
                               r.refs.data());
    } else {
        ZQ_BODY_split_at_isoclines(body, static_cast<int>(r.refs.size()), r.refs.data(), v[0], &r.numbers[kDirection],
                                   has_second(r) ? &r.numbers[kSecond] : nullptr);
    }
    // The step just run is the body's last and steps count from 0: a body that now has 5 steps
    // gives 4.
    r.step = step_count(body) - 1;
}

// The kernel's numbers: the angle, then the directions the record holds.
std::vector<std::pair<int, double>> isocline_numbers(const hf::Record& r, const std::vector<double>& v) {
    // Number 0 is the angle and 1 to 6 are the record's numbers in order, so the second direction
    // starts at 4. SUBDIV_ISOCLINE_edit_feature lays out its parameters the same way, and the two
    // must stay in step.
    std::vector<std::pair<int, double>> out{{0, v[0]}};
    for (int i = 0; i < kNumbers && static_cast<std::size_t>(i) < r.numbers.size(); ++i)
        out.emplace_back(1 + i, r.numbers[static_cast<std::size_t>(i)]);
    return out;
}

// The update reads the direction objects again: a feature whose objects
// point elsewhere now is made again along them.
void refresh_isocline(const Call& call, tag_t feature) {
    const Directions* d = directions().find(feature);
    // An object gone leaves the directions the feature was made along.
    if (!d || (d->direction && !ho::is_alive(d->direction)) || (d->second && !ho::is_alive(d->second))) return;
    std::vector<double> now = numbers_of(call, *d);
    // An exact comparison: objects that read back the same numbers leave the feature as it is, and
    // a change in any component, however small, has it made again.
    if (now == hf::find(feature)->numbers) return;
    hf::Record& w = *hf::detail::edit(feature);
    w.numbers = std::move(now);
    w.out_of_date = true;
}

const bool kind_made = [] {
    hf::Kind k{kKind, {"Angle"}, kNumbers, 0, 1 << 20, true, build_isocline, isocline_numbers};
    k.refresh = refresh_isocline;
    hf::register_kind(k);
    return true;
}();
// Its direction objects are its own: a copy would share them.
const bool not_copied = (hf::register_data_beside(kKind, nullptr), true);

// ---- part files ----
// Section "SDIS": per isocline subdivision, its two direction objects
// (behind a count; one not written with the part goes out as none).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

void write_directions(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    // Keeps features that have both a record of this kind and a row in the table, so the lookup
    // inside the row writer cannot come back null.
    for (tag_t f : hf::features_of_part(ctx.part))
        if (isocline_of(f) && directions().find(f)) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t feature) {
        const Directions& d = *directions().find(feature);
        std::vector<tag_t> written;
        // A direction that is dead or not written goes out as 0 instead of being dropped, because
        // the reader tells the roles apart by position and insists on two entries.
        for (tag_t t : {d.direction, d.second}) written.push_back(t != 0 && ho::is_alive(t) && ctx.written(t) ? t : 0);
        fields::put_objects(row, ctx, written);
    });
}

void read_directions(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first and entered into the table after the last one is read, so a
    // format error halfway adds nothing to it.
    std::vector<std::pair<tag_t, Directions>> made;
    pf::read_rows(in, ctx, {"isocline subdivisions", 4, false}, [&](tag_t feature, pf::Reader& row) {
        if (ho::require(feature).cls != OM_CLASS_FEATURE) throw pf::FormatError("a subdivision row of no feature");
        const std::vector<tag_t> objects = fields::get_objects(row, ctx, "an isocline subdivision");
        if (objects.size() != 2) throw pf::FormatError("an isocline subdivision without its two directions");
        made.emplace_back(feature, Directions{objects[0], objects[1]});
    });
    for (auto& [feature, d] : made) directions()[feature] = d;
}

const bool section_registered =
    (pf::register_section({{'S', 'D', 'I', 'S'}, write_directions, read_directions}), true);

// The kernel faces of face objects of the body.
std::vector<int> face_refs(const Call& call, tag_t body, int n, const unsigned int* faces) {
    // A null array is accepted with a count of 0, which gives empty refs: the feature then divides
    // every face.
    if (n < 0 || (n > 0 && !faces)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a count of %d faces", n);
    std::vector<int> refs;
    for (int i = 0; i < n; ++i) {
        // The order matters: the face queries are reached for live objects only.
        if (!ho::is_alive(faces[i]) || !ES_solid_is_a_face(faces[i]) || ES_solid_ask_body(faces[i]) != body)
            call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no face of body %u", faces[i], body);
        const int f = host::kernel::entity_of(faces[i]);
        // A face given twice is kept once, at its first place: A, B, A gives A, B.
        if (std::find(refs.begin(), refs.end(), f) == refs.end()) refs.push_back(f);
    }
    return refs;
}

}  // namespace

// Reads the record without a check, so the object must be known to be a feature; the C entry
// points call require_isocline first.
unsigned int SUBDIV_ISOCLINE_parms_c::body() const { return hf::find(feature())->body; }

// Turns the record's kernel faces back into objects and passes over those with no object, dead or
// asleep. The result can be shorter than refs, and it is empty too for a feature that divides
// every face.
std::vector<unsigned int> SUBDIV_ISOCLINE_parms_c::faces() const {
    std::vector<unsigned int> out;
    for (int ref : hf::find(feature())->refs) {
        unsigned int face = 0;
        pxlook_(&ref, &face);
        if (face != 0 && ho::is_alive(face) && RM_ask_sleep_state(face) == 0) out.push_back(face);
    }
    return out;
}

// Answers 0 both for a feature without a row in the table and for a role that holds no object.
unsigned int SUBDIV_ISOCLINE_parms_c::direction(Role role) const {
    const Directions* d = directions().find(feature());
    if (!d) return 0;
    return role == direction_role ? d->direction : d->second;
}

extern "C" int SUBDIV_ISOCLINE_create_feature(unsigned int body, const unsigned int* faces, int num_faces,
                                              const char* angle, unsigned int direction, unsigned int second_direction,
                                              unsigned int* feature) {
    auto call = HOST_ENTRY(body, num_faces, direction, feature);
    int status;
    if (call.status(status)) return status;
    call.need(feature, "the feature output");
    *feature = 0;
    if (!ho::is_alive(body) || !ES_solid_is_a_body(body)) return FEAT_ERR_BAD_REFERENCE;
    // An empty angle text is refused like a null one. The second direction is not tested, as 0 is
    // allowed there.
    if (!angle || !*angle || direction == 0) return FEAT_ERR_BAD_PARAMETERS;
    const Directions d{direction, second_direction};
    std::vector<int> refs;
    std::vector<double> numbers;
    // The helpers raise; hf::caught turns that into the code this function returns, before any
    // feature exists.
    if (int code = hf::caught([&] {
            refs = face_refs(call, body, num_faces, faces);
            numbers = numbers_of(call, d);
        }))
        return code;
    // The face objects are looked up again from refs instead of taken from the argument, so faces
    // given twice are already gone from the list.
    std::vector<tag_t> ref_objects;
    for (int r : refs) {
        unsigned int face = 0;
        pxlook_(&r, &face);
        ref_objects.push_back(face);
    }
    const int code = hf::create_built(ho::require(body).part, kKind, {angle}, numbers, ref_objects, body,
                                      FEAT_SIGN_NEW, feature);
    // The row is added after the feature is built, so a failed create leaves no row. The build
    // does not miss it, as it reads the numbers passed in.
    if (code == 0) directions()[*feature] = d;
    return code;
}

extern "C" int SUBDIV_is_subdiv_frec(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    // Isocline subdivisions are the one kind of subdivision.
    return isocline_of(object) ? 1 : 0;
}

extern "C" int SUBDIV_ISOCLINE_is_isocline_frec(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    return isocline_of(object) ? 1 : 0;
}

extern "C" unsigned int SUBDIV_ISOCLINE_ask_body(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    require_isocline(call, feature);
    return SUBDIV_ISOCLINE_parms_c(feature).body();
}

extern "C" void SUBDIV_ISOCLINE_ask_faces(unsigned int feature, int* count, unsigned int** faces) {
    auto call = HOST_ENTRY(feature, count, faces);
    call.need(count, "the count output");
    call.need(faces, "the faces output");
    require_isocline(call, feature);
    // The list is complete before either output is written, so an error raised above leaves the
    // caller's variables as they were.
    const std::vector<unsigned int> kept = SUBDIV_ISOCLINE_parms_c(feature).faces();
    *count = 0;
    *faces = nullptr;
    if (kept.empty()) return;
    auto* out = static_cast<unsigned int*>(SM_alloc(kept.size() * sizeof(unsigned int)));
    std::copy(kept.begin(), kept.end(), out);
    *faces = out;
    *count = static_cast<int>(kept.size());
}

extern "C" unsigned int SUBDIV_ISOCLINE_ask_direction(unsigned int feature, int role) {
    auto call = HOST_ENTRY(feature, role);
    require_isocline(call, feature);
    if (role != 0 && role != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no direction of role %d", role);
    // The role is known to be 0 or 1 by now, so the else branch means the second direction.
    return SUBDIV_ISOCLINE_parms_c(feature).direction(role == 0 ? SUBDIV_ISOCLINE_parms_c::direction_role
                                                                : SUBDIV_ISOCLINE_parms_c::second_direction_role);
}

extern "C" char* SUBDIV_ISOCLINE_ask_angle(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record& r = require_isocline(call, feature);
    char* formula = nullptr;
    if (int code = EXP_ask_exp_str_of_exp(r.exps.at(0), &formula)) call.fail(code, "the subdivision's angle");
    return formula;
}

extern "C" void SUBDIV_ISOCLINE_set_direction(unsigned int feature, int role, unsigned int object) {
    auto call = HOST_ENTRY(feature, role, object);
    require_isocline(call, feature);
    if (role != 0 && role != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no direction of role %d", role);
    if (object == 0 && role == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a subdivision without its direction");
    if (object != 0) {
        // The vector itself is not used; it is read for the error the call may raise, before the
        // table changes.
        double v[3];
        DIRR_ask_direction(object, v);  // raises for an object that is no direction
    }
    // Works on a copy of the row so that the other role keeps its object: setting role 1 on {7, 0}
    // to 9 stores {7, 9}.
    Directions d = directions().find(feature) ? *directions().find(feature) : Directions{};
    (role == 0 ? d.direction : d.second) = object;
    directions()[feature] = d;
}

// Checks and computes everything first, then changes the kernel step, the expression and the
// record in that order. A failure at any check returns before the first change.
extern "C" int SUBDIV_ISOCLINE_edit_feature(unsigned int feature, const char* angle, int num_faces,
                                            const unsigned int* faces) {
    auto call = HOST_ENTRY(feature, angle, num_faces, faces);
    int status;
    if (call.status(status)) return status;
    const hf::Record* r = isocline_of(feature);
    if (!r) return FEAT_ERR_NOT_A_FEATURE;
    // A feature read from a file is made again as saved first, so that its
    // step and references lie on the body the kernel holds.
    if (r->detached) {
        if (int code = hf::caught([&] { hf::attach(ho::require(feature).part); })) return code;
        // Looked up again because attaching runs the build, which writes the step this function
        // uses below.
        r = hf::find(feature);
    }
    std::vector<int> refs;
    std::vector<double> numbers;
    const Directions d = directions().find(feature) ? *directions().find(feature) : Directions{};
    if (int code = hf::caught([&] {
            refs = face_refs(call, r->body, num_faces, faces);
            numbers = numbers_of(call, d);
        }))
        return code;
    // With no new formula the present value goes to the kernel, which takes the whole parameter
    // list each time.
    double value = host::expr::value(r->exps.at(0));
    if (angle) {
        // Evaluates the text without touching the feature's expression, so a bad formula is found
        // while nothing has changed yet.
        if (int code = EXP_ask_value_of_exp_str(ho::require(feature).part, angle, &value)) return code;
        // Both ends are excluded: 179.9 passes, 0 and 180 do not, nor does a value that is not a
        // number.
        if (!(value > 0 && value < 180)) return FEAT_ERR_BAD_PARAMETERS;
    }
    // The step takes the faces and directions at once (the update makes it
    // again); the angle's expression last, as nothing after it can fail.
    const int body = hf::detail::body_entity(*r);
    if (body == 0) return FEAT_ERR_BAD_REFERENCE;
    // Seven values: 30 degrees along z with no second direction gives 30, 0, 0, 1, 0, 0, 0.
    std::vector<double> p{value};
    p.insert(p.end(), numbers.begin(), numbers.end());
    if (int code = hf::caught([&] {
            ZQ_BODY_redefine_step(body, r->step, static_cast<int>(refs.size()), refs.data(), static_cast<int>(p.size()),
                                  p.data());
        }))
        return code;
    if (angle)
        if (int code = host::expr::edit(r->exps.at(0), angle)) return code;
    // The record takes the same faces and numbers the kernel step was given. The vectors are moved
    // from here, so they must not be needed afterwards.
    hf::Record& w = *hf::detail::edit(feature);
    w.refs = std::move(refs);
    w.numbers = std::move(numbers);
    w.out_of_date = true;
    return 0;
}

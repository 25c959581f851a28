// Kinds of features the host builds, their creation and the update that
// makes bodies again after edits.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/controllers.h"
#include "host/model/feature/records.h"
#include "host/model/feature/redefine_rows.h"
#include "host/model/feature/update_control.h"
#include "host/base/hook.h"
#include "host/model/smart/smart.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_blend.h"
#include "host/kernel/ops/through_curves.h"
#include "host/kernel/engine/steps.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::feature {
namespace {

using namespace detail;

// The table is made on first use, so kinds can be registered while the library is still loading,
// whatever the order of the files. Its entries stay where they are when others are added, which
// lets find_kind hand out pointers into it.
std::map<std::string, Kind>& kinds() {
    static std::map<std::string, Kind> table;
    return table;
}

Failure& failure() { return service_state<Failure>("feature update failure"); }

// update() runs these in the order they were added, once every part is done; a failure in one
// takes the whole update back.
std::vector<void (*)()>& followers() {
    static std::vector<void (*)()> list;
    return list;
}
// Asks for the failure state once while the library loads, ahead of the first update.
const bool registered = (failure(), true);

// ---- the host's own kinds ---------------------------------------------------

int require_entity(const Call& call, tag_t object) {
    // Callers use the answer without testing it: on 0, fail leaves by an exception, which caught()
    // in create_built, attach or update turns into a code.
    const int e = kernel::entity_of(object);
    if (e == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no body, face or edge of the kernel", object);
    return e;
}

// Steps count from 0, so right after an operation has added its step, step_count(body) - 1 is that
// step's index.
int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

void build_block(const Call& call, Record& r, const std::vector<double>& v) {
    int made = 0;
    ZQ_BODY_make_block(r.numbers.data(), v.data(), &made);
    place_primitive(call, r, made);
}
// The sizes come after the three fixed numbers of the step, hence indices 3 to 5: sizes 10, 20 and
// 30 give {3, 10}, {4, 20}, {5, 30}. update() sends these pairs to the kernel one by one.
std::vector<std::pair<int, double>> block_numbers(const Record&, const std::vector<double>& v) {
    return {{3, v[0]}, {4, v[1]}, {5, v[2]}};
}

// The user's parameter is a diameter, the kernel takes a radius: a diameter of 10 and a height of
// 25 go down as 5 and 25. cylinder_numbers must halve in the same way, or an edit would give
// another size than creation.
void build_cylinder(const Call& call, Record& r, const std::vector<double>& v) {
    int made = 0;
    ZQ_BODY_make_cylinder(r.numbers.data(), r.numbers.data() + 3, v[0] / 2, v[1], &made);
    place_primitive(call, r, made);
}
// The step's numbers: base point and axis (0 to 5, the fixed numbers, so
// that a redefined position moves the cylinder), radius, height.
std::vector<std::pair<int, double>> cylinder_numbers(const Record& r, const std::vector<double>& v) {
    std::vector<std::pair<int, double>> out;
    for (std::size_t i = 0; i < 6 && i < r.numbers.size(); ++i) out.emplace_back(static_cast<int>(i), r.numbers[i]);
    out.emplace_back(6, v[0] / 2);
    out.emplace_back(7, v[1]);
    return out;
}

// A blend's fixed numbers, when it has any, give its edges radii by points
// (ZQ_BODY_blend_edges_varying after the radius); without any every edge
// takes the radius. Fixed numbers that begin with kBoundedBlend are those
// of ZQ_BODY_blend_edges_bounded after the radius (tolerance, edges, their
// points, limits and cliff edges; the references hold the cliff edges after
// the edges).
constexpr double kBoundedBlend = -1;
// The marker is compared exactly, and a varying blend is whatever has fixed numbers without it. So
// the numbers of a varying blend must not begin with -1.
bool bounded_blend(const Record& r) { return !r.numbers.empty() && r.numbers[0] == kBoundedBlend; }

void build_blend(const Call& call, Record& r, const std::vector<double>& v) {
    const int body = require_entity(call, r.body);
    if (r.numbers.empty()) {
        ZQ_BODY_blend_edges(body, static_cast<int>(r.refs.size()), r.refs.data(), v[0], v[0]);
    } else if (bounded_blend(r)) {
        // The radius takes the marker's place, so the count stays the same: radius 3 with {-1,
        // 0.01, 2} goes down as {3, 0.01, 2}.
        std::vector<double> numbers{v[0]};
        numbers.insert(numbers.end(), r.numbers.begin() + 1, r.numbers.end());
        ZQ_BODY_blend_edges_bounded(body, static_cast<int>(r.refs.size()), r.refs.data(),
                                    static_cast<int>(numbers.size()), numbers.data());
    } else {
        // Here there is no marker to replace: the radius goes in front and each fixed number moves
        // up by one.
        std::vector<double> numbers{v[0]};
        numbers.insert(numbers.end(), r.numbers.begin(), r.numbers.end());
        ZQ_BODY_blend_edges_varying(body, static_cast<int>(r.refs.size()), r.refs.data(),
                                    static_cast<int>(numbers.size()), numbers.data());
    }
    // The blend has just been added as the body's last step. update() later edits, skips and
    // blames the feature by this index.
    r.step = step_count(body) - 1;
}
std::vector<std::pair<int, double>> blend_numbers(const Record& r, const std::vector<double>& v) {
    // The constant blend was built with the radius given twice, so an edit has to set both
    // numbers.
    if (r.numbers.empty()) return {{0, v[0]}, {1, v[0]}};
    std::vector<std::pair<int, double>> out{{0, v[0]}};
    if (bounded_blend(r)) {
        // The index is unchanged because build_blend put the radius in the marker's slot 0. In the
        // varying case below it is i + 1, since there the radius was added in front. The two
        // layouts must stay in step with build_blend.
        for (std::size_t i = 1; i < r.numbers.size(); ++i) out.emplace_back(static_cast<int>(i), r.numbers[i]);
        return out;
    }
    for (std::size_t i = 0; i < r.numbers.size(); ++i) out.emplace_back(static_cast<int>(i) + 1, r.numbers[i]);
    return out;
}

// A face blend's first fixed number is the size of its first face set: its
// references are the first set and then the second. A blend whose radius
// varies along its edges has its radius stations after it: their count m
// and m pairs (t, radius); then, unless they are both and 0, its trim and
// tolerance (ZQ_BODY_blend_face_sets_by_law).
void build_face_blend(const Call& call, Record& r, const std::vector<double>& v) {
    const int body = require_entity(call, r.body);
    if (r.numbers.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "a face blend without the size of its first set");
    // With 5 references and a first number of 2, the first two references are the first set and
    // the other three the second. The test below keeps at least one face in each set.
    const int n_first = static_cast<int>(r.numbers[0]);
    const int n_all = static_cast<int>(r.refs.size());
    if (n_first < 1 || n_first >= n_all) call.fail(FEAT_ERR_BAD_PARAMETERS, "the face sets of a face blend are empty");
    const std::size_t size = r.numbers.size();
    int m = 0;
    std::size_t end = size;
    // Three numbers mean set size, trim and tolerance, with no station count. This cannot be
    // confused with a list of stations, which has at least two pairs and so at least six numbers.
    if (size == 3) {
        end = 1;
    } else if (size > 1) {
        const double count = r.numbers[1];
        // Written as !(count >= 2) so that a NaN is refused too. The upper bound is tested before
        // the conversion to int, which keeps the conversion and the size computed from it in
        // range.
        if (!(count >= 2) || count > 1e5 || count != std::floor(count))
            call.fail(FEAT_ERR_BAD_PARAMETERS, "a face blend's radius stations do not match their count");
        m = static_cast<int>(count);
        // The end of the stations: the set size, the count and m pairs. For m = 2 this is 6, so
        // the list has 6 numbers, or 8 with the trim at index 6 and the tolerance at index 7.
        end = 2 + 2 * static_cast<std::size_t>(m);
        if (size != end && size != end + 2)
            call.fail(FEAT_ERR_BAD_PARAMETERS, "a face blend's radius stations do not match their count");
    }
    int trim = ZQ_FACE_BLEND_TRIM_BOTH;
    double tolerance = 0;
    if (size == end + 2) {
        trim = static_cast<int>(r.numbers[end]);
        tolerance = r.numbers[end + 1];
    }
    // Only a list holding nothing but the set size takes the plain operation. A constant radius
    // with its own trim or tolerance goes to the other one, with no stations and a null pointer
    // for them.
    if (m == 0 && size == 1) {
        ZQ_BODY_blend_face_sets(body, n_first, r.refs.data(), n_all - n_first, r.refs.data() + n_first, v[0]);
    } else {
        ZQ_BODY_blend_face_sets_by_law(body, n_first, r.refs.data(), n_all - n_first, r.refs.data() + n_first, v[0],
                                       m, m > 0 ? r.numbers.data() + 2 : nullptr, trim, tolerance);
    }
    r.step = step_count(body) - 1;
}
std::vector<std::pair<int, double>> face_blend_numbers(const Record& r, const std::vector<double>& v) {
    std::vector<std::pair<int, double>> out{{0, v[0]}};
    // The radius is number 0 of the step, so the fixed numbers follow from 1: the size of the
    // first set is number 1, the station count number 2.
    for (std::size_t i = 0; i < r.numbers.size(); ++i) out.emplace_back(static_cast<int>(i) + 1, r.numbers[i]);
    return out;
}

// Runs as the library loads. The numbers after the parameter names are the count of fixed numbers
// and the least and greatest count of references; the flag asks for a target body. A face blend
// needs two references, one for each set.
const bool kinds_made = [] {
    register_kind({"BLOCK", {"Length (XC)", "Width (YC)", "Height (ZC)"}, 3, 0, 0, false, build_block, block_numbers});
    register_kind({"CYLINDER", {"Diameter", "Height"}, 6, 0, 0, false, build_cylinder, cylinder_numbers});
    register_kind({"BLEND", {"Radius"}, kAnyNumbers, 1, 1000000, true, build_blend, blend_numbers});
    register_kind({"FACE_BLEND", {"Radius"}, kAnyNumbers, 2, 1000000, true, build_face_blend, face_blend_numbers});
    return true;
}();

// ---- creation ---------------------------------------------------------------

int check_request(tag_t part, const Kind* k, const std::vector<std::string>& formulas,
                  const std::vector<double>& numbers, const std::vector<tag_t>& refs, tag_t target, int sign) {
    // Everything here only reads, so create_built can return a code from it without restoring the
    // model.
    const objects::Object* p = objects::find(part);
    if (!p || p->cls != OM_CLASS_PART) return FEAT_ERR_NOT_A_PART;
    if (!k || !k->build) return FEAT_ERR_UNKNOWN_KIND;
    // A kind that derives parameters may be given all of them or only those that are not derived:
    // with 5 parameters, 2 of them derived, 5 or 3 formulas are accepted and 4 are not.
    const std::size_t given_min = k->parameters.size() - (k->derive ? k->derived : 0);
    if ((formulas.size() != k->parameters.size() && formulas.size() != given_min) ||
        (k->numbers != kAnyNumbers && numbers.size() != static_cast<std::size_t>(k->numbers)) ||
        refs.size() < static_cast<std::size_t>(k->refs_min) || refs.size() > static_cast<std::size_t>(k->refs_max) ||
        sign < FEAT_SIGN_NEW || sign > FEAT_SIGN_INTERSECT || (k->needs_target && sign != FEAT_SIGN_NEW))
        return FEAT_ERR_BAD_PARAMETERS;
    for (double n : numbers)
        if (!std::isfinite(n)) return FEAT_ERR_BAD_PARAMETERS;
    const bool wants_target = k->needs_target || sign != FEAT_SIGN_NEW;
    // A target must be given exactly when one is used: for a kind that works on a body, or for a
    // primitive that is combined with one. A target given for a new body is refused as well.
    if (wants_target != (target != 0)) return FEAT_ERR_BAD_PARAMETERS;
    if (target && (!ES_solid_is_a_body(target) || objects::require(target).part != part)) return FEAT_ERR_BAD_REFERENCE;
    for (tag_t r : refs) {
        if (!ES_solid_is_a_face(r) && !ES_solid_is_a_edge(r)) return FEAT_ERR_BAD_REFERENCE;
        // Faces and edges of another body are refused, even in the same part, since the feature
        // becomes a step of the target alone.
        if (ES_solid_ask_body(r) != target) return FEAT_ERR_BAD_REFERENCE;
    }
    // Creation is refused while the part has a current feature set in its order. An entry whose
    // feature no longer exists does not count.
    const auto cur = order().current.find(part);
    if (cur != order().current.end() && find(cur->second)) return FEAT_ERR_BAD_REORDER;
    return 0;
}

}  // namespace

namespace {
// The body that attach() is making again, else 0. A guard in attach() clears it on each way out,
// also when a build fails.
tag_t g_attaching = 0;
}  // namespace

tag_t detail::attaching_body() { return g_attaching; }

// A primitive's body: new, or united with, subtracted from or intersected
// with the target.
void detail::place_primitive(const Call& call, Record& r, int made) {
    if (r.sign == FEAT_SIGN_NEW) {
        // The feature makes the body itself: the record takes the tag of the new body and the
        // feature is step 0, the one that update() never leaves out.
        pxlook_(&made, &r.body);
        r.step = 0;
        return;
    }
    const int target = require_entity(call, r.body);
    unsigned int tool = 0;
    pxlook_(&made, &tool);
    r.tool = tool;
    // The record's sign is passed on unchanged as the kernel's operation, so the FEAT_SIGN values
    // for unite, subtract and intersect must agree with the kernel's.
    ZQ_BODY_boolean(target, made, r.sign);
    r.step = step_count(target) - 1;
}

// A second registration under the same name replaces the first in place; pointers from find_kind
// then see the new kind.
void register_kind(const Kind& kind) { kinds()[kind.name] = kind; }
void register_service_kind(Kind kind) {
    kind.built_by_its_service = true;
    register_kind(kind);
}

// Adding the same routine twice keeps one entry, so it runs once in an update.
void add_follower(void (*follow)()) {
    if (std::find(followers().begin(), followers().end(), follow) == followers().end()) followers().push_back(follow);
}

namespace {
std::vector<Taker>& takers() {
    // Never deleted, so the list can still be used while other static objects are destroyed at
    // exit.
    static auto* const t = new std::vector<Taker>;  // services added as the library loads
    return *t;
}
}  // namespace

// The order counts: put_made_again stops at the first taker that accepts the feature.
void add_taker(Taker taker) { takers().push_back(taker); }

namespace {
std::vector<tag_t (*)(tag_t)>& controller_queries() {
    static auto* const q = new std::vector<tag_t (*)(tag_t)>;  // services added as the library loads
    return *q;
}
}  // namespace

void add_controller_query(unsigned int (*query)(unsigned int record)) {
    if (std::find(controller_queries().begin(), controller_queries().end(), query) == controller_queries().end())
        controller_queries().push_back(query);
}

// The first query to name another record decides. An answer equal to the record itself is passed
// over, so that a record never counts as its own controller.
unsigned int controller_of(unsigned int record) {
    for (auto* query : controller_queries())
        if (const tag_t c = query(record); c != 0 && c != record) return c;
    return 0;
}

bool is_taken(tag_t feature) {
    return std::any_of(takers().begin(), takers().end(), [&](const Taker& t) { return t.is_taken(feature); });
}

// Either the feature is a step of a body, whose content can be exchanged, or a taker answers for
// it. put_made_again relies on one of the two.
bool can_be_made_again(tag_t feature, const Record& r) { return (r.body != 0 && r.step >= 0) || is_taken(feature); }

void put_made_again(tag_t feature, const Record& r, int made) {
    // The takers are asked first, even for a feature that has a step; the body is changed only
    // when none of them takes what was made.
    for (const Taker& t : takers())
        if (t.take(feature, made)) return;
    const int body = kernel::entity_of(r.body);
    // Step 0 is the body's beginning and has no tool, so the beginning itself is replaced. A later
    // step gets a new tool, and regenerating then runs the body's steps on the new content.
    if (r.step == 0) ZQ_SKIN_replace_first(body, made);
    else ZQ_BODY_replace_step_tool(body, r.step, made);
    ZQ_BODY_regenerate(body);
}

const Kind* find_kind(const std::string& name) {
    const auto it = kinds().find(name);
    return it == kinds().end() ? nullptr : &it->second;
}

// The names come in sorted order, as the map holds them, not in the order of registration.
std::vector<std::string> kind_names() {
    std::vector<std::string> names;
    for (const auto& [name, kind] : kinds()) names.push_back(name);
    return names;
}

namespace {
std::map<std::string, DataBeside>& data_beside() {
    static std::map<std::string, DataBeside> table;  // filled as the services load
    return table;
}
}  // namespace

void register_data_beside(const std::string& kind, CopyBeside copy) { data_beside()[kind] = DataBeside{copy}; }

const DataBeside* find_data_beside(const std::string& kind) {
    const auto it = data_beside().find(kind);
    return it == data_beside().end() ? nullptr : &it->second;
}

const Failure& last_failure() { return failure(); }

int create_built(tag_t part, const std::string& kind, const std::vector<std::string>& formulas,
                 const std::vector<double>& numbers, const std::vector<tag_t>& refs, tag_t target, int sign,
                 tag_t* feature) {
    // Cleared before the first check, so that the output is 0 on every failure.
    if (feature) *feature = 0;
    const Kind* k = find_kind(kind);
    if (int code = check_request(part, k, formulas, numbers, refs, target, sign)) return code;
    const ModelSnapshot before = snapshot_model();
    // Features that are still detached get live steps before a new one is added to a body. Since
    // this changes the model, the snapshot is taken first.
    if (target) {
        if (int code = caught([&] { attach(part); })) {
            restore_model(before);
            return code;
        }
    }
    std::vector<tag_t> exps;
    for (const std::string& f : formulas) {
        tag_t e = 0;
        if (int code = expr::create_system(part, f, &e)) {
            restore_model(before);
            return code;
        }
        exps.push_back(e);
    }
    // Parameters that follow from the given ones name their expressions.
    if (exps.size() < k->parameters.size()) {
        std::vector<std::string> names;
        for (tag_t e : exps) names.push_back(expr::find(e)->name);
        // The derived formulas are written with the names of the expressions just made, so they
        // are real expressions that follow later edits of the given ones.
        for (const std::string& f : k->derive(names)) {
            tag_t e = 0;
            if (int code = expr::create_system(part, f, &e)) {
                restore_model(before);
                return code;
            }
            exps.push_back(e);
        }
    }
    const tag_t t = create(part, kind);
    // The build works on a copy. The stored record gets it only after the build has succeeded.
    Record r = *find(t);
    r.exps = exps;
    r.numbers = numbers;
    // The record holds kernel entities from here on, not the objects' tags, since the builders
    // pass them straight to the kernel.
    for (tag_t o : refs) r.refs.push_back(kernel::entity_of(o));
    r.body = target;
    r.sign = sign;
    // The values the body is made with. update() compares the expressions with these to find out
    // whether the feature has changed.
    r.built = values_of(r);
    // The feature that began the target body becomes a parent of the new one.
    if (target)
        for (tag_t f : features_of_part(part)) {
            const Record* x = find(f);
            if (x->body == target && x->step == 0) r.parents.push_back(f);
        }
    const Call call("FEAT_create", nullptr);
    // A failed build takes back the expressions and the new feature too, by way of the snapshot.
    const int code = caught([&] { k->build(call, r, r.built); });
    if (code != 0) {
        restore_model(before);
        return code;
    }
    *edit(t) = std::move(r);
    if (feature) *feature = t;
    return 0;
}

namespace {

// A new body made by the first `count` steps of `from`, run again.
int copy_first_steps(int from, int count) {
    int body = 0, at = 0;
    // The step to copy next is the count of steps the new body has so far, so indices agree in
    // both bodies. For a count of 3, steps 0, 1 and 2 are copied; the first copy starts the body,
    // as body is still 0.
    for (int step = 0; step < count; ZQ_BODY_ask_step_count(body, &step))
        ZQ_BODY_copy_step(from, step, body, &body, &at);
    return body;
}

}  // namespace

void attach(tag_t part) {
    const Call call("FEAT_attach", nullptr);
    std::vector<tag_t> bodies;  // in the time order of their first feature
    for (tag_t f : features_of_part(part)) {
        // One detached feature is enough to have its body made again; each body is listed once.
        const Record& r = *find(f);
        if (r.detached && std::find(bodies.begin(), bodies.end(), r.body) == bodies.end()) bodies.push_back(r.body);
    }
    struct Attaching {
        ~Attaching() { g_attaching = 0; }
    } attaching;
    for (tag_t body : bodies) {
        g_attaching = body;
        // All features of the body, not only the detached ones, because the body is built anew
        // from its first step.
        std::vector<tag_t> chain;
        for (tag_t f : features_of_part(part))
            if (find(f)->body == body) chain.push_back(f);
        const int old = kernel::entity_of(body);
        if (old == 0) fail_naming(call, chain[0], FEAT_ERR_BAD_REFERENCE, "has no body of its own to make again");
        std::vector<Record> made;
        int entity = 0;
        // A body that no feature made: the steps before its first feature
        // are made again from the steps read with it, as they were.
        tag_t base = 0;
        if (const int first = find(chain[0])->step; first > 0) {
            std::string text;
            const int code = caught([&] { entity = copy_first_steps(old, first); }, &text);
            if (code != 0) fail_naming(call, chain[0], code, "has no body to be made again on: " + text);
            pxlook_(&entity, &base);
        }
        for (tag_t f : chain) {
            // Copies are built and collected in made. The stored records change only after the
            // whole body has been made and adopted.
            Record r = *find(f);
            const Kind* k = find_kind(r.kind);
            if (!k) fail_naming(call, f, FEAT_ERR_UNKNOWN_KIND, "is of no kind the host builds");
            std::string text;
            const int code = caught(
                [&] {
                    // With no earlier steps, the chain's first feature makes the body; the others
                    // then work on that entity.
                    if (entity == 0) {
                        r.body = 0;
                        k->build(call, r, r.built);
                        entity = kernel::entity_of(r.body);
                    } else {
                        // The references of a detached feature are places, not entities: an even
                        // number is a face and an odd one an edge, at half its value. So 6 is
                        // faces[3] and 7 is edges[3]. The lists are taken anew for each feature,
                        // as the body has changed since the last one.
                        r.body = made.empty() ? base : made[0].body;
                        const std::vector<int> faces = kernel::faces_of(entity), edges = kernel::edges_of(entity);
                        std::vector<int> refs;
                        for (int place : r.refs) {
                            const std::vector<int>& subs = place % 2 == 0 ? faces : edges;
                            // A negative place is tested before the index is used, and a place
                            // beyond the list is an error rather than another face.
                            if (place < 0 || static_cast<std::size_t>(place / 2) >= subs.size())
                                call.fail(FEAT_ERR_BAD_REFERENCE, "a face or edge it works on is not there");
                            refs.push_back(subs[place / 2]);
                        }
                        // A form feature read back names its faces by their
                        // objects: the saved body's faces, of the same planes.
                        r.refs = form_refs(f, refs);
                        // Built with the saved values, not with those the expressions have now:
                        // the result has to match the saved body. Later edits are found by
                        // update() in the usual way.
                        k->build(call, r, r.built);
                    }
                    // A feature that was left out when the body was saved is built first, so that
                    // it has its step, and then skipped again.
                    if (r.built_skipped) {
                        ZQ_BODY_skip_step(entity, r.step, 1);
                        ZQ_BODY_regenerate(entity);
                    }
                },
                &text);
            if (code != 0) fail_naming(call, f, code, "cannot be made again: " + text);
            r.detached = false;
            made.push_back(std::move(r));
        }
        std::string text;
        // The old body takes over what was made, so its tag stays valid for whoever holds it. That
        // is why the records get the old tag back below instead of the temporary one.
        if (int code = caught([&] { ZQ_BODY_adopt(entity, old); }, &text))
            fail_naming(call, chain[0], code, "makes a body other than the one saved: " + text);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            made[i].body = body;
            // The objects are the new body's now: its faces from here on.
            if (form_faces().find(chain[i])) {
                made[i].refs = form_refs(chain[i], made[i].refs);
                form_faces().erase(chain[i]);
            }
            *edit(chain[i]) = std::move(made[i]);
        }
    }
}

void update() {
    const Call call("UPDATE_do_update", nullptr);
    failure() = Failure{};
    // Taken before the first change, attaching included, so a failed update leaves nothing behind.
    const ModelSnapshot before = snapshot_model();
    update_began();
    // Features left out of their bodies by this update (the fail option
    // lets it go on past them), with their texts; the first feature made
    // again.
    std::map<tag_t, std::string> left_out;
    tag_t first_made = 0;
    // A failure names its feature; the model goes back as it was.
    const auto fail = [&](tag_t feature, int code, const std::string& text) {
        // The name is read before the model goes back, and the failure is written after that. fail
        // does not return, so the code after each use of it can rely on the tested condition.
        const std::string name = display_name(feature);
        restore_model(before);
        failure() = Failure{feature, code, name + " failed to update: " + text};
        call.fail(FEAT_ERR_UPDATE_FAILED, "%s failed to update: %s", name.c_str(), text.c_str());
    };
    // Smart objects follow the model (host/model/smart/smart.h).
    const auto follow_smart = [&] {
        std::string text;
        if (int code = caught([&] { smart::follow_update(); }, &text)) {
            restore_model(before);
            // No single feature is to blame here, so the failure carries the tag 0.
            failure() = Failure{0, code, text};
            call.fail(FEAT_ERR_UPDATE_FAILED, "smart objects failed to update: %s", text.c_str());
        }
    };
    for (tag_t part : parts::loaded_parts()) {
        const std::vector<tag_t> features = features_of_part(part);
        if (features.empty()) continue;
        {
            // Attaching comes first: the edits below need steps and entities that exist in the
            // kernel.
            std::string text;
            if (int code = caught([&] { attach(part); }, &text)) {
                restore_model(before);
                failure() = Failure{0, code, text};
                call.fail(FEAT_ERR_UPDATE_FAILED, "%s", text.c_str());
            }
        }
        // Bodies to make again, in the time order of their first changed feature.
        std::vector<int> bodies;
        std::vector<tag_t> changed;
        for (tag_t f : features) {
            // A refresh may change the feature's record, so the record is looked up again after it
            // and its values are read only then.
            if (const Kind* k = find_kind(find(f)->kind); k && k->refresh && find(f)->step >= 0 && !is_inactive(f)) {
                std::string text;
                if (int code = caught([&] { k->refresh(call, f); }, &text)) fail(f, code, text);
            }
            const Record& r = *find(f);
            const Kind* k = find_kind(r.kind);
            // Features without a step of their own have nothing to edit in a body; kinds that make
            // curves get their turn further down.
            if (!k || r.step < 0) continue;
            const std::vector<double> values = values_of(r);
            const bool skip = is_inactive(f);
            // A feature also moves when one of its positioning dimensions changed.
            const bool moved = positioning_moved(f);
            // Unchanged features are passed over, so a body in which nothing changed is not made
            // again.
            if (!r.out_of_date && values == r.built && skip == r.built_skipped && !moved) continue;
            if (skip && r.step == 0) fail(f, FEAT_ERR_BASE_FEATURE, "the feature that makes a body cannot be left out");
            const int body = body_entity(r);
            if (body == 0) fail(f, FEAT_ERR_BAD_REFERENCE, "its body is gone");
            std::string text;
            const int code = caught(
                [&] {
                    // These calls only set up the body's steps. Regeneration waits until all
                    // changed features have been entered, so that several edits of one body are
                    // worked out together.
                    if (skip != r.built_skipped) ZQ_BODY_skip_step(body, r.step, skip ? 1 : 0);
                    if (moved) positioning_settle(f);
                    if (values != r.built || r.out_of_date || moved)
                        for (const auto& [index, v] : k->kernel_numbers(r, values))
                            ZQ_BODY_edit_parameter(body, r.step, index, v);
                },
                &text);
            if (code != 0) fail(f, code, text);
            if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
            changed.push_back(f);
        }
        for (int body : bodies) {
            // Each further round leaves out one more feature, and a feature already left out ends
            // the update with a failure. So the loop cannot go round for ever.
            for (;;) {
                std::string text;
                const int code = caught([&] { ZQ_BODY_regenerate(body); }, &text);
                if (code == 0) break;
                int step = -1;
                ZQ_BODY_ask_failed_step(&step);
                tag_t culprit = 0;
                // The kernel names the failing step by index; the feature is the one with that
                // step in this body. None is found for a step that belongs to no feature, and the
                // update then fails.
                for (tag_t f : features) {
                    const Record& r = *find(f);
                    if (body_entity(r) == body && r.step == step) culprit = f;
                }
                // Going on: the failing feature's step is left out and the
                // body made again without it.
                if (!update_goes_on() || culprit == 0 || step <= 0 || left_out.count(culprit))
                    fail(culprit, code, text);
                left_out[culprit] = display_name(culprit) + " failed to update: " + text;
                if (int c = caught([&] { ZQ_BODY_skip_step(body, step, 1); }, &text)) fail(culprit, c, text);
                // A feature can fail because of an edit to an earlier one. It is added here
                // although its own values did not change, so that its record gets the failure
                // below.
                if (std::find(changed.begin(), changed.end(), culprit) == changed.end()) changed.push_back(culprit);
            }
        }
        // Kinds that make curves follow their parents and parameters: the
        // smart objects among those parents (a smart line joined, on the
        // bodies just made) come first, and the smart objects on the curves
        // made follow again at the end.
        follow_smart();
        // Active features of these kinds are run in every update, without a test for changes, in
        // the part's time order.
        for (tag_t f : features) {
            const Record& r = *find(f);
            const Kind* k = find_kind(r.kind);
            if (!k || !k->regenerate || is_inactive(f)) continue;
            std::string text;
            // A snapshot for this feature alone: going on past its failure takes back only its own
            // half-made curves and keeps the work done before it.
            const ModelSnapshot curves = snapshot_model();
            if (int code = caught([&] { k->regenerate(call, f); }, &text)) {
                if (!update_goes_on()) fail(f, code, text);
                // Going on: the feature keeps the curves it had.
                restore_model(curves);
                left_out[f] = display_name(f) + " failed to update: " + text;
            }
            changed.push_back(f);
        }
        for (tag_t f : changed) {
            Record& w = *edit(f);
            const auto out = left_out.find(f);
            // Storing the present values makes the next update find the feature unchanged.
            w.built = values_of(w);
            // A feature left out because it failed counts as skipped too. The next update sees
            // that it is active but was skipped, switches its step on again and retries it.
            // Features without a step have nothing to switch.
            w.built_skipped = is_inactive(f) || (out != left_out.end() && w.step >= 0);
            w.out_of_date = false;
            w.failed = out != left_out.end();
            // The text is emptied when the feature succeeds, so an old failure does not linger.
            w.failure = w.failed ? out->second : std::string();
            positioning_settle(f);
            if (first_made == 0) first_made = f;
        }
        std::string text;
        // Measurements are taken last, when the part's bodies and curves have their new shape.
        if (int code = caught([&] { expr::remeasure(part); }, &text)) fail(0, code, text);
    }
    std::string text;
    // Followers see all parts finished. The option to go on does not cover them: a failure here
    // restores the model to its state before the update.
    for (void (*follow)() : followers())
        if (int code = caught(follow, &text)) {
            restore_model(before);
            failure() = Failure{0, code, text};
            call.fail(FEAT_ERR_UPDATE_FAILED, "%s", text.c_str());
        }
    // Once more, for smart objects that lie on the curves or on what the followers changed.
    follow_smart();
    // Reached only when the update went through; the second argument tells whether features were
    // left out on the way.
    update_ended(first_made, !left_out.empty());
}

// The store's routines that update the model (UPDATE_do_update ...) run
// this update.
const bool update_registered = (update_steps::set_model_update(&update), true);

}  // namespace host::feature

extern "C" {

int FEAT_create(unsigned int part, const char* kind, int n_formulas, const char* const formulas[], int n_numbers,
                const double numbers[], int n_refs, const unsigned int refs[], unsigned int target, int sign,
                unsigned int* feature) {
    auto call = HOST_ENTRY_TEXT(kind, part, n_formulas, target, sign);
    int status;
    if (call.status(status)) return status;
    call.need(kind, "the kind");
    call.need(feature, "the feature output");
    // Refused before the arrays are read: a negative count would give the vectors below an end
    // before their beginning.
    if (n_formulas < 0 || n_numbers < 0 || n_refs < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    if (n_formulas > 0) call.need(formulas, "the formulas");
    if (n_numbers > 0) call.need(numbers, "the numbers");
    if (n_refs > 0) call.need(refs, "the references");
    std::vector<std::string> f;
    for (int i = 0; i < n_formulas; ++i) f.emplace_back(call.need(formulas[i], "a formula"));
    // An array may be null when its count is 0: null plus 0 is a valid empty range. The data is
    // copied, so the caller's arrays need not outlive the call.
    return host::feature::create_built(part, kind, f, std::vector<double>(numbers, numbers + n_numbers),
                                       std::vector<unsigned int>(refs, refs + n_refs), target, sign, feature);
}

const char* FREC_ask_update_failure_message(void) {
    HOST_ENTRY();
    // The pointer leads into the stored failure and holds until the next update writes it. The
    // text is empty after an update that went through, even one that left features out: their
    // texts are in their own records.
    return host::feature::last_failure().text.c_str();
}

}  // extern "C"

// Instance sets, offsets and extracted faces as features of the update
// service (see instance_sets.h).
#include "host/apps/modeling/sets/instance_sets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "host/store/entities/entity_types.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/positioning.h"
#include "host/apps/modeling/sets/instance_set_rows.h"
#include "host/model/feature/feature_parms.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/queries.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/kernel/ops/tool_copies.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace host::feature {
namespace {

// Builds circular and linear instance sets, face offsets and extracted faces as features, and
// answers queries about them. A creation entry turns its list into tags, checks them and calls
// create_built with formulas and fixed numbers; the builders registered here turn those into
// kernel steps. A set keeps its sources as tags behind its fixed numbers, where builders and
// queries find them again. The functions that compute a set's moves serve both its build and the
// later update through instance_set_moves. Creation entries leave the new feature in g_created for
// a separate query.
constexpr const char* kCircular = "CIRCULAR_ISET";
constexpr const char* kLinear = "LINEAR_ISET";
constexpr const char* kOffset = "OFFSET";
constexpr const char* kExtract = "EXTRACT_FACE";
// Fixed numbers before the sources: a circular set's point, direction and
// method; a linear set's method.
constexpr std::size_t kCircularHead = 7;
// Sources start at numbers[7] in a circular set and at numbers[1] in a linear one. Neither head
// may become 0, because instance_set_head uses 0 to say that a kind is no instance set.
constexpr std::size_t kLinearHead = 1;

// The feature made last, 0 for none. Creation entries clear it before they check their input, so a
// creation that fails does not leave the feature of an earlier call here.
tag_t g_created = 0;

// The record of a feature for a query (null for none): a dead tag raises.
const Record* looked_up(const Call& call, tag_t feature) {
    // Tag 0 passes without raising, so callers must still test the result for null.
    if (feature != 0 && !objects::is_alive(feature)) call.fail(HOST_ERR_DEAD_TAG, "tag %u is dead", feature);
    return find(feature);
}

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

int body_of(const Call& call, const Record& r) {
    const int body = kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the feature's body has no kernel body");
    return body;
}

// A whole count of copies, at least `least`.
int whole(const Call& call, double v, int least, const char* what) {
    // 3 passes, while 2.5, NaN and 10001 are refused. The upper limit keeps the cast to int in
    // range, and also the product of two counts in linear_moves, at most 100,000,000.
    if (!std::isfinite(v) || v != std::floor(v) || v < least || v > 10000)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "%s %g is no whole number from %d", what, v, least);
    return static_cast<int>(v);
}

// Copies the sources' tools (their steps) by the moves and applies them to
// the body in one step.
void build_copies(const Call& call, Record& r, const std::vector<int>& steps, const std::vector<double>& moves) {
    // Each move is 12 doubles, three rows of four, hence the division by 12. The sources stay
    // where they are and get no move: a circular set of 4 instances arrives with 3 moves, 36
    // doubles.
    const int body = body_of(call, r);
    int tool = 0, operation = 0;
    ZQ_BODY_make_instance_tool(body, static_cast<int>(steps.size()), steps.data(), static_cast<int>(moves.size() / 12),
                               moves.data(), &tool, &operation);
    pxlook_(&tool, &r.tool);
    // The operation comes from the kernel along with the tool, so the same code serves sources
    // that cut and sources that unite.
    ZQ_BODY_boolean(body, tool, operation);
    // Steps count from 0, so the step just added is the last one. The count must be read after the
    // boolean, or r.step would name the step before it.
    r.step = step_count(body) - 1;
}

// The unit direction of a circular set's axis.
void axis_of(const Call& call, const Record& r, double d[3]) {
    // The numbers hold the axis point at 0 to 2, the direction at 3 to 5 and the method at 6.
    for (int i = 0; i < 3; ++i) d[i] = r.numbers[3 + static_cast<std::size_t>(i)];
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a length that is NaN is refused too.
    if (!(len > 1e-12)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the axis has no direction");
    for (int i = 0; i < 3; ++i) d[i] /= len;
}

// The turn by `degrees` about the axis (point p, unit direction d) with a
// shift after it, as the rows of a 4 x 4 matrix (3 x 4 written).
void turn_about(const double p[3], const double d[3], double degrees, const double shift[3], double out[12]) {
    // The usual axis-angle rotation matrix, which is a pure rotation only while d has length 1;
    // axis_of sees to that.
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double m[3][3] = {{t * d[0] * d[0] + c, t * d[0] * d[1] - s * d[2], t * d[0] * d[2] + s * d[1]},
                            {t * d[0] * d[1] + s * d[2], t * d[1] * d[1] + c, t * d[1] * d[2] - s * d[0]},
                            {t * d[0] * d[2] - s * d[1], t * d[1] * d[2] + s * d[0], t * d[2] * d[2] + c}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[4 * i + j] = m[i][j];
        // The shift p - M p keeps points on the axis fixed. A turn of 90 degrees about Z through
        // (1, 0, 0) takes p to (0, 1, 0), so the last column becomes (1, -1, 0) and p lands on
        // itself again.
        out[4 * i + 3] = p[i] - (m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2]) + shift[i];
    }
}

// The unit direction square to a circular set's axis from the axis to its
// initial master's location; raises when the master stands on the axis.
void radial_of(const Call& call, const Record& r, tag_t master, const double d[3], double u[3]) {
    if (!find(master)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the set copies no feature");
    double at[3];
    FPARMS_ask_location(master, at);
    double w[3], along = 0;
    // The part of the offset that runs along the axis is taken away, which leaves the part square
    // to it. With the Z axis through the origin and a master at (3, 4, 7), along is 7, w is (3, 4,
    // 0) and u is (0.6, 0.8, 0).
    for (int i = 0; i < 3; ++i) along += (at[i] - r.numbers[static_cast<std::size_t>(i)]) * d[i];
    for (int i = 0; i < 3; ++i) w[i] = at[i] - r.numbers[static_cast<std::size_t>(i)] - along * d[i];
    const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (!(len > 1e-9)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the set's master stands on its axis: it has no radial");
    for (int i = 0; i < 3; ++i) u[i] = w[i] / len;
}

// The place (row, column) of a circular set turned about its axis by its
// angle times the column plus the clock's angle, then moved along the
// radial (turned with it) by the clock's distance.
void circular_motion(const Call& call, const Record& r, tag_t master, double angle, int column,
                     const std::array<double, 2>& clock, double out[12]) {
    double d[3];
    axis_of(call, r, d);
    const double none[3] = {0, 0, 0};
    // With an angle of 60, column 2 and a clock angle of 5, the turn is 125 degrees. Column 0
    // without a clock gives the identity.
    turn_about(r.numbers.data(), d, angle * column + clock[0], none, out);
    // Leaving here keeps sets whose master stands on the axis usable: radial_of would raise for
    // them, and its direction is needed only for a distance.
    if (clock[1] == 0) return;
    double u[3];
    radial_of(call, r, master, d, u);
    // The rotation part of the matrix is applied to u, so the instance moves outward from the axis
    // at its turned place. After a quarter turn about Z, u = (1, 0, 0) and a distance of 2 add (0,
    // 2, 0).
    for (int i = 0; i < 3; ++i)
        out[4 * i + 3] += clock[1] * (out[4 * i] * u[0] + out[4 * i + 1] * u[1] + out[4 * i + 2] * u[2]);
}

std::array<double, 2> clock_at(const PlaceClocks& clocks, int row, int column) {
    // A place without an entry counts as a clock of (0, 0), which changes nothing in either kind
    // of set.
    const auto it = clocks.find({row, column});
    return it == clocks.end() ? std::array<double, 2>{0, 0} : it->second;
}

// Turns about the axis by k * angle, k from 1, each place with its clock
// (the set's sources as they are now among its numbers).
std::vector<double> circular_moves(const Call& call, const Record& r, const std::vector<double>& v,
                                   const PlaceClocks& clocks) {
    // Place 0 is the sources themselves, so n instances give n - 1 moves: 4 at an angle of 90 give
    // turns of 90, 180 and 270 degrees.
    const int n = whole(call, v[0], 2, "the number of instances");
    // The first source is the master from which the radial is measured. A 0 here raises only if
    // some clock has a distance.
    const tag_t master = r.numbers.size() > kCircularHead ? static_cast<tag_t>(r.numbers[kCircularHead]) : 0;
    std::vector<double> moves;
    for (int k = 1; k < n; ++k) {
        double m[12];
        circular_motion(call, r, master, v[1], k, clock_at(clocks, 0, k), m);
        moves.insert(moves.end(), m, m + 12);
    }
    return moves;
}

// Shifts by i * spacing X and j * spacing Y, all but the first place, each
// place with its clock.
std::vector<double> linear_moves(const Call& call, const std::vector<double>& v, const PlaceClocks& clocks) {
    // The values come in the order number X, spacing X, number Y, spacing Y. Either number may be
    // 1, but not both.
    const int nx = whole(call, v[0], 1, "the number along X"), ny = whole(call, v[2], 1, "the number along Y");
    if (nx * ny < 2) call.fail(FEAT_ERR_BAD_PARAMETERS, "a linear set of one instance");
    std::vector<double> moves;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if (i != 0 || j != 0) {
                // Rows run along Y and columns along X, so the key is (j, i). The clock is a shift
                // in X and Y here, not an angle and a distance. With spacings 10 and 20, i = 2 and
                // j = 1 shift by (20, 20) plus the clock.
                const std::array<double, 2> c = clock_at(clocks, j, i);
                moves.insert(moves.end(), {1, 0, 0, i * v[1] + c[0], 0, 1, 0, j * v[3] + c[1], 0, 0, 1, 0});
            }
    return moves;
}

// A set made again from its definition (a part read from a file) takes
// the clocks its copies were made with.
void build_circular(const Call& call, Record& r, const std::vector<double>& v) {
    // Must come before circular_moves: it can put the sources saved in the file back into
    // r.numbers, and circular_moves reads the master from there.
    const std::vector<int> steps = instance_source_steps(call, r, kCircularHead);
    build_copies(call, r, steps, circular_moves(call, r, v, instance_clocks(set_of_record(r), true)));
}

void build_linear(const Call& call, Record& r, const std::vector<double>& v) {
    const std::vector<int> steps = instance_source_steps(call, r, kLinearHead);
    build_copies(call, r, steps, linear_moves(call, v, instance_clocks(set_of_record(r), true)));
}

std::vector<std::pair<int, double>> no_numbers(const Record&, const std::vector<double>&) { return {}; }

void build_offset(const Call& call, Record& r, const std::vector<double>& v) {
    const int body = body_of(call, r);
    // All the faces are offset in one kernel call, so the feature owns a single step however many
    // faces it has.
    ZQ_BODY_offset_faces(body, static_cast<int>(r.refs.size()), r.refs.data(), v[0]);
    r.step = step_count(body) - 1;
}
std::vector<std::pair<int, double>> offset_numbers(const Record&, const std::vector<double>& v) { return {{0, v[0]}}; }

// The sheet becomes a body of the feature's own instead of a step on an existing one. Step 0 also
// keeps the feature out of sets, which take only sources with a step of at least 1.
void build_extract(const Call&, Record& r, const std::vector<double>&) {
    int sheet = 0;
    ZQ_FACE_extract(static_cast<int>(r.numbers[0]), static_cast<int>(r.numbers[1]), &sheet);
    pxlook_(&sheet, &r.body);
    r.step = 0;
}

// Runs while the program's static objects are made. The order of the parameter names is the order
// of the values the builders get, and motion_of reads set.built by the same indices, so reordering
// names means changing both. Sets take any count of numbers because their sources follow the head.
const bool kinds_made = [] {
    register_kind({kCircular, {"Number", "Angle"}, kAnyNumbers, 0, 0, true, build_circular, no_numbers});
    register_kind({kLinear,
                   {"Number X", "Spacing X", "Number Y", "Spacing Y"},
                   kAnyNumbers,
                   0,
                   0,
                   true,
                   build_linear,
                   no_numbers});
    register_kind({kOffset, {"Offset"}, 0, 1, 1000000, true, build_offset, offset_numbers});
    // Its numbers name the face by its kernel number: a copy would extract
    // the original's face again, so its features are not copied.
    register_service_kind({kExtract, {}, 2, 0, 0, false, build_extract, no_numbers});
    return true;
}();

double coordinate(const Call& call, const char* text) {
    call.need(text, "a coordinate text");
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text must be one finite number: "12.5" passes, while an empty text, "12.5mm",
    // "inf" and a formula are refused.
    if (end == text || *end != '\0' || !std::isfinite(v))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "\"%s\" is no coordinate", text);
    return v;
}

// The features of a host list of entity ids.
std::vector<tag_t> features_of_list(const Call& call, int list) {
    std::vector<tag_t> out;
    for (tag_t eid : list_objects(list)) {
        // Takes an entity id and gives the tag, the reverse of what its name suggests. The order
        // of the list is kept, which matters because the first feature becomes the set's master.
        const tag_t f = CM_ask_eid_of_object(eid);
        if (!find(f)) call.fail(FEAT_ERR_NOT_A_FEATURE, "entity %u is no feature", eid);
        out.push_back(f);
    }
    return out;
}

// The one body the features live on; raises for none or several.
tag_t body_of_features(const Call& call, const std::vector<tag_t>& features) {
    if (features.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "no features given");
    tag_t body = 0;
    for (tag_t f : features) {
        const Record* r = find(f);
        if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", f);
        // The first feature fixes the body and each later one must match it. A feature without a
        // body is refused even when it is alone.
        if (r->body == 0 || (body != 0 && r->body != body))
            call.fail(FEAT_ERR_BAD_REFERENCE, "the features do not live on one body");
        body = r->body;
    }
    return body;
}

// Makes the set and adds its sources to its parents.
int make_set(tag_t body, const char* kind, const std::vector<std::string>& formulas, std::vector<double> numbers,
             const std::vector<tag_t>& sources) {
    // A tag is an unsigned int and a double holds such values exactly, so the cast back in
    // members_of gives the same tag.
    for (tag_t f : sources) numbers.push_back(static_cast<double>(f));
    tag_t made = 0;
    const int status =
        create_built(objects::require(body).part, kind, formulas, numbers, {}, body, FEAT_SIGN_NEW, &made);
    if (status != 0) return status;
    Record* r = detail::edit(made);
    // Every source has to be among the parents: instance_source_steps takes a detached set with a
    // source that is no parent for one from an older file and rebuilds its list. A source that is
    // a parent already is not added twice.
    for (tag_t f : sources)
        if (std::find(r->parents.begin(), r->parents.end(), f) == r->parents.end()) r->parents.push_back(f);
    const Call call("host::feature::make_set", nullptr);
    const auto [rows, columns] = instance_set_places(call, *r, r->built);
    keep_instances(made, rows, columns);
    // Set only once the instances exist, so the set is what the query for the created feature
    // finds.
    g_created = made;
    return 0;
}

// Shared by both offset entries. Bad input raises, while a failed build comes back as the status
// and leaves g_created at 0.
int make_offset(const Call& call, const char* offset, const std::vector<tag_t>& faces) {
    call.need(offset, "the offset text");
    if (faces.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "no faces to offset");
    const tag_t body = ES_solid_ask_body(faces[0]);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no face of a body", faces[0]);
    tag_t made = 0;
    const int status =
        create_built(objects::require(body).part, kOffset, {offset}, {}, faces, body, FEAT_SIGN_NEW, &made);
    if (status == 0) g_created = made;
    return status;
}

// The set's record; raises for a tag of no instance set.
const Record& require_set(const Call& call, tag_t set) {
    const Record* r = looked_up(call, set);
    if (!r || (r->kind != kCircular && r->kind != kLinear))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no instance set", set);
    return *r;
}

// Gives the sources in the order they were listed, so the first one is the set's master.
std::vector<tag_t> members_of(const Record& set) {
    const std::size_t head = set.kind == kCircular ? kCircularHead : kLinearHead;
    std::vector<tag_t> out;
    for (std::size_t i = head; i < set.numbers.size(); ++i) out.push_back(static_cast<tag_t>(set.numbers[i]));
    return out;
}

// The live set that copies the master, 0 for none.
tag_t set_of_master(tag_t master) {
    // There is no index from a source to its set, so each call walks the features of the master's
    // part. If several sets copy the master, the first one in that order is given.
    if (master == 0) return 0;
    for (tag_t f : features_of_part(objects::require(master).part)) {
        const Record* r = find(f);
        if (!r || (r->kind != kCircular && r->kind != kLinear)) continue;
        const std::vector<tag_t> m = members_of(*r);
        if (std::find(m.begin(), m.end(), master) != m.end()) return f;
    }
    return 0;
}

// The move of place (row, column) of the set with the clock its copies
// were made with, as the set was last built.
void motion_of(const Call& call, tag_t set_tag, const Record& set, int row, int column,
               const std::array<double, 2>& clock, double m[16]) {
    // Both branches below write at most the first 12 entries, so the bottom row 0 0 0 1 has to be
    // in place beforehand.
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
    // built holds one value per expression; any other size means there are no values to index
    // below.
    if (set.built.size() != set.exps.size())
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the set has not been built");
    if (set.kind == kLinear) {
        // Must agree with linear_moves. With spacings 10 and 20 and a clock of (1, 0), row 1 and
        // column 2 give 21 in X and 20 in Y.
        m[3] = column * set.built[1] + clock[0];
        m[7] = row * set.built[3] + clock[1];
        return;
    }
    // A set read from a file finds its sources by the rows saved with it.
    const std::vector<tag_t> sources = instance_set_sources(set_tag);
    circular_motion(call, set, sources.empty() ? 0 : sources.front(), set.built[1], column, clock, m);
}

}  // namespace
}  // namespace host::feature

namespace hf = host::feature;

char* ui_get_feature_type(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    // Tested before the kind, so a meta feature answers META whatever its kind is;
    // UDF_is_a_udf_meta_frec and COPY_BODY_ask_copy_tool_of_meta look at the kind behind it.
    if (r->meta) return SM_string_copy("META");
    if (r->kind == "PROJECTED_CURVE") return SM_string_copy("PROJ_DCURVE");
    return SM_string_copy(r->kind.c_str());
}

// Like the other yes or no queries here, it answers 0 for tag 0 and for a live object that is no
// feature, but raises for a dead tag.
int ui_is_datum_axis_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->kind == "DATUM_AXIS" ? 1 : 0;
}

int is_design_feature(unsigned int feature, int mode) {
    auto call = HOST_ENTRY(feature, mode);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->browseable ? 1 : 0;
}

int FREC_is_it_one_of_the_booleans(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && (r->kind == "UNITE" || r->kind == "SUBTRACT" || r->kind == "INTERSECT") ? 1 : 0;
}

int UDF_is_a_udf_meta_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->meta && r->kind == "UDF" ? 1 : 0;
}

// The answer is 1 or 0, not the tag of a tool.
int COPY_BODY_ask_copy_tool_of_meta(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->meta && r->kind == "COPY_BODY" ? 1 : 0;
}

int FMA_can_be_instanced(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    // A set has a tool and a step of its own once build_copies has run, so those two tests would
    // let it through; the kinds are named to keep sets from being instanced.
    return r && !r->meta && r->tool != 0 && r->step > 0 && r->kind != hf::kCircular && r->kind != hf::kLinear ? 1 : 0;
}

void ui_create_circular_iset(int list, const char* const origin[3], const char* number, unsigned int axis_feature,
                             const char* angle, const double direction[3], int method, int* status) {
    auto call = HOST_ENTRY(list, axis_feature, method, status);
    call.need(status, "the status output");
    *status = 0;
    hf::g_created = 0;
    call.need(number, "the number text");
    call.need(angle, "the angle text");
    const std::vector<hf::tag_t> sources = hf::features_of_list(call, list);
    const hf::tag_t body = hf::body_of_features(call, sources);
    double p[3] = {}, d[3] = {};
    // A datum axis takes precedence over the point and direction, which may then be null. Its
    // values are copied into the set's numbers.
    if (axis_feature != 0) {
        const hf::Record* a = hf::find(axis_feature);
        if (!a || a->kind != "DATUM_AXIS" || a->results.empty() || !host::profiles::direction_data(a->results[0], p, d))
            call.fail(FEAT_ERR_BAD_REFERENCE, "feature %u is no datum axis", axis_feature);
    } else {
        call.need(origin, "the axis point texts");
        call.need(direction, "the axis direction");
        for (int i = 0; i < 3; ++i) {
            // The point is parsed to plain numbers here, whereas number and angle go on as formula
            // texts and become the set's parameters.
            p[i] = hf::coordinate(call, origin[i]);
            d[i] = direction[i];
        }
    }
    *status = hf::make_set(body, hf::kCircular, {number, angle}, {p[0], p[1], p[2], d[0], d[1], d[2], double(method)},
                           sources);
}

void ui_create_linear_iset(int list, const char* number_x, const char* spacing_x, const char* number_y,
                           const char* spacing_y, int method, int* status) {
    auto call = HOST_ENTRY(list, method, status);
    call.need(status, "the status output");
    *status = 0;
    hf::g_created = 0;
    // The texts must reach make_set in the order in which the kind registers its parameters, since
    // the builder tells them apart by position only.
    for (const char* t : {number_x, spacing_x, number_y, spacing_y}) call.need(t, "a parameter text");
    const std::vector<hf::tag_t> sources = hf::features_of_list(call, list);
    const hf::tag_t body = hf::body_of_features(call, sources);
    *status = hf::make_set(body, hf::kLinear, {number_x, spacing_x, number_y, spacing_y}, {double(method)}, sources);
}

void ui_create_offset_facs1_(const char* offset, const int* list, int* status) {
    auto call = HOST_ENTRY(offset, list, status);
    call.need(status, "the status output");
    *status = 0;
    hf::g_created = 0;
    call.need(list, "the face list");
    std::vector<hf::tag_t> faces;
    // This list holds kernel face entities, not the entity ids of features that features_of_list
    // expects.
    for (hf::tag_t entity : hf::list_objects(*list)) faces.push_back(host::kernel::object_of(static_cast<int>(entity)));
    *status = hf::make_offset(call, offset, faces);
}

void ui_create_offset_ftrs1_(const char* offset, const int* list, int* status) {
    auto call = HOST_ENTRY(offset, list, status);
    call.need(status, "the status output");
    *status = 0;
    hf::g_created = 0;
    call.need(list, "the feature list");
    std::vector<hf::tag_t> faces;
    for (hf::tag_t f : hf::features_of_list(call, *list)) {
        int n = 0;
        int* raw = nullptr;
        ZQ_GROUP_ask_entities(f, &n, &raw);
        for (int i = 0; i < n; ++i) {
            const hf::tag_t face = host::kernel::object_of(raw[i]);
            // Features can share a face, so each face is taken once. Entities without an object
            // are passed over, and if no face remains make_offset raises.
            if (face != 0 && std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
        }
        SM_free(raw);
    }
    *status = hf::make_offset(call, offset, faces);
}

void MODL_extract_face(unsigned int face, int mode, int flag, unsigned int* result) {
    auto call = HOST_ENTRY(face, mode, flag, result);
    call.need(result, "the result output");
    *result = 0;
    hf::g_created = 0;
    if (!ES_solid_is_a_face(face)) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no face", face);
    const int entity = host::kernel::entity_of(face);
    hf::tag_t made = 0;
    // The feature keeps the face's kernel number and the mode as its two fixed numbers. The body
    // is given as 0 because build_extract makes one.
    const int status = hf::create_built(host::objects::require(face).part, hf::kExtract, {},
                                        {double(entity), double(mode)}, {}, 0, FEAT_SIGN_NEW, &made);
    // There is no status output here, so a failed build is raised; the result is 0 by then.
    if (status != 0) call.fail(status, "the face cannot be extracted");
    hf::g_created = made;
    *result = made;
}

// Gives an entity id, not a tag. Asking does not clear g_created, so a second call gives the same
// answer until another creation begins.
unsigned int CM_GBL_ask_created_frec(void) {
    auto call = HOST_ENTRY();
    int scripted = 0;
    if (call.status(scripted)) return static_cast<unsigned int>(scripted);
    // The host hands out entity ids; CM_ask_eid_of_object turns them into tags.
    return hf::g_created == 0 ? 0 : host::objects::require(hf::g_created).eid;
}

void ISET_ask_members(unsigned int set, int* count, unsigned int** members) {
    auto call = HOST_ENTRY(set, count, members);
    call.need(count, "the count output");
    call.need(members, "the members output");
    // Runs before the outputs are written, so a tag that is no instance set raises and leaves them
    // untouched. The members are the sources the set copies, not its instances.
    const std::vector<hf::tag_t> m = hf::members_of(hf::require_set(call, set));
    *members = nullptr;
    *count = 0;
    if (m.empty()) return;
    *members = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * m.size()));
    std::copy(m.begin(), m.end(), *members);
    *count = static_cast<int>(m.size());
}

unsigned int ISET_ask_master_instance(unsigned int set) {
    auto call = HOST_ENTRY(set);
    const std::vector<hf::tag_t> m = hf::members_of(hf::require_set(call, set));
    if (m.empty()) return 0;
    for (hf::tag_t f : hf::features_of_part(host::objects::require(set).part)) {
        int row = 0, column = 0;
        // Every set has a place (0, 0), so the initial master must match this set's first source
        // as well.
        if (f != set && ISET_ask_instance_position(f, &row, &column) && row == 0 && column == 0 &&
            ISET_ask_initial_master_of_ins(f) == m.front())
            return f;
    }
    return 0;
}

unsigned int ui_get_iset_feature(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // Called only to raise for a dead tag; its result is not needed.
    hf::looked_up(call, instance);
    // The set that made the instance comes first. Searching by master is the fallback, since
    // several sets may copy the same master.
    if (const hf::tag_t own = hf::set_of_instance(instance)) return own;
    return hf::set_of_master(ISET_ask_initial_master_of_ins(instance));
}

int ISET_is_iset_deleted(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    hf::looked_up(call, instance);
    const hf::tag_t master = ISET_ask_initial_master_of_ins(instance);
    // An instance whose master is still known but is copied by no live set has lost its set. A
    // feature without an initial master answers 0.
    return master != 0 && hf::set_of_master(master) == 0 ? 1 : 0;
}

void ISET_ask_composite_motion(unsigned int instance, double motion[16]) {
    auto call = HOST_ENTRY(instance, motion);
    call.need(motion, "the motion output");
    int row = 0, column = 0;
    if (!ISET_ask_instance_position(instance, &row, &column))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no instance", instance);
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // An instance a set made belongs to it, with its clock.
    hf::tag_t set = hf::set_of_instance(instance);
    if (set == 0) set = hf::set_of_master(ISET_ask_initial_master_of_ins(instance));
    // With no set to be found, m stays the identity. The clock is the one last applied, so the
    // motion matches the copies in the body and not a clock edited since.
    if (const hf::Record* r = hf::find(set))
        hf::motion_of(call, set, *r, row, column, hf::applied_clock(instance), m);
    // Copied only at the end, so a call that raises leaves the caller's matrix as it was.
    std::copy(m, m + 16, motion);
}

int ISET_is_a_circular_iset_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->kind == hf::kCircular ? 1 : 0;
}

int ISET_is_a_linear_iset_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    return r && r->kind == hf::kLinear ? 1 : 0;
}

int is_feature_moveable(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::looked_up(call, feature);
    if (!r || hf::is_inactive(feature)) return 0;
    int row = 0, column = 0;
    // An instance gets its place from its set, so it cannot be moved by itself.
    return ISET_ask_instance_position(feature, &row, &column) ? 0 : 1;
}

void ISET_edit_axis_point(unsigned int set, const char* const point[3]) {
    auto call = HOST_ENTRY(set, point);
    call.need(point, "the point texts");
    const hf::Record* r = hf::looked_up(call, set);
    // The size test guards the write to numbers[0] to [2] further down.
    if (!r || r->kind != hf::kCircular || r->numbers.size() < hf::kCircularHead)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no circular instance set", set);
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = hf::coordinate(call, point[i]);
    if (!is_feature_moveable(set)) call.fail(FEAT_ERR_BAD_REFERENCE, "set %u cannot be moved", set);
    // The record is opened for editing only after all three texts and the set have passed, so a
    // bad coordinate cannot leave a half-changed point.
    hf::Record& w = *hf::detail::edit(set);
    std::copy(p, p + 3, w.numbers.begin());
    // The copies are not remade here; the flag marks the set as needing it.
    w.out_of_date = true;
}

// Other code uses a result above 0 as the test for an instance set, so it must stay 0 for other
// kinds.
std::size_t host::feature::instance_set_head(const std::string& kind) {
    return kind == kCircular ? kCircularHead : kind == kLinear ? kLinearHead : 0;
}

std::vector<double> host::feature::instance_set_moves(const Call& call, const Record& r,
                                                      const std::vector<double>& values, const PlaceClocks& clocks) {
    // The functions called below index the values without checking, so the count has to be right
    // here: 2 for a circular set, 4 for a linear one.
    if (values.size() != (r.kind == kCircular ? 2u : 4u))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the set has %zu parameters", values.size());
    return r.kind == kCircular ? circular_moves(call, r, values, clocks) : linear_moves(call, values, clocks);
}

std::pair<int, int> host::feature::instance_set_places(const Call& call, const Record& r,
                                                       const std::vector<double>& values) {
    if (values.size() != (r.kind == kCircular ? 2u : 4u))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the set has %zu parameters", values.size());
    if (r.kind == kCircular) return {1, whole(call, values[0], 2, "the number of instances")};
    // Rows come first, so the order is turned round from the parameters: 3 along X and 2 along Y
    // give {2, 3}. The clocks are keyed the same way.
    return {whole(call, values[2], 1, "the number along Y"), whole(call, values[0], 1, "the number along X")};
}

namespace host::feature {
// Lets code outside this unit name the created feature. It takes a tag, which
// CM_GBL_ask_created_frec later turns into an entity id.
void set_created_frec(unsigned int feature) { g_created = feature; }
}  // namespace host::feature

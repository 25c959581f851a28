// Sheet-metal punches (host/apps/modeling/smfeat/smpunch.h): the row kept
// beside the feature, the cup and its hollow swept from the curves, the
// update's follower and the part-file section.
#include "host/apps/modeling/smfeat/smpunch.h"

#include "host/apps/modeling/smfeat/sm_curve_forms.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/kernel/ops/swept_regions.h"
#include "host/kernel/ops/through_curves.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/controllers.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
using host::smfeat::Refusal;
using host::smfeat::V;
using host::smfeat::dot;
using host::smfeat::view;
namespace hf = host::feature;
namespace ff = host::freeform;

// Each punch is held as two steps on the plate's body, with one record each: a step that unites
// the cup and, after it, a step that subtracts the hollow. The record of this kind is the one
// handed to callers as the punch and the one that has a row in rows(); the cup's record is reached
// only through Row::cup.
constexpr const char* kPunch = "SM_PUNCH";
// The record of the cup's step, made with each punch just before it.
constexpr const char* kCup = "SM_PUNCH_CUP";
constexpr double kDeg = std::numbers::pi / 180;

// What a punch is made from, as the caller gave it, so that SMPUNCH__get_frec_parms can hand it
// back and sweeps_of can work the solids out again after a change. The fields center, use_centroid
// and direction_object do not enter the sweeps, so changing only these leaves the body's steps as
// they are.
struct Row {
    ff::SubRef placement;
    // Text 0 is the depth and text 1 the side angle in degrees; the texts from index 2 on are
    // radii and must evaluate to 0. The formulas are kept, not their values, so an edited
    // expression shows at the next evaluation.
    std::array<std::string, SMPUNCH_TEXTS> texts;
    int flag_1 = 0, flag_2 = 0, use_centroid = 0, mode_1 = 0, mode_2 = 0;
    tag_t center = 0;
    std::vector<tag_t> curves;
    V direction{};
    tag_t direction_object = 0;
    tag_t cup = 0;  // the record of the cup's step
    // The print of the sweeps that the body's steps now hold (Sweeps::print). It is empty after a
    // part is loaded, and since no print is empty, the follower then makes the steps again the
    // first time it compares them.
    std::vector<double> built;
};

// The table is allocated once and not deleted, so it does not depend on the order in which static
// objects are destroyed at exit.
host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("sheet-metal punches");
    return *t;
}

// Both the record and the row are required: a record without its row has nothing to build from,
// and a row whose record cannot be found must not be followed or saved.
bool is_punch(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kPunch && rows().find(feature);
}

tag_t part_of(tag_t object) {
    const host::objects::Object* o = host::objects::find(object);
    return o ? o->part : 0;
}

// The sizes of the texts (the part's expressions may be named).
Refusal sizes_of(const Row& r, tag_t part, double v[SMPUNCH_TEXTS]) {
    // Stops at the first text that fails and leaves the later values unset, so v may be read only
    // when the code is 0. The message counts from 1: index 0 is reported as text 1.
    for (int i = 0; i < SMPUNCH_TEXTS; ++i)
        if (EXP_ask_value_of_exp_str(part, r.texts[static_cast<std::size_t>(i)].c_str(), &v[i]) != 0 || !std::isfinite(v[i]))
            return {FEAT_ERR_BAD_PARAMETERS, "text " + std::to_string(i + 1) + " is no expression"};
    return {};
}

// The two sweeps of the punch (the cup, the hollow) and what they are made
// from; a refusal's code when the row makes none.
struct Sweeps {
    // Both specs keep the address of the section given to sweeps_of, so that section must live
    // until ZQ_SWEEP_make has run.
    ZQ_SWEEP_spec_t cup{}, hollow{};
    std::vector<double> print;
};

// Every check and all the geometry of a punch are here, used alike by the dry run (refusal_of),
// the first build (make_tools) and the follower, so the three cannot disagree on what can be
// built. Distances are measured along the unit press direction u from the first sample point of
// the curves.
Refusal sweeps_of(const Row& r, const ZQ_strings_t* section, Sweeps* out) {
    if (r.curves.empty()) return {FEAT_ERR_BAD_PARAMETERS, "no curves"};
    for (tag_t c : r.curves)
        if (!host::objects::is_alive(c)) return {FEAT_ERR_BAD_REFERENCE, "a curve is gone"};
    if (r.mode_1 < 0 || r.mode_1 > 1 || r.mode_2 < 0 || r.mode_2 > 1)
        return {FEAT_ERR_BAD_PARAMETERS, "modes " + std::to_string(r.mode_1) + " and " + std::to_string(r.mode_2)};
    int face = 0;
    V p{}, n{};
    if (Refusal no = host::smfeat::placement_plane(r.placement, &face, &p, &n); no.code) return no;
    double v[SMPUNCH_TEXTS];
    if (Refusal no = sizes_of(r, part_of(ff::object_of(r.placement)), v); no.code) return no;
    const double depth = v[0];
    // In mode 1 the angle is given from the face instead of from the press direction: a text of 80
    // gives alpha 10, while in mode 0 the text 10 gives the same sides.
    const double alpha = (r.mode_2 == 1 ? 90 - v[1] : v[1]);
    for (int i = 2; i < SMPUNCH_TEXTS; ++i)
        if (v[i] != 0) return {FEAT_ERR_BAD_PARAMETERS, "the punch's radii must be 0"};
    // The upper bound is open because the wall below divides by the cosine of alpha, which is 0 at
    // 90 degrees.
    if (!(alpha >= 0 && alpha < 90)) return {FEAT_ERR_BAD_PARAMETERS, "a side angle outside 0 to 90"};
    double thickness = 0;
    std::string text;
    // The thickness is asked of the plate at each evaluation and not stored in the row, so a plate
    // that changes gauge changes the print and with it the punch.
    if (int code = host::caught([&] { ZQ_FACE_ask_sheet_thickness(face, &thickness); }, &text))
        return {code, "no thickness: " + text};
    // The shift is how far the floor's far face lies beyond the face the cup leaves from. With
    // depth 10 and thickness 2, mode 0 gives a shift of 10; mode 1 counts the plate in the depth
    // and gives 8, so the punch measures 10 from the entry face to the floor's far face.
    const double shift = r.mode_1 == 1 ? depth - thickness : depth;
    if (!(shift > 0)) return {FEAT_ERR_BAD_PARAMETERS, "a depth that presses nothing"};
    // The curves bound one closed region.
    if (Refusal no = host::smfeat::closed_regions(*section, r.curves.size()); no.code) return no;
    // The way it is pressed: the data's direction, turned for a raised one.
    V u = r.direction;
    // Only the direction's orientation counts: (0, 0, -5) becomes (0, 0, -1). The length is tested
    // first so that a zero vector is refused instead of divided by.
    const double len = std::sqrt(dot(u, u));
    if (!(len > 1e-12)) return {FEAT_ERR_BAD_PARAMETERS, "a direction of no length"};
    for (double& x : u) x /= len;
    if (r.flag_1) for (double& x : u) x = -x;
    // A direction in the plane of the face would never leave the plate, so entry and exit faces
    // could not be told apart by the sign of dot(u, n) below.
    const double across = std::fabs(dot(u, n));
    if (across < 1e-6) return {FEAT_ERR_BAD_PARAMETERS, "a direction along the face"};
    const std::vector<double> samples = host::kernel::skin_samples(*section);
    const V c{samples[0], samples[1], samples[2]};
    // Along u from the curves to the face it leaves from (s) and the face
    // the hollow opens in (e).
    const V top{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double s_top = dot(top, u);
    // The outward normal n tells on which side the material lies. Pressing against n meets the
    // placement face first and the back one thickness later; pressing along n meets the back
    // first. With the curves on the placement face, thickness 2 and u = -n, s_top is 0 and s_back
    // 2, so s_enter is 0 and s_leave 2.
    const double s_back = s_top + (dot(u, n) < 0 ? thickness : -thickness);
    const double s_leave = dot(u, n) < 0 ? s_back : s_top;
    const double s_enter = dot(u, n) < 0 ? s_top : s_back;
    // The offset is taken in the plane of the curves, so a leaning side needs more than the
    // thickness there to leave a wall of that thickness square to the side. At thickness 2 and
    // alpha 60 the offset is 2 / 0.5 = 4; at alpha 0 it is 2.
    const double wall = thickness / std::cos(alpha * kDeg);
    // A small overrun, 0.1 for a plate of 2, that puts an end of the hollow past a face instead of
    // exactly in it.
    const double lead = 0.05 * thickness;
    for (ZQ_SWEEP_spec_t* s : {&out->cup, &out->hollow}) {
        *s = ZQ_SWEEP_spec_t{};
        s->kind = ZQ_SWEEP_EXTRUDE;
        s->section = section;
        s->solid = 1;
        for (int i = 0; i < 3; ++i) s->direction[i] = u[static_cast<std::size_t>(i)];
        s->taper = alpha;
    }
    // The sides lean from the curves' plane on (every offset inward): the
    // cup from the face the hollow opens in to the floor's far face, the
    // hollow T / cos(angle) inside its sides down to the floor (through it
    // when open).
    out->cup.limits[0] = s_enter;
    // Continuing the numbers above (enter 0, leave 2) with a shift of 10, the cup runs from 0 to
    // 12 and so overlaps the whole plate, not just touching its far face.
    out->cup.limits[1] = s_leave + shift;
    out->hollow.limits[0] = alpha > 0 ? s_enter : s_enter - lead;
    // A closed punch keeps a floor of one thickness: the hollow ends at 12 - 2 = 10. With flag_2
    // set it ends at 12 + 0.1 = 12.1, past the floor, which leaves the punch open. With straight
    // sides it starts at -0.1, otherwise at 0.
    out->hollow.limits[1] = s_leave + shift - (r.flag_2 ? -lead : thickness);
    out->hollow.offsets[0] = out->hollow.offsets[1] = -wall;
    if (!(out->hollow.limits[1] > out->hollow.limits[0]))
        return {FEAT_ERR_BAD_PARAMETERS, "a punch too shallow for its hollow"};
    out->print = samples;
    // The print must hold everything the two specs depend on, because the follower skips a punch
    // whose print is unchanged. A new input to the geometry that is not added here would not reach
    // the body when it alone changes.
    out->print.insert(out->print.end(), {p[0], p[1], p[2], n[0], n[1], n[2], thickness, u[0], u[1], u[2], shift, alpha,
                                         double(r.flag_2)});
    return {};
}

// Makes the two solids for a first build. A refusal fails the call before either solid exists;
// print, when given, receives the inputs they were made from.
void make_tools(const Call& call, const Row& r, int* cup, int* hollow, std::vector<double>* print) {
    int count = 0;
    const ZQ_strings_t section = view(r.curves, &count);
    Sweeps s;
    const Refusal no = sweeps_of(r, &section, &s);
    if (no.code) call.fail(no.code, "%s", no.why.c_str());
    ZQ_SWEEP_make(&s.cup, cup);
    ZQ_SWEEP_make(&s.hollow, hollow);
    if (print) *print = std::move(s.print);
}

// Dry run: works out the sweeps and discards them, making no body, so callers can refuse bad data
// before they touch the model.
Refusal refusal_of(const Row& r) {
    int count = 0;
    const ZQ_strings_t section = view(r.curves, &count);
    Sweeps s;
    return sweeps_of(r, &section, &s);
}

// Puts the cup and hollow made again in place of the punch's two steps
// (the cup's that of its record).
void put_again(const Call& call, const Row& row, const hf::Record& r, int cup, int hollow) {
    // The cup's step is found through its own record, which must still exist and belong to the
    // same body as the punch.
    const hf::Record* c = hf::find(row.cup);
    if (!c || c->body != r.body) call.fail(FEAT_ERR_BAD_REFERENCE, "the punch's cup is gone");
    const int body = host::kernel::entity_of(r.body);
    ZQ_BODY_replace_step_tool(body, c->step, cup);
    ZQ_BODY_replace_step_tool(body, r.step, hollow);
    // The body is regenerated once, after both tools are exchanged, so it is not evaluated with a
    // new cup and an old hollow.
    ZQ_BODY_regenerate(body);
}

// Run by the update for the punches: works the sweeps out anew and rebuilds only where they differ
// from what the body holds. A punch that can no longer be made fails with the code and text of its
// refusal.
void follow() {
    const Call call("SMPUNCH_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t f, const hf::Record&) { return is_punch(f); },
        [&](tag_t f, const hf::Record& r, const Row& row) {
            int count = 0;
            const ZQ_strings_t section = view(row.curves, &count);
            Sweeps s;
            const Refusal no = sweeps_of(row, &section, &s);
            if (no.code) call.fail(no.code, "%s", no.why.c_str());
            // The comparison is exact and on values, not on texts: changing the depth from "10" to
            // "5 + 5" rebuilds nothing.
            if (s.print == row.built) return;
            int cup = 0, hollow = 0;
            ZQ_SWEEP_make(&s.cup, &cup);
            ZQ_SWEEP_make(&s.hollow, &hollow);
            put_again(call, row, r, cup, hollow);
            // Stored last, so that a rebuild that fails before this point does not record a print
            // the body does not have.
            rows().edit(f)->built = std::move(s.print);
        }, true);
}

// The punch whose cup the record is: the cup goes with it (deleted,
// suppressed, unsuppressed).
tag_t punch_of_cup(tag_t record) {
    // Answers 0 for a record that is no cup or that no punch names. The link is kept only in the
    // punch's row, so the punches of the cup's part are searched for it.
    const hf::Record* r = hf::find(record);
    if (!r || r->kind != kCup) return 0;
    for (tag_t f : hf::features_of_part(host::objects::require(record).part))
        if (const Row* row = is_punch(f) ? rows().find(f) : nullptr; row && row->cup == record) return f;
    return 0;
}

void start_following() {
    // The static initialiser registers the follower and the controller query just once, however
    // often this is called. Construction, the build from a file and the section reader each call
    // it, since any of them can be the first to bring a punch into the session.
    static const bool added = (hf::add_follower(follow), hf::add_controller_query(punch_of_cup), true);
    (void)added;
}

// A loaded punch or cup takes its step from the file instead of sweeping it; its row is read
// separately by read_section.
void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    start_following();
    ff::copy_step_from_file(call, r, "sheet-metal punch");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

// Runs when the program loads. The call to rows() makes the table then, not at the first punch,
// and both kinds are registered because the cup's record is saved and loaded like the punch's.
const bool kind_registered = [] {
    rows();
    hf::register_service_kind({kPunch, {}, 0, 0, 0, false, build_from_file, no_numbers});
    hf::register_service_kind({kCup, {}, 0, 0, 0, false, build_from_file, no_numbers});
    return true;
}();

// Copies the caller's data into a row and checks only what copying needs; modes, sizes, curves and
// direction are judged by sweeps_of. A count of curves of 0 or less gives an empty list, which is
// refused there.
Row row_of_data(const Call& call, const SMPUNCH_data_t& d) {
    Row r;
    if (d.n_frefs < 1 || !d.frefs) call.fail(FEAT_ERR_BAD_REFERENCE, "no placement face reference");
    const tag_t face = d.frefs[0] ? FREF_ask_face_of_fref(d.frefs[0]) : 0;
    // Only the first reference is used. One that resolves to a face is stored through that face;
    // otherwise the reference itself is kept with no object.
    r.placement = face ? ff::sub_ref(face) : ff::SubRef{d.frefs[0], 0};
    for (int i = 0; i < SMPUNCH_TEXTS; ++i) {
        // The end is looked for within the array before the text is copied, since the copy would
        // otherwise read past it.
        if (!std::memchr(d.texts[i], '\0', SMPUNCH_TEXT)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a text without its end");
        r.texts[static_cast<std::size_t>(i)] = d.texts[i];
    }
    r.flag_1 = d.flag_1;
    r.flag_2 = d.flag_2;
    r.use_centroid = d.use_centroid;
    r.mode_1 = d.mode_1;
    r.mode_2 = d.mode_2;
    r.center = d.center_point;
    if (d.n_curves > 0) r.curves.assign(call.need(d.curves, "the curves"), d.curves + d.n_curves);
    r.direction = {d.direction[0], d.direction[1], d.direction[2]};
    r.direction_object = d.direction_object;
    return r;
}

}  // namespace

extern "C" {

// The result is a starting point, not a punch that can be built: the zero direction and the depth
// "0" are both refused until the caller fills them in. The text "0" suits the radii, which must
// evaluate to 0, where an empty text would have to pass as an expression.
void SMPUNCH_initialize_data(SMPUNCH_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the punch data");
    std::memset(data, 0, sizeof *data);
    data->operation = SMPUNCH_CREATE;
    for (char* t : data->texts) std::strcpy(t, "0");
}

// Releases only the three arrays; texts, modes and direction stay as they are. curves_2 has no
// count of its own and goes with curves.
void SMPUNCH_free_data(SMPUNCH_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the punch data");
    // Each array is let go as soon as it is freed, so that a caller can
    // free what a failed release left.
    SM_free(data->frefs);
    data->frefs = nullptr;
    data->n_frefs = 0;
    SM_free(data->curves);
    data->curves = nullptr;
    data->n_curves = 0;
    SM_free(data->curves_2);
    data->curves_2 = nullptr;
}

// Answers 0 when the data would make a punch, and changes nothing. The array tests come first
// because row_of_data fails the call on a missing array, where this routine answers a plain code.
int SMPUNCH__check_data(const SMPUNCH_data_t* data, int mode) {
    auto call = HOST_ENTRY(data, mode);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the punch data");
    if (data->direction_type != 0) return FEAT_ERR_BAD_PARAMETERS;
    for (int i = 0; i < data->n_curves; ++i)
        if (!data->curves || data->curves[i] == 0) return FEAT_ERR_BAD_PARAMETERS;
    if (data->n_frefs < 1 || !data->frefs) return FEAT_ERR_BAD_REFERENCE;
    return refusal_of(row_of_data(call, *data)).code;
}

// Tests the data first, so that ordinary refusals return before a snapshot is taken. From there on
// a failure restores the whole model, including records and steps already made, and *feature stays
// 0.
int SMPUNCH_construct(const SMPUNCH_data_t* data, unsigned int* feature) {
    auto call = HOST_ENTRY(data, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the punch data");
    call.need(feature, "the feature output");
    *feature = 0;
    start_following();
    Row row = row_of_data(call, *data);
    if (int code = refusal_of(row).code) return code;
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    std::string text;
    const int code = hf::caught(
        [&] {
            const tag_t body = ES_solid_ask_body(ff::object_of(row.placement));
            const tag_t part = part_of(body);
            if (part == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the placement face lies on no body");
            const int target = ES_solid_ask_fermalith_tag(body);
            int cup = 0, hollow = 0;
            make_tools(call, row, &cup, &hollow, &row.built);
            tag_t hollow_object = 0, cup_object = 0;
            pxlook_(&hollow, &hollow_object);
            pxlook_(&cup, &cup_object);
            int step = 0;
            // The cup must be united before the hollow is cut: the hollow passes through both the
            // plate and the cup, and a cup added afterwards would fill it again.
            ZQ_BODY_boolean(target, cup, ZQ_UNITE);
            ZQ_BODY_ask_step_count(target, &step);
            row.cup = hf::create(part, kCup);
            // A step's index is counted from 0, so the step just added is the count less one: on a
            // body that had 3 steps the cup is step 3 and the hollow step 4.
            ff::attach_body(row.cup, body, cup_object, step - 1, FEAT_SIGN_UNITE);
            hf::set_flags(row.cup, false, true, false);
            ZQ_BODY_boolean(target, hollow, ZQ_SUBTRACT);
            ZQ_BODY_ask_step_count(target, &step);
            made = hf::create(part, kPunch);
            ff::attach_body(made, body, hollow_object, step - 1, FEAT_SIGN_SUBTRACT);
            // The row is moved in last, when it already holds the print and the cup's record; from
            // here on is_punch accepts the feature.
            rows()[made] = std::move(row);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    *feature = made;
    return 0;
}

// The data must have been through SMPUNCH_initialize_data or an earlier fill, because the arrays
// it points to are freed before new ones are allocated. The caller owns the new arrays and gives
// them back with SMPUNCH_free_data.
void SMPUNCH__get_frec_parms(unsigned int feature, SMPUNCH_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the punch data");
    call.live(feature);
    if (!is_punch(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no sheet-metal punch", feature);
    const Row& r = *rows().find(feature);
    SMPUNCH_free_data(data);
    const tag_t face = ff::object_of(r.placement);
    data->frefs = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    // A placement face that is gone is handed back as reference 0 and target 0, not as an error,
    // so the other values can still be read.
    data->frefs[0] = face ? FREF_ask_fref_of_face(face) : 0;
    data->n_frefs = 1;
    const tag_t body = face ? ES_solid_ask_body(face) : 0;
    data->top_target = body ? ES_solid_ask_fermalith_tag(body) : 0;
    for (int i = 0; i < SMPUNCH_TEXTS; ++i) {
        std::strncpy(data->texts[i], r.texts[static_cast<std::size_t>(i)].c_str(), SMPUNCH_TEXT - 1);
        // strncpy writes no end when the text fills the array, so it is set here.
        data->texts[i][SMPUNCH_TEXT - 1] = '\0';
    }
    data->flag_1 = r.flag_1;
    data->flag_2 = r.flag_2;
    data->use_centroid = r.use_centroid;
    data->mode_1 = r.mode_1;
    data->mode_2 = r.mode_2;
    data->center_point = r.center;
    const std::size_t n = r.curves.size();
    // At least one element is allocated, so an empty list does not ask for zero bytes.
    data->curves = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * (n ? n : 1)));
    data->curves_2 = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * (n ? n : 1)));
    for (std::size_t i = 0; i < n; ++i) data->curves[i] = data->curves_2[i] = r.curves[i];
    data->n_curves = static_cast<int>(n);
    data->direction_type = 0;
    for (int i = 0; i < 3; ++i) data->direction[i] = data->direction_2[i] = r.direction[static_cast<std::size_t>(i)];
    data->direction_set = 1;
    data->direction_object = r.direction_object;
}

// Exchanges the row and leaves the body alone; the follower rebuilds it at the next update. Data
// that cannot be built are refused first and the old row stays.
int SMPUNCH__update_frec_parms(const SMPUNCH_data_t* data, int mode, unsigned int feature) {
    auto call = HOST_ENTRY(data, mode, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the punch data");
    if (mode != SMPUNCH_EDIT) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (!is_punch(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no sheet-metal punch", feature);
    Row row = row_of_data(call, *data);
    if (int code = refusal_of(row).code) return code;
    // The old print is kept because it still describes the body's steps; that difference is what
    // makes the follower rebuild. The cup's record is not part of the caller's data, and without
    // it put_again could not find the cup's step.
    row.built = rows().find(feature)->built;
    row.cup = rows().find(feature)->cup;
    rows()[feature] = std::move(row);
    UPDATE_log_object_to_update(feature);
    return 0;
}

// The curves are taken as one string and filled with a temporary plane sheet, whose centre of mass
// is the point. Curves that no such sheet can be made from answer FEAT_ERR_BAD_PARAMETERS,
// whatever the kernel's own code.
int SMPUNCH_create_centroid(int count, const unsigned int* curves, unsigned int* point) {
    auto call = HOST_ENTRY(count, curves, point);
    int status;
    if (call.status(status)) return status;
    call.need(curves, "the curves");
    call.need(point, "the point output");
    *point = 0;
    if (count < 1) return FEAT_ERR_BAD_PARAMETERS;
    const int per[1] = {count};
    const ZQ_strings_t s{1, per, curves};
    double props[ZQ_MP_COUNT] = {};
    std::string text;
    const int code = host::caught(
        [&] {
            int sheet = 0;
            ZQ_SKIN_plane(&s, &sheet);
            ZQ_BODY_ask_mass_props(sheet, props);
            ZQ_ENTITY_delete(sheet);
        },
        &text);
    if (code != 0) return FEAT_ERR_BAD_PARAMETERS;
    ES_create_point(props + ZQ_MP_CENTROID, point);
    return 0;
}

int SMPUNCH_get_normal(unsigned int face, const double coordinates[3], double normal[3]) {
    auto call = HOST_ENTRY(face, coordinates, normal);
    int status;
    if (call.status(status)) return status;
    call.need(coordinates, "the coordinates");
    call.need(normal, "the normal output");
    // An object that is no face leaves the tag 0 and is refused before the kernel is asked.
    const int f = ES_solid_is_a_face(face) ? ES_solid_ask_fermalith_tag(face) : 0;
    if (f == 0) return FEAT_ERR_BAD_REFERENCE;
    int surface = 0, sense = 0, found = 0;
    double uv[2], at[3];
    KI_idsoff(f, &surface, &sense);
    KI_clpten(coordinates, f, uv, &found);
    if (!found) return FEAT_ERR_BAD_REFERENCE;
    KI_enpops(surface, uv[0], uv[1], at, normal);
    // The surface is evaluated without regard to the face, so its normal is turned when the face's
    // sense is reversed.
    if (sense == 1)
        for (int i = 0; i < 3; ++i) normal[i] = -normal[i];
    return 0;
}

// Answers 0 for the cup's record too, as its kind differs and it has no row.
int SMPUNCH_is_a_punch(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_punch(feature) ? 1 : 0;
}

}  // extern "C"

// ---- part-file section "SMPN": the punch rows ---------------------------------
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr const char* kWhat = "a sheet-metal punch";

// The order of the fields is the file format, and read_section must take them in the same order.
// The print is not written, and the texts go out as formulas.
void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, host::smfeat::forms_of_part(ctx.part, is_punch), [&](pf::Writer& row, tag_t t) {
        const Row& r = *rows().find(t);
        fl::put_object(row, ctx, ff::object_of(r.placement));
        for (const std::string& s : r.texts) row.str(s);
        for (int v : {r.flag_1, r.flag_2, r.use_centroid, r.mode_1, r.mode_2}) row.i32(v);
        fl::put_object(row, ctx, r.center);
        fl::put_objects(row, ctx, r.curves);
        for (double x : r.direction) row.f64(x);
        fl::put_object(row, ctx, r.direction_object);
        fl::put_object(row, ctx, r.cup);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and stored only after the whole section has been read, so a format
    // error part way leaves the table untouched.
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"sheet-metal punch row", 1, false}, [&](tag_t t, pf::Reader& row) {
        ff::require_feature(t, kWhat);
        Row r;
        // The file carries the face object and no face reference, hence the 0.
        r.placement = ff::SubRef{0, fl::get_object(row, ctx, kWhat)};
        for (std::string& s : r.texts) {
            s = row.str();
            // A text must leave room for its end in the fixed array that SMPUNCH__get_frec_parms
            // fills, so a length equal to SMPUNCH_TEXT is already too long.
            if (s.size() >= SMPUNCH_TEXT) throw pf::FormatError("a sheet-metal punch's text is too long");
        }
        for (int* v : {&r.flag_1, &r.flag_2, &r.use_centroid, &r.mode_1, &r.mode_2}) *v = row.i32();
        r.center = fl::get_object(row, ctx, kWhat);
        r.curves = fl::get_objects(row, ctx, kWhat);
        r.direction = host::smfeat::read_direction(row, kWhat);
        r.direction_object = fl::get_object(row, ctx, kWhat);
        r.cup = fl::get_object(row, ctx, kWhat);
        if (r.curves.empty()) throw pf::FormatError("a sheet-metal punch without curves");
        read.emplace_back(t, std::move(r));
    });
    start_following();
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

const bool section_registered = (pf::register_section({{'S', 'M', 'P', 'N'}, write_section, read_section}), true);

}  // namespace

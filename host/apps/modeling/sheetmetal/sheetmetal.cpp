// Sheet-metal features (host/apps/modeling/sheetmetal/sheetmetal.h): feature records
// with a bend-allowance formula and a forming factor or state, kept with
// the model (undo takes them back).
#include "host/apps/modeling/sheetmetal/sheetmetal.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/store/parts/part_file.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/tool_shapes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

// The row kept for each sheet-metal feature, and the state the routines below share: asks read it,
// and form and formula changes write it last, after the body has accepted the change, so a refusal
// leaves the row as it was. A bent plate's body is reshaped here from its expressions and factor;
// other families' bodies are reached through the functions they register. Kinds with a factor
// leave the state alone, and kinds with a state leave the factor alone. The bend record repeats
// the factor as p_factor, so the two are written together.
struct SheetRow {
    int kind = SMD_FLANGE;
    std::string formula;
    double factor = 1.0;  // flanges and bends
    int state = 1;        // general flanges and bridges
    SMBEND_record_t bend{};
};
// The table is made once and never destroyed, so it stays usable while other static objects are
// being torn down.
host::TagTable<SheetRow>& rows() {
    static auto* const t = new host::TagTable<SheetRow>("sheet-metal features");
    return *t;
}
struct Defaults {
    int use_bat = 0;
};
Defaults& defaults() { return host::model_state<Defaults>("sheet-metal defaults"); }
// Makes the table and the defaults at load instead of at the first call that happens to need them.
const bool registered = (rows(), defaults(), true);

bool known_kind(int kind) {
    return kind == SMD_FLANGE || kind == SMD_FLANGE_ALT || kind == SMD_GENERAL_FLANGE || kind == SMD_BRIDGE ||
           kind == SMD_BEND;
}
// The kinds left out, general flanges and bridges, are formed through their state instead.
bool has_factor(int kind) { return kind == SMD_FLANGE || kind == SMD_FLANGE_ALT || kind == SMD_BEND; }

// Both flange kinds get the name SM_FLANGE, so the kind cannot be read back from the feature's
// name; the row holds it.
const char* kind_name(int kind) {
    switch (kind) {
        case SMD_GENERAL_FLANGE: return "SM_GENERAL_FLANGE";
        case SMD_BRIDGE: return "SM_BRIDGE";
        case SMD_BEND: return "SM_BEND";
        default: return "SM_FLANGE";
    }
}

// The feature is looked up first, so a row whose feature is no longer found is not answered.
const SheetRow* row_of(tag_t feature) { return hf::find(feature) ? rows().find(feature) : nullptr; }

// The row of a feature of one of the kinds given (any sheet-metal kind for
// an empty test).
const SheetRow& need(const Call& call, tag_t feature, bool (*fits)(int)) {
    const SheetRow* r = row_of(feature);
    // A null test accepts any row. The return below relies on fail raising, since r may be null
    // here.
    if (!r || (fits && !fits(r->kind)))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no sheet-metal feature of this kind", feature);
    return *r;
}

bool is_flange(int k) { return k == SMD_FLANGE || k == SMD_FLANGE_ALT; }
bool is_general_flange(int k) { return k == SMD_GENERAL_FLANGE; }
bool is_bridge(int k) { return k == SMD_BRIDGE; }
bool is_bend(int k) { return k == SMD_BEND; }

// ---- bent plates: bends with a body ----------------------------------------

constexpr const char* kBentPlate = "SM_BENT_PLATE";
// The bend's sizes, in the order of its expressions.
enum { kThickness, kRadius, kAngle, kLeg1, kLeg2, kWidth, kAllowance, kSizes };
// The names by which a bend-allowance formula reads the bend's sizes.
constexpr const char* kFormulaNames[3] = {"Thickness", "Radius", "Angle"};
// Both the flat and the bent profile must give exactly this many points, because reform writes the
// numbers back by index into a step that already exists.
constexpr int kProfilePoints = 10;
// A bend turned so little that its arcs sag less than this lies flat.
constexpr double kFlatSag = 1e-6;

// Takes no Call, because plate_kernel_numbers, which also gets here through plate_numbers, is
// given none.
[[noreturn]] void refuse(const char* what, double v) {
    ERROR_raise("sheetmetal", __LINE__, FEAT_ERR_BAD_PARAMETERS, "a bend's %s of %g is out of range", what, v);
}

// The kernel's numbers of the plate (a profile across the plate swept
// along its width, host/kernel/ops/tool_shapes.h) for the sizes and the
// forming factor.
std::vector<double> plate_numbers(const std::vector<double>& v, double factor) {
    const double t = v[kThickness], r = v[kRadius], a = v[kAngle], l1 = v[kLeg1], l2 = v[kLeg2], w = v[kWidth],
                 ba = v[kAllowance];
    const char* names[kSizes] = {"thickness", "radius", "angle", "first leg", "second leg", "width", "allowance"};
    // All seven sizes must be finite and above 0. The divisions by the angle below depend on this.
    for (int i = 0; i < kSizes; ++i)
        if (!std::isfinite(v[i]) || !(v[i] > 0)) refuse(names[i], v[i]);
    if (a > 180) refuse("angle", a);
    if (!(factor >= 0 && factor <= 1)) refuse("forming factor", factor);
    // Thirteen leading numbers, then three for each of the ten profile points: 43 in all, whatever
    // the factor.
    std::vector<double> p = {ZQ_FORM_PRISM_X, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0, w, kProfilePoints};
    // Appends one point: its place along the leg, its height, and a third number that is -1 only
    // for the points halfway round an arc.
    const auto at = [&](double x, double z, double k) { p.insert(p.end(), {x, z, k}); };
    const double full = a * std::numbers::pi / 180, turn = factor * full;
    // An arc of length s turned through a small angle sags by about s * angle / 8. The test also
    // catches factor 0, where the division by turn below would be by zero.
    if (ba * turn / 8 < kFlatSag) {
        // Flat: the bend's zone is the allowance long on both faces.
        for (double z : {0.0, t}) {
            // The five places match the bent profile's: leg end, bend start, bend middle, bend
            // end, leg end. They are walked forwards on z = 0 and backwards on z = t, so the
            // outline runs round in the same order as the bent one.
            const double xs[5] = {-l1, 0, ba / 2, ba, ba + l2};
            if (z == 0)
                for (double x : xs) at(x, 0, 0);
            else
                for (int i = 4; i >= 0; --i) at(xs[i], t, 0);
        }
        return p;
    }
    // The fibre at the formula's depth below the inner face keeps its length.
    const double depth = ba / full - r;
    // The kept fibre has radius ba / turn, and the inner face lies depth inside that. With
    // thickness 2, radius 3, 90 degrees and an allowance of 5.875, depth is 0.74. At factor 1 the
    // inner radius is 3.74 - 0.74 = 3; at factor 0.5 it is 7.48 - 0.74 = 6.74. It never falls
    // below the given radius, since turn is at most full.
    const double inner = ba / turn - depth, outer = inner + t;
    // Height of the bend's axis. It moves up as the bend opens, so that the outer face of the
    // first leg stays in z = 0.
    const double cz = t + inner;
    // A point at angle phi round the axis, moved on by along in the direction of the second leg.
    // In the example above, formed and with a second leg of 10, the outer end is at x = 5, z = 5 +
    // 10 = 15.
    const auto on = [&](double radius, double phi, double along, double k) {
        at(radius * std::sin(phi) + along * std::cos(turn), cz - radius * std::cos(phi) + along * std::sin(turn), k);
    };
    // Out along the outer face to the end of the second leg, then back along the inner face. Each
    // arc is given by its start, middle and end.
    at(-l1, 0, 0);
    on(outer, 0, 0, 0);
    on(outer, turn / 2, 0, -1);
    on(outer, turn, 0, 0);
    on(outer, turn, l2, 0);
    on(inner, turn, l2, 0);
    on(inner, turn, 0, 0);
    on(inner, turn / 2, 0, -1);
    on(inner, 0, 0, 0);
    at(-l1, t, 0);
    return p;
}

// The record's first number is the forming factor, so a rebuild gives the plate at the factor it
// was last formed to.
void build_plate(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const std::vector<double> p = plate_numbers(v, r.numbers.at(0));
    int made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(p.size()), p.data(), &made);
    hf::detail::place_primitive(call, r, made);
}

// Pairs each number with its position in the list build_plate hands to the kernel. All of them are
// given, so nobody has to work out which ones a new size or factor changed.
std::vector<std::pair<int, double>> plate_kernel_numbers(const hf::Record& r, const std::vector<double>& v) {
    const std::vector<double> p = plate_numbers(v, r.numbers.at(0));
    std::vector<std::pair<int, double>> out;
    for (std::size_t i = 0; i < p.size(); ++i) out.emplace_back(static_cast<int>(i), p[i]);
    return out;
}

// Registers the kind at load: build_plate makes the body the first time, plate_kernel_numbers
// gives the values for editing it in place.
const bool plate_kind_made = [] {
    hf::register_kind({kBentPlate,
                       {"Thickness", "Radius", "Angle", "Leg 1", "Leg 2", "Width", "Allowance"},
                       1,
                       0,
                       0,
                       false,
                       build_plate,
                       plate_kernel_numbers});
    // A copy of a bent plate takes its sheet-metal record (it names no
    // objects).
    hf::register_data_beside(kBentPlate, [](tag_t from, tag_t to, const std::function<tag_t(tag_t)>&) {
        host::sheetmetal::copy_record(from, to);
    });
    return true;
}();

// True only for bent plates whose body exists; bodies of other families are found by other_body.
bool has_body(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kBentPlate && r->body != 0;
}

// A static inside the function, so that another file may register while static objects are still
// being made, in whatever order. It is not model state, so undo does not take registrations back.
std::vector<host::sheetmetal::Bodies>& other_bodies() {
    static std::vector<host::sheetmetal::Bodies> b;
    return b;
}
// The first registered family that claims the feature answers; null means the feature is a record
// with no such body.
const host::sheetmetal::Bodies* other_body(tag_t feature) {
    for (const auto& b : other_bodies())
        if (b.has_body(feature)) return &b;
    return nullptr;
}


// The allowance expression's formula: the bend-allowance formula reading
// the bend's own expressions.
std::string allowance_formula(const hf::Record& r, const std::string& formula) {
    std::string names[3];
    // The first three expressions are thickness, radius and angle, in the same order as
    // kFormulaNames, which allowance_text relies on.
    for (int k = 0; k < 3; ++k) names[k] = host::expr::find(r.exps.at(k))->name;
    return host::sheetmetal::allowance_text(formula, names);
}

// Makes the bend's body again from its sizes now with the factor, under a
// snapshot: a failure leaves the model as it was and raises.
void reform(const Call& call, tag_t feature, double factor) {
    // The row's factor is not written here: callers write it once this has returned, or pass the
    // factor the row already has.
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    const int code = host::caught(
        [&] {
            hf::attach(host::objects::require(feature).part);
            hf::Record& r = *hf::detail::edit(feature);
            // Must come before plate_kernel_numbers, which reads the factor from the record.
            r.numbers = {factor};
            // The sizes as they are now, so expression edits not yet in the body go in with the
            // new factor.
            const std::vector<double> values = hf::detail::values_of(r);
            const int body = hf::detail::body_entity(r);
            if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the bend's body is gone");
            // Every number is written before the one regenerate, so the body is not made from a
            // mixture of old and new values.
            for (const auto& [index, value] : plate_kernel_numbers(r, values))
                ZQ_BODY_edit_parameter(body, r.step, index, value);
            ZQ_BODY_regenerate(body);
            // Notes the sizes the body has just been made from.
            hf::detail::edit(feature)->built = values;
            SheetRow& row = rows()[feature];
            // The full angle, not the turned one: a 90-degree bend at factor 0.5 still records 90.
            row.bend.angle = values[kAngle];
            row.bend.radius = values[kRadius];
        },
        &text);
    if (code != 0) {
        // Restored before raising, because fail does not come back. The message was kept outside
        // the lambda for this.
        host::restore_model(before);
        call.fail(code, "%s", text.c_str());
    }
}

int set_formula(const Call& call, tag_t feature, bool (*fits)(int), const char* formula) {
    need(call, feature, fits);
    call.need(formula, "the formula");
    // A null formula raises, while an empty one is answered as a code.
    if (*formula == '\0') return FEAT_ERR_BAD_PARAMETERS;
    // The family that owns the body decides first; if it refuses, its code is passed on and the
    // row keeps the old formula.
    if (const auto* b = other_body(feature))
        if (int code = b->formula(feature, formula)) return code;
    rows()[feature].formula = formula;
    return 0;
}

}  // namespace

extern "C" {

void SMDF_debug_check_memory(const char* routine, const int words[14]) {
    auto call = HOST_ENTRY_TEXT(routine);
    call.need(words, "the statistics taken on entry");
    int now[SM_STATISTICS_WORDS];
    SM_ask_statistics(now);
    // Any difference is noted, so a routine that ends with fewer blocks than it began with shows
    // up with negative numbers.
    const int blocks = now[4] - words[4];
    const int bytes = now[2] - words[2];
    if (blocks != 0 || bytes != 0)
        ERROR_lprintf("%s: %d blocks (%d bytes) more in use than on entry\n", routine, blocks, bytes);
}

int SMD_create_feature(unsigned int part, int kind, const char* formula, unsigned int* feature) {
    auto call = HOST_ENTRY(part, kind, feature);
    call.need(feature, "the feature output");
    *feature = 0;
    // Only a bend has a length limit, since its formula is also copied into the fixed field of the
    // bend record: at most 132 characters and the terminator.
    if (!known_kind(kind) || !formula || *formula == '\0' ||
        (kind == SMD_BEND && std::strlen(formula) >= SMBEND_FORMULA_CHARS))
        return FEAT_ERR_BAD_PARAMETERS;
    const tag_t made = hf::create(part, kind_name(kind));
    SheetRow& r = rows()[made];
    r.kind = kind;
    r.formula = formula;
    // Set for every kind; the radius stays 0 until something gives one.
    r.bend.angle = 90;
    r.bend.p_factor = 1.0;
    if (kind == SMD_BEND) std::strcpy(r.bend.formula, formula);
    *feature = made;
    return 0;
}

int SMBEND_create_bent_plate(unsigned int part, const char* const sizes[6], const char* formula,
                             unsigned int* feature) {
    auto call = HOST_ENTRY(part, sizes, formula, feature);
    call.need(feature, "the feature output");
    *feature = 0;
    call.need(sizes, "the sizes");
    for (int i = 0; i < 6; ++i) call.need(sizes[i], "a size");
    if (!formula || *formula == '\0' || std::strlen(formula) >= SMBEND_FORMULA_CHARS) return FEAT_ERR_BAD_PARAMETERS;
    // The allowance is made reading the size texts, then made to read the
    // bend's own expressions (their names are known once they are made).
    std::string texts[3];
    // The brackets keep a size text whole inside the formula: a thickness of "1+2" in
    // "0.37*Thickness" becomes 0.37*(1+2), not 0.37*1+2.
    for (int k = 0; k < 3; ++k) texts[k] = std::string("(") + sizes[k] + ")";
    std::vector<std::string> formulas(sizes, sizes + 6);
    // The allowance goes seventh, after the six sizes, as kAllowance expects.
    formulas.push_back(host::sheetmetal::allowance_text(formula, texts));
    // Taken before the feature is made, so that failing to rewrite the allowance afterwards
    // removes the whole feature.
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    // The 1.0 is the record's first number, the forming factor: the plate starts formed.
    if (int code = hf::create_built(part, kBentPlate, formulas, {1.0}, {}, 0, FEAT_SIGN_NEW, &made)) return code;
    const hf::Record& r = *hf::find(made);
    // From here the allowance follows the bend's own expressions, so a later edit of the thickness
    // changes it too. The size texts used until now would not.
    if (int code = host::expr::edit(r.exps.at(kAllowance), allowance_formula(r, formula))) {
        host::restore_model(before);
        return code;
    }
    const std::vector<double> values = hf::detail::values_of(r);
    SheetRow& row = rows()[made];
    row.kind = SMD_BEND;
    row.formula = formula;
    row.bend.angle = values[kAngle];
    row.bend.radius = values[kRadius];
    row.bend.p_factor = 1.0;
    // Fits, because the length was checked on entry.
    std::strcpy(row.bend.formula, formula);
    *feature = made;
    return 0;
}

int SMDUTL_ask_smd_feature_type(unsigned int feature) {
    HOST_ENTRY(feature);
    // A feature with no row answers -1 instead of raising, so callers can use this to test any
    // object.
    const SheetRow* r = row_of(feature);
    return r ? r->kind : -1;
}

int SMDUTL_ask_def_use_bat(void) {
    HOST_ENTRY();
    return host::model_value<Defaults>("sheet-metal defaults").read().use_bat;
}

void SMDUTL_set_def_use_bat(int on) {
    HOST_ENTRY(on);
    // Any value other than 0 is kept as 1.
    defaults().use_bat = on ? 1 : 0;
}

int PIPNAV_set_state(unsigned int feature, double factor, int state, int mode) {
    auto call = HOST_ENTRY(feature, factor, state, mode);
    const SheetRow& now = need(call, feature, nullptr);
    // Mode 3 sets a factor, so it is refused for general flanges and bridges, which have none.
    if (mode < 1 || mode > 3 || (mode == 3 && !has_factor(now.kind)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "no state change of mode %d for this feature", mode);
    double to = now.factor;
    int to_state = now.state;
    // Modes 1 and 2 ignore the factor and state arguments.
    if (mode == 2 || mode == 1) {
        to = mode == 2 ? 1.0 : 0.0;
        to_state = mode == 2 ? 1 : 0;
    } else {
        if (state < 0 || state > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no forming state %d", state);
        // A flange's factor comes as an angle: 45 gives 0.5. A bend's is taken as it is.
        const double given = is_flange(now.kind) ? factor / 90.0 : factor;
        // The given factor counts only for state 2, so with state 0 or 1 its value does not
        // matter.
        to = state == 0 ? 0.0 : state == 1 ? 1.0 : given;
        if (!std::isfinite(to) || to < 0 || to > 1)
            call.fail(HOST_ERR_BAD_ARGUMENT, "a forming factor of %g is not between 0 and 1", to);
    }
    // Puts back whichever of the two this kind does not use, so the comparison below sees only the
    // one that matters. Unforming a formed general flange leaves its factor at 1.0 and changes its
    // state from 1 to 0.
    if (!has_factor(now.kind)) to = now.factor;
    else to_state = now.state;
    // Nothing to change: the body is not made again and the answer is 0.
    if (to == now.factor && to_state == now.state) return 0;
    // The body comes before the row: if reshaping raises, the row still holds the old factor.
    if (has_body(feature)) reform(call, feature, to);
    else if (const auto* b = other_body(feature)) b->reform(feature, to);
    SheetRow& r = rows()[feature];
    r.factor = to;
    r.state = to_state;
    r.bend.p_factor = to;
    return 1;
}

const char* FLANGE_ask_baf(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_flange).formula.c_str();
}
int FLANGE_set_baf(unsigned int feature, const char* formula) {
    auto call = HOST_ENTRY(feature);
    return set_formula(call, feature, is_flange, formula);
}
double FLANGE_ask_proc_factor(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_flange).factor;
}
int FLANGE_set_proc_factor(unsigned int feature, double factor) {
    auto call = HOST_ENTRY(feature, factor);
    int status;
    if (call.status(status)) return status;
    const SheetRow& now = need(call, feature, is_flange);
    if (!std::isfinite(factor) || factor < 0 || factor > 1) return FEAT_ERR_BAD_PARAMETERS;
    // Returns before the family's reform, so setting the same factor again starts no work on the
    // body.
    if (factor == now.factor) return 0;
    if (const auto* b = other_body(feature)) b->reform(feature, factor);
    SheetRow& r = rows()[feature];
    r.factor = factor;
    r.bend.p_factor = factor;
    return 0;
}
const char* GENFLG_ask_baf(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_general_flange).formula.c_str();
}
int GENFLG_set_baf(unsigned int feature, const char* formula) {
    auto call = HOST_ENTRY(feature);
    return set_formula(call, feature, is_general_flange, formula);
}
int GENFLG_ask_state(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_general_flange).state;
}
const char* SMBRIDGE_ask_baf(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_bridge).formula.c_str();
}
int SMBRIDGE_set_baf(unsigned int feature, const char* formula) {
    auto call = HOST_ENTRY(feature);
    return set_formula(call, feature, is_bridge, formula);
}
int SMBRIDGE_ask_state(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_bridge).state;
}
const char* SMBEND_ask_baf(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    // A bend answers from its bend record, unlike the other kinds; SMBEND_set_baf keeps both
    // copies of the formula the same.
    return need(call, feature, is_bend).bend.formula;
}
void SMBEND_ask_smbend(unsigned int feature, SMBEND_record_t* record) {
    auto call = HOST_ENTRY(feature, record);
    call.need(record, "the bend record");
    *record = need(call, feature, is_bend).bend;
}
int SMBEND_set_baf(unsigned int feature, const SMBEND_record_t* record) {
    auto call = HOST_ENTRY(feature, record);
    need(call, feature, is_bend);
    call.need(record, "the bend record");
    // The terminator must lie within the field, or the strcpy below would read past it.
    if (!std::memchr(record->formula, '\0', sizeof record->formula) || record->formula[0] == '\0')
        return FEAT_ERR_BAD_PARAMETERS;
    if (has_body(feature)) {
        // The body's allowance reads the new formula: one that gives no
        // length above 0 is refused with the model as it was.
        const host::ModelSnapshot before = host::snapshot_model();
        // Set when the expression refuses the formula with a code or its value is not above 0.
        // Errors that are raised arrive in code instead, and both lead to the restore below.
        bool refused = false;
        std::string text;
        const int code = host::caught(
            [&] {
                const hf::Record& rec = *hf::find(feature);
                const tag_t exp = rec.exps.at(kAllowance);
                // The value is read only after the edit was accepted. Writing the test as not
                // above 0 also refuses a value that is not a number.
                refused = host::expr::edit(exp, allowance_formula(rec, record->formula)) != 0 ||
                          !(host::expr::value(exp) > 0);
                // Made again at the factor it has, so a half-formed bend stays half formed under
                // the new formula.
                if (!refused) reform(call, feature, rows().find(feature)->factor);
            },
            &text);
        if (code != 0 || refused) {
            host::restore_model(before);
            // A raised error is raised again with its own code and text; a refused formula is only
            // answered as a code.
            if (code != 0) call.fail(code, "%s", text.c_str());
            return FEAT_ERR_BAD_PARAMETERS;
        }
    } else if (const auto* b = other_body(feature)) {
        if (int code = b->formula(feature, record->formula)) return code;
    }
    SheetRow& r = rows()[feature];
    std::strcpy(r.bend.formula, record->formula);
    r.formula = record->formula;
    return 0;
}
double SMBEND_ask_p_factor(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return need(call, feature, is_bend).factor;
}

}  // extern "C"

namespace host::sheetmetal {

int set_allowance(unsigned int exp, const std::string& text) {
    // The value can be seen only once the new text is in place, so the old text is kept to put
    // back if the value is not above 0.
    const std::string old = host::expr::find(exp)->formula;
    if (int code = host::expr::edit(exp, text)) return code;
    if (!(host::expr::value(exp) > 0)) {
        host::expr::edit(exp, old);
        return FEAT_ERR_BAD_PARAMETERS;
    }
    return 0;
}

// One pass from left to right. With the texts p1, p2 and p3, "rad(Angle)*(Radius+0.37*Thickness)"
// becomes "(pi/180)*(p3)*(p2+0.37*p1)".
std::string allowance_text(const std::string& formula, const std::string (&texts)[3]) {
    std::string out;
    for (std::size_t i = 0; i < formula.size();) {
        const unsigned char c = static_cast<unsigned char>(formula[i]);
        if (!(std::isalpha(c) || c == '_')) {
            out += formula[i++];
            continue;
        }
        std::size_t j = i;
        // Takes the whole name before comparing, so "Radius2" is not mistaken for "Radius".
        while (j < formula.size() &&
               (std::isalnum(static_cast<unsigned char>(formula[j])) || formula[j] == '_'))
            ++j;
        const std::string name = formula.substr(i, j - i);
        std::size_t after = j;
        while (after < formula.size() && formula[after] == ' ') ++after;
        // rad(x): x degrees in radians.
        bool replaced = name == "rad" && after < formula.size() && formula[after] == '(';
        // Only the word rad is replaced; its bracket and argument are copied by the following
        // rounds, where names inside are replaced as usual. A rad with no bracket after it stays a
        // plain name.
        if (replaced) out += "(pi/180)*";
        for (int k = 0; k < 3 && !replaced; ++k)
            if (name == kFormulaNames[k]) {
                // The text goes in as it is and is not scanned again, so it may itself contain one
                // of the three names. A caller giving a compound text must bracket it.
                out += texts[k];
                replaced = true;
            }
        if (!replaced) out += name;
        i = j;
    }
    return out;
}

// All three functions must be set, since they are called without a test.
void register_bodies(const Bodies& bodies) { other_bodies().push_back(bodies); }
void copy_record(unsigned int from, unsigned int to) {
    // Replaces the whole row of the copy; if the source has no row, the copy is left as it is.
    if (const SheetRow* kept = rows().find(from)) rows()[to] = *kept;
}

// Leaves the angle and radius alone; note_bend gives those.
void adopt_bend(unsigned int feature, const std::string& formula) {
    SheetRow& r = rows()[feature];
    r.kind = SMD_BEND;
    r.formula = formula;
    r.factor = 1.0;
    r.bend.p_factor = 1.0;
    std::strncpy(r.bend.formula, formula.c_str(), SMBEND_FORMULA_CHARS - 1);
    // strncpy writes no terminator when the text fills the field, so the last character is set
    // here.
    r.bend.formula[SMBEND_FORMULA_CHARS - 1] = '\0';
}

void note_bend(unsigned int feature, double angle, double radius) {
    SheetRow& r = rows()[feature];
    r.bend.angle = angle;
    r.bend.radius = radius;
}

void adopt_flange(unsigned int feature, const std::string& formula) {
    SheetRow& r = rows()[feature];
    r.kind = SMD_FLANGE;
    r.formula = formula;
    r.factor = 1.0;
    // The 90-degree form that PIPNAV_set_state measures a flange's angle against.
    r.bend.angle = 90;
    r.bend.p_factor = 1.0;
}
void adopt_general_flange(unsigned int feature, const std::string& formula) {
    SheetRow& r = rows()[feature];
    r.kind = SMD_GENERAL_FLANGE;
    r.formula = formula;
    r.state = 1;
}
}  // namespace host::sheetmetal

// ---- part-file section "SMTL": the sheet-metal records ------------------------
//
// Payload: rows (part_file::write_rows), one per sheet-metal feature:
//   i32 kind, str formula, f64 forming factor, i32 state,
//   bend record: f64 angle, f64 radius, f64 p-factor, str formula
// The reader refuses a kind the host does not make, an empty formula, a
// factor outside 0 to 1, a state other than 0 or 1 and a bend formula
// longer than its field.
namespace {

namespace pf = host::part_file;

void write_sheets(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> sheets;
    // Goes by the part's features and not by the table, which holds the rows of every part.
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) sheets.push_back(f);
    pf::write_rows(out, ctx, sheets, [&](pf::Writer& row, tag_t t) {
        const SheetRow& r = *rows().find(t);
        // The order of these fields is the file format: read_sheets must take them in the same
        // order.
        row.i32(r.kind);
        row.str(r.formula);
        row.f64(r.factor);
        row.i32(r.state);
        row.f64(r.bend.angle);
        row.f64(r.bend.radius);
        row.f64(r.bend.p_factor);
        row.str(r.bend.formula);
    });
}

// The comparisons alone would refuse infinities and NaN too; the bounds 0 and 1 themselves are
// allowed.
bool factor_in_range(double f) { return std::isfinite(f) && f >= 0 && f <= 1; }

void read_sheets(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first, so a bad row later in the section leaves none of them in the
    // table.
    std::vector<std::pair<tag_t, SheetRow>> read;
    pf::read_rows(in, ctx, {"sheet-metal row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a sheet-metal row of an object that is no feature");
        SheetRow r;
        r.kind = row.i32();
        r.formula = row.str();
        r.factor = row.f64();
        r.state = row.i32();
        r.bend.angle = row.f64();
        r.bend.radius = row.f64();
        r.bend.p_factor = row.f64();
        const std::string bend = row.str();
        // A zero character inside a formula is refused because the ask routines hand formulas out
        // as C text, which would end there.
        if (!known_kind(r.kind) || r.formula.empty() || r.formula.find('\0') != std::string::npos ||
            !factor_in_range(r.factor) || (r.state != 0 && r.state != 1) || !std::isfinite(r.bend.angle) ||
            !std::isfinite(r.bend.radius) || !factor_in_range(r.bend.p_factor) || bend.size() >= SMBEND_FORMULA_CHARS ||
            bend.find('\0') != std::string::npos)
            throw pf::FormatError("a sheet-metal record holds values the host does not make");
        // The one more character is the terminator; the size test above leaves room for it.
        std::memcpy(r.bend.formula, bend.c_str(), bend.size() + 1);
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// The comma gives the constant its value; the registering happens as a side effect at load.
const bool section_registered = (pf::register_section({{'S', 'M', 'T', 'L'}, write_sheets, read_sheets}), true);

}  // namespace

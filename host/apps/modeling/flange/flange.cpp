// Flanges and inset flanges (host/apps/modeling/flange/flange.h): feature
// records whose expressions come from the flange data, built on the solid
// kernel's flange step, with the sheet-metal record that gives their bend
// allowance and forming factor.
#include "host/apps/modeling/flange/flange.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

// Creates, checks, edits, copies and saves sheet-metal flanges. The caller's data is kept per
// feature in the table of rows(), beside a feature record whose expressions are written from the
// same data. Creation and editing run check() first, turn the data into formulas, and restore a
// model snapshot when a later step fails. An update hands the expressions' values to build_flange,
// which orders them for the kernel. The static constants register the kinds, the copy routine, the
// sheet-metal hooks and the part-file section as the program loads.
HOST_CODE_TEXTS(HOST_FLANGE_CODES);

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kFlange = "SM_FLANGE";
constexpr const char* kInsetFlange = "SM_INSET_FLANGE";
// These places index a record's exps, the value vector of a build and the formulas alike, so
// kParamNames must keep the same order. kParams stays last, as it is the count.
enum { kLength, kAngle, kRadius, kThickness, kAllowance, kStart, kEnd, kInset, kParams };
constexpr const char* kParamNames[kParams] = {"Length", "Angle", "Radius", "Thickness",
                                              "Allowance", "Start", "End", "Inset"};

// The table is made on first use and held by a pointer that is not deleted, so it is still there
// for code that runs during program exit.
host::TagTable<FLANGE_pdata_t>& rows() {
    static auto* const t = new host::TagTable<FLANGE_pdata_t>("flange data");
    return *t;
}
// Makes the table during static initialization, ahead of the registrations further down whose
// callbacks use it.
const bool registered = (rows(), true);

bool is_flange_kind(const hf::Record* r) { return r && (r->kind == kFlange || r->kind == kInsetFlange); }

// A feature passes only with both a flange kind and a row in the table. The last line relies on
// call.fail not returning, since d is null there.
const FLANGE_pdata_t& need_flange(const Call& call, tag_t feature) {
    const hf::Record* r = hf::find(feature);
    const FLANGE_pdata_t* d = is_flange_kind(r) ? rows().find(feature) : nullptr;
    if (!d) call.fail(FLANGE_ERR_NOT_A_FLANGE, "object %u is no flange", feature);
    return *d;
}

// A text longer than the slot is cut to FLANGE_TEXT_CHARS - 1 characters. strncpy writes no end
// mark in that case, hence the explicit one.
void put(char (&slot)[FLANGE_TEXT_CHARS], const char* text) {
    std::strncpy(slot, text, FLANGE_TEXT_CHARS - 1);
    slot[FLANGE_TEXT_CHARS - 1] = '\0';
}

std::string formatted(double v) {
    char text[EXP_VALUE_CHARS];
    EXP_format_value(v, text);
    return text;
}

// Answers 0 for an object that is not found.
tag_t part_of(tag_t object) {
    const host::objects::Object* o = host::objects::find(object);
    return o ? o->part : 0;
}

// The text that sets a side's end back: the first text of its kind.
const char* setback_text(const FLANGE_pdata_t& d, int side) {
    // Kinds 2 and 3 share the triple's slots, and a side of another kind is not set back. check()
    // and formulas_of() both read the setback from here, so the width tested is the width built.
    switch (d.side_kind[side]) {
        case 1: return d.side_pair[side][0];
        case 2:
        case 3: return d.side_triple[side][0];
        case 4: return d.side_single[side];
        default: return "0";
    }
}

// Brackets keep a caller's text whole inside a larger formula: with 10 less the text 2+1,
// "(10)-(2+1)" gives 7, while "10-2+1" would give 9.
std::string par(const char* text) { return std::string("(") + text + ")"; }

// Extent 0 is the width and extent 1 the offset from the edge's start. Each is a text when
// extent_given is set, else the stored number written out.
std::string width_text(const FLANGE_pdata_t& d) {
    return d.extent_given[0] ? std::string(d.extent[0]) : formatted(d.extent_value[0]);
}
std::string offset_text(const FLANGE_pdata_t& d) {
    return d.extent_given[1] ? std::string(d.extent[1]) : formatted(d.extent_value[1]);
}

// The formulas of the flange's expressions (the allowance's comes later).
std::vector<std::string> formulas_of(const FLANGE_pdata_t& d, double thickness) {
    // Start and End are distances along the edge. With offset 5, width 40 and setbacks 2 and 3,
    // Start is "(5)+(2)" = 7 and End is "(5)+(40)-(3)" = 42. The allowance's place is left empty
    // for the caller to fill.
    std::vector<std::string> f(kParams);
    f[kLength] = d.value[0];
    f[kAngle] = d.value[1];
    f[kRadius] = d.value[2];
    f[kThickness] = formatted(thickness);
    f[kStart] = par(offset_text(d).c_str()) + "+" + par(setback_text(d, 0));
    f[kEnd] = par(offset_text(d).c_str()) + "+" + par(width_text(d).c_str()) + "-" + par(setback_text(d, 1));
    f[kInset] = d.inset ? std::string(d.inset_text[0]) : std::string("0");
    return f;
}

// A bend-allowance formula with Radius, Thickness and Angle read as the
// texts given (in that order).
std::string allowance_of(const std::string& formula, const std::string (&names)[3]) {
    // The names come as Radius, Thickness, Angle, but allowance_text is given Thickness first, so
    // the first two change places here.
    const std::string texts[3] = {names[1], names[0], names[2]};
    return host::sheetmetal::allowance_text(formula, texts);
}

// Writes the formula with the names of the feature's own expressions, so the allowance follows
// later changes of radius, thickness or angle. The record and its expressions must already exist.
std::string allowance_for(const hf::Record& r, const std::string& formula) {
    std::string names[3];
    const int params[3] = {kRadius, kThickness, kAngle};
    for (int n = 0; n < 3; ++n) names[n] = host::expr::find(r.exps.at(params[n]))->name;
    return allowance_of(formula, names);
}

// False when the text does not evaluate or gives an infinity or NaN, so callers can compare the
// value without further tests.
bool value_of(tag_t part, const char* text, double* v) {
    return EXP_ask_value_of_exp_str(part, text, v) == 0 && std::isfinite(*v);
}

// True when the slot holds an end mark. A slot without one must not be read as a C string, as the
// reading would run past its end.
bool fits(const char (&slot)[FLANGE_TEXT_CHARS]) { return std::memchr(slot, '\0', FLANGE_TEXT_CHARS) != nullptr; }

// Gathers the reasons to refuse the data, each code once: two bad side texts give a single
// FLANGE_ERR_BAD_SIDE. Creation and editing return the first code, so the order of the tests
// decides which one a caller sees.
std::vector<int> check(const FLANGE_pdata_t& d) {
    std::vector<int> codes;
    const auto add = [&](int c) {
        for (int x : codes)
            if (x == c) return;
        codes.push_back(c);
    };
    // The slots are tested before a text is evaluated, because evaluation reads up to the end
    // mark. If one fails, that code is the only answer.
    bool all_fit = fits(d.attribute);
    for (int s = 0; s < 2; ++s) {
        all_fit = all_fit && fits(d.extent[s]) && fits(d.side_single[s]) && fits(d.side_pair[s][0]) &&
                  fits(d.side_pair[s][1]);
        for (int i = 0; i < 3; ++i) all_fit = all_fit && fits(d.side_triple[s][i]);
    }
    for (int i = 0; i < 3; ++i) all_fit = all_fit && fits(d.value[i]) && fits(d.inset_text[i]);
    if (!all_fit) return {FLANGE_ERR_LONG_TEXT};
    // The texts are evaluated in the part of the body, so the body has to be set before the check.
    const tag_t part = part_of(d.body);
    double v = 0;
    if (!value_of(part, d.value[0], &v) || !(v > 0)) add(FLANGE_ERR_BAD_LENGTH);
    if (!value_of(part, d.value[1], &v) || !(v > 0 && v <= 180)) add(FLANGE_ERR_BAD_ANGLE);
    if (!value_of(part, d.value[2], &v) || !(v > 0)) add(FLANGE_ERR_BAD_RADIUS);
    for (int s = 0; s < 2; ++s) {
        std::vector<const char*> used;
        // Texts are tested only for the slots the side's kind uses: kind 2 takes all three of the
        // triple, kind 3 the first two. What is left over in the other slots does no harm.
        switch (d.side_kind[s]) {
            case 1: used = {d.side_pair[s][0], d.side_pair[s][1]}; break;
            case 2: used = {d.side_triple[s][0], d.side_triple[s][1], d.side_triple[s][2]}; break;
            case 3: used = {d.side_triple[s][0], d.side_triple[s][1]}; break;
            case 4: used = {d.side_single[s]}; break;
            default: break;
        }
        for (const char* t : used)
            if (!value_of(part, t, &v)) add(FLANGE_ERR_BAD_SIDE);
    }
    double extent[2] = {d.extent_value[0], d.extent_value[1]};
    for (int e = 0; e < 2; ++e)
        if (d.extent_given[e] && !value_of(part, d.extent[e], &extent[e])) add(FLANGE_ERR_BAD_EXTENT);
    double back[2] = {0, 0};
    // A setback that does not evaluate becomes NaN, which makes start or end NaN and skips the
    // width test. The side test above has already reported that text.
    for (int s = 0; s < 2; ++s)
        if (!value_of(part, setback_text(d, s), &back[s])) back[s] = NAN;
    const double start = extent[1] + back[0], end = extent[1] + extent[0] - back[1];
    // An edge length of 0 means none was recorded, and the flange's end then has no upper limit.
    const double edge = d.edge_length > 0 ? d.edge_length : INFINITY;
    // The flange must start on the edge, have a positive width and end on the edge. With start 7
    // and end 42, an edge of 42 passes and one of 41 is refused. The 1e-7 lets a full-width flange
    // through when rounding puts its end just past the edge.
    if (std::isfinite(start) && std::isfinite(end) && !(start >= 0 && end - start > 0 && end <= edge + 1e-7))
        add(FLANGE_ERR_BAD_WIDTH);
    if (d.inset) {
        // The first inset text must give 0 or more; the other two need only evaluate.
        if (!value_of(part, d.inset_text[0], &v) || !(v >= 0)) add(FLANGE_ERR_BAD_INSET);
        for (int i = 1; i < 3; ++i)
            if (!value_of(part, d.inset_text[i], &v)) add(FLANGE_ERR_BAD_INSET);
    }
    return codes;
}

// ---- the feature kinds ------------------------------------------------------

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// Pairs each kernel place with its value; the kernel's order is not that of the parameter enum.
// Thickness is not passed and acts only through the allowance. The forming factor is the record's
// first number, or 1 when the record has none.
std::vector<std::pair<int, double>> flange_numbers(const hf::Record& r, const std::vector<double>& v) {
    const double factor = r.numbers.empty() ? 1.0 : r.numbers[0];
    return {{0, v[kRadius]}, {1, v[kAngle]},     {2, v[kLength]}, {3, factor},
            {4, v[kAllowance]}, {5, v[kStart]}, {6, v[kEnd]},    {7, v[kInset]}};
}

void build_flange(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the flange's body has no kernel body");
    // The references are the face and then the edge, in the order creation stores them.
    if (r.refs.size() != 2) call.fail(FEAT_ERR_BAD_REFERENCE, "a flange takes a face and an edge");
    double numbers[ZQ_FLANGE_NUMBERS];
    // numbers starts uninitialized, so flange_numbers has to supply a value for every place the
    // kernel reads.
    for (const auto& [i, x] : flange_numbers(r, v)) numbers[i] = x;
    ZQ_BODY_sheet_flange(body, r.refs[0], r.refs[1], numbers);
    // The step just added is the last, and steps count from 0: when the body now has 5 steps, this
    // flange is step 4.
    r.step = step_count(body) - 1;
}

// Both kinds share the build and the numbers; the inset reaches the kernel as one of those numbers
// and is 0 for a plain flange.
const bool kinds_made = [] {
    std::vector<std::string> names(kParamNames, kParamNames + kParams);
    hf::register_kind({kFlange, names, 1, 2, 2, true, build_flange, flange_numbers});
    hf::register_kind({kInsetFlange, names, 1, 2, 2, true, build_flange, flange_numbers});
    return true;
}();

// A copy of a flange keeps its data, on the copy's body with its face, edge
// and extent edges mapped as its references are, and its sheet-metal record
// (forming factor, allowance formula).
void copy_row(tag_t from, tag_t to, const std::function<tag_t(tag_t)>& map_object) {
    // A source without a row has nothing to copy, and the new feature gets neither row nor
    // sheet-metal record.
    const FLANGE_pdata_t* kept = rows().find(from);
    if (!kept) return;
    FLANGE_pdata_t d = *kept;
    // The body is read from the copy's own record, which must therefore exist before this runs.
    d.body = hf::find(to)->body;
    d.face = map_object(d.face);
    d.edge = map_object(d.edge);
    // 0 stands for no reference edge and is kept without mapping.
    for (unsigned int& e : d.extent_edge)
        if (e != 0) e = map_object(e);
    rows()[to] = d;
    host::sheetmetal::copy_record(from, to);
}
const bool copied = (hf::register_data_beside(kFlange, copy_row), hf::register_data_beside(kInsetFlange, copy_row), true);

// The sheet-metal record's side: a flange with a body follows its forming
// factor and its bend-allowance formula at the next update.
bool flange_has_body(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return is_flange_kind(r) && r->body != 0;
}
void flange_reform(tag_t feature, double factor) {
    // Replaces the record's numbers, the first of which flange_numbers reads as the forming
    // factor. Logging the feature for update is what brings the new factor into the body.
    hf::detail::edit(feature)->numbers = {factor};
    UPDATE_log_object_to_update(feature);
}
int flange_formula(tag_t feature, const char* formula) {
    // The formula is rewritten with this feature's expression names before it becomes the
    // Allowance expression. The code of set_allowance is handed back.
    const hf::Record& r = *hf::find(feature);
    return host::sheetmetal::set_allowance(r.exps.at(kAllowance), allowance_for(r, formula));
}
const bool hooks_made = (host::sheetmetal::register_bodies({flange_has_body, flange_reform, flange_formula}), true);

}  // namespace

extern "C" {

// Gives neutral starting data: texts of "0.0" and both sides of kind 1. It does not pass the check
// yet, since length, angle and radius must be above 0.
void FLANGE_initialize_pdata(FLANGE_pdata_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the flange data");
    *data = FLANGE_pdata_t{};
    for (int i = 0; i < 3; ++i) {
        put(data->value[i], "0.0");
        put(data->inset_text[i], "0.0");
    }
    for (int s = 0; s < 2; ++s) {
        data->side_kind[s] = 1;
        put(data->side_pair[s][0], "0.0");
        put(data->side_pair[s][1], "0.0");
        for (int i = 0; i < 3; ++i) put(data->side_triple[s][i], "0.0");
        put(data->side_single[s], "0.0");
    }
}

// Places the flange on an edge of a face. Both refusals come before the data is touched.
int FLANGE_set_orientation_length_width(FLANGE_pdata_t* data, unsigned int face, unsigned int edge) {
    auto call = HOST_ENTRY(data, face, edge);
    call.need(data, "the flange data");
    const int f = ES_solid_ask_fermalith_tag(face), e = ES_solid_ask_fermalith_tag(edge);
    if (f == 0 || e == 0) return 875288;
    if (!PX_zr_edge_is_on_face(e, f)) return FLANGE_ERR_EDGE_NOT_ON_FACE;
    data->face = face;
    data->edge = edge;
    data->body = ES_solid_ask_body(face);
    // The flange starts out as wide as the edge, at offset 0: an edge of 80 gives width 80. The
    // length is also kept as the limit for check(). Extents given as texts still take precedence
    // over these numbers.
    data->extent_value[0] = data->edge_length = FLANGE_edge_ask_length(edge);
    data->extent_value[1] = 0;
    data->extent_edge[0] = data->extent_edge[1] = 0;
    return 0;
}

// Hands out the codes in an SM_alloc array, or a count of 0 and null when the data passes.
void FLANGE_check_pdata(const FLANGE_pdata_t* data, int* count, int** codes) {
    auto call = HOST_ENTRY(data, count, codes);
    call.need(data, "the flange data");
    call.need(count, "the count output");
    call.need(codes, "the codes output");
    const std::vector<int> found = check(*data);
    *count = static_cast<int>(found.size());
    *codes = nullptr;
    if (found.empty()) return;
    *codes = static_cast<int*>(SM_alloc(found.size() * sizeof(int)));
    std::memcpy(*codes, found.data(), found.size() * sizeof(int));
}

int FLANGE_create_frec(const FLANGE_pdata_t* data, unsigned int* feature) {
    auto call = HOST_ENTRY(data, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the flange data");
    call.need(feature, "the feature output");
    *feature = 0;
    const std::vector<int> refused = check(*data);
    if (!refused.empty()) return refused[0];
    double thickness = 0;
    // The thickness is measured on the face rather than taken from the caller, and becomes the
    // Thickness expression's formula.
    if (int code = SMDF_infer_thickness(data->face, &thickness)) return code;
    const tag_t part = part_of(data->body);
    std::vector<std::string> f = formulas_of(*data, thickness);
    // The new expressions have no names yet, so the first allowance is written with the bracketed
    // formulas themselves. It is replaced by one using the names once the feature exists.
    std::string texts[3] = {par(f[kRadius].c_str()), par(f[kThickness].c_str()), par(f[kAngle].c_str())};
    f[kAllowance] = allowance_of(FLANGE_DEFAULT_BAF, texts);
    // Taken before the feature is made, so that a failure in the steps after create_built can
    // remove the feature and its expressions together.
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    const char* kind = data->inset ? kInsetFlange : kFlange;
    // The 1.0 is the starting forming factor. Face and edge must stay in this order for
    // build_flange.
    if (int code = hf::create_built(part, kind, f, {1.0}, {data->face, data->edge}, data->body, FEAT_SIGN_NEW, &made))
        return code;
    std::string text;
    // Failures are caught here instead of leaving the routine, because the model has to be
    // restored before the code is returned.
    const int code = host::caught(
        [&] {
            const hf::Record& r = *hf::find(made);
            if (int c = host::expr::edit(r.exps.at(kAllowance), allowance_for(r, FLANGE_DEFAULT_BAF)))
                call.fail(c, "the flange's allowance does not evaluate");
            host::sheetmetal::adopt_flange(made, FLANGE_DEFAULT_BAF);
            // The row makes the feature a flange for the other routines, as need_flange refuses
            // one without it.
            rows()[made] = *data;
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    *feature = made;
    return 0;
}

void FLANGE_populate_pdata(unsigned int feature, FLANGE_pdata_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the flange data");
    *data = need_flange(call, feature);
    // The body is the feature's own (a part file keeps no body tag).
    data->body = hf::find(feature)->body;
}

int FLANGE_edit_feature_parms(unsigned int feature, const FLANGE_pdata_t* data) {
    auto call = HOST_ENTRY(feature, data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the flange data");
    // Copied by value, as the feature's row is overwritten at the end. From the caller's data,
    // body, face, edge and inset flag are ignored, while the edge length and extent edges are
    // taken over; filling the data with FLANGE_populate_pdata first keeps those right.
    const FLANGE_pdata_t old = need_flange(call, feature);
    FLANGE_pdata_t d = *data;
    // The place is the feature's own.
    d.body = hf::find(feature)->body;
    d.face = old.face;
    d.edge = old.edge;
    d.inset = old.inset;
    const std::vector<int> refused = check(d);
    if (!refused.empty()) return refused[0];
    const hf::Record& r = *hf::find(feature);
    // The thickness comes from the present expression and is not measured again. Thickness and
    // Allowance are absent from the loop below, so an edit leaves their formulas alone.
    const std::vector<std::string> f = formulas_of(d, host::expr::value(r.exps.at(kThickness)));
    const host::ModelSnapshot before = host::snapshot_model();
    for (int i : {kLength, kAngle, kRadius, kStart, kEnd, kInset}) {
        const tag_t exp = hf::find(feature)->exps.at(i);
        // An expression whose formula is unchanged is skipped, so changing just the length edits
        // one expression.
        if (host::expr::find(exp)->formula == f[i]) continue;
        if (int code = host::expr::edit(exp, f[i])) {
            // Undoes the expressions already edited in earlier turns, so a refused edit changes
            // nothing.
            host::restore_model(before);
            return code;
        }
    }
    // Stored only after every expression took its formula, which keeps the row and the expressions
    // in agreement.
    rows()[feature] = d;
    return 0;
}

// Answers 1 for the plain kind only; an inset flange gives 0 here and 1 from the next routine.
int FLANGE_is_a_flange_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kFlange && rows().find(feature) ? 1 : 0;
}

int INSTFLNG_is_a_inset_flange_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kInsetFlange && rows().find(feature) ? 1 : 0;
}

// Sets the reference edge of the width (which 0) or the offset (which 1); an edge of 0 removes it.
int FLANGE_set_extent_edge(unsigned int feature, int which, unsigned int edge) {
    auto call = HOST_ENTRY(feature, which, edge);
    int status;
    if (call.status(status)) return status;
    need_flange(call, feature);
    if (which != 0 && which != 1) return HOST_ERR_BAD_ARGUMENT;
    if (edge != 0) {
        const int e = ES_solid_ask_fermalith_tag(edge);
        int cls = 0;
        // The class is asked only for an object with a kernel entity; otherwise cls stays 0 and is
        // compared as such.
        if (e != 0) ZQ_ENTITY_ask_class(e, &cls);
        if (cls != ZQ_CLASS_EDGE) return 875288;
    }
    FLANGE_pdata_t& d = rows()[feature];
    // The stored value becomes the extent's value now, so that the extent
    // reads back as the flange's own once the reference edge is gone.
    double v = 0;
    if (d.extent_given[which] && value_of(part_of(hf::find(feature)->body), d.extent[which], &v))
        d.extent_value[which] = v;
    d.extent_edge[which] = edge;
    return 0;
}

// An object without a kernel entity raises an error rather than giving a length of 0, which
// check() would take as no limit.
double FLANGE_edge_ask_length(unsigned int edge) {
    auto call = HOST_ENTRY(edge);
    const int e = ES_solid_ask_fermalith_tag(edge);
    if (e == 0) call.fail(KERNEL_ERR_NO_ENTITY, "object %u is no edge of the kernel", edge);
    double length = 0;
    ZQ_EDGE_ask_length(e, &length);
    return length;
}

int SMDF_infer_thickness(unsigned int face, double* thickness) {
    auto call = HOST_ENTRY(face, thickness);
    int status;
    if (call.status(status)) return status;
    call.need(thickness, "the thickness output");
    const int f = ES_solid_ask_fermalith_tag(face);
    if (f == 0) return 875288;
    // A kernel failure is turned into a returned code, which FLANGE_create_frec passes on to its
    // caller.
    return host::caught([&] { ZQ_FACE_ask_sheet_thickness(f, thickness); });
}

}  // extern "C"

// ---- part-file section "FLNG": the flange data ------------------------------
//
// Payload: rows (part_file::write_rows), one per flange: the data's bytes
// with its object tags cleared, then the face, the edge and the two extent
// reference edges as objects (fields::put_object).
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;

void write_flanges(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> flanges;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) flanges.push_back(f);
    pf::write_rows(out, ctx, flanges, [&](pf::Writer& row, tag_t t) {
        const FLANGE_pdata_t& kept = *rows().find(t);
        // The tags are cleared in a copy, so the live row keeps its own. Tags inside the raw bytes
        // would mean nothing in another session.
        FLANGE_pdata_t d = kept;
        d.body = d.face = d.edge = 0;
        d.extent_edge[0] = d.extent_edge[1] = 0;
        // The bytes are the struct as it lies in memory, so a change to FLANGE_pdata_t changes the
        // file format; the reader refuses rows of another size.
        row.str(std::string(reinterpret_cast<const char*>(&d), sizeof d));
        // The face, the edge and the extents' reference edges by their
        // numbers in the file; one not written with the part reads back 0.
        for (unsigned int o : {kept.face, kept.edge, kept.extent_edge[0], kept.extent_edge[1]})
            fl::put_object(row, ctx, o);
    });
}

void read_flanges(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected first and stored after the whole section is read, so a format error part
    // way leaves the table as it was.
    std::vector<std::pair<tag_t, FLANGE_pdata_t>> read;
    pf::read_rows(in, ctx, {"flange row", 1, false}, [&](tag_t t, pf::Reader& row) {
        const std::string bytes = row.str();
        if (bytes.size() != sizeof(FLANGE_pdata_t)) throw pf::FormatError("a flange row of the wrong size");
        FLANGE_pdata_t d;
        std::memcpy(&d, bytes.data(), sizeof d);
        if (!fits(d.attribute)) throw pf::FormatError("a flange row holds a text without its end");
        // Rows written before the objects were kept end with the bytes.
        if (!row.done()) {
            d.face = fl::get_object(row, ctx, "a flange");
            d.edge = fl::get_object(row, ctx, "a flange");
            for (unsigned int& e : d.extent_edge) e = fl::get_object(row, ctx, "a flange");
        }
        read.emplace_back(t, d);
    });
    for (auto& [t, d] : read) {
        // The body was saved as 0 and comes from the feature's record. It stays 0 when the record
        // is missing or has no body.
        const hf::Record* r = hf::find(t);
        if (r && r->body) d.body = r->body;
        rows()[t] = d;
    }
}

const bool section_registered = (pf::register_section({{'F', 'L', 'N', 'G'}, write_flanges, read_flanges}), true);

}  // namespace

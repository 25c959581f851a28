// Styled blends of the modelling library (host/apps/modeling/stybld/stybld.h):
// the data, the feature's row, its build through the kernel and its part-file
// section.
#include "host/apps/modeling/stybld/stybld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/trimcurve/trim_curves.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/styled_blend.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kept_law.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

namespace {

using tag_t = unsigned int;
namespace hf = host::feature;
namespace hp = host::profiles;
namespace pf = host::part_file;
namespace fl = host::part_file::fields;

// The one spelling that registration, creation and is_styled_blend share; a record of another kind
// is never taken for a styled blend, whatever row it has.
constexpr const char* kKind = "STYLED_BLEND";
constexpr int kFormulas = 6;  // the texts of both laws
// 2 for the size of the first face set and the form, 2 x 3 for the laws and 2 x 6 for the shapes
// make 20. The blocks that prepare appends must add up to this, since kernel_numbers_of takes what
// follows as string points.
constexpr int kOwnNumbers = 20;    // the feature's numbers before its strings
constexpr int kStringPoints = 65;  // the points that follow a setback string
// 65 points leave 64 gaps, so at the limit of 32 curves there are still two gaps for each curve.
constexpr int kStringCurves = (kStringPoints - 1) / 2;
// Two strings of 65 points with three coordinates are 390 numbers, 410 with the feature's own.
// build refuses a record of another size, so a change of either constant also turns away records
// made with the old one.
constexpr int kNumbers = kOwnNumbers + 6 * kStringPoints;  // numbers_of
constexpr int kEaseStations = 16;

// What the feature keeps of the data it was made from (its faces and law
// texts are the record's references and expressions).
struct Row {
    // The form: 0 measures the setbacks from a string on each side, 1 takes them from the laws.
    int type = 0;
    std::array<unsigned char, 2> faces_flag{};
    std::array<STYBLD_shape_t, 2> shape{};
    std::array<double, 2> tolerance{};
    unsigned char flag_a = 0, flag_b = 0, flag_c = 0;
    std::array<int, 6> option{};
    std::array<int, 2> law_type{};
    std::array<double, 2> law_value_4{}, law_value_5{};
    int no_fourth_string = 1;
    double value_a = 0, value_b = 0;
    // Indexed by position in the reference table: 1 and 2 are the setback strings of the first and
    // second side, while prepare refuses data with entities at 0 or 3.
    std::array<hp::Strings, STYBLD_POSITIONS> strings;
    std::array<std::vector<tag_t>, 2> faces;  // the objects as given
};

// The table is made at the first call and never deleted, so it does not depend on the order in
// which static objects are set up or torn down.
host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("styled blends");
    return *t;
}

// Both the record and the row must be there. The callers rely on this when they use the results of
// hf::find and rows().find without testing them for null.
bool is_styled_blend(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kKind && rows().find(feature);
}

// ---- the setbacks along the chain -------------------------------------------

// The law's factor of the way from its first to its second value at t
// (types 1 and 3).
double ease(double t, double steepest, double share) {
    // Keeps both divisors below away from zero: a steepest place of 0 or 100 percent is taken as 1
    // or 99.
    const double c = std::clamp(steepest, 0.01, 0.99);
    // Two parabolas that meet at t = c, where both give c and both have slope 2; the slope is 0 at
    // the two ends. g runs from 0 to 1, so the first and last setbacks are met exactly.
    const double g = t <= c ? t * t / c : 1 - (1 - t) * (1 - t) / (1 - c);
    // share mixes the straight way (0) with the eased one (1). With c = 0.5, share = 0.5 and t =
    // 0.25, g is 0.125 and the factor 0.125 + 0.0625 = 0.1875.
    return (1 - share) * t + share * g;
}

// A side's setback law: its type, the values of its three texts, value 4
// and value 5 (percent).
struct Law {
    int type = 0;
    // In the order of the texts: start, end, middle. The middle comes last although it lies
    // between the other two along the chain, and type 2 alone reads it.
    double v[3]{};
    double value_4 = 0, value_5 = 50;
    // The setback at t, which runs from 0 to 1 along the chain. A type other than 1, 2 and 3 is
    // constant at the first value; form 0 relies on this by leaving the type at 0.
    double at(double t) const {
        switch (type) {
            case 1: return v[0] + (v[1] - v[0]) * t;
            // Two straight pieces that meet at the middle value. With values 10, 20 (end) and 30
            // (middle) and value 5 at 40, c is 0.4: t = 0.2 gives 10 + 20 x 0.5 = 20, and t = 0.7
            // gives 30 - 10 x 0.5 = 25.
            case 2: {
                const double c = value_5 / 100;
                return t <= c ? v[0] + (v[2] - v[0]) * t / c : v[2] + (v[1] - v[2]) * (t - c) / (1 - c);
            }
            case 3: return v[0] + (v[1] - v[0]) * ease(t, value_5 / 100, value_4 / 100);
            default: return v[0];
        }
    }
};

// The places t of the stations: kEaseStations + 1 evenly spread, and the
// middle of each law of type 2 or 3 (else the middle of the chain, which
// the kernel takes once). Their count never changes, so an edit changes the
// numbers of the kernel's step in place.
std::vector<double> stations_of(const Law (&laws)[2]) {
    // 17 even places and one for each law make 19. The laws' places come last, so the list is not
    // in rising order of t. Without them the corner of a type 2 law could fall between two
    // stations and be cut off.
    std::vector<double> ts;
    for (int i = 0; i <= kEaseStations; ++i) ts.push_back(static_cast<double>(i) / kEaseStations);
    for (const Law& l : laws)
        ts.push_back(l.type == 2 || l.type == 3 ? std::clamp(l.value_5 / 100, 0.0, 1.0) : 0.5);
    return ts;
}

// A shape's allowance added to the setback.
double allowance(const STYBLD_shape_t& s) {
    // Value 1 of the shape (value[0]) is left out on purpose: in form 0 it reaches the kernel
    // through the side's first expression. For type 2 with values 10, 3 and 4 the allowance is 7.
    switch (s.type) {
        case 1:
        case 3: return s.value[1];
        case 2: return s.value[1] + s.value[2];
        default: return 0;
    }
}

// The record's fixed numbers:
//   0 the size of the first face set, 1 the form,
//   2..4 and 5..7 each law's type, value 4 and value 5,
//   8..13 and 14..19 each shape's type and values 1 to 5,
//   then form 0's setback strings 1 and 2, kStringPoints points (x y z)
//   each, as they lay when the blend was given them (form 1: 0).
STYBLD_shape_t shape_of(const std::vector<double>& n, int side) {
    STYBLD_shape_t s{};
    // Side 0 starts at 8 and side 1 at 14, the type first and its five values after it. prepare
    // writes the shapes in this order.
    const std::size_t at = 8 + 6 * static_cast<std::size_t>(side);
    s.type = static_cast<int>(n[at]);
    for (int i = 0; i < 5; ++i) s.value[i] = n[at + 1 + static_cast<std::size_t>(i)];
    return s;
}

// The kernel's numbers for the values of the feature's expressions (the
// laws' texts, three a side).
std::vector<double> kernel_numbers_of(const hf::Record& r, const std::vector<double>& v) {
    const std::vector<double>& n = r.numbers;
    const int form = static_cast<int>(n[1]);
    Law laws[2];
    STYBLD_shape_t shapes[2];
    for (int s = 0; s < 2; ++s) {
        shapes[s] = shape_of(n, s);
        // Form 0: text 1 is the shape's first value, the setback beyond the
        // side's string (the kernel adds the string's distance from the
        // edge); form 1: the law.
        Law& l = laws[s];
        for (int i = 0; i < 3; ++i) l.v[i] = v[3 * static_cast<std::size_t>(s) + static_cast<std::size_t>(i)];
        // In form 0 the law numbers of the record are passed over, so the setback is the first
        // value all along the chain even if the data named another law type.
        if (form == 1) {
            l.type = static_cast<int>(n[2 + 3 * static_cast<std::size_t>(s)]);
            l.value_4 = n[3 + 3 * static_cast<std::size_t>(s)];
            l.value_5 = n[4 + 3 * static_cast<std::size_t>(s)];
        }
    }
    std::vector<double> out;
    // Only types 2 and 3 use value 5 of the shape, a percentage passed as a fraction; -1 marks a
    // side without it.
    for (const STYBLD_shape_t& s : shapes) out.push_back(s.type == 2 || s.type == 3 ? s.value[4] / 100 : -1);
    // Only type 3 uses value 4; for the other types the neutral 0.5 holds the place, so the
    // numbers after it do not shift.
    for (const STYBLD_shape_t& s : shapes) out.push_back(s.type == 3 ? s.value[3] / 100 : 0.5);
    const std::vector<double> ts = stations_of(laws);
    out.push_back(static_cast<double>(ts.size()));
    for (double t : ts) {
        out.push_back(t);
        // The allowance is the same at every station: it moves the whole law outward and does not
        // change its form.
        for (int s = 0; s < 2; ++s) out.push_back(laws[s].at(t) + allowance(shapes[s]));
    }
    // From here on comes the tail that kernel_numbers leaves out and strings_to_kernel sends: this
    // mark, the point count and the points. Both find its start by counting back 2 + 390 from the
    // end, so a number added after this line must be counted there too.
    out.push_back(form == 0 ? 1 : 0);
    out.push_back(kStringPoints);
    out.insert(out.end(), n.begin() + kOwnNumbers, n.end());
    return out;
}

// Makes the kernel step from the record and the values of its expressions alone. It never looks at
// the row, which is why STYBLD_create_frec can add the row after the feature is built.
void build(const host::Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the styled blend's body is gone");
    if (r.numbers.size() != kNumbers) call.fail(FEAT_ERR_BAD_PARAMETERS, "a styled blend of %zu numbers", r.numbers.size());
    const int n_first = static_cast<int>(r.numbers[0]);
    const int n_all = static_cast<int>(r.refs.size());
    // Both sets lie in one list of references, the first set in front, and numbers[0] is where
    // they part: 2 of 5 references leave 3 for the second side. At least one must remain on each
    // side of the cut.
    if (n_first < 1 || n_first >= n_all) call.fail(FEAT_ERR_BAD_PARAMETERS, "the face sets of a styled blend are empty");
    const std::vector<double> numbers = kernel_numbers_of(r, v);
    ZQ_BODY_styled_blend(body, n_first, r.refs.data(), n_all - n_first, r.refs.data() + n_first,
                         static_cast<int>(numbers.size()), numbers.data());
    int steps = 0;
    ZQ_BODY_ask_step_count(body, &steps);
    // The new step is the body's last, and steps count from 0. strings_to_kernel finds the step
    // again by this index.
    r.step = steps - 1;
}

// The numbers an update changes: all but the strings, which only an edit
// changes (strings_to_kernel), in one call.
std::vector<std::pair<int, double>> kernel_numbers(const hf::Record& r, const std::vector<double>& v) {
    std::vector<std::pair<int, double>> out{{0, r.numbers[0]}};
    const std::vector<double> numbers = kernel_numbers_of(r, v);
    const std::size_t own = numbers.size() - 2 - 6 * static_cast<std::size_t>(kStringPoints);
    for (std::size_t i = 0; i < own; ++i) out.emplace_back(static_cast<int>(i) + 1, numbers[i]);
    return out;
}

// Gives the feature's step the strings of its numbers.
void strings_to_kernel(const hf::Record& r) {
    // Zeros will do for the expression values, as only the tail is sent on and it does not depend
    // on them. There must still be six, since kernel_numbers_of reads that many.
    const std::vector<double> numbers = kernel_numbers_of(r, std::vector<double>(kFormulas, 0.0));
    const std::size_t own = numbers.size() - 2 - 6 * static_cast<std::size_t>(kStringPoints);
    ZQ_BODY_styled_blend_strings(host::kernel::entity_of(r.body), r.step, static_cast<int>(numbers.size() - own),
                                 numbers.data() + own);
}

// Runs while static objects are set up, so the kind is known before main. The six names fix the
// order of the expressions: formulas in prepare, exps in STYBLD_read_parms and v in
// kernel_numbers_of all follow it.
const bool kind_registered = [] {
    hf::register_kind({kKind,
                       {"Setback 1", "Setback 1 End", "Setback 1 Middle", "Setback 2", "Setback 2 End",
                        "Setback 2 Middle"},
                       kNumbers,
                       2,
                       1000000,
                       true,
                       build,
                       kernel_numbers});
    return true;
}();

// ---- data and rows -----------------------------------------------------------

// A text of at most 255 characters, else null.
const char* bounded(const char* text) {
    // The search stops at the end of the slot, so a text without a terminator is refused and not
    // read past its array. The answer points into the data and is no copy.
    return std::memchr(text, '\0', STYBLD_TEXT_CHARS) ? text : nullptr;
}

// All that a creation or an edit needs, checked and gathered before the feature is touched.
// formulas holds six texts, numbers the record's 410, and refs both face sets in order.
struct Prepared {
    Row row;
    std::vector<std::string> formulas;
    std::vector<double> numbers;
    std::vector<tag_t> refs;
    tag_t body = 0, part = 0;
};

// Copies one position of the table. The objects of its strings lie one after another in a single
// list, and per_string says how many belong to each: counts 2 and 3 mean objects 0 to 1 and 2 to
// 4.
hp::Strings strings_at(const host::Call& call, int table, int position) {
    CMP_strings_t s{};
    CMP_RT_to_string(table, position, &s);
    hp::Strings out;
    int at = 0;
    for (int i = 0; i < s.count; ++i) {
        out.per_string.push_back(s.per_string[i]);
        // A table that gives no directions counts as 1 for each string, so dir always has as many
        // entries as per_string.
        out.dir.push_back(s.dir ? s.dir[i] : 1);
        for (int j = 0; j < s.per_string[i]; ++j) out.objects.push_back(s.objects[at + j]);
        at += s.per_string[i];
    }
    // The arrays are this function's to release, once their contents are copied.
    SM_free(s.per_string);
    SM_free(s.dir);
    SM_free(s.objects);
    (void)call;
    return out;
}

// Checks the data and turns it into record numbers, references and formulas without changing the
// data or a feature, so a refusal here leaves an edited blend as it was. The lines after each
// check take it that fail does not return.
Prepared prepare(const host::Call& call, const STYBLD_data_t& d) {
    const auto fail = [&](int code, const char* why) { call.fail(code, "the styled blend cannot be made: %s", why); };
    if (d.type != 0 && d.type != 1) fail(FEAT_ERR_BAD_PARAMETERS, "its type is neither 0 nor 1");
    for (int s = 0; s < 2; ++s)
        if (d.n_faces[s] < 1 || !d.faces[s]) fail(FEAT_ERR_BAD_PARAMETERS, "a face set is empty");
    if (d.datum_second) fail(FEAT_ERR_BAD_PARAMETERS, "a blend to a datum plane is not built");
    // The members that give the blend no shape take their defaults only.
    bool others = std::any_of(std::begin(d.option), std::end(d.option), [](int o) { return o != 0; });
    others = others || d.flag_a != 1 || d.flag_b || d.faces_flag[0] || d.faces_flag[1];
    // Form 0 accepts these three and keeps them in the row for reading back; they are not among
    // the record's numbers and do not reach the kernel.
    others = others || (d.type == 1 && (d.flag_c || d.value_a != 0 || d.value_b != 0));
    if (d.refs)
        for (int position : {0, 3}) others = others || CMP_RT_ask_rm_entities(d.refs, position) > 0;
    if (others) fail(FEAT_ERR_BAD_PARAMETERS, "a string 0 or 3, an option, a flag or value a or b is not built");
    Prepared p;
    const tag_t first = d.faces[0][0];
    if (!host::objects::is_alive(first) || !ES_solid_is_a_face(first)) fail(FEAT_ERR_BAD_REFERENCE, "no face");
    // The first face decides the body, and through it the part. The loop below holds the faces of
    // both sets to that body, since the kernel step works on one body only.
    p.body = ES_solid_ask_body(first);
    p.part = host::objects::require(p.body).part;
    Row& row = p.row;
    for (int s = 0; s < 2; ++s) {
        row.faces[s] = hf::copy_in(d.n_faces[s], d.faces[s]);
        for (tag_t f : row.faces[s])
            if (!host::objects::is_alive(f) || !ES_solid_is_a_face(f) || ES_solid_ask_body(f) != p.body)
                fail(FEAT_ERR_BAD_REFERENCE, "an object is no face of the body");
        // First side, then second: numbers[0] below holds the size of the first set, and build
        // divides the references by it.
        p.refs.insert(p.refs.end(), row.faces[s].begin(), row.faces[s].end());
    }
    row.type = d.type;
    row.faces_flag = {d.faces_flag[0], d.faces_flag[1]};
    row.shape = {d.shape[0], d.shape[1]};
    row.tolerance = {d.tolerance[0], d.tolerance[1]};
    row.flag_a = d.flag_a;
    row.flag_b = d.flag_b;
    row.flag_c = d.flag_c;
    std::copy(std::begin(d.option), std::end(d.option), row.option.begin());
    row.no_fourth_string = d.no_fourth_string;
    row.value_a = d.value_a;
    row.value_b = d.value_b;
    if (d.refs)
        for (int i = 0; i < STYBLD_POSITIONS; ++i) row.strings[i] = strings_at(call, d.refs, i);
    // From here the order of appending is the record's fixed layout: these 2, the laws' 6, the
    // shapes' 12, then the points. shape_of and kernel_numbers_of read by index, so a number put
    // in between would shift the meaning of the rest.
    p.numbers = {static_cast<double>(d.n_faces[0]), static_cast<double>(d.type)};
    for (int s = 0; s < 2; ++s) {
        const STYBLD_law_t& law = d.law[s];
        row.law_type[s] = law.type;
        row.law_value_4[s] = law.value_4;
        row.law_value_5[s] = law.value_5;
        p.numbers.insert(p.numbers.end(), {static_cast<double>(law.type), law.value_4, law.value_5});
        for (int i = 0; i < 3; ++i) {
            const char* text = bounded(law.text[i]);
            if (!text) fail(FEAT_ERR_BAD_PARAMETERS, "a law text is longer than 255 characters");
            std::string formula = text;
            // The law's own texts are not used in form 0. A side whose shape has first value 12
            // gets the formulas for 12, 0 and 0, so the setback is still an expression that can be
            // edited in the part.
            if (d.type == 0) {
                // Form 0: the setback beyond the string is the shape's
                // first value.
                formula = "0";
                if (i == 0) {
                    char value[EXP_VALUE_CHARS];
                    EXP_format_value(d.shape[s].value[0], value);
                    formula = value;
                }
            } else if (formula.empty()) {
                // An empty text would be no expression, so it stands for 0.
                formula = "0";
            }
            p.formulas.push_back(formula);
        }
    }
    for (int s = 0; s < 2; ++s) {
        p.numbers.push_back(d.shape[s].type);
        for (double v : d.shape[s].value) p.numbers.push_back(v);
    }
    // Form 0: each side's string must lie on its faces.
    for (int s = 0; s < 2; ++s) {
        // Form 1 keeps these zeros: the record has the same size in both forms, so an edit may
        // change from one to the other.
        std::vector<double> points(3 * kStringPoints, 0.0);
        if (d.type == 0) {
            // Side 0 reads position 1 and side 1 position 2. Data without a reference table has no
            // objects here and is refused in form 0. Several strings at one position are taken
            // together as one run of curves.
            const std::vector<tag_t>& objects = row.strings[static_cast<std::size_t>(s) + 1].objects;
            if (objects.empty()) fail(FEAT_ERR_BAD_PARAMETERS, "form 0 takes a setback string on each side");
            if (objects.size() > static_cast<std::size_t>(kStringCurves))
                fail(FEAT_ERR_BAD_PARAMETERS, "a setback string holds too many curves");
            std::vector<int> faces;
            for (tag_t f : row.faces[static_cast<std::size_t>(s)]) faces.push_back(host::kernel::entity_of(f));
            int on = 0;
            // Samples the curves into the points. The result tells three cases apart: below 0 the
            // curves do not join, 0 they leave the faces, above 0 the points can be used. Both
            // sides are tested with the first tolerance.
            ZQ_BODY_styled_blend_string(static_cast<int>(objects.size()), objects.data(), static_cast<int>(faces.size()),
                                        faces.data(), d.tolerance[0], kStringPoints, points.data(), &on);
            if (on < 0) fail(FEAT_ERR_BAD_PARAMETERS, "a setback string does not run end to end");
            if (on == 0) fail(FEAT_ERR_BAD_PARAMETERS, "a setback string leaves its side's faces");
        }
        p.numbers.insert(p.numbers.end(), points.begin(), points.end());
    }
    // One pass at the end covers the laws, the shapes and the sampled points, and in form 0 also
    // the setback, which is the shape's first value as well as a formula.
    for (double v : p.numbers)
        if (!std::isfinite(v)) fail(FEAT_ERR_BAD_PARAMETERS, "a value is no number");
    return p;
}

// Cuts a text too long for its slot and always ends it with a terminator, so that bounded accepts
// what was put here.
void put_text(char* slot, const std::string& text) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(STYBLD_TEXT_CHARS - 1));
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
}

// Answers "0" when the expression gives no text, so a caller always has a valid formula. The text
// is copied before its array is released.
std::string formula_of(tag_t exp) {
    char* f = nullptr;
    if (EXP_ask_exp_str_of_exp(exp, &f) != 0 || !f) return "0";
    std::string out = f;
    SM_free(f);
    return out;
}

// The data's strings go to the reference table.
void put_strings(const host::Call& call, int table, int position, const hp::Strings& s) {
    // Leaves the position as it is, so a caller that fills a used table must empty the position
    // first, as STYBLD_read_parms does.
    if (s.objects.empty()) return;
    CMP_strings_t c{};
    c.count = static_cast<int>(s.per_string.size());
    // The table's struct takes pointers to non-const data, so it is given copies and the feature's
    // row cannot be changed through it.
    std::vector<int> per = s.per_string, dir = s.dir;
    std::vector<tag_t> objects = s.objects;
    c.per_string = per.data();
    c.dir = dir.data();
    c.objects = objects.data();
    const double tolerances[2] = {srfc1_[0], srfc1_[1]};
    CMP_RT_from_string(&c, tolerances, 0, position, table);
    (void)call;
}

}  // namespace

extern "C" {

void STYBLD__init_data(STYBLD_data_t* data, int mode) {
    auto call = HOST_ENTRY(data, mode);
    call.need(data, "the styled blend data");
    // Whatever pointers the data held are overwritten, not released: data that was filled before
    // must go through STYBLD__clean_data first.
    std::memset(data, 0, sizeof *data);
    // In another mode refs stays 0. Such data can describe a form 1 blend, but form 0 needs the
    // table for its strings.
    if (mode == 1) CMP_RT_init(STYBLD_POSITIONS, &data->refs);
    for (STYBLD_shape_t& s : data->shape) {
        s.value[0] = 10.0;
        s.value[3] = s.value[4] = 50.0;
    }
    for (STYBLD_law_t& l : data->law) {
        for (auto& t : l.text) std::strcpy(t, "10.0");
        l.value_4 = l.value_5 = 50.0;
    }
    data->tolerance[0] = srfc1_[0];
    data->tolerance[1] = srfc1_[1];
    // The value that prepare demands; data left at 0 here would be refused.
    data->flag_a = 1;
    data->no_fourth_string = 1;
}

void STYBLD__clean_data(STYBLD_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the styled blend data");
    // Every release is tried, each pointer cleared whether its release
    // failed or not; the first failure is raised once all are done.
    std::exception_ptr failed;
    const auto attempt = [&failed](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    // The pointer is cleared before its array is released, so even a failed release leaves no
    // pointer to it in the data.
    for (unsigned int*& f : data->faces) attempt([&f] { SM_free(std::exchange(f, nullptr)); });
    data->n_faces[0] = data->n_faces[1] = 0;
    if (data->refs) attempt([data] { CMP_RT_free(std::exchange(data->refs, 0)); });
    if (failed) std::rethrow_exception(failed);
}

int STYBLD_is_a(unsigned int object) {
    HOST_ENTRY(object);
    return is_styled_blend(object) ? 1 : 0;
}

int STYBLD_create_frec(STYBLD_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the styled blend data");
    // Cleared first and set only at the very end, so after a failure the data names no feature.
    data->frec = 0;
    return hf::caught([&] {
        if (data->action != STYBLD_CREATE) call.fail(FEAT_ERR_BAD_PARAMETERS, "the data is not marked as a creation");
        Prepared p = prepare(call, *data);
        tag_t made = 0;
        if (int code = hf::create_built(p.part, kKind, p.formulas, p.numbers, p.refs, p.body, FEAT_SIGN_NEW, &made))
            call.fail(code, "the styled blend cannot be made");
        // The row can only be stored once the tag exists. From this line on is_styled_blend
        // answers true for the feature.
        rows()[made] = std::move(p.row);
        data->frec = made;
    });
}

int STYBLD_edit_frec(STYBLD_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the styled blend data");
    return hf::caught([&] {
        if (data->action != STYBLD_EDIT) call.fail(FEAT_ERR_BAD_PARAMETERS, "the data is not marked as an edit");
        const tag_t feature = data->frec;
        if (!is_styled_blend(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no styled blend", feature);
        const hf::Record& r = *hf::find(feature);
        // Comes before the first change, so bad data is refused while expressions, numbers and row
        // are still the old ones.
        Prepared p = prepare(call, *data);
        if (static_cast<int>(r.exps.size()) != kFormulas)
            call.fail(FEAT_ERR_BAD_PARAMETERS, "the styled blend's expressions are not its own");
        const tag_t part = host::objects::require(feature).part;
        // A copy of the tags, so the loop does not depend on the record's own list while the
        // expressions are being edited.
        const std::vector<tag_t> exps = r.exps;
        for (int i = 0; i < kFormulas; ++i)
            if (int st = EXP_edit_exp(part, exps[static_cast<std::size_t>(i)], p.formulas[static_cast<std::size_t>(i)].c_str()))
                call.fail(st, "a law text of the styled blend is no expression");
        if (int st = FEAT_redefine(feature, static_cast<int>(p.refs.size()), p.refs.data(),
                                   static_cast<int>(p.numbers.size()), p.numbers.data()))
            call.fail(st, "the styled blend cannot take the new values");
        rows()[feature] = std::move(p.row);
        // The update sends only what kernel_numbers gives, without the strings, so a changed
        // string would not reach the kernel step otherwise. It must follow FEAT_redefine, whose
        // numbers it reads, and come before the update that makes the step again. The record is
        // looked up afresh for that reason.
        strings_to_kernel(*hf::find(feature));
        UPDATE_log_object_to_update(feature);
        hf::update();
    });
}

// Fills the data from the row and the current expressions. The data must have been initialized, as
// its old face arrays are released here. action is left alone: a caller that goes on to
// STYBLD_edit_frec has to set it.
int STYBLD_read_parms(STYBLD_data_t* data, unsigned int feature) {
    auto call = HOST_ENTRY(data, feature);
    call.need(data, "the styled blend data");
    return hf::caught([&] {
        if (!is_styled_blend(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no styled blend", feature);
        const hf::Record& r = *hf::find(feature);
        const Row& row = *rows().find(feature);
        data->type = row.type;
        for (int s = 0; s < 2; ++s) {
            // The faces the feature works on now, else those it was given.
            std::vector<tag_t> faces = row.faces[s];
            SM_free(data->faces[s]);
            // The data owns this new array; STYBLD__clean_data releases it.
            data->faces[s] = hf::copy_out(faces);
            data->n_faces[s] = static_cast<int>(faces.size());
            data->faces_flag[s] = row.faces_flag[s];
            data->shape[s] = row.shape[s];
            STYBLD_law_t& law = data->law[s];
            law.type = row.law_type[s];
            law.value_4 = row.law_value_4[s];
            law.value_5 = row.law_value_5[s];
            for (int i = 0; i < 3; ++i) {
                const std::size_t at = 3 * static_cast<std::size_t>(s) + static_cast<std::size_t>(i);
                const std::string f = at < r.exps.size() ? formula_of(r.exps[at]) : std::string("0");
                // Form 0 gives empty texts, since its expressions hold the shape's setback and not
                // a law.
                put_text(law.text[i], row.type == 1 ? f : std::string());
            }
            if (row.type == 0 && static_cast<std::size_t>(3 * s) < r.exps.size()) {
                double v = 0;
                // The expression may have been edited since the blend was made, so its value goes
                // before the one in the row, which stays if the expression cannot be evaluated.
                if (EXP_ask_value_of_exp(r.exps[3 * static_cast<std::size_t>(s)], &v) == 0) data->shape[s].value[0] = v;
            }
        }
        data->datum_second = 0;
        data->tolerance[0] = row.tolerance[0];
        data->tolerance[1] = row.tolerance[1];
        data->flag_a = row.flag_a;
        data->flag_b = row.flag_b;
        data->flag_c = row.flag_c;
        std::copy(row.option.begin(), row.option.end(), std::begin(data->option));
        data->no_fourth_string = row.no_fourth_string;
        data->value_a = row.value_a;
        data->value_b = row.value_b;
        if (!data->refs) CMP_RT_init(STYBLD_POSITIONS, &data->refs);
        for (int i = 0; i < STYBLD_POSITIONS; ++i) {
            const CMP_strings_t empty{};
            const double tolerances[2] = {srfc1_[0], srfc1_[1]};
            // Empties the position first: put_strings does nothing for a row without strings
            // there, and the strings of a blend read earlier into the same data would remain.
            CMP_RT_from_string(&empty, tolerances, 0, i, data->refs);
            put_strings(call, data->refs, i, row.strings[static_cast<std::size_t>(i)]);
        }
        data->frec = feature;
    });
}

}  // extern "C"

// ---- part files: section "STBL" ----------------------------------------------

namespace {

constexpr const char* kWhat = "styled blend";

// The count, then a pair of 4-byte numbers for each string (its size and direction), then the
// objects of all strings in one list. get_strings_row reads the same order.
void put_strings_row(pf::Writer& out, const pf::SaveContext& ctx, const hp::Strings& s) {
    out.u32(static_cast<std::uint32_t>(s.per_string.size()));
    for (std::size_t i = 0; i < s.per_string.size(); ++i) {
        out.i32(s.per_string[i]);
        out.i32(i < s.dir.size() ? s.dir[i] : 1);
    }
    fl::put_objects(out, ctx, s.objects);
}

hp::Strings get_strings_row(pf::Reader& in, const pf::LoadContext& ctx) {
    hp::Strings s;
    const std::uint32_t n = in.u32();
    // A string takes 8 bytes, so with 20 bytes left at most 2 can follow. A damaged count is
    // refused before the loop starts to fill the lists.
    if (n > in.left() / 8) throw pf::FormatError("a styled blend's strings are longer than the row");
    // 64 bits wide, so that the sum of many large counts cannot overflow and happen to match.
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        s.per_string.push_back(in.i32());
        s.dir.push_back(in.i32());
        if (s.per_string.back() < 0) throw pf::FormatError("a styled blend's string of fewer than no objects");
        sum += s.per_string.back();
    }
    s.objects = fl::get_objects(in, ctx, kWhat);
    // put_strings hands the counts and the objects to the table together, so counts that add up to
    // more would point past the end of the list.
    if (static_cast<std::int64_t>(s.objects.size()) != sum)
        throw pf::FormatError("a styled blend's strings do not add up to their objects");
    return s;
}

// Writes the rows of this part's styled blends. The strings go out as their curves and edges, not
// as sampled points. The order of the fields is the format: read_rows must take them in the same
// order and widths.
void write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> blends;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (is_styled_blend(f)) blends.push_back(f);
    pf::write_rows(out, ctx, blends, [&](pf::Writer& row, tag_t t) {
        const Row& r = *rows().find(t);
        row.i32(r.type);
        for (int s = 0; s < 2; ++s) {
            fl::put_objects(row, ctx, r.faces[static_cast<std::size_t>(s)]);
            row.u8(r.faces_flag[static_cast<std::size_t>(s)]);
            row.i32(r.shape[static_cast<std::size_t>(s)].type);
            for (double v : r.shape[static_cast<std::size_t>(s)].value) row.f64(v);
            row.i32(r.law_type[static_cast<std::size_t>(s)]);
            row.f64(r.law_value_4[static_cast<std::size_t>(s)]);
            row.f64(r.law_value_5[static_cast<std::size_t>(s)]);
            row.f64(r.tolerance[static_cast<std::size_t>(s)]);
        }
        for (unsigned char f : {r.flag_a, r.flag_b, r.flag_c}) row.u8(f);
        for (int o : r.option) row.i32(o);
        row.i32(r.no_fourth_string);
        row.f64(r.value_a);
        row.f64(r.value_b);
        for (const hp::Strings& s : r.strings) put_strings_row(row, ctx, s);
    });
}

void read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and enter the table only after the whole section has been read, so a
    // format error halfway leaves the table unchanged.
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"styled blend row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a styled blend row of an object that is no feature");
        Row r;
        r.type = row.i32();
        if (r.type != 0 && r.type != 1) throw pf::FormatError("a styled blend's type is neither 0 nor 1");
        for (std::size_t s = 0; s < 2; ++s) {
            r.faces[s] = fl::get_objects(row, ctx, kWhat);
            r.faces_flag[s] = row.u8();
            r.shape[s].type = row.i32();
            for (double& v : r.shape[s].value) v = row.f64();
            r.law_type[s] = row.i32();
            r.law_value_4[s] = row.f64();
            r.law_value_5[s] = row.f64();
            r.tolerance[s] = row.f64();
            // The types of shapes and laws run from 0 to 3; a number beyond that shows a damaged
            // row, and it is refused before the row is used.
            if (r.shape[s].type < 0 || r.shape[s].type > 3 || r.law_type[s] < 0 || r.law_type[s] > 3)
                throw pf::FormatError("a styled blend's shape or law type is not one it can have");
        }
        for (unsigned char* f : {&r.flag_a, &r.flag_b, &r.flag_c}) *f = row.u8();
        for (int& o : r.option) o = row.i32();
        r.no_fourth_string = row.i32();
        r.value_a = row.f64();
        r.value_b = row.f64();
        for (hp::Strings& s : r.strings) s = get_strings_row(row, ctx);
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// The comma makes the registration run while static objects are set up; the value true only gives
// the constant something to hold.
const bool section_registered = (pf::register_section({{'S', 'T', 'B', 'L'}, write_rows, read_rows}), true);
// A styled blend keeps the strings of curves and edges it runs along,
// which a copy's references do not name one for one: it is not copied.
const bool not_copied = (hf::register_data_beside(kKind, nullptr), true);

}  // namespace

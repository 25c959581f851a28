// Definitions of free-form features and extrusions (freeform_defs.h).
#include "host/apps/modeling/freeform/freeform_defs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <array>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/sheets.h"
#include "host/apps/modeling/sweep/sweep_rows.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

namespace hf = host::feature;
namespace ff = host::freeform;
using tag_t = unsigned int;
using Strings = ff::Strings;

// String sets are numbered from 1 in the calls and from 0 in the arrays, and this highest set
// number doubles as the array size. Slots 0 to 4 hold the first set, the second, the single one
// and the two sets of method curves, in the order that create_skin lists them.
constexpr int kSets = SKIN_SET_SECOND_METHOD;

// What a skin feature keeps beside its feature record. The row holds expression tags, not formulas
// or numbers, so an edit of an expression shows without touching the row. create_skin and the part
// file reader both check that the counts of each set add up to its objects, and the code that
// walks the strings relies on that.
struct SkinRow {
    int kind = 0;
    std::array<Strings, kSets> sets;       // by SKIN_SET_* - 1
    std::array<bool, kSets> present{};     // the feature has the set
    std::array<int, SKIN_N_PARAMS> params{};
    std::vector<tag_t> values;             // expressions
    // The third of these is the last expression made for a skin, and skin_of_exps recognises the
    // feature by it.
    std::array<tag_t, 3> record{};         // expressions
    unsigned char options = 0;
    int alignment = 0;
    int storage = 0;
    // With storage below 2 create_skin pads this to one slot per boundary, 0 where a boundary has
    // no face. Otherwise it is a packed list that numf divides: counts 2, 0, 1, 0 give the first
    // boundary two references and the third boundary one.
    std::vector<unsigned int> frefs;
    std::array<int, SKIN_N_BOUNDARIES> numf{};
    std::array<int, SKIN_N_BOUNDARIES> continuity{};
    // Not written to the part file, so a row read back starts with this empty.
    std::vector<double> built_from;        // the strings' geometry when built
};

// Unlike the faces of the other rows, the sheet is kept as the tag of the body itself, and a
// reconstruct call may put another sheet in its place.
struct ThickenRow {
    tag_t bref = 0;
    std::array<tag_t, 2> offsets{};  // expressions
};

// An extrusion made by create_extrusion. In a profile entry one member is set and the other is 0:
// an edge is kept by its edge reference, other objects by their own tag.
struct ExtrusionRow {
    int method = 0;
    std::vector<SWEEP_gref_t> profile;
    tag_t taper = 0;                    // expressions, 0 where none
    std::array<tag_t, 2> limits{}, offsets{};
    bool region_set = false;
    std::array<double, 3> region{}, direction{};
    int sign = 0;
    std::array<unsigned int, 2> trim{};  // face references
    // The address of the block that SWEEP__ask_ap gave out, 0 while none is out. Here it is used
    // for comparison, not to reach the block.
    std::uintptr_t hung = 0;             // the analysed block hung on it
};

// The tables are allocated once and not destroyed, so code that runs late at exit does not meet a
// destroyed table.
host::TagTable<SkinRow>& skins() {
    static auto* const t = new host::TagTable<SkinRow>("skin definitions");
    return *t;
}
host::TagTable<ThickenRow>& thickens() {
    static auto* const t = new host::TagTable<ThickenRow>("thicken definitions");
    return *t;
}
host::TagTable<ExtrusionRow>& extrusions() {
    static auto* const t = new host::TagTable<ExtrusionRow>("extrusion definitions");
    return *t;
}
// Calls the three accessors during static initialisation, so the tables are made then and not at
// the first feature.
const bool registered = (skins(), thickens(), extrusions(), true);

// A failed step of a creation: its code.
struct Refused {
    // Thrown inside the fill function of create_with, which catches it, restores the model and
    // returns the code. Thrown elsewhere it would not be turned into a return code.
    int code;
};

// A range test, so it holds only while the skin kinds are numbered without gaps from
// SKIN_KIND_SWEEP up to SKIN_KIND_BPLANE.
bool fits_kind(int kind) { return kind >= SKIN_KIND_SWEEP && kind <= SKIN_KIND_BPLANE; }

// No face (0) is allowed and stays 0, while an object that is not a face refuses the whole
// creation. Call it only under create_with, because of the throw.
unsigned int fref_of(tag_t face) {
    if (face == 0) return 0;
    if (!ES_solid_is_a_face(face)) throw Refused{FEAT_ERR_BAD_PARAMETERS};
    return FREF_ask_fref_of_face(face);
}

// Makes a plain record of the type whose parameters are the expressions
// that `fill` makes (through exp_of) while it keeps its row; nothing is
// left when a step is refused.
int create_with(tag_t part, const char* type, tag_t* feature,
                const std::function<void(tag_t, const std::function<tag_t(const std::string&)>&)>& fill) {
    if (feature) *feature = 0;
    const host::objects::Object* p = host::objects::find(part);
    if (!p || p->cls != OM_CLASS_PART) return FEAT_ERR_NOT_A_PART;
    // Taken before the feature and its expressions are made, so that restoring it removes whatever
    // the steps up to a refusal had added.
    const host::ModelSnapshot before = host::snapshot_model();
    std::vector<tag_t> exps;
    const auto exp_of = [&](const std::string& formula) {
        tag_t e = 0;
        if (int code = host::expr::create_system(part, formula, &e)) throw Refused{code};
        // The order of the calls is kept and becomes the order of the feature's expression list.
        // For skins that order carries meaning, see skin_of_exps.
        exps.push_back(e);
        return e;
    };
    try {
        const tag_t t = hf::create(part, type);
        fill(t, exp_of);
        // The list is stored after fill has run, since only then is it complete; fill itself
        // cannot rely on the feature's expressions being set.
        hf::detail::edit(t)->exps = exps;
        if (feature) *feature = t;
        return 0;
    } catch (const Refused& r) {
        host::restore_model(before);
        return r.code;
    }
}

// The feature's row in the table, or a raise.
template <class Row>
const Row& row_of(const host::Call& call, host::TagTable<Row>& table, tag_t feature, const char* sort) {
    // The tests go from general to particular, so a dead tag, an object that is no feature and a
    // feature of another sort are each reported as what they are.
    call.live(feature);
    if (!hf::find(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    const Row* r = table.find(feature);
    if (!r) call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no %s", feature, sort);
    return *r;
}

const SkinRow& skin_of(const host::Call& call, tag_t feature) { return row_of(call, skins(), feature, "skin feature"); }

// Takes the set number counted from 1. A set that the feature does not have is no error: its slot
// holds no strings, so the callers see zero counts.
const Strings& set_of(const host::Call& call, const SkinRow& r, int set) {
    if (set < 1 || set > kSets) call.fail(HOST_ERR_BAD_ARGUMENT, "string set %d", set);
    return r.sets[set - 1];
}

// Null stands for a parameter the extrusion does not have, which keeps it apart from one whose
// formula is "0". A text that is returned belongs to the caller, who releases it with SM_free.
char* formula_copy(tag_t exp) {
    if (exp == 0) return nullptr;
    const host::expr::Expression* e = host::expr::find(exp);
    return e ? SM_string_copy(e->formula.c_str()) : nullptr;
}

// Releases the block with its five texts. It also serves for a half-filled block, whose texts not
// reached yet are still null.
void free_ap(SWEEP_ap_t* ap) {
    for (char* t : {ap->taper, ap->limits[0], ap->limits[1], ap->offsets[0], ap->offsets[1]}) SM_free(t);
    SM_free(ap);
}

// ---- the part file ------------------------------------------------------------
// Section "SKND", a row per skin feature: i32 kind; per string set a u8
// (1: the feature has it), u32 string count, per string i32 objects and
// i32 direction, and the objects (curves and edges); the parameter
// integers; the method value and record expressions; u8 options, i32
// alignment, i32 face storage; the faces (objects, 0 for none), four face
// counts and four continuities. A skin feature whose expressions or
// string objects did not go into the file goes without its row.

namespace pf = host::part_file;
namespace fields = host::part_file::fields;

// A tag of 0 counts as not written, so one empty slot among the needed objects is enough to leave
// the row out. An empty list passes.
bool all_written(const pf::SaveContext& ctx, const std::vector<tag_t>& objects) {
    return std::all_of(objects.begin(), objects.end(),
                       [&](tag_t o) { return o != 0 && ctx.index(o) != fields::kNotSaved; });
}

void write_skins(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const SkinRow* r = skins().find(f);
        if (!r || !hf::find(f)) return;
        // Gathers what the row cannot do without: the expressions and the string objects. The
        // faces are not among them, so a face that is not saved does not cost the feature its row.
        std::vector<tag_t> needed(r->values.begin(), r->values.end());
        needed.insert(needed.end(), r->record.begin(), r->record.end());
        for (const Strings& s : r->sets) needed.insert(needed.end(), s.objects.begin(), s.objects.end());
        if (!all_written(ctx, needed)) return;
        row.i32(r->kind);
        for (int i = 0; i < kSets; ++i) {
            const Strings& s = r->sets[i];
            row.u8(r->present[i] ? 1 : 0);
            row.u32(static_cast<std::uint32_t>(s.per_string.size()));
            for (std::size_t j = 0; j < s.per_string.size(); ++j) {
                row.i32(s.per_string[j]);
                row.i32(s.dir[j]);
            }
            fields::put_objects(row, ctx, s.objects);
        }
        for (int p : r->params) row.i32(p);
        fields::put_objects(row, ctx, r->values);
        for (tag_t e : r->record) fields::put_object(row, ctx, e);
        row.u8(r->options);
        row.i32(r->alignment);
        row.i32(r->storage);
        std::vector<tag_t> faces;
        // References are turned back into face objects for the file, and read_skins makes
        // references of them again from the loaded faces. An empty slot stays 0, which keeps the
        // positions by boundary.
        for (unsigned int ref : r->frefs) faces.push_back(ref ? FREF_ask_face_of_fref(ref) : 0);
        fields::put_objects(row, ctx, faces);
        for (int n : r->numf) row.i32(n);
        for (int c : r->continuity) row.i32(c);
    });
}

void read_skins(pf::Reader& in, pf::LoadContext& ctx) {
    constexpr const char* kWhat = "a skin definition";
    // Rows are collected here and put in the table after the last one is read, so a format error
    // in a later row leaves the table without the earlier ones.
    std::vector<std::pair<tag_t, SkinRow>> made;
    // Checks that a loaded tag really is an expression, because the row's later users hand these
    // tags straight to the expression calls.
    const auto expression = [&](tag_t e) {
        const host::objects::Object* o = host::objects::find(e);
        if (!o || o->cls != OM_CLASS_EXPRESSION) throw pf::FormatError("a skin definition names no expression");
        return e;
    };
    pf::read_rows(in, ctx, {kWhat, 4, false}, [&](tag_t f, pf::Reader& row) {
        SkinRow r;
        r.kind = row.i32();
        if (!fits_kind(r.kind)) throw pf::FormatError("a skin definition of no skin kind");
        for (int i = 0; i < kSets; ++i) {
            Strings& s = r.sets[i];
            r.present[i] = row.u8() != 0;
            const std::uint32_t n = fields::get_count(row, 8, kWhat);
            int total = 0;
            for (std::uint32_t j = 0; j < n; ++j) {
                s.per_string.push_back(row.i32());
                s.dir.push_back(row.i32());
                // Must be tested per string, since the sum alone can hide it: counts of 4 and -1
                // add up to 3 and would agree with three objects.
                if (s.per_string.back() < 0) throw pf::FormatError("a skin string with a negative count");
                total += s.per_string.back();
            }
            s.objects = fields::get_objects(row, ctx, kWhat);
            // Strings are cut out of the object list by running totals, so counts of 2 and 1 need
            // exactly three objects. With fewer, SKIN_edit_strings_no_update would copy past the
            // end of the list. A 0 among the objects is refused as well.
            if (static_cast<std::size_t>(total) != s.objects.size() ||
                std::find(s.objects.begin(), s.objects.end(), 0u) != s.objects.end())
                throw pf::FormatError("a skin string's objects disagree with its counts");
        }
        for (int& p : r.params) p = row.i32();
        for (tag_t e : fields::get_objects(row, ctx, kWhat)) r.values.push_back(expression(e));
        for (tag_t& e : r.record) e = expression(fields::get_object(row, ctx, kWhat));
        r.options = row.u8();
        r.alignment = row.i32();
        r.storage = row.i32();
        for (tag_t face : fields::get_objects(row, ctx, kWhat))
            r.frefs.push_back(face ? static_cast<unsigned int>(host::kernel::entity_of(face)) : 0u);
        for (int& n : r.numf) n = row.i32();
        for (int& c : r.continuity) c = row.i32();
        made.emplace_back(f, std::move(r));
    });
    for (auto& [f, r] : made) skins()[f] = std::move(r);
}

// Registers the section during static initialisation. The order of fields in the writer and in the
// reader must be changed together, as the rows carry no field names.
const bool section_registered = (pf::register_section({{'S', 'K', 'N', 'D'}, write_skins, read_skins}), true);

}  // namespace

namespace host::freeform {

// Three kinds share the type "SKIN", so the kind cannot be had from the feature's type. That is
// why the row keeps it.
const char* type_of_skin(int kind) {
    switch (kind) {
    case SKIN_KIND_CURVE_MESH: return "THRU_CURVE_MESH";
    case SKIN_KIND_THRU_CURVES: return "THRU_CURVE";
    case SKIN_KIND_SWEEP:
    case SKIN_KIND_RULED:
    case SKIN_KIND_BPLANE: return "SKIN";
    default: return "";
    }
}

int create_skin(tag_t part, const SkinDefinition& d, tag_t* feature) {
    if (feature) *feature = 0;
    if (!fits_kind(d.kind)) return FEAT_ERR_BAD_PARAMETERS;
    const int boundaries = std::accumulate(d.faces_per_boundary.begin(), d.faces_per_boundary.end(), 0);
    // Below storage 2 the faces are one per boundary at most and the counts are not compared. From
    // 2 on no count may be negative and their sum must match the list: counts 2, 0, 1, 0 go with
    // exactly three faces. This is settled before a model snapshot is taken.
    if (d.face_storage < 2 ? d.faces.size() > SKIN_N_BOUNDARIES
                           : std::any_of(d.faces_per_boundary.begin(), d.faces_per_boundary.end(),
                                         [](int n) { return n < 0; }) ||
                                 static_cast<std::size_t>(boundaries) != d.faces.size())
        return FEAT_ERR_BAD_PARAMETERS;
    return create_with(part, type_of_skin(d.kind), feature, [&](tag_t t, const auto& exp_of) {
        SkinRow r;
        r.kind = d.kind;
        // The order must follow the set numbers, as the index becomes the slot. The first two sets
        // are taken as present even when they are empty, the other three only when the definition
        // gives them.
        const std::array<const Strings*, kSets> sets = {&d.first, &d.second, d.single ? &*d.single : nullptr,
                                                        d.method_curves[0] ? &*d.method_curves[0] : nullptr,
                                                        d.method_curves[1] ? &*d.method_curves[1] : nullptr};
        for (int i = 0; i < kSets; ++i) {
            if (!sets[i]) continue;
            const Strings& s = *sets[i];
            const int total = std::accumulate(s.per_string.begin(), s.per_string.end(), 0);
            // Each string needs a direction, and the counts must account for all objects of the
            // set. A mismatch is refused here, after the feature was made, so it is create_with
            // that takes the feature away again.
            if (s.dir.size() != s.per_string.size() || static_cast<std::size_t>(total) != s.objects.size())
                throw Refused{FEAT_ERR_BAD_PARAMETERS};
            r.sets[i] = s;
            r.present[i] = true;
        }
        r.params = d.params;
        for (const std::string& v : d.values) r.values.push_back(exp_of(v));
        // These must stay the last expressions made. With two values the list is value, value,
        // record 0, record 1, record 2, and skin_of_exps looks for record 2 at its end.
        for (int i = 0; i < 3; ++i) r.record[i] = exp_of(d.record[i]);
        r.options = d.options;
        r.alignment = d.alignment;
        r.storage = d.face_storage;
        for (tag_t f : d.faces) r.frefs.push_back(fref_of(f));
        // Fills up to one slot per boundary, so that a position names its boundary even when the
        // definition gives fewer faces.
        if (r.storage < 2) r.frefs.resize(SKIN_N_BOUNDARIES, 0);
        r.numf = d.faces_per_boundary;
        r.continuity = d.continuity;
        skins()[t] = std::move(r);
    });
}

int create_thicken(tag_t part, const ThickenDefinition& d, tag_t* feature) {
    if (feature) *feature = 0;
    if (!ES_solid_is_a_sheet_body(d.sheet)) return FEAT_ERR_BAD_PARAMETERS;
    return create_with(part, kThickenType, feature, [&](tag_t t, const auto& exp_of) {
        ThickenRow r;
        r.bref = d.sheet;  // a body is referred to by its body object
        // A braced list is evaluated from left to right, so the first offset's expression is made
        // before the second's.
        r.offsets = {exp_of(d.first_offset), exp_of(d.second_offset)};
        thickens()[t] = r;
    });
}

// Writes the row with expressions that exist already. It makes none and checks neither the sheet
// nor the tags, so the caller answers for them; an earlier row of the feature is replaced.
void restore_thicken(tag_t feature, tag_t sheet, tag_t first, tag_t second) {
    thickens()[feature] = ThickenRow{sheet, {first, second}};
}

int create_extrusion(tag_t part, const ExtrusionDefinition& d, tag_t* feature) {
    if (feature) *feature = 0;
    return create_with(part, kExtrusionType, feature, [&](tag_t t, const auto& exp_of) {
        ExtrusionRow r;
        r.method = d.method;
        for (tag_t o : d.profile) {
            // A dead object is refused before it is asked whether it is an edge.
            if (!objects::is_alive(o)) throw Refused{FEAT_ERR_BAD_PARAMETERS};
            if (ES_solid_is_a_edge(o)) r.profile.push_back({0, EREF_ask_eref_of_edge(o)});
            else r.profile.push_back({o, 0});
        }
        // A parameter left out gets no expression and is stored as 0, which SWEEP__ask_ap later
        // hands out as a null text. One given as "0" does get an expression.
        const auto optional_exp = [&](const std::optional<std::string>& f) { return f ? exp_of(*f) : 0u; };
        r.taper = optional_exp(d.taper);
        for (int i = 0; i < 2; ++i) {
            r.limits[i] = optional_exp(d.limits[i]);
            r.offsets[i] = optional_exp(d.offsets[i]);
            r.trim[i] = fref_of(d.trim_faces[i]);
        }
        r.region_set = d.region_set;
        r.region = d.region;
        r.direction = d.direction;
        r.sign = d.sign;
        extrusions()[t] = std::move(r);
    });
}

// Ties a finished body to its feature. A tag without a feature record is passed over in silence.
void attach_body(tag_t feature, tag_t body, tag_t tool, int step, int sign) {
    hf::Record* r = hf::detail::edit(feature);
    if (!r) return;
    r->body = body;
    r->tool = tool;
    r->step = step;
    r->sign = sign;
    // Comes last, so that the values are taken from the record with its new body, tool, step and
    // sign.
    r->built = hf::detail::values_of(*r);
}

std::optional<SkinDefinition> skin_definition(tag_t feature) {
    const SkinRow* r = is_skin(feature) ? skins().find(feature) : nullptr;
    if (!r) return std::nullopt;
    SkinDefinition d;
    d.kind = r->kind;
    d.first = r->sets[0];
    d.second = r->sets[1];
    // Optional sets are given back only when the flag says so, because an empty set in the row
    // could mean either a missing set or one given without strings.
    if (r->present[2]) d.single = r->sets[2];
    for (int i = 0; i < 2; ++i)
        if (r->present[3 + i]) d.method_curves[i] = r->sets[3 + i];
    d.params = r->params;
    for (tag_t e : r->values) {
        const host::expr::Expression* x = host::expr::find(e);
        // An expression that is gone reads as "0" instead of being skipped, so that the values
        // after it keep their index.
        d.values.push_back(x ? x->formula : "0");
    }
    d.options = r->options;
    d.alignment = r->alignment;
    d.face_storage = r->storage;
    d.faces_per_boundary = r->numf;
    d.continuity = r->continuity;
    return d;
}

// Gives one number per value expression in the row's order, so an index here is the index of
// SKIN_ask_value_exp. A feature that is no skin gives an empty list.
std::vector<double> skin_values(tag_t feature) {
    std::vector<double> out;
    const SkinRow* r = is_skin(feature) ? skins().find(feature) : nullptr;
    if (!r) return out;
    for (tag_t e : r->values) {
        double v = 0;
        EXP_ask_value_of_exp(e, &v);
        out.push_back(v);
    }
    return out;
}

// Finds the skin that owns an expression list. Other features may use the same expression, so
// being a user is not enough: the last tag must also be the third record expression of the skin's
// row. A skin has at least its three record expressions, hence the early answer for shorter lists.
tag_t skin_of_exps(const std::vector<tag_t>& exps) {
    if (exps.size() < 3) return 0;
    const tag_t last = exps.back();
    for (tag_t t : hf::features_using(last))
        if (const SkinRow* r = skins().find(t); r && r->record[2] == last) return t;
    return 0;
}

std::vector<double> skin_built_from(tag_t feature) {
    const SkinRow* r = is_skin(feature) ? skins().find(feature) : nullptr;
    return r ? r->built_from : std::vector<double>{};
}

void set_skin_built_from(tag_t feature, std::vector<double> print) {
    // An equal print returns before the edit, so that the table is not touched when nothing
    // changed. The lookup needs no null test because is_skin has just found the row.
    if (!is_skin(feature) || skins().find(feature)->built_from == print) return;
    skins().edit(feature)->built_from = std::move(print);
}

// Both tests are needed: the row tells the sort, and the feature lookup rules out a row whose tag
// is no feature now.
bool is_skin(tag_t feature) { return hf::find(feature) && skins().find(feature); }
bool is_thicken(tag_t feature) { return hf::find(feature) && thickens().find(feature); }
bool is_extrusion(tag_t feature) { return hf::find(feature) && extrusions().find(feature); }
// Looks only at extrusions defined in this file. One that comes from the sweep code answers false
// here even while its block is out, since that mark is kept over there.
bool has_analysed_block(tag_t feature) {
    const ExtrusionRow* r = is_extrusion(feature) ? extrusions().find(feature) : nullptr;
    return r && r->hung != 0;
}

}  // namespace host::freeform

extern "C" {

int SKIN_ask_skin_kind(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    return skin_of(call, feature).kind;
}

// Call this before SKIN_fill_string_list: the two counts are the sizes its arrays need.
void SKIN_ask_string_size(unsigned int feature, int set, int* n_strings, int* n_objects) {
    auto call = HOST_ENTRY(feature, set, n_strings, n_objects);
    call.need(n_strings, "the string count");
    call.need(n_objects, "the object count");
    const Strings& s = set_of(call, skin_of(call, feature), set);
    *n_strings = static_cast<int>(s.per_string.size());
    *n_objects = static_cast<int>(s.objects.size());
}

// The list's count works both ways: on entry the number of strings that fit, on return the number
// written. The room for objects comes separately.
void SKIN_fill_string_list(unsigned int feature, int set, int room, CMP_strings_t* strings) {
    auto call = HOST_ENTRY(feature, set, room, strings);
    call.need(strings, "the string list");
    const Strings& s = set_of(call, skin_of(call, feature), set);
    const std::size_t n = s.per_string.size();
    // Both limits are tested before the first copy, so a list that is too small is left as it was.
    // Three strings of five objects in all need a count of at least 3 and a room of at least 5.
    if (strings->count < 0 || n > static_cast<std::size_t>(strings->count) || room < 0 ||
        s.objects.size() > static_cast<std::size_t>(room))
        call.fail(HOST_ERR_BAD_ARGUMENT, "%zu strings of %zu objects do not fit a list of %d strings and %d objects",
                  n, s.objects.size(), strings->count, room);
    // Null arrays are accepted for an empty set, as nothing is written through them then.
    if (n > 0) {
        call.need(strings->per_string, "the objects per string");
        call.need(strings->dir, "the directions");
    }
    if (!s.objects.empty()) call.need(strings->objects, "the objects");
    std::copy(s.per_string.begin(), s.per_string.end(), strings->per_string);
    std::copy(s.dir.begin(), s.dir.end(), strings->dir);
    std::copy(s.objects.begin(), s.objects.end(), strings->objects);
    strings->count = static_cast<int>(n);
}

void SKIN_ask_params(unsigned int feature, int params[SKIN_N_PARAMS]) {
    auto call = HOST_ENTRY(feature, params);
    call.need(params, "the parameters");
    const SkinRow& r = skin_of(call, feature);
    std::copy(r.params.begin(), r.params.end(), params);
}

unsigned int SKIN_ask_value_exp(unsigned int feature, int index) {
    auto call = HOST_ENTRY(feature, index);
    const SkinRow& r = skin_of(call, feature);
    // The index counts from 0, unlike the string set numbers, which count from 1.
    if (index < 0 || static_cast<std::size_t>(index) >= r.values.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "value %d of %zu", index, r.values.size());
    return r.values[index];
}

void SKIN_ask_record_exps(unsigned int feature, unsigned int exps[3]) {
    auto call = HOST_ENTRY(feature, exps);
    call.need(exps, "the expressions");
    const SkinRow& r = skin_of(call, feature);
    std::copy(r.record.begin(), r.record.end(), exps);
}

int SKIN_ask_options(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    return skin_of(call, feature).options;
}

int SKIN_ask_alignment_method(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    return skin_of(call, feature).alignment;
}

void SKIN_ask_faces(unsigned int feature, SKIN_faces_t* faces) {
    auto call = HOST_ENTRY(feature, faces);
    call.need(faces, "the face record");
    const SkinRow& r = skin_of(call, feature);
    // Filled as a local first and copied out at the end, so the caller's record stays unchanged if
    // a step before that raises.
    SKIN_faces_t out{};
    out.storage = r.storage;
    std::copy(r.numf.begin(), r.numf.end(), out.numf);
    std::copy(r.continuity.begin(), r.continuity.end(), out.continuity);
    out.n_refs = static_cast<int>(r.frefs.size());
    host::memory::Handout made;
    out.refs = made.tags(r.frefs);
    made.done();
    *faces = out;
}

unsigned int THICKEN_SHEET_ask_sheet_bref(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return row_of(call, thickens(), feature, "thickened sheet").bref;
}

int SKIN_ask_param_size(int kind) {
    HOST_ENTRY(kind);
    return kind >= SKIN_KIND_SWEEP && kind <= SKIN_KIND_BPLANE ? SKIN_N_PARAMS : 0;
}

void SKIN_ask_max_min_rows(int kind, const int params[SKIN_N_PARAMS], int* max_rows, int* min_rows) {
    auto call = HOST_ENTRY(kind, max_rows, min_rows);
    // The parameters matter for skins through curves alone: with params[1] at 2 the fewest rows
    // are one more than params[3], so 3 there asks for four. In the other cases two rows are the
    // minimum. The most is 150 for any kind.
    call.need(params, "the parameters");
    call.need(max_rows, "the most rows output");
    call.need(min_rows, "the fewest rows output");
    *max_rows = 150;
    *min_rows = kind == SKIN_KIND_THRU_CURVES && params[1] == 2 ? params[3] + 1 : 2;
}

// Changes one string of a set: action 0 inserts after string `index`, 1 removes that string and 2
// replaces it by the strings of the profile. The failure is 1 for arguments out of range, 2 for a
// profile that yields no strings and 3 when the new number of strings is not allowed; the set
// stays as it was in these cases.
void SKIN_edit_strings_no_update(unsigned int feature, const double tolerances[3], int action, int index, int profile,
                                 int set, int* failure) {
    auto call = HOST_ENTRY(feature, action, index, set);
    call.need(tolerances, "the tolerances");
    call.need(failure, "the failure output");
    *failure = 0;
    const SkinRow& r = skin_of(call, feature);
    const Strings& old = set_of(call, r, set);
    // Only the first two sets can be edited this way. A number outside all the sets has already
    // raised in set_of, so this answers for the remaining ones.
    if (set > 2 || action < 0 || action > 2) {
        *failure = 1;
        return;
    }
    const int n = static_cast<int>(old.per_string.size());
    // Strings count from 1. For an insertion 0 is valid too and means before the first string;
    // removing or replacing needs a string that exists.
    if (index < (action == 0 ? 0 : 1) || index > n) {
        *failure = 1;
        return;
    }
    Strings add;
    if (action != 1) {
        add = host::profiles::strings_of_cm(CMP_set_cm_from_cmp(profile, 0, 0, 0, tolerances[0], 0));
        if (add.per_string.empty()) {
            *failure = 2;
            return;
        }
    }
    // The set rebuilt string by string: those before the place, the new
    // ones, those after it.
    Strings made;
    // The offset of the current string's first object in the old list. It moves on for a dropped
    // string too, otherwise the next string would take the dropped one's objects.
    std::size_t at = 0;
    const auto copy = [&](int i) {
        made.per_string.push_back(old.per_string[i]);
        made.dir.push_back(old.dir[i]);
        made.objects.insert(made.objects.end(), old.objects.begin() + at, old.objects.begin() + at + old.per_string[i]);
    };
    // The place, counted from 0, where the new strings go. Inserting after string 2 gives 2, so
    // they land before the old third string. Replacing string 2 gives 1, so they land where it
    // stood, and the loop then leaves it out.
    const int before = action == 0 ? index : index - 1;
    for (int i = 0; i < n; ++i) {
        if (i == before) {
            made.per_string.insert(made.per_string.end(), add.per_string.begin(), add.per_string.end());
            made.dir.insert(made.dir.end(), add.dir.begin(), add.dir.end());
            made.objects.insert(made.objects.end(), add.objects.begin(), add.objects.end());
        }
        if (action == 0 || i != index - 1) copy(i);
        at += old.per_string[i];
    }
    // The loop stops before place n, so an insertion after the last string, or into an empty set,
    // is made here. Removing and replacing never get here with something to add, as their place is
    // at most n - 1.
    if (before == n) {
        made.per_string.insert(made.per_string.end(), add.per_string.begin(), add.per_string.end());
        made.dir.insert(made.dir.end(), add.dir.begin(), add.dir.end());
        made.objects.insert(made.objects.end(), add.objects.begin(), add.objects.end());
    }
    int most = 0, fewest = 0;
    SKIN_ask_max_min_rows(r.kind, r.params.data(), &most, &fewest);
    // A sweep needs one guide (three at most) and one section, a bounded
    // plane its outline: the rows' minimum is for the skins through
    // sections.
    if (r.kind == SKIN_KIND_BPLANE || r.kind == SKIN_KIND_SWEEP) fewest = 1;
    // Set 1 of a sweep holds its guides, so the general limit of 150 does not apply to it.
    if (r.kind == SKIN_KIND_SWEEP && set == 1) most = 3;
    const int count = static_cast<int>(made.per_string.size());
    if (count < fewest || count > most) {
        *failure = 3;
        return;
    }
    // The row is changed only once all tests have passed. The feature is then logged for an
    // update, which this function does not run itself.
    skins()[feature].sets[set - 1] = std::move(made);
    UPDATE_log_object_to_update(feature);
}

void THICKEN_SHEET_get_data(unsigned int feature, THICKEN_SHEET_rec_t* record) {
    auto call = HOST_ENTRY(feature, record);
    call.need(record, "the record");
    const ThickenRow& r = row_of(call, thickens(), feature, "thickened sheet");
    record->sheet = r.bref;
    char* slots[2] = {record->first_offset, record->second_offset};
    for (int i = 0; i < 2; ++i) {
        char* formula = nullptr;
        if (int code = EXP_ask_exp_str_of_exp(r.offsets[i], &formula)) call.fail(code, "offset %d has no formula", i);
        std::snprintf(slots[i], THICKEN_SHEET_TEXT, "%s", formula);
        SM_free(formula);
    }
    // These are constants, not stored data. 0 is also the one boolean type that
    // THICKEN_SHEET_reconstruct accepts, so a record read here passes that test when it is handed
    // back.
    record->boolean_type = 0;
    record->target = 0;
}

int THICKEN_SHEET_reconstruct(unsigned int feature, const THICKEN_SHEET_rec_t* record) {
    auto call = HOST_ENTRY(feature, record);
    int status;
    if (call.status(status)) return status;
    call.need(record, "the record");
    const ThickenRow& r = row_of(call, thickens(), feature, "thickened sheet");
    if (record->boolean_type != 0) return FEAT_ERR_BAD_PARAMETERS;
    if (!ES_solid_is_a_sheet_body(record->sheet)) return THICKEN_NOT_A_SHEET;
    const tag_t part = host::objects::require(feature).part;
    const char* slots[2] = {record->first_offset, record->second_offset};
    // Both texts are tried before either expression is edited, so a bad second offset does not
    // leave the first one changed.
    for (const char* slot : slots) {
        double v = 0;
        // The bounded length guards against a text without its end: a result of THICKEN_SHEET_TEXT
        // means no terminator in the slot, and such a text is refused before it is evaluated.
        const std::size_t n = strnlen(slot, THICKEN_SHEET_TEXT);
        if (n == 0 || n == THICKEN_SHEET_TEXT || EXP_ask_value_of_exp_str(part, slot, &v) != 0) return THICKEN_BAD_OFFSET;
    }
    // A copy, so that the offset tags used below do not depend on the table's row while
    // expressions and the row are being edited.
    const ThickenRow was = r;
    // A raise in one of these steps becomes the returned code. The sheet is switched only after
    // both offsets were accepted, and the update is logged last.
    const int code = hf::caught([&] {
        for (int i = 0; i < 2; ++i)
            if (int c = EXP_edit_exp(part, was.offsets[i], slots[i])) call.fail(c, "offset %d", i);
        thickens()[feature].bref = record->sheet;
        UPDATE_log_object_to_update(feature);
    });
    return code;
}

void THICKEN_SHEET_ask_offsets(unsigned int feature, unsigned int exps[2]) {
    auto call = HOST_ENTRY(feature, exps);
    call.need(exps, "the expressions");
    const ThickenRow& r = row_of(call, thickens(), feature, "thickened sheet");
    std::copy(r.offsets.begin(), r.offsets.end(), exps);
}

// Extrusions are the definitions of this file and the extrusion sweeps
// (host/apps/modeling/sweep/): the block and the profile read either.
int SWEEP_is_an_extruded_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    call.live(feature);
    return host::freeform::is_extrusion(feature) || host::sweep::extrusion_view(feature) ? 1 : 0;
}

SWEEP_ap_t* SWEEP__ask_ap(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    // The sweep code is asked only when this file has no row. If neither knows the feature, row_of
    // below raises the proper error; past that point exactly one of `sweep` and `r` is set.
    const std::optional<host::sweep::ExtrusionView> sweep =
        host::freeform::is_extrusion(feature) ? std::nullopt : host::sweep::extrusion_view(feature);
    const ExtrusionRow* r = sweep ? nullptr : &row_of(call, extrusions(), feature, "extrusion");
    // One block at a time may be out per extrusion. It has to go back through SWEEP__free_ap
    // before the next can be asked for.
    if ((r ? r->hung : sweep->hung) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "extrusion %u has its analysed parameters out already", feature);
    auto* ap = static_cast<SWEEP_ap_t*>(SM_alloc(sizeof(SWEEP_ap_t)));
    *ap = SWEEP_ap_t{};
    try {
        // Both sources are brought to one order: taper at 0, the limits at 1 and 2, the offsets at
        // 3 and 4. The loop below counts on these places.
        const std::array<tag_t, 5> exps =
            r ? std::array<tag_t, 5>{r->taper, r->limits[0], r->limits[1], r->offsets[0], r->offsets[1]} : sweep->exps;
        ap->method = r ? r->method : sweep->method;
        ap->sign = static_cast<unsigned char>(r ? r->sign : sweep->sign);
        ap->taper = formula_copy(exps[0]);
        for (int i = 0; i < 2; ++i) {
            ap->limits[i] = formula_copy(exps[1 + i]);
            ap->offsets[i] = formula_copy(exps[3 + i]);
            ap->trim_frefs[i] = r ? r->trim[i] : sweep->trim_refs[i];
        }
        ap->region.set = (r ? r->region_set : sweep->region_set) ? 1 : 0;
        const std::array<double, 3>& region = r ? r->region : sweep->region;
        const std::array<double, 3>& direction = r ? r->direction : sweep->direction;
        std::copy(region.begin(), region.end(), ap->region.point);
        std::copy(direction.begin(), direction.end(), ap->direction);
        // The block is hung on the feature as the last step. If a step before fails, the block is
        // freed and the feature carries no mark, so it can be asked again.
        if (r) extrusions().edit(feature)->hung = reinterpret_cast<std::uintptr_t>(ap);
        else host::sweep::set_hung(feature, reinterpret_cast<std::uintptr_t>(ap));
    } catch (...) {
        free_ap(ap);
        throw;
    }
    return ap;
}

void SWEEP__free_ap(unsigned int feature, SWEEP_ap_t* ap) {
    auto call = HOST_ENTRY(feature, ap);
    call.need(ap, "the analysed parameters");
    const std::optional<host::sweep::ExtrusionView> sweep =
        host::freeform::is_extrusion(feature) ? std::nullopt : host::sweep::extrusion_view(feature);
    const ExtrusionRow* r = sweep ? nullptr : &row_of(call, extrusions(), feature, "extrusion");
    // Only the address is compared, so a wrong block, or one already given back, is refused before
    // its contents are read or freed.
    if ((r ? r->hung : sweep->hung) != reinterpret_cast<std::uintptr_t>(ap))
        call.fail(HOST_ERR_BAD_BLOCK, "the block is not the one hung on extrusion %u", feature);
    // The mark is cleared first, so the feature does not keep the address of memory that has been
    // released.
    if (r) extrusions().edit(feature)->hung = 0;
    else host::sweep::set_hung(feature, 0);
    free_ap(ap);
}

void SWEEP_ask_profile_grefs(unsigned int feature, int* count, SWEEP_gref_t** grefs) {
    auto call = HOST_ENTRY(feature, count, grefs);
    call.need(count, "the count");
    call.need(grefs, "the objects");
    std::vector<SWEEP_gref_t> profile;
    // A feature that neither side knows also takes this branch, so that row_of raises the error
    // for it.
    if (host::freeform::is_extrusion(feature) || !host::sweep::extrusion_view(feature)) {
        profile = row_of(call, extrusions(), feature, "extrusion").profile;
    } else {
        const host::sweep::ExtrusionView view = *host::sweep::extrusion_view(feature);
        for (const auto& [object, eref] : view.profile) profile.push_back(SWEEP_gref_t{object, eref});
    }
    // An empty profile gives a count of 0 and a null pointer. Otherwise the array is a fresh copy
    // from SM_alloc that nothing here keeps hold of, so it is the caller's to release.
    SWEEP_gref_t* out = nullptr;
    if (!profile.empty()) {
        out = static_cast<SWEEP_gref_t*>(SM_alloc(profile.size() * sizeof(SWEEP_gref_t)));
        std::copy(profile.begin(), profile.end(), out);
    }
    *count = static_cast<int>(profile.size());
    *grefs = out;
}

}  // extern "C"

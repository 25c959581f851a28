// The host's skinning service (skinning.h).
#include "host/apps/modeling/freeform/skinning.h"
#include "host/apps/modeling/freeform/skin_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/model/feature/undo.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/through_curves.h"
#include "host/base/model.h"
#include "host/numeric/evc.h"
#include "host/base/services/objects.h"
#include <map>
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

// Turns lists of curves and edges into skin features. A constructor gathers strings, options and
// method values into a Making, and construct makes the kernel body first and then the feature that
// keeps the definition, putting the model back if a step fails. Strings come from numbered
// profiles or from raw lists, and both end as the same Strings form, which the kernel reads
// through a view. Beside the constructors stand small services: undo marks, string reordering,
// checks on strings, and a table of edge snapshots that create, ask and delete share. Failures
// leave an entry either as a returned code or as a raise through call.fail.
int simpsurf_[4] = {0, 0, 0, 0};

namespace {

namespace hp = host::profiles;
namespace ff = host::freeform;
using host::Call;
using tag_t = unsigned int;

// Profile 0 stands for a role that was not given and yields empty strings, so callers can pass an
// unused slot without a test of their own.
hp::Strings strings_of_profile(int profile) {
    if (profile == 0) return {};
    return hp::strings_of_cm(CMP_set_cm_from_cmp(profile, 0, 0, 0, 0.0, 0));
}

// The list is flat: one object array for all strings, cut by the count of each. With counts 2 and
// 3 the first string takes objects 0 and 1, `at` moves to 2, and the second takes objects 2 to 4.
// A missing array or a count of zero or less gives empty strings, not an error.
hp::Strings strings_of_list(const CMP_strings_t* s) {
    hp::Strings out;
    if (!s || s->count <= 0 || !s->per_string || !s->objects) return out;
    int at = 0;
    for (int i = 0; i < s->count; ++i) {
        out.per_string.push_back(s->per_string[i]);
        // A list without directions gets 1 for each string, so `dir` stays as long as
        // `per_string`; CMP_reorder_strings indexes both with the same number.
        out.dir.push_back(s->dir ? s->dir[i] : 1);
        out.objects.insert(out.objects.end(), s->objects + at, s->objects + at + s->per_string[i]);
        at += s->per_string[i];
    }
    return out;
}

// The result points into `s`, so callers keep the strings in a variable until the kernel call has
// returned.
ZQ_strings_t view(const hp::Strings& s) { return ff::strings_view(s); }

// What a constructor makes: the kind's body from its strings.
struct Making {
    // Serves twice: the body is made from it, and the feature keeps it so that the update can make
    // the body again from the same strings.
    ff::SkinDefinition definition;
    // Filled by the sweep alone, the orientation's three before the scaling's three, as law_of
    // reads them; the other kinds leave it empty.
    std::vector<double> values;  // the method values
    // Asks for a boolean only when it lies between FEAT_SIGN_UNITE and FEAT_SIGN_INTERSECT; even
    // then construct needs a current target and a solid body.
    int boolean_type = 0;
    // make_skin_body reads the option byte of the definition, not this field, so whoever sets one
    // must set the other.
    int solid = 0;
};

int made_body(const Making& m) { return ff::make_skin_body(m.definition, m.values); }

// Makes the body and the feature holding the definition; a failure leaves
// the model as it was and answers the code.
int construct(const Making& m, tag_t* result) {
    *result = 0;
    const tag_t part = host::parts::work_part();
    // Must be taken before the body is made, since the kernel call already changes the model that
    // a failure has to bring back.
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    tag_t feature = 0;
    // A raise inside the lambda comes out here as a code, which gives this function the chance to
    // restore the model before it answers.
    const int code = host::feature::caught(
        [&] {
            // The body comes before the feature, so strings the kernel refuses never get as far as
            // a feature.
            const int made = made_body(m);
            tag_t body = 0, tool = 0;
            pxlook_(&made, &body);
            int sign = FEAT_SIGN_NEW, step = 0;
            const tag_t target = BREF_ask_current_target(part);
            int type = 0;
            ZQ_BODY_ask_type(made, &type);
            // Without a target, or when the strings gave a sheet, the boolean is passed over
            // without an error and the skin keeps a body of its own with the sign FEAT_SIGN_NEW.
            if (m.boolean_type >= FEAT_SIGN_UNITE && m.boolean_type <= FEAT_SIGN_INTERSECT && target != 0 &&
                type == ZQ_BODY_SOLID) {
                const int t = ES_solid_ask_fermalith_tag(target);
                // The new body becomes the tool before `body` is switched to the target below; in
                // the other order its tag would be lost to attach_body.
                tool = body;
                ZQ_BODY_boolean(t, made, m.boolean_type);
                int steps = 0;
                ZQ_BODY_ask_step_count(t, &steps);
                body = target;
                sign = m.boolean_type;
                // The boolean just done is the target's last step and steps count from 0, so a
                // target that now has 4 steps gives step 3.
                step = steps - 1;
            }
            // A refused definition is raised rather than returned, so that it takes the same way
            // out as a kernel failure and the body made above is undone too.
            if (int c = ff::create_skin(part, m.definition, &feature)) host::Call("SKIN_create", nullptr).fail(c, "the definition is refused");
            ff::attach_body(feature, body, tool, step, sign);
            // Records what the strings are now. follow_strings compares against this print, and
            // without it the next update would see a change and make the body again for nothing.
            ff::set_skin_built_from(feature, ff::strings_print(m.definition));
        },
        &text);
    if (code != 0) {
        // `result` still holds the 0 set at the start, so after a failure the caller has no tag of
        // a feature that is gone.
        host::restore_model(before);
        return code;
    }
    *result = feature;
    return 0;
}

// Shared by the two constructors that take profiles already validated. Slots 0, 1 and 4 give the
// first, second and single strings; slots 2 and 3 are not read here.
Making making_of(int kind, int boolean_type, char* const texts[SKIN_N_TEXTS], const int ints[SKIN_N_INTS],
                 char* const align[SKIN_N_ALIGN], const int profiles[SKIN_N_PROFILES], int solid) {
    Making m;
    ff::SkinDefinition& d = m.definition;
    d.kind = kind;
    d.first = strings_of_profile(profiles[0]);
    d.second = strings_of_profile(profiles[1]);
    // Left unset, not empty, when there is no such profile, because strings_print tests whether
    // `single` is there.
    if (profiles[4] != 0) d.single = strings_of_profile(profiles[4]);
    std::copy(ints, ints + SKIN_N_INTS, d.params.begin());
    // The alignment is kept apart from the parameters as well, since law_of reads it from this
    // field and a sweep stores 0 in parameter 0.
    d.alignment = ints[0];
    // A null or empty text is stored as "0", so each record entry holds a number.
    for (int i = 0; i < 3; ++i) d.record[i] = texts[i] && *texts[i] ? texts[i] : "0";
    // A bounded plane keeps six values of nothing like the others of its
    // record type.
    for (int i = 0; i < SKIN_N_ALIGN; ++i)
        if (kind == SKIN_KIND_THRU_CURVES || kind == SKIN_KIND_RULED) d.values.emplace_back(align[i] && *align[i] ? align[i] : "0");
        else if (kind == SKIN_KIND_BPLANE) d.values.emplace_back("0");
    // The solid choice is bit 1 of the option byte: 2 shifted right by one gives the 1 that
    // make_skin_body hands to the kernel.
    d.options = solid ? 2 : 0;
    m.boolean_type = boolean_type;
    m.solid = solid;
    return m;
}

double enclosed(const hp::Strings& s, std::size_t string) {
    // The area of the string's own planar sheet, 0 when it bounds none.
    hp::Strings one;
    int at = 0;
    // The string starts after the objects of all strings before it: with lengths 4, 1 and 3,
    // string 2 starts at 5 and takes objects 5 to 7.
    for (std::size_t i = 0; i < string; ++i) at += s.per_string[i];
    one.per_string = {s.per_string[string]};
    one.dir = {1};
    one.objects.assign(s.objects.begin() + at, s.objects.begin() + at + s.per_string[string]);
    const ZQ_strings_t v = view(one);
    return ZQ_SKIN_enclosed_area(&v);
}

// Validates strings of a role into a fresh profile: the validation class
// (0 valid); the profile is freed.
int validate(const CMP_strings_t* strings, int role, int kind, const double tolerances[3], hp::Strings* out) {
    int profile = 0, error = 0;
    CMP_create_cmp_profile(&profile);
    CMP_validate_strings(0, role, kind, 0, strings, tolerances, profile, &error);
    // The strings have to be read before the profile is freed on the next line. After an error
    // `out` keeps what it held.
    if (error == 0 && out) *out = strings_of_profile(profile);
    CMP_free_cmp_profile(profile);
    return error;
}

// The definition keeps tolerances as text, so these strings are for the record only; validation
// works with the numbers themselves.
void tolerance_texts(const double tolerances[3], std::array<std::string, 3>& record) {
    for (int i = 0; i < 3; ++i) {
        char t[EXP_VALUE_CHARS];
        EXP_format_value(tolerances[i], t);
        record[i] = t;
    }
}

// Host codes of the skinning band for a failed validation of a role.
constexpr int kNotChained = 670155;
// Answered by the mesh and through curves constructors for whatever code construct gives; the code
// itself is not passed on.
constexpr int kCreationFailed = 670047;
// Strings that do not connect get one code whatever their role, other errors the code of the role.
// For a mesh's cross strings that means 670155 for a gap and 670358 for the rest.
int role_code(int error, int band_code) { return error == CMP_ERR_NOT_CONNECTED ? kNotChained : band_code; }

// Sweep methods the kernel cannot take, refused with the interface's codes
// of an orientation and a scaling method it does not take.
constexpr int kOrientFixed = 1;
constexpr int kOrientAlong = 3;
constexpr int kOrientByAngle = 6;
constexpr int kOrientParallel = 7;
constexpr int kScaleConstant = 1;
constexpr int kScaleByArea = 5;
constexpr int kScaleByGuides = 6;
constexpr int kScaleAcross = 7;
constexpr int kOrientationRefused = 875072;
constexpr int kScalingRefused = 875066;
// For more than one section where the guides and the orientation allow just one, placed at
// stations.
constexpr int kSectionsRefused = 875085;

}  // namespace

extern "C" {

void CMERR_set_temp_undo_mark(unsigned int* mark, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mark);
    call.need(mark, "the mark output");
    int status = 0;
    *mark = UNDO_JQ_set_mark(UNDO_VISIBLE, name, &status);
    if (status != 0) call.fail(status, "no temporary mark can be set");
}

void CMERR_undo_and_delete_mark(unsigned int mark, int flag) {
    auto call = HOST_ENTRY(mark, flag);
    // Undo comes first because it needs the mark; deleting the mark before would leave nothing to
    // go back to.
    if (int c = UNDO_JQ_undo_to_mark(mark, nullptr)) call.fail(c, "mark %u cannot be undone to", mark);
    if (int c = UNDO_JQ_delete_mark(mark, nullptr)) call.fail(c, "mark %u cannot be deleted", mark);
}

// Sets the caller's number to 0, which strings_of_profile takes as no profile. The profile it
// named is not freed by this.
void CMP_reset_cmp_profile(int* profile) {
    auto call = HOST_ENTRY(profile);
    call.need(profile, "the profile");
    *profile = 0;
}

// Puts the string that encloses the largest area first and keeps the others in their order. The
// answer is a new list from SM_alloc that the caller owns; the input is left as it was.
CMP_strings_t* CMP_reorder_strings(const CMP_strings_t* strings, int a, int b, int c, const double tolerances[3]) {
    auto call = HOST_ENTRY(strings, a, b, c);
    call.need(strings, "the strings");
    call.need(tolerances, "the tolerances");
    hp::Strings s = strings_of_list(strings);
    std::size_t outer = 0;
    // Starting below zero lets the first string win even with area 0, and the small margin keeps
    // the earlier one when areas are equal. Areas 0, 12 and 12 make string 1 the outer one.
    double best = -1;
    for (std::size_t i = 0; i < s.per_string.size(); ++i)
        if (const double area = enclosed(s, i); area > best + 1e-12) {
            best = area;
            outer = i;
        }
    // An outer string already in front, or an empty list, needs no move and is copied as it
    // stands.
    if (outer != 0) {
        // Move the outer string to the front.
        std::vector<std::size_t> order{outer};
        // With four strings and string 2 as the outer one, the order becomes 2, 0, 1, 3.
        for (std::size_t i = 0; i < s.per_string.size(); ++i)
            if (i != outer) order.push_back(i);
        hp::Strings r;
        std::vector<int> starts(s.per_string.size(), 0);
        // Running starts of the strings in the flat object array: lengths 4, 1 and 3 give 0, 4 and
        // 5. They must come from the old order, since `r` is filled by jumping about in `s`.
        for (std::size_t i = 1; i < starts.size(); ++i) starts[i] = starts[i - 1] + s.per_string[i - 1];
        for (std::size_t i : order) {
            r.per_string.push_back(s.per_string[i]);
            r.dir.push_back(s.dir[i]);
            r.objects.insert(r.objects.end(), s.objects.begin() + starts[i], s.objects.begin() + starts[i] + s.per_string[i]);
        }
        s = std::move(r);
    }
    auto* out = static_cast<CMP_strings_t*>(SM_alloc(sizeof(CMP_strings_t)));
    *out = CMP_strings_t{};
    // The struct was blanked just before, so if an allocation raises, the arrays not reached yet
    // are null and not stray pointers when the handler frees them. The raise then goes on to the
    // caller.
    try {
        const std::size_t n = s.per_string.size();
        out->per_string = static_cast<int*>(SM_alloc(sizeof(int) * n));
        out->dir = static_cast<int*>(SM_alloc(sizeof(int) * n));
        out->objects = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * s.objects.size()));
    } catch (...) {
        SM_free(out->per_string);
        SM_free(out->dir);
        SM_free(out);
        throw;
    }
    out->count = static_cast<int>(s.per_string.size());
    std::copy(s.per_string.begin(), s.per_string.end(), out->per_string);
    std::copy(s.dir.begin(), s.dir.end(), out->dir);
    std::copy(s.objects.begin(), s.objects.end(), out->objects);
    return out;
}

// Frees the three arrays and blanks the struct, but the struct's own memory stays with the caller.
void CMP_free_string_list(CMP_strings_t* strings) {
    auto call = HOST_ENTRY(strings);
    call.need(strings, "the strings");
    SM_free(strings->per_string);
    SM_free(strings->dir);
    SM_free(strings->objects);
    *strings = CMP_strings_t{};
}

int SKIN_ask_solid_condition(int a, int b, int profile, int other) {
    auto call = HOST_ENTRY(a, b, profile, other);
    int status;
    if (call.status(status)) return status;
    const hp::Strings s = strings_of_profile(profile);
    const ZQ_strings_t v = view(s);
    // srfc1_[0] is a global, so the answer can differ between two calls with the same profile if
    // that value was changed in between.
    return ZQ_SKIN_is_closed(&v, srfc1_[0]);
}

void SKIN_set_plane_tol_condition(int a, int profile, double tolerance) { HOST_ENTRY(a, profile, tolerance); }

void SKIN_toward_first_profile(double tolerance, int profile, int a, int other) {
    HOST_ENTRY(tolerance, profile, a, other);
}

int SKIN_ask_cvmesh_spine_condition(int profile) {
    auto call = HOST_ENTRY(profile);
    int status;
    if (call.status(status)) return status;
    return 1;
}

int SKIN_check_perp_spine_condition(int spine, int profile, const double tolerances[3]) {
    auto call = HOST_ENTRY(spine, profile, tolerances);
    int status;
    if (call.status(status)) return status;
    return 1;
}

// Also fills parameter 2 of a through curves definition. Only the tolerance decides: 0.01 gives 2,
// while 0 or a negative value gives 1.
int SKIN_ask_fit_method(double tolerance, int alignment) {
    auto call = HOST_ENTRY(tolerance, alignment);
    int status;
    if (call.status(status)) return status;
    // Interpolation through the curves with no tolerance, else a fit.
    return tolerance > 0 ? 2 : 1;
}

int SKIN_ask_bplane_condition(int a, int profile) {
    auto call = HOST_ENTRY(a, profile);
    int status;
    if (call.status(status)) return status;
    const hp::Strings s = strings_of_profile(profile);
    const ZQ_strings_t v = view(s);
    // The kernel's 0 passes through as success and 1 means not planar; whatever else it answers is
    // reported as crossing.
    switch (ZQ_SKIN_planarity(&v, srfc1_[0])) {
    case 0: return 0;
    case 1: return SKIN_BPLANE_NOT_PLANAR;
    default: return SKIN_BPLANE_CROSSING;
    }
}

int SKIN_CONSTR_create_frec(int kind, int boolean_type, char* const texts[SKIN_N_TEXTS], const int ints[SKIN_N_INTS],
                            char* const align[SKIN_N_ALIGN], const int profiles[SKIN_N_PROFILES], int solid,
                            const unsigned int* faces, const int* flags, const int* continuity, int a,
                            const double* pair, int n, unsigned int* result, int* failed) {
    auto call = HOST_ENTRY(kind, boolean_type, solid, a);
    // These are checked before making_of reads through them. `faces`, `flags` and `continuity` may
    // be null and then leave the definition's defaults.
    for (const void* p : {static_cast<const void*>(texts), static_cast<const void*>(ints),
                          static_cast<const void*>(align), static_cast<const void*>(profiles),
                          static_cast<const void*>(result), static_cast<const void*>(failed)})
        call.need(p, "an argument");
    (void)pair;
    Making m = making_of(kind, boolean_type, texts, ints, align, profiles, solid);
    // The number of entries read from `faces` and `continuity`, so callers must supply four for a
    // mesh and two for the other kinds.
    const int boundaries = kind == SKIN_KIND_CURVE_MESH ? 4 : 2;
    // `flags` only has to be present for the faces to be kept; its values are not looked at.
    if (faces && flags) {
        m.definition.face_storage = 0;
        for (int i = 0; i < boundaries; ++i) m.definition.faces.push_back(faces[i]);
    }
    if (continuity)
        for (int i = 0; i < boundaries; ++i) m.definition.continuity[i] = continuity[i];
    const int code = construct(m, result);
    *failed = code != 0 ? 1 : 0;
    return code;
}

// The same road as SKIN_CONSTR_create_frec, without faces or continuity. The code is returned, and
// `failed` repeats it as 0 or 1.
int SKIN_ui_create(int kind, int boolean_type, char* const texts[SKIN_N_TEXTS], const int ints[SKIN_N_INTS],
                   char* const align[SKIN_N_ALIGN], const int profiles[SKIN_N_PROFILES], int solid,
                   unsigned int* result, int* failed) {
    auto call = HOST_ENTRY(kind, boolean_type, solid);
    call.need(result, "the result");
    call.need(failed, "the failure output");
    call.need(profiles, "the profiles");
    const int code = construct(making_of(kind, boolean_type, texts, ints, align, profiles, solid), result);
    *failed = code != 0 ? 1 : 0;
    return code;
}


// The returned number names the stage that failed: 1 guides, 2 sections, 3 spine, 4 making the
// body or feature, 5 a combination of methods that is refused. `detail` carries the validation or
// refusal code, and stays 0 for stage 4.
int SKIN_cre_kx_sweep(int a, int b, const CMP_strings_t* guides, const CMP_strings_t* sections,
                      const CMP_strings_t* spine, const SKIN_method_t* orientation, const SKIN_method_t* scaling,
                      const int* alignment, const int* section_method, const int* body_option,
                      const double tolerances[3], const void* further, int c, unsigned int* result, int* detail) {
    auto call = HOST_ENTRY(a, b, c);
    (void)further;
    call.need(result, "the result");
    call.need(detail, "the detail output");
    call.need(tolerances, "the tolerances");
    *result = 0;
    *detail = 0;
    Making m;
    ff::SkinDefinition& d = m.definition;
    d.kind = SKIN_KIND_SWEEP;
    // The comma stores the error in `detail` and then returns the stage. Guides must go to `first`
    // and sections to `second`, the order in which make_skin_body hands them to the sweep.
    if (int e = validate(guides, 1, 1, tolerances, &d.first)) return *detail = e, 1;
    if (int e = validate(sections, 2, 1, tolerances, &d.second)) return *detail = e, 2;
    if (spine && spine->count > 0) {
        hp::Strings s;
        if (int e = validate(spine, 5, 1, tolerances, &s)) return *detail = e, 3;
        d.single = s;
    }
    // Stands in for a method that was not given: all zeros, so method 0 without curves, which
    // law_of turns into a fixed orientation and constant scaling.
    const SKIN_method_t none{};
    const SKIN_method_t& o = orientation ? *orientation : none;
    const SKIN_method_t& sc = scaling ? *scaling : none;
    // What the kernel's sweep cannot take: a twist by a law curve, an area
    // law by a law curve (one guide); a section scaled across only (two or
    // three guides); with two guides, an orientation that turns the section
    // by a rule of its own (the second guide turns it); with three guides
    // (they place, turn and size the section) any orientation but fixed and
    // any scaling but a factor of 1 or by the guides. A section placed at
    // stations (two guides and an orientation that sets its plane, or three
    // guides) is one section.
    const bool has_curve[2] = {o.curves && o.curves->count > 0, sc.curves && sc.curves->count > 0};
    // Counted on the validated strings, not on the lists passed in, since those are what the
    // kernel will get.
    const std::size_t n_guides = d.first.per_string.size(), n_sections = d.second.per_string.size();
    if (n_guides == 1) {
        if (o.method == kOrientByAngle && has_curve[0]) return *detail = kOrientationRefused, 5;
        if (sc.method == kScaleByArea && has_curve[1]) return *detail = kScalingRefused, 5;
    } else if (sc.method == kScaleAcross) {
        return *detail = kScalingRefused, 5;
    } else if (n_guides == 2) {
        if (o.method != 0 && o.method != kOrientFixed && o.method != kOrientAlong && o.method != kOrientParallel)
            return *detail = kOrientationRefused, 5;
        if ((o.method == kOrientAlong || o.method == kOrientParallel) && n_sections > 1)
            return *detail = kSectionsRefused, 5;
    } else {
        if (o.method != 0 && o.method != kOrientFixed) return *detail = kOrientationRefused, 5;
        // Scaling method 0 is refused here although orientation method 0 is taken: with three
        // guides a caller must ask for a constant factor of 1 outright.
        if (sc.method != kScaleByGuides && !(sc.method == kScaleConstant && sc.values[0] == 1))
            return *detail = kScalingRefused, 5;
        if (n_sections > 1) return *detail = kSectionsRefused, 5;
    }
    d.params = {0, 0, section_method ? *section_method : 0, o.method, sc.method};
    // Parameter 2 has two uses: it holds the section method, except under scaling method 2, when
    // the law's number takes its place for law_of to read.
    if (sc.method == 2) d.params[2] = sc.sub_method;
    // The order is fixed, orientation then scaling. Orientation values 0, 0, 1 and scaling values
    // 1, 2, 0 become 0, 0, 1, 1, 2, 0, and law_of finds the factors 1 and 2 at places 3 and 4. The
    // texts in the definition follow the same order.
    for (const SKIN_method_t* r : {&o, &sc}) {
        m.values.insert(m.values.end(), r->values, r->values + 3);
        for (double v : r->values) {
            char t[EXP_VALUE_CHARS];
            EXP_format_value(v, t);
            d.values.emplace_back(t);
        }
    }
    // Method curves are copied straight from the caller's list and do not go through validate as
    // the guides and sections do.
    if (o.curves && o.curves->count > 0) d.method_curves[0] = strings_of_list(o.curves);
    if (sc.curves && sc.curves->count > 0) d.method_curves[1] = strings_of_list(sc.curves);
    d.alignment = alignment ? *alignment : 1;
    tolerance_texts(tolerances, d.record);
    m.solid = body_option && *body_option == 1 ? 1 : 0;
    d.options = m.solid ? 2 : 0;
    if (construct(m, result) != 0) return 4;
    return 0;
}

int SKIN_cre_kx_curve_mesh1(int a, int* scratch, const CMP_strings_t* primary, const CMP_strings_t* cross,
                            const CMP_strings_t* spine, const int* end_option, const int* method, const int* body_option,
                            const int* mesh_flag, int boolean_type, unsigned int target, const double tolerances[3],
                            const unsigned int* faces, const int* continuity, unsigned int* result) {
    auto call = HOST_ENTRY(a, boolean_type, target);
    (void)scratch;
    (void)end_option;
    call.need(result, "the result");
    call.need(tolerances, "the tolerances");
    Making m;
    ff::SkinDefinition& d = m.definition;
    d.kind = SKIN_KIND_CURVE_MESH;
    if (int e = validate(primary, 1, 2, tolerances, &d.first)) return role_code(e, 670348);
    if (int e = validate(cross, 2, 2, tolerances, &d.second)) return role_code(e, 670358);
    if (spine && spine->count > 0) {
        hp::Strings s;
        if (int e = validate(spine, 5, 2, tolerances, &s)) return role_code(e, 670330);
        d.single = s;
    }
    // Parameter 0 is the method, 1 when none is given, and is repeated as the alignment below;
    // parameter 3 is the mesh flag.
    d.params = {method ? *method : 1, 0, 0, mesh_flag ? *mesh_flag : 0, 0};
    d.alignment = d.params[0];
    tolerance_texts(tolerances, d.record);
    // Null `faces` ends the loop before its first turn; otherwise the array must hold
    // SKIN_N_BOUNDARIES entries, and so must `continuity`.
    for (int i = 0; faces && i < SKIN_N_BOUNDARIES; ++i) d.faces.push_back(faces[i]);
    for (int i = 0; continuity && i < SKIN_N_BOUNDARIES; ++i) d.continuity[i] = continuity[i];
    // The mesh call in make_skin_body takes no solid argument, so for this kind the choice is kept
    // in the definition without shaping the body.
    m.solid = body_option && *body_option == 1 ? 1 : 0;
    d.options = m.solid ? 2 : 0;
    // `target` only switches the boolean on or off. The body that construct works on is the part's
    // current target, not this tag.
    m.boolean_type = target ? boolean_type : 0;
    return construct(m, result) != 0 ? kCreationFailed : 0;
}

int SKIN_cre_kx_thru_curves1(int a, int* scratch, const CMP_strings_t* sections, const CMP_strings_t* spine,
                             const int* patch, const int* alignment, const double* values, int z1, int z2, int z3,
                             const int* degree, const int* closed, const int* body_option, int boolean_type,
                             unsigned int target, const double tolerances[3], const unsigned int* faces,
                             const int* continuity, unsigned int* result) {
    auto call = HOST_ENTRY(a, z1, boolean_type, target);
    (void)scratch;
    call.need(result, "the result");
    call.need(tolerances, "the tolerances");
    Making m;
    ff::SkinDefinition& d = m.definition;
    d.kind = SKIN_KIND_THRU_CURVES;
    if (int e = validate(sections, 1, 3, tolerances, &d.first)) return role_code(e, 670227);
    const int align = alignment ? *alignment : 1;
    // The spine is read for alignment 5 alone; with another alignment it is ignored, even when
    // given.
    if (align == 5) {
        hp::Strings s;
        if (int e = validate(spine, 5, 3, tolerances, &s)) return role_code(e, 670330);
        d.single = s;
    }
    const int kind = patch ? *patch : 1;
    // Alignment 6 is stored as 7, and patch kind 1 forces degree and closed to 0. Alignment 6,
    // patch kind 2, a distance tolerance of 0.01 and neither degree nor closed given make 7, 2, 2,
    // 3, 0.
    d.params = {align == 6 ? 7 : align, kind, SKIN_ask_fit_method(tolerances[0], align), kind == 1 ? 0 : (degree ? *degree : 3),
                kind == 1 ? 0 : (closed ? *closed : 0)};
    d.alignment = d.params[0];
    for (int i = 0; i < SKIN_N_ALIGN; ++i) {
        char t[EXP_VALUE_CHARS];
        // Without values each slot gets the text of 0, so the definition holds SKIN_N_ALIGN of
        // them either way.
        EXP_format_value(values ? values[i] : 0.0, t);
        d.values.emplace_back(t);
    }
    tolerance_texts(tolerances, d.record);
    for (int i = 0; faces && i < 2; ++i) d.faces.push_back(faces[i]);
    for (int i = 0; continuity && i < 2; ++i) d.continuity[i] = continuity[i];
    m.solid = body_option && *body_option == 1 ? 1 : 0;
    d.options = m.solid ? 2 : 0;
    m.boolean_type = target ? boolean_type : 0;
    return construct(m, result) != 0 ? kCreationFailed : 0;
}


unsigned int CMP_ask_eref_of_edge(int edge) {
    auto call = HOST_ENTRY(edge);
    unsigned int object = 0;
    pxlook_(&edge, &object);
    // pxlook_ leaves 0 for a tag it finds no object for, and that must not go on to
    // EREF_ask_eref_of_edge.
    if (object == 0) call.fail(KERNEL_ERR_NO_ENTITY, "kernel tag %d is no edge", edge);
    return EREF_ask_eref_of_edge(object);
}

namespace {
std::map<unsigned int, unsigned int>& snapshots() {
    // Made on first use and never destroyed, so the table can still be reached while other static
    // objects are torn down at exit.
    static auto* const m = new std::map<unsigned int, unsigned int>;
    return *m;
}
// Numbering starts at 1, and deleting a snapshot does not give its number back.
unsigned int g_next_snapshot = 1;
}  // namespace

int CMP_create_snapshot(unsigned int eref, int a, int b, unsigned int* snapshot) {
    auto call = HOST_ENTRY(eref, a, b, snapshot);
    int status;
    if (call.status(status)) return status;
    call.need(snapshot, "the snapshot output");
    const unsigned int edge = EREF_ask_edge_of_eref(eref);
    // An eref without an edge is answered with a code before a number is used up or the table is
    // touched.
    if (edge == 0) return KERNEL_ERR_NO_ENTITY;
    *snapshot = g_next_snapshot++;
    // Only the edge's tag is kept, not its shape, so a snapshot is of use only as long as the edge
    // lives.
    snapshots()[*snapshot] = edge;
    return 0;
}

unsigned int CMP_ask_curve_snapshot(unsigned int snapshot, int a, int b, double tolerance, int* error) {
    auto call = HOST_ENTRY(snapshot, a, b, tolerance);
    call.need(error, "the error output");
    // Error 1 covers both an unknown number and an edge that has died since. A dead edge's entry
    // stays in the table until CMP_delete_snapshot removes it.
    const auto it = snapshots().find(snapshot);
    *error = it == snapshots().end() || !host::objects::is_alive(it->second) ? 1 : 0;
    return *error ? 0 : it->second;
}

void CMP_delete_snapshot(unsigned int snapshot) {
    auto call = HOST_ENTRY(snapshot);
    // Deleting the same snapshot twice raises the second time, since the first call took the
    // number out.
    if (snapshots().erase(snapshot) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is no snapshot", snapshot);
}

int CMP_get_sel_direction(unsigned int curve, const double point[3], int a) {
    auto call = HOST_ENTRY(curve, point, a);
    int status;
    if (call.status(status)) return status;
    call.need(point, "the point");
    const unsigned int ev = EVC_initialize(curve);
    double lim[2], p0[3], p1[3];
    EVC_ask_curve_limits(ev, lim);
    EVC_evaluate(ev, 0, lim[0], p0, nullptr);
    EVC_evaluate(ev, 0, lim[1], p1, nullptr);
    EVC_free(ev);
    const auto d = [&](const double* q) { return std::hypot(q[0] - point[0], q[1] - point[1], q[2] - point[2]); };
    // Tells from which end the curve was picked: 1 near its start, -1 near its end. On a line from
    // (0,0,0) to (10,0,0), the point (7,1,0) is about 7.07 from the start and 3.16 from the end,
    // so the answer is -1. A tie, as on a closed curve whose ends meet, gives 1.
    return d(p0) <= d(p1) ? 1 : -1;
}

}  // extern "C"

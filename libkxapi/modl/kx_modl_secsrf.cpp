// Section surfaces: the caller's record initialised and checked, turned
// into the host's section-surface feature or an edit of one, and read back.
#include <cmath>
#include <cstring>

#include "kx_modl_secsrf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"

#include "host/apps/modeling/secsrf/secsrf.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/checks.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

// Moves a section surface between the caller's record and the host's feature, in both directions.
// Creating and editing first run validate inside traceless, whose mark is rolled back so that the
// checks leave nothing in the model, then fill a HostInputs through to_host and pass it to the
// host inside a second mark, whose changes stay on success. ask goes the other way and builds the
// record from the feature. Many host errors are caught close to their source by under_frame and
// come back as codes, and the law objects and profiles made on the way are freed by destructors.
constexpr int kRhoKind = 0, kRadiusKind = 1, kAngleKind = 2;
// The string check's results 1 to 7 and any other.
constexpr int kSpineFirst = KX_MODL_ERR_SECSRF_SPINE_1;        // 875223 for result 1
constexpr int kSpineOther = KX_MODL_ERR_SECSRF_SPINE_OTHER;    // 875230
// Answers a check that broke off with a host error, as against one that ran through and found the
// string invalid.
constexpr int kSpineRaised = KX_MODL_ERR_SECSRF_SPINE_RAISED;  // 875231
// A radius or angle law that the host refuses.
constexpr int kLawRefused = 1;

// Runs f under a library frame of its own: 0, or the code of a host error
// raised inside it (acknowledged: this call answers it).
template <class F>
int under_frame(F&& f) {
    kx::frame_scope scope;
    try {
        // A code returned by f and one raised in it come out alike, so a caller that has to tell
        // them apart keeps f's finding in a variable outside, as string_check does.
        return f();
    } catch (const host::HostError& e) {
        if (!scope.caught(e)) throw;
        ERROR_acknowledge_handled(e.code());
        return e.code();
    }
}

// Runs f inside an undo mark that is always rolled back: what it made in
// the model (expressions of the law texts) goes; answers f's result.
template <class F>
int traceless(F&& f) {
    // The work ends on this non-zero code on purpose, because a failing status is what makes the
    // bracket roll back.
    constexpr int kRolledBack = -1105999;
    int result = 0;
    const int st = kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
        // A release that failed inside f fails it.
        result = kx::detail::merge_release_failure(f());
        return kRolledBack;
    });
    // The private code shows that f ran to its end: a validate result of 0 comes back as 0 here,
    // while another status is the bracket's own failure.
    return st == kRolledBack ? result : st;
}

double work_value(const char* text, int* status) {
    double v = 0;
    *status = EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &v);
    // Callers have to look at *status before they use this value.
    return v;
}

int rho_check(double rho, int form) {
    // Form 1 has the lower ceiling: a rho of 0.8 passes with form 0 and is refused with form 1.
    // Not-a-number fails the comparisons and is refused as well.
    const double top = form == 1 ? 0.75 : 0.9999;
    return rho >= 0.0001 && rho <= top ? 0 : KX_MODL_ERR_SECSRF_RHO;
}

int angle_check(double a, double b) {
    const double pair[2] = {a, b};
    return SECSRF_is_valid_angle(pair) ? 0 : KX_MODL_ERR_SECSRF_ANGLE;
}

// A host law with its arrays, freed on every way out.
struct HostLaw {
    host_law* law = nullptr;
    ~HostLaw() {
        kx::release([l = law] { kx::law::free_host_law(l); });
    }
};

// The first two values of a law (0 where it has none); a law between two
// expressions takes their values.
void two_values(const host_law& law, double v[2]) {
    v[0] = law.n_values > 0 && law.values ? law.values[0] : 0.0;
    // A law with one value counts as constant: a single 0.3 gives 0.3 and 0.3.
    v[1] = law.n_values > 1 && law.values ? law.values[1] : v[0];
    if (law.type == 5) {
        for (int i = 0; i < 2; ++i) {
            const unsigned int exp = i == 0 ? law.exp_a : law.exp_b;
            if (exp == NULL_TAG) continue;
            if (int st = EXP_ask_value_of_exp(exp, &v[i])) ERROR_raise("kx_modl_secsrf", __LINE__, st, "Expression error");
        }
    }
}

// The law's own method: a law with a spine or a law.
int law_method(const KX_MODL_parm& parm) {
    // The method decides what u.law points to: with 1 it is a spine_law that holds the law inside,
    // otherwise the law itself. Reading through the wrong type would take the method from the
    // wrong place.
    if (parm.method == 1) return static_cast<const spine_law*>(parm.u.law)->law.method;
    return static_cast<const KX_MODL_law*>(parm.u.law)->method;
}

// Builds the host's form of the law and checks the numbers it yields against the limits of the
// kind. Where no host law results, the text is evaluated in the work part to one value; otherwise
// the law's first two values are judged. Raised errors come back as plain codes through
// under_frame.
int law_check(int kind, const KX_MODL_parm* parm, int form) {
    return under_frame([&]() -> int {
        if (!parm) ERROR_raise("kx_modl_secsrf", __LINE__, KX_MODL_ERR_BAD_LAW, "Law not defined in KX_MODL_parm");
        char text[KX_MODL_VALUE_TEXT];
        HostLaw law;
        kx::law::create_law_from_parm(parm, text, &law.law);
        if (!law.law) {
            int st = 0;
            const double v = work_value(text, &st);
            if (st != 0) return st;
            if (kind == kRhoKind) return rho_check(v, form);
            if (kind == kRadiusKind) return v < 0.0 ? KX_MODL_ERR_SECSRF_RADIUS : 0;
            return angle_check(v, v);
        }
        double v[2];
        two_values(*law.law, v);
        const int method = law_method(*parm);
        if (kind == kRhoKind) {
            // Method 0 is judged by its first value alone and methods 1 and 2 by both; a rho law
            // of another method passes here without a range test.
            if (method == 0) return rho_check(v[0], form);
            if (method == 1 || method == 2) {
                if (int st = rho_check(v[0], form)) return st;
                return rho_check(v[1], form);
            }
            return 0;
        }
        // This path answers 1 where the text path has a code of its own: a radius text of -1 gives
        // KX_MODL_ERR_SECSRF_RADIUS.
        if (kind == kRadiusKind) return SECSRF_is_valid_radius(v) ? 0 : kLawRefused;
        return SECSRF_is_valid_angle(v) ? 0 : kLawRefused;
    });
}

// The string check: 0, or the code of the spine's band. With `kept`, the
// profile of a valid string is handed back (else freed).
int string_check(const string_list* strings, int* kept = nullptr) {
    if (kept) *kept = 0;
    // No list, or one of no strings (what a query hands out for a feature
    // without a spine): no string.
    if (!strings || strings->count == 0) return 0;
    int result = 0;
    const int raised = under_frame([&]() -> int {
        int profile = 0;
        CMP_create_cmp_profile(&profile);
        const double tolerances[2] = {srfc1_[0], srfc1_[1]};
        try {
            // The cast relies on string_list having the same layout as CMP_strings_t.
            CMP_validate_strings(0, 1, 2, 0, reinterpret_cast<const CMP_strings_t*>(strings), tolerances, profile,
                                 &result);
        } catch (...) {
            // Nobody else knows the profile yet, so it has to be freed here before the error
            // travels on to under_frame.
            kx::release([profile] { CMP_free_cmp_profile(profile); }, true);
            throw;
        }
        // Ownership passes to the caller for a valid string only; otherwise *kept stays 0 and the
        // profile is freed here.
        if (kept && result == 0) *kept = profile;
        else CMP_free_cmp_profile(profile);
        return 0;
    });
    if (raised != 0) return kSpineRaised;
    if (result == 0) return 0;
    // Result 3, for instance, gives 875223 + 3 - 1 = 875225.
    if (result >= 1 && result <= 7) return kSpineFirst + result - 1;
    return kSpineOther;
}

bool is_face(tag object) {
    if (object == NULL_TAG) return false;  // no face given
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_FACE;
}

int group_check(int kind, const KX_MODL_section_value& g, bool taken, int form) {
    const int wrong_type = kind == kRhoKind ? KX_MODL_ERR_SECSRF_RHO_TYPE : KX_MODL_ERR_SECSRF_VALUE_TYPE;
    // A group that the surface type does not use must have value type 0; a leftover type is
    // refused rather than ignored.
    if (!taken) return g.value_type == 0 ? 0 : wrong_type;
    if (g.value_type < 1 || g.value_type > 5) return wrong_type;
    switch (g.value_type) {
        case 1:
            if (kind == kRhoKind) return rho_check(g.value, form);
            if (kind == kRadiusKind) return g.value < 0.0 ? KX_MODL_ERR_SECSRF_RADIUS : 0;
            return angle_check(g.value, g.value);
        case 2:
        case 3: return 0;  // two values at two objects: the host decides at creation
        // Value type 4 is accepted for rho alone, where to_host turns it into SECSRF_RHO_CIRCLE.
        case 4: return kind == kRhoKind ? 0 : wrong_type;
        default: return law_check(kind, g.law, form);
    }
}

// The first failing test gives the answer, so a record with several faults reports the earliest
// one. The host queries for the tolerance and the faces each run in under_frame, so an error
// raised there is returned as its code.
int validate(const KX_MODL_section_surface& r) {
    if (r.type < 1 || r.type > 20 || r.type == 18 || r.type == 19) return KX_MODL_ERR_SECSRF_TYPE;
    // init_record sets the form to -1, so a record whose form was not filled in stops here.
    if (r.form != 0 && r.form != 1) return KX_MODL_ERR_SECSRF_FORM;
    if (r.sense < -1 || r.sense > 1) return KX_MODL_ERR_SECSRF_SENSE;
    double smallest = 0;
    if (int st = under_frame([&]() -> int {
            const int n = 1;
            int ifail = 0;
            KI_oumodp(&n, &smallest, &ifail);
            return 0;
        }))
        return st;
    double factors[2] = {1.0, 1.0};
    if (int st = under_frame([&]() -> int {
            PART_ask_zr_scale_factors(CONTEXT_ask_work_part(), factors);
            return 0;
        }))
        return st;
    // The negated comparison refuses equality and not-a-number too. With a factor of 1000, a
    // tolerance of 0.01 is compared as 10.
    if (!(r.tolerance * factors[0] > smallest)) return KX_MODL_ERR_SECSRF_TOLERANCE;
    if (int st = group_check(kRhoKind, r.rho, SECSRF_type_has_rho(r.type) != 0, r.form)) return st;
    const int faces = SECSRF_type_faces(r.type);
    if (faces > 0) {
        bool ok = false;
        if (int st = under_frame([&]() -> int {
                ok = is_face(r.tangent_face1);
                return 0;
            }))
            return st;
        if (!ok) return KX_MODL_ERR_SECSRF_FACE_1;
        if (faces == 2) {
            if (int st = under_frame([&]() -> int {
                    ok = is_face(r.tangent_face2);
                    return 0;
                }))
                return st;
            if (!ok) return KX_MODL_ERR_SECSRF_FACE_2;
        }
    }
    const int count = SECSRF_get_curves_count(r.type);
    // A bad control curve answers by its place, the third one with KX_MODL_ERR_SECSRF_STRING_1 +
    // 2, and the code from string_check is dropped; the spine below keeps its code.
    for (int i = 0; i < count; ++i)
        if (string_check(r.control_curves[i]) != 0) return KX_MODL_ERR_SECSRF_STRING_1 + i;
    if (int st = string_check(r.spine)) return st;
    if (int st = group_check(kRadiusKind, r.radius, SECSRF_type_has_radius(r.type) != 0, r.form)) return st;
    return group_check(kAngleKind, r.angle, SECSRF_type_has_angle(r.type) != 0, r.form);
}

// ---- to the host ---------------------------------------------------------------

// Law objects and profiles made for the host, freed on every way out (the
// host keeps copies).
struct HostInputs {
    char tolerance[EXP_VALUE_CHARS] = "";
    int rho_kind = SECSRF_RHO_NONE;
    char rho_text[EXP_VALUE_CHARS] = "";
    // Slot 0 is for rho, 1 for radius and 2 for angle, the same numbering that SECSRF_ask_law gets
    // when reading back.
    MODL_law_t* laws[3] = {nullptr, nullptr, nullptr};
    int profiles[SECSRF_MAX_STRINGS] = {};
    int spine_profile = 0;
    int spine = 0;
    // Null and zero slots are skipped, so this also works when to_host stops halfway on an error.
    ~HostInputs() {
        for (MODL_law_t* l : laws)
            if (l) kx::release([l] { MODL_law_pm_free(l); });
        for (int p : profiles)
            if (p) kx::release([p] { CMP_free_cmp_profile(p); });
        if (spine_profile) kx::release([p = spine_profile] { CMP_free_cmp_profile(p); });
    }
};

// A law group of value type 5 as a law object of the host.
MODL_law_t* law_object(const KX_MODL_parm& parm) {
    char text[KX_MODL_VALUE_TEXT];
    HostLaw law;
    kx::law::create_law_from_parm(&parm, text, &law.law);
    if (!law.law) {
        int st = 0;
        const double v = work_value(text, &st);
        if (st != 0) ERROR_raise("kx_modl_secsrf", __LINE__, st, "Expression error");
        return MODL_law_mk_smp_pm(1, NULL_TAG, NULL_TAG, v, v);
    }
    MODL_law_t* object = MODL_law_create();
    try {
        law.law->fine_tolerance = 0.1 * srfc1_[0];
        host_law* copy = MODL_law_copy_td(law.law);
        HostLaw held{copy};
        MODL_law_td_2_pm(copy, object);
    } catch (...) {
        // The object has no owner until it is returned, so an error while it is filled has to free
        // it here.
        kx::release([object] { MODL_law_pm_free(object); }, true);
        throw;
    }
    return object;
}

// Turns a checked group into a law object that the caller must free. Value types without a law
// object give null.
MODL_law_t* group_law(const KX_MODL_section_value& g) {
    switch (g.value_type) {
        case 1: return MODL_law_mk_smp_pm(1, NULL_TAG, NULL_TAG, g.value, g.value);
        case 2:
        case 3: return MODL_law_mk_smp_pm(g.value_type, g.start_object, g.end_object, g.start_value, g.end_value);
        case 5: return law_object(*g.law);
        default: return nullptr;
    }
}

// Expects a record that validate has accepted. Strings are validated a second time because the
// first pass kept no profiles. Failures are raised rather than returned: the frame around the call
// collects them, and what is already in the inputs goes with their destructor.
void to_host(const KX_MODL_section_surface& r, HostInputs& in) {
    EXP_format_value(r.tolerance, in.tolerance);
    if (SECSRF_type_has_rho(r.type)) {
        switch (r.rho.value_type) {
            case 1:
                in.rho_kind = SECSRF_RHO_EXP;
                EXP_format_value(r.rho.value, in.rho_text);
                break;
            case 4: in.rho_kind = SECSRF_RHO_CIRCLE; break;
            default:
                in.rho_kind = SECSRF_RHO_LAW;
                in.laws[0] = group_law(r.rho);
                break;
        }
    }
    if (SECSRF_type_has_radius(r.type)) in.laws[1] = group_law(r.radius);
    if (SECSRF_type_has_angle(r.type)) in.laws[2] = group_law(r.angle);
    const int count = SECSRF_get_curves_count(r.type);
    for (int i = 0; i < count; ++i)
        if (string_check(r.control_curves[i], &in.profiles[i]) != 0)
            ERROR_raise("kx_modl_secsrf", __LINE__, KX_MODL_ERR_SECSRF_STRING_1 + i, "");
    if (string_check(r.spine, &in.spine_profile) != 0) ERROR_raise("kx_modl_secsrf", __LINE__, kSpineOther, "");
    if (in.spine_profile) in.spine = CMP_set_cm_from_cmp(in.spine_profile, 0, 0, 0, r.tolerance, 1);
}

// ---- reading back -------------------------------------------------------------------

void law_to_group(MODL_law_t* law, tag exp, KX_MODL_section_value& g) {
    // Takes over the law: the holder stands before the first host call, so the law is freed even
    // if one of the queries raises.
    struct Free {
        MODL_law_t* l;
        ~Free() {
            kx::release([l = l] { MODL_law_pm_free(l); });
        }
    } free_law{law};
    const int type = MODL_law_ask_type(law);
    // Types up to 3 carry over and the rest become 5. A host type of 4 thus reads as 5, since 4 in
    // the record stands for the circle rho.
    g.value_type = type <= 3 ? type : 5;
    double v[2];
    MODL_law_ask_values(law, v);
    if (g.value_type == 1) g.value = v[0];
    if (g.value_type == 2 || g.value_type == 3) {
        g.start_value = v[0];
        g.end_value = v[1];
        MODL_law_ask_objects(law, &g.start_object, &g.end_object);
    }
    if (g.value_type == 5) {
        host_law* td = MODL_law_pm_2_td(law);
        HostLaw held{td};
        auto* parm = static_cast<KX_MODL_parm*>(SM_alloc(sizeof(KX_MODL_parm)));
        std::memset(parm, 0, sizeof *parm);
        g.law = parm;
        kx::law::ask_law_parm_data(exp, td, parm);
    }
}

// Index -1 asks for the spine, 0 and up for the control curves. The list is allocated even where
// the feature has no string, so the record then holds a list of count 0, which string_check
// accepts.
string_list* string_of(tag feature, int i) {
    auto* s = static_cast<string_list*>(SM_alloc(sizeof(string_list)));
    std::memset(s, 0, sizeof *s);
    SECSRF_ask_string(feature, i, reinterpret_cast<CMP_strings_t*>(s));
    return s;
}

void init_record(KX_MODL_section_surface& r) {
    // The caller's law pointers are carried over the clearing; the other fields start again from
    // zero, form and tolerance apart.
    KX_MODL_parm* laws[3] = {r.rho.law, r.radius.law, r.angle.law};
    std::memset(&r, 0, sizeof r);
    r.form = -1;
    r.tolerance = srfc1_[0];
    r.rho.law = laws[0];
    r.radius.law = laws[1];
    r.angle.law = laws[2];
}

void ask(tag feature, KX_MODL_section_surface& r) {
    init_record(r);
    // A query must not report the caller's old laws, and law_to_group sets a pointer for value
    // type 5 alone, so the three are cleared first.
    r.rho.law = r.radius.law = r.angle.law = nullptr;
    int values[4];
    SECSRF_ask_values(feature, values);
    r.type = values[0];
    r.form = values[1];
    r.sense = values[2];
    tag rho_exp = NULL_TAG, tol_exp = NULL_TAG;
    SECSRF_ask_exps(feature, &rho_exp, &tol_exp);
    if (SECSRF_has_a_rho(feature)) {
        switch (values[3]) {
            case SECSRF_RHO_EXP: {
                r.rho.value_type = 1;
                if (int st = EXP_ask_value_of_exp(rho_exp, &r.rho.value))
                    ERROR_raise("kx_modl_secsrf", __LINE__, st, "Expression error");
                break;
            }
            case SECSRF_RHO_CIRCLE: r.rho.value_type = 4; break;
            case SECSRF_RHO_LAW:
                if (MODL_law_t* law = SECSRF_ask_law(feature, 0)) law_to_group(law, rho_exp, r.rho);
                break;
            default: break;
        }
    }
    if (SECSRF_has_a_radius_law(feature))
        if (MODL_law_t* law = SECSRF_ask_law(feature, 1)) law_to_group(law, NULL_TAG, r.radius);
    if (SECSRF_has_an_angle_law(feature))
        if (MODL_law_t* law = SECSRF_ask_law(feature, 2)) law_to_group(law, NULL_TAG, r.angle);
    if (int st = EXP_ask_value_of_exp(tol_exp, &r.tolerance))
        ERROR_raise("kx_modl_secsrf", __LINE__, st, "Expression error");
    tag faces[2];
    SECSRF_ask_faces(feature, faces);
    const int n_faces = SECSRF_type_faces(r.type);
    if (n_faces >= 1) r.tangent_face1 = faces[0];
    if (n_faces == 2) r.tangent_face2 = faces[1];
    r.spine = string_of(feature, -1);
    const int count = SECSRF_ask_string_count(feature);
    // The record gets six curves at most: with a count of 8, indices 0 to 5 are read.
    for (int i = 0; i < count && i < 6; ++i) r.control_curves[i] = string_of(feature, i);
}

}  // namespace

KXAPI int KX_MODL_init_section_surface(KX_MODL_section_surface* record) {
    return kx::frame(kx::bare, [&]() -> int {
        if (!record) return kx::param(1);
        init_record(*record);
        return 0;
    });
}

KXAPI int KX_MODL_create_section_surface(KX_MODL_section_surface* record, tag* feature) {
    // A failure gives back every block of the call, also those that a
    // failed release left behind.
    kx::FailureMemory memory;
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { memory.release(); }), [&]() -> int { return record ? 0 : kx::param(1); },
        [&] {
            return memory.run([&]() -> int {
                // The checks change nothing: neither the model nor the output.
                if (int st = traceless([&] { return validate(*record); })) return st;
                // The output pointer is looked at after the record, so a bad record with a null
                // pointer answers the record's code.
                if (!feature) return kx::param(2);
                *feature = NULL_TAG;
                return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
                    tag made = NULL_TAG;
                    int error = 0;
                    // Two kinds of failure are kept apart: a raised error becomes the general
                    // KX_MODL_ERR_SECSRF_FAILED, while a code that the host hands back in error
                    // reaches the caller unchanged. Either one is non-zero and rolls the mark
                    // back.
                    const int raised = under_frame([&]() -> int {
                        HostInputs in;
                        // Types 15 and 16 are made with form 1. This writes to the caller's
                        // record, so the change is visible after the call.
                        if (record->type == 15 || record->type == 16) record->form = 1;
                        to_host(*record, in);
                        int work[3] = {0, 0, 0};
                        double params[SECSRF_PARAMS];
                        for (double& p : params) p = 0.5;
                        int work2 = 0;
                        SECSRF_create_frec(record->type, record->form, in.tolerance, in.rho_kind, in.rho_text,
                                           in.laws[0], in.laws[1], in.laws[2], in.profiles, record->tangent_face1,
                                           record->tangent_face1 != NULL_TAG, record->tangent_face2,
                                           record->tangent_face2 != NULL_TAG, record->sense, in.spine, work, params,
                                           &made, &work2, &error);
                        return 0;
                    });
                    if (raised != 0) return static_cast<int>(KX_MODL_ERR_SECSRF_FAILED);
                    if (error != 0) return error;
                    *feature = made;
                    return 0;
                });
            });
        });
}

KXAPI int KX_MODL_edit_section_surface(const KX_MODL_section_surface* record, tag feature) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&] {
            return memory.run([&]() -> int {
            int is_a = 0;
            if (int st = under_frame([&]() -> int {
                    is_a = SECSRF_is_a(feature);
                    return 0;
                }))
                return st;
            if (!is_a) return kx::param(2);
            // The feature is asked for before the record is looked at.
            if (!record) return kx::param(1);
            if (int st = traceless([&] { return validate(*record); })) return st;
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
                const int raised = under_frame([&]() -> int {
                    const KX_MODL_section_surface& r = *record;
                    int values[4];
                    // The fourth value is the rho method that the feature has now, which the
                    // change call takes beside the new one.
                    SECSRF_ask_values(feature, values);
                    const int vt = r.rho.value_type;
                    const int method = !SECSRF_type_has_rho(r.type) ? SECSRF_RHO_CIRCLE
                                       : vt == 1                    ? SECSRF_RHO_EXP
                                       : vt == 2                    ? SECSRF_RHO_CIRCLE
                                                                    : SECSRF_RHO_LAW;
                    SECSRF_change_rho_method(feature, values[3], method);
                    if (vt == 3 && SECSRF_type_has_rho(r.type))
                        SECSRF_change_rho_method(feature, SECSRF_RHO_LAW, SECSRF_RHO_CIRCLE);
                    HostInputs in;
                    to_host(r, in);
                    // The record is const here, so form 1 for types 15 and 16 goes into a local,
                    // not into the record as in creation.
                    const int form = r.type == 15 || r.type == 16 ? 1 : r.form;
                    SECSRF_edit_frec(feature, r.type, form, in.tolerance, in.rho_kind, in.rho_text, in.laws[0],
                                     in.laws[1], in.laws[2], in.profiles, r.tangent_face1,
                                     r.tangent_face1 != NULL_TAG, r.tangent_face2, r.tangent_face2 != NULL_TAG,
                                     r.sense, in.spine);
                    return 0;
                });
                // Whatever code was raised, the caller gets this one, and being non-zero it rolls
                // the edit back.
                return raised != 0 ? static_cast<int>(KX_MODL_ERR_SECSRF_FAILED) : 0;
            });
            });
        });
}

KXAPI int KX_MODL_ask_section_surface(tag feature, KX_MODL_section_surface* record) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&] {
            return memory.run([&]() -> int {
                int is_a = 0;
                if (int st = under_frame([&]() -> int {
                        is_a = SECSRF_is_a(feature);
                        return 0;
                    }))
                    return st;
                if (!is_a) return kx::param(1);
                if (!record) return kx::param(2);
                // Writes straight into the caller's record, beginning with init_record, so what it
                // held before is replaced.
                ask(feature, *record);
                return 0;
            });
        });
}

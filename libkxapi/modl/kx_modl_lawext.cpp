// Law extensions: the caller's record checked (fields, strings, the laws'
// spines, the profile against its faces or direction), turned into the
// host's section surface of the extension type, edited, read back and
// released.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_modl_lawext.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/modeling/freeform/skinning.h"
#include "host/apps/modeling/secsrf/secsrf.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/edit_log.h"
#include "host/store/parts/parts.h"

namespace {

constexpr const char* kModule = "kx_modl_lawext";
constexpr const char* kMarkName = "KXAPI Create Law Extension";

// The record's refusals.
constexpr int kNoRecord = KX_MODL_ERR_BAD_FLAG;         // 875179
constexpr int kBadFlag = KX_MODL_ERR_BAD_FLAG;          // 875179: an option other than 0 or 1
constexpr int kNoProfile = KX_MODL_ERR_BEAD_NO_CURVES;  // 875242
constexpr int kBadType = KX_MODL_ERR_ORIENTATION_METHOD;  // 875072
constexpr int kNoFaces = KX_MODL_ERR_BEAD_NO_SECONDARY;   // 875245
constexpr int kNoDirection = KX_MODL_ERR_LAWEXT_DIRECTION;  // 875126
constexpr int kSpineCount = KX_MODL_ERR_SPINE_COUNT;        // 875091
constexpr int kNoLaw = KX_MODL_ERR_LAWEXT_NO_LAW;           // 875211
constexpr int kBadTolerance = KX_MODL_ERR_BAD_TOLERANCE;    // 875036
constexpr int kSpineDiffers = KX_MODL_ERR_SPINE_CLASS_5;    // 875090
constexpr int kNotSmooth = KX_MODL_ERR_LAWEXT_SPINE_NOT_SMOOTH;     // 670952
constexpr int kNoExtent = KX_MODL_ERR_LAWEXT_PROFILE_NO_EXTENT;     // 671366
constexpr int kNoReference = KX_MODL_ERR_LAWEXT_NO_REFERENCE;       // 690009
constexpr int kNotLoaded = KX_MODL_ERR_FEATURE_NOT_LOADED;          // 670079

// The string validation's results 1 to 7 (then any other) as codes.
constexpr int kProfileCodes[8] = {875098, 875094, 875058, 875095, 875096, 875093, 875105, 875052};
constexpr int kSpineCodes[8] = {875092, 875088, 875058, 875089, 875090, 875087, 875105, 875052};

int record_check(const KX_MODL_law_extension* r) {
    if (!r) return kNoRecord;
    if (!r->profile || r->profile->count < 1) return kNoProfile;
    if (r->type != 0 && r->type != 1) return kBadType;
    if (r->type == 0 && (!r->faces || r->face_count < 1)) return kNoFaces;
    if (r->type == 1 && (r->direction == NULL_TAG || !SO_is_so(r->direction))) return kNoDirection;
    if (!r->spine || r->spine->count < 0) return kSpineCount;
    if (!r->radius_law || !r->angle_law) return kNoLaw;
    if (!(r->tolerance > 0) || !(r->second_tolerance > 0)) return kBadTolerance;
    return 0;
}

// The two options the host stores as flags: 0 or 1 each.
int option_check(const KX_MODL_law_extension& r) {
    if ((r.option_a != 0 && r.option_a != 1) || (r.option_b != 0 && r.option_b != 1)) return kBadFlag;
    return 0;
}

// The host's things made from the record, freed on every way out (the host
// keeps copies of what it takes).
struct Inputs {
    int profile = 0;     // the profile's CMP profile
    int spine_cmp = 0;   // the spine's CMP profile
    int profile_cm = 0;  // curve-manager objects of both
    int spine_cm = 0;
    SKIN_profile_t profile_skin{};
    SKIN_profile_t spine_skin{};
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() {
        for (int p : {profile, spine_cmp})
            if (p) kx::release([p] { CMP_free_cmp_profile(p); });
        // Each block on its own: a free that fails keeps only its block.
        for (SKIN_profile_t* s : {&profile_skin, &spine_skin}) {
            kx::release([s] { SM_free(s->curves); });
            kx::release([s] { SM_free(s->senses); });
            kx::release([s] { SM_free(s->starts); });
        }
    }
};

// Validates the strings into a new CMP profile; 0 or the mapped code.
int validate(const KX_MODL_law_extension& r, const string_list& strings, int chaining, const int codes[8], int* profile,
             int* cm) {
    CMP_create_cmp_profile(profile);
    const double tolerances[3] = {r.tolerance, r.second_tolerance, r.tolerance};
    int result = 0;
    CMP_validate_strings(0, 1, chaining, 0, reinterpret_cast<const CMP_strings_t*>(&strings), tolerances, *profile,
                         &result);
    if (result != 0) return result >= 1 && result <= 7 ? codes[result - 1] : codes[7];
    *cm = CMP_set_cm_from_cmp(*profile, 0, 0, 0, r.tolerance, 1);
    return 0;
}

// A string list of the host, its arrays freed on every way out.
struct HostStrings {
    CMP_strings_t s{};
    ~HostStrings() {
        kx::release([p = &s] { SM_free(p->per_string); });
        kx::release([p = &s] { SM_free(p->dir); });
        kx::release([p = &s] { SM_free(p->objects); });
    }
};

bool same_strings(const CMP_strings_t& a, const CMP_strings_t& b) {
    if (a.count != b.count) return false;
    long total = 0;
    for (int i = 0; i < a.count; ++i) {
        if (a.per_string[i] != b.per_string[i]) return false;
        total += a.per_string[i];
    }
    const auto holds = [total](const CMP_strings_t& s, unsigned int t) {
        return std::find(s.objects, s.objects + total, t) != s.objects + total;
    };
    for (long i = 0; i < total; ++i)
        if (!holds(b, a.objects[i]) || !holds(a, b.objects[i])) return false;
    return true;
}

// The spines of the laws against the given one.
int spine_agreement(const KX_MODL_law_extension& r, const Inputs& in) {
    int spines[2] = {0, 0};
    const KX_MODL_law_handle laws[2] = {r.radius_law, r.angle_law};
    for (int i = 0; i < 2; ++i) spines[i] = MODL_law_ask_spine(reinterpret_cast<const MODL_law_t*>(laws[i]));
    if (spines[0] == 0 && spines[1] == 0) return 0;
    if (in.spine_cm == 0) return kSpineDiffers;
    HostStrings given;
    CMP_set_string_from_cm(1, &in.spine_cm, &given.s);
    for (int cm : spines) {
        if (cm == 0) continue;
        HostStrings of_law;
        CMP_set_string_from_cm(1, &cm, &of_law.s);
        if (!same_strings(given.s, of_law.s)) return kSpineDiffers;
    }
    return 0;
}

using V = std::array<double, 3>;
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(const V& a, const V& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V& a) { return std::sqrt(dot(a, a)); }

// An evaluator of a curve, freed on every way out.
struct Evaluator {
    unsigned int ev;
    explicit Evaluator(unsigned int curve) : ev(evcrvu(curve)) {}
    ~Evaluator() {
        kx::release([e = ev] { evcrvf(e); });
    }
};

// The profile's point and tangent at the middle of its parameter range
// (each curve an equal share).
void middle_of(const SKIN_profile_t& skin, V& point, V& tangent) {
    const int n = skin.count;
    const int k = std::min(n - 1, n / 2);
    const double f = 0.5 * n - k;
    Evaluator e(skin.curves[k]);
    double range[2];
    evcrvp(e.ev, range);
    double out[6];
    evcrve(e.ev, 1, range[0] + f * (range[1] - range[0]), out);
    point = {out[0], out[1], out[2]};
    tangent = {out[3], out[4], out[5]};
}

// The unit direction of a straight profile; false when it is not straight.
bool straight(const SKIN_profile_t& skin, V& direction) {
    std::vector<V> points;
    for (int i = 0; i < skin.count; ++i) {
        Evaluator e(skin.curves[i]);
        double range[2];
        evcrvp(e.ev, range);
        for (int k = 0; k <= 8; ++k) {
            double out[3];
            evcrve(e.ev, 0, range[0] + (range[1] - range[0]) * k / 8, out);
            points.push_back({out[0], out[1], out[2]});
        }
    }
    V far = points.front();
    const auto dist = [](const V& a, const V& b) { return norm(V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}); };
    for (const V& p : points)
        if (dist(p, points.front()) > dist(far, points.front())) far = p;
    const double len = dist(far, points.front());
    if (len < 1e-12) return false;
    direction = {(far[0] - points.front()[0]) / len, (far[1] - points.front()[1]) / len,
                 (far[2] - points.front()[2]) / len};
    for (const V& p : points) {
        const V d{p[0] - points.front()[0], p[1] - points.front()[1], p[2] - points.front()[2]};
        if (norm(cross(d, direction)) > 1e-9) return false;
    }
    return true;
}

int geometric_checks(KX_MODL_law_extension& r, Inputs& in) {
    int error = 0;
    if (in.spine_cm != 0) {
        SKIN_assign_skin_profile(0, in.spine_cm, &in.spine_skin, &error);
        if (error != 0 || !SKIN_ask_tangent_continuity(&in.spine_skin, r.second_tolerance)) return kNotSmooth;
    }
    SKIN_assign_skin_profile(0, in.profile_cm, &in.profile_skin, &error);
    if (error != 0 || in.profile_skin.count < 1) return kNoExtent;
    if (BoxCurve(in.profile_skin.count, in.profile_skin.curves, r.tolerance) == 0) return kNoExtent;
    V point, tangent;
    middle_of(in.profile_skin, point, tangent);
    if (r.type == 0) {
        for (int i = 0; i < r.face_count; ++i) {
            double foot[3], distance = 0;
            int status = 999;
            em700p_(&r.faces[i], point.data(), foot, &distance, &status);
            if (status == EM700P_NO_ANSWER || status == 999 || !(distance <= r.tolerance)) continue;
            if (r.face_count > 1) {
                // The reference face's sense among several: the host
                // measures the angle from the face's own normal, which is
                // its surface's turned when the kernel says so.
                int surface = 0, sense = 0;
                KI_idsoff(ES_solid_ask_fermalith_tag(r.faces[i]), &surface, &sense);
            }
            std::swap(r.faces[0], r.faces[i]);
            return 0;
        }
        return kNoReference;
    }
    V u;
    DIRR_ask_direction(r.direction, u.data());
    const double ul = norm(u);
    if (ul < 1e-12) return kNoReference;
    for (double& x : u) x /= ul;
    V d;
    if (straight(in.profile_skin, d)) {
        if (std::abs(std::abs(dot(d, u)) - 1) <= 1e-10) return kNoReference;
    } else {
        V normal, on;
        if (CMP_find_planar_normal(in.profile_skin.count, in.profile_skin.curves, normal.data(), on.data()) == 1 &&
            std::abs(dot(normal, u)) <= 1e-10)
            return kNoReference;
    }
    const double tl = norm(tangent);
    if (tl < 1e-12 || norm(cross(tangent, u)) / tl <= 1e-10) return kNoReference;
    return 0;
}

// Every check of create and edit, in order; the host's things stay in `in`.
int check_all(KX_MODL_law_extension* r, Inputs& in) {
    if (int st = record_check(r)) return st;
    if (int st = validate(*r, *r->profile, 2, kProfileCodes, &in.profile, &in.profile_cm)) return st;
    if (r->spine->count > 0)
        if (int st = validate(*r, *r->spine, 4, kSpineCodes, &in.spine_cmp, &in.spine_cm)) return st;
    if (int st = spine_agreement(*r, in)) return st;
    if (int st = geometric_checks(*r, in)) return st;
    return option_check(*r);
}

// Law copies, freed on every way out.
struct LawCopy {
    MODL_law_t* law;
    explicit LawCopy(KX_MODL_law_handle h) : law(MODL_law_copy_parm(reinterpret_cast<const MODL_law_t*>(h))) {}
    ~LawCopy() {
        kx::release([l = law] { MODL_law_pm_free(l); });
    }
};

// Runs f under a library frame of its own: its answer, or the code of a
// host error raised inside it (acknowledged: this call answers it); a
// release that failed inside it fails it.
template <class F>
int under_frame(F&& f) {
    int st = 0;
    {
        kx::frame_scope scope;
        try {
            st = f();
        } catch (const host::HostError& e) {
            if (!scope.caught(e)) throw;
            ERROR_acknowledge_handled(e.code());
            st = e.code();
        }
    }
    return kx::detail::merge_release_failure(st);
}

int create(KX_MODL_law_extension* r, tag* feature) {
    unsigned int mark = 0;
    bool marked = false;
    unsigned int made = NULL_TAG;
    const int st = under_frame([&]() -> int {
        Inputs in;
        if (int code = check_all(r, in)) return code;
        char text[EXP_VALUE_CHARS];
        EXP_format_value(r->tolerance, text);
        LawCopy radius(r->radius_law);
        LawCopy angle(r->angle_law);
        CMERR_set_temp_undo_mark(&mark, kMarkName);
        marked = true;
        const int options[SECSRF_EXT_OPTIONS] = {r->type == 0 ? r->face_count : 0, r->option_a, r->option_b};
        double params[SECSRF_EXT_PARAMS] = {};
        params[0] = r->second_tolerance;
        const unsigned int* references = r->type == 0 ? r->faces : &r->direction;
        int error = 0;
        SECSRF_create_extension_frec(SECSRF_EXTENSION, 0, text, SECSRF_RHO_NONE, radius.law, angle.law, in.profile,
                                     references, options[0], 0, in.spine_cm, options, params, &made, &error);
        return error;
    });
    if (st != 0) {
        // Whatever the call changed goes with its temporary mark.
        if (marked) {
            if (int undo = under_frame([&] {
                    CMERR_undo_and_delete_mark(mark, 0);
                    return 0;
                }))
                return undo;
        }
        return st;
    }
    *feature = made;
    return 0;
}

// The edit's steps on the feature's row; 0 or a code.
int edit_steps(KX_MODL_law_extension* r, tag feature, const Inputs& in) {
    SECSRF_ext_set_curves(feature, in.profile, in.spine_cm);
    const unsigned int* references = r->type == 0 ? r->faces : &r->direction;
    SECSRF_ext_set_references(feature, references, r->type == 0 ? r->face_count : 0);
    unsigned int rho = NULL_TAG, tolerance = NULL_TAG;
    SECSRF_ask_exps(feature, &rho, &tolerance);
    double now = 0;
    if (int st = EXP_ask_value_of_exp(tolerance, &now)) return st;
    if (std::abs(now - r->tolerance) > 1e-10) {
        char text[EXP_VALUE_CHARS];
        EXP_format_value(r->tolerance, text);
        if (int st = EXP_edit_exp(CONTEXT_ask_work_part(), tolerance, text)) return st;
    }
    SECSRF_ext_set_values(feature, r->second_tolerance, r->option_a, r->option_b);
    {
        LawCopy radius(r->radius_law);
        LawCopy angle(r->angle_law);
        SECSRF_ext_set_laws(feature, radius.law, angle.law);
    }
    UPDATE_log_object_to_update(feature);
    return 0;
}

int edit(KX_MODL_law_extension* r, tag feature) {
    int is_a = 0;
    if (int st = under_frame([&] {
            is_a = SECSRF_is_extension(feature);
            return 0;
        }))
        return st;
    if (!is_a) return kNotLoaded;
    // The checks change nothing but the session's curve objects.
    return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
        return under_frame([&]() -> int {
            Inputs in;
            if (int st = check_all(r, in)) return st;
            return edit_steps(r, feature, in);
        });
    });
}

// Each block on its own (kx::release): a free that fails keeps only its
// block, and the record is cleared whatever happens.
void release_strings(string_list*& s) {
    if (!s) return;
    string_list* held = s;
    s = nullptr;
    kx::release([held] { SM_free(held->per_string); });
    kx::release([held] { SM_free(held->dir); });
    kx::release([held] { SM_free(held->objects); });
    kx::release([held] { SM_free(held); });
}

string_list* new_string_list(tag feature, int i) {
    auto* s = static_cast<string_list*>(SM_alloc(sizeof(string_list)));
    std::memset(s, 0, sizeof *s);
    try {
        SECSRF_ask_string(feature, i, reinterpret_cast<CMP_strings_t*>(s));
    } catch (...) {
        // The host hands the arrays out one by one: those it made go too.
        string_list* held = s;
        release_strings(held);
        throw;
    }
    return s;
}

void release_record(KX_MODL_law_extension& r, bool laws) {
    if (laws) {
        for (KX_MODL_law_handle* h : {&r.radius_law, &r.angle_law}) {
            MODL_law_t* law = reinterpret_cast<MODL_law_t*>(*h);
            *h = nullptr;
            if (law) kx::release([law] { MODL_law_pm_free(law); });
        }
    }
    release_strings(r.profile);
    release_strings(r.spine);
    tag* faces = r.faces;
    r.faces = nullptr;
    r.face_count = 0;
    r.direction = NULL_TAG;
    kx::release([faces] { SM_free(faces); });
}

int ask(tag feature, KX_MODL_law_extension* r) {
    int is_a = 0;
    if (int st = under_frame([&] {
            is_a = SECSRF_is_extension(feature);
            return 0;
        }))
        return st;
    if (!is_a) return kNotLoaded;
    // The record to fill, once the feature is known.
    if (!r) return kNoRecord;
    KX_MODL_law_extension out{};
    struct Undo {
        KX_MODL_law_extension* r;
        ~Undo() {
            if (r) kx::release([p = r] { release_record(*p, true); }, true);
        }
    } undo{&out};
    out.profile = new_string_list(feature, 0);
    out.spine = new_string_list(feature, -1);
    int values[SECSRF_EXT_OPTIONS];
    SECSRF_ext_ask(feature, values, &out.second_tolerance, &out.direction);
    out.option_a = values[1];
    out.option_b = values[2];
    out.type = values[0] > 0 ? 0 : 1;
    if (values[0] > 0) {
        out.faces = static_cast<tag*>(SM_alloc(sizeof(tag) * static_cast<std::size_t>(values[0])));
        out.face_count = values[0];
        SECSRF_ext_ask_faces(feature, out.faces);
    }
    unsigned int rho = NULL_TAG, tolerance = NULL_TAG;
    SECSRF_ask_exps(feature, &rho, &tolerance);
    if (int st = EXP_ask_value_of_exp(tolerance, &out.tolerance)) ERROR_raise(kModule, __LINE__, st, "Expression error");
    out.radius_law = reinterpret_cast<KX_MODL_law_handle>(SECSRF_ask_law(feature, 1));
    out.angle_law = reinterpret_cast<KX_MODL_law_handle>(SECSRF_ask_law(feature, 2));
    *r = out;
    undo.r = nullptr;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_create_law_extension(KX_MODL_law_extension* record, tag* feature) {
    return kx::frame(
        kx::acknowledging,
        [&]() -> int {
            if (!feature) return kx::param(2);
            *feature = NULL_TAG;
            return 0;
        },
        [&] { return create(record, feature); });
}

KXAPI int KX_MODL_edit_law_extension(KX_MODL_law_extension* record, tag feature) {
    return kx::frame(kx::acknowledging, [] { return 0; }, [&] { return edit(record, feature); });
}

KXAPI int KX_MODL_ask_law_extension(tag feature, KX_MODL_law_extension* record) {
    return kx::frame(
        kx::acknowledging, [] { return 0; }, [&] { return kx::detail::merge_release_failure(ask(feature, record)); });
}

KXAPI void KX_MODL_free_law_extension(KX_MODL_law_extension* record, logical free_laws) {
    // No frame: a host error while freeing goes to the program's own frame,
    // the record cleared of what was freed before it.
    kx::guarded([&] {
        if (!record) return 0;
        KX_MODL_law_extension& r = *record;
        if (free_laws) {
            for (KX_MODL_law_handle* h : {&r.radius_law, &r.angle_law}) {
                MODL_law_t* law = reinterpret_cast<MODL_law_t*>(*h);
                *h = nullptr;
                if (law) MODL_law_pm_free(law);
            }
        }
        for (string_list** list : {&r.profile, &r.spine}) {
            string_list* s = *list;
            if (!s) continue;
            *list = nullptr;
            for (void* block : {static_cast<void*>(s->per_string), static_cast<void*>(s->dir),
                                static_cast<void*>(s->objects), static_cast<void*>(s)})
                SM_free(block);
        }
        tag* faces = r.faces;
        r.faces = nullptr;
        r.face_count = 0;
        r.direction = NULL_TAG;
        SM_free(faces);
        return 0;
    });
}

// Standalone laws: made from plain arguments into a law object of the host,
// freed, and feature parameters evaluated at a normalised parameter.
#include <cmath>
#include <cstring>
#include <utility>

#include "kx_modl_law.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "libkxapi/modl/kx_modl_profile.h"

#include "host/apps/modeling/law/law.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/model/expr/expr.h"
#include "host/numeric/tolerances.h"
#include "host/store/parts/parts.h"

namespace {

constexpr int kBadType = 1;
constexpr int kNoSpine = 2;
constexpr int kBadLawCurve = 3;

// A law record of the host, freed on every way out: block by block, so
// that one free that fails leaves every other block freed.
struct Record {
    host_law* td = nullptr;
    explicit Record(int type) : td(MODL_law_new_td(type)) {}
    ~Record() {
        kx::release([p = td] { kx::law::free_host_law(p); });
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

using Profile = kx::modl::HeldProfile;

// The strings as a curve-manager object of the law (0 when they are no
// valid string).
int curve_object(const string_list& strings, double tolerance) {
    if (strings.count <= 0) return 0;
    const double tolerances[2] = {srfc1_[0], srfc1_[1]};
    Profile profile;
    int error = 0;
    CMP_validate_strings(0, 1, 1, 0, reinterpret_cast<const CMP_strings_t*>(&strings), tolerances, profile.id, &error);
    if (error != 0) return 0;
    return CMP_set_cm_from_cmp(profile.id, 0, 0, 0, tolerance, 1);
}

void two_points(host_law& td, double start, double end) {
    td.n_values = 2;
    td.parameters = static_cast<double*>(SM_alloc(2 * sizeof(double)));
    td.values = static_cast<double*>(SM_alloc(2 * sizeof(double)));
    td.expressions = static_cast<unsigned int*>(SM_alloc(2 * sizeof(unsigned int)));
    td.parameters[0] = 0.0;
    td.parameters[1] = 1.0;
    td.values[0] = start;
    td.values[1] = end;
    td.expressions[0] = td.expressions[1] = 0;
}

// The skin profile's arrays, freed on every way out, each on its own: one
// that cannot be given back leaves the others freed.
struct Skin {
    SKIN_profile_t p{};
    ~Skin() {
        for (void* block : {static_cast<void*>(p.curves), static_cast<void*>(p.senses), static_cast<void*>(p.starts)})
            kx::release([block] { SM_free(block); });
    }
};

// Types 4 and 6: the points placed on the spine; 0 or kNoSpine.
int place_points(host_law& td, int n, const double* points, const double* values) {
    Skin skin;
    int error = 0;
    SKIN_assign_skin_profile(0, td.spine, &skin.p, &error);
    if (error != 0) return kNoSpine;
    const unsigned int curve = convert_profile_2_cv(&skin.p, td.fine_tolerance, &error);
    if (error != 0 || curve == 0) return kNoSpine;
    const unsigned int ev = evcrvu(curve);
    struct FreeEv {
        unsigned int ev;
        ~FreeEv() {
            kx::release([e = ev] { evcrvf(e); });
        }
    } free_ev{ev};
    td.positions = static_cast<double*>(SM_alloc(3 * static_cast<std::size_t>(n) * sizeof(double)));
    td.n_position_doubles = 3 * n;
    std::memcpy(td.positions, points, 3 * static_cast<std::size_t>(n) * sizeof(double));
    td.parameters = static_cast<double*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(double)));
    td.values = static_cast<double*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(double)));
    td.expressions = static_cast<unsigned int*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(unsigned int)));
    td.n_values = n;
    for (int i = 0; i < n; ++i) {
        double foot[3];
        int status = 0;
        em015a(ev, points + 3 * i, &td.parameters[i], foot, &status);
        td.values[i] = values[i];
        td.expressions[i] = 0;
    }
    return 0;
}

int create_law(int type, const char* start, const char* end, const string_list& spine, const string_list& law_curve,
               int n, const double* points, const double* values, tag base_object, int base_flag,
               KX_MODL_law_handle* out) {
    Record record(type);
    host_law& td = *record.td;
    td.spine = curve_object(spine, td.fine_tolerance);
    if (type == 4 || type == 6) {
        // The spine first: without one the points have nothing to lie on.
        if (td.spine == 0) return kNoSpine;
        if (n < 1) return kx::param(6);
        if (!points) return kx::param(7);
        if (!values) return kx::param(8);
    }
    const unsigned int part = CONTEXT_ask_work_part();
    if (type >= 1 && type <= 3) {
        double a = 0, b = 0;
        if (int st = EXP_ask_value_of_exp_str(part, start, &a)) return st;
        if (type != 1)
            if (int st = EXP_ask_value_of_exp_str(part, end, &b)) return st;
        two_points(td, a, type == 1 ? a : b);
    } else if (type == 5) {
        two_points(td, 1.0, 1.0);
        td.exp_a = EXP_ask_exp_of_var(part, start);
        td.exp_b = EXP_ask_exp_of_var(part, end);
    } else if (type == 7) {
        td.base_direction = base_object;
        if (base_object != NULL_TAG) td.base_sense = base_flag;
        td.law_curve = curve_object(law_curve, td.fine_tolerance);
        if (td.law_curve == 0) return kBadLawCurve;
    } else {
        if (int st = place_points(td, n, points, values)) return st;
    }
    MODL_law_t* law = MODL_law_create();
    try {
        MODL_law_td_2_pm(&td, law);
    } catch (...) {
        kx::release([law] { MODL_law_pm_free(law); });
        throw;
    }
    *out = reinterpret_cast<KX_MODL_law_handle>(law);
    return 0;
}

int evaluate(const KX_MODL_parm& parm, double t, double* value) {
    char text[KX_MODL_VALUE_TEXT];
    host_law* law = nullptr;
    kx::law::create_law_from_parm(&parm, text, &law);
    if (!law) {
        double v = 0;
        if (int st = EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &v)) return st;
        *value = v;
        return 0;
    }
    struct FreeLaw {
        host_law* law;
        ~FreeLaw() {
            kx::release([l = law] { kx::law::free_host_law(l); });
        }
    } free_law{law};
    MODL_law_rd_t* rd = nullptr;
    MODL_law_td_2_rd(law, &rd);
    struct FreeRd {
        MODL_law_rd_t* rd;
        ~FreeRd() {
            kx::release([r = rd] { MODL_law_rd_free(r); });
        }
    } free_rd{rd};
    MODL_law_ev_t* ev = nullptr;
    MODL_law_rd_ini(rd, &ev);
    struct FreeEv {
        MODL_law_ev_t* ev;
        ~FreeEv() {
            kx::release([e = ev] { MODL_law_ev_free(e); });
        }
    } free_ev{ev};
    double v[1] = {0};
    MODL_law_ev_e(ev, t, 0, v);
    *value = v[0];
    return 0;
}

}  // namespace

KXAPI int KX_MODL_create_law(int law_type, const char* start, const char* end, string_list spine,
                             string_list law_curve, int n_points, const double* points, const double* values,
                             tag base_object, int base_flag, KX_MODL_law_handle* law) {
    // A clean-up that fails once the law is made fails the call (no frame of
    // its own catches it): the law goes back and the output is null again.
    const auto give_back = [&] {
        if (!law || !*law) return;
        auto* made = reinterpret_cast<MODL_law_t*>(std::exchange(*law, nullptr));
        kx::release([made] { MODL_law_pm_free(made); }, true);
    };
    return kx::frame(kx::bare, kx::on_error(give_back), kx::detail::NoPrologue{}, [&]() -> int {
        if (!law) return KX_ERR_BAD_PARAM_10;
        *law = nullptr;
        if (law_type < 1 || law_type > 7) return kBadType;
        // Every other step asks the host, which has no model to work in
        // before the session is open.
        if (!kx::session_open()) return kx::kNotInitialized;
        if (law_type <= 3 || law_type == 5) {
            if (!start) return kx::param(2);
            if (law_type != 1 && !end) return kx::param(3);
        }
        return create_law(law_type, start, end, spine, law_curve, n_points, points, values, base_object, base_flag,
                          law);
    });
}

// No answer to give: a handle that the host does not know as a law is
// refused by the host under a frame of the call's own, the error is
// acknowledged and the handle left alone.
KXAPI void KX_MODL_free_law(KX_MODL_law_handle law) {
    kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        if (law) MODL_law_pm_free(reinterpret_cast<MODL_law_t*>(law));
        return 0;
    });
}

KXAPI int KX_MODL_evaluate_parm(const KX_MODL_parm* parm, double t, double* value) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            // The parameter's range first (NaN fails it too), then the
            // pointers.
            return kx::check({{t >= 0.0 && t <= 1.0, 2}, {parm, 1}, {value, 3}});
        },
        [&] {
            // No trace: the host memory goes back to its mark and the model
            // to an undo mark that is always rolled back (the conversion may
            // make expressions of the law's texts).
            kx::MemoryMark memory;
            constexpr int kRolledBack = -1105999;
            int result = 0;
            const int st =
                kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&]() -> int {
                    // A release that failed in the evaluation fails it.
                    result = kx::detail::merge_release_failure(evaluate(*parm, t, value));
                    return kRolledBack;
                });
            return st == kRolledBack ? result : st;
        });
}

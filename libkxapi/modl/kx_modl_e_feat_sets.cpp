// Edits of existing features: the expressions of circular and linear
// instance sets, the types of holes and slots, the settings and texts of
// symbolic threads, and hollows. Each logs the feature for the next model
// update and runs under an undo mark that a failure rolls back.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_modl_e_feat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/curve/kx_curve_internal.h"
#include "libkxapi/modl/kx_modl_cre_feat_shared.h"
#include "libkxapi/modl/kx_modl_hollow_list.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_query.h"

#include "host/apps/modeling/bodyops/hollow.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/apps/modeling/primitive/primitives.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/thread/thread.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/model/feature/positioning.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

namespace km = kx::modl;

// An unnamed mark of visibility 1: a failure goes back to it, success
// deletes it.
constexpr kx::Bracket kUnnamed{.visibility = 1, .name = km::marks::kNone, .need_mark = true};
constexpr kx::Bracket kVariableHollow{.visibility = 1, .name = km::marks::kVariableHollow, .need_mark = true};

// A tag that names no live object.
bool no_object(tag t) { return t == NULL_TAG || !TAG_ask_pointer_of_tag(t); }

// The class of the feature's parameters is that of one of the kinds.
bool parms_of(tag feature, std::initializer_list<const char*> kinds) {
    if (!km::is_feature(feature)) return false;
    FPARMS_record_t record{};
    if (!FPARMS_ask_record(feature, &record)) return false;
    for (const char* k : kinds)
        if (record.cls == FPARMS_ask_class_of_kind(k)) return true;
    return false;
}

// ---- instance sets --------------------------------------------------------------

// A text of a set's parameter split at its '=': the name it gives the
// expression (empty for none) and the formula.
struct SetText {
    std::string name, formula;
};

// 0 and the text's sides, or 875013 for a text without a formula or one
// naming a variable the work part has already.
int split(const char* text, SetText* out) {
    char* n = nullptr;
    char* f = nullptr;
    EXP_dissect_assignment(text, &n, &f);
    const kx::host_ptr<char> name(n), formula(f);
    if (!f) return KX_MODL_ERR_EXPRESSION;
    if (n && EXP_ask_exp_of_var(CONTEXT_ask_work_part(), n) != 0) return KX_MODL_ERR_EXPRESSION;
    out->name = n ? n : "";
    out->formula = f;
    return 0;
}

// Splits every text first, so that a refused one changes nothing (nor
// does a release of the host's texts that failed: it fails the call here).
int split_all(std::initializer_list<const char*> texts, std::vector<SetText>* out) {
    for (const char* t : texts) {
        SetText s;
        if (t)
            if (int st = split(t, &s)) return kx::detail::merge_release_failure(st);
        out->push_back(std::move(s));
    }
    return kx::detail::merge_release_failure(0);
}

// Gives the expression the text: its name when the text names one, and
// its formula.
int edit_exp(tag exp, const SetText& text) {
    if (!text.name.empty())
        if (int st = EXP_rename_exp(exp, text.name.c_str())) return st;
    return EXP_edit_exp(CONTEXT_ask_work_part(), exp, text.formula.c_str());
}

// The expressions of the set's parameters in the order of its record.
FPARMS_record_t set_record(tag set) {
    FPARMS_record_t record{};
    FPARMS_ask_record(set, &record);
    return record;
}

// The place of the point object, or its code.
int point_of(tag point, double at[3]) {
    if (kx::curve::type_of(point).type != HOST_TYPE_POINT) return kx::curve::kNotPoint;
    ES_ask_coordinates_of_point(point, at);
    return 0;
}

int edit_circular(tag set, const char* number, const char* angle, const char* radius, tag point) {
    if (!ISET_is_a_circular_iset_frec(set)) return KX_MODL_ERR_WRONG_KIND;
    double at[3] = {};
    if (point != NULL_TAG) {
        if (!is_feature_moveable(set)) return KX_MODL_ERR_NOT_MOVEABLE;
        if (int st = point_of(point, at)) return st;
    }
    // The set and its point answer before a missing text.
    if (int st = kx::check({{number, 2}, {angle, 3}})) return st;
    std::vector<SetText> texts;
    if (int st = split_all({number, angle, radius}, &texts)) return st;
    return kx::undo_bracket(kUnnamed, [&]() -> int {
        if (point != NULL_TAG) {
            char coordinates[3][PRIM_SLOT_CHARS];
            for (int i = 0; i < 3; ++i) percent_g(coordinates[i], at[i]);
            const char* const p[3] = {coordinates[0], coordinates[1], coordinates[2]};
            ISET_edit_axis_point(set, p);
        }
        // Radius (none: the copies turn about the axis), number, angle.
        const FPARMS_record_t r = set_record(set);
        const tag exps[3] = {r.slots[1], r.slots[2], r.slots[0]};
        for (int i = 0; i < 3; ++i)
            if (exps[i] != NULL_TAG && (i < 2 || radius))
                if (int st = edit_exp(exps[i], texts[static_cast<std::size_t>(i)])) return st;
        UPDATE_log_object_to_update(set);
        return 0;
    });
}

int edit_linear(tag set, const char* const texts_in[4]) {
    if (!ISET_is_a_linear_iset_frec(set)) return KX_MODL_ERR_WRONG_KIND;
    // The set answers before a missing text.
    if (int st = kx::check({{texts_in[0], 2}, {texts_in[1], 3}, {texts_in[2], 4}, {texts_in[3], 5}})) return st;
    std::vector<SetText> texts;
    if (int st = split_all({texts_in[0], texts_in[1], texts_in[2], texts_in[3]}, &texts)) return st;
    return kx::undo_bracket(kUnnamed, [&]() -> int {
        const FPARMS_record_t r = set_record(set);
        for (int i = 0; i < 4 && i < r.count; ++i)
            if (int st = edit_exp(r.slots[i], texts[static_cast<std::size_t>(i)])) return st;
        UPDATE_log_object_to_update(set);
        return 0;
    });
}

// ---- hole and slot types ----------------------------------------------------------

constexpr std::initializer_list<const char*> kHoleKinds = {"SIMPLE HOLE", "CBORE_HOLE", "CSUNK_HOLE"};
constexpr std::initializer_list<const char*> kSlotKinds = {"RECT_SLOT", "BALL_SLOT", "U_SLOT", "T_SLOT",
                                                           "DOVE_TAIL_SLOT"};

// The feature to edit: an instance of a set edits through its initial
// master.
tag initial_master(tag feature) {
    int row = 0, column = 0;
    if (!km::is_feature(feature) || !ISET_ask_instance_position(feature, &row, &column)) return feature;
    const tag master = ISET_ask_initial_master_of_ins(feature);
    return master != NULL_TAG ? master : feature;
}

template <class Edit>
int edit_type(tag feature, std::initializer_list<const char*> kinds, Edit&& edit) {
    if (no_object(feature)) return KX_MODL_ERR_INVALID_FEATURE;
    const tag master = initial_master(feature);
    if (!parms_of(master, kinds)) return KX_MODL_ERR_INVALID_FEATURE;
    unsigned char changed = 0;
    return kx::undo_bracket(kUnnamed, [&] { return edit(master, &changed); });
}

// ---- symbolic threads -------------------------------------------------------------

constexpr double kSameDirection = 1e-10;

// 0 for a record whose texts fit the host's slots, else 1105005.
int check_thread_record(const symb_thread_data* d) {
    return d && kx::modl::thread_texts_fit(d) ? 0 : kx::param(2);
}

tag object_of_reference(unsigned int fref) {
    if (const unsigned int plane = CM_ask_dplane_of_entry(static_cast<int>(fref))) return plane;
    return ASSO_ask_jq_eid_of_fref(fref);
}

int edit_thread(tag feature, const symb_thread_data* d) {
    if (!parms_of(feature, {THD_KIND})) return KX_MODL_ERR_WRONG_KIND;
    int settings[5] = {};
    THD_parms_t parms{};
    THD_get_symb_thd_parms(feature, &settings[0], &settings[1], &settings[2], &settings[3], &settings[4], &parms);
    if (d->thread_face != object_of_reference(parms.face_fref)) return KX_MODL_ERR_THREAD_FACE_CHANGED;
    if (d->start_face != object_of_reference(parms.start_fref)) return KX_MODL_ERR_THREAD_START_CHANGED;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(d->direction[i] - parms.direction[i]) <= kSameDirection))
            return KX_MODL_ERR_THREAD_DIRECTION_CHANGED;
    // Texts that do not fit the host's slots, once the thread has answered.
    if (int st = check_thread_record(d)) return st;
    return kx::undo_bracket(kUnnamed, [&]() -> int {
        // The host's data block: every text slot empty (the thread keeps
        // that text), the sense word the thread's own; freed within the
        // mark, so that a failed release rolls the edit back.
        const kx::host_ptr<THD_data_t> block(static_cast<THD_data_t*>(SM_alloc(sizeof(THD_data_t))));
        THD_data_t& data = *block.get();
        std::memset(&data, 0, sizeof data);
        data.sense = parms.sense;
        if (int st = kx::modl::fill_thread_record(data, d, "0.0")) return st;
        return THD_edit_parameters(feature, &data);
    });
}

// ---- hollows ----------------------------------------------------------------------




struct HollowEdit {
    int type, mode;
    double tolerance;
    const char* thickness;
    int n_open;
    tag* open;
    int n_more;
    tag* more;
    int n_own;
    tag* own;
    char** own_thickness;
};

int check_hollow(const HollowEdit& e) {
    if (e.type < 1 || e.type > 3) return kx::param(2);
    if (!e.thickness) return kx::param(5);
    if (!kx::modl::hollow_thickness_fits(e.thickness)) return KX_MODL_ERR_EXPRESSION;
    if (e.n_open < 0) return kx::param(7);
    if (e.n_open > 0 && !e.open) return kx::param(6);
    if (e.n_more < 0) return kx::param(9);
    if (e.n_more > 0 && !e.more) return kx::param(8);
    // The faces of their own thickness, their count and texts, past the
    // tenth argument, share its code.
    if (e.n_own < 0 || (e.n_own > 0 && (!e.own || !e.own_thickness))) return kx::param(10);
    for (int i = 0; i < e.n_own; ++i)
        if (!e.own_thickness[i] || !kx::modl::hollow_thickness_fits(e.own_thickness[i])) return KX_MODL_ERR_EXPRESSION;
    return 0;
}

int edit_hollow(tag feature, const HollowEdit& e) {
    if (no_object(feature)) return KX_MODL_ERR_INVALID_FEATURE;
    if (!parms_of(feature, {"HOLLOW"})) return KX_MODL_ERR_WRONG_KIND;
    if (e.type < 1 || e.type > 3) return kx::param(2);
    if ((e.type <= 2 && e.n_open == 0) || (e.type == 2 && e.n_more == 0)) return KX_MODL_ERR_BEAD_NO_SECONDARY;  // 875245: a list the type needs
    // The texts, counts and arrays, once the feature and its lists have
    // answered.
    if (int st = check_hollow(e)) return st;
    const tag body = FREC_ask_body(feature);
    kx::modl::HeldHollowList l1, l2, l3;
    if (e.type <= 2)
        if (int st = HOLLOW_get_list(e.mode, 0, e.tolerance, body, e.n_open, e.open, nullptr, e.thickness, &l1.list))
            return st;
    if (e.type == 2)
        if (int st = HOLLOW_get_list(e.mode, 0, e.tolerance, body, e.n_more, e.more, nullptr, e.thickness, &l2.list))
            return st;
    if (e.n_own > 0)
        if (int st = HOLLOW_get_list(e.mode, 1, e.tolerance, body, e.n_own, e.own, e.own_thickness, e.thickness,
                                     &l3.list))
            return st;
    return kx::undo_bracket(kVariableHollow, [&] {
        const int st = HOLLOW_edit_frec(e.type, e.mode, e.tolerance, e.thickness, l1.list, l2.list, l3.list, feature);
        // Freed within the mark: a failed release rolls the edit back.
        l1.reset();
        l2.reset();
        l3.reset();
        return st;
    });
}

}  // namespace

KXAPI int KX_MODL_edit_circular_iset(tag feature, const char* number, const char* angle, const char* radius,
                                     tag point) {
    return kx::frame([] { return 0; }, [&] { return edit_circular(feature, number, angle, radius, point); });
}

KXAPI int KX_MODL_edit_linear_iset(tag feature, const char* number_x, const char* spacing_x, const char* number_y,
                                   const char* spacing_y) {
    return kx::frame([] { return 0; },
                     [&] {
                         const char* const texts[4] = {number_x, spacing_x, number_y, spacing_y};
                         return edit_linear(feature, texts);
                     });
}

KXAPI int KX_MODL_edit_hole_type(tag feature, int type) {
    return kx::frame([] { return 0; }, [&] {
        return edit_type(feature, kHoleKinds, [&](tag hole, unsigned char* changed) {
            return HOLE_edit_hole_type(hole, feature, 0, type, 0, changed);
        });
    });
}

KXAPI int KX_MODL_edit_slot_type(tag feature, int type) {
    return kx::frame([] { return 0; }, [&] {
        return edit_type(feature, kSlotKinds, [&](tag slot, unsigned char* changed) {
            return SLOT_edit_slot_type(slot, slot == feature ? NULL_TAG : feature, 0, type, 0, changed);
        });
    });
}

KXAPI int KX_MODL_edit_symb_thread(tag feature, symb_thread_data* data) {
    return kx::frame([&] { return data ? 0 : kx::param(2); }, [&] { return edit_thread(feature, data); });
}

KXAPI int KX_MODL_edit_hollow(tag feature, int type, int mode, double tolerance, const char* thickness, tag* open,
                              int n_open, tag* more_open, int n_more_open, tag* own, int n_own,
                              char** own_thickness) {
    const HollowEdit e{type, mode, tolerance, thickness, n_open, open, n_more_open, more_open, n_own, own,
                       own_thickness};
    return kx::frame([] { return 0; }, [&] { return edit_hollow(feature, e); });
}

// Flanges and inset flanges: the caller's records turned into the host's
// flange data, the flange made on the face's body inside an unnamed undo
// mark, the positioning routine asked, the model updated; the records
// handed back and edited; the forming factor.
//
// Texts are checked before anything changes: a required text that is null
// or any text longer than the host's slot is refused with the code of the
// argument that carries it (the record's, for texts inside a record).
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_flange.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_cre_feat_shared.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/ui/kx_ui_internal.h"

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/host_lists.h"
#include "host/store/parts/parts.h"

namespace {

namespace km = kx::modl;

constexpr std::size_t kTextMax = FLANGE_TEXT_CHARS - 1;
constexpr const char* kNoExpression = "0.0";

bool flange_code(int code) { return code > 1060000 && code < 1060048; }
// The creators: no initialisation check of their own in the plain one.
constexpr km::EditFrame kCreateFrame{.opts = {.check_init = false, .acknowledge = flange_code}};
constexpr km::EditFrame kSmdFrame{.opts = {.acknowledge = flange_code}};
constexpr kx::Opts kOpts{.acknowledge = flange_code};

bool finite3(const double* v) { return v && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool fits(const char* t) { return !t || std::strlen(t) <= kTextMax; }
bool given(const char* t) { return t && fits(t); }

// ---- checks of the caller's texts --------------------------------------------

const char* side_text(const char* const* pair, const char* const* triple, const char* single, int kind, int i) {
    switch (kind) {
        case 1: return i < 2 ? pair[i] : nullptr;
        case 2: return triple[i];
        case 3: return i < 2 ? triple[i] : nullptr;
        case 4: return i == 0 ? single : nullptr;
        default: return nullptr;
    }
}
int texts_needed(int kind) { return kind == 1 || kind == 3 ? 2 : kind == 2 ? 3 : kind == 4 ? 1 : 0; }

// A flange record as the edit and the smd creator read it.
bool parms_ok(const flange_parms* p) {
    if (!p) return false;
    for (const char* t : {p->value_1, p->value_2, p->value_3})
        if (!given(t)) return false;
    for (const char* t : {p->extent_1, p->extent_2, p->side_1_pair[0], p->side_1_pair[1], p->side_2_pair[0],
                          p->side_2_pair[1], p->side_1_triple[0], p->side_1_triple[1], p->side_1_triple[2],
                          p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2], p->side_1_single,
                          p->side_2_single, p->attribute_text})
        if (!fits(t)) return false;
    for (int i = 0; i < texts_needed(p->side_1_kind); ++i)
        if (!side_text(p->side_1_pair, p->side_1_triple, p->side_1_single, p->side_1_kind, i)) return false;
    for (int i = 0; i < texts_needed(p->side_2_kind); ++i)
        if (!side_text(p->side_2_pair, p->side_2_triple, p->side_2_single, p->side_2_kind, i)) return false;
    return true;
}

// An inset record: its values and kind-1 texts are required.
bool inset_parms_ok(const inset_flange_parms* p, bool edit) {
    if (!p || !p->base_parms) return false;
    const flange_parms* b = p->base_parms;
    for (const char* t : {b->value_1, b->value_2, b->value_3, b->side_1_pair[0], b->side_1_pair[1], b->side_2_pair[0],
                          b->side_2_pair[1]})
        if (!given(t)) return false;
    for (const char* t : {b->extent_1, b->extent_2, p->inset_text_1, p->inset_text_2, p->inset_text_3})
        if (!fits(t)) return false;
    if (edit)
        for (const char* t : {p->inset_text_1, p->inset_text_2, p->inset_text_3})
            if (!t) return false;
    return true;
}

// ---- the flange data ---------------------------------------------------------

template <std::size_t N>
void put(char (&slot)[N], const char* text) {
    std::strncpy(slot, text, N - 1);
    slot[N - 1] = '\0';
}

// The work part's first body, NULL_TAG when it has none.
tag first_body_of_work_part() {
    int n = 0;
    tag* bodies = nullptr;
    BREF_ask_brefs_of_part(CONTEXT_ask_work_part(), &n, &bodies);
    const tag first = n > 0 ? bodies[0] : NULL_TAG;
    if (bodies) SM_free(bodies);
    return first;
}

// The body of the face and the edge (the steps every creator shares):
// 875288 for a face or edge of no kernel entity, 875032 for a body without
// a kernel body. A face of no body of its own (an occurrence's) is noted
// on the host log and the work part's first body, made the current one,
// stands in for it.
int place(tag face, tag edge) {
    int entity = 0;
    es7010_occ_(&face, &entity);
    if (entity == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    tag body = ES_solid_ask_body(face);
    if (body == NULL_TAG) {
        ERROR_note("kx_modl_flange", __LINE__, "Unable to acquire the current body - is this a bug?");
        body = first_body_of_work_part();
        if (body != NULL_TAG) BREF_set_current_bref(body);
    }
    if (body == NULL_TAG || ES_solid_ask_fermalith_tag(body) == 0) return KX_MODL_ERR_NOT_A_BODY;
    entity = 0;
    es7010_occ_(&edge, &entity);
    if (entity == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    return 0;
}

// The data's first refusal, 0 when it takes the data.
int checked(const FLANGE_pdata_t& d) {
    int n = 0;
    int* codes = nullptr;
    FLANGE_check_pdata(&d, &n, &codes);
    const int first = n > 0 ? codes[0] : 0;
    if (codes) SM_free(codes);
    return first;
}

// An extent given by the caller: copied, given; with `evaluate` also its
// value taken from the text and its reference edge cleared.
void take_extent(FLANGE_pdata_t& d, int i, const char* text, bool evaluate) {
    if (!text) return;
    put(d.extent[i], text);
    d.extent_given[i] = 1;
    if (!evaluate) return;
    d.extent_edge[i] = 0;
    double v = 0;
    if (EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &v) == 0) d.extent_value[i] = v;
}

void take_side(FLANGE_pdata_t& d, int side, int kind, char* const* pair, char* const* triple, const char* single) {
    d.side_kind[side] = kind;
    switch (kind) {
        case 1:
            for (int i = 0; i < 2; ++i) put(d.side_pair[side][i], pair[i]);
            break;
        case 2:
            for (int i = 0; i < 3; ++i) put(d.side_triple[side][i], triple[i]);
            break;
        case 3:
            for (int i = 0; i < 2; ++i) put(d.side_triple[side][i], triple[i]);
            break;
        case 4: put(d.side_single[side], single); break;
        default: break;
    }
}

// Fills flange data from a record as the edit does (extents evaluated
// unless `copy_extents`).
void fill(FLANGE_pdata_t& d, const flange_parms& p, bool copy_extents) {
    put(d.value[0], p.value_1);
    put(d.value[1], p.value_2);
    put(d.value[2], p.value_3);
    d.options[0] = p.option_1;
    d.options[1] = p.option_2;
    d.options[2] = p.option_3;
    d.options[3] = p.option_4;
    d.sides_swapped = p.sides_swapped;
    take_side(d, 0, p.side_1_kind, p.side_1_pair, p.side_1_triple, p.side_1_single);
    take_side(d, 1, p.side_2_kind, p.side_2_pair, p.side_2_triple, p.side_2_single);
    take_extent(d, 0, p.extent_1, !copy_extents);
    take_extent(d, 1, p.extent_2, !copy_extents);
    if (p.sides_swapped == 1) {
        std::swap(d.side_kind[0], d.side_kind[1]);
        std::swap(d.side_pair[0], d.side_pair[1]);
        std::swap(d.side_triple[0], d.side_triple[1]);
        std::swap(d.side_single[0], d.side_single[1]);
    }
    if (p.attribute_text) put(d.attribute, p.attribute_text);
}

// The inset record's share of the data.
void fill_inset(FLANGE_pdata_t& d, const inset_flange_parms& p, bool evaluate) {
    const flange_parms& b = *p.base_parms;
    take_extent(d, 0, b.extent_1, evaluate);
    take_extent(d, 1, b.extent_2, evaluate);
    put(d.value[0], b.value_1);
    put(d.value[1], b.value_2);
    put(d.value[2], b.value_3);
    for (int i = 0; i < 2; ++i) {
        put(d.side_pair[0][i], b.side_1_pair[i]);
        put(d.side_pair[1][i], b.side_2_pair[i]);
    }
    d.options[0] = b.option_1;
    d.options[1] = b.option_2;
    d.options[2] = b.option_3;
    d.inset_options[0] = b.inset_option_1;
    d.inset_options[1] = b.inset_option_2;
    d.sides_swapped = b.sides_swapped;
    const char* texts[3] = {p.inset_text_1, p.inset_text_2, p.inset_text_3};
    for (int i = 0; i < 3; ++i)
        if (texts[i]) put(d.inset_text[i], texts[i]);
    d.inset_settings[0] = p.inset_setting_1;
    d.inset_settings[1] = p.inset_setting_2;
    d.inset_settings[2] = p.inset_setting_3;
}

// The face's link-reference list, held as the host's link list while a
// creator makes its feature; a failure to build it is written to the
// listing window with its text.
struct LinkList {
    int list = 0;
    int build(tag face) {
        const int st = km::make_face_reference_list(face, &list);
        if (st != 0) {
            kx::ui::report_code(st);
            return st;
        }
        CM_misc_set_link_fref_list(list);
        return 0;
    }
    void release() noexcept {
        kx::release([] { CM_misc_set_link_fref_list(0); });
        kx::release([] { CM_misc_set_trim_fref_list(0); });
        if (list) kx::release([l = list] { KI_free_list(l); });
        list = 0;
    }
    ~LinkList() { release(); }
};

// Makes the flange of the data (face and edge placed), asks the
// positioning routine and updates the model.
int make(FLANGE_pdata_t& d, tag face, const double x_direction[3], tag* feature) {
    if (int st = checked(d)) return st;
    save_users_x_dir(x_direction);
    CM_misc_set_trim_fref_list(0);
    LinkList link;
    if (int st = link.build(face)) return st;
    tag made = NULL_TAG;
    if (int st = FLANGE_create_frec(&d, &made)) return st;
    link.release();
    *feature = made;
    if (made == NULL_TAG) return 0;
    if (int st = km::run_rpo_routine(made)) return st;
    LM_open_list_for_delete();
    return UPDATE_do_update();
}

// ---- handing records out ------------------------------------------------------

char* text_block(const char* text) {
    char* out = kx::alloc_array<char>(FLANGE_TEXT_CHARS);
    std::memset(out, 0, FLANGE_TEXT_CHARS);
    put(*reinterpret_cast<char(*)[FLANGE_TEXT_CHARS]>(out), text && *text ? text : kNoExpression);
    return out;
}

std::string formatted(double v) {
    char text[EXP_VALUE_CHARS];
    EXP_format_value(v, text);
    return text;
}

std::string extent_text(const FLANGE_pdata_t& d, int i) {
    if (d.extent_edge[i] == 0) return d.extent_given[i] ? d.extent[i] : formatted(d.extent_value[i]);
    if (ES_solid_ask_fermalith_tag(d.extent_edge[i]) != 0) return formatted(FLANGE_edge_ask_length(d.extent_edge[i]));
    return formatted(d.extent_value[i]);
}

void free_parms(flange_parms* p) {
    if (!p) return;
    for (char* t : {p->extent_1, p->extent_2, p->value_1, p->value_2, p->value_3, p->side_1_pair[0], p->side_1_pair[1],
                    p->side_2_pair[0], p->side_2_pair[1], p->side_1_triple[0], p->side_1_triple[1],
                    p->side_1_triple[2], p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2],
                    p->side_1_single, p->side_2_single, p->attribute_text})
        if (t) KX_free(t);
    KX_free(p);
}

// A record handed out: freed with its texts when a host error ends the
// call before it reaches the caller.
struct Handed {
    flange_parms* p = nullptr;
    ~Handed() { free_parms(p); }
    flange_parms* release() { return std::exchange(p, nullptr); }
};

flange_parms* hand_out(const FLANGE_pdata_t& d) {
    Handed owned;
    auto* p = owned.p = kx::alloc_array<flange_parms>(1);
    std::memset(p, 0, sizeof *p);
    p->extent_1 = text_block(extent_text(d, 0).c_str());
    p->extent_2 = text_block(extent_text(d, 1).c_str());
    p->value_1 = text_block(d.value[0]);
    p->value_2 = text_block(d.value[1]);
    p->value_3 = text_block(d.value[2]);
    const int first = d.sides_swapped == 1 ? 1 : 0, second = 1 - first;
    p->side_1_kind = d.side_kind[first];
    p->side_2_kind = d.side_kind[second];
    for (int i = 0; i < 2; ++i) {
        p->side_1_pair[i] = text_block(d.side_pair[first][i]);
        p->side_2_pair[i] = text_block(d.side_pair[second][i]);
    }
    for (int i = 0; i < 3; ++i) {
        p->side_1_triple[i] = text_block(d.side_triple[first][i]);
        p->side_2_triple[i] = text_block(d.side_triple[second][i]);
    }
    p->side_1_single = text_block(d.side_single[first]);
    p->side_2_single = text_block(d.side_single[second]);
    p->sides_swapped = static_cast<unsigned char>(d.sides_swapped);
    p->option_1 = d.options[0];
    p->option_2 = d.options[1];
    p->option_3 = d.options[2];
    p->option_4 = d.options[3];
    p->inset_option_1 = d.inset_options[0];
    p->inset_option_2 = d.inset_options[1];
    p->attribute_text = d.attribute[0] ? kx::dup_string(d.attribute) : nullptr;
    return owned.release();
}

bool is_any_flange(tag feature) {
    return FLANGE_is_a_flange_frec(feature) != 0 || INSTFLNG_is_a_inset_flange_frec(feature) != 0;
}

int ask_parms(tag feature, flange_parms** parms) {
    if (!is_any_flange(feature)) return kx::param(1);
    FLANGE_pdata_t d;
    FLANGE_populate_pdata(feature, &d);
    *parms = hand_out(d);
    return 0;
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_create_flange(const double first_vector[3], const double x_direction[3],
                                const double third_vector[3], tag face, tag edge, const char* extent_1,
                                const char* extent_2, const char* value_1, const char* value_2, const char* value_3,
                                const char* first_side, const char* second_side, int option_1, int option_2,
                                int option_3, tag* feature) {
    // The feature output is the sixteenth argument, past the numbered
    // parameter codes: a null one only declines the feature's tag.
    tag made = NULL_TAG;
    if (!feature) feature = &made;
    return km::edit_frame(
        kCreateFrame,
        [&] {
            kx::clear(feature);
            return 0;
        },
        [&] {
            // The face and the edge are placed first; the vectors and the
            // texts are checked before the first of them is read.
            if (int st = place(face, edge)) return st;
            bool texts = true;
            for (const char* t : {value_1, value_2, value_3, first_side, second_side}) texts = texts && given(t);
            if (int st = kx::check({{finite3(first_vector), 1},
                                    {finite3(x_direction), 2},
                                    {finite3(third_vector), 3},
                                    {fits(extent_1), 6},
                                    {fits(extent_2), 7},
                                    {texts, 8}}))
                return st;
            FLANGE_pdata_t d;
            FLANGE_initialize_pdata(&d);
            std::memcpy(d.vectors[0], first_vector, 3 * sizeof(double));
            std::memcpy(d.vectors[1], x_direction, 3 * sizeof(double));
            std::memcpy(d.vectors[2], third_vector, 3 * sizeof(double));
            if (int st = FLANGE_set_orientation_length_width(&d, face, edge)) return st;
            d.smd = 0;
            take_extent(d, 0, extent_1 && *extent_1 ? extent_1 : nullptr, false);
            take_extent(d, 1, extent_2 && *extent_2 ? extent_2 : nullptr, false);
            put(d.value[0], value_1);
            put(d.value[1], value_2);
            put(d.value[2], value_3);
            for (int i = 0; i < 2; ++i) {
                put(d.side_pair[0][i], first_side);
                put(d.side_pair[1][i], second_side);
            }
            d.side_kind[0] = d.side_kind[1] = 1;
            d.options[0] = option_1;
            d.options[1] = option_2;
            d.options[2] = option_3;
            return make(d, face, x_direction, feature);
        });
}

KXAPI int KX_MODL_create_smd_flange(tag face, tag edge, double* out_1, double* out_2, double* out_3,
                                    const flange_parms* parms, tag* body) {
    for (double* out : {out_1, out_2, out_3})
        if (out) *out = 0;
    return km::edit_frame(
        kSmdFrame,
        [&] {
            kx::clear(body);
            return 0;
        },
        [&] {
            // Face, edge and the edge on the face first; the record and the
            // output before the first of them is used.
            if (int st = place(face, edge)) return st;
            FLANGE_pdata_t d;
            FLANGE_initialize_pdata(&d);
            if (int st = FLANGE_set_orientation_length_width(&d, face, edge)) return st;
            if (int st = kx::check({{parms_ok(parms), 6}, {body != nullptr, 7}})) return st;
            d.smd = 1;
            fill(d, *parms, true);
            if (int st = checked(d)) return st;
            tag made = NULL_TAG;
            if (int st = FLANGE_create_frec(&d, &made)) return st;
            *body = d.body;
            return km::run_rpo_routine(d.body);
        });
}

KXAPI int KX_MODL_ask_flange_parms(tag feature, flange_parms** parms) {
    return kx::frame(
        kOpts,
        [&] {
            kx::clear(parms);
            return 0;
        },
        [&] {
            if (!is_any_flange(feature)) return kx::param(1);
            if (!parms) return kx::param(2);
            return ask_parms(feature, parms);
        });
}

KXAPI int KX_MODL_edit_smd_flange(tag feature, const flange_parms* parms) {
    return km::edit_frame(
        kSmdFrame, [] { return 0; },
        [&] {
            if (!is_any_flange(feature)) return kx::param(1);
            if (!parms_ok(parms)) return kx::param(2);
            FLANGE_pdata_t d;
            FLANGE_populate_pdata(feature, &d);
            fill(d, *parms, false);
            if (int st = checked(d)) return st;
            if (int st = FLANGE_edit_feature_parms(feature, &d)) return st;
            UPDATE_log_entity_to_update(feature);
            return 0;
        });
}

KXAPI int KX_MODL_ask_flange_proc_factor(tag feature, double* factor) {
    return kx::frame(
        kOpts, [&] { return 0; },
        [&] {
            if (!is_any_flange(feature)) return kx::param(1);
            if (!factor) return kx::param(2);
            *factor = FLANGE_ask_proc_factor(feature);
            return 0;
        });
}

KXAPI int KX_MODL_set_flange_proc_factor(tag feature, double factor) {
    return km::edit_frame(
        kSmdFrame, [] { return 0; },
        [&] {
            if (!is_any_flange(feature)) return kx::param(1);
            return FLANGE_set_proc_factor(feature, factor);
        });
}

KXAPI int KX_MODL_create_inset_flange(tag face, tag edge, const double first_vector[3], const double x_direction[3],
                                      const double third_vector[3], const inset_flange_parms* parms,
                                      tag* feature) {
    return km::edit_frame(
        kSmdFrame,
        [&] {
            kx::clear(feature);
            return 0;
        },
        [&] {
            // The face and the edge are placed first; the vectors, the
            // record and the output before the first of them is read.
            if (int st = place(face, edge)) return st;
            if (int st = kx::check({{finite3(first_vector), 3},
                                    {finite3(x_direction), 4},
                                    {finite3(third_vector), 5},
                                    {inset_parms_ok(parms, false), 6},
                                    {feature != nullptr, 7}}))
                return st;
            FLANGE_pdata_t d;
            FLANGE_initialize_pdata(&d);
            if (int st = FLANGE_set_orientation_length_width(&d, face, edge)) return st;
            std::memcpy(d.vectors[0], first_vector, 3 * sizeof(double));
            std::memcpy(d.vectors[1], x_direction, 3 * sizeof(double));
            std::memcpy(d.vectors[2], third_vector, 3 * sizeof(double));
            d.inset = 1;
            fill_inset(d, *parms, false);
            return make(d, face, x_direction, feature);
        });
}

KXAPI int KX_MODL_ask_inset_flange_parms(tag feature, inset_flange_parms** parms) {
    return kx::frame(
        kOpts,
        [&] {
            kx::clear(parms);
            return 0;
        },
        [&] {
            if (INSTFLNG_is_a_inset_flange_frec(feature) == 0) return kx::param(1);
            if (!parms) return kx::param(2);
            Handed base;
            if (int st = ask_parms(feature, &base.p)) return st;
            FLANGE_pdata_t d;
            FLANGE_populate_pdata(feature, &d);
            std::string texts[3];
            for (int i = 0; i < 3; ++i) texts[i] = d.inset_text[i];
            auto* p = kx::alloc_array<inset_flange_parms>(1);
            std::memset(p, 0, sizeof *p);
            try {
                p->inset_text_1 = text_block(texts[0].c_str());
                p->inset_text_2 = text_block(texts[1].c_str());
                p->inset_text_3 = text_block(texts[2].c_str());
            } catch (...) {
                for (char* t : {p->inset_text_1, p->inset_text_2, p->inset_text_3})
                    if (t) KX_free(t);
                KX_free(p);
                throw;
            }
            p->base_parms = base.release();
            p->inset_setting_1 = d.inset_settings[0];
            p->inset_setting_2 = d.inset_settings[1];
            p->inset_setting_3 = d.inset_settings[2];
            *parms = p;
            return 0;
        });
}

KXAPI int KX_MODL_edit_inset_flange(tag feature, const inset_flange_parms* parms) {
    return km::edit_frame(
        kSmdFrame, [] { return 0; },
        [&] {
            // A plain flange takes the inset record's flange share; its
            // host data keeps no inset of its own.
            if (!is_any_flange(feature)) return kx::param(1);
            if (!inset_parms_ok(parms, true)) return kx::param(2);
            FLANGE_pdata_t d;
            FLANGE_populate_pdata(feature, &d);
            fill_inset(d, *parms, true);
            if (int st = FLANGE_edit_feature_parms(feature, &d)) return st;
            UPDATE_log_entity_to_update(feature);
            return 0;
        });
}

}  // extern "C"

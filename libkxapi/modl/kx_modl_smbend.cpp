// Sheet-metal bends: the caller's record turned into the host's bend data
// and back, the bend made or edited inside an unnamed undo mark (a raised
// error, a refusal or a failing update takes the model back to it), with
// the module's debug trace and memory check.
#include <cstring>

#include "kx_codes.h"
#include "kx_modl_smbend.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_trace.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/sheetmetal/smbend.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

namespace km = kx::modl;

constexpr int kBadArgument = 875179;
constexpr int kNoTag = 875123;
constexpr int kNoFace = 875233;
constexpr int kNoRecord = 875253;

// The module's debug tokens, known to the host from the session start.
const kx::session_member registered{"smbend", 20, [] {
                                        RDEBUG_register_token("SMBEND_routines");
                                        RDEBUG_register_token("SMBEND_debug_memory");
                                    }};

constexpr kx::TraceStyle kTrace{"kx_modl_smbend", "SMBEND_routines", "SMBEND_debug_memory", false, true};

constexpr km::EditFrame kChangeFrame{};
constexpr km::EditFrame kAskFrame{.set_mark = false};

// The host's bend data, released on every way out.
struct BendData {
    SMBEND_data_t* p = nullptr;
    BendData() = default;
    BendData(const BendData&) = delete;
    BendData& operator=(const BendData&) = delete;
    ~BendData() {
        if (p) kx::release([data = p] { SMBEND_free_smbend(data); });
    }
};

bool ends(const char (&text)[KX_MODL_SMBEND_TEXT_CHARS]) {
    return std::memchr(text, '\0', KX_MODL_SMBEND_TEXT_CHARS) != nullptr;
}
bool bit(int v) { return v == 0 || v == 1; }

// The value of an expression text in the work part, written as the host
// writes expression values; false when there is no work part or the text
// does not evaluate.
bool format_expression_value(const char* text, char (&out)[KX_MODL_SMBEND_TEXT_CHARS]) {
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) return false;
    double value = 0;
    if (EXP_ask_value_of_exp_str(part, text, &value) != 0) return false;
    char formatted[EXP_VALUE_CHARS];
    EXP_format_value(value, formatted);
    std::strncpy(out, formatted, KX_MODL_SMBEND_TEXT_CHARS - 1);
    out[KX_MODL_SMBEND_TEXT_CHARS - 1] = '\0';
    return true;
}

void copy_text(char (&to)[SMBEND_TEXT_CHARS], const char (&from)[KX_MODL_SMBEND_TEXT_CHARS]) {
    static_assert(SMBEND_TEXT_CHARS == KX_MODL_SMBEND_TEXT_CHARS);
    std::memcpy(to, from, SMBEND_TEXT_CHARS);
}

// The caller's record into the bend data (what the data already holds for
// the fields the record does not give stays).
int kx_modl__smbend_set_up_data(const KX_MODL_smbend_data* in, SMBEND_data_t* d) {
    kx::RoutineTrace trace(kTrace, "kx_modl__smbend_set_up_data", nullptr, "kx_modl__smbend_set_up_internal_data");
    if (!in || !d) return kBadArgument;
    if (in->face == NULL_TAG || in->bend_line == NULL_TAG) return kNoTag;
    if (in->bend_type < 0 || in->bend_type > 5 || !bit(in->bend_option_1) || !bit(in->bend_option_2) ||
        !bit(in->bend_option_3) || !bit(in->bend_option_4))
        return kBadArgument;
    d->shape = SMBEND_SHAPE_FACE_LINE;
    d->option_1 = in->bend_option_1;
    d->option_2 = in->bend_option_2;
    d->type = in->bend_type;
    d->option_3 = static_cast<unsigned char>(in->bend_option_3);
    d->option_4 = static_cast<unsigned char>(in->bend_option_4);
    int kernel_face = 0;
    es7010_occ_(&in->face, &kernel_face);
    if (kernel_face == 0) return kNoFace;
    d->fref = FREF_ask_fref_of_face(in->face);
    if (d->fref == 0) return kNoFace;
    int status = 0;
    unsigned char found = 0;
    SMDF_infer_max_thickness(d->fref, &status, &d->max_thickness, &found);
    // The texts are read from here on: each must end within its field.
    if (!ends(in->angle) || !ends(in->radius) || !ends(in->bend_text)) return kBadArgument;
    if (!format_expression_value(in->radius, d->radius)) return kBadArgument;
    // The angle and the line are the bend's own: the host builds with them.
    copy_text(d->angle, in->angle);
    d->line = in->bend_line;
    copy_text(d->text, in->bend_text);
    return 0;
}

// The bend data into the caller's record.
int kx_modl__smbend_set_up_user_data(const SMBEND_data_t* d, KX_MODL_smbend_data* out) {
    kx::RoutineTrace trace(kTrace, "kx_modl__smbend_set_up_user_data");
    if (!d || !out) return kBadArgument;
    if (d->line == NULL_TAG) return kNoTag;
    if (d->fref == 0) return kBadArgument;
    if (d->type < 0 || d->type > 5 || !bit(d->option_1) || !bit(d->option_2) || d->option_3 > 1 || d->option_4 > 1)
        return kBadArgument;
    out->face = FREF_ask_jq_eid_of_fref(d->fref);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(d->line, &type, &subtype);
    if (type != 3 || subtype != 0) return kBadArgument;
    out->bend_line = d->line;
    out->bend_option_1 = d->option_1;
    out->bend_option_2 = d->option_2;
    out->bend_type = d->type;
    out->bend_option_3 = d->option_3;
    out->bend_option_4 = d->option_4;
    if (!format_expression_value(d->angle, out->angle) || !format_expression_value(d->radius, out->radius))
        return kBadArgument;
    static_assert(sizeof out->bend_text == sizeof d->text);
    std::memcpy(out->bend_text, d->text, sizeof out->bend_text);
    return 0;
}

// Runs an export in its frame; a failed call keeps none of the memory it
// took (the bend data among it, when giving it back was what failed).
template <class Pro, class Work>
int bend_frame(const km::EditFrame& f, Pro&& prologue, Work&& work) {
    kx::FailureMemory memory;
    const int st = km::edit_frame(f, prologue, [&] {
        memory.set();
        return work();
    });
    if (st != 0) memory.release();
    return st;
}

// The host's feature record of a feature tag: none (875253), no bend
// (875233).
int bend_record(tag feature, unsigned int* frec) {
    if (TAG_ask_pointer_of_tag(feature) == nullptr) return kNoRecord;
    *frec = CM_ask_object_of_eid(feature);
    if (!SMBEND_is_smbend_frec(*frec)) return kNoFace;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_create_smbend(KX_MODL_smbend_data* data, tag* feature) {
    kx::RoutineTrace trace(kTrace, "KX_MODL_create_smbend");
    return bend_frame(
        kChangeFrame,
        [&] {
            if (!data || !feature) return kBadArgument;
            *feature = NULL_TAG;
            return 0;
        },
        [&] {
            BendData d;
            SMBEND_init_smbend(&d.p);
            d.p->mode = SMBEND_MODE_CREATE;
            int st = kx_modl__smbend_set_up_data(data, d.p);
            unsigned int made = 0;
            if (st == 0) st = SMBEND_create_smbend(d.p, &made);
            if (st == 0) *feature = CM_ask_eid_of_object(made);
            return st;
        });
}

KXAPI int KX_MODL_edit_smbend(tag feature, KX_MODL_smbend_data* data) {
    kx::RoutineTrace trace(kTrace, "KX_MODL_edit_smbend");
    return bend_frame(
        kChangeFrame,
        [&] {
            if (feature == NULL_TAG) return kNoTag;
            return data ? 0 : kBadArgument;
        },
        [&] {
            unsigned int frec = 0;
            if (int st = bend_record(feature, &frec)) return st;
            int st = 0;
            {
                BendData d;
                SMBEND_init_smbend(&d.p);
                SMBEND__get_frec_parms(frec, &d.p);
                st = kx_modl__smbend_set_up_data(data, d.p);
                if (st == 0) {
                    d.p->mode = SMBEND_MODE_EDIT;
                    st = SMBEND_edit_smbend(d.p, frec);
                }
            }
            if (st != 0) return st;
            UPDATE_log_entity_to_update(feature);
            return UPDATE_do_update();
        });
}

KXAPI int KX_MODL_ask_smbend(tag feature, KX_MODL_smbend_data* data) {
    kx::RoutineTrace trace(kTrace, "KX_MODL_ask_smbend");
    return bend_frame(
        kAskFrame,
        [&] {
            if (feature == NULL_TAG) return kNoTag;
            return data ? 0 : kBadArgument;
        },
        [&] {
            unsigned int frec = 0;
            if (int st = bend_record(feature, &frec)) return st;
            BendData d;
            SMBEND__get_frec_parms(frec, &d.p);
            return kx_modl__smbend_set_up_user_data(d.p, data);
        });
}

// Sheet-metal cutouts: the caller's record turned into the host's cutout
// data and back, the cutout created, edited (updated at once) and asked.
// The module keeps a debug trace of its own (token "SMCUTOUT__debug_trace")
// with a memory check ("SMCUTOUT__debug_memory"): the three exports and the
// two conversions are traced under their own names, and each writes its
// exit line and restores the indentation on every way out.
//
// The creator and the edit bracket their change with an unnamed undo mark:
// a raised error or a host status that fails them after the host changed
// the model (construct, create-through, edit, update) takes the model back.
#include "kx_modl_smcutout.h"

#include <utility>

#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_trace.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_smform_data.h"

#include "host/apps/modeling/smfeat/smcutout.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/smart/smart.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"

namespace {

constexpr const char* kModule = "kx_modl_smcutout";
constexpr kx::TraceStyle kTrace{kModule, "SMCUTOUT__debug_trace", "SMCUTOUT__debug_memory", false, true};

const kx::session_member registered{"smcutout", 60, [] {
                                        RDEBUG_register_token("SMCUTOUT__debug_trace");
                                        RDEBUG_register_token("SMCUTOUT__debug_memory");
                                    }};

namespace sf = kx::modl::smform;
using sf::kBadRecord;
using sf::kMissingTag;
using sf::kNoEntity;

// The host's data, released exactly once on every way out.
struct HostData {
    SMCUTOUT_data_t data{};
    HostData() { SMCUTOUT_initialize_data(&data); }
    ~HostData() {
        kx::release([&] { SMCUTOUT_free_data(&data); });
        // What a failed release of the host left.
        sf::release_left(data.frefs);
        sf::release_left(data.curves);
    }
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;
};

int entity_of(tag object) {
    int entity = 0;
    es7010_occ_(&object, &entity);
    return entity;
}

// The caller's record into the host's data (first failure returns).
int set_up_pdata(const smcutout_data* in, SMCUTOUT_data_t* d) {
    kx::RoutineTrace trace(kTrace, "kx_modl__smcutout_set_up_pdata");
    if (!in || !d) return kBadRecord;
    if (in->placement_face == NULL_TAG) return kMissingTag;
    if (in->num_curves < 1 || !in->curves) return kBadRecord;
    d->direction_object = NULL_TAG;
    if (entity_of(in->placement_face) == 0) return kNoEntity;
    if (int st = sf::placement_refs(in->placement_face, &d->frefs, &d->n_frefs, &d->top_target)) return st;
    d->through_type = in->through_type;
    if (in->through_type == SMCUTOUT_THROUGH_FACE) {
        if (in->through_face == NULL_TAG) return kMissingTag;
        if (entity_of(in->through_face) == 0 || !ES_solid_is_a_face(in->through_face)) return kNoEntity;
        d->through_fref = FREF_ask_fref_of_face(in->through_face);
        if (d->through_fref == 0) return kNoEntity;
    } else {
        d->through_fref = 0;
    }
    d->option_flag = in->option_flag;
    SM_free(d->curves);
    d->curves = kx::copy_array(in->num_curves, in->curves);
    d->n_curves = in->num_curves;
    if (int st = sf::missing_curve(d->n_curves, d->curves)) return st;
    if (in->direction_type == SMCUTOUT_DIRECTION_DEFAULT) {
        d->direction_type = SMCUTOUT_DIRECTION_DEFAULT;
    } else if (in->direction_type == SMCUTOUT_DIRECTION_OBJECT) {
        if (in->direction_object == NULL_TAG) return kMissingTag;
        tag object = in->direction_object, occurrence = NULL_TAG;
        if (OCC_is_occurrence(object)) {
            object = OCC_ask_prototype_of_occ(in->direction_object);
            occurrence = OCC_ask_part_occurrence(in->direction_object);
        }
        double origin[3];
        if (int st = MC_ask_direction_of_object(object, occurrence, origin, d->direction)) return st;
        d->direction_type = SMCUTOUT_DIRECTION_OBJECT;
        // A smart direction (the one an ask handed back) is kept as it is;
        // any other object gets one that follows it.
        if (OM_ask_class(in->direction_object) == OM_ask_class_of_name("DIRR_c"))
            d->direction_object = in->direction_object;
        else
            d->direction_object = DIRR_create_line(CONTEXT_ask_work_part(), 1, in->direction_object, 0);
    } else {
        return kBadRecord;
    }
    if (SMCUTOUT__check_data(d) != 0) return kBadRecord;
    return 0;
}

// The host's data into the caller's record (first failure returns); the
// curves array is the caller's only when it succeeds.
int set_up_user_data(const SMCUTOUT_data_t* d, smcutout_data* out) {
    kx::RoutineTrace trace(kTrace, "kx_modl__smcutout_set_up_user_data");
    if (!d || !out || d->n_frefs < 1 || !d->frefs || d->frefs[0] == 0) return kBadRecord;
    out->placement_face = FREF_ask_jq_eid_of_fref(d->frefs[0]);
    out->through_type = d->through_type;
    if (d->through_type == SMCUTOUT_THROUGH_FACE) {
        if (d->through_fref == 0) return kMissingTag;
        out->through_face = FREF_ask_jq_eid_of_fref(d->through_fref);
    } else {
        out->through_face = NULL_TAG;
    }
    out->option_flag = d->option_flag == 1 ? 1 : 0;
    kx::host_ptr<tag> curves(kx::copy_array(d->n_curves, d->curves));
    if (int st = sf::missing_curve(d->n_curves, curves.get())) return st;
    if (d->direction_type < 0 || d->direction_type > 2) return kBadRecord;
    if (d->direction_type == 1) return kBadRecord;
    out->direction_type = d->direction_type;
    if (d->direction_type == SMCUTOUT_DIRECTION_OBJECT) out->direction_object = d->direction_object;
    out->num_curves = d->n_curves;
    out->curves = curves.release();
    return 0;
}

// A traced export: the trace is decided and the entering line written
// first of all; the exit line follows on every way out.
template <class Pro, class Work>
int traced(const char* function, Pro&& prologue, Work&& work) {
    return kx::guarded([&] {
        kx::RoutineTrace trace(kTrace, function);
        return kx::frame(kx::standard, prologue, work);
    });
}
template <class OnError, class Pro, class Work>
int traced(const char* function, OnError&& on_error, Pro&& prologue, Work&& work) {
    return kx::guarded([&] {
        kx::RoutineTrace trace(kTrace, function);
        return kx::frame(kx::standard, on_error, prologue, work);
    });
}

}  // namespace

KXAPI int KX_MODL_create_smcutout(const smcutout_data* data, tag* feature) {
    return traced(
        "KX_MODL_create_smcutout",
        [&] { return sf::create_checks(data, feature); },
        [&] {
            return kx::create_bracketed(1, feature, [&] {
                HostData host;
                host.data.operation = SMCUTOUT_CREATE;
                if (int st = set_up_pdata(data, &host.data)) return st;
                tag made = NULL_TAG;
                if (int st = SMCUTOUT_construct(&host.data, &made)) return st;
                *feature = made;
                if (data->through_type == SMCUTOUT_THROUGH_FACE) {
                    const tag face = FREF_ask_jq_eid_of_fref(host.data.through_fref);
                    return SMCUTOUT_create_through(host.data.operation, &host.data, face);
                }
                return 0;
            });
        });
}

KXAPI int KX_MODL_edit_smcutout(tag feature, const smcutout_data* data) {
    return traced(
        "KX_MODL_edit_smcutout",
        [&] { return sf::edit_checks(feature, data); },
        [&] {
            if (int st = sf::check_feature(feature)) return st;
            return kx::undo_bracket(1, nullptr, [&] {
                HostData host;
                SMCUTOUT__get_frec_parms(feature, &host.data);
                if (int st = set_up_pdata(data, &host.data)) return st;
                host.data.operation = SMCUTOUT_EDIT;
                if (int st = SMCUTOUT__update_frec_parms(&host.data, SMCUTOUT_EDIT, feature)) return st;
                UPDATE_log_entity_to_update(feature);
                return UPDATE_do_update();
            });
        });
}

KXAPI int KX_MODL_ask_smcutout(tag feature, smcutout_data* data) {
    // Curves handed out are the caller's only on success: a release of the
    // host's data that fails afterwards takes them back.
    const auto forget = [&] { sf::take_back_curves(data); };
    return traced(
        "KX_MODL_ask_smcutout", kx::on_error(forget),
        [&] { return sf::ask_checks(feature, data); },
        [&] {
            if (int st = sf::check_feature(feature)) return st;
            HostData host;
            SMCUTOUT__get_frec_parms(feature, &host.data);
            return set_up_user_data(&host.data, data);
        });
}

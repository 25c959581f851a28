// Sheet-metal punches: the caller's record turned into the host's punch
// data and back, the punch created, edited (updated at once) and asked.
// The creator and the edit bracket their change with an unnamed undo mark:
// a raised error or a host status that fails them after the host changed
// the model (construct, edit, update) takes the model back.
#include "kx_modl_smpunch.h"

#include <cstring>

#include <utility>

#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_smform_data.h"

#include "host/apps/modeling/smfeat/smpunch.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"

namespace {

namespace sf = kx::modl::smform;
using sf::kBadRecord;
using sf::kMissingTag;
using sf::kNoEntity;

// Holds the host's punch data for one call. The constructor initialises it and the destructor
// gives back whatever it holds by then, so the early returns of set_up_pdata and set_up_user_data
// need no cleanup of their own.
struct HostData {
    SMPUNCH_data_t data{};
    HostData() { SMPUNCH_initialize_data(&data); }
    ~HostData() {
        kx::release([&] { SMPUNCH_free_data(&data); });
        // What a failed release of the host left.
        sf::release_left(data.frefs);
        sf::release_left(data.curves);
        sf::release_left(data.curves_2);
    }
    // A copy would hold the same frefs and curves pointers, and both destructors would release
    // them.
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;
};

// Lets a loop reach five separately named fields by number. The index is not checked: it must be 0
// to 4, so SMPUNCH_TEXTS may not grow past 5 without a new field in both overloads.
const char* text_of(const smpunch_data& in, int i) {
    const char* const texts[5] = {in.expression_1, in.expression_2, in.expression_3, in.expression_4, in.expression_5};
    return texts[i];
}
// Keeps the order of the reading overload, so that text i goes back to the field it came from.
char* text_of(smpunch_data& out, int i) {
    char* const texts[5] = {out.expression_1, out.expression_2, out.expression_3, out.expression_4, out.expression_5};
    return texts[i];
}

// A mode outside 0 to 3 is replaced, not refused: 3 stays 3, while 4 and -1 both become 0.
int mode_of(int mode) { return mode >= 0 && mode <= 3 ? mode : 0; }

// The caller's record into the host's data (first failure returns).
int set_up_pdata(const smpunch_data* in, SMPUNCH_data_t* d) {
    if (!in || !d) return kBadRecord;
    if (in->placement_face == NULL_TAG) return kMissingTag;
    if (in->num_curves < 1 || !in->curves) return kBadRecord;
    unsigned int face = in->placement_face;
    int entity = 0;
    es7010_occ_(&face, &entity);
    if (entity == 0) return kNoEntity;
    // The caller has no say in the tolerance: it is the host's value at the time of the call, and
    // on an edit it replaces the one read from the feature.
    d->tolerance = srfc1_[0];
    for (int i = 0; i < SMPUNCH_TEXTS; ++i) {
        const char* t = text_of(*in, i);
        // Looks for the terminator inside the field before strlen runs. A field filled to its last
        // byte without one is refused, since strlen would read on past its end.
        if (!std::memchr(t, '\0', KX_MODL_SMPUNCH_TEXT)) return kBadRecord;
        std::memcpy(d->texts[i], t, std::strlen(t) + 1);
    }
    if (int st = sf::placement_refs(in->placement_face, &d->frefs, &d->n_frefs, &d->top_target)) return st;
    // The flags are normalised in two ways: for flag_1 and flag_2 only exactly 1 counts as set, so
    // 2 becomes 0, while for use_centroid anything but 0 counts as set, so 2 becomes 1.
    d->flag_1 = in->flag_1 == 1 ? 1 : 0;
    d->flag_2 = in->flag_2 == 1 ? 1 : 0;
    d->use_centroid = in->use_centroid == 0 ? 0 : 1;
    d->mode_1 = mode_of(in->punch_mode_1);
    d->mode_2 = mode_of(in->punch_mode_2);
    // On an edit these arrays may still hold the curves read from the feature, so they are freed
    // before being replaced. Each gets its own copy because HostData releases the two separately.
    SM_free(d->curves);
    SM_free(d->curves_2);
    d->curves = kx::copy_array(in->num_curves, in->curves);
    d->curves_2 = kx::copy_array(in->num_curves, in->curves);
    d->n_curves = in->num_curves;
    if (int st = sf::missing_curve(d->n_curves, d->curves)) return st;
    // With use_centroid at 0 the caller's point is taken. Otherwise that point is ignored and one
    // is created from the curves, which is why the curves must already be copied and checked here.
    if (d->use_centroid == 0) {
        d->center_point = in->center_point;
    } else {
        tag point = NULL_TAG;
        if (int st = SMPUNCH_create_centroid(d->n_curves, d->curves, &point)) return st;
        d->center_point = point;
    }
    if (in->direction_type != 0) return kBadRecord;
    d->direction_type = 0;
    double at[3], normal[3];
    ES_ask_coordinates_of_point(d->center_point, at);
    const tag placement = FREF_ask_face_of_fref(d->frefs[0]);
    if (int st = SMPUNCH_get_normal(placement, at, normal)) return st;
    // The punch runs against the face normal at the center point: a normal whose z is 1 gives a
    // direction whose z is -1. Both direction fields get the same values, and the direction object
    // below is built from them, so this must come first.
    for (int i = 0; i < 3; ++i) d->direction[i] = d->direction_2[i] = -normal[i];
    d->direction_set = 1;
    const double origin[3] = {0, 0, 0};
    d->direction_object = DIRR_create_doubles(CONTEXT_ask_work_part(), 1, origin, d->direction);
    // Comes last because it looks at the filled data. Its own status is not passed on: any value
    // but 0 becomes kBadRecord.
    if (SMPUNCH__check_data(d, 2) != 0) return kBadRecord;
    return 0;
}

// The host's data into the caller's record; the curves are the caller's
// only when it succeeds.
int set_up_user_data(const SMPUNCH_data_t* d, smpunch_data* out) {
    if (!d || !out || d->n_frefs < 1 || !d->frefs || d->frefs[0] == 0) return kBadRecord;
    // From here on the record is written field by field, so a later refusal leaves it partly
    // filled. Only the curves are held back until the end.
    out->placement_face = FREF_ask_jq_eid_of_fref(d->frefs[0]);
    out->flag_1 = static_cast<char>(d->flag_1);
    out->flag_2 = static_cast<char>(d->flag_2);
    out->use_centroid = static_cast<char>(d->use_centroid);
    // The caller needs an array of its own, as the host's goes when HostData does. Until it is
    // handed over, the holder frees it on the early returns below.
    kx::host_ptr<tag> curves(kx::copy_array(d->n_curves, d->curves));
    if (int st = sf::missing_curve(d->n_curves, curves.get())) return st;
    if (d->direction_type != 0 && d->direction_type != 1) return kBadRecord;
    if (d->direction_type == 1) return kBadRecord;
    out->direction_type = d->direction_type;
    for (int i = 0; i < SMPUNCH_TEXTS; ++i) kx::copy_cut(text_of(*out, i), d->texts[i], KX_MODL_SMPUNCH_TEXT - 1);
    out->center_point = d->center_point;
    out->punch_mode_1 = d->mode_1;
    out->punch_mode_2 = d->mode_2;
    out->num_curves = d->n_curves;
    // Ownership passes to the caller here, after the last check that can refuse.
    out->curves = curves.release();
    return 0;
}

}  // namespace

KXAPI int KX_MODL_create_smpunch(const smpunch_data* data, tag* feature) {
    return kx::frame(
        [&] { return sf::create_checks(data, feature); },
        [&] {
            return kx::create_bracketed(1, feature, [&] {
                // Lives inside the bracketed step, so the host's data is released before the
                // bracket sees the result.
                HostData host;
                host.data.operation = SMPUNCH_CREATE;
                if (int st = set_up_pdata(data, &host.data)) return st;
                // The host writes the new tag to a local, so this step sets the caller's tag only
                // once construction has succeeded.
                tag made = NULL_TAG;
                if (int st = SMPUNCH_construct(&host.data, &made)) return st;
                *feature = made;
                return 0;
            });
        });
}

KXAPI int KX_MODL_edit_smpunch(const smpunch_data* data, tag feature) {
    return kx::frame(
        [&] { return sf::edit_checks(feature, data); },
        [&] {
            if (int st = sf::check_feature(feature)) return st;
            return kx::undo_bracket(1, nullptr, [&] {
                HostData host;
                // The feature's present parameters are read first and the record is laid over
                // them, so data that set_up_pdata does not touch keeps the feature's values.
                SMPUNCH__get_frec_parms(feature, &host.data);
                if (int st = set_up_pdata(data, &host.data)) return st;
                // Set after the read, so that it replaces whatever operation the feature's
                // parameters brought along.
                host.data.operation = SMPUNCH_EDIT;
                if (int st = SMPUNCH__update_frec_parms(&host.data, SMPUNCH_EDIT, feature)) return st;
                // The feature has to be logged before the update runs for the update to take it
                // in. The update's status is the result of the edit, so a failed update fails the
                // whole call inside the bracket.
                UPDATE_log_entity_to_update(feature);
                return UPDATE_do_update();
            });
        });
}

KXAPI int KX_MODL_ask_smpunch(smpunch_data* data, tag feature) {
    // Curves handed out are the caller's only on success: a release of the
    // host's data that fails afterwards takes them back.
    const auto forget = [&] { sf::take_back_curves(data); };
    return kx::frame(
        kx::standard, kx::on_error(forget),
        [&] { return sf::ask_checks(feature, data); },
        [&] {
            if (int st = sf::check_feature(feature)) return st;
            HostData host;
            SMPUNCH__get_frec_parms(feature, &host.data);
            return set_up_user_data(&host.data, data);
        });
}

// Feature control frames: creation, their content through their feature,
// datum references, zones, the tolerance types of a feature and the
// tolerancing standard.
//
// Each function runs in the tolerancing frame with the class test of its
// object (a frame 1830005, a feature 1830002); a refusal writes no output.
// A frame is never changed directly: its new data goes to the feature that
// carries it, which rebuilds itself from all its frames (replace_fcf) and
// checks each of them against its faces. Every edit runs whole under an
// invisible undo mark: the datum reference frames that converting a record
// makes go again when a later step fails. Host data of a call is given back
// on every way out; what the caller gets is built in the persistent pool
// and dropped again when the call fails after it was built.
//
// Beyond the frame's checks: a frame number below 1 is refused (1830017)
// before any host call; the frames of a new feature are checked against
// its faces as a frame added later is (1830050); the count of references
// of either frame is 0 to 3 (1830018); the zone or the references of a
// composite frame that the frame does not have are refused (1830017).
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

constexpr int kStandardWithoutCoplanarZone = 3;  // a standard that marks no coplanar zone
constexpr int kHostProfileOfSurface = 7;         // the caller's characteristic 5
constexpr int kCoplanarZoneItem = 2;             // the first zone's item for coplanar faces
constexpr int kWallsRelation = 5;


using Callout = Filled<FCF_data_t, FCF_free_data>;
using DatumData = Filled<TOL_FEAT_datum_data_t, TOL_FEAT_free_datum_data>;

tag part_of(tag object) { return PART_ask_part_of_object(object); }

// The zone of a frame of the characteristic: angularity and
// perpendicularity frames take the host's fixed shape.
void frame_zone_to_host(tag part, int characteristic, const KX_GDT_tolerance_zone& zone,
                        const KX_GDT_modifiers* modifiers, FCF_zone_t* out) {
    zone_to_host(part, zone, modifiers, out);
    if (characteristic == 6 || characteristic == 7) {
        out->shape = 7;
        out->zone_modifier = 0;
    }
}

// A zone made again from a caller's zone keeps the profile data of the
// zone it replaces (the caller's zone does not carry it).
void keep_profile(const FCF_zone_t& old, FCF_zone_t* made) {
    made->profile_mode = old.profile_mode;
    made->profile = old.profile;
}

// ---- creation ----

int create_fcf(const KX_GDT_feature_parms* parms, const KX_GDT_fcf* fcf, tag* feature) {
    if (feature) *feature = NULL_TAG;
    if (const int bad = kx::check({{parms, 1}, {fcf, 2}, {feature, 3}})) return bad;
    // The caller's records are only read: the pattern is narrowed in a copy.
    KX_GDT_feature_parms narrowed = *parms;
    narrowed.pattern_type = static_cast<KX_GDT_pattern_type>(narrow_pattern(parms->pattern_type));
    tag made = NULL_TAG;
    const int st = kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        create_tolerance_feature(narrowed, *fcf, &made, nullptr);
        return validate_tolerance(made, 5, fcf);
    });
    if (st == 0) *feature = made;
    return st;
}

int add_fcf(tag feature, const KX_GDT_fcf* fcf, tag* out) {
    if (!fcf) return kx::param(2);
    if (!out) return kx::param(3);
    const tag part = part_of(feature);
    const int standard = TOL_FEAT_ask_gdt_standard(part);
    tag made = NULL_TAG;
    const int st = kx::edit_with_tail([&] {
        Callout data;
        fcf_to_host(part, *fcf, nullptr, data.out());
        // A profile of a surface on coplanar faces, without datums and
        // without a composite frame, marks its zone.
        if (standard != kStandardWithoutCoplanarZone && data->characteristic == kHostProfileOfSurface &&
            data->first.drf == NULL_TAG && !data->second) {
            const std::vector<unsigned int> faces = feature_faces(feature);
            if (faces.size() > 1 && TOL_FEAT_ask_faces_coplanar(static_cast<int>(faces.size()), faces.data()))
                data->first.zone.item = kCoplanarZoneItem;
        }
        if (const int refused = validate_tolerance(feature, 5, fcf)) return refused;
        made = TOL_FEAT_add_fcf(feature, data.out());
        data.release();
        return 0;
    });
    if (st == 0) *out = made;
    return st;
}

// ---- the frame's content ----

int set_fcf(tag fcf, const KX_GDT_fcf* parms) {
    if (!parms) return kx::param(2);
    return kx::edit_with_tail([&] {
        const tag part = part_of(fcf);
        Callout now;
        FCF_ask_data(fcf, now.out());
        Callout data;
        fcf_to_host(part, *parms, nullptr, data.out());
        // The appended texts stay the frame's, each at its place, and so
        // does each zone's profile data.
        for (int g = 0; g < 4; ++g) std::swap(data->appended[g], now->appended[g]);
        keep_profile(now->first.zone, &data->first.zone);
        if (now->second && data->second) keep_profile(now->second->zone, &data->second->zone);
        now.release();
        const tag feature = FCF_ask_feature(fcf);
        if (feature == NULL_TAG) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        if (const int refused = validate_tolerance(feature, 5, parms)) return refused;
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

int ask_fcf_parms(tag fcf, KX_GDT_fcf** out) {
    if (!out) return kx::param(2);
    Callout data;
    FCF_ask_data(fcf, data.out());
    KX_GDT_fcf* record = fcf_from_host(part_of(fcf), *data);
    try {
        data.release();
    } catch (...) {
        kx::release(
            [&] {
                release_record(KX_GDT_FCF_RECORD, record);
                SM_free(record);
            },
            true);
        throw;
    }
    *out = record;
    return 0;
}

int ask_fcf_tags(tag feature, int* count, tag** out) {
    if (!count) return kx::param(2);
    if (!out) return kx::param(3);
    int n = 0;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_fcfs(feature, &n, &frames);
    tag* copy = caller_tags(n, frames);
    *count = copy ? n : 0;
    *out = copy;
    return 0;
}

int set_characteristic(tag fcf, KX_GDT_characteristic characteristic) {
    const int host = to_host(Enumeration::characteristic, characteristic);
    return kx::edit_with_tail([&] {
        Callout data;
        FCF_ask_data(fcf, data.out());
        data->characteristic = host;
        replace_fcf(fcf, *data);
        data.release();
    });
}

int ask_characteristic(tag fcf, KX_GDT_characteristic* out) {
    if (!out) return kx::param(2);
    Callout data;
    FCF_ask_data(fcf, data.out());
    const int host = data->characteristic;
    data.release();
    *out = from_host(Enumeration::characteristic, host);
    return 0;
}

int is_composite(tag fcf, logical* out) {
    if (!out) return kx::param(2);
    Callout data;
    FCF_ask_data(fcf, data.out());
    const bool composite = data->second != nullptr;
    data.release();
    *out = composite;
    return 0;
}

// ---- datum references ----

int set_datum_references(tag fcf, int frame_number, int count, const KX_GDT_datum_reference* references) {
    if (frame_number != 1 && frame_number != 2) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
    if (count < 0 || count > 3) return static_cast<int>(TOL_ERR_BAD_COMPOSITE_COUNT);
    if (frame_number == 1 && count > 0 && !references) return kx::param(4);
    return kx::edit_with_tail([&] {
        Callout data;
        FCF_ask_data(fcf, data.out());
        if (frame_number == 1) {
            // A frame of the references: one that matches, else a new one.
            const KX_GDT_datum_reference* slots[3] = {nullptr, nullptr, nullptr};
            for (int i = 0; i < count; ++i) slots[i] = &references[i];
            data->first.drf = find_or_create_drf(false, count, slots);
        } else {
            // The composite frame keeps the first `count` references of the
            // first frame's datum reference frame.
            if (!data->second) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
            if (data->second->drf == NULL_TAG) {
                data->second->drf = set_composite_drf(data->first.drf, count);
            } else {
                data->second->drf = recount_composite(fcf, data->second->drf, to_host(Enumeration::precedence, count));
            }
        }
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

void drop_references(KX_GDT_datum_reference* array, int count) {
    for (int i = 0; i < count; ++i) release_record(KX_GDT_DATUM_REFERENCE_RECORD, &array[i]);
    SM_free(array);
}

// Caller records of datum references, dropped whole when the call fails
// after they were built.
struct References {
    KX_GDT_datum_reference* array = nullptr;
    int count = 0;
    References() = default;
    References(const References&) = delete;
    References& operator=(const References&) = delete;
    ~References() {
        if (array) kx::release([this] { drop_references(array, count); }, true);
    }
    KX_GDT_datum_reference* release() { return std::exchange(array, nullptr); }
};

using FrameData = Filled<TOL_FEAT_frame_data_t, TOL_FEAT_free_frame_data>;

int ask_datum_references(tag fcf, int frame_number, int* count, KX_GDT_datum_reference** out) {
    if (out) *out = nullptr;
    if (!count) return kx::param(3);
    if (!out) return kx::param(4);
    if (frame_number != 1 && frame_number != 2) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
    Callout data;
    FCF_ask_data(fcf, data.out());
    // The first frame's datum reference frame, or the composite frame's
    // (the references it keeps of the first).
    tag drf = data->first.drf;
    if (drf != NULL_TAG && frame_number == 2) drf = data->second ? data->second->drf : NULL_TAG;
    data.release();
    if (drf == NULL_TAG) {
        *count = 0;
        return 0;
    }
    FrameData frame;
    TOL_FEAT_ask_frame_data(drf, frame.out());
    // As many records as the last reference present; each names the
    // tolerance feature of its datum.
    References refs;
    for (int i = 0; i < 3; ++i)
        if (frame->references[i].datum != 0) refs.count = i + 1;
    if (refs.count > 0)
        refs.array = static_cast<KX_GDT_datum_reference*>(
            gdt_calloc(0, static_cast<std::size_t>(refs.count), sizeof(KX_GDT_datum_reference)));
    for (int i = 0; i < refs.count; ++i) {
        const TOL_FEAT_drf_reference_t& host = frame->references[i];
        if (host.datum == 0) continue;
        KX_GDT_datum_reference& r = refs.array[i];
        r.datum = TOL_FEAT_ask_feature_of_datum(host.datum);
        if (host.num_material_modifiers > 0 && host.material_modifiers) {
            r.material_modifiers = static_cast<KX_GDT_material_modifier*>(
                gdt_calloc(0, static_cast<std::size_t>(host.num_material_modifiers), sizeof(KX_GDT_material_modifier)));
            for (int k = 0; k < host.num_material_modifiers; ++k)
                r.material_modifiers[k] = from_host(Enumeration::material_modifier, host.material_modifiers[k]);
            r.num_material_modifiers = host.num_material_modifiers;
        }
    }
    frame.release();
    *count = refs.count;
    *out = refs.release();
    return 0;
}

int ask_datum_referencers(tag feature, int* count, tag** out) {
    if (!count) return kx::param(2);
    if (!out) return kx::param(3);
    if (!TOL_FEAT_is_datum_feature(feature) || TOL_FEAT_is_datum_member_only(feature))
        return static_cast<int>(TOL_ERR_NOT_DATUM_FEATURE);
    int n = 0;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_datum_referencers(feature, &n, &frames);
    tag* copy = caller_tags(n, frames);
    *count = copy ? n : 0;
    *out = copy;
    return 0;
}

// ---- zones ----

int set_tolerance_zones(tag fcf, int count, const KX_GDT_tolerance_zone* zones, const KX_GDT_modifiers* modifiers) {
    if (count < 1) return kx::param(2);
    if (!zones) return kx::param(3);
    return kx::edit_with_tail([&] {
        Callout data;
        FCF_ask_data(fcf, data.out());
        if (count >= 2 && !data->second) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
        const tag part = part_of(fcf);
        FCF_zone_t* targets[2] = {&data->first.zone, data->second ? &data->second->zone : nullptr};
        for (int i = 0; i < count && i < 2; ++i) {
            const FCF_zone_t old = *targets[i];
            FCF_free_zone(targets[i]);
            frame_zone_to_host(part, data->characteristic, zones[i], modifiers ? &modifiers[i] : nullptr, targets[i]);
            keep_profile(old, targets[i]);
        }
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

int ask_tolerance_zone(tag fcf, int frame_number, KX_GDT_tolerance_zone** zone, KX_GDT_modifiers** modifiers) {
    if (!zone) return kx::param(3);
    if (!modifiers) return kx::param(4);
    Callout data;
    FCF_ask_data(fcf, data.out());
    const int frames = data->second ? 2 : 1;
    if (frame_number > frames) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
    const FCF_zone_t& host = frame_number == 1 ? data->first.zone : data->second->zone;
    KX_GDT_modifiers* list = nullptr;
    KX_GDT_tolerance_zone* record = zone_from_host(part_of(fcf), host, &list);
    try {
        data.release();
    } catch (...) {
        kx::release(
            [&] {
                SM_free(record);
                if (list) {
                    release_record(KX_GDT_MODIFIERS_RECORD, list);
                    SM_free(list);
                }
            },
            true);
        throw;
    }
    *zone = record;
    *modifiers = list;
    return 0;
}

// ---- what a feature carries ----

}  // namespace

int ask_tolerance_types(tag feature, int* count, KX_GDT_tolerance_type** out) {
    if (!count) return kx::param(2);
    if (!out) return kx::param(3);
    std::vector<int> types;
    int n = 0;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_fcfs(feature, &n, &frames);
    if (frames) SM_free(frames);
    if (n > 0) types.push_back(5);
    if (TOL_FEAT_is_datum_feature(feature)) {
        DatumData datum;
        TOL_FEAT_ask_datum_data(TOL_FEAT_ask_datum_of_feature(feature), datum.out());
        const int kind = datum->kind;
        datum.release();
        types.push_back(from_host(Enumeration::tolerance_type, kind));
    }
    if (TOL_FEAT_has_size_tolerance(feature))
        types.push_back(TOL_FEAT_has_size_form(feature, TOL_SIZE_FORM_LIMITS_AND_FITS) ? 13 : 6);
    if (TOL_FEAT_has_directed_dimension(feature)) types.push_back(9);
    if (TOL_FEAT_ask_relation_kind(feature) == kWallsRelation) types.push_back(11);
    if (TOL_FEAT_has_depth_tolerance(feature)) types.push_back(12);
    *out = types.empty() ? nullptr
                         : static_cast<KX_GDT_tolerance_type*>(
                               gdt_copy_array(0, types.data(), types.size(), sizeof(KX_GDT_tolerance_type)));
    *count = static_cast<int>(types.size());
    return 0;
}

}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

KXAPI int KX_GDT_create_fcf(const KX_GDT_feature_parms* feature_parms, const KX_GDT_fcf* fcf_parms, tag* feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::create_fcf(feature_parms, fcf_parms, feature); });
}

KXAPI int KX_GDT_add_fcf(tag feature, const KX_GDT_fcf* fcf_parms, tag* fcf) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::add_fcf(feature, fcf_parms, fcf); });
}

KXAPI int KX_GDT_set_fcf(tag fcf, const KX_GDT_fcf* fcf_parms) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::set_fcf(fcf, fcf_parms); });
}

KXAPI int KX_GDT_ask_fcf_parms(tag fcf, KX_GDT_fcf** fcf_parms) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::ask_fcf_parms(fcf, fcf_parms); });
}

KXAPI int KX_GDT_ask_fcf_tags(tag feature, int* num_fcfs, tag** fcfs) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_fcf_tags(feature, num_fcfs, fcfs); });
}

KXAPI int KX_GDT_set_characteristic(tag fcf, KX_GDT_characteristic characteristic) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::set_characteristic(fcf, characteristic); });
}

KXAPI int KX_GDT_ask_characteristic(tag fcf, KX_GDT_characteristic* characteristic) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::ask_characteristic(fcf, characteristic); });
}

KXAPI int KX_GDT_is_composite_tolerance(tag fcf, logical* is_composite) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::is_composite(fcf, is_composite); });
}

KXAPI int KX_GDT_set_datum_references(tag fcf, int frame_number, int num_references,
                                      const KX_GDT_datum_reference* references) {
    return gdt::tolerancing_frame(
        gdt::fcf_frame(fcf), [&] { return gdt::set_datum_references(fcf, frame_number, num_references, references); });
}

KXAPI int KX_GDT_ask_datum_references(tag fcf, int frame_number, int* num_references,
                                      KX_GDT_datum_reference** references) {
    return gdt::tolerancing_frame(
        gdt::fcf_frame(fcf), [&] { return gdt::ask_datum_references(fcf, frame_number, num_references, references); });
}

KXAPI int KX_GDT_ask_datum_referencers(tag feature, int* num_tolerances, tag** tolerances) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::ask_datum_referencers(feature, num_tolerances, tolerances); });
}

KXAPI int KX_GDT_set_tolerance_zones(tag fcf, int num_zones, const KX_GDT_tolerance_zone* zones,
                                     const KX_GDT_modifiers* modifiers) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf),
                                  [&] { return gdt::set_tolerance_zones(fcf, num_zones, zones, modifiers); });
}

KXAPI int KX_GDT_ask_tolerance_zone(tag fcf, int frame_number, KX_GDT_tolerance_zone** zone,
                                    KX_GDT_modifiers** modifiers) {
    FrameSpec spec = gdt::fcf_frame(fcf);
    // A frame number below 1 names no frame: refused before any host call.
    if (frame_number < 1) spec.refusal = TOL_ERR_TOO_MANY_FRAMES;
    return gdt::tolerancing_frame(spec, [&] { return gdt::ask_tolerance_zone(fcf, frame_number, zone, modifiers); });
}

KXAPI int KX_GDT_ask_tolerance_types(tag feature, int* num_types, KX_GDT_tolerance_type** types) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::ask_tolerance_types(feature, num_types, types); });
}

KXAPI int KX_GDT_ask_tolerancing_standard(KX_GDT_standard* standard) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (!standard) return kx::param(1);
        *standard = gdt::from_host(gdt::Enumeration::standard, TOL_FEAT_ask_gdt_standard(CONTEXT_ask_work_part()));
        return 0;
    });
}

KXAPI int KX_GDT_set_tolerancing_standard(KX_GDT_standard standard) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        const int host = gdt::to_host(gdt::Enumeration::standard, standard);
        TOL_FEAT_set_gdt_standard(CONTEXT_ask_work_part(), host);  // the one storing step, nothing after it
        return 0;
    });
}

}  // extern "C"

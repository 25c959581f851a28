// Operations on a tolerance feature itself: its parameters, type,
// description and faces, asked and set, and the predicates of a datum
// feature, a feature of size and a tolerance feature.
//
// Each runs in the tolerancing frame with the feature's class test; a
// refusal writes no output. Host data of the call (the feature's output
// data, its scratch face list) is given back before any output is written,
// so that a failing release fails the call with nothing handed out; what
// the caller gets is built in the persistent pool and dropped again when
// the call fails after it was built. The setters read everything from the
// host first and give it back before the one host call that changes the
// feature: a failure leaves the feature as it was.
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {

// The output data's inner blocks, then its block (also when the inner
// release fails).
void drop_output_data(TOL_FEAT_output_data_t* data) {
    try {
        TOL_FEAT_free_output_data(data);
    } catch (...) {
        SM_free(data);
        throw;
    }
    SM_free(data);
}

namespace {

constexpr int kSteppedShaft = 20;
constexpr int kSteppedHole = 21;


using OutputData = kx::held<TOL_FEAT_output_data_t, drop_output_data>;

// Caller records dropped whole when the call fails after they were built.
void drop_description(KX_GDT_description* record) {
    release_record(KX_GDT_DESCRIPTION_RECORD, record);
    SM_free(record);
}
void drop_feature_parms(KX_GDT_feature_parms* record) {
    release_record(KX_GDT_FEATURE_PARMS_RECORD, record);
    if (record->description) SM_free(record->description);
    if (record->keywords) SM_free(record->keywords);
    SM_free(record);
}

// Gives a held block back now: a failure raises here, before the outputs.
template <class T, void (*Free)(T*)>
void give_back(kx::held<T, Free>& held) {
    if (T* block = held.release()) Free(block);
}

int ask_feature_parms(tag feature, KX_GDT_feature_parms** out) {
    if (!out) return kx::param(2);
    OutputData data(TOL_FEAT_ask_output_data(feature));
    kx::held<KX_GDT_feature_parms, drop_feature_parms> parms(feature_from_host(data.get()->data));
    parms.get()->pattern_type = static_cast<KX_GDT_pattern_type>(narrow_pattern(parms.get()->pattern_type));
    give_back(data);
    *out = parms.release();
    return 0;
}

int ask_feature_type(tag feature, KX_GDT_feature_type* out) {
    if (!out) return kx::param(2);
    *out = from_host(Enumeration::feature_type, TOL_FEAT_ask_feature_type(feature));
    return 0;
}

int ask_description(tag feature, KX_GDT_description** out) {
    if (!out) return kx::param(2);
    OutputData data(TOL_FEAT_ask_output_data(feature));
    const TOL_FEAT_description_t& text = data.get()->data.description;
    kx::held<KX_GDT_description, drop_description> record(
        static_cast<KX_GDT_description*>(gdt_calloc(0, 1, sizeof(KX_GDT_description))));
    record.get()->first = gdt_string_copy(0, text.first);
    record.get()->second = gdt_string_copy(0, text.second);
    give_back(data);
    *out = record.release();
    return 0;
}

// The feature's data as it stands, with the caller's description: the
// host reads the texts and keeps copies, the caller keeps its own.
int set_description(tag feature, const KX_GDT_description* description) {
    if (!description) return kx::param(2);
    TOL_FEAT_output_data_t edit{};
    std::vector<unsigned int> faces;
    std::vector<int> walls;
    std::vector<TOL_FEAT_keyword_t> keywords;
    {
        OutputData data(TOL_FEAT_ask_output_data(feature));
        const TOL_FEAT_data_t& held = data.get()->data;
        const int n = held.faces.faces ? held.faces.num_faces : 0;
        if (n > 0) {
            faces.assign(held.faces.faces, held.faces.faces + n);
            walls.assign(static_cast<std::size_t>(n), TOL_FEAT_WALL_ONE);
            if (held.faces.ref_ids) walls.assign(held.faces.ref_ids, held.faces.ref_ids + n);
        }
        if (held.keywords && held.num_keywords > 0) keywords.assign(held.keywords, held.keywords + held.num_keywords);
        edit.data = held;
        edit.datum = data.get()->datum;
        give_back(data);
    }
    edit.data.faces = {static_cast<int>(faces.size()), faces.data(), walls.data()};
    edit.data.num_keywords = static_cast<int>(keywords.size());
    edit.data.keywords = keywords.data();
    edit.data.description.first = description->first;
    edit.data.description.second = description->second;
    TOL_FEAT_set_output_data(feature, &edit, TOL_FEAT_SET_KEEP_FACES);
    return 0;
}

int ask_faces(tag feature, int* count, tag** out) {
    if (!count) return kx::param(2);
    if (!out) return kx::param(3);
    int n = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_faces(feature, &n, &raw);
    kx::host_ptr<unsigned int> scratch(raw);
    kx::host_ptr<tag> copy(n > 0 && raw ? static_cast<tag*>(gdt_copy_array(0, raw, static_cast<std::size_t>(n), sizeof(tag)))
                                        : nullptr);
    give_back(scratch);
    *count = copy ? n : 0;
    *out = copy.release();
    return 0;
}

int set_faces(tag feature, int count, const tag* faces) {
    if (count < 1 || !faces) return TOL_ERR_BAD_FACES_FOR_EDIT;
    const int type = TOL_FEAT_ask_feature_type(feature);
    if ((type == kSteppedShaft || type == kSteppedHole) &&
        !TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(feature, count, faces))
        return TOL_ERR_BAD_FACES_FOR_EDIT;
    // The walls of the new faces: every face in the first.
    const std::vector<int> walls(static_cast<std::size_t>(count), TOL_FEAT_WALL_ONE);
    const TOL_FEAT_faces_edit_t edit{faces, count, walls.data()};
    TOL_FEAT_set_faces(feature, &edit);
    return 0;
}

int is_datum(tag feature, logical* out) {
    if (!out) return kx::param(2);
    *out = TOL_FEAT_is_datum_feature(feature) != 0;
    return 0;
}

// A feature of size carries size data: its size tolerance.
int is_feature_of_size(tag feature, logical* out) {
    if (!out) return kx::param(2);
    *out = TOL_FEAT_has_size_tolerance(feature) != 0;
    return 0;
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;

extern "C" {

KXAPI int KX_GDT_ask_feature_parms(tag feature, KX_GDT_feature_parms** parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_feature_parms(feature, parms); });
}

KXAPI int KX_GDT_ask_feature_type(tag feature, KX_GDT_feature_type* feature_type) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::ask_feature_type(feature, feature_type); });
}

KXAPI int KX_GDT_ask_description(tag feature, KX_GDT_description** description) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::ask_description(feature, description); });
}

KXAPI int KX_GDT_set_description(tag feature, const KX_GDT_description* description) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::set_description(feature, description); });
}

KXAPI int KX_GDT_ask_faces(tag feature, int* num_faces, tag** faces) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_faces(feature, num_faces, faces); });
}

KXAPI int KX_GDT_set_faces(tag feature, int num_faces, const tag* faces) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_faces(feature, num_faces, faces); });
}

KXAPI int KX_GDT_is_datum(tag feature, logical* is_datum) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::is_datum(feature, is_datum); });
}

KXAPI int KX_GDT_is_feature_of_size(tag feature, logical* is_feature_of_size) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::is_feature_of_size(feature, is_feature_of_size); });
}

KXAPI logical KX_GDT_is_tolerance_feature(tag object) {
    // No initialisation check; a host error is the answer false, handled here.
    constexpr kx::Opts opts{.check_init = false, .acknowledge = kx::every_code};
    logical answer = false;
    (void)kx::frame(opts, [&] {
        answer = TOL_FEAT_is_tolerance_feature(object) != 0;
        return 0;
    });
    return answer;
}

}  // extern "C"

// Datum reference frames of feature control frames, composite frames, and
// the datums of tolerance features with their keywords.
//
// Each function runs in the tolerancing frame. An edit that changes the
// model through more than one host step, or releases host data after its
// store, runs whole under an undo bracket with its scratch memory inside
// it: a failure anywhere, the release of the scratch memory included,
// leaves the model and the undo marks as they were. Records handed to the
// caller are built in the persistent pool and handed out only once the
// call can no longer fail.
#include <cstring>
#include <utility>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

constexpr const char* kFrameMark = "Datum Reference Frame Creation";
// The code of an object that is not a datum reference frame: the band's
// code of a wrong object, 1830002.
constexpr int kNotFrame = TOL_ERR_NOT_TOLERANCE_FEATURE;
// The feature type whose datums take the keywords 17, 18 and 19.
constexpr int kDatumKeywordFeatureType = 25;

using FcfData = Filled<FCF_data_t, FCF_free_data>;
using DatumData = Filled<TOL_FEAT_datum_data_t, TOL_FEAT_free_datum_data>;

void drop_drf(KX_GDT_drf* record) { release_record(KX_GDT_DRF_RECORD, record); }

// A datum object: of the datum class, of host datum kind 3 or 4.
bool is_datum_object(tag object) {
    if (!live(object) || !OM_is_subclass(OM_ask_class(object), TOL_FEAT_ask_datum_class())) return false;
    DatumData data;
    TOL_FEAT_ask_datum_data(object, data.out());
    const int kind = data->kind;
    data.release();
    return kind == TOL_DATUM_IDENTIFIER || kind == TOL_DATUM_MULTIPLE;
}

// The datum reference frame of the frame's first row, or of its composite
// row (NULL_TAG when it has none, or no second row).
tag frame_drf(tag fcf, bool composite) {
    FcfData data;
    FCF_ask_data(fcf, data.out());
    const tag drf = composite ? (data->second ? data->second->drf : NULL_TAG) : data->first.drf;
    data.release();
    return drf;
}

// 0, or the refusal of the first keyword that the datum does not take:
// every keyword 1, 17, 18 or 19, and the last three only on a datum whose
// tolerance feature is of type 25.
int refuse_datum_keywords(tag datum, int count, const int* keywords) {
    int feature_type = -1;  // asked once, when a keyword needs it
    for (int i = 0; i < count; ++i) {
        const int k = keywords[i];
        if (k == 1) continue;
        if (k < 17 || k > 19) return TOL_ERR_BAD_DATUM_KEYWORD;
        if (feature_type == -1) {
            const tag feature = TOL_FEAT_ask_feature_of_datum(datum);
            feature_type = feature != NULL_TAG ? TOL_FEAT_ask_feature_type(feature) : -2;
        }
        if (feature_type != kDatumKeywordFeatureType) return TOL_ERR_BAD_DATUM_KEYWORD;
    }
    return 0;
}

int create(const KX_GDT_drf* drf, tag* drf_tag) {
    if (const int bad = kx::check({{drf != nullptr, 1}, {drf_tag != nullptr, 2}})) return bad;
    tag made = NULL_TAG;
    const int st = kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        made = create_drf(*drf);
    });
    if (st == 0) *drf_tag = made;
    return st;
}

int set(tag drf_tag, const KX_GDT_drf* drf) {
    if (!TOL_FEAT_is_datum_reference_frame(drf_tag)) return kNotFrame;
    if (!drf) return kx::param(2);
    return kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        set_drf(drf_tag, *drf);
    });
}

// The query runs under the frame creation mark, which it deletes again.
int ask(tag drf_tag, KX_GDT_drf** drf) {
    if (!TOL_FEAT_is_datum_reference_frame(drf_tag)) return kNotFrame;
    if (!drf) return kx::param(2);
    *drf = nullptr;
    kx::held<KX_GDT_drf, drop_drf> record;
    const int st = kx::undo_bracket(kx::Bracket{.visibility = 1, .name = kFrameMark, .need_mark = true}, [&] {
        kx::MemoryMark scratch;
        record.reset(ask_drf(drf_tag));
    });
    if (st == 0) *drf = record.release();
    return st;
}

int set_fcf(tag fcf, tag drf_tag) {
    return kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        FcfData data;
        FCF_ask_data(fcf, data.out());
        data->first.drf = drf_tag;  // stored as given: the feature checks it
        replace_fcf(fcf, *data);
        data.release();
    });
}

// A frame without a composite row has no place for a composite frame:
// refused as a frame number past the frame's rows.
int set_composite(tag fcf, int precedence) {
    const int count = to_host(Enumeration::precedence, precedence);
    return kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        FcfData data;
        FCF_ask_data(fcf, data.out());
        FCF_frame_t* second = data->second;
        if (!second) return static_cast<int>(TOL_ERR_TOO_MANY_FRAMES);
        if (second->drf == NULL_TAG) {
            second->drf = set_composite_drf(data->first.drf, precedence);
        } else {
            second->drf = recount_composite(fcf, second->drf, count);
        }
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

int ask_composite(tag fcf, KX_GDT_precedence* precedence) {
    if (!precedence) return kx::param(2);
    const tag composite = frame_drf(fcf, true);
    if (composite == NULL_TAG) return 0;
    unsigned int base = 0;
    int count = 0;
    TOL_FEAT_ask_drf_composite_values(composite, &base, &count);
    *precedence = from_host(Enumeration::precedence, count);
    return 0;
}

int datums_of_feature(tag feature, int* num_datums, tag** datums) {
    kx::clear(num_datums, datums);
    if (!TOL_FEAT_is_tolerance_feature(feature)) return TOL_ERR_NOT_TOLERANCE_FEATURE;
    if (const int bad = kx::check({{num_datums != nullptr, 2}, {datums != nullptr, 3}})) return bad;
    int n = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_datums_of_feature(feature, &n, &raw);
    tag* copy = caller_tags(n, raw);
    *num_datums = copy ? n : 0;
    *datums = copy;
    return 0;
}

// The first datum object of the work part whose label is the caller's,
// byte for byte. A failure of the cycle leaves the last object it reached
// in the output.
int datum_by_label(const char* label, tag* datum) {
    if (!label) return TOL_ERR_NO_DATUM_LABEL;
    if (!datum) return kx::param(2);
    *datum = NULL_TAG;
    const tag part = CONTEXT_ask_work_part();
    for (tag reached = NULL_TAG;;) {
        tag next = reached;
        try {
            ES_cycle_entities_by_type(part, HOST_TYPE_TOL_OBJECT, &next);
        } catch (...) {
            *datum = reached;
            throw;
        }
        if (next == NULL_TAG) return 0;
        reached = next;
        if (!is_datum_object(next)) continue;
        kx::host_ptr<char> text(TOL_FEAT_ask_datum_label(next));
        const bool match = text && std::strcmp(text.get(), label) == 0;
        if (char* block = text.release()) SM_free(block);
        if (match) {
            *datum = next;
            return 0;
        }
    }
}

int set_datum_keywords(tag datum, int count, const int* keywords) {
    if (!is_datum_object(datum)) return TOL_ERR_NOT_DATUM_OBJECT;
    if (count < 0) return kx::param(2);
    if (count > 0 && !keywords) return kx::param(3);
    if (const int refused = refuse_datum_keywords(datum, count, keywords)) return refused;
    return kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        // One cleared 20-byte entry per keyword, from the scratch memory.
        auto* entries = static_cast<TOL_FEAT_keyword_t*>(
            count > 0 ? gdt_calloc(1, static_cast<std::size_t>(count), sizeof(TOL_FEAT_keyword_t)) : nullptr);
        for (int i = 0; i < count; ++i) datum_keyword_to_host(keywords[i], &entries[i].keyword);
        TOL_FEAT_set_datum_keywords(datum, count, entries);
    });
}

int ask_datum_keywords(tag datum, int* count, int** keywords) {
    if (!is_datum_object(datum)) return TOL_ERR_NOT_DATUM_OBJECT;
    if (const int bad = kx::check({{count != nullptr, 2}, {keywords != nullptr, 3}})) return bad;
    int n = 0;
    TOL_FEAT_keyword_t* raw = nullptr;
    TOL_FEAT_ask_datum_keywords(datum, &n, &raw);
    kx::host_ptr<TOL_FEAT_keyword_t> scratch(raw);
    kx::host_ptr<int> out(n > 0 && raw ? static_cast<int*>(gdt_calloc(0, static_cast<std::size_t>(n), sizeof(int)))
                                       : nullptr);
    for (int i = 0; out && i < n; ++i) datum_keyword_from_host(raw[i].keyword, &out.get()[i]);
    if (TOL_FEAT_keyword_t* block = scratch.release()) SM_free(block);
    *count = out ? n : 0;
    *keywords = out.release();
    return 0;
}

int feature_of_datum(tag datum, tag* feature) {
    kx::clear(feature);
    if (!is_datum_object(datum)) return TOL_ERR_NOT_DATUM_OBJECT;
    if (!feature) return kx::param(2);
    const tag found = TOL_FEAT_ask_feature_of_datum(datum);
    if (found == NULL_TAG) return TOL_ERR_DATUM_WITHOUT_FEATURE;
    *feature = found;
    return 0;
}

// The frame of a function on a feature control frame: a tag of no live
// object (NULL_TAG too) is refused as any other object, with 1830005.
template <class Work>
int on_fcf(tag fcf, Work&& work) {
    return tolerancing_frame(FrameSpec{}, [&] {
        if (!is_fcf(fcf)) return static_cast<int>(TOL_ERR_NOT_FCF);
        return static_cast<int>(work());
    });
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

KXAPI int KX_GDT_create_drf(const KX_GDT_drf* drf, tag* drf_tag) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::create(drf, drf_tag); });
}

KXAPI int KX_GDT_set_drf(tag drf_tag, const KX_GDT_drf* drf) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::set(drf_tag, drf); });
}

KXAPI int KX_GDT_ask_drf(tag drf_tag, KX_GDT_drf** drf) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::ask(drf_tag, drf); });
}

KXAPI int KX_GDT_set_fcf_drf(tag fcf, tag drf_tag) {
    return gdt::on_fcf(fcf, [&] { return gdt::set_fcf(fcf, drf_tag); });
}

KXAPI int KX_GDT_ask_fcf_drf(tag fcf, tag* drf_tag) {
    return gdt::on_fcf(fcf, [&] {
        if (!drf_tag) return kx::param(2);
        *drf_tag = gdt::frame_drf(fcf, false);
        return 0;
    });
}

KXAPI int KX_GDT_set_composite_drf(tag fcf, KX_GDT_precedence precedence) {
    return gdt::on_fcf(fcf, [&] { return gdt::set_composite(fcf, precedence); });
}

KXAPI int KX_GDT_ask_composite_drf(tag fcf, KX_GDT_precedence* precedence) {
    return gdt::on_fcf(fcf, [&] { return gdt::ask_composite(fcf, precedence); });
}

KXAPI int KX_GDT_is_single_datum_reference_frame(tag drf_tag, logical* is_single) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (!TOL_FEAT_is_datum_reference_frame(drf_tag)) return gdt::kNotFrame;
        if (!is_single) return kx::param(2);
        *is_single = TOL_FEAT_is_single_drf(drf_tag) != 0;
        return 0;
    });
}

KXAPI int KX_GDT_ask_datums_of_feature(tag feature, int* num_datums, tag** datums) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::datums_of_feature(feature, num_datums, datums); });
}

KXAPI int KX_GDT_ask_datum_by_label(const char* label, tag* datum) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::datum_by_label(label, datum); });
}

KXAPI int KX_GDT_add_datum_to_feature(tag /*feature*/, tag /*datum*/) {
    // Datums come to a feature with their identifiers and multiple datums.
    return gdt::tolerancing_frame(FrameSpec{.work_part = false},
                                  [] { return static_cast<int>(KX_ERR_NOT_SUPPORTED); });
}

KXAPI int KX_GDT_set_datum_keywords(tag datum, int num_keywords, const int* keywords) {
    return gdt::tolerancing_frame(FrameSpec{},
                                  [&] { return gdt::set_datum_keywords(datum, num_keywords, keywords); });
}

KXAPI int KX_GDT_ask_datum_keywords(tag datum, int* num_keywords, int** keywords) {
    return gdt::tolerancing_frame(FrameSpec{},
                                  [&] { return gdt::ask_datum_keywords(datum, num_keywords, keywords); });
}

KXAPI int KX_GDT_ask_feature_of_datum(tag datum, tag* feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::feature_of_datum(datum, feature); });
}

}  // extern "C"

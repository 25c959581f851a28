// The tolerancing interface: the records' initialiser and releaser by
// record kind, and the datum-reference-frame predicate.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/apps/tolerancing/tolerancing_codes.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"

namespace {

// Marks a kind that is accepted but has nothing to clear. No real record can collide with it,
// since sizeof is never 0 in C++.
constexpr std::size_t kNoRecord = 0;
// The largest size_t value, so it has to be tested for before a size is passed to memset, which
// would otherwise write far beyond the record.
constexpr std::size_t kUnknownKind = static_cast<std::size_t>(-1);

// The bytes KX_GDT_init clears for a record kind: none for kind 13,
// kUnknownKind outside the table. Both records of kind 2 are cleared to
// the shorter one's length.
std::size_t record_size(int kind) {
    switch (kind) {
        case KX_GDT_FRAME_RECORD: return sizeof(KX_GDT_frame);
        case KX_GDT_DATUM_IDENT_PARMS_RECORD: return sizeof(KX_GDT_datum_ident_parms);
        case KX_GDT_DATUM_REFERENCE_RECORD:
            // The kind alone does not tell which of the two structures the caller holds, so
            // clearing the longer length could write past the end of the shorter one. Whatever the
            // longer one has beyond this length keeps its old content.
            return std::min(sizeof(KX_GDT_datum_reference), sizeof(KX_GDT_datum_multiple_parms));
        case KX_GDT_DESCRIPTION_RECORD: return sizeof(KX_GDT_description);
        case KX_GDT_DIRECTED_DIMENSION_RECORD: return sizeof(KX_GDT_directed_dimension);
        case KX_GDT_FCF_RECORD: return sizeof(KX_GDT_fcf);
        case KX_GDT_MODIFIERS_RECORD: return sizeof(KX_GDT_modifiers);
        case KX_GDT_TAG_ARRAY_RECORD: return sizeof(KX_GDT_tag_array);
        case KX_GDT_SIZE_TOLERANCE_RECORD: return sizeof(KX_GDT_size_tolerance);
        case KX_GDT_FACE_SET_RECORD: return sizeof(KX_GDT_face_set);
        case KX_GDT_TARGET_POINT_RECORD: return sizeof(KX_GDT_target_point);
        case 13: return kNoRecord;
        case KX_GDT_TOLERANCE_ZONE_RECORD: return sizeof(KX_GDT_tolerance_zone);
        case KX_GDT_FEATURE_PARMS_RECORD: return sizeof(KX_GDT_feature_parms);
        case KX_GDT_TARGET_RECT_AREA_RECORD: return sizeof(KX_GDT_target_rect_area);
        case KX_GDT_TARGET_DIA_AREA_RECORD: return sizeof(KX_GDT_target_dia_area);
        case KX_GDT_TARGET_LINE_RECORD: return sizeof(KX_GDT_target_line);
        case KX_GDT_TARGET_UDEF_AREA_RECORD: return sizeof(KX_GDT_target_udef_area);
        case KX_GDT_ANNOTATION_TAGS_RECORD: return sizeof(KX_GDT_annotation_tags);
        case KX_GDT_CALLOUT_STRING_RECORD: return sizeof(KX_GDT_callout_string);
        case KX_GDT_TARGET_CYL_AREA_RECORD: return sizeof(KX_GDT_target_cyl_area);
        case KX_GDT_LIMITS_AND_FITS_RECORD: return sizeof(KX_GDT_limits_and_fits_pair);
        case KX_GDT_DRF_RECORD: return sizeof(KX_GDT_drf);
        // These four kinds share one structure size. KX_GDT_free still tells them apart: 9, 12 and
        // 14 reach the release, 26 is refused.
        case 9:
        case 12:
        case 14:
        case 26: return sizeof(KX_GDT_reserved_record);
        default: return kUnknownKind;
    }
}

}  // namespace

extern "C" {

KXAPI int KX_GDT_init(KX_GDT_record_kind kind, void* record) {
    return kx::frame([&] {
        const std::size_t size = record_size(kind);
        // The kind is judged before the pointer: an unknown kind with a null record answers
        // TOL_ERR_BAD_ENUMERATION, and kind 13 with a null record answers 0.
        if (size == kUnknownKind) return static_cast<int>(TOL_ERR_BAD_ENUMERATION);
        if (size == kNoRecord) return 0;
        if (!record) return kx::param(2);
        std::memset(record, 0, size);
        return 0;
    });
}

KXAPI int KX_GDT_free(KX_GDT_record_kind kind, void* record) {
    return kx::frame([&] {
        // Kinds 13 and 26 are cleared by KX_GDT_init but not released.
        if (record_size(kind) == kUnknownKind || kind == 13 || kind == 26)
            return static_cast<int>(TOL_ERR_BAD_ENUMERATION);
        // Reached only for releasable kinds, so a null record of kind 13 gets the enumeration
        // error here, although KX_GDT_init answers 0 for it.
        if (!record) return kx::param(2);
        // The untyped pointer says nothing about its structure, so the kind must be the one the
        // record was set up with.
        kx::gdt::release_record(kind, record);
        return 0;
    });
}

KXAPI logical KX_GDT_is_datum_reference_frame(tag object) {
    // A host error is the answer false, handled here.
    constexpr kx::Opts opts{.check_init = false, .acknowledge = kx::every_code};
    // Declared outside the frame and assigned only once the host call has returned, so it stays
    // false when that call fails.
    logical answer = false;
    (void)kx::frame(opts, [&] {
        answer = TOL_FEAT_is_datum_reference_frame(object) != 0;
        return 0;
    });
    return answer;
}

}  // extern "C"

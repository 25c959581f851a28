// Tolerancing views and their matrix, the inheritance of model tolerancing
// onto drawings, the export of a part's tolerancing and the upgrade of
// legacy drafting objects into one tolerance feature.
//
// Each function runs in the tolerancing frame without a class test; the
// work part's tolerancing data is made sure of, except by the export, which
// names its part itself. The host does the work: the library checks the
// caller's pointers, passes the values through and copies the answers out.
// The upgrade runs whole under an invisible undo mark: the first object of
// another type, or the first host step that fails, ends it with the model
// as it was.
#include <algorithm>

#include "host/apps/tolerancing/tolerance_export.h"
#include "host/apps/tolerancing/tolerance_legacy.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace kx::gdt {
namespace {

// Legacy objects: drafting tolerance symbols and dimensions.
constexpr int kToleranceSymbolSubtype = 4;

int is_gdt_view(tag view, logical* out) {
    if (!out) return kx::param(2);
    *out = false;  // also when the host refuses the tag
    *out = TOL_FEAT_is_gdt_view(view) != 0;
    return 0;
}

int ask_gdt_view_matrix(tag view, double* matrix) {
    if (!matrix) return kx::param(2);
    double rows[9] = {};
    TOL_FEAT_ask_gdt_view_matrix(view, rows);
    std::copy(rows, rows + 9, matrix);
    return 0;
}

int inherit(tag view) {
    TOL_FEAT_inherit_gdt_in_orientation(view);
    return 0;
}

int export_tolerancing(tag part, const char* file_name, int content, int mode) {
    TOL_FEAT_export_to_vsa(part, file_name, content, mode);
    return 0;
}

int upgrade(int count, const tag* objects, int format, int decimal_places, int delete_legacy,
            const double* deviations, tag* feature) {
    if (!feature) return kx::param(8);
    *feature = NULL_TAG;
    if (count < 0) return kx::param(1);
    if (count == 0) return 0;
    if (const int bad = kx::check({{objects, 2}, {deviations, 7}})) return bad;
    tag made = NULL_TAG;
    const int st = kx::edit_with_tail([&] {
        for (int i = 0; i < count; ++i) {
            const tag object = objects[i];
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(object, &type, &subtype);
            const bool symbol = type == HOST_TYPE_NOTE && subtype == kToleranceSymbolSubtype;
            if (!symbol && type != HOST_TYPE_DIMENSION) return static_cast<int>(TOL_ERR_NOT_LEGACY_OBJECT);
            TOL_FEAT_upgrade_record_t record{};
            record.values[0] = deviations[0];
            record.values[1] = deviations[1];
            record.options[0] = format;
            record.options[1] = decimal_places;
            (symbol ? record.symbol : record.dimension) = object;
            record.datum = TOL_FEAT_upgrade_is_gdt_datum(object) != 0;
            // The feature made by the first object takes all the others.
            TOL_FEAT_upgrade_create(&record, delete_legacy, nullptr, nullptr, nullptr, nullptr, &made);
        }
        return 0;
    });
    if (st == 0) *feature = made;
    return st;
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

KXAPI int KX_GDT_is_gdt_view(tag view, logical* is_gdt_view) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::is_gdt_view(view, is_gdt_view); });
}

KXAPI int KX_GDT_ask_gdt_view_matrix(tag view, double matrix[9]) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::ask_gdt_view_matrix(view, matrix); });
}

KXAPI int KX_GDT_inherit_model_gdt_to_drawing(tag view) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::inherit(view); });
}

KXAPI int KX_GDT_export(tag part, const char* file_name, int content, int mode) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false},
                                  [&] { return gdt::export_tolerancing(part, file_name, content, mode); });
}

KXAPI int KX_GDT_upgrade_legacy_feature(int count, const tag* objects, int format, int decimal_places, int reserved,
                                        int delete_legacy, const double deviations[2], tag* feature) {
    (void)reserved;  // has no effect
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        return gdt::upgrade(count, objects, format, decimal_places, delete_legacy, deviations, feature);
    });
}

}  // extern "C"

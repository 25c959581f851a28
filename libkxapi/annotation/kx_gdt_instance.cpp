// Tolerance-feature instances: creation in a view with the datum label of
// the labelled kinds, the instances of a feature, the feature of an
// instance, and the tolerance feature of any object.
#include <cmath>
#include <cstring>
#include <utility>

#include "host/apps/drawing/view_display.h"
#include "host/apps/drawing/view_ops.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/display.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace gdt = kx::gdt;

namespace {

// Instance kinds that show the feature without a datum label.
bool shows_label(int kind) {
    switch (kind) {
        case 5:
        case 6:
        case 9:
        case 11:
        case 12: return false;
        default: return true;
    }
}

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A transient block of the host, given back on every way out.
struct TransientTags {
    unsigned int* tags = nullptr;
    ~TransientTags() {
        if (tags) kx::release([this] { SM_free(tags); });
    }
};

// The label text of the feature's datum (null when it has none): a copy
// in scratch memory, released with the mark.
char* datum_label_text(tag feature) {
    const tag datum = TOL_FEAT_ask_datum_of_feature(feature);
    if (datum == NULL_TAG) return nullptr;
    TOL_FEAT_datum_data_t data{};
    TOL_FEAT_ask_datum_data(datum, &data);
    char* text = nullptr;
    try {
        text = gdt::gdt_string_copy(1, data.label);
    } catch (...) {
        kx::release([&] { TOL_FEAT_free_datum_data(&data); }, true);
        throw;
    }
    TOL_FEAT_free_datum_data(&data);
    return text;
}

// The instance in the view (the checks done): the label first when the
// kind shows one, then the instance, then its display.
tag make_instance(bool labelled, tag feature, tag view, tag edge, const double origin[3],
                  const double label_point[3]) {
    TOL_FEAT_instance_data_t data;
    TOL_FEAT_init_instance_data(&data);
    data.label_flag = labelled ? 1 : 0;
    if (!labelled) data.display_flags[0] = data.display_flags[1] = 1;
    std::memcpy(data.placement.origin, origin, sizeof data.placement.origin);
    data.placement.view = view;
    if (view != NULL_TAG) {
        if (DSS_VIEW_is_displayed(view)) DSS_VIEW_ask_3x3(view, data.placement.orientation);
        else VIEW_ask_matrix(view, data.placement.orientation);
    }
    if (labelled) {
        TOL_FEAT_datum_label_data_t label{};
        label.edge = edge;
        label.view = view;
        label.text = datum_label_text(feature);
        std::memcpy(label.origin, origin, sizeof label.origin);
        std::memcpy(label.label_point, label_point, sizeof label.label_point);
        label.standard = TOL_FEAT_ask_gdt_standard(CONTEXT_ask_work_part());
        label.first_setting = 1;
        label.second_setting = 0;
        label.flag = 0;
        data.label = TOL_FEAT_create_datum_label(&label);
        data.label_present = 1;
    }
    const tag made = TOL_FEAT_create_instance(feature, &data);
    DSS_REGEN_regen_object(made);
    return made;
}

}  // namespace

extern "C" {

KXAPI int KX_GDT_create_instance(int instance_kind, tag feature, tag view, tag edge, const double origin[3],
                                 const double label_point[3], tag* instance) {
    // The scratch mark is set inside the edit, so that a release of it that
    // fails takes the new objects back too.
    return gdt::tolerancing_frame({}, [&] {
        if (const int st = kx::check({{origin, 5}, {instance, 7}})) return st;
        const bool labelled = shows_label(instance_kind);
        if (labelled && !label_point) return kx::param(6);
        if (!finite3(origin) || (labelled && !finite3(label_point)))
            return static_cast<int>(TOL_ERR_INVALID_TOLERANCE);
        if (labelled) {
            int type = 0;
            PX_edge_ask_type(edge, &type);
            if (type != 3001 && type != 3002) return static_cast<int>(TOL_ERR_BAD_LABEL_EDGE);
        }
        // The label and the instance are made together or not at all.
        tag made = NULL_TAG;
        const int st = kx::edit_with_tail([&] {
            const kx::MemoryMark scratch;
            made = make_instance(labelled, feature, view, edge, origin, label_point);
            return 0;
        });
        if (st == 0) *instance = made;
        return st;
    });
}

KXAPI int KX_GDT_ask_tol_feat_instance(tag feature, int* count, tag** instances) {
    return gdt::tolerancing_frame({.needs = gdt::Needs::feature, .object = feature}, [&] {
        if (const int st = kx::check({{count, 2}, {instances, 3}})) return st;
        int n = 0;
        tag* copy = nullptr;
        {
            // The host's array goes back (or with the scratch mark) before
            // the caller's copy is handed out.
            const kx::MemoryMark scratch;
            TransientTags found;
            TOL_FEAT_ask_instances(feature, &n, &found.tags);
            if (n > 0) copy = static_cast<tag*>(gdt::gdt_copy_array(0, found.tags, n, sizeof(tag)));
        }
        if (kx::detail::g_release_failure != 0) {
            // The failed release is the status: the copy is not handed out.
            if (copy) kx::release([copy] { SM_free(copy); }, true);
            return 0;
        }
        *count = n;
        *instances = copy;
        return 0;
    });
}

KXAPI int KX_GDT_ask_tol_feat_of_instance(tag instance, tag* feature) {
    return gdt::tolerancing_frame({.needs = gdt::Needs::instance, .object = instance}, [&] {
        if (const int st = kx::check({{feature, 2}})) return st;
        *feature = TOL_FEAT_ask_feature_of_instance(instance);
        return 0;
    });
}

KXAPI int KX_GDT_ask_tol_feat_tag(tag object, tag* feature) {
    return gdt::tolerancing_frame({}, [&] {
        if (const int st = kx::check({{feature, 2}})) return st;
        return gdt::ask_tol_feat_tag(object, feature);
    });
}

}  // extern "C"

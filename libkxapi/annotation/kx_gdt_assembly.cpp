// Pulled tolerances in assemblies: pulling a component's tolerance feature
// into the work part, the pulled test, breaking the relation, the
// load-component flag, and the queries from a pulled tolerance back to its
// component and to its index there.
//
// The pull, the pulled test, the break and the two flag functions make no
// initialisation check; the two component queries do, and set up the
// tolerancing data of their object's part. The pull runs under an
// invisible undo mark: the child is made by one host step, and steps after
// it may still fail (finding the child, and the release of the occurrence
// list, whose failure fails the work when the frame ends).
#include <algorithm>

#include "host/apps/assembly/navigation.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

constexpr const char* kModule = "kx_gdt_assembly";

// Work-view types in which no tolerance is pulled when the view check is
// asked for.
constexpr int kRefusedViewTypes[] = {0, 1, 2, 3, 4, 5, 6, 10, 12};

void ensure_work_part() { TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part()); }

// 0, or 1830032 when the work view is of a refused type.
int check_work_view() {
    const tag view = DSS_VIEW_ask_work_view();
    if (view == NULL_TAG) return 0;
    int type = 0;
    VIEW_ask_type(view, &type);
    return std::find(std::begin(kRefusedViewTypes), std::end(kRefusedViewTypes), type) !=
                   std::end(kRefusedViewTypes)
               ? static_cast<int>(TOL_ERR_PULL_VIEW)
               : 0;
}

// The first part occurrence of the instance that lies in the work part,
// NULL_TAG for none; the host's list is given back on every way out.
tag occurrence_in_work_part(tag instance) {
    int n = 0;
    unsigned int* raw = nullptr;
    OCC_ask_part_occs_of_instance(instance, &n, &raw);
    kx::host_ptr<unsigned int> occurrences(raw);
    const tag work = CONTEXT_ask_work_part();
    for (int i = 0; i < n; ++i)
        if (PART_ask_part_of_object(occurrences.get()[i]) == work) return occurrences.get()[i];
    return NULL_TAG;
}

// At a raised checking level the instance must be a component object.
void check_instance(tag instance) {
    if (!kx::checking()) return;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(instance, &type, &subtype);
    KX_ASSERT(type == HOST_TYPE_COMPONENT);
}

// The pulled tolerance feature of an index object: 0, or the refusal.
int pulled_feature_of(tag object, tag* feature) {
    if (const int st = ask_tol_feat_tag(object, feature); st != 0) return st;
    return *feature != NULL_TAG && TOL_FEAT_is_pulled(*feature) ? 0 : static_cast<int>(TOL_ERR_NOT_PULLED);
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;

KXAPI int KX_GDT_is_pulled_tolerance(tag feature, logical* is_pulled) {
    if (is_pulled) *is_pulled = false;
    return kx::frame(kx::no_check, [&] {
        gdt::ensure_work_part();
        if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        if (!is_pulled) return kx::param(2);
        *is_pulled = TOL_FEAT_is_pulled(feature) != 0;
        return 0;
    });
}

KXAPI int KX_GDT_pull_tolerance(tag feature, tag component, tag* pulled_feature, logical view_check) {
    if (pulled_feature) *pulled_feature = NULL_TAG;
    if (const int refused = gdt::check_part_release(feature)) return refused;
    return kx::frame(kx::no_check, [&] {
        gdt::ensure_work_part();
        if (view_check)
            if (const int refused = gdt::check_work_view()) return refused;
        if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        if (!pulled_feature) return kx::param(3);
        gdt::check_instance(component);
        tag child = NULL_TAG;
        const int status = kx::edit_with_tail([&] {
            const tag occurrence = gdt::occurrence_in_work_part(component);
            if (occurrence == NULL_TAG) return static_cast<int>(TOL_ERR_NO_OCC_IN_WORK_PART);
            const tag work_view = DSS_VIEW_ask_work_view();
            const tag view = VIEW_is_modeling_type(work_view) ? work_view : NULL_TAG;
            const unsigned int features[1] = {feature};
            TOL_FEAT_pull_tolerances(occurrence, features, 1, view);
            child = TOL_FEAT_ask_child_in_part(feature, occurrence);
            return 0;
        });
        if (status == 0) *pulled_feature = child;
        return status;
    });
}

KXAPI int KX_GDT_break_relationship(tag feature, int mode) {
    if (const int refused = gdt::check_part_release(feature)) return refused;
    if (mode != 0) return KX_ERR_BAD_PARAM_2;
    return kx::frame(kx::no_check, [&] {
        if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        gdt::ensure_work_part();
        TOL_FEAT_break_relationship(feature, TOL_FEAT_BREAK_RELATION);
        return 0;
    });
}

KXAPI int KX_GDT_set_load_component_flag(logical load) {
    // The release check of NULL_TAG asks the work part's.
    if (const int refused = gdt::check_part_release(NULL_TAG)) return refused;
    return kx::frame(kx::no_check, [&] {
        gdt::ensure_work_part();
        TOL_FEAT_set_load_for_update(load ? 1 : 0);
        return 0;
    });
}

KXAPI int KX_GDT_ask_load_component_flag(logical* load) {
    if (load) *load = false;
    return kx::frame(kx::no_check, [&] {
        gdt::ensure_work_part();
        if (!load) return kx::param(1);
        *load = TOL_FEAT_ask_load_for_update() != 0;
        return 0;
    });
}

KXAPI int KX_GDT_ask_component_tolerance_index(tag object, int* index) {
    if (index) *index = 0;
    return kx::frame([&] {
        if (const int refused = gdt::check_tolerance_index_object(true, object)) return refused;
        if (!index) return kx::param(2);
        TOL_FEAT_ensure_initialized(PART_ask_part_of_object(object));
        tag feature = NULL_TAG;
        if (const int st = gdt::ask_tol_feat_tag(object, &feature); st != 0) return st;
        TOL_FEAT_ask_index_in_component(feature, object, index);
        return 0;
    });
}

KXAPI int KX_GDT_ask_pulled_tolerance_component(tag object, tag* component) {
    if (component) *component = NULL_TAG;
    return kx::frame([&] {
        if (!(gdt::live(object) && TOL_FEAT_is_tolerance_feature(object)) && !gdt::is_fcf(object))
            return static_cast<int>(TOL_ERR_NOT_INDEX_OBJECT);
        if (!component) return kx::param(2);
        TOL_FEAT_ensure_initialized(PART_ask_part_of_object(object));
        tag feature = NULL_TAG;
        if (const int refused = gdt::pulled_feature_of(object, &feature)) return refused;
        *component = TOL_FEAT_ask_pulled_component(feature);
        return 0;
    });
}

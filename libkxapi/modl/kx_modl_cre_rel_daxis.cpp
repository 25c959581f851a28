// Datum axes relative to other objects and on curves, and their reversal.
#include <algorithm>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/model/feature/feature.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_datum_planes.h"
#include "libkxapi/modl/kx_modl_datum_refs.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;
namespace kd = kx::modl::datum;

constexpr const char* kModule = "kx_modl_cre_rel_daxis";
constexpr km::EditFrame kRelativeFrame{.mark = km::marks::kRelativeDatumAxis, .to_mark = true};
constexpr km::EditFrame kFrenetFrame{.mark = km::marks::kFrenetDatumAxis, .to_mark = true};
constexpr int kReferenceKind = 7;

// The objects on which an axis without a reference takes only the
// tangent kinds: a line and a straight edge, which have no normal. A round
// edge has one and takes every kind, as an arc does.
bool tangent_only(tag curve) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(curve, &type, &subtype);
    if (type == HOST_TYPE_LINE) return true;
    return type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_EDGE && PX_curve_ask_type(curve) == PX_CURVE_LINE;
}

// The reference object of a Frenet axis, checked: an edge or a face with
// its solid-kernel body (else 875288), a datum axis, datum plane or line
// (else 875033).
void check_reference(tag reference) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(reference, &type, &subtype);
    if (type == HOST_TYPE_SOLID && (subtype == HOST_SUBTYPE_EDGE || subtype == HOST_SUBTYPE_FACE)) {
        if (ES_solid_ask_fermalith_tag(reference) == 0)
            ERROR_raise(kModule, __LINE__, KX_MODL_ERR_NO_KERNEL_ENTITY, "");
        return;
    }
    if (type != HOST_TYPE_DATUM_AXIS && type != HOST_TYPE_DATUM_PLANE && type != HOST_TYPE_LINE)
        ERROR_raise(kModule, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "");
}

}  // namespace

KXAPI int KX_MODL_create_relative_daxis(int count, const tag objects[], const int types[], tag* datum) {
    return km::edit_frame(
        kRelativeFrame,
        [&] {
            kx::clear(datum);
            return kx::check({{count >= 1 && count <= DATUM_MAX_REFS, 1}, {objects, 2}, {types, 3}, {datum, 4}});
        },
        [&] {
            DATUM_reference_t refs[DATUM_MAX_REFS] = {};
            int constraints[DATUM_MAX_REFS] = {2, 3, 4};
            if (int st = kd::references(count, objects, types, refs, constraints)) return st;
            if (int st = ui_create_relative_daxis(count, refs, constraints, kd::kAxisTable.data(), 1)) return st;
            *datum = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
            return 0;
        });
}

KXAPI int KX_MODL_create_frenet_daxis(tag curve, tag reference, tag point, int kind, tag* datum) {
    return km::edit_frame(
        kFrenetFrame,
        [&] {
            kx::clear(datum);
            // With a reference the reference is looked at before the curve
            // (below); without one the curve and the kind come first.
            const bool kind_ok = reference != NULL_TAG || (kind >= 1 && kind <= 6);
            return kx::check({{curve != NULL_TAG || reference != NULL_TAG, 1}, {kind_ok, 4}, {datum, 5}});
        },
        [&] {
            int st = 0;
            if (reference == NULL_TAG) {
                const bool needs_normal = kind == 2 || kind == 3 || kind == 5 || kind == 6;
                if (needs_normal && tangent_only(curve)) return static_cast<int>(KX_MODL_ERR_VALUE_OUT_OF_RANGE);
                st = ui_create_frenet_daxis(curve, point, 0, kind, 0, NULL_TAG);
            } else {
                check_reference(reference);
                if (curve == NULL_TAG) return kx::param(1);
                st = ui_create_frenet_daxis(curve, point, 0, kReferenceKind, 0, reference);
            }
            if (st == 0) *datum = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
            return st;
        });
}

KXAPI int KX_MODL_reverse_datum_axis(tag datum) { return kd::reverse(datum, HOST_TYPE_DATUM_AXIS); }

KXAPI int KX_MODL_is_datum_axis_reversed(tag datum, logical* reversed) {
    return kd::is_reversed(datum, HOST_TYPE_DATUM_AXIS, reversed);
}

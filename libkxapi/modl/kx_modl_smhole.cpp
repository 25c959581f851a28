// Sheet-metal holes and slots: the caller's record turned into the host's
// simple-form data (one conversion for both, read through a view of the
// record), the form made, edited or asked. Creators and edits work inside
// an unnamed undo mark: a failure after the host changed the model takes
// the change back. The hole's frame leaves a caught host error as it is,
// the slot's acknowledges it.
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_modl_smhole.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/smfeat/sm_origin.h"
#include "host/apps/modeling/smfeat/smhole.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

namespace km = kx::modl;

constexpr const char* kUnused = "0.0";

// The codes of a shape: no data, depth type, direction, origin.
struct Codes {
    int no_data, depth_type, direction, origin;
};
constexpr Codes kHoleCodes{KX_MODL_ERR_SMHOLE_NO_DATA, KX_MODL_ERR_SMHOLE_DEPTH_TYPE, KX_MODL_ERR_SMHOLE_DIRECTION,
                           KX_MODL_ERR_SMHOLE_ORIGIN};
constexpr Codes kSlotCodes{KX_MODL_ERR_SMSLOT_NO_DATA, KX_MODL_ERR_SMSLOT_DEPTH_TYPE, KX_MODL_ERR_SMSLOT_DIRECTION,
                           KX_MODL_ERR_SMSLOT_ORIGIN};

constexpr km::EditFrame kHoleFrame{};
constexpr km::EditFrame kSlotFrame{.opts = kx::acknowledging};

using Text = char[KX_MODL_SMFORM_TEXT_CHARS];

// One direction of the form: the host data's type, vector and object.
struct HostDirection {
    int* type;
    double* vector;
    unsigned int* object;
};

bool valid_text(const char* text) {
    return std::memchr(text, '\0', KX_MODL_SMFORM_TEXT_CHARS) != nullptr && EXP_is_valid_syntax(text) != 0;
}

// Copies an always-read text after its check; 1050006 for one that is no
// valid expression (or has no end within its field).
int take(const char* text, char (&slot)[SMDF_TEXT_CHARS]) {
    if (!valid_text(text)) return KX_MODL_ERR_EXP_NO_NAME;
    std::memcpy(slot, text, std::strlen(text) + 1);
    return 0;
}
void unused(char (&slot)[SMDF_TEXT_CHARS]) { std::strcpy(slot, kUnused); }

bool finite_nonzero(const double v[3]) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v[i])) return false;
    return v[0] != 0 || v[1] != 0 || v[2] != 0;
}

bool is_direction_object(tag object) {
    return host::objects::is_alive(object) && OM_ask_class(object) == OM_ask_class_of_name("DIRR_c");
}

// A direction of the record into the host data (type 0 the default; 1 the
// vector, with a direction object of it; 2 along the object, with a
// direction object along it): 0, 875123 for no object, the direction
// service's code, or the shape's direction code.
int direction_of(int type, tag object, const double* vector, const double fallback[3], const HostDirection& out,
                 const Codes& codes) {
    *out.type = type;
    *out.object = NULL_TAG;
    std::memcpy(out.vector, fallback, 3 * sizeof(double));
    const tag part = CONTEXT_ask_work_part();
    if (type == 0) return 0;
    if (type == 1) {
        if (!finite_nonzero(vector)) return codes.direction;
        std::memcpy(out.vector, vector, 3 * sizeof(double));
        const double origin[3] = {0, 0, 0};
        *out.object = DIRR_create_doubles(part, 1, origin, out.vector);
        return 0;
    }
    if (type != 2) return codes.direction;
    if (object == NULL_TAG) return KX_MODL_ERR_NULL_FEATURE;
    tag prototype = object, occurrence = NULL_TAG;
    if (OCC_is_occurrence(object)) {
        prototype = OCC_ask_prototype_of_occ(object);
        occurrence = OCC_ask_part_occurrence(object);
    }
    double origin[3];
    if (int st = MC_ask_direction_of_object(prototype, occurrence, origin, out.vector)) return st;
    if (is_direction_object(object)) {
        // A direction object handed back by an ask is the form's own.
        *out.object = object;
    } else if (ES_solid_is_a_edge(prototype) || RM_ask_entity_type(prototype) == HOST_TYPE_LINE) {
        *out.object = DIRR_create_line(part, 1, object, 0);
    } else {
        *out.object = DIRR_create_doubles(part, 1, origin, out.vector);
    }
    return 0;
}

int entity_of(tag object) {
    if (object == NULL_TAG) return 0;
    int entity = 0;
    es7010_occ_(&object, &entity);
    return entity;
}

// The caller's record into the host data (first failure returns).
template <class R>
int convert(const R& r, bool slot, const Codes& codes, SMDF_simple_data_t& d) {
    d = SMDF_simple_data_t{};
    // Texts read whatever the depth type.
    if (int st = take(r.expression_1, d.expression[0])) return st;
    if (slot)
        if (int st = take(r.expression_2, d.expression[1])) return st;
    if (int st = take(r.edge1_distance, d.distance[0])) return st;
    if (int st = take(r.edge2_distance, d.distance[1])) return st;
    d.depth_type = r.depth_type;
    if (r.depth_type == 1) {
        if (r.through_face == NULL_TAG) return KX_MODL_ERR_NULL_FEATURE;
        if (entity_of(r.through_face) == 0) return KX_MODL_ERR_NOT_A_FEATURE;
        d.through = FREF_ask_fref_of_face(r.through_face);
        if (d.through == 0) return KX_MODL_ERR_NOT_A_FEATURE;
    }
    // Texts of the depth type: a hole's depth and tip angle to a depth, a
    // slot's depth to a depth.
    if (!slot && r.depth_type == 0) {
        if (int st = take(r.expression_2, d.expression[1])) return st;
        if (int st = take(r.expression_3, d.expression[2])) return st;
    } else if (slot && r.depth_type == 2) {
        if (int st = take(r.expression_3, d.expression[2])) return st;
    } else {
        if (!slot) unused(d.expression[1]);
        unused(d.expression[2]);
    }
    if (r.depth_type < 0 || r.depth_type > 2) return codes.depth_type;
    static constexpr double kDown[3] = {0, 0, -1}, kAlong[3] = {0, 1, 0};
    if (int st = direction_of(r.direction_type, r.direction_object, r.direction, kDown,
                              {&d.direction_type, d.direction, &d.direction_object}, codes))
        return st;
    if constexpr (requires { r.length_direction_type; }) {
        if (int st = direction_of(r.length_direction_type, r.length_direction_object, r.length_direction, kAlong,
                                  {&d.length_direction_type, d.length_direction, &d.length_direction_object}, codes))
            return st;
    }
    if (entity_of(r.placement_face) == 0 || entity_of(r.edge1) == 0 || entity_of(r.edge2) == 0)
        return KX_MODL_ERR_NOT_A_FEATURE;
    d.placement = FREF_ask_fref_of_face(r.placement_face);
    d.edges[0] = EREF_ask_eref_of_edge(r.edge1);
    d.edges[1] = EREF_ask_eref_of_edge(r.edge2);
    if (d.placement == 0 || d.edges[0] == 0 || d.edges[1] == 0) return KX_MODL_ERR_NOT_A_FEATURE;
    const tag part = CONTEXT_ask_work_part();
    double distance[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (int st = EXP_ask_value_of_exp_str(part, d.distance[i], &distance[i])) return st;
    if (SMDF_calculate_origin(d.placement, d.edges[0], d.edges[1], distance[0], distance[1], d.origin) >= 3)
        return codes.origin;
    return slot ? SMSLOT_apply_do_vectors(r.placement_face, &d) : SMHOLE_apply_do_vectors(r.placement_face, &d);
}

// The host's routines of a shape.
struct Routines {
    int (*construct)(const SMDF_simple_data_t*, unsigned int*, unsigned int*);
    int (*create_through)(unsigned int, const SMDF_simple_data_t*, unsigned int);
    int (*edit)(unsigned int, const SMDF_simple_data_t*);
    const SMDF_simple_data_t* (*populate)(unsigned int);
    void (*log)(unsigned int);
};
constexpr Routines kHole{SMHOLE_construct_simple_feature, SMHOLE_create_through, SMHOLE_edit_simple_parms,
                         SMHOLE_populate_simple_pdata, UPDATE_log_object_to_update};
constexpr Routines kSlot{SMSLOT_construct_simple_feature, SMSLOT_create_through, SMSLOT_edit_simple_parms,
                         SMSLOT_populate_simple_pdata, UPDATE_log_entity_to_update};

template <class R>
int create(const R& r, bool slot, tag* feature) {
    const Codes& codes = slot ? kSlotCodes : kHoleCodes;
    const Routines& host = slot ? kSlot : kHole;
    SMDF_simple_data_t d;
    if (int st = convert(r, slot, codes, d)) return st;
    d.operation = 1;
    tag through = NULL_TAG;
    if (d.depth_type == 1) {
        through = FREF_ask_face_of_fref(d.through);
        if (int st = SMDF_find_next_through_faces(d.placement, &d.placement, &d.through, &d.entry_face, &d.exit_face))
            return st;
    }
    tag made = NULL_TAG, record = NULL_TAG;
    if (int st = host.construct(&d, &made, &record)) return st;
    if (d.depth_type == 1)
        if (int st = host.create_through(record, &d, through)) return st;
    *feature = made;
    return 0;
}

bool has_object(tag feature) { return host::objects::is_alive(feature); }

// The record (second argument) is checked once the feature is known.
template <class R>
int edit(tag feature, const R* r, bool slot) {
    const Codes& codes = slot ? kSlotCodes : kHoleCodes;
    const Routines& host = slot ? kSlot : kHole;
    if (!has_object(feature)) return KX_MODL_ERR_NO_FEATURES;
    if (!r) return kx::param(2);
    SMDF_simple_data_t d;
    if (int st = convert(*r, slot, codes, d)) return st;
    d.operation = 2;
    if (int st = host.edit(feature, &d)) return st;
    host.log(feature);
    return UPDATE_do_update();
}

void put(Text& slot, const char* text) {
    std::memset(slot, 0, sizeof slot);
    std::strncpy(slot, text, KX_MODL_SMFORM_TEXT_CHARS - 1);
}

template <class R>
int ask(tag feature, R* out, bool slot) {
    const Codes& codes = slot ? kSlotCodes : kHoleCodes;
    const Routines& host = slot ? kSlot : kHole;
    if (!has_object(feature)) return KX_MODL_ERR_NO_FEATURES;
    const SMDF_simple_data_t* d = host.populate(feature);
    if (!d) return codes.no_data;
    if (!out) return kx::param(2);
    // Filled aside: the caller's record changes only on success.
    R r = *out;
    put(r.expression_1, d->expression[0]);
    put(r.expression_2, d->expression[1]);
    put(r.expression_3, d->expression[2]);
    put(r.edge1_distance, d->distance[0]);
    put(r.edge2_distance, d->distance[1]);
    std::memcpy(r.direction, d->direction, sizeof r.direction);
    r.depth_type = d->depth_type;
    r.through_face = NULL_TAG;
    if (d->depth_type == 1) {
        r.through_face = d->through ? FREF_ask_face_of_fref(d->through) : NULL_TAG;
        if (r.through_face == NULL_TAG) return KX_MODL_ERR_NULL_FEATURE;
    }
    r.direction_type = d->direction_type;
    // The direction object of a form made along one comes back, so that
    // an edit with the record asked makes the same form.
    r.direction_object = d->direction_type == 2 ? d->direction_object : NULL_TAG;
    if constexpr (requires { r.length_direction_type; }) {
        std::memcpy(r.length_direction, d->length_direction, sizeof r.length_direction);
        r.length_direction_type = d->length_direction_type;
        r.length_direction_object = d->length_direction_type == 2 ? d->length_direction_object : NULL_TAG;
    }
    r.placement_face = FREF_ask_face_of_fref(d->placement);
    r.edge1 = EREF_ask_edge_of_eref(d->edges[0]);
    r.edge2 = EREF_ask_edge_of_eref(d->edges[1]);
    *out = r;
    return 0;
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_create_smhole(const smhole_data* data, tag* feature) {
    if (feature) *feature = NULL_TAG;
    return km::edit_frame(
        kHoleFrame, [&] { return kx::check({{data, 1}, {feature, 2}}); },
        [&] { return create(*data, false, feature); });
}

KXAPI int KX_MODL_edit_smhole(tag feature, const smhole_data* data) {
    return km::edit_frame(
        kHoleFrame, [] { return 0; }, [&] { return edit(feature, data, false); });
}

KXAPI int KX_MODL_ask_smhole(tag feature, smhole_data* data) {
    return kx::frame(
        kx::standard, [] { return 0; }, [&] { return ask(feature, data, false); });
}

KXAPI int KX_MODL_create_smslot(const smslot_data* data, tag* feature) {
    if (feature) *feature = NULL_TAG;
    return km::edit_frame(
        kSlotFrame, [&] { return kx::check({{data, 1}, {feature, 2}}); },
        [&] { return create(*data, true, feature); });
}

KXAPI int KX_MODL_edit_smslot(tag feature, const smslot_data* data) {
    return km::edit_frame(
        kSlotFrame, [] { return 0; }, [&] { return edit(feature, data, true); });
}

KXAPI int KX_MODL_ask_smslot(tag feature, smslot_data* data) {
    return kx::frame(
        kx::acknowledging, [] { return 0; }, [&] { return ask(feature, data, true); });
}

}  // extern "C"

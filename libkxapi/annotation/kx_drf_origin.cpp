// Annotation origins: reading and moving an annotation's origin, and tying
// it to other objects (associative origins), with the old numbered forms
// that answer small status numbers.
//
// The caller's associative origin record numbers the ties as the drafting
// interface does; the host numbers the view tie and the geometry-point tie,
// and the two text alignments, the other way round. Writing a record hands
// its words to the host operation of its type; reading one fills the
// caller's record (cleared first) with the type and that type's words only.
#include <cmath>
#include <cstring>

#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/hatches.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/objects.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"

namespace kx::drf {
namespace {

// The answers of the origin-setting body.
constexpr int kOriginSet = 1;
constexpr int kOriginRefused = 2;

// The caller's numbering of associative origins.
enum OriginType {
    kNoAssociation = 0,
    kRelatedToView = 1,
    kGeometryPoint = 2,
    kHorizontalText = 3,
    kVerticalText = 4,
    kRefusedType = 5,
    kOnPoint = 6,
    kAtOffset = 7,
};

bool finite_point(const double p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// True when the tag names a live object of the annotation class or one of
// its subclasses. A tag that names no live object is none (no raise).
bool is_annotation(tag object) {
    if (object == NULL_TAG || TAG_ask_pointer_of_tag(object) == nullptr) return false;
    const OM_class_t annotation = OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME);
    return annotation != 0 && OM_is_subclass(OM_ask_class(object), annotation) != 0;
}

// The origin is moved, the object logged and the model updated as one
// edit: a step that fails takes the others back.
int move_and_update(tag object, const double origin[3]) {
    return kx::edit_with_tail([&] {
        ANNOT_set_origin(object, origin);
        UPDATE_log_entity_to_update(object);
        return UPDATE_do_update();
    });
}

// The caller's type as the host numbers it when read back: 1 and 2, 3 and 4
// change places; 5 to 7 stay; anything else is no association.
int caller_type_of_host(int host_type) {
    switch (host_type) {
        case ANN_ORIGIN_GEOMETRY_POINT: return kGeometryPoint;
        case ANN_ORIGIN_VIEW: return kRelatedToView;
        case ANN_ORIGIN_VERTICAL_TEXT: return kVerticalText;
        case ANN_ORIGIN_HORIZONTAL_TEXT: return kHorizontalText;
        case kRefusedType:
        case ANN_ORIGIN_POINT:
        case ANN_ORIGIN_OFFSET: return host_type;
        default: return kNoAssociation;
    }
}

// The host's tie in the caller's record: the type and only its words.
void tie_to_record(const ANN_ORIGIN_data_t& d, associative_origin& out) {
    out.origin_type = caller_type_of_host(d.type);
    switch (out.origin_type) {
        case kRelatedToView: out.view = d.view; break;
        case kGeometryPoint:
            out.geometry_view = d.object_view;
            out.geometry_object = d.object;
            break;
        case kHorizontalText:
            out.horizontal_text = d.text;
            out.horizontal_value = d.text_view;
            break;
        case kVerticalText:
            out.vertical_text = d.text;
            out.vertical_value = d.text_view;
            break;
        case kOnPoint:
            out.point_view = d.object_view;
            out.point_object = d.object;
            break;
        case kAtOffset:
            out.offset_text = d.text;
            out.offset_value = d.text_view;
            out.offset[0] = d.offset[0];
            out.offset[1] = d.offset[1];
            break;
        default: break;
    }
}

// Makes the tie of the record's type (1 to 4, 6, 7; 0 ends any tie).
void make_tie(tag object, const associative_origin& a) {
    switch (a.origin_type) {
        case kNoAssociation: ANNOT_set_origin_unassociated(object); break;
        case kRelatedToView: ANN_ORIGIN_relate_to_view(object, a.view); break;
        case kGeometryPoint: ANN_ORIGIN_relate_to_geometry_point(object, a.geometry_object, a.geometry_view); break;
        case kHorizontalText: ANN_ORIGIN_align_with_text(object, a.horizontal_text, a.horizontal_value, 1, 1); break;
        case kVerticalText: ANN_ORIGIN_align_with_text(object, a.vertical_text, a.vertical_value, 0, 1); break;
        case kOnPoint: ANN_ORIGIN_associate_to_point(object, a.point_object, a.point_view, 1); break;
        case kAtOffset:
            ANN_ORIGIN_align_at_an_offset(object, a.offset_text, a.offset_value, a.offset, 1);
            break;
        default: break;
    }
}

// Types whose origin is put at the caller's point after the tie is made
// (6 and 7 place the origin themselves).
bool sets_origin_after(int type) { return type >= kNoAssociation && type <= kVerticalText; }

bool known_type(int type) { return type >= kNoAssociation && type <= kAtOffset && type != kRefusedType; }

}  // namespace

// Moves an annotation's origin and updates the model: 1 set, 2 refused
// (no annotation, a class whose origin the host places itself, a
// crosshatch, or an origin that is not a finite point); any other answer is
// the failing status of the update, after which nothing is changed. Host
// errors go to the caller's frame, the model as before.
int set_origin_body(tag object, const double origin[3]) {
    if (!origin || !finite_point(origin)) return kOriginRefused;
    if (!is_annotation(object)) return kOriginRefused;
    if (ANNOT_class_origin_locked(OM_ask_class(object)) != 0) return kOriginRefused;
    if (DRF_AID_is_crosshatch(object) != 0) return kOriginRefused;
    const int st = move_and_update(object, origin);
    return st == 0 ? kOriginSet : st;
}

int ask_origin(tag object, double origin[3]) {
    return kx::frame(
        kx::no_check,
        [&] {
            if (origin) std::memset(origin, 0, 3 * sizeof(double));
            return kx::check({{origin, 2}});
        },
        [&] {
            if (!is_annotation(object)) return kx::param(1);
            ANNOT_ask_origin(object, origin);
            return 0;
        });
}

int set_origin(tag object, const double origin[3]) {
    return kx::frame([&] { return kx::check({{origin, 2}}); },
                     [&] {
                         const int st = set_origin_body(object, origin);
                         if (st == kOriginSet) return 0;
                         return st == kOriginRefused ? kx::param(1) : st;
                     });
}

int set_associative_origin(tag object, const associative_origin* a, const double origin[3]) {
    return kx::frame(
        kx::no_check,
        [&] {
            if (const int bad = kx::check({{a, 2}})) return bad;
            if (!known_type(a->origin_type)) return kx::param(2);
            if (sets_origin_after(a->origin_type) && (!origin || !finite_point(origin))) return kx::param(3);
            return 0;
        },
        [&] {
            if (!is_annotation(object)) return kx::param(1);
            return kx::edit_with_tail([&] {
                make_tie(object, *a);
                if (sets_origin_after(a->origin_type)) ANNOT_set_origin(object, origin);
                UPDATE_log_entity_to_update(object);
                return UPDATE_do_update();
            });
        });
}

int ask_associative_origin(tag object, associative_origin* a, double origin[3]) {
    return kx::frame(
        kx::no_check,
        [&] {
            if (a) std::memset(static_cast<void*>(a), 0, sizeof(*a));
            if (origin) std::memset(origin, 0, 3 * sizeof(double));
            return kx::check({{a, 2}, {origin, 3}});
        },
        [&] {
            if (!is_annotation(object)) return kx::param(1);
            ANN_ORIGIN_data_t d{};
            ANN_ORIGIN_ask_associative_origin_data(object, &d);
            double at[3];
            ANNOT_ask_origin(object, at);
            // Written only once both answers are in: a failure leaves the
            // outputs cleared.
            tie_to_record(d, *a);
            std::memcpy(origin, at, sizeof(at));
            return 0;
        });
}

int has_associative_origin(tag object, logical* has) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(has);
            return kx::check({{has, 2}});
        },
        [&] {
            if (!is_annotation(object)) return kx::param(1);
            *has = ANNOT_has_associative_origin(object) != 0;
            return 0;
        });
}

}  // namespace kx::drf

extern "C" {

KXAPI int KX_DRF_ask_origin(tag object, double origin[3]) { return kx::drf::ask_origin(object, origin); }

KXAPI int KX_DRF_set_origin(tag object, const double origin[3]) { return kx::drf::set_origin(object, origin); }

// Status 1 when the origin was read, 2 otherwise.
KXAPI void kx5552_(const tag* object, double origin[3], int* status) {
    kx::guarded([&] {
        const int st = object ? kx::drf::ask_origin(*object, origin) : kx::param(1);
        if (status) *status = st == 0 ? 1 : 2;
    });
}

// Status 1 when the origin was set, 2 when the object was refused (the
// object unchanged); a host error is the status.
KXAPI void kx5553_(const tag* object, const double origin[3], int* status) {
    if (status) *status = 2;
    kx::fortran_frame(status, kx::no_check, [&] { return object ? kx::drf::set_origin_body(*object, origin) : 2; });
}

KXAPI int KX_DRF_set_associative_origin(tag object, const associative_origin* association, const double origin[3]) {
    return kx::drf::set_associative_origin(object, association, origin);
}

KXAPI int KX_DRF_ask_associative_origin(tag object, associative_origin* association, double origin[3]) {
    return kx::drf::ask_associative_origin(object, association, origin);
}

KXAPI int KX_DRF_has_associative_origin(tag object, logical* has) {
    return kx::drf::has_associative_origin(object, has);
}

}  // extern "C"

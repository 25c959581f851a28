// Centerlines and offset center points: eighteen creators, one per form,
// over five builders (linear, circular, offset cylindrical, symmetrical,
// offset center point) and one validation of the form and object count,
// the query of an existing centerline, and the two old numbered helpers
// that make an object's drafting point and answer its position.
//
// Every creator runs under an undo mark without a name: a failure goes
// back to it (1175060 when that fails) and the mark is deleted on every
// path. Each builder writes through the drafting entity file, which is
// closed again on every way out (EntityFileScope); the arrays of drafting
// points and views live in vectors, so nothing is left behind.
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_centerline";
constexpr int kFormsMax = 18;
constexpr int kObjectsMax = CLINE_OBJECTS_MAX;

// Forms of the creators.
enum Form : int {
    kLinear = 1,
    kCptFullCircle = 2,
    kCptPartBolt = 5,
    k3ptFullCircle = 6,
    k3ptPartBolt = 9,
    kOffcylDistance = 10,
    kOffcylObject = 11,
    kSymmetrical = 12,
    kOffctrptFirst = 13,
    kOffctrptFx = 15,
    kOffctrptFy = 18,
};

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The host kind (subtype) a form is written as.
int kind_of_form(int form) {
    if (form == kLinear) return CLINE_LINEAR;
    if (form >= kCptFullCircle && form <= kCptPartBolt) return CLINE_FULL_CIRCLE + (form - kCptFullCircle);
    if (form >= k3ptFullCircle && form <= k3ptPartBolt) return CLINE_FULL_CIRCLE + (form - k3ptFullCircle);
    if (form == kOffcylDistance || form == kOffcylObject) return CLINE_OFFSET_CYL;
    if (form == kSymmetrical) return CLINE_SYMMETRICAL;
    return CLINE_OFFSET_POINT;
}

// The status of a host point check code.
int check_status(int code) {
    switch (code) {
        case 0: return 0;
        case CLINE_CHECK_TOO_MANY: return KX_DRF_ERR_THERE_TOO_MANY_OBJECTS;
        case CLINE_CHECK_COINCIDENT: return KX_DRF_ERR_POINTS_COINCIDENT;
        case CLINE_CHECK_OFF_LINE: return KX_DRF_ERR_POINT_NOT_CENTERLINE;
        case CLINE_CHECK_AT_CENTRE: return KX_DRF_ERR_POINT_COINCIDENT_CENTER;
        case CLINE_CHECK_COLLINEAR: return KX_DRF_ERR_POINTS_COLLINEAR;
        default: return KX_DRF_ERR_THERE_NO_OBJECTS;
    }
}

void raise_check(int code) {
    if (const int st = check_status(code)) refuse(st, "Drafting point is invalid.");
}

// The form and the number of objects checked; the result cleared first.
int check_cline_form(int form, int n, tag* result) {
    if (result) *result = NULL_TAG;
    if (form < 1 || form > kFormsMax) return KX_DRF_ERR_CENTERLINE_DIMENSION_FORM_INVALID;
    if (n < 1) return KX_DRF_ERR_THERE_NO_OBJECTS;
    if (n > kObjectsMax) return KX_DRF_ERR_THERE_TOO_MANY_OBJECTS;
    if (n < 3 && form >= k3ptFullCircle && form <= k3ptPartBolt) return KX_DRF_ERR_CENTERLINE_FORM_REQUIRES_3;
    if (n != 2 && form >= kOffcylDistance && form <= kSymmetrical) return KX_DRF_ERR_CENTERLINE_FORM_REQUIRES_2;
    if (n != 1 && form >= kOffctrptFirst) return KX_DRF_ERR_CENTERLINE_FORM_REQUIRES_1;
    return 0;
}

void type_of(tag object, int* type, int* subtype) {
    *type = 0, *subtype = 0;
    if (object == NULL_TAG || !host::objects::is_alive(object)) return;
    RM_ask_entity_type_and_subtype(object, type, subtype);
}

// An arc, or an edge of a solid (which the host takes as circular; a
// straight edge gives no drafting point).
bool is_arc_like(int type, int subtype) {
    return type == HOST_TYPE_ARC || (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_EDGE);
}

// The drafting point of a point (mode 4) or of an arc's centre (mode 8);
// NULL_TAG for any other object, with no host call. Raises as the host does.
tag drafting_point(tag object) {
    int type = 0, subtype = 0;
    type_of(object, &type, &subtype);
    int mode = 0;
    if (type == HOST_TYPE_POINT) mode = K25DPT_POINT;
    else if (is_arc_like(type, subtype)) mode = K25DPT_ARC;
    else return NULL_TAG;
    unsigned int point = 0;
    k25dpt_(&object, &mode, &point);
    return point;
}

// The position of a point or of an arc's centre in the current mapping
// (drawing = R model + t); 1 for any other object (position untouched).
// An edge must be a circle or an arc (a straight edge has no arc data to
// read: it answers 1 as any other object).
int object_position(tag object, double position[3]) {
    int type = 0, subtype = 0;
    type_of(object, &type, &subtype);
    double model[3] = {};
    if (type == HOST_TYPE_POINT) {
        double ends[6] = {};
        em20_(&object, ends);
        std::memcpy(model, ends, sizeof model);
    } else if (is_arc_like(type, subtype) && KX_DRF__is_valid_arc(object, type)) {
        double data[EU42_WORDS] = {};
        eu42_(&object, data);
        em21c_(data, model);
    } else {
        return 1;
    }
    double m[12] = {};
    k2609_(m);
    for (int r = 0; r < 3; ++r)
        position[r] = m[3 * r] * model[0] + m[3 * r + 1] * model[1] + m[3 * r + 2] * model[2] + m[9 + r];
    return 0;
}

// The drafting points and views of the records, in order. The view goes to
// the temporary annotation data before the point is made, so that the
// point belongs to the view it was picked in.
void collect(int n, const annotation_assoc* records, std::vector<unsigned int>& points,
             std::vector<unsigned int>& views) {
    points.assign(static_cast<std::size_t>(n), 0);
    views.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        ANN_TMP_set_assoc_view(records[i].object_view);
        const tag point = drafting_point(records[i].object);
        if (point == NULL_TAG) refuse(KX_DRF_ERR_CENTERLINE_REQUIRES_ARC_POINT, "The centerline requires an arc or point.");
        points[static_cast<std::size_t>(i)] = point;
        views[static_cast<std::size_t>(i)] = records[i].object_view;
    }
}

// The position of a record's object in its own view's mapping; raises
// `code` with `text` for an object that is no point or arc.
void position_of(const annotation_assoc& record, double position[3], int code, const char* text) {
    ANN_TMP_set_assoc_view(record.object_view);
    if (object_position(record.object, position) != 0) refuse(code, text);
}

// The entity file prepared for a centerline of the kind: opened by the
// caller's scope, the entity set, initialised.
void start_entity_file(int kind) {
    drfcom_[0] = HOST_TYPE_NOTE;
    drfcom_[1] = kind;
    k2619_();
    ANN_EF_init_entity_file();
}

// Writes the centerline as the creating routine answered its kind; the
// file is closed before the display is regenerated.
void write_result(int kind, tag* result) {
    const tag made = ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, kind);
    ANN_EF_close_entity_file();
    *result = made;
    int mode = 1;
    tag object = made;
    regenerate_after_edit(&mode, &object);
}

// A builder's own frame: its failure code is its result.
template <class Steps>
int builder(Steps&& steps) {
    return kx::frame(kx::no_check, [&] {
        steps();
        return 0;
    });
}

int build_linear(int n, const annotation_assoc* records, tag* result) {
    return builder([&] {
        const EntityFileScope file;
        start_entity_file(CLINE_LINEAR);
        std::vector<unsigned int> points, views;
        collect(n, records, points, views);
        for (int i = 1; i <= n; ++i) raise_check(ANN_CLINE_validate_linear_points(0, i, points.data(), views.data()));
        int kind = CLINE_LINEAR;
        k2571a_(&kind, &n, points.data(), views.data());
        write_result(kind, result);
    });
}

// Mode 1: about the centre object's position; mode 2: the centre of the
// circle through the first three points.
int build_circular(int kind, int mode, int n, const annotation_assoc* records, const annotation_assoc* center,
                   tag* result) {
    return builder([&] {
        const EntityFileScope file;
        start_entity_file(kind);
        std::vector<unsigned int> points, views;
        collect(n, records, points, views);
        double position[3] = {};
        if (mode == 1) {
            position_of(*center, position, KX_DRF_ERR_CENTER_POINT_REQUIRES_ARC,
                        "The center point requires an arc or point.");
            for (int i = 1; i <= n; ++i) {
                int code = 0;
                k2575v_(&i, points.data(), views.data(), position, &code);
                raise_check(code);
            }
        } else {
            for (int i = 1; i <= n; ++i) {
                int code = 0;
                k2575w_(&i, points.data(), views.data(), position, &code);
                raise_check(code);
            }
        }
        int written = kind;
        k2575a_(&written, &n, points.data(), views.data(), position);
        write_result(written, result);
    });
}

// Mode 1: an offset distance; mode 2: the offset object's position; mode
// 0: the symmetrical centerline.
int build_offcyl_or_sym(int kind, int mode, const annotation_assoc& first, const annotation_assoc& second,
                        const annotation_assoc* offset_object, double distance, tag* result) {
    return builder([&] {
        const EntityFileScope file;
        start_entity_file(kind);
        const annotation_assoc records[2] = {first, second};
        std::vector<unsigned int> points, views;
        collect(2, records, points, views);
        double position[3] = {};
        if (mode == 2)
            position_of(*offset_object, position, KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES,
                        "The offset center point requires an arc or point.");
        int written = kind;
        ANN_CLINE_create_offset_cyl_or_sym_cline(&written, points.data(), views.data(), mode, position,
                                                 mode == 1 ? distance : 0.0);
        write_result(written, result);
    });
}

// Raises into the creator's frame.
void build_offctrpt(int form, const annotation_assoc& arc, const annotation_assoc* point, double distance,
                    tag* result) {
    const EntityFileScope file;
    start_entity_file(CLINE_OFFSET_POINT);
    tag view = arc.object_view;
    validate_object_view_id(arc.object, &view);
    int type = 0, subtype = 0;
    type_of(arc.object, &type, &subtype);
    if (arc.object == NULL_TAG || !KX_DRF__is_valid_arc(arc.object, type))
        refuse(KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES_2, "The offset center point requires an arc.");
    double position[3] = {};
    if (form == kOffctrptFx || form == kOffctrptFy) {
        annotation_assoc in_view = *point;
        if (in_view.object_view == NULL_TAG) in_view.object_view = view;
        position_of(in_view, position, KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES,
                    "The offset center point requires an arc or point.");
        distance = 0;
    }
    if (form < kOffctrptFirst || form > kOffctrptFy)
        refuse(KX_DRF_ERR_CENTERLINE_DIMENSION_FORM_INVALID, "The centerline dimension form is invalid.");
    int kind = CLINE_OFFSET_POINT;
    ANN_CLINE_create_offset_cntrpt(&kind, arc.object, view, form - 12, position, distance);
    write_result(kind, result);
}

// The texts that name the failing step of each creator family.
struct Texts {
    const char* invalid;
    const char* cannot;
};

Texts texts_of(int form) {
    if (form == kLinear) return {"The linear centerline type is invalid.", "Cannot create a linear centerline."};
    const int kind = kind_of_form(form);
    if (kind == CLINE_FULL_CIRCLE || kind == CLINE_PART_CIRCLE)
        return {"The circular centerline type is invalid.", "Cannot create a circular centerline."};
    if (kind == CLINE_FULL_BOLT || kind == CLINE_PART_BOLT)
        return {"The bolt circle centerline type is invalid.", "Cannot create a circular centerline."};
    if (kind == CLINE_OFFSET_CYL)
        return {"The offset cylindrical centerline type is invalid.", "Cannot create a cylindrical centerline."};
    if (kind == CLINE_SYMMETRICAL)
        return {"The symmetrical centerline type is invalid.", "Cannot create a symmetrical centerline."};
    return {"The offset center point type is invalid.", "Cannot create an offset center point."};
}

// A creator: the initialisation check and the output checked before the
// undo mark; under it the validation, the records checked and the
// builder, each failure raised with the text of its step. *result is
// NULL_TAG again after any failure.
template <class Records, class Build>
int create(int form, int n, tag* result, int result_param, Records&& records_ok, Build&& build) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(result);
            return 0;
        }),
        [&] { return kx::check({{result, result_param}}); },
        [&] {
            const int st = under_mark(nullptr, [&] {
                return kx::frame(kx::no_check, [&] {
                    const Texts t = texts_of(form);
                    if (const int bad = check_cline_form(form, n, result)) refuse(bad, t.invalid);
                    if (!records_ok())
                        refuse(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER, "There is an invalid input parameter.");
                    if (const int failed = build()) refuse(failed, t.cannot);
                    return 0;
                });
            });
            if (st != 0) *result = NULL_TAG;
            return st;
        });
}

int create_listed(int form, int n, const annotation_assoc* objects, tag* result) {
    return create(
        form, n, result, 3, [&] { return objects != nullptr; },
        [&] {
            if (form == kLinear) return build_linear(n, objects, result);
            return build_circular(kind_of_form(form), 2, n, objects, nullptr, result);
        });
}

int create_about_center(int form, int n, const annotation_assoc* objects, const annotation_assoc* center,
                        tag* result) {
    return create(
        form, n, result, 4, [&] { return objects != nullptr && center != nullptr; },
        [&] { return build_circular(kind_of_form(form), 1, n, objects, center, result); });
}

int create_pair(int form, const annotation_assoc* first, const annotation_assoc* second,
                const annotation_assoc* offset_object, double distance, tag* result) {
    const int mode = form == kOffcylDistance ? 1 : form == kOffcylObject ? 2 : 0;
    return create(
        form, 2, result, mode == 0 ? 3 : 4,
        [&] {
            if (!first || !second) return false;
            if (mode == 2) return offset_object != nullptr;
            return mode != 1 || std::isfinite(distance);
        },
        [&] {
            return build_offcyl_or_sym(kind_of_form(form), mode, *first, *second, offset_object, distance, result);
        });
}

int create_offctrpt(int form, const annotation_assoc* arc, const annotation_assoc* point, double distance,
                    tag* result) {
    const bool from_point = form == kOffctrptFx || form == kOffctrptFy;
    return create(
        form, 1, result, 3,
        [&] {
            if (!arc) return false;
            return from_point ? point != nullptr : std::isfinite(distance);
        },
        [&] {
            build_offctrpt(form, *arc, point, distance, result);
            return 0;
        });
}

// ---- the query ----

int centerline_type(tag centerline, int subtype) {
    if (subtype == CLINE_OFFSET_POINT) {
        int offset_kind = 0;
        es2680_(&centerline, &offset_kind);
        return 12 + offset_kind;
    }
    if (subtype == CLINE_OFFSET_CYL) return 10;
    if (subtype == CLINE_SYMMETRICAL) return 12;
    return subtype - 12;  // 13 to 17: 1 to 5
}

// The info record and its arrays (with their segments, a run's points and
// the first arc's associations), freed unless handed on.
void give_back(void* block) {
    if (block) kx::release([block] { SM_free(block); });
}

struct HeldInfo {
    centerline_info* info = nullptr;
    HeldInfo() = default;
    HeldInfo(const HeldInfo&) = delete;
    HeldInfo& operator=(const HeldInfo&) = delete;
    ~HeldInfo() {
        if (!info) return;
        if (drf_line_subentity* lines = info->line_subentities) {
            for (int i = 0; i < info->num_line_subentities; ++i) {
                give_back(lines[i].segments);
                give_back(lines[i].points);
            }
            give_back(lines);
        }
        if (drf_arc_info* arcs = info->arcs) {
            for (int i = 0; i < info->num_arcs; ++i) give_back(arcs[i].segments);
            give_back(arcs[0].assoc_info);
            give_back(arcs);
        }
        give_back(info->assoc_info);
        give_back(info);
    }
};

int ask_centerline_info(tag centerline, int* type, double origin[3], centerline_info** info) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(type, info);
            if (origin) origin[0] = origin[1] = origin[2] = 0;
            return kx::check({{type, 2}, {origin, 3}, {info, 4}});
        },
        [&] {
            if (centerline == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
            int t = 0, subtype = 0;
            type_of(centerline, &t, &subtype);
            if (t != HOST_TYPE_NOTE) refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a drafting object.");
            if (subtype < CLINE_LINEAR || subtype > CLINE_SYMMETRICAL)
                refuse(KX_DRF_ERR_INPUT_TAG_NOT_CENTERLINE, "Input tag is not a centerline.");
            // The inquiries end their walk quietly at a host error; the
            // counts asked here first tell a walk cut short (no array where
            // there are blocks), which must not pass for a complete record.
            const int lines = ANN_ask_record_count(centerline, ANN_LINE_BLOCK);
            const int arcs = ANN_ask_record_count(centerline, ANN_ARC_BLOCK);
            const int assocs = ANN_ASSOC_ask_num_assoc(centerline);
            HeldInfo held;
            held.info = kx::alloc_zeroed<centerline_info>();
            centerline_info& r = *held.info;
            r.num_line_subentities = ask_line_subentity(centerline, &r.line_subentities);
            r.num_arcs = ask_arc_info(centerline, &r.arcs);
            r.num_assoc = ask_assoc_info(centerline, &r.assoc_info);
            const auto complete = [](int asked, int answered, const void* array) {
                return answered >= asked && (answered > 0) == (array != nullptr);
            };
            if (!complete(lines, r.num_line_subentities, r.line_subentities) ||
                !complete(arcs, r.num_arcs, r.arcs) || !complete(assocs, r.num_assoc, r.assoc_info))
                refuse(KX_DRF_ERR_UNKNOWN_ERROR_HAS_OCCURRED, "The centerline's blocks cannot be read.");
            double o[3] = {};
            ANNOT_ask_origin(centerline, o);
            const int answered = centerline_type(centerline, subtype);
            std::memcpy(origin, o, sizeof o);
            *type = answered;
            *info = std::exchange(held.info, nullptr);
            return 0;
        });
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_linear_cline(int num_objects, const annotation_assoc* objects, tag* centerline) {
    return kd::create_listed(kd::kLinear, num_objects, objects, centerline);
}

KXAPI int KX_DRF_create_cpt_cline_fcir(int num_objects, const annotation_assoc* objects,
                                       const annotation_assoc* center, tag* centerline) {
    return kd::create_about_center(2, num_objects, objects, center, centerline);
}

KXAPI int KX_DRF_create_cpt_cline_pcir(int num_objects, const annotation_assoc* objects,
                                       const annotation_assoc* center, tag* centerline) {
    return kd::create_about_center(3, num_objects, objects, center, centerline);
}

KXAPI int KX_DRF_create_cpt_cline_fbolt(int num_objects, const annotation_assoc* objects,
                                        const annotation_assoc* center, tag* centerline) {
    return kd::create_about_center(4, num_objects, objects, center, centerline);
}

KXAPI int KX_DRF_create_cpt_cline_pbolt(int num_objects, const annotation_assoc* objects,
                                        const annotation_assoc* center, tag* centerline) {
    return kd::create_about_center(5, num_objects, objects, center, centerline);
}

KXAPI int KX_DRF_create_3pt_cline_fcir(int num_objects, const annotation_assoc* objects, tag* centerline) {
    return kd::create_listed(6, num_objects, objects, centerline);
}

KXAPI int KX_DRF_create_3pt_cline_pcir(int num_objects, const annotation_assoc* objects, tag* centerline) {
    return kd::create_listed(7, num_objects, objects, centerline);
}

KXAPI int KX_DRF_create_3pt_cline_fbolt(int num_objects, const annotation_assoc* objects, tag* centerline) {
    return kd::create_listed(8, num_objects, objects, centerline);
}

KXAPI int KX_DRF_create_3pt_cline_pbolt(int num_objects, const annotation_assoc* objects, tag* centerline) {
    return kd::create_listed(9, num_objects, objects, centerline);
}

KXAPI int KX_DRF_create_offcyl_cline_off(const annotation_assoc* first, const annotation_assoc* second,
                                         double distance, tag* centerline) {
    return kd::create_pair(kd::kOffcylDistance, first, second, nullptr, distance, centerline);
}

KXAPI int KX_DRF_create_offcyl_cline_obj(const annotation_assoc* first, const annotation_assoc* second,
                                         const annotation_assoc* offset_object, tag* centerline) {
    return kd::create_pair(kd::kOffcylObject, first, second, offset_object, 0.0, centerline);
}

KXAPI int KX_DRF_create_sym_cline(const annotation_assoc* first, const annotation_assoc* second, tag* centerline) {
    return kd::create_pair(kd::kSymmetrical, first, second, nullptr, 0.0, centerline);
}

KXAPI int KX_DRF_create_offctrpt_nx(const annotation_assoc* arc, double distance, tag* centerline) {
    return kd::create_offctrpt(13, arc, nullptr, distance, centerline);
}

KXAPI int KX_DRF_create_offctrpt_cx(const annotation_assoc* arc, double distance, tag* centerline) {
    return kd::create_offctrpt(14, arc, nullptr, distance, centerline);
}

KXAPI int KX_DRF_create_offctrpt_fx(const annotation_assoc* arc, const annotation_assoc* point, tag* centerline) {
    return kd::create_offctrpt(kd::kOffctrptFx, arc, point, 0.0, centerline);
}

KXAPI int KX_DRF_create_offctrpt_ny(const annotation_assoc* arc, double distance, tag* centerline) {
    return kd::create_offctrpt(16, arc, nullptr, distance, centerline);
}

KXAPI int KX_DRF_create_offctrpt_cy(const annotation_assoc* arc, double distance, tag* centerline) {
    return kd::create_offctrpt(17, arc, nullptr, distance, centerline);
}

KXAPI int KX_DRF_create_offctrpt_fy(const annotation_assoc* arc, const annotation_assoc* point, tag* centerline) {
    return kd::create_offctrpt(kd::kOffctrptFy, arc, point, 0.0, centerline);
}

KXAPI int KX_DRF_ask_centerline_info(tag centerline, int* type, double origin[3], centerline_info** info) {
    return kd::ask_centerline_info(centerline, type, origin, info);
}

// The numbered helpers answer no status: a host error gives no point, or
// status 1 with the position untouched (it is acknowledged here).
KXAPI void kx554a_(const tag* object, tag* point) {
    if (!point) return;
    *point = NULL_TAG;
    if (!object) return;
    tag made = NULL_TAG;
    const int st = kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        made = kd::drafting_point(*object);
        return 0;
    });
    if (st == 0) *point = made;
}

KXAPI void kx554b_(const tag* object, double position[3], int* status) {
    if (!status) return;
    *status = 1;
    if (!object || !position) return;
    double at[3] = {};
    int answer = 1;
    const int st = kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        answer = kd::object_position(*object, at);
        return 0;
    });
    if (st != 0 || answer != 0) return;
    std::memcpy(position, at, sizeof at);
    *status = 0;
}

}  // extern "C"

// Weld symbols and their seams: the caller's weld record and its two-way
// conversion to the host's weld attributes, creation, edit and inquiry of a
// weld symbol, the top and side seams marked on one, and the boundary count
// of a crosshatch or area fill.
//
// None of them sets an undo mark. The seam creators check in order and keep
// the first failure: creation is skipped then, but the record is still
// converted and every block made is freed; the point a side seam is made
// with is deleted again when the seam is not made. A null weld record
// answers the code of its parameter's position (1105005 for the edit,
// 1105013 for the creation and the side seam, 1105014 for the top seam),
// after the tag checks of the seams; an origin or a side seam's reference
// point that is missing or not finite the code of its position (1105005,
// 1105007).
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_ask_drf_aid.h"
#include "libkxapi/annotation/kx_drf_hatch.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_point_along.h"

#include "host/apps/annotation/welds.h"
#include "host/base/services/memory.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

// The host keeps the size with this scale.
constexpr double kSizeScale = 1.0;
// The tolerance of the point along a seam's curve (for an edge).
constexpr double kCurveTolerance = 0.001;
constexpr int kEdgeSubtype = 3;

void copy_text(char* to, const char* from, std::size_t size) {
    const std::size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The caller's record as host attributes: kinds one up, the size with its
// scale; the reserved word stays behind.
void to_host(const weld_symbol_data& d, WELD_attributes_t& a) {
    a = WELD_attributes_t{};
    for (int s = 0; s < 2; ++s) {
        const weld_side_data& from = d.sides[s];
        WELD_side_t& to = a.sides[s];
        for (int i = 0; i < 3; ++i) to.codes[i] = from.codes[i];
        to.kind = from.kind + 1;
        for (int i = 0; i < WELD_TEXTS; ++i) copy_text(to.texts[i], from.texts[i], WELD_TEXT_SIZE);
    }
    a.values[0] = d.values[0], a.values[1] = d.values[1];
    a.symbol_flag = d.symbol_flag;
    a.more_values[0] = d.more_values[0], a.more_values[1] = d.more_values[1];
    a.value = d.value;
    copy_text(a.label_text, d.label_text, WELD_LABEL_TEXT_SIZE);
    a.label_value = d.label_value;
    a.size = d.size;
    a.scale = kSizeScale;
}

// Back: kinds one down, the size over its scale, the label value 0.
void from_host(const WELD_attributes_t& a, weld_symbol_data& d) {
    d = weld_symbol_data{};
    for (int s = 0; s < 2; ++s) {
        const WELD_side_t& from = a.sides[s];
        weld_side_data& to = d.sides[s];
        for (int i = 0; i < 3; ++i) to.codes[i] = from.codes[i];
        to.kind = from.kind - 1;
        for (int i = 0; i < KX_DRF_WELD_TEXTS; ++i) copy_text(to.texts[i], from.texts[i], KX_DRF_LINE_SIZE);
    }
    d.values[0] = a.values[0], d.values[1] = a.values[1];
    d.symbol_flag = a.symbol_flag;
    d.more_values[0] = a.more_values[0], d.more_values[1] = a.more_values[1];
    d.value = a.value;
    copy_text(d.label_text, a.label_text, KX_DRF_WELD_LABEL_SIZE);
    d.size = a.scale != 0 ? a.size / a.scale : a.size;
}

// The label data's orientation of the global leader orientation.
int orientation_of(int global) {
    switch (global) {
        case 2: return 1;
        case 5: return 2;
        default: return 0;
    }
}

bool finite3(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

void regenerate(tag object) {
    if (object != NULL_TAG) DSS_REGEN_regen_object(object);
}

bool is_curve(int type, int subtype) {
    return type == HOST_TYPE_LINE || type == HOST_TYPE_ARC || type == HOST_TYPE_CONIC || type == HOST_TYPE_SPLINE ||
           subtype == kEdgeSubtype;
}

bool is_kind(tag object, bool point_too) {
    if (object == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return is_curve(type, subtype) || (point_too && type == HOST_TYPE_POINT);
}

// The checks the two seam creators share.
int seam_tags(tag symbol, tag seam) {
    if (symbol == NULL_TAG) return KX_DRF_ERR_INPUT_TAG_NULL;
    if (seam == NULL_TAG) return KX_ERR_BAD_PARAM_2;
    return 0;
}

constexpr int kNotSeamObject = KX_DRF_ERR_ONE_OBJECTS_SPECIFIED_ASSORTED;

// The scalar and the point a side seam is made with: deleted again when the
// seam is not made, so that a failed call leaves no point behind.
struct SmartPoint {
    tag scalar = NULL_TAG, point = NULL_TAG;
    bool kept = false;
    SmartPoint() = default;
    SmartPoint(const SmartPoint&) = delete;
    SmartPoint& operator=(const SmartPoint&) = delete;
    ~SmartPoint() {
        if (kept) return;
        // The point is an entity point: it goes through a delete list.
        if (point != NULL_TAG) kx::release([p = point] {
            LM_open_list_for_delete();
            UPDATE_log_entity_to_delete(p);
            UPDATE_do_update();
        });
        if (scalar != NULL_TAG) kx::release([s = scalar] { CSO_delete_object(s); });
    }
};

}  // namespace

int create_weld_symbol(int reference, const double origin[3], const annotation_assoc* object, int attachment,
                       const weld_symbol_data* data, tag* symbol) {
    return kx::frame(
        [&] {
            kx::clear(symbol);
            if (!object) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL);
            if (int st = kx::check({{origin, 2}, {data, 5}, {symbol, 6}})) return st;
            return finite3(origin) ? 0 : kx::param(2);
        },
        [&] {
            WELD_attributes_t a;
            to_host(*data, a);
            WELD_label_data_t l{};
            int global = 0;
            ANN_GBL_ask_leader_orientation(&global);
            l.leader_orientation = orientation_of(global);
            l.leader = 1;
            if (attachment == 2) l.free_leader = 1;
            else l.object = object->object, l.view = object->object_view;
            for (int i = 0; i < 3; ++i) l.origin[i] = origin[i];
            l.leader_point[0] = object->drawing_position[0], l.leader_point[1] = object->drawing_position[1];
            l.symbol_flag = data->symbol_flag != 0 ? 1 : 0;
            WELD_SYM_get_ref_point(l.free_leader, object->object_view, reference, &a);
            tag made = NULL_TAG;
            WELD_SYM_create_weld_symbol(WELD_CREATE_MODE, reference, &l, &a, &made);
            *symbol = made;
            if (made != NULL_TAG) {
                ES_write_blank_status(made, 0);
                regenerate(made);
            }
            return 0;
        });
}

int edit_weld_symbol(tag symbol, const weld_symbol_data* data) {
    return kx::frame(
        [&] {
            if (symbol == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_TAG_NULL);
            return kx::check({{data, 2}});
        },
        [&] {
            WELD_attributes_t a;
            to_host(*data, a);
            WELD_SYM_edit_weld_symbol(symbol, &a);
            regenerate(symbol);
            return 0;
        });
}

int ask_weld_symbol(tag symbol, double origin[3], label_info** info, weld_symbol_data* data) {
    if (info) *info = nullptr;
    return kx::frame(
        [&] {
            if (symbol == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_TAG_NULL);
            if (int st = kx::check({{origin, 2}, {info, 3}, {data, 4}})) return st;
            *data = weld_symbol_data{};
            return 0;
        },
        [&] {
            if (int st = ask_label_info(symbol, origin, info)) return st;
            // The record goes back when the attributes cannot be read.
            struct Taken {
                label_info** info;
                bool handed = false;
                ~Taken() {
                    if (!handed) free_label(info);
                }
            } taken{info};
            WELD_attributes_t a{};
            WELD_SYM_read_attributes(symbol, &a);
            from_host(a, *data);
            taken.handed = true;
            return 0;
        });
}

int create_top_seam(tag symbol, tag seam, int count, const tag* objects, unsigned char top_flag,
                    const weld_symbol_data* data) {
    return kx::frame([&] {
        int st = seam_tags(symbol, seam);
        if (st == 0 && (count < 0 || (count > 0 && !objects))) st = kx::param(count < 0 ? 3 : 4);
        for (int i = 0; st == 0 && i < count; ++i)
            if (!is_kind(objects[i], true)) st = kNotSeamObject;
        if (!data) return st != 0 ? st : kx::param(6);
        WELD_attributes_t a;
        to_host(*data, a);
        const int n = count > 0 && objects ? count : 0;
        kx::host_ptr<tag> copy(n > 0 ? static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag)))
                                     : nullptr);
        if (n > 0) std::memcpy(copy.get(), objects, static_cast<std::size_t>(n) * sizeof(tag));
        a.n_seam_objects = n;
        a.seam_objects = copy.get();
        a.seam_entity = seam;
        a.top_flag = top_flag;
        a.marker = WELD_SEAM_MARKER;
        if (st == 0) {
            WELD_SYM_create_top_seam(symbol, &a);
            regenerate(symbol);
        }
        return st;
    });
}

int create_side_seam(tag symbol, tag seam, tag curve, const double reference[3], const weld_symbol_data* data) {
    return kx::frame([&] {
        int st = seam_tags(symbol, seam);
        if (st == 0 && !is_kind(curve, false)) st = kNotSeamObject;
        if (st == 0 && (!reference || !finite3(reference))) st = kx::param(4);
        if (!data) return st != 0 ? st : kx::param(5);
        WELD_attributes_t a;
        to_host(*data, a);
        kx::host_ptr<tag> block(static_cast<tag*>(SM_alloc(3 * sizeof(tag))));
        block.get()[0] = curve, block.get()[1] = NULL_TAG, block.get()[2] = NULL_TAG;
        SmartPoint made;
        if (st == 0) {
            const tag on = OCC_is_occurrence(curve) ? OCC_ask_prototype_of_occ(curve) : curve;
            double parameter = 0;
            st = kx::modl::ask_point_along_curve(reference, on, 0, 1, kCurveTolerance, &parameter);
            if (st == 0) {
                const tag part = CONTEXT_ask_work_part();
                made.scalar = SCALAR_create_double(part, 0, parameter, 0);
                made.point = POINT_create_on_curve(part, 0, on, made.scalar);
                block.get()[1] = made.point;
            }
        }
        a.seam_kind = WELD_SEAM_SIDE;
        a.seam_entity = seam;
        a.seam_curve = block.get();
        a.marker = WELD_SEAM_MARKER;
        if (st == 0) {
            WELD_SYM_create_side_seam(symbol, &a);
            made.kept = true;
            regenerate(symbol);
        }
        return st;
    });
}

}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_weld_symbol(int reference, const double origin[3], const annotation_assoc* object,
                                    int attachment, const weld_symbol_data* data, tag* weld_symbol) {
    return kd::create_weld_symbol(reference, origin, object, attachment, data, weld_symbol);
}

KXAPI int KX_DRF_edit_weld_symbol(tag weld_symbol, const weld_symbol_data* data) {
    return kd::edit_weld_symbol(weld_symbol, data);
}

KXAPI int KX_DRF_ask_weld_symbol(tag weld_symbol, double origin[3], label_info** info, weld_symbol_data* data) {
    return kd::ask_weld_symbol(weld_symbol, origin, info, data);
}

KXAPI int KX_DRF_create_top_seam(tag weld_symbol, tag seam, int count, const tag* objects, unsigned char top_flag,
                                 const weld_symbol_data* data) {
    return kd::create_top_seam(weld_symbol, seam, count, objects, top_flag, data);
}

KXAPI int KX_DRF_create_side_seam(tag weld_symbol, tag seam, tag curve, const double reference[3],
                                  const weld_symbol_data* data) {
    return kd::create_side_seam(weld_symbol, seam, curve, reference, data);
}

KXAPI int KX_DRF_cnt_bndry(tag annotation, int* count) { return kd::count_boundaries(annotation, count); }

}  // extern "C"

// Reading a dimension back: its texts, lines, arcs and arrows in one
// record, a folded radius's fold, an ordinate origin and the dogleg of a
// radial dimension; and the releases of the dimension and centerline
// records.
//
// An inquiry hands its record out whole or not at all: the record is held
// while it is filled and given back, with everything it points to, when
// the work fails. The block walks of the drafting internals end quietly at
// a host error; the counts asked before them tell a walk that was cut
// short, which fails the inquiry instead of passing for a complete record.
//
// The releases take the address of the caller's pointer: a null address or
// a null record is nothing to free (0), and the caller's pointer is
// cleared. Every block is freed through kx::release, so that one free that
// fails leaves no other block behind; its code is the status.
#include "libkxapi/annotation/kx_drf_ask_dimension.h"

#include <cstring>
#include <utility>

#include "kx_codes.h"
#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_ask_drf_aid.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_readback.h"
#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/annotation/text_readback.h"
#include "host/base/services/memory.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_ask_dimension";
constexpr int kArrowBlocks = 4;  // es2682_'s kind of arrows

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

void give_back(void* block) {
    if (block) kx::release([block] { SM_free(block); });
}

// Answers the status of the texts' release (under a frame of its own);
// the other blocks go through kx::release.
int release_dimension(dimension_info* d) {
    if (!d) return 0;
    const int texts = free_text(d->num_text, &d->text_info);
    if (drf_dim_line_info* l = std::exchange(d->dim_line_info, nullptr)) {
        free_line_info(d->num_lines, &l->line_subentities);
        give_back(l->assoc_info);
        give_back(l);
    }
    if (d->arc_info) {
        give_back(d->arc_info[0].assoc_info);
        free_arc_info(d->num_arcs, &d->arc_info);
    }
    give_back(d->arrow_info);
    give_back(d);
    return texts;
}

int release_centerline(centerline_info* c) {
    if (!c) return 0;
    free_line_info(c->num_line_subentities, &c->line_subentities);
    // The first arc block carries the centerline's associations once more,
    // in an array of its own.
    if (c->arcs) give_back(c->arcs[0].assoc_info);
    free_arc_info(c->num_arcs, &c->arcs);
    give_back(c->assoc_info);
    give_back(c);
    return 0;
}

// A dimension_info being filled: given back whole unless handed on.
struct HeldDimension {
    dimension_info* d = nullptr;
    HeldDimension() = default;
    HeldDimension(const HeldDimension&) = delete;
    HeldDimension& operator=(const HeldDimension&) = delete;
    ~HeldDimension() { (void)release_dimension(d); }
};

// Whether a walk that answered `answered` records in `array` read all of
// the `asked` blocks the host counted before it.
bool complete(int asked, int answered, const void* array) {
    return answered >= asked && (answered > 0) == (array != nullptr);
}

[[noreturn]] void cut_short() {
    refuse(KX_DRF_ERR_UNKNOWN_ERROR_HAS_OCCURRED, "The dimension's blocks cannot be read.");
}

// The arc blocks are read for the angular, arc, radial and concentric
// kinds and the folded radius.
bool has_arcs(int subtype) {
    return (subtype >= DIM_SUBTYPE_ANGULAR_MINOR && subtype <= DIM_SUBTYPE_CONCENTRIC) ||
           subtype == DIM_SUBTYPE_FOLDED_RADIUS;
}

// A dimension of the subtype wanted: another type is refused with
// 1175008, another subtype with the inquiry's own code.
void need_dimension(tag object, int want, int not_wanted, const char* text) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    if (type != HOST_TYPE_DIMENSION) refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a drawing object.");
    if (subtype != want) refuse(not_wanted, text);
}

int ask_dim_info(tag dimension, int* subtype, double origin[3], dimension_info** info) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(subtype, info);
            if (dimension == NULL_TAG) return int{KX_DRF_ERR_INPUT_TAG_NULL};
            return kx::check({{subtype, 2}, {origin, 3}, {info, 4}});
        },
        [&] {
            int type = 0;
            RM_ask_entity_type_and_subtype(dimension, &type, subtype);
            if (type == HOST_TYPE_NOTE) refuse(KX_DRF_ERR_INPUT_TAG_NOT_DIMENSION, "Input tag is not a dimension.");
            if (type != HOST_TYPE_DIMENSION)
                refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a drawing object.");
            HeldDimension held;
            held.d = kx::alloc_zeroed<dimension_info>();
            dimension_info& d = *held.d;
            double o[3] = {0, 0, 0};
            ANN_ask_origin(dimension, o);
            if (const int st = ask_draft_aid_text_info(dimension, &d.num_text, &d.text_info)) return st;
            const int lines = ANN_ask_record_count(dimension, ANN_LINE_BLOCK);
            const int assocs = ANN_ASSOC_ask_num_assoc(dimension);
            d.num_lines = ask_dim_line_info(dimension, &d.dim_line_info);
            const drf_dim_line_info* l = d.dim_line_info;
            if (!l || !complete(lines, d.num_lines, l->line_subentities) ||
                !complete(assocs, l->num_assoc, l->assoc_info))
                cut_short();
            int arrows = 0;
            es2682_(&dimension, &kArrowBlocks, &arrows);
            if (arrows > 0) {
                if (const int st = ask_arrow_info(dimension, arrows, &d.arrow_info)) return st;
                if (!d.arrow_info) cut_short();
                d.num_arrows = arrows;
            }
            if (has_arcs(*subtype)) {
                const int arcs = ANN_ask_record_count(dimension, ANN_ARC_BLOCK);
                d.num_arcs = ask_arc_info(dimension, &d.arc_info);
                if (!complete(arcs, d.num_arcs, d.arc_info)) cut_short();
            }
            std::memcpy(origin, o, sizeof o);
            *info = std::exchange(held.d, nullptr);
            return 0;
        });
}

int ask_folded_radius_info(tag dimension, folded_radius_info* info) {
    return kx::frame(
        kx::no_check,
        [&] {
            return kx::check({{info, 2}});
        },
        [&] {
            if (dimension == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
            need_dimension(dimension, DIM_SUBTYPE_FOLDED_RADIUS, KX_DRF_ERR_INPUT_TAG_NOT_FOLDED,
                           "Input tag is not a folded radius dimension.");
            folded_radius_info r{};
            ANN_ask_origin(dimension, r.text_origin);
            DIM_FRAD_ask_folded_offset(dimension, r.fold_location);
            DIM_FRAD_ask_folded_angle(dimension, &r.fold_angle);
            *info = r;
            return 0;
        });
}

int ask_ordorigin_info(tag origin, ordorigin_info* info, int* num_assoc, drf_assoc_info** assoc_info) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(num_assoc, assoc_info);
            return kx::check({{info, 2}, {num_assoc, 3}, {assoc_info, 4}});
        },
        [&] {
            if (origin == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
            need_dimension(origin, ORD_SUBTYPE_ORIGIN, KX_DRF_ERR_INPUT_TAG_NOT_ORDINATE,
                           "Input tag is not an ordinate origin.");
            int values[ORD_ORIGIN_VALUES] = {0, 0, 0, 0};
            es2618_(&origin, values);
            ordorigin_info r{};
            r.origin_kind = values[0];
            r.display_kind = values[1] - 1;
            r.values[0] = values[2];
            r.values[1] = values[3];
            if (values[1] == 4) {
                char name[KX_DRF_LINE_SIZE] = {};
                int length = 0, named = 0;
                ES_read_entity_name(origin, name, &length, &named);
                if (length > 0) std::memcpy(r.origin_name, name, static_cast<std::size_t>(length));
            }
            const int asked = ANN_ASSOC_ask_num_assoc(origin);
            drf_assoc_info* assocs = nullptr;
            const int n = ask_assoc_info(origin, &assocs);
            kx::host_ptr<drf_assoc_info> held(assocs);
            if (!complete(asked, n, assocs)) cut_short();
            *info = r;
            *num_assoc = n;
            *assoc_info = held.release();
            return 0;
        });
}

int ask_dogleg_info(tag dimension, dogleg_info* info) {
    return kx::frame(
        kx::no_check,
        [&] {
            if (dimension == NULL_TAG) return int{KX_DRF_ERR_INPUT_TAG_NULL};
            return kx::check({{info, 2}});
        },
        [&] {
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(dimension, &type, &subtype);
            if (type != HOST_TYPE_DIMENSION ||
                (subtype != DIM_SUBTYPE_RADIUS_DOGLEG && subtype != DIM_SUBTYPE_DIAMETER_DOGLEG))
                return 0;
            dogleg_info r{};
            es2614_(&dimension, &r.dogleg, &r.values[0], &r.values[1]);
            *info = r;
            return 0;
        });
}

template <class T, class Release>
int free_record(T** info, Release release) {
    return kx::frame(kx::no_check, [&] { return info ? release(std::exchange(*info, nullptr)) : 0; });
}

}  // namespace

void free_line_info(int count, drf_line_subentity** lines) {
    drf_line_subentity* l = lines ? std::exchange(*lines, nullptr) : nullptr;
    if (!l) return;
    for (int i = 0; i < count; ++i) {
        give_back(l[i].segments);
        give_back(l[i].points);
    }
    give_back(l);
}

void free_arc_info(int count, drf_arc_info** arcs) {
    drf_arc_info* a = arcs ? std::exchange(*arcs, nullptr) : nullptr;
    if (!a) return;
    for (int i = 0; i < count; ++i) give_back(a[i].segments);
    give_back(a);
}

}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_dim_info(tag dimension, int* subtype, double origin[3], dimension_info** info) {
    return kd::ask_dim_info(dimension, subtype, origin, info);
}

KXAPI int KX_DRF_ask_folded_radius_info(tag dimension, folded_radius_info* info) {
    return kd::ask_folded_radius_info(dimension, info);
}

KXAPI int KX_DRF_ask_ordorigin_info(tag origin, ordorigin_info* info, int* num_assoc, drf_assoc_info** assoc_info) {
    return kd::ask_ordorigin_info(origin, info, num_assoc, assoc_info);
}

KXAPI int KX_DRF_ask_dogleg_info(tag dimension, dogleg_info* info) { return kd::ask_dogleg_info(dimension, info); }

KXAPI int KX_DRF_free_dimension(dimension_info** info) { return kd::free_record(info, kd::release_dimension); }

KXAPI int KX_DRF_free_centerline(centerline_info** info) { return kd::free_record(info, kd::release_centerline); }

}  // extern "C"

// Manufacturing boundaries of operations and geometry groups: appending
// them from a planar face or from curves, listing, deleting and reading
// them, and the application data of boundaries and items.
//
// The host's manufacturing library keeps the boundaries
// (host/apps/machining/cam_geometry.h); the records are the host's, laid out
// as the assertions below hold them. This layer checks the owning object
// (the CAM tag check, then the host's test of the object and kind), checks
// the application data with the host's tests before anything is changed,
// and maps the host's answers to status codes.
#include <cstddef>
#include <type_traits>

#include "host/apps/machining/cam_geometry.h"
#include "kx_cambnd.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

#define KX_CAMBND_SAME_OFFSET(ours, theirs, field) \
    static_assert(offsetof(ours, field) == offsetof(theirs, field), #field)
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, has_stock);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, stock);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, has_tool_position);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, tool_position);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, has_tolerances);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, intol);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_app_data_t, BND_app_data_t, outtol);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, material_side);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, plane_type);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, origin);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, normal);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, tool_position);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, stock);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, ignore_islands);
KX_CAMBND_SAME_OFFSET(KX_CAMBND_boundary_data_t, BND_boundary_data_t, app_data);
#undef KX_CAMBND_SAME_OFFSET
static_assert(sizeof(KX_CAMBND_app_data_t) == sizeof(BND_app_data_t));
static_assert(sizeof(KX_CAMBND_boundary_data_t) == sizeof(BND_boundary_data_t));
static_assert(std::is_same_v<tag, unsigned int>, "entities go to the host as its tags");
static_assert(KX_CAMBND_MATERIAL_INSIDE == BND_MATERIAL_INSIDE && KX_CAMBND_MATERIAL_OUTSIDE == BND_MATERIAL_OUTSIDE);
static_assert(KX_CAMBND_PLANE_OWN == BND_PLANE_OWN && KX_CAMBND_PLANE_USER == BND_PLANE_USER);
static_assert(KX_CAMBND_TOOL_ON == BND_TOOL_ON && KX_CAMBND_TOOL_TANGENT == BND_TOOL_TANGENT &&
              KX_CAMBND_TOOL_PAST == BND_TOOL_PAST);

}  // namespace

namespace kx::cam {
namespace {

constexpr const char* kBndModule = "kx_cambnd";
constexpr int kBndBadEntity = KX_CAM_ERR_INPUT_HAS_INVALID_ENTITY;       // 1345025
constexpr int kBndBadAppData = KX_CAM_ERR_APPLICATION_DATA_HAS_INVALID;  // 1345026

const BND_app_data_t* bnd_host(const KX_CAMBND_app_data_t* data) {
    return reinterpret_cast<const BND_app_data_t*>(data);
}
const BND_boundary_data_t* bnd_host(const KX_CAMBND_boundary_data_t* data) {
    return reinterpret_cast<const BND_boundary_data_t*>(data);
}

// The work on an owning object of boundaries: the CAM tag check (1345006
// raised), then the host's test that the object carries boundaries of the
// kind (1345005, not raised); work(object) gives the status.
template <class Work>
int with_bnd_owner(tag object, int kind, int line, Work work) {
    check_tag(object, kBndModule, line);
    void* o = TAG_ask_pointer_of_tag(object);
    if (!BND_is_valid_object_and_type(o, kind)) return kWrongKind;
    return work(o);
}

// An edit under the function's undo mark. A host error rolls the model
// back to the mark; a status of the edit's own (a refused kind, entity or
// application data, found before anything was changed) deletes the mark
// without rolling back.
template <class Edit>
int bnd_marked(const char* name, Edit edit) {
    int result = 0;
    const int st = undo_bracket(mark(name), [&] { result = edit(); });
    return st != 0 ? st : result;
}

// The item application data among the first `count` entries (nulls are
// none), each checked in order: 1345026 at the first refused.
int check_bnd_items(void* o, int kind, int count, KX_CAMBND_app_data_t* const item_data[]) {
    if (!item_data) return 0;
    for (int i = 0; i < count; ++i)
        if (item_data[i] && !BND_is_valid_item_app_data(o, kind, bnd_host(item_data[i]))) return kBndBadAppData;
    return 0;
}

// A host append's answer: 0, or 1345025 for an entity it refused.
int appended(int answer) { return answer != 0 ? kBndBadEntity : 0; }

// The application data read through `ask` into a copy of the host's, then
// written out.
template <class Ask>
int ask_bnd_app_data(KX_CAMBND_app_data_t* out, Ask ask) {
    BND_app_data_t data{};
    ask(&data);
    *out = *reinterpret_cast<const KX_CAMBND_app_data_t*>(&data);
    return 0;
}

// A list of handles the host answered (its block), handed out.
template <class Ask>
int hand_out_bnd_list(int* count, unsigned int** list, Ask ask) {
    int n = 0;
    unsigned int* block = nullptr;
    ask(&n, &block);
    *count = n;
    *list = block;
    return 0;
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

extern "C" {

KXAPI int KX_CAMBND_append_bnd_from_face(tag object, int kind, tag face, KX_CAMBND_boundary_data_t* boundary_data) {
    constexpr const char* name = "KX_CAMBND_append_bnd_from_face";
    return kx::frame(
        kc::full(name), kx::before_check([&] {
            return object == NULL_TAG || face == NULL_TAG ? kc::kBadInput : kc::required(boundary_data);
        }),
        [] { return 0; },
        [&] {
            return kc::bnd_marked(name, [&] {
                return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                    // Asked also when the boundary has no application data.
                    if (!BND_is_valid_boundary_app_data(o, kind, kc::bnd_host(boundary_data->app_data)))
                        return kc::kBndBadAppData;
                    return kc::appended(BND_append_bnd_from_face(o, kind, face, kc::bnd_host(boundary_data)));
                });
            });
        });
}

KXAPI int KX_CAMBND_append_bnd_from_curve(tag object, int kind, int count, tag curves[],
                                          KX_CAMBND_boundary_data_t* boundary_data, KX_CAMBND_app_data_t* item_data[]) {
    constexpr const char* name = "KX_CAMBND_append_bnd_from_curve";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(curves, boundary_data); }), [] { return 0; },
        [&] {
            return kc::bnd_marked(name, [&] {
                return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                    const KX_CAMBND_app_data_t* own = boundary_data->app_data;
                    if (own && !BND_is_valid_boundary_app_data(o, kind, kc::bnd_host(own))) return kc::kBndBadAppData;
                    if (int st = kc::check_bnd_items(o, kind, count, item_data)) return st;
                    return kc::appended(BND_append_bnd_from_curve(o, kind, count, curves, kc::bnd_host(boundary_data),
                                                                  reinterpret_cast<BND_app_data_t* const*>(item_data)));
                });
            });
        });
}

KXAPI int KX_CAMBND_delete_boundaries(tag object, int kind) {
    return kx::frame(
        kc::full("KX_CAMBND_delete_boundaries"), [] { return 0; },
        [&] {
            return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                BND_delete_boundaries(o, kind);
                return 0;
            });
        });
}

KXAPI int KX_CAMBND_ask_boundaries(tag object, int kind, int* count, unsigned int** boundaries) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_boundaries"), kx::before_check([&] { return kc::required(count, boundaries); }),
        [&] {
            kx::clear(count, boundaries);
            return 0;
        },
        [&] {
            return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                return kc::hand_out_bnd_list(
                    count, boundaries, [&](int* n, unsigned int** list) { BND_ask_boundaries(o, kind, n, list); });
            });
        });
}

KXAPI int KX_CAMBND_delete_boundary(tag object, int kind, unsigned int boundary) {
    return kx::frame(
        kc::full("KX_CAMBND_delete_boundary"), [] { return 0; },
        [&] {
            return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                BND_delete_boundary(o, kind, boundary);
                return 0;
            });
        });
}

KXAPI int KX_CAMBND_ask_boundary_data(unsigned int boundary, KX_CAMBND_boundary_data_t* boundary_data) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_boundary_data"), kx::before_check([&] { return kc::required(boundary_data); }),
        [&] {
            kx::clear(boundary_data);
            return 0;
        },
        [&] {
            BND_boundary_data_t data{};
            BND_ask_boundary_data(boundary, &data);
            *boundary_data = *reinterpret_cast<const KX_CAMBND_boundary_data_t*>(&data);
            return 0;
        });
}

KXAPI int KX_CAMBND_ask_boundary_app_data(unsigned int boundary, KX_CAMBND_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_boundary_app_data"), kx::before_check([&] { return kc::required(app_data); }),
        [&] {
            kx::clear(app_data);
            return 0;
        },
        [&] {
            return kc::ask_bnd_app_data(app_data,
                                        [&](BND_app_data_t* data) { BND_ask_boundary_app_data(boundary, data); });
        });
}

KXAPI int KX_CAMBND_set_boundary_app_data(tag object, int kind, unsigned int boundary, KX_CAMBND_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMBND_set_boundary_app_data"),
        kx::before_check([&] { return object == NULL_TAG || boundary == 0 ? kc::kBadInput : 0; }), [] { return 0; },
        [&] {
            return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                if (!BND_is_valid_boundary_app_data(o, kind, kc::bnd_host(app_data))) return kc::kBndBadAppData;
                BND_set_boundary_app_data(boundary, kc::bnd_host(app_data));
                return 0;
            });
        });
}

KXAPI int KX_CAMBND_ask_boundary_items(unsigned int boundary, int* count, unsigned int** items) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_boundary_items"), kx::before_check([&] { return kc::required(count, items); }),
        [&] {
            kx::clear(count, items);
            return 0;
        },
        [&] {
            return kc::hand_out_bnd_list(
                count, items, [&](int* n, unsigned int** list) { BND_ask_boundary_items(boundary, n, list); });
        });
}

KXAPI int KX_CAMBND_ask_item_entity(unsigned int item, tag* entity) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_item_entity"), kx::before_check([&] { return kc::required(entity); }),
        [&] {
            kx::clear(entity);
            return 0;
        },
        [&] {
            unsigned int answer = 0;
            BND_ask_item_entity(item, &answer);
            *entity = answer;
            return 0;
        });
}

KXAPI int KX_CAMBND_ask_item_app_data(unsigned int item, KX_CAMBND_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMBND_ask_item_app_data"), kx::before_check([&] { return kc::required(app_data); }),
        [&] {
            kx::clear(app_data);
            return 0;
        },
        [&] {
            return kc::ask_bnd_app_data(app_data, [&](BND_app_data_t* data) { BND_ask_item_app_data(item, data); });
        });
}

KXAPI int KX_CAMBND_set_item_app_data(tag object, int kind, unsigned int boundary, unsigned int item,
                                      KX_CAMBND_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMBND_set_item_app_data"),
        kx::before_check([&] { return object == NULL_TAG || boundary == 0 || item == 0 ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            return kc::with_bnd_owner(object, kind, __LINE__, [&](void* o) {
                if (!BND_is_valid_item_app_data(o, kind, kc::bnd_host(app_data))) return kc::kBndBadAppData;
                BND_set_item_app_data(item, kc::bnd_host(app_data));
                return 0;
            });
        });
}

}  // extern "C"

// Manufacturing geometry lists of operations and geometry groups:
// appending entities as items, listing, reading and deleting them, and the
// application data of items.
//
// The host's manufacturing library keeps the lists
// (host/apps/machining/cam_geometry.h); the item record is the host's, laid
// out as the assertions below hold it. This layer checks the owning object
// (the CAM tag check, then the host's test of the object and kind), checks
// the application data with the host's tests before anything is changed,
// and maps the host's answers to status codes.
#include <cstddef>

#include "host/apps/machining/cam_geometry.h"
#include "kx_camgeom.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

#define KX_CAMGEOM_SAME_OFFSET(field) \
    static_assert(offsetof(KX_CAMGEOM_app_data_t, field) == offsetof(CAMGEOM_app_data_t, field), #field)
KX_CAMGEOM_SAME_OFFSET(has_depth);
KX_CAMGEOM_SAME_OFFSET(depth);
#undef KX_CAMGEOM_SAME_OFFSET
static_assert(sizeof(KX_CAMGEOM_app_data_t) == sizeof(CAMGEOM_app_data_t));
static_assert(KX_CAM_GEOM_PART == CAM_GEOM_PART && KX_CAM_GEOM_BLANK == CAM_GEOM_BLANK &&
              KX_CAM_GEOM_CHECK == CAM_GEOM_CHECK && KX_CAM_GEOM_TRIM == CAM_GEOM_TRIM &&
              KX_CAM_GEOM_FLOOR == CAM_GEOM_FLOOR && KX_CAM_GEOM_HOLES == CAM_GEOM_HOLES);

}  // namespace

namespace kx::cam {
namespace {

constexpr const char* kGeomModule = "kx_camgeom";
constexpr int kGeomBadEntity = KX_CAM_ERR_INPUT_HAS_INVALID_ENTITY;       // 1345025
constexpr int kGeomBadAppData = KX_CAM_ERR_APPLICATION_DATA_HAS_INVALID;  // 1345026

const CAMGEOM_app_data_t* geom_host(const KX_CAMGEOM_app_data_t* data) {
    return reinterpret_cast<const CAMGEOM_app_data_t*>(data);
}

// The owning object after the CAM tag check (1345006 raised).
void* geom_tagged(tag object, int line) {
    check_tag(object, kGeomModule, line);
    return TAG_ask_pointer_of_tag(object);
}

// The work on an owning object of geometry lists: the tag check, then the
// host's test that the object carries geometry of the kind (1345005, not
// raised); work(object) gives the status.
template <class Work>
int with_geom_owner(tag object, int kind, int line, Work work) {
    void* o = geom_tagged(object, line);
    if (!CAMGEOM_is_valid_object_and_type(o, kind)) return kWrongKind;
    return work(o);
}

// An edit under the function's undo mark: a host error rolls back to the
// mark; a status of the edit's own (found before anything was changed)
// deletes the mark without rolling back.
template <class Edit>
int geom_marked(const char* name, Edit edit) {
    int result = 0;
    const int st = undo_bracket(mark(name), [&] { result = edit(); });
    return st != 0 ? st : result;
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

extern "C" {

KXAPI int KX_CAMGEOM_append_items(tag object, int kind, int count, tag entities[], KX_CAMGEOM_app_data_t* item_data[]) {
    constexpr const char* name = "KX_CAMGEOM_append_items";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(entities); }), [] { return 0; },
        [&] {
            return kc::geom_marked(name, [&] {
                return kc::with_geom_owner(object, kind, __LINE__, [&](void* o) {
                    // Each item's data in order; the first refused stops.
                    if (item_data)
                        for (int i = 0; i < count; ++i)
                            if (item_data[i] && !CAMGEOM_is_valid_item_app_data(o, kind, kc::geom_host(item_data[i])))
                                return kc::kGeomBadAppData;
                    const int answer = CAMGEOM_append_items(o, kind, count, entities,
                                                            reinterpret_cast<CAMGEOM_app_data_t* const*>(item_data));
                    return answer != 0 ? kc::kGeomBadEntity : 0;
                });
            });
        });
}

KXAPI int KX_CAMGEOM_ask_items(tag object, int kind, int* count, unsigned int** items) {
    return kx::frame(
        kc::full("KX_CAMGEOM_ask_items"), kx::before_check([&] { return kc::required(count, items); }),
        [&] {
            kx::clear(count, items);
            return 0;
        },
        [&] {
            return kc::with_geom_owner(object, kind, __LINE__, [&](void* o) {
                int n = 0;
                unsigned int* block = nullptr;
                CAMGEOM_ask_items(o, kind, &n, &block);
                *count = n;
                *items = block;
                return 0;
            });
        });
}

KXAPI int KX_CAMGEOM_delete_geometry(tag object, int kind) {
    constexpr const char* name = "KX_CAMGEOM_delete_geometry";
    return kx::frame(
        kc::full(name), [] { return 0; },
        [&] {
            return kc::geom_marked(name, [&] {
                return kc::with_geom_owner(object, kind, __LINE__, [&](void* o) {
                    CAMGEOM_delete_geometry(o, kind);
                    return 0;
                });
            });
        });
}

KXAPI int KX_CAMGEOM_ask_item_entity(unsigned int item, tag* entity) {
    return kx::frame(
        kc::full("KX_CAMGEOM_ask_item_entity"),
        kx::before_check([&] { return item == 0 ? kc::kBadInput : kc::required(entity); }),
        [&] {
            kx::clear(entity);
            return 0;
        },
        [&] {
            unsigned int answer = 0;
            CAMGEOM_ask_item_entity(item, &answer);
            *entity = answer;
            return 0;
        });
}

KXAPI int KX_CAMGEOM_ask_item_app_data(unsigned int item, KX_CAMGEOM_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMGEOM_ask_item_app_data"), kx::before_check([&] { return kc::required(app_data); }),
        [&] {
            kx::clear(app_data);
            return 0;
        },
        [&] {
            CAMGEOM_app_data_t data{};
            CAMGEOM_ask_item_app_data(item, &data);
            *app_data = *reinterpret_cast<const KX_CAMGEOM_app_data_t*>(&data);
            return 0;
        });
}

KXAPI int KX_CAMGEOM_set_item_app_data(tag object, int kind, unsigned int item, KX_CAMGEOM_app_data_t* app_data) {
    return kx::frame(
        kc::full("KX_CAMGEOM_set_item_app_data"), kx::before_check([&] { return item == 0 ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            return kc::with_geom_owner(object, kind, __LINE__, [&](void* o) {
                if (!CAMGEOM_is_valid_item_app_data(o, kind, kc::geom_host(app_data))) return kc::kGeomBadAppData;
                CAMGEOM_set_item_app_data(item, kc::geom_host(app_data));
                return 0;
            });
        });
}

// The host log knows this function by its older name.
KXAPI int KX_CAMGEOM_delete_item(tag object, int kind, unsigned int item) {
    return kx::frame(
        kc::full("KX_CAMGEOM_remove_item"), kx::before_check([&] { return item == 0 ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            // No kind test: the host refuses an item that is not of the
            // object's geometry of the kind.
            CAMGEOM_delete_geometry_item(kc::geom_tagged(object, __LINE__), kind, item);
            return 0;
        });
}

}  // extern "C"

// Where two objects meet, interference of a target with tool bodies, and
// rays through bodies.
#include <cstddef>
#include <cstring>

#include "kx_codes.h"
#include "kx_modl_int.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/modeling/geomq/geomq.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/interference.h"
#include "host/store/entities/entity_store.h"

// The host writes the caller's hit records as they are.
static_assert(sizeof(ray_hit_record) == sizeof(INT_ray_hit_t));
static_assert(offsetof(ray_hit_record, hit_normal) == offsetof(INT_ray_hit_t, normal));
static_assert(offsetof(ray_hit_record, hit_face) == offsetof(INT_ray_hit_t, face));
static_assert(offsetof(ray_hit_record, distance) == offsetof(INT_ray_hit_t, distance));

namespace {

constexpr const char* kModule = "kx_modl_int";
constexpr int kCommon = 2, kContact = 1;

// The record of one host result (a zeroed block); curves and objects
// have their display made again.
void fill(intersection_record* r, const INT_item_t& item) {
    r->type = item.type;
    if (item.type == INT_POINT) {
        std::memcpy(r->data.p.point, item.point, sizeof item.point);
        std::memcpy(r->data.p.point_values, item.values, sizeof item.values);
    } else if (item.type == INT_CURVE) {
        r->data.c.curve = item.object;
        std::memcpy(r->data.c.curve_values, item.values, sizeof item.values);
        gt600_(&item.object);
    } else if (item.type == INT_OBJECT) {
        r->data.object = item.object;
        gt600_(&item.object);
    }
}

int kernel_body(tag object) {
    const bool body = object != NULL_TAG && host::objects::is_alive(object) && ES_solid_is_a_body(object);
    const int entity = body ? ES_solid_ask_fermalith_tag(object) : 0;
    if (entity == 0) ERROR_raise(kModule, __LINE__, KX_MODL_ERR_NOT_A_BODY, "");
    return entity;
}

// The kernel's interference of one pair in the mode: how many entities it
// yielded (deleted at once).
int yielded(int mode, int first, int second) {
    int n = 0, ifail = 0;
    int* list = nullptr;
    pxintf(&mode, &first, &second, &n, &list, &ifail);
    kx::host_ptr<int> held(list);
    if (ifail != 0) ERROR_raise(kModule, __LINE__, KX_MODL_ERR_OPERATION_FAILED, "");
    for (int i = 0; i < n; ++i) ZQ_ENTITY_delete(list[i]);
    return n;
}

}  // namespace

KXAPI int KX_MODL_intersect_objects(tag first, tag second, double tolerance, int* num_intersections,
                                    intersection_record*** intersections) {
    // A failure after the records were made takes them back.
    auto take_back = [&] {
        if (!num_intersections || !intersections) return;
        if (*intersections) {
            for (int i = 0; i < *num_intersections; ++i)
                if ((*intersections)[i]) SM_free((*intersections)[i]);
            SM_free(*intersections);
        }
        *intersections = nullptr;
        *num_intersections = 0;
    };
    return kx::frame(
        kx::acknowledging,
        // The outputs given are cleared before the session is checked, a
        // missing one refused after it.
        kx::before_check([&] { return kx::clear(num_intersections, intersections), 0; }), kx::on_error(take_back),
        [&] {
            return kx::check({{first != NULL_TAG, 1}, {second != NULL_TAG, 2}, {num_intersections, 4},
                              {intersections, 5}});
        },
        [&] {
            const int st = kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&] {
                int count = 0;
                INT_item_t* items = nullptr;
                const int st = INT_object_object_no_reset_tol(first, second, tolerance, &count, &items);
                kx::host_ptr<INT_item_t> held(items);
                if (st != 0 || count == 0) return st;
                // Handed out as it is filled, so that a failure on the way
                // finds what to take back.
                auto** out = kx::alloc_array<intersection_record*>(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) out[i] = nullptr;
                *intersections = out;
                *num_intersections = count;
                for (int i = 0; i < count; ++i) {
                    out[i] = kx::alloc_zeroed<intersection_record>();
                    fill(out[i], items[i]);
                }
                return 0;
            });
            if (st != 0) take_back();
            return st;
        });
}

KXAPI int KX_MODL_check_interference(tag target, int num_tools, tag* tools, int* results) {
    return kx::frame(
        kx::acknowledging,
        // The target and the tools are tried as bodies once the mark is set.
        [&] { return kx::check({{num_tools >= 1, 2}, {tools, 3}, {results, 4}}); },
        [&] {
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&] {
                const int body = kernel_body(target);
                for (int i = 0; i < num_tools; ++i) kernel_body(tools[i]);
                for (int i = 0; i < num_tools; ++i) results[i] = KX_MODL_NO_INTERFERENCE;
                for (int i = 0; i < num_tools; ++i) {
                    const int tool = kernel_body(tools[i]);
                    int type = 0;
                    ZQ_BODY_ask_type(tool, &type);
                    const bool sheet = type == ZQ_BODY_SHEET;
                    if (yielded(kCommon, sheet ? tool : body, sheet ? body : tool) > 0)
                        results[i] = KX_MODL_INTERFERE;
                    else if (yielded(kContact, body, tool) > 0)
                        results[i] = KX_MODL_TOUCH;
                }
                return 0;
            });
        });
}

KXAPI int KX_MODL_trace_a_ray(int num_bodies, tag* bodies, double origin[3], double direction[3],
                              double transform[16], int num_desired, int* num_results, ray_hit_record** hits) {
    return kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        return INT_ray_body(num_bodies, bodies, origin, direction, transform, num_desired, num_results,
                            reinterpret_cast<INT_ray_hit_t**>(hits));
    });
}

// Explosions: alternative arrangements of an assembly's components for
// display, the views that show them, and the components a view hides.
#include <cmath>
#include <limits>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/explosion.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/assembly/sequence.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/mtx4_rigid.h"
#include "host/store/entities/entity_store.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kModule = "kx_assem";

// At a raised checking level an explosion must be a shadow part and a
// component a part occurrence of the tree; the library refuses anything
// else before the host is asked.
// The class is looked up only when the check runs: at level 0 the
// functions make no host call of their own for it.
void check_explosion(tag explosion) {
    if (kx::checking()) KX_CHECK_CLASS(explosion, OM_ask_class_of_name(ASSY_EXPLOSION_CLASS_NAME));
}

void check_component(tag component) {
    if (kx::checking() && !OCC_is_part_occ_of_tree(component))
        ERROR_raise(kModule, __LINE__, HOST_ERR_WRONG_CLASS, "Tag %u is not a part occurrence", component);
}

// The tolerance, and the rounding of a value near 1 (1.0000000001 is
// stored a few 1e-18 past 1 + 1e-10): a value at the tolerance passes.
constexpr double kRigidTolerance = 1e-10 + std::numeric_limits<double>::epsilon();

// A rigid motion: an orthonormal rotation block and a last row of
// (0, 0, 0, 1) within the tolerance.
bool explosion_transform_is_valid(const double transform[16]) {
    if (!MTX4_is_ortho_normal(transform)) return false;
    for (int k = 12; k < 15; ++k)
        if (std::fabs(transform[k]) > kRigidTolerance) return false;
    return !(std::fabs(transform[15] - 1.0) > kRigidTolerance);
}

struct HiddenWalk {
    unsigned int set;
    tag view;
};

int collect_erased_component(unsigned int part_occurrence, void* data) {
    const auto* walk = static_cast<const HiddenWalk*>(data);
    if (ES_VDE_is_component_erased(walk->view, part_occurrence)) OM_add_to_tag_set(walk->set, part_occurrence);
    return 1;
}

}  // namespace

extern "C" {

KXAPI int KX_ASSEM_create_explosion(tag part, const char* name, tag* explosion) {
    return kx::frame([&] { return kx::check({{name, 2}, {explosion, 3}}); },
                     [&] {
                         const tag made = ASSY_create_explosion(part, name);
                         if (made != NULL_TAG) *explosion = made;
                         return 0;
                     });
}

KXAPI int KX_ASSEM_delete_explosion(tag explosion) {
    // The views that show it, its shadows and the explosion go in one edit:
    // a failure part way takes the whole deletion back.
    return kx::frame([&] {
        return kx::edit_with_tail([&] {
            check_explosion(explosion);
            ASSY_delete_explosion(explosion);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_explode_component(tag explosion, tag component, const double transform[16]) {
    // The transform is checked through the host before anything else: under
    // the frame, so that an error of the check is the status.
    return kx::frame(
        kx::arm_first,
        [&] {
            if (!transform || !explosion_transform_is_valid(transform)) return kx::param(3);
            return 0;
        },
        [&] {
            check_explosion(explosion);
            check_component(component);
            ASSY_explode_component(explosion, component, transform);
            return 0;
        });
}

KXAPI int KX_ASSEM_revert_explode_comp(tag explosion, tag component) {
    return kx::frame([&] {
        check_explosion(explosion);
        check_component(component);
        ASSY_unexplode_comp_to_nominal(explosion, component);
        return 0;
    });
}

KXAPI int KX_ASSEM_unexplode_component(tag explosion, tag component) {
    return kx::frame([&] {
        check_explosion(explosion);
        check_component(component);
        ASSY_unexplode_component(explosion, component);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_explosion_vector(tag component, double vector[3]) {
    return kx::frame([&] { return kx::check({{vector, 2}}); },
                     [&] {
                         check_component(component);
                         ASSY_ask_explosion_vector(component, vector);
                         return 0;
                     });
}

KXAPI int KX_ASSEM_set_view_explosion(tag view, tag explosion) {
    return kx::frame(
        kx::arm_first,
        [&] {
            if (host::objects::is_alive(view) && SEQ_is_a_sequence_view(view)) return int{KX_SEQ_ERR_SEQUENCE_VIEW};
            return 0;
        },
        [&] {
            // No explosion shows the view unexploded.
            if (explosion != NULL_TAG) check_explosion(explosion);
            ES_SHADOW_set_shadow_for_view(explosion, view, 0);
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_view_explosion(tag view, tag* explosion) {
    return kx::frame([&] { return kx::check({{explosion, 2}}); },
                     [&] {
                         *explosion = ES_SHADOW_ask_shadow_for_view(view);
                         return 0;
                     });
}

KXAPI int KX_ASSEM_ask_exploded_object(tag explosion, tag object, tag* exploded_object) {
    return kx::frame([&] { return kx::check({{exploded_object, 3}}); },
                     [&] {
                         check_explosion(explosion);
                         // A shadow made on the way goes again when the call fails.
                         return kx::edit_with_tail([&] {
                             *exploded_object = OCC_ask_shadow_occurrence(explosion, object);
                             return 0;
                         });
                     });
}

KXAPI int KX_ASSEM_ask_comp_explosion(tag explosion, tag component, int* state, double transform[16]) {
    return kx::frame([&] { return kx::check({{state, 3}, {transform, 4}}); },
                     [&] { return kx::edit_with_tail([&] {
                         check_explosion(explosion);
                         check_component(component);
                         const tag shadow = OCC_ask_shadow_part_occ(explosion, component);
                         switch (ASSY_ask_explosion_status(shadow)) {
                             case 0: *state = 0; break;
                             case 1:
                                 *state = 1;
                                 if (!ASSY_ask_explosion_transform(shadow, transform))
                                     ERROR_internal("kx_assem", __LINE__, "disagreement over whether comp is exploded");
                                 break;
                             case 2: *state = 2; break;
                             default: ERROR_internal("kx_assem", __LINE__, "Invalid ASSY explosion status");
                         }
                         return 0;
                     }); });
}

KXAPI int KX_ASSEM_ask_comp_position(tag explosion, tag component, double transform[16]) {
    return kx::frame([&] { return kx::check({{transform, 3}}); },
                     [&] {
                         return kx::edit_with_tail([&] {
                             check_explosion(explosion);
                             check_component(component);
                             const tag shadow = OCC_ask_shadow_part_occ(explosion, component);
                             OCC_ask_transform_of_occurrence(shadow, transform);
                             return 0;
                         });
                     });
}

KXAPI int KX_ASSEM_copy_explosion(tag from_explosion, tag from_component, tag to_explosion, tag to_component) {
    return kx::frame([&] {
        check_explosion(from_explosion);
        check_component(from_component);
        check_explosion(to_explosion);
        check_component(to_component);
        ASSY_copy_explosion(from_explosion, from_component, to_explosion, to_component);
        return 0;
    });
}

KXAPI int KX_ASSEM_hide_component(tag component, tag view) {
    return kx::frame([&] {
        check_component(component);
        ES_VDE_erase_comp_in_view(view, component);
        return 0;
    });
}

KXAPI int KX_ASSEM_show_component(tag component, tag view) {
    return kx::frame([&] {
        check_component(component);
        ES_VDE_unerase_comp_in_view(view, component);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_hidden_comps(tag view, int* count, tag** components) {
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // The array goes again when the set's release failed after it.
            if (components && *components) {
                kx::release([&] { SM_free(*components); }, true);
                *components = nullptr;
            }
            if (count) *count = 0;
        }),
        [&] {
            kx::clear(count, components);
            return kx::check({{count, 2}, {components, 3}});
        },
        [&] {
            const tag part = PART_ask_part_of_object(view);
            const tag root = PART_ask_occ_part_of_part(part);
            HiddenWalk walk{OM_create_tag_set(), view};
            struct SetGone {
                unsigned int set;
                ~SetGone() {
                    kx::release([this] { OM_delete_tag_set(set); });
                }
            } gone{walk.set};
            if (root != NULL_TAG) OCC_apply_to_part_occ_tree(root, collect_erased_component, &walk);
            OM_flatten_tag_set(walk.set, count, components);
            return 0;
        });
}

}  // extern "C"

// Walking an assembly: occurrences, instances, part occurrences, where a
// part is used, transforms and the work occurrence.
//
// Most of these are light queries: no session check and no frame of their
// own; they answer NULL_TAG, 0 or false for a dead or foreign tag.
#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/assembly/old_components.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "libkxapi/assem/kx_assem_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/part/kx_part_util.h"

namespace kx::assem {

int normalise_transform(double transform[16]) {
    const double w = transform[15];
    if (!std::isfinite(w) || std::fabs(w) < 1e-10) return 1;
    transform[3] /= w;
    transform[7] /= w;
    transform[11] /= w;
    transform[15] = 1.0;
    return 0;
}

bool is_part(tag t) { return t != NULL_TAG && host::objects::is_alive(t) && OM_ask_class(t) == OM_CLASS_PART; }

}  // namespace kx::assem

namespace {

bool alive(tag t) { return t != NULL_TAG && host::objects::is_alive(t); }
using kx::assem::is_part;
bool is_occurrence(tag t) { return alive(t) && OCC_is_occurrence(t); }
bool is_part_occ(tag t) { return alive(t) && OCC_is_part_occurrence(t); }
bool is_instance(tag t) { return alive(t) && OCC_ask_parent_of_instance(t) != 0; }

int entity_type(tag t) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    return type;
}

// A host list handed to the caller as it stands (SM_alloc memory, which
// KX_free releases).
template <class Ask>
int host_list(tag** out, Ask ask) {
    int n = 0;
    unsigned int* list = nullptr;
    ask(&n, &list);
    // A null output declines the array: the count is still the answer.
    if (out)
        *out = list;
    else
        SM_free(list);
    return n;
}

// The process-wide position of the cycle over an old-style component.
int g_cycle_index = 0;

bool is_old_component(tag t) { return alive(t) && entity_type(t) == HOST_TYPE_COMPONENT; }

// The number of objects of a component: 1105004 for a tag that is neither
// a part occurrence nor an old-style component, before the count is
// looked at; 1105005 for a null count.
int count_objs(tag component, int* count) {
    const bool occ = is_part_occ(component);
    if (!occ && !is_old_component(component)) return KX_ERR_BAD_PARAM_1;
    if (!count) return KX_ERR_BAD_PARAM_2;
    if (occ)
        *count = OCC_count_ents_in_part_occ(component);
    else
        es6310_(&component, count);
    return 0;
}

}  // namespace

extern "C" {

KXAPI logical KX_ASSEM_is_occurrence(tag object) {
    return kx::guarded([&] { return static_cast<logical>(is_occurrence(object)); });
}

KXAPI logical KX_ASSEM_is_part_occurrence(tag object) {
    return kx::guarded([&] { return static_cast<logical>(is_part_occ(object)); });
}

KXAPI tag KX_ASSEM_ask_part_occurrence(tag occurrence) {
    return kx::guarded([&]() -> tag {
        return is_occurrence(occurrence) ? static_cast<tag>(OCC_ask_part_occ_of_occ(occurrence)) : NULL_TAG;
    });
}

KXAPI tag KX_ASSEM_ask_prototype_of_occ(tag occurrence) {
    return kx::guarded([&]() -> tag {
        if (!is_occurrence(occurrence)) return NULL_TAG;
        const tag proto = OCC_ask_prototype_of_occ(occurrence);
        if (!alive(proto) || !TAG_ask_tag_loaded(proto)) return NULL_TAG;  // a stub
        return is_part_occ(occurrence) ? OCC_ask_part_of_occ_part(proto) : proto;
    });
}

KXAPI tag KX_ASSEM_find_occurrence(tag part_occurrence, tag object) {
    return kx::guarded([&]() -> tag {
        if (!is_part_occ(part_occurrence) || !alive(object)) return NULL_TAG;
        return OCC_find_occurrence(part_occurrence, object);
    });
}

KXAPI int KX_ASSEM_ask_occs_of_entity(tag object, tag** occurrences) {
    return kx::guarded([&] {
        // No array to hand the occurrences in: none are asked for (the host
        // would make the tree to find them).
        if (!occurrences) return 0;
        return host_list(occurrences, [&](int* n, unsigned int** l) { OCC_ask_occurrences_of_entity(object, n, l); });
    });
}

KXAPI tag KX_ASSEM_ask_parent_of_instance(tag instance) {
    return kx::guarded([&] { return static_cast<tag>(OCC_ask_parent_of_instance(instance)); });
}

KXAPI tag KX_ASSEM_ask_child_of_instance(tag instance) {
    return kx::guarded([&] { return static_cast<tag>(OCC_ask_child_of_instance(instance)); });
}

KXAPI void KX_ASSEM_ask_part_name_of_child(tag instance, char* part_fspec) {
    kx::guarded([&] {
        if (!part_fspec) return;
        part_fspec[0] = '\0';
        const tag child = OCC_ask_child_of_instance(instance);
        int none = 0;
        char* name = child != NULL_TAG
                         ? PART_ask_filename_of_part(child)
                         : PART_ask_referenced_filename(OCC_ask_parent_of_instance(instance), instance, &none);
        if (!none && name) kx::copy_cut(part_fspec, name, KX_PART_MAX_NAME_CHARS);
        SM_free(name);
    });
}

KXAPI void KX_ASSEM_ensure_child_loaded(tag instance, load_status* status) {
    if (status) *status = load_status{0, 0, nullptr, nullptr};
    kx::frame(
        kx::no_check, kx::on_error([&] {
            if (status) status->failed = 1;
        }),
        [] { return 0; },
        [&] { return kx::edit_with_tail([&] {
            PART_load_status_t report{};
            PART_load_component(instance, &report);
            if (status) {
                status->failed = report.failed ? 1 : 0;
                status->n_parts = report.n_parts;
                status->file_names = report.file_names;
                status->statuses = report.statuses;
            } else {
                for (int k = 0; k < report.n_parts; ++k) SM_free(report.file_names[k]);
                SM_free(report.file_names);
                SM_free(report.statuses);
            }
            return 0;
        }); });
}

KXAPI int KX_ASSEM_ask_occs_of_part(tag parent_part, tag part, tag** part_occs) {
    return kx::guarded([&] {
        if (part_occs) *part_occs = nullptr;
        if (!part_occs || !is_part(part)) return 0;
        const tag parent = parent_part != NULL_TAG ? parent_part : CONTEXT_ask_root_part();
        // Only a part or a part occurrence holds occurrences: anything else
        // has none, and the tree is not made to find that out.
        if (!is_part(parent) && !is_part_occ(parent)) return 0;
        return host_list(part_occs,
                         [&](int* n, unsigned int** l) { OCC_ask_occs_of_part_in_assy(parent, part, n, l); });
    });
}

KXAPI tag KX_ASSEM_ask_root_part_occ(tag part) {
    return kx::guarded([&]() -> tag {
        if (!is_part(part)) return NULL_TAG;
        const tag occ = PART_ask_occ_part_of_part(part);
        // Only the part that heads the tree has a root occurrence.
        return occ != NULL_TAG && OCC_ask_instance_of_part_occ(occ) == NULL_TAG ? occ : NULL_TAG;
    });
}

KXAPI int KX_ASSEM_ask_part_occ_children(tag part_occ, tag** children) {
    return kx::guarded([&] {
        if (children) *children = nullptr;
        if (!children || part_occ == NULL_TAG) return 0;
        return host_list(children, [&](int* n, unsigned int** l) { OCC_ask_children_of_part_occ(part_occ, n, l); });
    });
}

KXAPI int KX_ASSEM_where_is_part_used(tag part, tag** parts) {
    return kx::guarded([&] {
        if (!parts) return 0;
        *parts = nullptr;
        tag of = part;
        if (is_part_occ(part)) of = OCC_ask_prototype_of_occ(part);
        int n = 0;
        unsigned int* users = nullptr;
        OCC_where_is_part_used(of, &n, &users);
        // The host's list is freed explicitly: a light query lets a failed
        // release pass to the caller like any other host error.
        tag* out = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(tag)));
        for (int k = 0; k < n; ++k) out[k] = OCC_ask_part_of_occ_part(users[k]);
        SM_free(users);
        *parts = out;
        return n;
    });
}

KXAPI int KX_ASSEM_ask_part_occs_of_inst(tag instance, tag** part_occs) {
    return kx::guarded([&] {
        if (part_occs) *part_occs = nullptr;
        if (!part_occs) return 0;
        return host_list(part_occs, [&](int* n, unsigned int** l) { OCC_ask_part_occs_of_instance(instance, n, l); });
    });
}

KXAPI tag KX_ASSEM_ask_inst_of_part_occ(tag part_occ) {
    return kx::guarded([&]() -> tag {
        if (part_occ == NULL_TAG || !OCC_is_part_occ_of_tree(part_occ) || !TAG_ask_tag_loaded(part_occ))
            return NULL_TAG;
        return OCC_ask_instance_of_part_occ(part_occ);
    });
}

KXAPI tag KX_ASSEM_ask_part_occ_of_inst(tag parent_part_occ, tag instance) {
    tag answer = NULL_TAG;
    kx::frame(kx::no_check, [&] {
        // The parent first, then the instance. A null parent stands for the
        // root occurrence of the displayed part, which is made only once the
        // instance has passed: a call that fails leaves the tree as it was.
        const auto not_parent = [] {
            ERROR_raise("kx_assem_nav", __LINE__, KX_MODL_ERR_CONSTRAINT_CLASS,
                        "parent_part_occ is not a part occurrence");
        };
        const tag root = parent_part_occ == NULL_TAG ? CONTEXT_ask_root_part() : NULL_TAG;
        if (parent_part_occ == NULL_TAG ? root == NULL_TAG : !is_part_occ(parent_part_occ)) not_parent();
        if (!is_instance(instance))
            ERROR_raise("kx_assem_nav", __LINE__, KX_MODL_ERR_CONSTRAINT_CLASS, "instance is not an instance tag");
        const tag parent = parent_part_occ != NULL_TAG ? parent_part_occ : PART_ask_occ_part_of_part(root);
        if (!is_part_occ(parent)) not_parent();
        unsigned int occ = 0;
        ASSY_ask_part_occ_inst(parent, instance, &occ);
        answer = occ;
        return 0;
    });
    return answer;
}

KXAPI tag KX_ASSEM_cycle_inst_of_part(tag part, tag instance) {
    return kx::guarded([&] { return static_cast<tag>(OCC_cycle_instances_of_part(part, instance)); });
}

KXAPI tag KX_ASSEM_ask_instance_of_name(tag parent_part, const char* instance_name) {
    tag answer = NULL_TAG;
    kx::frame(kx::no_check, [&] {
        if (parent_part == NULL_TAG)
            ERROR_raise("kx_assem_nav", __LINE__, KX_ERR_BAD_PARAM_1, "Parent part is null tag");
        // No name, or a parent that holds no instances: no instance, and
        // the host is not asked (it would make the tree for a part
        // occurrence it does not know).
        if (!instance_name || !*instance_name || !(is_part(parent_part) || is_part_occ(parent_part))) return 0;
        char* name = kx::assem::instance_name_to_host(instance_name);
        tag found = NULL_TAG;
        try {
            found = OCC_ask_instance_of_name(parent_part, name);
        } catch (...) {
            SM_free(name);
            throw;
        }
        SM_free(name);
        answer = found;
        return 0;
    });
    return answer;
}

KXAPI int KX_ASSEM_count_ents_in_part_occ(tag part_occ) {
    return kx::guarded([&] { return OCC_count_ents_in_part_occ(part_occ); });
}

KXAPI tag KX_ASSEM_cycle_ents_in_part_occ(tag part_occ, tag object) {
    return kx::guarded([&]() -> tag {
        // Anything but a part occurrence has no objects to cycle over.
        if (!is_part_occ(part_occ)) return NULL_TAG;
        return static_cast<tag>(OCC_cycle_ents_in_part_occ(part_occ, object));
    });
}

KXAPI int KX_ASSEM_ask_transform_of_occ(tag occurrence, double transform[16]) {
    const int st = kx::frame(
        kx::no_check,
        [&] {
            if (!alive(occurrence)) return 1;
            const bool lw = OCC_is_lw_occurrence(occurrence) != 0;
            if (!lw && !OCC_is_occurrence(occurrence)) return 1;
            // Only an occurrence has a transform to write.
            if (!transform) return static_cast<int>(KX_ERR_BAD_PARAM_2);
            const int host_st = !lw && OCC_is_part_occurrence(occurrence)
                                    ? OCC_ask_transform_of_part_occ(occurrence, transform)
                                    : OCC_ask_transform_of_occurrence(occurrence, transform);
            if (host_st != 0) return 1;
            return kx::assem::normalise_transform(transform);
        });
    return st == 0 || st == KX_ERR_BAD_PARAM_2 ? st : 1;
}

KXAPI int KX_ASSEM_ask_parent_component(tag object, tag* component) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            if (component) *component = NULL_TAG;
            return 0;
        }),
        [] { return 0; },
        [&] {
            // The object's kind first; the output is needed only for one
            // that has a parent to answer.
            const bool occ = is_occurrence(object);
            if (!occ && !is_old_component(object)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!component) return static_cast<int>(KX_ERR_BAD_PARAM_2);
            if (occ) {
                *component = OCC_ask_part_occurrence(object);
                return 0;
            }
            int has = 0;
            es6312_(&object, &has);
            if (has) es6313_(&object, component);
            return 0;
        });
}

KXAPI int KX_ASSEM_count_objs_in_comp(tag component, int* count) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            if (count) *count = 0;
            return 0;
        }),
        [] { return 0; }, [&] { return count_objs(component, count); });
}

KXAPI int KX_ASSEM_cycle_objs_in_comp(tag component, tag* object) {
    return kx::frame([&] {
                         // The component's kind first; the object in hand
                         // is read only for one that has objects.
                         const bool occ = is_part_occ(component);
                         if (!occ && !is_old_component(component)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
                         if (!object) return static_cast<int>(KX_ERR_BAD_PARAM_2);
                         if (occ) {
                             *object = OCC_cycle_ents_in_part_occ(component, *object);
                             return 0;
                         }
                         if (*object == NULL_TAG) g_cycle_index = 1;
                         int count = 0;
                         if (const int st = count_objs(component, &count); st != 0) return st;
                         if (count < g_cycle_index) {
                             *object = NULL_TAG;
                             return 0;
                         }
                         unsigned int member = 0;
                         es6311_(&component, &g_cycle_index, &member);
                         *object = member;
                         ++g_cycle_index;
                         return 0;
                     });
}

KXAPI int KX_ASSEM_get_occ_in_work_occ(tag occurrence, tag* work_occurrence) {
    return kx::frame(
        [&] {
            if (work_occurrence) *work_occurrence = NULL_TAG;
            return kx::check({{work_occurrence, 2}});
        },
        [&] {
            if (occurrence == NULL_TAG) return 0;
            if (!host::objects::is_alive(occurrence)) return int{HOST_ERR_DEAD_TAG};
            unsigned int out = 0;
            const int st = ASSY_get_occ_in_work_occ(occurrence, &out);
            *work_occurrence = out;
            return st;
        });
}

KXAPI int KX_ASSEM_occ_is_in_work_part(tag occurrence, logical* is_in_work_part) {
    return kx::frame(
        [&] {
            if (is_in_work_part) *is_in_work_part = 0;
            return kx::check({{is_in_work_part, 2}});
        },
        [&] {
            if (occurrence == NULL_TAG) return 0;
            if (!host::objects::is_alive(occurrence)) return int{HOST_ERR_DEAD_TAG};
            *is_in_work_part = OCC_is_in_work_part(occurrence) ? 1 : 0;
            return 0;
        });
}

}  // extern "C"

// Component arrays: grids of a template instance and copies of it at the
// instances of an instance set; reading, classifying, listing, deleting,
// suppressing and checking them.
#include "host/apps/assembly/arrays.h"
#include "host/apps/assembly/assembly.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem_arrays.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// The template as an instance: a part occurrence gives its instance; any
// other tag (NULL_TAG included) is passed as it is.
tag as_instance(tag t) {
    if (t != NULL_TAG && host::objects::is_alive(t) && OCC_is_part_occurrence(t))
        return OCC_ask_instance_of_part_occ(t);
    return t;
}

// The class check of the reading, classifying and deleting functions: a
// tag that names no live array (a dead tag included) is no array; `kind`
// (when not ASSY_NO_ARRAY) is the kind being read.
int check_array(tag array, int kind = ASSY_NO_ARRAY) {
    const int k = OCC_ask_array_kind(array);
    if (k == ASSY_NO_ARRAY) return KX_ASSEM_ERR_NOT_ARRAY;
    if (kind != ASSY_NO_ARRAY && k != kind) return KX_ASSEM_ERR_ARRAY_KIND;
    return 0;
}

// The array's instances (template first) into the caller's output.
void instances_out(tag array, tag** instances) {
    unsigned int* raw = nullptr;
    OCC_ask_instances_of_array(array, 1, &raw);
    *instances = raw;
}

// A host list of arrays, handed over as it is (KX_free frees it).
int arrays_out(int n, unsigned int* raw, int* count, tag** arrays) {
    *count = n;
    *arrays = raw;
    return 0;
}

}  // namespace

extern "C" {

KXAPI int KX_ASSEM_create_mc_array(const KX_ASSEM_mc_array_data* data, tag* array) {
    return kx::frame(
        [&] {
            kx::clear(array);
            return kx::check({{data, 1}, {array, 2}});
        },
        [&] {
            const tag templ = as_instance(data->template_instance != NULL_TAG ? data->template_instance
                                                                              : data->template_component);
            // The array and its copies are made as one edit.
            unsigned int made = NULL_TAG;
            const int st = kx::edit_with_tail([&] {
                return ASSY_create_mc_array(data->array_word_1, templ, &data->group_1, &data->group_3,
                                            &data->group_2, data->array_word_2, &made);
            });
            if (st == 0) *array = made;
            return st;
        });
}

KXAPI int KX_ASSEM_ask_mc_array_data(tag array, KX_ASSEM_mc_array_data* data, tag** instances) {
    // The class of the array is checked before the outputs are looked at.
    return kx::frame([&] {
                         if (const int st = check_array(array, ASSY_MC_ARRAY)) return st;
                         if (const int st = kx::check({{data, 2}, {instances, 3}})) return st;
                         KX_ASSEM_mc_array_data d{};
                         unsigned int templ = 0, component = 0;
                         const int st = OCC_ask_data_of_mc_array(array, &d.array_word_1, &templ, &component,
                                                                 &d.group_1, &d.group_2, &d.group_3, &d.array_word_2);
                         d.template_instance = templ;
                         d.template_component = component;
                         *data = d;
                         if (st == 0) instances_out(array, instances);
                         return st;
                     });
}

KXAPI int KX_ASSEM_edit_mc_array(tag array, const KX_ASSEM_mc_array_data* data) {
    return kx::frame([&] { return kx::check({{data, 2}}); },
                     [&] {
                         return ASSY_edit_mc_array(array, as_instance(data->template_instance), &data->group_1,
                                                   &data->group_2, &data->group_3, data->array_word_2);
                     });
}

KXAPI int KX_ASSEM_create_iset_array(const KX_ASSEM_iset_array_data* data, tag* array) {
    return kx::frame(
        [&] {
            kx::clear(array);
            return kx::check({{data, 1}, {array, 2}});
        },
        [&] {
            // The host's work block, as large as the host asks for.
            alignas(8) unsigned char scratch[1632];
            unsigned int made = NULL_TAG;
            const int st = kx::edit_with_tail([&] {
                return ASSY_create_iset_array(as_instance(data->iset_template), data->array_word_1,
                                              data->array_word_2, &made, scratch);
            });
            if (st == 0) *array = made;
            return st;
        });
}

KXAPI int KX_ASSEM_ask_iset_array_data(tag array, KX_ASSEM_iset_array_data* data, tag** instances) {
    // The class of the array is checked before the outputs are looked at.
    return kx::frame([&] {
                         if (const int st = check_array(array, ASSY_ISET_ARRAY)) return st;
                         if (const int st = kx::check({{data, 2}, {instances, 3}})) return st;
                         KX_ASSEM_iset_array_data d{};
                         unsigned int templ = 0;
                         const int st =
                             OCC_ask_data_of_iset_array(array, &templ, &d.array_word_1, &d.iset_group, &d.array_word_2);
                         d.iset_template = templ;
                         *data = d;
                         if (st == 0) instances_out(array, instances);
                         return st;
                     });
}

KXAPI int KX_ASSEM_edit_iset_array(tag array, const KX_ASSEM_iset_array_data* data) {
    return kx::frame([&] { return kx::check({{data, 2}}); },
                     [&] { return ASSY_edit_iset_array(array, as_instance(data->iset_template), data->array_word_2); });
}

KXAPI int KX_ASSEM_ask_type_of_array(tag array, int* type) {
    return kx::frame(
        [&] {
            kx::clear(type);
            return 0;
        },
        [&] {
            if (const int st = check_array(array)) return st;
            // An array of the other classes is refused before a missing
            // output; only the two kinds have a type to write.
            const int kind = OCC_ask_array_kind(array);
            if (kind != ASSY_ISET_ARRAY && kind != ASSY_MC_ARRAY) return static_cast<int>(KX_ASSEM_ERR_ARRAY_KIND);
            if (!type) return kx::param(2);
            *type = kind == ASSY_ISET_ARRAY ? 2 : 1;
            return 0;
        });
}

KXAPI int KX_ASSEM_delete_array(tag array, int option) {
    return kx::frame([&] {
        if (const int st = check_array(array)) return st;
        return kx::edit_with_tail([&] {
            OCC_delete_array(array, option, 0);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_arrays_of_inst(tag instance, int* count, tag** arrays) {
    return kx::frame(
        [&] {
            kx::clear(count, arrays);
            return kx::check({{count, 2}, {arrays, 3}});
        },
        [&] {
            unsigned int* raw = nullptr;
            const int n = OCC_ask_arrays_of_instance(instance, 0, &raw);
            return arrays_out(n, raw, count, arrays);
        });
}

KXAPI int KX_ASSEM_ask_arrays_in_part(tag part, int* count, tag** arrays) {
    return kx::frame(
        [&] {
            kx::clear(count, arrays);
            return kx::check({{count, 2}, {arrays, 3}});
        },
        [&] {
            unsigned int* raw = nullptr;
            const int n = OCC_ask_arrays_of_part(part, 0, &raw);
            return arrays_out(n, raw, count, arrays);
        });
}

KXAPI int KX_ASSEM_suppress_array(tag array) {
    return kx::frame([&] { return kx::edit_with_tail([&] { return ASSY_suppress_array(array, 1); }); });
}

KXAPI int KX_ASSEM_unsuppress_array(tag array) {
    return kx::frame([&] { return kx::edit_with_tail([&] { return ASSY_suppress_array(array, 0); }); });
}

KXAPI int KX_ASSEM_check_array_status(tag array) {
    return kx::frame([&] { return ASSY_check_status_of_array(array, 0); });
}

}  // extern "C"

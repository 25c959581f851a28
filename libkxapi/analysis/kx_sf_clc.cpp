// Load cases and combined load cases: locating, creating and naming load
// cases, their members, and the combined load cases of the analysis master
// (the host's sf_lbc.h). Every function stands on the analysis frame
// (kx_sf_internal.h).
#include <cstring>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

// KX_SF_ask_lbc_name passes the caller's buffer to the host without its size, so this constant is
// the only length agreed with callers; a changed value stops the build here.
static_assert(KX_SF_LBC_NAME_BUFSIZE == 133, "a load case name is 132 characters and its end");

namespace {

// True for a live combined load case.
bool clc_is_combined(tag object) {
    // The null test comes first, so a null tag is answered without asking the host, and the class
    // is asked only of a live object.
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    const OM_class_t cls = OM_ask_class_of_name("SFEM_comb_load_case_c");
    // A class name that is not found gives 0 and counts as no match; objects of derived classes
    // are accepted too.
    return cls != 0 && OM_is_subclass(OM_ask_class(object), cls);
}

// Frees a host block unless it is handed out.
void clc_hand_or_free(void* block, void** out) {
    // With a place to put it, the block becomes the caller's to free; without one it ends here.
    if (out) *out = block;
    else SM_free(block);
}

}  // namespace

KXAPI int KX_SF_locate_all_lbc_cases(tag part, int* count, tag** lbc_cases) {
    return kx::sf::handing_out({reinterpret_cast<void**>(lbc_cases)}, count, [&] {
        // The number given to kx::param is the argument's position in the signature, counted from
        // 1.
        if (!count) return kx::param(2);
        SFOM_locate_lbc_cases(part, count, lbc_cases);
        return 0;
    });
}

KXAPI int KX_SF_add_to_lbc_case(int count, tag* objects, tag lbc_case) {
    return kx::sf::run(kx::sf::full, [&] {
        SFOM_cp_lbc_to_case(lbc_case, count, objects);
        return 0;
    });
}

// Makes the same host call as KX_SF_add_to_lbc_case and differs only in the order of its
// parameters, so a change to one belongs in both.
KXAPI int KX_SF_copy_lbc_to_case(tag lbc_case, int count, tag* objects) {
    return kx::sf::run(kx::sf::full, [&] {
        SFOM_cp_lbc_to_case(lbc_case, count, objects);
        return 0;
    });
}

KXAPI int KX_SF_remove_from_lbc_case(int count, tag* objects, tag lbc_case) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // An empty request succeeds before objects is looked at, so a null array with a count of 0
        // is accepted and no edit is opened.
        if (count <= 0) return 0;
        if (!objects) return kx::param(2);
        // One removal per object: all of them or, on a failure part-way,
        // none (the earlier ones are taken back).
        return kx::edit_with_tail([&] {
            for (int i = 0; i < count; ++i) SFOM_remove_from_lbc_case(objects[i], lbc_case);
            return 0;
        });
    });
}

KXAPI int KX_SF_locate_lbc_members(tag lbc_case, int* count, tag** members) {
    return kx::sf::handing_out({reinterpret_cast<void**>(members)}, count, [&] {
        if (!count) return kx::param(2);
        SFOM_lbc_locate_members(lbc_case, count, members);
        return 0;
    });
}

KXAPI int KX_SF_ask_lbc_name(tag lbc_case, char name[KX_SF_LBC_NAME_BUFSIZE]) {
    return kx::sf::run(kx::sf::full, [&] {
        // The array size in the signature is not enforced by the language: name arrives as a plain
        // pointer, and the caller must provide KX_SF_LBC_NAME_BUFSIZE characters.
        if (!name) return kx::param(2);
        SFOM_ask_lbc_name(lbc_case, name);
        return 0;
    });
}

KXAPI int KX_SF_ask_lbc_case(tag object, tag* lbc_case) {
    return kx::sf::run(kx::sf::full, [&] {
        if (!lbc_case) return kx::param(2);
        // The host's answer is read as yes or no, not as a status: non-zero becomes 0, and zero
        // becomes the error.
        return SFOM_lbc_ask_lbc_case(object, lbc_case) != 0 ? 0 : KX_SF_ERR_NO_LOAD_CASE;
    });
}

KXAPI int KX_SF_locate_named_lbc_case(const char* name, tag* lbc_case) {
    return kx::sf::run(kx::sf::full, [&] {
        if (!lbc_case) return kx::param(2);
        SFOM_locate_named_lbc_case(name, lbc_case);
        // The tag written by the host decides the status, so on this error the caller's output
        // holds NULL_TAG.
        return *lbc_case == NULL_TAG ? KX_SF_ERR_NO_LOAD_CASE : 0;
    });
}

KXAPI int KX_SF_create_load_case(const char* name, tag* lbc_case) {
    return kx::sf::run(kx::sf::full, [&] {
        if (!lbc_case) return kx::param(2);
        SFOM_create_lbc_case(name, lbc_case);
        return kx::sf::created(*lbc_case);
    });
}

KXAPI int KX_SF_ask_combined_load_cases(tag part, int* count, tag** cases) {
    return kx::sf::handing_out({reinterpret_cast<void**>(cases)}, count, [&] {
        if (!count) return kx::param(2);
        const tag master = SFOM_locate_master(part);
        // The list is received locally, so a caller who passes null for cases still gets the count
        // and the unused list is freed.
        unsigned int* list = nullptr;
        SFEM_main_ask_comb_load_cases(master, count, &list);
        clc_hand_or_free(list, reinterpret_cast<void**>(cases));
        return 0;
    });
}

KXAPI int KX_SF_ask_combined_load_case(tag clc, char** name, int* count, tag** lbc_cases, double** scales) {
    return kx::sf::handing_out(
        {reinterpret_cast<void**>(name), reinterpret_cast<void**>(lbc_cases), reinterpret_cast<void**>(scales)}, count,
        [&]() -> int {
            // The tag is judged before count, so a wrong object is reported as such even when
            // count is null as well.
            if (!clc_is_combined(clc)) return KX_SF_ERR_INVALID_TAG;
            if (!count) return kx::param(3);
            if (name) *name = SFEM_CLC_ask_name(clc);
            *count = SFEM_CLC_ask_num_members(clc);
            // Cleared ahead of the early return: a combined case without members succeeds with a
            // count of 0 and null arrays.
            if (lbc_cases) *lbc_cases = nullptr;
            if (scales) *scales = nullptr;
            if (*count <= 0 || (!lbc_cases && !scales)) return 0;
            const auto n = static_cast<std::size_t>(*count);
            // Both arrays are made even if only one is wanted, because the host call fills a case
            // and its factor together; the unwanted one is freed afterwards.
            auto* cases = static_cast<tag*>(SM_alloc(n * sizeof(tag)));
            auto* factors = static_cast<double*>(SM_alloc(n * sizeof(double)));
            // The host numbers members from 1: with three members, i runs 0 to 2, asks for members
            // 1 to 3 and fills slots 0 to 2.
            for (int i = 0; i < *count; ++i) SFEM_CLC_ask_member(clc, i + 1, &cases[i], &factors[i]);
            clc_hand_or_free(cases, reinterpret_cast<void**>(lbc_cases));
            clc_hand_or_free(factors, reinterpret_cast<void**>(scales));
            return 0;
        });
}

KXAPI int KX_SF_create_combined_load_case(const char* name, int count, const tag* lbc_cases, const double* scales,
                                          tag* clc) {
    return kx::frame(
        kx::standard,
        // The output is tested before it is cleared (a null pointer is
        // refused rather than written through).
        kx::before_check([&]() -> int {
            if (!clc) return KX_SF_ERR_INVALID_PARAMETER;
            *clc = NULL_TAG;
            return 0;
        }),
        [&]() -> int {
            // At least one member is required, and lbc_cases and scales are parallel arrays of
            // count entries each.
            if (!name || name[0] == '\0' || count <= 0 || !lbc_cases || !scales) return KX_SF_ERR_INVALID_PARAMETER;
            return 0;
        },
        [&]() -> int {
            if (const int st = kx::sf::work_part_check()) return st;
            const tag master = SFOM_locate_master(NULL_TAG);
            // Declared outside the try block so that the handler can tell whether there is
            // anything to delete.
            tag made = NULL_TAG;
            try {
                made = SFEM_main_create_comb_load_case(master, name);
                if (!clc_is_combined(made)) return KX_SF_ERR_CLC_CREATE_FAILED;
                for (int i = 0; i < count; ++i) SFEM_CLC_add_member(made, lbc_cases[i], scales[i]);
            } catch (...) {
                // The half-made combined case goes again, through the master.
                if (made != NULL_TAG) kx::release([&] { SFEM_main_delete_comb_load_case(master, made); }, true);
                // The failure travels on after the clean-up, and *clc keeps the NULL_TAG set at
                // the start because it is assigned only once all members are in.
                throw;
            }
            *clc = made;
            return 0;
        });
}

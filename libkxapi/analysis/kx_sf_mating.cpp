// Mesh mating conditions: created, listed, found by name and read back
// through the host's assembly-mesh operations, whose answers become the
// module's codes. All four run the full analysis frame.
#include "host/apps/analysis/sf_mating.h"
#include "host/base/services/memory.h"
#include "kx_sf_composite.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// The code of an answer of the creating operation.
int mating_create_code(int answer) {
    switch (answer) {
    case SF_MATING_BAD_NAME: return KX_SF_ERR_INVALID_MATING_NAME;
    case SF_MATING_DUPLICATE_NAME: return KX_SF_ERR_DUPLICATE_NAME;
    case SF_MATING_BAD_ASSEMBLING: return KX_SF_ERR_INVALID_ASSEMBLING_REGION;
    case SF_MATING_BAD_TARGET: return KX_SF_ERR_INVALID_TARGET_REGION;
    case SF_MATING_DUPLICATE_PAIR: return KX_SF_ERR_DUPLICATED_MATING;
    case SF_MATING_BAD_MERGE: return KX_SF_ERR_GLUE_MERGE_TOLERANCE;
    case SF_MATING_BAD_MATCH: return KX_SF_ERR_GLUE_MATCH_TOLERANCE;
    case SF_MATING_BAD_TYPE: return KX_SF_ERR_INVALID_MATING_TYPE;
    default: return KX_SF_ERR_MATING_CREATE_FAILED;
    }
}

}  // namespace

KXAPI int KX_SF_create_mesh_mating_condition(const char* name, tag assembling_region, tag target_region, int type,
                                             double merge_tolerance, double match_tolerance, double touch_gap,
                                             int reserved, int reserved2, tag* condition) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!condition) return kx::param(10);
        // The condition and the merges of its gluing are one edit: a failure
        // on the way leaves nothing.
        tag made = NULL_TAG;
        const int st = kx::edit_with_tail([&]() -> int {
            int answer = 0;
            // The type goes to the host twice, in its fourth and fifth places.
            made = SFOM_create_assembly_mesh(name, assembling_region, target_region, type, type, merge_tolerance,
                                             match_tolerance, touch_gap, reserved, reserved2, &answer);
            if (answer == 0 && made != NULL_TAG) return 0;
            return mating_create_code(answer);
        });
        // The tag the host returned is written whatever its answer.
        *condition = made;
        return st;
    });
}

KXAPI int KX_SF_locate_mesh_mating_condition_list(tag** conditions, int* count) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!conditions) return kx::param(1);
        if (!count) return kx::param(2);
        *conditions = SFOM_locate_assembly_mesh_list(count);
        return 0;
    });
}

KXAPI int KX_SF_locate_mesh_mating_condition_by_name(const char* name, tag* condition) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!condition) return kx::param(2);
        int answer = 0;
        *condition = SFOM_locate_assembly_mesh_by_name(name, &answer);
        if (answer == 0 && *condition != NULL_TAG) return 0;
        return answer == SF_MATING_BAD_NAME ? KX_SF_ERR_INVALID_MATING_NAME : KX_SF_ERR_MATING_LOCATE_FAILED;
    });
}

KXAPI int KX_SF_ask_mesh_mating_condition(tag condition, char** name, tag* assembling_region, tag* target_region,
                                          int* type, double* merge_tolerance, double* match_tolerance,
                                          double* touch_gap) {
    char* copy = nullptr;
    tag assembling = NULL_TAG, target = NULL_TAG;
    int kind = 0, answer = 0;
    double merge = 0, match = 0, gap = 0;
    const int st = kx::sf::run(kx::sf::full, [&]() -> int {
        // The host's sixth and tenth places are not asked.
        SFOM_ask_assembly_mesh(condition, name ? &copy : nullptr, &assembling, &target, &kind, nullptr, &merge,
                               &match, &gap, nullptr, &answer);
        if (answer == 0) return 0;
        // A tag of no condition has a code of its own.
        return answer == SF_MATING_FAILED ? KX_SF_ERR_INVALID_MATING_TAG : KX_SF_ERR_MATING_NOT_FOUND;
    });
    if (st != 0) {
        if (copy) SM_free(copy);
        return st;
    }
    if (name) *name = copy;
    if (assembling_region) *assembling_region = assembling;
    if (target_region) *target_region = target;
    if (type) *type = kind;
    if (merge_tolerance) *merge_tolerance = merge;
    if (match_tolerance) *match_tolerance = match;
    if (touch_gap) *touch_gap = gap;
    return 0;
}

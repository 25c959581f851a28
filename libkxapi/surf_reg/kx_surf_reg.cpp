// Surface regions: the caller's holder and the record of each type handed
// to the manufacturing library's region routines, and read back into a new
// record with the feature's name.
#include <cstring>
#include <string>
#include <utility>

#include "kx_surf_reg.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_typed_feature.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include "host/apps/machining/surf_reg.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"

namespace {

// Only the creator checks initialisation; every function acknowledges the
// host errors its frame catches.
constexpr kx::Opts kCreating{.check_init = true, .acknowledge = kx::every_code};
constexpr kx::Opts kOthers{.check_init = false, .acknowledge = kx::every_code};

constexpr kx::Bracket kMark{.visibility = 1, .name = nullptr, .to_mark = true};
// Inclusive lower bound for a seed angle: a value of exactly 1e-10 passes, while 0 and negative
// values fail.
constexpr double kSmallest = 1e-10;

// A null tag gives 0 without a call to the library. The result feeds the request checks and, in
// KX_SURF_REG_ask_parms, decides which record layout is allocated and filled.
int type_of(tag feature) { return feature != NULL_TAG ? SURF_REG_ask_type(feature) : 0; }

// The name a caller's name becomes (empty for none); false for a name the
// library refuses.
bool name_to_use(const char* name, std::string* use) {
    // Cleared before anything else, so a null name succeeds with an empty result and a refused
    // name leaves no old text behind.
    use->clear();
    if (!name) return true;
    char* valid = nullptr;
    if (!MANUFACT_is_name_valid(name, &valid)) return false;
    *use = valid;
    // The string holds its own copy by now, so the library's block can go back.
    SM_free(valid);
    return true;
}

// A seed angle that evaluates in the work part to at least 1e-10.
bool angle_evaluates(const char* text) {
    double value = 0;
    // The order matters: a null text fails before the evaluator is called, and value is compared
    // only once the evaluation has returned 0.
    return text && EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &value) == 0 && value >= kSmallest;
}

// Nothing in a record tells its type, so the casts rely on type alone. The caller has already
// limited type to the range from seed to steep, which is why default can stand for steep. A null
// name means none was given.
int create(int type, void* parms, const char* name, tag* feature) {
    switch (type) {
        case KX_SURF_REG_TYPE_SEED: {
            const auto& p = *static_cast<const surf_reg_seed_parms*>(parms);
            return SR_SEED_create_feature(p.seed_1, p.seed_faces, p.seed_count, p.seed_4, p.seed_expression, p.seed_6,
                                          name, feature);
        }
        case KX_SURF_REG_TYPE_FACES: {
            const auto& p = *static_cast<const surf_reg_faces_parms*>(parms);
            return SR_FACES_create_feature(p.body, p.faces_value, name, feature);
        }
        case KX_SURF_REG_TYPE_EXPLICIT: {
            const auto& p = *static_cast<const surf_reg_explicit_parms*>(parms);
            return SR_EXPLICIT_create_feature(p.explicit_faces, p.explicit_count, p.explicit_3, name, feature);
        }
        default: {
            const auto& p = *static_cast<const surf_reg_steep_parms*>(parms);
            // The mode is tested before the faces, the reverse of the order in edit. A record with
            // mode 2 and no faces gives KX_SURF_REG_ERR_STEEP_MODE here but the parameter error
            // for argument 2 there.
            if (p.steep_mode != 1) return KX_SURF_REG_ERR_STEEP_MODE;
            if (!p.steep_faces || p.steep_count < 1 || p.steep_5 != 0) return kx::param(2);
            // Only the first face is passed on, whatever the count; the test above makes sure
            // there is one to read.
            return SR_STEEP_create_feature(p.steep_1, p.steep_faces[0], p.steep_flag, name, feature);
        }
    }
}

// The edit of the type's parameters (the record is set).
int edit(int type, void* parms, tag feature) {
    switch (type) {
        case KX_SURF_REG_TYPE_SEED: {
            const auto& p = *static_cast<const surf_reg_seed_parms*>(parms);
            if (p.seed_1 == NULL_TAG) return kx::param(2);
            // The array and its count matter only together. If either is missing, the update below
            // gets null and 0, so a non-null array with count 0 is treated as no seed faces.
            const bool seeds = p.seed_faces && p.seed_count != 0;
            // With seed faces the angle is optional, but one that is given must evaluate to at
            // least 1e-10. Without them it is required. So a null expression passes with two seed
            // faces and is refused with none, and an expression worth 0 is refused in both cases.
            if (seeds ? (p.seed_expression && !angle_evaluates(p.seed_expression))
                      : !angle_evaluates(p.seed_expression))
                return kx::param(2);
            return SR_SEED_update_feature(feature, p.seed_1, seeds ? p.seed_faces : nullptr, seeds ? p.seed_count : 0,
                                          p.seed_4, p.seed_expression, p.seed_6);
        }
        case KX_SURF_REG_TYPE_FACES: {
            const auto& p = *static_cast<const surf_reg_faces_parms*>(parms);
            return SR_FACES_update_feature(feature, p.body, p.faces_value);
        }
        case KX_SURF_REG_TYPE_EXPLICIT: {
            const auto& p = *static_cast<const surf_reg_explicit_parms*>(parms);
            if (!p.explicit_faces || p.explicit_count == 0) return kx::param(2);
            return SR_EXPLICIT_update_feature(feature, p.explicit_faces, p.explicit_count, p.explicit_3);
        }
        default: {
            const auto& p = *static_cast<const surf_reg_steep_parms*>(parms);
            if (!p.steep_faces || p.steep_count == 0) return kx::param(2);
            if (p.steep_mode != 1) return KX_SURF_REG_ERR_STEEP_MODE;
            if (p.steep_5 != 0) return kx::param(2);
            // The update takes no steep_1, so a different value of it in the record has no effect
            // on an edit.
            return SR_STEEP_update_feature(feature, p.steep_faces[0], p.steep_flag);
        }
    }
}

// Records of the types: size, and the arrays and texts each points to.
std::size_t size_of(int type) {
    // Must name the same struct for a type as read and free_inside do: KX_SURF_REG_ask_parms
    // allocates and clears this many bytes, and a smaller size would let read write past the
    // block.
    switch (type) {
        case KX_SURF_REG_TYPE_SEED: return sizeof(surf_reg_seed_parms);
        case KX_SURF_REG_TYPE_FACES: return sizeof(surf_reg_faces_parms);
        case KX_SURF_REG_TYPE_EXPLICIT: return sizeof(surf_reg_explicit_parms);
        default: return sizeof(surf_reg_steep_parms);
    }
}

// Copes with a partly filled record, because pointers still null from the clearing are skipped.
// The name and the record block itself are not touched here.
void free_inside(int type, void* parms) {
    const auto gone = [](void* block) {
        if (block) SM_free(block);
    };
    switch (type) {
        case KX_SURF_REG_TYPE_SEED: {
            auto* p = static_cast<surf_reg_seed_parms*>(parms);
            gone(p->seed_faces);
            gone(p->seed_expression);
            break;
        }
        case KX_SURF_REG_TYPE_EXPLICIT:
            gone(static_cast<surf_reg_explicit_parms*>(parms)->explicit_faces);
            break;
        case KX_SURF_REG_TYPE_STEEP:
            gone(static_cast<surf_reg_steep_parms*>(parms)->steep_faces);
            break;
        default:
            break;
    }
}

// Fills a cleared record of the type from the feature.
void read(int type, void* parms, tag feature) {
    // Failures are raised, not returned, so the caller has no status to test.
    switch (type) {
        case KX_SURF_REG_TYPE_SEED: {
            auto& p = *static_cast<surf_reg_seed_parms*>(parms);
            if (int st = SR_SEED_read_parms(feature, &p.seed_1, &p.seed_faces, &p.seed_count, &p.seed_4,
                                            &p.seed_expression, &p.seed_6))
                ERROR_raise("kx_surf_reg", __LINE__, st, "the seed region's parameters");
            break;
        }
        case KX_SURF_REG_TYPE_FACES: {
            auto& p = *static_cast<surf_reg_faces_parms*>(parms);
            if (int st = SR_FACES_read_parms(feature, &p.body, &p.faces_value))
                ERROR_raise("kx_surf_reg", __LINE__, st, "the faces region's parameters");
            break;
        }
        case KX_SURF_REG_TYPE_EXPLICIT: {
            auto& p = *static_cast<surf_reg_explicit_parms*>(parms);
            if (int st = SR_EXPLICIT_read_parms(feature, &p.explicit_faces, &p.explicit_count, &p.explicit_3))
                ERROR_raise("kx_surf_reg", __LINE__, st, "the explicit region's parameters");
            break;
        }
        default: {
            auto& p = *static_cast<surf_reg_steep_parms*>(parms);
            if (int st = SR_STEEP_read_parms(feature, &p.steep_1, &p.steep_faces, &p.steep_count, &p.steep_flag))
                ERROR_raise("kx_surf_reg", __LINE__, st, "the steep region's parameters");
            // The read call reports no mode. 1 is the one value that create and edit accept, and
            // steep_5 stays 0 from the clearing, which both also require.
            p.steep_mode = 1;
            break;
        }
    }
}

// The name member, first in every record.
char*& name_of(void* parms) { return *static_cast<char**>(parms); }

}  // namespace

KXAPI int KX_SURF_REG_create(int type, surf_reg_parms* holder, tag* feature) {
    return kx::frame(
        kCreating, kx::before_check([&] {
            kx::clear(feature);
            return 0;
        }),
        [&]() -> int { return CONTEXT_ask_work_part() == NULL_TAG ? kx::kPartNotLoaded : 0; },
        [&]() -> int {
            // The name leads every record: it is checked first, then the
            // type and the output.
            if (!holder || !holder->parms) return kx::param(2);
            // Declared outside the bracket so that the pointer from c_str() stays valid for the
            // whole creation.
            std::string use;
            if (!name_to_use(name_of(holder->parms), &use)) return KX_SURF_REG_ERR_INVALID_NAME;
            // The range test needs the type codes to be contiguous; create relies on it when it
            // treats whatever is left as steep.
            if (type < KX_SURF_REG_TYPE_SEED || type > KX_SURF_REG_TYPE_STEEP) return kx::param(1);
            if (!feature) return kx::param(3);
            return kx::undo_bracket(kMark, [&]() -> int {
                return create(type, holder->parms, use.empty() ? nullptr : use.c_str(), feature);
            });
        });
}

KXAPI int KX_SURF_REG_edit(int type, surf_reg_parms* holder, tag feature) {
    return kx::frame(kOthers, [&]() -> int {
        // The steps below dereference holder->parms without a test of their own, so they depend on
        // this check coming first.
        if (int st = kx::check_edit_request(type_of(feature), type, holder ? holder->parms : nullptr)) return st;
        return kx::undo_bracket(kMark, [&]() -> int {
            // Parameters go first: if they are refused, the name is not assigned.
            if (int st = edit(type, holder->parms, feature)) return st;
            // A name the library refuses is dropped: the region keeps its own.
            std::string use;
            // A null name also leaves the region's name as it is. In KX_SURF_REG_create, by
            // contrast, a refused name ends the call with an error.
            if (name_of(holder->parms) && name_to_use(name_of(holder->parms), &use))
                if (int st = MANUFACT_assign_name(feature, use.c_str())) return st;
            return 0;
        });
    });
}

KXAPI int KX_SURF_REG_ask_type(tag feature, int* type) {
    return kx::frame(kOthers, [&] { return kx::ask_feature_type(feature, type, type_of); });
}

KXAPI int KX_SURF_REG_ask_parms(tag feature, int* type, surf_reg_parms* holder) {
    return kx::frame(kOthers, [&]() -> int {
        const int kind = type_of(feature);
        if (int st = kx::check_record_request(kind, type, holder)) return st;
        // The record is whole before it is handed out; a failure on the
        // way gives back what was made.
        struct Made {
            // Kept beside the pointer because the destructor needs it to find the blocks inside
            // the record.
            int type;
            void* r;
            ~Made() {
                if (r)
                    kx::release([t = type, p = r] {
                        // The inner blocks and the name go before the record, since their pointers
                        // are read from it.
                        free_inside(t, p);
                        if (char* n = name_of(p)) SM_free(n);
                        SM_free(p);
                    });
            }
        } made{kind, SM_alloc_persistent(size_of(kind))};
        // Must come before read: if that fails halfway, the members not yet filled are null and
        // the destructor skips them.
        std::memset(made.r, 0, size_of(kind));
        read(kind, made.r, feature);
        // The record takes over this text: on a failure the destructor frees it with SM_free.
        name_of(made.r) = FREC_ask_name(feature);
        *type = kind;
        // Ownership passes to the holder here. Leaving made.r null keeps the destructor from
        // freeing the record just handed out.
        holder->parms = std::exchange(made.r, nullptr);
        return 0;
    });
}

KXAPI int KX_SURF_REG_free(int type, surf_reg_parms* holder) {
    return kx::frame(kOthers, [&]() -> int {
        if (!holder) return 0;
        // The type must be the one the record was read with, as it selects the members to free. A
        // type out of range leaves the holder untouched and still returns 0.
        if (type >= KX_SURF_REG_TYPE_SEED && type <= KX_SURF_REG_TYPE_STEEP && holder->parms) {
            free_inside(type, holder->parms);
            SM_free(holder->parms);
            // Cleared so that a second call with the same holder finds nothing to free.
            holder->parms = nullptr;
        }
        return 0;
    });
}

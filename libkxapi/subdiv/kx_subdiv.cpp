// Subdivision features: the caller's holder and isocline record turned into
// the host's isocline subdivision, edited through the feature's own
// direction objects, and read back into a new record.
#include <algorithm>
#include <cstring>
#include <utility>

#include "kx_subdiv.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_typed_feature.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include "host/apps/modeling/subdiv/subdiv.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"

namespace {

// Only the creator checks initialisation; every function acknowledges the
// host errors its frame catches.
constexpr kx::Opts kCreating{.check_init = true, .acknowledge = kx::every_code};
constexpr kx::Opts kOthers{.check_init = false, .acknowledge = kx::every_code};

constexpr kx::Bracket kMark{.visibility = 1, .name = nullptr, .to_mark = true};

// The type of a subdivision feature, 0 for any other object.
int type_of(tag feature) { return feature != NULL_TAG && SUBDIV_ISOCLINE_is_isocline_frec(feature) ? 1 : 0; }

// The checks of an isocline record that the host does not make: faces and
// their count together, an angle that evaluates in the work part.
int check_record(const subdiv_isocline_parms& p) {
    if ((p.faces == nullptr) != (p.num_faces == 0)) return kx::param(2);
    if (p.angle) {
        double value = 0;
        if (EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), p.angle, &value) != 0) return kx::param(2);
    }
    return 0;
}

// Hands a direction object of the caller over to the feature's own object
// of that role, then clears the caller's field.
void hand_over_direction(tag feature, int role, tag* given) {
    if (*given == NULL_TAG) return;
    const tag current = SUBDIV_ISOCLINE_ask_direction(feature, role);
    if (*given != current) {
        if (current == NULL_TAG) {
            // No object of the role yet (no second direction): the
            // feature takes the caller's object as its own.
            SUBDIV_ISOCLINE_set_direction(feature, role, *given);
        } else if (SO_is_so(*given)) {
            SO_replace_parms(current, *given);
        } else {
            double v[3];
            DIRR_ask_direction(*given, v);
            UPDATE_log_entity_to_delete(*given);
            if (SO_is_so(current)) SO_delete_parms(current);
            DIRR_set_direction(current, v);
        }
    }
    *given = NULL_TAG;
}

// A record from the host's persistent allocator, all members cleared.
subdiv_isocline_parms* new_record() {
    auto* r = static_cast<subdiv_isocline_parms*>(SM_alloc_persistent(sizeof(subdiv_isocline_parms)));
    std::memset(r, 0, sizeof *r);
    return r;
}

void free_record(subdiv_isocline_parms* r) {
    if (!r) return;
    if (r->angle) SM_free(r->angle);
    if (r->faces) SM_free(r->faces);
    SM_free(r);
}

}  // namespace

KXAPI int KX_SUBDIV_create(int type, subdiv_parms* holder, tag* feature) {
    return kx::frame(
        kCreating, kx::before_check([&] {
            kx::clear(feature);
            return 0;
        }),
        [&]() -> int { return CONTEXT_ask_work_part() == NULL_TAG ? kx::kPartNotLoaded : 0; },
        [&]() -> int {
            if (type != KX_SUBDIV_TYPE_ISOCLINE) return kx::param(1);
            if (!feature) return kx::param(3);
            if (!holder || !holder->parms) return kx::param(2);
            const auto& p = *static_cast<const subdiv_isocline_parms*>(holder->parms);
            if (int st = check_record(p)) return st;
            return kx::undo_bracket(kMark, [&]() -> int {
                return SUBDIV_ISOCLINE_create_feature(p.body, p.faces, p.num_faces, p.angle, p.direction,
                                                      p.second_direction, feature);
            });
        });
}

KXAPI int KX_SUBDIV_edit(int type, subdiv_parms* holder, tag feature) {
    return kx::frame(kOthers, [&]() -> int {
        if (int st = kx::check_edit_request(type_of(feature), type, holder ? holder->parms : nullptr)) return st;
        auto& p = *static_cast<subdiv_isocline_parms*>(holder->parms);
        if (int st = check_record(p)) return st;
        return kx::undo_bracket(kMark, [&]() -> int {
            hand_over_direction(feature, 0, &p.direction);
            hand_over_direction(feature, 1, &p.second_direction);
            return SUBDIV_ISOCLINE_edit_feature(feature, p.angle, p.num_faces, p.faces);
        });
    });
}

KXAPI int KX_SUBDIV_ask_type(tag feature, int* type) {
    return kx::frame(kOthers, [&] { return kx::ask_feature_type(feature, type, type_of); });
}

KXAPI int KX_SUBDIV_ask_parms(tag feature, int* type, subdiv_parms* holder) {
    return kx::frame(kOthers, [&]() -> int {
        const int kind = type_of(feature);
        if (int st = kx::check_record_request(kind, type, holder)) return st;
        // The record is whole before it is handed out; a failure on the
        // way gives back what was made.
        struct Made {
            subdiv_isocline_parms* r = new_record();
            ~Made() {
                if (r) kx::release([p = r] { free_record(p); });
            }
        } made;
        subdiv_isocline_parms& r = *made.r;
        r.body = SUBDIV_ISOCLINE_ask_body(feature);
        SUBDIV_ISOCLINE_ask_faces(feature, &r.num_faces, &r.faces);
        r.direction = SUBDIV_ISOCLINE_ask_direction(feature, 0);
        r.second_direction = SUBDIV_ISOCLINE_ask_direction(feature, 1);
        r.angle = SUBDIV_ISOCLINE_ask_angle(feature);
        *type = kind;
        holder->parms = std::exchange(made.r, nullptr);
        return 0;
    });
}

KXAPI int KX_SUBDIV_free(int type, subdiv_parms* holder) {
    return kx::frame(kOthers, [&]() -> int {
        if (!holder) return 0;
        if (type == KX_SUBDIV_TYPE_ISOCLINE && holder->parms) {
            free_record(static_cast<subdiv_isocline_parms*>(holder->parms));
            holder->parms = nullptr;
        }
        return 0;
    });
}

// The model update: every out-of-date feature is updated inside an
// important undo mark, and the model goes back to the mark when the update
// fails.
#include "kx_modl.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/core/kx_list.h"

#include "host/store/entities/entity_delete.h"
#include "host/model/feature/queries.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/manage.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "host/model/feature/undo.h"
#include "host/base/services/error.h"

namespace {

constexpr const char* kMarkName = kx::modl::marks::kModelUpdate;
constexpr const char* kMoveMark = "JQ Open Move Feature";

}  // namespace

namespace kx::modl {

// The update without a boundary guard of its own (the library's callers
// run it inside theirs): under an important mark, which the update needs.
// A failed update keeps none of the memory it took: what the host's
// routines had made when one of them failed (a free among them) goes back
// with the call's memory once the model is back at the mark, whether the
// failure was raised or answered.
int update() {
    kx::FailureMemory memory;
    const int st = kx::frame(kx::no_check, [&] {
        memory.set();
        return kx::undo_bracket(
            kx::Bracket{.visibility = UNDO_VISIBLE, .name = kMarkName, .need_mark = true, .important = true},
            [] { return UPDATE_do_update(); });
    });
    if (st != 0) {
        memory.release();
        ERROR_acknowledge_handled(st);
    }
    return st;
}

}  // namespace kx::modl

KXAPI int KX_MODL_update(void) {
    return kx::guarded([] { return kx::modl::update(); });
}

// Moving features: the listed features go just before (after 0) or after
// (after 1) the reference feature, in list order, and the model is
// updated; a move that the update cannot build, or that puts a feature
// before its parent, changes nothing.
KXAPI int KX_MODL_move_feature(tag_list* features, tag reference, int after) {
    return kx::guarded([&] {
        return kx::frame(kx::no_check, [&] {
            return kx::undo_bracket(1, kMoveMark, [&] {
                const int count = kx::ask_list_count(features);
                kx::HostList list;
                int st = KI_crlist(KI_LIST_FEATURES, &list.id);
                for (int i = 0; i < count && st == 0; ++i) {
                    tag feature = NULL_TAG;
                    kx::ask_list_item(features, i, &feature);
                    UPDATE_log_object_to_update(feature);
                    CM_ptcmtgli(list.id, 0, 1, CM_ask_object_of_eid(feature));
                }
                if (st == 0) ui_move_feature(list.id, reference, after, &st);
                return st;
            });
        });
    });
}

namespace {

namespace km = kx::modl;

// Clocking and unclocking: under a frame armed first and a mark of the
// action's name, the host's test of the feature; a refusal is its code
// (the mark goes, nothing changed); else the feature is logged for the
// next update and the host's action runs. The model is not updated here.
template <class Test, class Action>
int clocking(tag feature, const char* mark, int refused, Test&& test, Action&& action) {
    return km::edit_frame(
        km::EditFrame{.opts = kx::arm_first, .mark = mark}, [&] { return kx::check({{feature != NULL_TAG, 1}}); },
        [&] {
            if (!test(feature)) return refused;
            UPDATE_log_object_to_update(feature);
            action(feature);
            return 0;
        });
}

}  // namespace

KXAPI int KX_MODL_clock_instance(tag instance, double value1, double value2) {
    return clocking(instance, km::marks::kClockInstance, KX_MODL_ERR_NOT_CLOCKABLE, ISET_is_instance_clockable,
                    [&](tag t) { clock_instance(t, value1, value2); });
}

KXAPI int KX_MODL_unclock_instance(tag instance) {
    return clocking(instance, km::marks::kUnclockInstance, KX_MODL_ERR_NOT_CLOCKED, ISET_is_instance_clocked,
                    unclock_instance);
}

KXAPI int KX_MODL_unclock_iset(tag iset) {
    return clocking(iset, km::marks::kUnclockInstanceSet, KX_MODL_ERR_ISET_NOT_CLOCKED, ISET_is_iset_clocked,
                    unclock_iset);
}

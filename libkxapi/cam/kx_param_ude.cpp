// The user-defined-event sets of parameter objects: whether an object
// takes a set or an event, appending events by name from the session's
// post definitions, listing and deleting them.
#include <cstring>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_ude.h"
#include "host/base/services/memory.h"
#include "kx_param.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

constexpr const char* kUdeSetModule = "kx_param_ude";
constexpr ClassName kUdeSetParam{"PARAM_c", "PARAM"};
constexpr int kSetNotValid = KX_CAM_ERR_UDE_SET_NOT_VALID;  // 1345022

// The parameter object of a tag (typed check, class PARAM).
void* ude_owner(tag object, int line) { return object_of_class(object, kUdeSetParam, kUdeSetModule, line); }

// The markers each set kind takes among the system events.
bool is_marker_of(int kind, const char* name) {
    static constexpr const char* kStartMarkers[] = {"From_Marker", "Start_Marker", "Approach_Marker"};
    static constexpr const char* kEndMarkers[] = {"Return_Marker", "GoHome_Marker"};
    static constexpr const char* kOperationMarkers[] = {"From", "GoHome"};
    const auto any = [name](const auto& list) {
        for (const char* m : list)
            if (std::strcmp(m, name) == 0) return true;
        return false;
    };
    switch (kind) {
        case KX_PARAM_UDE_SET_START: return any(kStartMarkers);
        case KX_PARAM_UDE_SET_END: return any(kEndMarkers);
        case KX_PARAM_UDE_SET_OPERATION: return any(kOperationMarkers);
        default: return false;
    }
}

// The set at an object's set index: its pointer, null when the index holds
// no live set.
void* set_at(void* object, int index) {
    const tag t = PARAM_ask_tag_value(object, index);
    if (t == NULL_TAG) return nullptr;
    void* set = TAG_ask_pointer_of_tag(t);
    if (!set || !OM_is_subclass(OM_ask_object_class(set), OM_ask_class_of_name("PATH_ud_entity_c"))) return nullptr;
    return set;
}

// Records the set on the object: the index set here, the set marked, and
// its tag stored while it holds events (NULL_TAG when empty or none).
void record_set(void* object, int index, void* set) {
    PARAM_set_index_local(object, 1, index);
    tag value = NULL_TAG;
    if (set) {
        PATH_ud_entity_set_mark(set, 1);
        if (PATH_ud_entity_ask_count(set) > 0) value = OM_ask_object_tag(set);
    }
    PARAM_set_tag_value(object, index, value);
}

// True when the event's categories let the object take it: an object that
// is no operation takes every event, so does an operation an event without
// categories; else one category is the operation's, 0, or 2 while the
// operation's is 5.
bool categories_allow(MOM_POST_ude_defs_t defs, const char* name, void* object) {
    if (!OM_is_subclass(OM_ask_object_class(object), OM_ask_class_of_name("OPR_c"))) return true;
    const int* categories = nullptr;
    const int n = MOM_POST__ask_ude_ctgys(defs, name, &categories);
    if (n <= 0) return true;
    const int own = CAM_OPER_ask_ude_category(object);
    for (int i = 0; i < n; ++i)
        if (categories[i] == own || categories[i] == 0 || (categories[i] == 2 && own == 5)) return true;
    return false;
}

// KX_PARAM_append_ude's work (under its mark): 0 and the new event, or the
// status that rolls the call back: 1345022 for an object without a set
// index for the kind or an event its categories keep from the object,
// 1345000 for a name the definitions lack.
int append_event(tag object, int kind, const char* name, ude_handle* event) {
    void* o = ude_owner(object, __LINE__);
    MOM_POST_ude_defs_t defs = CAM_session_ask_ude_defs(CAM_session_ask_current());
    const int index = PATH_ask_ude_set_index(o, kind);
    if (index == 0) return kSetNotValid;
    void* set = set_at(o, index);
    if (!set) {
        const int type = PATH_ask_ude_set_type(o, kind);
        if (type == 0) return kSetNotValid;
        set = PATH_ud_entity_create(type);
    }
    const char* const* names = nullptr;
    const int n = MOM_POST__ask_all_ude_names(defs, &names);
    int status = kBadInput;  // no such event in the definitions
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(names[i], name) != 0) continue;
        if (!categories_allow(defs, names[i], o)) {
            status = kSetNotValid;
            continue;
        }
        *event = static_cast<ude_handle>(PATH_ude_create(set, defs, names[i]));
        status = 0;
        break;
    }
    record_set(o, index, set);
    return status;
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

extern "C" {

KXAPI int KX_PARAM_can_accept_ude_set(tag object, int kind, logical* accept) {
    return kx::frame(
        kc::full("KX_PARAM_can_accept_ude_set"), kx::before_check([&] { return kc::required(accept); }),
        [&] { return kx::clear(accept), 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_PARAM_can_accept_ude_set"), [&] {
                void* o = kc::ude_owner(object, __LINE__);
                *accept = PATH_ask_ude_set_index(o, kind) != 0 ? 1 : 0;
            });
        });
}

KXAPI int KX_PARAM_append_ude(tag object, int kind, const char* event_name, ude_handle* event) {
    return kx::frame(
        kc::full("KX_PARAM_append_ude"), kx::before_check([&] { return kc::required(event_name, event); }),
        [] { return 0; },
        [&] {
            ude_handle made = nullptr;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_append_ude"),
                                            [&] { return kc::append_event(object, kind, event_name, &made); });
            if (st == 0) *event = made;
            return st;
        });
}

KXAPI int KX_PARAM_ask_udes(tag object, int kind, int* count, ude_handle** events) {
    return kx::frame(
        kc::full("KX_PARAM_ask_udes"),
        kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(count, events); }),
        [&] { return kx::clear(count, events), 0; },
        [&] {
            bool has_set = false;
            std::vector<ude_handle> found;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_ask_udes"), [&] {
                void* o = kc::ude_owner(object, __LINE__);
                const int index = PATH_ask_ude_set_index(o, kind);
                void* set = index != 0 ? kc::set_at(o, index) : nullptr;
                if (!set) return;
                has_set = true;
                const int n = PATH_ud_entity_ask_count(set);
                for (int i = 0; i < n; ++i) found.push_back(static_cast<ude_handle>(PATH_ud_entity_ask_ude(set, i)));
            });
            if (st != 0 || !has_set) return st;
            // Handed out once the mark is gone; allocated for a set of no
            // events too.
            auto* out = static_cast<ude_handle*>(SM_alloc_persistent((found.empty() ? 1 : found.size()) * sizeof(ude_handle)));
            for (std::size_t i = 0; i < found.size(); ++i) out[i] = found[i];
            *events = out;
            *count = static_cast<int>(found.size());
            return 0;
        });
}

KXAPI int KX_PARAM_delete_all_udes(tag object, int kind) {
    return kx::frame(
        kc::full("KX_PARAM_delete_all_udes"), kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_PARAM_delete_all_udes"), [&] {
                void* o = kc::ude_owner(object, __LINE__);
                const int index = PATH_ask_ude_set_index(o, kind);
                if (index == 0) return;
                if (void* set = kc::set_at(o, index)) PATH_ud_entity_remove_all(set);
                PARAM_set_tag_value(o, index, NULL_TAG);
            });
        });
}

KXAPI int KX_PARAM_delete_ude(tag object, int kind, ude_handle event) {
    return kx::frame(
        kc::full("KX_PARAM_delete_ude"),
        kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(event); }), [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_PARAM_delete_ude"), [&]() -> int {
                void* o = kc::ude_owner(object, __LINE__);
                if (PATH_ude_is_live(event) != 1) return kc::kWrongKind;
                const int index = PATH_ask_ude_set_index(o, kind);
                void* set = index != 0 ? kc::set_at(o, index) : nullptr;
                if (!set || PATH_ud_entity_remove_ude(set, event) != 1) return 0;
                kc::record_set(o, index, set);
                return 0;
            });
        });
}

KXAPI int KX_PARAM_can_accept_ude(tag object, int kind, const char* event_name, logical* accept) {
    return kx::frame(
        kc::full("KX_PARAM_can_accept_ude"), kx::before_check([&] { return kc::required(event_name, accept); }),
        [&] { return kx::clear(accept), 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_PARAM_can_accept_ude"), [&]() -> int {
                void* o = kc::ude_owner(object, __LINE__);
                if (PATH_ask_ude_set_index(o, kind) == 0) return kc::kSetNotValid;
                *accept = PATH_ude_is_system_event_name(event_name) != 1 || kc::is_marker_of(kind, event_name) ? 1 : 0;
                return 0;
            });
        });
}

}  // extern "C"

// Operations: the groups an operation stands in, its states, type,
// machining mode, gouge check, name and self-IPW flag, its creation and
// the deletion of its tool path; the operation handle of the user exits
// and the debug traces of the handle functions.
#include <cstdio>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "host/platform/support/support.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/rm.h"
#include "kx_oper.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/core/kx_trace.h"

namespace kx::cam {
namespace {

constexpr const char* kModule = "kx_oper";
constexpr ClassName kOpr{"OPR_c", "OPR"};
constexpr int kOperationType = CAM_OPERATION_TYPE;
// The gouge check's scratch pool: its kind and label.
constexpr int kGougePoolKind = 8;

// ---- Debug traces ---------------------------------------------------------------

// The traces are on while the checking level is at least 1 and "cam_kx" is
// set; each line but the internal-error report needs "cam_group" too.
bool kx_traced() { return MACH__checking_level >= 1 && RDEBUG_ask_flag("cam_kx", 1) == 1; }
bool traced() { return kx_traced() && RDEBUG_ask_flag("cam_group", 1) == 1; }

// One line: first on standard output, then on the host log, each with the
// prefix of this module and line.
void emit(int line, const std::string& text) {
    const std::string out = format_text("%s(%d): ", kModule, line) + text;
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    ERROR_lprintf("%s", out.c_str());
}

// The refusal of a handle function before the initialisation.
int not_initialized(const char* which) {
    guarded([&] {
        if (!traced()) return;
        emit(__LINE__, format_text("    error code = %d (KX not initialized)\n", kNotInitialized));
        emit(__LINE__, format_text("-> Exit from KX_OPER_%s\n", which));
    });
    return kNotInitialized;
}

// ---- Functions on tags ------------------------------------------------------------

// The operation's object (the tag, resolution and class checks).
void* operation_of(tag oper, int line) { return checked_object(oper, kOpr, kModule, line); }

// The frame of a query on an operation's tag with one output.
template <class Out, class Work>
int query(const char* log_name, tag oper, Out* out, Work work) {
    return frame(
        full(log_name), before_check([&] { return oper == NULL_TAG ? kBadInput : required(out); }), [] { return 0; },
        [&] {
            work(operation_of(oper, __LINE__));
            return 0;
        });
}

// The parent group in the view that `view_of` answers; NULL_TAG for an
// operation that stands in no group of that view.
int ask_group(const char* log_name, int (*view_of)(const void*), tag oper, tag* group) {
    return query(log_name, oper, group, [&](void* o) {
        void* g = OPR_ask_parent_in_view(o, view_of(o));
        const tag answer = g ? tag_of_answer(g, kModule, __LINE__) : NULL_TAG;
        *group = answer;
    });
}

// Frees the gouge check's pool however the check ends.
struct ScratchPool {
    void* pool;
    ~ScratchPool() {
        if (pool) release([p = pool] { CMEM_private_delete_pool(p); });
    }
};

// KX_OPER_delete_tool_path's work: 0, or 1105004 for a tag it does not
// take.
int delete_path(tag oper, bool trace) {
    // A tag of no object is refused like one that is not loaded.
    if (oper == NULL_TAG || !TAG_ask_pointer_of_tag(oper) || TAG_ask_tag_loaded(oper) != 1 ||
        RM_ask_entity_type(oper) != kOperationType) {
        if (trace) {
            emit(__LINE__, format_text("    error code = %d (Bad input param#1)\n", KX_ERR_BAD_PARAM_1));
            emit(__LINE__, "-> Exit from KX_OPER_delete_tool_path()\n");
        }
        return KX_ERR_BAD_PARAM_1;
    }
    void* o = TAG_ask_pointer_of_tag(oper);
    if (OPR_ask_path_presence(o) != 0) OPR_delete_tool_path(o);
    return 0;
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

KXAPI int KX_OPER_ask_program_group(tag oper, tag* group) {
    return kc::ask_group("KX_OPER_ask_program_group", OPR_ask_program_view, oper, group);
}

KXAPI int KX_OPER_ask_method_group(tag oper, tag* group) {
    return kc::ask_group("KX_OPER_ask_method_group", OPR_ask_method_view, oper, group);
}

KXAPI int KX_OPER_ask_geom_group(tag oper, tag* group) {
    return kc::ask_group("KX_OPER_ask_geom_group", OPR_ask_geometry_view, oper, group);
}

KXAPI int KX_OPER_ask_cutter_group(tag oper, tag* group) {
    return kc::ask_group("KX_OPER_ask_cutter_group", OPR_ask_machine_tool_view, oper, group);
}

KXAPI int KX_OPER_ask_status(tag oper, operation_status* status) {
    return kc::query("KX_OPER_ask_status", oper, status, [&](void* o) {
        unsigned int bits = 0;
        if (OPR_is_generated(o) == 1) bits |= KX_OPER_STATUS_GENERATED;
        if (OPR_is_edited_since_generated(o) == 1) bits |= KX_OPER_STATUS_EDITED;
        if (OPR_is_output_since_generated(o) == 1) bits |= KX_OPER_STATUS_OUTPUT;
        constexpr unsigned int kOurs = KX_OPER_STATUS_GENERATED | KX_OPER_STATUS_EDITED | KX_OPER_STATUS_OUTPUT;
        *status = (*status & ~kOurs) | bits;
    });
}

KXAPI int KX_OPER_ask_oper_type(tag oper, int* type) {
    return kc::query("KX_OPER_ask_oper_type", oper, type, [&](void* o) { *type = OPR_ask_type(o); });
}

KXAPI int KX_OPER_ask_machining_mode(tag oper, int* mode) {
    return kc::query("KX_OPER_ask_machining_mode", oper, mode, [&](void* o) {
        const int host_mode = OPR_ask_machining_mode(o);
        *mode = host_mode >= 1 && host_mode <= 5 ? host_mode : 0;
    });
}

KXAPI int KX_OPER_is_path_gouged(tag oper, logical* gouged) {
    return kx::frame(
        kc::full("KX_OPER_is_path_gouged"),
        kx::before_check([&] { return oper == NULL_TAG ? kc::kBadInput : kc::required(gouged); }), [] { return 0; },
        [&] {
            int answer = 0;
            const int st = kx::undo_bracket(kc::mark("KX_OPER_is_path_gouged"), [&] {
                void* o = kc::operation_of(oper, __LINE__);
                const kc::ScratchPool scratch{
                    CMEM_private_create_pool(kc::kGougePoolKind, "KX_OPER_is_path_gouged", __LINE__, kc::kModule)};
                answer = OPR_is_path_gouged(o, scratch.pool, 1, 0);
            });
            if (st == 0) *gouged = static_cast<logical>(answer);
            return st;
        });
}

KXAPI int KX_OPER_ask_name_from_tag(tag oper, char* name) {
    return kc::query("KX_OPER_ask_oper_name_from_tag", oper, name, [&](void* o) { OPR_ask_name(o, name); });
}

KXAPI int KX_OPER_has_self_ipw(tag oper, logical* has_self_ipw) {
    return kc::query("KX_OPER_has_self_ipw", oper, has_self_ipw,
                     [&](void* o) { *has_self_ipw = static_cast<logical>(OPR_has_self_ipw(o)); });
}

KXAPI int KX_OPER_create(const char* type_name, const char* subtype_name, tag* new_oper) {
    return kx::frame(
        kc::full("KX_OPER_create"), kx::before_check([&] { return kc::required(new_oper, type_name, subtype_name); }),
        [] { return 0; },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(kc::mark("KX_OPER_create"), [&] {
                made = kc::create_object_from_template(type_name, subtype_name, 1);
            });
            if (st == 0) *new_oper = made;
            return st;
        });
}

KXAPI int KX_OPER_delete_tool_path(tag oper) {
    if (!kx::session_open()) return kc::not_initialized("delete_tool_path");
    return kx::guarded([&] {
        const bool trace = kc::traced();
        if (trace) kc::emit(__LINE__, kx::format_text("-> Enter KX_OPER_delete_tool_path() with OPER tag %u\n", oper));
        std::string module, text;
        int line = 0;
        bool host_error = false;
        const int st = kx::frame(kx::no_check, [&] {
            try {
                return kc::delete_path(oper, trace);
            } catch (const host::HostError& e) {
                host_error = true;
                module = e.module();
                line = e.line();
                text = e.text();
                throw;
            }
        });
        if (trace) {
            // A host error's trace, whatever its code (1105004 included).
            if (host_error) {
                const char* rule = "ERROR************************************\n";
                std::fputs(rule, stdout);
                std::printf("%s(%d): Last ERROR was raised at (%s:%d)\n  ERROR text-> %s\n", kc::kModule, __LINE__,
                            module.c_str(), line, text.c_str());
                std::fflush(stdout);
                ERROR_lprintf("%s", rule);
                ERROR_lprintf("%s(%d): Last ERROR raised at (%s:%d)\n  ERROR text-> %s\n", kc::kModule, __LINE__,
                              module.c_str(), line, text.c_str());
            }
            if (st != 0) kc::emit(__LINE__, kx::format_text("    error code = %d\n", st));
            kc::emit(__LINE__, "-> Exit from KX_OPER_delete_tool_path()\n");
        }
        return st;
    });
}

KXAPI int KX_OPER_ask_oper(void* exit_param, OPER_t** oper) {
    if (!kx::session_open()) return kc::not_initialized("ask_oper");
    if (!exit_param) return KX_ERR_BAD_PARAM_1;
    if (!oper) return KX_ERR_BAD_PARAM_2;
    return kx::guarded([&] {
        // The operation of the run the parameter belongs to, as the host
        // keeps it (not what the parameter's record holds: that may be a
        // drive-path record or a user-defined operation's run).
        void* handle = CAM_EXIT_ask_oper_of_param(exit_param);
        *oper = static_cast<OPER_t*>(handle);
        if (!kc::kx_traced()) return 0;
        if (handle) {
            if (kc::traced()) {
                char name[CAM_OPER_NAME_SIZE] = {};
                OPR_ask_name(handle, name);
                kc::emit(__LINE__, kx::format_text("The current operation has tag %u, name %s\n",
                                                   OM_ask_object_tag(handle), name));
            }
        } else {
            // The report to the internal-error service; the status stays 0.
            kx::frame(kx::no_check, [] {
                ERROR_internal(kc::kModule, __LINE__, "NULL (OPER_t *) operation pointer in KX_OPER_ask_oper");
                return 0;
            });
            if (kc::traced()) kc::emit(__LINE__, "??? NULL (OPER_t *) operation pointer\n");
        }
        return 0;
    });
}

KXAPI int KX_OPER_ask_name(OPER_t* oper, char* name) {
    if (!kx::session_open()) return kc::not_initialized("ask_name");
    if (!oper) return KX_ERR_BAD_PARAM_1;
    if (!name) return KX_ERR_BAD_PARAM_2;
    return kx::guarded([&] {
        OPR_ask_name(oper, name);
        return 0;
    });
}

KXAPI int KX_OPER_ask_path(OPER_t* oper, tool_path_id* path) {
    if (!kx::session_open()) return kc::not_initialized("ask_path");
    if (!oper) return KX_ERR_BAD_PARAM_1;
    if (!path) return KX_ERR_BAD_PARAM_2;
    *path = oper;
    return 0;
}

// Cutters: tools retrieved from the session's tool library into the part,
// refreshed from their library entry, or made from a template of the
// current OPT object (group kind 3, the machine-tool class).
//
// The host's tool library makes and refreshes the tool objects
// (host/apps/machining/cam_library.h); each function here works under its
// undo mark, so that a failure leaves the part as it was.
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_library.h"
#include "host/base/services/error.h"
#include "kx_cutter.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/core/kx_util.h"

namespace kx::cam::cutter {
namespace {

constexpr const char* kCutterModule = "kx_cutter";
constexpr const char* kToolLibrary = "LIBRARY_TOOL";
constexpr int kMachineToolKind = 3;

// The tool library of the current session; nullptr when there is no
// session (the caller answers 1345004).
void* tool_library() {
    CAM_session_t session = CAM_session_ask_current();
    return session ? CAM_session_ask_library_object(session, kToolLibrary) : nullptr;
}

// A tag handed out by a marked edit: the status, and the tag only when the
// edit succeeded.
template <class Edit>
int marked_tag(const char* name, tag* out, Edit edit) {
    tag made = NULL_TAG;
    int refused = 0;
    const int st = undo_bracket(mark(name), [&] { refused = edit(&made); });
    if (st != 0) return st;
    if (refused != 0) return refused;
    *out = made;
    return 0;
}

}  // namespace
}  // namespace kx::cam::cutter

namespace kc = kx::cam;
namespace kt = kx::cam::cutter;

KXAPI int KX_CUTTER_retrieve(const char* libref, tag* tool) {
    constexpr const char* name = "KX_CUTTER_retrieve";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(libref, tool); }),
        [&] {
            kx::clear(tool);
            return 0;
        },
        [&] {
            return kt::marked_tag(name, tool, [&](tag* made) {
                if (!CAM_session_ask_current()) return kc::kNoSession;
                void* object = NCMCT_retrieve_tool(kt::tool_library(), libref);
                *made = kc::tag_of_answer(object, kt::kCutterModule, __LINE__);
                return 0;
            });
        });
}

KXAPI int KX_CUTTER_update_from_lib(tag tool) {
    constexpr const char* name = "KX_CUTTER_update_from_lib";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return tool == NULL_TAG ? kc::kBadInput : 0; }), [] { return 0; },
        [&] {
            int result = 0;
            const int st = kx::undo_bracket(kc::mark(name), [&] {
                if (!CAM_session_ask_current()) {
                    result = kc::kNoSession;
                    return;
                }
                kt::tool_library();
                void* object = TAG_ask_pointer_of_tag(tool);
                if (!object)
                    ERROR_raise(kt::kCutterModule, __LINE__, kc::kNotATag, "Invalid tag %d", static_cast<int>(tool));
                void** libobjs = nullptr;
                const int n = LIB_ask_libobjs_of_jqobject(object, &libobjs);
                const kx::host_ptr<void*> held_libobjs(libobjs);
                // A tool that came from no library stays as it is.
                if (n > 0) LIB_libobj_update_object(libobjs[0], object, 0, 0);
            });
            return st != 0 ? st : result;
        });
}

KXAPI int KX_CUTTER_create(const char* type_name, const char* subtype_name, tag* tool) {
    constexpr const char* name = "KX_CUTTER_create";
    return kx::frame(
        kc::full(name), kx::before_check([&] { return kc::required(type_name, subtype_name, tool); }),
        [&] {
            kx::clear(tool);
            return 0;
        },
        [&] {
            return kt::marked_tag(name, tool, [&](tag* made) {
                *made = kc::create_object_from_template(type_name, subtype_name, kt::kMachineToolKind);
                return 0;
            });
        });
}

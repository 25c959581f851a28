// Import of cutter-location source files: the scratch pool and log record
// of one import, the host's import and its log, under a frame and an undo
// mark, so that a failed import leaves the part as it was and answers its
// code.
#include <cstdint>
#include <cstring>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_clsf.h"
#include "kx_clsf.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/core/frame.h"

namespace kx::cam {
namespace {

constexpr const char* kClsfModule = "kx_clsf";
// The import's scratch pool: its kind and label (the label ends in a
// blank).
constexpr int kClsfPoolKind = 8;
constexpr const char* kClsfPoolLabel = "CLSF to path conversion ";
constexpr std::size_t kClsfLogBytes = 13 * sizeof(std::uint32_t);
static_assert(kClsfLogBytes == 52, "the log record is 13 32-bit words");

// The pool and its log record, given back however the import ends: the
// record leaves the host's table, then the pool goes with the record and
// the import's working data.
struct ClsfScratch {
    void* pool = nullptr;
    void* log = nullptr;
    ~ClsfScratch() {
        if (log) release([l = log] { CLSF_log_release(l); });
        if (pool) release([p = pool] { CMEM_private_delete_pool(p); });
    }
};

// The import under its undo mark. The host's import and log raise their
// codes; they are taken here as the edit's status, so that the bracket
// rolls the part back and deletes the mark on its ordinary way. The pool
// goes inside the edit: a failure to give it back fails the edit too.
int clsf_import(const char* file_name, const char* group_name) {
    return undo_bracket(mark("KX_CLSF_import"), [&] {
        ClsfScratch scratch;
        return code_of([&] {
            scratch.pool = CMEM_private_create_pool(kClsfPoolKind, kClsfPoolLabel, __LINE__, kClsfModule);
            auto* log =
                static_cast<std::uint32_t*>(CMEM_private_pool_alloc(scratch.pool, kClsfLogBytes, __LINE__, kClsfModule));
            std::memset(log, 0, kClsfLogBytes);
            CLSF_log_bind(log, scratch.pool);
            scratch.log = log;
            log[1] = 0;
            log[12] = 0;
            CLSF_import(file_name, group_name, log);
            CLSF_import_output_log(log);
        });
    });
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

KXAPI int KX_CLSF_import(const char* file_name, const char* group_name) {
    return kx::frame(
        kx::standard, kx::before_check([&] { return kc::required(file_name); }), [] { return 0; },
        [&] { return kc::clsf_import(file_name, group_name); });
}

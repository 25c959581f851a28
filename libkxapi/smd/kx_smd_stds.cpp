// Sheet-metal standards: finding the standards file and running it in the
// host's standards interpreter, asking the standards, checking a part or
// features against them, and freeing the answers.
#include <cstddef>
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_smd.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/smd/kx_smd_module.h"

#include "host/apps/smd/smdutl.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "host/platform/tcl/tcl.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"

// The caller's records are the host's, field for field.
static_assert(sizeof(KX_SMD_std_result_t) == sizeof(SMDUTL_std_result_t));
static_assert(offsetof(KX_SMD_std_result_t, baf) == offsetof(SMDUTL_std_result_t, baf));
static_assert(offsetof(KX_SMD_std_result_t, radii) == offsetof(SMDUTL_std_result_t, radii));
static_assert(sizeof(KX_SMD_std_violation_t) == sizeof(SMDUTL_std_violation_t));
static_assert(offsetof(KX_SMD_std_violation_t, standard) == offsetof(SMDUTL_std_violation_t, standard));
static_assert(sizeof(KX_SMD_std_chk_result_t) == sizeof(SMDUTL_std_chk_result_t));
static_assert(offsetof(KX_SMD_std_chk_result_t, violations) == offsetof(SMDUTL_std_chk_result_t, violations));

namespace {

constexpr std::size_t kPathChars = 260;   // the path buffer
constexpr std::size_t kChosenChars = 256;  // the standards file chosen
constexpr int kExists = 25;                // the file service's query: does it exist
constexpr const char* kDefaultFile = "jqsmd_def.std";
constexpr const char* kDirectories[] = {"PWD", "JQII_JQSMD_STDS_LIBRARY", "JQII_ROOT_DIR"};
constexpr int kNoMatch = 4;

// The checks of the standards functions after the frame is armed: the
// module, then a part.
int module_and_part() {
    if (int m = kx::smd::require_module()) return m;
    return CONTEXT_ask_active_part_exists() ? 0 : static_cast<int>(kx::kPartNotLoaded);
}

bool file_exists(const std::string& path) {
    CMSG_t name{};
    name.length = static_cast<int>(path.size());
    std::memcpy(name.text, path.data(), path.size());
    int query = kExists;
    int status = -1;
    fm1500_(&name, &query, &status);
    return status == 0;
}

// The standards file: the caller's, else the default file in the first
// directory that holds it; "" for none. Candidates over the chosen path's
// length are passed over.
std::string find_standards(const char* file) {
    if (file_exists(file)) return file;
    for (const char* variable : kDirectories) {
        const char* dir = ENV_translate_variable(variable);
        std::string path = std::string(dir ? dir : "") + "/" + kDefaultFile;
        if (path.size() > kChosenChars) continue;
        if (file_exists(path)) return path;
    }
    return {};
}

bool names(const char* text, const char* upper, const char* lower) {
    return std::strstr(text, upper) != nullptr || std::strstr(text, lower) != nullptr;
}

// Appends to a held text (the host frees the shorter one once the longer
// is made).
void append(kx::host_ptr<char>& text, const char* more) {
    char* longer = SM_string_append(text.get(), more);
    text.release();
    text.reset(longer);
}

// The query with the work part's default material and thickness added
// where it names neither.
char* completed_query(kx::host_ptr<char>& query, tag part) {
    if (!names(query.get(), "MATERIAL", "material")) {
        kx::host_ptr<char> material(SMDUTL_ask_def_matl_type(part));
        append(query, " MATERIAL ");
        append(query, material.get());
    }
    if (!names(query.get(), "THICKNESS", "thickness")) {
        kx::host_ptr<char> thickness(SMDUTL_ask_def_thickness(part));
        append(query, " THICKNESS ");
        append(query, thickness.get());
    }
    return query.get();
}

}  // namespace

KXAPI int KX_SMD_load_standards(const char* file) {
    return kx::frame([&] {
        if (int st = module_and_part()) return st;
        if (!file || std::strlen(file) > kChosenChars) return kx::param(1);
        static_assert(kChosenChars < kPathChars);
        const std::string path = find_standards(file);
        if (path.empty()) return static_cast<int>(KX_SMD_ERR_NO_STANDARDS_FILE);
        const std::string command = "source " + path;
        auto* interp = static_cast<TCL_interp_t*>(SMDUTL_ask_smd_stds_interp());
        return pvtbl_tcl.eval(interp, command.c_str()) == 0 ? 0 : static_cast<int>(KX_SMD_ERR_STANDARDS_FAILED);
    });
}

// The answers handed out: a call that fails (also in a release after the
// answer is made) gives back every block it made and clears the output.
KXAPI int KX_SMD_ask_standards(const char* query, KX_SMD_std_result_p_t* result) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            memory.release();
            if (result) *result = nullptr;
        }),
        [&] {
            if (int st = module_and_part()) return st;
            return kx::check({{query, 1}, {result, 2}});
        },
        [&] {
            memory.set();
            kx::host_ptr<char> copy(SM_string_copy(query));
            const char* full = completed_query(copy, CONTEXT_ask_work_part());
            SMDUTL_std_result_t* answer = nullptr;
            SMDUTL_ask_standards(full, &answer);
            *result = reinterpret_cast<KX_SMD_std_result_t*>(answer);
            return answer->kind == kNoMatch ? kNoMatch : 0;
        });
}

KXAPI int KX_SMD_chk_entire_part_stds(KX_SMD_std_chk_result_p_t* result) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            memory.release();
            if (result) *result = nullptr;
        }),
        [&] {
            if (int st = module_and_part()) return st;
            return kx::check({{result, 1}});
        },
        [&] {
            memory.set();
            SMDUTL_std_chk_result_t* answer = nullptr;
            SMDUTL_chk_entire_part_stds(CONTEXT_ask_work_part(), &answer);
            *result = reinterpret_cast<KX_SMD_std_chk_result_t*>(answer);
            return 0;
        });
}

KXAPI int KX_SMD_chk_feature_stds(const tag* features, int count, KX_SMD_std_chk_result_p_t* result) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            memory.release();
            if (result) *result = nullptr;
        }),
        [&] {
            if (int st = module_and_part()) return st;
            return kx::check({{count <= 0 || features != nullptr, 1}, {count >= 0, 2}, {result, 3}});
        },
        [&] {
            memory.set();
            kx::host_ptr<unsigned int> records(
                static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * static_cast<std::size_t>(count > 0 ? count : 1))));
            for (int i = 0; i < count; ++i) records.get()[i] = CM_ask_object_of_eid(features[i]);
            SMDUTL_std_chk_result_t* answer = nullptr;
            SMDUTL_chk_feature_stds(records.get(), count, &answer);
            *result = reinterpret_cast<KX_SMD_std_chk_result_t*>(answer);
            return 0;
        });
}

// The frees need no part: a result stays the caller's to free after the
// part is closed.
KXAPI int KX_SMD_free_std_results(KX_SMD_std_result_p_t result) {
    return kx::frame([&] {
        if (int m = kx::smd::require_module()) return m;
        SMDUTL_free_std_results(reinterpret_cast<SMDUTL_std_result_t*>(result));
        return 0;
    });
}

KXAPI int KX_SMD_free_std_chk_results(KX_SMD_std_chk_result_p_t result) {
    return kx::frame([&] {
        if (int m = kx::smd::require_module()) return m;
        SMDUTL_free_std_chk_results(reinterpret_cast<SMDUTL_std_chk_result_t*>(result));
        return 0;
    });
}

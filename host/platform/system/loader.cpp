// Loading user libraries with the dynamic loader, and resolving their names.
#include "host/platform/system/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"

namespace {

// Opens shared libraries with the dynamic loader and counts the loads of each in a table keyed by
// the exact text of the name. fm1821_ prepares a name, ldr_load opens or reuses the library and
// finds a symbol, and ldr_unload takes one load back. LDR_load_image builds on the last two: it
// searches the plug-in directories, calls the entry routine and drops the load if that fails.
struct Loaded {
    void* handle = nullptr;
    int loads = 0;
};

// Libraries stay loaded across host resets (the process holds them), so
// their table is not a reset service state.
std::map<std::string, Loaded>& loaded() {
    static std::map<std::string, Loaded> table;
    return table;
}

constexpr int kBadSpecification = -4;

}  // namespace

namespace host::loader {
int loads(const char* resolved_name) {
    auto it = loaded().find(resolved_name ? resolved_name : "");
    return it == loaded().end() ? 0 : it->second.loads;
}

std::vector<std::string> plugin_directories() {
    std::vector<std::string> out;
    if (const char* path = std::getenv(LDR_PLUGIN_PATH_ENV)) {
        const std::string all = path;
        std::size_t start = 0;
        // For a::b the pass at 0 keeps a, the pass at 2 finds an empty entry and skips it, and the
        // pass at 3 runs to the end of the text and keeps b. A variable that is set but empty
        // gives no directories at all, not the default one.
        while (start <= all.size()) {
            const std::size_t colon = std::min(all.find(':', start), all.size());
            if (colon > start) out.push_back(all.substr(start, colon - start));
            start = colon + 1;
        }
        return out;
    }
    // The directory of the library this code lives in: the host's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&plugin_directories), &info) != 0 && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        // A library at /opt/kx/bin/libhost.so gives /opt/kx/bin/../lib/kx/plugins.
        out.push_back((slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/../lib/kx/plugins");
    } else {
        out.push_back("lib/kx/plugins");
    }
    return out;
}
}  // namespace host::loader

extern "C" {

void fm1821_(const int* length, const char* name, const int* mode, int* out_length, char* out_name, int* status) {
    auto call = HOST_ENTRY(length ? *length : -1, mode ? *mode : -1);
    call.need(status, "the status output");
    call.need(out_length, "the length output");
    call.need(out_name, "the name output");
    *out_length = 0;
    int scripted;
    if (call.status(scripted)) {
        *status = scripted;
        return;
    }
    if (!length || !name || !mode || *mode != 0 || *length < 1 || *length > FM_NAME_MAX) {
        *status = kBadSpecification;
        return;
    }
    std::string resolved(name, static_cast<std::size_t>(*length));
    if (resolved.find('/') != std::string::npos && resolved[0] != '/') {
        char cwd[4096];
        // Under /home/u the name lib/a.so becomes /home/u/lib/a.so; if the current directory
        // cannot be read, the name stays relative. The joined text can outgrow the limit, hence
        // the second length check below.
        if (getcwd(cwd, sizeof cwd)) resolved = std::string(cwd) + "/" + resolved;
    }
    if (resolved.size() > FM_NAME_MAX) {
        *status = kBadSpecification;
        return;
    }
    // No terminator is written: the caller must take the length from out_length.
    std::memcpy(out_name, resolved.data(), resolved.size());
    *out_length = static_cast<int>(resolved.size());
    *status = 0;
}

void* ldr_load(const char* library, const char* symbol, int* status) {
    auto call = HOST_ENTRY_TEXT(library, symbol);
    call.need(library, "the library name");
    call.need(symbol, "the symbol name");
    call.need(status, "the status output");
    if (call.status(*status)) return nullptr;
    auto it = loaded().find(library);
    void* handle = it != loaded().end() ? it->second.handle : nullptr;
    if (!handle) {
        dlerror();
        handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlopen gives no error number, so only the wording of its message tells a memory
            // shortage from another failure.
            const char* why = dlerror();
            *status = why && std::strstr(why, "memory") ? LDR_NO_MEMORY : LDR_BAD_LIBRARY;
            return nullptr;
        }
        it = loaded().emplace(library, Loaded{handle, 0}).first;
    }
    // The load counts before the symbol is looked up, so a caller that gets LDR_NO_SYMBOL still
    // owes an ldr_unload.
    ++it->second.loads;
    dlerror();
    void* address = dlsym(handle, symbol);
    *status = address ? 0 : LDR_NO_SYMBOL;
    return address;
}

void* LDR_load_image(const char* name, int mode) {
    auto call = HOST_ENTRY_TEXT(name, mode);
    int scripted;
    if (call.status(scripted)) return nullptr;
    if (!name || mode != 0) return nullptr;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > LDR_IMAGE_NAME_MAX || std::strchr(name, '/')) return nullptr;
    const std::string file = "lib" + std::string(name) + ".so";
    for (const std::string& dir : host::loader::plugin_directories()) {
        const std::string path = dir + "/" + file;
        if (access(path.c_str(), F_OK) != 0) continue;
        // The first directory holding the file decides.
        int status = 0;
        void* entry = ldr_load(path.c_str(), LDR_PLUGIN_ENTRY, &status);
        // A missing symbol leaves a counted load behind; when the library could not be opened
        // there is nothing to drop.
        if (status == LDR_NO_SYMBOL) ldr_unload(path.c_str());
        if (status != 0 || !entry) return nullptr;
        using Entry = int (*)();
        if (reinterpret_cast<Entry>(entry)() != 0) {
            ldr_unload(path.c_str());
            return nullptr;
        }
        return entry;
    }
    return nullptr;
}

int ldr_unload(const char* library) {
    auto call = HOST_ENTRY_TEXT(library);
    call.need(library, "the library name");
    auto it = loaded().find(library);
    if (it == loaded().end()) return 1;
    // After three loads the first two calls only lower the count to 2 and 1; the third reaches 0
    // and closes the handle.
    if (--it->second.loads <= 0) {
        dlclose(it->second.handle);
        loaded().erase(it);
    }
    return 0;
}

}  // extern "C"

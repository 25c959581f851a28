// Support services: environment kind, abort, message dialogs, program name,
// checking level, environment variables and debug tokens.
#include "host/platform/support/support.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/platform/cfi/cfi.h"

extern "C" {
// Answers a set of small host queries, from the environment kind and abort lock to file look-up
// and debug switches, out of one SupportState. The C entry points and the setters in host::support
// work on that same state through st(), so a setter's change shows in the next call. Variables are
// sought in the state's own table first and in the process environment second, and the file
// look-up takes its search path by the same rule. These two globals lie outside the struct, so its
// reset() has to zero them itself.
int MACH__checking_level = 0;
int DEBUG_indentation = 0;
}

namespace host::support {
namespace {

const char* const kDefaultProgramName = "Dravenholt";

struct SupportState {
    int env_kind = 0;
    bool jqmanager_active = false;
    bool abort_flag = false;
    int lock_level = 0;
    std::vector<std::string> deferred_dialogs;
    int discarded = 0;
    // MACH_ask_program_name() hands out a pointer into this string, which holds until the name is
    // set again or the state is reset.
    std::string program_name = kDefaultProgramName;
    // Host environment table: a value, or nothing for a hidden variable.
    std::map<std::string, std::optional<std::string>> env;
    // Owns the text behind pointers that ENV_translate_variable() has returned; a map's strings
    // stay put when other names are added.
    std::map<std::string, std::string> process_answers;  // answers taken from the process environment
    // Holds levels above 0 only, since set_debug_token() erases the entry for 0 or less.
    std::map<std::string, int> token_levels;
    // Each entry is "*", a module, or "module:function".
    std::set<std::string> routines;
    // The checking level and the debug indentation are the host's C
    // globals; they reset with the service.
    void reset() {
        *this = SupportState{};
        MACH__checking_level = 0;
        DEBUG_indentation = 0;
    }
};

SupportState& st() { return service_state<SupportState>("support"); }
// Registered debug tokens survive a reset: the library registers them once.
std::vector<std::string>& tokens() {
    static std::vector<std::string> list;
    return list;
}

const bool registered = (st(), true);

// A variable as ENV_translate_variable answers it (no call journalled).
std::optional<std::string> variable(const std::string& name) {
    auto it = st().env.find(name);
    // An entry without a value answers nothing here and does not fall through to getenv, which is
    // how a variable is hidden.
    if (it != st().env.end()) return it->second;
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

// Longest name a lookup takes, and room of the found name.
constexpr int kLookupNameMax = 128;
constexpr int kFoundMax = 256;

// stat follows symbolic links, so a link to a regular file counts; directories and missing paths
// do not.
bool regular_file(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The host's share/kx directory: <prefix>/share/kx for <prefix>/lib/libkxhost.so.
std::string share_directory() {
    Dl_info info{};
    // dladdr maps an address to the loaded object that contains it, so this function's own address
    // finds the library it was built into.
    if (dladdr(reinterpret_cast<void*>(&share_directory), &info) != 0 && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        // "/opt/kx/lib/libkxhost.so" gives "/opt/kx/lib/../share/kx". A bare file name has no
        // directory to cut, so "." stands in for it.
        return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/../share/kx";
    }
    // Without a library path the directory is taken relative to the working directory.
    return "share/kx";
}

// The lookup of l2002_ (path = false) and l2002a_ (path = true).
void lookup(const Call& call, const CMSG_t* name, const int* kind, CMSG_t* found, int* status, bool path) {
    call.need(status, "the status");
    if (!name || !kind || !found) {
        *status = -1;
        return;
    }
    // Cleared before the remaining checks, so each later failure leaves an empty found name.
    found->length = 0;
    if (int scripted; call.status(scripted)) {
        *status = scripted;
        return;
    }
    // Accepts 1 to 128 characters. The lower bound also makes wanted.front() below valid.
    if (name->length <= 0 || name->length > kLookupNameMax) {
        *status = 2;
        return;
    }
    const std::string wanted(name->text, static_cast<std::size_t>(name->length));
    // The order of candidates is the order of preference: the name as given comes first.
    std::vector<std::string> candidates{host::cfi::full_path(wanted)};
    // A name that starts with '/' is tried only as it stands, even with path set.
    if (path && wanted.front() != '/') {
        if (const auto dirs = variable("KX_CROSSHATCH_PATH")) {
            std::size_t from = 0;
            for (;;) {
                const std::size_t colon = dirs->find(':', from);
                // Cuts out the part between two colons, or the rest after the last one. "/a::/b"
                // gives "/a", an empty part that is skipped, and "/b".
                const std::string dir = dirs->substr(from, colon == std::string::npos ? std::string::npos : colon - from);
                if (!dir.empty()) candidates.push_back(host::cfi::full_path(dir + "/" + wanted));
                if (colon == std::string::npos) break;
                from = colon + 1;
            }
        }
        // Added last, so a file in a directory of the variable wins over one of the same name
        // here.
        candidates.push_back(share_directory() + "/" + wanted);
    }
    // A candidate longer than kFoundMax is passed over, not cut short, and the search goes on with
    // the next.
    for (const std::string& c : candidates)
        if (c.size() <= static_cast<std::size_t>(kFoundMax) && regular_file(c)) {
            found->length = static_cast<int>(c.size());
            // No terminator is written; found->length alone marks the end.
            std::memcpy(found->text, c.data(), c.size());
            *status = 0;
            return;
        }
    *status = 1;
}

}  // namespace

void set_env_kind(int kind) { st().env_kind = kind; }
void set_program_name(const std::string& name) { st().program_name = name; }
void set_env(const std::string& name, const std::string& value) { st().env[name] = value; }
// Stores an empty entry instead of erasing: without an entry, the process environment's value
// would show again.
void unset_env(const std::string& name) { st().env[name] = std::nullopt; }
void set_jqmanager_active(bool on) { st().jqmanager_active = on; }
void set_abort_flag(bool on) { st().abort_flag = on; }
int abort_lock_level() { return st().lock_level; }
void add_deferred_message_dialog(const std::string& text) { st().deferred_dialogs.push_back(text); }
std::vector<std::string> deferred_message_dialogs() { return st().deferred_dialogs; }
int discarded_message_dialogs() { return st().discarded; }
std::vector<std::string> registered_debug_tokens() { return tokens(); }
void set_debug_token(const std::string& token, int level) {
    if (level <= 0) st().token_levels.erase(token);
    else st().token_levels[token] = level;
}
void set_debug_routine(const std::string& pattern, bool on) {
    if (on) st().routines.insert(pattern);
    else st().routines.erase(pattern);
}

}  // namespace host::support

namespace hs = host::support;

extern "C" {

int RTENV_ask_env(void) {
    HOST_ENTRY();
    return hs::st().env_kind;
}

void RTENV_set_env(int kind) {
    HOST_ENTRY(kind);
    hs::st().env_kind = kind;
}

int RTENV_ask_jqmanager_active(void) {
    auto call = HOST_ENTRY();
    int scripted;
    if (call.status(scripted)) return scripted;
    return hs::st().jqmanager_active ? 1 : 0;
}

int RTENV_set_jqopen_env(void) {
    HOST_ENTRY();
    // The kind before the change is answered, so a caller can put it back with RTENV_set_env().
    int before = hs::st().env_kind;
    hs::st().env_kind = RTENV_KIND_USER_PROGRAM;
    return before;
}

int ABORT_ask_flag_status(void) {
    HOST_ENTRY();
    return hs::st().abort_flag ? 1 : 0;
}

void ABORT_clear_abort(void) {
    HOST_ENTRY();
    hs::st().abort_flag = false;
}

void ABORT_increment_lock_level(void) {
    HOST_ENTRY();
    ++hs::st().lock_level;
}

void ABORT_decrement_lock_level(void) {
    HOST_ENTRY();
    // Keeps the level from going negative, where a later increment would only bring it back to 0
    // and not count as a lock. The extra call is logged and ignored.
    if (hs::st().lock_level == 0) {
        ERROR_lprintf("%s: the abort lock level is already 0", __func__);
        return;
    }
    --hs::st().lock_level;
}

void MT_discard_deferred_message_dialogs(void) {
    HOST_ENTRY();
    auto& s = hs::st();
    // Counted before the list is cleared, and summed over calls: discarding 2 and later 3 gives 5.
    s.discarded += static_cast<int>(s.deferred_dialogs.size());
    s.deferred_dialogs.clear();
}

const char* MACH_ask_program_name(void) {
    HOST_ENTRY();
    return hs::st().program_name.c_str();
}

void MACH_set_program_name(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the name");
    hs::st().program_name = name;
}

const char* ENV_translate_variable(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the variable name");
    auto& s = hs::st();
    auto it = s.env.find(name);
    // The pointer leads into the table's own string and holds until that variable is set or hidden
    // again, or the state is reset.
    if (it != s.env.end()) return it->second ? it->second->c_str() : nullptr;
    const char* value = std::getenv(name);
    if (!value) return nullptr;
    // Copied into the state because a later setenv may change or free the text that getenv
    // returned.
    std::string& answer = s.process_answers[name];
    if (answer != value) answer = value;  // keeps an earlier answer valid while the value stays
    return answer.c_str();
}

void l2002_(const CMSG_t* name, const int* kind, CMSG_t* found, int* status) {
    auto call = HOST_ENTRY(name, kind ? *kind : 0, found, status);
    hs::lookup(call, name, kind, found, status, false);
}

void l2002a_(const CMSG_t* name, const int* kind, CMSG_t* found, int* status) {
    auto call = HOST_ENTRY(name, kind ? *kind : 0, found, status);
    hs::lookup(call, name, kind, found, status, true);
}

void RDEBUG_register_token(const char* token) {
    auto call = HOST_ENTRY_TEXT(token);
    call.need(token, "the token");
    // Registering a token again changes nothing, so the list keeps one entry a token in order of
    // first registration.
    for (const auto& t : hs::tokens())
        if (t == token) return;
    hs::tokens().emplace_back(token);
}

int RDEBUG_ask_flag(const char* token, int level) {
    auto call = HOST_ENTRY_TEXT(token, level);
    call.need(token, "the token");
    bool known = false;
    for (const auto& t : hs::tokens()) known = known || t == token;
    // An unregistered token answers 0 even when set_debug_token() has given it a level.
    if (!known) return 0;
    auto it = hs::st().token_levels.find(token);
    // With level 3 set, asking for 3 or less answers 1 and asking for 4 answers 0. A registered
    // token without a level answers 0 for each level asked.
    return it != hs::st().token_levels.end() && it->second >= level ? 1 : 0;
}

int DEBUG_routine(const char* module, const char* function) {
    auto call = HOST_ENTRY_TEXT(function);
    call.need(module, "the module");
    call.need(function, "the function");
    const auto& r = hs::st().routines;
    // For module "geom" and function "trim", any of "*", "geom" and "geom:trim" switches it on.
    // Entries are compared as whole strings, so "ge*" matches nothing here.
    return r.count("*") || r.count(module) || r.count(std::string(module) + ":" + function) ? 1 : 0;
}

}  // extern "C"

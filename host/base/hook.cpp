// Journal and scripts of the entry hook.
#include "host/base/hook.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host {

// What a test has set for one routine name. The parts are set independently, so one script can
// raise on its third call and hand out outputs on the others. Calls hold a pointer to it; the map
// keeps an element's address when it grows, so the pointer stays good until that name is erased.
struct Script {
    int raise_code = 0;
    int raise_nth = -1;  // -1: no raise; 0: every call; n: the n-th call
    bool has_status = false;
    int status = 0;
    std::vector<Value> outputs;
    long calls = 0;
};

namespace {
std::vector<JournalRecord>& journal_store() {
    static std::vector<JournalRecord> store;
    return store;
}
std::unordered_map<std::string, Script>& scripts() {
    static std::unordered_map<std::string, Script> map;
    return map;
}
// The watch on the journal.
std::size_t g_watch_at = 0;
void (*g_watch_fn)() = nullptr;
// Counts what the hook must look at beyond the journal: the scripts and
// the watch.
void recount() { hook_detail::scripted = static_cast<int>(scripts().size()) + (g_watch_fn ? 1 : 0); }
// Makes a blank script for a new name. The recount matters then: with scripted still 0, enter
// would skip apply and the script would have no effect.
Script& script_of(const char* name) {
    auto& map = scripts();
    Script& s = map[name];
    recount();
    return s;
}
// Rewinds the journal but keeps its buffer, so new records overwrite the old ones.
void reset_hook() {
    hook_detail::unwatch();
    hook_detail::scripts_clear();
    hook_detail::j_size = 0;
    hook_detail::j_on = true;
}
const bool registered = (register_service_reset("hook", reset_hook), true);
}  // namespace

namespace hook_detail {
JournalRecord* j_data = nullptr;
std::size_t j_size = 0;
std::size_t j_cap = 0;
// The journal is test machinery: off in a user program's process, where it
// would grow by a record per host call for as long as the process runs; a
// test turns it on with host::control::reset() (or set_journal).
bool j_on = false;
int scripted = 0;

// The first call makes 65536 records, later ones double that. Resizing can move the store, so
// j_data is taken afresh and record pointers obtained earlier no longer hold.
void grow() {
    auto& store = journal_store();
    store.resize(store.empty() ? std::size_t{1} << 16 : store.size() * 2);
    j_data = store.data();
    j_cap = store.size();
}

const Script* apply(const char* name) {
    // The entering call is already recorded, so the one that took index 5 sees a size of 6.
    if (g_watch_fn && j_on && j_size == g_watch_at + 1) {
        void (*fn)() = g_watch_fn;
        // Ended before fn runs; ending it afterwards would wipe out a watch that fn sets.
        unwatch();
        fn();
    }
    auto& map = scripts();
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    Script& s = it->second;
    ++s.calls;
    // With raise_nth 3, calls 1 and 2 get the script back, call 3 raises, and call 4 gets the
    // script again.
    if (s.raise_nth == 0 || (s.raise_nth > 0 && s.calls == s.raise_nth))
        ERROR_raise(name, 0, s.raise_code, "Error %d raised by the test script of %s", s.raise_code, name);
    return &s;
}
}  // namespace hook_detail

bool Call::scripted_status(int& out) const {
    if (!s_->has_status) return false;
    out = s_->status;
    return true;
}
std::size_t Call::output_count() const { return s_->outputs.size(); }
// A real output is cut toward zero (2.9 gives 2); a text or a missing index gives the default.
std::int64_t Call::int_at(std::size_t i, std::int64_t dflt) const {
    if (i >= s_->outputs.size()) return dflt;
    const Value& v = s_->outputs[i];
    return v.kind == Value::Int ? v.i : v.kind == Value::Real ? static_cast<std::int64_t>(v.r) : dflt;
}
double Call::real_at(std::size_t i, double dflt) const {
    if (i >= s_->outputs.size()) return dflt;
    const Value& v = s_->outputs[i];
    return v.kind == Value::Real ? v.r : v.kind == Value::Int ? static_cast<double>(v.i) : dflt;
}
const char* Call::text_at(std::size_t i, const char* dflt) const {
    if (i >= s_->outputs.size()) return dflt;
    const Value& v = s_->outputs[i];
    return v.kind == Value::Text ? v.s.c_str() : dflt;
}
// The text is formatted here, cut to 511 characters, and passed on through %s so that a percent
// sign in it is not read as a format again.
void Call::fail(int code, const char* format, ...) const {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ERROR_raise(name_, 0, code, "%s: %s", name_, text);
}
void Call::null_argument(const char* what) const {
    ERROR_raise(name_, 0, HOST_ERR_NULL_ARGUMENT, "%s: %s is null", name_, what);
}
const objects::Object& Call::live(unsigned int tag) const {
    const objects::Object* o = objects::find(tag);
    if (!o) dead_tag(tag);
    return *o;
}
const objects::Object& Call::live_of_type(unsigned int tag, int type) const {
    const objects::Object& o = live(tag);
    if (o.type != type) fail(HOST_ERR_WRONG_CLASS, "tag %u is not of type %d", tag, type);
    return o;
}
const objects::Object& Call::live_of_class(unsigned int tag, int cls, const char* what) const {
    const objects::Object& o = live(tag);
    if (!objects::is_subclass(o.cls, cls)) fail(HOST_ERR_WRONG_CLASS, "tag %u is not %s", tag, what);
    return o;
}
void Call::dead_tag(unsigned int tag) const {
    ERROR_raise(name_, 0, HOST_ERR_DEAD_TAG, "%s: tag %u is not a live object", name_, tag);
}

namespace hook_detail {

// A negative nth becomes 0, every call. The count restarts, so nth counts from here; a status or
// outputs set earlier stay.
void script_raise(const char* name, int code, int nth) {
    Script& s = script_of(name);
    s.raise_code = code;
    s.raise_nth = nth < 0 ? 0 : nth;
    s.calls = 0;
}
// The separate flag lets 0 be a scripted status.
void script_status(const char* name, int status) {
    Script& s = script_of(name);
    s.has_status = true;
    s.status = status;
}
void script_outputs(const char* name, std::vector<Value> values) { script_of(name).outputs = std::move(values); }
void script_clear(const char* name) {
    scripts().erase(name);
    recount();
}
void scripts_clear() {
    scripts().clear();
    recount();
}
// Replaces a watch already set. The index is matched exactly and only while the journal is on, so
// one already passed does not fire.
void watch(std::size_t at, void (*fn)()) {
    g_watch_at = at;
    g_watch_fn = fn;
    recount();
}
void unwatch() {
    g_watch_fn = nullptr;
    recount();
}

}  // namespace hook_detail
}  // namespace host

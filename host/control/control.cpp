// The test-control API, over the small internal interfaces that the hook
// and the services expose for it.
#include "host/apps/clearance/clearance.h"
#include "host/control/control.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/support/support.h"

namespace host::control {

// ---- Reset and environment ------------------------------------------------

void reset() { reset_all(); }
void clear_decoders() { error::clear_registrations(); }

void set_env_kind(int kind) { support::set_env_kind(kind); }
void set_checking_level(int level) { MACH__checking_level = level; }
void set_old_clearance(bool on) { host::clearance::set_old_engine(on); }
void set_program_name(const std::string& name) { support::set_program_name(name); }
void set_env(const std::string& name, const std::string& value) { support::set_env(name, value); }
void unset_env(const std::string& name) { support::unset_env(name); }

// ---- Scripts ----------------------------------------------------------------

void raise_on(const char* name, int code, int nth) { hook_detail::script_raise(name, code, nth); }
void return_status(const char* name, int status) { hook_detail::script_status(name, status); }
void give_outputs(const char* name, std::vector<Value> values) { hook_detail::script_outputs(name, std::move(values)); }
void clear_script(const char* name) { hook_detail::script_clear(name); }
void clear_scripts() { hook_detail::scripts_clear(); }
void watch_call(std::size_t at, void (*fn)()) { hook_detail::watch(at, fn); }
void end_watch() { hook_detail::unwatch(); }

// ---- Journal ----------------------------------------------------------------

namespace {
// The journal is one contiguous array with j_size records in use, so the readers below walk it
// with plain pointers. They point into the live array, so they must not be kept across a host call
// that may add a record.
const JournalRecord* journal_begin() { return hook_detail::j_data; }
const JournalRecord* journal_end() { return hook_detail::j_data + hook_detail::j_size; }
}  // namespace

void set_journal(bool on) { hook_detail::j_on = on; }
// Only the count goes back to zero; the switch set by set_journal stays as it is.
void clear_journal() { hook_detail::j_size = 0; }
std::vector<JournalRecord> journal() { return {journal_begin(), journal_end()}; }
std::vector<JournalRecord> calls(const std::string& name) {
    std::vector<JournalRecord> out;
    // The comparison is by text, since name is a std::string, so a caller may build the name at
    // run time.
    for (const JournalRecord* r = journal_begin(); r != journal_end(); ++r)
        if (name == r->name) out.push_back(*r);
    return out;
}
int call_count(const std::string& name) {
    int n = 0;
    for (const JournalRecord* r = journal_begin(); r != journal_end(); ++r)
        if (name == r->name) ++n;
    return n;
}
std::vector<std::string> call_names() {
    std::vector<std::string> out;
    out.reserve(hook_detail::j_size);
    for (const JournalRecord* r = journal_begin(); r != journal_end(); ++r) out.emplace_back(r->name);
    return out;
}
long index_of(const std::string& name, int nth) {
    // The countdown runs only on a matching name, because && skips it otherwise. With nth = 1 the
    // first match sees 1 and leaves 0, and the second match is answered. A negative nth finds
    // nothing.
    for (const JournalRecord* r = journal_begin(); r != journal_end(); ++r)
        if (name == r->name && nth-- == 0) return static_cast<long>(r - journal_begin());
    return -1;
}
bool called_before(const std::string& first, const std::string& second) {
    const long a = index_of(first);
    if (a < 0) return false;
    // The search starts one past the first call of `first`. For the journal B, A, B the answer for
    // (A, B) is true, although a B also came earlier; when both names are equal, two calls are
    // needed.
    for (const JournalRecord* r = journal_begin() + a + 1; r < journal_end(); ++r)
        if (second == r->name) return true;
    return false;
}

// ---- Host log and error service -------------------------------------------

std::vector<std::string> log_lines() { return error::log_lines(); }
void clear_log() { error::clear_log(); }
std::vector<int> acknowledged_codes() { return error::acknowledged_codes(); }
int frame_depth() { return error::frame_depth(); }
std::optional<int> raised_code(const std::function<void()>& f) {
    // The frame must be armed before f runs, so that a host error raised in f is directed at a
    // library frame and can be caught below.
    int id = arm_library_frame();
    try {
        f();
    } catch (const HostError& e) {
        // An error meant for another kind of frame is not an answer of f and travels on to the
        // caller.
        if (!e.for_library_frame()) throw;
        return ERROR_ask_failure_code();
    }
    // Reached only when f raised nothing: the frame is still armed then and is taken away by its
    // id.
    ERROR_cancel_handler(id);
    return std::nullopt;
}

// ---- Memory -----------------------------------------------------------------

std::size_t live_blocks() { return memory::stats().live_blocks; }

// ---- Fixtures ---------------------------------------------------------------

Fixture make_part(const std::string& file, std::initializer_list<FixtureObject> objects) {
    // The part comes first because each object is created with the part's tag.
    Fixture f{objects::create_part(file), {}};
    for (const FixtureObject& o : objects)
        f.objects.push_back(objects::create({o.cls, o.type, o.subtype, f.part, o.name}));
    return f;
}

// ---- Captured streams -----------------------------------------------------

namespace {
std::string read_all(int fd) {
    std::string out;
    if (fd < 0) return out;
    // The descriptor shares its file offset with the redirected stream, which left it at the end
    // of the text; without the rewind the read would find nothing.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}
}  // namespace

CaptureStreams::CaptureStreams() {
    // Text buffered before the capture must reach the old destination now, or it would be written
    // into the capture file later. Both the C++ and the C buffers can hold some.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        // mkstemp writes the chosen name over the X's, so each pass needs a fresh template.
        char name[] = "/tmp/host-capture-XXXXXX";
        files_[i] = mkstemp(name);
        // Without a file this stream stays uncaptured: saved_[i] remains -1, stop() leaves the
        // stream alone and its text is empty.
        if (files_[i] < 0) continue;
        // The name goes at once; the file lives on through its descriptor and vanishes when that
        // is closed.
        unlink(name);
        // Index 0 is descriptor 1 and index 1 is descriptor 2. The copy must be made before dup2,
        // which closes the original.
        saved_[i] = dup(i + 1);
        dup2(files_[i], i + 1);
    }
    active_ = true;
}

CaptureStreams::~CaptureStreams() {
    if (active_) stop();
    // The files stay open until here, since stop() still reads them.
    for (int fd : files_)
        if (fd >= 0) close(fd);
}

void CaptureStreams::stop() {
    if (!active_) return;
    // Flushed while the streams still point at the files, so that the last buffered text belongs
    // to the capture.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (saved_[i] >= 0) {
            dup2(saved_[i], i + 1);
            close(saved_[i]);
            saved_[i] = -1;
        }
    }
    out_ = read_all(files_[0]);
    err_ = read_all(files_[1]);
    active_ = false;
}

}  // namespace host::control

// Operations (cam.h, "Operations"): their views, type numbers and
// machining modes, states, self-IPW flag, names and tool paths; and the
// UDOP_t records of user-defined operations' runs.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_generate.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::cam {
namespace {

// ---- Type numbers and machining modes ------------------------------------

constexpr int kMilling = 1;
constexpr int kHoleMaking = 2;
constexpr int kTurning = 3;
constexpr int kWireEdm = 4;
constexpr int kUserDefined = 5;

// A row pairs the exact text of an operation's subtype with the two numbers reported for it by
// OPR_ask_type and OPR_ask_machining_mode.
struct TypeRow {
    const char* subtype;
    int type;
    int mode;
};
// No row carries kTurning or kWireEdm: those two modes are found from the operation's class in
// OPR_ask_machining_mode.
constexpr TypeRow kTypes[] = {
    {"PLANAR_MILL", 110, kMilling},       {"PLANAR_PROFILE", 111, kMilling},   {"FACE_MILLING", 120, kMilling},
    {"FACE_MILLING_AREA", 121, kMilling}, {"SPOT_DRILLING", 210, kHoleMaking}, {"DRILLING", 211, kHoleMaking},
    {"PECK_DRILLING", 212, kHoleMaking},  {"TAPPING", 213, kHoleMaking},       {"USER_DEFINED", 900, kUserDefined},
    {"DRIVE_PATH", 901, kUserDefined},
};

// The match is exact and case counts. An unlisted subtype gives nullptr, which both callers must
// handle; a found row lies in the constant table and stays valid.
const TypeRow* type_row(const Row& row) {
    for (const TypeRow& t : kTypes)
        if (row.subtype_name == t.subtype) return &t;
    return nullptr;
}

// ---- Scripted answers (tests) ----------------------------------------------

struct Scripts {
    // Keyed by the operation's tag and the OperAnswer as an int, so one operation can have some
    // answers scripted and others real.
    std::map<std::pair<unsigned int, int>, int> answers;
};
Scripts& scripts() { return host::service_state<Scripts>("scripted operation answers"); }
// Calling scripts() here requests the state during static initialisation, before a query needs it.
const bool scripts_registered = (scripts(), true);

// The scripted answer of a test, or `real`.
int answer(tag_t oper, OperAnswer which, int real) {
    // Callers compute `real` first, so a scripted value replaces only the result; the checks on
    // the operation have already run.
    const auto& a = scripts().answers;
    const auto it = a.find({oper, static_cast<int>(which)});
    return it == a.end() ? real : it->second;
}

// ---- UDOP_t records ---------------------------------------------------------------

constexpr std::uint32_t kUdopMagic = 0x55444f50u;  // "UDOP"

struct UdopRecord {
    std::uint32_t magic;
    int purpose;
    unsigned int operation;
};

// The key is the record's own address, the same pointer new_udop hands out, so a pointer can be
// looked up without being read.
struct Udops {
    std::map<const void*, std::unique_ptr<UdopRecord>> live;
};
Udops& udops() { return host::service_state<Udops>("user-defined operation runs"); }
const bool udops_registered = (udops(), true);

// The address is searched among the live records before anything behind it is touched. The
// returned reference lasts until drop_udop erases the record.
const UdopRecord& require_udop(const Call& call, const void* udop) {
    call.need(udop, "the user-defined operation");
    const auto it = udops().live.find(udop);
    if (it == udops().live.end()) call.fail(HOST_ERR_DEAD_TAG, "%p is no running user-defined operation", udop);
    return *it->second;
}

// An operation without a stored path and one whose path has no events both count as 0.
std::size_t path_size(tag_t oper) {
    const Path* p = paths().find(oper);
    return p ? p->events.size() : 0;
}

}  // namespace

// An operation by pointer: its tag and row.
Pointed operation(const Call& call, const void* oper, bool to_change) {
    // to_change is handed on to pointed(): queries pass false, and a caller that will write to the
    // row passes true.
    const Pointed o = pointed(call, oper, to_change);
    if (o.tag == 0 || !is_operation_class(o.cls)) call.fail(HOST_ERR_WRONG_CLASS, "the object is no operation");
    return o;
}

// The result points into row.params, so it must not be kept across a change to that vector.
const Param* find_param(const Row& row, std::string_view name) {
    for (const Param& p : row.params)
        if (p.name == name) return &p;
    return nullptr;
}

// Other objects and operations without path events are ignored, since there is nothing generated
// to be out of step with. The flag is read through find_row first, so the row is opened for
// editing only on the first edit after a generation.
void note_operation_edit(tag_t object) {
    const objects::Object* o = objects::find(object);
    if (!o || !is_operation_class(o->cls) || path_size(object) == 0) return;
    const Row* r = find_row(object);
    if (r && !r->edited) edit_row(object).edited = true;
}

// Clears both "since generated" flags together, and leaves the row unopened when neither is set.
// OPR_delete_tool_path uses it too.
void note_operation_generated(tag_t object) {
    const Row* r = find_row(object);
    if (r && (r->edited || r->output)) {
        Row& w = edit_row(object);
        w.edited = false;
        w.output = false;
    }
}

// The raw pointer is taken before the unique_ptr moves into the map, because the moved-from
// pointer is null. The map owns the record; the caller holds only its address until drop_udop.
void* new_udop(unsigned int operation, int purpose) {
    auto record = std::make_unique<UdopRecord>(UdopRecord{kUdopMagic, purpose, operation});
    void* p = record.get();
    udops().live.emplace(p, std::move(record));
    return p;
}

// Erasing destroys the record; a pointer that is not in the map changes nothing.
void drop_udop(void* udop) { udops().live.erase(udop); }

int live_udops() { return static_cast<int>(udops().live.size()); }

// A second script for the same operation and question overwrites the first.
void script_oper_answer(unsigned int operation, OperAnswer which, int value) {
    scripts().answers[{operation, static_cast<int>(which)}] = value;
}

void clear_oper_answers() { scripts().answers.clear(); }

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

// The view is the same for every operation, but the pointer is still checked, so a wrong object
// fails instead of getting an answer. The three view queries below work alike.
int OPR_ask_program_view(const void* oper) {
    auto call = HOST_ENTRY(oper);
    hc::operation(call, oper, false);
    return CAM_VIEW_PROGRAM;
}

int OPR_ask_method_view(const void* oper) {
    auto call = HOST_ENTRY(oper);
    hc::operation(call, oper, false);
    return CAM_VIEW_METHOD;
}

int OPR_ask_geometry_view(const void* oper) {
    auto call = HOST_ENTRY(oper);
    hc::operation(call, oper, false);
    return CAM_VIEW_GEOMETRY;
}

int OPR_ask_machine_tool_view(const void* oper) {
    auto call = HOST_ENTRY(oper);
    hc::operation(call, oper, false);
    return CAM_VIEW_MACHINE_TOOL;
}

// A subtype of "DRILLING" finds its row and gives 211; a subtype outside the table gives 0, unless
// an answer is scripted.
int OPR_ask_type(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    const hc::TypeRow* t = hc::type_row(*o.row);
    return hc::answer(o.tag, hc::OperAnswer::Type, t ? t->type : 0);
}

int OPR_ask_machining_mode(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    int mode = 0;
    // The table decides first; the class is consulted only for subtypes it doesn't list. If
    // neither fits, the mode stays 0.
    if (const hc::TypeRow* t = hc::type_row(*o.row)) mode = t->mode;
    else if (host::objects::is_subclass(o.cls, hc::classes().lmcop)) mode = hc::kTurning;
    else if (host::objects::is_subclass(o.cls, hc::classes().wemcop)) mode = hc::kWireEdm;
    return hc::answer(o.tag, hc::OperAnswer::Mode, mode);
}

// Generated means that the path holds at least one event.
int OPR_is_generated(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    return hc::answer(o.tag, hc::OperAnswer::Generated, hc::path_size(o.tag) != 0 ? 1 : 0);
}

int OPR_is_edited_since_generated(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    return hc::answer(o.tag, hc::OperAnswer::Edited, o.row->edited ? 1 : 0);
}

int OPR_is_output_since_generated(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    return hc::answer(o.tag, hc::OperAnswer::Output, o.row->output ? 1 : 0);
}

int OPR_has_self_ipw(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    return hc::answer(o.tag, hc::OperAnswer::SelfIpw, o.row->self_ipw ? 1 : 0);
}

// The operation is looked up for reading first and a second time for change only if the flag is
// still unset, so repeated calls make no further edit.
void OPR_mark_output(void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    if (!o.row->output) hc::operation(call, oper, true).row->output = true;
}

// The buffer must hold CAM_OPER_NAME_SIZE bytes. A longer name is cut to one byte less, which
// leaves room for the closing NUL that is always written.
void OPR_ask_name(const void* oper, char* name) {
    auto call = HOST_ENTRY(oper, name);
    call.need(name, "the name buffer");
    const hc::Pointed o = hc::operation(call, oper, false);
    const std::string n = host::objects::require(o.tag).name;
    const std::size_t length = n.size() < CAM_OPER_NAME_SIZE - 1 ? n.size() : CAM_OPER_NAME_SIZE - 1;
    std::memcpy(name, n.data(), length);
    name[length] = '\0';
}

// Returns the number of path events, not just 0 or 1, and does not consult scripted answers.
int OPR_ask_path_presence(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    return static_cast<int>(hc::path_size(o.tag));
}

void OPR_delete_tool_path(void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    if (hc::path_size(o.tag) != 0) CAM_PATH_delete(o.tag);
    // The flags are cleared even if there was no path to delete, because they describe a
    // generation that no longer counts.
    if (o.row->edited || o.row->output) hc::note_operation_generated(o.tag);
}

// The record keeps a tag, not an object pointer, so the operation is looked up anew and its class
// checked on each call.
void* UDOP_ask_oper_of_kx_udop(const void* udop) {
    auto call = HOST_ENTRY(udop);
    const unsigned int t = hc::require_udop(call, udop).operation;
    return const_cast<host::objects::Object*>(
        &call.live_of_class(t, static_cast<int>(hc::classes().opr), "an operation"));
}

int UDOP_ask_purpose_of_kx_udop(const void* udop) {
    auto call = HOST_ENTRY(udop);
    return hc::require_udop(call, udop).purpose;
}

}  // extern "C"

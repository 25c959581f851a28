// The host's Tcl interpreters and the table that runs scripts in them.
#include "host/platform/tcl/tcl.h"

#include <tcl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"

HOST_CODE_TEXTS(HOST_TCL_CODES);

struct TCL_interp_s {
    Tcl_Interp* tcl = nullptr;
    std::string error;
    std::string result;  // the value of the last successful evaluation
    std::string value;   // the text of the last variable read
};

namespace {

struct Command {
    TCL_command_fn_t fn;
    void* data;
    TCL_free_fn_t free_data;  // null: the data stays its caller's
};

int refuse_exit(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("exit is disabled in this interpreter", -1));
    return TCL_ERROR;
}

int run_command(ClientData data, Tcl_Interp* interp, int argc, Tcl_Obj* const objv[]) {
    const auto* c = static_cast<const Command*>(data);
    std::vector<const char*> argv(static_cast<std::size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) argv[static_cast<std::size_t>(i)] = Tcl_GetString(objv[i]);
    char result[TCL_RESULT_CHARS] = {};
    const int st = c->fn(c->data, argc, argv.data(), result);
    result[TCL_RESULT_CHARS - 1] = '\0';
    Tcl_SetObjResult(interp, Tcl_NewStringObj(result, -1));
    return st == 0 ? TCL_OK : TCL_ERROR;
}

void drop_command(ClientData data) {
    auto* c = static_cast<Command*>(data);
    if (c->free_data) c->free_data(c->data);
    delete c;
}


// The live interpreters and their numbers. Interpreters belong to their
// makers, not to a session: the registry lives as long as the process.
struct Interps {
    std::map<const TCL_interp_t*, unsigned long> live;
    unsigned long last_serial = 0;
};
Interps& interps() {
    static auto* i = new Interps;
    return *i;
}

unsigned long serial_of(const TCL_interp_t* interp) {
    const auto& live = interps().live;
    const auto it = interp ? live.find(interp) : live.end();
    return it == live.end() ? 0 : it->second;
}

// Raises on behalf of the call unless the pointer is a live interpreter.
void need_interp(const host::Call& call, const TCL_interp_t* interp) {
    call.need(interp, "the interpreter");
    if (serial_of(interp) == 0)
        call.fail(HOST_ERR_BAD_HANDLE, "%p is no live interpreter", static_cast<const void*>(interp));
}

// Keeps the value or the error of an evaluation that ended with `st`: 0
// for success, 1 for an error.
int keep_outcome(TCL_interp_t* interp, int st) {
    const char* const text = Tcl_GetStringResult(interp->tcl);
    interp->error = st == TCL_OK ? "" : text;
    interp->result = st == TCL_OK ? text : "";
    Tcl_ResetResult(interp->tcl);
    return st == TCL_OK ? 0 : 1;
}

// A variable name that Tcl would always read as "array(element)".
bool reads_as_element(const char* name) {
    const std::size_t n = std::strlen(name);
    return n > 0 && name[n - 1] == ')' && std::strchr(name, '(') != nullptr;
}

void need_variable_name(const host::Call& call, const char* name) {
    call.need(name, "the variable name");
    if (reads_as_element(name)) call.fail(TCL_ERR_BAD_NAME, "the name \"%s\" would be read as an array element", name);
}

// What made a variable operation fail, from the reason Tcl puts after the
// last ": " of its message (the reasons are fixed texts of Tcl's).
enum class VarFailure { Missing, NotArray, IsArray, Other };
VarFailure failure_of(const std::string& message) {
    const std::size_t at = message.rfind(": ");
    const std::string reason = at == std::string::npos ? message : message.substr(at + 2);
    if (reason == "no such variable" || reason == "no such element in array") return VarFailure::Missing;
    if (reason == "variable isn't array") return VarFailure::NotArray;
    if (reason == "variable is array") return VarFailure::IsArray;
    return VarFailure::Other;
}

// After a failed variable operation: raises for it unless the variable or
// element was only missing (returns then, Tcl's message dropped).
void raise_unless_missing(const host::Call& call, TCL_interp_t* interp, const char* name, const char* element) {
    const std::string message = Tcl_GetStringResult(interp->tcl);
    Tcl_ResetResult(interp->tcl);
    switch (failure_of(message)) {
        case VarFailure::Missing: return;
        case VarFailure::NotArray:
            call.fail(TCL_ERR_NOT_ARRAY, "\"%s\" is a scalar: it has no element \"%s\"", name, element ? element : "");
        case VarFailure::IsArray: call.fail(TCL_ERR_IS_ARRAY, "\"%s\" is an array, not a scalar", name);
        case VarFailure::Other: break;
    }
    interp->error = message;
    call.fail(TCL_ERR_FAILED, "%s", message.c_str());
}

constexpr int kVarFlags = TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG;

void set_var(const host::Call& call, TCL_interp_t* interp, const char* name, const char* element, const char* value) {
    need_interp(call, interp);
    need_variable_name(call, name);
    call.need(value, "the value");
    if (!Tcl_SetVar2Ex(interp->tcl, name, element, Tcl_NewStringObj(value, -1), kVarFlags)) {
        raise_unless_missing(call, interp, name, element);
        // "no such variable" on a set: a link to a variable that is gone.
        call.fail(TCL_ERR_FAILED, "\"%s\" cannot be set", name);
    }
}

int ask_var(const host::Call& call, TCL_interp_t* interp, const char* name, const char* element, const char** value) {
    need_interp(call, interp);
    call.need(value, "the value output");
    *value = "";
    need_variable_name(call, name);
    interp->value.clear();
    Tcl_Obj* const obj = Tcl_GetVar2Ex(interp->tcl, name, element, kVarFlags);
    if (!obj) {
        raise_unless_missing(call, interp, name, element);
        return 1;
    }
    int length = 0;
    const char* const bytes = Tcl_GetStringFromObj(obj, &length);
    interp->value.assign(bytes, static_cast<std::size_t>(length));
    *value = interp->value.c_str();
    return 0;
}

void define_command(const host::Call& call, TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data,
                    TCL_free_fn_t free_data) {
    need_interp(call, interp);
    call.need(name, "the name");
    call.need(reinterpret_cast<void*>(fn), "the routine");
    Tcl_CreateObjCommand(interp->tcl, name, run_command, new Command{fn, data, free_data}, drop_command);
}

int eval(TCL_interp_t* interp, const char* command) {
    auto call = HOST_ENTRY_TEXT(command, interp);
    int status;
    if (call.status(status)) return status;
    need_interp(call, interp);
    call.need(command, "the command");
    return keep_outcome(interp, Tcl_EvalEx(interp->tcl, command, -1, TCL_EVAL_GLOBAL));
}

}  // namespace

extern "C" {

const PVTBL_tcl_t pvtbl_tcl = {eval};

TCL_interp_t* TCL_create_interp(void) {
    HOST_ENTRY();
    static const bool found = (Tcl_FindExecutable(nullptr), true);
    (void)found;
    auto* interp = new TCL_interp_t;
    interp->tcl = Tcl_CreateInterp();
    // A script must not end the process: "exit" becomes an error.
    Tcl_CreateObjCommand(interp->tcl, "exit", refuse_exit, nullptr, nullptr);
    interps().live.emplace(interp, ++interps().last_serial);
    return interp;
}

void TCL_delete_interp(TCL_interp_t* interp) {
    auto call = HOST_ENTRY(interp);
    if (!interp) return;
    need_interp(call, interp);
    // A command of the host that asks, from inside the interpreter's own
    // script, for its deletion would leave the evaluation under way (and
    // its callers) on freed memory: refused, the interpreter left whole.
    if (Tcl_InterpActive(interp->tcl))
        call.fail(TCL_ERR_BUSY, "the interpreter %p is running a script", static_cast<const void*>(interp));
    interps().live.erase(interp);
    Tcl_DeleteInterp(interp->tcl);
    delete interp;
}

void TCL_define_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data) {
    auto call = HOST_ENTRY_TEXT(name, interp);
    define_command(call, interp, name, fn, data, nullptr);
}

void TCL_define_owned_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data,
                              TCL_free_fn_t free_data) {
    auto call = HOST_ENTRY_TEXT(name, interp);
    call.need(reinterpret_cast<void*>(free_data), "the routine freeing the data");
    define_command(call, interp, name, fn, data, free_data);
}

const char* TCL_ask_error(TCL_interp_t* interp) {
    auto call = HOST_ENTRY(interp);
    need_interp(call, interp);
    return interp->error.c_str();
}

const char* TCL_ask_result(TCL_interp_t* interp) {
    auto call = HOST_ENTRY(interp);
    need_interp(call, interp);
    return interp->result.c_str();
}

struct Tcl_Interp* TCL_ask_tcl_interp(const TCL_interp_t* interp) {
    HOST_ENTRY(interp);
    return serial_of(interp) != 0 ? interp->tcl : nullptr;
}

void TCL_set_var(TCL_interp_t* interp, const char* name, const char* element, const char* value) {
    auto call = HOST_ENTRY_TEXT(name, interp, element, value);
    set_var(call, interp, name, element, value);
}

void TCL_set_var_at(TCL_interp_t* interp, const char* name, int index, const char* value) {
    auto call = HOST_ENTRY_TEXT(name, interp, index, value);
    set_var(call, interp, name, std::to_string(index).c_str(), value);
}

int TCL_ask_var(TCL_interp_t* interp, const char* name, const char* element, const char** value) {
    auto call = HOST_ENTRY_TEXT(name, interp, element, value);
    return ask_var(call, interp, name, element, value);
}

int TCL_ask_var_at(TCL_interp_t* interp, const char* name, int index, const char** value) {
    auto call = HOST_ENTRY_TEXT(name, interp, index, value);
    return ask_var(call, interp, name, std::to_string(index).c_str(), value);
}

int TCL_unset_var(TCL_interp_t* interp, const char* name, const char* element) {
    auto call = HOST_ENTRY_TEXT(name, interp, element);
    need_interp(call, interp);
    need_variable_name(call, name);
    if (Tcl_UnsetVar2(interp->tcl, name, element, kVarFlags) == TCL_OK) return 0;
    raise_unless_missing(call, interp, name, element);
    return 1;
}

int TCL_is_proc(TCL_interp_t* interp, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, interp);
    need_interp(call, interp);
    call.need(name, "the name");
    // "info args" answers for a procedure only; the words go over as
    // objects, so the name is never read as script text.
    Tcl_Obj* words[3] = {Tcl_NewStringObj("::info", -1), Tcl_NewStringObj("args", -1), Tcl_NewStringObj(name, -1)};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    const int st = Tcl_EvalObjv(interp->tcl, 3, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    Tcl_ResetResult(interp->tcl);
    return st == TCL_OK ? 1 : 0;
}

int TCL_call_command(TCL_interp_t* interp, const char* name, int argc, const char* const args[]) {
    auto call = HOST_ENTRY_TEXT(name, interp, argc, args);
    need_interp(call, interp);
    call.need(name, "the command name");
    if (argc < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the count of words %d is below 0", argc);
    if (argc > 0) call.need(args, "the words");
    for (int i = 0; i < argc; ++i)
        if (!args[i]) call.fail(HOST_ERR_NULL_ARGUMENT, "word %d is null", i);
    std::vector<Tcl_Obj*> words;
    words.reserve(static_cast<std::size_t>(argc) + 1);
    words.push_back(Tcl_NewStringObj(name, -1));
    for (int i = 0; i < argc; ++i) words.push_back(Tcl_NewStringObj(args[i], -1));
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    const int st = Tcl_EvalObjv(interp->tcl, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    return keep_outcome(interp, st);
}

int TCL_is_interp(const TCL_interp_t* interp) { return serial_of(interp) != 0 ? 1 : 0; }

unsigned long TCL_ask_interp_serial(const TCL_interp_t* interp) { return serial_of(interp); }

}  // extern "C"

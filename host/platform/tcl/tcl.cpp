// The host's Tcl interpreters and the table that runs scripts in them.
#include "host/platform/tcl/tcl.h"

#include <tcl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"

struct TCL_interp_s {
    Tcl_Interp* tcl = nullptr;
    std::string error;
};

namespace {

struct Command {
    TCL_command_fn_t fn;
    void* data;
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

void drop_command(ClientData data) { delete static_cast<Command*>(data); }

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

int eval(TCL_interp_t* interp, const char* command) {
    auto call = HOST_ENTRY_TEXT(command, interp);
    int status;
    if (call.status(status)) return status;
    need_interp(call, interp);
    call.need(command, "the command");
    const int st = Tcl_EvalEx(interp->tcl, command, -1, TCL_EVAL_GLOBAL);
    interp->error = st == TCL_OK ? "" : Tcl_GetStringResult(interp->tcl);
    return st == TCL_OK ? 0 : 1;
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
    interps().live.erase(interp);
    Tcl_DeleteInterp(interp->tcl);
    delete interp;
}

void TCL_define_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data) {
    auto call = HOST_ENTRY_TEXT(name, interp);
    need_interp(call, interp);
    call.need(name, "the name");
    call.need(reinterpret_cast<void*>(fn), "the routine");
    Tcl_CreateObjCommand(interp->tcl, name, run_command, new Command{fn, data}, drop_command);
}

const char* TCL_ask_error(TCL_interp_t* interp) {
    auto call = HOST_ENTRY(interp);
    need_interp(call, interp);
    return interp->error.c_str();
}

int TCL_is_interp(const TCL_interp_t* interp) { return serial_of(interp) != 0 ? 1 : 0; }

unsigned long TCL_ask_interp_serial(const TCL_interp_t* interp) { return serial_of(interp); }

}  // extern "C"

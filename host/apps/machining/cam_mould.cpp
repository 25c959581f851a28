// Mould objects (cam_mould.h): the table of commands, the moulds the host
// holds, and the commands run on a mould's own state.
#include "host/apps/machining/cam_mould.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"

namespace host::cam::mould {
namespace {

struct Mould {
    void* sheet = nullptr;
    TCL_interp_t* result = nullptr;
    unsigned long result_serial = 0;  // the interpreter's number when it was given
    std::vector<std::pair<std::string, std::string>> values;  // in order of first setting
    std::string answer;
};

// A command: its words (the command's own first) and the mould; answers
// the command's answer or raises on behalf of the call, the mould as it was.
using Command = std::string (*)(const Call& call, Mould& m, const std::vector<std::string>& words);

struct Moulds {
    std::map<const void*, std::unique_ptr<Mould>> live;
};
Moulds& moulds() { return service_state<Moulds>("manufacturing moulds"); }
const bool moulds_registered = (moulds(), true);

// The table of commands and the calls of the module's initialisation (its
// own entry point's, not DBC_MOLD_create's building of a missing table):
// made once in the process, not undone by a reset (as a module's table is).
struct Module {
    std::map<std::string, Command, std::less<>> commands;
    int init_calls = 0;
};
Module& module() {
    static Module m;
    return m;
}

Mould& mould_of(const Call& call, const void* mould) {
    const auto& live = moulds().live;
    const auto it = mould ? live.find(mould) : live.end();
    if (it == live.end() || loose_class(mould) != classes().dbc_mold)
        call.fail(DBC_MOLD_ERR_NOT_A_MOULD, "%p is no live mould", mould);
    return *it->second;
}

// Gives the mould the interpreter result (null: none); raises on behalf of
// the call, the mould as it was, for a pointer that is no live interpreter.
void give_result(const Call& call, Mould& m, TCL_interp_t* result) {
    const unsigned long serial = TCL_ask_interp_serial(result);
    if (result && serial == 0)
        call.fail(DBC_MOLD_ERR_NO_INTERPRETER, "%p is no live interpreter", static_cast<const void*>(result));
    m.result = result;
    m.result_serial = serial;
}

// ---- commands ----

bool is_name(std::string_view w) {
    if (w.empty() || w.size() > DBC_MOLD_MAX_NAME) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(w[0])) return false;
    for (char c : w)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// The name of a command of exactly `count` words (the command's included).
const std::string& name_word(const Call& call, const std::vector<std::string>& words, std::size_t count) {
    if (words.size() != count)
        call.fail(DBC_MOLD_ERR_BAD_ARGUMENTS, "\"%s\" takes %zu words, not %zu", words[0].c_str(), count, words.size());
    if (count > 1 && !is_name(words[1]))
        call.fail(DBC_MOLD_ERR_BAD_ARGUMENTS, "\"%s\" is no value name", words[1].c_str());
    return words[count > 1 ? 1 : 0];
}

std::vector<std::pair<std::string, std::string>>::iterator find_value(Mould& m, std::string_view name) {
    auto it = m.values.begin();
    while (it != m.values.end() && it->first != name) ++it;
    return it;
}

std::string cmd_set(const Call& call, Mould& m, const std::vector<std::string>& words) {
    if (words.size() < 3) call.fail(DBC_MOLD_ERR_BAD_ARGUMENTS, "\"set\" takes a name and a value");
    if (!is_name(words[1])) call.fail(DBC_MOLD_ERR_BAD_ARGUMENTS, "\"%s\" is no value name", words[1].c_str());
    std::string value = words[2];
    for (std::size_t i = 3; i < words.size(); ++i) value += " " + words[i];
    if (value.size() > DBC_MOLD_MAX_VALUE)
        call.fail(DBC_MOLD_ERR_BAD_ARGUMENTS, "a value of %zu characters (%d at most)", value.size(), DBC_MOLD_MAX_VALUE);
    if (auto it = find_value(m, words[1]); it != m.values.end()) it->second = value;
    else m.values.emplace_back(words[1], value);
    return value;
}

std::string cmd_get(const Call& call, Mould& m, const std::vector<std::string>& words) {
    const std::string& name = name_word(call, words, 2);
    const auto it = find_value(m, name);
    if (it == m.values.end()) call.fail(DBC_MOLD_ERR_NO_VALUE, "the mould holds no \"%s\"", name.c_str());
    return it->second;
}

std::string cmd_unset(const Call& call, Mould& m, const std::vector<std::string>& words) {
    std::string value = cmd_get(call, m, words);
    m.values.erase(find_value(m, words[1]));
    return value;
}

std::string cmd_exists(const Call& call, Mould& m, const std::vector<std::string>& words) {
    return find_value(m, name_word(call, words, 2)) != m.values.end() ? "1" : "0";
}

std::string cmd_list(const Call& call, Mould& m, const std::vector<std::string>& words) {
    name_word(call, words, 1);
    std::string out;
    for (const auto& v : m.values) out += (out.empty() ? "" : " ") + v.first;
    return out;
}

std::string cmd_clear(const Call& call, Mould& m, const std::vector<std::string>& words) {
    name_word(call, words, 1);
    const std::size_t n = m.values.size();
    m.values.clear();
    return std::to_string(n);
}

std::string cmd_sheet(const Call& call, Mould& m, const std::vector<std::string>& words) {
    name_word(call, words, 1);
    return m.sheet ? "1" : "0";
}

void build_commands() {
    Module& mod = module();
    if (!mod.commands.empty()) return;
    mod.commands = {{"set", cmd_set},     {"get", cmd_get},     {"unset", cmd_unset}, {"exists", cmd_exists},
                    {"list", cmd_list},   {"clear", cmd_clear}, {"sheet", cmd_sheet}};
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// The text as one word of a Tcl command: every character that Tcl could
// take for something other than itself behind a backslash, control
// characters as octal escapes.
std::string tcl_word(std::string_view text) {
    if (text.empty()) return "{}";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
        if (plain) {
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            out += '\\';
            out += ch;
        }
    }
    return out;
}

}  // namespace
}  // namespace host::cam::mould

namespace hcm = host::cam::mould;

extern "C" {

void DBC_MOLD_init_module(void) {
    HOST_ENTRY();
    ++hcm::module().init_calls;
    hcm::build_commands();
}

int DBC_MOLD_ask_init_calls(void) { return hcm::module().init_calls; }

void* DBC_MOLD_create(void* const* sheet, TCL_interp_t* const* result) {
    auto call = HOST_ENTRY(sheet, result);
    hcm::build_commands();
    auto m = std::make_unique<hcm::Mould>();
    m->sheet = sheet ? *sheet : nullptr;
    hcm::give_result(call, *m, result ? *result : nullptr);
    void* p = m.get();
    hcm::moulds().live.emplace(p, std::move(m));
    host::cam::register_loose(p, host::cam::classes().dbc_mold);
    return p;
}

int DBC_MOLD_is_mould(const void* mould) {
    return mould && host::cam::loose_class(mould) == host::cam::classes().dbc_mold &&
                   hcm::moulds().live.count(mould) != 0
               ? 1
               : 0;
}

void DBC_MOLD_delete(void* mould) {
    auto call = HOST_ENTRY(mould);
    hcm::mould_of(call, mould);
    host::cam::forget_loose(mould);
    hcm::moulds().live.erase(mould);
}

void DBC_MOLD_exec_command(void* mould, const char* command) {
    auto call = HOST_ENTRY_TEXT(command, mould);
    hcm::Mould& m = hcm::mould_of(call, mould);
    call.need(command, "the command");
    const std::vector<std::string> words = hcm::words_of(command);
    if (words.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "the command is blank");
    const auto& commands = hcm::module().commands;
    const auto it = commands.find(words[0]);
    if (it == commands.end()) call.fail(DBC_MOLD_ERR_UNKNOWN_COMMAND, "no mould command \"%s\"", words[0].c_str());
    if (!m.result) {
        m.answer = it->second(call, m, words);
        return;
    }
    // The interpreter is checked before the command runs (it may have been
    // deleted since it was given, or another made at its address); the
    // command runs on a copy of the values, kept only when the interpreter
    // took the answer, so that every failure leaves the mould as it was.
    if (TCL_ask_interp_serial(m.result) != m.result_serial)
        call.fail(DBC_MOLD_ERR_NO_INTERPRETER, "the mould's interpreter %p was deleted",
                  static_cast<const void*>(m.result));
    hcm::Mould changed = m;
    const std::string answer = it->second(call, changed, words);
    const std::string script = "set ::dbc_mold_result " + hcm::tcl_word(answer);
    if (pvtbl_tcl.eval(m.result, script.c_str()) != 0)
        call.fail(DBC_MOLD_ERR_RESULT_REFUSED, "the interpreter refused the answer: %s", TCL_ask_error(m.result));
    m.values = std::move(changed.values);
    m.answer = answer;
}

void DBC_MOLD_set_sheet(void* mould, void* sheet) {
    auto call = HOST_ENTRY(mould, sheet);
    hcm::mould_of(call, mould).sheet = sheet;
}

void* DBC_MOLD_ask_sheet(const void* mould) {
    auto call = HOST_ENTRY(mould);
    return hcm::mould_of(call, mould).sheet;
}

void DBC_MOLD_set_interp_result(void* mould, TCL_interp_t* result) {
    auto call = HOST_ENTRY(mould, result);
    hcm::give_result(call, hcm::mould_of(call, mould), result);
}

TCL_interp_t* DBC_MOLD_ask_interp_result(const void* mould) {
    auto call = HOST_ENTRY(mould);
    return hcm::mould_of(call, mould).result;
}

const char* DBC_MOLD_ask_answer(const void* mould) {
    auto call = HOST_ENTRY(mould);
    return hcm::mould_of(call, mould).answer.c_str();
}

int DBC_MOLD_ask_live_count(void) { return static_cast<int>(hcm::moulds().live.size()); }

}  // extern "C"

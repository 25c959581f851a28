// The post run (mom_post_run.h): the events of a tool path set the post's
// mom_ variables and call its Tcl procedures, which write blocks through
// the definition's templates.
//
// What a post keeps between runs (its block writer: modal words and the
// next sequence number; whether its program has started) is kept here by
// the serial of the post's interpreter, which no later interpreter takes:
// a post object deleted leaves a state that no live interpreter matches,
// dropped at the next run. The state is no model state: an undo does not
// take a run back (the output file is written already).
//
// The run costs a fixed amount per event: the path's events are read by
// index from the path's list, each variable is one Tcl variable set, each
// block's words are looked up in the (fixed) definition, and the output
// grows at its end.
#include "host/apps/machining/mom_post_run.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/cam_ude.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

namespace host::cam::mom {
namespace {

// What a post keeps between runs, and the run's output while it runs.
struct RunState {
    TCL_interp_t* interp = nullptr;
    unsigned long serial = 0;
    const PostDefinition* def = nullptr;
    std::optional<BlockWriter> writer;
    bool started = false;   // the program has started (the file begun)
    bool commands = false;  // its Tcl commands are defined
    std::string output;     // the blocks of the run under way
};

std::unordered_map<unsigned long, std::unique_ptr<RunState>>& run_states() {
    static auto* const states = new std::unordered_map<unsigned long, std::unique_ptr<RunState>>;
    return *states;
}

// ---- Numbers and variables -------------------------------------------------------

// The shortest text that reads back as the same double.
std::string run_number_text(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void run_set(TCL_interp_t* interp, const char* name, const char* text) { TCL_set_var(interp, name, nullptr, text); }
void run_set(TCL_interp_t* interp, const char* name, double v) {
    TCL_set_var(interp, name, nullptr, run_number_text(v).c_str());
}
void run_set_int(TCL_interp_t* interp, const char* name, long v) {
    TCL_set_var(interp, name, nullptr, std::to_string(v).c_str());
}
void run_set_vec(TCL_interp_t* interp, const char* name, const double* v) {
    for (int i = 0; i < 3; ++i) TCL_set_var_at(interp, name, i, run_number_text(v[i]).c_str());
}

template <class T>
T run_read(const unsigned char* block, std::size_t at) {
    T v{};
    std::memcpy(&v, block + at, sizeof v);
    return v;
}

// A text field of a block: at most `bytes` characters, ended by its NUL.
std::string run_text(const unsigned char* block, std::size_t at, std::size_t bytes) {
    const char* p = reinterpret_cast<const char*>(block + at);
    return std::string(p, strnlen(p, bytes));
}

// ---- Events ------------------------------------------------------------------------

// The procedures of the post-processor commands by kind, and where each
// kind's command text lies (its 32-bit flag, then 80 bytes), or its free
// text (131 characters).
struct CommandKind {
    int kind;
    const char* event;
    int flag_at;  // -1: a free text at text_at
    int text_at;  // -1: no text
};
constexpr CommandKind kRunCommands[] = {
    {205, "tool_change", 76, 80},
    {206, "origin", 28, 32},
    {207, "sequence_number", 20, 24},
    {208, "set_mode", 44, 48},
    {209, "select_head", 44, 48},
    {210, "cutcom", 32, 36},
    {211, "spindle_rpm", 60, 64},
    {212, "spindle_off", 4, 8},
    {213, "coolant_on", 8, 12},
    {214, "coolant_off", 4, 8},
    {215, "opstop", 4, 8},
    {216, "stop", 4, 8},
    {217, "opskip_on", 4, 8},
    {218, "opskip_off", 4, 8},
    {219, "dwell", 16, 20},
    {220, "command_220", -1, -1},
    {221, "auxfun", 8, 12},
    {222, "prefun", 8, 12},
    {223, "clamp", 12, 16},
    {224, "length_compensation", 8, 12},
    {225, "rotate", 32, 36},
    {226, "tool_preselect", 8, 12},
    {227, "insert", -1, 12},
    {228, "pprint", -1, 4},
    {229, "operator_message", -1, 4},
    {230, "command_230", -1, -1},
    {231, "thread_wire", 4, 8},
    {232, "cut_wire", 4, 8},
    {233, "flush", 20, 32},
    {234, "flush_tank", 8, 12},
    {235, "power", 12, 16},
    {236, "wire_guides", 4, 8},
    {237, "wire_angle", 24, 28},
    {238, "fedrat", 12, 16},
    {239, "wire_cutcom", 16, 24},
};
static_assert(sizeof kRunCommands / sizeof kRunCommands[0] == CEVENT_KIND_LAST_COMMAND - CEVENT_KIND_FIRST_COMMAND + 1);

constexpr std::size_t kRunCommandTextBytes = 80;
constexpr std::size_t kRunFreeTextBytes = 132;

const char* run_motion_type(int type) {
    switch (type) {
        case CAM_MOTION_RAPID: return "RAPID";
        case CAM_MOTION_CUT: return "CUT";
        case CAM_MOTION_ENGAGE: return "ENGAGE";
        case CAM_MOTION_RETRACT: return "RETRACT";
        case CAM_MOTION_STEPOVER: return "STEPOVER";
        default: return "UNKNOWN";
    }
}

// The mom_ variables of a motion, its lengths and feed times `scale` (the
// part's units to the post's); answers its event name.
const char* run_motion(TCL_interp_t* interp, const unsigned char* b, double prev[3], bool& first, double scale) {
    double end[3], axis[3], centre[3], arc_axis[3];
    std::memcpy(end, b + 56, sizeof end);
    std::memcpy(axis, b + 80, sizeof axis);
    std::memcpy(centre, b + 104, sizeof centre);
    std::memcpy(arc_axis, b + 128, sizeof arc_axis);
    for (int i = 0; i < 3; ++i) {
        end[i] *= scale;
        centre[i] *= scale;
    }
    const double radius = run_read<double>(b, 152) * scale;
    const double feed = run_read<double>(b, 168) * scale;
    const int type = run_read<int>(b, 176);
    if (first) std::memcpy(prev, end, sizeof end);
    first = false;
    run_set_vec(interp, "mom_pos", end);
    run_set_vec(interp, "mom_prev_pos", prev);
    run_set_vec(interp, "mom_tool_axis", axis);
    run_set(interp, "mom_feed_rate", type == CAM_MOTION_RAPID ? 0.0 : feed);
    run_set(interp, "mom_motion_type", run_motion_type(type));
    const bool arc = arc_axis[0] != 0 || arc_axis[1] != 0 || arc_axis[2] != 0;
    const char* event = type == CAM_MOTION_RAPID ? "rapid_move" : "linear_move";
    if (arc) {
        const double delta[3] = {centre[0] - prev[0], centre[1] - prev[1], centre[2] - prev[2]};
        run_set_vec(interp, "mom_pos_arc_center", centre);
        run_set_vec(interp, "mom_arc_center_delta", delta);
        run_set_vec(interp, "mom_arc_axis", arc_axis);
        run_set(interp, "mom_arc_radius", radius);
        const double turn = arc_axis[0] * axis[0] + arc_axis[1] * axis[1] + arc_axis[2] * axis[2];
        run_set(interp, "mom_arc_direction", turn >= 0 ? "CCLW" : "CLW");
        event = "circular_move";
    }
    std::memcpy(prev, end, sizeof end);
    return event;
}

// The mom_ variables of a post-processor command.
void run_command(TCL_interp_t* interp, const CommandKind& k, const unsigned char* b, double scale) {
    std::string text;
    if (k.text_at >= 0 && k.flag_at < 0) text = run_text(b, k.text_at, kRunFreeTextBytes);
    else if (k.text_at >= 0 && run_read<int>(b, k.flag_at) != 0) text = run_text(b, k.text_at, kRunCommandTextBytes);
    run_set(interp, "mom_event_text", text.c_str());
    switch (k.kind) {
        case 205:
            run_set_int(interp, "mom_tool_number", run_read<int>(b, 40));
            run_set_int(interp, "mom_tool_adjust_register", run_read<int>(b, 44));
            run_set(interp, "mom_tool_diameter", run_read<double>(b, 0) * scale);
            run_set(interp, "mom_tool_corner_radius", run_read<double>(b, 8) * scale);
            run_set(interp, "mom_tool_name", text.c_str());
            break;
        case 211: {
            static const char* const directions[] = {"CLW", "CCLW"};
            const int direction = run_read<int>(b, 20);
            run_set(interp, "mom_spindle_speed", run_read<double>(b, 0));
            run_set_int(interp, "mom_spindle_mode", run_read<int>(b, 16));
            run_set(interp, "mom_spindle_direction", direction == 0 || direction == 1 ? directions[direction] : "NONE");
            run_set(interp, "mom_spindle_status", "ON");
            break;
        }
        case 212: run_set(interp, "mom_spindle_status", "OFF"); break;
        case 213: {
            static const char* const modes[] = {"FLOOD", "MIST", "THRU", "TAP"};
            const int mode = run_read<int>(b, 0);
            run_set(interp, "mom_coolant_mode", mode >= 0 && mode <= 3 ? modes[mode] : "FLOOD");
            run_set(interp, "mom_coolant_status", "ON");
            break;
        }
        case 214: run_set(interp, "mom_coolant_status", "OFF"); break;
        case 219:
            run_set(interp, "mom_dwell", run_read<double>(b, 0));
            run_set(interp, "mom_dwell_unit", run_read<int>(b, 8) == 1 ? "REVOLUTIONS" : "SECONDS");
            break;
        case 221: run_set_int(interp, "mom_auxfun", run_read<int>(b, 0)); break;
        case 222: run_set_int(interp, "mom_prefun", run_read<int>(b, 0)); break;
        case 224: run_set_int(interp, "mom_length_comp_register", run_read<int>(b, 0)); break;
        case 226: run_set_int(interp, "mom_next_tool_number", run_read<int>(b, 0)); break;
        case 238: run_set(interp, "mom_feed_rate", run_read<double>(b, 0) * scale); break;
        default: break;
    }
}

// Calls the post's procedure of an event when it has one; a Tcl error is
// the run's error, carrying Tcl's message.
void run_procedure(const Call& call, TCL_interp_t* interp, std::string& proc, const char* event) {
    proc.assign("MOM_").append(event);
    if (!TCL_is_proc(interp, proc.c_str())) return;
    if (TCL_call_command(interp, proc.c_str(), 0, nullptr) != 0)
        call.fail(POST_ERR_EVENT_FAILED, "%s: %s", proc.c_str(), TCL_ask_error(interp));
}

// ---- The Tcl commands -------------------------------------------------------------

int run_tcl_error(char* result, const std::string& text) {
    std::snprintf(result, TCL_RESULT_CHARS, "%s", text.c_str());
    return 1;
}

const char* run_refusal(int code) {
    switch (code) {
        case POST_ERR_NO_SYMBOL: return "the post has no block of that name";
        case POST_ERR_NOT_IN_BLOCK: return "a value of a word the block lacks";
        case POST_ERR_MISSING_WORD: return "a required word has no value";
        case POST_ERR_OUT_OF_RANGE: return "a value is outside its address's range";
        case POST_ERR_NUMBER_TOO_LARGE: return "a value does not fit its format";
        default: return "the block cannot be written";
    }
}

// The value of a word from the variable its source names ("name" or
// "name(element)"): false for none.
bool run_word_value(TCL_interp_t* interp, const std::string& address, double& value, std::string& why) {
    const char* source = nullptr;
    if (TCL_ask_var(interp, "mom_source", address.c_str(), &source) != 0 || !*source) return false;
    const std::string name = source;
    const char* text = nullptr;
    int missing;
    const std::size_t open = name.find('(');
    if (open != std::string::npos && name.size() > open + 1 && name.back() == ')') {
        const std::string array = name.substr(0, open), element = name.substr(open + 1, name.size() - open - 2);
        missing = TCL_ask_var(interp, array.c_str(), element.c_str(), &text);
    } else {
        missing = TCL_ask_var(interp, name.c_str(), nullptr, &text);
    }
    if (missing != 0 || !*text) return false;
    const std::string_view t(text);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(value)) {
        why = "the value of " + address + " (" + name + ") is no number: " + std::string(t.substr(0, 60));
        return false;
    }
    return true;
}

int run_do_template_body(RunState* state, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]) {
    if (argc != 2) return run_tcl_error(result, "usage: MOM_do_template block");
    const Block* block = state->def->block(argv[1]);
    if (!block) return run_tcl_error(result, std::string("MOM_do_template: the post has no block ") + argv[1]);
    std::map<std::string, double, std::less<>> values;
    for (const BlockWord& w : block->words) {
        double v = 0;
        std::string why;
        if (run_word_value(state->interp, w.address, v, why)) values.emplace(w.address, v);
        else if (!why.empty()) return run_tcl_error(result, "MOM_do_template " + block->name + ": " + why);
    }
    std::string line;
    if (const int code = state->writer->write(block->name, values, line); code != 0)
        return run_tcl_error(result, "MOM_do_template " + block->name + ": " + run_refusal(code));
    state->output += line;
    result[0] = '\0';
    return 0;
}

// No C++ exception crosses Tcl: a host error raised inside (under a frame
// of its own) or a failure to allocate is a Tcl error carrying its text.
int run_do_template(void* data, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]) {
    int answer = 1;
    std::string text;
    try {
        if (host::caught([&] { answer = run_do_template_body(static_cast<RunState*>(data), argc, argv, result); },
                         &text) == 0)
            return answer;
    } catch (...) {
        text = "no memory";
    }
    return run_tcl_error(result, "MOM_do_template: " + text);
}

int run_output_literal(void* data, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]) {
    auto* state = static_cast<RunState*>(data);
    if (argc != 2) return run_tcl_error(result, "usage: MOM_output_literal text");
    try {
        state->output.append(argv[1]).append(state->def->end_of_line);
    } catch (...) {
        return run_tcl_error(result, "MOM_output_literal: the text cannot be written");
    }
    result[0] = '\0';
    return 0;
}

int run_force_modal(void* data, int argc, const char* const[], char result[TCL_RESULT_CHARS]) {
    auto* state = static_cast<RunState*>(data);
    if (argc != 1) return run_tcl_error(result, "usage: MOM_force_modal");
    state->writer->forget_modal();
    result[0] = '\0';
    return 0;
}

// ---- Runs --------------------------------------------------------------------------

// The state of a post's interpreter (made, with its commands, at its first
// run); states of interpreters gone are dropped.
RunState& run_state(const Call& call, PostParts& parts) {
    TCL_interp_t* interp = call.need(parts.interp, "the post's interpreter");
    const unsigned long serial = TCL_ask_interp_serial(interp);
    auto& states = run_states();
    for (auto it = states.begin(); it != states.end();) {
        const RunState& s = *it->second;
        if (it->first != serial && (!TCL_is_interp(s.interp) || TCL_ask_interp_serial(s.interp) != s.serial))
            it = states.erase(it);
        else ++it;
    }
    auto found = states.find(serial);
    if (found == states.end() || found->second->interp != interp || found->second->def != &parts.definition) {
        auto state = std::make_unique<RunState>();
        state->interp = interp;
        state->serial = serial;
        state->def = &parts.definition;
        state->writer.emplace(parts.definition);
        found = states.insert_or_assign(serial, std::move(state)).first;
    }
    // The commands point at the state, which stays while its interpreter
    // lives; defined again until all three are (a definition may raise).
    RunState& made = *found->second;
    if (!made.commands) {
        TCL_define_command(interp, "MOM_do_template", run_do_template, &made);
        TCL_define_command(interp, "MOM_output_literal", run_output_literal, &made);
        TCL_define_command(interp, "MOM_force_modal", run_force_modal, &made);
        made.commands = true;
    }
    return made;
}

// Runs `body` (which calls the post's procedures) and writes its blocks to
// the output file; on any failure nothing is written and the writer is as
// it was.
template <class Body>
void run_bracket(const Call& call, PostParts& parts, RunState& state, Body&& body) {
    BlockWriter before = *state.writer;
    const bool started = state.started;
    state.output.clear();
    try {
        if (!state.started) {
            state.started = true;
            std::string proc;
            run_procedure(call, parts.interp, proc, "start_of_program");
        }
        body();
        if (parts.output_file.empty()) call.fail(POST_ERR_OUTPUT, "the post has no output file");
        std::FILE* f = std::fopen(parts.output_file.c_str(), started ? "ab" : "wb");
        if (!f) call.fail(POST_ERR_OUTPUT, "%s cannot be opened: %s", parts.output_file.c_str(), std::strerror(errno));
        const bool written = std::fwrite(state.output.data(), 1, state.output.size(), f) == state.output.size();
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed) call.fail(POST_ERR_OUTPUT, "%s cannot be written", parts.output_file.c_str());
    } catch (...) {
        state.writer.emplace(before);
        state.started = started;
        state.output.clear();
        throw;
    }
    state.output.clear();
    state.output.shrink_to_fit();
}

}  // namespace

std::string sample_post_events_file() { return template_directory() + "/" + kSamplePostEvents; }

double units_scale(const Call& call, const PostParts& parts) {
    if (parts.part == 0) return 1;
    const int part_units = PART_ask_units(parts.part);
    if (part_units == PART_UNITS_MM && parts.units == MOM_UNITS_INCH) return 1 / 25.4;
    if (part_units == PART_UNITS_INCH && parts.units == MOM_UNITS_MM) return 25.4;
    (void)call;
    return 1;
}

namespace {

// What one operation's run walks: its path's events (shared with the
// path) and, around them, the events of its sets.
struct RunWalk {
    const Call& call;
    PostParts& parts;
    unsigned int operation;
    EventList events;
    double scale;
    double prev[3] = {0, 0, 0};
    bool first = true;
    std::string proc = {};
};

void run_open_path(RunWalk& w) {
    TCL_interp_t* interp = w.parts.interp;
    const objects::Object* o = objects::find(w.operation);
    run_set(interp, "mom_operation_name", o ? o->name.c_str() : "");
    run_set_int(interp, "mom_path_event_count", static_cast<long>(w.events.size()));
    run_set(interp, "mom_output_units", w.parts.units == MOM_UNITS_INCH ? "INCH" : "MM");
    // The operation's tool and speed, until its events say otherwise.
    run_set(interp, "mom_tool_diameter", oper_real(w.call, w.operation, "diameter", 0) * w.scale);
    run_set(interp, "mom_spindle_speed", oper_real(w.call, w.operation, "spindle_rpm", 0));
    run_procedure(w.call, interp, w.proc, "start_of_path");
}

// Posts the path's event at index i.
void run_path_event(RunWalk& w, std::size_t i) {
    TCL_interp_t* interp = w.parts.interp;
    const CEVENT_s* e = w.events[i]->event;
    if (!e->data) return;
    const auto* b = static_cast<const unsigned char*>(e->data);
    const char* event = nullptr;
    if (e->kind == CEVENT_KIND_MOTION) {
        if (b[201] == 0) return;  // a motion the host does not take
        event = run_motion(interp, b, w.prev, w.first, w.scale);
        run_set(interp, "mom_event_text", "");
    } else if (e->kind >= CEVENT_KIND_FIRST_COMMAND && e->kind <= CEVENT_KIND_LAST_COMMAND) {
        const CommandKind& k = kRunCommands[e->kind - CEVENT_KIND_FIRST_COMMAND];
        run_command(interp, k, b, w.scale);
        event = k.event;
    } else {
        return;
    }
    run_set(interp, "mom_event_name", event);
    run_set_int(interp, "mom_event_kind", e->kind);
    run_set_int(interp, "mom_event_index", static_cast<long>(i));
    run_procedure(w.call, interp, w.proc, event);
}

// Posts a user-defined event: its procedure MOM_<name> (skipped when the
// post lacks it) with mom_event_name and one variable per parameter that
// is on.
void run_ude(RunWalk& w, const void* ude) {
    TCL_interp_t* interp = w.parts.interp;
    const std::string name = PATH_ude_ask_name(ude);
    w.proc.assign("MOM_").append(name);
    if (!TCL_is_proc(interp, w.proc.c_str())) return;
    run_set(interp, "mom_event_name", name.c_str());
    const int count = PATH_ude_ask_param_count(ude);
    std::string var;
    for (int p = 0; p < count; ++p) {
        if (PATH_ude_ask_param_toggle(ude, p) == 0) continue;
        var.assign("mom_").append(PATH_ude_ask_param_name(ude, p));
        switch (PATH_ude_ask_param_type(ude, p)) {
            case 'i':
            case 'b': run_set_int(interp, var.c_str(), PATH_ude_ask_integer(ude, p)); break;
            case 'd': run_set(interp, var.c_str(), PATH_ude_ask_double(ude, p)); break;
            case 'p':
            case 'v': run_set_vec(interp, var.c_str(), PATH_ude_ask_xyz(ude, p)); break;
            default: run_set(interp, var.c_str(), PATH_ude_ask_string(ude, p)); break;
        }
    }
    if (TCL_call_command(interp, w.proc.c_str(), 0, nullptr) != 0)
        w.call.fail(POST_ERR_EVENT_FAILED, "%s: %s", w.proc.c_str(), TCL_ask_error(interp));
}

// A tool change the run makes itself, as a path's tool change event.
void run_tool_call(RunWalk& w, const ToolCall& tool) {
    TCL_interp_t* interp = w.parts.interp;
    run_set_int(interp, "mom_tool_number", tool.number);
    run_set_int(interp, "mom_tool_adjust_register", tool.adjust);
    run_set(interp, "mom_tool_diameter", tool.diameter * w.scale);
    run_set(interp, "mom_tool_corner_radius", tool.corner_radius * w.scale);
    run_set(interp, "mom_tool_name", tool.name.c_str());
    run_set(interp, "mom_event_text", tool.name.c_str());
    run_set(interp, "mom_event_name", "tool_change");
    run_set_int(interp, "mom_event_kind", 205);
    run_set_int(interp, "mom_event_index", -1);
    run_procedure(w.call, interp, w.proc, "tool_change");
}

// The operation's post events (CAM_OPER_ask_post_events) copied; the
// host's block is freed at once (a failure to free it is the run's).
std::vector<CAM_post_event_t> run_post_events(unsigned int operation) {
    int count = 0;
    CAM_post_event_t* block = nullptr;
    CAM_OPER_ask_post_events(operation, &count, &block);
    std::vector<CAM_post_event_t> out;
    try {
        out.assign(block, block + count);
    } catch (...) {
        (void)host::caught([&] { CMEM_private_delete_object(block, __LINE__, "mom_post_run"); });
        throw;
    }
    CMEM_private_delete_object(block, __LINE__, "mom_post_run");
    return out;
}

}  // namespace

void run_path(const Call& call, PostParts& parts, unsigned int operation) {
    RunState& state = run_state(call, parts);
    const Path* held = paths().find(operation);
    RunWalk w{call, parts, operation, held ? held->events : EventList{}, units_scale(call, parts)};  // shares the path's chunks
    run_bracket(call, parts, state, [&] {
        run_open_path(w);
        for (std::size_t i = 0; i < w.events.size(); ++i) run_path_event(w, i);
        run_procedure(call, parts.interp, w.proc, "end_of_path");
    });
}

void run_operation(const Call& call, PostParts& parts, unsigned int operation, const ToolCall* tool) {
    RunState& state = run_state(call, parts);
    const std::vector<CAM_post_event_t> list = run_post_events(operation);
    const Path* held = paths().find(operation);
    RunWalk w{call, parts, operation, held ? held->events : EventList{}, units_scale(call, parts)};
    run_bracket(call, parts, state, [&] {
        run_open_path(w);
        bool tool_called = tool == nullptr;
        for (const CAM_post_event_t& pe : list) {
            if (pe.source != CAM_POST_START_UDE && !tool_called) {
                run_tool_call(w, *tool);
                tool_called = true;
            }
            if (pe.source == CAM_POST_PATH) {
                if (pe.path_index >= 0 && static_cast<std::size_t>(pe.path_index) < w.events.size())
                    run_path_event(w, static_cast<std::size_t>(pe.path_index));
            } else {
                run_ude(w, pe.ude);
            }
        }
        if (!tool_called) run_tool_call(w, *tool);
        run_procedure(call, parts.interp, w.proc, "end_of_path");
    });
}

void end_program(const Call& call, PostParts& parts) {
    RunState& state = run_state(call, parts);
    run_bracket(call, parts, state, [&] {
        std::string proc;
        run_procedure(call, parts.interp, proc, "end_of_program");
    });
}

}  // namespace host::cam::mom

extern "C" void MOM_POST_run_path(void* mom, const void* oper) {
    auto call = HOST_ENTRY(mom, oper);
    namespace hm = host::cam::mom;
    hm::PostParts& parts = hm::post_parts(call, mom);
    MF_output_context_t context{};
    OPR_ask_output_context(const_cast<void*>(oper), &context);
    hm::run_path(call, parts, context.operation);
}

extern "C" void MOM_POST_end_program(void* mom) {
    auto call = HOST_ENTRY(mom);
    namespace hm = host::cam::mom;
    hm::end_program(call, hm::post_parts(call, mom));
}

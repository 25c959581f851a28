// Tool-path events: the builders that add texts, post-processor commands
// and motions to the tool path the host is generating.
//
// One table drives every builder: an event kind, the size of its data
// block, its fields (where each argument goes, the range it must be in,
// the values every event of the kind carries) and where its text goes.
// A builder turns its arguments into values in the order of its kind's
// fields; the checks and the filling of the block read them through the
// table. Blocks are exchanged with the host as bytes at fixed offsets: they
// are filled with explicit offsets, never through a structure's layout.
//
// Every builder runs the same steps: the checks (KX_PATH_ERR_BAD_ARGUMENT,
// nothing made), the output context of the path, an unnamed undo mark, the
// data block and the event, its defaults (not for motions), its data, the
// output; the mark goes on every way out. A host error frees the block and
// the event that are still ours, takes the model back to the mark and is the
// status.
#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <span>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "kx_path.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

constexpr const char* kModule = "kx_path";
constexpr int kBadArgument = KX_PATH_ERR_BAD_ARGUMENT;

// The builders check no initialisation and no manufacturing session.
constexpr kx::Opts kFrame{.check_init = false};
// The unnamed mark of visibility 1, closed with delete-to-mark; a mark the
// host cannot set is the status.
constexpr kx::Bracket kMark{.visibility = 1, .name = nullptr, .to_mark = true, .need_mark = true};

constexpr int kNone = -1;
constexpr int kCommandTextBytes = 80;  // the command text field: 79 characters and the terminator
constexpr int kFreeTextBytes = 132;    // the free text field: 131 characters and the terminator
constexpr int kNameBytes = 20;         // the spindle name of its record
constexpr int kMaxFields = 16;

// ---- The table ---------------------------------------------------------------

enum class Type : unsigned char {
    Int,     // a 32-bit integer
    Double,  // a double
    Point,   // three doubles
    Flag,    // a byte flag, written as a 32-bit integer (zero-extended)
    Byte,    // one byte
    Name,    // kNameBytes bytes, a text with its terminator
};

enum class Source : unsigned char {
    Argument,  // the builder's next value
    Zero,      // zero of the field's type, in every event of the kind
    One,       // one, in every event of the kind
};

struct Field {
    Type type = Type::Int;
    int at = kNone;  // offset in the block; kNone: checked, not written
    bool checked = false;
    long long lo = 0;  // Int, Flag: lo <= value <= hi; Double: value >= 0.0
    long long hi = 0;
    int given_at = kNone;  // a 32-bit 1 written here when the value is not hi
    Source source = Source::Argument;
};

constexpr Field integer(int at) { return {Type::Int, at}; }
constexpr Field integer(int at, int lo, int hi) { return {Type::Int, at, true, lo, hi}; }
constexpr Field at_least_zero(int at) { return integer(at, 0, INT_MAX); }
// A mode whose 32-bit "given" flag at given_at is set unless it is the last
// value of its range.
constexpr Field mode_given(int at, int hi, int given_at) { return {Type::Int, at, true, 0, hi, given_at}; }
constexpr Field real(int at) { return {Type::Double, at}; }
constexpr Field real_at_least_zero(int at) { return {Type::Double, at, true}; }
constexpr Field point(int at) { return {Type::Point, at}; }
constexpr Field flag(int at) { return {Type::Flag, at, true, 0, 1}; }
constexpr Field any_flag(int at) { return {Type::Flag, at}; }
constexpr Field name(int at) { return {Type::Name, at, true}; }
constexpr Field constant(Type type, int at, Source source) { return {type, at, false, 0, 0, kNone, source}; }

struct Kind {
    int kind = 0;
    int size = 0;         // bytes of the data block
    int flag_at = kNone;  // the command text's 32-bit flag; kNone: no command text
    int text_at = kNone;  // the command text, or the free text
    bool free_text = false;
    bool defaults = true;  // MCE_init_event before the filling (not for motions)
    int count = 0;
    std::array<Field, kMaxFields> fields{};
};

constexpr Kind command(int kind, int size, int flag_at, int text_at, std::initializer_list<Field> fields = {}) {
    Kind k{kind, size, flag_at, text_at};
    for (const Field& f : fields) k.fields[k.count++] = f;
    return k;
}
constexpr Kind free_text(int kind, int size, int text_at) {
    Kind k{kind, size, kNone, text_at, true};
    return k;
}
constexpr Kind motion(std::initializer_list<Field> fields) {
    Kind k{CEVENT_KIND_MOTION, 328, kNone, kNone, false, false};
    for (const Field& f : fields) k.fields[k.count++] = f;
    // Every motion: the words after the numbers clear, byte 201 set (a
    // motion the host takes).
    for (const Field& f : {constant(Type::Int, 196, Source::Zero), constant(Type::Byte, 200, Source::Zero),
                           constant(Type::Byte, 201, Source::One), constant(Type::Int, 204, Source::Zero),
                           constant(Type::Int, 208, Source::Zero)})
        k.fields[k.count++] = f;
    return k;
}

// The width of a field in the block.
constexpr int width(Type t) {
    switch (t) {
        case Type::Int:
        case Type::Flag: return 4;
        case Type::Double: return 8;
        case Type::Point: return 24;
        case Type::Byte: return 1;
        case Type::Name: return kNameBytes;
    }
    return 0;
}

// Everything a kind writes lies in its block.
constexpr bool fits(const Kind& k) {
    for (int i = 0; i < k.count; ++i) {
        const Field& f = k.fields[i];
        if (f.at != kNone && (f.at < 0 || f.at + width(f.type) > k.size)) return false;
        if (f.given_at != kNone && f.given_at + 4 > k.size) return false;
    }
    if (k.free_text) return k.text_at + kFreeTextBytes <= k.size;
    if (k.flag_at != kNone) return k.flag_at + 4 <= k.size && k.text_at + kCommandTextBytes <= k.size;
    return true;
}

namespace kinds {
constexpr Kind text = free_text(227, 144, 12);
constexpr Kind pprint = free_text(228, 136, 4);
constexpr Kind opmessage = free_text(229, 136, 4);
constexpr Kind origin = command(206, 112, 28, 32, {point(0)});
constexpr Kind seqno = command(207, 104, 20, 24, {integer(0, 0, 3), integer(4), integer(8), integer(12)});
constexpr Kind set_mode = command(
    208, 128, 44, 48,
    {mode_given(0, 2, 24), mode_given(4, 6, 32), mode_given(8, 2, 28), mode_given(12, 3, 36), mode_given(16, 6, 40)});
// Its text at 48 like the set-mode event: a block of 128 bytes holds it.
constexpr Kind select_head = command(209, 128, 44, 48, {integer(0, 0, 6)});
// value1 to value5, number1, number2, selector, flag1 to flag5.
constexpr Kind tool_change = command(205, 160, 76, 80,
                                     {real(0), real(8), real(16), real(24), real(32), at_least_zero(40), integer(44),
                                      integer(48, 0, 6), flag(52), flag(56), flag(60), any_flag(64), flag(68)});
// mode1, mode2, mode3, number1, number2, flag1, flag2.
constexpr Kind cutcom = command(
    210, 116, 32, 36,
    {integer(0, 0, 3), integer(4, 0, 3), integer(8, 0, 2), at_least_zero(12), at_least_zero(16), flag(28), flag(24)});
// value1, value2, name, mode1, mode2, flag1, flag2, flag3.
constexpr Kind spindle_on = command(211, 144, 60, 64,
                                    {real_at_least_zero(0), real_at_least_zero(8), name(40), integer(16, 0, 2),
                                     integer(20, 0, 2), flag(36), flag(32), flag(28)});
constexpr Kind spindle_off = command(212, 88, 4, 8);
constexpr Kind coolant_on = command(213, 92, 8, 12, {integer(0, 0, 3)});
constexpr Kind coolant_off = command(214, 88, 4, 8);
constexpr Kind op_stop = command(215, 88, 4, 8);
constexpr Kind stop = command(216, 88, 4, 8);
// Op skip: the mode picks the kind and is not written.
constexpr Kind op_skip_on = command(217, 88, 4, 8, {integer(kNone, 0, 1)});
constexpr Kind op_skip_off = command(218, 88, 4, 8, {integer(kNone, 0, 1)});
constexpr Kind dwell = command(219, 104, 16, 20, {real_at_least_zero(0), integer(8, 0, 1)});
constexpr Kind auxfun = command(221, 96, 8, 12, {at_least_zero(0)});
constexpr Kind prefun = command(222, 96, 8, 12, {at_least_zero(0)});
constexpr Kind clamp = command(223, 96, 12, 16, {integer(0, 0, 3), integer(4, 0, 6)});
constexpr Kind tool_length_comp = command(224, 92, 8, 12, {at_least_zero(0)});
// value, mode1, mode2, mode3, flag1, flag2.
constexpr Kind rotate =
    command(225, 120, 32, 36, {real(0), integer(8, 0, 4), integer(12, 0, 3), integer(16, 0, 2), flag(24), flag(28)});
constexpr Kind tool_preselect = command(226, 92, 8, 12, {at_least_zero(0)});
constexpr Kind thread_wire = command(231, 88, 4, 8);
constexpr Kind cut_wire = command(232, 88, 4, 8);
// mode1, mode2, mode3, flag1, flag2, flag3.
constexpr Kind flush =
    command(233, 112, 20, 32, {integer(0, 0, 1), integer(4, 0, 3), integer(8, 0, 4), any_flag(12), flag(24), flag(28)});
constexpr Kind flush_tank = command(234, 92, 8, 12, {integer(0, 0, 1)});
constexpr Kind power = command(235, 96, 12, 16, {real(0)});
constexpr Kind wire_guides = command(236, 88, 4, 8);
constexpr Kind wire_angle = command(237, 112, 24, 28, {real(0), real(8), flag(20)});
constexpr Kind fedrat = command(238, 96, 12, 16, {real(0)});
// mode, number, flag1, flag2.
constexpr Kind wire_cutcom = command(239, 104, 16, 24, {integer(0, 0, 3), at_least_zero(4), flag(12), flag(20)});
// vector_a, vector_b, value, number1, number2; the arc's words clear.
constexpr Kind linear_motion = motion(
    {point(56), point(80), constant(Type::Point, 104, Source::Zero), constant(Type::Point, 128, Source::Zero),
     constant(Type::Double, 152, Source::Zero), constant(Type::Double, 160, Source::Zero), real(168), integer(176),
     integer(184), constant(Type::Int, 188, Source::Zero), constant(Type::Int, 192, Source::Zero)});
// vector_a to vector_d, value1 to value3, number1 to number4.
constexpr Kind circular_motion = motion({point(56), point(80), point(104), point(128), real(152), real(160), real(168),
                                         integer(176), integer(184), integer(188), integer(192)});

constexpr const Kind* all[] = {
    &text,        &pprint,      &opmessage,   &origin,           &seqno,          &set_mode,
    &select_head, &tool_change, &cutcom,      &spindle_on,       &spindle_off,    &coolant_on,
    &coolant_off, &op_stop,     &stop,        &op_skip_on,       &op_skip_off,    &dwell,
    &auxfun,      &prefun,      &clamp,       &tool_length_comp, &rotate,         &tool_preselect,
    &thread_wire, &cut_wire,    &flush,       &flush_tank,       &power,          &wire_guides,
    &wire_angle,  &fedrat,      &wire_cutcom, &linear_motion,    &circular_motion};
constexpr bool all_fit() {
    for (const Kind* k : all)
        if (!fits(*k)) return false;
    return true;
}
static_assert(all_fit(), "a field or text of a kind runs past the end of its block");
}  // namespace kinds

// ---- Values --------------------------------------------------------------------

// One argument of a builder, in the order of its kind's fields.
struct Value {
    Type type;
    union {
        int i;
        double d;
        const double* p;
        unsigned char b;
        const char* s;
    };
    Value(int v) : type(Type::Int), i(v) {}
    Value(double v) : type(Type::Double), d(v) {}
    Value(const double (&v)[3]) : type(Type::Point), p(v) {}
    Value(unsigned char v) : type(Type::Flag), b(v) {}
    Value(const char (&v)[kNameBytes]) : type(Type::Name), s(v) {}
};
using Values = std::span<const Value>;

bool in_range(const Field& f, const Value& v) {
    if (!f.checked) return true;
    switch (f.type) {
        case Type::Int: return v.i >= f.lo && v.i <= f.hi;
        case Type::Flag: return v.b >= f.lo && v.b <= f.hi;
        case Type::Double: return v.d >= 0.0;  // NaN fails too
        case Type::Name: return std::memchr(v.s, '\0', kNameBytes) != nullptr;
        case Type::Point:
        case Type::Byte: return true;
    }
    return false;
}

// The values match the kind's argument fields (a fault of this module
// otherwise).
void expect_values(const Kind& k, Values values) {
    std::size_t n = 0;
    for (int i = 0; i < k.count; ++i) {
        const Field& f = k.fields[i];
        if (f.source != Source::Argument) continue;
        if (n >= values.size() || values[n].type != f.type)
            ERROR_internal(kModule, __LINE__, "Assertion failed: %s", "builder values match the kind");
        ++n;
    }
    if (n != values.size()) ERROR_internal(kModule, __LINE__, "Assertion failed: %s", "builder values match the kind");
}

// 1 for a null pointer, an empty text or a text of spaces only; a tab is
// not blank.
int path_text_is_blank(const char* text) {
    if (text == nullptr) return 1;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ') return 0;
    return 1;
}

// The checks of a call, before anything is made: 0 or kBadArgument.
int check(const Kind& k, tool_path_id path, Values values, const char* text) {
    if (path == nullptr) return kBadArgument;
    expect_values(k, values);
    std::size_t n = 0;
    for (int i = 0; i < k.count; ++i) {
        const Field& f = k.fields[i];
        if (f.source != Source::Argument) continue;
        if (!in_range(f, values[n++])) return kBadArgument;
    }
    if (k.free_text) {
        if (text == nullptr || std::strlen(text) >= kFreeTextBytes) return kBadArgument;
    } else if (k.flag_at != kNone && text != nullptr && std::strlen(text) >= kCommandTextBytes) {
        return kBadArgument;
    }
    return 0;
}

// ---- The block -------------------------------------------------------------------

void put(unsigned char* block, int at, const void* bytes, std::size_t n) { std::memcpy(block + at, bytes, n); }
void put_int(unsigned char* block, int at, int v) { put(block, at, &v, sizeof v); }

void put_constant(unsigned char* block, const Field& f) {
    const bool one = f.source == Source::One;
    switch (f.type) {
        case Type::Int:
        case Type::Flag: put_int(block, f.at, one ? 1 : 0); return;
        case Type::Double: {
            const double d = one ? 1.0 : 0.0;
            put(block, f.at, &d, sizeof d);
            return;
        }
        case Type::Point: {
            const double p[3] = {one ? 1.0 : 0.0, one ? 1.0 : 0.0, one ? 1.0 : 0.0};
            put(block, f.at, p, sizeof p);
            return;
        }
        case Type::Byte: {
            const unsigned char b = one ? 1 : 0;
            put(block, f.at, &b, 1);
            return;
        }
        case Type::Name: std::memset(block + f.at, 0, kNameBytes); return;
    }
}

void put_value(unsigned char* block, const Field& f, const Value& v) {
    switch (f.type) {
        case Type::Int: put_int(block, f.at, v.i); break;
        case Type::Flag: put_int(block, f.at, v.b); break;
        case Type::Double: put(block, f.at, &v.d, sizeof v.d); break;
        case Type::Point: put(block, f.at, v.p, 3 * sizeof(double)); break;
        case Type::Byte: put(block, f.at, &v.b, 1); break;
        case Type::Name: put(block, f.at, v.s, kNameBytes); break;
    }
    if (f.given_at != kNone && v.i != f.hi) put_int(block, f.given_at, 1);
}

// The kind's fields, then its text.
void fill(const Kind& k, Values values, const char* text, unsigned char* block) {
    std::size_t n = 0;
    for (int i = 0; i < k.count; ++i) {
        const Field& f = k.fields[i];
        if (f.source != Source::Argument) {
            put_constant(block, f);
            continue;
        }
        const Value& v = values[n++];
        if (f.at != kNone) put_value(block, f, v);
    }
    if (k.free_text) {
        put(block, k.text_at, text, std::strlen(text) + 1);
    } else if (k.flag_at != kNone && !path_text_is_blank(text)) {
        put(block, k.text_at, text, std::strlen(text) + 1);
        put_int(block, k.flag_at, 1);
    }
}

// ---- Events ----------------------------------------------------------------------

// The block and the event of a call until the path takes them: freed, the
// block first, on every other way out.
struct Made {
    void* block = nullptr;
    CEVENT_t event = nullptr;
    Made() = default;
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    ~Made() {
        if (void* b = block) kx::release([b] { CMEM_private_delete_object(b, __LINE__, kModule); });
        if (CEVENT_t e = event) kx::release([e] { CMEM_private_delete_object(e, __LINE__, kModule); });
    }
    void taken() { block = event = nullptr; }
};

// A new event of the kind with the data block; *made holds it from its
// creation on.
CEVENT_t path_new_event(int kind, void* data, CEVENT_t* made) {
    *made = CEVENT_create_event();
    CEVENT_set_event(*made, kind, data);
    return *made;
}

// Builds the event of the kind and outputs it to the target.
void emit(const Kind& k, Values values, const char* text, void* target) {
    Made made;
    made.block = CMEM_private_alloc_persistent(1, static_cast<std::size_t>(k.size), __LINE__, kModule);
    const CEVENT_t event = path_new_event(k.kind, made.block, &made.event);
    if (k.defaults) MCE_init_event(event);
    fill(k, values, text, static_cast<unsigned char*>(CEVENT_ask_data(event, k.kind)));
    MF_output_event(event, target);
    made.taken();
}

// The op-skip events: the mode (0 or 1, checked by the caller) picks the
// kind and is not written.
void path_emit_op_skip_mode0(const char* text, const MF_output_context_t& context) {
    const Value mode[] = {0};
    emit(kinds::op_skip_on, mode, text, context.target);
}
void path_emit_op_skip_mode1(const char* text, const MF_output_context_t& context) {
    const Value mode[] = {1};
    emit(kinds::op_skip_off, mode, text, context.target);
}

// A builder's call: the checks of `checked`, then the output context, the
// mark and the event that make() emits under it.
template <class Make>
int build_with(const Kind& checked, tool_path_id path, Values values, const char* text, Make&& make) {
    return kx::frame(
        kFrame, [&] { return check(checked, path, values, text); },
        [&] {
            MF_output_context_t context{};
            OPR_ask_output_context(path, &context);
            return kx::undo_bracket(kMark, [&] { make(context); });
        });
}

int build(const Kind& k, tool_path_id path, std::initializer_list<Value> values, const char* text) {
    const Values v(values.begin(), values.size());
    return build_with(k, path, v, text, [&](const MF_output_context_t& context) { emit(k, v, text, context.target); });
}

int build(const Kind& k, tool_path_id path, const char* text) { return build(k, path, {}, text); }

}  // namespace

// ---- Opening and closing a path ---------------------------------------------------

KXAPI int KX_PATH_init_tool_path(void) {
    return kx::frame(kFrame, [] { return kx::undo_bracket(kMark, [] { return 0; }); });
}

KXAPI int KX_PATH_end_tool_path(void) { return 0; }

// ---- Texts ---------------------------------------------------------------------------

KXAPI int KX_PATH_create_text(tool_path_id path, const char* text) { return build(kinds::text, path, text); }
KXAPI int KX_PATH_create_pprint(tool_path_id path, const char* text) { return build(kinds::pprint, path, text); }
KXAPI int KX_PATH_create_opmessage(tool_path_id path, const char* text) { return build(kinds::opmessage, path, text); }

// ---- Commands with only a command text -------------------------------------------------

KXAPI int KX_PATH_create_spindle_off(tool_path_id path, const char* command_text) {
    return build(kinds::spindle_off, path, command_text);
}
KXAPI int KX_PATH_create_coolant_off(tool_path_id path, const char* command_text) {
    return build(kinds::coolant_off, path, command_text);
}
KXAPI int KX_PATH_create_op_stop(tool_path_id path, const char* command_text) {
    return build(kinds::op_stop, path, command_text);
}
KXAPI int KX_PATH_create_stop(tool_path_id path, const char* command_text) {
    return build(kinds::stop, path, command_text);
}
KXAPI int KX_PATH_create_thread_wire(tool_path_id path, const char* command_text) {
    return build(kinds::thread_wire, path, command_text);
}
KXAPI int KX_PATH_create_cut_wire(tool_path_id path, const char* command_text) {
    return build(kinds::cut_wire, path, command_text);
}
KXAPI int KX_PATH_create_wire_guides(tool_path_id path, const char* command_text) {
    return build(kinds::wire_guides, path, command_text);
}

// ---- Commands with values ---------------------------------------------------------------

KXAPI int KX_PATH_create_origin(tool_path_id path, double x, double y, double z, const char* command_text) {
    const double point[3] = {x, y, z};
    return build(kinds::origin, path, {point}, command_text);
}
KXAPI int KX_PATH_create_seqno(tool_path_id path, int number1, int number2, int number3, int number4,
                               const char* command_text) {
    return build(kinds::seqno, path, {number1, number2, number3, number4}, command_text);
}
KXAPI int KX_PATH_create_set_mode(tool_path_id path, int mode1, int mode2, int mode3, int mode4, int mode5,
                                  const char* command_text) {
    return build(kinds::set_mode, path, {mode1, mode2, mode3, mode4, mode5}, command_text);
}
KXAPI int KX_PATH_create_select_head(tool_path_id path, int head, const char* command_text) {
    return build(kinds::select_head, path, {head}, command_text);
}
KXAPI int KX_PATH_create_coolant_on(tool_path_id path, int mode, const char* command_text) {
    return build(kinds::coolant_on, path, {mode}, command_text);
}
KXAPI int KX_PATH_create_op_skip(tool_path_id path, int mode, const char* command_text) {
    const Value values[] = {mode};
    return build_with(kinds::op_skip_on, path, values, command_text, [&](const MF_output_context_t& context) {
        if (mode == 0) path_emit_op_skip_mode0(command_text, context);
        else path_emit_op_skip_mode1(command_text, context);
    });
}
KXAPI int KX_PATH_create_dwell(tool_path_id path, double value, int mode, const char* command_text) {
    return build(kinds::dwell, path, {value, mode}, command_text);
}
KXAPI int KX_PATH_create_auxfun(tool_path_id path, int number, const char* command_text) {
    return build(kinds::auxfun, path, {number}, command_text);
}
KXAPI int KX_PATH_create_prefun(tool_path_id path, int number, const char* command_text) {
    return build(kinds::prefun, path, {number}, command_text);
}
KXAPI int KX_PATH_create_clamp(tool_path_id path, int mode1, int mode2, const char* command_text) {
    return build(kinds::clamp, path, {mode1, mode2}, command_text);
}
KXAPI int KX_PATH_create_tool_length_comp(tool_path_id path, int number, const char* command_text) {
    return build(kinds::tool_length_comp, path, {number}, command_text);
}
KXAPI int KX_PATH_create_tool_preselect(tool_path_id path, int number, const char* command_text) {
    return build(kinds::tool_preselect, path, {number}, command_text);
}
KXAPI int KX_PATH_create_flush_tank(tool_path_id path, int mode, const char* command_text) {
    return build(kinds::flush_tank, path, {mode}, command_text);
}
KXAPI int KX_PATH_create_power(tool_path_id path, double value, const char* command_text) {
    return build(kinds::power, path, {value}, command_text);
}
KXAPI int KX_PATH_create_fedrat(tool_path_id path, double value, const char* command_text) {
    return build(kinds::fedrat, path, {value}, command_text);
}
KXAPI int KX_PATH_create_wire_angle(tool_path_id path, double value1, double value2, unsigned char flag,
                                    const char* command_text) {
    return build(kinds::wire_angle, path, {value1, value2, flag}, command_text);
}
KXAPI int KX_PATH_create_wire_cutcom(tool_path_id path, int mode, int number, unsigned char flag1, unsigned char flag2,
                                     const char* command_text) {
    return build(kinds::wire_cutcom, path, {mode, number, flag1, flag2}, command_text);
}

// ---- Commands with a record --------------------------------------------------------------

KXAPI int KX_PATH_create_tool_change(tool_path_id path, const tool_change_record* record, const char* command_text) {
    if (record == nullptr) return kBadArgument;
    const tool_change_record& r = *record;
    return build(kinds::tool_change, path,
                 {r.value1, r.value2, r.value3, r.value4, r.value5, r.number1, r.number2, r.selector, r.flag1, r.flag2,
                  r.flag3, r.flag4, r.flag5},
                 command_text);
}
KXAPI int KX_PATH_create_spindle_on(tool_path_id path, const spindle_on_record* record, const char* command_text) {
    if (record == nullptr) return kBadArgument;
    const spindle_on_record& r = *record;
    return build(kinds::spindle_on, path, {r.value1, r.value2, r.name, r.mode1, r.mode2, r.flag1, r.flag2, r.flag3},
                 command_text);
}
KXAPI int KX_PATH_create_rotate(tool_path_id path, const rotate_record* record, const char* command_text) {
    if (record == nullptr) return kBadArgument;
    const rotate_record& r = *record;
    return build(kinds::rotate, path, {r.value, r.mode1, r.mode2, r.mode3, r.flag1, r.flag2}, command_text);
}
KXAPI int KX_PATH_create_flush(tool_path_id path, const flush_record* record, const char* command_text) {
    if (record == nullptr) return kBadArgument;
    const flush_record& r = *record;
    return build(kinds::flush, path, {r.mode1, r.mode2, r.mode3, r.flag1, r.flag2, r.flag3}, command_text);
}
KXAPI int KX_PATH_create_cutcom(tool_path_id path, const cutcom_record* record, const char* command_text) {
    if (record == nullptr) return kBadArgument;
    const cutcom_record& r = *record;
    return build(kinds::cutcom, path, {r.mode1, r.mode2, r.mode3, r.number1, r.number2, r.flag1, r.flag2},
                 command_text);
}

// ---- Motions ----------------------------------------------------------------------------

KXAPI int KX_PATH_create_linear_motion(tool_path_id path, const linear_motion_record* record) {
    if (record == nullptr) return kBadArgument;
    const linear_motion_record& r = *record;
    return build(kinds::linear_motion, path, {r.vector_a, r.vector_b, r.value, r.number1, r.number2}, nullptr);
}
KXAPI int KX_PATH_create_circular_motion(tool_path_id path, const circular_motion_record* record) {
    if (record == nullptr) return kBadArgument;
    const circular_motion_record& r = *record;
    return build(kinds::circular_motion, path,
                 {r.vector_a, r.vector_b, r.vector_c, r.vector_d, r.value1, r.value2, r.value3, r.number1, r.number2,
                  r.number3, r.number4},
                 nullptr);
}

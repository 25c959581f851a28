// Tool-path events: every builder's event read back from the path (kind and
// the bytes at their offsets), its refusals, the command and free texts,
// the order of the events, the builders without KX_initialize and without
// a session, a user library that adds events, and host errors (nothing
// left behind: no block, no event, no mark).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_path.h"
#include "libkxapi/core/kx_session.h"
#include "tests/support/scratch_dir.h"

namespace kxpath_test {

namespace ctl = host::control;

constexpr int kBad = KX_PATH_ERR_BAD_ARGUMENT;
constexpr int kRaised = 670005;
const char* const kCommand = "G17 X5";

// An event of a path, copied out.
struct Event {
    int kind = 0;
    std::vector<unsigned char> data;
};

// Expected bytes at an offset of a block.
struct At {
    int at;
    std::vector<unsigned char> bytes;
};
template <class T>
At bytes_at(int at, const T& v) {
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return {at, b};
}
At i32(int at, int v) { return bytes_at(at, v); }
At f64(int at, double v) { return bytes_at(at, v); }
At vec(int at, double x, double y, double z) {
    const double v[3] = {x, y, z};
    return bytes_at(at, v);
}
At vec(int at, const double (&v)[3]) { return vec(at, v[0], v[1], v[2]); }
At byte(int at, unsigned char v) { return {at, {v}}; }
At text(int at, const std::string& s) { return {at, std::vector<unsigned char>(s.c_str(), s.c_str() + s.size() + 1)}; }

std::string hex(const unsigned char* p, std::size_t n) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x ", p[i]);
        out += b;
    }
    return out;
}

void expect_bytes(const Event& e, const std::vector<At>& expected, const std::string& what) {
    for (const At& a : expected) {
        ASSERT_LE(a.at + a.bytes.size(), e.data.size()) << what << " at " << a.at;
        EXPECT_EQ(hex(e.data.data() + a.at, a.bytes.size()), hex(a.bytes.data(), a.bytes.size()))
            << what << " at " << a.at;
    }
}

int read_int(const Event& e, int at) {
    int v = 0;
    std::memcpy(&v, e.data.data() + at, sizeof v);
    return v;
}

// A part with a CAM session and an operation made from the shipped
// template set through the host's routines; the operation's tag.
unsigned int make_operation(const char* part_name) {
    const unsigned int part = host::parts::create(part_name);
    CONTEXT_set_work_part(part);
    unsigned int op = 0;
    const auto raised = ctl::raised_code([&] {
        CAM_session_init();
        void* opt = CAM_session_ask_opt(CAM_session_ask_current());
        const unsigned int t = OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c"));
        op = OM_ask_tag(PARAM_create_object(TAG_ask_pointer_of_tag(t), "OP1"));
    });
    EXPECT_EQ(raised, std::nullopt);
    return op;
}

// What a refused or failed call must leave as it was.
struct State {
    int events;
    long cam_blocks;
    std::size_t host_blocks;
    std::size_t marks;
    bool operator==(const State&) const = default;
};
std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "{events " << s.events << ", cam blocks " << s.cam_blocks << ", host blocks " << s.host_blocks
              << ", marks " << s.marks << "}";
}

class PathEvents : public ::testing::Test {
protected:
    void SetUp() override {
        kx_reset_session_for_tests();
        ctl::reset();
        op_ = make_operation("path_ops.prt");
        path_ = TAG_ask_pointer_of_tag(op_);
        ASSERT_NE(path_, nullptr);
    }
    void TearDown() override {
        kx_reset_session_for_tests();
        ctl::reset();
    }

    int count() const { return CAM_PATH_ask_event_count(op_); }
    Event event(int index) const {
        Event e;
        const void* data = nullptr;
        int size = 0;
        CAM_PATH_ask_event(op_, index, &e.kind, &data, &size);
        e.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        return e;
    }
    Event last() const { return event(count() - 1); }
    State state() const { return {count(), CMEM_ask_live_blocks(), ctl::live_blocks(), host::undo::marks().size()}; }

    kxtest::ScratchCwd scratch_{"kx_path_"};
    unsigned int op_ = 0;
    tool_path_id path_ = nullptr;
};

// ---- The builders as one table ---------------------------------------------------------

using Call = std::function<int(tool_path_id, const char*)>;

struct Case {
    const char* name;
    int kind;
    Call ok;                // values at their limits where a range has an upper one
    std::vector<At> bytes;  // what ok writes
    Call refused;           // one value past a limit
    int flag_at = -1;       // command text flag and text; -1: no command text
    int text_at = -1;
};

const std::string k80(80, 'L');

tool_change_record change_record() {
    tool_change_record r{};
    r.value1 = 12.5;
    r.value2 = -3.25;
    r.value3 = 0.125;
    r.value4 = 250.0;
    r.value5 = 7.75;
    r.number1 = 14;
    r.number2 = -9;
    r.selector = 6;
    r.flag1 = 0;
    r.flag2 = 1;
    r.flag3 = 1;
    r.flag4 = 200;
    r.flag5 = 1;
    return r;
}
spindle_on_record spindle_record() {
    spindle_on_record r{};
    r.value1 = 4200.0;
    r.value2 = 0.0;
    std::strcpy(r.name, "SPINDLE-B");
    r.mode1 = 2;
    r.mode2 = 1;
    r.flag1 = 0;
    r.flag2 = 1;
    r.flag3 = 1;
    return r;
}
rotate_record rotate_rec() {
    rotate_record r{};
    r.value = -45.5;
    r.mode1 = 4;
    r.mode2 = 3;
    r.mode3 = 2;
    r.flag1 = 1;
    r.flag2 = 0;
    return r;
}
flush_record flush_rec() {
    flush_record r{};
    r.mode1 = 1;
    r.mode2 = 3;
    r.mode3 = 4;
    r.flag1 = 255;
    r.flag2 = 0;
    r.flag3 = 1;
    return r;
}
cutcom_record cutcom_rec() {
    cutcom_record r{};
    r.mode1 = 3;
    r.mode2 = 2;
    r.mode3 = 2;
    r.number1 = 7;
    r.number2 = 12;
    r.flag1 = 1;
    r.flag2 = 0;
    return r;
}
linear_motion_record line_rec() {
    linear_motion_record r{};
    r.vector_a[0] = 10.5;
    r.vector_a[1] = -4.25;
    r.vector_a[2] = 3.0;
    r.vector_b[1] = 0.6;
    r.vector_b[2] = 0.8;
    r.value = 850.0;
    r.number1 = 2;
    r.number2 = 17;
    return r;
}
circular_motion_record arc_rec() {
    circular_motion_record r{};
    for (int i = 0; i < 3; ++i) {
        r.vector_p[i] = 91.0 + i;
        r.vector_q[i] = 81.0 + i;
    }
    r.vector_a[0] = 3.0;
    r.vector_a[1] = 7.5;
    r.vector_a[2] = -2.0;
    r.vector_b[2] = 1.0;
    r.vector_c[0] = 3.0;
    r.vector_c[1] = 3.0;
    r.vector_c[2] = -2.0;
    r.vector_d[2] = -1.0;
    r.value1 = 4.5;
    r.value2 = 0.01;
    r.value3 = 600.0;
    r.number1 = 3;
    r.number2 = 5;
    r.number3 = -6;
    r.number4 = 8;
    return r;
}

// Every motion: the words after the numbers clear, byte 201 set.
std::vector<At> motion_tail() { return {i32(196, 0), byte(200, 0), byte(201, 1), i32(204, 0), i32(208, 0)}; }
std::vector<At> operator+(std::vector<At> a, const std::vector<At>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases() {
    static const tool_change_record change = change_record();
    static const spindle_on_record spindle = spindle_record();
    static const rotate_record rotation = rotate_rec();
    static const flush_record flushing = flush_rec();
    static const cutcom_record comp = cutcom_rec();
    static const linear_motion_record line = line_rec();
    static const circular_motion_record arc = arc_rec();
    const std::string t131(131, 'F');
    const std::string t132(132, 'F');
    return {
        {"text",
         227,
         [t131](tool_path_id p, const char*) { return KX_PATH_create_text(p, t131.c_str()); },
         {text(12, t131)},
         [t132](tool_path_id p, const char*) { return KX_PATH_create_text(p, t132.c_str()); }},
        {"pprint",
         228,
         [](tool_path_id p, const char*) { return KX_PATH_create_pprint(p, "PPRINT LINE"); },
         {text(4, "PPRINT LINE")},
         [](tool_path_id p, const char*) { return KX_PATH_create_pprint(p, nullptr); }},
        {"opmessage",
         229,
         [](tool_path_id p, const char*) { return KX_PATH_create_opmessage(p, "CHECK TOOL"); },
         {text(4, "CHECK TOOL")},
         [t132](tool_path_id p, const char*) { return KX_PATH_create_opmessage(p, t132.c_str()); }},
        {"origin",
         206,
         [](tool_path_id p, const char* t) { return KX_PATH_create_origin(p, 1.5, -2.25, 30.125, t); },
         {vec(0, 1.5, -2.25, 30.125)},
         [](tool_path_id p, const char*) { return KX_PATH_create_origin(p, 1.5, -2.25, 30.125, k80.c_str()); },
         28,
         32},
        {"seqno",
         207,
         [](tool_path_id p, const char* t) { return KX_PATH_create_seqno(p, 3, -4, 50, 6000, t); },
         {i32(0, 3), i32(4, -4), i32(8, 50), i32(12, 6000)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_seqno(p, 4, -4, 50, 6000, t); },
         20,
         24},
        // mode2 and mode4 at the last values of their ranges: their flags
        // (32, 36) stay clear.
        {"set_mode",
         208,
         [](tool_path_id p, const char* t) { return KX_PATH_create_set_mode(p, 0, 6, 1, 3, 5, t); },
         {i32(0, 0), i32(4, 6), i32(8, 1), i32(12, 3), i32(16, 5), i32(24, 1), i32(32, 0), i32(28, 1), i32(36, 0),
          i32(40, 1)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_set_mode(p, 0, 6, 1, 3, 7, t); },
         44,
         48},
        {"select_head",
         209,
         [](tool_path_id p, const char* t) { return KX_PATH_create_select_head(p, 6, t); },
         {i32(0, 6)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_select_head(p, 7, t); },
         44,
         48},
        {"tool_change",
         205,
         [](tool_path_id p, const char* t) { return KX_PATH_create_tool_change(p, &change, t); },
         {f64(0, 12.5), f64(8, -3.25), f64(16, 0.125), f64(24, 250.0), f64(32, 7.75), i32(40, 14), i32(44, -9),
          i32(48, 6), i32(52, 0), i32(56, 1), i32(60, 1), i32(64, 200), i32(68, 1)},
         [](tool_path_id p, const char* t) {
             tool_change_record r = change;
             r.selector = 7;
             return KX_PATH_create_tool_change(p, &r, t);
         },
         76,
         80},
        {"cutcom",
         210,
         [](tool_path_id p, const char* t) { return KX_PATH_create_cutcom(p, &comp, t); },
         {i32(0, 3), i32(4, 2), i32(8, 2), i32(12, 7), i32(16, 12), i32(24, 0), i32(28, 1)},
         [](tool_path_id p, const char* t) {
             cutcom_record r = comp;
             r.mode3 = 3;
             return KX_PATH_create_cutcom(p, &r, t);
         },
         32,
         36},
        {"spindle_on",
         211,
         [](tool_path_id p, const char* t) { return KX_PATH_create_spindle_on(p, &spindle, t); },
         {f64(0, 4200.0), f64(8, 0.0), i32(16, 2), i32(20, 1), i32(28, 1), i32(32, 1), i32(36, 0),
          text(40, "SPINDLE-B")},
         [](tool_path_id p, const char* t) {
             spindle_on_record r = spindle;
             r.mode1 = 3;
             return KX_PATH_create_spindle_on(p, &r, t);
         },
         60,
         64},
        {"spindle_off",
         212,
         KX_PATH_create_spindle_off,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_spindle_off(p, k80.c_str()); },
         4,
         8},
        {"coolant_on",
         213,
         [](tool_path_id p, const char* t) { return KX_PATH_create_coolant_on(p, 3, t); },
         {i32(0, 3)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_coolant_on(p, 4, t); },
         8,
         12},
        {"coolant_off",
         214,
         KX_PATH_create_coolant_off,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_coolant_off(p, k80.c_str()); },
         4,
         8},
        {"op_stop",
         215,
         KX_PATH_create_op_stop,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_op_stop(p, k80.c_str()); },
         4,
         8},
        {"stop",
         216,
         KX_PATH_create_stop,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_stop(p, k80.c_str()); },
         4,
         8},
        {"op_skip 0",
         217,
         [](tool_path_id p, const char* t) { return KX_PATH_create_op_skip(p, 0, t); },
         {},
         [](tool_path_id p, const char* t) { return KX_PATH_create_op_skip(p, -1, t); },
         4,
         8},
        {"op_skip 1",
         218,
         [](tool_path_id p, const char* t) { return KX_PATH_create_op_skip(p, 1, t); },
         {},
         [](tool_path_id p, const char* t) { return KX_PATH_create_op_skip(p, 2, t); },
         4,
         8},
        {"dwell",
         219,
         [](tool_path_id p, const char* t) { return KX_PATH_create_dwell(p, 2.75, 1, t); },
         {f64(0, 2.75), i32(8, 1)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_dwell(p, -0.5, 1, t); },
         16,
         20},
        {"auxfun",
         221,
         [](tool_path_id p, const char* t) { return KX_PATH_create_auxfun(p, 41, t); },
         {i32(0, 41)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_auxfun(p, -1, t); },
         8,
         12},
        {"prefun",
         222,
         [](tool_path_id p, const char* t) { return KX_PATH_create_prefun(p, 42, t); },
         {i32(0, 42)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_prefun(p, -1, t); },
         8,
         12},
        {"clamp",
         223,
         [](tool_path_id p, const char* t) { return KX_PATH_create_clamp(p, 3, 6, t); },
         {i32(0, 3), i32(4, 6)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_clamp(p, 3, 7, t); },
         12,
         16},
        {"tool_length_comp",
         224,
         [](tool_path_id p, const char* t) { return KX_PATH_create_tool_length_comp(p, 5, t); },
         {i32(0, 5)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_tool_length_comp(p, -1, t); },
         8,
         12},
        {"rotate",
         225,
         [](tool_path_id p, const char* t) { return KX_PATH_create_rotate(p, &rotation, t); },
         {f64(0, -45.5), i32(8, 4), i32(12, 3), i32(16, 2), i32(24, 1), i32(28, 0)},
         [](tool_path_id p, const char* t) {
             rotate_record r = rotation;
             r.mode1 = 5;
             return KX_PATH_create_rotate(p, &r, t);
         },
         32,
         36},
        {"tool_preselect",
         226,
         [](tool_path_id p, const char* t) { return KX_PATH_create_tool_preselect(p, 9, t); },
         {i32(0, 9)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_tool_preselect(p, -1, t); },
         8,
         12},
        {"thread_wire",
         231,
         KX_PATH_create_thread_wire,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_thread_wire(p, k80.c_str()); },
         4,
         8},
        {"cut_wire",
         232,
         KX_PATH_create_cut_wire,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_cut_wire(p, k80.c_str()); },
         4,
         8},
        // flag1 has no range: 255 is written as 255 (zero-extended).
        {"flush",
         233,
         [](tool_path_id p, const char* t) { return KX_PATH_create_flush(p, &flushing, t); },
         {i32(0, 1), i32(4, 3), i32(8, 4), i32(12, 255), i32(24, 0), i32(28, 1)},
         [](tool_path_id p, const char* t) {
             flush_record r = flushing;
             r.mode3 = 5;
             return KX_PATH_create_flush(p, &r, t);
         },
         20,
         32},
        {"flush_tank",
         234,
         [](tool_path_id p, const char* t) { return KX_PATH_create_flush_tank(p, 1, t); },
         {i32(0, 1)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_flush_tank(p, 2, t); },
         8,
         12},
        {"power",
         235,
         [](tool_path_id p, const char* t) { return KX_PATH_create_power(p, 7.5, t); },
         {f64(0, 7.5)},
         [](tool_path_id p, const char*) { return KX_PATH_create_power(p, 7.5, k80.c_str()); },
         12,
         16},
        {"wire_guides",
         236,
         KX_PATH_create_wire_guides,
         {},
         [](tool_path_id p, const char*) { return KX_PATH_create_wire_guides(p, k80.c_str()); },
         4,
         8},
        {"wire_angle",
         237,
         [](tool_path_id p, const char* t) { return KX_PATH_create_wire_angle(p, 12.5, -3.5, 1, t); },
         {f64(0, 12.5), f64(8, -3.5), i32(20, 1)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_wire_angle(p, 12.5, -3.5, 2, t); },
         24,
         28},
        {"fedrat",
         238,
         [](tool_path_id p, const char* t) { return KX_PATH_create_fedrat(p, 1250.0, t); },
         {f64(0, 1250.0)},
         [](tool_path_id p, const char*) { return KX_PATH_create_fedrat(p, 1250.0, k80.c_str()); },
         12,
         16},
        {"wire_cutcom",
         239,
         [](tool_path_id p, const char* t) { return KX_PATH_create_wire_cutcom(p, 3, 15, 0, 1, t); },
         {i32(0, 3), i32(4, 15), i32(12, 0), i32(20, 1)},
         [](tool_path_id p, const char* t) { return KX_PATH_create_wire_cutcom(p, 3, 15, 2, 1, t); },
         16,
         24},
        // The second pair of vectors and the two doubles after them clear.
        {"linear_motion", 100, [](tool_path_id p, const char*) { return KX_PATH_create_linear_motion(p, &line); },
         std::vector<At>{vec(56, line.vector_a), vec(80, line.vector_b), vec(104, 0, 0, 0), vec(128, 0, 0, 0),
                         f64(152, 0.0), f64(160, 0.0), f64(168, 850.0), i32(176, 2), i32(184, 17), i32(188, 0),
                         i32(192, 0)} +
             motion_tail(),
         [](tool_path_id p, const char*) { return KX_PATH_create_linear_motion(p, nullptr); }},
        {"circular_motion", 100, [](tool_path_id p, const char*) { return KX_PATH_create_circular_motion(p, &arc); },
         std::vector<At>{vec(56, arc.vector_a), vec(80, arc.vector_b), vec(104, arc.vector_c), vec(128, arc.vector_d),
                         f64(152, 4.5), f64(160, 0.01), f64(168, 600.0), i32(176, 3), i32(184, 5), i32(188, -6),
                         i32(192, 8)} +
             motion_tail(),
         [](tool_path_id p, const char*) { return KX_PATH_create_circular_motion(p, nullptr); }},
    };
}

TEST_F(PathEvents, EachBuilderOutputsItsKindWithItsBytesAndRefusesPastItsLimits) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const int before = count();
        ASSERT_EQ(c.ok(path_, kCommand), 0);
        ASSERT_EQ(count(), before + 1);
        const Event e = last();
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(static_cast<int>(e.data.size()), CEVENT_kind_size(c.kind));
        expect_bytes(e, c.bytes, c.name);
        if (c.flag_at >= 0) {
            expect_bytes(e, {i32(c.flag_at, 1), text(c.text_at, kCommand)}, c.name);
            // Without a command text neither field is written.
            ASSERT_EQ(c.ok(path_, nullptr), 0);
            const Event bare = last();
            expect_bytes(bare, c.bytes, c.name);
            expect_bytes(bare, {i32(c.flag_at, 0), byte(c.text_at, 0)}, c.name);
        }

        const State was = state();
        EXPECT_EQ(c.refused(path_, kCommand), kBad);
        EXPECT_EQ(state(), was);
    }
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

// The lower limits (0 for "at least 0", 0.0 for a double): taken.
TEST_F(PathEvents, LowerLimitsAreTaken) {
    tool_change_record change = change_record();
    change.number1 = 0;
    change.selector = 0;
    spindle_on_record spindle = spindle_record();
    spindle.value1 = 0.0;
    spindle.mode1 = 0;
    cutcom_record comp = cutcom_rec();
    comp.number1 = 0;
    comp.number2 = 0;
    const int before = count();
    EXPECT_EQ(KX_PATH_create_seqno(path_, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_dwell(path_, 0.0, 0, nullptr), 0);
    EXPECT_EQ(last().kind, 219);
    EXPECT_EQ(KX_PATH_create_dwell(path_, -0.0, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_auxfun(path_, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_prefun(path_, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_tool_length_comp(path_, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_tool_preselect(path_, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_wire_cutcom(path_, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_tool_change(path_, &change, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_spindle_on(path_, &spindle, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_cutcom(path_, &comp, nullptr), 0);
    EXPECT_EQ(count(), before + 11);
}

// Below the lower limits and odd values: refused, nothing output.
TEST_F(PathEvents, ValuesBelowTheirRangesAndNaNAreRefused) {
    tool_change_record change = change_record();
    change.number1 = -1;
    spindle_on_record spindle = spindle_record();
    spindle.value2 = -1e-9;
    cutcom_record comp = cutcom_rec();
    comp.number2 = -1;
    rotate_record rotation = rotate_rec();
    rotation.flag2 = 2;
    const State was = state();
    EXPECT_EQ(KX_PATH_create_dwell(path_, std::nan(""), 0, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_dwell(path_, 1.0, 2, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_set_mode(path_, -1, 0, 0, 0, 0, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_coolant_on(path_, -1, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_tool_change(path_, &change, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_spindle_on(path_, &spindle, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_cutcom(path_, &comp, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_rotate(path_, &rotation, nullptr), kBad);
    EXPECT_EQ(state(), was);
}

// Null identifiers and records: refused before anything is asked of the
// host.
TEST_F(PathEvents, NullPathOrRecordIsRefusedBeforeAnyHostCall) {
    ctl::clear_journal();
    EXPECT_EQ(KX_PATH_create_stop(nullptr, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_text(nullptr, "x"), kBad);
    EXPECT_EQ(KX_PATH_create_tool_change(path_, nullptr, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_spindle_on(path_, nullptr, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_rotate(path_, nullptr, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_flush(path_, nullptr, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_cutcom(path_, nullptr, nullptr), kBad);
    const linear_motion_record line = line_rec();
    EXPECT_EQ(KX_PATH_create_linear_motion(nullptr, &line), kBad);
    EXPECT_EQ(ctl::journal().size(), 0u);
    EXPECT_EQ(count(), 0);
}

// ---- Texts -------------------------------------------------------------------------------

TEST_F(PathEvents, BlankCommandTextsAreNotWrittenOthersAreCopiedWhole) {
    struct Text {
        const char* text;
        bool written;
    };
    const std::string t79(79, 'C');
    const Text texts[] = {{nullptr, false}, {"", false},  {"    ", false},
                          {" x", true},     {"\t", true}, {t79.c_str(), true}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text ? "\"" + std::string(t.text) + "\"" : "null");
        ASSERT_EQ(KX_PATH_create_coolant_on(path_, 2, t.text), 0);
        const Event e = last();
        expect_bytes(e, {i32(0, 2)}, "coolant_on");
        if (t.written) expect_bytes(e, {i32(8, 1), text(12, t.text)}, "coolant_on");
        else expect_bytes(e, {i32(8, 0), byte(12, 0)}, "coolant_on");
    }
    const State was = state();
    EXPECT_EQ(KX_PATH_create_coolant_on(path_, 2, std::string(80, 'C').c_str()), kBad);
    EXPECT_EQ(KX_PATH_create_coolant_on(path_, 2, std::string(80, ' ').c_str()), kBad);
    EXPECT_EQ(state(), was);
}

// Its text at 48 like the set-mode event: 79 characters fit its block.
TEST_F(PathEvents, SelectHeadHoldsALongestTextInItsBlock) {
    const std::string t79 = std::string(78, 'H') + "!";
    ASSERT_EQ(KX_PATH_create_select_head(path_, 4, t79.c_str()), 0);
    const Event e = last();
    EXPECT_EQ(e.kind, 209);
    EXPECT_GE(e.data.size(), 48u + 80u);
    expect_bytes(e, {i32(0, 4), i32(44, 1), text(48, t79)}, "select_head");
}

TEST_F(PathEvents, FreeTextsHoldUpTo131CharactersAndAreAlwaysCopied) {
    const std::string t131 = " " + std::string(129, 'P') + "\t";
    ASSERT_EQ(KX_PATH_create_pprint(path_, t131.c_str()), 0);
    expect_bytes(last(), {text(4, t131)}, "pprint");
    ASSERT_EQ(KX_PATH_create_text(path_, ""), 0);
    expect_bytes(last(), {byte(12, 0)}, "text");
    ASSERT_EQ(KX_PATH_create_opmessage(path_, "   "), 0);
    expect_bytes(last(), {text(4, "   ")}, "opmessage");

    const State was = state();
    const std::string t132(132, 'P');
    EXPECT_EQ(KX_PATH_create_text(path_, t132.c_str()), kBad);
    EXPECT_EQ(KX_PATH_create_pprint(path_, t132.c_str()), kBad);
    EXPECT_EQ(KX_PATH_create_opmessage(path_, t132.c_str()), kBad);
    EXPECT_EQ(KX_PATH_create_text(path_, nullptr), kBad);
    EXPECT_EQ(KX_PATH_create_opmessage(path_, nullptr), kBad);
    EXPECT_EQ(state(), was);
}

// A spindle name must end within its 20 bytes.
TEST_F(PathEvents, SpindleNameWithoutTerminatorIsRefused) {
    spindle_on_record spindle = spindle_record();
    std::memset(spindle.name, 'N', sizeof spindle.name);
    const State was = state();
    EXPECT_EQ(KX_PATH_create_spindle_on(path_, &spindle, nullptr), kBad);
    EXPECT_EQ(state(), was);
    spindle.name[19] = '\0';
    ASSERT_EQ(KX_PATH_create_spindle_on(path_, &spindle, nullptr), 0);
    expect_bytes(last(), {text(40, std::string(19, 'N'))}, "spindle_on");
}

// ---- Given flags of set mode ------------------------------------------------------------------

TEST_F(PathEvents, SetModeWritesNoGivenFlagForAModeAtTheEndOfItsRange) {
    ASSERT_EQ(KX_PATH_create_set_mode(path_, 2, 0, 0, 0, 0, nullptr), 0);
    expect_bytes(last(), {i32(24, 0), i32(32, 1), i32(28, 1), i32(36, 1), i32(40, 1)}, "mode1 2");
    ASSERT_EQ(KX_PATH_create_set_mode(path_, 2, 6, 2, 3, 6, nullptr), 0);
    expect_bytes(last(), {i32(24, 0), i32(32, 0), i32(28, 0), i32(36, 0), i32(40, 0)}, "all at the end");
    ASSERT_EQ(KX_PATH_create_set_mode(path_, 1, 5, 1, 2, 5, nullptr), 0);
    expect_bytes(last(), {i32(24, 1), i32(32, 1), i32(28, 1), i32(36, 1), i32(40, 1)}, "none at the end");
}

// ---- Order, and no initialisation or session -----------------------------------------------------

TEST_F(PathEvents, EventsReachThePathInCallOrder) {
    const linear_motion_record line = line_rec();
    ASSERT_EQ(KX_PATH_init_tool_path(), 0);
    ASSERT_EQ(KX_PATH_create_text(path_, "FIRST"), 0);
    ASSERT_EQ(KX_PATH_create_op_skip(path_, 1, nullptr), 0);
    ASSERT_EQ(KX_PATH_create_linear_motion(path_, &line), 0);
    ASSERT_EQ(KX_PATH_create_coolant_on(path_, 1, "M8"), 0);
    ASSERT_EQ(KX_PATH_create_op_skip(path_, 0, nullptr), 0);
    ASSERT_EQ(KX_PATH_end_tool_path(), 0);
    std::vector<int> kinds;
    for (int i = 0; i < count(); ++i) kinds.push_back(event(i).kind);
    EXPECT_EQ(kinds, (std::vector<int>{227, 218, 100, 213, 217}));
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

TEST_F(PathEvents, BuildersWorkBeforeInitialisationAndWithoutASessionInTheWorkPart) {
    const unsigned int other = host::parts::create("path_other.prt");
    CONTEXT_set_work_part(other);
    ASSERT_EQ(CAM_session_ask_current(), nullptr);
    ASSERT_EQ(KX_is_initialized(), 0);
    EXPECT_EQ(KX_PATH_init_tool_path(), 0);
    EXPECT_EQ(KX_PATH_create_fedrat(path_, 300.0, nullptr), 0);
    EXPECT_EQ(KX_PATH_create_stop(path_, "M0"), 0);
    EXPECT_EQ(KX_PATH_end_tool_path(), 0);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(event(0).kind, 238);
    EXPECT_EQ(event(1).kind, 216);
    EXPECT_EQ(KX_is_initialized(), 0);
}

// ---- A user library ----------------------------------------------------------------------------

struct Library {
    int (*add)(tool_path_id);
    void (*values)(const char**, tool_change_record*, spindle_on_record*, linear_motion_record*,
                   circular_motion_record*);
};
const Library& library() {
    static const Library lib = [] {
        // Kept loaded for the process.
        void* handle = dlopen(KX_TEST_CAM_PATH_EVENTS_PATH, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        Library l{};
        if (handle == nullptr) return l;
        l.add = reinterpret_cast<int (*)(tool_path_id)>(dlsym(handle, "cam_path_events_add"));
        l.values = reinterpret_cast<decltype(l.values)>(dlsym(handle, "cam_path_events_values"));
        return l;
    }();
    return lib;
}

TEST_F(PathEvents, AUserLibraryAddsItsEventsInOrderWithTheirBytes) {
    const Library& lib = library();
    ASSERT_NE(lib.add, nullptr);
    ASSERT_NE(lib.values, nullptr);
    const char* free_text = nullptr;
    tool_change_record change{};
    spindle_on_record spindle{};
    linear_motion_record line{};
    circular_motion_record arc{};
    lib.values(&free_text, &change, &spindle, &line, &arc);

    ASSERT_EQ(lib.add(path_), 0);
    ASSERT_EQ(count(), 5);
    const Event e0 = event(0), e1 = event(1), e2 = event(2), e3 = event(3), e4 = event(4);
    EXPECT_EQ(e0.kind, 227);
    expect_bytes(e0, {text(12, free_text)}, "text");
    EXPECT_EQ(e1.kind, 205);
    expect_bytes(e1,
                 {f64(0, change.value1), f64(8, change.value2), f64(16, change.value3), f64(24, change.value4),
                  f64(32, change.value5), i32(40, change.number1), i32(44, change.number2), i32(48, change.selector),
                  i32(52, change.flag1), i32(56, change.flag2), i32(60, change.flag3), i32(64, change.flag4),
                  i32(68, change.flag5), i32(76, 1), text(80, "T14 M6")},
                 "tool change");
    EXPECT_EQ(read_int(e1, 64), 200);  // flag4 zero-extended
    EXPECT_EQ(e2.kind, 211);
    expect_bytes(e2,
                 {f64(0, spindle.value1), f64(8, spindle.value2), i32(16, spindle.mode1), i32(20, spindle.mode2),
                  i32(28, spindle.flag3), i32(32, spindle.flag2), i32(36, spindle.flag1), text(40, spindle.name),
                  i32(60, 0), byte(64, 0)},
                 "spindle on");
    EXPECT_EQ(e3.kind, 100);
    expect_bytes(e3,
                 std::vector<At>{vec(56, line.vector_a), vec(80, line.vector_b), vec(104, 0, 0, 0), vec(128, 0, 0, 0),
                                 f64(152, 0), f64(160, 0), f64(168, line.value), i32(176, line.number1),
                                 i32(184, line.number2), i32(188, 0), i32(192, 0)} +
                     motion_tail(),
                 "linear motion");
    EXPECT_EQ(e4.kind, 100);
    expect_bytes(
        e4,
        std::vector<At>{vec(56, arc.vector_a), vec(80, arc.vector_b), vec(104, arc.vector_c), vec(128, arc.vector_d),
                        f64(152, arc.value1), f64(160, arc.value2), f64(168, arc.value3), i32(176, arc.number1),
                        i32(184, arc.number2), i32(188, arc.number3), i32(192, arc.number4)} +
            motion_tail(),
        "circular motion");
    EXPECT_EQ(e3.data[201], 1);
    EXPECT_EQ(e4.data[201], 1);
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

// ---- Host errors ---------------------------------------------------------------------------------

// A host error at any step of the building leaves no block, no event, no
// mark and the path as it was; its code is the status.
TEST_F(PathEvents, AHostErrorWhileBuildingLeavesNothingBehind) {
    const linear_motion_record line = line_rec();
    ASSERT_EQ(KX_PATH_create_text(path_, "BEFORE"), 0);
    const char* const steps[] = {"OPR_ask_output_context", "CMEM_private_alloc_persistent",
                                 "CEVENT_create_event",    "CEVENT_set_event",
                                 "MCE_init_event",         "CEVENT_ask_data",
                                 "MF_output_event"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const State was = state();
        ctl::raise_on(step, kRaised, 1);
        EXPECT_EQ(KX_PATH_create_coolant_on(path_, 2, "M8"), kRaised);
        ctl::clear_scripts();
        EXPECT_EQ(state(), was);
        EXPECT_EQ(ctl::frame_depth(), 0);
        if (std::string(step) != "MCE_init_event") {
            ctl::raise_on(step, kRaised, 1);
            EXPECT_EQ(KX_PATH_create_linear_motion(path_, &line), kRaised);
            ctl::clear_scripts();
            EXPECT_EQ(state(), was);
        }
        ctl::raise_on(step, kRaised, 1);
        EXPECT_EQ(KX_PATH_create_op_skip(path_, 1, nullptr), kRaised);
        ctl::clear_scripts();
        EXPECT_EQ(state(), was);
    }
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(event(0).kind, 227);
}

TEST_F(PathEvents, ARaiseAtOutputFreesTheBlockAndEventAndLeavesNoMark) {
    ctl::clear_journal();
    const State was = state();
    const std::size_t host_blocks = ctl::live_blocks();
    const long cam_blocks = CMEM_ask_live_blocks();
    ctl::raise_on("MF_output_event", kRaised, 1);
    EXPECT_EQ(KX_PATH_create_dwell(path_, 1.5, 0, "G4"), kRaised);
    ctl::clear_scripts();
    EXPECT_EQ(CMEM_ask_live_blocks(), cam_blocks);
    EXPECT_EQ(ctl::live_blocks(), host_blocks);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(UNDO_JQ_ask_any_mark_exist(1), 0);
    EXPECT_EQ(state(), was);
    // The block and the event were made and freed, the model taken back to
    // the mark, which went too.
    EXPECT_EQ(ctl::call_count("CMEM_private_delete_object"), 2);
    EXPECT_TRUE(ctl::called_before("CMEM_private_delete_object", "UNDO_JQ_undo_to_mark"));
    EXPECT_EQ(ctl::call_count("UNDO_JQ_delete_to_mark"), 1);
}

TEST_F(PathEvents, AMarkTheHostCannotSetIsTheStatus) {
    ctl::return_status("UNDO_JQ_set_mark", UNDO_ERR_BUSY);
    const State was = state();
    EXPECT_EQ(KX_PATH_create_stop(path_, nullptr), UNDO_ERR_BUSY);
    EXPECT_EQ(KX_PATH_create_circular_motion(path_, nullptr), kBad);  // the checks come first
    EXPECT_EQ(KX_PATH_init_tool_path(), UNDO_ERR_BUSY);
    EXPECT_EQ(ctl::call_count("CMEM_private_alloc_persistent"), 0);
    ctl::clear_scripts();
    EXPECT_EQ(state(), was);
    EXPECT_EQ(KX_PATH_init_tool_path(), 0);
    EXPECT_EQ(UNDO_JQ_ask_any_mark_exist(1), 0);
}

// An identifier that is not an operation: the host's code, nothing made.
TEST_F(PathEvents, APathThatIsNoOperationAnswersTheHostsCode) {
    const unsigned int part = host::parts::create("path_not_op.prt");
    const State with_part = state();
    const int st = KX_PATH_create_stop(TAG_ask_pointer_of_tag(part), nullptr);
    EXPECT_NE(st, 0);
    EXPECT_NE(st, kBad);
    EXPECT_EQ(state(), with_part);
}

}  // namespace kxpath_test

// The generation of a tool path by a drive-path user exit: a square laid by
// the fixture library (tests/data/cam_drive_path.c) becomes motions in
// order, purpose 6 fills between positions further apart than the step,
// lifts retract to the clearance plane, and a generation that fails leaves
// the path as it was.
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/model.h"
#include "host/control/machining.h"
#include "host/model/feature/undo.h"
#include "host/platform/system/user_exit.h"
#include "tests/data/cam_drive_path.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace {

using DriveVec = std::array<double, 3>;

struct DrivePoint {
    DriveVec at;
    int type;
};

class DriveGenerate : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        library_ = dlopen(KX_TEST_CAM_DRIVE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto state = reinterpret_cast<drive_fixture* (*)()>(dlsym(library_, "drive_fixture_state"));
        ASSERT_NE(state, nullptr);
        fx_ = state();
        std::memset(static_cast<void*>(fx_), 0, sizeof *fx_);
        fx_->corner[0] = 12.5;
        fx_->corner[1] = -7;
        fx_->corner[2] = 3;
        fx_->side = 50;
        fx_->spacing = 10;
        op_ = make_operation("user_defined", "DRIVE_PATH", "DRIVE_1");
        ASSERT_NE(op_, 0u);
        host::control::set_cam_param_text(op_, "drive_library", KX_TEST_CAM_DRIVE_PATH);
        host::control::set_cam_param_text(op_, "drive_entry", "drive_square");
        host::control::set_cam_param_real(op_, "clearance_plane", 40);
    }
    void TearDown() override {
        if (library_) dlclose(library_);
        CamTest::TearDown();
    }

    // An operation made from the shipped template (type, subtype) with its
    // values.
    static unsigned int make_operation(const char* type, const char* subtype, const char* name) {
        const unsigned int tmpl = OPT_ask_template(opt(), type, subtype, cls().opr);
        if (tmpl == 0) return 0;
        unsigned int made = 0;
        const int code = raised([&] {
            void* object = PARAM_create_object(ptr(tmpl), name);
            CAM_object_set_template(object, ptr(tmpl));
            CAM_object_init_from_template(object);
            made = OM_ask_object_tag(object);
        });
        return code == 0 ? made : 0;
    }

    int generate() const {
        return raised([&] { CAM_OPER_generate_path(op_); });
    }

    // The ends of the path's motions with their types.
    std::vector<DrivePoint> points() const {
        int n = -1;
        CAM_path_point_t* p = nullptr;
        CAM_PATH_ask_points(op_, &n, &p);
        std::vector<DrivePoint> out;
        for (int i = 0; i < n; ++i) out.push_back({{p[i].point[0], p[i].point[1], p[i].point[2]}, p[i].motion_type});
        SM_free(p);
        return out;
    }

    // The calls the routine recorded, of one purpose.
    std::vector<const drive_fixture_call*> calls_of(int purpose) const {
        std::vector<const drive_fixture_call*> out;
        for (int i = 0; i < fx_->calls; ++i)
            if (fx_->call[i].purpose == purpose) out.push_back(&fx_->call[i]);
        return out;
    }

    // The square's point at `distance` along its edge, as the fixture lays it.
    static DriveVec square(double d) {
        const double x = 12.5, y = -7, z = 3, s = 50;
        if (d <= s) return {x + d, y, z};
        if (d <= 2 * s) return {x + s, y + d - s, z};
        if (d <= 3 * s) return {x + 3 * s - d, y + s, z};
        return {x, y + 4 * s - d, z};
    }

    static void expect_near(const DriveVec& got, const DriveVec& want, const char* what, int i) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " " << i << " coordinate " << k;
    }

    void* library_ = nullptr;
    drive_fixture* fx_ = nullptr;
    unsigned int op_ = 0;
};

TEST_F(DriveGenerate, SquareBecomesItsMotionsInOrder) {
    ASSERT_EQ(generate(), 0);
    const std::vector<DrivePoint> got = points();
    // A rapid to the clearance plane above the corner, the engage down,
    // twenty cuts round the square, the retract of the final lift.
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[0].type, CAM_MOTION_RAPID);
    expect_near(got[0].at, {12.5, -7, 40}, "rapid", 0);
    EXPECT_EQ(got[1].type, CAM_MOTION_ENGAGE);
    expect_near(got[1].at, {12.5, -7, 3}, "engage", 1);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(got[1 + k].type, CAM_MOTION_CUT) << k;
        expect_near(got[1 + k].at, square(10.0 * k), "cut", k);
    }
    EXPECT_EQ(got[22].type, CAM_MOTION_RETRACT);
    expect_near(got[22].at, {12.5, -7, 40}, "retract", 22);

    const int cut = CAM_MOTION_MASK(CAM_MOTION_CUT);
    EXPECT_NEAR(CAM_PATH_ask_length(op_, cut), 200, 1e-9);
    EXPECT_NEAR(CAM_PATH_ask_length(op_, CAM_MOTION_MASK(CAM_MOTION_ENGAGE)), 37, 1e-9);
    double box[6] = {};
    ASSERT_EQ(CAM_PATH_ask_box(op_, cut, box), 1);
    const double want[6] = {12.5, -7, 3, 62.5, 43, 3};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[k], 1e-9) << k;

    // The routine was asked to start, then for 22 positions (the final lift
    // the last); each purpose 5 gives A through ask_drpos0 and refuses the
    // fill's slots.
    ASSERT_EQ(fx_->calls, 23);
    EXPECT_EQ(fx_->call[0].purpose, CAM_DPUD_START);
    EXPECT_EQ(fx_->call[0].status[0], 1375000);
    for (const drive_fixture_call* c : calls_of(CAM_DPUD_NEXT)) {
        EXPECT_EQ(c->status[0], 0);
        EXPECT_NE(c->drpos[0], nullptr);
        EXPECT_EQ(c->status[1], 1375000);
        EXPECT_EQ(c->status[2], 1375000);
        EXPECT_EQ(c->status[3], 1375000);
        EXPECT_EQ(c->status[4], 0);  // the operation's tool axis is given
    }
    EXPECT_EQ(calls_of(CAM_DPUD_NEXT).size(), 22u);
    // Nothing of the generation is left behind: positions, marks.
    EXPECT_EQ(host::control::live_drive_positions(), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(UNDO_VISIBLE) + UNDO_JQ_ask_number_of_marks(UNDO_INVISIBLE) +
                  UNDO_JQ_ask_number_of_marks(UNDO_TEMPORARY),
              0);
}

// A position's custom feed: per minute as given (units 0 and 1), per
// revolution times the operation's spindle speed; a feed per revolution
// with no spindle speed, or a negative feed, fails the generation.
TEST_F(DriveGenerate, CustomFeedsOfAPositionInTheirUnits) {
    host::control::set_cam_param_real(op_, "feed_cut", 250);
    struct Case {
        int unit;
        double value, spindle;
        int code;
        double feed;  // of the third cut
    };
    const Case cases[] = {
        {0, 137.5, 0, 0, 137.5},   {1, 137.5, 0, 0, 137.5}, {2, 0.0625, 2400, 0, 150},
        {2, 0.0625, 0, CAM_ERR_BAD_DRIVE_POSITION, 0},      {1, -5, 0, CAM_ERR_BAD_DRIVE_POSITION, 0},
    };
    for (const Case& c : cases) {
        CAM_PATH_delete(op_);
        std::memset(static_cast<void*>(fx_->call), 0, sizeof fx_->call);
        fx_->calls = fx_->positions = 0;
        fx_->feed_at = 4;  // the first cut, then cuts 1, 2, 3
        fx_->feed_unit = c.unit;
        fx_->feed_value = c.value;
        host::control::set_cam_param_real(op_, "spindle_rpm", c.spindle);
        ASSERT_EQ(generate(), c.code) << c.unit << " " << c.value;
        if (c.code != 0) {
            EXPECT_EQ(CAM_PATH_ask_event_count(op_), 0);
            continue;
        }
        int n = 0;
        CAM_path_point_t* p = nullptr;
        CAM_PATH_ask_points(op_, &n, &p);
        ASSERT_EQ(n, 23);
        EXPECT_EQ(p[4].feed, c.feed) << c.unit;  // rapid, engage, cuts 1 and 2, cut 3
        EXPECT_EQ(p[3].feed, 250);
        EXPECT_EQ(p[5].feed, 250);
        SM_free(p);
    }
}

TEST_F(DriveGenerate, StepFillsBetweenPositionsAtRatiosOfCeilDistanceOverStep) {
    struct Case {
        double step;
        std::vector<double> ratios;  // between two positions 10 apart
    };
    const Case cases[] = {
        {5, {0.5}},              // the midpoints
        {3, {0.25, 0.5, 0.75}},  // n = ceil(10 / 3) = 4
        {9.99, {0.5}},           // just under the distance
        {10, {}},                // not further apart than the step
        {0, {}},                 // no step: no fill
        {-5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        fx_->calls = fx_->positions = 0;
        host::control::set_cam_param_real(op_, "drive_step", c.step);
        ASSERT_EQ(generate(), 0);
        const auto fills = calls_of(CAM_DPUD_FILL);
        const std::size_t n = c.ratios.size();
        ASSERT_EQ(fills.size(), 20 * n);  // between each of the twenty cuts and the position before
        // The path: each cut preceded by its fills, all cut moves, in order.
        const std::vector<DrivePoint> got = points();
        ASSERT_EQ(got.size(), 23 + 20 * n);
        for (int k = 1; k <= 20; ++k)
            for (std::size_t j = 0; j <= n; ++j) {
                const double r = j < n ? c.ratios[j] : 1.0;
                const DrivePoint& p = got[2 + (k - 1) * (n + 1) + j];
                EXPECT_EQ(p.type, CAM_MOTION_CUT);
                expect_near(p.at, square(10.0 * (k - 1) + 10.0 * r), "point", k);
            }
        EXPECT_NEAR(CAM_PATH_ask_length(op_, CAM_MOTION_MASK(CAM_MOTION_CUT)), 200, 1e-9);
        // Each fill: the ratio, C apart from A, A the position just laid
        // (ask_drpos0 of the purpose-5 call before), B the one before it.
        const drive_fixture_call* last_next = nullptr;
        const drive_fixture_call* before_next = nullptr;
        std::size_t j = 0;
        for (int i = 0; i < fx_->calls; ++i) {
            const drive_fixture_call& call = fx_->call[i];
            if (call.purpose == CAM_DPUD_NEXT) {
                before_next = last_next;
                last_next = &call;
                j = 0;
                continue;
            }
            if (call.purpose != CAM_DPUD_FILL) continue;
            ASSERT_NE(before_next, nullptr);
            EXPECT_EQ(call.status[0], 0);
            EXPECT_EQ(call.status[1], 0);
            EXPECT_EQ(call.status[2], 0);
            EXPECT_EQ(call.status[3], 0);
            EXPECT_DOUBLE_EQ(call.ratio, c.ratios[j++]);
            EXPECT_EQ(call.drpos[2], last_next->drpos[0]);
            EXPECT_EQ(call.drpos[1], before_next->drpos[0]);
            EXPECT_NE(call.drpos[0], call.drpos[2]);
            EXPECT_NE(call.drpos[0], call.drpos[1]);
        }
    }
    EXPECT_EQ(host::control::live_drive_positions(), 0);
}

TEST_F(DriveGenerate, LocalLiftRetractsAndTheNextPositionIsApproachedFromAbove) {
    fx_->lift_after = 3;  // a lift after three positions: the corner and two cuts
    host::control::set_cam_param_real(op_, "drive_step", 5);
    ASSERT_EQ(generate(), 0);
    const std::vector<DrivePoint> got = points();
    const int want_types[] = {CAM_MOTION_RAPID,  CAM_MOTION_ENGAGE, CAM_MOTION_CUT,     CAM_MOTION_CUT,
                              CAM_MOTION_CUT,    CAM_MOTION_CUT,    CAM_MOTION_RETRACT, CAM_MOTION_RAPID,
                              CAM_MOTION_ENGAGE, CAM_MOTION_CUT};
    ASSERT_GE(got.size(), std::size(want_types));
    for (std::size_t i = 0; i < std::size(want_types); ++i) EXPECT_EQ(got[i].type, want_types[i]) << i;
    expect_near(got[6].at, {32.5, -7, 40}, "retract above the last point", 6);
    expect_near(got[7].at, {42.5, -7, 40}, "rapid above the next", 7);
    expect_near(got[8].at, {42.5, -7, 3}, "engage", 8);
    // No fill before the position after the lift: its approach is no cut
    // move. Twenty cuts, nineteen of them filled.
    EXPECT_EQ(calls_of(CAM_DPUD_FILL).size(), 19u);
    EXPECT_NEAR(CAM_PATH_ask_length(op_, CAM_MOTION_MASK(CAM_MOTION_CUT)), 190, 1e-9);
}

TEST_F(DriveGenerate, EventsTheRoutineOutputsLandBetweenTheMotionsInCallOrder) {
    fx_->text_at = 3;  // asked for the third position (the cut to 32.5), before laying it
    ASSERT_EQ(generate(), 0);
    ASSERT_EQ(fx_->text_status, 0);
    ASSERT_EQ(CAM_PATH_ask_event_count(op_), 24);
    // Rapid, engage, the cut to 22.5, the text, the cut to 32.5 ...
    for (int i = 0; i < 24; ++i) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(op_, i, &kind, &data, &size);
        if (i == 3) {
            EXPECT_NE(kind, CEVENT_KIND_MOTION);
        } else {
            EXPECT_EQ(kind, CEVENT_KIND_MOTION) << i;
        }
    }
    const std::vector<DrivePoint> got = points();
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[3].type, CAM_MOTION_CUT);
    EXPECT_EQ(got[3].at, (DriveVec{32.5, -7, 3}));
}

TEST_F(DriveGenerate, ClearancePlaneIsNormalToTheToolAxisAtItsDistance) {
    // Tool axis (0, 3, 4): the unit axis (0, 0.6, 0.8). Above the corner
    // c: c + (20 - c.t) t with c.t = -4.2 + 2.4 = -1.8.
    host::control::set_cam_param_real(op_, "tool_axis_j", 3);
    host::control::set_cam_param_real(op_, "tool_axis_k", 4);
    host::control::set_cam_param_real(op_, "clearance_plane", 20);
    ASSERT_EQ(generate(), 0);
    const std::vector<DrivePoint> got = points();
    ASSERT_FALSE(got.empty());
    expect_near(got[0].at, {12.5, -7 + 21.8 * 0.6, 3 + 21.8 * 0.8}, "rapid", 0);
    // The retract goes above the last point, the corner again.
    expect_near(got.back().at, got[0].at, "retract", 0);
}

TEST_F(DriveGenerate, RoutineGetsTheUserDataAreaItAskedFor) {
    struct Case {
        int size;
        int code;
    };
    const Case cases[] = {
        {12, 0}, {0, 0}, {65536, 0}, {65537, CAM_ERR_BAD_DRIVE_POSITION}, {-1, CAM_ERR_BAD_DRIVE_POSITION}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fx_->calls = fx_->positions = 0;
        fx_->user_data_size = c.size;
        ASSERT_EQ(generate(), c.code);
        if (c.code != 0) continue;
        for (const drive_fixture_call* call : calls_of(CAM_DPUD_NEXT)) {
            EXPECT_EQ(call->data_capacity, c.size);
            EXPECT_EQ(call->user_data_size, c.size);
            if (c.size <= 256) EXPECT_EQ(call->bytes_back, c.size);
        }
    }
}

TEST_F(DriveGenerate, RoutineEndsByAnsweringOneAndThatPositionIsNotTaken) {
    fx_->end_by_answer = 1;
    ASSERT_EQ(generate(), 0);
    const std::vector<DrivePoint> got = points();
    // The last cut back at the corner, and the retract a final lift would
    // make: the path does not end in the material.
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[21].type, CAM_MOTION_CUT);
    expect_near(got[21].at, {12.5, -7, 3}, "last cut", 21);
    EXPECT_EQ(got[22].type, CAM_MOTION_RETRACT);
    expect_near(got[22].at, {12.5, -7, 40}, "retract", 22);
    EXPECT_EQ(calls_of(CAM_DPUD_NEXT).size(), 22u);

    // Done at the start: no positions, an empty path.
    fx_->calls = fx_->positions = 0;
    fx_->answer_at = 1;
    fx_->answer = 1;
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(fx_->calls, 1);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), 0);
}

TEST_F(DriveGenerate, FailedGenerationLeavesThePathAsItWas) {
    ASSERT_EQ(generate(), 0);
    const std::vector<DrivePoint> before = points();
    const int events = CAM_PATH_ask_event_count(op_);
    ASSERT_EQ(events, 23);
    const long cmem = CMEM_ask_live_blocks();
    const std::size_t blocks = host::control::live_blocks();

    struct Case {
        const char* what;
        void (*arrange)(unsigned int op, drive_fixture& fx);
        int code;
    };
    const Case cases[] = {
        {"a missing library",
         [](unsigned int op, drive_fixture&) {
             host::control::set_cam_param_text(op, "drive_library", "/no/such/lib.so");
         },
         KXEXIT_ERR_NO_LIBRARY},
        {"an entry point that does not exist",
         [](unsigned int op, drive_fixture&) { host::control::set_cam_param_text(op, "drive_entry", "no_such_entry"); },
         KXEXIT_ERR_NO_ENTRY},
        {"a routine that raises midway", [](unsigned int, drive_fixture& fx) { fx.raise_at = 9; },
         KXEXIT_ERR_USER_FAILED},
        {"a routine that answers -1 midway",
         [](unsigned int, drive_fixture& fx) {
             fx.answer_at = 9;
             fx.answer = -1;
         },
         CAM_ERR_DRIVE_PATH_FAILED},
        {"-1 after the routine output an event of its own",
         [](unsigned int, drive_fixture& fx) {
             fx.text_at = 2;
             fx.answer_at = 9;
             fx.answer = -1;
         },
         CAM_ERR_DRIVE_PATH_FAILED},
        {"-1 at a fill",
         [](unsigned int op, drive_fixture& fx) {
             host::control::set_cam_param_real(op, "drive_step", 5);
             fx.answer_at = 6;  // start, corner, cut, fill, cut, then this fill
             fx.answer = -1;
         },
         CAM_ERR_DRIVE_PATH_FAILED},
        {"an unknown position type", [](unsigned int, drive_fixture& fx) { fx.bad_type_at = 4; },
         CAM_ERR_BAD_DRIVE_POSITION},
        {"a position not finite", [](unsigned int, drive_fixture& fx) { fx.not_finite_at = 4; },
         CAM_ERR_BAD_DRIVE_POSITION},
        {"a fill left empty",
         [](unsigned int op, drive_fixture& fx) {
             host::control::set_cam_param_real(op, "drive_step", 5);
             fx.skip_fill = 1;
         },
         CAM_ERR_BAD_DRIVE_POSITION},
        {"more fills than positions taken",
         [](unsigned int op, drive_fixture& fx) {
             fx.spacing = 50;
             host::control::set_cam_param_real(op, "drive_step", 50.0 / 100000.5);
         },
         CAM_ERR_BAD_DRIVE_POSITION},
        {"a method other than user_defined",
         [](unsigned int op, drive_fixture&) { host::control::set_cam_param_text(op, "drive_method", "zig"); },
         CAM_ERR_NOT_USER_DEFINED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::ModelSnapshot clean = host::snapshot_model();
        fx_->calls = fx_->positions = 0;
        c.arrange(op_, *fx_);
        const std::vector<DrivePoint> arranged = points();
        EXPECT_EQ(generate(), c.code);
        const std::vector<DrivePoint> after = points();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].type, before[i].type) << i;
            expect_near(after[i].at, before[i].at, "point", static_cast<int>(i));
        }
        EXPECT_EQ(arranged.size(), before.size());
        EXPECT_EQ(CMEM_ask_live_blocks(), cmem);
        EXPECT_EQ(host::control::live_blocks(), blocks);
        EXPECT_EQ(host::control::live_drive_positions(), 0);
        std::memset(static_cast<void*>(fx_), 0, offsetof(drive_fixture, calls));
        fx_->corner[0] = 12.5;
        fx_->corner[1] = -7;
        fx_->corner[2] = 3;
        fx_->side = 50;
        fx_->spacing = 10;
        host::restore_model(clean);
    }
}

TEST_F(DriveGenerate, HostErrorWhileWritingMotionsLeavesThePathAndNoBlock) {
    ASSERT_EQ(generate(), 0);
    const int events = CAM_PATH_ask_event_count(op_);
    const long cmem = CMEM_ask_live_blocks();
    const std::size_t blocks = host::control::live_blocks();
    host::control::set_cam_param_real(op_, "drive_step", 5);
    struct Case {
        const char* routine;
        int nth;
    };
    const Case cases[] = {{"CEVENT_create_event", 4},
                          {"CMEM_private_alloc_persistent", 4},
                          {"CEVENT_set_event", 4},
                          {"MF_output_event", 4},
                          {"CAM_PATH_delete", 1},
                          {"OPR_ask_output_context", 1},
                          {"KXEXIT_run_kestrix_extension_internal", 4},
                          {"CAM_DRPOS_ask_record", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        fx_->calls = fx_->positions = 0;
        host::control::raise_on(c.routine, 670099, c.nth);
        EXPECT_EQ(generate(), 670099);
        host::control::clear_scripts();
        EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
        EXPECT_EQ(CMEM_ask_live_blocks(), cmem);
        EXPECT_EQ(host::control::live_blocks(), blocks);
        EXPECT_EQ(host::control::live_drive_positions(), 0);
        EXPECT_EQ(host::control::frame_depth(), 0);
    }
}

TEST_F(DriveGenerate, OnlyUserDefinedOperationsGenerate) {
    // A turning operation has no generator of its type: it is taken as a
    // drive path, which it has not.
    const std::string file =
        write_file("turn.opt", "TYPE turn\n  TEMPLATE OPR_c ROUGH_TURN\n    MAKES LMCOP_c\n  END\nEND\n");
    const std::string dir = file.substr(0, file.rfind('/'));
    const std::string base = file.substr(dir.size() + 1, file.size() - dir.size() - 5);
    ASSERT_EQ(OPT_add_type(opt(), dir.c_str(), base.c_str()), 0);
    const unsigned int turning = OM_ask_object_tag(make_object_of("turn", "ROUGH_TURN", cls().opr, "TURN_1"));
    ASSERT_EQ(OPR_ask_machining_mode(ptr(turning)), 3);
    EXPECT_EQ(raised([&] { CAM_OPER_generate_path(turning); }), CAM_ERR_NOT_USER_DEFINED);
    // A planar mill has its own generator: without geometry it has nothing
    // to cut.
    const unsigned int planar = OM_ask_object_tag(make_object_of("mill_planar", "PLANAR_MILL", cls().opr, "PLANAR_1"));
    host::control::set_cam_param_real(planar, "diameter", 10);
    EXPECT_EQ(raised([&] { CAM_OPER_generate_path(planar); }), CAM_ERR_NO_GEOMETRY);
    EXPECT_EQ(raised([&] { CAM_OPER_generate_path(SETUP_ask_current_setup()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { CAM_OPER_generate_path(0); }), HOST_ERR_DEAD_TAG);
    // A tool axis that is no direction.
    host::control::set_cam_param_real(op_, "tool_axis_k", 0);
    EXPECT_EQ(generate(), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(fx_->calls, 0);
}

TEST_F(DriveGenerate, UndoToAMarkBeforeTheGenerationTakesThePathAway) {
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "before", &status);
    ASSERT_NE(mark, 0u);
    const long cmem = CMEM_ask_live_blocks();
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), 23);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), 0);
    EXPECT_EQ(CMEM_ask_live_blocks(), cmem);
}

// The parameter and the positions of the exit, outside a generation.
TEST_F(DriveGenerate, ExitParameterAndPositionLookupsNeverRaise) {
    CAM_dpud_t record{};
    void* param = host::control::make_exit_param(&record, CAM_EXIT_DRIVE_PATH, 0);
    EXPECT_EQ(CAM_EXIT_ask_ptr_from_param(param), &record);
    EXPECT_EQ(CAM_EXIT_ask_ptr_from_param(nullptr), nullptr);
    EXPECT_EQ(CAM_EXIT_ask_ptr_from_param(&record), nullptr);  // no parameter
    host::control::drop_exit_param(param);
    EXPECT_EQ(CAM_EXIT_ask_ptr_from_param(param), nullptr);

    const unsigned int id = host::control::make_drive_position(24);
    CAM_drpos_t* p = CAM_DRPOS_ask_record(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data_capacity, 24);
    EXPECT_EQ(p->user_data_size, 24.0);
    EXPECT_EQ(p->type, 0);
    EXPECT_EQ(CAM_DRPOS_ask_record(id + 1), nullptr);
    EXPECT_EQ(CAM_DRPOS_ask_record(0), nullptr);
    host::control::drop_drive_position(id);
    EXPECT_EQ(CAM_DRPOS_ask_record(id), nullptr);
}

}  // namespace

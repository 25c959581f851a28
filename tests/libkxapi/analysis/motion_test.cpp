// Motion functions: the module's flag and its frame (the flag, the
// reference frame before it, the refusals with their texts), the solver
// parameters, the articulation step size, solving, articulation, static
// equilibrium and the results file, and the result queries' component
// names as one table, checked against the host's answer for the name.
// Mechanisms are made through the numbered mechanism entries in an
// analysis part; the crank-slider is held against its closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/motion/kinematics.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/faultsim.h"
#include "kx_curve.h"
#include "kx_mech.h"
#include "kx_modl.h"
#include "kx_motion.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The text raised with the last error.
std::string last_error_text() {
    char file[ERROR_LAST_FILE_SIZE] = {};
    char message[ERROR_LAST_MESSAGE_SIZE] = {};
    int line = 0;
    ERROR_ask_last_error(file, &line, message);
    return message;
}

logical motion_flag() {
    logical flag = 7;
    EXPECT_EQ(KX_MOTION_is_initialized(&flag), 0);
    return flag;
}

// Values of one result query, freed when it goes.
struct Results {
    int count = -1;
    double* values = nullptr;
    Results() = default;
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results() {
        if (values) KX_free(values);
    }
    std::vector<double> list() const {
        return values ? std::vector<double>(values, values + count) : std::vector<double>{};
    }
};

class Motion : public sftest::SfTest {
protected:
    // The interface open, an analysis part the work part, a mechanism in
    // it, and the motion module started.
    void motion_part() {
        analysis_part("motion.prt");
        ASSERT_EQ(KX_SF_set_tessaly_part(analysis_), 0);
        ASSERT_EQ(uc6001("MECH", &mech_), 0);
        ASSERT_EQ(KX_MOTION_initialize(), 0);
    }

    static tag block(const double corner[3], const char* x, const char* y, const char* z) {
        double c[3] = {corner[0], corner[1], corner[2]};
        const char* edges[3] = {x, y, z};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, c, edges, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    static tag link_of(tag body, const char* name) {
        tag l = NULL_TAG;
        EXPECT_EQ(uc6031(name, 1, &body, &l), 0);
        return l;
    }
    static tag point(const double p[3]) {
        double c[3] = {p[0], p[1], p[2]};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(c, &t), 0);
        return t;
    }
    // A joint of the subtype, its axis from p to q.
    static tag joint(int subtype, tag l1, tag l2, const double p[3], const double q[3], const char* name) {
        tag j = NULL_TAG;
        EXPECT_EQ(uc6011(subtype, name, 0.0, l1, l2, point(p), point(q), p, q, &j), 0);
        return j;
    }
    // The joint driven at `speed` (degrees or millimetres per second).
    static void drive(tag j, double speed) {
        tag driver = NULL_TAG;
        ASSERT_EQ(uc6091(2, j, 1, speed, "", 0.0, 0.0, &driver), 0);
    }

    // A crank 50 long turning about z at the origin at 360 degrees a
    // second, a rod 200 long, a slider on x: the slider starts at x = 250.
    void crank_slider() {
        const double c0[3] = {0, -2, -2}, r0[3] = {50, -2, 6}, s0[3] = {240, -5, 14};
        crank_ = link_of(block(c0, "50", "4", "4"), "CRANK");
        rod_ = link_of(block(r0, "200", "4", "4"), "ROD");
        slider_ = link_of(block(s0, "20", "10", "10"), "SLIDER");
        const double o[3] = {0, 0, 0}, oz[3] = {0, 0, 10};
        const double a[3] = {50, 0, 0}, az[3] = {50, 0, 10};
        const double b[3] = {250, 0, 0}, bz[3] = {250, 0, 10}, bx[3] = {260, 0, 0};
        crank_joint_ = joint(4, crank_, NULL_TAG, o, oz, "AXIS");
        joint(3, crank_, rod_, a, az, "PIN");
        joint(3, rod_, slider_, b, bz, "WRIST");
        joint(6, slider_, NULL_TAG, b, bx, "GUIDE");
        drive(crank_joint_, 360.0);
    }

    // One link hinged to the ground about a skew axis through (20, 30, 40)
    // and driven at 90 degrees a second, and a carriage driven at 5 mm/s
    // along a skew guide: their results differ in every component (the
    // hinge's driver gives a torque, the guide's a force).
    void skew_hinge() {
        const double c0[3] = {30, 10, 0};
        arm_ = link_of(block(c0, "60", "15", "25"), "ARM");
        const double p[3] = {20, 30, 40}, q[3] = {21, 32, 43};
        arm_joint_ = joint(4, arm_, NULL_TAG, p, q, "HINGE");
        drive(arm_joint_, 90.0);
        const double s0[3] = {200, 0, 0};
        const tag carriage = link_of(block(s0, "12", "8", "6"), "CARRIAGE");
        const double g0[3] = {200, 0, 0}, g1[3] = {203, 2, 1};
        guide_joint_ = joint(6, carriage, NULL_TAG, g0, g1, "GUIDE");
        drive(guide_joint_, 5.0);
    }

    // The mechanism's solver type set (the other settings their defaults).
    void solver_type(int type) {
        KX_MOTION_solver_parameters_record rec{};
        ASSERT_EQ(KX_MOTION_init_solver_parameters_struct(&rec), 0);
        rec.solver_type = type;
        ASSERT_EQ(KX_MOTION_edit_solver_parameters(&rec), 0);
        ASSERT_EQ(KMC_ask_solver_type(mech_), type);
    }

    tag mech_ = NULL_TAG;
    tag crank_ = NULL_TAG, rod_ = NULL_TAG, slider_ = NULL_TAG, crank_joint_ = NULL_TAG;
    tag arm_ = NULL_TAG, arm_joint_ = NULL_TAG, guide_joint_ = NULL_TAG;
};

// ---- The flag ----------------------------------------------------------------------

TEST_F(Motion, FlagAnswersWithoutInterfaceAndInitializeNeedsIt) {
    EXPECT_EQ(motion_flag(), 0);
    EXPECT_EQ(KX_MOTION_initialize(), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(last_error_text(), "Kestrix extension not initialized");
    EXPECT_EQ(motion_flag(), 0);
    // Terminating what never started is fine.
    EXPECT_EQ(KX_MOTION_terminate(), 0);
    EXPECT_EQ(motion_flag(), 0);
}

TEST_F(Motion, InitializeRefusesAPartThatIsNoAnalysisPart) {
    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &part), 0);
    EXPECT_EQ(KX_MOTION_initialize(), KX_MOTION_ERR_NOT_TESSALY_PART);
    EXPECT_EQ(last_error_text(), "Invalid tessaly part");
    EXPECT_EQ(motion_flag(), 0);
}

TEST_F(Motion, InitializeSetsTheFlagAndTerminateOrTheInterfaceClearsIt) {
    motion_part();
    EXPECT_EQ(motion_flag(), 1);
    EXPECT_TRUE(KMC_is_mech_initialized());
    // Again: the checks once more, no nesting.
    EXPECT_EQ(KX_MOTION_initialize(), 0);
    EXPECT_EQ(KX_MOTION_terminate(), 0);
    EXPECT_EQ(motion_flag(), 0);
    EXPECT_EQ(KX_MOTION_initialize(), 0);
    EXPECT_EQ(motion_flag(), 1);
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_EQ(motion_flag(), 0);
}

// Asking and clearing the flag keep to the library: the journal stays
// empty (their no-host-call lines of tests/support/faultsim_unwalked.txt
// rest on this), and a null pointer is passed over.
TEST_F(Motion, FlagCallsMakeNoHostCall) {
    motion_part();
    logical flag = 0;
    host::control::clear_journal();
    EXPECT_EQ(KX_MOTION_is_initialized(&flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KX_MOTION_is_initialized(nullptr), 0);
    EXPECT_EQ(KX_MOTION_terminate(), 0);
    EXPECT_EQ(host::control::journal_size(), 0u);
    EXPECT_EQ(motion_flag(), 0);
}

// Every function of the family but the three of the flag answers 3185023
// before the module starts, after KX_MOTION_terminate and after KX_terminate
// (the interface gone, the host is not asked). The arguments are good ones.
TEST_F(Motion, EveryFunctionRefusesWhileTheFlagIsClear) {
    KX_MOTION_solver_parameters_record rec{};
    double step = 0;
    int steps = 4, count = 0;
    Results r;
    const tag some = 4242;
    struct Call {
        const char* name;
        std::function<int()> call;
    };
    const std::vector<Call> calls = {
        {"init_solver_parameters_struct", [&] { return KX_MOTION_init_solver_parameters_struct(&rec); }},
        {"ask_solver_parameters", [&] { return KX_MOTION_ask_solver_parameters(&rec); }},
        {"edit_solver_parameters", [&] { return KX_MOTION_edit_solver_parameters(&rec); }},
        {"ask_artic_step_size", [&] { return KX_MOTION_ask_artic_step_size(some, &step); }},
        {"edit_artic_step_size", [&] { return KX_MOTION_edit_artic_step_size(some, 0.5); }},
        {"solve_model", [&] { return KX_MOTION_solve_model(1.0, &steps); }},
        {"init_articulation", [&] { return KX_MOTION_init_articulation(); }},
        {"step_articulation", [&] { return KX_MOTION_step_articulation(1, &count); }},
        {"calculate_static_equilibrium", [&] { return KX_MOTION_calculate_static_equilibrium(); }},
        {"export_adams_res_file", [&] { return KX_MOTION_export_adams_res_file("out.res"); }},
        {"trans_displacement",
         [&] { return KX_MOTION_ask_trans_displacement_results(some, 1, 0, &r.count, &r.values); }},
        {"rot_displacement", [&] { return KX_MOTION_ask_rot_displacement_results(some, 1, 0, &r.count, &r.values); }},
        {"velocity", [&] { return KX_MOTION_ask_velocity_results(some, 0, 1, 0, &r.count, &r.values); }},
        {"acceleration", [&] { return KX_MOTION_ask_acceleration_results(some, 0, 1, 2, &r.count, &r.values); }},
        {"force", [&] { return KX_MOTION_ask_force_results(some, 1, 0, &r.count, &r.values); }},
        {"torque", [&] { return KX_MOTION_ask_torque_results(some, 1, 2, &r.count, &r.values); }},
    };
    auto all_refused = [&](const char* when) {
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(when) + ": " + c.name);
            EXPECT_EQ(c.call(), KX_MOTION_ERR_NOT_INITIALIZED);
            EXPECT_EQ(last_error_text(), "Motion not initialized");
        }
    };
    ASSERT_EQ(KX_initialize(), 0);
    all_refused("before initialise");
    fresh();
    motion_part();
    ASSERT_EQ(KX_MOTION_terminate(), 0);
    all_refused("after terminate");
    ASSERT_EQ(KX_MOTION_initialize(), 0);
    ASSERT_EQ(KX_terminate(), 0);
    all_refused("after the interface closed");
    // The texts travel with the errors: no table of the interface has them.
    char text[133] = {};
    EXPECT_EQ(KX_get_fail_message(KX_MOTION_ERR_NOT_INITIALIZED, text), 1);
    EXPECT_STREQ(text, "NO error text found for error 3185023");
    EXPECT_EQ(steps, 0);  // a refused solve writes the frames back: none
}

// ---- Argument checks in their order ---------------------------------------------------

// The reference frame is checked first of all, before the flag: 1 and
// every value but 0 and 2 are refused.
TEST_F(Motion, ReferenceFrameIsCheckedBeforeTheFlag) {
    Results r;
    for (int frame : {1, -1, 3}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(KX_MOTION_ask_trans_displacement_results(NULL_TAG, 9, frame, nullptr, nullptr),
                  KX_MOTION_ERR_BAD_SELECTOR);
        EXPECT_EQ(last_error_text(), "Invalid reference frame type");
        EXPECT_EQ(KX_MOTION_ask_velocity_results(NULL_TAG, 5, 9, frame, &r.count, &r.values),
                  KX_MOTION_ERR_BAD_SELECTOR);
    }
    EXPECT_EQ(KX_MOTION_ask_torque_results(NULL_TAG, 9, 2, nullptr, nullptr), KX_MOTION_ERR_NOT_INITIALIZED);
}

TEST_F(Motion, ArgumentsAreRefusedInTheirOrderWithTheirTexts) {
    motion_part();
    skew_hinge();
    Results r;
    double step = 0;
    int count = 0;
    struct Case {
        const char* name;
        std::function<int()> call;
        int code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"null tag before null outputs",
         [&] { return KX_MOTION_ask_trans_displacement_results(NULL_TAG, 9, 0, nullptr, nullptr); },
         KX_MOTION_ERR_INVALID_TAG, "Invalid tag"},
        {"count before values, before the component",
         [&] { return KX_MOTION_ask_force_results(arm_, 9, 0, nullptr, &r.values); }, KX_MOTION_ERR_NULL_POINTER,
         "NULL ptr"},
        {"values", [&] { return KX_MOTION_ask_torque_results(arm_, 9, 0, &r.count, nullptr); },
         KX_MOTION_ERR_NULL_POINTER, "NULL ptr"},
        {"motion type before the component",
         [&] { return KX_MOTION_ask_velocity_results(arm_, 2, 9, 0, &r.count, &r.values); }, KX_MOTION_ERR_BAD_SELECTOR,
         "Invalid motion type"},
        {"motion type -1", [&] { return KX_MOTION_ask_acceleration_results(arm_, -1, 0, 2, &r.count, &r.values); },
         KX_MOTION_ERR_BAD_SELECTOR, "Invalid motion type"},
        {"record", [&] { return KX_MOTION_init_solver_parameters_struct(nullptr); }, KX_MOTION_ERR_NULL_POINTER,
         "NULL ptr"},
        {"record asked", [&] { return KX_MOTION_ask_solver_parameters(nullptr); }, KX_MOTION_ERR_NULL_POINTER,
         "NULL ptr"},
        {"record edited", [&] { return KX_MOTION_edit_solver_parameters(nullptr); }, KX_MOTION_ERR_NULL_POINTER,
         "NULL ptr"},
        {"joint before step", [&] { return KX_MOTION_ask_artic_step_size(NULL_TAG, nullptr); },
         KX_MOTION_ERR_INVALID_TAG, "Invalid tag"},
        {"step before driver", [&] { return KX_MOTION_ask_artic_step_size(mech_, nullptr); },
         KX_MOTION_ERR_NULL_POINTER, "NULL ptr"},
        {"no driver (ask)", [&] { return KX_MOTION_ask_artic_step_size(arm_, &step); }, KX_MOTION_ERR_NOT_DRIVER,
         "Not driver joint"},
        {"joint edited", [&] { return KX_MOTION_edit_artic_step_size(NULL_TAG, 0.5); }, KX_MOTION_ERR_INVALID_TAG,
         "Invalid tag"},
        {"no driver (edit)", [&] { return KX_MOTION_edit_artic_step_size(arm_, 0.5); }, KX_MOTION_ERR_NOT_DRIVER,
         "Not driver joint"},
        {"file name", [&] { return KX_MOTION_export_adams_res_file(nullptr); }, KX_MOTION_ERR_NULL_POINTER, "NULL ptr"},
        {"step without a run", [&] { return KX_MOTION_step_articulation(-2, nullptr); }, KX_MOTION_ERR_NO_ARTICULATION,
         "Step attempted without solver initialized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(last_error_text(), c.text);
    }
    EXPECT_EQ(r.values, nullptr);
    EXPECT_EQ(step, 0.0);
    EXPECT_EQ(count, 0);
}

// ---- Result components: one table --------------------------------------------------

// Each row: the query, its motion type (for velocity and acceleration),
// the component and the name the host is asked for, or the refusal. A
// named row must answer what the host answers for that name, that kind
// and the frame's flag, and no other name of the family answers the same.
TEST_F(Motion, ComponentsAskTheirNamesOrAreRefused) {
    motion_part();
    skew_hinge();
    int steps = 6;
    ASSERT_EQ(KX_MOTION_solve_model(0.5, &steps), 0);
    enum Query { trans, rot, vel, acc, force, torque };
    struct Row {
        Query query;
        int motion_type;
        int component;
        const char* name;  // null: refused with 3185009
    };
    const Row rows[] = {
        {trans, 0, 0, "MAG"},   {trans, 0, 1, "X"},      {trans, 0, 2, "Y"},   {trans, 0, 3, "Z"},
        {trans, 0, 4, nullptr}, {trans, 0, -1, nullptr}, {rot, 0, 0, "R1"},    {rot, 0, 1, "R2"},
        {rot, 0, 2, "R3"},      {rot, 0, 3, nullptr},    {vel, 0, 0, "MAG"},   {vel, 0, 3, "Z"},
        {vel, 0, 4, nullptr},   {vel, 1, 0, "AMAG"},     {vel, 1, 1, "R1"},    {vel, 1, 3, "R3"},
        {vel, 1, 4, nullptr},   {acc, 0, 1, "X"},        {acc, 0, 2, "Y"},     {acc, 1, 0, "AMAG"},
        {acc, 1, 2, "R2"},      {force, 0, 0, "MAG"},    {force, 0, 2, "Y"},   {force, 0, 4, nullptr},
        {torque, 0, 0, "AMAG"}, {torque, 0, 1, "R1"},    {torque, 0, 3, "R3"}, {torque, 0, 4, nullptr},
    };
    auto object_of = [&](Query q) { return q == force ? guide_joint_ : q == torque ? arm_joint_ : arm_; };
    auto ask = [&](const Row& row, int frame, Results& r) {
        const tag object = object_of(row.query);
        switch (row.query) {
            case trans:
                return KX_MOTION_ask_trans_displacement_results(object, row.component, frame, &r.count, &r.values);
            case rot: return KX_MOTION_ask_rot_displacement_results(object, row.component, frame, &r.count, &r.values);
            case vel:
                return KX_MOTION_ask_velocity_results(object, row.motion_type, row.component, frame, &r.count,
                                                      &r.values);
            case acc:
                return KX_MOTION_ask_acceleration_results(object, row.motion_type, row.component, frame, &r.count,
                                                          &r.values);
            case force: return KX_MOTION_ask_force_results(object, row.component, frame, &r.count, &r.values);
            case torque: return KX_MOTION_ask_torque_results(object, row.component, frame, &r.count, &r.values);
        }
        return -1;
    };
    auto kind_of = [](Query q) {
        switch (q) {
            case trans:
            case rot: return KMC_RESULT_DISPLACEMENT;
            case vel: return KMC_RESULT_VELOCITY;
            case acc: return KMC_RESULT_ACCELERATION;
            default: return KMC_RESULT_FORCE;
        }
    };
    auto host_values = [&](const Row& row, const char* name, int flag) {
        const tag object = object_of(row.query);
        Results h;
        KMC_amd_get_motion_results_for_object(object, name, kind_of(row.query), &h.count, &h.values, flag);
        return h.list();
    };
    const bool angular_family[] = {false, true, false, false, false, true};
    for (const Row& row : rows) {
        for (int frame : {0, 2}) {
            SCOPED_TRACE(::testing::Message() << "query " << row.query << " type " << row.motion_type << " component "
                                              << row.component << " frame " << frame);
            Results r;
            const int st = ask(row, frame, r);
            if (!row.name) {
                EXPECT_EQ(st, KX_MOTION_ERR_BAD_SELECTOR);
                EXPECT_EQ(last_error_text(), "Invalid results component");
                EXPECT_EQ(r.values, nullptr);
                continue;
            }
            ASSERT_EQ(st, 0);
            const int flag = frame == 0 ? 1 : 0;
            EXPECT_EQ(r.count, steps + 1);
            EXPECT_EQ(r.list(), host_values(row, row.name, flag));
            // The other names of the family answer otherwise.
            const bool angular = angular_family[row.query] || row.motion_type == 1;
            const std::vector<const char*> family = angular ? std::vector<const char*>{"AMAG", "R1", "R2", "R3"}
                                                            : std::vector<const char*>{"MAG", "X", "Y", "Z"};
            for (const char* other : family)
                if (std::string(other) != row.name) EXPECT_NE(r.list(), host_values(row, other, flag)) << other;
        }
    }
}

// ---- Solver parameters -------------------------------------------------------------

TEST_F(Motion, SolverParametersDefaultsEditedAndAskedBack) {
    motion_part();
    KX_MOTION_solver_parameters_record rec;
    std::memset(&rec, 0x5a, sizeof rec);
    ASSERT_EQ(KX_MOTION_init_solver_parameters_struct(&rec), 0);
    EXPECT_EQ(rec.solver_type, 0);
    EXPECT_EQ(rec.real_setting_1, 0.1);
    EXPECT_EQ(rec.real_setting_2, 0.001);
    EXPECT_EQ(rec.integer_setting_1, 10);
    EXPECT_EQ(rec.integer_setting_2, 50);
    EXPECT_EQ(rec.integer_setting_3, 50);
    EXPECT_EQ(rec.mass_properties, 1);

    const KX_MOTION_solver_parameters_record edited{2, 0.25, 0.0004, 12, 35, 65, 0};
    ASSERT_EQ(KX_MOTION_edit_solver_parameters(&edited), 0);
    KX_MOTION_solver_parameters_record back{};
    ASSERT_EQ(KX_MOTION_ask_solver_parameters(&back), 0);
    EXPECT_EQ(back.solver_type, 2);
    EXPECT_EQ(back.real_setting_1, 0.25);
    EXPECT_EQ(back.real_setting_2, 0.0004);
    EXPECT_EQ(back.integer_setting_1, 12);
    EXPECT_EQ(back.integer_setting_2, 35);
    EXPECT_EQ(back.integer_setting_3, 65);
    EXPECT_EQ(back.mass_properties, 0);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 2);

    // A type outside 0 to 2 changes nothing.
    for (int type : {3, -1}) {
        SCOPED_TRACE(type);
        KX_MOTION_solver_parameters_record bad{type, 0.5, 0.002, 20, 40, 45, 1};
        EXPECT_EQ(KX_MOTION_edit_solver_parameters(&bad), KX_MOTION_ERR_UNKNOWN_SOLVER_TYPE);
        EXPECT_EQ(last_error_text(), "Unknown solver type");
        KX_MOTION_solver_parameters_record now{};
        ASSERT_EQ(KX_MOTION_ask_solver_parameters(&now), 0);
        EXPECT_EQ(now.solver_type, 2);
        EXPECT_EQ(now.real_setting_1, 0.25);
        EXPECT_EQ(now.integer_setting_3, 65);
        EXPECT_EQ(now.mass_properties, 0);
    }
}

// ---- Articulation step size --------------------------------------------------------

// Above 1e-10 in magnitude the joint's own step is on, at 1e-10 and below
// it is off; the step itself is kept either way.
TEST_F(Motion, StepSizeTogglesAtItsLimit) {
    motion_part();
    skew_hinge();
    struct Case {
        double step;
        int toggle;
    };
    for (const Case& c : {Case{0.5, 1}, Case{1e-12, 0}, Case{1e-10, 0}, Case{1.5e-10, 1}, Case{-0.75, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(KX_MOTION_edit_artic_step_size(arm_joint_, c.step), 0);
        double asked = -1;
        ASSERT_EQ(KX_MOTION_ask_artic_step_size(arm_joint_, &asked), 0);
        EXPECT_EQ(asked, c.step);
        double step = 0;
        int toggle = -1;
        ASSERT_EQ(KMC_ask_driver_step_size_toggle_state(arm_joint_, &step, &toggle), 0);
        EXPECT_EQ(toggle, c.toggle);
    }
}

// ---- Solving ---------------------------------------------------------------------------

// The checks come before the solver type 0 becomes 2: a refused solve
// leaves the type, and writes the frames held back into *steps.
TEST_F(Motion, SolveRefusesTimeAndStepsAndChangesNothing) {
    motion_part();
    crank_slider();
    solver_type(0);
    struct Case {
        double time;
        int steps;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0.0, 5, KX_MOTION_ERR_BAD_TIME, "Time was set to 0.000000"},
        {1e-11, 5, KX_MOTION_ERR_BAD_TIME, "Time was set to 0.000000"},
        {0.99e-10, 5, KX_MOTION_ERR_BAD_TIME, "Time was set to 0.000000"},
        {-2.5, 0, KX_MOTION_ERR_BAD_TIME, "Time was set to -2.500000"},
        {1.0, 0, KX_MOTION_ERR_BAD_STEPS, "Steps was set to 0"},
        {1.0, -3, KX_MOTION_ERR_BAD_STEPS, "Steps was set to -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int steps = c.steps;
        EXPECT_EQ(KX_MOTION_solve_model(c.time, &steps), c.code);
        EXPECT_EQ(last_error_text(), c.text);
        EXPECT_EQ(steps, 0);  // no frames yet
        EXPECT_EQ(KMC_ask_solver_type(mech_), 0);
    }
    EXPECT_EQ(KX_MOTION_solve_model(1.0, nullptr), KX_MOTION_ERR_NULL_POINTER);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 0);

    // 1e-10 (the limit) passes the time check; the solve makes the type 2
    // and leaves *steps as passed.
    int steps = 2;
    ASSERT_EQ(KX_MOTION_solve_model(1e-10, &steps), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(KMP_ask_num_anim_frames(), 3);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 2);

    // A refusal now reports the three frames held.
    steps = 0;
    EXPECT_EQ(KX_MOTION_solve_model(1.0, &steps), KX_MOTION_ERR_BAD_STEPS);
    EXPECT_EQ(steps, 3);
}

// The crank-slider over one second in 36 steps: 37 frames, the slider at
// 50 cos(t) + sqrt(200^2 - 50^2 sin^2(t)) from the crank's axis at every
// frame, its speed -50 x 2 pi mm/s at 90 degrees.
TEST_F(Motion, CrankSliderFollowsItsClosedForm) {
    motion_part();
    crank_slider();
    int steps = 36;
    ASSERT_EQ(KX_MOTION_solve_model(1.0, &steps), 0);
    EXPECT_EQ(steps, 36);
    Results x;
    ASSERT_EQ(KX_MOTION_ask_trans_displacement_results(slider_, 1, 0, &x.count, &x.values), 0);
    ASSERT_EQ(x.count, 37);
    auto position = [](double theta) {
        const double s = std::sin(theta);
        return 50 * std::cos(theta) + std::sqrt(200.0 * 200.0 - 50.0 * 50.0 * s * s);
    };
    for (int i = 0; i < 37; ++i) {
        const double theta = 2 * kPi * i / 36;
        EXPECT_NEAR(x.values[i] - x.values[0], position(theta) - 250.0, 1e-6) << "frame " << i;
    }
    Results v;
    ASSERT_EQ(KX_MOTION_ask_velocity_results(slider_, KX_MOTION_LINEAR, 1, 0, &v.count, &v.values), 0);
    ASSERT_EQ(v.count, 37);
    EXPECT_NEAR(v.values[9] / (-50 * 2 * kPi), 1.0, 1e-4);
}

// A horizontal arm of mass m (density set on its body) with its centre d
// = 70 from a driven horizontal axis, turned from 0 to 35 degrees: the
// driver's torque is m g d cos(theta) at both frames.
TEST_F(Motion, DriverTorqueCarriesTheArmsWeight) {
    motion_part();
    const double c0[3] = {20, -5, -5};
    const tag body = block(c0, "100", "10", "10");
    ZQ_BODY_set_density(host::kernel::entity_of(body), 2.5e-6);
    const tag arm = link_of(body, "ARM");
    const double o[3] = {0, 0, 0}, oz[3] = {0, 0, 10};
    const tag axis = joint(4, arm, NULL_TAG, o, oz, "AXIS");
    drive(axis, 35.0);
    int steps = 1;
    ASSERT_EQ(KX_MOTION_solve_model(1.0, &steps), 0);
    Results t;
    ASSERT_EQ(KX_MOTION_ask_torque_results(axis, 0, 0, &t.count, &t.values), 0);
    ASSERT_EQ(t.count, 2);
    const double mgd = 100 * 10 * 10 * 2.5e-6 * 9814.56 * 70;
    EXPECT_NEAR(t.values[0] / mgd, 1.0, 1e-6);
    EXPECT_NEAR(t.values[1] / (mgd * std::cos(35 * kPi / 180)), 1.0, 1e-6);
}

// ---- Articulation ----------------------------------------------------------------------

TEST_F(Motion, StepOfZeroAnswersBeforeAnyCheck) {
    EXPECT_EQ(KX_MOTION_step_articulation(0, nullptr), 0);
    motion_part();
    EXPECT_EQ(KX_MOTION_step_articulation(0, nullptr), 0);
    // No run: terminating answers 0 at once.
    EXPECT_EQ(KX_MOTION_terminate_articulation(), 0);
}

// Three steps forward and two back count five and leave the mechanism
// where one step forward puts it.
TEST_F(Motion, StepsCountBothWaysAndBackTracksTheWay) {
    motion_part();
    crank_slider();
    ASSERT_EQ(KX_MOTION_edit_artic_step_size(crank_joint_, 7.5), 0);
    solver_type(0);
    ASSERT_EQ(KX_MOTION_init_articulation(), 0);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 2);
    int count = -1;
    ASSERT_EQ(KX_MOTION_step_articulation(1, &count), 0);
    EXPECT_EQ(count, 1);
    double one_step[12];
    KMC_ask_link_placement(slider_, one_step);
    // Restarting the run counts from 0 again, from where the mechanism is.
    ASSERT_EQ(KX_MOTION_init_articulation(), 0);
    ASSERT_EQ(KX_MOTION_step_articulation(-1, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(KX_MOTION_init_articulation(), 0);
    ASSERT_EQ(KX_MOTION_step_articulation(3, &count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(KX_MOTION_step_articulation(-2, &count), 0);
    EXPECT_EQ(count, 5);
    double now[12];
    KMC_ask_link_placement(slider_, now);
    // Within the solver's tolerance (1e-6 mm by default).
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(now[i], one_step[i], 1e-6) << i;
    // The slider moved: 7.5 degrees of the crank.
    const double theta = 7.5 * kPi / 180;
    const double moved =
        50 * std::cos(theta) + std::sqrt(200.0 * 200.0 - 2500 * std::sin(theta) * std::sin(theta)) - 250;
    EXPECT_NEAR(now[9], moved, 1e-6);

    ASSERT_EQ(KX_MOTION_terminate_articulation(), 0);
    EXPECT_FALSE(KMP_articulation_active());
    count = 77;
    EXPECT_EQ(KX_MOTION_step_articulation(1, &count), KX_MOTION_ERR_NO_ARTICULATION);
    EXPECT_EQ(count, 77);
}

// A crank 100 long with a rod of 60 locks once 100 sin(t) exceeds 60 (t
// past 36.87 degrees): in steps of 10 degrees the fourth fails, counted,
// and the mechanism stays where the third put it.
TEST_F(Motion, StepThatLocksIsAnInternalErrorAndCounted) {
    motion_part();
    const double c0[3] = {0, -2, -2}, r0[3] = {100, -2, 6}, s0[3] = {150, -5, 14};
    const tag crank = link_of(block(c0, "100", "4", "4"), "CRANK");
    const tag rod = link_of(block(r0, "60", "4", "4"), "ROD");
    const tag slider = link_of(block(s0, "20", "10", "10"), "SLIDER");
    const double o[3] = {0, 0, 0}, oz[3] = {0, 0, 10};
    const double a[3] = {100, 0, 0}, az[3] = {100, 0, 10};
    const double b[3] = {160, 0, 0}, bz[3] = {160, 0, 10}, bx[3] = {170, 0, 0};
    const tag axis = joint(4, crank, NULL_TAG, o, oz, "AXIS");
    joint(3, crank, rod, a, az, "PIN");
    joint(3, rod, slider, b, bz, "WRIST");
    joint(6, slider, NULL_TAG, b, bx, "GUIDE");
    drive(axis, 360.0);
    ASSERT_EQ(KX_MOTION_edit_artic_step_size(axis, 10.0), 0);
    ASSERT_EQ(KX_MOTION_init_articulation(), 0);
    int count = -1;
    EXPECT_EQ(KX_MOTION_step_articulation(6, &count), HOST_ERR_INTERNAL);
    EXPECT_EQ(last_error_text(), "Unknown articulation error");
    EXPECT_EQ(count, 4);
    double m[12];
    KMC_ask_link_placement(slider, m);
    const double t = 30 * kPi / 180;
    EXPECT_NEAR(m[9], 100 * std::cos(t) + std::sqrt(3600 - 10000 * std::sin(t) * std::sin(t)) - 160, 1e-6);
    // The run goes on: back one step.
    ASSERT_EQ(KX_MOTION_step_articulation(-1, &count), 0);
    EXPECT_EQ(count, 5);
}

// A link with its centre 100 mm from a grounded revolute axis, started at
// 30 degrees, comes to rest straight below the axis (gravity -y).
TEST_F(Motion, StaticEquilibriumHangsTheLinkBelowItsAxis) {
    motion_part();
    const double c0[3] = {-5, -5, -5};
    tag bob = link_of(block(c0, "10", "10", "10"), "BOB");
    // The hinge at (100 cos 30, -100 sin 30 ... ) so that the block's
    // centre (0, 0, 0) is 100 from the axis at 30 degrees off the vertical.
    const double a = 30 * kPi / 180;
    const double p[3] = {-100 * std::sin(a), 100 * std::cos(a), 0}, q[3] = {p[0], p[1], 10};
    joint(4, bob, NULL_TAG, p, q, "PIVOT");
    solver_type(1);
    ASSERT_EQ(KX_MOTION_calculate_static_equilibrium(), 0);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 2);
    double m[12];
    KMC_ask_link_placement(bob, m);
    // The centre's new place: rotation (rows m[0..8]) of the origin about
    // the placement, i.e. the translation m[9..11].
    const double cx = m[9], cy = m[10];
    EXPECT_NEAR(std::atan2(cx - p[0], -(cy - p[1])), 0.0, 1e-6);
    EXPECT_NEAR(std::hypot(cx - p[0], cy - p[1]), 100.0, 1e-6);
}

// ---- The results file ------------------------------------------------------------------

TEST_F(Motion, ResultsFileHoldsEveryFrame) {
    motion_part();
    crank_slider();
    int steps = 4;
    ASSERT_EQ(KX_MOTION_solve_model(0.25, &steps), 0);
    ASSERT_EQ(KX_MOTION_export_adams_res_file("crank.res"), 0);
    std::ifstream in("crank.res");
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Five frames at 0, 1/16, ... 1/4 s.
    EXPECT_NE(text.find("FRAMES 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FRAME 4 TIME 0.25\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FRAME 5 "), std::string::npos) << text;
}

}  // namespace

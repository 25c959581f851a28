// The kinematics service against closed forms: a crank-slider driven by
// its crank (positions, speed, acceleration), a pendulum's equilibrium, the
// holding torque of an arm, articulation forward and back, the settings'
// limits, results asked the wrong way, a run that fails part way, the
// results file and undo.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/motion/kinematics.h"
#include "host/apps/motion/mech.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kG = 9814.56;  // mm/s^2
constexpr double kCrank = 50, kRod = 200;

class Kinematics : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::parts::set_work_part(host::parts::create("kinematics.prt"));
        const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 1, 2, 1, 0};  // solver word 1
        es8570_("M", settings, 5.0, &mech_);
        const double g[3] = {0, -kG, 0};
        es8534_(&mech_, g);
    }
    unsigned link(const char* name) {
        unsigned l = 0;
        es8770_(name, mech_, &l);
        es8565_(&l);
        return l;
    }
    // A joint at `at` along `axis` between l1 and l2 (0: the ground).
    unsigned joint(int subtype, unsigned l1, unsigned l2, const double at[3], const double axis[3]) {
        MECH_joint_record_t r{};
        r.type = HOST_TYPE_MECH_JOINT, r.subtype = subtype, r.mechanism = mech_, r.color = 7;
        unsigned j = 0;
        es8670_(&r, &j);
        const unsigned links[2] = {l1, l2};
        const int serial = 1;
        const double position[6] = {at[0], at[1], at[2], at[0] + axis[0], at[1] + axis[1], at[2] + axis[2]};
        es8671_(&j, links, &serial, position);
        es8565_(&j);
        return j;
    }
    unsigned drive(unsigned j, double speed) {
        unsigned d = 0;
        es9975_(mech_, 2, j, &d);
        es9032_(&d, &speed);
        return d;
    }
    // Mass at a point (the mechanism at mass switch 0).
    void mass_at(unsigned l, double mass, double x, double y) {
        const double at[3] = {x, y, 0};
        unsigned p = 0;
        ES_create_point(at, &p);
        es8733_(&l, &mass);
        es8734_(&l, &p);
    }
    // A crank-slider with the crank at theta0 (degrees): crank from the
    // origin, rod to the slider's pin on the x axis.
    void crank_slider(double theta0, bool drive_crank, double speed) {
        const double t = theta0 * kPi / 180;
        const double pin[3] = {kCrank * std::cos(t), kCrank * std::sin(t), 0};
        slider_x0_ = pin[0] + std::sqrt(kRod * kRod - pin[1] * pin[1]);
        const double origin[3] = {0, 0, 0}, end[3] = {slider_x0_, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
        crank_ = link("CRANK"), rod_ = link("ROD"), block_ = link("BLOCK");
        crank_joint_ = joint(4, crank_, 0, origin, z);
        joint(3, crank_, rod_, pin, z);
        joint(3, rod_, block_, end, z);
        slide_joint_ = joint(6, block_, 0, end, x);
        drive(drive_crank ? crank_joint_ : slide_joint_, speed);
    }
    std::vector<double> results(unsigned object, const char* component, int kind, int flag) {
        int count = 0;
        double* values = nullptr;
        KMC_amd_get_motion_results_for_object(object, component, kind, &count, &values, flag);
        std::vector<double> out(values, values + count);
        SM_free(values);
        return out;
    }
    std::vector<double> placement(unsigned l) {
        std::vector<double> m(12);
        KMC_ask_link_placement(l, m.data());
        return m;
    }
    unsigned mech_ = 0, crank_ = 0, rod_ = 0, block_ = 0, crank_joint_ = 0, slide_joint_ = 0;
    double slider_x0_ = 0;
};

double slider_at(double theta) { return kCrank * std::cos(theta) + std::sqrt(kRod * kRod - std::pow(kCrank * std::sin(theta), 2)); }

TEST_F(Kinematics, CrankSliderFollowsItsClosedForm) {
    crank_slider(0, true, 360);
    KMP_batch_analysis(36, 1.0, 0);
    ASSERT_EQ(KMP_ask_num_anim_frames(), 37);
    for (int k = 0; k <= 36; ++k) {
        double pose[7];
        KMP_ask_anim_frame(block_, k, pose);
        EXPECT_NEAR(slider_x0_ + pose[0], slider_at(k * 10 * kPi / 180), 1e-6) << "frame " << k;
        EXPECT_NEAR(KMP_ask_frame_time(k), k / 36.0, 1e-15);
    }
    // Speed at 90 degrees: -r w; acceleration at 0: -r w^2 (1 + r / l).
    const double w = 2 * kPi;
    const std::vector<double> speed = results(block_, "X", KMC_RESULT_VELOCITY, 1);
    EXPECT_NEAR(speed[9] / (-kCrank * w), 1, 1e-4);
    const std::vector<double> accel = results(block_, "X", KMC_RESULT_ACCELERATION, 1);
    EXPECT_NEAR(accel[0] / (-kCrank * w * w * (1 + kCrank / kRod)), 1, 1e-3);
    // The crank turns 360 degrees a second; at frame 3 it has turned 30
    // degrees; its pin, asked through the joint between crank and rod,
    // runs on a circle of 50.
    EXPECT_NEAR(results(crank_, "R3", KMC_RESULT_VELOCITY, 1)[20], 360, 1e-6);
    EXPECT_NEAR(results(crank_, "R3", KMC_RESULT_DISPLACEMENT, 1)[3], 30, 1e-6);
    EXPECT_NEAR(results(crank_, "AMAG", KMC_RESULT_DISPLACEMENT, 0)[4], 40, 1e-6);  // from its first frame
    // The crank at 30 degrees: its unit quaternion turns about z by half of it.
    double crank_pose[7];
    KMP_ask_anim_frame(crank_, 3, crank_pose);
    const double expected[7] = {0, 0, 0, std::cos(kPi / 12), 0, 0, std::sin(kPi / 12)};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(crank_pose[i], expected[i], 1e-9) << i;
    // The placement now is the last frame's: the crank back where it began.
    const std::vector<double> now = placement(crank_);
    EXPECT_NEAR(now[0], 1, 1e-9);
    EXPECT_NEAR(now[1], 0, 1e-9);
}

// Each setting is applied: one Newton iteration after the predictor is not
// enough for a sub-step of 10 degrees, enough for sub-steps of at most 0.3
// degrees (0.005 rad) or once bisections may shorten the sub-step; a
// tolerance of 1000 micrometres takes the predictor's miss.
TEST_F(Kinematics, SettingsShapeTheSolve) {
    crank_slider(0, true, 360);
    struct Case {
        KMC_solver_parameters_t p;
        bool solves;
        double worst_below, worst_above;
    };
    for (const Case& c : {Case{{kPi, 0.001, 0, 1, 50}, false, 0, 0}, Case{{0.005, 0.001, 0, 1, 50}, true, 1e-6, 0},
                          Case{{kPi, 0.001, 10, 1, 50}, true, 1e-6, 0}, Case{{kPi, 1000, 0, 50, 50}, true, 1, 1e-4}}) {
        KMC_set_solver_parameters(mech_, &c.p);
        KMC_set_solver_type(mech_, 1);
        int status = 0;
        const unsigned mark = UNDO_JQ_set_mark(1, "solve", &status);
        const auto code = host::control::raised_code([] { KMP_batch_analysis(36, 1.0, 0); });
        EXPECT_EQ(code.has_value(), !c.solves) << c.p.real_setting_1 << " " << c.p.integer_setting_1;
        if (c.solves) {
            double worst = 0;
            for (int k = 0; k <= 36; ++k) {
                double pose[7];
                KMP_ask_anim_frame(block_, k, pose);
                worst = std::max(worst, std::fabs(slider_x0_ + pose[0] - slider_at(k * 10 * kPi / 180)));
            }
            EXPECT_LT(worst, c.worst_below);
            EXPECT_GT(worst, c.worst_above);
        }
        EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "solve"), 0);
    }
}

// A bob hung on a cylindrical or a spherical joint settles as on a
// revolute (the spherical one may spin about the line to its centre, which
// moves nothing).
TEST_F(Kinematics, BobsSettleBelowTheirJoints) {
    const double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    KMM_set_mass_props(0);
    const double start = 40 * kPi / 180;
    const double c[3] = {100 * std::sin(start), -100 * std::cos(start) * std::cos(0.5), -100 * std::cos(start) * std::sin(0.5)};
    for (int subtype : {8, 14}) {
        int status = 0;
        const unsigned mark = UNDO_JQ_set_mark(1, "bob", &status);
        const unsigned bob = link("BOB");
        joint(subtype, bob, 0, at, z);
        const double point[3] = {c[0], c[1], subtype == 14 ? c[2] : 0};
        unsigned p = 0;
        ES_create_point(point, &p);
        const double mass = 1.5;
        es8733_(&bob, &mass);
        es8734_(&bob, &p);
        KMP_static_analysis();
        const std::vector<double> m = placement(bob);
        double w[3];
        for (int i = 0; i < 3; ++i) w[i] = m[3 * i] * point[0] + m[3 * i + 1] * point[1] + m[3 * i + 2] * point[2] + m[9 + i];
        const double r = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        EXPECT_NEAR(std::atan2(std::hypot(w[0], w[2]), -w[1]), 0, 1e-6) << subtype;
        EXPECT_NEAR(w[1], -r, 1e-6) << subtype;
        if (subtype == 8) EXPECT_NEAR(w[2], 0, 1e-6);  // it does not slide along its axis
        EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "bob"), 0);
    }
}

TEST_F(Kinematics, PendulumSettlesStraightBelowItsAxis) {
    const double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const unsigned bob = link("BOB");
    joint(4, bob, 0, at, z);
    KMM_set_mass_props(0);
    const double start = 30 * kPi / 180;
    mass_at(bob, 2.5, 100 * std::sin(start), -100 * std::cos(start));
    // One iteration is not enough: refused, nothing moved.
    KMC_solver_parameters_t p{0.1, 0.001, 10, 50, 1};
    KMC_set_solver_parameters(mech_, &p);
    EXPECT_EQ(host::control::raised_code([] { KMP_static_analysis(); }), KMC_ERR_NOT_CONVERGED);
    EXPECT_EQ(placement(bob)[0], 1.0);
    p.integer_setting_3 = 50;
    KMC_set_solver_parameters(mech_, &p);
    KMP_static_analysis();
    const std::vector<double> m = placement(bob);
    const double c[3] = {100 * std::sin(start), -100 * std::cos(start), 0};
    const double x = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[9];
    const double y = m[3] * c[0] + m[4] * c[1] + m[5] * c[2] + m[10];
    EXPECT_NEAR(std::atan2(x, -y), 0, 1e-6);
    EXPECT_NEAR(std::hypot(x, y), 100, 1e-6);
}

TEST_F(Kinematics, DriverHoldsAnArmWithItsWeightTimesItsArm) {
    const double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const unsigned arm = link("ARM");
    const unsigned j = joint(4, arm, 0, at, z);
    drive(j, 35);
    KMM_set_mass_props(0);
    const double m = 3.5, d = 120;
    mass_at(arm, m, d, 0);
    KMC_set_solver_type(mech_, 2);
    KMP_batch_analysis(1, 1.0, 0);
    const std::vector<double> torque = results(j, "R3", KMC_RESULT_FORCE, 1);
    ASSERT_EQ(torque.size(), 2u);
    EXPECT_NEAR(torque[0] / (m * kG * d), 1, 1e-6);
    EXPECT_NEAR(torque[1] / (m * kG * d * std::cos(35 * kPi / 180)), 1, 1e-6);
    EXPECT_NEAR(results(j, "AMAG", KMC_RESULT_FORCE, 1)[1], torque[1], 1e-9);
    EXPECT_EQ(results(j, "MAG", KMC_RESULT_FORCE, 1)[1], 0.0);  // a turning driver exerts no force
    // Solver type 1 keeps no loads.
    KMC_set_solver_type(mech_, 1);
    KMP_batch_analysis(1, 1.0, 0);
    EXPECT_EQ(host::control::raised_code([&] { results(j, "R3", KMC_RESULT_FORCE, 1); }), KMC_ERR_NO_RESULTS);
}

TEST_F(Kinematics, MassesComeFromTheKernelOrTheLink) {
    // A 200 x 20 x 10 block along x from the driven axis at density 0.0025:
    // mass 100, centre 100 mm out. At switch 0 the link's own mass 3.5 sits
    // at the centre of its bodies (it has no mass point).
    const double corner[3] = {0, -10, -5}, size[3] = {200, 20, 10}, at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    int body = 0;
    ZQ_BODY_make_block(corner, size, &body);
    ZQ_BODY_set_density(body, 0.0025);
    const unsigned arm = link("ARM"), solid = host::kernel::object_of(body);
    es8772_(&arm, &solid);
    const double mass = 3.5;
    es8733_(&arm, &mass);
    const unsigned j = joint(4, arm, 0, at, z);
    drive(j, 90);
    KMC_set_solver_type(mech_, 2);
    // The second run starts where the first ended, at 90 degrees.
    struct Case {
        int mass_switch;
        double mass, start;
    };
    for (const Case& c : {Case{1, 100, 0}, Case{0, 3.5, 90}}) {
        KMM_set_mass_props(c.mass_switch);
        KMP_batch_analysis(3, 1.0, 0);
        const std::vector<double> torque = results(j, "R3", KMC_RESULT_FORCE, 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(torque[k] / (c.mass * kG * 100), std::cos((c.start + k * 30) * kPi / 180), 1e-6)
                << c.mass_switch << k;
        // The link's centre runs on a circle of 100.
        EXPECT_NEAR(results(arm, "Y", KMC_RESULT_DISPLACEMENT, 1)[1], 100 * std::sin((c.start + 30) * kPi / 180), 1e-6);
    }
}

// A screw of lead 4 turned 90 degrees rises 1 mm; a gear of ratio -2 turns
// its first joint -60 degrees when its second turns 30; a rack of 30 mm per
// radian slides 30 pi / 6 when its pinion turns 30 degrees. A point on a
// curve is not solved.
TEST_F(Kinematics, ScrewsGearsAndRacksFollowTheirRatios) {
    const double origin[3] = {0, 0, 0}, beside[3] = {60, 0, 0}, below[3] = {0, -30, 0}, z[3] = {0, 0, 1},
                 x[3] = {1, 0, 0};
    const unsigned nut = link("NUT"), wheel = link("WHEEL"), pinion = link("PINION"), rack = link("RACK");
    MECH_joint_record_t r{};
    r.type = HOST_TYPE_MECH_JOINT, r.subtype = 10, r.mechanism = mech_, r.color = 7, r.value = 4;
    unsigned screw = 0;
    es8670_(&r, &screw);
    const unsigned nut_links[2] = {nut, 0};
    const int serial = 1;
    const double axis_z[6] = {0, 0, 0, 0, 0, 1};
    es8671_(&screw, nut_links, &serial, axis_z);
    drive(screw, 90);
    const unsigned first = joint(4, wheel, 0, origin, z), second = joint(4, pinion, 0, beside, z);
    drive(second, 30);
    const unsigned slide = joint(6, rack, 0, below, x);
    const auto couple = [&](int subtype, double ratio, unsigned a, unsigned b) {
        MECH_joint_record_t c{};
        c.type = HOST_TYPE_MECH_JOINT, c.subtype = subtype, c.mechanism = mech_, c.color = 7, c.ratio = ratio;
        unsigned j = 0;
        es8670_(&c, &j);
        const unsigned both[2] = {a, b};
        KMC_set_smart_objects(j, 2, both);
        return j;
    };
    couple(17, -2, first, second);
    couple(19, 30, slide, second);
    KMP_batch_analysis(1, 1.0, 0);
    EXPECT_NEAR(placement(nut)[11], 1, 1e-6);
    const std::vector<double> w = placement(wheel);
    EXPECT_NEAR(std::atan2(w[3], w[0]) * 180 / kPi, -60, 1e-6);
    EXPECT_NEAR(placement(rack)[9], 30 * kPi / 6, 1e-6);
    // A gear coupling a joint with itself is refused, as is a point on a
    // curve; the results stay those of the last run.
    int status = 0;
    const unsigned mark = UNDO_JQ_set_mark(1, "couplings", &status);
    couple(17, 3, first, first);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(1, 1.0, 0); }), KMC_ERR_BAD_OBJECT);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "couplings"), 0);
    joint(23, rack, 0, below, x);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(1, 1.0, 0); }), KMC_ERR_BAD_OBJECT);
    EXPECT_EQ(KMP_ask_num_anim_frames(), 2);
}

TEST_F(Kinematics, ThreeStepsForwardAndTwoBackAreOneForward) {
    crank_slider(40, true, 360);
    ASSERT_EQ(KMC_set_driver_step_size_toggle_state(crank_joint_, 15, 1), 0);
    int status = 0;
    const unsigned mark = UNDO_JQ_set_mark(1, "artic", &status);
    int error = -1;
    EXPECT_EQ(host::control::raised_code([&] { kmp_ipc_step(0, 0, &error); }), KMC_ERR_NO_RUN);
    KMP_init_solver();
    EXPECT_EQ(KMP_articulation_active(), 1);
    for (int direction : {0, 0, 0, 1, 1}) {
        kmp_ipc_step(direction, 0, &error);
        ASSERT_EQ(error, 0);
    }
    KMP_terminate_solver();
    kmp_terminate_artic();
    EXPECT_EQ(KMP_articulation_active(), 0);
    const std::vector<double> crank = placement(crank_), block = placement(block_);
    // The crank turned 15 degrees, its own step.
    EXPECT_NEAR(std::atan2(crank[3], crank[0]) * 180 / kPi, 15, 1e-7);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "artic"), 0);
    EXPECT_EQ(placement(block_)[9], 0.0);
    KMP_init_solver();
    kmp_ipc_step(0, 0, &error);
    const std::vector<double> once = placement(block_);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(once[i], block[i], 1e-7) << i;
    EXPECT_NEAR(slider_x0_ + once[9], slider_at(55 * kPi / 180), 1e-6);
    // With the toggle off the step is one degree.
    double step = 0;
    int toggle = -1;
    ASSERT_EQ(KMC_set_driver_step_size_toggle_state(crank_joint_, 15, 0), 0);
    ASSERT_EQ(KMC_ask_driver_step_size_toggle_state(crank_joint_, &step, &toggle), 0);
    EXPECT_EQ(step, 15.0);
    EXPECT_EQ(toggle, 0);
    kmp_ipc_step(0, 0, &error);
    EXPECT_NEAR(slider_x0_ + placement(block_)[9], slider_at(56 * kPi / 180), 1e-6);
    EXPECT_NE(KMC_ask_driver_step_size_toggle_state(slide_joint_, &step, &toggle), 0);
    EXPECT_EQ(KMC_is_joint_driver(slide_joint_), 0);
    EXPECT_EQ(KMC_is_joint_driver(crank_joint_), 1);
}

TEST_F(Kinematics, StepBeyondReachKeepsThePlacement) {
    crank_slider(90, false, -30);
    KMC_solver_parameters_t p{0.1, 0.001, 3, 50, 50};
    KMC_set_solver_parameters(mech_, &p);
    ASSERT_EQ(KMC_set_driver_step_size_toggle_state(slide_joint_, 60, 1), 0);
    KMP_init_solver();
    int error = 0;
    kmp_ipc_step(1, 0, &error);  // back 60 mm: past the slider's nearest, 150 mm
    EXPECT_EQ(error, KMC_ERR_NOT_CONVERGED);
    EXPECT_EQ(placement(block_)[9], 0.0);
    kmp_ipc_step(0, 0, &error);  // forward 60 mm: past its farthest, 250 mm
    EXPECT_EQ(error, KMC_ERR_NOT_CONVERGED);
    EXPECT_EQ(placement(block_)[9], 0.0);
}

TEST_F(Kinematics, FailedStepKeepsTheFramesBefore) {
    // The slider from 193.6 mm towards the crank at 30 mm/s: 178.6 and 163.6
    // are reached, 148.6 is nearer than the mechanism reaches.
    crank_slider(90, false, -30);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(4, 2.0, 0); }), KMC_ERR_NOT_CONVERGED);
    ASSERT_EQ(KMP_ask_num_anim_frames(), 3);
    double pose[7];
    KMP_ask_anim_frame(block_, 2, pose);
    EXPECT_NEAR(pose[0], -30, 1e-6);
    EXPECT_NEAR(placement(block_)[9], -30, 1e-6);
}

TEST_F(Kinematics, SettingsKeepTheirRanges) {
    EXPECT_EQ(KMC_ask_solver_type(mech_), 1);  // the mechanism's solver word
    KMC_solver_parameters_t p{};
    KMC_get_solver_parameters(mech_, &p);
    EXPECT_EQ(p.real_setting_1, 0.1);
    EXPECT_EQ(p.real_setting_2, 0.001);
    EXPECT_EQ(p.integer_setting_1, 10);
    EXPECT_EQ(p.integer_setting_2, 50);
    EXPECT_EQ(p.integer_setting_3, 50);
    EXPECT_EQ(KMM_read_mass_props(mech_), 1);
    struct Case {
        int field;
        double limit, beyond;
    };
    for (const Case& c : {Case{0, kPi, 3.15}, Case{0, 1e-9, 0}, Case{1, 1000, 1000.5}, Case{1, 1e-9, 0},
                          Case{2, 30, 31}, Case{2, 0, -1}, Case{3, 1000, 1001}, Case{3, 1, 0}, Case{4, 1000, 1001},
                          Case{4, 1, 0}}) {
        const auto with = [&](double v) {
            KMC_solver_parameters_t b{0.25, 0.002, 7, 40, 30};
            double* reals[2] = {&b.real_setting_1, &b.real_setting_2};
            int* ints[3] = {&b.integer_setting_1, &b.integer_setting_2, &b.integer_setting_3};
            if (c.field < 2) *reals[c.field] = v;
            else *ints[c.field - 2] = static_cast<int>(v);
            return b;
        };
        KMC_solver_parameters_t ok = with(c.limit), bad = with(c.beyond), back{};
        KMC_set_solver_parameters(mech_, &ok);
        EXPECT_EQ(host::control::raised_code([&] { KMC_set_solver_parameters(mech_, &bad); }), KMC_ERR_BAD_SETTING)
            << c.field << " " << c.beyond;
        KMC_get_solver_parameters(mech_, &back);
        EXPECT_EQ(std::memcmp(&back, &ok, sizeof back), 0) << c.field;
    }
    for (int type : {-1, 3}) {
        EXPECT_EQ(host::control::raised_code([&] { KMC_set_solver_type(mech_, type); }), KMC_ERR_BAD_SETTING);
        EXPECT_EQ(KMC_ask_solver_type(mech_), 1);
    }
    KMC_set_solver_type(mech_, 2);
    EXPECT_EQ(host::control::raised_code([] { KMM_set_mass_props(2); }), KMC_ERR_BAD_SETTING);
    EXPECT_EQ(KMM_read_mass_props(mech_), 1);
    // Undo takes settings back.
    int status = 0;
    const unsigned mark = UNDO_JQ_set_mark(1, "settings", &status);
    KMC_set_solver_type(mech_, 0);
    KMM_set_mass_props(0);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "settings"), 0);
    EXPECT_EQ(KMC_ask_solver_type(mech_), 2);
    EXPECT_EQ(KMM_read_mass_props(mech_), 1);
}

TEST_F(Kinematics, ResultsAskedTheWrongWayAreRefused) {
    crank_slider(0, true, 360);
    int count = 0;
    double* values = nullptr;
    EXPECT_EQ(host::control::raised_code([&] {
                  KMC_amd_get_motion_results_for_object(block_, "X", KMC_RESULT_VELOCITY, &count, &values, 1);
              }),
              KMC_ERR_NO_RESULTS);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(0, 1.0, 0); }), KMC_ERR_BAD_SETTING);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(1, 0.0, 0); }), KMC_ERR_BAD_SETTING);
    KMP_batch_analysis(3, 1.0, 0);
    struct Case {
        unsigned object;
        const char* component;
        int kind, flag, code;
    };
    for (const Case& c : {Case{block_, "W", KMC_RESULT_VELOCITY, 1, KMC_ERR_BAD_COMPONENT},
                          Case{block_, "X", 4, 1, KMC_ERR_BAD_COMPONENT},
                          Case{block_, "X", KMC_RESULT_VELOCITY, 2, KMC_ERR_BAD_SETTING},
                          Case{block_, "X", KMC_RESULT_FORCE, 1, KMC_ERR_BAD_OBJECT},
                          Case{slide_joint_, "X", KMC_RESULT_FORCE, 1, KMC_ERR_NOT_DRIVER},
                          Case{mech_, "X", KMC_RESULT_VELOCITY, 1, KMC_ERR_BAD_OBJECT}}) {
        EXPECT_EQ(host::control::raised_code([&] {
                      KMC_amd_get_motion_results_for_object(c.object, c.component, c.kind, &count, &values, c.flag);
                  }),
                  c.code)
            << c.component << " " << c.kind;
    }
    // Relative to the block's own axes its speed is its world speed (it
    // does not turn); its displacement counts from the first frame.
    EXPECT_NEAR(results(block_, "X", KMC_RESULT_VELOCITY, 0)[1], results(block_, "X", KMC_RESULT_VELOCITY, 1)[1], 1e-9);
    EXPECT_NEAR(results(block_, "X", KMC_RESULT_DISPLACEMENT, 0)[1], slider_at(2 * kPi / 3) - slider_at(0), 1e-6);
}

TEST_F(Kinematics, ModuleAndCurrentMechanism) {
    EXPECT_EQ(KMC_is_mech_initialized(), 0);
    EXPECT_EQ(KMC_init_mech(), 0);
    EXPECT_EQ(KMC_is_mech_initialized(), 1);
    // The first mechanism of the work part until another is made current;
    // each keeps its own results.
    const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 0, 2, 1, 0};
    unsigned other = 0;
    es8570_("OTHER", settings, 5.0, &other);
    EXPECT_EQ(KMC_get_current_mech_tag(), mech_);
    crank_slider(0, true, 360);
    KMP_batch_analysis(2, 1.0, 0);
    KMC_set_current_mech_tag(other);
    EXPECT_EQ(KMC_get_current_mech_tag(), other);
    EXPECT_EQ(KMP_ask_num_anim_frames(), 0);
    EXPECT_EQ(host::control::raised_code([] { KMP_init_solver(); }), KMC_ERR_NO_DRIVER);
    EXPECT_EQ(host::control::raised_code([&] { KMC_set_current_mech_tag(block_); }), KMC_ERR_BAD_OBJECT);
    KMC_set_current_mech_tag(0);
    EXPECT_EQ(KMP_ask_num_anim_frames(), 3);
    // In a part without mechanisms there is none.
    host::parts::set_work_part(host::parts::create("empty.prt"));
    EXPECT_EQ(KMC_get_current_mech_tag(), 0u);
    EXPECT_EQ(host::control::raised_code([] { KMP_batch_analysis(2, 1.0, 0); }), KMC_ERR_NO_MECHANISM);
}

TEST_F(Kinematics, ResultsFileHoldsEveryFrame) {
    crank_slider(0, true, 360);
    const std::string name = ::testing::TempDir() + "kinematics_results.txt";
    EXPECT_EQ(host::control::raised_code([&] { KMP_write_res_file(name.c_str()); }), KMC_ERR_NO_RESULTS);
    KMP_batch_analysis(4, 1.0, 0);
    KMP_write_res_file(name.c_str());
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 3u + 1u + 5u * 4u);  // heading, links, frames
    EXPECT_EQ(lines[0], "MECHANISM RESULTS M");
    EXPECT_EQ(lines[6], "FRAME 0 TIME 0");
    EXPECT_EQ(lines[14], "FRAME 2 TIME 0.5");
    // Frame 2: crank at 180 degrees, the block at 150 mm.
    double x = 0;
    int link = 0;
    ASSERT_EQ(std::sscanf(lines[17].c_str(), "%d %lf", &link, &x), 2);
    EXPECT_EQ(link, 3);
    EXPECT_NEAR(slider_x0_ + x, 150, 1e-6);
    std::remove(name.c_str());
    EXPECT_EQ(host::control::raised_code([] { KMP_write_res_file("/nonexistent-dir/results.txt"); }), KMC_ERR_FILE);
}

}  // namespace

// Sheet-metal bends of a 100 x 50 x 2 plate along its middle line x = 50
// (the far side, x > 50, turns up): the body against its closed forms at
// 90 and 45 degrees and bend-allowance formulas of k 0.5 and 0.44, the
// record asked back as the host formats it, edits that reach the body at
// once, forming, the refusals of the conversion, the debug trace, undo and
// reopening the part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/sheetmetal/smbend.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

constexpr double kPi = std::numbers::pi;
constexpr double kT = 2, kR = 3, kW = 50, kLength = 100;
constexpr const char* kHalf = "(Radius+Thickness*0.5)*rad(Angle)";

// The developed length of the bend by the formula's factor k.
double developed(double k, double angle_deg) { return (kR + k * kT) * angle_deg * kPi / 180; }

class SmBend : public ::testing::Test {
public:
    void SetUp() override {
        kxtest::fresh_process();
        part_ = host::parts::create("smbend.prt");
        host::parts::set_work_part(part_);
        const char* sizes[] = {"100", "50", "2"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block_), 0);
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block_);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (b[2] > kT - 1e-9 && b[5] > kT - 1e-9) top_ = host::kernel::object_of(f);
        }
        ASSERT_NE(top_, NULL_TAG);
        line_ = line({50, 0, kT, 50, kW, kT});
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag line(std::vector<double> ends) {
        unsigned int l = 0;
        ES_create_line_in_part(part_, ends.data(), &l);
        return l;
    }
    KX_MODL_smbend_data data(const char* angle = "90", const char* radius = "3") const {
        KX_MODL_smbend_data d{};
        d.face = top_;
        d.bend_line = line_;
        d.bend_type = 4;
        std::strcpy(d.angle, angle);
        d.bend_option_1 = 1;
        std::strcpy(d.radius, radius);
        d.bend_option_2 = 0;
        d.bend_option_3 = 1;
        d.bend_option_4 = 0;
        std::strcpy(d.bend_text, "relief");
        return d;
    }
    tag create(KX_MODL_smbend_data d) {
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_smbend(&d, &f), 0);
        return f;
    }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    std::vector<double> box() const {
        double b[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(body_), b);
        return {b[0], b[1], b[2], b[3], b[4], b[5]};
    }
    std::vector<double> cylinder_radii() const {
        std::vector<double> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double point[3], dir[3], b[6], r = 0, r2 = 0;
            EXPECT_EQ(KX_MODL_ask_face_data(host::kernel::object_of(f), &type, point, dir, b, &r, &r2, &sense), 0);
            if (type == KX_MODL_FACE_CYLINDER) out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int feature_count() const { return static_cast<int>(host::feature::features_of_part(part_).size()); }

    unsigned int part_ = 0;
    tag block_ = NULL_TAG, body_ = NULL_TAG, top_ = NULL_TAG, line_ = NULL_TAG;
};

// The bend's closed forms: the two legs (100 - D) / 2 long each, the bend
// a ring sector of radii R and R + T; with k 0.5 the volume stays, with
// k 0.44 it grows by angle T^2 W (0.5 - k).
TEST_F(SmBend, BodyMatchesTheClosedForms) {
    struct Case {
        double angle;
        double k;
    };
    for (const Case c : {Case{90, 0.5}, Case{90, 0.44}, Case{45, 0.5}, Case{45, 0.44}}) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, k " << c.k);
        SetUp();
        const std::string angle = std::to_string(static_cast<int>(c.angle));
        const tag bend = create(data(angle.c_str()));
        ASSERT_NE(bend, NULL_TAG);
        if (c.k == 0.5) {
            ASSERT_EQ(KX_MODL_edit_bend_allowance_formula(bend, kHalf), 0);
            ASSERT_EQ(KX_MODL_update(), 0);
        }
        const double a = c.angle * kPi / 180, d = developed(c.k, c.angle), leg = (kLength - d) / 2;
        EXPECT_NEAR(volume(), kLength * kW * kT + a * kT * kT * kW * (0.5 - c.k), 1e-6);
        const std::vector<double> radii = cylinder_radii();
        ASSERT_EQ(radii.size(), 2u);
        EXPECT_NEAR(radii[0], kR, 1e-9);
        EXPECT_NEAR(radii[1], kR + kT, 1e-9);
        const std::vector<double> b = box();
        // x: the far leg's outer corner; z: its inner corner (above the axis).
        const double x_max = std::max(leg + kR + kT, leg + (kR + kT) * std::sin(a) + leg * std::cos(a));
        const double z_max = kT + kR - kR * std::cos(a) + leg * std::sin(a);
        EXPECT_NEAR(b[3] - b[0], x_max, 1e-6);
        EXPECT_NEAR(b[4] - b[1], kW, 1e-6);
        EXPECT_NEAR(b[5] - b[2], z_max, 1e-6);
        if (c.angle == 90 && c.k == 0.5) {
            EXPECT_NEAR(b[3] - b[0], 51.858, 1e-3);
            EXPECT_NEAR(b[5] - b[2], 51.858, 1e-3);
        }
    }
}

// Asked back the angle and radius come as the host writes their values (a
// radius given as a formula comes back as its number); the rest as given.
TEST_F(SmBend, AskGivesTheRecordWithFormattedValues) {
    const tag bend = create(data("90", "1.5*2"));
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend, &got), 0);
    EXPECT_STREQ(got.angle, "90");
    EXPECT_STREQ(got.radius, "3");
    EXPECT_EQ(got.face, top_);
    EXPECT_EQ(got.bend_line, line_);
    EXPECT_EQ(got.bend_type, 4);
    EXPECT_EQ(got.bend_option_1, 1);
    EXPECT_EQ(got.bend_option_2, 0);
    EXPECT_EQ(got.bend_option_3, 1);
    EXPECT_EQ(got.bend_option_4, 0);
    EXPECT_STREQ(got.bend_text, "relief");
}

// An edit to 45 degrees reaches the body at once; so does a new line.
TEST_F(SmBend, EditReachesTheBodyAtOnce) {
    const tag bend = create(data());
    KX_MODL_smbend_data d = data("45");
    d.bend_type = 5;
    ASSERT_EQ(KX_MODL_edit_smbend(bend, &d), 0);
    const double a = kPi / 4, leg = (kLength - developed(0.44, 45)) / 2;
    EXPECT_NEAR(box()[5], kT + kR - kR * std::cos(a) + leg * std::sin(a), 1e-6);
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend, &got), 0);
    EXPECT_STREQ(got.angle, "45");
    EXPECT_EQ(got.bend_type, 5);
    // The line moved to x = 30: the far leg is 70 - D / 2 long.
    d.bend_line = line({30, 0, kT, 30, kW, kT});
    ASSERT_EQ(KX_MODL_edit_smbend(bend, &d), 0);
    const double far = kLength - 30 - developed(0.44, 45) / 2;
    EXPECT_NEAR(box()[5], kT + kR - kR * std::cos(a) + far * std::sin(a), 1e-6);
}

// Unformed the bend gives the flat plate back; formed again the bend.
TEST_F(SmBend, FormingFactorZeroIsTheFlatPlate) {
    const tag bend = create(data());
    const double bent = volume();
    unsigned char changed = 0;
    ASSERT_EQ(KX_MODL_unform_features(1, &bend, &changed), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kLength * kW * kT, 1e-9);
    EXPECT_EQ(box(), (std::vector<double>{0, 0, 0, kLength, kW, kT}));
    ASSERT_EQ(KX_MODL_form_features(1, &bend, &changed), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), bent, 1e-9);
    EXPECT_EQ(cylinder_radii().size(), 2u);
}

// Every refusal of the record comes before any change: no feature, no
// mark left, the output cleared.
TEST_F(SmBend, ConversionRefusesBeforeAnyChange) {
    const tag no_face = line({0, 0, 0, 1, 1, 0});
    struct Case {
        const char* what;
        std::function<void(KX_MODL_smbend_data&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"type 6", [](KX_MODL_smbend_data& d) { d.bend_type = 6; }, 875179},
        {"type -1", [](KX_MODL_smbend_data& d) { d.bend_type = -1; }, 875179},
        {"option 1 at 2", [](KX_MODL_smbend_data& d) { d.bend_option_1 = 2; }, 875179},
        {"option 2 at 2", [](KX_MODL_smbend_data& d) { d.bend_option_2 = 2; }, 875179},
        {"option 3 at 2", [](KX_MODL_smbend_data& d) { d.bend_option_3 = 2; }, 875179},
        {"option 4 at -1", [](KX_MODL_smbend_data& d) { d.bend_option_4 = -1; }, 875179},
        {"null face", [](KX_MODL_smbend_data& d) { d.face = NULL_TAG; }, 875123},
        {"null line", [](KX_MODL_smbend_data& d) { d.bend_line = NULL_TAG; }, 875123},
        {"face without kernel face", [&](KX_MODL_smbend_data& d) { d.face = no_face; }, 875233},
        {"radius not evaluating", [](KX_MODL_smbend_data& d) { std::strcpy(d.radius, "3+"); }, 875179},
        {"text without end", [](KX_MODL_smbend_data& d) { std::memset(d.bend_text, 'x', sizeof d.bend_text); },
         875179},
        // Bad in two ways: the check made first wins.
        {"null face and type 6", [](KX_MODL_smbend_data& d) { d.face = NULL_TAG; d.bend_type = 6; }, 875123},
        {"face without kernel face and radius without end",
         [&](KX_MODL_smbend_data& d) {
             d.face = no_face;
             std::memset(d.radius, '7', sizeof d.radius);
         },
         875233},
        // Last: accepted, it bends the plate.
        {"type 5", [](KX_MODL_smbend_data& d) { d.bend_type = 5; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int features = feature_count();
        const double v = volume();
        KX_MODL_smbend_data d = data();
        c.spoil(d);
        tag f = 7;
        EXPECT_EQ(KX_MODL_create_smbend(&d, &f), c.code);
        if (c.code != 0) {
            EXPECT_EQ(f, NULL_TAG);
            EXPECT_EQ(feature_count(), features);
            EXPECT_EQ(volume(), v);
        }
        int exists = 1;
        EXPECT_EQ(KX_UNDO_ask_any_mark_exist(1, &exists), 0);
        EXPECT_EQ(exists, 0);
    }
}

TEST_F(SmBend, ArgumentsRefused) {
    KX_MODL_smbend_data d = data();
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_smbend(nullptr, &f), 875179);
    EXPECT_EQ(KX_MODL_create_smbend(&d, nullptr), 875179);
    const tag bend = create(d);
    for (auto* call : {KX_MODL_edit_smbend, KX_MODL_ask_smbend}) {
        EXPECT_EQ(call(NULL_TAG, &d), 875123);
        EXPECT_EQ(call(bend, nullptr), 875179);
        EXPECT_EQ(call(99999, &d), 875253);
        // A feature that is no bend is refused before it is read.
        EXPECT_EQ(call(block_, &d), 875233);
    }
    // The edit refuses as the create does, with the bend as it was.
    const double v = volume();
    d.bend_option_3 = 2;
    EXPECT_EQ(KX_MODL_edit_smbend(bend, &d), 875179);
    EXPECT_EQ(volume(), v);
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_EQ(KX_MODL_create_smbend(&d, &f), 1105000);
    EXPECT_EQ(KX_MODL_ask_smbend(bend, &d), 1105000);
}

// An edit whose update fails (the line off the face's plane) goes back to
// its mark: the body and the record as before.
TEST_F(SmBend, FailingEditRollsBack) {
    const tag bend = create(data());
    const double v = volume();
    KX_MODL_smbend_data d = data("60");
    d.bend_line = line({50, 0, kT + 1, 50, kW, kT + 1});
    EXPECT_NE(KX_MODL_edit_smbend(bend, &d), 0);
    EXPECT_NEAR(volume(), v, 1e-9);
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend, &got), 0);
    EXPECT_STREQ(got.angle, "90");
    EXPECT_EQ(got.bend_line, line_);
    int exists = 1;
    EXPECT_EQ(KX_UNDO_ask_any_mark_exist(1, &exists), 0);
    EXPECT_EQ(exists, 0);
}

// A bend stays on the face it was made on: an edit naming another face of
// the plate is refused, the bend as it was.
TEST_F(SmBend, EditOntoAnotherFaceIsRefused) {
    const tag bend = create(data());
    const double v = volume();
    tag other = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (std::abs(b[2]) < 1e-9 && std::abs(b[5]) < 1e-9) other = host::kernel::object_of(f);  // the bottom
    }
    ASSERT_NE(other, NULL_TAG);
    KX_MODL_smbend_data d = data("60");
    d.face = other;
    EXPECT_EQ(KX_MODL_edit_smbend(bend, &d), 670533);
    EXPECT_NEAR(volume(), v, 1e-9);
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend, &got), 0);
    EXPECT_STREQ(got.angle, "90");
    EXPECT_EQ(got.face, top_);
}

// The create takes back what it made when the kernel refuses: the line
// beside the plate leaves no strip to bend.
TEST_F(SmBend, FailingCreateLeavesNothing) {
    const int features = feature_count();
    KX_MODL_smbend_data d = data();
    d.bend_line = line({150, 0, kT, 150, kW, kT});
    tag f = NULL_TAG;
    EXPECT_NE(KX_MODL_create_smbend(&d, &f), 0);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(feature_count(), features);
    EXPECT_NEAR(volume(), kLength * kW * kT, 1e-9);
}

// Undo takes the bend back; saved and reopened the bend answers as made
// and its edit still reaches the body.
TEST_F(SmBend, UndoSaveAndReopenKeepTheBend) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    create(data());
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kLength * kW * kT, 1e-9);
    const tag bend = create(data("90", "1+2"));
    const double v = volume();
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag bend2 = read.at(bend);
    body_ = read.at(body_);
    EXPECT_NEAR(volume(), v, 1e-6);
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend2, &got), 0);
    EXPECT_STREQ(got.radius, "3");
    EXPECT_STREQ(got.bend_text, "relief");
    EXPECT_EQ(got.bend_line, read.at(line_));
    EXPECT_EQ(got.face, read.at(top_));
    EXPECT_EQ(got.bend_option_3, 1);
    std::strcpy(got.angle, "45");
    ASSERT_EQ(KX_MODL_edit_smbend(bend2, &got), 0);
    EXPECT_LT(volume() - v, 0);
}

// The trace: the export and its conversion nested two further in, each
// line at the indentation it found, the exit written on every return, the
// indentation the same after a refusal; past 100 it no longer rises.
TEST_F(SmBend, TraceNestsAndRestoresTheIndentation) {
    ctl::set_checking_level(1);
    host::support::set_debug_token("SMBEND_routines", 1);
    host::support::set_debug_routine("kx_modl_smbend", true);
    struct Case {
        int start;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {4,
         {"    Entering KX_MODL_create_smbend: ", "      Entering kx_modl__smbend_set_up_data: ",
          "      Leaving  kx_modl__smbend_set_up_data: default exit", "    Leaving  KX_MODL_create_smbend: default exit"}},
        {98,
         {std::string(98, ' ') + "Entering KX_MODL_create_smbend: ",
          std::string(100, ' ') + "Entering kx_modl__smbend_set_up_data: ",
          std::string(100, ' ') + "Leaving  kx_modl__smbend_set_up_data: default exit",
          std::string(98, ' ') + "Leaving  KX_MODL_create_smbend: default exit"}},
    };
    for (const Case& c : cases) {
        DEBUG_indentation = c.start;
        ctl::clear_log();
        KX_MODL_smbend_data d = data();
        d.bend_type = 6;
        tag f = NULL_TAG;
        ctl::CaptureStreams cap;
        EXPECT_EQ(KX_MODL_create_smbend(&d, &f), 875179);
        cap.stop();
        EXPECT_EQ(ctl::log_lines(), c.lines);
        std::string out;
        for (const auto& l : c.lines) out += l + "\n";
        EXPECT_EQ(cap.out(), out);
        EXPECT_EQ(DEBUG_indentation, c.start);
    }
    // Off without the module's token.
    host::support::set_debug_token("SMBEND_routines", 0);
    ctl::clear_log();
    KX_MODL_smbend_data d = data();
    EXPECT_EQ(KX_MODL_ask_smbend(NULL_TAG, &d), 875123);
    EXPECT_TRUE(ctl::log_lines().empty());
}

// The memory check: an ask that frees its bend data notes nothing.
TEST_F(SmBend, MemoryCheckFindsNoBlockLeftByAnAsk) {
    const tag bend = create(data());
    ctl::set_checking_level(1);
    host::support::set_debug_token("SMBEND_debug_memory", 1);
    ctl::clear_log();
    int before[SM_STATISTICS_WORDS], after[SM_STATISTICS_WORDS];
    SM_ask_statistics(before);
    KX_MODL_smbend_data got{};
    ASSERT_EQ(KX_MODL_ask_smbend(bend, &got), 0);
    SM_ask_statistics(after);
    EXPECT_EQ(after[4], before[4]);
    EXPECT_TRUE(ctl::log_lines().empty());
}

// The memory checks of a creation: the export's under its name, the
// conversion's of the caller's record under the name of its own.
TEST_F(SmBend, TheConversionsMemoryCheckHasItsOwnName) {
    ctl::set_checking_level(1);
    host::support::set_debug_token("SMBEND_debug_memory", 1);
    ctl::set_journal(true);
    ctl::clear_journal();
    create(data());
    ctl::set_journal(false);
    std::vector<std::string> names;
    for (const host::JournalRecord& r : ctl::calls("SMDF_debug_check_memory")) names.emplace_back(r.text);
    EXPECT_EQ(names, (std::vector<std::string>{"kx_modl__smbend_set_up_internal_data", "KX_MODL_create_smbend"}));
}

}  // namespace

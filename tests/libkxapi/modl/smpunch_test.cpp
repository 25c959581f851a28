// Sheet-metal punches on a 100 x 50 x 2 plate: a 20 x 20 square pressed 5
// deep with upright sides adds 4 T d (a - T) = 720, a raised one rises out
// of the top, an open one loses its floor, modes set where depth and angle
// are measured; asks give back what was given (modes and flags
// normalised), edits update at once, refusals and host failures leave the
// model as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/smfeat/smpunch.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smpunch.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

constexpr double kPlate = 100.0 * 50 * 2;
constexpr double kT = 2;

// What a cup of outer side a, depth d and wall T adds with upright sides.
double upright(double a, double d) { return 4 * kT * d * (a - kT); }

class SmPunch : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        part_ = host::parts::create("smpunch.prt");
        host::parts::set_work_part(part_);
        ASSERT_EQ(KX_initialize(), 0);
        tag f = NULL_TAG;
        const char* sizes[3] = {"100", "50", "2"};
        const double at[3] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, at, 0, nullptr, 0, FEAT_SIGN_NEW, &f), 0);
        body_ = FREC_ask_body(f);
        for (int face : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(face, b);
            if (b[2] > 1.5) top_ = host::kernel::object_of(face);
        }
        square_ = rectangle(20, 15, 40, 35);
        const double centre[3] = {30, 25, 2};
        ES_create_point(centre, &centre_);
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag line(double x0, double y0, double x1, double y1) {
        const double ends[6] = {x0, y0, 2, x1, y1, 2};
        unsigned int l = 0;
        ES_create_line_in_part(part_, ends, &l);
        return l;
    }
    std::vector<tag> rectangle(double x0, double y0, double x1, double y1) {
        return {line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)};
    }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    bool solid_at(double x, double y, double z) const {
        const double p[3] = {x, y, z};
        int where = 0;
        ZQ_BODY_ask_containment(host::kernel::entity_of(body_), p, &where);
        return where == ZQ_INSIDE;
    }
    smpunch_data record(const char* depth = "5", const char* angle = "0") {
        smpunch_data d{};
        d.placement_face = top_;
        d.center_point = centre_;
        d.num_curves = 4;
        d.curves = square_.data();
        std::strcpy(d.expression_1, depth);
        std::strcpy(d.expression_2, angle);
        std::strcpy(d.expression_3, "0");
        std::strcpy(d.expression_4, "0");
        std::strcpy(d.expression_5, "0.0");
        return d;
    }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG, top_ = NULL_TAG, centre_ = NULL_TAG;
    std::vector<tag> square_;
};

TEST_F(SmPunch, SquarePressedFiveDeepAddsItsWalls) {
    EXPECT_NEAR(upright(20, 5), 720, 1e-12);
    smpunch_data d = record();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate + 720, 1e-6);
    EXPECT_TRUE(solid_at(30, 25, -4));   // the floor, T thick, below the plate
    EXPECT_FALSE(solid_at(30, 25, -2.5));  // the hollow above it
    EXPECT_TRUE(solid_at(21, 25, -2));   // the wall
    EXPECT_FALSE(solid_at(30, 25, 1));   // the plate gone inside
    smpunch_data got{};
    ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
    EXPECT_EQ(got.placement_face, top_);
    EXPECT_EQ(got.center_point, centre_);
    EXPECT_STREQ(got.expression_1, "5");
    EXPECT_STREQ(got.expression_5, "0.0");
    ASSERT_EQ(got.num_curves, 4);
    EXPECT_EQ(got.curves[3], square_[3]);
    EXPECT_EQ(got.direction_type, 0);
    KX_free(got.curves);
}

// The texts, modes and flags that shape the cup: depth 7 with sides at
// 30 degrees (a frustum shell), depth measured from the placement face,
// the angle measured from the face, raised, and open.
TEST_F(SmPunch, ModesAndFlagsShapeTheCup) {
    const double t = std::tan(std::numbers::pi / 6), c = std::cos(std::numbers::pi / 6);
    // A frustum of square sides s0 at the top and s1 = s0 - 2 h t at depth h.
    const auto frustum = [&](double s0, double h) {
        const double s1 = s0 - 2 * h * t;
        return h / 3 * (s0 * s0 + s1 * s1 + s0 * s1);
    };
    struct Case {
        const char* name;
        const char* depth;
        const char* angle;
        int mode_1, mode_2;
        char raised, open;
        double added;  // 0: not checked by volume
        std::array<double, 3> solid, hollow;
    };
    const Case cases[] = {
        {"upright", "5", "0", 0, 0, 0, 0, upright(20, 5), {30, 25, -4}, {30, 25, -2.5}},
        {"depth from the face", "7", "0", 1, 0, 0, 0, upright(20, 5), {30, 25, -4}, {30, 25, -2.5}},
        {"angle from the face", "5", "90", 0, 1, 0, 0, upright(20, 5), {30, 25, -4}, {30, 25, -2.5}},
        {"raised", "5", "0", 0, 0, 1, 0, upright(20, 5), {30, 25, 6}, {30, 25, 4.5}},
        {"open", "5", "0", 0, 0, 0, 1, upright(20, 5) - 16 * 16 * kT, {21, 25, -4}, {30, 25, -4}},
        {"mode 7 taken as 0", "5", "0", 7, 9, 0, 0, upright(20, 5), {30, 25, -4}, {30, 25, -2.5}},
        {"sloped", "7", "30", 0, 0, 0, 0, 0, {30, 25, -6}, {30, 25, -4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        smpunch_data d = record(k.depth, k.angle);
        d.punch_mode_1 = k.mode_1;
        d.punch_mode_2 = k.mode_2;
        d.flag_1 = k.raised;
        d.flag_2 = k.open;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
        if (k.added != 0) {
            EXPECT_NEAR(volume() - kPlate, k.added, 1e-6);
        }
        EXPECT_TRUE(solid_at(k.solid[0], k.solid[1], k.solid[2]));
        EXPECT_FALSE(solid_at(k.hollow[0], k.hollow[1], k.hollow[2]));
        smpunch_data got{};
        ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
        EXPECT_EQ(got.punch_mode_1, k.mode_1 > 3 ? 0 : k.mode_1);
        EXPECT_EQ(got.flag_1, k.raised);
        KX_free(got.curves);
        TearDown();
    }
    // Sloped: the sides lean from the top face. Below the far face the
    // outer frustum (side 20 - 4 tan 30 there, 7 deep) less the hollow's
    // (2 T / cos 30 narrower, 5 deep); in the plate the hollow from side
    // 20 - 2 T / cos 30 at the top face down 2.
    SetUp();
    smpunch_data d = record("7", "30");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    const double inner = 20 - 2 * kT / c;
    EXPECT_NEAR(volume() - kPlate, frustum(20 - 4 * t, 7) - frustum(inner - 4 * t, 5) - frustum(inner, 2), 1e-6);
}

// Raised with sides at 25 degrees, 6 high: the sides lean in from the top
// face's outline (side 20) as the cup rises; above the plate the outer
// frustum less the hollow's (2 T / cos 25 narrower, 6 - T high), and in the
// plate the hollow opens downward, 2 T tan 25 wider at the bottom face.
TEST_F(SmPunch, RaisedWithSlopedSidesAddsItsFrustumShell) {
    const double t = std::tan(25 * std::numbers::pi / 180), c = std::cos(25 * std::numbers::pi / 180);
    const auto frustum = [&](double s0, double h) {
        const double s1 = s0 - 2 * h * t;
        return h / 3 * (s0 * s0 + s1 * s1 + s0 * s1);
    };
    smpunch_data d = record("6", "25");
    d.flag_1 = 1;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    const double inner = 20 - 2 * kT / c;
    EXPECT_NEAR(volume() - kPlate, frustum(20, 6) - frustum(inner, 6 - kT) - frustum(inner + 2 * kT * t, kT), 1e-6);
    EXPECT_TRUE(solid_at(30, 25, 7));    // the floor, from 6 to 8 above the bottom
    EXPECT_FALSE(solid_at(30, 25, 5));   // the hollow under it
    EXPECT_FALSE(solid_at(30, 25, 1));   // the plate gone inside
    EXPECT_TRUE(solid_at(20.5, 25, 2.5));  // the wall just above the plate
    EXPECT_FALSE(solid_at(19.5, 25, 2.5));  // outside the outline
}

// Flags of 2 are taken as 0, a centroid flag of 2 as 1: the centroid of
// the square (30, 25) centres it, and the ask answers the point made.
TEST_F(SmPunch, FlagsAndCentroidAreNormalised) {
    smpunch_data d = record();
    d.flag_1 = 2;
    d.flag_2 = 2;
    d.use_centroid = 2;
    d.center_point = NULL_TAG;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    EXPECT_NEAR(volume(), kPlate + 720, 1e-6);
    smpunch_data got{};
    ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
    EXPECT_EQ(got.flag_1, 0);
    EXPECT_EQ(got.flag_2, 0);
    EXPECT_EQ(got.use_centroid, 1);
    ASSERT_NE(got.center_point, NULL_TAG);
    double at[3];
    ES_ask_coordinates_of_point(got.center_point, at);
    EXPECT_NEAR(at[0], 30, 1e-9);
    EXPECT_NEAR(at[1], 25, 1e-9);
    KX_free(got.curves);
}

TEST_F(SmPunch, EditUpdatesAtOnceAndUndoSaveReopenKeepIt) {
    smpunch_data d = record();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    smpunch_data got{};
    ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
    std::strcpy(got.expression_1, "8");
    ASSERT_EQ(KX_MODL_edit_smpunch(&got, feature), 0);
    KX_free(got.curves);
    EXPECT_NEAR(volume(), kPlate + upright(20, 8), 1e-6);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    smpunch_data e = record("3");
    ASSERT_EQ(KX_MODL_edit_smpunch(&e, feature), 0);
    EXPECT_NEAR(volume(), kPlate + upright(20, 3), 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kPlate + upright(20, 8), 1e-6);
    const tag top = top_;
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    feature = read.at(feature);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + upright(20, 8), 1e-6);
    smpunch_data back{};
    ASSERT_EQ(KX_MODL_ask_smpunch(&back, feature), 0);
    EXPECT_STREQ(back.expression_1, "8");
    EXPECT_EQ(back.placement_face, read.at(top));
    std::strcpy(back.expression_1, "6");
    ASSERT_EQ(KX_MODL_edit_smpunch(&back, feature), 0);
    KX_free(back.curves);
    EXPECT_NEAR(volume(), kPlate + upright(20, 6), 1e-6);
}

// A punch is a cup united and its hollow taken out: deleting or
// suppressing it acts on both, so the plate comes back whole (volume and
// its six faces) and no record of it stays; undo brings both back.
TEST_F(SmPunch, DeleteAndSuppressTakeTheCupWithThePunch) {
    const auto faces = [&] { return host::kernel::faces_of(host::kernel::entity_of(body_)).size(); };
    const auto list_of = [](tag t) {
        tag_list* l = nullptr;
        KX_MODL_create_list(&l);
        KX_MODL_put_list_item(l, t);
        return l;
    };
    const auto features = [&] {
        unsigned int* all = nullptr;
        int n = 0;
        FREC_ask_features_of_part(part_, &n, &all);
        std::vector<std::string> kinds;
        for (int i = 0; i < n; ++i) {
            char* k = FREC_ask_feature_type(all[i]);
            kinds.emplace_back(k);
            SM_free(k);
        }
        SM_free(all);
        return kinds;
    };
    smpunch_data d = record("6");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    const double punched = kPlate + upright(20, 6);
    ASSERT_NEAR(volume(), punched, 1e-6);
    const std::size_t punched_faces = faces();
    ASSERT_EQ(features().size(), 3u);  // the block, the cup, the punch

    // Suppressed: the plate; unsuppressed: the punch again.
    tag_list* l = list_of(feature);
    ASSERT_EQ(KX_MODL_suppress_feature(l), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    EXPECT_EQ(faces(), 6u);
    EXPECT_TRUE(solid_at(30, 25, 1));
    ASSERT_EQ(KX_MODL_unsuppress_feature(l), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), punched, 1e-6);
    EXPECT_EQ(faces(), punched_faces);

    // Deleted: the plate and the block alone; undo brings the punch back.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the delete", &mark), 0);
    ASSERT_EQ(KX_MODL_delete_feature(l), 0);
    KX_MODL_delete_list(&l);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    EXPECT_EQ(faces(), 6u);
    EXPECT_EQ(features(), std::vector<std::string>{"BLOCK"});
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), punched, 1e-6);
    EXPECT_EQ(features().size(), 3u);
    smpunch_data got{};
    ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
    EXPECT_STREQ(got.expression_1, "6");
    std::strcpy(got.expression_1, "4");
    ASSERT_EQ(KX_MODL_edit_smpunch(&got, feature), 0);
    KX_free(got.curves);
    EXPECT_NEAR(volume(), kPlate + upright(20, 4), 1e-6);

    // The hidden cup listed on its own takes its punch with it.
    unsigned int* all = nullptr;
    int n = 0;
    FREC_ask_features_of_part(part_, &n, &all);
    ASSERT_EQ(n, 3);
    const tag cup = all[1];
    SM_free(all);
    l = list_of(cup);
    ASSERT_EQ(KX_MODL_delete_feature(l), 0);
    KX_MODL_delete_list(&l);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    EXPECT_EQ(features(), std::vector<std::string>{"BLOCK"});
}

TEST_F(SmPunch, BadRecordsAndHostFailuresLeaveThePlate) {
    std::vector<tag> with_null = {square_[0], NULL_TAG, square_[2], square_[3]};
    struct Case {
        const char* name;
        void (*edit)(smpunch_data&, tag*);
        int code;
    };
    const Case cases[] = {
        {"no placement", [](smpunch_data& d, tag*) { d.placement_face = NULL_TAG; }, 875123},
        {"no curves", [](smpunch_data& d, tag*) { d.num_curves = 0; }, 875179},
        {"null curves", [](smpunch_data& d, tag*) { d.curves = nullptr; }, 875179},
        {"placement no face", [](smpunch_data& d, tag*) { d.placement_face = d.curves[0]; }, 875233},
        {"text without end", [](smpunch_data& d, tag*) { std::memset(d.expression_3, '1', sizeof d.expression_3); }, 875179},
        {"null curve", [](smpunch_data& d, tag* n) { d.curves = n; }, 875123},
        {"vector type", [](smpunch_data& d, tag*) { d.direction_type = 1; }, 875179},
        {"radius", [](smpunch_data& d, tag*) { std::strcpy(d.expression_4, "1.5"); }, 875179},
        {"mode 2", [](smpunch_data& d, tag*) { d.punch_mode_1 = 2; }, 875179},
        {"no depth", [](smpunch_data& d, tag*) { std::strcpy(d.expression_1, "0"); }, 875179},
        {"open curves", [](smpunch_data& d, tag*) { d.num_curves = 3; }, 875179},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        smpunch_data d = record();
        k.edit(d, with_null.data());
        tag feature = 99;
        EXPECT_EQ(KX_MODL_create_smpunch(&d, &feature), k.code);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
    smpunch_data d = record();
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_smpunch(nullptr, &feature), 875179);
    EXPECT_EQ(KX_MODL_create_smpunch(&d, nullptr), 875179);
    EXPECT_EQ(KX_MODL_edit_smpunch(nullptr, NULL_TAG), 875123);
    EXPECT_EQ(KX_MODL_ask_smpunch(nullptr, NULL_TAG), 875123);
    EXPECT_EQ(KX_MODL_ask_smpunch(&d, 123456), 875253);
    EXPECT_EQ(d.curves, nullptr);
    d = record();
    // A host that fails after the punch was made: the model goes back.
    ctl::return_status("SMPUNCH_construct", 670534);
    EXPECT_EQ(KX_MODL_create_smpunch(&d, &feature), 670534);
    ctl::clear_scripts();
    ASSERT_EQ(KX_MODL_create_smpunch(&d, &feature), 0);
    smpunch_data e = record("9");
    ctl::raise_on("UPDATE_do_update", 670099);
    EXPECT_EQ(KX_MODL_edit_smpunch(&e, feature), 670099);
    ctl::clear_scripts();
    EXPECT_NEAR(volume(), kPlate + 720, 1e-6);
    smpunch_data got{};
    got.curves = square_.data();
    ctl::raise_on("ES_ask_coordinates_of_point", 670099);
    e.direction_type = 1;
    EXPECT_EQ(KX_MODL_edit_smpunch(&e, feature), 875179);
    ctl::clear_scripts();
    ASSERT_EQ(KX_MODL_ask_smpunch(&got, feature), 0);
    EXPECT_STREQ(got.expression_1, "5");
    KX_free(got.curves);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + 720, 1e-6);
}

}  // namespace

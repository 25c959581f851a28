// Sheet-metal cutouts on a 100 x 50 x 2 plate: a 30 x 20 rectangle cut out
// removes its area times the thickness, along the face's normal or along a
// direction object (the exit shifted by the slant), up to a through face
// across a channel; asks give back what was given, edits update at once,
// refusals and host failures leave the model as it was, and the module's
// trace leaves the indentation where it found it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/apps/modeling/smfeat/smcutout.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smcutout.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

constexpr double kPlate = 100.0 * 50 * 2;

class SmCutout : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        part_ = host::parts::create("smcutout.prt");
        host::parts::set_work_part(part_);
        ASSERT_EQ(KX_initialize(), 0);
        body_ = block({0, 0, 0}, {"100", "50", "2"}, NULL_TAG);
        top_ = face_at(2, 2);
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag block(std::array<double, 3> at, std::array<const char*, 3> sizes, tag target) {
        tag f = NULL_TAG;
        EXPECT_EQ(FEAT_create(part_, "BLOCK", 3, sizes.data(), 3, at.data(), 0, nullptr, target,
                              target ? FEAT_SIGN_UNITE : FEAT_SIGN_NEW, &f),
                  0);
        return FREC_ask_body(f);
    }
    // The face flat at `at` on the axis (z: 2) whose box lies lowest on the
    // other axes (the first found).
    tag face_at(int axis, double at) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[axis] - at) < 1e-6 && std::abs(b[axis + 3] - at) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        unsigned int l = 0;
        ES_create_line_in_part(part_, ends, &l);
        return l;
    }
    std::vector<tag> rectangle(double x0, double y0, double x1, double y1, double z) {
        return {line(x0, y0, z, x1, y0, z), line(x1, y0, z, x1, y1, z), line(x1, y1, z, x0, y1, z),
                line(x0, y1, z, x0, y0, z)};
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
    smcutout_data record(std::vector<tag>& curves) const {
        smcutout_data d{};
        d.placement_face = top_;
        d.num_curves = static_cast<int>(curves.size());
        d.curves = curves.data();
        return d;
    }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG, top_ = NULL_TAG;
};

TEST_F(SmCutout, RectangleRemovesItsAreaTimesTheThicknessAndAsksBack) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
    smcutout_data d = record(c);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
    EXPECT_FALSE(solid_at(39.5, 29.5, 1));
    EXPECT_TRUE(solid_at(40.5, 20, 1));
    smcutout_data got{};
    got.direction_object = 77;  // the caller's, left as it is for type 0
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
    EXPECT_EQ(got.placement_face, top_);
    ASSERT_EQ(got.num_curves, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.curves[i], c[static_cast<std::size_t>(i)]);
    EXPECT_EQ(got.direction_type, 0);
    EXPECT_EQ(got.direction_object, 77u);
    EXPECT_EQ(got.option_flag, 0);
    EXPECT_EQ(got.through_type, 0);
    EXPECT_EQ(got.through_face, NULL_TAG);
    KX_free(got.curves);
}

// Curves above the plate cut where they stand over it; an edit to a 25 x 12
// rectangle updates the body at once, and the ask, edit, ask round trip
// keeps the flag as 0 or 1.
TEST_F(SmCutout, EditUpdatesAtOnceAndTheFlagComesBackAsOne) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 7);
    smcutout_data d = record(c);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
    std::vector<tag> smaller = rectangle(60, 5, 85, 17, 2);
    smcutout_data e = record(smaller);
    e.option_flag = 5;
    ASSERT_EQ(KX_MODL_edit_smcutout(feature, &e), 0);
    EXPECT_NEAR(volume(), kPlate - 25 * 12 * 2, 1e-6);
    EXPECT_TRUE(solid_at(20, 20, 1));
    smcutout_data got{};
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
    EXPECT_EQ(got.option_flag, 0);  // 5 is kept as given, only 1 reads back as 1
    EXPECT_EQ(got.num_curves, 4);
    EXPECT_EQ(got.curves[0], smaller[0]);
    got.option_flag = 1;
    ASSERT_EQ(KX_MODL_edit_smcutout(feature, &got), 0);
    KX_free(got.curves);
    smcutout_data again{};
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &again), 0);
    EXPECT_EQ(again.option_flag, 1);
    KX_free(again.curves);
    EXPECT_NEAR(volume(), kPlate - 25 * 12 * 2, 1e-6);
}

// Along a line rising 4 for every 3 along x the cut leaves the bottom 1.5
// further toward -x (the sheet's 2 times 3/4): the same 1200 goes (a
// slanted prism), the exit shifted; along the plate's upright edge it is
// the straight cut. The ask hands back the direction object it keeps.
TEST_F(SmCutout, DirectionObjectsSetTheWayThroughTheSheet) {
    struct Case {
        const char* name;
        bool slanted;
    };
    for (const Case& k : {Case{"slanted line", true}, Case{"upright edge", false}}) {
        SCOPED_TRACE(k.name);
        SetUp();
        tag along = NULL_TAG;
        if (k.slanted) {
            along = line(0, 0, 0, 3, 0, 4);
        } else {
            for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
                double b[6];
                ZQ_TOPOL_find_box(e, b);
                if (b[5] - b[2] > 1.5) along = host::kernel::object_of(e);
            }
        }
        ASSERT_NE(along, NULL_TAG);
        std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
        smcutout_data d = record(c);
        d.direction_type = 2;
        d.direction_object = along;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
        EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
        // Near the bottom the slanted cut has moved 1.35 toward -x.
        EXPECT_EQ(solid_at(39.5, 20, 0.2), k.slanted);
        EXPECT_EQ(solid_at(9.0, 20, 0.2), !k.slanted);
        smcutout_data got{};
        ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
        EXPECT_EQ(got.direction_type, 2);
        ASSERT_NE(got.direction_object, NULL_TAG);
        double dir[3];
        ASSERT_EQ(KX_SO_ask_direction_of_dirr(got.direction_object, dir), 0);
        if (k.slanted) {
            EXPECT_NEAR(dir[0], 0.6, 1e-9);
            EXPECT_NEAR(dir[2], 0.8, 1e-9);
        }
        // Edited with what it answered, it cuts as before.
        ASSERT_EQ(KX_MODL_edit_smcutout(feature, &got), 0);
        EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
        EXPECT_EQ(solid_at(39.5, 20, 0.2), k.slanted);
        KX_free(got.curves);
        TearDown();
    }
}

// A channel: the plate, an upright wall at x 98..100 and a second plate at
// z 10..12. Cut from the upper plate's top face: through its sheet only
// one plate loses 1200; up to the lower plate's bottom face both do; with
// the through-all flag both do as well.
TEST_F(SmCutout, ThroughFaceAndThroughAllReachTheLowerPlate) {
    struct Case {
        const char* name;
        int through_type;
        char flag;
        double removed;
    };
    for (const Case& k : {Case{"sheet", 0, 0, 1200}, Case{"up to the face", 1, 0, 2400}, Case{"through all", 0, 1, 2400}}) {
        SCOPED_TRACE(k.name);
        SetUp();
        block({98, 0, 2}, {"2", "50", "8"}, body_);
        block({0, 0, 10}, {"100", "50", "2"}, body_);
        const tag upper = face_at(2, 12), bottom = face_at(2, 0);
        ASSERT_NE(upper, NULL_TAG);
        const double before = volume();
        std::vector<tag> c = rectangle(10, 10, 40, 30, 12);
        smcutout_data d = record(c);
        d.placement_face = upper;
        d.through_type = k.through_type;
        d.through_face = k.through_type == 1 ? bottom : NULL_TAG;
        d.option_flag = k.flag;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
        EXPECT_NEAR(before - volume(), k.removed, 1e-6);
        EXPECT_EQ(solid_at(20, 20, 1), k.removed < 2000);
        smcutout_data got{};
        ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
        EXPECT_EQ(got.through_type, k.through_type);
        EXPECT_EQ(got.through_face, d.through_face);
        EXPECT_EQ(got.placement_face, upper);
        KX_free(got.curves);
        TearDown();
    }
}

// Bad records, in the order they are checked: each answers its code, makes
// no feature and leaves the plate whole; a count below one reaches no host
// routine of cutouts.
TEST_F(SmCutout, BadRecordsAreRefusedWithTheModelAsItWas) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
    std::vector<tag> open = {c[0], c[1], c[2]};
    std::vector<tag> with_null = {c[0], c[1], NULL_TAG, c[3]};
    const tag along_face = line(0, 0, 2, 10, 0, 2);
    struct Case {
        const char* name;
        void (*edit)(smcutout_data&, std::vector<tag>*, tag);
        int code;
        bool host_called;
    };
    const Case cases[] = {
        {"no placement", [](smcutout_data& d, std::vector<tag>*, tag) { d.placement_face = NULL_TAG; }, 875123, false},
        {"no curves", [](smcutout_data& d, std::vector<tag>*, tag) { d.num_curves = 0; }, 875179, false},
        {"null curves", [](smcutout_data& d, std::vector<tag>*, tag) { d.curves = nullptr; }, 875179, false},
        {"placement no face", [](smcutout_data& d, std::vector<tag>*, tag) { d.placement_face = d.curves[0]; }, 875233, false},
        {"through face missing", [](smcutout_data& d, std::vector<tag>*, tag) { d.through_type = 1; }, 875123, false},
        {"null curve", [](smcutout_data& d, std::vector<tag>* v, tag) { d.curves = v[1].data(); }, 875123, false},
        {"vector type", [](smcutout_data& d, std::vector<tag>*, tag) { d.direction_type = 1; }, 875179, false},
        {"type 3", [](smcutout_data& d, std::vector<tag>*, tag) { d.direction_type = 3; }, 875179, false},
        {"no direction object", [](smcutout_data& d, std::vector<tag>*, tag) { d.direction_type = 2; }, 875123, false},
        {"open curves", [](smcutout_data& d, std::vector<tag>* v, tag) {
             d.curves = v[0].data();
             d.num_curves = 3;
         }, 875179, true},
        {"along the face", [](smcutout_data& d, std::vector<tag>*, tag l) {
             d.direction_type = 2;
             d.direction_object = l;
         }, 875179, true},
    };
    std::vector<tag> lists[2] = {open, with_null};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        smcutout_data d = record(c);
        k.edit(d, lists, along_face);
        ctl::clear_journal();
        ctl::set_journal(true);
        tag feature = 99;
        EXPECT_EQ(KX_MODL_create_smcutout(&d, &feature), k.code);
        ctl::set_journal(false);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(ctl::call_count("SMCUTOUT__check_data") > 0, k.host_called);
        EXPECT_EQ(ctl::call_count("SMCUTOUT_construct"), 0);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
    tag feature = NULL_TAG;
    smcutout_data d = record(c);
    EXPECT_EQ(KX_MODL_create_smcutout(nullptr, &feature), 875179);
    EXPECT_EQ(KX_MODL_create_smcutout(&d, nullptr), 875179);
    EXPECT_EQ(KX_MODL_edit_smcutout(NULL_TAG, nullptr), 875123);
    EXPECT_EQ(KX_MODL_ask_smcutout(NULL_TAG, nullptr), 875123);
    EXPECT_EQ(KX_MODL_edit_smcutout(top_, nullptr), 875179);
    EXPECT_EQ(KX_MODL_ask_smcutout(123456, &d), 875253);
    // Another feature is no cutout: the host's refusal, curves left null.
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_body_features(body_, &n, &features);
    ASSERT_GT(n, 0);
    smcutout_data got{};
    got.curves = c.data();
    EXPECT_EQ(KX_MODL_ask_smcutout(features[0], &got), FEAT_ERR_NOT_A_FEATURE);
    EXPECT_EQ(got.curves, nullptr);
    SM_free(features);
    // Direction type 1 is refused by the edit too (the failed ask above
    // left the record's curves null).
    d = record(c);
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    d.direction_type = 1;
    EXPECT_EQ(KX_MODL_edit_smcutout(feature, &d), 875179);
    EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
}

// A host that fails after it changed the model: the cutout made and then
// refused its through face, or the update after an edit, leaves the model
// as it was before the call.
TEST_F(SmCutout, HostFailureAfterAChangeRollsTheModelBack) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
    smcutout_data d = record(c);
    d.through_type = 1;
    d.through_face = face_at(2, 0);
    ctl::return_status("SMCUTOUT_create_through", 670534);
    tag feature = 99;
    EXPECT_EQ(KX_MODL_create_smcutout(&d, &feature), 670534);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_body_features(body_, &n, &features);
    EXPECT_EQ(n, 1);
    SM_free(features);
    ctl::clear_scripts();
    d.through_type = 0;
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    std::vector<tag> other = rectangle(60, 5, 85, 17, 2);
    smcutout_data e = record(other);
    ctl::raise_on("UPDATE_do_update", 670099);
    EXPECT_EQ(KX_MODL_edit_smcutout(feature, &e), 670099);
    ctl::clear_scripts();
    smcutout_data got{};
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
    EXPECT_EQ(got.curves[0], c[0]);
    KX_free(got.curves);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
}

class SmCutoutTrace : public SmCutout {
protected:
    void SetUp() override {
        SmCutout::SetUp();
        ctl::set_checking_level(1);
        host::support::set_debug_token("SMCUTOUT__debug_trace", 1);
        host::support::set_debug_routine("kx_modl_smcutout", true);
        DEBUG_indentation = 6;
        ctl::clear_log();
    }
};

// Every traced routine writes its exit line and puts the indentation back,
// whether the export refused the record, the conversion refused it, the
// host raised, or it succeeded.
TEST_F(SmCutoutTrace, ExitLinesAndIndentationOnEveryReturn) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
    smcutout_data d = record(c);
    tag feature = NULL_TAG;
    const std::vector<std::string> export_only = {"      Entering KX_MODL_create_smcutout: ",
                                                  "      Leaving  KX_MODL_create_smcutout: default exit"};
    const std::vector<std::string> with_conversion = {
        "      Entering KX_MODL_create_smcutout: ", "        Entering kx_modl__smcutout_set_up_pdata: ",
        "        Leaving  kx_modl__smcutout_set_up_pdata: default exit",
        "      Leaving  KX_MODL_create_smcutout: default exit"};
    struct Case {
        const char* name;
        int code;
        const std::vector<std::string>* lines;
    };
    for (const Case& k : {Case{"null record", 875179, &export_only}, Case{"no curves", 875179, &with_conversion},
                          Case{"host raises", 670099, &with_conversion}, Case{"made", 0, &with_conversion}}) {
        SCOPED_TRACE(k.name);
        ctl::clear_log();
        smcutout_data r = d;
        if (std::string(k.name) == "no curves") r.num_curves = 0;
        if (std::string(k.name) == "host raises") ctl::raise_on("SMCUTOUT_construct", 670099);
        EXPECT_EQ(KX_MODL_create_smcutout(std::string(k.name) == "null record" ? nullptr : &r, &feature), k.code);
        ctl::clear_scripts();
        EXPECT_EQ(ctl::log_lines(), *k.lines);
        EXPECT_EQ(DEBUG_indentation, 6);
    }
    ctl::clear_log();
    smcutout_data got{};
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
    KX_free(got.curves);
    const std::vector<std::string> asked = {
        "      Entering KX_MODL_ask_smcutout: ", "        Entering kx_modl__smcutout_set_up_user_data: ",
        "        Leaving  kx_modl__smcutout_set_up_user_data: default exit",
        "      Leaving  KX_MODL_ask_smcutout: default exit"};
    EXPECT_EQ(ctl::log_lines(), asked);
    EXPECT_EQ(DEBUG_indentation, 6);
}

// Undo takes a cutout back; a part saved and opened again keeps it: the
// ask answers as before and an edit there cuts the new outline.
TEST_F(SmCutout, UndoSaveAndReopenKeepIt) {
    std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
    smcutout_data d = record(c);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    feature = read.at(feature);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
    smcutout_data got{};
    ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
    EXPECT_EQ(got.placement_face, read.at(top_));
    ASSERT_EQ(got.num_curves, 4);
    EXPECT_EQ(got.curves[0], read.at(c[0]));
    KX_free(got.curves);
    std::vector<tag> other = rectangle(60, 5, 85, 17, 2);
    smcutout_data e = record(other);
    e.placement_face = read.at(top_);
    ASSERT_EQ(KX_MODL_edit_smcutout(feature, &e), 0);
    EXPECT_NEAR(volume(), kPlate - 600, 1e-6);
}

}  // namespace

namespace {

// An edit that takes the cutout up to the plate's bottom face, straight or
// slanted: the same 1200 go, the slanted one's exit shifted.
TEST_F(SmCutout, EditUpToTheBottomFace) {
    for (const bool slanted : {false, true}) {
        SCOPED_TRACE(slanted ? "slanted" : "straight");
        SetUp();
        std::vector<tag> c = rectangle(10, 10, 40, 30, 2);
        smcutout_data d = record(c);
        if (slanted) {
            d.direction_type = 2;
            d.direction_object = line(0, 0, 0, 3, 0, 4);
        }
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smcutout(&d, &feature), 0);
        smcutout_data got{};
        ASSERT_EQ(KX_MODL_ask_smcutout(feature, &got), 0);
        got.through_type = 1;
        got.through_face = face_at(2, 0);
        EXPECT_EQ(KX_MODL_edit_smcutout(feature, &got), 0) << FREC_ask_update_failure_message();
        KX_free(got.curves);
        EXPECT_NEAR(volume(), kPlate - 1200, 1e-6);
        EXPECT_EQ(solid_at(39.5, 20, 0.2), slanted);
        TearDown();
    }
}

}  // namespace

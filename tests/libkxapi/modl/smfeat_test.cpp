// Sheet-metal brackets, joggles and routed reliefs: each made on a real body
// and matched against its closed form, each refusal of their checks in order
// with its code (and, for the relief, its text), the model as before and no
// mark left; the joggle's unit defaults and its failure raised to the
// caller's frame; the relief made while the flanges lie flat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smfeat.h"
#include "kxapi.h"
#include "libkxapi/modl/kx_modl_smjoggle.h"
#include "libkxapi/modl/kx_modl_smrelief_routed.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;
constexpr double kPi = std::numbers::pi;

class SheetFeatures : public ::testing::Test {
public:
    void SetUp() override { open("smfeat.prt", PART_UNITS_MM); }
    void TearDown() override { kxtest::fresh_process(); }

    void open(const char* name, int units) {
        kxtest::fresh_process();
        part_ = host::parts::create(name, units);
        host::parts::set_work_part(part_);
        ASSERT_EQ(KX_initialize(), 0);
    }
    tag block(double x, double y, double z, std::vector<double> at = {0, 0, 0}) {
        const std::string sx = std::to_string(x), sy = std::to_string(y), sz = std::to_string(z);
        const char* sizes[] = {sx.c_str(), sy.c_str(), sz.c_str()};
        tag f = NULL_TAG;
        EXPECT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, at.data(), 0, nullptr, 0, 0, &f), 0);
        return FREC_ask_body(f);
    }
    static double volume(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_VOLUME];
    }
    static std::vector<double> box(tag body) {
        std::vector<double> b(6);
        ZQ_TOPOL_find_box(host::kernel::entity_of(body), b.data());
        return b;
    }
    // The face or edge of the body whose box lies within [lo, hi] on each
    // axis (NAN: any).
    static tag where(tag body, bool faces, std::vector<double> lo, std::vector<double> hi) {
        const int b = host::kernel::entity_of(body);
        for (int e : faces ? host::kernel::faces_of(b) : host::kernel::edges_of(b)) {
            double x[6];
            ZQ_TOPOL_find_box(e, x);
            bool ok = true;
            for (int i = 0; i < 3; ++i) {
                if (!std::isnan(lo[i]) && std::abs(x[i] - lo[i]) > 1e-6) ok = false;
                if (!std::isnan(hi[i]) && std::abs(x[i + 3] - hi[i]) > 1e-6) ok = false;
            }
            if (ok) return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    static std::vector<double> cylinder_radii(tag body, std::vector<std::vector<double>>* axes = nullptr) {
        std::vector<double> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            int type = 0, sense = 0;
            double point[3], dir[3], b[6], r = 0, r2 = 0;
            EXPECT_EQ(KX_MODL_ask_face_data(host::kernel::object_of(f), &type, point, dir, b, &r, &r2, &sense), 0);
            if (type != KX_MODL_FACE_CYLINDER) continue;
            out.push_back(r);
            if (axes) axes->push_back({dir[0], dir[1], dir[2]});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    tag datum_plane(std::vector<double> point, std::vector<double> normal) {
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_fixed_dplane(point.data(), normal.data(), &feature), 0);
        int n = 0;
        tag* objects = nullptr;
        EXPECT_EQ(KX_MODL_ask_feat_object(feature, &n, &objects), 0);
        const tag plane = n > 0 ? objects[0] : NULL_TAG;
        KX_free(objects);
        return plane;
    }
    tag last_feature() const {
        const std::vector<unsigned int> f = host::feature::features_of_part(part_);
        return f.empty() ? NULL_TAG : f.back();
    }
    std::string formula(tag feature, int i) const {
        return host::expr::find(host::feature::find(feature)->exps.at(i))->formula;
    }

    unsigned int part_ = 0;
};

// ---- brackets -------------------------------------------------------------------

// A bracket between the top face (z = 20) of a 100 x 50 x 20 block and the
// datum plane x = 50: thickness 2, inner radius 3, legs 20 and 30 from the
// bend, from 10 before the placement point's foot to 20 after it.
struct Bracket {
    smbracket_side s1{}, s2{};
    std::string texts[9] = {"2", "3", "20", "30", "0.001", "7", "8", "10", "20"};
    smbracket_data d{};
    Bracket(tag placement, tag target) {
        s1.type = s2.type = 2;
        s1.value = texts[7].data();
        s2.value = texts[8].data();
        d.placement = placement;
        d.target = target;
        d.side1 = &s1;
        d.side2 = &s2;
        char** e[7] = {&d.expression_1, &d.expression_2, &d.expression_3, &d.expression_4,
                       &d.expression_5, &d.expression_6, &d.expression_7};
        for (int i = 0; i < 7; ++i) *e[i] = texts[i].data();
        const double pp[3] = {30, 25, 20}, tp[3] = {50, 25, 31};
        std::memcpy(d.placement_point, pp, sizeof pp);
        std::memcpy(d.target_point, tp, sizeof tp);
    }
};

TEST_F(SheetFeatures, BracketLiesOnTheTopFaceAndAgainstThePlane) {
    const tag body = block(100, 50, 20);
    const tag top = where(body, true, {NAN, NAN, 20}, {NAN, NAN, 20});
    const tag plane = datum_plane({50, 0, 0}, {1, 0, 0});
    Bracket b(top, plane);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smbracket(&b.d, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    const tag made = FREC_ask_body(feature);
    EXPECT_NEAR(volume(made), 30 * 2 * (20 + 30 + kPi / 2 * (3 + 1)), 1e-6);
    std::vector<std::vector<double>> axes;
    const std::vector<double> radii = cylinder_radii(made, &axes);
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0], 3, 1e-9);
    EXPECT_NEAR(radii[1], 5, 1e-9);
    for (const auto& a : axes) EXPECT_NEAR(std::abs(a[1]), 1, 1e-9);
    // The legs: along -x on the top face, up the plane.
    const std::vector<double> bx = box(made);
    EXPECT_NEAR(bx[0], 50 - 0.001 - 5 - 20, 1e-6);
    EXPECT_NEAR(bx[5], 20 + 0.001 + 5 + 30, 1e-6);
    EXPECT_NEAR(bx[4] - bx[1], 30, 1e-6);
    EXPECT_EQ(host::undo::marks().size(), 0u);
    // An edit of its thickness reaches the body at the update.
    ASSERT_EQ(host::expr::edit(host::feature::find(feature)->exps.at(0), "1.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(made), 30 * 1.5 * (20 + 30 + kPi / 2 * (3 + 0.75)), 1e-6);
}

TEST_F(SheetFeatures, BracketRefusalsLeaveTheModelAsItWas) {
    // A 50 x 50 x 20 block: its edge at x = 50, z = 20 lies on the line
    // where the top face meets the plane.
    const tag body = block(50, 50, 20);
    const tag top = where(body, true, {NAN, NAN, 20}, {NAN, NAN, 20});
    const tag on_line = where(body, false, {50, NAN, 20}, {50, NAN, 20});
    const tag away = where(body, false, {0, NAN, 20}, {0, NAN, 20});
    const tag plane = datum_plane({50, 0, 0}, {1, 0, 0});
    const tag parallel = datum_plane({0, 0, 40}, {0, 0, 1});
    const std::string long_text(257, '1');
    const double tol = MODL_ask_distance_tol();
    tag cyl_feature = NULL_TAG;
    const char* cyl_sizes[] = {"10", "20"};
    const double cyl_at[] = {200, 0, 0, 0, 0, 1};
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, cyl_sizes, 6, cyl_at, 0, nullptr, 0, 0, &cyl_feature), 0);
    tag cylinder = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(cyl_feature))))
        if (cylinder_radii(FREC_ask_body(cyl_feature)).size() && cylinder == NULL_TAG) {
            int type = 0, sense = 0;
            double p[3], dd[3], bb[6], r = 0, r2 = 0;
            KX_MODL_ask_face_data(host::kernel::object_of(f), &type, p, dd, bb, &r, &r2, &sense);
            if (type == KX_MODL_FACE_CYLINDER) cylinder = host::kernel::object_of(f);
        }
    ASSERT_NE(cylinder, NULL_TAG);
    ASSERT_NE(on_line, NULL_TAG);
    struct Case {
        const char* what;
        std::function<void(Bracket&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"side type 3", [](Bracket& b) { b.s2.type = 3; }, 875179},
        {"side of three points", [](Bracket& b) { b.s1.type = 0, b.s1.num_points = 3; }, 875179},
        {"side of no point", [](Bracket& b) { b.s1.type = 0, b.s1.num_points = 0; }, 875179},
        {"non-finite point", [](Bracket& b) { b.d.placement_point[1] = NAN; }, 875179},
        {"text too long", [&](Bracket& b) { b.d.expression_7 = const_cast<char*>(long_text.c_str()); }, 875179},
        {"null text", [](Bracket& b) { b.d.expression_6 = nullptr; }, 875179},
        {"thickness 0", [](Bracket& b) { b.texts[0] = "0"; b.d.expression_1 = b.texts[0].data(); }, 875179},
        {"clearance 1e-10", [](Bracket& b) { b.texts[4] = "1e-10"; b.d.expression_5 = b.texts[4].data(); }, 875179},
        {"leg unparsable", [](Bracket& b) { b.texts[3] = "3+"; b.d.expression_4 = b.texts[3].data(); }, 875179},
        {"placement point off", [&](Bracket& b) { b.d.placement_point[2] = 20 + 2 * tol; }, 875179},
        {"target point off", [](Bracket& b) { b.d.target_point[0] = 49.9; }, 875179},
        {"cylindrical placement",
         [&](Bracket& b) {
             b.d.placement = cylinder;
             b.d.placement_point[0] = 205, b.d.placement_point[1] = 0, b.d.placement_point[2] = 10;
         },
         875006},
        {"side point off the placement",
         [](Bracket& b) {
             b.s1.type = 0, b.s1.num_points = 2;
             const double p[2][3] = {{30, 5, 20}, {30, 5, 20.001}};
             std::memcpy(b.s1.points, p, sizeof p);
         },
         3050033},
        {"objects that do not meet", [&](Bracket& b) { b.d.target = parallel, b.d.target_point[2] = 40; }, 3050006},
        {"side 1 edge on the line", [&](Bracket& b) { b.s1.type = 1, b.s1.edge = on_line; }, 3050027},
        {"side 2 edge on the line", [&](Bracket& b) { b.s2.type = 1, b.s2.edge = on_line; }, 3050029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bracket b(top, plane);
        c.spoil(b);
        const std::size_t objects = host::objects::live_objects().size();
        tag feature = 77;
        EXPECT_EQ(KX_MODL_create_smbracket(&b.d, &feature), c.code);
        EXPECT_EQ(host::objects::live_objects().size(), objects);
        EXPECT_EQ(host::undo::marks().size(), 0u);
        EXPECT_NEAR(volume(body), 50 * 50 * 20, 1e-6);
    }
    // Sides of points and an edge that are good, the placement point at the
    // tolerance off its face: the bracket runs between the sides.
    Bracket b(top, plane);
    b.d.placement_point[2] = 20 + tol;
    b.s1.type = 0, b.s1.num_points = 1;
    const double p[3] = {20, 4, 20};
    std::memcpy(b.s1.points[0], p, sizeof p);
    b.s2.type = 1, b.s2.edge = where(body, false, {0, 50, NAN}, {0, 50, NAN});
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smbracket(&b.d, &feature), 0);
    EXPECT_NEAR(volume(FREC_ask_body(feature)), 46 * 2 * (20 + 30 + kPi / 2 * 4), 1e-6);
    (void)away;
    // Bad pointers: the record, a side, the output.
    Bracket n(top, plane);
    EXPECT_EQ(KX_MODL_create_smbracket(nullptr, &feature), 1105004);
    n.d.side2 = nullptr;
    EXPECT_EQ(KX_MODL_create_smbracket(&n.d, &feature), 1105004);
    EXPECT_EQ(KX_MODL_create_smbracket(&b.d, nullptr), 1105005);
}

// Undo takes a made bracket away with its body.
TEST_F(SheetFeatures, UndoTakesTheBracketAway) {
    const tag body = block(100, 50, 20);
    const tag top = where(body, true, {NAN, NAN, 20}, {NAN, NAN, 20});
    Bracket b(top, datum_plane({50, 0, 0}, {1, 0, 0}));
    const std::size_t objects = host::objects::live_objects().size();
    const std::size_t features = host::feature::features_of_part(part_).size();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before", &mark), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smbracket(&b.d, &feature), 0);
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features + 1);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features);
    EXPECT_EQ(host::objects::live_objects().size(), objects);
}

TEST_F(SheetFeatures, BracketCreatorFailureRollsBack) {
    const tag body = block(100, 50, 20);
    const tag top = where(body, true, {NAN, NAN, 20}, {NAN, NAN, 20});
    Bracket b(top, datum_plane({50, 0, 0}, {1, 0, 0}));
    const std::size_t objects = host::objects::live_objects().size();
    ctl::return_status("SMBRACKET_create_smbracket", 3050040);
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_smbracket(&b.d, &feature), 3050040);
    ctl::clear_scripts();
    // The intersection line the checks made is gone with the roll-back.
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

// ---- joggles --------------------------------------------------------------------

// A joggle on a 100 x 50 x 2 plate: face1 its side x = 0, face2 x = 100,
// edge1 its vertical edge at x = 100, y = 0, the line x = 40 on the top.
struct Joggle {
    // D the plate's thickness; G blank: the bends take the smallest turn.
    std::string texts[7] = {"4", "1.5", "2.5", "2", "0.7", "0.9", " "};
    smjoggle_data d{};
    Joggle(tag top, tag face1, tag face2, tag edge1, tag line) {
        d.base_face = top;
        d.face1 = face1;
        d.face2 = face2;
        d.edge1 = edge1;
        d.joggle_line = line;
        const double side[3] = {50, 25, 10};
        std::memcpy(d.side_point, side, sizeof side);
        d.expression_a = texts[0].data();
        d.expression_b = texts[1].data();
        d.expression_c = texts[2].data();
        d.expression_d = texts[3].data();
        d.expression_e = texts[4].data();
        d.expression_f = texts[5].data();
        d.expression_g = texts[6].data();
    }
};

class Joggles : public SheetFeatures {
public:
    void SetUp() override {
        SheetFeatures::SetUp();
        make();
    }
    void make() {
        body_ = block(100, 50, 2);
        top_ = where(body_, true, {NAN, NAN, 2}, {NAN, NAN, 2});
        face1_ = where(body_, true, {0, NAN, NAN}, {0, NAN, NAN});
        face2_ = where(body_, true, {100, NAN, NAN}, {100, NAN, NAN});
        edge1_ = where(body_, false, {100, 0, 0}, {100, 0, 2});
        const double ends[6] = {40, 0, 2, 40, 50, 2};
        ES_create_line_in_part(part_, ends, &line_);
    }
    // A part of the given units made the work part without a fresh
    // process (the joggle's slots are the process's), with the plate.
    void next_part(const std::string& name, int units) {
        part_ = host::parts::create(name.c_str(), units);
        host::parts::set_work_part(part_);
        make();
    }
    // A refused joggle gives no body and leaves the plate and the part's
    // objects as they were.
    void expect_refused_clean(tag out, std::size_t objects) {
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(host::objects::live_objects().size(), objects);
        EXPECT_NEAR(volume(body_), 10000, 1e-6);
    }
    tag body_ = NULL_TAG, top_ = NULL_TAG, face1_ = NULL_TAG, face2_ = NULL_TAG, edge1_ = NULL_TAG, line_ = NULL_TAG;
};

TEST_F(Joggles, FarPartDropsThroughTwoOpposedBends) {
    Joggle j(top_, face1_, face2_, edge1_, line_);
    tag out = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smjoggle(&j.d, &out), 0);
    EXPECT_EQ(out, body_);
    // Bends of 1.5 and 2.5 on a plate 2 thick turn through t, cos t = 1 -
    // 4 / 6; the far part keeps its far end.
    const double t = std::acos(1 - 4.0 / 6);
    const double section = 2 * 40 + t / 2 * (3.5 * 3.5 - 1.5 * 1.5) + t / 2 * (4.5 * 4.5 - 2.5 * 2.5) +
                           2 * (60 - 6 * std::sin(t));
    EXPECT_NEAR(volume(body_), 50 * section, 1e-6);
    const std::vector<double> radii = cylinder_radii(body_);
    ASSERT_EQ(radii.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(radii[i], 1.5 + i, 1e-9);
    const std::vector<double> b = box(body_);
    EXPECT_NEAR(b[2], -4, 1e-9);
    EXPECT_NEAR(b[3], 100, 1e-9);
    EXPECT_EQ(host::undo::marks().size(), 0u);
    // An edit of the depth reaches the body at the update.
    ASSERT_EQ(host::expr::edit(host::feature::find(last_feature())->exps.at(0), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double t3 = std::acos(1 - 3.0 / 6);
    const double shallow = 80 + 12 * t3 + 2 * (60 - 6 * std::sin(t3));
    EXPECT_NEAR(volume(body_), 50 * shallow, 1e-6);
    // Deeper than the bends reach: they turn through 90 degrees with a run
    // (7 - 6 = 1 long), made at once or by an edit across the reach, and
    // back.
    const double deep = 2 * 40 + kPi / 4 * (3.5 * 3.5 - 1.5 * 1.5) + kPi / 4 * (4.5 * 4.5 - 2.5 * 2.5) + 2 * 1 +
                        2 * (60 - 6);
    const tag depth = host::feature::find(last_feature())->exps.at(0);
    ASSERT_EQ(host::expr::edit(depth, "7"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(body_), 50 * deep, 1e-6);
    EXPECT_NEAR(box(body_)[2], -7, 1e-9);
    ASSERT_EQ(host::expr::edit(depth, "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(body_), 50 * shallow, 1e-6);
    make();
    Joggle deep_joggle(top_, face1_, face2_, edge1_, line_);
    deep_joggle.texts[0] = "7";
    deep_joggle.d.expression_a = deep_joggle.texts[0].data();
    ASSERT_EQ(KX_MODL_create_smjoggle(&deep_joggle.d, &out), 0);
    EXPECT_NEAR(volume(body_), 50 * deep, 1e-6);
}

// A part saved before joggles kept their Angle holds joggles of four
// expressions: they read back and keep the smallest turn at the update.
TEST_F(Joggles, AJoggleSavedWithoutItsAngleReadsBack) {
    Joggle j(top_, face1_, face2_, edge1_, line_);
    tag out = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smjoggle(&j.d, &out), 0);
    const double before = volume(body_);
    host::feature::Record* r = host::feature::detail::edit(last_feature());
    ASSERT_NE(r, nullptr);
    // Saved before the Angle and the slots D to F joined the kind, and
    // before its frame said where its bends lie: four expressions and
    // fifteen numbers.
    ASSERT_EQ(r->exps.size(), 8u);
    r->exps.resize(4);
    r->built.resize(4);
    ASSERT_EQ(r->numbers.size(), 18u);
    r->numbers.resize(15);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("old_joggle_" + std::to_string(::getpid()) + ".prt")).string();
    std::filesystem::remove(file);
    ASSERT_EQ(KX_PART_save_as(file.c_str()), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    load_status loaded{};
    tag reopened = NULL_TAG;
    ASSERT_EQ(KX_PART_open(file.c_str(), &reopened, &loaded), 0);
    KX_free_string_array(loaded.n_parts, loaded.file_names);
    KX_free(loaded.statuses);
    std::filesystem::remove(file);
    tag joggle = NULL_TAG;
    for (tag f : host::feature::features_of_part(reopened))
        if (host::feature::find(f)->kind == "SM_JOGGLE") joggle = f;
    ASSERT_NE(joggle, NULL_TAG);
    EXPECT_EQ(host::feature::find(joggle)->exps.size(), 4u);
    const tag body = FREC_ask_body(joggle);
    EXPECT_NEAR(volume(body), before, 1e-6);
    // Made again from its four values: the same smallest turn.
    ASSERT_EQ(host::expr::edit(host::feature::find(joggle)->exps.at(0), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double t3 = std::acos(1 - 3.0 / 6);
    EXPECT_NEAR(volume(body), 50 * (80 + 12 * t3 + 2 * (60 - 6 * std::sin(t3))), 1e-6);
}

jmp_buf g_caller;

// Each check in its order: the failure reaches the caller's frame with its
// code, the model as before and no mark.
TEST_F(Joggles, RefusalsReachTheCallersFrame) {
    const tag bottom = where(body_, true, {NAN, NAN, 0}, {NAN, NAN, 0});
    const tag side_y0 = where(body_, true, {NAN, 0, NAN}, {NAN, 0, NAN});
    const tag far_edge = where(body_, false, {NAN, 50, 0}, {NAN, 50, 0});
    tag touching = NULL_TAG;
    const double ends[6] = {0.00005, 0, 2, 0.00005, 50, 2};
    ES_create_line_in_part(part_, ends, &touching);
    tag off_plane = NULL_TAG;
    const double tilted[6] = {40, 0, 2, 40, 50, 2.001};
    ES_create_line_in_part(part_, tilted, &off_plane);
    struct Case {
        const char* what;
        std::function<void(Joggle&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"face1 parallel to the base", [&](Joggle& j) { j.d.face1 = bottom; }, 3080001},
        {"face1 and face2 meet", [&](Joggle& j) { j.d.face2 = side_y0; }, 3080001},
        {"edge1 off the base face", [&](Joggle& j) { j.d.edge1 = far_edge; }, 3080015},
        {"line touching face1", [&](Joggle& j) { j.d.joggle_line = touching; }, 875179},
        {"line off the base plane", [&](Joggle& j) { j.d.joggle_line = off_plane; }, 875179},
        {"point off the base plane",
         [](Joggle& j) {
             j.d.point_count = 1;
             const double p[3] = {40, 10, 2.5};
             std::memcpy(j.d.points[0], p, sizeof p);
         },
         3080012},
        {"points exactly 2 A apart",
         [](Joggle& j) {
             j.d.point_count = 2;
             const double p[2][3] = {{40, 10, 2}, {40, 18, 2}};
             std::memcpy(j.d.points, p, sizeof p);
         },
         875179},
        {"point within 1.1 B of face1",
         [](Joggle& j) {
             j.d.point_count = 1;
             const double p[3] = {1.6, 10, 2};
             std::memcpy(j.d.points[0], p, sizeof p);
         },
         3080012},
        {"depth unparsable",
         [](Joggle& j) {
             j.texts[0] = "4*";
             j.d.expression_a = j.texts[0].data();
             j.d.point_count = 1;
             const double p[3] = {40, 10, 2};
             std::memcpy(j.d.points[0], p, sizeof p);
         },
         875179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Joggle j(top_, face1_, face2_, edge1_, line_);
        c.spoil(j);
        const std::size_t objects = host::objects::live_objects().size();
        static tag out;
        out = 77;
        static int handler;
        handler = KX_ERROR_set_handler(g_caller);
        ASSERT_GE(handler, 0);
        static Joggle* held;
        held = &j;
        if (setjmp(g_caller) == 0) {
            KX_MODL_create_smjoggle(&held->d, &out);
            KX_ERROR_cancel_handler(handler);
            ADD_FAILURE() << "no error reached the handler";
        } else {
            EXPECT_EQ(KX_ERROR_ask_failure_code(), c.code);
        }
        EXPECT_EQ(ctl::frame_depth(), 0);
        EXPECT_EQ(host::undo::marks().size(), 0u);
        expect_refused_clean(out, objects);
    }
}

TEST_F(Joggles, FailureWithoutAFrameStopsTheProgram) {
    Joggle j(top_, face1_, face2_, edge1_, line_);
    j.d.face2 = where(body_, true, {NAN, 0, NAN}, {NAN, 0, NAN});
    EXPECT_DEATH(KX_MODL_create_smjoggle(&j.d, nullptr), "3080001|joggle");
}

// The unit defaults: loaded when the part's units differ from the previous
// call's, kept from the previous call otherwise.
TEST_F(Joggles, SlotsTakeTheUnitDefaults) {
    // A call in an inch part, then one in a millimetre part: its defaults.
    open("inch.prt", PART_UNITS_INCH);
    make();
    Joggle inch(top_, face1_, face2_, edge1_, line_);
    inch.d.keep_defaults = 1;
    inch.d.expression_a = nullptr;
    tag out = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smjoggle(&inch.d, &out), 0);
    EXPECT_EQ(formula(last_feature(), 0), "0.3500");
    EXPECT_EQ(formula(last_feature(), 1), "0.1300");
    next_part("mm.prt", PART_UNITS_MM);
    Joggle mm(top_, face1_, face2_, edge1_, line_);
    mm.d.keep_defaults = 1;
    mm.d.expression_a = nullptr;
    ASSERT_EQ(KX_MODL_create_smjoggle(&mm.d, &out), 0);
    EXPECT_EQ(formula(last_feature(), 0), "8.8900");
    EXPECT_EQ(formula(last_feature(), 1), "3.3020");
    EXPECT_EQ(formula(last_feature(), 2), "3.3020");
    // Same units again (in the same process): the caller's texts of that
    // call stay.
    next_part("mm2.prt", PART_UNITS_MM);
    Joggle given(top_, face1_, face2_, edge1_, line_);
    ASSERT_EQ(KX_MODL_create_smjoggle(&given.d, &out), 0);
    next_part("mm3.prt", PART_UNITS_MM);
    Joggle kept(top_, face1_, face2_, edge1_, line_);
    kept.d.keep_defaults = 1;
    kept.d.expression_a = nullptr;
    ASSERT_EQ(KX_MODL_create_smjoggle(&kept.d, &out), 0);
    EXPECT_EQ(formula(last_feature(), 0), "4");
    EXPECT_EQ(formula(last_feature(), 1), "1.5");
    EXPECT_EQ(formula(last_feature(), 2), "2.5");
}

// The joggle under a frame of the caller's own: 0 when it was made, else
// the code its failure raised to that frame.
int joggle_status(const smjoggle_data* d, tag* out) {
    static const smjoggle_data* held;
    static tag* held_out;
    held = d;
    held_out = out;
    static int handler;
    handler = KX_ERROR_set_handler(g_caller);
    if (handler < 0) return -1;
    if (setjmp(g_caller) == 0) {
        const int st = KX_MODL_create_smjoggle(held, held_out);
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    return KX_ERROR_ask_failure_code();
}

// The slots A to G through calls in millimetre and inch parts: before the
// first call the texts of no unit; a call in a part of other units than the
// previous call's loads A to F with that unit's set (G has none); the
// caller's texts go in as the call takes them (A and G when given, D and E
// always, B and C unless the defaults are kept, F unless they are kept or a
// second edge is used), and a later call of the same units keeps them.
// Each joggle is made: its expressions are A, B, C, the plate's thickness
// and G's angle ("0" for a blank G).
TEST_F(Joggles, SlotTextsAcrossUnits) {
    using Slots = std::array<std::string, 7>;
    EXPECT_EQ(kx::modl::joggle_slots(), (Slots{"0.1300", "0.1300", "0.1300", "0.6300", "0.3500", "0.2500", " "}));
    struct Row {
        const char* what;
        int units;
        bool keep_defaults, second_edge;
        // The caller's texts A to G (null: not given).
        std::array<const char*, 7> given;
        Slots after;
    };
    constexpr int mm = PART_UNITS_MM, inch = PART_UNITS_INCH;
    const Row rows[] = {
        {"first call, millimetres, defaults kept", mm, true, false,
         {nullptr, "7", "7", "2", "0.7", "7", nullptr},
         {"8.8900", "3.3020", "3.3020", "2", "0.7", "6.350", " "}},
        {"millimetres, the caller's own", mm, false, false,
         {"4", "1.5", "2.5", "2.0004", "0.8", "0.9", "30"},
         {"4", "1.5", "2.5", "2.0004", "0.8", "0.9", "30"}},
        {"millimetres again: the previous texts stay", mm, true, false,
         {nullptr, "7", "7", "2", "0.6", "7", nullptr},
         {"4", "1.5", "2.5", "2", "0.6", "0.9", "30"}},
        {"inches: A to F reloaded, G kept", inch, true, false,
         {nullptr, "7", "7", "2", "0.5", "7", nullptr},
         {"0.3500", "0.1300", "0.1300", "2", "0.5", "0.2500", "30"}},
        {"inches, a second edge: F not taken", inch, false, true,
         {"0.4", "0.2", "0.3", "2", "0.45", "7", " "},
         {"0.4", "0.2", "0.3", "2", "0.45", "0.2500", " "}},
        {"inches again: the previous texts stay", inch, true, false,
         {nullptr, "7", "7", "2", "0.5", "7", nullptr},
         {"0.4", "0.2", "0.3", "2", "0.5", "0.2500", " "}},
        {"back to millimetres: reloaded", mm, true, true,
         {nullptr, "7", "7", "1.9995", "0.4", "7", "45"},
         {"8.8900", "3.3020", "3.3020", "1.9995", "0.4", "6.350", "45"}},
    };
    int at = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A part of the row's units, opened without a fresh process: the
        // slots are the process's.
        next_part("joggle" + std::to_string(at++) + ".prt", row.units);
        Joggle j(top_, face1_, face2_, edge1_, line_);
        char** fields[7] = {&j.d.expression_a, &j.d.expression_b, &j.d.expression_c, &j.d.expression_d,
                            &j.d.expression_e, &j.d.expression_f, &j.d.expression_g};
        for (int i = 0; i < 7; ++i) {
            j.texts[i] = row.given[static_cast<std::size_t>(i)] ? row.given[static_cast<std::size_t>(i)] : "";
            *fields[i] = row.given[static_cast<std::size_t>(i)] ? j.texts[i].data() : nullptr;
        }
        j.d.keep_defaults = row.keep_defaults;
        j.d.use_second_edge = row.second_edge;
        tag out = NULL_TAG;
        ASSERT_EQ(joggle_status(&j.d, &out), 0);
        EXPECT_EQ(out, body_);
        EXPECT_EQ(kx::modl::joggle_slots(), row.after);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(formula(last_feature(), i), row.after[static_cast<std::size_t>(i)]);
        const bool blank = row.after[6] == " ";
        EXPECT_EQ(formula(last_feature(), 4), blank ? std::string("0") : row.after[6]);
    }
}

// What D to G do to the joggle of the fixture (depth 4, bend radii 1.5 and
// 2.5 on a plate 2 thick, 60 of it beyond the line x = 40, 50 wide): G
// turns the bends through its angle with a straight run between them, D
// must be the plate's thickness, E the least flat left beyond the second
// bend and F the least width along the line; each is tried at its limit,
// and each refusal reaches the caller's frame with its code, the model as
// before and no mark.
TEST_F(Joggles, SlotValuesShapeAndBoundTheJoggle) {
    // The section of a joggle whose bends turn through t with a straight
    // run between them: the flat before the line, the two bends, the run,
    // and the flat from the end of the second bend to the far end.
    const auto section = [](double t, double run) {
        const double reach = 6 * std::sin(t) + run * std::cos(t);
        return 2 * 40 + t / 2 * (3.5 * 3.5 - 1.5 * 1.5) + t / 2 * (4.5 * 4.5 - 2.5 * 2.5) + 2 * run +
               2 * (60 - reach);
    };
    const double t30 = kPi / 6, run30 = (4 - 6 * (1 - std::cos(t30))) / std::sin(t30);
    const double t_auto = std::acos(1 - 4.0 / 6);
    struct Row {
        const char* what;
        std::function<void(Joggle&)> set;
        int code;
        double section = 0;  // for a joggle made
        double depth = 4;
    };
    const auto text = [](int slot, const char* value) {
        return [slot, value](Joggle& j) {
            j.texts[slot] = value;
            char** fields[7] = {&j.d.expression_a, &j.d.expression_b, &j.d.expression_c, &j.d.expression_d,
                                &j.d.expression_e, &j.d.expression_f, &j.d.expression_g};
            *fields[slot] = j.texts[slot].data();
        };
    };
    const std::string long_text(300, '1');
    const Row rows[] = {
        {"G 30 degrees: a run of (4 - 6 (1 - cos 30)) / sin 30", text(6, "30"), 0, section(t30, run30)},
        {"G 90 degrees, depth 7: a vertical run of 1",
         [&](Joggle& j) {
             text(6, "90")(j);
             text(0, "7")(j);
         },
         0, section(kPi / 2, 1), 7},
        {"G 90 degrees, depth 4: the bends alone go deeper", text(6, "90"), 3080020},
        {"G blank: the smallest turn", text(6, "  "), 0, section(t_auto, 0)},
        {"G just below the bends' own turn: no run", text(6, "70.5287793655"), 0, section(t_auto, 0)},
        {"G through which the bends go deeper than 4", text(6, "80"), 3080020, 0},
        {"G above 90", text(6, "90.5"), 875179, 0},
        {"G 0", text(6, "0"), 875179, 0},
        {"G no value", text(6, "G"), 875179, 0},
        {"D within 0.001 of the plate", text(3, "2.0009"), 0, section(t_auto, 0)},
        {"D off the plate", text(3, "2.0011"), 3080020, 0},
        {"D 0", text(3, "0"), 875179, 0},
        {"B null, defaults kept: the previous call's B",
         [](Joggle& j) {
             j.d.expression_b = nullptr;
             j.d.keep_defaults = 1;
         },
         0, section(t_auto, 0)},
        {"E leaves exactly its flat", text(4, "54.3431457505"), 0, section(t_auto, 0)},
        {"E more than the flat left", text(4, "54.35"), 3080020, 0},
        {"E no value", text(4, "@"), 875179, 0},
        {"F the plate's width", text(5, "50"), 0, section(t_auto, 0)},
        {"F wider than the plate", text(5, "50.001"), 3080020, 0},
        {"F wider, with a second edge: not read",
         [&](Joggle& j) {
             text(5, "50.001")(j);
             j.d.use_second_edge = 1;
         },
         0, section(t_auto, 0)},
        {"F no value", text(5, "-"), 875179, 0},
        {"D null", [](Joggle& j) { j.d.expression_d = nullptr; }, 875179, 0},
        {"B null, taken", [](Joggle& j) { j.d.expression_b = nullptr; }, 875179, 0},
        {"G longer than its slot", [&](Joggle& j) { j.d.expression_g = const_cast<char*>(long_text.c_str()); },
         875179, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        make();
        Joggle j(top_, face1_, face2_, edge1_, line_);
        row.set(j);
        const std::size_t objects = host::objects::live_objects().size();
        tag out = 77;
        EXPECT_EQ(joggle_status(&j.d, &out), row.code);
        EXPECT_EQ(ctl::frame_depth(), 0);
        EXPECT_EQ(host::undo::marks().size(), 0u);
        if (row.code != 0) {
            expect_refused_clean(out, objects);
            continue;
        }
        EXPECT_EQ(out, body_);
        EXPECT_NEAR(volume(body_), 50 * row.section, 1e-5);
        EXPECT_NEAR(box(body_)[2], -row.depth, 1e-9);
    }
    // A null record reaches the caller's frame too.
    EXPECT_EQ(joggle_status(nullptr, nullptr), 1105004);
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

// The side point's side of the joggle line moves (the normal it orients
// gives the way: down with the point above the plate, up with it below);
// the reference point's side keeps its flat whole up to the line (on the
// moving side the bends end at the line). Each in closed form: the bends
// of 1.5 and 2.5 on the plate 2 thick turn through t, cos t = 1 - 4 / 6,
// and reach 6 sin t along the plate; the moved top lies 4 from the top.
TEST_F(Joggles, SideAndReferencePointsPlaceTheJoggle) {
    const double t = std::acos(1 - 4.0 / 6), reach = 6 * std::sin(t);
    const double bends = t / 2 * (3.5 * 3.5 - 1.5 * 1.5) + t / 2 * (4.5 * 4.5 - 2.5 * 2.5);
    struct Row {
        const char* what;
        double line;  // x of the joggle line
        std::array<double, 3> side, reference;
        int code;
        double flat_before = 0, flat_after = 0;  // the section's flats (length)
        double moved_from = 0, moved_to = 0;     // x span of the moved top
        double moved_z = -2;                     // its height
    };
    const Row rows[] = {
        {"side point beyond the line: the far part drops", 40, {50, 25, 10}, {0, 0, 0}, 0, 40, 60 - reach,
         40 + reach, 100},
        {"side point before the line: the near part drops (mirrored)", 40, {30, 25, 10}, {90, 25, 2}, 0, 60,
         40 - reach, 0, 40 - reach},
        {"side point before the line, below the plate: the near part rises", 40, {30, 25, -10}, {90, 25, 2}, 0, 60,
         40 - reach, 0, 40 - reach, 6},
        {"side point over the line: the part away from face1 drops", 40, {40, 7, 10}, {0, 0, 0}, 0, 40, 60 - reach,
         40 + reach, 100},
        {"reference on the moving side: the bends end at the line", 40, {50, 25, 10}, {70, 25, 2}, 0, 40 - reach,
         60, 40, 100},
        {"both before the line: the bends end at it from the far side", 40, {30, 25, 10}, {10, 25, 2}, 0,
         60 - reach, 40, 0, 40},
        {"reference over the line: the bends begin at it", 40, {50, 25, 10}, {40, 3, 2}, 0, 40, 60 - reach,
         40 + reach, 100},
        {"3 beyond the line, bends beginning at it: too short", 97, {98, 25, 10}, {0, 0, 0}, 3080020},
        {"3 beyond the line, bends ending at it: made", 97, {98, 25, 10}, {99, 25, 2}, 0, 97 - reach, 3, 97, 100},
        {"side point not finite", 40, {NAN, 25, 10}, {0, 0, 0}, 3080020},
        {"reference point not finite", 40, {50, 25, 10}, {0, INFINITY, 0}, 3080020},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        make();
        tag line = NULL_TAG;
        const double ends[6] = {row.line, 0, 2, row.line, 50, 2};
        ES_create_line_in_part(part_, ends, &line);
        Joggle j(top_, face1_, face2_, edge1_, line);
        std::memcpy(j.d.side_point, row.side.data(), sizeof j.d.side_point);
        std::memcpy(j.d.reference_xyz, row.reference.data(), sizeof j.d.reference_xyz);
        const std::size_t objects = host::objects::live_objects().size();
        tag out = 77;
        EXPECT_EQ(joggle_status(&j.d, &out), row.code);
        EXPECT_EQ(host::undo::marks().size(), 0u);
        if (row.code != 0) {
            expect_refused_clean(out, objects);
            continue;
        }
        EXPECT_NEAR(volume(body_), 50 * (2 * row.flat_before + bends + 2 * row.flat_after), 1e-5);
        const std::vector<double> b = box(body_);
        EXPECT_NEAR(b[0], 0, 1e-9);
        EXPECT_NEAR(b[3], 100, 1e-9);
        EXPECT_NEAR(b[2], std::min(0.0, row.moved_z - 2), 1e-9);
        EXPECT_NEAR(b[5], std::max(2.0, row.moved_z), 1e-9);
        EXPECT_NE(where(body_, true, {row.moved_from, 0, row.moved_z}, {row.moved_to, 50, row.moved_z}), NULL_TAG);
        const std::vector<double> radii = cylinder_radii(body_);
        ASSERT_EQ(radii.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(radii[i], 1.5 + static_cast<double>(i), 1e-9);
    }
}

// D, E and F are the joggle's expressions: an edit the joggle does not keep
// fails the update with the body as before, and the joggle is made again
// once the value is one it keeps; edits within the bounds (D within 0.001
// of the plate, E the flat left, F the plate's width) are made.
TEST_F(Joggles, EditedSlotsAreBoundAtTheUpdate) {
    Joggle j(top_, face1_, face2_, edge1_, line_);
    tag out = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smjoggle(&j.d, &out), 0);
    const tag joggle = last_feature();
    ASSERT_EQ(host::feature::find(joggle)->exps.size(), 8u);
    EXPECT_EQ(formula(joggle, 5), "2");
    EXPECT_EQ(formula(joggle, 6), "0.7");
    EXPECT_EQ(formula(joggle, 7), "0.9");
    const double made = volume(body_);
    const std::vector<double> made_box = box(body_);
    const auto set = [&](int i, const char* text) {
        return host::expr::edit(host::feature::find(joggle)->exps.at(static_cast<std::size_t>(i)), text);
    };
    const double t5 = std::acos(1 - 5.0 / 6);
    const double deeper = 50 * (80 + 12 * t5 + 2 * (60 - 6 * std::sin(t5)));
    struct Row {
        const char* what;
        std::vector<std::pair<int, const char*>> edits;
        int code;
        double volume;
    };
    const Row rows[] = {
        {"D within 0.001 of the plate", {{5, "2.0009"}}, 0, made},
        {"D off the plate", {{5, "2.0011"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"D 0", {{5, "0"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"E the flat left exactly", {{6, "54.3431457505"}}, 0, made},
        {"E more than the flat left", {{6, "54.35"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"E below 1e-10", {{6, "1e-11"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"a depth that leaves less than E", {{6, "54.3"}, {0, "5"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"the same depth within E", {{6, "54"}, {0, "5"}}, 0, deeper},
        {"F the plate's width", {{7, "50"}}, 0, made},
        {"F wider than the plate", {{7, "50.001"}}, FEAT_ERR_UPDATE_FAILED, made},
        {"F negative", {{7, "-0.9"}}, FEAT_ERR_UPDATE_FAILED, made},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t marks = host::undo::marks().size();
        for (const auto& [i, text] : row.edits) ASSERT_EQ(set(i, text), 0);
        EXPECT_EQ(KX_MODL_update(), row.code);
        EXPECT_NEAR(volume(body_), row.volume, 1e-5);
        EXPECT_EQ(host::undo::marks().size(), marks);
        if (row.code != 0) {
            EXPECT_EQ(box(body_), made_box);
        }
        // Back to the joggle as made.
        for (const auto& [i, text] : row.edits) ASSERT_EQ(set(i, j.texts[i == 0 ? 0 : i - 2].c_str()), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(body_), made, 1e-5);
    }
    // Made with a second edge, its width is not bounded: F is "0" and an
    // edit of it is not read.
    make();
    Joggle second(top_, face1_, face2_, edge1_, line_);
    second.d.use_second_edge = 1;
    ASSERT_EQ(KX_MODL_create_smjoggle(&second.d, &out), 0);
    const tag other = last_feature();
    EXPECT_EQ(formula(other, 7), "0");
    const double other_made = volume(body_);
    ASSERT_EQ(host::expr::edit(host::feature::find(other)->exps.at(7), "50.001"), 0);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(body_), other_made, 1e-5);
}

// ---- routed reliefs -------------------------------------------------------------

// A 100 x 50 x 2 plate with flanges on its front edge (y = 0, from x = 10
// to 90) and its right edge (x = 100, from y = 12 to 38), laid flat: the
// corners at (90, 0) and (100, 12), the offset corner point at (90, 12).
// The corner edges are those of the flat flanges (forming takes them
// away), so the caller names them while the flanges lie flat.
class Reliefs : public SheetFeatures {
public:
    void SetUp() override {
        SheetFeatures::SetUp();
        body_ = block(100, 50, 2);
        top_ = where(body_, true, {NAN, NAN, 2}, {NAN, NAN, 2});
        const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        const tag front = where(body_, false, {0, 0, 2}, {100, 0, 2});
        const tag right = where(body_, false, {100, 0, 2}, {100, 50, 2});
        ASSERT_EQ(KX_MODL_create_flange(up, x, y, top_, front, "80", "10", "20", "90", "3", "0", "0", 1, 2, 3, &f1_), 0);
        ASSERT_EQ(KX_MODL_create_flange(up, y, x, top_, right, "26", "12", "20", "90", "3", "0", "0", 1, 2, 3, &f2_), 0);
        top_ = where(body_, true, {0, 0, 2}, {100, 50, 2});
        formed_ = volume(body_);
        flat(true);
        e1_[0] = where(body_, false, {10, 0, 2}, {90, 0, 2});
        e1_[1] = where(body_, false, {90, NAN, 2}, {90, 0, 2});
        e2_[0] = where(body_, false, {100, 12, 2}, {100, 38, 2});
        e2_[1] = where(body_, false, {100, 12, 2}, {NAN, 12, 2});
    }
    // A cylinder of radius 10 and height 20 at x 300 (its feature in
    // `feature`), answering its side face.
    tag cylinder_face(tag& feature) {
        const char* sizes[] = {"10", "20"};
        const double at[] = {300, 0, 0, 0, 0, 1};
        EXPECT_EQ(FEAT_create(part_, "CYLINDER", 2, sizes, 6, at, 0, nullptr, 0, 0, &feature), 0);
        tag side = NULL_TAG;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(feature)))) {
            int type = 0, sense = 0;
            double p[3], dd[3], bb[6], r = 0, r2 = 0;
            KX_MODL_ask_face_data(host::kernel::object_of(f), &type, p, dd, bb, &r, &r2, &sense);
            if (type == KX_MODL_FACE_CYLINDER) side = host::kernel::object_of(f);
        }
        return side;
    }
    // The record is refused with the code, leaving the body, the objects
    // and the undo marks as they were.
    void expect_refused(smrelief_data& r, int code) {
        const double before = volume(body_);
        const std::size_t objects = host::objects::live_objects().size();
        EXPECT_EQ(KX_MODL_create_smrelief(&r), code);
        EXPECT_NEAR(volume(body_), before, 1e-9);
        EXPECT_EQ(host::objects::live_objects().size(), objects);
        EXPECT_EQ(host::undo::marks().size(), 0u);
    }
    void flat(bool on) {
        ASSERT_EQ(KX_MODL_set_flange_proc_factor(f1_, on ? 0 : 1), 0);
        ASSERT_EQ(KX_MODL_set_flange_proc_factor(f2_, on ? 0 : 1), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
    }
    smrelief_data data(const char* r1 = "1.5", const char* r2 = "2.5", const char* ro = "4",
                               const char* d = "4") {
        smrelief_data r{};
        r.base_face = top_;
        r.cp1_edges[0] = e1_[0];
        r.cp1_edges[1] = e1_[1];
        r.cp2_edges[0] = e2_[0];
        r.cp2_edges[1] = e2_[1];
        r.offset_corner_point[0] = 90;
        r.offset_corner_point[1] = 12;
        r.offset_corner_point[2] = 2;
        r.cp1_radius = const_cast<char*>(r1);
        r.cp2_radius = const_cast<char*>(r2);
        r.offset_radius = const_cast<char*>(ro);
        r.offset_distance = const_cast<char*>(d);
        return r;
    }
    tag body_ = NULL_TAG, top_ = NULL_TAG, f1_ = NULL_TAG, f2_ = NULL_TAG;
    tag e1_[2] = {}, e2_[2] = {};
    double formed_ = 0;
};

double shoelace(const std::vector<std::pair<double, double>>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& [x1, y1] = p[i];
        const auto& [x2, y2] = p[(i + 1) % p.size()];
        a += x1 * y2 - x2 * y1;
    }
    return std::abs(a) / 2;
}
// The area a fillet of radius r takes off a corner of interior angle a.
double fillet_loss(double r, double a) { return r * r * (1 / std::tan(a / 2) - (kPi - a) / 2); }

TEST_F(Reliefs, CutsTheOutlineWhileTheFlangesLieFlat) {
    ASSERT_NE(e1_[1], NULL_TAG);
    ASSERT_NE(e2_[1], NULL_TAG);
    const double before = volume(body_);
    const std::vector<double> box_before = box(body_);
    ctl::set_journal(true);
    ctl::clear_journal();
    smrelief_data r = data();
    ASSERT_EQ(KX_MODL_create_smrelief(&r), 0);
    // Unform, checks, create, form, in this order.
    const long unform = ctl::index_of("SMRELIEF__unform_all"), check = ctl::index_of("PX_face_ask_type"),
               create = ctl::index_of("SMRELIEF_create_smrelief"), form = ctl::index_of("SMRELIEF__form_all");
    EXPECT_GE(unform, 0);
    EXPECT_LT(unform, check);
    EXPECT_LT(check, create);
    EXPECT_LT(create, form);
    EXPECT_EQ(ctl::call_count("SMRELIEF__form_all"), 2);
    ctl::set_journal(false);
    // The outline: corners (90, 0) and (100, 12) rounded with 1.5 and 2.5,
    // the circle of radius 4 about (90, 12) round the far side.
    const double area = shoelace({{90, 0}, {100, 12}, {94, 12}, {90, 8}}) + 8 * (3 * kPi / 2 + 1) -
                        fillet_loss(1.5, std::atan2(10, 12)) - fillet_loss(2.5, std::atan2(12, 10));
    EXPECT_NEAR(before - volume(body_), 2 * area, 1e-6);
    EXPECT_EQ(box(body_), box_before);
    // The flanges are as they were (flat); formed, the relief stays.
    double factor = 1;
    ASSERT_EQ(KX_MODL_ask_flange_proc_factor(f1_, &factor), 0);
    EXPECT_EQ(factor, 0);
    EXPECT_EQ(host::undo::marks().size(), 0u);
    // Points within the offset radius of the offset corner point are cut
    // away; points beyond it stay.
    int where_in = 0, where_out = 0;
    const double in[3] = {87.2, 12.5, 1}, out[3] = {85.8, 12, 1};
    ZQ_BODY_ask_containment(host::kernel::entity_of(body_), in, &where_in);
    ZQ_BODY_ask_containment(host::kernel::entity_of(body_), out, &where_out);
    EXPECT_EQ(where_in, ZQ_OUTSIDE);
    EXPECT_EQ(where_out, ZQ_INSIDE);
    flat(false);
    EXPECT_NEAR(formed_ - volume(body_), 2 * area, 1e-6);
}

TEST_F(Reliefs, EachCheckAnswersItsCodeAndText) {
    struct Case {
        const char* what;
        std::function<void(smrelief_data&)> spoil;
        int code;
        const char* text;
    };
    tag cyl_feature = NULL_TAG;
    const tag cylinder = cylinder_face(cyl_feature);
    const tag other_body_edge = where(FREC_ask_body(cyl_feature), false, {NAN, NAN, 20}, {NAN, NAN, 20});
    const tag bottom_edge = where(body_, false, {0, 50, 0}, {100, 50, 0});
    const tag back_edge = where(body_, false, {0, 50, 2}, {100, 50, 2});
    const std::string m = "In kx_modl_smrelief_routed: ";
    const std::vector<Case> cases = {
        {"base face an edge", [&](auto& r) { r.base_face = back_edge; }, 875028, "Invalid Base face: 875028"},
        {"cylindrical base face", [&](auto& r) { r.base_face = cylinder; }, 875006, "Invalid Base face: 875006"},
        {"corner 1 edge a face", [&](auto& r) { r.cp1_edges[1] = top_; }, 875031,
         "Invalid edges for corner point1: 875031"},
        {"corner 2 edge a face", [&](auto& r) { r.cp2_edges[0] = top_; }, 875031,
         "Invalid edges for corner point2: 875031"},
        {"offset point off the plane", [](auto& r) { r.offset_corner_point[2] = 2.001; }, 875179,
         "Offset Corner Point does not lie in the plane of Base Face: 875179"},
        {"corner 1 edge of another body", [&](auto& r) { r.cp1_edges[0] = other_body_edge; }, 875179,
         "Edge one of the First Corner is not Belonging to the body of base face  : 875179"},
        {"corner 1 edge two off the plane", [&](auto& r) { r.cp1_edges[1] = bottom_edge; }, 875179,
         " Edge two of the First corner is not on the plane of Base face : 875179"},
        {"corner 1 edges of two flanges", [&](auto& r) { r.cp1_edges[1] = e2_[1]; }, 875179,
         "First Corner Edges are not from same flange   : 875179"},
        {"corner 2 edge one of another body", [&](auto& r) { r.cp2_edges[0] = other_body_edge; }, 875179,
         "Edge One of the Second corner is not from the Body of the Base face  : 875179"},
        {"corner 2 edges parallel", [&](auto& r) { r.cp2_edges[1] = back_edge, r.cp2_edges[0] = e1_[0]; }, 875179,
         "No intersection found for Second Corner Edges : 875179"},
        {"offset distance 0", [](auto& r) { r.offset_distance = const_cast<char*>("0"); }, 875179,
         "Invalid Offset Distance : 875179"},
        {"offset radius unparsable", [](auto& r) { r.offset_radius = const_cast<char*>("4+"); }, 875179,
         "Invalid radius value for offset corner fillet  : 875179"},
        {"offset radius below the distance", [](auto& r) { r.offset_radius = const_cast<char*>("3.9999"); }, 875179,
         "Offset Circle Radius must be greater than Offset Distance : 875179"},
        {"corner 1 radius 0", [](auto& r) { r.cp1_radius = const_cast<char*>("0"); }, 875179,
         "Invalid First Corner Fillet Radius value : 875179"},
        {"corner 2 radius unparsable", [](auto& r) { r.cp2_radius = const_cast<char*>("x"); }, 875179,
         "Invalid Second Corner Fillet Radius value : 875179"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smrelief_data r = data();
        c.spoil(r);
        expect_refused(r, c.code);
        // The text of the check.
        SMRELIEF_appl_data_t d{};
        d.base_face = r.base_face;
        std::memcpy(d.cp1_edges, r.cp1_edges, sizeof d.cp1_edges);
        std::memcpy(d.cp2_edges, r.cp2_edges, sizeof d.cp2_edges);
        std::memcpy(d.offset_corner_point, r.offset_corner_point, sizeof d.offset_corner_point);
        std::strcpy(d.cp1_radius, r.cp1_radius);
        std::strcpy(d.cp2_radius, r.cp2_radius);
        std::strcpy(d.offset_radius, r.offset_radius);
        std::strcpy(d.offset_distance, r.offset_distance);
        std::string text;
        EXPECT_EQ(host::caught([&] { kx::modl::check_smrelief_data(d); }, &text), c.code);
        EXPECT_EQ(text, m + c.text);
    }
    // The offset radius equal to the distance passes (the main case).
    smrelief_data ok = data("1.5", "2.5", "4", "4");
    EXPECT_EQ(KX_MODL_create_smrelief(&ok), 0);
    EXPECT_EQ(KX_MODL_create_smrelief(nullptr), 1105004);
}

// A record bad in two ways at once: the check made first answers. An
// over-long text is refused by its own check and a point without finite
// coordinates by the plane check, after the face and edge checks.
TEST_F(Reliefs, ChecksAnswerInTheirOrderOverLongTextsAndBadPointsIncluded) {
    tag cyl_feature = NULL_TAG;
    const tag cylinder = cylinder_face(cyl_feature);
    ASSERT_NE(cylinder, NULL_TAG);
    static std::string long_text(300, '4');
    struct Case {
        const char* what;
        std::function<void(smrelief_data&)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
        {"cylinder base and over-long offset distance",
         [&](smrelief_data& r) {
             r.base_face = cylinder;
             r.offset_distance = long_text.data();
         },
         875006},
        {"face as corner edge and point not finite",
         [&](smrelief_data& r) {
             r.cp1_edges[0] = top_;
             r.offset_corner_point[2] = NAN;
         },
         875031},
        {"point not finite", [](smrelief_data& r) { r.offset_corner_point[0] = INFINITY; }, 875179},
        {"over-long corner 2 radius", [](smrelief_data& r) { r.cp2_radius = long_text.data(); }, 875179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smrelief_data r = data();
        c.spoil(r);
        expect_refused(r, c.code);
    }
}

// Named while the flanges lay flat, the corner edges are gone once the
// flanges are formed; the relief lays the flanges flat first, so the edges
// are back for its checks and its outline: the formed plate loses the same
// outline through the sheet, and the flanges are formed again.
// The corner edges are edges of the flat flanges: formed, the flanges take
// them away (their tags die), so a relief asked with them then is refused
// with the corner's code and text, the flanges formed again as they were
// and no mark left; named again while flat, the same relief is made.
TEST_F(Reliefs, OnFormedFlangesTheFlatFlangesEdgesAreRefusedCleanly) {
    flat(false);
    ASSERT_NEAR(volume(body_), formed_, 1e-9);
    const std::vector<double> box_formed = box(body_);
    smrelief_data r = data();
    const std::size_t objects = host::objects::live_objects().size();
    EXPECT_EQ(KX_MODL_create_smrelief(&r), 875031);
    EXPECT_NEAR(volume(body_), formed_, 1e-9);
    EXPECT_EQ(box(body_), box_formed);
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    EXPECT_EQ(host::undo::marks().size(), 0u);
    double factor = 0;
    ASSERT_EQ(KX_MODL_ask_flange_proc_factor(f1_, &factor), 0);
    EXPECT_EQ(factor, 1);
    SMRELIEF_appl_data_t d{};
    d.base_face = r.base_face;
    std::memcpy(d.cp1_edges, r.cp1_edges, sizeof d.cp1_edges);
    std::string text;
    EXPECT_EQ(host::caught([&] { kx::modl::check_smrelief_data(d); }, &text), 875031);
    EXPECT_EQ(text, "In kx_modl_smrelief_routed: Invalid edges for corner point1: 875031");

    // Laid flat, the corner edges named again: the relief is made, and stays
    // when the flanges are formed.
    flat(true);
    r.cp1_edges[0] = where(body_, false, {10, 0, 2}, {90, 0, 2});
    r.cp1_edges[1] = where(body_, false, {90, NAN, 2}, {90, 0, 2});
    r.cp2_edges[0] = where(body_, false, {100, 12, 2}, {100, 38, 2});
    r.cp2_edges[1] = where(body_, false, {100, 12, 2}, {NAN, 12, 2});
    ASSERT_EQ(KX_MODL_create_smrelief(&r), 0);
    flat(false);
    const double area = shoelace({{90, 0}, {100, 12}, {94, 12}, {90, 8}}) + 8 * (3 * kPi / 2 + 1) -
                        fillet_loss(1.5, std::atan2(10, 12)) - fillet_loss(2.5, std::atan2(12, 10));
    EXPECT_NEAR(formed_ - volume(body_), 2 * area, 1e-6);
}

TEST_F(Reliefs, FailureWhileFormingAgainRollsBack) {
    const double before = volume(body_);
    const std::size_t objects = host::objects::live_objects().size();
    ctl::raise_on("SMRELIEF__form_all", 670099, 2);
    smrelief_data r = data();
    EXPECT_EQ(KX_MODL_create_smrelief(&r), 670099);
    ctl::clear_scripts();
    ctl::return_status("SMRELIEF__form_all", 3090001);
    EXPECT_EQ(KX_MODL_create_smrelief(&r), 3090001);
    ctl::clear_scripts();
    // Neither the relief nor flat flanges stay.
    EXPECT_NEAR(volume(body_), before, 1e-9);
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    EXPECT_EQ(host::undo::marks().size(), 0u);
}

}  // namespace

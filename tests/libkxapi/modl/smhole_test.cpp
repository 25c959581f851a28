// Sheet-metal holes and slots on a 100 x 50 x 2 plate: the volumes they
// take match their closed forms, they stand where their two edges place
// them and point where their direction says, they stop at a through face,
// ask and edit round-trip, an edit reaches the body at once, and every
// refusal comes before the host changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/smfeat/smhole.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPlate = 100.0 * 50 * 2;

void text(char (&slot)[KX_MODL_SMFORM_TEXT_CHARS], const char* t) {
    std::memset(slot, 0, sizeof slot);
    std::strcpy(slot, t);
}

class SmForm : public ::testing::Test {
public:
    void SetUp() override {
        kxtest::fresh_process();
        part_ = host::parts::create("smform.prt");
        host::parts::set_work_part(part_);
        const char* sizes[] = {"100", "50", "2"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block_), 0);
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block_);
        top_ = face_at(2, 2);
        bottom_ = face_at(2, 0);
        left_ = edge_where(0, 0, 2, 2);   // x = 0 on the top face
        front_ = edge_where(1, 0, 2, 2);  // y = 0 on the top face
        back_ = edge_where(1, 50, 2, 2);  // y = 50, parallel to the front
        ASSERT_NE(top_, NULL_TAG);
        ASSERT_NE(left_, NULL_TAG);
        ASSERT_NE(front_, NULL_TAG);
        ASSERT_NE(back_, NULL_TAG);
    }
    void TearDown() override { kxtest::fresh_process(); }

    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    tag face_at(int axis, double at) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[axis] - at) < 1e-6 && std::abs(b[axis + 3] - at) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    tag edge_where(int a1, double at1, int a2, double at2) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(e, b);
            if (std::abs(b[a1] - at1) < 1e-6 && std::abs(b[a1 + 3] - at1) < 1e-6 && std::abs(b[a2] - at2) < 1e-6 &&
                std::abs(b[a2 + 3] - at2) < 1e-6)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    // Whether the point is inside the plate's material.
    bool solid_at(double x, double y, double z) const {
        const double p[3] = {x, y, z};
        int where = 0;
        ZQ_BODY_ask_containment(host::kernel::entity_of(body_), p, &where);
        return where == ZQ_INSIDE;
    }
    // The axis (point, direction) of the body's cylindrical face.
    bool cylinder(double point[3], double dir[3], double* radius) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double b[6], r2 = 0;
            KX_MODL_ask_face_data(host::kernel::object_of(f), &type, point, dir, b, radius, &r2, &sense);
            if (type == KX_MODL_FACE_CYLINDER) return true;
        }
        return false;
    }

    // A hole of diameter 10, 15 from the left edge and 10 from the front
    // edge, through.
    smhole_data hole() const {
        smhole_data h{};
        text(h.expression_1, "10");
        text(h.edge1_distance, "15");
        text(h.edge2_distance, "10");
        h.edge1 = left_;
        h.edge2 = front_;
        h.placement_face = top_;
        h.depth_type = 2;
        return h;
    }
    // A slot 8 wide and 30 long centred 40 from the left and 25 from the
    // front edge, through, its length along Y.
    smslot_data slot() const {
        smslot_data s{};
        text(s.expression_1, "8");
        text(s.expression_2, "30");
        text(s.edge1_distance, "40");
        text(s.edge2_distance, "25");
        s.edge1 = left_;
        s.edge2 = front_;
        s.placement_face = top_;
        s.depth_type = 0;
        return s;
    }

    unsigned int part_ = 0;
    tag block_ = NULL_TAG, body_ = NULL_TAG, top_ = NULL_TAG, bottom_ = NULL_TAG;
    tag left_ = NULL_TAG, front_ = NULL_TAG, back_ = NULL_TAG;
};

TEST_F(SmForm, HoleThroughTakesItsDiskWhereTheEdgesPlaceIt) {
    const smhole_data h = hole();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    ASSERT_NE(f, NULL_TAG);
    EXPECT_NEAR(kPlate - volume(), 50 * kPi, 1e-6);
    double p[3], d[3], r = 0;
    ASSERT_TRUE(cylinder(p, d, &r));
    EXPECT_NEAR(r, 5, 1e-9);
    EXPECT_NEAR(p[0], 15, 1e-9);  // 15 from the left edge (x = 0)
    EXPECT_NEAR(p[1], 10, 1e-9);  // 10 from the front edge (y = 0)
    EXPECT_NEAR(std::abs(d[2]), 1, 1e-9);
}

// Hole to a depth with a drill point: the cylinder of depth 0.5 and a cone
// of height r / tan(A / 2) for the full tip angle A = 160.
TEST_F(SmForm, HoleToDepthEndsInItsDrillPoint) {
    smhole_data h = hole();
    h.depth_type = 0;
    text(h.expression_2, "0.5");
    text(h.expression_3, "160");
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    const double tip = 5 / std::tan(80 * kPi / 180);
    EXPECT_NEAR(kPlate - volume(), 25 * kPi * 0.5 + 25 * kPi * tip / 3, 1e-3);
}

// A slot's area is (L - W) W + pi W^2 / 4: through it takes 2 (176 + 16 pi),
// to depth 1.25 that times 1.25 / 2; its length runs along its length
// direction: Y by default, a vector, or a line object running (3, 4, 0)
// (asked back with its object).
TEST_F(SmForm, SlotTakesItsStadiumAlongItsLengthDirection) {
    const double area = 176 + 16 * kPi;
    struct Case {
        const char* name;
        int depth_type;
        const char* depth;
        int length_type;
        double along[3];
        double unit[2];  // the length direction the slot should take
        double removed;
    } cases[] = {
        {"through, along Y", 0, "", 0, {0, 0, 0}, {0, 1}, 2 * area},
        {"to depth 1.25", 2, "1.25", 0, {0, 0, 0}, {0, 1}, 1.25 * area},
        {"through, along X", 0, "", 1, {3, 0, 0}, {1, 0}, 2 * area},
        {"through, along a line object", 0, "", 2, {0, 0, 0}, {0.6, 0.8}, 2 * area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        smslot_data s = slot();
        s.depth_type = c.depth_type;
        text(s.expression_3, c.depth);
        s.length_direction_type = c.length_type;
        std::memcpy(s.length_direction, c.along, sizeof c.along);
        if (c.length_type == 2) {
            line_data l{{10, 5, 2}, {13, 9, 2}};
            ASSERT_EQ(KX_CURVE_create_line(&l, &s.length_direction_object), 0);
        }
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smslot(&s, &f), 0);
        EXPECT_NEAR(kPlate - volume(), c.removed, 1e-3);
        // 13 from the centre along the length is cut, across it is not.
        const double ux = c.unit[0], uy = c.unit[1];
        EXPECT_FALSE(solid_at(40 + 13 * ux, 25 + 13 * uy, 1.9));
        EXPECT_FALSE(solid_at(40 - 13 * ux, 25 - 13 * uy, 1.9));
        EXPECT_TRUE(solid_at(40 - 13 * uy, 25 + 13 * ux, 1.9));
        EXPECT_TRUE(solid_at(40 + 16 * ux, 25 + 16 * uy, 1.9));
        smslot_data got{};
        ASSERT_EQ(KX_MODL_ask_smslot(f, &got), 0);
        EXPECT_EQ(got.length_direction_type, c.length_type);
        // Along an object the form's own direction object comes back, and
        // an edit with the record asked makes the same slot.
        EXPECT_EQ(got.length_direction_object != NULL_TAG, c.length_type == 2);
        if (c.length_type != 0) {
            EXPECT_NEAR(std::abs(got.length_direction[0]), ux, 1e-12);
            EXPECT_NEAR(std::abs(got.length_direction[1]), uy, 1e-12);
        }
        ASSERT_EQ(KX_MODL_edit_smslot(f, &got), 0);
        EXPECT_NEAR(kPlate - volume(), c.removed, 1e-3);
        EXPECT_FALSE(solid_at(40 + 13 * ux, 25 + 13 * uy, 1.9));
        EXPECT_TRUE(solid_at(40 - 13 * uy, 25 + 13 * ux, 1.9));
    }
}

// On a plate with a foot under its left part (z from -8 to 0 for x below
// 30) a hole up to the plate's bottom face stops on that face's plane,
// where through it would run through the foot.
TEST_F(SmForm, HoleUpToThroughFaceStopsThere) {
    const char* sizes[] = {"30", "50", "8"};
    const double origin[] = {0, 0, -8};
    tag foot = NULL_TAG;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, body_, FEAT_SIGN_UNITE, &foot), 0);
    const double before = volume();
    tag plate_bottom = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (std::abs(b[2]) < 1e-9 && std::abs(b[5]) < 1e-9) plate_bottom = host::kernel::object_of(f);
    }
    ASSERT_NE(plate_bottom, NULL_TAG);
    smhole_data h = hole();
    h.depth_type = 1;
    h.through_face = plate_bottom;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    EXPECT_NEAR(before - volume(), 50 * kPi, 1e-6);
    EXPECT_FALSE(solid_at(15, 10, 0.1));
    EXPECT_TRUE(solid_at(15, 10, -0.1));
    smhole_data got{};
    ASSERT_EQ(KX_MODL_ask_smhole(f, &got), 0);
    EXPECT_EQ(got.through_face, plate_bottom);
    EXPECT_EQ(got.depth_type, 1);
}

// Along a line running (3, 0, -4): the hole's axis follows it, and the
// slanted cylinder takes pi r^2 T / cos, cos = 4 / 5.
TEST_F(SmForm, HoleAlongDirectionObjectPointsWhereGiven) {
    line_data l{{15, 10, 2}, {18, 10, -2}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&l, &line), 0);
    smhole_data h = hole();
    h.direction_type = 2;
    h.direction_object = line;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    EXPECT_NEAR(kPlate - volume(), 50 * kPi * 5 / 4, 1e-3);
    double p[3], d[3], r = 0;
    ASSERT_TRUE(cylinder(p, d, &r));
    const double s = d[0] > 0 ? 1 : -1;
    EXPECT_NEAR(s * d[0], 0.6, 1e-9);
    EXPECT_NEAR(s * d[2], -0.8, 1e-9);

    // Asked back: the vector, and the direction object it keeps; an edit
    // with the record as asked makes the same hole.
    smhole_data got{};
    ASSERT_EQ(KX_MODL_ask_smhole(f, &got), 0);
    EXPECT_EQ(got.direction_type, 2);
    EXPECT_NE(got.direction_object, NULL_TAG);
    EXPECT_NEAR(got.direction[0], 0.6, 1e-12);
    EXPECT_NEAR(got.direction[2], -0.8, 1e-12);
    ASSERT_EQ(KX_MODL_edit_smhole(f, &got), 0);
    EXPECT_NEAR(kPlate - volume(), 50 * kPi * 5 / 4, 1e-3);
}

TEST_F(SmForm, AskGivesBackEveryFieldAndAnEditMovesTheBodyAtOnce) {
    smhole_data h = hole();
    h.direction_type = 1;
    h.direction[2] = -2.5;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    smhole_data got{};
    ASSERT_EQ(KX_MODL_ask_smhole(f, &got), 0);
    EXPECT_STREQ(got.expression_1, "10");
    EXPECT_STREQ(got.expression_2, "0.0");  // unused by a hole through
    EXPECT_STREQ(got.expression_3, "0.0");
    EXPECT_STREQ(got.edge1_distance, "15");
    EXPECT_STREQ(got.edge2_distance, "10");
    EXPECT_EQ(got.edge1, left_);
    EXPECT_EQ(got.edge2, front_);
    EXPECT_EQ(got.placement_face, top_);
    EXPECT_EQ(got.through_face, NULL_TAG);
    EXPECT_EQ(got.depth_type, 2);
    EXPECT_EQ(got.direction_type, 1);
    EXPECT_EQ(got.direction_object, NULL_TAG);
    EXPECT_NEAR(got.direction[2], -1, 1e-12);

    // Diameter 12 and 20 from the left: the body follows without an update.
    text(got.expression_1, "12");
    text(got.edge1_distance, "20");
    ASSERT_EQ(KX_MODL_edit_smhole(f, &got), 0);
    EXPECT_NEAR(kPlate - volume(), 72 * kPi, 1e-6);
    double p[3], d[3], r = 0;
    ASSERT_TRUE(cylinder(p, d, &r));
    EXPECT_NEAR(p[0], 20, 1e-9);
    EXPECT_NEAR(p[1], 10, 1e-9);

    // The slot alike, its length direction included.
    smslot_data s = slot();
    s.length_direction_type = 1;
    s.length_direction[0] = 2;
    tag g = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smslot(&s, &g), 0);
    smslot_data sg{};
    ASSERT_EQ(KX_MODL_ask_smslot(g, &sg), 0);
    EXPECT_STREQ(sg.expression_2, "30");
    EXPECT_STREQ(sg.expression_3, "0.0");
    EXPECT_EQ(sg.length_direction_type, 1);
    EXPECT_NEAR(sg.length_direction[0], 1, 1e-12);
    EXPECT_EQ(sg.depth_type, 0);
    text(sg.expression_2, "20");
    const double before = volume();
    ASSERT_EQ(KX_MODL_edit_smslot(g, &sg), 0);
    EXPECT_NEAR(volume() - before, 2 * 8 * 10, 1e-3);
}

// Undo takes a form back; a host error after the host made the feature
// (its through face given, its update) rolls the creation back, and an
// edit's failing update its edit: the hole's frame leaves the error
// unacknowledged, the slot's acknowledges it.
TEST_F(SmForm, FailuresAfterTheHostChangedTheModelRollBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    smhole_data h = hole();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kPlate, 1e-9);

    h.depth_type = 1;
    h.through_face = bottom_;
    host::control::raise_on("SMHOLE_create_through", 670123, 1);
    EXPECT_EQ(KX_MODL_create_smhole(&h, &f), 670123);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate, 1e-9);
    EXPECT_TRUE(host::control::acknowledged_codes().empty());
    host::control::clear_scripts();

    smslot_data s = slot();
    tag g = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smslot(&s, &g), 0);
    const double made = volume();
    text(s.expression_1, "6");
    host::control::raise_on("UPDATE_do_update", 670124, 1);
    EXPECT_EQ(KX_MODL_edit_smslot(g, &s), 670124);
    host::control::clear_scripts();
    EXPECT_NEAR(volume(), made, 1e-9);
    smslot_data sg{};
    ASSERT_EQ(KX_MODL_ask_smslot(g, &sg), 0);
    EXPECT_STREQ(sg.expression_1, "8");
    const std::vector<int> acknowledged = host::control::acknowledged_codes();
    EXPECT_NE(std::find(acknowledged.begin(), acknowledged.end(), 670124), acknowledged.end());
}

// Every refusal of the conversion, in its order: the code, and the form
// never reaches the host's constructor; the model is as before.
TEST_F(SmForm, RefusalsComeBeforeAnyChange) {
    line_data l{{0, 0, 0}, {1, 0, 0}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&l, &line), 0);
    struct Case {
        const char* name;
        void (*change)(smhole_data&, const SmForm&);
        int code;
    } cases[] = {
        {"expression that does not read", [](smhole_data& h, const SmForm&) { text(h.expression_1, "10+"); },
         1050006},
        {"distance without its end",
         [](smhole_data& h, const SmForm&) { std::memset(h.edge2_distance, '7', sizeof h.edge2_distance); },
         1050006},
        {"depth 1 without through face", [](smhole_data& h, const SmForm&) { h.depth_type = 1; }, 875123},
        {"through face that is an edge",
         [](smhole_data& h, const SmForm& t) {
             h.depth_type = 1;
             h.through_face = t.left_;
         },
         875233},
        {"depth type 3, unread depth texts bad",
         [](smhole_data& h, const SmForm&) {
             h.depth_type = 3;
             text(h.expression_2, "(");
         },
         1900002},
        {"depth 0 with a bad tip angle",
         [](smhole_data& h, const SmForm&) {
             h.depth_type = 0;
             text(h.expression_2, "1");
             text(h.expression_3, "*");
         },
         1050006},
        {"direction type 5 before the entities",
         [](smhole_data& h, const SmForm&) {
             h.direction_type = 5;
             h.placement_face = NULL_TAG;
         },
         1900003},
        {"zero direction", [](smhole_data& h, const SmForm&) { h.direction_type = 1; }, 1900003},
        {"direction not finite",
         [](smhole_data& h, const SmForm&) {
             h.direction_type = 1;
             h.direction[2] = NAN;
         },
         1900003},
        {"no direction object", [](smhole_data& h, const SmForm&) { h.direction_type = 2; }, 875123},
        {"no placement face", [](smhole_data& h, const SmForm&) { h.placement_face = NULL_TAG; }, 875233},
        {"edge that is a face", [](smhole_data& h, const SmForm& t) { h.edge1 = t.bottom_; }, 875233},
        {"parallel edges", [](smhole_data& h, const SmForm& t) { h.edge1 = t.back_; }, 1900004},
        {"origin off the face", [](smhole_data& h, const SmForm&) { text(h.edge1_distance, "100.5"); },
         1900004},
        {"direction out of the plate",
         [](smhole_data& h, const SmForm&) {
             h.direction_type = 1;
             h.direction[2] = 1;
         },
         SMDF_ERR_DIRECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smhole_data h = hole();
        c.change(h, *this);
        host::control::clear_journal();
        tag f = 77;
        EXPECT_EQ(KX_MODL_create_smhole(&h, &f), c.code);
        EXPECT_EQ(f, NULL_TAG);
        EXPECT_EQ(host::control::call_count("SMHOLE_construct_simple_feature"), 0);
        EXPECT_NEAR(volume(), kPlate, 1e-9);
    }
    // The origin at the limit: 100 from the left lies on the plate's edge
    // (a notch); 100.5 (above) is off the face.
    smhole_data h = hole();
    text(h.edge1_distance, "100");
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    EXPECT_NEAR(kPlate - volume(), 25 * kPi, 1e-6);
}

TEST_F(SmForm, SlotRefusalsUseTheSlotsCodes) {
    struct Case {
        const char* name;
        void (*change)(smslot_data&);
        int code;
    } cases[] = {
        {"length that does not read", [](smslot_data& s) { text(s.expression_2, "3 0"); }, 1050006},
        {"depth 0 does not read expression 3", [](smslot_data& s) { text(s.expression_3, "("); }, 0},
        {"depth 2 reads expression 3",
         [](smslot_data& s) {
             s.depth_type = 2;
             text(s.expression_3, "(");
         },
         1050006},
        {"depth type 3", [](smslot_data& s) { s.depth_type = 3; }, 1935002},
        {"direction type 5", [](smslot_data& s) { s.direction_type = 5; }, 1935003},
        {"length direction type 5", [](smslot_data& s) { s.length_direction_type = 5; }, 1935003},
        {"length direction along the direction",
         [](smslot_data& s) {
             s.length_direction_type = 1;
             s.length_direction[2] = -4;
         },
         SMDF_ERR_LENGTH_DIRECTION},
        {"origin off the face", [](smslot_data& s) { text(s.edge2_distance, "-1"); }, 1935004},
        // The length at the limit: a slot must be longer than wide.
        {"length equal to the width", [](smslot_data& s) { text(s.expression_2, "8"); }, SMDF_ERR_BAD_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        smslot_data s = slot();
        c.change(s);
        tag f = 77;
        EXPECT_EQ(KX_MODL_create_smslot(&s, &f), c.code);
        if (c.code != 0) {
            EXPECT_EQ(f, NULL_TAG);
            EXPECT_NEAR(volume(), kPlate, 1e-9);
            EXPECT_EQ(host::control::call_count("SMSLOT_construct_simple_feature") == 0, c.code != SMDF_ERR_BAD_SIZE);
        }
    }
    // Slightly longer than wide is a slot.
    smslot_data s = slot();
    text(s.expression_2, "8.5");
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_smslot(&s, &f), 0);
    EXPECT_NEAR(kPlate - volume(), 2 * (0.5 * 8 + 16 * kPi), 1e-3);
}

TEST_F(SmForm, ArgumentsAndFeaturesAreChecked) {
    const smhole_data h = hole();
    const smslot_data s = slot();
    tag f = 77;
    EXPECT_EQ(KX_MODL_create_smhole(nullptr, &f), 1105004);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(KX_MODL_create_smhole(&h, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_create_smslot(nullptr, &f), 1105004);
    EXPECT_EQ(KX_MODL_create_smslot(&s, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_edit_smhole(block_, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_edit_smslot(block_, nullptr), 1105005);
    // The feature and its data come before a null record.
    EXPECT_EQ(KX_MODL_ask_smhole(block_, nullptr), 1900001);
    EXPECT_EQ(KX_MODL_ask_smslot(block_, nullptr), 1935001);
    EXPECT_EQ(KX_MODL_edit_smhole(NULL_TAG, nullptr), 875253);
    EXPECT_EQ(KX_MODL_ask_smslot(NULL_TAG, nullptr), 875253);
    smhole_data hg{};
    smslot_data sg{};
    EXPECT_EQ(KX_MODL_ask_smhole(NULL_TAG, &hg), 875253);
    EXPECT_EQ(KX_MODL_edit_smslot(NULL_TAG, &s), 875253);
    EXPECT_EQ(KX_MODL_ask_smhole(block_, &hg), 1900001);
    EXPECT_EQ(KX_MODL_ask_smslot(block_, &sg), 1935001);
    // A hole is no slot.
    tag hole_feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &hole_feature), 0);
    EXPECT_EQ(KX_MODL_ask_smslot(hole_feature, &sg), 1935001);
    EXPECT_EQ(KX_MODL_edit_smslot(hole_feature, &s), SMDF_ERR_NOT_A_FORM);
    EXPECT_EQ(KX_MODL_ask_smhole(hole_feature, nullptr), 1105005);
    KX_terminate();
    EXPECT_EQ(KX_MODL_create_smhole(&h, &f), 1105000);
    EXPECT_EQ(KX_MODL_ask_smslot(hole_feature, &sg), 1105000);
}

}  // namespace

namespace {

// Saved and read back, a hole answers as made.
TEST_F(SmForm, SavedAndReadBackAHoleAnswersAsMade) {
    const smhole_data h = hole();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smhole(&h, &f), 0);
    const auto map = reopen_part(part_, [] { kxtest::fresh_process(); });
    for (const std::string& line : host::control::log_lines()) ADD_FAILURE() << line;
    const tag g = map.at(f);
    body_ = FREC_ask_body(g);
    smhole_data got{};
    ASSERT_EQ(KX_MODL_ask_smhole(g, &got), 0);
    EXPECT_STREQ(got.expression_1, "10");
    EXPECT_STREQ(got.edge1_distance, "15");
    EXPECT_EQ(got.edge1, map.at(left_));
    EXPECT_EQ(got.placement_face, map.at(top_));
    EXPECT_EQ(got.edge2, map.at(front_));
    EXPECT_EQ(got.depth_type, 2);
    EXPECT_NEAR(kPlate - volume(), 50 * kPi, 1e-6);
    // The part read back updates, and an edit moves the hole made again
    // on it: diameter 12, pi 36 2 cut from the 2 thick plate.
    ASSERT_EQ(KX_MODL_update(), 0);
    std::strcpy(got.expression_1, "12");
    ASSERT_EQ(KX_MODL_edit_smhole(g, &got), 0);
    EXPECT_NEAR(kPlate - volume(), 72 * kPi, 1e-6);
    ASSERT_EQ(KX_MODL_ask_smhole(g, &got), 0);
    EXPECT_EQ(got.edge1, map.at(left_));
    EXPECT_EQ(got.placement_face, map.at(top_));
}

}  // namespace

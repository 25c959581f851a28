// Quilts laid onto the tops of three blocks side by side (0 to 40, 40 to 70
// and 70 to 100 along X, 50 wide, their tops at z = 120): from a driver
// spanned by strings at z = 130 or from a B-surface there, along -Z or
// along the driver's normals; the checks in their order, the host's codes
// as the interface answers them, the asks, edits and the update.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/quilt/quilt.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "kx_modl_quilt.h"
#include "tests/libkxapi/modl/body_build_fixture.h"

namespace {

using body_build_test::BodyBuild;

// The records the tests hand over hold pointers into this fixture's members, not copies. A text or
// tag written here after type1() has run is still what the call reads through the record.
class Quilt : public BodyBuild {
public:
    // Public so that the case table's lambdas, which capture nothing, can reach it through the
    // Quilt& they are given.
    tag new_line(std::array<double, 6> ends) { return line(ends); }
    tag block_body() const { return body_; }
    // Takes whichever edge the kernel lists first, since only its class matters to the test. The
    // kernel's array is given back with SM_free once the edge's tag has been looked up.
    tag an_edge() const {
        int n = 0;
        int* edges = nullptr;
        KI_idcoen_sm(host::kernel::entity_of(body_), ZQ_CLASS_EDGE, &edges, &n);
        tag edge = NULL_TAG;
        pxlook_(&edges[0], &edge);
        SM_free(edges);
        return edge;
    }

    // In ascending X. Records point at its data, so it must not grow after type1(), while
    // overwriting an element does reach the record.
    std::vector<tag> tops_;
    std::vector<tag> first_lines_, second_lines_;
    // Shared by both string lists: one line per string, two strings a list.
    int per_[2] = {1, 1}, dir_[2] = {1, 1};
    string_list first_{}, second_{};
    // Expression texts, not numbers. The cases below use [1] as the angle, [2] as the step and [3]
    // as the reach of the projection.
    char tolerances_[4][64] = {"0.01", "5", "10", "50"};
    char extra_[64] = "0";
    // Runs again on the same object when a case loop calls TearDown and SetUp, so it must restore
    // everything a case may have spoiled and cannot rely on the member initializers.
    void SetUp() override {
        BodyBuild::SetUp();
        tops_.clear();
        const char* tolerances[4] = {"0.01", "5", "10", "50"};
        for (int i = 0; i < 4; ++i) std::strcpy(tolerances_[i], tolerances[i]);
        std::strcpy(extra_, "0");
        // Borders of the blocks: block i spans xs[i] to xs[i + 1], which gives lengths of 40, 30
        // and 30. Each stands on z = 100 and is 20 high, hence the tops at 120.
        const double xs[4] = {0, 40, 70, 100};
        for (int i = 0; i < 3; ++i) {
            const std::string length = std::to_string(xs[i + 1] - xs[i]);
            const char* sizes[3] = {length.c_str(), "50", "20"};
            const double origin[3] = {xs[i], 0, 100};
            unsigned int block = 0;
            ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block), 0);
            tops_.push_back(top_of(FREC_ask_body(block)));
        }
        // The two lists must meet at the corners: the first runs along X at y = 0 and 50, the
        // second along Y at x = 0 and 100, and each end of one is an end of the other.
        first_lines_ = {line({0, 0, 130, 100, 0, 130}), line({0, 50, 130, 100, 50, 130})};
        second_lines_ = {line({0, 0, 130, 0, 50, 130}), line({100, 0, 130, 100, 50, 130})};
        // Set after the line vectors are filled, because data() may change with the assignment.
        // This also brings back the count of 2 after a case has lowered it.
        first_ = {2, per_, dir_, first_lines_.data()};
        second_ = {2, per_, dir_, second_lines_.data()};
    }
    // Finds the top by its box: low and high z must both lie within 0.1 of 120. The sides start at
    // z = 100 and the bottom stays there, so neither passes. Without a match the result is
    // NULL_TAG.
    static tag top_of(tag body) {
        int n = 0;
        int* faces = nullptr;
        KI_idcoen_sm(host::kernel::entity_of(body), ZQ_CLASS_FACE, &faces, &n);
        tag top = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            double box[6];
            ZQ_TOPOL_find_box(faces[i], box);
            if (box[2] > 119.9 && box[5] < 120.1) pxlook_(&faces[i], &top);
        }
        SM_free(faces);
        return top;
    }
    // Builds an unspoiled type 1 record. Value initialization leaves sub_option at 0 and the
    // vector's x and y at 0, so the direction is -Z and vector[2] alone decides whether it points
    // down, up or nowhere.
    quilt_type1_data type1() {
        quilt_type1_data r{};
        r.num_targets = static_cast<int>(tops_.size());
        r.targets = tops_.data();
        for (int i = 0; i < 4; ++i) r.tolerance_expressions[i] = tolerances_[i];
        r.vector[2] = -1;
        r.first_strings = &first_;
        r.second_strings = &second_;
        return r;
    }
    // A B-surface sheet over the blocks at z = 130; its face.
    static tag driver_face() {
        // Four corner points, x running first, of a flat 100 x 50 rectangle 10 above the tops.
        const double poles[12] = {0, 0, 130, 100, 0, 130, 0, 50, 130, 100, 50, 130};
        int body = 0;
        ZQ_BODY_bsurface(2, 2, poles, 1, 1, &body);
        int n = 0;
        int* faces = nullptr;
        KI_idcoen_sm(body, ZQ_CLASS_FACE, &faces, &n);
        tag face = NULL_TAG;
        pxlook_(&faces[0], &face);
        SM_free(faces);
        return face;
    }
    static double area_of(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_AREA];
    }
    // Gives the highest z of the box, which is the sheet's height only where the sheet is flat;
    // the tests check the area beside it.
    static double z_of(tag body) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(body), box);
        return box[5];
    }
};

TEST_F(Quilt, OneSheetLiesOnTheTopsOfTheThreeBlocks) {
    // A copy, because the record points at tops_ itself and a write through it would otherwise go
    // unnoticed.
    const std::vector<tag> given = tops_;
    quilt_type1_data r = type1();
    quilt_data q{&r};
    tag feature = NULL_TAG, sheet = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_quilt(1, &q, &feature, &sheet), 0);
    ASSERT_NE(sheet, NULL_TAG);
    // (40 + 30 + 30) x 50: the sheet runs across the borders between the blocks without a gap.
    EXPECT_NEAR(area_of(sheet), 5000.0, 0.01);
    EXPECT_NEAR(z_of(sheet), 120.0, 1e-6);
    EXPECT_EQ(FREC_ask_body(feature), sheet);
    // The caller's targets keep their tags.
    EXPECT_EQ(tops_, given);

    int type = 0;
    ASSERT_EQ(KX_MODL_ask_quilt_type(feature, &type), 0);
    EXPECT_EQ(type, 1);
    quilt_data back{};
    ASSERT_EQ(KX_MODL_ask_quilt(feature, &type, &back), 0);
    ASSERT_EQ(type, 1);
    // The record comes back untyped, so the cast holds only because the type was asserted to be 1
    // first. What b points to must not be read after KX_MODL_free_quilt.
    const auto* b = static_cast<quilt_type1_data*>(back.record);
    EXPECT_EQ(b->num_targets, 3);
    EXPECT_EQ(std::vector<tag>(b->targets, b->targets + 3), given);
    EXPECT_STREQ(b->tolerance_expressions[2], "10");
    EXPECT_EQ(b->vector[2], -1);
    ASSERT_NE(b->first_strings, nullptr);
    EXPECT_EQ(b->first_strings->count, 2);
    EXPECT_EQ(b->second_strings->objects[1], second_lines_[1]);
    EXPECT_EQ(KX_MODL_free_quilt(1, &back), 0);
    EXPECT_EQ(back.record, nullptr);
}

TEST_F(Quilt, ADriverSurfaceAlongItsNormalsLaysTheQuiltTheExtraDistanceOff) {
    quilt_type4_data r{};
    r.num_targets = 3;
    r.targets = tops_.data();
    for (int i = 0; i < 4; ++i) r.tolerance_expressions[i] = tolerances_[i];
    std::strcpy(extra_, "0.75");
    r.extra_expression = extra_;
    r.driver_surface = driver_face();
    r.sub_option = 2;
    quilt_data q{&r};
    tag feature = NULL_TAG, sheet = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_quilt(4, &q, &feature, &sheet), 0);
    // The tops at 120 plus the extra 0.75, on the side facing the driver.
    EXPECT_NEAR(z_of(sheet), 120.75, 1e-6);
    // Degree 2 with the points as poles: the same rectangle, within the
    // measure's accuracy.
    EXPECT_NEAR(area_of(sheet), 5000.0, 1.0);
    // 1.5 off at the next update.
    std::strcpy(extra_, "1.5");
    // The same q serves again: its record still points at extra_, so the new text goes along
    // without being set anew.
    EXPECT_EQ(KX_MODL_edit_quilt(4, &q, feature), 0);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(z_of(FREC_ask_body(feature)), 121.5, 1e-6);
    int type = 0;
    EXPECT_EQ(KX_MODL_ask_quilt_type(feature, &type), 0);
    EXPECT_EQ(type, 4);
    // A type outside 1 to 4 is read as type 5: the driver laid again.
    quilt_type5_data five{};
    // No targets are given, so the sheet stays at the driver's z = 130 instead of coming down to
    // 120.
    five.driver_surface = r.driver_surface;
    for (int i = 0; i < 4; ++i) five.tolerance_expressions[i] = tolerances_[i];
    quilt_data q5{&five};
    ASSERT_EQ(KX_MODL_create_quilt(9, &q5, &feature, &sheet), 0);
    EXPECT_NEAR(z_of(sheet), 130.0, 1e-6);
    EXPECT_EQ(KX_MODL_ask_quilt_type(feature, &type), 0);
    EXPECT_EQ(type, 5);
}

TEST_F(Quilt, TheRecordsChecksRefuseInTheirOrderAndLeaveTheModel) {
    const int before = features();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas get the record and the fixture as arguments.
        // They run after type1() and spoil either the record itself or the buffers it points to.
        void (*spoil)(quilt_type1_data&, Quilt&);
        int code;
    };
    // Each case spoils one thing in a good record. The reach of 9.5 falls short because the driver
    // at 130 is 10 above the tops; the moved string stands at x = 90 while the first strings end
    // at x = 100. A body as target gets the record's own code, an edge a different one.
    const Case cases[] = {
        {"sub option 4", [](quilt_type1_data& r, Quilt&) { r.sub_option = 4; }, 1105005},
        {"sub option -1", [](quilt_type1_data& r, Quilt&) { r.sub_option = -1; }, 1105005},
        {"one string", [](quilt_type1_data&, Quilt& t) { t.first_.count = 1; }, 1105005},
        {"no strings", [](quilt_type1_data& r, Quilt&) { r.second_strings = nullptr; }, 1105005},
        {"a zero vector", [](quilt_type1_data& r, Quilt&) { r.vector[2] = 1e-11; }, 1105005},
        {"no targets", [](quilt_type1_data& r, Quilt&) { r.num_targets = 0; }, 1105005},
        {"a target of none", [](quilt_type1_data& r, Quilt& t) { t.tops_[1] = NULL_TAG; }, 1105005},
        {"a text that does not evaluate", [](quilt_type1_data&, Quilt& t) { std::strcpy(t.tolerances_[1], "5+"); }, 1105005},
        {"an angle of 90", [](quilt_type1_data&, Quilt& t) { std::strcpy(t.tolerances_[1], "90"); }, 875036},
        {"a step of 0", [](quilt_type1_data&, Quilt& t) { std::strcpy(t.tolerances_[2], "0"); }, 875036},
        // The host's refusals, mapped.
        {"upwards: every ray misses", [](quilt_type1_data& r, Quilt&) { r.vector[2] = 1; }, 875047},
        {"a reach short of the tops", [](quilt_type1_data&, Quilt& t) { std::strcpy(t.tolerances_[3], "9.5"); }, 875047},
        {"a string off the corners",
         [](quilt_type1_data&, Quilt& t) { t.second_lines_[1] = t.new_line({90, 0, 130, 90, 50, 130}); }, 875124},
        {"a target that is a body", [](quilt_type1_data&, Quilt& t) { t.tops_[2] = t.block_body(); }, 1105005},
        {"a target that is an edge", [](quilt_type1_data&, Quilt& t) { t.tops_[2] = t.an_edge(); }, 875128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model and restored buffers for each case, or the text "5+" of one would fail the
        // next as well. This must come before type1(), which takes the array pointers and the
        // number of tops.
        TearDown();
        SetUp();
        quilt_type1_data r = type1();
        c.spoil(r, *this);
        quilt_data q{&r};
        tag feature = NULL_TAG, sheet = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_quilt(1, &q, &feature, &sheet), c.code);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
    }
    // The upward vector is good again, one step short of the refusal.
    TearDown();
    SetUp();
    quilt_type1_data r = type1();
    // Just inside both limits: 10.5 covers the drop of 10, and 89 stays below the refused 90. Both
    // texts are set after type1() and are read through its pointers.
    std::strcpy(tolerances_[3], "10.5");
    std::strcpy(tolerances_[1], "89");
    quilt_data q{&r};
    tag feature = NULL_TAG, sheet = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_quilt(1, &q, &feature, &sheet), 0);
}

TEST_F(Quilt, AsksOfAFeatureThatIsNoQuiltAndNoActivePart) {
    int type = 7;
    quilt_data back{};
    // The asks answer 1105004 for a feature of another kind, while the edit further down answers
    // 1105006.
    EXPECT_EQ(KX_MODL_ask_quilt(block_feature(), &type, &back), 1105004);
    EXPECT_EQ(back.record, nullptr);
    EXPECT_EQ(KX_MODL_ask_quilt_type(block_feature(), &type), 1105004);
    quilt_type1_data r = type1();
    quilt_data q{&r};
    EXPECT_EQ(KX_MODL_edit_quilt(1, &q, block_feature()), 1105006);
    // No part is made after this, so the create answers 1105012 although the record still carries
    // tags from before.
    fresh();
    ASSERT_EQ(KX_initialize(), 0);
    tag feature = NULL_TAG, sheet = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_quilt(1, &q, &feature, &sheet), 1105012);
}

}  // namespace

// A network of three strings each way: the middle strings are two lines
// each, rising from z = 130 at the outer strings to meet at (35, 20, 140).
// The quilt lies on the tops as before; the driver is the network's (its
// peak 20 above the tops: a reach of 19.9 misses there, 20.1 does not).
TEST_F(Quilt, ANetworkOfThreeStringsEachWayDrivesTheQuilt) {
    struct Case {
        const char* what;
        const char* reach;
        // The two halves of the second list's middle string, at x = 35. The first list's middle
        // string peaks at z = 140 in every case, so a peak of 142 here leaves the two 2 apart.
        std::array<double, 6> second_middle_low, second_middle_high;
        bool second_out_of_order;
        int code;
    };
    // The last two cases have a reach of 30, well over the 20 from peak to tops, so that only the
    // strings can be the cause of the refusal.
    const Case cases[] = {
        {"the network", "20.1", {35, 0, 130, 35, 20, 140}, {35, 20, 140, 35, 50, 130}, false, 0},
        {"short of its peak", "19.9", {35, 0, 130, 35, 20, 140}, {35, 20, 140, 35, 50, 130}, false, 875047},
        {"middle strings that pass 2 apart", "30", {35, 0, 130, 35, 20, 142}, {35, 20, 142, 35, 50, 130}, false,
         875124},
        {"the second list out of order", "30", {35, 0, 130, 35, 20, 140}, {35, 20, 140, 35, 50, 130}, true, 875124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::strcpy(tolerances_[3], c.reach);
        // A step of 4: 27 x 15 grid points, the middle ones on the peak.
        std::strcpy(tolerances_[2], "4");
        std::vector<tag> first = {first_lines_[0], new_line({0, 20, 130, 35, 20, 140}),
                                  new_line({35, 20, 140, 100, 20, 130}), first_lines_[1]};
        std::vector<tag> second = {second_lines_[0], new_line(c.second_middle_low), new_line(c.second_middle_high),
                                   second_lines_[1]};
        int per_first[3] = {1, 2, 1}, per_second[3] = {1, 2, 1}, dir[3] = {1, 1, 1};
        if (c.second_out_of_order) {
            // The outer x = 100 string second, the middle one last.
            second = {second_lines_[0], second_lines_[1], second[1], second[2]};
            // The counts must move with the lines: {1, 1, 2} keeps the two halves at x = 35
            // together as the third string, so only the order is wrong.
            per_second[1] = 1;
            per_second[2] = 2;
        }
        // Built only after any reordering, since assigning to second may move its data.
        string_list l1{3, per_first, dir, first.data()}, l2{3, per_second, dir, second.data()};
        quilt_type1_data r = type1();
        r.first_strings = &l1;
        r.second_strings = &l2;
        quilt_data q{&r};
        tag feature = NULL_TAG, sheet = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_quilt(1, &q, &feature, &sheet), c.code);
        if (c.code != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            continue;
        }
        // The driver is peaked but the sheet is not: laid along -Z onto flat tops, it keeps the
        // plain 100 x 50.
        EXPECT_NEAR(area_of(sheet), 5000.0, 0.01);
        EXPECT_NEAR(z_of(sheet), 120.0, 1e-6);
        quilt_data back{};
        int type = 0;
        ASSERT_EQ(KX_MODL_ask_quilt(feature, &type, &back), 0);
        const auto* b = static_cast<quilt_type1_data*>(back.record);
        ASSERT_EQ(b->first_strings->count, 3);
        EXPECT_EQ(b->first_strings->per_string[1], 2);
        // Objects come back as the flat list they were given in: index 2 is the upper half of the
        // middle string, after the outer line and the lower half.
        EXPECT_EQ(b->second_strings->objects[2], second[2]);
        EXPECT_EQ(KX_MODL_free_quilt(1, &back), 0);
    }
}

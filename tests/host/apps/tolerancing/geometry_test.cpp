// Sizes, wall distances and depths of tolerance features measured by the
// solid kernel on the holed block, with blind holes drilled from its top,
// a shaft, and a pocket and a step cut into a block of their own.
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/modeling/form/form_features.h"
#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "tests/host/apps/tolerancing/holed_block.h"

// Named: the folder's tests are compiled as one unit.
namespace tolerance_geometry_test {

namespace ht = host::tolerancing;
using Faces = std::vector<unsigned int>;

// The block of HoledBlockTest with two simple holes drilled down from its
// top face at y = 25: a blind hole of diameter 10 and depth 15 with a flat
// floor at x = 20 (its floor 5 above the bottom face), and one of diameter
// 8 and depth 11 ending in a drill tip of 118 degrees at x = 80 (the tip
// reaches 4 / tan(59 degrees) below its shoulder).
class GeometryTest : public HoledBlockTest {
protected:
    void SetUp() override {
        HoledBlockTest::SetUp();
        blind_hole_ = simple_hole(20, "10", "15", "0");
        tipped_hole_ = simple_hole(80, "8", "11", "118");
        blind_ = cylinder_at(20, 5);
        floor_ = planar_face({0, 0, 1}, 5);
        tipped_ = cylinder_at(80, 4);
        ASSERT_NE(blind_, 0u);
        ASSERT_NE(floor_, 0u);
        ASSERT_NE(tipped_, 0u);
    }

    unsigned int simple_hole(double x, const char* diameter, const char* depth, const char* tip) const {
        const std::string ax = std::to_string(x);
        const char* at[] = {ax.c_str(), "25", "20"};
        const char* down[] = {"0", "0", "-1"};
        const char* parms[] = {diameter, depth, tip};
        int status = -1;
        FORMF_create_simple_hole(at, down, parms, top_, 0, &status);
        EXPECT_EQ(status, 0);
        return FORMF_ask_created_frec();
    }

    // The cylindrical face of a body of the radius whose axis runs through
    // (x, 25).
    static unsigned int cylinder_of(int body, double x, double radius) {
        for (int f : host::kernel::faces_of(body)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_CYLINDER && std::abs(r - radius) < 1e-9 && std::abs(p[0] - x) < 1e-9 &&
                std::abs(p[1] - 25) < 1e-9)
                return host::kernel::object_of(f);
        }
        return 0;
    }
    unsigned int cylinder_at(double x, double radius) const { return cylinder_of(body_, x, radius); }

    // The planar face of a body with the outward normal at `offset` along
    // it (its axis).
    static unsigned int plane_of(int body, int axis, double sign, double offset) {
        for (int f : host::kernel::faces_of(body)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_PLANE && d[axis] * sense * sign > 0.999 && std::abs(p[axis] - offset) < 1e-9)
                return host::kernel::object_of(f);
        }
        return 0;
    }

    // A tolerance feature of the faces, each in its wall (wall one when
    // no walls are given).
    unsigned int tolerance_feature(Faces faces, std::vector<int> walls = {}) const {
        TOL_FEAT_data_t data{};
        data.description.settings[0] = 2;
        data.faces.num_faces = int(faces.size());
        data.faces.faces = faces.data();
        data.faces.ref_ids = walls.empty() ? nullptr : walls.data();
        return TOL_FEAT_create_feature(part_, &data);
    }

    // The expression of the feature's parameter.
    static unsigned int parameter(unsigned int feature, const char* name) {
        const unsigned int e = FREC_ask_parm_exp(feature, name);
        EXPECT_NE(e, 0u) << name;
        return e;
    }
    // The through hole's feature: the cylinder of diameter 20.
    unsigned int through_hole() const {
        int n = 0;
        unsigned int* all = nullptr;
        FREC_ask_features_of_part(part_, &n, &all);
        unsigned int found = 0;
        for (int i = 0; i < n && found == 0; ++i) {
            const unsigned int e = FREC_ask_parm_exp(all[i], "Diameter");
            if (e != 0 && host::expr::value(e) == 20) found = all[i];
        }
        SM_free(all);
        return found;
    }

    static double size_of(unsigned int feature) {
        double size = -1;
        TOL_FEAT_ask_feature_size(feature, &size);
        return size;
    }
    static double depth_of(unsigned int feature) {
        double depth = -1;
        TOL_FEAT_ask_feature_depth(feature, &depth);
        return depth;
    }

    unsigned int blind_hole_ = 0, tipped_hole_ = 0;
    unsigned int blind_ = 0, floor_ = 0, tipped_ = 0;
};

// ---- sizes -----------------------------------------------------------------

TEST_F(GeometryTest, TheThroughHolesSizeFollowsAnEditOfItsDiameter) {
    const unsigned int hole = tolerance_feature({hole_});
    const unsigned int blind = tolerance_feature({blind_});
    EXPECT_NEAR(size_of(hole), 20, 1e-9);
    EXPECT_NEAR(size_of(blind), 10, 1e-9);

    const unsigned int cylinder = through_hole();
    ASSERT_NE(cylinder, 0u);
    ASSERT_EQ(EXP_edit_exp(part_, parameter(cylinder, "Diameter"), "24"), 0);
    ASSERT_EQ(update(), 0);
    ASSERT_TRUE(host::objects::is_alive(hole_));
    EXPECT_NEAR(size_of(hole), 24, 1e-9);
    EXPECT_NEAR(size_of(blind), 10, 1e-9);
}

TEST_F(GeometryTest, FacesInTwoWallsMeasureTheNearestDistanceBetweenTheWalls) {
    // A block of its own to the right of the holed block: its left face at
    // x = 130, 30 from the holed block's right face and 130 from its left.
    const int other = body_of(feature("BLOCK", {"10", "10", "10"}, {130, 0, 0}));
    const unsigned int far_left = plane_of(other, 0, -1, 130);
    ASSERT_NE(far_left, 0u);
    constexpr int kOne = TOL_FEAT_WALL_ONE, kTwo = TOL_FEAT_WALL_TWO;
    struct Case {
        const char* what;
        Faces faces;
        std::vector<int> walls;
        double size;
    };
    const std::vector<Case> cases = {
        {"top and bottom", {top_, bottom_}, {kOne, kTwo}, 20},
        {"left and right", {left_, right_}, {kTwo, kOne}, 100},
        {"the nearer of two faces", {left_, far_left, right_}, {kOne, kTwo, kOne}, 30},
        {"walls that meet", {top_, left_}, {kOne, kTwo}, 0},
        {"a floor and the top", {floor_, top_}, {kOne, kTwo}, 15},
        {"one wall: as a feature of size", {left_, right_}, {kOne, kOne}, 100},
    };
    for (const Case& c : cases) {
        const unsigned int f = tolerance_feature(c.faces, c.walls);
        ASSERT_NE(f, 0u) << c.what;
        EXPECT_NEAR(size_of(f), c.size, 1e-6) << c.what;
    }

    // Walls follow the model: the block made longer.
    const unsigned int walls = tolerance_feature({left_, right_}, {kOne, kTwo});
    ASSERT_EQ(set("len", "117.5"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(size_of(walls), 117.5, 1e-6);
}

TEST_F(GeometryTest, ASizeThatCannotBeMeasuredIsRefused) {
    const unsigned int top = tolerance_feature({top_});
    const unsigned int top_in_wall_two = tolerance_feature({top_}, {TOL_FEAT_WALL_TWO});
    EXPECT_EQ(raised([&] { size_of(top); }), TOL_ERR_CANNOT_COMPUTE_SIZE);
    EXPECT_EQ(raised([&] { size_of(top_in_wall_two); }), TOL_ERR_CANNOT_COMPUTE_SIZE);
    EXPECT_EQ(raised([&] { size_of(top_); }), HOST_ERR_WRONG_CLASS);
}

// ---- depths ----------------------------------------------------------------

TEST_F(GeometryTest, HoleDepthsRunFromTheEntryToTheBottom) {
    const unsigned int hole = tolerance_feature({hole_});
    struct Case {
        const char* what;
        Faces faces;
        double depth;  // < 0: none
    };
    const std::vector<Case> cases = {
        {"blind hole by its wall", {blind_}, 15},
        {"blind hole and its floor", {blind_, floor_}, 15},
        {"floor given first", {floor_, blind_}, 15},
        {"tipped hole to its shoulder", {tipped_}, 11},
        {"through hole", {hole_}, -1},
        {"through hole and its entry face", {hole_, top_}, -1},
        {"through hole and its exit face", {hole_, bottom_}, -1},
        {"cylinders on two axes", {blind_, tipped_}, -1},
        {"a plane along the axis", {blind_, left_}, -1},
    };
    for (const Case& c : cases) {
        const auto depth = ht::depth_of_faces(c.faces);
        if (c.depth < 0) {
            EXPECT_FALSE(depth.has_value()) << c.what;
        } else {
            ASSERT_TRUE(depth.has_value()) << c.what;
            EXPECT_NEAR(*depth, c.depth, 1e-6) << c.what;
        }
    }

    const unsigned int blind = tolerance_feature({blind_});
    const unsigned int with_floor = tolerance_feature({blind_, floor_});
    EXPECT_NEAR(depth_of(blind), 15, 1e-6);
    EXPECT_NEAR(depth_of(with_floor), 15, 1e-6);
    double depth = -1;
    std::string text;
    const int id = host::arm_library_frame();
    try {
        TOL_FEAT_ask_feature_depth(hole, &depth);
        ERROR_cancel_handler(id);
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.code(), TOL_ERR_CANNOT_COMPUTE_DEPTH);
        text = e.text();
    }
    EXPECT_NE(text.find("Can't compute depth!"), std::string::npos) << text;
    EXPECT_STREQ(ERROR_decode(TOL_ERR_CANNOT_COMPUTE_DEPTH), "Can't compute depth!");
    EXPECT_EQ(depth, -1);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_feature_depth(blind, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { depth_of(blind_); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(GeometryTest, HoleDepthsFollowAnEditOfTheirDepth) {
    const unsigned int blind = tolerance_feature({blind_});
    const unsigned int with_floor = tolerance_feature({blind_, floor_});
    const unsigned int tipped = tolerance_feature({tipped_});
    ASSERT_EQ(EXP_edit_exp(part_, parameter(blind_hole_, "Depth"), "12"), 0);
    ASSERT_EQ(EXP_edit_exp(part_, parameter(tipped_hole_, "Depth"), "7.5"), 0);
    ASSERT_EQ(update(), 0);
    ASSERT_TRUE(host::objects::is_alive(blind_));
    EXPECT_NEAR(depth_of(blind), 12, 1e-6);
    EXPECT_NEAR(depth_of(tipped), 7.5, 1e-6);
    ASSERT_TRUE(host::objects::is_alive(floor_));
    EXPECT_NEAR(depth_of(with_floor), 12, 1e-6);
}

TEST_F(GeometryTest, ACounterboresDepthIsItsOwnNotTheThroughHoles) {
    // A counterbore of diameter 30 from z = 15 over the through hole: its
    // shoulder 5 below the top, the hole running on through it.
    feature("CYLINDER", {"30", "6"}, {50, 25, 15, 0, 0, 1}, {}, host::kernel::object_of(body_), FEAT_SIGN_SUBTRACT);
    const unsigned int bore = cylinder_at(50, 15), hole = cylinder_at(50, 10);
    const unsigned int shoulder = planar_face({0, 0, 1}, 15);
    ASSERT_NE(bore, 0u);
    ASSERT_NE(hole, 0u);
    ASSERT_NE(shoulder, 0u);
    struct Case {
        const char* what;
        Faces faces;
        double depth;  // < 0: none
    };
    const std::vector<Case> cases = {
        {"the bore alone", {bore}, 5},
        {"the bore and its shoulder", {bore, shoulder}, 5},
        {"both and the shoulder given", {hole, bore, shoulder}, 5},
        {"the hole below the shoulder", {hole}, -1},
        {"both cylinders: the hole runs on", {hole, bore}, -1},
    };
    for (const Case& c : cases) {
        const auto depth = ht::depth_of_faces(c.faces);
        if (c.depth < 0) {
            EXPECT_FALSE(depth.has_value()) << c.what;
        } else {
            ASSERT_TRUE(depth.has_value()) << c.what;
            EXPECT_NEAR(*depth, c.depth, 1e-6) << c.what;
        }
    }
}

TEST_F(GeometryTest, ACountersinkIsNoDrillTip) {
    // A countersink over the through hole: a cone widening from the hole's
    // radius at z = 15 to 15 at the top face (cut by a cone from diameter
    // 16 at z = 13 to 32 at z = 21).
    feature("CONE", {"16", "32", "8"}, {50, 25, 13, 0, 0, 1}, {}, host::kernel::object_of(body_), FEAT_SIGN_SUBTRACT);
    const unsigned int hole = cylinder_at(50, 10);
    ASSERT_NE(hole, 0u);
    EXPECT_FALSE(ht::depth_of_faces({hole}).has_value());
    EXPECT_FALSE(ht::has_depth({hole}));
    EXPECT_NEAR(ht::depth_of_faces({tipped_}).value_or(-1), 11, 1e-6);
}

TEST_F(GeometryTest, AShaftIsNoHole) {
    // A boss of diameter 12 and height 9 standing on the top face.
    feature("CYLINDER", {"12", "9"}, {32, 25, 20, 0, 0, 1}, {}, host::kernel::object_of(body_), FEAT_SIGN_UNITE);
    const unsigned int shaft = cylinder_at(32, 6);
    const unsigned int shaft_top = planar_face({0, 0, 1}, 29);
    ASSERT_NE(shaft, 0u);
    ASSERT_NE(shaft_top, 0u);
    EXPECT_FALSE(ht::faces_its_axis(shaft));
    EXPECT_TRUE(ht::faces_its_axis(blind_));
    EXPECT_TRUE(ht::faces_its_axis(hole_));
    EXPECT_FALSE(ht::faces_its_axis(top_));
    EXPECT_FALSE(ht::depth_of_faces({shaft}).has_value());
    EXPECT_FALSE(ht::depth_of_faces({shaft, shaft_top}).has_value());
    EXPECT_FALSE(ht::has_depth({shaft}));
    EXPECT_EQ(raised([&] { depth_of(tolerance_feature({shaft})); }), TOL_ERR_CANNOT_COMPUTE_DEPTH);
}

TEST_F(GeometryTest, PlanarDepthsOfAPocketAndAStep) {
    // A block of its own, 40 x 30 x 20 at x = 200: a pocket 20 x 10 cut from
    // z = 14 up past its top (6 deep, its tool 8 high), and a step 5 wide
    // and 7 down along its far end.
    const unsigned int block = feature("BLOCK", {"40", "30", "20"}, {200, 0, 0});
    const unsigned int body = FREC_ask_body(block);
    feature("BLOCK", {"20", "10", "8"}, {210, 10, 14}, {}, body, FEAT_SIGN_SUBTRACT);
    feature("BLOCK", {"5", "30", "9"}, {235, 0, 13}, {}, body, FEAT_SIGN_SUBTRACT);
    const int b = host::kernel::entity_of(body);
    const unsigned int pocket_floor = plane_of(b, 2, 1, 14);
    const unsigned int west = plane_of(b, 0, 1, 210), east = plane_of(b, 0, -1, 230);
    const unsigned int south = plane_of(b, 1, 1, 10), north = plane_of(b, 1, -1, 20);
    const unsigned int top = plane_of(b, 2, 1, 20), level = plane_of(b, 2, 1, 13);
    const unsigned int riser = plane_of(b, 0, 1, 235), end = plane_of(b, 0, -1, 200);
    for (unsigned int f : {pocket_floor, west, east, south, north, top, level, riser, end}) ASSERT_NE(f, 0u);
    struct Case {
        const char* what;
        Faces faces;
        double depth;  // < 0: none
    };
    const std::vector<Case> cases = {
        {"pocket floor and walls", {pocket_floor, west, east, south, north}, 6},
        {"walls first", {north, west, pocket_floor, east, south}, 6},
        {"floor and two facing walls", {pocket_floor, west, east}, 6},
        {"the step's two levels", {top, level}, 7},
        {"a level and its riser: no one floor", {level, riser}, -1},
        {"three levels", {top, level, pocket_floor}, -1},
        {"a floor alone", {pocket_floor}, -1},
        {"two walls", {west, east}, -1},
        {"an outer corner", {top, end}, -1},
        {"an outer corner and a riser", {top, end, riser}, -1},
    };
    for (const Case& c : cases) {
        const auto depth = ht::depth_of_faces(c.faces);
        if (c.depth < 0) {
            EXPECT_FALSE(depth.has_value()) << c.what;
        } else {
            ASSERT_TRUE(depth.has_value()) << c.what;
            EXPECT_NEAR(*depth, c.depth, 1e-6) << c.what;
        }
    }
    EXPECT_NEAR(depth_of(tolerance_feature({pocket_floor, west, east, south, north})), 6, 1e-6);
    EXPECT_NEAR(depth_of(tolerance_feature({level, top})), 7, 1e-6);
}

TEST_F(GeometryTest, AFailureOfTheKernelIsRaisedNotTakenForNoAnswer) {
    const unsigned int walls = tolerance_feature({top_, bottom_}, {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO});
    const unsigned int blind = tolerance_feature({blind_});
    const unsigned int corner = tolerance_feature({top_, front_});
    struct Case {
        const char* routine;
        unsigned int feature;
        bool depth;
    };
    const std::vector<Case> cases = {
        {"ZQ_ENTITY_ask_min_distance", walls, false},
        {"ZQ_ENTITY_ask_extreme", blind, true},
        {"ZQ_SURF_eval", blind, true},
        {"KI_idcoen_sm", blind, true},
        {"ZQ_ENTITY_ask_extreme", corner, true},
    };
    for (const Case& c : cases) {
        host::control::clear_scripts();
        host::control::raise_on(c.routine, KERNEL_ERR_NO_ANSWER);
        const int code = c.depth ? raised([&] { depth_of(c.feature); }) : raised([&] { size_of(c.feature); });
        EXPECT_EQ(code, KERNEL_ERR_NO_ANSWER) << c.routine;
    }
    host::control::clear_scripts();
    EXPECT_NEAR(depth_of(blind), 15, 1e-6);
    EXPECT_EQ(raised([&] { depth_of(corner); }), TOL_ERR_CANNOT_COMPUTE_DEPTH);
}

// ---- which features take a depth tolerance ---------------------------------

TEST_F(GeometryTest, ABlindHolesWallAloneTakesADepthAndASizeTolerance) {
    struct Case {
        const char* what;
        Faces faces;
        bool depth;
    };
    const std::vector<Case> cases = {
        {"blind hole's wall", {blind_}, true},
        {"tipped hole's wall", {tipped_}, true},
        {"through hole's wall", {hole_}, false},
        {"blind hole and its floor", {blind_, floor_}, true},
        {"through hole and its entry face", {hole_, top_}, true},  // a hole with a plane across it
        {"planes", {top_, floor_}, true},
        {"no faces", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ht::has_depth(c.faces), c.depth) << c.what;

    for (const auto& [face, takes_depth] : {std::pair{blind_, 1}, std::pair{hole_, 0}}) {
        const unsigned int f = tolerance_feature({face});
        TOL_FEAT_tolerance_data_t data{};
        TOL_FEAT_ask_tolerance_data(f, &data);
        EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, TOL_CHECK_DEPTH, 0, 0, 1, TOL_RELATION_NONE),
                  takes_depth);
        EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, TOL_CHECK_SIZE, 0, 0, 1, TOL_RELATION_NONE), 1);
        TOL_FEAT_free_tolerance_data(&data);
    }
}

}  // namespace tolerance_geometry_test

// Orientation vectors and beam sections in the host: the orientation
// methods and their refusals, a recipe's vector through undo and the part
// file; sections from dimensions by closed form, analysed solid and thin
// sections, links, offsets and end masses, and the part file's section
// "SFSC".
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/groups.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/base/services/memory.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_section_test {

namespace ha = host::analysis;
namespace pf = host::part_file;

// Fixture with a block 100 x 50 x 20 at the origin, its dimensions plain numbers and not
// expressions. Shell recipes on its top face carry the vectors, sections, offsets and end masses
// that the tests attach. The faces lie at x = 0 and 100, y = 0 and 50, z = 0 and 20, which is how
// face_at finds them.
class BeamModel : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        ha::create_master(part_, "");
        block_ = feature("BLOCK", {"100", "50", "20"}, {0, 0, 0});
        body_ = FREC_ask_body(block_);
    }
    unsigned int shell_recipe() {
        ha::RecipeSpec s;
        s.element_type = 9;
        s.dimension = 2;
        // Dimension 2 needs a face where a solid recipe takes the body. This is the top face, at z
        // = 20.
        s.geometry = {face_at(2, 20)};
        s.size = 25;
        s.mesher = "ANSYS_2D";
        return ha::create_recipe(s);
    }
    // The face of the block lying flat at coordinate `axis` = value.
    unsigned int face_at(int axis, double value) const {
        // The box holds the three lowest coordinates and then the three highest. For axis 2 and
        // value 20, box[2] and box[5] must both be 20, which leaves out the side faces that run
        // from 0 to 20.
        for (int f : host::kernel::faces_of(body_of(block_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            if (box[axis] == value && box[axis + 3] == value) return host::kernel::object_of(f);
        }
        // 0 stands for no such face. The comparison above is exact, so the value has to be the
        // coordinate as the block was built.
        return 0;
    }
    unsigned int body_ = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(BeamModel, OrientationMethodsGiveTheirUnitVectors) {
    struct Case {
        const char* what;
        int reserved, method;
        double first[3], second[3];
        // 0 means made, 1 a direction that cannot be formed, 2 a point that lies on no face, and 3
        // a bad method or reserved argument.
        int answer;
        double unit[3];  // at the point (30, 0, 10)
    };
    // The vector (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). The points (1, 2, 3) and (4, 6,
    // 3) differ by (3, 4, 0), which gives (0.6, 0.8, 0). The front face lies at y = 0 and its
    // normal points out of the block, along -Y.
    const Case cases[] = {
        {"a vector of length 5", 0, SF_ORIENT_VECTOR, {0, 3, 4}, {0, 0, 0}, 0, {0, 0.6, 0.8}},
        {"two points 5 apart", 0, SF_ORIENT_TWO_POINTS, {1, 2, 3}, {4, 6, 3}, 0, {0.6, 0.8, 0}},
        {"the top face's normal", 0, SF_ORIENT_FACE, {50, 25, 20}, {0, 0, 0}, 0, {0, 0, 1}},
        {"the front face's normal", 0, SF_ORIENT_FACE, {30, 0, 10}, {0, 0, 0}, 0, {0, -1, 0}},
        {"a zero vector", 0, SF_ORIENT_VECTOR, {0, 0, 0}, {0, 0, 0}, 1, {}},
        {"two points that meet", 0, SF_ORIENT_TWO_POINTS, {7, 7, 7}, {7, 7, 7}, 1, {}},
        {"a group not finite", 0, SF_ORIENT_VECTOR, {1, kNaN, 0}, {0, 0, 0}, 1, {}},
        {"a point 5 above the top face", 0, SF_ORIENT_FACE, {50, 25, 25}, {0, 0, 0}, 2, {}},
        {"a point inside the block", 0, SF_ORIENT_FACE, {50, 25, 10}, {0, 0, 0}, 2, {}},
        {"method 3", 0, 3, {0, 0, 1}, {0, 0, 0}, 3, {}},
        {"method -1", 0, -1, {0, 0, 1}, {0, 0, 0}, 3, {}},
        {"a reserved argument", 1, SF_ORIENT_VECTOR, {0, 0, 1}, {0, 0, 0}, 3, {}},
    };
    const double zero[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to a value other than 0, so the check for 0 after a refusal shows that the call
        // cleared it.
        unsigned int v = 77;
        EXPECT_EQ(SFSEC_create_orientation_vector(c.reserved, c.method, c.first, c.second, zero, &v), c.answer);
        if (c.answer != 0) {
            EXPECT_EQ(v, 0u) << "only answer 0 makes an object";
            continue;
        }
        ASSERT_NE(v, 0u);
        EXPECT_EQ(host::objects::find(v)->type, SF_TYPE_ORIENT_VECTOR);
        // This point lies on the front face, as that case needs. For the vector and two-point
        // methods the place makes no difference.
        const double at[3] = {30, 0, 10};
        double unit[3] = {};
        SFOM_evaluate_vector(v, at, unit);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(unit[i], c.unit[i], 1e-12) << i;
        int method = -1;
        double first[3] = {};
        // Outputs that are not wanted may be null.
        SFOM_ask_orient_vector(v, &method, first, nullptr, nullptr);
        EXPECT_EQ(method, c.method);
        // The vector is stored as it was given and not as its unit vector: for (0, 3, 4) the
        // second component comes back as 3, not 0.6.
        EXPECT_EQ(first[1], c.first[1]);
    }
}

TEST_F(BeamModel, TheFaceNormalFollowsThePointAlongTheFace) {
    // Made on the top face, the vector at a point of another face is the
    // top face's normal at the point's projection (the same everywhere on
    // a plane).
    unsigned int v = 0;
    const double on_top[3] = {10, 10, 20}, zero[3] = {0, 0, 0};
    ASSERT_EQ(SFSEC_create_orientation_vector(0, SF_ORIENT_FACE, on_top, zero, zero, &v), 0);
    // Well outside the block in x and y. Its projection (500, -40, 20) is on the plane of the top
    // face but beyond the face's edges, and the normal is still found.
    const double far[3] = {500, -40, 3};
    double unit[3] = {};
    SFOM_evaluate_vector(v, far, unit);
    EXPECT_NEAR(unit[2], 1, 1e-12);
}

TEST_F(BeamModel, ARecipesVectorGoesWithUndoAndThePartFile) {
    const unsigned int recipe = shell_recipe();
    const unsigned int mesh = ha::update_mesh(recipe);
    unsigned int v = 0;
    const double dir[3] = {0, 0, 2}, zero[3] = {0, 0, 0};
    ASSERT_EQ(SFSEC_create_orientation_vector(0, SF_ORIENT_VECTOR, dir, zero, zero, &v), 0);
    EXPECT_EQ(SFOM_locate_vector(recipe), 0u);
    int st = 0;
    // The mark comes after the vector was made and before it is given to the recipe. Undo
    // therefore takes back the assignment and leaves the vector alive.
    const unsigned int mark = UNDO_JQ_set_mark(1, "vector", &st);
    SFOM_replace_vector(mesh, v);  // a mesh names its recipe
    EXPECT_EQ(SFOM_locate_vector(recipe), v);
    EXPECT_EQ(SFOM_locate_vector(mesh), v);

    // Encoded before the undo, while the recipe still has its vector. Encoded afterwards, the part
    // would hold no assignment to save.
    const std::string bytes = pf::encode(part_, nullptr, true);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(SFOM_locate_vector(recipe), 0u) << "the vector was set after the mark";
    EXPECT_TRUE(host::objects::is_alive(v)) << "made before the mark";

    pf::Image image;
    ASSERT_EQ(pf::decode(bytes, image), 0);
    bool has_section = false;
    for (const auto& s : image.sections) has_section = has_section || s.first == "SFOV";
    EXPECT_TRUE(has_section);

    // A tag of no recipe is refused; clearing leaves none.
    EXPECT_EQ(raised([&] { SFOM_replace_vector(body_, v); }), SF_ORIENT_ERR_NOT_RECIPE);
    EXPECT_EQ(raised([&] { SFOM_locate_vector(body_); }), SF_ORIENT_ERR_NOT_RECIPE);
    SFOM_replace_vector(recipe, v);
    // A tag of 0 clears the vector. One is set just before, so there is something to clear.
    SFOM_replace_vector(recipe, 0);
    EXPECT_EQ(SFOM_locate_vector(recipe), 0u);
}


// Marks a slot as not given. Zero cannot do that, since it is a real value in some slots, such as
// the inner radius of a solid tube.
constexpr double U = SF_UNDEFINED_VALUE;
constexpr double kPi = std::numbers::pi;

// A record of the type with the slots given (the rest undefined).
SFSEC_section_record_t record_of(int type, std::vector<std::pair<int, double>> slots, unsigned g1 = 0,
                                 unsigned g2 = 0) {
    // Everything starts at zero, and then each dimension is set to undefined before the given
    // slots are written. A slot left at zero would count as given.
    SFSEC_section_record_t r{};
    r.type = type;
    for (double& d : r.dims) d = U;
    for (const auto& [i, v] : slots) r.dims[i] = v;
    r.g1 = g1;
    r.g2 = g2;
    return r;
}

TEST_F(BeamModel, SectionsFromDimensionsByClosedForm) {
    struct Case {
        const char* what;
        int type;
        std::vector<std::pair<int, double>> slots;
        double area, iyy, izz, j, centroid_y, shear_y;
    };
    // b = 20, h = 10 and so on: values that tell b from h.
    const double hw = 30 - 2 * 2;  // I and channel: h 30, tf 2, tw 3, b 12
    const double ch_area = 2 * 12 * 2 + hw * 3;
    // Measured from the outer face of the web: the flanges give 2 * 24 * 6 = 288 and the web 78 *
    // 1.5 = 117, so the centroid lies at 405 / 126 = 3.214.
    const double ch_yc = (12 * 12 * 2 + hw * 3 * 3 / 2.0) / ch_area;
    // The distance of the shear centre from the web's middle line, for thin walls: flanges of 12 -
    // 1.5 = 10.5 and a height of 30 - 2 = 28 give 661.5 / 210 = 3.15. The web's middle is at 1.5,
    // so from the centroid the shear centre lies at 1.5 - 3.15 - 3.214 = -4.864.
    const double ch_e = 3 * 10.5 * 10.5 * 2 / (6 * 10.5 * 2 + 28 * 3);
    // The box is the outer 20 x 10 less the inner 18 x 8, so its area is 56. Its J uses the middle
    // line of the wall, 19 x 9, with the sum 28 below the line. In the rectangle's J, 0.5 is the
    // ratio of the sides and 0.0625 its fourth power. The general section returns the values it
    // was given.
    const Case cases[] = {
        {"rectangle 20 x 10", 0, {{0, 20}, {1, 10}}, 200, 20 * 1000 / 12.0, 10 * 8000 / 12.0,
         20 * 1000 * (1 / 3.0 - 0.21 * 0.5 * (1 - 0.0625 / 12)), 0, 0},
        {"circle r 3", 1, {{5, 3}}, 9 * kPi, 81 * kPi / 4, 81 * kPi / 4, 81 * kPi / 2, 0, 0},
        {"box 20 x 10 wall 1", 2, {{0, 20}, {1, 10}, {2, 1}}, 200 - 18 * 8, (20 * 1000 - 18 * 512) / 12.0,
         (10 * 8000 - 8 * 5832) / 12.0, 2 * 1 * 19 * 19 * 9 * 9 / 28.0, 0, 0},
        {"I 12 x 30, tf 2, tw 3", 3, {{0, 12}, {1, 30}, {2, 2}, {3, 3}}, ch_area,
         (12 * 27000 - 9 * std::pow(hw, 3)) / 12, (2 * 2 * 1728 + hw * 27) / 12, (2 * 12 * 8 + hw * 27) / 3, 0, 0},
        {"channel 12 x 30, tf 2, tw 3", 4, {{0, 12}, {1, 30}, {2, 2}, {4, 3}}, ch_area,
         (12 * 27000 - 9 * std::pow(hw, 3)) / 12, (2 * 2 * 1728 + hw * 27) / 3 - ch_area * ch_yc * ch_yc,
         (2 * 12 * 8 + hw * 27) / 3, ch_yc, 1.5 - ch_e - ch_yc},
        {"rod r 2", 5, {{5, 2}}, 4 * kPi, 4 * kPi, 4 * kPi, 8 * kPi, 0, 0},
        {"tube 5 / 4", 6, {{0, 5}, {1, 4}}, 9 * kPi, (625 - 256) * kPi / 4, (625 - 256) * kPi / 4,
         (625 - 256) * kPi / 2, 0, 0},
        {"solid tube 5 / 0", 6, {{0, 5}, {1, 0}}, 25 * kPi, 625 * kPi / 4, 625 * kPi / 4, 625 * kPi / 2, 0, 0},
        {"general", 7, {{6, 7}, {7, 30}, {8, 20}, {9, 0}, {10, 11}, {11, 0}}, 7, 30, 20, 11, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SFSEC_section_record_t r = record_of(c.type, c.slots);
        unsigned int s = 0;
        // Each section gets its own name, S1, S2 and so on, because a name already taken in the
        // part is refused.
        const std::string name = "S" + std::to_string(++n);
        ASSERT_EQ(SFSEC_create_section(c.type, name.c_str(), &r, nullptr, &s), 0);
        double out[SF_SECT_RESULT_COUNT] = {};
        ASSERT_EQ(SFSEC_get_section_props(s, out), 0);
        // The tolerance is relative here, as the areas and moments differ widely in size. The
        // centroid and shear offsets are often 0, so they get an absolute one.
        EXPECT_NEAR(out[0], c.area, 1e-9 * c.area);
        EXPECT_NEAR(out[3], c.iyy, 1e-9 * c.iyy);
        EXPECT_NEAR(out[4], c.izz, 1e-9 * c.izz);
        EXPECT_NEAR(out[10], c.j, 1e-9 * c.j);
        EXPECT_NEAR(out[1], c.centroid_y, 1e-12);
        EXPECT_NEAR(out[11], c.shear_y, 1e-12);
        // The product of inertia is 0 in every row, so the principal moments are Iyy and Izz
        // themselves.
        EXPECT_NEAR(out[13], std::max(c.iyy, c.izz), 1e-9 * c.iyy) << "the larger principal moment";
        // Shape type and dimensions by identifier, a dimension object per value.
        const SFOM_property_key_t shape{nullptr, SF_SECT_PROP_SHAPE, 0};
        double value = -1;
        ASSERT_EQ(SFOM_locate_property(s, &shape, nullptr, &value, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(value, c.type);
        const auto [slot, dim] = c.slots.front();
        // Slots 0 to 5 map to -123 down to -128, and slots from 6 on count down from -60. The
        // circle's radius in slot 5 is therefore -128, and the general section's area in slot 6 is
        // -60.
        const int id = slot < 6 ? -123 - slot : -60 - (slot - 6);
        const unsigned int d = SFSEC_locate_dimension(s, id);
        ASSERT_NE(d, 0u);
        int asked = 0;
        double v = 0;
        unsigned int of = 0;
        SFSEC_ask_dimension(d, &asked, &v, &of);
        EXPECT_EQ(asked, id);
        EXPECT_EQ(v, dim);
        EXPECT_EQ(of, s);
    }
}

TEST_F(BeamModel, SectionsRefuseWhatTheirTypeCannotTake) {
    unsigned int s = 0;
    const SFSEC_section_record_t ok = record_of(0, {{0, 20}, {1, 10}});
    // This section holds the name "R", which the case of a taken name runs into below.
    ASSERT_EQ(SFSEC_create_section(0, "R", &ok, nullptr, &s), 0);
    // One entry is out of range, the shear factor of 1.5. The entries left undefined and the zeros
    // at the end are the same as in the accepted set below, apart from the first three.
    const double bad_shear[12] = {U, 1.5, U, U, U, U, U, U, 0, 0, 0, 0};
    const double at_limit[12] = {0, 1, 1, U, U, U, U, U, 0, 0, 0, 0};
    struct Case {
        const char* what;
        SFSEC_section_record_t r;
        const double* props;
        int code;
    };
    // The limits in numbers: two box walls of 5 fill the height of 10 and leave no opening, and
    // 6.01 squared is 36.12, just above 4 * 9 = 36. The rectangle's d2 and d6 are values its type
    // has no use for, and they are refused rather than ignored.
    const Case cases[] = {
        {"type 10", record_of(10, {{0, 1}}), nullptr, SF_SECT_ERR_BAD_TYPE},
        {"type -1", record_of(-1, {{0, 1}}), nullptr, SF_SECT_ERR_BAD_TYPE},
        {"a name taken", ok, nullptr, SF_SECT_ERR_BAD_NAME},
        {"height 0", record_of(0, {{0, 20}, {1, 0}}), nullptr, SF_SECT_ERR_BAD_DIMENSION},
        {"a rectangle's d2", record_of(0, {{0, 20}, {1, 10}, {2, 3}}), nullptr, SF_SECT_ERR_BAD_DIMENSION},
        {"a rectangle's d6", record_of(0, {{0, 20}, {1, 10}, {6, 3}}), nullptr, SF_SECT_ERR_BAD_DIMENSION},
        {"box walls meeting", record_of(2, {{0, 20}, {1, 10}, {2, 5}}), nullptr, SF_SECT_ERR_BAD_DIMENSION},
        {"tube inner = outer", record_of(6, {{0, 5}, {1, 5}}), nullptr, SF_SECT_ERR_BAD_DIMENSION},
        {"general Iyz^2 > Iyy Izz", record_of(7, {{6, 1}, {7, 4}, {8, 9}, {9, 6.01}, {10, 0}, {11, 0}}), nullptr,
         SF_SECT_ERR_BAD_DIMENSION},
        {"shear factor 1.5", ok, bad_shear, SF_SECT_ERR_BAD_PROPERTY},
        {"a dimension type given geometry", record_of(0, {{0, 20}, {1, 10}}, 5), nullptr, SF_SECT_ERR_BAD_GEOMETRY},
    };
    for (const Case& c : cases) {
        unsigned int made = 0;
        // Only the case about names uses the taken one. The rest share "X", which stays free as
        // long as each of them is refused.
        const char* name = std::string(c.what) == "a name taken" ? "R" : "X";
        EXPECT_EQ(raised([&] { SFSEC_create_section(c.r.type, name, &c.r, c.props, &made); }), c.code) << c.what;
        EXPECT_EQ(made, 0u) << c.what;
    }
    unsigned int x = 0;
    // A name that is not found gives 0. One look after the loop covers every case that used "X".
    SFOM_locate_named_section("X", &x);
    EXPECT_EQ(x, 0u) << "nothing made";
    // At their limits: Iyz^2 = Iyy Izz, shear factors of 1, a mass of 0.
    const SFSEC_section_record_t limit = record_of(7, {{6, 1}, {7, 4}, {8, 9}, {9, 6}, {10, 0}, {11, 0}});
    EXPECT_EQ(SFSEC_create_section(7, "L", &limit, at_limit, &x), 0);
    double out[SF_SECT_RESULT_COUNT] = {};
    ASSERT_EQ(SFSEC_get_section_props(x, out), 0);
    // The mean of 4 and 9 is 6.5, and the root of 2.5^2 + 6^2 is also 6.5. The principal moments
    // are therefore 13 and 0, the edge of what is allowed.
    EXPECT_NEAR(out[13], 13, 1e-12);
    EXPECT_NEAR(out[14], 0, 1e-12);
}

TEST_F(BeamModel, ACircularFaceAnalysedAsASolidSection) {
    // The cylinder has diameter 20 and height 5 and stands on (300, 0, 0) along Z, clear of the
    // block.
    const unsigned int cyl = feature("CYLINDER", {"20", "5"}, {300, 0, 0, 0, 0, 1});
    unsigned int disc = 0;
    for (int f : host::kernel::faces_of(body_of(cyl))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(f), box);
        // Only the lower end has both z limits at 0. The upper end lies at 5, and the curved side
        // runs from 0 to 5.
        if (box[2] == 0 && box[5] == 0) disc = host::kernel::object_of(f);
    }
    ASSERT_NE(disc, 0u);
    unsigned int reference = 0;
    const double at[3] = {290, 4, 0};
    // The reference point is set off from the disc's centre by different amounts in x and y, so a
    // mix-up of the two would show.
    ES_create_point(at, &reference);
    const SFSEC_section_record_t r = record_of(SF_SECT_SOLID, {}, disc, reference);
    unsigned int s = 0;
    ASSERT_EQ(SFSEC_create_section(SF_SECT_SOLID, "disc", &r, nullptr, &s), 0);
    double out[SF_SECT_RESULT_COUNT] = {};
    ASSERT_EQ(SFSEC_get_section_props(s, out), 0);
    // With radius 10 the area is 100 pi, each moment is pi 10^4 / 4, about 7854, and J is twice
    // that.
    EXPECT_NEAR(out[0], 100 * kPi, 1e-9 * 100 * kPi);
    EXPECT_NEAR(out[3], kPi * 1e4 / 4, 1e-9 * kPi * 1e4 / 4);
    EXPECT_NEAR(out[4], kPi * 1e4 / 4, 1e-9 * kPi * 1e4 / 4);
    EXPECT_NEAR(out[10], kPi * 1e4 / 2, 1e-9 * kPi * 1e4 / 2) << "Saint-Venant's J is exact for a circle";
    // The centroid (300, 0, 0) from the reference (290, 4, 0): y along X, z
    // along Y in the plane of normal -Z... or +Z: |z| is 4 either way.
    EXPECT_NEAR(out[1], 10, 1e-9);
    EXPECT_NEAR(std::abs(out[2]), 4, 1e-9);
    SFSEC_section_record_t back{};
    // The record asked for is not just the one passed in: its dimension slots were left undefined
    // and now hold the analysed values.
    SFSEC_ask_section(s, nullptr, nullptr, &back, nullptr);
    EXPECT_NEAR(back.dims[7], 300, 1e-9) << "d7..d9 the centroid in model coordinates";
    EXPECT_NEAR(back.dims[11], kPi * 1e4 / 2, 1e-9 * kPi * 1e4);
    EXPECT_EQ(back.g1, disc);
    EXPECT_EQ(back.g2, reference);
    // A face that is not planar, and a reference that is no point.
    unsigned int side = 0;
    for (int f : host::kernel::faces_of(body_of(cyl))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(f), box);
        // The z range from 0 to 5 picks the curved side, which has no plane to be analysed in.
        if (box[2] == 0 && box[5] == 5) side = host::kernel::object_of(f);
    }
    const SFSEC_section_record_t curved = record_of(SF_SECT_SOLID, {}, side);
    // The disc is a valid section face but is given as its own reference, where a point is needed.
    const SFSEC_section_record_t no_point = record_of(SF_SECT_SOLID, {}, disc, disc);
    unsigned int x = 0;
    EXPECT_EQ(raised([&] { SFSEC_create_section(SF_SECT_SOLID, "c", &curved, nullptr, &x); }), SF_SECT_ERR_BAD_GEOMETRY);
    EXPECT_EQ(raised([&] { SFSEC_create_section(SF_SECT_SOLID, "p", &no_point, nullptr, &x); }), SF_SECT_ERR_BAD_GEOMETRY);
}

TEST_F(BeamModel, AnLOfTwoLegsAnalysedAsAThinSection) {
    // Legs of 50 along X and Y from the corner (0, 0, 0), t = 2: area 200;
    // centroid (12.5, 12.5); Izz = 2 (50^3/3) - 200 12.5^2 about the centroid.
    unsigned int a = 0, b = 0;
    // The first leg ends at the corner where the second begins, so the two lines share an end
    // point at the origin.
    const double leg1[6] = {50, 0, 0, 0, 0, 0}, leg2[6] = {0, 0, 0, 0, 50, 0};
    ES_create_line_in_part(part_, leg1, &a);
    ES_create_line_in_part(part_, leg2, &b);
    const unsigned int members[2] = {a, b};
    const unsigned int group = GROUP_create(2, members);
    ASSERT_EQ(make("wall=2"), 0);
    // The thickness is given by the expression's tag and not as a number, so a later update of the
    // section can see a new value.
    const SFSEC_section_record_t r = record_of(SF_SECT_THIN, {}, group, exp("wall"));
    unsigned int s = 0;
    ASSERT_EQ(SFSEC_create_section(SF_SECT_THIN, "L", &r, nullptr, &s), 0);
    double out[SF_SECT_RESULT_COUNT] = {};
    ASSERT_EQ(SFSEC_get_section_props(s, out), 0);
    EXPECT_NEAR(out[0], 200, 1e-9);
    // About the corner the moment is 2 * 125000 / 3 = 83333.3. Moving to the centroid takes off
    // 200 * 156.25 = 31250 and leaves 52083.3.
    const double i = 2 * 125000 / 3.0 - 200 * 12.5 * 12.5;
    EXPECT_NEAR(out[3], i, 1e-9 * i);
    EXPECT_NEAR(out[4], i, 1e-9 * i);
    // For an open thin section J is the sum of length times thickness cubed over 3: 100 * 8 / 3 =
    // 266.7.
    EXPECT_NEAR(out[10], 100 * 8 / 3.0, 1e-9);
    // The product of inertia -A yc zc about the centroid turns the
    // principal axes by 45 degrees: I1, I2 = I +- 200 12.5^2.
    EXPECT_NEAR(std::abs(out[9]), 31250, 1e-6);
    EXPECT_NEAR(out[13], i + 31250, 1e-6);
    EXPECT_NEAR(out[14], i - 31250, 1e-6);
    // The cosine of 45 degrees. The absolute value is taken because an axis may point either way.
    EXPECT_NEAR(std::abs(out[5]), std::sqrt(0.5), 1e-12);
    // Two legs that do not meet, and a thickness of 0.
    unsigned int c = 0, d = 0;
    // Along the same axis as the second leg but starting at y = 60, so 60 away from the end of the
    // leg at the origin.
    const double apart[6] = {0, 60, 0, 0, 90, 0};
    ES_create_line_in_part(part_, apart, &c);
    ES_create_line_in_part(part_, leg1, &d);
    const unsigned int split[2] = {d, c};
    const SFSEC_section_record_t gap = record_of(SF_SECT_THIN, {}, GROUP_create(2, split), exp("wall"));
    unsigned int x = 0;
    EXPECT_EQ(raised([&] { SFSEC_create_section(SF_SECT_THIN, "gap", &gap, nullptr, &x); }), SF_SECT_ERR_BAD_GEOMETRY);
    ASSERT_EQ(set("wall", "0"), 0);
    // Changing the expression to 0 does not touch the section by itself. The update reads the new
    // thickness and refuses it.
    EXPECT_EQ(raised([&] { SFSEC_update_section(s, nullptr, nullptr, &r, nullptr); }), SF_SECT_ERR_BAD_GEOMETRY);
    ASSERT_EQ(SFSEC_get_section_props(s, out), 0);
    EXPECT_NEAR(out[0], 200, 1e-9) << "a refused update changes nothing";
}

TEST_F(BeamModel, LinksOffsetsAndEndMassesGoWithUndoAndThePartFile) {
    const unsigned int recipe = shell_recipe();
    const unsigned int mesh = ha::update_mesh(recipe);
    const SFSEC_section_record_t r = record_of(0, {{0, 20}, {1, 10}});
    unsigned int s = 0;
    ASSERT_EQ(SFSEC_create_section(0, "R", &r, nullptr, &s), 0);
    // Asked with a section, the call answers with that section once it is linked to something, and
    // with 0 until then.
    EXPECT_EQ(SFSEC_locate_section(s), 0u) << "linked to nothing yet";
    int st = 0;
    // Set after the section is made and before it is linked, so undo removes the link, the offsets
    // and the end mass but not the section.
    const unsigned int mark = UNDO_JQ_set_mark(1, "links", &st);
    SFOM_link_section(mesh, s);
    EXPECT_EQ(SFSEC_locate_section(mesh), s);
    EXPECT_EQ(SFSEC_locate_section(s), s);
    const double y = 1.25, z = SF_UNDEFINED_VALUE, start = 3.5;
    // These are applied to the mesh and read back from the recipe below, which shows that both
    // tags lead to the same carrier.
    EXPECT_EQ(SFSEC_apply_offsets(mesh, 0, &y, &z), 0);
    EXPECT_EQ(SFSEC_apply_beam_end_mass(mesh, &start, nullptr, 0), 0);
    double oy = 0, oz = 0, ma = 0, mb = 0;
    // The answer is 2 even though one of the two offsets is the undefined value. After the undo,
    // with no offsets stored, it is 0.
    EXPECT_EQ(SFSEC_get_yz_offsets(recipe, &oy, &oz), 2);
    EXPECT_EQ(oy, 1.25);
    EXPECT_EQ(oz, SF_UNDEFINED_VALUE) << "the undefined value is stored as it is";
    SFSEC_get_nsm_property(recipe, &ma, &mb);
    EXPECT_EQ(ma, 3.5);
    // The second end was passed as null, and it reads back as undefined and not as 0.
    EXPECT_EQ(mb, SF_UNDEFINED_VALUE);
    int count = 0;
    unsigned int *sections = nullptr, *geometry = nullptr;
    SFOM_locate_sections(mesh, &count, &sections, &geometry);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sections[0], s);
    // The link was made through the mesh but is reported on the recipe.
    EXPECT_EQ(geometry[0], recipe);
    SM_free(sections);
    SM_free(geometry);

    // The image is taken before the undo, while the links are still there to be saved.
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    bool has_section = false;
    for (const auto& sec : image.sections) has_section = has_section || sec.first == "SFSC";
    EXPECT_TRUE(has_section);
    {
        // Read back: the section with its slots, its link, the offsets.
        int code = -1;
        const unsigned int part = pf::apply(image, "reopened_sections.prt", &code);
        ASSERT_EQ(code, 0);
        // The section is looked up by name, and "R" also exists in the original part. The work
        // part has to be switched so that the copy is found.
        CONTEXT_set_work_part(part);
        unsigned int s2 = 0;
        SFOM_locate_named_section("R", &s2);
        ASSERT_NE(s2, 0u);
        double out[SF_SECT_RESULT_COUNT] = {};
        ASSERT_EQ(SFSEC_get_section_props(s2, out), 0);
        EXPECT_EQ(out[0], 200);
        // -124 is slot 1, the height of 10, so the dimension objects come back with the section.
        EXPECT_NE(SFSEC_locate_dimension(s2, -124), 0u);
        EXPECT_EQ(SFSEC_locate_section(s2), s2) << "still linked";
        // Back to the original part, whose objects the checks below go on using.
        CONTEXT_set_work_part(part_);
    }

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(SFSEC_locate_section(mesh), 0u);
    EXPECT_EQ(SFSEC_get_yz_offsets(recipe, &oy, &oz), 0);
    // Refusals: end masses below 0, offsets on a body, unlinking what is
    // not linked changes nothing.
    const double negative = -0.5;
    EXPECT_EQ(SFSEC_apply_beam_end_mass(mesh, &negative, nullptr, 0), 1) << "answered, not raised";
    SFSEC_get_nsm_property(recipe, &ma, &mb);
    EXPECT_EQ(ma, SF_UNDEFINED_VALUE) << "nothing set";
    EXPECT_EQ(raised([&] { SFSEC_apply_offsets(body_, 0, &y, nullptr); }), SF_SECT_ERR_NOT_CARRIER);
    // The link was undone above, so this unlinks nothing and must pass without an error.
    SFOM_unlink_section(s, mesh);
    SFOM_link_section(recipe, s);
    // Linked through the recipe and unlinked through the mesh: either tag reaches the same link.
    SFOM_unlink_section(s, mesh);
    EXPECT_EQ(SFSEC_locate_section(mesh), 0u);
}

TEST_F(BeamModel, ADeletedSectionTakesItsDimensionsAndLinks) {
    const unsigned int recipe = shell_recipe();
    // The web thickness stands in slot 3, so its dimension object has the identifier -123 - 3 =
    // -126, asked for below.
    const SFSEC_section_record_t r = record_of(3, {{0, 12}, {1, 30}, {2, 2}, {3, 3}});
    unsigned int s = 0;
    ASSERT_EQ(SFSEC_create_section(3, "I", &r, nullptr, &s), 0);
    SFOM_link_section(recipe, s);
    const unsigned int web = SFSEC_locate_dimension(s, -126);
    ASSERT_NE(web, 0u);
    // Destroying the section alone has to take along its dimension objects and the recipe's link.
    // A leftover that points to it could not be resolved when the file is read.
    host::objects::destroy(s);
    EXPECT_FALSE(host::objects::is_alive(web));
    EXPECT_EQ(SFSEC_locate_section(recipe), 0u);
    int code = -1;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    pf::apply(image, "reopened_without_section.prt", &code);
    EXPECT_EQ(code, 0) << "nothing of the section is left to corrupt the file";
}

TEST_F(BeamModel, NodesOnAnEdgeComeInOrderAlongIt) {
    const unsigned int recipe = shell_recipe();
    const unsigned int mesh = ha::update_mesh(recipe);
    // The top face's edge along X at y = 0, z = 20.
    unsigned int edge = 0;
    for (int e : host::kernel::edges_of(body_of(block_))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(e), box);
        // y must be 0 and z must be 20 at both ends of the box, which leaves x free. Only the edge
        // along X fits.
        if (box[1] == 0 && box[4] == 0 && box[2] == 20 && box[5] == 20) edge = host::kernel::object_of(e);
    }
    ASSERT_NE(edge, 0u);
    int with_ends = 0, inside = 0;
    unsigned int *all = nullptr, *inner = nullptr;
    SFOM_locate_nodes_on_edge(edge, 1, &with_ends, &all);
    SFOM_locate_nodes_on_edge(edge, 0, &inside, &inner);
    // At least one node has to lie between the ends; otherwise the check of the inner nodes would
    // compare 0 with 0, and a single step could not show an order.
    ASSERT_GE(with_ends, 3);
    EXPECT_EQ(inside, with_ends - 2) << "kind 0 leaves the two end nodes out";
    // Ascending or descending as the edge runs, never turning back; the
    // ends at 0 and 100.
    const double sense = ha::node_data(all[1])->point[0] - ha::node_data(all[0])->point[0];
    for (int i = 1; i < with_ends; ++i)
        EXPECT_GT((ha::node_data(all[i])->point[0] - ha::node_data(all[i - 1])->point[0]) * sense, 0) << i;
    // The first and last nodes are the full length of the edge apart, so both ends are in the
    // list.
    EXPECT_NEAR(std::abs(ha::node_data(all[with_ends - 1])->point[0] - ha::node_data(all[0])->point[0]), 100, 1e-9);
    SM_free(all);
    SM_free(inner);
    struct Seen {
        int n = 0;
        unsigned int first = 0;
    } seen;
    // The callback is a plain function without captures, so its count and first node travel
    // through the context pointer.
    SFOM_traverse_nodes(mesh, [](unsigned int node, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        if (s->n++ == 0) s->first = node;
        // Any mesh here has more than two nodes, so a count of exactly 2 shows that the 1 returned
        // really ended the walk.
        return s->n == 2 ? 1 : 0;  // stop after two
    }, &seen);
    EXPECT_EQ(seen.n, 2);
    EXPECT_EQ(seen.first, ha::mesh_nodes(mesh).front());
}

}  // namespace sf_section_test

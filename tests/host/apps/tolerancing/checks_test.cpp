// The tolerancing service's units, expression conversion, decimal places,
// and the geometry and validation of tolerances on the holed block's faces.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/numeric/tolerances.h"
#include "tests/host/apps/tolerancing/holed_block.h"

// Named: the folder's tests are compiled as one unit.
namespace tolerance_checks_test {

namespace ht = host::tolerancing;
using Faces = std::vector<unsigned int>;

// Fixture that adds further solids and face lookups to the holed block. The kernel names bodies
// and faces by int, while the tolerancing routines take unsigned object tags, so each lookup walks
// a body's kernel faces and converts the match with object_of. The lookups that stop at the first
// match answer 0 when there is none, and a test has to check for that before it relies on the
// face.
class ChecksTest : public HoledBlockTest {
protected:
    // A new body of its own: a block with its corner at `corner`.
    int block_body(const std::vector<const char*>& sizes, std::vector<double> corner) {
        return body_of(feature("BLOCK", sizes, corner));
    }
    // A new cylinder body on the axis through `at` along `axis`.
    int cylinder_body(const char* diameter, const char* height, std::vector<double> at_axis) {
        // at_axis holds six numbers, a point and then a direction. The direction need not have
        // unit length: {1, 0, 3} is used below for a tilted axis.
        return body_of(feature("CYLINDER", {diameter, height}, at_axis));
    }
    // The faces of a body of the kernel surface type (objects).
    static Faces faces_of_kind(int body, int kind) {
        // Faces come in the kernel's order. Callers that take element 0 rely on the solid having a
        // single face of that kind, as a cylinder has one cylindrical face beside its two flat
        // ends.
        Faces out;
        for (int f : host::kernel::faces_of(body)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == kind) out.push_back(host::kernel::object_of(f));
        }
        return out;
    }
    // The top face (outward normal +z) of a body.
    static unsigned int top_of(int body) {
        for (int f : host::kernel::faces_of(body)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            // Multiplying by sense turns the surface's own normal into the face's outward one, so
            // a block's bottom, whose outward z is -1, is passed over. The limit 0.999 admits a
            // tilt of about 2.5 degrees.
            if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) return host::kernel::object_of(f);
        }
        return 0;
    }
    // The block's cylindrical face of the radius (after the hole's edits).
    unsigned int cylinder_of_radius(double radius) const {
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            // The radius is compared, not the diameter the features are given in: a hole made with
            // "20" is found with 10. The first match is returned, so two cylinders of one radius
            // on the block could not be told apart here.
            if (type == ZQ_SURF_CYLINDER && std::abs(r - radius) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }
    // A counterbore of diameter 30 and depth 5 over the hole: the hole's
    // cylinder below it, the counterbore's cylinder and its floor at z = 15.
    void counterbore() {
        // The tool runs from z = 15 to z = 21, past the block's top at z = 20, so the cut is open
        // above and leaves its only new flat face at z = 15.
        feature("CYLINDER", {"30", "6"}, {50, 25, 15, 0, 0, 1}, {}, host::kernel::object_of(body_),
                FEAT_SIGN_SUBTRACT);
        // The faces are looked up after the cut, hole_ included, so nothing here depends on the
        // hole's face keeping its earlier tag. Radii 15 and 10 tell the two cylinders apart.
        bore_ = cylinder_of_radius(15);
        hole_ = cylinder_of_radius(10);
        floor_ = planar_face({0, 0, 1}, 15);
        // ASSERT_NE leaves the function by a plain return, so this helper must stay void, and a
        // failure ends the helper but not the test that called it.
        ASSERT_NE(bore_, 0u);
        ASSERT_NE(hole_, 0u);
        ASSERT_NE(floor_, 0u);
    }
    unsigned int back() const { return planar_face({0, 1, 0}, 50); }

    // A tolerance feature of the faces, and a datum of a feature.
    unsigned int tolerance_feature(Faces faces, int feature_type = 0) const {
        // The faces are taken by value because the record wants a pointer to them. The copy lives
        // until the create call has returned, and the caller's list stays as it was.
        TOL_FEAT_data_t data{};
        data.description.settings[0] = 2;
        data.faces.num_faces = int(faces.size());
        data.faces.faces = faces.data();
        data.feature_type = feature_type;
        return TOL_FEAT_create_feature(part_, &data);
    }
    // Each datum made here carries the same label "B", so tests with several datums tell them
    // apart by the returned tag and not by label.
    static unsigned int datum_of(unsigned int feature) {
        char label[] = "B";
        TOL_FEAT_datum_data_t data{};
        data.kind = TOL_DATUM_IDENTIFIER;
        data.label = label;
        data.item = 0;
        return TOL_FEAT_add_datum(feature, &data);
    }

    // Both stay 0 until counterbore() has run, which also replaces the inherited hole_. A test
    // that uses them must call it first.
    unsigned int bore_ = 0, floor_ = 0;
};

// ---- units, conversions, decimal places ----------------------------------

TEST_F(ChecksTest, PartUnitsFollowThePartsOwnUnits) {
    const unsigned int inch = host::parts::create("inch.prt", PART_UNITS_INCH);
    EXPECT_EQ(TOL_ask_part_units(part_), TOL_UNITS_MM);
    EXPECT_EQ(TOL_ask_part_units(inch), TOL_UNITS_INCH);
    // A live face is answered with the same code as tag 0: the routine reports anything that is
    // not a part as a dead tag, not as an object of the wrong class.
    EXPECT_EQ(raised([&] { TOL_ask_part_units(hole_); }), HOST_ERR_DEAD_TAG);  // no part
    EXPECT_EQ(raised([] { TOL_ask_part_units(0); }), HOST_ERR_DEAD_TAG);
}

TEST_F(ChecksTest, ConvertedExpressionIsMadeOnceAndFollowsTheOriginal) {
    const unsigned int len = exp("len");
    // The unit argument says what the expression is read in, and the result is in the other unit.
    // Read as millimetres, 100 becomes 100 / 25.4 = 3.937; read as inches, it becomes 100 * 25.4 =
    // 2540. One expression can therefore have two conversions side by side.
    const unsigned int to_inch = TOL_convert_expression(len, TOL_UNITS_MM);
    const unsigned int to_mm = TOL_convert_expression(len, TOL_UNITS_INCH);
    ASSERT_NE(to_inch, 0u);
    ASSERT_NE(to_mm, 0u);
    EXPECT_NE(to_inch, to_mm);
    EXPECT_NEAR(host::expr::value(to_inch), 100 / 25.4, 1e-12);
    EXPECT_NEAR(host::expr::value(to_mm), 2540, 1e-9);
    // Equal tags alone would not rule out a stray extra expression, so the number of expressions
    // in the part is compared as well, before and after the repeated requests.
    const int before = int(host::expr::of_part(part_).size());
    EXPECT_EQ(TOL_convert_expression(len, TOL_UNITS_MM), to_inch);
    EXPECT_EQ(TOL_convert_expression(len, TOL_UNITS_INCH), to_mm);
    EXPECT_EQ(int(host::expr::of_part(part_).size()), before);

    // The conversion is tied to the original and is no frozen number: 117.5 gives 4.626 under the
    // same tag. The tie must also outlast a rename, so a conversion cannot be found again merely
    // by the name "len".
    ASSERT_EQ(set("len", "117.5"), 0);
    EXPECT_NEAR(host::expr::value(to_inch), 117.5 / 25.4, 1e-12);
    ASSERT_EQ(EXP_rename_exp(len, "length"), 0);
    EXPECT_EQ(TOL_convert_expression(len, TOL_UNITS_MM), to_inch);
}

TEST_F(ChecksTest, ConvertedExpressionIsTakenBackByUndo) {
    int status = 0;
    // The mark has to be set before the conversion is made, as undoing to it takes back only what
    // came after.
    const unsigned int mark = UNDO_JQ_set_mark(1, "conversion", &status);
    ASSERT_EQ(status, 0);
    const unsigned int made = TOL_convert_expression(exp("len"), TOL_UNITS_MM);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "conversion"), 0);
    EXPECT_EQ(host::expr::find(made), nullptr);
    // Once undone, the earlier tag is dead. A second request has to make a working expression
    // again and must not hand back a remembered tag.
    const unsigned int again = TOL_convert_expression(exp("len"), TOL_UNITS_MM);
    EXPECT_NEAR(host::expr::value(again), 100 / 25.4, 1e-12);
}

TEST_F(ChecksTest, ConvertingNoExpressionAnswersNoneAndOtherObjectsAreRefused) {
    // No expression is a valid request and yields 0 without raising. A live object of another
    // class and the tag of a deleted expression are both errors, each with its own code.
    EXPECT_EQ(TOL_convert_expression(0, TOL_UNITS_MM), 0u);
    EXPECT_EQ(raised([&] { TOL_convert_expression(top_, TOL_UNITS_MM); }), HOST_ERR_WRONG_CLASS);
    const unsigned int len = exp("len");
    const unsigned int made = TOL_convert_expression(len, TOL_UNITS_INCH);
    ASSERT_EQ(EXP_delete_exp(made), 0);
    EXPECT_EQ(raised([&] { TOL_convert_expression(made, TOL_UNITS_INCH); }), HOST_ERR_DEAD_TAG);
}

TEST_F(ChecksTest, DecimalPlacesFollowTheDraftingPreference) {
    for (int places : {3, 0, 7}) {
        ANN_GBL_dimension_t record{};
        // The record is read before it is written, so only the first entry of decimal_places
        // changes and the other preferences go back as they were. Zero is among the values because
        // it is a real setting, not a sign for unset.
        ANN_GBL_ask_dimension_preferences(&record);
        record.decimal_places[0] = places;
        ANN_GBL_set_dimension_preferences(&record);
        EXPECT_EQ(ANN_GBL_ask_decimal_places(), places);
    }
}

// ---- geometry -------------------------------------------------------------

TEST_F(ChecksTest, SizesComeFromTheFacesGeometry) {
    struct Case {
        const char* what;
        Faces faces;
        double size;  // < 0: no feature of size
    };
    // The tab is a separate body whose top is also at z = 20, so it shares the plane of top_
    // without sharing the body.
    const unsigned int tab = top_of(block_body({"30", "30", "20"}, {200, 0, 0}));
    // A cylinder's size is its diameter, and two opposed planes give their distance whatever the
    // order. Faces in one plane count as one wall: top_ and tab against bottom_ give 20, but top_
    // and tab alone have no second wall to measure to. A tag that is no face yields no size and
    // raises nothing.
    const std::vector<Case> cases = {
        {"hole", {hole_}, 20},
        {"left and right walls", {left_, right_}, 100},
        {"right and left walls", {right_, left_}, 100},
        {"front and back", {front_, back()}, 50},
        {"top and bottom", {top_, bottom_}, 20},
        {"one plane", {top_}, -1},
        {"one plane twice", {top_, tab}, -1},
        {"a wall of two faces", {top_, tab, bottom_}, 20},
        {"planes across", {left_, top_}, -1},
        {"three planes", {left_, right_, top_}, -1},
        {"hole and plane", {hole_, top_}, -1},
        {"no faces", {}, -1},
        {"no face", {part_}, -1},
    };
    for (const Case& c : cases) {
        const auto size = ht::size_of_faces(c.faces);
        if (c.size < 0) {
            EXPECT_FALSE(size) << c.what;
        } else {
            // The size is dereferenced on the next line, so an empty result has to end the test
            // here.
            ASSERT_TRUE(size) << c.what;
            EXPECT_NEAR(*size, c.size, 1e-9) << c.what;
        }
    }
}

TEST_F(ChecksTest, TwoWallsFacingTheSameWayAreNoFeatureOfSize) {
    // The two tops lie 13 apart, at z = 20 and z = 33, yet both face up and so enclose no
    // material. The bottom at z = 0 faces down, which makes it and the higher top a pair of size
    // 33, even across two bodies.
    const unsigned int higher = top_of(block_body({"10", "10", "33"}, {200, 0, 0}));
    EXPECT_FALSE(ht::size_of_faces({top_, higher}));
    // value_or(0) turns a missing size into a failed comparison, where dereferencing an empty
    // result would be undefined.
    EXPECT_NEAR(ht::size_of_faces({bottom_, higher}).value_or(0), 33, 1e-9);
}

TEST_F(ChecksTest, HolesOfTwoRadiiOrAxesAreNoFeatureOfSize) {
    // Each variation changes one thing against the hole of diameter 20 on the axis x = 50, y = 25:
    // nothing, the diameter by 1, or the axis by 1 in y. The matching one is the outside of
    // another body, so neither the body nor the side of the surface matters to the size.
    const Faces same_axis = faces_of_kind(cylinder_body("20", "7", {50, 25, 40, 0, 0, 1}), ZQ_SURF_CYLINDER);
    const Faces wider = faces_of_kind(cylinder_body("21", "7", {50, 25, 40, 0, 0, 1}), ZQ_SURF_CYLINDER);
    const Faces aside = faces_of_kind(cylinder_body("20", "7", {50, 26, 40, 0, 0, 1}), ZQ_SURF_CYLINDER);
    ASSERT_EQ(same_axis.size(), 1u);
    EXPECT_NEAR(ht::size_of_faces({hole_, same_axis[0]}).value_or(0), 20, 1e-9);
    EXPECT_FALSE(ht::size_of_faces({hole_, wider[0]}));
    EXPECT_FALSE(ht::size_of_faces({hole_, aside[0]}));
}

TEST_F(ChecksTest, CoplanarFacesLieInOnePlaneWithinTheModellingTolerance) {
    // The heights below mean something only with this tolerance: 20.02 is 0.02 above the top and
    // inside it, 20.03 is 0.03 above and outside. If the default changes, this stops the test
    // before the table misleads.
    ASSERT_NEAR(srfc1_[0], 0.0254, 1e-12);
    const unsigned int level = top_of(block_body({"10", "10", "20"}, {200, 0, 0}));
    const unsigned int within = top_of(block_body({"10", "10", "20.02"}, {220, 0, 0}));
    const unsigned int beyond = top_of(block_body({"10", "10", "20.03"}, {240, 0, 0}));
    struct Case {
        const char* what;
        Faces faces;
        bool coplanar;
    };
    const std::vector<Case> cases = {
        {"one face", {top_}, true},
        {"two tops at one height", {top_, level}, true},
        {"a top within the tolerance", {top_, within}, true},
        {"a top beyond the tolerance", {top_, beyond}, false},
        {"parallel planes", {top_, bottom_}, false},
        {"planes across", {top_, left_}, false},
        {"a cylinder", {hole_}, false},
        {"no faces", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ht::faces_coplanar(c.faces), c.coplanar) << c.what;
}

TEST_F(ChecksTest, RelationsCompareThePlanesAndAxesAsGeometry) {
    // Axes tilted from the z axis by about 18.4, 0.3 and 0.8 degrees (the
    // modelling angle tolerance is half a degree).
    ASSERT_NEAR(srfc1_[1], 0.5, 1e-12);
    // An axis (tan a, 0, 1) leans from z by exactly a, which puts one axis on either side of the
    // half degree: 0.3 is inside the tolerance and 0.8 is outside.
    const double small = std::tan(0.3 * std::numbers::pi / 180), large = std::tan(0.8 * std::numbers::pi / 180);
    const Faces tilted = faces_of_kind(cylinder_body("8", "10", {200, 0, 0, 1, 0, 3}), ZQ_SURF_CYLINDER);
    const Faces nearly = faces_of_kind(cylinder_body("8", "10", {220, 0, 0, small, 0, 1}), ZQ_SURF_CYLINDER);
    const Faces off = faces_of_kind(cylinder_body("8", "10", {240, 0, 0, large, 0, 1}), ZQ_SURF_CYLINDER);
    struct Case {
        const char* what;
        Faces feature, datum;
        int relation;
    };
    // A plane is known by its normal and a cylinder by its axis, so mixed pairs read the other way
    // round: the hole's axis runs along the normal of the top, which makes them perpendicular, and
    // at right angles to the normal of the left wall, which makes them parallel. Two opposed walls
    // act as one direction. Faces that share no single direction have no relation, on either side
    // of the comparison.
    const std::vector<Case> cases = {
        {"the same faces", {left_, right_}, {right_, left_}, TOL_RELATION_SAME},
        {"top to bottom", {top_}, {bottom_}, TOL_RELATION_PARALLEL},
        {"top to left", {top_}, {left_}, TOL_RELATION_PERPENDICULAR},
        {"hole to top", {hole_}, {top_}, TOL_RELATION_PERPENDICULAR},
        {"top to hole", {top_}, {hole_}, TOL_RELATION_PERPENDICULAR},
        {"hole to left", {hole_}, {left_}, TOL_RELATION_PARALLEL},
        {"walls to front", {left_, right_}, {front_}, TOL_RELATION_PERPENDICULAR},
        {"tilted axis to hole", tilted, {hole_}, TOL_RELATION_INCLINED},
        {"tilted axis to top", tilted, {top_}, TOL_RELATION_INCLINED},
        {"nearly upright axis to hole", nearly, {hole_}, TOL_RELATION_PARALLEL},
        {"nearly upright axis to top", nearly, {top_}, TOL_RELATION_PERPENDICULAR},
        {"axis beyond the tolerance to hole", off, {hole_}, TOL_RELATION_INCLINED},
        {"mixed faces", {hole_, top_}, {left_}, TOL_RELATION_NONE},
        {"to mixed faces", {left_}, {hole_, top_}, TOL_RELATION_NONE},
        {"planes across each other", {top_, left_}, {front_}, TOL_RELATION_NONE},
        {"to no faces", {top_}, {}, TOL_RELATION_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(ht::relation_of(c.feature, c.datum), c.relation) << c.what;
}

TEST_F(ChecksTest, SteppedHoleAndDepthNeedCoaxialCylindersWithPlanesAcross) {
    counterbore();
    // Same diameter as the hole but an axis 30 further along x, so this case fails on the axes as
    // well as on having one radius.
    const Faces elsewhere = faces_of_kind(cylinder_body("20", "7", {80, 25, 40, 0, 0, 1}), ZQ_SURF_CYLINDER);
    struct Case {
        const char* what;
        Faces faces;
        bool stepped, depth;
    };
    // The two answers are independent. Stepped asks for cylinders of different radii on one axis;
    // depth asks for a plane, and two parallel planes have it without any cylinder. A plane that
    // runs along the axis, as left_ does, spoils both.
    const std::vector<Case> cases = {
        {"hole, bore and floor", {hole_, bore_, floor_}, true, true},
        {"hole and bore", {hole_, bore_}, true, false},
        {"bore and floor", {bore_, floor_}, false, true},
        {"one cylinder", {hole_}, false, false},
        {"a plane along the axis", {hole_, bore_, left_}, false, false},
        {"cylinders on two axes", {hole_, elsewhere[0]}, false, false},
        {"planes only", {top_, floor_}, false, true},
        {"no faces", {}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ht::stepped_faces(c.faces), c.stepped) << c.what;
        EXPECT_EQ(ht::has_depth(c.faces), c.depth) << c.what;
    }
}

TEST_F(ChecksTest, SizeFollowsAnEditOfTheModel) {
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    // The edit must keep the face's tag alive, since the size is then asked through the same
    // right_ that was found before the rebuild.
    ASSERT_TRUE(host::objects::is_alive(right_));
    EXPECT_NEAR(ht::size_of_faces({left_, right_}).value_or(0), 120, 1e-9);
    EXPECT_NEAR(ht::size_of_faces({hole_}).value_or(0), 20, 1e-9);
}

// ---- the table of tolerances ----------------------------------------------

TEST_F(ChecksTest, TheTableTakesEachToleranceOnItsFacesOnly) {
    // Each solid is expected to have one face of its kind, and the whole list is used as a row's
    // faces, so the counts are asserted before the table is built.
    const Faces cone = faces_of_kind(body_of(feature("CONE", {"30", "12", "25"}, {200, 0, 0, 0, 0, 1})), ZQ_SURF_CONE);
    const Faces sphere = faces_of_kind(body_of(feature("SPHERE", {"18"}, {300, 0, 0})), ZQ_SURF_SPHERE);
    ASSERT_EQ(cone.size(), 1u);
    ASSERT_EQ(sphere.size(), 1u);
    const unsigned int level = top_of(block_body({"10", "10", "20"}, {220, 0, 0}));
    constexpr int kNone = TOL_RELATION_NONE, kPar = TOL_RELATION_PARALLEL, kPerp = TOL_RELATION_PERPENDICULAR,
                  kInc = TOL_RELATION_INCLINED, kSame = TOL_RELATION_SAME;
    // The relation is what the caller claims and is not measured: top_ is passed as inclined,
    // parallel or perpendicular with no datum present. A row thus tests the table's rule alone,
    // not the geometry behind the relation.
    struct Case {
        Faces faces;
        int check, relation, pattern;
        bool valid;
    };
    // Most rows come in pairs that change one thing. Check 9 refuses a single plane under pattern
    // 0 and pattern 2 but takes two planes under pattern 2. Check 11 needs a pair of walls and
    // also a relation. Check numbers not in the table, even -1 and 23, are answered with 0 and
    // raise nothing, unlike the other arguments when out of range.
    const std::vector<Case> cases = {
        // form: no datum
        {{top_}, 0, kNone, 0, true},
        {{hole_}, 0, kNone, 0, true},
        {sphere, 0, kNone, 0, false},
        {{top_}, 0, kPar, 0, false},
        {{top_}, 1, kNone, 0, true},
        {{top_, level}, 1, kNone, 0, true},
        {{top_, bottom_}, 1, kNone, 0, false},
        {{hole_}, 1, kNone, 0, false},
        {{top_}, 1, kPerp, 0, false},
        {{hole_}, 2, kNone, 0, true},
        {cone, 2, kNone, 0, true},
        {sphere, 2, kNone, 0, true},
        {{top_}, 2, kNone, 0, false},
        {{hole_}, 2, kPar, 0, false},
        {{hole_}, 3, kNone, 0, true},
        {cone, 3, kNone, 0, false},
        // profiles: any faces, any datum
        {{hole_, top_}, 4, kInc, 0, true},
        {sphere, 5, kNone, 0, true},
        {{}, 5, kNone, 0, false},
        // orientation
        {{top_}, 6, kInc, 0, true},
        {{top_}, 6, kPerp, 0, false},
        {{hole_}, 7, kPerp, 0, true},
        {{hole_}, 7, kPar, 0, false},
        {{top_}, 8, kPar, 0, true},
        {{top_}, 8, kNone, 0, false},
        // location
        {{hole_}, 9, kPerp, 0, true},
        {{top_}, 9, kPerp, 0, false},
        {{top_, front_}, 9, kPerp, 2, true},
        {{top_}, 9, kPerp, 2, false},
        {{hole_}, 10, kPar, 0, true},
        {{hole_}, 10, kNone, 0, false},
        {{hole_}, 10, kSame, 0, false},
        {cone, 10, kPar, 0, false},
        {{left_, right_}, 11, kPerp, 0, true},
        {{left_, right_}, 11, kNone, 0, false},
        {{hole_}, 11, kPar, 0, false},
        // runouts
        {{hole_}, 12, kPar, 0, true},
        {{top_}, 12, kPar, 0, false},
        {{hole_}, 12, kNone, 0, false},
        {cone, 13, kPerp, 0, true},
        {sphere, 13, kPar, 0, false},
        {{hole_}, 13, kNone, 0, false},
        // size, directed dimensions, wall thickness, depth
        {{hole_}, TOL_CHECK_SIZE, kNone, 0, true},
        {{top_}, TOL_CHECK_SIZE, kNone, 0, false},
        {{top_}, TOL_CHECK_DIRECTED_ALONG, kPar, 0, true},
        {{top_}, TOL_CHECK_DIRECTED_ALONG, kNone, 0, false},
        {{top_}, TOL_CHECK_DIRECTED_ACROSS, kSame, 0, true},
        {{top_}, TOL_CHECK_DIRECTED_ACROSS, kNone, 0, false},
        {{left_, right_}, TOL_CHECK_WALL_THICKNESS, kNone, 0, true},
        {{hole_}, TOL_CHECK_WALL_THICKNESS, kNone, 0, false},
        {{top_}, TOL_CHECK_DEPTH, kNone, 0, true},
        {{hole_}, TOL_CHECK_DEPTH, kNone, 0, false},
        // not in the table
        {{top_}, 14, kNone, 0, false},
        {{top_}, 15, kNone, 0, false},
        {{top_}, 19, kNone, 0, false},
        {{top_}, 21, kNone, 0, false},
        {{top_}, -1, kNone, 0, false},
        {{top_}, 23, kNone, 0, false},
    };
    for (const Case& c : cases) {
        TOL_FEAT_tolerance_data_t data{};
        // Filling gives the record arrays that the call at the end of the loop releases, so each
        // row starts from an empty record and leaves nothing behind.
        ht::fill_tolerance_data(c.faces, false, &data);
        EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, c.check, 0, c.pattern, int(c.faces.size()), c.relation),
                  c.valid ? 1 : 0)
            << "check " << c.check << " on " << c.faces.size() << " faces, relation " << c.relation;
        TOL_FEAT_free_tolerance_data(&data);
    }
}

TEST_F(ChecksTest, ToleranceDataOfFacesHoldsTheirKindsAndSize) {
    TOL_FEAT_tolerance_data_t data{};
    // The walls alone would give 100 and the hole alone 20, but together they have no single size,
    // so of_size and size both stay 0. The kinds are stored in the order of the faces given.
    ht::fill_tolerance_data({left_, hole_, right_}, true, &data);
    ASSERT_EQ(data.num_faces, 3);
    EXPECT_EQ(data.faces[1], hole_);
    EXPECT_EQ(data.surface_types[0], ZQ_SURF_PLANE);
    EXPECT_EQ(data.surface_types[1], ZQ_SURF_CYLINDER);
    EXPECT_EQ(data.is_datum, 1);
    EXPECT_EQ(data.of_size, 0);
    EXPECT_EQ(data.size, 0.0);
    TOL_FEAT_free_tolerance_data(&data);
    // Freeing clears the pointer too, which lets the same record be filled again on the next line.
    EXPECT_EQ(data.faces, nullptr);
    ht::fill_tolerance_data({right_, left_}, false, &data);
    EXPECT_EQ(data.of_size, 1);
    EXPECT_NEAR(data.size, 100, 1e-9);
    TOL_FEAT_free_tolerance_data(&data);
    TOL_FEAT_free_tolerance_data(nullptr);
}

TEST_F(ChecksTest, ValidationRefusesValuesOutsideTheirRanges) {
    TOL_FEAT_tolerance_data_t data{};
    ht::fill_tolerance_data({top_}, false, &data);
    struct Case {
        const char* what;
        unsigned int part;
        const TOL_FEAT_tolerance_data_t* data;
        int feature_type, pattern_type, faces, relation, code;
    };
    // The literal 4 in the relation column is TOL_RELATION_NONE, the last valid one. Feature types
    // run from 0 to 25 and pattern types from 0 to 3, so each upper limit is tried at its last
    // value and one past it. Code 0 means that nothing was raised; whether the tolerance is valid
    // is not looked at here.
    const std::vector<Case> cases = {
        {"the last feature type", part_, &data, 25, 0, 1, 4, 0},
        {"feature type past the last", part_, &data, 26, 0, 1, 4, HOST_ERR_BAD_ARGUMENT},
        {"negative feature type", part_, &data, -1, 0, 1, 4, HOST_ERR_BAD_ARGUMENT},
        {"the last pattern type", part_, &data, 0, 3, 1, 4, 0},
        {"pattern type past the last", part_, &data, 0, 4, 1, 4, HOST_ERR_BAD_ARGUMENT},
        {"relation past NONE", part_, &data, 0, 0, 1, 5, HOST_ERR_BAD_ARGUMENT},
        {"negative relation", part_, &data, 0, 0, 1, -1, HOST_ERR_BAD_ARGUMENT},
        {"negative face count", part_, &data, 0, 0, -1, 4, HOST_ERR_BAD_ARGUMENT},
        {"no data", part_, nullptr, 0, 0, 1, 4, HOST_ERR_NULL_ARGUMENT},
        {"no part", 0, &data, 0, 0, 1, 4, HOST_ERR_DEAD_TAG},
        {"a face for the part", top_, &data, 0, 0, 1, 4, HOST_ERR_DEAD_TAG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised([&] { TOL_FEAT_is_valid_tolerance(c.part, c.data, 1, c.feature_type, c.pattern_type,
                                                           c.faces, c.relation); }),
                  c.code)
            << c.what;
    // The copy is shallow and shares its arrays with data. Only data is freed at the end, as
    // freeing both would release the same arrays twice.
    TOL_FEAT_tolerance_data_t broken = data;
    broken.faces = nullptr;
    EXPECT_EQ(raised([&] { TOL_FEAT_is_valid_tolerance(part_, &broken, 1, 0, 0, 1, 4); }), HOST_ERR_NULL_ARGUMENT);
    TOL_FEAT_free_tolerance_data(&data);
}

TEST_F(ChecksTest, CoplanarFacesAreCheckedFaceByFace) {
    // The second entry is a live object but no face. A count of 1 never reaches it, while a count
    // of 2 raises the bad face error. A null list is accepted only with a count of 0, and tag 0 in
    // the list is reported as dead, not as a bad face.
    const unsigned int faces[] = {top_, part_};
    EXPECT_EQ(TOL_FEAT_ask_faces_coplanar(1, faces), 1);
    EXPECT_EQ(TOL_FEAT_ask_faces_coplanar(0, nullptr), 0);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_faces_coplanar(2, faces); }), TOL_ERR_BAD_FACE);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_faces_coplanar(1, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_faces_coplanar(-1, faces); }), HOST_ERR_BAD_ARGUMENT);
    const unsigned int dead[] = {top_, 0};
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_faces_coplanar(2, dead); }), HOST_ERR_DEAD_TAG);
}

// ---- the routines over tolerance features ---------------------------------

TEST_F(ChecksTest, FeatureSizesAreMeasuredOnTheModelAsItStands) {
    const unsigned int hole = tolerance_feature({hole_});
    const unsigned int walls = tolerance_feature({left_, right_});
    const unsigned int top = tolerance_feature({top_});
    double size = -1;
    EXPECT_EQ(TOL_FEAT_is_feature_of_size(hole), 1);
    TOL_FEAT_ask_feature_size(hole, &size);
    EXPECT_NEAR(size, 20, 1e-9);
    EXPECT_EQ(TOL_FEAT_is_feature_of_size(walls), 1);
    TOL_FEAT_ask_feature_size(walls, &size);
    EXPECT_NEAR(size, 100, 1e-9);

    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    // The feature was created while the walls were 100 apart. Reading 120 now shows that the size
    // is measured at each call and not kept from creation.
    TOL_FEAT_ask_feature_size(walls, &size);
    EXPECT_NEAR(size, 120, 1e-9);

    EXPECT_EQ(TOL_FEAT_is_feature_of_size(top), 0);
    // The marker -1 shows at the end that a failed call leaves the caller's variable untouched.
    size = -1;
    std::string text;
    const int id = host::arm_library_frame();
    // The error's text is needed here as well as its code, so the frame is armed by hand. The
    // handler is cancelled only if the call returns. If nothing were raised, text would stay empty
    // and the search for the message below would fail the test.
    try {
        TOL_FEAT_ask_feature_size(top, &size);
        ERROR_cancel_handler(id);
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.code(), TOL_ERR_CANNOT_COMPUTE_SIZE);
        text = e.text();
    }
    EXPECT_NE(text.find("Can't compute size!"), std::string::npos) << text;
    EXPECT_STREQ(ERROR_decode(TOL_ERR_CANNOT_COMPUTE_SIZE), "Can't compute size!");
    EXPECT_EQ(size, -1);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_feature_size(hole, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_is_feature_of_size(hole_); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(ChecksTest, FeatureRelationIsToTheFeatureOfItsDatum) {
    const unsigned int hole = tolerance_feature({hole_});
    const unsigned int top = tolerance_feature({top_});
    const unsigned int walls = tolerance_feature({left_, right_});
    const unsigned int mixed = tolerance_feature({hole_, top_});
    // A second feature on the walls, with the faces in reverse order: SAME is decided by the set
    // of faces, not by the feature's identity.
    const unsigned int same_walls = tolerance_feature({right_, left_});
    // The hole is left without a datum on purpose of the last row of the table, where it stands in
    // the datum's place.
    const unsigned int a = datum_of(top), b = datum_of(walls), c = datum_of(mixed);
    struct Case {
        const char* what;
        unsigned int feature, datum;
        int relation;
    };
    // The datum argument may be a datum, a feature or 0. A feature stands for its own datum, so
    // passing top gives the same answer as passing a. A feature that has no datum gives NONE, as 0
    // does, whereas a face in either place is refused.
    const std::vector<Case> cases = {
        {"hole to the top", hole, a, TOL_RELATION_PERPENDICULAR},
        {"hole to the walls", hole, b, TOL_RELATION_PARALLEL},
        {"top to the walls", top, b, TOL_RELATION_PERPENDICULAR},
        {"the top to its own datum", top, a, TOL_RELATION_SAME},
        {"the same faces", same_walls, b, TOL_RELATION_SAME},
        {"to mixed faces", top, c, TOL_RELATION_NONE},
        {"mixed faces to the top", mixed, a, TOL_RELATION_NONE},
        {"no datum", hole, 0, TOL_RELATION_NONE},
        {"the top's feature for its datum", hole, top, TOL_RELATION_PERPENDICULAR},
        {"a feature without a datum", top, hole, TOL_RELATION_NONE},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TOL_FEAT_ask_feature_relationship(k.feature, k.datum), k.relation) << k.what;
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_feature_relationship(hole, top_); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_feature_relationship(top_, a); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(ChecksTest, RelationToFacesChecksTheFacesAndTheDefinitionKind) {
    const unsigned int hole = tolerance_feature({hole_});
    const unsigned int top[] = {top_}, left[] = {left_}, own[] = {hole_}, bad[] = {top_, part_};
    EXPECT_EQ(TOL_FEAT_ask_relationship_to_faces(hole, 1, top, 0), TOL_RELATION_PERPENDICULAR);
    EXPECT_EQ(TOL_FEAT_ask_relationship_to_faces(hole, 1, left, 6), TOL_RELATION_PARALLEL);
    EXPECT_EQ(TOL_FEAT_ask_relationship_to_faces(hole, 1, own, 3), TOL_RELATION_SAME);
    EXPECT_EQ(TOL_FEAT_ask_relationship_to_faces(hole, 0, nullptr, 0), TOL_RELATION_NONE);
    // These lie outside the accepted definition kinds or between them: 0, 3 and 6 pass above,
    // while 4 is refused although 6 is taken, so a plain range check would not do.
    for (int kind : {-1, 4, 7})
        EXPECT_EQ(raised([&] { TOL_FEAT_ask_relationship_to_faces(hole, 1, top, kind); }), HOST_ERR_BAD_ARGUMENT)
            << kind;
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_relationship_to_faces(hole, 2, bad, 0); }), TOL_ERR_BAD_FACE);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_relationship_to_faces(hole, 1, nullptr, 0); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(ChecksTest, SteppedFacesForEditStayOnTheFeaturesBody) {
    counterbore();
    const unsigned int stepped = tolerance_feature({hole_, bore_}, 21);
    // This cylinder has the bore's diameter and the hole's axis, so by geometry alone it would
    // form a stepped hole with hole_. The body it belongs to is the only ground for refusing it
    // below.
    const Faces other = faces_of_kind(cylinder_body("30", "7", {50, 25, 40, 0, 0, 1}), ZQ_SURF_CYLINDER);
    // The second list stays on the right body but has a single radius, so it fails for its shape,
    // where the third fails for its body.
    const unsigned int good[] = {hole_, bore_, floor_}, single[] = {bore_, floor_}, elsewhere[] = {hole_, other[0]};
    EXPECT_EQ(TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(stepped, 3, good), 1);
    EXPECT_EQ(TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(stepped, 2, single), 0);
    EXPECT_EQ(TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(stepped, 2, elsewhere), 0);
    EXPECT_EQ(TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(stepped, 0, nullptr), 0);
    EXPECT_EQ(raised([&] { TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(hole_, 3, good); }),
              HOST_ERR_WRONG_CLASS);
}

TEST_F(ChecksTest, ToleranceDataOfAFeatureGoesWithTheTable) {
    const unsigned int hole = tolerance_feature({hole_});
    const unsigned int top = tolerance_feature({top_});
    datum_of(hole);
    // Counted after the features and the datum exist, so that only what the two pairs of ask and
    // free allocate can change the number. The comparison at the end then finds a leak in either
    // pair.
    const std::size_t blocks = host::control::live_blocks();
    TOL_FEAT_tolerance_data_t data{};
    TOL_FEAT_ask_tolerance_data(hole, &data);
    EXPECT_EQ(data.is_datum, 1);
    EXPECT_EQ(data.of_size, 1);
    EXPECT_NEAR(data.size, 20, 1e-9);
    // The record now comes from a feature and not from a list of faces, but the same table
    // applies: check 1 refuses the cylinder, while the size check takes it because it has a
    // diameter.
    EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, 1, 0, 0, 1, TOL_RELATION_NONE), 0);
    EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, TOL_CHECK_SIZE, 0, 0, 1, TOL_RELATION_NONE), 1);
    TOL_FEAT_free_tolerance_data(&data);
    TOL_FEAT_ask_tolerance_data(top, &data);
    EXPECT_EQ(data.is_datum, 0);
    EXPECT_EQ(data.of_size, 0);
    EXPECT_EQ(TOL_FEAT_is_valid_tolerance(part_, &data, 1, 0, 0, 1, TOL_RELATION_NONE), 1);
    TOL_FEAT_free_tolerance_data(&data);
    EXPECT_EQ(host::control::live_blocks(), blocks);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_tolerance_data(hole, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_tolerance_data(top_, &data); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace tolerance_checks_test

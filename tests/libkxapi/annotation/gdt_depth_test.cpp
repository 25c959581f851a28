// Depth and wall-thickness tolerances, profile data and unit bases on the
// block with a through hole (diameter 20) and a blind hole (diameter 10,
// depth 15): depths and wall thicknesses measured on the model and
// following its edits, removals, the appended text a new tolerance keeps,
// a wall-thickness feature made whole or not at all, the profile modes the
// standards and faces take, the profile value against the zone's tolerance
// in both unit systems, and a unit basis that changes the first zone only.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/text.h"
#include "host/model/feature/undo.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_part.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

// Sets depth and wall-thickness tolerances, profile values and unit bases through the KX_GDT calls
// and reads them back. Where the caller's records can't show something, such as appended text or
// the slot of the other unit system, the tests ask the host directly. Small builders make the
// caller's records, and the fixture turns a Frame into a live frame on given faces. Refusals are
// checked for what they leave behind: objects, undo marks, memory pools and the values set before.
// Outputs often start at an odd value so that an unwritten one is noticed.
constexpr KX_GDT_characteristic kProfileOfSurface = 5;
constexpr KX_GDT_characteristic kProfileOfLine = 4;
constexpr KX_GDT_characteristic kFlatness = 1;
constexpr KX_GDT_tol_format kLimits = 2;

// A depth tolerance +0.25 / -0.125 of three places.
KX_GDT_depth_tolerance depth_record(double upper = 0.25) {
    KX_GDT_depth_tolerance d{};
    d.upper = {NULL_TAG, upper, 3};
    // The lower limit is given as a positive amount below nominal: 0.125 stands for -0.125. The
    // depth itself stays zero here, as the model supplies it when asked.
    d.lower = {NULL_TAG, 0.125, 3};
    d.tol_format = kLimits;
    d.decimal_places = 3;
    return d;
}

// A wall-thickness tolerance +upper / -0.05 of two places.
KX_GDT_size_tolerance wall_record(double upper) {
    // Fields not set below stay zero, the measured size among them. The upper limit is taken as
    // given, which lets a test pass infinity and see it refused.
    KX_GDT_size_tolerance s{};
    s.size_value_type = 1;
    s.upper = {NULL_TAG, upper, 2};
    s.lower = {NULL_TAG, 0.05, 2};
    s.tol_format = kLimits;
    s.decimal_places = 2;
    return s;
}

// The caller's records of a wall-thickness feature: wall one and wall two.
struct Walls {
    // The parameters point to the set list, the list to the sets and the sets into these vectors,
    // all inside one object. Use a Walls in place: a copy would still point into the object it was
    // copied from.
    std::vector<tag> one, two;
    KX_GDT_face_set sets[2]{};
    KX_GDT_face_set* set_list[2]{};
    KX_GDT_feature_parms parms{};
    Walls(std::vector<tag> a, std::vector<tag> b, int pattern) : one(std::move(a)), two(std::move(b)) {
        // Reads the members and not a and b, which were moved from in the initialiser list and no
        // longer hold the faces.
        sets[0] = {static_cast<int>(one.size()), one.data()};
        sets[1] = {static_cast<int>(two.size()), two.data()};
        set_list[0] = &sets[0];
        set_list[1] = &sets[1];
        parms.num_face_sets = 2;
        parms.face_sets = set_list;
        // The pattern comes in as a plain int so that a test can hand over a value outside the
        // enumeration, such as 7.
        parms.pattern_type = static_cast<KX_GDT_pattern_type>(pattern);
    }
};

// A frame of one row (two with a composite row) without datums.
struct Frame {
    // Rows point to these zones and the record points to the rows, so a Frame too must be used in
    // place and must outlive the call that reads it.
    KX_GDT_tolerance_zone zones[2] = {{0, 0, NULL_TAG, 0.3, 2, 4}, {0, 0, NULL_TAG, 0.1, 2, 4}};
    KX_GDT_frame rows[2]{};
    KX_GDT_fcf fcf{};
    explicit Frame(int characteristic, double tolerance = 0.3) {
        // The tolerance argument reaches the first zone alone; the second keeps 0.1, which lets a
        // test tell the rows apart.
        zones[0].value = tolerance;
        rows[0].zone = &zones[0];
        rows[1].zone = &zones[1];
        // The second row is ready but not counted. A test that wants the composite row raises
        // num_frames to 2.
        fcf = {characteristic, 1, rows};
    }
};

// Adds record handling to the fixture of the block with two holes. Creation goes through the
// KX_GDT calls, while the text helpers speak to the host's own tolerance record.
class GdtDepth : public GdtHolesTest {
protected:
    // A new tolerance feature of the work part with the frame; its frame.
    tag profile_frame(std::vector<tag> faces, const Frame& frame) const {
        KX_GDT_feature_parms parms{};
        parms.num_faces = static_cast<int>(faces.size());
        parms.faces = faces.data();
        tag feature = NULL_TAG;
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value. After a failure the lookup below still runs.
        EXPECT_EQ(KX_GDT_create_fcf(&parms, &frame.fcf, &feature), 0);
        return first_fcf(feature);
    }
    // The depth the feature answers, or -1 for none.
    static double depth_of(tag feature) {
        KX_GDT_depth_tolerance* d = nullptr;
        EXPECT_EQ(KX_GDT_ask_depth_tolerance_parms(feature, &d), 0);
        const double depth = d ? d->depth : -1;
        KX_free(d);
        return depth;
    }
    // Adds the counts the host gives for 0, 1 and 2, so a mark left behind in one of them changes
    // the sum.
    static int marks() {
        return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(2);
    }
    int objects() const { return host::tolerancing::live_objects(part_); }

    // The texts of a host tolerance's appended groups, "group:line".
    static std::vector<std::string> appended(const TOL_FEAT_size_tolerance_t& data) {
        // Walks the four groups in order and writes the group before the text: the line "2X" in
        // group 1 becomes "1:2X". Comparing the result checks the place of a line as well as its
        // wording.
        std::vector<std::string> lines;
        for (int g = 0; g < 4; ++g)
            for (int i = 0; i < data.appended[g].count; ++i) {
                std::string_view chars;
                host::text::characters(data.appended[g].lines[i], chars);
                lines.push_back(std::to_string(g) + ":" + std::string(chars));
            }
        return lines;
    }
    // A host tolerance with the line "2X" after it and "TYP" above it.
    static TOL_FEAT_size_tolerance_t texted_tolerance(TEXT_p_t* after, TEXT_p_t* above) {
        // The record will point to the two arrays, so they belong to the caller and must outlive
        // its use. The caller also frees the strings made here once the tolerance is set.
        TOL_FEAT_size_tolerance_t size{};
        size.size_value_type = 1;
        size.display_kind = 4;
        size.upper.no_expression = size.lower.no_expression = 1;
        size.upper.mm = {0, 0.4, 2};
        size.lower.mm = {0, 0.3, 2};
        size.tol_format = 4;
        *after = TEXT_create_string("2X");
        *above = TEXT_create_string("TYP");
        // Group 1 is the text after and group 3 the text above, with one line each. Groups 0 and 2
        // stay empty.
        size.appended[1] = {1, after};
        size.appended[3] = {1, above};
        return size;
    }
};

// ---- depth ----

TEST_F(GdtDepth, BlindHoleDepthReadsItsNominalAndFollowsTheModel) {
    // A feature without a size tolerance takes the depth tolerance too.
    const tag blind = plain_feature(part_, {blind_});
    ASSERT_EQ(TOL_FEAT_has_size_tolerance(blind), 0);
    const KX_GDT_depth_tolerance given = depth_record();
    ASSERT_EQ(KX_GDT_set_depth_tolerance_parms(blind, &given), 0);
    logical has = false;
    ASSERT_EQ(KX_GDT_has_depth_tolerance(blind, &has), 0);
    EXPECT_TRUE(has);

    KX_GDT_depth_tolerance* d = nullptr;
    // The record given above held no depth, so the depth in the answer is measured on the model:
    // from the top at z = 20 to the floor at z = 5.
    ASSERT_EQ(KX_GDT_ask_depth_tolerance_parms(blind, &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->depth, 15.0, 1e-9);
    EXPECT_DOUBLE_EQ(d->upper.value, 0.25);
    EXPECT_DOUBLE_EQ(d->lower.value, 0.125);
    EXPECT_EQ(d->tol_format, kLimits);
    EXPECT_EQ(d->decimal_places, 3);
    KX_free(d);

    // The cut three shorter: the floor rises to z = 8.
    ASSERT_EQ(set("blind_len", "13"), 0);
    ASSERT_EQ(update(), 0);
    // From 20 down to 8 is 12. The cut starts at z = 21, one above the top, so its length of 13 is
    // one more than the depth. No tolerance was set again; the question measures anew.
    EXPECT_NEAR(depth_of(blind), 12.0, 1e-9);
}

TEST_F(GdtDepth, RemovingTheDepthTwiceFailsTheSecondTime) {
    // Gives the floor along with the wall. The depth must come out as the same 15 that the wall
    // alone gives.
    const tag blind = plain_feature(part_, {blind_, blind_floor_});
    const KX_GDT_depth_tolerance given = depth_record();
    ASSERT_EQ(KX_GDT_set_depth_tolerance_parms(blind, &given), 0);
    EXPECT_NEAR(depth_of(blind), 15.0, 1e-9);
    EXPECT_EQ(KX_GDT_set_depth_tolerance_parms(blind, nullptr), 0);
    EXPECT_EQ(KX_GDT_set_depth_tolerance_parms(blind, nullptr), 1810053);
    logical has = true;
    EXPECT_EQ(KX_GDT_has_depth_tolerance(blind, &has), 0);
    EXPECT_FALSE(has);
    // No depth tolerance: NULL and 0.
    KX_GDT_depth_tolerance sentinel{};
    // Starts at a real record, so the null below must have been written by the call and can't be a
    // leftover.
    KX_GDT_depth_tolerance* d = &sentinel;
    EXPECT_EQ(KX_GDT_ask_depth_tolerance_parms(blind, &d), 0);
    EXPECT_EQ(d, nullptr);
}

TEST_F(GdtDepth, ADepthTheFeatureCannotTakeChangesNothing) {
    // The through hole has no bottom: no depth to tolerance.
    const tag through = plain_feature(part_, {hole_});
    // Taken after the feature is made, so the comparison sees just what the refused call leaves.
    const GdtPools pools = GdtPools::now();
    const KX_GDT_depth_tolerance given = depth_record();
    EXPECT_EQ(KX_GDT_set_depth_tolerance_parms(through, &given), 1830050);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(through), 0);
    EXPECT_EQ(GdtPools::now(), pools);
    // A depth tolerance on a feature whose depth no geometry gives any
    // more: the read fails with the host's code and hands nothing out.
    const tag blind = plain_feature(part_, {blind_});
    ASSERT_EQ(KX_GDT_set_depth_tolerance_parms(blind, &given), 0);
    // Swaps the blind hole's face for the through hole's. The feature keeps its depth tolerance
    // but no longer has a bottom to measure to, a state the setter would have refused.
    TOL_FEAT_faces_edit_t edit{};
    const unsigned int faces[] = {hole_};
    edit.faces = faces;
    edit.num_faces = 1;
    ASSERT_EQ(run([&] { TOL_FEAT_set_faces(blind, &edit); }), 0);
    KX_GDT_depth_tolerance* d = nullptr;
    EXPECT_EQ(KX_GDT_ask_depth_tolerance_parms(blind, &d), 1810109);
    EXPECT_EQ(d, nullptr);
    // The snapshot from the start of the test still fits, although a feature and a tolerance were
    // made since: those don't count in the pools, but a record left by the failed read would.
    EXPECT_EQ(GdtPools::now(), pools);
}

TEST_F(GdtDepth, ANewDepthKeepsTheAppendedText) {
    const tag blind = plain_feature(part_, {blind_});
    TEXT_p_t after[1], above[1];
    TOL_FEAT_size_tolerance_t texted = texted_tolerance(after, above);
    // The text goes in through the host, because the caller's depth record has no place for it.
    ASSERT_EQ(run([&] { TOL_FEAT_set_depth_tolerance(blind, &texted); }), 0);
    // Freed before the tolerance is replaced, so the text found later can't be living on the
    // caller's strings.
    TEXT_free(after[0]);
    TEXT_free(above[0]);

    const KX_GDT_depth_tolerance given = depth_record(0.5);
    ASSERT_EQ(KX_GDT_set_depth_tolerance_parms(blind, &given), 0);
    TOL_FEAT_size_tolerance_t now{};
    ASSERT_EQ(TOL_FEAT_ask_depth_tolerance(blind, &now), 1);
    EXPECT_EQ(appended(now), (std::vector<std::string>{"1:2X", "3:TYP"}));
    // The limit went from 0.4 to 0.5, which shows that the tolerance was really replaced while its
    // text stayed.
    EXPECT_DOUBLE_EQ(now.upper.mm.value, 0.5);
    TOL_FEAT_free_size_tolerance(&now);
}

// ---- wall thickness ----

TEST_F(GdtDepth, WallThicknessBetweenTopAndBottom) {
    Walls walls({top_}, {bottom_}, KX_GDT_RECTANGULAR_PATTERN);
    const KX_GDT_size_tolerance given = wall_record(0.15);
    tag wall = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_wall_thickness(&walls.parms, &given, &wall), 0);
    ASSERT_NE(wall, NULL_TAG);
    // The caller's pattern type comes back narrowed.
    EXPECT_EQ(walls.parms.pattern_type, KX_GDT_ARBITRARY_PATTERN);
    // Creation must not leave an undo mark behind on success either.
    EXPECT_EQ(marks(), 0);

    logical has = false;
    ASSERT_EQ(KX_GDT_has_wall_thickness(wall, &has), 0);
    EXPECT_TRUE(has);
    KX_GDT_size_tolerance* w = nullptr;
    ASSERT_EQ(KX_GDT_ask_wall_thickness_parms(wall, &w), 0);
    ASSERT_NE(w, nullptr);
    // Measured between the two faces, at z = 20 and z = 0; the record given held no size.
    EXPECT_NEAR(w->feature_size, 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(w->upper.value, 0.15);
    EXPECT_DOUBLE_EQ(w->lower.value, 0.05);
    EXPECT_EQ(w->decimal_places, 2);
    // This must come before the record's own block goes. The keywords are reached through w, so
    // they too are released before the final KX_free(w).
    KX_GDT_free(KX_GDT_SIZE_TOLERANCE_RECORD, w);
    if (w->keywords) {
        KX_GDT_free(KX_GDT_MODIFIERS_RECORD, w->keywords);
        KX_free(w->keywords);
    }
    KX_free(w);

    // A pattern outside the caller's table becomes none.
    Walls other({top_}, {bottom_}, 7);
    ASSERT_EQ(KX_GDT_create_wall_thickness(&other.parms, &given, &wall), 0);
    EXPECT_EQ(other.parms.pattern_type, KX_GDT_NO_PATTERN);
}

TEST_F(GdtDepth, OnlyAWallThicknessFeatureAnswersOrLosesItsTolerance) {
    const tag plain = plain_feature(part_, {left_, right_});
    KX_GDT_size_tolerance* w = nullptr;
    // Two opposite faces alone don't make a wall-thickness feature: asking for the tolerance and
    // removing it are both refused until one has been set.
    EXPECT_EQ(KX_GDT_ask_wall_thickness_parms(plain, &w), 1830053);
    EXPECT_EQ(KX_GDT_set_wall_thickness_parms(plain, nullptr), 1830053);
    logical has = true;
    ASSERT_EQ(KX_GDT_has_wall_thickness(plain, &has), 0);
    EXPECT_FALSE(has);

    // A tolerance makes it one (left to right: 100 apart) ...
    const KX_GDT_size_tolerance given = wall_record(0.2);
    ASSERT_EQ(KX_GDT_set_wall_thickness_parms(plain, &given), 0);
    ASSERT_EQ(KX_GDT_ask_wall_thickness_parms(plain, &w), 0);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->feature_size, 100.0, 1e-9);
    KX_free(w->keywords);
    KX_free(w);
    // ... and it stays one without its tolerance.
    ASSERT_EQ(KX_GDT_set_wall_thickness_parms(plain, nullptr), 0);
    KX_GDT_size_tolerance sentinel{};
    w = &sentinel;
    ASSERT_EQ(KX_GDT_ask_wall_thickness_parms(plain, &w), 0);
    EXPECT_EQ(w, nullptr);
    ASSERT_EQ(KX_GDT_has_wall_thickness(plain, &has), 0);
    // This question is about the kind of feature and not about a tolerance being present. The
    // depth question differs: it answers false once the tolerance is removed.
    EXPECT_TRUE(has);
    // Faces that make no feature of size take no wall thickness.
    const tag corner = plain_feature(part_, {top_, left_});
    EXPECT_EQ(KX_GDT_set_wall_thickness_parms(corner, &given), 1830050);
    // The setter can turn a plain feature into a wall-thickness feature, so a refusal must also
    // leave the kind unchanged.
    EXPECT_EQ(TOL_FEAT_is_wall_thickness_feature(corner), 0);
}

TEST_F(GdtDepth, ANewWallThicknessKeepsTheAppendedText) {
    const tag wall = plain_feature(part_, {top_, bottom_});
    TEXT_p_t after[1], above[1];
    TOL_FEAT_size_tolerance_t texted = texted_tolerance(after, above);
    ASSERT_EQ(run([&] { TOL_FEAT_set_wall_thickness(wall, &texted); }), 0);
    TEXT_free(after[0]);
    TEXT_free(above[0]);

    const KX_GDT_size_tolerance given = wall_record(0.35);
    // Sets through the caller's record, which carries no text, over a host tolerance that has
    // some.
    ASSERT_EQ(KX_GDT_set_wall_thickness_parms(wall, &given), 0);
    TOL_FEAT_size_tolerance_t now{};
    ASSERT_EQ(TOL_FEAT_ask_wall_thickness(wall, &now), 1);
    EXPECT_EQ(appended(now), (std::vector<std::string>{"1:2X", "3:TYP"}));
    EXPECT_DOUBLE_EQ(now.upper.mm.value, 0.35);
    TOL_FEAT_free_size_tolerance(&now);
    // The wall thickness is the feature's tolerance annotation: its
    // appended text is the feature's.
    int n = 0;
    char** lines = nullptr;
    // Group 3 is the line above, the same index the host record uses. The lines are separate
    // blocks, so they are freed before the array that points to them.
    ASSERT_EQ(KX_GDT_ask_appended_text(wall, 3, &n, &lines), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(lines[0], "TYP");
    KX_free(lines[0]);
    KX_free(lines);
}

TEST_F(GdtDepth, AWallThicknessFeatureTheFacesRefuseIsNotMade) {
    // The refusal comes late, when a feature has already been started. Objects, marks and pools
    // are all recorded because a half-finished creation could show in any of them.
    const int before = objects(), marks_before = marks();
    const GdtPools pools = GdtPools::now();
    // A cylinder and a plane make no wall.
    Walls walls({hole_}, {bottom_}, KX_GDT_NO_PATTERN);
    const KX_GDT_size_tolerance given = wall_record(0.15);
    tag wall = 99;
    EXPECT_EQ(KX_GDT_create_wall_thickness(&walls.parms, &given, &wall), 1830050);
    // The output is cleared from 99 to NULL_TAG here, unlike the datum creations, which leave it
    // alone when they refuse.
    EXPECT_EQ(wall, NULL_TAG);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(GdtPools::now(), pools);
    // A non-finite limit is refused by the conversion, as late.
    KX_GDT_size_tolerance bad = wall_record(std::numeric_limits<double>::infinity());
    Walls good({top_}, {bottom_}, KX_GDT_NO_PATTERN);
    EXPECT_EQ(KX_GDT_create_wall_thickness(&good.parms, &bad, &wall), 1830050);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(marks(), marks_before);
    // Null arguments by position.
    EXPECT_EQ(KX_GDT_create_wall_thickness(nullptr, &given, &wall), 1830059);
    EXPECT_EQ(KX_GDT_create_wall_thickness(&good.parms, nullptr, &wall), 1830059);
    EXPECT_EQ(KX_GDT_create_wall_thickness(&good.parms, &given, nullptr), 1105006);
    EXPECT_EQ(objects(), before);
}

// ---- profile data ----

struct ProfileCase {
    const char* what;
    int mode;
    double value;
    int status;
};

TEST_F(GdtDepth, TheProfileValueLiesBetweenZeroAndTheZonesTolerance) {
    const tag fcf = profile_frame({top_}, Frame(kProfileOfSurface, 0.3));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both ends are excluded for a zone of 0.3: 0.2999 and 1e-9 pass, 0 and 0.3 don't.
    // Not-a-number needs its own row because comparisons with it are false, so a check that looks
    // for values out of range would let it through.
    const ProfileCase cases[] = {
        {"just below the tolerance", 3, 0.2999, 0},
        {"the tolerance", 3, 0.3, 1830029},
        {"above it", 3, 0.45, 1830029},
        {"zero", 3, 0.0, 1830029},
        {"negative", 3, -0.1, 1830029},
        {"not a number", 3, nan, 1830029},
        {"just above zero", 3, 1e-9, 0},
        {"a mode past 3", 4, 0.1, 1830016},
        {"a negative mode", -1, 0.1, 1830016},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame starts each case with mode 2 (cleared slots).
        ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 2, nullptr), 0);
        const KX_GDT_tolerance_value value{NULL_TAG, c.value, 4};
        EXPECT_EQ(KX_GDT_set_profile_tol_data(fcf, c.mode, &value), c.status);
        int mode = -1;
        KX_GDT_tolerance_value read{99, -1, -1};
        ASSERT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);
        EXPECT_EQ(mode, c.status == 0 ? c.mode : 2);
        EXPECT_EQ(read.expression, NULL_TAG);
        EXPECT_DOUBLE_EQ(read.value, c.status == 0 ? c.value : 0.0);
        // A cleared slot reads as value 0 with one decimal place, so a refused case must show 1
        // and not the 4 that was passed.
        EXPECT_EQ(read.decimal_places, c.status == 0 ? 4 : 1);
    }
    // Mode 3 needs a value, whereas mode 2 takes a null one, as the loop above relies on.
    EXPECT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, nullptr), 1830059);
}

TEST_F(GdtDepth, AProfileValueOfAnExpressionIsTheExpressionsValue) {
    const tag fcf = profile_frame({top_}, Frame(kProfileOfLine, 0.3));
    const tag near = expression_in(part_, "near_tol=0.125");
    const tag far = expression_in(part_, "far_tol=0.5");
    // The number beside an expression is not read.
    const KX_GDT_tolerance_value refused{far, 0.1, 3};
    EXPECT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &refused), 1830029);
    // The reverse case: 9.0 alone would be refused, and the expression's 0.125 makes the call
    // succeed.
    const KX_GDT_tolerance_value taken{near, 9.0, 3};
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &taken), 0);
    int mode = -1;
    KX_GDT_tolerance_value read{};
    ASSERT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(read.expression, near);
    EXPECT_DOUBLE_EQ(read.value, 0.125);
    EXPECT_EQ(read.decimal_places, 3);
    // The other slot holds the value in inches.
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    EXPECT_EQ(data.first.zone.profile.no_expression, 0);
    EXPECT_NEAR(data.first.zone.profile.inch.value, 0.125 / 25.4, 1e-12);
    // The inch slot has an expression too and not just a converted number, in keeping with
    // no_expression being 0.
    EXPECT_NE(data.first.zone.profile.inch.expression, 0u);
    FCF_free_data(&data);
}

// A mode without a value clears both unit systems' slots.
TEST_F(GdtDepth, AModeWithoutAValueClearsBothSlots) {
    const tag fcf = profile_frame({top_}, Frame(kProfileOfLine, 0.3));
    const KX_GDT_tolerance_value given{NULL_TAG, 0.075, 3};
    // Fills the slots first; otherwise the cleared state below could be no more than what a new
    // frame starts with.
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &given), 0);
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 2, nullptr), 0);
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    const TOL_value_t& p = data.first.zone.profile;
    EXPECT_EQ(data.first.zone.profile_mode, 2);
    EXPECT_EQ(p.no_expression, 1);
    // Both groups must go back to no expression, value 0 and one decimal place. Clearing the
    // part's own unit system alone would leave a stale converted value in the other.
    for (const TOL_value_group_t* g : {&p.inch, &p.mm}) {
        EXPECT_EQ(g->expression, 0u);
        EXPECT_EQ(g->value, 0.0);
        EXPECT_EQ(g->decimal_places, 1);
    }
    FCF_free_data(&data);
}

// The caller's zone and frame records carry no profile data: a zone or a
// frame set again keeps what the zone held.
TEST_F(GdtDepth, ProfileDataStaysWhenTheZonesOrTheFrameAreSetAgain) {
    const tag fcf = profile_frame({top_}, Frame(kProfileOfLine, 0.3));
    const KX_GDT_tolerance_value given{NULL_TAG, 0.075, 3};
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &given), 0);
    const auto profile = [&] {
        int mode = -1;
        KX_GDT_tolerance_value read{};
        EXPECT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);
        return std::pair{mode, read.value};
    };
    // The new zone differs from the old one, so the call has real work to do, and 0.075 still lies
    // below 0.4 as well as below the 0.35 used next.
    const KX_GDT_tolerance_zone wider{0, 0, NULL_TAG, 0.4, 2, 4};
    ASSERT_EQ(KX_GDT_set_tolerance_zones(fcf, 1, &wider, nullptr), 0);
    EXPECT_EQ(profile(), (std::pair{3, 0.075}));
    const Frame again(kProfileOfLine, 0.35);
    ASSERT_EQ(KX_GDT_set_fcf(fcf, &again.fcf), 0);
    EXPECT_EQ(profile(), (std::pair{3, 0.075}));
}

TEST_F(GdtDepth, ProfileDataOfAnInchFrameUsesTheInchSlot) {
    // New features go to the work part, so the switch must come before the frame is made. The
    // 0.012 and 0.004 below are then inches.
    CONTEXT_set_work_part(inch_part_);
    const tag fcf = profile_frame({inch_top()}, Frame(kProfileOfSurface, 0.012));
    const KX_GDT_tolerance_value value{NULL_TAG, 0.004, 4};
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &value), 0);
    int mode = -1;
    KX_GDT_tolerance_value read{};
    ASSERT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);
    EXPECT_DOUBLE_EQ(read.value, 0.004);
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    EXPECT_DOUBLE_EQ(data.first.zone.profile.inch.value, 0.004);
    // 0.004 inch times 25.4 is 0.1016 mm. The inch slot holds the number as given and the other
    // one the converted value.
    EXPECT_NEAR(data.first.zone.profile.mm.value, 0.1016, 1e-12);
    EXPECT_EQ(data.first.zone.profile.no_expression, 1);
    FCF_free_data(&data);
    // Against the zone in inches: 0.012 is the limit.
    const KX_GDT_tolerance_value at_limit{NULL_TAG, 0.012, 4};
    EXPECT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &at_limit), 1830029);
}

struct StandardCase {
    KX_GDT_standard standard;
    int mode;
    int status;
};

TEST_F(GdtDepth, TheStandardLimitsTheProfileModes) {
    const tag fcf = profile_frame({top_}, Frame(kProfileOfSurface, 0.3));
    // Standard 3 takes mode 0 alone. Standards 1 and 4 refuse mode 3 but accept modes 2 and 1 in
    // these rows, and standards 2 and 0 accept mode 3.
    const StandardCase cases[] = {
        {3, 0, 0}, {3, 1, 1830033}, {3, 2, 1830033}, {3, 3, 1830033},
        {1, 3, 1830033}, {1, 2, 0}, {4, 3, 1830033}, {4, 1, 0},
        {2, 3, 0}, {0, 3, 0},
    };
    for (const StandardCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "standard " << c.standard << " mode " << c.mode);
        // Goes back to standard 0 before the mode is reset, so the reset isn't judged by the
        // previous row's standard. The row's standard comes last, and a refused mode then shows as
        // mode 0.
        ASSERT_EQ(KX_GDT_set_tolerancing_standard(0), 0);
        ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 0, nullptr), 0);
        ASSERT_EQ(KX_GDT_set_tolerancing_standard(c.standard), 0);
        const KX_GDT_tolerance_value value{NULL_TAG, 0.1, 2};
        EXPECT_EQ(KX_GDT_set_profile_tol_data(fcf, c.mode, &value), c.status);
        int mode = -1;
        KX_GDT_tolerance_value read{};
        ASSERT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);
        EXPECT_EQ(mode, c.status == 0 ? c.mode : 0);
    }
}

TEST_F(GdtDepth, AProfileOfSurfaceOnCoplanarFacesTakesOnlyTheCoplanarMode) {
    // A slot across the top splits it into two faces in one plane.
    feature("BLOCK", {"20", "60", "8"}, {40, -5, 15}, {}, FREC_ask_body(hole_cylinder_), FEAT_SIGN_SUBTRACT);
    // The cutting block reaches from z = 15 to 23, so it goes 5 deep into the top at 20 and leaves
    // a floor at 15.
    ASSERT_EQ(update(), 0);
    std::vector<tag> tops;
    for (int f : host::kernel::faces_of(body_)) {
        int type = 0, sense = 1;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        // The direction times the sense picks faces that look upwards. The slot's floor does so
        // too, at z = 15, and the height test is what keeps it out.
        if (type == 4001 && d[2] * sense > 0.5 && std::abs(p[2] - 20) < 1e-9) tops.push_back(host::kernel::object_of(f));
    }
    ASSERT_EQ(tops.size(), 2u);
    const tag surface = profile_frame(tops, Frame(kProfileOfSurface, 0.3));
    const KX_GDT_tolerance_value value{NULL_TAG, 0.1, 2};
    // The refusal has the same code as a mode the standard doesn't allow, so the code alone
    // doesn't tell which rule was broken.
    for (int mode : {0, 2, 3}) EXPECT_EQ(KX_GDT_set_profile_tol_data(surface, mode, &value), 1830033) << mode;
    EXPECT_EQ(KX_GDT_set_profile_tol_data(surface, 1, &value), 0);
    // A profile of a line on the same faces takes every mode, and so does a
    // profile of the surface to a datum.
    const tag line = profile_frame(tops, Frame(kProfileOfLine, 0.3));
    EXPECT_EQ(KX_GDT_set_profile_tol_data(line, 3, &value), 0);
    KX_GDT_datum_reference ref{datum_feature(bottom_, "A", 0), nullptr, 0};
    Frame related(kProfileOfSurface, 0.3);
    // One datum reference is the whole difference from the frame refused above; mode 3 passes with
    // it.
    related.rows[0].primary = &ref;
    const tag to_datum = profile_frame(tops, related);
    EXPECT_EQ(KX_GDT_set_profile_tol_data(to_datum, 3, &value), 0);
}

TEST_F(GdtDepth, ProfileDataOnlyOfAProfileFrame) {
    const tag flatness = profile_frame({top_}, Frame(kFlatness, 0.3));
    const KX_GDT_tolerance_value value{NULL_TAG, 0.1, 2};
    EXPECT_EQ(KX_GDT_set_profile_tol_data(flatness, 3, &value), 1830028);
    // Even mode 0 without a value, which would change nothing, is refused: the kind of frame is
    // tested whatever the mode.
    EXPECT_EQ(KX_GDT_set_profile_tol_data(flatness, 0, nullptr), 1830028);
    int mode = -1;
    KX_GDT_tolerance_value read{};
    EXPECT_EQ(KX_GDT_ask_profile_tol_data(flatness, &mode, &read), 1830028);
    EXPECT_EQ(mode, -1);
    FCF_data_t data{};
    FCF_ask_data(flatness, &data);
    EXPECT_EQ(data.first.zone.profile_mode, 0);
    FCF_free_data(&data);
    // A feature is no frame, a frame no feature.
    const tag feature = FCF_ask_feature(flatness);
    // The two kinds of wrong object have different codes: 1830005 where a frame is expected and a
    // feature given, 1830002 the other way round.
    EXPECT_EQ(KX_GDT_ask_profile_tol_data(feature, &mode, &read), 1830005);
    EXPECT_EQ(KX_GDT_set_unit_basis(feature, 1, nullptr), 1830005);
    logical has = false;
    EXPECT_EQ(KX_GDT_has_depth_tolerance(flatness, &has), 1830002);
    EXPECT_EQ(KX_GDT_has_wall_thickness(flatness, &has), 1830002);
    EXPECT_EQ(KX_GDT_ask_profile_tol_data(flatness, nullptr, &read), 1105005);
    EXPECT_EQ(KX_GDT_ask_profile_tol_data(flatness, &mode, nullptr), 1105006);
}

// ---- unit basis ----

TEST_F(GdtDepth, AUnitBasisChangesTheFirstZoneOnly) {
    // A position of the hole to the bottom, with a composite row.
    const tag datum = datum_feature(bottom_, "A", 0);
    KX_GDT_datum_reference ref{datum, nullptr, 0};
    Frame frame(9, 0.3);
    frame.rows[0].primary = &ref;
    frame.rows[1].primary = &ref;
    // Brings in the second row, so there is a zone that the unit basis must leave alone.
    frame.fcf.num_frames = 2;
    const tag fcf = profile_frame({hole_}, frame);
    ASSERT_NE(fcf, NULL_TAG);
    const tag first = expression_in(part_, "ub_a=0.05"), second = expression_in(part_, "ub_b=25"),
              third = expression_in(part_, "ub_c=40");

    KX_GDT_unit_basis basis{};
    // The record begins with the third expression, followed by the first and the second. Read in
    // the order written, the tags would seem to be mixed up; the checks below show which is which.
    basis.kind2 = {third, first, second, 3, 1};
    ASSERT_EQ(KX_GDT_set_unit_basis(fcf, 2, &basis), 0);
    basis.kind2 = {};  // the zone keeps its own copy

    KX_GDT_tolerance_zone* zone = nullptr;
    KX_GDT_modifiers* modifiers = nullptr;
    // Zones are asked for by number from 1: the first row here, the composite row with 2.
    ASSERT_EQ(KX_GDT_ask_tolerance_zone(fcf, 1, &zone, &modifiers), 0);
    ASSERT_NE(modifiers, nullptr);
    ASSERT_NE(modifiers->kind2_data, nullptr);
    EXPECT_EQ(modifiers->kind2_data->first_expression, first);
    EXPECT_EQ(modifiers->kind2_data->second_expression, second);
    EXPECT_EQ(modifiers->kind2_data->third_expression, third);
    EXPECT_EQ(modifiers->kind2_data->decimal_places, 3);
    EXPECT_EQ(modifiers->kind1_data, nullptr);
    EXPECT_DOUBLE_EQ(zone->value, 0.3);
    KX_free(zone);
    KX_GDT_free(KX_GDT_MODIFIERS_RECORD, modifiers);
    KX_free(modifiers);
    ASSERT_EQ(KX_GDT_ask_tolerance_zone(fcf, 2, &zone, &modifiers), 0);
    // No modifiers at all on the second zone: the basis was not spread over the frame.
    EXPECT_EQ(modifiers, nullptr);
    EXPECT_DOUBLE_EQ(zone->value, 0.1);
    KX_free(zone);

    // Entry 1 replaces it with a two-value basis.
    basis.kind1 = {NULL_TAG, first, 0, 2, 0};
    ASSERT_EQ(KX_GDT_set_unit_basis(fcf, 1, &basis), 0);
    ASSERT_EQ(KX_GDT_ask_tolerance_zone(fcf, 1, &zone, &modifiers), 0);
    ASSERT_NE(modifiers, nullptr);
    ASSERT_NE(modifiers->kind1_data, nullptr);
    EXPECT_EQ(modifiers->kind1_data->first_expression, first);
    EXPECT_EQ(modifiers->kind1_data->second_expression, NULL_TAG);
    // The two bases exclude each other: setting entry 1 has to take away what entry 2 stored.
    EXPECT_EQ(modifiers->kind2_data, nullptr);
    KX_free(zone);
    KX_GDT_free(KX_GDT_MODIFIERS_RECORD, modifiers);
    KX_free(modifiers);

    // The basis passed is the one accepted just before, so the refusal can come from the entry
    // alone; 1 and 2 are the entries taken.
    for (int entry : {0, 3, -1}) EXPECT_EQ(KX_GDT_set_unit_basis(fcf, entry, &basis), 1830025) << entry;
    EXPECT_EQ(KX_GDT_set_unit_basis(fcf, 2, nullptr), 1830059);
}

// ---- queries ----

TEST_F(GdtDepth, QueriesLeaveASavedPartUnmodified) {
    const tag blind = plain_feature(part_, {blind_});
    const KX_GDT_depth_tolerance depth = depth_record();
    ASSERT_EQ(KX_GDT_set_depth_tolerance_parms(blind, &depth), 0);
    Walls walls({top_}, {bottom_}, KX_GDT_NO_PATTERN);
    const KX_GDT_size_tolerance size = wall_record(0.15);
    tag wall = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_wall_thickness(&walls.parms, &size, &wall), 0);
    const tag fcf = profile_frame({top_}, Frame(kProfileOfSurface, 0.3));
    const KX_GDT_tolerance_value value{NULL_TAG, 0.2, 2};
    ASSERT_EQ(KX_GDT_set_profile_tol_data(fcf, 3, &value), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    // Has to hold before the questions begin; otherwise the same check at the end would prove
    // nothing.
    ASSERT_FALSE(KX_PART_is_modified(part_));
    const int marks_before = marks();

    // Depth and wall thickness are measured when asked, so these are the questions with the most
    // reason to touch the model.
    EXPECT_NEAR(depth_of(blind), 15.0, 1e-9);
    logical has = false;
    EXPECT_EQ(KX_GDT_has_depth_tolerance(blind, &has), 0);
    EXPECT_EQ(KX_GDT_has_wall_thickness(wall, &has), 0);
    KX_GDT_size_tolerance* w = nullptr;
    EXPECT_EQ(KX_GDT_ask_wall_thickness_parms(wall, &w), 0);
    if (w) KX_free(w->keywords);
    KX_free(w);
    int mode = 0;
    KX_GDT_tolerance_value read{};
    EXPECT_EQ(KX_GDT_ask_profile_tol_data(fcf, &mode, &read), 0);

    EXPECT_FALSE(KX_PART_is_modified(part_));
    // A question that worked under a temporary mark would have to take it away again.
    EXPECT_EQ(marks(), marks_before);
}

}  // namespace

// Law extensions: a sheet off a block's top front edge (100 long, from
// (0, 0, 20) to (100, 0, 20)) driven by length and angle laws; the record's
// checks in order, the string and spine checks, the geometric checks, edits,
// queries and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/feature.h"
#include "kx_modl_lawext.h"
#include "kx_undo.h"
#include "secsrf_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds to the base fixture what a law extension record needs: the top front edge as profile, an
// upward direction and an empty spine. Records built by record() and off_top() borrow pointers
// into the fixture (no_spine, face_array) and law handles kept in laws, so they must not outlive
// the test, and the tests never free those laws themselves.
class LawExtensionTest : public SectionSurfaceTest {
public:
    void SetUp() override {
        SectionSurfaceTest::SetUp();
        // The base SetUp has to run first, because the edge search needs block and the direction
        // needs part.
        edge = edge_between(0, 0, 20, 100, 0, 20);
        ASSERT_NE(edge, NULL_TAG);
        double up[3] = {0, 0, 1};
        ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, up, &upward), 0);
        KX_MODL_init_string_list(&no_spine);
    }
    void TearDown() override {
        // Goes through every handle the helpers or tests registered, also those a test has since
        // replaced in its record. This happens before the base fixture takes down what the laws
        // were made in.
        for (KX_MODL_law_handle l : laws) KX_MODL_free_law(l);
        SectionSurfaceTest::TearDown();
    }
    // Finds an edge of the block by its two end points by walking the body's edge list. The ends
    // match in either order, since an edge's own direction need not be the one the caller thought
    // of. Gives NULL_TAG when nothing matches, which SetUp turns into a failure.
    tag edge_between(double x0, double y0, double z0, double x1, double y1, double z1) {
        tag body = FREC_ask_body(block);
        tag_list* edges = nullptr;
        if (KX_MODL_ask_body_edges(body, &edges) != 0) return NULL_TAG;
        int n = 0;
        KX_MODL_ask_list_count(edges, &n);
        tag found = NULL_TAG;
        const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
        auto near = [](const double* p, const double* q) {
            return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 1e-6;
        };
        for (int i = 0; i < n && found == NULL_TAG; ++i) {
            tag e = NULL_TAG;
            KX_MODL_ask_list_item(edges, i, &e);
            double p0[3], p1[3];
            int count = 0;
            // An edge without two distinct end vertices can't match a pair of points, and p0 and
            // p1 are not to be read after a failed call.
            if (KX_MODL_ask_edge_verts(e, p0, p1, &count) != 0 || count != 2) continue;
            if ((near(p0, a) && near(p1, b)) || (near(p0, b) && near(p1, a))) found = e;
        }
        // The list belongs to this function once the ask succeeded. The tag in found is a plain
        // value and outlives it.
        KX_MODL_delete_list(&edges);
        return found;
    }
    // Makes a law without spine or points and registers it for TearDown. Here type 1 is used for a
    // constant, which takes start alone, and type 2 for a linear run from start to end. EXPECT is
    // used because ASSERT can't appear in a function that returns a value.
    KX_MODL_law_handle law(int type, const char* start, const char* end = "0") {
        KX_MODL_law_handle l = nullptr;
        string_list none{};
        EXPECT_EQ(KX_MODL_create_law(type, start, end, none, none, 0, nullptr, nullptr, NULL_TAG, 0, &l), 0);
        laws.push_back(l);
        return l;
    }
    // Type 1 upward from the edge: constant length 20, angle 0.
    KX_MODL_law_extension record() {
        KX_MODL_law_extension r{};
        r.type = 1;
        // Each call makes two new laws. A test may simply overwrite either handle afterwards,
        // since laws still holds the old one.
        r.radius_law = law(1, "20");
        r.angle_law = law(1, "0");
        r.profile = string_of(edge);
        r.direction = upward;
        // No spine is said by a list with a count of 0. A null pointer here is refused with
        // 875091.
        r.spine = &no_spine;
        r.tolerance = 0.01;
        r.second_tolerance = 0.5;
        return r;
    }
    // Type 0 off the top face.
    KX_MODL_law_extension off_top(const char* angle) {
        KX_MODL_law_extension r = record();
        r.type = 0;
        // Type 0 takes its reference from the faces, so the direction is cleared and the record
        // carries a face array in its place.
        r.direction = NULL_TAG;
        r.angle_law = law(1, angle);
        face_array = {top};
        // Points at the vector's storage. A test that assigns face_array anew has to set r.faces
        // and r.face_count again, as the assignment may move the storage.
        r.faces = face_array.data();
        r.face_count = 1;
        return r;
    }
    // The box holds the minimum x, y, z and then the maximum x, y, z, so box[1] is the lowest y
    // and box[5] the highest z.
    static void box_of(tag feature, double box[6]) {
        ZQ_TOPOL_find_box(host::kernel::entity_of(FREC_ask_body(feature)), box);
    }
    tag edge = NULL_TAG, upward = NULL_TAG;
    string_list no_spine{};
    std::vector<tag> face_array;
    std::vector<KX_MODL_law_handle> laws;
};

TEST_F(LawExtensionTest, ConstantAndLinearLengthsGiveTheirAreasAndTheSheetFollowsAnEdit) {
    KX_MODL_law_extension r = record();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    ASSERT_NE(f, NULL_TAG);
    // 100 along the edge times a length of 20. The allowance is relative, one millionth of the
    // expected area.
    EXPECT_NEAR(area_of(f), 2000, 1e-6 * 2000);
    double box[6];
    box_of(f, box);
    EXPECT_NEAR(box[5], 40, 1e-6);  // from z 20 up to 40
    // A length from 10 to 40 along the edge: a trapezoid of 2500.
    r.radius_law = law(2, "10", "40");
    tag g = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &g), 0);
    // The mean length is (10 + 40) / 2 = 25, times 100 along the edge.
    EXPECT_NEAR(area_of(g), 2500, 1e-6 * 2500);
    // Edited back to a constant 20 (and both sides): the sheet follows at
    // the update.
    r.radius_law = law(1, "20");
    r.option_a = 1;
    ASSERT_EQ(KX_MODL_edit_law_extension(&r, g), 0);
    // The edit alone changes the stored definition, not the sheet, so the old area still stands
    // until the update.
    EXPECT_NEAR(area_of(g), 2500, 1e-6 * 2500);
    ASSERT_EQ(KX_MODL_update(), 0);
    // With option_a at 1 the sheet extends 20 to both sides, so 100 * (20 + 20) = 4000.
    EXPECT_NEAR(area_of(g), 4000, 1e-6 * 4000);
}

TEST_F(LawExtensionTest, UndoTakesTheEditBackAndThenTheSheet) {
    KX_UNDO_mark_id_t before = 0, made = 0;
    // Two marks split the story: undoing to the second takes back only the edit, undoing to the
    // first takes back the creation as well.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &before), 0);
    KX_MODL_law_extension r = record();
    r.radius_law = law(2, "10", "40");
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    ASSERT_EQ(KX_UNDO_set_mark(1, "made", &made), 0);
    // Edited to a constant 20 on both sides: 4000 once updated.
    r.radius_law = law(1, "20");
    r.option_a = 1;
    ASSERT_EQ(KX_MODL_edit_law_extension(&r, f), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(f), 4000, 1e-6 * 4000);
    // Undone: the linear law one way again, also at the next update.
    ASSERT_EQ(KX_UNDO_undo_to_mark(made, nullptr), 0);
    // The undo itself brings the old sheet back. The update that follows must then rebuild the
    // same area, which shows that the definition went back along with the geometry.
    EXPECT_NEAR(area_of(f), 2500, 1e-6 * 2500);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(f), 2500, 1e-6 * 2500);
    KX_MODL_law_extension got{};
    ASSERT_EQ(KX_MODL_ask_law_extension(f, &got), 0);
    EXPECT_EQ(got.option_a, 0);
    KX_MODL_free_law_extension(&got, true);
    // Undone to before it: no feature.
    ASSERT_EQ(KX_UNDO_undo_to_mark(before, nullptr), 0);
    EXPECT_EQ(host::feature::find(f), nullptr);
}

TEST_F(LawExtensionTest, AskedBackItEditsUnchangedAndFreesEveryBlock) {
    KX_MODL_law_extension r = record();
    r.radius_law = law(2, "10", "40");
    r.option_b = 1;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    // The baselines are taken after creation, so what the feature itself keeps is not mistaken for
    // something the query leaked.
    const auto blocks = host::control::live_blocks();
    const int laws_now = MODL_law_count();
    KX_MODL_law_extension got{};
    ASSERT_EQ(KX_MODL_ask_law_extension(f, &got), 0);
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(got.direction, upward);
    EXPECT_EQ(got.face_count, 0);
    EXPECT_EQ(got.faces, nullptr);
    ASSERT_NE(got.profile, nullptr);
    ASSERT_EQ(got.profile->count, 1);
    EXPECT_EQ(got.profile->objects[0], edge);
    // The empty spine comes back as a record with a count of 0 and not as null, which the edit
    // below would refuse.
    ASSERT_NE(got.spine, nullptr);
    EXPECT_EQ(got.spine->count, 0);
    EXPECT_DOUBLE_EQ(got.tolerance, 0.01);
    EXPECT_DOUBLE_EQ(got.second_tolerance, 0.5);
    EXPECT_EQ(got.option_a, 0);
    EXPECT_EQ(got.option_b, 1);  // read back: the record edits the feature unchanged
    ASSERT_NE(got.radius_law, nullptr);
    ASSERT_NE(got.angle_law, nullptr);
    // The query hands out two laws of its own, one for length and one for angle, which the caller
    // has to release.
    EXPECT_EQ(MODL_law_count(), laws_now + 2);
    ASSERT_EQ(KX_MODL_edit_law_extension(&got, f), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(f), 2500, 1e-6 * 2500);
    // Called with true, this also releases the two laws of the query, so the law count returns to
    // its baseline. The edit in between must not have left the feature relying on them.
    KX_MODL_free_law_extension(&got, true);
    EXPECT_EQ(got.profile, nullptr);
    EXPECT_EQ(got.faces, nullptr);
    EXPECT_EQ(got.direction, NULL_TAG);
    EXPECT_EQ(MODL_law_count(), laws_now);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

// Runs one length of 20 at three angles. The area stays 2000 each time because the angle only
// swings the sheet about the edge, so the box is what tells the cases apart. At 30 degrees the
// lowest y is -20 cos 30, about -17.32, and the highest z is 20 + 10 = 30.
TEST_F(LawExtensionTest, OffAFaceTheAngleTurnsFromTheFaceTowardItsNormal) {
    // Angle 0 continues the top face outward (toward -y); 90 leaves it
    // upward; 30 rises 20 sin 30 = 10 over 20 cos 30 outward.
    struct Case {
        const char* angle;
        double y_min, z_max;
    } cases[] = {{"0", -20, 20}, {"90", 0, 40}, {"30", -20 * std::cos(kPi / 6), 30}};
    for (const Case& c : cases) {
        KX_MODL_law_extension r = off_top(c.angle);
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0) << c.angle;
        EXPECT_NEAR(area_of(f), 2000, 1e-6 * 2000) << c.angle;
        double box[6];
        box_of(f, box);
        EXPECT_NEAR(box[1], c.y_min, 1e-6) << c.angle;
        EXPECT_NEAR(box[5], c.z_max, 1e-6) << c.angle;
    }
}

TEST_F(LawExtensionTest, OfSeveralFacesTheOneAtTheProfileComesFirst) {
    KX_MODL_law_extension r = off_top("90");
    // The back face is put first on purpose. It lies at y = 50, away from the edge at y = 0, so
    // the creation has to swap the two in the caller's own array.
    face_array = {back, top};
    r.faces = face_array.data();
    r.face_count = 2;
    // Journalling must be on before the creation for call_count to see its host calls.
    host::control::set_journal(true);
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    EXPECT_EQ(face_array[0], top);
    EXPECT_EQ(face_array[1], back);
    // Its sense was asked (more than one face).
    EXPECT_GE(host::control::call_count("KI_idsoff"), 1);
}

// Several cases spoil two fields at once, and the code returned shows which check runs first. The
// first case has no profile strings and also type 7, yet answers 875242 and not the type's 875072.
TEST_F(LawExtensionTest, TheRecordIsCheckedInOrder) {
    string_list empty{};
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so the shared empty
        // list is handed in as an argument.
        void (*spoil)(KX_MODL_law_extension&, string_list&);
        int code;
    } cases[] = {
        {"no profile strings", [](KX_MODL_law_extension& r, string_list& e) { r.profile = &e, r.type = 7; }, 875242},
        {"a type of 2", [](KX_MODL_law_extension& r, string_list&) { r.type = 2, r.radius_law = nullptr; }, 875072},
        {"faces without count",
         [](KX_MODL_law_extension& r, string_list&) { r.type = 0, r.faces = &r.direction, r.face_count = 0; }, 875245},
        {"no faces", [](KX_MODL_law_extension& r, string_list&) { r.type = 0, r.face_count = 1; }, 875245},
        {"no direction", [](KX_MODL_law_extension& r, string_list&) { r.direction = NULL_TAG, r.spine = nullptr; }, 875126},
        {"a spine of -1 strings",
         [](KX_MODL_law_extension& r, string_list& e) { e.count = -1, r.spine = &e, r.angle_law = nullptr; }, 875091},
        {"no spine record", [](KX_MODL_law_extension& r, string_list&) { r.spine = nullptr; }, 875091},
        {"a missing law before a bad tolerance",
         [](KX_MODL_law_extension& r, string_list&) { r.angle_law = nullptr, r.tolerance = 0; }, 875211},
        {"a tolerance of 0", [](KX_MODL_law_extension& r, string_list&) { r.tolerance = 0; }, 875036},
        {"a second tolerance of -0.1", [](KX_MODL_law_extension& r, string_list&) { r.second_tolerance = -0.1; }, 875036},
        {"option a of 2", [](KX_MODL_law_extension& r, string_list&) { r.option_a = 2; }, 875179},
        {"option b of -1", [](KX_MODL_law_extension& r, string_list&) { r.option_b = -1; }, 875179},
    };
    for (const Case& c : cases) {
        KX_MODL_law_extension r = record();
        // The case with -1 strings writes into the shared list, so it is reset for each case.
        empty = string_list{};
        c.spoil(r, empty);
        // Starts from a value other than NULL_TAG, so that finding NULL_TAG afterwards proves the
        // refused call cleared the output.
        tag f = 77;
        EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), c.code) << c.what;
        EXPECT_EQ(f, NULL_TAG) << c.what;
    }
    tag f = 77;
    EXPECT_EQ(KX_MODL_create_law_extension(nullptr, &f), 875179);
    EXPECT_EQ(f, NULL_TAG);
    KX_MODL_law_extension r = record();
    EXPECT_EQ(KX_MODL_create_law_extension(&r, nullptr), 1105005);
    // The feature's check comes before the record's: an edit or a query of
    // no law extension answers 670079, also without a record.
    EXPECT_EQ(KX_MODL_edit_law_extension(&r, block), 670079);
    EXPECT_EQ(KX_MODL_edit_law_extension(nullptr, block), 670079);
    KX_MODL_law_extension got{};
    EXPECT_EQ(KX_MODL_ask_law_extension(block, &got), 670079);
    EXPECT_EQ(KX_MODL_ask_law_extension(block, nullptr), 670079);
    // The options are looked at after the strings: a bad option with a
    // profile the string check refuses answers the profile's code.
    r.option_a = 2;
    // A result of 2 from the string check stands for 875094 on a profile. Once the script is
    // cleared, the same record gets past the strings and its option_a of 2 answers 875179.
    host::control::give_outputs("CMP_validate_strings", {2});
    f = 77;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875094);
    EXPECT_EQ(f, NULL_TAG);
    host::control::clear_script("CMP_validate_strings");
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875179);
}

TEST_F(LawExtensionTest, TheSessionIsAskedBeforeAnyArgument) {
    // Filled by hand and not by record(), so no laws are registered and TearDown has none to free
    // after the session is replaced.
    KX_MODL_law_extension r{};
    r.type = 5;
    fresh();
    tag f = 77;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, nullptr), 1105000);
    EXPECT_EQ(KX_MODL_create_law_extension(nullptr, &f), 1105000);
    EXPECT_EQ(f, 77u);  // refused before the output is cleared
    EXPECT_EQ(KX_MODL_edit_law_extension(nullptr, block), 1105000);
    EXPECT_EQ(KX_MODL_ask_law_extension(block, nullptr), 1105000);
}

TEST_F(LawExtensionTest, StringFailuresMapByRole) {
    // The host's string check scripted to each result: the profile's codes.
    const int profile_codes[] = {875098, 875094, 875058, 875095, 875096, 875093, 875105, 875052};
    // Results count from 1 and the table from 0: result 1 gives 875098 and result 8 gives 875052.
    for (int result = 1; result <= 8; ++result) {
        KX_MODL_law_extension r = record();
        tag f = NULL_TAG;
        host::control::give_outputs("CMP_validate_strings", {result});
        EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), profile_codes[result - 1]) << result;
        // Cleared in each round, and after the last one the spine checks below run against the
        // host's own string check.
        host::control::clear_script("CMP_validate_strings");
    }
    // The spine's: an object that is no curve (2), strings that do not
    // meet (3).
    double at[3] = {5, 5, 5};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    KX_MODL_law_extension r = record();
    r.spine = string_of(point);
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875088);
    string_list apart{};
    // One string of two objects: per_string gives its length and dir its direction flag, and
    // objects lists the members in order.
    KX_MODL_create_string_list(1, 2, &apart);
    apart.per_string[0] = 2;
    apart.dir[0] = 1;
    apart.objects[0] = line(0, 0, 0, 0, 10, 0);
    // The first line ends at (0, 10, 0) and this one starts at (0, 50, 0), which leaves a gap of
    // 40 between them.
    apart.objects[1] = line(0, 50, 0, 0, 60, 0);
    r.spine = &apart;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875058);
    KX_MODL_free_string_list(&apart);
}

TEST_F(LawExtensionTest, GeometricChecksRefuseWhatMakesNoSheet) {
    // A direction along the straight edge; a direction in a planar
    // profile's plane; no face near the profile's middle; a spine with a
    // corner.
    double along_x[3] = {1, 0, 0}, in_plane[3] = {1, 1, 0};
    tag dx = NULL_TAG, dxy = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, along_x, &dx), 0);
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, in_plane, &dxy), 0);
    tag f = NULL_TAG;
    KX_MODL_law_extension r = record();
    r.direction = dx;
    // The edge runs along x, so sweeping it along x would cover no area.
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 690009);
    // Two lines of an L in z = 20: planar, not straight.
    tag l1 = line(0, -10, 20, 50, -10, 20), l2 = line(50, -10, 20, 50, -40, 20);
    string_list ell{};
    KX_MODL_create_string_list(1, 2, &ell);
    ell.per_string[0] = 2;
    ell.dir[0] = 1;
    ell.objects[0] = l1;
    ell.objects[1] = l2;
    r = record();
    r.profile = &ell;
    // The direction (1, 1, 0) has no z part and so lies in the plane z = 20 of the two lines.
    r.direction = dxy;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 690009);
    r.direction = upward;  // square to the plane: made
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    // The back face is 50 from the edge's middle.
    r = off_top("0");
    // Replaces the top face that off_top() put in, so r.faces is set again below. The count of 1
    // still holds.
    face_array = {back};
    r.faces = face_array.data();
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 690009);
    // A spine of two lines meeting at a right angle.
    r = record();
    // The same two lines serve as the spine here, so ell may be freed only after this call.
    r.spine = &ell;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 670952);
    // A profile of no extent (its box scripted to class 0).
    r = record();
    host::control::return_status("BoxCurve", 0);
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 671366);
    host::control::clear_script("BoxCurve");
    KX_MODL_free_string_list(&ell);
}

TEST_F(LawExtensionTest, ALawWithAnotherSpineIsRefused) {
    string_list* spine = along_y(200, 0);
    string_list* other = along_y(300, 0);
    // The law is given one point, (200, 50, 0), with a value of 20 there.
    double pts[3] = {200, 50, 0}, vals[1] = {20};
    KX_MODL_law_handle on_spine = nullptr;
    string_list none{};
    ASSERT_EQ(KX_MODL_create_law(4, "0", "0", *spine, none, 1, pts, vals, NULL_TAG, 0, &on_spine), 0);
    // Made directly, since the law() helper passes no spine, and so it has to be registered by
    // hand for TearDown.
    laws.push_back(on_spine);
    tag f = NULL_TAG;
    // A law with a spine and none given; another spine given; the same one.
    KX_MODL_law_extension r = record();
    r.radius_law = on_spine;
    // The record still points at the empty no_spine, while the law brings a spine of its own.
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875090);
    r.spine = other;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 875090);
}

TEST_F(LawExtensionTest, AHostErrorInCreationLeavesNoFeatureAndNoMark) {
    KX_MODL_law_extension r = record();
    // Taken after record(), so that whatever building the record adds to the model is not counted
    // against the failed creation.
    const std::string before = host::control::model_fingerprint();
    host::control::return_status("SECSRF_create_extension_frec", 671400);
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 671400);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    host::control::clear_script("SECSRF_create_extension_frec");
}

TEST_F(LawExtensionTest, AFailedEditLeavesTheFeatureAsItWas) {
    KX_MODL_law_extension r = record();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    const std::string before = host::control::model_fingerprint();
    // The tolerance edit fails after the curves and references were
    // replaced: everything goes back.
    r.tolerance = 0.02;
    host::control::return_status("EXP_edit_exp", 1050011);
    EXPECT_EQ(KX_MODL_edit_law_extension(&r, f), 1050011);
    host::control::clear_script("EXP_edit_exp");
    EXPECT_EQ(host::control::model_fingerprint(), before);
}

}  // namespace

namespace {

// Here the host raises the error instead of returning it as a status, so control leaves the call
// early. The creation must still answer with that code, clear the output and restore the model.
TEST_F(LawExtensionTest, AHostErrorRaisedWhileCreatingUndoesToTheTemporaryMark) {
    KX_MODL_law_extension r = record();
    const std::string before = host::control::model_fingerprint();
    host::control::set_journal(true);
    host::control::raise_on("SECSRF_create_extension_frec", 671401, 1);
    tag f = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_law_extension(&r, &f), 671401);
    host::control::clear_script("SECSRF_create_extension_frec");
    EXPECT_EQ(f, NULL_TAG);
    // One temporary mark is set and that one is undone and deleted, so the pair balances and no
    // mark stays behind.
    EXPECT_EQ(host::control::call_count("CMERR_set_temp_undo_mark"), 1);
    EXPECT_EQ(host::control::call_count("CMERR_undo_and_delete_mark"), 1);
    EXPECT_EQ(host::control::model_fingerprint(), before);
}

TEST_F(LawExtensionTest, AnUnchangedToleranceLeavesItsExpressionAlone) {
    KX_MODL_law_extension r = record();
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_law_extension(&r, &f), 0);
    // Turned on after the creation, so the counts below cover the edits alone.
    host::control::set_journal(true);
    ASSERT_EQ(KX_MODL_edit_law_extension(&r, f), 0);
    EXPECT_EQ(host::control::call_count("EXP_edit_exp"), 0);
    r.tolerance = 0.015;
    ASSERT_EQ(KX_MODL_edit_law_extension(&r, f), 0);
    // The count runs over both edits: none from the first, which kept 0.01, and one from the
    // change to 0.015.
    EXPECT_EQ(host::control::call_count("EXP_edit_exp"), 1);
    KX_MODL_law_extension got{};
    // No update is needed in between, as the query reads the stored tolerance that the edit has
    // already changed.
    ASSERT_EQ(KX_MODL_ask_law_extension(f, &got), 0);
    EXPECT_DOUBLE_EQ(got.tolerance, 0.015);
    KX_MODL_free_law_extension(&got, true);
}

}  // namespace

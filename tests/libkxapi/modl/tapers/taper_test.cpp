// Tapers: the closed forms of a block's sides tilted about its bottom, the
// edge taper read back, edited and updated, undone, the per-point records
// of a variable taper, and the refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/taper/taper.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/model/smart/smart.h"
#include "host/store/parts/parts.h"
#include "host/base/services/memory.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// The 100 x 50 x 20 block with its four sides tilted by a degrees about
// its bottom: its cross-section shrinks by 2 z tan a each way.
double tapered(double a) {
    const double t = std::tan(a * kDeg);
    return 100000 - 60000 * t + 32000.0 / 3 * t * t;
}

class Taper : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("taper.prt");
        host::parts::set_work_part(part_);
        const char* sizes[3] = {"100", "50", "20"};
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block_), 0);
        body_ = FREC_ask_body(block_);
        const double up[3] = {0, 0, 1};
        up_ = DIRR_create_doubles(body_, 0, nullptr, up);
    }
    void TearDown() override { kxtest::fresh_process(); }

    int entity() const { return host::kernel::entity_of(body_); }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity(), p);
        return p[ZQ_MP_VOLUME];
    }
    // The edges of the bottom (both ends at z = 0).
    std::vector<tag> bottom_edges() const {
        std::vector<tag> out;
        for (int e : host::kernel::edges_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (std::fabs(box[5]) < 1e-6) out.push_back(host::kernel::object_of(e));
        }
        return out;
    }
    // The bottom edge along y = y0 (the long sides: y0 = 0 or 50).
    tag long_bottom_edge(double y0) const {
        for (int e : host::kernel::edges_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (std::fabs(box[5]) < 1e-6 && std::fabs(box[1] - y0) < 1e-6 && std::fabs(box[4] - y0) < 1e-6)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    // The side face at y = y0.
    tag side_at(double y0) const {
        for (int f : host::kernel::faces_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::fabs(box[1] - y0) < 1e-6 && std::fabs(box[4] - y0) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    // The side faces (neither top nor bottom).
    std::vector<tag> sides() const {
        std::vector<tag> out;
        for (int f : host::kernel::faces_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (box[5] - box[2] > 1) out.push_back(host::kernel::object_of(f));
        }
        return out;
    }

    unsigned int part_ = 0, block_ = 0, body_ = 0, up_ = 0;
};

TEST_F(Taper, EdgeTaperOfTheBottomAsksBackEditsAndUpdates) {
    std::vector<tag> edges = bottom_edges();
    ASSERT_EQ(edges.size(), 4u);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_from_edges(up_, "5", 1, 4, edges.data(), &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), 94832.33, 0.005);
    EXPECT_NEAR(volume(), tapered(5), 1e-6);

    tag split = 1, direction = NULL_TAG, *asked = nullptr;
    char* angle = nullptr;
    unsigned char flip = 0;
    int count = 0;
    double t1 = -1, t2 = -1;
    ASSERT_EQ(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &asked, &t1, &t2), 0);
    EXPECT_EQ(split, NULL_TAG);
    EXPECT_EQ(direction, up_);
    EXPECT_STREQ(angle, "5");
    EXPECT_EQ(flip, 1);
    ASSERT_EQ(count, 4);
    // The bottom edges stay where they were: each reads back as itself.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(asked[i], edges[i]);
    double tol = 0;
    KX_MODL_ask_distance_tolerance(&tol);
    EXPECT_EQ(t1, tol);
    EXPECT_EQ(t2, 0.0);
    KX_free(angle);
    KX_free(asked);

    // An edit with no edges keeps the feature's edges.
    ASSERT_EQ(KX_MODL_edit_taper_from_edges(feature, NULL_TAG, up_, "3", 1, 0, nullptr, tol, 0.0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), tapered(3), 1e-6);
    ASSERT_EQ(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &asked, &t1, &t2), 0);
    EXPECT_STREQ(angle, "3");
    EXPECT_EQ(count, 4);
    KX_free(angle);
    KX_free(asked);
}

TEST_F(Taper, FaceTaperOfTheSidesAboutTheBottom) {
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    for (tag f : sides()) KX_MODL_put_list_item(list, f);
    double at[3] = {7, 3, 0}, dir[3] = {0, 0, 2};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_face_taper(at, dir, "5", list, &feature), 0);
    EXPECT_NEAR(volume(), tapered(5), 1e-6);
    // A face taper is no edge taper.
    tag split, direction, *edges;
    char* angle;
    unsigned char flip;
    int count;
    double t1, t2;
    EXPECT_EQ(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &edges, &t1, &t2),
              875033);
    KX_MODL_delete_list(&list);
}

TEST_F(Taper, FeatureTaperTiltsTheBlocksSides) {
    double at[3] = {0, 0, 0}, dir[3] = {0, 0, 1};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_feature_taper(at, dir, "4", block_, &feature), 0);
    EXPECT_NEAR(volume(), tapered(4), 1e-6);
}

TEST_F(Taper, UndoTakesTheTaperAway) {
    std::vector<tag> edges = bottom_edges();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_from_edges(up_, "5", 1, 4, edges.data(), &feature), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), 100000, 1e-6);
}

TEST_F(Taper, VariablePointsReachTheHostEachEndingMinusOne) {
    std::vector<tag> edges = bottom_edges();
    double points[9] = {50, 0, 0, 50, 50, 0, 0, 25, 0};
    char a[] = "6", b[] = "2*3", c[] = "6";
    char* angles[3] = {a, b, c};
    host::control::clear_journal();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 4, edges.data(), 3, points, angles, 0.001, 0,
                                                       &feature),
              0);
    const std::vector<host::JournalRecord> records = host::control::calls("TAPER_point_record");
    ASSERT_EQ(records.size(), 3u);
    for (const host::JournalRecord& r : records) {
        EXPECT_EQ(r.real(2), -1.0);
        EXPECT_NEAR(r.real(1), 0.5, 1e-9);
    }
    // Three of the four sides at 6 degrees, the fourth at 5: the volume
    // lies strictly between the closed forms.
    EXPECT_LT(volume(), tapered(5));
    EXPECT_GT(volume(), tapered(6));
}

// One side hinged at its bottom: the wedge 100 x 20 x 20 tan a / 2 goes.
TEST_F(Taper, TangentFaceTaperHingesTheFaceAtItsBottom) {
    tag side = side_at(0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_from_tangent_faces(up_, "7", 1, 1, &side, &feature), 0);
    EXPECT_NEAR(volume(), 100000 - 20000 * std::tan(7 * kDeg), 1e-6);
    // Read back as an edge taper without edges.
    tag split, direction, *edges = nullptr;
    char* angle = nullptr;
    unsigned char flip;
    int count = -1;
    double t1, t2;
    ASSERT_EQ(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &edges, &t1, &t2), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(edges, nullptr);
    EXPECT_STREQ(angle, "7");
    KX_free(angle);
}

// The tangent-face taper's own mark: a host error after the draft was made
// takes the model back and leaves no mark.
TEST_F(Taper, FailedTangentFaceTaperLeavesNoTraceAndNoMark) {
    tag side = side_at(0);
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    host::control::raise_on("CM_GBL_ask_created_frec", 670005, 1);
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_taper_from_tangent_faces(up_, "7", 1, 1, &side, &feature), 670005);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_NEAR(volume(), 100000, 1e-6);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_features_of_part(part_, &n, &features);
    EXPECT_EQ(n, 1);
    SM_free(features);
}

// The true taper takes one neutral plane: the bottom edges give the closed
// form, a bottom and a top edge are refused by the kernel.
TEST_F(Taper, TrueTaperTakesOneNeutralPlane) {
    std::vector<tag> edges = bottom_edges();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_true_taper_from_edges(up_, "2.5", 1, 4, edges.data(), 0.001, 0, &feature), 0);
    EXPECT_NEAR(volume(), tapered(2.5), 1e-6);
}

TEST_F(Taper, TrueTaperOfEdgesAtTwoHeightsIsRefused) {
    tag edges[2] = {long_bottom_edge(0), NULL_TAG};
    for (int e : host::kernel::edges_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        if (box[2] > 19.5 && std::fabs(box[1] - 50) < 1e-6 && std::fabs(box[4] - 50) < 1e-6)
            edges[1] = host::kernel::object_of(e);
    }
    ASSERT_NE(edges[1], NULL_TAG);
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_true_taper_from_edges(up_, "2.5", 1, 2, edges, 0.001, 0, &feature), 670409);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_NEAR(volume(), 100000, 1e-6);
}

// An edit that names edges replaces the feature's: two long sides of 100
// take 2 x 20000 tan a.
TEST_F(Taper, EditWithEdgesReplacesThem) {
    std::vector<tag> edges = bottom_edges();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_from_edges(up_, "5", 1, 4, edges.data(), &feature), 0);
    tag two[2] = {long_bottom_edge(0), long_bottom_edge(50)};
    ASSERT_NE(two[0], NULL_TAG);
    ASSERT_NE(two[1], NULL_TAG);
    ASSERT_EQ(KX_MODL_edit_taper_from_edges(feature, NULL_TAG, up_, "6", 1, 2, two, 0.001, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - 40000 * std::tan(6 * kDeg), 1e-6);
    tag split, direction, *asked = nullptr;
    char* angle = nullptr;
    unsigned char flip;
    int count = 0;
    double t1, t2;
    ASSERT_EQ(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &asked, &t1, &t2), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(t1, 0.001);
    KX_free(angle);
    KX_free(asked);
}

// A flip of 0 tilts the sides the other way: the body widens upwards.
TEST_F(Taper, FlipZeroWidensTheBody) {
    std::vector<tag> edges = bottom_edges();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_from_edges(up_, "5", 0, 4, edges.data(), &feature), 0);
    EXPECT_NEAR(volume(), tapered(-5), 1e-6);
}

// Two points of one edge that ask for different angles are refused.
TEST_F(Taper, VaryingAngleAlongOneEdgeIsRefused) {
    std::vector<tag> edges = bottom_edges();
    double points[6] = {20, 0, 0, 80, 0, 0};
    char a[] = "4", b[] = "6";
    char* angles[2] = {a, b};
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 4, edges.data(), 2, points, angles, 0.001, 0,
                                                       &feature),
              670533);
    EXPECT_NEAR(volume(), 100000, 1e-6);
}

// One long side hinged at its bottom edge, 3 degrees at one end and 7 at
// the other: the inward offset at height z and distance s along the edge
// is z tan a(s), tan a linear in s, so the removed volume is
// h^2 / 2 * L * (tan 3 + tan 7) / 2 with h = 20, L = 100 (a point midway
// with the mean angle lies on that line and changes nothing).
TEST_F(Taper, AngleVaryingAlongOneEdgeMakesTheFaceRuled) {
    tag edge = long_bottom_edge(0);
    ASSERT_NE(edge, NULL_TAG);
    const double removed = 20.0 * 20 / 2 * 100 * (std::tan(3 * kDeg) + std::tan(7 * kDeg)) / 2;
    double points[9] = {0, 0, 0, 100, 0, 0, 50, 0, 0};
    char a[] = "3", b[] = "7", c[] = "5";
    char* angles[3] = {a, b, c};
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    for (int n : {2, 3}) {
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 1, &edge, n, points, angles, 0.001, 0,
                                                           &feature),
                  0) << n;
        EXPECT_NEAR(volume(), 100000 - removed, 1e-6) << n;
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    }
}

// Angles that vary along an edge but not linearly between its ends, or
// without a point at an end, are refused and the block stays whole.
TEST_F(Taper, VaryingAngleOffItsLineIsRefused) {
    tag edge = long_bottom_edge(0);
    struct Row {
        const char* what;
        std::vector<double> points;
        std::vector<std::string> angles;
    } rows[] = {
        {"midpoint off the line", {0, 0, 0, 100, 0, 0, 50, 0, 0}, {"3", "7", "6"}},
        {"no point at the far end", {0, 0, 0, 60, 0, 0}, {"3", "7"}},
    };
    for (Row& r : rows) {
        std::vector<char*> texts;
        for (std::string& t : r.angles) texts.push_back(t.data());
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 1, &edge, static_cast<int>(texts.size()),
                                                           r.points.data(), texts.data(), 0.001, 0, &feature),
                  670533)
            << r.what;
        EXPECT_NEAR(volume(), 100000, 1e-6) << r.what;
    }
}

// Each creator and the edit set one mark of visibility 1 with the name of
// its family (none: an unnamed one) and leave none behind.
TEST_F(Taper, EachCallSetsItsMark) {
    std::vector<tag> edges = bottom_edges();
    tag side = side_at(50), made = NULL_TAG, first = NULL_TAG;
    double at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, side_at(0));
    struct Row {
        const char* what;
        const char* mark;
        std::function<int()> call;
    };
    const std::vector<Row> rows = {
        {"from edges", "Taper from edges (Kestrix Extension)",
         [&] { return KX_MODL_create_taper_from_edges(up_, "1", 1, 4, edges.data(), &first); }},
        {"edit", "", [&] { return KX_MODL_edit_taper_from_edges(first, NULL_TAG, up_, "2", 1, 0, nullptr, 0.001, 0); }},
        {"face", "Create Taper (Kestrix Extension)", [&] { return KX_MODL_create_face_taper(at, up, "1", list, &made); }},
        {"feature", "Create Taper (Kestrix Extension)", [&] { return KX_MODL_create_feature_taper(at, up, "1", block_, &made); }},
        {"from faces", "Taper from edges (Kestrix Extension)",
         [&] { return KX_MODL_create_taper_from_faces(point, up_, "1", 1, 1, &side, &made); }},
        {"tangent faces", "", [&] { return KX_MODL_create_taper_from_tangent_faces(up_, "1", 1, 1, &side, &made); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        host::control::clear_journal();
        const int marks = UNDO_JQ_ask_number_of_marks(1);
        ASSERT_EQ(r.call(), 0);
        const auto set = host::control::calls("UNDO_JQ_set_mark");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_STREQ(set[0].text, r.mark);
        EXPECT_EQ(set[0].arg[0], 1);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    }
    KX_MODL_delete_list(&list);
}

// Angle texts at their slots' limits: 259 characters per point and 255 in
// the edit are taken, one more is refused.
TEST_F(Taper, AngleTextsAtTheirLimits) {
    std::vector<tag> edges = bottom_edges();
    const auto padded = [](std::size_t n, char last) { return std::string(n - 1, '0') + last; };
    std::string at_limit = padded(259, '6'), over = padded(260, '6');
    char* fits[1] = {at_limit.data()};
    char* too_long[1] = {over.data()};
    double point[3] = {50, 0, 0};
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 4, edges.data(), 1, point, too_long, 0.001, 0,
                                                       &feature),
              1105016);
    ASSERT_EQ(KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 4, edges.data(), 1, point, fits, 0.001, 0,
                                                       &feature),
              0);
    EXPECT_EQ(KX_MODL_edit_taper_from_edges(feature, NULL_TAG, up_, padded(256, '3').c_str(), 1, 0, nullptr, 0.001, 0),
              1105007);
    ASSERT_EQ(KX_MODL_edit_taper_from_edges(feature, NULL_TAG, up_, padded(255, '3').c_str(), 1, 0, nullptr, 0.001, 0),
              0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The point's 6 degrees stay on the side at y = 0; the others take 3.
    EXPECT_LT(volume(), tapered(3));
    EXPECT_GT(volume(), tapered(6));
}

// Split by the plane z = 10 (the bottom face of a second block), each half
// of the sides tilts away from it: twice the frustum of height 10,
// 100000 - 30000 tan a + (8000/3) tan^2 a; read back with its split object.
TEST_F(Taper, SplitLineTaperTiltsBothSidesAwayFromThePlane) {
    const char* sizes[3] = {"10", "10", "5"};
    const double origin[3] = {200, 0, 10};
    unsigned int other = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &other), 0);
    tag split = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(other)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::fabs(box[2] - 10) < 1e-6 && std::fabs(box[5] - 10) < 1e-6) split = host::kernel::object_of(f);
    }
    ASSERT_NE(split, NULL_TAG);
    std::vector<tag> edges = bottom_edges();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_taper_split_line(split, up_, "4", 1, 4, edges.data(), 0.001, 0, &feature), 0);
    const double t = std::tan(4 * kDeg);
    EXPECT_NEAR(volume(), 100000 - 30000 * t + 8000.0 / 3 * t * t, 1e-6);
    tag asked_split = NULL_TAG, direction, *asked = nullptr;
    char* angle = nullptr;
    unsigned char flip;
    int count = 0;
    double t1, t2;
    ASSERT_EQ(KX_MODL_ask_taper_from_edges(feature, &asked_split, &direction, &angle, &flip, &count, &asked, &t1, &t2), 0);
    EXPECT_EQ(asked_split, split);
    EXPECT_EQ(count, 4);
    KX_free(angle);
    KX_free(asked);
    // Edited to 2 degrees and updated: the formula at 2.
    ASSERT_EQ(KX_MODL_edit_taper_from_edges(feature, split, up_, "2", 1, 0, nullptr, 0.001, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double u = std::tan(2 * kDeg);
    EXPECT_NEAR(volume(), 100000 - 30000 * u + 8000.0 / 3 * u * u, 1e-6);
}

TEST_F(Taper, CountsOfZeroCreateNothing) {
    tag feature = 9;
    EXPECT_EQ(KX_MODL_create_taper_from_edges(up_, "5", 1, 0, nullptr, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    feature = 9;
    EXPECT_EQ(KX_MODL_create_taper_from_tangent_faces(up_, "5", 1, 0, nullptr, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
}

// A count of 0 or less creates nothing: status 0, the output cleared, no
// undo mark, the body unchanged; the array (a good one here) is not read.
// A count below 0 is no bad argument: it answers as 0 does.
TEST_F(Taper, CountsOfZeroOrLessCreateNothingWithoutAMark) {
    std::vector<tag> edges = bottom_edges();
    std::vector<tag> faces = sides();
    double at[3] = {0, 0, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const double before = volume();
    host::control::set_journal(true);
    struct Row {
        const char* what;
        std::function<int(int, tag*)> call;
    };
    const std::vector<Row> rows = {
        {"from faces", [&](int n, tag* f) { return KX_MODL_create_taper_from_faces(point, up_, "5", 1, n, faces.data(), f); }},
        {"tangent faces",
         [&](int n, tag* f) { return KX_MODL_create_taper_from_tangent_faces(up_, "5", 1, n, faces.data(), f); }},
        {"split line",
         [&](int n, tag* f) {
             return KX_MODL_create_taper_split_line(NULL_TAG, up_, "5", 1, n, edges.data(), 0.001, 0, f);
         }},
        {"true taper",
         [&](int n, tag* f) { return KX_MODL_create_true_taper_from_edges(up_, "5", 1, n, edges.data(), 0.001, 0, f); }},
        {"from edges", [&](int n, tag* f) { return KX_MODL_create_taper_from_edges(up_, "5", 1, n, edges.data(), f); }},
        {"variable",
         [&](int n, tag* f) {
             return KX_MODL_create_variable_taper_from_edges(up_, "5", 1, n, edges.data(), 0, nullptr, nullptr, 0.001,
                                                             0, f);
         }},
    };
    for (const Row& r : rows)
        for (int n : {-3, -1, 0}) {
            SCOPED_TRACE(std::string(r.what) + " count " + std::to_string(n));
            host::control::clear_journal();
            tag feature = 9;
            EXPECT_EQ(r.call(n, &feature), 0);
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_EQ(host::control::call_count("UNDO_JQ_set_mark"), 0);
            EXPECT_EQ(volume(), before);
        }
}

TEST_F(Taper, BadInputGivesItsCodeAndLeavesTheBody) {
    std::vector<tag> edges = bottom_edges();
    std::vector<tag> faces = sides();
    double at[3] = {0, 0, 0}, up[3] = {0, 0, 1}, zero[3] = {0, 0, 0}, nan[3] = {0, NAN, 0};
    tag feature = NULL_TAG;
    tag_list* empty = nullptr;
    KX_MODL_create_list(&empty);
    tag_list* with_edge = nullptr;
    KX_MODL_create_list(&with_edge);
    KX_MODL_put_list_item(with_edge, edges[0]);
    std::string long_text(256, '1');
    char* long_angles[1] = {long_text.data()};
    std::string over(300, '2');
    char* over_angles[1] = {over.data()};
    double point[3] = {50, 0, 0};
    struct Row {
        const char* what;
        int code;
        std::function<int()> call;
    };
    const std::vector<Row> rows = {
        {"null output", 1105013, [&] { return KX_MODL_create_face_taper(at, up, "5", empty, nullptr); }},
        {"zero direction", 1105005, [&] { return KX_MODL_create_face_taper(at, zero, "5", empty, &feature); }},
        {"non-finite point", 1105004, [&] { return KX_MODL_create_face_taper(nan, up, "5", empty, &feature); }},
        {"empty face list", 875027, [&] { return KX_MODL_create_face_taper(at, up, "5", empty, &feature); }},
        {"an edge as a face", 875007, [&] { return KX_MODL_create_face_taper(at, up, "5", with_edge, &feature); }},
        {"no feature", 875027, [&] { return KX_MODL_create_feature_taper(at, up, "5", body_, &feature); }},
        {"a face as an edge", 875031, [&] { return KX_MODL_create_taper_from_edges(up_, "5", 1, 1, faces.data(), &feature); }},
        {"an edge as a face", 875028,
         [&] { return KX_MODL_create_taper_from_tangent_faces(up_, "5", 1, 1, edges.data(), &feature); }},
        {"null edges", 1105013, [&] { return KX_MODL_create_true_taper_from_edges(up_, "5", 1, 2, nullptr, 0, 0, &feature); }},
        {"null direction", 1105004, [&] { return KX_MODL_create_taper_from_edges(NULL_TAG, "5", 1, 4, edges.data(), &feature); }},
        {"point angle of 260", 1105016,
         [&] { return KX_MODL_create_variable_taper_from_edges(up_, "5", 1, 4, edges.data(), 1, point, over_angles, 0, 0, &feature); }},
        {"an angle the kernel cannot build", 670402,
         [&] { return KX_MODL_create_taper_from_edges(up_, "89", 1, 4, edges.data(), &feature); }},
        {"split object that is no plane", 670534,
         [&] { return KX_MODL_create_taper_split_line(up_, up_, "5", 1, 4, edges.data(), 0, 0, &feature); }},
        {"split plane along the direction", 670533,
         [&] { return KX_MODL_create_taper_split_line(faces[0], up_, "5", 1, 4, edges.data(), 0, 0, &feature); }},
        {"edit angle of 256", 1105007,
         [&] { return KX_MODL_edit_taper_from_edges(block_, NULL_TAG, up_, long_text.c_str(), 1, 0, nullptr, 0, 0); }},
        {"edit of no edge taper", 875033,
         [&] { return KX_MODL_edit_taper_from_edges(block_, NULL_TAG, up_, "5", 1, 0, nullptr, 0, 0); }},
    };
    (void)long_angles;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.code);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
    KX_MODL_delete_list(&empty);
    KX_MODL_delete_list(&with_edge);
}

}  // namespace

// Reading dimensions back on the holed block's drawing: a folded radius's
// fold as it was made, an ordinate origin's four values (its margins
// counted while they live), and the dogleg of radial dimensions drawn with
// one; each refused for the objects it does not read.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_readback.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
using P3 = std::array<double, 3>;

// Builds annotations on the sheet that the base fixture sets up, reads them back through the
// DIM_FRAD, es2618_ and es2614_ calls, and compares the answers with the numbers used to build
// them. The helpers make one object each and return its tag, and the tests pass that tag, or its
// address, to the readers. Fold and ordinate tests go through the creation calls. Dogleg tests
// mostly build the line blocks directly, so that the runs can be shaped freely, and one goes
// through the entity file. Outputs usually start at -1, so a reader that leaves one unwritten
// fails the comparison.
class DimensionReadbackTest : public HoledBlockSheetTest {
protected:
    // The base set-up has to run first, because the edge lookup needs its block. A zero tag fails
    // fatally here, which keeps the test body from running with no edge.
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        front_top_ = edge({0, 0, 20}, {100, 0, 20});
        ASSERT_NE(front_top_, 0u);
    }
    // Three fields are set over an initialised record, so the modifier and the rest keep their
    // initial values unless the caller changes them, as horizontal() does.
    static ANN_assoc_object_t on(unsigned int object, unsigned int view, int type) {
        ANN_assoc_object_t a;
        ANN_ASSOC_init_assoc_object(&a);
        a.object = object, a.view = view, a.type = type;
        return a;
    }
    // A folded radius of the hole's rim in the top view.
    unsigned int folded_radius(double angle, const P3& location) {
        // The rim is taken at height 20, the same height as the front top edge that serves as the
        // other association.
        const unsigned int rim = circular_edge_at(body_, 20);
        const ANN_assoc_object_t arc = on(rim, top_, 8), from = on(front_top_, top_, 6);
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        dim.fold_angle = angle;
        std::copy(location.begin(), location.end(), dim.fold_location);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = 130, ann.origin[1] = 215;
        unsigned int t = 0;
        // The check is non-fatal because a fatal one cannot be used in a function that returns a
        // value; after a failure the test goes on with whatever tag is in t.
        EXPECT_EQ(DIM_FRAD_create_dimension(&arc, &from, &dim, &ann, &t), 0);
        return t;
    }
    unsigned int horizontal() {
        // Both associations name the same edge, view and type, so the modifier alone can tell the
        // two points apart.
        ANN_assoc_object_t a = on(front_top_, front_, 6), b = on(front_top_, front_, 6);
        b.modifier = 1;
        return horizontal_dimension(a, b, 100, 100);
    }
    unsigned int origin(int display, int named, int kind) {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateOrigin(front_top_, 0, 1, 1, top_, display, named, kind, &t), 0);
        return t;
    }
    // A dimension of the subtype whose first run of line blocks goes
    // through the points (a run of one identifier), then a second run.
    unsigned int radial(int subtype, const std::vector<P3>& run) {
        ha::AnnotationSpec s;
        s.type = HOST_TYPE_DIMENSION, s.subtype = subtype;
        // The run must hold at least one point, since back() of an empty vector is undefined.
        s.origin = run.back();
        // A run of n points gives n - 1 line blocks, each starting where the one before ended;
        // three points give two blocks.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            ha::LineSpec l;
            l.id = 7;
            l.ends = {run[i][0], run[i][1], run[i][2], run[i + 1][0], run[i + 1][1], run[i + 1][2]};
            s.lines.push_back(l);
        }
        // This block is 50 long (40 across, 30 up), a length that no case expects, so a reader
        // that took the last block of the whole dimension would be caught.
        ha::LineSpec other;
        other.id = 9;
        other.ends = {0, 0, 0, 40, 30, 0};
        s.lines.push_back(other);
        return ha::build(s);
    }
    unsigned int front_top_ = 0;
};

TEST_F(DimensionReadbackTest, FoldedRadiusAnswersItsFoldAsMade) {
    const unsigned int t = folded_radius(37.5, {112.25, 207.5, 0});
    // All the numbers used for the fold are exact in binary, so the values can be compared for
    // equality without a tolerance.
    double location[3] = {-1, -1, -1}, angle = -1;
    DIM_FRAD_ask_folded_offset(t, location);
    DIM_FRAD_ask_folded_angle(t, &angle);
    EXPECT_EQ(angle, 37.5);
    EXPECT_EQ(location[0], 112.25);
    EXPECT_EQ(location[1], 207.5);
    EXPECT_EQ(location[2], 0);
}

TEST_F(DimensionReadbackTest, FoldIsReadOfFoldedRadiiOnly) {
    const unsigned int line = horizontal();
    const unsigned int note = ha::build(ha::AnnotationSpec{});
    double location[3], angle;
    for (unsigned int t : {line, note}) {
        EXPECT_EQ(raised([&] { DIM_FRAD_ask_folded_offset(t, location); }), HOST_ERR_WRONG_CLASS) << t;
        EXPECT_EQ(raised([&] { DIM_FRAD_ask_folded_angle(t, &angle); }), HOST_ERR_WRONG_CLASS) << t;
    }
    const unsigned int fold = folded_radius(20, {1, 2, 0});
    EXPECT_EQ(raised([&] { DIM_FRAD_ask_folded_angle(fold, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The tag keeps its number after the object is destroyed, so the next call tests a dead tag
    // and not a zero one.
    host::objects::destroy(fold);
    EXPECT_EQ(raised([&] { DIM_FRAD_ask_folded_angle(fold, &angle); }), HOST_ERR_DEAD_TAG);
}

TEST_F(DimensionReadbackTest, OrdinateOriginAnswersItsKindDisplayNameFlagAndLiveMargins) {
    struct Case {
        int display, named, kind;
    };
    // The reader's order differs from the creation call's: display 4, named 1, kind 2 must come
    // back as 2, 4, 1, followed by 0 margins.
    for (const Case c : {Case{4, 1, 2}, Case{3, 0, 1}, Case{1, 1, 1}}) {
        const unsigned int o = origin(c.display, c.named, c.kind);
        int v[ORD_ORIGIN_VALUES] = {-1, -1, -1, -1};
        es2618_(&o, v);
        EXPECT_EQ(v[0], c.kind);
        EXPECT_EQ(v[1], c.display);
        EXPECT_EQ(v[2], c.named);
        EXPECT_EQ(v[3], 0);
    }
    // The second origin gets a margin of its own, so a count taken over all margins would give 3
    // for the first origin where 2 is expected.
    const unsigned int o = origin(2, 0, 1), other = origin(1, 0, 1);
    unsigned int m[3] = {};
    ASSERT_EQ(drf_Ordinate_CreateMargin(0, 1, o, 0, -15, 70, 0, 0, &m[0]), 0);
    ASSERT_EQ(drf_Ordinate_CreateMargin(1, 2, o, 0, 12.5, 40, 0, 0, &m[1]), 0);
    ASSERT_EQ(drf_Ordinate_CreateMargin(0, 1, other, 0, 8, 30, 0, 0, &m[2]), 0);
    int v[ORD_ORIGIN_VALUES] = {};
    es2618_(&o, v);
    EXPECT_EQ(v[3], 2);
    // Destroying one of the two margins must bring the count down to 1, so it has to follow the
    // live margins and not the number ever made.
    host::objects::destroy(m[0]);
    es2618_(&o, v);
    EXPECT_EQ(v[3], 1);
    es2618_(&other, v);
    EXPECT_EQ(v[3], 1);
}

TEST_F(DimensionReadbackTest, OrdinateValuesAreReadOfOriginsOnly) {
    const unsigned int o = origin(1, 0, 1);
    unsigned int margin = 0;
    ASSERT_EQ(drf_Ordinate_CreateMargin(0, 1, o, 0, -15, 70, 0, 0, &margin), 0);
    int v[ORD_ORIGIN_VALUES];
    // The margin belongs to an origin but is refused like the horizontal dimension; it does not
    // stand in for its origin.
    for (unsigned int t : {horizontal(), margin}) EXPECT_EQ(raised([&] { es2618_(&t, v); }), HOST_ERR_WRONG_CLASS) << t;
    EXPECT_EQ(raised([&] { es2618_(&o, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(DimensionReadbackTest, DoglegIsTheLastBlockOfTheFirstRun) {
    struct Case {
        int subtype;
        std::vector<P3> run;
        int dogleg;
        double length, angle;
    };
    // Direction runs from the block's first end to its second. In the first case (30, 25) to (15,
    // 17) is (-15, -8), expected as about 208.07 degrees and not as the -151.93 that atan2 alone
    // would give.
    const std::vector<Case> cases = {
        // a knee, then 15 to the left and 8 down: 17 long at 180 + 28.07 degrees
        {DIM_SUBTYPE_RADIUS_DOGLEG,
         {{10, 10, 0}, {30, 25, 0}, {15, 17, 0}},
         1,
         17,
         180 + std::atan2(8, 15) * 180 / std::numbers::pi},
        // three blocks, the last one 7 straight up
        {DIM_SUBTYPE_DIAMETER_DOGLEG, {{0, 0, 0}, {5, 5, 0}, {9, 5, 0}, {9, 12, 0}}, 1, 7, 90},
        // a single block has no dogleg
        {DIM_SUBTYPE_RADIUS_DOGLEG, {{0, 0, 0}, {30, 40, 0}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const unsigned int t = radial(c.subtype, c.run);
        int dogleg = -1;
        double length = -1, angle = -1;
        es2614_(&t, &dogleg, &length, &angle);
        // The run sizes 3, 4 and 2 differ between the cases, so the size printed on failure tells
        // which case it was.
        EXPECT_EQ(dogleg, c.dogleg) << c.run.size();
        EXPECT_NEAR(length, c.length, 1e-12) << c.run.size();
        EXPECT_NEAR(angle, c.angle, 1e-12) << c.run.size();
    }
}

// A radius dimension with a dogleg as the drafting entity file writes it:
// its broken dimension line one line record (one run), the dogleg the last
// segment; a second line record is another run.
TEST_F(DimensionReadbackTest, DoglegOfADimensionWrittenThroughTheEntityFile) {
    DWG_retrieve_drawing(drawing_);
    // The same type and subtype are passed again when the entity file is written to the database.
    drfcom_[0] = HOST_TYPE_DIMENSION, drfcom_[1] = DIM_SUBTYPE_RADIUS_DOGLEG;
    ANN_EF_open_entity_file();
    k2619_();
    k2610_();
    ANN_EF_init_entity_file();
    // Points are x, y pairs: the last segment runs from (112, 216) to (124.5, 216), so 12.5 long
    // at 0 degrees, while the first segment is 20 long and the other record 5.
    const double broken[6] = {100, 200, 112, 216, 124.5, 216}, other[4] = {0, 0, 3, 4};
    // The first argument counts points, not numbers, so it must be half the array's length.
    ANN_EF_write_line_to_ef(3, broken);
    ANN_EF_write_line_to_ef(2, other);
    const unsigned int t = ANN_EF_write_ef_to_db(HOST_TYPE_DIMENSION, DIM_SUBTYPE_RADIUS_DOGLEG);
    ANN_EF_close_entity_file();
    int dogleg = -1;
    double length = -1, angle = -1;
    es2614_(&t, &dogleg, &length, &angle);
    EXPECT_EQ(dogleg, 1);
    EXPECT_NEAR(length, 12.5, 1e-12);
    EXPECT_NEAR(angle, 0, 1e-12);
}

TEST_F(DimensionReadbackTest, DoglegIsReadOfItsTwoSubtypesOnly) {
    ha::AnnotationSpec bare;
    bare.type = HOST_TYPE_DIMENSION, bare.subtype = DIM_SUBTYPE_DIAMETER_DOGLEG;
    // With no line blocks at all the right subtype is still accepted and answers zeros; having no
    // dogleg is not an error.
    const unsigned int empty = ha::build(bare);
    int dogleg = -1;
    double length = -1, angle = -1;
    es2614_(&empty, &dogleg, &length, &angle);
    EXPECT_EQ(dogleg, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(angle, 0);
    ha::AnnotationSpec note;
    note.subtype = DIM_SUBTYPE_RADIUS_DOGLEG;  // a drafting object of that number
    // The first two are dimensions of other subtypes and the last has the right subtype number
    // without the dimension type, so the reader must check both.
    for (unsigned int t : {horizontal(), folded_radius(10, {0, 0, 0}), ha::build(note)})
        EXPECT_EQ(raised([&] { es2614_(&t, &dogleg, &length, &angle); }), HOST_ERR_WRONG_CLASS) << t;
    EXPECT_EQ(raised([&] { es2614_(&empty, &dogleg, nullptr, &angle); }), HOST_ERR_NULL_ARGUMENT);
}

}  // namespace

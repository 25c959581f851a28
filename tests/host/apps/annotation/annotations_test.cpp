// The annotation service: associations evaluated on real curves, drafting
// points at the kernel's intersection, arrows and blocks following their
// points when a view is evaluated again, refusals and roll-back.
#include <cmath>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;

class AnnotationTest : public HostTest {
protected:
    // The part becomes the work part before the lines are made, because they are created with part
    // tag 0. The layout has to exist before its TOP view can be looked up by name.
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("annotations.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        // Two lines of length 50 crossing at (25, 40, 0).
        const double a[6] = {10, 20, 0, 40, 60, 0}, b[6] = {10, 60, 0, 40, 20, 0};
        // From (10, 20) to (40, 60) is (30, 40), a length of 50. The crossing is the midpoint of
        // both lines, 25 from each end.
        ES_create_line_in_part(0, a, &first);
        ES_create_line_in_part(0, b, &second);
        host::drawing::modelling_layout(part);
        top = VIEW_ask_tag_of_view_name(part, "TOP");
    }
    // Associations are numbered from 1. The answer is the point as last evaluated: editing a curve
    // does not change it until the view is evaluated again.
    static std::array<double, 3> point(unsigned int annotation, int index) {
        std::array<double, 3> p{};
        ANN_ASSOC_ask_point(annotation, index, p.data());
        return p;
    }
    unsigned int part = 0, first = 0, second = 0, top = 0;
};

void expect_point(const std::array<double, 3>& got, double x, double y, double z) {
    EXPECT_NEAR(got[0], x, 1e-9);
    EXPECT_NEAR(got[1], y, 1e-9);
    EXPECT_NEAR(got[2], z, 1e-9);
}

// Each host type on the first line (no view: model coordinates).
TEST_F(AnnotationTest, AssociationPointsComeFromTheCurves) {
    struct Case {
        const char* name;
        int type, modifier;
        std::array<double, 3> position;
        std::array<double, 3> expected;
    };
    // For type 6, modifier 0 picks the first end and 2 the second. For type 10 the modifier is a
    // percentage: 30 gives 10 + 0.3 * 30 = 19 and 20 + 0.3 * 40 = 32. Type 7 needs the second
    // line, and type 1 hands back the position given.
    const Case cases[] = {
        {"first end", 6, 0, {0, 0, 0}, {10, 20, 0}},
        {"second end", 6, 2, {0, 0, 0}, {40, 60, 0}},
        {"30 per cent", 10, 30, {0, 0, 0}, {19, 32, 0}},
        {"intersection", 7, 0, {0, 0, 0}, {25, 40, 0}},
        {"free position", 1, 0, {7.5, -3.25, 0}, {7.5, -3.25, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ha::AnnotationSpec spec;
        // Every row passes the second line and a position, so the rows also show that types which
        // need neither are not disturbed by them.
        spec.assocs = {{first, 0, c.type, c.modifier, second, c.position}};
        const unsigned int t = ha::build(spec);
        expect_point(point(t, 1), c.expected[0], c.expected[1], c.expected[2]);
        unsigned int object = 0;
        int type = 0, modifier = 0;
        ANN_ASSOC_ask_data(t, 1, &object, &type, &modifier);
        EXPECT_EQ(object, first);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(modifier, c.modifier);
        // The shared common block must name the annotation just worked on, here the one built in
        // this round.
        EXPECT_EQ(dtxcom_.annotation, t);
    }
}

// A drafting point made from the common block sits on the kernel's
// intersection, its parameters those of the point on each line.
TEST_F(AnnotationTest, DraftingPointAtTheIntersection) {
    // The common block is global, so it is cleared first to keep values left by an earlier test
    // out of this point.
    drfptcom_ = ANN_drfpt_common_t{};
    drfptcom_.kind = ANN_DRFPT_INTERSECTION;
    drfptcom_.objects[0] = first, drfptcom_.objects[1] = second;
    drfptcom_.n_objects = 2;
    drfptcom_.parameters[0] = 20, drfptcom_.parameters[1] = 30;  // a little off the crossing
    drfptcom_.view = top;
    unsigned int p = 0;
    es2537_(&p);
    // Making the point and placing it are separate steps; the position is read only after the
    // update.
    ANN_DRFPT_update(p);
    double origin[3], offset[3];
    ANN_DRFPT_ask_data(p, origin, offset);
    expect_point({origin[0], origin[1], origin[2]}, 25, 40, 0);
    int kind = 0, end = 0;
    ANN_ASSOC_ask_drf_point_info(p, &kind, &end);
    // 7 is the same number that the association table above uses for an intersection, and each of
    // the two lines gets its own association.
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(p), 2);
    // Lines that no longer meet leave the point where it was, refused.
    const double away[3] = {100, 100, 0}, further[3] = {120, 90, 0};
    // The moved line is not parallel to the first: carried on, they would cross near (78.2,
    // 110.9). That lies beyond the ends of both, and the update refuses it.
    LINE_set_end_points(second, away, further);
    EXPECT_EQ(host::control::raised_code([&] { ANN_DRFPT_update(p); }), HOST_ERR_BAD_ARGUMENT);
    // Asked again after the refusal, to show that the failed update did not overwrite the stored
    // origin.
    ANN_DRFPT_ask_data(p, origin, offset);
    expect_point({origin[0], origin[1], origin[2]}, 25, 40, 0);
}

// Arrows, line ends and arc centres follow the points when the view is
// evaluated again, not before.
TEST_F(AnnotationTest, ArrowsAndBlocksFollowTheirPoints) {
    ha::AnnotationSpec spec;
    spec.views = {top};
    // Point 1 is the second end of the first line, (40, 60) in the model; point 2 is the first end
    // of the second line, (10, 60). The arrow, line block and arc below refer to them by these
    // numbers, counted from 1.
    spec.assocs = {{first, 0, 6, 2}, {second, 0, 6, 0}};
    ha::ArrowSpec arrow;
    arrow.on = 1;
    spec.arrows = {arrow};
    ha::LineSpec line;
    line.from = 1, line.to = 2;
    spec.lines = {line};
    ha::ArcSpec arc;
    arc.on = 2;
    spec.arcs = {arc};
    const unsigned int t = ha::build(spec);
    int ints[ANN_ARROW_INTS];
    double reals[ANN_ARROW_REALS];
    const unsigned int selector[5] = {t, 0, 0, 0, 1};
    const int one = 1;
    es2644_(selector, &one, ints, reals);
    const std::array<double, 3> before = point(t, 1);
    // The arrow's first two reals are its position, compared with the associated point to within
    // rounding.
    EXPECT_DOUBLE_EQ(reals[0], before[0]);
    EXPECT_DOUBLE_EQ(reals[1], before[1]);

    const double start[3] = {10, 20, 0}, end[3] = {70, 100, 0};
    LINE_set_end_points(first, start, end);
    // The curve has changed but nothing has been evaluated yet, so the point must still be the old
    // one.
    expect_point(point(t, 1), before[0], before[1], before[2]);
    ha::reevaluate_view(top);
    const std::array<double, 3> after = point(t, 1);
    // The end moves from (40, 60) to (70, 100), by (30, 40), hence 50. Comparing the distance
    // keeps the check free of where the view places its origin.
    EXPECT_NEAR(std::hypot(after[0] - before[0], after[1] - before[1]), 50, 1e-9);
    es2644_(selector, &one, ints, reals);
    EXPECT_DOUBLE_EQ(reals[0], after[0]);
    EXPECT_DOUBLE_EQ(reals[1], after[1]);
    // Receives what the callbacks read. They are lambdas without captures, so the address of this
    // struct travels through the void pointer instead.
    struct Seen {
        double line[6];
        double centre[2];
    } seen{};
    ANN_for_all_elements_of_type(
        t, ANN_LINE_BLOCK,
        [](unsigned int, int, const void* b, int, void* d) {
            // Copies the numbers out during the callback. There is one line block, so nothing
            // written here is overwritten by a later one.
            std::copy_n(static_cast<const ANN_line_block_t*>(b)->ends, 6, static_cast<Seen*>(d)->line);
        },
        &seen);
    ANN_for_all_elements_of_type(
        t, ANN_ARC_BLOCK,
        [](unsigned int, int, const void* b, int, void* d) {
            std::copy_n(static_cast<const ANN_arc_block_t*>(b)->geometry, 2, static_cast<Seen*>(d)->centre);
        },
        &seen);
    const std::array<double, 3> other = point(t, 2);
    // The six numbers are x, y, z of the from end and then of the to end: index 0 is x at point 1
    // and index 4 is y at point 2.
    EXPECT_DOUBLE_EQ(seen.line[0], after[0]);
    EXPECT_DOUBLE_EQ(seen.line[4], other[1]);
    EXPECT_DOUBLE_EQ(seen.centre[0], other[0]);
}

// A position that is not finite is refused before anything is made.
TEST_F(AnnotationTest, NonFinitePositionsAreRefused) {
    // Counted before both refusals, so the comparison at the end covers the builder and the pick
    // call together.
    const std::size_t objects = host::objects::objects_of_part(part).size();
    ha::AnnotationSpec spec;
    spec.assocs = {{0, 0, 1, 0, 0, {NAN, 0, 0}}};
    EXPECT_EQ(host::control::raised_code([&] { ha::build(spec); }), ANN_ERR_BAD_POSITION);
    const double pick[3] = {INFINITY, 0, 0};
    const unsigned int both[2] = {first, second};
    double at[3];
    int status = 0;
    EXPECT_EQ(host::control::raised_code([&] { b415_(both, &top, pick, at, &status); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(host::objects::objects_of_part(part).size(), objects);
}

// The builder makes only what a part file keeps and reads back.
TEST_F(AnnotationTest, BuilderRefusesWhatAFileCouldNotKeep) {
    const std::size_t objects = host::objects::objects_of_part(part).size();
    struct Case {
        const char* what;
        // A plain function pointer allows no captures, so the line's tag is handed in as a
        // parameter.
        void (*spoil)(ha::AnnotationSpec&, unsigned int line);
    };
    // Each entry breaks one rule of a spec that is otherwise valid. With a single association, an
    // arrow on 2 is one past the end.
    const Case cases[] = {
        {"a note's subtype", [](ha::AnnotationSpec& s, unsigned int) { s.subtype = 1; }},
        {"a dimension past the subtypes kept", [](ha::AnnotationSpec& s, unsigned int) { s.type = 26, s.subtype = 21; }},
        {"another type", [](ha::AnnotationSpec& s, unsigned int) { s.type = 3; }},
        {"a view that is a line", [](ha::AnnotationSpec& s, unsigned int line) { s.views = {line}; }},
        {"an association's view that is a line", [](ha::AnnotationSpec& s, unsigned int line) { s.assocs[0].view = line; }},
        {"an arrow past the associations", [](ha::AnnotationSpec& s, unsigned int) { s.arrows = {{.on = 2}}; }},
        {"a line block on no association", [](ha::AnnotationSpec& s, unsigned int) { s.lines = {{.to = -1}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ha::AnnotationSpec spec;
        spec.assocs = {{first, 0, 6, 0}};
        c.spoil(spec, first);
        EXPECT_EQ(host::control::raised_code([&] { ha::build(spec); }), HOST_ERR_BAD_ARGUMENT);
    }
    // One count after the loop is enough: an object left behind by any of the refused builds would
    // raise it.
    EXPECT_EQ(host::objects::objects_of_part(part).size(), objects);
    // At the limits: the last subtypes kept, an arrow on the last association.
    ha::AnnotationSpec last;
    // Subtype 20 is the last one accepted for type 26, next to the refused 21 above; for type 25
    // the check goes up to 40.
    last.type = 26, last.subtype = 20;
    last.assocs = {{first, 0, 6, 0}};
    last.arrows = {{.on = 1}};
    EXPECT_NE(ha::build(last), 0u);
    last.type = 25, last.subtype = 40;
    EXPECT_NE(ha::build(last), 0u);
}

// A roll-back takes a built annotation away with its row.
TEST_F(AnnotationTest, RollBackRemovesTheAnnotation) {
    // The mark is taken before the build, so restoring it has to remove the annotation altogether
    // and not merely undo a change to it.
    const host::ModelSnapshot mark = host::snapshot_model();
    ha::AnnotationSpec spec;
    spec.assocs = {{first, 0, 6, 0}};
    const unsigned int t = ha::build(spec);
    // Shows that the annotation was listed to begin with; without this the empty list at the end
    // would prove nothing.
    ASSERT_EQ(ha::annotations_of(part).size(), 1u);
    ASSERT_TRUE(host::restore_model(mark));
    // The object and the service's own row are separate records, so both are checked: the tag must
    // be dead and the list empty.
    EXPECT_FALSE(host::objects::is_alive(t));
    EXPECT_TRUE(ha::annotations_of(part).empty());
}

// Objects of the annotation types that this service did not make answer
// as annotations without anything; other objects are refused.
TEST_F(AnnotationTest, ForeignObjectsAnswerEmpty) {
    EXPECT_EQ(host::control::raised_code([&] { ANN_ASSOC_ask_num_assoc(first); }), HOST_ERR_WRONG_CLASS);
    // This dimension is made as a bare object, without the builder, so the service holds no row
    // for it. The counts must then be 0 and not an error, unlike the line above, whose class is
    // wrong.
    const host::control::Fixture f = host::control::make_part("other.prt", {{HOST_TYPE_DIMENSION, 0}});
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(f.objects[0]), 0);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(f.objects[0]), 0);
    EXPECT_EQ(ANN_ask_record_count(f.objects[0], ANN_ARC_BLOCK), 0);
}

}  // namespace

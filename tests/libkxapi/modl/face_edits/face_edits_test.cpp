// The point an arc length along a curve or edge, projected curves asked as
// a list, and the edits of face divisions, face joins, grid counts and
// B-rep bodies: results by closed form, every refusal on its side of the
// rule, and what undo and a part file keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/wcs.h"
#include "host/kernel/engine/topology.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "host/base/services/objects.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_ops_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

// Runs the face and body edit calls on a small block whose sizes give every expected number in
// closed form. The fixture builds the block in a new part, and its helpers read the result
// straight from the kernel through the body's tag, so an edit made through the library is measured
// by a second route. Tests that edit the model compare face counts, areas or volumes, and several
// then update, undo or reopen the part and measure again. Refusal tests walk a table of bad
// arguments and compare the code returned. After a reopen the body's tag must be replaced before a
// helper is used.
constexpr double kPi = std::numbers::pi;

// Gives each test a 100 x 50 x 20 block with a corner at the origin, so the volume is 100000 and
// the top is the 100 x 50 face at z = 20. The sizes go in as formulas, which lets a test change
// one later and update.
class FaceEdits : public ::testing::Test {
protected:
    void SetUp() override {
        // The process is reset and the library started before the part exists; a reset after it
        // would take the part away from the test.
        fresh();
        part_ = host::parts::create("face_edits.prt");
        host::parts::set_work_part(part_);
        const char* formulas[3] = {"100", "50", "20"};
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block_), 0);
        body_ = FREC_ask_body(block_);
    }
    void TearDown() override { kxtest::fresh_process(); }
    // Also handed to reopen_part as the step that starts a new process, which is why it is static
    // and needs no fixture state.
    static void fresh() {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    }

    // Looked up from the tag at each call and not kept, because an edit, an undo or a reopen may
    // put another kernel entity behind the body.
    int entity() const { return host::kernel::entity_of(body_); }
    std::size_t face_count() const { return host::kernel::faces_of(entity()).size(); }
    double volume() const {
        // Starts as zeros, so if the kernel fills nothing the volume reads 0 and fails against the
        // 100000 or so that the tests expect.
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity(), p);
        return p[ZQ_MP_VOLUME];
    }
    tag top() const { return kxtest::face_at(body_, 2, 20); }
    // The edge of the block from (0, 0, 0) to (100, 0, 0).
    tag front_bottom_edge() const {
        for (int e : host::kernel::edges_of(entity())) {
            // The box holds the three minima, then the three maxima. An edge along x has equal y
            // and equal z at both ends, so testing indices 1, 4 and 2, 5 against 0 leaves the
            // edges on that line, and the length test picks the long one.
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (std::abs(box[1]) < 1e-6 && std::abs(box[4]) < 1e-6 && std::abs(box[2]) < 1e-6 &&
                std::abs(box[5]) < 1e-6 && box[3] - box[0] > 99)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    tag arc(double radius, double start, double end) const {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        unsigned int matrix = 0;
        ES_create_matrix_in_part(host::parts::work_part(), identity, 3, &matrix);
        // The zeroed data leaves the centre at the origin. With the identity matrix the arc lies
        // in the plane z = 0 and runs from the x axis towards y: radius 10 from 0 to pi/2 goes
        // from (10, 0, 0) to (0, 10, 0).
        arc_data a{};
        a.matrix_tag = matrix;
        a.start_angle = start;
        a.end_angle = end;
        a.radius = radius;
        tag t = NULL_TAG;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a tag.
        EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0);
        return t;
    }
    // The top divided by a line across it at x = 30: the division.
    tag divide_top_at_30(tag* cut) const {
        *cut = kxtest::line({30, 0, 20}, {30, 50, 20});
        // The array of dividing curves carries no count: NULL_TAG after the last curve ends it.
        tag curves[2] = {*cut, NULL_TAG};
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_subdiv_face(curves, 0, top(), 0, 0, &feature), 0);
        return feature;
    }
    // The areas of the faces in the plane z = 20, smallest first.
    std::vector<double> top_areas() const {
        std::vector<double> out;
        for (int f : host::kernel::faces_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            // The area is the box's x extent times its y extent, which is right only for
            // rectangles with sides along the axes. A whole top gives 5000, and a cut at x = 30
            // gives 1500 and 3500.
            if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6)
                out.push_back((box[3] - box[0]) * (box[4] - box[1]));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    unsigned int part_ = 0, block_ = 0;
    // The tag that all the measuring helpers start from. Reopening a part gives its objects new
    // tags, so a test assigns this one from the returned map before it measures again; part_ and
    // block_ are not renewed and are not used after that.
    tag body_ = NULL_TAG;
};

// ---- point along a curve ------------------------------------------------------

TEST_F(FaceEdits, PointAlongCurvesAndEdgesByClosedForm) {
    const tag line = kxtest::line({20, 5, 0}, {120, 5, 0});  // 100 long
    const tag quarter = arc(10, 0, kPi / 2);                   // 5 pi long
    const tag edge = front_bottom_edge();
    ASSERT_NE(edge, NULL_TAG);
    // The expected value is the fraction of the curve counted from its start, whichever way the
    // length is walked. From the end of the 100 long line, 30 back gives 0.70. A reference off the
    // curve counts from its nearest point: (60, 9, 4) lies beside x = 60, 40 along, and 15 more
    // makes 0.55.
    struct Row {
        const char* what;
        tag curve;
        double ref[3];
        double length;
        int direction;
        double expected;
    } rows[] = {
        {"25 along a line of 100", line, {20, 5, 0}, 25, 1, 0.25},
        {"back from the end", line, {120, 5, 0}, 30, -1, 0.70},
        {"from a point off the line", line, {60, 9, 4}, 15, 1, 0.55},
        {"length 0 is the reference's own", line, {83, 5, 0}, 0, 1, 0.63},
        {"length 0 off the line: the nearest point", line, {47, -3, 6}, 0, 1, 0.27},
        {"length 0 backwards: the nearest point too", line, {101, 12, 0}, 0, -1, 0.81},
        {"length 0 off the arc: the nearest point", quarter, {30, 30, 2}, 0, 1, 0.5},
        {"length 0 beside an edge", edge, {64, -2, -3}, 0, 1, 0.64},
        {"the whole line", line, {20, 5, 0}, 100, 1, 1.0},
        {"5 pi / 2 along a quarter arc", quarter, {10, 0, 0}, 2.5 * kPi, 1, 0.5},
        {"a third of it back from its end", quarter, {0, 10, 0}, 5 * kPi / 3, -1, 2.0 / 3},
        {"along a block edge", edge, {0, 0, 0}, 37, 1, 0.37},
        {"back along the edge", edge, {100, 0, 0}, 12, -1, 0.88},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t objects = host::objects::objects_of_part(part_).size();
        // The row is const, so its point is copied into an array that can be passed as a plain
        // double pointer.
        double ref[3] = {r.ref[0], r.ref[1], r.ref[2]};
        // Outside the range 0 to 1, so a call that reports success without writing the output
        // fails the comparison.
        double t = -1;
        ASSERT_EQ(KX_MODL_ask_point_along_curve(ref, r.curve, r.length, r.direction, 1e-4, &t), 0);
        EXPECT_NEAR(t, r.expected, 1e-7);
        // An edge is measured on a temporary curve that is gone afterwards.
        EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
    }
}

TEST_F(FaceEdits, PointAlongCurveRefusals) {
    const tag line = kxtest::line({0, 0, 0}, {100, 0, 0});
    const tag edge = front_bottom_edge();
    // Limits are tried close to where they lie: -1e-9 is refused while 0 is taken in the test
    // above, and 100.001 runs past a line that is 100 long. One direction value either side of the
    // accepted 1 and -1 is tried, and 0 between them.
    struct Row {
        const char* what;
        tag curve;
        double length;
        int direction;
        double tolerance;
        int code;
    } rows[] = {
        {"a face is no curve", top(), 10, 1, 1e-4, 875033},
        {"no object", NULL_TAG, 10, 1, 1e-4, 875033},
        {"a length just below 0", line, -1e-9, 1, 1e-4, 875049},
        {"direction 0", line, 10, 0, 1e-4, 875050},
        {"direction 2", line, 10, 2, 1e-4, 875050},
        {"direction -2", line, 10, -2, 1e-4, 875050},
        {"an edge with tolerance 0", edge, 10, 1, 0, 875036},
        {"an edge with a negative tolerance", edge, 10, 1, -1e-3, 875036},
        {"past the end of a line", line, 100.001, 1, 1e-4, 875051},
        {"past the start", line, 0.5, -1, 1e-4, 875051},
        {"past the end of an edge", edge, 101, 1, 1e-4, 875051},
    };
    double ref[3] = {0, 0, 0};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t objects = host::objects::objects_of_part(part_).size();
        // A value no answer can have: finding it again afterwards shows that a refused call leaves
        // the output alone.
        double t = -7;
        EXPECT_EQ(KX_MODL_ask_point_along_curve(ref, r.curve, r.length, r.direction, r.tolerance, &t), r.code);
        EXPECT_EQ(t, -7);
        // The count must hold for edges as well, including the one refused for its length, so a
        // temporary curve may not outlive a failed call.
        EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
    }
    // A tolerance of 0 is fine for a curve: only an edge is copied.
    double t = 0;
    EXPECT_EQ(KX_MODL_ask_point_along_curve(ref, line, 40, 1, 0, &t), 0);
    EXPECT_NEAR(t, 0.4, 1e-9);

    // The object, the length, the direction and an edge's tolerance are
    // refused before a missing reference point or output is looked at.
    struct Both {
        const char* what;
        tag curve;
        double length;
        int direction;
        double tolerance;
        bool no_point, no_output;
        int code;
    } both[] = {
        {"a face, no reference point", top(), 10, 1, 1e-4, true, false, 875033},
        {"no object, no output", NULL_TAG, 10, 1, 1e-4, false, true, 875033},
        {"a negative length, no reference point", line, -2.5, 1, 1e-4, true, false, 875049},
        {"direction 3, no output", line, 10, 3, 1e-4, false, true, 875050},
        {"an edge with tolerance 0, no reference point", edge, 10, 1, 0, true, false, 875036},
        {"a good edge, no reference point", edge, 10, 1, 1e-4, true, false, 1105004},
        {"a good line, no output", line, 10, -1, 0, false, true, 1105014},
    };
    for (const Both& r : both) {
        SCOPED_TRACE(r.what);
        const std::size_t objects = host::objects::objects_of_part(part_).size();
        EXPECT_EQ(KX_MODL_ask_point_along_curve(r.no_point ? nullptr : ref, r.curve, r.length, r.direction,
                                                r.tolerance, r.no_output ? nullptr : &t),
                  r.code);
        EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
    }
}

// ---- projected curves ----------------------------------------------------------

TEST_F(FaceEdits, CirclesProjectedOntoATopAndACylinderAreListed) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(part_, identity, 3, &matrix);
    arc_data a{};
    a.matrix_tag = matrix;
    a.end_angle = 2 * kPi;
    // Centred over the middle of the top's width, 40 above it. With radius 7 it covers x from 33
    // to 47 and y from 18 to 32, well inside the 100 x 50 face, so no part of the projection falls
    // off an edge.
    a.arc_center[0] = 40;
    a.arc_center[1] = 25;
    a.arc_center[2] = 60;
    a.radius = 7;
    tag circle = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_arc(&a, &circle), 0);

    tag_list* curves = nullptr;
    tag_list* targets = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&curves), 0);
    ASSERT_EQ(KX_MODL_create_list(&targets), 0);
    ASSERT_EQ(KX_MODL_put_list_item(curves, circle), 0);
    ASSERT_EQ(KX_MODL_put_list_item(targets, top()), 0);
    double down[3] = {0, 0, -1};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_proj_curves(curves, targets, 0, down, &feature), 0);
    tag_list* made = nullptr;
    ASSERT_EQ(KX_MODL_ask_proj_curves(feature, &made), 0);
    int n = 0;
    KX_MODL_ask_list_count(made, &n);
    ASSERT_GE(n, 1);
    // The projection may come back as one curve or as several pieces, so the lengths are added up.
    // Projected straight down onto a parallel plane the circle keeps its size, and the sum must be
    // 2 pi 7, whatever the number of pieces.
    double length = 0;
    for (int i = 0; i < n; ++i) {
        tag c = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_list_item(made, i, &c), 0);
        double l = 0;
        ASSERT_EQ(KX_CURVE_ask_arc_length(c, 0, 1, 0, &l), 0);
        length += l;
    }
    EXPECT_NEAR(length, 2 * kPi * 7, 1e-6);
    // The list from the query belongs to the caller and is freed before made is used for the next
    // one.
    KX_MODL_delete_list(&made);

    // Along the normals of a cylinder of radius 12 about x: the circle
    // x = 40 around the axis lands on it whole.
    const double base[3] = {0, 25, 60};
    const double axis[3] = {1, 0, 0};
    tag cylinder = NULL_TAG;
    char height[] = "100", diameter[] = "24";
    ASSERT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, const_cast<double*>(base), height, diameter,
                                      const_cast<double*>(axis), &cylinder), 0);
    tag cyl_body = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_feat_body(cylinder, &cyl_body), 0);
    tag side = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(cyl_body))) {
        int type = 0;
        double p[3], d[3], r = 0, r2 = 0;
        int sense = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        // Of the cylinder's faces only the curved side has this surface type; the flat ends are
        // passed over.
        if (type == ZQ_SURF_CYLINDER) side = host::kernel::object_of(f);
    }
    ASSERT_NE(side, NULL_TAG);
    tag ring = NULL_TAG;
    a.arc_center[1] = 25;
    a.arc_center[2] = 60;
    a.radius = 4;
    // The rows are the arc's x, y and z axes: they point along the part's y, z and x. The centre
    // is given in those axes, so (25, 60, 40) means x = 40, y = 25, z = 60 in the part, on the
    // cylinder's axis, and the ring stands square to it.
    const double turned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    ES_create_matrix_in_part(part_, turned, 3, &matrix);
    a.matrix_tag = matrix;
    a.arc_center[0] = 25;
    a.arc_center[1] = 60;
    a.arc_center[2] = 40;
    ASSERT_EQ(KX_CURVE_create_arc(&a, &ring), 0);
    // Both lists are freed and made again, otherwise the first circle and the block's top would
    // take part in the second projection too.
    KX_MODL_delete_list(&curves);
    KX_MODL_delete_list(&targets);
    ASSERT_EQ(KX_MODL_create_list(&curves), 0);
    ASSERT_EQ(KX_MODL_create_list(&targets), 0);
    KX_MODL_put_list_item(curves, ring);
    KX_MODL_put_list_item(targets, side);
    tag on_cylinder = NULL_TAG;
    // With 1 the face normals give the direction, so no vector is passed; the first projection
    // used 0 and needed one. The ring of radius 4 is carried outwards to the side at radius 12.
    ASSERT_EQ(KX_MODL_create_proj_curves(curves, targets, 1, nullptr, &on_cylinder), 0);
    ASSERT_EQ(KX_MODL_ask_proj_curves(on_cylinder, &made), 0);
    KX_MODL_ask_list_count(made, &n);
    EXPECT_GE(n, 1);
    KX_MODL_delete_list(&made);
    KX_MODL_delete_list(&curves);
    KX_MODL_delete_list(&targets);

    // Anything else: no list is handed out.
    made = reinterpret_cast<tag_list*>(&n);
    EXPECT_EQ(KX_MODL_ask_proj_curves(block_, &made), 875033);
    EXPECT_EQ(made, nullptr);
    made = reinterpret_cast<tag_list*>(&n);
    EXPECT_EQ(KX_MODL_ask_proj_curves(NULL_TAG, &made), 875033);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(KX_MODL_ask_proj_curves(feature, nullptr), 1105005);
    // The feature is looked at before the output.
    EXPECT_EQ(KX_MODL_ask_proj_curves(block_, nullptr), 875033);
    EXPECT_EQ(KX_MODL_ask_proj_curves(NULL_TAG, nullptr), 875033);
}

// ---- face divisions --------------------------------------------------------------

TEST_F(FaceEdits, ADivisionFollowsItsReplacingCurve) {
    tag cut = NULL_TAG;
    const tag division = divide_top_at_30(&cut);
    ASSERT_NE(division, NULL_TAG);
    const std::vector<double> before = top_areas();
    ASSERT_EQ(before.size(), 2u);
    // The list is sorted, so the first area is the smaller piece, x from 0 to 30.
    EXPECT_NEAR(before[0], 30 * 50, 1e-6);
    const tag moved = kxtest::line({65, 0, 20}, {65, 50, 20});
    ASSERT_EQ(KX_MODL_edit_subdiv_face(1, division, cut, moved), 0);
    // The edit names the curve to be replaced and its replacement; the faces are measured only
    // after the update has made the division again.
    ASSERT_EQ(KX_MODL_update(), 0);
    std::vector<double> after = top_areas();
    ASSERT_EQ(after.size(), 2u);
    // With the cut at x = 65 the smaller piece is now the far one, 100 - 65 = 35 wide, so the
    // order of the two pieces is the reverse of the one before the edit.
    EXPECT_NEAR(after[0], 35 * 50, 1e-6);
    EXPECT_NEAR(after[1], 65 * 50, 1e-6);
    EXPECT_NEAR(volume(), 100000, 1e-6);

    // A part file keeps the replacing curve.
    const auto read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    after = top_areas();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], 35 * 50, 1e-6);
}

TEST_F(FaceEdits, DivisionEditRefusals) {
    tag cut = NULL_TAG;
    const tag division = divide_top_at_30(&cut);
    const tag other = kxtest::line({70, 0, 20}, {70, 50, 20});
    // Only mode 1 is accepted, so the values on both sides of it are tried. In the fourth row the
    // two curves are swapped: the one named as old is a good line, but the division does not use
    // it.
    struct Row {
        const char* what;
        int mode;
        tag object, old_curve, new_curve;
        int code;
    } rows[] = {
        {"mode 0", 0, division, cut, other, 875120},
        {"mode 2", 2, division, cut, other, 875120},
        {"a feature that is no division", 1, block_, cut, other, 670534},
        {"a curve the division does not divide by", 1, division, other, cut, 670533},
        {"a replacing face", 1, division, cut, top(), 670533},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KX_MODL_edit_subdiv_face(r.mode, r.object, r.old_curve, r.new_curve), r.code);
    }
}

// ---- face joins ------------------------------------------------------------------

TEST_F(FaceEdits, ASplitTopJoinedAgainGivesSixFacesAndTheSameVolume) {
    tag cut = NULL_TAG;
    divide_top_at_30(&cut);
    // The block's six faces and one more, since the cut turns the top into two.
    ASSERT_EQ(face_count(), 7u);
    tag pair[2] = {NULL_TAG, NULL_TAG};
    int k = 0;
    for (int f : host::kernel::faces_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6 && k < 2) pair[k++] = host::kernel::object_of(f);
    }
    ASSERT_EQ(k, 2);
    KX_UNDO_mark_id_t mark = 0;
    // Set after the division, so undoing to it takes back only the join and returns to seven
    // faces, not to the undivided block.
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "join", &mark), 0);
    tag joined = NULL_TAG;
    ASSERT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined), 0);
    EXPECT_EQ(face_count(), 6u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(face_count(), 7u);
    // The same two tags are used again, which also requires undo to bring back the joined faces
    // under the tags they had.
    ASSERT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined), 0);
    EXPECT_NE(joined, NULL_TAG);
    EXPECT_EQ(face_count(), 6u);
    EXPECT_NEAR(volume(), 100000, 1e-6);
    ASSERT_EQ(top_areas().size(), 1u);
    EXPECT_NEAR(top_areas()[0], 5000, 1e-6);
    // The update makes the join again with the block, after its size
    // changes too; a part file keeps it.
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(block_, "Length (XC)"), "120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(face_count(), 6u);
    // 120 x 50 x 20. The join is still in place at the new length, so the face count stays 6 and
    // the top is one face of 120 x 50 = 6000.
    EXPECT_NEAR(volume(), 120000, 1e-6);
    const auto read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    EXPECT_EQ(face_count(), 6u);
    EXPECT_NEAR(volume(), 120000, 1e-6);
    ASSERT_EQ(top_areas().size(), 1u);
    EXPECT_NEAR(top_areas()[0], 6000, 1e-6);
}

// Faces of two surfaces become one face of one B-surface over both: the
// body keeps its volume, loses a face and stays closed; the update, undo
// and a part file keep the join.
TEST_F(FaceEdits, FacesOfTwoSurfacesJoinedIntoOneBsurfaceFace) {
    // The right side (x = 100, 50 x 20) folded onto the top (100 x 50):
    // met exactly by a surface that bends along their edge.
    tag pair[2] = {kxtest::face_at(body_, 0, 100), top()};
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "join", &mark), 0);
    tag joined = NULL_TAG;
    ASSERT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined), 0);
    // The joined face is handed out under the tag of the first face of the pair.
    EXPECT_EQ(joined, pair[0]);
    // Two of the block's six faces have become one. The volume must not move, which a surface that
    // cut the corner or bulged beyond it would show.
    EXPECT_EQ(face_count(), 5u);
    EXPECT_NEAR(volume(), 100000, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(face_count(), 6u);
    ASSERT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined), 0);
    // The update joins again with the block 120 long, and so does the
    // part read back.
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(block_, "Length (XC)"), "120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(face_count(), 5u);
    EXPECT_NEAR(volume(), 120000, 1e-6);
    const auto read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    EXPECT_EQ(face_count(), 5u);
    EXPECT_NEAR(volume(), 120000, 1e-6);
}

// A blend of radius 7 along the top's edge at y = 0 joined with the top:
// the quarter cylinder is met within the fit, so the volume, 100 x 50 x 20
// less (1 - pi/4) 7 x 7 along 100, and the area hold to it.
TEST_F(FaceEdits, ABlendJoinedWithItsNeighbourKeepsVolumeAndArea) {
    // The same query as volume(), read at the area's index.
    const auto area = [&] {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity(), p);
        return p[ZQ_MP_AREA];
    };
    tag edge = NULL_TAG;
    for (int e : host::kernel::edges_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        // Long in x, with y = 0 and z = 20 at both ends: the edge above the one
        // front_bottom_edge() finds.
        if (box[3] - box[0] > 99 && std::abs(box[1]) < 1e-6 && std::abs(box[4]) < 1e-6 &&
            std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6)
            edge = host::kernel::object_of(e);
    }
    ASSERT_NE(edge, NULL_TAG);
    tag_list* edges = nullptr;
    KX_MODL_create_list(&edges);
    KX_MODL_put_list_item(edges, edge);
    tag blend = NULL_TAG;
    // The status is kept and checked only after the list is freed, because a failing ASSERT leaves
    // the test at once.
    const int made = KX_MODL_create_blend("7", edges, 0, 0, 0, 0.01, &blend);
    KX_MODL_delete_list(&edges);
    ASSERT_EQ(made, 0);
    // A square corner of 7 x 7 loses what lies outside the quarter circle, (1 - pi/4) 49 = 10.516,
    // over a length of 100: 1051.6 is taken off and 98948.4 is left. This is checked exactly
    // before the join, so a later difference comes from the join.
    const double blended = 100000 - (1 - kPi / 4) * 49 * 100;
    ASSERT_NEAR(volume(), blended, 1e-6);
    const double blended_area = area();
    tag pair[2] = {NULL_TAG, top()};
    for (int f : host::kernel::faces_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        // The blend lies within y from 0 to 7 and z from 13 to 20 over the full length. The top
        // reaches y = 50 and the front now ends at z = 13, so neither of them fits these limits.
        if (box[1] > -1e-6 && box[4] < 7 + 1e-6 && box[2] > 13 - 1e-6 && box[5] < 20 + 1e-6 && box[3] - box[0] > 99)
            pair[0] = host::kernel::object_of(f);
    }
    ASSERT_NE(pair[0], NULL_TAG);
    ASSERT_NE(pair[1], NULL_TAG);
    // Counted after the blend, which added a face of its own; the join is then judged by the one
    // face it takes away.
    const std::size_t faces = face_count();
    // The joined face is not needed here, and a null output is accepted.
    ASSERT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, nullptr), 0);
    // The kernel's volume integrates the new face at a fixed order, which
    // the change of curvature where the blend met the top upsets a little:
    // within 5e-5 of the whole (a wrong blend, 1051 of it, is far off).
    const double fit = 5e-5 * blended;
    EXPECT_EQ(face_count(), faces - 1);
    EXPECT_NEAR(volume(), blended, fit);
    EXPECT_NEAR(area(), blended_area, 1e-3);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(face_count(), faces - 1);
    EXPECT_NEAR(volume(), blended, fit);
}

TEST_F(FaceEdits, FaceJoinRefusals) {
    const tag other = kxtest::kernel_block({200, 0, 0}, {10, 10, 10});
    tag cut = NULL_TAG;
    // The cut comes before the faces are looked up, because two rows need its effect: it ends on
    // the front's upper edge at x = 30, and it gives the top piece that shares no edge with the
    // bottom.
    divide_top_at_30(&cut);
    // A side cut into an L by two lines is not rectangular.
    const tag front = kxtest::face_at(body_, 1, 0);
    const tag back = kxtest::face_at(body_, 1, 50);
    const tag bottom = kxtest::face_at(body_, 2, 0);
    tag top_piece = NULL_TAG;
    for (int f : host::kernel::faces_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::abs(box[2] - 20) < 1e-6 && std::abs(box[5] - 20) < 1e-6) top_piece = host::kernel::object_of(f);
    }
    // The rows run in mode 2, which takes its two faces from the pair. Each breaks one rule and
    // leaves the others kept, such as bottom with the top piece: same body, both rectangular, but
    // 20 apart.
    struct Row {
        const char* what;
        tag a, b;
        int code;
    } rows[] = {
        {"faces of two bodies", bottom, kxtest::face_at(other, 2, 0), 875171},
        {"a face split along its side is not rectangular", front, bottom, 875172},
        {"no face", NULL_TAG, bottom, 875027},
        {"a line is no face", cut, bottom, 875028},
        {"faces sharing no edge", bottom, top_piece, 875173},
    };
    (void)back;
    (void)top_piece;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tag pair[2] = {r.a, r.b};
        // Taken again for each row, so a refusal that changed the body is reported against the row
        // that caused it.
        const std::size_t faces = face_count();
        EXPECT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, pair, nullptr), r.code);
        EXPECT_EQ(face_count(), faces);
    }
    EXPECT_EQ(KX_MODL_edit_face_join(2, NULL_TAG, nullptr, nullptr), 1105006);
    // Mode 1 takes one face by itself and no pair, so a null pair is no error here; the code
    // answers for the face argument.
    EXPECT_EQ(KX_MODL_edit_face_join(1, cut, nullptr, nullptr), 875032);
    EXPECT_EQ(KX_MODL_edit_face_join(1, NULL_TAG, nullptr, nullptr), 875027);
    // Mode 1: a face of the split top with its neighbour on its plane.
    EXPECT_EQ(KX_MODL_edit_face_join(1, top_piece, nullptr, nullptr), 0);
    // The two halves of the top are one face again: 7 - 1. The refusals had to come first, since
    // this call changes the model they are tried on.
    EXPECT_EQ(face_count(), 6u);
    // A face with no neighbour on its surface.
    EXPECT_EQ(KX_MODL_edit_face_join(1, bottom, nullptr, nullptr), 875173);
}

// ---- grid counts -------------------------------------------------------------------

TEST_F(FaceEdits, GridCountsReadBackAndUndo) {
    // Set before the mark, so these counts must outlive the undo below, which may take back only
    // what is set on the body after it.
    ASSERT_EQ(KX_MODL_edit_face_grid_count(top(), 3, 7), 0);
    int u = 0, v = 0;
    ASSERT_EQ(KX_MODL_ask_face_grid_count(top(), &u, &v), 0);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 7);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "counts", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_face_grid_count(body_, 5, 0), 0);
    ASSERT_EQ(KX_MODL_ask_face_grid_count(body_, &u, &v), 0);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_MODL_ask_face_grid_count(top(), &u, &v), 0);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 7);
    ASSERT_EQ(KX_MODL_ask_face_grid_count(body_, &u, &v), 0);
    // The body reads -1 when no count has been set on it, which tells that state apart from a
    // count of 0.
    EXPECT_EQ(u, -1);

    // The two negative counts have different codes, one for each argument, so a row also shows
    // which of them was refused.
    struct Row {
        const char* what;
        tag object;
        int u, v;
        int code;
    } rows[] = {
        {"a negative u count", top(), -1, 4, 1105005},
        {"a negative v count", top(), 4, -1, 1105006},
        {"no object", NULL_TAG, 4, 4, 875027},
        {"an edge", front_bottom_edge(), 4, 4, 875028},
        {"a line", kxtest::line({0, 0, 0}, {1, 2, 3}), 4, 4, 875028},
        // The object answers before a count below 0.
        {"no object and a negative u count", NULL_TAG, -1, 4, 875027},
        {"an edge and a negative v count", front_bottom_edge(), 4, -2, 875028},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KX_MODL_edit_face_grid_count(r.object, r.u, r.v), r.code);
    }
    // The refused calls, two of them on this very face, must have left its counts as they were.
    ASSERT_EQ(KX_MODL_ask_face_grid_count(top(), &u, &v), 0);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 7);
    // A part file keeps them.
    const auto read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    ASSERT_EQ(KX_MODL_ask_face_grid_count(top(), &u, &v), 0);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 7);
    // 0 is the limit that is taken.
    EXPECT_EQ(KX_MODL_edit_face_grid_count(top(), 0, 0), 0);
    ASSERT_EQ(KX_MODL_ask_face_grid_count(top(), &u, &v), 0);
    // Zeros are kept as counts in their own right and do not read back as the -1 of an object that
    // has none.
    EXPECT_EQ(u + v, 0);
}

// ---- B-rep bodies ------------------------------------------------------------------

TEST_F(FaceEdits, ABrepFeatureTakesTheShapeOfANewBody) {
    // The block must become a B-rep feature first: a plain block is refused as the feature whose
    // body is replaced.
    ASSERT_EQ(convert_to_brep_feature(block_), 0);
    const tag bigger = kxtest::kernel_block({0, 0, 0}, {30, 40, 70});
    ASSERT_EQ(KX_MODL_replace_body_data(block_, bigger), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // 30 x 40 x 70 = 84000 in place of 100000, read through the same body tag: the feature's body
    // keeps its tag while its shape changes.
    EXPECT_NEAR(volume(), 30 * 40 * 70, 1e-6);
    const auto read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    EXPECT_NEAR(volume(), 30 * 40 * 70, 1e-6);
}

TEST_F(FaceEdits, ReplaceBodyDataRefusals) {
    const tag other = kxtest::kernel_block({0, 0, 0}, {3, 4, 7});
    const char* formulas[3] = {"10", "10", "10"};
    const double origin[3] = {300, 0, 0};
    unsigned int plain = 0;
    // Stays an ordinary block while block_ is converted below, so the two differ only in the kind
    // of feature.
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &plain), 0);
    // The code names the argument at fault: 1105004 for the feature and 1105005 for the new body.
    struct Row {
        const char* what;
        tag feature, body;
        int code;
    } rows[] = {
        {"no feature", NULL_TAG, other, 1105004},
        {"a feature that is no B-rep", plain, other, 1105004},
        {"a body, not a feature", other, other, 1105004},
        {"no new body", block_, NULL_TAG, 1105005},
        {"the feature itself", block_, block_, 1105005},
    };
    ASSERT_EQ(convert_to_brep_feature(block_), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KX_MODL_replace_body_data(r.feature, r.body), r.code);
    }
    // A body of another part.
    const unsigned int second = host::parts::create("second.prt");
    // The second part is the work part just long enough for the body to be made in it. The call
    // itself is made with the first part current again, so only the body's owner is wrong.
    host::parts::set_work_part(second);
    const tag elsewhere = kxtest::kernel_block({0, 0, 0}, {2, 2, 2});
    host::parts::set_work_part(part_);
    EXPECT_EQ(KX_MODL_replace_body_data(block_, elsewhere), 1105005);
    // None of the refused calls, the one across parts included, may have touched the block's
    // shape.
    EXPECT_NEAR(volume(), 100000, 1e-6);
}

}  // namespace

namespace {

// An update that fails after a B-rep feature took a new body leaves the
// model, the body's saved form with it, as before the update: a host error
// at each call of the update it makes to the entity type service and to
// mark deletion.
TEST_F(FaceEdits, AFailedUpdateAfterABodyWasReplacedLeavesTheModel) {
    ASSERT_EQ(convert_to_brep_feature(block_), 0);
    const tag bigger = kxtest::kernel_block({0, 0, 0}, {30, 40, 70});
    ASSERT_EQ(KX_MODL_replace_body_data(block_, bigger), 0);
    for (const char* routine : {"ES_ask_entity_type", "UNDO_JQ_delete_mark"}) {
        // A first update runs with no error raised, only to count its calls to the routine; that
        // count sets how many runs follow. The journal is switched off again before them.
        host::control::set_journal(true);
        host::control::clear_journal();
        ASSERT_EQ(KX_MODL_update(), 0);
        const int calls = host::control::call_count(routine);
        host::control::set_journal(false);
        // Calls are numbered from 1. If the update made three calls, three runs would follow, with
        // the error raised at the first, the second and the third.
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(std::string(routine) + " call " + std::to_string(nth));
            // The body replaced again: the update has work to do.
            ASSERT_EQ(KX_MODL_replace_body_data(block_, bigger), 0);
            // Taken after the body is replaced and before the update, because that is the state a
            // failed update has to return to; the replacement itself stays.
            const std::string before = host::control::model_fingerprint();
            host::control::raise_on(routine, 670099, nth);
            const int st = KX_MODL_update();
            // Cleared before the model is looked at, so that an error still waiting cannot strike
            // the fingerprint or the next run.
            host::control::clear_scripts();
            // An update may get past an error at some call and still succeed. It has then rightly
            // changed the model, so only failed updates are compared.
            if (st != 0) {
                EXPECT_EQ(host::control::model_fingerprint(), before);
            }
        }
    }
}

}  // namespace

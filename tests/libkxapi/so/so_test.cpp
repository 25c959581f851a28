// Smart objects: each creator's value against the geometry it is made
// from, the update that makes them follow an edited parent, dumb objects,
// transforms, and the codes of the argument checks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/model/display/layout.h"
#include "host/model/display/temp.h"
#include "host/model/expr/expr.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/smart/smart.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_obj.h"
#include "kx_so.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/so/so_fixture.h"

namespace {

using smart_test::expect_near;
using smart_test::SmartTest;
using smart_test::V;

// Makes a point in five ways (on a line and an arc, by an offset, from three scalars, on an axis)
// and compares its coordinates with values worked out by hand. The first point, p, is kept to the
// end, where it serves as a point of the wrong kind and then carries the display marker.
TEST_F(SmartTest, PointsFollowTheGeometryTheyAreMadeFrom) {
    const tag l = line({0, 0, 0}, {10, 0, 0});
    tag p = NULL_TAG;
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, l, scalar(0.3), &p), 0);
    expect_near(coords(p), {3, 0, 0}, "on line");
    logical smart = 0;
    ASSERT_EQ(KX_SO_is_so(p, &smart), 0);
    EXPECT_TRUE(smart);

    // An arc of radius 2 about (1, 1, 0) from 0 to pi: half way is its top.
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int m = 0, arc = 0;
    ES_create_matrix_in_part(part, rows, 3, &m);
    // In order: start and end angle in radians, the centre in the axes of the matrix, and the
    // radius. With the identity matrix the centre is the same in part coordinates.
    const double data[6] = {0, std::numbers::pi, 1, 1, 0, 2};
    ES_create_arc(data, m, &arc);
    tag top = NULL_TAG, len = NULL_TAG;
    // Half of the sweep is pi/2, so the point is (1 + 2 cos(pi/2), 1 + 2 sin(pi/2), 0) = (1, 3,
    // 0).
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, arc, scalar(0.5), &top), 0);
    expect_near(coords(top), {1, 3, 0}, "on arc");
    ASSERT_EQ(KX_SO_create_scalar_length_crv(part, 0, arc, &len), 0);
    // Length is radius times sweep, 2 * pi; a full circle would give 4 * pi.
    EXPECT_NEAR(scalar_value(len), 2 * std::numbers::pi, 1e-9);

    double o[3] = {1, 1, 1};
    tag off = NULL_TAG, moved = NULL_TAG;
    ASSERT_EQ(KX_SO_create_offset_double(part, 0, o, &off), 0);
    // The offset is added component by component: (1, 2, 3) + (1, 1, 1).
    ASSERT_EQ(KX_SO_create_point_offset(part, 0, point({1, 2, 3}), off, &moved), 0);
    expect_near(coords(moved), {2, 3, 4}, "offset");

    tag s[3] = {scalar(4), scalar(5), scalar(6)}, p3 = NULL_TAG, back[3] = {};
    ASSERT_EQ(KX_SO_create_point_3_scalars(part, 0, s, &p3), 0);
    expect_near(coords(p3), {4, 5, 6}, "three scalars");
    // The query gives back the tags of the scalars in the order they were passed, not their
    // values, so the caller can go on to edit them.
    ASSERT_EQ(KX_SO_ask_3_scalars_of_point(p3, back), 0);
    EXPECT_EQ(std::vector<tag>(back, back + 3), std::vector<tag>(s, s + 3));
    // p is a smart point but was made on a curve, so it has no three scalars to give. The plain
    // line below gets the same code: the query doesn't tell the two cases apart.
    EXPECT_EQ(KX_SO_ask_3_scalars_of_point(p, back), 875058);
    EXPECT_EQ(KX_SO_ask_3_scalars_of_point(l, back), 875058);

    // The direction has length 2 on purpose. The point at distance 5 comes out at z = 5 and not
    // 10, which shows that the axis uses the unit direction.
    double ap[3] = {1, 0, 0}, ad[3] = {0, 0, 2};
    tag axis = NULL_TAG, on_axis = NULL_TAG;
    ASSERT_EQ(KX_SO_create_axis_doubles(part, 0, ap, ad, &axis), 0);
    ASSERT_EQ(KX_SO_create_point_on_axis(part, 0, axis, scalar(5), &on_axis), 0);
    expect_near(coords(on_axis), {1, 0, 5}, "on axis");

    int marker = 0;
    ASSERT_EQ(KX_SO_set_display_marker_of_point(p, 7), 0);
    ASSERT_EQ(KX_SO_ask_display_marker_of_point(p, &marker), 0);
    EXPECT_EQ(marker, 7);
}

// Reads each new object straight after its creation, without an update, so these values come from
// the creators themselves. Later steps build on earlier ones: d and dist make the offset od, and
// dist and ex are two of the scalars of o3.
TEST_F(SmartTest, DirectionsAxesScalarsAndOffsets) {
    const tag a = point({0, 0, 0}), b = point({0, 3, 4});
    tag pts[2] = {a, b};
    tag d = NULL_TAG, dl = NULL_TAG, rev = NULL_TAG, dd = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, pts, &d), 0);
    // From the first point to the second, divided by the length: (0, 3, 4) / 5.
    expect_near(dirr(d), {0, 0.6, 0.8}, "two points");
    // Runs down Z with length 5, so the direction from start to end is (0, 0, -1). The two
    // creators below differ in their flag, where 1 turns the direction round.
    const tag l = line({1, 1, 1}, {1, 1, -4});
    ASSERT_EQ(KX_SO_create_dirr_line(part, 0, l, 0, &dl), 0);
    ASSERT_EQ(KX_SO_create_dirr_line(part, 0, l, 1, &rev), 0);
    expect_near(dirr(dl), {0, 0, -1}, "line");
    expect_near(dirr(rev), {0, 0, 1}, "reversed");
    // Not of unit length, to show that given components are normalised as well.
    double v[3] = {2, 0, 0};
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, v, &dd), 0);
    expect_near(dirr(dd), {1, 0, 0}, "doubles");

    tag axis = NULL_TAG;
    ASSERT_EQ(KX_SO_create_axis_point_dir(part, 0, b, d, &axis), 0);
    V ap{}, ad{};
    ASSERT_EQ(KX_SO_ask_point_of_axis(axis, ap.data()), 0);
    ASSERT_EQ(KX_SO_ask_direction_of_axis(axis, ad.data()), 0);
    expect_near(ap, {0, 3, 4}, "axis point");
    expect_near(ad, {0, 0.6, 0.8}, "axis direction");

    tag dist = NULL_TAG, ex = NULL_TAG, dim = NULL_TAG, got = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, pts, &dist), 0);
    // Distance between (0, 0, 0) and (0, 3, 4), a 3-4-5 triangle.
    EXPECT_NEAR(scalar_value(dist), 5, 1e-12);
    const tag e = expression("depth=2.5");
    ASSERT_EQ(KX_SO_create_scalar_exp(part, 0, e, &ex), 0);
    EXPECT_NEAR(scalar_value(ex), 2.5, 1e-12);
    ASSERT_EQ(KX_SO_ask_exp_of_scalar(ex, &got), 0);
    // The scalar refers to the expression itself, so the same tag comes back.
    EXPECT_EQ(got, e);
    ASSERT_EQ(KX_SO_create_scalar_exp_dim(part, 0, e, 1, &dim), 0);
    EXPECT_NEAR(scalar_value(dim), 2.5, 1e-12);

    tag od = NULL_TAG, o3 = NULL_TAG;
    ASSERT_EQ(KX_SO_create_offset_dir_dist(part, 0, d, dist, &od), 0);
    // The unit direction (0, 0.6, 0.8) times the distance 5 gives back the vector between the two
    // points.
    expect_near(offset(od), {0, 3, 4}, "direction and distance");
    // Mixes a measured distance, an expression and a plain number: an offset takes its components
    // from scalars however they were made.
    tag s[3] = {dist, ex, scalar(-1)};
    ASSERT_EQ(KX_SO_create_offset_3_scalars(part, 0, s, &o3), 0);
    expect_near(offset(o3), {5, 2.5, -1}, "three scalars");
    double w[3] = {7, 8, 9};
    tag op = NULL_TAG;
    // The point argument may be null here, in which case the offset is just the three doubles.
    ASSERT_EQ(KX_SO_create_offset_double_pnt(part, 0, nullptr, w, &op), 0);
    expect_near(offset(op), {7, 8, 9}, "doubles");
}

// Takes a small dependency graph through its cycle: values right after creation, edits that mark
// the dependents but leave their values alone, and the update that computes them anew and clears
// the marks. The points feed the line, the distance and the direction; the expression feeds ks
// alone.
TEST_F(SmartTest, EditedParentsAreFollowedAtTheUpdate) {
    const tag a = point({0, 0, 0}), b = point({10, 0, 0});
    tag pts[2] = {a, b};
    tag sl = NULL_TAG, frac = scalar(0.5), mid = NULL_TAG, dist = NULL_TAG, d = NULL_TAG, off = NULL_TAG;
    ASSERT_EQ(KX_SO_create_line_two_points(part, 0, pts, &sl), 0);
    // Depends on the points through the line and on frac directly, so one update has to bring in
    // both edits made below.
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, sl, frac, &mid), 0);
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, pts, &dist), 0);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, pts, &d), 0);
    // Has no edited object among its own parents: the move of b reaches it through d and dist.
    ASSERT_EQ(KX_SO_create_offset_dir_dist(part, 0, d, dist, &off), 0);
    const tag e = expression("k=3");
    tag ks = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_exp(part, 0, e, &ks), 0);
    line_data ld{};
    ASSERT_EQ(KX_CURVE_ask_line_data(sl, &ld), 0);
    expect_near({ld.end_point[0], ld.end_point[1], ld.end_point[2]}, {10, 0, 0}, "line end");
    for (tag t : {sl, mid, dist, d, off, ks}) EXPECT_FALSE(out_of_date(t));

    // Move a parent point, change a scalar's value and an expression.
    double moved[3] = {0, 0, 20};
    // The second point goes from (10, 0, 0) to (0, 0, 20), which changes both the length and the
    // direction of the line.
    ASSERT_EQ(KX_CURVE_edit_point_data(b, moved), 0);
    ASSERT_EQ(KX_SO_set_double_of_scalar(frac, 0.25), 0);
    ASSERT_EQ(EXP_edit_exp(part, e, "7"), 0);
    // frac is still the last entry although the expression was edited after it, so the edit of an
    // expression puts no entry behind it in this log.
    EXPECT_EQ(host::edit_log::update_log().back().object, frac);
    // The marks are there before the update runs, and they reach off, whose parents d and dist are
    // themselves dependents.
    for (tag t : {sl, mid, dist, d, off, ks}) EXPECT_TRUE(out_of_date(t)) << t;
    // Reading an object that is out of date doesn't compute it: the point still has its old place,
    // half of the old length 10.
    expect_near(coords(mid), {5, 0, 0}, "before the update");

    ASSERT_EQ(update(), 0);
    ASSERT_EQ(KX_CURVE_ask_line_data(sl, &ld), 0);
    expect_near({ld.end_point[0], ld.end_point[1], ld.end_point[2]}, {0, 0, 20}, "line end");
    // A quarter of the new length 20 along Z. Half would be 10, so the value 5 shows that the new
    // fraction and the new line were both used.
    expect_near(coords(mid), {0, 0, 5}, "point on the line");
    EXPECT_NEAR(scalar_value(dist), 20, 1e-12);
    expect_near(dirr(d), {0, 0, 1}, "direction");
    // New direction (0, 0, 1) times new distance 20; this holds only if both parents are computed
    // before the offset.
    expect_near(offset(off), {0, 0, 20}, "offset");
    EXPECT_NEAR(scalar_value(ks), 7, 1e-12);
    // The update has cleared the marks on the whole chain, so a second check finds nothing left to
    // do.
    for (tag t : {sl, mid, dist, d, off, ks}) EXPECT_FALSE(out_of_date(t));
}

// Checks the links between objects in both directions, then deletes one of two parent points and
// looks at what the children keep: their last values, an error code, and no parents.
TEST_F(SmartTest, ParentsChildrenAndDumbObjects) {
    const tag a = point({0, 0, 0}), b = point({0, 0, 2});
    tag pts[2] = {a, b};
    tag d = NULL_TAG, dist = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, pts, &d), 0);
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, pts, &dist), 0);
    int n = 0;
    tag* tags = nullptr;
    ASSERT_EQ(KX_SO_ask_parents(d, 0, &n, &tags), 0);
    // Parents come back in the order they were passed to the creator. The array belongs to the
    // caller, who frees it with KX_free.
    EXPECT_EQ(std::vector<tag>(tags, tags + n), (std::vector<tag>{a, b}));
    KX_free(tags);
    ASSERT_EQ(KX_SO_ask_children(a, 0, &n, &tags), 0);
    // The children are in the order of their creation, d before dist.
    EXPECT_EQ(std::vector<tag>(tags, tags + n), (std::vector<tag>{d, dist}));
    KX_free(tags);

    // Starts as true, so the check for false below needs the call to write its answer.
    logical dumb = 1;
    int code = -1;
    ASSERT_EQ(KX_SO_has_become_dumb(d, &dumb), 0);
    EXPECT_FALSE(dumb);
    // The deletion runs the model's update: the children of the point lose
    // a parent and become dumb.
    ASSERT_EQ(KX_OBJ_delete_object(b), 0);
    EXPECT_FALSE(host::objects::is_alive(b));
    ASSERT_EQ(KX_SO_has_become_dumb(d, &dumb), 0);
    EXPECT_TRUE(dumb);
    ASSERT_EQ(KX_SO_ask_update_error_code(d, &code), 0);
    // The reason for the loss stays on the child and can be asked for later; the deletion itself
    // returned 0.
    EXPECT_EQ(code, 875060);
    // The value from before the deletion, (0, 0, 2) normalised. A dumb object can still be read
    // like a smart one.
    expect_near(dirr(d), {0, 0, 1}, "kept");
    EXPECT_NEAR(scalar_value(dist), 2, 1e-12);
    // The links are dropped as a whole: a is still alive but is no longer listed as a parent
    // either.
    ASSERT_EQ(KX_SO_ask_parents(d, 0, &n, &tags), 0);
    EXPECT_EQ(n, 0);
    // With no parents left there is nothing it could lag behind, so it doesn't count as out of
    // date.
    EXPECT_FALSE(out_of_date(d));
}

// The option is stored as the object's condemned state: 0 on a new scalar, 1 after the option is
// set to 1, and back to 0. Both the query and the state are read, so the two can't drift apart
// unnoticed.
TEST_F(SmartTest, VisibilityHidesAndShows) {
    tag s = scalar(1);
    int option = -1;
    ASSERT_EQ(KX_SO_ask_visibility_option(s, &option), 0);
    EXPECT_EQ(option, 0);
    ASSERT_EQ(KX_SO_set_visibility_option(s, 1), 0);
    ASSERT_EQ(KX_SO_ask_visibility_option(s, &option), 0);
    EXPECT_EQ(option, 1);
    EXPECT_EQ(RM_ask_condemned_state(s), 1);
    ASSERT_EQ(KX_SO_set_visibility_option(s, 0), 0);
    EXPECT_EQ(RM_ask_condemned_state(s), 0);
}

// Covers the null transform, one made from doubles and then edited by its setters, and one made
// from a point and two directions that follows its parents. The last checks pass tags that aren't
// transforms.
TEST_F(SmartTest, TransformsAndTheirEdits) {
    double m[16];
    // The transform queries read NULL_TAG as the identity, with scale 1 and origin 0, where the
    // queries of the other classes refuse it.
    ASSERT_EQ(KX_SO_ask_matrix_of_xform(NULL_TAG, m), 0);
    // In a 4 by 4 matrix the indices divisible by 5 (0, 5, 10, 15) are the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    // The null transform is accepted but a null output isn't, and the code is that of the second
    // argument.
    EXPECT_EQ(KX_SO_ask_matrix_of_xform(NULL_TAG, nullptr), 1105005);
    double scale = 0;
    ASSERT_EQ(KX_SO_ask_scale_of_xform(NULL_TAG, &scale), 0);
    EXPECT_EQ(scale, 1.0);
    V z{};
    ASSERT_EQ(KX_SO_ask_z_direction_of_xform(NULL_TAG, z.data()), 0);
    expect_near(z, {0, 0, 1});

    // x isn't of unit length and y isn't perpendicular to it, so the creator has to correct both.
    double o[3] = {1, 2, 3}, x[3] = {1, 1, 0}, y[3] = {0, 1, 0};
    tag xf = NULL_TAG;
    ASSERT_EQ(KX_SO_create_xform_doubles(part, 0, o, x, y, 2.0, &xf), 0);
    const double h = std::sqrt(0.5);
    V got{};
    ASSERT_EQ(KX_SO_ask_x_direction_of_xform(xf, got.data()), 0);
    // (1, 1, 0) divided by its length sqrt(2); h is sqrt(0.5), about 0.7071.
    expect_near(got, {h, h, 0}, "x");
    ASSERT_EQ(KX_SO_ask_y_direction_of_xform(xf, got.data()), 0);
    // X is kept and Y gives way: (0, 1, 0) less its part along X, which is (0.5, 0.5, 0), leaves
    // (-0.5, 0.5, 0), and normalising that gives (-h, h, 0).
    expect_near(got, {-h, h, 0}, "y");
    ASSERT_EQ(KX_SO_ask_z_direction_of_xform(xf, got.data()), 0);
    expect_near(got, {0, 0, 1}, "z");
    ASSERT_EQ(KX_SO_ask_matrix_of_xform(xf, m), 0);
    // Each of the first three rows holds one axis times the scale 2, followed by one coordinate of
    // the origin: X gives 2h, 2h, 0 and then 1. The origin isn't scaled. Take care with the layout
    // when changing this, as the axes are the rows and not the columns.
    const double want[16] = {2 * h, 2 * h, 0, 1, -2 * h, 2 * h, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-12) << i;

    double o2[3] = {5, 5, 5}, x2[3] = {0, 0, 1}, y2[3] = {1, 0, 0};
    ASSERT_EQ(KX_SO_set_point_of_xform(xf, o2), 0);
    // Both directions are set in one call, since Z depends on the pair: (0, 0, 1) cross (1, 0, 0)
    // is (0, 1, 0). The setters show at once, with no update between them and the queries.
    ASSERT_EQ(KX_SO_set_xy_direction_of_xform(xf, x2, y2), 0);
    ASSERT_EQ(KX_SO_set_scale_of_xform(xf, 3), 0);
    ASSERT_EQ(KX_SO_ask_point_of_xform(xf, got.data()), 0);
    expect_near(got, {5, 5, 5}, "origin");
    ASSERT_EQ(KX_SO_ask_z_direction_of_xform(xf, got.data()), 0);
    expect_near(got, {0, 1, 0}, "z after the edit");
    ASSERT_EQ(KX_SO_ask_scale_of_xform(xf, &scale), 0);
    EXPECT_EQ(scale, 3);

    // Of a point and two directions: follows them.
    const tag a = point({0, 0, 0}), b = point({0, 2, 0}), c = point({0, 0, 4});
    tag ab[2] = {a, b}, ac[2] = {a, c}, dy = NULL_TAG, dz = NULL_TAG, px = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, ab, &dy), 0);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, ac, &dz), 0);
    // dy is passed as the X direction and dz as the Y direction, so Z is (0, 1, 0) cross (0, 0, 1)
    // = (1, 0, 0). The origin comes from b.
    ASSERT_EQ(KX_SO_create_xform_pnt_xy_dirs(part, 0, b, dy, dz, scalar(1.5), &px), 0);
    ASSERT_EQ(KX_SO_ask_z_direction_of_xform(px, got.data()), 0);
    expect_near(got, {1, 0, 0}, "z of two directions");
    ASSERT_EQ(KX_SO_ask_point_of_xform(px, got.data()), 0);
    expect_near(got, {0, 2, 0}, "origin of the point");
    double moved[3] = {3, 2, 0};
    // b is the origin and also the end point of dy, so the move turns the X direction too. It
    // becomes (3, 2, 0) normalised, still perpendicular to dz, and the update can build the axes.
    ASSERT_EQ(KX_CURVE_edit_point_data(b, moved), 0);
    ASSERT_EQ(update(), 0);
    ASSERT_EQ(KX_SO_ask_point_of_xform(px, got.data()), 0);
    expect_near(got, {3, 2, 0}, "origin after the update");

    // What the transform queries refuse: no object, not a transform.
    EXPECT_EQ(KX_SO_ask_point_of_xform(scalar(1), got.data()), 1105004);
    EXPECT_EQ(KX_SO_ask_point_of_xform(a, got.data()), 1105004);
    EXPECT_EQ(KX_SO_ask_point_of_xform(host::objects::next_tag() + 5, got.data()), 1105004);
}

// A line made by the curve calls has no update state, so asking for it is an error.
// KX_SO_is_subclass is a plain yes or no question about the object, so it succeeds and answers
// false.
TEST_F(SmartTest, UpdateStateOfAPlainObjectIsRefused) {
    const tag l = line({0, 0, 0}, {1, 0, 0});
    logical a = 0;
    EXPECT_EQ(KX_SO_is_out_of_date(l, &a), 875033);
    EXPECT_EQ(KX_SO_has_become_dumb(l, &a), 875033);
    EXPECT_EQ(KX_SO_is_subclass(l, &a), 0);
    EXPECT_FALSE(a);
}

// Two equal points give a zero vector, which can't be normalised. The creator returns the code and
// leaves the result alone.
TEST_F(SmartTest, DegenerateDirectionIsAHostError) {
    const tag a = point({1, 1, 1});
    // A value that no step here assigns again, so the last check can tell an untouched result from
    // one set to NULL_TAG.
    tag same[2] = {a, a}, d = 77;
    EXPECT_EQ(KX_SO_create_dirr_two_points(part, 0, same, &d), 875059);
    EXPECT_EQ(d, 77u);
}

// An extract is a smart object that takes its value from another object of its kind. Extracts of a
// point, a direction, two scalars, an axis and an offset are compared with their sources, then
// compared again after one point has moved.
TEST_F(SmartTest, ExtractsFollowTheirSources) {
    // The points differ by 4 along Z, so the direction is (0, 0, 1) and the distance is 4.
    const tag a = point({1, 2, 3}), b = point({1, 2, 7});
    tag pts[2] = {a, b};
    tag d = NULL_TAG, dist = NULL_TAG, axis = NULL_TAG, off = NULL_TAG, xf = NULL_TAG, s = scalar(3);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, pts, &d), 0);
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, pts, &dist), 0);
    ASSERT_EQ(KX_SO_create_axis_point_dir(part, 0, a, d, &axis), 0);
    // Its length is the plain scalar s and not dist, so moving b turns this offset but leaves it 3
    // long.
    ASSERT_EQ(KX_SO_create_offset_dir_dist(part, 0, d, s, &off), 0);
    ASSERT_EQ(KX_SO_create_xform_pnt_xy_dirs(part, 0, b, d, d, s, &xf), 875059);  // X and Y along one line
    tag ep = NULL_TAG, ed = NULL_TAG, es = NULL_TAG, esd = NULL_TAG, ea = NULL_TAG, eo = NULL_TAG;
    ASSERT_EQ(KX_SO_create_point_extract(part, 0, b, 0, &ep), 0);
    ASSERT_EQ(KX_SO_create_dirr_extract(part, 0, d, 0, &ed), 0);
    ASSERT_EQ(KX_SO_create_scalar_extract(part, 0, dist, 0, &es), 0);
    ASSERT_EQ(KX_SO_create_scalar_extract_dim(part, 0, dist, 0, 1, &esd), 0);
    ASSERT_EQ(KX_SO_create_axis_extract(part, 0, axis, 0, &ea), 0);
    ASSERT_EQ(KX_SO_create_offset_extract(part, 0, off, 0, &eo), 0);
    expect_near(coords(ep), {1, 2, 7}, "point");
    expect_near(dirr(ed), {0, 0, 1}, "direction");
    EXPECT_NEAR(scalar_value(es), 4, 1e-12);
    EXPECT_NEAR(scalar_value(esd), 4, 1e-12);
    expect_near(offset(eo), {0, 0, 3}, "offset");

    // Now b - a is (0, 3, 0): the direction turns to Y and the distance falls from 4 to 3.
    double moved[3] = {1, 5, 3};
    ASSERT_EQ(KX_CURVE_edit_point_data(b, moved), 0);
    ASSERT_EQ(update(), 0);
    expect_near(coords(ep), {1, 5, 3}, "point after");
    expect_near(dirr(ed), {0, 1, 0}, "direction after");
    EXPECT_NEAR(scalar_value(es), 3, 1e-12);
    // The new direction times s, (0, 1, 0) * 3. The length agrees with the new distance by
    // coincidence of the numbers.
    expect_near(offset(eo), {0, 3, 0}, "offset after");
    V ad{};
    // The longest chain of the test: the extract follows the axis, the axis follows d, and d
    // follows b.
    ASSERT_EQ(KX_SO_ask_direction_of_axis(ea, ad.data()), 0);
    expect_near(ad, {0, 1, 0}, "axis after");
}

// Gives two of the three axes and lets the creator work out the third. With directions along the
// part's own axes, origin 0 and scale 1, each way has to end at the identity, and so does the
// extract of one of the transforms.
TEST_F(SmartTest, TransformsOfOtherDirectionPairsAndExtracts) {
    const tag o = point({0, 0, 0}), px = point({2, 0, 0}), py = point({0, 2, 0}), pz = point({0, 0, 2});
    tag ox[2] = {o, px}, oy[2] = {o, py}, oz[2] = {o, pz}, dx = NULL_TAG, dy = NULL_TAG, dz = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, ox, &dx), 0);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, oy, &dy), 0);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, oz, &dz), 0);
    const tag one = scalar(1);
    tag xz = NULL_TAG, yz = NULL_TAG, ex = NULL_TAG;
    // Y is the missing axis: Z cross X = (0, 0, 1) cross (1, 0, 0) = (0, 1, 0). The opposite order
    // would give -Y and fail the check of the matrix.
    ASSERT_EQ(KX_SO_create_xform_pnt_xz_dirs(part, 0, o, dx, dz, one, &xz), 0);
    // X is the missing axis here: Y cross Z = (1, 0, 0).
    ASSERT_EQ(KX_SO_create_xform_pnt_yz_dirs(part, 0, o, dy, dz, one, &yz), 0);
    ASSERT_EQ(KX_SO_create_xform_extract(part, 0, yz, 0, &ex), 0);
    for (tag t : {xz, yz, ex}) {
        double m[16];
        ASSERT_EQ(KX_SO_ask_matrix_of_xform(t, m), 0);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << t << " " << i;
    }
    logical assy = 1;
    ASSERT_EQ(KX_SO_is_assy_ctxt_xform(xz, &assy), 0);
    EXPECT_FALSE(assy);
    // Set to true again before a call that is refused: unlike the creator with equal points, this
    // query writes false even when it returns an error.
    assy = 1;
    EXPECT_EQ(KX_SO_is_assy_ctxt_xform(NULL_TAG, &assy), 1105004);
    EXPECT_FALSE(assy);
    // A scalar is refused with the same code as NULL_TAG, although the matrix query accepts
    // NULL_TAG as the identity.
    EXPECT_EQ(KX_SO_is_assy_ctxt_xform(one, &assy), 1105004);
}

// Shows two ways to change what defines an object while its tag and its children stay: taking over
// the definition of another object of the class, and dropping the definition altogether.
TEST_F(SmartTest, ReplacedAndDeletedDefiningData) {
    // a to b has length 5 and direction (0.6, 0.8, 0); a to c has length 10.
    const tag a = point({0, 0, 0}), b = point({3, 4, 0}), c = point({0, 0, 10});
    tag ab[2] = {a, b}, ac[2] = {a, c}, dist = NULL_TAG, other = NULL_TAG, off = NULL_TAG, d = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, ab, &dist), 0);
    ASSERT_EQ(KX_SO_create_scalar_dist_2_pnts(part, 0, ac, &other), 0);
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, ab, &d), 0);
    ASSERT_EQ(KX_SO_create_offset_dir_dist(part, 0, d, dist, &off), 0);
    // dist now measures from a to c as other does. Its own value changes at once from 5 to 10,
    // while the offset built on it is marked and waits for the update.
    ASSERT_EQ(KX_SO_replace_parms(dist, other), 0);
    EXPECT_NEAR(scalar_value(dist), 10, 1e-12);
    EXPECT_TRUE(out_of_date(off));
    ASSERT_EQ(update(), 0);
    // The direction still comes from a and b, so this is (0.6, 0.8, 0) * 10.
    expect_near(offset(off), {6, 8, 0}, "offset of the replaced scalar");
    EXPECT_EQ(KX_SO_replace_parms(dist, d), 670006);  // another class
    EXPECT_EQ(KX_SO_replace_parms(d, d), 670004);     // itself
    EXPECT_EQ(KX_SO_replace_parms(dist, NULL_TAG), 1105005);

    // Both parent points stay alive here, so d becomes dumb by this call alone and not through a
    // deletion.
    ASSERT_EQ(KX_SO_delete_parms(d), 0);
    logical dumb = 0;
    ASSERT_EQ(KX_SO_has_become_dumb(d, &dumb), 0);
    EXPECT_TRUE(dumb);
    // Would turn the direction to (0, 1, 0) if d still followed b. It keeps (0.6, 0.8, 0), which
    // shows that the link is gone.
    double moved[3] = {0, 5, 0};
    ASSERT_EQ(KX_CURVE_edit_point_data(b, moved), 0);
    ASSERT_EQ(update(), 0);
    expect_near(dirr(d), {0.6, 0.8, 0}, "kept");
}

// Checks creators that take angles as scalars. These angles are in degrees, while the arc's own
// data is in radians, so the two units meet in this test.
TEST_F(SmartTest, AnglesOfArcsDirectionPairsAndPolarOffsets) {
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int m = 0, arc = 0;
    ES_create_matrix_in_part(part, rows, 3, &m);
    const double data[6] = {0, std::numbers::pi, 1, 1, 0, 2};
    ES_create_arc(data, m, &arc);
    tag angle = scalar(90), p = NULL_TAG;
    // 90 degrees on the circle of radius 2 about (1, 1, 0) is its top, (1, 3, 0). The value is an
    // angle here, not a fraction of the sweep.
    ASSERT_EQ(KX_SO_create_point_on_arc_angle(part, 0, arc, angle, 0, &p), 0);
    expect_near(coords(p), {1, 3, 0}, "on the arc at 90 degrees");
    ASSERT_EQ(KX_SO_set_double_of_scalar(angle, 0), 0);
    ASSERT_EQ(update(), 0);
    // The arc starts at angle 0, at (1 + 2, 1, 0). Setting the scalar isn't enough by itself; the
    // update moves the point.
    expect_near(coords(p), {3, 1, 0}, "at 0 degrees");

    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag dx = NULL_TAG, dy = NULL_TAG, n = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, x, &dx), 0);
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, y, &dy), 0);
    tag both[2] = {dx, dy};
    // The result is the cross product in the order given, X cross Y = +Z.
    ASSERT_EQ(KX_SO_create_dirr_two_dirs(part, 0, both, &n), 0);
    expect_near(dirr(n), {0, 0, 1}, "normal");

    tag cyl = NULL_TAG, sph = NULL_TAG;
    // The arguments are radius, angle and height: 2 at 90 degrees gives (0, 2) in the plane, and 5
    // is the height.
    ASSERT_EQ(KX_SO_create_offset_cylindrical(part, 0, scalar(2), scalar(90), scalar(5), &cyl), 0);
    expect_near(offset(cyl), {0, 2, 5}, "cylindrical");
    // The arguments are radius, angle in the XY plane and angle up from that plane. At 90 degrees
    // the vector points along Z; measured from the Z axis, the same 90 would put it in the plane.
    ASSERT_EQ(KX_SO_create_offset_spherical(part, 0, scalar(2), scalar(0), scalar(90), &sph), 0);
    expect_near(offset(sph), {0, 0, 2}, "spherical");
    // At angles where sine and cosine differ, with a radius other than the
    // height: each argument in its own place.
    const double a = 35 * std::numbers::pi / 180, e = 20 * std::numbers::pi / 180;
    ASSERT_EQ(KX_SO_create_offset_cylindrical(part, 0, scalar(3), scalar(35), scalar(4), &cyl), 0);
    // About (2.457, 1.721, 4).
    expect_near(offset(cyl), {3 * std::cos(a), 3 * std::sin(a), 4}, "cylindrical at 35 degrees");
    ASSERT_EQ(KX_SO_create_offset_spherical(part, 0, scalar(5), scalar(35), scalar(20), &sph), 0);
    // The radius is first shortened to 5 cos(20) = 4.698 in the plane and then split by the 35
    // degrees, which gives about (3.849, 2.695, 1.710).
    expect_near(offset(sph), {5 * std::cos(e) * std::cos(a), 5 * std::cos(e) * std::sin(a), 5 * std::sin(e)},
                "spherical at 35 and 20 degrees");
    // cyl is an offset and not a scalar, but the null argument is what gets reported: the null
    // checks run before the classes of the objects are looked at.
    EXPECT_EQ(KX_SO_create_offset_spherical(part, 0, cyl, NULL_TAG, cyl, &sph), 1105007);
    EXPECT_EQ(KX_SO_create_offset_cylindrical(part, 0, cyl, cyl, cyl, nullptr), 1105014);
    EXPECT_EQ(KX_SO_create_point_on_arc_angle(part, 0, arc, angle, 0, nullptr), 1105014);
    EXPECT_EQ(KX_SO_create_dirr_two_dirs(part, 0, both, nullptr), 1105007);
}

// Builds a half circle through three points and a quarter circle from a centre and two points, and
// hangs lengths and a midpoint on them. The middle point is then moved twice, once within the XY
// plane and once out of it.
TEST_F(SmartTest, ArcsFollowTheirPoints) {
    const tag a = point({2, 0, 0}), b = point({0, 2, 0}), c = point({-2, 0, 0}), o = point({0, 0, 0});
    // For the second arc the centre goes first, then the start and the end. The order of the
    // points matters: a, b, c runs from (2, 0, 0) over the top to (-2, 0, 0).
    tag three[3] = {a, b, c}, centered[3] = {o, a, b}, arc = NULL_TAG, quarter = NULL_TAG;
    ASSERT_EQ(KX_SO_create_arc_three_points(part, 0, three, &arc), 0);
    ASSERT_EQ(KX_SO_create_arc_center_2_pnts(part, 0, centered, &quarter), 0);
    tag len = NULL_TAG, qlen = NULL_TAG, mid = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_length_crv(part, 0, arc, &len), 0);
    ASSERT_EQ(KX_SO_create_scalar_length_crv(part, 0, quarter, &qlen), 0);
    // Radius 2 times a sweep of pi; the quarter below sweeps pi/2 and is pi long.
    EXPECT_NEAR(scalar_value(len), 2 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(scalar_value(qlen), std::numbers::pi, 1e-9);
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, arc, scalar(0.5), &mid), 0);
    expect_near(coords(mid), {0, 2, 0}, "half way");
    // The three points lie on the X axis, so no circle goes through them. The arc made before
    // stays in use below, so a refused call must not overwrite its tag.
    tag line3[3] = {a, o, c};
    EXPECT_EQ(KX_SO_create_arc_three_points(part, 0, line3, &arc), 875059);

    // Raise the middle point: the circle through the three points now has
    // radius 2.5 about (0, 1.5, 0).
    double moved[3] = {0, 4, 0};
    ASSERT_EQ(KX_CURVE_edit_point_data(b, moved), 0);
    ASSERT_EQ(update(), 0);
    arc_data d{};
    ASSERT_EQ(KX_CURVE_ask_arc_data(arc, &d), 0);
    // Check on the circle: from (0, 1.5, 0) it is 2.5 up to (0, 4, 0), and sqrt(2 * 2 + 1.5 * 1.5)
    // = 2.5 to either end point.
    EXPECT_NEAR(d.radius, 2.5, 1e-9);
    // The arc is symmetric about the Y axis, so its halfway point is the moved point itself, at
    // 1.5 + 2.5.
    expect_near(coords(mid), {0, 4, 0}, "half way after");
    // Out of the XY plane: a new matrix follows.
    double up[3] = {0, 0, 2};
    ASSERT_EQ(KX_CURVE_edit_point_data(b, up), 0);
    ASSERT_EQ(update(), 0);
    expect_near(coords(mid), {0, 0, 2}, "half way in the XZ plane");
    // The points again lie on a circle of radius 2 about the origin, now in XZ, so the length
    // returns to its first value. A circle still held in the old plane couldn't pass through the
    // new point.
    EXPECT_NEAR(scalar_value(len), 2 * std::numbers::pi, 1e-9);
    EXPECT_EQ(KX_SO_create_arc_three_points(part, 0, three, nullptr), 1105007);
    EXPECT_EQ(KX_SO_create_arc_center_2_pnts(NULL_TAG, 0, centered, &arc), 1105004);
}

// Takes tangents at a fraction along a line and an arc, then uses the same objects to show the
// three answers of the parent status.
TEST_F(SmartTest, TangentsAndParentStatus) {
    const tag l = line({0, 0, 0}, {0, 3, 4});
    tag t = NULL_TAG, back = NULL_TAG, frac = scalar(0.5);
    ASSERT_EQ(KX_SO_create_dirr_on_curve(part, 0, l, frac, 0, 0, &t), 0);
    // The flag after the fraction turns the tangent round; the place on the curve stays the same.
    ASSERT_EQ(KX_SO_create_dirr_on_curve(part, 0, l, frac, 1, 0, &back), 0);
    expect_near(dirr(t), {0, 0.6, 0.8}, "tangent of the line");
    expect_near(dirr(back), {0, -0.6, -0.8}, "reversed");
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int m = 0, arc = 0;
    ES_create_matrix_in_part(part, rows, 3, &m);
    const double data[6] = {0, std::numbers::pi, 0, 0, 0, 2};
    ES_create_arc(data, m, &arc);
    tag at = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_on_curve(part, 0, arc, frac, 0, 0, &at), 0);
    // At half of the sweep the angle is pi/2, and the tangent in the direction of increasing angle
    // is (-sin, cos, 0) = (-1, 0, 0).
    expect_near(dirr(at), {-1, 0, 0}, "tangent at the top of the arc");
    EXPECT_EQ(KX_SO_create_dirr_on_curve(part, 0, arc, NULL_TAG, 0, 0, &at), 1105007);
    EXPECT_EQ(KX_SO_create_dirr_on_curve(part, 0, arc, frac, 0, 0, nullptr), 1105015);

    int status = -1;
    ASSERT_EQ(KX_SO_ask_parent_status(t, &status), 0);
    // 0: the object has parents and they are alive.
    EXPECT_EQ(status, 0);
    ASSERT_EQ(KX_SO_ask_parent_status(frac, &status), 0);
    // 1: a scalar made from a number has no parents to begin with.
    EXPECT_EQ(status, 1);
    ASSERT_EQ(KX_OBJ_delete_object(l), 0);
    ASSERT_EQ(KX_SO_ask_parent_status(t, &status), 0);
    // 2: a parent has been deleted. frac, the other parent, is still alive, so losing one is
    // enough.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(KX_SO_ask_parent_status(t, nullptr), 1105005);
}

// Draws an axis and then its parents, and reads back the list of temporary drawings. Entries are
// added at the end of that list, so the later checks count on from the first one.
TEST_F(SmartTest, TemporaryDisplayOfAnObjectAndItsParents) {
    const unsigned int view = host::layout::make_model_view(part);
    host::layout::make_layout(part, {view});
    const tag a = point({0, 0, 0}), b = point({0, 0, 3});
    tag pts[2] = {a, b}, axis = NULL_TAG, d = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_two_points(part, 0, pts, &d), 0);
    ASSERT_EQ(KX_SO_create_axis_point_dir(part, 0, b, d, &axis), 0);
    ASSERT_EQ(KX_SO_display(axis, 1, 5, 3), 0);
    ASSERT_EQ(host::temp::shown().size(), 1u);
    // This refers into the list itself, so the checks through it come before the next display call
    // adds more entries.
    const host::temp::Drawn& line = host::temp::shown()[0];
    EXPECT_EQ(line.kind, host::temp::Kind::Polyline);
    EXPECT_EQ(line.color, 5);
    // Two points of three coordinates each: the axis is drawn from its point (0, 0, 3) over one
    // unit of its direction to (0, 0, 4).
    EXPECT_EQ(line.points, (std::vector<double>{0, 0, 3, 0, 0, 4}));
    ASSERT_EQ(KX_SO_display_parents(axis, 1, 6, 3), 0);
    // One drawing of the axis and one for each of its two parents, in parent order: the point as a
    // marker, then the direction as a segment of length 1 that starts at (0, 0, 0).
    ASSERT_EQ(host::temp::shown().size(), 3u);
    EXPECT_EQ(host::temp::shown()[1].kind, host::temp::Kind::Markers);
    EXPECT_EQ(host::temp::shown()[1].points, (std::vector<double>{0, 0, 3}));
    EXPECT_EQ(host::temp::shown()[2].points, (std::vector<double>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(KX_SO_display(NULL_TAG, 1, 5, 3), 1105004);
    EXPECT_EQ(KX_SO_display(axis, 1, 999, 3), 670004);  // a colour the display refuses
}

// Uses an arc whose axes differ from those of the part, so that a centre or normal read without
// the matrix would come out wrong. The same idea is then applied to a point whose scalars are
// coordinates in a turned and scaled transform.
TEST_F(SmartTest, CentersAxesOfArcsAndPointsInATransform) {
    double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // the arc lies in the XZ plane
    unsigned int m = 0, arc = 0;
    ES_create_matrix_in_part(part, rows, 3, &m);
    // The centre (1, 2, 3) is given along the rows of the matrix: 1 * (1, 0, 0) + 2 * (0, 0, 1) +
    // 3 * (0, -1, 0) = (1, -3, 2).
    const double data[6] = {0, 1, 1, 2, 3, 4};
    ES_create_arc(data, m, &arc);
    tag c = NULL_TAG, n = NULL_TAG, rn = NULL_TAG;
    ASSERT_EQ(KX_SO_create_point_conic_center(part, 0, arc, &c), 0);
    expect_near(coords(c), {1, -3, 2}, "center: x X + y Y + z Z");
    ASSERT_EQ(KX_SO_create_dirr_axis_of_conic(part, 0, arc, 0, &n), 0);
    ASSERT_EQ(KX_SO_create_dirr_axis_of_conic(part, 0, arc, 1, &rn), 0);
    // The normal is the third row of the matrix, whatever the sweep of the arc.
    expect_near(dirr(n), {0, -1, 0}, "normal");
    expect_near(dirr(rn), {0, 1, 0}, "reversed");
    EXPECT_EQ(KX_SO_create_point_conic_center(part, 0, c, &n), 670006);  // a point is no arc

    // X along the part's Y and Y along its -X: a quarter turn about Z.
    double o[3] = {1, 1, 1}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    tag xf = NULL_TAG, p = NULL_TAG, s[3] = {scalar(1), scalar(2), scalar(3)};
    ASSERT_EQ(KX_SO_create_xform_doubles(part, 0, o, x, y, 2, &xf), 0);
    ASSERT_EQ(KX_SO_create_point_3_scalars_csys(part, xf, 0, s, &p), 0);
    // Origin plus scale times the turned scalars: (1, 1, 1) + 2 * (1 * (0, 1, 0) + 2 * (-1, 0, 0)
    // + 3 * (0, 0, 1)) = (-3, 3, 7).
    expect_near(coords(p), {1 - 4, 1 + 2, 1 + 6}, "in the transform");
    // This creator needs a transform: NULL_TAG isn't read as the identity here, as it is in the
    // queries.
    EXPECT_EQ(KX_SO_create_point_3_scalars_csys(part, NULL_TAG, 0, s, &p), 1105005);
    EXPECT_EQ(KX_SO_create_point_3_scalars_csys(part, xf, 0, s, nullptr), 1105013);

    tag e = NULL_TAG;
    int marker = 0;
    // The marker is given at creation, so no separate call has to set it as for the other points.
    ASSERT_EQ(KX_SO_create_point_extract_with_disp_marker(part, 0, c, 0, 4, &e), 0);
    expect_near(coords(e), {1, -3, 2}, "extract");
    ASSERT_EQ(KX_SO_ask_display_marker_of_point(e, &marker), 0);
    EXPECT_EQ(marker, 4);
    EXPECT_EQ(KX_SO_create_point_extract_with_disp_marker(part, 0, c, 0, 4, nullptr), 1105014);
}

// Makes a spline from a record, reads the record back field by field, moves a pole, and then tries
// records that are out of range. It ends with a record without parameters and an order above the
// number of poles.
TEST_F(SmartTest, SplinesThroughTheirPolesAndTheirRecords) {
    const tag a = point({0, 0, 0}), b = point({1, 2, 0}), c = point({3, 2, 0}), d = point({4, 0, 0});
    const tag q = point({9, 9, 9}), r = point({8, 8, 8});
    // One entry per pole, as in the arrays of points and objects: index i in each of them belongs
    // to the same pole.
    int kinds[4] = {0, 2, 4, 1};
    tag pts[4] = {a, b, c, d};
    // Five values for four poles. The read below compares five as well, so keep the two lengths
    // together.
    double params[5] = {0, 0.3, 0.6, 1, 7};
    // The three object arrays hold NULL_TAG where a pole has no such object. The mix of filled and
    // empty places shows whether entries are swapped or shifted when the record is read back.
    tag first[4] = {NULL_TAG, q, q, r}, second[4] = {NULL_TAG, r, q, NULL_TAG},
        third[4] = {NULL_TAG, NULL_TAG, r, NULL_TAG};
    // The order of the fields is first flag, order, second flag, count, then the six arrays and
    // the two words.
    so_spline_data data{0, 4, 1, 4, kinds, pts, params, first, second, third, 5, 6};
    tag sp = NULL_TAG;
    ASSERT_EQ(KX_SO_create_spline(part, &data, &sp), 0);
    int type = 0, subtype = 0;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(sp, &type, &subtype), 0);
    EXPECT_EQ(type, 9);
    // A cubic on its four poles: it starts and ends at the end poles.
    tag s0 = NULL_TAG, s1 = NULL_TAG;
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, sp, scalar(0), &s0), 0);
    ASSERT_EQ(KX_SO_create_point_on_curve(part, 0, sp, scalar(1), &s1), 0);
    expect_near(coords(s0), {0, 0, 0}, "start");
    expect_near(coords(s1), {4, 0, 0}, "end");

    so_spline_data back{};
    // The query fills back with arrays of its own, not with pointers to the ones passed in, so the
    // caller has to free them.
    ASSERT_EQ(KX_SO_ask_spline(sp, &back), 0);
    EXPECT_EQ((std::vector<int>{back.first_flag, back.order, back.second_flag, back.count, back.word1, back.word2}),
              (std::vector<int>{0, 4, 1, 4, 5, 6}));
    EXPECT_EQ(std::vector<int>(back.kinds, back.kinds + 4), std::vector<int>(kinds, kinds + 4));
    EXPECT_EQ(std::vector<tag>(back.points, back.points + 4), std::vector<tag>(pts, pts + 4));
    // The parameters may be null in a record, so this has to stop the test before the pointer is
    // read.
    ASSERT_NE(back.parameters, nullptr);
    EXPECT_EQ(std::vector<double>(back.parameters, back.parameters + 5), std::vector<double>(params, params + 5));
    EXPECT_EQ(std::vector<tag>(back.first_objects, back.first_objects + 4), std::vector<tag>(first, first + 4));
    EXPECT_EQ(std::vector<tag>(back.second_objects, back.second_objects + 4), std::vector<tag>(second, second + 4));
    EXPECT_EQ(std::vector<tag>(back.third_objects, back.third_objects + 4), std::vector<tag>(third, third + 4));
    // Each array is a separate block and needs its own KX_free.
    for (void* block : {static_cast<void*>(back.kinds), static_cast<void*>(back.points),
                        static_cast<void*>(back.parameters), static_cast<void*>(back.first_objects),
                        static_cast<void*>(back.second_objects), static_cast<void*>(back.third_objects)})
        KX_free(block);

    // The spline follows its poles.
    double moved[3] = {4, 0, 5};
    ASSERT_EQ(KX_CURVE_edit_point_data(d, moved), 0);
    ASSERT_EQ(update(), 0);
    // s1 sits at the end of the spline, so it follows d through the spline, two steps in one
    // update.
    expect_near(coords(s1), {4, 0, 5}, "end after");

    // Records out of range make nothing.
    const std::size_t objects = host::objects::live_objects().size();
    // Copies the valid record and spoils one field, so the returned code can be put down to that
    // field. The copy shares the arrays of data but not the pointers, so setting one to null
    // leaves data as it was.
    const auto with = [&](auto change) {
        so_spline_data bad = data;
        change(bad);
        tag t = NULL_TAG;
        return KX_SO_create_spline(part, &bad, &t);
    };
    // One above the highest order that passes here: 24 is accepted at the end of the test. A bad
    // field is reported as the second argument, the record, just like a null record.
    EXPECT_EQ(with([](so_spline_data& x) { x.order = 25; }), 1105005);
    EXPECT_EQ(with([](so_spline_data& x) { x.count = 1; }), 1105005);
    EXPECT_EQ(with([](so_spline_data& x) { x.first_flag = 2; }), 1105005);
    EXPECT_EQ(with([](so_spline_data& x) { x.kinds = nullptr; }), 1105005);
    EXPECT_EQ(KX_SO_create_spline(part, nullptr, &sp), 1105005);
    EXPECT_EQ(KX_SO_create_spline(part, &data, nullptr), 1105006);
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    // The parameters are optional, unlike the kinds above: a null pointer is accepted and comes
    // back as null.
    data.parameters = nullptr;
    data.order = 24;  // above the count: the spline takes the count's order
    ASSERT_EQ(KX_SO_create_spline(part, &data, &sp), 0);
    ASSERT_EQ(KX_SO_ask_spline(sp, &back), 0);
    EXPECT_EQ(back.parameters, nullptr);
    // The record keeps the order as it was passed, not the lower one that the spline was built
    // with.
    EXPECT_EQ(back.order, 24);
    // back.parameters is null this time, so five blocks are left to free.
    KX_free(back.kinds);
    KX_free(back.points);
    KX_free(back.first_objects);
    KX_free(back.second_objects);
    KX_free(back.third_objects);
    EXPECT_EQ(KX_SO_ask_spline(NULL_TAG, &back), 1105004);
    EXPECT_EQ(KX_SO_ask_spline(sp, nullptr), 1105005);
}

// ---- the codes of the argument checks ----

struct CodeCase {
    const char* name;
    int code;
    std::function<int()> call;
};

// The code tells which argument was refused: 1105004 to 1105007 stand for the first to the fourth,
// and 1105013 to 1105015 for the fifth to the seventh. The two creators ending in _pnt differ:
// their optional point isn't counted, so the direction or offset after it gives 1105006 and the
// result 1105007.
TEST_F(SmartTest, CreatorsRefuseNullArgumentsByPositionAndMakeNothing) {
    const tag l = line({0, 0, 0}, {1, 0, 0}), p = point({0, 0, 0}), s = scalar(0.5);
    tag d = NULL_TAG, axis = NULL_TAG, off = NULL_TAG;
    double v[3] = {0, 0, 1};
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, v, &d), 0);
    ASSERT_EQ(KX_SO_create_axis_doubles(part, 0, v, v, &axis), 0);
    ASSERT_EQ(KX_SO_create_offset_double(part, 0, v, &off), 0);
    const tag e = expression("q=1");
    // The same point twice has no direction and no length, but these calls are refused for their
    // null argument before the values matter.
    tag r = NULL_TAG, pts[2] = {p, p}, s3[3] = {s, s, s};
    // The lambdas hold references to the locals above, so the table has to be used within this
    // test. Apart from the optional points, a call has one null argument, which ties the code to
    // that argument.
    const std::vector<CodeCase> cases = {
        {"point on curve: owner", 1105004, [&] { return KX_SO_create_point_on_curve(NULL_TAG, 0, l, s, &r); }},
        {"point on curve: curve", 1105006, [&] { return KX_SO_create_point_on_curve(part, 0, NULL_TAG, s, &r); }},
        {"point on curve: position", 1105007, [&] { return KX_SO_create_point_on_curve(part, 0, l, NULL_TAG, &r); }},
        {"point on curve: result", 1105013, [&] { return KX_SO_create_point_on_curve(part, 0, l, s, nullptr); }},
        {"point offset: point", 1105006, [&] { return KX_SO_create_point_offset(part, 0, NULL_TAG, off, &r); }},
        {"point offset: offset", 1105007, [&] { return KX_SO_create_point_offset(part, 0, p, NULL_TAG, &r); }},
        {"point offset: result", 1105013, [&] { return KX_SO_create_point_offset(part, 0, p, off, nullptr); }},
        {"point 3 scalars: result", 1105007, [&] { return KX_SO_create_point_3_scalars(part, 0, s3, nullptr); }},
        {"point on axis: axis", 1105006, [&] { return KX_SO_create_point_on_axis(part, 0, NULL_TAG, s, &r); }},
        {"point on axis: result", 1105013, [&] { return KX_SO_create_point_on_axis(part, 0, axis, s, nullptr); }},
        {"axis doubles: point", 1105006, [&] { return KX_SO_create_axis_doubles(part, 0, nullptr, v, &r); }},
        {"axis doubles: direction", 1105007, [&] { return KX_SO_create_axis_doubles(part, 0, v, nullptr, &r); }},
        {"axis doubles: result", 1105013, [&] { return KX_SO_create_axis_doubles(part, 0, v, v, nullptr); }},
        {"axis point dir: point", 1105006, [&] { return KX_SO_create_axis_point_dir(part, 0, NULL_TAG, d, &r); }},
        {"axis point dir: dir", 1105007, [&] { return KX_SO_create_axis_point_dir(part, 0, p, NULL_TAG, &r); }},
        {"dirr doubles: direction", 1105006, [&] { return KX_SO_create_dirr_doubles(part, 0, nullptr, &r); }},
        {"dirr doubles: result", 1105007, [&] { return KX_SO_create_dirr_doubles(part, 0, v, nullptr); }},
        {"dirr doubles pnt: direction", 1105006,
         [&] { return KX_SO_create_dirr_doubles_pnt(part, 0, nullptr, nullptr, &r); }},
        {"dirr doubles pnt: result", 1105007,
         [&] { return KX_SO_create_dirr_doubles_pnt(part, 0, nullptr, v, nullptr); }},
        {"dirr two points: result", 1105007, [&] { return KX_SO_create_dirr_two_points(part, 0, pts, nullptr); }},
        {"dirr line: line", 1105006, [&] { return KX_SO_create_dirr_line(part, 0, NULL_TAG, 0, &r); }},
        {"dirr line: result", 1105013, [&] { return KX_SO_create_dirr_line(part, 0, l, 0, nullptr); }},
        {"scalar double: owner", 1105004, [&] { return KX_SO_create_scalar_double(NULL_TAG, 0, 1, &r); }},
        {"scalar double: result", 1105007, [&] { return KX_SO_create_scalar_double(part, 0, 1, nullptr); }},
        {"scalar double dim: result", 1105013, [&] { return KX_SO_create_scalar_double_dim(part, 0, 1, 1, nullptr); }},
        {"scalar exp: exp", 1105006, [&] { return KX_SO_create_scalar_exp(part, 0, NULL_TAG, &r); }},
        {"scalar exp: result", 1105007, [&] { return KX_SO_create_scalar_exp(part, 0, e, nullptr); }},
        {"scalar exp dim: result", 1105013, [&] { return KX_SO_create_scalar_exp_dim(part, 0, e, 1, nullptr); }},
        {"scalar distance: result", 1105007, [&] { return KX_SO_create_scalar_dist_2_pnts(part, 0, pts, nullptr); }},
        {"scalar length: curve", 1105006, [&] { return KX_SO_create_scalar_length_crv(part, 0, NULL_TAG, &r); }},
        {"scalar length: result", 1105007, [&] { return KX_SO_create_scalar_length_crv(part, 0, l, nullptr); }},
        {"offset double: offset", 1105006, [&] { return KX_SO_create_offset_double(part, 0, nullptr, &r); }},
        {"offset double: result", 1105007, [&] { return KX_SO_create_offset_double(part, 0, v, nullptr); }},
        {"offset double pnt: offset", 1105006,
         [&] { return KX_SO_create_offset_double_pnt(part, 0, nullptr, nullptr, &r); }},
        {"offset double pnt: result", 1105007,
         [&] { return KX_SO_create_offset_double_pnt(part, 0, nullptr, v, nullptr); }},
        {"offset dir dist: dir", 1105006, [&] { return KX_SO_create_offset_dir_dist(part, 0, NULL_TAG, s, &r); }},
        {"offset dir dist: dist", 1105007, [&] { return KX_SO_create_offset_dir_dist(part, 0, d, NULL_TAG, &r); }},
        {"offset dir dist: result", 1105013, [&] { return KX_SO_create_offset_dir_dist(part, 0, d, s, nullptr); }},
        {"offset 3 scalars: result", 1105007, [&] { return KX_SO_create_offset_3_scalars(part, 0, s3, nullptr); }},
        {"xform doubles: origin", 1105006, [&] { return KX_SO_create_xform_doubles(part, 0, nullptr, v, v, 1, &r); }},
        {"xform doubles: x", 1105007, [&] { return KX_SO_create_xform_doubles(part, 0, v, nullptr, v, 1, &r); }},
        {"xform doubles: y", 1105013, [&] { return KX_SO_create_xform_doubles(part, 0, v, v, nullptr, 1, &r); }},
        {"xform doubles: result", 1105015, [&] { return KX_SO_create_xform_doubles(part, 0, v, v, v, 1, nullptr); }},
        {"xform pnt: point", 1105006, [&] { return KX_SO_create_xform_pnt_xy_dirs(part, 0, NULL_TAG, d, d, s, &r); }},
        {"xform pnt: x", 1105007, [&] { return KX_SO_create_xform_pnt_xy_dirs(part, 0, p, NULL_TAG, d, s, &r); }},
        {"xform pnt: y", 1105013, [&] { return KX_SO_create_xform_pnt_xy_dirs(part, 0, p, d, NULL_TAG, s, &r); }},
        {"xform pnt: scale", 1105014, [&] { return KX_SO_create_xform_pnt_xy_dirs(part, 0, p, d, d, NULL_TAG, &r); }},
        {"xform pnt: result", 1105015, [&] { return KX_SO_create_xform_pnt_xy_dirs(part, 0, p, d, d, s, nullptr); }},
        {"line: owner", 1105004, [&] { return KX_SO_create_line_two_points(NULL_TAG, 0, pts, &r); }},
        {"line: result", 1105007, [&] { return KX_SO_create_line_two_points(part, 0, pts, nullptr); }},
    };
    // Taken after the helper objects exist and before the first call, so the number must stay the
    // same through the whole loop.
    const std::size_t objects = host::objects::live_objects().size();
    for (const CodeCase& c : cases) {
        host::control::clear_journal();
        EXPECT_EQ(c.call(), c.code) << c.name;
        // Compared after each call, so a creator that makes its object before checking its
        // arguments is reported by name.
        EXPECT_EQ(host::objects::live_objects().size(), objects) << c.name;
    }
}

// The counterpart for queries and setters, with the same numbering of codes by position. Besides
// the code it looks at the host's journal, to make sure that the check comes before other host
// work.
TEST_F(SmartTest, QueriesAndEditsRefuseNullArgumentsByPosition) {
    // This scalar is also passed to the queries of points, axes, offsets and transforms. The code
    // is still the one for the null output, so outputs are checked before the class of the object.
    tag s = scalar(2);
    double v[3] = {0, 0, 1}, x = 0;
    int i = 0;
    tag t = NULL_TAG;
    logical b = 0;
    int n = 0;
    tag* tags = nullptr;
    const std::vector<CodeCase> cases = {
        {"ask double: scalar", 1105004, [&] { return KX_SO_ask_double_of_scalar(NULL_TAG, &x); }},
        {"ask double: value", 1105005, [&] { return KX_SO_ask_double_of_scalar(s, nullptr); }},
        {"set double: scalar", 1105004, [&] { return KX_SO_set_double_of_scalar(NULL_TAG, 1); }},
        {"ask exp: output", 1105005, [&] { return KX_SO_ask_exp_of_scalar(s, nullptr); }},
        {"ask 3 scalars: output", 1105005, [&] { return KX_SO_ask_3_scalars_of_point(s, nullptr); }},
        {"marker: point", 1105004, [&] { return KX_SO_set_display_marker_of_point(NULL_TAG, 1); }},
        {"ask marker: output", 1105005, [&] { return KX_SO_ask_display_marker_of_point(s, nullptr); }},
        {"axis point: output", 1105005, [&] { return KX_SO_ask_point_of_axis(s, nullptr); }},
        {"set axis direction: value", 1105005, [&] { return KX_SO_set_direction_of_axis(s, nullptr); }},
        {"dirr: object", 1105004, [&] { return KX_SO_ask_direction_of_dirr(NULL_TAG, v); }},
        {"set dirr: value", 1105005, [&] { return KX_SO_set_direction_of_dirr(s, nullptr); }},
        {"offset: output", 1105005, [&] { return KX_SO_ask_offset_of_offset(s, nullptr); }},
        {"set offset: object", 1105004, [&] { return KX_SO_set_offset_of_offset(NULL_TAG, v); }},
        {"xform set xy: y", 1105006, [&] { return KX_SO_set_xy_direction_of_xform(s, v, nullptr); }},
        {"xform set scale: object", 1105004, [&] { return KX_SO_set_scale_of_xform(NULL_TAG, 1); }},
        {"is so: answer", 1105005, [&] { return KX_SO_is_so(s, nullptr); }},
        {"is subclass: object", 1105004, [&] { return KX_SO_is_subclass(NULL_TAG, &b); }},
        {"visibility: output", 1105005, [&] { return KX_SO_ask_visibility_option(s, nullptr); }},
        {"set visibility: object", 1105004, [&] { return KX_SO_set_visibility_option(NULL_TAG, 1); }},
        {"error code: output", 1105005, [&] { return KX_SO_ask_update_error_code(s, nullptr); }},
        {"parents: count", 1105006, [&] { return KX_SO_ask_parents(s, 0, nullptr, &tags); }},
        {"parents: tags", 1105007, [&] { return KX_SO_ask_parents(s, 0, &n, nullptr); }},
        {"children: object", 1105004, [&] { return KX_SO_ask_children(NULL_TAG, 0, &n, &tags); }},
        {"out of date: object", 1105004, [&] { return KX_SO_is_out_of_date(NULL_TAG, &b); }},
        {"dumb: answer", 1105005, [&] { return KX_SO_has_become_dumb(s, nullptr); }},
    };
    for (const CodeCase& c : cases) {
        // Empties the journal, so the loop below sees the records of this call alone.
        host::control::clear_journal();
        EXPECT_EQ(c.call(), c.code) << c.name;
        for (const auto& rec : host::control::journal())
            EXPECT_EQ(std::string(rec.name).rfind("ERROR_", 0), 0u)
                << c.name << ": " << rec.name << " before the check";
    }
    (void)i;
    (void)t;
}

// Eight calls, creators, queries and setters, are tried without a session. They must give the same
// code whatever their arguments are, so the check of the session comes first.
TEST_F(SmartTest, EveryFunctionRefusesBeforeInitialisation) {
    // SetUp has already initialised the session, so this takes it back to the state before
    // KX_initialize. The tag in part stays set, which keeps the owner from being the null
    // argument.
    kx_reset_session_for_tests();
    double v[3] = {0, 0, 1}, x = 0;
    tag r = NULL_TAG;
    logical b = 0;
    const std::vector<std::function<int()>> calls = {
        [&] { return KX_SO_create_point_on_curve(part, 0, 1, 1, &r); },
        [&] { return KX_SO_create_scalar_double(part, 0, 1, &r); },
        [&] { return KX_SO_create_xform_doubles(part, 0, v, v, v, 1, &r); },
        [&] { return KX_SO_ask_double_of_scalar(1, &x); },
        [&] { return KX_SO_ask_3_scalars_of_point(1, &r); },
        [&] { return KX_SO_ask_matrix_of_xform(NULL_TAG, v); },
        [&] { return KX_SO_is_out_of_date(1, &b); },
        [&] { return KX_SO_set_visibility_option(1, 0); },
    };
    // The tags 1 in the calls needn't belong to an object, as the refusal comes before they are
    // looked up. The index is printed to tell which call failed.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 1105000) << i;
    // The creators and the query that were given r have left it alone.
    EXPECT_EQ(r, NULL_TAG);
}

}  // namespace

// Edits of points features and datums: a points feature takes other points,
// a point-direction datum another point and direction (placed there by the
// update), a relative datum made fixed stays where it is when its face
// moves; the checks, and the undo mark of each edit when a host step fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/datum/datum_features.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/rm.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/datum_planes_fixture.h"

namespace {

// Edits points features and datums built on the fixture's block and reads the result back through
// the library's ask calls. A new point or direction of a datum shows in its placement after
// KX_MODL_update, whereas a points feature lists its new points at once. Each edit works under an
// undo mark that is deleted on success and rolled back to on failure, so the tests compare the
// number of marks, and in the failure test a fingerprint of the whole model, before and after the
// call. The helpers create directions, datum features and offset planes, and turn returned arrays
// into vectors.
class DatumEdit : public DatumFixture {
protected:
    // A direction of the smart objects.
    tag dirr(const V& d) {
        double v[3] = {d[0], d[1], d[2]};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_SO_create_dirr_doubles(part_, 0, v, &t), 0);
        return t;
    }
    // A point-direction datum axis and its feature.
    tag datum_axis_feature(tag at, tag along) {
        // Creation answers with the axis entity, but the point and direction edits are given the
        // feature, so the helper goes from one to the other.
        tag axis = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_point_dirr_daxis(at, along, &axis), 0);
        return MODL_ask_feature_of_rm_entity(axis);
    }
    static Place point_dir(tag feature) {
        Place out;
        EXPECT_EQ(KX_MODL_ask_datum_point_and_direction(feature, out.p.data(), out.d.data()), 0);
        return out;
    }
    // Adds the counts for both argument values, so a leftover mark is noticed whichever of the two
    // groups it belongs to.
    static int marks() { return UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(0); }
    static std::vector<tag> points_of(tag feature) {
        int n = 0;
        tag* pts = nullptr;
        EXPECT_EQ(KX_MODL_ask_points_parms(feature, &n, &pts), 0);
        // The points are copied before the array goes back through KX_free, which the caller must
        // do. A count of 0 with a null pointer gives an empty vector.
        std::vector<tag> out(pts, pts + n);
        KX_free(pts);
        return out;
    }
    // The top face lies at z = 20, so an offset of 10 puts the plane at z = 30. The array has room
    // for two planes, but a single face yields the one returned here.
    tag plane_on_top(double offset) {
        int n = 0;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        tag top = flat_face_at(20);
        int type = 0;
        EXPECT_EQ(KX_MODL_create_relative_dplane(1, &top, &type, 1, nullptr, offset, 0, &n, planes), 0);
        return planes[0];
    }
};

TEST_F(DatumEdit, EveryCheckCodeOfTheEdits) {
    const tag a = point({1, 2, 3});
    const tag axis = datum_axis_feature(a, dirr({0, 0, 1}));
    tag pts[1] = {a};
    tag points = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_points_feature(1, pts, &points), 0);
    const tag other_point = point({4, 5, 6});
    const tag x_dir = dirr({1, 0, 0});
    struct Case {
        const char* what;
        int got;
        int code;
    };
    // The edits run while this array is built, in the order of the rows; the loop below merely
    // compares. Count and array are checked before the objects: a null array with count 1 gives
    // 1105006, while with count 0 it passes that check and is refused as 670533 for having no
    // points.
    const Case cases[] = {
        {"points: count below 0", KX_MODL_edit_points_parms(points, -1, pts), 1105005},
        {"points: no array for a count", KX_MODL_edit_points_parms(points, 1, nullptr), 1105006},
        {"points: no points at all", KX_MODL_edit_points_parms(points, 0, nullptr), 670533},
        {"points: a datum feature", KX_MODL_edit_points_parms(axis, 1, pts), 670533},
        {"points: a direction among them", KX_MODL_edit_points_parms(points, 1, std::vector<tag>{x_dir}.data()),
         670533},
        {"datum point: a direction", KX_MODL_edit_datum_point(axis, x_dir), 670533},
        {"datum point: a points feature", KX_MODL_edit_datum_point(points, other_point), 670533},
        {"datum point: the block", KX_MODL_edit_datum_point(block_, other_point), 670533},
        {"datum point: no object", KX_MODL_edit_datum_point(NULL_TAG, other_point), 670003},
        {"datum direction: a point", KX_MODL_edit_datum_direction(axis, other_point), 670533},
        {"fixed datum: the block", KX_MODL_convert_to_fixed_datum(block_), 670301},
        {"fixed datum: a points feature", KX_MODL_convert_to_fixed_datum(points), 670301},
        {"fixed datum: no object", KX_MODL_convert_to_fixed_datum(NULL_TAG), 670003},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.code) << c.what;
    // Counted once after all the refusals, so a mark left by any of them would show here.
    EXPECT_EQ(marks(), 0);
    // Termination comes last because each edit is refused from then on. The arguments below are of
    // the right kinds, so 1105000 can come only from the missing session.
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_EQ(KX_MODL_edit_points_parms(points, 1, pts), 1105000);
    EXPECT_EQ(KX_MODL_edit_datum_point(axis, other_point), 1105000);
    EXPECT_EQ(KX_MODL_edit_datum_direction(axis, x_dir), 1105000);
    EXPECT_EQ(KX_MODL_convert_to_fixed_datum(axis), 1105000);
}

TEST_F(DatumEdit, APointsFeatureTakesOtherPointsAndUndoGivesItsOwnBack) {
    const tag a = point({1, 2, 3}), b = point({-4, 7, 2.5}), c = point({6, -1, 9});
    tag first[2] = {a, b};
    tag points = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_points_feature(2, first, &points), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    // The new list is longer, moves a to second place and drops b, so a feature that kept its old
    // count or order would fail the comparison.
    tag then[3] = {c, a, point({0.5, 0.25, 8})};
    ASSERT_EQ(KX_MODL_edit_points_parms(points, 3, then), 0);
    EXPECT_EQ(points_of(points), std::vector<tag>(then, then + 3));
    EXPECT_EQ(RM_ask_entity_type(b), 2);  // the point left out stays a point
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(points_of(points), std::vector<tag>(then, then + 3));
    // The edit deleted its own mark on success, yet the caller's earlier mark still takes the
    // feature back to its two points.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(points_of(points), std::vector<tag>(first, first + 2));
}

TEST_F(DatumEdit, ADatumTakesAnotherPointAndDirectionAtTheNextUpdate) {
    const tag feature = datum_axis_feature(point({1, 2, 3}), dirr({0, 0, 1}));
    ASSERT_EQ(KX_MODL_edit_datum_point(feature, point({-4, 7, 2.5})), 0);
    // Both edits wait for the same update, so the second must not displace the first.
    ASSERT_EQ(KX_MODL_edit_datum_direction(feature, dirr({3, 4, 12})), 0);
    expect_vector(point_dir(feature).p, {1, 2, 3});  // logged, not yet placed
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_vector(point_dir(feature).p, {-4, 7, 2.5});
    // The direction was given with length 13, since 9 + 16 + 144 = 169, and reads back as a unit
    // vector.
    expect_vector(point_dir(feature).d, {3.0 / 13, 4.0 / 13, 12.0 / 13});
    // A plane follows its point just the same.
    tag plane = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_point_dirr_dplane(point({0, 0, 0}), dirr({0, 1, 0}), &plane), 0);
    const tag plane_feature = MODL_ask_feature_of_rm_entity(plane);
    ASSERT_EQ(KX_MODL_edit_datum_point(plane_feature, point({2, 9, -3})), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_vector(point_dir(plane_feature).p, {2, 9, -3});
    // Only the point was edited, so the direction given at creation must survive the update.
    expect_vector(point_dir(plane_feature).d, {0, 1, 0});
}

TEST_F(DatumEdit, ARelativePlaneMadeFixedStaysWhereItIsWhenItsFaceMoves) {
    const tag fixed = plane_on_top(10), follows = plane_on_top(7.5);
    ASSERT_EQ(KX_MODL_convert_to_fixed_datum(fixed), 0);
    EXPECT_EQ(DATUM_is_fixed_datum(fixed), 1);
    EXPECT_EQ(DATUM_is_fixed_datum(follows), 0);
    // The top face moves from z = 20 to 26. The plane that follows goes from 27.5 to 26 + 7.5 =
    // 33.5, while the fixed one keeps the 30 it had when it was converted.
    ASSERT_EQ(KX_MODL_edit_exp("H=26"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_plane(plane_of(fixed), {0, 0, 30}, {0, 0, 1});
    expect_plane(plane_of(follows), {0, 0, 33.5}, {0, 0, 1});
    // expect_plane accepts either sense of the normal: further down it passes with {0, 0, 1} for a
    // plane whose normal is -1 in z. The sense therefore needs a check of its own.
    EXPECT_NEAR(plane_of(fixed).d[2], 1, 1e-12);
    // Fixed twice is fixed still; a fixed plane is reversed as before.
    ASSERT_EQ(KX_MODL_convert_to_fixed_datum(fixed), 0);
    logical reversed = 0;
    // The flag's starting value is not assumed. The loop stops at the first reversal that makes it
    // read reversed, and two calls are enough to get there from either state.
    for (int i = 0; i < 2 && !reversed; ++i) {
        ASSERT_EQ(KX_MODL_reverse_datum_plane(fixed), 0);
        ASSERT_EQ(KX_MODL_is_datum_plane_reversed(fixed, &reversed), 0);
    }
    ASSERT_TRUE(reversed);
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_plane(plane_of(fixed), {0, 0, 30}, {0, 0, 1});
    EXPECT_NEAR(plane_of(fixed).d[2], -1, 1e-12);
}

TEST_F(DatumEdit, AReversedAxisMadeFixedKeepsItsPlaceAndSense) {
    // The axis along the block's edge from (0,0,H) to (100,0,H), reversed,
    // then fixed: it keeps its reversed direction and stays when H changes.
    const tag edge = edge_between({0, 0, 20}, {100, 0, 20});
    tag axis = NULL_TAG;
    int type = 0;
    // The call takes a non-const pointer, hence the cast on the const edge tag.
    ASSERT_EQ(KX_MODL_create_relative_daxis(1, const_cast<tag*>(&edge), &type, &axis), 0);
    ASSERT_EQ(KX_MODL_reverse_datum_axis(axis), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // Read after the update, so it holds the reversed direction as placed. The comparison at the
    // end then catches a conversion that falls back to the edge's own sense.
    const V before = axis_of(axis).d;
    ASSERT_EQ(KX_MODL_convert_to_fixed_datum(axis), 0);
    ASSERT_EQ(KX_MODL_edit_exp("H=35"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The edge has risen to z = 35 by now; a line still at z = 20 shows that the axis no longer
    // depends on it.
    expect_line(axis_of(axis), {0, 0, 20}, {1, 0, 0});
    expect_vector(axis_of(axis).d, before);
    // A point-direction datum made fixed follows its point no longer, and
    // its point cannot be edited.
    const tag p = point({1, 2, 3});
    const tag pd = datum_axis_feature(p, dirr({0, 1, 0}));
    ASSERT_EQ(KX_MODL_convert_to_fixed_datum(pd), 0);
    EXPECT_EQ(DATUM_is_fixed_datum(pd), 1);
    EXPECT_EQ(KX_MODL_edit_datum_point(pd, point({5, 5, 5})), 670533);
    // The refused edit must have logged nothing, otherwise this update would move the datum to {5,
    // 5, 5}.
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_vector(point_dir(pd).p, {1, 2, 3});
}

// The edit marks: a host step that fails, by answering or by raising,
// leaves the model and the marks as before the call.
TEST_F(DatumEdit, AFailingHostStepLeavesTheModelAndNoMark) {
    const tag p = point({1, 2, 3});
    const tag pd = datum_axis_feature(p, dirr({0, 0, 1}));
    const tag plane = plane_on_top(10);
    tag pts[1] = {p};
    tag points = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_points_feature(1, pts, &points), 0);
    const tag q = point({-2, 5, 8}), d = dirr({0, 3, 4});
    tag then[2] = {q, p};
    // Maps a host routine to the library edit that reaches it. The last return serves
    // POINT_create_edit_feature, so a routine added to the list without a branch here would run
    // the points edit.
    const auto run = [&](const char* routine) -> int {
        const std::string r = routine;
        if (r == "DATUM_replace_point") return KX_MODL_edit_datum_point(pd, q);
        if (r == "DATUM_replace_direction") return KX_MODL_edit_datum_direction(pd, d);
        if (r == "DATUM_convert_to_fixed_datum") return KX_MODL_convert_to_fixed_datum(plane);
        return KX_MODL_edit_points_parms(points, 2, then);
    };
    const char* routines[] = {"DATUM_replace_point", "DATUM_replace_direction", "DATUM_convert_to_fixed_datum",
                              "POINT_create_edit_feature"};
    for (const char* routine : routines) {
        // A raise is tried at the edit's own step, at the update log and at the setting of the
        // mark; a returned status is tried at the own step alone. That makes three raised runs and
        // one answered run per routine, with one raised run fewer for the conversion.
        for (bool raise : {true, false}) {
            // The edit's own host step, and the update log it writes.
            for (const char* failing : {routine, "UPDATE_log_object_to_update", "UNDO_JQ_set_mark"}) {
                if (std::string(routine) == "DATUM_convert_to_fixed_datum" &&
                    std::string(failing) == "UPDATE_log_object_to_update")
                    continue;  // fixing logs nothing
                if (!raise && std::string(failing) != routine) continue;
                // Taken anew for each run, because the successful call that closes each routine
                // changes the model for the next one.
                const std::string before = host::control::model_fingerprint();
                // The two codes differ so that the result tells which way the failure came: 670099
                // was raised, 670088 was returned.
                if (raise) host::control::raise_on(failing, 670099, 1);
                else host::control::return_status(failing, 670088);
                const int st = run(routine);
                // The scripts go before the checks and the next run, so that no failure set up
                // here reaches a later call.
                host::control::clear_scripts();
                EXPECT_EQ(st, raise ? 670099 : 670088) << routine << " / " << failing;
                EXPECT_EQ(host::control::model_fingerprint(), before) << routine << " / " << failing;
                EXPECT_EQ(marks(), 0) << routine << " / " << failing;
            }
        }
        // And once through: the mark goes too.
        EXPECT_EQ(run(routine), 0) << routine;
        EXPECT_EQ(marks(), 0) << routine;
    }
}

TEST_F(DatumEdit, EachEditRunsUnderItsNamedMark) {
    const tag p = point({1, 2, 3});
    const tag pd = datum_axis_feature(p, dirr({0, 0, 1}));
    tag pts[1] = {p};
    tag points = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_points_feature(1, pts, &points), 0);
    struct Row {
        const char* mark;
        std::function<int()> edit;
    };
    // The edits are stored as functions so that each runs inside its own journal window. The
    // conversion must stay last: once pd is fixed, editing its point is refused with 670533.
    const Row rows[] = {
        {"Edit Points Feature", [&] { return KX_MODL_edit_points_parms(points, 1, pts); }},
        {"Edit Datum", [&] { return KX_MODL_edit_datum_point(pd, p); }},
        {"Edit Datum", [&] { return KX_MODL_edit_datum_direction(pd, dirr({1, 1, 0})); }},
        {"Make Fixed Datum", [&] { return KX_MODL_convert_to_fixed_datum(pd); }},
    };
    for (const Row& r : rows) {
        host::control::set_journal(true);
        host::control::clear_journal();
        ASSERT_EQ(r.edit(), 0) << r.mark;
        const auto sets = host::control::calls("UNDO_JQ_set_mark");
        // Asserted rather than expected, because the next line reads the first entry. The
        // direction created in the third row falls inside the window too and must add no mark.
        ASSERT_EQ(sets.size(), 1u) << r.mark;
        EXPECT_STREQ(sets[0].text, r.mark);
        // Success removes the mark with exactly one delete, so the name is visible to the user's
        // undo list only while the edit runs.
        EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), 1) << r.mark;
        host::control::set_journal(false);
    }
}

}  // namespace

// Leaders of tolerancing annotations through the interface: adding them to
// instances in model space and on drawings, removing and counting them,
// reading one back; which annotations take and count leaders; the tags a
// tolerance-feature instance refers to, the datum identifier instances
// associated with it and the association type of an identifier instance.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "kx_gdt.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace hc = host::control;
using P3 = std::array<double, 3>;

// Copies a raw triple into a std::array, so that EXPECT_EQ compares the three coordinates. Two
// plain C arrays would decay to pointers and be compared by address. The comparison is exact, so a
// point that passed through rounding on its way would fail it.
P3 p3(const double v[3]) { return {v[0], v[1], v[2]}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// Each test starts from one feature on the hole, one unattached model-space instance of it and one
// straight edge that leaders can point at. The helpers come in two sorts: add, count and
// first_point go through the interface, while kept, marks and scratch_marks look at the host
// directly, so a test can tell what the interface reports from what the host holds.
class GdtLeaderApi : public GdtSessionTest {
protected:
    // The read-back test expects this point as the start of a leader's first segment, so it must
    // stay different from the intermediate points used there.
    static constexpr P3 kOrigin{-20, 60, 0};

    void SetUp() override {
        GdtSessionTest::SetUp();
        // The order matters: part_ and hole_ must be set by the base SetUp first, and
        // make_instance reads feature_, so the feature has to exist before the instance.
        feature_ = plain_feature(part_, {hole_}, 1);
        instance_ = make_instance(0, kOrigin);
        edge_ = straight_edge({0, 0, 20}, {100, 0, 20});
        // Zero means no edge had these ends. A fatal failure in SetUp keeps the test body from
        // running with a null object in its leaders.
        ASSERT_NE(edge_, 0u);
    }

    // A tolerance-feature instance of the feature in the view (0: model
    // space) at the origin, placed with the identity orientation.
    unsigned int make_instance(unsigned int view, const P3& origin) const {
        TOL_FEAT_instance_data_t d;
        TOL_FEAT_init_instance_data(&d);
        d.placement.view = view;
        std::copy(origin.begin(), origin.end(), d.placement.origin);
        // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix. In model space the orientation
        // stays as TOL_FEAT_init_instance_data left it.
        if (view != 0) d.placement.orientation[0] = d.placement.orientation[4] = d.placement.orientation[8] = 1;
        unsigned int made = 0;
        // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used
        // in a function that returns one. After a failure the caller gets whatever is in made,
        // which starts as 0.
        EXPECT_EQ(run([&] { made = TOL_FEAT_create_instance(feature_, &d); }), 0);
        return made;
    }

    // An identifier (subtype 1) or target (subtype 2) instance made by the
    // drafting service.
    unsigned int ident_instance(int associativity) const {
        // The object is created with subtype 1 and gets its associativity in a second step. The
        // tests below depend on that number: with 1 the instance takes and counts leaders, with
        // the other values they try it does not.
        const unsigned int t = host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 1, part_});
        EXPECT_EQ(run([&] { TOL_FEAT_set_ident_associativity(t, associativity); }), 0);
        return t;
    }
    unsigned int target_instance() const {
        return host::objects::create({TOL_FEAT_ask_target_instance_class(), HOST_TYPE_TOL_INSTANCE, 2, part_});
    }

    // Finds an edge of the body by its two end points, in either direction, because the direction
    // the kernel gives an edge is not known here. Returns 0 when none fits, so callers that need
    // the edge should check.
    unsigned int straight_edge(const P3& a, const P3& b) const {
        for (int e : host::kernel::edges_of(body_)) {
            const unsigned int t = host::kernel::object_of(e);
            double ends[6];
            // The six doubles are the two end points one after the other: ends[0..2] and
            // ends[3..5].
            em20_(&t, ends);
            auto at = [](const double* p, const P3& q) { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-9; };
            if ((at(ends, a) && at(ends + 3, b)) || (at(ends, b) && at(ends + 3, a))) return t;
        }
        return 0;
    }

    // A leader record to the edge at (40, 0, 20) through the points.
    KX_GDT_leader record(std::vector<P3>& points) const {
        // Value initialisation clears every field not set below, among them the view, the
        // two-segment form and the y of the attach point, which makes that point (40, 0, 20).
        KX_GDT_leader r{};
        r.attached_object = edge_;
        r.attach_point[0] = 40, r.attach_point[2] = 20;
        r.num_points = static_cast<int>(points.size());
        // The record borrows the vector's storage, so the vector must outlive the record and must
        // not grow meanwhile; taking it by non-const reference keeps temporaries out. The cast
        // relies on std::array<double, 3> being three doubles without padding. An empty vector
        // gives a null pointer with a count of 0, which is a valid record.
        r.points = points.empty() ? nullptr : reinterpret_cast<double(*)[3]>(points.data());
        r.leader_type = KX_GDT_LEADER_ARROWHEAD;
        r.arrow_length = 3.5;
        r.arrow_angle = 30;
        r.dot_size = 1.25;
        r.attachment = 1;
        return r;
    }

    // The points are taken by value, so the storage that the record borrows lives until the
    // interface call has returned.
    int add(unsigned int annotation, std::vector<P3> points) const {
        KX_GDT_leader r = record(points);
        return KX_GDT_add_leader(annotation, &r);
    }

    static int count(tag annotation) {
        // Starts at -1, which no real count can be, so a call that fails to write its output is
        // not mistaken for "no leaders".
        int n = -1;
        EXPECT_EQ(KX_GDT_ask_num_leaders(annotation, &n), 0);
        return n;
    }

    // The leaders the host keeps for the instance, counted or not.
    static int kept(unsigned int instance) {
        int n = 0;
        unsigned int* leaders = nullptr;
        EXPECT_EQ(run([&] { TOL_FEAT_ask_instance_leaders(instance, &n, &leaders); }), 0);
        SM_free(leaders);
        return n;
    }

    // The first intermediate point of leader `index`.
    static P3 first_point(tag annotation, int index) {
        KX_GDT_leader r{};
        EXPECT_EQ(KX_GDT_ask_leader(annotation, index, &r), 0);
        // A leader without intermediate points gives NaN coordinates. NaN is unequal to
        // everything, itself included, so a comparison with an expected point then fails instead
        // of reading a null array. The point is copied out before the array is freed.
        const P3 p = r.num_points > 0 ? p3(r.points[0]) : P3{kNaN, kNaN, kNaN};
        KX_free(r.points);
        return p;
    }

    // Adds the numbers for both arguments, 0 and 1, so a mark left behind of either sort changes
    // the sum. Tests compare it before and after a call; its absolute value means nothing to them.
    static int marks() { return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1); }
    // Used only as a difference around a call: the same word before and after means that the call
    // gave back the scratch mark it set.
    static int scratch_marks() {
        int words[SM_STATISTICS_WORDS] = {};
        SM_ask_statistics(words);
        return words[6];
    }

    unsigned int feature_ = 0, instance_ = 0, edge_ = 0;
};

TEST_F(GdtLeaderApi, TwoLeadersComeDownToOneThatStays) {
    ASSERT_EQ(add(instance_, {{10, 6, 0}}), 0);
    ASSERT_EQ(add(instance_, {{70, 8, 0}, {55, 30, 0}}), 0);
    ASSERT_EQ(count(instance_), 2);
    int n = 0;
    unsigned int* leaders = nullptr;
    ASSERT_EQ(run([&] { TOL_FEAT_ask_instance_leaders(instance_, &n, &leaders); }), 0);
    // The tag is noted before the removal, because afterwards the instance no longer lists it and
    // the test could not ask whether the object itself is gone.
    const unsigned int second = leaders[1];
    SM_free(leaders);

    // Taken after the two additions, so the comparison below covers the removal alone.
    const int undo_marks = marks();
    EXPECT_EQ(KX_GDT_remove_leader(instance_, 1), 0);
    EXPECT_EQ(count(instance_), 1);
    EXPECT_FALSE(host::objects::is_alive(second));
    EXPECT_EQ(first_point(instance_, 0), (P3{10, 6, 0}));
    EXPECT_EQ(marks(), undo_marks);

    // The last leader stays, whichever index names it.
    EXPECT_EQ(KX_GDT_remove_leader(instance_, 1), 1830045);
    EXPECT_EQ(KX_GDT_remove_leader(instance_, 0), 1830045);
    KX_GDT_leader r{};
    // With one leader left, index 1 names nothing. Asking reports that as 1830042, while removal
    // above answered 1830045 for the same index: the rule that the last leader stays is applied
    // before the index is looked at.
    EXPECT_EQ(KX_GDT_ask_leader(instance_, 1, &r), 1830042);
    EXPECT_EQ(count(instance_), 1);
}

TEST_F(GdtLeaderApi, RemovalIndexMustNameALeader) {
    // Gives first points with x = 10, 30 and 50 at indices 0, 1 and 2, so each leader can be
    // recognised by its point after a removal.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(add(instance_, {{10.0 + 20 * i, 6, 0}}), 0);
    // With three leaders, 3 is the first index past the end; -1 and 40 lie well outside on either
    // side.
    for (int index : {3, -1, 40}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(KX_GDT_remove_leader(instance_, index), 1830042);
        KX_GDT_leader r{};
        EXPECT_EQ(KX_GDT_ask_leader(instance_, index, &r), 1830042);
    }
    EXPECT_EQ(count(instance_), 3);
    // The last index is a leader; the others keep their order.
    EXPECT_EQ(KX_GDT_remove_leader(instance_, 2), 0);
    EXPECT_EQ(first_point(instance_, 0), (P3{10, 6, 0}));
    EXPECT_EQ(first_point(instance_, 1), (P3{30, 6, 0}));
}

// A model-space instance's leader through (10, 6, 0) to the edge: the
// record's view is cleared; read back, its point, object and direction
// come from the leader the host keeps.
TEST_F(GdtLeaderApi, LeaderThroughAPointToAnEdgeReadsBack) {
    // A real view is put into the record so that its clearing can be seen; a record that started
    // with no view would pass without proving anything.
    const tag top = VIEW_ask_tag_of_view_name(part_, "TOP");
    std::vector<P3> points{{10, 6, 0}};
    KX_GDT_leader in = record(points);
    in.view = top;
    ASSERT_EQ(KX_GDT_add_leader(instance_, &in), 0);
    EXPECT_EQ(in.view, NULL_TAG);

    KX_GDT_leader out{};
    ASSERT_EQ(KX_GDT_ask_leader(instance_, 0, &out), 0);
    // Fatal, because the next line reads points[0].
    ASSERT_EQ(out.num_points, 1);
    EXPECT_EQ(p3(out.points[0]), (P3{10, 6, 0}));
    EXPECT_EQ(out.attached_object, edge_);
    EXPECT_EQ(p3(out.attach_point), (P3{40, 0, 20}));
    // The first segment starts at the instance's own origin and ends at the first intermediate
    // point. The attach point ends the last segment, here the second.
    EXPECT_EQ(p3(out.first_segment_start), kOrigin);
    EXPECT_EQ(p3(out.first_segment_end), (P3{10, 6, 0}));
    // The last segment runs from (10, 6) to (40, 0): the angle it comes
    // back from (the host's angle of the segment runs from 0 to 2 pi).
    EXPECT_DOUBLE_EQ(out.direction_angle, 2 * kPi + std::atan2(-6.0, 30.0) + kPi);
    EXPECT_EQ(out.leader_type, KX_GDT_LEADER_ARROWHEAD);
    // The record holds the arrow as length 3.5 and full angle 30 degrees; read back, it is a width
    // across the base. Half the angle is 15 degrees, so the width is 2 * 3.5 * tan(15°), about
    // 1.876.
    EXPECT_DOUBLE_EQ(out.arrowhead_width, 2 * 3.5 * std::tan(15 * kPi / 180));
    EXPECT_EQ(out.view, NULL_TAG);
    KX_free(out.points);
}

// An instance on a drawing's sheet takes a leader in a member view of that
// drawing only; one in a member view or a model view takes it in no view.
TEST_F(GdtLeaderApi, LeaderViewFollowsTheAnnotationsView) {
    const double size[2] = {297, 420}, scale[2] = {1, 1}, ref[2] = {100, 120}, clip[4] = {-50, 50, -40, 40};
    unsigned int first = 0, second = 0;
    // The drawings are made inside run and their tags carried out by reference; ASSERT_EQ then
    // checks the status that run returns.
    ASSERT_EQ(run([&] {
                  first = DWG_create_drawing("FIRST", 2, size, scale, 1);
                  second = DWG_create_drawing("SECOND", 2, size, scale, 1);
              }),
              0);
    // The sheet is itself a view. It serves as the place of one instance and, in the table, as a
    // leader view that is refused, since only member views of the drawing will do.
    const unsigned int sheet = DWG_ask_drawing_view(first);
    const unsigned int member = host::drawing::make_member_view(first, "PLAN", 1, ref, clip);
    const unsigned int other = host::drawing::make_member_view(second, "ELEVATION", 1, ref, clip);
    const unsigned int on_sheet = make_instance(sheet, {30, 40, 0});
    const unsigned int in_member = make_instance(member, {30, 40, 0});
    const unsigned int in_model = make_instance(VIEW_ask_tag_of_view_name(part_, "FRONT"), {30, 40, 0});
    // view_after is what the caller's record holds after the call. A refused record keeps the view
    // it came with. An accepted one keeps it for the instance on the sheet and has it cleared for
    // the others, even when the view given belongs to another drawing.
    struct Case {
        unsigned int annotation;
        tag view;
        int status;
        tag view_after;
    };
    const Case cases[] = {
        {on_sheet, other, 1830047, other},      {on_sheet, sheet, 1830047, sheet},
        {on_sheet, NULL_TAG, 1830047, NULL_TAG}, {on_sheet, hole_, 1830047, hole_},
        {on_sheet, member, 0, member},           {in_member, other, 0, NULL_TAG},
        {in_model, member, 0, NULL_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.annotation << " " << c.view);
        // Measured anew for each row, because rows share annotations: on_sheet appears five times,
        // and what it keeps must grow by one only in the row that succeeds.
        const int before = kept(c.annotation), undo_marks = marks();
        std::vector<P3> points{{10, 6, 0}};
        KX_GDT_leader r = record(points);
        r.view = c.view;
        EXPECT_EQ(KX_GDT_add_leader(c.annotation, &r), c.status);
        EXPECT_EQ(r.view, c.view_after);
        EXPECT_EQ(kept(c.annotation), before + (c.status == 0 ? 1 : 0));
        EXPECT_EQ(marks(), undo_marks);
    }
}

// Which annotations take a leader and which count theirs.
TEST_F(GdtLeaderApi, AnnotationsThatTakeAndCountLeaders) {
    // Attachment to an object and the profile-leader setting each make an otherwise plain instance
    // refuse leaders. They are set on separate instances so that each cause is tested by itself.
    const unsigned int attached = make_instance(0, {5, 5, 0});
    ASSERT_EQ(run([&] { TOL_FEAT_attach_instance(attached, hole_); }), 0);
    const unsigned int profile = make_instance(0, {5, 5, 0});
    ASSERT_EQ(run([&] { TOL_FEAT_set_profile_leader(profile, 1); }), 0);
    const unsigned int target = target_instance();
    struct Case {
        const char* what;
        unsigned int annotation;
        int status;
    };
    // The identifier instances are created while this table is built, before the loop takes its
    // object counts, so making them does not disturb the comparison.
    const Case cases[] = {
        {"attached instance", attached, 1830044},
        {"profile-leader instance", profile, 1830044},
        {"target instance", target, 1830044},
        {"identifier instance, free", ident_instance(0), 1830044},
        {"identifier instance on a frame", ident_instance(2), 1830044},
        {"identifier instance on geometry", ident_instance(4), 1830044},
        {"identifier instance on leaders", ident_instance(1), 0},
        {"plain instance", instance_, 0},
        // Not an annotation: the class checks pass it, the host refuses it.
        {"face", hole_, 670006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t objects = host::objects::live_objects().size();
        EXPECT_EQ(add(c.annotation, {{12, 9, 0}}), c.status);
        // A refusal must not leave a leader object behind. This matters most for the face, which
        // is refused by the host and not by the class checks.
        if (c.status != 0) EXPECT_EQ(host::objects::live_objects().size(), objects);
        // The face is left out here because kept expects the host's instance query to succeed. The
        // interface's count is still asked for it and gives 0.
        if (c.annotation != hole_) EXPECT_EQ(kept(c.annotation), c.status == 0 ? 1 : 0);
        EXPECT_EQ(count(c.annotation), c.status == 0 ? 1 : 0);
    }
    // A target instance counts the leaders the drafting service gave it.
    LEADER_spec_t spec;
    // Builds a leader of one segment by hand, as the interface refuses to add one to a target. The
    // spec points at the segment and the segment at its end point, so these locals must stay alive
    // until LEADER_create has run.
    LEADER_init_default_spec(&spec);
    LEADER_point_t ends[1] = {{edge_, 0, {40, 0, 20}, 1, 0}};
    LEADER_segment_t segment{1, ends, 2, 2};
    spec.n_segments = 1;
    spec.segments = &segment;
    const LEADER_point_t start{target, 0, {8, 8, 0}, 1, 0};
    ASSERT_EQ(run([&] { TOL_FEAT_add_instance_leader(target, LEADER_create(target, &spec, &start)); }), 0);
    // Taking and counting are separate rules: the same target refused a leader above with 1830044,
    // yet counts one that reached it another way.
    EXPECT_EQ(count(target), 1);
    // An identifier instance off its leaders no longer counts them.
    const unsigned int ident = ident_instance(1);
    ASSERT_EQ(add(ident, {{12, 9, 0}}), 0);
    // Changing the associativity from 1 to 3 does not delete the leader. The host still keeps it;
    // only the interface's count drops to 0.
    ASSERT_EQ(run([&] { TOL_FEAT_set_ident_associativity(ident, 3); }), 0);
    EXPECT_EQ(count(ident), 0);
    EXPECT_EQ(kept(ident), 1);
}

TEST_F(GdtLeaderApi, FaceAndOtherObjectsHaveNoLeaders) {
    // The cast gives all list elements one type, which a braced list in a range-for needs for
    // deduction.
    for (tag object : {hole_, feature_, edge_, static_cast<unsigned int>(part_)}) {
        SCOPED_TRACE(object);
        int n = -1;
        EXPECT_EQ(KX_GDT_ask_num_leaders(object, &n), 0);
        // For an object that cannot have leaders the count succeeds with 0, and the error appears
        // only on asking for a leader: with none there, even index 0 is out of range.
        EXPECT_EQ(n, 0);
        KX_GDT_leader r{};
        EXPECT_EQ(KX_GDT_ask_leader(object, 0, &r), 1830042);
    }
    // A missing output pointer has its own status, even for an instance that could answer.
    EXPECT_EQ(KX_GDT_ask_num_leaders(instance_, nullptr), 1105005);
}

// A record that cannot be added is refused before anything is made.
TEST_F(GdtLeaderApi, RecordsThatCannotBeAddedChangeNothing) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one damages a single field of a record that is otherwise good, so a refusal can be
        // traced to that field.
        void (*spoil)(KX_GDT_leader&);
    };
    const Case cases[] = {
        {"two-segment form", [](KX_GDT_leader& r) { r.two_segment_form = 1; }},
        {"point not a number", [](KX_GDT_leader& r) { r.points[0][1] = kNaN; }},
        {"last point infinite", [](KX_GDT_leader& r) { r.points[1][2] = -kInf; }},
        {"attach point not a number", [](KX_GDT_leader& r) { r.attach_point[0] = kNaN; }},
        {"arrow length infinite", [](KX_GDT_leader& r) { r.arrow_length = kInf; }},
        {"negative count", [](KX_GDT_leader& r) { r.num_points = -1; }},
        {"points missing", [](KX_GDT_leader& r) { r.points = nullptr; }},
    };
    const GdtPools pools = GdtPools::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two points, so that the case spoiling points[1] stays inside the array. They are made
        // afresh for each case because the spoilers write into them through the record.
        std::vector<P3> points{{10, 6, 0}, {25, 14, 0}};
        KX_GDT_leader r = record(points);
        c.spoil(r);
        // Empties the journal so that the two checks below see only the calls made by this one
        // addition.
        hc::clear_journal();
        EXPECT_EQ(KX_GDT_add_leader(instance_, &r), 1830043);
        EXPECT_TRUE(hc::calls("LEADER_create").empty());
        // The record is checked before the scratch mark is set. Refusals that depend on the
        // annotation come later, after the mark, as the scratch mark test shows.
        EXPECT_TRUE(hc::calls("SM_set_mark").empty());
        EXPECT_EQ(kept(instance_), 0);
    }
    EXPECT_EQ(GdtPools::now(), pools);
    // A missing record is told apart from a bad one: 1105005 against 1830043.
    EXPECT_EQ(KX_GDT_add_leader(instance_, nullptr), 1105005);
    // No points at all is a leader of one segment.
    EXPECT_EQ(add(instance_, {}), 0);
    EXPECT_EQ(kept(instance_), 1);
}

TEST_F(GdtLeaderApi, RestrictingReleaseRefusesLeaderEdits) {
    // Two leaders are added before the release is restricted. With only one, the removal below
    // could be refused because the last leader stays, which would not test the restriction.
    ASSERT_EQ(add(instance_, {{10, 6, 0}}), 0);
    ASSERT_EQ(add(instance_, {{30, 6, 0}}), 0);
    host::tolerancing::set_restricting_release(part_, true);
    EXPECT_EQ(add(instance_, {{50, 6, 0}}), 641003);
    EXPECT_EQ(KX_GDT_remove_leader(instance_, 0), 641003);
    EXPECT_EQ(kept(instance_), 2);
    // Reading is no edit.
    EXPECT_EQ(count(instance_), 2);
}

// Adding and removing give their scratch mark back on every way out: done,
// refused, or failed in the host.
TEST_F(GdtLeaderApi, ScratchMarkIsReleasedOnEveryExit) {
    ASSERT_EQ(add(instance_, {{10, 6, 0}}), 0);
    ASSERT_EQ(add(instance_, {{20, 6, 0}}), 0);
    const unsigned int attached = make_instance(0, {5, 5, 0});
    ASSERT_EQ(run([&] { TOL_FEAT_attach_instance(attached, edge_); }), 0);
    struct Case {
        const char* what;
        const char* failing;  // a host routine scripted to fail, or null
        // A call is stored and run later, between the measurements of the loop. The lambdas
        // capture the fixture and local tags, hence std::function and not a function pointer.
        std::function<int()> call;
        int status;
    };
    // The rows depend on their order. instance_ starts with two leaders; "added" makes three, the
    // three host failures leave three, and "removed" takes index 2, which exists only because of
    // the first row. Two are left, as checked after the loop.
    const Case cases[] = {
        {"added", nullptr, [&] { return add(instance_, {{30, 6, 0}}); }, 0},
        {"refused object", nullptr, [&] { return add(attached, {{30, 6, 0}}); }, 1830044},
        {"host failure on create", "LEADER_create", [&] { return add(instance_, {{30, 6, 0}}); }, 670001},
        {"host failure on adding", "TOL_FEAT_add_instance_leader", [&] { return add(instance_, {{30, 6, 0}}); },
         670001},
        {"host failure on update", "UPDATE_do_update", [&] { return KX_GDT_remove_leader(instance_, 1); }, 670001},
        {"removed", nullptr, [&] { return KX_GDT_remove_leader(instance_, 2); }, 0},
        {"no leaders", nullptr, [&] { return KX_GDT_remove_leader(attached, 0); }, 1830045},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = scratch_marks(), undo_marks = marks(), leaders = kept(instance_);
        const std::size_t objects = host::objects::live_objects().size();
        // The script is set just before the call and cleared right after it, so that the
        // measurements on either side run on an undisturbed host.
        if (c.failing) hc::raise_on(c.failing, 670001);
        hc::clear_journal();
        EXPECT_EQ(c.call(), c.status);
        hc::clear_scripts();
        EXPECT_EQ(scratch_marks(), before);
        EXPECT_EQ(hc::calls("SM_set_mark").size(), hc::calls("SM_free_to_mark").size());
        // Without this, the equality above would also hold for a call that set no mark at all, 0
        // against 0.
        EXPECT_FALSE(hc::calls("SM_set_mark").empty());
        EXPECT_EQ(marks(), undo_marks);
        if (c.status != 0) {
            EXPECT_EQ(kept(instance_), leaders);
            // Covers the case where LEADER_create succeeded and the adding then failed: the new
            // leader must be gone again, not left without an instance.
            EXPECT_EQ(host::objects::live_objects().size(), objects);
        }
    }
    EXPECT_EQ(kept(instance_), 2);
}

// Two frames on the hole's feature, both on datum A, the first with B and
// a composite row: the instance lists the frames and the objects they
// refer to, each once.
TEST_F(GdtLeaderApi, AnnotationTagsListFramesAndWhatTheyReferTo) {
    const unsigned int a = TOL_FEAT_ask_datum_of_feature(datum_feature(bottom_, "A"));
    const unsigned int b = TOL_FEAT_ask_datum_of_feature(datum_feature(left_, "B"));
    unsigned int drf_ab = 0, drf_a = 0, composite = 0, two_rows = 0, one_row = 0;
    ASSERT_EQ(run([&] {
                  drf_ab = TOL_FEAT_create_drf_single(part_, FrameRecord(a, b).get());
                  drf_a = TOL_FEAT_create_drf_single(part_, FrameRecord(a).get());
                  // The composite row is derived from the frame of A and B, so that one has to be
                  // created first.
                  composite = TOL_FEAT_create_drf_composite(part_, drf_ab, 1);
                  FcfRecord two(9, 0.1);
                  two.with_second();
                  // The first frame refers to drf_ab in its first row and to the composite in its
                  // second; the other frame, made below, refers to drf_a in its only row.
                  two.data.first.drf = drf_ab;
                  two.second.drf = composite;
                  two_rows = TOL_FEAT_add_fcf(feature_, two.get());
                  FcfRecord one(9, 0.3);
                  one.data.first.drf = drf_a;
                  one_row = TOL_FEAT_add_fcf(feature_, one.get());
              }),
              0);
    ASSERT_EQ(add(instance_, {{10, 6, 0}}), 0);
    ASSERT_EQ(add(instance_, {{30, 6, 0}}), 0);

    KX_GDT_annotation_tags t{};
    ASSERT_EQ(KX_GDT_ask_annotation_tags(instance_, &t), 0);
    EXPECT_EQ(t.num_tags_1, 0);
    EXPECT_EQ(t.tags_1, nullptr);
    ASSERT_EQ(t.num_tags_2, 2);
    EXPECT_EQ(std::vector<tag>(t.tags_2, t.tags_2 + 2), (std::vector<tag>{two_rows, one_row}));
    ASSERT_EQ(t.num_tags_3, 3);
    // Datum A is used by both frames but is listed once. Of the reference frames only the
    // composite appears as itself; drf_ab and drf_a are represented by their datums.
    EXPECT_EQ(std::vector<tag>(t.tags_3, t.tags_3 + 3), (std::vector<tag>{a, b, composite}));
    EXPECT_EQ(t.num_leaders, 2);
    EXPECT_TRUE(host::memory::is_persistent(t.tags_2));
    // Gives back the arrays in the record, so that the same variable can be filled again for the
    // attached instance.
    EXPECT_EQ(KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &t), 0);

    // Attached, it lists its object and its leaders are not asked.
    const unsigned int attached = make_instance(0, {5, 5, 0});
    ASSERT_EQ(run([&] { TOL_FEAT_attach_instance(attached, edge_); }), 0);
    ASSERT_EQ(KX_GDT_ask_annotation_tags(attached, &t), 0);
    ASSERT_EQ(t.num_tags_1, 1);
    EXPECT_EQ(t.tags_1[0], edge_);
    // Both instances belong to the same feature, and the frames were added to the feature, so the
    // new instance lists the same two.
    EXPECT_EQ(t.num_tags_2, 2);
    EXPECT_EQ(t.num_leaders, 0);
    EXPECT_EQ(KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &t), 0);
}

TEST_F(GdtLeaderApi, AnnotationTagsOfAnotherObjectAreRefusedCleared) {
    const GdtPools pools = GdtPools::now();
    for (tag object : {hole_, feature_, ident_instance(1), target_instance(), static_cast<unsigned int>(NULL_TAG)}) {
        SCOPED_TRACE(object);
        KX_GDT_annotation_tags t{};
        // Stale values are put in first, to show that a refused call clears the record and does
        // not just leave it alone.
        t.num_tags_1 = 7, t.num_leaders = 3;
        EXPECT_EQ(KX_GDT_ask_annotation_tags(object, &t), 1830046);
        EXPECT_EQ(t.num_tags_1, 0);
        EXPECT_EQ(t.num_leaders, 0);
        // Any non-null address will do: it is never followed and serves only to show that the call
        // overwrites the pointer with null.
        tag* datums = reinterpret_cast<tag*>(&t);
        int n = -1;
        EXPECT_EQ(KX_GDT_ask_associated_datums(object, &datums, &n), 1830046);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(datums, nullptr);
    }
    EXPECT_EQ(GdtPools::now(), pools);
    // A failure of the host on the way releases what was made.
    hc::raise_on("OM_flatten_tag_set", 670001);
    KX_GDT_annotation_tags t{};
    EXPECT_EQ(KX_GDT_ask_annotation_tags(instance_, &t), 670001);
    EXPECT_EQ(t.tags_2, nullptr);
    EXPECT_EQ(t.num_tags_2, 0);
    hc::clear_scripts();
    EXPECT_EQ(GdtPools::now(), pools);
}

// The datum identifier instances associated with an instance attached to
// the edge: those it names, and those on a dimension whose first object
// is the edge; named objects of other kinds are left out.
TEST_F(GdtLeaderApi, AssociatedDatumsAreNamedOnesAndThoseOnTheAttachedObject) {
    int n = -1;
    tag* datums = nullptr;
    ASSERT_EQ(KX_GDT_ask_associated_datums(instance_, &datums, &n), 0);
    // The instance is neither attached nor has named objects yet. That is no error: the answer is
    // a count of 0 and a null array.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(datums, nullptr);

    // Builds a dimension whose first and only associated object is the given one, since that first
    // object decides whether an identifier instance on the dimension counts as being on the edge.
    auto dimension_on = [&](unsigned int object) {
        host::annotation::AnnotationSpec spec;
        spec.type = HOST_TYPE_DIMENSION;
        spec.subtype = 1;
        spec.part = part_;
        host::annotation::AssocSpec on;
        on.object = object;
        on.type = 6;
        spec.assocs = {on};
        return host::annotation::build(spec);
    };
    // Four identifier instances separate the rules: named is only named by the instance, on_edge
    // is both named and on a dimension of the attached edge, on_hole_edge is on a dimension of a
    // different edge, and unrelated is neither.
    const unsigned int named = ident_instance(2), on_edge = ident_instance(0), on_hole_edge = ident_instance(0),
                       unrelated = ident_instance(0);
    const unsigned int other_edge = straight_edge({0, 50, 20}, {100, 50, 20});
    ASSERT_EQ(run([&] {
                  TOL_FEAT_attach_instance(instance_, edge_);
                  TOL_FEAT_add_associated_object(instance_, named);
                  // A face among the named objects, which the answer must leave out.
                  TOL_FEAT_add_associated_object(instance_, hole_);
                  TOL_FEAT_add_associated_object(instance_, on_edge);
                  ANN_DATUM_set_assoc_dim(on_edge, dimension_on(edge_));
                  ANN_DATUM_set_assoc_dim(on_hole_edge, dimension_on(other_edge));
              }),
              0);
    ASSERT_EQ(KX_GDT_ask_associated_datums(instance_, &datums, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(host::memory::is_persistent(datums));
    // on_edge qualifies in both ways but appears once. on_hole_edge is missing because its
    // dimension starts from another edge.
    EXPECT_EQ(std::vector<tag>(datums, datums + n), (std::vector<tag>{named, on_edge}));
    KX_free(datums);
    // The unrelated instance still exists, so its absence from the list is not due to its being
    // gone.
    EXPECT_TRUE(host::objects::is_alive(unrelated));
}

TEST_F(GdtLeaderApi, AssociationTypeIsTheAssociativityOrFiveOnADimension) {
    host::annotation::AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION;
    spec.subtype = 1;
    spec.part = part_;
    const unsigned int dimension = host::annotation::build(spec);
    struct Case {
        int associativity;
        bool on_dimension;
        int type;
    };
    // A dimension changes the answer only when the associativity is 0, which then reads as 5. With
    // 1 or 4 the associativity wins, dimension or not.
    const Case cases[] = {{0, false, 0}, {0, true, 5}, {1, true, 1}, {3, false, 3}, {4, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.associativity << " " << c.on_dimension);
        const unsigned int ident = ident_instance(c.associativity);
        if (c.on_dimension) ASSERT_EQ(run([&] { ANN_DATUM_set_assoc_dim(ident, dimension); }), 0);
        int type = -1;
        EXPECT_EQ(KX_GDT_ask_association_type(ident, &type), 0);
        EXPECT_EQ(type, c.type);
    }
    int type = -1;
    for (tag object : {instance_, target_instance(), hole_}) EXPECT_EQ(KX_GDT_ask_association_type(object, &type), 1830048);
    // Refused calls leave the output untouched, unlike the tag queries above, which clear theirs.
    EXPECT_EQ(type, -1);
    // An associativity the host should never hold is reported with its value.
    const unsigned int ident = ident_instance(2);
    // Scripts the host's query to answer 7. The real setting stays 2, so the odd value is seen
    // only until the scripts are cleared.
    hc::give_outputs("TOL_FEAT_ask_ident_associativity", {7});
    hc::clear_journal();
    EXPECT_EQ(KX_GDT_ask_association_type(ident, &type), 1830049);
    hc::clear_scripts();
    const auto raised = hc::calls("ERROR_raise");
    // Fatal, because the next line reads raised[0].
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].arg[0], 1830049);
    EXPECT_EQ(type, -1);
}

// Queries change nothing and set no undo mark.
TEST_F(GdtLeaderApi, QueriesLeaveTheModelAsItIs) {
    ASSERT_EQ(add(instance_, {{10, 6, 0}}), 0);
    const unsigned int ident = ident_instance(0);
    // Both baselines are taken after the leader and the identifier instance are made, so that only
    // the queries below can change them.
    const int undo_marks = marks();
    const std::size_t objects = host::objects::live_objects().size();
    int n = 0, type = 0;
    KX_GDT_leader r{};
    KX_GDT_annotation_tags t{};
    tag* datums = nullptr;
    EXPECT_EQ(KX_GDT_ask_num_leaders(instance_, &n), 0);
    EXPECT_EQ(KX_GDT_ask_leader(instance_, 0, &r), 0);
    EXPECT_EQ(KX_GDT_ask_annotation_tags(instance_, &t), 0);
    EXPECT_EQ(KX_GDT_ask_associated_datums(instance_, &datums, &n), 0);
    EXPECT_EQ(KX_GDT_ask_association_type(ident, &type), 0);
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    EXPECT_EQ(marks(), undo_marks);
    // The answers to queries belong to the caller: the points are freed singly, the tag arrays
    // through their record. The datum list is not freed, as an instance without associated datums
    // gets a null one.
    KX_free(r.points);
    KX_GDT_free(KX_GDT_ANNOTATION_TAGS_RECORD, &t);
}

}  // namespace

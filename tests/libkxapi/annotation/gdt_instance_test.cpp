// Tolerance-feature instances on the holed block in its top view: the
// instance kinds by edge, the datum label that follows the hole's rim, the
// tolerance feature of any object, the tag query, undo and the part file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_modl.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

using P3 = std::array<double, 3>;

// Creates instances of one tolerance feature in the top view and checks what hangs on them: a
// datum label placed on an edge, leaders with their lines, and attached notes. SetUp finds the
// view and the hole's upper rim and gives the hole's face a feature with a datum, which the tests
// then share. The small readers copy a returned array into a vector and free it at once, so tests
// compare plain values. KX calls return a status and their arrays go to KX_free; the host's own
// routines raise errors, so they run inside run, and their arrays go to SM_free.
class GdtInstance : public GdtSessionTest {
protected:
    void SetUp() override {
        GdtSessionTest::SetUp();
        top_view_ = VIEW_ask_tag_of_view_name(part_, "TOP");
        ASSERT_NE(top_view_, NULL_TAG);
        // The through hole has a circular edge at each end. The height of 20, the top of the
        // block, picks the upper one.
        rim_ = edge_where(body_, [](int type, const double* p) { return type == 3002 && std::abs(p[2] - 20) < 1e-6; });
        ASSERT_NE(rim_, NULL_TAG);
        // The hole's face as the feature's, with datum "A".
        feature_ = plain_feature(part_, {hole_});
        // The label field takes a non-const pointer, so the text sits in a writable local array
        // that outlives the call below.
        char label[] = "A";
        TOL_FEAT_datum_data_t datum{};
        datum.kind = TOL_DATUM_IDENTIFIER;
        datum.label = label;
        datum.item = 0;
        ASSERT_EQ(run([&] { TOL_FEAT_add_datum(feature_, &datum); }), 0);
    }
    // The body's edge whose curve type and point the predicate accepts.
    template <class Pred>
    static tag edge_where(int body, Pred accepts) {
        // Answers the first edge accepted, so where several edges fit, the result depends on the
        // order in which the body lists them.
        for (int e : host::kernel::edges_of(body)) {
            int type = 0;
            double p[3], d[3], r = 0;
            ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
            if (accepts(type, p)) return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }

    // A block beside the holed one, holed through on a slant: its rims are
    // ellipses.
    tag slanted_rim() {
        const unsigned int block = feature("BLOCK", {"40", "40", "20"}, {200, 0, 0});
        // The axis (0, 0.6, 0.8) has length 1, so 60 along it climbs 48, from z = -10 to z = 38,
        // and passes right through the block of height 20. The axis meets the bottom at y = 7.5
        // and the top at y = 22.5, far enough from the sides for both rims to be whole ellipses.
        feature("CYLINDER", {"10", "60"}, {220, 0, -10, 0, 0.6, 0.8}, {}, FREC_ask_body(block), FEAT_SIGN_SUBTRACT);
        return edge_where(body_of(block), [](int type, const double*) { return type == 3003; });
    }

    std::vector<tag> instances_of(tag feature) const {
        // If the call fails without writing its outputs, n stays -1 and the max below turns it
        // into an empty range.
        int n = -1;
        tag* tags = nullptr;
        EXPECT_EQ(KX_GDT_ask_tol_feat_instance(feature, &n, &tags), 0);
        std::vector<tag> out(tags, tags + std::max(n, 0));
        KX_free(tags);
        return out;
    }

    static TOL_FEAT_instance_data_t data_of(tag instance) {
        TOL_FEAT_instance_data_t d{};
        EXPECT_EQ(run([&] { TOL_FEAT_ask_instance_data(instance, &d); }), 0);
        return d;
    }

    static P3 label_point(tag label) {
        P3 p{};
        EXPECT_EQ(run([&] { TOL_FEAT_ask_datum_label_point(label, p.data()); }), 0);
        return p;
    }

    // The hole's cylinder: the part's last feature.
    unsigned int cylinder() const {
        // This holds only while no modelling feature is made after the hole. A test that has
        // called slanted_rim cannot use it to find the through hole.
        int n = 0;
        unsigned int* features = nullptr;
        FREC_ask_features_of_part(part_, &n, &features);
        const unsigned int last = features[n - 1];
        SM_free(features);
        return last;
    }

    // A leader made for the instance through the points (its segments run
    // from the instance's origin through each), added to it. Answers the
    // host status.
    static int add_leader(tag instance, const std::vector<P3>& through, tag* made = nullptr) {
        // Both vectors get their full size up front because the segments keep pointers into
        // points; growing it later would leave those pointers dangling.
        std::vector<LEADER_point_t> points(through.size());
        std::vector<LEADER_segment_t> segments(through.size());
        for (std::size_t k = 0; k < through.size(); ++k) {
            std::copy(through[k].begin(), through[k].end(), points[k].point);
            // The last segment carries 2 in its final field and the earlier ones 0. With two
            // points, the first segment ends in 0 and the second in 2.
            segments[k] = {1, &points[k], 0, k + 1 == through.size() ? 2 : 0};
        }
        // Making and adding share one frame, so an error in either gives the returned status, and
        // made is written only when both succeed.
        return run([&] {
            LEADER_spec_t spec;
            LEADER_init_default_spec(&spec);
            spec.n_segments = static_cast<int>(segments.size());
            spec.segments = segments.data();
            LEADER_point_t origin{};
            // The leader starts at the origin the instances are created with, which is why the
            // first line of a leader is expected to begin at (70, 40, 20).
            std::copy(kOrigin, kOrigin + 3, origin.point);
            const unsigned int leader = LEADER_create(instance, &spec, &origin);
            TOL_FEAT_add_instance_leader(instance, leader);
            if (made) *made = leader;
        });
    }
    static std::vector<tag> leaders_of(tag instance) {
        int n = -1;
        unsigned int* tags = nullptr;
        EXPECT_EQ(run([&] { TOL_FEAT_ask_instance_leaders(instance, &n, &tags); }), 0);
        std::vector<tag> out(tags, tags + std::max(n, 0));
        // These tags come from a host routine and are freed with SM_free, and only when there are
        // some.
        if (tags) SM_free(tags);
        return out;
    }
    // The curves and annotations KX_GDT_ask_tags answers.
    static std::pair<std::vector<tag>, std::vector<tag>> tags_of(tag object) {
        tag* curves = nullptr;
        tag* annotations = nullptr;
        int nc = -1, na = -1;
        EXPECT_EQ(KX_GDT_ask_tags(object, &curves, &nc, &annotations, &na), 0);
        // Both lists are copied before either array is freed.
        std::pair<std::vector<tag>, std::vector<tag>> out{{curves, curves + std::max(nc, 0)},
                                                          {annotations, annotations + std::max(na, 0)}};
        KX_free(curves);
        KX_free(annotations);
        return out;
    }
    static std::array<double, 6> ends_of(tag line) {
        std::array<double, 6> e{};
        // The start point fills the first three values and the end point the last three.
        EXPECT_EQ(run([&] { ES_ask_coordinates_of_line(line, e.data(), e.data() + 3); }), 0);
        return e;
    }

    static constexpr double kOrigin[3] = {70, 40, 20};
    tag top_view_ = NULL_TAG, rim_ = NULL_TAG, feature_ = NULL_TAG;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Kinds that show no label take no edge; the others need a straight or
// circular one, and a label point on it.
TEST_F(GdtInstance, InstanceKindsByEdge) {
    const tag slant = slanted_rim();
    ASSERT_NE(slant, NULL_TAG);
    const tag side = edge_where(body_, [](int type, const double* p) {
        return type == 3001 && std::abs(p[0]) < 1e-6 && std::abs(p[2] - 20) < 1e-6;
    });
    ASSERT_NE(side, NULL_TAG);
    struct Case {
        int kind;
        tag edge;
        P3 point;
        int status;
        bool labelled;
        P3 on_edge;  // where the label point lies
    };
    // The first rim point lies (16, 12) from the centre (50, 25), a distance of 20. Scaled to the
    // radius 10 that is (8, 6), so the label lands at (58, 31), with z brought to 20. On the
    // straight edge only y = 17 is kept. The slanted rim is accepted for kind 12, which shows no
    // label, and refused for kinds 0 and 7.
    const Case cases[] = {
        {9, NULL_TAG, {0, 0, 0}, 0, false, {}},
        {12, slant, {0, 0, 0}, 0, false, {}},
        {0, rim_, {66, 37, 23}, 0, true, {58, 31, 20}},  // pulled onto the rim: (50, 25) + 10 (0.8, 0.6)
        {1, side, {-3, 17, 23}, 0, true, {0, 17, 20}},       // the left top edge
        {0, slant, {220, 5, 20}, 1830023, false, {}},
        {7, slant, {220, 5, 20}, 1830023, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The count must grow by one on success and stay the same on refusal, so a half-made
        // instance left on the feature would be noticed.
        const std::size_t before = instances_of(feature_).size();
        tag made = 99;
        EXPECT_EQ(KX_GDT_create_instance(c.kind, feature_, top_view_, c.edge, kOrigin, c.point.data(), &made),
                  c.status);
        EXPECT_EQ(instances_of(feature_).size(), before + (c.status == 0 ? 1 : 0));
        if (c.status != 0) {
            // A refused creation leaves the caller's tag as it was.
            EXPECT_EQ(made, 99u);
            continue;
        }
        const TOL_FEAT_instance_data_t d = data_of(made);
        EXPECT_EQ(d.label_present != 0, c.labelled);
        // This flag is the reverse of the label: 0 with one, 1 without.
        EXPECT_EQ(d.display_flags[0], c.labelled ? 0 : 1);
        EXPECT_EQ(d.placement.view, top_view_);
        EXPECT_EQ(d.placement.origin[0], 70);
        double m[9];
        VIEW_ask_matrix(top_view_, m);
        // The instance is oriented by the view it was created in, so the values must be exactly
        // those of the view's matrix.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(d.placement.orientation[i], m[i]);
        if (!c.labelled) continue;
        const P3 p = label_point(d.label);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.on_edge[i], 1e-6);
    }
}

// Moving the hole moves its rim, and the label point goes with it at the
// same place on the rim.
TEST_F(GdtInstance, LabelFollowsTheRimWhenTheHoleMoves) {
    // This is the point of the rim farthest in +x: centre (50, 25) plus the radius 10.
    const double point[3] = {60, 25, 20};
    tag made = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(0, feature_, top_view_, rim_, kOrigin, point, &made), 0);
    const tag label = data_of(made).label;
    const double moved[6] = {35, 32, -1, 0, 0, 1};
    // Only the position and axis are replaced; passing no sizes keeps the diameter. The new centre
    // is (35, 32), so the same place on the rim is at (45, 32).
    ASSERT_EQ(FEAT_redefine(cylinder(), 0, nullptr, 6, moved), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The label can follow only if the rim keeps its identity through the update, so this is
    // settled before the point is read.
    ASSERT_TRUE(host::objects::is_alive(rim_));
    const P3 p = label_point(label);
    EXPECT_NEAR(p[0], 45, 1e-6);
    EXPECT_NEAR(p[1], 32, 1e-6);
    EXPECT_NEAR(p[2], 20, 1e-6);
}

TEST_F(GdtInstance, BadInputCreatesNothing) {
    const double point[3] = {60, 25, 20};
    const double bad[3] = {60, kNaN, 20};
    const double inf[3] = {std::numeric_limits<double>::infinity(), 0, 0};
    struct Case {
        int kind;
        const double* origin;
        const double* point;
        bool out;
        int status;
    };
    // A value that is not finite is refused in the label point and in the origin alike. Null
    // pointers have a code each. Kind 9 shows no label, so for it a null point is accepted, even
    // with an edge given.
    const Case cases[] = {
        {0, kOrigin, bad, true, 1830050},  {9, inf, point, true, 1830050},   {0, nullptr, point, true, 1105013},
        {0, kOrigin, nullptr, true, 1105014}, {9, kOrigin, nullptr, true, 0}, {0, kOrigin, point, false, 1105015},
    };
    for (const Case& c : cases) {
        tag made = 99;
        const std::size_t before = instances_of(feature_).size();
        // This count includes labels as well as instances, so it also catches a label left behind
        // by a creation that failed later on.
        const int live = host::tolerancing::live_instance_objects(part_);
        EXPECT_EQ(KX_GDT_create_instance(c.kind, feature_, top_view_, rim_, c.origin, c.point, c.out ? &made : nullptr),
                  c.status);
        EXPECT_EQ(instances_of(feature_).size(), before + (c.status == 0 ? 1 : 0));
        if (c.status != 0) {
            EXPECT_EQ(made, 99u);
            EXPECT_EQ(host::tolerancing::live_instance_objects(part_), live);
        }
    }
    // Not a tolerance feature: the host refuses it, nothing is made.
    tag made = 99;
    // The face belongs to the tolerance feature but is not one itself, and it is not resolved to
    // its feature here.
    EXPECT_NE(KX_GDT_create_instance(0, hole_, top_view_, rim_, kOrigin, point, &made), 0);
    EXPECT_EQ(made, 99u);
}

TEST_F(GdtInstance, ToleranceFeatureOfAnyObject) {
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, NULL_TAG, NULL_TAG, kOrigin, nullptr, &instance), 0);
    FCF_data_t frame{};
    frame.characteristic = 3;
    frame.first.zone.shape = 5;
    unsigned int fcf = 0;
    ASSERT_EQ(run([&] { fcf = TOL_FEAT_add_fcf(feature_, &frame); }), 0);
    struct Case {
        tag object;
        int status;
        tag feature;
    };
    // A tolerance feature answers itself, and an instance or frame answers the feature it belongs
    // to. The hole's face gives status 0 and a null tag, although the feature was made on it.
    const Case cases[] = {
        {hole_, 0, NULL_TAG}, {feature_, 0, feature_}, {instance, 0, feature_}, {fcf, 0, feature_},
    };
    for (const Case& c : cases) {
        tag found = 99;
        EXPECT_EQ(KX_GDT_ask_tol_feat_tag(c.object, &found), c.status) << c.object;
        EXPECT_EQ(found, c.feature) << c.object;
    }
    EXPECT_EQ(KX_GDT_ask_tol_feat_tag(feature_, nullptr), 1105005);
    tag of = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_tol_feat_of_instance(instance, &of), 0);
    EXPECT_EQ(of, feature_);
}

// Class tests refuse with their codes and write no output.
TEST_F(GdtInstance, ClassTestsChangeNoOutput) {
    tag instance = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, NULL_TAG, NULL_TAG, kOrigin, nullptr, &instance), 0);
    // The tolerance feature is refused here, while the query for any object accepts it. This call
    // takes instances only.
    for (tag object : {feature_, hole_, NULL_TAG}) {
        tag of = 99;
        EXPECT_EQ(KX_GDT_ask_tol_feat_of_instance(object, &of), 1830004);
        EXPECT_EQ(of, 99u);
    }
    int n = 7;
    // The outputs start with recognisable values, because a refusal must leave both the count and
    // the pointer untouched.
    tag* tags = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_GDT_ask_tol_feat_instance(instance, &n, &tags), 1830002);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(tags, reinterpret_cast<tag*>(&n));
    kx_reset_session_for_tests();
    tag of = 99;
    // The instance is valid, so the changed status comes from the closed session alone.
    EXPECT_EQ(KX_GDT_ask_tol_feat_of_instance(instance, &of), 1105000);
    EXPECT_EQ(KX_GDT_create_instance(9, feature_, NULL_TAG, NULL_TAG, kOrigin, nullptr, &of), 1105000);
    EXPECT_EQ(of, 99u);
}

TEST_F(GdtInstance, TagsOfObjects) {
    const double point[3] = {60, 25, 20};
    tag labelled = NULL_TAG, plain = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(0, feature_, top_view_, rim_, kOrigin, point, &labelled), 0);
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, top_view_, NULL_TAG, kOrigin, nullptr, &plain), 0);
    const tag label = data_of(labelled).label;
    // A note attached to the plain instance.
    host::annotation::AnnotationSpec note;
    note.part = part_;
    note.origin = {80, 60, 20};
    // The note is tied to the plain instance at that instance's origin. This association is what
    // makes it show up among the annotations.
    note.assocs = {{plain, 0, 1, 0, 0, {70, 40, 20}}};
    tag attached = NULL_TAG;
    ASSERT_EQ(run([&] { attached = host::annotation::build(note); }), 0);
    // One leader of two segments on the plain instance: two lines.
    ASSERT_EQ(add_leader(plain, {{64, 33, 20}, {58, 31, 20}}), 0);
    const std::vector<tag> lines = tags_of(plain).first;
    ASSERT_EQ(lines.size(), 2u);
    // The lines follow the leader from the instance outward: the second starts where the first
    // ends.
    EXPECT_EQ(ends_of(lines[0]), (std::array<double, 6>{70, 40, 20, 64, 33, 20}));
    EXPECT_EQ(ends_of(lines[1]), (std::array<double, 6>{64, 33, 20, 58, 31, 20}));
    struct Case {
        tag object;
        std::vector<tag> curves;
        std::vector<tag> annotations;
    };
    // A label counts as an annotation of its instance, just like the attached note. A tolerance
    // feature is accepted too, and gives two empty lists.
    const Case cases[] = {
        {labelled, {}, {label}},
        {plain, lines, {attached}},
        {feature_, {}, {}},
    };
    for (const Case& c : cases) {
        // An invalid non-null value, so a null pointer for an empty list must have been written by
        // the call.
        tag* curves = reinterpret_cast<tag*>(1);
        tag* annotations = nullptr;
        int nc = -1, na = -1;
        // Counted anew for each case. After both arrays are freed the counts must match, so the
        // query keeps nothing allocated.
        const GdtPools pools = GdtPools::now();
        EXPECT_EQ(KX_GDT_ask_tags(c.object, &curves, &nc, &annotations, &na), 0);
        EXPECT_EQ(std::vector<tag>(curves, curves + nc), c.curves);
        if (c.curves.empty()) EXPECT_EQ(curves, nullptr);
        EXPECT_EQ(std::vector<tag>(annotations, annotations + na), c.annotations);
        if (c.annotations.empty()) EXPECT_EQ(annotations, nullptr);
        KX_free(curves);
        KX_free(annotations);
        EXPECT_EQ(GdtPools::now(), pools);
    }
    // No initialisation check; a dead object is the host's error.
    kx_reset_session_for_tests();
    tag* curves = nullptr;
    tag* annotations = nullptr;
    int nc = -1, na = -1;
    EXPECT_EQ(KX_GDT_ask_tags(labelled, &curves, &nc, &annotations, &na), 0);
    EXPECT_EQ(na, 1);
    // The labelled instance has no leaders, so there is no curve array to free.
    KX_free(annotations);
    EXPECT_EQ(KX_GDT_ask_tags(0x7fffffff, &curves, &nc, &annotations, &na), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(KX_GDT_ask_tags(labelled, &curves, nullptr, &annotations, &na), 1105006);
}

// Leaders of an instance: listed in the order added, removed by index with
// their lines, refused when made for another object or added twice; they
// go with the instance.
TEST_F(GdtInstance, LeadersOfAnInstance) {
    tag first = NULL_TAG, second = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, top_view_, NULL_TAG, kOrigin, nullptr, &first), 0);
    // The second instance serves as the other owner, for a leader that the first must refuse.
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, top_view_, NULL_TAG, kOrigin, nullptr, &second), 0);
    tag a = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(add_leader(first, {{58, 31, 20}}, &a), 0);
    ASSERT_EQ(add_leader(first, {{80, 55, 20}, {42, 19, 20}}, &b), 0);
    EXPECT_EQ(leaders_of(first), (std::vector<tag>{a, b}));
    const std::vector<tag> lines = tags_of(first).first;
    // One line comes from a and two from b, in the order the leaders were added, so lines[0] is
    // a's and lines[1] and lines[2] are b's. The removal below relies on this.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ends_of(lines[0]), (std::array<double, 6>{70, 40, 20, 58, 31, 20}));

    // Made for another object, or on the instance already: refused.
    tag made_elsewhere = NULL_TAG;
    EXPECT_EQ(run([&] {
                  LEADER_spec_t spec;
                  LEADER_init_default_spec(&spec);
                  LEADER_point_t end{};
                  LEADER_segment_t segment{1, &end, 0, 0};
                  spec.n_segments = 1;
                  spec.segments = &segment;
                  // Made for the second instance and not added to it, so it has an owner but
                  // appears in no list.
                  made_elsewhere = LEADER_create(second, &spec, &end);
              }),
              0);
    EXPECT_EQ(run([&] { TOL_FEAT_add_instance_leader(first, made_elsewhere); }), HOST_ERR_BAD_ARGUMENT);
    // The same status as for a leader of another instance. Objects of the wrong kind, on either
    // side of the call, give HOST_ERR_WRONG_CLASS instead.
    EXPECT_EQ(run([&] { TOL_FEAT_add_instance_leader(first, a); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(run([&] { TOL_FEAT_add_instance_leader(first, hole_); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(run([&] { TOL_FEAT_add_instance_leader(feature_, a); }), HOST_ERR_WRONG_CLASS);
    // None of the four refused calls may change the list.
    EXPECT_EQ(leaders_of(first), (std::vector<tag>{a, b}));
    EXPECT_TRUE(leaders_of(second).empty());

    // Removal by index: 2 is past the last; 1 takes b with its lines.
    EXPECT_EQ(run([&] { TOL_FEAT_remove_instance_leader(first, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(run([&] { TOL_FEAT_remove_instance_leader(first, -1); }), HOST_ERR_BAD_ARGUMENT);
    // Indices start at 0, so 1 is the last of the two leaders.
    ASSERT_EQ(run([&] { TOL_FEAT_remove_instance_leader(first, 1); }), 0);
    EXPECT_EQ(leaders_of(first), (std::vector<tag>{a}));
    EXPECT_FALSE(host::objects::is_alive(b));
    EXPECT_FALSE(host::objects::is_alive(lines[1]));
    EXPECT_FALSE(host::objects::is_alive(lines[2]));
    EXPECT_EQ(tags_of(first).first, (std::vector<tag>{lines[0]}));

    // The leader and its line go with the instance; a leader made for an
    // instance and never added goes with it too.
    ASSERT_EQ(run([&] { TOL_FEAT_delete_instance(first); }), 0);
    EXPECT_FALSE(host::objects::is_alive(a));
    EXPECT_FALSE(host::objects::is_alive(lines[0]));
    // Deleting the first instance must not touch the leader that was refused there, because its
    // owner is the second.
    EXPECT_TRUE(host::objects::is_alive(made_elsewhere));
    ASSERT_EQ(run([&] { TOL_FEAT_delete_instance(second); }), 0);
    EXPECT_FALSE(host::objects::is_alive(made_elsewhere));
}

// Instances go with their feature; undo takes a creation back; a part
// read back from its file has them.
TEST_F(GdtInstance, UndoDeletionAndThePartFile) {
    const double point[3] = {60, 25, 20};
    int undo_status = 0;
    // Set before the creation, so undoing to it takes back the instance and its label together.
    const unsigned int mark = UNDO_JQ_set_mark(1, "before", &undo_status);
    tag labelled = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(0, feature_, top_view_, rim_, kOrigin, point, &labelled), 0);
    // One instance with a label counts as two objects.
    EXPECT_EQ(host::tolerancing::live_instance_objects(part_), 2);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "before"), 0);
    EXPECT_FALSE(host::objects::is_alive(labelled));
    EXPECT_EQ(host::tolerancing::live_instance_objects(part_), 0);
    EXPECT_TRUE(instances_of(feature_).empty());

    // The undone instance is dead, so the tag is replaced by that of a new one.
    ASSERT_EQ(KX_GDT_create_instance(0, feature_, top_view_, rim_, kOrigin, point, &labelled), 0);
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_instance(9, feature_, NULL_TAG, NULL_TAG, kOrigin, nullptr, &plain), 0);
    // A leader's addition is taken back by undo.
    const unsigned int leader_mark = UNDO_JQ_set_mark(1, "leader", &undo_status);
    tag leader = NULL_TAG;
    ASSERT_EQ(add_leader(plain, {{64, 33, 20}, {58, 31, 20}}, &leader), 0);
    const std::vector<tag> lines = tags_of(plain).first;
    ASSERT_EQ(UNDO_JQ_undo_to_mark(leader_mark, "leader"), 0);
    EXPECT_TRUE(leaders_of(plain).empty());
    // The number of lines is not asserted before, so at makes a short list fail with an exception
    // instead of reading past its end.
    EXPECT_FALSE(host::objects::is_alive(lines.at(1)));
    EXPECT_TRUE(tags_of(plain).first.empty());
    // Added again after the undo, so that the encoded part holds exactly one leader.
    ASSERT_EQ(add_leader(plain, {{64, 33, 20}, {58, 31, 20}}), 0);
    namespace pf = host::part_file;
    pf::Image image;
    // The part goes to an image and back in memory; the file name used below is only passed along
    // to apply.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    {
        // The leader's words in "TOLI": count 1, the leader's number, line
        // count 2 and the two lines' numbers. A leader that names a line,
        // or a line count past the row, makes the file corrupt.
        std::string* toli = nullptr;
        for (auto& [name, payload] : image.sections)
            if (name == "TOLI") toli = &payload;
        ASSERT_NE(toli, nullptr);
        const auto word = [&](std::size_t at) {
            std::uint32_t v = 0;
            // Copied byte by byte into a word because the offsets tried below need not be aligned.
            std::memcpy(&v, toli->data() + at, 4);
            return v;
        };
        std::size_t at = std::string::npos;
        // Tries each byte offset that leaves room for five words. A match is 1, a leader number,
        // 2, a larger line number and that number plus one. The upper bound keeps out chance
        // matches on large values, and if several places fit, the last one is used.
        for (std::size_t i = 0; i + 20 <= toli->size(); ++i)
            if (word(i) == 1 && word(i + 8) == 2 && word(i + 4) > 0 && word(i + 12) > word(i + 4) &&
                word(i + 16) == word(i + 12) + 1 && word(i + 16) < 100000)
                at = i;
        ASSERT_NE(at, std::string::npos);
        const std::uint32_t line = word(at + 12), many = 7;
        // Two separate corruptions: the leader's number replaced by the number of its first line,
        // and the line count 2 replaced by 7.
        for (const auto& [offset, value] : {std::pair{at + 4, line}, std::pair{at + 8, many}}) {
            // Each corruption works on its own copy, so the errors do not add up and the good
            // image stays usable for the read below.
            pf::Image bad = image;
            for (auto& [name, payload] : bad.sections)
                if (name == "TOLI") std::memcpy(payload.data() + offset, &value, 4);
            const std::size_t live = host::objects::live_objects().size();
            int refused = 0;
            EXPECT_EQ(pf::apply(bad, "instances.prt", &refused), 0u) << offset - at;
            EXPECT_EQ(refused, PART_ERR_CORRUPT) << offset - at;
            // A refused image must leave no objects behind, even those made before the bad words
            // were reached.
            EXPECT_EQ(host::objects::live_objects().size(), live);
        }
    }
    int code = 0;
    // The original part stays open, so the copy is a second part with objects of its own.
    const unsigned int copy = pf::apply(image, "instances.prt", &code);
    ASSERT_NE(copy, 0u) << code;
    // Two instances and one label: the labelled instance counts twice and the plain one once.
    EXPECT_EQ(host::tolerancing::live_instance_objects(copy), 3);
    int labels = 0, features = 0;
    for (unsigned int t : host::objects::objects_of_part(copy)) {
        if (host::objects::require(t).type != HOST_TYPE_TOL_INSTANCE) continue;
        unsigned int f = 0;
        ASSERT_EQ(run([&] { f = TOL_FEAT_ask_feature_of_instance(t); }), 0);
        // Adds 1 for each instance whose feature is a tolerance feature in the part read back, so
        // the total of 2 covers both instances.
        features += TOL_FEAT_is_tolerance_feature(f);
        const TOL_FEAT_instance_data_t d = data_of(t);
        if (!d.label_present) continue;
        ++labels;
        const P3 p = label_point(d.label);
        // The label is still at the rim point it was created on, x = 60.
        EXPECT_NEAR(p[0], 60, 1e-6);
        EXPECT_EQ(d.placement.origin[1], 40);
    }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(features, 2);
    // The leader read back with its lines, where they were.
    int with_leaders = 0;
    for (unsigned int t : host::objects::objects_of_part(copy)) {
        // Skips the labelled instance, which never got a leader, as well as objects of other
        // types.
        if (host::objects::require(t).type != HOST_TYPE_TOL_INSTANCE || leaders_of(t).empty()) continue;
        ++with_leaders;
        EXPECT_EQ(leaders_of(t).size(), 1u);
        const std::vector<tag> read_lines = tags_of(t).first;
        ASSERT_EQ(read_lines.size(), 2u);
        // The second line is compared with the points given to add_leader, so both the order of
        // the lines and their ends have come through the file.
        EXPECT_EQ(ends_of(read_lines[1]), (std::array<double, 6>{64, 33, 20, 58, 31, 20}));
    }
    EXPECT_EQ(with_leaders, 1);

    // Only the feature of the original part is deleted, so the count is taken there and not in the
    // copy.
    ASSERT_EQ(run([&] { TOL_FEAT_delete_feature(feature_); }), 0);
    EXPECT_EQ(host::tolerancing::live_instance_objects(part_), 0);
}

}  // namespace

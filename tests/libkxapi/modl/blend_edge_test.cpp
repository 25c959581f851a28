// Edge blends: the geometry the kernel builds for them, the registered
// variable-radius and cliff routines, the records to and from the host,
// edits followed by an update, and the refusals and failures that leave
// the model and the undo marks as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/blend/blend.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/platform/support/support.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The volume a constant blend of radius r takes off a straight edge of
// length l between two perpendicular faces.
double removed(double r, double l) { return r * r * l * (1 - kPi / 4); }

// A 100 x 50 x 20 block at the origin, made through the host as a feature.
unsigned int make_block(unsigned int* body) {
    const unsigned int part = host::parts::create("blend.prt");
    host::parts::set_work_part(part);
    const char* formulas[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    EXPECT_EQ(FEAT_create(part, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block), 0);
    *body = FREC_ask_body(block);
    return block;
}

// Radius texts at the start and the end of an edge.
void end_points(edge_blend_point (&points)[2], const char* start, const char* end) {
    std::strcpy(points[0].radius, start);
    points[0].parameter = 0;
    std::strcpy(points[1].radius, end);
    points[1].parameter = 1;
}

class EdgeBlend : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        block_ = make_block(&body_);
    }
    void TearDown() override {
        KX_MODL_unregister_var_blend();
        KX_MODL_unregister_cliff_blend();
        kxtest::fresh_process();
    }

    int entity() const { return host::kernel::entity_of(body_); }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity(), p);
        return p[ZQ_MP_VOLUME];
    }
    int faces() const { return static_cast<int>(host::kernel::faces_of(entity()).size()); }
    std::vector<tag> edges() const {
        std::vector<tag> out;
        for (int e : host::kernel::edges_of(entity())) out.push_back(host::kernel::object_of(e));
        return out;
    }
    // The edge along X through y = 0, z = 0 (100 long).
    tag bottom_front_edge() const {
        for (tag e : edges()) {
            double box[6];
            ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
            if (box[3] - box[0] > 99 && std::abs(box[4]) < 1e-6 && std::abs(box[5]) < 1e-6) return e;
        }
        ADD_FAILURE() << "no edge along X at the origin";
        return NULL_TAG;
    }
    // The edge along X through y, z.
    tag along_x(double y, double z) const {
        for (tag e : edges()) {
            double box[6];
            ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
            if (box[3] - box[0] > 99 && std::abs(box[1] - y) < 1e-6 && std::abs(box[4] - y) < 1e-6 &&
                std::abs(box[2] - z) < 1e-6 && std::abs(box[5] - z) < 1e-6)
                return e;
        }
        ADD_FAILURE() << "no edge along X at y = " << y << ", z = " << z;
        return NULL_TAG;
    }
    static tag_list* list_of(const std::vector<tag>& tags) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        for (tag t : tags) KX_MODL_put_list_item(list, t);
        return list;
    }
    int blend(const char* radius, const std::vector<tag>& tags, tag* feature) const {
        tag_list* list = list_of(tags);
        const int st = KX_MODL_create_blend(radius, list, 0, 0, 0, 0.01, feature);
        KX_MODL_delete_list(&list);
        return st;
    }
    static int features() { return static_cast<int>(host::feature::features_of_part(host::parts::work_part()).size()); }

    unsigned int block_ = 0, body_ = 0;
};

TEST_F(EdgeBlend, ConstantRadiusGeometry) {
    struct Row {
        const char* radius;
        bool all_edges;
        int faces;
        double volume;
    };
    // All twelve edges of the box with radius 2: the rounded box.
    const double r = 2;
    const double rounded =
        100000 - 4 * (100 + 50 + 20 - 6 * r) * r * r * (1 - kPi / 4) - 8 * (r * r * r - kPi * r * r * r / 6);
    EXPECT_NEAR(rounded, 99426.997, 1e-3);
    for (const Row& row : {Row{"5", false, 7, 100000 - removed(5, 100)}, Row{"2", true, 26, rounded},
                           Row{"1+1", false, 7, 100000 - removed(2, 100)}}) {
        SCOPED_TRACE(row.radius);
        SetUp();
        tag feature = NULL_TAG;
        ASSERT_EQ(blend(row.radius, row.all_edges ? edges() : std::vector<tag>{bottom_front_edge()}, &feature), 0);
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_EQ(faces(), row.faces);
        EXPECT_NEAR(volume(), row.volume, 0.01);
        char* text = nullptr;
        ASSERT_EQ(KX_MODL_ask_blend_parms(feature, 0, &text), 0);
        EXPECT_NE(std::strstr(text, row.radius), nullptr) << text;
        KX_free(text);
    }
}

TEST_F(EdgeBlend, SimpleBlendKeepsItsMarkAsTheUndoStep) {
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    tag feature = NULL_TAG;
    ASSERT_EQ(blend("5", {bottom_front_edge()}, &feature), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks + 1);
    ASSERT_EQ(UNDO_JQ_undo_to_last_mark(1, "Create blend (Kestrix Extension)"), 0);
    EXPECT_FALSE(host::objects::is_alive(feature));
    EXPECT_NEAR(volume(), 100000, 1e-6);
}

TEST_F(EdgeBlend, RefusalsLeaveModelAndMarks) {
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const int before = features();
    tag dead = bottom_front_edge();
    tag feature = 77;
    struct Row {
        const char* what;
        int expected;
        std::function<int()> call;
    };
    const std::string long_radius(256, '5');
    edge_blend_data data{};
    std::strcpy(data.default_radius, "5");
    data.number_of_edges = -1;
    edge_blend_data null_edges{};
    null_edges.number_of_edges = 1;
    const edge_blend_data empty{};
    edge_blend_edge pointless{};
    pointless.edge = dead;
    pointless.number_of_points = 2;
    edge_blend_data null_points{};
    null_points.number_of_edges = 1;
    null_points.edges = &pointless;
    const Row rows[] = {
        {"empty list", 875022, [&] { return blend("5", {}, &feature); }},
        {"only dead tags", 875022, [&] { return blend("5", {block_ + 100000}, &feature); }},
        {"long radius", 1105004, [&] { return blend(long_radius.c_str(), {dead}, &feature); }},
        {"radius too big for the block", 670405, [&] { return blend("30", {dead}, &feature); }},
        {"null record", 875360, [&] { return KX_MODL_create_edge_blend(nullptr, &feature); }},
        {"negative count", 875360, [&] { return KX_MODL_create_edge_blend(&data, &feature); }},
        {"null edges", 875360, [&] { return KX_MODL_create_edge_blend(&null_edges, &feature); }},
        {"null points", 875360, [&] { return KX_MODL_create_edge_blend(&null_points, &feature); }},
        {"edit with a null record", 875360, [&] { return KX_MODL_edit_edge_blend(block_, nullptr); }},
        {"ask into a null record", 875360, [&] { return KX_MODL_ask_edge_blend(block_, nullptr); }},
        {"edit of no feature", 875027, [&] { return KX_MODL_edit_edge_blend(body_, &empty); }},
        {"edit of a block", 875033, [&] { return KX_MODL_edit_edge_blend(block_, &empty); }},
        {"ask of no feature", 875027, [&] { return KX_MODL_ask_edge_blend(body_, &data); }},
        {"ask of a block", 875033, [&] { return KX_MODL_ask_edge_blend(block_, &data); }},
        {"parameters of a block", 875004,
         [&] {
             char* text = nullptr;
             return KX_MODL_ask_blend_parms(block_, 0, &text);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        feature = 77;
        EXPECT_EQ(row.call(), row.expected);
        EXPECT_EQ(features(), before);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
    // A host refusal of the record's blend is 875361.
    edge_blend_edge e{};
    e.edge = dead;
    edge_blend_data big{};
    std::strcpy(big.default_radius, "30");
    big.number_of_edges = 1;
    big.edges = &e;
    EXPECT_EQ(KX_MODL_create_edge_blend(&big, &feature), 875361);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), before);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

TEST_F(EdgeBlend, EditRadiusAndUpdate) {
    const tag edge = bottom_front_edge();
    tag feature = NULL_TAG;
    ASSERT_EQ(blend("5", {edge}, &feature), 0);
    edge_blend_data data{};
    ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &data), 0);
    ASSERT_EQ(data.number_of_edges, 1);
    EXPECT_EQ(data.edges[0].edge, edge);
    EXPECT_STREQ(data.default_radius, "5");
    std::strcpy(data.default_radius, "3");
    ASSERT_EQ(KX_MODL_edit_edge_blend(feature, &data), 0);
    KX_free(data.edges);
    EXPECT_NEAR(volume(), 100000 - removed(5, 100), 0.01) << "the body changes at the update";
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - removed(3, 100), 0.01);
    char* text = nullptr;
    ASSERT_EQ(KX_MODL_ask_blend_parms(feature, 0, &text), 0);
    EXPECT_NE(std::strstr(text, "=3"), nullptr) << text;
    KX_free(text);
}

// The record as given comes back: limits above 0 as given, others "-1.0";
// cliff edges with blend type 1; points with their parameters and texts.
// The cliff edge is one the blend can roll over: the back top edge, 20 up
// the back face from the second edge, blended with radius 25.
TEST_F(EdgeBlend, RecordRoundTrip) {
    struct Row {
        logical active;
        const char* limit;
        const char* expected;
    };
    for (const Row& row : {Row{1, "2.5", "2.5"}, Row{1, "0", "-1.0"}, Row{1, "abc", "-1.0"}, Row{0, "2.5", "-1.0"}}) {
        SCOPED_TRACE(std::string(row.limit) + (row.active ? " active" : " inactive"));
        SetUp();
        const tag e0 = bottom_front_edge();
        const tag cliff = along_x(50, 20);
        edge_blend_point points[2] = {};
        end_points(points, "2", "4");
        edge_blend_point cliff_radius[1] = {};
        std::strcpy(cliff_radius[0].radius, "25");
        edge_blend_edge entries[2] = {};
        edge_blend_edge& entry = entries[0];
        entry.edge = e0;
        entry.number_of_points = 2;
        entry.points = points;
        std::strcpy(entry.limit_1, row.limit);
        std::strcpy(entry.limit_2, row.limit);
        entries[1] = entry;
        entries[1].edge = along_x(50, 0);
        entries[1].cliff_edge = cliff;
        entries[1].number_of_points = 1;
        entries[1].points = cliff_radius;
        edge_blend_data in{};
        in.blend_type = 1;
        in.flag = 1;
        in.limits_active = row.active;
        in.tolerance = 0.02;
        std::strcpy(in.default_radius, "3");
        in.options[1] = 1;
        in.number_of_edges = 2;
        in.edges = entries;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&in, &feature), 0);
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        EXPECT_EQ(out.blend_type, 1);
        EXPECT_EQ(out.flag, 1);
        EXPECT_EQ(out.limits_active, row.active);
        EXPECT_DOUBLE_EQ(out.tolerance, 0.02);
        EXPECT_STREQ(out.default_radius, "3");
        EXPECT_EQ(out.options[0], 0);
        EXPECT_EQ(out.options[1], 1);
        ASSERT_EQ(out.number_of_edges, 2);
        EXPECT_EQ(out.edges[0].edge, e0);
        EXPECT_EQ(out.edges[0].cliff_edge, NULL_TAG);
        EXPECT_EQ(out.edges[1].cliff_edge, cliff);
        EXPECT_STREQ(out.edges[0].limit_1, row.expected);
        EXPECT_STREQ(out.edges[0].limit_2, row.expected);
        ASSERT_EQ(out.edges[0].number_of_points, 2);
        EXPECT_STREQ(out.edges[0].points[1].radius, "4");
        EXPECT_DOUBLE_EQ(out.edges[0].points[1].parameter, 1);
        KX_free(out.edges[0].points);
        KX_free(out.edges[1].points);
        KX_free(out.edges);
    }
}

// A radius through 2 and 4 along the 100 mm edge: the volume taken off
// lies near (1 - pi/4) times the integral of r^2 for a straight law.
TEST_F(EdgeBlend, VariableRadiusFromPoints) {
    edge_blend_point points[2] = {};
    end_points(points, "2", "1+3");
    edge_blend_edge entry{};
    entry.edge = bottom_front_edge();
    entry.number_of_points = 2;
    entry.points = points;
    edge_blend_data in{};
    std::strcpy(in.default_radius, "5");
    in.number_of_edges = 1;
    in.edges = &entry;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_edge_blend(&in, &feature), 0);
    const double straight = (1 - kPi / 4) * 100 * (4 + 8 + 16) / 3.0;
    EXPECT_EQ(faces(), 7);
    EXPECT_NEAR(100000 - volume(), straight, 0.05 * straight);
    EXPECT_GT(100000 - volume(), removed(2, 100));
    EXPECT_LT(100000 - volume(), removed(4, 100));

    // The point radii follow an edit at the update.
    edge_blend_data data{};
    ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &data), 0);
    std::strcpy(data.edges[0].points[1].radius, "2");
    ASSERT_EQ(KX_MODL_edit_edge_blend(feature, &data), 0);
    KX_free(data.edges[0].points);
    KX_free(data.edges);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(100000 - volume(), removed(2, 100), 0.01);
}

// ---- limits, cliff edges and the tolerance ---------------------------------------

// A 40 x 30 x 20 block: its bottom front edge (along X at y = 0, z = 0),
// the front top edge above it and the volume a blend takes off.
class BoundedBlend : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        const unsigned int part = host::parts::create("bounded.prt");
        host::parts::set_work_part(part);
        const char* formulas[3] = {"40", "30", "20"};
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block_), 0);
        body_ = FREC_ask_body(block_);
        edge_ = along_x(0, 0);
        front_top_ = along_x(0, 20);
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag along_x(double y, double z) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (box[3] - box[0] > 39 && std::abs(box[1] - y) < 1e-6 && std::abs(box[2] - z) < 1e-6 &&
                std::abs(box[4] - y) < 1e-6 && std::abs(box[5] - z) < 1e-6)
                return host::kernel::object_of(e);
        }
        ADD_FAILURE() << "no edge along X at y = " << y << ", z = " << z;
        return NULL_TAG;
    }
    double removed() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return 40 * 30 * 20 - p[ZQ_MP_VOLUME];
    }
    static int features() { return static_cast<int>(host::feature::features_of_part(host::parts::work_part()).size()); }

    // A record of one edge with the radius, limits and cliff edge given.
    struct Record {
        edge_blend_edge entry{};
        edge_blend_data data{};
        Record(tag edge, const char* radius, const char* limit_1, const char* limit_2, tag cliff = NULL_TAG) {
            entry.edge = edge;
            entry.cliff_edge = cliff;
            std::strcpy(entry.limit_1, limit_1);
            std::strcpy(entry.limit_2, limit_2);
            data.blend_type = cliff != NULL_TAG ? 1 : 0;
            data.limits_active = 1;
            data.tolerance = 0.001;
            std::strcpy(data.default_radius, radius);
            data.number_of_edges = 1;
            data.edges = &entry;
        }
    };

    unsigned int block_ = 0, body_ = 0;
    tag edge_ = NULL_TAG, front_top_ = NULL_TAG;
};

// The cross-section a cliff-edge blend of radius r takes off a right-angled
// edge whose cliff edge lies w up the other face: the corner outside the
// arc tangent to the first face through the cliff edge.
double cliff_area(double r, double w) {
    const double s = std::sqrt(w * (2 * r - w));
    return s * (r + w) / 2 - r * r * std::acos((r - w) / r) / 2;
}

// Limits stop the blend on planes normal to the edge: limit 1 is the
// distance from the edge's start where it begins, limit 2 the distance
// from its end where it stops. A blend of r = 3.5 stopped by the plane at
// x = 12 takes (1 - pi/4) r^2 12 off.
TEST_F(BoundedBlend, LimitsStopTheBlend) {
    struct Row {
        const char *limit_1, *limit_2;
        logical active;
        double span;
    };
    // The edge runs one way or the other along X: limits that leave 12 of
    // it either way.
    // Half a unit short of the limits refused (limit 2 at the edge's length
    // of 40, limits that together take all of it) leaves 0.5.
    for (const Row& row : {Row{"-1.0", "28", 1, 12}, Row{"28", "-1.0", 1, 12}, Row{"5", "23", 1, 12},
                           Row{"2.5", "2.5", 1, 35}, Row{"10", "13", 0, 40}, Row{"-1.0", "39.5", 1, 0.5},
                           Row{"25", "14.5", 1, 0.5}}) {
        SCOPED_TRACE(std::string(row.limit_1) + " " + row.limit_2);
        SetUp();
        Record rec(edge_, "3.5", row.limit_1, row.limit_2);
        rec.data.limits_active = row.active;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), 0);
        EXPECT_NEAR(removed(), (1 - kPi / 4) * 3.5 * 3.5 * row.span, 1e-6 * removed() + 1e-9);
        EXPECT_EQ(features(), 2);
    }
}

// The limits follow an edit at the update: 12 long, then 20.
TEST_F(BoundedBlend, EditedLimitsAtTheUpdate) {
    Record rec(edge_, "3.5", "-1.0", "28");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), 0);
    edge_blend_data data{};
    ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &data), 0);
    ASSERT_EQ(data.number_of_edges, 1);
    EXPECT_STREQ(data.edges[0].limit_2, "28");
    std::strcpy(data.edges[0].limit_2, "20");
    ASSERT_EQ(KX_MODL_edit_edge_blend(feature, &data), 0);
    KX_free(data.edges);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(removed(), (1 - kPi / 4) * 3.5 * 3.5 * 20, 1e-5);
}

// A radius from 2.5 at the edge's start to 4.5 at its end: the volume
// taken off is (1 - pi/4) times the integral of r^2 along the edge, and
// limited to the middle 20 of the edge that of its middle part.
TEST_F(BoundedBlend, VariableRadiusTakesTheLawsIntegral) {
    // r(s) = 2.5 + 2 s / 40: the integral of r^2 from a to b.
    const auto integral = [](double a, double b) {
        const auto f = [](double s) { return std::pow(2.5 + s / 20, 3) * 20 / 3; };
        return f(b) - f(a);
    };
    struct Row {
        const char *limit_1, *limit_2;
        double a, b;  // the span along the edge from its start
    };
    for (const Row& row : {Row{"-1.0", "-1.0", 0, 40}, Row{"10", "10", 10, 30}}) {
        SCOPED_TRACE(row.limit_1);
        SetUp();
        Record rec(edge_, "5", row.limit_1, row.limit_2);
        edge_blend_point points[2] = {};
        end_points(points, "2.5", "4.5");
        rec.entry.number_of_points = 2;
        rec.entry.points = points;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), 0);
        const double expected = (1 - kPi / 4) * integral(row.a, row.b);
        EXPECT_NEAR(removed(), expected, 0.01 * expected);
    }
}

// The tolerance is the fit of the blend surfaces the kernel approximates:
// a blend of radius 2 where a cylinder of diameter 14 meets one of 24 at
// right angles. The fit to 1e-4 is the kernel's own; the fit to 0.2 is
// another surface, within 0.2 over the blend's band of it.
TEST(EdgeBlendTolerance, IsTheFitOfTheBlendSurface) {
    std::vector<double> added;
    for (double tolerance : {0.0, 1e-4, 0.2}) {
        SCOPED_TRACE(tolerance);
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        const unsigned int part = host::parts::create("tolerance.prt");
        host::parts::set_work_part(part);
        const char* upright[2] = {"24", "60"};
        const double at_z[6] = {0, 0, -30, 0, 0, 1};
        unsigned int first = 0, second = 0;
        ASSERT_EQ(FEAT_create(part, "CYLINDER", 2, upright, 6, at_z, 0, nullptr, 0, FEAT_SIGN_NEW, &first), 0);
        const unsigned int body = FREC_ask_body(first);
        const char* across[2] = {"14", "30"};
        const double at_x[6] = {0, 0, 0, 1, 0, 0};
        ASSERT_EQ(FEAT_create(part, "CYLINDER", 2, across, 6, at_x, 0, nullptr, body, FEAT_SIGN_UNITE, &second), 0);
        const int entity = host::kernel::entity_of(body);
        // The edges where the cylinders meet (the curve may come in pieces).
        std::vector<edge_blend_edge> entries;
        for (int e : host::kernel::edges_of(entity)) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (box[0] > 9 && box[3] < 12.5 && box[2] > -7.5 && box[5] < 7.5) {
                edge_blend_edge entry{};
                entry.edge = host::kernel::object_of(e);
                std::strcpy(entry.limit_1, "-1.0");
                std::strcpy(entry.limit_2, "-1.0");
                entries.push_back(entry);
            }
        }
        ASSERT_FALSE(entries.empty());
        double before[ZQ_MP_COUNT] = {}, after[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity, before);
        edge_blend_data data{};
        data.tolerance = tolerance;
        std::strcpy(data.default_radius, "2");
        data.number_of_edges = static_cast<int>(entries.size());
        data.edges = entries.data();
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&data, &feature), 0);
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), after);
        added.push_back(after[ZQ_MP_VOLUME] - before[ZQ_MP_VOLUME]);
        kxtest::fresh_process();
    }
    std::printf("volume the blend adds: kernel's fit %.9f, fit 1e-4 %.9f, fit 0.2 %.9f\n", added[0], added[1],
                added[2]);
    EXPECT_GT(added[0], 0);
    EXPECT_NEAR(added[1], added[0], 1e-6);
    EXPECT_GT(std::abs(added[2] - added[0]), 1e-4) << "a coarser fit is another surface";
    // The band is about 2 wide around a curve some 2 pi 10 long.
    EXPECT_NEAR(added[2], added[0], 0.2 * 2 * 2 * kPi * 10);
}

// A cliff edge: the blend is tangent to the bottom face and meets the
// front face along its top edge, 20 up: radius 25 takes cliff_area(25, 20)
// off each unit of the edge (the front face goes), within limits too.
TEST_F(BoundedBlend, CliffEdgeBlendRollsOverTheCliffEdge) {
    EXPECT_NEAR(cliff_area(25, 25), 25 * 25 * (1 - kPi / 4), 1e-9) << "at w = r the blend is a plain round";
    struct Row {
        const char *limit_1, *limit_2;
        double span;
        const char* radius;
        double r;
    };
    // The cliff edge 20 up is within reach of a radius of 20 (a plain
    // round) and of 20.5; 19.5 is refused.
    for (const Row& row : {Row{"-1.0", "-1.0", 40, "25", 25}, Row{"-1.0", "28", 12, "25", 25},
                           Row{"-1.0", "-1.0", 40, "20", 20}, Row{"-1.0", "-1.0", 40, "20.5", 20.5}}) {
        SCOPED_TRACE(std::string(row.limit_2) + " " + row.radius);
        SetUp();
        Record rec(edge_, row.radius, row.limit_1, row.limit_2, front_top_);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), 0);
        EXPECT_NEAR(removed(), cliff_area(row.r, 20) * row.span, 1e-6 * removed());
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        ASSERT_EQ(out.number_of_edges, 1);
        EXPECT_EQ(out.edges[0].cliff_edge, front_top_);
        KX_free(out.edges);
    }
}

// The cross-section a cliff-edge blend of radius r takes off an edge whose
// faces meet at the angle a inside the body, the cliff edge w along the
// cliff face: the arc touches the other face at s from the edge, its
// centre r above it, and passes through the cliff edge, h above that
// face. Taken off: the triangle of the edge, the touching point and the
// cliff edge, less the segment between that chord and the arc.
double oblique_cliff_area(double r, double w, double a) {
    const double h = w * std::sin(a);
    const double s = w * std::cos(a) + std::sqrt(2 * r * h - h * h);
    const double theta = std::acos((r - h) / r);
    return s * h / 2 - r * r * (theta - std::sin(theta)) / 2;
}

// An oblique edge: a chamfer 5 down the front face and 10 into the top
// meets the front face at 180 - atan(10 / 5), some 116.6 degrees. A blend
// of its lower edge with the chamfer's upper edge (11.18 along it) as the
// cliff edge touches the front face and rolls over the cliff edge. The
// cliff edge is in reach while w <= r / tan(a / 2), from r = 18.09 on;
// up to r = 25 the arc touches the front face above its bottom edge.
TEST_F(BoundedBlend, CliffEdgeBlendOnAnObliqueEdge) {
    EXPECT_NEAR(oblique_cliff_area(25, 20, kPi / 2), cliff_area(25, 20), 1e-9);
    const double a = kPi - std::atan2(10, 5), w = std::hypot(10, 5);
    const double reach = w * std::tan(a / 2);
    ASSERT_NEAR(reach, 18.090169943749474, 1e-12);
    // At the reach the blend is the plain round of the two faces.
    EXPECT_NEAR(oblique_cliff_area(reach, w, a), reach * reach * (1 / std::tan(a / 2) - (kPi - a) / 2), 1e-9);
    struct Row {
        const char *radius, *limit_2;
        double r, span;
        int code;
    };
    for (const Row& row : {Row{"20", "-1.0", 20, 40, 0}, Row{"18.2", "-1.0", 18.2, 40, 0},
                           Row{"22", "28", 22, 12, 0}, Row{"18", "-1.0", 18, 0, 875361}}) {
        SCOPED_TRACE(row.radius);
        SetUp();
        tag_list* list = nullptr;
        ASSERT_EQ(KX_MODL_create_list(&list), 0);
        ASSERT_EQ(KX_MODL_put_list_item(list, front_top_), 0);
        tag chamfer = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_chamfer(2, "5", "10", nullptr, list, &chamfer), 0);
        KX_MODL_delete_list(&list);
        const double chamfered = removed();
        ASSERT_NEAR(chamfered, 5 * 10 / 2.0 * 40, 1e-6);
        Record rec(along_x(0, 15), row.radius, "-1.0", row.limit_2, along_x(10, 20));
        tag feature = 77;
        ASSERT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), row.code);
        if (row.code != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_NEAR(removed(), chamfered, 1e-6);
            continue;
        }
        const double expected = oblique_cliff_area(row.r, w, a) * row.span;
        EXPECT_NEAR(removed() - chamfered, expected, 1e-6 * expected);
    }
}

// Values out of range: the record's blend is refused with 875361, the
// simple blend with the host's code, and the model stays as it was.
TEST_F(BoundedBlend, OutOfRangeValuesAreRefused) {
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    struct Row {
        const char* what;
        const char *radius, *limit_1, *limit_2;
        bool cliff;
        double tolerance;
        int points;
    };
    const Row rows[] = {
        {"limit 1 beyond the edge", "3.5", "45", "-1.0", false, 0.001, 0},
        {"limit 2 at the edge's length", "3.5", "-1.0", "40", false, 0.001, 0},
        {"limits that leave nothing", "3.5", "25", "15", false, 0.001, 0},
        {"negative tolerance", "3.5", "-1.0", "-1.0", false, -0.001, 0},
        {"tolerance not a number", "3.5", "-1.0", "-1.0", false, std::nan(""), 0},
        {"tolerance as large as the radius", "3.5", "-1.0", "-1.0", false, 3.5, 0},
        {"cliff edge beyond the radius' reach", "5", "-1.0", "-1.0", true, 0.001, 0},
        {"cliff edge just beyond the radius' reach", "19.5", "-1.0", "-1.0", true, 0.001, 0},
        {"cliff edge with a varying radius", "25", "-1.0", "-1.0", true, 0.001, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Record rec(edge_, row.radius, row.limit_1, row.limit_2, row.cliff ? front_top_ : NULL_TAG);
        rec.data.tolerance = row.tolerance;
        edge_blend_point points[2] = {};
        end_points(points, "22", "24");
        rec.entry.number_of_points = row.points;
        rec.entry.points = row.points ? points : nullptr;
        tag feature = 77;
        EXPECT_EQ(KX_MODL_create_edge_blend(&rec.data, &feature), 875361);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), 1);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
        EXPECT_NEAR(removed(), 0, 1e-6);
    }
    // A cliff edge that bounds neither face of the edge: the bottom back edge.
    Record far(edge_, "25", "-1.0", "-1.0", along_x(30, 0));
    tag feature = 77;
    EXPECT_EQ(KX_MODL_create_edge_blend(&far.data, &feature), 875361);
    EXPECT_NEAR(removed(), 0, 1e-6);
    // The simple blend passes the host's code on.
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, edge_);
    EXPECT_EQ(KX_MODL_create_blend("3.5", list, 0, 0, 0, -1, &feature), 670403);
    KX_MODL_delete_list(&list);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), 1);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    EXPECT_NEAR(removed(), 0, 1e-6);
}

// ---- the type word, the chain flag and the overflow options ------------------

// A record of the edges with the flag and options given (rolling ball, no
// limits, the kernel's own tolerance).
struct Switched {
    std::vector<edge_blend_edge> entries;
    edge_blend_data data{};
    Switched(const std::vector<tag>& edges, const char* radius, unsigned char flag, unsigned char smooth) {
        for (tag e : edges) {
            edge_blend_edge entry{};
            entry.edge = e;
            std::strcpy(entry.limit_1, "-1.0");
            std::strcpy(entry.limit_2, "-1.0");
            entries.push_back(entry);
        }
        data.flag = flag;
        data.options[0] = smooth;
        data.options[1] = data.options[2] = 1;
        std::strcpy(data.default_radius, radius);
        data.number_of_edges = static_cast<int>(entries.size());
        data.edges = entries.data();
    }
};

// The spandrel a blend of radius r takes off a right-angled edge, its
// centroid r (10 - 3 pi) / (3 (4 - pi)) from either face.
double spandrel_centroid(double r) { return r * (10 - 3 * kPi) / (3 * (4 - kPi)); }

// The block's front left vertical edge rounded with R = 5: the top front
// edge, the arc over the round and the top left edge make one tangent
// chain. Blending the top front edge alone with the chain followed blends
// all three: (1 - pi/4) r^2 along the straight 95 and 45, and the spandrel
// turned a quarter about the round's axis at R less its centroid (Pappus).
// Not following the chain, the edge alone is refused and the model stays;
// given the whole chain the same body is made.
TEST_F(EdgeBlend, ChainFlagFollowsOrRefusesTheTangentChain) {
    tag round = NULL_TAG;
    tag vertical = NULL_TAG;
    for (tag e : edges()) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
        if (box[5] - box[2] > 19 && std::abs(box[0]) < 1e-6 && std::abs(box[1]) < 1e-6) vertical = e;
    }
    ASSERT_NE(vertical, NULL_TAG);
    ASSERT_EQ(blend("5", {vertical}, &round), 0);
    const double rounded = 100000 - removed(5, 20);
    ASSERT_NEAR(volume(), rounded, 1e-6 * rounded);
    // The chain's edges on the top face z = 20.
    tag front = NULL_TAG, left = NULL_TAG, arc = NULL_TAG;
    for (tag e : edges()) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
        if (std::abs(box[2] - 20) > 1e-6 || std::abs(box[5] - 20) > 1e-6) continue;
        if (std::abs(box[1]) < 1e-6 && std::abs(box[4]) < 1e-6 && box[3] - box[0] > 94) front = e;
        if (std::abs(box[0]) < 1e-6 && std::abs(box[3]) < 1e-6 && box[4] - box[1] > 44) left = e;
        if (box[3] - box[0] > 4.9 && box[3] - box[0] < 5.1 && box[4] - box[1] > 4.9 && box[4] - box[1] < 5.1) arc = e;
    }
    ASSERT_NE(front, NULL_TAG);
    ASSERT_NE(left, NULL_TAG);
    ASSERT_NE(arc, NULL_TAG);
    const double r = 1.5, a = removed(r, 1);
    const double chain = rounded - a * (95 + 45) - a * kPi / 2 * (5 - spandrel_centroid(r));
    const int n_features = features();
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    {
        Switched alone({front}, "1.5", 0, 1);
        tag feature = 77;
        EXPECT_EQ(KX_MODL_create_edge_blend(&alone.data, &feature), 875361);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), n_features);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
        EXPECT_NEAR(volume(), rounded, 1e-9 * rounded);
    }
    {
        Switched followed({front}, "1.5", 1, 1);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_edge_blend(&followed.data, &feature), 0);
        EXPECT_NEAR(volume(), chain, 2e-3);
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        EXPECT_EQ(out.flag, 1);
        KX_free(out.edges);
        // Turned to the edge alone, the blend is refused at the update,
        // and the body keeps the chain's blend.
        followed.data.flag = 0;
        ASSERT_EQ(KX_MODL_edit_edge_blend(feature, &followed.data), 0);
        EXPECT_NE(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), chain, 2e-3);
    }
}

TEST_F(EdgeBlend, WholeChainGivenWithoutFollowing) {
    tag vertical = NULL_TAG, round = NULL_TAG;
    for (tag e : edges()) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
        if (box[5] - box[2] > 19 && std::abs(box[0]) < 1e-6 && std::abs(box[1]) < 1e-6) vertical = e;
    }
    ASSERT_EQ(blend("5", {vertical}, &round), 0);
    std::vector<tag> chain;
    for (tag e : edges()) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(e), box);
        if (std::abs(box[2] - 20) > 1e-6 || std::abs(box[5] - 20) > 1e-6) continue;
        const bool front = std::abs(box[1]) < 1e-6 && std::abs(box[4]) < 1e-6 && box[3] - box[0] > 94;
        const bool left = std::abs(box[0]) < 1e-6 && std::abs(box[3]) < 1e-6 && box[4] - box[1] > 44;
        const bool arc = std::abs(box[3] - box[0] - 5) < 0.1 && std::abs(box[4] - box[1] - 5) < 0.1;
        if (front || left || arc) chain.push_back(e);
    }
    ASSERT_EQ(chain.size(), 3u);
    const double rounded = 100000 - removed(5, 20), r = 1.5, a = removed(r, 1);
    Switched whole(chain, "1.5", 0, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_edge_blend(&whole.data, &feature), 0);
    EXPECT_NEAR(volume(), rounded - a * (95 + 45) - a * kPi / 2 * (5 - spandrel_centroid(r)), 2e-3);
}

// The block's top front edge rounded with R = 5 leaves the front face 15
// high, continued smoothly by the round. A blend along the bottom front
// edge reaches its radius up the front: up to 15 it stays on its faces,
// whatever the overflow options say ((1 - pi/4) r^2 100 off at 14.99, the
// limit); from 15 on it would run onto the round, which the kernel does
// not do: refused with the options allowing it or not, the model as it was.
TEST_F(EdgeBlend, OverflowOptions) {
    const double rounded = 100000 - removed(5, 100);
    for (unsigned char smooth : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(smooth));
        for (const char* radius : {"15", "15.01", "14.99"}) {
            SCOPED_TRACE(radius);
            SetUp();
            tag round = NULL_TAG;
            ASSERT_EQ(blend("5", {along_x(0, 20)}, &round), 0);
            const int n_features = features();
            const int marks = UNDO_JQ_ask_number_of_marks(1);
            Switched rec({bottom_front_edge()}, radius, 0, smooth);
            rec.data.options[1] = rec.data.options[2] = smooth;
            tag feature = 77;
            const int st = KX_MODL_create_edge_blend(&rec.data, &feature);
            if (std::string(radius) == "14.99") {
                ASSERT_EQ(st, 0);
                EXPECT_NEAR(volume(), rounded - removed(14.99, 100), 1e-6 * rounded);
                edge_blend_data out{};
                ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
                EXPECT_EQ(out.options[0], smooth);
                EXPECT_EQ(out.options[2], smooth);
                KX_free(out.edges);
            } else {
                EXPECT_EQ(st, 875361);
                EXPECT_EQ(feature, NULL_TAG);
                EXPECT_EQ(features(), n_features);
                EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
                EXPECT_NEAR(volume(), rounded, 1e-9 * rounded);
            }
        }
    }
}

// The type word, flag and options are switches: any other value is refused
// by the creation and by the edit, the model and the feature as they were.
TEST_F(EdgeBlend, SwitchesOutOfRangeAreRefused) {
    const tag edge = bottom_front_edge();
    Switched good({edge}, "2.5", 1, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_edge_blend(&good.data, &feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double made = volume();
    const int n_features = features();
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const struct {
        const char* what;
        void (*spoil)(edge_blend_data&);
    } rows[] = {
        {"type 2", [](edge_blend_data& d) { d.blend_type = 2; }},
        {"type -1", [](edge_blend_data& d) { d.blend_type = -1; }},
        {"flag 2", [](edge_blend_data& d) { d.flag = 2; }},
        {"smooth option 2", [](edge_blend_data& d) { d.options[0] = 2; }},
        {"cliff option 255", [](edge_blend_data& d) { d.options[1] = 255; }},
        {"notch option 3", [](edge_blend_data& d) { d.options[2] = 3; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Switched bad({along_x(50, 20)}, "2.5", 1, 1);
        row.spoil(bad.data);
        tag made_now = 77;
        EXPECT_EQ(KX_MODL_create_edge_blend(&bad.data, &made_now), 875361);
        EXPECT_EQ(made_now, NULL_TAG);
        Switched edit({edge}, "3.5", 1, 1);
        row.spoil(edit.data);
        EXPECT_EQ(KX_MODL_edit_edge_blend(feature, &edit.data), 875361);
        EXPECT_EQ(features(), n_features);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
        EXPECT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), made, 1e-9 * made);
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        EXPECT_STREQ(out.default_radius, "2.5");
        EXPECT_EQ(out.blend_type, 0);
        EXPECT_EQ(out.flag, 1);
        EXPECT_EQ(out.options[0], 1);
        KX_free(out.edges);
    }
}

// An edit names the blend's own edges: another edge in their place, or one
// more, is refused with 875361 and nothing of the edit is taken (its new
// radius neither), so the record and the body stay the blend's; its own
// edge with the new radius is taken.
TEST_F(EdgeBlend, EditOfOtherEdgesIsRefused) {
    const tag edge = bottom_front_edge();
    Switched good({edge}, "2.5", 1, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_edge_blend(&good.data, &feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double made = volume();
    EXPECT_NEAR(made, 100000 - removed(2.5, 100), 0.01);
    const int n_features = features();
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const tag other = along_x(50, 20);
    struct Row {
        const char* what;
        std::vector<tag> edges;
    };
    for (const Row& row : {Row{"another edge", {other}}, Row{"its edge and another", {edge, other}},
                           Row{"another edge before its own", {other, edge}}}) {
        SCOPED_TRACE(row.what);
        Switched edit(row.edges, "3.5", 1, 1);
        EXPECT_EQ(KX_MODL_edit_edge_blend(feature, &edit.data), 875361);
        EXPECT_EQ(features(), n_features);
        EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
        EXPECT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), made, 1e-9 * made);
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        EXPECT_STREQ(out.default_radius, "2.5");
        ASSERT_EQ(out.number_of_edges, 1);
        EXPECT_EQ(out.edges[0].edge, edge);
        KX_free(out.edges);
    }
    Switched own({edge}, "3.5", 1, 1);
    ASSERT_EQ(KX_MODL_edit_edge_blend(feature, &own.data), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - removed(3.5, 100), 0.01);
}

// ---- the registered routines ------------------------------------------------

struct Seen {
    int calls = 0, cliff_calls = 0;
    tag edge = NULL_TAG;
    int options[3] = {};
    double tolerance = 0;
    int status = 0;
    bool raise = false;
    tag cliff = NULL_TAG;
    int count = -1;  // the count reported instead of the points written (-1: none)
    int env = -1;    // the run-time environment the routine ran in
    std::vector<std::pair<std::array<double, 3>, std::string>> points;
};
Seen g_seen;

int var_routine(tag edge, double points[][3], char radii[][KX_MODL_BLEND_TEXT_CHARS], int o1, int o2, int o3,
                double tolerance, int* count) {
    ++g_seen.calls;
    g_seen.env = RTENV_ask_env();
    g_seen.edge = edge;
    g_seen.options[0] = o1;
    g_seen.options[1] = o2;
    g_seen.options[2] = o3;
    g_seen.tolerance = tolerance;
    *count = 0;
    for (const auto& [p, r] : g_seen.points) {
        std::memcpy(points[*count], p.data(), sizeof(double) * 3);
        std::memcpy(radii[*count], r.c_str(), std::min<std::size_t>(r.size() + 1, KX_MODL_BLEND_TEXT_CHARS));
        ++*count;
    }
    if (g_seen.count != -1) *count = g_seen.count;
    if (g_seen.raise) ERROR_raise("user", 1, 670099, "the routine fails");
    return g_seen.status;
}

int cliff_routine(tag, tag* cliff) {
    ++g_seen.cliff_calls;
    *cliff = g_seen.cliff;
    return 0;
}

TEST_F(EdgeBlend, VariableRadiusRoutineGivesEndRadii) {
    g_seen = Seen{};
    const tag edge = bottom_front_edge();
    g_seen.points = {{{0, 0, 0}, "2"}, {{100, 0.5, 0}, "4"}};
    ASSERT_EQ(KX_MODL_register_var_blend(var_routine), 0);
    ASSERT_EQ(KX_MODL_register_cliff_blend(cliff_routine), 0);
    tag_list* list = list_of({edge});
    tag feature = NULL_TAG;
    const int env_before = RTENV_ask_env();
    ASSERT_EQ(KX_MODL_create_blend("5", list, 0, 3, 0, 0.125, &feature), 0);
    KX_MODL_delete_list(&list);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.env, RTENV_KIND_USER_PROGRAM);
    EXPECT_EQ(RTENV_ask_env(), env_before) << "the environment is restored";
    EXPECT_EQ(g_seen.edge, edge);
    EXPECT_EQ(g_seen.options[1], 3);
    EXPECT_DOUBLE_EQ(g_seen.tolerance, 0.125);
    EXPECT_EQ(g_seen.cliff_calls, 0) << "no cliff routine for an edge with points";
    edge_blend_data out{};
    ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
    EXPECT_EQ(out.options[0], 1);
    EXPECT_EQ(out.options[1], 0);
    ASSERT_EQ(out.number_of_edges, 1);
    ASSERT_EQ(out.edges[0].number_of_points, 2);
    // The edge runs from x = 0 or x = 100: its ends are parameters 0 and 1.
    const double t0 = out.edges[0].points[0].parameter, t1 = out.edges[0].points[1].parameter;
    EXPECT_NEAR(std::min(t0, t1), 0, 1e-9);
    EXPECT_NEAR(std::max(t0, t1), 1, 1e-9);
    EXPECT_STREQ(out.edges[0].points[0].radius, "2");
    EXPECT_STREQ(out.edges[0].points[1].radius, "4");
    KX_free(out.edges[0].points);
    KX_free(out.edges);
    EXPECT_GT(100000 - volume(), removed(2, 100));
    EXPECT_LT(100000 - volume(), removed(4, 100));
}

TEST_F(EdgeBlend, RoutineOutcomes) {
    struct Row {
        const char* what;
        int status;
        bool raise;
        int points;  // written before the status or error
        int count_override;
        bool dead_cliff;
        int expected;
        int log_lines;
    };
    const Row rows[] = {
        {"status 7 passed on", 7, false, 0, -1, false, 7, 0},
        {"error inside: noted once, counts as 0 with no points", 0, true, 0, -1, false, 0, 1},
        {"error inside after writing points: they count", 0, true, 2, -1, false, 0, 1},
        {"count above 100", 0, false, 0, 101, false, 875022, 0},
        {"negative count", 0, false, 0, -2, false, 875022, 0},
        {"cliff routine returns a dead edge", 0, false, 0, -1, true, 875022, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        g_seen = Seen{};
        g_seen.status = row.status;
        g_seen.raise = row.raise;
        for (int i = 0; i < row.points; ++i) g_seen.points.push_back({{i * 100.0, 0, 0}, "3"});
        g_seen.count = row.count_override;
        KX_MODL_register_var_blend(var_routine);
        if (row.dead_cliff) {
            g_seen.cliff = body_ + 100000;
            KX_MODL_register_cliff_blend(cliff_routine);
        } else {
            KX_MODL_unregister_cliff_blend();
        }
        host::error::clear_log();
        const int marks = UNDO_JQ_ask_number_of_marks(1);
        tag feature = 77;
        const int st = blend("5", {bottom_front_edge()}, &feature);
        EXPECT_EQ(st, row.expected);
        int noted = 0;
        for (const std::string& line : host::error::log_lines())
            noted += line.find("User induced error caught in variable radius blend callback.") != std::string::npos;
        EXPECT_EQ(noted, row.log_lines);
        if (st != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
            EXPECT_NEAR(volume(), 100000, 1e-6);
            continue;
        }
        edge_blend_data out{};
        ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
        EXPECT_EQ(out.edges[0].number_of_points, row.points);
        if (out.edges[0].points) KX_free(out.edges[0].points);
        KX_free(out.edges);
    }
}

// A radius text that fills its 256 bytes without a terminator is read to
// its first 255 characters.
TEST_F(EdgeBlend, RoutineRadiusTextsReadTo255Characters) {
    g_seen = Seen{};
    g_seen.points = {{{50, 0, 0}, std::string(254, '0') + "2" + "9"}};
    ASSERT_EQ(KX_MODL_register_var_blend(var_routine), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(blend("5", {bottom_front_edge()}, &feature), 0);
    edge_blend_data out{};
    ASSERT_EQ(KX_MODL_ask_edge_blend(feature, &out), 0);
    ASSERT_EQ(out.edges[0].number_of_points, 1);
    EXPECT_EQ(std::string(out.edges[0].points[0].radius), std::string(254, '0') + "2");
    KX_free(out.edges[0].points);
    KX_free(out.edges);
    EXPECT_NEAR(100000 - volume(), removed(2, 100), 0.01);
}

TEST_F(EdgeBlend, CliffRoutineEdgeKept) {
    g_seen = Seen{};
    const tag edge = bottom_front_edge();
    // The front top edge, 20 up the front face: a radius of 25 rolls over it.
    g_seen.cliff = along_x(0, 20);
    ASSERT_EQ(KX_MODL_register_cliff_blend(cliff_routine), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(blend("25", {edge}, &feature), 0);
    EXPECT_EQ(g_seen.cliff_calls, 1);
    BLEND_ui_data_t d{};
    BLEND__load_ui_data_from_parms(feature, &d);
    ASSERT_EQ(d.number_of_edges, 1);
    EXPECT_EQ(d.edges[0].cliff_edge, g_seen.cliff);
    BLEND_clean_ui_data(&d);
    // Unregistered, the routine is no longer asked.
    ASSERT_EQ(KX_MODL_unregister_cliff_blend(), 0);
    ASSERT_EQ(blend("1", {edges()[0]}, &feature), 0);
    EXPECT_EQ(g_seen.cliff_calls, 1);
}

// ---- fault simulation ---------------------------------------------------------

unsigned int g_edge = 0;

void blend_start() {
    kxtest::fresh_process();
    unsigned int body = 0;
    make_block(&body);
    for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        if (box[3] - box[0] > 99 && std::abs(box[4]) < 1e-6 && std::abs(box[5]) < 1e-6)
            g_edge = host::kernel::object_of(e);
    }
    host::control::clear_journal();
}

int blend_story() {
    FAULTSIM_STEP(KX_initialize());
    tag_list* list = nullptr;
    FAULTSIM_STEP(KX_MODL_create_list(&list));
    FAULTSIM_STEP(KX_MODL_put_list_item(list, g_edge));
    tag feature = NULL_TAG;
    const int st = faultsim::step("KX_MODL_create_blend",
                                  [&] { return KX_MODL_create_blend("5", list, 0, 0, 0, 0.01, &feature); });
    if (st != 0) return st;
    KX_MODL_delete_list(&list);
    edge_blend_data data{};
    FAULTSIM_STEP(KX_MODL_ask_edge_blend(feature, &data));
    std::strcpy(data.default_radius, "4");
    const int edited =
        faultsim::step("KX_MODL_edit_edge_blend", [&] { return KX_MODL_edit_edge_blend(feature, &data); });
    if (edited != 0) return edited;
    KX_free(data.edges);
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

// Findings that are not faults, with the reason: an error raised as the
// host's release of its blend data begins leaves that data's blocks with
// the host (it kept them); the call fails and the model is as before.
const std::vector<faultsim::Fault> kNotFaults = {
    {"edge_blend", "BLEND_clean_ui_data", 1, "leak", "KX_MODL_create_blend"},
    {"edge_blend", "BLEND_clean_ui_data", 2, "leak", "KX_MODL_ask_edge_blend"},
    {"edge_blend", "BLEND_clean_ui_data", 3, "leak", "KX_MODL_edit_edge_blend"},
};

TEST(EdgeBlendFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"edge_blend", blend_story, blend_start});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r, kNotFaults), "");
}

}  // namespace

// The planar mesh structure (GPE) of facetted sheets: node numbers are the
// facet model's vertex numbers, the runs split boundary from interior
// nodes, the layout keeps lengths and turns every facet counter-clockwise
// (planar, curved, and curved the other way round); the facet service's
// counts, vertex numbers and deletion; the GPE's refusals and live count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "host/apps/analysis/sf_gpe.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/control/analysis.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/kernel/mesh/facet.h"
#include "host/kernel/ops/derived_sheets.h"
#include "host/store/parts/parts.h"

namespace sf_gpe_test {

namespace ctl = host::control;

class Gpe : public ::testing::Test {
protected:
    void SetUp() override {
        ctl::reset();
        part_ = host::parts::create("gpe.prt");
        CONTEXT_set_work_part(part_);
    }
    void TearDown() override { ctl::reset(); }

    static int code_of(const std::function<void()>& f) { return ctl::raised_code(f).value_or(0); }

    // The rectangle [x0, x1] x [y0, y1] at z = 0 as a planar sheet.
    static unsigned int plane_sheet(double x0, double y0, double x1, double y1) {
        const double pts[12] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
        int wire = 0, sheet = 0;
        ZQ_BODY_make_wire(4, pts, 1, &wire);
        ZQ_BODY_make_plane_sheet(wire, &sheet);
        return host::kernel::object_of(sheet);
    }
    // A cylindrical patch of radius r about the z axis, height h, swept
    // through `angle`; its face turned over against its surface when
    // `reversed`.
    static unsigned int cylinder_patch(double r, double h, double angle, bool reversed = false) {
        const double pts[6] = {r, 0, 0, r, 0, h};
        const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
        int line = 0, sheet = 0;
        ZQ_BODY_make_wire(2, pts, 0, &line);
        ZQ_BODY_revolve(line, origin, z, angle, &sheet);
        if (reversed) ZQ_FFS_reverse(sheet);
        return host::kernel::object_of(sheet);
    }
    // A doubly curved sheet through a 3 x 3 grid with its middle raised.
    static unsigned int bump_sheet() {
        double grid[27] = {};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                grid[3 * (3 * j + i)] = 20.0 * i;
                grid[3 * (3 * j + i) + 1] = 15.0 * j;
                grid[3 * (3 * j + i) + 2] = i == 1 && j == 1 ? 6 : 0;
            }
        int sheet = 0;
        ZQ_BODY_points_sheet(3, 3, grid, &sheet);
        return host::kernel::object_of(sheet);
    }
    static unsigned int facet(unsigned int body) {
        FACET_parms_t p{};
        FACET_ask_faceting_parms(CONTEXT_ask_work_part(), &p);
        unsigned int model = 0;
        int failure = -1;
        FACET_facet_body(body, "gpe test", &p, &model, &failure);
        EXPECT_EQ(failure, 0);
        return model;
    }
    static std::vector<std::array<int, 3>> triangles(unsigned int model) {
        std::vector<std::array<int, 3>> out;
        for (int f = FACET_ask_first_facet_id(model); f >= 0; f = FACET_ask_next_facet_id(model, f)) {
            int v[8] = {};
            EXPECT_EQ(FACET_ask_vertex_indices_of_fct(model, f, v), 3);
            out.push_back({v[0], v[1], v[2]});
        }
        return out;
    }
    static std::vector<GPE_node_t> run(int gpe, int which) {
        const GPE_node_t* nodes = nullptr;
        const int n = GPE_ask_node_run(gpe, which, &nodes);
        return n > 0 ? std::vector<GPE_node_t>(nodes, nodes + n) : std::vector<GPE_node_t>{};
    }
    // The cross product of a triangle's edges in the GPE's plane, by node
    // number.
    static double turn(const std::vector<GPE_node_t>& nodes, const std::array<int, 3>& t) {
        const double* p[3] = {};
        for (const GPE_node_t& n : nodes)
            for (int k = 0; k < 3; ++k)
                if (n.number == t[k]) p[k] = n.point;
        if (!p[0] || !p[1] || !p[2]) return std::nan("");
        return (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    }

    unsigned int part_ = 0;
};

// Each sheet laid out: every vertex a facet uses is one node numbered by
// its vertex index; run 0 holds exactly the ends of edges with no facet
// beyond; every facet turns counter-clockwise and the facets' areas in the
// plane add up to the sheet's area (the curved ones: r x angle x h, since
// their parameters are scaled to lengths).
TEST_F(Gpe, NodesAreVertexNumbersSplitIntoRunsAndFacetsTurnCounterClockwise) {
    struct Row {
        const char* name;
        unsigned int (*make)();
        double area;  // NaN: not of a closed form
        bool interior;
    };
    const Row rows[] = {
        {"plane 100 x 50", [] { return plane_sheet(0, 0, 100, 50); }, 5000, false},
        {"cylinder r 40, h 30, 1.2 rad", [] { return cylinder_patch(40, 30, 1.2); }, 40 * 1.2 * 30, false},
        {"cylinder turned over", [] { return cylinder_patch(40, 30, 1.2, true); }, 40 * 1.2 * 30, false},
        {"bump", [] { return bump_sheet(); }, std::nan(""), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const unsigned int model = facet(row.make());
        ASSERT_NE(model, 0u);
        const int gpe = GPE_create(model, model, 0, 0, 0);
        GPE_build(gpe);
        const std::vector<GPE_node_t> boundary = run(gpe, GPE_BOUNDARY_RUN), interior = run(gpe, GPE_INTERIOR_RUN);
        std::vector<GPE_node_t> all = boundary;
        all.insert(all.end(), interior.begin(), interior.end());
        const std::vector<std::array<int, 3>> tris = triangles(model);
        ASSERT_EQ(static_cast<int>(tris.size()), FACET_ask_num_facets_in_topol(model));
        // The used vertices, and the ends of open edges.
        std::set<int> used, open;
        for (int f = FACET_ask_first_facet_id(model); f >= 0; f = FACET_ask_next_facet_id(model, f)) {
            const std::array<int, 3>& t = tris[static_cast<std::size_t>(f)];
            for (int e = 0; e < 3; ++e) {
                used.insert(t[e]);
                int adjacent = 0;
                if (!FACET_ask_facet_at_edge(model, f, e, &adjacent)) open.insert({t[e], t[(e + 1) % 3]});
            }
        }
        std::vector<int> numbers, boundary_numbers;
        for (const GPE_node_t& n : all) numbers.push_back(n.number);
        for (const GPE_node_t& n : boundary) boundary_numbers.push_back(n.number);
        EXPECT_EQ(numbers.size(), used.size());
        EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()), used);
        EXPECT_EQ(boundary_numbers, std::vector<int>(open.begin(), open.end()));  // ascending
        EXPECT_TRUE(std::is_sorted(numbers.begin() + static_cast<long>(boundary.size()), numbers.end()));
        EXPECT_EQ(!interior.empty(), row.interior);
        double area = 0, least = 1e300;
        for (const auto& t : tris) {
            const double c = turn(all, t);
            least = std::min(least, c);
            area += c / 2;
        }
        EXPECT_GT(least, 1e-10);
        if (!std::isnan(row.area)) EXPECT_NEAR(area, row.area, row.area * 1e-9);
        // A node's point is found by its position, first run first.
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double* p = GPE_ask_node_point(gpe, static_cast<int>(i));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p[0], all[i].point[0]);
            EXPECT_EQ(p[1], all[i].point[1]);
        }
        EXPECT_EQ(GPE_ask_node_point(gpe, -1), nullptr);
        EXPECT_EQ(GPE_ask_node_point(gpe, static_cast<int>(all.size())), nullptr);
        GPE_delete(gpe);
    }
    EXPECT_EQ(ctl::live_gpes(), 0);
}

// The planar layout is the face's own frame: the rectangle's nodes span
// 100 along one axis and 50 along the other, at height 0; and the
// cylinder turned over really has its face against its surface (the test
// above shows both turn counter-clockwise all the same).
TEST_F(Gpe, PlanarLayoutKeepsLengthsAndTheCylindersFaceOppositeWays) {
    const unsigned int model = facet(plane_sheet(10, 20, 110, 70));
    const int gpe = GPE_create(model, model, 0, 0, 0);
    GPE_build(gpe);
    std::vector<GPE_node_t> nodes = run(gpe, GPE_BOUNDARY_RUN);
    ASSERT_EQ(nodes.size(), 4u);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const GPE_node_t& n : nodes) {
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], n.point[k]);
            hi[k] = std::max(hi[k], n.point[k]);
        }
        EXPECT_NEAR(n.point[2], 0, 1e-9);
    }
    std::vector<double> spans = {hi[0] - lo[0], hi[1] - lo[1]};
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans[0], 50, 1e-9);
    EXPECT_NEAR(spans[1], 100, 1e-9);
    GPE_delete(gpe);

    double sense[2] = {};
    int i = 0;
    for (bool reversed : {false, true}) {
        const unsigned int sheet = cylinder_patch(40, 30, 1.2, reversed);
        const int face = host::kernel::faces_of(host::kernel::entity_of(sheet)).at(0);
        const double uv[2] = {0.3, 10};
        double p[3], du[3], dv[3], duu[3], dvv[3], n[3], radii[2];
        ASSERT_EQ(MODL_ask_face_props(host::kernel::object_of(face), uv, p, du, dv, duu, dvv, n, radii), 0);
        const double c[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                             du[0] * dv[1] - du[1] * dv[0]};
        sense[i++] = c[0] * n[0] + c[1] * n[1] + c[2] * n[2];
    }
    EXPECT_LT(sense[0] * sense[1], 0);
}

// The control's reversed triangle: the first facet's third node mirrored
// across its first edge, so its turn is the same size the other way; once.
TEST_F(Gpe, ReversedFirstTriangleTurnsTheOtherWayOnce) {
    const unsigned int model = facet(cylinder_patch(40, 30, 1.2));
    const std::array<int, 3> first = triangles(model).front();
    const auto turn_of_build = [&] {
        const int gpe = GPE_create(model, model, 0, 0, 0);
        GPE_build(gpe);
        std::vector<GPE_node_t> all = run(gpe, GPE_BOUNDARY_RUN);
        const std::vector<GPE_node_t> in = run(gpe, GPE_INTERIOR_RUN);
        all.insert(all.end(), in.begin(), in.end());
        GPE_delete(gpe);
        return turn(all, first);
    };
    const double plain = turn_of_build();
    ctl::reverse_first_triangle_of_next_gpe();
    const double reversed = turn_of_build();
    EXPECT_GT(plain, 0);
    EXPECT_NEAR(reversed, -plain, plain * 1e-9);
    EXPECT_DOUBLE_EQ(turn_of_build(), plain);
}

// The facet service's additions: deleted facets leave the count, vertex
// numbers are the pool's, and a deleted model is gone (undo-free here).
TEST_F(Gpe, FacetCountsVertexNumbersAndDeletion) {
    unsigned int model = 0;
    FACET_create_double_model("m", part_, 0, &model);
    const double pts[5][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}, {7, 2, 0}};
    for (const auto& p : pts) FACET_ask_vertex_index(model, p, 1);
    const int a[3] = {0, 1, 2}, b[3] = {0, 2, 3}, c[3] = {1, 4, 2};
    for (const int* f : {a, b, c}) FACET_topol_add_fct_with_hints(model, 3, f, nullptr, nullptr);
    FACET_topol_delete_facet(model, 1);
    EXPECT_EQ(FACET_ask_num_facet_ids(model), 3);
    EXPECT_EQ(FACET_ask_num_facets_in_topol(model), 2);
    int v[3] = {};
    EXPECT_EQ(FACET_ask_vertex_indices_of_fct(model, 2, v), 3);
    EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(FACET_ask_vertex_index(model, pts[4], 0), v[1]);
    EXPECT_EQ(code_of([&] { FACET_ask_vertex_indices_of_fct(model, 1, v); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(code_of([&] { FACET_ask_vertex_indices_of_fct(model, 0, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A model built facet by facet has no faces to lay out.
    const int gpe = GPE_create(model, model, 0, 0, 0);
    EXPECT_EQ(code_of([&] { GPE_build(gpe); }), GPE_ERR_NO_FACE);
    FACET_delete_topology(model);
    EXPECT_FALSE(host::objects::is_alive(model));
    EXPECT_EQ(code_of([&] { FACET_delete_topology(model); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(code_of([&] { GPE_build(gpe); }), GPE_ERR_NOT_FACETED_BODY);
    GPE_delete(gpe);
}

TEST_F(Gpe, RefusalsAndLiveCount) {
    const unsigned int sheet = plane_sheet(0, 0, 30, 20);
    const unsigned int model = facet(sheet), other = facet(sheet);
    struct Row {
        const char* name;
        std::function<void()> call;
        int code;
    };
    const Row rows[] = {
        {"option 1", [&] { GPE_create(model, model, 1, 0, 0); }, GPE_ERR_BAD_OPTION},
        {"option 3", [&] { GPE_create(model, model, 0, 0, -1); }, GPE_ERR_BAD_OPTION},
        {"no model", [&] { GPE_create(0, 0, 0, 0, 0); }, GPE_ERR_NOT_FACETED_BODY},
        {"a body, not a model", [&] { GPE_create(sheet, sheet, 0, 0, 0); }, GPE_ERR_NOT_FACETED_BODY},
        {"another model's body", [&] { GPE_create(model, other, 0, 0, 0); }, GPE_ERR_NOT_FACETED_BODY},
        {"build of no GPE", [&] { GPE_build(12345); }, GPE_ERR_NO_GPE},
        {"delete of no GPE", [&] { GPE_delete(0); }, GPE_ERR_NO_GPE},
    };
    for (const Row& row : rows) EXPECT_EQ(code_of(row.call), row.code) << row.name;
    EXPECT_EQ(ctl::live_gpes(), 0);
    const int g1 = GPE_create(model, model, 0, 0, 0), g2 = GPE_create(other, other, 0, 0, 0);
    EXPECT_NE(g1, g2);
    EXPECT_EQ(ctl::live_gpes(), 2);
    const GPE_node_t* nodes = nullptr;
    // Before a build the runs are empty.
    EXPECT_EQ(GPE_ask_node_run(g1, GPE_INTERIOR_RUN, &nodes), 0);
    EXPECT_EQ(nodes, nullptr);
    EXPECT_EQ(code_of([&] { GPE_ask_node_run(g1, 2, &nodes); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(code_of([&] { GPE_ask_node_run(g1, -1, &nodes); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(code_of([&] { GPE_ask_node_run(g1, 0, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    GPE_delete(g1);
    EXPECT_EQ(ctl::live_gpes(), 1);
    EXPECT_EQ(code_of([&] { GPE_delete(g1); }), GPE_ERR_NO_GPE);
    ctl::reset();
    EXPECT_EQ(ctl::live_gpes(), 0);
}

// A sheet body is facetted as a solid is: one face, its facets.
TEST_F(Gpe, SheetBodiesAreFacetted) {
    const unsigned int sheet = plane_sheet(0, 0, 100, 50);
    ASSERT_TRUE(ES_solid_is_a_sheet_body(sheet));
    const unsigned int model = facet(sheet);
    ASSERT_NE(model, 0u);
    EXPECT_EQ(FACET_ask_num_faces(model), 1);
    EXPECT_EQ(FACET_ask_num_facets_in_topol(model), 2);
    EXPECT_EQ(FACET_ask_definition(model), sheet);
}

}  // namespace sf_gpe_test

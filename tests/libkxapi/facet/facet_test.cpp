// Facetted models: faceting the primitives (facets on the surface within
// the tolerance, every edge shared by two facets), models built facet by
// facet, their queries, convexity and plane equations, the parameter
// records and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"

// Checks facetted models through the KX_FACET calls, from geometry and adjacency to error codes,
// undo and storage in a part file. A solid starts as a kernel body number, body() turns it into a
// tag, and KX_FACET_facet_solid makes the model that the queries then walk. A walk starts from
// facet -1 and stops when the cycle call hands -1 back. The base fixture gives a test a fresh
// session with a work part, and the derived one adds a tetrahedron with facet ids 0 to 3. Many
// checks reach one answer by two routes, such as a facet and its neighbour's neighbour.
extern "C" void kx_reset_session_for_tests(void);

namespace {

class FacetTest : public ::testing::Test {
protected:
    // The reset comes before KX_initialize, since the other way round it would throw away the
    // session just set up. The part follows the initialisation and is kept in the fixture because
    // the derived fixture and several tests make their objects in it.
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part = host::parts::create("facets.prt");
        host::parts::set_work_part(part);
    }
    void TearDown() override { fresh(); }
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
    }

    // Starts from the defaults and overrides only the first tolerance, so the other fields keep
    // the values the session would use itself. The check is an EXPECT because an ASSERT returns
    // without a value and cannot stand in a function that returns one.
    static facet_parameters with_tolerance(double distance, double angle) {
        facet_parameters p{};
        p.version = KX_FACET_PARAMETERS_VERSION_V1;  // any other version asks the defaults
        p.version = 0;
        EXPECT_EQ(KX_FACET_ask_default_parameters(&p), 0);
        p.tolerance_1_set = 1;
        p.tolerance_1_distance = distance;
        p.tolerance_1_angle = angle;
        return p;
    }

    // Copies the model's facets out as lists of points, in the order of the cycle call. Facets may
    // differ in their number of vertices, so each inner list has its own length.
    static std::vector<std::vector<std::array<double, 3>>> facets_of(tag model) {
        std::vector<std::vector<std::array<double, 3>>> out;
        int most = 0;
        EXPECT_EQ(KX_FACET_ask_max_facet_verts(model, &most), 0);
        // One buffer serves all facets, so it is sized for the largest: a model whose largest
        // facet has 3 vertices needs 9 doubles. The cast below views the same memory as rows of
        // three, and vertex i is read back from 3 * i onwards.
        std::vector<double> v(static_cast<std::size_t>(most) * 3);
        for (int f = -1;;) {
            EXPECT_EQ(KX_FACET_cycle_facets(model, &f), 0);
            if (f == -1) break;
            int n = 0;
            EXPECT_EQ(KX_FACET_ask_vertices_of_facet(model, f, &n, reinterpret_cast<double(*)[3]>(v.data())), 0);
            std::vector<std::array<double, 3>> facet;
            for (int i = 0; i < n; ++i) facet.push_back({v[3 * i], v[3 * i + 1], v[3 * i + 2]});
            out.push_back(facet);
        }
        return out;
    }

    // Every edge of every facet has a facet on the other side that shares
    // it the other way round.
    static void expect_closed(tag model) {
        // Follows each edge to its neighbour and back again. In the tetrahedron below, edge 0 of
        // facet 0 runs from corner 0 to corner 2 and meets edge 2 of facet 2, which runs from 2 to
        // 0; asking from there must give facet 0, edge 0 again. A one-sided link would pass the
        // first question and fail the second.
        for (int f = -1;;) {
            ASSERT_EQ(KX_FACET_cycle_facets(model, &f), 0);
            if (f == -1) break;
            int n = 0;
            ASSERT_EQ(KX_FACET_ask_num_verts_in_facet(model, f, &n), 0);
            for (int e = 0; e < n; ++e) {
                // The start value -2 is neither a facet id nor the -1 that stands for no facet, so
                // an answer that was not written cannot pass for either.
                int other = -2, other_edge = -2;
                ASSERT_EQ(KX_FACET_ask_adjacent_facet(model, f, e, &other, &other_edge), 0);
                ASSERT_GE(other, 0) << "facet " << f << " edge " << e << " is open";
                int back = -2, back_edge = -2;
                ASSERT_EQ(KX_FACET_ask_adjacent_facet(model, other, other_edge, &back, &back_edge), 0);
                EXPECT_EQ(back, f);
                EXPECT_EQ(back_edge, e);
            }
        }
    }

    // The kernel's make calls hand back body numbers while the facet calls take tags, so a solid
    // passes through here on its way from one to the other.
    static tag body(int made) { return host::kernel::object_of(made); }

    tag part = NULL_TAG;
};

using P = std::array<double, 3>;
double len(const P& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

TEST_F(FacetTest, PrimitivesAreClosedAndLieOnTheirSurfacesWithinTheTolerance) {
    // For the cylinder of radius 4, a chord spanning an angle t lies up to 4 * (1 - cos(t / 2))
    // inside the circle. That reaches 0.01 at t of about 0.141 radians, so the curved side needs
    // some 45 steps around to keep within the tolerance.
    const double tol = 0.01;
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    // One row per primitive: how to make it, how to measure a point against its exact surface, and
    // which convexity to expect. The loop below stays the same for all of them, so a new primitive
    // needs only a new row.
    struct Case {
        std::string name;
        std::function<int()> make;
        // Distance of a point from the surface (vertices: near 0) and how
        // far a facet's centre may lie inside it.
        std::function<double(const P&)> off_surface;
        // 1 convex, 0 not, -1 either: a mesh of a curved convex face may
        // bend inwards a little where rings of vertices are staggered.
        int convex;
    };
    const std::vector<Case> cases = {
        {"block 10 x 20 x 30",
         [&] {
             int b = 0;
             const double s[3] = {10, 20, 30};
             ZQ_BODY_make_block(o, s, &b);
             return b;
         },
         [](const P& p) {
             // Takes the nearer of the two planes in each direction, then the nearest direction.
             // The point (10, 7, 12) gives 0, 7 and 12, so its distance is 0 and it lies on the
             // face x = 10.
             const double d[3] = {std::min(std::fabs(p[0]), std::fabs(p[0] - 10)),
                                  std::min(std::fabs(p[1]), std::fabs(p[1] - 20)),
                                  std::min(std::fabs(p[2]), std::fabs(p[2] - 30))};
             return std::min({d[0], d[1], d[2]});
         },
         1},
        {"sphere of radius 5",
         [&] {
             int b = 0;
             ZQ_BODY_make_sphere(o, 5, &b);
             return b;
         },
         [](const P& p) { return std::fabs(len(p) - 5); }, -1},
        {"cylinder of radius 4, height 10",
         [&] {
             int b = 0;
             ZQ_BODY_make_cylinder(o, z, 4, 10, &b);
             return b;
         },
         [](const P& p) {
             // The side and the two end discs are measured separately and the smallest counts,
             // because a vertex on an end disc may be far from the side: (1, 0, 10) is 3 from the
             // side but 0 from the top.
             const double r = std::hypot(p[0], p[1]);
             return std::min({std::fabs(r - 4), std::fabs(p[2]), std::fabs(p[2] - 10)});
         },
         -1},
        {"cone of radii 4 and 2, height 6",
         [&] {
             int b = 0;
             ZQ_BODY_make_cone(o, z, 4, 2, 6, &b);
             return b;
         },
         [](const P& p) {
             // At the bottom rim r = 4 and z = 0, at the top rim r = 2 and z = 6, and 6 * (r - 4)
             // + 2 * z is 0 at both. Dividing by the length of (6, 2) turns that expression into a
             // true distance.
             const double r = std::hypot(p[0], p[1]);
             // Distance from the slanted side: the line from (4, 0) to (2, 6).
             const double side = std::fabs(6 * (r - 4) + 2 * p[2]) / std::hypot(6, 2);
             return std::min({side, std::fabs(p[2]), std::fabs(p[2] - 6)});
         },
         -1},
        {"torus of radii 6 and 2",
         [&] {
             // The ring's centre line has radius 6 and its tube radius 2, so the outermost point
             // (8, 0, 0) and the innermost (4, 0, 0) both measure 0. The inner half of the ring
             // curves like a saddle, which is why this row expects a model that is not convex.
             int b = 0;
             ZQ_BODY_make_torus(o, z, 6, 2, &b);
             return b;
         },
         [](const P& p) { return std::fabs(std::hypot(std::hypot(p[0], p[1]) - 6, p[2]) - 2); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag solid = body(c.make());
        facet_parameters p = with_tolerance(tol, 0.3);
        tag model = NULL_TAG;
        ASSERT_EQ(KX_FACET_facet_solid(solid, &p, &model), 0);
        ASSERT_NE(model, NULL_TAG);
        const auto facets = facets_of(model);
        // A closed solid with flat facets needs at least four of them, as a tetrahedron has, so
        // fewer would mean that part of the surface is missing.
        ASSERT_GT(facets.size(), 3u);
        for (const auto& f : facets) {
            P centre{0, 0, 0};
            for (const P& v : f) {
                EXPECT_LT(c.off_surface(v), 1e-6);
                // Adds each vertex already divided by the count, so the sum is the mean of the
                // vertices once the loop ends.
                for (int k = 0; k < 3; ++k) centre[k] += v[k] / static_cast<double>(f.size());
            }
            // Vertices lie on the surface, so the error of a flat facet shows between them, and
            // the mean of the vertices is the sample taken. The extra hundredth leaves room for
            // rounding: the limit is 0.0101 for a tolerance of 0.01.
            EXPECT_LT(c.off_surface(centre), tol * 1.01);
        }
        expect_closed(model);
        // Starts at 2, which is neither answer, so a call that returned 0 without writing would
        // fail the rows that expect 0 or 1.
        char convex = 2;
        ASSERT_EQ(KX_FACET_is_model_convex(model, &convex), 0);
        if (c.convex >= 0) {
            EXPECT_EQ(convex, c.convex);
        }
        char up_to_date = 0;
        ASSERT_EQ(KX_FACET_is_model_up_to_date(model, &up_to_date), 0);
        EXPECT_EQ(up_to_date, 1);
        tag back = NULL_TAG;
        ASSERT_EQ(KX_FACET_ask_solid_of_model(model, &back), 0);
        EXPECT_EQ(back, solid);
    }
}

TEST_F(FacetTest, ABlocksFacetsBoundTheBlockFaceByFace) {
    // The three corner coordinates and three sizes are all different, so each of the six planes
    // has its own normal and offset, and a swapped axis or side shows in the keys.
    const double o[3] = {1, 2, 3}, s[3] = {4, 5, 6};
    int made = 0;
    ZQ_BODY_make_block(o, s, &made);
    const tag solid = body(made);
    tag model = NULL_TAG;
    // A null parameter record makes the call use the session's default parameters, as the test of
    // the parameter records below shows with a changed tolerance.
    ASSERT_EQ(KX_FACET_facet_solid(solid, nullptr, &model), 0);
    int faces = 0;
    ASSERT_EQ(KX_FACET_ask_num_faces(model, &faces), 0);
    ASSERT_EQ(faces, 6);
    std::map<std::string, int> planes;  // outward normal and d of each face
    for (int id = 0; id < faces; ++id) {
        tag face = NULL_TAG;
        ASSERT_EQ(KX_FACET_ask_solid_face_of_face_id(model, id, &face), 0);
        int back = -1;
        ASSERT_EQ(KX_FACET_ask_face_id_of_solid_face(model, face, &back), 0);
        EXPECT_EQ(back, id);
        // The count asked for and the number met while cycling come from two calls and must agree,
        // so a facet skipped or listed twice under this face is noticed.
        int count = 0, seen = 0;
        ASSERT_EQ(KX_FACET_ask_num_facets_in_face(model, id, &count), 0);
        for (int f = -1;;) {
            ASSERT_EQ(KX_FACET_cycle_facets_in_face(model, id, &f), 0);
            if (f == -1) break;
            ++seen;
            double n[3], d = 0;
            ASSERT_EQ(KX_FACET_ask_plane_equation(model, f, n, &d), 0);
            char convex = 0;
            ASSERT_EQ(KX_FACET_is_facet_convex(model, f, &convex), 0);
            EXPECT_EQ(convex, 1);
            // Closes the circle for each facet: it was found through the face id, and asking the
            // facet itself must lead to the same solid face.
            tag of = NULL_TAG;
            ASSERT_EQ(KX_FACET_ask_solid_face_of_facet(model, f, &of), 0);
            EXPECT_EQ(of, face);
            char key[64];
            // The block's planes have whole-number normals and offsets, so rounding removes
            // numeric noise without merging different planes, and all facets of one face fall on
            // one key. The sign is always printed, so a component of minus zero would read -0 and
            // not match the expected +0.
            std::snprintf(key, sizeof key, "%+.0f %+.0f %+.0f %+.0f", n[0], n[1], n[2], d);
            ++planes[key];
        }
        EXPECT_EQ(seen, count);
    }
    // The six planes of the block, outwards: n . x + d = 0.
    std::vector<std::string> keys;
    for (const auto& [k, n] : planes) keys.push_back(k);
    // The block reaches from (1, 2, 3) to (5, 7, 9). The top has normal +z and z = 9, hence d =
    // -9; the bottom has normal -z and z = 3, hence d = +3. The list is in the map's string order,
    // where '+' sorts before '-'.
    EXPECT_EQ(keys, (std::vector<std::string>{"+0 +0 +1 -9", "+0 +0 -1 +3", "+0 +1 +0 -7", "+0 -1 +0 +2", "+1 +0 +0 -5",
                                              "-1 +0 +0 +1"}));
    // Edge convexity: between two faces of the block convex, inside a face flat.
    int f = -1;
    ASSERT_EQ(KX_FACET_cycle_facets(model, &f), 0);
    int flat = 0, convex = 0;
    for (int e = 0; e < 3; ++e) {
        int c = 9;
        ASSERT_EQ(KX_FACET_ask_edge_convexity(model, f, e, &c), 0);
        flat += c == 0;
        convex += c == 1;
    }
    // Each of the three answers must be 0 or 1: a concave answer, or the start value 9, would add
    // to neither counter and leave the sum below 3.
    EXPECT_EQ(flat + convex, 3);
    EXPECT_GE(convex, 1);
    int corner = 9;
    ASSERT_EQ(KX_FACET_ask_vertex_convexity(model, f, 0, &corner), 0);
    EXPECT_EQ(corner, 1);
}

// A tetrahedron made facet by facet.
class TetraTest : public FacetTest {
protected:
    // The base set-up has to run first, because the model is created in its part and needs its
    // session. After the last facet the edits are declared done, and the tests begin from that
    // finished state.
    void SetUp() override {
        FacetTest::SetUp();
        ASSERT_EQ(KX_FACET_create_model(part, &model), 0);
        for (const auto& t : kFaces) {
            double v[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) v[i][k] = kCorners[t[i]][k];
            int hints[3] = {0, 0, 0};
            int facet = -5;
            ASSERT_EQ(KX_FACET_add_facet_to_model(model, 3, v, nullptr, hints, &facet), 0);
            ids.push_back(facet);
        }
        ASSERT_EQ(KX_FACET_model_edits_done(model), 0);
    }
    static constexpr double kCorners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Corner indices run anticlockwise seen from outside, so the normals point outwards: 0, 2, 1
    // gives (0, 1, 0) x (1, 0, 0) = (0, 0, -1), away from corner 3. Each edge then runs one way in
    // one facet and the other way in its neighbour. Turning a single row round breaks both
    // properties.
    static constexpr int kFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    tag model = NULL_TAG;
    std::vector<int> ids;
};

TEST_F(TetraTest, IsClosedConvexAndAnswersItsEdgesAndPlanes) {
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
    expect_closed(model);
    char convex = 0;
    ASSERT_EQ(KX_FACET_is_model_convex(model, &convex), 0);
    EXPECT_EQ(convex, 1);
    int n = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(model, &n), 0);
    EXPECT_EQ(n, 4);
    double normal[3], d = 0;
    ASSERT_EQ(KX_FACET_ask_plane_equation(model, 3, normal, &d), 0);
    // Facet 3 joins the three unit points, so it lies in x + y + z = 1. Scaled to a unit normal,
    // the components are 1 / sqrt(3), about 0.577, and d is the same number negative.
    const double k = 1 / std::sqrt(3.0);
    EXPECT_NEAR(normal[0], k, 1e-12);
    EXPECT_NEAR(normal[1], k, 1e-12);
    EXPECT_NEAR(normal[2], k, 1e-12);
    EXPECT_NEAR(d, -k, 1e-12);
    // Facet 0 runs 0 -> 2 -> 1: its edge 0 from corner 0 to corner 2.
    double a[3] = {0, 0, 0}, b[3] = {0, 1, 0}, far[3] = {5, 5, 5};
    // The edge id is the same whichever end is named first; only the sense tells the direction, 0
    // along the facet's own order and 1 against it.
    int sense = -1, edge = -1;
    ASSERT_EQ(KX_FACET_find_edge_in_facet(model, 0, a, b, &sense, &edge), 0);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(sense, 0);
    ASSERT_EQ(KX_FACET_find_edge_in_facet(model, 0, b, a, &sense, &edge), 0);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(sense, 1);
    EXPECT_EQ(KX_FACET_find_edge_in_facet(model, 0, a, far, &sense, &edge), 1165008);
}

TEST_F(TetraTest, RefusalsAsTheirCodes) {
    double tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    double two[2][3] = {{0, 0, 0}, {1, 0, 0}};
    int hints[3] = {0, 0, 0};
    int facet = 7, out = 0, other = 0;
    char flag = 0;
    tag* models = nullptr;
    tag made = NULL_TAG;
    line_data l{{0, 0, 0}, {1, 0, 0}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&l, &line), 0);
    // Must come before the table runs: it makes id 3 a deleted facet while id 4 was not handed out
    // at all, and both have to give the same code.
    ASSERT_EQ(KX_FACET_del_facet_from_model(model, 3), 0);
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // The lambdas hold references to the locals above and run only in the loop below, in table
    // order. Outputs are therefore shared between rows, and the checks after the loop see what the
    // last writer left. The line is a live object of the wrong type, while 999999 is a tag of
    // nothing.
    const std::vector<Case> cases = {
        {"a facet whose first and last vertices coincide",
         [&] { return KX_FACET_add_facet_to_model(model, 3, tri, nullptr, hints, &facet); }, 1165019},
        {"two vertices", [&] { return KX_FACET_add_facet_to_model(model, 2, two, nullptr, hints, &facet); }, 1165009},
        {"a facet id beyond the model", [&] { return KX_FACET_ask_num_verts_in_facet(model, 4, &out); }, 1165002},
        {"a deleted facet", [&] { return KX_FACET_ask_num_verts_in_facet(model, 3, &out); }, 1165002},
        {"a vertex id beyond the facet", [&] { return KX_FACET_ask_vertex_convexity(model, 0, 3, &out); }, 1165003},
        {"an edge id beyond the facet", [&] { return KX_FACET_ask_adjacent_facet(model, 0, -1, &out, &other); },
         1165004},
        {"a face id of a model without faces", [&] { return KX_FACET_ask_num_facets_in_face(model, 0, &out); },
         1165030},
        {"a line as the model", [&] { return KX_FACET_is_model_convex(line, &flag); }, 1165001},
        {"a dead tag as the model", [&] { return KX_FACET_is_model_convex(999999, &flag); }, 1165001},
        {"a line as the solid face", [&] { return KX_FACET_ask_face_id_of_solid_face(model, line, &out); }, 1165031},
        {"a null solid", [&] { return KX_FACET_ask_models_of_solid(NULL_TAG, &out, &models); }, 1105004},
        {"a dead tag as the solid", [&] { return KX_FACET_ask_models_of_solid(999999, &out, &models); }, 670003},
        {"a null part", [&] { return KX_FACET_create_model(NULL_TAG, &made); }, 1105004},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
    // The variable began as 7, so -1 shows that a refused add writes its output instead of leaving
    // the caller with an old id.
    EXPECT_EQ(facet, -1);  // the degenerate facet was refused first
    EXPECT_EQ(models, nullptr);
    EXPECT_EQ(made, NULL_TAG);  // no model was made in no part
}

TEST_F(TetraTest, AnOccurrenceIsAskedButNotEdited) {
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    // Identity rows and a zero origin place the occurrence exactly on the model, so only its being
    // an occurrence can make the answers differ.
    const tag occ = host::views::make_occurrence_of(part, model, rows, origin);
    int n = 0;
    EXPECT_EQ(KX_FACET_ask_n_facets_in_model(occ, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(KX_FACET_del_facet_from_model(occ, 0), 1165010);
    EXPECT_EQ(KX_FACET_rebuild_adjacencies(occ), 1165010);
    // Runs after the refused deletion, so meeting facet 0 also shows that the refusal left it in
    // place.
    int first = -1;
    EXPECT_EQ(KX_FACET_cycle_facets(occ, &first), 0);
    EXPECT_EQ(first, 0);
}

TEST_F(TetraTest, AnEditIsUndoneWithTheModel) {
    KX_UNDO_mark_id_t mark = 0;
    // The mark has to be set before the deletion, since undoing goes back to the state at the
    // mark. The count then goes from 4 to 3 and back to 4.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_FACET_del_facet_from_model(model, 1), 0);
    int n = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(model, &n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(model, &n), 0);
    EXPECT_EQ(n, 4);
}

TEST_F(FacetTest, ParameterRecordsOfTheirVersions) {
    facet_parameters old{};
    // Version 0 is treated differently by the two calls: setting refuses it, while asking accepts
    // it and fills in the record with version -2.
    old.version = 0;
    EXPECT_EQ(KX_FACET_set_default_parameters(&old), 1165021);
    facet_parameters p{};
    p.version = 0;
    // A value other than the default, so reading 1000 afterwards proves that the record was
    // overwritten and not merged with what the caller had put there.
    p.max_length = 77;
    ASSERT_EQ(KX_FACET_ask_default_parameters(&p), 0);
    EXPECT_EQ(p.version, -2);
    EXPECT_EQ(p.limit_count, 3);
    EXPECT_EQ(p.max_length, 1000);
    EXPECT_EQ(p.option_1, 1);
    EXPECT_EQ(p.precision_kind, 1);
    EXPECT_EQ(p.direction[2], 1);
    p.tolerance_1_set = 1;
    // 0.25 is exact in binary, so the comparisons below can demand equality without an allowance
    // for rounding.
    p.tolerance_1_distance = 0.25;
    p.option_5 = 1;
    ASSERT_EQ(KX_FACET_set_default_parameters(&p), 0);
    facet_parameters back{};
    back.version = -2;
    ASSERT_EQ(KX_FACET_ask_default_parameters(&back), 0);
    EXPECT_EQ(back.tolerance_1_set, 1);
    EXPECT_EQ(back.tolerance_1_distance, 0.25);
    EXPECT_EQ(back.option_5, 1);
    // A model keeps the parameters it was made with.
    int made = 0;
    const double o[3] = {0, 0, 0};
    ZQ_BODY_make_sphere(o, 3, &made);
    tag model = NULL_TAG;
    ASSERT_EQ(KX_FACET_facet_solid(body(made), nullptr, &model), 0);
    facet_parameters of_model{};
    of_model.version = -2;
    ASSERT_EQ(KX_FACET_ask_model_parameters(model, &of_model), 0);
    EXPECT_EQ(of_model.tolerance_1_distance, 0.25);
}

TEST_F(FacetTest, AModelOfAChangedSolidIsOutOfDateUntilUpdated) {
    const double o[3] = {0, 0, 0}, s[3] = {10, 10, 10};
    int made = 0;
    ZQ_BODY_make_block(o, s, &made);
    tag model = NULL_TAG;
    ASSERT_EQ(KX_FACET_facet_solid(body(made), nullptr, &model), 0);
    int before = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(model, &before), 0);
    // The blend comes after facetting, so the model describes a shape the solid no longer has. The
    // edge list belongs to the caller and is freed once the blend has used it.
    int n_edges = 0;
    int* edges = nullptr;
    ASSERT_EQ(KI_idcoen_sm(made, ZQ_CLASS_EDGE, &edges, &n_edges), 0);
    ZQ_BODY_blend_edges(made, 1, edges, 2, 2);
    KX_free(edges);
    char up = 1;
    ASSERT_EQ(KX_FACET_is_model_up_to_date(model, &up), 0);
    EXPECT_EQ(up, 0);
    ASSERT_EQ(KX_FACET_update_model(model, nullptr), 0);
    ASSERT_EQ(KX_FACET_is_model_up_to_date(model, &up), 0);
    EXPECT_EQ(up, 1);
    int after = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(model, &after), 0);
    // The blend replaces a sharp edge with a curved face, and approximating that takes more facets
    // than the plain block did.
    EXPECT_GT(after, before);
    int count = 0;
    tag* models = nullptr;
    // Asked while the link still exists. The update has kept the model's tag, so the solid lists
    // exactly one model and it is the same one.
    ASSERT_EQ(KX_FACET_ask_models_of_solid(body(made), &count, &models), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(models[0], model);
    KX_free(models);
    ASSERT_EQ(KX_FACET_disassoc_from_solid(model), 0);
    // Starts at 1 so that NULL_TAG must come from the call: a model without a solid is answered
    // with success and no tag, not with an error.
    tag solid = 1;
    ASSERT_EQ(KX_FACET_ask_available_solid(model, &solid), 0);
    EXPECT_EQ(solid, NULL_TAG);
}

}  // namespace

namespace {

namespace pf = host::part_file;

// The facet service's own objects of the part read back from its file:
// the facets, faces and solid of a facetted block, and a model built facet
// by facet; a section that is cut short or refers beyond its pools is
// refused and leaves nothing.
TEST_F(TetraTest, ModelsGoIntoThePartFileAndComeBack) {
    const double o[3] = {0, 0, 0}, s[3] = {10, 20, 30};
    int made = 0;
    ZQ_BODY_make_block(o, s, &made);
    tag solid_model = NULL_TAG;
    ASSERT_EQ(KX_FACET_facet_solid(body(made), nullptr, &solid_model), 0);
    // Leaves a gap in the ids, with 0, 1 and 3 remaining, so that the reading side has to keep a
    // deleted id and not only a shorter list.
    ASSERT_EQ(KX_FACET_del_facet_from_model(model, 2), 0);
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
    const auto fctm =
        std::find_if(image.sections.begin(), image.sections.end(), [](const auto& s) { return s.first == "FCTM"; });
    ASSERT_NE(fctm, image.sections.end());

    int code = 0;
    const tag again = pf::apply(image, "again.prt", &code);
    ASSERT_NE(again, NULL_TAG) << code;
    std::vector<tag> models;
    for (unsigned int t : host::objects::objects_of_part(again))
        if (host::objects::find(t)->type == 139) models.push_back(t);
    ASSERT_EQ(models.size(), 2u);  // in the order made: the tetrahedron, the block's
    // After the swap models[0] is the block's model and models[1] the tetrahedron, and the checks
    // below rely on that order.
    std::swap(models[0], models[1]);
    int n = 0, faces = 0, ids = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(models[0], &n), 0);
    int before = 0;
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(solid_model, &before), 0);
    EXPECT_EQ(n, before);
    ASSERT_EQ(KX_FACET_ask_num_faces(models[0], &faces), 0);
    EXPECT_EQ(faces, 6);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_FACET_ask_solid_of_model(models[0], &solid), 0);
    EXPECT_NE(solid, NULL_TAG);
    // The solid must be the copy in the part read back, since a link to the original block would
    // also give a tag that is not null.
    EXPECT_EQ(host::objects::find(solid)->part, again);
    expect_closed(models[0]);
    ASSERT_EQ(KX_FACET_ask_n_facets_in_model(models[1], &ids), 0);
    EXPECT_EQ(ids, 3);
    int verts = 0;
    // Ids are not closed up by saving: three facets remain, yet id 2 is still refused.
    EXPECT_EQ(KX_FACET_ask_num_verts_in_facet(models[1], 2, &verts), 1165002);  // deleted before the save

    // Damaged: cut short, and a vertex index beyond the model's vertices.
    const std::size_t live = host::objects::live_objects().size();
    pf::Image cut = image;
    auto& payload =
        std::find_if(cut.sections.begin(), cut.sections.end(), [](const auto& s) { return s.first == "FCTM"; })->second;
    payload.pop_back();
    EXPECT_EQ(pf::apply(cut, "cut.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
    pf::Image far = image;
    auto& bytes =
        std::find_if(far.sections.begin(), far.sections.end(), [](const auto& s) { return s.first == "FCTM"; })->second;
    // The section's last word is the face id of the block's last facet:
    // 1000 lies beyond the model's faces.
    bytes[bytes.size() - 4] = static_cast<char>(0xE8);
    bytes[bytes.size() - 3] = 0x03;
    EXPECT_EQ(pf::apply(far, "far.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
    EXPECT_EQ(host::objects::live_objects().size(), live);
}

}  // namespace

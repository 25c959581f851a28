// The finite-element meshers of the kernel: shells on faces and tetrahedra
// in solids, checked by volume, area, containment and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/kernel/mesh/fem_mesh.h"
#include "tests/host/kernel/engine/kernel_test.h"

namespace fem = host::kernel::fem;

namespace {

using P = std::array<double, 3>;

P sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P cross(const P& a, const P& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const P& a) { return std::sqrt(dot(a, a)); }

const P& at(const fem::Mesh& m, int n) { return m.nodes[n].point; }

// The volume is signed: corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) give 1/6, and swapping two of
// them gives -1/6, so a test for a positive volume also checks the order of the nodes. Only the
// first four nodes are read; mid-side nodes play no part.
double tet_volume(const fem::Mesh& m, const fem::Element& e) {
    const P& a = at(m, e.nodes[0]);
    return dot(sub(at(m, e.nodes[1]), a), cross(sub(at(m, e.nodes[2]), a), sub(at(m, e.nodes[3]), a))) / 6;
}

// The area vector of a planar polygon of nodes (its normal times its area).
P area_vector(const fem::Mesh& m, const std::vector<int>& corners) {
    // The polygon is summed as a fan of triangles from its first corner. A unit square running
    // counter-clockwise seen from above gives (0, 0, 0.5) twice, so (0, 0, 1); fewer than three
    // corners give zero.
    P s{};
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        const P c = cross(sub(at(m, corners[i]), at(m, corners[0])), sub(at(m, corners[i + 1]), at(m, corners[0])));
        for (int k = 0; k < 3; ++k) s[k] += c[k] / 2;
    }
    return s;
}

// The triangles of a tetrahedral mesh that belong to one tetrahedron only,
// turned outwards.
std::vector<std::array<int, 3>> boundary_of(const fem::Mesh& m) {
    // Maps a triangle's sorted nodes to the number of tetrahedra that have it and to its nodes in
    // the turning order last seen.
    std::map<std::array<int, 3>, std::pair<int, std::array<int, 3>>> seen;
    for (const fem::Element& e : m.elements) {
        const int a = e.nodes[0], b = e.nodes[1], c = e.nodes[2], d = e.nodes[3];
        // These orders turn each side outwards provided the tetrahedron's volume is positive,
        // which the tests check for each element.
        for (const std::array<int, 3>& t : {std::array<int, 3>{a, c, b}, {a, b, d}, {b, c, d}, {a, d, c}}) {
            // Two neighbours run round their common triangle in opposite directions; sorting the
            // nodes brings both to the same entry.
            std::array<int, 3> key = t;
            std::sort(key.begin(), key.end());
            auto& entry = seen[key];
            ++entry.first;
            entry.second = t;
        }
    }
    std::vector<std::array<int, 3>> out;
    // A triangle counted twice lies inside. Neighbours must share nodes by index for this: with
    // duplicated nodes at one place, inner triangles would be taken for boundary.
    for (const auto& [key, entry] : seen)
        if (entry.first == 1) out.push_back(entry.second);
    return out;
}

class FemMeshTest : public KernelTest {};

TEST_F(FemMeshTest, BlockFilledWithTetrahedra) {
    const int b = block(100, 50, 20, {-30, 12, 7});
    fem::TetSpec spec;
    spec.body = b;
    spec.size = 10;
    const fem::Mesh m = fem::mesh_tetrahedra(spec);
    ASSERT_GT(m.elements.size(), 100u);
    double total = 0;
    for (const fem::Element& e : m.elements) {
        ASSERT_EQ(e.nodes.size(), 4u);
        EXPECT_EQ(e.entity, b);
        const double v = tet_volume(m, e);
        EXPECT_GT(v, 0);
        total += v;
    }
    EXPECT_LT(rel(total, 100000), 1e-6);
    for (const fem::Node& n : m.nodes) {
        int where = 0;
        ZQ_BODY_ask_containment(b, n.point.data(), &where);
        // Nodes on the surface are as good as nodes inside; only those outside the block are
        // wrong.
        EXPECT_NE(where, ZQ_OUTSIDE);
    }
    double area = 0;
    // A crack between tetrahedra would leave inner triangles in the boundary and push the area
    // above the block's 16000, even where the volumes still add up.
    for (const auto& t : boundary_of(m)) area += norm(area_vector(m, {t[0], t[1], t[2]}));
    EXPECT_LT(rel(area, 2 * (100 * 50 + 100 * 20 + 50 * 20)), 1e-6);
}

// Quadrilaterals on the top face: 100/s x 50/s of them; an edge cut into
// more pieces carries its count over to the edge opposite.
TEST_F(FemMeshTest, TopFaceAsQuadrilateralGrid) {
    const int b = block(100, 50, 20);
    const int top = face_at(b, 2, 20);
    int long_edge = 0;
    for (int e : edges_at_height(b, 20)) {
        double length = 0;
        ZQ_EDGE_ask_length(e, &length);
        if (std::fabs(length - 100) < 1e-9) long_edge = e;
    }
    ASSERT_NE(long_edge, 0);
    struct Case {
        double size;
        int pieces;  // of the long edge, 0: by the size
        std::size_t count;
    };
    // Size 10 gives 10 x 5 = 50 elements and size 12.5 gives 8 x 4 = 32. With 13 pieces set on one
    // long edge the opposite edge follows, and the short sides stay at 5: 13 x 5 = 65.
    for (const Case& c : {Case{10, 0, 50}, Case{12.5, 0, 32}, Case{10, 13, 65}}) {
        SCOPED_TRACE(c.size + c.pieces);
        fem::ShellSpec spec;
        spec.faces = {top};
        spec.size = c.size;
        spec.quadrilaterals = true;
        if (c.pieces) spec.edges = {{long_edge, true, static_cast<double>(c.pieces)}};
        const fem::Mesh m = fem::mesh_shells(spec);
        ASSERT_EQ(m.elements.size(), c.count);
        double area = 0;
        for (const fem::Element& e : m.elements) {
            ASSERT_EQ(e.nodes.size(), 4u);
            const P a = area_vector(m, e.nodes);
            EXPECT_GT(a[2], 0);  // counter-clockwise seen from above
            area += norm(a);
        }
        EXPECT_LT(rel(area, 5000), 1e-9);
    }
}

// Triangles: no side longer than the size, the face's area (a curved
// face's within its facets' shortfall), turned outwards.
TEST_F(FemMeshTest, FacesAsTrianglesNoLongerThanTheSize) {
    struct Case {
        const char* what;
        int body;
        int face;
        P centre;
        double area, tolerance;
    };
    const int b = block(100, 50, 20);
    const int c = cylinder({4, -3, 2}, {0, 0, 1}, 20, 30);
    int side = 0;
    for (int f : host::kernel::faces_of(c))
        if (face_type(f) == ZQ_SURF_CYLINDER) side = f;
    // The centres are the middles of the bodies, from which outwards is judged: the cylinder
    // starts at z = 2 and is 30 high, so 17. At least 13 chords are needed round the circle to
    // stay within 10, and 13 equal ones lose about 0.97 % of the area, just inside the tolerance
    // of 0.01.
    const Case cases[] = {
        {"top of a block", b, face_at(b, 2, 20), {50, 25, 10}, 5000, 1e-9},
        {"side of a cylinder", c, side, {4, -3, 17}, 2 * kPi * 20 * 30, 0.01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fem::ShellSpec spec;
        spec.faces = {k.face};
        spec.size = 10;
        const fem::Mesh m = fem::mesh_shells(spec);
        double area = 0;
        for (const fem::Element& e : m.elements) {
            ASSERT_EQ(e.nodes.size(), 3u);
            EXPECT_EQ(e.entity, k.face);
            for (int i = 0; i < 3; ++i) EXPECT_LE(norm(sub(at(m, e.nodes[i]), at(m, e.nodes[(i + 1) % 3]))), 10 + 1e-9);
            const P a = area_vector(m, e.nodes);
            // Both bodies are convex and the centre is inside, so a triangle faces outwards
            // exactly when its area vector points away from the centre.
            EXPECT_GT(dot(a, sub(at(m, e.nodes[0]), k.centre)), 0);
            area += norm(a);
        }
        EXPECT_LT(rel(area, k.area), k.tolerance);
        for (const fem::Node& n : m.nodes) {
            int where = 0;
            ZQ_BODY_ask_containment(k.body, n.point.data(), &where);
            // Being inside is not enough here: the triangles' flat insides may cut below the
            // cylinder, but their nodes have to lie on the surface.
            EXPECT_EQ(where, ZQ_ON);
        }
    }
}

// An edge cut into 7 has 8 nodes (6 on the edge, its two vertices), shared
// by both faces beside it.
TEST_F(FemMeshTest, EdgeCutByCountIsSharedByItsFaces) {
    const int b = block(100, 50, 20);
    const int top = face_at(b, 2, 20), front = face_at(b, 1, 0);
    int edge = 0;
    // The edge wanted is the one that top and front have in common, found by going from the top's
    // edges to the faces beside each.
    for (int e : connected(top, ZQ_CLASS_EDGE))
        for (int f : connected(e, ZQ_CLASS_FACE))
            if (f == front) edge = e;
    ASSERT_NE(edge, 0);
    fem::ShellSpec spec;
    spec.faces = {top, front};
    spec.size = 10;
    spec.edges = {{edge, true, 7}};
    const fem::Mesh m = fem::mesh_shells(spec);
    // Holds the indices of the nodes within the edge. The nodes at its two ends are marked with
    // their vertices instead, and are counted separately below.
    std::set<int> on_edge;
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].on == fem::On::edge && m.nodes[i].entity == edge) on_edge.insert(static_cast<int>(i));
    const std::vector<int> vertices = connected(edge, ZQ_CLASS_VERTEX);
    int vertex_nodes = 0;
    for (const fem::Node& n : m.nodes)
        if (n.on == fem::On::vertex && std::count(vertices.begin(), vertices.end(), n.entity)) ++vertex_nodes;
    EXPECT_EQ(on_edge.size() + vertex_nodes, 8u);
    // Both faces use every node of the edge.
    for (int face : {top, front}) {
        // Equal sets mean that the faces meet in the same nodes. A face with its own copies along
        // the edge would leave some of these indices unused.
        std::set<int> used;
        for (const fem::Element& e : m.elements)
            if (e.entity == face)
                for (int n : e.nodes)
                    if (on_edge.count(n)) used.insert(n);
        EXPECT_EQ(used, on_edge);
    }
}

// An edge cut into fewer pieces than the size asks (4 pieces of 25 on a
// side of 100, size 10) keeps them: the triangles beside it keep sides as
// long, the rest of the face is cut to the size, and the mesh ends.
TEST_F(FemMeshTest, EdgeCutCoarserThanTheSizeKeepsItsPieces) {
    const int b = block(100, 50, 20);
    const int top = face_at(b, 2, 20), front = face_at(b, 1, 0);
    int edge = 0;
    for (int e : connected(top, ZQ_CLASS_EDGE))
        for (int f : connected(e, ZQ_CLASS_FACE))
            if (f == front) edge = e;
    ASSERT_NE(edge, 0);
    fem::ShellSpec spec;
    spec.faces = {top};
    spec.size = 10;
    // The size alone would ask for 10 pieces on this edge; the count takes precedence and leaves
    // pieces of 25, which is why the longest side allowed below is 25 and not 10.
    spec.edges = {{edge, true, 4}};
    const fem::Mesh m = fem::mesh_shells(spec);
    double area = 0;
    double longest = 0;
    for (const fem::Element& e : m.elements) {
        area += norm(area_vector(m, e.nodes));
        for (int i = 0; i < 3; ++i)
            longest = std::max(longest, norm(sub(at(m, e.nodes[i]), at(m, e.nodes[(i + 1) % 3]))));
    }
    EXPECT_LT(rel(area, 5000), 1e-9);
    EXPECT_LE(longest, 25 + 1e-9);
    int on_edge = 0;
    for (const fem::Node& n : m.nodes)
        if (n.on == fem::On::edge && n.entity == edge) ++on_edge;
    // Four pieces have three nodes between them; the two end nodes belong to the vertices.
    EXPECT_EQ(on_edge, 3);
}

TEST_F(FemMeshTest, CylinderOfQuadraticTetrahedra) {
    const int b = cylinder({4, -3, 2}, {0, 0, 1}, 20, 30);
    int side = 0;
    for (int f : host::kernel::faces_of(b))
        if (face_type(f) == ZQ_SURF_CYLINDER) side = f;
    ASSERT_NE(side, 0);
    // The two rims of the side. The seam is left out because it is a line.
    std::set<int> circles;
    for (int e : connected(side, ZQ_CLASS_EDGE)) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
        if (type == ZQ_CURVE_CIRCLE) circles.insert(e);
    }
    fem::TetSpec spec;
    spec.body = b;
    spec.size = 7;
    spec.quadratic = true;
    const fem::Mesh m = fem::mesh_tetrahedra(spec);
    double total = 0;
    int on_side = 0;
    for (const fem::Element& e : m.elements) {
        ASSERT_EQ(e.nodes.size(), 10u);
        const double v = tet_volume(m, e);
        EXPECT_GT(v, 0);
        total += v;
        // Nodes 0 to 3 are the corners and 4 to 9 the mid-side nodes. Those on the side or its
        // rims must lie on the true cylinder of radius 20 about (4, -3), not halfway along the
        // straight chord; the others are skipped.
        for (int k = 4; k < 10; ++k) {
            const fem::Node& n = m.nodes[e.nodes[k]];
            if (!((n.on == fem::On::face && n.entity == side) || (n.on == fem::On::edge && circles.count(n.entity))))
                continue;
            ++on_side;
            EXPECT_NEAR(std::hypot(n.point[0] - 4, n.point[1] + 3), 20, 1e-6);
        }
    }
    // Without this the radius check could pass by never having met a node on the side.
    EXPECT_GT(on_side, 0);
    // The tetrahedra fill the closed surface of their boundary triangles.
    double enclosed = 0;
    // Each outward triangle forms a signed tetrahedron with the origin. Over a closed surface
    // these add up to the enclosed volume, wherever the origin lies.
    for (const auto& t : boundary_of(m)) enclosed += dot(at(m, t[0]), cross(at(m, t[1]), at(m, t[2]))) / 6;
    EXPECT_LT(rel(total, enclosed), 1e-6);
    // The volume is taken from the straight corners, so it falls short of the round body's: 18
    // equal chords round the circle lose about 2 %.
    EXPECT_LT(rel(total, volume(b)), 0.05);
}

// Holes, seams and poles: the tetrahedra fill the closed surface of the
// faces' triangles, whatever their kind.
TEST_F(FemMeshTest, CurvedAndPiercedSolidsFilled) {
    struct Case {
        const char* what;
        std::function<int()> make;
    };
    const Case cases[] = {
        {"block pierced by a cylinder",
         [] {
             // The block reaches from z = -2 to 13 and the tool from -5 to 25, so the hole goes
             // right through. The boolean changes the block in place, which keeps its number.
             const int b = block(60, 40, 15, {3, 1, -2});
             const int tool = cylinder({30, 21, -5}, {0, 0, 1}, 9, 30);
             ZQ_BODY_boolean(b, tool, ZQ_SUBTRACT);
             return b;
         }},
        {"sphere",
         [] {
             const double c[3] = {5, -7, 11};
             int b = 0;
             ZQ_BODY_make_sphere(c, 13, &b);
             return b;
         }},
        {"cone",
         [] {
             const double base[3] = {0, 0, 0}, axis[3] = {0, 1, 0};
             int b = 0;
             ZQ_BODY_make_cone(base, axis, 14, 5, 22, &b);
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int b = c.make();
        // The values in braces are the body, the size, straight-sided elements and an empty last
        // member.
        const fem::Mesh m = fem::mesh_tetrahedra({b, 6, false, {}});
        double total = 0, enclosed = 0;
        for (const fem::Element& e : m.elements) {
            const double v = tet_volume(m, e);
            EXPECT_GT(v, 0);
            total += v;
        }
        for (const auto& t : boundary_of(m)) enclosed += dot(at(m, t[0]), cross(at(m, t[1]), at(m, t[2]))) / 6;
        EXPECT_LT(rel(total, enclosed), 1e-6);
        EXPECT_LT(rel(total, volume(b)), 0.05);
    }
}

TEST_F(FemMeshTest, Refusals) {
    const int b = block(100, 50, 20);
    const int top = face_at(b, 2, 20);
    const int edge = connected(top, ZQ_CLASS_EDGE).front();
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    // Each call has one thing wrong with it. Bad numbers get the code for degenerate input and
    // entities of the wrong kind get their own. Size 0.01 is positive, but cubes of that size
    // would number about 1e11 in this block.
    const Case cases[] = {
        {"tetrahedra of size 0", [&] { fem::mesh_tetrahedra({b, 0, false, {}}); }, KERNEL_ERR_DEGENERATE},
        {"shells of size 0", [&] { fem::mesh_shells({{top}, 0, false, {}}); }, KERNEL_ERR_DEGENERATE},
        {"tetrahedra too small to hold", [&] { fem::mesh_tetrahedra({b, 0.01, false, {}}); }, KERNEL_ERR_DEGENERATE},
        {"a face given as a body", [&] { fem::mesh_tetrahedra({top, 10, false, {}}); }, KERNEL_ERR_WRONG_ENTITY},
        {"a body given as a face", [&] { fem::mesh_shells({{b}, 10, false, {}}); }, KERNEL_ERR_WRONG_ENTITY},
        {"an edge cut into 0", [&] { fem::mesh_shells({{top}, 10, false, {{edge, true, 0}}}); }, KERNEL_ERR_DEGENERATE},
        {"a face given as an edge", [&] { fem::mesh_shells({{top}, 10, false, {{top, true, 3}}}); },
         KERNEL_ERR_WRONG_ENTITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raised(c.call), c.code);
    }
}

}  // namespace

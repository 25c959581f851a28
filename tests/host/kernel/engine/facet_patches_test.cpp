// The facet mesher's patches: a large curved face meshed in pieces gives a
// closed, consistently oriented surface as close to the body as the face
// meshed whole.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "host/kernel/mesh/facet_mesh.h"
#include "tests/host/kernel/engine/kernel_test.h"

namespace {

using P = std::array<double, 3>;
namespace hk = host::kernel;

class FacetPatches : public KernelTest {};

struct Surface {
    long triangles = 0;
    std::size_t pieces = 0;
    std::set<unsigned> faces;  // the face objects the pieces name
    int open_edges = 0;        // directed edges without their reverse
    int twice = 0;             // directed edges used twice (flipped pieces)
    double volume = 0;         // by the divergence theorem
};

Surface survey(const std::vector<hk::MeshFace>& mesh) {
    Surface s;
    s.pieces = mesh.size();
    std::map<std::pair<P, P>, int> directed;
    for (const auto& f : mesh) {
        s.faces.insert(f.face);
        for (const auto& t : f.triangles) {
            ++s.triangles;
            const P& a = f.points[t[0]];
            const P& b = f.points[t[1]];
            const P& c = f.points[t[2]];
            s.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                         a[2] * (b[0] * c[1] - b[1] * c[0])) /
                        6.0;
            // Triangles that fold onto a pole are no part of the surface.
            if (a == b || b == c || c == a) continue;
            for (int k = 0; k < 3; ++k) ++directed[{f.points[t[k]], f.points[t[(k + 1) % 3]]}];
        }
    }
    for (const auto& [edge, uses] : directed) {
        if (uses > 1) ++s.twice;
        if (!directed.contains({edge.second, edge.first})) ++s.open_edges;
    }
    return s;
}

TEST_F(FacetPatches, ALargeSphereIsMeshedInClosedPatchesOfTheSameFace) {
    const double centre[3] = {0, 0, 0};
    const double radius = 60, chord = 0.02;
    int ball = 0;
    ZQ_BODY_make_sphere(centre, radius, &ball);
    const Surface whole = survey(hk::mesh_body(ball, chord, 0.0, false));
    const auto patched_mesh = hk::mesh_body(ball, chord, 0.0, true);
    const Surface patched = survey(patched_mesh);

    EXPECT_EQ(whole.pieces, 1u);
    EXPECT_GT(patched.pieces, 2u);
    EXPECT_EQ(patched.faces, whole.faces);
    EXPECT_EQ(patched.open_edges, 0);
    EXPECT_EQ(patched.twice, 0);
    EXPECT_NEAR(static_cast<double>(patched.triangles) / static_cast<double>(whole.triangles), 1.0, 0.25);
    // Inscribed triangles: the volume falls short of the sphere's by about
    // the chord times the area, never more.
    const double sphere = 4.0 / 3.0 * kPi * radius * radius * radius;
    const double shortfall = chord * 4.0 * kPi * radius * radius;
    EXPECT_LT(patched.volume, sphere);
    EXPECT_GT(patched.volume, sphere - 1.5 * shortfall);
    // Points on the cut edges come from their curves, made within the
    // kernel's tolerance of the surface.
    for (const auto& f : patched_mesh)
        for (const P& p : f.points) ASSERT_NEAR(std::hypot(p[0], p[1], p[2]), radius, 1e-5);
}

TEST_F(FacetPatches, PlanarAndSmallFacesStayWhole) {
    const double base[3] = {5, -3, 2}, axis[3] = {0, 0, 1};
    int cylinder = 0;
    ZQ_BODY_make_cylinder(base, axis, 40, 100, &cylinder);
    // Coarse: no face is cut.
    const auto coarse = hk::mesh_body(cylinder, 0.5, 0.0, true);
    EXPECT_EQ(coarse.size(), hk::mesh_body(cylinder, 0.5, 0.0, false).size());
    // Fine: the side is cut, the two flat ends are not; the surface stays
    // closed.
    const auto whole = hk::mesh_body(cylinder, 0.01, 0.0, false);
    const auto fine = hk::mesh_body(cylinder, 0.01, 0.0, true);
    const Surface s = survey(fine);
    EXPECT_GT(fine.size(), whole.size());
    EXPECT_EQ(s.open_edges, 0);
    EXPECT_EQ(s.twice, 0);
    const double volume = kPi * 40 * 40 * 100;
    EXPECT_NEAR(s.volume, volume, volume * 1e-3);
}

}  // namespace

// Loads and boundary conditions resolved onto the nodes of the meshed
// 100 x 50 x 20 block's Tessaly part: checked by sums, moments and sets of
// nodes, over tetrahedral (4 and 10 nodes) and shell meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace resolve_test {

namespace ha = host::analysis;
namespace ho = host::objects;
using Vec = std::array<double, 3>;

Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The sums of a resolution: the force, its moment about a point, and the
// nodal values.
struct Sums {
    Vec force{};
    Vec moment{};
    double value = 0;
};
// The lever arm runs from `about` to the node and comes first in the cross product; swapped, the
// moment would change sign. An arm (1, 0, 0) with a force (0, 0, -2) gives (0, 2, 0). An empty
// resolution gives zero sums, and a node listed twice counts twice.
Sums sums_of(const std::vector<ha::NodalValue>& nodal, const Vec& about) {
    Sums s;
    for (const ha::NodalValue& v : nodal) {
        s.force = add(s.force, v.force);
        s.moment = add(s.moment, cross(sub(ha::node_data(v.node)->point, about), v.force));
        s.value += v.value;
    }
    return s;
}

// The tolerance is absolute, so callers scale it by the size of the load. The checks are EXPECTs,
// so a mismatch in one component does not hide the other two.
void expect_vec_near(const Vec& got, const Vec& want, double tol, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

// How the block is meshed.
enum class MeshKind { tet4, tet10, quads, triangles };
const char* name_of(MeshKind k) {
    switch (k) {
        case MeshKind::tet4: return "4-node tetrahedra";
        case MeshKind::tet10: return "10-node tetrahedra";
        case MeshKind::quads: return "quadrilateral shells";
        case MeshKind::triangles: return "triangular shells";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a kind that was added but not named.
    return "";
}

// Fixture that builds the model in steps that have to keep their order: `tessaly_of_block` sets
// the three tags at the end of the class, `mesh` and the face lookups need `body_`, `scalar` needs
// `tess_`, and `load` and `bc` need `case_`. Resolution then works on whatever mesh, material and
// thickness exist when it is called.
class Resolve : public sftest::SfTest {
protected:
    // The block's Tessaly part (the work part) in language `language`, and
    // a load case "LC1".
    void tessaly_of_block(const char* language = nullptr) {
        master_with_block();
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tess_), 0);
        body_ = sftest::live_body_of(tess_);
        ASSERT_NE(body_, NULL_TAG);
        if (language) ASSERT_EQ(KX_SF_set_cur_anl_lang(language), 0);
        ASSERT_EQ(KX_SF_create_load_case("LC1", &case_), 0);
    }
    // The block's face flat at coordinate `axis` = value.
    tag face_at(int axis, double value) const {
        return sftest::flat_face(body_, axis, value);
    }
    // The block's edge along X at y = y0, z = z0.
    tag edge_along_x(double y0, double z0) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            const tag edge = host::kernel::object_of(e);
            double b[6];
            PX_ask_box(edge, b);
            if (b[3] - b[0] > 99 && std::abs(b[1] - y0) < 1e-9 && std::abs(b[2] - z0) < 1e-9) return edge;
        }
        return NULL_TAG;
    }
    // Meshes the block (tetrahedra) or its top face (shells); the mesh.
    tag mesh(MeshKind kind, double size) {
        tag recipe = NULL_TAG;
        if (kind == MeshKind::tet4 || kind == MeshKind::tet10) {
            const KX_SF_tet_parms_t parms{size, kind == MeshKind::tet10 ? 10 : 4, 0};
            EXPECT_EQ(KX_SF_create_tet_mesh(1, &body_, parms, &recipe), 0);
        } else {
            KX_SF_ansys_parms_t r{};
            r.element_size = size;
            r.area_transition = 1.3;
            r.area_expansion = r.volume_expansion = 1;
            // Shells are made on the face z = 20 only, so a load on another face or on the body
            // finds no shell nodes of its own there. The element type's name alone decides between
            // quadrilaterals and triangles.
            const tag top = face_at(2, 20);
            EXPECT_EQ(KX_SF_create_2d_ansys_mesh(&r, kind == MeshKind::quads ? "SHELL63" : "SHELL63_T3", 1, &top,
                                                 &recipe),
                      0);
        }
        return ha::mesh_of_recipe(recipe);
    }
    // Loads and conditions take their values as tags of scalar objects, not as numbers, so each
    // constant is wrapped in a scalar of the Tessaly part first.
    tag scalar(double value) const {
        tag s = NULL_TAG;
        EXPECT_EQ(KX_SO_create_scalar_double(tess_, 0, value, &s), 0);
        return s;
    }
    // The vectors are taken by value because the call wants pointers to non-const tags. How many
    // `values` are needed follows from the type and direction: three for components, one for a
    // magnitude. Every load goes into `case_`.
    tag load(int type, std::vector<tag> geometry, std::vector<tag> values, int direction = 0, tag csys = NULL_TAG) {
        tag made = NULL_TAG;
        EXPECT_EQ(KX_SF_create_load(type, static_cast<int>(geometry.size()), geometry.empty() ? nullptr : geometry.data(),
                                    values.data(), case_, csys, direction, &made),
                  0)
            << "load type " << type;
        return made;
    }
    // A whole-model load (gravity, centrifugal): made with its defaults,
    // then given its values.
    tag whole_model(int type, std::vector<double> values, int direction = 0) {
        const tag made = load(type, {}, {}, direction);
        EXPECT_EQ(KX_SF_edit_load(made, values.data()), 0) << "load type " << type;
        return made;
    }
    // Works like `load`, except that an empty `values` is passed as a null pointer, for kinds such
    // as 4, 5 and 7 that have none. A NULL_TAG among the values leaves that component without a
    // scalar, and so free.
    tag bc(int type, std::vector<tag> geometry, std::vector<tag> values, int direction = 0, tag csys = NULL_TAG) {
        tag made = NULL_TAG;
        EXPECT_EQ(KX_SF_create_bc(type, static_cast<int>(geometry.size()), geometry.data(),
                                  values.empty() ? nullptr : values.data(), case_, csys, direction, &made),
                  0)
            << "condition type " << type;
        return made;
    }
    // A material of the density (kg/mm^3) linked to the mesh.
    void material(tag mesh_tag, double density) {
        KX_SF_matl_prop_t p{};
        p.youngs_modulus[0] = 205000;
        p.poissons_ratio[0] = 0.29;
        p.mass_density = density;
        p.reference_temperature = 293.15;
        tag m = NULL_TAG;
        ASSERT_EQ(KX_SF_create_material("Test steel", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &m), 0);
        ASSERT_EQ(KX_SF_link_material(mesh_tag, m), 0);
    }
    // The mesh's nodes whose coordinate `axis` is `value`.
    static std::set<tag> nodes_at(tag mesh_tag, int axis, double value) {
        std::set<tag> out;
        for (tag n : ha::mesh_nodes(mesh_tag))
            if (std::abs(ha::node_data(n)->point[axis] - value) < 1e-9) out.insert(n);
        return out;
    }
    // Adds up a sixth of the triple product of the three edges leaving each element's first node;
    // edges (1, 0, 0), (0, 1, 0), (0, 0, 1) give 1/6. The volume is signed, so an inverted element
    // would lower the sum. Only the first four nodes are read, which serves both kinds of
    // tetrahedra but not shells.
    static double volume_of(tag mesh_tag) {
        double v = 0;
        for (tag e : ha::mesh_elements(mesh_tag)) {
            const auto& n = ha::element_data(e)->nodes;
            const Vec a = ha::node_data(n[0])->point;
            const Vec b = sub(ha::node_data(n[1])->point, a), c = sub(ha::node_data(n[2])->point, a),
                      d = sub(ha::node_data(n[3])->point, a);
            v += (b[0] * (c[1] * d[2] - c[2] * d[1]) - b[1] * (c[0] * d[2] - c[2] * d[0]) +
                  b[2] * (c[0] * d[1] - c[1] * d[0])) /
                 6;
        }
        return v;
    }
    // The host's error code of a resolution that raises, 0 when it does not.
    template <class F>
    static int code_of(F&& f) {
        return host::caught(f);
    }
    // A coordinate system at (3, 4, 5) whose X runs along absolute Y, Y
    // along -X and Z along Z.
    static tag turned_csys() {
        // The rows are the system's X, Y and Z axes in absolute coordinates. A vector (a, b, c)
        // given in this system is therefore (-b, a, c) in absolute ones, which the tests below
        // rely on.
        const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        const double origin[3] = {3, 4, 5};
        tag matrix = NULL_TAG, csys = NULL_TAG;
        EXPECT_EQ(KX_CSYS_create_matrix(m, &matrix), 0);
        EXPECT_EQ(KX_CSYS_create_csys(origin, matrix, &csys), 0);
        return csys;
    }
    static tag point_at(double x, double y, double z) {
        double at[3] = {x, y, z};
        tag p = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &p), 0);
        return p;
    }
    // Adds the counts for both arguments, so that a new mark of either kind shows in a comparison
    // before and after.
    static int marks() {
        int n0 = 0, n1 = 0;
        KX_UNDO_ask_number_of_marks(0, &n0);
        KX_UNDO_ask_number_of_marks(1, &n1);
        return n0 + n1;
    }

    // All three stay NULL_TAG until the set-up has run. A test that loops over cases sets them
    // anew on each pass, so tags from an earlier pass must not be carried over.
    tag tess_ = NULL_TAG;
    tag body_ = NULL_TAG;
    tag case_ = NULL_TAG;
};

// ---- pressures ----

struct PressureCase {
    MeshKind kind;
    double size;
    int axis;      // the face is flat along this axis
    double at;     // at this coordinate
    double area;   // its area
    Vec centre;    // its centre
};

// A uniform pressure has its resultant at the centroid of the face, so the moment about `centre`
// has to vanish. This catches a wrong split between nodes that the force sum alone would miss.
TEST_F(Resolve, PressureSumsToPTimesAreaAgainstTheNormalWithoutMoment) {
    const PressureCase cases[] = {
        {MeshKind::tet4, 12.5, 2, 20, 5000, {50, 25, 20}},
        {MeshKind::tet4, 12.5, 0, 100, 1000, {100, 25, 10}},
        {MeshKind::tet10, 20, 2, 20, 5000, {50, 25, 20}},
        {MeshKind::tet10, 20, 1, 0, 2000, {50, 0, 10}},
        {MeshKind::quads, 12.5, 2, 20, 5000, {50, 25, 20}},
        {MeshKind::triangles, 15, 2, 20, 5000, {50, 25, 20}},
    };
    for (const PressureCase& c : cases) {
        // Each case needs another mesh, and the set-up makes a part "tp" and a case "LC1" under
        // the same names, so every pass starts over before building them.
        fresh();
        tessaly_of_block();
        const tag m = mesh(c.kind, c.size);
        const tag face = face_at(c.axis, c.at);
        ASSERT_NE(face, NULL_TAG);
        const double p = 3;
        const tag pressure = load(3, {face}, {scalar(p)});
        const auto nodal = ha::resolve_load(pressure);
        // The outward normal: +axis at the upper side of the block.
        Vec normal{};
        // The test on `at` works because the block starts at 0 on every axis: a face at 0 looks
        // down the axis, any other looks up it. The top face expects -3 * 5000 = -15000 along Z,
        // the face y = 0 expects +3 * 2000 = 6000 along Y.
        normal[c.axis] = c.at > 0 ? 1 : -1;
        Vec want{};
        want[c.axis] = -p * c.area * normal[c.axis];
        const Sums s = sums_of(nodal, c.centre);
        const std::string what = std::string(name_of(c.kind)) + " axis " + std::to_string(c.axis);
        expect_vec_near(s.force, want, p * c.area * 1e-9, what);
        // A moment is a force times a length, so its tolerance is also scaled by 100, the block's
        // longest side.
        expect_vec_near(s.moment, {0, 0, 0}, p * c.area * 100 * 1e-9, what + " moment");
        // Every node resolved lies on the face; linear elements give each
        // of its nodes a share.
        std::set<tag> resolved;
        for (const auto& v : nodal) resolved.insert(v.node);
        const std::set<tag> on = nodes_at(m, c.axis, c.at);
        for (tag n : resolved) EXPECT_TRUE(on.count(n)) << what << " node off the face";
        // Sets are not compared for 10-node elements: on a straight-sided six-node triangle a
        // uniform pressure puts a third of the load on each mid-side node and nothing on the
        // corners, so corner nodes need not appear.
        if (c.kind != MeshKind::tet10) EXPECT_EQ(resolved, on) << what;
    }
}

// The load is made once and resolved twice, which shows that the value is read at each resolution
// and not fixed at creation. Over 5000 mm^2, p = 2 gives -10000 and p = 3.5 gives -17500.
TEST_F(Resolve, ResolutionFollowsTheValuesExpression) {
    tessaly_of_block();
    mesh(MeshKind::tet4, 12.5);
    tag exp = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("p=2", &exp), 0);
    tag s = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_exp(tess_, 0, exp, &s), 0);
    const tag pressure = load(3, {face_at(2, 20)}, {s});
    EXPECT_NEAR(sums_of(ha::resolve_load(pressure), {}).force[2], -10000, 1e-5);
    ASSERT_EQ(KX_MODL_edit_exp("p=3.5"), 0);
    // The edited expression is brought up to date before the load is resolved again.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(sums_of(ha::resolve_load(pressure), {}).force[2], -17500, 1e-5);
}

// Tetrahedra and shells lie on the same top face. Each mesh is to carry the full 1.25 * 5000 =
// 6250 rather than a share of it, so the sum over both would be twice the load.
TEST_F(Resolve, EveryMeshOnTheFaceTakesThePressureInFull) {
    tessaly_of_block();
    const tag tets = mesh(MeshKind::tet4, 12.5);
    const tag shells = mesh(MeshKind::quads, 12.5);
    const tag pressure = load(3, {face_at(2, 20)}, {scalar(1.25)});
    double per_mesh[2] = {0, 0};
    // The comparison serves as the index: false, 0, gathers the tetrahedra's nodes and true, 1,
    // the shells'.
    for (const auto& v : ha::resolve_load(pressure)) per_mesh[ha::node_data(v.node)->mesh == shells] += v.force[2];
    EXPECT_NEAR(per_mesh[0], -6250, 1e-6);
    EXPECT_NEAR(per_mesh[1], -6250, 1e-6);
    EXPECT_NE(tets, shells);
}

// ---- forces ----

struct ForceCase {
    const char* what;
    int axis;          // the face flat along this axis at `at` (axis -1: the top front edge)
    double at;
    int direction;     // KX_SF_DIRECTION_*
    std::vector<double> values;
    Vec sum;           // the resolved sum
    Vec centre;        // where the spread force's resultant acts
};

TEST_F(Resolve, ForceSpreadSumsToTheForceThroughTheCentre) {
    // A positive magnitude acts along the outward normal, the opposite of a positive pressure. So
    // 250 on x = 100 gives +250 along X, and -37.5 on the bottom, whose normal is -Z, gives +37.5
    // along Z. For the edge, `at` is unused and the centre is its midpoint.
    const ForceCase cases[] = {
        {"components on the top face", 2, 20, KX_SF_DIRECTION_CARTESIAN, {10, 0, -5}, {10, 0, -5}, {50, 25, 20}},
        {"magnitude on the side face", 0, 100, KX_SF_DIRECTION_MAGNITUDE, {250}, {250, 0, 0}, {100, 25, 10}},
        {"magnitude on the bottom face", 2, 0, KX_SF_DIRECTION_MAGNITUDE, {-37.5}, {0, 0, 37.5}, {50, 25, 0}},
        {"normal system on the back face", 1, 50, KX_SF_DIRECTION_NORMAL, {60}, {0, 60, 0}, {50, 50, 10}},
        {"components on an edge", -1, 0, KX_SF_DIRECTION_CARTESIAN, {10, 20, -30}, {10, 20, -30}, {50, 0, 20}},
    };
    for (const MeshKind kind : {MeshKind::tet4, MeshKind::tet10}) {
        fresh();
        tessaly_of_block();
        mesh(kind, 12.5);
        // One model serves all five loads of a mesh kind. They pile up in the same load case, but
        // each is resolved by its own tag, so they do not add to one another.
        for (const ForceCase& c : cases) {
            const tag where = c.axis < 0 ? edge_along_x(0, 20) : face_at(c.axis, c.at);
            ASSERT_NE(where, NULL_TAG) << c.what;
            std::vector<tag> values;
            for (double v : c.values) values.push_back(scalar(v));
            const tag force = load(1, {where}, values, c.direction);
            const Sums s = sums_of(ha::resolve_load(force), c.centre);
            const std::string what = std::string(c.what) + " / " + name_of(kind);
            expect_vec_near(s.force, c.sum, 1e-9 * norm(c.sum), what);
            expect_vec_near(s.moment, {0, 0, 0}, 1e-9 * norm(c.sum) * 100, what + " moment");
        }
    }
}

TEST_F(Resolve, ForceComponentsAreTakenAlongTheSystemsAxes) {
    tessaly_of_block();
    mesh(MeshKind::tet4, 12.5);
    const tag csys = turned_csys();
    const tag force =
        load(1, {face_at(2, 20)}, {scalar(7), scalar(-2), scalar(1.5)}, KX_SF_DIRECTION_CARTESIAN, csys);
    // The components (7, -2, 1.5) become 7 * (0, 1, 0) - 2 * (-1, 0, 0) + 1.5 * (0, 0, 1) = (2, 7,
    // 1.5). The system's origin plays no part for straight axes.
    expect_vec_near(sums_of(ha::resolve_load(force), {}).force, {2, 7, 1.5}, 1e-12, "turned system");
    // Radial about the system's Z axis (through (3, 4)) or about its origin
    // (3, 4, 5): each node's force on the face x = 100 points away from it.
    struct RadialCase {
        int direction;
        Vec (*from)(const Vec& p);
    };
    // The cylindrical arm drops Z, as it is measured from an axis; the spherical one keeps it, as
    // it is measured from a point. A node at (100, 0, 0) gives (97, -4, 0) and (97, -4, -5).
    const RadialCase radial[] = {
        {KX_SF_DIRECTION_CYLINDRICAL, [](const Vec& p) { return Vec{p[0] - 3, p[1] - 4, 0}; }},
        {KX_SF_DIRECTION_SPHERICAL, [](const Vec& p) { return Vec{p[0] - 3, p[1] - 4, p[2] - 5}; }},
    };
    for (const RadialCase& c : radial) {
        const tag outward = load(1, {face_at(0, 100)}, {scalar(40), scalar(0), scalar(0)}, c.direction, csys);
        double total = 0;
        for (const auto& v : ha::resolve_load(outward)) {
            const Vec r = c.from(ha::node_data(v.node)->point);
            // A zero cross product only shows that the force is parallel to the arm; the dot
            // product after it rules out a force pointing inwards. The added 1e-15 and the "or
            // equal" let a node with no force pass.
            EXPECT_NEAR(norm(cross(r, v.force)), 0, 1e-9 * norm(r) * norm(v.force) + 1e-15) << c.direction;
            EXPECT_GE(r[0] * v.force[0] + r[1] * v.force[1] + r[2] * v.force[2], 0) << c.direction;
            // Sizes are added, not vectors: the forces fan out, so their vector sum would be
            // shorter than 40.
            total += norm(v.force);
        }
        // Each node's share of the 40 N, turned: their sizes add up to it.
        EXPECT_NEAR(total, 40, 40 * 1e-9) << c.direction;
    }
}

TEST_F(Resolve, PointsTakeTheForceAtTheirNodesAndConditionsThere) {
    tessaly_of_block();
    const tag m = mesh(MeshKind::tet4, 12.5);
    // Both points are vertices of the block, where the mesh has to have a node at any element
    // size.
    const tag corner = point_at(100, 50, 20), origin = point_at(0, 0, 0);
    auto node_at = [&](const Vec& p) {
        for (tag n : ha::mesh_nodes(m))
            if (norm(sub(ha::node_data(n)->point, p)) < 1e-9) return n;
        return NULL_TAG;
    };
    // One point: its node takes the whole force; two: half each.
    const auto one = ha::resolve_load(load(1, {corner}, {scalar(3), scalar(-4), scalar(12)}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].node, node_at({100, 50, 20}));
    // Exact comparison works here because a single node takes the values undivided, and the halves
    // 1.5, -2 and 6 below are exact in binary too.
    EXPECT_EQ(one[0].force, (Vec{3, -4, 12}));
    const auto two = ha::resolve_load(load(1, {corner, origin}, {scalar(3), scalar(-4), scalar(12)}));
    ASSERT_EQ(two.size(), 2u);
    for (const auto& v : two) EXPECT_EQ(v.force, (Vec{1.5, -2, 6}));
    // Loads and conditions are numbered separately: type 5 is a pin here but a temperature when
    // passed to `load`.
    const auto pinned = ha::resolve_bc(bc(5, {origin}, {}));
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].node, node_at({0, 0, 0}));
    // A point where the mesh has no node.
    const tag between = point_at(50.3, 25.1, 20);
    EXPECT_EQ(code_of([&] { ha::resolve_load(load(1, {between}, {scalar(3), scalar(-4), scalar(12)})); }),
              SF_RESOLVE_ERR_NO_MESH);
}

// ---- mass loads ----

TEST_F(Resolve, GravityIsTheMassTimesTheAccelerationThroughTheCentreOfMass) {
    struct GravityCase {
        MeshKind kind;
        int direction;
        std::vector<double> values;
        Vec acceleration;
    };
    // A magnitude of 9810 acts along absolute -Z, while components carry their own sign.
    const GravityCase cases[] = {
        {MeshKind::tet4, KX_SF_DIRECTION_CARTESIAN, {0, 1500, -9810}, {0, 1500, -9810}},
        {MeshKind::tet4, KX_SF_DIRECTION_MAGNITUDE, {9810}, {0, 0, -9810}},
        {MeshKind::tet10, KX_SF_DIRECTION_CARTESIAN, {-2500, 0, -9810}, {-2500, 0, -9810}},
        {MeshKind::quads, KX_SF_DIRECTION_MAGNITUDE, {9810}, {0, 0, -9810}},
    };
    const double density = 7.85e-6;  // kg/mm^3
    for (const GravityCase& c : cases) {
        fresh();
        tessaly_of_block();
        const tag m = mesh(c.kind, 12.5);
        material(m, density);
        const bool shells = c.kind == MeshKind::quads;
        // Without this call the shells would be resolved with the language's default thickness,
        // and the expected mass would be off by the factor 2.5.
        if (shells) ASSERT_EQ(KX_SF_set_shell_thickness("2.5", 1, &m), 0);
        const tag gravity = whole_model(4, c.values, c.direction);
        // Tonnes: the block's 100,000 mm^3, the top face's 5,000 mm^2 x 2.5.
        const double mass = density * 1e-3 * (shells ? 5000 * 2.5 : 100000);
        // The shells' mass lies in the meshed face itself, so its centre is at z = 20, not offset
        // by half the thickness.
        const Vec centre = shells ? Vec{50, 25, 20} : Vec{50, 25, 10};
        // For the solid, 7.85e-6 * 1e-3 * 100000 = 7.85e-4 t, which at 9810 mm/s^2 weighs about
        // 7.70 N. The shells have 9.8125e-5 t and weigh about 0.963 N.
        const Vec want{mass * c.acceleration[0], mass * c.acceleration[1], mass * c.acceleration[2]};
        const Sums s = sums_of(ha::resolve_load(gravity), centre);
        expect_vec_near(s.force, want, 1e-9 * norm(want), name_of(c.kind));
        expect_vec_near(s.moment, {0, 0, 0}, 1e-9 * norm(want) * 100, std::string(name_of(c.kind)) + " moment");
        // Checks the mesh apart from the load, so that a wrong force can be told from a mesh that
        // does not fill the block.
        if (!shells) EXPECT_NEAR(volume_of(m), 100000, 1e-6);
    }
}

// The values are the angular velocity and the angular acceleration. Both forces grow linearly with
// the distance from the axis, so their sum equals the whole mass placed at the centre of mass.
TEST_F(Resolve, CentrifugalPullsFromTheAxisAndResistsTheSpeedingUp) {
    tessaly_of_block();
    const tag m = mesh(MeshKind::tet4, 12.5);
    const double density = 2.7e-6;
    material(m, density);
    const double omega = 12.5, alpha = 4;
    const double mass = density * 1e-3 * 100000;
    // About the absolute Z axis: the centre of mass is at (50, 25) from it.
    const tag spin = whole_model(10, {omega, 0});
    // With 2.7e-4 t and 12.5^2 = 156.25 this is about (2.109, 1.055, 0). The acceleration below
    // adds (0.027, -0.054, 0).
    const Vec radial{mass * omega * omega * 50, mass * omega * omega * 25, 0};
    expect_vec_near(sums_of(ha::resolve_load(spin), {}).force, radial, 1e-9 * norm(radial), "spinning");
    const tag speeding = whole_model(10, {omega, alpha});
    // Against Z x r: -(-25, 50, 0).
    const Vec with_alpha = add(radial, Vec{mass * alpha * 25, -mass * alpha * 50, 0});
    expect_vec_near(sums_of(ha::resolve_load(speeding), {}).force, with_alpha, 1e-9 * norm(with_alpha), "speeding up");
}

// One gravity load is resolved in three states of the mesh: no density, density with the default
// thickness, then a thickness of its own. The order matters, since the first check needs the mesh
// still without a material.
TEST_F(Resolve, MassLoadsNeedADensityAndShellsAThickness) {
    tessaly_of_block();
    const tag m = mesh(MeshKind::quads, 12.5);
    const tag gravity = whole_model(4, {9810}, KX_SF_DIRECTION_MAGNITUDE);
    EXPECT_EQ(code_of([&] { ha::resolve_load(gravity); }), SF_RESOLVE_ERR_NO_DENSITY);
    material(m, 7.85e-6);
    // The language's default thickness (1 mm), then the mesh's own.
    const double per_mm = -7.85e-9 * 5000 * 9810;
    EXPECT_NEAR(sums_of(ha::resolve_load(gravity), {}).force[2], per_mm, 1e-9);
    ASSERT_EQ(KX_SF_set_shell_thickness("1.5", 1, &m), 0);
    EXPECT_NEAR(sums_of(ha::resolve_load(gravity), {}).force[2], 1.5 * per_mm, 1e-9);
}

// The steps of `tessaly_of_block` are written out here because the test's own language has to be
// loaded before it can be made current.
TEST_F(Resolve, ShellsOfAnElementTypeWithoutThicknessRefuseMassLoads) {
    master_with_block();
    const std::string dir = (std::filesystem::current_path() / "langs").string();
    std::filesystem::create_directory(dir);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the languages are loaded.
    std::ofstream(dir + "/thin.lang") << "LANGUAGE \"ANSYS/No Thickness\"\n"
                                         "    ELEMENT 11 SHELL63 2 4 SHELL63 \"Quadrilateral\"\n"
                                         "    LOAD 4 \"Gravity\" VECTOR MODEL\n"
                                         "END\n";
    // A named object, so that it lives to the end of the test; it has to exist before the
    // languages are loaded.
    const sftest::LanguageDir language_dir(dir);
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    ASSERT_EQ(KX_SF_create_tessaly("tp", &tess_), 0);
    body_ = sftest::live_body_of(tess_);
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/No Thickness"), 0);
    ASSERT_EQ(KX_SF_create_load_case("LC1", &case_), 0);
    const tag m = mesh(MeshKind::quads, 12.5);
    // The density is supplied so that the thickness is the only thing the gravity load lacks;
    // otherwise the missing density could be what is reported.
    material(m, 7.85e-6);
    const tag gravity = whole_model(4, {9810}, KX_SF_DIRECTION_MAGNITUDE);
    EXPECT_EQ(code_of([&] { ha::resolve_load(gravity); }), SF_RESOLVE_ERR_NO_THICKNESS);
}

// ---- temperatures and heat ----

TEST_F(Resolve, TemperatureAndHeatLoadsCarryTheirValuesToTheNodes) {
    tessaly_of_block("ANSYS/Steady State Heat Transfer - Linear Statics Plus");
    const tag m = mesh(MeshKind::tet4, 12.5);
    const tag top = face_at(2, 20);
    // A temperature at every node of the face, and of the body.
    const auto on_face = ha::resolve_load(load(5, {top}, {scalar(351.5)}));
    std::set<tag> nodes;
    for (const auto& v : on_face) {
        nodes.insert(v.node);
        EXPECT_EQ(v.value, 351.5);
        EXPECT_EQ(v.force, (std::array<double, 3>{}));
    }
    EXPECT_EQ(nodes, nodes_at(m, 2, 20));
    EXPECT_EQ(ha::resolve_load(load(5, {body_}, {scalar(280)})).size(), ha::mesh_nodes(m).size());
    // Heat: a flux per area, a total load, a generation per volume.
    struct HeatCase {
        int type;
        tag where;
        double value, total;
    };
    // Here the nodal values are shares that add up: 0.75 * 5000 = 3750 for the flux, 42 as given
    // for the total load whatever the area, and 0.002 * 100000 = 200 for the generation.
    const HeatCase heat[] = {{8, top, 0.75, 0.75 * 5000}, {12, top, 42, 42}, {9, body_, 0.002, 0.002 * 100000}};
    for (const HeatCase& h : heat)
        EXPECT_NEAR(sums_of(ha::resolve_load(load(h.type, {h.where}, {scalar(h.value)})), {}).value, h.total,
                    1e-9 * h.total)
            << "type " << h.type;
}

// ---- boundary conditions ----

TEST_F(Resolve, ConditionsFixExactlyTheNodesOnTheirFace) {
    tessaly_of_block("ANSYS/Steady State Heat Transfer - Linear Statics Plus");
    const tag m = mesh(MeshKind::tet4, 12.5);
    const tag bottom = face_at(2, 0);
    struct BcCase {
        int type;
        std::vector<double> values;  // SF_UNDEFINED_VALUE: no scalar
        // Bit k of the mask tells that values[k] is prescribed. Components 0 and 2 give 1 + 4 =
        // 0x5, components 3 and 4 give 8 + 16 = 0x18, and the temperature at index 6 gives 0x40. A
        // free component has its bit clear and a value of 0, so only the mask tells it from one
        // held at zero.
        unsigned int fixed;
        std::array<double, 7> enforced;
    };
    const double u = SF_UNDEFINED_VALUE;
    const BcCase cases[] = {
        {4, {}, 0x3f, {}},
        {5, {}, 0x7, {}},
        {1, {0.25, u, -0.125}, 0x5, {0.25, 0, -0.125}},
        {3, {u, 0.5, u}, 0x2, {0, 0.5}},
        {2, {0.01, 0.02, u}, 0x18, {0, 0, 0, 0.01, 0.02}},
        {6, {351.5}, 0x40, {0, 0, 0, 0, 0, 0, 351.5}},
    };
    const std::set<tag> on = nodes_at(m, 2, 0);
    for (const BcCase& c : cases) {
        std::vector<tag> values;
        // The comparison with `u` is exact because the table holds copies of that same constant.
        for (double v : c.values) values.push_back(v == u ? NULL_TAG : scalar(v));
        const tag made = bc(c.type, {bottom}, values);
        std::set<tag> resolved;
        for (const ha::NodalConstraint& n : ha::resolve_bc(made)) {
            resolved.insert(n.node);
            EXPECT_EQ(n.fixed, c.fixed) << "type " << c.type;
            EXPECT_EQ(n.values, c.enforced) << "type " << c.type;
        }
        EXPECT_EQ(resolved, on) << "type " << c.type;
    }
    // Insulated constrains nothing.
    EXPECT_TRUE(ha::resolve_bc(bc(7, {bottom}, {})).empty());
    // A turned system: all three values are turned into the absolute axes;
    // a free component there cannot be.
    const tag csys = turned_csys();
    // Turned as (-b, a, c), the values (0.25, 0.5, -0.125) become (-0.5, 0.25, -0.125).
    const tag all_three = bc(1, {bottom}, {scalar(0.25), scalar(0.5), scalar(-0.125)}, 0, csys);
    for (const ha::NodalConstraint& n : ha::resolve_bc(all_three)) {
        EXPECT_EQ(n.fixed, 0x7u);
        EXPECT_EQ(n.values, (std::array<double, 7>{-0.5, 0.25, -0.125}));
    }
    // Refused even though this system's X runs exactly along absolute Y: a turned system needs all
    // three values, whatever the angle.
    const tag partial = bc(1, {bottom}, {scalar(0.25), NULL_TAG, NULL_TAG}, 0, csys);
    EXPECT_EQ(code_of([&] { ha::resolve_bc(partial); }), SF_RESOLVE_ERR_UNRESOLVED);
}

// ---- the solver's query ----

TEST_F(Resolve, TheQueryHandsOutTheResolutionAndChangesNothing) {
    tessaly_of_block("ANSYS/Steady State Heat Transfer - Linear Statics Plus");
    mesh(MeshKind::tet4, 12.5);
    const tag top = face_at(2, 20);
    const tag pressure = load(3, {top}, {scalar(3)});
    const tag fixed = bc(4, {face_at(2, 0)}, {});
    const tag displaced = bc(1, {top}, {scalar(0.5), NULL_TAG, NULL_TAG});
    const tag insulated = bc(7, {top}, {});
    // Taken after all set-up and before the first query, so that any mark or object found later
    // must come from the queries.
    const int before = marks();
    const std::size_t objects = ho::objects_of_part(tess_).size();

    int count = 0;
    unsigned int* nodes = nullptr;
    double* values = nullptr;
    SFLBC_ask_nodal_values(pressure, &count, &nodes, &values);
    const auto nodal = ha::resolve_load(pressure);
    ASSERT_EQ(count, static_cast<int>(nodal.size()));
    double z = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(nodes[i], nodal[i].node);
        // A load hands out four values per node, with the force's Z at offset 2; a condition hands
        // out seven. The nodes come in the order of `resolve_load`.
        z += values[4 * i + 2];
    }
    EXPECT_NEAR(z, -15000, 15000 * 1e-9);
    // Both arrays belong to the caller and are freed before the next query overwrites the
    // pointers.
    SM_free(nodes);
    SM_free(values);

    for (const auto& [object, first] : {std::pair{fixed, 0.0}, std::pair{displaced, 0.5}}) {
        SFLBC_ask_nodal_values(object, &count, &nodes, &values);
        ASSERT_GT(count, 0);
        EXPECT_EQ(values[0], first);
        // The query has no mask: a free component is handed out as SF_UNDEFINED_VALUE, where
        // `resolve_bc` leaves 0 and clears a bit. A fixed component is a real 0.
        EXPECT_EQ(values[1], object == fixed ? 0.0 : SF_UNDEFINED_VALUE);
        EXPECT_EQ(values[6], SF_UNDEFINED_VALUE);  // no temperature
        SM_free(nodes);
        SM_free(values);
    }
    // Insulated: nothing handed out.
    count = 7;
    SFLBC_ask_nodal_values(insulated, &count, &nodes, &values);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(nodes, nullptr);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(ho::objects_of_part(tess_).size(), objects);
}

// ---- refusals ----

TEST_F(Resolve, KindsThatCannotBeResolvedAreRefusedWithACode) {
    tessaly_of_block();
    const tag top = face_at(2, 20);
    const tag edge = edge_along_x(0, 20);
    const tag pressure = load(3, {top}, {scalar(3)});
    // Has to run before the mesh is made. The same load can be resolved afterwards, so it is the
    // missing mesh that is refused here, not the load.
    EXPECT_EQ(code_of([&] { ha::resolve_load(pressure); }), SF_RESOLVE_ERR_NO_MESH);
    mesh(MeshKind::tet4, 12.5);
    struct Refused {
        const char* what;
        tag object;
        int code;
    };
    // These loads are all created without error and refused only when resolved. An edge has no
    // area for a pressure to act on and no single normal for a magnitude to follow. The load case
    // is a valid object, but neither a load nor a condition.
    const Refused refused[] = {
        {"torque", load(6, {top}, {scalar(5), scalar(0), scalar(0)}), SF_RESOLVE_ERR_UNRESOLVED},
        {"pressure on an edge", load(3, {edge}, {scalar(3)}), SF_RESOLVE_ERR_UNRESOLVED},
        {"normal force on an edge", load(1, {edge}, {scalar(3)}, KX_SF_DIRECTION_MAGNITUDE),
         SF_RESOLVE_ERR_UNRESOLVED},
        {"a case", case_, SF_RESOLVE_ERR_NOT_LBC},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(code_of([&] { ha::resolve_load(r.object); }), r.code) << r.what;
        int count = 7;
        unsigned int* nodes = nullptr;
        double* values = nullptr;
        // The query must raise the same code as the direct call; what it leaves in its outputs is
        // not checked.
        EXPECT_EQ(code_of([&] { SFLBC_ask_nodal_values(r.object, &count, &nodes, &values); }), r.code) << r.what;
    }
    // A load is no condition, and the other way round.
    EXPECT_EQ(code_of([&] { ha::resolve_bc(pressure); }), SF_RESOLVE_ERR_NOT_LBC);
    EXPECT_EQ(code_of([&] { ha::resolve_load(bc(4, {top}, {})); }), SF_RESOLVE_ERR_NOT_LBC);
}

}  // namespace resolve_test

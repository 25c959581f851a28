// Point, beam, weld, contact and connection meshes and the automatic face
// subdivision through the interface: counts and lengths against the
// geometry, the refusals, and that a refused creation leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh1d.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace mesh1d_test {

namespace ha = host::analysis;
namespace ho = host::objects;
using Point = std::array<double, 3>;

// These numbers are the element types of the language SetUp makes current. They go into the mesh
// records or come back from recipes and elements; kCombin14 is compared after a request by the
// name "COMBIN14".
constexpr int kMass21 = 1;
constexpr int kCombin14 = 2;
constexpr int kBeam4 = 4;
constexpr int kBeam189 = 5;
constexpr int kMpc184 = 6;

double distance(const Point& a, const Point& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The base of the tests here: SetUp gives each one an analysis part with a current language, and
// the helpers build geometry through the interface but read nodes and elements back through
// host::analysis, so a result is not checked with the call that made it.
class LowMeshes : public sftest::SfTest {
protected:
    void SetUp() override {
        SfTest::SetUp();
        analysis_part();
        ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    }
    // The helpers that return a tag use EXPECT, because the ASSERT macros need a function
    // returning void. After a failed create the test goes on with whatever the tag then holds.
    static tag line(Point a, Point b) {
        line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // The edge lengths are passed as text, and the corner is taken by value because the create
    // call wants a pointer to non-const doubles.
    static tag block(Point corner, const char* x, const char* y, const char* z) {
        const char* edges[3] = {x, y, z};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner.data(), edges, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    // The edge of the body whose box runs from a to b.
    static tag edge_between(tag body, Point a, Point b) {
        // Returns the first edge whose box has the two points as opposite corners, within 1e-9, or
        // NULL_TAG when none fits. The box alone settles it here because the edges sought are
        // straight and run along an axis.
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            const tag edge = host::kernel::object_of(e);
            double box[6] = {};
            PX_ask_box(edge, box);
            // The box holds the low corner in 0 to 2 and the high corner in 3 to 5. Taking min and
            // max per axis lets a and b come in either order: y values 50 and 0 are compared as
            // low 0, high 50.
            bool fits = true;
            for (int k = 0; k < 3; ++k)
                fits = fits && std::abs(box[k] - std::min(a[k], b[k])) < 1e-9 &&
                       std::abs(box[k + 3] - std::max(a[k], b[k])) < 1e-9;
            if (fits) return edge;
        }
        return NULL_TAG;
    }
    // Adds the counts for both values of the first argument, so a mark left under either one shows
    // as a changed sum.
    static int marks() {
        int n0 = 0, n1 = 0;
        KX_UNDO_ask_number_of_marks(0, &n0);
        KX_UNDO_ask_number_of_marks(1, &n1);
        return n0 + n1;
    }
    static std::size_t recipes() { return ho::objects_of_type(HOST_TYPE_MESH_RECIPE).size(); }
    static std::size_t meshes() { return ho::objects_of_type(HOST_TYPE_MESH).size(); }
    static tag mesh_of(tag recipe) { return ha::mesh_of_recipe(recipe); }
    // The tag must be a node that exists: the data is read through the pointer with no test. The
    // point is returned as a copy.
    static Point point_of(tag node) { return ha::node_data(node)->point; }
    // The lengths of a mesh's elements (their first two nodes).
    static std::vector<double> lengths(tag recipe) {
        std::vector<double> out;
        // The results come in the mesh's element order, which is not the order of length; a test
        // that expects mixed lengths sorts them first. A 3-node element is measured between its
        // ends, since its mid node is the third.
        for (tag e : ha::mesh_elements(mesh_of(recipe))) {
            const ha::ElementData* d = ha::element_data(e);
            out.push_back(distance(point_of(d->nodes[0]), point_of(d->nodes[1])));
        }
        return out;
    }
    // The second field picks how the curve is cut: 0 takes the size in the last field, 1
    // (by_count) takes the number in the third. Both helpers ask for merged ends and no reversal,
    // and a test changes the field it is about.
    static KX_SF_1d_mesh_t by_size(double size, int type = kBeam4) { return {type, 0, 0, 1, 0, size}; }
    static KX_SF_1d_mesh_t by_count(int n, int type = kBeam4) { return {type, 1, n, 1, 0, 0}; }
    // Shells of the face (ANSYS quadrilaterals of the size).
    static tag shells(tag face, double size) {
        // The braces zero the fields not named below, so the record holds no stray values.
        KX_SF_ansys_parms_t r{};
        r.element_size = size;
        r.area_transition = 1.3;
        r.area_expansion = r.volume_expansion = 1;
        tag recipe = NULL_TAG;
        EXPECT_EQ(KX_SF_create_2d_ansys_mesh(&r, "SHELL63", 1, &face, &recipe), 0);
        return recipe;
    }
};

// ---- beams ----

struct BeamCase {
    const char* what;
    KX_SF_1d_mesh_t mesh;
    int elements;
    // The length expected of each element, which is also the spacing of the nodes along x: the
    // line's 100 divided by the element count.
    double each;
};

// A size gives ceil(100 / size) elements, at least one: 100 / 30 = 3.33 becomes 4 of 25, so the
// size is an upper limit and not the length obtained. The case of a third guards the rounding: 100
// / 33.33.. must not come out a hair above 3 and give a fourth element.
TEST_F(LowMeshes, BeamAlongALineCutsItEvenly) {
    const BeamCase cases[] = {
        {"size 10", by_size(10), 10, 10},
        {"size 30 rounds up to 4 of 25", by_size(30), 4, 25},
        {"size of a third: exactly 3", by_size(100.0 / 3), 3, 100.0 / 3},
        {"size the length: one element", by_size(100), 1, 100},
        {"size beyond the length: one element", by_size(150), 1, 100},
        {"count 7", by_count(7), 7, 100.0 / 7},
        {"count 1", by_count(1), 1, 100},
    };
    for (const BeamCase& c : cases) {
        // Each case needs a line of its own, because a curve that already carries a mesh is
        // refused.
        const tag l = line({0, 0, 0}, {100, 0, 0});
        tag recipe = NULL_TAG;
        ASSERT_EQ(KX_SF_create_1d_mesh(&c.mesh, nullptr, 1, &l, 0, 0, &recipe), 0) << c.what;
        ASSERT_NE(recipe, NULL_TAG) << c.what;
        EXPECT_EQ(SFOM_count_elements(recipe), c.elements) << c.what;
        EXPECT_EQ(SFOM_count_nodes(recipe), c.elements + 1) << c.what;
        for (double len : lengths(recipe)) EXPECT_NEAR(len, c.each, 1e-9) << c.what;
        const std::vector<tag>& nodes = ha::mesh_nodes(mesh_of(recipe));
        // Checks the order as well as the places: node i lies at i times the element length, so at
        // size 30 the nodes must run 0, 25, 50, 75, 100 from the line's start.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_NEAR(point_of(nodes[i])[0], c.each * static_cast<double>(i), 1e-9) << c.what;
        int type = 0, dimension = 0;
        SFOM_ask_mesh_recipe(recipe, &type, &dimension, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, kBeam4);
        EXPECT_EQ(dimension, 1);
    }
}

TEST_F(LowMeshes, BeamAlongAnArcCutsItAtEqualArcLength) {
    // A quarter circle of radius 20 is 10 pi long: at size 10, ceil(3.14..)
    // = 4 elements, each a chord of 40 sin(pi / 16), the nodes 22.5 degrees
    // apart on the circle.
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The identity matrix keeps the arc parallel to the xy plane, with angle 0 along +x; the angle
    // check below relies on that.
    tag matrix = NULL_TAG;
    ASSERT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
    arc_data a{matrix, 0, M_PI / 2, {5, -3, 2}, 20};
    tag arc = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_arc(&a, &arc), 0);
    const KX_SF_1d_mesh_t m = by_size(10);
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&m, nullptr, 1, &arc, 0, 0, &recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 4);
    // The elements are straight, so their length is the chord, 2 x 20 x sin(11.25 degrees) = 7.80,
    // and not the arc piece of 2.5 pi = 7.85. The tolerance of 1e-9 tells the two apart.
    for (double len : lengths(recipe)) EXPECT_NEAR(len, 40 * std::sin(M_PI / 16), 1e-9);
    const std::vector<tag>& nodes = ha::mesh_nodes(mesh_of(recipe));
    ASSERT_EQ(nodes.size(), 5u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Point p = point_of(nodes[i]);
        // Subtracting the centre (5, -3) gives the node's angle on the circle. The arc stays
        // between 0 and 90 degrees, so atan2 does not wrap.
        const double angle = std::atan2(p[1] + 3, p[0] - 5);
        EXPECT_NEAR(angle, M_PI / 8 * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(p[2], 2, 1e-12);
    }
}

TEST_F(LowMeshes, QuadraticBeamsTakeAMidNodeAndConnectedLinesShareTheirEnd) {
    // Two lines meeting at (60, 0, 0): 60 at size 20 is 3 pieces, the
    // 80 long leg 4; merged, the corner is one node.
    const tag legs[2] = {line({0, 0, 0}, {60, 0, 0}), line({60, 0, 0}, {60, 80, 0})};
    const KX_SF_1d_mesh_t merged = by_size(20);
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&merged, nullptr, 2, legs, 0, 0, &recipe), 0);
    // 3 + 4 elements have 4 + 5 nodes when counted leg by leg; merging takes one off for the
    // corner, which leaves 8.
    EXPECT_EQ(SFOM_count_elements(recipe), 7);
    EXPECT_EQ(SFOM_count_nodes(recipe), 8);

    // New lines of the same shape are needed here, since the first pair now carries a mesh.
    const tag apart[2] = {line({0, 10, 0}, {60, 10, 0}), line({60, 10, 0}, {60, 90, 0})};
    KX_SF_1d_mesh_t separate = by_size(20);
    // Without merging each line keeps its own node at (60, 10, 0), so the count stays at 4 + 5 =
    // 9.
    separate.merge = 0;
    ASSERT_EQ(KX_SF_create_1d_mesh(&separate, nullptr, 2, apart, 0, 0, &recipe), 0);
    EXPECT_EQ(SFOM_count_nodes(recipe), 9);

    const tag straight = line({0, 0, 5}, {100, 0, 5});
    const KX_SF_1d_mesh_t quadratic = by_size(50, kBeam189);
    ASSERT_EQ(KX_SF_create_1d_mesh(&quadratic, nullptr, 1, &straight, 0, 0, &recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 2);
    // Two elements have 3 end nodes, the middle one shared, and a mid node each: 3 + 2 = 5.
    EXPECT_EQ(SFOM_count_nodes(recipe), 5);
    for (tag e : ha::mesh_elements(mesh_of(recipe))) {
        const ha::ElementData* d = ha::element_data(e);
        ASSERT_EQ(d->nodes.size(), 3u);
        // The two ends come first and the mid node third, the order lengths() depends on. The line
        // runs along x, so comparing x is enough to place the mid node.
        const Point a = point_of(d->nodes[0]), b = point_of(d->nodes[1]), m = point_of(d->nodes[2]);
        EXPECT_NEAR(m[0], (a[0] + b[0]) / 2, 1e-9);
    }
}

TEST_F(LowMeshes, BeamAlongAnEdgeAndReversed) {
    const tag b = block({0, 0, 0}, "100", "50", "20");
    const tag edge = edge_between(b, {0, 0, 0}, {0, 50, 0});
    ASSERT_NE(edge, NULL_TAG);
    // By count the edge's 50 is cut into 5 pieces of 10, whichever way its curve runs.
    KX_SF_1d_mesh_t m = by_count(5);
    m.reversed = 1;
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&m, nullptr, 1, &edge, 0, 0, &recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 5);
    const std::vector<tag>& nodes = ha::mesh_nodes(mesh_of(recipe));
    // The edge's curve runs one way or the other: reversed, the first node
    // is where an unreversed mesh ends.
    const Point first = point_of(nodes.front()), last = point_of(nodes.back());
    EXPECT_NEAR(std::abs(first[1] - last[1]), 50, 1e-9);
    for (double len : lengths(recipe)) EXPECT_NEAR(len, 10, 1e-9);
    // nodes[1] lies inside the edge and not at a vertex. Its list of geometry must name the edge,
    // which shows that the nodes are tied to what they were made on.
    EXPECT_NE(std::find(ha::node_data(nodes[1])->geometry.begin(), ha::node_data(nodes[1])->geometry.end(), edge),
              ha::node_data(nodes[1])->geometry.end());
}

TEST_F(LowMeshes, BeamRefusalsLeaveNothing) {
    const tag l = line({0, 0, 0}, {100, 0, 0});
    tag first = NULL_TAG;
    const KX_SF_1d_mesh_t ok = by_size(10);
    ASSERT_EQ(KX_SF_create_1d_mesh(&ok, nullptr, 1, &l, 0, 0, &first), 0);
    // The baseline is taken after one good mesh, so the counts to be kept are not zero and a
    // refusal that removed something would show as well.
    const std::size_t r0 = recipes(), m0 = meshes();
    const int marks0 = marks();
    const tag other = line({0, 20, 0}, {100, 20, 0});
    // The meshed line stands second, so the check has to look past the first entry, and the free
    // line before it must not be left with a mesh of its own.
    const tag both[2] = {other, l};
    KX_SF_orientation_t none_given{0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // The vector is usable and only the method number is unknown, so the status can come from
    // nothing but the method.
    KX_SF_orientation_t bad_method{7, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    const KX_SF_1d_mesh_t size0 = by_size(0), count0 = by_count(0), shell = by_size(10, 11),
                          mass = by_size(10, kMass21);
    KX_SF_1d_mesh_t density2 = by_size(10);
    density2.density = 2;
    // The fields follow the arguments of KX_SF_create_1d_mesh, with the expected status last. Each
    // row departs from a good call in one respect, which ties the status to that one cause; a new
    // row should do the same.
    struct Refusal {
        const char* what;
        const KX_SF_1d_mesh_t* mesh;
        const KX_SF_orientation_t* orientation;
        int count;
        const tag* geometry;
        double tolerance;
        int reserved;
        int status;
    };
    const Refusal refusals[] = {
        {"already meshed", &ok, nullptr, 2, both, 0, 0, KX_SF_ERR_GEOMETRY_ALREADY_MESHED},
        {"no geometry", &ok, nullptr, 0, &other, 0, 0, KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"null geometry", &ok, nullptr, 1, nullptr, 0, 0, KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"zero orientation vector", &ok, &none_given, 1, &other, 0, 0, KX_SF_ERR_CSYS_INSUFFICIENT},
        {"unknown orientation method", &ok, &bad_method, 1, &other, 0, 0, KX_SF_ERR_SECTION_ORIENTATION},
        {"size 0", &size0, nullptr, 1, &other, 0, 0, SF1D_ERR_BAD_RECORD},
        {"count 0", &count0, nullptr, 1, &other, 0, 0, SF1D_ERR_BAD_RECORD},
        {"density 2", &density2, nullptr, 1, &other, 0, 0, SF1D_ERR_BAD_RECORD},
        {"shell element", &shell, nullptr, 1, &other, 0, 0, SF1D_ERR_BAD_ELEMENT},
        {"point element", &mass, nullptr, 1, &other, 0, 0, SF1D_ERR_BAD_ELEMENT},
        {"negative tolerance", &ok, nullptr, 1, &other, -1e-12, 0, SF1D_ERR_BAD_RECORD},
        {"reserved not 0", &ok, nullptr, 1, &other, 0, 1, KX_SF_ERR_INVALID_INPUT},
        {"a point is no curve", &ok, nullptr, 1, nullptr, 0, 0, SF1D_ERR_BAD_GEOMETRY},
    };
    double at[3] = {5, 5, 5};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    // Taken again once the line and the point exist. The comparison with r0 after the loop shows
    // that making plain geometry adds no recipe.
    const std::size_t r1 = recipes();
    for (const Refusal& r : refusals) {
        // The point is created after the table is filled, so its row holds a null pointer and the
        // loop puts the real tag in. The row is found by its text: change the text in both places
        // or the null goes through.
        const bool on_point = std::string(r.what) == "a point is no curve";
        // Starts at a value that is not NULL_TAG, so the check below proves that the refused call
        // cleared the output. The other refusal tests start from odd small numbers for the same
        // reason.
        tag recipe = 99;
        EXPECT_EQ(KX_SF_create_1d_mesh(r.mesh, r.orientation, r.count, on_point ? &point : r.geometry, r.tolerance,
                                       r.reserved, &recipe),
                  r.status)
            << r.what;
        EXPECT_EQ(recipe, NULL_TAG) << r.what;
        EXPECT_EQ(recipes(), r1) << r.what;
        EXPECT_EQ(meshes(), m0) << r.what;
        // The one good mesh was made without an orientation, so the count must be exactly 0; a
        // vector created before the refusal and not removed would show here.
        EXPECT_EQ(ho::objects_of_type(SF_TYPE_ORIENT_VECTOR).size(), 0u) << r.what;
        EXPECT_EQ(marks(), marks0) << r.what;
    }
    EXPECT_EQ(r1, r0);
    // The limit: a tolerance of 0 and a size just above 0 are taken.
    const KX_SF_1d_mesh_t tiny = by_size(99.999);
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&tiny, nullptr, 1, &other, 0, 0, &recipe), 0);
    // 100 / 99.999 is just above 1 and rounds up to 2 elements. That the line can be meshed at all
    // also shows that the refusals above left it free.
    EXPECT_EQ(SFOM_count_elements(recipe), 2);
}

TEST_F(LowMeshes, BeamWithARectangularSectionLinked) {
    // 100 mm at size 10 with a 20 x 10 rectangle: area 200, Iyy = 20 x 10^3
    // / 12 about the width, Izz = 10 x 20^3 / 12; its data placed at the
    // first node, along the line, turned by the orientation given.
    const tag l = line({0, 0, 0}, {100, 0, 0});
    const KX_SF_1d_mesh_t m = by_size(10);
    // The vector is 4 long on purpose: the section data must give it back with length 1.
    const KX_SF_orientation_t up{SF_ORIENT_VECTOR, {0, 0, 4}, {0, 0, 0}, {0, 0, 0}};
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&m, &up, 1, &l, 0, 0, &recipe), 0);
    EXPECT_EQ(SFOM_count_nodes(recipe), 11);
    EXPECT_EQ(SFOM_count_elements(recipe), 10);
    const double dims[3] = {20, 10, 0};
    tag section = NULL_TAG;
    ASSERT_EQ(KX_SF_create_section(0, "RECT 20x10", dims, nullptr, nullptr, nullptr, nullptr, &section), 0);
    const tag mesh = mesh_of(recipe);
    // The section is linked to the mesh, not to its recipe, and is looked up from the mesh again
    // below.
    ASSERT_EQ(KX_SF_link_section(mesh, section), 0);
    tag linked = NULL_TAG;
    ASSERT_EQ(KX_SF_locate_section(mesh, &linked), 0);
    EXPECT_EQ(linked, section);
    double r[KX_SF_SECTION_RESULT_COUNT] = {};
    ASSERT_EQ(KX_SF_ask_section_prop(section, r), 0);
    EXPECT_NEAR(r[0], 200, 1e-9);
    // The height enters by its cube: 20 x 10^3 / 12 = 1666.7 here and 10 x 20^3 / 12 = 6666.7 in
    // the next line, so swapped axes would fail both checks.
    EXPECT_NEAR(r[3], 20 * 1000 / 12.0, 1e-9);
    EXPECT_NEAR(r[4], 10 * 8000 / 12.0, 1e-9);
    int count = 0;
    KX_SF_section_data** data = nullptr;
    ASSERT_EQ(KX_SF_ask_mesh_sections(mesh, &count, &data), 0);
    // This has to stop the test on a wrong count, because the loop below reads data[0].
    ASSERT_EQ(count, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(data[0]->origin[k], 0, 1e-12) << k;
        EXPECT_NEAR(data[0]->direction[k], k == 0 ? 1 : 0, 1e-12) << k;
        EXPECT_NEAR(data[0]->orientation[k], k == 2 ? 1 : 0, 1e-12) << k;
    }
    EXPECT_EQ(data[0]->shape_type, 0);
    // The array came from KX_SF_ask_mesh_sections and is handed back with its count, so the count
    // has to be kept until here.
    EXPECT_EQ(KX_SF_free_section_data(count, data), 0);
}

TEST_F(LowMeshes, BeamOrientationBecomesTheRecipes) {
    const tag l = line({0, 0, 0}, {100, 0, 0});
    const KX_SF_1d_mesh_t m = by_size(25);
    const KX_SF_orientation_t up{SF_ORIENT_VECTOR, {0, 0, 3}, {0, 0, 0}, {0, 0, 0}};
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&m, &up, 1, &l, 0, 0, &recipe), 0);
    const tag vector = SFOM_locate_vector(recipe);
    ASSERT_NE(vector, NULL_TAG);
    double at[3] = {50, 0, 0}, out[3] = {};
    // Evaluated at the middle of the line, the vector given as (0, 0, 3) must come out with z = 1:
    // the direction is kept and the length is not.
    SFOM_evaluate_vector(vector, at, out);
    EXPECT_NEAR(out[2], 1, 1e-12);
}

// ---- welds ----

TEST_F(LowMeshes, WeldJoinsTwoParallelEdgesAtThePitch) {
    struct WeldCase {
        const char* what;
        double pitch, start, end;
        // The number of welds, one more than the pieces between them. Pitch 20 cuts 100 into 5
        // pieces and gives 6 welds; offsets 10 and 30 leave 60, which is 3 pieces and 4 welds.
        int elements;
    };
    const WeldCase cases[] = {
        {"pitch 20", 20, 0, 0, 6},
        {"pitch 30: 4 pieces of 25", 30, 0, 0, 5},
        {"offsets 10 and 30: 60 at 20", 20, 10, 30, 4},
    };
    double y = 0;
    for (const WeldCase& c : cases) {
        // The two long top edges of a 100 x 10 x 20 block, 10 apart.
        const tag b = block({0, y, 0}, "100", "10", "20");
        const tag near_edge = edge_between(b, {0, y, 20}, {100, y, 20});
        const tag far_edge = edge_between(b, {0, y + 10, 20}, {100, y + 10, 20});
        ASSERT_NE(near_edge, NULL_TAG);
        ASSERT_NE(far_edge, NULL_TAG);
        // Moves the next block 30 along y. A block is 10 wide, so 20 stay clear between neighbours
        // and each case welds edges of its own.
        y += 30;
        // The size of 1 does not set the number of welds, or there would be about a hundred of
        // them. The pitch does that.
        const KX_SF_1d_mesh_t m = by_size(1);
        tag recipe = NULL_TAG;
        ASSERT_EQ(KX_SF_create_weld_mesh(&m, nullptr, near_edge, far_edge, c.pitch, c.start, c.end, 0, &recipe), 0)
            << c.what;
        EXPECT_EQ(SFOM_count_elements(recipe), c.elements) << c.what;
        for (double len : lengths(recipe)) EXPECT_NEAR(len, 10, 1e-9) << c.what;
        // The welded points run evenly over the stretch.
        std::vector<double> xs;
        for (tag e : ha::mesh_elements(mesh_of(recipe))) xs.push_back(point_of(ha::element_data(e)->nodes[0])[0]);
        // The order of the elements is not part of what is checked, so the places are sorted
        // before they are compared with an even row.
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(xs.front(), c.start, 1e-9) << c.what;
        EXPECT_NEAR(xs.back(), 100 - c.end, 1e-9) << c.what;
        // The count includes both ends, so the stretch is divided by one less: 60 / 3 = 20 puts
        // the welds at x = 10, 30, 50 and 70.
        const double step = (100 - c.start - c.end) / (c.elements - 1);
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.start + step * i, 1e-9) << c.what;
        // A second weld of the same edges, either way round, is refused.
        tag again = 5;
        // The edges are swapped and the offsets are 0, so the pair itself is what is recognised as
        // welded, whatever the order or the other arguments.
        EXPECT_EQ(KX_SF_create_weld_mesh(&m, nullptr, far_edge, near_edge, c.pitch, 0, 0, 0, &again),
                  KX_SF_ERR_GEOMETRY_ALREADY_MESHED);
        EXPECT_EQ(again, NULL_TAG);
    }
}

TEST_F(LowMeshes, WeldRefusals) {
    const tag a = line({0, 0, 0}, {100, 0, 0});
    const tag b = line({0, 10, 0}, {100, 10, 0});
    const KX_SF_1d_mesh_t m = by_size(1);
    // Two equal points give no direction, the counterpart for this method of the zero vector in
    // the beam test.
    const KX_SF_orientation_t flat{SF_ORIENT_TWO_POINTS, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    struct Refusal {
        const char* what;
        tag first, second;
        // The last of these is the largest gap a weld may bridge. 0 sets no limit: the welds in
        // the test above span 10 with it.
        double pitch, start, end, gap;
        const KX_SF_orientation_t* orientation;
        int status;
    };
    const Refusal refusals[] = {
        {"gap 10 above the largest 9.999: the update fails", a, b, 20, 0, 0, 9.999, nullptr, KX_SF_ERR_UPDATE_FAILURE},
        {"pitch 0", a, b, 0, 0, 0, 0, nullptr, SF1D_ERR_BAD_RECORD},
        {"offsets eat the edge", a, b, 20, 60, 40, 0, nullptr, SF1D_ERR_BAD_RECORD},
        {"one edge twice", a, a, 20, 0, 0, 0, nullptr, SF1D_ERR_BAD_GEOMETRY},
        {"no second edge", a, NULL_TAG, 20, 0, 0, 0, nullptr, KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"two points that meet", a, b, 20, 0, 0, 0, &flat, KX_SF_ERR_CSYS_INSUFFICIENT},
    };
    // The loop uses the same two lines throughout, so a recipe left by one row would upset the
    // rows after it as well as this count.
    const std::size_t r0 = recipes();
    for (const Refusal& r : refusals) {
        tag recipe = 3;
        EXPECT_EQ(KX_SF_create_weld_mesh(&m, r.orientation, r.first, r.second, r.pitch, r.start, r.end, r.gap, &recipe),
                  r.status)
            << r.what;
        EXPECT_EQ(recipe, NULL_TAG) << r.what;
        EXPECT_EQ(recipes(), r0) << r.what;
    }
    // At the limit: a largest gap of exactly 10 takes the weld.
    tag recipe = NULL_TAG;
    // The same lines are welded at last, which also shows that no refusal above marked them as
    // welded.
    EXPECT_EQ(KX_SF_create_weld_mesh(&m, nullptr, a, b, 20, 0, 0, 10, &recipe), 0);
}

// ---- points ----

TEST_F(LowMeshes, PointsAndEdgeVerticesBecomePointElements) {
    const tag b = block({0, 0, 0}, "100", "50", "20");
    const tag e1 = edge_between(b, {0, 0, 0}, {100, 0, 0});
    const tag e2 = edge_between(b, {100, 0, 0}, {100, 50, 0});
    double p1[3] = {200, 0, 0}, p2[3] = {200, 0, 0.5};
    tag pts[2] = {};
    ASSERT_EQ(KX_CURVE_create_point(p1, &pts[0]), 0);
    ASSERT_EQ(KX_CURVE_create_point(p2, &pts[1]), 0);
    struct PointCase {
        const char* what;
        std::vector<tag> geometry;
        double tolerance;
        // The number of nodes and also of elements, since a point element has one node.
        int nodes;
    };
    // The points are exactly 0.5 apart and merge at a tolerance of 0.5, so the limit is included.
    // The two edges have four ends, of which (100, 0, 0) is shared, which leaves 3 nodes even at
    // tolerance 0.
    const PointCase cases[] = {
        {"two points", {pts[0], pts[1]}, 0, 2},
        {"two points within 0.5", {pts[0], pts[1]}, 0.5, 1},
        {"two edges sharing a vertex", {e1, e2}, 0, 3},
    };
    for (const PointCase& c : cases) {
        tag recipe = NULL_TAG;
        // Element type 0 leaves the choice to the library, which must take the language's point
        // element, as the check for kMass21 shows. The two points serve two cases, so unlike a
        // curve in the beam tests, a point may carry a second mesh.
        ASSERT_EQ(KX_SF_create_0d_mesh(static_cast<int>(c.geometry.size()), c.geometry.data(), 0, 2.5, c.tolerance, 0,
                                       0, 0, &recipe),
                  0)
            << c.what;
        EXPECT_EQ(SFOM_count_nodes(recipe), c.nodes) << c.what;
        EXPECT_EQ(SFOM_count_elements(recipe), c.nodes) << c.what;
        int type = 0, dimension = -1;
        SFOM_ask_mesh_recipe(recipe, &type, &dimension, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, kMass21);
        EXPECT_EQ(dimension, 0);
        const SFOM_property_key_t key{"Mass", 0, 0};
        double mass = 0;
        EXPECT_EQ(SFOM_locate_property(recipe, &key, nullptr, &mass, nullptr, nullptr, nullptr, nullptr), 1);
        // An exact comparison is right here: 2.5 has an exact binary form and is only stored and
        // read back.
        EXPECT_EQ(mass, 2.5);
    }
    tag recipe = 4;
    EXPECT_EQ(KX_SF_create_0d_mesh(0, pts, 0, 0, 0, 0, 0, 0, &recipe), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(recipe, NULL_TAG);
    EXPECT_EQ(KX_SF_create_0d_mesh(1, pts, 0, -0.1, 0, 0, 0, 0, &recipe), SF1D_ERR_BAD_RECORD);
    const tag l = line({0, 0, 0}, {1, 0, 0});
    // A line is refused although an edge of a body is accepted above: the vertices of an edge are
    // taken, the ends of a free curve are not.
    EXPECT_EQ(KX_SF_create_0d_mesh(1, &l, 0, 0, 0, 0, 0, 0, &recipe), SF1D_ERR_BAD_GEOMETRY);
    EXPECT_EQ(KX_SF_create_0d_mesh(1, pts, kBeam4, 0, 0, 0, 0, 0, &recipe), KX_SF_ERR_INVALID_INPUT);
}

TEST_F(LowMeshes, ALanguageWithoutPointElementsMakesNoPointMesh) {
    const std::string dir = (std::filesystem::current_path() / "langs").string();
    std::filesystem::create_directory(dir);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the languages are loaded.
    std::ofstream(dir + "/beams.lang") << "LANGUAGE \"ANSYS/Beams Only\"\n"
                                          "    ELEMENT 4 BEAM4 1 2 BEAM4 \"Elastic beam\"\n"
                                          "    ELEMENT 11 SHELL63 2 4 SHELL63 \"Linear quadrilateral shell\"\n"
                                          "END\n";
    // Has to stand before the load, which must find the new file, and is a named object so that it
    // lasts to the end of the test.
    const sftest::LanguageDir language_dir(dir);
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Beams Only"), 0);
    double at[3] = {1, 2, 3};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const std::size_t r0 = recipes();
    tag recipe = 8;
    // Type 0 asks for the language's point element and this language has none, so the call is
    // refused with the output cleared and no recipe made.
    EXPECT_EQ(KX_SF_create_0d_mesh(1, &point, 0, 0, 0, 0, 0, 0, &recipe), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(recipe, NULL_TAG);
    EXPECT_EQ(recipes(), r0);
    // Beams are still made in it.
    const tag l = line({0, 0, 0}, {40, 0, 0});
    const KX_SF_1d_mesh_t m = by_size(15);
    ASSERT_EQ(KX_SF_create_1d_mesh(&m, nullptr, 1, &l, 0, 0, &recipe), 0);
    // 40 / 15 = 2.67 rounds up to 3, the same rule as in the full language.
    EXPECT_EQ(SFOM_count_elements(recipe), 3);
}

// ---- contact and connections ----

// Two blocks 2 apart: the lower's top face (z 20) and the upper's bottom
// face (z 22), both meshed with shells of 25.
class FacingFaces : public LowMeshes {
protected:
    void SetUp() override {
        LowMeshes::SetUp();
        lower_ = block({0, 0, 0}, "100", "50", "20");
        upper_ = block({0, 0, 22}, "100", "50", "10");
        // The 2 is the axis, z, and the 20 the height of the face. The lower block ends at 20 and
        // the upper runs from 22 to 32.
        top_ = sftest::flat_face(lower_, 2, 20);
        bottom_ = sftest::flat_face(upper_, 2, 22);
        ASSERT_NE(top_, NULL_TAG);
        ASSERT_NE(bottom_, NULL_TAG);
    }
    // Kept out of SetUp because some tests need a face without shells: the connection tests mesh
    // the top face alone and count on the bottom one being bare.
    void mesh_both() {
        top_mesh_ = shells(top_, 25);
        bottom_mesh_ = shells(bottom_, 25);
    }
    tag lower_ = NULL_TAG, upper_ = NULL_TAG, top_ = NULL_TAG, bottom_ = NULL_TAG;
    tag top_mesh_ = NULL_TAG, bottom_mesh_ = NULL_TAG;
};

TEST_F(FacingFaces, ContactJoinsEveryFacingNodePair) {
    mesh_both();
    // The 0 and the 77 are only fillers. The call works from the element's name and writes the
    // type it found and the new orientation's tag back into the record, so the record cannot be
    // const.
    KX_SF_contact_mesh_t c{"COMBIN14", 0, 77, top_, bottom_, 2.5};
    const KX_SF_orientation_t up{SF_ORIENT_VECTOR, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_contact_mesh(&recipe, &c, &up), 0);
    EXPECT_EQ(c.element_type, kCombin14);
    EXPECT_NE(c.orientation, NULL_TAG);
    EXPECT_EQ(SFOM_locate_vector(recipe), c.orientation);
    // One gap per node of the top face's mesh, each 2 long and upright.
    const int top_nodes = SFOM_count_nodes(top_mesh_);
    EXPECT_EQ(SFOM_count_elements(recipe), top_nodes);
    for (double len : lengths(recipe)) EXPECT_NEAR(len, 2, 1e-9);
    for (tag e : ha::mesh_elements(mesh_of(recipe))) EXPECT_EQ(ha::element_data(e)->type, kCombin14);
}

TEST_F(FacingFaces, ContactRefusals) {
    mesh_both();
    const std::size_t r0 = recipes();
    const KX_SF_orientation_t none_given{SF_ORIENT_VECTOR, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    struct Refusal {
        const char* what;
        KX_SF_contact_mesh_t record;
        const KX_SF_orientation_t* orientation;
        int status;
    };
    // The distance must exceed the gap: 2.0 across a gap of 2 finds no pair. This differs from the
    // weld, where a largest gap equal to the distance is accepted.
    const Refusal refusals[] = {
        {"distance exactly the gap", {"COMBIN14", 0, 0, top_, bottom_, 2.0}, nullptr, SF1D_ERR_NO_PAIRS},
        {"distance 0", {"COMBIN14", 0, 0, top_, bottom_, 0}, nullptr, SF1D_ERR_BAD_RECORD},
        {"unknown element", {"NOSUCH", 0, 0, top_, bottom_, 3}, nullptr, SF_LANG_ERR_NO_ELEMENT},
        {"shell element", {"SHELL63", 0, 0, top_, bottom_, 3}, nullptr, SF1D_ERR_BAD_ELEMENT},
        {"one face twice", {"COMBIN14", 0, 0, top_, top_, 3}, nullptr, SF1D_ERR_BAD_GEOMETRY},
        {"zero orientation", {"COMBIN14", 0, 0, top_, bottom_, 3}, &none_given, KX_SF_ERR_CSYS_INSUFFICIENT},
    };
    // Each row is copied, since the call may write into the record and the table is const.
    for (Refusal r : refusals) {
        tag recipe = 6;
        EXPECT_EQ(KX_SF_create_contact_mesh(&recipe, &r.record, r.orientation), r.status) << r.what;
        EXPECT_EQ(recipe, NULL_TAG) << r.what;
        EXPECT_EQ(r.record.orientation, NULL_TAG) << r.what;
        EXPECT_EQ(recipes(), r0) << r.what;
    }
    // A face without a mesh.
    const tag side = sftest::flat_face(upper_, 2, 32);
    KX_SF_contact_mesh_t c{"COMBIN14", 0, 0, top_, side, 20};
    // The side face at z 32 is 12 from the top face, well within the distance of 20, so the
    // missing mesh is the only reason to refuse.
    EXPECT_EQ(KX_SF_create_contact_mesh(nullptr, &c, nullptr), SF1D_ERR_NOT_MESHED);
}

TEST_F(FacingFaces, EdgeLinksToTheNearestNodesOfTheFace) {
    top_mesh_ = shells(top_, 25);
    const tag edge = edge_between(upper_, {0, 0, 22}, {100, 0, 22});
    ASSERT_NE(edge, NULL_TAG);
    // The edge cut into 8: nodes every 12.5 along x at y 0, z 22; the top
    // face's nodes along y 0 lie every 25 at z 20.
    KX_SF_edge_face_conn_t conn{edge, top_, kMpc184, 8, {0, 0, 0, 0, 0}};
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_edge_face_conn(&conn, &recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 9);
    std::vector<double> ls = lengths(recipe);
    // After sorting, the five links of length 2 come before the four of sqrt(160.25) = 12.66, so
    // the two loops below can go by position. A halfway point is as far from either neighbour, so
    // the length does not depend on which one is chosen.
    std::sort(ls.begin(), ls.end());
    // Five points sit above a node (2 long), four halfway (sqrt(12.5^2 + 4)).
    ASSERT_EQ(ls.size(), 9u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(ls[i], 2, 1e-9);
    for (int i = 5; i < 9; ++i) EXPECT_NEAR(ls[i], std::sqrt(12.5 * 12.5 + 4), 1e-9);

    // Divisions 0 links the nodes the edge's meshes have: a beam of 4.
    const tag other = edge_between(upper_, {0, 50, 22}, {100, 50, 22});
    // The beam puts nodes at x = 0, 25, 50, 75 and 100, right above nodes of the shell mesh. That
    // gives five links, all 2 long.
    const KX_SF_1d_mesh_t beam = by_count(4);
    tag beam_recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&beam, nullptr, 1, &other, 0, 0, &beam_recipe), 0);
    KX_SF_edge_face_conn_t by_nodes{other, top_, kMpc184, 0, {0, 0, 0, 0, 0}};
    ASSERT_EQ(KX_SF_create_edge_face_conn(&by_nodes, &recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 5);
    for (double len : lengths(recipe)) EXPECT_NEAR(len, 2, 1e-9);
}

TEST_F(FacingFaces, ConnectionRefusals) {
    top_mesh_ = shells(top_, 25);
    // The upper block's top edge at z 32 touches no meshed face and has no beam, so with 0
    // divisions there is nothing to link.
    const tag edge = edge_between(upper_, {0, 0, 32}, {100, 0, 32});
    const std::size_t r0 = recipes();
    struct Refusal {
        const char* what;
        KX_SF_edge_face_conn_t record;
        int status;
    };
    // The failures fall into different statuses: a malformed record, wrong geometry and a wrong
    // element have their own, while a face without a mesh is reported as a failed update.
    const Refusal refusals[] = {
        {"edge without nodes", {edge, top_, kMpc184, 0, {0, 0, 0, 0, 0}}, KX_SF_ERR_INVALID_INPUT},
        {"face without mesh", {edge, bottom_, kMpc184, 3, {0, 0, 0, 0, 0}}, KX_SF_ERR_UPDATE_FAILURE},
        {"3-node element", {edge, top_, kBeam189, 3, {0, 0, 0, 0, 0}}, SF1D_ERR_BAD_ELEMENT},
        {"reserved word set", {edge, top_, kMpc184, 3, {0, 0, 0, 0, 1}}, SF1D_ERR_BAD_RECORD},
        {"negative divisions", {edge, top_, kMpc184, -1, {0, 0, 0, 0, 0}}, SF1D_ERR_BAD_RECORD},
        {"face for edge", {top_, top_, kMpc184, 3, {0, 0, 0, 0, 0}}, SF1D_ERR_BAD_GEOMETRY},
    };
    for (const Refusal& r : refusals) {
        tag recipe = 9;
        EXPECT_EQ(KX_SF_create_edge_face_conn(&r.record, &recipe), r.status) << r.what;
        EXPECT_EQ(recipe, NULL_TAG) << r.what;
        EXPECT_EQ(recipes(), r0) << r.what;
    }
}

// ---- automatic subdivision ----

TEST_F(LowMeshes, SubdivisionLeavesNoPieceLongerThanTheSize) {
    struct SubdivCase {
        const char* what;
        int mode, even;
        int pieces;
        // The largest extent among the pieces, per axis. With the longest axis only, y stays at 50
        // although the size is 30, so the size binds just the axis that is cut.
        double longest_x, longest_y;
    };
    const SubdivCase cases[] = {
        {"every axis, even: 4 x 2 of 25", 0, 1, 8, 25, 25},
        {"longest axis only: 4 of 25 x 50", 1, 1, 4, 25, 50},
        {"every axis, from the low end: 30 30 30 10 by 30 20", 0, 0, 8, 30, 30},
    };
    for (const SubdivCase& c : cases) {
        // Starts the session again, so each case splits an untouched block. What SetUp prepared is
        // gone with it, so the part and the language have to be set once more.
        fresh();
        analysis_part();
        ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
        const tag b = block({0, 0, 0}, "100", "50", "20");
        const tag top = sftest::flat_face(b, 2, 20);
        int n = 0;
        tag* pieces = nullptr;
        ASSERT_EQ(KX_SF_create_auto_face_subdiv(1, &top, 30, c.mode, c.even, 0, &n, &pieces), 0) << c.what;
        EXPECT_EQ(n, c.pieces) << c.what;
        double longest[2] = {0, 0}, area = 0;
        for (int i = 0; i < n; ++i) {
            double box[6] = {};
            PX_ask_box(pieces[i], box);
            longest[0] = std::max(longest[0], box[3] - box[0]);
            longest[1] = std::max(longest[1], box[4] - box[1]);
            // The pieces are rectangles along the axes, so the box gives the true area. A sum of
            // 100 x 50 = 5000 shows that the pieces cover the face with nothing lost or counted
            // twice.
            area += (box[3] - box[0]) * (box[4] - box[1]);
            EXPECT_NEAR(box[2], 20, 1e-9) << c.what;
        }
        // The array of pieces belongs to the caller and is released with KX_free, also when it
        // holds just one face as in the next test.
        KX_free(pieces);
        EXPECT_NEAR(longest[0], c.longest_x, 1e-9) << c.what;
        EXPECT_NEAR(longest[1], c.longest_y, 1e-9) << c.what;
        EXPECT_NEAR(area, 5000, 1e-6) << c.what;
        // The body now has the pieces as faces.
        EXPECT_EQ(host::kernel::faces_of(host::kernel::entity_of(b)).size(), 5u + c.pieces) << c.what;
    }
}

TEST_F(LowMeshes, SubdivisionRefusals) {
    const tag b = block({0, 0, 0}, "100", "50", "20");
    const tag top = sftest::flat_face(b, 2, 20);
    const tag l = line({0, 0, 0}, {1, 0, 0});
    const std::size_t faces0 = host::kernel::faces_of(host::kernel::entity_of(b)).size();
    struct Refusal {
        const char* what;
        int count;
        tag face;
        double size;
        int mode, even, reserved;
    };
    // Unlike the mesh creators, this call answers each of these mistakes with one and the same
    // status, so the text is what tells the rows apart in a failure.
    const Refusal refusals[] = {
        {"size 0", 1, top, 0, 0, 1, 0},  {"count 0", 0, top, 30, 0, 1, 0},    {"mode 2", 1, top, 30, 2, 1, 0},
        {"even 2", 1, top, 30, 0, 2, 0}, {"reserved 1", 1, top, 30, 0, 1, 1}, {"a line", 1, l, 30, 0, 1, 0},
    };
    for (const Refusal& r : refusals) {
        int n = 3;
        tag* pieces = nullptr;
        EXPECT_EQ(KX_SF_create_auto_face_subdiv(r.count, &r.face, r.size, r.mode, r.even, r.reserved, &n, &pieces),
                  KX_SF_ERR_AUTO_SUBDIVISION_FAILED)
            << r.what;
        EXPECT_EQ(n, 0) << r.what;
        EXPECT_EQ(pieces, nullptr) << r.what;
        // A split that was begun and not taken back would raise the number of faces above the 6
        // counted at the start.
        EXPECT_EQ(host::kernel::faces_of(host::kernel::entity_of(b)).size(), faces0) << r.what;
    }
    // A face already within the size is left whole: one piece, itself.
    int n = 0;
    tag* pieces = nullptr;
    // The size equals the longer side, 100, so the limit is included: an extent exactly as long as
    // the size is not cut.
    ASSERT_EQ(KX_SF_create_auto_face_subdiv(1, &top, 100, 0, 1, 0, &n, &pieces), 0);
    ASSERT_EQ(n, 1);
    // The face keeps its tag when nothing is split, so references to it stay valid.
    EXPECT_EQ(pieces[0], top);
    KX_free(pieces);
}

}  // namespace mesh1d_test

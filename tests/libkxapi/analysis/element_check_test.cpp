// Element quality checks through the interface: the face angles of
// tetrahedra with the 5% rule, the single measures through the frame, and
// the check of whole meshes made through the test-control API (cubes cut
// into six tetrahedra, a node moved to flatten some) and by the
// tetrahedral mesher; skipped kinds, the first status, the failures that
// end a check and the frame's refusal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_check.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/objects.h"
#include "host/control/analysis.h"
#include "host/kernel/engine/kernel.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace element_check_test {

namespace ha = host::analysis;
namespace ctl = host::control;
using Pt = std::array<double, 3>;

double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// A tetrahedron whose smallest face angle, `angle` degrees, lies at its
// first corner (between the edges to corners 2 and 3); its other angles
// lie between 19.9 and 90.2 degrees for angles from 15 to 19.5.
std::vector<Pt> tetra_with_angle(double angle) {
    return {{0, 0, 0}, {1, 0, 0}, {std::cos(rad(angle)), std::sin(rad(angle)), 0}, {0.5, 0.2, 0.8}};
}
// A tetrahedron whose faces at the first corner are fine (45 to 90
// degrees) and whose opposite face has angles 10, 10 and 160.
std::vector<Pt> tetra_bad_opposite() { return {{1, 0.088, 1}, {2, 0, 0}, {0, 0, 0}, {1, std::tan(rad(10)), 0}}; }
// A rhombus of unit edges: its skew is 90 - angle.
std::vector<Pt> rhombus(double angle) {
    const double c = std::cos(rad(angle)), s = std::sin(rad(angle));
    return {{0, 0, 0}, {1, 0, 0}, {1 + c, s, 0}, {c, s, 0}};
}

double signed_volume(const std::vector<Pt>& p) {
    const Pt a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const Pt b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const Pt c{p[3][0] - p[0][0], p[3][1] - p[0][1], p[3][2] - p[0][2]};
    return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
            a[2] * (b[0] * c[1] - b[1] * c[0])) /
           6;
}

class ElementCheck : public sftest::SfTest {
protected:
    static std::vector<Pt> corners_of(tag element) {
        std::vector<Pt> out;
        for (tag n : ha::element_data(element)->nodes) out.push_back(ha::node_data(n)->point);
        return out;
    }
    static int check(tag mesh, int& failed) {
        failed = -1;
        return KX_SF_mc_element_check(mesh, &failed);
    }
    // A mesh of single elements given by their points (their own nodes).
    static tag mesh_of(const std::vector<std::pair<int, std::vector<Pt>>>& elements) {
        ctl::DirectMesh m;
        for (const auto& [type, points] : elements) {
            ctl::DirectElement e;
            e.type = type;
            for (const Pt& p : points) {
                e.nodes.push_back(static_cast<int>(m.points.size()));
                m.points.push_back(p);
            }
            m.elements.push_back(e);
        }
        return ctl::make_mesh(m);
    }
};

// ---- the face angles of tetrahedra ----

struct TetraAngleCase {
    double angle;  // the smallest, at the first corner
    int min_flag;
};

TEST_F(ElementCheck, TetraAngleFailsOnlyBeyondFivePercentOfTheMinimum) {
    analysis_part();
    const TetraAngleCase cases[] = {{19.0, 0}, {18.9, 1}, {19.5, 0}, {15.0, 1}, {20.5, 0}};
    for (const TetraAngleCase& c : cases) {
        std::vector<Pt> p = tetra_with_angle(c.angle);
        double smallest = 0, largest = 0;
        int min_flag = -1, max_flag = -1;
        ASSERT_EQ(KX_SF_mc_tetra_angle(reinterpret_cast<double(*)[3]>(p.data()), 4, 0, 20.0, 120.0, &smallest, &largest,
                                       &min_flag, &max_flag),
                  0);
        EXPECT_NEAR(smallest, c.angle, 1e-9) << c.angle;
        EXPECT_EQ(min_flag, c.min_flag) << c.angle;
        EXPECT_EQ(max_flag, 0) << c.angle;
    }
}

TEST_F(ElementCheck, TetraAngleMeasuresTheFaceOppositeTheFirstCorner) {
    analysis_part();
    struct Case {
        const char* what;
        std::vector<Pt> points;
        double smallest, largest;
        int min_flag, max_flag;
    };
    const Case cases[] = {
        {"regular", {{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}}, 60, 60, 0, 0},
        {"bad opposite face", tetra_bad_opposite(), 10, 160, 1, 1},
        // 126 is 5% above the maximum 120: it passes; 126.1 fails.
        {"largest 126",
         {{0, 0, 0}, {1, 0, 0}, {std::cos(rad(126)), std::sin(rad(126)), 0}, {0.2, 0.4, 0.8}},
         27,
         126,
         0,
         0},
        {"largest 126.1",
         {{0, 0, 0}, {1, 0, 0}, {std::cos(rad(126.1)), std::sin(rad(126.1)), 0}, {0.2, 0.4, 0.8}},
         26.95,
         126.1,
         0,
         1},
    };
    for (const Case& c : cases) {
        std::vector<Pt> p = c.points;
        double smallest = 0, largest = 0;
        int min_flag = -1, max_flag = -1;
        ASSERT_EQ(KX_SF_mc_tetra_angle(reinterpret_cast<double(*)[3]>(p.data()), 4, 0, 20.0, 120.0, &smallest, &largest,
                                       &min_flag, &max_flag),
                  0)
            << c.what;
        EXPECT_NEAR(smallest, c.smallest, 1e-9) << c.what;
        EXPECT_NEAR(largest, c.largest, 1e-9) << c.what;
        EXPECT_EQ(min_flag, c.min_flag) << c.what;
        EXPECT_EQ(max_flag, c.max_flag) << c.what;
    }
}

// ---- the single measures through the frame ----

TEST_F(ElementCheck, SingleMeasuresForwardTheHostsAnswers) {
    analysis_part();
    double square[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    double v = 0, w = 0;
    int f = -1, g = -1;
    EXPECT_EQ(KX_SF_mc_aspect_ratio(11, square, 4, 0, 1.9, &v, &f), 0);
    EXPECT_DOUBLE_EQ(v, 2);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(KX_SF_mc_2d_angle(11, square, 4, 0, 45, 135, &v, &w, &f, &g), 0);
    EXPECT_EQ(v, 90);
    EXPECT_EQ(KX_SF_mc_skew(13, square, 4, 0, 60, &v, &f), SFMC_ERR_NOT_APPLICABLE);
    EXPECT_EQ(KX_SF_mc_twist(11, square, 4, 1, 60, &v, &f), SFMC_ERR_BAD_MODE);
    EXPECT_EQ(KX_SF_mc_warp(11, nullptr, 4, 0, 5, &v, &f), SFMC_ERR_NULL_ARGUMENT);
    // The buffer holds 20 points: more are refused before the host is asked.
    double many[21][3] = {};
    ctl::set_journal(true);
    ctl::clear_journal();
    v = -3;
    EXPECT_EQ(KX_SF_mc_taper(11, many, 21, 0, 0.5, &v, &f), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(KX_SF_mc_tetra_angle(many, 21, 0, 20, 120, &v, &w, &f, &g), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(KX_SF_mc_2d_angle(10, many, 21, 0, 20, 120, &v, &w, &f, &g), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(ctl::call_count("SFMC__taper"), 0);
    EXPECT_EQ(ctl::call_count("SFMC__internal_angle"), 0);
}

TEST_F(ElementCheck, WorkPartNotTessalyGivesTheFramesStatusAndWritesNothing) {
    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &part), 0);
    ctl::set_journal(true);
    double tet[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double v = -3, w = -3;
    int f = -3, g = -3;
    EXPECT_EQ(KX_SF_mc_jacobian_zero(13, tet, 4, 0, 0, &v, &f), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_mc_tetra_angle(tet, 4, 0, 20, 120, &v, &w, &f, &g), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    int failed = -3;
    EXPECT_EQ(KX_SF_mc_element_check(NULL_TAG, &failed), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(w, -3);
    EXPECT_EQ(f, -3);
    EXPECT_EQ(failed, -3);
    EXPECT_EQ(ctl::call_count("SFMC__jacobian"), 0);
    EXPECT_EQ(ctl::call_count("SFOM_count_elements"), 0);
}

// ---- whole meshes ----

TEST_F(ElementCheck, CubesOfSixTetrahedraPassAndFlattenedOnesFail) {
    analysis_part();
    const int nx = 3, ny = 2, nz = 2;
    const double edge = 10;
    const tag mesh = ctl::make_mesh(ctl::cube_tetrahedra(nx, ny, nz, edge));
    int count = 0;
    ASSERT_EQ(KX_SF_count_elements(mesh, &count), 0);
    ASSERT_EQ(count, nx * ny * nz * 6);
    int failed = -1;
    ASSERT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, 0);

    // The grid's node (nx, 0, 0) is a corner of the last cube only; moved to
    // that cube's centre it lies on the plane of three of its neighbours in
    // each tetrahedron that holds it.
    const tag corner = ha::mesh_nodes(mesh)[nx];
    ASSERT_EQ(ha::node_data(corner)->point, (Pt{nx * edge, 0, 0}));
    ctl::move_node(corner, {(nx - 0.5) * edge, 0.5 * edge, 0.5 * edge});
    std::vector<tag> flat;
    for (tag e : ha::mesh_elements(mesh)) {
        const double v = signed_volume(corners_of(e));
        EXPECT_GE(v, -1e-9) << "no tetrahedron turns over";
        if (std::abs(v) <= 1e-9 * edge * edge * edge) flat.push_back(e);
    }
    ASSERT_GT(flat.size(), 0u);
    ASSERT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, static_cast<int>(flat.size()));
    for (tag e : flat) {
        std::vector<Pt> p = corners_of(e);
        double v = -1;
        int f = -1;
        ASSERT_EQ(KX_SF_mc_jacobian_zero(13, reinterpret_cast<double(*)[3]>(p.data()), 4, 0, 0.0, &v, &f), 0);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(f, 1);
    }
}

TEST_F(ElementCheck, ADirectMeshIsUndoneAndKeptByThePartFileLikeAMeshersMesh) {
    analysis_part("direct.prt");
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the mesh", &mark), 0);
    const tag mesh = ctl::make_mesh(ctl::cube_tetrahedra(2, 1, 1, 4));
    ctl::move_node(ha::mesh_nodes(mesh)[2], {6, 2, 2});
    int failed = -1;
    ASSERT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, 2);
    int count = -1;
    tag* meshes = nullptr;
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_SF_locate_all_meshes(NULL_TAG, &count, &meshes), 0);
    KX_free(meshes);
    EXPECT_EQ(count, 0);

    const tag again = ctl::make_mesh(ctl::cube_tetrahedra(2, 1, 1, 4));
    ctl::move_node(ha::mesh_nodes(again)[2], {6, 2, 2});
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close(analysis_, 0, 0), 0);
    tag reopened = NULL_TAG;
    load_status report{};
    ASSERT_EQ(KX_PART_open("direct.prt", &reopened, &report), 0);
    ASSERT_EQ(KX_SF_locate_all_meshes(NULL_TAG, &count, &meshes), 0);
    ASSERT_EQ(count, 1);
    const tag read = meshes[0];
    KX_free(meshes);
    ASSERT_EQ(check(read, failed), 0);
    EXPECT_EQ(failed, 2);
}

TEST_F(ElementCheck, EmptyMeshCountsNothingAndNoMeshIsRefused) {
    analysis_part();
    ctl::DirectMesh m;
    m.points = {{0, 0, 0}, {1, 0, 0}};
    const tag mesh = ctl::make_mesh(m);
    int failed = -1;
    EXPECT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, 0);
    // No mesh: the element listing's status, the count not written.
    EXPECT_EQ(check(NULL_TAG, failed), KX_SF_ERR_NULL_TAG);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(KX_SF_mc_element_check(mesh, nullptr), KX_SF_ERR_INVALID_INPUT);
}

TEST_F(ElementCheck, EveryKindIsCheckedWithItsOwnLimitsAndOtherTypesAreSkipped) {
    analysis_part();
    // The sliver triangle would fail every triangle limit; as type 7 (no
    // kind the check has limits for) it is passed over and not measured.
    const std::vector<Pt> sliver{{0, 0, 0}, {10, 0, 0}, {5, 0.1, 0}};
    const tag mesh = mesh_of({
        {7, sliver},
        {13, tetra_bad_opposite()},                          // fails: its opposite face
        {13, tetra_with_angle(19.0)},                        // passes: 5% below 20
        {10, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}},             // passes
        {12, sliver},                                        // fails
        {11, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}},  // passes
        // Passes: corners of 45 and 135 degrees (at the limits), taper 1/3,
        // aspect ratio 3, Jacobian ratio 2.
        {9, {{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}}},
    });
    ctl::set_journal(true);
    int failed = -1;
    EXPECT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, 2);
    // Six measured elements, each asked its aspect ratio once.
    EXPECT_EQ(ctl::call_count("SFMC__aspect_ratio"), 6);
    EXPECT_EQ(ctl::call_count("SFMC__skew"), 2);
}

struct SkewCase {
    double skew;
    bool fails;
};

TEST_F(ElementCheck, SkewFailsOnlyBeyondFivePercentOfItsLimit) {
    analysis_part();
    const SkewCase cases[] = {{63.0, false}, {63.1, true}, {62.0, false}, {64.0, true}, {59.0, false}};
    std::vector<std::pair<int, std::vector<Pt>>> elements;
    int expected = 0;
    for (const SkewCase& c : cases) {
        elements.push_back({11, rhombus(90 - c.skew)});
        expected += c.fails ? 1 : 0;
        // The measure itself gives the skew as built.
        double v = 0;
        int f = -1;
        std::vector<Pt> p = rhombus(90 - c.skew);
        ASSERT_EQ(KX_SF_mc_skew(11, reinterpret_cast<double(*)[3]>(p.data()), 4, 0, 60, &v, &f), 0);
        EXPECT_NEAR(v, c.skew, 1e-9);
    }
    const tag mesh = mesh_of(elements);
    // Rhombi this skewed have corner angles beyond 45 to 135: the angle
    // measure is scripted to answer 0 without flags, so that the skew
    // decides alone (a rhombus's other measures are ideal).
    ctl::return_status("SFMC__internal_angle", 0);
    int failed = -1;
    EXPECT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, expected);
}

TEST_F(ElementCheck, TheFirstNonZeroStatusIsTheAnswer) {
    analysis_part();
    const tag mesh = mesh_of({{11, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}}});
    ctl::return_status("SFMC__warp", SFMC_ERR_BAD_MODE);
    ctl::return_status("SFMC__jacobian", SFMC_ERR_NOT_FINITE);
    int failed = -1;
    EXPECT_EQ(check(mesh, failed), SFMC_ERR_BAD_MODE);
    EXPECT_EQ(failed, 0);
}

struct EndingCase {
    const char* routine;
    int nth;
    int line;
};

TEST_F(ElementCheck, AnElementThatCannotBeAskedEndsTheCheckWithItsCount) {
    analysis_part();
    const std::vector<Pt> sliver{{0, 0, 0}, {10, 0, 0}, {5, 0.1, 0}};
    const EndingCase cases[] = {
        {"SFOM_ask_element", 3, 1096},
        {"SFOM_locate_nodes_on_element", 3, 1108},
        {"SFOM_ask_node", 7, 1108},  // the first node of the third element
    };
    const tag mesh = mesh_of({{10, sliver}, {10, sliver}, {10, sliver}, {10, sliver}});
    for (const EndingCase& c : cases) {
        ctl::clear_scripts();
        ctl::clear_journal();
        ctl::set_journal(true);
        const std::size_t blocks = ctl::live_blocks();
        ctl::raise_on(c.routine, SF_MESH_ERR_NOT_ELEMENT, c.nth);
        int failed = -1;
        EXPECT_EQ(check(mesh, failed), SF_MESH_ERR_NOT_ELEMENT) << c.routine;
        EXPECT_EQ(failed, 2) << c.routine;
        const auto raises = ctl::calls("ERROR_raise");
        ASSERT_FALSE(raises.empty()) << c.routine;
        EXPECT_EQ(raises.back().arg[0], SF_MESH_ERR_NOT_ELEMENT) << c.routine;
        EXPECT_EQ(raises.back().arg[1], c.line) << c.routine;
        EXPECT_EQ(ctl::live_blocks(), blocks) << c.routine;
        EXPECT_EQ(ctl::frame_depth(), 0) << c.routine;
    }
}

// ---- a mesher's mesh ----

class MesherCheck : public ElementCheck {
protected:
    void tessaly_block() {
        master_with_block();
        tag tp = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tp), 0);
        for (int b : host::kernel::bodies()) {
            const host::objects::Object* o = host::objects::find(host::kernel::object_of(b));
            if (o && o->alive && o->part == tp) block_ = host::kernel::object_of(b);
        }
        ASSERT_NE(block_, NULL_TAG);
    }
    // The failures counted again element by element with the single
    // measures and the limits of tetrahedra and quadrilaterals.
    static int recount(tag mesh) {
        int failed = 0;
        for (tag e : ha::mesh_elements(mesh)) {
            std::vector<Pt> p;
            for (tag n : ha::element_data(e)->nodes) p.push_back(ha::node_data(n)->point);
            auto* pts = reinterpret_cast<double(*)[3]>(p.data());
            const int n = static_cast<int>(p.size());
            const int type = ha::element_data(e)->type;
            const bool tet = type == 13 || type == 14;
            double v = 0, w = 0;
            int f1 = 0, f2 = 0, a = 0, j = 0, z = 0, s = 0, wa = 0, t = 0;
            if (tet) {
                EXPECT_EQ(KX_SF_mc_tetra_angle(pts, n, 0, 20, 120, &v, &w, &f1, &f2), 0);
            } else {
                EXPECT_EQ(KX_SF_mc_2d_angle(type, pts, n, 0, 45, 135, &v, &w, &f1, &f2), 0);
                EXPECT_EQ(KX_SF_mc_skew(type, pts, n, 0, 60, &v, &s), 0);
                s = v > 63 + 1e-9 ? 1 : 0;
                EXPECT_EQ(KX_SF_mc_warp(type, pts, n, 0, 5, &v, &wa), 0);
                EXPECT_EQ(KX_SF_mc_taper(type, pts, n, 0, 0.5, &v, &t), 0);
            }
            EXPECT_EQ(KX_SF_mc_aspect_ratio(type, pts, n, 0, tet ? 20 : 5, &v, &a), 0);
            EXPECT_EQ(KX_SF_mc_jacobian_ratio(type, pts, n, 0, tet ? 10 : 2.5, &v, &j), 0);
            EXPECT_EQ(KX_SF_mc_jacobian_zero(type, pts, n, 0, 0, &v, &z), 0);
            if (f1 || f2 || a || j || z || s || wa || t) ++failed;
        }
        return failed;
    }
    // The block's face at z = 20.
    tag top_face() const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(block_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            if (std::abs(box[2] - 20) < 1e-9 && std::abs(box[5] - 20) < 1e-9) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
};

TEST_F(MesherCheck, QuadrilateralShellMeshCountsAsItsElementsMeasureOneByOne) {
    tessaly_block();
    const tag face = top_face();
    ASSERT_NE(face, NULL_TAG);
    KX_SF_ansys_parms_t r{};
    r.element_size = 7;
    r.area_transition = 1.3;
    r.area_expansion = 1.0;
    r.volume_expansion = 1.0;
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_2d_ansys_mesh(&r, "SHELL63", 1, &face, &recipe), 0);
    const tag mesh = ha::mesh_of_recipe(recipe);
    ASSERT_FALSE(ha::mesh_elements(mesh).empty());
    ASSERT_EQ(ha::element_data(ha::mesh_elements(mesh)[0])->type, 11);
    int failed = -1;
    EXPECT_EQ(check(mesh, failed), 0);
    EXPECT_EQ(failed, recount(mesh));
    // Geometry is no mesh: the counts refuse it, the count not written.
    int by_face = -1;
    EXPECT_EQ(check(face, by_face), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(by_face, -1);
}

TEST_F(MesherCheck, TetrahedralMeshCountsAsItsElementsMeasureOneByOne) {
    tessaly_block();
    for (int nodes : {4, 10}) {
        tag recipe = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tet_mesh(1, &block_, KX_SF_tet_parms_t{12, nodes, 0}, &recipe), 0);
        const tag mesh = ha::mesh_of_recipe(recipe);
        ASSERT_FALSE(ha::mesh_elements(mesh).empty());
        int failed = -1;
        EXPECT_EQ(check(mesh, failed), 0) << nodes;
        EXPECT_EQ(failed, recount(mesh)) << nodes;
        // Through its recipe alike.
        int by_recipe = -1;
        EXPECT_EQ(check(recipe, by_recipe), 0) << nodes;
        EXPECT_EQ(by_recipe, failed) << nodes;
    }
}

}  // namespace element_check_test

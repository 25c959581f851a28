// Mesh queries through the interface: they agree with each other (nodes on a
// face are the element nodes on it, by-id lookups answer the node asked,
// counts), edge densities cut their edge, shell thickness from an
// expression, display settings, and the refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace mesh_query_test {

namespace ha = host::analysis;

// Checks mesh queries and setters against numbers that follow from a block's size, and against
// each other. Tests of the first fixture call shells(), which meshes the given faces, returns the
// recipe and leaves the mesh in mesh_; mesh_ is null until then, so that call has to come first.
// The second fixture, MeshUpdate, works on a solid mesh of a body linked from a master part and
// measures the mesh volume to see whether an update followed the master's change.
class MeshQueries : public sftest::SfTest {
protected:
    // An analysis part holding a 100 x 50 x 20 block in the default
    // language; body_ is the block.
    void SetUp() override {
        SfTest::SetUp();
        analysis_part_in_default_language();
        body_ = block_at(0, 0, 0);
        ASSERT_NE(body_, NULL_TAG);
    }
    // The block's face whose box has the extreme coordinate on the axis.
    tag face_at(int axis, double value) const {
        return sftest::flat_face(body_, axis, value);
    }
    // An edge of the face along X (a 100 mm edge).
    tag long_edge_of(tag face) const {
        int* edges = nullptr;
        int n = 0;
        // EXPECT, not ASSERT: a googletest ASSERT returns without a value and so does not compile
        // in a function that returns a tag.
        EXPECT_EQ(KI_idcoen_sm(host::kernel::entity_of(face), ZQ_CLASS_EDGE, &edges, &n), 0);
        tag out = NULL_TAG;
        // The top face has two 100 mm edges and the loop stops at the first it meets, so callers
        // must not rely on which side it is. If no edge fits, the result is NULL_TAG.
        for (int i = 0; i < n && out == NULL_TAG; ++i) {
            double length = 0;
            ZQ_EDGE_ask_length(edges[i], &length);
            // Lengths are computed values, so they are compared within 1e-9 rather than exactly.
            if (std::abs(length - 100) < 1e-9) out = host::kernel::object_of(edges[i]);
        }
        SM_free(edges);
        return out;
    }
    static unsigned int descriptor_of(int element_type) {
        unsigned int d = 0;
        EXPECT_EQ(SFOM_LANG_ask_elm_type(0, element_type, nullptr, nullptr, nullptr, nullptr, &d), 0);
        return d;
    }
    // A shell recipe of the faces (type 11, quadrilaterals), meshed.
    tag shells(std::vector<tag> faces, double size, bool quads = true) {
        ha::RecipeSpec s;
        // Element type and the quadrilaterals flag below change together, and the descriptor is
        // looked up from the type chosen here; changing one alone would make the recipe contradict
        // itself.
        s.element_type = quads ? 11 : 7;
        s.dimension = 2;
        s.element_descriptor = descriptor_of(s.element_type);
        s.geometry = std::move(faces);
        s.size = size;
        s.quadrilaterals = quads;
        s.mesher = "ANSYS_2D";
        const tag recipe = ha::create_recipe(s);
        // A second call replaces mesh_, so a test that needs two meshes must keep the first tag
        // itself.
        mesh_ = ha::update_mesh(recipe);
        return recipe;
    }
    // Takes over a list returned by the interface: copies the n tags, frees the block and sorts
    // the copy, so that results compare equal whatever order the query used. The caller's pointer
    // is dangling afterwards and may only be filled again. An n of 0 gives an empty vector.
    static std::vector<tag> taken(int n, tag* list) {
        std::vector<tag> out(list, list + n);
        KX_free(list);
        std::sort(out.begin(), out.end());
        return out;
    }

    tag body_ = NULL_TAG;
    tag mesh_ = NULL_TAG;
};

TEST_F(MeshQueries, NodesOnAFaceAreTheNodesOfItsElementsAndIdsFindThem) {
    const tag top = face_at(2, 20);
    ASSERT_NE(top, NULL_TAG);
    const tag recipe = shells({top}, 12.5);

    int count = 0;
    ASSERT_EQ(KX_SF_count_elements(mesh_, &count), 0);
    EXPECT_EQ(count, 8 * 4) << "100/12.5 x 50/12.5 quadrilaterals";
    ASSERT_EQ(KX_SF_count_elements(recipe, &count), 0);
    EXPECT_EQ(count, 32) << "a recipe counts its mesh";
    int nodes = 0;
    ASSERT_EQ(KX_SF_count_nodes(mesh_, &nodes), 0);
    // A grid of 8 x 4 elements has one more node than elements in each direction: 9 x 5 = 45.
    EXPECT_EQ(nodes, 9 * 5);
    int all = 0;
    ASSERT_EQ(KX_SF_count_nodes(NULL_TAG, &all), 0);
    EXPECT_EQ(all, nodes) << "every mesh of the work part";

    // The nodes on the face (with its boundary) are the elements' nodes.
    tag* list = nullptr;
    int n = 0;
    ASSERT_EQ(KX_SF_locate_nodes_on_geometry(top, 1, &n, &list), 0);
    const std::vector<tag> on_face = taken(n, list);
    ASSERT_EQ(KX_SF_locate_element(top, &n, &list), 0);
    const std::vector<tag> elements = taken(n, list);
    ASSERT_EQ(elements.size(), 32u);
    // Neighbouring elements share nodes: 32 elements with 4 nodes each name 128, which the set
    // reduces to the distinct ones. It also keeps them in ascending order, which the comparison
    // with the sorted on_face needs.
    std::set<tag> of_elements;
    for (tag e : elements) {
        int k = 0;
        tag* ns = nullptr;
        ASSERT_EQ(KX_SF_locate_nodes_on_element(e, &k, &ns), 0);
        EXPECT_EQ(k, 4);
        for (tag t : taken(k, ns)) of_elements.insert(t);
    }
    EXPECT_EQ(on_face, std::vector<tag>(of_elements.begin(), of_elements.end()));
    // Placed on the face itself: the inner nodes only.
    ASSERT_EQ(KX_SF_locate_nodes_on_geometry(top, 0, &n, &list), 0);
    // Without the boundary one row is lost on each side: 9 - 2 = 7 by 5 - 2 = 3, so 21 of the 45
    // nodes remain.
    EXPECT_EQ(taken(n, list).size(), 7u * 3u);

    // Every node found by its id is the node of that id, with the mesh.
    for (tag node : on_face) {
        int id = 0;
        tag mesh = NULL_TAG;
        double p[3] = {};
        ASSERT_EQ(KX_SF_ask_node(node, 0, &id, &mesh, p), 0);
        EXPECT_EQ(mesh, mesh_);
        EXPECT_NEAR(p[2], 20, 1e-9) << "on the top face";
        // The round trip from node to id and back must end at the same tag, which also shows that
        // no two nodes of the face share an id.
        tag again = NULL_TAG;
        int found = 0;
        ASSERT_EQ(KX_SF_locate_node_by_id(mesh_, 1, &id, &again, &found), 0);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(again, node);
    }
    // 32 is the last id of the mesh, 33 is one past it and 0 lies below the first, so both ends of
    // the range are tried in one call.
    const int ids[3] = {32, 33, 0};
    tag out[3] = {};
    int found = 0;
    ASSERT_EQ(KX_SF_locate_element_by_id(top, 3, ids, out, &found), 0) << "the face names its first mesh";
    EXPECT_EQ(found, 1) << "ids 33 and 0 are none of the 32";
    int id = 0, type = 0;
    tag mesh = NULL_TAG;
    ASSERT_EQ(KX_SF_ask_element(out[0], 0, &id, &mesh, &type), 0);
    EXPECT_EQ(id, 32);
    EXPECT_EQ(type, 11);
    // An id that is not found does not fail the call: the status stays 0, the count leaves it out
    // and its slot holds NULL_TAG. Results therefore stay at the position of the id asked.
    EXPECT_EQ(out[1], NULL_TAG);

    int dimension = 0;
    ASSERT_EQ(KX_SF_ask_mesh_dimension(mesh_, &dimension), 0);
    EXPECT_EQ(dimension, 2);
    ASSERT_EQ(KX_SF_ask_dom_elm_type(recipe, &type), 0);
    EXPECT_EQ(type, 11);
    // With flag 0 the answer is the meshed geometry itself, with flag 1 its boundary, here the
    // four edges of the face.
    ASSERT_EQ(KX_SF_ask_geom_data(mesh_, 0, &n, &list), 0);
    EXPECT_EQ(taken(n, list), std::vector<tag>{top});
    ASSERT_EQ(KX_SF_ask_geom_data(mesh_, 1, &n, &list), 0);
    EXPECT_EQ(taken(n, list).size(), 4u) << "the face's edges";
    ASSERT_EQ(KX_SF_find_mesh(top, 2, &n, &list), 0);
    EXPECT_EQ(taken(n, list), std::vector<tag>{mesh_});
    ASSERT_EQ(KX_SF_find_mesh(top, 3, &n, &list), 0);
    EXPECT_EQ(n, 0) << "no solid mesh on it";
    ASSERT_EQ(KX_SF_locate_all_meshes(NULL_TAG, &n, &list), 0);
    EXPECT_EQ(taken(n, list), std::vector<tag>{mesh_});

    // An element's edges run between its corners; its first node's parents
    // are the mesh and the elements using it.
    tag* a = nullptr;
    tag* b = nullptr;
    ASSERT_EQ(KX_SF_ask_element_edges(out[0], &n, &a, &b), 0);
    EXPECT_EQ(n, 4);
    KX_free(a);
    KX_free(b);
    ASSERT_EQ(KX_SF_locate_nodes_on_element(out[0], &n, &list), 0);
    // The tag is copied out before the list is freed, because the queries below still need it.
    const tag corner = list[0];
    KX_free(list);
    ASSERT_EQ(KX_SF_locate_hpt_mg_parents(corner, &n, &list), 0);
    // A node at a corner of the face may belong to a single element, so the mesh and one element
    // are the least that can be expected.
    ASSERT_GE(n, 2);
    EXPECT_EQ(list[0], mesh_);
    KX_free(list);
    ASSERT_EQ(KX_SF_ask_node_pgeoms(corner, &n, 2, &list), 0);
    ASSERT_GE(n, 1);
    EXPECT_NE(std::find(list, list + n, top), list + n) << "a node of the face lies on it";
    KX_free(list);
}

TEST_F(MeshQueries, AnEdgeDensityOfSevenGivesEightNodesOnThatEdge) {
    const tag top = face_at(2, 20);
    const tag edge = long_edge_of(top);
    ASSERT_NE(edge, NULL_TAG);
    // Triangles this time, at size 10, which alone would cut the 100 mm edge into 10 pieces; the
    // counts of 7 and 13 below can therefore only come from the density.
    const tag recipe = shells({top}, 10, false);

    KX_SF_edge_density d{};
    ASSERT_EQ(KX_SF_ask_edge_density(edge, &d), 0);
    EXPECT_EQ(d.type, KX_SF_EDGE_DENSITY_NONE);
    EXPECT_EQ(d.number_of_elements, 0);

    ASSERT_EQ(KX_SF_set_edge_density(edge, {KX_SF_EDGE_DENSITY_NUMBER, 0, 7}), 0);
    EXPECT_TRUE(ha::mesh_out_of_date(recipe)) << "a density set puts the mesh out of date";
    // Setting the density does not remesh by itself. This call rebuilds the stale meshes of the
    // part and returns how many there were, here the one; the node counts below would otherwise
    // describe the old mesh.
    EXPECT_EQ(ha::remesh_out_of_date(KX_ASSEM_ask_work_part()), 1);
    EXPECT_FALSE(ha::mesh_out_of_date(recipe));
    int n = 0;
    tag* list = nullptr;
    ASSERT_EQ(KX_SF_locate_nodes_on_geometry(edge, 1, &n, &list), 0);
    // Seven pieces in a row have eight nodes, counting both ends of the edge.
    EXPECT_EQ(n, 8);
    KX_free(list);
    ASSERT_EQ(KX_SF_locate_nodes_on_geometry(edge, 0, &n, &list), 0);
    EXPECT_EQ(n, 6) << "placed on the edge: its ends are the vertices'";
    KX_free(list);
    ASSERT_EQ(KX_SF_ask_edge_density(edge, &d), 0);
    EXPECT_EQ(d.type, KX_SF_EDGE_DENSITY_NUMBER);
    EXPECT_EQ(d.number_of_elements, 7);

    // By size: 100 / 8 gives 13 pieces, 14 nodes.
    ASSERT_EQ(KX_SF_set_edge_density(edge, {KX_SF_EDGE_DENSITY_SIZE, 8, 0}), 0);
    ha::update_mesh(recipe);
    ASSERT_EQ(KX_SF_locate_nodes_on_geometry(edge, 1, &n, &list), 0);
    // 100 / 8 is 12.5, which becomes 13 whole pieces of about 7.69 each, and 13 pieces have 14
    // nodes.
    EXPECT_EQ(n, 14);
    KX_free(list);
    ASSERT_EQ(KX_SF_ask_edge_density(edge, &d), 0);
    EXPECT_EQ(d.type, KX_SF_EDGE_DENSITY_SIZE);
    EXPECT_EQ(d.size, 8);
}

TEST_F(MeshQueries, ShellThicknessIsTheExpressionsValueInTheWorkPart) {
    const tag top = face_at(2, 20);
    const tag recipe = shells({top}, 25);
    ASSERT_EQ(KX_MODL_create_exp("t=1.5"), 0);
    // A writable array with blanks on both sides: the call has to drop the blanks for the stored
    // expression, yet must do so on a copy, as the check after it shows.
    char text[] = "  2*t ";
    ASSERT_EQ(KX_SF_set_shell_thickness(text, 1, &mesh_), 0);
    EXPECT_STREQ(text, "  2*t ") << "the caller's text is left alone";
    // The value is set through the mesh but read from the recipe, which is where the property is
    // kept.
    const SFOM_property_key_t key{SF_THICKNESS_NAME, 0, 0};
    double value = 0;
    char* expression = nullptr;
    // The expected 1 is not an error status here: this function returns 1 when the property was
    // found. The null arguments are outputs the test does not ask for.
    ASSERT_EQ(SFOM_locate_property(recipe, &key, nullptr, &value, nullptr, nullptr, &expression, nullptr), 1);
    // The expression was evaluated with t = 1.5, so 2*t is stored as 3.
    EXPECT_EQ(value, 3.0);
    EXPECT_STREQ(expression, "2*t");
    SM_free(expression);

    // A tag of neither kind refuses the whole call before any change.
    const tag both[2] = {recipe, body_};
    EXPECT_EQ(KX_SF_set_shell_thickness("4.25", 2, both), KX_SF_ERR_INVALID_TAG);
    ASSERT_EQ(SFOM_locate_property(recipe, &key, nullptr, &value, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(value, 3.0);
}

TEST_F(MeshQueries, VisualsOfMinus7777AreLeftAlone) {
    shells({face_at(2, 20)}, 25);
    KX_SF_mesh_visuals v{};
    ASSERT_EQ(KX_SF_ask_mesh_visuals(mesh_, &v), 0);
    const KX_SF_mesh_visuals before = v;
    // The marker value -7777 in a field means that the setting keeps its value; with all six
    // fields marked the call succeeds and changes nothing.
    const int u = KX_SF_VISUALS_UNCHANGED;
    ASSERT_EQ(KX_SF_set_mesh_visuals(mesh_, {u, u, u, u, u, u}), 0);
    ASSERT_EQ(KX_SF_ask_mesh_visuals(mesh_, &v), 0);
    EXPECT_EQ(std::vector<int>({v.color, v.shade_mode, v.normals}),
              std::vector<int>({before.color, before.shade_mode, before.normals}));
    // Colour, shade edge colour and shrink percent are given and the other three are marked
    // unchanged, so the readback below mixes new values with those saved in before.
    ASSERT_EQ(KX_SF_set_mesh_visuals(face_at(2, 20), {117, u, 43, 35, u, u}), 0) << "the face names its mesh";
    ASSERT_EQ(KX_SF_ask_mesh_visuals(mesh_, &v), 0);
    EXPECT_EQ(std::vector<int>({v.color, v.shade_mode, v.shade_edge_color, v.shrink_percent, v.normals,
                                v.normals_color}),
              std::vector<int>({117, before.shade_mode, 43, 35, before.normals, before.normals_color}));
    // The first refused setting ends the call: the ones after it stay.
    EXPECT_EQ(KX_SF_set_mesh_visuals(mesh_, {u, 3, u, 64, u, u}), SF_MESH_ERR_BAD_VISUAL);
    ASSERT_EQ(KX_SF_ask_mesh_visuals(mesh_, &v), 0);
    // The settings are applied in field order. Shade mode 3 is refused before shrink percent 64 is
    // reached, so the 35 of the earlier call still stands.
    EXPECT_EQ(v.shrink_percent, 35);
    EXPECT_EQ(KX_SF_ask_mesh_visuals(body_, &v), SF_MESH_ERR_NO_DISPLAY) << "a body without a mesh";
}

TEST_F(MeshQueries, BadInputIsRefused) {
    const tag top = face_at(2, 20);
    const tag recipe = shells({top}, 25);
    const tag edge = long_edge_of(top);
    // These variables are shared outputs for the table below. The lambdas capture them by
    // reference, so they must outlive the loop that makes the calls; their values are not looked
    // at.
    int i = 0;
    int n = 0;
    tag* list = nullptr;
    tag t = NULL_TAG;
    double p[3] = {};
    KX_SF_edge_density d{};
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const std::vector<Case> cases = {
        {"dimension of no mesh", [&] { return KX_SF_ask_mesh_dimension(body_, &i); }, KX_SF_ERR_MESH_RECIPE_NOT_FOUND},
        {"type of null", [&] { return KX_SF_ask_dom_elm_type(NULL_TAG, &i); }, KX_SF_ERR_MESH_RECIPE_NOT_FOUND},
        {"geometry of null", [&] { return KX_SF_ask_geom_data(NULL_TAG, 0, &n, &list); }, KX_SF_ERR_NULL_TAG},
        {"geometry of a body", [&] { return KX_SF_ask_geom_data(body_, 0, &n, &list); },
         KX_SF_ERR_MESH_RECIPE_NOT_FOUND},
        {"elements of null", [&] { return KX_SF_locate_element(NULL_TAG, &n, &list); }, KX_SF_ERR_NULL_TAG},
        {"nodes of null element", [&] { return KX_SF_locate_nodes_on_element(NULL_TAG, &n, &list); },
         KX_SF_ERR_NULL_TAG},
        {"null element", [&] { return KX_SF_ask_element(NULL_TAG, 0, &i, &t, &i); }, KX_SF_ERR_NULL_TAG},
        {"null node", [&] { return KX_SF_ask_node(NULL_TAG, 0, &i, &t, p); }, KX_SF_ERR_NULL_TAG},
        {"edges of null", [&] { return KX_SF_ask_element_edges(NULL_TAG, &n, &list, &list); }, KX_SF_ERR_NULL_TAG},
        {"count of a body", [&] { return KX_SF_count_nodes(body_, &i); }, KX_ERR_BAD_PARAM_1},
        {"count of a face", [&] { return KX_SF_count_elements(top, &i); }, KX_ERR_BAD_PARAM_1},
        {"density type 5", [&] { return KX_SF_set_edge_density(edge, {5, 10, 0}); }, KX_ERR_BAD_PARAM_1},
        {"density type -1", [&] { return KX_SF_set_edge_density(edge, {-1, 10, 0}); }, KX_ERR_BAD_PARAM_1},
        {"empty thickness", [&] { return KX_SF_set_shell_thickness("  ", 1, &recipe); }, KX_SF_ERR_INVALID_INPUT},
        {"null thickness", [&] { return KX_SF_set_shell_thickness(nullptr, 1, &recipe); }, KX_SF_ERR_INVALID_INPUT},
        {"thickness of a count without array", [&] { return KX_SF_set_shell_thickness("2", 1, nullptr); },
         KX_SF_ERR_INVALID_INPUT},
        {"thickness of count -1", [&] { return KX_SF_set_shell_thickness("2", -1, &recipe); },
         KX_SF_ERR_INVALID_INPUT},
        {"density of size 0", [&] { return KX_SF_set_edge_density(edge, {0, 0, 0}); }, SF_MESH_ERR_BAD_PROPERTY},
        {"a recipe asked as an element", [&] { return KX_SF_ask_element(recipe, 0, &i, &t, &i); },
         SF_MESH_ERR_NOT_ELEMENT},
    };
    // The calls happen here, not while the table is built. EXPECT lets the remaining rows run
    // after a mismatch, and c.what names the row that failed.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
    // Three rows tried to set a density on this edge: type 5, type -1 and size 0. A refusal that
    // had stored its value first would show up here.
    ASSERT_EQ(KX_SF_ask_edge_density(edge, &d), 0);
    EXPECT_EQ(d.type, KX_SF_EDGE_DENSITY_NONE) << "no refused density was stored";
}

TEST_F(MeshQueries, OutsideAnAnalysisPartNothingIsWritten) {
    tag other = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &other), 0);
    // 77 is a value no count here would give, so finding it again proves that the refused call did
    // not touch its output.
    int i = 77;
    EXPECT_EQ(KX_SF_count_nodes(NULL_TAG, &i), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    EXPECT_EQ(i, 77);
    // Starts at 5 so that the 0 expected below must have been written by the call. Unlike the
    // count, this query accepts a part without analysis data and answers with an empty result.
    int n = 5;
    tag* list = nullptr;
    EXPECT_EQ(KX_SF_locate_all_meshes(NULL_TAG, &n, &list), 0) << "no work-part check";
    EXPECT_EQ(n, 0);
}

// A Tessaly part's update remeshes the meshes whose bodies changed.
class MeshUpdate : public sftest::SfTest {
protected:
    // Adds up the volumes of the tetrahedra from their node positions. For a block with flat faces
    // the sum equals the volume of the body, so it tells whether the mesh fits the body's present
    // size. It reads the first four nodes of an element as its corners and must not be given a
    // shell mesh.
    static double tet_volume(tag mesh) {
        double sum = 0;
        for (tag e : ha::mesh_elements(mesh)) {
            const ha::ElementData& d = *ha::element_data(e);
            std::array<double, 3> p[4];
            for (int i = 0; i < 4; ++i) p[i] = ha::node_data(d.nodes[static_cast<std::size_t>(i)])->point;
            double u[3], v[3], w[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = p[1][k] - p[0][k];
                v[k] = p[2][k] - p[0][k];
                w[k] = p[3][k] - p[0][k];
            }
            // The triple product u . (v x w) is six times the volume of the tetrahedron. Unit
            // edges along the three axes give 1 / 6. Its sign depends on the order of the nodes,
            // so the absolute value keeps elements from cancelling each other.
            sum += std::abs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                            u[2] * (v[0] * w[1] - v[1] * w[0])) /
                   6;
        }
        return sum;
    }
};

TEST_F(MeshUpdate, TheTessalyUpdateRemeshesWhatTheMastersChangeMoved) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("analysis", &t), 0);
    const tag linked = sftest::live_body_of(t);
    ASSERT_NE(linked, NULL_TAG);
    ha::RecipeSpec s;
    s.element_type = 13;
    s.dimension = 3;
    // The recipe refers to the linked body in the analysis part, not to the master's own block, so
    // a change to the master reaches the mesh only through the update.
    s.geometry = {linked};
    s.size = 10;
    s.mesher = "TET";
    const tag recipe = ha::create_recipe(s);
    const tag mesh = ha::update_mesh(recipe);
    // 100 x 50 x 20 is 100000; the tolerance of 0.1 allows one part in a million for rounding in
    // the sum.
    EXPECT_NEAR(tet_volume(mesh), 100000, 0.1);
    EXPECT_EQ(KX_SF_update_tessaly(), 0);
    EXPECT_NEAR(tet_volume(mesh), 100000, 0.1) << "nothing changed: nothing remeshed";

    // Changes the length from 100 to 130, so the volume expected after the update is 130 x 50 x 20
    // = 130000, with the tolerance scaled alike.
    lengthen_block("130");
    EXPECT_EQ(KX_SF_update_tessaly(), 0);
    // Remeshing refills the same mesh object, so a tag taken before the update stays valid and the
    // volume below can be read through it.
    EXPECT_EQ(ha::mesh_of_recipe(recipe), mesh);
    EXPECT_NEAR(tet_volume(mesh), 130000, 0.13);
    EXPECT_FALSE(ha::mesh_out_of_date(recipe));
}

}  // namespace mesh_query_test

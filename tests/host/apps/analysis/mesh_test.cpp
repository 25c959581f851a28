// Mesh recipes and meshes in the host: the recipe's checks, a block meshed
// as tetrahedra (volumes, nodes on the geometry), out of date after the
// block changes, undo, display settings at their limits, and the part
// file's section "SFMS".
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_mesh_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// Fixture with a part made the analysis master and a block 100 x 50 x 20 standing at the origin.
// The block's length is the expression "length", so a test can change the geometry through set()
// and a model update. Tests take a recipe from solid(), mesh it with update_mesh(), measure the
// result with volumes(), and pass the part through the file format with saved().
class MeshStore : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        ha::create_master(part_, "");
        // The expression must exist before the block that names it as its first dimension. ASSERT
        // leaves SetUp at once on failure, so no block is built on a missing expression.
        ASSERT_EQ(make("length=100"), 0);
        block_ = feature("BLOCK", {"length", "50", "20"}, {0, 0, 0});
        body_ = FREC_ask_body(block_);
    }
    // A recipe for the block's body that passes the checks as it stands. The refusal cases spoil
    // one field of it at a time, so a refusal can be put down to that field.
    ha::RecipeSpec solid(double size) const {
        ha::RecipeSpec s;
        s.element_type = 13;
        s.dimension = 3;
        s.geometry = {body_};
        s.size = size;
        s.mesher = "TET";
        // The length is given because the middle byte is zero: built from a plain C string, the
        // text would end after one byte. Tests that compare parms thereby show that it is kept by
        // length.
        s.parms = std::string("\x01\x00\x02", 3);
        return s;
    }
    // Finds the face whose box has both its lowest and highest z at 20. The side faces run from 0
    // to 20 and the bottom lies at 0, so one face matches; 0 means that none did.
    unsigned int top_face() const {
        for (int f : host::kernel::faces_of(body_of(block_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            if (box[2] == 20 && box[5] == 20) return host::kernel::object_of(f);
        }
        return 0;
    }
    // The sum of the tetrahedra's volumes |det[b-a, c-a, d-a]| / 6, and
    // the smallest signed one.
    static std::pair<double, double> volumes(unsigned int mesh) {
        // The start of 1e300 gives way to the first element's volume. A mesh without elements
        // returns {0, 1e300}, which passes a test for a positive smallest volume, so the sum has
        // to be checked with it.
        double sum = 0, smallest = 1e300;
        for (unsigned int e : ha::mesh_elements(mesh)) {
            const ha::ElementData& d = *ha::element_data(e);
            std::array<std::array<double, 3>, 4> p{};
            // The first four nodes of an element are taken as its corners, and p[0] is the origin
            // of the three edge vectors below.
            for (int i = 0; i < 4; ++i) p[i] = ha::node_data(d.nodes[i])->point;
            double u[3], v[3], w[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = p[1][k] - p[0][k];
                v[k] = p[2][k] - p[0][k];
                w[k] = p[3][k] - p[0][k];
            }
            // For corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) the determinant is 1 and the volume
            // 1/6. With two of the corners exchanged it is -1: the sum stays the same, but the
            // smallest signed volume becomes -1/6 and shows the inverted element.
            const double det = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                               u[2] * (v[0] * w[1] - v[1] * w[0]);
            sum += std::abs(det) / 6;
            smallest = std::min(smallest, det / 6);
        }
        return {sum, smallest};
    }
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. After a failed decode the caller still gets the image, in
        // whatever state it is.
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }

    unsigned int body_ = 0;
};

TEST_F(MeshStore, RecipesRefuseWhatCannotBeMeshed) {
    const unsigned int other = host::parts::create("other.prt");
    const unsigned int face = top_face();
    struct Case {
        const char* what;
        // A plain function pointer, so the edits cannot capture anything; the tags known only at
        // run time come in as parameters.
        void (*edit)(ha::RecipeSpec&, unsigned int face, unsigned int other);
        int code;
    };
    // The expected codes also show an order of checks: dimension 1 with a body is reported as a
    // bad recipe and not as bad geometry. The shell case keeps the body and changes only the
    // dimension to 2, so the mismatch alone is refused.
    const Case cases[] = {
        {"type 0", [](ha::RecipeSpec& s, unsigned, unsigned) { s.element_type = 0; }, SF_MESH_ERR_BAD_RECIPE},
        {"type 15", [](ha::RecipeSpec& s, unsigned, unsigned) { s.element_type = 15; }, SF_MESH_ERR_BAD_RECIPE},
        {"dimension 1", [](ha::RecipeSpec& s, unsigned, unsigned) { s.dimension = 1; }, SF_MESH_ERR_BAD_RECIPE},
        {"size 0", [](ha::RecipeSpec& s, unsigned, unsigned) { s.size = 0; }, SF_MESH_ERR_BAD_RECIPE},
        {"size NaN", [](ha::RecipeSpec& s, unsigned, unsigned) { s.size = std::nan(""); }, SF_MESH_ERR_BAD_RECIPE},
        {"no geometry", [](ha::RecipeSpec& s, unsigned, unsigned) { s.geometry.clear(); }, SF_MESH_ERR_BAD_RECIPE},
        {"a face for a solid", [](ha::RecipeSpec& s, unsigned f, unsigned) { s.geometry = {f}; },
         SF_MESH_ERR_BAD_GEOMETRY},
        {"a body for shells", [](ha::RecipeSpec& s, unsigned, unsigned) { s.dimension = 2; },
         SF_MESH_ERR_BAD_GEOMETRY},
        {"a part", [](ha::RecipeSpec& s, unsigned, unsigned o) { s.geometry = {o}; }, SF_MESH_ERR_BAD_GEOMETRY},
    };
    for (const Case& c : cases) {
        // A new specification for each case, so that one case's edit does not carry over into the
        // next.
        ha::RecipeSpec s = solid(10);
        c.edit(s, face, other);
        EXPECT_EQ(raised([&] { ha::create_recipe(s); }), c.code) << c.what;
    }
    // Asked once after the loop, this covers every case: a single recipe left behind by a refused
    // call would make it true.
    EXPECT_FALSE(ha::holds_analysis_objects(part_)) << "nothing made";
    EXPECT_EQ(raised([] { ha::update_mesh(0); }), SF_MESH_ERR_NOT_RECIPE);
}

TEST_F(MeshStore, TetrahedraFillTheBlockAndFollowItsChanges) {
    const unsigned int recipe = ha::create_recipe(solid(10));
    // Making a recipe does not mesh it. Until update_mesh runs there is no mesh to find, and the
    // recipe counts as out of date.
    EXPECT_EQ(ha::mesh_of_recipe(recipe), 0u);
    EXPECT_TRUE(ha::mesh_out_of_date(recipe)) << "no mesh yet";
    EXPECT_EQ(ha::recipe_spec(recipe)->parms, std::string("\x01\x00\x02", 3));
    const unsigned int mesh = ha::update_mesh(recipe);
    EXPECT_EQ(ho::find(mesh)->type, HOST_TYPE_MESH);
    EXPECT_EQ(ha::mesh_of_recipe(recipe), mesh);
    EXPECT_EQ(SFOM_locate_mesh_recipe(mesh, 4), recipe);
    const auto [sum, smallest] = volumes(mesh);
    // The block's volume is 100000, so the tolerance is 0.1. A gap between elements would lower
    // the sum and an overlap would raise it.
    EXPECT_NEAR(sum, 100.0 * 50 * 20, 1e-6 * 100000);
    // The sum is taken from absolute values and cannot show a flat or inverted element; the
    // smallest signed volume does.
    EXPECT_GT(smallest, 0);
    // Ids are places; a node of a face lies on the face.
    const std::vector<unsigned int> nodes = ha::mesh_nodes(mesh);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ha::NodeData& n = *ha::node_data(nodes[i]);
        // Ids run from 1 in the order of mesh_nodes, so the node at index 0 has id 1.
        ASSERT_EQ(n.id, static_cast<int>(i) + 1);
        // This has to stop the test on failure, since front() on an empty vector in the next line
        // is undefined.
        ASSERT_FALSE(n.geometry.empty());
        if (n.geometry.front() == top_face()) EXPECT_NEAR(n.point[2], 20, 1e-9);
    }
    EXPECT_EQ(SFOM_count_elements(recipe), static_cast<int>(ha::mesh_elements(mesh).size()));
    int count = 0;
    unsigned int* starts = nullptr;
    unsigned int* ends = nullptr;
    SFOM_ask_element_edges(ha::mesh_elements(mesh)[0], &count, &starts, &ends);
    // Four corners joined in pairs give 4 * 3 / 2 = 6 edges. Both arrays belong to the caller and
    // go back through SM_free.
    EXPECT_EQ(count, 6);
    SM_free(starts);
    SM_free(ends);

    // The material linked to the mesh is the recipe's.
    unsigned int steel = 0;
    ASSERT_EQ(PHYS_MAT_create_material("Steel", SFMAT_ISOTROPIC, 0, nullptr, nullptr, part_, &steel), 0);
    ASSERT_EQ(PHYS_MAT_link_object(steel, mesh), 0);
    EXPECT_EQ(ha::recipe_material(recipe), steel);

    // Up to date until the block changes; the model update remeshes it,
    // the same object.
    EXPECT_FALSE(ha::mesh_out_of_date(recipe));
    EXPECT_EQ(ha::remesh_out_of_date(part_), 0);
    // Setting the expression is not enough for the new length to reach the mesh; the model update
    // that follows rebuilds the block first.
    ASSERT_EQ(set("length", "130"), 0);
    ASSERT_EQ(raised([] { UPDATE_do_update(); }), 0);
    EXPECT_FALSE(ha::mesh_out_of_date(recipe));
    EXPECT_EQ(ha::remesh_out_of_date(part_), 0);
    EXPECT_EQ(ha::mesh_of_recipe(recipe), mesh);
    EXPECT_NEAR(volumes(mesh).first, 130.0 * 50 * 20, 1e-6 * 130000);
    // The vector still holds the tags from before the update. Remeshing keeps the mesh's tag but
    // replaces its nodes, so node tags must be asked for again after each remesh.
    EXPECT_FALSE(ho::is_alive(nodes.front())) << "the old nodes went";
    EXPECT_EQ(ha::recipe_material(recipe), steel) << "the link stays with the mesh";
}

TEST_F(MeshStore, UndoTakesTheMeshBack) {
    const unsigned int recipe = ha::create_recipe(solid(10));
    int st = 0;
    // Set after the recipe and before the mesh, so undoing to this mark removes the mesh and
    // leaves the recipe.
    const unsigned int before = UNDO_JQ_set_mark(1, "before", &st);
    const unsigned int mesh = ha::update_mesh(recipe);
    const unsigned int first_node = ha::mesh_nodes(mesh).front();
    const std::size_t coarse = ha::mesh_elements(mesh).size();
    const unsigned int made = UNDO_JQ_set_mark(1, "made", &st);
    // Nothing has changed since the first mesh, yet the call builds new nodes. It does not skip a
    // mesh that is up to date.
    ha::update_mesh(recipe);
    EXPECT_FALSE(ho::is_alive(first_node)) << "replaced";
    SFMESH_VIS_set_color(mesh, 200);
    // The newer mark comes first: it brings back the first mesh with its own node tags, and the
    // later mark on the way to "before" is then no longer needed.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(made, nullptr), 0);
    EXPECT_TRUE(ho::is_alive(first_node));
    EXPECT_EQ(ha::mesh_nodes(mesh).front(), first_node);
    EXPECT_EQ(ha::mesh_elements(mesh).size(), coarse);
    // 6 is the colour the mesh had when the mark was set; the change to 200 came after it and is
    // undone along with the nodes.
    EXPECT_EQ(ha::mesh_visuals(mesh)->color, 6);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_EQ(ha::mesh_of_recipe(recipe), 0u);
    EXPECT_FALSE(ho::is_alive(first_node));
    EXPECT_NE(ha::recipe_spec(recipe), nullptr) << "made before the mark";
}

TEST_F(MeshStore, DisplaySettingsAtTheirLimits) {
    const unsigned int mesh = ha::update_mesh(ha::create_recipe(solid(20)));
    unsigned int display = 0;
    ASSERT_EQ(SFMESH_VIS_ask_mesh_vis_obj(mesh, &display), 0);
    EXPECT_EQ(SFMESH_VIS_ask_mesh_vis_obj(body_, &display), SF_MESH_ERR_NO_DISPLAY);
    // Asked again after the refused call on the body, so the cases below work on the mesh's
    // display object whatever that call left in the variable.
    ASSERT_EQ(SFMESH_VIS_ask_mesh_vis_obj(mesh, &display), 0);
    struct Case {
        int (*set)(unsigned int, int);
        int (*ask)(unsigned int, int*);
        // good is a value at a limit that is still accepted, and bad is one outside the range.
        int good, bad;
    };
    // Some rows test the upper end, such as colour 216 against 217, and others the lower end, such
    // as edge colour 1 against 0.
    const Case cases[] = {
        {SFMESH_VIS_set_color, SFMESH_VIS_ask_color, 216, 217},
        {SFMESH_VIS_set_shade_mode, SFMESH_VIS_ask_shade_mode, 2, 3},
        {SFMESH_VIS_set_shade_edge_color, SFMESH_VIS_ask_shade_edge_color, 1, 0},
        {SFMESH_VIS_set_shrink_percent, SFMESH_VIS_ask_shrink_percent, 100, 101},
        {SFMESH_VIS_set_normals, SFMESH_VIS_ask_normals, 1, 2},
        {SFMESH_VIS_set_normals_color, SFMESH_VIS_ask_normals_color, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(display, c.good), 0);
        EXPECT_EQ(c.set(display, c.bad), SF_MESH_ERR_BAD_VISUAL);
        // -5 is none of the accepted values, so an ask function that writes nothing fails the
        // comparison below.
        int v = -5;
        EXPECT_EQ(c.ask(display, &v), 0);
        EXPECT_EQ(v, c.good) << "the refused value left it as it was";
    }
}

TEST_F(MeshStore, SavedAndReadBack) {
    // 12.5 has an exact binary form, so the size read back can be compared without a tolerance.
    const unsigned int recipe = ha::create_recipe(solid(12.5));
    const unsigned int mesh = ha::update_mesh(recipe);
    SFMESH_VIS_set_shrink_percent(mesh, 35);
    const SFOM_property_key_t key{"Thickness", 0, 0};
    // The property carries a number and the text it came from, 1.1 * 2.5 = 2.75. Both are looked
    // for after reading.
    SFOM_add_property(recipe, &key, 2, 2.75, "1.1*2.5", 0, nullptr);
    const std::size_t n_nodes = ha::mesh_nodes(mesh).size();
    const std::array<double, 3> last = ha::node_data(ha::mesh_nodes(mesh).back())->point;
    const double volume = volumes(mesh).first;
    ho::set_name(mesh, "MESH");

    int code = -1;
    // The image is applied under another name, so the new part stands beside the original and its
    // objects have tags of their own. Everything below is looked up again from the new part.
    const unsigned int part = pf::apply(saved(part_), "reopened_mesh.prt", &code);
    ASSERT_EQ(code, 0);
    CONTEXT_set_work_part(part);
    int count = 0;
    unsigned int* meshes = nullptr;
    SFOM_locate_all_meshes(part, &count, &meshes);
    ASSERT_EQ(count, 1);
    const unsigned int mesh2 = meshes[0];
    SM_free(meshes);
    EXPECT_EQ(ho::find(mesh2)->name.view(), "MESH");
    const unsigned int recipe2 = SFOM_locate_mesh_recipe(mesh2, 4);
    ASSERT_NE(ha::recipe_spec(recipe2), nullptr);
    EXPECT_EQ(ha::recipe_spec(recipe2)->size, 12.5);
    EXPECT_EQ(ha::recipe_spec(recipe2)->parms, std::string("\x01\x00\x02", 3));
    ASSERT_EQ(ha::mesh_nodes(mesh2).size(), n_nodes);
    // Compared exactly: a coordinate has to come through the file bit for bit, not merely close.
    EXPECT_EQ(ha::node_data(ha::mesh_nodes(mesh2).back())->point, last);
    EXPECT_EQ(ha::node_data(ha::mesh_nodes(mesh2).back())->id, static_cast<int>(n_nodes));
    // Exact equality also depends on the order of the elements, since adding the same volumes in
    // another order can round differently.
    EXPECT_EQ(volumes(mesh2).first, volume);
    EXPECT_EQ(ha::mesh_visuals(mesh2)->shrink_percent, 35);
    double value = 0;
    char* text = nullptr;
    EXPECT_EQ(SFOM_locate_property(recipe2, &key, nullptr, &value, nullptr, nullptr, &text, nullptr), 1);
    EXPECT_EQ(value, 2.75);
    EXPECT_STREQ(text, "1.1*2.5");
    SM_free(text);
    EXPECT_FALSE(ha::mesh_out_of_date(recipe2)) << "up to date with the body read with it";
}

TEST_F(MeshStore, AFileWhoseMeshRowsDisagreeIsRefused) {
    ha::update_mesh(ha::create_recipe(solid(25)));
    const pf::Image image = saved(part_);
    // Without its rows the mesh, its nodes and elements have nothing.
    pf::Image without = image;
    std::erase_if(without.sections, [](const auto& s) { return s.first == "SFMS"; });
    // Shows that a section was really removed. Without this check, a renamed section would leave
    // the file whole and the refusal below would be tested on nothing.
    ASSERT_LT(without.sections.size(), image.sections.size());
    int code = 0;
    EXPECT_EQ(pf::apply(without, "no_mesh_rows.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
    // A row of an unknown kind.
    pf::Image bad = image;
    // The binding is a reference, so the byte is changed in bad itself while image keeps the sound
    // rows.
    for (auto& [id, payload] : bad.sections) {
        if (id != "SFMS") continue;
        // The first row's kind follows the count (u32) and the row's number
        // and size (two u32).
        payload[12] = 9;
    }
    EXPECT_EQ(pf::apply(bad, "bad_mesh_row.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
}

}  // namespace sf_mesh_test

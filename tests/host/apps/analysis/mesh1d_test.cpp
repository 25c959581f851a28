// Point and beam recipes in the host: the beam maker's answers and record
// checks, a beam on an edge of the block following the block's change, and
// the part file's recipe rows of dimensions 0 and 1 read back and meshed
// again.
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh1d.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_mesh1d_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// Fixture with a block whose x dimension is the expression length, so a test can stretch the
// block, and an edge with a beam on it, by setting that expression.
class BeamRecipes : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        ha::create_master(part_, "");
        ASSERT_EQ(SFOM_LANG_set_cur_anl_lang("ANSYS/Linear Statics Plus", nullptr, nullptr), 0);
        ASSERT_EQ(make("length=100"), 0);
        block_ = feature("BLOCK", {"length", "50", "20"}, {0, 0, 0});
        body_ = FREC_ask_body(block_);
    }
    // The block's edge along x at y = 0, z = 20.
    unsigned int long_edge() const {
        for (int e : host::kernel::edges_of(body_of(block_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(e), box);
            // The box holds the lowest x, y, z and then the highest. Lowest and highest agree in y
            // and in z, so the edge found can extend along x alone.
            if (box[1] == 0 && box[4] == 0 && box[2] == 20 && box[5] == 20) return host::kernel::object_of(e);
        }
        return 0;
    }
    static unsigned int line(double x0, double y0, double x1, double y1) {
        unsigned int t = 0;
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        ES_create_line_in_part(0, ends, &t);
        return t;
    }
    // Builds a record the maker accepts, so that a test can spoil one field of it. A positive size
    // sets density 0 and lets the size rule; size 0 sets density 1 with 3 divisions. The record
    // holds the caller's pointer, so the tags must outlive its use.
    static SF1D_record_t beam(int type, double size, int n, const unsigned int* geometry) {
        SF1D_record_t r{};
        r.element_type = type;
        r.density = size > 0 ? 0 : 1;
        r.divisions = size > 0 ? 0 : 3;
        r.merge = 1;
        r.size = size;
        r.entity_type = HOST_TYPE_MESH_RECIPE;
        r.count = 1;
        r.n_geometry = n;
        r.geometry = geometry;
        return r;
    }
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    unsigned int body_ = 0;
};

// Covers two ways of saying no: a line already meshed or a record without geometry returns 0 with
// an answer code, while a malformed record raises an error.
TEST_F(BeamRecipes, TheMakerAnswersAndChecksItsRecord) {
    const unsigned int l = line(0, 0, 90, 0);
    int answer = -1;
    SF1D_record_t r = beam(4, 30, 1, &l);
    const unsigned int first = SF1D_create_mesh_recipe(&r, &answer);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(answer, SF1D_CREATED);
    EXPECT_EQ(SF1D_update_mesh(first), 0);
    EXPECT_EQ(SFOM_count_elements(first), 3);
    // The same line again: already meshed, no recipe.
    EXPECT_EQ(SF1D_create_mesh_recipe(&r, &answer), 0u);
    EXPECT_EQ(answer, SF1D_ALREADY_MESHED);
    // The pointer is still good here; the count of 0 alone makes the record one without geometry.
    SF1D_record_t none = beam(4, 30, 0, &l);
    EXPECT_EQ(SF1D_create_mesh_recipe(&none, &answer), 0u);
    EXPECT_EQ(answer, SF1D_NO_GEOMETRY);

    // A line without a mesh, so that the answer for one already meshed cannot get in the way of
    // the error each edit should raise.
    const unsigned int other = line(0, 5, 90, 5);
    struct Bad {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which lets each row carry
        // its own edit.
        void (*edit)(SF1D_record_t&);
        int code;
    };
    const Bad bad[] = {
        {"entity type of a mesh", [](SF1D_record_t& x) { x.entity_type = HOST_TYPE_MESH; }, SF1D_ERR_BAD_RECORD},
        {"count 2", [](SF1D_record_t& x) { x.count = 2; }, SF1D_ERR_BAD_RECORD},
        {"one weld mark", [](SF1D_record_t& x) { x.weld[0] = 1; }, SF1D_ERR_BAD_RECORD},
        {"merge 2", [](SF1D_record_t& x) { x.merge = 2; }, SF1D_ERR_BAD_RECORD},
        {"size not finite", [](SF1D_record_t& x) { x.size = INFINITY; }, SF1D_ERR_BAD_RECORD},
        {"element type 15", [](SF1D_record_t& x) { x.element_type = 15; }, SF1D_ERR_BAD_ELEMENT},
    };
    // Counted before the loop: a refused record must not leave a recipe behind.
    const std::size_t recipes = ho::objects_of_type(HOST_TYPE_MESH_RECIPE).size();
    for (const Bad& b : bad) {
        SF1D_record_t x = beam(4, 30, 1, &other);
        b.edit(x);
        int a = -1;
        EXPECT_EQ(raised([&] { SF1D_create_mesh_recipe(&x, &a); }), b.code) << b.what;
        EXPECT_EQ(ho::objects_of_type(HOST_TYPE_MESH_RECIPE).size(), recipes) << b.what;
    }
    // A tag of no beam recipe is refused.
    EXPECT_EQ(raised([] { SF1D_update_mesh(0); }), SF_MESH_ERR_NOT_RECIPE);
}

// The beam is meshed once by hand; after that the change of length reaches it through
// UPDATE_do_update alone.
TEST_F(BeamRecipes, ABeamOnAnEdgeFollowsTheBlock) {
    const unsigned int edge = long_edge();
    ASSERT_NE(edge, 0u);
    int answer = -1;
    SF1D_record_t r = beam(4, 30, 1, &edge);
    const unsigned int recipe = SF1D_create_mesh_recipe(&r, &answer);
    ASSERT_EQ(SF1D_update_mesh(recipe), 0);
    EXPECT_EQ(SFOM_count_elements(recipe), 4);  // 100 at 30: 4 of 25
    const unsigned int mesh = ha::mesh_of_recipe(recipe);
    EXPECT_FALSE(ha::mesh_out_of_date(recipe));
    ASSERT_EQ(set("length", "150"), 0);
    ASSERT_EQ(raised([] { UPDATE_do_update(); }), 0);
    // The mesh is made again under its old tag, so what refers to it stays good although its
    // elements change from 4 to 5.
    EXPECT_EQ(ha::mesh_of_recipe(recipe), mesh);
    EXPECT_EQ(SFOM_count_elements(recipe), 5);  // 150 at 30: exactly 5
    double largest = 0;
    // The count of elements alone would not show where they lie; the largest x shows that the
    // nodes reach the block's new end.
    for (unsigned int n : ha::mesh_nodes(mesh)) largest = std::max(largest, ha::node_data(n)->point[0]);
    EXPECT_NEAR(largest, 150, 1e-9);
}

// Saves one beam mesh and one point mesh, reads them into a second part, and runs both recipes
// again from what was read.
TEST_F(BeamRecipes, PointAndBeamRowsAreReadBackAndMeshedAgain) {
    const unsigned int l = line(0, 0, 70, 0);
    int answer = -1;
    SF1D_record_t r = beam(5, 0, 1, &l);  // quadratic beams, 3 of them
    r.reversed = 1;
    const unsigned int recipe = SF1D_create_mesh_recipe(&r, &answer);
    ASSERT_EQ(SF1D_update_mesh(recipe), 0);
    // The line runs from x = 0 to 70. With reversed set the first node lies at 70, which is what
    // the reopened mesh is checked for as well.
    const double first_x = ha::node_data(ha::mesh_nodes(ha::mesh_of_recipe(recipe)).front())->point[0];
    EXPECT_NEAR(first_x, 70, 1e-9);
    // The two meshes are told apart by these names after reopening, so the names have to come
    // through the file too.
    ho::set_name(ha::mesh_of_recipe(recipe), "BEAMS");

    unsigned int point = 0;
    const double at[3] = {5, 6, 7};
    ES_create_point(at, &point);
    int type = 1;
    int n = 0;
    SFOM_LANG_elm_desc_t* defs = nullptr;
    // The list is allocated for the caller, who frees it with SM_free; defs[0] goes into the
    // recipe before that.
    ASSERT_EQ(SFOM_LANG_ask_0d_elm_defns(SFOM_LANG_CURRENT, 0, &type, 0, nullptr, &n, &defs), 0);
    ASSERT_GT(n, 0);
    const unsigned int points = SF0D_create_mesh_recipe(1, &point, defs[0], 0, 0, 0, 0, 0);
    SM_free(defs);
    ASSERT_EQ(SF0D_update_mesh(points), 0);
    ho::set_name(ha::mesh_of_recipe(points), "POINTS");

    int code = -1;
    const unsigned int part = pf::apply(saved(part_), "reopened_beams.prt", &code);
    ASSERT_EQ(code, 0);
    CONTEXT_set_work_part(part);
    int count = 0;
    unsigned int* meshes = nullptr;
    SFOM_locate_all_meshes(part, &count, &meshes);
    // ASSERT, so that the loop runs over exactly the beam mesh and the point mesh.
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        const unsigned int m = meshes[i];
        const unsigned int rr = SFOM_locate_mesh_recipe(m, 4);
        const ha::RecipeSpec* s = ha::recipe_spec(rr);
        ASSERT_NE(s, nullptr);
        if (ho::find(m)->name.view() == "BEAMS") {
            EXPECT_EQ(s->dimension, 1);
            EXPECT_EQ(s->divisions, 3);
            EXPECT_EQ(s->mesher, "1D");
            // Three beams of 3 nodes share the two nodes where they meet: 9 - 2 = 7.
            EXPECT_EQ(ha::mesh_nodes(m).size(), 7u);
            EXPECT_EQ(ha::element_data(ha::mesh_elements(m)[0])->nodes.size(), 3u);
            // Made again from what was read: the same nodes, reversed still.
            EXPECT_EQ(SF1D_update_mesh(rr), 0);
            EXPECT_EQ(ha::mesh_nodes(m).size(), 7u);
            EXPECT_NEAR(ha::node_data(ha::mesh_nodes(m).front())->point[0], 70, 1e-9);
        } else {
            EXPECT_EQ(s->dimension, 0);
            EXPECT_EQ(SF0D_update_mesh(rr), 0);
            ASSERT_EQ(ha::mesh_nodes(m).size(), 1u);
            // A point mesh has one node, lying on its point; 7 is the z of the point at 5, 6, 7.
            EXPECT_EQ(ha::node_data(ha::mesh_nodes(m)[0])->point[2], 7);
        }
    }
    SM_free(meshes);
}

}  // namespace sf_mesh1d_test

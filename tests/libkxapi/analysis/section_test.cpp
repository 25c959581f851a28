// Beam sections and the section data of meshes through the library: the
// dimension slots by type, create and update, links, offsets, end masses,
// the beam orientation's answers, and the placement of sections on the
// edges of a shell mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

// Marks a slot, offset or end mass that holds no value. The library gives it back exactly, so the
// tests compare it with EXPECT_EQ, and it can also be passed in, as the y offset of an edge is
// further down.
constexpr double U = -777777.0;

// Each test starts in an analysis part with no geometry. The tests that need a mesh call
// shell_mesh() first; in the others body_, recipe_, mesh_ and both edges stay NULL_TAG.
class SectionLib : public sftest::SfTest {
protected:
    // The base class resets the session and the host's control state, so it has to run before the
    // part is made; in the other order the reset would come after the new part.
    void SetUp() override {
        SfTest::SetUp();
        analysis_part();
    }
    // A block in the analysis part and a shell mesh of its top face.
    void shell_mesh() {
        // Fills the members the mesh tests share. It returns void because the ASSERT macros return
        // from the function they stand in.
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body_), 0);
        host::analysis::RecipeSpec s;
        s.element_type = 9;
        s.dimension = 2;
        s.geometry = {sftest::flat_face(body_, 2, 20)};
        s.size = 25;
        s.mesher = "ANSYS_2D";
        // The recipe comes first because the mesh is made from it. Both tags are kept: the tests
        // set values through the mesh and read them back through the recipe, which shows that the
        // two lead to the same data.
        recipe_ = host::analysis::create_recipe(s);
        mesh_ = host::analysis::update_mesh(recipe_);
        // The top face's edge along X at y = 0.
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            // The box holds the three minima and then the three maxima. The edge along X reads 0,
            // 0, 20, 100, 0, 20, so y is 0 at both ends and z is 20 at both ends.
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(e), box);
            if (box[1] == 0 && box[4] == 0 && box[2] == 20 && box[5] == 20) edge_ = host::kernel::object_of(e);
            // The neighbouring edge, along Y at x = 0, reads 0, 0, 20, 0, 50, 20. The test on z
            // keeps out the upright edge at the same corner, whose lowest z is 0.
            if (box[0] == 0 && box[3] == 0 && box[2] == 20 && box[5] == 20) edge_y_ = host::kernel::object_of(e);
        }
        ASSERT_NE(edge_, NULL_TAG);
    }
    // Makes a new 20 x 10 section of area 200 with no links, properties or offsets. It checks with
    // EXPECT because a function that returns a value can't use ASSERT.
    tag rectangle(const char* name) {
        const double dims[3] = {20, 10, 0};
        // The tag is input as well as output: null asks for a new section, while the tag of an
        // existing section would update that one.
        tag s = NULL_TAG;
        EXPECT_EQ(KX_SF_create_section(0, name, dims, nullptr, nullptr, nullptr, nullptr, &s), 0);
        return s;
    }
    tag body_ = NULL_TAG, recipe_ = NULL_TAG, mesh_ = NULL_TAG, edge_ = NULL_TAG, edge_y_ = NULL_TAG;
};

TEST_F(SectionLib, CreateFillsTheSlotsOfTheType) {
    struct Case {
        int type;
        std::vector<double> dims;
        std::vector<std::pair<int, double>> slots;  // the slots with a value (the rest -777777)
        double area;
    };
    constexpr double pi = std::numbers::pi;
    // Areas worked from the values: type 2 is 20 x 10 less the 18 x 8 left inside a border of 1,
    // so 56. Types 3 and 4 are two strips of 12 x 2 and one of 26 x 3, so 126; they differ in the
    // slot of the fourth value, 3 or 4. Type 6 is pi times 25 - 16. Type 7 takes its one value as
    // the area and repeats it in slots 6 to 11.
    const Case cases[] = {
        {0, {20, 10, 0}, {{0, 20}, {1, 10}, {2, 0}}, 200},
        {1, {3, 0}, {{5, 3}, {2, 0}}, 9 * pi},
        {2, {20, 10, 1}, {{0, 20}, {1, 10}, {2, 1}}, 200 - 18 * 8},
        {3, {12, 30, 2, 3}, {{0, 12}, {1, 30}, {2, 2}, {3, 3}}, 48 + 26 * 3},
        {4, {12, 30, 2, 3}, {{0, 12}, {1, 30}, {2, 2}, {4, 3}}, 48 + 26 * 3},
        {5, {2}, {{5, 2}}, 4 * pi},
        {6, {5, 4}, {{0, 5}, {1, 4}}, 9 * pi},
        {7, {2.5}, {{6, 2.5}, {7, 2.5}, {8, 2.5}, {9, 2.5}, {10, 2.5}, {11, 2.5}}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tag s = NULL_TAG;
        const std::string name = "T" + std::to_string(c.type);
        // The vector has no padding: types 5 and 7 pass a single double, so the call must read no
        // more values than the type takes.
        ASSERT_EQ(KX_SF_create_section(c.type, name.c_str(), c.dims.data(), nullptr, nullptr, nullptr, nullptr, &s), 0);
        SFSEC_section_record_t r{};
        SFSEC_ask_section(s, nullptr, nullptr, &r, nullptr);
        for (int i = 0; i < 12; ++i) {
            // A slot given 0 differs from one never given: for type 0, slot 2 must read 0 while
            // slot 3 must read U.
            double want = U;
            for (const auto& [slot, v] : c.slots)
                if (slot == i) want = v;
            EXPECT_EQ(r.dims[i], want) << "d" << i;
        }
        double props[KX_SF_SECTION_RESULT_COUNT] = {};
        ASSERT_EQ(KX_SF_ask_section_prop(s, props), 0);
        EXPECT_NEAR(props[0], c.area, 1e-9 * c.area);
    }
    const double dims[4] = {1, 1, 1, 1};
    // These lie just outside the accepted types 0 to 7, with dimensions that are all 1.
    for (int type : {8, 9, -1}) {
        tag s = NULL_TAG;
        EXPECT_EQ(KX_SF_create_section(type, "bad", dims, nullptr, nullptr, nullptr, nullptr, &s), 1765004) << type;
        EXPECT_EQ(s, NULL_TAG);
    }
    tag none = NULL_TAG;
    // The three refused calls used the same name, so one lookup covers them all.
    EXPECT_EQ(KX_SF_locate_named_section("bad", &none), 1765044) << "nothing made";
}

TEST_F(SectionLib, UpdatesGoToTheSectionNamed) {
    const tag s = rectangle("R");
    // Passing the section's own tag turns the create call into an update, which also takes the new
    // name.
    tag same = s;
    const double wider[3] = {30, 10, 0};
    const double props[8] = {0.75, 1, 0.5, 0, 0, 0, 0, 20};
    ASSERT_EQ(KX_SF_create_section(0, "R2", wider, nullptr, props, nullptr, nullptr, &same), 0);
    EXPECT_EQ(same, s);
    double out[KX_SF_SECTION_RESULT_COUNT] = {};
    ASSERT_EQ(KX_SF_ask_section_prop(s, out), 0);
    EXPECT_DOUBLE_EQ(out[0], 300);
    double kept[12] = {};
    SFSEC_ask_section(s, nullptr, nullptr, nullptr, kept);
    // The properties come back at the index they were given, here the first and the last of the
    // eight.
    EXPECT_EQ(kept[0], 0.75);
    EXPECT_EQ(kept[7], 20);
    tag found = NULL_TAG;
    ASSERT_EQ(KX_SF_locate_named_section("R2", &found), 0);
    EXPECT_EQ(found, s);
    // A tag that names no section, and one that names a mesh's node.
    tag wrong = body_ == NULL_TAG ? analysis_ : body_;
    // No block is made in this test, so body_ is null and the tag passed is the analysis part's: a
    // real object, but not a section. Null wouldn't do here, since it asks for a new section.
    EXPECT_EQ(KX_SF_create_section(0, "R3", wider, nullptr, nullptr, nullptr, nullptr, &wrong), 1765052);
    EXPECT_EQ(KX_SF_locate_named_section("R3", &found), 1765044);
    // Renamed by the edit; a name taken is refused and changes nothing.
    ASSERT_EQ(KX_SF_edit_section(s, nullptr, "Beam"), 0);
    EXPECT_EQ(KX_SF_locate_named_section("Beam", &found), 0);
    const tag other = rectangle("Other");
    EXPECT_EQ(KX_SF_edit_section(other, nullptr, "Beam"), SF_SECT_ERR_BAD_NAME);
    EXPECT_EQ(KX_SF_locate_named_section("Other", &found), 0);
    EXPECT_EQ(found, other);
}

TEST_F(SectionLib, LinksOffsetsAndEndMasses) {
    shell_mesh();
    const tag s = rectangle("R");
    // A null on either side gives the same status. The lookup that follows has to come before the
    // real link, or it would find that one.
    EXPECT_EQ(KX_SF_link_section(mesh_, NULL_TAG), 1765043);
    EXPECT_EQ(KX_SF_link_section(NULL_TAG, s), 1765043);
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_section(mesh_, &found), 1765044) << "the null section linked nothing";
    ASSERT_EQ(KX_SF_link_section(mesh_, s), 0);
    ASSERT_EQ(KX_SF_locate_section(mesh_, &found), 0);
    EXPECT_EQ(found, s);
    // The array has two places for the objects that take the link and offsets; a caller with one
    // object puts NULL_TAG in the second.
    const tag on_mesh[2] = {mesh_, edge_};
    const double dims[3] = {20, 10, 0}, y = 2.5, z = -4;
    tag same = s;
    ASSERT_EQ(KX_SF_create_section(0, "R", dims, on_mesh, nullptr, &y, &z, &same), 0);
    double oy = 0, oz = 0;
    ASSERT_EQ(KX_SF_ask_section_offsets(mesh_, &oy, &oz), 0);
    EXPECT_EQ(oy, 2.5);
    EXPECT_EQ(oz, -4);
    ASSERT_EQ(KX_SF_ask_section_offsets(edge_, &oy, &oz), 0);
    EXPECT_EQ(oz, -4) << "both objects of the offsets";
    EXPECT_EQ(KX_SF_ask_section_offsets(NULL_TAG, &oy, &oz), 1765043);
    const double start = 1.5, negative = -1;
    // A null pointer leaves that end alone, so here the first end gets 1.5 and the second stays
    // unset.
    ASSERT_EQ(KX_SF_apply_beam_end_mass(mesh_, &start, nullptr, 0), 0);
    EXPECT_EQ(KX_SF_apply_beam_end_mass(mesh_, nullptr, &negative, 0), 1765011);
    double a = 0, b = 0;
    // Set on the mesh, read from the recipe.
    ASSERT_EQ(KX_SF_ask_beam_end_mass(recipe_, &a, &b), 0);
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, U) << "the refused mass left the end as it was";
    EXPECT_EQ(KX_SF_ask_beam_end_mass(NULL_TAG, &a, &b), 1765043);
    EXPECT_EQ(KX_SF_unlink_section(NULL_TAG, mesh_), 1765043);
    // The arguments run section then mesh, the reverse of KX_SF_link_section.
    ASSERT_EQ(KX_SF_unlink_section(s, mesh_), 0);
    EXPECT_EQ(KX_SF_locate_section(mesh_, &found), 1765044);
}

TEST_F(SectionLib, BeamOrientationAnswers) {
    shell_mesh();
    struct Case {
        int method;
        double first[3], second[3];
        int status;
    };
    // The accepted cases all lead to the unit vector along z: method 0 scales (0, 0, 3), method 2
    // takes (1, 1, 5) less (1, 1, 1), and method 1 takes a point on the meshed face at z = 20. The
    // refusals are a vector of no length, a point 1 above the face, and an unknown method. The
    // accepted cases come first, so that a refused one has an orientation in place to preserve.
    const Case cases[] = {
        {0, {0, 0, 3}, {0, 0, 0}, 0},
        {2, {1, 1, 1}, {1, 1, 5}, 0},
        {1, {50, 25, 20}, {0, 0, 0}, 0},
        {0, {0, 0, 0}, {0, 0, 0}, 1765055},
        {2, {1, 1, 1}, {1, 1, 1}, 1765055},
        {1, {50, 25, 21}, {0, 0, 0}, 1765021},
        {3, {0, 0, 1}, {0, 0, 0}, 1765020},
    };
    for (const Case& c : cases) {
        KX_SF_orientation_t o{};
        o.method = c.method;
        std::copy(c.first, c.first + 3, o.first);
        std::copy(c.second, c.second + 3, o.second);
        const tag before = SFOM_locate_vector(recipe_);
        EXPECT_EQ(KX_SF_edit_beam_orientation(mesh_, &o), c.status) << c.method;
        if (c.status != 0) {
            EXPECT_EQ(SFOM_locate_vector(recipe_), before) << "a refused orientation changes nothing";
            continue;
        }
        double at[3] = {}, unit[3] = {};
        SFOM_evaluate_vector(SFOM_locate_vector(recipe_), at, unit);
        // For a unit vector, a z of 1 leaves nothing for x and y, so one component is enough.
        EXPECT_NEAR(unit[2], 1, 1e-12);
    }
    KX_SF_orientation_t o{};
    // The zeroed struct is method 0 with a zero vector, which alone would give 1765055. Getting
    // 1765043 shows that the null object is tested first.
    EXPECT_EQ(KX_SF_edit_beam_orientation(NULL_TAG, &o), 1765043);
}

TEST_F(SectionLib, SectionDataIsPlacedFromTheNodesOfItsGeometry) {
    shell_mesh();
    const tag s = rectangle("R");
    const double up[3] = {0, 0, 7}, zero[3] = {0, 0, 0};
    tag vector = NULL_TAG;
    // The vector is 7 long, yet the section data must report it as (0, 0, 1).
    ASSERT_EQ(SFSEC_create_orientation_vector(0, 0, up, zero, zero, &vector), 0);
    SFOM_replace_vector(recipe_, vector);
    // Offsets on the edge: y the undefined value (read 0, flag set), z 3.
    const double y = U, z = 3;
    ASSERT_EQ(KX_SF_apply_offsets(edge_, NULL_TAG, &y, &z), 0);
    tag face = sftest::flat_face(body_, 2, 20);
    int n_nodes = 0;
    unsigned int* nodes = nullptr;
    SFOM_locate_nodes_on_edge(edge_, 1, &n_nodes, &nodes);
    ASSERT_GE(n_nodes, 2);
    double first[3] = {}, second[3] = {};
    SFOM_ask_node(nodes[0], 0, nullptr, nullptr, first);
    SFOM_ask_node(nodes[1], 0, nullptr, nullptr, second);
    SM_free(nodes);
    // The direction runs from the first node to the second in the order the host lists them, so
    // its sign is taken from the nodes and not assumed.
    const double dx = second[0] - first[0];
    SFOM_locate_nodes_on_edge(edge_y_, 1, &n_nodes, &nodes);
    ASSERT_GE(n_nodes, 2);
    double y_first[3] = {}, y_second[3] = {};
    SFOM_ask_node(nodes[0], 0, nullptr, nullptr, y_first);
    SFOM_ask_node(nodes[1], 0, nullptr, nullptr, y_second);
    SM_free(nodes);
    const double dy = y_second[1] - y_first[1];
    struct Case {
        const char* what;
        tag geometry, recipe;
        int status;
        double origin_x, direction_x, direction_y, orientation_y, orientation_z;
        logical has1;
    };
    // The edge rows take origin and direction from the nodes and orientation from the recipe's
    // vector. Where the geometry gives no nodes to follow, the defaults are origin 0, direction x
    // and orientation y, even though the recipe has a vector. In the rows with a status other than
    // 0, the remaining columns aren't read.
    const Case cases[] = {
        {"an edge of the mesh", edge_, recipe_, 0, first[0], dx / std::abs(dx), 0, 0, 1, 1},
        {"the mesh for the recipe", edge_, mesh_, 0, first[0], dx / std::abs(dx), 0, 0, 1, 1},
        {"an edge along y", edge_y_, recipe_, 0, 0, 0, dy / std::abs(dy), 0, 1, 0},
        {"no geometry: the defaults", NULL_TAG, recipe_, 0, 0, 1, 0, 1, 0, 0},
        {"an edge without a recipe", edge_, NULL_TAG, 1765007, 0, 1, 0, 1, 0, 0},
        {"a face: the defaults", face, recipe_, 0, 0, 1, 0, 1, 0, 0},
        {"a section as the geometry", s, recipe_, 1765006, 0, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX_SF_section_data* d = nullptr;
        EXPECT_EQ(KX_SF_ask_section_data(s, c.geometry, c.recipe, &d), c.status);
        if (c.status != 0) {
            EXPECT_EQ(d, nullptr) << "a failed call keeps nothing";
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->shape_type, 0);
        {
            EXPECT_NEAR(d->origin[0], c.origin_x, 1e-9);
            EXPECT_NEAR(d->direction[0], c.direction_x, 1e-12);
            EXPECT_NEAR(d->direction[1], c.direction_y, 1e-12);
            EXPECT_NEAR(d->orientation[1], c.orientation_y, 1e-12);
            EXPECT_NEAR(d->orientation[2], c.orientation_z, 1e-12);
            // The flag says that the geometry has offsets of its own, not that the value is
            // defined: edge_ has the flag set though its y was U, and edge_y_ was given no
            // offsets.
            EXPECT_EQ(d->has_value1, c.has1);
            EXPECT_EQ(d->value1, 0.0) << "the undefined value reads 0";
            EXPECT_EQ(d->value2, c.has1 ? 3.0 : 0.0);
            EXPECT_EQ(d->has_value2, c.has1);
            EXPECT_EQ(d->geometry, c.geometry);
            EXPECT_EQ(d->dimensions[0], SFSEC_locate_dimension(s, -123));
            EXPECT_NE(d->dimensions[0], NULL_TAG);
            EXPECT_EQ(d->dimensions[2], NULL_TAG) << "the rectangle's third dimension holds no value";
        }
        KX_SF_section_data* one[1] = {d};
        // The free call releases the array along with its records, so the array has to come from
        // the host's allocator and not from the stack.
        KX_SF_section_data** array = static_cast<KX_SF_section_data**>(SM_alloc(sizeof one));
        array[0] = one[0];
        EXPECT_EQ(KX_SF_free_section_data(1, array), 0);
    }
    // The mesh's sections: one on each edge; the recipe's own offsets go
    // to the record whose geometry has none.
    SFOM_place_section(recipe_, s, edge_);
    // The order of placing matters: the records are expected back in the same order, edge_ and
    // then edge_y_.
    SFOM_place_section(recipe_, s, edge_y_);
    // A value below the undefined one is a value.
    const double ry = 1.25, rz = -800000.5;
    ASSERT_EQ(KX_SF_apply_offsets(mesh_, NULL_TAG, &ry, &rz), 0);
    int count = -1;
    KX_SF_section_data** all = nullptr;
    ASSERT_EQ(KX_SF_ask_mesh_sections(mesh_, &count, &all), 0);
    ASSERT_EQ(count, 2);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0]->geometry, edge_);
    EXPECT_NEAR(all[0]->origin[0], first[0], 1e-9);
    EXPECT_EQ(all[0]->value1, 0.0) << "the edge's own (undefined) offset";
    EXPECT_EQ(all[0]->value2, 3.0);
    EXPECT_EQ(all[1]->geometry, edge_y_);
    // The value comes from the recipe here, so the flag stays 0 although value1 holds 1.25.
    EXPECT_EQ(all[1]->has_value1, 0);
    EXPECT_EQ(all[1]->value1, 1.25);
    // -800000.5 lies below U, so a test for the undefined value must ask for equality; a "less
    // than" test would lose this offset.
    EXPECT_EQ(all[1]->value2, -800000.5);
    EXPECT_EQ(KX_SF_free_section_data(count, all), 0);
    EXPECT_NE(KX_SF_ask_mesh_sections(mesh_, &count, nullptr), 0) << "the output is tested before it is written";
    EXPECT_EQ(KX_SF_free_section_data(0, nullptr), 0);
}

TEST_F(SectionLib, APointOnTheLastNodeTakesThePreviousAsItsFirst) {
    shell_mesh();
    const tag s = rectangle("R");
    const std::vector<unsigned int>& nodes = host::analysis::mesh_nodes(mesh_);
    // With three nodes or more, the last pair differs from the first pair. With two, both cases
    // would expect the same result.
    ASSERT_GE(nodes.size(), 3u);
    const auto last = host::analysis::node_data(nodes.back())->point;
    const auto previous = host::analysis::node_data(nodes[nodes.size() - 2])->point;
    const auto first = host::analysis::node_data(nodes[0])->point;
    const auto second = host::analysis::node_data(nodes[1])->point;
    struct Case {
        const char* what;
        std::array<double, 3> at, from, to;
    };
    // A direction needs two nodes, and the last has none after it. The pair then steps back by
    // one, so the origin is the previous node and not the point that was asked for.
    const Case cases[] = {
        {"the last node", last, previous, last},
        {"the first node", first, first, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag point = NULL_TAG;
        double at[3] = {c.at[0], c.at[1], c.at[2]};
        ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
        KX_SF_section_data* d = nullptr;
        ASSERT_EQ(KX_SF_ask_section_data(s, point, recipe_, &d), 0);
        double length = 0;
        for (int i = 0; i < 3; ++i) length += (c.to[i] - c.from[i]) * (c.to[i] - c.from[i]);
        length = std::sqrt(length);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d->origin[i], c.from[i]) << i;
            EXPECT_NEAR(d->direction[i], (c.to[i] - c.from[i]) / length, 1e-12) << i;
        }
        // A single record is released with KX_free; KX_SF_free_section_data is for an array of
        // them.
        KX_free(d);
    }
}

TEST_F(SectionLib, FreeingRunsTheWorkPartCheck) {
    tag other = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &other), 0);
    // The new part has no analysis master, so even a call with nothing to free is refused. The
    // same call answers 0 when an analysis part is the work part.
    EXPECT_EQ(KX_SF_free_section_data(0, nullptr), 1765000);
}

}  // namespace

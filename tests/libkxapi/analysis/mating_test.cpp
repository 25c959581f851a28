// Mesh mating conditions through the interface: two stacked blocks meshed
// alike and glued lose their interface's nodes once, the conditions are
// listed, found by name and read back, and each answer of the host has
// its code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mating.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kx_sf_composite.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace mating_test {

namespace ha = host::analysis;

class Mating : public sftest::SfTest {
protected:
    // An analysis part in the default language holding a 100 x 50 x 20
    // block and a second one stacked on it, each meshed with 10 mm
    // quadrilaterals on all its faces.
    void SetUp() override {
        SfTest::SetUp();
        analysis_part_in_default_language();
        lower_ = block(0);
        upper_ = block(20);
        lower_mesh_ = shells(lower_);
        upper_mesh_ = shells(upper_);
        top_ = sftest::flat_face(lower_, 2, 20);
        bottom_ = sftest::flat_face(upper_, 2, 20);
    }
    static tag block(double z, double x = 0) {
        double corner[3] = {x, 0, z};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    static tag shells(tag body) {
        ha::RecipeSpec s;
        s.element_type = 11;
        s.dimension = 2;
        EXPECT_EQ(SFOM_LANG_ask_elm_type(0, 11, nullptr, nullptr, nullptr, nullptr, &s.element_descriptor), 0);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body)))
            s.geometry.push_back(host::kernel::object_of(f));
        s.size = 10;
        s.quadrilaterals = true;
        s.mesher = "ANSYS_2D";
        return ha::update_mesh(ha::create_recipe(s));
    }
    static int nodes_on(tag face) {
        int n = 0;
        unsigned int* list = nullptr;
        SFOM_locate_nodes_on_geometry(face, 1, &n, &list);
        SM_free(list);
        return n;
    }
    int create(const char* name, tag* out, tag assembling = 0, tag target = 0, int type = KX_SF_MATING_COINCIDENT,
               double merge = 0.01, double match = 1.5, int reserved = 0) {
        return KX_SF_create_mesh_mating_condition(name, assembling ? assembling : bottom_, target ? target : top_,
                                                  type, merge, match, 0.0, reserved, 0, out);
    }

    tag lower_ = NULL_TAG, upper_ = NULL_TAG, lower_mesh_ = NULL_TAG, upper_mesh_ = NULL_TAG;
    tag top_ = NULL_TAG, bottom_ = NULL_TAG;
};

TEST_F(Mating, GluedBlocksLoseTheirInterfaceNodesOnceAndKeepThemThroughARemesh) {
    const int before = SFOM_count_nodes(0);
    const int interface = nodes_on(top_);
    EXPECT_EQ(interface, 11 * 6) << "a 100 x 50 face cut every 10 mm";
    EXPECT_EQ(nodes_on(bottom_), interface);
    tag glue = NULL_TAG;
    ASSERT_EQ(create("glue", &glue), 0);
    ASSERT_NE(glue, NULL_TAG);
    EXPECT_EQ(SFOM_count_nodes(0), before - interface);
    // The upper mesh's elements on its bottom use the lower mesh's nodes.
    int shared = 0;
    for (tag e : ha::mesh_elements(upper_mesh_))
        for (tag n : ha::element_data(e)->nodes) shared += ha::node_data(n)->mesh == lower_mesh_ ? 1 : 0;
    // Each of the 10 x 5 quadrilaterals on the interface uses 4 of them, each
    // of the 2 x (10 + 5) side quadrilaterals of the lowest row 2.
    EXPECT_EQ(shared, 10 * 5 * 4 + 2 * (10 + 5) * 2);
    // Node ids stay places.
    const std::vector<tag>& nodes = ha::mesh_nodes(upper_mesh_);
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(ha::node_data(nodes[i])->id, static_cast<int>(i) + 1);
    // Made again, the upper mesh is glued again.
    ha::update_mesh(SFOM_locate_mesh_recipe(upper_mesh_, 4));
    EXPECT_EQ(SFOM_count_nodes(0), before - interface);

    // A second condition of the first one's name: the host's tag is written.
    tag again = 77;
    EXPECT_EQ(create("glue", &again, upper_, lower_), KX_SF_ERR_DUPLICATE_NAME);
    EXPECT_EQ(again, NULL_TAG);

    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_mesh_mating_condition_by_name("glue", &found), 0);
    EXPECT_EQ(found, glue);
    tag* list = nullptr;
    int count = 0;
    ASSERT_EQ(KX_SF_locate_mesh_mating_condition_list(&list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], glue);
    KX_free(list);
    char* name = nullptr;
    tag assembling = NULL_TAG, target = NULL_TAG;
    int type = 0;
    double merge = 0, match = 0, gap = -1;
    ASSERT_EQ(KX_SF_ask_mesh_mating_condition(glue, &name, &assembling, &target, &type, &merge, &match, &gap), 0);
    EXPECT_STREQ(name, "glue");
    KX_free(name);
    EXPECT_EQ(assembling, bottom_);
    EXPECT_EQ(target, top_);
    EXPECT_EQ(type, KX_SF_MATING_COINCIDENT);
    EXPECT_EQ(merge, 0.01);
    EXPECT_EQ(match, 1.5);
    EXPECT_EQ(gap, 0.0);
}

TEST_F(Mating, NodesThatDoNotCoincideMatchWithinTheMatchTolerance) {
    // A second pair beside the first, the upper one 3 mm along x: every node
    // of its bottom lies 3 mm from the nearest node of the lower's top.
    const tag lower = block(0, 200);
    const tag upper = block(20, 203);
    shells(lower);
    shells(upper);
    const tag top = sftest::flat_face(lower, 2, 20), bottom = sftest::flat_face(upper, 2, 20);
    const int before = SFOM_count_nodes(0);
    const int interface = nodes_on(bottom);
    EXPECT_EQ(interface, 11 * 6);
    // Reach 0.01 x 299 = 2.99: nothing matches.
    tag near = NULL_TAG;
    ASSERT_EQ(KX_SF_create_mesh_mating_condition("near", bottom, top, KX_SF_MATING_NONCOINCIDENT, 0.01, 299, 0.0, 0, 0,
                                                 &near),
              0);
    EXPECT_EQ(SFOM_count_nodes(0), before);
    // Reach 0.01 x 300.5 = 3.005: every node of the bottom is matched and
    // merged (given as bodies, the regions stand for all their faces).
    tag far = NULL_TAG;
    ASSERT_EQ(KX_SF_create_mesh_mating_condition("far", upper, lower, KX_SF_MATING_NONCOINCIDENT, 0.01, 300.5, 0.0, 0, 0,
                                                 &far),
              0);
    EXPECT_EQ(SFOM_count_nodes(0), before - interface);
    EXPECT_EQ(nodes_on(bottom), interface) << "the lower's nodes lie on both faces now";

    // Coinciding nodes reach the merge tolerance alone, whatever the match
    // tolerance: a third pair 3 mm apart merges nothing.
    const tag lower3 = block(0, 400), upper3 = block(20, 403);
    shells(lower3);
    shells(upper3);
    const int unglued = SFOM_count_nodes(0);
    tag same = NULL_TAG;
    ASSERT_EQ(KX_SF_create_mesh_mating_condition("same", sftest::flat_face(upper3, 2, 20),
                                                 sftest::flat_face(lower3, 2, 20), KX_SF_MATING_COINCIDENT, 0.01,
                                                 300.5, 0.0, 0, 0, &same),
              0);
    EXPECT_EQ(SFOM_count_nodes(0), unglued);
}

TEST_F(Mating, EveryAnswerOfTheHostHasItsCode) {
    tag glue = NULL_TAG;
    ASSERT_EQ(create("first", &glue), 0);
    const tag side = sftest::flat_face(lower_, 1, 0);
    const std::string long_name(133, 'n');
    struct Case {
        const char* what;
        std::string name;
        tag assembling, target;
        int type;
        double merge, match;
        int reserved;
        int code;
    };
    const std::vector<Case> cases = {
        {"empty name", "", bottom_, top_, 1, 0.01, 1.5, 0, KX_SF_ERR_INVALID_MATING_NAME},
        {"name of 133", long_name, bottom_, top_, 1, 0.01, 1.5, 0, KX_SF_ERR_INVALID_MATING_NAME},
        {"name taken", "first", upper_, lower_, 1, 0.01, 1.5, 0, KX_SF_ERR_DUPLICATE_NAME},
        {"no assembling region", "a", lower_mesh_, top_, 1, 0.01, 1.5, 0, KX_SF_ERR_INVALID_ASSEMBLING_REGION},
        {"target of the same body", "b", top_, side, 1, 0.01, 1.5, 0, KX_SF_ERR_INVALID_TARGET_REGION},
        {"regions apart", "c", sftest::flat_face(upper_, 2, 40), top_, 1, 0.01, 1.5, 0,
         KX_SF_ERR_INVALID_TARGET_REGION},
        {"the pair glued already", "d", top_, bottom_, 1, 0.01, 1.5, 0, KX_SF_ERR_DUPLICATED_MATING},
        {"merge tolerance 0", "e", upper_, lower_, 1, 0.0, 1.5, 0, KX_SF_ERR_GLUE_MERGE_TOLERANCE},
        {"match tolerance 1.0", "f", upper_, lower_, 1, 0.01, 1.0, 0, KX_SF_ERR_GLUE_MATCH_TOLERANCE},
        {"type 3", "g", upper_, lower_, 3, 0.01, 1.5, 0, KX_SF_ERR_INVALID_MATING_TYPE},
        {"reserved 1", "h", upper_, lower_, 1, 0.01, 1.5, 1, KX_SF_ERR_MATING_CREATE_FAILED},
    };
    const std::size_t objects = host::objects::objects_of_part(analysis_).size();
    for (const Case& c : cases) {
        tag out = 99;
        EXPECT_EQ(KX_SF_create_mesh_mating_condition(c.name.c_str(), c.assembling, c.target, c.type, c.merge, c.match,
                                                     0.0, c.reserved, 0, &out),
                  c.code)
            << c.what;
        EXPECT_EQ(out, NULL_TAG) << c.what;
    }
    EXPECT_EQ(host::objects::objects_of_part(analysis_).size(), objects);
    // The limits themselves pass: the bodies glued with the least tolerances.
    tag bodies = NULL_TAG;
    EXPECT_EQ(KX_SF_create_mesh_mating_condition("bodies", upper_, lower_, 2, 1e-9, 1.0 + 1e-9, 0.0, 0, 0, &bodies), 0);

    tag found = 5;
    EXPECT_EQ(KX_SF_locate_mesh_mating_condition_by_name("nobody", &found), KX_SF_ERR_MATING_LOCATE_FAILED);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_SF_locate_mesh_mating_condition_by_name("", &found), KX_SF_ERR_INVALID_MATING_NAME);
    int type = 0;
    EXPECT_EQ(KX_SF_ask_mesh_mating_condition(top_, nullptr, nullptr, nullptr, &type, nullptr, nullptr, nullptr),
              KX_SF_ERR_INVALID_MATING_TAG);
    host::objects::destroy(glue);
    EXPECT_EQ(KX_SF_ask_mesh_mating_condition(glue, nullptr, nullptr, nullptr, &type, nullptr, nullptr, nullptr),
              KX_SF_ERR_MATING_NOT_FOUND);
    EXPECT_EQ(type, 0) << "no output written";
}

TEST_F(Mating, UndoTakesTheConditionAndItsMergesBack) {
    const int before = SFOM_count_nodes(0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "glue", &mark), 0);
    tag glue = NULL_TAG;
    ASSERT_EQ(create("glue", &glue), 0);
    ASSERT_LT(SFOM_count_nodes(0), before);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(SFOM_count_nodes(0), before);
    tag found = 5;
    EXPECT_EQ(KX_SF_locate_mesh_mating_condition_by_name("glue", &found), KX_SF_ERR_MATING_LOCATE_FAILED);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_SF_ask_mesh_mating_condition(glue, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              KX_SF_ERR_MATING_NOT_FOUND)
        << "a condition undone is one that is gone";
}

}  // namespace mating_test

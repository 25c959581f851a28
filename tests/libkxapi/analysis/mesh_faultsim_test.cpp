// Mesh queries and property setters under fault simulation: a story over a
// shell mesh of a block's top face (made when the process starts) that
// sets an edge density, the shell thickness from an expression and the
// display settings, and asks every query of the family. A host error at
// any host call must leave a clean status, no armed frame, no leaked
// block and, where a call failed, the model as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_modl_exp.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Runs one fixed sequence of mesh calls with faults simulated in it. mesh_story_part builds a
// block and its shell mesh and leaves the top face, one edge of that face and the mesh in three
// globals; mesh_story reads those globals, so it depends on the setup having run first. The story
// returns 0 when its readbacks hold and 1 or 2 to tell which one did not. The test hands both
// functions to faultsim::simulate and judges the report.
tag g_mesh_face = NULL_TAG;
tag g_mesh_edge = NULL_TAG;
tag g_mesh = NULL_TAG;

void mesh_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("mesh_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
    SFOM_LANG_load_languages();
    char language[SFOM_LANG_NAME_BUFSIZE] = {};
    SFOM_LANG_ask_lang_default(language);
    SFOM_LANG_set_cur_anl_lang(language, nullptr, nullptr);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"60", "30", "8"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    // The story later sets the thickness to "2*t", which needs an expression named t in the work
    // part.
    KX_MODL_create_exp("t=1.5");
    host::analysis::RecipeSpec s;
    s.element_type = 11;
    s.dimension = 2;
    SFOM_LANG_ask_elm_type(0, 11, nullptr, nullptr, nullptr, nullptr, &s.element_descriptor);
    s.size = 15;
    s.quadrilaterals = true;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(f), box);
        // The block stands on z = 0 and is 8 high. The side faces span z 0 to 8 and the bottom
        // lies at 0, so the top face alone has both its lowest z (box[2]) and its highest (box[5])
        // at 8.
        if (box[2] == 8 && box[5] == 8) g_mesh_face = host::kernel::object_of(f);
    }
    s.geometry = {g_mesh_face};
    g_mesh = host::analysis::update_mesh(host::analysis::create_recipe(s));
    int* list = nullptr;
    int n = 0;
    KI_idcoen_sm(host::kernel::entity_of(g_mesh_face), ZQ_CLASS_EDGE, &list, &n);
    // The list holds kernel entities, while the interface takes tags, hence object_of. Whichever
    // edge comes first will do, since the story only stores a density on it and reads that back.
    g_mesh_edge = n > 0 ? host::kernel::object_of(list[0]) : NULL_TAG;
    SM_free(list);
}

// The list is freed after the step that filled it, because the next query overwrites the same
// pointer and the block would then be lost.
int mesh_story() {
    int i = 0, n = 0, found = 0;
    tag t = NULL_TAG;
    tag* list = nullptr;
    tag* ends = nullptr;
    double p[3] = {};
    FAULTSIM_STEP(KX_SF_ask_mesh_dimension(g_mesh, &i));
    FAULTSIM_STEP(KX_SF_ask_dom_elm_type(g_mesh, &i));
    FAULTSIM_STEP(KX_SF_ask_geom_data(g_mesh, 1, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_find_mesh(g_mesh_face, 2, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_all_meshes(NULL_TAG, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_count_nodes(g_mesh, &i));
    FAULTSIM_STEP(KX_SF_count_elements(NULL_TAG, &i));
    FAULTSIM_STEP(KX_SF_locate_nodes_on_mesh(g_mesh, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_nodes_on_geometry(g_mesh_face, 1, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_element(g_mesh_face, &n, &list));
    KX_free(list);
    // Id 2 exists for both lookups: the 60 x 30 face at size 15 gives 4 x 2 = 8 quadrilaterals on
    // 5 x 3 = 15 nodes.
    const int id = 2;
    tag element = NULL_TAG, node = NULL_TAG;
    FAULTSIM_STEP(KX_SF_locate_element_by_id(g_mesh, 1, &id, &element, &found));
    FAULTSIM_STEP(KX_SF_locate_node_by_id(g_mesh_face, 1, &id, &node, &found));
    FAULTSIM_STEP(KX_SF_ask_element(element, 0, &i, &t, &i));
    FAULTSIM_STEP(KX_SF_ask_node(node, 0, &i, &t, p));
    FAULTSIM_STEP(KX_SF_locate_nodes_on_element(element, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_ask_element_edges(element, &n, &list, &ends));
    KX_free(list);
    KX_free(ends);
    FAULTSIM_STEP(KX_SF_ask_node_pgeoms(node, &n, 0, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_hpt_mg_parents(node, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_set_edge_density(g_mesh_edge, {KX_SF_EDGE_DENSITY_NUMBER, 0, 7}));
    KX_SF_edge_density d{};
    FAULTSIM_STEP(KX_SF_ask_edge_density(g_mesh_edge, &d));
    if (d.number_of_elements != 7) return 1;
    FAULTSIM_STEP(KX_SF_set_shell_thickness("2*t", 1, &g_mesh));
    // The values follow the order colour, shade mode, shade edge colour, shrink percent, normals,
    // normals colour; shade mode and normals colour are left as they are.
    FAULTSIM_STEP(KX_SF_set_mesh_visuals(g_mesh, {101, KX_SF_VISUALS_UNCHANGED, 12, 40, 1, KX_SF_VISUALS_UNCHANGED}));
    KX_SF_mesh_visuals v{};
    // Set through the mesh but asked through the face, so the lookup from face to mesh is run as
    // well.
    FAULTSIM_STEP(KX_SF_ask_mesh_visuals(g_mesh_face, &v));
    return v.color == 101 && v.shrink_percent == 40 ? 0 : 2;
}

TEST(MeshFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"meshes", mesh_story, mesh_story_part});
    EXPECT_EQ(r.problem, "");
    // Without a run the report would have no fault to show and the test would pass having checked
    // nothing.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Composite faces, automatic compositing and mesh mating conditions under
// fault simulation: a story that joins the split halves of a meshed face,
// adds and releases faces, composites a sheet automatically, glues two
// stacked meshed blocks and reads the condition back. A host error at any
// host call must leave a clean status, no armed frame, no leaked block
// and, where a call failed, the model as before (no half-made composite,
// condition or merge).
#include <gtest/gtest.h>

#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/ops/simplify.h"
#include "host/store/parts/parts.h"
#include "kx_sf_composite.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Builds one part with a split and meshed block, a two-face sheet and two stacked meshed blocks,
// then runs composite, auto-compositing and mesh mating calls on it under the fault simulator. The
// setup leaves the tags of the faces and the sheet in these globals and the story reads them from
// here, so the setup has to run before the story. Every setup starts from a fresh process and sets
// all the globals again, because tags of an earlier process mean nothing in the new one.
tag g_cmp_halves[2] = {};
tag g_cmp_side = NULL_TAG, g_cmp_sheet = NULL_TAG, g_cmp_top = NULL_TAG, g_cmp_bottom = NULL_TAG;

// Compares exactly, which works because the blocks are placed at whole-number heights. Callers
// take front() or at() of the result, so a height without a face must not be asked for.
std::vector<tag> cmp_faces_at_z(tag body, double z) {
    std::vector<tag> out;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(f), box);
        if (box[2] == z && box[5] == z) out.push_back(host::kernel::object_of(f));
    }
    return out;
}

tag cmp_block(double x, double z, std::vector<tag>* faces) {
    double corner[3] = {x, 0, z};
    const char* edges[3] = {"40", "20", "10"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) faces->push_back(host::kernel::object_of(f));
    return body;
}

// The element descriptor is looked up through the language module, so an analysis language has to
// be current before this is called. The setup sets one before its first mesh.
void cmp_mesh(const std::vector<tag>& faces) {
    host::analysis::RecipeSpec s;
    s.element_type = 11;
    s.dimension = 2;
    SFOM_LANG_ask_elm_type(0, 11, nullptr, nullptr, nullptr, nullptr, &s.element_descriptor);
    s.size = 10;
    s.quadrilaterals = true;
    s.geometry = faces;
    host::analysis::update_mesh(host::analysis::create_recipe(s));
}

// A block with its top split at x = 13, meshed; a sheet of two faces; two
// stacked blocks meshed.
void cmp_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("composite_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
    SFOM_LANG_load_languages();
    char language[SFOM_LANG_NAME_BUFSIZE] = {};
    SFOM_LANG_ask_lang_default(language);
    SFOM_LANG_set_cur_anl_lang(language, nullptr, nullptr);
    std::vector<tag> faces;
    const tag body = cmp_block(0, 0, &faces);
    const int top = host::kernel::entity_of(cmp_faces_at_z(body, 10).front());
    const double point[3] = {13, 0, 0}, normal[3] = {1, 0, 0};
    // The plane x = 13 cuts the 40 long top into pieces 13 and 27 long. The faces at z = 10 are
    // collected again afterwards, because one face has become two, and only then are they meshed.
    ZQ_BODY_imprint_plane(host::kernel::entity_of(body), 1, &top, point, normal);
    const std::vector<tag> halves = cmp_faces_at_z(body, 10);
    g_cmp_halves[0] = halves.at(0);
    g_cmp_halves[1] = halves.at(1);
    g_cmp_side = cmp_faces_at_z(body, 0).front();
    cmp_mesh(halves);

    int block = 0, sheet = 0;
    const double origin[3] = {0, 100, 0}, size[3] = {30, 20, 10};
    ZQ_BODY_make_block(origin, size, &block);
    std::vector<int> two;
    for (int f : host::kernel::faces_of(block)) {
        double box[6] = {};
        ZQ_TOPOL_find_box(f, box);
        if (box[2] == 0 && box[5] == 0) two.push_back(f);
    }
    // Only the bottom face is copied, so the sheet starts with a single face and front() below is
    // all of it. The copy stands on its own, so the block can be deleted at once. The plane x = 11
    // then cuts the 30 long face into 11 and 19.
    ZQ_BODY_copy_faces(block, 1, two.data(), nullptr, 0, part, &sheet);
    ZQ_ENTITY_delete(block);
    const int floor = host::kernel::faces_of(sheet).front();
    const double at[3] = {11, 0, 0};
    ZQ_BODY_imprint_plane(sheet, 1, &floor, at, normal);
    g_cmp_sheet = host::kernel::object_of(sheet);

    std::vector<tag> lower_faces, upper_faces;
    // The lower block reaches from z = 0 to 10 and the upper one from 10 to 20. The lower one's
    // top and the upper one's bottom therefore coincide at z = 10, as the coincident condition
    // needs, and the same height finds both.
    const tag lower = cmp_block(200, 0, &lower_faces), upper = cmp_block(200, 10, &upper_faces);
    cmp_mesh(lower_faces);
    cmp_mesh(upper_faces);
    g_cmp_top = cmp_faces_at_z(lower, 10).front();
    g_cmp_bottom = cmp_faces_at_z(upper, 10).front();
}

int cmp_story() {
    const KX_SF_composite_parms_t parms{0, 170};
    int n = 0;
    tag* made = nullptr;
    FAULTSIM_STEP(KX_SF_create_composite_faces(2, g_cmp_halves, &parms, &n, &made));
    const tag composite = made[0];
    KX_free(made);
    // Releasing one of the two halves leaves a single face, too few for a composite. The next step
    // joins the same halves again, this time with a null array, so creation is also run without
    // handing out a list.
    FAULTSIM_STEP(KX_SF_edit_composite_face(composite, 0, nullptr, 1, &g_cmp_halves[1]));
    FAULTSIM_STEP(KX_SF_create_composite_faces(2, g_cmp_halves, &parms, &n, nullptr));
    const KX_SF_auto_composite_parms_t automatic{0, 1, 0.0, 0.0, 10, 5};
    FAULTSIM_STEP(KX_SF_perform_auto_compositing(g_cmp_sheet, &automatic));
    tag condition = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_mesh_mating_condition("story", g_cmp_bottom, g_cmp_top, KX_SF_MATING_COINCIDENT, 0.01,
                                                     1.5, 0.0, 0, 0, &condition));
    tag* list = nullptr;
    FAULTSIM_STEP(KX_SF_locate_mesh_mating_condition_list(&list, &n));
    KX_free(list);
    tag found = NULL_TAG;
    FAULTSIM_STEP(KX_SF_locate_mesh_mating_condition_by_name("story", &found));
    char* name = nullptr;
    int type = 0;
    FAULTSIM_STEP(KX_SF_ask_mesh_mating_condition(found, &name, nullptr, nullptr, &type, nullptr, nullptr, nullptr));
    KX_free(name);
    // A result of 1 reports a wrong answer although no call failed: the name must lead back to the
    // condition just made, and its type must be the one given.
    return found == condition && type == KX_SF_MATING_COINCIDENT ? 0 : 1;
}

TEST(CompositeFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"composite", cmp_story, cmp_story_part});
    EXPECT_EQ(r.problem, "");
    // With no runs at all the fault list would be empty too and the test would pass without
    // testing anything.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

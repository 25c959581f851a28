// Beam sections under fault simulation: a story that makes a section,
// updates and renames it, analyses the block's top face as a solid section
// and a line as a thin one, links a section to a shell mesh, gives offsets,
// end masses and an orientation, reads the section data and unlinks. A
// host error at any host call must leave a clean status, no armed frame,
// no leaked block and, where a call failed, the model as before (no
// half-made section, dimension or link).
#include <gtest/gtest.h>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_sf_sec.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_sec_mesh = NULL_TAG, g_sec_top = NULL_TAG, g_sec_line = NULL_TAG, g_sec_wall = NULL_TAG;

void sec_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    tag part = NULL_TAG;
    KX_PART_new("sec_story.prt", KX_PART_METRIC, &part);
    host::analysis::create_master(part, "");
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"100", "50", "20"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    g_sec_top = sftest::flat_face(body, 2, 20);
    host::analysis::RecipeSpec s;
    s.element_type = 9;
    s.dimension = 2;
    s.geometry = {g_sec_top};
    s.size = 50;
    s.mesher = "ANSYS_2D";
    g_sec_mesh = host::analysis::update_mesh(host::analysis::create_recipe(s));
    const double ends[6] = {0, 0, 40, 60, 0, 40};
    ES_create_line_in_part(part, ends, &g_sec_line);
    EXP_create_exp(part, "wall=1.5", &g_sec_wall);
}

int sec_story() {
    const double dims[4] = {20, 10, 0, 0};
    const double props[8] = {0.5, 1, 1, 0, 0, 0, 0, 0};
    tag s = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_section(0, "R", dims, nullptr, props, nullptr, nullptr, &s));
    const double taller[4] = {20, 15, 0, 0};
    const tag on[2] = {g_sec_mesh, NULL_TAG};
    const double y = 1, z = 2;
    FAULTSIM_STEP(KX_SF_create_section(0, "R", taller, on, props, &y, &z, &s));
    FAULTSIM_STEP(KX_SF_edit_section(s, nullptr, "Beam"));
    double result[KX_SF_SECTION_RESULT_COUNT] = {};
    FAULTSIM_STEP(KX_SF_ask_section_prop(s, result));
    if (result[0] != 300) return 1;
    double r1 = 0, r4 = 0, r7 = 0, r8 = 0, a2[3], a3[3], a5[3], a6[3];
    double *p2 = a2, *p3 = a3, *p5 = a5, *p6 = a6;
    tag solid = NULL_TAG, thin = NULL_TAG;
    FAULTSIM_STEP(KX_SF_analyse_solid_section("Top", g_sec_top, NULL_TAG, &solid, &r1, &p2, &p3, &r4, &p5, &p6, &r7, &r8));
    if (r4 < 4999 || r4 > 5001) return 2;
    FAULTSIM_STEP(KX_SF_analyse_thin_section("Strip", g_sec_line, g_sec_wall, &thin, &r1, &p2, &p3, &r4, &p5, &p6, &r7, &r8));
    tag found = NULL_TAG;
    FAULTSIM_STEP(KX_SF_locate_named_section("Beam", &found));
    FAULTSIM_STEP(KX_SF_link_section(g_sec_mesh, s));
    FAULTSIM_STEP(KX_SF_locate_section(g_sec_mesh, &found));
    FAULTSIM_STEP(KX_SF_apply_offsets(g_sec_mesh, NULL_TAG, &z, &y));
    double oy = 0, oz = 0;
    FAULTSIM_STEP(KX_SF_ask_section_offsets(g_sec_mesh, &oy, &oz));
    const double mass = 4;
    FAULTSIM_STEP(KX_SF_apply_beam_end_mass(g_sec_mesh, &mass, &mass, 0));
    FAULTSIM_STEP(KX_SF_ask_beam_end_mass(g_sec_mesh, &oy, &oz));
    KX_SF_orientation_t o{};
    o.method = 0;
    o.first[2] = 1;
    FAULTSIM_STEP(KX_SF_edit_beam_orientation(g_sec_mesh, &o));
    int count = 0;
    KX_SF_section_data** all = nullptr;
    FAULTSIM_STEP(KX_SF_ask_mesh_sections(g_sec_mesh, &count, &all));
    FAULTSIM_STEP(KX_SF_free_section_data(count, all));
    KX_SF_section_data* one = nullptr;
    FAULTSIM_STEP(KX_SF_ask_section_data(s, NULL_TAG, g_sec_mesh, &one));
    KX_free(one);
    FAULTSIM_STEP(KX_SF_unlink_section(s, g_sec_mesh));
    return count == 1 ? 0 : 3;
}

TEST(SectionFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"beam sections", sec_story, sec_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

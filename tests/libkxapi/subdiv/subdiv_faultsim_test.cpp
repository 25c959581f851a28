// Subdivisions and surface regions under fault simulation: a host error at
// each host call of their creation, edit, asks and frees must end clean
// (no armed frame, no block left, the model as before a failed call).
#include <gtest/gtest.h>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Runs two stories of API calls through the fault simulator, one for subdivisions and one for
// surface regions. Both share a setup that builds the model through the host and leaves its tags
// in globals, which the stories only read. Each story creates its objects, edits them, asks their
// parameters back and frees what it was given, with those calls wrapped in STEP, and returns 0 at
// its end.
#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_sphere = 0, g_block = 0, g_top = 0, g_dir = 0, g_other_dir = 0;

// A sphere of radius 10 and a block 40 x 30 x 20 beside it, made straight
// through the host, and two direction objects.
void sphere_and_block() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("subdiv_walk.prt");
    CONTEXT_set_work_part(g_part);
    const char* diameter[1] = {"20"};
    const double centre[3] = {0, 0, 0};
    unsigned int sphere = 0, block = 0;
    FEAT_create(g_part, "SPHERE", 1, diameter, 3, centre, 0, nullptr, 0, FEAT_SIGN_NEW, &sphere);
    const char* sizes[3] = {"40", "30", "20"};
    // The block spans x from 50 to 90 and the sphere ends at x = 10, so the two bodies stay apart.
    const double corner[3] = {50, 0, 0};
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, corner, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_sphere = FREC_ask_body(sphere);
    g_block = FREC_ask_body(block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_block))) {
        double box[6];
        const unsigned int face = host::kernel::object_of(f);
        PX_face_ask_box(face, box);
        // Only the top has both its lowest and highest z at 20: the sides run from 0 to 20 and the
        // bottom lies at 0.
        if (box[2] == 20 && box[5] == 20) g_top = face;
    }
    const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    const int no_base[2] = {0, 0};
    g_dir = DIRR_create_doubles(g_part, 0, no_base, z);
    g_other_dir = DIRR_create_doubles(g_part, 0, no_base, x);
}

int subdivision_story() {
    subdiv_isocline_parms p{g_sphere, nullptr, 0, g_dir, const_cast<char*>("45"), NULL_TAG};
    subdiv_parms holder{&p};
    tag f = NULL_TAG;
    STEP(KX_SUBDIV_create(1, &holder, &f));
    char angle[] = "60";
    // Only the angle and direction are filled in; the other members stay zero, so the edit names
    // no body.
    subdiv_isocline_parms e{};
    e.angle = angle;
    e.direction = g_other_dir;
    subdiv_parms edit{&e};
    STEP(KX_SUBDIV_edit(1, &edit, f));
    STEP(KX_MODL_update());  // the cap about x: a cut across the sphere's seam
    int type = 0;
    STEP(KX_SUBDIV_ask_type(f, &type));
    subdiv_parms got{nullptr};
    STEP(KX_SUBDIV_ask_parms(f, &type, &got));
    // The free call takes the type that the ask reported, together with the holder it filled.
    STEP(KX_SUBDIV_free(type, &got));
    return 0;
}

int region_story() {
    tag seeds[1] = {g_top};
    surf_reg_seed_parms seed{nullptr, g_block, seeds, 1, 0, const_cast<char*>("10"), 0};
    surf_reg_parms sh{&seed};
    tag s = NULL_TAG;
    STEP(KX_SURF_REG_create(1, &sh, &s));
    // The holder sh points at seed, so changing the name here is enough for the edit to carry it;
    // the creation above had none.
    seed.name = const_cast<char*>("seeded");
    STEP(KX_SURF_REG_edit(1, &sh, s));
    surf_reg_faces_parms faces{const_cast<char*>("all"), g_block, 0};
    surf_reg_parms fh{&faces};
    tag f = NULL_TAG;
    STEP(KX_SURF_REG_create(2, &fh, &f));
    STEP(KX_SURF_REG_edit(2, &fh, f));
    surf_reg_explicit_parms ex{nullptr, seeds, 1, 0};
    surf_reg_parms eh{&ex};
    tag e = NULL_TAG;
    STEP(KX_SURF_REG_create(3, &eh, &e));
    STEP(KX_SURF_REG_edit(3, &eh, e));
    tag object[1] = {g_block};
    surf_reg_steep_parms st{const_cast<char*>("walls"), 60, object, 1, 1, 0, 1};
    surf_reg_parms th{&st};
    tag t = NULL_TAG;
    STEP(KX_SURF_REG_create(4, &th, &t));
    // Changed through the same record that th points at, so the edit differs from the creation in
    // this flag alone.
    st.steep_flag = 0;
    STEP(KX_SURF_REG_edit(4, &th, t));
    for (tag r : {s, f, e, t}) {
        int type = 0;
        STEP(KX_SURF_REG_ask_type(r, &type));
        surf_reg_parms got{nullptr};
        STEP(KX_SURF_REG_ask_parms(r, &type, &got));
        // The name is released on its own, and before the record, since its address is read from
        // there. The cast relies on the name being the first member in the records of all four
        // types.
        if (got.parms) KX_free(*static_cast<char**>(got.parms));
        STEP(KX_SURF_REG_free(type, &got));
    }
    return 0;
}

TEST(SubdivFaultSimulation, CreateEditAskAndFreeEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"subdiv", subdivision_story, sphere_and_block});
    // A simulation that ran nothing would have no faults to report, so the check below counts only
    // if there was at least one run.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(SurfRegFaultSimulation, CreateEditAskAndFreeOfEveryTypeEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"surf_reg", region_story, sphere_and_block});
    EXPECT_GT(r.runs, 0u);
    // Comparing the text with an empty string makes a failure print the faults themselves.
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

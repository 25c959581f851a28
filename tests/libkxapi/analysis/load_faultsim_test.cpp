// Loads and boundary conditions under fault simulation: a story that makes
// a pressure, a force in a coordinate system, a gravity load and a
// constraint with a free component in a case, asks and edits each, and
// finds them on their geometry and on the whole model. A host error at any
// host call must leave a clean status, no armed frame, no leaked block
// and, where a call failed, the model as before (no half-made load, no
// load outside its case, no edit half done).
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "kx_so.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_load_part = NULL_TAG;
tag g_load_top = NULL_TAG;
tag g_load_csys = NULL_TAG;

void load_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    g_load_part = host::parts::create("load_story.prt");
    CONTEXT_set_work_part(g_load_part);
    host::analysis::create_master(g_load_part, "");
    SFOM_LANG_set_cur_anl_lang("ANSYS/Linear Statics Plus", nullptr, nullptr);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"60", "40", "15"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        double box[6] = {};
        PX_ask_box(host::kernel::object_of(f), box);
        if (box[2] == 15 && box[5] == 15) g_load_top = host::kernel::object_of(f);
    }
    const double origin[3] = {30, 20, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    g_load_csys = host::wcs::make_csys(g_load_part, origin, axes, false);
}

int load_story() {
    tag lc1 = NULL_TAG, pressure = NULL_TAG, force = NULL_TAG, gravity = NULL_TAG, bc = NULL_TAG;
    tag p = NULL_TAG, fx = NULL_TAG, fy = NULL_TAG, fz = NULL_TAG, dx = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_load_case("LC1", &lc1));
    FAULTSIM_STEP(KX_SO_create_scalar_double(g_load_part, 0, 2.0, &p));
    FAULTSIM_STEP(KX_SO_create_scalar_double(g_load_part, 0, 10.0, &fx));
    FAULTSIM_STEP(KX_SO_create_scalar_double(g_load_part, 0, 0.5, &fy));
    FAULTSIM_STEP(KX_SO_create_scalar_double(g_load_part, 0, -5.0, &fz));
    FAULTSIM_STEP(KX_SO_create_scalar_double(g_load_part, 0, 0.25, &dx));
    FAULTSIM_STEP(KX_SF_create_load(3, 1, &g_load_top, &p, lc1, NULL_TAG, 0, &pressure));
    const tag components[3] = {fx, fy, fz};
    FAULTSIM_STEP(KX_SF_create_load(1, 1, &g_load_top, components, lc1, g_load_csys, 1, &force));
    FAULTSIM_STEP(KX_SF_create_load(4, 0, nullptr, nullptr, lc1, NULL_TAG, 3, &gravity));
    const tag displacement[3] = {dx, NULL_TAG, dx};
    FAULTSIM_STEP(KX_SF_create_bc(1, 1, &g_load_top, displacement, lc1, NULL_TAG, 0, &bc));
    int type = 0, form = 0, direction = 0, kind = 0, n = 0;
    double values[KX_SF_LBC_MAX_VALUES] = {};
    tag* list = nullptr;
    FAULTSIM_STEP(KX_SF_ask_load(force, &type, &form, &direction, &kind, &list, &n, values));
    KX_free(list);
    if (n != 3 || direction != 1 || values[1] != 0.5) return 1;
    const double edited[3] = {20, 1, -10};
    FAULTSIM_STEP(KX_SF_edit_load(force, edited));
    FAULTSIM_STEP(KX_SF_edit_load(pressure, edited));
    FAULTSIM_STEP(KX_SF_edit_load(gravity, edited));
    const double bc_edit[3] = {0.75, -777777.0, 0.125};
    FAULTSIM_STEP(KX_SF_edit_bc(bc, bc_edit));
    FAULTSIM_STEP(KX_SF_ask_bc(bc, &type, &form, &direction, &list, &n, values));
    KX_free(list);
    if (n != 3 || values[1] != -777777.0 || values[2] != 0.125) return 2;
    FAULTSIM_STEP(KX_SF_locate_load(g_load_top, 3, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_load(NULL_TAG, 4, &list));
    const bool gravity_found = list && list[0] == gravity;
    KX_free(list);
    if (!gravity_found) return 3;
    FAULTSIM_STEP(KX_SF_locate_bc(g_load_top, 1, &list));
    KX_free(list);
    int count = 0;
    FAULTSIM_STEP(KX_SF_locate_load_geom(pressure, &count, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_locate_bc_geom(bc, &count, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_ask_load(pressure, &type, &form, &direction, &kind, nullptr, &n, values));
    return n == 1 && values[0] == 20 ? 0 : 4;
}

TEST(LoadFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"loads", load_story, load_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

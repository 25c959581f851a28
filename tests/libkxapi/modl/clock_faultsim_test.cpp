// Clocking and unclocking the instances of a circular set under fault
// simulation: a host error at each host call of the story must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model, the marks and the update list as before it.
#include <gtest/gtest.h>

#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/faultsim.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_set = 0;
std::vector<unsigned int> g_instances;

// The 100 x 50 x 20 block with a hole of diameter 6 at (62, 25) and a
// circular set of four of it at 90 degrees about (50, 25), made through
// the host before the story.
void model() {
    const auto [part, block] = fresh_host_block("clock.prt");
    const unsigned int body = FREC_ask_body(block);
    unsigned int top = 0;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top = host::kernel::object_of(f);
    }
    const char* at[] = {"62", "25", "20"};
    const char* down[] = {"0", "0", "-1"};
    const char* parms[] = {"6", "10", "0"};
    int status = 0;
    FORMF_create_simple_hole(at, down, parms, top, 0, &status);
    const unsigned int hole = FORMF_ask_created_frec();
    int list = 0;
    KI_crlist(KI_LIST_FEATURES, &list);
    CM_ptcmtgli(list, 0, 1, CM_ask_object_of_eid(hole));
    const char* origin[] = {"50", "25", "0"};
    const double axis[] = {0, 0, 1};
    ui_create_circular_iset(list, origin, "4", 0, "90", axis, 0, &status);
    KI_free_list(list);
    g_set = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
    int n = 0;
    unsigned int* raw = nullptr;
    ISET_ask_instances_of_iset(g_set, &n, &raw);
    g_instances.assign(raw, raw + n);
    SM_free(raw);
    BREF_set_current_target(body);
    host::control::clear_journal();
}

int clocks() {
    STEP(KX_initialize());
    STEP(KX_MODL_clock_instance(g_instances[1], 15, 2.5));
    STEP(KX_MODL_update());
    STEP(KX_MODL_clock_instance(g_instances[3], -7.5, 0));
    STEP(KX_MODL_unclock_instance(g_instances[1]));
    STEP(KX_MODL_update());
    STEP(KX_MODL_unclock_iset(g_set));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(ClockFaultSimulation, ClockAndUnclockEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"clocks", clocks, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

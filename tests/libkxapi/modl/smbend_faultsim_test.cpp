// Sheet-metal bends under fault simulation: the create, the ask and the
// edit (which updates at once), with a host error at each host call, must
// each end with a clean status, no armed frame, no leaked block and, where
// a call failed, the model as before it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_line = 0, g_other_line = 0;

// A 100 x 50 x 2 plate, its top face, its middle line x = 50 and the line
// x = 30.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("bends.prt");
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {"100", "50", "2"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (b[2] > 1.5) g_top = host::kernel::object_of(f);
    }
    const double middle[6] = {50, 0, 2, 50, 50, 2}, other[6] = {30, 0, 2, 30, 50, 2};
    ES_create_line_in_part(part, middle, &g_line);
    ES_create_line_in_part(part, other, &g_other_line);
}

int story() {
    KX_MODL_smbend_data d{};
    d.face = g_top;
    d.bend_line = g_line;
    d.bend_type = 2;
    std::strcpy(d.angle, "90");
    std::strcpy(d.radius, "3");
    d.bend_option_1 = 1;
    std::strcpy(d.bend_text, "bend");
    tag bend = NULL_TAG;
    STEP(KX_MODL_create_smbend(&d, &bend));
    KX_MODL_smbend_data got{};
    STEP(KX_MODL_ask_smbend(bend, &got));
    std::strcpy(got.angle, "45");
    got.bend_line = g_other_line;
    return faultsim::step("KX_MODL_edit_smbend", [&] { return KX_MODL_edit_smbend(bend, &got); });
}

TEST(SmBendFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"bends", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

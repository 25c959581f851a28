// Sheet-metal punches under fault simulation: a punch centred on the
// centroid of its square, asked, edited deeper and asked again, with a host
// error at each host call: every run ends with a clean status, no armed
// frame, no leaked block and, where a call failed, the model (and its undo
// marks) as before it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smpunch.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0;
std::vector<unsigned int> g_square;

unsigned int line_of(unsigned int part, double x0, double y0, double x1, double y1) {
    const double ends[6] = {x0, y0, 2, x1, y1, 2};
    unsigned int l = 0;
    ES_create_line_in_part(part, ends, &l);
    return l;
}

void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("smpunches.prt");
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
    g_square = {line_of(part, 20, 15, 40, 15), line_of(part, 40, 15, 40, 35), line_of(part, 40, 35, 20, 35),
                line_of(part, 20, 35, 20, 15)};
}

int story() {
    smpunch_data d{};
    d.placement_face = g_top;
    d.num_curves = 4;
    d.curves = g_square.data();
    d.use_centroid = 1;
    std::strcpy(d.expression_1, "5");
    std::strcpy(d.expression_2, "0");
    std::strcpy(d.expression_3, "0");
    std::strcpy(d.expression_4, "0");
    std::strcpy(d.expression_5, "0");
    tag punch = NULL_TAG;
    STEP(KX_MODL_create_smpunch(&d, &punch));
    smpunch_data got{};
    STEP(KX_MODL_ask_smpunch(&got, punch));
    std::strcpy(got.expression_1, "8");
    const int edited = faultsim::step("KX_MODL_edit_smpunch", [&] { return KX_MODL_edit_smpunch(&got, punch); });
    KX_free(got.curves);
    if (edited) return edited;
    smpunch_data again{};
    STEP(KX_MODL_ask_smpunch(&again, punch));
    KX_free(again.curves);
    return 0;
}

TEST(SmPunchFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sheet-metal punches", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Sheet-metal cutouts under fault simulation: a cutout made along a
// direction object, asked, edited up to a through face and asked again,
// with a host error at each host call: every run ends with a clean status,
// no armed frame, no leaked block and, where a call failed, the model (and
// its undo marks) as before it.
#include <gtest/gtest.h>

#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smcutout.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_bottom = 0, g_along = 0;
std::vector<unsigned int> g_curves, g_other;

unsigned int line_of(unsigned int part, double x0, double y0, double x1, double y1, double z) {
    const double ends[6] = {x0, y0, z, x1, y1, z};
    unsigned int l = 0;
    ES_create_line_in_part(part, ends, &l);
    return l;
}

// A 100 x 50 x 2 plate, a 30 x 20 rectangle on its top and a slanted line.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("smcutouts.prt");
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {"100", "50", "2"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    for (int f : host::kernel::faces_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (b[2] > 1.5) g_top = host::kernel::object_of(f);
        if (b[5] < 0.5) g_bottom = host::kernel::object_of(f);
    }
    g_curves = {line_of(part, 10, 10, 40, 10, 2), line_of(part, 40, 10, 40, 30, 2), line_of(part, 40, 30, 10, 30, 2),
                line_of(part, 10, 30, 10, 10, 2)};
    g_other = {line_of(part, 60, 5, 85, 5, 2), line_of(part, 85, 5, 85, 17, 2), line_of(part, 85, 17, 60, 17, 2),
               line_of(part, 60, 17, 60, 5, 2)};
    const double slant[6] = {0, 0, 0, 3, 0, 4};
    ES_create_line_in_part(part, slant, &g_along);
}

int story() {
    smcutout_data d{};
    d.placement_face = g_top;
    d.num_curves = 4;
    d.curves = g_curves.data();
    d.direction_type = 2;
    d.direction_object = g_along;
    tag cutout = NULL_TAG;
    STEP(KX_MODL_create_smcutout(&d, &cutout));
    smcutout_data got{};
    STEP(KX_MODL_ask_smcutout(cutout, &got));
    got.through_type = 1;
    got.through_face = g_bottom;
    const int edited = faultsim::step("KX_MODL_edit_smcutout", [&] { return KX_MODL_edit_smcutout(cutout, &got); });
    KX_free(got.curves);
    if (edited) return edited;
    smcutout_data again{};
    STEP(KX_MODL_ask_smcutout(cutout, &again));
    KX_free(again.curves);
    // One made up to the through face at once.
    d.curves = g_other.data();
    d.direction_type = 0;
    d.through_type = 1;
    d.through_face = g_bottom;
    tag second = NULL_TAG;
    return faultsim::step("KX_MODL_create_smcutout", [&] { return KX_MODL_create_smcutout(&d, &second); });
}

TEST(SmCutoutFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sheet-metal cutouts", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

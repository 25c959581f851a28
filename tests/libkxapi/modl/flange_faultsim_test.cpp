// Flanges under fault simulation: both creators, the inset creator, the
// asks, the edits, the forming factor and the update, with a host error at
// each host call, must each end with a clean status, no armed frame, no
// leaked block and, where a call failed, the model as before it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/plate_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_back = 0, g_front = 0;

// The plate: its top face and the top face's edges at y = 50 and y = 0.
void model() {
    const kxtest::Plate p = kxtest::make_plate("flanges.prt");
    g_top = p.top;
    g_back = p.back;
    g_front = p.front;
}

void free_parms(flange_parms* p) {
    for (char* t : {p->extent_1, p->extent_2, p->value_1, p->value_2, p->value_3, p->side_1_pair[0], p->side_1_pair[1],
                    p->side_2_pair[0], p->side_2_pair[1], p->side_1_triple[0], p->side_1_triple[1],
                    p->side_1_triple[2], p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2],
                    p->side_1_single, p->side_2_single, p->attribute_text})
        if (t) KX_free(t);
    KX_free(p);
}

int story() {
    const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag flange = NULL_TAG;
    STEP(KX_MODL_create_flange(up, x, y, g_top, g_back, "60", nullptr, "20", "90", "3", "5", "5", 1, 2, 3, &flange));
    flange_parms* p = nullptr;
    STEP(KX_MODL_ask_flange_parms(flange, &p));
    std::string thirty = "30";
    char* old = std::exchange(p->value_1, thirty.data());
    const int edited = faultsim::step("KX_MODL_edit_smd_flange", [&] { return KX_MODL_edit_smd_flange(flange, p); });
    p->value_1 = old;
    free_parms(p);
    if (edited) return edited;
    STEP(KX_MODL_set_flange_proc_factor(flange, 0.5));
    double factor = 0;
    STEP(KX_MODL_ask_flange_proc_factor(flange, &factor));
    STEP(KX_MODL_update());
    // An inset flange on the front edge.
    std::string t20 = "20", t90 = "90", t3 = "3", t0 = "0", t4 = "4";
    flange_parms base{};
    base.value_1 = t20.data();
    base.value_2 = t90.data();
    base.value_3 = t3.data();
    base.side_1_pair[0] = base.side_1_pair[1] = base.side_2_pair[0] = base.side_2_pair[1] = t0.data();
    inset_flange_parms ip{&base, 1, 2, 3, t4.data(), nullptr, nullptr};
    tag inset = NULL_TAG;
    STEP(KX_MODL_create_inset_flange(g_top, g_front, up, x, y, &ip, &inset));
    inset_flange_parms* got = nullptr;
    STEP(KX_MODL_ask_inset_flange_parms(inset, &got));
    KX_free(got->inset_text_1);
    got->inset_text_1 = t3.data();
    const int inset_edited =
        faultsim::step("KX_MODL_edit_inset_flange", [&] { return KX_MODL_edit_inset_flange(inset, got); });
    KX_free(got->inset_text_2);
    KX_free(got->inset_text_3);
    free_parms(got->base_parms);
    KX_free(got);
    if (inset_edited) return inset_edited;
    return faultsim::step("KX_MODL_update", [&] { return KX_MODL_update(); });
}

// The sheet-metal creator on a plate of its own.
int smd_story() {
    std::string t20 = "20", t90 = "90", t3 = "3", t0 = "0";
    flange_parms parms{};
    parms.value_1 = t20.data();
    parms.value_2 = t90.data();
    parms.value_3 = t3.data();
    parms.side_1_kind = parms.side_2_kind = 1;
    parms.side_1_pair[0] = parms.side_1_pair[1] = parms.side_2_pair[0] = parms.side_2_pair[1] = t0.data();
    double a = 0, b = 0, c = 0;
    tag body = NULL_TAG;
    return faultsim::step("KX_MODL_create_smd_flange",
                          [&] { return KX_MODL_create_smd_flange(g_top, g_back, &a, &b, &c, &parms, &body); });
}

TEST(FlangeFaultSimulation, EveryRunEndsClean) {
    for (const faultsim::Story& s : {faultsim::Story{"flanges", story, model},
                                     faultsim::Story{"smd flange", smd_story, model}}) {
        SCOPED_TRACE(s.name);
        const faultsim::Report r = faultsim::simulate(s);
        EXPECT_EQ(r.problem, "");
        EXPECT_GT(r.runs, 0u);
        EXPECT_EQ(faultsim::faults_of(r), "");
    }
}

}  // namespace

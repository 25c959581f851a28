// Sheet-metal holes and slots under fault simulation: each creator (through
// and up to a through face), ask and edit with a host error at each host
// call must end with a clean status, no armed frame, no leaked block and,
// where a call failed, the model as before it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_bottom = 0, g_left = 0, g_front = 0;

// A 100 x 50 x 2 plate: its top and bottom faces and the top face's edges
// at x = 0 and y = 0.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("smforms.prt");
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
    for (int e : host::kernel::edges_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(e, b);
        if (b[2] > 1.5 && b[3] < 0.5) g_left = host::kernel::object_of(e);
        if (b[2] > 1.5 && b[4] < 0.5) g_front = host::kernel::object_of(e);
    }
}

void text(char (&slot)[KX_MODL_SMFORM_TEXT_CHARS], const char* t) {
    std::memset(slot, 0, sizeof slot);
    std::strcpy(slot, t);
}

int hole_story() {
    smhole_data h{};
    text(h.expression_1, "10");
    text(h.edge1_distance, "15");
    text(h.edge2_distance, "10");
    h.edge1 = g_left;
    h.edge2 = g_front;
    h.placement_face = g_top;
    h.depth_type = 1;
    h.through_face = g_bottom;
    h.direction_type = 1;
    h.direction[2] = -3;
    tag hole = NULL_TAG;
    STEP(KX_MODL_create_smhole(&h, &hole));
    smhole_data got{};
    STEP(KX_MODL_ask_smhole(hole, &got));
    text(got.expression_1, "12");
    STEP(KX_MODL_edit_smhole(hole, &got));
    return 0;
}

int slot_story() {
    line_data l{{40, 25, 2}, {43, 25, -2}};
    tag line = NULL_TAG;
    STEP(KX_CURVE_create_line(&l, &line));
    smslot_data s{};
    text(s.expression_1, "8");
    text(s.expression_2, "30");
    text(s.expression_3, "1.5");
    text(s.edge1_distance, "40");
    text(s.edge2_distance, "25");
    s.edge1 = g_left;
    s.edge2 = g_front;
    s.placement_face = g_top;
    s.depth_type = 2;
    s.direction_type = 2;
    s.direction_object = line;
    tag slot = NULL_TAG;
    STEP(KX_MODL_create_smslot(&s, &slot));
    smslot_data got{};
    STEP(KX_MODL_ask_smslot(slot, &got));
    text(got.expression_2, "20");
    got.depth_type = 0;
    STEP(KX_MODL_edit_smslot(slot, &got));
    return 0;
}

TEST(SmHoleFaultSimulation, EveryRunEndsClean) {
    for (const faultsim::Story& s :
         {faultsim::Story{"sheet-metal hole", hole_story, model}, faultsim::Story{"sheet-metal slot", slot_story, model}}) {
        SCOPED_TRACE(s.name);
        const faultsim::Report r = faultsim::simulate(s);
        EXPECT_EQ(r.problem, "");
        EXPECT_GT(r.runs, 0u);
        EXPECT_EQ(faultsim::faults_of(r), "");
    }
}

}  // namespace

// General pockets and pads under fault simulation: a host error at each
// host call of the story must leave a clean status, no armed frame, no
// leaked block and, where a call failed, the model and the undo marks as
// before it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_modl_general_pktpad.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_top = 0, g_below = 0, g_above = 0;
tag g_outer[4], g_wide[4], g_high[4];

unsigned int line_in_part(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int l = 0;
    ES_create_line_in_part(g_part, ends, &l);
    return l;
}

void rectangle(double w, double h, double z, tag out[4]) {
    const double x0 = 50 - w / 2, x1 = 50 + w / 2, y0 = 25 - h / 2, y1 = 25 + h / 2;
    out[0] = line_in_part(x0, y0, z, x1, y0, z);
    out[1] = line_in_part(x1, y0, z, x1, y1, z);
    out[2] = line_in_part(x1, y1, z, x0, y1, z);
    out[3] = line_in_part(x0, y1, z, x0, y0, z);
}

// A 100 x 50 x 20 block, datum planes 10 below and above its top, 40 x 20
// and 60 x 30 outlines on the top and a 20 x 10 one on the plane above.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("pockets.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 19.5) g_top = host::kernel::object_of(f);
    }
    const double n[3] = {0, 0, 1}, below[3] = {0, 0, 10}, above[3] = {0, 0, 30};
    g_below = host::profiles::create_direction_object(g_part, HOST_TYPE_DATUM_PLANE, below, n);
    g_above = host::profiles::create_direction_object(g_part, HOST_TYPE_DATUM_PLANE, above, n);
    rectangle(40, 20, 20, g_outer);
    rectangle(60, 30, 20, g_wide);
    rectangle(20, 10, 30, g_high);
}

int story() {
    KX_MODL_general_faces placement{1, &g_top, 0};
    tag below[1] = {g_below}, above[1] = {g_above};
    KX_MODL_general_faces down{1, below, 0}, up{1, above, 0};
    KX_MODL_general_target target{};
    target.faces = &down;
    std::strcpy(target.expression, "0");
    KX_MODL_general_curves outer{4, g_outer, 0, nullptr}, wide{4, g_wide, 0, nullptr}, high{4, g_high, 0, nullptr};
    KX_MODL_parm side{}, first{}, second{};
    std::strcpy(side.u.expression, "10");
    std::strcpy(first.u.expression, "0");
    std::strcpy(second.u.expression, "0");
    // A drafted pocket of one outline.
    KX_MODL_general_outline outline{};
    outline.outline_type = 0;
    outline.u.one.outline = &outer;
    outline.u.one.side_parms = &side;
    tag pocket = NULL_TAG;
    STEP(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, &pocket));
    // Read back, edited as read and 5 deeper, updated, freed.
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    STEP(KX_MODL_ask_general_pocket(pocket, &p, &t, &o, &a, &b));
    std::strcpy(a.u.expression, "5");
    STEP(KX_MODL_edit_general_pocket(pocket, &p, &t, &o, &a, &b));
    STEP(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b));
    STEP(KX_MODL_update());
    // A pad of two outlines up to the plane above, round the pocket's
    // opening, then its end made smaller by the extra parameter.
    KX_MODL_general_target to_top{};
    to_top.faces = &up;
    std::strcpy(to_top.expression, "0");
    KX_MODL_general_outline both{};
    both.outline_type = 1;
    both.u.two.outline = &wide;
    both.u.two.second_outline = &high;
    tag pad = NULL_TAG;
    STEP(KX_MODL_create_general_pad(&placement, &to_top, &both, &first, &second, &pad));
    KX_MODL_parm extra{};
    std::strcpy(extra.u.expression, "2");
    both.outline_type = 3;
    both.u.two.extra_parm = &extra;
    STEP(KX_MODL_edit_general_pad(pad, &placement, &to_top, &both, &first, &second));
    KX_MODL_general_faces pp{};
    KX_MODL_general_target pt{};
    KX_MODL_general_outline po{};
    KX_MODL_parm pa{}, pb{};
    STEP(KX_MODL_ask_general_pad(pad, &pp, &pt, &po, &pa, &pb));
    STEP(KX_MODL_free_general_pad(&pp, &pt, &po, &pa, &pb));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(PocketPadFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"general pockets and pads", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

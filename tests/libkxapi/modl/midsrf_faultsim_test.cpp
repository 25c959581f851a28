// Midsurfaces and face pairs under fault simulation: a host error at each
// host call of the story must leave a clean status, no armed frame, no
// leaked block and, where a call failed, the model and the undo marks as
// before it.
#include <gtest/gtest.h>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_midsrf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/planar_face.h"

namespace {

unsigned int g_part = 0, g_floor = 0, g_plate = 0, g_top = 0, g_bottom = 0;

unsigned int block(const char* x, const char* y, const char* z, double at_x, unsigned int target) {
    const char* sizes[3] = {x, y, z};
    const double origin[3] = {at_x, 0, 0};
    unsigned int f = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, target, target ? FEAT_SIGN_UNITE : FEAT_SIGN_NEW, &f);
    return FREC_ask_body(f);
}

// An L of a 100 x 50 x 2 floor and a 2 x 50 x 60 wall, and a 60 x 40 x 6
// plate beside it.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("midsrf_story.prt");
    host::parts::set_work_part(g_part);
    g_floor = block("100", "50", "2", 0, 0);
    block("2", "50", "60", 0, g_floor);
    g_plate = block("60", "40", "6", 200, 0);
    g_top = kxtest::host_planar_face(g_plate, 0, 0, 1);
    g_bottom = kxtest::host_planar_face(g_plate, 0, 0, -1);
}

tag_list* list_of(tag t) {
    tag_list* l = nullptr;
    KX_MODL_create_list(&l);
    KX_MODL_put_list_item(l, t);
    return l;
}

int story() {
    tag mid = NULL_TAG, plate_mid = NULL_TAG, def = NULL_TAG, sel = NULL_TAG;
    int st = faultsim::step("KX_MODL_create_midsrf_feature", [&] { return KX_MODL_create_midsrf_feature(g_floor, &mid); });
    if (st == 0) st = faultsim::step("KX_MODL_auto_midsrf_feature", [&] { return KX_MODL_auto_midsrf_feature(mid); });
    if (st == 0) st = faultsim::step("KX_MODL_trim_midsrf_feature", [&] { return KX_MODL_trim_midsrf_feature(mid); });
    tag_list* pairs = nullptr;
    if (st == 0) st = faultsim::step("KX_MODL_ask_midsrf_parms", [&] { return KX_MODL_ask_midsrf_parms(mid, &pairs); });
    tag first = NULL_TAG;
    if (st == 0) KX_MODL_ask_list_item(pairs, 0, &first);
    KX_MODL_delete_list(&pairs);
    const tag top = g_top, bottom = g_bottom;
    if (st == 0)
        st = faultsim::step("KX_MODL_create_midsrf_feature", [&] { return KX_MODL_create_midsrf_feature(g_plate, &plate_mid); });
    tag_list *one = list_of(top), *two = list_of(bottom);
    if (st == 0)
        st = faultsim::step("KX_MODL_cre_def_facepair_feat", [&] {
            return KX_MODL_cre_def_facepair_feat(plate_mid, top, bottom, one, two, &def);
        });
    int how = 0;
    tag f1 = NULL_TAG, f2 = NULL_TAG, sheet = NULL_TAG, midsurface = NULL_TAG;
    tag_list *l1 = nullptr, *l2 = nullptr;
    if (st == 0)
        st = faultsim::step("KX_MODL_ask_facepair_parms", [&] {
            return KX_MODL_ask_facepair_parms(def, &how, 0, &f1, &f2, &sheet, &l1, &l2, &midsurface);
        });
    KX_MODL_delete_list(&l1);
    KX_MODL_delete_list(&l2);
    // A selected pair on a second midsurface of the plate.
    tag second = NULL_TAG;
    if (st == 0)
        st = faultsim::step("KX_MODL_create_midsrf_feature", [&] { return KX_MODL_create_midsrf_feature(g_plate, &second); });
    if (st == 0)
        st = faultsim::step("KX_MODL_cre_sel_facepair_feat",
                            [&] { return KX_MODL_cre_sel_facepair_feat(second, top, one, two, &sel); });
    KX_MODL_delete_list(&one);
    KX_MODL_delete_list(&two);
    return st;
}

TEST(MidsrfFaultSimulation, CreateAutoTrimAskAndPairs) {
    const faultsim::Report r = faultsim::simulate({"midsurface", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Managing features under fault simulation: the update fail option, the
// update of every feature and its queries, a move, and the removal of the
// parameters of a curve and of a body. A host error at each host call of
// the story must leave a clean status, no armed frame, no leaked block
// and, where a call failed, the model as before it.
#include <gtest/gtest.h>

#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

tag_list *g_blend_only = nullptr, *g_line_only = nullptr, *g_body_only = nullptr;
unsigned int g_part = 0, g_body = 0, g_hole = 0, g_blend = 0, g_line = 0;

void free_lists() {
    for (tag_list** l : {&g_blend_only, &g_line_only, &g_body_only})
        if (*l) KX_MODL_delete_list(l);
}

tag_list* list_of(tag t) {
    tag_list* l = nullptr;
    KX_MODL_create_list(&l);
    KX_MODL_put_list_item(l, t);
    return l;
}

// A block with a hole through it, a blend on one of the block's edges and
// a line made by a feature of its own.
void block_hole_blend() {
    free_lists();
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("manage.prt");
    CONTEXT_set_work_part(g_part);
    const char* b[] = {"100", "50", "20"};
    const double at[] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, b, 3, at, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_body = FREC_ask_body(block);
    const char* c[] = {"12", "40"};
    const double hole[] = {70, 25, -10, 0, 0, 1};
    FEAT_create(g_part, "CYLINDER", 2, c, 6, hole, 0, nullptr, g_body, FEAT_SIGN_SUBTRACT, &g_hole);
    unsigned int edge = 0;
    for (int e : host::kernel::edges_of(host::kernel::entity_of(g_body))) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
        if (type == 3001 && std::abs(std::abs(d[0]) - 1) < 1e-9 && std::abs(p[1]) < 1e-9 && std::abs(p[2] - 20) < 1e-9)
            edge = host::kernel::object_of(e);
    }
    const char* r[] = {"3.5"};
    FEAT_create(g_part, "BLEND", 1, r, 0, nullptr, 1, &edge, g_body, FEAT_SIGN_NEW, &g_blend);
    line_data ends{{1, 2, 3}, {12.5, 7, 3}};
    KX_CURVE_create_line(&ends, &g_line);
    host::feature::create(g_part, "LINE_FEATURE", {}, {g_line});
    g_blend_only = list_of(g_blend);
    g_line_only = list_of(g_line);
    g_body_only = list_of(g_body);
    host::control::clear_journal();
}

int manage() {
    STEP(KX_MODL_set_update_fail_option(2));
    int option = 0;
    STEP(KX_MODL_ask_update_fail_option(&option));
    STEP(KX_MODL_update_all_features());
    tag* late = nullptr;
    int n = 0;
    STEP(KX_MODL_ask_out_of_date_features(&late, &n));
    KX_free(late);
    char* text = nullptr;
    STEP(KX_MODL_ask_update_error_message(g_blend, &text));
    KX_free(text);
    tag first = NULL_TAG;
    unsigned int mark = 0;
    STEP(KX_MODL_ask_update_undo_feat(&first, &mark));
    STEP(KX_MODL_move_feature(g_blend_only, g_hole, 0));
    STEP(KX_MODL_delete_object_parms(g_line_only));
    return faultsim::step("KX_MODL_delete_body_parms", [] { return KX_MODL_delete_body_parms(g_body_only); });
}

// Not faults: the undo-data query checks nothing and arms no frame of its
// own, as documented: a host error in it goes to the caller's own handler,
// and the story has none, so the process ends there.
TEST(ManageFaultSimulation, UpdateMoveAndRemoveParameters) {
    const faultsim::Report r = faultsim::simulate({"manage", manage, block_hole_blend});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (f.where == "KX_MODL_ask_update_undo_feat" && f.call == "UPDATE_ask_undo_data" && f.check == "crash")
            not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "");
    free_lists();
}

}  // namespace

// Design-data objects under fault simulation: a creation over a body, an
// edit of every field (the subject kept), a read of the parameters and of
// the draw analysis and their releases, with a host error at each host
// call they make: every run ends clean (the model as before a failed call,
// an edit that fails changing no field, nothing leaked).
#include <gtest/gtest.h>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_ddao.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

tag g_body = NULL_TAG;

// die.prt (the work part) holds a 100 x 50 x 20 block.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("die.prt");
    CONTEXT_set_work_part(part);
    const double origin[3] = {0, 0, 0}, size[3] = {100, 50, 20};
    int body = 0;
    ZQ_BODY_make_block(origin, size, &body);
    g_body = host::kernel::object_of(body);
    host::control::clear_journal();
}

int story() {
    STEP(KX_initialize());
    tag objects[1] = {g_body};
    design_data_parms p{};
    p.kind = 2;
    p.objects = objects;
    p.object_count = 1;
    p.value = 0.5;
    p.option = 3;
    p.first_pair[0] = -4.5;
    p.first_pair[1] = 70;
    p.flag = 1;
    p.mode = 1;
    p.direction_1[2] = 3;
    p.direction_2[0] = 2;
    p.direction_3[1] = 5;
    p.direction_4[0] = 1;
    p.direction_4[1] = 1;
    tag ddao = NULL_TAG;
    STEP(KX_DDAO_create(&p, &ddao));
    // Every field changes: a failure part way must leave them all.
    p.subject = 0;
    p.value = 2.5;
    p.option = 4;
    p.first_pair[0] = 1.25;
    p.second_pair[1] = 30;
    p.flag = 0;
    p.mode = 2;
    p.direction_1[0] = 1;
    p.direction_2[2] = 7;
    STEP(KX_DDAO_edit(&p, ddao));
    design_data_parms asked{};
    STEP(KX_DDAO_ask_parms(ddao, &asked));
    STEP(KX_DDAO_free_parms(&asked));
    design_data_result r{};
    STEP(KX_DDAO_ask_result(ddao, &r));
    return step("KX_DDAO_free_result", [&] { return KX_DDAO_free_result(&r); });
}

TEST(DdaoFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"ddao", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

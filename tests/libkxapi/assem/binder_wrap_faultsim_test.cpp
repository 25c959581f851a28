// Binder wraps under fault simulation: a refused validation, a creation
// over a chain (validated) and one fitted to a face, an edit (the update of its sheet), a read and its release,
// with a host error at each host call they make: every run ends clean
// (the model and the undo marks as before a failed call, the memory mark
// freed).
#include <gtest/gtest.h>

#include "host/apps/diedesign/bndwrp.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_die.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_lines[4] = {0, 0, 0, 0};
unsigned int g_face = 0;

// wrap.prt (the work part) holds a closed 100 x 50 rectangle of lines at
// height 5, and a 30 x 20 x 10 block whose top face a wrap is fitted to.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("wrap.prt");
    CONTEXT_set_work_part(part);
    const double corners[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    for (int i = 0; i < 4; ++i) {
        const double ends[6] = {corners[i][0], corners[i][1], 5, corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], 5};
        ES_create_line_in_part(part, ends, &g_lines[i]);
    }
    const double at[3] = {0, 0, 0}, size[3] = {30, 20, 10};
    int block = 0;
    ZQ_BODY_make_block(at, size, &block);
    for (int f : host::kernel::faces_of(block)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 9.5 && box[5] > 9.5) g_face = host::kernel::object_of(f);
    }
    host::control::clear_journal();
}

int wraps() {
    STEP(KX_initialize());
    int per = 4, dir = 1, three = 3;
    binder_wrap_data d{};
    d.input_type = 3;
    d.input.chain = string_list{1, &three, &dir, g_lines};
    d.name = const_cast<char*>("STORY");
    d.first_value = 10;
    d.second_value = 0.01;
    tag feature = NULL_TAG;
    // An open chain: the host's validation refuses it. Outside a step: a
    // release that fails after the refusal leaves the refusal's status,
    // which the step's check would take for a swallowed error (the runs
    // still check the frames, the log and the process).
    if (KX_DIE_create_binder_wrap(&d, &feature) == 0) return 1;
    d.input.chain.per_string = &per;
    STEP(KX_DIE_create_binder_wrap(&d, &feature));
    d.first_value = 5;
    d.flag = 1;
    STEP(KX_DIE_edit_binder_wrap(feature, &d));
    binder_wrap_data r{};
    STEP(KX_DIE_ask_binder_wrap(feature, &r));
    if (const int st = step("KX_DIE_free_binder_wrap", [&] { return KX_DIE_free_binder_wrap(&r); })) return st;
    // A wrap fitted to a face.
    binder_wrap_data f{};
    f.input_type = 2;
    f.input.objects = {1, &g_face};
    f.name = const_cast<char*>("FITTED");
    f.first_value = 4;
    f.second_value = 0.01;
    tag fitted = NULL_TAG;
    STEP(KX_DIE_create_binder_wrap(&f, &fitted));
    return 0;
}

TEST(BinderWrapFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"wraps", wraps, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// A story of product definitions and plots under fault simulation: a host
// error at each host call must end clean, with the model as before a call
// that failed, and no plot job, open channel or job file left behind. The
// plot calls that arm no frame of their own run under the program's own
// handler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/apps/plot/plot_queue.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_pd.h"
#include "kx_plot.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

namespace fs = std::filesystem;
using faultsim::step;

tag part = NULL_TAG, line = NULL_TAG, arc = NULL_TAG;
std::string spool;

void fresh_with_part() {
    kxtest::fresh_process();
    // Each run has a directory of its own: the spool lies in it. The path
    // stays relative, so that a run forked into a copy of the directory
    // writes and checks its own spool, not the one of a run beside it.
    spool = "spool";
    fs::create_directories(spool + "/SRV");
    std::ofstream(spool + "/SRV/queues") << "PDF 0 PDF\nVEC 1 SVG\n";
    std::ofstream(spool + "/sent.plt") << std::string(1100, 'p');
    ::setenv("KX_PLOT_SPOOL", spool.c_str(), 1);
    part = host::parts::create("pd_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    line = host::objects::create({.cls = OM_CLASS_RM_ENTITY, .type = HOST_TYPE_LINE, .part = part});
    arc = host::objects::create({.cls = OM_CLASS_RM_ENTITY, .type = 5, .part = part});
}

// Nothing of a plot transfer may stay: no job, no channel, no job file.
void expect_nothing_left() {
    std::error_code ec;
    const bool files_left = fs::exists(spool + "/SRV/.jobs", ec) && !fs::is_empty(spool + "/SRV/.jobs", ec);
    if (host::plot::open_jobs() != 0 || host::cfi::open_channels() != 0 || files_left) {
        std::fprintf(stderr, "a plot transfer left a job, a channel or a file behind\n");
        std::abort();
    }
}

std::jmp_buf g_jump;
volatile int g_handler = -1;

// A plot call under the program's own handler: its status, or the code of
// a host error that jumped back. Nothing here has a destructor.
template <class F>
int handled(F f) {
    if (setjmp(g_jump) == 0) {
        g_handler = KX_ERROR_set_handler(g_jump);
        if (g_handler == -1) return -1;
        const int st = f();
        KX_ERROR_cancel_handler(g_handler);
        expect_nothing_left();
        return st;
    }
    KX_ERROR_cancel_handler(g_handler);
    expect_nothing_left();
    return KX_ERROR_ask_failure_code();
}

int add_plot() {
    int job = 0;
    return KX_PLOT_add((spool + "/sent.plt").c_str(), "SRV:PDF", 1, 2, 3, 4, &job);
}

int plot_drawing() {
    KX_PLOT_request r{};
    std::snprintf(r.parameters, 32, "SRV:VEC");
    std::snprintf(r.parameters + 64, 16, "STORY");
    int job = 0;
    return KX_PLOT_drawing("story", &r, &job);
}

int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    KX_PD_attribute attributes[2]{};
    attributes[0].name = const_cast<char*>("material");
    attributes[1].name = const_cast<char*>("Quantity");
    attributes[1].type = 1;
    tag geometry[2] = {line, arc};
    KX_PD_product_definition_data data{const_cast<char*>("BRACKET"), geometry, 2, attributes, 2};
    tag pd = NULL_TAG;
    if (int st = step("KX_PD_create_product_definition", [&] { return KX_PD_create_product_definition(&data, &pd); }))
        return st;
    KX_PD_product_definition_data* read = nullptr;
    if (int st = step("KX_PD_ask_product_definition_data", [&] { return KX_PD_ask_product_definition_data(pd, &read); }))
        return st;
    if (int st = step("KX_PD_free_product_definition_data", [&] { return KX_PD_free_product_definition_data(&read); }))
        return st;
    data.geometry_count = 1;
    data.attribute_count = 1;
    if (int st = step("KX_PD_set_product_definition_data", [&] { return KX_PD_set_product_definition_data(pd, &data); }))
        return st;
    tag* found = nullptr;
    int n = 0;
    if (int st = step("KX_PD_ask_product_definitions_of_geometry",
                      [&] { return KX_PD_ask_product_definitions_of_geometry(geometry, 1, &found, &n); }))
        return st;
    KX_free(found);
    KX_PD_leader leaders[2]{};
    leaders[0].end_point[0] = 12.5;
    leaders[1].end_point[1] = -4.25;
    leaders[1].leader_setting = 2;
    KX_PD_instance_data inst{};
    inst.type = 1;
    inst.origin[0] = 70;
    inst.leaders = leaders;
    inst.leader_count = 2;
    tag instance = NULL_TAG;
    if (int st = step("KX_PD_create_instance", [&] { return KX_PD_create_instance(pd, &inst, &instance); })) return st;
    tag owner = NULL_TAG;
    if (int st = step("KX_PD_ask_product_definition_from_instance",
                      [&] { return KX_PD_ask_product_definition_from_instance(instance, &owner); }))
        return st;
    tag* instances = nullptr;
    if (int st = step("KX_PD_ask_product_definitions_instances",
                      [&] { return KX_PD_ask_product_definitions_instances(pd, &instances, &n); }))
        return st;
    KX_free(instances);
    logical retained = false;
    if (int st = step("KX_PD_is_retained", [&] { return KX_PD_is_retained(pd, &retained); })) return st;

    if (int st = step("KX_PLOT_set_tolerance", [] { return KX_PLOT_set_tolerance(0.05); })) return st;
    double tolerance = 0;
    if (int st = step("KX_PLOT_ask_tolerance", [&] { return KX_PLOT_ask_tolerance(&tolerance); })) return st;
    KX_PLOT_queue_info* queues = nullptr;
    if (int st = step("KX_PLOT_ask_queues", [&] { return KX_PLOT_ask_queues("SRV", &n, &queues); })) return st;
    for (int i = 0; i < n; ++i) KX_free(queues[i].queue_name);
    KX_free(queues);
    if (int st = step("KX_PLOT_add", [] { return handled(add_plot); })) return st;
    tag d = NULL_TAG;
    if (int st = draw_story::create_drawing("STORY", 4, &d)) return st;
    return step("KX_PLOT_drawing", [] { return handled(plot_drawing); });
}

TEST(PdPlotFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"product definitions and plots", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // A release of the call's scratch data that fails after the edit takes
    // the edit back: no fault is left.
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace

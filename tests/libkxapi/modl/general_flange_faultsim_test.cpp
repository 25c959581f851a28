// General flanges under fault simulation: both creators, the asks (the
// record the record form hands out is freed on every way out), the edits,
// the record's release and the update, with a host error at each host
// call, must each end with a clean status, no armed frame, no leaked block
// and, where a call failed, the model as before it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "tests/libkxapi/modl/plate_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_back = 0, g_front = 0, g_side = 0;

// The plate: its top face and the top face's edges at y = 50, y = 0 and
// x = 0.
void model() {
    const kxtest::Plate p = kxtest::make_plate("genflg.prt");
    g_top = p.top;
    g_back = p.back;
    g_front = p.front;
    g_side = p.side;
}

KX_MODL_parm text_parm(const char* text) {
    KX_MODL_parm p{};
    std::strncpy(p.u.expression, text, KX_MODL_VALUE_TEXT - 1);
    return p;
}

int story() {
    int per[1] = {1}, dir[1] = {1};
    tag back[1] = {g_back}, front[1] = {g_front};
    string_list edges{1, per, dir, back};
    KX_MODL_parm base = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm("20");
    tag flange = NULL_TAG;
    STEP(KX_MODL_create_general_flange(g_top, &edges, nullptr, nullptr, 1, 0, 0, 0, nullptr, "0.01", &base, &r, &a, &l,
                                       &flange));
    string_list got{}, spine{};
    int n = 0, o1 = 0, o2 = 0, o3 = 0;
    char thickness[257], tolerance[257];
    KX_MODL_parm gb{}, gr[1], ga[1], gl[1];
    const int asked = faultsim::step("KX_MODL_ask_general_flange", [&] {
        return KX_MODL_ask_general_flange(flange, &got, &spine, &n, &o1, &o2, &o3, thickness, tolerance, &gb, gr, ga,
                                          gl);
    });
    if (asked) return asked;
    KX_MODL_free_string_list(&got);
    for (KX_MODL_parm* p : {&gb, &gr[0], &ga[0], &gl[0]}) kx::law::free_law_parm_data(p);
    KX_MODL_parm l30 = text_parm("30");
    STEP(KX_MODL_edit_general_flange(flange, g_top, &edges, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r, &a,
                                     &l30));
    STEP(KX_MODL_update());
    // The record form on the other edge.
    string_list fedges{1, per, dir, front};
    KX_MODL_gflange_options options{};
    std::strcpy(options.tolerance, "0.01");
    std::strcpy(options.min_sample_points, "5");
    options.infer_thickness = 1;
    options.no_spine = 1;
    options.default_r_value = 1;
    KX_MODL_parm start = text_parm("0.0");
    int ids[1] = {3};
    KX_MODL_gflange_law_section section{1, &start, &r, &a, &l, ids, 0};
    tag faces[1] = {g_top};
    KX_MODL_gflange_data data{};
    data.bend_edges = &fedges;
    data.section = &section;
    data.n_target_faces = 1;
    data.target_faces = faces;
    data.options = &options;
    tag second = NULL_TAG;
    STEP(KX_MODL_create_gflange(&data, &second));
    // Its record asked back, edited with a wider tolerance and freed: the
    // record is the caller's also when the ask or the edit failed.
    KX_MODL_gflange_data* record = nullptr;
    const int asked_record =
        faultsim::step("KX_MODL_ask_gflange", [&] { return KX_MODL_ask_gflange(second, &record); });
    if (asked_record) {
        if (record) KX_MODL_free_gflange_data(record);
        return asked_record;
    }
    std::strcpy(record->options->tolerance, "0.02");
    if (int st = faultsim::step("KX_MODL_edit_gflange", [&] { return KX_MODL_edit_gflange(second, record); })) {
        KX_MODL_free_gflange_data(record);
        return st;
    }
    STEP(KX_MODL_free_gflange_data(record));
    // The first flange moved to the 50 edge at x = 0.
    tag side[1] = {g_side};
    string_list moved{1, per, dir, side};
    STEP(KX_MODL_edit_general_flange(flange, g_top, &moved, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r, &a,
                                     &l30));
    STEP(KX_MODL_update());
    // Its web then runs from 20 to 40 along the edge.
    KX_MODL_law law{};
    law.method = 1;
    std::strcpy(law.u.values.start_value, "20");
    std::strcpy(law.u.values.end_value, "40");
    KX_MODL_parm varying{};
    varying.method = 2;
    varying.u.law = &law;
    STEP(KX_MODL_edit_general_flange(flange, g_top, &moved, nullptr, nullptr, 1, 0, 0, 0, "2", "0.01", &base, &r, &a,
                                     &varying));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

// The other kinds: a record-form flange turned towards a direction on the
// 100 edge at y = 50, one of section curves (a closed 2 x 22 outline on
// the plate's edge at y = 0) in the argument form.
int kinds_story() {
    int per[1] = {1}, dir[1] = {1};
    tag back[1] = {g_back};
    string_list edges{1, per, dir, back};
    KX_MODL_parm start = text_parm("0.0"), r = text_parm("3"), a = text_parm("90"), l = text_parm("20");
    int ids[1] = {2};
    KX_MODL_vector v{};
    v.u.components[1] = 0.5;
    v.u.components[2] = 0.8;
    KX_MODL_gflange_law_dir_section section{1, &start, &r, &a, &l, ids, &v, 0};
    KX_MODL_gflange_options options{};
    std::strcpy(options.tolerance, "0.01");
    std::strcpy(options.min_sample_points, "5");
    options.infer_thickness = 1;
    options.no_spine = 1;
    options.default_r_value = 1;
    tag faces[1] = {g_top};
    KX_MODL_gflange_data data{};
    data.bend_edges = &edges;
    data.section_kind = 3;
    data.section = &section;
    data.n_target_faces = 1;
    data.target_faces = faces;
    data.options = &options;
    tag turned = NULL_TAG;
    STEP(KX_MODL_create_gflange(&data, &turned));
    const double corners[4][3] = {{30, 0, 0}, {30, -2, 0}, {30, -2, 22}, {30, 0, 22}};
    tag curves[4] = {};
    for (int i = 0; i < 4; ++i) {
        line_data d{{corners[i][0], corners[i][1], corners[i][2]},
                    {corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], corners[(i + 1) % 4][2]}};
        STEP(KX_CURVE_create_line(&d, &curves[i]));
    }
    int sper[1] = {4};
    tag front[1] = {g_front};
    string_list fedges{1, per, dir, front}, sections{1, sper, dir, curves};
    tag swept = NULL_TAG;
    STEP(KX_MODL_create_general_flange(g_top, &fedges, nullptr, &sections, 1, 0, 0, 0, "2", "0.01", &start, &r, &a,
                                       &l, &swept));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

void expect_clean(const faultsim::Story& s) {
    const faultsim::Report r = faultsim::simulate(s);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

// Each story its own test, so that each has the story's time limit.
TEST(GeneralFlangeFaultSimulation, EveryRunEndsClean) { expect_clean({"general flanges", story, model}); }
TEST(GeneralFlangeFaultSimulation, KindsEndClean) { expect_clean({"general flange kinds", kinds_story, model}); }

}  // namespace

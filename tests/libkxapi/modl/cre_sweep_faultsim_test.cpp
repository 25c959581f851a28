// The sweep creators, the sweep edit and the setters under fault
// simulation: a host error at each host call of the story must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model, the undo marks and the caller's outputs as before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_sweep_edit.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag* const kUnsetArray = reinterpret_cast<tag*>(0x1);
constexpr int kUnsetCount = 77;

unsigned int g_part = 0;
std::vector<tag> g_rect;
tag g_line = NULL_TAG;
std::vector<tag> g_hole;

tag line(double x0, double y0, double x1, double y1) {
    const double ends[6] = {x0, y0, 0, x1, y1, 0};
    unsigned int t = 0;
    ES_create_line_in_part(g_part, ends, &t);
    return t;
}

void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("sweeps.prt");
    CONTEXT_set_work_part(g_part);
    g_rect = {line(0, 0, 40, 0), line(40, 0, 40, 20), line(40, 20, 0, 20), line(0, 20, 0, 0)};
    const double up[6] = {300, 0, 0, 300, 0, 100};
    ES_create_line_in_part(g_part, up, &g_line);
    g_hole = {line(10, 5, 15, 5), line(15, 5, 15, 10), line(15, 10, 10, 10), line(10, 10, 10, 5)};
}

// A failed creation leaves the caller's outputs alone.
template <class F>
int made(const char* call, tag** out, int* n, F&& f) {
    *out = kUnsetArray;
    *n = kUnsetCount;
    const int st = faultsim::step(call, f);
    if (st != 0 && (*out != kUnsetArray || *n != kUnsetCount)) std::abort();
    return st;
}

int sweeps() {
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
    char* sizes[2] = {const_cast<char*>("10"), const_cast<char*>("6")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag* features = nullptr;
    int n = 0;
    if (int st = made("KX_MODL_create_extrusion", &features, &n, [&] {
            return KX_MODL_create_extrusion(g_rect.data(), 4, nullptr, const_cast<char*>("5"), limits, nullptr, at, 0,
                                            1, z, 0, &features, &n);
        }))
        return st;
    const tag extrusion = features[0];
    KX_free(features);
    if (int st = made("KX_MODL_create_trimmed_tube", &features, &n, [&] {
            return KX_MODL_create_trimmed_tube(&g_line, 1, nullptr, sizes, 0, &features, &n);
        }))
        return st;
    KX_free(features);
    tag body = NULL_TAG;
    if (int st = KX_MODL_ask_feat_body(extrusion, &body)) return st;
    char* angles[2] = {const_cast<char*>("0"), const_cast<char*>("90")};
    double axis_at[3] = {-10, 0, 0}, y[3] = {0, 1, 0};
    if (int st = made("KX_MODL_create_revolution1", &features, &n, [&] {
            return KX_MODL_create_revolution1(g_rect.data(), 4, nullptr, angles, nullptr, axis_at, 0, 1, axis_at, y,
                                              1, body, &features, &n);
        }))
        return st;
    KX_free(features);
    FAULTSIM_STEP(KX_MODL_edit_sweep_curves(extrusion, 4, g_hole.data(), 0, nullptr, 0, nullptr, 0, nullptr));
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    FAULTSIM_STEP(KX_MODL_ask_sweep_curves(extrusion, &ns, &s, &ng, &g));
    KX_free(s);
    KX_free(g);
    double tilted[3] = {0.5, 0, 0.8660254037844386};
    FAULTSIM_STEP(KX_MODL_set_sweep_axis(extrusion, tilted));
    double tolerances[2] = {0.001, 0.5};
    FAULTSIM_STEP(KX_MODL_set_sweep_tolerances(extrusion, tolerances));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(SweepFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sweeps", sweeps, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

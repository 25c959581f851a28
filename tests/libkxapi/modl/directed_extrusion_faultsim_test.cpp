// The directed and multi-profile extrusions under fault simulation: a host
// error at each host call of the story must leave a clean status, no armed
// frame, no leaked block and, where a call failed, the model, the undo
// marks and the caller's outputs as the call found them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_modl_cre_sweep.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Model state shared by the whole story: model() fills these globals and extrusions() reads them,
// so the model must be built before the story runs. The story then makes one feature set per
// creation call, stops at the first non-zero status, and finishes with an update over everything
// made.
unsigned int g_part = 0;
std::vector<tag> g_rect, g_ring, g_two;
unsigned int g_axis = 0, g_upright = 0, g_sketch = 0;

// Creates the line in g_part, so g_part must already hold the current part.
tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int t = 0;
    ES_create_line_in_part(g_part, ends, &t);
    return t;
}

// Each side starts where the one before ended and the last returns to (x0, y0), so the four lines
// close a loop in the plane z = 0.
std::vector<tag> rectangle(double x0, double y0, double x1, double y1) {
    return {line(x0, y0, 0, x1, y0, 0), line(x1, y0, 0, x1, y1, 0), line(x1, y1, 0, x0, y1, 0),
            line(x0, y1, 0, x0, y0, 0)};
}

void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("directed.prt");
    CONTEXT_set_work_part(g_part);
    g_rect = rectangle(0, 0, 40, 20);
    // This profile stands in the xz plane with x from 10 to 20, clear of the upright axis at x = 0
    // that it is revolved about.
    g_ring = {line(10, 0, 0, 20, 0, 0), line(20, 0, 0, 20, 0, 30), line(20, 0, 30, 10, 0, 30),
              line(10, 0, 30, 10, 0, 0)};
    // Two disjoint rectangles, 10 x 7 and 13 x 5, in one array of 8 curves, so the multi-profile
    // calls have two outlines to sort apart.
    g_two = rectangle(100, 0, 110, 7);
    const std::vector<tag> second = rectangle(200, 0, 213, 5);
    g_two.insert(g_two.end(), second.begin(), second.end());
    // tilted is the unit vector (sin 30, 0, cos 30), 30 degrees off the rectangle's normal.
    const double at[3] = {0, 0, 0}, tilted[3] = {0.5, 0, 0.8660254037844386}, up[3] = {0, 0, 1};
    DATUM_create_fixed_axis(g_part, at, tilted, &g_axis);
    DATUM_create_fixed_axis(g_part, at, up, &g_upright);
    g_sketch = host::views::make_sketch(g_part, g_rect);
    SKETCH_set_plane(g_sketch, at, up);
}

// A non-null marker that is never dereferenced; it tells an output the call cleared from one it
// left alone.
tag* const kUnsetArray = reinterpret_cast<tag*>(0x1);

// A failed creation leaves the outputs none and 0 (the directed and
// multi-profile forms clear them first), or as they were (the framed form
// writes them only on success).
template <class F>
int made(const char* call, tag** out, int* n, F&& f, bool cleared = true) {
    *out = kUnsetArray;
    *n = 77;
    const int st = faultsim::step(call, f);
    // Aborts instead of returning a code, because a non-zero return already means that the call
    // failed.
    if (st != 0 && cleared && (*out != nullptr || *n != 0)) std::abort();
    if (st != 0 && !cleared && (*out != kUnsetArray || *n != 77)) std::abort();
    return st;
}

int extrusions() {
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
    char* angles[2] = {const_cast<char*>("0"), const_cast<char*>("270")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag* features = nullptr;
    int n = 0;
    if (int st = made("KX_MODL_create_extrusion_dir", &features, &n, [&] {
            return KX_MODL_create_extrusion_dir(g_rect.data(), 4, nullptr, 0, const_cast<char*>("0"), limits, nullptr,
                                                at, 0, 1, g_axis, 0, &features, &n);
        }))
        return st;
    // The tag is copied out before its array is freed; its body is the target of the framed form
    // below.
    const tag along = features[0];
    KX_free(features);
    if (int st = made("KX_MODL_create_revolution_dir", &features, &n, [&] {
            return KX_MODL_create_revolution_dir(g_ring.data(), 4, nullptr, angles, nullptr, at, 0, 1, g_upright, 0,
                                                 &features, &n);
        }))
        return st;
    KX_free(features);
    // The sketch faces up and the reverse flag is 1, so this one runs down from z = 0.
    if (int st = made("KX_MODL_create_extrusion_default", &features, &n, [&] {
            return KX_MODL_create_extrusion_default(g_rect.data(), 4, nullptr, 0, const_cast<char*>("0"), limits,
                                                    nullptr, at, 0, 1, g_sketch, 1, 0, &features, &n);
        }))
        return st;
    KX_free(features);
    tag body = NULL_TAG;
    if (int st = KX_MODL_ask_feat_body(along, &body)) return st;
    // Only 5 deep, so the tool still meets the slanted target: by z = 5 that body has drifted
    // about 5 tan 30 = 2.9 in x, against a width of 40.
    char* short_limits[2] = {const_cast<char*>("0"), const_cast<char*>("5")};
    if (int st = made("KX_MODL_create_extrusion_default1", &features, &n, [&] {
            return KX_MODL_create_extrusion_default1(g_rect.data(), 4, nullptr, 0, const_cast<char*>("0"),
                                                     short_limits, nullptr, at, 0, 1, g_sketch, 0, 2, body,
                                                     &features, &n);
        }, false))
        return st;
    KX_free(features);
    if (int st = made("KX_MODL_create_extrusion2", &features, &n, [&] {
            return KX_MODL_create_extrusion2(g_two.data(), static_cast<int>(g_two.size()), nullptr,
                                             const_cast<char*>("0"), limits, nullptr, at, 0, 1, z, 0, &features, &n);
        }))
        return st;
    KX_free(features);
    tag_list* curves = nullptr;
    KX_MODL_create_list(&curves);
    for (tag t : g_two) KX_MODL_put_list_item(curves, t);
    // Starts non-null so that the check after a failure proves the call itself reset it.
    tag_list* out = reinterpret_cast<tag_list*>(0x1);
    const int st = faultsim::step("KX_MODL_create_extruded2", [&] {
        return KX_MODL_create_extruded2(curves, const_cast<char*>("0"), limits, at, z, 0, &out);
    });
    // Deleted before the status is looked at, so the input list is released on both paths.
    KX_MODL_delete_list(&curves);
    if (st != 0) {
        if (out != nullptr) std::abort();
        return st;
    }
    KX_MODL_delete_list(&out);
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(DirectedExtrusionFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"directed extrusions", extrusions, model});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that ran nothing could pass with an empty problem.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

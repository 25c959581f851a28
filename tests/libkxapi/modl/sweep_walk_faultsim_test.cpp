// The sweep creators not walked by the sweep story (array forms with
// trims and targets, the list forms), the direction query, the sweep of a
// user-defined feature and the string replacement under fault simulation:
// a host error at any host call of a story ends clean, with the model,
// the marks and the caller's outputs as before a call that failed. The
// string replacement has no frame and no result: the story calls it as a
// program does, under a handler of its own, and takes a jump back or a
// refusal's code as the failure.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "host/apps/modeling/udf/udf_defs.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kxapi.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_sweep_edit.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/planar_face.h"

namespace {

tag* const kUnsetArray = reinterpret_cast<tag*>(0x1);
tag_list* const kUnsetList = reinterpret_cast<tag_list*>(0x1);
constexpr int kUnsetCount = 77;

char* text(const char* t) { return const_cast<char*>(t); }

unsigned int g_part = 0;
tag g_block = NULL_TAG, g_top = NULL_TAG;
std::vector<tag> g_rect, g_upright, g_ring;
tag g_axis_path = NULL_TAG, g_through = NULL_TAG;
tag_list *g_rect_list = nullptr, *g_upright_list = nullptr, *g_ring_list = nullptr, *g_path_list = nullptr,
         *g_through_list = nullptr;

tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int t = 0;
    ES_create_line_in_part(g_part, ends, &t);
    return t;
}

tag circle(double cx, double cy, double cz, double r) {
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0, arc = 0;
    ES_create_matrix_in_part(g_part, rows, 3, &matrix);
    const double data[6] = {0, 6.283185307179586, cx, cy, cz, r};
    ES_create_arc(data, matrix, &arc);
    return arc;
}

tag_list* list_of(const std::vector<tag>& objects) {
    tag_list* l = nullptr;
    KX_MODL_create_list(&l);
    for (tag t : objects) KX_MODL_put_list_item(l, t);
    return l;
}

// A block 100 x 50 x 20 at the origin; a 40 x 20 rectangle at z = -7 over
// it; an upright rectangle [210,220] x [0,30] in the plane y = 0 (to turn
// about z through (150, 0, 0)); a ring of radius 3 at (20, 25, -5) with a
// path up through the block; a path through the block at (70, 25).
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("sweep_walk.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    g_block = FREC_ask_body(block);
    g_rect = {line(10, 10, -7, 50, 10, -7), line(50, 10, -7, 50, 30, -7), line(50, 30, -7, 10, 30, -7),
              line(10, 30, -7, 10, 10, -7)};
    g_upright = {line(210, 0, 0, 220, 0, 0), line(220, 0, 0, 220, 0, 30), line(220, 0, 30, 210, 0, 30),
                 line(210, 0, 30, 210, 0, 0)};
    g_ring = {circle(20, 25, -5, 3)};
    g_axis_path = line(20, 25, -5, 20, 25, 40);
    g_through = line(70, 25, -10, 70, 25, 30);
    // The block's top face: the trim of the extrusion up to it.
    g_top = kxtest::host_planar_face(g_block, 0, 0, 1);
}

// A failed array form leaves the caller's outputs alone.
template <class F>
int made(const char* call, F&& f) {
    tag* out = kUnsetArray;
    int n = kUnsetCount;
    const int st = faultsim::step(call, [&] { return f(&out, &n); });
    if (st != 0) {
        if (out != kUnsetArray || n != kUnsetCount) std::abort();
        return st;
    }
    KX_free(out);
    return 0;
}

// A failed list form leaves the caller's output list alone.
template <class F>
int listed(const char* call, F&& f) {
    tag_list* out = kUnsetList;
    const int st = faultsim::step(call, [&] { return f(&out); });
    if (st != 0) {
        if (out != kUnsetList) std::abort();
        return st;
    }
    KX_MODL_delete_list(&out);
    return 0;
}

int arrays() {
    char* limits[2] = {text("0"), text("1000")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag top = g_top;
    sweep_trim up_to_top{&top, 1, 1, {0, 0}};
    if (int st = made("KX_MODL_create_extrude_trim_opts", [&](tag** f, int* n) {
            return KX_MODL_create_extrude_trim_opts(g_rect.data(), 4, &up_to_top, 0, text("0"), limits, nullptr, at, 0,
                                                    1, z, 0, f, n);
        }))
        return st;
    char* short_limits[2] = {text("0"), text("12")};
    if (int st = made("KX_MODL_create_extrude_trim_opts1", [&](tag** f, int* n) {
            return KX_MODL_create_extrude_trim_opts1(g_rect.data(), 4, nullptr, 1, text("0"), short_limits, nullptr,
                                                     at, 0, 1, z, 2, g_block, f, n);
        }))
        return st;
    if (int st = made("KX_MODL_create_extrusion1", [&](tag** f, int* n) {
            return KX_MODL_create_extrusion1(g_rect.data(), 4, nullptr, text("3"), short_limits, nullptr, at, 0, 1, z,
                                             0, g_block, f, n);
        }))
        return st;
    if (int st = made("KX_MODL_create_extrusion_path", [&](tag** f, int* n) {
            return KX_MODL_create_extrusion_path(g_ring.data(), 1, &g_axis_path, 1, nullptr, nullptr, at, 0, 1, 0, f,
                                                 n);
        }))
        return st;
    if (int st = made("KX_MODL_create_extrusion_path1", [&](tag** f, int* n) {
            return KX_MODL_create_extrusion_path1(g_ring.data(), 1, &g_axis_path, 1, nullptr, nullptr, at, 0, 1, 1,
                                                  g_block, f, n);
        }))
        return st;
    char* angles[2] = {text("0"), text("90")};
    double axis_at[3] = {150, 0, 0};
    if (int st = made("KX_MODL_create_revolution", [&](tag** f, int* n) {
            return KX_MODL_create_revolution(g_upright.data(), 4, nullptr, angles, nullptr, axis_at, 0, 1, axis_at, z,
                                             0, f, n);
        }))
        return st;
    char* sizes[2] = {text("8"), text("4")};
    return made("KX_MODL_create_trimmed_tube1", [&](tag** f, int* n) {
        return KX_MODL_create_trimmed_tube1(&g_through, 1, nullptr, sizes, 2, g_block, f, n);
    });
}

// The set-up above with the curves in lists (the lists of an earlier
// set-up given back first).
void lists_model() {
    for (tag_list** l : {&g_rect_list, &g_upright_list, &g_ring_list, &g_path_list, &g_through_list})
        if (*l) KX_MODL_delete_list(l);
    model();
    g_rect_list = list_of(g_rect);
    g_upright_list = list_of(g_upright);
    g_ring_list = list_of(g_ring);
    g_path_list = list_of({g_axis_path});
    g_through_list = list_of({g_through});
}

int lists() {
    char* limits[2] = {text("0"), text("12")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    if (int st = listed("KX_MODL_create_extruded", [&](tag_list** out) {
            return KX_MODL_create_extruded(g_rect_list, text("0"), limits, at, z, 0, out);
        }))
        return st;
    if (int st = listed("KX_MODL_create_extruded1", [&](tag_list** out) {
            return KX_MODL_create_extruded1(g_rect_list, text("2"), limits, at, z, 2, g_block, out);
        }))
        return st;
    if (int st = listed("KX_MODL_create_extruded_path", [&](tag_list** out) {
            return KX_MODL_create_extruded_path(g_ring_list, g_path_list, at, nullptr, 0, out);
        }))
        return st;
    if (int st = listed("KX_MODL_create_extruded_path1", [&](tag_list** out) {
            return KX_MODL_create_extruded_path1(g_ring_list, g_path_list, at, nullptr, 1, g_block, out);
        }))
        return st;
    char* angles[2] = {text("0"), text("90")};
    double axis_at[3] = {150, 0, 0};
    if (int st = listed("KX_MODL_create_revolved", [&](tag_list** out) {
            return KX_MODL_create_revolved(g_upright_list, angles, axis_at, z, 0, out);
        }))
        return st;
    if (int st = listed("KX_MODL_create_revolved1", [&](tag_list** out) {
            return KX_MODL_create_revolved1(g_upright_list, angles, axis_at, z, 0, g_block, out);
        }))
        return st;
    char* sizes[2] = {text("8"), text("4")};
    if (int st = listed("KX_MODL_create_tube", [&](tag_list** out) {
            return KX_MODL_create_tube(g_through_list, sizes, 0, out);
        }))
        return st;
    return listed("KX_MODL_create_tube1", [&](tag_list** out) {
        return KX_MODL_create_tube1(g_through_list, sizes, 1, g_block, out);
    });
}

// ---- the queries and the replacement ----

tag g_prism = NULL_TAG, g_tube = NULL_TAG, g_definition = NULL_TAG, g_shorter = NULL_TAG;
tag g_roof[2] = {};

// The set-up above, an extrusion of the rectangle, a tube along the path
// through the block, and a definition holding both.
void sweeps_model() {
    model();
    char* limits[2] = {text("0"), text("12")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag* f = nullptr;
    int n = 0;
    KX_MODL_create_extrusion(g_rect.data(), 4, nullptr, text("0"), limits, nullptr, at, 0, 1, z, 0, &f, &n);
    g_prism = f[0];
    KX_free(f);
    char* sizes[2] = {text("8"), text("4")};
    KX_MODL_create_trimmed_tube(&g_through, 1, nullptr, sizes, 0, &f, &n);
    g_tube = f[0];
    KX_free(f);
    const unsigned int features[2] = {g_prism, g_tube};
    const char tail[UDFS_TAIL_BYTES] = {};
    unsigned int definition = 0;
    UDFS_create_def(features, 2, nullptr, 0, nullptr, nullptr, 0, tail, &definition);
    g_definition = definition;
    g_shorter = line(70, 25, -10, 70, 25, 10);
    g_roof[0] = line(50, 30, -7, 30, 40, -7);
    g_roof[1] = line(30, 40, -7, 10, 30, -7);
}

std::jmp_buf g_jump;
volatile int g_handler = -1;

// The replacement under a handler of the caller's own: the refusal's code,
// or the code of a host error that jumped back. Nothing here has a
// destructor: the jump lands in it.
int replace(tag feature, int which, int n_old, tag* olds, int n_new, tag* news, int update) {
    static int replaced, error;
    if (setjmp(g_jump) == 0) {
        g_handler = KX_ERROR_set_handler(g_jump);
        if (g_handler == -1) return -1;
        replaced = error = -1;
        KX_MODL_replace_sweep_strings(feature, which, n_old, olds, n_new, news, update, &replaced, &error);
        KX_ERROR_cancel_handler(g_handler);
        return error;
    }
    KX_ERROR_cancel_handler(g_handler);  // the jump took it off: quiet
    return KX_ERROR_ask_failure_code();
}

int queries() {
    double point[3] = {}, direction[3] = {};
    FAULTSIM_STEP(KX_MODL_ask_sweep_direction(g_prism, point, direction));
    if (direction[2] != 1) return -1;
    tag sweep = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_ask_sweep_of_udf(g_definition, &sweep));
    if (sweep != g_tube) return -1;
    tag old_side = g_rect[2];
    if (int st = faultsim::step("KX_MODL_replace_sweep_strings",
                                [&] { return replace(g_prism, 0, 1, &old_side, 2, g_roof, 0); }))
        return st;
    return faultsim::step("KX_MODL_replace_sweep_strings",
                          [&] { return replace(g_tube, 1, 0, nullptr, 1, &g_shorter, 1); });
}

TEST(SweepArraysFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sweep_arrays", arrays, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(SweepListsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sweep_lists", lists, lists_model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(SweepQueriesFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sweep_queries", queries, sweeps_model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

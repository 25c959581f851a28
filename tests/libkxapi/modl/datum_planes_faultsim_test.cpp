// Datums and planes under fault simulation: fixed, relative and Frenet
// datums, their reversal and its query, planes made, asked and edited.
// Every run with a host error at one host call ends clean (no block
// leaked, no mark or frame left, the model as before the failed call).
#include <gtest/gtest.h>

#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/faultsim.h"
#include "tests/support/planar_face.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_line = 0, g_point = 0;

void model() {
    const auto made = fresh_host_block("datums.prt");
    g_top = kxtest::host_planar_face(FREC_ask_body(made.second), 0, 0, 1);
    const double ends[6] = {0, 7, 3, 10, 7, 3}, at[3] = {4, -2, 15};
    ES_create_line_in_part(made.first, ends, &g_line);
    ES_create_point(at, &g_point);
    host::control::clear_journal();
}

int datums_and_planes() {
    STEP(KX_initialize());
    const double a[3] = {1, 2, 3}, b[3] = {4, -2, 15}, n[3] = {0, 3, 4};
    tag fixed_axis = NULL_TAG, fixed_plane = NULL_TAG, axis = NULL_TAG, frenet = NULL_TAG;
    STEP(KX_MODL_create_fixed_daxis(a, b, &fixed_axis));
    STEP(KX_MODL_create_fixed_dplane(a, n, &fixed_plane));
    const tag objects[2] = {g_line, g_point};
    const int types[2] = {0, 0};
    int count = 0;
    tag planes[2] = {NULL_TAG, NULL_TAG};
    STEP(KX_MODL_create_relative_dplane(1, &g_top, types, 1, nullptr, 10, 0, &count, planes));
    STEP(KX_MODL_create_relative_dplane(2, objects, types, 1, nullptr, 0, 0, &count, planes));
    STEP(KX_MODL_create_relative_daxis(1, objects, types, &axis));
    STEP(KX_MODL_create_frenet_daxis(g_line, NULL_TAG, g_point, 1, &frenet));
    STEP(KX_MODL_reverse_datum_axis(axis));
    STEP(KX_MODL_reverse_datum_plane(planes[0]));
    STEP(KX_MODL_reverse_datum_plane(fixed_plane));
    logical reversed = 0;
    STEP(KX_MODL_is_datum_axis_reversed(axis, &reversed));
    STEP(KX_MODL_is_datum_plane_reversed(fixed_plane, &reversed));
    STEP(KX_MODL_update());
    tag plane = NULL_TAG;
    double o[3], d[3];
    STEP(KX_MODL_create_plane(a, n, &plane));
    STEP(KX_MODL_edit_plane(plane, b, a));
    STEP(KX_MODL_ask_plane(plane, o, d));
    return reversed == 1 && o[0] == 4 ? 0 : 1;
}

TEST(DatumPlanesFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"datums and planes", datums_and_planes, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

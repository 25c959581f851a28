// Points features and datums edited under fault simulation: a points
// feature takes other points, a point-direction datum another point and
// direction, a relative datum plane is made fixed, and the update places
// them; every run with a host error at one host call ends clean (no block
// leaked, no mark or frame left, the model as before a failed call).
#include <gtest/gtest.h>

#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

tag g_part = NULL_TAG;
unsigned int g_points[3] = {};

void model() {
    kxtest::fresh_process();
    g_part = host::parts::create("datum_edits.prt");
    host::parts::set_work_part(g_part);
    const double at[3][3] = {{1, 2, 3}, {-4, 7, 2.5}, {6, -1, 9}};
    for (int i = 0; i < 3; ++i) ES_create_point(at[i], &g_points[i]);
    host::control::clear_journal();
}

int datum_edits() {
    STEP(KX_initialize());
    double z[3] = {0, 0, 1}, slant[3] = {3, 4, 12};
    tag up = NULL_TAG, along = NULL_TAG, axis = NULL_TAG;
    STEP(KX_SO_create_dirr_doubles(g_part, 0, z, &up));
    STEP(KX_SO_create_dirr_doubles(g_part, 0, slant, &along));
    STEP(KX_MODL_create_point_dirr_daxis(g_points[0], up, &axis));
    tag datum = NULL_TAG;
    STEP(KX_MODL_ask_object_feat(axis, &datum));
    STEP(KX_MODL_edit_datum_point(datum, g_points[1]));
    STEP(KX_MODL_edit_datum_direction(datum, along));
    tag first[2] = {g_points[0], g_points[1]}, then[2] = {g_points[2], g_points[0]};
    tag points = NULL_TAG;
    STEP(KX_MODL_create_points_feature(2, first, &points));
    STEP(KX_MODL_edit_points_parms(points, 2, then));
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"100", "50", "20"};
    tag block = NULL_TAG, body = NULL_TAG;
    STEP(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block));
    STEP(KX_MODL_ask_feat_body(block, &body));
    tag_list* faces = nullptr;
    STEP(KX_MODL_ask_body_faces(body, &faces));
    tag face = NULL_TAG;
    STEP(KX_MODL_ask_list_item(faces, 0, &face));
    STEP(KX_MODL_delete_list(&faces));
    int type = 0, n = 0;
    tag planes[2] = {};
    STEP(KX_MODL_create_relative_dplane(1, &face, &type, 1, nullptr, 4.5, 0, &n, planes));
    STEP(KX_MODL_convert_to_fixed_datum(planes[0]));
    STEP(KX_MODL_convert_to_fixed_datum(datum));
    return KX_MODL_update();
}

TEST(DatumEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"datum edits", datum_edits, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Manufacturing boundaries and geometry lists under fault simulation: a
// story that appends boundaries from a pocket's floor and from curves and
// the holes of a plate, reads them back, sets their application data and
// deletes them one by one and all at once. A host error at any host call
// must leave a clean status, no armed frame, no leaked block, no mark of
// the library and, where a call failed, the model (the boundaries and
// items with their data) as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/store/parts/parts.h"
#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kxapi.h"
#include "tests/libkxapi/cam/pocket_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// What the story works on, made before it: a plate with a pocket and a
// hole through the pocket's floor, three lines of a triangle, a milling
// and a drilling operation.
struct BndStoryModel {
    tag floor = NULL_TAG;
    tag hole = NULL_TAG;
    tag lines[3] = {};
    tag mill = NULL_TAG;
    tag drill = NULL_TAG;
};
BndStoryModel g_bnd_story;

void bnd_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("cambnd_story.prt"));
    KX_CAM_init_session();
    BndStoryModel& m = g_bnd_story;
    const double hole_at[3] = {7, 26, -2};
    camtest::make_pocketed_plate(hole_at, &m.floor, &m.hole);
    const double corners[3][3] = {{2, -3, 25}, {41, -3, 25}, {17, 19, 25}};
    for (int i = 0; i < 3; ++i) {
        line_data l{};
        for (int k = 0; k < 3; ++k) l.start_point[k] = corners[i][k], l.end_point[k] = corners[(i + 1) % 3][k];
        KX_CURVE_create_line(&l, &m.lines[i]);
    }
    KX_OPER_create("mill_planar", "PLANAR_MILL", &m.mill);
    KX_OPER_create("drill", "DRILLING", &m.drill);
}

int bnd_story() {
    const BndStoryModel& m = g_bnd_story;
    if (m.floor == NULL_TAG || m.hole == NULL_TAG || m.mill == NULL_TAG || m.drill == NULL_TAG) return 1;
    KX_CAMBND_app_data_t own{}, item{};
    own.has_stock = 1;
    own.stock = 2.75;
    item.has_tool_position = 1;
    item.tool_position = KX_CAMBND_TOOL_ON;
    KX_CAMBND_boundary_data_t data{};
    data.material_side = KX_CAMBND_MATERIAL_INSIDE;
    data.tool_position = KX_CAMBND_TOOL_TANGENT;
    data.stock = 0.4;
    data.app_data = &own;
    FAULTSIM_STEP(KX_CAMBND_append_bnd_from_face(m.mill, KX_CAM_GEOM_PART, m.floor, &data));
    tag curves[3] = {m.lines[0], m.lines[1], m.lines[2]};
    KX_CAMBND_app_data_t* item_data[3] = {nullptr, &item, nullptr};
    FAULTSIM_STEP(KX_CAMBND_append_bnd_from_curve(m.mill, KX_CAM_GEOM_BLANK, 3, curves, &data, item_data));
    int count = 0;
    unsigned int* boundaries = nullptr;
    FAULTSIM_STEP(KX_CAMBND_ask_boundaries(m.mill, KX_CAM_GEOM_PART, &count, &boundaries));
    const unsigned int floor_bnd = count > 0 ? boundaries[0] : 0;
    KX_free(boundaries);
    FAULTSIM_STEP(KX_CAMBND_ask_boundaries(m.mill, KX_CAM_GEOM_BLANK, &count, &boundaries));
    const unsigned int curve_bnd = count > 0 ? boundaries[0] : 0;
    KX_free(boundaries);
    KX_CAMBND_boundary_data_t back{};
    FAULTSIM_STEP(KX_CAMBND_ask_boundary_data(curve_bnd, &back));
    KX_CAMBND_app_data_t app{};
    FAULTSIM_STEP(KX_CAMBND_ask_boundary_app_data(floor_bnd, &app));
    unsigned int* items = nullptr;
    FAULTSIM_STEP(KX_CAMBND_ask_boundary_items(curve_bnd, &count, &items));
    const unsigned int second = count > 1 ? items[1] : 0;
    KX_free(items);
    tag entity = NULL_TAG;
    FAULTSIM_STEP(KX_CAMBND_ask_item_entity(second, &entity));
    FAULTSIM_STEP(KX_CAMBND_ask_item_app_data(second, &app));
    own.stock = 6.5;
    FAULTSIM_STEP(KX_CAMBND_set_boundary_app_data(m.mill, KX_CAM_GEOM_BLANK, curve_bnd, &own));
    FAULTSIM_STEP(KX_CAMBND_set_item_app_data(m.mill, KX_CAM_GEOM_BLANK, curve_bnd, second, &own));
    FAULTSIM_STEP(KX_CAMBND_delete_boundary(m.mill, KX_CAM_GEOM_BLANK, curve_bnd));
    FAULTSIM_STEP(KX_CAMBND_delete_boundaries(m.mill, KX_CAM_GEOM_PART));

    KX_CAMGEOM_app_data_t depth{};
    depth.has_depth = 1;
    depth.depth = 12.5;
    tag holes[1] = {m.hole};
    KX_CAMGEOM_app_data_t* hole_data[1] = {&depth};
    FAULTSIM_STEP(KX_CAMGEOM_append_items(m.drill, KX_CAM_GEOM_HOLES, 1, holes, hole_data));
    tag floors[1] = {m.floor};
    FAULTSIM_STEP(KX_CAMGEOM_append_items(m.mill, KX_CAM_GEOM_FLOOR, 1, floors, nullptr));
    FAULTSIM_STEP(KX_CAMGEOM_ask_items(m.drill, KX_CAM_GEOM_HOLES, &count, &items));
    const unsigned int hole_item = count > 0 ? items[0] : 0;
    KX_free(items);
    FAULTSIM_STEP(KX_CAMGEOM_ask_item_entity(hole_item, &entity));
    KX_CAMGEOM_app_data_t geom{};
    FAULTSIM_STEP(KX_CAMGEOM_ask_item_app_data(hole_item, &geom));
    depth.depth = 14;
    FAULTSIM_STEP(KX_CAMGEOM_set_item_app_data(m.drill, KX_CAM_GEOM_HOLES, hole_item, &depth));
    FAULTSIM_STEP(KX_CAMGEOM_delete_item(m.drill, KX_CAM_GEOM_HOLES, hole_item));
    return faultsim::step("KX_CAMGEOM_delete_geometry",
                          [&] { return KX_CAMGEOM_delete_geometry(m.mill, KX_CAM_GEOM_FLOOR); });
}

TEST(CamBndFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_cambnd_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"manufacturing geometry", bnd_story, bnd_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

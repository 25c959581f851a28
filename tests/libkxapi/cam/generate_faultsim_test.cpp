// Generation of tool paths under fault simulation: a story that generates
// a planar mill over a pocket's floor boundary (its part geometry the
// plate) and a peck-drilling cycle with a dwell through a plate's hole,
// then generates the mill again over the path it has. A host error at any
// host call must leave a clean status, no armed frame, no leaked block,
// no mark of the library and, where a call failed, the model (the paths
// included) as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/machining/cam_path.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kx_param.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// What the story works on, made before it: a 64 x 48 x 18 plate with a
// 33 x 26 pocket 12 deep and a 6 mm hole through it beside the pocket; a
// planar mill (a 16 mm tool: one profile of the pocket at one level) with
// the pocket's floor as its boundary and the plate as its part, and a
// drilling operation pecking the hole by 6 with a dwell at the bottom.
struct GenStoryModel {
    tag mill = NULL_TAG;
    tag drill = NULL_TAG;
};
GenStoryModel g_gen_story;

void gen_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("generate_story.prt"));
    KX_CAM_init_session();
    GenStoryModel& m = g_gen_story;
    tag feature = NULL_TAG, body = NULL_TAG, floor = NULL_TAG, hole = NULL_TAG;
    double corner[3] = {-20, 5, 0}, pocket_at[3] = {-8, 14, 6}, hole_at[3] = {36, 15, -2}, up[3] = {0, 0, 1};
    const char* size[3] = {"64", "48", "18"};
    const char* pocket[3] = {"33", "26", "20"};
    KX_MODL_create_block(0, NULL_TAG, corner, size, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    KX_MODL_create_block(2, body, pocket_at, pocket, &feature);
    KX_MODL_create_cylinder(2, body, hole_at, "30", "6", up, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    for (tag_list* f = faces; f; f = f->next) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], r = 0, r2 = 0;
        if (f->item == NULL_TAG || KX_MODL_ask_face_data(f->item, &type, point, dir, box, &r, &r2, &sense) != 0)
            continue;
        if (type == KX_MODL_FACE_CYLINDER) hole = f->item;
        if (type == KX_MODL_FACE_PLANE && std::fabs(box[2] - 6) < 1e-9 && std::fabs(box[5] - 6) < 1e-9) floor = f->item;
    }
    KX_MODL_delete_list(&faces);
    if (floor == NULL_TAG || hole == NULL_TAG) return;
    KX_OPER_create("mill_planar", "PLANAR_MILL", &m.mill);
    KX_PARAM_set_double_value(m.mill, 100, 16);   // diameter
    KX_PARAM_set_double_value(m.mill, 112, 12);   // stepover
    KX_PARAM_set_double_value(m.mill, 111, 20);   // depth per cut
    KX_PARAM_set_double_value(m.mill, 110, 40);   // stepover percent (required)
    KX_PARAM_set_double_value(m.mill, 113, 300);  // cut feed (required)
    KX_PARAM_set_int_value(m.mill, 140, 3);       // a profile
    KX_CAMGEOM_append_items(m.mill, KX_CAM_GEOM_PART, 1, &body, nullptr);
    KX_CAMBND_boundary_data_t data{};
    data.material_side = KX_CAMBND_MATERIAL_INSIDE;
    data.tool_position = KX_CAMBND_TOOL_TANGENT;
    KX_CAMBND_append_bnd_from_face(m.mill, KX_CAM_GEOM_PART, floor, &data);
    KX_OPER_create("drill", "DRILLING", &m.drill);
    KX_PARAM_set_double_value(m.drill, 100, 6);     // diameter (required)
    KX_PARAM_set_int_value(m.drill, 143, 83);       // peck
    KX_PARAM_set_double_value(m.drill, 146, 6);     // by 6
    KX_PARAM_set_double_value(m.drill, 128, 0.5);   // dwell
    KX_CAMGEOM_append_items(m.drill, KX_CAM_GEOM_HOLES, 1, &hole, nullptr);
}

int gen_story() {
    const GenStoryModel& m = g_gen_story;
    if (m.mill == NULL_TAG || m.drill == NULL_TAG) return 1;
    logical generated = 0;
    FAULTSIM_STEP(KX_PARAM_generate(m.mill, &generated));
    if (generated != 1) return 1;
    FAULTSIM_STEP(KX_PARAM_generate(m.drill, &generated));
    if (generated != 1) return 1;
    return faultsim::step("KX_PARAM_generate", [&] { return KX_PARAM_generate(m.mill, &generated); });
}

TEST(GenerateFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_generate_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"generate", gen_story, gen_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

// The story's paths as a clean run leaves them: the mill's profile at the
// floor, the drill's three pecks and the dwell.
TEST(GenerateFaultSimulation, TheStoryMakesBothPaths) {
    kxtest::ScratchCwd files("kx_generate_clean_");
    gen_story_part();
    ASSERT_EQ(gen_story(), 0);
    EXPECT_GT(CAM_PATH_ask_event_count(g_gen_story.mill), 5);
    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(g_gen_story.drill, &n, &p);
    int cuts = 0;
    for (int i = 0; i < n; ++i) cuts += p[i].motion_type == CAM_MOTION_CUT;
    SM_free(p);
    EXPECT_EQ(cuts, 3);
    EXPECT_EQ(CAM_PATH_ask_event_count(g_gen_story.drill), n + 1);
}

}  // namespace

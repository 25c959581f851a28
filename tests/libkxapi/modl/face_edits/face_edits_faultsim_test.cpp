// The point along a curve, projected curves and the edits of face
// divisions, face joins, grid counts and B-rep bodies under fault
// simulation: a host error at each host call of the story must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model and the undo marks as before it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/kernel/bsurf/bsurf.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_block = 0, g_body = 0, g_brep = 0, g_other = 0, g_top = 0;

tag face_in_plane(unsigned int body, int axis, double at, int skip = 0) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::fabs(box[axis] - at) < 1e-6 && std::fabs(box[axis + 3] - at) < 1e-6 && skip-- == 0)
            return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// A 100 x 50 x 20 block, a second block made a B-rep feature, and a plain
// body to give it.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("face_edits.prt");
    host::parts::set_work_part(part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &g_block);
    g_body = FREC_ask_body(g_block);
    const char* small[3] = {"10", "10", "5"};
    const double beside[3] = {200, 0, 0};
    FEAT_create(part, "BLOCK", 3, small, 3, beside, 0, nullptr, 0, FEAT_SIGN_NEW, &g_brep);
    convert_to_brep_feature(g_brep);
    const double corner[3] = {300, 0, 0}, size[3] = {6, 7, 8};
    int b = 0;
    ZQ_BODY_make_block(corner, size, &b);
    g_other = host::kernel::object_of(b);
    g_top = face_in_plane(g_body, 2, 20);
}

// The faces of the body in the plane z = 20, asked through the library
// (host calls outside a step must not raise into the story).
std::vector<tag> top_faces() {
    std::vector<tag> out;
    tag_list* faces = nullptr;
    if (KX_MODL_ask_body_faces(g_body, &faces) != 0) return out;
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    for (int i = 0; i < n; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        if (KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense) != 0) continue;
        if (std::fabs(box[2] - 20) < 1e-6 && std::fabs(box[5] - 20) < 1e-6) out.push_back(f);
    }
    KX_MODL_delete_list(&faces);
    return out;
}

tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
    line_data d{{x0, y0, z0}, {x1, y1, z1}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&d, &t);
    return t;
}

int story() {
    tag cut = line(30, 0, 20, 30, 50, 20), moved = line(65, 0, 20, 65, 50, 20);
    tag circle_line = line(40, 10, 60, 60, 30, 60);
    // A curve (an edge's temporary curve is taken back through the delete
    // list, which has no mark to undo to when that fails: left out here).
    double ref[3] = {30, 0, 20}, t = 0;
    STEP(KX_MODL_ask_point_along_curve(ref, cut, 20, 1, 0, &t));

    tag_list *curves = nullptr, *targets = nullptr;
    STEP(KX_MODL_create_list(&curves));
    STEP(KX_MODL_create_list(&targets));
    KX_MODL_put_list_item(curves, circle_line);
    KX_MODL_put_list_item(targets, g_top);
    double down[3] = {0, 0, -1};
    tag projection = NULL_TAG;
    int st = faultsim::step("KX_MODL_create_proj_curves",
                            [&] { return KX_MODL_create_proj_curves(curves, targets, 0, down, &projection); });
    KX_MODL_delete_list(&curves);
    KX_MODL_delete_list(&targets);
    if (st != 0) return st;
    tag_list* made = nullptr;
    STEP(KX_MODL_ask_proj_curves(projection, &made));
    KX_MODL_delete_list(&made);

    tag division = NULL_TAG;
    tag by[2] = {cut, NULL_TAG};
    STEP(KX_MODL_create_subdiv_face(by, 0, g_top, 0, 0, &division));
    STEP(KX_MODL_edit_subdiv_face(1, division, cut, moved));
    STEP(KX_MODL_update());
    const std::vector<tag> tops = top_faces();
    if (tops.size() != 2) return 1;
    tag pair[2] = {tops[0], tops[1]};
    tag joined = NULL_TAG;
    STEP(KX_MODL_edit_face_join(2, NULL_TAG, pair, &joined));
    STEP(KX_MODL_edit_face_grid_count(joined, 3, 7));
    STEP(KX_MODL_edit_face_grid_count(g_body, 4, 5));
    // The B-rep feature's body replaced, and the update that makes the
    // feature again.
    STEP(KX_MODL_replace_body_data(g_brep, g_other));
    return KX_MODL_update();
}

TEST(FaceEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"face_edits", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Sews edited under fault simulation: a sew of six sheets loses its lid
// with a new tolerance and gets it back, a sew of faces takes a new
// tolerance, the open box sewn to a block takes other face lists, and the
// update sews again; every run with a host error at one
// host call ends clean (no block leaked, no mark or frame left, the model
// as before a failed call).
#include <gtest/gtest.h>

#include <vector>

#include "host/control/control.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/body_ops_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/sew_sheets.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0;
tag g_target = NULL_TAG, g_lid = NULL_TAG, g_target_face = NULL_TAG, g_tool_face = NULL_TAG;
std::vector<tag> g_sides;
// The faces the box (the target sewn to its four sides) and the block on
// top of it give up: their bottoms, then their sides on x = 0 too.
tag g_box_faces[2] = {}, g_block_faces[2] = {};

void model() {
    kxtest::fresh_process();
    kxtest::fresh_session("sew_edits.prt", &g_part);
    g_target = kxtest::square_sheet(2, 0);
    g_sides = {kxtest::square_sheet(0, 0), kxtest::square_sheet(1, 0), kxtest::square_sheet(0, 10),
               kxtest::square_sheet(1, 10)};
    g_lid = kxtest::square_sheet(2, 10);
    g_target_face = kxtest::face_at(kxtest::kernel_block({40, 0, 0}, {5, 6, 7}), 0, 45);
    g_tool_face = kxtest::face_at(kxtest::kernel_block({45, 0, 0}, {5, 6, 7}), 0, 45);
    const tag block = kxtest::kernel_block({0, 0, 10}, {10, 10, 4});
    g_box_faces[0] = kxtest::face_at(g_target, 2, 0);
    g_box_faces[1] = kxtest::face_at(g_sides[0], 0, 0);
    g_block_faces[0] = kxtest::face_at(block, 2, 10);
    g_block_faces[1] = kxtest::face_at(block, 0, 0);
    host::control::clear_journal();
}

int sew_edits() {
    STEP(KX_initialize());
    std::vector<tag> all = g_sides;
    all.push_back(g_lid);
    tag_list* made = nullptr;
    tag sheets = NULL_TAG;
    STEP(KX_MODL_create_sew(0, 1, &g_target, 5, all.data(), 0.01, 0, &made, &sheets));
    STEP(KX_MODL_delete_list(&made));
    STEP(KX_MODL_edit_sew_sheet_body(sheets, NULL_TAG, 4, g_sides.data(), 0.02));
    STEP(KX_MODL_update());
    STEP(KX_MODL_edit_sew_sheet_body(sheets, g_target, 4, g_sides.data(), 0.02));
    tag target_face = g_target_face, tool_face = g_tool_face;
    tag faces = NULL_TAG;
    STEP(KX_MODL_create_sew(1, 1, &target_face, 1, &tool_face, 0.01, 0, &made, &faces));
    STEP(KX_MODL_delete_list(&made));
    STEP(KX_MODL_edit_sew_solid_body(faces, 1, &target_face, 0, nullptr, 0.004));
    STEP(KX_MODL_update());
    tag box = NULL_TAG;
    STEP(KX_MODL_create_sew(1, 1, g_box_faces, 1, g_block_faces, 0.01, 0, &made, &box));
    STEP(KX_MODL_delete_list(&made));
    STEP(KX_MODL_edit_sew_solid_body(box, 2, g_box_faces, 2, g_block_faces, 0.01));
    return KX_MODL_update();
}

TEST(SewEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sew edits", sew_edits, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

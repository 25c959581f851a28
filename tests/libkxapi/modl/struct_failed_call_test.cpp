// The constraint queries and the face and edge queries under a host error:
// each row names the query and the host routine that raises (at its n-th
// call from the query's start).
// A query that fails answers the raised code, hands out nothing (no list,
// no text) and keeps no block; the raise never passes its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/positioning.h"
#include "host/store/parts/parts.h"
#include "kx_modl_constraint.h"
#include "kx_modl_cre_feat.h"
#include "kx_modl.h"
#include "kxapi.h"
#include "tests/support/host_call_points.h"
#include "tests/support/fresh_process.h"
#include "tests/support/planar_face.h"

namespace {

constexpr int kInjected = 670099;

tag g_hole = NULL_TAG, g_dimension = NULL_TAG;
// The block's top face (two loops: its rim and the hole's), its front face
// and the edge they share.
tag g_top = NULL_TAG, g_front = NULL_TAG, g_front_top = NULL_TAG;

tag face_up(tag body) {
    return kxtest::host_planar_face(body, 0, 0, 1);
}

tag face_front(tag body) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[1] * sense < -0.999) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

tag front_top_edge(tag body) {
    for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
        if (type == 3001 && std::fabs(std::fabs(d[0]) - 1) < 1e-9 && std::fabs(p[1]) < 1e-9 && p[2] > 1)
            return host::kernel::object_of(e);
    }
    return NULL_TAG;
}

// A block of 58 by 33 by 13 with a simple hole of 5 at (19, 14) on its top,
// placed by a vertical dimension of 14 from the front top edge: two
// constraints, the link to the top face and the dimension.
void drilled_block() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("struct_failed_call.prt");
    CONTEXT_set_work_part(part);
    const char* sizes[] = {"58", "33", "13"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const tag body = FREC_ask_body(block);
    double at[] = {19, 14, 13}, into[] = {0, 0, -1};
    g_hole = NULL_TAG;
    KX_MODL_create_simple_hole(at, into, "5", "6", "0", face_up(body), NULL_TAG, &g_hole);
    unsigned int dimension = 0;
    RPO_create_dimension(g_hole, RPO_DIM_VERTICAL, front_top_edge(body), NULL_TAG, "14", &dimension);
    g_dimension = dimension;
    g_top = face_up(body);
    g_front = face_front(body);
    g_front_top = front_top_edge(body);
}

struct Row {
    const char* name;
    const char* routine;
    int nth;
    // The query: its status; what it handed out in `out` (a list or a
    // text), given back by `give_back`.
    std::function<int(void** out)> call;
    std::function<void(void* out)> give_back;
};

int constraints_of_hole(void** out) {
    tag_list* list = nullptr;
    const int st = KX_MODL_ask_constraints(g_hole, &list);
    *out = list;
    return st;
}
void delete_list(void* out) {
    tag_list* list = static_cast<tag_list*>(out);
    KX_MODL_delete_list(&list);
}
int type_of_dimension(void** out) {
    char* text = nullptr;
    const int st = KX_MODL_ask_constraint_type(g_dimension, &text);
    *out = text;
    return st;
}
void free_text(void* out) { KX_free(out); }
int loops_of_top(void** out) {
    loop_list* loops = nullptr;
    const int st = KX_MODL_ask_face_loops(g_top, &loops);
    *out = loops;
    return st;
}
void delete_loops(void* out) {
    loop_list* loops = static_cast<loop_list*>(out);
    KX_MODL_delete_loop_list(&loops);
}
int shared_by_top_and_front(void** out) {
    tag_list* list = nullptr;
    const int st = KX_MODL_ask_shared_edges(g_top, g_front, &list);
    *out = list;
    return st;
}
// Either list in `out`; with both, the second is given back here (a failed
// call that handed out anything shows in `out` all the same).
int connected_to_front_top(void** out) {
    double point[3] = {2.5, 0, 13};
    tag_list *near = nullptr, *far = nullptr;
    const int st = KX_MODL_ask_cnnc_edges(g_front_top, point, &near, &far);
    *out = near ? near : far;
    if (near && far) KX_MODL_delete_list(&far);
    return st;
}

const Row kRows[] = {
    // The list was made before the query's mark: a failed mark kept it.
    {"ConstraintsMarkFails", "UNDO_JQ_set_mark", 1, constraints_of_hole, delete_list},
    {"ConstraintsLookupRaises", "RPO_ask_constraints", 1, constraints_of_hole, delete_list},
    // The second constraint's node.
    {"ConstraintsSecondNodeFails", "SM_alloc_persistent", 2, constraints_of_hole, delete_list},
    // The mark goes after the list is filled: the list is no longer the
    // caller's.
    {"ConstraintsMarkDeleteFails", "UNDO_JQ_delete_mark", 1, constraints_of_hole, delete_list},
    {"TypeMarkDeleteFails", "UNDO_JQ_delete_mark", 1, type_of_dimension, free_text},
    // A free of the kernel's arrays fails: the loops of the face (after
    // the array of its loops, that of the first loop's edges go back)...
    {"FaceLoopsFreeFails", "SM_free", 2, loops_of_top, delete_loops},
    // ... the edges of the second face, and those at the edge's second end.
    {"SharedEdgesFreeFails", "SM_free", 2, shared_by_top_and_front, delete_list},
    {"ConnectedEdgesFreeFails", "SM_free", 3, connected_to_front_top, delete_list},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class StructFailedCall : public ::testing::TestWithParam<Row> {};

TEST_P(StructFailedCall, FailedQueryHandsOutNothing) {
    const Row& row = GetParam();
    drilled_block();
    ASSERT_NE(g_dimension, NULL_TAG);
    // The clean run hands its answer out.
    void* answer = nullptr;
    ASSERT_EQ(row.call(&answer), 0);
    ASSERT_NE(answer, nullptr);
    row.give_back(answer);

    const std::size_t blocks = host::control::live_blocks();
    const int before = host::control::call_count(row.routine);
    host::control::raise_on(row.routine, kInjected, row.nth);
    void* out = nullptr;
    const int st = row.call(&out);
    host::control::clear_scripts();
    EXPECT_EQ(st, kInjected);
    EXPECT_EQ(out, nullptr);
    // A free that raised kept its block: the host gives it back only when a
    // free goes through.
    if (std::string(row.routine) == "SM_free" && host::control::call_count("SM_free") - before >= row.nth) {
        kxtest::give_back_kept(kxtest::block_kept_by_failed_free(before, row.nth));
    }
    EXPECT_EQ(host::control::live_blocks(), blocks);
    EXPECT_EQ(host::control::frame_depth(), 0);
    if (out) row.give_back(out);
}

INSTANTIATE_TEST_SUITE_P(Rows, StructFailedCall, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace

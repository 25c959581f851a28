// Edits of instance sets, hole and slot types, symbolic threads and
// hollows under fault simulation: a host error at each host call of a story
// must leave a clean status, no armed frame, no leaked block and, where a
// call failed, the model (expressions included) and the undo marks as
// before it.
#include <gtest/gtest.h>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Three stories drive the edit calls through the fault simulator, which gets each story together
// with model(), the function that builds its starting state. model() fills the globals with the
// tags of a new block, its top and bottom faces and a point, and the stories read them, so a story
// depends on model() having run first. A story returns 0 when its calls succeed and otherwise the
// status that stopped it. Each test then asks the report for a problem, for the number of runs and
// for faults.
#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_body = 0, g_top = 0, g_bottom = 0, g_point = 0;

// Finds the face lying flat at height z: both the lowest and the highest z of its box must be
// within 1e-6 of it. For z = 20 the side faces drop out because their boxes start at 0. Returns 0
// when no face fits. It reads g_body, so the body must be set first.
unsigned int face_at_z(double z) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_body))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > z - 1e-6 && box[5] < z + 1e-6) return host::kernel::object_of(f);
    }
    return 0;
}

// The 100 x 50 x 20 block, its current target, and a point object.
void model() {
    // Starts from a fresh process, so nothing an earlier run left behind reaches this one.
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("edits.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_body = FREC_ask_body(block);
    BREF_set_current_target(g_body);
    g_top = face_at_z(20);
    g_bottom = face_at_z(0);
    // Set apart from (50, 25), the origin of the circular set in set_story, so that the edit given
    // this point really moves the axis.
    const double at[3] = {45, 22, 0};
    ES_create_point(at, &g_point);
}

tag g_hole = NULL_TAG, g_circular = NULL_TAG, g_linear = NULL_TAG;

int set_story() {
    double at[] = {70, 25, 20}, down[] = {0, 0, -1};
    STEP(KX_MODL_create_simple_hole(at, down, "6", "10", "0", g_top, NULL_TAG, &g_hole));
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, g_hole);
    double origin[] = {50, 25, 0}, axis[] = {0, 0, 1};
    const int st = KX_MODL_create_circular_iset(0, origin, "6", "60", axis, list, &g_circular);
    // The list is deleted before the status is looked at: returning first would leave its block
    // allocated, and a leaked block counts as a fault of the story.
    KX_MODL_delete_list(&list);
    if (st) return st;
    double other[] = {10, 10, 20};
    tag second = NULL_TAG;
    STEP(KX_MODL_create_simple_hole(other, down, "5", "8", "0", g_top, NULL_TAG, &second));
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, second);
    const int st2 = KX_MODL_create_linear_iset(0, "2", "20", "2", "15", list, &g_linear);
    KX_MODL_delete_list(&list);
    if (st2) return st2;
    // Six copies at 60 degrees become eight at 40, and the axis moves to the point in the same
    // call, so texts and move are both open to a failing host call.
    STEP(KX_MODL_edit_circular_iset(g_circular, "8", "40", nullptr, g_point));
    // The second text carries a name as well as a value, which brings the renaming of an
    // expression into the run.
    STEP(KX_MODL_edit_linear_iset(g_linear, "3", "gap_x=24", "2", "17"));
    STEP(KX_MODL_edit_hole_type(g_hole, KX_MODL_HOLE_COUNTERBORED));
    // The update comes last, so the rebuild after all three edits is put under faults too and its
    // status ends the story.
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(InstanceSetEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"instance set and hole type edits", set_story, model});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that made no run at all would pass with an empty report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

int slot_thread_story() {
    double at[] = {50, 25, 20}, down[] = {0, 0, -1}, x[] = {1, 0, 0};
    tag slot = NULL_TAG;
    STEP(KX_MODL_create_rect_slot(at, down, x, "8", "6", "30", g_top, NULL_TAG, NULL_TAG, &slot));
    STEP(KX_MODL_edit_slot_type(slot, KX_MODL_SLOT_T));
    double hole_at[] = {20, 25, 20};
    tag hole = NULL_TAG;
    // This hole is given no depth but the bottom face to go through to; its wall then carries the
    // thread.
    STEP(KX_MODL_create_simple_hole(hole_at, down, "8.5", nullptr, nullptr, g_top, g_bottom, &hole));
    tag_list* faces = nullptr;
    STEP(KX_MODL_ask_feat_faces(hole, &faces));
    tag cylinder = NULL_TAG;
    int n = 0;
    KX_MODL_ask_list_count(faces, &n);
    for (int i = 0; i < n; ++i) {
        tag f = NULL_TAG;
        int type = 0;
        KX_MODL_ask_list_item(faces, i, &f);
        // The hole's face of type 16 is the one to thread. If none is found, the tag stays
        // NULL_TAG and is passed on like that.
        if (KX_MODL_ask_face_type(f, &type) == 0 && type == 16) cylinder = f;
    }
    KX_MODL_delete_list(&faces);
    // Empty braces zero the structure, so fields not set below are null or 0.
    symb_thread_data d{};
    d.thread_face = cylinder;
    d.start_face = g_top;
    d.direction[2] = -1;
    d.option_1 = 1;
    d.text_1 = "12";
    d.text_2 = "Cut";
    d.text_3 = "Metric";
    d.callout = "M10x1.5";
    tag thread = NULL_TAG;
    STEP(KX_MODL_create_symb_thread(&d, &thread));
    // The copy keeps the faces, the direction and the second text. The edit then drops the callout
    // and gives its own texts in its place.
    symb_thread_data e = d;
    e.direction[2] = -1;
    e.callout = nullptr;
    e.text_1 = "15";
    e.text_3 = "Fine";
    e.text_6 = "1.25";
    STEP(KX_MODL_edit_symb_thread(thread, &e));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(SlotAndThreadEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"slot type and thread edits", slot_thread_story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

int hollow_story() {
    tag open[1] = {g_top}, feature = NULL_TAG;
    STEP(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 0, nullptr, nullptr, &feature));
    // The edit names the same open face as the create, so only the thickness changes, from 2 to 3.
    STEP(KX_MODL_edit_hollow(feature, 1, 0, 0.001, "3", open, 1, nullptr, 0, nullptr, 0, nullptr));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(HollowEditFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"hollow edit", hollow_story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Explosions and assembly sequences under fault simulation: exploding a
// component, asking where it went, making steps and playing them back,
// with a host error at each host call they make: every run ends clean and
// a call that fails leaves the model as it was.
#include <gtest/gtest.h>

#include "host/apps/assembly/assembly.h"
#include "host/control/control.h"
#include "host/model/display/layout.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

// Both are set by model() and only read afterwards, since the story and component() get no model
// passed in.
unsigned int g_top = 0, g_view = 0;

using assem_story::part_with_block;

// top.prt (displayed) holds block.prt twice, and a view of its own.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&block, &zero, &zero, &result);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    // Both placements are row-major with the shift in elements 3, 7 and 11. `at` is a quarter turn
    // about Z followed by a shift of (30, -7, 12), so the block's point (100, 50, 0) lands on
    // (-20, 93, 12); `there` only shifts by 150 along X.
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    const double there[16] = {1, 0, 0, 150, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int first = 0, second = 0;
    ASSY_add_part_to_assembly(g_top, block, "", "FIRST", 0, at, 1, &first);
    ASSY_add_part_to_assembly(g_top, block, "", "SECOND", 0, there, 1, &second);
    g_view = host::layout::make_model_view(g_top, 7);
    // Cleared last, so that the journal holds none of the host calls made by the setup.
    host::control::clear_journal();
}

// Turns a condition into a status for step(), where zero means success: a false condition becomes
// 1 and ends the story as a failed call would.
int expect(bool ok) { return ok ? 0 : 1; }

// Looks the component up among the children of the root occurrence. An index at or past the count
// gives NULL_TAG instead of a read beyond the array, and the child is copied out before the array
// is freed.
tag component(int index) {
    tag* children = nullptr;
    const int n = KX_ASSEM_ask_part_occ_children(KX_ASSEM_ask_root_part_occ(g_top), &children);
    const tag out = index < n ? children[index] : NULL_TAG;
    KX_free(children);
    return out;
}

// Returns 0 when every step succeeds, else the status of the step that failed. The order matters:
// the explosion comes before the view that shows it, and the sequence before its steps.
int explode_and_sequence() {
    STEP(KX_initialize());
    tag e = NULL_TAG, seq = NULL_TAG, a = NULL_TAG, b = NULL_TAG, shadow = NULL_TAG;
    const tag first = component(0), second = component(1);
    STEP(KX_ASSEM_create_explosion(g_top, "E1", &e));
    // A rigid motion with exact-looking numbers: cosine 0.6 and sine 0.8 (0.36 + 0.64 = 1), a turn
    // of about 53 degrees about Z, then a shift of (4, 0, 50).
    const double up[16] = {0.6, -0.8, 0, 4, 0.8, 0.6, 0, 0, 0, 0, 1, 50, 0, 0, 0, 1};
    STEP(KX_ASSEM_explode_component(e, first, up));
    int state = 0;
    double t[16];
    STEP(KX_ASSEM_ask_comp_explosion(e, first, &state, t));
    // State 1 means that the component has a transform of its own in the explosion, as it must
    // right after being exploded.
    if (int st = step("state", [&] { return expect(state == 1); })) return st;
    STEP(KX_ASSEM_ask_exploded_object(e, second, &shadow));
    STEP(KX_ASSEM_ask_comp_position(e, second, t));
    // The view keeps this explosion until the end, because the last call of the story depends on
    // it.
    STEP(KX_ASSEM_set_view_explosion(g_view, e));
    STEP(KX_ASSEM_hide_component(second, g_view));
    int n = 0;
    tag* hidden = nullptr;
    STEP(KX_ASSEM_ask_hidden_comps(g_view, &n, &hidden));
    KX_free(hidden);
    STEP(KX_ASSEM_create_sequence("ORDER", g_top, &seq));
    STEP(KX_ASSEM_preassemble_partocc(seq, second));
    STEP(KX_ASSEM_create_step(seq, first, 1, 0, 0, 0, 0, 0, NULL_TAG, &a));
    STEP(KX_ASSEM_create_step(seq, second, 0, 0, 0, 0, 0, 0, NULL_TAG, &b));
    STEP(KX_ASSEM_set_time_of_step(a, 4.0));
    STEP(KX_ASSEM_move_step(b, a));
    STEP(KX_ASSEM_playback_sequence(seq, 0));
    STEP(KX_ASSEM_playback_sequence(seq, 2));
    STEP(KX_ASSEM_playback_sequence(seq, 1));
    STEP(KX_ASSEM_playback_sequence(seq, 3));
    tag* steps = nullptr;
    STEP(KX_ASSEM_ask_steps(seq, &n, &steps));
    KX_free(steps);
    // From here on b is the only step left, so the calls below must not use a.
    STEP(KX_ASSEM_delete_step(a));
    STEP(KX_ASSEM_activate_sequence(seq));
    double value = 0;
    int k = 0;
    tag got = NULL_TAG;
    STEP(KX_ASSEM_ask_time_of_step(b, &value));
    STEP(KX_ASSEM_ask_time_of_sequence(seq, &value));
    STEP(KX_ASSEM_ask_cost_of_step(b, &value));
    STEP(KX_ASSEM_ask_cost_of_sequence(seq, &value));
    STEP(KX_ASSEM_ask_step_type(b, &k));
    STEP(KX_ASSEM_ask_step_number(b, &k));
    STEP(KX_ASSEM_ask_step_increment(seq, &k));
    STEP(KX_ASSEM_ask_current_step(seq, &got));
    STEP(KX_ASSEM_ask_active_sequence(&got));
    STEP(KX_ASSEM_ask_part_occurrence_of_step(b, &got, e));
    STEP(KX_ASSEM_ask_view_explosion(g_view, &got));
    double vector[3];
    STEP(KX_ASSEM_ask_explosion_vector(first, vector));
    char* text = nullptr;
    // Written out so that the text is freed before a failure returns. The pointer goes back to
    // null afterwards, so that a later call that fails without writing it cannot cause a second
    // free of the same block.
    int st = step("KX_ASSEM_ask_sequence_name", [&] { return KX_ASSEM_ask_sequence_name(seq, &text); });
    KX_free(text);
    text = nullptr;
    if (st != 0) return st;
    st = step("KX_ASSEM_ask_sequence_description", [&] { return KX_ASSEM_ask_sequence_description(seq, &text); });
    KX_free(text);
    if (st != 0) return st;
    tag* list = nullptr;
    st = step("KX_ASSEM_ask_sequences_in_part", [&] { return KX_ASSEM_ask_sequences_in_part(g_top, &n, &list); });
    KX_free(list);
    list = nullptr;
    if (st != 0) return st;
    st = step("KX_ASSEM_ask_steps_of_part_occ", [&] { return KX_ASSEM_ask_steps_of_part_occ(seq, second, &n, &list); });
    KX_free(list);
    list = nullptr;
    if (st != 0) return st;
    st = step("KX_ASSEM_ask_unprocessed_partoccs", [&] { return KX_ASSEM_ask_unprocessed_partoccs(seq, &n, &list); });
    KX_free(list);
    if (st != 0) return st;
    STEP(KX_ASSEM_set_sequence_name(seq, "ORDER2"));
    STEP(KX_ASSEM_set_sequence_description(seq, "the blocks in turn"));
    STEP(KX_ASSEM_set_step_increment(seq, 5));
    STEP(KX_ASSEM_set_cost_of_step(b, 2.5));
    STEP(KX_ASSEM_make_current_step(b));
    logical marked = false;
    STEP(KX_ASSEM_is_preassembled(seq, second, &marked));
    STEP(KX_ASSEM_remove_preassembled(seq, second));
    STEP(KX_ASSEM_ignore_part_occ(seq, second));
    STEP(KX_ASSEM_is_ignored(seq, second, &marked));
    STEP(KX_ASSEM_remove_ignored(seq, second));
    // Neither the sequence nor its step b may be used below this call.
    STEP(KX_ASSEM_delete_sequence(seq));
    STEP(KX_ASSEM_show_component(second, g_view));
    // After the copy both components have an entry. Reverting keeps the first one's entry but
    // makes it the identity, unexploding removes it, and the second one's entry is still there
    // when the explosion is deleted.
    STEP(KX_ASSEM_copy_explosion(e, first, e, second));
    STEP(KX_ASSEM_revert_explode_comp(e, first));
    STEP(KX_ASSEM_unexplode_component(e, first));
    // Deleted while a view shows it.
    return step("KX_ASSEM_delete_explosion", [&] { return KX_ASSEM_delete_explosion(e); });
}

TEST(ExplosionSequenceFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"explode and sequence", explode_and_sequence, model});
    EXPECT_EQ(r.problem, "");
    // A simulation that made no run would have no fault to report, so the count is checked as
    // well.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

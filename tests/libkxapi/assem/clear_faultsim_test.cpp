// Clearance data sets under fault simulation: every operation of the three
// families, each with a host error at every host call it makes: the call
// answers the code, writes no output, leaks nothing and leaves the model
// (and the data set) as it was.
#include <gtest/gtest.h>

#include "host/control/control.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_clear.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Scripts a chain of clearance calls and hands it to a simulator together with the function that
// builds the part. model() fills the global tags and the stories read them, so it has to run
// before clears(). Each story passes data set, pair and zone tags from one named step to the next
// and returns the status it ends with. clears() joins the stories, with the engine switch thrown
// between the newer and the older functions. The test itself looks only at the simulator's report,
// as the stories check none of the values they ask for.
#define STEP FAULTSIM_STEP

// Written by model() and only read by the stories. Each build assigns them afresh, so a story must
// not keep a tag from an earlier one.
unsigned int g_top = 0, g_body_1 = 0, g_body_2 = 0, g_body_3 = 0, g_zone = 0;

// The sizes go in as expression text while the origin is numeric, and only x varies: y and z of
// the corner stay 0. Whether two of these bodies overlap is therefore settled along x alone.
unsigned int block_body(unsigned int part, const char* x, const char* y, const char* z, double at) {
    const char* sizes[3] = {x, y, z};
    const double origin[3] = {at, 0, 0};
    unsigned int feature = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    return FREC_ask_body(feature);
}

// top.prt, displayed and the work part, holds two blocks and a zone.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_top = host::parts::create("top.prt");
    CONTEXT_set_work_part(g_top);
    PART_set_displayed_part(g_top);
    // Along x the blocks cover 0 to 30, 40 to 47 and 28 to 33. Bodies 1 and 3 share a piece of 2 x
    // 4 x 3, while body 2 stands 10 clear of the first and 7 clear of the third, so the run
    // stories have exactly one overlapping pair.
    g_body_1 = block_body(g_top, "30", "20", "10", 0);
    g_body_2 = block_body(g_top, "7", "3", "2", 40);
    g_body_3 = block_body(g_top, "5", "4", "3", 28);  // 2 into the first
    // The zone calls take the tag of an expression, not a number, so one has to exist before the
    // stories start.
    EXP_create_exp_tag(g_top, "zone=2.5", &g_zone);
    // Keeps the calls made while building the part out of the journal that the story starts with.
    host::control::clear_journal();
}

// Takes one data set through its life without running an analysis. Later steps use the tags that
// earlier ones wrote (ds, copy), so the order matters. Steps that hand back allocated memory are
// written out by hand, because the free has to come before the early return on a bad status.
int kx_clear_story() {
    const char* ds_name = "DS0";
    tag ds = NULL_TAG, copy = NULL_TAG, found = NULL_TAG, next = NULL_TAG, zone = NULL_TAG;
    int n = 0, type = 0, mask = 0;
    tag* objs = nullptr;
    // One more than the longest name, for the terminating zero.
    char name[KX_CLEAR_MAX_NAME_CHARS + 1];
    const tag both[2] = {g_body_1, g_body_2};
    STEP(KX_CLEAR_create_dataset(g_top, ds_name, &ds));
    STEP(KX_CLEAR_find_dataset(g_top, ds_name, &found));
    STEP(KX_CLEAR_copy_dataset(ds, "COPY0", 0, &copy));
    STEP(KX_CLEAR_rename_dataset(copy, "RENAMED0"));
    STEP(KX_CLEAR_count_datasets(g_top, &n));
    STEP(KX_CLEAR_ask_next_dataset(g_top, &next));
    STEP(KX_CLEAR_ask_dataset_name(ds, name));
    STEP(KX_CLEAR_ask_dataset_version(ds, &n));
    STEP(KX_CLEAR_set_obj_list(ds, 1, 2, 2, both));
    // A count of 1 takes just the first entry of both, so list 2 holds g_body_1 alone, which is
    // also in list 1 beside g_body_2.
    STEP(KX_CLEAR_set_obj_list(ds, 2, 4, 1, both));
    STEP(KX_CLEAR_ask_num_lists(ds, &n));
    int st = step("KX_CLEAR_ask_obj_list", [&] { return KX_CLEAR_ask_obj_list(ds, 1, &type, &n, &objs); });
    KX_free(objs);
    // Reset so that the next call starts from null: if it fails without writing objs, the free
    // after it must not see the block already released here.
    objs = nullptr;
    if (st != 0) return st;
    st = step("KX_CLEAR_ask_obj_all_but_list", [&] { return KX_CLEAR_ask_obj_all_but_list(ds, 1, &n, &objs); });
    KX_free(objs);
    objs = nullptr;
    if (st != 0) return st;
    STEP(KX_CLEAR_set_default_clear_zone(ds, g_zone));
    STEP(KX_CLEAR_ask_default_clear_zone(ds, &zone));
    STEP(KX_CLEAR_set_object_clear_zone(ds, g_body_1, g_zone));
    STEP(KX_CLEAR_ask_object_clear_zone(ds, g_body_1, &zone, &type));
    STEP(KX_CLEAR_set_pair_clear_zone(ds, g_body_1, g_body_2, g_zone));
    // Asked with the bodies the other way round from the call that set the zone, so the pair is
    // met in both orders.
    STEP(KX_CLEAR_ask_pair_clear_zone(ds, g_body_2, g_body_1, &zone, &type));
    STEP(KX_CLEAR_set_exclude_rules(ds, 5));
    STEP(KX_CLEAR_ask_exclude_rules(ds, &mask));
    STEP(KX_CLEAR_set_pair_exclusion(ds, g_body_1, g_body_2, "known contact"));
    // Follows an exclusion of the same pair, again with the bodies swapped, so the query below is
    // about a pair that has had both.
    STEP(KX_CLEAR_set_pair_inclusion(ds, g_body_2, g_body_1, ""));
    logical yes = 0;
    char* text = nullptr;
    st = step("KX_CLEAR_is_pair_included", [&] { return KX_CLEAR_is_pair_included(ds, g_body_1, g_body_2, &yes, &type, &text); });
    KX_free(text);
    if (st != 0) return st;
    STEP(KX_CLEAR_delete_dataset(copy));
    // Clears what is left after the single deletion above. clears() relies on this when it runs
    // the story a second time and creates DS0 again.
    return step("KX_CLEAR_delete_all", [&] { return KX_CLEAR_delete_all(g_top); });
}

// The same steps as kx_clear_story() through the newer engine's own functions. Nothing ties the
// three stories together, so a step added to one has to be added to the others by hand to keep the
// families level.
int kx_newclear_story() {
    const char* ds_name = "DS1";
    tag ds = NULL_TAG, copy = NULL_TAG, found = NULL_TAG, next = NULL_TAG, zone = NULL_TAG;
    int n = 0, type = 0, mask = 0;
    tag* objs = nullptr;
    char name[KX_CLEAR_MAX_NAME_CHARS + 1];
    const tag both[2] = {g_body_1, g_body_2};
    STEP(KX_NEWCLEAR_create_dataset(g_top, ds_name, &ds));
    STEP(KX_NEWCLEAR_find_dataset(g_top, ds_name, &found));
    STEP(KX_NEWCLEAR_copy_dataset(ds, "COPY1", 0, &copy));
    STEP(KX_NEWCLEAR_rename_dataset(copy, "RENAMED1"));
    STEP(KX_NEWCLEAR_count_datasets(g_top, &n));
    STEP(KX_NEWCLEAR_ask_next_dataset(g_top, &next));
    STEP(KX_NEWCLEAR_ask_dataset_name(ds, name));
    STEP(KX_NEWCLEAR_ask_dataset_version(ds, &n));
    STEP(KX_NEWCLEAR_set_obj_list(ds, 1, 2, 2, both));
    STEP(KX_NEWCLEAR_set_obj_list(ds, 2, 4, 1, both));
    STEP(KX_NEWCLEAR_ask_num_lists(ds, &n));
    int st = step("KX_NEWCLEAR_ask_obj_list", [&] { return KX_NEWCLEAR_ask_obj_list(ds, 1, &type, &n, &objs); });
    KX_free(objs);
    objs = nullptr;
    if (st != 0) return st;
    st = step("KX_NEWCLEAR_ask_obj_all_but_list", [&] { return KX_NEWCLEAR_ask_obj_all_but_list(ds, 1, &n, &objs); });
    KX_free(objs);
    objs = nullptr;
    if (st != 0) return st;
    // The same expression serves as default, object and pair zone in turn, so it is in use at
    // three levels of one data set.
    STEP(KX_NEWCLEAR_set_default_clear_zone(ds, g_zone));
    STEP(KX_NEWCLEAR_ask_default_clear_zone(ds, &zone));
    STEP(KX_NEWCLEAR_set_object_clear_zone(ds, g_body_1, g_zone));
    STEP(KX_NEWCLEAR_ask_object_clear_zone(ds, g_body_1, &zone, &type));
    STEP(KX_NEWCLEAR_set_pair_clear_zone(ds, g_body_1, g_body_2, g_zone));
    STEP(KX_NEWCLEAR_ask_pair_clear_zone(ds, g_body_2, g_body_1, &zone, &type));
    STEP(KX_NEWCLEAR_set_exclude_rules(ds, 5));
    STEP(KX_NEWCLEAR_ask_exclude_rules(ds, &mask));
    STEP(KX_NEWCLEAR_set_pair_exclusion(ds, g_body_1, g_body_2, "known contact"));
    STEP(KX_NEWCLEAR_set_pair_inclusion(ds, g_body_2, g_body_1, ""));
    logical yes = 0;
    char* text = nullptr;
    st = step("KX_NEWCLEAR_is_pair_included", [&] { return KX_NEWCLEAR_is_pair_included(ds, g_body_1, g_body_2, &yes, &type, &text); });
    KX_free(text);
    if (st != 0) return st;
    STEP(KX_NEWCLEAR_delete_dataset(copy));
    return step("KX_NEWCLEAR_delete_all", [&] { return KX_NEWCLEAR_delete_all(g_top); });
}

// Called by clears() only once the older engine has been switched on; the steps, bodies and zone
// match those of the other two stories.
int kx_oldclear_story() {
    const char* ds_name = "DS2";
    tag ds = NULL_TAG, copy = NULL_TAG, found = NULL_TAG, next = NULL_TAG, zone = NULL_TAG;
    int n = 0, type = 0, mask = 0;
    tag* objs = nullptr;
    char name[KX_CLEAR_MAX_NAME_CHARS + 1];
    const tag both[2] = {g_body_1, g_body_2};
    STEP(KX_OLDCLEAR_create_dataset(g_top, ds_name, &ds));
    STEP(KX_OLDCLEAR_find_dataset(g_top, ds_name, &found));
    STEP(KX_OLDCLEAR_copy_dataset(ds, "COPY2", 0, &copy));
    STEP(KX_OLDCLEAR_rename_dataset(copy, "RENAMED2"));
    STEP(KX_OLDCLEAR_count_datasets(g_top, &n));
    STEP(KX_OLDCLEAR_ask_next_dataset(g_top, &next));
    STEP(KX_OLDCLEAR_ask_dataset_name(ds, name));
    STEP(KX_OLDCLEAR_ask_dataset_version(ds, &n));
    STEP(KX_OLDCLEAR_set_obj_list(ds, 1, 2, 2, both));
    STEP(KX_OLDCLEAR_set_obj_list(ds, 2, 4, 1, both));
    STEP(KX_OLDCLEAR_ask_num_lists(ds, &n));
    int st = step("KX_OLDCLEAR_ask_obj_list", [&] { return KX_OLDCLEAR_ask_obj_list(ds, 1, &type, &n, &objs); });
    KX_free(objs);
    objs = nullptr;
    if (st != 0) return st;
    st = step("KX_OLDCLEAR_ask_obj_all_but_list", [&] { return KX_OLDCLEAR_ask_obj_all_but_list(ds, 1, &n, &objs); });
    KX_free(objs);
    objs = nullptr;
    if (st != 0) return st;
    STEP(KX_OLDCLEAR_set_default_clear_zone(ds, g_zone));
    STEP(KX_OLDCLEAR_ask_default_clear_zone(ds, &zone));
    STEP(KX_OLDCLEAR_set_object_clear_zone(ds, g_body_1, g_zone));
    STEP(KX_OLDCLEAR_ask_object_clear_zone(ds, g_body_1, &zone, &type));
    STEP(KX_OLDCLEAR_set_pair_clear_zone(ds, g_body_1, g_body_2, g_zone));
    STEP(KX_OLDCLEAR_ask_pair_clear_zone(ds, g_body_2, g_body_1, &zone, &type));
    // 5 sets two bits, 1 and 4, so more than one rule is on when the mask is asked back.
    STEP(KX_OLDCLEAR_set_exclude_rules(ds, 5));
    STEP(KX_OLDCLEAR_ask_exclude_rules(ds, &mask));
    STEP(KX_OLDCLEAR_set_pair_exclusion(ds, g_body_1, g_body_2, "known contact"));
    STEP(KX_OLDCLEAR_set_pair_inclusion(ds, g_body_2, g_body_1, ""));
    logical yes = 0;
    char* text = nullptr;
    st = step("KX_OLDCLEAR_is_pair_included", [&] { return KX_OLDCLEAR_is_pair_included(ds, g_body_1, g_body_2, &yes, &type, &text); });
    KX_free(text);
    if (st != 0) return st;
    STEP(KX_OLDCLEAR_delete_dataset(copy));
    return step("KX_OLDCLEAR_delete_all", [&] { return KX_OLDCLEAR_delete_all(g_top); });
}

// A run with saving on, its results, the walk, a text, a second run and a
// deletion, through the facade.
int kx_clear_run_story() {
    tag ds = NULL_TAG, a = NULL_TAG, b = NULL_TAG;
    const tag all[3] = {g_body_1, g_body_2, g_body_3};
    int mode = 0, n = 0;
    logical changed = 0;
    KX_CLEAR_preferences p{};
    KX_CLEAR_results r{};
    KX_CLEAR_interf_data d{};
    STEP(KX_CLEAR_create_dataset(g_top, "RUN", &ds));
    STEP(KX_CLEAR_set_obj_list(ds, 1, 2, 3, all));
    STEP(KX_CLEAR_set_analysis_mode(ds, 3));
    STEP(KX_CLEAR_ask_analysis_mode(ds, &mode));
    STEP(KX_CLEAR_ask_preferences(ds, &p));
    // Only these two fields change. The rest go back as they were read, which is why the
    // preferences are asked for first.
    p.save_interf = 1;
    p.layer = 40;
    STEP(KX_CLEAR_set_preferences(ds, p));
    STEP(KX_CLEAR_do_clearance_analysis(ds));
    STEP(KX_CLEAR_ask_results(ds, &r));
    STEP(KX_CLEAR_count_interferences(ds, &n));
    // a and b go in as NULL_TAG to get the first pair, here the overlap of the first and third
    // bodies, and then name that pair for the steps below.
    STEP(KX_CLEAR_ask_next_interf(ds, &a, &b));
    STEP(KX_CLEAR_ask_interf_data(ds, a, b, &d));
    STEP(KX_CLEAR_set_interf_text(ds, a, b, "seen"));
    // This run starts with results, a saved body and a text already in place, a state the first
    // run did not meet.
    STEP(KX_CLEAR_do_clearance_analysis(ds));
    STEP(KX_CLEAR_is_pair_changed(ds, a, b, &changed));
    return step("KX_CLEAR_delete_interf", [&] { return KX_CLEAR_delete_interf(ds, a, b); });
}

// A run with saving on, its results, the walk, a text, a second run and a
// deletion, through the newer engine's own functions.
int kx_newclear_run_story() {
    tag ds = NULL_TAG, a = NULL_TAG, b = NULL_TAG;
    const tag all[3] = {g_body_1, g_body_2, g_body_3};
    int mode = 0, n = 0;
    logical changed = 0;
    KX_CLEAR_preferences p{};
    KX_CLEAR_results r{};
    KX_CLEAR_interf_data d{};
    // A name of its own, because the facade's run story leaves its data set RUN in the part.
    STEP(KX_NEWCLEAR_create_dataset(g_top, "RUN1", &ds));
    STEP(KX_NEWCLEAR_set_obj_list(ds, 1, 2, 3, all));
    STEP(KX_NEWCLEAR_set_analysis_mode(ds, 3));
    STEP(KX_NEWCLEAR_ask_analysis_mode(ds, &mode));
    STEP(KX_NEWCLEAR_ask_preferences(ds, &p));
    p.save_interf = 1;
    p.layer = 40;
    STEP(KX_NEWCLEAR_set_preferences(ds, p));
    STEP(KX_NEWCLEAR_do_clearance_analysis(ds));
    STEP(KX_NEWCLEAR_ask_results(ds, &r));
    STEP(KX_NEWCLEAR_count_interferences(ds, &n));
    STEP(KX_NEWCLEAR_ask_next_interf(ds, &a, &b));
    STEP(KX_NEWCLEAR_ask_interf_data(ds, a, b, &d));
    STEP(KX_NEWCLEAR_set_interf_text(ds, a, b, "seen"));
    STEP(KX_NEWCLEAR_do_clearance_analysis(ds));
    STEP(KX_NEWCLEAR_is_pair_changed(ds, a, b, &changed));
    // Comes last because it removes the pair that a and b name.
    return step("KX_NEWCLEAR_delete_interf", [&] { return KX_NEWCLEAR_delete_interf(ds, a, b); });
}

// A run with saving on, its results, the walk, a text, a second run and a
// deletion, through the older engine's own functions.
int kx_oldclear_run_story() {
    tag ds = NULL_TAG, a = NULL_TAG, b = NULL_TAG;
    const tag all[3] = {g_body_1, g_body_2, g_body_3};
    int mode = 0, n = 0;
    logical changed = 0;
    KX_CLEAR_preferences p{};
    KX_CLEAR_results r{};
    KX_CLEAR_interf_data d{};
    STEP(KX_OLDCLEAR_create_dataset(g_top, "RUN2", &ds));
    STEP(KX_OLDCLEAR_set_obj_list(ds, 1, 2, 3, all));
    STEP(KX_OLDCLEAR_set_analysis_mode(ds, 3));
    STEP(KX_OLDCLEAR_ask_analysis_mode(ds, &mode));
    STEP(KX_OLDCLEAR_ask_preferences(ds, &p));
    p.save_interf = 1;
    p.layer = 40;
    STEP(KX_OLDCLEAR_set_preferences(ds, p));
    STEP(KX_OLDCLEAR_do_clearance_analysis(ds));
    STEP(KX_OLDCLEAR_ask_results(ds, &r));
    STEP(KX_OLDCLEAR_count_interferences(ds, &n));
    // The steps after this one need a real pair; the third body reaching into the first is there
    // to provide it.
    STEP(KX_OLDCLEAR_ask_next_interf(ds, &a, &b));
    STEP(KX_OLDCLEAR_ask_interf_data(ds, a, b, &d));
    STEP(KX_OLDCLEAR_set_interf_text(ds, a, b, "seen"));
    STEP(KX_OLDCLEAR_do_clearance_analysis(ds));
    STEP(KX_OLDCLEAR_is_pair_changed(ds, a, b, &changed));
    return step("KX_OLDCLEAR_delete_interf", [&] { return KX_OLDCLEAR_delete_interf(ds, a, b); });
}

// Stops at the first story that returns non-zero and passes its status up, so nothing after a
// failed step is tried. The order is part of the set-up: the newer engine's stories come before
// the switch and the older engine's after it. The switch is not turned back here, which is what
// makes the last call a different test from the first.
int clears() {
    STEP(KX_initialize());
    if (int st = kx_clear_story()) return st;
    if (int st = kx_newclear_story()) return st;
    if (int st = kx_clear_run_story()) return st;
    if (int st = kx_newclear_run_story()) return st;
    host::control::set_old_clearance(true);
    if (int st = kx_oldclear_story()) return st;
    if (int st = kx_oldclear_run_story()) return st;
    // The facade through the older engine.
    return kx_clear_story();
}

// An empty problem text and an empty fault list could also come from a simulation that ran
// nothing, so the run count has to be above zero too. The description is streamed in to appear
// only when the check fails.
TEST(ClearFaultSimulation, EveryFailedStepLeavesTheDataSetsAsTheyWere) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"clears", clears, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

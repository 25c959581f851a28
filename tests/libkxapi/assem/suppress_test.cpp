// Component sets, instance intent and suppression through the interface,
// on the BLOCK/PIN/SUB/TOP assembly: bulk suppression with a code per
// instance, suppression driven by an expression across updates, walks of
// nested component sets, reference sets chosen by a component set, and
// all of it saved and reopened, and taken back by undo.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/refsets.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// The whole assembly has two blocks, one under SUB and one directly in TOP, and one pin under SUB.
// Expected volumes are therefore counts of this number: 200000 with the pin suppressed, 100000
// with one block gone as well.
constexpr double kBlock = 100000.0;  // 100 x 50 x 20
const double kPin = 1000.0 * kPi;     // radius 5, height 40

// Asks for the root occurrence afresh on each call and reads the volume from the host, so it shows
// the effect of a suppression on the assembly and not just the flag on the instance.
double volume_of_top() {
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
    return props[ZQ_MP_VOLUME];
}

class SuppressTest : public AssemTest {
protected:
    // Starts from 7, which equals neither true nor false. EXPECT does not stop the helper, so if
    // the query fails and leaves the value alone, the caller's comparison fails too.
    logical suppressed(tag instance) {
        logical s = 7;
        EXPECT_EQ(KX_ASSEM_ask_suppress_state(instance, &s), 0);
        return s;
    }
};

TEST_F(SuppressTest, BulkSuppressionAnswersACodePerInstance) {
    make_assembly();
    const tag three[3] = {sub_pin_, NULL_TAG, sub_block_};
    // Starts at -1 so that an entry the call never fills differs from both a success and a
    // refusal.
    int codes[3] = {-1, -1, -1};
    // A refused entry does not stop the rest. The NULL_TAG in the middle gives the return code,
    // yet the instances before and after it are suppressed and answer 0.
    EXPECT_EQ(KX_ASSEM_suppress_instances(3, three, codes), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(codes[2], 0);
    EXPECT_TRUE(suppressed(sub_pin_));
    EXPECT_TRUE(suppressed(sub_block_));
    // SUB's pin and block leave TOP: only TOP's own block is left.
    EXPECT_NEAR(volume_of_top(), kBlock, 1e-6);
    // The occurrence of SUB itself stays under the root; what disappears is its two children.
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    EXPECT_TRUE(children(sub_occ).empty());
    // The same array is used for the way back, so the NULL_TAG is refused again while the other
    // two instances return.
    EXPECT_EQ(KX_ASSEM_unsuppress_instances(3, three, codes), KX_ERR_BAD_PARAM_1);
    EXPECT_FALSE(suppressed(sub_pin_));
    expect_mass_of_top(host::assembly::root_occurrence());
    expect_pin_axis_in_top();
}

// Scripts the host's answers to check that each one lands at the place of its own instance, even
// when some instances were refused earlier and never reached the host.
TEST_F(SuppressTest, HostCodesFillTheirInstancesPlaces) {
    make_assembly();
    const tag root_occ = host::assembly::root_occurrence();
    const tag sub_occ = child_named(root_occ, "sub.prt");
    // A tag beyond the next one to be handed out, so no object has it yet.
    const tag dead = host::objects::next_tag() + 5;
    struct Case {
        const char* what;
        std::vector<tag> instances;
        // Empty means nothing is scripted. In the third row two of three instances fail the
        // library's checks, so the single code 720099 belongs to index 1 of the answer, not index
        // 0.
        std::vector<host::Value> injected;  // one per instance the host sees
        std::vector<int> codes;
        // In each row this is the first nonzero entry of codes, or 0 if there is none. In the
        // third row the refusal at index 0 wins over the host's 720099 at index 1.
        int result;
        std::vector<bool> now;  // the state of sub_pin_, sub_block_ after
    };
    // A scripted 0 still lets the suppression happen: in the second row the pin ends up
    // suppressed, while the block, given 650099, stays as it was.
    const Case cases[] = {
        {"all pass", {sub_pin_, sub_block_}, {}, {0, 0}, 0, {true, true}},
        {"host refuses the second", {sub_pin_, sub_block_}, {0, 650099}, {0, 650099}, 650099, {true, false}},
        {"checks first, host after", {NULL_TAG, sub_block_, sub_occ}, {720099}, {KX_ERR_BAD_PARAM_1, 720099, KX_ERR_BAD_PARAM_1},
         KX_ERR_BAD_PARAM_1, {false, false}},
        {"a dead tag and a body", {dead, sub_pin_}, {}, {KX_ERR_BAD_PARAM_1, 0}, KX_ERR_BAD_PARAM_1, {true, false}},
        {"none", {}, {}, {}, 0, {false, false}},
    };
    for (const Case& c : cases) {
        int none[2] = {0, 0};
        // Rows leave instances suppressed, so each one starts by bringing both back. This runs
        // before the outputs are scripted, so the script is there for the call under test. The
        // temporary vector lives until the call has returned.
        ASSERT_EQ(KX_ASSEM_unsuppress_instances(2, std::vector<tag>{sub_pin_, sub_block_}.data(), none), 0);
        host::control::give_outputs("ASSY_suppress_component", c.injected);
        std::vector<int> codes(c.instances.size(), -1);
        // The "none" row passes a count of 0 with the data of empty vectors, which may be null
        // pointers; that has to be accepted.
        EXPECT_EQ(KX_ASSEM_suppress_instances(static_cast<int>(c.instances.size()), c.instances.data(), codes.data()),
                  c.result)
            << c.what;
        // Taken away before the state is asked, so nothing left over from the script can reach the
        // queries or the next row.
        host::control::clear_scripts();
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(suppressed(sub_pin_), c.now[0]) << c.what;
        EXPECT_EQ(suppressed(sub_block_), c.now[1]) << c.what;
    }
}

// Reads the host's journal to show that a refused argument leads to no host call. Each refusal
// carries the number of the argument at fault: count, instances, codes.
TEST_F(SuppressTest, BadArgumentsAreRefusedBeforeTheHost) {
    make_assembly();
    host::control::set_journal(true);
    // Drops whatever was recorded before this point, so the emptiness check further down speaks
    // for the three refused calls alone.
    host::control::clear_journal();
    int codes[2];
    const tag two[2] = {sub_pin_, sub_block_};
    EXPECT_EQ(KX_ASSEM_suppress_instances(-1, two, codes), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_ASSEM_suppress_instances(2, nullptr, codes), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_unsuppress_instances(2, two, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_TRUE(host::control::journal().empty());
    // With a count of 0 neither array is needed. This comes after the journal was checked, so a
    // host call made here would not disturb that check.
    EXPECT_EQ(KX_ASSEM_suppress_instances(0, nullptr, nullptr), 0);
    // Not initialised: every entry 1105000, the host called with none.
    ASSERT_EQ(KX_terminate(), 0);
    // Cleared again so that neither the empty call above nor the termination counts towards the
    // single call expected next.
    host::control::clear_journal();
    codes[0] = codes[1] = -1;
    EXPECT_EQ(KX_ASSEM_suppress_instances(2, two, codes), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(codes[0], KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(codes[1], KX_ERR_NOT_INITIALIZED);
    const auto calls = host::control::calls("ASSY_suppress_component");
    // Has to be an ASSERT, because the next line reads the first record.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arg[0], 0);
}

TEST_F(SuppressTest, StateQueriesCheckTheInstance) {
    make_assembly();
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    // Starts as true, so the false read after the loop must have been written by a query.
    logical s = 1;
    struct Case {
        tag t;
        int code;
    };
    // In order: no tag, a part occurrence, a part, and a real instance. An occurrence of SUB is
    // refused although the instance behind it is accepted.
    for (const Case& c : {Case{NULL_TAG, KX_ERR_BAD_PARAM_1}, Case{sub_occ, KX_ERR_BAD_PARAM_1},
                          Case{sub_, KX_ERR_BAD_PARAM_1}, Case{top_sub_, 0}}) {
        EXPECT_EQ(KX_ASSEM_ask_suppress_state(c.t, &s), c.code) << c.t;
        // Set to 5 again for each row. The refused rows must clear it to NULL_TAG, and the good
        // instance has no expression, so it gives NULL_TAG as well.
        tag e = 5;
        EXPECT_EQ(KX_ASSEM_ask_suppression_exp(c.t, &e), c.code) << c.t;
        EXPECT_EQ(e, NULL_TAG);
        // For the good instance this expects 0 even though there is no expression to take off.
        EXPECT_EQ(KX_ASSEM_unset_suppression_exp(c.t), c.code) << c.t;
    }
    EXPECT_FALSE(s);
}

// Follows one instance through the life of its expression: attached, evaluated by an update,
// edited, and detached. Zero suppresses and one shows. Setting or editing changes no state until
// KX_MODL_update runs.
TEST_F(SuppressTest, ExpressionDrivesSuppressionAtTheUpdate) {
    make_assembly();
    tag previous = NULL_TAG;
    // Expressions are created in the work part, so SUB must be the work part here: an instance
    // takes expressions of its own part, as the refusal of q shows later.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub_, &previous), 0);
    tag p = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("p=0", &p), 0);
    ASSERT_EQ(KX_ASSEM_set_suppression_exp(sub_pin_, 0, p), 0);
    tag asked = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_suppression_exp(sub_pin_, &asked), 0);
    EXPECT_EQ(asked, p);
    EXPECT_FALSE(suppressed(sub_pin_));  // until the update
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(suppressed(sub_pin_));
    // The pin is out, leaving SUB's block and TOP's block: 2 * 100000 = 200000.
    EXPECT_NEAR(volume_of_top(), 2 * kBlock, 1e-6);
    ASSERT_EQ(KX_MODL_edit_exp("p=1"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(suppressed(sub_pin_));
    expect_mass_of_top(host::assembly::root_occurrence());
    // Option 1 makes an expression of the present state.
    ASSERT_EQ(KX_ASSEM_set_suppression_exp(sub_block_, 1, NULL_TAG), 0);
    tag own = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_suppression_exp(sub_block_, &own), 0);
    double value = 0;
    ASSERT_EQ(KX_MODL_ask_exp_tag_value(own, &value), 0);
    // The block is not suppressed at this moment, so the expression made for it has the value 1.
    EXPECT_EQ(value, 1.0);
    // Refused: an unknown option, option 1 with an expression, an
    // expression of another part.
    EXPECT_NE(KX_ASSEM_set_suppression_exp(sub_block_, 2, NULL_TAG), 0);
    EXPECT_NE(KX_ASSEM_set_suppression_exp(sub_block_, 1, p), 0);
    // Makes TOP the work part so that q belongs to TOP, while sub_block_ is an instance in SUB.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(top_, &previous), 0);
    tag q = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("q=0", &q), 0);
    EXPECT_NE(KX_ASSEM_set_suppression_exp(sub_block_, 0, q), 0);
    ASSERT_EQ(KX_ASSEM_ask_suppression_exp(sub_block_, &asked), 0);
    // After three refusals the block still has the expression made for it; a refused call must not
    // detach or replace it.
    EXPECT_EQ(asked, own);
    // Unset: the state stays, the update no longer drives it.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub_, &previous), 0);
    // The order matters. p becomes 0 while still attached, but no update runs before it is
    // detached. If the link were still there, the update below would suppress the pin.
    ASSERT_EQ(KX_MODL_edit_exp("p=0"), 0);
    ASSERT_EQ(KX_ASSEM_unset_suppression_exp(sub_pin_), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(suppressed(sub_pin_));
}

// Walk routines: the members visited, in order.
int note(tag member, void* data) {
    // The walk passes data through untouched, so it must point to a std::vector<tag>. The answer 0
    // ends an expanded walk after the first member, while a walk of direct members goes on
    // regardless.
    static_cast<std::vector<tag>*>(data)->push_back(member);
    return 0;
}
int note_all(tag member, void* data) {
    static_cast<std::vector<tag>*>(data)->push_back(member);
    // Any caller that wants a complete expanded walk needs this nonzero answer.
    return 1;
}

TEST_F(SuppressTest, ComponentSetWalksAndMembership) {
    make_assembly();
    // In TOP: INNER holds the block instance, OUTER holds the sub
    // instance and INNER.
    tag inner = NULL_TAG, outer = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_cset(top_, "inner", &inner), 0);
    ASSERT_EQ(KX_ASSEM_create_cset(top_, "OUTER", &outer), 0);
    ASSERT_EQ(KX_ASSEM_add_to_cset(inner, top_block_, 0), 0);
    ASSERT_EQ(KX_ASSEM_add_to_cset(outer, top_sub_, 0), 0);
    // Added after the sub instance; the walks below visit members in the order they were added.
    ASSERT_EQ(KX_ASSEM_add_to_cset(outer, inner, 0), 0);
    std::vector<tag> seen;
    // Direct members, whatever the routine answers.
    ASSERT_EQ(KX_ASSEM_apply_to_cset_members(outer, note, &seen), 0);
    EXPECT_EQ(seen, (std::vector<tag>{top_sub_, inner}));
    // Expanded: the nested set's members in its place; 0 ends the walk.
    seen.clear();
    ASSERT_EQ(KX_ASSEM_apply_to_cset(outer, note_all, &seen), 0);
    EXPECT_EQ(seen, (std::vector<tag>{top_sub_, top_block_}));
    seen.clear();
    ASSERT_EQ(KX_ASSEM_apply_to_cset(outer, note, &seen), 0);
    EXPECT_EQ(seen, (std::vector<tag>{top_sub_}));
    // Option 1 keeps the nested set whole in the expanded walk.
    ASSERT_EQ(KX_ASSEM_add_to_cset(outer, inner, 1), 0);
    seen.clear();
    ASSERT_EQ(KX_ASSEM_apply_to_cset(outer, note_all, &seen), 0);
    // The nested set shows up once, so adding a member again with another option changes its entry
    // and does not append a second one.
    EXPECT_EQ(seen, (std::vector<tag>{top_sub_, inner}));
    logical in = 0;
    struct Row {
        tag set, component;
        bool in;
    };
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    // Membership looks through the nested set, even with option 1 in force: the block counts as a
    // member of OUTER through INNER. An occurrence counts if its instance is a member, and the
    // nested set is itself a member.
    for (const Row& r : {Row{outer, top_block_, true}, Row{outer, sub_occ, true}, Row{inner, top_sub_, false},
                         Row{outer, inner, true}}) {
        ASSERT_EQ(KX_ASSEM_is_member_of_cset(r.set, r.component, &in), 0);
        EXPECT_EQ(static_cast<bool>(in), r.in) << r.component;
    }
    ASSERT_EQ(KX_ASSEM_remove_from_cset(outer, top_sub_), 0);
    ASSERT_EQ(KX_ASSEM_is_member_of_cset(outer, top_sub_, &in), 0);
    EXPECT_FALSE(in);
    // Removing what is no longer there is an error, not a silent success.
    EXPECT_NE(KX_ASSEM_remove_from_cset(outer, top_sub_), 0);
    // All components of a part, and the same set asked again.
    tag all = NULL_TAG, again = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_all_comp_cset(top_, &all), 0);
    ASSERT_EQ(KX_ASSEM_ask_all_comp_cset(top_, &again), 0);
    EXPECT_EQ(all, again);
    seen.clear();
    ASSERT_EQ(KX_ASSEM_apply_to_cset_members(all, note, &seen), 0);
    // The set lists TOP's two instances. The component sets made in TOP are not among them, nor
    // are the instances inside SUB.
    EXPECT_EQ(seen, (std::vector<tag>{top_sub_, top_block_}));
    // Refusals: the set cannot hold itself; options; other parts.
    EXPECT_EQ(KX_ASSEM_add_to_cset(inner, outer, 0), KX_ASSEM_ERR_CYCLE);
    // Option 1 was accepted for a nested set above, but is refused for a plain instance.
    EXPECT_NE(KX_ASSEM_add_to_cset(inner, top_sub_, 1), 0);
    // The pin's instance lives in SUB, while the set belongs to TOP.
    EXPECT_NE(KX_ASSEM_add_to_cset(inner, sub_pin_, 0), 0);
    // The set of all components cannot be filled by hand.
    EXPECT_NE(KX_ASSEM_add_to_cset(all, top_sub_, 0), 0);
}

TEST_F(SuppressTest, ComponentSetNullsAndNames) {
    make_assembly();
    tag set = 9;
    struct Case {
        const char* what;
        int got, want;
    };
    tag real = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_cset(top_, "S", &real), 0);
    logical in = 1;
    // The calls run while this table is being built, from top to bottom, and the loop afterwards
    // merely compares. The name of 31 characters is one more than the 31-byte name buffers used
    // here can hold with their terminator.
    const Case cases[] = {
        {"create NULL part", KX_ASSEM_create_cset(NULL_TAG, "S", &set), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"create NULL name", KX_ASSEM_create_cset(top_, nullptr, &set), KX_ERR_BAD_PARAM_2},
        {"create empty name", KX_ASSEM_create_cset(top_, "", &set), KX_ERR_BAD_PARAM_2},
        {"create long name", KX_ASSEM_create_cset(top_, std::string(31, 's').c_str(), &set), KX_ASSEM_ERR_NAME_TOO_LONG},
        {"add NULL set", KX_ASSEM_add_to_cset(NULL_TAG, top_sub_, 0), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"add NULL component", KX_ASSEM_add_to_cset(real, NULL_TAG, 0), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"remove NULL set", KX_ASSEM_remove_from_cset(NULL_TAG, top_sub_), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"remove NULL component", KX_ASSEM_remove_from_cset(real, NULL_TAG), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"apply NULL set", KX_ASSEM_apply_to_cset(NULL_TAG, note, nullptr), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"apply members NULL set", KX_ASSEM_apply_to_cset_members(NULL_TAG, note, nullptr), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"all NULL part", KX_ASSEM_ask_all_comp_cset(NULL_TAG, &set), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"member NULL set", KX_ASSEM_is_member_of_cset(NULL_TAG, top_sub_, &in), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"member NULL component", KX_ASSEM_is_member_of_cset(real, NULL_TAG, &in), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"a body as set", KX_ASSEM_add_to_cset(top_sub_, top_block_, 0), 670006},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // It started as 9, and the last call in the table that was given it had a NULL part; a refusal
    // still clears the output.
    EXPECT_EQ(set, NULL_TAG);
    // Began as 1 and was passed to membership queries that were all refused, so the refusal itself
    // must write false.
    EXPECT_FALSE(in);
    char name[31];
    ASSERT_EQ(KX_OBJ_ask_name(real, name), 0);
    EXPECT_STREQ(name, "S");
}

// Pins down the order of the checks by making calls with several faults at once. For creation the
// part comes first, then the name, then the output pointer; callers see these codes, so moving a
// check changes behaviour.
TEST_F(SuppressTest, RefusalsComeInTheirOrderBeforeAMissingOutput) {
    make_assembly();
    tag real = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_cset(top_, "S", &real), 0);
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    // Counted after S exists, so equality later means that none of the refused calls added an
    // object to TOP.
    const std::size_t objects = host::objects::objects_of_part(top_).size();
    host::control::clear_journal();
    // Each call is bad twice over: the code of the check that comes first
    // wins, and nothing is made.
    struct Case {
        const char* what;
        int got, want;
    };
    // As the rows go down within a group, faults are taken away one at a time, until the missing
    // output pointer is the one left and its own code appears.
    const Case cases[] = {
        {"create: NULL part, empty name, no output", KX_ASSEM_create_cset(NULL_TAG, "", nullptr),
         KX_ASSEM_ERR_NULL_WORK_OCC},
        {"create: empty name, no output", KX_ASSEM_create_cset(top_, "", nullptr), KX_ERR_BAD_PARAM_2},
        {"create: no output", KX_ASSEM_create_cset(top_, "T", nullptr), KX_ERR_BAD_PARAM_3},
        {"all: NULL part, no output", KX_ASSEM_ask_all_comp_cset(NULL_TAG, nullptr), KX_ASSEM_ERR_NULL_WORK_OCC},
        {"member: NULL set and component, no output", KX_ASSEM_is_member_of_cset(NULL_TAG, NULL_TAG, nullptr),
         KX_ASSEM_ERR_NULL_WORK_OCC},
        {"member: NULL component, no output", KX_ASSEM_is_member_of_cset(real, NULL_TAG, nullptr),
         KX_ASSEM_ERR_NULL_WORK_OCC},
        {"member: no output", KX_ASSEM_is_member_of_cset(real, top_sub_, nullptr), KX_ERR_BAD_PARAM_3},
        {"state: NULL_TAG, no output", KX_ASSEM_ask_suppress_state(NULL_TAG, nullptr), KX_ERR_BAD_PARAM_1},
        {"state: a part occurrence, no output", KX_ASSEM_ask_suppress_state(sub_occ, nullptr), KX_ERR_BAD_PARAM_1},
        {"state: no output", KX_ASSEM_ask_suppress_state(top_sub_, nullptr), KX_ERR_BAD_PARAM_2},
        {"expression: a part, no output", KX_ASSEM_ask_suppression_exp(sub_, nullptr), KX_ERR_BAD_PARAM_1},
        {"expression: no output", KX_ASSEM_ask_suppression_exp(top_sub_, nullptr), KX_ERR_BAD_PARAM_2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(host::objects::objects_of_part(top_).size(), objects);
    EXPECT_EQ(host::control::call_count("CSET_create_component_set"), 0);
    EXPECT_EQ(host::control::call_count("CSET_establish_all_comps_set"), 0);
    // Outside a session the session's code comes first of all; the output
    // of a component-set creation is cleared only once the session is
    // there.
    ASSERT_EQ(KX_terminate(), 0);
    // A value no refusal would write: staying at 9 shows that the output was left alone, unlike
    // the clearing to NULL_TAG seen while a session is running.
    tag set = 9;
    EXPECT_EQ(KX_ASSEM_create_cset(NULL_TAG, "", &set), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(set, 9u);
    EXPECT_EQ(KX_ASSEM_ask_all_comp_cset(NULL_TAG, &set), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(set, 9u);
    EXPECT_EQ(KX_ASSEM_ask_suppress_state(NULL_TAG, nullptr), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_ASSEM_ask_suppression_exp(NULL_TAG, nullptr), KX_ERR_NOT_INITIALIZED);
    // The membership query makes no session check: its own refusals stand.
    EXPECT_EQ(KX_ASSEM_is_member_of_cset(NULL_TAG, top_sub_, nullptr), KX_ASSEM_ERR_NULL_WORK_OCC);
}

// Chooses a reference set for several components in one call, through the set of all components.
// The two parts need a reference set of the same name for this.
TEST_F(SuppressTest, ReferenceSetByComponentSet) {
    make_leaves();
    // BLOCK and PIN each get a set SIDE; TOP holds both.
    tag previous = NULL_TAG, side = NULL_TAG;
    const double o[3] = {1, 2, 3}, id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (tag part : {block_, pin_}) {
        // KX_ASSEM_create_ref_set takes no part argument and works on the work part, so the loop
        // must switch parts before each creation.
        ASSERT_EQ(KX_ASSEM_set_work_part_quietly(part, &previous), 0);
        // No members are passed, so the set is empty; the zero volume expected at the end rests on
        // this.
        ASSERT_EQ(KX_ASSEM_create_ref_set("side", o, id, nullptr, 0, &side), 0);
        ASSERT_EQ(KX_PART_save(), 0);
    }
    top_ = new_part("top.prt");
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    load_status st{};
    const double at[3] = {0, 0, 0};
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("block.prt").c_str(), "", "", at, kIdentity, 0, &top_block_, &st), 0);
    // Here top_sub_ holds the instance of PIN, not of SUB as in the tests that call make_assembly.
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("pin.prt").c_str(), "", "", at, kIdentity, 0, &top_sub_, &st), 0);
    tag all = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_all_comp_cset(top_, &all), 0);
    // Created as "side", asked for as "Side" and read back as "SIDE": names are matched without
    // regard to case and reported in upper case.
    ASSERT_EQ(KX_ASSEM_set_ref_set_by_cset(all, "Side"), 0);
    for (tag inst : {top_block_, top_sub_}) {
        char file[300], set[31], name[31];
        double org[3], csys[9], t[16];
        ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, org, csys, t), 0);
        EXPECT_STREQ(set, "SIDE");
    }
    // SIDE holds nothing: the assembly weighs nothing.
    EXPECT_EQ(volume_of_top(), 0.0);
    EXPECT_EQ(KX_ASSEM_set_ref_set_by_cset(all, "MISSING"), KX_ASSEM_ERR_NO_REF_SET);
}

// Takes the intent modes in turn: 0 gives the instance's present file, 1 the newest file of the
// same part, 2 a file given by name. Evaluating an intent does not store it;
// KX_ASSEM_set_instance_intent does that.
TEST_F(SuppressTest, IntentIsSetAskedEvaluatedAndFreed) {
    make_assembly();
    KX_ASSEM_instance_intent_t intent{};
    ASSERT_EQ(KX_ASSEM_ask_instance_intent(top_block_, &intent), 0);
    EXPECT_EQ(intent.mode, 0);
    EXPECT_EQ(intent.file, nullptr);
    KX_ASSEM_instance_status_t status{};
    ASSERT_EQ(KX_ASSEM_eval_instance_intent(top_block_, &intent, &status), 0);
    EXPECT_EQ(std::string(status.file), path("block.prt"));
    EXPECT_EQ(status.loads, 1);
    EXPECT_EQ(status.code, 0);
    // The file name in a status belongs to the caller, who must free it before the record is used
    // for another evaluation.
    KX_free(status.file);
    // A copy of BLOCK's file, newer: the newest file of the same part.
    std::filesystem::copy_file(path("block.prt"), path("block_b.prt"));
    // Puts the copy 30 seconds ahead explicitly. The times left by the copying could be equal or
    // too close to tell apart, and then which file is newest would be open.
    std::filesystem::last_write_time(path("block_b.prt"),
                                     std::filesystem::last_write_time(path("block.prt")) + std::chrono::seconds(30));
    KX_ASSEM_instance_intent_t latest{1, nullptr};
    ASSERT_EQ(KX_ASSEM_eval_instance_intent(top_block_, &latest, &status), 0);
    EXPECT_EQ(std::string(status.file), path("block_b.prt"));
    EXPECT_EQ(status.loads, 1);
    KX_free(status.file);
    // A named file of another part.
    const std::string pin_file = path("pin.prt");
    // The field is a plain char pointer, hence the cast. The text stays owned by pin_file, so this
    // record must not be given to KX_ASSEM_free_instance_intent.
    KX_ASSEM_instance_intent_t named{2, const_cast<char*>(pin_file.c_str())};
    // The evaluation itself succeeds with 0 although the file cannot serve; what is wrong with the
    // file is told in status.code and status.loads.
    ASSERT_EQ(KX_ASSEM_eval_instance_intent(top_block_, &named, &status), 0);
    EXPECT_EQ(std::string(status.file), pin_file);
    EXPECT_EQ(status.loads, 0);
    EXPECT_EQ(status.code, KX_ASSEM_ERR_OTHER_PART);
    KX_free(status.file);
    const std::string gone = path("gone.prt");
    KX_ASSEM_instance_intent_t missing{2, const_cast<char*>(gone.c_str())};
    ASSERT_EQ(KX_ASSEM_eval_instance_intent(top_block_, &missing, &status), 0);
    // Nothing to free in this case: a file that is not there leaves the name null.
    EXPECT_EQ(status.file, nullptr);
    EXPECT_EQ(status.code, 641001);
    // Set, asked back, freed.
    ASSERT_EQ(KX_ASSEM_set_instance_intent(top_block_, &named), 0);
    ASSERT_EQ(KX_ASSEM_ask_instance_intent(top_block_, &intent), 0);
    EXPECT_EQ(intent.mode, 2);
    EXPECT_EQ(std::string(intent.file), pin_file);
    // The intent asked back carries its own string, which is released here and its pointer set to
    // null, so no stale pointer stays in the record.
    ASSERT_EQ(KX_ASSEM_free_instance_intent(&intent), 0);
    EXPECT_EQ(intent.file, nullptr);
    EXPECT_EQ(KX_ASSEM_free_instance_intent(nullptr), 0);
    // Refused: an unknown mode, a file with another mode, no file.
    KX_ASSEM_instance_intent_t bad[3] = {{3, nullptr}, {0, const_cast<char*>(pin_file.c_str())}, {2, nullptr}};
    for (const auto& b : bad) EXPECT_NE(KX_ASSEM_set_instance_intent(top_block_, &b), 0);
    // Records are made ready before the session check.
    ASSERT_EQ(KX_terminate(), 0);
    // Filled with values that differ from the cleared ones, so that the zeros below must come from
    // the refused calls.
    intent = {5, nullptr};
    status = {nullptr, 4, 4};
    EXPECT_EQ(KX_ASSEM_ask_instance_intent(top_block_, &intent), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(intent.mode, 0);
    EXPECT_EQ(KX_ASSEM_eval_instance_intent(top_block_, &named, &status), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(status.loads, 0);
    EXPECT_EQ(status.code, 0);
}

TEST_F(SuppressTest, EverythingSavedAndReopened) {
    make_assembly();
    // SUB: a set of the block instance, default names, an intent, a
    // suppressed pin driven by an expression, and a component set.
    tag previous = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub_, &previous), 0);
    // The rows are a true rotation that is not symmetric, so a matrix saved or read back
    // transposed would be noticed. The origin has three different values for the same reason.
    const double o[3] = {4, -2, 7}, rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    tag set = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("KEEP", o, rows, &sub_block_, 1, &set), 0);
    const char* defaults[2] = {"KEEP", "Entire"};
    ASSERT_EQ(KX_ASSEM_set_default_ref_sets(2, defaults), 0);
    const std::string block_file = path("block.prt");
    KX_ASSEM_instance_intent_t intent{2, const_cast<char*>(block_file.c_str())};
    ASSERT_EQ(KX_ASSEM_set_instance_intent(sub_block_, &intent), 0);
    tag p = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("p=0", &p), 0);
    ASSERT_EQ(KX_ASSEM_set_suppression_exp(sub_pin_, 0, p), 0);
    // Needed before saving: it is this update that turns p=0 into a suppressed pin.
    ASSERT_EQ(KX_MODL_update(), 0);
    tag cset = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_cset(sub_, "PAIR", &cset), 0);
    // Pin first, then block; the walk at the end expects this order to survive the file.
    ASSERT_EQ(KX_ASSEM_add_to_cset(cset, sub_pin_, 0), 0);
    ASSERT_EQ(KX_ASSEM_add_to_cset(cset, sub_block_, 0), 0);
    int saved = 0;
    tag* parts = nullptr;
    int* part_codes = nullptr;
    ASSERT_EQ(KX_PART_save_all(&saved, &parts, &part_codes), 0);
    // Both arrays returned by the save are the caller's to free.
    KX_free(parts);
    KX_free(part_codes);
    // Tags from before this point must not be used again, including the members set by
    // make_assembly. From here on parts are found by file and instances by name.
    restart();
    const tag top = open(path("top.prt"));
    ASSERT_NE(top, NULL_TAG);
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    // SUB is not opened by itself; it is found already loaded after its assembly was opened.
    const tag sub = PART_ask_part_of_filename(path("sub.prt").c_str());
    ASSERT_NE(sub, NULL_TAG);
    // The expression edit and the query for default reference sets below name no part and act on
    // the work part.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub, &previous), 0);
    const tag pin = KX_ASSEM_ask_instance_of_name(sub, "pin");
    const tag block = KX_ASSEM_ask_instance_of_name(sub, "block");
    ASSERT_NE(pin, NULL_TAG);
    ASSERT_NE(block, NULL_TAG);
    logical s = 0;
    ASSERT_EQ(KX_ASSEM_ask_suppress_state(pin, &s), 0);
    // Asked before any update in the new session, so the suppressed state itself was saved, not
    // worked out again from the expression.
    EXPECT_TRUE(s);
    EXPECT_NEAR(volume_of_top(), 2 * kBlock, 1e-6);
    tag exp = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_suppression_exp(pin, &exp), 0);
    ASSERT_NE(exp, NULL_TAG);
    ASSERT_EQ(KX_MODL_edit_exp("p=1"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // With p=1 the update shows the pin again, so the link between instance and expression
    // survived as well.
    ASSERT_EQ(KX_ASSEM_ask_suppress_state(pin, &s), 0);
    EXPECT_FALSE(s);
    // The set and its member.
    EXPECT_NE(KX_ASSEM_get_ref_set_inst(block, 1), NULL_TAG);
    const tag kept = KX_ASSEM_get_ref_set_inst(block, 1);
    char name[31];
    double o2[3], r2[9];
    int n = 0;
    tag* m = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_ref_set_data(kept, name, o2, r2, &n, &m), 0);
    EXPECT_STREQ(name, "KEEP");
    // Stops the test if the count is wrong, since the member array is read right after.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(m[0], block);
    KX_free(m);
    // Exact comparison is fine: the numbers are small integers, which doubles hold without
    // rounding.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(o2[k], o[k]);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r2[k], rows[k]);
    char** names = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_default_ref_sets(&n, &names), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(names[0], "KEEP");
    EXPECT_STREQ(names[1], "Entire");
    KX_free_string_array(n, names);
    KX_ASSEM_instance_intent_t back{};
    ASSERT_EQ(KX_ASSEM_ask_instance_intent(block, &back), 0);
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(std::string(back.file), block_file);
    KX_ASSEM_free_instance_intent(&back);
    // The component set by its name.
    tag found = NULL_TAG;
    // Picks by kind and keeps the last match; PAIR is the one component set this test made in SUB.
    for (tag t : host::objects::objects_of_part(sub))
        if (CSET_is_component_set(t)) found = t;
    ASSERT_NE(found, NULL_TAG);
    std::vector<tag> seen;
    ASSERT_EQ(KX_ASSEM_apply_to_cset_members(found, note, &seen), 0);
    // The members are the same two instances under their new tags, in the order they were added.
    EXPECT_EQ(seen, (std::vector<tag>{pin, block}));
}

// The two instances belong to different parts, the pin to SUB and the block to TOP, so going back
// to one mark has to restore both parts.
TEST_F(SuppressTest, OneUndoTakesABulkSuppressionBack) {
    make_assembly();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag two[2] = {sub_pin_, top_block_};
    int codes[2];
    ASSERT_EQ(KX_ASSEM_suppress_instances(2, two, codes), 0);
    // With the pin and TOP's own block suppressed, SUB's block remains: 100000.
    EXPECT_NEAR(volume_of_top(), kBlock, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(suppressed(sub_pin_));
    EXPECT_FALSE(suppressed(top_block_));
    // Checks the mass as well as the flags, so the undo must also bring the components back into
    // the assembly's occurrences.
    expect_mass_of_top(host::assembly::root_occurrence());
}

}  // namespace

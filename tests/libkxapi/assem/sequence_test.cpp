// Assembly sequences of the BLOCK/PIN/SUB/TOP assembly: steps, numbers and
// totals, marks, playback in the sequence view, the active sequence,
// class tests and codes, files and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/apps/assembly/explosion.h"
#include "host/apps/assembly/sequence.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// Fixture for tests of one assembly sequence. SetUp() builds the assembly, looks up four of its
// part occurrences and makes the sequence "ASSEMBLE" in TOP; the tests then add steps through
// step() and read the results back through steps(), number(), time(), cost(), current() and
// visible(). These helpers work on seq_, so a test that reopens the files must set seq_ and call
// find() again before using them. The readers use EXPECT, so a failing call is reported and the
// test body goes on.
class SequenceTest : public AssemTest {
protected:
    // The order matters: find() needs the tree from make_assembly(), and the sequence needs top_.
    // No step is made here, so a test starts with an empty step list.
    void SetUp() override {
        AssemTest::SetUp();
        make_assembly();
        find();
        ASSERT_EQ(KX_ASSEM_create_sequence("ASSEMBLE", top_, &seq_), 0);
        ASSERT_NE(seq_, NULL_TAG);
    }
    // Walks down from the root by part name. BLOCK occurs twice, once below SUB and once directly
    // below the root, so the parent passed to child_named() is what tells sub_block_occ_ from
    // block_occ_. The tags are stored in members so that SavedAndReopenedAsLeft can fetch them
    // afresh.
    void find() {
        const tag root = host::assembly::root_occurrence();
        sub_occ_ = child_named(root, "sub.prt");
        pin_occ_ = child_named(sub_occ_, "pin.prt");
        sub_block_occ_ = child_named(sub_occ_, "block.prt");
        block_occ_ = child_named(root, "block.prt");
        ASSERT_NE(pin_occ_, NULL_TAG);
        ASSERT_NE(sub_block_occ_, NULL_TAG);
        ASSERT_NE(block_occ_, NULL_TAG);
    }
    // With after left as NULL_TAG the step goes to the end of the sequence; otherwise it goes
    // right behind after. The numbers 1 to 5 are passed in but do not show in the totals:
    // StepValuesMustBeFinite reads a cost of 0.0 from a step made here.
    tag step(tag occ, int type = 0, tag after = NULL_TAG) {
        tag s = NULL_TAG;
        EXPECT_EQ(KX_ASSEM_create_step(seq_, occ, type, 1, 2, 3, 4, 5, after, &s), 0);
        return s;
    }
    // Copies the array into a vector before releasing it with KX_free, so callers can compare
    // whole step orders and own nothing. An empty sequence gives an empty vector.
    std::vector<tag> steps() {
        int n = -1;
        tag* all = nullptr;
        EXPECT_EQ(KX_ASSEM_ask_steps(seq_, &n, &all), 0);
        std::vector<tag> out(all, all + n);
        KX_free(all);
        return out;
    }
    // The number is the step's place, counted from 1, times the increment of the sequence. It
    // therefore changes when steps in front are moved or deleted, and should be read afresh after
    // such a call.
    int number(tag s) {
        int n = -1;
        EXPECT_EQ(KX_ASSEM_ask_step_number(s, &n), 0);
        return n;
    }
    // Starts at -1, as cost() does, so that an output left unwritten cannot pass for a total of 0.
    double time() {
        double t = -1;
        EXPECT_EQ(KX_ASSEM_ask_time_of_sequence(seq_, &t), 0);
        return t;
    }
    double cost() {
        double c = -1;
        EXPECT_EQ(KX_ASSEM_ask_cost_of_sequence(seq_, &c), 0);
        return c;
    }
    // The part occurrences the sequence view shows (those not hidden).
    std::set<tag> visible() {
        // Asks the sequence for its own view and tests the four known occurrences there. The root
        // is not among them. A set is returned because the tests care which occurrences show, not
        // in what order.
        const tag view = SEQ_sequence_ask_view(seq_);
        std::set<tag> out;
        for (tag occ : {sub_occ_, pin_occ_, sub_block_occ_, block_occ_})
            if (!ES_VDE_is_component_erased(view, occ)) out.insert(occ);
        return out;
    }
    tag current() {
        // Starts at 1 because NULL_TAG is a real answer here: it means that the cursor stands
        // before the first step. An output left untouched would then differ from it.
        tag s = 1;
        EXPECT_EQ(KX_ASSEM_ask_current_step(seq_, &s), 0);
        return s;
    }
    tag seq_ = NULL_TAG, sub_occ_ = NULL_TAG, pin_occ_ = NULL_TAG, sub_block_occ_ = NULL_TAG, block_occ_ = NULL_TAG;
};

// Follows one sequence through edits, with each check building on the state left by the one
// before. The order goes from a, b, c, d to d, a, b, c, then loses b, and at last gains e behind
// d.
TEST_F(SequenceTest, TotalsAndNumbersFollowTheSteps) {
    ASSERT_EQ(KX_ASSEM_set_step_increment(seq_, 10), 0);  // as it is: no update
    // Four steps at increment 10 get the numbers 10, 20, 30 and 40. Just b has type 1, so the type
    // read back below cannot be the default of step().
    const tag a = step(pin_occ_), b = step(sub_block_occ_, 1), c = step(sub_occ_), d = step(block_occ_);
    // Cleared after the steps are made, so the count of 4 below belongs to the four setters alone,
    // one update for each.
    host::control::clear_journal();
    ASSERT_EQ(KX_ASSEM_set_time_of_step(a, 4.0), 0);
    ASSERT_EQ(KX_ASSEM_set_time_of_step(b, 10.5), 0);
    ASSERT_EQ(KX_ASSEM_set_cost_of_step(a, 1.2), 0);
    ASSERT_EQ(KX_ASSEM_set_cost_of_step(b, 2.0), 0);
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 4);
    // 4.0 + 10.5 is 14.5 and 1.2 + 2.0 is 3.2; c and d add nothing. The comparison allows for
    // rounding because 1.2 and 3.2 have no exact binary form.
    EXPECT_DOUBLE_EQ(time(), 14.5);
    EXPECT_DOUBLE_EQ(cost(), 3.2);
    EXPECT_EQ(number(a), 10);
    EXPECT_EQ(number(b), 20);
    EXPECT_EQ(number(d), 40);
    int type = -1;
    ASSERT_EQ(KX_ASSEM_ask_step_type(b, &type), 0);
    EXPECT_EQ(type, 1);
    double v = 0;
    ASSERT_EQ(KX_ASSEM_ask_time_of_step(b, &v), 0);
    EXPECT_EQ(v, 10.5);

    // Moving the last step to the front numbers them again.
    host::control::clear_journal();
    // The first step given is put in front of the second. d goes from fourth to first, 4 x 10 to 1
    // x 10, and c from third to fourth, 30 to 40. The renumbering of the whole sequence costs a
    // single update.
    ASSERT_EQ(KX_ASSEM_move_step(d, a), 0);
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 1);
    EXPECT_EQ(steps(), (std::vector<tag>{d, a, b, c}));
    EXPECT_EQ(number(d), 10);
    EXPECT_EQ(number(c), 40);
    // A new increment renumbers; the same one changes nothing.
    ASSERT_EQ(KX_ASSEM_set_step_increment(seq_, 7), 0);
    // b is third after the move, so its number is 3 x 7 = 21.
    EXPECT_EQ(number(b), 21);
    host::control::clear_journal();
    // Setting the increment it already has must not run an update, which the cleared journal
    // shows.
    ASSERT_EQ(KX_ASSEM_set_step_increment(seq_, 7), 0);
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 0);
    // Deleting a step takes its time and cost out of the totals.
    ASSERT_EQ(KX_ASSEM_delete_step(b), 0);
    // 14.5 less the 10.5 of b leaves 4.0, and 3.2 less its 2.0 leaves 1.2.
    EXPECT_DOUBLE_EQ(time(), 4.0);
    EXPECT_DOUBLE_EQ(cost(), 1.2);
    // c moves up from fourth to third place, so its number falls from 28 to 21.
    EXPECT_EQ(number(c), 21);
    EXPECT_EQ(steps(), (std::vector<tag>{d, a, c}));
    // A step made after another goes right behind it.
    const tag e = step(sub_block_occ_, 0, d);
    EXPECT_EQ(steps(), (std::vector<tag>{d, e, a, c}));
}

// A valid time is set first, so that the totals at the end show whether a refused value was stored
// all the same.
TEST_F(SequenceTest, StepValuesMustBeFinite) {
    const tag a = step(pin_occ_);
    ASSERT_EQ(KX_ASSEM_set_time_of_step(a, 2.5), 0);
    // Time gets NaN and plus infinity. Cost gets the negated values, so minus infinity is tried as
    // well; a negated NaN is still NaN.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(KX_ASSEM_set_time_of_step(a, bad), HOST_ERR_BAD_ARGUMENT);
        EXPECT_EQ(KX_ASSEM_set_cost_of_step(a, -bad), HOST_ERR_BAD_ARGUMENT);
    }
    // Exact comparison works here: 2.5 has an exact binary form and there is just one step to add
    // up.
    EXPECT_EQ(time(), 2.5);
    EXPECT_EQ(cost(), 0.0);
}

// An occurrence leaves the unprocessed list in one of three ways: a step holds it, it is marked
// ignored, or it is marked preassembled. The test applies them in turn and then takes the two
// marks off again.
TEST_F(SequenceTest, UnprocessedAreTheOccurrencesNoStepHoldsAndNoMarkCovers) {
    auto unprocessed = [&] {
        // Gathers the answer into a set, so the checks do not depend on the order in which
        // occurrences are listed. The array is the caller's to free.
        int n = -1;
        tag* occs = nullptr;
        EXPECT_EQ(KX_ASSEM_ask_unprocessed_partoccs(seq_, &n, &occs), 0);
        std::set<tag> out(occs, occs + n);
        KX_free(occs);
        return out;
    };
    EXPECT_EQ(unprocessed(), (std::set<tag>{sub_occ_, pin_occ_, sub_block_occ_, block_occ_}));
    step(pin_occ_);
    ASSERT_EQ(KX_ASSEM_ignore_part_occ(seq_, block_occ_), 0);
    // PIN is gone because of its step and the top BLOCK because of its mark. A step on PIN does
    // not take its parent SUB off the list.
    EXPECT_EQ(unprocessed(), (std::set<tag>{sub_occ_, sub_block_occ_}));
    // A mark covers what lies below the occurrence.
    ASSERT_EQ(KX_ASSEM_preassemble_partocc(seq_, sub_occ_), 0);
    // Marking SUB also takes out the BLOCK below it, which has neither a step nor a mark of its
    // own, so nothing is left.
    EXPECT_EQ(unprocessed(), std::set<tag>{});
    logical marked = 0;
    ASSERT_EQ(KX_ASSEM_is_preassembled(seq_, sub_occ_, &marked), 0);
    EXPECT_TRUE(marked);
    // PIN lies below the marked SUB and still answers false: the query tells of the occurrence's
    // own mark, not of one inherited from above.
    ASSERT_EQ(KX_ASSEM_is_preassembled(seq_, pin_occ_, &marked), 0);
    EXPECT_FALSE(marked);
    ASSERT_EQ(KX_ASSEM_is_ignored(seq_, block_occ_, &marked), 0);
    EXPECT_TRUE(marked);
    ASSERT_EQ(KX_ASSEM_remove_preassembled(seq_, sub_occ_), 0);
    ASSERT_EQ(KX_ASSEM_remove_ignored(seq_, block_occ_), 0);
    // With both marks off, three occurrences come back. PIN stays out because its step is still
    // there.
    EXPECT_EQ(unprocessed(), (std::set<tag>{sub_occ_, sub_block_occ_, block_occ_}));
}

// The cursor names the last step shown, or NULL_TAG before the first. The view shows the
// preassembled occurrences plus those of the steps up to the cursor.
TEST_F(SequenceTest, PlaybackShowsTheStepsUpToTheCursorAndThePreassembled) {
    ASSERT_EQ(KX_ASSEM_preassemble_partocc(seq_, block_occ_), 0);
    // Making steps does not move the cursor, so after these two it still stands before the first
    // and the view holds just the preassembled BLOCK.
    const tag a = step(pin_occ_), b = step(sub_block_occ_);
    EXPECT_EQ(current(), NULL_TAG);
    EXPECT_EQ(visible(), std::set<tag>{block_occ_});
    // Cleared after the setup, so the count of 0 below speaks for the playback moves alone: they
    // change what is shown without running an update.
    host::control::clear_journal();
    struct Move {
        int mode;
        tag current;
        std::set<tag> shown;
    };
    // Mode 0 goes one step forward, 1 one step back, 2 to the end and 3 to the start. The rows are
    // a chain, each starting where the one before left the cursor, so they cannot be reordered
    // freely. Moving past either end succeeds and changes nothing.
    const Move moves[] = {
        {0, a, {block_occ_, pin_occ_}},
        {0, b, {block_occ_, pin_occ_, sub_block_occ_}},
        {0, b, {block_occ_, pin_occ_, sub_block_occ_}},  // at the end already
        {1, a, {block_occ_, pin_occ_}},
        {1, NULL_TAG, {block_occ_}},
        {1, NULL_TAG, {block_occ_}},  // at the start already
        {2, b, {block_occ_, pin_occ_, sub_block_occ_}},
        {3, NULL_TAG, {block_occ_}},
    };
    for (const Move& m : moves) {
        ASSERT_EQ(KX_ASSEM_playback_sequence(seq_, m.mode), 0) << m.mode;
        EXPECT_EQ(current(), m.current) << m.mode;
        EXPECT_EQ(visible(), m.shown) << m.mode;
    }
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 0);
    // 4 and -1 lie just outside the valid modes 0 to 3. They are refused with the code of the
    // second parameter.
    EXPECT_EQ(KX_ASSEM_playback_sequence(seq_, 4), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_playback_sequence(seq_, -1), KX_ERR_BAD_PARAM_2);
    // A step made current shows its place; SUB itself appears with its subtree.
    ASSERT_EQ(KX_ASSEM_make_current_step(b), 0);
    EXPECT_EQ(current(), b);
    // Added behind b while b is current, so it is not reached until the playback to the end that
    // follows.
    step(sub_occ_);
    ASSERT_EQ(KX_ASSEM_playback_sequence(seq_, 2), 0);
    EXPECT_EQ(visible(), (std::set<tag>{block_occ_, sub_occ_, pin_occ_, sub_block_occ_}));
    // Deleting the current last step steps the cursor back.
    ASSERT_EQ(KX_ASSEM_delete_step(steps().back()), 0);
    // The playback above had left the cursor on the SUB step. Once that is deleted, the cursor
    // goes to the step before it, b, rather than to the start.
    EXPECT_EQ(current(), b);
}

// A sequence's view cannot also show an explosion. The explosion itself is valid, and the second
// half uses it to ask for a step's occurrence.
TEST_F(SequenceTest, SequenceViewRefusesAnExplosion) {
    const tag view = SEQ_sequence_ask_view(seq_);
    ASSERT_NE(view, NULL_TAG);
    tag e = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_explosion(top_, "E1", &e), 0);
    EXPECT_EQ(KX_ASSEM_set_view_explosion(view, e), KX_SEQ_ERR_SEQUENCE_VIEW);
    // Starts at 1, so reading NULL_TAG shows that the call wrote it and that the refused explosion
    // was not attached to the view.
    tag shown = 1;
    ASSERT_EQ(KX_ASSEM_ask_view_explosion(view, &shown), 0);
    EXPECT_EQ(shown, NULL_TAG);
    // The step's occurrence in the explosion is the exploded one.
    const tag a = step(pin_occ_);
    tag occ = NULL_TAG, exploded = NULL_TAG;
    // The last argument picks the explosion. NULL_TAG gives the plain occurrence the step was made
    // with; passing e gives its counterpart in that explosion, checked below against
    // KX_ASSEM_ask_exploded_object.
    ASSERT_EQ(KX_ASSEM_ask_part_occurrence_of_step(a, &occ, NULL_TAG), 0);
    EXPECT_EQ(occ, pin_occ_);
    ASSERT_EQ(KX_ASSEM_ask_part_occurrence_of_step(a, &occ, e), 0);
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e, pin_occ_, &exploded), 0);
    EXPECT_EQ(occ, exploded);
}

// Every function with a step where a sequence goes, a sequence where a
// step goes, and a dead tag.
TEST_F(SequenceTest, ClassTestsAndCodes) {
    // A live step serves as the wrong tag for the sequence functions, and seq_ serves as the wrong
    // tag for the step functions.
    const tag s = step(pin_occ_);
    tag dead = NULL_TAG;
    // Created and then deleted, so dead is a tag that once named a sequence. It must give the same
    // code as a live tag of the wrong class.
    ASSERT_EQ(KX_ASSEM_create_sequence("GONE", top_, &dead), 0);
    ASSERT_EQ(KX_ASSEM_delete_sequence(dead), 0);
    int n = 0;
    tag* arr = nullptr;
    tag t = NULL_TAG;
    double d = 0;
    logical l = 0;
    char* text = nullptr;
    using Call = int (*)(tag, tag, int&, tag*&, tag&, double&, logical&, char*&);
    // The lambdas in the table capture nothing, which lets them convert to the plain function
    // pointer Call. That is why the outputs are passed in by reference, and why a lambda takes
    // them even where it uses none.
    struct Row {
        const char* name;
        Call call;
        bool on_sequence;
    };
    // on_sequence tells which class the first argument must have, and so which code to expect. A
    // new function needs one row here. The second tag is a valid occurrence in the loop below, so
    // that the first argument alone is at fault.
    const Row rows[] = {
        {"unprocessed", [](tag x, tag, int& n, tag*& a, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_unprocessed_partoccs(x, &n, &a); }, true},
        {"time of sequence", [](tag x, tag, int&, tag*&, tag&, double& d, logical&, char*&) { return KX_ASSEM_ask_time_of_sequence(x, &d); }, true},
        {"cost of sequence", [](tag x, tag, int&, tag*&, tag&, double& d, logical&, char*&) { return KX_ASSEM_ask_cost_of_sequence(x, &d); }, true},
        {"steps", [](tag x, tag, int& n, tag*& a, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_steps(x, &n, &a); }, true},
        {"delete sequence", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_delete_sequence(x); }, true},
        {"name", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*& c) { return KX_ASSEM_ask_sequence_name(x, &c); }, true},
        {"set name", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_set_sequence_name(x, "N"); }, true},
        {"description", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*& c) { return KX_ASSEM_ask_sequence_description(x, &c); }, true},
        {"set description", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_set_sequence_description(x, "D"); }, true},
        {"set increment", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_set_step_increment(x, 5); }, true},
        {"increment", [](tag x, tag, int& n, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_step_increment(x, &n); }, true},
        {"preassemble", [](tag x, tag o, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_preassemble_partocc(x, o); }, true},
        {"remove preassembled", [](tag x, tag o, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_remove_preassembled(x, o); }, true},
        {"is preassembled", [](tag x, tag o, int&, tag*&, tag&, double&, logical& l, char*&) { return KX_ASSEM_is_preassembled(x, o, &l); }, true},
        {"ignore", [](tag x, tag o, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_ignore_part_occ(x, o); }, true},
        {"remove ignored", [](tag x, tag o, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_remove_ignored(x, o); }, true},
        {"is ignored", [](tag x, tag o, int&, tag*&, tag&, double&, logical& l, char*&) { return KX_ASSEM_is_ignored(x, o, &l); }, true},
        {"steps of occurrence", [](tag x, tag o, int& n, tag*& a, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_steps_of_part_occ(x, o, &n, &a); }, true},
        {"playback", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_playback_sequence(x, 0); }, true},
        {"activate", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_activate_sequence(x); }, true},
        {"current step", [](tag x, tag, int&, tag*&, tag& t, double&, logical&, char*&) { return KX_ASSEM_ask_current_step(x, &t); }, true},
        {"create step", [](tag x, tag o, int&, tag*&, tag& t, double&, logical&, char*&) { return KX_ASSEM_create_step(x, o, 0, 0, 0, 0, 0, 0, NULL_TAG, &t); }, true},
        {"step type", [](tag x, tag, int& n, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_step_type(x, &n); }, false},
        {"set time", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_set_time_of_step(x, 1.5); }, false},
        {"time", [](tag x, tag, int&, tag*&, tag&, double& d, logical&, char*&) { return KX_ASSEM_ask_time_of_step(x, &d); }, false},
        {"set cost", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_set_cost_of_step(x, 1.5); }, false},
        {"cost", [](tag x, tag, int&, tag*&, tag&, double& d, logical&, char*&) { return KX_ASSEM_ask_cost_of_step(x, &d); }, false},
        {"move", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_move_step(x, x); }, false},
        {"number", [](tag x, tag, int& n, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_ask_step_number(x, &n); }, false},
        {"delete step", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_delete_step(x); }, false},
        {"occurrence of step", [](tag x, tag, int&, tag*&, tag& t, double&, logical&, char*&) { return KX_ASSEM_ask_part_occurrence_of_step(x, &t, NULL_TAG); }, false},
        {"make current", [](tag x, tag, int&, tag*&, tag&, double&, logical&, char*&) { return KX_ASSEM_make_current_step(x); }, false},
    };
    for (const Row& r : rows) {
        // Picks a live tag of the other class, then tries it, the dead tag and NULL_TAG. The three
        // share one code: callers cannot tell a deleted object from one of the wrong class.
        const tag wrong = r.on_sequence ? s : seq_;
        const int code = r.on_sequence ? KX_SEQ_ERR_NOT_A_SEQUENCE : KX_SEQ_ERR_NOT_A_STEP;
        EXPECT_EQ(r.call(wrong, pin_occ_, n, arr, t, d, l, text), code) << r.name;
        EXPECT_EQ(r.call(dead, pin_occ_, n, arr, t, d, l, text), code) << r.name;
        EXPECT_EQ(r.call(NULL_TAG, pin_occ_, n, arr, t, d, l, text), code) << r.name;
    }
    // Nothing was changed by the refusals.
    EXPECT_EQ(steps(), std::vector<tag>{s});
    // The table holds calls that delete, create, move and play back, so an unchanged step list and
    // cursor show that the refusals came before any of that work.
    EXPECT_EQ(current(), NULL_TAG);
}

// A tag of the wrong class is refused before a missing output or text is
// looked at; with the right class the missing one gives its parameter's code.
TEST_F(SequenceTest, TheClassTestComesBeforeAMissingOutput) {
    const tag s = step(pin_occ_);
    // Uses std::function where the table above has a function pointer, because several lambdas
    // here capture locals or the fixture's members.
    struct Row {
        const char* name;
        std::function<int(tag)> call;
        bool on_sequence;
        int missing;  // the code of the null argument on a tag of the right class
    };
    int n = 0;
    tag* arr = nullptr;
    // A row leaves out one pointer and gives valid values for the rest, so the code on a right tag
    // can come from that pointer alone. The number in the code is its place in the argument list:
    // the output of KX_ASSEM_create_step is the tenth.
    const Row rows[] = {
        {"unprocessed", [&](tag x) { return KX_ASSEM_ask_unprocessed_partoccs(x, nullptr, &arr); }, true, KX_ERR_BAD_PARAM_2},
        {"time of sequence", [](tag x) { return KX_ASSEM_ask_time_of_sequence(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"cost of sequence", [](tag x) { return KX_ASSEM_ask_cost_of_sequence(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"steps", [&](tag x) { return KX_ASSEM_ask_steps(x, &n, nullptr); }, true, KX_ERR_BAD_PARAM_3},
        {"name", [](tag x) { return KX_ASSEM_ask_sequence_name(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"set name", [](tag x) { return KX_ASSEM_set_sequence_name(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"description", [](tag x) { return KX_ASSEM_ask_sequence_description(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"set description", [](tag x) { return KX_ASSEM_set_sequence_description(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"increment", [](tag x) { return KX_ASSEM_ask_step_increment(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"is preassembled", [&](tag x) { return KX_ASSEM_is_preassembled(x, pin_occ_, nullptr); }, true, KX_ERR_BAD_PARAM_3},
        {"is ignored", [&](tag x) { return KX_ASSEM_is_ignored(x, pin_occ_, nullptr); }, true, KX_ERR_BAD_PARAM_3},
        {"steps of occurrence", [&](tag x) { return KX_ASSEM_ask_steps_of_part_occ(x, pin_occ_, nullptr, &arr); }, true, KX_ERR_BAD_PARAM_3},
        {"current step", [](tag x) { return KX_ASSEM_ask_current_step(x, nullptr); }, true, KX_ERR_BAD_PARAM_2},
        {"create step", [&](tag x) { return KX_ASSEM_create_step(x, block_occ_, 1, 3, 0, 0, 0, 0, NULL_TAG, nullptr); }, true, KX_ERR_BAD_PARAM_10},
        {"step type", [](tag x) { return KX_ASSEM_ask_step_type(x, nullptr); }, false, KX_ERR_BAD_PARAM_2},
        {"time", [](tag x) { return KX_ASSEM_ask_time_of_step(x, nullptr); }, false, KX_ERR_BAD_PARAM_2},
        {"cost", [](tag x) { return KX_ASSEM_ask_cost_of_step(x, nullptr); }, false, KX_ERR_BAD_PARAM_2},
        {"number", [](tag x) { return KX_ASSEM_ask_step_number(x, nullptr); }, false, KX_ERR_BAD_PARAM_2},
        {"occurrence of step", [](tag x) { return KX_ASSEM_ask_part_occurrence_of_step(x, nullptr, NULL_TAG); }, false, KX_ERR_BAD_PARAM_2},
    };
    // Cleared once step s exists, so the counts of 0 at the end cover the whole table and the
    // calls after it.
    host::control::clear_journal();
    for (const Row& r : rows) {
        // The wrong tag and NULL_TAG meet a null pointer in the same call and must report the
        // class. The right tag then shows that the pointer is checked too.
        const tag wrong = r.on_sequence ? s : seq_;
        const tag right = r.on_sequence ? seq_ : s;
        EXPECT_EQ(r.call(wrong), r.on_sequence ? KX_SEQ_ERR_NOT_A_SEQUENCE : KX_SEQ_ERR_NOT_A_STEP) << r.name;
        EXPECT_EQ(r.call(NULL_TAG), r.on_sequence ? KX_SEQ_ERR_NOT_A_SEQUENCE : KX_SEQ_ERR_NOT_A_STEP) << r.name;
        EXPECT_EQ(r.call(right), r.missing) << r.name;
    }
    // A step of another part's occurrence is refused as such before the
    // missing output.
    tag sub_seq = NULL_TAG;
    // pin_occ_ belongs to TOP's tree, so it is foreign to a sequence of SUB. The call below has
    // two faults, the foreign occurrence and the null output, and the first must win.
    ASSERT_EQ(KX_ASSEM_create_sequence("SUB ORDER", sub_, &sub_seq), 0);
    EXPECT_EQ(KX_ASSEM_create_step(sub_seq, pin_occ_, 1, 3, 0, 0, 0, 0, NULL_TAG, nullptr), KX_SEQ_ERR_OTHER_PART);
    // Nothing was made, changed or updated by the refusals.
    EXPECT_EQ(host::control::call_count("SEQ_create_step"), 0);
    // The journal has not been cleared since the table, so this also shows that making the
    // sequence SUB ORDER ran no update.
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 0);
    EXPECT_EQ(steps(), std::vector<tag>{s});
    // The table called the rename with a null text on seq_ itself; the name must still be the one
    // from SetUp().
    char* name = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_sequence_name(seq_, &name), 0);
    EXPECT_STREQ(name, "ASSEMBLE");
    KX_free(name);
}

TEST_F(SequenceTest, RefusalsOfTheirOwn) {
    // 77 marks an untouched output. Types other than 0 and 1 are refused before the output is
    // written, so it stays 77, while the later refusals for another part or a used name set it to
    // NULL_TAG.
    tag out = 77;
    EXPECT_EQ(KX_ASSEM_create_step(seq_, pin_occ_, 2, 0, 0, 0, 0, 0, NULL_TAG, &out), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(KX_ASSEM_create_step(seq_, pin_occ_, -1, 0, 0, 0, 0, 0, NULL_TAG, &out), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(out, 77u);
    // An occurrence of another part: SUB's own sequence takes none of TOP's tree.
    tag sub_seq = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_sequence("SUB ORDER", sub_, &sub_seq), 0);
    // Cleared after the sequence is made, so the two counts below belong to the refused step: the
    // host was not asked to make it and no update ran.
    host::control::clear_journal();
    EXPECT_EQ(KX_ASSEM_create_step(sub_seq, pin_occ_, 0, 0, 0, 0, 0, 0, NULL_TAG, &out), KX_SEQ_ERR_OTHER_PART);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 0);
    EXPECT_EQ(host::control::call_count("SEQ_create_step"), 0);
    EXPECT_EQ(KX_ASSEM_create_sequence("X", NULL_TAG, &out), KX_SEQ_ERR_NO_PART);
    // Starts at 5 to show that a refused query sets the count to 0.
    int n = 5;
    tag* arr = nullptr;
    EXPECT_EQ(KX_ASSEM_ask_sequences_in_part(NULL_TAG, &n, &arr), KX_SEQ_ERR_NO_PART);
    EXPECT_EQ(n, 0);
    // Names are unique per part; a sequence keeps its own name.
    EXPECT_EQ(KX_ASSEM_create_sequence("ASSEMBLE", top_, &out), KX_SEQ_ERR_NAME_IN_USE);
    EXPECT_EQ(out, NULL_TAG);
    // The same name is accepted in SUB, since names are compared within one part. Renaming seq_ to
    // the name it has is accepted as well, but giving that name to its neighbour in TOP is not.
    EXPECT_EQ(KX_ASSEM_create_sequence("ASSEMBLE", sub_, &out), 0);
    EXPECT_EQ(KX_ASSEM_set_sequence_name(seq_, "ASSEMBLE"), 0);
    tag other = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_sequence("SECOND", top_, &other), 0);
    EXPECT_EQ(KX_ASSEM_set_sequence_name(other, "ASSEMBLE"), KX_SEQ_ERR_NAME_IN_USE);
    ASSERT_EQ(KX_ASSEM_ask_sequences_in_part(top_, &n, &arr), 0);
    // TOP lists its own two sequences in the order they were made. Those made in SUB are not
    // counted, nor is the refused duplicate.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(arr[0], seq_);
    EXPECT_EQ(arr[1], other);
    KX_free(arr);
    EXPECT_EQ(KX_ASSEM_ask_step_increment(seq_, nullptr), KX_ERR_BAD_PARAM_2);
    // The increment must not be 0. This comes back as the host's bad argument code, not as one for
    // a parameter's place.
    EXPECT_EQ(KX_ASSEM_set_step_increment(seq_, 0), HOST_ERR_BAD_ARGUMENT);
}

// Text handed out must outlive later changes to the sequence. Both strings are fetched first, then
// replaced by longer ones, and the old copies must still read as before until the caller frees
// them.
TEST_F(SequenceTest, NamesAndDescriptionsAreTheCallersCopies) {
    ASSERT_EQ(KX_ASSEM_set_sequence_description(seq_, "pins before blocks"), 0);
    char* name = nullptr;
    char* text = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_sequence_name(seq_, &name), 0);
    ASSERT_EQ(KX_ASSEM_ask_sequence_description(seq_, &text), 0);
    // Renaming frees nothing the caller holds.
    ASSERT_EQ(KX_ASSEM_set_sequence_name(seq_, "A LONGER NAME THAN THE FIRST ONE"), 0);
    ASSERT_EQ(KX_ASSEM_set_sequence_description(seq_, "blocks first after all, and a longer text"), 0);
    EXPECT_STREQ(name, "ASSEMBLE");
    EXPECT_STREQ(text, "pins before blocks");
    KX_free(name);
    KX_free(text);
    ASSERT_EQ(KX_ASSEM_ask_sequence_name(seq_, &name), 0);
    EXPECT_STREQ(name, "A LONGER NAME THAN THE FIRST ONE");
    KX_free(name);
}

TEST_F(SequenceTest, EmptyAnswersAndTheActiveSequence) {
    int n = -1;
    // Points at a local so that arr is neither null nor an array from the interface. The checks
    // below then show that the call replaced it.
    tag* arr = reinterpret_cast<tag*>(&n);
    ASSERT_EQ(KX_ASSEM_ask_steps(seq_, &n, &arr), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(arr, nullptr);  // a zero-length array of the caller's
    KX_free(arr);
    arr = reinterpret_cast<tag*>(&n);
    ASSERT_EQ(KX_ASSEM_ask_steps_of_part_occ(seq_, pin_occ_, &n, &arr), 0);
    EXPECT_EQ(n, 0);
    // Unlike KX_ASSEM_ask_steps, this query answers an empty result with a null pointer, so there
    // is nothing to free.
    EXPECT_EQ(arr, nullptr);
    // One occurrence may have several steps. Both are listed in sequence order, and the step on
    // BLOCK made next is left out.
    const tag a = step(pin_occ_, 0), b = step(pin_occ_, 1);
    step(block_occ_);
    ASSERT_EQ(KX_ASSEM_ask_steps_of_part_occ(seq_, pin_occ_, &n, &arr), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(arr[0], a);
    EXPECT_EQ(arr[1], b);
    KX_free(arr);

    // Starts at 1 so that NULL_TAG has to come from the call. It also shows that making a sequence
    // does not activate it.
    tag active = 1;
    ASSERT_EQ(KX_ASSEM_ask_active_sequence(&active), 0);
    EXPECT_EQ(active, NULL_TAG);
    tag second = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_sequence("SECOND", top_, &second), 0);
    ASSERT_EQ(KX_ASSEM_activate_sequence(seq_), 0);
    // Activating the second sequence replaces the first, as there is one active sequence at a
    // time.
    ASSERT_EQ(KX_ASSEM_activate_sequence(second), 0);
    ASSERT_EQ(KX_ASSEM_ask_active_sequence(&active), 0);
    EXPECT_EQ(active, second);
    ASSERT_EQ(KX_ASSEM_delete_sequence(second), 0);
    ASSERT_EQ(KX_ASSEM_ask_active_sequence(&active), 0);
    // Deleting the active sequence leaves none active; the one active before it is not brought
    // back.
    EXPECT_EQ(active, NULL_TAG);
}

// A host step type other than 0 or 1 reads as type 0 with status 65.
TEST_F(SequenceTest, StepTypeTheHostShouldNotGive) {
    // The step is really of type 1, so the 0 read below cannot be its own type.
    const tag a = step(pin_occ_, 1);
    // Makes the host function answer 4, a value outside the two known types.
    host::control::return_status("SEQ_step_ask_type", 4);
    int type = -1;
    EXPECT_EQ(KX_ASSEM_ask_step_type(a, &type), 65);
    EXPECT_EQ(type, 0);
}

// Sets values that differ from a fresh sequence's, saves, restarts and checks that they come back.
// A new stored property should be set before the save and read again after the reopening.
TEST_F(SequenceTest, SavedAndReopenedAsLeft) {
    ASSERT_EQ(KX_ASSEM_set_step_increment(seq_, 5), 0);
    ASSERT_EQ(KX_ASSEM_set_sequence_description(seq_, "top down"), 0);
    ASSERT_EQ(KX_ASSEM_preassemble_partocc(seq_, block_occ_), 0);
    ASSERT_EQ(KX_ASSEM_ignore_part_occ(seq_, sub_block_occ_), 0);
    const tag a = step(pin_occ_, 1), b = step(sub_occ_);
    ASSERT_EQ(KX_ASSEM_set_time_of_step(a, 4.0), 0);
    ASSERT_EQ(KX_ASSEM_set_cost_of_step(b, 2.25), 0);
    // One move forward puts the cursor on the first step, a position that is neither the start nor
    // the end, so a cursor reset on loading would show.
    ASSERT_EQ(KX_ASSEM_playback_sequence(seq_, 0), 0);
    ASSERT_EQ(KX_ASSEM_activate_sequence(seq_), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    // From here on the test uses no tag from before the restart: top_, the occurrences and seq_
    // are fetched again, and the steps are reached through steps() rather than a and b.
    restart();
    top_ = open(path("top.prt"));
    ASSERT_NE(top_, NULL_TAG);
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    find();
    int n = 0;
    tag* arr = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_sequences_in_part(top_, &n, &arr), 0);
    ASSERT_EQ(n, 1);
    seq_ = arr[0];
    KX_free(arr);
    tag active = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_active_sequence(&active), 0);
    EXPECT_EQ(active, seq_);
    char* text = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_sequence_description(seq_, &text), 0);
    EXPECT_STREQ(text, "top down");
    KX_free(text);
    const std::vector<tag> all = steps();
    ASSERT_EQ(all.size(), 2u);
    // Second place times the saved increment: 2 x 5 = 10.
    EXPECT_EQ(number(all[1]), 10);
    // The time comes from the first step and the cost from the second, so both steps must have
    // kept their values.
    EXPECT_EQ(time(), 4.0);
    EXPECT_EQ(cost(), 2.25);
    int type = -1;
    ASSERT_EQ(KX_ASSEM_ask_step_type(all[0], &type), 0);
    EXPECT_EQ(type, 1);
    tag occ = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_part_occurrence_of_step(all[0], &occ, NULL_TAG), 0);
    EXPECT_EQ(occ, pin_occ_);
    EXPECT_EQ(current(), all[0]);
    // BLOCK shows because it is preassembled and PIN because its step is at the cursor. SUB's step
    // lies beyond the cursor, and the ignored BLOCK below SUB has no step.
    EXPECT_EQ(visible(), (std::set<tag>{block_occ_, pin_occ_}));
    logical marked = 0;
    ASSERT_EQ(KX_ASSEM_is_ignored(seq_, sub_block_occ_, &marked), 0);
    EXPECT_TRUE(marked);
    // The view must still be known as a sequence view after loading.
    EXPECT_EQ(SEQ_is_a_sequence_view(SEQ_sequence_ask_view(seq_)), 1);
}

TEST_F(SequenceTest, UndoTakesANewStepBack) {
    const tag a = step(pin_occ_);
    // Set before the mark, so this time must survive the undo.
    ASSERT_EQ(KX_ASSEM_set_time_of_step(a, 3.0), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "step", &mark), 0);
    // Both the step and its time come after the mark, so one undo has to take back the creation
    // and the edit together.
    const tag b = step(block_occ_);
    ASSERT_EQ(KX_ASSEM_set_time_of_step(b, 6.5), 0);
    // 3.0 + 6.5 shows that the new step counted before it was undone.
    EXPECT_EQ(time(), 9.5);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(steps(), std::vector<tag>{a});
    EXPECT_EQ(time(), 3.0);
    // The undone step is gone as an object, not just taken out of the sequence's list.
    EXPECT_FALSE(host::objects::is_alive(b));
}

}  // namespace

// Which view a caller means: the level check of the view functions, the
// lookups by name and of the work view, and the numbered view-name
// functions.
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "libkxapi/draw/kx_view_lookup.h"

namespace {

// Checks how a view, layout or drawing is picked by name or by default, and which status comes
// back when none can be. Numbered lookups go through look, whose context chooses the kind: 0 for
// views, 1 for layouts, 2 for drawings, with 256 as a flag for names ending in @0. The results
// depend on shared host state, so tests open a drawing, clear the work part or reset the session
// in a set order and repeat the same question. Outputs start at values such as 77 or -1, so one
// that was not written shows up.
struct Lookup {
    tag object = 77;
    int sequence = -1, current = -1, status = -1;
};

Lookup look(const counted_name& name, int context) {
    Lookup l;
    kx0640_(&name, &context, &l.object, &l.sequence, &l.current, &l.status);
    return l;
}

TEST_F(DrawTest, VerifyLevelsInEachSessionState) {
    const tag d = drawing("LEVELS");
    struct Case {
        const char* state;
        int level;
        int status;
    };
    // The state text only labels a failure; the caller must have put the session into that state
    // before calling run.
    auto run = [](const char* state, const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(KX_VIEW__verify(c.level), c.status) << state << " level " << c.level;
    };
    // Levels 1 to 3 pass here. Level 4 gets the range status only in this state; below it gets the
    // status of whatever the session lacks, so the upper bound is judged after the state, while
    // level 0 is refused before it.
    run("modelling", {{"", 0, 1105004}, {"", 1, 0}, {"", 2, 0}, {"", 3, 0}, {"", 4, 1105004}});
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    run("drawing", {{"", 0, 1105004}, {"", 2, 0}, {"", 3, 1170003}, {"", 4, 1170003}});
    host::parts::set_work_part(0);
    run("no work part", {{"", 1, 0}, {"", 2, 1105012}, {"", 4, 1105012}});
    // Level 1 passed without a work part, so the reset is what makes it fail now: it needs an
    // initialised session and nothing more.
    kx_reset_session_for_tests();
    run("not initialised", {{"", 0, 1105004}, {"", 1, 1105000}, {"", 4, 1105000}});
}

TEST_F(DrawTest, ViewByNameAndWorkView) {
    tag work = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_work_view(&work), 0);
    EXPECT_EQ(name_of(work), "TFR-ISO");
    tag v = 77;
    // An empty name stands for the work view, so v must change from 77 to the tag read above.
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("", &v), 0);
    EXPECT_EQ(v, work);
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("RIGHT", &v), 0);
    EXPECT_EQ(name_of(v), "RIGHT");
    // RIGHTMOST begins with the existing name RIGHT, so a match on the prefix alone would wrongly
    // succeed. An unknown name also clears the output.
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("RIGHTMOST", &v), 1170002);
    EXPECT_EQ(v, NULL_TAG);
    // The limit is 30 characters: a name of 30 is looked up and not found, one of 31 is refused as
    // an argument.
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(std::string(30, 'V').c_str(), &v), 1170002);
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(std::string(31, 'V').c_str(), &v), 1105004);
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(nullptr, &v), 1105004);
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", nullptr), 1105005);
    // The sequence of the work view, and of a view the layout does not show.
    tag seq_view = NULL_TAG;
    int seq = 0;
    // A null tag on input means the work view, and the call writes the tag it chose back through
    // the same pointer.
    ASSERT_EQ(KX_VIEW__find_view_seq(&seq_view, &seq), 0);
    EXPECT_EQ(seq_view, work);
    EXPECT_EQ(seq, 1);
    // BACK exists in the part, so finding its tag succeeds; only the sequence lookup fails.
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("BACK", &seq_view), 0);
    EXPECT_EQ(KX_VIEW__find_view_seq(&seq_view, &seq), 1170000);
    int work_flag = -1;
    kx0641_(&work, nullptr, &seq, &work_flag);
    EXPECT_EQ(seq, 1);
    EXPECT_EQ(work_flag, 1);
    tag top = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
    kx0641_(&top, nullptr, &seq, &work_flag);
    EXPECT_EQ(seq, 2);
    EXPECT_EQ(work_flag, 0);
    host::parts::set_work_part(0);
    EXPECT_EQ(KX_VIEW_ask_work_view(&work), 1105012);
    EXPECT_EQ(work, NULL_TAG);
}

// The session is checked before the name and the output: a call that may
// not run at all says so even when its arguments are missing too.
TEST_F(DrawTest, ViewByNameChecksTheSessionBeforeItsArguments) {
    // Stays 77 to the end: a call refused for its session or its arguments leaves the output
    // alone, unlike an unknown name, which clears it.
    tag v = 77;
    struct Case {
        const char* what;
        const char* name;
        tag* out;
        int status;
    };
    const std::vector<Case> with_part = {{"null name", nullptr, &v, 1105004}, {"null output", "TOP", nullptr, 1105005}};
    for (const Case& c : with_part) EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(c.name, c.out), c.status) << c.what;
    host::parts::set_work_part(0);
    // Must outlive the table below, whose row keeps only a pointer to its characters.
    const std::string too_long(31, 'W');
    const std::vector<Case> no_work_part = {{"null name", nullptr, &v, 1105012},
                                            {"null output", "TOP", nullptr, 1105012},
                                            {"31 characters", too_long.c_str(), &v, 1105012}};
    for (const Case& c : no_work_part) EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(c.name, c.out), c.status) << c.what;
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name(nullptr, nullptr), 1105000);
    EXPECT_EQ(v, 77u);
}

TEST_F(DrawTest, NumberedLookupStatusesPerKind) {
    const tag d = drawing("PLAN");
    const tag side = member(d, "SIDE", 50, 60);
    struct Case {
        const char* what;
        std::string name;
        // -1 cannot be the marker, because a count below 0 is itself one of the cases.
        int count;  // -2: the name's length
        int context;
        int status;
    };
    // The status is ten times the context plus a reason: 1 unknown, 2 refused, 9 nothing current.
    // NOPE as a drawing gives 2 * 10 + 1 = 21, and "L 2" as a layout gives 12.
    const Case cases[] = {
        {"no current drawing", "", -2, 2, 29},
        {"unknown drawing", "NOPE", -2, 2, 21},
        {"refused drawing name", "A B", -2, 2, 22},
        {"drawing found", "PLAN", -2, 2, 0},
        {"count below 0", "PLAN", -1, 2, 22},
        {"count above 132", "PLAN", 133, 2, 22},
        {"current layout", "", -2, 1, 0},
        {"layout found", "L1", -2, 1, 0},
        {"unknown layout", "L2", -2, 1, 11},
        {"refused layout name", "L 2", -2, 1, 12},
        {"work view", "", -2, 0, 0},
        {"view found", "SIDE", -2, 0, 0},
        {"unknown view", "UNDER", -2, 0, 1},
        {"refused view name", "SI DE", -2, 0, 2},
        {"view count above 132", "SIDE", 133, 0, 2},
        {"sheet view by its @ name", "PLAN@0", -2, 0, 0},
        {"sheet view, flag set", "PLAN@0", -2, 256, 0},
        {"bad @ suffix", "PLAN@X", -2, 0, 2},
    };
    for (const Case& c : cases) {
        counted_name n = counted(c.name);
        // Puts the count out of step with the text, so PLAN with 133 is refused for its count
        // although the name itself is good.
        if (c.count != -2) n.count = c.count;
        const Lookup l = look(n, c.context);
        EXPECT_EQ(l.status, c.status) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(l.object, NULL_TAG) << c.what;
        } else {
            EXPECT_NE(l.object, NULL_TAG) << c.what;
        }
    }
    EXPECT_EQ(look(counted("SIDE"), 0).object, side);
    // A layout lookup flags the current layout; a drawing lookup the
    // current drawing, with its sheet view's sequence.
    EXPECT_EQ(look(counted("L1"), 1).current, 1);
    // The drawing is found but not open yet, so both its flag and its sequence are 0; the same
    // lookup after opening gives 1 for both.
    Lookup plan = look(counted("PLAN"), 2);
    EXPECT_EQ(plan.current, 0);
    EXPECT_EQ(plan.sequence, 0);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    plan = look(counted("PLAN"), 2);
    EXPECT_EQ(plan.current, 1);
    EXPECT_EQ(plan.sequence, 1);
    const Lookup empty = look(counted(""), 2);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.object, d);
    EXPECT_EQ(look(counted(""), 1).status, 19);  // a drawing shows: no current layout
    const Lookup work = look(counted(""), 0);
    EXPECT_EQ(work.object, DWG_ask_drawing_view(d));
    EXPECT_EQ(work.current, 1);
    // The sheet view holds sequence 1, so the drawing's one member follows at 2, and it is not the
    // work view.
    const Lookup member_view = look(counted("SIDE"), 0);
    EXPECT_EQ(member_view.sequence, 2);
    EXPECT_EQ(member_view.current, 0);
}

TEST_F(DrawTest, TheAt0FlagChoosesThePlainSearch) {
    // The drawing brings a sheet view named SIDE@0, which is the name both cases look for.
    drawing("SIDE");
    struct Case {
        int context;
        const char* search;
        const char* other;
    };
    const Case cases[] = {{256, "es6072_", "es6572_"}, {0, "es6572_", "es6072_"}};
    for (const Case& c : cases) {
        // Without this the second case would also count the calls of the first.
        host::control::clear_journal();
        const Lookup l = look(counted("SIDE@0"), c.context);
        EXPECT_EQ(l.status, 0) << c.context;
        EXPECT_EQ(host::control::call_count(c.search), 1) << c.context;
        EXPECT_EQ(host::control::call_count(c.other), 0) << c.context;
    }
    // Without "@" the plain search, whatever the flag.
    host::control::clear_journal();
    EXPECT_EQ(look(counted("TOP"), 256).status, 0);
    EXPECT_EQ(host::control::call_count("es6072_"), 1);
}

TEST_F(DrawTest, NameOfTagsAndCycles) {
    const tag d = drawing("CYCLED");
    EXPECT_EQ(name_of(d), "CYCLED");
    EXPECT_EQ(name_of(NULL_TAG), "");
    // The host's own names are passed over.
    const tag hidden = member(d, "HIDDEN", 5, 5);
    int result = 1;
    ES_add_entity_name(hidden, "$WORK", 5, &result);
    ASSERT_EQ(result, 0);
    std::vector<std::string> views;
    counted_name n{};
    const int kind = 0;
    int status = -1;
    // The name returned by one call is the input of the next, and a count of 0 both starts and
    // ends the cycle. Nine names are expected, so the tenth call ends it; the bound of 20 stops a
    // cycle that never would.
    for (int guard = 0; guard < 20; ++guard) {
        kx::view::cycle_view_names(&kind, &n, &status);
        ASSERT_EQ(status, 0);
        if (n.count == 0) break;
        views.emplace_back(n.text, static_cast<std::size_t>(n.count));
    }
    const std::vector<std::string> expected = {"TOP",  "FRONT",   "RIGHT",   "BACK",    "BOTTOM",
                                               "LEFT", "TFR-ISO", "TFR-TRI", "CYCLED@0"};
    EXPECT_EQ(views, expected);
    const int drawings = 2;
    n = counted("");
    kx::view::cycle_view_names(&drawings, &n, &status);
    EXPECT_EQ(std::string(n.text, static_cast<std::size_t>(n.count)), "CYCLED");
    kx::view::cycle_view_names(&drawings, &n, &status);
    EXPECT_EQ(n.count, 0);
    EXPECT_EQ(status, 0);
    // A cycle cannot go on from a name it does not know: it reports 21 and leaves the caller's
    // name as it was.
    n = counted("GONE");
    kx::view::cycle_view_names(&drawings, &n, &status);
    EXPECT_EQ(status, 21);
    EXPECT_EQ(std::string(n.text, static_cast<std::size_t>(n.count)), "GONE");
}

}  // namespace

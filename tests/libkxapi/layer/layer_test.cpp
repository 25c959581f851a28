// Layers and layer categories: statuses through the global masks, the work
// layer, cycling by layer, and categories created, asked and edited.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/store/entities/display.h"
#include "host/store/entities/entity_types.h"
#include "host/store/layers/layers.h"
#include "host/base/services/objects.h"
#include "kx_layer.h"
#include "kx_obj.h"
#include "kx_disp.h"
#include "kx_part.h"
#include "tests/support/part_files.h"
#include "tests/libkxapi/layer/layer_fixture.h"

namespace {

namespace hc = host::control;
using Layers = PartTest;

// Starts at 0, which lies outside the statuses 1 to 4. A failed call is reported by EXPECT, and
// the caller's test goes on.
int status_of(int layer) {
    int st = 0;
    EXPECT_EQ(KX_LAYER_ask_status(layer, &st), 0);
    return st;
}

// Layers are given from 1 to 256 and land at index l - 1, so layer 256 sets the last flag. The
// record starts zeroed, which ends the texts as long as they are shorter than their fields;
// strncpy adds no terminator to a text that fills its field.
KX_LAYER_category_info_t record(const char* name, std::vector<int> layers, const char* descr) {
    KX_LAYER_category_info_t r{};
    std::strncpy(r.name, name, sizeof r.name);
    for (int l : layers) r.layer_mask[l - 1] = 1;
    std::strncpy(r.descr, descr, sizeof r.descr);
    return r;
}

TEST_F(Layers, StatusTable) {
    // A new part: layer 1 is the work layer, every other one active (visible
    // and selectable) up to the top of the range.
    EXPECT_EQ(status_of(1), KX_LAYER_WORK_LAYER);
    for (int layer : {2, 255, 256}) EXPECT_EQ(status_of(layer), KX_LAYER_ACTIVE_LAYER) << layer;
    // Each row runs on the state the rows before it left.
    struct Row {
        const char* what;
        int layer, status, code;
        int after;  // the layer's status afterwards (0: not looked at)
    };
    // The order counts: layer 5 goes to 3 and back to 2, and the last row finds layer 1 selectable
    // only because the row before it moved the work layer to 7. A bad layer answers 1105004, a bad
    // status 1105005, and so does an attempt to hide the work layer directly.
    const Row rows[] = {
        {"layer 0", 0, 2, 1105004, 0},
        {"layer 257", 257, 2, 1105004, 0},
        {"status 0", 5, 0, 1105005, 0},
        {"status 5", 5, 5, 1105005, 0},
        {"visible only", 5, 3, 0, 3},
        {"invisible", 6, 4, 0, 4},
        {"selectable again", 5, 2, 0, 2},
        {"work layer to selectable: nothing", 1, 2, 0, 1},
        {"work layer to work layer: nothing", 1, 1, 0, 1},
        {"work layer to invisible", 1, 4, 1105005, 1},
        {"work layer to visible only", 1, 3, 1105005, 1},
        {"a new work layer", 7, 1, 0, 1},
        {"the old work layer is selectable", 1, 2, 0, 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(KX_LAYER_set_status(r.layer, r.status), r.code) << r.what;
        // The rows with layers 0 and 257 have to be skipped here, since status_of expects its call
        // to succeed.
        if (r.after) {
            EXPECT_EQ(status_of(r.layer), r.after) << r.what;
        }
    }
    int work = 0;
    EXPECT_EQ(KX_LAYER_ask_work_layer(&work), 0);
    EXPECT_EQ(work, 7);
    int st = 0;
    EXPECT_EQ(KX_LAYER_ask_status(0, &st), 1105004);
    EXPECT_EQ(KX_LAYER_ask_status(257, &st), 1105004);
    EXPECT_EQ(KX_LAYER_ask_status(3, nullptr), 1105005);
}

// The counters and the journal start from the fixture's reset. The first change gives one update
// and nothing deferred; the second, made while the display is suppressed, raises the deferred
// count to 1.
TEST_F(Layers, AMaskUpdateFollowsEveryChangeAndWaitsWhileTheDisplayIsSuppressed) {
    ASSERT_EQ(KX_LAYER_set_status(5, 4), 0);
    EXPECT_EQ(host::layers::log().updates, 1);
    EXPECT_EQ(host::layers::log().deferred, 0);
    // Together the two checks fix the order of three host calls: dsp464_, then dsp466_, then the
    // update of the global mask. Checking each for presence alone would miss a swap.
    EXPECT_TRUE(hc::called_before("dsp464_", "dsp466_"));
    EXPECT_TRUE(hc::called_before("dsp466_", "DSS_LAYER_update_global_mask"));
    DSS_set_suppress_display(3);
    ASSERT_EQ(KX_LAYER_set_status(5, 2), 0);
    EXPECT_EQ(host::layers::log().deferred, 1);
}

// With no part but a live session, a valid call answers 1105012. Once the session is gone as well,
// the same call answers 1105000, so the session is checked before the part.
TEST_F(Layers, NoPartAndNoSessionComeInTheirPlaces) {
    no_part();
    int out = 9;
    EXPECT_EQ(KX_LAYER_ask_work_layer(&out), 1105012);
    EXPECT_EQ(KX_LAYER_ask_status(5, &out), 1105012);
    EXPECT_EQ(KX_LAYER_ask_status(0, &out), 1105004);  // the layer is looked at first
    EXPECT_EQ(KX_LAYER_set_status(5, 3), 1105012);
    EXPECT_EQ(KX_LAYER_set_all_but_work(9), 1105012);
    const KX_LAYER_status_info_t pair{5, 3};
    EXPECT_EQ(KX_LAYER_set_many_layers_status(1, &pair), 1105012);
    KX_LAYER_category_info_t r = record("A", {1}, "");
    // A value other than NULL_TAG, so that the last check can tell a cleared output from an
    // untouched one.
    tag c = 77;
    EXPECT_EQ(KX_LAYER_create_category(&r, &c), 1105012);
    // Drops the session that SetUp started. From here on the calls run without KX_initialize.
    fresh();
    EXPECT_EQ(KX_LAYER_ask_work_layer(&out), 1105000);
    EXPECT_EQ(KX_LAYER_set_status(5, 3), 1105000);
    EXPECT_EQ(KX_LAYER_ask_category_tag("A", &c), 1105000);
    EXPECT_EQ(c, NULL_TAG);  // cleared before the session is looked at
}

TEST_F(Layers, AllButWorkLeavesTheWorkLayer) {
    // Statuses 1 and 5 are both refused: 5 is out of range, and 1 would ask for many work layers
    // where there is just one.
    EXPECT_EQ(KX_LAYER_set_all_but_work(1), 1105004);
    EXPECT_EQ(KX_LAYER_set_all_but_work(5), 1105004);
    // Moving the work layer to 9 turns layer 1 into an ordinary one. It is therefore among the
    // layers that must become 3 below, while 9 keeps status 1.
    ASSERT_EQ(KX_LAYER_set_status(9, 1), 0);
    ASSERT_EQ(KX_LAYER_set_all_but_work(3), 0);
    for (int layer : {1, 2, 8, 10, 256}) EXPECT_EQ(status_of(layer), 3) << layer;
    EXPECT_EQ(status_of(9), 1);
}

TEST_F(Layers, ManyLayersTable) {
    struct Row {
        const char* what;
        std::vector<KX_LAYER_status_info_t> pairs;
        int count;  // 0: the number of pairs
        int code;
    };
    // The first two rows hold one pair but pass a count of -1 or 257, so the count must be refused
    // before the pairs are read. -1 is used for "no pairs" because a 0 in this table means the
    // vector's own size. Bad counts answer 1105004, bad pairs 1105005.
    const Row rows[] = {
        {"no pairs", {{5, 2}}, -1, 1105004},
        {"257 pairs", {{5, 2}}, 257, 1105004},
        {"layer 0", {{0, 2}}, 0, 1105005},
        {"status 5", {{5, 5}}, 0, 1105005},
        {"two work layers", {{5, 1}, {6, 1}}, 0, 1105005},
        {"the work layer hidden without a new one", {{1, 4}, {5, 3}}, 0, 1105005},
    };
    for (const Row& r : rows) {
        // Clearing the journal for each row makes the count below belong to that row alone. A
        // count of 0 for dsp464_ shows that the whole list is checked before the host is asked to
        // change a mask.
        hc::clear_journal();
        const int n = r.count == 0 ? static_cast<int>(r.pairs.size()) : r.count;
        EXPECT_EQ(KX_LAYER_set_many_layers_status(n, r.pairs.data()), r.code) << r.what;
        EXPECT_EQ(hc::call_count("dsp464_"), 0) << r.what;
    }
    EXPECT_EQ(status_of(5), 2);  // nothing changed
    // Layer 5 becomes the work layer; its second pair is passed over, and
    // the old work layer may now be hidden.
    const KX_LAYER_status_info_t pairs[] = {{5, 1}, {5, 4}, {1, 4}, {6, 3}};
    ASSERT_EQ(KX_LAYER_set_many_layers_status(4, pairs), 0);
    EXPECT_EQ(status_of(5), 1);
    EXPECT_EQ(status_of(1), 4);
    EXPECT_EQ(status_of(6), 3);
    unsigned int sel[LAYER_MASK_WORDS] = {};
    LAYER_ask_global_selectable_mask(sel);
    // Layer 5 is bit 5 of word 0, as 5 / 32 is 0 and 5 % 32 is 5. The bit shows that the new work
    // layer is selectable, and that the passed-over pair {5, 4} did not clear it.
    EXPECT_TRUE((sel[0] >> 5) & 1u);
}

TEST_F(Layers, CyclingByLayer) {
    // The line a is never moved and stays on layer 1, b goes to the visible layer 20, and c to
    // layer 30, which is then hidden.
    const tag a = object(HOST_TYPE_LINE), b = object(HOST_TYPE_POINT), c = object(HOST_TYPE_ARC);
    ASSERT_EQ(KX_OBJ_set_layer(b, 20), 0);
    ASSERT_EQ(KX_OBJ_set_layer(c, 30), 0);
    ASSERT_EQ(KX_LAYER_set_status(30, 4), 0);
    // Collects the objects of one layer by passing each returned tag back in. NULL_TAG both starts
    // the walk and ends it. The limit of 10 stops a walk that would never come to its end, so such
    // an error fails the comparison instead of hanging the test.
    auto walk = [](int layer) {
        std::vector<tag> seen;
        tag t = NULL_TAG;
        do {
            EXPECT_EQ(KX_LAYER_cycle_by_layer(layer, &t), 0);
            if (t != NULL_TAG) seen.push_back(t);
        } while (t != NULL_TAG && seen.size() < 10);
        return seen;
    };
    EXPECT_EQ(walk(20), std::vector<tag>{b});
    EXPECT_EQ(walk(30), std::vector<tag>{c});      // hidden layers are cycled when named
    EXPECT_EQ(walk(0), (std::vector<tag>{a, b}));  // the work view shows layers 1 and 20, not 30
    // 271 is the highest layer that may be cycled, above the 256 that can be given a status. An
    // empty layer is no error; 272 is the first number refused.
    EXPECT_EQ(walk(271), std::vector<tag>{});
    tag t = NULL_TAG;
    EXPECT_EQ(KX_LAYER_cycle_by_layer(272, &t), 1105004);
    EXPECT_EQ(KX_LAYER_cycle_by_layer(-1, &t), 1105004);
    EXPECT_EQ(KX_LAYER_cycle_by_layer(1, nullptr), 1105005);
}

TEST_F(Layers, TheWorkViewsHostLayersAreLeftOut) {
    const tag a = object(HOST_TYPE_LINE);
    // The layer is written straight into the entity's attributes, without going through
    // KX_OBJ_set_layer.
    host::entity::attrs(a).layer = 257;  // the host's own layer
    unsigned int mask[LAYER_MASK_WORDS] = {};
    // Both layers fall into word 8: 257 is bit 1 and 260 is bit 4. The work view thus claims to
    // show layer 257, and still the cycle over layer 0 must pass over the line. Naming 257 finds
    // it.
    mask[257 / 32] = (1u << (257 % 32)) | (1u << (260 % 32));
    host::layers::set_work_view_mask(mask);
    tag t = NULL_TAG;
    EXPECT_EQ(KX_LAYER_cycle_by_layer(0, &t), 0);
    EXPECT_EQ(t, NULL_TAG);
    EXPECT_EQ(KX_LAYER_cycle_by_layer(257, &t), 0);
    EXPECT_EQ(t, a);
}

TEST_F(Layers, CategoriesAreCreatedAndAsked) {
    KX_LAYER_category_info_t r = record("Parts_1", {1, 2, 256}, "brackets and plates");
    tag c = NULL_TAG;
    ASSERT_EQ(KX_LAYER_create_category(&r, &c), 0);
    ASSERT_NE(c, NULL_TAG);
    KX_LAYER_category_info_t back{};
    // Filling the record with 'x' makes every field the call fails to write show up: a missing
    // terminator, or a mask flag left at neither 0 nor 1.
    std::memset(&back, 'x', sizeof back);
    ASSERT_EQ(KX_LAYER_ask_category_info(c, &back), 0);
    // The name went in as "Parts_1" and comes back in capitals. The lookup below finds it by a
    // lower-case spelling, so case does not tell two categories apart.
    EXPECT_STREQ(back.name, "PARTS_1");
    EXPECT_STREQ(back.descr, "brackets and plates");
    for (int l = 1; l <= 256; ++l) EXPECT_EQ(back.layer_mask[l - 1], (l == 1 || l == 2 || l == 256) ? 1 : 0) << l;
    tag found = NULL_TAG;
    EXPECT_EQ(KX_LAYER_ask_category_tag("parts_1", &found), 0);
    EXPECT_EQ(found, c);
    // An unknown name is a success with NULL_TAG as the answer, whereas an empty or null name is
    // an error. Callers must look at the tag as well as the status.
    EXPECT_EQ(KX_LAYER_ask_category_tag("OTHER", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_LAYER_ask_category_tag("", &found), 1105004);
    EXPECT_EQ(KX_LAYER_ask_category_tag(nullptr, &found), 1105004);
    EXPECT_EQ(KX_LAYER_ask_category_tag("PARTS_1", nullptr), 1105005);
    // A line of the same name is no category.
    const tag line = object(HOST_TYPE_LINE);
    // Gives the lookup an object whose name matches but whose type does not; the answer must be
    // NULL_TAG and not the line.
    ASSERT_EQ(KX_OBJ_set_name(line, "LINES"), 0);
    EXPECT_EQ(KX_LAYER_ask_category_tag("LINES", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(KX_LAYER_ask_category_info(line, &back), 1105004);
    EXPECT_EQ(KX_LAYER_ask_category_info(NULL_TAG, &back), 1105004);
    EXPECT_EQ(KX_LAYER_ask_category_info(c, nullptr), 1105005);
}

TEST_F(Layers, CreationRefusesBadRecordsAndMakesNothing) {
    KX_LAYER_category_info_t taken = record("TAKEN", {1}, "");
    tag c = NULL_TAG;
    ASSERT_EQ(KX_LAYER_create_category(&taken, &c), 0);
    struct Row {
        const char* what;
        KX_LAYER_category_info_t r;
        int code;
    };
    // record() cannot be relied on for a field with no terminator, so memset fills the whole array
    // afterwards. The second record has the valid name "LONG", which leaves the description as its
    // only error and explains the different code, 1105005.
    KX_LAYER_category_info_t unterminated_name = record("", {1}, "");
    std::memset(unterminated_name.name, 'A', sizeof unterminated_name.name);
    KX_LAYER_category_info_t unterminated_descr = record("LONG", {1}, "");
    std::memset(unterminated_descr.descr, 'd', sizeof unterminated_descr.descr);
    const Row rows[] = {
        {"empty name", record("", {1}, ""), 1105004},
        {"a blank inside", record("A B", {1}, ""), 1105004},
        {"a star", record("A*", {1}, ""), 1105004},
        {"taken, in other case", record("taken", {1}, ""), 1105004},
        {"31 characters, no terminator", unterminated_name, 1105004},
        {"81 characters of description, no terminator", unterminated_descr, 1105005},
    };
    // Counted after TAKEN was made, so the number includes it. Each refused record must leave the
    // count as it is, which catches a category created first and rejected later.
    const std::size_t before = host::objects::objects_of_type(HOST_TYPE_CATEGORY).size();
    for (const Row& r : rows) {
        tag out = 5;
        EXPECT_EQ(KX_LAYER_create_category(&r.r, &out), r.code) << r.what;
        EXPECT_EQ(host::objects::objects_of_type(HOST_TYPE_CATEGORY).size(), before) << r.what;
    }
    EXPECT_EQ(KX_LAYER_create_category(nullptr, &c), 1105004);
    EXPECT_EQ(KX_LAYER_create_category(&taken, nullptr), 1105005);
    // The punctuation a name may hold, as opposed to the blank and the star refused above.
    KX_LAYER_category_info_t symbols = record(".,-#/_9", {1}, "");
    EXPECT_EQ(KX_LAYER_create_category(&symbols, &c), 0);
}

TEST_F(Layers, CategoryEditsTable) {
    KX_LAYER_category_info_t r = record("FIRST", {3}, "old");
    tag c = NULL_TAG, other = NULL_TAG, all = NULL_TAG;
    ASSERT_EQ(KX_LAYER_create_category(&r, &c), 0);
    r = record("SECOND", {4}, "");
    ASSERT_EQ(KX_LAYER_create_category(&r, &other), 0);
    r = record("ALL", {4}, "");
    ASSERT_EQ(KX_LAYER_create_category(&r, &all), 0);
    const tag line = object(HOST_TYPE_LINE);
    // One character too many: the name field has 31 bytes, which leaves room for 30 characters and
    // the terminator.
    const std::string long_name(31, 'N');
    struct Row {
        const char* what;
        tag category;
        const char* name;
        int code;
        const char* after;
    };
    // The rows build on each other. The first one drops the leading blank, raises the case and
    // turns FIRST into RENAMED; every refused edit of c after it must still find RENAMED. Giving a
    // category its own name again is no clash, but the name of another one is, in either case. A
    // bad name answers 1105005, a bad category 1105004.
    const Row rows[] = {
        {"a blank and lower case", c, " renamed", 0, "RENAMED"},
        {"the same name", c, "renamed", 0, "RENAMED"},
        {"a blank inside", c, "RE NAMED", 1105005, "RENAMED"},
        {"empty", c, "", 1105005, "RENAMED"},
        {"only blanks", c, "   ", 1105005, "RENAMED"},
        {"another category's name", c, "second", 1105005, "RENAMED"},
        {"31 characters", c, long_name.c_str(), 1105005, "RENAMED"},
        {"no name", c, nullptr, 1105005, "RENAMED"},
        {"ALL keeps its name", all, "EVERYTHING", 1105004, "ALL"},
        {"a line", line, "X", 1105004, nullptr},
        {"no category", NULL_TAG, "X", 1105004, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KX_LAYER_edit_category_name(row.category, row.name), row.code) << row.what;
        // Rows without an expected name use a line or NULL_TAG, which have no category record to
        // read back.
        if (!row.after) continue;
        KX_LAYER_category_info_t back{};
        ASSERT_EQ(KX_LAYER_ask_category_info(row.category, &back), 0);
        EXPECT_STREQ(back.name, row.after) << row.what;
    }

    logical flags[256] = {};
    // Indexes 9 and 199 are layers 10 and 200. The category began with layer 3, and the check
    // below expects it to be gone: the edit replaces the whole mask and does not add to it.
    flags[9] = flags[199] = 1;
    EXPECT_EQ(KX_LAYER_edit_category_layer(c, flags), 0);
    EXPECT_EQ(KX_LAYER_edit_category_layer(line, flags), 1105004);
    EXPECT_EQ(KX_LAYER_edit_category_layer(c, nullptr), 1105005);
    KX_LAYER_category_info_t back{};
    ASSERT_EQ(KX_LAYER_ask_category_info(c, &back), 0);
    for (int l = 1; l <= 256; ++l) EXPECT_EQ(back.layer_mask[l - 1], (l == 10 || l == 200) ? 1 : 0) << l;

    // The description field has 81 bytes, so 80 characters are the longest text that fits with its
    // terminator, and 81 are refused.
    const std::string longest(80, 'd'), too_long(81, 'd');
    struct Descr {
        const char* text;
        int code;
        const char* after;
    };
    // These rows build on each other too: the refused texts must leave the 80 characters stored by
    // the row before them, and the last row removes the description.
    const Descr descrs[] = {
        {"new text", 0, "new text"},
        {longest.c_str(), 0, longest.c_str()},
        {too_long.c_str(), 1105005, longest.c_str()},
        {nullptr, 1105005, longest.c_str()},
        {"", 0, ""},
    };
    for (const Descr& d : descrs) {
        EXPECT_EQ(KX_LAYER_edit_category_descr(c, d.text), d.code) << (d.text ? d.text : "null");
        ASSERT_EQ(KX_LAYER_ask_category_info(c, &back), 0);
        EXPECT_STREQ(back.descr, d.after);
    }
    // The table above ended with an empty description, so this edit has nothing to do. With the
    // journal cleared, any call of es1232_ counted here would come from this edit.
    hc::clear_journal();
    EXPECT_EQ(KX_LAYER_edit_category_descr(c, ""), 0);  // nothing to remove
    EXPECT_EQ(hc::call_count("es1232_"), 0);
    EXPECT_EQ(KX_LAYER_edit_category_descr(line, "x"), 1105004);
}

// A host error raised in the middle of a call comes back as that call's status, unchanged. The
// frame depth of 0 shows that the error frame set up for the call was taken down again.
TEST_F(Layers, AHostErrorBecomesTheStatus) {
    hc::raise_on("dsp466_", 670004);
    EXPECT_EQ(KX_LAYER_set_status(5, 3), 670004);
    EXPECT_EQ(hc::frame_depth(), 0);
    // Removes the first script, so that the error below can only come from es1231_.
    hc::clear_scripts();
    hc::raise_on("es1231_", 670004);
    KX_LAYER_category_info_t r = record("CAT", {1}, "text");
    tag c = NULL_TAG;
    EXPECT_EQ(KX_LAYER_create_category(&r, &c), 670004);
}

// A category edit that fails (its host call, or the part's modified event
// raised by it) changes nothing: neither the category nor the part's
// modified state. The part is saved first, so that the edit is the change
// that would mark it modified.
TEST_F(Layers, ARefusedCategoryEditLeavesThePartUnmodified) {
    KX_LAYER_category_info_t r = record("KEPT", {3, 7}, "as saved");
    tag c = NULL_TAG;
    ASSERT_EQ(KX_LAYER_create_category(&r, &c), 0);
    ASSERT_EQ(kxtest::save_part(part), 0);
    // The later checks mean something only if the part starts out unmodified; the assertion stops
    // the test when the save did not bring that about.
    ASSERT_FALSE(KX_PART_is_modified(part));
    logical flags[256] = {};
    // Index 11 is layer 12, which is not among the saved layers 3 and 7, so an edit that went
    // through in spite of the error would show in the mask.
    flags[11] = 1;
    struct Row {
        const char* what;
        const char* failing;
        // The edit is stored as a function and not as a result, because it must run only after the
        // loop has set up the failure for its row.
        std::function<int()> edit;
    };
    const Row rows[] = {
        {"a new description, its store failing", "es1231_", [&] { return KX_LAYER_edit_category_descr(c, "new"); }},
        {"a new description, the modified event failing", "host::events::fire_part_event",
         [&] { return KX_LAYER_edit_category_descr(c, "new"); }},
        {"the description removed, the modified event failing", "host::events::fire_part_event",
         [&] { return KX_LAYER_edit_category_descr(c, ""); }},
        {"new layers, the modified event failing", "host::events::fire_part_event",
         [&] { return KX_LAYER_edit_category_layer(c, flags); }},
    };
    for (const Row& row : rows) {
        hc::clear_scripts();
        hc::raise_on(row.failing, 670004);
        EXPECT_EQ(row.edit(), 670004) << row.what;
        // The script has to go before the state is read back; otherwise the checks themselves
        // might run into the raised error.
        hc::clear_scripts();
        EXPECT_FALSE(KX_PART_is_modified(part)) << row.what;
        KX_LAYER_category_info_t back{};
        ASSERT_EQ(KX_LAYER_ask_category_info(c, &back), 0);
        EXPECT_STREQ(back.descr, "as saved") << row.what;
        for (int l = 1; l <= 256; ++l) EXPECT_EQ(back.layer_mask[l - 1], (l == 3 || l == 7) ? 1 : 0) << row.what;
    }
    // Done without a failure, the edit marks the part modified.
    EXPECT_EQ(KX_LAYER_edit_category_descr(c, "new"), 0);
    // The counterpart to the loop: it proves that the modified state does react to such an edit,
    // so the false answers above were not just a flag that never changes.
    EXPECT_TRUE(KX_PART_is_modified(part));
    EXPECT_EQ(hc::frame_depth(), 0);
}

}  // namespace

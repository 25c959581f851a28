// Custom symbols: the initialisers, creation of symbols from curves, texts
// of the six types (and the notes they write) and leaders, the refusals of
// bad descriptions before any host call, and the class test of symbol
// attribute objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "libkxapi/annotation/kx_drf_symbol_internal.h"
#include "tests/libkxapi/annotation/drf_fixture.h"

namespace {

namespace ctl = host::control;

constexpr int kInternal = 670001;  // the host's internal error
constexpr int kCannotProcess = 1175089;

// SetUp leaves three curves in lines and a record with a placement but no geometry, texts or
// leaders, which is already a valid description. Tests fill in what they need. The record holds
// plain pointers, often to locals of the test, so those must live until the creation returns.
class CustomSymbolTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        // The leader tests rely on this line: it stands at x = 10 from y = 0 to y = 50, so the
        // nearest point to anything at those heights has the same y.
        lines.push_back(line({10, 0, 0}, {10, 50, 0}));
        lines.push_back(line({60, 5, 0}, {90, 5, 0}));
        // The matrix tag is null here and is filled in by the matrix call, so the matrix has to be
        // made before the arc.
        arc_data a{NULL_TAG, 0, 1.5, {70, 30, 0}, 7.5};
        double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        EXPECT_EQ(KX_CSYS_create_matrix(rows, &a.matrix_tag), 0);
        tag arc = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&a, &arc), 0);
        lines.push_back(arc);
        // Goes before the placement is set, as it would put the origin back to 0 and the scale to
        // 1.
        KX_DRF_initialize_custom_symbol_data(&data);
        data.origin[0] = 40, data.origin[1] = 20.5, data.origin[2] = 0;
        // An angle and a scale other than the defaults. The leader tests still expect the given
        // points unchanged, so neither may be applied to leaders.
        data.angle = 0.3;
        data.scale = 1.25;
    }
    static tag line(std::array<double, 3> a, std::array<double, 3> b) {
        line_data l{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    static tag note(const char* text) {
        const char* texts[] = {text};
        const double origin[3] = {150, 75, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, origin, 0, &t), 0);
        return t;
    }
    // The initialiser gives what a caller leaves out, above all a default index of -1, which means
    // that no string is the default; a zeroed record would choose string 0.
    static custom_symbol_text_data text_of(tag note, int type) {
        custom_symbol_text_data t;
        KX_DRF_initialize_custom_symbol_text_data(&t);
        t.note = note;
        t.text_type = type;
        return t;
    }
    // Live custom and file symbols.
    static int symbols() {
        // The class is looked up at each call because its id belongs to the running session. If
        // the name gives no class, the count is 0.
        const OM_class_t cls = OM_ask_class_of_name(ANN_USRSYM_CLASS_NAME);
        int n = 0;
        for (tag t : host::objects::live_objects())
            if (cls != 0 && OM_is_subclass(OM_ask_class(t), cls) != 0) ++n;
        return n;
    }
    // The attribute objects of a symbol's texts.
    static std::vector<tag> attributes(tag symbol) {
        ANN_SYMBOL_data_t d{};
        ANN_SYMBOL_ask_symbol_data(symbol, &d);
        // The tags are copied before the symbol data is freed, since the array belongs to that
        // data.
        std::vector<tag> out(d.texts, d.texts + d.n_texts);
        ANN_SYMBOL_free_symbol_data(&d);
        return out;
    }
    static std::string note_text(tag note) { return host::drawing::note_text(note); }
    // One leader without points to `attach`, set as the symbol's leaders.
    struct OneLeader {
        // The record below points at these two members, so the struct must stay in place while the
        // symbol is made. A copy would still point into the first one.
        tag attach = NULL_TAG;
        custom_symbol_leader_segment segment{0, nullptr};
        custom_symbol_leader_data record{};
    };
    // Fills the caller's struct and hangs it on data, where it remains for the creations that
    // follow in the same test.
    void give_one_leader(OneLeader& one, tag attach) {
        one.attach = attach;
        KX_DRF_initialize_leader_data(&one.record);
        one.record.num_leaders = 1;
        one.record.attach_objects = &one.attach;
        one.record.segments = &one.segment;
        data.leaders = &one.record;
    }
    std::vector<tag> lines;
    custom_symbol_data data{};
};

// ---- the initialisers ----

TEST_F(CustomSymbolTest, InitialisersGiveEveryField) {
    custom_symbol_data d;
    custom_symbol_text_data t;
    custom_symbol_leader_data l;
    // Fills the records with a pattern that is neither 0 nor any expected value, so a field that
    // an initialiser skips is found out.
    std::memset(static_cast<void*>(&d), 0x5a, sizeof d);
    std::memset(static_cast<void*>(&t), 0x5a, sizeof t);
    std::memset(static_cast<void*>(&l), 0x5a, sizeof l);
    // No session is needed.
    fresh();
    EXPECT_EQ(KX_DRF_initialize_custom_symbol_data(&d), 0);
    EXPECT_EQ(KX_DRF_initialize_custom_symbol_text_data(&t), 0);
    EXPECT_EQ(KX_DRF_initialize_leader_data(&l), 0);
    EXPECT_EQ(d.geometry, nullptr);
    EXPECT_EQ(d.num_geometry, 0);
    EXPECT_EQ(d.texts, nullptr);
    EXPECT_EQ(d.num_texts, 0);
    EXPECT_EQ(d.definition_value, 0);
    EXPECT_EQ(d.pairs, nullptr);
    EXPECT_EQ(d.num_pairs, 0);
    EXPECT_EQ(d.leaders, nullptr);
    EXPECT_EQ(d.angle, 0.0);
    EXPECT_EQ(d.scale, 1.0);
    EXPECT_EQ(d.origin[0], 0.0);
    EXPECT_EQ(d.origin[1], 0.0);
    EXPECT_EQ(d.origin[2], 0.0);
    EXPECT_EQ(t.note, NULL_TAG);
    EXPECT_EQ(t.text_type, 0);
    EXPECT_EQ(t.title, nullptr);
    EXPECT_EQ(t.values[0], 0.0);
    EXPECT_EQ(t.values[1], 0.0);
    EXPECT_EQ(t.values[2], 0.0);
    EXPECT_EQ(t.strings, nullptr);
    EXPECT_EQ(t.num_strings, 0);
    EXPECT_EQ(t.default_index, -1);  // no default string
    EXPECT_EQ(t.text, nullptr);
    EXPECT_EQ(l.num_leaders, 0);
    EXPECT_EQ(l.attach_objects, nullptr);
    EXPECT_EQ(l.orientation, 0);
    EXPECT_EQ(l.segments, nullptr);
    // A missing record has the same code in the three initialisers.
    EXPECT_EQ(KX_DRF_initialize_custom_symbol_data(nullptr), 1105004);
    EXPECT_EQ(KX_DRF_initialize_custom_symbol_text_data(nullptr), 1105004);
    EXPECT_EQ(KX_DRF_initialize_leader_data(nullptr), 1105004);
}

// ---- geometry and texts ----

// Three curves and two texts make five pieces: the curves in their order,
// then the texts' notes in theirs.
TEST_F(CustomSymbolTest, PiecesAreTheCurvesThenTheNotes) {
    // The texts name the second note first, so the expected order n2, n1 can come only from the
    // order of the texts, not from that of creation. Types 4 and 5 are used because they leave the
    // notes' text alone.
    const tag n1 = note("N1"), n2 = note("N2");
    custom_symbol_text_data texts[2] = {text_of(n2, 5), text_of(n1, 4)};
    data.geometry = lines.data();
    data.num_geometry = 3;
    data.texts = texts;
    data.num_texts = 2;
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
    ASSERT_NE(symbol, NULL_TAG);
    int count = 0;
    tag* pieces = nullptr;
    ASSERT_EQ(KX_DRF_ask_custom_symbol_pieces(symbol, &count, &pieces), 0);
    // The count must be right before five pieces are read from the array.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<tag>(pieces, pieces + 5), (std::vector<tag>{lines[0], lines[1], lines[2], n2, n1}));
    KX_free(pieces);
}

// Each text type as the attribute keeps it, and what it does to its note.
TEST_F(CustomSymbolTest, TextTypesAsKeptAndTheirNotes) {
    const char* list[] = {"S0", "S1", "S2"};
    struct Case {
        const char* what;
        int type;
        const char* text;
        int default_index;
        std::vector<std::string> strings;
        std::array<int, 3> integers;
        std::array<double, 3> reals;
        const char* note_after;
    } cases[] = {
        {"type 0 replaces the note's text", 0, "ALPHA", -1, {"ALPHA"}, {}, {}, "ALPHA"},
        {"type 3 too", 3, "GAMMA", -1, {"GAMMA"}, {}, {}, "GAMMA"},
        {"type 1 with default 1 shows strings[1]", 1, nullptr, 1, {"S0", "S1", "S2"}, {}, {}, "S1"},
        {"type 2 with the last default", 2, nullptr, 2, {"S0", "S1", "S2"}, {}, {}, "S2"},
        {"type 1 without a default leaves the note", 1, nullptr, -1, {"S0", "S1", "S2"}, {}, {}, "NOTE"},
        {"type 4 truncates toward zero", 4, nullptr, -1, {}, {2, -2, 0}, {}, "NOTE"},
        {"type 5 keeps the reals", 5, nullptr, -1, {}, {}, {2.9, -2.9, 0.5}, "NOTE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new note that reads "NOTE", so the last column tells a text that was
        // replaced from one that was left.
        const tag n = note("NOTE");
        custom_symbol_text_data t = text_of(n, c.type);
        t.title = "TITLE";
        t.text = c.text;
        // The values are set for all types, though only 4 and 5 keep them. The negative one shows
        // the rounding: -2.9 becomes -2, where rounding down would give -3.
        t.values[0] = 2.9, t.values[1] = -2.9, t.values[2] = 0.5;
        // The strings are given only to the types that choose from a list. The other types expect
        // either their one text or an empty list.
        if (c.type == 1 || c.type == 2) t.strings = list, t.num_strings = 3;
        t.default_index = c.default_index;
        data.texts = &t;
        data.num_texts = 1;
        tag symbol = NULL_TAG;
        ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
        const std::vector<tag> atts = attributes(symbol);
        ASSERT_EQ(atts.size(), 1u);
        const host::symbols::AttributeText a = host::symbols::attribute_text(atts[0]);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.note, n);
        EXPECT_EQ(a.title, "TITLE");
        EXPECT_EQ(a.strings, c.strings);
        // The default index is checked only for the two list types; in the other rows it stays at
        // -1.
        if (c.type == 1 || c.type == 2) EXPECT_EQ(a.default_index, c.default_index);
        if (c.type == 4) EXPECT_EQ(a.integers, c.integers);
        if (c.type == 5) EXPECT_EQ(a.reals, c.reals);
        EXPECT_EQ(note_text(n), c.note_after);
    }
}

// A text's note with an added block: the last block is the one replaced.
TEST_F(CustomSymbolTest, TheNotesLastBlockIsReplaced) {
    // The note ends up with two pieces of text, its own and the added block, so the test can see
    // which of them the symbol's text goes to.
    const tag n = note("MAIN");
    drf_text_line line{};
    std::strcpy(line, "BLOCK");
    tag object = n;
    int kind = 12, count = 1;
    const double at[2] = {160, 60};
    ASSERT_EQ(KX_DRF_cre_text_block(&object, &kind, at, &count, &line), 0);
    custom_symbol_text_data t = text_of(n, 0);
    t.text = "LAST";
    data.texts = &t;
    data.num_texts = 1;
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
    // The note's main text is untouched, and the block keeps its kind 12: the words are replaced
    // within the block, and no new block is added.
    EXPECT_EQ(note_text(n), "MAIN");
    const auto blocks = host::annotation::text_blocks(n);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"LAST"}));
    EXPECT_EQ(blocks[0].kind, 12);
}

// A text of type 6 fails the creation with the host's internal error: no
// symbol is made and a note that an earlier text replaced is as it was.
TEST_F(CustomSymbolTest, AnUnknownTextTypeCreatesNothing) {
    const tag n = note("KEPT");
    // Both texts use the same note. The first is valid and would change it, and the second fails,
    // so the test sees whether work already done is taken back.
    custom_symbol_text_data texts[2] = {text_of(n, 0), text_of(n, 6)};
    texts[0].text = "CHANGED";
    data.geometry = lines.data();
    data.num_geometry = 3;
    data.texts = texts;
    data.num_texts = 2;
    const int before = symbols();
    // Counted after the note and the texts are ready, so that any difference is a block the failed
    // creation left behind.
    const std::size_t blocks = ctl::live_blocks();
    ctl::set_journal(true);
    // The journal is cleared after it is switched on, so the counts read from it belong to this
    // one creation.
    ctl::clear_journal();
    tag symbol = 77;
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), kInternal);
    EXPECT_EQ(ctl::call_count("ERROR_internal"), 1);
    ctl::set_journal(false);
    EXPECT_EQ(symbol, NULL_TAG);
    EXPECT_EQ(symbols(), before);
    // The first text would have left "CHANGED" here.
    EXPECT_EQ(note_text(n), "KEPT");
    EXPECT_EQ(ctl::live_blocks(), blocks);
}

// ---- leaders ----

// Without leaders no leader record is made.
TEST_F(CustomSymbolTest, NoLeaders) {
    // Runs once with no record at all and once with an initialised record that has 0 leaders; the
    // two must have the same effect.
    for (bool empty_record : {false, true}) {
        SCOPED_TRACE(empty_record);
        custom_symbol_leader_data l;
        KX_DRF_initialize_leader_data(&l);
        data.leaders = empty_record ? &l : nullptr;
        ctl::set_journal(true);
        ctl::clear_journal();
        tag symbol = NULL_TAG;
        ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
        EXPECT_EQ(ctl::call_count("LEADER_init_default_spec"), 0);
        EXPECT_TRUE(host::symbols::leaders(symbol).empty());
        ctl::set_journal(false);
    }
}

// A leader without points runs from the symbol's origin to its object's
// real point (the line's nearest point); one with two points through
// point 1 and then point 0, and on to the line's point nearest point 0.
TEST_F(CustomSymbolTest, LeaderPathsRunBackThroughThePoints) {
    double p0[3] = {30, 8, 0}, p1[3] = {35, 40, 0};
    double* points[2] = {p0, p1};
    // The first leader has no points of its own and the second has two. Both go to the same line,
    // so the difference in their ends comes from the paths alone.
    custom_symbol_leader_segment segments[2] = {{0, nullptr}, {2, points}};
    tag attach[2] = {lines[0], lines[0]};
    custom_symbol_leader_data l;
    KX_DRF_initialize_leader_data(&l);
    l.num_leaders = 2;
    l.attach_objects = attach;
    l.segments = segments;
    data.leaders = &l;
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
    const std::vector<host::symbols::LeaderPath> paths = host::symbols::leaders(symbol);
    ASSERT_EQ(paths.size(), 2u);
    using P = std::array<double, 3>;
    // From the origin (40, 20.5) the nearest point of the line x = 10 is straight across at (10,
    // 20.5).
    EXPECT_EQ(paths[0].points, (std::vector<P>{{40, 20.5, 0}, {10, 20.5, 0}}));
    EXPECT_EQ(paths[0].object, lines[0]);
    // The end is found from the last point passed, (30, 8), which gives (10, 8). Measured from the
    // origin it would be (10, 20.5) again.
    EXPECT_EQ(paths[1].points, (std::vector<P>{{40, 20.5, 0}, {35, 40, 0}, {30, 8, 0}, {10, 8, 0}}));
    EXPECT_EQ(paths[1].object, lines[0]);
}

// A leader's end follows its object at the model's update, and the symbol
// draws the leader there: the top edge at the block's end (x = len, z = 20)
// seen from the symbol's origin (40, 20.5, 0) and from a point of the path.
TEST_F(CustomSymbolTest, LeaderEndsFollowTheirObjectAtUpdates) {
    // The edge runs along y at a fixed x and z, so a leader's end takes its y from the point
    // before it and its x and z from the edge.
    const tag end = edge_between({100, 0, 20}, {100, 50, 20});
    ASSERT_NE(end, NULL_TAG);
    double bend[3] = {70, 44, 0};
    double* points[1] = {bend};
    custom_symbol_leader_segment segments[2] = {{0, nullptr}, {1, points}};
    tag attach[2] = {end, end};
    custom_symbol_leader_data l;
    KX_DRF_initialize_leader_data(&l);
    l.num_leaders = 2;
    l.attach_objects = attach;
    l.segments = segments;
    data.leaders = &l;
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
    using P = std::array<double, 3>;
    ASSERT_EQ(host::symbols::leaders(symbol)[1].points.back(), (P{100, 44, 20}));
    // Changes the block's length from 100 to 123.5. The model moves at the update and not at the
    // edit, so both calls are needed before the paths are read.
    ASSERT_EQ(KX_MODL_edit_exp("len=123.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::vector<host::symbols::LeaderPath> paths = host::symbols::leaders(symbol);
    ASSERT_EQ(paths.size(), 2u);
    // The edge is searched for again at its new place, and the leader must name that same edge as
    // its object.
    const tag moved = edge_between({123.5, 0, 20}, {123.5, 50, 20});
    EXPECT_EQ(paths[0].object, moved);
    // Only the last point has moved, from x = 100 to x = 123.5. The origin and the bend at (70,
    // 44) are fixed places and stay.
    EXPECT_EQ(paths[0].points, (std::vector<P>{{40, 20.5, 0}, {123.5, 20.5, 20}}));
    EXPECT_EQ(paths[1].points, (std::vector<P>{{40, 20.5, 0}, {70, 44, 0}, {123.5, 44, 20}}));
}

// The orientation reaches the host as its side: 0 as -1, 1 to 4 as they
// are; 5 fails with the host's internal error and makes nothing.
TEST_F(CustomSymbolTest, LeaderOrientations) {
    OneLeader one;
    give_one_leader(one, lines[1]);
    // A reference to the record that data points to, so setting the orientation here changes the
    // next creation.
    custom_symbol_leader_data& l = one.record;
    for (auto [orientation, side] : {std::pair{0, -1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}) {
        SCOPED_TRACE(orientation);
        l.orientation = orientation;
        tag symbol = NULL_TAG;
        ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
        const auto paths = host::symbols::leaders(symbol);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].side, side);
    }
    l.orientation = 5;
    // Taken after the five good creations, so their symbols are not counted against the failing
    // one.
    const int before = symbols();
    const std::size_t blocks = ctl::live_blocks();
    ctl::set_journal(true);
    ctl::clear_journal();
    tag symbol = NULL_TAG;
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), kInternal);
    EXPECT_EQ(ctl::call_count("ERROR_internal"), 1);
    EXPECT_EQ(ctl::call_count("ANN_USRSYM_ask_class"), 0);  // failed before the creation
    ctl::set_journal(false);
    EXPECT_EQ(symbols(), before);
    EXPECT_EQ(ctl::live_blocks(), blocks);
}

// The leaders' points lie in the work view when it is a drafting member
// view; on the sheet (no member view) in none.
TEST_F(CustomSymbolTest, LeaderViewIsTheWorkMemberView) {
    OneLeader one;
    give_one_leader(one, lines[1]);
    // Makes a symbol and returns the view that was passed along with its leader's point, read from
    // the second argument of the journalled host call.
    const auto view_used = [&] {
        ctl::set_journal(true);
        ctl::clear_journal();
        tag symbol = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
        const auto calls = ctl::calls("ASSOC_init_new_point_structure");
        ctl::set_journal(false);
        EXPECT_EQ(calls.size(), 1u);
        // With no call recorded the answer is a tag of all ones, which matches neither NULL_TAG
        // nor the top view, so both comparisons below would fail.
        return calls.empty() ? tag(~0u) : static_cast<tag>(calls[0].arg[1]);
    };
    // The first half of the test holds only if the fixture starts outside a member view, so that
    // is checked and not assumed.
    EXPECT_FALSE(VIEW_is_drafting_member(DSS_VIEW_ask_work_view()) != 0);
    EXPECT_EQ(view_used(), NULL_TAG);
    ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    DSS_VIEW_change_work_view(top);
    // Confirms that the change of view took effect; otherwise the second call would test the sheet
    // again.
    ASSERT_EQ(DSS_VIEW_ask_work_view(), top);
    EXPECT_EQ(view_used(), top);
}

// ---- refusals ----

// Each bad description is refused with the code of its position (the
// record 1, the output 2, then the record's fields from 3: geometry 3,
// num_geometry 4, texts 5, num_texts 6, pairs 8, num_pairs 9, leaders 10)
// or 1175089 for a value that is not finite, before any host call: nothing
// is made. The limits pass.
TEST_F(CustomSymbolTest, BadDescriptionsAreRefusedBeforeAnyHostCall) {
    const tag n = note("NOTE");
    const char* list[] = {"S0", "S1", "S2"};
    const char* with_null[] = {"S0", nullptr};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double good_point[3] = {20, 30, 0}, bad_point[3] = {20, nan, 0};
    double* good_points[1] = {good_point};
    double* bad_points[1] = {bad_point};
    double* null_points[1] = {nullptr};
    int pairs[1][2] = {{3, 4}};
    struct Case {
        const char* what;
        // An edit receives a complete and valid description and changes it in one respect, so the
        // code can be traced to that change. The four arguments are the symbol, its text, its
        // leaders and the leader's segment.
        std::function<void(custom_symbol_data&, custom_symbol_text_data&, custom_symbol_leader_data&,
                           custom_symbol_leader_segment&)>
            edit;
        int code;
    } cases[] = {
        {"geometry count -1", [](auto& d, auto&, auto&, auto&) { d.num_geometry = -1; }, 1105007},
        {"geometry missing", [](auto& d, auto&, auto&, auto&) { d.geometry = nullptr; }, 1105006},
        {"text count -1", [](auto& d, auto&, auto&, auto&) { d.num_texts = -1; }, 1105014},
        {"texts missing", [](auto& d, auto&, auto&, auto&) { d.texts = nullptr; }, 1105013},
        {"pair count -1", [](auto& d, auto&, auto&, auto&) { d.num_pairs = -1; }, 1105027},
        {"pairs missing", [](auto& d, auto&, auto&, auto&) { d.pairs = nullptr; }, 1105016},
        {"leader count -1", [](auto&, auto&, auto& l, auto&) { l.num_leaders = -1; }, 1105028},
        {"attachments missing", [](auto&, auto&, auto& l, auto&) { l.attach_objects = nullptr; }, 1105028},
        {"segments missing", [](auto&, auto&, auto& l, auto&) { l.segments = nullptr; }, 1105028},
        {"segment count -1", [](auto&, auto&, auto&, auto& s) { s.num_points = -1; }, 1105028},
        {"segment points missing", [](auto&, auto&, auto&, auto& s) { s.points = nullptr; }, 1105028},
        {"a segment point missing", [&](auto&, auto&, auto&, auto& s) { s.points = null_points; }, 1105028},
        {"default past the strings", [](auto&, auto& t, auto&, auto&) { t.default_index = 3; }, 1105013},
        {"default -2", [](auto&, auto& t, auto&, auto&) { t.default_index = -2; }, 1105013},
        {"string count -1", [](auto&, auto& t, auto&, auto&) { t.num_strings = -1; }, 1105013},
        {"strings missing", [](auto&, auto& t, auto&, auto&) { t.strings = nullptr; }, 1105013},
        {"a string missing", [&](auto&, auto& t, auto&, auto&) { t.strings = with_null, t.num_strings = 2; }, 1105013},
        {"type 0 without its text", [](auto&, auto& t, auto&, auto&) { t.text_type = 0, t.text = nullptr; }, 1105013},
        {"type 4 value not finite", [&](auto&, auto& t, auto&, auto&) { t.text_type = 4, t.values[1] = nan; }, 1105013},
        {"type 4 value past an integer", [](auto&, auto& t, auto&, auto&) { t.text_type = 4, t.values[2] = 3e9; },
         1105013},
        {"angle not finite", [&](auto& d, auto&, auto&, auto&) { d.angle = nan; }, kCannotProcess},
        {"scale not finite", [&](auto& d, auto&, auto&, auto&) { d.scale = inf; }, kCannotProcess},
        {"origin not finite", [&](auto& d, auto&, auto&, auto&) { d.origin[2] = -inf; }, kCannotProcess},
        {"leader point not finite", [&](auto&, auto&, auto&, auto& s) { s.points = bad_points; }, kCannotProcess},
        // the limits
        {"default -1", [](auto&, auto& t, auto&, auto&) { t.default_index = -1; }, 0},
        {"default on the last string", [](auto&, auto& t, auto&, auto&) { t.default_index = 2; }, 0},
        {"counts 0 with no arrays",
         [](auto& d, auto&, auto&, auto&) {
             // Pointers and counts go together here: an array may be missing when its count is 0,
             // while the rows above refuse a missing array whose count is not.
             d.geometry = nullptr, d.num_geometry = 0, d.pairs = nullptr, d.num_pairs = 0, d.texts = nullptr,
             d.num_texts = 0, d.leaders = nullptr;
         },
         0},
        {"type 4 at the largest integer",
         [](auto&, auto& t, auto&, auto&) { t.text_type = 4, t.values[0] = 2147483647.9; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text starts as type 1 with three strings, so index 2 is the last one allowed and 3
        // is past the end. The integer limit is judged after truncation: 2147483647.9 becomes
        // 2147483647 and passes, while 3e9 does not fit.
        custom_symbol_text_data t = text_of(n, 1);
        t.strings = list, t.num_strings = 3, t.default_index = 0;
        custom_symbol_leader_segment s{1, good_points};
        tag attach = lines[0];
        custom_symbol_leader_data l;
        KX_DRF_initialize_leader_data(&l);
        l.num_leaders = 1, l.attach_objects = &attach, l.segments = &s;
        // A copy, so that the edits and the pointers to this pass's locals do not carry over into
        // data, which is used again after the loop.
        custom_symbol_data d = data;
        d.geometry = lines.data(), d.num_geometry = 3;
        d.texts = &t, d.num_texts = 1;
        d.pairs = pairs, d.num_pairs = 1;
        d.leaders = &l;
        c.edit(d, t, l, s);
        const int before = symbols();
        ctl::set_journal(true);
        ctl::clear_journal();
        tag symbol = 77;
        EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&d, &symbol), c.code);
        // This host call stands for the start of the real work. A refused description must not get
        // that far, so the check on the input comes before it.
        const int defined = ctl::call_count("ANN_SYMBOL_init_definition_data");
        ctl::set_journal(false);
        if (c.code != 0) {
            EXPECT_EQ(defined, 0);
            EXPECT_EQ(symbol, NULL_TAG);
            EXPECT_EQ(symbols(), before);
        } else {
            EXPECT_NE(symbol, NULL_TAG);
            // A row at the limits must make a symbol, so the checks are shown to be no stricter
            // than they should be.
            EXPECT_EQ(symbols(), before + 1);
        }
    }
    tag symbol = 77;
    // A missing record and a missing output have codes of their own. With the record missing, the
    // output is still set to NULL_TAG.
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(nullptr, &symbol), 1105004);
    EXPECT_EQ(symbol, NULL_TAG);
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, nullptr), 1105005);
    // A fresh process without KX_initialize: the same call now gives the code for a session that
    // was not started.
    fresh();
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 1105000);
}

// The creation's own refusal is the status: a text whose note is dead.
TEST_F(CustomSymbolTest, TheCreationsRefusalIsTheStatus) {
    const tag n = note("GONE");
    // The text itself is complete, with type 0 and its words given, so it passes the checks on the
    // input and the dead note is met later, by the creation.
    ASSERT_EQ(KX_OBJ_delete_object(n), 0);
    custom_symbol_text_data t = text_of(n, 0);
    t.text = "X";
    data.texts = &t;
    data.num_texts = 1;
    const int before = symbols();
    tag symbol = 77;
    EXPECT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 1175162);
    EXPECT_EQ(symbol, NULL_TAG);
    EXPECT_EQ(symbols(), before);
}

// ---- symbol attributes ----

TEST_F(CustomSymbolTest, SymbolAttributeObjects) {
    const tag n = note("ATT");
    custom_symbol_text_data t = text_of(n, 5);
    data.texts = &t;
    data.num_texts = 1;
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&data, &symbol), 0);
    // The attribute is an object that the symbol makes for its text. It is neither the note nor
    // the symbol, and the class test has to tell the three apart.
    const std::vector<tag> atts = attributes(symbol);
    ASSERT_EQ(atts.size(), 1u);
    EXPECT_TRUE(is_smsp_att_object(atts[0]));
    EXPECT_FALSE(is_smsp_att_object(n));
    EXPECT_FALSE(is_smsp_att_object(symbol));
    EXPECT_FALSE(is_smsp_att_object(NULL_TAG));
    // The arc is free to be deleted, as this symbol was given no geometry. A tag that is no longer
    // alive must give false, as the null tag does.
    const tag dead = lines[2];
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    EXPECT_FALSE(is_smsp_att_object(dead));
}

}  // namespace

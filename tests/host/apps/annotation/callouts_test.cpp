// Callouts: rows of annotations with a controlling member, built and read
// back; an annotation that dies leaves its callout (its row closes up, an
// empty row goes, another member controls); undo; the part file; the
// builder's refusals and the queries' checks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/callouts.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;
namespace pf = host::part_file;
using Rows = std::vector<std::vector<unsigned int>>;

// Checks callouts through the builder and the CALLOUT_ask_ queries, on a new part with six free
// annotations for each test. A test builds a callout, then destroys members, undoes, saves or
// edits the file's bytes, and compares the whole table that rows_of reads back with a literal one.
// Refusals are compared as codes: raised runs a call and gives the code it raised, or 0 when it
// raised none, so good and refused calls can share one table. The last test works below the
// queries, taking the saved section apart and writing altered copies of it.
int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

class CalloutTest : public ::testing::Test {
protected:
    // The order counts: the part must exist before it can become the display and work part, and
    // note() puts its annotations into part_. The six notes stand at x = 3, 13, 23, 33, 43 and 53;
    // the tests tell them apart by their index in notes_, not by position.
    void SetUp() override {
        host::control::reset();
        part_ = host::parts::create("callouts.prt");
        host::parts::set_display_part(part_);
        CONTEXT_set_work_part(part_);
        for (int i = 0; i < 6; ++i) notes_.push_back(note(10.0 * i + 3));
    }
    void TearDown() override { host::control::reset(); }

    unsigned int note(double x) const {
        ha::AnnotationSpec spec;
        spec.part = part_;
        spec.origin = {x, 7, 0};
        return ha::build(spec);
    }
    // The rows as the queries answer them.
    static Rows rows_of(unsigned int callout) {
        Rows out;
        const int n = CALLOUT_ask_number_rows(callout);
        for (int r = 0; r < n; ++r) {
            // The count is asked first because CALLOUT_ask_row_members gets a bare pointer and no
            // size, so the vector must already have room for the whole row.
            std::vector<unsigned int> row(static_cast<std::size_t>(CALLOUT_ask_row_member_count(callout, r)));
            CALLOUT_ask_row_members(callout, r, row.data());
            out.push_back(row);
        }
        return out;
    }
    // Three rows of 2, 3 and 1 members, the second row's middle one
    // controlling.
    unsigned int three_rows() const {
        return ha::build_callout({{{notes_[0], notes_[1]}, {notes_[2], notes_[3], notes_[4]}, {notes_[5]}}, notes_[3]});
    }

    unsigned int part_ = 0;
    std::vector<unsigned int> notes_;
};

TEST_F(CalloutTest, RowsAndMembersReadBackAsBuilt) {
    const unsigned int c = three_rows();
    EXPECT_EQ(rows_of(c), (Rows{{notes_[0], notes_[1]}, {notes_[2], notes_[3], notes_[4]}, {notes_[5]}}));
    EXPECT_EQ(CALLOUT_ask_controlling_member(c), notes_[3]);
    // The way back from member to callout must hold for members of every row, not just for the
    // controlling one.
    for (unsigned int n : notes_) EXPECT_EQ(CALLOUT_ask_callout_of_annotation(n), c);
    EXPECT_EQ(host::objects::require(c).cls, CALLOUT_ask_class());
    EXPECT_EQ(host::objects::require(c).part, part_);
    // No controlling member given: the first member of the first row.
    const unsigned int other = note(90);
    // A controlling member of 0 asks the builder for its default; it is not taken as a tag.
    const unsigned int second = ha::build_callout({{{other}}, 0});
    EXPECT_EQ(CALLOUT_ask_controlling_member(second), other);
    // A live annotation in no callout is an ordinary answer of 0, not an error.
    EXPECT_EQ(CALLOUT_ask_callout_of_annotation(note(95)), 0u);
}

TEST_F(CalloutTest, AnnotationsThatDieLeaveTheirCallout) {
    const unsigned int c = three_rows();
    // Rows go from {0,1} {2,3,4} {5} to {0,1} {2,4} {5} here, and to {0,1} {2,4} with the next
    // line, which empties the last row.
    host::entity::destroy_with_dependents(notes_[3]);  // the controlling one
    host::entity::destroy_with_dependents(notes_[5]);  // the last row's only member
    EXPECT_EQ(rows_of(c), (Rows{{notes_[0], notes_[1]}, {notes_[2], notes_[4]}}));
    // Control passes to the first member of the first row, not to a neighbour in the dead member's
    // own row.
    EXPECT_EQ(CALLOUT_ask_controlling_member(c), notes_[0]);
    EXPECT_EQ(CALLOUT_ask_callout_of_annotation(notes_[4]), c);
    // With its last member gone the callout stays alive with no rows and no controlling member, a
    // state that the builder itself refuses to make.
    for (unsigned int n : {notes_[0], notes_[1], notes_[2], notes_[4]}) host::entity::destroy_with_dependents(n);
    EXPECT_TRUE(host::objects::is_alive(c));
    EXPECT_EQ(CALLOUT_ask_number_rows(c), 0);
    EXPECT_EQ(CALLOUT_ask_controlling_member(c), 0u);
}

TEST_F(CalloutTest, UndoTakesTheCalloutAndTheDeathsBack) {
    int st = 0;
    const unsigned int before = UNDO_JQ_set_mark(UNDO_VISIBLE, "before", &st);
    const unsigned int c = three_rows();
    // The second mark lies between the building and the death, so undoing to it brings back only
    // the dead member, while undoing to the first one takes the callout away as well.
    const unsigned int made = UNDO_JQ_set_mark(UNDO_VISIBLE, "made", &st);
    host::entity::destroy_with_dependents(notes_[3]);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(made, nullptr), 0);
    // The same tags are expected again, with notes_[3] back in the middle of its row and back in
    // control.
    EXPECT_EQ(rows_of(c), (Rows{{notes_[0], notes_[1]}, {notes_[2], notes_[3], notes_[4]}, {notes_[5]}}));
    EXPECT_EQ(CALLOUT_ask_controlling_member(c), notes_[3]);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(c));
    EXPECT_EQ(CALLOUT_ask_callout_of_annotation(notes_[0]), 0u);
}

TEST_F(CalloutTest, ThePartFileKeepsRowsAndTheControllingMember) {
    const unsigned int c = three_rows();
    // The reopened part is searched by name, so the expectations need no tag from before the save.
    host::objects::set_name(c, "CALLOUT_A");
    for (std::size_t i = 0; i < notes_.size(); ++i) host::objects::set_name(notes_[i], "NOTE_" + std::to_string(i));
    // This death comes before the save, so the file must hold the closed-up first row, with NOTE_0
    // alone in it.
    host::entity::destroy_with_dependents(notes_[1]);
    const unsigned int read = save_and_reopen(part_, "callouts_saved.prt");
    ASSERT_NE(read, 0u);
    // Gives 0 when no object has the name. The 0u keeps both returns of one type, which the
    // deduced return type of the lambda needs.
    auto named = [&](const std::string& name) {
        for (unsigned int t : host::objects::objects_of_part(read))
            if (host::objects::require(t).name == name) return t;
        return 0u;
    };
    const unsigned int back = named("CALLOUT_A");
    ASSERT_NE(back, 0u);
    EXPECT_EQ(rows_of(back),
              (Rows{{named("NOTE_0")}, {named("NOTE_2"), named("NOTE_3"), named("NOTE_4")}, {named("NOTE_5")}}));
    EXPECT_EQ(CALLOUT_ask_controlling_member(back), named("NOTE_3"));
    EXPECT_EQ(CALLOUT_ask_callout_of_annotation(named("NOTE_5")), back);
}

TEST_F(CalloutTest, TheBuilderRefusesRowsThatMakeNoCallout) {
    const unsigned int taken = note(120);
    ha::build_callout({{{taken}}, 0});
    const double ends[6] = {1, 2, 0, 4, 6, 0};
    unsigned int line = 0;
    // A live object of the same part that is no annotation, for the case that must fail on its
    // kind alone.
    ES_create_line_in_part(part_, ends, &line);
    const unsigned int dead = note(130);
    host::entity::destroy_with_dependents(dead);
    // Counted after the other callout, the line and the dead note are dealt with, so any
    // difference later comes from the refused calls.
    const std::size_t objects_before = host::objects::objects_of_part(part_).size();
    const unsigned int a = notes_[0], b = notes_[1];
    struct Case {
        const char* name;
        ha::CalloutSpec spec;
        int code;
    };
    // The cases share a and b, so each refusal must leave them free. If one call did build a
    // callout, the later cases would be refused for the wrong reason.
    const Case cases[] = {
        {"no rows", {{}, 0}, HOST_ERR_BAD_ARGUMENT},
        {"an empty row", {{{a}, {}}, 0}, HOST_ERR_BAD_ARGUMENT},
        {"a member twice", {{{a, b}, {a}}, 0}, HOST_ERR_BAD_ARGUMENT},
        {"no annotation", {{{a, line}}, 0}, HOST_ERR_BAD_ARGUMENT},
        {"in another callout", {{{a}, {taken}}, 0}, HOST_ERR_BAD_ARGUMENT},
        {"controlling out of the rows", {{{a, b}}, notes_[2]}, HOST_ERR_BAD_ARGUMENT},
        {"a dead member", {{{a, dead}}, 0}, HOST_ERR_DEAD_TAG},
    };
    for (const Case& c : cases) EXPECT_EQ(raised([&] { ha::build_callout(c.spec); }), c.code) << c.name;
    EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects_before);
    EXPECT_EQ(CALLOUT_ask_callout_of_annotation(a), 0u);
}

TEST_F(CalloutTest, QueriesCheckTheirObjectsAndRows) {
    const unsigned int c = three_rows();
    const double ends[6] = {1, 2, 0, 4, 6, 0};
    unsigned int line = 0;
    ES_create_line_in_part(part_, ends, &line);
    // Three places are enough for the longest row of this callout.
    unsigned int out[3] = {};
    struct Case {
        const char* name;
        std::function<void()> call;
        int code;
    };
    // With three rows the good indices are 0 to 2, so -1 and 3 are the nearest bad ones and 2 must
    // pass. Tag 0 counts as a dead object, while a live object of another kind gives the wrong
    // class.
    const Case cases[] = {
        {"row -1", [&] { CALLOUT_ask_row_member_count(c, -1); }, HOST_ERR_BAD_ARGUMENT},
        {"row 3 of 3", [&] { CALLOUT_ask_row_member_count(c, 3); }, HOST_ERR_BAD_ARGUMENT},
        {"row 2 of 3", [&] { CALLOUT_ask_row_members(c, 2, out); }, 0},
        {"null members", [&] { CALLOUT_ask_row_members(c, 0, nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"an annotation as callout", [&] { CALLOUT_ask_number_rows(notes_[0]); }, HOST_ERR_WRONG_CLASS},
        {"a line's callout", [&] { CALLOUT_ask_callout_of_annotation(line); }, HOST_ERR_WRONG_CLASS},
        {"no object", [&] { CALLOUT_ask_controlling_member(0); }, HOST_ERR_DEAD_TAG},
    };
    for (const Case& k : cases) EXPECT_EQ(raised(k.call), k.code) << k.name;
    // Proves that the one good call in the table did fill the array: row 2 holds notes_[5] alone.
    EXPECT_EQ(out[0], notes_[5]);
}

// Damaged rows of section "CALO" are refused with nothing left behind; so
// is a callout whose row is missing.
TEST_F(CalloutTest, DamagedRowsAreRefused) {
    ha::build_callout({{{notes_[0], notes_[1]}, {notes_[2]}}, notes_[2]});
    ha::build_callout({{{notes_[3]}}, 0});
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    // Points into image, which stays unchanged from here on; the altered sections are put into
    // copies.
    std::string* section = nullptr;
    for (auto& [id, bytes] : image.sections)
        if (id == "CALO") section = &bytes;
    ASSERT_NE(section, nullptr);
    // The rows as written: each callout's number; the first one's members
    // (row 0: two, row 1: one) and the second one's.
    pf::Reader in(*section);
    // The section is a count, then for each callout its number, a byte length and that many bytes.
    // Those bytes hold the controlling member, the number of rows, and each row's member count and
    // members.
    ASSERT_EQ(in.u32(), 2u);
    // The numbers that the file uses for the two callouts and for notes_[0] to notes_[3]. They are
    // read from the file, so the test assumes no numbering.
    std::uint32_t callout[2], m[4];
    for (int i = 0; i < 2; ++i) {
        callout[i] = in.u32();
        pf::Reader row(in.raw(in.u32()));
        row.u32();  // the controlling member
        if (i == 0) {
            ASSERT_EQ(row.u32(), 2u);
            ASSERT_EQ(row.u32(), 2u);
            // The comma operator runs its left side first, so the two reads happen in file order.
            m[0] = row.u32(), m[1] = row.u32();
            ASSERT_EQ(row.u32(), 1u);
            m[2] = row.u32();
        } else {
            ASSERT_EQ(row.u32(), 1u);
            ASSERT_EQ(row.u32(), 1u);
            m[3] = row.u32();
        }
    }
    // Writes one callout's bytes in the order read above. For the rows {m[0], m[1]} {m[2]}
    // controlled by m[2] the values are m[2], 2, 2, m[0], m[1], 1, m[2].
    auto row_bytes = [](std::uint32_t controlling, const std::vector<std::vector<std::uint32_t>>& rows) {
        pf::Writer w;
        w.u32(controlling);
        w.u32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& r : rows) {
            w.u32(static_cast<std::uint32_t>(r.size()));
            for (std::uint32_t n : r) w.u32(n);
        }
        return w.take();
    };
    auto payload = [](const std::vector<std::pair<std::uint32_t, std::string>>& rows) {
        pf::Writer w;
        w.u32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& [number, bytes] : rows) w.u32(number), w.str(bytes);
        return w.take();
    };
    // The second callout's row stays good in every case that carries it, so a refusal must come
    // from what was done to the first.
    const std::string second = row_bytes(m[3], {{m[3]}});
    auto with = [&](const std::string& first) { return payload({{callout[0], first}, {callout[1], second}}); };
    struct Case {
        const char* what;
        std::string payload;
    };
    // Each case spoils one thing. For "more rows than bytes" the four bytes of the controlling
    // number are kept and the row count is replaced by a huge one with nothing behind it.
    const Case cases[] = {
        {"controlling out of the rows", with(row_bytes(m[3], {{m[0], m[1]}, {m[2]}}))},
        {"controlling without rows", with(row_bytes(m[0], {}))},
        {"an empty row", with(row_bytes(m[2], {{m[0], m[1]}, {}, {m[2]}}))},
        {"a member twice", with(row_bytes(m[2], {{m[0], m[2]}, {m[2]}}))},
        {"the part as a member", with(row_bytes(m[2], {{0}, {m[2]}}))},
        {"a member of no number", with(row_bytes(m[2], {{999999}, {m[2]}}))},
        {"a callout as a member", with(row_bytes(m[2], {{callout[1]}, {m[2]}}))},
        {"a member in both callouts", with(row_bytes(m[2], {{m[0], m[3]}, {m[2]}}))},
        {"more rows than bytes", with(row_bytes(m[2], {}).substr(0, 4) + std::string("\xff\xff\xff\x0f", 4))},
        {"a row of a note", payload({{m[0], row_bytes(m[2], {{m[2]}})}, {callout[1], second}})},
        {"a callout without its row", payload({{callout[1], second}})},
    };
    const auto live = [] { return host::objects::live_objects().size(); };
    int code = 0;
    {
        // A control: the undamaged rows, rewritten by the same helpers, must load. Without it a
        // mistake in the helpers' layout would make every case below pass for the wrong reason.
        pf::Image sound = image;
        for (auto& [id, bytes] : sound.sections)
            if (id == "CALO") bytes = with(row_bytes(m[2], {{m[0], m[1]}, {m[2]}}));
        EXPECT_NE(pf::apply(sound, "sound.prt", &code), 0u) << code;
    }
    // Taken after the good load, whose part stays open and would otherwise be counted as left
    // behind.
    const std::size_t with_sound = live();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that one damage does not carry over into the next.
        pf::Image spoilt = image;
        for (auto& [id, bytes] : spoilt.sections)
            if (id == "CALO") bytes = c.payload;
        EXPECT_EQ(pf::apply(spoilt, "spoilt.prt", &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        // The count over all live objects shows that a refused load also removed what it had
        // already made.
        EXPECT_EQ(live(), with_sound);
    }
}

}  // namespace

// The creators of text annotations on the holed block's top view at scale
// 0.5 (the hole's centre at (100, 200) on the drawing, radius 10 there 5).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/store/entities/display.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"

namespace {

using kxtest::lines_of;

namespace ha = host::annotation;

// The text origin and the leader point shared by the tests. The leader point is about 22.4 from
// the hole's centre (100, 200), far outside the rim's 5, so a leader that simply ended where it
// was asked to would fail the rim checks. It also lies left of the origin (120 < 130), which
// decides the side of the text box the leader leaves from.
constexpr double kOrigin[3] = {130, 220, 0};
constexpr double kLeader[3] = {120, 210, 0};

// Distance in the drawing's plane. The z coordinate is not read, so arrays of two numbers, such as
// a centre or an arrow's place, can be passed as well as points of three.
double apart(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Adds readers to the drawing fixture. They go through the public queries, so a test sees a leader
// or an arrow as a caller of the library would, and they free what those queries hand out.
class DrfCreateTest : public DrfTest {
protected:
    // The drafting objects of the part (the font table that the first
    // measure makes is none of them).
    std::size_t objects() const {
        // Tests compare this count before and after a call: a refused creation must leave it as it
        // was and a good one must raise it by one per object.
        std::size_t n = 0;
        for (tag t : host::objects::objects_of_part(part)) n += host::objects::find(t)->type == 25;
        return n;
    }
    // An association to an object as seen in the top view. The record is initialised first, so the
    // fields that are not set here hold their initial values and not stack contents.
    annotation_assoc on(tag object, int type, int modifier) const {
        annotation_assoc a;
        KX_DRF_init_object_structure(&a);
        a.object = object, a.object_view = top, a.assoc_type = type, a.assoc_modifier = modifier;
        return a;
    }
    // The label's leader: its two ends as the line walk reads them.
    std::array<double, 6> leader_of(tag annotation) const {
        drf_line_subentity* lines = nullptr;
        // Starts as zeros, so if the walk gives no line the comparisons that follow fail on known
        // numbers and not on random ones.
        std::array<double, 6> ends{};
        const int n = KX_DRF__ask_line_subentity(annotation, &lines);
        EXPECT_EQ(n, 1);
        // One line is six numbers in a row: entries 0 to 2 are the end at the text and 3 to 5 the
        // end at the object. That is why callers pass ends.data() + 3 for the far end.
        if (n == 1 && lines[0].points) std::copy(lines[0].points[0], lines[0].points[0] + 6, ends.begin());
        // The arrays inside the records go before the array of records; freed the other way round,
        // their pointers would be lost.
        for (int i = 0; i < n; ++i) {
            KX_free(lines[i].segments);
            KX_free(lines[i].points);
        }
        KX_free(lines);
        return ends;
    }
    std::array<double, 2> arrow_of(tag annotation) const {
        drf_arrow_info* arrows = nullptr;
        EXPECT_EQ(KX_DRF__ask_arrow_info(annotation, 1, &arrows), 0);
        // Copied out before the host's array is freed. Only x and y are kept, which is what
        // apart() reads.
        std::array<double, 2> p{arrows[0].origin[0], arrows[0].origin[1]};
        KX_free(arrows);
        return p;
    }
};

// ---- notes ----

// "HOLE" / "DIA 20" in Blockfont (fixed pitch) at 3.5: the box is as wide
// as six advances of the font at that size, and the note has both lines.
TEST_F(DrfCreateTest, NoteIsMeasuredInTheFixedPitchFont) {
    // The second line is the longer one, with six characters against four, so the box must take
    // its width from the widest line and not from the first.
    const char* texts[] = {"HOLE", "DIA 20"};
    const double origin[3] = {40, 250, 0};
    tag note = 77;
    ASSERT_EQ(KX_DRF_create_note(2, texts, origin, 0, &note), 0);
    ASSERT_NE(note, NULL_TAG);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(note, &type, &subtype);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(subtype, 1);
    const ha::TextAnnotationView v = ha::text_annotation(note);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.lines, (std::vector<std::string>{"HOLE", "DIA 20"}));
    EXPECT_EQ(v.lettering.font, 0);
    EXPECT_DOUBLE_EQ(v.lettering.size, 3.5);
    // The advance is for a letter size of 1, hence the factor 3.5 below. In a fixed pitch font the
    // letter D stands for any character, the blank in "DIA 20" included.
    const double pitch = ha::advance(part, 0, "D");
    // With a pitch of 0 both width checks would compare 0 with 0 and prove nothing.
    ASSERT_GT(pitch, 0.0);
    EXPECT_NEAR(v.box.width, 6 * pitch * 3.5, 1e-9);
    ASSERT_EQ(v.box.line_widths.size(), 2u);
    EXPECT_NEAR(v.box.line_widths[0], 4 * pitch * 3.5, 1e-9);
    // One note object: the drawing's notes read it too.
    EXPECT_EQ(host::drawing::note_text(note), "HOLE\nDIA 20");
    double at[2];
    host::drawing::note_position(note, at);
    EXPECT_DOUBLE_EQ(at[0], 40);
    EXPECT_DOUBLE_EQ(at[1], 250);
    // The creator must also have asked for the new note to be displayed; the host keeps the
    // regenerated objects in this list.
    const auto& regen = host::display::state().regenerated;
    EXPECT_NE(std::find(regen.begin(), regen.end(), note), regen.end());
}

// ---- labels ----

// A label on the rim (type 3, modifier 0): one leader from the text box to
// the rim point with an arrow there; both follow the rim when the hole
// grows to radius 15.
TEST_F(DrfCreateTest, LabelLeaderEndsAtTheRimAndFollowsIt) {
    const tag rim_edge = rim();
    ASSERT_NE(rim_edge, NULL_TAG);
    // Type 3 with modifier 0 is used again when the position is asked below, so the expected point
    // and the leader's end are found by the same rule.
    const annotation_assoc a = on(rim_edge, 3, 0);
    const auto lines = lines_of({"RIM"});
    tag label = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_label(1, lines.data(), kOrigin, 1, &a, kLeader, &label), 0);
    ASSERT_NE(label, NULL_TAG);
    // Just the number of leaders matters here, and the record is released at once. The geometry is
    // read later through leader_of and arrow_of.
    drf_leader_info* leader = nullptr;
    EXPECT_EQ(KX_DRF__ask_leader_info(label, &leader), 1);
    KX_DRF__free_leader(&leader);
    double rim_point[3];
    // The expected point comes from the host's own position query and not from the label. The
    // check on the centre distance then ties it to the geometry: radius 10 at scale 0.5 gives 5.
    KX_DRF__ask_position_on_object(rim_edge, top, 70, 3, 3, 0, rim_point);
    const double centre[2] = {100, 200};
    EXPECT_NEAR(apart(rim_point, centre), 5, 1e-6);
    auto ends = leader_of(label);
    EXPECT_NEAR(apart(ends.data() + 3, rim_point), 0, 1e-9);
    EXPECT_NEAR(apart(arrow_of(label).data(), rim_point), 0, 1e-9);
    // The leader starts at the middle of the box's left side (the point lies
    // to the left of the text).
    const ha::TextAnnotationView v = ha::text_annotation(label);
    // The start is (130, 220 + half the box height), so the text origin is the lower left corner
    // of the box.
    EXPECT_NEAR(ends[0], kOrigin[0], 1e-9);
    EXPECT_NEAR(ends[1], kOrigin[1] + v.box.height / 2, 1e-9);

    // The diameter 30 gives radius 15, drawn at scale 0.5 as 7.5. The edge's tag is used again
    // afterwards without a new search, so it has to survive the change of the model.
    set_hole_diameter(30);
    double moved[3];
    KX_DRF__ask_position_on_object(rim_edge, top, 70, 3, 3, 0, moved);
    EXPECT_NEAR(apart(moved, centre), 7.5, 1e-6);
    // The leader is read a second time from the label itself, without any call that edits the
    // label. A stored end point that was not updated would still lie 5 from the centre.
    ends = leader_of(label);
    EXPECT_NEAR(apart(ends.data() + 3, moved), 0, 1e-9);
    EXPECT_NEAR(apart(arrow_of(label).data(), moved), 0, 1e-9);
}

// The creator table: kind, attachment, object record or none, leader type
// and corner give a status and an object or none.
TEST_F(DrfCreateTest, CreatorTable) {
    // One table serves both creators; the label creator takes neither a leader type nor a corner,
    // so those columns stay 0 in its rows.
    enum Kind { label, frame };
    const tag rim_edge = rim();
    struct Case {
        const char* name;
        Kind kind;
        int attachment;
        bool record;
        int leader_type, corner;
        int status;
        bool made;
    };
    // The rows fix the ranges of a frame: leader types 0 and 4 and attachments 0 and 4 are just
    // outside. A corner of 0 is refused with leader type 3 but accepted with types 1 and 2, so the
    // corner counts only where the leader starts from it. A missing record matters only for an
    // attached leader: the free label passes without one.
    const Case cases[] = {
        {"free label without a record", label, 2, false, 0, 0, 0, true},
        {"attached label without a record", label, 1, false, 0, 0, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, false},
        {"label attached (3) to the rim", label, 3, true, 0, 0, 0, true},
        {"frame without a record", frame, 1, false, 2, 0, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, false},
        {"frame leader type 0", frame, 1, true, 0, 0, KX_DRF_ERR_LEADER_TYPE_INVALID, false},
        {"frame leader type 4", frame, 1, true, 4, 0, KX_DRF_ERR_LEADER_TYPE_INVALID, false},
        {"frame attachment 0", frame, 0, true, 2, 0, KX_DRF_ERR_LEADER_ATTACHMENT_TYPE_INVALID, false},
        {"frame attachment 4", frame, 4, true, 2, 0, KX_DRF_ERR_LEADER_ATTACHMENT_TYPE_INVALID, false},
        {"frame from corner 5", frame, 1, true, 3, 5, KX_DRF_ERR_FRAME_CORNER_INVALID, false},
        {"frame from corner 0", frame, 1, true, 3, 0, KX_DRF_ERR_FRAME_CORNER_INVALID, false},
        {"frame from corner 4", frame, 1, true, 3, 4, 0, true},
        {"frame without leader", frame, 1, true, 1, 0, 0, true},
        {"free frame leader", frame, 2, true, 2, 0, 0, true},
    };
    const auto lines = lines_of({"A"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const annotation_assoc a = on(rim_edge, 3, 0);
        // A null record stands for a caller that gives no association, which is a different case
        // from a record whose object is null.
        const annotation_assoc* record = c.record ? &a : nullptr;
        const std::size_t before = objects();
        // Starts as a tag that is not null, so a refused call passes only if it writes NULL_TAG to
        // the output.
        tag made = 77;
        const int st = c.kind == label
                           ? KX_DRF_create_label(1, lines.data(), kOrigin, c.attachment, record, kLeader, &made)
                           : KX_DRF_create_gdt_symbol(1, lines.data(), kOrigin, c.leader_type, c.attachment, record,
                                                      kLeader, c.corner, &made);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(made != NULL_TAG, c.made);
        // Checks the part as well as the output, since a creator could return no tag and still
        // leave a half-made object behind.
        EXPECT_EQ(objects(), before + (c.made ? 1 : 0));
    }
}

// ---- feature control frames ----

// "A" reads back in frame normal form; a frame's compartments are as wide
// as their texts, and a leader from corner 2 starts at the box's upper
// right corner.
TEST_F(DrfCreateTest, FrameCompartmentsAndCorner) {
    const tag rim_edge = rim();
    // The same association serves the three frames; the creator takes it as const, so making one
    // frame does not alter the input of the next.
    const annotation_assoc a = on(rim_edge, 3, 0);
    struct Case {
        const char* line;
        const char* normal;
        std::vector<std::string> compartments;
    };
    // The rows go from a bare text to a complete line. "A" gains both the opening and the closing
    // marks, the second row is already in normal form and must come back unchanged, and the third
    // lacks only the last <+>, which is added.
    const Case cases[] = {
        {"A", "<&70><+>A<+><&90>", {"A"}},
        {"<&70><+>POS<+>0.1<+>A<+><&90>", "<&70><+>POS<+>0.1<+>A<+><&90>", {"POS", "0.1", "A"}},
        {"<&70><+>B<&90>", "<&70><+>B<+><&90>", {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = lines_of({c.line});
        tag frame = NULL_TAG;
        ASSERT_EQ(KX_DRF_create_gdt_symbol(1, lines.data(), kOrigin, 3, 1, &a, kLeader, 2, &frame), 0);
        const ha::TextAnnotationView v = ha::text_annotation(frame);
        ASSERT_EQ(v.lines.size(), 1u);
        EXPECT_EQ(v.lines[0], c.normal);
        ASSERT_EQ(v.compartments.size(), 1u);
        ASSERT_EQ(v.compartments[0].size(), c.compartments.size());
        double width = 0;
        for (std::size_t i = 0; i < c.compartments.size(); ++i) {
            // A compartment is exactly as wide as its text at size 3.5, with no margin. In the
            // second row "POS", "0.1" and "A" have 3, 3 and 1 characters, so the frame is 7
            // advances wide.
            EXPECT_NEAR(v.compartments[0][i], ha::advance(part, 0, c.compartments[i]) * 3.5, 1e-9);
            width += v.compartments[0][i];
        }
        // Corners are numbered from 1 and stored from index 0: corner 2, the upper right one, is
        // corners[1]. Its x less that of corners[0] is the whole width.
        EXPECT_NEAR(v.corners[1][0] - v.corners[0][0], width, 1e-9);
        EXPECT_EQ(v.frame_corner, 2);
        const auto ends = leader_of(frame);
        EXPECT_NEAR(ends[0], v.corners[1][0], 1e-9);
        EXPECT_NEAR(ends[1], v.corners[1][1], 1e-9);
    }
}

// ---- id symbols ----

// Type 1 (a circle) round "1" over "2" with a leader to the rim; the old
// entry refuses type 11 and leaves no tag; the modern one leaves the output
// to the host.
TEST_F(DrfCreateTest, IdSymbolOutlineAndOldEntry) {
    const tag rim_edge = rim();
    annotation_assoc a = on(rim_edge, 3, 0);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_id_symbol(1, "12", "3", kOrigin, 2, 1, &a, kLeader, &symbol), 0);
    const ha::TextAnnotationView v = ha::text_annotation(symbol);
    EXPECT_EQ(v.symbol_type, 1);
    EXPECT_EQ(v.lines, (std::vector<std::string>{"12", "3"}));
    // The text box grows by 3.5 in each direction and the circle spans the diagonal of the result.
    // A box of 2.5 by 4.5 would give 6 by 8 and an outline of 10.
    const double w = v.box.width + 3.5, h = v.box.height + 3.5;
    EXPECT_NEAR(v.outline[0], std::hypot(w, h), 1e-9);
    double rim_point[3];
    KX_DRF__ask_position_on_object(rim_edge, top, 70, 3, 3, 0, rim_point);
    EXPECT_NEAR(apart(arrow_of(symbol).data(), rim_point), 0, 1e-9);

    // Taken after the first symbol is made, so it covers the two calls of the old entry: the
    // refused one adds nothing and the good one adds a single object.
    const std::size_t before = objects();
    tag old = 77;
    EXPECT_EQ(uc5542(11, "1", "2", kOrigin, 2, 1, rim_edge, kLeader, &old), KX_DRF_ERR_ID_SYMBOL_TYPE_INVALID);
    EXPECT_EQ(old, NULL_TAG);
    // Attachment 2 is a free leader, so a null object is accepted here, whereas the attached call
    // above names the rim.
    EXPECT_EQ(uc5542(3, "1", "2", kOrigin, 1, 2, NULL_TAG, kLeader, &old), 0);
    EXPECT_NE(old, NULL_TAG);
    EXPECT_EQ(ha::text_annotation(old).symbol_type, 3);
    EXPECT_EQ(objects(), before + 1);
}

// ---- text blocks ----

TEST_F(DrfCreateTest, TextBlocks) {
    const auto one = lines_of({"NOTE"});
    tag label = NULL_TAG;
    // A free label is enough to carry blocks, and it needs no association record.
    ASSERT_EQ(KX_DRF_create_label(1, one.data(), kOrigin, 2, nullptr, kLeader, &label), 0);
    const double at[2] = {10, 20};
    int kind = 45, n = 1;
    // Kinds 45 and 0 lie on either side of the accepted range; 44 is accepted further down. The
    // answer 2 is the entry's own, not one of the KX_DRF_ERR codes.
    EXPECT_EQ(KX_DRF_cre_text_block(&label, &kind, at, &n, one.data()), 2);
    kind = 0;
    EXPECT_EQ(KX_DRF_cre_text_block(&label, &kind, at, &n, one.data()), 2);
    EXPECT_TRUE(ha::text_annotation(label).blocks.empty());
    const tag not_annotation = rim();
    // A valid kind, so the refusal that follows can come only from the object.
    kind = 3;
    EXPECT_EQ(KX_DRF_cre_text_block(&not_annotation, &kind, at, &n, one.data()), KX_DRF_ERR_INPUT_OBJECT_INVALID);
    // Twenty lines of 132 characters: the array is sized from the count.
    std::vector<drf_text_line> many(20);
    for (int i = 0; i < 20; ++i) {
        // Each line is filled with its own letter, a to t, so lines that were swapped, joined or
        // cut would be seen in the comparison. The terminator goes at index 132, so a line takes
        // 133 characters.
        std::memset(many[i], 'a' + i, 132);
        many[i][132] = '\0';
    }
    n = 20, kind = 44;
    ASSERT_EQ(KX_DRF_cre_text_block(&label, &kind, at, &n, many.data()), 0);
    const auto blocks = ha::text_annotation(label).blocks;
    // Exactly one block also shows that the refused calls above added none.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, 44);
    ASSERT_EQ(blocks[0].lines.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(blocks[0].lines[i], std::string(132, static_cast<char>('a' + i))) << i;
        EXPECT_EQ(blocks[0].lengths[i], 133) << i;  // with its line-end mark
    }
    // The block stands at the given y and takes the letter size 3.5.
    EXPECT_DOUBLE_EQ(blocks[0].format.position[1], 20);
    EXPECT_DOUBLE_EQ(blocks[0].format.char_size, 3.5);
}

// ---- old entries ----

TEST_F(DrfCreateTest, OldEntries) {
    const tag rim_edge = rim();
    const auto lines = lines_of({"A", "B"});
    std::size_t before = objects();
    tag t = 77;
    // This entry returns no status, so the output tag and the object count are all that tell a
    // refusal. Leader type 4 is refused here, and corner 5 for leader type 3 in the next call.
    uc5543(1, lines.data(), kOrigin, 4, 1, rim_edge, kLeader, 1, &t);
    EXPECT_EQ(t, NULL_TAG);
    uc5543(1, lines.data(), kOrigin, 3, 1, rim_edge, kLeader, 5, &t);
    EXPECT_EQ(objects(), before);
    // Twenty lines of 132 characters through the frame entry.
    std::vector<drf_text_line> many(20);
    for (int i = 0; i < 20; ++i) {
        std::memset(many[i], 'K', 132);
        many[i][132] = '\0';
    }
    uc5543(20, many.data(), kOrigin, 2, 2, NULL_TAG, kLeader, 0, &t);
    ASSERT_NE(t, NULL_TAG);
    const auto v = ha::text_annotation(t);
    ASSERT_EQ(v.lines.size(), 20u);
    // The first of the twenty lines gets the frame's opening marks but no closing ones, unlike a
    // frame of a single line, and keeps its 132 characters in full.
    EXPECT_EQ(v.lines[0], "<&70><+>" + std::string(132, 'K'));
    // A note through the old entry; a failure it swallows reaches the log.
    uc5540(2, lines.data(), kOrigin, &t);
    ASSERT_NE(t, NULL_TAG);
    EXPECT_EQ(host::drawing::note_text(t), "A\nB");
    // Cleared just before the failing call, so a log line that names uc5540 must come from it and
    // not from an earlier step.
    host::control::clear_log();
    uc5540(0, lines.data(), kOrigin, &t);
    EXPECT_EQ(t, NULL_TAG);
    bool logged = false;
    for (const std::string& l : host::control::log_lines()) logged = logged || l.find("uc5540") != std::string::npos;
    EXPECT_TRUE(logged);
    // The label entry: flag 1 attaches to the object, else free.
    before = objects();
    EXPECT_EQ(uc5541(1, lines.data(), kOrigin, 1, rim_edge, kLeader, &t), 0);
    EXPECT_EQ(ha::text_annotation(t).attachment, 1);
    EXPECT_EQ(uc5541(1, lines.data(), kOrigin, 0, NULL_TAG, kLeader, &t), 0);
    EXPECT_EQ(ha::text_annotation(t).attachment, 2);
    // Counts both labels, so the free one with a null object is a real object too.
    EXPECT_EQ(objects(), before + 2);
}

// ---- saved and undone ----

TEST_F(DrfCreateTest, ReadBackAfterSaveAndReopen) {
    const char* texts[] = {"HOLE", "DIA 20"};
    tag note = NULL_TAG, frame = NULL_TAG, symbol = NULL_TAG, label = NULL_TAG;
    // The objects get settings that differ from one another, such as value 5, corner 3 and symbol
    // type 5, so a field lost or mixed up in the file changes a summary.
    ASSERT_EQ(KX_DRF_create_note(2, texts, kOrigin, 5, &note), 0);
    const tag old_note = host::drawing::make_note(NULL_TAG, "OLD\nNOTE", 1, 2);
    const annotation_assoc a = on(rim(), 3, 0);
    const auto lines = lines_of({"A"});
    ASSERT_EQ(KX_DRF_create_gdt_symbol(1, lines.data(), kOrigin, 3, 1, &a, kLeader, 3, &frame), 0);
    ASSERT_EQ(KX_DRF_create_id_symbol(5, "U", "L", kOrigin, 1, 2, nullptr, kLeader, &symbol), 0);
    ASSERT_EQ(KX_DRF_create_label(1, lines.data(), kOrigin, 1, &a, kLeader, &label), 0);
    int kind = 7, n = 1;
    const double at[2] = {3, 4};
    ASSERT_EQ(KX_DRF_cre_text_block(&label, &kind, at, &n, lines.data()), 0);
    // Flattens a view into strings, so that one comparison covers every object. std::to_string
    // keeps six decimals, so widths that differ by less than that count as equal.
    auto summary = [](tag t) {
        const ha::TextAnnotationView v = ha::text_annotation(t);
        std::vector<std::string> out = v.lines;
        out.push_back(std::to_string(v.subtype) + " " + std::to_string(v.value) + " " + std::to_string(v.symbol_type) +
                      " " + std::to_string(v.frame_corner) + " " + std::to_string(v.attachment) + " " +
                      std::to_string(v.box.width) + " " + std::to_string(v.outline[0]) + " " +
                      std::to_string(v.blocks.size()));
        for (const auto& row : v.compartments)
            for (double w : row) out.push_back(std::to_string(w));
        return out;
    };
    std::vector<std::vector<std::string>> before;
    // Notes come first and then frame, symbol and label. The list after reopening is built in the
    // same order, and the comparison depends on it.
    for (tag t : {note, old_note, frame, symbol, label}) before.push_back(summary(t));
    // Read now, because the tags of this session are not used again after the part is reopened.
    const auto before_leader = leader_of(label);
    const std::string file = "drawings.prt";  // the fixture part's name
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // Removed before the result is asserted, so a failed read does not leave the file behind for
    // other tests.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    // The objects come back in their order; find them by kind.
    std::vector<std::vector<std::string>> after;
    std::vector<tag> notes, drafting;
    for (tag t : host::objects::objects_of_part(read)) {
        const ha::TextAnnotationView v = ha::text_annotation(t);
        if (v.found) (v.subtype == 1 ? notes : drafting).push_back(t);
    }
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_EQ(drafting.size(), 3u);
    for (tag t : notes) after.push_back(summary(t));
    for (tag t : drafting) after.push_back(summary(t));
    EXPECT_EQ(after, before);
    EXPECT_EQ(host::drawing::note_text(notes[1]), "OLD\nNOTE");
    // The third drafting object is the label, after the frame and the symbol. Its leader is
    // compared as numbers, since the summary does not hold it.
    const auto after_leader = leader_of(drafting[2]);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(after_leader[i], before_leader[i], 1e-9) << i;
}

TEST_F(DrfCreateTest, UndoTakesANoteAwayAndNoCreatorSetsAMark) {
    // The starting count need not be 0; the test only needs the difference.
    int marks = 0;
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "note", &mark), 0);
    const char* texts[] = {"GONE"};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, texts, kOrigin, 0, &note), 0);
    const auto lines = lines_of({"A"});
    tag label = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_label(1, lines.data(), kOrigin, 2, nullptr, kLeader, &label), 0);
    int after = 0;
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &after), 0);
    // The one extra mark is the test's own. If a creator set a mark of its own, the count would be
    // higher.
    EXPECT_EQ(after, marks + 1);
    // One undo must take away both objects, as both were made after the mark. The note must also
    // be gone from the annotation data and not just from the list of live objects.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(note));
    EXPECT_FALSE(host::objects::is_alive(label));
    EXPECT_FALSE(ha::text_annotation(note).found);
}

}  // namespace

// View labels and the notes of member views.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "draw_fixture.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/queries.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "kx_draw_label.h"

namespace {

// Tests start from an open drawing d with one member view, front, at (100, 80) and scale 2.
// GoogleTest builds a new fixture object for each test, so tags kept here do not pass from one
// test to the next.
class LabelTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        d = drawing("LABELS");
        // Opened before the view is added, and left current: labels and notes are refused with
        // 1405059 when view or note is on another drawing.
        ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
        front = member(d, "FRONT", 100, 80, 1, 2.0);
    }
    // A record of kind 1 with values that show which field went where.
    static view_label_parms_record record(const char* letter) {
        // The braces zero the text arrays to their ends, so the bytes behind each terminator agree
        // when tests compare whole records with memcmp.
        view_label_parms_record p{};
        p.label_kind = 1, p.second_setting = 2, p.third_setting = 1, p.fourth_setting = 2, p.fifth_setting = 3;
        p.first_size = 4.5, p.second_size = 3.25, p.third_size = 0.75;
        p.first_switch = 1, p.second_switch = 0;
        std::strcpy(p.first_text, "VIEW");
        std::strcpy(p.second_text, "SCALE");
        std::strcpy(p.letter, letter);
        return p;
    }
    // Asking does not use the letter up: an interactive label added afterwards still gets the one
    // returned here. The copy into a string outlives the local buffer.
    static std::string next_letter() {
        char letter[KX_DRAW_LABEL_LETTER_ROOM] = {};
        DMV_view_label_ask_next_view_letter(letter);
        return letter;
    }
    // Reads the position from the host rather than through a KX_DRAW call. EXPECT_DOUBLE_EQ allows
    // a few units in the last place, so rounding in the sums does not fail a test.
    static void expect_at(tag note, double x, double y, const char* what) {
        double at[2];
        host::drawing::note_position(note, at);
        EXPECT_DOUBLE_EQ(at[0], x) << what;
        EXPECT_DOUBLE_EQ(at[1], y) << what;
    }
    tag d = NULL_TAG, front = NULL_TAG;
};

TEST_F(LabelTest, DefaultsOfAKindAndTheNextLetter) {
    view_label_parms_record p = record("Q");
    // Kinds run from 1 to 3, so 0 is refused, and the comparison with before shows that a refused
    // question leaves the record alone.
    p.label_kind = 0;
    const view_label_parms_record before = p;
    EXPECT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, &p), 1405001);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    p.label_kind = 2;
    ASSERT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, &p), 0);
    EXPECT_STREQ(p.first_text, "SECTION");
    EXPECT_STREQ(p.letter, "A");

    view_label_parms_record set = record("K");
    set.label_kind = 3;
    ASSERT_EQ(KX_DRAW_set_view_label_parms(NULL_TAG, &set), 0);
    view_label_parms_record back{};
    // Nothing but the kind is filled in, so the match with set shows that the rest came from the
    // stored defaults of kind 3.
    back.label_kind = 3;
    ASSERT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &set, sizeof set), 0);
    EXPECT_EQ(next_letter(), "K");
    EXPECT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, nullptr), 1105005);
}

// Each case starts from the valid record("M") and changes one field, so a refusal is due to that
// field. Setting the defaults and creating a label must answer alike.
TEST_F(LabelTest, ParameterChecksRefuseWithNothingChanged) {
    const double tol = EQ_ask_number_tolerance();
    struct Case {
        const char* what;
        void (*edit)(view_label_parms_record&, double);
        int status;
    };
    // Several cases sit on either side of a limit: kind 3 passes and 4 fails, a size equal to the
    // tolerance fails and twice it passes. NaN has its own case because a comparison such as "size
    // <= tolerance" is false for it, so that test alone would let it in.
    const Case cases[] = {
        {"kind 0", [](view_label_parms_record& p, double) { p.label_kind = 0; }, 1405001},
        {"kind 4", [](view_label_parms_record& p, double) { p.label_kind = 4; }, 1405001},
        {"kind 3", [](view_label_parms_record& p, double) { p.label_kind = 3; }, 0},
        {"second 3", [](view_label_parms_record& p, double) { p.second_setting = 3; }, 1405001},
        {"third 0", [](view_label_parms_record& p, double) { p.third_setting = 0; }, 1405001},
        {"fourth 3", [](view_label_parms_record& p, double) { p.fourth_setting = 3; }, 1405001},
        {"fifth 4", [](view_label_parms_record& p, double) { p.fifth_setting = 4; }, 1405001},
        {"fifth 1", [](view_label_parms_record& p, double) { p.fifth_setting = 1; }, 0},
        {"first size at the tolerance", [](view_label_parms_record& p, double t) { p.first_size = t; }, 1405001},
        {"second size above it", [](view_label_parms_record& p, double t) { p.second_size = 2 * t; }, 0},
        {"third size not a number",
         [](view_label_parms_record& p, double) { p.third_size = std::numeric_limits<double>::quiet_NaN(); },
         1405001},
    };
    for (const Case& c : cases) {
        view_label_parms_record p = record("M");
        c.edit(p, tol);
        view_label_parms_record kept{};
        // The defaults can be asked for a legal kind alone, so kinds 0 and 4 fall back to 1 while
        // kind 3 looks at its own.
        kept.label_kind = p.label_kind >= 1 && p.label_kind <= 3 ? p.label_kind : 1;
        ASSERT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, &kept), 0);
        EXPECT_EQ(KX_DRAW_set_view_label_parms(NULL_TAG, &p), c.status) << c.what;
        tag label = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_view_label(front, &p, &label), c.status) << c.what;
        // Accepted cases are free to change the defaults, so they are left out. The view may
        // already have a label from an accepted case; the check on label is about the output,
        // which starts at null in each round.
        if (c.status != 0) {
            view_label_parms_record now{};
            now.label_kind = kept.label_kind;
            ASSERT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG, &now), 0);
            EXPECT_EQ(std::memcmp(&now, &kept, sizeof now), 0) << c.what;
            EXPECT_EQ(label, NULL_TAG) << c.what;
        }
    }
}

TEST_F(LabelTest, CreatingLabelsTheViewAndKeepsTheInteractiveLetter) {
    // C is the letter for interactive labels. Creating with a record that carries its own letter
    // must not use it up, which is checked below with next_letter and again by the label of the
    // side view.
    DMV_view_label_set_view_letter_parm("C");
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    ASSERT_EQ(KX_DRAW_create_view_label(front, &a, &label), 0);
    ASSERT_NE(label, NULL_TAG);
    // The scale of the view (2) is shown under the letter; the label sits
    // below the view by its clip (-10 at scale 2) and twice the first size.
    EXPECT_EQ(host::drawing::note_text(label), "VIEW A\nSCALE 2:1");
    expect_at(label, 100, 80 - 20 - 9, "label");
    EXPECT_EQ(next_letter(), "C");
    tag found = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_view_label(front, &found), 0);
    EXPECT_EQ(found, label);
    tag view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_view_of_note(label, &view), 0);
    EXPECT_EQ(view, front);

    // A second creation edits the label the view has.
    view_label_parms_record b = record("B1");
    // With the first switch off, the text loses its scale line and ends after the letter.
    b.first_switch = 0;
    tag again = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_view_label(front, &b, &again), 0);
    EXPECT_EQ(again, label);
    EXPECT_EQ(host::drawing::note_text(label), "VIEW B1");
    view_label_parms_record read{};
    ASSERT_EQ(KX_DRAW_ask_view_label_parms(label, &read), 0);
    EXPECT_EQ(std::memcmp(&read, &b, sizeof b), 0);

    // An interactive label takes the letter parameter and moves it on.
    const tag side = member(d, "SIDE", 220, 80);
    DMV_label_parms_t h{};
    // The letter comes from the parameter, still C after both creations above, and then counts on
    // to D. The side view is made with no scale given and shows 1:1.
    DMV_view_label_ask_view_parms(1, &h);
    const tag interactive = DMV_view_label_add_label_from_parms(side, &h);
    EXPECT_EQ(host::drawing::note_text(interactive), "VIEW C\nSCALE 1:1");
    EXPECT_EQ(next_letter(), "D");
}

TEST_F(LabelTest, EditingOneLabelRoundTripsBothRecordOrders) {
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    ASSERT_EQ(KX_DRAW_create_view_label(front, &a, &label), 0);
    view_label_parms_record p{};
    // Every value differs from those of record("A"), so a field that the edit left out would show
    // in the comparison. The kind changes too, from 1 to 2.
    p.label_kind = 2, p.second_setting = 1, p.third_setting = 2, p.fourth_setting = 1, p.fifth_setting = 2;
    p.first_size = 6.125, p.second_size = 0.5, p.third_size = 2.75;
    p.first_switch = 7, p.second_switch = 1;  // a switch is 0 or 1 whatever the byte
    std::memset(p.first_text, 'x', 131);
    std::strcpy(p.second_text, "Échelle");
    std::strcpy(p.letter, "ZZ");
    ASSERT_EQ(KX_DRAW_set_view_label_parms(label, &p), 0);
    view_label_parms_record back{};
    ASSERT_EQ(KX_DRAW_ask_view_label_parms(label, &back), 0);
    // The 7 was stored as 1, so the expected record is brought in line before the whole is
    // compared.
    p.first_switch = 1;
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    DMV_label_parms_t h{};
    char letter[KX_DRAW_LABEL_LETTER_ROOM] = {};
    // Reads the same label in the host's own record, where sizes and settings are arrays:
    // first_size lands at index 0 and third_size at index 2. The value expected for a label is 1
    // here, not 0.
    ASSERT_EQ(DMV_view_label_ask_label_parms(label, &h, letter), 1);
    EXPECT_EQ(h.sizes[0], 6.125);
    EXPECT_EQ(h.sizes[2], 2.75);
    EXPECT_EQ(h.settings[0], 2);
    EXPECT_EQ(h.settings[4], 2);
    EXPECT_EQ(h.switches[0], 1);
    EXPECT_EQ(std::strlen(h.texts[0]), 131u);
    EXPECT_STREQ(letter, "ZZ");
}

TEST_F(LabelTest, LabelTagsThatAreNoLabels) {
    const tag plain = host::drawing::make_note(DWG_ask_drawing_view(d), "plain", 20, 20);
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    view_label_parms_record p = record("A");
    EXPECT_EQ(KX_DRAW_ask_view_label_parms(NULL_TAG + 0, nullptr), 1105005);
    EXPECT_EQ(KX_DRAW_ask_view_label_parms(plain, &p), KX_DRAW_ERR_NOT_VIEW_LABEL);
    EXPECT_EQ(KX_DRAW_ask_view_label_parms(line, &p), KX_DRAW_ERR_NOT_VIEW_LABEL);
    EXPECT_EQ(KX_DRAW_set_view_label_parms(plain, &p), KX_DRAW_ERR_NOT_VIEW_LABEL);
    // Starts at 99 so that the null seen afterwards must have been written by the refused call.
    tag label = 99;
    EXPECT_EQ(KX_DRAW_ask_view_label(line, &label), 1405026);
    EXPECT_EQ(label, NULL_TAG);
    EXPECT_EQ(KX_DRAW_ask_view_label(front, &label), 0);
    EXPECT_EQ(label, NULL_TAG);
    // The tags are refused before a record or an output given as null; a
    // bad record before a null output.
    view_label_parms_record bad = record("B");
    bad.fifth_setting = 4;
    const tag model_top = VIEW_ask_tag_of_view_name(part, "TOP");
    struct Case {
        const char* what;
        int status;
        std::function<int()> call;
    };
    // The null arguments make the order of checks visible. With bad and a null output the status
    // is 1405001; with the valid p and the same null output it is 1105006.
    const Case cases[] = {
        {"parameters of a plain note", KX_DRAW_ERR_NOT_VIEW_LABEL, [&] { return KX_DRAW_ask_view_label_parms(plain, nullptr); }},
        {"label of a modelling view", 1405057, [&] { return KX_DRAW_ask_view_label(model_top, nullptr); }},
        {"new label of no view", 1405045, [&] { return KX_DRAW_create_view_label(NULL_TAG, nullptr, nullptr); }},
        {"new label, bad record", 1405001, [&] { return KX_DRAW_create_view_label(front, &bad, nullptr); }},
        {"new label, no output", 1105006, [&] { return KX_DRAW_create_view_label(front, &p, nullptr); }},
        {"view of a line", 1405001, [&] { return KX_DRAW_ask_view_of_note(line, nullptr); }},
        {"notes of the sheet", 1405057, [&] { return KX_DRAW_ask_view_notes(DWG_ask_drawing_view(d), nullptr, nullptr); }},
    };
    const auto before = host::control::model_state();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_TRUE(host::control::model_state() == before) << c.what;
    }
}

TEST_F(LabelTest, DeletingTheLabelOfAViewOnTheCurrentDrawing) {
    EXPECT_EQ(KX_DRAW_delete_view_label(front), 0);  // none is no error
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    ASSERT_EQ(KX_DRAW_create_view_label(front, &a, &label), 0);
    const tag other = drawing("OTHER");
    const tag away = member(other, "AWAY", 50, 50);
    // d is opened again, so front is on the current drawing and away is not, whichever one the
    // calls before left open.
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    EXPECT_EQ(KX_DRAW_delete_view_label(away), 1405059);
    EXPECT_EQ(KX_DRAW_create_view_label(away, &a, &label), 1405059);
    EXPECT_EQ(KX_DRAW_delete_view_label(DWG_ask_drawing_view(d)), 1405057);
    EXPECT_EQ(KX_DRAW_delete_view_label(NULL_TAG), 1405045);
    ASSERT_EQ(KX_DRAW_delete_view_label(front), 0);
    tag found = 1;
    ASSERT_EQ(KX_DRAW_ask_view_label(front, &found), 0);
    EXPECT_EQ(found, NULL_TAG);
}

TEST_F(LabelTest, AttachingAndDetachingNotes) {
    const tag sheet = DWG_ask_drawing_view(d);
    const tag other = drawing("OTHER");
    const tag elsewhere = host::drawing::make_note(DWG_ask_drawing_view(other), "there", 10, 10);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    ASSERT_EQ(KX_DRAW_create_view_label(front, &a, &label), 0);
    const tag section_label = host::drawing::make_note(sheet, "A-A", 30, 30);
    // Marked this way, a plain note counts as a section-line label (1) or an associated label (2),
    // and attaching it is refused.
    host::drawing::mark_note_label(section_label, 1);
    const tag associated = host::drawing::make_note(sheet, "B", 30, 40);
    host::drawing::mark_note_label(associated, 2);
    const tag nowhere = host::drawing::make_note(NULL_TAG, "free", 5, 5);
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    // The one accepted case is last: three earlier cases use nowhere with a wrong view, and it
    // must still be on no view when its turn comes.
    struct Case {
        const char* what;
        tag note, view;
        int status;
    } cases[] = {
        {"a null view", nowhere, NULL_TAG, 1405045},
        {"a line as the view", nowhere, line, 1405026},
        {"the sheet view", nowhere, sheet, 1405057},
        {"a null note", NULL_TAG, front, 1405045},
        {"a line as the note", line, front, 1405001},
        {"a note of another drawing", elsewhere, front, 1405059},
        {"a view label", label, front, 1405080},
        {"a section-line label", section_label, front, 1405080},
        {"an associated label", associated, front, 1405080},
        {"a note on no view", nowhere, front, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KX_DRAW_attach_note_to_view(c.note, c.view), c.status) << c.what;
    tag view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_view_of_note(nowhere, &view), 0);
    EXPECT_EQ(view, front);
    EXPECT_EQ(KX_DRAW_ask_view_of_note(NULL_TAG, &view), 1405045);
    EXPECT_EQ(KX_DRAW_ask_view_of_note(line, &view), 1405001);

    EXPECT_EQ(KX_DRAW_detach_note_from_view(label), 1405080);
    EXPECT_EQ(KX_DRAW_detach_note_from_view(section_label), 1405080);
    EXPECT_EQ(KX_DRAW_detach_note_from_view(NULL_TAG), 1405045);
    EXPECT_EQ(KX_DRAW_detach_note_from_view(line), 1405001);
    ASSERT_EQ(KX_DRAW_detach_note_from_view(nowhere), 0);
    ASSERT_EQ(KX_DRAW_ask_view_of_note(nowhere, &view), 0);
    EXPECT_EQ(view, NULL_TAG);
}

TEST_F(LabelTest, NotesOfAViewMoveWithIt) {
    const tag sheet = DWG_ask_drawing_view(d);
    const tag kept = host::drawing::make_note(sheet, "kept", 120, 95);
    const tag second = host::drawing::make_note(sheet, "second", 60, 35);
    // This note is attached and detached again before the move, so it must stay at (7, 9) where it
    // was put.
    const tag left = host::drawing::make_note(sheet, "left", 7, 9);
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    ASSERT_EQ(KX_DRAW_create_view_label(front, &a, &label), 0);
    for (tag n : {kept, second, left}) ASSERT_EQ(KX_DRAW_attach_note_to_view(n, front), 0);
    ASSERT_EQ(KX_DRAW_detach_note_from_view(left), 0);
    int count = -1;
    tag* notes = nullptr;
    ASSERT_EQ(KX_DRAW_ask_view_notes(front, &count, &notes), 0);
    ASSERT_EQ(count, 3);  // the label is a note of its view; in creation order
    EXPECT_EQ(notes[0], kept);
    EXPECT_EQ(notes[1], second);
    EXPECT_EQ(notes[2], label);
    KX_free(notes);

    // The view goes from (100, 80) to (110, 85), a shift of (10, 5). So kept goes from (120, 95)
    // to (130, 100), and the label from y 51 to 56.
    const double to[2] = {110, 85};
    ASSERT_EQ(KX_DRAW_set_drawing_ref_pt(d, front, to), 0);
    expect_at(kept, 130, 100, "kept");
    expect_at(second, 70, 40, "second");
    expect_at(left, 7, 9, "left");
    expect_at(label, 110, 85 - 20 - 9, "label");

    EXPECT_EQ(KX_DRAW_ask_view_notes(NULL_TAG, &count, &notes), 1405045);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_DRAW_ask_view_notes(sheet, &count, &notes), 1405057);
    EXPECT_EQ(KX_DRAW_ask_view_notes(front, nullptr, &notes), 1105005);
}

TEST_F(LabelTest, TheLetterParameterIsPutBackWhenAddingFails) {
    DMV_view_label_set_view_letter_parm("G");
    // Scripts an error into the host call that adds the label, so creation fails partway. G must
    // still be the next letter afterwards, not the A of the record.
    host::control::raise_on("DMV_view_label_add_label_from_parms", HOST_ERR_BAD_ARGUMENT, 1);
    tag label = NULL_TAG;
    const view_label_parms_record a = record("A");
    EXPECT_EQ(KX_DRAW_create_view_label(front, &a, &label), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(label, NULL_TAG);
    EXPECT_EQ(next_letter(), "G");
    host::control::clear_scripts();
    tag none = 1;
    ASSERT_EQ(KX_DRAW_ask_view_label(front, &none), 0);
    EXPECT_EQ(none, NULL_TAG);
}

// Capitals count like spreadsheet columns: Z carries to AA and AZ to BA. A trailing number counts
// as a number, so B9 gives B10, and the lower-case x gets a 1 appended. No fixture is needed,
// since the function is given a string and nothing else.
TEST(ViewLetters, TheNextLetterCountsOn) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"A", "B"}, {"Z", "AA"}, {"AZ", "BA"}, {"ZZ", "AAA"}, {"A1", "A2"}, {"B9", "B10"}, {"x", "x1"}};
    for (const auto& c : cases) EXPECT_EQ(host::drawing::next_letter(c.from), c.to) << c.from;
}

}  // namespace

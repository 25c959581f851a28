// Retained annotations and the update of drawing member views, on the holed
// block's drawing: the root part's retained colour, font, width and state in
// the caller's numbering, a diameter dimension of the hole kept (or
// deleted) when the hole goes, and views updated one by one or all, found
// by name through the numbered entries.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/retained.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/views.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/annotation/inherited_template.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace ha = host::annotation;

// A text with no lines, for dimensions that are given no wording by the test.
const dimension_text no_text{nullptr, 0, nullptr};
const double kOrigin[3] = {140, 230, 0};

// Adds helpers to the drafting fixture, whose part, body, sheet, top and front they use. An ASSERT
// that fails inside one of the void helpers leaves that helper alone, and the test goes on after
// the call, so tests check the result they depend on themselves.
class DrfRetainTest : public DrfTest {
protected:
    // A diameter dimension of the hole's rim in the top view.
    tag hole_dimension() {
        const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}};
        // Stays null if the creation fails, which callers can test for.
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_diameter_dim(&a, &no_text, kOrigin, &d), 0);
        return d;
    }
    // Deletes the hole (the cylinder feature subtracted from the block) and
    // updates the model.
    void delete_hole() {
        tag_list* feats = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_feats(body, &feats), 0);
        tag hole = NULL_TAG;
        for (tag_list* f = feats; f; f = f->next) {
            char* type = nullptr;
            // When the type can't be read there is no string to compare or free, so the feature is
            // passed over.
            if (KX_MODL_ask_feat_type(f->item, &type) != 0) continue;
            // The last cylinder in the list wins. The block is expected to have one, its hole.
            if (std::strcmp(type, "CYLINDER") == 0) hole = f->item;
            // The type string belongs to the caller and has to be freed for every feature looked
            // at.
            KX_free(type);
        }
        // Freed before the check below, so a failed assertion doesn't leak the list. The tag in
        // hole is a plain value and outlives it.
        KX_MODL_delete_list(&feats);
        ASSERT_NE(hole, NULL_TAG);
        tag_list* doomed = nullptr;
        ASSERT_EQ(KX_MODL_create_list(&doomed), 0);
        ASSERT_EQ(KX_MODL_put_list_item(doomed, hole), 0);
        ASSERT_EQ(KX_MODL_delete_feature(doomed), 0);
        KX_MODL_delete_list(&doomed);
        // The dimensions are judged after this update, so callers can look at them as soon as the
        // helper returns.
        ASSERT_EQ(KX_MODL_update(), 0);
    }
    static std::string name_of(tag object) {
        counted_name n{};
        kx0642_(&object, &n);
        return std::string(n.text, static_cast<std::size_t>(n.count));
    }
    static bool out_of_date(tag object) {
        // Starts at 2, which is neither answer. A call that succeeds without writing the flag then
        // reads as out of date and can't pass for an updated view.
        logical flag = 2;
        EXPECT_EQ(KX_DRF_is_object_out_of_date(object, &flag), 0);
        return flag != 0;
    }
    // Edits the block's length: both member views are out of date.
    void edit_model() {
        ASSERT_EQ(KX_MODL_edit_exp("len=115"), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        ASSERT_TRUE(out_of_date(top));
        ASSERT_TRUE(out_of_date(front));
    }
    // Tests that need SHEET1 current open it again after calling this, and so don't depend on
    // which drawing is current once SHEET2 has been made.
    tag second_sheet() {
        drawing_info_record info{};
        info.size_state = 0, info.size.size_code = 3, info.drawing_scale = 1, info.units = 1;
        info.projection_angle = 1;
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_drawing("SHEET2", &info, &d), 0);
        return d;
    }
};

// ---- settings -------------------------------------------------------------

TEST_F(DrfRetainTest, WidthsCrossInTheCallersNumbering) {
    // The caller counts widths from -1 to 2 and the host stores them one higher, from 0 to 3. Here
    // -1 is stored as 0 and must come back as -1; below, 2 is stored as 3 and comes back as 2.
    // Colour and font cross unchanged.
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(93, 5, -1), 0);
    EXPECT_EQ(ha::retain_settings(part).width, 0);
    int c = 0, f = 0, w = 0;
    ASSERT_EQ(KX_DRF_ask_retain_color_font_width(&c, &f, &w), 0);
    EXPECT_EQ(c, 93);
    EXPECT_EQ(f, 5);
    EXPECT_EQ(w, -1);
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(0, 0, 2), 0);
    EXPECT_EQ(ha::retain_settings(part).width, 3);
    ASSERT_EQ(KX_DRF_ask_retain_color_font_width(&c, &f, &w), 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(w, 2);
}

// Each value at its limits; a refusal stores nothing of the three.
TEST_F(DrfRetainTest, SettingsAreCheckedAtTheirLimits) {
    // The accepted ranges are 0 to 216 for the colour, 0 to 7 for the font and -1 to 2 for the
    // width, and each has its own refusal code. The last two rows give several bad values at once
    // and fix the order of the checks: 217, 8, 3 answers for the colour, and 44, 8, 3 for the
    // font.
    struct Case {
        int color, font, width, status;
    };
    const Case cases[] = {
        {0, 3, 1, 0},         {1, 3, 1, 0},         {216, 3, 1, 0},       {217, 3, 1, 1105004},
        {-1, 3, 1, 1105004},  {44, 0, 1, 0},        {44, 7, 1, 0},        {44, 8, 1, 1105005},
        {44, -1, 1, 1105005}, {44, 3, -1, 0},       {44, 3, 2, 0},        {44, 3, 3, 1105006},
        {44, 3, -2, 1105006}, {217, 8, 3, 1105004}, {44, 8, 3, 1105005},
    };
    for (const Case& c : cases) {
        // Known values are stored before every case. Colour 61 and font 4 occur in no row, so a
        // refused call that stored part of its input would show. Row 44, 8, 1 is such a case: its
        // colour is good, but 61 must remain.
        ASSERT_EQ(KX_DRF_set_retain_color_font_width(61, 4, 1), 0);
        EXPECT_EQ(KX_DRF_set_retain_color_font_width(c.color, c.font, c.width), c.status)
            << c.color << " " << c.font << " " << c.width;
        const ha::RetainSettings s = ha::retain_settings(part);
        if (c.status == 0) {
            EXPECT_EQ(s.color, c.color);
            EXPECT_EQ(s.font, c.font);
            // One is added for the host's numbering, as in the test above.
            EXPECT_EQ(s.width, c.width + 1);
        } else {
            EXPECT_EQ(s.color, 61);
            EXPECT_EQ(s.font, 4);
            // The caller's width 1, stored before the case, is 2 on the host's side.
            EXPECT_EQ(s.width, 2);
        }
    }
    int c = 0, f = 0, w = 0;
    // A null output is refused with the code of its position: 1105004 for the first, then one more
    // for each place after it.
    EXPECT_EQ(KX_DRF_ask_retain_color_font_width(nullptr, &f, &w), 1105004);
    EXPECT_EQ(KX_DRF_ask_retain_color_font_width(&c, nullptr, &w), 1105005);
    EXPECT_EQ(KX_DRF_ask_retain_color_font_width(&c, &f, nullptr), 1105006);
}

// State 1 is every host byte but 1; setting 0 stores byte 1.
TEST_F(DrfRetainTest, RetainedStateAgainstTheHostByte) {
    int state = -1;
    ASSERT_EQ(KX_DRF_ask_retained_state(&state), 0);
    EXPECT_EQ(state, 1);  // a part that was never set keeps them
    struct Case {
        int given, status;
        unsigned char byte;
    };
    // State 1 is set before each case, so byte 0 in the refused rows means that 2 and -1 left the
    // stored value alone. In the first row the caller's 0 must turn the byte into 1.
    for (const Case c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{2, 1105004, 0}, Case{-1, 1105004, 0}}) {
        ASSERT_EQ(KX_DRF_set_retained_state(1), 0);
        EXPECT_EQ(KX_DRF_set_retained_state(c.given), c.status) << c.given;
        EXPECT_EQ(ha::retain_settings(part).state, c.byte) << c.given;
        ASSERT_EQ(KX_DRF_ask_retained_state(&state), 0);
        EXPECT_EQ(state, c.byte == 1 ? 0 : 1);
    }
    // The interface accepts 0 and 1 and could not store this byte, so it is written through the
    // host. Byte 7 isn't 1 and therefore reads as state 1.
    ANN_RETAIN_set_gbl_state(7);
    ASSERT_EQ(KX_DRF_ask_retained_state(&state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(KX_DRF_ask_retained_state(nullptr), 1105004);
}

TEST_F(DrfRetainTest, SettingsNeedTheSession) {
    // With the session gone, every call must answer 1105000. Colour 217 and state 2 would be
    // refused with 1105004 in a live session, so these calls also show that the session is checked
    // before the arguments.
    kx_reset_session_for_tests();
    int c = 0, f = 0, w = 0, s = 0;
    logical r = 0;
    EXPECT_EQ(KX_DRF_set_retain_color_font_width(217, 3, 1), 1105000);
    EXPECT_EQ(KX_DRF_ask_retain_color_font_width(&c, &f, &w), 1105000);
    EXPECT_EQ(KX_DRF_set_retained_state(2), 1105000);
    EXPECT_EQ(KX_DRF_ask_retained_state(&s), 1105000);
    EXPECT_EQ(KX_DRF_is_annotation_retained(NULL_TAG, &r), 1105000);
}

// Settings follow undo and are saved with the part.
TEST_F(DrfRetainTest, SettingsAreUndoneAndSaved) {
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(130, 6, 0), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "settings", &mark), 0);
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(12, 2, 2), 0);
    ASSERT_EQ(KX_DRF_set_retained_state(0), 0);
    // One undo takes back both settings made after the mark. The colour, font and width return to
    // 130, 6, 0, and the state returns to 1, the answer of a part in which it was never set.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    int c = 0, f = 0, w = 0, s = 0;
    ASSERT_EQ(KX_DRF_ask_retain_color_font_width(&c, &f, &w), 0);
    EXPECT_EQ(std::vector<int>({c, f, w}), std::vector<int>({130, 6, 0}));
    ASSERT_EQ(KX_DRF_ask_retained_state(&s), 0);
    EXPECT_EQ(s, 1);

    // Set once more after the undo, so that the saved part holds a state that differs from the
    // default and the check after reading means something.
    ASSERT_EQ(KX_DRF_set_retained_state(0), 0);
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    // Removed before the assertion, so that a failed read leaves no file behind for other tests.
    std::filesystem::remove("drawings.prt");
    ASSERT_NE(read, 0u);
    EXPECT_EQ(ha::retain_settings(read).color, 130);
    EXPECT_EQ(ha::retain_settings(read).font, 6);
    // The caller's width 0 is 1 for the host, and the caller's state 0 is byte 1 on the next line.
    EXPECT_EQ(ha::retain_settings(read).width, 1);
    EXPECT_EQ(ha::retain_settings(read).state, 1);
}

// ---- annotations whose geometry is gone ----------------------------------------

TEST_F(DrfRetainTest, HoleDeletedKeepsItsDimensionRetained) {
    const tag d = hole_dimension();
    ASSERT_NE(d, NULL_TAG);
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(93, 5, 2), 0);
    // 2 is neither answer, so the check for 0 below proves that the call wrote its output.
    logical retained = 2;
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    EXPECT_EQ(retained, 0);
    // Noted while the hole still exists. Once the rim is gone there is nothing to measure, and the
    // dimension has to keep the text it had.
    const std::string text = ha::dimension(d).text;

    delete_hole();
    ASSERT_TRUE(host::objects::is_alive(d));
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    EXPECT_EQ(retained, 1);
    EXPECT_EQ(ES_ask_entity_color(d), 93);
    EXPECT_EQ(ES_ask_line_font(d), 5);
    // The entity's width reads in the caller's numbering, 2, and not as the 3 that the retained
    // settings hold for it.
    EXPECT_EQ(ES_ask_line_width(d), 2);
    EXPECT_EQ(ha::dimension(d).text, text);
    const std::vector<tag> shown = ha::views_of_annotation(d);
    // Losing its geometry must not take the dimension out of the view that showed it.
    EXPECT_NE(std::find(shown.begin(), shown.end(), top), shown.end());
    // Views updated later leave it as it is.
    ASSERT_EQ(KX_DRF_update_views(nullptr, 0, nullptr), 0);
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    EXPECT_EQ(retained, 1);

    // Kept with the part.
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    std::filesystem::remove("drawings.prt");
    ASSERT_NE(read, 0u);
    ASSERT_EQ(KX_initialize(), 0);
    // The reopened part is searched for retained annotations, as the tag d belongs to the part
    // before it was saved. Exactly one must be found, since the test made one dimension.
    std::vector<tag> kept;
    for (tag t : ha::annotations_of(read))
        if (ha::is_retained(t)) kept.push_back(t);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ES_ask_entity_color(kept[0]), 93);
}

TEST_F(DrfRetainTest, HoleDeletedWithStateZeroDeletesItsDimension) {
    const tag d = hole_dimension();
    // A second dimension on the same rim, so that the deletion has to reach every annotation of
    // the lost edge and not stop after the first.
    const tag other = hole_dimension();
    ASSERT_EQ(KX_DRF_set_retained_state(0), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "hole", &mark), 0);
    delete_hole();
    EXPECT_FALSE(host::objects::is_alive(d));
    EXPECT_FALSE(host::objects::is_alive(other));
    // Undo brings the hole and its dimensions back, not retained.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    // Undo revives the dimension under the same tag, so d can be used again.
    ASSERT_TRUE(host::objects::is_alive(d));
    logical retained = 2;
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    EXPECT_EQ(retained, 0);
}

// The hole's dimension made by inherited feature data: kept as retained in
// the retained colour with state 1, gone with state 0.
TEST_F(DrfRetainTest, InheritedHoleDimensionFollowsTheRetainedState) {
    kxtest::ScratchCwd scratch("drf_retain_inherit");
    // Both rounds need the hole, which delete_hole removes. Each round therefore sets a mark first
    // and undoes to it at the end, which also takes back the settings made in between.
    for (const int state : {1, 0}) {
        SCOPED_TRACE(state);
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "inherit", &mark), 0);
        const kxtest::InheritedHole h = kxtest::inherit_hole_dimension(body, top);
        ASSERT_EQ(h.status, 0);
        ASSERT_NE(h.dimension, NULL_TAG);
        ASSERT_EQ(KX_DRF_set_retain_color_font_width(171, 6, 1), 0);
        ASSERT_EQ(KX_DRF_set_retained_state(state), 0);
        delete_hole();
        // Alive is expected in the round with state 1, and gone in the round with state 0.
        EXPECT_EQ(host::objects::is_alive(h.dimension), state == 1);
        if (state == 1) {
            logical retained = 0;
            ASSERT_EQ(KX_DRF_is_annotation_retained(h.dimension, &retained), 0);
            EXPECT_EQ(retained, 1);
            EXPECT_EQ(ES_ask_entity_color(h.dimension), 171);
            const std::vector<tag> shown = ha::views_of_annotation(h.dimension);
            EXPECT_NE(std::find(shown.begin(), shown.end(), top), shown.end());
        }
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    }
}

// Colour, font and width 0 leave the annotation's own.
TEST_F(DrfRetainTest, ZeroSettingsKeepTheAnnotationsOwnLook) {
    const tag d = hole_dimension();
    // Read before the hole goes, to be compared with the retained dimension afterwards.
    const int color = ES_ask_entity_color(d), font = ES_ask_line_font(d), width = ES_ask_line_width(d);
    // For the width, the value that changes nothing is the caller's -1, stored as 0. The caller's
    // own width 0 is a real width, stored as 1.
    ASSERT_EQ(KX_DRF_set_retain_color_font_width(0, 0, -1), 0);
    delete_hole();
    logical retained = 0;
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    EXPECT_EQ(retained, 1);
    EXPECT_EQ(ES_ask_entity_color(d), color);
    EXPECT_EQ(ES_ask_line_font(d), font);
    EXPECT_EQ(ES_ask_line_width(d), width);
}

TEST_F(DrfRetainTest, RetainedTestRefusalsAndOccurrences) {
    logical retained = 2;
    // A null tag has its own code. A live object that is no annotation, and further down a deleted
    // dimension, answer 1105004.
    EXPECT_EQ(KX_DRF_is_annotation_retained(NULL_TAG, &retained), 1175005);
    EXPECT_EQ(KX_DRF_is_annotation_retained(body, &retained), 1105004);
    EXPECT_EQ(KX_DRF_is_annotation_retained(top, &retained), 1105004);
    // The output started at 2, so the refused calls above cleared it to 0 in spite of failing.
    EXPECT_EQ(retained, 0);
    const tag d = hole_dimension();
    EXPECT_EQ(KX_DRF_is_annotation_retained(d, nullptr), 1105005);
    const tag dead = hole_dimension();
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    EXPECT_EQ(KX_DRF_is_annotation_retained(dead, &retained), 1105004);

    // An unturned placement, moved by 70 along the third axis.
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {0, 0, 70};
    // The occurrence is made while its dimension is still attached to the hole. It must follow the
    // dimension, answering 0 now and 1 once the hole is deleted.
    const tag occurrence = host::occurrences::make_occurrence_of(part, d, rows, at);
    ASSERT_NE(occurrence, NULL_TAG);
    ASSERT_EQ(KX_DRF_is_annotation_retained(occurrence, &retained), 0);
    EXPECT_EQ(retained, 0);
    delete_hole();
    ASSERT_EQ(KX_DRF_is_annotation_retained(d, &retained), 0);
    ASSERT_EQ(retained, 1);
    // Cleared so that the 1 expected below has to come from the call on the occurrence and isn't
    // left over from the one on the dimension.
    retained = 0;
    ASSERT_EQ(KX_DRF_is_annotation_retained(occurrence, &retained), 0);
    EXPECT_EQ(retained, 1);
}

// ---- view update --------------------------------------------------------------

TEST_F(DrfRetainTest, CountAboveOneUpdatesTheNamedViewAlone) {
    edit_model();
    // A count of 5 with one name still means that one view, so front must stay out of date.
    ASSERT_EQ(KX_DRF_update_views("SHEET1", 5, name_of(top).c_str()), 0);
    EXPECT_FALSE(out_of_date(top));
    EXPECT_TRUE(out_of_date(front));
    // Without a drawing name the current drawing is used.
    ASSERT_EQ(KX_DRF_update_views(nullptr, 1, name_of(front).c_str()), 0);
    EXPECT_FALSE(out_of_date(front));
    // The sheet is up to date once both of its views are, although neither call updated it as a
    // whole.
    EXPECT_FALSE(out_of_date(sheet));
}

TEST_F(DrfRetainTest, CountZeroUpdatesEveryView) {
    edit_model();
    EXPECT_TRUE(out_of_date(sheet));
    // With count 0 the name is ignored. With count 1 a name that isn't found would be refused with
    // 733039.
    ASSERT_EQ(KX_DRF_update_views(nullptr, 0, "not looked at"), 0);
    EXPECT_FALSE(out_of_date(top));
    EXPECT_FALSE(out_of_date(front));
    EXPECT_FALSE(out_of_date(sheet));
}

// While view updates are suppressed the views stay out of date.
TEST_F(DrfRetainTest, SuppressedUpdatesLeaveViewsOutOfDate) {
    edit_model();
    ASSERT_EQ(KX_DRF_set_suppress_view_update(1), 0);
    logical flag = 0;
    ASSERT_EQ(KX_DRF_ask_suppress_view_update(&flag), 0);
    EXPECT_EQ(flag, 1);
    // A suppressed update still answers 0, so the status alone doesn't tell a caller whether the
    // views were updated.
    ASSERT_EQ(KX_DRF_update_views("SHEET1", 0, nullptr), 0);
    EXPECT_TRUE(out_of_date(top));
    ASSERT_EQ(KX_DRF_set_suppress_view_update(0), 0);
    ASSERT_EQ(KX_DRF_update_views("SHEET1", 0, nullptr), 0);
    EXPECT_FALSE(out_of_date(top));
    EXPECT_EQ(KX_DRF_ask_suppress_view_update(nullptr), 1105004);
    EXPECT_EQ(KX_DRF_is_object_out_of_date(NULL_TAG, &flag), 733020);
    EXPECT_EQ(KX_DRF_is_object_out_of_date(body, &flag), 733024);
}

// A second drawing named is opened first; its views are then the ones shown.
TEST_F(DrfRetainTest, NamedDrawingIsOpenedFirst) {
    const tag other = second_sheet();
    ASSERT_NE(other, NULL_TAG);
    // SHEET1 is made current again, so that the update has to change drawings.
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    ASSERT_EQ(KX_DRF_update_views("SHEET2", 0, nullptr), 0);
    tag found = NULL_TAG;
    int sequence = 0, work = 0;
    // An empty name with 2 as second argument asks for the current drawing, which shows whether
    // SHEET2 was really opened.
    ASSERT_EQ(uc0640("", 2, &found, &sequence, &work), 0);
    EXPECT_EQ(found, other);
    EXPECT_EQ(work, 1);
    // The views of SHEET1 are not shown now.
    EXPECT_EQ(KX_DRF_update_views("SHEET2", 1, name_of(top).c_str()), 733039);
}

TEST_F(DrfRetainTest, UpdateRefusals) {
    edit_model();
    // An empty, a null, an unknown and a hidden view name all end in the same code, and the check
    // after them shows that none of them updated the top view. An unknown drawing name has its own
    // answer, 21.
    EXPECT_EQ(KX_DRF_update_views("SHEET1", 1, ""), 733039);
    EXPECT_EQ(KX_DRF_update_views("SHEET1", 2, nullptr), 733039);
    EXPECT_EQ(KX_DRF_update_views("SHEET1", 1, "NO_SUCH_VIEW"), 733039);
    EXPECT_EQ(KX_DRF_update_views("SHEET1", 1, "TOP"), 733039);  // the modelling view, not shown
    EXPECT_TRUE(out_of_date(top));
    EXPECT_EQ(KX_DRF_update_views("NO_SUCH_SHEET", 0, nullptr), 21);

    // No drawing current: nothing to update without a name.
    host::views::set_current_drawing(0);
    EXPECT_EQ(KX_DRF_update_views(nullptr, 0, nullptr), 733040);
    EXPECT_EQ(KX_DRF_update_views(nullptr, 1, name_of(top).c_str()), 733040);
    // Naming the drawing is enough when none is current, because it is opened before its views are
    // looked up.
    ASSERT_EQ(KX_DRF_update_views("SHEET1", 1, name_of(top).c_str()), 0);
    EXPECT_FALSE(out_of_date(top));
}

// Opening the drawing named fails with the drawing band's codes; uc6494
// answers its own numbers for them.
TEST_F(DrfRetainTest, OpeningRefusalsAndTheirNumbers) {
    ASSERT_NE(second_sheet(), NULL_TAG);
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    // An expanded view keeps another drawing from being opened: the update answers 1405058 and
    // uc6494 answers 36 for the same cause. The state is taken back below, before the next
    // openings.
    host::parts::set_view_expanded(true);
    EXPECT_EQ(KX_DRF_update_views("SHEET2", 0, nullptr), 1405058);
    EXPECT_EQ(uc6494("SHEET2"), 36);
    host::parts::set_view_expanded(false);

    // Design in context: a drawing of the work part found while another
    // part is shown.
    const unsigned int piece = host::parts::create("piece.prt");
    // The new part has to be the work part here, since the drawing created next is meant to belong
    // to it.
    host::parts::set_work_part(piece);
    const double size[2] = {297, 210}, scale[2] = {1, 1};
    ASSERT_NE(DWG_create_drawing("PIECE_SHEET", 1, size, scale, 1), 0u);
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    // SHEET1 is opened while its own part is both shown and worked on. Switching the work part
    // alone afterwards gives the mismatch: the drawing is found in the work part, but another part
    // is displayed. The update then answers 1405085 and uc6494 answers 35.
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    host::parts::set_work_part(piece);
    EXPECT_EQ(KX_DRF_update_views("PIECE_SHEET", 0, nullptr), 1405085);
    EXPECT_EQ(uc6494("PIECE_SHEET"), 35);
    // Undone so that the lookups below search the part of SHEET1 and SHEET2 again.
    host::parts::set_work_part(part);

    EXPECT_EQ(uc6494("NO_SUCH_SHEET"), 21);
    EXPECT_EQ(uc6494(nullptr), 1105004);
    tag found = NULL_TAG;
    int sequence = 0, work = 0;
    ASSERT_EQ(uc0640("", 2, &found, &sequence, &work), 0);
    // SHEET1 is still current, so none of the refused openings changed the drawing.
    EXPECT_EQ(found, sheet);
    ASSERT_EQ(uc6494("SHEET2"), 0);
    ASSERT_EQ(uc0640("", 2, &found, &sequence, &work), 0);
    EXPECT_NE(found, sheet);
}

// Names go through a buffer of 144 bytes: 143 characters reach the lookup
// (which refuses a name beyond its own room), 144 are refused outright.
TEST_F(DrfRetainTest, NamesTooLongForTheBuffer) {
    // With its terminator the first name takes exactly 144 bytes, and the second would need 145.
    const std::string fits(143, 'A'), over(144, 'A');
    // Unlikely starting values, so that any output written by a refused call would show.
    tag found = 4242;
    int sequence = 17, work = 9;
    EXPECT_EQ(uc0640(fits.c_str(), 2, &found, &sequence, &work), 22);
    EXPECT_EQ(uc0640(over.c_str(), 2, &found, &sequence, &work), 1105004);
    // The length is refused alike with 0 and with 2 as second argument.
    EXPECT_EQ(uc0640(over.c_str(), 0, &found, &sequence, &work), 1105004);
    EXPECT_EQ(found, 4242u);  // refusals leave the outputs
    EXPECT_EQ(sequence, 17);
    EXPECT_EQ(uc6494(fits.c_str()), 22);
    EXPECT_EQ(uc6494(over.c_str()), 1105004);
    EXPECT_EQ(KX_DRF_update_views(over.c_str(), 0, nullptr), 1105004);
    EXPECT_EQ(uc0640(nullptr, 2, &found, &sequence, &work), 1105004);
    EXPECT_EQ(uc0640("SHEET1", 2, nullptr, &sequence, &work), 1105006);
}

TEST_F(DrfRetainTest, LookupFindsViewsAndDrawings) {
    tag found = NULL_TAG;
    int sequence = 0, work = 0;
    ASSERT_EQ(uc0640("SHEET1", 2, &found, &sequence, &work), 0);
    EXPECT_EQ(found, sheet);
    EXPECT_EQ(work, 1);
    // With 0 as second argument the name is looked up among the views, and with 2, as above, among
    // the drawings.
    ASSERT_EQ(uc0640(name_of(front).c_str(), 0, &found, &sequence, &work), 0);
    EXPECT_EQ(found, front);
    EXPECT_GT(sequence, 0);
}

}  // namespace

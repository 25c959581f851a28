// The functions of the interface core and of the drawings family that the
// drafting functions stand on, each held to what the drafting side relies
// on: one table for the core, one for the drawings family.
#include <cstring>
#include <functional>
#include <string>

#include "drf_fixture.h"
#include "host/apps/drawing/ann_template.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/store/parts/rm.h"
#include "kx_attr.h"
#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "kx_obj.h"
#include "kx_part.h"
#include "kx_text.h"
#include "kx_undo.h"

namespace {

namespace ha = host::annotation;

// One line of a table: a label for failure messages and the check itself, held as a std::function
// so that checks with and without captures fit the same table.
struct Row {
    const char* what;
    std::function<void()> check;
};

// Rows run in order on one model, so a row sees what earlier ones left behind. An ASSERT that
// fails inside a check leaves that check alone, and the remaining rows still run. The trace puts
// the row's label on its failures.
void run(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.check();
    }
}

std::string to_user(KX_TEXT_p_t text, int max) {
    char* out = nullptr;
    EXPECT_EQ(KX_TEXT_convert_to_user(&out, text, max), 0);
    // A null result is given a visible form, so that it can't be mistaken for an empty text.
    std::string s = out ? out : "<null>";
    KX_free(out);
    return s;
}

TEST_F(DrfTest, CoreServicesAsTheDraftingFunctionsUseThem) {
    ha::AnnotationSpec spec;
    spec.views = {top};
    spec.assocs = {{rim(), top, 8, 0}};
    const tag drafting = ha::build(spec);
    // The same specification is used again with another type. The first build is found under type
    // 25 and this one under type 26 in the cycling row below.
    spec.type = 26, spec.subtype = 1;
    const tag dimension = ha::build(spec);
    run({
        {"initialised", [] { EXPECT_NE(KX_is_initialized(), 0); }},
        {"a null string gives an empty text",
         [] {
             KX_TEXT_p_t t = nullptr;
             EXPECT_EQ(KX_TEXT_convert_to_textpt(&t, nullptr), 0);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(to_user(t, -1), "");
             TEXT_free(t);
         }},
        {"text to the caller, whole and cut to a maximum",
         [] {
             // Both text modes must give the same results for this plain text. The order leaves
             // mode 0 set for the rows that follow.
             for (int mode : {1, 0}) {
                 ASSERT_EQ(KX_TEXT_set_text_mode(mode), 0);
                 KX_TEXT_p_t t = nullptr;
                 ASSERT_EQ(KX_TEXT_convert_to_textpt(&t, "BORE 22 THRU"), 0);
                 EXPECT_EQ(to_user(t, -1), "BORE 22 THRU");
                 // A maximum of 7 keeps the first seven characters, BORE 22, while -1 means no
                 // limit.
                 EXPECT_EQ(to_user(t, 7), "BORE 22");
                 EXPECT_EQ(to_user(t, 1), "B");
                 TEXT_free(t);
             }
             // A null text succeeds and gives a null string, unlike the text made from a null
             // string above, which converts to an empty one.
             EXPECT_EQ(to_user(nullptr, 7), "<null>");
         }},
        {"types of a part and of the annotations",
         [&] {
             int type = 0, subtype = 0;
             EXPECT_EQ(KX_OBJ_ask_type_and_subtype(part, &type, &subtype), 0);
             EXPECT_EQ(type, 65537);
             EXPECT_EQ(KX_OBJ_ask_type_and_subtype(dimension, &type, &subtype), 0);
             EXPECT_EQ(type, 26);
             EXPECT_EQ(subtype, 1);
             EXPECT_EQ(KX_OBJ_ask_type_and_subtype(NULL_TAG, &type, &subtype), KX_ERR_BAD_PARAM_1);
         }},
        {"cycling drafting objects and dimensions",
         [&] {
             for (auto [type, expected] : {std::pair{25, drafting}, std::pair{26, dimension}}) {
                 tag t = NULL_TAG;
                 ASSERT_EQ(KX_OBJ_cycle_objs_in_part(part, type, &t), 0);
                 EXPECT_EQ(t, expected);
                 // The tag just found is passed back in to get the next one. Null marks the end,
                 // and comes at once because the part holds one object of each type at this point.
                 ASSERT_EQ(KX_OBJ_cycle_objs_in_part(part, type, &t), 0);
                 EXPECT_EQ(t, NULL_TAG);
             }
             tag t = NULL_TAG;
             EXPECT_EQ(KX_OBJ_cycle_objs_in_part(NULL_TAG, 25, &t), KX_PART_ERR_NOT_LOADED);
         }},
        {"a string attribute updates the annotations that show it",
         [&] {
             host::ann_template::add_reference(body, "MATERIAL");
             // The counter is compared with its value before the assignments, so updates from
             // earlier work don't matter.
             const int before = host::ann_template::updates();
             attribute_value v{};
             v.type = KX_ATTR_string;
             v.value.string = const_cast<char*>("STEEL");
             EXPECT_EQ(KX_ATTR_assign(body, "MATERIAL", v), 0);
             // The string attribute MATERIAL is referenced and adds one update. The integer
             // attribute COUNT, which has no reference, must leave the number where it is.
             EXPECT_EQ(host::ann_template::updates(), before + 1);
             v.type = KX_ATTR_integer;
             v.value.integer = 4;
             EXPECT_EQ(KX_ATTR_assign(body, "COUNT", v), 0);
             EXPECT_EQ(host::ann_template::updates(), before + 1);
         }},
        {"the displayed part", [&] { EXPECT_EQ(KX_PART_ask_display_part(), part); }},
        {"undo marks, and a mark that is gone",
         [&] {
             KX_UNDO_mark_id_t mark = 0;
             ASSERT_EQ(KX_UNDO_set_mark(1, "drafting", &mark), 0);
             // Built after the mark, so undoing to the mark must remove it. Deleting it by its old
             // tag is then refused like a null tag.
             const tag t = ha::build(spec);
             ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
             EXPECT_EQ(KX_OBJ_delete_object(t), KX_ERR_BAD_PARAM_1);
             // Undoing to a mark leaves the mark in place, so it can still be deleted here.
             // Undoing to it after that is refused with 1055004.
             ASSERT_EQ(KX_UNDO_delete_mark(mark, nullptr), 0);
             EXPECT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 1055004);
             EXPECT_EQ(KX_OBJ_delete_object(NULL_TAG), KX_ERR_BAD_PARAM_1);
         }},
        {"the retired-functions journal",
         [] {
             ASSERT_EQ(KX_set_retiring_flag(2), 0);
             EXPECT_EQ(KX_ask_retiring_flag(), 2);
             KX_set_function_called("uc5540");
             KX_set_function_called(nullptr);
             // Set back to 0, so the rows or tests that follow don't run with the journal on.
             ASSERT_EQ(KX_set_retiring_flag(0), 0);
             EXPECT_EQ(KX_ask_retiring_flag(), 0);
         }},
    });
}

TEST_F(DrfTest, DrawingServicesAsTheDraftingFunctionsUseThem) {
    // A straight edge of the block, the counterpart to the circular rim in the checks for arcs.
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    const tag circle = rim();
    run({
        {"arcs: type 5 always, a solid only for a circular edge",
         [&] {
             EXPECT_TRUE(KX_DRF__is_valid_arc(circle, 70));
             EXPECT_FALSE(KX_DRF__is_valid_arc(bottom, 70));
             // Type 5 is accepted without looking at the object, so even a null tag passes. Type
             // 70 depends on the edge being circular, and type 3 is refused even for the rim.
             EXPECT_TRUE(KX_DRF__is_valid_arc(NULL_TAG, 5));
             EXPECT_FALSE(KX_DRF__is_valid_arc(circle, 3));
         }},
        {"the modifier by type and place",
         [] {
             struct Case {
                 int which, entity, type, modifier, out, code;
             };
             // The first value picks the refusal code: 1175014, 1175015 or 1175016 for 0, 1 or 2.
             // With type 1, modifier 1 gives 0, 2 gives 100 and 3 is refused. With type 3 the
             // entity decides: for 5 the modifier is held within 0 to 100, so 140 becomes 100 and
             // -3 becomes 0, while for 16 the values 101 and -1 are refused. Type 2 turns 77 into
             // 0, and type 4 succeeds but leaves the output at -1.
             const Case cases[] = {
                 {0, 3, 1, 1, 0, 0},          {0, 3, 1, 2, 100, 0},
                 {0, 3, 1, 3, -1, 1175014},   {1, 3, 1, 0, -1, 1175015},
                 {2, 3, 1, 3, -1, 1175016},   {0, 5, 2, 77, 0, 0},
                 {0, 5, 3, 37, 37, 0},        {0, 5, 3, 140, 100, 0},
                 {0, 5, 3, -3, 0, 0},         {0, 16, 3, 100, 100, 0},
                 {1, 16, 3, 101, -1, 1175015}, {0, 16, 3, -1, -1, 1175014},
                 {0, 5, 4, 12, -1, 0},
             };
             for (const Case& c : cases) {
                 SCOPED_TRACE(c.modifier);
                 int out = -1;
                 EXPECT_EQ(KX_DRF__check_assoc_modifier(c.which, c.entity, c.type, c.modifier, &out), c.code);
                 // The output is compared for accepted modifiers alone; for a refused one the code
                 // is what counts.
                 if (c.code == 0) EXPECT_EQ(out, c.out);
             }
         }},
        {"out of date after an edit, by view and drawing",
         [&] {
             // 9 is neither answer, so a flag left unwritten fails the comparisons.
             unsigned char stale = 9;
             EXPECT_EQ(KX_DRAW_is_object_out_of_date(NULL_TAG, &stale), 733020);
             EXPECT_EQ(KX_DRAW_is_object_out_of_date(bottom, &stale), 733024);
             ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
             EXPECT_EQ(stale, 0);
             // The view has to be seen up to date before this edit. The edit isn't taken back, so
             // the rows below work on the changed model.
             ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
             ASSERT_EQ(KX_MODL_update(), 0);
             for (tag t : {front, sheet}) {
                 ASSERT_EQ(KX_DRAW_is_object_out_of_date(t, &stale), 0);
                 EXPECT_EQ(stale, 1);
             }
         }},
        {"suppressed view updates",
         [] {
             unsigned char flag = 9;
             ASSERT_EQ(KX_DRAW_set_suppress_view_updat(1), 0);
             ASSERT_EQ(KX_DRAW_ask_suppress_view_updat(&flag), 0);
             EXPECT_EQ(flag, 1);
             // Switched off again, or later view updates would be held back.
             ASSERT_EQ(KX_DRAW_set_suppress_view_updat(0), 0);
         }},
        {"opening a drawing",
         [&] {
             // A null tag and an object that is no drawing are told apart by their codes.
             EXPECT_EQ(KX_DRAW_open_drawing(NULL_TAG), 1405045);
             EXPECT_EQ(KX_DRAW_open_drawing(bottom), 1405022);
             EXPECT_EQ(KX_DRAW_open_drawing(sheet), 0);
         }},
        {"the old lookup: an empty name is the work view or the current drawing",
         [&] {
             const counted_name empty{};
             // The drawing context expects SHEET1's tag, which the row before this one has opened.
             for (auto [context, expected] : {std::pair{KX_VIEW_CONTEXT_VIEWS, DSS_VIEW_ask_work_view()},
                                              std::pair{KX_VIEW_CONTEXT_DRAWINGS, sheet}}) {
                 tag found = NULL_TAG;
                 // All start at -1, so that the status 0 and the current flag 1 must come from the
                 // call.
                 int sequence = -1, current = -1, status = -1;
                 const view_context c = context;
                 kx0640_(&empty, &c, &found, &sequence, &current, &status);
                 EXPECT_EQ(status, 0);
                 EXPECT_EQ(found, expected);
                 EXPECT_EQ(current, 1);
             }
         }},
    });
}

}  // namespace

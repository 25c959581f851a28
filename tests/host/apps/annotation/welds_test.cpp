// Weld symbols: the label made with a leader on the holed block's edge and
// the lines it shows, the reference point, the edit, the leader orientation
// setting, top and side seams, their refusals, undo and the part file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/welds.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;

// Copies without a length check, so the literal and its terminator must fit the fixed array it
// goes into. Text already there is cut short by the new terminator.
void put_text(char* to, const char* text) { std::strcpy(to, text); }

// Builds weld data in which neighbouring fields hold different numbers, so a test notices values
// stored in the wrong slot or side. The caller chooses the size alone; whatever is not set here,
// the seam pointers and counts included, stays zero from the braces.
WELD_attributes_t attributes(double size) {
    WELD_attributes_t a{};
    for (int s = 0; s < 2; ++s) {
        // Side 0 gets codes 3, 5, 8 and kind 2; side 1 gets 4, 6, 9 and kind 5, the kind the first
        // test reads back.
        a.sides[s].codes[0] = 3 + s, a.sides[s].codes[1] = 5 + s, a.sides[s].codes[2] = 8 + s;
        a.sides[s].kind = 2 + 3 * s;
    }
    // Filled text slots are mixed with empty ones on both sides: the label is expected to show a
    // line for "6", "50-100" and "C" and none for the empty slots.
    put_text(a.sides[0].texts[0], "6");
    put_text(a.sides[0].texts[3], "50-100");
    put_text(a.sides[1].texts[1], "C");
    a.values[0] = 17, a.values[1] = -4;
    a.symbol_flag = 1;
    a.more_values[0] = 21, a.more_values[1] = 22;
    a.value = 9;
    put_text(a.label_text, "ALL AROUND");
    a.label_value = 13;
    a.size = size;
    // A scale of 0 or below is refused by create and edit, so the zero left by the braces would
    // not do here.
    a.scale = 1.0;
    return a;
}

// Adds a standard leader, a one-call weld symbol, a line maker and an object count to the sheet
// fixture, whose part and top view the tests share.
class WeldTest : public HoledBlockSheetTest {
protected:
    // The leader is tied to the block's edge from (0, 0, 20) to (100, 0, 20) as seen in the top
    // view. The label's origin (140, 230) is what the tests look for after creating and after
    // editing.
    WELD_label_data_t on_edge() const {
        WELD_label_data_t l{};
        l.leader = 1;
        l.object = edge({0, 0, 20}, {100, 0, 20});
        l.view = top_;
        l.origin[0] = 140, l.origin[1] = 230;
        return l;
    }
    // Works on a copy, so the caller's attributes keep their zero reference point. The same
    // reference number goes to both calls and is later read back from the symbol.
    unsigned int weld(const WELD_attributes_t& a, int reference = 4) {
        WELD_attributes_t with_ref = a;
        const WELD_label_data_t l = on_edge();
        // Must come before the create call, which stores the reference point it finds in the
        // attributes along with the rest.
        WELD_SYM_get_ref_point(0, top_, reference, &with_ref);
        unsigned int t = 0;
        WELD_SYM_create_weld_symbol(WELD_CREATE_MODE, reference, &l, &with_ref, &t);
        return t;
    }
    // Both ends lie at z = 0, packed as start point then end point.
    unsigned int line(double x0, double y0, double x1, double y1) const {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    // Counts the part's objects, so that a refused call can be shown to leave nothing behind.
    std::size_t objects() const { return host::objects::objects_of_part(part_).size(); }
};

// Checks the symbol twice: as an ordinary label with its lines, leader and arrow, and as a weld
// symbol whose stored data holds more than the label shows.
TEST_F(WeldTest, ASymbolIsALabelShowingItsWeldData) {
    const unsigned int t = weld(attributes(4.75));
    ASSERT_NE(t, 0u);
    const host::objects::Object& o = host::objects::require(t);
    EXPECT_EQ(o.type, HOST_TYPE_NOTE);
    EXPECT_EQ(o.subtype, ANN_SUBTYPE_LABEL);
    const ha::TextAnnotationView v = ha::text_annotation(t);
    ASSERT_TRUE(v.found);
    // The expected order is the label text, the size written without trailing zeros, then the
    // filled texts of side 0 and of side 1 in slot order. Codes, kinds and the other numbers give
    // no line.
    const std::vector<std::string> want{"ALL AROUND", "4.75", "6", "50-100", "C"};
    EXPECT_EQ(v.lines, want);
    EXPECT_EQ(v.origin[0], 140);
    EXPECT_EQ(ha::record_counts(t).leaders, 1);
    EXPECT_EQ(ha::record_counts(t).arrows, 1);

    // Kinds and the label value do not appear in the text, so they can be checked only through the
    // weld data itself.
    const ha::WeldSymbolView w = ha::weld_symbol(t);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(w.reference, 4);
    EXPECT_EQ(w.attributes.sides[1].kind, 5);
    EXPECT_EQ(w.attributes.label_value, 13);
    EXPECT_STREQ(w.attributes.sides[0].texts[3], "50-100");
    WELD_attributes_t read{};
    WELD_SYM_read_attributes(t, &read);
    EXPECT_EQ(read.size, 4.75);
    EXPECT_EQ(read.more_values[1], 22);
    // This symbol has no seams, and the attributes read back carry no object list.
    EXPECT_EQ(read.seam_objects, nullptr);
}

// The reference point: the sheet point of the model origin in a member
// view; the sheet's origin for a free leader or no view.
TEST_F(WeldTest, TheReferencePointIsTheViewsOriginOnTheSheet) {
    const std::array<double, 2> origin = host::drawing::view_point_to_sheet(top_, {0, 0});
    struct Row {
        int free_leader;
        unsigned int view;
        double x, y;
    } rows[] = {{0, top_, origin[0], origin[1]}, {1, top_, 0, 0}, {0, 0, 0, 0}};
    for (const Row& r : rows) {
        WELD_attributes_t a{};
        // Starts off zero on purpose: the 0 expected below then proves that the call writes the
        // third coordinate and does not merely leave it alone.
        a.ref_point[2] = 9;
        WELD_SYM_get_ref_point(r.free_leader, r.view, 2, &a);
        EXPECT_NEAR(a.ref_point[0], r.x, 1e-9);
        EXPECT_NEAR(a.ref_point[1], r.y, 1e-9);
        EXPECT_EQ(a.ref_point[2], 0);
    }
    // The block's middle (50, 25) lies at the view's reference point (100,
    // 200) at scale 0.5: the model origin 25 left and 12.5 below it.
    EXPECT_NEAR(origin[0], 75, 1e-9);
    EXPECT_NEAR(origin[1], 187.5, 1e-9);
    WELD_attributes_t a{};
    // An edge is a live object but no view, hence the class error and not the dead tag one.
    EXPECT_EQ(raised([&] { WELD_SYM_get_ref_point(0, edge({0, 0, 20}, {100, 0, 20}), 0, &a); }),
              HOST_ERR_WRONG_CLASS);
}

// An edit replaces the weld data and the lines made from it, while the label's origin and the
// stored reference point stay as they were.
TEST_F(WeldTest, AnEditShowsTheNewWeldDataWhereTheLabelWas) {
    const unsigned int t = weld(attributes(4.75));
    WELD_attributes_t b = attributes(12.5);
    put_text(b.label_text, "FIELD");
    // Emptying this text takes the "C" line away, so four lines are expected where the symbol
    // first had five.
    b.sides[1].texts[1][0] = '\0';
    // A value the edit must ignore: the check at the end wants the stored reference point to be
    // something other than 999.
    b.ref_point[0] = 999;
    WELD_SYM_edit_weld_symbol(t, &b);
    const ha::TextAnnotationView v = ha::text_annotation(t);
    const std::vector<std::string> want{"FIELD", "12.5", "6", "50-100"};
    EXPECT_EQ(v.lines, want);
    EXPECT_EQ(v.origin[0], 140);
    const ha::WeldSymbolView w = ha::weld_symbol(t);
    EXPECT_EQ(w.attributes.size, 12.5);
    EXPECT_NE(w.attributes.ref_point[0], 999);
}

TEST_F(WeldTest, RefusalsChangeNothing) {
    const unsigned int t = weld(attributes(4.75));
    // Counted after the valid symbol is made, so each refusal is measured against a part that
    // already holds one.
    const std::size_t before = objects();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    WELD_attributes_t a = attributes(3);
    WELD_label_data_t l = on_edge();
    unsigned int out = 0;
    struct Row {
        const char* what;
        void (*spoil)(WELD_attributes_t&, WELD_label_data_t&, int&);
        int code;
    } rows[] = {
        {"mode 2", [](WELD_attributes_t&, WELD_label_data_t&, int& mode) { mode = 2; }, HOST_ERR_BAD_ARGUMENT},
        {"orientation 3", [](WELD_attributes_t&, WELD_label_data_t& d, int&) { d.leader_orientation = 3; },
         HOST_ERR_BAD_ARGUMENT},
        {"symbol flag 2", [](WELD_attributes_t&, WELD_label_data_t& d, int&) { d.symbol_flag = 2; },
         HOST_ERR_BAD_ARGUMENT},
        {"scale 0", [](WELD_attributes_t& x, WELD_label_data_t&, int&) { x.scale = 0; }, HOST_ERR_BAD_ARGUMENT},
        {"size not finite",
         [](WELD_attributes_t& x, WELD_label_data_t&, int&) { x.size = std::numeric_limits<double>::infinity(); },
         HOST_ERR_BAD_ARGUMENT},
        {"origin not finite",
         [](WELD_attributes_t&, WELD_label_data_t& d, int&) { d.origin[1] = std::numeric_limits<double>::quiet_NaN(); },
         ANN_ERR_BAD_POSITION},
        {"a dead object", [](WELD_attributes_t&, WELD_label_data_t& d, int&) { d.object = 999999; }, HOST_ERR_DEAD_TAG},
    };
    // Each row spoils fresh copies of good input in one place, so the error code can come from
    // that one fault. The spoilers are plain function pointers and cannot capture, which is why
    // they fetch their non-finite values themselves.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WELD_attributes_t x = a;
        WELD_label_data_t d = l;
        int mode = WELD_CREATE_MODE;
        r.spoil(x, d, mode);
        EXPECT_EQ(raised([&] { WELD_SYM_create_weld_symbol(mode, 0, &d, &x, &out); }), r.code);
        EXPECT_EQ(objects(), before);
    }
    EXPECT_EQ(raised([&] { WELD_SYM_create_weld_symbol(WELD_CREATE_MODE, 0, &l, nullptr, &out); }),
              HOST_ERR_NULL_ARGUMENT);
    // The edit is held to the same rules as creation, here on a symbol that exists and could be
    // damaged.
    a.scale = -1;
    EXPECT_EQ(raised([&] { WELD_SYM_edit_weld_symbol(t, &a); }), HOST_ERR_BAD_ARGUMENT);
    // The scale is made good again first, so that the size is the single fault left.
    a.scale = 1, a.size = nan;
    EXPECT_EQ(raised([&] { WELD_SYM_edit_weld_symbol(t, &a); }), HOST_ERR_BAD_ARGUMENT);
    // Still the size from creation: neither refused edit, with its size of 3 or NaN, reached the
    // stored data.
    EXPECT_EQ(ha::weld_symbol(t).attributes.size, 4.75);
    // A label that is no weld symbol.
    const unsigned int plain = ha::build(ha::AnnotationSpec{});
    WELD_attributes_t r{};
    EXPECT_EQ(raised([&] { WELD_SYM_read_attributes(plain, &r); }), HOST_ERR_WRONG_CLASS);
    // Tag 0 is reported as a dead tag, unlike the live plain label above, which has the wrong
    // class.
    EXPECT_EQ(raised([&] { WELD_SYM_read_attributes(0, &r); }), HOST_ERR_DEAD_TAG);
}

// Adds a top seam and then a side seam to one symbol, reads both back in that order, and then
// checks that refused seams do not join the list.
TEST_F(WeldTest, SeamsAreKeptInTheirOrder) {
    const unsigned int t = weld(attributes(4.75));
    const unsigned int curve = line(0, 0, 100, 0), entity = line(0, 30, 100, 30);
    double at[3] = {5, 6, 0};
    unsigned int point = 0;
    ES_create_point(at, &point);
    unsigned int marked[2] = {curve, point};
    WELD_attributes_t top = attributes(1);
    // The count must agree with the list it describes; the seam is expected to return both objects
    // in the order given, a line and a point.
    top.seam_entity = entity, top.n_seam_objects = 2, top.seam_objects = marked, top.top_flag = 1;
    top.marker = WELD_SEAM_MARKER;
    WELD_SYM_create_top_seam(t, &top);

    // The side seam needs a point lying on its curve, so a scalar of 0.25 is made first and the
    // point is built from the curve and that scalar.
    const unsigned int scalar = SCALAR_create_double(part_, 0, 0.25, 0);
    const unsigned int on = POINT_create_on_curve(part_, 0, curve, scalar);
    // The block's order matters: the curve first, then the point on it. Swapping them would put an
    // object of the wrong class in each place.
    unsigned int block[3] = {curve, on, 0};
    WELD_attributes_t side = attributes(1);
    side.seam_kind = WELD_SEAM_SIDE, side.seam_entity = entity, side.seam_curve = block;
    side.marker = WELD_SEAM_MARKER;
    WELD_SYM_create_side_seam(t, &side);

    const ha::WeldSymbolView w = ha::weld_symbol(t);
    ASSERT_EQ(w.seams.size(), 2u);
    EXPECT_EQ(w.seams[0].kind, WELD_SEAM_TOP);
    EXPECT_EQ(w.seams[0].objects, std::vector<unsigned int>({curve, point}));
    EXPECT_TRUE(w.seams[0].top);
    EXPECT_EQ(w.seams[1].kind, WELD_SEAM_SIDE);
    EXPECT_EQ(w.seams[1].curve, curve);
    EXPECT_EQ(w.seams[1].point, on);
    EXPECT_EQ(w.seams[1].entity, entity);
    // A seam leaves the weld data as it was.
    EXPECT_EQ(w.attributes.size, 4.75);

    struct Row {
        const char* what;
        WELD_attributes_t attributes;
        bool side;
        int code;
    };
    // Takes the attributes by value and changes one field, leaving the original good. The copy is
    // shallow: its pointers still lead to the local arrays above, which must outlive the rows.
    auto with = [](WELD_attributes_t a, auto&& change) {
        change(a);
        return a;
    };
    // Each block has one fault: a point where the curve belongs, a tag with no object, or a line
    // where the point belongs.
    unsigned int point_block[3] = {point, point, 0}, dead_block[3] = {curve, 999999, 0}, line_block[3] = {curve, curve, 0};
    // In the "no objects" row the count is still 2 with a null list, which is refused; a count of
    // 0 with a null list is accepted at the end of the test.
    const Row rows[] = {
        {"top: marker 0", with(top, [](auto& a) { a.marker = 0; }), false, HOST_ERR_BAD_ARGUMENT},
        {"top: no seam entity", with(top, [](auto& a) { a.seam_entity = 0; }), false, HOST_ERR_DEAD_TAG},
        {"top: -1 objects", with(top, [](auto& a) { a.n_seam_objects = -1; }), false, HOST_ERR_BAD_ARGUMENT},
        {"top: no objects", with(top, [](auto& a) { a.seam_objects = nullptr; }), false, HOST_ERR_NULL_ARGUMENT},
        {"side: kind 1", with(side, [](auto& a) { a.seam_kind = 1; }), true, HOST_ERR_BAD_ARGUMENT},
        {"side: no block", with(side, [](auto& a) { a.seam_curve = nullptr; }), true, HOST_ERR_NULL_ARGUMENT},
        {"side: a point as curve", with(side, [&](auto& a) { a.seam_curve = point_block; }), true,
         HOST_ERR_WRONG_CLASS},
        {"side: a dead point", with(side, [&](auto& a) { a.seam_curve = dead_block; }), true, HOST_ERR_DEAD_TAG},
        {"side: a line as point", with(side, [&](auto& a) { a.seam_curve = line_block; }), true,
         HOST_ERR_WRONG_CLASS},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(raised([&] {
                      if (r.side) WELD_SYM_create_side_seam(t, &r.attributes);
                      else WELD_SYM_create_top_seam(t, &r.attributes);
                  }),
                  r.code);
        // Checked after each row, so a seam added in spite of an error is traced to the row that
        // caused it.
        EXPECT_EQ(ha::weld_symbol(t).seams.size(), 2u);
    }
    // A top seam of no objects marks its entity alone.
    top.n_seam_objects = 0, top.seam_objects = nullptr;
    // This becomes the third seam, so it is read from the back of the list.
    WELD_SYM_create_top_seam(t, &top);
    EXPECT_TRUE(ha::weld_symbol(t).seams.back().objects.empty());
}

// The setting starts at 1. The value 5 is taken while its neighbour 6 is refused, as are 0 and -2.
TEST_F(WeldTest, TheLeaderOrientationIsAModelSettingThatUndoRestores) {
    int o = 0;
    ANN_GBL_ask_leader_orientation(&o);
    EXPECT_EQ(o, 1);
    int status = 0;
    // The mark has to be set before the change, since undo goes back to the state at the mark.
    const unsigned int mark = UNDO_JQ_set_mark(1, "orientation", &status);
    ANN_GBL_set_leader_orientation(5);
    ANN_GBL_ask_leader_orientation(&o);
    EXPECT_EQ(o, 5);
    for (int bad : {0, 6, -2}) EXPECT_EQ(raised([&] { ANN_GBL_set_leader_orientation(bad); }), HOST_ERR_BAD_ARGUMENT);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    ANN_GBL_ask_leader_orientation(&o);
    EXPECT_EQ(o, 1);
}

TEST_F(WeldTest, UndoTakesAnEditAndASeamBack) {
    const unsigned int t = weld(attributes(4.75));
    int status = 0;
    // Set after the symbol is made and before the edit: undoing takes back the edit, the line and
    // the seam but keeps the symbol, whose tag is used again below.
    const unsigned int mark = UNDO_JQ_set_mark(1, "edit", &status);
    WELD_attributes_t b = attributes(8);
    WELD_SYM_edit_weld_symbol(t, &b);
    const unsigned int curve = line(0, 0, 100, 0);
    WELD_attributes_t top = attributes(1);
    // The object count stays 0 from the braces, so this seam marks its entity alone.
    top.seam_entity = curve, top.marker = WELD_SEAM_MARKER;
    WELD_SYM_create_top_seam(t, &top);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    const ha::WeldSymbolView w = ha::weld_symbol(t);
    EXPECT_EQ(w.attributes.size, 4.75);
    EXPECT_TRUE(w.seams.empty());
    EXPECT_EQ(ha::text_annotation(t).lines.at(1), "4.75");
}

TEST_F(WeldTest, TheSymbolAndItsSeamsComeBackFromThePartFile) {
    const unsigned int t = weld(attributes(4.75), 6);
    const unsigned int curve = line(0, 0, 100, 0);
    // Names are how the symbol and the curve are found again after reopening, as the test does not
    // count on tags staying the same.
    host::objects::set_name(curve, "SEAM_CURVE");
    host::objects::set_name(t, "WELD_SYMBOL");
    const unsigned int scalar = SCALAR_create_double(part_, 0, 0.4, 0);
    const unsigned int on = POINT_create_on_curve(part_, 0, curve, scalar);
    unsigned int block[3] = {curve, on, 0};
    WELD_attributes_t side = attributes(1);
    side.seam_kind = WELD_SEAM_SIDE, side.seam_entity = curve, side.seam_curve = block, side.marker = 1;
    // The side seam is made before the top one here, the reverse of the earlier test, so the order
    // read back must be that of creation and not of kind.
    WELD_SYM_create_side_seam(t, &side);
    unsigned int marked[1] = {curve};
    WELD_attributes_t top = attributes(1);
    top.seam_entity = curve, top.n_seam_objects = 1, top.seam_objects = marked, top.marker = 1;
    WELD_SYM_create_top_seam(t, &top);
    // Taken before the part is saved and reopened, to compare the stored values with afterwards.
    const ha::WeldSymbolView was = ha::weld_symbol(t);

    // The process id in the name keeps test runs going on at the same time from writing to one
    // another's file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("welds_" + std::to_string(::getpid()) + ".prt"))
                                 .string();
    const unsigned int part = save_and_reopen(part_, file);
    // Removed before the first assertion, so a failed check does not leave the file behind.
    std::filesystem::remove(file);
    ASSERT_NE(part, 0u);
    unsigned int symbol = 0, line_back = 0;
    for (unsigned int o : host::objects::objects_of_part(part)) {
        if (host::objects::require(o).name == "WELD_SYMBOL") symbol = o;
        if (host::objects::require(o).name == "SEAM_CURVE") line_back = o;
    }
    const ha::WeldSymbolView w = ha::weld_symbol(symbol);
    ASSERT_TRUE(w.found);
    // Compares the sides byte for byte, so codes, kinds and the whole text arrays must match,
    // beyond their terminators too.
    EXPECT_EQ(std::memcmp(&w.attributes.sides, &was.attributes.sides, sizeof was.attributes.sides), 0);
    EXPECT_STREQ(w.attributes.label_text, "ALL AROUND");
    EXPECT_EQ(w.attributes.size, 4.75);
    EXPECT_EQ(w.attributes.label_value, 13);
    EXPECT_EQ(w.attributes.ref_point[0], was.attributes.ref_point[0]);
    EXPECT_EQ(w.reference, 6);
    // Asks just that the label still has a view, without expecting the old tag.
    EXPECT_EQ(w.label.view != 0, true);
    ASSERT_EQ(w.seams.size(), 2u);
    EXPECT_EQ(w.seams[0].kind, WELD_SEAM_SIDE);
    // The seam must point to the reopened curve, found by its name, and not keep a tag from before
    // the save.
    EXPECT_EQ(w.seams[0].curve, line_back);
    EXPECT_NE(w.seams[0].point, 0u);
    EXPECT_EQ(w.seams[1].objects, std::vector<unsigned int>{line_back});
    EXPECT_EQ(ha::text_annotation(symbol).lines.at(0), "ALL AROUND");
}

}  // namespace

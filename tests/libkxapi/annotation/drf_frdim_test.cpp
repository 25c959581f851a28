// The old-form folded radius through the drafting entity file: the arc's
// radius read back as the dimension's text, the fold placed on the arc
// (the line from the reference point through the fold location, the
// nearer crossing; a line that misses takes the circle's point towards the
// fold location; a ratio past the arc becomes a half), the fold angle
// reduced into a whole turn, the form and value checks as a table, the
// entity file closed on every way out, and the dimension following its arc,
// saved with the part and taken away by undo.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/objects.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_modl.h"
#include "kx_undo.h"
#include "kx_view_ops.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"

namespace {

namespace ha = host::annotation;

// An arc of radius 500 about the origin from 0.3 to 2.5 radians, a point
// at (1200, 300) and a line, drawn in the sheet view of the current
// drawing: their coordinates are the drawing's.
class DrfFrdimTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        drawing_info_record info = custom(3000, 4000);
        ASSERT_EQ(KX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
        ASSERT_EQ(KX_DRAW_open_drawing(drawing), 0);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ASSERT_EQ(KX_CSYS_create_matrix(identity, &matrix), 0);
        arc_data a{matrix, 0.3, 2.5, {0, 0, 0}, 500};
        ASSERT_EQ(KX_CURVE_create_arc(&a, &arc), 0);
        double at[3] = {1200, 300, 0};
        ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
        line_data l{{-300, -400, 0}, {250, -420, 0}};
        ASSERT_EQ(KX_CURVE_create_line(&l, &straight), 0);
        const tag sheet = DWG_ask_drawing_view(drawing);
        for (tag t : {arc, point, straight}) ASSERT_EQ(KX_VIEW_convert_to_view(sheet, t), 0);
    }
    struct Result {
        tag dimension = NULL_TAG;
        int code = -1;
    };
    Result frdim(tag first, tag second, int form, int value, const double* fold, double angle = 30,
                 const char* main = nullptr, int n = 0, const drf_text_line* lines = nullptr,
                 const double* origin = kOrigin) const {
        Result r;
        r.dimension = 12345;
        KX_DRF_frdim(first, second, form, value, fold, angle, main, n, lines, origin, &r.dimension, &r.code);
        EXPECT_EQ(ANN_EF_ask_state(), 0) << "the entity file is left open";
        return r;
    }
    static void set_text_entry(int mode, int arrangement) {
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
        ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
        ints[7] = mode, ints[8] = arrangement;
        ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, dia), 0);
    }
    std::size_t made() const { return host::objects::objects_of_part(part).size(); }

    static constexpr double kOrigin[3] = {260, 340, 0};
    static constexpr double kFold[3] = {700, 100, 0};
    tag drawing = NULL_TAG, matrix = NULL_TAG, arc = NULL_TAG, point = NULL_TAG, straight = NULL_TAG;
};

TEST_F(DrfFrdimTest, ReadsTheRadiusWithItsFoldAndFollowsTheArc) {
    const Result r = frdim(point, arc, 1, 1, kFold, 200);
    ASSERT_EQ(r.code, 0);
    ASSERT_NE(r.dimension, NULL_TAG);
    const ha::DimensionView v = ha::dimension(r.dimension);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.subtype, DIM_SUBTYPE_FOLDED_RADIUS);
    EXPECT_EQ(v.text, "R500");
    EXPECT_EQ(kxtest::text_line(r.dimension, 1), "R500");
    EXPECT_EQ(v.fold_location, (std::array<double, 3>{700, 100, 0}));
    // 200 degrees stays 200 degrees.
    EXPECT_NEAR(v.fold_angle, 200, 1e-9);
    EXPECT_EQ(v.origin, (std::array<double, 3>{260, 340, 0}));

    // The arc made larger: the dimension measures it again at the update.
    arc_data a{};
    ASSERT_EQ(KX_CURVE_ask_arc_data(arc, &a), 0);
    a.radius = 620;
    ASSERT_EQ(KX_CURVE_edit_arc_data(arc, &a), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(ha::dimension(r.dimension).text, "R620");

    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    for (tag t : host::objects::objects_of_part(read))
        if (host::objects::require(t).type == HOST_TYPE_DIMENSION) again = t;
    const ha::DimensionView w = ha::dimension(again);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(w.text, "R620");
    EXPECT_EQ(w.fold_location, v.fold_location);
    EXPECT_NEAR(w.fold_angle, 200, 1e-9);
}

// The fold's ratio: the fold location's distance from the point over the
// distance of the arc's point that the line through them meets.
TEST_F(DrfFrdimTest, TheFoldIsPlacedOnTheArc) {
    struct Case {
        const char* name;
        double fold[3];
        double ratio;
    };
    const Case cases[] = {
        // The line crosses the circle twice; the crossing nearer the fold
        // location is at 1.40079 of the way to it.
        {"crossing", {700, 100, 0}, 0.713884024},
        // x = 1200 misses the circle: its point straight up from the
        // centre, 1216.55 away.
        {"missing", {1200, 900, 0}, 600 / std::hypot(1200.0, 200.0)},
        // Through the centre to beyond the far side: 1.8333 over 1.40423
        // of the point's distance is past the arc, so a half.
        {"beyond", {-1000, -250, 0}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = frdim(point, arc, 1, 1, c.fold);
        ASSERT_EQ(r.code, 0);
        EXPECT_NEAR(dimstc_.fold_ratio, c.ratio, 1e-6);
    }
}

TEST_F(DrfFrdimTest, FoldAnglesAreReducedIntoAWholeTurn) {
    const struct {
        double given, kept;
    } cases[] = {{200, 200}, {-30, 330}, {725, 5}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const Result r = frdim(point, arc, 1, 2, kFold, c.given);
        ASSERT_EQ(r.code, 0);
        EXPECT_NEAR(ha::dimension(r.dimension).fold_angle, c.kept, 1e-9);
    }
}

// The forms and their values: the refusals made nothing and leave the tag
// cleared; the accepted ones take the fold's point where the value says.
TEST_F(DrfFrdimTest, FormsAndValues) {
    struct Case {
        int form, value;
        bool straight_second;
        int code;
    };
    const Case cases[] = {
        {4, 1, false, KX_DRF_FRDIM_BAD_FORM},         {0, 1, false, KX_DRF_FRDIM_BAD_FORM},
        {4, 1, true, KX_DRF_FRDIM_BAD_FORM},          {1, 0, false, KX_DRF_FRDIM_BAD_FORM_VALUE},
        {1, 3, false, KX_DRF_FRDIM_BAD_FORM_VALUE},   {1, 1, false, 0},
        {1, 2, false, 0},                             {2, 7, true, KX_DRF_FRDIM_NOT_CIRCULAR},
        {2, 7, false, 0},                             {3, 101, false, KX_DRF_FRDIM_BAD_FORM_VALUE},
        {3, -1, false, KX_DRF_FRDIM_BAD_FORM_VALUE},  {3, 101, true, KX_DRF_FRDIM_NOT_CIRCULAR},
        {3, 100, false, 0},                           {3, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form * 1000 + c.value);
        const std::size_t before = made();
        const Result r = frdim(point, c.straight_second ? straight : arc, c.form, c.value, kFold);
        EXPECT_EQ(r.code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(r.dimension, NULL_TAG);
            EXPECT_EQ(made(), before);
        } else {
            EXPECT_TRUE(ha::dimension(r.dimension).found);
        }
    }
}

// Where the fold's point falls: form 1 value 2 at the arc's end, form 3
// at its per cent of the arc's range (the third association's point).
TEST_F(DrfFrdimTest, TheValueChoosesThePointOnTheArc) {
    const struct {
        int form, value;
        double angle;
    } cases[] = {{1, 1, 0.3}, {1, 2, 2.5}, {3, 40, 0.3 + 0.4 * 2.2}, {2, 5, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form * 1000 + c.value);
        const Result r = frdim(point, arc, c.form, c.value, kFold);
        ASSERT_EQ(r.code, 0);
        EXPECT_NEAR(dimstc_.line[3], 500 * std::cos(c.angle), 1e-6);
        EXPECT_NEAR(dimstc_.line[4], 500 * std::sin(c.angle), 1e-6);
    }
}

// A drafting object placed on the point as the first object: value 2
// takes the arc's end, but for subtype 18, which always takes its start.
TEST_F(DrfFrdimTest, ADraftingObjectFirst) {
    const struct {
        int subtype, value;
        double angle;
    } cases[] = {{18, 2, 0.3}, {19, 2, 2.5}, {20, 2, 2.5}, {19, 1, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype * 10 + c.value);
        ha::AnnotationSpec spec;
        spec.subtype = c.subtype;
        spec.views = {DWG_ask_drawing_view(drawing)};
        spec.assocs.push_back({point, 0, 6});
        const tag placed = ha::build(spec);
        const Result r = frdim(placed, arc, 1, c.value, kFold);
        ASSERT_EQ(r.code, 0);
        EXPECT_NEAR(dimstc_.line[3], 500 * std::cos(c.angle), 1e-6);
        EXPECT_NEAR(dimstc_.line[4], 500 * std::sin(c.angle), 1e-6);
        // The reference point is where the drafting object's association
        // places it.
        EXPECT_NEAR(dimstc_.reference[0], 1200, 1e-6);
        EXPECT_EQ(ha::dimension(r.dimension).text, "R500");
    }
}

TEST_F(DrfFrdimTest, BadArgumentsAreRefusedWithNothingMade) {
    const double inf = std::numeric_limits<double>::infinity();
    const double bad_fold[3] = {700, inf, 0};
    const drf_text_line lines[1] = {"TYP"};
    // A note on the sheet lies on the drawing but is neither a first nor a
    // second object.
    tag note = NULL_TAG;
    const char* text[1] = {"NOTE"};
    const double at[3] = {40, 60, 0};
    ASSERT_EQ(KX_DRF_create_note(1, text, at, 0, &note), 0);
    std::size_t before = made();
    EXPECT_EQ(frdim(point, arc, 1, 1, nullptr).code, KX_DRF_FRDIM_NULL_POSITION);
    EXPECT_EQ(frdim(point, arc, 1, 1, kFold, 30, nullptr, 0, nullptr, nullptr).code, KX_DRF_FRDIM_NULL_POSITION);
    EXPECT_EQ(frdim(point, arc, 1, 1, bad_fold).code, KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(frdim(point, arc, 1, 1, kFold, std::nan("")).code, KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(frdim(point, arc, 1, 1, kFold, 30, nullptr, -1, lines).code, KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(frdim(point, arc, 1, 1, kFold, 30, nullptr, 2, nullptr).code, KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(frdim(note, arc, 1, 1, kFold).code, KX_DRF_FRDIM_FIRST_INVALID);
    EXPECT_EQ(frdim(point, note, 1, 1, kFold).code, KX_DRF_FRDIM_SECOND_INVALID);
    // No object lies on the drawing: that is checked first.
    EXPECT_EQ(frdim(NULL_TAG, arc, 1, 1, kFold).code, KX_DRF_FRDIM_NOT_ON_DRAWING);
    // Model geometry with no member view to show it is not on the drawing.
    tag free_point = NULL_TAG;
    double where[3] = {5, 6, 7};
    ASSERT_EQ(KX_CURVE_create_point(where, &free_point), 0);
    EXPECT_EQ(frdim(free_point, arc, 1, 1, kFold).code, KX_DRF_FRDIM_NOT_ON_DRAWING);
    before = made();
    // Valid, but the host finds no arc to fold on: its code, the file closed.
    EXPECT_EQ(frdim(point, straight, 1, 1, kFold).code, HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(made(), before);
    // A missing output gets no answer and makes nothing.
    KX_DRF_frdim(point, arc, 1, 1, kFold, 30, nullptr, 0, nullptr, kOrigin, nullptr, nullptr);
    int code = -1;
    KX_DRF_frdim(point, arc, 1, 1, kFold, 30, nullptr, 0, nullptr, kOrigin, nullptr, &code);
    EXPECT_EQ(code, KX_DRF_FRDIM_NULL_POSITION);
    EXPECT_EQ(made(), before);
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    // The next user of the entity file succeeds.
    EXPECT_EQ(frdim(point, arc, 1, 1, kFold).code, 0);
}

// The texts by the text-entry mode: the main text instead of the value;
// appended lines also without a main text; none for mode 1.
TEST_F(DrfFrdimTest, TextsByTheTextEntryMode) {
    const drf_text_line lines[2] = {"TYP", "2 PLACES"};
    set_text_entry(4, 0);
    Result r = frdim(point, arc, 1, 1, kFold, 30, "R500 MAX", 2, lines);
    ASSERT_EQ(r.code, 0);
    ha::DimensionView v = ha::dimension(r.dimension);
    EXPECT_EQ(v.text, "R500 MAX");
    EXPECT_EQ(v.appended, (std::vector<std::string>{"TYP", "2 PLACES"}));

    r = frdim(point, arc, 1, 1, kFold, 30, nullptr, 2, lines);
    ASSERT_EQ(r.code, 0);
    v = ha::dimension(r.dimension);
    EXPECT_EQ(v.text, "R500");
    EXPECT_EQ(v.appended, (std::vector<std::string>{"TYP", "2 PLACES"}));

    set_text_entry(1, 0);
    r = frdim(point, arc, 1, 1, kFold, 30, "R500 MAX", 2, lines);
    ASSERT_EQ(r.code, 0);
    v = ha::dimension(r.dimension);
    EXPECT_EQ(v.text, "R500");
    EXPECT_TRUE(v.appended.empty());
}

TEST_F(DrfFrdimTest, UndoTakesItAway) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, nullptr, &mark), 0);
    const Result r = frdim(point, arc, 1, 1, kFold);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(r.dimension));
}

// On the holed block's drawing: model geometry of the part lies on it (its
// views show it); on a drawing of no member view nothing does.
class DrfFrdimOnDrawingTest : public DrfTest {};

TEST_F(DrfFrdimOnDrawingTest, ObjectsMustLieOnTheCurrentDrawing) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag m = NULL_TAG, arc = NULL_TAG, point = NULL_TAG;
    ASSERT_EQ(KX_CSYS_create_matrix(identity, &m), 0);
    arc_data a{m, 0.3, 2.5, {50, 25, 20}, 30};
    ASSERT_EQ(KX_CURVE_create_arc(&a, &arc), 0);
    double at[3] = {120, 60, 20};
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const double fold[3] = {90, 190, 0}, origin[3] = {110, 230, 0};
    tag t = NULL_TAG;
    int code = -1;
    KX_DRF_frdim(point, arc, 1, 1, fold, 30, nullptr, 0, nullptr, origin, &t, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ha::dimension(t).text, "R30");

    drawing_info_record info = custom(200, 300);
    tag empty = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_drawing("EMPTY", &info, &empty), 0);
    ASSERT_EQ(KX_DRAW_open_drawing(empty), 0);
    KX_DRF_frdim(point, arc, 1, 1, fold, 30, nullptr, 0, nullptr, origin, &t, &code);
    EXPECT_EQ(code, KX_DRF_FRDIM_NOT_ON_DRAWING);
    EXPECT_EQ(t, NULL_TAG);
}

}  // namespace

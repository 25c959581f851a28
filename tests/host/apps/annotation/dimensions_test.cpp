// Dimensions: each kind measured on the holed block's drawing (a top and a
// front view at scale 0.5), formatted by the dimension's own preferences,
// measured again after a model edit and the views' update, rolled back by
// undo, and the geometry each kind cannot measure refused with nothing made.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/display.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/wcs.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
using P3 = std::array<double, 3>;

class DimensionTest : public HoledBlockSheetTest {
protected:
    // The circular edge at height z.
    unsigned int rim(double z) const {
        for (int e : host::kernel::edges_of(body_)) {
            const unsigned int t = host::kernel::object_of(e);
            double c[3], axis[3], x[3], r = 0, range[2];
            if (host::kernel::edge_circle_of(t, c, axis, x, &r, range) && std::abs(c[2] - z) < 1e-6) return t;
        }
        return 0;
    }
    static ANN_assoc_object_t on(unsigned int object, unsigned int view, int type = 6) {
        ANN_assoc_object_t a;
        ANN_ASSOC_init_assoc_object(&a);
        a.object = object, a.view = view, a.type = type;
        return a;
    }
    static ANN_ann_data_t at(double x, double y) {
        ANN_ann_data_t a;
        ANN_init_ann_data(&a);
        a.origin[0] = x, a.origin[1] = y;
        return a;
    }
    static DIM_dim_data_t no_texts() {
        DIM_dim_data_t d;
        DIM_init_dim_data(&d);
        return d;
    }
    std::size_t made() const { return ha::annotations_of(part_).size(); }

    // The front outline's bottom edge, end to end: horizontal.
    unsigned int horizontal() {
        const P3 a{0, 0, 0}, b{len_, 0, 0};
        const unsigned int e = edge(a, b);
        const ANN_assoc_object_t first = end_at(e, front_, a), second = end_at(e, front_, b);
        const DIM_dim_data_t dim = no_texts();
        const ANN_ann_data_t ann = at(100, 100);
        unsigned int t = 0;
        EXPECT_EQ(DIM_HORIZ_create_dimension(&first, &second, &dim, &ann, &t), 0);
        return t;
    }

    double len_ = 100;
};

std::string diameter_text() {
    TEXT_p_t radius = nullptr, diameter = nullptr;
    DIM_ask_symbol_texts(&radius, &diameter);
    char* s = TEXT_to_utf8(diameter);
    std::string out(s);
    SM_free(s);
    TEXT_free(radius), TEXT_free(diameter);
    while (!out.empty() && out.back() == static_cast<char>(DPREF_TEXT_END)) out.pop_back();
    return out;
}

// The readings of the fixture, one kind a row.
TEST_F(DimensionTest, EachKindReadsTheFixturesGeometry) {
    const unsigned int bottom = edge({0, 0, 0}, {100, 0, 0});
    const unsigned int left_up = edge({0, 0, 0}, {0, 0, 20}), right_up = edge({100, 0, 0}, {100, 0, 20});
    const unsigned int top_left = edge({0, 0, 20}, {0, 50, 20});
    const unsigned int upper_rim = rim(20);
    ASSERT_NE(bottom * left_up * right_up * top_left * upper_rim, 0u);
    const std::string dia = diameter_text();
    struct Case {
        const char* name;
        int subtype;
        ANN_assoc_object_t first, second;
        double value;
        std::string text;
    };
    const ANN_assoc_object_t none{};
    const Case cases[] = {
        {"vertical", DIM_SUBTYPE_VERTICAL, end_at(left_up, front_, {0, 0, 0}), end_at(left_up, front_, {0, 0, 20}), 20,
         "20"},
        {"parallel", DIM_SUBTYPE_PARALLEL, end_at(left_up, front_, {0, 0, 0}), end_at(right_up, front_, {100, 0, 20}),
         std::hypot(100, 20), "101.98"},
        {"cylindrical", DIM_SUBTYPE_CYLINDRICAL, end_at(left_up, front_, {0, 0, 0}),
         end_at(left_up, front_, {0, 0, 20}), 20, dia + "20"},
        {"perpendicular", DIM_SUBTYPE_PERPENDICULAR, on(top_left, top_), end_at(bottom, top_, {100, 0, 0}), 100, "100"},
        {"radius", DIM_SUBTYPE_RADIUS, on(upper_rim, top_, 8), none, 10, "R10"},
        {"diameter", DIM_SUBTYPE_DIAMETER, on(upper_rim, top_, 8), none, 20, dia + "20"},
        {"hole", DIM_SUBTYPE_HOLE, on(upper_rim, top_, 8), none, 20, dia + "20"},
        {"arc length", DIM_SUBTYPE_ARC_LENGTH, on(upper_rim, top_, 8), none, 20 * std::numbers::pi, "62.83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DIM_dim_data_t dim = no_texts();
        const ANN_ann_data_t ann = at(150, 90);
        unsigned int t = 0;
        int st = -1;
        switch (c.subtype) {
            case DIM_SUBTYPE_VERTICAL: st = DIM_VERT_create_dimension(&c.first, &c.second, &dim, &ann, &t); break;
            case DIM_SUBTYPE_PARALLEL: st = DIM_PARA_create_dimension(&c.first, &c.second, &dim, &ann, &t); break;
            case DIM_SUBTYPE_CYLINDRICAL: st = DIM_CYL_create_dimension(&c.first, &c.second, &dim, &ann, &t); break;
            case DIM_SUBTYPE_PERPENDICULAR: st = DIM_PERP_create_dimension(&c.first, &c.second, &dim, &ann, &t); break;
            case DIM_SUBTYPE_RADIUS: st = DIM_RAD_create_dimension(&c.first, &dim, &ann, 1, &t); break;
            case DIM_SUBTYPE_DIAMETER: st = DIM_DIAM_create_dimension(&c.first, &dim, &ann, &t); break;
            case DIM_SUBTYPE_HOLE: st = DIM_HOLE_create_dimension(&c.first, &dim, &ann, &t); break;
            case DIM_SUBTYPE_ARC_LENGTH: st = DIM_ARCLEN_create_dimension(&c.first, &dim, &ann, &t); break;
        }
        ASSERT_EQ(st, 0);
        const ha::DimensionView v = ha::dimension(t);
        ASSERT_TRUE(v.found);
        EXPECT_EQ(v.subtype, c.subtype);
        EXPECT_NEAR(v.value, c.value, 1e-6);
        EXPECT_EQ(v.text, c.text);
        EXPECT_GT(v.box[0], 0);
        EXPECT_EQ(host::objects::require(t).type, HOST_TYPE_DIMENSION);
        EXPECT_EQ(host::objects::require(t).subtype, c.subtype);
        EXPECT_GE(ANN_ARROW_ask_num_arrows(t), 1);
    }
}

// Two decimal places show "101.98" only when set: the default gives two as
// well, with the trailing zeros of a whole number left out ("100").
TEST_F(DimensionTest, DecimalPlacesOfThePreferencesFormatTheValue) {
    const unsigned int t = horizontal();
    EXPECT_EQ(ha::dimension(t).text, "100");
    // One place in the current settings: a dimension made now keeps it.
    ANN_PREF_begin_edit();
    dimspc_[DIMSPC_INT(3)] = 1;
    const unsigned int left_up = edge({0, 0, 0}, {0, 0, 20}), right_up = edge({100, 0, 0}, {100, 0, 20});
    const ANN_assoc_object_t a = end_at(left_up, front_, {0, 0, 0}), b = end_at(right_up, front_, {100, 0, 20});
    const DIM_dim_data_t dim = no_texts();
    const ANN_ann_data_t ann = at(150, 90);
    unsigned int p = 0;
    ASSERT_EQ(DIM_PARA_create_dimension(&a, &b, &dim, &ann, &p), 0);
    EXPECT_EQ(ha::dimension(p).text, "102");  // 101.98 to one place
    // Its own settings set later format it again: four places.
    int ints[DPREF_INTS];
    double reals[DPREF_REALS];
    TEXT_p_t radius = nullptr, diameter = nullptr;
    ASSERT_EQ(ANN_ask_object_preferences(p, ints, reals, &radius, &diameter), 0);
    ints[3] = 4;
    EXPECT_EQ(ANN_set_object_preferences(p, ints, reals, nullptr, nullptr), 0);
    TEXT_free(radius), TEXT_free(diameter);
    EXPECT_EQ(ha::dimension(p).text, "101.9804");
    EXPECT_EQ(ha::dimension(t).text, "100");  // the others keep theirs
}

// The main text given replaces the value; the appended lines follow it as
// lines of text 0 for the annotation text queries.
TEST_F(DimensionTest, GivenTextsAreShownAndAnsweredAsText0) {
    const unsigned int e = edge({0, 0, 0}, {100, 0, 0});
    const ANN_assoc_object_t first = end_at(e, front_, {0, 0, 0}), second = end_at(e, front_, {100, 0, 0});
    DIM_dim_data_t dim = no_texts();
    dim.main_text = TEXT_create_string("LEN");
    TEXT_p_t lines[2] = {TEXT_create_string("TYP"), TEXT_create_string("2 PLACES")};
    dim.n_appended = 2, dim.appended = lines;
    const ANN_ann_data_t ann = at(100, 100);
    unsigned int t = 0;
    ASSERT_EQ(DIM_HORIZ_create_dimension(&first, &second, &dim, &ann, &t), 0);
    TEXT_free(dim.main_text), TEXT_free(lines[0]), TEXT_free(lines[1]);
    EXPECT_NEAR(ha::dimension(t).value, 100, 1e-9);
    int count = 0;
    ANN_TEXT_ask_line_count(t, 0, &count);
    EXPECT_EQ(count, 3);
    const char* expected[] = {"LEN", "TYP", "2 PLACES"};
    for (int line = 1; line <= 3; ++line) {
        TEXT_p_t text = nullptr;
        double length = 0;
        ASSERT_EQ(ANN_TEXT_ask_text_data(t, 0, line, &text, &length), 0);
        char* s = TEXT_to_utf8(text);
        EXPECT_STREQ(s, expected[line - 1]);
        EXPECT_GT(length, 0);
        SM_free(s);
        TEXT_free(text);
    }
    TEXT_p_t text = nullptr;
    double length = 0;
    EXPECT_EQ(ANN_TEXT_ask_text_data(t, 0, 4, &text, &length), 2);
}

// The length edited to 120, the model and the views updated: the dimension
// reads 120, its extension lines end on the new points; undo brings 100.
TEST_F(DimensionTest, MeasuresAgainAfterAnEditAndUndoBringsItBack) {
    const unsigned int t = horizontal();
    ASSERT_EQ(ha::dimension(t).text, "100");
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    const unsigned int views[2] = {top_, front_};
    DMV_update_views(drawing_, 2, views, 6, 1);
    EXPECT_EQ(ha::dimension(t).text, "120");
    EXPECT_NEAR(ha::dimension(t).value, 120, 1e-6);
    std::array<double, 3> p1{}, p2{};
    ASSERT_TRUE(ha::assoc_point(t, 1, p1) && ha::assoc_point(t, 2, p2));
    EXPECT_NEAR(std::abs(p2[0] - p1[0]), 60, 1e-6);  // 120 at scale 0.5
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ha::dimension(t).text, "100");
}

// Angles between two lines (no view: model coordinates), minor and major,
// and the difference of two radii about one centre.
TEST_F(DimensionTest, AnglesAndConcentricCircles) {
    const double a[6] = {0, 0, 0, 40, 0, 0}, b[6] = {0, 0, 0, 30, 40, 0};
    unsigned int la = 0, lb = 0;
    ES_create_line_in_part(0, a, &la);
    ES_create_line_in_part(0, b, &lb);
    const ANN_assoc_object_t first = on(la, 0), second = on(lb, 0);
    const DIM_dim_data_t dim = no_texts();
    const ANN_ann_data_t ann = at(20, 10);
    const double minor = std::atan2(40, 30) * 180 / std::numbers::pi;  // 53.13
    for (int form : {1, 2}) {
        unsigned int t = 0;
        ASSERT_EQ(DIM_ANG_create_dimension(form, &first, &second, &dim, &ann, &t), 0);
        EXPECT_EQ(ha::dimension(t).subtype, form == 1 ? DIM_SUBTYPE_ANGULAR_MINOR : DIM_SUBTYPE_ANGULAR_MAJOR);
        EXPECT_NEAR(ha::dimension(t).value, form == 1 ? minor : 360 - minor, 1e-9);
        EXPECT_EQ(ha::dimension(t).text, form == 1 ? "53.13" : "306.87");
    }
    const double outer[6] = {0, 2, 5, 5, 0, 7}, inner[6] = {0.5, 3, 5, 5, 0, 4.5};
    const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int identity = 0, arc1 = 0, arc2 = 0;
    ES_create_matrix_in_part(part_, flat, 3, &identity);
    ES_create_arc(outer, identity, &arc1);
    ES_create_arc(inner, identity, &arc2);
    const ANN_assoc_object_t c1 = on(arc1, 0, 8), c2 = on(arc2, 0, 8);
    unsigned int t = 0;
    ASSERT_EQ(DIM_CONCIR_create_dimension(&c1, &c2, &dim, &ann, &t), 0);
    EXPECT_NEAR(ha::dimension(t).value, 2.5, 1e-9);
    EXPECT_EQ(ha::dimension(t).text, "2.5");
    // A folded radius keeps its fold; its value is the radius.
    DIM_dim_data_t fold = no_texts();
    fold.fold_angle = 35;
    fold.fold_location[0] = 3, fold.fold_location[1] = -4;
    ASSERT_EQ(DIM_FRAD_create_dimension(&c2, &c1, &fold, &ann, &t), 0);
    const ha::DimensionView v = ha::dimension(t);
    EXPECT_EQ(v.text, "R4.5");
    EXPECT_EQ(v.fold_angle, 35);
    EXPECT_EQ(v.fold_location[1], -4);
}

// Geometry a kind cannot measure, and bad forms and positions: refused with
// the band's code or raised, nothing made and the output left alone.
TEST_F(DimensionTest, RefusalsMakeNothing) {
    const unsigned int bottom = edge({0, 0, 0}, {100, 0, 0}), top_edge = edge({0, 50, 0}, {100, 50, 0});
    const unsigned int upper_rim = rim(20);
    const ANN_assoc_object_t straight = on(bottom, top_), parallel = on(top_edge, top_);
    const ANN_assoc_object_t circle = on(upper_rim, top_, 8);
    const ANN_assoc_object_t in_front = end_at(bottom, front_, {100, 0, 0});
    const ANN_assoc_object_t same_end = end_at(bottom, top_, {0, 0, 0});
    const DIM_dim_data_t dim = no_texts();
    const ANN_ann_data_t ann = at(100, 100);
    const double gone_ends[6] = {0, 0, 0, 7, 3, 0};
    unsigned int gone_line = 0;
    ES_create_line_in_part(0, gone_ends, &gone_line);
    host::objects::destroy(gone_line);
    const ANN_assoc_object_t gone = on(gone_line, top_), centre_of_line = on(top_edge, top_, 8);
    const std::size_t before = made();
    struct Case {
        const char* name;
        std::function<int(unsigned int*)> create;
        int code;
    };
    const Case cases[] = {
        {"radius of a straight edge", [&](unsigned int* t) { return DIM_RAD_create_dimension(&straight, &dim, &ann, 1, t); },
         1175009},
        {"angle between parallel edges",
         [&](unsigned int* t) { return DIM_ANG_create_dimension(1, &straight, &parallel, &dim, &ann, t); }, 1175010},
        {"angle of a circle", [&](unsigned int* t) { return DIM_ANG_create_dimension(2, &circle, &parallel, &dim, &ann, t); },
         1175009},
        {"concentric with a line",
         [&](unsigned int* t) { return DIM_CONCIR_create_dimension(&circle, &straight, &dim, &ann, t); }, 1175010},
        {"perpendicular from a circle",
         [&](unsigned int* t) { return DIM_PERP_create_dimension(&circle, &same_end, &dim, &ann, t); }, 1175009},
        {"two views", [&](unsigned int* t) { return DIM_HORIZ_create_dimension(&same_end, &in_front, &dim, &ann, t); },
         1175026},
        {"coincident points",
         [&](unsigned int* t) { return DIM_PARA_create_dimension(&same_end, &same_end, &dim, &ann, t); }, 1175045},
        {"radius of a dead object", [&](unsigned int* t) { return DIM_RAD_create_dimension(&gone, &dim, &ann, 1, t); },
         1175009},
        {"horizontal to a dead object",
         [&](unsigned int* t) { return DIM_HORIZ_create_dimension(&same_end, &gone, &dim, &ann, t); }, 1175010},
        {"horizontal to the centre of a line",
         [&](unsigned int* t) { return DIM_HORIZ_create_dimension(&same_end, &centre_of_line, &dim, &ann, t); }, 1175010},
        {"angular form 3", [&](unsigned int* t) { return DIM_ANG_create_dimension(3, &straight, &parallel, &dim, &ann, t); },
         1175020},
        {"angular form 0", [&](unsigned int* t) { return DIM_ANG_create_dimension(0, &straight, &parallel, &dim, &ann, t); },
         1175020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int t = 4242;
        EXPECT_EQ(c.create(&t), c.code);
        EXPECT_EQ(t, 4242u);
        EXPECT_EQ(made(), before);
    }
    // Non-finite positions and null records raise.
    ANN_ann_data_t nan_origin = ann;
    nan_origin.origin[2] = std::nan("");
    DIM_dim_data_t nan_fold = dim;
    nan_fold.fold_angle = INFINITY;
    DIM_dim_data_t nan_location = dim;
    nan_location.fold_location[0] = std::nan("");
    unsigned int t = 4242;
    EXPECT_EQ(raised([&] { DIM_HORIZ_create_dimension(&same_end, &in_front, &dim, &nan_origin, &t); }),
              ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { DIM_FRAD_create_dimension(&circle, &circle, &nan_fold, &ann, &t); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { DIM_FRAD_create_dimension(&circle, &circle, &nan_location, &ann, &t); }),
              ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { DIM_DIAM_create_dimension(&circle, nullptr, &ann, &t); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_VERT_create_dimension(&circle, nullptr, &dim, &ann, &t); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(t, 4242u);
    EXPECT_EQ(made(), before);
}

// An expression shown as a dimension is a dimension of this service: its
// value formatted by its preferences, named as the expression, followed at
// each model update and taken back by undo.
TEST_F(DimensionTest, ExpressionsShownAsDimensionsFollowTheirValues) {
    const unsigned int len = exp("len");
    int n = 0;
    unsigned int* made = nullptr;
    ASSERT_EQ(EXP_DISP_display_expression(len, &n, &made), 0);
    ASSERT_EQ(n, 1);
    const unsigned int d = made[0];
    SM_free(made);
    EXPECT_EQ(host::objects::require(d).name, "len");
    ASSERT_NE(host::expr::find_dimension(d), nullptr);
    EXPECT_EQ(host::expr::find_dimension(d)->exp, len);
    const ha::DimensionView v = ha::dimension(d);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.expression, len);
    EXPECT_EQ(v.text, "100");
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(set("len", "87.5"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(ha::dimension(d).text, "87.5");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ha::dimension(d).text, "100");
    int count = 0;
    ANN_TEXT_ask_line_count(d, 0, &count);
    EXPECT_EQ(count, 1);
}

// The temporary data's dimension type, and an object of type 26 made
// elsewhere: no dimension data, no text for the text queries.
TEST_F(DimensionTest, TemporaryTypeAndForeignDimensions) {
    int type = -1;
    ANN_TMP_ask_dimension_type(&type);
    EXPECT_EQ(type, 0);
    ANN_TMP_set_dimension_type(7);
    ANN_TMP_ask_dimension_type(&type);
    EXPECT_EQ(type, 7);
    ha::AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = 3;
    const unsigned int foreign = ha::build(spec);
    EXPECT_FALSE(ha::dimension(foreign).found);
    int count = 0;
    EXPECT_EQ(raised([&] { ANN_TEXT_ask_line_count(foreign, 0, &count); }), HOST_ERR_WRONG_CLASS);
    host::control::reset();
    ANN_TMP_ask_dimension_type(&type);
    EXPECT_EQ(type, 0);
}

}  // namespace

namespace {

// What may be a dimension's object: points, drafting points and curves or
// edges of known geometry; a drafting object of subtypes 18 to 20 only as
// a folded radius's first object; and on which drawing an object lies.
TEST_F(DimensionTest, ValidObjectsAndObjectsOnTheDrawing) {
    const double p[3] = {12, 34, 0}, ends[6] = {0, 0, 0, 10, 5, 0};
    unsigned int point = 0, line = 0;
    ES_create_point(p, &point);
    ES_create_line_in_part(0, ends, &line);
    ha::AnnotationSpec spec;
    spec.subtype = 19;
    spec.assocs.push_back({point, 0, 6});
    const unsigned int placed = ha::build(spec);
    spec.subtype = 2;
    const unsigned int label = ha::build(spec);
    const unsigned int edge = rim(20);
    struct Case {
        unsigned int object;
        int subtype, position, valid;
    };
    const Case cases[] = {
        {point, DIM_SUBTYPE_FOLDED_RADIUS, 2, 1},  {line, DIM_SUBTYPE_RADIUS, 1, 1},
        {edge, DIM_SUBTYPE_FOLDED_RADIUS, 2, 1},   {placed, DIM_SUBTYPE_FOLDED_RADIUS, 1, 1},
        {placed, DIM_SUBTYPE_FOLDED_RADIUS, 2, 0}, {placed, DIM_SUBTYPE_RADIUS, 1, 0},
        {label, DIM_SUBTYPE_FOLDED_RADIUS, 1, 0},  {host::kernel::object_of(body_), DIM_SUBTYPE_FOLDED_RADIUS, 1, 0},
        {0, DIM_SUBTYPE_FOLDED_RADIUS, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(ANN_is_valid_object(c.object, 0, HOST_TYPE_DIMENSION, c.subtype, c.position), c.valid);
    }
    EXPECT_EQ(raised([&] { ANN_is_valid_object(point, 1, HOST_TYPE_DIMENSION, 16, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_is_valid_object(point, 0, HOST_TYPE_NOTE, 16, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_is_valid_object(point, 0, HOST_TYPE_DIMENSION, 16, 3); }), HOST_ERR_BAD_ARGUMENT);

    // The model's point is on the drawing of member views; a note in no view
    // is not, nor is a label shown in no view; a null tag never.
    const unsigned int drawing = drawing_;
    EXPECT_EQ(DWG_is_object_on_drawing(drawing, point), 1);
    EXPECT_EQ(DWG_is_object_on_drawing(drawing, label), 0);
    spec.views = {front_};
    EXPECT_EQ(DWG_is_object_on_drawing(drawing, ha::build(spec)), 1);
    EXPECT_EQ(DWG_is_object_on_drawing(drawing, 0), 0);
    EXPECT_EQ(raised([&] { DWG_is_object_on_drawing(point, point); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace

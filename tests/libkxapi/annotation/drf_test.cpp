// The drafting internals and the arrow inquiry on the holed block's top and
// front views at scale 0.5.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>

#include "drf_fixture.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/view_curves.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"

namespace {

namespace ha = host::annotation;
constexpr double kPi = std::numbers::pi;

double apart(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// A dimension on the two ends of an edge in the view, with a leader word, an
// arrow on the second end and a line block between the ends.
ha::AnnotationSpec bottom_dimension(tag edge, tag view) {
    ha::AnnotationSpec spec;
    spec.type = 26, spec.subtype = 4;
    spec.views = {view};
    spec.assocs = {{edge, view, 6, 0}, {edge, view, 6, 100}};
    spec.leaders = {3};
    ha::ArrowSpec arrow;
    arrow.on = 2;
    spec.arrows = {arrow};
    spec.lines = {{.id = 2, .word = 5, .from = 1, .to = 2, .ends = {}, .segments = 1, .line_segments = 3}};
    return spec;
}

// ---- conversion ----

// The type table, the modifier rule and the copied fields.
TEST_F(DrfTest, ConversionMapsTypeAndModifier) {
    annotation_assoc a;
    ASSERT_EQ(KX_DRF_init_object_structure(&a), 0);
    auto* o = static_cast<ANN_assoc_object_t*>(KX_DRF__cast_kx_to_ann_object(&a));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, 6);
    EXPECT_EQ(o->modifier, 0);
    KX_free(o);
    struct Case {
        int type, modifier;
        int host_type, host_modifier;
    };
    // 7 keeps the type the host's initialiser gives (1).
    const Case cases[] = {{0, 1, 0, 0}, {1, 2, 6, 2}, {2, 3, 8, 3}, {3, 37, 10, 37},
                          {4, -5, 7, -5}, {5, 1, 1, 0}, {9, 0, 11, 0}, {7, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        a = annotation_assoc{101, 202, c.type, c.modifier, 303, {12.5, -7.25}};
        o = static_cast<ANN_assoc_object_t*>(KX_DRF__cast_kx_to_ann_object(&a));
        EXPECT_EQ(o->type, c.host_type);
        EXPECT_EQ(o->modifier, c.host_modifier);
        EXPECT_EQ(o->object, 101u);
        EXPECT_EQ(o->view, 202u);
        EXPECT_EQ(o->second_object, 303u);
        EXPECT_EQ(o->position[0], 12.5);
        EXPECT_EQ(o->position[1], -7.25);
        EXPECT_EQ(o->spare[0], 0);
        EXPECT_EQ(o->spare[1], 0);
        KX_free(o);
    }
    annotation_line_object line;
    std::memset(&line, 0x5a, sizeof line);
    ASSERT_EQ(KX_DRF_init_line_object(&line), 0);
    EXPECT_EQ(line.line_type, 0);
    for (const annotation_assoc& e : line.ends) {
        EXPECT_EQ(e.assoc_type, 1);
        EXPECT_EQ(e.assoc_modifier, 1);
        EXPECT_EQ(e.object, NULL_TAG);
        EXPECT_EQ(e.drawing_position[1], 0.0);
    }
}

// ---- positions ----

TEST_F(DrfTest, PositionsOnTheViews) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    const tag circle = rim();
    ASSERT_NE(bottom, NULL_TAG);
    ASSERT_NE(circle, NULL_TAG);
    // A half circle of radius 10 about the hole's axis at the top.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag matrix = NULL_TAG, half = NULL_TAG;
    ASSERT_EQ(KX_CSYS_create_matrix(identity, &matrix), 0);
    arc_data d{matrix, 0, kPi, {50, 25, 20}, 10};
    ASSERT_EQ(KX_CURVE_create_arc(&d, &half), 0);
    auto at = [&](tag object, tag view, int assoc_type, int modifier) {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(object, &type, &subtype);
        std::array<double, 3> p{};
        KX_DRF__ask_position_on_object(object, view, type, subtype, assoc_type, modifier, p.data());
        return p;
    };
    // The ends of the front view's bottom edge: 100 long, 50 on the sheet.
    const auto first = at(bottom, front, 1, 0), second = at(bottom, front, 1, 100);
    EXPECT_NEAR(apart(first.data(), second.data()), 50, 1e-9);
    struct Case {
        const char* name;
        tag object;
        int assoc_type, modifier;
        std::array<double, 3> expected;  // on the sheet
    };
    const double r = 5 * std::sqrt(0.5);  // radius 10 at scale 0.5, turned 45 degrees
    const Case cases[] = {
        // The middle of the block's top lies at the view's reference point.
        {"rim centre", circle, 2, 0, {100, 200, 0}},
        {"half circle centre", half, 2, 0, {100, 200, 0}},
        {"half circle 25 per cent", half, 3, 25, {100 + r, 200 + r, 0}},
        {"half circle 50 per cent", half, 3, 50, {100, 205, 0}},
        {"arc end point", half, 1, 100, {95, 200, 0}},
        {"edge end", bottom, 1, 0, {75, 187.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = at(c.object, top, c.assoc_type, c.modifier);
        EXPECT_NEAR(p[0], c.expected[0], 1e-9);
        EXPECT_NEAR(p[1], c.expected[1], 1e-9);
    }
    // The points are where the views draw the edges: the ends of the
    // front view's curve of the bottom edge, the centre of the top view's
    // arc of the rim.
    auto drawn = [](tag view, tag edge) {
        for (const host::drawing::ViewCurve& c : host::drawing::view_curves(view))
            if (c.source == edge && !c.source_is_face) return c;
        ADD_FAILURE() << "the view draws no curve of the edge";
        return host::drawing::ViewCurve{};
    };
    const host::drawing::ViewCurve line = drawn(front, bottom);
    ASSERT_EQ(line.points.size(), 2u);
    const double ends[2][3] = {{line.points[0][0], line.points[0][1], 0}, {line.points[1][0], line.points[1][1], 0}};
    EXPECT_NEAR(std::min(apart(first.data(), ends[0]), apart(first.data(), ends[1])), 0, 1e-6);
    EXPECT_NEAR(std::min(apart(second.data(), ends[0]), apart(second.data(), ends[1])), 0, 1e-6);
    const host::drawing::ViewCurve ring = drawn(top, circle);
    ASSERT_EQ(ring.form, 1);
    const auto centre = at(circle, top, 2, 0);
    EXPECT_NEAR(apart(centre.data(), ring.centre.data()), 0, 1e-6);
    EXPECT_NEAR(ring.radius, 5, 1e-6);
    // A quarter of the rim's range is a quarter turn from its start, on
    // its circle.
    const auto start = at(circle, top, 3, 0), quarter = at(circle, top, 3, 25);
    EXPECT_NEAR(apart(quarter.data(), std::array<double, 3>{100, 200, 0}.data()), 5, 1e-9);
    EXPECT_NEAR(apart(quarter.data(), start.data()), 5 * std::sqrt(2.0), 1e-9);
    // Without a view: model space.
    const auto model = at(half, NULL_TAG, 3, 50);
    EXPECT_NEAR(model[0], 50, 1e-9);
    EXPECT_NEAR(model[1], 35, 1e-9);
    EXPECT_NEAR(model[2], 20, 1e-9);
    // The line end of the second selector: the edge's second end.
    double on_line[3];
    KX_DRF__ask_position_on_line(bottom, front, 2, identity, on_line);
    EXPECT_NEAR(apart(on_line, second.data()), 0, 1e-9);
    // Without a view the caller's matrix turns the end: a quarter turn
    // takes (100, 0, 0) to (0, -100, 0).
    const double quarter_turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    KX_DRF__ask_position_on_line(bottom, NULL_TAG, 7, quarter_turn, on_line);
    EXPECT_NEAR(on_line[0], 0, 1e-9);
    EXPECT_NEAR(on_line[1], -100, 1e-9);
    KX_DRF__ask_position_on_line(bottom, NULL_TAG, 1, quarter_turn, on_line);
    EXPECT_NEAR(std::hypot(on_line[0], on_line[1]), 0, 1e-9);
}

// The intersection of two edges of the top face near a pick becomes a
// drafting point at their corner; its position is that corner in the view.
TEST_F(DrfTest, IntersectionMakesADraftingPoint) {
    const tag along_x = edge_between({0, 0, 20}, {100, 0, 20});
    const tag along_y = edge_between({0, 0, 20}, {0, 50, 20});
    annotation_assoc a{along_x, top, 4, 0, along_y, {76, 188}};
    const tag point = KX_DRF__create_drf_point(&a);
    ASSERT_NE(point, NULL_TAG);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(point, &type, &subtype);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(subtype, 37);
    double p[3];
    KX_DRF__ask_position_on_object(point, top, type, subtype, 1, 0, p);
    EXPECT_NEAR(p[0], 75, 1e-9);
    EXPECT_NEAR(p[1], 187.5, 1e-9);
    EXPECT_EQ(drfptcom_.kind, 7);
    EXPECT_EQ(anncom_.point_mode, 7);
    // Not an intersection: nothing made; a pick that is not finite is
    // refused with nothing made either.
    const std::size_t objects = host::objects::objects_of_part(part).size();
    a.assoc_type = 1;
    EXPECT_EQ(KX_DRF__create_drf_point(&a), NULL_TAG);
    a.assoc_type = 4;
    a.drawing_position[1] = NAN;
    EXPECT_EQ(host::control::raised_code([&] { KX_DRF__create_drf_point(&a); }), 1175001);
    EXPECT_EQ(host::objects::objects_of_part(part).size(), objects);
}

// After the length is edited to 120 and the views updated, the bottom
// edge's ends are 60 apart, and the arrows on them follow.
TEST_F(DrfTest, EditThenUpdateMovesThePoints) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::AnnotationSpec spec;
    spec.type = 26, spec.subtype = 1;
    spec.views = {front};
    spec.assocs = {{bottom, front, 6, 0}, {bottom, front, 6, 100}};
    ha::ArrowSpec arrow;
    arrow.on = 1;
    ha::ArrowSpec other = arrow;
    other.on = 2;
    spec.arrows = {arrow, other};
    const tag dim = ha::build(spec);
    auto arrows = [&] {
        drf_arrow_info* info = nullptr;
        EXPECT_EQ(KX_DRF__ask_arrow_info(dim, 2, &info), 0);
        const double d = apart(info[0].origin, info[1].origin);
        KX_free(info);
        return d;
    };
    EXPECT_NEAR(arrows(), 50, 1e-9);
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(arrows(), 50, 1e-9);  // until the views are updated
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_NEAR(arrows(), 60, 1e-9);
    double a[3], b[3];
    KX_DRF__ask_position_on_object(bottom, front, 70, 3, 1, 0, a);
    KX_DRF__ask_position_on_object(bottom, front, 70, 3, 1, 100, b);
    EXPECT_NEAR(apart(a, b), 60, 1e-9);
}

// ---- checks ----

TEST_F(DrfTest, TypeAndViewChecks) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    const tag circle = rim();
    int type = 0, subtype = 0;
    struct Case {
        int which;
        tag object;
        int assoc_type;
        int code;
    };
    const Case cases[] = {
        {0, bottom, 5, KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID},
        {1, bottom, 0, KX_DRF_ERR_FIRST_OBJECT_ASSOCIATIVITY_TYPE},
        {2, bottom, -1, KX_DRF_ERR_SECOND_OBJECT_ASSOCIATIVITY_TYPE},
        {0, bottom, 2, KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID},
        {1, bottom, 3, KX_DRF_ERR_FIRST_OBJECT_ASSOCIATIVITY_TYPE},
        {2, bottom, 2, KX_DRF_ERR_SECOND_OBJECT_ASSOCIATIVITY_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assoc_type);
        EXPECT_EQ(host::control::raised_code([&] { KX_DRF__check_assoc_type(c.which, c.object, c.assoc_type, &type, &subtype); }),
                  c.code);
    }
    struct Text {
        int which, assoc_type;
        const char* text;
    };
    const Text texts[] = {{0, 2, "The object is not an arc."},
                          {1, 3, "The first object is not an arc."},
                          {2, 2, "The second object is not an arc."},
                          {1, 9, "The associativity type for first object is not valid."}};
    for (const Text& c : texts) {
        std::string text;
        EXPECT_NE(host::caught([&] { KX_DRF__check_assoc_type(c.which, bottom, c.assoc_type, &type, &subtype); }, &text), 0);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    // The limits that pass: 1 and 4 on a line, 2 and 3 on the rim.
    EXPECT_FALSE(KX_DRF__check_assoc_type(1, bottom, 1, &type, &subtype));
    EXPECT_FALSE(KX_DRF__check_assoc_type(2, bottom, 4, &type, &subtype));
    EXPECT_EQ(type, 70);
    EXPECT_EQ(subtype, 3);
    EXPECT_TRUE(KX_DRF__check_assoc_type(0, circle, 3, &type, &subtype));
    // Views: one not on the screen is refused; none given chooses.
    const tag model_view = VIEW_ask_tag_of_view_name(part, "FRONT");
    tag view = model_view;
    EXPECT_EQ(host::control::raised_code([&] { KX_DRF__validate_object_view_id(bottom, &view); }),
              KX_DRF_ERR_INPUT_OBJECT_VIEW_TAG);
    view = top;
    EXPECT_EQ(KX_DRF__validate_object_view_id(bottom, &view), top);
    view = NULL_TAG;
    EXPECT_EQ(KX_DRF__validate_object_view_id(NULL_TAG, &view), DSS_VIEW_ask_work_view());
    view = NULL_TAG;
    EXPECT_EQ(KX_DRF__validate_object_view_id(bottom, &view), DWG_ask_drawing_view(sheet));
    double p[3];
    EXPECT_EQ(host::control::raised_code([&] { KX_DRF__ask_position_on_object(bottom, model_view, 70, 3, 1, 0, p); }),
              KX_DRF_ERR_INPUT_OBJECT_VIEW_TAG);
}

// ---- inquiries ----

// A drafting point with three associations of its own stands for three
// records; its first association of type 1 takes its end flag.
TEST_F(DrfTest, DraftingPointExpandsIntoItsAssociations) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    const tag circle = rim();
    ha::AnnotationSpec point;
    point.subtype = 37;
    point.end_flag = 1;
    point.views = {top};
    point.assocs = {{bottom, top, 1, 0}, {circle, top, 8, 0}, {bottom, top, 6, 5}};
    const tag p = ha::build(point);
    ha::AnnotationSpec label;
    label.views = {top};
    label.assocs = {{p, top, 6, 0}};
    const tag t = ha::build(label);
    drf_assoc_info* info = nullptr;
    ASSERT_EQ(KX_DRF__ask_assoc_info(t, &info), 3);
    const drf_assoc_info expected[] = {{bottom, top, 1, 2}, {circle, top, 8, 0}, {bottom, top, 6, 5}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info[i].object, expected[i].object);
        EXPECT_EQ(info[i].view, expected[i].view);
        EXPECT_EQ(info[i].assoc_type, expected[i].assoc_type);
        EXPECT_EQ(info[i].assoc_modifier, expected[i].assoc_modifier);
    }
    KX_free(info);
    // An association without object is four zeros.
    ha::AnnotationSpec free_one;
    free_one.assocs = {{0, 0, 1, 0, 0, {3, 4, 0}}, {bottom, 0, 6, 0}};
    info = nullptr;
    ASSERT_EQ(KX_DRF__ask_assoc_info(ha::build(free_one), &info), 2);
    EXPECT_EQ(info[0].object, NULL_TAG);
    EXPECT_EQ(info[0].assoc_type, 0);
    EXPECT_EQ(info[1].object, bottom);
    EXPECT_EQ(info[1].view, NULL_TAG);  // no views
    KX_free(info);
}

// A note is no dimension: nothing is allocated and the output stays.
TEST_F(DrfTest, DimLineInfoOfANoteAllocatesNothing) {
    const tag note = host::drawing::make_note(DWG_ask_drawing_view(sheet), "NOTE", 10, 10);
    const std::size_t blocks = host::control::live_blocks();
    auto* untouched = reinterpret_cast<drf_dim_line_info*>(0x10);
    drf_dim_line_info* info = untouched;
    EXPECT_EQ(KX_DRF__ask_dim_line_info(note, &info), 0);
    EXPECT_EQ(info, untouched);
    EXPECT_EQ(host::control::live_blocks(), blocks);
    drf_line_subentity* lines = nullptr;
    EXPECT_EQ(KX_DRF__ask_line_subentity(note, &lines), 0);
    EXPECT_EQ(lines, nullptr);
}

// Runs of line blocks share one points array; arc records of a run read
// their start angle in the first block only, the others cleared.
TEST_F(DrfTest, BlockRunsAndTheLeader) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::AnnotationSpec spec;
    spec.subtype = 2;  // a label
    spec.views = {front};
    spec.assocs = {{bottom, front, 6, 0}, {bottom, front, 6, 100}};
    spec.leaders = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    ha::LineSpec l1{.id = 4, .word = 7, .from = 1, .to = 2, .ends = {}, .segments = 2, .line_segments = 150};
    ha::LineSpec l2{.id = 4, .word = 8, .from = 2, .to = 1, .ends = {}, .segments = 0, .line_segments = 0};
    ha::LineSpec l3{.id = 9, .word = 1, .from = 0, .to = 0, .ends = {1, 2, 0, 3, 4, 0}, .segments = 1,
                    .line_segments = 0};
    spec.lines = {l1, l2, l3};
    ha::ArcSpec a1;
    a1.id = 5, a1.angles = {0.25, 1.5}, a1.segments = 3;
    ha::ArcSpec a2 = a1;
    a2.angles = {0.75, 2.5};
    spec.arcs = {a1, a2};
    const tag t = ha::build(spec);
    drf_line_subentity* lines = nullptr;
    ASSERT_EQ(KX_DRF__ask_line_subentity(t, &lines), 3);
    EXPECT_EQ(lines[0].position, 1);
    EXPECT_EQ(lines[1].position, 2);
    EXPECT_EQ(lines[2].position, 1);
    ASSERT_NE(lines[0].points, nullptr);
    EXPECT_EQ(lines[1].points, nullptr);
    // The second block's points sit in the first block's array: it runs
    // from the second end back to the first.
    EXPECT_NEAR(apart(lines[0].points[1], lines[0].points[0] + 3), 0, 1e-9);
    EXPECT_NEAR(apart(lines[0].points[0], lines[0].points[0] + 3), 50, 1e-9);
    EXPECT_EQ(lines[0].points[149][0], 0.0);  // room for the line's 150 segments
    EXPECT_EQ(lines[2].points[0][2], 0.0);
    EXPECT_EQ(lines[2].points[0][3], 3.0);
    EXPECT_EQ(lines[0].num_segments, 2);
    EXPECT_EQ(lines[0].segments[1].word, 2);
    EXPECT_EQ(lines[0].segments[1].words[14], 214);
    for (int i = 0; i < 3; ++i) {
        KX_free(lines[i].segments);
        KX_free(lines[i].points);
    }
    KX_free(lines);

    drf_arc_info* arcs = nullptr;
    ASSERT_EQ(KX_DRF__ask_arc_info(t, &arcs), 2);
    EXPECT_EQ(arcs[0].start_angle, 0.25);
    EXPECT_EQ(arcs[1].start_angle, 0.0);  // cleared: not the first of its run
    EXPECT_EQ(arcs[1].end_angle, 2.5);
    EXPECT_EQ(arcs[0].num_assoc, 2);
    EXPECT_EQ(arcs[1].num_assoc, 0);
    EXPECT_EQ(arcs[1].assoc_info, nullptr);
    EXPECT_EQ(arcs[1].segments[2].words[0], 300);
    for (int i = 0; i < 2; ++i) KX_free(arcs[i].segments);
    KX_free(arcs[0].assoc_info);
    KX_free(arcs);

    // The leader: seven words of nine, and everything freed by its own
    // release, the line subentities included.
    const std::size_t blocks = host::control::live_blocks();
    drf_leader_info* leader = nullptr;
    ASSERT_EQ(KX_DRF__ask_leader_info(t, &leader), 9);
    EXPECT_EQ(leader->leaders[6], 17);
    EXPECT_EQ(leader->num_line_subentities, 3);
    EXPECT_EQ(leader->num_assoc, 2);
    EXPECT_EQ(KX_DRF__free_leader(&leader), 0);
    EXPECT_EQ(leader, nullptr);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

// ---- arrows ----

TEST_F(DrfTest, ArrowResults) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::AnnotationSpec spec;
    spec.views = {front};
    spec.assocs = {{bottom, front, 6, 0}, {bottom, front, 6, 100}};
    ha::ArrowSpec plain{.type = 2, .fill = 2, .value = 0, .on = 1, .origin = {0, 0}, .direction = 0.3,
                        .angle = 0.6, .height = 9, .length = 4.5};
    ha::ArrowSpec dot{.type = 4, .fill = 1, .value = 0, .on = 2, .origin = {0, 0}, .direction = 1.1,
                      .angle = 0.2, .height = 2.5, .length = 7};
    spec.arrows = {plain, dot};
    const tag two = ha::build(spec);
    ha::AnnotationSpec flat = spec;
    flat.arrows = {plain};
    flat.arrows[0].angle = kPi;
    const tag bad_angle = ha::build(flat);
    ha::AnnotationSpec none = spec;
    none.arrows.clear();
    const tag bare = ha::build(none);
    struct Case {
        const char* name;
        tag object;
        int number;
        int result;
    };
    const Case cases[] = {
        {"null", NULL_TAG, 1, 1}, {"an edge", bottom, 1, 2}, {"no arrows", bare, 9, 3},
        {"number 3 of two", two, 3, 4}, {"half-turn angle", bad_angle, 1, 5}, {"the second", two, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf_arrow_selector s{c.object, {0, 0, 0}, c.number};
        int type = -1, fill = -1;
        double origin[2], direction, angle, height, length = -1;
        EXPECT_EQ(KX_DRF_ask_arrow_data(&s, &type, &fill, origin, &direction, &angle, &height, &length), c.result);
    }
    // Host fill 2 reads 0; the height follows the angle and length.
    drf_arrow_selector s{two, {0, 0, 0}, 1};
    int type = 0, fill = 0;
    double origin[2], direction = 0, angle = 0, height = 0, length = 0;
    ASSERT_EQ(KX_DRF_ask_arrow_data(&s, &type, &fill, origin, &direction, &angle, &height, &length), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(direction, 0.3);
    EXPECT_EQ(length, 4.5);
    EXPECT_NEAR(height, 2 * std::tan(0.3) * 4.5, 1e-12);
    double p[3];
    KX_DRF__ask_position_on_object(bottom, front, 70, 3, 1, 0, p);
    EXPECT_NEAR(origin[0], p[0], 1e-9);
    EXPECT_NEAR(origin[1], p[1], 1e-9);
    // Type 4 leaves the length untouched and keeps the host's height.
    s.arrow_number = 2;
    length = -1;
    ASSERT_EQ(KX_DRF_ask_arrow_data(&s, &type, &fill, origin, &direction, &angle, &height, &length), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(height, 2.5);
    // The arrow records: one past the arrows is read as failed.
    drf_arrow_info* info = nullptr;
    EXPECT_EQ(KX_DRF__ask_arrow_info(two, 3, &info), HOST_ERR_BAD_ARGUMENT);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info[1].sequence, 2);
    EXPECT_EQ(info[1].arrow_type, 4);
    EXPECT_EQ(info[1].fill, 1);
    EXPECT_EQ(info[0].length, 4.5);
    KX_free(info);
}

// Every inquiry reads: the model, the undo marks and the host's blocks are
// as they were once what it handed out is freed.
TEST_F(DrfTest, InquiriesLeaveTheModelAsItWas) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::AnnotationSpec spec = bottom_dimension(bottom, front);
    spec.arrows.push_back(spec.arrows.front());
    ha::ArcSpec arc;
    arc.id = 5, arc.segments = 2;
    spec.arcs = {arc};
    const tag t = ha::build(spec);
    const std::string before = host::control::model_fingerprint();
    int marks = -1;
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
    const std::size_t blocks = host::control::live_blocks();

    drf_assoc_info* assoc = nullptr;
    EXPECT_EQ(KX_DRF__ask_assoc_info(t, &assoc), 2);
    KX_free(assoc);
    drf_dim_line_info* dim = nullptr;
    const int subentities = KX_DRF__ask_dim_line_info(t, &dim);
    EXPECT_EQ(subentities, 1);
    if (dim) {
        for (int i = 0; i < subentities; ++i) {
            KX_free(dim->line_subentities[i].segments);
            KX_free(dim->line_subentities[i].points);
        }
        KX_free(dim->line_subentities);
        KX_free(dim->assoc_info);
        KX_free(dim);
    }
    drf_arc_info* arcs = nullptr;
    EXPECT_EQ(KX_DRF__ask_arc_info(t, &arcs), 1);
    if (arcs) {
        KX_free(arcs[0].segments);
        KX_free(arcs[0].assoc_info);
        KX_free(arcs);
    }
    drf_arrow_info* arrows = nullptr;
    EXPECT_EQ(KX_DRF__ask_arrow_info(t, 2, &arrows), 0);
    KX_free(arrows);
    drf_arrow_selector selector{t, {0, 0, 0}, 2};
    int type = 0, fill = 0;
    double origin[2], direction = 0, angle = 0, height = 0, length = 0;
    EXPECT_EQ(KX_DRF_ask_arrow_data(&selector, &type, &fill, origin, &direction, &angle, &height, &length), 0);
    double point[3];
    KX_DRF__ask_position_on_object(bottom, front, 70, 3, 1, 100, point);

    EXPECT_EQ(host::control::model_fingerprint(), before);
    int after = -1;
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &after), 0);
    EXPECT_EQ(after, marks);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

// ---- saved and undone ----

TEST_F(DrfTest, SavedPositionsComeBack) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::build(bottom_dimension(bottom, front));
    auto summary = [](tag t) {
        std::vector<double> out;
        drf_assoc_info* info = nullptr;
        const int n = KX_DRF__ask_assoc_info(t, &info);
        out.push_back(n);
        for (int i = 1; i <= n; ++i) {
            double p[3];
            ANN_ASSOC_ask_point(t, i, p);
            out.insert(out.end(), {p[0], p[1], static_cast<double>(info[i - 1].assoc_type)});
        }
        KX_free(info);
        drf_arrow_info* arrows = nullptr;
        KX_DRF__ask_arrow_info(t, 1, &arrows);
        out.insert(out.end(), {arrows[0].origin[0], arrows[0].origin[1], arrows[0].length});
        KX_free(arrows);
        return out;
    };
    const auto before = summary(ha::annotations_of(part).front());
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    const auto again = ha::annotations_of(read);
    ASSERT_EQ(again.size(), 1u);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(again.front(), &type, &subtype);
    EXPECT_EQ(type, 26);
    EXPECT_EQ(subtype, 4);
    const auto after = summary(again.front());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
    // Evaluated again after the reopen, the points stand where they were.
    unsigned int views[2] = {0, 0};
    es2647_(&again.front(), std::array<int, 1>{1}.data(), &views[0]);
    ha::reevaluate_view(views[0]);
    const auto evaluated = summary(again.front());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(evaluated[i], before[i], 1e-9) << i;
}

// A part file whose annotation rows are damaged is refused with nothing
// left behind.
TEST_F(DrfTest, DamagedAnnotationRowsAreRefused) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    ha::AnnotationSpec spec;
    spec.views = {front};
    spec.assocs = {{bottom, front, 6, 0}, {bottom, front, 6, 100}};
    ha::ArrowSpec arrow;
    arrow.on = 2;
    spec.arrows = {arrow};
    ha::build(spec);
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
    const std::vector<kxtest::SectionRow> rows = kxtest::section_rows(kxtest::section_of(image, "ANNO"));
    ASSERT_EQ(rows.size(), 1u);
    // Origin and matrix (12 reals), one view, two associations of 68
    // bytes, no leaders, then the arrow: its association after four words.
    constexpr std::size_t kView = 96 + 4, kAssocs = kView + 4, kArrowOn = kAssocs + 4 + 2 * 68 + 4 + 4 + 16;
    const auto put_u32 = [](std::string& b, std::size_t at, std::uint32_t v) {
        pf::Writer w;
        w.u32(v);
        b.replace(at, 4, w.view());
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const Case cases[] = {
        {"an origin not finite", [](std::string& b) { b.replace(0, 8, std::string("\0\0\0\0\0\0\xf8\x7f", 8)); }},
        {"a view that is no object", [&](std::string& b) { put_u32(b, kView, 0); }},
        {"more associations than the row holds", [&](std::string& b) { put_u32(b, kAssocs, 1000); }},
        {"an arrow on an association past the last", [&](std::string& b) { put_u32(b, kArrowOn, 3); }},
    };
    // The offsets are right: the arrow sits on association 2.
    ASSERT_EQ(pf::Reader(std::string_view(rows[0].bytes).substr(kArrowOn, 4)).u32(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kxtest::SectionRow> r = rows;
        c.spoil(r[0].bytes);
        kxtest::expect_refused_with(image, "ANNO", kxtest::rows_payload(r));
    }
}

TEST_F(DrfTest, UndoRemovesABuiltAnnotation) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ha::AnnotationSpec spec;
    spec.views = {top};
    spec.assocs = {{rim(), top, 8, 0}};
    const tag t = ha::build(spec);
    tag found = NULL_TAG;
    ASSERT_EQ(KX_OBJ_cycle_objs_in_part(part, 25, &found), 0);
    EXPECT_EQ(found, t);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(t));
    found = NULL_TAG;
    ASSERT_EQ(KX_OBJ_cycle_objs_in_part(part, 25, &found), 0);
    EXPECT_EQ(found, NULL_TAG);
}

}  // namespace

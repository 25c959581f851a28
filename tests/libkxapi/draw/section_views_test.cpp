// Section views through the interface: the 100 x 50 x 20 block holed
// through its thickness (radius 10 at (50, 25)) seen from the top (the
// hole's centre at sheet (100, 200), scale 1), and a cylinder for the
// revolved, half and unfolded sections.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/plot/page.h"
#include "host/base/services/memory.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_disp.h"
#include "kx_so.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"

namespace hp = host::plot;

namespace {

using Pt = std::array<double, 2>;

assoc_position_record at(double x, double y) {
    assoc_position_record p{};
    p.assoc_type = KX_DRF_DWG_POS;
    p.dwg_pos[0] = x, p.dwg_pos[1] = y;
    return p;
}

struct Measured {
    int solids = 0, edges = 0, loops = 0;
    double area = 0, length = 0;
};

class SectionViewTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_EQ(KX_MODL_create_exp("len=100"), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"len", "50", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
        double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cylinder(2, body, origin, "22", "20", up, &hole), 0);
        open_sheet();
    }
    void open_sheet() {
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double place[2] = {100, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), place, &info, &top), 0);
    }
    int simple(const assoc_position_record& cut, tag* view, const double step[3] = nullptr) {
        static const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        return KX_DRAW_create_simple_sxview(sheet, 1.0, step ? step : x, y, top, &cut, ref, view);
    }
    // Solids (of a leg), their edges, loops, areas and edge lengths.
    static Measured measure(tag view, int leg = 1) {
        Measured m;
        int n = 0;
        tag* solids = nullptr;
        EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, leg, &n, &solids), 0);
        m.solids = n;
        for (int i = 0; i < n; ++i) {
            int ne = 0, nl = 0;
            unsigned int* edges = nullptr;
            int* loops = nullptr;
            double* lengths = nullptr;
            SX_ask_bound_of_section(solids[i], &ne, &edges, &nl, &loops, &lengths);
            m.edges += ne, m.loops += nl;
            m.area += SX_ask_section_area(solids[i]);
            m.length += std::accumulate(lengths, lengths + ne, 0.0);
            SM_free(edges), SM_free(loops), SM_free(lengths);
        }
        KX_free(solids);
        return m;
    }
    static int views_on(tag d) {
        int n = 0;
        rm503_(&d, &n);
        return n;
    }
    const double ref[2] = {300, 100};
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG;
};

bool inside(const std::vector<std::vector<Pt>>& loops, const Pt& p) {
    bool in = false;
    for (const auto& loop : loops)
        for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
            if ((loop[i][1] > p[1]) != (loop[j][1] > p[1]) &&
                p[0] < (loop[j][0] - loop[i][0]) * (p[1] - loop[i][1]) / (loop[j][1] - loop[i][1]) + loop[i][0])
                in = !in;
    return in;
}

// The cut along y = 25 through the hole's centre, arrows along +Y: one
// solid of two 40 x 20 faces (8 edges in 2 loops, 240 long, 1600), its
// crosshatch inside them at the default pattern's 45 degrees and spacing
// 3, and behind the cut the material's outline with the hole's two sides.
TEST_F(SectionViewTest, SimpleSectionThroughTheHole) {
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    ASSERT_NE(view, NULL_TAG);
    logical is = 0;
    ASSERT_EQ(KX_DRAW_is_sxview(view, &is), 0);
    EXPECT_EQ(is, 1);
    ASSERT_EQ(KX_DRAW_is_sxview(top, &is), 0);
    EXPECT_EQ(is, 0);
    const Measured m = measure(view);
    EXPECT_EQ(m.solids, 1);
    EXPECT_EQ(m.edges, 8);
    EXPECT_EQ(m.loops, 2);
    EXPECT_NEAR(m.length, 240, 1e-6);
    EXPECT_NEAR(m.area, 1600, 1e-6);

    const auto hatches = host::drawing::view_hatches(view);
    ASSERT_EQ(hatches.size(), 1u);
    const auto& h = hatches[0];
    EXPECT_EQ(h.angle, 45);
    EXPECT_EQ(h.spacing, 3);
    ASSERT_EQ(h.loops.size(), 2u);
    // Each hatch line lies inside the faces: its middle and points near its
    // ends are inside, and its length is that of a 45-degree chord.
    double hatched = 0;
    for (const auto& line : h.lines) {
        const Pt mid{(line[0][0] + line[1][0]) / 2, (line[0][1] + line[1][1]) / 2};
        EXPECT_TRUE(inside(h.loops, mid));
        for (double t : {0.01, 0.99})
            EXPECT_TRUE(inside(h.loops, {line[0][0] + t * (line[1][0] - line[0][0]),
                                         line[0][1] + t * (line[1][1] - line[0][1])}));
        EXPECT_NEAR((line[1][1] - line[0][1]) / (line[1][0] - line[0][0]), 1.0, 1e-9);
        hatched += std::hypot(line[1][0] - line[0][0], line[1][1] - line[0][1]);
    }
    // Parallel lines 3 apart cover the area: their total length is about
    // area / spacing.
    EXPECT_NEAR(hatched, 1600 / 3.0, 1600 / 3.0 * 0.05);

    // Behind the cut: the outline (240) and the hole's sides at x 40, 60.
    double visible = 0;
    for (const auto& c : host::drawing::view_curves(view))
        if (c.kind == host::drawing::CurveKind::visible) visible += c.length;
    EXPECT_NEAR(visible, 280, 1e-6);

    tag line = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(view, &line), 0);
    EXPECT_EQ(RM_ask_entity_type(line), 202);
    EXPECT_EQ(SX_ask_parent_view_of_sxline(line), top);
    int n = 0;
    unsigned int* lines = nullptr;
    SX_ask_sxlines_on_view(top, &n, &lines);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(lines[0], line);
    SM_free(lines);
    // A parent with a section line is not turned.
    EXPECT_EQ(KX_DRAW_set_view_angle(top, 30), KX_DRAW_ERR_VIEW_WRONG_TYPE);
}

// The queries of solids, edges, their curves and the crosshatch, each with
// its refusals.
TEST_F(SectionViewTest, QueriesOfSolidsEdgesAndCrosshatch) {
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    int n = 0;
    tag* solids = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, 7, &n, &solids), 0);  // the leg counts on revolved lines only
    ASSERT_EQ(n, 1);
    const tag solid = solids[0];
    KX_free(solids);
    EXPECT_EQ(RM_ask_entity_type(solid), 198);
    int ne = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxedges_of_sxsolid(solid, &ne, &edges), 0);
    ASSERT_EQ(ne, 8);
    tag curve = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_curve_of_sxedge(edges[0], &curve), 0);
    EXPECT_EQ(curve, edges[0]);
    // The edge's polyline on the sheet: the cut faces lie at scale 1 around
    // the view's reference point, 100 x 20 overall.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int i = 0; i < ne; ++i)
        for (const Pt& p : host::drawing::section_edge_points(edges[i])) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
    EXPECT_NEAR(hi - lo, 100, 1e-6);
    KX_free(edges);
    tag xhatch = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_xhatch_of_sxsolid(solid, &xhatch), 0);
    EXPECT_NE(xhatch, NULL_TAG);

    struct Refusal {
        const char* name;
        int status;
    };
    tag out = top;
    logical is = 0;
    const Refusal refusals[] = {
        {"line of a null view", KX_DRAW_ask_sxline_of_sxview(NULL_TAG, &out)},
        {"line of a member view", KX_DRAW_ask_sxline_of_sxview(top, &out)},
        {"line of a body", KX_DRAW_ask_sxline_of_sxview(body, &out)},
        {"solids of a null view", KX_DRAW_ask_sxsolids_of_sxview(NULL_TAG, 1, &n, &solids)},
        {"solids of a body", KX_DRAW_ask_sxsolids_of_sxview(body, 1, &n, &solids)},
        {"solids of a member view", KX_DRAW_ask_sxsolids_of_sxview(top, 1, &n, &solids)},
        {"edges of null", KX_DRAW_ask_sxedges_of_sxsolid(NULL_TAG, &ne, &edges)},
        {"edges of a view", KX_DRAW_ask_sxedges_of_sxsolid(view, &ne, &edges)},
        {"curve of null", KX_DRAW_ask_curve_of_sxedge(NULL_TAG, &curve)},
        {"crosshatch of null", KX_DRAW_ask_xhatch_of_sxsolid(NULL_TAG, &xhatch)},
        {"crosshatch of a view", KX_DRAW_ask_xhatch_of_sxsolid(view, &xhatch)},
        {"is of null", KX_DRAW_is_sxview(NULL_TAG, &is)},
        {"is of a body", KX_DRAW_is_sxview(body, &is)},
    };
    const int expected[] = {1405045, 1405019, 1405019, 1405045, 1405026, 1405019, 1405045,
                            1405049, 1405045, 1405045, 1405014, 1405045, 1405001};
    for (std::size_t i = 0; i < std::size(refusals); ++i)
        EXPECT_EQ(refusals[i].status, expected[i]) << refusals[i].name;
    EXPECT_EQ(out, NULL_TAG);
    // The same tags with the outputs given as null: the tag's code first.
    const Refusal null_outputs[] = {
        {"line of a member view", KX_DRAW_ask_sxline_of_sxview(top, nullptr)},
        {"solids of a body", KX_DRAW_ask_sxsolids_of_sxview(body, 1, nullptr, nullptr)},
        {"edges of a view", KX_DRAW_ask_sxedges_of_sxsolid(view, nullptr, nullptr)},
        {"curve of null", KX_DRAW_ask_curve_of_sxedge(NULL_TAG, nullptr)},
        {"crosshatch of a view", KX_DRAW_ask_xhatch_of_sxsolid(view, nullptr)},
        {"is of a body", KX_DRAW_is_sxview(body, nullptr)},
        {"display of a body", KX_DRAW_ask_sxview_display(body, nullptr)},
        {"display of null", KX_DRAW_set_sxview_display(NULL_TAG, nullptr)},
        {"solids of the section view", KX_DRAW_ask_sxsolids_of_sxview(view, 1, nullptr, nullptr)},
    };
    const int null_expected[] = {1405019, 1405026, 1405049, 1405045, 1405014, 1405001, 1405026, 1405045, 1105006};
    for (std::size_t i = 0; i < std::size(null_outputs); ++i)
        EXPECT_EQ(null_outputs[i].status, null_expected[i]) << null_outputs[i].name;
}

// A stepped line: y = 25 left of the step, y = 10 right of it; the step is
// half way between the cuts (x = 50), or at a bend segment between them.
// The interface's type query answers the section line, its segments, the
// section solid, its edges and its crosshatch with their entity types, as
// the host's entity query does.
TEST_F(SectionViewTest, TypeQueryAnswersEachSectionObject) {
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    tag line = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(view, &line), 0);
    double step[3], arrow[3];
    tag parent = NULL_TAG, of_line = NULL_TAG;
    int n_leg1 = 0, count = 0;
    tag* segments = nullptr;
    int* kinds = nullptr;
    ASSERT_EQ(KX_DRAW_ask_simple_sxline(line, step, arrow, &parent, &of_line, &n_leg1, &count, &segments, &kinds), 0);
    ASSERT_GE(count, 1);
    const tag segment = segments[0];
    KX_free(segments);
    KX_free(kinds);
    int n = 0;
    tag* solids = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, 7, &n, &solids), 0);
    ASSERT_EQ(n, 1);
    const tag solid = solids[0];
    KX_free(solids);
    int ne = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxedges_of_sxsolid(solid, &ne, &edges), 0);
    ASSERT_GE(ne, 1);
    const tag edge = edges[0];
    KX_free(edges);
    tag hatch = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_xhatch_of_sxsolid(solid, &hatch), 0);
    const struct {
        const char* what;
        tag object;
        int type, subtype;
    } rows[] = {
        {"section line", line, 202, 0},     {"segment", segment, 200, 0},
        {"section solid", solid, 198, 0},   {"edge of the solid", edge, 198, SX_SUBTYPE_EDGE},
        {"crosshatch", hatch, 198, SX_SUBTYPE_HATCH},
    };
    for (const auto& r : rows) {
        int type = -1, subtype = -1;
        EXPECT_EQ(KX_OBJ_ask_type_and_subtype(r.object, &type, &subtype), 0) << r.what;
        EXPECT_EQ(type, r.type) << r.what;
        EXPECT_EQ(subtype, r.subtype) << r.what;
        int host_type = 0, host_subtype = 0;
        RM_ask_entity_type_and_subtype(r.object, &host_type, &host_subtype);
        EXPECT_EQ(type, host_type) << r.what;
        EXPECT_EQ(subtype, host_subtype) << r.what;
    }
}

TEST_F(SectionViewTest, SteppedSections) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Pt>> segments;  // kind, sheet position
        double area;
    };
    const Case cases[] = {
        // x < 50 at y 25: 40 x 20 left of the hole; x > 50 at y 10: 50 x 20.
        {"midway", {{2, {75, 200}}, {2, {125, 185}}}, 800 + 1000},
        // A bend at x = 45 (sheet 95): 40 x 20, then 55 x 20.
        {"bend at 45", {{2, {75, 200}}, {3, {95, 190}}, {2, {125, 185}}}, 800 + 1100},
        // Arrows do not move the step.
        {"with arrows", {{1, {60, 200}}, {2, {75, 200}}, {2, {125, 185}}, {1, {140, 185}}}, 800 + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<assoc_position_record> positions;
        for (const auto& s : c.segments) positions.push_back(at(s.second[0], s.second[1]));
        std::vector<sxseg_record> segs;
        for (std::size_t i = 0; i < c.segments.size(); ++i) segs.push_back({c.segments[i].first, &positions[i], 0});
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag view = NULL_TAG;
        ASSERT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1.0, x, y, top, static_cast<int>(segs.size()), segs.data(),
                                                ref, &view),
                  0);
        EXPECT_NEAR(measure(view).area, c.area, 1e-6);
    }
}

// The block made 120 long: the updated section cuts 2 x 50 x 20 = 2000;
// undo takes the view back out with its line and solids.
TEST_F(SectionViewTest, ModelChangeUpdateAndUndo) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    const int with_view = views_on(sheet);
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    unsigned char stale = 0;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(view, &stale), 0);
    EXPECT_EQ(stale, 1);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, view), 0);
    EXPECT_NEAR(measure(view).area, 2000, 1e-6);
    tag line = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(view, &line), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(views_on(sheet), with_view - 1);
    int n = 0;
    unsigned int* lines = nullptr;
    SX_ask_sxlines_on_view(top, &n, &lines);
    EXPECT_EQ(n, 0);
    SM_free(lines);
}

// The common checks, in their order; a refusal leaves the caller's output
// as it was and makes nothing.
TEST_F(SectionViewTest, CommonChecksInOrder) {
    tag other = drawing("SHEET2");
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    tag sheet_view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_view_of_drawing(sheet, &sheet_view), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        tag drawing, parent;
        double scale;
        std::array<double, 3> step, arrow;
        Pt place;
        int status;
    };
    const std::array<double, 3> x{1, 0, 0}, y{0, 1, 0};
    const Case cases[] = {
        {"null drawing", NULL_TAG, top, 1, x, y, {300, 100}, 1405045},
        {"null parent", sheet, NULL_TAG, 1, x, y, {300, 100}, 1405045},
        {"drawing not a drawing", top, top, 1, x, y, {300, 100}, 1405022},
        {"drawing not current", other, top, 1, x, y, {300, 100}, 1405038},
        {"scale 0", sheet, top, 0, x, y, {300, 100}, 1405023},
        {"scale below 1e-10", sheet, top, 0.9e-10, x, y, {300, 100}, 1405023},
        {"scale NaN", sheet, top, nan, x, y, {300, 100}, 1405023},
        {"step 1.0000000002", sheet, top, 1, {1.0000000002, 0, 0}, y, {300, 100}, 1405024},
        {"arrow -1.0000000002", sheet, top, 1, x, {0, -1.0000000002, 0}, {300, 100}, 1405025},
        // Components in the order step x, arrow x, step y ...: the arrow's x
        // is out before the step's y.
        {"arrow x before step y", sheet, top, 1, {0, 2, 0}, {2, 1, 0}, {300, 100}, 1405025},
        {"step NaN", sheet, top, 1, {nan, 0, 0}, y, {300, 100}, 1405024},
        {"parent a body", sheet, body, 1, x, y, {300, 100}, 1405026},
        {"parent the sheet view", sheet, sheet_view, 1, x, y, {300, 100}, 1405040},
        {"reference off the drawing", sheet, top, 1, x, y, {500, 100}, 1405011},
        {"reference NaN", sheet, top, 1, x, y, {nan, 100}, 1405011},
        // Passing the component test, refused by the host's geometry.
        {"zero step", sheet, top, 1, {0, 0, 0}, y, {300, 100}, 1405024},
        {"step along the view", sheet, top, 1, {0, 0, 1}, y, {300, 100}, 1405024},
        {"arrow along the step", sheet, top, 1, x, x, {300, 100}, 1405025},
        {"zero arrow", sheet, top, 1, x, {0, 0, 0}, {300, 100}, 1405025},
        // Accepted at the limit.
        {"step 1.00000000005", sheet, top, 1, {1.00000000005, 0, 0}, y, {300, 100}, 0},
    };
    const assoc_position_record cut = at(100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = views_on(sheet);
        tag view = body;  // left as it was by the common checks
        EXPECT_EQ(KX_DRAW_create_simple_sxview(c.drawing, c.scale, c.step.data(), c.arrow.data(), c.parent, &cut,
                                               c.place.data(), &view),
                  c.status);
        if (c.status == 0) {
            EXPECT_EQ(views_on(sheet), before + 1);
        } else {
            EXPECT_EQ(views_on(sheet), before);
            const bool host_refusal = std::string(c.name).find("zero") != std::string::npos ||
                                      std::string(c.name).find("along") != std::string::npos;
            EXPECT_EQ(view, host_refusal ? NULL_TAG : body);
        }
    }
    // A null position and null outputs give their argument's code.
    tag view = NULL_TAG;
    const double xs[3] = {1, 0, 0}, ys[3] = {0, 1, 0};
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, xs, ys, top, nullptr, ref, &view), KX_ERR_BAD_PARAM_6);
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, xs, ys, top, &cut, ref, nullptr), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, nullptr, ys, top, &cut, ref, &view), KX_ERR_BAD_PARAM_3);
    const int before = views_on(sheet);
    EXPECT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1, xs, ys, top, 2, nullptr, ref, &view), KX_ERR_BAD_PARAM_7);
    // A null vector, reference point or output is refused where it is first
    // needed: a check before it decides.
    const double off[2] = {500, 100};
    EXPECT_EQ(KX_DRAW_create_simple_sxview(NULL_TAG, 1, nullptr, ys, top, &cut, ref, nullptr), 1405045);
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 0.5e-10, nullptr, ys, top, &cut, ref, &view), 1405023);
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, xs, ys, body, &cut, nullptr, &view), 1405026);
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, xs, ys, top, &cut, off, nullptr), 1405011);
    EXPECT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1, xs, ys, top, 0, nullptr, nullptr, &view), 1405020);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1, xs, nullptr, 1, nullptr, ref, 0, &view),
              KX_ERR_BAD_PARAM_6);
    EXPECT_EQ(views_on(sheet), before);
}

// Segment counts and kinds of each creator.
TEST_F(SectionViewTest, SegmentRulesOfEachCreator) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // Positions along y = 25 of the top view (sheet y 200), 1 apart from
    // model x 1 on, off the hole where told.
    std::vector<assoc_position_record> positions;
    for (int i = 0; i < 100; ++i) positions.push_back(at(51 + i * 0.39, 200));
    auto segments = [&](int n, int cuts, int kind_other = KX_DRAW_SXSEG_ARROW) {
        std::vector<sxseg_record> s;
        for (int i = 0; i < n; ++i) s.push_back({i < cuts ? KX_DRAW_SXSEG_CUT : kind_other, &positions[i], 0});
        return s;
    };
    struct Case {
        const char* name;
        int n, cuts, other, status;
    };
    const Case stepped[] = {
        {"1 segment", 1, 1, 1, 1405020},   {"2 cuts", 2, 2, 1, 0},
        {"one cut", 3, 1, 1, 1405035},     {"100 segments", 100, 2, 1, 1405020},
        {"50 cuts", 99, 50, 1, 1405044},   {"49 cuts of 99", 99, 49, 3, 0},
        {"kind 4", 3, 2, 4, 1405005},      {"kind 0", 3, 2, 0, 1405005},
    };
    for (const Case& c : stepped) {
        SCOPED_TRACE(c.name);
        auto s = segments(c.n, c.cuts, c.other);
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1, x, y, top, c.n, s.data(), ref, &view), c.status);
    }
    const Case unfolded[] = {
        {"no cut", 2, 0, 1, 1405035},  {"a bend", 2, 1, 3, 1405005}, {"50 cuts", 50, 50, 1, 1405044},
        {"one cut", 2, 1, 1, 0},
    };
    for (const Case& c : unfolded) {
        SCOPED_TRACE(c.name);
        auto s = segments(c.n, c.cuts, c.other);
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_unfolded_sxview(sheet, 1, x, y, top, c.n, s.data(), ref, &view), c.status);
    }
    // A non-finite angle is refused by the host, the model rolled back.
    {
        auto s = segments(1, 1);
        s[0].angle = std::numeric_limits<double>::infinity();
        const int before = views_on(sheet);
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_unfolded_sxview(sheet, 1, x, y, top, 1, s.data(), ref, &view), 1405001);
        EXPECT_EQ(views_on(sheet), before);
    }
    // Revolved: leg-1 counts and the cuts of each leg.
    assoc_position_record centre = at(100, 200);
    struct Revolved {
        const char* name;
        int n, leg1;
        std::vector<int> kinds;
        int status;
    };
    const Revolved revolved[] = {
        {"leg 1 count 0", 2, 0, {2, 2}, 1405021},     {"leg 1 above count", 2, 3, {2, 2}, 1405021},
        {"no cut in leg 1", 2, 1, {1, 2}, 1405036},   {"no cut in leg 2", 2, 1, {2, 1}, 1405037},
        {"all in leg 1", 2, 2, {2, 1}, 0},
    };
    for (const Revolved& r : revolved) {
        SCOPED_TRACE(r.name);
        std::vector<sxseg_record> s;
        for (int i = 0; i < r.n; ++i) s.push_back({r.kinds[i], &positions[i], 0});
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_revolved_sxview(sheet, 1, x, y, top, &centre, r.n, r.leg1, s.data(), ref, &view),
                  r.status);
    }
    // Half: 2 or 3 positions.
    assoc_position_record* p4[4] = {&positions[0], &positions[1], &positions[2], &positions[3]};
    for (int n : {1, 4}) {
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_half_sxview(sheet, 1, x, y, top, n, p4, ref, &view), 1405020) << n;
    }
    // Pictorial: kinds 3 and 5 first of all, then the vector checks.
    tag view = NULL_TAG;
    auto s = segments(1, 1);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(NULL_TAG, NULL_TAG, 5, 0, x, y, 1, s.data(), ref, 0, &view), 1405002);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(NULL_TAG, NULL_TAG, 3, 0, x, y, 1, s.data(), ref, 0, &view), 1405002);
    const double z[3] = {0, 0, 1}, zero[3] = {0, 0, 0}, slant[3] = {0.6, 0.8, 0};
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1, x, zero, 1, s.data(), ref, 0, &view), 1405063);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1, x, z, 1, s.data(), ref, 0, &view), 1405025);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1, x, slant, 1, s.data(), ref, 0, &view), 1405025);
    EXPECT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1, x, y, 1, s.data(), ref, 0, &view), 0);
}

// Association positions: each type's checks, and the modifier rule.
TEST_F(SectionViewTest, AssociationPositionChecks) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double c[3] = {50, 25, 20};
    tag point = NULL_TAG, smart = NULL_TAG, scalars[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    ASSERT_EQ(KX_CURVE_create_point(c, &point), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KX_SO_create_scalar_double(point, 0, c[i], &scalars[i]), 0);
    ASSERT_EQ(KX_SO_create_point_3_scalars(point, 0, scalars, &smart), 0);
    struct Case {
        const char* name;
        assoc_position_record p;
        int status;
    };
    auto typed = [](int type, tag object, int modifier = 0, tag object2 = NULL_TAG, Pt pos = {0, 0}) {
        assoc_position_record p{};
        p.assoc_type = type, p.object = object, p.assoc_modifier = modifier, p.object2 = object2;
        p.dwg_pos[0] = pos[0], p.dwg_pos[1] = pos[1];
        return p;
    };
    const Case cases[] = {
        {"drawing position on", at(100, 200), 0},
        {"drawing position off", at(-5, 200), 1405011},
        {"end point of null", typed(1, NULL_TAG, 1), 1405007},
        // The object is refused before a position that an end point does
        // not use.
        {"end point of null at NaN", typed(1, NULL_TAG, 1, NULL_TAG, {std::nan(""), std::nan("")}), 1405007},
        {"smart point at NaN", typed(10, smart, 0, NULL_TAG, {std::nan(""), 100}), 1405011},
        {"end point modifier 3", typed(1, point, 3), 1405010},
        {"end point of a point", typed(1, point, 2), 0},
        {"arc centre of a point", typed(2, point), 1175011},
        {"intersection without object 2", typed(4, point), 1405007},
        {"intersection off the drawing", typed(4, point, 0, point, {-3, 7}), 1405011},
        {"smart point", typed(10, smart), 0},
        {"plain point as a smart point", typed(10, point), 1175011},
        {"smart point of a body", typed(10, body), 1175011},
        {"type 3", typed(3, point), 1175011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag view = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, x, y, top, &c.p, ref, &view), c.status);
    }
    struct Modifier {
        int which, entity, type, in, out, status;
    };
    const Modifier modifiers[] = {
        {1, 0, 1, 1, 0, 0},           {1, 0, 1, 2, 100, 0},         {1, 0, 1, 3, -7, 1175015},
        {2, 0, 1, 0, -7, 1175016},    {0, 0, 1, 5, -7, 1175014},    {1, 0, 2, 42, 0, 0},
        {1, 3, 3, 150, 100, 0},       {1, 3, 3, -20, 0, 0},         {1, 16, 3, 150, -7, 1175015},
        {1, 16, 3, 100, 100, 0},      {1, 0, 7, 42, -7, 0},
    };
    for (const Modifier& m : modifiers) {
        int out = -7;
        EXPECT_EQ(KX_DRF__check_assoc_modifier(m.which, m.entity, m.type, m.in, &out), m.status)
            << m.which << " " << m.type << " " << m.in;
        EXPECT_EQ(out, m.out) << m.which << " " << m.type << " " << m.in;
    }
    EXPECT_EQ(KX_DRF__is_valid_arc(point, 5), 1);
    EXPECT_EQ(KX_DRF__is_valid_arc(point, 2), 0);
    EXPECT_EQ(KX_DRF__is_valid_arc(body, 70), 0);
    // Neither the modifier check nor the arc test needs the session: the
    // conversion and its refusals are the same before it starts.
    kx_reset_session_for_tests();
    int out = -7;
    EXPECT_EQ(KX_DRF__check_assoc_modifier(1, 0, 1, 2, &out), 0);
    EXPECT_EQ(out, 100);
    out = -7;
    EXPECT_EQ(KX_DRF__check_assoc_modifier(2, 0, 1, 4, &out), 1175016);
    EXPECT_EQ(out, -7);
    out = -7;
    EXPECT_EQ(KX_DRF__check_assoc_modifier(1, 16, 3, 101, &out), 1175015);
    EXPECT_EQ(out, -7);
    EXPECT_EQ(KX_DRF__is_valid_arc(point, 5), 1);
}

// The display record reads and writes; a bad record answers 1405046 and
// writes nothing.
TEST_F(SectionViewTest, DisplayRecord) {
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    sxview_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_sxview_display(view, &d), 0);
    EXPECT_EQ(d.sheet_body, 0);
    EXPECT_EQ(d.display_8, 0);
    const sxview_display_record set{1, 1, 1, 1, 0.25};
    ASSERT_EQ(KX_DRAW_set_sxview_display(view, &set), 0);
    ASSERT_EQ(KX_DRAW_ask_sxview_display(view, &d), 0);
    EXPECT_EQ(d.sheet_body, 1);
    EXPECT_EQ(d.display_0, 1);
    EXPECT_EQ(d.display_8, 1);
    EXPECT_EQ(d.clocking, 1);
    EXPECT_EQ(d.clocking_tolerance, 0.25);
    const sxview_display_record bad[] = {
        {2, 0, 0, 0, 0}, {0, 0, 0, 0, -1.0}, {0, 0, 1, 2, 0}, {0, 0, 1, 0, -0.5}, {0, -1, 0, 0, 0},
    };
    const int status[] = {1405046, 0, 1405046, 1405046, 1405046};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_EQ(KX_DRAW_set_sxview_display(view, &bad[i]), status[i]) << i;
        if (status[i] != 0) {
            ASSERT_EQ(KX_DRAW_ask_sxview_display(view, &d), 0);
            EXPECT_EQ(d.clocking_tolerance, 0.25);
        }
    }
    EXPECT_EQ(KX_DRAW_ask_sxview_display(NULL_TAG, &d), 1405045);
    EXPECT_EQ(KX_DRAW_set_sxview_display(body, &set), 1405026);
}

// The crosshatch definition: a file named by the block gives its pattern
// by place (not by its number column) or by name; a missing file 1175056; a
// pattern not in the file 1175057, the loaded pattern kept.
TEST_F(SectionViewTest, CrosshatchDefinitionFile) {
    const std::string file = ::testing::TempDir() + "xhatch_patterns.def";
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("# test patterns\n7 COPPER 30 2.5 1\n\n  12 lead 120 4 3\n", f);
        std::fclose(f);
    }
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", file.c_str());
    xhatch_.pattern = 1;  // COPPER, numbered 7
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    auto h = host::drawing::view_hatches(view);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].angle, 30);
    EXPECT_EQ(h[0].spacing, 2.5);
    xhatch_.pattern = 0;
    std::snprintf(xhatch_.name, sizeof xhatch_.name, "LEAD");
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    h = host::drawing::view_hatches(view);
    EXPECT_EQ(h[0].angle, 120);
    EXPECT_EQ(h[0].pattern, 12);
    std::snprintf(xhatch_.name, sizeof xhatch_.name, "ZINC");
    EXPECT_EQ(simple(at(100, 200), &view), 1175057);
    EXPECT_EQ(host::drawing::loaded_hatch_pattern().number, 12);
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", (file + ".missing").c_str());
    EXPECT_EQ(simple(at(100, 200), &view), 1175056);
    xhatch_ = XHATCH_block_t{};
    // The default file installed with the host.
    xhatch_.pattern = 3;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    EXPECT_EQ(host::drawing::view_hatches(view)[0].angle, 135);
    xhatch_ = XHATCH_block_t{};
    std::remove(file.c_str());
}

// A cylinder (radius 12.5, 36 high, its axis along Z through the origin)
// seen from the top, its centre at sheet (100, 200): a plane through the
// axis cuts 25 x 36; a half plane 12.5 x 36 = 450.
class CylinderSectionTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        tag cylinder = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, origin, "36", "25", up, &cylinder), 0);
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double place[2] = {100, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), place, &info, &top), 0);
    }
    static double area(tag view, int leg) {
        int n = 0;
        tag* solids = nullptr;
        EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, leg, &n, &solids), 0);
        double a = 0;
        for (int i = 0; i < n; ++i) a += SX_ask_section_area(solids[i]);
        KX_free(solids);
        return a;
    }
    const double ref[2] = {300, 100};
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag sheet = NULL_TAG, top = NULL_TAG;
};

TEST_F(CylinderSectionTest, HalfRevolvedAndUnfolded) {
    // Half: bend at the centre, cut beyond the right side, arrow beyond
    // the left: the right half of the plane through the axis.
    assoc_position_record bend = at(100, 200), cut = at(120, 200), arrow = at(80, 200);
    assoc_position_record* half[3] = {&bend, &cut, &arrow};
    tag view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_half_sxview(sheet, 1, x, y, top, 3, half, ref, &view), 0);
    EXPECT_NEAR(area(view, 1), 450, 1e-6);
    // The same with two positions (no arrow).
    ASSERT_EQ(KX_DRAW_create_half_sxview(sheet, 1, x, y, top, 2, half, ref, &view), 0);
    EXPECT_NEAR(area(view, 1), 450, 1e-6);

    // Revolved about the centre: leg 1 towards +X, leg 2 towards +Y, each a
    // half plane; leg 2's face is turned into leg 1's plane.
    assoc_position_record centre = at(100, 200), east = at(110, 200), north = at(100, 210);
    sxseg_record legs[2] = {{2, &east, 0}, {2, &north, 0}};
    ASSERT_EQ(KX_DRAW_create_revolved_sxview(sheet, 1, x, y, top, &centre, 2, 1, legs, ref, &view), 0);
    EXPECT_NEAR(area(view, 1), 450, 1e-6);
    EXPECT_NEAR(area(view, 2), 450, 1e-6);
    int n = 0;
    tag* solids = nullptr;
    EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, 3, &n, &solids), 1405004);
    EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, 0, &n, &solids), 1405004);
    // A revolved section view parents no section view.
    tag child = NULL_TAG;
    EXPECT_EQ(KX_DRAW_create_simple_sxview(sheet, 1, x, y, view, &centre, ref, &child), 1405042);

    // Unfolded: from 25 left of the centre along +X up to the centre, then
    // from the centre along +Y (90 degrees): two half planes side by side.
    assoc_position_record left = at(75, 200);
    sxseg_record unfolded[2] = {{2, &left, 0}, {2, &centre, 90}};
    ASSERT_EQ(KX_DRAW_create_unfolded_sxview(sheet, 1, x, y, top, 2, unfolded, ref, &view), 0);
    EXPECT_NEAR(area(view, 1), 900, 1e-6);
    const auto h = host::drawing::view_hatches(view);
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const auto& hatch : h)
        for (const auto& loop : hatch.loops)
            for (const Pt& p : loop) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
    // Laid side by side: 12.5 + 12.5 wide.
    EXPECT_NEAR(hi - lo, 25, 1e-6);
}

}  // namespace

namespace {

// The distance of a point from the nearest edge of the loops.
double off_loops(const std::vector<std::vector<Pt>>& loops, const Pt& p) {
    double best = HUGE_VAL;
    for (const auto& loop : loops)
        for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const double dx = loop[i][0] - loop[j][0], dy = loop[i][1] - loop[j][1];
            const double l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p[0] - loop[j][0]) * dx + (p[1] - loop[j][1]) * dy) / l2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(p[0] - loop[j][0] - t * dx, p[1] - loop[j][1] - t * dy));
        }
    return best;
}

// A drawing with a section view plots the view's crosshatch: one stroke per
// hatch line, in the crosshatch's font and colour (dashed, pen 6 here), each
// ending on the cut faces' boundary with its middle inside them; the HP-GL
// text draws each with the hatch's pen and line type.
TEST_F(SectionViewTest, PlotDrawsTheCrosshatch) {
    tag view = NULL_TAG;
    ASSERT_EQ(simple(at(100, 200), &view), 0);
    const auto hatches = host::drawing::view_hatches(view);
    ASSERT_EQ(hatches.size(), 1u);
    const auto& h = hatches[0];
    ASSERT_GT(h.lines.size(), 10u);
    ASSERT_EQ(KX_OBJ_set_font(h.hatch, 2), 0);
    ASSERT_EQ(KX_OBJ_set_color(h.hatch, 6), 0);

    const hp::Page page = hp::page_of_drawing(sheet);
    std::vector<const hp::Stroke*> hatch_strokes;
    for (const hp::Stroke& s : page.strokes)
        if (s.pen == 6 && s.style == hp::LineStyle::Dashed) hatch_strokes.push_back(&s);
    ASSERT_EQ(hatch_strokes.size(), h.lines.size());
    for (std::size_t i = 0; i < h.lines.size(); ++i) {
        const hp::Stroke& s = *hatch_strokes[i];
        ASSERT_EQ(s.points.size(), 2u);
        EXPECT_FALSE(s.closed);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(s.points[k][0], h.lines[i][k][0], 1e-9);
            EXPECT_NEAR(s.points[k][1], h.lines[i][k][1], 1e-9);
            // Clipped to the cut faces: both ends on their boundary.
            EXPECT_LT(off_loops(h.loops, {s.points[k][0], s.points[k][1]}), 1e-6);
        }
        EXPECT_TRUE(inside(h.loops, {(s.points[0][0] + s.points[1][0]) / 2, (s.points[0][1] + s.points[1][1]) / 2}));
    }
    const std::string hpgl = hp::hpgl_text(page, 0.01);
    std::size_t dashed_pen6 = 0;
    for (std::size_t at = hpgl.find("SP6;LT2,"); at != std::string::npos; at = hpgl.find("SP6;LT2,", at + 1))
        ++dashed_pen6;
    EXPECT_EQ(dashed_pen6, h.lines.size());
}

}  // namespace

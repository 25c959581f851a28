// Section-line editing, display and queries through the interface: the
// 100 x 50 x 20 block holed through its thickness (radius 10 at (50, 25))
// seen from the top (the hole's centre at sheet (100, 200), scale 1), cut
// along y = 25 through the hole: one solid of two 40 x 20 faces (1600).
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_lines.h"
#include "host/apps/drawing/section_views.h"
#include "host/base/services/memory.h"
#include "host/control/faultsim.h"
#include "host/model/feature/undo.h"
#include "host/numeric/hinge_angle.h"
#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_undo.h"

namespace {

assoc_position_record at(double x, double y) {
    assoc_position_record p{};
    p.assoc_type = KX_DRF_DWG_POS;
    p.dwg_pos[0] = x, p.dwg_pos[1] = y;
    return p;
}

class SectionLineTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
        double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cylinder(2, body, origin, "22", "20", up, &hole), 0);
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double place[2] = {100, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), place, &info, &top), 0);
        const assoc_position_record cut = at(100, 200);
        ASSERT_EQ(KX_DRAW_create_simple_sxview(sheet, 1.0, kX, kY, top, &cut, ref, &view), 0);
        ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(view, &line), 0);
    }
    // A stepped line: cut, bend, cut (sheet x 80, 110, 130).
    tag stepped_line(tag* out_view = nullptr) {
        assoc_position_record p[3] = {at(80, 200), at(110, 195), at(130, 185)};
        sxseg_record segs[3] = {{2, &p[0], 0}, {3, &p[1], 0}, {2, &p[2], 0}};
        tag v = NULL_TAG, l = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1.0, kX, kY, top, 3, segs, ref, &v), 0);
        EXPECT_EQ(KX_DRAW_ask_sxline_of_sxview(v, &l), 0);
        if (out_view) *out_view = v;
        return l;
    }
    static double area(tag v) {
        int n = 0;
        tag* solids = nullptr;
        EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(v, 1, &n, &solids), 0);
        double a = 0;
        for (int i = 0; i < n; ++i) a += SX_ask_section_area(solids[i]);
        KX_free(solids);
        return a;
    }
    static int edges(tag v) {
        int n = 0, total = 0;
        tag* solids = nullptr;
        EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(v, 1, &n, &solids), 0);
        for (int i = 0; i < n; ++i) {
            int ne = 0;
            tag* e = nullptr;
            EXPECT_EQ(KX_DRAW_ask_sxedges_of_sxsolid(solids[i], &ne, &e), 0);
            total += ne;
            KX_free(e);
        }
        KX_free(solids);
        return total;
    }
    static std::vector<tag> segments_of(tag l) {
        double s[3], a[3];
        tag parent = NULL_TAG, v = NULL_TAG;
        int leg1 = 0, n = 0;
        tag* segs = nullptr;
        int* kinds = nullptr;
        int kind = 0;
        EXPECT_EQ(KX_DRAW_ask_sxline_type(l, &kind), 0);
        const int st = kind == 2 ? KX_DRAW_ask_stepped_sxline(l, s, a, &parent, &v, &leg1, &n, &segs, &kinds)
                                 : KX_DRAW_ask_simple_sxline(l, s, a, &parent, &v, &leg1, &n, &segs, &kinds);
        EXPECT_EQ(st, 0);
        std::vector<tag> out(segs, segs + n);
        KX_free(segs), KX_free(kinds);
        return out;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    static std::string last_mark_name() {
        const auto c = host::control::calls("UNDO_JQ_set_mark");
        return c.empty() ? "" : c.back().text;
    }
    static constexpr double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};
    const double ref[2] = {300, 100};
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, view = NULL_TAG, line = NULL_TAG;
};

// Kind, segments, positions and the cut angle of the simple line.
TEST_F(SectionLineTest, LineAndSegmentQueries) {
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_type(line, &kind), 0);
    EXPECT_EQ(kind, 1);
    double s[3], a[3];
    tag parent = NULL_TAG, v = NULL_TAG;
    int leg1 = -1, n = 0;
    tag* segs = nullptr;
    int* kinds = nullptr;
    ASSERT_EQ(KX_DRAW_ask_simple_sxline(line, s, a, &parent, &v, &leg1, &n, &segs, &kinds), 0);
    EXPECT_EQ(parent, top);
    EXPECT_EQ(v, view);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(a[1], 1);
    const tag seg = segs[0];
    KX_free(segs), KX_free(kinds);
    // The stepped query refuses it, with the count written first.
    n = 0;
    EXPECT_EQ(KX_DRAW_ask_stepped_sxline(line, s, a, &parent, &v, &leg1, &n, &segs, &kinds), 1405002);
    EXPECT_EQ(n, 1);

    sxseg_info_record info{};
    tag object = 7;
    assoc_position_record* where = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxline_sxseg(seg, &info, &object, &where), 0);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.number, 1);
    EXPECT_EQ(info.line_kind, 1);
    EXPECT_EQ(info.cut_angle, 0.0);
    EXPECT_EQ(where->assoc_type, KX_DRF_DWG_POS);
    EXPECT_NEAR(where->dwg_pos[0], 100, 1e-9);
    EXPECT_NEAR(where->dwg_pos[1], 200, 1e-9);
    KX_free(where);

    // A failed query leaves the position output null, never a freed block.
    where = reinterpret_cast<assoc_position_record*>(&info);
    EXPECT_EQ(KX_DRAW_ask_sxline_sxseg(line, &info, &object, &where), 1405014);
    EXPECT_EQ(where, nullptr);
    where = reinterpret_cast<assoc_position_record*>(&info);
    EXPECT_EQ(KX_DRAW_ask_sxline_sxseg(NULL_TAG, &info, &object, &where), 1405045);
    EXPECT_EQ(where, nullptr);

    // The host's fields: kind, layout and the leg counts.
    auto ints = [&](int field) {
        int* p = static_cast<int*>(SX_ask_sxline_field(field, line));
        std::vector<int> v(p, p + (field == 18 ? 3 : 1));
        SM_free(p);
        return v;
    };
    EXPECT_EQ(ints(0), std::vector<int>{1});
    EXPECT_EQ(ints(18), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(ints(4), std::vector<int>{1});
    EXPECT_EQ(ints(5), std::vector<int>{0});
    const unsigned int l = line;
    EXPECT_EQ(es202n_(&l), 1);
    const unsigned int sg = seg;
    EXPECT_EQ(es200s_(&sg), line);
    // Not a section line.
    EXPECT_EQ(KX_DRAW_ask_sxline_type(view, &kind), 1405003);
    EXPECT_EQ(KX_DRAW_ask_sxline_type(NULL_TAG, &kind), 1405045);
}

// The kind answered by the number of segments: a kind-1 line of more than
// three segments answers 2, a kind-2 line of three answers 1.
TEST_F(SectionLineTest, KindFollowsSegmentCount) {
    tag l = stepped_line();
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_type(l, &kind), 0);
    EXPECT_EQ(kind, 1);  // kind 2 with 3 segments
    double s[3], a[3];
    tag parent = NULL_TAG, v = NULL_TAG;
    int leg1 = 0, n = 0;
    tag* segs = nullptr;
    int* kinds = nullptr;
    ASSERT_EQ(KX_DRAW_ask_simple_sxline(l, s, a, &parent, &v, &leg1, &n, &segs, &kinds), 0);
    KX_free(segs), KX_free(kinds);
    ASSERT_EQ(KX_DRAW_ask_stepped_sxline(l, s, a, &parent, &v, &leg1, &n, &segs, &kinds), 0);
    EXPECT_EQ(n, 3);
    KX_free(segs), KX_free(kinds);
    // Kind 1 with 5 segments: a simple line with arrows and a bend.
    assoc_position_record p[5] = {at(60, 200), at(80, 200), at(110, 195), at(130, 185), at(145, 185)};
    sxseg_record segs5[5] = {{1, &p[0], 0}, {2, &p[1], 0}, {3, &p[2], 0}, {2, &p[3], 0}, {1, &p[4], 0}};
    tag v5 = NULL_TAG, l5 = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_sxview_from_dmv(sheet, top, 1, 1.0, kX, kY, 5, segs5, ref, 0, &v5), 0);
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(v5, &l5), 0);
    ASSERT_EQ(KX_DRAW_ask_sxline_type(l5, &kind), 0);
    EXPECT_EQ(kind, 2);
}

// Moving the cut from y = 25 to y = 10 (sheet 185): the cut misses the
// hole, one 100 x 20 face (2000, 4 edges); the user's undo brings the cut
// through the hole back.
TEST_F(SectionLineTest, MoveTheCutAndUndo) {
    const tag seg = segments_of(line).at(0);
    KX_UNDO_mark_id_t before = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &before), 0);
    EXPECT_NEAR(area(view), 1600, 1e-6);
    EXPECT_EQ(edges(view), 8);
    const int marks_before = marks();
    host::control::clear_journal();
    const assoc_position_record to = at(100, 185);
    ASSERT_EQ(KX_DRAW_move_sxline_sxseg(seg, &to), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Move section line segment");
    EXPECT_EQ(marks(), marks_before);
    EXPECT_NEAR(area(view), 2000, 1e-6);
    EXPECT_EQ(edges(view), 4);
    sxseg_info_record info{};
    tag object = NULL_TAG;
    assoc_position_record* where = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxline_sxseg(seg, &info, &object, &where), 0);
    EXPECT_EQ(where->assoc_type, KX_DRF_SMART_POINT);
    EXPECT_NEAR(where->dwg_pos[1], 185, 1e-9);
    KX_free(where);
    ASSERT_EQ(KX_UNDO_undo_to_mark(before, nullptr), 0);
    EXPECT_NEAR(area(view), 1600, 1e-6);
    EXPECT_EQ(edges(view), 8);
}

// A second cut makes the line stepped (kind 2); deleting it makes it
// simple again with its section as before.
TEST_F(SectionLineTest, AddAndDeleteACut) {
    const assoc_position_record second = at(110, 185);
    tag made = 99;
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_add_sxline_sxseg(line, 2, 0, &second, &made), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Add section line segment");
    ASSERT_NE(made, NULL_TAG);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_type(line, &kind), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(segments_of(line).size(), 2u);
    // Cut 1 at y 25 up to half way, x 55 (the hole from 40 on: 40 long),
    // cut 2 at y 10 from there: 45 long.
    EXPECT_NEAR(area(view), (40 + 45) * 20, 1e-6);
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_delete_sxline_sxseg(made), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Delete section line segment");
    ASSERT_EQ(KX_DRAW_ask_sxline_type(line, &kind), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_NEAR(area(view), 1600, 1e-6);
    // The last cut is not deleted: the host refuses, nothing changes.
    const tag only = segments_of(line).at(0);
    const int marks_before = marks();
    EXPECT_EQ(KX_DRAW_delete_sxline_sxseg(only), 730002);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(segments_of(line).size(), 1u);
    EXPECT_NEAR(area(view), 1600, 1e-6);
}

// The editors as one table: export, segment, position; the status and the
// section's area afterwards (a refusal leaves it and the undo list).
TEST_F(SectionLineTest, EditorsTable) {
    tag sview = NULL_TAG;
    const tag sl = stepped_line(&sview);
    const std::vector<tag> segs = segments_of(sl);
    ASSERT_EQ(segs.size(), 3u);
    // Cut at y 25 from x 0 to the bend at x 60 (sheet 110): 40 x 20 left
    // of the hole; cut at y 10 beyond: 40 x 20.
    const double start = 800 + 800;
    EXPECT_NEAR(area(sview), start, 1e-6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int which;  // segment index, -1 the line
        int op;     // 0 move position, 1 move record, 2 add, 3 add record
        assoc_position_record where;
        int kind;
        int status;
        double area;
    };
    const Case cases[] = {
        {"bend past the last cut: out of order", 1, 0, at(140, 195), 0, 730028, start},
        // The bend at x 50: 40 at y 25 (the hole from 40 on), 50 at y 10.
        {"bend between the cuts", 1, 0, at(100, 195), 0, 0, 800 + 1000},
        {"cut at a non-finite position", 0, 0, at(nan, 200), 0, 1405011, 1800},
        // A null object is refused before the position, which an end point
        // does not use.
        {"end point of nothing at a non-finite position", 0, 0, [&] {
             assoc_position_record p = at(nan, nan);
             p.assoc_type = KX_DRF_END_POINT, p.assoc_modifier = 1;
             return p;
         }(), 0, 1405007, 1800},
        {"position off the drawing", 0, 0, at(-5000, 200), 0, 1405011, 1800},
        {"add an arrow", -1, 2, at(150, 185), 1, 1405005, 1800},
        {"add a cut record on a stepped line", -1, 3, at(145, 185), 2, 0, 1800},
        {"segment tag null", -2, 0, at(120, 195), 0, 1405045, 1800},
        {"a line is no segment", -1, 0, at(120, 195), 0, 1405014, 1800},
        // The record's kind is not looked at by the move. At y 30 the hole
        // runs from x 50 - sqrt(75).
        {"move by record", 0, 1, at(80, 205), 9, 0, 1000 + 20 * (50 - std::sqrt(75.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int marks_before = marks();
        host::control::clear_journal();
        assoc_position_record p = c.where;
        sxseg_record record{c.kind, &p, 0};
        const tag target = c.which >= 0 ? segs[static_cast<std::size_t>(c.which)] : c.which == -1 ? sl : NULL_TAG;
        tag made = NULL_TAG;
        int st = -1;
        switch (c.op) {
            case 0: st = KX_DRAW_move_sxline_sxseg(target, &p); break;
            case 1: st = KX_DRAW_move_sxseg(target, &record); break;
            case 2: st = KX_DRAW_add_sxline_sxseg(target, c.kind, 1, &p, &made); break;
            case 3: st = KX_DRAW_add_sxseg(target, &record, &made); break;
        }
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_NEAR(area(sview), c.area, 1e-6);
        if (c.status == 730028) {
            const auto raised = host::control::calls("UNDO_JQ_undo_to_mark");
            EXPECT_EQ(raised.size(), 1u);
        }
    }
}

// Display records: validation bounds, the stored words, round trips and
// the redisplay mode of each change.
TEST_F(SectionLineTest, DisplayRecords) {
    sxline_display_record d{};
    int value = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_display(line, &d, &value), 0);
    EXPECT_EQ(value, 1);
    // Head type 5, control 2, display value 2.
    d.arrow_size = 4.25, d.arrow_length = 12.5, d.arrow_angle = 27.5, d.arrow_past_part = 2.75,
    d.arrow_stub_length = 3.5, d.arrow_head_type = 5, d.arrow_head_control = 2;
    ASSERT_EQ(KX_DRAW_edit_sxline_display(line, &d, 2), 0);
    int mode = -1, first = -1;
    const int shown = SX_ask_sxline_redisplay(line, &mode, &first);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(mode, 1);  // the distance past the part changed
    EXPECT_EQ(first, 1);  // heads shown for the first time
    SX_sxline_parms_t p{};
    const unsigned int l = line;
    SX_get_sxlparms(&l, &p);
    EXPECT_EQ(p.display_type, 6);
    EXPECT_EQ(p.control_first, 2);
    EXPECT_EQ(p.control_second, 1);
    EXPECT_EQ(p.head_style, 2);
    EXPECT_EQ(p.arrow_angle, 27.5 * 0.01745329251994328);
    sxline_display_record back{};
    ASSERT_EQ(KX_DRAW_ask_sxline_display(line, &back, &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(back.arrow_head_type, 5);
    EXPECT_EQ(back.arrow_head_control, 2);
    EXPECT_EQ(back.arrow_angle, 27.5 * 0.01745329251994328 * 57.295779513082365);
    // The modes: nothing changed 0; the arrow size 2; the distance past the
    // part 1.
    struct Change {
        double size, past;
        int mode;
    };
    for (const Change& c : {Change{4.25, 2.75, 0}, Change{4.5, 2.75, 2}, Change{4.5, 3.25, 1}}) {
        d.arrow_size = c.size, d.arrow_past_part = c.past;
        ASSERT_EQ(KX_DRAW_edit_sxline_display(line, &d, 2), 0);
        SX_ask_sxline_redisplay(line, &mode, &first);
        EXPECT_EQ(mode, c.mode) << c.size << " " << c.past;
        EXPECT_EQ(first, 0);
    }
    // A host pair (2, 2) reads back as control 3.
    SX_get_sxlparms(&l, &p);
    p.control_first = 2, p.control_second = 2;
    SX_set_sxlparms(&l, &p);
    ASSERT_EQ(KX_DRAW_ask_sxline_display(line, &back, &value), 0);
    EXPECT_EQ(back.arrow_head_control, 3);

    // Validation, each field at its floor and below it, and non-finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        double sxline_display_record::*field;
        int code;
    };
    const Bad fields[] = {{&sxline_display_record::arrow_size, 1405027},
                          {&sxline_display_record::arrow_length, 1405028},
                          {&sxline_display_record::arrow_angle, 1405029},
                          {&sxline_display_record::arrow_past_part, 1405030},
                          {&sxline_display_record::arrow_stub_length, 1405031}};
    const int marks_before = marks();
    for (const Bad& b : fields) {
        sxline_display_record t = d;
        t.*b.field = -0.5e-10;
        EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, 2), 0);
        t.*b.field = -2e-10;
        EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, 2), b.code);
        t.*b.field = nan;
        EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, 2), b.code);
        t.*b.field = std::numeric_limits<double>::infinity();
        EXPECT_EQ(KX_DRAW_set_sxline_default_prfs(&t, 2), b.code);
    }
    sxline_display_record t = d;
    t.arrow_head_type = 6;
    EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, 1), 1405032);  // also with value 1
    t = d, t.arrow_head_control = 0;
    EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, 2), 1405033);
    EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &d, 3), 1405034);
    // Two fields bad at once: the one checked first decides. An infinite
    // size passes the floor and is refused after the other fields.
    struct Two {
        const char* what;
        double size;
        int head, control, value, code;
    };
    const Two twos[] = {
        {"NaN size, head type 9", nan, 9, 2, 2, 1405027},
        {"infinite size, head type 9", std::numeric_limits<double>::infinity(), 9, 2, 2, 1405032},
        {"infinite size, value 3", std::numeric_limits<double>::infinity(), 5, 2, 3, 1405034},
        {"head type 0, control 4", 4.5, 0, 4, 2, 1405032},
        {"control 4, value 0", 4.5, 5, 4, 0, 1405033},
    };
    for (const Two& c : twos) {
        t = d, t.arrow_size = c.size, t.arrow_head_type = c.head, t.arrow_head_control = c.control;
        EXPECT_EQ(KX_DRAW_edit_sxline_display(line, &t, c.value), c.code) << c.what;
        EXPECT_EQ(KX_DRAW_set_sxline_default_prfs(&t, c.value), c.code) << c.what;
    }
    EXPECT_EQ(marks(), marks_before);
}

// The tags are refused before records and outputs given as null; the kind
// queries write what they answer before their test and refuse a null
// output of theirs after it.
TEST_F(SectionLineTest, NullPointersAfterTheTagChecks) {
    const std::vector<tag> segs = segments_of(line);
    ASSERT_EQ(segs.size(), 1u);
    double s[3], a[3];
    tag parent = NULL_TAG, v = NULL_TAG, made = 5;
    int leg1 = 0, n = -1, legs[2] = {0, 0}, kind = -1;
    tag* list = nullptr;
    int* kinds = nullptr;
    logical pictorial = 9;
    assoc_position_record rotation{};
    struct Case {
        const char* what;
        int status;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"add to nothing", 1405045, [&] { return KX_DRAW_add_sxseg(NULL_TAG, nullptr, &made); }},
        {"add to a view", 1405003, [&] { return KX_DRAW_add_sxseg(view, nullptr, &made); }},
        {"add, no record", 1105005, [&] { return KX_DRAW_add_sxseg(line, nullptr, &made); }},
        {"move nothing", 1405045, [&] { return KX_DRAW_move_sxseg(NULL_TAG, nullptr); }},
        {"move a line", 1405014, [&] { return KX_DRAW_move_sxseg(line, nullptr); }},
        {"move, no record", 1105005, [&] { return KX_DRAW_move_sxseg(segs[0], nullptr); }},
        {"hinge of a view", 1405003, [&] { return KX_DRAW_redefine_sxline_hinge(view, nullptr, 0); }},
        {"hinge, no record", 1105005, [&] { return KX_DRAW_redefine_sxline_hinge(line, nullptr, 0); }},
        {"edit the display of a view", 1405003, [&] { return KX_DRAW_edit_sxline_display(view, nullptr, 1); }},
        {"display of a view", 1405003, [&] { return KX_DRAW_ask_sxline_display(view, nullptr, nullptr); }},
        {"kind of nothing", 1405045, [&] { return KX_DRAW_ask_sxline_type(NULL_TAG, nullptr); }},
        {"segment data of a line", 1405014, [&] {
             return KX_DRAW_ask_sxline_sxseg(line, nullptr, nullptr, nullptr);
         }},
        {"half query of a simple line", 1405002, [&] {
             return KX_DRAW_ask_half_sxline(line, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
         }},
        {"simple query, no step", 1105005, [&] {
             return KX_DRAW_ask_simple_sxline(line, nullptr, a, &parent, &v, &leg1, &n, &list, &kinds);
         }},
        {"stepped query, no count", 1105015, [&] {
             return KX_DRAW_ask_stepped_sxline(line, s, a, &parent, &v, &leg1, nullptr, &list, &kinds);
         }},
        {"stepped query of a simple line, no step", 1405002, [&] {
             return KX_DRAW_ask_stepped_sxline(line, nullptr, a, &parent, &v, &leg1, &n, &list, &kinds);
         }},
        {"revolved query of a simple line", 1405002, [&] {
             return KX_DRAW_ask_revolved_sxline(line, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
         }},
        {"revolved query of nothing", 1405045, [&] {
             return KX_DRAW_ask_revolved_sxline(NULL_TAG, s, a, &parent, &rotation, &v, &leg1, &n, &legs[0],
                                                &legs[1], &list, &kinds);
         }},
        {"pictorial query, no kind", 1105005, [&] {
             return KX_DRAW_ask_pictorial_sxline(line, nullptr, s, a, &parent, &v, &leg1, &n, &list, &pictorial,
                                                 &kinds);
         }},
        {"pictorial query of a plain line", 1405002, [&] {
             return KX_DRAW_ask_pictorial_sxline(line, &kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, &pictorial, nullptr);
         }},
    };
    const int marks_before = marks();
    const auto before = host::control::model_state();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_TRUE(host::control::model_state() == before) << c.what;
    }
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(made, NULL_TAG);  // cleared by the add that the tag refused
    EXPECT_EQ(n, 1);  // the stepped query's count, written before its test
    EXPECT_EQ(kind, 1);  // the pictorial query's kind and flag, likewise
    EXPECT_EQ(pictorial, 0);
    EXPECT_EQ(list, nullptr);
}

// The defaults: set, read back, with the colour and font of the common
// block; under their mark; a line made afterwards takes them.
TEST_F(SectionLineTest, Defaults) {
    sxline_display_record d{};
    d.arrow_size = 3.75, d.arrow_length = 9.5, d.arrow_angle = 22.5, d.arrow_past_part = 1.25,
    d.arrow_stub_length = 2.5, d.arrow_head_type = 3, d.arrow_head_control = 3;
    sxline_[37] = 4;
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_set_sxline_default_prfs(&d, 2), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Set section line preferences");
    sxline_[37] = 6;
    sxline_display_record back{};
    int value = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_default_prfs(&back, &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(back.arrow_head_type, 3);
    EXPECT_EQ(back.arrow_head_control, 3);
    EXPECT_DOUBLE_EQ(back.arrow_angle, 22.5);
    EXPECT_EQ(back.arrow_size, 3.75);
    SX_sxline_parms_t p{};
    const unsigned int none = 0;
    SX_get_sxlparms(&none, &p);
    EXPECT_EQ(p.color, 4);
    EXPECT_EQ(p.head_style, 2);
    EXPECT_EQ(p.control_first, 1);
    EXPECT_EQ(p.control_second, 1);
}

// The hinge: coincident ends are refused; a vertical hinge turns the cut
// through the hole's centre (x = 50): faces y 0 to 15 and 35 to 50.
TEST_F(SectionLineTest, RedefineHinge) {
    hinge_line_record h{};
    h.hinge_type = 3;
    h.u.positions.first = at(80, 180);
    h.u.positions.second = at(80, 180);
    const int marks_before = marks();
    EXPECT_EQ(KX_DRAW_redefine_sxline_hinge(line, &h, 0), 1405063);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_NEAR(area(view), 1600, 1e-6);
    h.u.positions.second = at(80, 220);
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_redefine_sxline_hinge(line, &h, 0), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Set section line hinge");
    EXPECT_NEAR(area(view), 2 * 15 * 20, 1e-6);
    double* d = static_cast<double*>(SX_ask_sxline_field(12, line));
    EXPECT_NEAR(d[0], 0, 1e-12);
    EXPECT_NEAR(d[1], 1, 1e-12);
    SM_free(d);
    EXPECT_EQ(marks(), marks_before);
}

// The section view's label is edited again, its letter dashed ("A" shown
// as "A-A"), when a display edit of value 2 meets exactly one of: the
// line's display type is 5, the new head type is 4. Its second switch is
// kept. A letter too long to be dashed fails the edit, the display as it
// was.
TEST_F(SectionLineTest, DisplayEditDashesTheViewLabel) {
    tag label = DMV_ask_view_label_of_view(view);
    if (label == NULL_TAG) {
        DMV_label_parms_t defaults{};
        DMV_view_label_ask_view_parms(2, &defaults);
        label = DMV_view_label_add_label_from_parms(view, &defaults);
    }
    ASSERT_NE(label, NULL_TAG);
    DMV_label_parms_t parms{};
    char letter[DMV_LABEL_LETTER + 1] = {};
    ASSERT_EQ(DMV_view_label_ask_label_parms(label, &parms, letter), 1);
    const std::string base = letter, dashed = base + "-" + base;
    parms.switches[1] = 1;
    DMV_view_label_edit_parms(label, &parms, base.c_str());
    auto shown = [&] {
        DMV_label_parms_t p{};
        char l[DMV_LABEL_LETTER + 1] = {};
        DMV_view_label_ask_label_parms(label, &p, l);
        EXPECT_EQ(p.switches[1], 1);
        return std::string(l);
    };
    struct Step {
        const char* name;
        int value, head;
        bool undash_first;  // the letter set back to the plain one before the edit
        const std::string& letter;
    };
    const Step steps[] = {
        {"value 1 with head 4", 1, 4, false, base},  {"type 1 to head 2", 2, 2, false, base},
        {"type 3 to head 4", 2, 4, false, dashed},   {"type 5 to head 4", 2, 4, true, base},
        {"type 5 to head 3", 2, 3, false, dashed},   {"type 4 to head 2, dashed", 2, 2, false, dashed},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        if (st.undash_first) DMV_view_label_edit_parms(label, &parms, base.c_str());
        sxline_display_record disp{2.5, 7.25, 35, 1.75, 3.5, st.head, 2};
        ASSERT_EQ(KX_DRAW_edit_sxline_display(line, &disp, st.value), 0);
        EXPECT_EQ(shown(), st.letter);
    }
    // A letter of 15 characters cannot be dashed within 29.
    const std::string lengthy = "ABCDEFGHIJKLMNO";
    DMV_view_label_edit_parms(label, &parms, lengthy.c_str());
    sxline_display_record before{};
    int value = 0;
    ASSERT_EQ(KX_DRAW_ask_sxline_display(line, &before, &value), 0);
    const int marks_before = marks();
    sxline_display_record disp{2.5, 7.25, 35, 1.75, 3.5, 4, 2};
    EXPECT_NE(KX_DRAW_edit_sxline_display(line, &disp, 2), 0);
    EXPECT_EQ(marks(), marks_before);
    sxline_display_record after{};
    ASSERT_EQ(KX_DRAW_ask_sxline_display(line, &after, &value), 0);
    EXPECT_EQ(after.arrow_head_type, before.arrow_head_type);
    EXPECT_EQ(shown(), lengthy);
}

// A revolved line about model (20, 25): leg 1 towards x 0 at y 25 (20 x
// 20), leg 2 towards y 50. Its rotation point moved to x 30 makes leg 1 30
// long; the leg rules of an added cut; the rotation point of a line that
// is not revolved is refused.
TEST_F(SectionLineTest, RevolvedLine) {
    assoc_position_record rot = at(70, 200), p[2] = {at(60, 200), at(70, 215)};
    sxseg_record segs[2] = {{2, &p[0], 0}, {2, &p[1], 0}};
    tag rv = NULL_TAG, rl = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_revolved_sxview(sheet, 1.0, kX, kY, top, &rot, 2, 1, segs, ref, &rv), 0);
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(rv, &rl), 0);
    EXPECT_NEAR(area(rv), 400, 1e-6);
    const assoc_position_record moved = at(80, 200);
    EXPECT_EQ(KX_DRAW_move_sxline_rotpt(line, &moved), 1405002);
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_move_sxline_rotpt(rl, &moved), 0);
    EXPECT_EQ(last_mark_name(), "JQ Open Move section line rotation point");
    EXPECT_NEAR(area(rv), 600, 1e-6);
    // Two legs: leg 0 or 3 refused; leg 2 takes the cut.
    const assoc_position_record more = at(70, 220);
    tag made = NULL_TAG;
    EXPECT_EQ(KX_DRAW_add_sxline_sxseg(rl, 2, 3, &more, &made), 1405004);
    EXPECT_EQ(KX_DRAW_add_sxline_sxseg(rl, 2, 0, &more, &made), 1405004);
    EXPECT_EQ(made, NULL_TAG);
    ASSERT_EQ(KX_DRAW_add_sxline_sxseg(rl, 2, 2, &more, &made), 0);
    double s[3], a[3];
    tag parent = NULL_TAG, v = NULL_TAG;
    assoc_position_record r{};
    int leg1 = 0, n = 0, f4 = 0, f5 = 0;
    tag* all = nullptr;
    int* kinds = nullptr;
    ASSERT_EQ(KX_DRAW_ask_revolved_sxline(rl, s, a, &parent, &r, &v, &leg1, &n, &f4, &f5, &all, &kinds), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(leg1, 1);
    EXPECT_EQ(f4, 1);
    EXPECT_EQ(f5, 2);
    EXPECT_EQ(all[2], made);
    EXPECT_EQ(r.assoc_type, KX_DRF_SMART_POINT);
    EXPECT_NEAR(r.dwg_pos[0], 80, 1e-9);
    EXPECT_NEAR(r.dwg_pos[1], 200, 1e-9);
    KX_free(all), KX_free(kinds);
    EXPECT_EQ(KX_DRAW_ask_simple_sxline(rl, s, a, &parent, &v, &leg1, &n, &all, &kinds), 1405002);
}

// A half line (bend at the hole's centre, cut 20 to the right): a cut
// moved out of the parent's box is refused with 730029; its segments are
// neither added to nor deleted.
TEST_F(SectionLineTest, HalfLine) {
    assoc_position_record bend = at(100, 200), cut = at(120, 200);
    assoc_position_record* positions[2] = {&bend, &cut};
    tag hv = NULL_TAG, hl = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_half_sxview(sheet, 1.0, kX, kY, top, 2, positions, ref, &hv), 0);
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(hv, &hl), 0);
    double s[3], a[3];
    tag parent = NULL_TAG, v = NULL_TAG;
    int leg1 = 0, n = 0;
    tag* segs = nullptr;
    int* kinds = nullptr;
    EXPECT_EQ(KX_DRAW_ask_half_sxline(hl, s, a, nullptr, &v, &leg1, &n, &segs, &kinds), 1405045);
    ASSERT_EQ(KX_DRAW_ask_half_sxline(hl, s, a, &parent, &v, &leg1, &n, &segs, &kinds), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(kinds[0], 3);
    EXPECT_EQ(kinds[1], 2);
    const tag bend_seg = segs[0], cut_seg = segs[1];
    KX_free(segs), KX_free(kinds);
    const double before = area(hv);
    const int marks_before = marks();
    const assoc_position_record far = at(400, 200);
    EXPECT_EQ(KX_DRAW_move_sxline_sxseg(cut_seg, &far), 730029);
    EXPECT_EQ(KX_DRAW_delete_sxline_sxseg(bend_seg), 1405013);
    tag made = NULL_TAG;
    EXPECT_EQ(KX_DRAW_add_sxline_sxseg(hl, 2, 1, &far, &made), 1405006);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_NEAR(area(hv), before, 1e-9);
    const assoc_position_record near = at(125, 200);
    EXPECT_EQ(KX_DRAW_move_sxline_sxseg(cut_seg, &near), 0);
}

// The flip of z: an odd number of the three conditions (the new direction
// not along the old one, the caller's flip, the angle at pi/2) turns the
// arrows to the other side.
TEST(SectionLineHinge, AngleOfTheHinge) {
    const double a[3] = {1, 0, 0}, b[3] = {0, 2, 0};
    double z[3] = {0, 0, 1}, angle = 0;
    h060_(a, b, z, &angle);
    EXPECT_DOUBLE_EQ(angle, 1.5707963267948966);
    EXPECT_EQ(z[2], 1);
    const double c[3] = {-3, 0, 0};
    double z2[3] = {0, 0, 7};
    h060_(a, c, z2, &angle);
    EXPECT_DOUBLE_EQ(angle, 3.141592653589793);
    EXPECT_EQ(z2[2], 7);  // parallel: z as given
    const double e[3] = {1, 1, 0};
    h060_(a, e, z2, &angle);
    EXPECT_NEAR(angle, 0.7853981633974483, 1e-15);
    EXPECT_EQ(z2[2], 1);
}

}  // namespace

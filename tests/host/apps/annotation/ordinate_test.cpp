// Ordinate dimensioning on the holed block's top view (scale 0.5, the
// block's middle at (100, 200)): an origin on the block's left end, margins
// from it and dimensions measured from it, measured again after a model
// edit and the views' update, taken back by undo, saved and read back; and
// each refusal that the geometry gives, with nothing made.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/ordinate.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// Drives the ordinate creators against the block's top view and reads the results back through the
// annotation and object services. The fixture finds two top edges that meet at (0, 0, 20); its
// helpers then build in the order the creators need, an origin first, a margin on that origin, and
// dimensions that name both. Creators answer a result code and hand the new tag out through a
// pointer, so a test can check the code, the tag and the part's object count separately. The
// accepted-path helpers expect code 0 and return the tag, while refusal tests start from a good
// call and spoil one thing per row. The run state in ordcom_ is shared between calls: a dimension
// made with an origin can supply the next one made without.
class OrdinateTest : public HoledBlockSheetTest {
protected:
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        front_top_ = edge({0, 0, 20}, {100, 0, 20});
        left_top_ = edge({0, 0, 20}, {0, 50, 20});
        // A tag of 0 means the edge was not found; either one being 0 makes the product 0, so one
        // check covers both.
        ASSERT_NE(front_top_ * left_top_, 0u);
    }
    // The interface's end modifier (1 the first, 2 the second) of the end at p.
    int end_of(unsigned int e, const P3& p) const {
        // The kernel may hold the edge in either direction, so the modifier is worked out from its
        // stored start instead of being assumed. Whatever is not within 1e-6 of the start counts
        // as the second end, so p has to be one of the edge's two ends.
        double s[3], f[3];
        host::kernel::edge_ends_of(e, s, f);
        return std::hypot(s[0] - p[0], s[1] - p[1], s[2] - p[2]) < 1e-6 ? 1 : 2;
    }
    // Goes through the body's edges and returns the first circular one whose centre lies at height
    // 20, the block's top; a circle at another height is passed over. Returns 0 when there is
    // none, which the dimension creator refuses as an object without a point.
    unsigned int rim_top() const {
        for (int e : host::kernel::edges_of(body_)) {
            const unsigned int t = host::kernel::object_of(e);
            double c[3], axis[3], x[3], r = 0, range[2];
            if (host::kernel::edge_circle_of(t, c, axis, x, &r, range) && std::abs(c[2] - 20) < 1e-6) return t;
        }
        return 0;
    }
    // The origin on the left end of the front top edge.
    unsigned int origin() {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateOrigin(front_top_, 0, 1, end_of(front_top_, {0, 0, 20}), top_, 1, 0, 1, &t), 0);
        return t;
    }
    // Direction 0 gives a horizontal line shifted by the offset in drawing y, direction 1 a
    // vertical one shifted in x. The view is passed as 0, which the creator accepts, and the
    // length is 70 in drawing units. A failed creation is reported but does not stop the test.
    unsigned int margin(unsigned int o, int direction = 0, double offset = -15) {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateMargin(direction, 1, o, 0, offset, 70, 0, 0, &t), 0);
        return t;
    }
    // A dimension with everything good but the changes a case makes.
    struct Dim {
        // The defaults alone are refused, because origin and object are 0 and a test has to fill
        // them. A view of 0 is accepted.
        unsigned int origin = 0, margin = 0, object = 0, view = 0;
        // Type 1 takes an end of the object, with modifier 1 or 2 for which end; type 2 takes a
        // centre; type 3 takes a share along the edge, with the modifier as the percentage.
        int type = 1, modifier = 1;
        double x = 150, y = 150;
        // Direction -1 takes the margin's direction, so it is refused when an origin is given
        // without a margin; 0 or 1 states the direction outright.
        int direction = -1, leader = 0;
        // With a null main text the measured value is shown as the text.
        TEXT_p_t main = nullptr;
        int n = 0;
        TEXT_p_t* lines = nullptr;
        int place = 0, reserved = 0;
    };
    int dim(const Dim& d, unsigned int* out) {
        return drf_Ordinate_CreateDimension(d.origin, d.margin, d.object, d.view, d.type, d.modifier, d.x, d.y,
                                            d.direction, d.leader, d.main, d.n, d.lines, d.place, d.reserved, out);
    }
    // Measures the end at (100, 0, 20), which reads 100 from the origin at x = 0. A successful
    // call also starts a run in ordcom_, which a later dimension with origin 0 picks up.
    unsigned int right_end_dim(unsigned int o, unsigned int m) {
        Dim d;
        d.origin = o, d.margin = m, d.object = front_top_, d.modifier = end_of(front_top_, {100, 0, 20});
        unsigned int t = 0;
        EXPECT_EQ(dim(d, &t), 0);
        return t;
    }
    // Counts the objects of the part, so that equal counts before and after a refused call show
    // that it left nothing behind.
    std::size_t made() const { return host::objects::objects_of_part(part_).size(); }

    unsigned int front_top_ = 0, left_top_ = 0;
};

// The story: the hole's centre reads 50 and the right end 100 along a
// horizontal margin; the margin lies 15 below the origin, 70 long; the
// length edited to 120 and the views updated, 100 reads 120 (the hole's
// 50 stays); undo takes the edit back and then the objects.
TEST_F(OrdinateTest, MeasuresFromTheOriginAndFollowsTheModel) {
    int st = 0;
    // Set before anything is made, so that undoing to it removes the origin, the margin and both
    // dimensions.
    const unsigned int before = UNDO_JQ_set_mark(UNDO_VISIBLE, "ordinates", &st);
    const unsigned int o = origin(), m = margin(o);
    ASSERT_NE(o * m, 0u);
    const ha::OrdinateView ov = ha::ordinate(o);
    EXPECT_NEAR(ov.point[0], 75, 1e-9);  // 100 + (0 - 50) * 0.5
    const ha::OrdinateView mv = ha::ordinate(m);
    EXPECT_EQ(host::objects::require(m).type, HOST_TYPE_MARGIN);
    EXPECT_NEAR(mv.line[0], 75, 1e-9);
    // 75 + 70: the margin's length and its offset are in drawing units and are not multiplied by
    // the view's scale, unlike the model distance that gave 75.
    EXPECT_NEAR(mv.line[3], 145, 1e-9);
    EXPECT_NEAR(mv.line[1], ov.point[1] - 15, 1e-9);
    EXPECT_NEAR(mv.line[4], ov.point[1] - 15, 1e-9);

    Dim hole;
    hole.origin = o, hole.margin = m, hole.object = rim_top(), hole.type = 2;
    unsigned int centre = 0;
    ASSERT_EQ(dim(hole, &centre), 0);
    const unsigned int right = right_end_dim(o, m);
    EXPECT_EQ(ha::dimension(centre).text, "50");
    // On the drawing the two points are only 50 apart; divided by the scale of 0.5 that reads 100.
    EXPECT_EQ(ha::dimension(right).text, "100");
    EXPECT_EQ(host::objects::require(right).subtype, ORD_SUBTYPE_DIMENSION);
    EXPECT_EQ(host::objects::require(o).subtype, ORD_SUBTYPE_ORIGIN);

    // A second mark, set after the dimensions are made, lets the edit be undone on its own while
    // the dimensions stay alive to be read again.
    const unsigned int edit = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    const unsigned int views[2] = {top_, front_};
    // The model is updated first and the views after it; the texts are read once both are done.
    DMV_update_views(drawing_, 2, views, 6, 1);
    EXPECT_EQ(ha::dimension(right).text, "120");
    EXPECT_NEAR(ha::ordinate(right).value, 120, 1e-9);
    EXPECT_EQ(ha::dimension(centre).text, "50");

    // The later mark is undone first. The right end reads 100 again without another update of the
    // views, and undoing to the earlier mark then removes the objects.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(edit, nullptr), 0);
    EXPECT_EQ(ha::dimension(right).text, "100");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    for (unsigned int t : {o, m, centre, right}) EXPECT_FALSE(host::objects::is_alive(t));
}

// A vertical measure at 33 per cent along the left top edge: 16.5 on the
// model (8.25 on the drawing at scale 0.5); the main text given replaces
// the value and the appended lines follow it.
TEST_F(OrdinateTest, VerticalShareAndGivenTexts) {
    const unsigned int o = origin();
    Dim d;
    d.origin = o, d.object = left_top_, d.type = 3;
    // The percentage counts from the edge's stored first end. If that is y = 0, 33 per cent of 50
    // is 16.5; if the edge runs the other way, 67 per cent from y = 50 is 33.5 down, which lands
    // on 16.5 as well.
    d.modifier = end_of(left_top_, {0, 0, 20}) == 1 ? 33 : 67;
    // There is no margin to take a direction from, so it is given here; 1 measures vertically.
    d.direction = 1;
    unsigned int t = 0;
    ASSERT_EQ(dim(d, &t), 0);
    EXPECT_EQ(ha::dimension(t).text, "16.5");
    TEXT_p_t main = TEXT_create_string("TYP"), line = TEXT_create_string("2 PLACES");
    // The appended lines are an array of n strings; with n = 1 the address of the single string
    // serves as that array.
    d.main = main, d.n = 1, d.lines = &line;
    ASSERT_EQ(dim(d, &t), 0);
    const ha::DimensionView v = ha::dimension(t);
    EXPECT_EQ(v.text, "TYP");
    EXPECT_EQ(v.appended, std::vector<std::string>{"2 PLACES"});
    // The given text changes what is shown, not what is measured.
    EXPECT_NEAR(v.value, 16.5, 1e-9);
    // The strings belong to the test, which frees them after the creator has returned and the view
    // has been read.
    TEXT_free(main), TEXT_free(line);
}

// Each refusal of the dimension creator, one case a row, with nothing
// made; the accepted limit next to a refused value.
TEST_F(OrdinateTest, DimensionRefusalsLeaveNothingMade) {
    const unsigned int o = origin(), m = margin(o);
    // A second origin on the same point is accepted, unlike a second margin at the same place. Its
    // margin is a sound one that belongs to the wrong origin, as one of the rows needs.
    const unsigned int other = origin(), other_margin = margin(other, 1, 5);
    Dim good;
    // Either end will do here, since the rows look at the result code and not at the value, so the
    // modifier is not looked up.
    good.origin = o, good.margin = m, good.object = front_top_, good.modifier = 2;
    struct Case {
        const char* name;
        // A plain function pointer cannot hold captured tags, so the tags a row may need are
        // passed in as arguments.
        void (*change)(Dim&, unsigned int, unsigned int, unsigned int, unsigned int);
        int result;
    };
    // (d, origin's margin tag, the other origin's margin, the body, the front view)
    const Case cases[] = {
        {"no origin", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.origin = 0; }, ORD_DIM_NO_ORIGIN},
        {"a margin as origin", [](Dim& d, unsigned m, unsigned, unsigned, unsigned) { d.origin = m; },
         ORD_DIM_NO_ORIGIN},
        {"origin as margin", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.margin = d.origin; },
         ORD_DIM_NO_MARGIN},
        {"another origin's margin", [](Dim& d, unsigned, unsigned om, unsigned, unsigned) { d.margin = om; },
         ORD_DIM_OTHER_ORIGIN},
        {"no object", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.object = 0; }, ORD_DIM_NO_POINT},
        {"centre of a straight edge", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.type = 2; },
         ORD_DIM_NO_POINT},
        {"the body's end", [](Dim& d, unsigned, unsigned, unsigned b, unsigned) { d.object = b; }, ORD_DIM_NO_POINT},
        {"off the view", [](Dim& d, unsigned, unsigned, unsigned, unsigned f) { d.view = f; }, ORD_DIM_OTHER_VIEW},
        {"type 4", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.type = 4; }, ORD_DIM_BAD_ASSOC},
        {"type 0", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.type = 0; }, ORD_DIM_BAD_ASSOC},
        {"101 per cent", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.type = 3, d.modifier = 101; },
         ORD_DIM_BAD_ASSOC},
        {"direction 2", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.direction = 2; },
         ORD_DIM_BAD_DIRECTION},
        {"the margin's without one",
         [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.margin = 0, d.direction = -1; },
         ORD_DIM_BAD_DIRECTION},
        {"text x not finite", [](Dim& d, unsigned, unsigned, unsigned, unsigned) {
             d.x = std::numeric_limits<double>::quiet_NaN();
         }, ORD_DIM_BAD_POSITION},
        {"-1 lines", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.n = -1; }, ORD_DIM_BAD_TEXTS},
        {"lines null", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.n = 1; }, ORD_DIM_BAD_TEXTS},
        {"a view that is none", [](Dim& d, unsigned, unsigned, unsigned b, unsigned) { d.view = b; },
         ORD_DIM_NOT_A_VIEW},
        {"leader 2", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.leader = 2; }, ORD_DIM_BAD_LEADER},
        {"place 4", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.place = 4; }, ORD_DIM_BAD_PLACE},
        {"reserved 1", [](Dim& d, unsigned, unsigned, unsigned, unsigned) { d.reserved = 1; }, ORD_DIM_BAD_PLACE},
    };
    const unsigned int body_tag = host::kernel::object_of(body_);
    // Counted after both origins and both margins exist, so a difference can come only from the
    // calls in the loop.
    const std::size_t n = made();
    for (const Case& c : cases) {
        Dim d = good;
        c.change(d, m, other_margin, body_tag, front_);
        // A value that is neither 0 nor a likely tag shows that a refused call leaves the output
        // untouched instead of clearing it.
        unsigned int t = 12345;
        EXPECT_EQ(dim(d, &t), c.result) << c.name;
        EXPECT_EQ(t, 12345u) << c.name;
        EXPECT_EQ(made(), n) << c.name;
    }
    // The limits that are accepted: 100 per cent, place 3, the view given.
    for (auto change : {+[](Dim& d) { d.type = 3, d.modifier = 100; }, +[](Dim& d) { d.place = 3; },
                        +[](Dim& d) { d.leader = 1; }}) {
        Dim d = good;
        // Naming the view is accepted when it is the one the origin lies on; the front view is
        // refused in the table above.
        d.view = top_;
        // The unary plus turns each lambda into a function pointer; without it the lambdas would
        // have different types and could not share one braced list.
        change(d);
        unsigned int t = 0;
        EXPECT_EQ(dim(d, &t), 0);
        EXPECT_NE(t, 0u);
    }
}

// A dimension with origin 0 continues the run of the last one (its origin
// and margin) until the run is ended.
TEST_F(OrdinateTest, OriginZeroContinuesTheRun) {
    const unsigned int o = origin(), m = margin(o);
    // Origin and margin stay 0 and the direction stays -1, so all three have to come from the run.
    Dim d;
    d.object = front_top_, d.modifier = end_of(front_top_, {100, 0, 20});
    unsigned int t = 0;
    // No dimension has been made yet, so there is no run to continue.
    EXPECT_EQ(dim(d, &t), ORD_DIM_NO_ORIGIN);
    right_end_dim(o, m);
    EXPECT_EQ(ordcom_.continued, 1);
    // The same request that was refused above now succeeds, with the origin and margin of the
    // dimension just made.
    ASSERT_EQ(dim(d, &t), 0);
    EXPECT_EQ(ha::ordinate(t).origin, o);
    EXPECT_EQ(ha::ordinate(t).margin, m);
    EXPECT_EQ(ha::dimension(t).text, "100");
    // Clearing the flag ends the run, although the origin and margin themselves are still alive.
    ordcom_.continued = 0;
    EXPECT_EQ(dim(d, &t), ORD_DIM_NO_ORIGIN);
}

// Each row spoils one thing in an otherwise good call. The accepted call at the end uses the
// values next to the refused ones: display 4 where 0 and 5 are refused, name flag 1 where 2 is
// refused, and kind 2 where 0 and 3 are refused.
TEST_F(OrdinateTest, OriginRefusalsAndItsName) {
    const int first = end_of(front_top_, {0, 0, 20});
    struct Case {
        const char* name;
        unsigned int object;
        int type, modifier;
        // Whether the top view is passed; false passes 0, which an origin does not accept although
        // a dimension and a margin do.
        bool view;
        int display, named, kind, result;
    };
    const Case cases[] = {
        {"no view", front_top_, 1, first, false, 1, 0, 1, ORD_ORG_NO_VIEW},
        {"no object", 0, 1, first, true, 1, 0, 1, ORD_ORG_NO_POINT},
        {"centre of a straight edge", front_top_, 2, 0, true, 1, 0, 1, ORD_ORG_NO_POINT},
        {"type 4", front_top_, 4, 0, true, 1, 0, 1, ORD_ORG_BAD_ASSOC},
        {"display 0", front_top_, 1, first, true, 0, 0, 1, ORD_ORG_BAD_DISPLAY},
        {"display 5", front_top_, 1, first, true, 5, 0, 1, ORD_ORG_BAD_DISPLAY},
        {"name flag 2", front_top_, 1, first, true, 1, 2, 1, ORD_ORG_BAD_NAME_FLAG},
        {"kind 3", front_top_, 1, first, true, 1, 0, 3, ORD_ORG_BAD_KIND},
        {"kind 0", front_top_, 1, first, true, 1, 0, 0, ORD_ORG_BAD_KIND},
    };
    const std::size_t n = made();
    for (const Case& c : cases) {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateOrigin(c.object, 0, c.type, c.modifier, c.view ? top_ : 0, c.display, c.named,
                                            c.kind, &t),
                  c.result)
            << c.name;
        EXPECT_EQ(t, 0u) << c.name;
        EXPECT_EQ(made(), n) << c.name;
    }
    unsigned int t = 0;
    ASSERT_EQ(drf_Ordinate_CreateOrigin(front_top_, 0, 1, first, top_, 4, 1, 2, &t), 0);
    // Name flag 1 gives the origin's object this name.
    EXPECT_EQ(host::objects::require(t).name, "ORIGIN");
    EXPECT_EQ(ha::ordinate(t).display, 4);
    EXPECT_EQ(ha::ordinate(t).origin_kind, 2);
    // An origin reads as no dimension with a text.
    EXPECT_FALSE(ha::dimension(t).found);
}

// A margin is a duplicate when its origin, direction and offset match an existing one. The last
// row differs from m in style and length and is still refused, so these two do not tell margins
// apart.
TEST_F(OrdinateTest, MarginRefusalsAndDuplicates) {
    const unsigned int o = origin(), m = margin(o, 0, -15);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int direction, style;
        // These two pick the arguments in the loop: the margin m in place of the origin, and the
        // front view in place of view 0.
        bool origin_is_margin, front;
        double offset, length;
        int reserved, result;
    };
    const Case cases[] = {
        {"direction 2", 2, 1, false, false, 5, 70, 0, ORD_MRG_BAD_DIRECTION},
        {"direction -1", -1, 1, false, false, 5, 70, 0, ORD_MRG_BAD_DIRECTION},
        {"a margin as origin", 0, 1, true, false, 5, 70, 0, ORD_MRG_NO_ORIGIN},
        {"another view", 0, 1, false, true, 5, 70, 0, ORD_MRG_OTHER_VIEW},
        {"offset not finite", 0, 1, false, false, inf, 70, 0, ORD_MRG_BAD_OFFSET},
        {"style 3", 0, 3, false, false, 5, 70, 0, ORD_MRG_BAD_STYLE},
        {"length 0", 0, 1, false, false, 5, 0, 0, ORD_MRG_BAD_LENGTH},
        {"reserved 1", 0, 1, false, false, 5, 70, 1, ORD_MRG_RESERVED},
        {"the same margin again", 0, 2, false, false, -15, 30, 0, ORD_MRG_DUPLICATE},
    };
    const std::size_t n = made();
    for (const Case& c : cases) {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateMargin(c.direction, c.style, c.origin_is_margin ? m : o, c.front ? front_ : 0,
                                            c.offset, c.length, c.reserved, 0, &t),
                  c.result)
            << c.name;
        EXPECT_EQ(made(), n) << c.name;
    }
    // Another offset, or the other direction at the same offset, is a new margin.
    unsigned int t = 0;
    // Half a unit of offset is enough for a new margin. The call also shows what passes: style 2,
    // the origin's own view named, a length of 0.01, and a last argument other than 0, while the
    // argument before it has to be 0.
    EXPECT_EQ(drf_Ordinate_CreateMargin(0, 2, o, top_, -15.5, 0.01, 0, 7, &t), 0);
    EXPECT_EQ(drf_Ordinate_CreateMargin(1, 1, o, 0, -15, 70, 0, 0, &t), 0);
    EXPECT_EQ(ha::ordinate(t).direction, 1);
    // For a vertical margin the offset moves the line in x: 75 - 15 = 60.
    EXPECT_NEAR(ha::ordinate(t).line[0], ha::ordinate(o).point[0] - 15, 1e-9);
}

// A scripted result comes back with the tag scripted (or the output as it
// was), and nothing is made.
TEST_F(OrdinateTest, ScriptedResultsAndTags) {
    // The call below has origin 0, which would be refused by itself, so the 9 and the tag can come
    // only from the script.
    host::control::return_status("drf_Ordinate_CreateMargin", 9);
    host::control::give_outputs("drf_Ordinate_CreateMargin", {host::Value(std::int64_t{4242})});
    unsigned int t = 0;
    EXPECT_EQ(drf_Ordinate_CreateMargin(0, 1, 0, 0, 0, 1, 0, 0, &t), 9);
    EXPECT_EQ(t, 4242u);
    // Only a status is scripted this time, with no outputs, so t keeps its 7.
    host::control::return_status("drf_Ordinate_CreateOrigin", -1);
    t = 7;
    EXPECT_EQ(drf_Ordinate_CreateOrigin(0, 0, 0, 0, 0, 0, 0, 0, &t), -1);
    EXPECT_EQ(t, 7u);
}

// Saved and read back after a fresh start: the origin, margin and
// dimension answer as made, and the dimension measures again.
TEST_F(OrdinateTest, ReadBackFromThePartFile) {
    const unsigned int o = origin(), m = margin(o, 0, -12.5);
    const unsigned int right = right_end_dim(o, m);
    // Puts what an object answers into one string to compare before and after. Tags are left out,
    // since the objects read back may get others; the links between them are checked separately at
    // the end.
    const auto reading = [](unsigned int t) {
        const ha::OrdinateView v = ha::ordinate(t);
        char buf[256];
        std::snprintf(buf, sizeof buf, "%d %d %.6f %.6f %.6f %s %d %d", v.kind, v.direction, v.offset, v.length,
                      v.value, v.text.c_str(), v.display, v.origin_kind);
        return std::string(buf);
    };
    const std::string as_made = reading(o) + "|" + reading(m) + "|" + reading(right);
    // The bytes have to be taken before the reset, because the part is rebuilt from them alone.
    const std::string bytes = pf::encode(part_, nullptr, true);
    host::control::reset();
    pf::Image image;
    ASSERT_EQ(pf::decode(bytes, image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "again.prt", &code);
    ASSERT_NE(part, 0u) << code;
    // Indexed by kind: 1 for the origin, 2 for the margin, 3 for the dimension; slot 0 stays
    // empty.
    std::vector<unsigned int> found[4];
    for (unsigned int t : host::objects::objects_of_part(part))
        if (const ha::OrdinateView v = ha::ordinate(t); v.found) found[v.kind].push_back(t);
    ASSERT_EQ(found[1].size(), 1u);
    ASSERT_EQ(found[2].size(), 1u);
    ASSERT_EQ(found[3].size(), 1u);
    EXPECT_EQ(reading(found[1][0]) + "|" + reading(found[2][0]) + "|" + reading(found[3][0]), as_made);
    // The stored links have to lead to the newly read origin, not to the tag it had before the
    // reset.
    EXPECT_EQ(ha::ordinate(found[3][0]).origin, found[1][0]);
    EXPECT_EQ(ha::ordinate(found[2][0]).origin, found[1][0]);
    EXPECT_EQ(ha::dimension(found[3][0]).text, "100");
}

// Damaged rows of the section are refused with nothing left behind: a
// kind that is none, a direction other than 0 or 1, an offset that is not
// finite, a margin's row on a dimension.
TEST_F(OrdinateTest, DamagedRowsAreRefused) {
    const unsigned int o = origin(), m = margin(o);
    right_end_dim(o, m);
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    std::string* section = nullptr;
    for (auto& [id, bytes] : image.sections)
        if (id == "ORDN") section = &bytes;
    ASSERT_NE(section, nullptr);
    // The section is a count followed by rows, each an object number, a byte length and that many
    // bytes. The rows are taken apart so that a single field can be changed while the rest stays
    // as encoded.
    std::vector<std::pair<std::uint32_t, std::string>> rows;
    pf::Reader in(*section);
    const std::uint32_t n = in.u32();
    // One row each for the origin, the margin and the dimension.
    ASSERT_EQ(n, 3u);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t number = in.u32();
        const std::string_view bytes = in.raw(in.u32());
        rows.emplace_back(number, std::string(bytes));
    }
    // Row 1 is the margin's: kind at byte 0, direction at 28, offset at 44.
    auto patched = [&](std::size_t row, std::size_t at, const std::string& value) {
        // Works on a copy, so each case damages the sound rows in one place only. The value
        // replaces as many bytes as it has, which keeps the row's length and the position of the
        // fields after it.
        auto copy = rows;
        copy[row].second.replace(at, value.size(), value);
        pf::Writer w;
        w.u32(static_cast<std::uint32_t>(copy.size()));
        for (const auto& [number, bytes] : copy) w.u32(number), w.str(bytes);
        return w.take();
    };
    // The part file's own writer makes the replacement bytes, so they have the form the reader
    // expects and only the value is wrong.
    auto i32 = [](std::int32_t v) {
        pf::Writer w;
        w.i32(v);
        return w.take();
    };
    auto f64 = [](double v) {
        pf::Writer w;
        w.f64(v);
        return w.take();
    };
    struct Case {
        const char* what;
        std::string payload;
    };
    // The last case uses 2, a valid kind, but puts it on the origin's row, so it is the mismatch
    // with the object that has to be refused and not the number.
    const Case cases[] = {
        {"kind 7", patched(1, 0, i32(7))},
        {"kind 0", patched(1, 0, i32(0))},
        {"direction 2", patched(1, 28, i32(2))},
        {"offset not finite", patched(1, 44, f64(std::numeric_limits<double>::infinity()))},
        {"a margin's row on the origin", patched(0, 0, i32(2))},
    };
    // Counts live objects across the host, not those of one part, because a refused apply returns
    // no part to ask. The part made at the start is still alive and is included in both counts.
    const std::size_t before = host::objects::live_objects().size();
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the decoded image sound for the last check.
        pf::Image bad = image;
        for (auto& [id, bytes] : bad.sections)
            if (id == "ORDN") bytes = c.payload;
        int code = 0;
        EXPECT_EQ(pf::apply(bad, "bad.prt", &code), 0u) << c.what;
        EXPECT_NE(code, 0) << c.what;
        EXPECT_EQ(host::objects::live_objects().size(), before) << c.what;
    }
    int code = 0;
    // The undamaged image is still accepted after the refusals, so these came from the changed
    // bytes and did not leave the host unable to load it.
    EXPECT_NE(pf::apply(image, "sound.prt", &code), 0u) << code;
}

}  // namespace

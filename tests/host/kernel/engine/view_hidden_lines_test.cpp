// Hidden-line pictures of bodies in a view: a block 100 x 50 x 20 holed
// through its thickness (radius 10 at (50, 25)) seen from the top, the
// front and the right, at a place, and with a blended edge.
#include <algorithm>
#include <numeric>

#include "host/kernel/curves/view_hidden_lines.h"
#include "kernel_test.h"

namespace {

using host::kernel::LineKind;
using host::kernel::ViewLine;

constexpr std::array<double, 9> kTop{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr std::array<double, 9> kFront{1, 0, 0, 0, 0, 1, 0, -1, 0};
constexpr std::array<double, 9> kRight{0, 1, 0, 0, 0, 1, 1, 0, 0};

class ViewLinesTest : public KernelTest {
protected:
    static int holed_block() {
        const int b = block(100, 50, 20);
        ZQ_BODY_boolean(b, cylinder({50, 25, -1}, {0, 0, 1}, 10, 22), ZQ_SUBTRACT);
        return b;
    }
    static std::vector<ViewLine> of(const std::vector<ViewLine>& all, LineKind kind, bool visible) {
        std::vector<ViewLine> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [&](const ViewLine& l) { return l.kind == kind && l.visible == visible; });
        return out;
    }
    static double total(const std::vector<ViewLine>& ls) {
        return std::accumulate(ls.begin(), ls.end(), 0.0, [](double s, const ViewLine& l) { return s + l.length; });
    }
    static unsigned int object_of(int entity) {
        unsigned int o = 0;
        pxlook_(&entity, &o);
        return o;
    }
};

// Counts and lengths in closed form: the outline of each view, the rim of
// the hole (20 pi, its hidden twin under it dropped) and the hole's
// outlines seen from the side, hidden, 20 long at the hole's edges.
TEST_F(ViewLinesTest, ClosedFormViewsOfTheHoledBlock) {
    struct Case {
        const char* name;
        std::array<double, 9> axes;
        int sharp_visible;
        double sharp_length;
        int circles;
        int sils_hidden;
        double sil_x[2];
    };
    const Case cases[] = {
        {"top", kTop, 5, 300 + 20 * kPi, 1, 0, {0, 0}},
        {"front", kFront, 4, 240, 0, 2, {40, 60}},
        {"right", kRight, 4, 140, 0, 2, {15, 35}},
    };
    const int body = holed_block();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto all = host::kernel::view_lines({{body}}, c.axes, true, 1e-6);
        const auto sharp = of(all, LineKind::sharp, true);
        EXPECT_EQ(static_cast<int>(sharp.size()), c.sharp_visible);
        EXPECT_NEAR(total(sharp), c.sharp_length, 1e-6);
        EXPECT_EQ(std::count_if(sharp.begin(), sharp.end(), [](const ViewLine& l) { return l.form == 1; }), c.circles);
        EXPECT_TRUE(of(all, LineKind::sharp, false).empty());
        EXPECT_TRUE(of(all, LineKind::silhouette, true).empty());
        EXPECT_TRUE(of(all, LineKind::smooth, true).empty());
        const auto sils = of(all, LineKind::silhouette, false);
        ASSERT_EQ(static_cast<int>(sils.size()), c.sils_hidden);
        std::vector<double> xs;
        for (const ViewLine& s : sils) {
            EXPECT_NEAR(s.length, 20, 1e-6);
            EXPECT_NEAR(s.points.front()[0], s.points.back()[0], 1e-9);
            xs.push_back(s.points.front()[0]);
            EXPECT_NE(s.source, 0u);
            EXPECT_EQ(s.source, sils.front().source);  // the hole's face
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.sil_x[i], 1e-6);
        for (const ViewLine& l : sharp) EXPECT_NE(l.source, 0u);
    }
}

// Each piece knows its edge and the part of the edge it covers: the rim
// seen from the top is the whole circle, its range one turn; an outline
// line covers its whole edge, its range as long as the line.
TEST_F(ViewLinesTest, PiecesKeepTheirEdgeAndItsRange) {
    const int body = holed_block();
    for (const ViewLine& l : of(host::kernel::view_lines({{body}}, kTop, false, 1e-6), LineKind::sharp, true)) {
        int edge = 0;
        es7010_(&l.source, &edge);
        ASSERT_NE(edge, 0);
        EXPECT_EQ(edge, l.kernel_source);
        EXPECT_EQ(object_of(l.kernel_source), l.source);
        double length = 0;
        ZQ_EDGE_ask_length(edge, &length);
        EXPECT_NEAR(l.length, length, 1e-6);
        if (l.form == 1) {
            EXPECT_NEAR(l.range[1] - l.range[0], 2 * kPi, 1e-9);
            EXPECT_NEAR(l.radius, 10, 1e-9);
            EXPECT_NEAR(l.centre[0], 50, 1e-9);
            EXPECT_NEAR(l.centre[1], 25, 1e-9);
        } else {
            EXPECT_NEAR(l.range[1] - l.range[0], l.length, 1e-9);
        }
    }
}

// A body at its place: the front view of the block turned a quarter about
// Z and moved by (7, 0, 3) is the right view's outline, shifted.
TEST_F(ViewLinesTest, BodiesAtTheirPlaces) {
    const int body = holed_block();
    host::kernel::PlacedBody placed{body, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {7, 0, 3}};
    const auto all = host::kernel::view_lines({placed}, kFront, false, 1e-6);
    const auto sharp = of(all, LineKind::sharp, true);
    EXPECT_NEAR(total(sharp), 140, 1e-6);
    double xmin = HUGE_VAL, ymin = HUGE_VAL;
    for (const ViewLine& l : sharp)
        for (const auto& p : l.points) xmin = std::min(xmin, p[0]), ymin = std::min(ymin, p[1]);
    EXPECT_NEAR(xmin, 7 - 50, 1e-6);
    EXPECT_NEAR(ymin, 3, 1e-6);
    EXPECT_EQ(of(all, LineKind::silhouette, false).size(), 2u);
}

// A blended edge gives smooth edges, shown only when asked; no bodies give
// nothing; a tag of no body is refused.
TEST_F(ViewLinesTest, SmoothEdgesOnRequestAndRefusals) {
    const int b = block(100, 50, 20);
    const double p[3] = {30, 0, 20};
    int edge = 0;
    for (int e : host::kernel::edges_of(b)) {  // the top front edge (y 0, z 20)
        double t = 0, d = 0;
        ZQ_EDGE_ask_closest_parameter(e, p, &t, &d);
        if (d < 1e-9) edge = e;
    }
    ASSERT_NE(edge, 0);
    ZQ_BODY_blend_edges(b, 1, &edge, 4, 4);
    const auto smooth = of(host::kernel::view_lines({{b}}, kTop, true, 1e-6), LineKind::smooth, true);
    // Where the blend meets the top face (y 4), 100 long.
    EXPECT_EQ(std::count_if(smooth.begin(), smooth.end(),
                            [](const ViewLine& l) {
                                return std::abs(l.points.front()[1] - 4) < 1e-6 && std::abs(l.length - 100) < 1e-6;
                            }),
              1);
    EXPECT_TRUE(of(host::kernel::view_lines({{b}}, kTop, false, 1e-6), LineKind::smooth, true).empty());
    EXPECT_TRUE(host::kernel::view_lines({}, kTop, true, 1e-6).empty());
    EXPECT_NE(raised([] { host::kernel::view_lines({{987654}}, kTop, true, 1e-6); }), 0);
}

}  // namespace

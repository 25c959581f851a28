// Fixture of the host's dimension tests: the 100 x 50 x 20 block (its
// length the expression "len") holed through its thickness (radius 10 at
// (50, 25)), on a drawing "SHEET1" with the top view at scale 0.5 (its
// reference point at (100, 200)) and the front view below it at (100, 120);
// and the block's straight edges found by their ends (free helpers that
// other fixtures of a holed body share).
#ifndef TESTS_HOST_APPS_ANNOTATION_HOLED_BLOCK_SHEET_H
#define TESTS_HOST_APPS_ANNOTATION_HOLED_BLOCK_SHEET_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/kernel/engine/links.h"
#include "tests/host/model/feature/feature_model_test.h"

// The straight edge of the body between a and b (either way round), or 0.
inline unsigned int straight_edge(int body, const std::array<double, 3>& a, const std::array<double, 3>& b) {
    auto at = [](const double* p, const std::array<double, 3>& q) {
        return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-6;
    };
    for (int e : host::kernel::edges_of(body)) {
        const unsigned int t = host::kernel::object_of(e);
        double s[3], f[3];
        if (host::kernel::edge_kind_of(t) != ZQ_CURVE_LINE || !host::kernel::edge_ends_of(t, s, f)) continue;
        if ((at(s, a) && at(f, b)) || (at(s, b) && at(f, a))) return t;
    }
    return 0;
}

// The body's circular edge whose centre lies at height z (the rim of a
// vertical hole), or 0.
inline unsigned int circular_edge_at(int body, double z) {
    for (int e : host::kernel::edges_of(body)) {
        const unsigned int t = host::kernel::object_of(e);
        double c[3], axis[3], x[3], r = 0, range[2];
        if (host::kernel::edge_circle_of(t, c, axis, x, &r, range) && std::abs(c[2] - z) < 1e-6) return t;
    }
    return 0;
}

class HoledBlockSheetTest : public FeatureModelTest {
protected:
    using P3 = std::array<double, 3>;

    void SetUp() override {
        FeatureModelTest::SetUp();
        host::parts::set_display_part(part_);
        ASSERT_EQ(make("len=100"), 0);
        const unsigned int block = feature("BLOCK", {"len", "50", "20"}, {0, 0, 0});
        body_ = body_of(block);
        feature("CYLINDER", {"20", "22"}, {50, 25, -1, 0, 0, 1}, {}, FREC_ask_body(block), FEAT_SIGN_SUBTRACT);
        host::drawing::modelling_layout(part_);
        const double size[2] = {420, 297}, scale[2] = {1, 1};
        drawing_ = DWG_create_drawing("SHEET1", 1, size, scale, 1);
        ASSERT_NE(drawing_, 0u);
        const double at[2] = {100, 200}, below[2] = {100, 120};
        ASSERT_EQ(DMV_import_view_with_anchor(VIEW_ask_tag_of_view_name(part_, "TOP"), drawing_, at, 0.5, 0, 0, 1, 0,
                                              0, 0, 0, 0, &top_),
                  0);
        ASSERT_EQ(DMV_import_view_with_anchor(VIEW_ask_tag_of_view_name(part_, "FRONT"), drawing_, below, 0.5, 0, 0,
                                              1, 0, 0, 0, 0, 0, &front_),
                  0);
    }

    // The straight edge between a and b (either way round), or 0.
    unsigned int edge(const P3& a, const P3& b) const { return straight_edge(body_, a, b); }
    // A horizontal dimension between the two associations, its text at
    // (x, y) and no texts of its own (0 after a recorded failure).
    static unsigned int horizontal_dimension(const ANN_assoc_object_t& first, const ANN_assoc_object_t& second,
                                             double x, double y) {
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = x, ann.origin[1] = y;
        unsigned int t = 0;
        EXPECT_EQ(DIM_HORIZ_create_dimension(&first, &second, &dim, &ann, &t), 0);
        return t;
    }
    // The association with the end of the edge that lies at p.
    static ANN_assoc_object_t end_at(unsigned int edge, unsigned int view, const P3& p) {
        ANN_assoc_object_t a;
        ANN_ASSOC_init_assoc_object(&a);
        a.object = edge, a.view = view, a.type = 6;
        double s[3], f[3];
        host::kernel::edge_ends_of(edge, s, f);
        a.modifier = std::hypot(s[0] - p[0], s[1] - p[1], s[2] - p[2]) < 1e-6 ? 0 : 1;
        return a;
    }

    int body_ = 0;
    unsigned int drawing_ = 0, top_ = 0, front_ = 0;
};

#endif

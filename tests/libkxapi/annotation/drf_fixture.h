// Fixture of the drafting tests: the 100 x 50 x 20 block holed through its
// thickness (radius 10 at (50, 25)), its length the expression "len", on a
// drawing with a top view at scale 0.5 (reference point (100, 200), the
// middle of the block there) and the front view below it.
#ifndef TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H

#include <array>
#include <cmath>

#include "host/apps/annotation/annotations.h"
#include "host/store/entities/curve_entities.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/draw/draw_fixture.h"

class DrfTest : public DrawTest {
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
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        info.view_scale = 0.5;
        const double at[2] = {100, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &info, &top), 0);
        const double below[2] = {100, 120};
        ASSERT_EQ(KX_DRAW_add_orthographic_view(sheet, top, 0, below, &front), 0);
    }
    static std::array<double, 6> ends(tag object) {
        std::array<double, 6> e{};
        em20_(&object, e.data());
        return e;
    }
    // The straight edge between the two points (either way round).
    tag edge_between(std::array<double, 3> a, std::array<double, 3> b) const {
        tag found = NULL_TAG;
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_edges(body, &list), 0);
        auto near = [](const double* p, const std::array<double, 3>& q) {
            return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-6;
        };
        for (tag_list* l = list; l; l = l->next) {
            if (PX_curve_ask_type(l->item) != PX_CURVE_LINE) continue;
            const auto e = ends(l->item);
            if ((near(e.data(), a) && near(e.data() + 3, b)) || (near(e.data(), b) && near(e.data() + 3, a)))
                found = l->item;
        }
        KX_MODL_delete_list(&list);
        return found;
    }
    // The hole's rim on the top face.
    tag rim() const {
        tag found = NULL_TAG;
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_edges(body, &list), 0);
        for (tag_list* l = list; l; l = l->next) {
            if (PX_curve_ask_type(l->item) != PX_CURVE_CIRCLE) continue;
            double c[3];
            PX_curve_ask_centre(l->item, c);
            if (std::abs(c[2] - 20) < 1e-6) found = l->item;
        }
        KX_MODL_delete_list(&list);
        return found;
    }
    // Where the view shows a model point.
    static std::array<double, 3> in_view(tag view, std::array<double, 3> p) {
        std::array<double, 3> out{};
        ANN_map_point(view, NULL_TAG, p.data(), out.data());
        return out;
    }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

#endif

// Fixture of the drafting tests: the 100 x 50 x 20 block holed through its
// thickness (radius 10 at (50, 25)), its length the expression "len", on a
// drawing with a top view at scale 0.5 (reference point (100, 200), the
// middle of the block there) and the front view below it.
#ifndef TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "holed_block_drawing.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/draw/draw_fixture.h"

class DrfTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        kxtest::HoledBlockDrawing d;
        ASSERT_EQ(kxtest::make_holed_block_drawing(part, d), 0);
        body = d.body, sheet = d.sheet, top = d.top, front = d.front;
    }
    // A model line in the plane z = 0.
    static tag line(double x1, double y1, double x2, double y2) {
        line_data l{{x1, y1, 0}, {x2, y2, 0}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    static annotation_assoc end_at(tag object, tag view, std::array<double, 3> p) {
        return kxtest::end_at(object, view, p);
    }
    tag edge_between(std::array<double, 3> a, std::array<double, 3> b) const {
        return kxtest::straight_edge(body, a, b);
    }
    // Edits the hole's diameter and updates the model and the views.
    void set_hole_diameter(double d) {
        tag_list* feats = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_feats(body, &feats), 0);
        tag diameter = NULL_TAG;
        for (tag_list* f = feats; f; f = f->next) {
            int n = 0;
            char** names = nullptr;
            tag* exps = nullptr;
            if (KX_MODL_ask_exp_desc_of_feat(f->item, &n, &names, &exps) != 0) continue;
            for (int i = 0; i < n; ++i)
                if (std::strstr(names[i], "Diameter")) diameter = exps[i];
            KX_free_string_array(n, names);
            KX_free(exps);
        }
        KX_MODL_delete_list(&feats);
        ASSERT_NE(diameter, NULL_TAG);
        char* assignment = nullptr;
        ASSERT_EQ(KX_MODL_ask_exp_tag_string(diameter, &assignment), 0);
        std::string name(assignment, std::strchr(assignment, '=') - assignment);
        KX_free(assignment);
        ASSERT_EQ(KX_MODL_edit_exp((name + "=" + std::to_string(d)).c_str()), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    }
    // The hole's rim on the top face.
    tag rim() const { return kxtest::rim_at(body, 20); }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

#endif

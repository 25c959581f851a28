// Styled blends: the closed forms of the corner they take off, the record
// made, created, asked back and freed, edits, undo, save and reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/apps/modeling/stybld/stybld.h"
#include "host/model/feature/profiles.h"
#include "tests/libkxapi/studio/styled_blend_fixture.h"
#include "tests/support/part_files.h"

namespace {

constexpr double kBlock = 100000;

// The blend face: the face of the body that is none of the block's planes.
tag blend_face(int body, double a, double b) {
    for (int f : host::kernel::faces_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[4] < a + 0.01 && box[2] > 20 - b - 0.01 && box[3] - box[0] > 99) return static_cast<tag>(f);
    }
    return 0;
}

// The unit normal of the face at its point nearest p.
std::vector<double> normal_at(int face, double x, double y, double z) {
    const double p[3] = {x, y, z};
    double uv[2] = {0, 0};
    int found = 0;
    KI_clpten(p, face, uv, &found);
    EXPECT_EQ(found, 1);
    int surface = 0, sense = 0;
    KI_idsoff(face, &surface, &sense);
    double at[3], n[3];
    KI_enpops(surface, uv[0], uv[1], at, n);
    return {n[0], n[1], n[2]};
}

struct ClosedForm {
    const char* name;
    int form;
    double a, b;        // form 0: the setbacks
    const char *from, *to;  // form 1: both laws
    double removed;
};

class StyledBlendClosedForm : public StyledBlend, public ::testing::WithParamInterface<ClosedForm> {};

// The corner goes as a quarter ellipse of the setbacks, and the blend face
// meets the top and front faces tangent.
TEST_P(StyledBlendClosedForm, TakesTheCornerOfTheSetbacks) {
    const ClosedForm& c = GetParam();
    styled_blend_data* r = c.form == 0 ? form_0(c.a, c.b) : form_1(c.from, c.to);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    EXPECT_NE(feature, NULL_TAG);
    EXPECT_NEAR(kBlock - volume(), c.removed, 0.01);
    EXPECT_EQ(faces(), 7);
    if (c.form == 0) {
        const int f = static_cast<int>(blend_face(entity(), c.a, c.b));
        ASSERT_NE(f, 0);
        const std::vector<double> on_top = normal_at(f, 50, c.a, 20);
        const std::vector<double> on_front = normal_at(f, 50, 0, 20 - c.b);
        EXPECT_NEAR(std::abs(on_top[2]), 1, 1e-6);
        EXPECT_NEAR(std::abs(on_front[1]), 1, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StyledBlendClosedForm,
                         ::testing::Values(ClosedForm{"EqualSetbacks", 0, 5, 5, "", "", 536.50},
                                           ClosedForm{"SetbacksFiveAndTen", 0, 5, 10, "", "", 1073.01},
                                           ClosedForm{"LawsFromFiveToTen", 1, 0, 0, "5", "10", 1251.84}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StyledBlend, ClosedFormsHoldToTheirFormulas) {
    EXPECT_NEAR(corner_of(5, 5, 100), 536.50, 0.005);
    EXPECT_NEAR(corner_of(5, 10, 100), 1073.01, 0.005);
    EXPECT_NEAR((1 - std::numbers::pi / 4) * 100 * 175.0 / 3, 1251.84, 0.005);
}

TEST_F(StyledBlend, InitFillsTheHostsDefaults) {
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&record_), 0);
    const styled_blend_data& r = *record_;
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.faces_1, nullptr);
    EXPECT_EQ(r.string_0, nullptr);
    EXPECT_EQ(r.string_1, nullptr);
    EXPECT_EQ(r.string_3, nullptr);
    EXPECT_EQ(r.shape_1.type, 0);
    EXPECT_DOUBLE_EQ(r.shape_1.value_4, 50.0);
    EXPECT_DOUBLE_EQ(r.shape_2.value_5, 50.0);
    EXPECT_GE(r.tolerance_1, 1e-10);
    EXPECT_GE(r.tolerance_2, 1e-10);
    for (const styled_blend_law* l : {&r.law_1, &r.law_2}) {
        EXPECT_EQ(l->type, 0);
        EXPECT_STREQ(l->text_1, "10.0");
        EXPECT_STREQ(l->text_2, "");
        EXPECT_DOUBLE_EQ(l->value_5, 50.0);
    }
    ASSERT_EQ(KX_STUDIO_free_styled_blend(&record_), 0);
    EXPECT_EQ(record_, nullptr);
    EXPECT_EQ(KX_STUDIO_free_styled_blend(&record_), 0);
}

TEST_F(StyledBlend, FormZeroReadsBackAndValidates) {
    styled_blend_data* r = form_0(5, 10);
    r->option_1 = r->option_2 = 1;
    r->option_5 = 2;
    r->flag_b = 1;
    r->shape_2.type = 3;
    r->shape_2.value_2 = 0.5;
    r->shape_2.value_4 = 30;
    r->shape_2.value_5 = 40;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    EXPECT_EQ(back->type, 0);
    ASSERT_EQ(back->num_faces_1, 1);
    EXPECT_EQ(back->faces_1[0], faces_1_[0]);
    ASSERT_EQ(back->num_faces_2, 1);
    EXPECT_EQ(back->faces_2[0], faces_2_[0]);
    EXPECT_DOUBLE_EQ(back->shape_1.value_1, 5);
    EXPECT_DOUBLE_EQ(back->shape_2.value_1, 10);
    EXPECT_EQ(back->shape_2.type, 3);
    EXPECT_DOUBLE_EQ(back->shape_2.value_2, 0.5);
    EXPECT_DOUBLE_EQ(back->shape_2.value_3, 0);
    EXPECT_DOUBLE_EQ(back->shape_2.value_4, 30);
    EXPECT_DOUBLE_EQ(back->shape_2.value_5, 40);
    EXPECT_EQ(back->option_5, 2);
    EXPECT_EQ(back->flag_b, 1);
    ASSERT_NE(back->string_1, nullptr);
    ASSERT_NE(back->string_2, nullptr);
    EXPECT_EQ(back->string_1->per_string[0], 2);
    EXPECT_EQ(back->string_2->objects[0], r->string_2->objects[0]);
    EXPECT_EQ(back->string_0, nullptr);
    EXPECT_DOUBLE_EQ(back->value_a, 0);
    KX_STUDIO_free_styled_blend(&back);
}

TEST_F(StyledBlend, FormOneReadsBackWithoutStringsOneAndTwo) {
    styled_blend_data* r = form_1("5", "10");
    r->law_2.type = 3;
    set_text(r->law_2.text_2, "4*2");
    r->law_2.value_4 = 25;
    r->law_2.value_5 = 60;
    r->value_a = -12.5;
    r->value_b = 49;
    r->flag_c = 1;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    EXPECT_EQ(back->type, 1);
    EXPECT_EQ(back->string_1, nullptr);
    EXPECT_EQ(back->string_2, nullptr);
    EXPECT_EQ(back->string_3, nullptr);
    EXPECT_EQ(back->flag_c, 1);
    EXPECT_EQ(back->law_1.type, 1);
    EXPECT_STREQ(back->law_1.text_1, "5");
    EXPECT_STREQ(back->law_1.text_2, "10");
    EXPECT_STREQ(back->law_1.text_3, "");
    EXPECT_EQ(back->law_2.type, 3);
    EXPECT_STREQ(back->law_2.text_2, "4*2");
    EXPECT_DOUBLE_EQ(back->law_2.value_4, 25);
    EXPECT_DOUBLE_EQ(back->law_2.value_5, 60);
    EXPECT_DOUBLE_EQ(back->value_a, -12.5);
    EXPECT_DOUBLE_EQ(back->value_b, 49);
    KX_STUDIO_free_styled_blend(&back);
}

// The edit makes the blend again at once with the new setbacks.
TEST_F(StyledBlend, EditTakesTheNewSetbacks) {
    styled_blend_data* r = form_0(5, 5);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    ASSERT_NEAR(kBlock - volume(), corner_of(5, 5, 100), 0.01);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    back->shape_2.value_1 = 10;
    ASSERT_EQ(KX_STUDIO_edit_styled_blend(back, feature), 0);
    EXPECT_NEAR(kBlock - volume(), corner_of(5, 10, 100), 0.01);
    KX_STUDIO_free_styled_blend(&back);
}

// A failed creation leaves the model as it was.
TEST_F(StyledBlend, ABlendTheKernelCannotBuildLeavesTheModel) {
    styled_blend_data* r = form_0(5, 25);  // beyond the 20 high front face
    const int before = features();
    tag feature = 7;
    EXPECT_NE(KX_STUDIO_create_styled_blend(r, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), before);
    EXPECT_NEAR(volume(), kBlock, 1e-6);
    EXPECT_EQ(faces(), 6);
}

TEST_F(StyledBlend, UndoTakesTheBlendBack) {
    styled_blend_data* r = form_0(5, 10);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the blend", &mark), 0);
    const int before = features();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    ASSERT_EQ(features(), before + 1);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(features(), before);
    EXPECT_NEAR(volume(), kBlock, 1e-6);
    EXPECT_EQ(STYBLD_is_a(feature), 0);
}

// Save and reopen: the feature comes back as it was, and editable.
TEST_F(StyledBlend, SaveAndReopenGiveTheFeatureBackEditable) {
    styled_blend_data* r = form_1("5", "10");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    KX_STUDIO_free_styled_blend(&record_);
    const unsigned int part = kxtest::reopen_part(part_, "styled_blend.prt", [] { kxtest::fresh_process(); });
    ASSERT_NE(part, 0u);
    tag again = NULL_TAG;
    for (unsigned int f : host::feature::features_of_part(part))
        if (STYBLD_is_a(f)) again = f;
    ASSERT_NE(again, NULL_TAG);
    body_ = FREC_ask_body(again);
    ASSERT_NE(body_, 0u);
    EXPECT_NEAR(kBlock - volume(), 1251.84, 0.01);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(again, back), 0);
    EXPECT_EQ(back->type, 1);
    EXPECT_STREQ(back->law_2.text_2, "10");
    set_text(back->law_1.text_2, "5");
    set_text(back->law_2.text_2, "5");
    ASSERT_EQ(KX_STUDIO_edit_styled_blend(back, again), 0);
    EXPECT_NEAR(kBlock - volume(), corner_of(5, 5, 100), 0.01);
    KX_STUDIO_free_styled_blend(&back);
}

TEST_F(StyledBlend, CallsBeforeInitialisationAnswerNotInitialised) {
    kxtest::fresh_process();
    styled_blend_data* r = nullptr;
    EXPECT_EQ(KX_STUDIO_init_styled_blend(&r), 1105000);
    EXPECT_EQ(KX_STUDIO_free_styled_blend(&r), 1105000);
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 1105000);
    EXPECT_EQ(KX_STUDIO_ask_styled_blend(feature, r), 1105000);
}

TEST_F(StyledBlend, BadArgumentsAnswerTheirCodes) {
    EXPECT_EQ(KX_STUDIO_init_styled_blend(nullptr), 1105004);
    styled_blend_data* r = form_0(5, 5);
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, nullptr), 1105005);
    EXPECT_EQ(KX_STUDIO_ask_styled_blend(body_, nullptr), 1105005);
    EXPECT_EQ(KX_STUDIO_edit_styled_blend(r, body_), 1105005);
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(nullptr, &feature), 875386);
    // A law text longer than its host slot.
    KX_STUDIO_free_styled_blend(&record_);
    styled_blend_data* l = form_1("5", "10");
    const std::string longer(300, '1');
    KX_free(l->law_1.text_1);
    l->law_1.text_1 = static_cast<char*>(SM_alloc(longer.size() + 1));
    std::strcpy(l->law_1.text_1, longer.c_str());
    EXPECT_EQ(KX_STUDIO_create_styled_blend(l, &feature), 1105004);
    EXPECT_EQ(feature, NULL_TAG);
}

}  // namespace

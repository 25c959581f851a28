// Styled blends: the closed forms of the corner they take off, the record
// made, created, asked back and freed, edits, undo, save and reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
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
    double a, b;        // form 0: the shapes' first values, from strings on the edge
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
    EXPECT_EQ(back->option_5, 0);
    EXPECT_EQ(back->flag_a, 1);
    EXPECT_EQ(back->flag_b, 0);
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
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    EXPECT_EQ(back->type, 1);
    EXPECT_EQ(back->string_1, nullptr);
    EXPECT_EQ(back->string_2, nullptr);
    EXPECT_EQ(back->string_3, nullptr);
    EXPECT_EQ(back->flag_c, 0);
    EXPECT_EQ(back->law_1.type, 1);
    EXPECT_STREQ(back->law_1.text_1, "5");
    EXPECT_STREQ(back->law_1.text_2, "10");
    EXPECT_STREQ(back->law_1.text_3, "");
    EXPECT_EQ(back->law_2.type, 3);
    EXPECT_STREQ(back->law_2.text_2, "4*2");
    EXPECT_DOUBLE_EQ(back->law_2.value_4, 25);
    EXPECT_DOUBLE_EQ(back->law_2.value_5, 60);
    EXPECT_DOUBLE_EQ(back->value_a, 0);
    EXPECT_DOUBLE_EQ(back->value_b, 0);
    KX_STUDIO_free_styled_blend(&back);
}

// The edit makes the blend again at once from the new string: 5 below the
// edge on the front, the setback 5 beyond it.
TEST_F(StyledBlend, EditTakesTheNewSetbacks) {
    styled_blend_data* r = form_0(5, 5);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    ASSERT_NEAR(kBlock - volume(), corner_of(5, 5, 100), 0.01);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    free_string(back->string_2);
    back->string_2 = front_string(5);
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
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(nullptr, &feature), 875386);
    // The caller's output, the feature to edit and the record to fill are
    // looked at after the record's validation (or the reading of the
    // feature): an argument bad in two ways answers the earlier check.
    const struct {
        const char* name;
        int got, want;
    } sound[] = {
        {"edit: no record, no styled blend", KX_STUDIO_edit_styled_blend(nullptr, body_), 875386},
        {"edit: a body to check the faces against", KX_STUDIO_edit_styled_blend(r, body_), 670301},
        {"ask: a body, no record", KX_STUDIO_ask_styled_blend(body_, nullptr), 670533},
    };
    for (const auto& c : sound) EXPECT_EQ(c.got, c.want) << c.name;
    r->tolerance_2 = 1e-11;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, nullptr), 1395149);
    EXPECT_EQ(KX_STUDIO_edit_styled_blend(r, body_), 1395149);
    r->tolerance_2 = r->tolerance_1;
    EXPECT_EQ(faces(), 6);  // nothing made
    // A law text longer than its host slot.
    KX_STUDIO_free_styled_blend(&record_);
    styled_blend_data* l = form_1("5", "10");
    const std::string longer(300, '1');
    KX_free(l->law_1.text_1);
    l->law_1.text_1 = static_cast<char*>(SM_alloc(longer.size() + 1));
    std::strcpy(l->law_1.text_1, longer.c_str());
    EXPECT_EQ(KX_STUDIO_create_styled_blend(l, &feature), 1105004);
    EXPECT_EQ(feature, NULL_TAG);
    // A styled blend read into no record.
    std::strcpy(l->law_1.text_1, "5");
    ASSERT_EQ(KX_STUDIO_create_styled_blend(l, &feature), 0);
    EXPECT_EQ(KX_STUDIO_ask_styled_blend(feature, nullptr), 1105005);
}

// ---- shape types, edits undone, other corners ---------------------------------

// The corner a conic section of weight w (below 1) takes off a right-angled
// edge of length l, its legs a and b: the triangle of the legs less the
// segment between the chord and the conic. A circular arc of half-angle t
// has weight cos t and its segment is the share (t - sin t cos t) cos t /
// sin^3 t of its triangle; the share holds for the conic's affine images.
double conic_corner(double a, double b, double w, double l) {
    const double t = std::acos(w);
    const double share = (t - std::sin(t) * std::cos(t)) * std::cos(t) / std::pow(std::sin(t), 3);
    return a * b / 2 * (1 - share) * l;
}

double weight_of(double rho) { return rho / (1 - rho); }
// A side's rho when its section is the circle's (a right-angled edge).
const double kCircleRho = std::sqrt(0.5) / (1 + std::sqrt(0.5));

struct ShapeCase {
    const char* name;
    styled_blend_shape shape_1, shape_2;
    double removed;
};

class StyledBlendShape : public StyledBlend, public ::testing::WithParamInterface<ShapeCase> {};

// Types 1 to 3 add their allowances beyond value 1, types 2 and 3 give
// the section their rho (value_5 percent), type 3 weighs it by value_4
// percent against the other side's 50.
TEST_P(StyledBlendShape, ShapesTheSectionByItsValues) {
    const ShapeCase& c = GetParam();
    styled_blend_data* r = form_0(c.shape_1.value_1, c.shape_2.value_1);
    r->shape_1 = c.shape_1;
    r->shape_2 = c.shape_2;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    EXPECT_NEAR(kBlock - volume(), c.removed, 0.01);
    // Read back as given.
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    EXPECT_EQ(back->shape_1.type, c.shape_1.type);
    EXPECT_DOUBLE_EQ(back->shape_1.value_2, c.shape_1.value_2);
    EXPECT_DOUBLE_EQ(back->shape_2.value_1, c.shape_2.value_1);
    KX_STUDIO_free_styled_blend(&back);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyledBlendShape,
    ::testing::Values(
        // 4 + 1.5 on the top, 8 on the front: a quarter ellipse.
        ShapeCase{"TypeOneAddsItsAllowance", {1, 4, 1.5, 0, 50, 50}, {0, 8, 0, 0, 50, 50}, corner_of(5.5, 8, 100)},
        // 5 + 1 + 0.5 and 7, rho 0.4 on both sides.
        ShapeCase{"TypeTwoAddsBothAndTakesItsRho",
                  {2, 5, 1, 0.5, 50, 40},
                  {2, 7, 0, 0, 50, 40},
                  conic_corner(6.5, 7, weight_of(0.4), 100)},
        // 6 + 0.5 of rho 0.3 weighed 80 against 9 of the circle's rho
        // weighed 50.
        ShapeCase{"TypeThreeWeighsItsRho",
                  {3, 6, 0.5, 0, 80, 30},
                  {1, 9, 0, 0, 50, 50},
                  conic_corner(6.5, 9, weight_of((0.8 * 0.3 + 0.5 * kCircleRho) / 1.3), 100)}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit undone: the body, the feature's values and its record as before.
TEST_F(StyledBlend, EditUndoneGivesTheBlendBack) {
    styled_blend_data* r = form_0(5, 5);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    ASSERT_NEAR(kBlock - volume(), corner_of(5, 5, 100), 0.01);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the edit", &mark), 0);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    back->shape_1.type = 2;
    back->shape_1.value_2 = 2;
    back->shape_1.value_5 = 40;
    back->shape_2.value_1 = 10;
    ASSERT_EQ(KX_STUDIO_edit_styled_blend(back, feature), 0);
    ASSERT_NEAR(kBlock - volume(), conic_corner(7, 10, weight_of((0.4 + kCircleRho) / 2), 100), 0.01);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(kBlock - volume(), corner_of(5, 5, 100), 0.01);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(feature, back), 0);
    EXPECT_EQ(back->shape_1.type, 0);
    EXPECT_DOUBLE_EQ(back->shape_1.value_2, 0);
    EXPECT_DOUBLE_EQ(back->shape_2.value_1, 5);
    ASSERT_NE(back->string_2, nullptr);
    EXPECT_EQ(back->string_2->objects[0], r->string_2->objects[0]);
    // And it edits again: 3 beyond a string 5 below the edge.
    back->shape_2.value_1 = 3;
    free_string(back->string_2);
    back->string_2 = front_string(5);
    ASSERT_EQ(KX_STUDIO_edit_styled_blend(back, feature), 0);
    EXPECT_NEAR(kBlock - volume(), corner_of(5, 8, 100), 0.01);
    KX_STUDIO_free_styled_blend(&back);
}

// A block set on the block's back half: its front face meets the top of the
// block below at a concave edge, which the kernel does not blend. The model
// stays as it was.
TEST_F(StyledBlend, AConcaveEdgeIsRefusedAndLeavesTheModel) {
    const char* sizes[3] = {"100", "25", "10"};
    const double at[3] = {0, 25, 20};
    unsigned int upper = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, at, 0, nullptr, body_, FEAT_SIGN_UNITE, &upper), 0);
    body_ = FREC_ask_body(upper);
    const double before = volume();
    ASSERT_NEAR(before, kBlock + 25000, 1e-6);
    const int faces_before = faces();
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&record_), 0);
    styled_blend_data* r = record_;
    r->faces_1 = copy({face_box(0, 0, 20, 100, 25, 20)});   // the lower top, in front
    r->num_faces_1 = 1;
    r->faces_2 = copy({face_box(0, 25, 20, 100, 25, 30)});  // the upper block's front
    r->num_faces_2 = 1;
    r->shape_1.value_1 = r->shape_2.value_1 = 3;
    // Strings 3 from the edge on the lower top and on the upper block's
    // front, the setbacks 3 beyond them.
    r->string_1 = string_of({line_of(0, 22, 20, 60, 22, 20), line_of(60, 22, 20, 100, 22, 20)});
    r->string_2 = string_of({line_of(0, 25, 23, 60, 25, 23), line_of(60, 25, 23, 100, 25, 23)});
    const int count = features();
    tag feature = 7;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 670405);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), count);
    EXPECT_NEAR(volume(), before, 1e-6);
    EXPECT_EQ(faces(), faces_before);
}

// A second block beside the first along x: the tops and the fronts meet
// along two edges, 100 and 50 long, one chain. Laws over the chain's 150:
// the top's setback from 4 to 10, the front's from 10 to 4, so a b = (4 +
// 6t)(10 - 6t), of mean 46; at the joint (t = 2/3) the top's setback is 8,
// where the first edge's blend face ends.
TEST_F(StyledBlend, AChainOfTwoEdgesTakesTheLawsAlongItsLength) {
    const char* sizes[3] = {"50", "50", "20"};
    const double at[3] = {100, 0, 0};
    unsigned int beside = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, at, 0, nullptr, body_, FEAT_SIGN_UNITE, &beside), 0);
    body_ = FREC_ask_body(beside);
    const double before = volume();
    ASSERT_NEAR(before, 150000, 1e-6);
    styled_blend_data* r = form_1("4", "10");
    set_text(r->law_2.text_1, "10");
    set_text(r->law_2.text_2, "4");
    const std::vector<tag> tops = {face_box(0, 0, 20, 100, 50, 20), face_box(100, 0, 20, 150, 50, 20)};
    const std::vector<tag> fronts = {face_box(0, 0, 0, 100, 0, 20), face_box(100, 0, 0, 150, 0, 20)};
    KX_free(r->faces_1);
    KX_free(r->faces_2);
    r->faces_1 = copy(tops);
    r->num_faces_1 = 2;
    r->faces_2 = copy(fronts);
    r->num_faces_2 = 2;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    EXPECT_NEAR(before - volume(), (1 - std::numbers::pi / 4) * 46 * 150, 0.02);
    // The top faces now end at the setbacks: 8 at the joint, 10 at x = 150.
    EXPECT_NE(face_box(0, 4, 20, 100, 50, 20), NULL_TAG);
    EXPECT_NE(face_box(100, 8, 20, 150, 50, 20), NULL_TAG);
}

// A half cylinder (radius 20, height 20, y >= 0): its top meets its side
// along a half circle. Setbacks of 3 take the corner turned about the axis:
// by Pappus its area (1 - pi/4) 9 times the half turn of its centroid,
// which lies 3 (5/6 - pi/4) / (1 - pi/4) inside the side.
TEST_F(StyledBlend, ACylindersSideAndTopTakeTheTurnedCorner) {
    styled_blend_data* r = form_1("3", "3");
    const char* cylinder[2] = {"40", "20"};
    const double axis[6] = {0, 0, 0, 0, 0, 1};
    unsigned int made = 0;
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, cylinder, 6, axis, 0, nullptr, 0, FEAT_SIGN_NEW, &made), 0);
    body_ = FREC_ask_body(made);
    const char* half[3] = {"100", "50", "40"};
    const double corner[3] = {-50, -50, -10};
    unsigned int cut = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, half, 3, corner, 0, nullptr, body_, FEAT_SIGN_SUBTRACT, &cut), 0);
    body_ = FREC_ask_body(cut);
    const double pi = std::numbers::pi;
    const double before = volume();
    ASSERT_NEAR(before, pi * 400 * 20 / 2, 0.01);
    // The half disc on top and the half cylinder: the faces by their boxes.
    tag top = NULL_TAG, side = NULL_TAG;
    for (int f : host::kernel::faces_of(entity())) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        const auto near = [](double x, double want) { return std::abs(x - want) < 0.1; };
        const bool half_wide = near(box[0], -20) && near(box[3], 20) && near(box[4], 20);
        if (half_wide && near(box[2], 20)) top = host::kernel::object_of(f);
        if (half_wide && near(box[2], 0) && near(box[5], 20)) side = host::kernel::object_of(f);
    }
    ASSERT_NE(top, NULL_TAG);
    ASSERT_NE(side, NULL_TAG);
    r->faces_1[0] = top;
    r->faces_2[0] = side;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    const double centroid = 3 * (5.0 / 6 - pi / 4) / (1 - pi / 4);
    // The blend face is lofted through sections along the half circle: its
    // volume within 1 percent (turning the corner about the edge instead of
    // its centroid would give 121.35).
    EXPECT_NEAR(before - volume(), (1 - pi / 4) * 9 * pi * (20 - centroid), 1.2);
    EXPECT_EQ(faces(), 5);
}

// ---- setback strings -----------------------------------------------------------

struct StringCase {
    const char* name;
    std::vector<double> top;  // string 1: (x, y) points on the top (z = 20), a line between each two
    double front;             // string 2: its depth below the top edge on the front
    styled_blend_shape shape_1, shape_2;
    double removed;
};

class StyledBlendString : public StyledBlend, public ::testing::WithParamInterface<StringCase> {};

// Each setback is measured from its side's string: the blend meets the top
// the first value and the allowances beyond string 1, the front likewise
// beyond string 2, its section shaped by the shape records.
TEST_P(StyledBlendString, SetsBackFromTheStrings) {
    const StringCase& c = GetParam();
    styled_blend_data* r = form_0(1, 1);
    free_string(r->string_1);
    free_string(r->string_2);
    std::vector<tag> lines;
    for (std::size_t i = 2; i + 1 < c.top.size(); i += 2)
        lines.push_back(line_of(c.top[i - 2], c.top[i - 1], 20, c.top[i], c.top[i + 1], 20));
    r->string_1 = string_of(lines);
    r->string_2 = front_string(c.front);
    r->shape_1 = c.shape_1;
    r->shape_2 = c.shape_2;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    EXPECT_NEAR(kBlock - volume(), c.removed, 0.02);
    const auto beyond = [](const styled_blend_shape& s) {
        const double more = s.type == 0 ? 0 : s.type == 2 ? s.value_2 + s.value_3 : s.value_2;
        return s.value_1 + more;
    };
    EXPECT_NE(face_box(0, c.top[1] + beyond(c.shape_1), 20, 100, 50, 20), NULL_TAG);
    EXPECT_NE(face_box(0, 0, 0, 100, 0, 20 - c.front - beyond(c.shape_2)), NULL_TAG);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyledBlendString,
    ::testing::Values(
        // Parallel at 3 and 5, the shapes' first values 7 and 9 beyond
        // them: setbacks 10 and 14, a quarter ellipse.
        StringCase{"ParallelAtThreeAndFive",
                   {0, 3, 40, 3, 100, 3},
                   5,
                   {0, 7, 0, 0, 50, 50},
                   {0, 9, 0, 0, 50, 50},
                   corner_of(10, 14, 100)},
        // The same strings, 2 and 4 beyond them, rho 0.4 on both sides.
        StringCase{"ConicOfTheShapes",
                   {0, 3, 40, 3, 100, 3},
                   5,
                   {2, 2, 0, 0, 50, 40},
                   {2, 4, 0, 0, 50, 40},
                   conic_corner(5, 9, weight_of(0.4), 100)},
        // An allowance of 1.5 beyond string 1 and value 2.
        StringCase{"AllowanceBeyondTheString",
                   {0, 3, 40, 3, 100, 3},
                   5,
                   {1, 2, 1.5, 0, 50, 50},
                   {0, 4, 0, 0, 50, 50},
                   corner_of(6.5, 9, 100)},
        // String 1 runs from 3 to 6 from the edge, value 2 beyond it: the
        // top's setback from 5 to 8, (1 - pi/4) 9 times the mean 6.5 times
        // 100.
        StringCase{"SlantedStringOne",
                   {0, 3, 40, 4.2, 100, 6},
                   5,
                   {0, 2, 0, 0, 50, 50},
                   {0, 4, 0, 0, 50, 50},
                   (1 - std::numbers::pi / 4) * 9 * 6.5 * 100}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringRefusal {
    const char* name;
    int code;  // 0: made
    std::function<void(styled_blend_data&)> change;
};

class StyledBlendStringRefusal : public StyledBlend, public ::testing::WithParamInterface<StringRefusal> {};

// A string off its side's faces, or not end to end, is refused and the
// model left as it was; one within the distance tolerance (0.0254) of its
// faces is taken (string 1 at 3, the setback 3 beyond it); one the
// section's plane does not meet all along the edge leaves the kernel
// without a section.
TEST_P(StyledBlendStringRefusal, RefusesAndLeavesTheModel) {
    const StringRefusal& c = GetParam();
    styled_blend_data* r = form_0(3, 5);
    c.change(*r);
    const int before = features();
    tag feature = 7;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &feature), c.code);
    if (c.code != 0) {
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), kBlock, 1e-6);
        EXPECT_EQ(faces(), 6);
    } else {
        EXPECT_NEAR(kBlock - volume(), corner_of(3 + 3, 5, 100), 0.02);
    }
}

void top_lines(styled_blend_data& r, double x0, double x1, double x2, double x3, double z) {
    free_string(r.string_1);
    r.string_1 = string_of({line_of(x0, 3, z, x1, 3, z), line_of(x2, 3, z, x3, 3, z)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyledBlendStringRefusal,
    ::testing::Values(
        StringRefusal{"FirstStringOnTheFront", 670533,
                      [](styled_blend_data& r) {
                          free_string(r.string_1);
                          r.string_1 = StyledBlend::front_string(3);
                      }},
        StringRefusal{"SecondStringOnTheTop", 670533,
                      [](styled_blend_data& r) {
                          free_string(r.string_2);
                          r.string_2 = StyledBlend::top_string(5);
                      }},
        StringRefusal{"JustBeyondTheTolerance", 670533,
                      [](styled_blend_data& r) { top_lines(r, 0, 40, 40, 100, 20.03); }},
        StringRefusal{"WithinTheTolerance", 0, [](styled_blend_data& r) { top_lines(r, 0, 40, 40, 100, 20.02); }},
        StringRefusal{"NotEndToEnd", 670533, [](styled_blend_data& r) { top_lines(r, 0, 40, 45, 100, 20); }},
        StringRefusal{"ShorterThanTheEdge", 670405, [](styled_blend_data& r) { top_lines(r, 10, 40, 40, 90, 20); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Save and reopen a blend of form 0: its strings come back, and an edit to
// another string takes (string 1 at 6, value 3 beyond it).
TEST_F(StyledBlend, SaveAndReopenKeepTheContactStrings) {
    styled_blend_data* r = form_0(3, 5);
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
    EXPECT_NEAR(kBlock - volume(), corner_of(3, 5, 100), 0.01);
    styled_blend_data* back = nullptr;
    ASSERT_EQ(KX_STUDIO_init_styled_blend(&back), 0);
    ASSERT_EQ(KX_STUDIO_ask_styled_blend(again, back), 0);
    EXPECT_EQ(back->type, 0);
    ASSERT_NE(back->string_1, nullptr);
    ASSERT_NE(back->string_2, nullptr);
    EXPECT_EQ(back->string_1->per_string[0], 2);
    EXPECT_EQ(back->string_2->per_string[0], 2);
    free_string(back->string_1);
    back->string_1 = top_string(6);
    ASSERT_EQ(KX_STUDIO_edit_styled_blend(back, again), 0);
    EXPECT_NEAR(kBlock - volume(), corner_of(9, 5, 100), 0.01);
    KX_STUDIO_free_styled_blend(&back);
}

// ---- chains that close on themselves ---------------------------------------------

class StyledBlendRim : public StyledBlend {
public:
    // A cylinder of radius 20 and height 30 about z: the work body, its
    // top and side the record's face sets.
    void cylinder(styled_blend_data* r) {
        const char* sizes[2] = {"40", "30"};
        const double axis[6] = {0, 0, 0, 0, 0, 1};
        unsigned int made = 0;
        ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, sizes, 6, axis, 0, nullptr, 0, FEAT_SIGN_NEW, &made), 0);
        body_ = FREC_ask_body(made);
        ASSERT_NEAR(volume(), std::numbers::pi * 400 * 30, 0.01);
        for (int f : host::kernel::faces_of(entity())) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - 30) < 1e-6) r->faces_1[0] = host::kernel::object_of(f);
            if (std::abs(box[2]) < 1e-6 && std::abs(box[5] - 30) < 1e-6) r->faces_2[0] = host::kernel::object_of(f);
        }
    }
};

// The cylinder's top meets its side along one closed circular edge.
// Setbacks 3 on the top and 5 on the side take the corner turned about the
// axis: by Pappus the quarter ellipse's area (1 - pi/4) 15 times the turn
// of its centroid, 3 (5/6 - pi/4) / (1 - pi/4) inside the side.
TEST_F(StyledBlendRim, AClosedRimTakesTheCornerAllRound) {
    styled_blend_data* r = form_1("3", "3");
    set_text(r->law_2.text_1, "5");
    set_text(r->law_2.text_2, "5");
    cylinder(r);
    const double pi = std::numbers::pi;
    const double before = volume();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    const double centroid = 3 * (5.0 / 6 - pi / 4) / (1 - pi / 4);
    const double removed = (1 - pi / 4) * 15 * 2 * pi * (20 - centroid);
    // Within 1 percent (turning the corner about the rim would give 13.5
    // more; the setbacks swapped 9.1 less).
    EXPECT_NEAR(before - volume(), removed, 0.01 * removed);
    // Top, side, bottom and the blend face, lofted in two halves.
    EXPECT_EQ(faces(), 5);
}

// The same rim by closed strings: two half circles of radius 18 on the
// top, two of radius 20 three below it on the side (followed through points
// on them), the setbacks 1 and 2 beyond them: the corner of 3 and 5 within
// 1 percent as above.
TEST_F(StyledBlendRim, ClosedStringsTakeTheSameCorner) {
    styled_blend_data* r = form_0(1, 2);
    cylinder(r);
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag matrix = NULL_TAG;
    ASSERT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
    const double pi = std::numbers::pi;
    const auto circle = [&](double radius, double z) {
        std::vector<tag> halves;
        for (double from : {0.0, pi}) {
            arc_data a{matrix, from, from + pi, {0, 0, z}, radius};
            tag t = NULL_TAG;
            EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0);
            halves.push_back(t);
        }
        return string_of(halves);
    };
    free_string(r->string_1);
    free_string(r->string_2);
    r->string_1 = circle(18, 30);
    r->string_2 = circle(20, 27);
    const double before = volume();
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    const double centroid = 3 * (5.0 / 6 - pi / 4) / (1 - pi / 4);
    const double removed = (1 - pi / 4) * 15 * 2 * pi * (20 - centroid);
    EXPECT_NEAR(before - volume(), removed, 0.01 * removed);
}

// Around a closed chain a law must end where it began: from 3 to 6 is
// refused, the model as it was (3 to 3 is the rim above).
TEST_F(StyledBlendRim, ALawThatDoesNotComeBackIsRefused) {
    styled_blend_data* r = form_1("3", "6");
    cylinder(r);
    const double before = volume();
    const int count = features();
    tag feature = 7;
    EXPECT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 670405);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), count);
    EXPECT_NEAR(volume(), before, 1e-6);
    EXPECT_EQ(faces(), 3);
}

// The four top edges of the block close on themselves: each takes the
// corner of setbacks 3 (top) and 5 (sides) along its length, and at each
// vertical corner the two blends share a 3 x 3 x 5 piece of which both
// take 3 x 3 x 5 (5/3 - pi/2).
TEST_F(StyledBlend, TheBlocksTopRimTakesFourCorners) {
    styled_blend_data* r = form_1("3", "3");
    set_text(r->law_2.text_1, "5");
    set_text(r->law_2.text_2, "5");
    KX_free(r->faces_2);
    r->faces_2 = copy({front(), face_box(100, 0, 0, 100, 50, 20), face_box(0, 50, 0, 100, 50, 20),
                       face_box(0, 0, 0, 0, 50, 20)});
    r->num_faces_2 = 4;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_STUDIO_create_styled_blend(r, &feature), 0);
    const double pi = std::numbers::pi;
    EXPECT_NEAR(kBlock - volume(), (1 - pi / 4) * 15 * 300 - 4 * 45 * (5.0 / 3 - pi / 2), 0.05);
    EXPECT_NE(face_box(3, 3, 20, 97, 47, 20), NULL_TAG);
}

}  // namespace

// The styled-blend record's validation, as creation meets it: one row per
// rule, each on the side that refuses and, where a rule has one, at its
// limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/model/feature/profiles.h"
#include "tests/libkxapi/studio/styled_blend_fixture.h"

namespace {

// Runs the styled blend's creation once per row of a table and checks the code it returns. Each
// run takes a record from the fixture, of form 0 or form 1, lets the row's function change it, and
// passes it to the create call. A non-zero code must come with a null feature, an unchanged
// feature count and the solid as the fixture made it; code 0 must come with a feature. The class
// is declared ahead because a row's function takes the fixture by reference, while the fixture is
// itself parameterised on the row.
class StyledBlendValidation;

// The name becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
struct Rule {
    const char* name;
    // 0 starts from form_0(5, 5); any other value starts from form_1("5", "10").
    int form;
    int code;  // 0: accepted by the validation and made
    std::function<void(StyledBlendValidation&, styled_blend_data&)> change;
};

class StyledBlendValidation : public StyledBlend, public ::testing::WithParamInterface<Rule> {
public:
    // Gives the string of the position the objects (the old one freed).
    static void replace(string_list*& s, const std::vector<tag>& objects) {
        // The string may be null here, unlike in drop, so a row can also fill a position that has
        // none. The reference is to the record's own pointer, and the inner arrays go before the
        // struct that holds their addresses.
        if (s) {
            KX_free(s->per_string);
            KX_free(s->dir);
            KX_free(s->objects);
            KX_free(s);
        }
        s = string_of(objects);
    }
    // Needs a string that is there, since its members are read without a check.
    static void drop(string_list*& s) {
        KX_free(s->per_string);
        KX_free(s->dir);
        KX_free(s->objects);
        KX_free(s);
        // Set through the reference, so the record itself then holds null and the create call sees
        // a missing string rather than a freed one.
        s = nullptr;
    }
    // The point lies on the z axis at height z and the normal is +z, so datum(3) and datum(7) give
    // two parallel planes 4 apart.
    tag datum(double z) const {
        const double point[3] = {0, 0, z}, normal[3] = {0, 0, 1};
        return host::profiles::create_direction_object(part_, 197, point, normal);
    }
};

TEST_P(StyledBlendValidation, RefusesWithItsCode) {
    const Rule& rule = GetParam();
    styled_blend_data* r = rule.form == 0 ? form_0(5, 5) : form_1("5", "10");
    rule.change(*this, *r);
    // Counted after the change has run, so whatever a row creates for itself, such as a datum,
    // belongs to the baseline and is not taken for a leftover of the failed call.
    const int before = features();
    tag feature = NULL_TAG;
    const int st = KX_STUDIO_create_styled_blend(r, &feature);
    EXPECT_EQ(st, rule.code);
    // This covers the 1105023 rows too: they get past the validation, but must leave the model as
    // untouched as a refused record does.
    if (rule.code != 0) {
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        // Fixed figures, not values read before the call, so a row's change must not alter the
        // solid itself.
        EXPECT_NEAR(volume(), 100000, 1e-6);
        EXPECT_EQ(faces(), 6);
    } else {
        EXPECT_NE(feature, NULL_TAG);
    }
}

using S = StyledBlendValidation;
using D = styled_blend_data;

// The functions capture nothing and get the fixture and record as arguments, because the table is
// built before any fixture exists. Most rows break one rule; ToleranceBeforeFaces breaks two, and
// its code shows that the tolerance is checked before the face count.
const Rule kRules[] = {
    {"ToleranceBelowItsLimit", 0, 1395149, [](S&, D& r) { r.tolerance_1 = 1e-11; }},
    {"SecondToleranceBelowItsLimit", 0, 1395149, [](S&, D& r) { r.tolerance_2 = 9e-11; }},
    {"ToleranceBeforeFaces", 0, 1395149, [](S&, D& r) { r.tolerance_1 = 1e-11; r.num_faces_1 = 0; }},
    {"NoFirstFaces", 0, 1395097, [](S&, D& r) { r.num_faces_1 = 0; }},
    {"FirstFaceIsAnEdge", 0, 1395098, [](S& s, D& r) { r.faces_1[0] = s.top_edges()[0]; }},
    {"NoSecondFaces", 0, 1395101, [](S&, D& r) { r.num_faces_2 = 0; }},
    {"SecondFaceIsAnEdge", 0, 1395102, [](S& s, D& r) { r.faces_2[0] = s.front_edges()[0]; }},
    {"TwoDatumPlanes", 0, 1395102,
     [](S& s, D& r) {
         // The array is exchanged for a two-element copy and the count set to match. One plane in
         // the same place passes the validation, so it is the second plane that brings 1395102,
         // the code an edge also gets.
         KX_free(r.faces_2);
         r.faces_2 = S::copy({s.datum(3), s.datum(7)});
         r.num_faces_2 = 2;
     }},
    // One datum plane passes the validation; the blend to it is not built
    // (1105023, not a validation code).
    {"OneDatumPlaneIsValid", 0, 1105023, [](S& s, D& r) { r.faces_2[0] = s.datum(3); }},
    {"OptionThreeAboveThree", 0, 1395134, [](S&, D& r) { r.option_3 = 4; }},
    {"OptionFourBelowZero", 0, 1395134, [](S&, D& r) { r.option_4 = -1; }},
    // Options valid but other than 0: past the validation, not built.
    {"OptionThreeAtThree", 0, 1105023, [](S&, D& r) { r.option_3 = 3; }},
    {"StringZeroOfOneEntity", 0, 1395117, [](S& s, D& r) { S::replace(r.string_0, {s.top_edges()[0]}); }},
    {"StringZeroOfAFace", 0, 1395118, [](S& s, D& r) { S::replace(r.string_0, {s.top_edges()[0], s.top()}); }},
    {"StringZeroOptionsUnchecked", 0, 1105023,
     [](S& s, D& r) {
         // With this string given, option_3 = 9 ends in 1105023, while option_3 = 4 without it is
         // refused with 1395134: the string turns the option's range check off.
         S::replace(r.string_0, s.top_edges());
         r.option_3 = 9;
     }},
    {"NoStringOne", 0, 1395105, [](S&, D& r) { S::drop(r.string_1); }},
    {"NoStringTwo", 0, 1395111, [](S&, D& r) { S::drop(r.string_2); }},
    {"StringOneOfOneEntity", 0, 1395105, [](S& s, D& r) { S::replace(r.string_1, {s.top_edges()[0]}); }},
    {"StringOneOfAFace", 0, 1395107, [](S& s, D& r) { S::replace(r.string_1, {s.top(), s.front()}); }},
    {"StringTwoOfOneEntity", 0, 1395111, [](S& s, D& r) { S::replace(r.string_2, {s.front_edges()[0]}); }},
    {"StringTwoOfAFace", 0, 1395113, [](S& s, D& r) { S::replace(r.string_2, {s.front_edges()[0], s.front()}); }},
    {"TypeTwo", 0, 1395139, [](S&, D& r) { r.type = 2; }},
    {"OptionOneAboveOne", 0, 1395135, [](S&, D& r) { r.option_1 = 2; }},
    {"OptionFiveAboveTwo", 0, 1395136, [](S&, D& r) { r.option_1 = r.option_2 = 1; r.option_5 = 3; }},
    {"OptionFiveUncheckedAlone", 0, 1105023, [](S&, D& r) { r.option_1 = 1; r.option_5 = 3; }},
    {"OptionSixAboveOne", 0, 1395140, [](S&, D& r) { r.option_6 = 2; }},
    {"ShapeZeroWithoutSetback", 0, 1395128, [](S&, D& r) { r.shape_1.value_1 = 9e-11; }},
    {"ShapeOneSecondNegative", 0, 1395129, [](S&, D& r) { r.shape_2.type = 1; r.shape_2.value_2 = -0.5; }},
    {"ShapeOneBothZero", 0, 1395137, [](S&, D& r) { r.shape_2.type = 1; r.shape_2.value_1 = 0; r.shape_2.value_2 = 0; }},
    {"ShapeOneTakesAnyValueFive", 0, 0, [](S&, D& r) { r.shape_2.type = 1; r.shape_2.value_5 = 9.9; }},
    {"ShapeTwoThirdNegative", 0, 1395130, [](S&, D& r) { r.shape_1.type = 2; r.shape_1.value_3 = -1; }},
    {"ShapeTwoValueFiveBelowTen", 0, 1395132, [](S&, D& r) { r.shape_1.type = 2; r.shape_1.value_5 = 9.9; }},
    {"ShapeTwoValueFiveAboveNinety", 0, 1395132, [](S&, D& r) { r.shape_1.type = 2; r.shape_1.value_5 = 90.1; }},
    {"ShapeThreeValueFourAboveHundred", 0, 1395131, [](S&, D& r) { r.shape_2.type = 3; r.shape_2.value_4 = 100.5; }},
    {"ShapeTypeFour", 0, 1395137, [](S&, D& r) { r.shape_1.type = 4; }},
    {"LawThreeTextsOfZero", 1, 1395137,
     [](S&, D& r) {
         // Both texts come to zero, the second only once evaluated (2 - 2 = 0), so the rule has to
         // judge the expression's value and not its text. The code is the one ShapeOneBothZero
         // gets for two plain zeros.
         r.law_1.type = 3;
         set_text(r.law_1.text_1, "0");
         set_text(r.law_1.text_2, "2-2");
     }},
    {"LawZeroTextOfZero", 1, 1395128, [](S&, D& r) { r.law_2.type = 0; set_text(r.law_2.text_1, "0"); }},
    {"LawTwoMiddleNegative", 1, 1395130, [](S&, D& r) { r.law_1.type = 2; set_text(r.law_1.text_3, "-1"); }},
    {"LawTwoValueFiveAboveNinety", 1, 1395132,
     [](S&, D& r) {
         // Type 2 also checks text_3, where "-1" gives 1395130. The "7" satisfies that rule, so
         // 90.1, just over the limit of 90, is what gets refused.
         r.law_1.type = 2;
         set_text(r.law_1.text_3, "7");
         r.law_1.value_5 = 90.1;
     }},
    {"LawTypeFour", 1, 1395137, [](S&, D& r) { r.law_2.type = 4; }},
    {"LawTextNoExpression", 1, 670501, [](S&, D& r) { set_text(r.law_1.text_2, "5+"); }},
    {"StringThreeOfOneEntity", 1, 1395122, [](S& s, D& r) { S::replace(r.string_3, {s.top_edges()[0]}); }},
    {"ValueAAboveFifty", 1, 1395133, [](S&, D& r) { r.value_a = 50.5; }},
    {"ValueBAtFifty", 1, 1105023, [](S&, D& r) { r.value_b = -50; }},
    // The members the blend takes at init's values only: at that value
    // made, one step off refused with the model as it was.
    {"AllAtInitsValues", 1, 0,
     [](S&, D& r) {
         // Every member is written out, so the row does not depend on what form_1 fills in. flag_a
         // is the one whose accepted value is 1; the rows below show both 0 and 2 refused.
         r.flag_a = 1;
         r.flag_b = r.flag_c = r.faces_1_flag = r.faces_2_flag = 0;
         r.option_1 = r.option_2 = r.option_3 = r.option_4 = r.option_5 = r.option_6 = 0;
         // Two limits apply to value_a: 50.5 fails the validation with 1395133, while 0.001 and
         // -0.001 pass it and still end in 1105023, so only 0 is made.
         r.value_a = r.value_b = 0;
     }},
    {"OptionOneOne", 0, 1105023, [](S&, D& r) { r.option_1 = 1; }},
    {"OptionTwoOne", 0, 1105023, [](S&, D& r) { r.option_2 = 1; }},
    {"OptionFourOne", 0, 1105023, [](S&, D& r) { r.option_4 = 1; }},
    {"OptionFiveOne", 0, 1105023, [](S&, D& r) { r.option_5 = 1; }},
    {"OptionSixOne", 0, 1105023, [](S&, D& r) { r.option_6 = 1; }},
    {"FlagAZero", 0, 1105023, [](S&, D& r) { r.flag_a = 0; }},
    {"FlagATwo", 0, 1105023, [](S&, D& r) { r.flag_a = 2; }},
    {"FlagBOne", 0, 1105023, [](S&, D& r) { r.flag_b = 1; }},
    {"FacesOneFlagOne", 0, 1105023, [](S&, D& r) { r.faces_1_flag = 1; }},
    {"FacesTwoFlagOne", 1, 1105023, [](S&, D& r) { r.faces_2_flag = 1; }},
    {"FlagCOne", 1, 1105023, [](S&, D& r) { r.flag_c = 1; }},
    {"ValueAJustAbove", 1, 1105023, [](S&, D& r) { r.value_a = 0.001; }},
    {"ValueAJustBelow", 1, 1105023, [](S&, D& r) { r.value_a = -0.001; }},
    {"ValueBJustAbove", 1, 1105023, [](S&, D& r) { r.value_b = 0.001; }},
    {"StringThreeOfTwoEdges", 1, 1105023, [](S& s, D& r) { S::replace(r.string_3, s.top_edges()); }},
    // Form 0 has no flag_c, value_a or value_b: they do not count.
    {"FormZeroIgnoresFormOnesMembers", 0, 0,
     [](S&, D& r) {
         // In form 1, flag_c = 1 or a value_a other than 0 ends in 1105023; here the same kind of
         // values must not stop the blend from being made.
         r.flag_c = 1;
         r.value_a = 7;
         r.value_b = -3;
     }},
};

// The row's name replaces the default index, giving names such as
// Rules/StyledBlendValidation.RefusesWithItsCode/TypeTwo that can be filtered on.
INSTANTIATE_TEST_SUITE_P(Rules, StyledBlendValidation, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

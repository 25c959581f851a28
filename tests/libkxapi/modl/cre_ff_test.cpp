// Free-form creation: each creator's sheet or body against closed forms
// (through curves, ruled, bounded plane with a hole, a swept tube, a planar
// curve mesh), the target variants with the block, definitions read back,
// the count and method checks as tables, the code translation table, face
// compaction, string directions and the free-form result setting.
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/display.h"
#include "host/store/entities/wcs.h"
#include "host/apps/modeling/freeform/freeform_defs.h"
#include "kx_modl_a_sweep.h"
#include "kx_modl_cre_ff.h"
#include "libkxapi/modl/kx_modl_cre_ff_internal.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
namespace ff = kx::modl::freeform;

using ff_test::Strings;

// Each test builds input curves in the fixture's part, passes them to one KX_MODL creator as
// string lists, then measures the resulting feature or body and often reads its definition back.
// Measured areas and volumes are compared with closed forms, and refused input is compared with an
// exact error code. Base fixtures supply the part, the block body_ and its faces, and the curve
// helpers. SetUp must therefore run before a curve is made, and tests that alter the block rerun
// TearDown and SetUp between cases. Many tests end by expecting marks() to be zero.
class FreeformCreation : public FormFeature, protected ff_test::Curves {
protected:
    // The base SetUp runs first because use_part takes part_, and the curve helpers then create
    // their lines and circles in that part. A test that calls SetUp again in a loop gets both
    // steps, so its next curves land in the new part.
    void SetUp() override {
        FormFeature::SetUp();
        use_part(part_);
    }
    // Shared three-value tolerance record. The through-curves test expects its first entry, 0.001,
    // to come back from the definition. The ruled tests pass a record of their own whose first
    // entry is 0.
    double tol_[3] = {0.001, 0.5, 0.02};
};

TEST_F(FreeformCreation, ThroughThreeCirclesMakesTheCylinderSheetAndSolid) {
    // The same three circles are used for both values of the body option: 0 gives a sheet, judged
    // by area, and 1 gives a solid, judged by volume.
    for (int body_option : {0, 1}) {
        Strings s({{circle(0, 0, 0, 10)}, {circle(0, 0, 10, 10)}, {circle(0, 0, 20, 10)}});
        int patch = 1, align = 1, degree = 3, closed = 0;
        double values[6] = {};
        tag faces[2] = {NULL_TAG, NULL_TAG};
        int cont[2] = {0, 0};
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_thru_curves(&s, nullptr, &patch, &align, values, &degree, &closed, &body_option, 0,
                                             tol_, faces, cont, &f),
                  0);
        ASSERT_NE(f, NULL_TAG);
        if (body_option == 0) {
            // Side of a cylinder of radius 10 and height 20: 2π · 10 · 20 = 400π. The end discs
            // would add 200π, so this value also proves that the sheet is open.
            EXPECT_NEAR(props(f, ZQ_MP_AREA), 400 * kPi, 1e-3);
        } else {
            // The closed solid holds π · 10² · 20 = 2000π.
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 2000 * kPi, 1e-2);
        }
        // Regenerating the model must rebuild the feature from its stored definition, so the
        // volume is measured again afterwards and has to be the same.
        EXPECT_EQ(UPDATE_do_update_no_message(), 0);
        if (body_option == 1) {
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 2000 * kPi, 1e-2);
        }
        EXPECT_EQ(marks(), 0);
        // Read back.
        string_list sections{}, spine{};
        // The 9s in conts and the zeros elsewhere differ from most of the expected answers, so a
        // field the call leaves unwritten tends to show up in the checks below.
        int kind = 0, alignment = 0, deg = 0, flag = 0, option = 0, conts[2] = {9, 9};
        double six[6], rec[3];
        tag rf[2];
        ASSERT_EQ(KX_MODL_ask_thru_curves(f, &sections, &spine, &kind, &alignment, six, &deg, &flag, &option, rec, rf,
                                          conts),
                  0);
        EXPECT_EQ(sections.count, 3);
        // Creation got a null spine, and the definition reports that as a list with count 0.
        EXPECT_EQ(spine.count, 0);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(alignment, 1);
        EXPECT_EQ(option, body_option);
        EXPECT_DOUBLE_EQ(rec[0], 0.001);
        // The ask call fills lists that the caller has to release. The spine list is released too,
        // although its count is 0.
        KX_MODL_free_string_list(&sections);
        KX_MODL_free_string_list(&spine);
    }
}

TEST_F(FreeformCreation, RuledBetweenTwoCirclesIsAFrustumSide) {
    Strings s({{circle(0, 0, 0, 10)}, {circle(0, 0, 10, 5)}});
    int align = 1, end = 0, body = 0;
    double values[6] = {};
    double zero_tol[3] = {0, 0.5, 0.02};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_ruled(&s, nullptr, &align, values, &end, &body, 0, zero_tol, &f), 0);
    // Frustum side π(r1 + r2)s with radii 10 and 5 over height 10: the slant s is √(5² + 10²) =
    // 11.1803, so the area is π · 15 · 11.1803 = 526.861.
    EXPECT_NEAR(props(f, ZQ_MP_AREA), 526.861, 1e-3);
    string_list sections{}, spine{};
    int alignment = 0, option = 9;
    double six[6], rec[3];
    ASSERT_EQ(KX_MODL_ask_ruled(f, &sections, &spine, &alignment, six, &option, rec), 0);
    EXPECT_EQ(sections.count, 2);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(option, 0);
    KX_MODL_free_string_list(&sections);
    KX_MODL_free_string_list(&spine);
}

TEST_F(FreeformCreation, BoundedPlaneCutsItsHole) {
    // The hole first: the outer boundary is found by itself.
    std::vector<tag> rect = rectangle(0, 0, 40, 30);
    // The 40 by 30 rectangle is the second string, so a creator that took the first string as the
    // outer boundary would fail the area check.
    Strings s({{circle(20, 15, 0, 5)}, rect});
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bplane(&s, tol_, &f), 0);
    // The rectangle less the hole: 40 · 30 = 1200 minus π · 5² = 25π.
    EXPECT_NEAR(props(f, ZQ_MP_AREA), 1200 - 25 * kPi, 1e-3);
    string_list boundaries{};
    double rec[3];
    ASSERT_EQ(KX_MODL_ask_bplane(f, &boundaries, rec), 0);
    EXPECT_EQ(boundaries.count, 2);
    KX_MODL_free_string_list(&boundaries);
}

TEST_F(FreeformCreation, BoundedPlaneRefusesCrossingAndNonPlanarBoundaries) {
    const tag before_count = 0;
    (void)before_count;
    {
        // The circle is centred on the side x = 40 and reaches from x = 35 to 45, so the two
        // boundaries cross. The code 875081 is also what the table test expects for host code
        // 670242.
        Strings s({rectangle(0, 0, 40, 30), {circle(40, 15, 0, 5)}});
        // Starting from 1 rather than NULL_TAG makes the check below prove that the refused call
        // itself cleared the output.
        tag f = 1;
        EXPECT_EQ(KX_MODL_create_bplane(&s, tol_, &f), 875081);
        EXPECT_EQ(f, NULL_TAG);
    }
    {
        // Seen from above the circle lies well inside the rectangle, but it sits at z = 3 while
        // the rectangle is at z = 0, so no single plane holds both.
        Strings s({rectangle(0, 0, 40, 30), {circle(20, 15, 3, 5)}});
        tag f = 1;
        EXPECT_EQ(KX_MODL_create_bplane(&s, tol_, &f), 875112);
    }
    {
        // The sides do not meet: the strings do not chain.
        Strings s({{line({0, 0, 0, 10, 0, 0}), line({11, 0, 0, 11, 10, 0})}});
        // The first line ends at (10, 0, 0) and the second starts at (11, 0, 0), a gap of 1
        // against a first tolerance of 0.001.
        tag f = 1;
        EXPECT_EQ(KX_MODL_create_bplane(&s, tol_, &f), 875058);
    }
    EXPECT_EQ(marks(), 0);
}

TEST_F(FreeformCreation, SweptCircleAlongAQuarterArcIsATube) {
    const Tube tube = quarter_tube(0);
    const tag guide = tube.guide, section = tube.ring;
    Strings g({{guide}}), s({{section}});
    sweep_method orient{1, 0, 0, {0, 0, 0}, nullptr}, scale{1, 0, 0, {1, 0, 0}, nullptr};
    int align = 1, method = 1, body = 1;
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_sweep(&g, &s, nullptr, &orient, &scale, &align, &method, &body, tol_, nullptr, &f), 0);
    // Volume of a swept ring is its area times the path of its centre: πr² · (π/2)R. The expected
    // 100π² therefore relies on quarter_tube giving r²R = 200.
    EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 100 * kPi * kPi, 1e-2);
    string_list guides{}, sections{}, spine{};
    sweep_method o{}, sc{};
    int alignment = 0, third = 0, option = 0;
    double rec[3];
    ASSERT_EQ(KX_MODL_ask_sweep(f, &guides, &sections, &spine, &o, &sc, &alignment, &third, &option, rec), 0);
    EXPECT_EQ(guides.count, 1);
    EXPECT_EQ(sections.count, 1);
    EXPECT_EQ(o.method, 1);
    EXPECT_EQ(sc.method, 1);
    EXPECT_DOUBLE_EQ(sc.values[0], 1.0);
    EXPECT_EQ(option, 1);
    for (string_list* l : {&guides, &sections, &spine}) KX_MODL_free_string_list(l);
    EXPECT_EQ(marks(), 0);
}

TEST_F(FreeformCreation, CurveMeshOverAPlanarGridLiesInItsPlane) {
    // Three lines along x at y = 0, 10 and 20 are met by three along y at x = 0, 15 and 30. Each
    // line reaches across the whole grid, so every primary meets every cross string.
    Strings primary({{line({0, 0, 5, 30, 0, 5})}, {line({0, 10, 5, 30, 10, 5})}, {line({0, 20, 5, 30, 20, 5})}});
    Strings cross({{line({0, 0, 5, 0, 20, 5})}, {line({15, 0, 5, 15, 20, 5})}, {line({30, 0, 5, 30, 20, 5})}});
    int end = 0, method = 1, body = 0, flag = 0;
    tag faces[4] = {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG};
    int cont[4] = {};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_curve_mesh(&primary, &cross, nullptr, &end, &method, &body, &flag, 2, tol_, faces, cont,
                                        &f),
              0);
    // The grid spans 30 by 20, hence 600. The next check reads the third centroid component, z,
    // which must stay at the lines' height of 5.
    EXPECT_NEAR(props(f, ZQ_MP_AREA), 600, 1e-6);
    EXPECT_NEAR(props(f, ZQ_MP_CENTROID + 2), 5, 1e-9);
    string_list p{}, c{}, sp{};
    int option = 0, mflag = 0, m0 = 0, conts[4];
    double rec[3];
    tag rf[4];
    ASSERT_EQ(KX_MODL_ask_curve_mesh(f, &p, &c, &sp, &option, &mflag, &m0, rec, rf, conts), 0);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(sp.count, 0);
    for (string_list* l : {&p, &c, &sp}) KX_MODL_free_string_list(l);
}

TEST_F(FreeformCreation, ThroughCurvesTargetVariantCombinesWithTheBlock) {
    struct Case {
        int boolean;
        double volume;
    };
    // A cylinder of radius 10 from z = 10 to 30 about (50, 25): half inside the block.
    const double cyl = kPi * 100 * 20, inside = kPi * 100 * 10;
    // The cylinder holds 2000π, of which 1000π is inside the block. Type 0 leaves the block alone,
    // 1 adds only the outer 1000π, 2 removes the inner 1000π and 3 keeps just that inner part.
    for (const Case& c : {Case{0, kBlockVolume}, Case{1, kBlockVolume + cyl - inside},
                          Case{2, kBlockVolume - inside}, Case{3, inside}}) {
        SCOPED_TRACE(c.boolean);
        Strings s({{circle(50, 25, 10, 10)}, {circle(50, 25, 20, 10)}, {circle(50, 25, 30, 10)}});
        int patch = 1, align = 1, degree = 3, closed = 0, body = 1;
        double values[6] = {};
        tag faces[2] = {};
        int cont[2] = {};
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_thru_curves1(&s, nullptr, &patch, &align, values, &degree, &closed, nullptr, &body,
                                              c.boolean, body_, tol_, faces, cont, nullptr, nullptr, &f),
                  0);
        EXPECT_NEAR(volume(), c.volume, 1e-5 * c.volume);  // the loft is a fitted spline
        // Types 1 to 3 change the block itself, so each case needs a fresh one. Ending on SetUp
        // also leaves a live fixture for the TearDown that the test framework runs after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(FreeformCreation, RuledAndCurveMeshTargetVariantsByBooleanType) {
    struct Case {
        int boolean;
        double volume;
    };
    // The ruled solid: a cylinder of radius 10 from z = 10 to 30 about (50, 25), half inside the block.
    const double cyl = kPi * 100 * 20, inside = kPi * 100 * 10;
    for (const Case& c : {Case{0, kBlockVolume}, Case{1, kBlockVolume + cyl - inside},
                          Case{2, kBlockVolume - inside}, Case{3, inside}}) {
        SCOPED_TRACE(c.boolean);
        // Two equal circles joined by straight rulings give the cylinder directly, and the volume
        // check here is ten times tighter than the one for the lofted variant.
        Strings s({{circle(50, 25, 10, 10)}, {circle(50, 25, 30, 10)}});
        int align = 1, end = 0, body = 1;
        double values[6] = {};
        double zero_tol[3] = {0, 0.5, 0.02};
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_ruled1(&s, nullptr, &align, values, &end, &body, c.boolean, body_, zero_tol, &f), 0);
        ASSERT_NE(f, NULL_TAG);
        EXPECT_NEAR(volume(), c.volume, 1e-6 * c.volume);
        // Type 0 puts the solid in a body of its own, measured separately. The other types must
        // keep the target's tag, so callers holding body_ can still use it after the operation.
        if (c.boolean == 0) {
            EXPECT_NE(FREC_ask_body(f), body_);
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), cyl, 1e-6 * cyl);
        } else {
            EXPECT_EQ(FREC_ask_body(f), body_);
        }
        EXPECT_EQ(marks(), 0);
        TearDown();
        SetUp();
    }
    // A curve mesh makes a sheet: whatever the boolean type, it stays a
    // sheet of its own beside the block.
    for (int boolean : {0, 1, 2, 3}) {
        SCOPED_TRACE(boolean);
        Strings primary({{line({0, 0, 40, 30, 0, 40})}, {line({0, 20, 40, 30, 20, 40})}});
        Strings cross({{line({0, 0, 40, 0, 20, 40})}, {line({30, 0, 40, 30, 20, 40})}});
        int end = 0, method = 1, body = 1, flag = 0;
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_curve_mesh1(&primary, &cross, nullptr, &end, &method, &body, nullptr, &flag, boolean,
                                             body_, tol_, nullptr, nullptr, nullptr, &f),
                  0);
        ASSERT_NE(f, NULL_TAG);
        EXPECT_NE(FREC_ask_body(f), body_);
        EXPECT_NEAR(props(f, ZQ_MP_AREA), 600, 1e-6);
        EXPECT_NEAR(volume(), kBlockVolume, 1e-6);
        EXPECT_EQ(marks(), 0);
    }
}

// Each row breaks one rule of a creator's arguments and pairs the call with the code it must
// answer.
TEST_F(FreeformCreation, CountAndMethodChecksAnswerBeforeAnyMark) {
    Strings two({{circle(0, 0, 0, 10)}, {circle(0, 0, 10, 10)}});
    Strings one({{circle(0, 0, 0, 10)}});
    // Despite its name, bad is also the valid 0 for several arguments. It stays 0 through row 14;
    // row 15 sets it to 3 inside its own argument list, and row 16 then passes 3 as its body
    // option. Rows using bad therefore can't be reordered freely.
    int bad = 0, one_i = 1, two_i = 2, seven = 7;
    double values[6] = {};
    tag f = 1;
    struct Row {
        int expected;
        int got;
    };
    // The first field is the method. o8 is refused as an orientation, s6 and s2 as scales for a
    // single guide, while o is accepted in both places so that other arguments can be tested.
    sweep_method o{1, 0, 0, {}, nullptr}, s6{6, 0, 0, {}, nullptr}, s2{2, 3, 0, {}, nullptr}, o8{8, 0, 0, {}, nullptr};
    // The calls run while this list is built, in the order written, because braced initializers
    // are evaluated left to right. The loop below only compares stored results, so one mismatch
    // doesn't hide the rest.
    const std::vector<Row> rows = {
        {875055, KX_MODL_create_sweep(&one, &one, nullptr, &o, &o, &bad, &one_i, &one_i, tol_, nullptr, &f)},
        {875079, KX_MODL_create_sweep(nullptr, &one, nullptr, &o, &o, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875091, KX_MODL_create_sweep(&one, &one, &two, &o, &o, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875085, KX_MODL_create_sweep(&one, nullptr, nullptr, &o, &o, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875072, KX_MODL_create_sweep(&one, &one, nullptr, &o8, &o, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875066, KX_MODL_create_sweep(&one, &one, nullptr, &o, &s6, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875063, KX_MODL_create_sweep(&one, &one, nullptr, &o, &s2, &one_i, &one_i, &one_i, tol_, nullptr, &f)},
        {875054, KX_MODL_create_sweep(&one, &two, nullptr, &o, &o, &one_i, &bad, &one_i, tol_, nullptr, &f)},
        {875097, KX_MODL_create_curve_mesh(&one, &two, nullptr, &bad, &one_i, &one_i, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875103, KX_MODL_create_curve_mesh(&two, &one, nullptr, &bad, &one_i, &one_i, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875056, KX_MODL_create_curve_mesh(&two, &two, nullptr, &bad, &bad, &one_i, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875192, KX_MODL_create_curve_mesh(&two, &two, nullptr, &bad, &one_i, &one_i, &two_i, 0, tol_, nullptr, nullptr, &f)},
        {875057, KX_MODL_create_curve_mesh(&two, &two, nullptr, &seven, &one_i, &one_i, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875085, KX_MODL_create_thru_curves(&one, nullptr, &one_i, &one_i, values, &one_i, &bad, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875055, KX_MODL_create_thru_curves(&two, nullptr, &one_i, &seven, values, &one_i, &bad, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875053, KX_MODL_create_thru_curves(&two, nullptr, &one_i, (bad = 3, &bad), values, &one_i, &bad, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875059, KX_MODL_create_thru_curves(&two, nullptr, &seven, &one_i, values, &one_i, &one_i, &bad, 0, tol_, nullptr, nullptr, &f)},
        {875061, KX_MODL_create_thru_curves(&two, nullptr, &two_i, &one_i, values, &one_i, &one_i, &one_i, 0, tol_, nullptr, nullptr, &f)},
        {875085, KX_MODL_create_ruled(&one, nullptr, &one_i, values, &one_i, &one_i, 0, tol_, &f)},
        {875057, KX_MODL_create_ruled(&two, nullptr, &one_i, values, &seven, &one_i, 0, tol_, &f)},
        {875085, KX_MODL_create_bplane(nullptr, tol_, &f)},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(marks(), 0);
}

// With patch kind 2 and degree 3, four sections are needed and three are refused. Lowering the
// degree to 2 makes three enough, and the same strings then succeed, so the refusal must have left
// them usable.
TEST_F(FreeformCreation, PatchKindTwoNeedsDegreePlusOneSections) {
    Strings three({{circle(0, 0, 0, 10)}, {circle(0, 0, 10, 10)}, {circle(0, 0, 20, 10)}});
    int patch = 2, align = 1, degree = 3, closed = 0, body = 0;
    double values[6] = {};
    tag f = 1;
    EXPECT_EQ(KX_MODL_create_thru_curves(&three, nullptr, &patch, &align, values, &degree, &closed, &body, 0, tol_,
                                         nullptr, nullptr, &f),
              875085);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(marks(), 0);
    degree = 2;
    EXPECT_EQ(KX_MODL_create_thru_curves(&three, nullptr, &patch, &align, values, &degree, &closed, &body, 0, tol_,
                                         nullptr, nullptr, &f),
              0);
}

TEST_F(FreeformCreation, CurveMeshCompactsTheCallersFaces) {
    Strings primary({{line({0, 0, 5, 30, 0, 5})}, {line({0, 20, 5, 30, 20, 5})}});
    Strings cross({{line({0, 0, 5, 0, 20, 5})}, {line({30, 0, 5, 30, 20, 5})}});
    int end = 0, method = 1, body = 0, flag = 0;
    // The gaps are deliberate: the call rewrites the caller's own array, moving real faces to the
    // front in their order and NULL_TAG to the back. {null, top, null, side} becomes {top, side,
    // null, null}.
    tag faces[4] = {NULL_TAG, top_, NULL_TAG, side_};
    int cont[4] = {0, 1, 0, 1};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_curve_mesh(&primary, &cross, nullptr, &end, &method, &body, &flag, 0, tol_, faces, cont,
                                        &f),
              0);
    EXPECT_EQ(faces[0], top_);
    EXPECT_EQ(faces[1], side_);
    EXPECT_EQ(faces[2], NULL_TAG);
    EXPECT_EQ(faces[3], NULL_TAG);
}

TEST(FreeformCodes, TranslationTableInFull) {
    const std::vector<std::array<int, 2>> table = {
        {670018, 875105}, {670039, 875068}, {670041, 875372}, {670047, 875044}, {670069, 875059},
        {670071, 875061}, {670072, 875377}, {670113, 875060}, {670155, 875058}, {670157, 875288},
        {670158, 875240}, {670159, 875062}, {670173, 875064}, {670174, 875065}, {670175, 875067},
        {670217, 875071}, {670218, 875070}, {670220, 875074}, {670221, 875069}, {670223, 875077},
        {670224, 875078}, {670226, 875075}, {670227, 875086}, {670228, 875082}, {670232, 875083},
        {670241, 875084}, {670242, 875081}, {670252, 875085}, {670267, 875087}, {670268, 875088},
        {670274, 875089}, {670275, 875090}, {670307, 875091}, {670330, 875092}, {670333, 875053},
        {670334, 875073}, {670335, 875080}, {670336, 875076}, {670337, 875057}, {670340, 875056},
        {670341, 875093}, {670342, 875094}, {670343, 875095}, {670344, 875096}, {670345, 875097},
        {670348, 875098}, {670350, 875099}, {670351, 875100}, {670353, 875101}, {670354, 875102},
        {670356, 875103}, {670358, 875104}, {670359, 875192}, {670365, 875377}, {670366, 875373},
        {670368, 875385}, {671019, 875113}, {671410, 875055}};
    // Guards the table against a row lost in editing. Host codes are unique but results are not:
    // 670072 and 670365 both give 875377.
    ASSERT_EQ(table.size(), 58u);
    for (const auto& [host, code] : table) EXPECT_EQ(ff::translate_free_form_code(host), code) << host;
    // Codes outside the table come back unchanged: success, a neighbour of a listed code (670019
    // beside 670018), and 875044, which is itself a result, so translating it a second time does
    // no harm.
    for (int pass : {0, 670971, 670019, 875044}) EXPECT_EQ(ff::translate_free_form_code(pass), pass);
}

TEST(FreeformCodes, RoleBands) {
    // Rows are roles, columns are classes 1 to 9. Classes 3, 7, 8 and 9 give the same code for
    // each role; the others rise by 6 per role, so class 1 of role 2 is 875080 + 2 · 6 = 875092.
    const int bands[5][9] = {{875080, 875076, 875058, 875077, 875078, 875075, 875105, 875052, 875052},
                             {875086, 875082, 875058, 875083, 875084, 875081, 875105, 875052, 875052},
                             {875092, 875088, 875058, 875089, 875090, 875087, 875105, 875052, 875052},
                             {875098, 875094, 875058, 875095, 875096, 875093, 875105, 875052, 875052},
                             {875104, 875100, 875058, 875101, 875102, 875099, 875105, 875052, 875052}};
    for (int r = 0; r < 5; ++r)
        for (int c = 1; c <= 9; ++c) EXPECT_EQ(ff::class_code(static_cast<ff::Role>(r), c), bands[r][c - 1]);
    // Class 0 lies below the table's columns and gets the same code as classes 8 and 9.
    EXPECT_EQ(ff::class_code(ff::Role::cross, 0), 875052);
}

TEST_F(FreeformCreation, FreeFormResultSetting) {
    int r = 9;
    // The setting is kept as a flag: 5 goes in and 1 is read back. The second half stores 0, which
    // also leaves the flag off at the end.
    EXPECT_EQ(KX_MODL_set_free_form_result(5), 0);
    EXPECT_EQ(KX_MODL_ask_free_form_result(&r), 0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(KX_MODL_set_free_form_result(0), 0);
    EXPECT_EQ(KX_MODL_ask_free_form_result(&r), 0);
    EXPECT_EQ(r, 0);
}

TEST_F(FreeformCreation, StringDirectionsOnCurvesAndEdges) {
    const tag l = line({0, 0, 0, 10, 0, 0});
    // The point picks the end of the string: 0.1 along the 10 long line is nearest its start and
    // gives 1, while 9.9 is nearest its end and gives -1.
    double near_start[3] = {0.1, 0, 0}, near_end[3] = {9.9, 0, 0};
    int d = 0;
    EXPECT_EQ(KX_MODL_get_curve_edge_direction(near_start, l, &d), 0);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(KX_MODL_get_curve_edge_direction(near_end, l, &d), 0);
    EXPECT_EQ(d, -1);
    // A face is neither a curve nor an edge, so it is refused with a code of its own.
    EXPECT_EQ(KX_MODL_get_curve_edge_direction(near_end, top_, &d), 875033);
    // An edge of the block.
    const std::vector<int> edges = host::kernel::edges_of(host::kernel::entity_of(body_));
    const tag edge = host::kernel::object_of(edges[0]);
    EXPECT_EQ(KX_MODL_get_curve_edge_direction(near_end, edge, &d), 0);
    // Which edge comes first in the list, and how it runs, isn't fixed here, so only a valid
    // direction is required.
    EXPECT_TRUE(d == 1 || d == -1);
    // The same line in both strings shows that each direction comes from the point with the same
    // index: point 0 near the start gives 1, point 1 near the end gives -1.
    Strings s({{l}, {l}});
    double points[2][3] = {{0.1, 0, 0}, {9.9, 0, 0}};
    EXPECT_EQ(KX_MODL_assign_string_directions(points, &s), 0);
    EXPECT_EQ(s.dir[0], 1);
    EXPECT_EQ(s.dir[1], -1);
    // With no strings there is no point to read, so a null point array is accepted.
    Strings none(std::initializer_list<std::vector<tag>>{});
    EXPECT_EQ(KX_MODL_assign_string_directions(nullptr, &none), 0);
    // No record at all is refused with the code of its position.
    EXPECT_EQ(KX_MODL_assign_string_directions(points, nullptr), 1105005);
}

}  // namespace

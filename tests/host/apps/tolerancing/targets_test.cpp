// Datum targets of the service: a target made from datum data with its
// type, held by its datum's feature and read back; refusals that leave the
// data and the model as they were; undo; the target transform of a face;
// the boundary, trim and thickening of an area measured by the kernel;
// system names of expressions.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerance_targets.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// Tests datum targets and the sheet steps that build a target's area. The fixture puts datum A on
// the bottom face and a point on that face; make then sends a target type through datum data, as a
// caller of the service would, and hands back the new tag or the error code. The area tests go
// from a face's transform to a sheet, curves, a trim and a thickened body, and check areas and
// volumes with measure.
class Targets : public ToleranceFeatureTest {
protected:
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        a_ = make_feature({bottom_});
        datum_ = make_datum(a_, "A");
        // The point lies on the bottom face, z = 0, and 30 from the hole's axis at (50, 25). An
        // annulus of outer radius 6 around it therefore stays clear of the hole, whose radius is
        // 10.
        const double at[3] = {20, 25, 0};
        ES_create_point(at, &point_);
    }

    // A target of the type made through datum data; 0 when refused (*code).
    unsigned int make(const TOL_FEAT_target_type_t& type, int* code = nullptr) {
        TOL_FEAT_datum_data_t* data = TOL_FEAT_alloc_datum_data();
        unsigned int made = 0;
        TOL_FEAT_datum_type_t t{};
        t.kind = type.kind;
        t.target = &type;
        // Both calls run inside raised, so a refusal by either one still reaches the freeing
        // below. The tag then stays 0, because the assignment is never carried out.
        const int rc = raised([&] {
            TOL_FEAT_set_datum_type(data, &t);
            made = TOL_FEAT_create_datum(part_, data, nullptr);
        });
        // What the record holds is freed first and the record itself after it, since the first
        // call still needs the record.
        TOL_FEAT_free_datum_data(data);
        SM_free(data);
        if (code) *code = rc;
        return made;
    }
    TOL_FEAT_target_type_t point_type() const {
        TOL_FEAT_target_type_t t{};
        t.kind = TOL_DATUM_POINT_TARGET;
        t.datum = datum_;
        t.points[0] = point_;
        t.target_item = 17;
        return t;
    }
    static double measure(unsigned int body, int which) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(body), p);
        return p[which];
    }

    unsigned int a_ = 0, datum_ = 0, point_ = 0;
};

TEST_F(Targets, ATargetIsHeldByItsDatumsFeatureAndUndoRemovesIt) {
    int st = 0;
    // Set after the fixture has made the datum, so the undo removes the target alone and the datum
    // can still be asked for its targets.
    const unsigned int mark = UNDO_JQ_set_mark(1, "target", &st);
    const unsigned int target = make(point_type());
    ASSERT_NE(target, 0u);
    EXPECT_EQ(TOL_FEAT_is_target(target), 1);
    EXPECT_EQ(TOL_FEAT_is_target(datum_), 0);
    EXPECT_EQ(TOL_FEAT_ask_datum_of_target(target), datum_);
    int n = 0;
    unsigned int* held = nullptr;
    // The list is handed over to the caller, who frees it with SM_free. The datum comes first and
    // its target after it.
    TOL_FEAT_ask_datums_of_feature(a_, &n, &held);
    EXPECT_EQ(std::vector<unsigned int>(held, held + n), (std::vector<unsigned int>{datum_, target}));
    SM_free(held);
    TOL_FEAT_target_type_t t{};
    TOL_FEAT_ask_datum_type(target, &t);
    EXPECT_EQ(t.kind, TOL_DATUM_POINT_TARGET);
    EXPECT_EQ(t.points[0], point_);
    EXPECT_EQ(t.target_item, 17);
    TOL_FEAT_free_target_type(&t);

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "target"), 0);
    EXPECT_EQ(TOL_FEAT_is_target(target), 0);
    TOL_FEAT_ask_targets_of_datum(datum_, &n, &held);
    EXPECT_EQ(n, 0);
    SM_free(held);
}

TEST_F(Targets, RefusedTypesMakeNothing) {
    const unsigned int plain = make_feature({top_});
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the feature's tag is
        // passed in as an argument.
        void (*change)(TOL_FEAT_target_type_t&, unsigned int plain);
        int code;
    };
    const Case cases[] = {
        {"kind 2", [](TOL_FEAT_target_type_t& t, unsigned int) { t.kind = 2; }, HOST_ERR_BAD_ARGUMENT},
        {"a feature as the datum", [](TOL_FEAT_target_type_t& t, unsigned int p) { t.datum = p; }, HOST_ERR_BAD_ARGUMENT},
        {"a feature as the point", [](TOL_FEAT_target_type_t& t, unsigned int p) { t.points[0] = p; }, HOST_ERR_WRONG_CLASS},
        {"a sheet on a point target", [](TOL_FEAT_target_type_t& t, unsigned int p) { t.sheet = p; }, HOST_ERR_BAD_ARGUMENT},
        {"a trim vector not finite", [](TOL_FEAT_target_type_t& t, unsigned int) { t.trim_vector[1] = NAN; }, HOST_ERR_BAD_ARGUMENT},
    };
    // Counted after the plain feature is made, so that any object left behind by a refused target
    // would show.
    const int before = host::tolerancing::live_objects(part_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOL_FEAT_target_type_t t = point_type();
        c.change(t, plain);
        int code = 0;
        EXPECT_EQ(make(t, &code), 0u);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(host::tolerancing::live_objects(part_), before);
    }
}

TEST_F(Targets, TheTransformLiesOnThePlanarFace) {
    double m[12] = {};
    const double above[3] = {30, 12, 7};
    unsigned int off = 0;
    ES_create_point(above, &off);
    // The matrix has three rows of four: the origin stands in elements 3, 7 and 11, and the axes
    // X, Y and Z are the columns starting at 0, 1 and 2. The point (30, 12, 7) thus gives the
    // origin (30, 12, 0).
    ASSERT_EQ(TOL_FEAT_target_infer_xform(a_, off, m), 1);
    // Origin: the point dropped onto z = 0; Z the outward normal -z; X and Y
    // square to it.
    EXPECT_NEAR(m[3], 30, 1e-12);
    EXPECT_NEAR(m[7], 12, 1e-12);
    EXPECT_NEAR(m[11], 0, 1e-12);
    EXPECT_NEAR(m[10], -1, 1e-12);
    EXPECT_NEAR(m[0] * m[2] + m[4] * m[6] + m[8] * m[10], 0, 1e-12);
    EXPECT_NEAR(m[1] * m[1] + m[5] * m[5] + m[9] * m[9], 1, 1e-12);
    // A feature of a cylinder only has no plane.
    EXPECT_EQ(TOL_FEAT_target_infer_xform(make_feature({hole_}), off, m), 0);
}

TEST_F(Targets, AnAnnulusOnTheFaceIsTrimmedAndThickened) {
    double m[12] = {};
    ASSERT_EQ(TOL_FEAT_target_infer_xform(a_, point_, m), 1);
    unsigned int sheet = 0, body = 0, curves[4] = {};
    int count = 0;
    ASSERT_EQ(TOL_FEAT_sheet_make_sheet(a_, 1, &bottom_, &sheet), 0);
    // The bottom face: 100 x 50 less the through hole of diameter 20.
    EXPECT_NEAR(measure(sheet, ZQ_MP_AREA), 5000 - 100 * std::numbers::pi, 1e-6);
    // Outer and inner diameter. The radii 6 and 2.5 leave an area of (36 - 6.25) pi, about 93.46,
    // and a thickness of 1.5 makes that a volume of about 140.19.
    const double values[2] = {12, 5};
    ASSERT_EQ(TOL_FEAT_sheet_make_curves(m, 1, values, &count, curves), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(TOL_FEAT_sheet_trim_with_curves(sheet, count, curves), 0);
    EXPECT_NEAR(measure(sheet, ZQ_MP_AREA), (36 - 6.25) * std::numbers::pi, 1e-6);
    ASSERT_EQ(TOL_FEAT_sheet_thicken_sheet(sheet, 1.5, &body), 0);
    EXPECT_NEAR(measure(body, ZQ_MP_VOLUME), 1.5 * (36 - 6.25) * std::numbers::pi, 1e-6);
    // The sheet stays as it was.
    EXPECT_NEAR(measure(sheet, ZQ_MP_AREA), (36 - 6.25) * std::numbers::pi, 1e-6);
}

TEST_F(Targets, AreaStepsAnswerTheirCodesAndChangeNothing) {
    double m[12] = {};
    ASSERT_EQ(TOL_FEAT_target_infer_xform(a_, point_, m), 1);
    // The outputs start with values other than 0, so the checks can tell that a refused call
    // clears them.
    unsigned int curves[4] = {7, 7, 7, 7};
    int count = 3;
    const double flat[2] = {10, 0};
    EXPECT_EQ(TOL_FEAT_sheet_make_curves(m, 0, flat, &count, curves), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(curves[0], 0u);
    unsigned int body = 5;
    EXPECT_EQ(TOL_FEAT_sheet_thicken_sheet(bottom_, 1, &body), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(body, 0u);
    // A rectangle off the face leaves nothing of the sheet.
    unsigned int sheet = 0;
    ASSERT_EQ(TOL_FEAT_sheet_make_sheet(a_, 1, &bottom_, &sheet), 0);
    const double rect[2] = {4, 3};
    // Moves the origin to x = 500, far past the block's length of 100, so the 4 by 3 rectangle
    // cannot meet the sheet.
    m[3] = 500;
    ASSERT_EQ(TOL_FEAT_sheet_make_curves(m, 0, rect, &count, curves), 0);
    const double area = measure(sheet, ZQ_MP_AREA);
    EXPECT_NE(TOL_FEAT_sheet_trim_with_curves(sheet, count, curves), 0);
    EXPECT_NEAR(measure(sheet, ZQ_MP_AREA), area, 1e-9);
    // An empty result is turned into the general code for a step not done; 0 and the argument
    // error pass through unchanged.
    EXPECT_EQ(TOL_FEAT_sheet_convert_sheet_error(KERNEL_ERR_EMPTY_RESULT), KERNEL_ERR_NOT_DONE);
    EXPECT_EQ(TOL_FEAT_sheet_convert_sheet_error(0), 0);
    EXPECT_EQ(TOL_FEAT_sheet_convert_sheet_error(HOST_ERR_BAD_ARGUMENT), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(Targets, SystemNamesPassOverNamesInUse) {
    char* first = EXP_create_system_name(part_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part_, first), 0u);
    // Taken, the name is passed over.
    ASSERT_EQ(HoledBlockTest::make((std::string(first) + "=3").c_str()), 0);
    char* second = EXP_create_system_name(part_);
    EXPECT_STRNE(second, first);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part_, second), 0u);
    SM_free(first);
    SM_free(second);
}

}  // namespace

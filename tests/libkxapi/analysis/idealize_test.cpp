// Idealization features through the interface: a 100 x 50 x 20 block with
// through holes of 4 and 12 mm, the holes below the limit taken off, the
// limit itself kept, the region's hole alone, edits, read-backs and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/apps/analysis/sf_idealize.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

namespace hk = host::kernel;

// The tests tell which holes are left from the volume alone. The plain block is 100000; the 4 mm
// hole takes about 251.33 and the 12 mm hole about 2261.95, so the body starts at about 97486.73.
// The possible results lie far further apart than the 1e-6 tolerance.
constexpr double kBlock = 100.0 * 50.0 * 20.0;
// The height is the block's 20, not the cylinder's 22, because only the length inside the block is
// cut away.
double hole_volume(double diameter) { return M_PI * diameter * diameter / 4.0 * 20.0; }

// Fixture with the drilled block and an empty parameter set, parms_, for each test. The tests fill
// the set with expression tags, make the feature, then measure the body. Parameter sets and
// regions that a call hands out are freed by the test that asked for them; parms_ belongs to the
// fixture.
class IdealizeTest : public sftest::SfTest {
protected:
    void SetUp() override {
        SfTest::SetUp();
        master_with_block();
        // Each cylinder runs from z = -1 to z = 21, past both flat faces of the block, so the cut
        // is a true through hole with no end face left inside. At x = 25 and x = 70 the holes are
        // well apart, so that one can go without touching the other.
        for (const auto& [x, diameter] : {std::pair{25.0, "4"}, std::pair{70.0, "12"}}) {
            double origin[3] = {x, 25.0, -1.0}, up[3] = {0, 0, 1};
            tag cylinder = NULL_TAG;
            ASSERT_EQ(KX_MODL_create_cylinder(2, block_, origin, "22", diameter, up, &cylinder), 0);
        }
        // Checked before any idealization, so that a wrong starting body stops the test here and
        // is not taken for a wrong result later.
        ASSERT_NEAR(volume(), kBlock - hole_volume(4) - hole_volume(12), 1e-6);
        ASSERT_EQ(KX_SF_alloc_idealize_parms(&parms_), 0);
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early; parms_ is then still null and there
        // is nothing to free. The set is freed before the base class takes its own state down.
        if (parms_) KX_SF_free_idealize_parms(parms_);
        SfTest::TearDown();
    }

    // Measures through the kernel and not through the interface under test. The entity is looked
    // up from the tag on each call, so the answer follows the body through updates and undo.
    double volume() const {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(hk::entity_of(block_), props);
        return props[ZQ_MP_VOLUME];
    }
    // A system expression of the master holding the value.
    tag system_exp(const char* formula) const {
        // Each call makes a new expression, even for a formula used before. A test that compares
        // tags or edits the expression later must keep the returned tag.
        tag exp = NULL_TAG;
        EXPECT_EQ(EXP_create_system_exp(master_, formula, &exp), 0);
        return exp;
    }
    void set_hole_limit(const char* formula) {
        ASSERT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_HOLE_DIAMETER, system_exp(formula)), 0);
    }
    // The cylinder face of the hole of the diameter.
    tag hole_face(double diameter) const {
        // Finds the wall by doubling the radius: the 12 mm hole is the cylinder face of radius 6.
        // Gives NULL_TAG if no such hole is on the body, so it has to be called before an
        // idealization takes the hole off.
        for (int f : hk::faces_of(hk::entity_of(block_))) {
            int type = 0, sense = 0;
            double point[3], axis[3], radius = 0, radius2 = 0;
            ZQ_FACE_ask_data(f, &type, point, axis, &radius, &radius2, &sense);
            if (type == ZQ_SURF_CYLINDER && std::fabs(2 * radius - diameter) < 1e-9) return hk::object_of(f);
        }
        return NULL_TAG;
    }
    // Taken before and after a call, the count shows whether a refused creation left a feature
    // behind.
    int feature_count() const {
        int n = 0;
        unsigned int* features = nullptr;
        FREC_ask_features_of_part(master_, &n, &features);
        KX_free(features);
        return n;
    }

    KX_SF_idealize_parms_p_t parms_ = nullptr;
};

// The limit against the holes: below it a hole goes, at it a hole stays.
TEST_F(IdealizeTest, HolesBelowTheDiameterLimitGo) {
    struct Case {
        const char* limit;
        double left;
    };
    // The limits bracket both holes. With "4" the test 4 < 4 fails and both stay, while "4.01"
    // takes the small one. With "12" only the small one goes, since 12 < 12 fails, and "12.5"
    // takes both and leaves the full 100000.
    const Case cases[] = {
        {"5", kBlock - hole_volume(12)},
        {"4", kBlock - hole_volume(4) - hole_volume(12)},
        {"4.01", kBlock - hole_volume(12)},
        {"12", kBlock - hole_volume(12)},
        {"12.5", kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // The mark comes before the limit's expression and the feature, so that one undo takes
        // back the whole case and the next limit meets both holes again.
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(1, "idealize", &mark), 0);
        set_hole_limit(c.limit);
        tag feature = NULL_TAG;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int n_failing = -1;
        tag* failing = nullptr;
        ASSERT_EQ(KX_SF_create_idealize_body(block_, parms_, &feature, &n_failing, &failing), 0);
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_EQ(n_failing, 0);
        EXPECT_EQ(failing, nullptr);
        EXPECT_NEAR(volume(), c.left, 1e-6);
        // Undo takes the feature back with what it took off.
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
        EXPECT_NEAR(volume(), kBlock - hole_volume(4) - hole_volume(12), 1e-6);
    }
}

TEST_F(IdealizeTest, EditedLimitTakesBothHolesAndReadsBack) {
    set_hole_limit("5");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_SF_create_idealize_body(block_, parms_, &feature, nullptr, nullptr), 0);
    ASSERT_NEAR(volume(), kBlock - hole_volume(12), 1e-6);

    // The tag is kept because the read-back must give this same expression, and because its
    // formula is edited further down.
    const tag fifteen = system_exp("15");
    KX_SF_idealize_parms_p_t edited = nullptr;
    ASSERT_EQ(KX_SF_alloc_idealize_parms(&edited), 0);
    ASSERT_EQ(KX_SF_set_idealize_parm_exp(edited, KX_SF_IDEALIZE_HOLE_DIAMETER, fifteen), 0);
    int n_failing = -1;
    ASSERT_EQ(KX_SF_edit_idealize_parms(feature, edited, &n_failing, nullptr), 0);
    EXPECT_EQ(n_failing, 0);
    // Raising the limit from 5 to 15 brings the 12 mm hole under it as well, so the edited feature
    // leaves the plain block.
    EXPECT_NEAR(volume(), kBlock, 1e-6);
    // Freed before the feature is asked, so the answers below cannot lean on the caller's set.
    KX_SF_free_idealize_parms(edited);

    tag body = NULL_TAG;
    KX_SF_idealize_parms_p_t read = nullptr;
    // An impossible non-null pointer, never followed: the null expected below shows that the call
    // writes the output for a feature made on a whole body.
    KX_SF_idealize_region_p_t region = reinterpret_cast<KX_SF_idealize_region_p_t>(1);
    ASSERT_EQ(KX_SF_ask_idealize_parms(feature, &body, &read, &region), 0);
    EXPECT_EQ(body, block_);
    EXPECT_EQ(region, nullptr);
    tag exp = NULL_TAG;
    ASSERT_EQ(KX_SF_ask_idealize_parm_exp(read, KX_SF_IDEALIZE_HOLE_DIAMETER, &exp), 0);
    EXPECT_EQ(exp, fifteen);
    ASSERT_EQ(KX_SF_ask_idealize_parm_exp(read, KX_SF_IDEALIZE_BLEND_RADIUS, &exp), 0);
    EXPECT_EQ(exp, NULL_TAG);
    KX_SF_free_idealize_parms(read);

    // The limit's own expression edited: the update finds the holes again.
    double value = 0;
    // The feature refers to the expression, not to a copied number, so no edit of the feature is
    // needed. At 4.5 the 12 mm hole is no longer below the limit and comes back, while the 4 mm
    // hole stays off.
    ASSERT_EQ(EXP_edit_exp(master_, fifteen, "4.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(EXP_ask_value_of_exp(fifteen, &value), 0);
    EXPECT_NEAR(volume(), kBlock - hole_volume(12), 1e-6);
}

TEST_F(IdealizeTest, RegionOfOneHoleTakesOnlyThatHole) {
    // On the whole body a limit of 15 would take both holes. That the 4 mm hole survives is
    // therefore due to the region, not to the limit.
    set_hole_limit("15");
    // The seed is the wall of the 12 mm hole; the bounds are the flat faces at z = 20 and z = 0,
    // where the hole opens.
    const KX_SF_idealize_region_record_t region{hole_face(12), sftest::flat_face(block_, 2, 20.0),
                                                sftest::flat_face(block_, 2, 0.0)};
    ASSERT_NE(region.face, NULL_TAG);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_SF_create_idealize_region(&region, parms_, &feature, nullptr, nullptr), 0);
    EXPECT_NEAR(volume(), kBlock - hole_volume(4), 1e-6);

    KX_SF_idealize_region_p_t asked = nullptr;
    ASSERT_EQ(KX_SF_ask_idealize_parms(feature, nullptr, nullptr, &asked), 0);
    ASSERT_NE(asked, nullptr);
    tag seed = NULL_TAG, bound_1 = NULL_TAG, bound_2 = NULL_TAG;
    // Starts at 1 so that the 0 expected below must come from the call. The seed's hole is already
    // off the body here, yet the region still answers with the original face tag.
    logical with_bounds = 1;
    ASSERT_EQ(KX_SF_ask_idealize_region(asked, &seed, &bound_1, &bound_2, &with_bounds), 0);
    EXPECT_EQ(seed, region.face);
    EXPECT_EQ(bound_1, region.bound_1);
    EXPECT_EQ(bound_2, region.bound_2);
    EXPECT_EQ(with_bounds, 0);
    KX_SF_free_idealize_region(asked);
}

TEST_F(IdealizeTest, ParametersAndRegionsReadBackAsSet) {
    const tag blend = system_exp("2.5");
    ASSERT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_BLEND_RADIUS, blend), 0);
    tag exp = NULL_TAG;
    ASSERT_EQ(KX_SF_ask_idealize_parm_exp(parms_, KX_SF_IDEALIZE_BLEND_RADIUS, &exp), 0);
    EXPECT_EQ(exp, blend);
    // NULL_TAG skips the system-expression test and clears the parameter.
    ASSERT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_BLEND_RADIUS, NULL_TAG), 0);
    ASSERT_EQ(KX_SF_ask_idealize_parm_exp(parms_, KX_SF_IDEALIZE_BLEND_RADIUS, &exp), 0);
    EXPECT_EQ(exp, NULL_TAG);

    // The wall of the small hole and the flat face at z = 20, into which both holes open.
    const tag keep[2] = {hole_face(4), sftest::flat_face(block_, 2, 20.0)};
    ASSERT_EQ(KX_SF_set_idealize_parm_faces(parms_, KX_SF_IDEALIZE_KEEP_FACES, 2, keep), 0);
    int count = 0;
    tag* faces = nullptr;
    ASSERT_EQ(KX_SF_ask_idealize_parm_faces(parms_, KX_SF_IDEALIZE_KEEP_FACES, &count, &faces), 0);
    // Must hold before the two entries are read; the order given is the order expected back.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(faces[0], keep[0]);
    EXPECT_EQ(faces[1], keep[1]);
    KX_free(faces);

    // A kept face keeps its hole below the limit.
    set_hole_limit("15");
    // The limit 15 covers both holes, but only the 12 mm one goes. Keeping the flat face does not
    // save it, though it opens there: a hole stays when its own wall is kept. All three outputs
    // may be null.
    ASSERT_EQ(KX_SF_create_idealize_body(block_, parms_, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(volume(), kBlock - hole_volume(4), 1e-6);

    KX_SF_idealize_region_p_t region = nullptr;
    ASSERT_EQ(KX_SF_alloc_idealize_region(keep[0], keep[1], NULL_TAG, 1, &region), 0);
    // bound_2 starts at 7, so the NULL_TAG expected below proves that an absent bound is written
    // and not just left alone.
    tag seed = NULL_TAG, bound_1 = NULL_TAG, bound_2 = 7;
    logical with_bounds = 0;
    ASSERT_EQ(KX_SF_ask_idealize_region(region, &seed, &bound_1, &bound_2, &with_bounds), 0);
    EXPECT_EQ(seed, keep[0]);
    EXPECT_EQ(bound_1, keep[1]);
    EXPECT_EQ(bound_2, NULL_TAG);
    EXPECT_EQ(with_bounds, 1);
    EXPECT_EQ(KX_SF_free_idealize_region(region), 0);
}

TEST_F(IdealizeTest, RefusalsMakeAndSetNothing) {
    // A named expression is no system expression: 1542522, nothing set.
    tag named = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("limit=5", &named), 0);
    EXPECT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_HOLE_DIAMETER, named), 1542522);
    tag exp = 7;
    ASSERT_EQ(KX_SF_ask_idealize_parm_exp(parms_, KX_SF_IDEALIZE_HOLE_DIAMETER, &exp), 0);
    EXPECT_EQ(exp, NULL_TAG);
    // Parameter numbers of the other kind.
    EXPECT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_KEEP_FACES, NULL_TAG), IDEALIZE_ERR_BAD_PARM);
    EXPECT_EQ(KX_SF_set_idealize_parm_faces(parms_, KX_SF_IDEALIZE_HOLE_DIAMETER, 0, nullptr),
              IDEALIZE_ERR_BAD_PARM);

    // The trial's check: its answer, and no feature.
    struct Case {
        const char* hole;  // nullptr: not set
        int status;
    };
    // No limit at all and a negative limit are refused. Zero is a valid limit: the feature is
    // made, but no diameter is below 0, so it takes nothing off.
    const Case cases[] = {
        {nullptr, IDEALIZE_ERR_NO_LIMIT},
        {"-0.5", IDEALIZE_ERR_BAD_LIMIT},
        {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hole ? c.hole : "none");
        ASSERT_EQ(KX_SF_set_idealize_parm_exp(parms_, KX_SF_IDEALIZE_HOLE_DIAMETER,
                                              c.hole ? system_exp(c.hole) : NULL_TAG),
                  0);
        const int before = feature_count();
        // The outputs start with junk values, so a refused call must be seen to reset each of
        // them. The pointer value 8 is never followed.
        tag feature = 7;
        int n_failing = 7;
        tag* failing = reinterpret_cast<tag*>(8);
        EXPECT_EQ(KX_SF_create_idealize_body(block_, parms_, &feature, &n_failing, &failing), c.status);
        EXPECT_EQ(feature_count(), before + (c.status == 0 ? 1 : 0));
        EXPECT_EQ(feature == NULL_TAG, c.status != 0);
        EXPECT_EQ(n_failing, 0);
        EXPECT_EQ(failing, nullptr);
    }
    // Holds after all three cases, including the one that did make a feature.
    EXPECT_NEAR(volume(), kBlock - hole_volume(4) - hole_volume(12), 1e-6);

    // A tag that is no idealization feature: 1542523.
    tag_list* features = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_feats(block_, &features), 0);
    tag block_feature = NULL_TAG;
    // The zero limit above left an idealization feature on this body, so the list holds one of
    // those too; the first item is taken as a feature of another kind.
    ASSERT_EQ(KX_MODL_ask_list_item(features, 0, &block_feature), 0);
    KX_MODL_delete_list(&features);
    tag body = NULL_TAG;
    EXPECT_EQ(KX_SF_ask_idealize_parms(block_feature, &body, nullptr, nullptr), 1542523);
    EXPECT_EQ(body, NULL_TAG);
    int n_failing = 7;
    EXPECT_EQ(KX_SF_edit_idealize_parms(block_feature, parms_, &n_failing, nullptr), 1542523);
    EXPECT_EQ(n_failing, 0);

    // A bounding tag that is no face of the body.
    const KX_SF_idealize_region_record_t region{hole_face(12), block_, NULL_TAG};
    set_hole_limit("15");
    EXPECT_EQ(KX_SF_create_idealize_region(&region, parms_, nullptr, nullptr, nullptr), IDEALIZE_ERR_BAD_REGION);
}

}  // namespace

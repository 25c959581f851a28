// Offset midsurfaces through the interface: a 100 x 50 x 4 plate's sheet
// at the offset asked, its thickness, colour and layer, the edit that moves
// it, and the bodies that are no offset midsurface.
#include <gtest/gtest.h>

#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

namespace hk = host::kernel;

class OffsetMidsrfTest : public sftest::SfTest {
protected:
    void SetUp() override {
        SfTest::SetUp();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("plate.prt", KX_PART_METRIC, &master_), 0);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "4"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &plate_), 0);
        ASSERT_EQ(KX_OBJ_set_color(plate_, 31), 0);
        ASSERT_EQ(KX_OBJ_set_layer(plate_, 42), 0);
    }
    static void box_of(tag body, double box[6]) { PX_ask_box(body, box); }
    static double area_of(tag body) {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(hk::entity_of(body), props);
        return props[ZQ_MP_AREA];
    }
    tag plate_ = NULL_TAG;
};

TEST_F(OffsetMidsrfTest, PlateSheetAtTheOffsetWithThePlatesThicknessColourAndLayer) {
    tag sheet = NULL_TAG;
    ASSERT_EQ(KX_SF_create_offset_midsrf(plate_, 2.0, 0.0, &sheet), 0);
    ASSERT_NE(sheet, NULL_TAG);
    double box[6];
    box_of(sheet, box);
    EXPECT_NEAR(box[2], 2.0, 1e-9);
    EXPECT_NEAR(box[5], 2.0, 1e-9);
    EXPECT_NEAR(box[3] - box[0], 100.0, 1e-9);
    EXPECT_NEAR(box[4] - box[1], 50.0, 1e-9);
    EXPECT_NEAR(area_of(sheet), 5000.0, 1e-6);
    logical is_offset = 0;
    ASSERT_EQ(KX_SF_is_offset_midsrf(sheet, &is_offset), 0);
    EXPECT_EQ(is_offset, 1);
    double thickness = 0;
    ASSERT_EQ(KX_SF_ask_offset_midsrf_thickness(sheet, &thickness), 0);
    EXPECT_DOUBLE_EQ(thickness, 4.0);
    display_properties props{};
    ASSERT_EQ(KX_OBJ_ask_display_properties(sheet, &props), 0);
    EXPECT_EQ(props.color, 31);
    EXPECT_EQ(props.layer, 42);

    // Offset 1: the sheet lies 1 mm below the top.
    tag edited = sheet;
    ASSERT_EQ(KX_SF_edit_offset_midsrf(1.0, 0.0, 1, 1, 1, &edited), 0);
    ASSERT_NE(edited, NULL_TAG);
    box_of(edited, box);
    EXPECT_NEAR(box[2], 3.0, 1e-9);
    EXPECT_NEAR(area_of(edited), 5000.0, 1e-6);
    // From the lower side, 0.75 up from the bottom.
    ASSERT_EQ(KX_SF_edit_offset_midsrf(0.75, 0.0, 2, 1, 1, &edited), 0);
    box_of(edited, box);
    EXPECT_NEAR(box[2], 0.75, 1e-9);
}

// The distance is written with every digit: 1e-7 is not rounded to 0.
TEST_F(OffsetMidsrfTest, SmallDistanceKeepsItsDigits) {
    tag sheet = NULL_TAG;
    ASSERT_EQ(KX_SF_create_offset_midsrf(plate_, 1e-7, 0.0, &sheet), 0);
    double box[6];
    box_of(sheet, box);
    EXPECT_NEAR(box[2], 4.0 - 1e-7, 1e-12);
}

TEST_F(OffsetMidsrfTest, BodiesThatAreNoOffsetMidsurface) {
    logical is_offset = 1;
    ASSERT_EQ(KX_SF_is_offset_midsrf(plate_, &is_offset), 0);
    EXPECT_EQ(is_offset, 0);
    double thickness = -3.5;
    EXPECT_EQ(KX_SF_ask_offset_midsrf_thickness(plate_, &thickness), 1765053);
    EXPECT_EQ(thickness, -3.5);
    tag body = plate_;
    EXPECT_EQ(KX_SF_edit_offset_midsrf(1.0, 0.0, 1, 1, 1, &body), 1765100);
    EXPECT_EQ(body, plate_);
    tag none = NULL_TAG;
    EXPECT_EQ(KX_SF_edit_offset_midsrf(1.0, 0.0, 1, 1, 1, &none), 1765011);
    tag sheet = 7;
    EXPECT_EQ(KX_SF_create_offset_midsrf(NULL_TAG, 2.0, 0.0, &sheet), 1765043);
    EXPECT_EQ(sheet, NULL_TAG);
}

// Values out of range: refused at their limit's far side, accepted at it.
TEST_F(OffsetMidsrfTest, DistanceAndValuesAtTheirLimits) {
    struct Case {
        double distance, limit;
        int status;
    };
    const Case cases[] = {
        {4.0, 0.0, 0},                          // the lower face itself
        {4.000001, 0.0, 1760211},               // past the wall
        {-0.001, 0.0, 1760211},                 // outside the upper face
        {2.0, 4.0, 0},                          // a wall as thick as the limit
        {2.0, 3.999, 1765099},                  // no wall under the limit
        {2.0, -1.0, 1760212},                   // a negative limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        tag sheet = 7;
        EXPECT_EQ(KX_SF_create_offset_midsrf(plate_, c.distance, c.limit, &sheet), c.status);
        EXPECT_EQ(sheet == NULL_TAG, c.status != 0);
    }
    tag sheet = NULL_TAG;
    ASSERT_EQ(KX_SF_create_offset_midsrf(plate_, 2.0, 0.0, &sheet), 0);
    tag edited = sheet;
    EXPECT_EQ(KX_SF_edit_offset_midsrf(2.0, 0.0, 3, 1, 1, &edited), 1760212);
    EXPECT_EQ(KX_SF_edit_offset_midsrf(5.0, 0.0, 1, 1, 1, &edited), 1760211);
    double box[6];
    box_of(sheet, box);
    EXPECT_NEAR(box[2], 2.0, 1e-9);
}

}  // namespace

// Feature control frames: two frames with modified zones read back as
// made, values that follow their expressions, refusals that keep the
// model, and frames that die by the generic deletion.
#include <limits>

#include "host/base/services/error.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// Setup order matters: the hole's feature comes first, then the datums, then a single datum
// reference frame citing all three, and last a composite made from that single one. Tests cite
// drf_ in a control frame's first half and composite_ in its second; the refusal cases below show
// that swapping them raises HOST_ERR_WRONG_CLASS.
class Frames : public ToleranceFeatureTest {
protected:
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        hole_feature_ = make_feature({hole_});
        make_datums();
        FrameRecord refs(datum_a_, datum_b_, datum_c_);
        drf_ = TOL_FEAT_create_drf_single(part_, refs.get());
        composite_ = TOL_FEAT_create_drf_composite(part_, drf_, 2);
    }
    unsigned int hole_feature_ = 0, drf_ = 0, composite_ = 0;
};

TEST_F(Frames, TwoFramesWithModifiedZonesReadBackAsMade) {
    FcfRecord r(9, 0.25);
    r.with_second();
    r.data.first.drf = drf_;
    r.second.drf = composite_;
    FCF_zone_t& z = r.data.first.zone;
    z.shape = 7;
    z.first_modifier = 1;
    z.material_flag = 1;
    z.material_modifier = 16;
    z.zone_modifier = 23;
    z.item = 41;
    // The zone refers to these locals, and to m, kind3 and kind6 below, by pointer, so they must
    // stay in scope until TOL_FEAT_add_fcf has run.
    TOL_value_t second = mm_value(0.5), third = mm_value(0.75);
    FCF_expression_modifier_t m{1, mm_value(1.5), &second, &third};
    z.expression_modifier = &m;
    z.num_expression_modifiers = 1;
    FCF_value_record_t kind3{mm_value(2.5), 8, 0}, kind6{mm_value(3.5), 0, 1};
    z.kind3 = &kind3;
    z.kind6 = &kind6;
    r.second.zone.zone_modifier = 7;
    r.second.zone.material_modifier = 22;
    TEXT_p_t lines[2] = {TEXT_create_string("above"), TEXT_create_string("\xe2\x8c\x80 twice")};
    // Only slot 2 of the appended text is filled, so the readback can also check that slot 0 stays
    // empty.
    r.data.appended[2] = {2, lines};
    r.keywords = {0, 12, 20};
    const unsigned int fcf = TOL_FEAT_add_fcf(hole_feature_, r.get());
    FcfRecord plain(3, 0.125);
    const unsigned int fcf2 = TOL_FEAT_add_fcf(hole_feature_, plain.get());
    // The caller's texts are freed before anything is read back, so the lines found later must be
    // the frame's own and not these handles.
    TEXT_free(lines[0]);
    TEXT_free(lines[1]);

    EXPECT_EQ(FCF_is_fcf(fcf), 1);
    EXPECT_EQ(FCF_is_fcf(hole_feature_), 0);
    EXPECT_EQ(FCF_ask_feature(fcf), hole_feature_);
    int n = 0;
    unsigned int* fcfs = nullptr;
    TOL_FEAT_ask_fcfs(hole_feature_, &n, &fcfs);
    // Asserted rather than expected because both entries are indexed next. The frames are listed
    // in the order they were added.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(fcfs[0], fcf);
    EXPECT_EQ(fcfs[1], fcf2);
    SM_free(fcfs);

    // Both counts are taken once the list above is freed and before FCF_ask_data, so whatever the
    // read allocates must be gone again after FCF_free_data for them to match.
    const std::size_t before = blocks();
    const int texts = host::text::live_texts();
    FCF_data_t out{};
    FCF_ask_data(fcf, &out);
    EXPECT_EQ(out.characteristic, 9);
    const FCF_zone_t& oz = out.first.zone;
    EXPECT_EQ(oz.shape, 7);
    EXPECT_DOUBLE_EQ(oz.value.mm.value, 0.25);
    EXPECT_DOUBLE_EQ(oz.value.inch.value, 0.25 / TOL_INCH_TO_MM);
    EXPECT_EQ(oz.first_modifier, 1);
    EXPECT_EQ(oz.second_modifier, 0);
    EXPECT_EQ(oz.material_flag, 1);
    EXPECT_EQ(oz.material_modifier, 16);
    EXPECT_EQ(oz.zone_modifier, 23);
    EXPECT_EQ(oz.item, 41);
    ASSERT_EQ(oz.num_expression_modifiers, 1);
    EXPECT_EQ(oz.expression_modifier->sort, 1);
    EXPECT_DOUBLE_EQ(oz.expression_modifier->first.mm.value, 1.5);
    ASSERT_NE(oz.expression_modifier->second, nullptr);
    EXPECT_DOUBLE_EQ(oz.expression_modifier->second->mm.value, 0.5);
    ASSERT_NE(oz.expression_modifier->third, nullptr);
    EXPECT_DOUBLE_EQ(oz.expression_modifier->third->mm.value, 0.75);
    ASSERT_NE(oz.kind3, nullptr);
    EXPECT_DOUBLE_EQ(oz.kind3->value.mm.value, 2.5);
    EXPECT_EQ(oz.kind3->item, 8);
    ASSERT_NE(oz.kind6, nullptr);
    EXPECT_EQ(oz.kind6->flagged, 1);
    EXPECT_EQ(out.first.drf, drf_);
    ASSERT_NE(out.second, nullptr);
    EXPECT_EQ(out.second->drf, composite_);
    EXPECT_EQ(out.second->zone.zone_modifier, 7);
    EXPECT_EQ(out.second->zone.material_modifier, 22);
    // The test gives the second zone no value of its own, so 0.0625 is what FcfRecord fills in. It
    // differs from the first zone's 0.25, which would expose a mix-up of the two.
    EXPECT_DOUBLE_EQ(out.second->zone.value.mm.value, 0.0625);
    EXPECT_EQ(out.second->zone.expression_modifier, nullptr);
    EXPECT_EQ(out.second->zone.kind3, nullptr);
    ASSERT_EQ(out.appended[2].count, 2);
    // The line takes 3 bytes for the leading sign, 6 for the rest and 1 for the terminator, 10 in
    // all, so 16 is enough.
    char line[16] = {};
    EXPECT_STREQ(TEXT_strcpy(line, out.appended[2].lines[1]), "\xe2\x8c\x80 twice");
    EXPECT_EQ(out.appended[0].count, 0);
    ASSERT_EQ(out.num_keywords, 3);
    EXPECT_EQ(out.keywords[2], 20);
    FCF_free_data(&out);
    // Freeing also clears the pointer to the second half, so the record holds no dangling pointer
    // afterwards.
    EXPECT_EQ(out.second, nullptr);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(host::text::live_texts(), texts);

    // The frames, the datums and their frames name their feature.
    for (unsigned int object : {fcf2, drf_, composite_}) {
        unsigned int* features = nullptr;
        TOL_FEAT_ask_referencing_features(object, &n, &features);
        // The feature is reported once for each object, even though drf_ is cited by the first
        // frame and is also the base of composite_.
        ASSERT_EQ(n, 1) << object;
        EXPECT_EQ(features[0], hole_feature_);
        SM_free(features);
    }
}

TEST_F(Frames, ValuesFollowTheirExpressions) {
    ASSERT_EQ(make("pos=0.2"), 0);
    // pos has to exist before pos_in can refer to it.
    ASSERT_EQ(make("pos_in=pos/25.4"), 0);
    FcfRecord r(9);
    r.data.first.zone.value.mm = {exp("pos"), 99.0, 2};  // the number given is not read back
    r.data.first.zone.value.inch = {exp("pos_in"), 99.0, 4};
    const unsigned int fcf = TOL_FEAT_add_fcf(hole_feature_, r.get());
    // The edit comes after the frame was made, so the values read below must come from the
    // expressions as they stand now: pos gives 0.635 and pos_in gives 0.635 / 25.4 = 0.025. The
    // decimal places are still those given.
    ASSERT_EQ(set("pos", "0.635"), 0);
    FCF_data_t out{};
    FCF_ask_data(fcf, &out);
    EXPECT_EQ(out.first.zone.value.no_expression, 0);
    EXPECT_DOUBLE_EQ(out.first.zone.value.mm.value, 0.635);
    EXPECT_DOUBLE_EQ(out.first.zone.value.inch.value, 0.025);
    EXPECT_EQ(out.first.zone.value.mm.decimal_places, 2);
    FCF_free_data(&out);
}

// One refusal: a label for failure messages, a function that spoils one aspect of a valid record,
// and the error code expected.
struct BadFrame {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, so the tags a case may need
    // are passed in as arguments.
    void (*spoil)(FcfRecord&, unsigned int feature, unsigned int drf, unsigned int composite);
    int code;
};

TEST_F(Frames, BadFrameDataIsRefusedAndNothingChanges) {
    // Static, because lambdas without captures can still name static locals. Both entries are
    // otherwise plain, which leaves their number as the thing refused.
    static FCF_expression_modifier_t two[2] = {{0, {}, nullptr, nullptr}, {0, {}, nullptr, nullptr}};
    static FCF_expression_modifier_t no_second{1, {}, nullptr, nullptr};
    static TEXT_p_t no_text[1] = {nullptr};
    // Values out of range give HOST_ERR_BAD_ARGUMENT, a count of one with no array gives
    // HOST_ERR_NULL_ARGUMENT, and the wrong kind of datum reference frame gives
    // HOST_ERR_WRONG_CLASS. A feature passed as the frame counts as a bad argument, not a wrong
    // class.
    const BadFrame cases[] = {
        {"characteristic 1", [](FcfRecord& r, auto...) { r.data.characteristic = 1; }, HOST_ERR_BAD_ARGUMENT},
        {"characteristic 16", [](FcfRecord& r, auto...) { r.data.characteristic = 16; }, HOST_ERR_BAD_ARGUMENT},
        {"shape 4", [](FcfRecord& r, auto...) { r.data.first.zone.shape = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"shape 10", [](FcfRecord& r, auto...) { r.second.zone.shape = 10, r.with_second(); }, HOST_ERR_BAD_ARGUMENT},
        {"material 3", [](FcfRecord& r, auto...) { r.data.first.zone.material_modifier = 3; }, HOST_ERR_BAD_ARGUMENT},
        {"zone modifier 8", [](FcfRecord& r, auto...) { r.data.first.zone.zone_modifier = 8; }, HOST_ERR_BAD_ARGUMENT},
        {"two expression modifiers",
         [](FcfRecord& r, auto...) { r.data.first.zone.expression_modifier = two, r.data.first.zone.num_expression_modifiers = 2; },
         HOST_ERR_BAD_ARGUMENT},
        {"sort 1 without its second value",
         [](FcfRecord& r, auto...) { r.data.first.zone.expression_modifier = &no_second, r.data.first.zone.num_expression_modifiers = 1; },
         HOST_ERR_BAD_ARGUMENT},
        {"a missing expression modifier", [](FcfRecord& r, auto...) { r.data.first.zone.num_expression_modifiers = 1; },
         HOST_ERR_NULL_ARGUMENT},
        {"a size tolerance keyword", [](FcfRecord& r, auto...) { r.keywords = {14}; }, HOST_ERR_BAD_ARGUMENT},
        {"a value that is no number",
         [](FcfRecord& r, auto...) { r.data.first.zone.value.inch.value = std::numeric_limits<double>::quiet_NaN(); },
         HOST_ERR_BAD_ARGUMENT},
        {"an appended line that is no text", [](FcfRecord& r, auto...) { r.data.appended[3] = {1, no_text}; },
         HOST_ERR_BAD_ARGUMENT},
        {"a feature as the frame", [](FcfRecord& r, unsigned int f, auto...) { r.data.first.drf = f; },
         HOST_ERR_BAD_ARGUMENT},
        {"a composite first frame",
         [](FcfRecord& r, unsigned int, unsigned int, unsigned int c) { r.data.first.drf = c; }, HOST_ERR_WRONG_CLASS},
        {"a single second frame",
         [](FcfRecord& r, unsigned int, unsigned int d, unsigned int) { r.second.drf = d, r.with_second(); },
         HOST_ERR_WRONG_CLASS},
    };
    // Its 0.5 differs from the 0.125 in every spoiled record, so reading 0.5 at the end shows that
    // no refused FCF_set_data wrote its value.
    FcfRecord good(9, 0.5);
    const unsigned int fcf = TOL_FEAT_add_fcf(hole_feature_, good.get());
    const int objects = host::tolerancing::live_objects(part_);
    for (const BadFrame& c : cases) {
        // A fresh record for each case keeps one case's damage out of the next.
        FcfRecord r(9, 0.125);
        c.spoil(r, hole_feature_, drf_, composite_);
        // Counted after the record is built and spoiled, so its own allocations don't blur the
        // check that a refusal leaves no blocks behind.
        const std::size_t before = blocks();
        EXPECT_EQ(raised([&] { TOL_FEAT_add_fcf(hole_feature_, r.get()); }), c.code) << c.what;
        // Creating and editing must refuse the same data with the same code.
        EXPECT_EQ(raised([&] { FCF_set_data(fcf, r.get()); }), c.code) << c.what;
        EXPECT_EQ(host::tolerancing::live_objects(part_), objects) << c.what;
        EXPECT_EQ(blocks(), before) << c.what;
    }
    FCF_data_t out{};
    FCF_ask_data(fcf, &out);
    EXPECT_DOUBLE_EQ(out.first.zone.value.mm.value, 0.5);
    FCF_free_data(&out);
    int n = 0;
    unsigned int* fcfs = nullptr;
    TOL_FEAT_ask_fcfs(hole_feature_, &n, &fcfs);
    // Only the good frame is listed: the refused additions left no entry on the feature.
    EXPECT_EQ(n, 1);
    SM_free(fcfs);
    // The record is valid here, so the tag of the wrong class is the only reason to refuse.
    FcfRecord r(9);
    EXPECT_EQ(raised([&] { TOL_FEAT_add_fcf(drf_, r.get()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { FCF_ask_data(hole_feature_, &out); }), HOST_ERR_WRONG_CLASS);
}

// Four frames on one feature, from two characteristics and two shapes. Shapes 5 and 9 sit just
// inside the refused 4 and 10, and the characteristic limits are the counterpart of the refused 1
// and 16.
TEST_F(Frames, TheLimitsOfTheFrameRangesAreTaken) {
    for (int characteristic : {FCF_MIN_CHARACTERISTIC, FCF_MAX_CHARACTERISTIC})
        for (int shape : {5, 9}) {
            FcfRecord r(characteristic);
            r.data.first.zone.shape = shape;
            r.data.first.zone.zone_modifier = 24;
            r.data.first.zone.material_modifier = 22;
            EXPECT_NE(TOL_FEAT_add_fcf(hole_feature_, r.get()), 0u) << characteristic << " " << shape;
        }
}

TEST_F(Frames, SettingDataReplacesItAndKeepsTheFeature) {
    FcfRecord r(9, 0.5);
    const unsigned int fcf = TOL_FEAT_add_fcf(hole_feature_, r.get());
    FcfRecord next(4, 0.375);
    // The frame starts without a second half, so this also checks that setting data can add one.
    next.with_second();
    next.second.drf = composite_;
    FCF_set_data(fcf, next.get());
    FCF_data_t out{};
    FCF_ask_data(fcf, &out);
    EXPECT_EQ(out.characteristic, 4);
    EXPECT_DOUBLE_EQ(out.first.zone.value.mm.value, 0.375);
    ASSERT_NE(out.second, nullptr);
    EXPECT_EQ(out.second->drf, composite_);
    FCF_free_data(&out);
    EXPECT_EQ(FCF_ask_feature(fcf), hole_feature_);
}

TEST_F(Frames, AFrameThatDiesIsPassedOver) {
    FcfRecord r(9);
    const unsigned int first = TOL_FEAT_add_fcf(hole_feature_, r.get());
    const unsigned int second = TOL_FEAT_add_fcf(hole_feature_, r.get());
    // Destroyed through the generic object call, not a tolerancing one, so the feature's list has
    // to leave out the dead frame by itself.
    host::objects::destroy(first);
    int n = 0;
    unsigned int* fcfs = nullptr;
    TOL_FEAT_ask_fcfs(hole_feature_, &n, &fcfs);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(fcfs[0], second);
    SM_free(fcfs);
    EXPECT_EQ(raised([&] { FCF_ask_feature(first); }), HOST_ERR_DEAD_TAG);
    // A frame whose datum reference frame died reads without one.
    r.data.first.drf = drf_;
    const unsigned int third = TOL_FEAT_add_fcf(hole_feature_, r.get());
    // drf_ dies while the third frame still cites it; that frame stays readable and gives tag 0 in
    // its place.
    host::objects::destroy(drf_);
    FCF_data_t out{};
    FCF_ask_data(third, &out);
    EXPECT_EQ(out.first.drf, 0u);
    FCF_free_data(&out);
    // Deleting the feature takes its remaining frames with it, as the check on the second one
    // shows.
    TOL_FEAT_delete_feature(hole_feature_);
    EXPECT_FALSE(host::objects::is_alive(second));
}

}  // namespace

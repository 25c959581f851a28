// Datum reference frames: the checks of frame data and their codes, the
// three forms of creation, composite frames found again, matching frames.
#include "host/base/services/error.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// Tests single and composite datum reference frames from the check of their data to their later
// edits. A FrameRecord is filled, then given to a check, to one of the three creation forms or to
// the search for a matching frame, and the result is read back through the frame data call.
// Refusals are compared by code and, where objects could be left behind, by the number of live
// objects in the part. Composites store no references of their own: they answer those of their
// base at the time of the call.
class Drfs : public ToleranceFeatureTest {
protected:
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        make_datums();
    }
};

// One record and the codes expected for it. Each code is used twice, for the check alone and for
// the creation form that applies the same check, so the two cannot drift apart.
struct FrameCase {
    const char* what;
    char refs[3];  // datum labels, 0 for none
    std::vector<int> modifiers;  // of the second reference
    int option;                  // of the second reference
    int full;                    // the full check's code
    int quick;                   // the quick check's code
};

TEST_F(Drfs, TheChecksAnswerTheFirstFault) {
    const unsigned int other = host::parts::create("other.prt");
    // The quick check stops at the shape of the frame, a missing primary or a gap, and passes
    // repeated datums, modifiers and options with 0. The last case has two faults, A twice and
    // option 5, and must report the repeated datum.
    const FrameCase cases[] = {
        {"three datums", {'A', 'B', 'C'}, {16, 22}, 2, 0, 0},
        {"one datum", {'C', 0, 0}, {}, 0, 0, 0},
        {"no primary", {0, 'B', 0}, {}, 0, TOL_ERR_FRAME_NO_PRIMARY, TOL_ERR_FRAME_NO_PRIMARY},
        {"a gap", {'A', 0, 'C'}, {}, 0, TOL_ERR_FRAME_GAP, TOL_ERR_FRAME_GAP},
        {"a datum twice", {'A', 'B', 'A'}, {}, 0, TOL_ERR_FRAME_DATUM_TWICE, 0},
        {"modifier 3", {'A', 'B', 0}, {16, 3}, 0, TOL_ERR_FRAME_BAD_MODIFIER, 0},
        {"option 3", {'A', 'B', 0}, {}, 3, TOL_ERR_FRAME_BAD_OPTION, 0},
        {"option -1", {'A', 'B', 0}, {}, -1, TOL_ERR_FRAME_BAD_OPTION, 0},
        {"twice before a bad option", {'A', 'A', 0}, {}, 5, TOL_ERR_FRAME_DATUM_TWICE, 0},
    };
    for (const FrameCase& c : cases) {
        FrameRecord r;
        // Turns the letters into tags of this run's datums. A 0 stays 0, an empty reference.
        for (int i = 0; i < 3; ++i) r.data.references[i].datum = c.refs[i] == 'A' ? datum_a_ : c.refs[i] == 'B' ? datum_b_ : c.refs[i] == 'C' ? datum_c_ : 0;
        r.modifiers[1] = c.modifiers;
        r.data.references[1].option = c.option;
        EXPECT_EQ(TOL_FEAT_validate_frame_create(part_, r.get()), c.full) << c.what;
        EXPECT_EQ(TOL_FEAT_validate_frame_quick_create(part_, r.get()), c.quick) << c.what;
        const int objects = host::tolerancing::live_objects(part_);
        const int made = raised([&] { TOL_FEAT_create_drf_single(part_, r.get()); });
        EXPECT_EQ(made, c.full) << c.what;
        // The number rises by one when creation succeeds and stays when it is refused. The
        // comparison has to come before the quick creation below, which may succeed where the full
        // one was refused.
        EXPECT_EQ(host::tolerancing::live_objects(part_), objects + (made == 0 ? 1 : 0)) << c.what;
        EXPECT_EQ(raised([&] { TOL_FEAT_quick_create_drf_single(part_, r.get()); }), c.quick) << c.what;
    }
    // A datum of no datum object, or of another part, is no datum of the part.
    const unsigned int feature = TOL_FEAT_ask_feature_of_datum(datum_a_);
    // The three are the feature that holds datum A, a face and a number that belongs to no object.
    // Even the convert form, the most lenient of the three, refuses them.
    for (unsigned int not_datum : {feature, top_, 999999u}) {
        FrameRecord r(datum_a_, not_datum);
        EXPECT_EQ(TOL_FEAT_validate_frame_quick_create(part_, r.get()), TOL_ERR_FRAME_NOT_DATUM) << not_datum;
        EXPECT_EQ(raised([&] { TOL_FEAT_convert_create_drf_single(part_, r.get()); }), TOL_ERR_FRAME_NOT_DATUM);
    }
    FrameRecord mine(datum_a_);
    // Datum A is good in its own part but counts as no datum when the frame is meant for another.
    EXPECT_EQ(TOL_FEAT_validate_frame_create(other, mine.get()), TOL_ERR_FRAME_NOT_DATUM);
    EXPECT_EQ(raised([&] { TOL_FEAT_validate_frame_create(top_, mine.get()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_validate_frame_create(part_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(Drfs, TheConvertFormChecksOnlyTheDatums) {
    // The primary is missing and B appears twice, both of which the full check refuses. The
    // convert form must keep them as given, modifier 5 included.
    FrameRecord r(0, datum_b_, datum_b_);
    r.modifiers[2] = {5};
    const unsigned int drf = TOL_FEAT_convert_create_drf_single(part_, r.get());
    EXPECT_EQ(TOL_FEAT_is_datum_reference_frame(drf), 1);
    TOL_FEAT_frame_data_t out{};
    TOL_FEAT_ask_frame_data(drf, &out);
    EXPECT_EQ(out.references[0].datum, 0u);
    EXPECT_EQ(out.references[2].datum, datum_b_);
    ASSERT_EQ(out.references[2].num_material_modifiers, 1);
    EXPECT_EQ(out.references[2].material_modifiers[0], 5);
    TOL_FEAT_free_frame_data(&out);
    // A negative count is refused even by the convert form. The record is passed as r.data
    // directly, so that the count and the null pointer set by hand are what the call sees.
    r.data.references[2].num_material_modifiers = -1;
    r.data.references[2].material_modifiers = nullptr;
    EXPECT_EQ(raised([&] { TOL_FEAT_convert_create_drf_single(part_, &r.data); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(Drfs, MatchingFindsTheFrameOfTheSameReferences) {
    FrameRecord r(datum_a_, datum_b_);
    r.modifiers[0] = {17};
    char text[] = "2X";
    r.data.second_text = text;
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, r.get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf, 0);
    // The two flags ask for the modifiers and then the texts to be compared as well; with both 0
    // only the datums count. The composite answers the same references, but the single frame is
    // the one found.
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(r.get(), 1, 1), drf);

    FrameRecord same(datum_a_, datum_b_);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 0, 0), drf);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 1, 0), 0u);  // the modifiers differ
    same.modifiers[0] = {17};
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 1, 0), drf);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 1, 1), 0u);  // the texts differ
    // References are compared by position, so A, B does not match B, A. A frame also does not
    // match when it is only the beginning of the one asked for.
    FrameRecord swapped(datum_b_, datum_a_);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(swapped.get(), 0, 0), 0u);
    FrameRecord longer(datum_a_, datum_b_, datum_c_);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(longer.get(), 0, 0), 0u);
    // The composite keeps all three references of its frame, yet never matches.
    host::objects::destroy(drf);
    EXPECT_TRUE(host::objects::is_alive(composite));
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 0, 0), 0u);
    // Only frames of the work part match.
    const unsigned int again = TOL_FEAT_create_drf_single(part_, same.get());
    // The search takes no part argument and depends on the work part, so the test has to set it
    // back before the frame can be found again.
    CONTEXT_set_work_part(host::parts::create("other.prt"));
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 0, 0), 0u);
    CONTEXT_set_work_part(part_);
    EXPECT_EQ(TOL_FEAT_ask_matching_frame(same.get(), 0, 0), again);
}

TEST_F(Drfs, ACompositeIsFoundAgainAndAnswersItsBasesFirstReferences) {
    FrameRecord r(datum_a_, datum_b_, datum_c_);
    r.modifiers[0] = {18};
    char text[] = "ALL OVER";
    r.data.first_text = text;
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, r.get());
    // Asking again with the same base and count returns the existing composite. A count of 2 is a
    // different composite from 0, while 3 equals 0 on a frame with three places.
    const unsigned int two = TOL_FEAT_create_drf_composite(part_, drf, 2);
    EXPECT_EQ(TOL_FEAT_create_drf_composite(top_, drf, 2), two);  // the part of an object
    const unsigned int all = TOL_FEAT_create_drf_composite(part_, drf, 0);
    EXPECT_NE(all, two);
    EXPECT_EQ(TOL_FEAT_create_drf_composite(part_, drf, 3), all);
    EXPECT_EQ(TOL_FEAT_is_datum_reference_frame(two), 1);
    EXPECT_EQ(host::objects::require(two).subtype, TOL_FEAT_SUBTYPE_DRF);

    TOL_FEAT_frame_data_t out{};
    TOL_FEAT_ask_frame_data(two, &out);
    EXPECT_STREQ(out.first_text, "ALL OVER");
    EXPECT_EQ(out.references[0].datum, datum_a_);
    ASSERT_EQ(out.references[0].num_material_modifiers, 1);
    EXPECT_EQ(out.references[0].material_modifiers[0], 18);
    EXPECT_EQ(out.references[1].datum, datum_b_);
    // The count of 2 cuts off C, though the texts and the modifiers of the references that remain
    // come through.
    EXPECT_EQ(out.references[2].datum, 0u);
    TOL_FEAT_free_frame_data(&out);

    // The composite follows its base's data.
    FrameRecord next(datum_c_, datum_a_);
    // The new data has neither texts nor modifiers, so old values still answered by the composite
    // would mean that it holds a copy.
    TOL_FEAT_set_frame_data(drf, next.get());
    TOL_FEAT_ask_frame_data(two, &out);
    EXPECT_EQ(out.references[0].datum, datum_c_);
    EXPECT_EQ(out.references[0].num_material_modifiers, 0);
    EXPECT_EQ(out.first_text, nullptr);
    TOL_FEAT_free_frame_data(&out);

    // Taken after the valid creations, so the refusals below must leave it unchanged. It covers
    // part_ alone, which is why creating other.prt among them does not disturb it.
    const int objects = host::tolerancing::live_objects(part_);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_drf_composite(part_, drf, 4); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_drf_composite(part_, drf, -1); }), HOST_ERR_BAD_ARGUMENT);
    // A composite as base is a bad argument, but a datum is the wrong class. Setting the base of
    // an existing composite instead answers bad argument for both.
    EXPECT_EQ(raised([&] { TOL_FEAT_create_drf_composite(part_, two, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_drf_composite(part_, datum_a_, 1); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_drf_composite(host::parts::create("other.prt"), drf, 1); }),
              HOST_ERR_BAD_ARGUMENT);
    // A composite's references can be changed only through its base or its base and count, so
    // writing frame data to it is refused.
    EXPECT_EQ(raised([&] { TOL_FEAT_set_frame_data(two, next.get()); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::tolerancing::live_objects(part_), objects);
}

TEST_F(Drfs, SettingRefusedDataKeepsTheFrame) {
    FrameRecord r(datum_a_, datum_b_);
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, r.get());
    FrameRecord twice(datum_c_, datum_c_);
    // Setting data applies the full check, as creation does, before the old references are
    // touched: A and B must still be there afterwards.
    EXPECT_EQ(raised([&] { TOL_FEAT_set_frame_data(drf, twice.get()); }), TOL_ERR_FRAME_DATUM_TWICE);
    TOL_FEAT_frame_data_t out{};
    TOL_FEAT_ask_frame_data(drf, &out);
    EXPECT_EQ(out.references[0].datum, datum_a_);
    EXPECT_EQ(out.references[1].datum, datum_b_);
    TOL_FEAT_free_frame_data(&out);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_frame_data(datum_a_, &out); }), HOST_ERR_WRONG_CLASS);
    // A datum that dies leaves its reference empty.
    host::objects::destroy(datum_b_);
    TOL_FEAT_ask_frame_data(drf, &out);
    EXPECT_EQ(out.references[0].datum, datum_a_);
    EXPECT_EQ(out.references[1].datum, 0u);
    TOL_FEAT_free_frame_data(&out);
    EXPECT_EQ(TOL_FEAT_is_datum_reference_frame(datum_a_), 0);
}

}  // namespace

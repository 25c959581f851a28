// Face and tolerance indices, callout strings, callout rules and the
// tolerancing settings on the block with a through hole and a blind hole:
// a face's index and features through an edit of the hole, the faces and
// tolerances found back from their numbers, the entries of a feature's
// callout strings, the refusals, and queries that leave the model as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/apps/annotation/symbols.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/base/model.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

// Looks up faces and tolerances by the numbers the library gives them, and reads the strings built
// from those numbers and from a feature's tolerances. The small builders each make one object, and
// the numbers the tests expect follow from the order in which a test calls them, so those calls
// cannot be swapped. Returned strings and arrays belong to the test: each callout record is
// released with KX_GDT_free before its array goes to KX_free. Several tests compare the pool
// counts around the queries, so a missed release shows up as a failure.
class GdtIndexTest : public GdtHolesTest {
protected:
    // Sums the counts of mark kinds 0, 1 and 2, so a single number before and after shows whether
    // a mark of one of these kinds stayed behind.
    static int marks() {
        return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(2);
    }
    // A feature of the face (feature type 3) carrying a size tolerance
    // +0.05 / -0.02.
    tag sized_feature(tag face) const {
        const tag feature = plain_feature(part_, {face}, 3);
        KX_GDT_size_tolerance size{};
        size.size_value_type = 1;
        size.upper = {NULL_TAG, 0.05, 3};
        // Both tolerances are given as magnitudes. The lower one, 0.02, carries no sign here and
        // comes out as "-0.020" in the callout string.
        size.lower = {NULL_TAG, 0.02, 3};
        size.tol_format = 3;
        size.decimal_places = 3;
        EXPECT_EQ(KX_GDT_add_size_tolerance(feature, &size), 0);
        return feature;
    }
    // A feature control frame of two frames (a position of 0.2 and 0.05)
    // on the feature.
    static tag two_frame_fcf(tag feature) {
        FCF_data_t data{};
        data.characteristic = 11;
        data.first.zone.shape = 5;
        data.first.zone.value.no_expression = 1;
        // The 0.2 is shown as "0.20" in the callout string, and the 0.05 of the second frame as
        // "0.05".
        data.first.zone.value.mm = {0, 0.2, 2};
        FCF_frame_t second{};
        second.zone.shape = 5;
        second.zone.value.no_expression = 1;
        second.zone.value.mm = {0, 0.05, 2};
        // The second frame is linked by address, so it must stay alive until the add call below
        // has returned.
        data.second = &second;
        unsigned int fcf = 0;
        // The TOL_FEAT routines raise their errors instead of returning them, so they go through
        // run, which turns the error into a code.
        EXPECT_EQ(run([&] { fcf = TOL_FEAT_add_fcf(feature, &data); }), 0);
        return fcf;
    }
    // A symbol attribute object of the part, numbered as the symbol service
    // numbers the ones it makes.
    tag symbol_attribute() const {
        host::objects::NewObject o;
        o.cls = SMSP_ATT_ask_class();
        o.part = part_;
        const tag a = host::objects::create(o);
        // Creation alone is not relied on for a number. This call gives the next one, which is 4
        // when two features and a frame were made before.
        host::tolerancing::number_new_object(a);
        return a;
    }
    // Copies the text before freeing it. A null pointer becomes "<null>", so a missing string
    // fails the comparison with readable text and differs from an empty one.
    static std::string taken(char* s) {
        const std::string out = s ? s : "<null>";
        KX_free(s);
        return out;
    }
};

TEST_F(GdtIndexTest, TheHolesFaceKeepsItsIndexAndFeatureThroughAnEditOfTheHole) {
    const tag feature = sized_feature(hole_);
    int index = 0;
    ASSERT_EQ(KX_GDT_ask_face_index(hole_, &index), 0);
    // The hole's face is the first face a feature takes in this part, hence index 1.
    EXPECT_EQ(index, 1);
    // The radius goes from 10 to 13, so the face could no longer be found by its old radius. The
    // test keeps using the tag in hole_, which has to survive the update.
    set_hole_diameter("26");
    int after = 0;
    EXPECT_EQ(KX_GDT_ask_face_index(hole_, &after), 0);
    EXPECT_EQ(after, index);
    int n = 0;
    tag* features = nullptr;
    ASSERT_EQ(KX_GDT_ask_features_of_face(hole_, &n, &features), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(features[0], feature);
    KX_free(features);
    tag face = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_face_from_index(index, &face), 0);
    EXPECT_EQ(face, hole_);
    // The 77 shows that the call itself writes NULL_TAG. An index no face has is answered with
    // status 0 and a null tag, unlike an unused tolerance index, which is an error.
    face = 77;
    EXPECT_EQ(KX_GDT_ask_face_from_index(index + 1, &face), 0);
    EXPECT_EQ(face, NULL_TAG);
    // The lambda is called on the spot to hand its output pointer to taken. The expected text
    // joins the face's index 1 with tolerance index 1 of the sized feature on it.
    EXPECT_EQ(taken([&] {
                  char* s = nullptr;
                  EXPECT_EQ(KX_GDT_ask_face_index_string(hole_, &s), 0);
                  return s;
              }()),
              "G1 T1");
}

TEST_F(GdtIndexTest, FacesWithoutIndexAndTagsThatAreNoFaces) {
    sized_feature(hole_);
    struct Case {
        const char* what;
        tag object;
    };
    const Case cases[] = {
        {"a face no feature took", top_}, {"a tolerance feature", sized_feature(blind_)}, {"no tag", NULL_TAG}};
    // Counted only after the table is built, because its second row creates a feature and would
    // otherwise change the counts.
    const GdtPools pools = GdtPools::now();
    for (const Case& c : cases) {
        int index = 5;
        EXPECT_EQ(KX_GDT_ask_face_index(c.object, &index), 1105004) << c.what;
        // The refused query writes -1 over the starting 5, so callers do not see a stale index.
        EXPECT_EQ(index, -1) << c.what;
    }
    // The first row is left out because top_ is a real face: the feature query below accepts it
    // and answers an empty list.
    for (const Case& c : {cases[1], cases[2]}) {
        int n = 3;
        tag* features = nullptr;
        char* s = nullptr;
        EXPECT_EQ(KX_GDT_ask_features_of_face(c.object, &n, &features), 1105004) << c.what;
        EXPECT_EQ(KX_GDT_ask_face_index_string(c.object, &s), 1105004) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
    }
    int n = 3;
    // Starts as a non-null address, so the null expected below must have been written by the call.
    tag* features = reinterpret_cast<tag*>(&n);
    ASSERT_EQ(KX_GDT_ask_features_of_face(top_, &n, &features), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(features, nullptr);
    EXPECT_EQ(GdtPools::now(), pools);
}

TEST_F(GdtIndexTest, ToleranceIndicesOfIndexObjectsAndTheirRefusals) {
    // The creation order fixes the numbers: sized feature 1, plain feature 2, frame 3, attribute
    // object 4. The plain feature uses up number 2 although asking for its index is refused.
    const tag sized = sized_feature(hole_);
    const tag plain = plain_feature(part_, {top_});
    const tag fcf = two_frame_fcf(plain);
    const tag attribute = symbol_attribute();
    struct Case {
        const char* what;
        tag object;
        int status, index;
        const char* string;
    };
    // In the refused rows -9 is the starting value, so it means the index output was left alone.
    // The string output behaves differently and is set to null.
    const Case cases[] = {
        {"a sized feature", sized, 0, 1, "T1"},
        {"a frame", fcf, 0, 3, "T3"},
        {"a symbol attribute object", attribute, 0, 4, "T4"},
        {"a feature without size, depth or directed dimension", plain, 1830034, -9, nullptr},
        {"a face", hole_, 1830035, -9, nullptr},
        {"no tag", NULL_TAG, 1830035, -9, nullptr},
    };
    for (const Case& c : cases) {
        int index = -9;
        char* s = reinterpret_cast<char*>(&index);
        EXPECT_EQ(KX_GDT_ask_tolerance_index(c.object, &index), c.status) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(KX_GDT_ask_tolerance_index_string(c.object, &s), c.status) << c.what;
        if (c.string) EXPECT_EQ(taken(s), c.string) << c.what;
        else EXPECT_EQ(s, nullptr) << c.what;
    }
}

TEST_F(GdtIndexTest, TheObjectAtAnIndex) {
    const tag sized = sized_feature(hole_);
    const tag plain = plain_feature(part_, {top_});
    const tag fcf = two_frame_fcf(plain);
    symbol_attribute();
    struct Case {
        int index;
        int status;
        tag feature, fcf;
    };
    // Index 3 gives the frame together with the feature that holds it, while index 1 gives a
    // feature and a null frame. With four numbers handed out, 0 and 5 lie just outside the range.
    const Case cases[] = {
        {1, 0, sized, NULL_TAG},          {3, 0, plain, fcf},
        {2, 1830036, NULL_TAG, NULL_TAG},  // a feature that carries no indexed tolerance
        {5, 1830036, NULL_TAG, NULL_TAG}, {0, 1830036, NULL_TAG, NULL_TAG},
        {4, 1830035, NULL_TAG, NULL_TAG},  // a symbol attribute object
    };
    for (const Case& c : cases) {
        // Non-null starting values prove that both outputs are cleared on the refused indices too.
        tag feature = 77, frame = 78;
        EXPECT_EQ(KX_GDT_ask_tolerance_from_index(c.index, &feature, &frame), c.status) << c.index;
        EXPECT_EQ(feature, c.feature) << c.index;
        EXPECT_EQ(frame, c.fcf) << c.index;
    }
}

TEST_F(GdtIndexTest, AFeatureWithATwoFrameFcfAndADatumAnswersThreeEntries) {
    const tag feature = datum_feature(top_, "A");
    const tag fcf = two_frame_fcf(feature);
    const GdtPools pools = GdtPools::now();
    int n = 0;
    KX_GDT_callout_string* entries = nullptr;
    ASSERT_EQ(KX_GDT_ask_callout_strings(feature, &n, &entries), 0);
    // The frames come first in their own order and the datum last. Both frame entries name the
    // same object, since a control frame gives one entry per frame it has.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(entries[0].object, fcf);
    EXPECT_EQ(entries[0].tolerance_type, 5);
    EXPECT_STREQ(entries[0].string, "POSITION | 0.20");
    EXPECT_EQ(entries[1].object, fcf);
    EXPECT_EQ(entries[1].tolerance_type, 5);
    EXPECT_STREQ(entries[1].string, "POSITION | 0.05");
    EXPECT_EQ(entries[2].object, feature);
    EXPECT_EQ(entries[2].tolerance_type, 3);
    EXPECT_STREQ(entries[2].string, "[A]");
    // Each record is released before the array that holds it. Both steps are needed for the pool
    // comparison at the end to hold.
    for (int i = 0; i < n; ++i) EXPECT_EQ(KX_GDT_free(KX_GDT_CALLOUT_STRING_RECORD, &entries[i]), 0);
    KX_free(entries);
    // The frame alone gives its two.
    ASSERT_EQ(KX_GDT_ask_callout_strings(fcf, &n, &entries), 0);
    EXPECT_EQ(n, 2);
    for (int i = 0; i < n; ++i) KX_GDT_free(KX_GDT_CALLOUT_STRING_RECORD, &entries[i]);
    KX_free(entries);
    EXPECT_EQ(GdtPools::now(), pools);
}

TEST_F(GdtIndexTest, CalloutStringsOfSizesFollowTheRulesAndTheirReset) {
    const tag hole = sized_feature(hole_);
    const int keyword = 13;  // "TYP"
    TOL_FEAT_size_tolerance_t size{};
    // The tolerance is read, given one keyword and written back, so the sizes themselves stay as
    // sized_feature set them.
    ASSERT_EQ(run([&] { TOL_FEAT_ask_size_tolerance(hole, &size); }), 0);
    TOL_FEAT_keyword_t k{keyword, {}};
    size.num_keywords = 1;
    // The array that came with the answer is set aside while the local keyword stands in for it.
    // It has to be put back before the structure is freed, or the free routine would be handed the
    // address of a local variable.
    TOL_FEAT_keyword_t* kept = size.keywords;
    size.keywords = &k;
    ASSERT_EQ(run([&] { TOL_FEAT_set_size_tolerance(hole, &size, nullptr); }), 0);
    size.keywords = kept;
    size.num_keywords = 0;
    TOL_FEAT_free_size_tolerance(&size);
    auto strings = [&] {
        int n = 0;
        KX_GDT_callout_string* entries = nullptr;
        EXPECT_EQ(KX_GDT_ask_callout_strings(hole, &n, &entries), 0);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(entries[i].string);
            // Size entries have type 6, where position frames have 5 and datums 3.
            EXPECT_EQ(entries[i].tolerance_type, 6);
            KX_GDT_free(KX_GDT_CALLOUT_STRING_RECORD, &entries[i]);
        }
        KX_free(entries);
        return out;
    };
    EXPECT_EQ(strings(), std::vector<std::string>{"SIZE +0.050 -0.020 TYP"});
    // With these rules the keyword drops out of the string while the sizes stay. The reset through
    // the public call then brings "TYP" back.
    const TOL_FEAT_callout_rules_t quiet{1, 1, 0, 0};
    ASSERT_EQ(run([&] { TOL_FEAT_reset_callout_rules(part_, &quiet); }), 0);
    EXPECT_EQ(strings(), std::vector<std::string>{"SIZE +0.050 -0.020"});
    EXPECT_EQ(KX_GDT_reset_callout_rules(part_), 0);
    EXPECT_EQ(strings(), std::vector<std::string>{"SIZE +0.050 -0.020 TYP"});
    // A face is not a part, so the reset is refused.
    EXPECT_EQ(KX_GDT_reset_callout_rules(hole_), 670004);
}

TEST_F(GdtIndexTest, CalloutStringsOfAnythingElseAreRefusedWithNullOutputs) {
    // The attribute object has a tolerance index but no callout strings, so it is refused with the
    // same status as a face or a null tag.
    for (tag object : {static_cast<tag>(hole_), NULL_TAG, symbol_attribute()}) {
        int n = 5;
        KX_GDT_callout_string* entries = reinterpret_cast<KX_GDT_callout_string*>(&n);
        EXPECT_EQ(KX_GDT_ask_callout_strings(object, &n, &entries), 1830035) << object;
        EXPECT_EQ(n, 0) << object;
        EXPECT_EQ(entries, nullptr) << object;
    }
    int n = 0;
    // The face would be refused with 1830035, so the different code shows that the null output is
    // checked before the object.
    EXPECT_EQ(KX_GDT_ask_callout_strings(hole_, &n, nullptr), 1105006);
}

TEST_F(GdtIndexTest, SettingsTakeTheHostsRangesAndTheFirstNeedsNoSession) {
    struct Case {
        const char* what;
        int (*set)(int);
        int (*ask)(int*);
        int top;
    };
    // The instance setting works on a logical, so two lambdas without captures adapt it to the int
    // function pointers of the table.
    const Case cases[] = {
        {"index display", KX_GDT_set_index_display, KX_GDT_ask_index_display, 3},
        {"instance information", [](int v) { return KX_GDT_set_instance_display_information(static_cast<logical>(v)); },
         [](int* v) {
             logical l = 0;
             const int st = KX_GDT_ask_instance_display_information(&l);
             *v = l;
             return st;
         },
         1},
        {"edge selection", KX_GDT_set_non_feature_edge_selection, KX_GDT_ask_non_feature_edge_selection, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(c.top), 0) << c.what;
        // One past the top is refused, and the query below must still answer the top value: a
        // refused setting changes nothing.
        EXPECT_EQ(c.set(c.top + 1), 670004) << c.what;
        int v = -1;
        EXPECT_EQ(c.ask(&v), 0) << c.what;
        EXPECT_EQ(v, c.top) << c.what;
    }
    kx_reset_session_for_tests();
    int display = -1;
    EXPECT_EQ(KX_GDT_ask_index_display(&display), 0);
    // The 3 set in the loop is still there after the session reset, so this setting does not
    // belong to the session.
    EXPECT_EQ(display, 3);
    EXPECT_EQ(KX_GDT_set_index_display(1), 0);
    char* s = nullptr;
    EXPECT_EQ(KX_GDT_ask_face_index_string(top_, &s), 0);
    EXPECT_EQ(taken(s), "");
    int selection = 0;
    EXPECT_EQ(KX_GDT_ask_non_feature_edge_selection(&selection), 1105000);
    // The null outputs are not reported here; the session check comes first.
    EXPECT_EQ(KX_GDT_ask_tolerance_from_index(1, nullptr, nullptr), 1105000);
}

TEST_F(GdtIndexTest, QueriesLeaveTheModelAsItWasWithNoMark) {
    const tag sized = sized_feature(hole_);
    // The frame goes on the sized feature itself, so its callout query has a size as well as two
    // frames to describe.
    const tag fcf = two_frame_fcf(sized);
    const int marks_before = marks();
    // Taken after the objects are built, since their creation is a model change. Records written
    // from here on would come from the queries.
    const host::ModelSnapshot snapshot = host::snapshot_model();
    int n = 0, index = 0;
    tag* tags = nullptr;
    tag a = NULL_TAG, b = NULL_TAG;
    char* s = nullptr;
    KX_GDT_callout_string* entries = nullptr;
    EXPECT_EQ(KX_GDT_ask_features_of_face(hole_, &n, &tags), 0);
    KX_free(tags);
    EXPECT_EQ(KX_GDT_ask_face_index(hole_, &index), 0);
    EXPECT_EQ(KX_GDT_ask_face_from_index(index, &a), 0);
    EXPECT_EQ(KX_GDT_ask_face_index_string(hole_, &s), 0);
    KX_free(s);
    EXPECT_EQ(KX_GDT_ask_tolerance_index(fcf, &index), 0);
    // The index now holds the frame's tolerance number, no longer the face index it held above.
    EXPECT_EQ(KX_GDT_ask_tolerance_from_index(index, &a, &b), 0);
    EXPECT_EQ(KX_GDT_ask_tolerance_index_string(sized, &s), 0);
    KX_free(s);
    EXPECT_EQ(KX_GDT_ask_callout_strings(sized, &n, &entries), 0);
    for (int i = 0; i < n; ++i) KX_GDT_free(KX_GDT_CALLOUT_STRING_RECORD, &entries[i]);
    KX_free(entries);
    EXPECT_EQ(host::journal::records_since(*snapshot.mark), 0u);
    EXPECT_EQ(marks(), marks_before);
}

}  // namespace

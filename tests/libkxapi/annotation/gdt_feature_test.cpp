// Operations on a tolerance feature itself, on the holed block: its faces
// asked and set (undo brings the old ones back), its parameters with the
// pattern narrowed, its type and description, the datum and size
// predicates, the class tests and null outputs that write nothing, and
// queries that leave a saved part unmodified.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_part.h"
#include "kx_undo.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace hc = host::control;

// Each test builds its own tolerance feature with feature_on, runs KX_GDT operations on it and
// reads the faces back with faces_of, which shows whether a call took effect or left the feature
// alone. Tests that look for leaks sample persistent() once the feature exists and compare it
// after the handed-out memory has been freed.
class GdtFeature : public GdtSessionTest {
protected:
    unsigned int feature_on(std::vector<unsigned int> faces, int type = 7) const {
        return plain_feature(part_, std::move(faces), type);
    }
    // The faces the library answers (the array given back).
    static std::vector<tag> faces_of(tag feature) {
        // The start values matter when the query fails: EXPECT does not stop the helper, so n may
        // still be -1 and faces null below.
        int n = -1;
        tag* faces = nullptr;
        EXPECT_EQ(KX_GDT_ask_faces(feature, &n, &faces), 0);
        // With a null array the range is cut to zero length, so a failed query gives an empty
        // vector instead of a range built from null and -1. The copy has to be made before
        // KX_free.
        std::vector<tag> out(faces, faces + (faces ? n : 0));
        KX_free(faces);
        return out;
    }
    static std::size_t persistent() { return GdtPools::now().persistent; }
};

TEST_F(GdtFeature, FacesOfAFeatureOnTheHole) {
    const tag f = feature_on({hole_});
    // Sampled after the feature is made, so that only the query's own allocation can move the
    // count.
    const std::size_t before = persistent();
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
    EXPECT_EQ(persistent(), before);
    // No faces are refused: a count of 0 or below, no array.
    const tag top[] = {top_};
    // Each of these three calls has just one thing wrong, so neither the count check nor the array
    // check can hide behind the other.
    EXPECT_EQ(KX_GDT_set_faces(f, 0, top), 1830064);
    EXPECT_EQ(KX_GDT_set_faces(f, -1, top), 1830064);
    EXPECT_EQ(KX_GDT_set_faces(f, 1, nullptr), 1830064);
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
    // A face twice, or a tag that is no face of the part.
    const tag twice[] = {top_, top_};
    EXPECT_EQ(KX_GDT_set_faces(f, 2, twice), 1830064);
    // f is a live tag but names a feature, and it stands behind a valid face. The whole set is
    // refused, with a different code from the repeated face, and the good first entry is not
    // applied either.
    const tag not_a_face[] = {top_, f};
    EXPECT_EQ(KX_GDT_set_faces(f, 2, not_a_face), 1830006);
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
}

TEST_F(GdtFeature, NewFacesReplaceTheOldUntilUndone) {
    const tag f = feature_on({hole_});
    KX_UNDO_mark_id_t mark = 0;
    // The mark has to come before the change, since undoing to it takes back what was done after
    // it.
    ASSERT_EQ(KX_UNDO_set_mark(1, "faces", &mark), 0);
    const tag walls[] = {left_, right_};
    ASSERT_EQ(KX_GDT_set_faces(f, 2, walls), 0);
    EXPECT_EQ(faces_of(f), (std::vector<tag>{left_, right_}));
    // The caller's array is input only and must come back unchanged.
    EXPECT_EQ(walls[0], left_);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, "faces"), 0);
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
}

// A stepped shaft or hole takes only faces that make one: the library asks
// the host's check before it hands the faces over; other types pass it by.
TEST_F(GdtFeature, SteppedFeaturesTakeOnlyStepsFaces) {
    const tag planes[] = {top_, bottom_};
    for (int type : {20, 21}) {
        const tag f = feature_on({hole_}, type);
        // The journal is switched on and cleared after the feature exists, so that host calls made
        // while creating it are not counted.
        hc::set_journal(true);
        hc::clear_journal();
        EXPECT_EQ(KX_GDT_set_faces(f, 2, planes), 1830064) << type;
        EXPECT_EQ(hc::call_count("TOL_FEAT_stepped_shaft_hole_check_faces_for_edit"), 1) << type;
        // One check call and no set call show that the refusal comes before the host is given any
        // face, so there is nothing to roll back.
        EXPECT_EQ(hc::call_count("TOL_FEAT_set_faces"), 0) << type;
        hc::set_journal(false);
        EXPECT_EQ(faces_of(f), std::vector<tag>{hole_}) << type;
    }
    // 19 and 22 lie on either side of the stepped pair 20 and 21, so a range that is off by one at
    // either end fails here. The same two planes are accepted.
    for (int type : {19, 22}) {
        const tag f = feature_on({hole_}, type);
        hc::set_journal(true);
        hc::clear_journal();
        EXPECT_EQ(KX_GDT_set_faces(f, 2, planes), 0) << type;
        EXPECT_EQ(hc::call_count("TOL_FEAT_stepped_shaft_hole_check_faces_for_edit"), 0) << type;
        hc::set_journal(false);
        EXPECT_EQ(faces_of(f), (std::vector<tag>{top_, bottom_})) << type;
    }
}

TEST_F(GdtFeature, ParametersWithThePatternNarrowed) {
    struct Case {
        int pattern;
        int answered;
    };
    // Pattern 0 is answered as it is, while 1, 2 and 3 are all answered as 3. A feature stored
    // with pattern 1, for example, reads 3 through the library and still 1 from the host.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        // data only points into these vectors, so they must live until the feature has been
        // created. They run in parallel, one wall entry for each face.
        std::vector<unsigned int> faces{hole_};
        std::vector<int> walls{TOL_FEAT_WALL_ONE};
        // Value initialization leaves description.second null, which the check on the answered
        // record relies on.
        TOL_FEAT_data_t data{};
        data.faces = {1, faces.data(), walls.data()};
        data.feature_type = 13;
        data.pattern_type = c.pattern;
        char bore[] = "BORE";
        data.description.first = bore;
        tag f = NULL_TAG;
        ASSERT_EQ(run([&] { f = TOL_FEAT_create_feature(part_, &data); }), 0);
        const std::size_t before = persistent();
        KX_GDT_feature_parms* parms = nullptr;
        ASSERT_EQ(KX_GDT_ask_feature_parms(f, &parms), 0) << c.pattern;
        ASSERT_NE(parms, nullptr);
        EXPECT_EQ(parms->pattern_type, c.answered) << c.pattern;
        EXPECT_EQ(parms->feature_type, 13);
        ASSERT_EQ(parms->num_faces, 1);
        EXPECT_EQ(parms->faces[0], hole_);
        ASSERT_NE(parms->description, nullptr);
        EXPECT_STREQ(parms->description->first, "BORE");
        EXPECT_EQ(parms->description->second, nullptr);
        // The host keeps its pattern type.
        EXPECT_EQ(TOL_FEAT_ask_pattern_type(f), c.pattern);
        // KX_GDT_free leaves the record itself, its description and its keywords to the caller.
        // parms must go last, because the two calls before it still read their pointers from it;
        // the pool count then shows that nothing is left over.
        EXPECT_EQ(KX_GDT_free(KX_GDT_FEATURE_PARMS_RECORD, parms), 0);
        KX_free(parms->description);
        KX_free(parms->keywords);
        KX_free(parms);
        EXPECT_EQ(persistent(), before) << c.pattern;
    }
}

TEST_F(GdtFeature, FeatureTypeAsTheHostHasIt) {
    for (int type : {0, 17, 25}) {
        const tag f = feature_on({hole_}, type);
        // -1 is none of the types tried, so an answer that was never written cannot pass, not even
        // for type 0.
        KX_GDT_feature_type answer = -1;
        EXPECT_EQ(KX_GDT_ask_feature_type(f, &answer), 0);
        EXPECT_EQ(answer, type);
    }
}

TEST_F(GdtFeature, FeatureOfSizeOnceItCarriesASize) {
    const tag f = feature_on({hole_});
    // Starts as true so that the false below must have been written by the call.
    logical of_size = true;
    EXPECT_EQ(KX_GDT_is_feature_of_size(f, &of_size), 0);
    EXPECT_FALSE(of_size);
    TOL_FEAT_size_tolerance_t size{};
    size.display_kind = 3;
    size.tol_format = 2;
    size.upper.mm = {0, 0.1, 2};
    size.lower.mm = {0, -0.05, 2};
    ASSERT_EQ(run([&] { TOL_FEAT_set_size_tolerance(f, &size, nullptr); }), 0);
    EXPECT_EQ(KX_GDT_is_feature_of_size(f, &of_size), 0);
    EXPECT_TRUE(of_size);
    // The top face could take no size at all; the hole's feature carries it.
    const tag top = feature_on({top_});
    EXPECT_EQ(KX_GDT_is_feature_of_size(top, &of_size), 0);
    EXPECT_FALSE(of_size);
}

TEST_F(GdtFeature, DatumOnceItCarriesOne) {
    const tag f = feature_on({bottom_});
    // Starts opposite to the expected answer, so a call that writes nothing is caught.
    logical datum = true;
    EXPECT_EQ(KX_GDT_is_datum(f, &datum), 0);
    EXPECT_FALSE(datum);
    TOL_FEAT_datum_data_t data{};
    data.kind = TOL_DATUM_IDENTIFIER;
    data.label = const_cast<char*>("A");
    ASSERT_EQ(run([&] { TOL_FEAT_add_datum(f, &data); }), 0);
    EXPECT_EQ(KX_GDT_is_datum(f, &datum), 0);
    EXPECT_TRUE(datum);
}

// The description goes in as the caller's texts and comes back as copies;
// the caller's record and texts stay as they were, and nothing of them is
// kept.
TEST_F(GdtFeature, DescriptionRoundTrip) {
    const tag f = feature_on({hole_, top_});
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the 30 would become part of the last escape.
    char first[] = "COUNTERBORE \xc3\xb8""30";
    char second[] = "4X";
    KX_GDT_description given{first, second};
    // Both pools are added up, so a leftover block shows whichever pool it came from.
    const std::size_t before = GdtPools::now().persistent + GdtPools::now().transient;
    ASSERT_EQ(KX_GDT_set_description(f, &given), 0);
    EXPECT_EQ(GdtPools::now().persistent + GdtPools::now().transient, before);
    EXPECT_EQ(given.first, first);
    EXPECT_EQ(given.second, second);
    EXPECT_STREQ(first, "COUNTERBORE \xc3\xb8""30");
    // The feature holds its own copy.
    first[0] = 'X';
    KX_GDT_description* asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_description(f, &asked), 0);
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked->first, "COUNTERBORE \xc3\xb8""30");
    EXPECT_STREQ(asked->second, "4X");
    EXPECT_NE(asked->first, first);
    // The texts are released through the record, so this comes before the KX_free of the record
    // itself.
    EXPECT_EQ(KX_GDT_free(KX_GDT_DESCRIPTION_RECORD, asked), 0);
    KX_free(asked);
    EXPECT_EQ(GdtPools::now().persistent + GdtPools::now().transient, before);
    // The rest of the feature stays: its faces (both) and type.
    EXPECT_EQ(faces_of(f), (std::vector<tag>{hole_, top_}));
    EXPECT_EQ(TOL_FEAT_ask_feature_type(f), 7);
    // A null text clears that half.
    KX_GDT_description only_first{second, nullptr};
    ASSERT_EQ(KX_GDT_set_description(f, &only_first), 0);
    ASSERT_EQ(KX_GDT_ask_description(f, &asked), 0);
    EXPECT_STREQ(asked->first, "4X");
    EXPECT_EQ(asked->second, nullptr);
    EXPECT_EQ(KX_GDT_free(KX_GDT_DESCRIPTION_RECORD, asked), 0);
    KX_free(asked);
    EXPECT_EQ(KX_GDT_set_description(f, nullptr), 1105005);
}

// Every operation refuses an object that is no tolerance feature with
// 1830002, and a null output with its position's code, leaving the
// outputs as they were.
TEST_F(GdtFeature, RefusalsWriteNoOutput) {
    const tag f = feature_on({hole_});
    // Each member starts with a value no query is expected to give, so any write shows. The
    // pointers are only compared, never followed.
    struct Outputs {
        KX_GDT_feature_parms* parms = reinterpret_cast<KX_GDT_feature_parms*>(0x51);
        KX_GDT_feature_type type = 91;
        KX_GDT_description* description = reinterpret_cast<KX_GDT_description*>(0x52);
        int count = 92;
        tag* faces = reinterpret_cast<tag*>(0x53);
        logical flag = 93;
        bool untouched() const {
            return parms == reinterpret_cast<KX_GDT_feature_parms*>(0x51) && type == 91 &&
                   description == reinterpret_cast<KX_GDT_description*>(0x52) && count == 92 &&
                   faces == reinterpret_cast<tag*>(0x53) && flag == 93;
        }
    };
    KX_GDT_description text{const_cast<char*>("T"), nullptr};
    const tag top[] = {top_};
    using Call = int (*)(tag, Outputs&, const KX_GDT_description*, const tag*);
    // The lambdas capture nothing and so convert to one plain function pointer type, which lets a
    // single loop drive operations with different arguments. Each takes only the arguments it
    // needs.
    const std::pair<const char*, Call> calls[] = {
        {"ask_feature_parms", [](tag o, Outputs& out, auto, auto) { return KX_GDT_ask_feature_parms(o, &out.parms); }},
        {"ask_feature_type", [](tag o, Outputs& out, auto, auto) { return KX_GDT_ask_feature_type(o, &out.type); }},
        {"ask_description",
         [](tag o, Outputs& out, auto, auto) { return KX_GDT_ask_description(o, &out.description); }},
        {"set_description", [](tag o, Outputs&, const KX_GDT_description* d, auto) { return KX_GDT_set_description(o, d); }},
        {"ask_faces", [](tag o, Outputs& out, auto, auto) { return KX_GDT_ask_faces(o, &out.count, &out.faces); }},
        {"set_faces", [](tag o, Outputs&, auto, const tag* t) { return KX_GDT_set_faces(o, 1, t); }},
        {"is_datum", [](tag o, Outputs& out, auto, auto) { return KX_GDT_is_datum(o, &out.flag); }},
        {"is_feature_of_size", [](tag o, Outputs& out, auto, auto) { return KX_GDT_is_feature_of_size(o, &out.flag); }},
    };
    for (const auto& [name, call] : calls) {
        // A null tag, a face, the part and a number that is not one of the test's objects: live
        // objects of the wrong class must be refused just like tags that name nothing.
        for (tag object : {tag{NULL_TAG}, tag{hole_}, tag{part_}, tag{0x7fffff}}) {
            // Made anew for each call, so a write by one operation is not blamed on the next.
            Outputs out;
            EXPECT_EQ(call(object, out, &text, top), 1830002) << name << " of " << object;
            EXPECT_TRUE(out.untouched()) << name << " of " << object;
        }
    }
    // The code follows the argument's position: a null second argument gives 1105005, a null third
    // one 1105006, as the two calls of KX_GDT_ask_faces show.
    EXPECT_EQ(KX_GDT_ask_feature_parms(f, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_feature_type(f, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_description(f, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_is_datum(f, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_is_feature_of_size(f, nullptr), 1105005);
    // With one of the two outputs null, the other must not be written either.
    Outputs out;
    EXPECT_EQ(KX_GDT_ask_faces(f, nullptr, &out.faces), 1105005);
    EXPECT_EQ(KX_GDT_ask_faces(f, &out.count, nullptr), 1105006);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
}

TEST_F(GdtFeature, TheSessionIsNeededButForTheClassTest) {
    const tag f = feature_on({hole_});
    // The feature has to be made before the reset. It still exists afterwards, as the class test
    // shows, so 1105000 comes from the session and not from the tag.
    kx_reset_session_for_tests();
    int n = 0;
    tag* faces = nullptr;
    EXPECT_EQ(KX_GDT_ask_faces(f, &n, &faces), 1105000);
    const tag top[] = {top_};
    EXPECT_EQ(KX_GDT_set_faces(f, 1, top), 1105000);
    // The class test answers yes or no and has no error code to return, so a null or unknown tag
    // is simply false.
    EXPECT_TRUE(KX_GDT_is_tolerance_feature(f));
    EXPECT_FALSE(KX_GDT_is_tolerance_feature(hole_));
    EXPECT_FALSE(KX_GDT_is_tolerance_feature(NULL_TAG));
    EXPECT_FALSE(KX_GDT_is_tolerance_feature(0x7fffffff));
}

TEST_F(GdtFeature, QueriesLeaveThePartUnmodified) {
    const tag f = feature_on({hole_});
    // Saving gives a part that counts as unmodified, so a modified state found later must come
    // from the calls in between.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part_));
    // Comparing the count at the end catches a query that sets an undo mark and leaves it behind.
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    KX_GDT_feature_parms* parms = nullptr;
    EXPECT_EQ(KX_GDT_ask_feature_parms(f, &parms), 0);
    KX_GDT_free(KX_GDT_FEATURE_PARMS_RECORD, parms);
    KX_free(parms->description);
    KX_free(parms->keywords);
    KX_free(parms);
    KX_GDT_feature_type type = -1;
    EXPECT_EQ(KX_GDT_ask_feature_type(f, &type), 0);
    KX_GDT_description* description = nullptr;
    EXPECT_EQ(KX_GDT_ask_description(f, &description), 0);
    KX_GDT_free(KX_GDT_DESCRIPTION_RECORD, description);
    KX_free(description);
    EXPECT_EQ(faces_of(f), std::vector<tag>{hole_});
    logical flag = false;
    EXPECT_EQ(KX_GDT_is_datum(f, &flag), 0);
    EXPECT_EQ(KX_GDT_is_feature_of_size(f, &flag), 0);
    EXPECT_TRUE(KX_GDT_is_tolerance_feature(f));
    EXPECT_FALSE(KX_PART_is_modified(part_));
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    // The setters mark it.
    const tag top[] = {top_};
    // This is also the counter-check: it shows that the modified state does react to a change,
    // which gives the false answer after the queries its meaning.
    ASSERT_EQ(KX_GDT_set_faces(f, 1, top), 0);
    EXPECT_TRUE(KX_PART_is_modified(part_));
}

}  // namespace

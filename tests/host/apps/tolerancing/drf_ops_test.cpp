// Composite frames edited in place and told from single ones, the datum
// keywords of a datum and the datums of a feature: refusals that change
// nothing, undo and the part file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// Tests composite frames, which answer the leading references of a base frame, and the keyword
// lists of datums. The fixture works on datums A, B and C of one part, and its helpers turn the
// record calls into plain vectors and pairs, so a test can compare the state before and after a
// call. State is followed through direct edits, undo to a mark and a reopened file, where objects
// are found again by eid. Two tests go below the calls: they decode the part's image, change bytes
// of its TOLF section and apply it as a new part.
class DrfOps : public ToleranceFeatureTest {
protected:
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        make_datums();
    }
    // Copies the keywords out in list order and frees the returned array, which belongs to the
    // caller. Spare words must come back as 0, although set_keywords fills them with 7, so stored
    // spare words would fail here.
    static std::vector<int> keywords_of(unsigned int datum) {
        int n = -1;
        TOL_FEAT_keyword_t* entries = nullptr;
        TOL_FEAT_ask_datum_keywords(datum, &n, &entries);
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(entries[i].keyword);
            for (int spare : entries[i].spare) EXPECT_EQ(spare, 0);
        }
        SM_free(entries);
        return out;
    }
    static void set_keywords(unsigned int datum, std::vector<int> keywords) {
        std::vector<TOL_FEAT_keyword_t> entries;
        for (int k : keywords) entries.push_back({k, {7, 7, 7, 7}});  // spare words not read
        TOL_FEAT_set_datum_keywords(datum, static_cast<int>(entries.size()), entries.data());
    }
    // Both outputs start at 99, a value no test expects, so an output left unwritten shows up in
    // the comparison.
    static std::pair<unsigned int, int> values_of(unsigned int composite) {
        unsigned int base = 99;
        int count = 99;
        TOL_FEAT_ask_drf_composite_values(composite, &base, &count);
        return {base, count};
    }
    // The tag is copied before the record is freed, because references lies inside it. 0 means
    // that the frame answers no second reference.
    static unsigned int second_datum(unsigned int composite) {
        TOL_FEAT_frame_data_t out{};
        TOL_FEAT_ask_frame_data(composite, &out);
        const unsigned int datum = out.references[1].datum;
        TOL_FEAT_free_frame_data(&out);
        return datum;
    }
    static std::uint32_t eid(unsigned int object) { return host::objects::require(object).eid; }
    // Finds the counterpart of an object in a reopened part, where the tag differs but the eid is
    // kept. Answers 0 when no object of the part has that eid.
    static unsigned int again_in(unsigned int part, std::uint32_t eid) {
        for (unsigned int t : host::objects::objects_of_part(part))
            if (host::objects::require(t).eid == eid) return t;
        return 0;
    }
};

// A composite keeps its count as made (0 as 0) and answers as many of its
// base's references; its values are set in place, and refused values
// change nothing.
TEST_F(DrfOps, CompositeValuesAreItsBaseAndCount) {
    FrameRecord r(datum_a_, datum_b_, datum_c_);
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, r.get());
    const unsigned int other = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_c_, datum_a_).get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf, 1);
    // With a count of 1 only the first of the three references is answered, so the second datum
    // reads 0.
    EXPECT_EQ(values_of(composite), std::make_pair(drf, 1));
    EXPECT_EQ(second_datum(composite), 0u);
    EXPECT_EQ(TOL_FEAT_is_single_drf(drf), 1);
    EXPECT_EQ(TOL_FEAT_is_single_drf(composite), 0);

    TOL_FEAT_set_drf_composite_values(composite, drf, 0);
    EXPECT_EQ(values_of(composite), std::make_pair(drf, 0));
    EXPECT_EQ(second_datum(composite), datum_b_);  // 0 keeps all three
    // Base and count change together. The new base refers to C and then A, so the second datum
    // turns from B into A.
    TOL_FEAT_set_drf_composite_values(composite, other, 2);
    EXPECT_EQ(values_of(composite), std::make_pair(other, 2));
    EXPECT_EQ(second_datum(composite), datum_a_);

    const unsigned int elsewhere = host::parts::create("elsewhere.prt");
    TOL_FEAT_ensure_initialized(elsewhere);
    // The convert form checks only the datums, so an empty record is enough to get a frame in the
    // other part.
    const unsigned int foreign = TOL_FEAT_convert_create_drf_single(elsewhere, FrameRecord().get());
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    // A wrong base or count gives the bad argument code, while a call on an object of the wrong
    // kind gives the wrong class code. The lambdas capture by reference and run inside raised,
    // which turns the error into its code.
    const Case cases[] = {
        {"count 4", [&] { TOL_FEAT_set_drf_composite_values(composite, drf, 4); }, HOST_ERR_BAD_ARGUMENT},
        {"count -1", [&] { TOL_FEAT_set_drf_composite_values(composite, drf, -1); }, HOST_ERR_BAD_ARGUMENT},
        {"a composite base", [&] { TOL_FEAT_set_drf_composite_values(composite, composite, 1); }, HOST_ERR_BAD_ARGUMENT},
        {"a base of another part", [&] { TOL_FEAT_set_drf_composite_values(composite, foreign, 1); },
         HOST_ERR_BAD_ARGUMENT},
        {"a datum as base", [&] { TOL_FEAT_set_drf_composite_values(composite, datum_a_, 1); }, HOST_ERR_BAD_ARGUMENT},
        {"a single frame set", [&] { TOL_FEAT_set_drf_composite_values(drf, other, 1); }, HOST_ERR_WRONG_CLASS},
        {"a single frame asked", [&] { values_of(drf); }, HOST_ERR_WRONG_CLASS},
        {"a datum told", [&] { TOL_FEAT_is_single_drf(datum_a_); }, HOST_ERR_WRONG_CLASS},
        {"no count output", [&] {
             unsigned int base = 0;
             TOL_FEAT_ask_drf_composite_values(composite, &base, nullptr);
         }, HOST_ERR_NULL_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raised(c.call), c.code) << c.what;
        // The values set last, other and 2, must survive each refusal. They differ from the drf
        // and 1 that most cases pass, so a half-done edit would be seen.
        EXPECT_EQ(values_of(composite), std::make_pair(other, 2)) << c.what;
    }
    // The composite outlives its base: it then answers 0 as the base but keeps its count of 2. The
    // dead tag is refused when it is offered as a base again.
    host::objects::destroy(other);
    EXPECT_EQ(values_of(composite), std::make_pair(0u, 2));  // the base died
    EXPECT_EQ(raised([&] { TOL_FEAT_set_drf_composite_values(composite, other, 2); }), HOST_ERR_BAD_ARGUMENT);
}

// Made with 0 the composite is found again by 3 (both keep all the
// references), and keeps the 0 it was made with.
TEST_F(DrfOps, ACompositeFoundAgainKeepsItsCount) {
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_a_, datum_b_).get());
    const unsigned int all = TOL_FEAT_create_drf_composite(part_, drf, 0);
    // The search treats 0 and 3 as equal, so the second call returns the first composite and must
    // not overwrite its stored 0 with 3.
    EXPECT_EQ(TOL_FEAT_create_drf_composite(part_, drf, 3), all);
    EXPECT_EQ(values_of(all), std::make_pair(drf, 0));
}

TEST_F(DrfOps, DatumKeywordsReplaceTheList) {
    EXPECT_EQ(keywords_of(datum_a_), std::vector<int>{});
    // Order and repeats are part of the list: 4 is given twice and must come back twice, in the
    // same places.
    set_keywords(datum_a_, {19, 4, 17, 4});
    EXPECT_EQ(keywords_of(datum_a_), (std::vector<int>{19, 4, 17, 4}));
    EXPECT_EQ(keywords_of(datum_b_), std::vector<int>{});

    struct Case {
        const char* what;
        std::vector<int> keywords;
    };
    // 16 and 20 lie just outside the accepted run of 17 to 19. In {4, 1} and {18, 20} a good
    // keyword comes first, so storing entries while still checking them would damage the old list.
    for (const Case& c : {Case{"keyword 1 (the caller's number)", {4, 1}}, Case{"keyword 16", {16}},
                          Case{"keyword 20", {18, 20}}, Case{"keyword 0", {0}}}) {
        EXPECT_EQ(raised([&] { set_keywords(datum_a_, c.keywords); }), HOST_ERR_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(keywords_of(datum_a_), (std::vector<int>{19, 4, 17, 4})) << c.what;
    }
    // The count is judged before the pointer: -1 with a null array is a bad argument, 2 with a
    // null array a null argument. A count of 0 needs no array, as the clearing call below shows.
    EXPECT_EQ(raised([&] { TOL_FEAT_set_datum_keywords(datum_a_, -1, nullptr); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_datum_keywords(datum_a_, 2, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The feature that holds the datum is not accepted in the datum's place, even with an empty
    // list.
    const unsigned int feature = TOL_FEAT_ask_feature_of_datum(datum_a_);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_datum_keywords(feature, 0, nullptr); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(keywords_of(datum_a_), (std::vector<int>{19, 4, 17, 4}));

    // The datum's other data changed keeps the keywords; 0 clears them.
    TOL_FEAT_set_datum_label(datum_a_, "Z", 0);
    EXPECT_EQ(keywords_of(datum_a_), (std::vector<int>{19, 4, 17, 4}));
    TOL_FEAT_set_datum_keywords(datum_a_, 0, nullptr);
    EXPECT_EQ(keywords_of(datum_a_), std::vector<int>{});
}

TEST_F(DrfOps, UndoTakesKeywordsAndCompositeValuesBack) {
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_a_, datum_b_, datum_c_).get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf, 2);
    set_keywords(datum_b_, {18});
    int st = 0;
    // The mark comes after the first keywords and the count of 2, so undo must lead back to those
    // values and not to an empty list or no composite.
    const unsigned int mark = UNDO_JQ_set_mark(1, "edits", &st);
    ASSERT_EQ(st, 0);
    set_keywords(datum_b_, {4, 19});
    TOL_FEAT_set_drf_composite_values(composite, drf, 3);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "edits"), 0);
    EXPECT_EQ(keywords_of(datum_b_), std::vector<int>{18});
    EXPECT_EQ(values_of(composite), std::make_pair(drf, 2));
}

TEST_F(DrfOps, KeywordsAndCompositeCountAreSavedWithThePart) {
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_a_, datum_c_).get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf, 0);
    set_keywords(datum_c_, {17, 4, 19});
    // The eids are taken from the objects of the saved part, since its tags do not serve in the
    // reopened one. Datum A has no keywords and shows that C's list does not spread to other rows.
    const std::uint32_t c = eid(datum_c_), a = eid(datum_a_), both = eid(composite), single = eid(drf);
    const unsigned int part = save_and_reopen(part_, "drf_ops.prt");
    ASSERT_NE(part, 0u);
    EXPECT_EQ(keywords_of(again_in(part, c)), (std::vector<int>{17, 4, 19}));
    EXPECT_EQ(keywords_of(again_in(part, a)), std::vector<int>{});
    // The base is compared by its tag in the new part, so the link must have been resolved there.
    // The count must return as 0, not as the equivalent 3.
    EXPECT_EQ(values_of(again_in(part, both)), std::make_pair(again_in(part, single), 0));
}

// Datum rows written before datums carried keywords end after their
// aggregate flag: they read as datums without keywords.
TEST_F(DrfOps, DatumRowsWithoutKeywordsStillRead) {
    // B gets exactly one keyword and the other datums none. The row cutting below relies on this
    // to tell the length of a list from the last word alone.
    set_keywords(datum_b_, {19});
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    int cut = 0;
    for (auto& section : image.sections) {
        if (section.first != "TOLF") continue;
        std::string& payload = section.second;
        // u32 row count; per row u32 number, u32 size and the row; a datum
        // row (kind 3) ends with its keyword list, which goes.
        const auto word = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(payload[at + i]);
            return v;
        };
        // The row count is copied unchanged, because rows are shortened but none is removed.
        std::string older = payload.substr(0, 4);
        for (std::size_t at = 4; at < payload.size();) {
            const std::uint32_t size = word(at + 4);
            std::string row = payload.substr(at + 8, size);
            if (row[0] == 3) {
                // The last word of the row is either a count of 0 or B's keyword 19. An empty list
                // takes 4 bytes, its count; B's takes 8, the count and one keyword. A longer list
                // would be cut in the wrong place.
                const std::uint32_t keywords = word(at + 8 + size - 4) == 0 ? 0 : 1;  // none, or B's one
                row.resize(row.size() - 4 - 4 * keywords);
                ++cut;
            }
            // The row number stays, but the size is written anew from the shortened row. With the
            // old size a reader would run into the next row.
            older += payload.substr(at, 4);
            const auto n = static_cast<std::uint32_t>(row.size());
            for (int i = 0; i < 4; ++i) older += static_cast<char>(n >> (8 * i) & 0xFF);
            older += row;
            // The step uses the size read from the original payload, not that of the shortened
            // row, since at moves through the uncut data.
            at += 8 + size;
        }
        payload = older;
    }
    // All three datums of the fixture must have been cut, or the test would prove nothing about
    // the older rows.
    ASSERT_EQ(cut, 3);
    const std::uint32_t b = eid(datum_b_);
    int code = 0;
    const unsigned int part = pf::apply(image, "older.prt", &code);
    ASSERT_NE(part, 0u) << code;
    EXPECT_EQ(keywords_of(again_in(part, b)), std::vector<int>{});
    // A datum read without a list must still accept one afterwards.
    set_keywords(again_in(part, b), {18});
    EXPECT_EQ(keywords_of(again_in(part, b)), std::vector<int>{18});
}

// A datum keyword outside 4, 17, 18 and 19 makes the file corrupt, and
// nothing of it stays.
TEST_F(DrfOps, ADatumRowWithAnotherKeywordIsCorrupt) {
    set_keywords(datum_b_, {19, 17, 18});
    namespace pf = host::part_file;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    // Packs numbers low byte first, as the section stores them, for use as a search pattern.
    const auto words = [](std::initializer_list<int> values) {
        std::string out;
        for (int v : values)
            for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
        return out;
    };
    for (int bad : {16, 5, 1}) {
        // Each bad keyword goes into a fresh copy of the image, so one round does not spoil the
        // next.
        pf::Image spoilt = image;
        bool found = false;
        for (auto& section : spoilt.sections) {
            if (section.first != "TOLF") continue;
            // The pattern is the count 3 followed by B's keywords, 16 bytes in all. The
            // replacement has the same length, so row sizes stay right and the middle keyword is
            // the one thing changed.
            const std::size_t at = section.second.find(words({3, 19, 17, 18}));
            ASSERT_NE(at, std::string::npos);
            section.second.replace(at, 16, words({3, 19, bad, 18}));
            found = true;
        }
        ASSERT_TRUE(found);
        // Counted over all parts and not just one, so a part or object left behind by the failed
        // load would raise the number.
        const std::size_t live = host::objects::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(spoilt, "spoilt.prt", &code), 0u) << bad;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << bad;
        EXPECT_EQ(host::objects::live_objects().size(), live) << bad;
    }
}

TEST_F(DrfOps, DatumsOfAFeatureAreTheLiveOnesItHolds) {
    const unsigned int feature = TOL_FEAT_ask_feature_of_datum(datum_b_);
    int n = -1;
    unsigned int* datums = nullptr;
    TOL_FEAT_ask_datums_of_feature(feature, &n, &datums);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(datums[0], datum_b_);
    SM_free(datums);

    // The call takes the feature that holds the datum, not the datum's own tag. The feature itself
    // stays alive and then answers a count of 0 and a null array, so there is nothing to free.
    TOL_FEAT_delete_datum(feature);
    TOL_FEAT_ask_datums_of_feature(feature, &n, &datums);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(datums, nullptr);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_datums_of_feature(datum_a_, &n, &datums); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_datums_of_feature(feature, nullptr, &datums); }), HOST_ERR_NULL_ARGUMENT);
}

}  // namespace

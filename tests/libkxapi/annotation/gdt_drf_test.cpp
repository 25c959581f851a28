// Datum reference frames and datums on the holed block with datum features
// A (bottom), B (left) and C (front) and a position frame of two rows on
// the hole: frames created by either validation, set and asked, attached to
// a feature control frame, composite frames made once and then edited,
// single frames told from composite ones, datums by label, datum keywords,
// the feature of a datum and the datums of a feature, undo and the part
// file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_undo.h"
#include "libkxapi/core/kx_session.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace hc = host::control;

// Each test gets a fresh part with three datum features, a two-row position frame on the hole and
// a one-row flatness frame. The helpers read results back, some through the library under test and
// some straight from the host, so a test can tell a wrong edit from a wrong answer.
class GdtDrf : public GdtSessionTest {
protected:
    void SetUp() override {
        GdtSessionTest::SetUp();
        a_ = datum_feature(bottom_, "A");
        b_ = datum_feature(left_, "B");
        c_ = datum_feature(front_, "C");
        // A datum is an object apart from its feature. The tests keep both tags because a frame
        // reference may name either one, while some calls accept only the datum.
        datum_a_ = TOL_FEAT_ask_datum_of_feature(a_);
        datum_b_ = TOL_FEAT_ask_datum_of_feature(b_);
        datum_c_ = TOL_FEAT_ask_datum_of_feature(c_);
        // The position frame on the hole: A, B, C and a second row
        // without a datum reference frame yet.
        drf_ = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_a_, datum_b_, datum_c_).get());
        hole_feature_ = plain_feature(part_, {hole_}, 1);
        FcfRecord two(9, 0.1);
        two.with_second();
        // The frame goes into the record before the feature control frame is made from it. The
        // second row's own frame stays unset, so composite_of answers NULL_TAG until a composite
        // is made.
        two.data.first.drf = drf_;
        fcf_ = TOL_FEAT_add_fcf(hole_feature_, two.get());
        // A flatness frame of one row on the top.
        one_ = TOL_FEAT_add_fcf(plain_feature(part_, {top_}, 1), FcfRecord(3, 0.02).get());
    }
    // A datum feature of the type on the face, with a datum of the kind.
    int objects() const { return host::tolerancing::live_objects(part_); }
    // Compared before and after a call: a mark that the library set and did not delete shows as a
    // higher count.
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    // Reads the second row's frame from the host itself, not through the library. The answer is
    // NULL_TAG both for a frame of one row and for a second row without a composite. The tag is
    // copied out before the record is freed.
    static tag composite_of(tag fcf) {
        FCF_data_t data{};
        FCF_ask_data(fcf, &data);
        const tag drf = data.second ? data.second->drf : NULL_TAG;
        FCF_free_data(&data);
        return drf;
    }
    // The datum features of a frame's references, as the library answers.
    static std::vector<tag> references_of(tag drf) {
        // EXPECT is used in these helpers because ASSERT cannot leave a function that returns a
        // value. When the query gives no record, the list comes back empty.
        KX_GDT_drf* record = nullptr;
        EXPECT_EQ(KX_GDT_ask_drf(drf, &record), 0);
        std::vector<tag> out;
        if (!record) return out;
        // Absent references are skipped, so the list's length is the number of references set: a
        // frame of C and A without a tertiary gives two entries.
        for (const KX_GDT_drf_reference* r : {record->primary, record->secondary, record->tertiary})
            if (r) out.push_back(r->datum);
        EXPECT_EQ(KX_GDT_free(KX_GDT_DRF_RECORD, record), 0);
        return out;
    }
    static std::vector<int> keywords_of(tag datum) {
        int n = -1;
        int* keywords = nullptr;
        EXPECT_EQ(KX_GDT_ask_datum_keywords(datum, &n, &keywords), 0);
        // A null array is read as no keywords, whatever the count says, so a cleared datum gives
        // an empty list.
        std::vector<int> out(keywords, keywords + (keywords ? n : 0));
        KX_free(keywords);
        return out;
    }
    static int precedence_of(tag fcf) {
        // The start value lies outside the valid precedences 0 to 3. If it comes back, the query
        // succeeded but found no composite and left the caller's variable alone.
        KX_GDT_precedence p = -7;
        EXPECT_EQ(KX_GDT_ask_composite_drf(fcf, &p), 0);
        return p;
    }

    // The first three are the datum features, the next three their datums. one_ is the one-row
    // frame, used where a second row or a datum reference frame must be absent.
    unsigned int a_ = 0, b_ = 0, c_ = 0, datum_a_ = 0, datum_b_ = 0, datum_c_ = 0;
    unsigned int drf_ = 0, hole_feature_ = 0, fcf_ = 0, one_ = 0;
};

// All references with option 0 take the quick path; an option on the
// tertiary alone takes the full one, whose check alone refuses a datum
// given twice.
TEST_F(GdtDrf, QuickOrFullCreationByTheReferenceOptions) {
    struct Case {
        const char* what;
        int tertiary_option;
        bool tertiary_again;  // the tertiary names A again
        int status;
        // The host function that must appear in the journal, or null where the call is refused
        // before either one is reached.
        const char* creator;
    };
    const Case cases[] = {
        {"options 0", 0, false, 0, "TOL_FEAT_quick_create_drf_single"},
        {"tertiary option 2", 2, false, 0, "TOL_FEAT_create_drf_single"},
        {"A twice, quick", 0, true, 0, "TOL_FEAT_quick_create_drf_single"},
        {"A twice, full", 1, true, 1810106, nullptr},
    };
    for (const Case& c : cases) {
        // The primary is given by its feature and the secondary by its datum. Both forms are
        // accepted, and the query answers with features either way, so the check below expects a_
        // and b_.
        KX_GDT_drf_reference p{a_, nullptr, 0, 0}, s{datum_b_, nullptr, 0, 0},
            t{c.tertiary_again ? a_ : c_, nullptr, 0, c.tertiary_option};
        const KX_GDT_drf drf{const_cast<char*>("REF"), nullptr, &p, &s, &t};
        const int before = objects(), marks_before = marks();
        // A value that is no expected result: a refused call must leave it in place.
        tag made = 4242;
        hc::set_journal(true);
        // Emptied on each pass, so the counts read below belong to this case's creation alone and
        // not to the cases before it.
        hc::clear_journal();
        EXPECT_EQ(KX_GDT_create_drf(&drf, &made), c.status) << c.what;
        const int quick = hc::call_count("TOL_FEAT_quick_create_drf_single"),
                  full = hc::call_count("TOL_FEAT_create_drf_single");
        hc::set_journal(false);
        EXPECT_EQ(marks(), marks_before) << c.what;
        // In the last case the options are 0, 0 and 1, so the full check applies and finds A as
        // both primary and tertiary. It refuses before any host creator is called, hence no new
        // object and a count of 0 for both creators.
        if (c.status != 0) {
            EXPECT_EQ(made, 4242u) << c.what;
            EXPECT_EQ(objects(), before) << c.what;
            EXPECT_EQ(quick + full, 0) << c.what;
            continue;
        }
        // One call in total and one call of the expected creator together prove that the other
        // creator was not used.
        EXPECT_EQ(quick + full, 1) << c.what;
        EXPECT_EQ(hc::call_count(c.creator), 1) << c.what;
        EXPECT_EQ(objects(), before + 1) << c.what;
        EXPECT_EQ(references_of(made), (std::vector<tag>{a_, b_, c.tertiary_again ? a_ : c_})) << c.what;
    }
    tag made = NULL_TAG;
    // In these tests a bad argument answers 1105003 plus its position: a null first argument gives
    // 1105004, a null second one 1105005 and a null third one 1105006. A null label is an
    // exception with a status of its own.
    EXPECT_EQ(KX_GDT_create_drf(nullptr, &made), 1105004);
    KX_GDT_drf_reference p{a_, nullptr, 0, 0};
    const KX_GDT_drf one{nullptr, nullptr, &p, nullptr, nullptr};
    EXPECT_EQ(KX_GDT_create_drf(&one, nullptr), 1105005);
}

TEST_F(GdtDrf, SetAndAskAFrame) {
    EXPECT_EQ(references_of(drf_), (std::vector<tag>{a_, b_, c_}));
    // Given in descending order, so the checks below also show that the modifiers are kept in the
    // caller's order.
    KX_GDT_material_modifier modifiers[] = {2, 1};
    KX_GDT_drf_reference p{c_, modifiers, 2, 0}, s{datum_a_, nullptr, 0, 1};
    const KX_GDT_drf next{const_cast<char*>("first"), const_cast<char*>("second"), &p, &s, nullptr};
    const int marks_before = marks();
    // Setting replaces the whole content and keeps the tag: the frame goes from A, B, C to C, A,
    // and the old tertiary is gone because the new record has none.
    ASSERT_EQ(KX_GDT_set_drf(drf_, &next), 0);
    EXPECT_EQ(marks(), marks_before);
    // The query sets its mark and deletes it again.
    hc::set_journal(true);
    hc::clear_journal();
    KX_GDT_drf* asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_drf(drf_, &asked), 0);
    EXPECT_EQ(hc::call_count("UNDO_JQ_set_mark"), 1);
    hc::set_journal(false);
    EXPECT_EQ(marks(), marks_before);
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked->first_text, "first");
    EXPECT_STREQ(asked->second_text, "second");
    ASSERT_NE(asked->primary, nullptr);
    EXPECT_EQ(asked->primary->datum, c_);
    ASSERT_EQ(asked->primary->num_material_modifiers, 2);
    EXPECT_EQ(asked->primary->material_modifiers[0], 2);
    EXPECT_EQ(asked->primary->material_modifiers[1], 1);
    ASSERT_NE(asked->secondary, nullptr);
    EXPECT_EQ(asked->secondary->datum, a_);
    EXPECT_EQ(asked->secondary->reference_option, 1);
    EXPECT_EQ(asked->tertiary, nullptr);
    EXPECT_EQ(KX_GDT_free(KX_GDT_DRF_RECORD, asked), 0);

    // Other objects and null records are refused; refused data changes nothing.
    KX_GDT_drf* none = nullptr;
    EXPECT_EQ(KX_GDT_set_drf(datum_a_, &next), 1830002);
    EXPECT_EQ(KX_GDT_set_drf(fcf_, &next), 1830002);
    EXPECT_EQ(KX_GDT_set_drf(drf_, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_drf(a_, &none), 1830002);
    EXPECT_EQ(KX_GDT_ask_drf(drf_, nullptr), 1105005);
    // Both options are 0 here, which on creation would take the quick path and let the repeated
    // datum through. Setting a frame refuses it all the same, with the status of the full check.
    KX_GDT_drf_reference twice{c_, nullptr, 0, 0};
    const KX_GDT_drf bad{nullptr, nullptr, &p, &twice, nullptr};
    EXPECT_EQ(KX_GDT_set_drf(drf_, &bad), 1810106);
    EXPECT_EQ(references_of(drf_), (std::vector<tag>{c_, a_}));
    EXPECT_EQ(marks(), marks_before);
}

TEST_F(GdtDrf, TheFirstRowsFrame) {
    tag asked = 77;
    ASSERT_EQ(KX_GDT_ask_fcf_drf(fcf_, &asked), 0);
    EXPECT_EQ(asked, drf_);
    // A row without a frame is no error: the call succeeds and overwrites the 77 with NULL_TAG.
    ASSERT_EQ(KX_GDT_ask_fcf_drf(one_, &asked), 0);
    EXPECT_EQ(asked, NULL_TAG);
    KX_GDT_drf_reference p{a_, nullptr, 0, 0}, s{c_, nullptr, 0, 0};
    const KX_GDT_drf a_c{nullptr, nullptr, &p, &s, nullptr};
    tag other = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_drf(&a_c, &other), 0);
    ASSERT_EQ(KX_GDT_set_fcf_drf(fcf_, other), 0);
    ASSERT_EQ(KX_GDT_ask_fcf_drf(fcf_, &asked), 0);
    EXPECT_EQ(asked, other);
    // A composite frame is no first row's frame: the feature refuses it.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 1), 0);
    const int marks_before = marks();
    // The composite must exist by now, otherwise this would pass NULL_TAG and test something else.
    // Only the refusal is checked, not its status; the first row must still name the frame set
    // before.
    EXPECT_NE(KX_GDT_set_fcf_drf(fcf_, composite_of(fcf_)), 0);
    EXPECT_EQ(marks(), marks_before);
    ASSERT_EQ(KX_GDT_ask_fcf_drf(fcf_, &asked), 0);
    EXPECT_EQ(asked, other);

    // The frame functions take feature control frames only.
    KX_GDT_precedence p_out = 3;
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    // Each refused query must also leave its output as it was.
    for (tag not_fcf : {hole_feature_, drf_, datum_a_, static_cast<tag>(NULL_TAG)}) {
        asked = 77;
        EXPECT_EQ(KX_GDT_ask_fcf_drf(not_fcf, &asked), 1830005);
        EXPECT_EQ(asked, 77u);
        EXPECT_EQ(KX_GDT_set_fcf_drf(not_fcf, drf_), 1830005);
        EXPECT_EQ(KX_GDT_set_composite_drf(not_fcf, 1), 1830005);
        EXPECT_EQ(KX_GDT_ask_composite_drf(not_fcf, &p_out), 1830005);
        EXPECT_EQ(p_out, 3);
    }
}

// The first call makes the composite of the first row's frame, the next
// ones change only its precedence: the count of the first row's
// references it keeps.
TEST_F(GdtDrf, CompositeMadeOnceThenItsPrecedenceChanged) {
    EXPECT_EQ(precedence_of(fcf_), -7);  // none yet: the caller's value stays
    const int before = objects(), marks_before = marks();
    // The precedence counts references from the front of the first row's A, B, C: 2 keeps A and B,
    // 1 keeps A, and 3 keeps them all.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 2), 0);
    const tag composite = composite_of(fcf_);
    ASSERT_NE(composite, NULL_TAG);
    EXPECT_EQ(objects(), before + 1);
    EXPECT_EQ(precedence_of(fcf_), 2);
    EXPECT_EQ(references_of(composite), (std::vector<tag>{a_, b_}));

    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 1), 0);
    EXPECT_EQ(composite_of(fcf_), composite);
    EXPECT_EQ(objects(), before + 1);
    EXPECT_EQ(precedence_of(fcf_), 1);
    EXPECT_EQ(references_of(composite), (std::vector<tag>{a_}));
    // Going from 1 up to 3 brings B and C back, so the references must be taken again from the
    // first row's frame and not from the shortened composite.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 3), 0);
    EXPECT_EQ(precedence_of(fcf_), 3);
    EXPECT_EQ(references_of(composite), (std::vector<tag>{a_, b_, c_}));
    EXPECT_EQ(marks(), marks_before);

    // A precedence outside 0 to 3, and a frame of one row, change nothing.
    for (int bad : {4, -1}) {
        // The values just outside the range at both ends. 0 is valid and is used by the reopening
        // test.
        EXPECT_EQ(KX_GDT_set_composite_drf(fcf_, bad), 1830063) << bad;
        EXPECT_EQ(precedence_of(fcf_), 3) << bad;
    }
    // Without a second row there is nowhere to hold a composite, so none is made, and the query
    // still succeeds without an answer.
    EXPECT_EQ(KX_GDT_set_composite_drf(one_, 1), 1830017);
    EXPECT_EQ(precedence_of(one_), -7);
    EXPECT_EQ(objects(), before + 1);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(KX_GDT_ask_composite_drf(fcf_, nullptr), 1105005);
}

// Frames of one base frame and precedence share their composite frame; a
// new precedence for one of them leaves the others' composite as it was.
TEST_F(GdtDrf, ASharedCompositeStaysWithTheOtherFrames) {
    FcfRecord two(9, 0.3);
    two.with_second();
    // Both frames name the same base frame, and the calls below give both the precedence 2. These
    // two together are what lets them share one composite.
    two.data.first.drf = drf_;
    const tag other = TOL_FEAT_add_fcf(hole_feature_, two.get());
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 2), 0);
    ASSERT_EQ(KX_GDT_set_composite_drf(other, 2), 0);
    const tag shared = composite_of(fcf_);
    ASSERT_EQ(composite_of(other), shared);

    // Editing the shared composite in place would also change the other frame's row, so this frame
    // must get a composite of its own, with A only.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 1), 0);
    EXPECT_EQ(precedence_of(fcf_), 1);
    EXPECT_EQ(precedence_of(other), 2);
    EXPECT_EQ(composite_of(other), shared);
    EXPECT_EQ(references_of(shared), (std::vector<tag>{a_, b_}));
    const tag own = composite_of(fcf_);
    EXPECT_NE(own, shared);
    EXPECT_EQ(references_of(own), (std::vector<tag>{a_}));
    // Named by no other frame now, it is edited in place.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 3), 0);
    EXPECT_EQ(composite_of(fcf_), own);
    EXPECT_EQ(precedence_of(fcf_), 3);
    EXPECT_EQ(precedence_of(other), 2);
}

TEST_F(GdtDrf, SingleOrComposite) {
    // Makes the composite first, so that the second query below has a frame that is not single.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 2), 0);
    logical single = false;
    ASSERT_EQ(KX_GDT_is_single_datum_reference_frame(drf_, &single), 0);
    EXPECT_TRUE(single);
    ASSERT_EQ(KX_GDT_is_single_datum_reference_frame(composite_of(fcf_), &single), 0);
    EXPECT_FALSE(single);
    for (tag not_frame : {datum_a_, fcf_, static_cast<tag>(NULL_TAG)}) {
        single = true;
        EXPECT_EQ(KX_GDT_is_single_datum_reference_frame(not_frame, &single), 1830002);
        EXPECT_TRUE(single);
    }
    EXPECT_EQ(KX_GDT_is_single_datum_reference_frame(drf_, nullptr), 1105005);
}

// The datum objects of the work part (not the displayed one), byte for
// byte; datum targets and features are not datum objects.
TEST_F(GdtDrf, DatumByLabel) {
    datum_feature(right_, "T", 1, TOL_DATUM_POINT_TARGET);
    // Displays the other part while part_ is the work part, so a search in the displayed part
    // would miss A and C.
    host::parts::set_display_part(inch_part_);
    CONTEXT_set_work_part(part_);
    struct Case {
        const char* label;
        tag found;
    };
    // A label that matches nothing is no error: the status is 0 and the 77 is replaced by
    // NULL_TAG. Case and a trailing blank both count, so "a" and "A " do not find A.
    for (const Case& c : {Case{"A", datum_a_}, Case{"C", datum_c_}, Case{"a", NULL_TAG}, Case{"A ", NULL_TAG},
                          Case{"T", NULL_TAG}, Case{"", NULL_TAG}}) {
        tag found = 77;
        EXPECT_EQ(KX_GDT_ask_datum_by_label(c.label, &found), 0) << c.label;
        EXPECT_EQ(found, c.found) << c.label;
    }
    tag found = 77;
    EXPECT_EQ(KX_GDT_ask_datum_by_label(nullptr, &found), 1830022);
    EXPECT_EQ(found, 77u);
    // A exists only in part_, so the same label finds nothing once the other part is the work
    // part.
    CONTEXT_set_work_part(inch_part_);
    EXPECT_EQ(KX_GDT_ask_datum_by_label("A", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
}

TEST_F(GdtDrf, DatumKeywords) {
    const tag k = datum_feature(right_, "K", 25), datum_k = TOL_FEAT_ask_datum_of_feature(k);
    // Gives A's datum a known list, so the refused cases that come first have something to leave
    // unchanged.
    ASSERT_EQ(KX_GDT_set_datum_keywords(datum_a_, 1, std::vector<int>{1}.data()), 0);
    ASSERT_EQ(KX_GDT_set_datum_keywords(datum_k, 2, std::vector<int>{19, 1}.data()), 0);
    // The cases run in order on the same two datums, so the expected list is the new one after a
    // success and the one left by an earlier case after a refusal.
    struct Case {
        const char* what;
        bool on_k;  // the datum of the type-25 feature, else A's (type 1)
        std::vector<int> keywords;
        int status;
        std::vector<int> after;
    };
    // Keyword 1 is accepted on both features, 17 to 19 only on type 25. One bad entry refuses the
    // whole list: {1, 2} leaves all four earlier keywords. A list replaces the old one and keeps
    // duplicates, so {1, 1} after {1} gives two entries, not three.
    const Case cases[] = {
        {"17 on type 1", false, {17}, 1830066, {1}},
        {"18 after 1 on type 1", false, {1, 18}, 1830066, {1}},
        {"1 twice on type 1", false, {1, 1}, 0, {1, 1}},
        {"17 to 19 on type 25", true, {17, 18, 19, 1}, 0, {17, 18, 19, 1}},
        {"2", true, {1, 2}, 1830066, {17, 18, 19, 1}},
        {"16", true, {16}, 1830066, {17, 18, 19, 1}},
        {"20", true, {20}, 1830066, {17, 18, 19, 1}},
        {"4 (the host's number)", true, {4}, 1830066, {17, 18, 19, 1}},
        {"none clears", false, {}, 0, {}},
    };
    for (const Case& c : cases) {
        const tag datum = c.on_k ? datum_k : datum_a_;
        EXPECT_EQ(KX_GDT_set_datum_keywords(datum, static_cast<int>(c.keywords.size()), c.keywords.data()), c.status)
            << c.what;
        EXPECT_EQ(keywords_of(datum), c.after) << c.what;
    }
    // The host holds 1 as 4.
    int n = 0;
    // The library's 1 was last in the list, so the host's 4 stands at index 3. The array comes
    // from the host, so it is released with SM_free and not with KX_free.
    TOL_FEAT_keyword_t* held = nullptr;
    TOL_FEAT_ask_datum_keywords(datum_k, &n, &held);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(held[3].keyword, 4);
    SM_free(held);

    // Datum objects only; counts and arrays checked.
    const tag target = TOL_FEAT_ask_datum_of_feature(datum_feature(right_, "T", 25, TOL_DATUM_POINT_TARGET));
    const int one[] = {1};
    int* out = nullptr;
    // The feature K and the datum target are refused like any other object: the keyword calls want
    // the datum object itself.
    for (tag not_datum : {k, target, fcf_, static_cast<tag>(NULL_TAG)}) {
        EXPECT_EQ(KX_GDT_set_datum_keywords(not_datum, 1, one), 1830068);
        EXPECT_EQ(KX_GDT_ask_datum_keywords(not_datum, &n, &out), 1830068);
    }
    EXPECT_EQ(KX_GDT_set_datum_keywords(datum_k, -1, one), 1105005);
    EXPECT_EQ(KX_GDT_set_datum_keywords(datum_k, 1, nullptr), 1105006);
    EXPECT_EQ(KX_GDT_ask_datum_keywords(datum_k, nullptr, &out), 1105005);
    EXPECT_EQ(KX_GDT_ask_datum_keywords(datum_k, &n, nullptr), 1105006);
    EXPECT_EQ(keywords_of(datum_k), (std::vector<int>{17, 18, 19, 1}));
}

TEST_F(GdtDrf, FeatureOfADatumAndDatumsOfAFeature) {
    tag feature = 77;
    ASSERT_EQ(KX_GDT_ask_feature_of_datum(datum_b_, &feature), 0);
    EXPECT_EQ(feature, b_);
    feature = 77;
    // Unlike the frame queries, this one clears its output when it refuses, so the 77 becomes
    // NULL_TAG.
    EXPECT_EQ(KX_GDT_ask_feature_of_datum(b_, &feature), 1830068);
    EXPECT_EQ(feature, NULL_TAG);

    int n = -1;
    tag* datums = nullptr;
    // Counted before the query, so the check after KX_free shows that the returned array went back
    // to the pool.
    const std::size_t blocks = GdtPools::now().persistent;
    ASSERT_EQ(KX_GDT_ask_datums_of_feature(b_, &n, &datums), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(datums[0], datum_b_);
    KX_free(datums);
    EXPECT_EQ(GdtPools::now().persistent, blocks);
    // A feature without datums is a success with a count of 0 and a null array, so there is
    // nothing to free.
    ASSERT_EQ(KX_GDT_ask_datums_of_feature(hole_feature_, &n, &datums), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(datums, nullptr);
    n = 5;
    // A datum is not accepted in place of a feature, and the count is set to 0 even though the
    // call fails.
    EXPECT_EQ(KX_GDT_ask_datums_of_feature(datum_b_, &n, &datums), 1830002);
    EXPECT_EQ(n, 0);

    // A datum whose feature went answers 1830070.
    host::objects::destroy(b_);
    feature = 77;
    // This status is distinct from 1830068, which is for a tag that is no datum at all.
    EXPECT_EQ(KX_GDT_ask_feature_of_datum(datum_b_, &feature), 1830070);
    EXPECT_EQ(feature, NULL_TAG);
}

TEST_F(GdtDrf, AddingADatumToAFeatureIsNotSupported) {
    EXPECT_EQ(KX_GDT_add_datum_to_feature(hole_feature_, datum_a_), 1105023);
    // The answer does not depend on the arguments: null tags get the same status as valid ones.
    EXPECT_EQ(KX_GDT_add_datum_to_feature(NULL_TAG, NULL_TAG), 1105023);
    // After the reset the session check comes before all others. The unsupported call now answers
    // 1105000, and so does the null label that otherwise gives 1830022.
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_GDT_add_datum_to_feature(hole_feature_, datum_a_), 1105000);
    tag made = NULL_TAG;
    KX_GDT_drf_reference p{a_, nullptr, 0, 0};
    const KX_GDT_drf one{nullptr, nullptr, &p, nullptr, nullptr};
    EXPECT_EQ(KX_GDT_create_drf(&one, &made), 1105000);
    EXPECT_EQ(KX_GDT_set_datum_keywords(datum_a_, 0, nullptr), 1105000);
    EXPECT_EQ(KX_GDT_ask_datum_by_label(nullptr, &made), 1105000);
}

TEST_F(GdtDrf, UndoTakesTheEditsBack) {
    const tag k = datum_feature(right_, "K", 25), datum_k = TOL_FEAT_ask_datum_of_feature(k);
    // Set before the mark, so the undo has an earlier list to return to and not just an empty one.
    ASSERT_EQ(KX_GDT_set_datum_keywords(datum_k, 1, std::vector<int>{18}.data()), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "drf edits", &mark), 0);
    const int before = objects();
    ASSERT_EQ(KX_GDT_set_datum_keywords(datum_k, 2, std::vector<int>{1, 19}.data()), 0);
    // Makes a new composite object, so the undo has to remove an object as well as restore the
    // keywords; the object count below checks this.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 2), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, "drf edits"), 0);
    EXPECT_EQ(keywords_of(datum_k), std::vector<int>{18});
    EXPECT_EQ(composite_of(fcf_), NULL_TAG);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(precedence_of(fcf_), -7);
}

TEST_F(GdtDrf, ReopenedKeywordsAndCompositeReadBack) {
    const tag k = datum_feature(right_, "K", 25), datum_k = TOL_FEAT_ask_datum_of_feature(k);
    // Deliberately out of numerical order, so the check after reopening shows that the file keeps
    // the order too.
    ASSERT_EQ(KX_GDT_set_datum_keywords(datum_k, 3, std::vector<int>{19, 1, 17}.data()), 0);
    // Precedence 0 still makes a composite. It must read back as 0 and not as the -7 that stands
    // for no composite.
    ASSERT_EQ(KX_GDT_set_composite_drf(fcf_, 0), 0);
    // The objects are found again by these numbers after reopening, because the old tags are not
    // relied on for the reopened part.
    const std::uint32_t datum_eid = host::objects::require(datum_k).eid, fcf_eid = host::objects::require(fcf_).eid;
    kx_reset_session_for_tests();
    const unsigned int part = save_and_reopen(part_, "gdt_drf.prt");
    ASSERT_NE(part, 0u);
    host::parts::set_display_part(part);
    // The label search at the end looks in the work part, so the reopened part must be made
    // current first.
    CONTEXT_set_work_part(part);
    // The reset ended the session, and library calls answer 1105000 until it is initialized again.
    ASSERT_EQ(KX_initialize(), 0);
    tag datum = NULL_TAG, fcf = NULL_TAG;
    for (unsigned int t : host::objects::objects_of_part(part)) {
        if (host::objects::require(t).eid == datum_eid) datum = t;
        if (host::objects::require(t).eid == fcf_eid) fcf = t;
    }
    EXPECT_EQ(keywords_of(datum), (std::vector<int>{19, 1, 17}));
    EXPECT_EQ(precedence_of(fcf), 0);
    tag found = NULL_TAG;
    ASSERT_EQ(KX_GDT_ask_datum_by_label("K", &found), 0);
    EXPECT_EQ(found, datum);
}

}  // namespace

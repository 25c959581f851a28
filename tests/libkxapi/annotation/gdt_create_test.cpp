// Tolerancing creation and checks on the holed block: the tolerance feature
// with its first frame and the datum reference frames under their marks,
// the datum resolution, the validation of tolerances against real faces,
// the tolerance-index and release checks, the class tests, the frame
// iterator, and the records' initialiser and releaser by kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_part.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace gdt = kx::gdt;
namespace hc = host::control;

// The holed block in the work part (also displayed), with an open session.
class GdtCreate : public GdtSessionTest {
protected:
    // The status of internal work under a frame, as an export gives it.
    template <class F>
    static int status(F&& f) {
        // The 0 is the answer of work that ran to its end. A code raised inside f comes back from
        // the frame instead, so the tests compare one integer whether the work succeeded or was
        // refused.
        return kx::frame(kx::no_check, [&] {
            f();
            return 0;
        });
    }

    // A tolerance feature of the faces made by the host itself.
    unsigned int host_feature(std::vector<unsigned int> faces, int type = 1) const {
        return plain_feature(part_, std::move(faces), type);
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    // The count covers part_ alone, so a feature made in another part, such as the inch part,
    // leaves it unchanged.
    int tolerancing_objects() const { return host::tolerancing::live_objects(part_); }
    static std::size_t persistent() { return GdtPools::now().persistent; }
    // The fixture's pool counts are read afresh at each call. Tests take a count before the work
    // and compare after it, since the absolute figure also holds blocks that are not theirs.
    static std::size_t transient() { return GdtPools::now().transient; }
};

// Caller records of a feature on faces and a frame of n rows.
struct FeatureRecords {
    // The members point at one another: parms at faces and description, each row at zone, and fcf
    // at the rows. A copy would still point into the object it was copied from, so build the
    // records where they are used.
    std::vector<tag> faces;
    KX_GDT_description description{const_cast<char*>("BORE"), const_cast<char*>("THRU")};
    KX_GDT_feature_parms parms{};
    KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.125, 3, 4};
    std::vector<KX_GDT_frame> frames;
    KX_GDT_fcf fcf{};

    // All rows share the one zone, so changing zone.value changes each row. With no faces given,
    // the count is 0 and the feature part is of no use, but fcf still serves the validation tests
    // as a frame record.
    FeatureRecords(std::vector<tag> on, int characteristic, int rows, int feature_type = 1) : faces(std::move(on)) {
        parms.num_faces = static_cast<int>(faces.size());
        parms.faces = faces.data();
        parms.description = &description;
        parms.feature_type = feature_type;
        frames.assign(static_cast<std::size_t>(rows), KX_GDT_frame{&zone, nullptr, nullptr, nullptr, nullptr});
        // The pointer is taken after the rows are assigned. Resizing frames later could move them
        // and leave fcf.frames dangling, whereas editing a row in place or lowering num_frames is
        // harmless to it.
        fcf = {characteristic, rows, frames.data()};
    }
};

TEST_F(GdtCreate, FeatureOnTheHoleWithItsFrame) {
    FeatureRecords r({hole_}, 9, 1, 5);
    const int marks_before = marks();
    tag feature = NULL_TAG, frame = NULL_TAG;
    // Both tags are filled by the one call. The checks that follow read the feature and the frame
    // back from the host, so they test what was stored and not what the converter was handed.
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 0);
    ASSERT_TRUE(TOL_FEAT_is_tolerance_feature(feature));
    EXPECT_EQ(TOL_FEAT_ask_feature_type(feature), 5);
    int n = 0;
    unsigned int* faces = nullptr;
    TOL_FEAT_ask_faces(feature, &n, &faces);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(faces[0], hole_);
    // The host hands the face list out as a block the caller owns, which is released here with
    // SM_free.
    SM_free(faces);
    // The frame must lead back to its feature, as ask_tol_feat_tag depends on finding a feature
    // from a frame.
    EXPECT_EQ(FCF_ask_feature(frame), feature);
    FCF_data_t data{};
    FCF_ask_data(frame, &data);
    EXPECT_EQ(data.characteristic, 11);  // position
    // The record has one row, so the host's second row stays null. A second row would come from
    // num_frames being 2.
    EXPECT_EQ(data.second, nullptr);
    EXPECT_DOUBLE_EQ(data.first.zone.value.mm.value, 0.125);
    EXPECT_EQ(data.first.zone.value.mm.decimal_places, 3);
    // The row names no datum reference, and so no datum reference frame is looked up or made for
    // it.
    EXPECT_EQ(data.first.drf, 0u);
    FCF_free_data(&data);
    // The mark is gone; the records are as the caller made them.
    EXPECT_EQ(marks(), marks_before);
    // The creator takes the records by const reference, and these two checks make sure that
    // neither the row count nor the face pointer was replaced on the way.
    EXPECT_EQ(r.fcf.num_frames, 1);
    EXPECT_EQ(r.parms.faces, r.faces.data());
}

TEST_F(GdtCreate, ThreeFramesLeaveNoFeatureAndNoMark) {
    FeatureRecords r({hole_}, 9, 3);
    const int marks_before = marks();
    // The host's block count is taken after the records are built, as their vectors are the test's
    // own and live on past the call.
    const std::size_t blocks = host::memory::stats().live_blocks;
    tag feature = NULL_TAG, frame = NULL_TAG;
    // The third row is refused after the feature exists, as the failing rollback in
    // MarkFailuresAreRaisedWithTheirTexts shows by leaving one object behind. The zero object
    // count below therefore depends on the undo to the mark.
    EXPECT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 1830017);
    // The output tags must stay null on failure. A tag written before the rollback would name an
    // object that the undo has removed.
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(frame, NULL_TAG);
    EXPECT_EQ(tolerancing_objects(), 0);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(host::memory::stats().live_blocks, blocks);
    // Two rows are the limit.
    FeatureRecords two({hole_}, 9, 2);
    EXPECT_EQ(status([&] { gdt::create_tolerance_feature(two.parms, two.fcf, &feature, &frame); }), 0);
    EXPECT_TRUE(TOL_FEAT_is_tolerance_feature(feature));
}

// The values are those of the part the feature is made in.
TEST_F(GdtCreate, ValuesInTheUnitsOfTheWorkPart) {
    // The work part alone is switched. The same 0.125 that reads as millimetres in the first test
    // must now be taken as inches: 0.125 x 25.4 = 3.175 mm.
    CONTEXT_set_work_part(inch_part_);
    FeatureRecords r({inch_top()}, 1, 1);
    tag feature = NULL_TAG, frame = NULL_TAG;
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 0);
    EXPECT_EQ(PART_ask_part_of_object(feature), inch_part_);
    FCF_data_t data{};
    FCF_ask_data(frame, &data);
    EXPECT_DOUBLE_EQ(data.first.zone.value.inch.value, 0.125);
    EXPECT_DOUBLE_EQ(data.first.zone.value.mm.value, 3.175);
    FCF_free_data(&data);
    // part_ is no longer the work part, so nothing may have been made there.
    EXPECT_EQ(tolerancing_objects(), 0);
}

// Records the conversion refuses: nothing is made, no mark stays, both
// pools are back at their counts.
TEST_F(GdtCreate, RefusedRecordsCreateNothing) {
    // Each case spoils one field of otherwise good records, so the status can be laid to that
    // field. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(FeatureRecords&);
        int status;
    };
    const Case cases[] = {
        {"no frame", [](FeatureRecords& r) { r.fcf.num_frames = 0; }, 1105005},
        {"a frame without its zone", [](FeatureRecords& r) { r.frames[0].zone = nullptr; }, 1105005},
        {"a value that is not a number", [](FeatureRecords& r) { r.zone.value = std::nan(""); }, 1830050},
        {"an infinite value", [](FeatureRecords& r) { r.zone.value = -std::numeric_limits<double>::infinity(); },
         1830050},
        {"a characteristic past 13", [](FeatureRecords& r) { r.fcf.characteristic = 14; }, 1830009},
        {"a feature type past 25", [](FeatureRecords& r) { r.parms.feature_type = 26; }, 1830008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records are rebuilt for each case, or the damage of one case would carry over to the
        // next.
        FeatureRecords r({top_}, 1, 1);
        c.spoil(r);
        const int marks_before = marks();
        // The snapshot is taken after the records are built and before the call, so a block that
        // the conversion left behind in either pool makes the comparison fail.
        const GdtPools pools = GdtPools::now();
        tag feature = NULL_TAG, frame = NULL_TAG;
        EXPECT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), c.status);
        EXPECT_EQ(tolerancing_objects(), 0);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(GdtPools::now(), pools);
    }
    // An object that is not a face: the part.
    FeatureRecords r({part_}, 1, 1);
    tag feature = NULL_TAG, frame = NULL_TAG;
    // The tag is live, so the refusal comes from the kind of object and not from a dead tag.
    EXPECT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 1830006);
    EXPECT_EQ(tolerancing_objects(), 0);
}

// The marks' own failures, raised with their texts and codes.
TEST_F(GdtCreate, MarkFailuresAreRaisedWithTheirTexts) {
    constexpr int kCode = 670004;
    // The row count picks the path through the creator. One row succeeds and reaches the deletion
    // of the mark, while three rows are refused and reach the rollback. The failure of set_mark
    // comes before either.
    struct Case {
        const char* routine;
        int frames;  // of the feature's frame record
        const char* text;
        // A failed deletion of the mark still leaves 0 objects, so the feature is withdrawn in
        // that case as well. A failed rollback leaves the feature, which is why its case stands
        // last: the count is absolute, and a later case would start from 1.
        int objects;  // left behind
    };
    const Case cases[] = {
        {"UNDO_JQ_set_mark", 1, "Tolerance feature not created!", 0},
        {"UNDO_JQ_delete_mark", 1, "Failed to delete undo mark", 0},
        {"UNDO_JQ_undo_to_mark", 3, "Rollback failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        FeatureRecords r({top_}, 1, c.frames);
        const int marks_before = marks();
        // The scripted failure uses one code for the three routines. That code must come back
        // unchanged, even in the rollback case, where the refusal of the third row (1830017) came
        // first.
        hc::raise_on(c.routine, kCode, 1);
        std::string text;
        tag feature = NULL_TAG, frame = NULL_TAG;
        EXPECT_EQ(run([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }, &text), kCode);
        // The scripts are cleared before the counts are read, so that the checks and the next case
        // run against an unscripted host.
        hc::clear_scripts();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(tolerancing_objects(), c.objects);
        // The mark count must return to its start even when the rollback itself failed.
        EXPECT_EQ(marks(), marks_before);
    }
    // The frames' mark alike.
    hc::raise_on("UNDO_JQ_set_mark", kCode, 1);
    std::string text;
    // The record is empty, yet the answer is the mark's code and text: the failure to set the mark
    // comes back before the record's lack of references matters.
    EXPECT_EQ(run([&] { (void)gdt::create_drf({}); }, &text), kCode);
    EXPECT_EQ(text, "Datum Reference Frame not created!");
}

// A frame of datum features A (top), B (left) and C (front).
class GdtFrames : public GdtCreate {
protected:
    // The base set-up comes first, because the faces used here belong to the block it provides.
    void SetUp() override {
        GdtCreate::SetUp();
        a_ = datum_feature(top_, "A");
        b_ = datum_feature(left_, "B");
        c_ = datum_feature(front_, "C");
    }
    // These are the caller's numbering of the modifiers. The host's differs: the 2 is stored as 18
    // and must come back as 2 when the frame is asked.
    KX_GDT_material_modifier modifiers_[2] = {0, 2};
    // These hold the tolerance features and not their datums. Tests get the datum with
    // TOL_FEAT_ask_datum_of_feature where the host's view is compared.
    unsigned int a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(GdtFrames, CreatedThroughEitherValidation) {
    struct Case {
        // A nonzero option on a reference brings in the full check, while a frame whose options
        // are all 0 goes through the quick one. Both must store the same frame apart from the
        // option.
        int option;  // of the secondary reference
        const char* validation;
    };
    for (const Case c : {Case{0, "quick"}, Case{2, "full"}}) {
        SCOPED_TRACE(c.validation);
        KX_GDT_drf_reference primary{a_, modifiers_, 2, 0}, secondary{b_, nullptr, 0, c.option};
        const KX_GDT_drf drf{const_cast<char*>("DRF"), nullptr, &primary, &secondary, nullptr};
        const int marks_before = marks();
        tag made = NULL_TAG;
        ASSERT_EQ(status([&] { made = gdt::create_drf(drf); }), 0);
        ASSERT_TRUE(KX_GDT_is_datum_reference_frame(made));
        TOL_FEAT_frame_data_t data{};
        TOL_FEAT_ask_frame_data(made, &data);
        // The caller named the feature, but the stored reference holds its datum. The creator has
        // to resolve the tag before handing the data to the host.
        EXPECT_EQ(data.references[0].datum, TOL_FEAT_ask_datum_of_feature(a_));
        ASSERT_EQ(data.references[0].num_material_modifiers, 2);
        EXPECT_EQ(data.references[0].material_modifiers[1], 18);
        EXPECT_EQ(data.references[1].datum, TOL_FEAT_ask_datum_of_feature(b_));
        EXPECT_EQ(data.references[1].option, c.option);
        // An absent tertiary reference is stored as datum 0, which is how later readers tell that
        // the frame ends after two references.
        EXPECT_EQ(data.references[2].datum, 0u);
        EXPECT_STREQ(data.first_text, "DRF");
        TOL_FEAT_free_frame_data(&data);
        EXPECT_EQ(marks(), marks_before);
    }
}

// A refusal of the host's check is raised with its code; the mark is gone
// and no frame is made. The full check alone refuses a datum twice.
TEST_F(GdtFrames, RefusedFrameDataIsInvalidFrameData) {
    // The three references name the same datum A. They differ in the option alone: the 1 on the
    // last one brings in the full check, which refuses the repeat that the quick check lets
    // through.
    KX_GDT_drf_reference first{a_, nullptr, 0, 0}, again{a_, nullptr, 0, 0}, optioned{a_, nullptr, 0, 1};
    struct Case {
        KX_GDT_drf drf;
        int code;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, &first, nullptr}, 1810103},  // no primary
        {{nullptr, nullptr, &first, nullptr, &again}, 1810104},   // a gap
        {{nullptr, nullptr, &optioned, &again, nullptr}, 1810106},
        {{nullptr, nullptr, &first, &again, nullptr}, 0},  // quick: a datum twice passes
    };
    for (const Case& c : cases) {
        // The count is compared with its value before the call and not with 0, since the datum
        // features of the set-up are tolerancing objects too.
        const int before = tolerancing_objects(), marks_before = marks();
        tag made = NULL_TAG;
        std::string text;
        // The raised error is caught directly, without the frame that status() puts around the
        // work, so the text can be compared along with the code.
        const int st = host::caught([&] { made = gdt::create_drf(c.drf); }, &text);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(marks(), marks_before);
        // The accepted case did make a frame, so the checks for an untouched part do not apply to
        // it.
        if (c.code == 0) continue;
        EXPECT_EQ(text, "Invalid frame data");
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(tolerancing_objects(), before);
    }
}

TEST_F(GdtFrames, TheSameReferencesFindTheExistingFrame) {
    // The count of 1 takes the first of the two modifiers alone. The modifiers are part of what a
    // match compares, so the second search below must use the same count.
    KX_GDT_datum_reference primary{a_, modifiers_, 1}, secondary{b_, nullptr, 0};
    const KX_GDT_datum_reference* refs[3] = {&primary, &secondary, nullptr};
    tag first = NULL_TAG, again = NULL_TAG;
    ASSERT_EQ(status([&] { first = gdt::find_or_create_drf(false, 2, refs); }), 0);
    ASSERT_NE(first, NULL_TAG);
    const int objects = tolerancing_objects(), marks_before = marks();
    // Through the datums themselves and the converting creator.
    KX_GDT_datum_reference by_datum{TOL_FEAT_ask_datum_of_feature(a_), modifiers_, 1};
    // The count passed is 2, so the third entry must be ignored. Were it read, the reference list
    // would be A, B, A and would not match the existing frame.
    const KX_GDT_datum_reference* same[3] = {&by_datum, &secondary, &primary};
    ASSERT_EQ(status([&] { again = gdt::find_or_create_drf(true, 2, same); }), 0);
    EXPECT_EQ(again, first);
    // An unchanged object count shows that the frame was found. Equal tags alone would not show
    // that no extra object was left beside it.
    EXPECT_EQ(tolerancing_objects(), objects);
    EXPECT_EQ(marks(), marks_before);
    // Another modifier is another frame; no reference is none.
    KX_GDT_datum_reference plain{a_, nullptr, 0};
    const KX_GDT_datum_reference* other[3] = {&plain, &secondary, nullptr};
    // Datum A without its modifier no longer matches the stored reference, so this search falls
    // through to creation.
    ASSERT_EQ(status([&] { again = gdt::find_or_create_drf(true, 2, other); }), 0);
    EXPECT_NE(again, first);
    // With a count of 0 the entries are not consulted, although refs still holds two good ones.
    // The call stands outside status(), so it has to return without raising.
    EXPECT_EQ(gdt::find_or_create_drf(false, 0, refs), NULL_TAG);
}

TEST_F(GdtFrames, CompositeKeepsTheFirstReferences) {
    KX_GDT_drf_reference p{a_, nullptr, 0, 0}, s{b_, nullptr, 0, 0}, t{c_, nullptr, 0, 0};
    const KX_GDT_drf drf{nullptr, nullptr, &p, &s, &t};
    tag single = NULL_TAG, composite = NULL_TAG, again = NULL_TAG;
    ASSERT_EQ(status([&] { single = gdt::create_drf(drf); }), 0);
    // The 2 is the number of leading references kept: from A, B, C the composite has A and B, and
    // its third place reads 0.
    ASSERT_EQ(status([&] { composite = gdt::set_composite_drf(single, 2); }), 0);
    ASSERT_NE(composite, single);
    TOL_FEAT_frame_data_t data{};
    TOL_FEAT_ask_frame_data(composite, &data);
    EXPECT_EQ(data.references[1].datum, TOL_FEAT_ask_datum_of_feature(b_));
    EXPECT_EQ(data.references[2].datum, 0u);
    TOL_FEAT_free_frame_data(&data);
    ASSERT_EQ(status([&] { again = gdt::set_composite_drf(single, 2); }), 0);
    // The second request with the same precedence must return the composite already made and not
    // another frame with equal references.
    EXPECT_EQ(again, composite);
    // A precedence past 3 is refused before any mark.
    const int marks_before = marks(), objects = tolerancing_objects();
    // The frame has three places, so 4 is out of range. The result is not assigned, as the call
    // ends in a raise.
    EXPECT_EQ(status([&] { (void)gdt::set_composite_drf(single, 4); }), 1830063);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(tolerancing_objects(), objects);
}

TEST_F(GdtFrames, AskedFrameNamesTheDatumFeatures) {
    // The primary is given as a feature and the secondary as a datum. Both must come back as
    // features, so the answer does not depend on which form the caller used.
    KX_GDT_drf_reference p{a_, modifiers_, 2, 0}, s{TOL_FEAT_ask_datum_of_feature(c_), nullptr, 0, 0};
    const KX_GDT_drf drf{const_cast<char*>("first"), const_cast<char*>("second"), &p, &s, nullptr};
    tag made = NULL_TAG;
    ASSERT_EQ(status([&] { made = gdt::create_drf(drf); }), 0);
    // The count is taken after the frame is made, so that it measures what the asked record alone
    // adds and gives back.
    const std::size_t blocks = persistent();
    KX_GDT_drf* asked = nullptr;
    ASSERT_EQ(status([&] { asked = gdt::ask_drf(made); }), 0);
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked->first_text, "first");
    EXPECT_STREQ(asked->second_text, "second");
    ASSERT_NE(asked->primary, nullptr);
    EXPECT_EQ(asked->primary->datum, a_);
    ASSERT_EQ(asked->primary->num_material_modifiers, 2);
    EXPECT_EQ(asked->primary->material_modifiers[0], 0);
    EXPECT_EQ(asked->primary->material_modifiers[1], 2);
    ASSERT_NE(asked->secondary, nullptr);
    EXPECT_EQ(asked->secondary->datum, c_);
    EXPECT_EQ(asked->tertiary, nullptr);
    // Releasing this kind also releases the record block itself, so no KX_free follows. A second
    // release here would free the same block twice.
    EXPECT_EQ(KX_GDT_free(KX_GDT_DRF_RECORD, asked), 0);
    EXPECT_EQ(persistent(), blocks);
}

TEST_F(GdtFrames, SetFrameReplacesItsReferences) {
    KX_GDT_drf_reference p{a_, nullptr, 0, 0}, s{b_, nullptr, 0, 0};
    tag made = NULL_TAG;
    ASSERT_EQ(status([&] { made = gdt::create_drf({nullptr, nullptr, &p, nullptr, nullptr}); }), 0);
    const int marks_before = marks();
    // The tag is kept: the frame made with A alone now holds A and B. The new record replaces the
    // whole list, so A has to be given again to remain.
    ASSERT_EQ(status([&] { gdt::set_drf(made, {nullptr, nullptr, &p, &s, nullptr}); }), 0);
    TOL_FEAT_frame_data_t data{};
    TOL_FEAT_ask_frame_data(made, &data);
    EXPECT_EQ(data.references[1].datum, TOL_FEAT_ask_datum_of_feature(b_));
    TOL_FEAT_free_frame_data(&data);
    EXPECT_EQ(marks(), marks_before);
}

TEST_F(GdtFrames, DatumResolution) {
    const unsigned int datum = TOL_FEAT_ask_datum_of_feature(a_);
    // A feature without a datum separates the two questions. It resolves to 0, yet it still counts
    // as a feature or datum.
    const unsigned int plain = host_feature({right_});
    unsigned int deleted = host_feature({bottom_});
    // Deletion leaves the variable holding a tag that is no longer live. Both functions must
    // answer it with 0 and false, without raising, since they are called outside a frame here.
    TOL_FEAT_delete_feature(deleted);
    struct Case {
        unsigned int object;
        unsigned int datum;
        bool feature_or_datum;
    };
    const Case cases[] = {
        {datum, datum, true}, {a_, datum, true},  {plain, 0, true},
        {top_, 0, false},     {deleted, 0, false}, {NULL_TAG, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gdt::resolve_datum(c.object), c.datum) << c.object;
        EXPECT_EQ(gdt::is_feature_or_datum(c.object), c.feature_or_datum) << c.object;
    }
}

TEST_F(GdtCreate, PatternNarrowing) {
    // The values 1 to 3 all become 3, 0 stays 0, and a value outside 0 to 3, such as 4 or -1,
    // falls back to 0.
    const int cases[][2] = {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(gdt::narrow_pattern(c[0]), c[1]) << c[0];
    // At checking level 1 the out-of-range value that quietly gave 0 above becomes an internal
    // error, while a value in range such as 2 still passes.
    hc::set_checking_level(1);
    EXPECT_EQ(hc::raised_code([] { (void)gdt::narrow_pattern(4); }), HOST_ERR_INTERNAL);
    EXPECT_EQ(hc::raised_code([] { (void)gdt::narrow_pattern(2); }), std::nullopt);
    // The level is set back for what runs later. The checks before it are EXPECTs, which do not
    // leave the test on failure, so this line is still reached.
    hc::set_checking_level(0);
}

// Flatness only on a plane; a size only on a feature of size.
TEST_F(GdtCreate, ToleranceValidationOnRealFaces) {
    const unsigned int hole = host_feature({hole_}), top = host_feature({top_});
    // The frame record is all that is used here, so no faces are given. The faces checked are
    // those of the feature passed to validate_tolerance.
    FeatureRecords flatness({}, 1, 1);
    KX_GDT_size_tolerance size{};
    struct Case {
        unsigned int feature;
        int type;
        // The record is untyped, and the type says how to read it: 5 goes with a frame record and
        // 6 with a size tolerance. A wrong pairing would read the wrong layout.
        const void* record;
        int status;
    };
    const Case cases[] = {
        {hole, 5, &flatness.fcf, 1830050},
        {top, 5, &flatness.fcf, 0},
        {hole, 6, &size, 0},
        {top, 6, &size, 1830050},
    };
    for (const Case& c : cases) {
        // Two results are kept apart. A tolerance that does not suit the face is returned as the
        // answer and not raised, so status() is 0 in all four cases; -1 shows up if no answer was
        // assigned.
        int answer = -1;
        EXPECT_EQ(status([&] { answer = gdt::validate_tolerance(c.feature, c.type, c.record); }), 0);
        EXPECT_EQ(answer, c.status) << c.feature << " " << c.type;
    }
    TOL_FEAT_tolerance_data_t data{};
    TOL_FEAT_ask_tolerance_data(hole, &data);
    // The size is read from the hole's feature although this test set no size tolerance on it.
    // This is what lets the size check accept the hole and refuse the flat top.
    EXPECT_DOUBLE_EQ(data.size, 20);
    TOL_FEAT_free_tolerance_data(&data);
    // Types without a check are the library's fault.
    EXPECT_EQ(status([&] { (void)gdt::validate_tolerance(hole, 2, &size); }), HOST_ERR_INTERNAL);
}

TEST_F(GdtCreate, ToleranceIndexObjects) {
    FeatureRecords r({hole_}, 9, 1, 5);
    tag feature = NULL_TAG, frame = NULL_TAG;
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 0);
    const unsigned int datum = TOL_FEAT_ask_datum_of_feature(datum_feature(top_, "A"));
    struct Case {
        bool pulled;
        tag object;
        int status;
    };
    // The object decides first: a datum, a face or null gives 1830035. The feature gives 1830034
    // for want of a size tolerance. The frame passes with pulled false and is refused with pulled
    // true.
    std::vector<Case> cases = {
        {false, feature, 1830034}, {false, frame, 0},          {true, frame, 1830051},
        {false, datum, 1830035},   {false, hole_, 1830035},    {true, NULL_TAG, 1830035},
    };
    for (const Case& c : cases) EXPECT_EQ(gdt::check_tolerance_index_object(c.pulled, c.object), c.status) << c.object;
    // A size tolerance makes the feature an index object.
    TOL_FEAT_size_tolerance_t size{};
    size.display_kind = 4;
    size.tol_format = 6;
    TOL_FEAT_set_size_tolerance(feature, &size, nullptr);
    // This is the same feature that gave 1830034 in the table, so the size tolerance alone
    // accounts for the change.
    EXPECT_EQ(gdt::check_tolerance_index_object(false, feature), 0);
}

TEST_F(GdtCreate, FeatureOfAnObject) {
    FeatureRecords r({hole_}, 9, 1, 5);
    tag feature = NULL_TAG, frame = NULL_TAG;
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 0);
    const unsigned int datum_of = datum_feature(top_, "A");
    // The object has the feature class but the type of an instance. The two disagree, so it must
    // be refused with 1830004 and not taken for a feature.
    const unsigned int not_instance =
        host::objects::create({TOL_FEAT_ask_feature_class(), HOST_TYPE_TOL_INSTANCE, 0, part_});
    struct Case {
        tag object;
        int status;
        tag feature;
    };
    const Case cases[] = {
        {feature, 0, feature},
        {frame, 0, feature},
        {TOL_FEAT_ask_datum_of_feature(datum_of), 0, datum_of},
        {hole_, 0, NULL_TAG},
        {not_instance, 1830004, NULL_TAG},
    };
    for (const Case& c : cases) {
        // The 99 is no expected answer, so it shows whether the output is written. It must be set
        // even when the status is an error, and a face gives success with a null feature.
        tag found = 99;
        EXPECT_EQ(gdt::ask_tol_feat_tag(c.object, &found), c.status) << c.object;
        EXPECT_EQ(found, c.feature) << c.object;
    }
}

TEST_F(GdtCreate, PartReleaseCheck) {
    const unsigned int feature = host_feature({top_});
    // With no object given there is still an answer, and it follows the restriction on part_ once
    // that is set below. Naming an object in part_ leads to the same result.
    EXPECT_EQ(gdt::check_part_release(NULL_TAG), 0);
    EXPECT_EQ(gdt::check_part_release(feature), 0);
    host::tolerancing::set_restricting_release(part_, true);
    EXPECT_EQ(gdt::check_part_release(NULL_TAG), 641003);
    EXPECT_EQ(gdt::check_part_release(feature), 641003);
    // A host error is the answer.
    EXPECT_EQ(gdt::check_part_release(0x7fffffff), HOST_ERR_DEAD_TAG);
}

TEST_F(GdtCreate, ClassTests) {
    FeatureRecords r({hole_}, 9, 1);
    tag feature = NULL_TAG, frame = NULL_TAG;
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &frame); }), 0);
    // The instances are made straight in the host's store, since the tests look at class and
    // subtype and need no annotation behind them.
    auto make = [&](OM_class_t cls, int subtype) {
        return host::objects::create({cls, HOST_TYPE_TOL_INSTANCE, subtype, part_});
    };
    const unsigned int plain = make(TOL_FEAT_ask_instance_class(), 0);
    const unsigned int ident = make(TOL_FEAT_ask_ident_instance_class(), 1);
    const unsigned int target = make(TOL_FEAT_ask_target_instance_class(), 2);
    // An identifier or target instance is an instance too, but not a plain one. Frames and
    // features are no instances at all, and the null and dead tags must give false without
    // raising.
    struct Case {
        tag object;
        bool instance, ident, target, plain, fcf;
    };
    const Case cases[] = {
        {plain, true, false, false, true, false},   {ident, true, true, false, false, false},
        {target, true, false, true, false, false},  {frame, false, false, false, false, true},
        {feature, false, false, false, false, false}, {NULL_TAG, false, false, false, false, false},
        {0x7fffffff, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(gdt::is_instance(c.object), c.instance);
        EXPECT_EQ(gdt::is_ident_instance(c.object), c.ident);
        EXPECT_EQ(gdt::is_target_instance(c.object), c.target);
        EXPECT_EQ(gdt::is_plain_instance(c.object), c.plain);
        EXPECT_EQ(gdt::is_fcf(c.object), c.fcf);
    }
    // The single-identifier test must turn down a target instance, even though it passes the
    // general instance test.
    EXPECT_FALSE(gdt::is_single_ident_instance(target));
}

TEST_F(GdtCreate, DatumIdentifierParameters) {
    const std::size_t blocks = persistent();
    // An array and not a literal, so that its address can be compared with the converted label to
    // show that the label was copied.
    char label[] = "D";
    KX_GDT_datum_ident_parms* parms = nullptr;
    ASSERT_EQ(status([&] { parms = gdt::datum_ident_parms_from_host({TOL_DATUM_IDENTIFIER, label, 37}); }), 0);
    EXPECT_STREQ(parms->label, "D");
    EXPECT_NE(parms->label, label);
    EXPECT_EQ(parms->item, 37);
    EXPECT_EQ(parms->spare, 0);
    // The two blocks are the record and its copy of the label.
    EXPECT_EQ(persistent(), blocks + 2);
    // This kind releases the label but not the record, so KX_free must follow, in this order: the
    // label is reached through the record. A datum reference frame record differs, as its release
    // includes the block.
    EXPECT_EQ(KX_GDT_free(KX_GDT_DATUM_IDENT_PARMS_RECORD, parms), 0);
    KX_free(parms);
    EXPECT_EQ(persistent(), blocks);
}

// The frames of a feature in order; the changed one answers its new data.
TEST_F(GdtCreate, FrameIteratorHandsTheChangedFramesNewData) {
    FeatureRecords r({top_}, 1, 1);
    tag feature = NULL_TAG, first = NULL_TAG;
    ASSERT_EQ(status([&] { gdt::create_tolerance_feature(r.parms, r.fcf, &feature, &first); }), 0);
    FCF_data_t data{};
    FCF_ask_data(first, &data);
    // The second frame is added with the first one's data, so the host knows it as characteristic
    // 3. The change to 2 below is made in the local record afterwards.
    const unsigned int second = TOL_FEAT_add_fcf(feature, &data);
    data.characteristic = 2;  // straightness
    // The count is taken while data is already held, so it covers what the iterator and the
    // frames' own data take and must give back.
    const std::size_t blocks = transient();
    gdt::FrameIterator it;
    // The iterator gets the changed frame together with its new data. It hands out data in place
    // of the stored values when it reaches second, as a validation of a pending change needs.
    gdt::start_frames(feature, second, &data, &it);
    std::vector<std::pair<tag, int>> seen;
    tag frame = NULL_TAG;
    FCF_data_t each{};
    bool own = false;
    while (gdt::next_frame_of_feature(&it, &frame, &each, &own)) {
        seen.emplace_back(frame, each.characteristic);
        EXPECT_EQ(own, frame != second);
        // own is false for the changed frame, because its content belongs to data, which is
        // released at the end of the test. Freeing each there as well would release the same
        // blocks twice.
        if (own) FCF_free_data(&each);
    }
    // Asking again after the end must stay false and must not start over. The iterator is finished
    // after this call, as its frame list is still in use until then.
    EXPECT_FALSE(gdt::next_frame_of_feature(&it, &frame, &each, &own));
    gdt::finish_frames(&it);
    EXPECT_EQ(it.frames, nullptr);
    EXPECT_EQ(transient(), blocks);
    // First keeps its stored 3, and second shows the 2 from data and not the 3 it was added with.
    const std::vector<std::pair<tag, int>> expected = {{first, 3}, {second, 2}};
    EXPECT_EQ(seen, expected);
    FCF_free_data(&data);
}

// A frame's primary datum sets the relation checked: the hole's axis runs
// across datum A (the top face) and along datum B's plane (the left face).
TEST_F(GdtFrames, ValidationReadsTheRelationToThePrimaryDatum) {
    const unsigned int hole = host_feature({hole_});
    struct Case {
        int characteristic;  // 7 perpendicularity, 8 parallelism
        unsigned int datum;
        int status;
    };
    const Case cases[] = {
        {7, a_, 0},
        {8, a_, 1830050},
        {7, b_, 1830050},
        {8, b_, 0},
    };
    for (const Case& c : cases) {
        KX_GDT_datum_reference primary{c.datum, nullptr, 0};
        FeatureRecords frame({}, c.characteristic, 1);
        // The constructor leaves the row without references, so the primary is hung on afterwards.
        // It names the datum feature, and the validation resolves it to the datum's face.
        frame.frames[0].primary = &primary;
        int answer = -1;
        EXPECT_EQ(status([&] { answer = gdt::validate_tolerance(hole, 5, &frame.fcf); }), 0);
        EXPECT_EQ(answer, c.status) << c.characteristic << " to " << (c.datum == a_ ? "A" : "B");
    }
}

TEST_F(GdtFrames, QueriesLeaveThePartUnmodified) {
    KX_GDT_drf_reference p{a_, nullptr, 0, 0};
    tag made = NULL_TAG;
    ASSERT_EQ(status([&] { made = gdt::create_drf({nullptr, nullptr, &p, nullptr, nullptr}); }), 0);
    FeatureRecords flatness({}, 1, 1);
    // Saving clears the modified state that making the frame left behind. Without it the final
    // check could not tell a query's change from the set-up's.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part_));
    const int marks_before = marks();
    KX_GDT_drf* asked = nullptr;
    EXPECT_EQ(status([&] { asked = gdt::ask_drf(made); }), 0);
    KX_GDT_free(KX_GDT_DRF_RECORD, asked);
    KX_GDT_datum_reference same{a_, nullptr, 0};
    const KX_GDT_datum_reference* refs[3] = {&same, nullptr, nullptr};
    tag found = NULL_TAG;
    // This function may create, but the reference matches the frame made above, so it has to find
    // that one and leave the part alone. The tag check confirms that path was taken.
    EXPECT_EQ(status([&] { found = gdt::find_or_create_drf(false, 1, refs); }), 0);
    EXPECT_EQ(found, made);
    int answer = -1;
    EXPECT_EQ(status([&] { answer = gdt::validate_tolerance(a_, 5, &flatness.fcf); }), 0);
    EXPECT_EQ(answer, 0);
    // Datum feature A has no size tolerance, so this refusal is the expected answer; what matters
    // here is that asking changes nothing.
    EXPECT_EQ(gdt::check_tolerance_index_object(false, a_), 1830034);
    tag feature = NULL_TAG;
    EXPECT_EQ(gdt::ask_tol_feat_tag(TOL_FEAT_ask_datum_of_feature(a_), &feature), 0);
    EXPECT_EQ(gdt::check_part_release(NULL_TAG), 0);
    EXPECT_TRUE(KX_GDT_is_datum_reference_frame(made));
    EXPECT_FALSE(KX_PART_is_modified(part_));
    EXPECT_EQ(marks(), marks_before);
}

// ---- KX_GDT_init and KX_GDT_free ----------------------------------------

struct KindSize {
    int kind;
    std::size_t size;
};

// Kind 13 is left out because initialising it clears nothing, which the test checks separately.
// Four kinds, 9, 12, 14 and 26, share the reserved record.
const KindSize kCleared[] = {
    {0, sizeof(KX_GDT_frame)},
    {1, sizeof(KX_GDT_datum_ident_parms)},
    {2, sizeof(KX_GDT_datum_reference)},
    {3, sizeof(KX_GDT_description)},
    {4, sizeof(KX_GDT_directed_dimension)},
    {5, sizeof(KX_GDT_fcf)},
    {6, sizeof(KX_GDT_modifiers)},
    {7, sizeof(KX_GDT_tag_array)},
    {8, sizeof(KX_GDT_size_tolerance)},
    {9, sizeof(KX_GDT_reserved_record)},
    {10, sizeof(KX_GDT_face_set)},
    {11, sizeof(KX_GDT_target_point)},
    {12, sizeof(KX_GDT_reserved_record)},
    {14, sizeof(KX_GDT_reserved_record)},
    {15, sizeof(KX_GDT_tolerance_zone)},
    {16, sizeof(KX_GDT_feature_parms)},
    {17, sizeof(KX_GDT_target_rect_area)},
    {18, sizeof(KX_GDT_target_dia_area)},
    {19, sizeof(KX_GDT_target_line)},
    {20, sizeof(KX_GDT_target_udef_area)},
    {21, sizeof(KX_GDT_annotation_tags)},
    {22, sizeof(KX_GDT_callout_string)},
    {23, sizeof(KX_GDT_target_cyl_area)},
    {24, sizeof(KX_GDT_limits_and_fits_pair)},
    {25, sizeof(KX_GDT_drf)},
    {26, sizeof(KX_GDT_reserved_record)},
};

TEST_F(GdtCreate, InitClearsExactlyTheRecordOfItsKind) {
    constexpr unsigned char kFill = 0xA7;
    for (const KindSize& k : kCleared) {
        // The buffer must be larger than the largest record in the table, since the byte just past
        // each record is read too.
        unsigned char bytes[256];
        std::memset(bytes, kFill, sizeof bytes);
        ASSERT_EQ(KX_GDT_init(k.kind, bytes), 0) << k.kind;
        std::size_t cleared = 0;
        while (cleared < sizeof bytes && bytes[cleared] == 0) ++cleared;
        // The fill is nonzero, so the run of zeros from the start measures what was cleared.
        // Clearing too little gives a shorter run and clearing too much a longer one.
        EXPECT_EQ(cleared, k.size) << k.kind;
        EXPECT_EQ(bytes[k.size], kFill) << k.kind;
    }
    // Kind 13 is accepted and touches nothing; other kinds are refused.
    for (int kind : {13, -1, 27, 1 << 20}) {
        unsigned char bytes[16];
        std::memset(bytes, kFill, sizeof bytes);
        // Accepted or refused, none of these kinds may write to the buffer. The return value alone
        // tells 13 from the others.
        EXPECT_EQ(KX_GDT_init(kind, bytes), kind == 13 ? 0 : 1830016) << kind;
        EXPECT_EQ(bytes[0], kFill) << kind;
    }
}

TEST_F(GdtCreate, FreeReleasesTheListedBlocksOfAKind) {
    // Sizes are given in units of 8 bytes. Dividing a record's size by 8 and adding 1 leaves room
    // for a remainder: 20 bytes would give 3 units, or 24 bytes.
    auto block = [](std::size_t n) { return gdt::gdt_calloc(0, n, 8); };
    const std::size_t start = persistent();
    auto live = [&] { return persistent() - start; };

    // Kind 8 leaves its keyword list.
    KX_GDT_size_tolerance size{};
    size.keywords = static_cast<KX_GDT_modifiers*>(block(sizeof(KX_GDT_modifiers) / 8 + 1));
    size.keywords->num_keywords = 1;
    size.keywords->keywords = static_cast<int*>(block(1));
    EXPECT_EQ(KX_GDT_free(8, &size), 0);
    // The keyword record and its list are both still there. They are then released from the inside
    // out: kind 6 gives back the list, and KX_free the record that pointed to it.
    EXPECT_EQ(live(), 2u);
    EXPECT_EQ(KX_GDT_free(6, size.keywords), 0);
    KX_free(size.keywords);
    EXPECT_EQ(live(), 0u);

    // Kind 25 releases the record block too.
    auto* drf = static_cast<KX_GDT_drf*>(block(sizeof(KX_GDT_drf) / 8 + 1));
    drf->first_text = gdt::gdt_string_copy(0, "F");
    drf->primary = static_cast<KX_GDT_drf_reference*>(block(3));
    drf->primary->material_modifiers = static_cast<int*>(block(1));
    drf->primary->num_material_modifiers = 1;
    // The four blocks are the record, its text, the primary reference and that reference's
    // modifiers. One release must follow the pointers and return them all.
    EXPECT_EQ(live(), 4u);
    EXPECT_EQ(KX_GDT_free(25, drf), 0);
    EXPECT_EQ(live(), 0u);

    // The kinds without a release, and null, leave the blocks alone.
    KX_GDT_face_set set{2, static_cast<tag*>(block(1))};
    // Kind 26 shows that the two functions do not accept the same kinds: KX_GDT_init clears a
    // record for it, while KX_GDT_free refuses it.
    for (int kind : {13, 26, 27, -1}) EXPECT_EQ(KX_GDT_free(kind, &set), 1830016) << kind;
    EXPECT_EQ(KX_GDT_free(10, nullptr), 1105005);
    EXPECT_EQ(live(), 1u);
    // The set itself stands on the stack, so this kind may release its tag list but not the
    // record.
    EXPECT_EQ(KX_GDT_free(10, &set), 0);
    EXPECT_EQ(live(), 0u);
}

TEST_F(GdtCreate, InitAndFreeNeedTheSessionAndARecord) {
    KX_GDT_face_set set{};
    // With the session open, a null record gives its own code. After the reset the missing session
    // is reported instead, even for the unknown kind 99, so the session is checked before the
    // kind.
    EXPECT_EQ(KX_GDT_init(10, nullptr), 1105005);
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_GDT_init(10, &set), 1105000);
    EXPECT_EQ(KX_GDT_free(10, &set), 1105000);
    EXPECT_EQ(KX_GDT_init(99, &set), 1105000);
}

TEST_F(GdtCreate, DatumReferenceFramePredicateNeedsNoSession) {
    const unsigned int a = datum_feature(top_, "A");
    KX_GDT_drf_reference p{a, nullptr, 0, 0};
    tag made = NULL_TAG;
    ASSERT_EQ(status([&] { made = gdt::create_drf({nullptr, nullptr, &p, nullptr, nullptr}); }), 0);
    // The frame has to be made before the reset, because creation needs the session. The predicate
    // then answers from the host's objects alone, giving false for a feature, null and a dead tag.
    kx_reset_session_for_tests();
    EXPECT_TRUE(KX_GDT_is_datum_reference_frame(made));
    EXPECT_FALSE(KX_GDT_is_datum_reference_frame(a));
    EXPECT_FALSE(KX_GDT_is_datum_reference_frame(NULL_TAG));
    EXPECT_FALSE(KX_GDT_is_datum_reference_frame(0x7fffffff));
}

}  // namespace

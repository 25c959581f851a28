// The finite-element module's start (its message band registered once, a
// failed start tried again without registering twice), the band's texts,
// and the analysis frame's variants across the family: with or without
// the initialisation check, with or without the work-part check (1765000
// and no output written).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/store/parts/parts.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace sf_frame_test {

namespace ctl = host::control;

// Counts the journal's ERROR_register_decoder_fn records whose first argument is KX_BAND_FEM, so
// registrations of other bands do not disturb the expected count of one.
std::size_t band_registrations() {
    std::size_t n = 0;
    for (const host::JournalRecord& r : ctl::calls("ERROR_register_decoder_fn"))
        if (r.arg[0] == KX_BAND_FEM) ++n;
    return n;
}

// The buffer starts zero-filled, so the result is an empty string if the call writes nothing into
// it.
std::string fail_message(int code) {
    char text[133] = {};
    KX_get_fail_message(code, text);
    return text;
}

class AnalysisFrame : public sftest::SfTest {};

TEST_F(AnalysisFrame, TheModuleStartsOnceAndRegistersItsBandOnce) {
    // Decoders left registered in this process would already supply the band's texts, and the
    // check for a missing text below would fail.
    ctl::clear_decoders();
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(fail_message(KX_SF_ERR_LANGUAGE_NOT_DEFINED), "NO error text found for error 1765069")
        << "the band is not among the tables the start-up registers";
    EXPECT_NE(fail_message(KX_ERR_NOT_INITIALIZED).rfind("NO error text", 0), 0u) << "the start-up's own tables are";
    // The first call registers the band and starts the host module; the second must succeed while
    // adding neither a registration nor a start, so both counts below stay at 1.
    ASSERT_EQ(KX_SF__init_module(), 0);
    ASSERT_EQ(KX_SF__init_module(), 0);
    EXPECT_EQ(band_registrations(), 1u);
    EXPECT_EQ(host::analysis::init_count(), 1);
    EXPECT_EQ(fail_message(KX_SF_ERR_LANGUAGE_NOT_DEFINED), "Language not defined") << "the first of the two rows";
    EXPECT_EQ(fail_message(KX_SF_ERR_NO_SECTION_PROPERTY), "No section property found ");
    EXPECT_EQ(fail_message(1765072), "NO error text found for error 1765072") << "a code of the band without a row";
}

TEST_F(AnalysisFrame, AFailedStartIsTriedAgainWithoutRegisteringTheBandTwice) {
    // The error is raised for one call only, which lets the second start succeed without clearing
    // anything.
    ctl::raise_on("SFEM_init_module", SF_ERR_NOT_ANALYSIS_OBJECT, 1);
    EXPECT_EQ(KX_SF__init_module(), SF_ERR_NOT_ANALYSIS_OBJECT);
    // The band is already registered when the host start fails, and it stays registered. The retry
    // must therefore remember the registration separately from the start: one registration with
    // zero completed starts here, one of each after the next call.
    EXPECT_EQ(band_registrations(), 1u);
    EXPECT_EQ(host::analysis::init_count(), 0);
    EXPECT_EQ(KX_SF__init_module(), 0) << "the next call tries again";
    EXPECT_EQ(band_registrations(), 1u);
    EXPECT_EQ(host::analysis::init_count(), 1);
    // One call that failed and one that succeeded; a third KX_SF__init_module must not reach the
    // host again.
    EXPECT_EQ(ctl::calls("SFEM_init_module").size(), 2u);
    EXPECT_EQ(KX_SF__init_module(), 0);
    EXPECT_EQ(ctl::calls("SFEM_init_module").size(), 2u) << "started: not again";
}

// Outputs of the calls below, filled with values no call writes.
struct Outputs {
    // Nonzero marks, so that a call which merely clears its output to 0 or NULL_TAG is noticed
    // too.
    tag object = 4711;
    int number = 4711;
    KX_SF_language_t language = 4711;
    // A mark to compare against only: it points at no real memory and must be neither read through
    // nor freed.
    KX_SF_language_t* languages = reinterpret_cast<KX_SF_language_t*>(0x4711);
    char text[4][KX_SF_LANG_NAME_BUFSIZE] = {"untouched", "untouched", "untouched", "untouched"};
    int counts[4] = {4711, 4711, 4711, 4711};
    // Compares with a newly built Outputs, so the marks are stated once, in the initialisers. The
    // texts are compared over their whole buffers, which also catches a write behind the
    // terminating zero.
    bool untouched() const {
        const Outputs fresh;
        return object == fresh.object && number == fresh.number && language == fresh.language &&
               languages == fresh.languages && std::memcmp(text, fresh.text, sizeof text) == 0 &&
               std::memcmp(counts, fresh.counts, sizeof counts) == 0;
    }
};

// One function with the two checks its frame is expected to make. The call gets its outputs from
// the test, so the same row can run in each of the three states.
struct FrameCase {
    const char* function;
    bool init_check;
    bool work_part_check;
    std::function<int(Outputs&)> call;
};

// The rows cover three variants: work-part check only, neither check, and initialisation check
// only. No row expects both.
const FrameCase kFrameCases[] = {
    {"KX_SF__is_work_part_tessaly", false, true, [](Outputs&) { return KX_SF__is_work_part_tessaly(); }},
    {"KX_SF_set_cur_anl_lang", false, true, [](Outputs&) { return KX_SF_set_cur_anl_lang("NASTRAN/Normal Modes"); }},
    {"KX_SF_ask_language", false, true,
     [](Outputs& o) {
         return KX_SF_ask_language(1, o.text[0], o.text[1], &o.counts[0], &o.counts[1], &o.counts[2], &o.counts[3],
                                   o.text[2]);
     }},
    {"KX_SF_locate_anl_lang", false, true,
     [](Outputs& o) { return KX_SF_locate_anl_lang("ANSYS/Normal Modes", &o.language); }},
    {"KX_SF_ask_anl_langs", false, true, [](Outputs& o) { return KX_SF_ask_anl_langs(&o.languages, &o.number); }},
    {"KX_SFL_locate_elm_type", false, true, [](Outputs& o) { return KX_SFL_locate_elm_type(1, "MASS21", &o.number); }},
    {"KX_SF_is_tessaly_part", false, false, [](Outputs&) { return KX_SF_is_tessaly_part(); }},
    {"KX_SF_update_tessaly", true, false, [](Outputs&) { return KX_SF_update_tessaly(); }},
    {"KX_SF_locate_named_material", true, false,
     [](Outputs& o) { return KX_SF_locate_named_material("STEEL", &o.object); }},
};

TEST_F(AnalysisFrame, TheVariantsCheckInitialisationAndTheWorkPartAsEachFunctionSays) {
    // Each row begins from a fresh state, because the previous one leaves the module initialised
    // with an analysis part as work part.
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.function);
        fresh();
        // Not initialised (and so no work part).
        Outputs before_init;
        const int st = c.call(before_init);
        if (c.init_check) EXPECT_EQ(st, KX_ERR_NOT_INITIALIZED);
        else EXPECT_NE(st, KX_ERR_NOT_INITIALIZED);
        // Either check must refuse before an output is touched, since without initialisation there
        // is no work part either. The row with neither check is left out.
        if (c.init_check || c.work_part_check) EXPECT_TRUE(before_init.untouched());

        // A work part without an analysis master.
        ASSERT_EQ(KX_initialize(), 0);
        tag plain = NULL_TAG;
        ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &plain), 0);
        Outputs in_plain;
        const int plain_st = c.call(in_plain);
        if (c.work_part_check) {
            EXPECT_EQ(plain_st, KX_SF_ERR_TESSALY_NOT_INITIALIZED);
            EXPECT_TRUE(in_plain.untouched()) << "no output written";
        } else {
            EXPECT_NE(plain_st, KX_SF_ERR_TESSALY_NOT_INITIALIZED);
        }

        // A work part holding one: the work-part check lets the call on.
        host::analysis::create_master(plain, "");
        // Only the work-part refusal is ruled out; the call may still answer some other status, as
        // its own lookup can fail.
        Outputs in_analysis;
        EXPECT_NE(c.call(in_analysis), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
        // Frees the list only if the call replaced the mark; passing the mark itself to KX_free
        // would hand it an address that was never allocated.
        if (in_analysis.languages != Outputs{}.languages) KX_free(in_analysis.languages);
    }
}

TEST_F(AnalysisFrame, AHostErrorUnderTheFrameIsTheStatus) {
    analysis_part();
    // Raised inside the host while the frame is armed, the error must come back as the returned
    // status instead of escaping to the caller.
    ctl::raise_on("SFOM_exist_master", SF_ERR_NOT_ANALYSIS_OBJECT, 1);
    EXPECT_EQ(KX_SF__is_work_part_tessaly(), SF_ERR_NOT_ANALYSIS_OBJECT);
    ctl::raise_on("SFOM_LANG_locate_anl_lang", SF_ERR_NOT_ANALYSIS_OBJECT, 1);
    KX_SF_language_t language = 4711;
    EXPECT_EQ(KX_SF_locate_anl_lang("ANSYS/Normal Modes", &language), SF_ERR_NOT_ANALYSIS_OBJECT);
    // The output keeps its mark when the host call behind it fails.
    EXPECT_EQ(language, 4711u);
    // Both failed calls must have taken their frames down again; one left armed would show as a
    // depth above 0.
    EXPECT_EQ(ctl::frame_depth(), 0);
}

}  // namespace sf_frame_test

// Scale edits and queries: a scale feature changed to other factors and
// types, the factors and tags placed and answered by type, the host record
// holding "1.0000" where the feature gives nothing, refusals before the
// mark, a host error on its way to the caller's handler, undo, and the part
// file.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "host/control/control.h"
#include "host/apps/modeling/bodyops/scale.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "kxapi.h"
#include "kx_modl_body_build.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;
// Expected volumes are this one times the product of the three directional factors, and the
// tolerances scale with it.
constexpr double kBlock = 100.0 * 50 * 20;
using Texts = char[3][KX_MODL_SCALE_SLOT_CHARS];

// Clearing all the slots first leaves those without a text empty. The index is not checked, so a
// caller may pass three texts at most.
void fill(Texts& slots, std::initializer_list<const char*> texts) {
    std::memset(slots, 0, sizeof slots);
    int i = 0;
    for (const char* t : texts) std::strcpy(slots[i++], t);
}

// Fixture around one block in a new part. body_ is what gets scaled and measured; block_ is the
// feature that made it, kept as an example of a feature that is not a scale. Tests that reopen the
// part must set body_ again, since volume() reads it.
class ScaleEdit : public ::testing::Test {
protected:
    void SetUp() override {
        unsigned int block = 0;
        std::tie(part_, block) = fresh_host_block("scale_edit.prt");
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block);
        block_ = block;
    }
    // The host's state is global to the process, so it is reset after each test to keep parts,
    // marks and scripted errors from reaching the next.
    void TearDown() override { kxtest::fresh_process(); }

    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    // One body goes in, so the first entry of the returned array is the feature; the array itself
    // belongs to the caller and is freed here. A failed create is recorded and yields NULL_TAG if
    // no array came back. The body is scaled on return, without a separate update.
    tag make(int type, std::initializer_list<const char*> texts, tag point = NULL_TAG, tag axis = NULL_TAG,
             tag csys = NULL_TAG) {
        Texts slots;
        fill(slots, texts);
        tag* features = nullptr;
        EXPECT_EQ(KX_MODL_create_scale(type, &body_, 1, point, axis, csys, slots, &features), 0);
        const tag f = features ? features[0] : NULL_TAG;
        KX_free(features);
        return f;
    }
    // The status is returned unchecked so that tests can also expect refusals. The three tags are
    // point, axis and coordinate system, in that order.
    int edit(int type, tag feature, std::initializer_list<const char*> texts, tag t1 = NULL_TAG, tag t2 = NULL_TAG,
             tag t3 = NULL_TAG) {
        Texts slots;
        fill(slots, texts);
        return KX_MODL_edit_scale(type, feature, t1, t2, t3, slots);
    }
    tag csys_at(const double origin[3]) const {
        // X runs along the world's Y and Y along its -X: a quarter turn about Z. The turn swaps
        // which world direction a general factor acts on but leaves the product, and so the
        // volume, alone.
        const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        return host::wcs::make_csys(part_, origin, rows, false);
    }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG;
    tag block_ = NULL_TAG;
};

TEST_F(ScaleEdit, UniformFactorEditedAndGeneralFactorsEditedFollowAtTheUpdate) {
    const tag uniform = make(0, {"2"});
    ASSERT_NEAR(volume(), kBlock * 8, 1e-6 * kBlock);
    ASSERT_EQ(edit(0, uniform, {"3"}), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The factor of 3 replaces the 2: 3*3*3 is 27. Scaling the already scaled body would give 216.
    EXPECT_NEAR(volume(), kBlock * 27, 1e-6 * kBlock);
}

TEST_F(ScaleEdit, GeneralFactorsEditedFollowAtTheUpdate) {
    const tag general = make(2, {"0.5", "4", "1.5"});
    // One factor for each direction: 0.5*4*1.5 is 3, and after the edit 1*2*3 is 6.
    ASSERT_NEAR(volume(), kBlock * 3, 1e-6 * kBlock);
    ASSERT_EQ(edit(2, general, {"1", "2", "3"}), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kBlock * 6, 1e-6 * kBlock);
}

TEST_F(ScaleEdit, TypeChangedByTheEditScalesByTheNewKind) {
    const tag f = make(2, {"2", "1", "1"});
    // Axial about Z: 1.5 along the axis, 2 across it.
    ASSERT_EQ(edit(1, f, {"1.5", "2"}), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The second factor counts twice, once for each direction across the axis: 1.5*2*2 is 6.
    EXPECT_NEAR(volume(), kBlock * 1.5 * 4, 1e-6 * kBlock);
    int type = -1;
    tag t1 = 9, t2 = 9, t3 = 9;
    Texts texts;
    ASSERT_EQ(KX_MODL_ask_scale(f, &type, &t1, &t2, &t3, texts), 0);
    EXPECT_EQ(type, 1);
    EXPECT_STREQ(texts[0], "1.5");
    EXPECT_STREQ(texts[1], "2");
    // An axial scale takes two factors, so the third slot comes back empty and not with the "1" of
    // the earlier general scale.
    EXPECT_STREQ(texts[2], "");
}

// What the caller gives lands in the host's slots by type, and what the
// type does not take is read from the feature ("1.0000" where it has none).
TEST_F(ScaleEdit, PlacementOfTextsAndTagsByTypeBothWays) {
    const double at[3] = {10, 20, 30};
    unsigned int point = 0;
    ES_create_point(at, &point);
    // The line starts at the point and runs 10 along Z, so point, axis and coordinate system all
    // share one origin.
    const double ends[6] = {10, 20, 30, 10, 20, 40};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    const tag csys = csys_at(at);
    struct Row {
        int type;
        std::initializer_list<const char*> texts;
        // The host keeps six texts: the first for the uniform factor, the next two for along and
        // across the axis, the last three for the general factors. "1.25" therefore lands in slot
        // 0, 1 or 3 depending on the type.
        const char* slots[SCALE_TEXTS];
        // What the ask must answer for point, axis and system; a tag the type has no use for comes
        // back null even though the edit was given it.
        tag asked[3];
    } rows[] = {
        {0, {"1.25"}, {"1.25", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000"}, {point, NULL_TAG, NULL_TAG}},
        {1, {"1.25", "0.75"}, {"1.0000", "1.25", "0.75", "1.0000", "1.0000", "1.0000"}, {point, line, NULL_TAG}},
        {2, {"1.25", "0.75", "2.5"}, {"1.0000", "1.0000", "1.0000", "1.25", "0.75", "2.5"}, {NULL_TAG, NULL_TAG, csys}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const tag f = make(r.type, {"2", "2", "2"});
        // All three tags are passed whatever the type, so the checks below show which ones the
        // edit keeps and which it drops.
        ASSERT_EQ(edit(r.type, f, r.texts, point, line, csys), 0);
        SCALE_record_t record;
        std::memset(&record, 0, sizeof record);
        // The slots are preset because the read leaves alone those the feature has no text for;
        // the preset then shows through in the comparison.
        for (auto& s : record.factors) std::strcpy(s, "1.0000");
        ASSERT_EQ(SCALE_read_frec_data(f, &record), 0);
        SM_free(record.bodies);
        for (int i = 0; i < SCALE_TEXTS; ++i) EXPECT_STREQ(record.factors[i], r.slots[i]) << i;
        // The tags the type does not take stay unset in the feature.
        EXPECT_EQ(record.point, point);
        // The record holds more than the ask tells. For type 2 it keeps the point and the line as
        // well, while the ask answers only the coordinate system.
        EXPECT_EQ(record.axis, r.type >= 1 ? line : NULL_TAG);
        EXPECT_EQ(record.csys, r.type == 2 ? csys : NULL_TAG);
        int type = -1;
        tag t[3] = {9, 9, 9};
        Texts texts;
        ASSERT_EQ(KX_MODL_ask_scale(f, &type, &t[0], &t[1], &t[2], texts), 0);
        EXPECT_EQ(type, r.type);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i], r.asked[i]) << i;
        int i = 0;
        for (const char* text : r.texts) EXPECT_STREQ(texts[i++], text);
        for (; i < 3; ++i) EXPECT_STREQ(texts[i], "");
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    }
}

TEST_F(ScaleEdit, RefusalsComeBeforeTheMarkAndChangeNothing) {
    const tag f = make(0, {"2"});
    // 133 characters is one more than the longest text accepted; the string of 132 below sits
    // exactly on the limit.
    const std::string long_text(133, '1');
    const std::string longest(132, '0');
    struct Row {
        const char* what;
        int type;
        const char* text;
        bool null_texts;
        int code;
    } rows[] = {
        {"type below 0", -1, "3", false, 1105004},
        {"type above 2", 3, "3", false, 1105004},
        {"no texts", 0, "3", true, 1105014},
        {"text of 133 characters", 0, long_text.c_str(), false, 1105014},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The count is taken afresh for each row, so an unchanged number afterwards proves that
        // the refusal came before a mark was set.
        const auto marks = ctl::call_count("UNDO_JQ_set_mark");
        Texts slots;
        fill(slots, {r.text, r.text, r.text});
        EXPECT_EQ(KX_MODL_edit_scale(r.type, f, NULL_TAG, NULL_TAG, NULL_TAG, r.null_texts ? nullptr : slots), r.code);
        EXPECT_EQ(ctl::call_count("UNDO_JQ_set_mark"), marks);
    }
    // 132 characters fit the host's slot: "0000...0" is a factor of 0, which
    // the host refuses at the update.
    EXPECT_EQ(edit(0, f, {longest.c_str()}), 0);
    EXPECT_NE(KX_MODL_update(), 0);
    // The failed update leaves the body as the factor of 2 made it: 2*2*2 is 8.
    EXPECT_NEAR(volume(), kBlock * 8, 1e-6 * kBlock);
    // A uniform scale stays uniform.
    EXPECT_EQ(edit(2, f, {"1", "2", "3"}), 670004);
    // Another kind of feature: the edit answers the host's code, the ask 1.
    EXPECT_NE(edit(0, block_, {"3"}), 0);
    // The 7s and the "x" are markers that show whether a refused ask wrote to its outputs.
    int type = 7;
    tag t1 = 7, t2 = 7, t3 = 7;
    Texts texts = {"x"};
    EXPECT_EQ(KX_MODL_ask_scale(block_, &type, &t1, &t2, &t3, texts), 1);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(t1, 7u);
    EXPECT_STREQ(texts[0], "x");
    // The kind of the feature answers before a missing output; a scale
    // feature then answers the missing output's position.
    EXPECT_EQ(KX_MODL_ask_scale(block_, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(KX_MODL_ask_scale(block_, &type, &t1, nullptr, &t3, texts), 1);
    EXPECT_EQ(KX_MODL_ask_scale(f, &type, &t1, nullptr, &t3, texts), 1105007);
    EXPECT_EQ(KX_MODL_ask_scale(f, &type, &t1, &t2, &t3, nullptr), 1105014);
    // Both asks on the scale feature were given a valid pointer for the type, yet it still holds
    // 7: the outputs are all checked before the first is written.
    EXPECT_EQ(type, 7);
}

jmp_buf g_caller;

TEST_F(ScaleEdit, HostErrorRollsBackDeletesTheMarkAndReachesTheCallersHandler) {
    // f and before are set ahead of setjmp and not changed after it, so they keep their values
    // across the jump even though they are not static.
    const tag f = make(2, {"1", "2", "3"});
    const double before = volume();
    ctl::raise_on("SCALE_make_scale", 670077, 1);
    static int handler;
    handler = KX_ERROR_set_handler(g_caller);
    ASSERT_GE(handler, 0);
    // Counted before the edit so that the check after the jump can show that exactly one mark was
    // deleted, the one the failed edit had set.
    static const auto deleted = ctl::call_count("UNDO_JQ_delete_mark");
    if (setjmp(g_caller) == 0) {
        Texts slots;
        fill(slots, {"3", "3", "3"});
        KX_MODL_edit_scale(2, f, NULL_TAG, NULL_TAG, NULL_TAG, slots);
        KX_ERROR_cancel_handler(handler);
        // Reached only if the edit returns normally. It records the failure and carries on, so the
        // script is still cleared below.
        ADD_FAILURE() << "no error reached the handler";
    } else {
        EXPECT_EQ(KX_ERROR_ask_failure_code(), 670077);
    }
    ctl::clear_script("SCALE_make_scale");
    EXPECT_EQ(ctl::frame_depth(), 0);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_delete_mark"), deleted + 1);
    // An update after the failure would bring out anything the edit had left behind: factors of 3,
    // 3, 3 would give 27 times the block where 6 is expected.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), before, 1e-6 * kBlock);
    int type = -1;
    tag t1, t2, t3;
    Texts texts;
    ASSERT_EQ(KX_MODL_ask_scale(f, &type, &t1, &t2, &t3, texts), 0);
    EXPECT_STREQ(texts[2], "3");
    // The failed edit carried "3" in all slots, so the first text is the one that tells old from
    // new; the third is "3" either way.
    EXPECT_STREQ(texts[0], "1");
}

TEST_F(ScaleEdit, UndoTakesTheEditBack) {
    const tag f = make(1, {"2", "2"});
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(edit(2, f, {"1", "2", "3"}), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    ASSERT_NEAR(volume(), kBlock * 6, 1e-6 * kBlock);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    // The axial 2 and 2 give 2*2*2, which is 8 again. The body is back without a further update,
    // and the type and texts checked below return with it.
    EXPECT_NEAR(volume(), kBlock * 8, 1e-6 * kBlock);
    int type = -1;
    tag t1, t2, t3;
    Texts texts;
    ASSERT_EQ(KX_MODL_ask_scale(f, &type, &t1, &t2, &t3, texts), 0);
    EXPECT_EQ(type, 1);
    EXPECT_STREQ(texts[0], "2");
}

TEST_F(ScaleEdit, PartFileKeepsTheEditedScaleAndItsCoordinateSystem) {
    const double origin[3] = {100, 50, 20};
    const tag csys = csys_at(origin);
    const tag f = make(2, {"2", "2", "2"}, NULL_TAG, NULL_TAG, csys);
    ASSERT_EQ(edit(2, f, {"1", "2", "3"}, NULL_TAG, NULL_TAG, csys), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    ASSERT_NEAR(volume(), kBlock * 6, 1e-6 * kBlock);
    // The part is read into a fresh session that has to be initialised again before the API is
    // used. Tags from before are valid only as keys into this map.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    int type = -1;
    tag t1, t2, t3;
    Texts texts;
    ASSERT_EQ(KX_MODL_ask_scale(read.at(f), &type, &t1, &t2, &t3, texts), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(t3, read.at(csys));
    EXPECT_STREQ(texts[1], "2");
    ASSERT_EQ(edit(2, read.at(f), {"1", "2", "4"}, NULL_TAG, NULL_TAG, read.at(csys)), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // 1*2*4 is 8: the scale read back can still be edited, with its coordinate system passed under
    // the new tag.
    EXPECT_NEAR(volume(), kBlock * 8, 1e-6 * kBlock);
}

// A part saved after a scale was edited and before the update: the part
// read back updates to what the original updates to. Rows: the type
// changed (with a coordinate system), and the factors alone changed.
TEST_F(ScaleEdit, EditedThenSavedBeforeTheUpdateUpdatesAsTheOriginalWhenReadBack) {
    struct Row {
        const char* name;
        int type;
        std::initializer_list<const char*> texts;
        int new_type;
        std::initializer_list<const char*> new_texts;
        bool with_csys;
        // The product of the new factors: 1.5*2*3 is 9 and 1.5*2*3.5 is 10.5. Both rows start at
        // 8, so an edit lost in the file would show in the volume.
        double factor;
    };
    const Row rows[] = {
        {"type_changed", 1, {"2", "2"}, 2, {"1.5", "2", "3"}, true, 9},
        {"factors_alone", 2, {"2", "2", "2"}, 2, {"1.5", "2", "3.5"}, false, 10.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The framework calls SetUp once for the whole test, which serves the first row. Later
        // rows reset the process and call it by hand, since the row before left its own reopened
        // part behind.
        if (&r != rows) {
            kxtest::fresh_process();
            SetUp();
        }
        const double origin[3] = {30, 20, 10};
        const tag csys = r.with_csys ? csys_at(origin) : NULL_TAG;
        const tag f = make(r.type, r.texts);
        ASSERT_NEAR(volume(), kBlock * 8, 1e-6 * kBlock);
        ASSERT_EQ(edit(r.new_type, f, r.new_texts, NULL_TAG, NULL_TAG, csys), 0);
        // The original, updated under a mark and taken back: the reference.
        KX_UNDO_mark_id_t mark = 0;
        // The mark is set after the edit, so undoing to it takes back the update alone and leaves
        // the edit waiting, which is the state to be saved.
        ASSERT_EQ(KX_UNDO_set_mark(1, "reference", &mark), 0);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        const double updated = volume();
        ASSERT_NEAR(updated, kBlock * r.factor, 1e-6 * kBlock);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
        ASSERT_EQ(KX_UNDO_delete_mark(mark, nullptr), 0);
        const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
            kxtest::fresh_process();
            ASSERT_EQ(KX_initialize(), 0);
        });
        body_ = read.at(body_);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        // Compared with the volume measured on the original, so the two parts are held to each
        // other and not just to the computed factor.
        EXPECT_NEAR(volume(), updated, 1e-6 * kBlock);
        int type = -1;
        tag t1, t2, t3;
        Texts texts;
        ASSERT_EQ(KX_MODL_ask_scale(read.at(f), &type, &t1, &t2, &t3, texts), 0);
        EXPECT_EQ(type, r.new_type);
        // The third text is the telling one for the row that changes type, because the axial scale
        // it started from had no third factor.
        EXPECT_STREQ(texts[2], *(r.new_texts.begin() + 2));
        EXPECT_EQ(t3, r.with_csys ? read.at(csys) : NULL_TAG);
    }
}

}  // namespace

// Editing a hollow of the 100 x 50 x 20 block: its thickness, kind and
// faces change and the body follows at the next update; refused input and
// failing host steps leave the hollow and the undo marks as they were.
#include <string>
#include <vector>

#include "host/control/control.h"
#include "kx_modl_body_ops.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_parms.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/instance_set_fixture.h"

namespace {

using namespace iset_test;

// Runs the hollow edit against a real block and judges it by two readings: the thickness text the
// feature holds and the volume of its body. SetUp leaves a hollow of thickness 2 open at the top,
// and each test edits it through edit() or through a direct call when it needs other lists. An
// edit changes the text at once, while the volume follows after KX_MODL_update, so the tests check
// the text first and the body after the update. Volumes are worked out by hand as the block less
// its cavity.
class HollowEdit : public SetFixture {
protected:
    void SetUp() override {
        SetFixture::SetUp();
        tag open[1] = {top_};
        ASSERT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 0, nullptr, nullptr, &hollow_), 0);
        // The cavity loses 2 on both sides in x and y but only at the floor in z, as the top is
        // open: 96 x 46 x 18 = 79488, and 100000 - 79488 = 20512.
        ASSERT_NEAR(volume(), 20512, 1e-6);
    }
    void TearDown() override {
        // Scripts go before the base class tears down, so that a scripted failure still set by a
        // test that stopped early cannot hit the host calls made there.
        host::control::clear_scripts();
        SetFixture::TearDown();
    }
    // A null open list stands for the block's top here, so this helper cannot pass a null list on;
    // cases that need one call KX_MODL_edit_hollow directly. The count is passed as given, which
    // lets a test ask for 0 or -1 faces with a real array.
    int edit(const char* thickness, int type = 1, tag* open = nullptr, int n_open = 1) {
        tag top[1] = {top_};
        return KX_MODL_edit_hollow(hollow_, type, 0, 0.001, thickness, open ? open : top, n_open, nullptr, 0, nullptr,
                                   0, nullptr);
    }
    std::string thickness() const {
        // The text is copied into a string before it is freed, as the caller owns what the ask
        // hands out.
        char* text = nullptr;
        EXPECT_EQ(KX_MODL_ask_hollow_parms(hollow_, 0, &text), 0);
        const std::string s = text ? text : "";
        KX_free(text);
        // Keeps what follows the equals sign. With no sign, find gives npos, and npos + 1 wraps to
        // 0, so the whole text comes back instead of an exception.
        return s.substr(s.find('=') + 1);
    }
    // Tag of the hollow under test; it has to be looked up again after reopen().
    tag hollow_ = NULL_TAG;
};

TEST_F(HollowEdit, ThicknessTwoBecomesThree) {
    ASSERT_EQ(edit("3"), 0);
    EXPECT_EQ(marks(), 0);
    // The new text reads back before the update, so this checks the edit itself and not the
    // rebuilt body.
    EXPECT_EQ(thickness(), "3");
    ASSERT_EQ(KX_MODL_update(), 0);
    // 100 x 50 x 20 less 94 x 44 x 17.
    EXPECT_NEAR(volume(), 29688, 1e-6);
}

TEST_F(HollowEdit, KindsAndFacesChange) {
    // Closed: 100 x 50 x 20 less 96 x 46 x 16.
    ASSERT_EQ(edit("2", 3, nullptr, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 100000 - 96 * 46 * 16, 1e-6);
    // Top and bottom open: a tube, 100 x 50 x 20 less 96 x 46 x 20.
    tag top[1] = {top_}, bottom[1] = {bottom_};
    ASSERT_EQ(KX_MODL_edit_hollow(hollow_, 2, 0, 0.001, "2.5", top, 1, bottom, 1, nullptr, 0, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // Walls of 2.5 on both sides take 5 from x and from y, and with both ends open the cavity runs
    // the full height: 95 x 45 x 20 = 85500, which leaves 14500.
    EXPECT_NEAR(volume(), 100000 - 95 * 45 * 20, 1e-6);
    // The top open again, its side wall at x = 100 of its own thickness 4.
    tag own[1] = {side_};
    char four[] = "4";
    char* texts[1] = {four};
    ASSERT_EQ(KX_MODL_edit_hollow(hollow_, 1, 0, 0.001, "2", top, 1, nullptr, 0, own, 1, texts), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // In x the walls are 2 and the face's own 4, so 100 - 6 = 94; in y 50 - 4 = 46; in z only the
    // floor counts, 20 - 2 = 18.
    EXPECT_NEAR(volume(), 100000 - 94 * 46 * 18, 1e-6);
}

TEST_F(HollowEdit, RefusalsChangeNothing) {
    const std::string long_text(256, '2'), fits(255, ' ');
    std::string at_limit = fits;
    // The digit is the last of the 255 characters, so a text cut short anywhere would lose it and
    // leave only blanks.
    at_limit[254] = '3';
    tag top[1] = {top_};
    // An array that is there but holds a null text, which answers 875013; a missing array answers
    // 1105028 instead.
    char* null_texts[1] = {nullptr};
    struct Case {
        const char* what;
        int st;
        int code;
    };
    // The calls run in the order written while this table is built, and the loop below compares
    // the stored codes. The checks on thickness and marks in that loop therefore see the hollow
    // after the whole table has run. A new row must be a refused edit too, or those checks fail
    // for the rows before it as well.
    const Case cases[] = {
        {"thickness of 256", edit(long_text.c_str()), 875013},
        {"null thickness", edit(nullptr), 1105013},
        {"type 0", edit("3", 0), 1105005},
        {"type 4", edit("3", 4), 1105005},
        {"no faces for type 1", edit("3", 1, top, 0), 875245},
        {"no second list for type 2", edit("3", 2), 875245},
        {"null faces with a count", KX_MODL_edit_hollow(hollow_, 1, 0, 0.001, "3", nullptr, 1, nullptr, 0, nullptr, 0,
                                                        nullptr), 1105014},
        {"negative count", edit("3", 1, top, -1), 1105015},
        {"null second list with a count",
         KX_MODL_edit_hollow(hollow_, 2, 0, 0.001, "3", top, 1, nullptr, 1, nullptr, 0, nullptr), 1105016},
        {"negative second count", KX_MODL_edit_hollow(hollow_, 2, 0, 0.001, "3", top, 1, top, -1, nullptr, 0, nullptr),
         1105027},
        {"own faces without texts", KX_MODL_edit_hollow(hollow_, 1, 0, 0.001, "3", top, 1, nullptr, 0, top, 1, nullptr),
         1105028},
        {"own text null", KX_MODL_edit_hollow(hollow_, 1, 0, 0.001, "3", top, 1, nullptr, 0, top, 1, null_texts),
         875013},
        {"no object", KX_MODL_edit_hollow(NULL_TAG, 1, 0, 0.001, "3", top, 1, nullptr, 0, nullptr, 0, nullptr), 875008},
        {"not a hollow", KX_MODL_edit_hollow(body_, 1, 0, 0.001, "3", top, 1, nullptr, 0, nullptr, 0, nullptr), 875004},
        // The feature, its kind and the lists its type needs answer before
        // the texts, counts and arrays.
        {"no object, null thickness", KX_MODL_edit_hollow(NULL_TAG, 0, 0, 0.001, nullptr, top, 1, nullptr, 0, nullptr, 0,
                                                          nullptr), 875008},
        {"not a hollow, thickness of 256",
         KX_MODL_edit_hollow(body_, 1, 0, 0.001, long_text.c_str(), nullptr, 1, nullptr, 0, nullptr, 0, nullptr), 875004},
        {"no second list for type 2, null thickness",
         KX_MODL_edit_hollow(hollow_, 2, 0, 0.001, nullptr, top, 1, nullptr, 0, top, -1, nullptr), 875245},
        {"no faces for type 1, own faces without texts",
         KX_MODL_edit_hollow(hollow_, 1, 0, 0.001, "3", top, 0, nullptr, 0, top, 1, nullptr), 875245},
        {"thickness below the tolerance", edit("0.0005"), FEAT_ERR_BAD_PARAMETERS},
        {"a mode the lists do not take",
         KX_MODL_edit_hollow(hollow_, 1, 1, 0.001, "3", top, 1, nullptr, 0, nullptr, 0, nullptr), HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.st, c.code) << c.what;
        EXPECT_EQ(thickness(), "2") << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
    }
    // An update after the refusals must find nothing to rebuild differently: a list or kind that
    // had slipped in would show in the volume even with the text still at 2.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), 20512, 1e-6);
    // 255 characters are taken.
    EXPECT_EQ(edit(at_limit.c_str()), 0);
    // The 254 leading blanks are gone when the text is read back.
    EXPECT_EQ(thickness(), "3");
}

TEST_F(HollowEdit, FailingHostEditUndoesToTheMark) {
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    // The caller's own mark is already set, so the count to return to includes it. This tells an
    // edit that removes just its temporary mark from one that also removes the caller's.
    const int marks_before = marks();
    for (int raise = 0; raise < 2; ++raise) {
        // The same host routine fails in both ways it can, first by answering a status and then by
        // raising; the edit must hand back 670125 for either.
        if (raise) host::control::raise_on("HOLLOW_edit_frec", 670125);
        else host::control::return_status("HOLLOW_edit_frec", 670125);
        EXPECT_EQ(edit("3"), 670125);
        host::control::clear_scripts();
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(thickness(), "2");
    }
}

TEST_F(HollowEdit, UndoSaveAndReopenKeepTheEdit) {
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    ASSERT_EQ(edit("3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mine, nullptr), 0);
    EXPECT_EQ(thickness(), "2");
    // The body is back at its old volume with no update called after the undo.
    EXPECT_NEAR(volume(), 20512, 1e-6);
    // The undo took the first edit away, so it is made again to have something to save.
    ASSERT_EQ(edit("3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The name is read before the part is reopened, since the feature is found again by name and
    // not by its old tag.
    const std::string hollow_name = name(hollow_);
    reopen();
    hollow_ = named(hollow_name);
    ASSERT_NE(hollow_, NULL_TAG);
    EXPECT_EQ(thickness(), "3");
    EXPECT_NEAR(volume(), 29688, 1e-6);
    // The hollow read back takes a further edit: closed now.
    ASSERT_EQ(KX_MODL_edit_hollow(hollow_, 3, 0, 0.001, "2", nullptr, 0, nullptr, 0, nullptr, 0, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), 100000 - 96 * 46 * 16, 1e-6);
}

// A hollow read back from its part file hands out its opened faces, and
// those faces, given back to the edit, are the faces its step opens.
TEST_F(HollowEdit, FacesAskedAfterReopenTakeTheEdit) {
    const std::string hollow_name = name(hollow_);
    reopen();
    hollow_ = named(hollow_name);
    ASSERT_NE(hollow_, NULL_TAG);
    tag body = NULL_TAG;
    int kind = 0, n_open = 0, n_own = 0, closed = 0;
    char* text = nullptr;
    tag *open = nullptr, *own = nullptr;
    double* widths = nullptr;
    double value = 0;
    ASSERT_EQ(KX_MODL_ask_hollow_data(hollow_, &body, &kind, &text, &open, &n_open, &own, &n_own, &widths, &value,
                                      &closed),
              0);
    // What this test does not use is freed at once; the opened faces stay until the edit has read
    // them.
    KX_free(text);
    KX_free(own);
    KX_free(widths);
    ASSERT_EQ(n_open, 1);
    // The status is held so that the face list is freed before an ASSERT can leave the test.
    const int st = edit("3", 1, open, n_open);
    KX_free(open);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // 100 x 50 x 20 less 94 x 44 x 17: still open at the top.
    EXPECT_NEAR(volume(), 29688, 1e-6);
}

}  // namespace

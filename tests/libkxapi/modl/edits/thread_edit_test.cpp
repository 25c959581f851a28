// Editing a symbolic thread in a through hole of the 100 x 50 x 20 block:
// its texts and settings change, its faces and direction must stay (the
// direction compared at 1e-10), and every refusal or failure leaves the
// thread and the undo marks as they were.
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/modeling/thread/thread.h"
#include "host/control/control.h"
#include "host/model/expr/expr.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_parms.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/instance_set_fixture.h"

namespace {

using namespace iset_test;

// Each test starts from one thread made on the wall of an 8.5 hole and drives
// KX_MODL_edit_symb_thread against it. The usual path is to take same(), a record with the
// thread's own faces, direction and settings but null texts, change a few members, edit, then
// compare what read() gives back. Accepted edits must show in the read-back; refused or failed
// ones must leave the texts and the count from marks() as they were. Tests that run several edits
// on the same thread therefore depend on the order of their rows.
class ThreadEdit : public SetFixture {
protected:
    void SetUp() override {
        SetFixture::SetUp();
        double at[] = {30, 25, 20}, along[] = {0, 0, -1};
        ASSERT_EQ(KX_MODL_create_simple_hole(at, along, "8.5", nullptr, nullptr, top_, bottom_, &hole_), 0);
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_feat_faces(hole_, &faces), 0);
        for (int i = 0; i < count(faces); ++i) {
            tag f = NULL_TAG;
            int type = 0;
            KX_MODL_ask_list_item(faces, i, &f);
            // The hole's faces are searched for the one of type 16. The last match wins, and with
            // no match hole_face_ stays NULL_TAG.
            if (KX_MODL_ask_face_type(f, &type) == 0 && type == 16) hole_face_ = f;
        }
        KX_MODL_delete_list(&faces);
        symb_thread_data d{};
        d.thread_face = hole_face_;
        d.start_face = top_;
        // A direction of no unit length: the thread keeps it as given.
        d.direction[2] = -2.5;
        d.option_1 = 1;
        d.text_1 = "12";
        d.text_2 = "Cut";
        d.text_3 = "Metric";
        d.callout = "M10x1.5";
        ASSERT_EQ(KX_MODL_create_symb_thread(&d, &thread_), 0);
    }
    void TearDown() override {
        // Scripts go before the base teardown, so that a failure still armed by a test that
        // stopped early can't strike the calls made there or in the next test.
        host::control::clear_scripts();
        SetFixture::TearDown();
    }
    // The thread's record as read back; texts owned by the test.
    struct Record {
        symb_thread_data d{};
        // Filled in the order of the array in hold(), not by text number: 0 to 2 are text_1 to
        // text_3, 3 is the callout, and 4 to 8 are text_4 to text_8. A null text is stored as an
        // empty string, so the two can't be told apart here.
        std::vector<std::string> keep;
        // Copies each text before freeing it, then nulls the pointer. The record can then be
        // copied freely without dangling pointers, and same() can hand it out as a record that
        // gives no text. Call it once per record: a second call would append nine empty strings.
        void hold() {
            const char** texts[] = {&d.text_1, &d.text_2, &d.text_3, &d.callout, &d.text_4,
                                    &d.text_5, &d.text_6, &d.text_7, &d.text_8};
            for (const char** t : texts) {
                keep.push_back(*t ? *t : "");
                KX_free(const_cast<char*>(*t));
                *t = nullptr;
            }
        }
    };
    Record read() const {
        Record r;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a Record.
        EXPECT_EQ(KX_MODL_ask_symb_thread_parms(thread_, &r.d), 0);
        r.hold();
        return r;
    }
    // The record of the thread with no text given: each keeps the thread's.
    symb_thread_data same() const { return read().d; }

    tag hole_ = NULL_TAG, hole_face_ = NULL_TAG, thread_ = NULL_TAG;
};

TEST_F(ThreadEdit, TextsAndSettingsChange) {
    symb_thread_data d = same();
    d.option_1 = 2;
    d.option_2 = 1;
    d.option_4 = 1;
    d.text_1 = "15";
    d.text_2 = "Rolled";
    d.text_4 = "10.2";
    d.text_6 = "1.25";
    ASSERT_EQ(KX_MODL_edit_symb_thread(thread_, &d), 0);
    // The edit has to remove any undo mark it set, on success as well as on failure.
    EXPECT_EQ(marks(), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const Record r = read();
    EXPECT_EQ(r.d.option_1, 2);
    EXPECT_EQ(r.d.option_2, 1);
    EXPECT_EQ(r.d.option_4, 1);
    // Takes what follows the equals sign, so "p1=15" gives "15". Without one, find gives npos,
    // npos + 1 wraps to 0, and the whole string comes back.
    const auto value = [](const std::string& s) { return s.substr(s.find('=') + 1); };
    EXPECT_EQ(value(r.keep[0]), "15");
    EXPECT_EQ(r.keep[1], "Rolled");
    EXPECT_EQ(r.keep[2], "Metric");  // not given: kept
    EXPECT_EQ(value(r.keep[4]), "10.2");
    EXPECT_EQ(value(r.keep[6]), "1.25");
    // 10 - 1.082532 * 1.5 = 8.376, from the M10x1.5 callout in SetUp. The new pitch of 1.25 and
    // text_4 of 10.2 don't recompute it.
    EXPECT_EQ(value(r.keep[5]), "8.376");  // the table's minor diameter kept
}

TEST_F(ThreadEdit, CalloutFillsTheSizesAndFullLengthZeroesTheLength) {
    symb_thread_data d = same();
    d.callout = "M12x1.75";
    d.zero_text_flag = 1;
    d.text_1 = "99";  // not read with the flag
    // The hole is 8.5 across: too small for M12's minor diameter? No: an
    // internal thread needs the face below the major diameter only.
    ASSERT_EQ(KX_MODL_edit_symb_thread(thread_, &d), 0);
    // Read with no KX_MODL_update in between: the edited texts and the flag must already show
    // after the edit alone.
    const Record r = read();
    const auto value = [](const std::string& s) { return s.substr(s.find('=') + 1); };
    EXPECT_EQ(value(r.keep[0]), "0.0");
    EXPECT_EQ(r.keep[3], "M12x1.75");
    EXPECT_EQ(value(r.keep[4]), "12");
    EXPECT_EQ(value(r.keep[5]), "10.106");  // 12 - 1.082532 * 1.75
    EXPECT_EQ(value(r.keep[6]), "1.75");
    EXPECT_EQ(r.d.zero_text_flag, 1);
}

// Faces and direction: the thread's own, the direction within 1e-10.
TEST_F(ThreadEdit, FacesAndDirectionMustBeTheThreadsOwn) {
    const symb_thread_data base = same();
    struct Case {
        const char* what;
        void (*change)(symb_thread_data& d, tag other);
        int code;
    };
    // The start value is z = -2.5, compared component by component: a shift of 1.5e-10 is refused
    // and one of 0.5e-10 passes. The unitised row points the same way but is 1.5 off in z, so it
    // is refused too.
    const Case cases[] = {
        {"another thread face", [](symb_thread_data& d, tag other) { d.thread_face = other; }, 875284},
        {"another start", [](symb_thread_data& d, tag other) { d.start_face = other; }, 875285},
        {"both faces: the thread face first", [](symb_thread_data& d, tag other) {
             d.thread_face = other;
             d.start_face = other;
         }, 875284},
        {"z just outside", [](symb_thread_data& d, tag) { d.direction[2] += 1.5e-10; }, 875286},
        {"x just outside", [](symb_thread_data& d, tag) { d.direction[0] -= 1.5e-10; }, 875286},
        {"y just inside", [](symb_thread_data& d, tag) { d.direction[1] += 0.5e-10; }, 0},
        {"z just inside", [](symb_thread_data& d, tag) { d.direction[2] -= 0.5e-10; }, 0},
        {"unitised", [](symb_thread_data& d, tag) { d.direction[2] = -1; }, 875286},
    };
    // A text too long for its slot answers only after the three
    // comparisons: each of them wins over it.
    const std::string too_long(133, 'a');
    for (const Case& c : cases) {
        // Rows that pass the comparisons are left out, since here the long text would refuse them
        // with a different code.
        if (c.code == 0) continue;
        symb_thread_data d = base;
        d.text_2 = too_long.c_str();
        c.change(d, side_);
        EXPECT_EQ(KX_MODL_edit_symb_thread(thread_, &d), c.code) << c.what << " with a method of 133";
        EXPECT_EQ(read().keep[1], "Cut") << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
    }
    for (const Case& c : cases) {
        symb_thread_data d = base;
        d.text_2 = "Changed";
        c.change(d, side_);
        EXPECT_EQ(KX_MODL_edit_symb_thread(thread_, &d), c.code) << c.what;
        EXPECT_EQ(read().keep[1], c.code == 0 ? "Changed" : "Cut") << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
        if (c.code == 0) {
            // Puts the method text back after an accepted row. The refused rows that follow, such
            // as the unitised one, expect to read "Cut".
            symb_thread_data back = base;
            back.text_2 = "Cut";
            ASSERT_EQ(KX_MODL_edit_symb_thread(thread_, &back), 0);
        }
    }
}

TEST_F(ThreadEdit, RefusalsChangeNothing) {
    // Lengths on either side of the limits: a method text of 132 characters is accepted and one of
    // 133 refused, while the length and pitch texts are refused at 264.
    const std::string long_short(133, 'a'), fits_short(132, 'a'), long_long(264, '1'), fits_long(263, ' ');
    struct Case {
        const char* what;
        void (*change)(symb_thread_data& d, const std::string& text);
        const std::string* text;
        int code;
    };
    // Rows whose change ignores the text still need a valid pointer, because the loop dereferences
    // it for every row. The accepted row must stay last: it alters the thread, and a refusal after
    // it would be compared with an outdated snapshot.
    const Case cases[] = {
        {"method of 133", [](symb_thread_data& d, const std::string& t) { d.text_2 = t.c_str(); }, &long_short,
         1105005},
        {"form of 133", [](symb_thread_data& d, const std::string& t) { d.text_3 = t.c_str(); }, &long_short, 1105005},
        {"callout of 133", [](symb_thread_data& d, const std::string& t) { d.callout = t.c_str(); }, &long_short,
         1105005},
        {"length of 264", [](symb_thread_data& d, const std::string& t) { d.text_1 = t.c_str(); }, &long_long,
         1105005},
        {"pitch of 264 without callout",
         [](symb_thread_data& d, const std::string& t) {
             d.callout = nullptr;
             d.text_6 = t.c_str();
         },
         &long_long, 1105005},
        {"an unknown callout", [](symb_thread_data& d, const std::string&) { d.callout = "M11x1"; }, &fits_short,
         FEAT_ERR_BAD_PARAMETERS},
        {"a pitch of no formula",
         [](symb_thread_data& d, const std::string&) {
             d.callout = nullptr;
             d.text_6 = "1.5+";
         },
         &fits_short, EXP_ERR_SYNTAX},
        {"a minor diameter above the major",
         [](symb_thread_data& d, const std::string&) {
             d.callout = nullptr;
             // The major diameter isn't given, so the thread keeps its 10, and 10.5 lies above it.
             d.text_5 = "10.5";
         },
         &fits_short, FEAT_ERR_BAD_PARAMETERS},
        {"method of 132", [](symb_thread_data& d, const std::string& t) { d.text_2 = t.c_str(); }, &fits_short, 0},
    };
    const std::vector<std::string> before = read().keep;
    for (const Case& c : cases) {
        symb_thread_data d = same();
        // A valid new length goes along with the bad member, so an edit that applied some texts
        // before refusing would show up against the snapshot. The row's change runs afterwards and
        // may replace it.
        d.text_1 = "14";
        c.change(d, *c.text);
        EXPECT_EQ(KX_MODL_edit_symb_thread(thread_, &d), c.code) << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(read().keep, before) << c.what;
        }
    }
    EXPECT_EQ(KX_MODL_edit_symb_thread(thread_, nullptr), 1105005);
    // The hole is no thread, yet the code is the one for a null record: that check comes before
    // the feature's type is looked at. With a record given, the same tag answers 875004.
    EXPECT_EQ(KX_MODL_edit_symb_thread(hole_, nullptr), 1105005);
    symb_thread_data d = same();
    EXPECT_EQ(KX_MODL_edit_symb_thread(hole_, &d), 875004);
}

// A failing host answer and a raised error both leave no mark behind and
// the thread as it was.
TEST_F(ThreadEdit, FailuresUndoToTheMarkAndDeleteIt) {
    KX_UNDO_mark_id_t mine = 0;
    // A mark of the caller's own is in place first, so the count checked below shows that a failed
    // edit drops its own mark without taking this one.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    const int marks_before = marks();
    const std::vector<std::string> before = read().keep;
    // Round 0 has the host routine return the error as a status, round 1 has it raised. Both must
    // come out of the edit as the same code, 670124.
    for (int raise = 0; raise < 2; ++raise) {
        symb_thread_data d = same();
        d.text_1 = "14";
        if (raise) host::control::raise_on("THD_edit_parameters", 670124);
        else host::control::return_status("THD_edit_parameters", 670124);
        EXPECT_EQ(KX_MODL_edit_symb_thread(thread_, &d), 670124);
        // Cleared before the thread is read back, so the scripted failure is gone for the checks
        // and for the next round.
        host::control::clear_scripts();
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(read().keep, before);
    }
}

TEST_F(ThreadEdit, UndoSaveAndReopenKeepTheEdit) {
    symb_thread_data d = same();
    d.text_3 = "Fine";
    d.text_1 = "16";
    d.option_1 = 3;
    ASSERT_EQ(KX_MODL_edit_symb_thread(thread_, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The name is taken while the old tag is still good. After reopen() the thread is looked up by
    // it, and thread_ has to be set again because read() works on that member.
    const std::string thread_name = name(thread_);
    reopen();
    thread_ = named(thread_name);
    ASSERT_NE(thread_, NULL_TAG);
    const Record r = read();
    EXPECT_EQ(r.keep[2], "Fine");
    EXPECT_EQ(r.keep[0].substr(r.keep[0].find('=') + 1), "16");
    EXPECT_EQ(r.d.option_1, 3);
}

}  // namespace

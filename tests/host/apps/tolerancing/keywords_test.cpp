// Keyword tables and appended text of the tolerance-feature service: the
// standard keywords, user keywords added by the test control, texts set,
// refusals that keep the table, undo and the part file; the lines of a
// frame at its four locations and of a tolerance feature's tolerance.
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/base/services/error.h"
#include "host/control/tolerancing.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

namespace hc = host::control;
using Lines = std::vector<std::string>;

// Checks a part's keyword table and the text lines that frames and size tolerances carry, through
// setting, refusal, undo and saving. Texts cross the interface as handles, and the tests compare
// them as standard strings. Ownership follows one rule: this function and the one that takes whole
// arrays free what they are given, so they must get handles the caller owns and will not use
// again, while texts passed in stay with their holder. Refused calls are followed by a read, to
// show that the stored state is unchanged.
std::string chars(TEXT_p_t text) {
    std::string out(static_cast<std::size_t>(TEXT_strlen(text)), '\0');
    // One char longer than the text, which leaves room for the terminator the copy writes; the
    // string is then cut back to the length asked for.
    std::vector<char> buffer(out.size() + 1);
    TEXT_strcpy(buffer.data(), text);
    out.assign(buffer.data(), out.size());
    TEXT_free(text);
    return out;
}

// Host texts of the lines, freed with the holder.
struct Texts {
    // The holder owns these handles until it goes out of scope. A copy of the holder would free
    // them a second time, so it is used in place and never copied.
    std::vector<TEXT_p_t> texts;
    explicit Texts(const Lines& lines) {
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str()));
    }
    ~Texts() {
        for (TEXT_p_t t : texts) TEXT_free(t);
    }
    int count() const { return static_cast<int>(texts.size()); }
    // An empty holder gives a null pointer, which goes with its count of 0 as the way to pass no
    // lines.
    const TEXT_p_t* data() const { return texts.empty() ? nullptr : texts.data(); }
};

// The lines handed out, freed.
Lines taken(int count, TEXT_p_t* lines) {
    Lines out;
    for (int i = 0; i < count; ++i) out.push_back(chars(lines[i]));
    // chars has freed each line by now, so only the array that held them is left to free.
    SM_free(lines);
    return out;
}

class Keywords : public ToleranceFeatureTest {
protected:
    std::string name(int index) { return chars(TOL_FEAT_ask_keyword_name(part_, index)); }
    std::string text(int index) { return chars(TOL_FEAT_ask_keyword_text(part_, index)); }
    int index_of(const char* n) {
        TEXT_p_t t = TEXT_create_string(n);
        // -99 stands for not found, because negative numbers such as -1 and -7 are real indices of
        // user keywords here.
        int index = -99;
        const int found = TOL_FEAT_keyword_table_find_name(part_, t, &index);
        TEXT_free(t);
        return found ? index : -99;
    }
    void set_text(int index, const char* t) {
        TEXT_p_t made = TEXT_create_string(t);
        TOL_FEAT_set_keyword_text(part_, index, made);
        // The handle is freed as soon as the text is set, so a later read of the table cannot lean
        // on it.
        TEXT_free(made);
    }
    Lines frame_lines(unsigned int fcf, int location) {
        int count = -1;
        TEXT_p_t* lines = nullptr;
        FCF_ask_appended_text(fcf, location, &count, &lines);
        return taken(count, lines);
    }
    unsigned int frame() {
        const unsigned int feature = make_feature({top_});
        FcfRecord r(3, 0.05);
        return TOL_FEAT_add_fcf(feature, r.get());
    }
};

TEST_F(Keywords, TheTableOfAPartIsThePartAndReadsTheStandardKeywords) {
    // The table has no object of its own: the part's tag stands for it. A face has no table and
    // gives 0, while tag 0 is an error.
    EXPECT_EQ(TOL_FEAT_ask_part_keyword_table(part_), part_);
    EXPECT_EQ(TOL_FEAT_ask_part_keyword_table(top_), 0u);
    EXPECT_EQ(raised([] { TOL_FEAT_ask_part_keyword_table(0); }), HOST_ERR_DEAD_TAG);
    struct Case {
        int index;
        const char* name;
        const char* text;
    };
    // The first and last standard indices are among the cases, as are keywords whose text differs
    // from the name, such as TYPICAL with TYP.
    for (const Case& c : {Case{0, "ALL_AROUND", "ALL AROUND"}, Case{4, "INDIVIDUALLY", "INDIVIDUALLY"},
                          Case{13, "TYPICAL", "TYP"}, Case{TOL_FEAT_MAX_KEYWORD, "SIMULTANEOUS", "SIM REQT"}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TOL_FEAT_keyword_table_has_index(part_, c.index), 1);
        EXPECT_EQ(name(c.index), c.name);
        EXPECT_EQ(text(c.index), c.text);
        EXPECT_EQ(index_of(c.name), c.index);
    }
    // One step outside either end: the question whether the table has the index is answered with
    // 0, but asking for the name raises an error.
    for (int outside : {-1, TOL_FEAT_MAX_KEYWORD + 1}) {
        EXPECT_EQ(TOL_FEAT_keyword_table_has_index(part_, outside), 0);
        EXPECT_EQ(raised([&] { TOL_FEAT_ask_keyword_name(part_, outside); }), HOST_ERR_BAD_ARGUMENT);
    }
    // Names are compared byte for byte; a text is not a name.
    EXPECT_EQ(index_of("typical"), -99);
    EXPECT_EQ(index_of("TYP"), -99);
    // Standard indices run from 0 to the maximum, so there is one more keyword than the highest
    // index.
    EXPECT_EQ(host::tolerancing::keyword_count(part_), TOL_FEAT_MAX_KEYWORD + 1);
    EXPECT_EQ(raised([&] { TOL_FEAT_keyword_table_has_index(top_, 0); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(Keywords, UserKeywordsTakeFreeIndicesOutsideTheStandardOnesAndNamesOfTheirOwn) {
    hc::add_tolerancing_keyword(part_, 21, "SHIFT", "DATUM SHIFT");
    hc::add_tolerancing_keyword(part_, -1, "WELDED", "AS WELDED");
    struct Refused {
        int index;
        const char* name;
    };
    // The first three are refused for their index: two standard ones and 21, which is in use. The
    // others ask for the free index 22, so it is the name that is refused: a standard one, a
    // user's one and an empty one.
    for (const Refused& r : {Refused{TOL_FEAT_MAX_KEYWORD, "NEW"}, Refused{0, "NEW"}, Refused{21, "NEW"},
                             Refused{22, "THRU"}, Refused{22, "WELDED"}, Refused{22, ""}}) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(raised([&] { hc::add_tolerancing_keyword(part_, r.index, r.name, "x"); }), HOST_ERR_BAD_ARGUMENT);
    }
    // The standard keywords number the maximum plus 1; the two accepted above make it plus 3, and
    // the six refused add nothing.
    EXPECT_EQ(host::tolerancing::keyword_count(part_), TOL_FEAT_MAX_KEYWORD + 3);
    EXPECT_EQ(TOL_FEAT_keyword_table_has_index(part_, 22), 0);
    EXPECT_EQ(name(21), "SHIFT");
    EXPECT_EQ(text(-1), "AS WELDED");
    EXPECT_EQ(index_of("WELDED"), -1);
    // The contexts take standard keywords only.
    EXPECT_EQ(TOL_FEAT_is_valid_fcf_keyword(part_, 21), 0);
    EXPECT_EQ(TOL_FEAT_is_valid_tf_keyword(part_, -1), 0);
}

TEST_F(Keywords, ATextSetReadsBackAndLeavesTheValidityOfTheContexts) {
    std::vector<int> valid;
    // Packs three answers of 0 or 1 into one number per keyword, with weights 4, 2 and 1. A
    // keyword valid for frames and tolerance features only gives 5, so one comparison later covers
    // all three contexts.
    for (int k = 0; k <= TOL_FEAT_MAX_KEYWORD; ++k)
        valid.push_back(TOL_FEAT_is_valid_fcf_keyword(part_, k) * 4 + TOL_FEAT_is_valid_tos_keyword(part_, k) * 2 +
                        TOL_FEAT_is_valid_tf_keyword(part_, k));
    set_text(11, "THRU ALL");
    hc::add_tolerancing_keyword(part_, 30, "BASIC", "BSC");
    // An empty text is a valid value and reads back as empty, whereas a null handle is refused
    // further down.
    set_text(30, "");
    EXPECT_EQ(text(11), "THRU ALL");
    EXPECT_EQ(name(11), "THRU");
    EXPECT_EQ(text(30), "");
    // The keyword next to the changed one keeps its standard text.
    EXPECT_EQ(text(12), "BOUNDARY");
    for (int k = 0; k <= TOL_FEAT_MAX_KEYWORD; ++k)
        EXPECT_EQ(TOL_FEAT_is_valid_fcf_keyword(part_, k) * 4 + TOL_FEAT_is_valid_tos_keyword(part_, k) * 2 +
                      TOL_FEAT_is_valid_tf_keyword(part_, k),
                  valid[static_cast<std::size_t>(k)])
            << k;
    // A keyword the table does not hold, and no text: nothing changes.
    TEXT_p_t t = TEXT_create_string("x");
    EXPECT_EQ(raised([&] { TOL_FEAT_set_keyword_text(part_, 31, t); }), HOST_ERR_BAD_ARGUMENT);
    TEXT_free(t);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_keyword_text(part_, 11, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(text(11), "THRU ALL");
    // The refused call has not created the keyword it named: setting a text never adds an index.
    EXPECT_EQ(TOL_FEAT_keyword_table_has_index(part_, 31), 0);
}

TEST_F(Keywords, UndoTakesTextsAndUserKeywordsBack) {
    // Set before the mark, so undo must come back to this text and not to the standard one.
    set_text(2, "BTW");
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "keywords", &st);
    ASSERT_EQ(st, 0);
    set_text(2, "BETWEEN POINTS");
    set_text(7, "STAT");
    hc::add_tolerancing_keyword(part_, 21, "SHIFT", "DATUM SHIFT");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "keywords"), 0);
    EXPECT_EQ(text(2), "BTW");
    // This text was changed only after the mark, so it returns to its standard value.
    EXPECT_EQ(text(7), "ST");
    EXPECT_EQ(TOL_FEAT_keyword_table_has_index(part_, 21), 0);
    // The user keyword has to go from the search by name as well as from the search by index.
    EXPECT_EQ(index_of("SHIFT"), -99);
}

TEST_F(Keywords, TextsAndUserKeywordsAreSavedWithThePart) {
    set_text(5, "FREE");
    // The three escaped bytes are one UTF-8 character outside ASCII, so the text has to pass
    // through the file byte for byte.
    hc::add_tolerancing_keyword(part_, 21, "SHIFT", "DATUM \xe2\x8c\x80 SHIFT");
    hc::add_tolerancing_keyword(part_, -7, "WELDED", "AS WELDED");
    const unsigned int part = save_and_reopen(part_, ::testing::TempDir() + "keywords.prt");
    ASSERT_NE(part, 0u);
    // The reads name the reopened part directly, because the fixture's helpers ask part_.
    EXPECT_EQ(chars(TOL_FEAT_ask_keyword_text(part, 5)), "FREE");
    // A text that was not changed reads as the standard one after loading.
    EXPECT_EQ(chars(TOL_FEAT_ask_keyword_text(part, 6)), "TANGENT PLANE");
    EXPECT_EQ(chars(TOL_FEAT_ask_keyword_name(part, 21)), "SHIFT");
    EXPECT_EQ(chars(TOL_FEAT_ask_keyword_text(part, 21)), "DATUM \xe2\x8c\x80 SHIFT");
    EXPECT_EQ(chars(TOL_FEAT_ask_keyword_text(part, -7)), "AS WELDED");
    EXPECT_EQ(host::tolerancing::keyword_count(part), TOL_FEAT_MAX_KEYWORD + 3);
}

TEST_F(Keywords, AFrameHoldsLinesAtEachOfItsFourLocations) {
    const unsigned int fcf = frame();
    // The space after the last escape is needed: without it the b of "both" would be read as
    // another hex digit.
    Texts below({"2X", "\xe2\x8c\x80 both"}), before({"ALL"});
    EXPECT_EQ(FCF_set_appended_text(fcf, 3, below.count(), below.data()), 0);
    EXPECT_EQ(FCF_set_appended_text(fcf, 1, before.count(), before.data()), 0);
    EXPECT_EQ(frame_lines(fcf, 3), (Lines{"2X", "\xe2\x8c\x80 both"}));
    EXPECT_EQ(frame_lines(fcf, 1), Lines{"ALL"});
    EXPECT_EQ(frame_lines(fcf, 2), Lines{});
    EXPECT_EQ(frame_lines(fcf, 4), Lines{});
    // The frame's data shows them in host order.
    FCF_data_t d{};
    FCF_ask_data(fcf, &d);
    // Locations count from 1 and this array from 0, so location 3 is entry 2 and location 1 is
    // entry 0.
    EXPECT_EQ(d.appended[2].count, 2);
    EXPECT_EQ(d.appended[0].count, 1);
    FCF_free_data(&d);
    // Replaced, and emptied with no lines.
    Texts one({"ONE"});
    FCF_set_appended_text(fcf, 3, one.count(), one.data());
    // No lines with a null pointer clears the location, while location 3 above goes from two lines
    // to one: a set replaces and does not append.
    FCF_set_appended_text(fcf, 1, 0, nullptr);
    EXPECT_EQ(frame_lines(fcf, 3), Lines{"ONE"});
    EXPECT_EQ(frame_lines(fcf, 1), Lines{});
}

TEST_F(Keywords, RefusedAppendedTextChangesNothing) {
    const unsigned int fcf = frame();
    Texts kept({"KEPT"}), other({"OTHER"});
    FCF_set_appended_text(fcf, 4, kept.count(), kept.data());
    // Taken once the holders exist and the kept line is stored, so the refused calls and the read
    // after them must bring blocks() back to the same figure.
    const std::size_t before = blocks();
    struct Case {
        unsigned int object;
        int location, count;
        bool lines;
        int code;
    };
    // Locations just outside 1 to 4, a negative count, a count of 1 with no lines, an object that
    // is not a frame, and tag 0. Each row is wrong in one respect, so its code belongs to that
    // fault alone.
    for (const Case& c : {Case{fcf, 0, 1, true, HOST_ERR_BAD_ARGUMENT}, Case{fcf, 5, 1, true, HOST_ERR_BAD_ARGUMENT},
                          Case{fcf, 4, -1, true, HOST_ERR_BAD_ARGUMENT}, Case{fcf, 4, 1, false, HOST_ERR_NULL_ARGUMENT},
                          Case{part_, 4, 1, true, HOST_ERR_WRONG_CLASS}, Case{0, 4, 1, true, HOST_ERR_DEAD_TAG}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(raised([&] { FCF_set_appended_text(c.object, c.location, c.count, c.lines ? other.data() : nullptr); }),
                  c.code);
    }
    EXPECT_EQ(frame_lines(fcf, 4), Lines{"KEPT"});
    EXPECT_EQ(blocks(), before);
    // A scripted status is answered and stores nothing.
    hc::return_status("FCF_set_appended_text", 641003);
    EXPECT_EQ(FCF_set_appended_text(fcf, 4, other.count(), other.data()), 641003);
    // The script is cleared once its status has been seen, so that it cannot answer for later
    // calls.
    hc::clear_scripts();
    EXPECT_EQ(frame_lines(fcf, 4), Lines{"KEPT"});
}

TEST_F(Keywords, AFramesLinesAreUndoneAndSaved) {
    const unsigned int fcf = frame();
    Texts first({"FIRST"}), second({"SECOND", "THIRD"});
    FCF_set_appended_text(fcf, 2, first.count(), first.data());
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "lines", &st);
    FCF_set_appended_text(fcf, 2, second.count(), second.data());
    // Undo brings back the one line that the two later ones had replaced.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "lines"), 0);
    EXPECT_EQ(frame_lines(fcf, 2), Lines{"FIRST"});
    // Set after the undo, so the file has to carry both a line that was restored and lines that
    // were newly set.
    FCF_set_appended_text(fcf, 4, second.count(), second.data());
    // Noted before the part is reopened: the frame is found again by this number, since the loaded
    // part's objects are searched afresh.
    const std::uint32_t eid = host::objects::require(fcf).eid;
    const unsigned int part = save_and_reopen(part_, ::testing::TempDir() + "frame_lines.prt");
    ASSERT_NE(part, 0u);
    unsigned int again = 0;
    for (unsigned int t : host::objects::objects_of_part(part))
        if (host::objects::require(t).eid == eid) again = t;
    EXPECT_EQ(frame_lines(again, 2), Lines{"FIRST"});
    EXPECT_EQ(frame_lines(again, 4), (Lines{"SECOND", "THIRD"}));
}

// The lines of a feature are those of its size tolerance; a feature
// without a tolerance has none to give or take.
TEST_F(Keywords, AFeatureHandsItsLinesToItsSizeTolerance) {
    const unsigned int plain = make_feature({top_});
    const unsigned int hole = make_feature({hole_});
    Texts line({"2X"});
    TOL_FEAT_size_tolerance_t size{};
    size.size_value_type = 1;
    size.display_kind = 4;
    size.upper = mm_value(0.05, 2);
    size.lower = mm_value(-0.02, 2);
    size.tol_format = 4;
    // Entry 1 is location 2. The cast only fits the type of the field; the texts still belong to
    // the holder, which frees them at the end of the test.
    size.appended[1] = {1, const_cast<TEXT_p_t*>(line.data())};
    TOL_FEAT_set_size_tolerance(hole, &size, nullptr);

    // The -1 is still there after the call on the plain feature, which shows that an answer of 0
    // leaves the outputs untouched.
    int count = -1;
    TEXT_p_t* lines = nullptr;
    EXPECT_EQ(TOL_FEAT_ask_appended_text(plain, 2, &count, &lines), 0);
    EXPECT_EQ(count, -1);
    Texts above({"ABOVE", "TWICE"});
    EXPECT_EQ(TOL_FEAT_set_appended_text(plain, 4, above.count(), above.data()), 0);
    // Setting lines on a feature without a size tolerance stores nothing and does not create a
    // tolerance to hold them.
    EXPECT_EQ(TOL_FEAT_has_size_tolerance(plain), 0);

    // An answer of 1 means the lines have been handed out, so the test stops here otherwise and
    // does not go on to free them.
    ASSERT_EQ(TOL_FEAT_ask_appended_text(hole, 2, &count, &lines), 1);
    EXPECT_EQ(taken(count, lines), Lines{"2X"});
    EXPECT_EQ(TOL_FEAT_set_appended_text(hole, 4, above.count(), above.data()), 1);
    TOL_FEAT_size_tolerance_t out{};
    ASSERT_EQ(TOL_FEAT_ask_size_tolerance(hole, &out), 1);
    ASSERT_EQ(out.appended[3].count, 2);
    // chars frees its argument, but this line belongs to the tolerance data and is released with
    // it below, so a copy is handed over.
    EXPECT_EQ(chars(TEXT_copy(out.appended[3].lines[1])), "TWICE");
    // The lines put at location 4 have left the one at location 2 in place.
    EXPECT_EQ(out.appended[1].count, 1);
    TOL_FEAT_free_size_tolerance(&out);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_appended_text(hole, 0, &count, &lines); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_appended_text(top_, 1, 0, nullptr); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace

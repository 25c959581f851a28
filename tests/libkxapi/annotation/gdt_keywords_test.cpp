// Tolerancing keywords and appended text through the interface: the
// part's keyword table by identifier and by name, user keywords, texts set
// and refused; the appended text of a frame, a dimension and a tolerance
// feature at the caller's four locations, refusals, failed conversions
// that change nothing, undo and the part file.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/control/tolerancing.h"
#include "host/kernel/engine/kernel.h"
#include "kx_gdt.h"
#include "kx_text.h"
#include "kx_undo.h"
#include "libkxapi/annotation/kx_drf_edit_dimension.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/part_files.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
using Lines = std::vector<std::string>;

// Only horizontal() uses this, as the origin of its dimension; no test reads the position back.
constexpr double kOrigin[3] = {150, 140, 0};

// The caller's lines as the C array the interface reads.
struct CallerLines {
    // The pointers lead into these strings, so kept must stay unchanged once the constructor has
    // run, and a copied struct would still point into the strings of the one it was copied from.
    Lines kept;
    std::vector<const char*> pointers;
    explicit CallerLines(Lines lines) : kept(std::move(lines)) {
        // Walks kept and not the parameter, whose strings have been moved out by now.
        for (const std::string& l : kept) pointers.push_back(l.c_str());
    }
    int count() const { return static_cast<int>(pointers.size()); }
    // No lines become a null array with count 0, which the interface accepts as a request to empty
    // a location.
    const char* const* data() const { return pointers.empty() ? nullptr : pointers.data(); }
};

// The lines handed out, freed as the caller frees them.
Lines taken(int count, char** lines) {
    Lines out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(lines[i]);
        KX_free(lines[i]);
    }
    // The array is a block of its own and goes last, because the loop still reads the line
    // pointers from it. For an empty location count is 0 and the loop does not run.
    KX_free(lines);
    return out;
}

// Copies a host text into a string. The buffer has one byte more than TEXT_strlen reports, for the
// terminator, so an empty text still gets a buffer of one byte. The text stays with the caller,
// who must free it.
std::string text_of(TEXT_p_t t) {
    std::vector<char> buffer(static_cast<std::size_t>(TEXT_strlen(t)) + 1);
    TEXT_strcpy(buffer.data(), t);
    return buffer.data();
}

// The frame's lines at a host location, as the host keeps them.
Lines host_lines(tag fcf, int host_location) {
    int count = 0;
    TEXT_p_t* lines = nullptr;
    FCF_ask_appended_text(fcf, host_location, &count, &lines);
    Lines out;
    for (int i = 0; i < count; ++i) {
        out.push_back(text_of(lines[i]));
        // The host hands out a text for each line plus the array holding them. Each text is freed
        // once copied and the array after the loop, with the host's own SM_free and not the
        // KX_free used for interface memory.
        TEXT_free(lines[i]);
    }
    SM_free(lines);
    return out;
}

// Gives each test a part with a solid and three of its faces to tolerance, and wraps the interface
// calls so that tests can pass and compare lines as string vectors. The wrappers free what the
// interface hands out, which lets tests compare block counts before and after.
class GdtKeywords : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        const int solid = host::kernel::entity_of(body);
        // The finders take the kernel's integer entity, not the tag. The sign of the last argument
        // tells the top plane from the bottom one.
        top_face = gdt_story::plane(solid, 2, 1);
        bottom_face = gdt_story::plane(solid, 2, -1);
        hole_face = gdt_story::cylinder(solid, 10);
        ASSERT_NE(top_face, NULL_TAG);
        ASSERT_NE(hole_face, NULL_TAG);
    }
    // Makes a new tolerance feature on the top face and returns the frame added to it. The frame
    // starts without appended lines, so whatever a test reads back was set by that test.
    tag frame() {
        const tag feature = gdt_story::feature(part, {top_face});
        FCF_data_t f{};
        f.characteristic = 3;
        f.first.zone.shape = 5;
        f.first.zone.value.no_expression = 1;
        f.first.zone.value.mm = {0, 0.05, 2};
        f.first.zone.value.inch = {0, 0.002, 3};
        return TOL_FEAT_add_fcf(feature, &f);
    }
    // Dimensions the edge from 0 to 100 between its two ends in the front view. It is created with
    // an empty dimension text, so its appended lines come from the test alone.
    tag horizontal() {
        const tag edge = edge_between({0, 0, 0}, {100, 0, 0});
        const annotation_assoc a = end_at(edge, front, {0, 0, 0}), b = end_at(edge, front, {100, 0, 0});
        const dimension_text none{nullptr, 0, nullptr};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &none, kOrigin, &d), 0);
        return d;
    }
    // Without a status pointer the call must succeed. With one, the code is handed to the test to
    // compare, and the returned lines are empty on failure.
    static Lines ask(tag object, int location, int* status = nullptr) {
        int count = -1;
        char** lines = nullptr;
        const int st = KX_GDT_ask_appended_text(object, location, &count, &lines);
        if (status) *status = st;
        else EXPECT_EQ(st, 0);
        if (st != 0) {
            // The count started at -1, so a 0 here can only have been written by the call: a
            // refusal must clear its outputs, not leave them alone.
            EXPECT_EQ(count, 0);
            EXPECT_EQ(lines, nullptr);
            return {};
        }
        return taken(count, lines);
    }
    static int set(tag object, int location, const Lines& lines) {
        // The named local keeps the strings alive until the interface call has returned.
        const CallerLines c(lines);
        return KX_GDT_set_appended_text(object, location, c.count(), c.data());
    }
    static std::string keyword_text(tag p, const char* name) {
        char* text = nullptr;
        EXPECT_EQ(KX_GDT_ask_keyword_text(p, name, &text), 0) << name;
        // A null text and an empty one both come back as "", so a test using this helper cannot
        // tell them apart.
        std::string out = text ? text : "";
        KX_free(text);
        return out;
    }
    // Tests take this number before and after a call that must fail; an equal count shows that no
    // visible mark was left behind.
    static int marks() {
        int n = 0;
        KX_UNDO_ask_number_of_marks(KX_UNDO_visible, &n);
        return n;
    }
    tag top_face = NULL_TAG, bottom_face = NULL_TAG, hole_face = NULL_TAG;
};

// ---- keywords ----

// Identifiers go to the host's indices by the keyword table (4 is the
// host's 2, 0 its 7); 16, 20 and the user identifiers pass unchanged.
TEST_F(GdtKeywords, IdentifiersNameTheirKeywordsThroughTheKeywordTable) {
    hc::add_tolerancing_keyword(part, 21, "SHIFT", "DATUM SHIFT");
    hc::add_tolerancing_keyword(part, -1, "WELDED", "AS WELDED");
    struct Case {
        int identifier;
        const char* name;
        bool user;
    };
    for (const Case& c : {Case{4, "BETWEEN", false}, Case{0, "STATISTICAL", false}, Case{1, "INDIVIDUALLY", false},
                          Case{16, "INDEPENDENCY", false}, Case{20, "SIMULTANEOUS", false}, Case{21, "SHIFT", true},
                          Case{-1, "WELDED", true}}) {
        SCOPED_TRACE(c.identifier);
        // 7 is neither of the expected answers, so a call that succeeds without writing its output
        // fails the comparison, for false as well as for true.
        logical user = 7;
        ASSERT_EQ(KX_GDT_is_user_defined_keyword(part, c.identifier, &user), 0);
        EXPECT_EQ(user, c.user);
        char* name = nullptr;
        ASSERT_EQ(KX_GDT_ask_keyword_name(part, c.identifier, &name), 0);
        EXPECT_STREQ(name, c.name);
        KX_free(name);
    }
}

// A lookup that fails leaves the caller's output as it was.
TEST_F(GdtKeywords, IdentifierLookupsRefuseWithoutWritingTheOutput) {
    hc::add_tolerancing_keyword(part, 21, "SHIFT", "DATUM SHIFT");
    struct Case {
        tag part;
        int identifier;
        int code;
    };
    // 22 and -2 lie just beside identifiers in use and are missing from the table. A null part is
    // refused as an argument, while a face is a real object that has no keyword table, hence the
    // different code.
    for (const Case& c : {Case{part, 22, 1950011}, Case{part, -2, 1950011}, Case{NULL_TAG, 0, 1105004},
                          Case{top_face, 0, 1950005}}) {
        SCOPED_TRACE(c.identifier);
        logical user = 7;
        EXPECT_EQ(KX_GDT_is_user_defined_keyword(c.part, c.identifier, &user), c.code);
        EXPECT_EQ(user, 7);
        // Any non-null address serves as the start value. It is only compared afterwards, never
        // read through or freed.
        char* name = reinterpret_cast<char*>(&user);
        EXPECT_EQ(KX_GDT_ask_keyword_name(c.part, c.identifier, &name), c.code);
        EXPECT_EQ(name, reinterpret_cast<char*>(&user));
    }
    EXPECT_EQ(KX_GDT_is_user_defined_keyword(part, 0, nullptr), 1105006);
    EXPECT_EQ(KX_GDT_ask_keyword_name(part, 0, nullptr), 1105006);
    // The host's texts of its two codes.
    char message[KX_MESSAGE_BUFSIZE] = {};
    ASSERT_EQ(KX_get_fail_message(1950005, message), 0);
    EXPECT_STREQ(message, "The part has no tolerancing keyword table");
    ASSERT_EQ(KX_get_fail_message(1950011, message), 0);
    EXPECT_STREQ(message, "The keyword is not in the keyword table");
}

TEST_F(GdtKeywords, TextsAreReadAndSetByName) {
    EXPECT_EQ(keyword_text(part, "TYPICAL"), "TYP");
    EXPECT_EQ(KX_GDT_set_keyword_text(part, "TYPICAL", "TYPE"), 0);
    EXPECT_EQ(keyword_text(part, "TYPICAL"), "TYPE");
    hc::add_tolerancing_keyword(part, 21, "SHIFT", "DATUM SHIFT");
    // A null text is accepted and reads back as an empty one; the keyword itself stays in the
    // table.
    EXPECT_EQ(KX_GDT_set_keyword_text(part, "SHIFT", nullptr), 0);
    EXPECT_EQ(keyword_text(part, "SHIFT"), "");
    // A keyword that was not set still has its own text, so the sets above touched only the
    // entries they named.
    EXPECT_EQ(keyword_text(part, "PLACES"), "PLACES");
    // The text after a set reaches the host as given.
    TEXT_p_t held = TOL_FEAT_ask_keyword_text(part, 13);
    EXPECT_EQ(text_of(held), "TYPE");
    TEXT_free(held);
}

// An unknown name (names differ in case too) changes nothing and leaves no
// mark; the ask clears its output.
TEST_F(GdtKeywords, AnUnknownNameChangesNothing) {
    const int before = marks();
    const std::size_t blocks = hc::live_blocks();
    // "TYP" is the text of TYPICAL and not its name, so it must not be found either. The null
    // needs the cast because the list's element type is deduced, and a bare nullptr would not
    // match the strings.
    for (const char* name : {"NOPE", "typical", "TYP", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(KX_GDT_set_keyword_text(part, name, "CHANGED"), 1950011);
        // Starts as its own address, so the null expected below proves that the ask cleared it.
        char* text = reinterpret_cast<char*>(&text);
        EXPECT_EQ(KX_GDT_ask_keyword_text(part, name, &text), 1950011);
        EXPECT_EQ(text, nullptr);
    }
    // Goes through the identifiers from 0 up, turning each into its name and then its text, to
    // show that the refused text did not land under some other keyword.
    for (int k = 0; k <= KX_GDT__MAX_KEYWORD; ++k) {
        char* name = nullptr;
        ASSERT_EQ(KX_GDT_ask_keyword_name(part, k, &name), 0);
        EXPECT_NE(keyword_text(part, name), "CHANGED");
        KX_free(name);
    }
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(hc::live_blocks(), blocks);
    // The part given must be a part.
    EXPECT_NE(KX_GDT_set_keyword_text(top_face, "TYPICAL", "X"), 0);
    EXPECT_EQ(KX_GDT_ask_keyword_text(part, "TYPICAL", nullptr), 1105006);
}

// With the host's own characters taken as given, bytes that are no UTF-8
// fail the conversion: the text stays.
TEST_F(GdtKeywords, AFailedConversionOfTheNewTextKeepsTheOld) {
    ASSERT_EQ(KX_TEXT_set_text_mode(1), 0);
    // The byte 0xff occurs nowhere in UTF-8, so the conversion fails after the readable part of
    // the text.
    EXPECT_EQ(KX_GDT_set_keyword_text(part, "THRU", "THRU \xff"), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(keyword_text(part, "THRU"), "THRU");
    // A well-formed multi-byte sequence passes in the same mode, which shows that the refusal
    // above came from the byte and not from the mode.
    EXPECT_EQ(KX_GDT_set_keyword_text(part, "THRU", "\xe2\x8c\x80 THRU"), 0);
    EXPECT_EQ(keyword_text(part, "THRU"), "\xe2\x8c\x80 THRU");
    KX_TEXT_set_text_mode(0);
}

TEST_F(GdtKeywords, BeforeInitialisation) {
    kx_reset_session_for_tests();
    logical user = 0;
    char* text = reinterpret_cast<char*>(&user);
    EXPECT_EQ(KX_GDT_is_user_defined_keyword(part, 0, &user), 1105000);
    EXPECT_EQ(KX_GDT_ask_keyword_text(part, "THRU", &text), 1105000);
    EXPECT_EQ(text, nullptr);
    // A part is no object for appended text and would otherwise give 1105004, as
    // RefusalsChangeNothing shows. Getting 1105000 means the session is checked before the
    // arguments.
    EXPECT_EQ(KX_GDT_set_appended_text(part, 0, 0, nullptr), 1105000);
}

TEST_F(GdtKeywords, KeywordsAreUndoneAndSavedWithThePart) {
    ASSERT_EQ(KX_GDT_set_keyword_text(part, "FREE_STATE", "FREE"), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "keywords", &mark), 0);
    // Both sets after the mark must go, while the one before it stays: FREE_STATE returns to FREE,
    // not to its first text, and BOUNDARY to the text it had from the start.
    ASSERT_EQ(KX_GDT_set_keyword_text(part, "FREE_STATE", "F"), 0);
    ASSERT_EQ(KX_GDT_set_keyword_text(part, "BOUNDARY", "BDY"), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(keyword_text(part, "FREE_STATE"), "FREE");
    EXPECT_EQ(keyword_text(part, "BOUNDARY"), "BOUNDARY");
    hc::add_tolerancing_keyword(part, 21, "SHIFT", "DATUM SHIFT");
    const std::string file = "drawings.prt";  // the fixture part's name
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // Removed before the read is asserted, so that a failed reopening does not leave the file
    // behind.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    EXPECT_EQ(keyword_text(read, "FREE_STATE"), "FREE");
    EXPECT_EQ(keyword_text(read, "SHIFT"), "DATUM SHIFT");
    logical user = 0;
    EXPECT_EQ(KX_GDT_is_user_defined_keyword(read, 21, &user), 0);
    EXPECT_TRUE(user);
}

// ---- appended text ----

// The caller's locations 0 to 3 are the host's 1 to 4 (before, after,
// below, above) on every object, where the dimension functions number them
// 0 below, 1 above, 2 before, 3 after.
TEST_F(GdtKeywords, LocationsAreTheHostsOneToFour) {
    const tag fcf = frame();
    const tag d = horizontal();
    for (int location = 0; location < 4; ++location) {
        SCOPED_TRACE(location);
        // The first line differs from one location to the next, so lines stored in the wrong place
        // show up in the comparison.
        const Lines lines{"L" + std::to_string(location), "second"};
        ASSERT_EQ(set(fcf, location, lines), 0);
        ASSERT_EQ(set(d, location, lines), 0);
        EXPECT_EQ(host_lines(fcf, location + 1), lines);
        // The dimension's array counts from 0, so host location 1 sits at index 0 and the caller's
        // number serves as the index unchanged.
        EXPECT_EQ(ha::dimension(d).placed[static_cast<std::size_t>(location)], lines);
        EXPECT_EQ(ask(fcf, location), lines);
        EXPECT_EQ(ask(d, location), lines);
    }
    // The other map of the dimension functions: their 0 is the host's
    // below (3), where 0 here is before (1).
    EXPECT_EQ(kx::drf::host_appended_location(0), ANN_APPENDED_BELOW);
    EXPECT_EQ(kx::drf::host_appended_location(2), ANN_APPENDED_BEFORE);
    // Read after all four locations were set: index 1 - 1 = 0 still holds L0, so the later sets
    // did not overwrite it.
    EXPECT_EQ(ha::dimension(d).placed[ANN_APPENDED_BEFORE - 1], (Lines{"L0", "second"}));
}

TEST_F(GdtKeywords, AnEmptyLocationAnswersNoLines) {
    const tag fcf = frame();
    ASSERT_EQ(set(fcf, 1, {"AFTER"}), 0);
    int count = -1;
    // Starts non-null so that the null expected below must come from the call.
    char** lines = reinterpret_cast<char**>(&count);
    ASSERT_EQ(KX_GDT_ask_appended_text(fcf, 3, &count, &lines), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lines, nullptr);
    // Setting no lines empties a location.
    ASSERT_EQ(set(fcf, 1, {}), 0);
    EXPECT_EQ(ask(fcf, 1), Lines{});
}

TEST_F(GdtKeywords, RefusalsChangeNothing) {
    const tag fcf = frame();
    ASSERT_EQ(set(fcf, 2, {"KEPT"}), 0);
    // A datum belongs to tolerancing too, yet it takes no appended text and is refused like a face
    // or a part.
    const tag datum = TOL_FEAT_ask_datum_of_feature(gdt_story::datum_feature(part, bottom_face, "A"));
    const int before = marks();
    struct Case {
        tag object;
        int location;
        int code;
    };
    // The refusal codes here follow the argument's position, 1105003 plus its number: the object
    // is argument 1 and gives 1105004, the location is argument 2 and gives 1105005, and the count
    // and the lines give 1105006 and 1105007 further down.
    for (const Case& c : {Case{fcf, 4, 1105005}, Case{fcf, -1, 1105005}, Case{top_face, 0, 1105004},
                          Case{datum, 0, 1105004}, Case{NULL_TAG, 0, 1105004}, Case{part, 0, 1105004}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(set(c.object, c.location, {"NEW"}), c.code);
        int st = 0;
        ask(c.object, c.location, &st);
        EXPECT_EQ(st, c.code);
    }
    const char* one[] = {"x"};
    EXPECT_EQ(KX_GDT_set_appended_text(fcf, 2, -1, one), 1105006);
    // A null array is refused only because the count is 1; with count 0 it is how a location is
    // emptied.
    EXPECT_EQ(KX_GDT_set_appended_text(fcf, 2, 1, nullptr), 1105007);
    int count = 0;
    char** lines = nullptr;
    EXPECT_EQ(KX_GDT_ask_appended_text(fcf, 2, nullptr, &lines), 1105006);
    EXPECT_EQ(KX_GDT_ask_appended_text(fcf, 2, &count, nullptr), 1105007);
    EXPECT_EQ(ask(fcf, 2), Lines{"KEPT"});
    EXPECT_EQ(marks(), before);
}

// A tolerance feature hands its lines to its size tolerance; without one
// it has none (1830034).
TEST_F(GdtKeywords, AToleranceFeatureHandsTheRequestToItsTolerance) {
    const tag plain = gdt_story::feature(part, {top_face});
    EXPECT_EQ(set(plain, 0, {"NEW"}), 1830034);
    int st = 0;
    ask(plain, 0, &st);
    EXPECT_EQ(st, 1830034);
    const tag hole = gdt_story::feature(part, {hole_face});
    gdt_story::set_size_tolerance(hole, 0.05, -0.02);
    ASSERT_EQ(set(hole, 3, {"4X", "EQ SP"}), 0);
    EXPECT_EQ(ask(hole, 3), (Lines{"4X", "EQ SP"}));
    // Reads the same lines through the host's own call, to show that they are stored in the size
    // tolerance. Its array is indexed by the caller's location, so 3 holds the two lines set
    // above.
    TOL_FEAT_size_tolerance_t out{};
    ASSERT_EQ(TOL_FEAT_ask_size_tolerance(hole, &out), 1);
    EXPECT_EQ(out.appended[3].count, 2);
    TOL_FEAT_free_size_tolerance(&out);
}

// The third of five lines fails its conversion: the frame keeps its lines,
// nothing is left behind.
TEST_F(GdtKeywords, AFailedConversionOfTheThirdOfFiveLinesLeavesTheOldText) {
    const tag fcf = frame();
    const tag d = horizontal();
    ASSERT_EQ(set(fcf, 3, {"OLD"}), 0);
    ASSERT_EQ(set(d, 3, {"OLD"}), 0);
    ASSERT_EQ(KX_TEXT_set_text_mode(1), 0);
    // The counts are taken after the old lines are in place, so that only what the failing calls
    // leave behind could change them.
    const std::size_t blocks = hc::live_blocks();
    const int texts = host::text::live_texts();
    const int before = marks();
    for (tag object : {fcf, d}) {
        // When "thr\xff" fails, a set that converts in order already holds the texts of "one" and
        // "two"; the counts below show that they were given back.
        EXPECT_EQ(set(object, 3, {"one", "two", "thr\xff", "four", "five"}), HOST_ERR_BAD_ARGUMENT);
        EXPECT_EQ(ask(object, 3), Lines{"OLD"});
    }
    EXPECT_EQ(hc::live_blocks(), blocks);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(marks(), before);
    // The mode outlasts the call that set it, so it is put back once the checks are done.
    KX_TEXT_set_text_mode(0);
}

// The third line asked fails to convert: both outputs stay cleared and
// every block goes back.
TEST_F(GdtKeywords, AFailedConversionOfALineAskedHandsOutNothing) {
    const tag fcf = frame();
    ASSERT_EQ(set(fcf, 0, {"one", "two", "three", "four", "five"}), 0);
    const std::size_t blocks = hc::live_blocks();
    const int texts = host::text::live_texts();
    // The host raises the error at the third call of this conversion, so two lines have already
    // been converted and must be freed.
    hc::raise_on("TEXT_to_locale_sized", HOST_ERR_NO_MEMORY, 3);
    int st = 0;
    // ask itself checks that the count is 0 and the array null when the call fails.
    ask(fcf, 0, &st);
    EXPECT_EQ(st, HOST_ERR_NO_MEMORY);
    hc::clear_scripts();
    EXPECT_EQ(hc::live_blocks(), blocks);
    EXPECT_EQ(host::text::live_texts(), texts);
}

TEST_F(GdtKeywords, AppendedTextIsUndoneAndSavedWithThePart) {
    const tag fcf = frame();
    ASSERT_EQ(set(fcf, 2, {"FIRST"}), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "lines", &mark), 0);
    // Replaces one line with two, so the undo has to bring back the number of lines as well as
    // their text.
    ASSERT_EQ(set(fcf, 2, {"SECOND", "THIRD"}), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ask(fcf, 2), Lines{"FIRST"});
    ASSERT_EQ(set(fcf, 1, {"AFTER"}), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    // The old tag does not identify the frame in the part read back, so the frame is looked up by
    // type. The test made only one, so whichever match is kept last is the right one.
    for (tag t : host::objects::objects_of_part(read))
        if (FCF_is_fcf(t)) again = t;
    ASSERT_NE(again, NULL_TAG);
    EXPECT_EQ(ask(again, 2), Lines{"FIRST"});
    EXPECT_EQ(ask(again, 1), Lines{"AFTER"});
}

}  // namespace

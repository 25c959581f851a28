// Annotation text lines: caller strings into host texts, text lines into
// the drafting text array (plain and combined frame forms), and the normal
// form of feature control frame lines.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "kx_text.h"
#include "libkxapi/annotation/kx_drf_text.h"
#include "tests/libkxapi/draw/draw_fixture.h"

namespace {

namespace hc = host::control;

// Arrays are filled with this word before a conversion, so a word that still holds it afterwards
// was not written. That shows that nothing lies past the last record and that a call without lines
// leaves the array alone.
constexpr int kFill = 0x5a5a5a5a;

// Caller text lines: 133-byte records back to back.
std::vector<char> text_lines(const std::vector<std::string>& lines) {
    // The zero bytes end each line shorter than its record. A line of 133 characters or more fills
    // the record to the last byte, and then no terminator stands before the next record.
    std::vector<char> out(lines.size() * KX_DRF_TEXT_LINE_SIZE, '\0');
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::memcpy(out.data() + i * KX_DRF_TEXT_LINE_SIZE, lines[i].data(),
                    std::min<std::size_t>(lines[i].size(), KX_DRF_TEXT_LINE_SIZE));
    return out;
}

// A record of the array: its length word and its text up to the first zero.
struct Record {
    // The mark is counted and the zero bytes after it are not: "AB" has length 3.
    int length;
    std::string text;
    int words;  // 1 + its text words
};
// Walks from length word to length word up to the reported count, so one wrong length shows up as
// a wrong split of the records behind it.
std::vector<Record> records(const std::vector<int>& array, int used) {
    std::vector<Record> out;
    int at = 0;
    while (at < used) {
        const int len = array[static_cast<std::size_t>(at)];
        const char* text = reinterpret_cast<const char*>(&array[static_cast<std::size_t>(at) + 1]);
        // The search for the zero looks at no more than length + 1 bytes, which the length / 4 + 1
        // text words hold: length 4 has two words, 8 bytes, for the 5 looked at. A record that
        // lacks its zero gives a text that is too long for the comparison.
        out.push_back({len, std::string(text, strnlen(text, static_cast<std::size_t>(len) + 1)), 1 + len / 4 + 1});
        at += out.back().words;
    }
    return out;
}

class DrfTextTest : public DrawTest {
protected:
    // Converts the lines into a filled array of `room` words.
    std::vector<int> convert(int mode, const std::vector<std::string>& lines, int* used, std::size_t room = 0) {
        const std::vector<char> in = text_lines(lines);
        // With room 0 the array gets the size the macro gives for this number of lines; a test of
        // the exact fit passes the size itself.
        std::vector<int> array(room ? room : KX_DRF_TEXT_ARRAY_WORDS(lines.size()), kFill);
        *used = -1;
        convert_text_lines(mode, static_cast<int>(lines.size()), in.data(), used, array.data());
        return array;
    }
    // The call hands over a list with one string for each input line, and the caller owns both.
    // The strings are freed before the list, which holds their addresses. A null list gives an
    // empty vector, which then differs from the wanted lines.
    static std::vector<std::string> normalized(const std::vector<std::string>& lines) {
        const std::vector<char> in = text_lines(lines);
        char** out = nullptr;
        normalize_frame_text(static_cast<int>(lines.size()), in.data(), &out);
        std::vector<std::string> got;
        if (!out) return got;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            got.emplace_back(out[i]);
            SM_free(out[i]);
        }
        SM_free(out);
        return got;
    }
};

TEST_F(DrfTextTest, NoLinesTouchNothing) {
    const std::vector<char> in = text_lines({"AB"});
    std::vector<int> array(4, kFill);
    // Starting at 7 proves that the 0 read back was written. No lines comes in two forms, a count
    // of 0 with a buffer and a null buffer with a count of 2, and neither may reach a host
    // routine.
    int used = 7;
    hc::clear_journal();
    convert_text_lines(0, 0, in.data(), &used, array.data());
    EXPECT_EQ(used, 0);
    used = 7;
    convert_text_lines(1, 2, nullptr, &used, array.data());
    EXPECT_EQ(used, 0);
    EXPECT_EQ(array, std::vector<int>(4, kFill));
    EXPECT_TRUE(hc::journal().empty());
}

// Each record: the length word (the line-end mark counted), the characters
// and at least one zero byte: 1 + length / 4 + 1 words.
TEST_F(DrfTextTest, PlainLinesGiveLengthPrefixedRecordsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int used;
    };
    // Traced for the third case: 7 characters and the mark give length 8, so 1 + 8 / 4 + 1 = 4
    // words; 11 and the mark give 12, so 5 words. "ABC" needs 3 words, because its characters and
    // the mark fill one text word and the zero needs another.
    const Case cases[] = {
        {"two and one characters", {"AB", "C"}, 2 + 2},
        {"three characters fill a word with the mark", {"ABC", "D"}, 3 + 2},
        {"seven and eleven", {"M10x1.5", "THRU 2 HOLE"}, 4 + 5},
        {"one line", {"R5"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hc::clear_journal();
        int used = 0;
        const std::vector<int> array = convert(0, c.lines, &used);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(array[static_cast<std::size_t>(used)], kFill);  // nothing past the last record
        const std::vector<Record> recs = records(array, used);
        ASSERT_EQ(recs.size(), c.lines.size());
        int at = 0;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const bool last = i + 1 == recs.size();
            EXPECT_EQ(recs[i].length, static_cast<int>(c.lines[i].size()) + 1);
            EXPECT_EQ(recs[i].text, c.lines[i] + (last ? DRF_TEXT_END : DRF_TEXT_LINE_END));
            // The line-end routine of each record got its length word.
            const auto done = hc::calls(last ? "k262b_" : "k262a_");
            // One routine ends the last record and another the earlier ones, so the last line is
            // call 0 of its routine while line i is call i of the other.
            const auto& rec = done[last ? 0 : i];
            // The address seen during the call still holds here, because a returned vector is
            // moved or built in place and keeps its buffer.
            EXPECT_EQ(rec.arg[0], reinterpret_cast<std::intptr_t>(&array[static_cast<std::size_t>(at)]));
            at += recs[i].words;
        }
        EXPECT_EQ(hc::call_count("k262a_"), static_cast<int>(c.lines.size()) - 1);
        EXPECT_EQ(hc::call_count("k262b_"), 1);
        EXPECT_EQ(hc::call_count("tc029_"), static_cast<int>(c.lines.size()));
        if (c.lines.size() > 1) EXPECT_TRUE(hc::called_before("k262a_", "k262b_"));
        EXPECT_EQ(hc::call_count("uz556b_"), 0);
    }
}

// Mode 1 takes the combined form when the first line ends in a separator
// or has one eight characters before its end; mode 0 never does.
TEST_F(DrfTextTest, FrameLinesTakeTheCombinedFormInModeOne) {
    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> lines;
        bool combined;
    };
    // The closing tag has five characters and the separator three, so in the second case the
    // separator starts eight from the end. One more character between them makes nine and gives
    // the plain form. In the last case the separator stands in the second line, which has no say.
    const Case cases[] = {
        {"separator at the end", 1, {"<&70><+>0.05<+>", "A"}, true},
        {"separator before the closing tag", 1, {"<&70><+>0.05<+><&90>", "A"}, true},
        {"mode 0", 0, {"<&70><+>0.05<+>", "A"}, false},
        {"separator nine from the end", 1, {"<&70><+>0.05<+>X<&90>", "A"}, false},
        {"separator two from the end", 1, {"<&70><+>0.05<+>X", "A"}, false},
        {"empty first line", 1, {"", "<+>"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the combined form writes its three values here and the
        // plain form must be seen to leave them at 0.
        dtxcom_ = ANN_text_common_t{};
        hc::clear_journal();
        int used = 0;
        const std::vector<int> array = convert(c.mode, c.lines, &used);
        const std::vector<Record> recs = records(array, used);
        ASSERT_EQ(recs.size(), c.lines.size());
        // The combined form changes the mark of the first line; the last line keeps its end mark
        // in both forms.
        const char first_mark = c.combined ? DRF_TEXT_FRAME_LINE_END : DRF_TEXT_LINE_END;
        EXPECT_EQ(recs[0].text, c.lines[0] + first_mark);
        EXPECT_EQ(recs[1].text, c.lines[1] + DRF_TEXT_END);
        EXPECT_EQ(used, recs[0].words + recs[1].words);
        EXPECT_EQ(hc::call_count("uz556b_"), c.combined ? 1 : 0);
        EXPECT_EQ(hc::call_count("k262a_"), c.combined ? 0 : 1);
        EXPECT_EQ(dtxcom_.type, c.combined ? 25 : 0);
        EXPECT_EQ(dtxcom_.subtype, c.combined ? 4 : 0);
        EXPECT_EQ(dtxcom_.setting, c.combined ? 17 : 0);
    }
}

// A line without a terminator within its 133 bytes is cut at 132; the next
// line starts at its own record.
TEST_F(DrfTextTest, UnterminatedLinesAreCutAt132) {
    std::vector<char> in(2 * KX_DRF_TEXT_LINE_SIZE, 'x');
    // The two bytes copied are the letter and its terminator, so the second line ends properly
    // while the first has no zero at all.
    std::memcpy(in.data() + KX_DRF_TEXT_LINE_SIZE, "Z", 2);
    std::vector<int> array(KX_DRF_TEXT_ARRAY_WORDS(2), kFill);
    int used = 0;
    convert_text_lines(0, 2, in.data(), &used, array.data());
    const std::vector<Record> recs = records(array, used);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].length, 133);
    EXPECT_EQ(recs[0].text, std::string(132, 'x') + DRF_TEXT_LINE_END);
    EXPECT_EQ(recs[1].text, std::string("Z") + DRF_TEXT_END);
    // 133 / 4 is 33, so the long record takes 1 + 33 + 1 = 35 words; "Z" with its mark has length
    // 2 and takes 2.
    EXPECT_EQ(used, 35 + 2);

    const std::vector<std::string> frame = normalized({std::string(in.begin(), in.begin() + 133)});
    ASSERT_EQ(frame.size(), 1u);
    // The cut applies to the input line. The tags come on top, so the result has 8 + 132 + 8 = 148
    // characters, more than a record would hold.
    EXPECT_EQ(frame[0], "<&70><+>" + std::string(132, 'x') + "<+><&90>");
}

// Twenty full lines fill exactly the array sized for them (an exact-size
// vector: a word past it would be an overflow under the address checker).
TEST_F(DrfTextTest, TwentyFullLinesFitTheirArray) {
    // 132 characters and the mark give 35 words a line, 700 for twenty, and the check of the used
    // count ties the size macro to that sum.
    const std::vector<std::string> lines(20, std::string(132, 'q'));
    int used = 0;
    const std::vector<int> array = convert(0, lines, &used, KX_DRF_TEXT_ARRAY_WORDS(20));
    EXPECT_EQ(used, KX_DRF_TEXT_ARRAY_WORDS(20));
    EXPECT_EQ(records(array, used).size(), 20u);
    // The combined form of a frame of twenty full lines fits it too.
    std::vector<std::string> frame = lines;
    // 8 characters in front, 121 in the middle and 3 behind make 132, the longest line that is not
    // cut, and the separator at the end selects the combined form.
    frame[0] = "<&70><+>" + std::string(121, 'q') + "<+>";
    ASSERT_EQ(frame[0].size(), 132u);
    hc::clear_journal();
    const std::vector<int> combined = convert(1, frame, &used, KX_DRF_TEXT_ARRAY_WORDS(20));
    EXPECT_EQ(hc::call_count("uz556b_"), 1);
    EXPECT_EQ(used, KX_DRF_TEXT_ARRAY_WORDS(20));
    EXPECT_EQ(records(combined, used).size(), 20u);
}

// A text that the conversion lengthens (Latin-1 into UTF-8) is cut to the
// 132 bytes a record holds, never inside a character.
TEST_F(DrfTextTest, LengthenedTextsAreCutToARecord) {
    host::text::set_codeset(TEXT_CODESET_LATIN1);
    int used = 0;
    const std::vector<int> array = convert(0, {std::string(100, '\xe9')}, &used);
    const std::vector<Record> recs = records(array, used);
    ASSERT_EQ(recs.size(), 1u);
    std::string want;
    // Each 0xE9 byte becomes two bytes, so 100 characters would need 200; 132 / 2 = 66 of them
    // fit.
    for (int i = 0; i < 66; ++i) want += "\xc3\xa9";
    EXPECT_EQ(recs[0].text, want + DRF_TEXT_END);
    EXPECT_EQ(recs[0].length, 133);
}

// Host errors inside reach the caller's frame, with nothing left behind.
TEST_F(DrfTextTest, HostErrorsReachTheCallersFrame) {
    for (const char* routine : {"k262b_", "tc029_", "uz556b_", "TEXT_init_string"}) {
        SCOPED_TRACE(routine);
        hc::clear_scripts();
        // tc029_ is called once for each line, so its error is set for the second call, when the
        // first line has already been worked on. The other routines fail on their first call.
        hc::raise_on(routine, HOST_ERR_NO_MEMORY, routine[0] == 't' ? 2 : 1);
        const int texts = host::text::live_texts();
        const std::size_t blocks = hc::live_blocks();
        const std::vector<char> in = text_lines({"<&70><+>A<+>", "B"});
        std::vector<int> array(KX_DRF_TEXT_ARRAY_WORDS(2), kFill);
        int used = 9;
        // uz556b_ belongs to the combined form, so its run needs mode 1 and a first line that ends
        // in a separator.
        const int mode = std::string(routine) == "uz556b_" ? 1 : 0;
        // The conversion returns no status: a host error leaves it as a raised error, and
        // raised_code turns that into a code to compare.
        EXPECT_EQ(hc::raised_code([&] { convert_text_lines(mode, 2, in.data(), &used, array.data()); }),
                  HOST_ERR_NO_MEMORY);
        EXPECT_EQ(used, 0);
        EXPECT_EQ(host::text::live_texts(), texts);
        EXPECT_EQ(hc::live_blocks(), blocks);
    }
}

TEST_F(DrfTextTest, FrameNormalForms) {
    struct Case {
        const char* name;
        std::vector<std::string> lines, want;
    };
    // A closing tag found in a line ends the frame there, and lines behind it stay as they are
    // ("TYP"); without one the last line is closed. A line that stands alone gets the separator
    // before its closing tag, but the first of several lines that carries the tag keeps its ending
    // unchanged.
    const Case cases[] = {
        {"a bare letter", {"A"}, {"<&70><+>A<+><&90>"}},
        {"already normal", {"<&60><+>A<+><&90>"}, {"<&60><+>A<+><&90>"}},
        {"separator missing before the close", {"<&70><+>A<&90>"}, {"<&70><+>A<+><&90>"}},
        {"open, no separators", {"<&70>A"}, {"<&70><+>A<+><&90>"}},
        {"separator at the end only", {"0.05<+>"}, {"<&70><+>0.05<+><&90>"}},
        {"empty line: an empty compartment", {""}, {"<&70><+><+><&90>"}},
        {"open tag alone", {"<&70>"}, {"<&70><+><+><&90>"}},
        {"end line later", {"<&70><+>0.05<+>", "A<&90>", "TYP"}, {"<&70><+>0.05<+>", "A<+><&90>", "TYP"}},
        {"no end line: the last closes", {"0.05", "M", "A"}, {"<&70><+>0.05", "M", "A<+><&90>"}},
        {"last line already separated", {"0.05", "A<+>"}, {"<&70><+>0.05", "A<+><&90>"}},
        {"end line in line 0 of several", {"<&70><+>A<&90>", "2X"}, {"<&70><+>A<&90>", "2X"}},
        {"closed frame then text", {"B<+><&90>", "NOTE"}, {"<&70><+>B<+><&90>", "NOTE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalized(c.lines), c.want);
    }
    // The pointer starts as its own address, so the null read back was written by the call.
    char** out = reinterpret_cast<char**>(&out);
    normalize_frame_text(0, nullptr, &out);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DrfTextTest, CallerStringsBecomeHostTexts) {
    const int before = host::text::live_texts();
    // The null string in the middle becomes an empty text and keeps its place, so the texts still
    // match the strings by index.
    const char* strings[] = {"HOLE", nullptr, "DIA 20"};
    int count = -1;
    KX_TEXT_p_t* texts = nullptr;
    ASSERT_EQ(convert_caller_texts(3, strings, &count, &texts), 0);
    ASSERT_EQ(count, 3);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(host::text::live_texts(), before + 3);
    const char* want[] = {"HOLE", "", "DIA 20"};
    for (int i = 0; i < 3; ++i) {
        char buf[16] = {};
        // Checked before the copy, because the buffer holds 15 characters and the terminator. Each
        // text is then freed on its own and the list after the loop, as the caller owns both.
        ASSERT_LT(TEXT_strlen(texts[i]), 16);
        EXPECT_STREQ(TEXT_strcpy(buf, texts[i]), want[i]);
        TEXT_free(texts[i]);
    }
    SM_free(texts);

    count = 5;
    texts = reinterpret_cast<KX_TEXT_p_t*>(&count);
    EXPECT_EQ(convert_caller_texts(0, strings, &count, &texts), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(texts, nullptr);
    // The status tells which argument was refused: the strings are the second argument and give
    // offset 1, the count is the third and gives offset 2.
    EXPECT_EQ(convert_caller_texts(2, nullptr, &count, &texts), KX_ERR_BAD_PARAM_1 + 1);
    EXPECT_EQ(convert_caller_texts(2, strings, nullptr, &texts), KX_ERR_BAD_PARAM_1 + 2);
    EXPECT_EQ(host::text::live_texts(), before);
}

// The first failing conversion ends it: its status, nothing handed out and
// nothing left alive.
TEST_F(DrfTextTest, FailingConversionLeavesNothing) {
    // The second string holds a byte that text mode 1 refuses and mode 0 lets through, so in mode
    // 0 the third conversion is reached.
    const char* strings[] = {"A", "B\xff", "C"};
    struct Case {
        const char* name;
        int text_mode;
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"text not valid in the host's characters", 1, nullptr, HOST_ERR_BAD_ARGUMENT},
        {"host failure on the third", 0, "TEXT_init_string", HOST_ERR_NO_MEMORY},
        {"no room for the list", 0, "SM_alloc", HOST_ERR_NO_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hc::clear_scripts();
        KX_TEXT_set_text_mode(c.text_mode);
        // Failing the third conversion means that two texts already exist and have to be released;
        // failing the first allocation covers the list itself.
        if (c.script) hc::raise_on(c.script, HOST_ERR_NO_MEMORY, std::string(c.script) == "SM_alloc" ? 1 : 3);
        const int texts_before = host::text::live_texts();
        const std::size_t blocks = hc::live_blocks();
        int count = 9;
        KX_TEXT_p_t* texts = reinterpret_cast<KX_TEXT_p_t*>(&count);
        EXPECT_EQ(convert_caller_texts(3, strings, &count, &texts), c.status);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(texts, nullptr);
        EXPECT_EQ(host::text::live_texts(), texts_before);
        EXPECT_EQ(hc::live_blocks(), blocks);
        EXPECT_EQ(hc::frame_depth(), 0);
    }
    KX_TEXT_set_text_mode(0);
}

}  // namespace

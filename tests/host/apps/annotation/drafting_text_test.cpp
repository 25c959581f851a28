// The drafting text array's routines: records completed by the line-end
// routines, the word count rule, the combined frame records and refusals.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/base/services/error.h"
#include "tests/host/host_test.h"

namespace {

// Each byte is a nonzero 0x5a, so a byte that a routine fails to zero, or a word it writes past
// its record, shows up in a comparison.
constexpr int kFill = 0x5a5a5a5a;

// Gives 0 when f raises nothing, so a call that wrongly goes through fails the comparison with an
// error code.
int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

// A record of the text (length word, characters, words past them filled).
std::vector<int> record(const std::string& text, std::size_t words = 40) {
    std::vector<int> r(words, kFill);
    r[0] = static_cast<int>(text.size());
    // No zero byte is added: the fill follows the last character directly, so zeros found later
    // come from the routine under test.
    std::memcpy(&r[1], text.data(), text.size());
    return r;
}
// from counts words, n counts bytes.
std::string bytes_of(const std::vector<int>& r, std::size_t from, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(&r[from]), n);
}

class DraftingTextTest : public HostTest {};

// w = L / 4 + 1: the characters and at least one zero byte.
TEST_F(DraftingTextTest, WordCountRule) {
    // Pairs of length and words. 3 characters leave a zero byte in one word; 4 fill it, so a
    // second is needed (4 / 4 + 1 = 2).
    const int cases[][2] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {132, 34}, {133, 34}};
    for (const auto& c : cases) {
        int w = -1;
        tc029_(&c[0], &w);
        EXPECT_EQ(w, c[1]) << "length " << c[0];
    }
    for (int bad : {-1, DRF_TEXT_LENGTH_MAX + 1}) {
        int w = 0;
        EXPECT_EQ(raised([&] { tc029_(&bad, &w); }), HOST_ERR_BAD_ARGUMENT) << bad;
    }
}

// The mark is counted, the rest of the last word zeroed, nothing past it
// touched; k262c_ reads the completed length back.
TEST_F(DraftingTextTest, LineEndRoutinesCompleteTheRecord) {
    struct Case {
        const char* name;
        void (*routine)(int*, int*);
        std::string text;
        char mark;
    };
    const Case cases[] = {
        {"a line another follows", k262a_, "AB", DRF_TEXT_LINE_END},
        {"the last line", k262b_, "AB", DRF_TEXT_END},
        {"mark fills a word", k262a_, "ABC", DRF_TEXT_LINE_END},
        {"mark opens a word", k262b_, "ABCD", DRF_TEXT_END},
        {"an empty line", k262a_, "", DRF_TEXT_LINE_END},
        {"132 characters", k262b_, std::string(132, 'w'), DRF_TEXT_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> r = record(c.text);
        c.routine(&r[0], &r[1]);
        // The mark adds one: "ABC" becomes 4 long and takes 4 / 4 + 1 = 2 words, the second all
        // zeros.
        const int len = static_cast<int>(c.text.size()) + 1;
        EXPECT_EQ(r[0], len);
        const std::size_t words = static_cast<std::size_t>(len / 4 + 1);
        EXPECT_EQ(bytes_of(r, 1, words * 4),
                  c.text + c.mark + std::string(words * 4 - static_cast<std::size_t>(len), '\0'));
        EXPECT_EQ(r[1 + words], kFill);
        int back = 0;
        k262c_(&r[1], &back);
        EXPECT_EQ(back, len);
    }
    // One character more than the longest case above, which leaves no room for the mark.
    std::vector<int> full = record(std::string(133, 'x'));
    EXPECT_EQ(raised([&] { k262a_(&full[0], &full[1]); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { k262b_(nullptr, &full[1]); }), HOST_ERR_NULL_ARGUMENT);
    // No zero byte in all 40 words: k262c_ gets only the characters, not the length word, so it
    // has to give up by itself.
    std::vector<int> endless(40, 0x41414141);
    int len = 0;
    EXPECT_EQ(raised([&] { k262c_(endless.data(), &len); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(DraftingTextTest, CombinedFrameRecords) {
    // Packed without marks: "<+>A<+>" (7: two words), "" (one word), "B<&90>".
    std::vector<int> scratch(3 * 35, 0);
    std::size_t at = 0;
    for (const std::string t : {"<+>A<+>", "", "B<&90>"}) {
        scratch[at] = static_cast<int>(t.size());
        std::memcpy(&scratch[at + 1], t.data(), t.size());
        // Length word plus text words, so the three records start at 0, 3 and 5.
        at += 1 + t.size() / 4 + 1;
    }
    std::vector<int> array(20, kFill);
    const int n = 3;
    // Positions count from 1, so the first record goes to array[3].
    int next = 4;  // after a record of three words already there
    // dtxcom_ is not yet set for this text; the refusal must leave both the position and the array
    // alone.
    EXPECT_EQ(raised([&] { uz556b_(scratch.data(), &n, &next, array.data()); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(array, std::vector<int>(20, kFill));

    dtxcom_.type = 25;
    dtxcom_.subtype = 4;
    dtxcom_.setting = DRF_TEXT_FRAME_SETTING;
    uz556b_(scratch.data(), &n, &next, array.data());
    EXPECT_EQ(array[2], kFill);
    // 7 characters and the mark make 8, hence 3 text words: the records start at array[3], [7] and
    // [9], and the last ends at [11], so next becomes 13.
    EXPECT_EQ(array[3], 8);
    // The explicit size keeps the zero bytes, which would otherwise end the string early. The
    // first two records end in \v, the last in \x04.
    EXPECT_EQ(bytes_of(array, 4, 12), std::string("<+>A<+>\v\0\0\0\0", 12));
    EXPECT_EQ(array[7], 1);
    EXPECT_EQ(bytes_of(array, 8, 4), std::string("\v\0\0\0", 4));
    EXPECT_EQ(array[9], 7);
    EXPECT_EQ(bytes_of(array, 10, 8), std::string("B<&90>\x04\0", 8));
    EXPECT_EQ(next, 13);
    EXPECT_EQ(array[12], kFill);

    const int none = 0, negative = -1, zero = 0;
    int at_one = 1;
    // With a count of 0 the null arrays are accepted and the position stays.
    uz556b_(nullptr, &none, &at_one, nullptr);
    EXPECT_EQ(at_one, 1);
    EXPECT_EQ(raised([&] { uz556b_(scratch.data(), &negative, &at_one, array.data()); }), HOST_ERR_BAD_ARGUMENT);
    int before_one = zero;
    EXPECT_EQ(raised([&] { uz556b_(scratch.data(), &n, &before_one, array.data()); }), HOST_ERR_BAD_ARGUMENT);
    // A bad length anywhere writes nothing.
    scratch[0] = 133;
    // A fresh array, as the earlier one already holds records; count and position are valid, so
    // only the length can cause the refusal.
    std::vector<int> untouched(20, kFill);
    at_one = 1;
    EXPECT_EQ(raised([&] { uz556b_(scratch.data(), &n, &at_one, untouched.data()); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(untouched, std::vector<int>(20, kFill));
}

}  // namespace

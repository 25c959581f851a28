// The host's file interface on real files: channels, directory channels,
// counted texts, the clock and the bit routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/platform/cfi/cfi.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "tests/host/host_test.h"

namespace {

// Gives each test an empty directory of its own, so that the tests can create, list and refuse
// files without meeting one another's.
class Cfi : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // mkdtemp writes the final name over the six X characters in place, so it needs a writable
        // string; dir is taken from it only after the call has succeeded.
        std::string pattern = ::testing::TempDir() + "host_cfi_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        HostTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(Cfi, ChannelsOnFilesAndTheirFailures) {
    const std::string f = dir + "/f.txt";
    int ch = 0;
    // The fourth argument is the way of opening: 1 reads and needs the file to exist, 2 writes and
    // creates it, and 4 is refused as a bad request. The order matters, since the file must still
    // be missing here.
    EXPECT_EQ(CFI_open_file(f.c_str(), 0, 0, 1, &ch), CFI_ERR_NOT_FOUND);
    EXPECT_EQ(CFI_open_file(f.c_str(), 0, 0, 4, &ch), CFI_ERR_BAD_SPEC);
    EXPECT_EQ(CFI_open_file(dir.c_str(), 0, 0, 1, &ch), CFI_ERR_DENIED);
    EXPECT_EQ(CFI_open_file(std::string(260, 'x').c_str(), 0, 0, 2, &ch), CFI_ERR_BAD_SPEC);
    ASSERT_EQ(CFI_open_file(f.c_str(), 0, 0, 2, &ch), 0);
    EXPECT_EQ(CFI_write_line(ch, "one"), 0);
    char* line = nullptr;
    int one = 1, status = 0;
    fm1320_(&ch, &status);
    EXPECT_EQ(CFI_read_line(ch, &line), CFI_ERR_END_OF_FILE);  // a write channel reads nothing
    EXPECT_EQ(host::cfi::open_channels(), 1);
    int keep = 0;
    fm1400_(&ch, &keep, &status);
    EXPECT_EQ(status, 0);
    // After fm1400_ the number in ch is stale: CFI_write_line returns its refusal, while fm1100_
    // reports through its status argument.
    EXPECT_EQ(CFI_write_line(ch, "two"), CFI_ERR_NOT_OPEN);
    fm1100_(&ch, &one, &keep, &status);
    EXPECT_EQ(status, -6);

    // CR LF ends a line too; the last line needs no end.
    std::ofstream(f, std::ios::binary) << "a\r\nb";
    ASSERT_EQ(CFI_open_file(f.c_str(), 0, 0, 1, &ch), 0);
    ASSERT_EQ(CFI_read_line(ch, &line), 0);
    EXPECT_STREQ(line, "a");
    // Each line read is handed over to the caller, who frees it with SM_free before the pointer is
    // used again.
    SM_free(line);
    ASSERT_EQ(CFI_read_line(ch, &line), 0);
    EXPECT_STREQ(line, "b");
    SM_free(line);
    // The two wrong directions differ: writing to a read channel is denied, while reading from a
    // write channel looked like the end of the file.
    EXPECT_EQ(CFI_write_line(ch, "no"), CFI_ERR_DENIED);
    // A reset closes what is open.
    host::control::reset();
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

// fm1010_ opens a file as the unit asked for (599 for the crosshatch file),
// refuses a unit in use with -2 before touching the file, and numbers
// channels itself from 0 or below; automatic numbers pass over the units
// in use.
TEST_F(Cfi, TextFileOnTheUnitWanted) {
    const std::string f = dir + "/hatch.def";
    std::ofstream(f) << "first\n";
    int reading = 1, writing = 2, keep = 0, status = 0;
    // The argument works both ways: it goes in as the unit wanted and comes back as the channel
    // opened or a negative status. That is why each attempt has its own variable, and 599 stays in
    // unit for the close at the end.
    int unit = 599;
    fm1010_(f.c_str(), &reading, &unit);
    ASSERT_EQ(unit, 599);
    int again = 599;
    fm1010_(f.c_str(), &writing, &again);  // would empty the file
    EXPECT_EQ(again, -2);
    char* line = nullptr;
    ASSERT_EQ(CFI_read_line(599, &line), 0);  // the first channel reads on
    EXPECT_STREQ(line, "first");
    SM_free(line);
    int missing = 600;
    fm1010_((dir + "/none.def").c_str(), &reading, &missing);
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(CFI_read_line(600, &line), CFI_ERR_NOT_OPEN);
    // Automatic numbers: 0 and below, up past 599 without taking it.
    int seen = 0;
    // Each channel is closed at once, yet the loop relies on the next automatic number being
    // higher; if numbers were handed out again, seen would never pass 600. The wanted value
    // alternates between 0 and -1 to cover both ways of asking. The last numbers are 598, 600 and
    // 601.
    for (int wanted = 0; seen <= 600; wanted = wanted == 0 ? -1 : 0) {
        int ch = wanted;
        fm1010_(f.c_str(), &reading, &ch);
        ASSERT_GT(ch, 0);
        ASSERT_NE(ch, 599);
        seen = ch;
        fm1400_(&ch, &keep, &status);
    }
    EXPECT_EQ(seen, 601);
    // A directory channel passes over a unit in use as well.
    int next = 602;
    fm1010_(f.c_str(), &reading, &next);
    ASSERT_EQ(next, 602);
    int d = 0;
    ASSERT_EQ(CFI_open_directory(dir.c_str(), nullptr, 0, &d), 0);
    EXPECT_EQ(d, 603);
    fm1400_(&d, &keep, &status);
    fm1400_(&next, &keep, &status);
    fm1400_(&unit, &keep, &status);
    EXPECT_EQ(host::cfi::open_channels(), 0);
    std::ifstream in(f);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "first");
}

TEST_F(Cfi, DirectoryChannelsReadEntriesInOrder) {
    // The entries are made in the reverse of name order, so the sorted list cannot come from the
    // order of creation.
    std::filesystem::create_directory(dir + "/sub");
    std::ofstream(dir + "/b.prt") << "x";
    std::ofstream(dir + "/a.txt") << "yy";
    int ch = 0;
    ASSERT_EQ(CFI_open_directory(dir.c_str(), nullptr, 0, &ch), 0);
    // The record starts zeroed and is used for both channels; its h_nam is freed once, after the
    // last read.
    CFI_header_record_t r{};
    std::string names;
    while (CFI_read_next_directory_entry(ch, nullptr, &r) == 0) names += std::string(r.h_nam) + ";";
    EXPECT_EQ(names, "a.txt;b.prt;sub;");
    EXPECT_EQ(CFI_read_next_directory_entry(ch, nullptr, &r), CFI_ERR_END_OF_FILE);
    int status = 0;
    // This works from the record, which must still hold "sub" although the read after it met the
    // end. Success gives a new channel number in status, here above ch; a plain file gives -3.
    fm1061(ch, &r, &status);  // the last entry is the directory
    EXPECT_GT(status, ch);
    // The new channel is copied out of status first, because the close writes its own result
    // there.
    int mode = 0, sub = status;
    fm1400_(&sub, &mode, &status);
    // Only files of a type.
    int parts = 0;
    ASSERT_EQ(CFI_open_directory(dir.c_str(), nullptr, 2, &parts), 0);
    EXPECT_EQ(CFI_read_next_directory_entry(parts, nullptr, &r), 0);
    EXPECT_STREQ(r.h_nam, "b.prt");
    EXPECT_EQ(r.size, 1);
    fm1061(parts, &r, &status);
    EXPECT_EQ(status, -3);  // no directory
    int no = 0;
    EXPECT_EQ(CFI_open_directory((dir + "/none").c_str(), nullptr, 0, &no), CFI_ERR_NO_DIRECTORY);
    SM_free(r.h_nam);
    fm1400_(&ch, &mode, &status);
    fm1400_(&parts, &mode, &status);
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

TEST_F(Cfi, CountedTextsKeepToTheirCapacity) {
    CMSG_t c;
    EXPECT_EQ(CMSG_convert_c_to_cmsg("abc", &c, 3), 0);
    EXPECT_EQ(c.length, 3);
    EXPECT_EQ(CMSG_convert_c_to_cmsg("abcd", &c, 3), CFI_ERR_TOO_LONG);
    EXPECT_EQ(c.length, 3);  // nothing written
    EXPECT_EQ(CMSG_convert_c_to_cmsg(nullptr, &c, 3), CFI_ERR_BAD_SPEC);
    char out[3];
    // Unlike the conversion into a counted text, this one fills what it can: three bytes hold "ab"
    // and the ending zero, and the code still says the text was cut.
    EXPECT_EQ(CMSG_convert_cmsg_to_c(&c, CMSG_MAX_CHARS, out, sizeof out), CFI_ERR_TOO_LONG);
    EXPECT_STREQ(out, "ab");
    c.length = 1000;  // a length beyond the field reads as the field
    char big[8];
    EXPECT_EQ(CMSG_convert_cmsg_to_c(&c, 2, big, sizeof big), 0);
    EXPECT_STREQ(big, "ab");
    c.length = -5;
    EXPECT_EQ(CMSG_convert_cmsg_to_c(&c, 2, big, sizeof big), 0);
    EXPECT_STREQ(big, "");
}

TEST_F(Cfi, ClockTextsAndTwoWordTimes) {
    // Days count from 1 January 1970 and seconds from midnight: 12 * 3600 + 34 * 60 + 56 = 45296.
    // One second before the start is therefore day -1 with second 86399, not a negative second.
    // 2100 is no leap year, so its 1 March is 59 days after 1 January.
    struct Row {
        const char* date;
        const char* time;
        int day, second;
    } rows[] = {{"01-Jan-1970", "00:00:00", 0, 0},
                {"29-Feb-2000", "12:34:56", 11016, 45296},
                {"31-Dec-1969", "23:59:59", -1, 86399},
                {"01-Mar-2100", "00:00:01", 47541, 1}};
    for (const Row& r : rows) {
        int words[2] = {};
        // The clock routine answers 1 for success and 0 for refusal, the reverse of the CFI calls.
        EXPECT_EQ(CLOCK_string_to_jq_comp(r.date, r.time, words), 1) << r.date;
        EXPECT_EQ(words[0], r.day) << r.date;
        EXPECT_EQ(words[1], r.second) << r.date;
        char* date = nullptr;
        char* time = nullptr;
        CLOCK_jq_comp_to_string(r.day, r.second, &date, &time);
        EXPECT_STREQ(date, r.date);
        EXPECT_STREQ(time, r.time);
        SM_free(date);
        SM_free(time);
    }
    // Each row has one thing wrong. In the last it is the four-part time, since a month in small
    // letters is accepted below.
    const std::pair<const char*, const char*> bad[] = {{"29-Feb-1900", "00:00"},
                                                       {"1-Foo-2000", "00:00"},
                                                       {"01-Jan-2000", "24:00"},
                                                       {"01-Jan-2000x", "00:00"},
                                                       {"01-jan-2000", "1:2:3:4"}};
    for (const auto& [date, time] : bad) {
        int words[2] = {};
        EXPECT_EQ(CLOCK_string_to_jq_comp(date, time, words), 0) << date << " " << time;
    }
    int words[2] = {};
    EXPECT_EQ(CLOCK_string_to_jq_comp("01-jan-2000", "1:02", words), 1);  // letter case and short hours
    char* date = nullptr;
    char* time = nullptr;
    // A day ends at second 86399, so 86400 is the first value out of range, and it raises instead
    // of returning a status.
    EXPECT_EQ(host::control::raised_code([&] { CLOCK_jq_comp_to_string(0, 86400, &date, &time); }),
              std::optional<int>(HOST_ERR_BAD_ARGUMENT));
}

TEST_F(Cfi, BitsAreNumberedFromZeroAcrossWords) {
    int words[4] = {};
    // Bit n lives in word n / 32 at place n % 32: 31 is the top bit of word 0, 32 the lowest of
    // word 1, and 110 = 3 * 32 + 14.
    for (int bit : {0, 31, 32, 110}) mbtst_(words, &bit);
    EXPECT_EQ(words[0], static_cast<int>(0x80000001u));
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[3], 1 << 14);
    int probe = 33;
    EXPECT_EQ(mbtts_(words, &probe), 0);
    probe = 110;
    EXPECT_EQ(mbtts_(words, &probe), 1);
}

}  // namespace

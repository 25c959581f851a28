// A program written against the old file interface: files on channels,
// directory walks, headers, names, arguments and the clock, on real files.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/libkxapi/cfi/cfi_fixture.h"

namespace {

using Program = CfiSession;

// Drives the uc4xxx calls on real files and checks their statuses together with the bytes,
// positions, names and values they give. Several calls carry no handle and work on shared state:
// uc4518 steps through the scan that uc4508 opened, and uc4600, uc4601 and their neighbours answer
// about the entry last reached by uc4518 or read by uc4564. The order of calls therefore matters
// throughout. Failures show up as small negative codes, as 1105xxx codes for refused arguments, or
// as a negated host code from an open.
TEST_F(Program, WritesReadsPositionsAndClosesAFile) {
    const std::string file = path("data.bin");
    const int out = uc4504(file.c_str(), 0, 0);
    ASSERT_GT(out, 0);
    // A small value, one with all bits set and one above 16 bits, so a transfer that loses bytes
    // or the sign is noticed.
    const int words[3] = {7, -1, 1 << 20};
    const double reals[2] = {0.5, -2.25};
    EXPECT_EQ(uc4521(out, 3, words), 0);
    EXPECT_EQ(uc4522(out, 2, reals), 0);
    EXPECT_EQ(uc4520(out, 5, "bytes"), 0);
    EXPECT_EQ(uc4524(out, "a line of text"), 0);
    EXPECT_EQ(uc4524(out, "second"), 0);
    EXPECT_EQ(uc4525(out), 0);
    int size = -1;
    EXPECT_EQ(uc4544(out, 1, &size), 0);
    // Three ints of 4 bytes, two doubles of 8, five raw bytes, and two lines that each gain a
    // newline: 55 in all. The offsets used below follow from this: reals at 12, raw bytes at 28,
    // the lines at 33 and 48.
    EXPECT_EQ(size, 12 + 16 + 5 + 15 + 7);
    EXPECT_EQ(uc4540(out, 0), 0);

    const int in = uc4500(file.c_str(), 0, 0);
    ASSERT_GT(in, 0);
    int w[3] = {};
    double r[2] = {};
    char b[6] = {};
    EXPECT_EQ(uc4511(in, 3, w), 0);
    EXPECT_EQ(uc4512(in, 2, r), 0);
    EXPECT_EQ(uc4510(in, 5, b), 0);
    EXPECT_EQ(std::vector<int>(w, w + 3), std::vector<int>(words, words + 3));
    EXPECT_EQ(r[1], -2.25);
    EXPECT_STREQ(b, "bytes");
    char line[KX_CFI_LINE_BUFSIZE];
    // The answer is the length of the line without its newline, so 14 for a line that takes 15
    // bytes in the file.
    EXPECT_EQ(uc4514(in, line), 14);
    EXPECT_STREQ(line, "a line of text");
    EXPECT_EQ(uc4514(in, line), 6);
    EXPECT_EQ(uc4514(in, line), -7);  // the end of the file

    // Positions: back to the start, skip the words, read the first real.
    EXPECT_EQ(uc4536(in), 0);
    EXPECT_EQ(uc4534(in), 0);
    // uc4531 counts in words of 4 bytes, so 3 words lead to byte 12, where the reals begin.
    EXPECT_EQ(uc4531(in, 3), 0);
    EXPECT_EQ(uc4534(in), 12);
    EXPECT_EQ(uc4512(in, 1, r), 0);
    EXPECT_EQ(r[0], 0.5);
    // uc4532 counts in reals of 8 bytes. The read before left the position at 20, and 20 - 16 = 4.
    EXPECT_EQ(uc4532(in, -2), 0);  // backwards over two reals
    EXPECT_EQ(uc4534(in), 4);
    EXPECT_EQ(uc4535(in, 28), 0);
    EXPECT_EQ(uc4513(in, 5, b), 0);
    EXPECT_STREQ(b, "bytes");
    // Records of 512 bytes: record 0 holds the whole file (its length
    // comes back), record 1 is past the end; a length above 512 is refused.
    char record_bytes[KX_CFI_RECORD_BYTES];
    int record_length = KX_CFI_RECORD_BYTES;
    EXPECT_EQ(uc4516(in, 0, &record_length, record_bytes), 0);
    EXPECT_EQ(record_length, 55);
    EXPECT_EQ(std::string(record_bytes + record_length - 7, 6), "second");
    // The length goes both ways: the bytes wanted on the way in, the bytes delivered on the way
    // out. Asking for 5 gives 5, while asking for 512 gave the 55 there are.
    record_length = 5;
    EXPECT_EQ(uc4516(in, 0, &record_length, record_bytes), 0);
    EXPECT_EQ(record_length, 5);
    record_length = KX_CFI_RECORD_BYTES;
    // Record 1 would begin at byte 512 of a file of 55 bytes, so the call fails and sets the
    // length to 0.
    EXPECT_EQ(uc4516(in, 1, &record_length, record_bytes), -23);
    EXPECT_EQ(record_length, 0);
    record_length = KX_CFI_RECORD_BYTES + 1;
    EXPECT_EQ(uc4516(in, 0, &record_length, record_bytes), -4);
    EXPECT_EQ(uc4535(in, 48), 0);
    EXPECT_EQ(uc4514(in, line), 6);
    EXPECT_STREQ(line, "second");
    int record = 3;  // record 3 of 4 bytes
    // Record 3 of 4 bytes starts at byte 12, and the answer is the record number. With -1 the
    // position stays and is converted back: 12 / 4 = 3.
    EXPECT_EQ(uc4517(in, &record, 4), 3);
    EXPECT_EQ(uc4534(in), 12);
    record = -1;  // only asks
    EXPECT_EQ(uc4517(in, &record, 4), 3);
    int at_end = -1, mode = -1;
    EXPECT_EQ(uc4544(in, 5, &at_end), 0);
    EXPECT_EQ(at_end, 0);
    EXPECT_EQ(uc4544(in, 2, &mode), 0);
    EXPECT_EQ(mode, 1);
    int kind = -1;
    EXPECT_EQ(uc4547(in, 1, &kind), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_LT(uc4520(in, 1, "x"), 0);  // a read channel does not write
    EXPECT_EQ(uc4540(in, 0), 0);
    EXPECT_EQ(uc4540(in, 0), -6);  // closed already

    // Update in place, fill, cut the length, then close with deletion.
    const int both = uc4506(file.c_str(), 0, 0);
    ASSERT_GT(both, 0);
    EXPECT_EQ(uc4535(both, 28), 0);
    EXPECT_EQ(uc4527(both, 5, '*'), 0);
    // The five stars cover bytes 28 to 32, so a length of 33 cuts off both text lines and leaves
    // the stars as the end of the file.
    EXPECT_EQ(uc4526(both, 33, 1, 0), 0);
    EXPECT_EQ(uc4540(both, 0), 0);
    EXPECT_EQ(read_file("data.bin").substr(28), "*****");
    EXPECT_EQ(uc4560(file.c_str(), 0), 0);
    const int gone = uc4500(file.c_str(), 0, 0);
    // A second argument of 1 deletes the file on closing. uc4560 answered 0 for it before and
    // answers -1 afterwards.
    EXPECT_EQ(uc4540(gone, 1), 0);
    EXPECT_EQ(uc4560(file.c_str(), 0), -1);
    EXPECT_EQ(uc4500(file.c_str(), 0, 0), -1020001);  // an open answers the host's code negated
}

TEST_F(Program, OperatesOnFiles) {
    write_file("a.txt", "alpha\n");
    EXPECT_EQ(uc4563(path("sub").c_str()), 0);
    // This moves the file and does not copy it: the old name is gone afterwards.
    EXPECT_EQ(uc4562(path("a.txt").c_str(), path("sub/b.txt").c_str(), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(path("a.txt")));
    EXPECT_EQ(uc4566(path("sub").c_str(), 1), 0);
    char cwd[KX_CFI_FSPEC_BUFSIZE];
    EXPECT_EQ(uc4565(0, cwd), 0);
    EXPECT_EQ(std::string(cwd), path("sub"));
    // Relative names are taken from the default directory.
    EXPECT_EQ(uc4567("b.txt", "copy", 0, 0, 2), 0);
    // Type 2 adds .prt to the target, which has no extension, while the source keeps its own .txt.
    EXPECT_EQ(read_file("sub/copy.prt"), "alpha\n");
    EXPECT_EQ(uc4567("b.txt", "copy", 0, 0, 2), -2);  // the target exists
    // A third argument of 1 replaces an existing target, which 0 refused with -2.
    EXPECT_EQ(uc4567("b.txt", "copy", 1, 0, 2), 0);
    EXPECT_EQ(uc4561("copy.prt", 0), 0);
    EXPECT_EQ(uc4561("copy.prt", 0), -1);
    // The last digit of these codes is the position of the refused argument plus 3: 4 for the
    // name, 5 for the second argument.
    EXPECT_EQ(uc4561(nullptr, 0), 1105004);
    EXPECT_EQ(uc4561("b.txt", -1), 1105005);
}

// A tree: top/{a.txt, b.prt, d1/{c.txt, d2/{e.txt}}}.
TEST_F(Program, WalksADirectoryTreeAndReadsTheEntries) {
    namespace fs = std::filesystem;
    fs::create_directories(path("top/d1/d2"));
    write_file("top/a.txt", "12345");
    write_file("top/b.prt", "part");
    write_file("top/d1/c.txt", "");
    write_file("top/d1/d2/e.txt", "e");

    std::vector<std::string> seen;
    // One call walks one directory. uc4509 goes down into the entry just read, the inner loop runs
    // until uc4518 no longer answers 0, and uc4549 goes back up so that the outer loop carries on
    // after that entry. Each uc4509 needs its uc4549, or the outer loop would go on in the wrong
    // directory.
    std::function<void(const std::string&)> walk = [&](const std::string& prefix) {
        char name[KX_CFI_FSPEC_BUFSIZE];
        while (uc4518() == 0) {
            // A failed ASSERT leaves only this level of the walk, because it returns from the
            // lambda and not from the test.
            ASSERT_EQ(uc4600(name), 0);
            const std::string entry = prefix + name;
            seen.push_back(entry + ":" + std::to_string(uc4601()));
            char spec[KX_CFI_FSPEC_BUFSIZE];
            EXPECT_EQ(uc4519(spec), 0);
            EXPECT_EQ(std::string(spec), path("top/" + entry));
            if (std::filesystem::is_directory(spec)) {
                ASSERT_EQ(uc4509(), 0);
                walk(entry + "/");
                EXPECT_EQ(uc4549(), 0);
            }
        }
    };
    const int channel = uc4508(path("top").c_str(), nullptr, 0, 0);
    ASSERT_GT(channel, 0);
    walk("");
    EXPECT_EQ(uc4548(), 0);
    // Once uc4548 has ended the scan, asking for a next entry has its own answer, distinct from
    // the -7 at the end of a directory.
    EXPECT_EQ(uc4518(), KX_CFI_NO_SCAN);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "a.txt:5");
    EXPECT_EQ(seen[1], "b.prt:4");
    // Only the name is compared, since the size of a directory depends on the file system. A
    // directory comes before its contents, so seen[4] is d1/d2.
    EXPECT_EQ(seen[2].substr(0, 3), "d1:");
    EXPECT_EQ(seen[3], "d1/c.txt:0");
    EXPECT_EQ(seen[5], "d1/d2/e.txt:1");

    // A pattern selects names.
    ASSERT_GT(uc4508(path("top").c_str(), "*.prt", 0, 0), 0);
    char name[KX_CFI_FSPEC_BUFSIZE];
    EXPECT_EQ(uc4518(), 0);
    EXPECT_EQ(uc4600(name), 0);
    EXPECT_STREQ(name, "b.prt");
    // The end of the matches does not close the scan, so uc4548 still follows and answers 0.
    EXPECT_EQ(uc4518(), -7);
    EXPECT_EQ(uc4548(), 0);
}

TEST_F(Program, ReadsAndWritesHeaders) {
    write_file("p.prt", "part");
    write_file("t.txt", "text");
    const std::string part = path("p.prt"), text = path("t.txt");
    EXPECT_EQ(uc4612(part.c_str(), 0, 42), 0);
    EXPECT_EQ(uc4617(part.c_str(), 2, "first text"), 0);
    EXPECT_EQ(uc4618(part.c_str(), 98, "second text"), 0);
    EXPECT_EQ(uc4612(text.c_str(), 0, 1), KX_CFI_BAD_KIND);  // no part file

    // The header writes above name their file directly, while the ask calls below describe the
    // entry loaded here. The test therefore loads the entry after the writes.
    EXPECT_EQ(uc4564(part.c_str(), 0, 0x65), 0);
    int value = 0;
    char t1[KX_CFI_TEXT_BUFSIZE], t2[KX_CFI_TEXT_BUFSIZE], owner[KX_CFI_OWNER_BUFSIZE];
    EXPECT_EQ(uc4602(&value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(uc4607(t1), 0);
    EXPECT_STREQ(t1, "first text");
    EXPECT_EQ(uc4608(t2), 0);
    EXPECT_STREQ(t2, "second text");
    // The file still counts 4 bytes, those of "part", after an integer and two texts were written
    // to its header.
    EXPECT_EQ(uc4601(), 4);
    char name[KX_CFI_FSPEC_BUFSIZE];
    EXPECT_EQ(uc4600(name), 0);
    EXPECT_STREQ(name, "p.prt");

    // The owner is the name of the file's user.
    EXPECT_EQ(uc4603(owner), 0);
    const passwd* me = ::getpwuid(::getuid());
    // getpwuid gives null for a user without an entry in the password database, and then there is
    // no name to compare.
    if (me) {
        EXPECT_EQ(std::string(owner), std::string(me->pw_name).substr(0, 15));
    }
    // An owner set by hand takes the place of the user's name. This works on a text file, where
    // uc4612 was refused.
    EXPECT_EQ(uc4613(text.c_str(), 5, "someone"), 0);
    EXPECT_EQ(uc4564(text.c_str(), 0, 1), 0);
    EXPECT_EQ(uc4603(owner), 0);
    EXPECT_STREQ(owner, "someone");

    // The change time converts into the clock's texts.
    const int when[2] = {uc4605(), uc4609()};
    char date[KX_CFI_DATE_BUFSIZE], time[KX_CFI_DATE_BUFSIZE];
    EXPECT_EQ(uc4582(when, date, time), 0);
    int back[2] = {};
    EXPECT_EQ(uc4583(date, time, back), 0);
    EXPECT_EQ(back[0], when[0]);
    EXPECT_EQ(back[1], when[1]);
    double accessed = 0, changed = 0, status = 0;
    EXPECT_EQ(uc4606(&accessed, &changed, &status), 0);
    // The cast drops a fraction of a second. The product is taken in long long because it passes
    // the range of a 32-bit int from day 24856 on.
    EXPECT_EQ(static_cast<long long>(changed), static_cast<long long>(when[0]) * 86400 + when[1]);
}

TEST_F(Program, ReadsItsArgumentsAndTheClock) {
    const char* argv[] = {"prog", "-Defo=job", "first", "-Verbose", "second", nullptr};
    // The count of 5 covers the program name but not the closing null. The cast is there because
    // the call takes a char** without const.
    EXPECT_EQ(uc4624(0, 5, const_cast<char**>(argv)), 0);
    char value[KX_CFI_FSPEC_BUFSIZE];
    EXPECT_EQ(uc4620("DEfo", value), 3);  // "-Defo" gives at least two letters
    EXPECT_STREQ(value, "job");
    // The answers tell three cases apart: 3 for an option given with a value, 1 for one given
    // without, 0 for one that is absent.
    EXPECT_EQ(uc4620("Verbose", value), 1);
    EXPECT_EQ(uc4620("Output", value), 0);
    char arg[KX_CFI_FSPEC_BUFSIZE];
    // uc4621 hands out the arguments that are not options, one at each call. It passes over the
    // program name and -Verbose, then answers 0 with an empty text when none is left.
    EXPECT_EQ(uc4621(arg), 1);
    EXPECT_STREQ(arg, "first");
    EXPECT_EQ(uc4621(arg), 1);
    EXPECT_STREQ(arg, "second");
    EXPECT_EQ(uc4621(arg), 0);
    EXPECT_STREQ(arg, "");

    // Day 20431 is 9 December 2025, and 3723 = 1 * 3600 + 2 * 60 + 3, so 01:02:03.
    const int epoch_day[2] = {20431, 3723};
    char date[KX_CFI_DATE_BUFSIZE], time[KX_CFI_DATE_BUFSIZE];
    EXPECT_EQ(uc4582(epoch_day, date, time), 0);
    EXPECT_STREQ(date, "09-Dec-2025");
    EXPECT_STREQ(time, "01:02:03");
    int words[2] = {};
    // A time without seconds is accepted, and 29 February is valid because 2024 is a leap year.
    // The 30th is refused with 1.
    EXPECT_EQ(uc4583("29-Feb-2024", "23:59", words), 0);
    EXPECT_EQ(words[1], 23 * 3600 + 59 * 60);
    EXPECT_EQ(uc4583("30-Feb-2024", "00:00", words), 1);
    char version[KX_CFI_VERSION_BUFSIZE];
    EXPECT_EQ(uc4901(version), 0);
    EXPECT_GT(std::strlen(version), 0u);
}

TEST_F(Program, RequestsADirectoryListing) {
    write_file("a.prt", "1");
    write_file("b.txt", "22");
    write_file("c.prt", "333");
    int flags[13] = {};
    int selections[12] = {};
    flags[0] = 1;  // field 1 only: the size
    // The second argument decides how the last text is used: 2 takes it as a pattern, 5 as a piece
    // of a name, 3 and 4 as a date that the change time is compared with.
    EXPECT_EQ(uc4650(dir.c_str(), 2, 1, flags, selections, "*.prt"), 0);
    EXPECT_EQ(host::cfi::request_lines(), (std::vector<std::string>{"a.prt 1", "c.prt 3"}));
    EXPECT_EQ(uc4650(dir.c_str(), 5, 1, flags, selections, "b"), 0);
    EXPECT_EQ(host::cfi::request_lines(), (std::vector<std::string>{"b.txt 2"}));
    EXPECT_EQ(uc4650(dir.c_str(), 3, 1, flags, selections, "01-Jan-1990"), 0);  // changed since
    EXPECT_EQ(host::cfi::request_lines().size(), 3u);
    // The files were written moments ago, so none is older than 1990. An empty listing is still a
    // success.
    EXPECT_EQ(uc4650(dir.c_str(), 4, 1, flags, selections, "01-Jan-1990"), 0);  // before
    EXPECT_TRUE(host::cfi::request_lines().empty());
}

// A header read that fails, by the host's code or a host error at any of
// its calls, keeps the entry read before: its name, size and header
// integer, and the blocks live as they were.
TEST_F(Program, FailedHeaderReadKeepsTheEntryReadBefore) {
    write_file("p.prt", "part");
    write_file("q.prt", "longer part");
    ASSERT_EQ(uc4612(path("p.prt").c_str(), 0, 42), 0);
    struct Row {
        const char* name;
        const char* routine;  // raises at its nth call; null: no raise
        int nth;
        const char* file;
        int status;
    };
    // Each row stops the read at a different point, first by a status of the host and then by an
    // error raised in one of three host routines.
    const Row rows[] = {
        {"no_such_file", nullptr, 0, "none.prt", -1},
        {"file_type", "CFI_get_file_type", 1, "q.prt", 670099},
        {"header", "PFEDIT_get_part_file_header", 1, "q.prt", 670099},
        {"name", "SM_string_copy", 1, "q.prt", 670099},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // p.prt is loaded anew for each row, so a row does not depend on what the row before it
        // left.
        ASSERT_EQ(uc4564(path("p.prt").c_str(), 0, 0x5), 0);
        // Counted after the good read, so that blocks held for the loaded entry are part of the
        // baseline.
        const std::size_t blocks = host::control::live_blocks();
        if (r.routine) host::control::raise_on(r.routine, 670099, r.nth);
        const int st = uc4564(path(r.file).c_str(), 0, 0x5);
        const int calls = r.routine ? host::control::call_count(r.routine) : 0;
        // The script goes before the checks, so a raise that did not fire cannot hit the calls
        // they make.
        host::control::clear_scripts();
        EXPECT_EQ(st, r.status);
        if (r.routine) {
            EXPECT_GE(calls, r.nth) << "the read makes no such call";
        }
        EXPECT_EQ(host::control::live_blocks(), blocks);
        char name[KX_CFI_FSPEC_BUFSIZE];
        EXPECT_EQ(uc4600(name), 0);
        EXPECT_STREQ(name, "p.prt");
        // The files differ in size, 4 bytes against 11, and only p.prt was given the integer 42,
        // so an entry replaced in part would show.
        EXPECT_EQ(uc4601(), 4);
        int value = 0;
        EXPECT_EQ(uc4602(&value), 0);
        EXPECT_EQ(value, 42);
    }
    // A read that goes through describes the new entry.
    ASSERT_EQ(uc4564(path("q.prt").c_str(), 0, 0x5), 0);
    char name[KX_CFI_FSPEC_BUFSIZE];
    EXPECT_EQ(uc4600(name), 0);
    EXPECT_STREQ(name, "q.prt");
    EXPECT_EQ(uc4601(), 11);
}

}  // namespace

// The where-used report over a directory of part files.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/load_options.h"
#include "host/base/services/error.h"
#include "host/platform/support/support.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using assem_fixture::AssemTest;

// Builds small assemblies as part files in the fixture's directory, then asks
// KX_ASSEM_where_used_report which files there use a given part, and at what level. make_directory
// saves the parts that two of the tests share, and take turns a filled report into pairs of file
// name and level while freeing its arrays. The tests cover a table of queries, a chain of users
// two levels long, and refusals together with unreadable files and the product-data manager
// switch.
class WhereUsedTest : public AssemTest {
protected:
    // Six part files: TOP uses SUB and BLOCK... as the shared assembly
    // does, SUB uses PIN and BLOCK, TOP2 uses BLOCK, LONE uses nothing.
    void make_directory() {
        make_assembly();
        const tag top2 = new_part("top2.prt");
        load_status st{};
        const double at[3] = {-30, 7, 2};
        tag inst = NULL_TAG;
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top2, path("block.prt").c_str(), "", "b", at, assem_fixture::kIdentity,
                                                0, &inst, &st),
                  0);
        // KX_PART_save takes no part, so TOP2 is saved here, before new_part goes on to LONE.
        ASSERT_EQ(KX_PART_save(), 0);
        new_part("lone.prt");
        ASSERT_EQ(KX_PART_save(), 0);
    }
    using Entries = std::vector<std::pair<std::string, int>>;
    // Copies the names into strings before freeing them, so the result outlives the report. The
    // pointers in r are not cleared: take a report once, then let another call fill it.
    static Entries take(KX_ASSEM_where_used_report_t& r) {
        Entries out;
        for (int k = 0; k < r.n_entries; ++k) out.emplace_back(r.entries[k], r.values[k]);
        KX_free_string_array(r.n_entries, r.entries);
        KX_free(r.values);
        return out;
    }
};

TEST_F(WhereUsedTest, ReportTable) {
    make_directory();
    const std::string dir = dir_.string();
    const std::string other = path("elsewhere");
    // Left empty, so the search in it finds no users; a directory that does not exist is refused
    // instead, as RefusalsAndSkippedFiles checks.
    std::filesystem::create_directory(other);
    struct Case {
        const char* what;
        std::string name;
        const char* directory;
        int scope, option;
        Entries want;
    };
    // The rows keep the pointers from dir.c_str() and other.c_str(), so both strings must stay
    // alive and unchanged while the table is in use.
    const std::vector<Case> cases = {
        {"direct users", "block", dir.c_str(), 0, 0, {{"sub.prt", 1}, {"top.prt", 1}, {"top2.prt", 1}}},
        {"at any depth: TOP uses BLOCK directly, so it stays at level 1",
         "block.prt", dir.c_str(), 0, 1, {{"sub.prt", 1}, {"top.prt", 1}, {"top2.prt", 1}}},
        {"pin direct", "pin", dir.c_str(), 0, 0, {{"sub.prt", 1}}},
        {"pin at any depth", "pin", dir.c_str(), 0, 1, {{"sub.prt", 1}, {"top.prt", 2}}},
        {"scope 1 searches the part's own directory; the directory is not looked at", path("pin.prt"),
         nullptr, 1, 1, {{"sub.prt", 1}, {"top.prt", 2}}},
        {"scope 1 adds the extension", path("pin"), "/no/such/dir", 1, 0, {{"sub.prt", 1}}},
        {"the top is used by none", "top", dir.c_str(), 0, 1, {}},
        {"a directory without users", "pin", other.c_str(), 0, 1, {}},
    };
    for (const Case& c : cases) {
        // The counts start at 7 and 9, so a call that left them unset would fail the checks for an
        // empty report.
        KX_ASSEM_where_used_report_t r{7, 9, nullptr, nullptr};
        ASSERT_EQ(KX_ASSEM_where_used_report(c.name.c_str(), c.directory, c.scope, c.option, &r), 0) << c.what;
        EXPECT_EQ(r.report_present, c.want.empty() ? 0 : 1) << c.what;
        if (c.want.empty()) {
            EXPECT_EQ(r.n_entries, 0) << c.what;
            EXPECT_EQ(r.entries, nullptr) << c.what;
            EXPECT_EQ(r.values, nullptr) << c.what;
        }
        // Vectors compare in order, so the order of the rows is tested too: PIN at any depth gives
        // sub.prt at 1, then top.prt at 2.
        EXPECT_EQ(take(r), c.want) << c.what;
    }
}

TEST_F(WhereUsedTest, UsersOfUsersReachLevelTwoOnlyThroughAChain) {
    // BLOCK2 used by MID only, MID used by HIGH: HIGH comes at level 2 and
    // only with option 1.
    const tag block2 = new_part("block2.prt");
    (void)block2;
    ASSERT_EQ(KX_PART_save(), 0);
    const tag mid = new_part("mid.prt");
    load_status st{};
    const double at[3] = {3, 4, 5};
    tag inst = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(mid, path("block2.prt").c_str(), "", "", at, assem_fixture::kIdentity, 0,
                                            &inst, &st),
              0);
    ASSERT_EQ(KX_PART_save(), 0);
    const tag high = new_part("high.prt");
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(high, path("mid.prt").c_str(), "", "", at, assem_fixture::kIdentity, 0,
                                            &inst, &st),
              0);
    ASSERT_EQ(KX_PART_save(), 0);
    KX_ASSEM_where_used_report_t r{};
    ASSERT_EQ(KX_ASSEM_where_used_report("block2", dir_.c_str(), 0, 0, &r), 0);
    EXPECT_EQ(take(r), (Entries{{"mid.prt", 1}}));
    ASSERT_EQ(KX_ASSEM_where_used_report("block2", dir_.c_str(), 0, 1, &r), 0);
    EXPECT_EQ(take(r), (Entries{{"mid.prt", 1}, {"high.prt", 2}}));
}

TEST_F(WhereUsedTest, RefusalsAndSkippedFiles) {
    make_directory();
    KX_ASSEM_where_used_report_t r{};
    EXPECT_EQ(KX_ASSEM_where_used_report(nullptr, dir_.c_str(), 0, 0, &r), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_ASSEM_where_used_report("block", dir_.c_str(), 0, 0, nullptr), KX_ERR_BAD_PARAM_5);
    EXPECT_EQ(KX_ASSEM_where_used_report("block", nullptr, 0, 0, &r), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(r.n_entries, 0);
    EXPECT_EQ(KX_ASSEM_where_used_report("block", dir_.c_str(), 0, 2, &r), KX_ASSEM_ERR_BAD_REPORT_OPTION);
    EXPECT_EQ(KX_ASSEM_where_used_report("block", path("missing").c_str(), 0, 0, &r),
              KX_ASSEM_ERR_NO_REPORT_DIRECTORY);
    EXPECT_EQ(r.report_present, 0);

    // A foreign file and a damaged part file are passed over (and noted).
    { std::ofstream(path("foreign.prt")) << "not a part file"; }
    // TOP2 does use BLOCK, so if the damaged copy were still read as a part it would add a fourth
    // row to the report below.
    std::filesystem::copy_file(path("top2.prt"), path("damaged.prt"));
    {
        // Opening for both in and out keeps the file's contents, so only the byte at offset 30 is
        // overwritten. The block closes the stream before the report runs.
        std::fstream f(path("damaged.prt"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(30);
        f.put('\x55');
    }
    ASSERT_EQ(KX_ASSEM_where_used_report("block", dir_.c_str(), 0, 0, &r), 0);
    EXPECT_EQ(take(r), (Entries{{"sub.prt", 1}, {"top.prt", 1}, {"top2.prt", 1}}));
    int noted = 0;
    for (const std::string& line : host::error::log_lines())
        noted += line.find("foreign.prt") != std::string::npos || line.find("damaged.prt") != std::string::npos;
    // A line counts once even if it names both files, and a second line about either file would
    // make the sum 3.
    EXPECT_EQ(noted, 2);

    // With the product-data manager active nothing is searched.
    host::support::set_jqmanager_active(true);
    r = {5, 5, nullptr, nullptr};
    EXPECT_EQ(KX_ASSEM_where_used_report("block", dir_.c_str(), 0, 0, &r), 0);
    EXPECT_EQ(r.report_present, 0);
    EXPECT_EQ(r.n_entries, 0);
    // The checks above are EXPECTs, which do not leave the test, so the switch is put back even
    // when one of them fails.
    host::support::set_jqmanager_active(false);
}

}  // namespace

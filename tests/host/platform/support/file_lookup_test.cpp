// The old file lookup: a name as given, then through the directories of
// KX_CROSSHATCH_PATH and the host's share/kx directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "tests/host/host_test.h"

namespace {

class FileLookup : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string, which then holds the directory's real name.
        std::string pattern = ::testing::TempDir() + "host_lookup_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directory(dir + "/a");
        std::filesystem::create_directory(dir + "/b");
        std::ofstream(dir + "/b/mine.chx") << "1 IRON 45 3 1\n";
        std::ofstream(dir + "/here.chx") << "1 IRON 45 3 1\n";
    }
    void TearDown() override {
        HostTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    static CMSG_t counted(const std::string& s) {
        CMSG_t c{};
        // The length keeps the full size while the text is cut to CMSG_MAX_CHARS, so an overlong
        // name still arrives with its true length and no write past the buffer.
        c.length = static_cast<int>(s.size());
        std::memcpy(c.text, s.data(), std::min<std::size_t>(s.size(), CMSG_MAX_CHARS));
        return c;
    }
    std::string dir;
};

// Each lookup: its status and the whole name found.
TEST_F(FileLookup, FoundNotFoundThroughThePathTooLongEmpty) {
    struct Case {
        const char* what;
        bool search;
        std::string name;
        std::string path;  // KX_CROSSHATCH_PATH ("-": unset)
        int status;
        std::string found;
    };
    // Where the share directory lies depends on the installation, so this name is checked by its
    // ending and by being a regular file, not against a fixed path.
    const std::string share = "xhatch.chx";
    // Status 0 is found, 1 not found, 2 a refused length: 128 characters are still looked up and
    // give 1, while 129 or none give 2. The double colon leaves an empty entry, which must not
    // stop the search before it reaches b.
    const std::vector<Case> cases = {
        {"found as given", false, dir + "/here.chx", "-", 0, dir + "/here.chx"},
        {"relative to the default directory", false, "here.chx", "-", 0, dir + "/here.chx"},
        {"not found as given", false, "mine.chx", dir + "/b", 1, ""},
        {"a directory is no file", false, dir + "/a", "-", 1, ""},
        {"found through the path", true, "mine.chx", dir + "/a::" + dir + "/b", 0, dir + "/b/mine.chx"},
        {"not on the path", true, "other.chx", dir + "/a:" + dir + "/b", 1, ""},
        {"the share directory last", true, share, dir + "/a", 0, ""},
        {"too long", true, std::string(129, 'n'), "-", 2, ""},
        {"empty", true, "", "-", 2, ""},
        {"longest name", false, std::string(128, 'n'), "-", 1, ""},
    };
    ASSERT_EQ(CFI_set_default_directory(dir.c_str(), 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path == "-") host::support::unset_env("KX_CROSSHATCH_PATH");
        else host::support::set_env("KX_CROSSHATCH_PATH", c.path);
        const CMSG_t name = counted(c.name);
        const int kind = SUPPORT_FILE_KIND_CROSSHATCH;
        CMSG_t found{};
        // Preset to values no case expects, so a lookup that leaves its outputs unwritten fails
        // the comparison.
        found.length = 99;
        int status = -9;
        (c.search ? l2002a_ : l2002_)(&name, &kind, &found, &status);
        EXPECT_EQ(status, c.status);
        // A negative length would turn into a huge size_t, so it is clamped to zero first.
        const std::string got(found.text, static_cast<std::size_t>(std::max(found.length, 0)));
        if (c.name == share) {
            EXPECT_TRUE(got.size() > share.size() && got.ends_with("/share/kx/" + share)) << got;
            EXPECT_TRUE(std::filesystem::is_regular_file(got));
        } else {
            EXPECT_EQ(got, c.found);
        }
    }
    // A null argument: -1, nothing written.
    const CMSG_t name = counted("here.chx");
    const int kind = 99;
    int status = 0;
    l2002_(nullptr, &kind, nullptr, &status);
    EXPECT_EQ(status, -1);
    CMSG_t found{};
    l2002a_(&name, nullptr, &found, &status);
    EXPECT_EQ(status, -1);
}

}  // namespace

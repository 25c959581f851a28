// The desktop window opens on a virtual display and closes with the exit
// button (pressed by the program's test hook after the first drawing).
// Nothing here waits for a fixed time: a machine under load only makes the
// runs slower.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/lathra/app/test_support.h"

namespace {

using namespace lathra_test;

// A virtual display of the test's own: the server picks a free display
// number itself and names it once it accepts connections (no race with
// other servers starting at the same time, no wait of a fixed length).
// The server ends with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        const int rc = ::posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        // The number comes when the server is ready; end of file when it
        // could not start.
        std::string number;
        char ch = 0;
        while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

bool in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "";
    std::size_t i = 0;
    while (i <= p.size()) {
        const auto j = std::min(p.find(':', i), p.size());
        if (j > i && ::access((p.substr(i, j - i) + "/" + name).c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

TEST(WindowSmokeTest, OpensAndClosesWithTheExitButton) {
#ifndef LATHRA_WITH_FLTK
    GTEST_SKIP() << "this build has no desktop window";
#else
    if (!in_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string binary = KX_BINARY_DIR "/bin/lathra";
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "lathra is not built";
    // The leak checker of a sanitizer build sees the whole of each stack,
    // and passes over the toolkits' process-wide caches (listed with their
    // reasons in the suppressions file), never the program's allocations.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(asan != nullptr ? asan : "") + ":fast_unwind_on_malloc=0";
    const std::string suppressions = std::string(KX_TEST_DATA_DIR) + "/window_toolkit.supp";
    struct Case {
        const char* hook;
        const char* chooser;  // what the hook says of the chooser, if it opens one
    };
    // "browse": the desktop chooser of the file-select dialog opens and is
    // closed with Escape before the exit button is pressed.
    for (const Case c : {Case{"1", nullptr}, Case{"browse", "lathra: test hook closed the chooser (cancelled)"}}) {
        TempDir dir;
        const VirtualDisplay display;
        ASSERT_FALSE(display.name().empty()) << "the virtual display did not start";
        // The toolkits keep their settings in a home of the test's own.
        const auto r = run_program({binary, "-Defo=" + (dir / "job")}, "",
                                   {{"LATHRA_UI", std::nullopt},
                                    {"DISPLAY", display.name()},
                                    {"XAUTHORITY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"LATHRA_TEST_PRESS_EXIT", c.hook},
                                    {"TEMP", dir.path().string()},
                                    {"HOME", dir.path().string()},
                                    {"XDG_CONFIG_HOME", std::nullopt},
                                    {"XDG_DATA_HOME", std::nullopt},
                                    {"ASAN_OPTIONS", asan_options},
                                    {"LSAN_OPTIONS", "suppressions=" + suppressions}});
        EXPECT_EQ(r.exit_code, 0) << c.hook << "\n" << r.out;
        EXPECT_NE(r.out.find("lathra: test hook presses the exit button"), std::string::npos) << r.out;
        if (c.chooser != nullptr) {
            EXPECT_NE(r.out.find(c.chooser), std::string::npos) << r.out;
        }
        // The console back end did not take over.
        EXPECT_EQ(r.out.find("commands:"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "lathra.ini"));
    }
#endif
}

TEST(WindowSmokeTest, ADisplayThatCannotBeOpenedFallsBackToTheConsole) {
    const std::string binary = KX_BINARY_DIR "/bin/lathra";
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "lathra is not built";
    TempDir dir;
    for (int run = 0; run < 3; ++run) {
        const auto r = run_program({binary, "-Defo=" + (dir / "job")}, "exit\n",
                                   {{"LATHRA_UI", std::nullopt}, {"DISPLAY", ":65000"}, {"TEMP", dir.path().string()}});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_NE(r.out.find("commands:"), std::string::npos) << r.out;
    }
}

}  // namespace

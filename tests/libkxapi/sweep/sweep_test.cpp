// Every exported function called with one bad argument at a time, and
// before the interface is initialised: a null for each pointer, the tags 0,
// -1, 0x7fffffff and a deleted object for each tag, -1 for each count. A
// call must come back, answer a non-zero status (where the function answers
// one), and leave the model, the host's live blocks and the error frames
// as they were. The calls of a header run in a worker process, one after
// another, so that a call that stops its process, reports a sanitizer
// error or never returns is a finding and the next call goes on in a new
// worker; a call that did not refuse cleanly also ends its worker, so that
// no call runs on a changed model.
//
// A case that is the caller's own fault (a null the function documents as
// allowed, a value rather than a status) is listed in callers_own.txt
// beside this file, with the reason; a function or case written with '*'
// lists every case it matches (a family whose contract is the same).
//
// KX_SWEEP_FUNCTION=<name> runs the cases of that one function only and
// reports all its findings, listed or not: what a fault looks like before
// it is mended or listed.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_curve.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_obj.h"
#include "kx_part.h"
#include "tests/libkxapi/sweep/sweep.h"
#include "tests/support/fd_text.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

// Seconds a call may take before it counts as never returning.
constexpr unsigned kCallSeconds = 20;

// One call of the sweep: an export and the bad argument it gets.
struct Case {
    std::size_t row = 0;          // in sweep::exports()
    std::string name;             // before_init, null:N, tag0:N, tag-1:N, tagmax:N, dead:N, count:N
    bool before_init = false;
    sweep::Args args;
};

// A tag of each bad kind, the dead one filled in once it is made.
struct BadTag {
    const char* name;
    unsigned int value;
};

// The one function KX_SWEEP_FUNCTION names, or null for all of them.
const char* only_function() {
    const char* only = std::getenv("KX_SWEEP_FUNCTION");
    return only != nullptr && *only != '\0' ? only : nullptr;
}

std::vector<Case> cases_of(const std::string& header, unsigned int dead, const char* only = nullptr) {
    const BadTag bad_tags[] = {{"tag0", 0u}, {"tag-1", 0xffffffffu}, {"tagmax", 0x7fffffffu}, {"dead", dead}};
    std::vector<Case> out;
    const auto& table = sweep::exports();
    for (std::size_t r = 0; r < table.size(); ++r) {
        const sweep::Export& e = table[r];
        if (header != e.header) continue;
        if (only != nullptr && std::strcmp(only, e.name) != 0) continue;
        out.push_back({r, "before_init", true, {}});
        for (std::size_t i = 0; i < e.caller.arity; ++i) {
            const std::string at = ":" + std::to_string(i + 1);
            if (e.caller.pointer[i]) {
                Case c{r, "null" + at, false, {}};
                c.args.null_at = static_cast<int>(i);
                out.push_back(std::move(c));
            }
            if (e.roles[i] == 'T') {
                for (const BadTag& b : bad_tags) {
                    Case c{r, b.name + at, false, {}};
                    c.args.tag_at = static_cast<int>(i);
                    c.args.bad_tag = b.value;
                    out.push_back(std::move(c));
                }
            }
            if (e.roles[i] == 'C') {
                Case c{r, "count" + at, false, {}};
                c.args.count_at = static_cast<int>(i);
                out.push_back(std::move(c));
            }
        }
    }
    return out;
}

// The cases listed in a file beside this one: "<function> <case> <reason>",
// either of the first two a pattern when it holds '*'.
using Listed = std::set<std::pair<std::string, std::string>>;

Listed listed_in(const char* file) {
    Listed out;
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string function, which;
        words >> function >> which;
        if (!function.empty() && !which.empty()) out.insert({function, which});
    }
    return out;
}

bool is_pattern(const std::pair<std::string, std::string>& entry) {
    return entry.first.find('*') != std::string::npos || entry.second.find('*') != std::string::npos;
}

bool matches(const std::pair<std::string, std::string>& entry, const std::string& function,
             const std::string& which) {
    if (!is_pattern(entry)) return entry.first == function && entry.second == which;
    return ::fnmatch(entry.first.c_str(), function.c_str(), 0) == 0 &&
           ::fnmatch(entry.second.c_str(), which.c_str(), 0) == 0;
}

// The entries of `listed` that list a case: the exact one, or the patterns
// that match it.
std::vector<const std::pair<std::string, std::string>*> listing(const Listed& listed, const std::string& function,
                                                                const std::string& which) {
    std::vector<const std::pair<std::string, std::string>*> out;
    if (const auto exact = listed.find({function, which}); exact != listed.end()) out.push_back(&*exact);
    for (const auto& entry : listed)
        if (is_pattern(entry) && matches(entry, function, which)) out.push_back(&entry);
    return out;
}

// What the worker compares a call with: the state before it.
struct Before {
    ctl::ModelState model;
    std::size_t blocks = 0;
    int depth = 0;
};

Before now() { return {ctl::model_state(), ctl::live_blocks(), ctl::frame_depth()}; }

// Runs the calls from `first` on; writes "B k" before call k and "R k" or
// "F k <what>" after it, and ends after a call that did not refuse cleanly.
[[noreturn]] void worker(std::vector<Case>& cases, std::size_t first, int out) {
    const auto& table = sweep::exports();
    const Before before = now();
    for (std::size_t k = first; k < cases.size(); ++k) {
        Case& c = cases[k];
        const sweep::Export& e = table[c.row];
        kxtest::write_all(out, "B " + std::to_string(k) + "\n");
        ::alarm(kCallSeconds);
        const sweep::Answer answer = e.caller.call(c.args, e.roles);
        ::alarm(0);
        c.args.buffers.clear();
        const Before after = now();
        std::string what;
        if (answer.has_status && answer.status == 0) what += " answered 0;";
        if (!(after.model == before.model)) what += " changed the model;";
        if (after.blocks != before.blocks)
            what += " left " + std::to_string(static_cast<long>(after.blocks) - static_cast<long>(before.blocks)) +
                    " host blocks;";
        if (after.depth != before.depth) what += " left an error frame;";
        if (what.empty()) {
            kxtest::write_all(out, "R " + std::to_string(k) + "\n");
            continue;
        }
        kxtest::write_all(out, "F " + std::to_string(k) + what + "\n");
        ::_exit(0);
    }
    ::_exit(0);
}

// The last lines a worker wrote on its standard error.
std::string tail_of(int fd) {
    ::lseek(fd, 0, SEEK_SET);
    std::string text = kxtest::read_all(fd);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) out += " | " + lines[i];
    return out;
}

// Runs the cases in workers forked from this process; the findings by case
// index.
std::map<std::size_t, std::string> run_in_workers(std::vector<Case>& mine) {
    std::map<std::size_t, std::string> findings;
    std::size_t next = 0;
    while (next < mine.size()) {
        int fds[2];
        if (::pipe(fds) != 0) {
            findings[next] = "no pipe for a worker";
            break;
        }
        char err_name[] = "/tmp/kx-sweep-stderr-XXXXXX";
        const int err = ::mkstemp(err_name);
        if (err >= 0) ::unlink(err_name);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            if (err >= 0) ::dup2(err, 2);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 1);
            worker(mine, next, fds[1]);
        }
        ::close(fds[1]);
        const std::string report = pid > 0 ? kxtest::read_all(fds[0]) : std::string();
        ::close(fds[0]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        long begun = -1;
        bool ended = false;
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            const long k = std::strtol(line.c_str() + 2, nullptr, 10);
            if (line[0] == 'B') {
                begun = k;
                ended = false;
            } else {
                ended = true;
                if (line[0] == 'F') findings[static_cast<std::size_t>(k)] = line.substr(line.find(' ', 2) + 1);
            }
        }
        if (pid < 0) {
            findings[next] = "fork failed";
            ++next;
        } else if (begun >= 0 && !ended) {
            std::string what = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                                   ? "never came back (" + std::to_string(kCallSeconds) + " s)"
                               : WIFSIGNALED(status) ? "stopped the process (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                     : "stopped the process (exit " + std::to_string(WEXITSTATUS(status)) + ")";
            if (err >= 0) what += tail_of(err);
            findings[static_cast<std::size_t>(begun)] = what;
            next = static_cast<std::size_t>(begun) + 1;
        } else {
            next = begun >= 0 ? static_cast<std::size_t>(begun) + 1 : mine.size();
        }
        if (err >= 0) ::close(err);
    }
    return findings;
}

// Headers that declare exports, as the table lists them.
std::vector<std::string> headers() {
    std::vector<std::string> out;
    for (const sweep::Export& e : sweep::exports())
        if (out.empty() || out.back() != e.header) out.push_back(e.header);
    return out;
}

class Sweep : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-sweep-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        kxtest::fresh_process();
    }
    void TearDown() override {
        kxtest::fresh_process();
        std::error_code ec;
        std::filesystem::current_path(home_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_, home_;
};

TEST(SweepTable, EveryRowGivesARoleToEachArgument) {
    for (const sweep::Export& e : sweep::exports()) EXPECT_EQ(std::strlen(e.roles), e.caller.arity) << e.name;
    // The table holds the whole interface.
    EXPECT_GT(sweep::exports().size(), 2000u);
}

TEST(SweepTable, EveryListedCaseIsACaseOfTheSweep) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const std::string& h : headers())
        for (const Case& c : cases_of(h, 0)) all.emplace_back(sweep::exports()[c.row].name, c.name);
    for (const auto& entry : listed_in("callers_own.txt"))
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                [&](const auto& c) { return matches(entry, c.first, c.second); }))
            << entry.first << " " << entry.second << " is no case";
}

TEST_P(Sweep, EveryExportRefusesEachBadArgument) {
    const auto& table = sweep::exports();
    // Before initialisation: the process as it is when it has just loaded.
    const char* only = only_function();
    std::vector<Case> early = cases_of(GetParam(), 0, only);
    std::erase_if(early, [](const Case& c) { return !c.before_init; });
    std::map<std::size_t, std::string> findings = run_in_workers(early);

    // After: a part holding a block, whose body is the good tag of every
    // call, and a tag that named an object once (a point made and deleted).
    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new("sweep.prt", KX_PART_METRIC, &part), 0);
    // The part as a session shows it, with its standard views and layout:
    // the display makes them when it is first asked for the work view.
    tag work_view = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_work_view(&work_view), 0);
    ASSERT_NE(work_view, NULL_TAG);
    double corner[3] = {10, 20, 5};
    const char* edges[3] = {"40", "25", "12.5"};
    tag block = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
    double at[3] = {3.5, -1.25, 7.0};
    tag dead = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &dead), 0);
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    std::vector<Case> cases = cases_of(GetParam(), dead, only);
    std::erase_if(cases, [](const Case& c) { return c.before_init; });
    for (Case& c : cases) c.args.good_tag = body;
    const auto late = run_in_workers(cases);
    cases.insert(cases.begin(), early.begin(), early.end());
    for (const auto& [k, what] : late) findings[early.size() + k] = what;

    // callers_own.txt: what the function's own contract leaves to the
    // caller. A listed case that refuses cleanly now leaves the list; a
    // pattern, once no case it lists here has a finding.
    Listed listed = listed_in("callers_own.txt");
    if (only != nullptr) listed.clear();
    std::string unexpected, stale;
    std::size_t known = 0;
    std::map<const std::pair<std::string, std::string>*, bool> pattern_found;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const char* name = table[c.row].name;
        const auto entries = listing(listed, name, c.name);
        const bool found = findings.count(k) > 0;
        for (const auto* entry : entries)
            if (is_pattern(*entry)) pattern_found[entry] |= found;
        if (!found) {
            for (const auto* entry : entries)
                if (!is_pattern(*entry)) stale += std::string(name) + " " + c.name + "\n";
        } else if (!entries.empty()) {
            ++known;
        } else {
            unexpected += std::string(name) + " " + c.name + ": " + findings[k] + "\n";
        }
    }
    for (const auto& [entry, found] : pattern_found)
        if (!found) stale += entry->first + " " + entry->second + " (no case it lists here has a finding)\n";
    EXPECT_TRUE(unexpected.empty()) << cases.size() << " calls, " << findings.size() << " findings (" << known
                                    << " listed):\n"
                                    << unexpected;
    EXPECT_TRUE(stale.empty()) << "listed, and refused cleanly now (take them off the list):\n" << stale;
}

INSTANTIATE_TEST_SUITE_P(Headers, Sweep, ::testing::ValuesIn(headers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace

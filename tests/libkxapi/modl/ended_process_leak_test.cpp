// Calls that leave kernel objects in the model, each made in a process of
// its own that then ends as a program ends (static objects destroyed, exit
// handlers run) with the model still holding what the call made. The leak
// checker runs at that end: whatever the kernel objects own must be given
// back by then, on a clean call and on a call that a host error failed.
//
// The test program runs itself once per row, with the row's name in the
// environment and leak checking on; the row's call runs in the disabled
// test below, which ends the process right after the call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "kx_modl_body_ops.h"
#include "kx_modl_bsurf.h"
#include "kx_modl_blend.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/sheet_fixture.h"

namespace {

constexpr const char* kRowVariable = "KX_ENDED_PROCESS_ROW";
constexpr int kInjected = 670099;

class EndedProcess : public sheet_test::SheetModel {
public:
    // A bicubic patch of 4 x 4 poles over [0, 30] x [0, 24], its middle
    // poles lifted by 3 (a curved sheet, not a plane).
    struct Patch {
        int nu = 4, nv = 4, ou = 4, ov = 4;
        std::vector<double> ku{0, 0, 0, 0, 1, 1, 1, 1}, kv{0, 0, 0, 0, 1, 1, 1, 1}, poles;
        Patch() {
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    poles.insert(poles.end(), {10.0 * i, 8.0 * j, (i % 3 && j % 3) ? 3.0 : 0.0, 1});
        }
    };
    int bsurf() {
        Patch p;
        tag sheet = NULL_TAG;
        return KX_MODL_create_bsurf(p.nu, p.nv, p.ou, p.ov, p.ku.data(), p.kv.data(), p.poles.data(), &sheet, 0, 0);
    }
    int bs_edges() {
        Patch p;
        tag sheet = NULL_TAG, faces[2] = {}, edges[4] = {};
        return KX_MODL_create_bs_edges(p.nu, p.nv, p.ou, p.ov, p.ku.data(), p.kv.data(), p.poles.data(), &sheet,
                                       faces, edges, 0, 0);
    }
    // Thirty points of a gently twisted patch over 50 x 28.
    static int surf_from_cloud() {
        std::vector<double> pts;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j) {
                const double x = 10.0 * i, y = 7.0 * j;
                pts.insert(pts.end(), {x, y, 0.3 * x + 0.2 * y + 0.004 * x * y});
            }
        double mean = -1, worst = -1;
        int far = -1;
        tag r = NULL_TAG;
        return KX_MODL_create_surf_from_cloud(static_cast<int>(pts.size() / 3),
                                              reinterpret_cast<double(*)[3]>(pts.data()), nullptr, nullptr, 3, 3, 1,
                                              1, 0, &mean, &worst, &far, &r);
    }
    int variable_offset() {
        double u[2], v[2];
        int ifail = 0, face = host::kernel::entity_of(top_);
        KI_enpben(&face, u, v, &ifail);
        char a[] = "3", b[] = "5", c[] = "7", d[] = "4";
        char* offsets[4] = {a, b, c, d};
        double points[4][2] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]}, {u[0], v[1]}};
        tag sheet_body = NULL_TAG;
        return KX_MODL_create_variable_offset(top_, offsets, points, &sheet_body);
    }
    // The block's two edges along X on its top face.
    int blend_two_edges() {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (box[3] - box[0] > 99 && box[2] > 19.9 && box[5] > 19.9)
                KX_MODL_put_list_item(list, host::kernel::object_of(e));
        }
        int n = 0;
        KX_MODL_ask_list_count(list, &n);
        EXPECT_EQ(n, 2);
        tag f = NULL_TAG;
        const int st = KX_MODL_create_blend("3.5", list, 0, 0, 0, 0.01, &f);
        KX_MODL_delete_list(&list);
        return st;
    }
    int non_uni_scale() const { return non_uni_scale(body_); }
    static int non_uni_scale(tag body) {
        const char* factors[3] = {"1.5", "2", "0.75"};
        tag feature = NULL_TAG;
        return KX_MODL_create_non_uni_scale(body, NULL_TAG, factors, &feature);
    }
    int ruled() {
        ff_test::Strings s({{circle(0, 0, 40, 10)}, {circle(0, 0, 50, 5)}});
        int align = 1, end = 0, body = 0;
        double values[6] = {};
        double tol[3] = {0, 0.5, 0.02};
        tag f = NULL_TAG;
        return KX_MODL_create_ruled(&s, nullptr, &align, values, &end, &body, 0, tol, &f);
    }
    int thru_curves() {
        ff_test::Strings s({{circle(0, 0, 40, 10)}, {circle(0, 0, 50, 7)}, {circle(0, 0, 60, 9)}});
        int patch = 1, align = 1, degree = 3, closed = 0, body_option = 0;
        double values[6] = {};
        double tol[3] = {0.001, 0.5, 0.02};
        tag faces[2] = {NULL_TAG, NULL_TAG};
        int cont[2] = {0, 0};
        tag f = NULL_TAG;
        return KX_MODL_create_thru_curves(&s, nullptr, &patch, &align, values, &degree, &closed, &body_option, 0,
                                          tol, faces, cont, &f);
    }
};

struct Row {
    const char* name;
    const char* routine;  // the host routine that raises (none: a clean call)
    std::function<int(EndedProcess&)> call;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"bs_edges", nullptr, [](EndedProcess& t) { return t.bs_edges(); }},
        {"bsurf", nullptr, [](EndedProcess& t) { return t.bsurf(); }},
        {"surf_from_cloud", nullptr, [](EndedProcess&) { return EndedProcess::surf_from_cloud(); }},
        {"variable_offset", nullptr, [](EndedProcess& t) { return t.variable_offset(); }},
        {"blend_two_edges", nullptr, [](EndedProcess& t) { return t.blend_two_edges(); }},
        {"non_uni_scale", nullptr, [](EndedProcess& t) { return t.non_uni_scale(); }},
        {"ruled", nullptr, [](EndedProcess& t) { return t.ruled(); }},
        {"thru_curves", nullptr, [](EndedProcess& t) { return t.thru_curves(); }},
        // Failed after the kernel made its objects: the regeneration of the
        // new sheet raises; the question after the scaled body raises.
        {"bsurf_failed", "DSS_REGEN_regen_object", [](EndedProcess& t) { return t.bsurf(); }},
        {"non_uni_scale_failed", "ZQ_BODY_ask_step_count", [](EndedProcess& t) { return t.non_uni_scale(); }},
    };
    return table;
}

// The row's call in the process the test below started: it ends the
// process the way a program ends, right after the call.
TEST_F(EndedProcess, DISABLED_RowCall) {
    const char* name = std::getenv(kRowVariable);
    ASSERT_NE(name, nullptr);
    for (const Row& r : rows()) {
        if (std::strcmp(r.name, name) != 0) continue;
        if (r.routine) host::control::raise_on(r.routine, kInjected, 1);
        const int st = r.call(*this);
        const long raised = r.routine ? host::control::call_count(r.routine) : 0;
        host::control::clear_scripts();
        std::printf("row %s: status %d\n", name, st);
        std::fflush(stdout);
        // A clean call succeeds; a failed one reached its routine and failed.
        const bool as_meant = r.routine ? (raised > 0 && st != 0) : st == 0;
        std::exit(as_meant ? 0 : 3);
    }
    FAIL() << "no row " << name;
}

// Runs the row in a process of its own; answers its exit status and what
// it wrote.
std::pair<int, std::string> run_row(const char* name) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("kx_ended_process_" + std::to_string(::getpid()) + "_" + name);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Leak checking on whatever the caller set; the later option wins.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "detect_leaks=1:exitcode=23");
    env.push_back(std::string(kRowVariable) + "=" + name);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=EndedProcess.DISABLED_RowCall";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return {-1, "spawn failed"};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
}

TEST(EndedProcessLeaks, EachCallEndsItsProcessWithNothingLeaked) {
    for (const Row& r : rows()) {
        SCOPED_TRACE(r.name);
        const auto [code, text] = run_row(r.name);
        EXPECT_EQ(code, 0) << text;
        EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("row ") + r.name + ": status"), std::string::npos) << text;
    }
}

}  // namespace

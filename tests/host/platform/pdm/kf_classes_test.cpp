// The manager's knowledge items: user classes and functions filed in the
// manager's folders as rows of its database, what they refer to, an older
// database without the tables, and the routines without an open database.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/pdm/kf_classes.h"
#include "host/platform/support/support.h"
#include "tests/host/host_test.h"

namespace hc = host::control;
namespace fs = std::filesystem;

namespace {

class KnowledgeItems : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        file_ = ::testing::TempDir() + "kf_items_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                ".db";
        fs::remove(file_);
        hc::set_env("JQMGR_SERVER", file_);
    }
    void TearDown() override {
        hc::reset();
        fs::remove(file_);
        fs::remove_all(file_ + ".files");
        HostTest::TearDown();
    }
    // A listing as texts ({"!<code>"} when the routine answers a code).
    static std::vector<std::string> listed(const std::function<int(int*, char***)>& list) {
        int n = -1;
        char** names = nullptr;
        const int st = list(&n, &names);
        if (st != 0) return {"!" + std::to_string(st)};
        if (n == 0) {
            EXPECT_EQ(names, nullptr);
            return {};
        }
        std::vector<std::string> out(names, names + n);
        for (int i = 0; i < n; ++i) SM_free(names[i]);
        SM_free(names);
        return out;
    }
    static std::vector<std::string> in_folder(const char* where, int classes, int funcs) {
        return listed([&](int* n, char*** names) {
            return JQMGR_KF_get_all_designs_or_funcs(where, classes, funcs, n, names);
        });
    }
    static std::vector<std::string> referenced(const char* name, int classes, int funcs) {
        return listed([&](int* n, char*** names) {
            return JQMGR_KF_list_classes_referenced(name, n, names, classes, funcs);
        });
    }
    static bool exists(int (*test)(const char*, unsigned char*), const char* name) {
        unsigned char yes = 0;
        EXPECT_EQ(test(name, &yes), 0) << name;
        return yes != 0;
    }
    void sql(const char* statements) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << statements;
        sqlite3_close(db);
    }
    std::string file_;
};

using Names = std::vector<std::string>;
const std::string kFailed = "!" + std::to_string(JQMGR_KF_ERR_FAILED);

// Folders are the manager's own: a knowledge folder is made in the default
// folder and listed there; each folder lists only what is filed in it, a
// NULL folder every item once, a folder that files nothing nothing.
TEST_F(KnowledgeItems, FoldersListWhatIsFiledInThem) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    host::pdm::kf_add_class("fixtures", "clamp", {"jaw"});
    host::pdm::kf_add_class("fixtures", "jaw");
    host::pdm::kf_add_function("fixtures", "grip_force");
    host::pdm::kf_add_class("tooling", "clamp");
    host::pdm::kf_add_function("tooling", "wear_rate");

    unsigned int root = 0;
    JQMGR_ask_root_folder(&root);
    int n = 0;
    unsigned int* children = nullptr;
    ASSERT_EQ(JQMGR_list_folder_contents(root, &n, &children), 0);
    Names folders;
    for (int i = 0; i < n; ++i) {
        char name[JQMGR_TEXT_SIZE] = "";
        ASSERT_EQ(JQMGR_ask_folder_name(children[i], name), 0);
        folders.push_back(name);
    }
    SM_free(children);
    EXPECT_EQ(folders, (Names{"fixtures", "tooling"}));

    struct Row {
        const char* where;
        int classes, funcs;
        Names out;
    };
    const Row rows[] = {
        {"fixtures", 1, 0, {"clamp", "jaw"}},
        {"fixtures", 0, 1, {"grip_force"}},
        {"fixtures", 1, 1, {"clamp", "grip_force", "jaw"}},
        {"tooling", 1, 0, {"clamp"}},
        {nullptr, 1, 0, {"clamp", "jaw"}},
        {nullptr, 0, 1, {"grip_force", "wear_rate"}},
        {"fixtures", 0, 0, {}},
        {"Home", 1, 1, {}},
        {"gauges", 1, 1, {kFailed}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.where ? r.where : "(every folder)") + " " + std::to_string(r.classes) +
                     std::to_string(r.funcs));
        EXPECT_EQ(in_folder(r.where, r.classes, r.funcs), r.out);
    }
    EXPECT_TRUE(exists(JQMGR_KF_is_dfa_folder_exists, "Home"));
    EXPECT_TRUE(exists(JQMGR_KF_is_dfa_folder_exists, "tooling"));
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_folder_exists, "gauges"));
    EXPECT_TRUE(exists(JQMGR_KF_is_dfa_class_exists, "jaw"));
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_class_exists, "wear_rate"));
    EXPECT_TRUE(exists(JQMGR_KF_is_dfa_func_exists, "wear_rate"));
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_func_exists, "jaw"));
}

// What an item refers to: a name the manager files only as a function is a
// function; a class, a name filed as both, and a name it does not file are
// classes. The class of a name comes before a function of that name, and
// the references of every folder that files it count.
TEST_F(KnowledgeItems, ReferencesSplitIntoClassesAndFunctions) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    host::pdm::kf_add_class("frames", "truss", {"strut", "load_fn", "gusset", "unfiled"});
    host::pdm::kf_add_class("frames", "strut");
    host::pdm::kf_add_function("frames", "load_fn");
    host::pdm::kf_add_class("frames", "gusset");
    host::pdm::kf_add_function("helpers", "gusset", {"strut"});
    host::pdm::kf_add_class("bridges", "truss", {"deck"});
    host::pdm::kf_add_function("helpers", "span_fn", {"load_fn", "strut"});
    struct Row {
        const char* name;
        int classes, funcs;
        Names out;
    };
    const Row rows[] = {
        {"truss", 1, 0, {"deck", "gusset", "strut", "unfiled"}},
        {"truss", 0, 1, {"load_fn"}},
        {"truss", 1, 1, {"deck", "gusset", "load_fn", "strut", "unfiled"}},
        {"gusset", 1, 1, {}},  // the class, which refers to nothing
        {"span_fn", 1, 0, {"strut"}},
        {"span_fn", 0, 1, {"load_fn"}},
        {"deck", 1, 1, {kFailed}},  // referred to, never filed
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.classes) + std::to_string(r.funcs));
        EXPECT_EQ(referenced(r.name, r.classes, r.funcs), r.out);
    }
}

// Filing an item again in its folder replaces its kind and its references;
// the rows outlive the session and a second opening of the file reads them.
TEST_F(KnowledgeItems, FilingAgainReplacesAndTheRowsOutliveTheSession) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    host::pdm::kf_add_class("molds", "cavity", {"runner", "gate"});
    host::pdm::kf_add_function("molds", "cavity", {"shrink_fn"});
    host::pdm::kf_add_function("molds", "shrink_fn");
    JQMGR_terminate();
    EXPECT_EQ(RTENV_ask_jqmanager_active(), 0);
    hc::reset();
    hc::set_env("JQMGR_SERVER", file_);
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    EXPECT_EQ(in_folder("molds", 1, 0), Names{});
    EXPECT_EQ(in_folder("molds", 0, 1), (Names{"cavity", "shrink_fn"}));
    EXPECT_EQ(referenced("cavity", 1, 1), Names{"shrink_fn"});
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_class_exists, "cavity"));
}

// A database made before the knowledge tables holds no items: it answers
// as empty (and files items once it is open again).
TEST_F(KnowledgeItems, AnOlderDatabaseAnswersAsEmpty) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    JQMGR_terminate();
    sql("DROP TABLE kf_reference; DROP TABLE kf_item;");
    hc::reset();
    hc::set_env("JQMGR_SERVER", file_);
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    EXPECT_EQ(in_folder(nullptr, 1, 1), Names{});
    EXPECT_EQ(in_folder("Home", 1, 1), Names{});
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_class_exists, "cavity"));
    EXPECT_FALSE(exists(JQMGR_KF_is_dfa_func_exists, "cavity"));
    EXPECT_TRUE(exists(JQMGR_KF_is_dfa_folder_exists, "Home"));
    EXPECT_EQ(referenced("cavity", 1, 1), Names{kFailed});
    host::pdm::kf_add_class("Home", "cavity", {"gate"});
    EXPECT_EQ(in_folder("Home", 1, 0), Names{"cavity"});
    EXPECT_EQ(referenced("cavity", 1, 1), Names{"gate"});
}

// Without an open database every routine fails as the manager's other
// routines do, also where the manager is marked as running; the outputs
// stay cleared and the answers untouched.
TEST_F(KnowledgeItems, WithoutADatabaseEveryRoutineRaisesNoSession) {
    host::support::set_jqmanager_active(true);
    int n = -1;
    char** names = reinterpret_cast<char**>(&n);
    unsigned char yes = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"designs", [&] { JQMGR_KF_get_all_designs_or_funcs("Home", 1, 1, &n, &names); }},
        {"referenced", [&] { JQMGR_KF_list_classes_referenced("truss", &n, &names, 1, 1); }},
        {"class", [&] { JQMGR_KF_is_dfa_class_exists("truss", &yes); }},
        {"function", [&] { JQMGR_KF_is_dfa_func_exists("truss", &yes); }},
        {"folder", [&] { JQMGR_KF_is_dfa_folder_exists("Home", &yes); }},
        {"filing", [&] { host::pdm::kf_add_class("frames", "truss"); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_EQ(hc::raised_code(call), JQMGR_ERR_NO_SESSION);
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(fs::exists(file_));
}

}  // namespace

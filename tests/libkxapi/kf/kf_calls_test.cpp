// Rule calls into a user library built by the tests (rule formulas and
// direct invocations: the result record, the user-exit type and the run-time
// environment, names the call refuses), the rule that refers to an adopted
// object, the product-data manager's class queries, and edits that an undo
// mark takes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/pdm/kf_classes.h"
#include "host/model/rules/rules.h"
#include "host/base/services/error.h"
#include "host/platform/support/support.h"
#include "host/platform/system/user_exit.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_jqmgr.h"
#include "kx_kf.h"
#include "libkxapi/core/kx_session.h"

namespace {

// Each test starts on a reset session and a reset simulated host, with one work part whose
// knowledge tree has been prepared. Formulas go through `rule_value`, which writes them as rule
// "r" on the root, evaluates them and returns the record, and the tests then read that record with
// the typed ask functions or `error_of`. Direct invocations skip the rule engine: `call_args`
// builds the argument block and the result record is inspected field by field. The setup order
// matters, because the session must be open and the part current before the tree is prepared on
// it.
class KfCalls : public ::testing::Test {
protected:
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("kfc.prt");
        CONTEXT_set_work_part(part_);
        // The first directory does not exist, so a search that gave up at the first entry of the
        // path would not find the test library in the second.
        host::control::set_env("KX_APPLICATION_PATH", std::string("/nonexistent:") + KX_TEST_KF_FUNCTIONS_DIR);
        ASSERT_EQ(KX_KF_init_part(part_), 0);
    }
    void TearDown() override { fresh(); }
    // Runs before and after the test body. gtest calls TearDown even when an ASSERT ends a test
    // early, so the reset is not skipped then.
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
    }
    // The value of a new rule "r" on the root with the formula.
    static knowledge_value rule_value(const std::string& formula, const char* type = "any") {
        // The same rule name is used again for each formula, so the rule of the previous call has
        // to go first. The status is ignored because on the first call there is no such rule.
        KX_KF_delete_instance_rule("Root:", "r");
        EXPECT_EQ(KX_KF_create_rule_no_update("Root:", "r", type, formula.c_str(), nullptr), 0) << formula;
        knowledge_value_p_t v = nullptr;
        EXPECT_EQ(KX_KF_evaluate_rule("Root:r", &v), 0) << formula;
        // Stays zeroed when the evaluation hands out no record. Otherwise the record is copied out
        // before it is given back to the library.
        knowledge_value out{};
        if (v) {
            out = *v;
            KX_KF_free_rule_value(v);
        }
        return out;
    }
    // Zero also stands for a value that the query does not accept as an error, so a test has to
    // compare with a code that is not zero.
    static int error_of(const knowledge_value& v) {
        int number = 0;
        return KX_KF_ask_error(&v, &number) == 0 ? number : 0;
    }
    // Looks for the text anywhere in the whole log, so a test that wants to tie a message to one
    // call clears the log just before it.
    static bool logged(const std::string& part) {
        for (const std::string& l : host::error::log_lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    unsigned int part_ = 0;
};

TEST_F(KfCalls, RulesCallTheUserLibrary) {
    knowledge_value v = rule_value("extension('testfn', 'twice', 21)");
    int i = 0;
    ASSERT_EQ(KX_KF_ask_integer(&v, &i), 0);
    EXPECT_EQ(i, 42);
    struct Case {
        const char* formula;
        double number;
    };
    // The library is found by its bare name and with either suffix. In the last case the function
    // gets about 1.41421 and returns about 0.70711, whose square is 0.5: the result takes part in
    // the rest of the formula, and the comparison allows for rounding.
    for (const Case& c :
         {Case{"extension('testfn.dll', 'twice', 1.25)", 2.5}, Case{"extension('testfn.so', 'half', 5.0)", 2.5},
          Case{"extension('testfn', 'half', 2.0 ^ 0.5) ^ 2", 0.5}}) {
        v = rule_value(c.formula);
        double d = 0;
        ASSERT_EQ(KX_KF_ask_number(&v, &d), 0) << c.formula;
        EXPECT_DOUBLE_EQ(d, c.number) << c.formula;
    }
    // The instance's value lies just past the arguments, with no arguments
    // too, and the function finds its instance there.
    for (const auto& [formula, n] :
         {std::pair{"extension('testfn', 'count', 1, 'two', 3.5)", 3}, std::pair{"extension('testfn', 'count')", 0}}) {
        v = rule_value(formula);
        ASSERT_EQ(KX_KF_ask_integer(&v, &i), 0) << formula;
        EXPECT_EQ(i, n) << formula;
    }
    // The function answers with the name chain of the instance that holds the rule, which for a
    // rule on the root is "Root:".
    v = rule_value("extension('testfn', 'self')", "string");
    char* text = nullptr;
    ASSERT_EQ(KX_KF_ask_string(&v, &text), 0);
    EXPECT_STREQ(text, "Root:");
}

TEST_F(KfCalls, CallsThatCannotRunGiveTheRuleAnErrorValue) {
    struct Case {
        std::string formula;
        int error;
        const char* log;
    };
    // Several rows share an error code, so the log text tells them apart. A library name of 256
    // characters is reported as no library at all, while one of 255 gets as far as a load that
    // fails; the two rows pin that limit from both sides.
    const Case cases[] = {
        {"extension('nosuchlib', 'twice', 1)", KX_ERR_BAD_LIBRARY, "nosuchlib"},
        {"extension('testfn', 'nosuchentry')", KX_ERR_NO_ENTRY_POINT, "nosuchentry"},
        {"extension(string.rep('a', 256), 'twice')", KX_ERR_BAD_LIBRARY, "no library"},
        {"extension(string.rep('a', 255), 'twice')", KX_ERR_BAD_LIBRARY, "cannot be loaded"},
        {"extension('testfn', string.rep('b', 300))", KX_ERR_NO_ENTRY_POINT, "no entry point"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier row could satisfy the check of this one.
        host::error::clear_log();
        EXPECT_EQ(error_of(rule_value(c.formula)), c.error) << c.formula;
        EXPECT_TRUE(logged(c.log)) << c.formula;
    }
    // A function that sets no result leaves the formula without a value.
    EXPECT_EQ(error_of(rule_value("extension('testfn', 'nothing')")), KBL_ERR_TYPE);
}

// Arguments as the engine hands them over: calloc'd, given back by the
// invocation.
KX_KF_rule_invocation_arguments_p_t call_args(std::vector<knowledge_value> items) {
    auto* args =
        static_cast<KX_KF_rule_invocation_arguments_p_t>(std::calloc(1, sizeof(KX_KF_rule_invocation_arguments_t)));
    args->count = static_cast<int>(items.size());
    // One slot more than the count, zeroed, because the instance's value belongs just past the
    // arguments. It also means an empty list still gets a real block.
    args->items = static_cast<knowledge_value*>(std::calloc(items.size() + 1, sizeof(knowledge_value)));
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes. The copy is shallow: text items keep pointing at the caller's characters.
    if (!items.empty()) std::memcpy(args->items, items.data(), items.size() * sizeof(knowledge_value));
    return args;
}

// Kind 15 goes with the pointer member of the payload. The text is not copied, so it must outlive
// the value; the callers pass string literals.
knowledge_value text_value(const char* text) {
    knowledge_value v{};
    v.kind = 15;
    v.payload.pointer = const_cast<char*>(text);
    return v;
}

// Kind 12 goes with the double member of the payload, and is also the kind the tests expect when a
// function returns a double.
knowledge_value number_value(double d) {
    knowledge_value v{};
    v.kind = 12;
    v.payload.number = d;
    return v;
}

TEST_F(KfCalls, DirectInvocationsFillOrKeepTheResult) {
    KX_KF_instance_p_t root = reinterpret_cast<KX_KF_instance_p_t>(KBL_ask_instance("Root:"));
    knowledge_value result{};
    // Arbitrary marks in the three fields, so that a field the invocation writes can be told from
    // one it leaves alone.
    result.kind = 7;
    result.engine = 77;
    result.payload.word = 5;
    KX_KF_invoke_kestrix_extension(root, call_args({text_value("testfn"), text_value("nothing")}), &result);
    EXPECT_EQ(result.kind, 7u) << "no result: the record is left alone";
    EXPECT_EQ(result.payload.word, 5);
    // In a direct invocation the library and entry names are the last two items and the function's
    // own arguments come before them, unlike in a formula, where the names come first. Here 5 is
    // the argument and the result is 2.5.
    KX_KF_invoke_kestrix_extension(root, call_args({number_value(5), text_value("testfn"), text_value("half")}),
                                   &result);
    EXPECT_EQ(result.kind, 12u);
    EXPECT_EQ(result.payload.number, 2.5) << "the double copied whole";
    EXPECT_EQ(result.engine, 77u) << "the engine's word stays";
    // Names that are no strings, and fewer than two items.
    for (auto items : {std::vector<knowledge_value>{number_value(1), text_value("twice")},
                       std::vector<knowledge_value>{text_value("testfn")}, std::vector<knowledge_value>{}}) {
        // Cleared for each list, so the error found below must come from this call and not from
        // the one before.
        result = knowledge_value{};
        KX_KF_invoke_kestrix_extension(root, call_args(items), &result);
        EXPECT_EQ(error_of(result), KX_ERR_BAD_LIBRARY) << items.size();
    }
    // Here the library name is good and the entry name is a number, so the refusal moves on to the
    // entry point code.
    result = knowledge_value{};
    KX_KF_invoke_kestrix_extension(root, call_args({text_value("testfn"), number_value(1)}), &result);
    EXPECT_EQ(error_of(result), KX_ERR_NO_ENTRY_POINT);
    // The instance of the arguments, and a vector that is not there.
    knowledge_value self{};
    KX_KF_instance_p_t found = nullptr;
    // Builds a value that holds the root instance, by way of a temporary engine object that is
    // deleted after the conversion. With an argument count of 0 the instance is expected at index
    // 0 of the vector, so this single value is a complete argument vector.
    KBE_object_t object = KBE_create_instance_object(part_, KBL_ask_instance("Root:"));
    DFK_convert_value(object, reinterpret_cast<KBL_value_t*>(&self));
    KBE_delete_object(object);
    knowledge_value_p_t vector[] = {&self};
    ASSERT_EQ(KX_KF_ask_instance_of_args(vector, 0, &found), 0);
    EXPECT_EQ(found, root);
    EXPECT_EQ(KX_KF_ask_instance_of_args(nullptr, 0, &found), 1105004);
}

TEST_F(KfCalls, InvocationsNestAndPutTypeAndEnvironmentBack) {
    // A known starting environment, so that the checks further down can show it was put back.
    RTENV_set_env(0);
    ASSERT_EQ(KXEXIT_ask_user_exit_type(), 0);
    knowledge_value result{};
    KX_KF_invoke_kestrix_extension(nullptr, call_args({text_value("testfn"), text_value("probe")}), &result);
    // The probe's answer reads as the exit type times ten plus the environment: 3 * 10 + 0 = 30.
    EXPECT_EQ(result.payload.word, 30) << "type 3, the environment not switched";
    // A dialog call (type 1 in the interface's environment) around a plain
    // one (type 3): each finds and leaves what the one around it set.
    KX_KF_invoke_kestrix_extension_dialog(nullptr, call_args({text_value("testfn"), text_value("nest")}), &result);
    // The sum is 113111, three readings in one number: 11 in the dialog call before the inner
    // call, 31 inside it, and 11 again after it. The 31 shows that the plain call sets its own
    // type but keeps the environment of the dialog call around it.
    EXPECT_EQ(result.payload.word, 11 * 10000 + 31 * 100 + 11);
    EXPECT_EQ(KXEXIT_ask_user_exit_type(), 0);
    EXPECT_EQ(RTENV_ask_env(), 0);
    // A function that changes both and raises: both come back, the log
    // tells, the result stays.
    host::error::clear_log();
    // The nested call left its answer here. Starting from zero, a kind that is still 0 afterwards
    // shows that the raising function wrote no result.
    result = knowledge_value{};
    KX_KF_invoke_kestrix_extension_dialog(nullptr, call_args({text_value("testfn"), text_value("fails")}), &result);
    EXPECT_EQ(result.kind, 0u);
    EXPECT_EQ(KXEXIT_ask_user_exit_type(), 0);
    EXPECT_EQ(RTENV_ask_env(), 0);
    EXPECT_TRUE(logged("750098"));
}

TEST_F(KfCalls, TheRuleThatRefersToAnAdoptedBody) {
    const double origin[3] = {0, 0, 0}, a[3] = {1, 2, 3};
    int one = 0, two = 0;
    ZQ_BODY_make_block(origin, a, &one);
    ZQ_BODY_make_block(origin, a, &two);
    const tag bodies[2] = {host::kernel::object_of(one), host::kernel::object_of(two)};
    KX_KF_instance_p_t* insts = nullptr;
    ASSERT_EQ(KX_KF_adopt_jq_objects(bodies, 2, &insts), 0);
    std::string locals[2];
    for (int i = 0; i < 2; ++i) {
        const char* chain = nullptr;
        ASSERT_EQ(KX_KF_ask_name_chain_of_instance(insts[i], &chain), 0);
        // A chain has the form "Root:object_12:". Dropping the first five characters and the final
        // colon leaves "object_12", the name by which a rule on the root can refer to the body.
        locals[i] = std::string(chain).substr(5);
        locals[i].pop_back();
    }
    KX_free(insts);
    // This rule reads both bodies and the next one only the first, so the second body has one
    // referring rule and the first has two. The queries below depend on that difference.
    ASSERT_EQ(KX_KF_create_rule("Root:", "total", "number", (locals[0] + ".volume + " + locals[1] + ".volume").c_str(),
                                nullptr),
              0);
    ASSERT_EQ(KX_KF_create_rule("Root:", "first", "number", (locals[0] + ".volume").c_str(), nullptr), 0);
    char* text = nullptr;
    ASSERT_EQ(KX_KF_evaluate_rule_to_string("Root:total", &text), 0);
    KX_free(text);
    ASSERT_EQ(KX_KF_evaluate_rule_to_string("Root:first", &text), 0);
    KX_free(text);
    // Cleared right before the query, so the trace compared below holds that one call's entries
    // alone.
    host::rules::clear_trace();
    // A pointer that is neither null nor a real block, so an output the call fails to set would be
    // noticed. It must never reach KX_free.
    text = reinterpret_cast<char*>(1);
    ASSERT_EQ(KX_KF_ask_rule_text_of_referencing_object(bodies[1], &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Root:total");
    KX_free(text);
    EXPECT_EQ(host::rules::trace(), (std::vector<std::string>{"pre KX_KF_ask_rule_text_of_referencing_object",
                                                              "KX_KF_ask_rule_text_of_referencing_object"}));
    // Two rules read the first body: no one text (and none kept).
    text = reinterpret_cast<char*>(1);
    ASSERT_EQ(KX_KF_ask_rule_text_of_referencing_object(bodies[0], &text), 0);
    EXPECT_EQ(text, nullptr);
    unsigned int exp = 0;
    ASSERT_EQ(EXP_create_exp(part_, "len=5", &exp), 0);
    ASSERT_EQ(KX_KF_ask_rule_text_of_referencing_object(exp, &text), 0);
    EXPECT_EQ(text, nullptr) << "no rule reads an expression";
    text = reinterpret_cast<char*>(1);
    EXPECT_EQ(KX_KF_ask_rule_text_of_referencing_object(999999u, &text), 1105004) << "no such object";
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(KX_KF_ask_rule_text_of_referencing_object(bodies[0], nullptr), 1105005);
}

TEST_F(KfCalls, ManagerQueriesFollowTheManagersCodes) {
    char** names = nullptr;
    int n = -1;
    logical yes = 1;
    // Every query: refused while the manager does not run, and before the
    // session is open with the manager's own code.
    const std::vector<std::function<int()>> queries = {
        [&] { return KX_KF_JQMGR_ask_user_dfa_classes("f1", &n, &names); },
        [&] { return KX_KF_JQMGR_ask_user_dfa_funcs("f1", &n, &names); },
        [&] { return KX_KF_JQMGR_list_user_classes_referenced("bracket", &n, &names); },
        [&] { return KX_KF_JQMGR_list_user_funcs_referenced("bracket", &n, &names); },
        [&] { return KX_KF_JQMGR_is_user_dfa_class_exists("bracket", &yes); },
        [&] { return KX_KF_JQMGR_is_user_dfa_func_exists("area_fn", &yes); },
        [&] { return KX_KF_JQMGR_is_folder_exists("f1", &yes); },
    };
    // The session is open here but the manager is not running; after the reset below, the same
    // queries must answer with the session's code instead, so the session check comes first.
    for (const auto& q : queries) EXPECT_EQ(q(), 641106);
    kx_reset_session_for_tests();
    n = -1;
    EXPECT_EQ(KX_KF_JQMGR_ask_user_dfa_classes("f1", &n, &names), 641049);
    EXPECT_EQ(n, 0) << "the count is cleared before the session check";
    for (const auto& q : queries) EXPECT_EQ(q(), 641049);
    ASSERT_EQ(KX_initialize(), 0);
    // A manager session on a database of its own; the items are its rows.
    const std::string db = ::testing::TempDir() + "kf_calls_" + std::to_string(::getpid()) + ".db";
    std::filesystem::remove(db);
    host::control::set_env("JQMGR_SERVER", db);
    host::control::set_env_kind(RTENV_KIND_USER_PROGRAM);
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    // The class refers to one class and one function, so the two queries for referenced names must
    // split this list: "hole" for classes and "area_fn" for functions.
    host::pdm::kf_add_class("f1", "bracket", {"hole", "area_fn"});
    host::pdm::kf_add_class("f1", "hole");
    host::pdm::kf_add_function("f2", "area_fn");
    // The query is written as the argument, so it has already filled the count and the names,
    // captured by reference, when the body runs. The strings are copied before the array is freed.
    const auto list = [&](int st) {
        EXPECT_EQ(st, 0);
        std::vector<std::string> out(names, names + n);
        KX_free_string_array(n, names);
        return out;
    };
    EXPECT_EQ(list(KX_KF_JQMGR_ask_user_dfa_classes("f1", &n, &names)), (std::vector<std::string>{"bracket", "hole"}));
    // With a null folder the query still finds the function, which is filed under "f2".
    EXPECT_EQ(list(KX_KF_JQMGR_ask_user_dfa_funcs(nullptr, &n, &names)), std::vector<std::string>{"area_fn"});
    EXPECT_EQ(list(KX_KF_JQMGR_list_user_classes_referenced("bracket", &n, &names)), std::vector<std::string>{"hole"});
    EXPECT_EQ(list(KX_KF_JQMGR_list_user_funcs_referenced("bracket", &n, &names)), std::vector<std::string>{"area_fn"});
    struct Exists {
        int (*test)(const char*, logical*);
        const char* name;
        bool answer;
    };
    for (const Exists& e :
         {Exists{KX_KF_JQMGR_is_user_dfa_class_exists, "bracket", true},
          Exists{KX_KF_JQMGR_is_user_dfa_class_exists, "area_fn", false},
          Exists{KX_KF_JQMGR_is_user_dfa_func_exists, "area_fn", true},
          Exists{KX_KF_JQMGR_is_user_dfa_func_exists, "bracket", false},
          Exists{KX_KF_JQMGR_is_folder_exists, "f2", true}, Exists{KX_KF_JQMGR_is_folder_exists, "f3", false}}) {
        // Preset to the opposite of the expected answer, so a query that left its output untouched
        // would fail the check.
        yes = !e.answer;
        ASSERT_EQ(e.test(e.name, &yes), 0) << e.name;
        EXPECT_EQ(yes != 0, e.answer) << e.name;
    }
    // The manager's failure 920001 comes back as 943001, others as they are.
    EXPECT_EQ(KX_KF_JQMGR_ask_user_dfa_classes("nofolder", &n, &names), 943001);
    EXPECT_EQ(KX_KF_JQMGR_list_user_classes_referenced("noclass", &n, &names), 943001);
    // The manager's routine is scripted to fail, first with the code that is translated and then
    // with one that must pass through unchanged.
    host::control::return_status("JQMGR_KF_is_dfa_folder_exists", 920001);
    EXPECT_EQ(KX_KF_JQMGR_is_folder_exists("f1", &yes), 943001);
    host::control::return_status("JQMGR_KF_is_dfa_folder_exists", 920005);
    EXPECT_EQ(KX_KF_JQMGR_is_folder_exists("f1", &yes), 920005);
    EXPECT_EQ(KX_KF_JQMGR_is_folder_exists(nullptr, &yes), 1105004);
    EXPECT_EQ(KX_KF_JQMGR_ask_user_dfa_classes("f1", nullptr, &names), 1105005);
    // The scripted statuses are dropped before the manager is shut down, so they cannot affect the
    // calls that follow.
    host::control::clear_scripts();
    ASSERT_EQ(KX_JQMGR_terminate(), 0);
    std::filesystem::remove(db);
    std::filesystem::remove_all(db + ".files");
    // Marked as running without a database: the manager's own failure comes
    // back unchanged, the outputs cleared.
    ASSERT_EQ(KX_initialize(), 0);
    // The flag alone gets the queries past the check that answered 641106 above, so they reach a
    // manager that has no session.
    host::support::set_jqmanager_active(true);
    yes = 1;
    EXPECT_EQ(KX_KF_JQMGR_is_folder_exists("f1", &yes), JQMGR_ERR_NO_SESSION);
    EXPECT_FALSE(yes);
    n = -1;
    EXPECT_EQ(KX_KF_JQMGR_ask_user_dfa_classes("f1", &n, &names), JQMGR_ERR_NO_SESSION);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    // The file was removed above, so this shows that the failed queries did not create it again.
    EXPECT_FALSE(std::filesystem::exists(db));
}

TEST_F(KfCalls, FailedEditsLeaveTheKnowledgeTreeAsBefore) {
    // A rule that the update then refuses goes with the undo mark.
    host::control::return_status("UPDATE_do_update", 670111);
    EXPECT_EQ(KX_KF_create_rule("Root:", "x", "number", "1", nullptr), 670111);
    logical local = 1;
    ASSERT_EQ(KX_KF_is_local("Root:x", nullptr, &local), 0);
    EXPECT_FALSE(local);
    // The script has to go before the adoptions below, which would otherwise run with the failing
    // update still in place.
    host::control::clear_script("UPDATE_do_update");
    // Adoptions before an object that cannot be adopted go too.
    const double origin[3] = {0, 0, 0}, a[3] = {1, 2, 3};
    int body = 0;
    ZQ_BODY_make_block(origin, a, &body);
    // The order matters: the valid body comes first, so its adoption is already under way when the
    // unknown object makes the call fail.
    const tag objects[2] = {host::kernel::object_of(body), 999999u};
    KX_KF_instance_p_t* insts = nullptr;
    EXPECT_EQ(KX_KF_adopt_jq_objects(objects, 2, &insts), 1105004);
    const std::string chain = "Root:object_" + std::to_string(objects[0]) + ":";
    EXPECT_EQ(KBL_ask_instance(chain.c_str()), nullptr);
    // Adopting the same body alone succeeds under the same chain, which proves that its absence
    // above came from the rollback and not from a wrong name or an unsuitable body.
    ASSERT_EQ(KX_KF_adopt_jq_objects(objects, 1, &insts), 0);
    EXPECT_NE(KBL_ask_instance(chain.c_str()), nullptr);
    KX_free(insts);
}

}  // namespace

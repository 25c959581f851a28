// Clone settings round-tripped through the table of exports, the lists,
// part-name conversion codes, the continue flags of a clone from a log,
// callbacks and the retired entry points' kinds, dispositions and journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/apps/clone/clone.h"
#include "host/control/control.h"
#include "kx_clone.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using assem_fixture::AssemTest;

// Checks clone settings, naming rules, log runs and callbacks through the exported functions, with
// the host's journal and scripted statuses used where the effect lies below them. Most tests save
// the fixture's assembly, open a clone operation, add parts by full path and read back what was
// set. An operation may be left open at the end of a test, since TearDown closes it. Settings live
// in the operation and build on one another within a test, so the order of the steps matters.
class CloneOptionsTest : public AssemTest {
protected:
    // The fixture's assembly with every part saved: a clone copies files.
    void make_saved_assembly() {
        make_assembly();
        int n = 0;
        tag* parts = nullptr;
        int* codes = nullptr;
        // A failed assertion in this helper leaves the helper and not the test that called it; the
        // test is marked as failed but runs on. The arrays of parts and codes belong to the
        // caller.
        ASSERT_EQ(KX_PART_save_all(&n, &parts, &codes), 0);
        KX_free(parts);
        KX_free(codes);
    }
    void TearDown() override {
        // Ends an operation that the test left open; its status is ignored, as there may be none.
        // Scripted statuses are dropped next, so they cannot reach a later test, and the base
        // class goes last because the host is still needed for both.
        KX_CLONE_terminate();
        host::control::clear_scripts();
        AssemTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the host reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
};

// One row of a table-driven check: a setter and the query that must return the same text. The
// label names the row in failure messages and is also used to build its test value.
struct TextSetting {
    const char* what;
    int (*set)(const char*);
    int (*ask)(char**);
};
// The same pair for values kept for one part, whose name is the first argument of both functions.
struct PartTextSetting {
    const char* what;
    int (*set)(const char*, const char*);
    int (*ask)(const char*, char**);
};
// Whole numbers carry their test value in the row, since some settings accept just a small range
// and a common value would be refused.
struct IntSetting {
    const char* what;
    int (*set)(int);
    int (*ask)(int*);
    int value;
};

TEST_F(CloneOptionsTest, SettingsRoundTripThroughTheHost) {
    make_saved_assembly();
    // Settings belong to an operation, so one is opened and given a part before any is made.
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    ASSERT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 0);
    const std::string pin = path("pin.prt");
    const TextSetting texts[] = {
        {"root dir", KX_CLONE_set_assoc_file_root_dir, KX_CLONE_ask_assoc_file_root_dir},
        {"item type", KX_CLONE_set_def_item_type, KX_CLONE_ask_def_item_type},
        {"pdm name", KX_CLONE_set_def_pdm_name, KX_CLONE_ask_def_pdm_name},
        {"pdm desc", KX_CLONE_set_def_pdm_desc, KX_CLONE_ask_def_pdm_desc},
        {"owner", KX_CLONE_set_def_owner, KX_CLONE_ask_def_owner},
        {"group", KX_CLONE_set_def_group, KX_CLONE_ask_def_group},
        {"folder", KX_CLONE_set_def_folder, KX_CLONE_ask_def_folder},
        {"directory", KX_CLONE_set_def_directory, KX_CLONE_ask_def_directory},
    };
    // The counter runs on through both tables, so no two values are alike: "root dir #1" up to
    // "directory #8", then "part item type #9". A setter wired to the wrong field would show up as
    // a foreign text.
    int k = 0;
    for (const TextSetting& s : texts) {
        const std::string value = std::string(s.what) + " #" + std::to_string(++k);
        ASSERT_EQ(s.set(value.c_str()), 0) << s.what;
        // Starts as null so that a query which succeeds without giving a text is caught before the
        // string is built.
        char* out = nullptr;
        ASSERT_EQ(s.ask(&out), 0) << s.what;
        ASSERT_NE(out, nullptr) << s.what;
        EXPECT_EQ(std::string(out), value) << s.what;
        KX_free(out);
        // A null is no text: refused, and the value set stays.
        EXPECT_EQ(s.set(nullptr), KX_ERR_BAD_PARAM_1) << s.what;
        EXPECT_EQ(s.ask(nullptr), KX_ERR_BAD_PARAM_1) << s.what;
        // Asked again after the refused null, since a setter could return the error and still have
        // cleared the value.
        ASSERT_EQ(s.ask(&out), 0) << s.what;
        ASSERT_NE(out, nullptr) << s.what;
        EXPECT_EQ(std::string(out), value) << s.what;
        KX_free(out);
    }
    const PartTextSetting part_texts[] = {
        {"item type", KX_CLONE_set_item_type, KX_CLONE_ask_item_type},
        {"pdm name", KX_CLONE_set_pdm_name, KX_CLONE_ask_pdm_name},
        {"pdm desc", KX_CLONE_set_pdm_desc, KX_CLONE_ask_pdm_desc},
        {"owner", KX_CLONE_set_owner, KX_CLONE_ask_owner},
        {"group", KX_CLONE_set_group, KX_CLONE_ask_group},
        {"assoc dir", KX_CLONE_set_assoc_file_dir, KX_CLONE_ask_assoc_file_dir},
    };
    for (const PartTextSetting& s : part_texts) {
        const std::string value = std::string("part ") + s.what + " #" + std::to_string(++k);
        ASSERT_EQ(s.set(pin.c_str(), value.c_str()), 0) << s.what;
        char* out = nullptr;
        ASSERT_EQ(s.ask(pin.c_str(), &out), 0) << s.what;
        ASSERT_NE(out, nullptr) << s.what;
        EXPECT_EQ(std::string(out), value) << s.what;
        KX_free(out);
        // This name was not added to the operation, so there is no part to hold the value.
        EXPECT_EQ(s.set("elsewhere.prt", "x"), 3025003) << s.what;
    }
    // The values differ from row to row, and check-out takes a negative one to show that the sign
    // survives. The action and naming set here stay in force and are relied on at the end of the
    // test.
    const IntSetting ints[] = {
        {"action", KX_CLONE_set_def_action, KX_CLONE_ask_def_action, ASSY_CLONE_DISP_REPLACE},
        {"naming", KX_CLONE_set_def_naming, KX_CLONE_ask_def_naming, ASSY_CLONE_NAMING_DIRECTORY},
        {"check-in", KX_CLONE_set_def_ci, KX_CLONE_ask_def_ci, 7341},
        {"check-out", KX_CLONE_set_def_co, KX_CLONE_ask_def_co, -29},
        {"family", KX_CLONE_set_family_treatment, KX_CLONE_ask_family_treatment, 1},
    };
    for (const IntSetting& s : ints) {
        ASSERT_EQ(s.set(s.value), 0) << s.what;
        // Equal to none of the values in the table, so a query that writes nothing cannot pass.
        int out = -12345;
        ASSERT_EQ(s.ask(&out), 0) << s.what;
        EXPECT_EQ(out, s.value) << s.what;
    }
    // A default asked into no place is refused, not written through.
    for (int (*ask)(int*) : {KX_CLONE_ask_def_action, KX_CLONE_ask_def_naming, KX_CLONE_ask_def_ci,
                             KX_CLONE_ask_def_co})
        EXPECT_EQ(ask(nullptr), KX_ERR_BAD_PARAM_1);
    // Out of range values are refused, not kept.
    EXPECT_EQ(KX_CLONE_set_def_action(5), ASSY_CLONE_ERR_BAD_DISPOSITION);
    EXPECT_EQ(KX_CLONE_set_def_naming(-1), ASSY_CLONE_ERR_BAD_NAMING);
    EXPECT_EQ(KX_CLONE_set_family_treatment(2), ASSY_CLONE_ERR_BAD_VALUE);
    // The table left the family treatment at 1. Reading 1 after the refused 2 shows that the value
    // was checked before it was stored.
    int family = -1;
    ASSERT_EQ(KX_CLONE_ask_family_treatment(&family), 0);
    EXPECT_EQ(family, 1);
    ASSERT_EQ(KX_CLONE_set_family_treatment(0), 0);
    // Part values: check-in, check-out, the logicals.
    ASSERT_EQ(KX_CLONE_set_ci(pin.c_str(), 88), 0);
    ASSERT_EQ(KX_CLONE_set_co(pin.c_str(), 99), 0);
    // The part's 88 and 99 differ from the defaults 7341 and -29 set above, so an answer taken
    // from the defaults would be noticed.
    int ci = 0, co = 0;
    ASSERT_EQ(KX_CLONE_ask_ci(pin.c_str(), &ci), 0);
    ASSERT_EQ(KX_CLONE_ask_co(pin.c_str(), &co), 0);
    EXPECT_EQ(ci, 88);
    EXPECT_EQ(co, 99);
    logical copy = 0;
    // With the default at 1 and nothing set for the part, the part must answer 1. Its own 0 then
    // has to win over that default, which shows that 0 counts as a value and not as unset.
    ASSERT_EQ(KX_CLONE_set_def_assoc_file_copy(1), 0);
    ASSERT_EQ(KX_CLONE_ask_assoc_file_copy(pin.c_str(), &copy), 0);
    EXPECT_EQ(copy, 1);  // the default, the part having none of its own
    ASSERT_EQ(KX_CLONE_set_assoc_file_copy(pin.c_str(), 0), 0);
    ASSERT_EQ(KX_CLONE_ask_assoc_file_copy(pin.c_str(), &copy), 0);
    EXPECT_EQ(copy, 0);
    // A part without a new name: its technique and a null name.
    int naming = -1;
    // A non-null start value proves that the call itself writes the null. It is not a real address
    // and is neither read nor freed.
    char* new_name = reinterpret_cast<char*>(1);
    ASSERT_EQ(KX_CLONE_ask_naming(pin.c_str(), &naming, &new_name), 0);
    // The technique comes from the default set in the table of whole numbers, as the part has none
    // of its own.
    EXPECT_EQ(naming, ASSY_CLONE_NAMING_DIRECTORY);
    EXPECT_EQ(new_name, nullptr);
    logical under = 0;
    // The default action is still replace from that same table, and the part has no new name, so
    // it is not ready to be cloned.
    ASSERT_EQ(KX_CLONE_part_under_specified(pin.c_str(), &under), 0);
    EXPECT_EQ(under, 1);  // replace needs a name
}

TEST_F(CloneOptionsTest, NameRuleIsMadeThenChangedRenamingItsParts) {
    make_saved_assembly();
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    ASSERT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 0);
    ASSERT_EQ(KX_CLONE_add_part(path("block.prt").c_str()), 0);
    // Refused for its last value, the number of digits, which is 0 here and 3 and 1 in the rules
    // accepted below.
    EXPECT_EQ(KX_CLONE_set_name_rule({0, 3, 0}, nullptr), ASSY_CLONE_ERR_BAD_RULE);
    ASSERT_EQ(KX_CLONE_set_name_rule({1, 41, 3}, nullptr), 0);
    clone_naming_failures f{};
    // The first rule names nothing by itself; the parts get their names when the defaults are
    // applied.
    ASSERT_EQ(KX_CLONE_apply_defaults(&f), 0);
    char* name = nullptr;
    int naming = -1;
    ASSERT_EQ(KX_CLONE_ask_naming(path("block.prt").c_str(), &naming, &name), 0);
    // Numbering starts at the rule's second value and goes up by one for each part: pin.prt was
    // added first and takes 41, block.prt takes 42. Three digits make it 042, and the first value
    // of 1 puts it in front of the name.
    EXPECT_EQ(std::string(name), path("042_block.prt"));
    KX_free(name);
    // Changing the rule renames the parts at once, with no second call to apply the defaults, so a
    // place for naming failures is passed this time.
    ASSERT_EQ(KX_CLONE_set_name_rule({0, 5, 1}, &f), 0);
    ASSERT_EQ(KX_CLONE_ask_naming(path("block.prt").c_str(), &naming, &name), 0);
    // Counting starts again at 5, so block.prt gets 6, with one digit and, for a first value of 0,
    // behind the stem.
    EXPECT_EQ(std::string(name), path("block_6.prt"));
    KX_free(name);
}

TEST_F(CloneOptionsTest, AnInjectedFileCodeBecomesNegative) {
    make_saved_assembly();
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    host::control::return_status("CFI_add_extension", 1020005);
    // File codes lose their base of 1020000 and change sign: 1020005 becomes -5. The name is given
    // without .prt so that the host has an extension to add and reaches the scripted call.
    EXPECT_EQ(KX_CLONE_add_part(path("pin").c_str()), -5);
}

TEST_F(CloneOptionsTest, ContinueFlagsDecideWhetherTheLogIsPerformed) {
    make_saved_assembly();
    // Copies go to a directory of their own under their old leaves, so the presence of out/top.prt
    // tells whether the clone was performed.
    const std::string log = "KXCLONE\t1\nDEFAULT\tdirectory\t" + path("out") + "\nDEFAULT\tNAMING\t4\nASSEMBLY\t" +
                            path("top.prt") + "\nEND\n";
    write("run.log", log);
    std::filesystem::create_directory(path("out"));
    // 720091: a part of the assembly has unsaved changes.
    PART_set_modified(block_);
    // The unsaved change is covered by the second flag. With {1, 0} the run stops before it writes
    // a file; with {0, 1} below, the same log is performed.
    EXPECT_EQ(KX_CLONE_execute_log_file(1, path("run.log").c_str(), {1, 0}), ASSY_CLONE_ERR_MODIFIED);
    EXPECT_FALSE(std::filesystem::exists(path("out/top.prt")));
    // The stopped run leaves its operation open, so it is ended before the next one starts.
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    ASSERT_EQ(KX_CLONE_execute_log_file(1, path("run.log").c_str(), {0, 1}), 0);
    EXPECT_TRUE(std::filesystem::exists(path("out/top.prt")));
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    // 641037 from reading the log counts with 720090.
    std::filesystem::remove_all(path("out"));
    // Emptied so that a top.prt found later can come just from the runs that follow.
    std::filesystem::create_directory(path("out"));
    // The script stands in for the real read and stays in force for both runs below. With {0, 1}
    // the code is returned, as the second flag does not cover it; with {1, 0} the first flag lets
    // the run go on.
    host::control::return_status("ASSY_read_clone_log", 641037);
    EXPECT_EQ(KX_CLONE_execute_log_file(1, path("run.log").c_str(), {0, 1}), 641037);
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    // The scripted read adds nothing: the perform has no part to clone.
    EXPECT_EQ(KX_CLONE_execute_log_file(1, path("run.log").c_str(), {1, 0}), 0);
    EXPECT_FALSE(std::filesystem::exists(path("out/top.prt")));
}

TEST_F(CloneOptionsTest, MissingComponentFileGivesALoadStatusEntry) {
    make_saved_assembly();
    // Removed after saving, so top.prt still refers to a file that is no longer there.
    std::filesystem::remove(path("block.prt"));
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    load_status st{};
    // An error status and a filled load status come back together, so the caller has arrays to
    // free even though the call failed.
    EXPECT_EQ(KX_CLONE_add_assembly(path("top.prt").c_str(), &st), ASSY_CLONE_ERR_LOAD_FAILURES);
    // Must hold before the first entry is read.
    ASSERT_EQ(st.n_parts, 1);
    EXPECT_EQ(std::string(st.file_names[0]), path("block.prt"));
    KX_free_string_array(st.n_parts, st.file_names);
    KX_free(st.statuses);
}

// Record of what the notifications reported. The test passes its address as the callback's data,
// so it must live as long as the callback is registered.
struct Seen {
    std::vector<std::string> cloned;
    int ended = 0;
};
void on_clone(int event, const char* old_name, const char* new_name, void* data) {
    auto* seen = static_cast<Seen*>(data);
    // Event 1 stands for one cloned part and gives both names, stored as old>new. Any other event
    // counts as an ending, so an unexpected one would push the count past the 1 that the test
    // wants.
    if (event == 1) seen->cloned.push_back(std::string(old_name) + ">" + new_name);
    else ++seen->ended;
}
// Changes the leaf and leaves the directory alone, since an altered path would point elsewhere on
// a case-sensitive file system. A proposed pin_1.prt becomes PIN_1.PRT.
int upper_case(const char*, const char* proposed, char* out, void*) {
    std::string s = proposed;
    const std::size_t slash = s.find_last_of('/');
    // Without a slash the search gives npos, and adding one wraps it to 0, so the whole name is
    // converted.
    for (std::size_t i = slash + 1; i < s.size(); ++i) s[i] = static_cast<char>(std::toupper(s[i]));
    std::snprintf(out, 257, "%s", s.c_str());
    // With 1 the text in out is taken as the new name, as the test's expected file shows.
    return 1;
}

TEST_F(CloneOptionsTest, CallbacksNeedNoOperationAndSeeThePerform) {
    make_saved_assembly();
    Seen seen;
    unsigned int id = 0;
    // Registered before any operation exists, and still in force for the one opened further down.
    ASSERT_EQ(KX_CLONE_register_ntfy_callback("watch", on_clone, &seen, 0, 1, &id), 0);
    ASSERT_EQ(KX_CLONE_register_cvt_callback("upper", upper_case, nullptr, 0, 1, &id), 0);
    int n = 0;
    char** names = nullptr;
    clone_notify_fn* fns = nullptr;
    void** data = nullptr;
    ASSERT_EQ(KX_CLONE_ask_ntfy_callbacks(&n, &names, &fns, &data), 0);
    // Checked before the first name is read. The three arrays belong to the caller and are freed
    // separately.
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(names[0], "watch");
    KX_free_string_array(n, names);
    KX_free(fns);
    KX_free(data);
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    ASSERT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 0);
    // Numbering starts at 1 with one digit, so the rule proposes pin_1.prt. The conversion
    // callback then sees that name and changes its case.
    ASSERT_EQ(KX_CLONE_set_name_rule({0, 1, 1}, nullptr), 0);
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_apply_defaults(&f), 0);
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    // The pair holds the converted name, so the conversion ran before the notification was sent.
    // One part gives one entry, and the ending is reported once.
    EXPECT_EQ(seen.cloned, (std::vector<std::string>{path("pin.prt") + ">" + path("PIN_1.PRT")}));
    EXPECT_EQ(seen.ended, 1);
    // The data pointer is part of the match, so it has to be the address given at registration.
    EXPECT_EQ(KX_CLONE_remove_ntfy_callback("watch", on_clone, &seen), 0);
    EXPECT_EQ(KX_CLONE_remove_cvt_callback("upper", upper_case, nullptr), 0);
    // The callback is already gone, so the same removal now finds nothing and is refused.
    EXPECT_EQ(KX_CLONE_remove_cvt_callback("upper", upper_case, nullptr), ASSY_CLONE_ERR_BAD_VALUE);
}

TEST_F(CloneOptionsTest, RetiredEntryPointsChooseKindsExchangeDispositionsAndReport) {
    make_saved_assembly();
    ASSERT_EQ(KX_set_retiring_flag(2), 0);
    // Taken before the calls so that the check at the end measures the difference and not a total
    // that earlier tests may have raised.
    const int names_before = kx::session_state().retired_names;
    // The journal is searched by call name below, so older entries would upset the counts and the
    // indexes.
    host::control::clear_journal();
    // Kind 1 without a second name (it then fails to name the assembly,
    // before any default is set); caller's disposition 1 reaches the host
    // as 0, and 0 as 1.
    KX_ASSEM_clone_create_log_file(path("top.prt").c_str(), nullptr, path("a.log").c_str(), 0, 0, nullptr);
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(path("top.prt").c_str(), path("t2.prt").c_str(), path("b.log").c_str(),
                                             1, 0, nullptr),
              0);
    KX_ASSEM_clone_create_log_file(path("top.prt").c_str(), path("t3.prt").c_str(), path("c.log").c_str(), 0, 0,
                                   nullptr);
    const auto made = host::control::calls("ASSY_create_clone_object");
    // All three calls create a clone object, the one without a second name included. It fails
    // before it sets a disposition, which is why the next list has two entries.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].arg[0], 1);
    EXPECT_EQ(made[1].arg[0], 0);  // two plain names
    const auto disp = host::control::calls("ASSY_set_clone_default_disp");
    ASSERT_EQ(disp.size(), 2u);
    // These are the second and third calls: the caller's 1 arrives as 0, and the caller's 0 as 1.
    EXPECT_EQ(disp[0].arg[1], 0);
    EXPECT_EQ(disp[1].arg[1], 1);
    // Three calls of the same retired function add one, as names are counted and not calls.
    EXPECT_EQ(kx::session_state().retired_names, names_before + 1);
    // No clone object is left, although the test has not ended an operation itself, so the retired
    // function closes its own, also after a failure.
    EXPECT_EQ(ASSY__clone_ask_clone_object(), 0u);
}

}  // namespace

// Cloning: the operation's states against the exports, part names, the
// clone of TOP/SUB/BLOCK/PIN checked file by file, dry runs, the log file
// both ways and the retired entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/apps/clone/clone.h"
#include "host/control/control.h"
#include "kx_clone.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using assem_fixture::AssemTest;

// Reads raw bytes for exact comparison. A file that cannot be opened gives an empty string, so a
// search for expected text in a missing log fails instead of throwing.
std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the component names from the file on disk, not from the loaded part, so it shows what a
// clone really wrote. The names are returned as full paths to compare directly with path().
std::vector<std::string> components_of(const std::string& file) {
    host::parts::FileSummary s;
    EXPECT_EQ(host::parts::read_summary(file, s), 0) << file;
    // Relative names lie in the listing part's directory.
    const std::string dir = std::filesystem::path(file).parent_path().string() + "/";
    // A relative name is completed with the listing part's directory: "sub_08.prt" in
    // /w/top_07.prt becomes "/w/sub_08.prt". Absolute and empty names stay as they are.
    for (std::string& c : s.components)
        if (!c.empty() && c[0] != '/') c = dir + c;
    return s.components;
}

// Fetches the placement and drops the three strings that come with it. They are freed whatever the
// status; the pointers start as null so that a refused call leaves nothing stray to free. Use t
// only when the result is true.
bool transform_of(tag occ, double t[16]) {
    char *file = nullptr, *set = nullptr, *name = nullptr;
    const int st = ASSY_ask_component_data(occ, &file, &set, &name, t);
    SM_free(file);
    SM_free(set);
    SM_free(name);
    return st == 0;
}

// The fixture adds saved parts, a byte-level snapshot of the originals and a standard clone
// definition. Tests take them in that order: save, snapshot, define, perform, compare.
class CloneTest : public AssemTest {
protected:
    // The fixture's assembly with every part saved: a clone copies files.
    void make_saved_assembly() {
        make_assembly();
        int n = 0;
        tag* parts = nullptr;
        int* codes = nullptr;
        ASSERT_EQ(KX_PART_save_all(&n, &parts, &codes), 0);
        KX_free(parts);
        KX_free(codes);
    }
    // Ends any operation a test left defined and clears the log-file name, which is held apart
    // from the operation, so neither reaches the next test.
    void TearDown() override {
        KX_CLONE_terminate();
        AssemTest::TearDown();
    }
    // Takes the snapshot from disk, so it must follow make_saved_assembly() and come before the
    // perform. Without it expect_originals_unchanged() loops over an empty map and checks nothing.
    void originals() {
        for (const char* f : {"top.prt", "sub.prt", "block.prt", "pin.prt"}) saved_[f] = bytes_of(path(f));
    }
    void expect_originals_unchanged() {
        for (const auto& [f, b] : saved_) EXPECT_EQ(bytes_of(path(f)), b) << f;
    }
    // TOP cloned with PIN retained, the rest named by the rule {suffix, 7, 2}.
    void define_clone() {
        ASSERT_EQ(KX_CLONE_initialise(1), 0);
        load_status st{};
        ASSERT_EQ(KX_CLONE_add_assembly(path("top.prt").c_str(), &st), 0);
        EXPECT_EQ(st.n_parts, 0);
        // The rule appends a number that starts at 7 and has two digits: top_07, sub_08, block_09.
        ASSERT_EQ(KX_CLONE_set_name_rule({0, 7, 2}, nullptr), 0);
        // PIN is set to retain before the defaults are applied, so it gets no new name and uses up
        // no number of the rule.
        ASSERT_EQ(KX_CLONE_set_action(path("pin.prt").c_str(), ASSY_CLONE_DISP_RETAIN, 0), 0);
        clone_naming_failures f{};
        ASSERT_EQ(KX_CLONE_init_naming_failures(&f), 0);
        // This step fixes the new names, so tests can ask for them, or put a file in the way of
        // one, before the perform. Zero failures means that each part to be cloned was named.
        ASSERT_EQ(KX_CLONE_apply_defaults(&f), 0);
        EXPECT_EQ(f.n, 0);
    }
    std::map<std::string, std::string> saved_;
};

// Walks one operation through its states. The codes seen here are 3025001 for no operation,
// 3025002 for a call barred during an iteration, 3025003 for a part not held, 3025004 for a second
// initialise and 3025005 for no iteration under way.
TEST_F(CloneTest, LifecycleAnswersEachExportInEachState) {
    make_saved_assembly();
    char* name = nullptr;
    // Idle.
    EXPECT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 3025001);
    EXPECT_EQ(KX_CLONE_start_iteration(), 3025001);
    EXPECT_EQ(KX_CLONE_iterate(&name), 3025001);
    EXPECT_EQ(KX_CLONE_set_def_action(1), 3025001);
    EXPECT_EQ(KX_CLONE_set_family_treatment(0), 3025001);
    EXPECT_EQ(KX_CLONE_terminate(), 0);
    // Defined.
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    EXPECT_EQ(KX_CLONE_initialise(1), 3025004);
    EXPECT_EQ(KX_CLONE_iterate(&name), 3025005);
    EXPECT_EQ(KX_CLONE_stop_iteration(), 3025005);
    ASSERT_EQ(KX_CLONE_add_part(path("pin").c_str()), 0);  // the extension is added
    ASSERT_EQ(KX_CLONE_add_part(path("block.prt").c_str()), 0);
    // The unknown part is refused with its own code even though the output pointer is null.
    EXPECT_EQ(KX_CLONE_ask_action("nothing.prt", nullptr), 3025003);
    // Iterating.
    ASSERT_EQ(KX_CLONE_start_iteration(), 0);
    EXPECT_EQ(KX_CLONE_start_iteration(), 3025002);
    EXPECT_EQ(KX_CLONE_add_part(path("top.prt").c_str()), 3025002);
    EXPECT_EQ(KX_CLONE_set_def_action(ASSY_CLONE_DISP_RETAIN), 0);  // settings are allowed
    std::vector<std::string> seen;
    // Two parts take three steps: the third answers 0 with a null name and ends the iteration. The
    // parts come in the order they were added.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(KX_CLONE_iterate(&name), 0);
        if (!name) break;
        seen.emplace_back(name);
        KX_free(name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{path("pin.prt"), path("block.prt")}));
    EXPECT_EQ(KX_CLONE_stop_iteration(), 3025005);  // the last iterate ended it
    EXPECT_EQ(KX_CLONE_terminate(), 0);
    EXPECT_EQ(KX_CLONE_start_iteration(), 3025001);
}

// Every export against each state of the operation: Idle (none), Defined
// (PIN added), Iterating (an iteration started).
TEST_F(CloneTest, LifecycleTable) {
    make_saved_assembly();
    const std::string pin = path("pin.prt");
    char* text = nullptr;
    int value = 0;
    logical flag = 0;
    clone_naming_failures f{};
    clone_log_file_failure lf{};
    load_status st{};
    // A row holds one call and the code expected of it in each of the three states. The calls
    // capture the locals above by reference, so their output lands in shared variables that the
    // loop must clear after each use.
    struct Row {
        const char* what;
        std::function<int()> call;
        int idle, defined, iterating;
    };
    // PIN is held without a new name, so perform_clone and apply_defaults answer with naming
    // failures in both states that have an operation. The load names a log that does not exist,
    // which is reported as a syntax error.
    const Row rows[] = {
        {"add_part", [&] { return KX_CLONE_add_part(path("block.prt").c_str()); }, 3025001, 0, 3025002},
        {"add_assembly", [&] { return KX_CLONE_add_assembly(path("sub.prt").c_str(), &st); }, 3025001, 0, 3025002},
        {"load_logfile", [&] { return KX_CLONE_load_logfile(path("none.log").c_str(), &f, &lf, &st); }, 3025001,
         ASSY_CLONE_ERR_LOG_SYNTAX, 3025002},
        {"start_iteration", [&] { return KX_CLONE_start_iteration(); }, 3025001, 0, 3025002},
        {"iterate", [&] { return KX_CLONE_iterate(&text); }, 3025001, 3025005, 0},
        {"stop_iteration", [&] { return KX_CLONE_stop_iteration(); }, 3025001, 3025005, 0},
        {"initialise", [&] { return KX_CLONE_initialise(1); }, 0, 3025004, 3025004},
        {"perform_clone", [&] { return KX_CLONE_perform_clone(&f); }, 3025001, ASSY_CLONE_ERR_NAMING_FAILURES,
         ASSY_CLONE_ERR_NAMING_FAILURES},
        {"set_logfile", [&] { return KX_CLONE_set_logfile(nullptr); }, 0, 0, 0},
        {"ask_logfile", [&] { return KX_CLONE_ask_logfile(&text); }, 0, 0, 0},
        {"init_naming_failures", [&] { return KX_CLONE_init_naming_failures(&f); }, 3025001, 0, 0},
        {"init_log_file_failure", [&] { return KX_CLONE_init_log_file_failure(&lf); }, 3025001, 0, 0},
        {"apply_defaults", [&] { return KX_CLONE_apply_defaults(&f); }, 3025001, ASSY_CLONE_ERR_NAMING_FAILURES,
         ASSY_CLONE_ERR_NAMING_FAILURES},
        {"unapply_defaults", [&] { return KX_CLONE_unapply_defaults(1); }, 3025001, 0, 0},
        {"reset_to_default", [&] { return KX_CLONE_reset_to_default(); }, 3025001, 0, 0},
        {"generate_report", [&] { return KX_CLONE_generate_report(); }, 3025001, 0, 0},
        {"ask_operation_class", [&] { return KX_CLONE_ask_operation_class(&value); }, 3025001, 0, 0},
        {"set_def_action", [&] { return KX_CLONE_set_def_action(0); }, 3025001, 0, 0},
        {"ask_dryrun", [&] { return KX_CLONE_ask_dryrun(&flag); }, 3025001, 0, 0},
        {"set_action", [&] { return KX_CLONE_set_action(pin.c_str(), 0, 0); }, 3025001, 0, 0},
        {"set_action of a part not held", [&] { return KX_CLONE_set_action(path("top.prt").c_str(), 0, 0); },
         3025001, 3025003, 3025003},
        {"ask_part_state", [&] { return KX_CLONE_ask_part_state(pin.c_str(), &value); }, 3025001, 0, 0},
        {"set_family_treatment", [&] { return KX_CLONE_set_family_treatment(0); }, 3025001, 0, 0},
        {"terminate", [&] { return KX_CLONE_terminate(); }, 0, 0, 0},
    };
    for (const Row& r : rows) {
        for (int state = 0; state < 3; ++state) {
            // The state is rebuilt from nothing for each call, because a row such as terminate or
            // initialise changes it. One row's effect therefore cannot reach the next.
            ASSERT_EQ(KX_CLONE_terminate(), 0);
            if (state > 0) {
                ASSERT_EQ(KX_CLONE_initialise(1), 0);
                ASSERT_EQ(KX_CLONE_add_part(pin.c_str()), 0);
            }
            if (state > 1) {
                ASSERT_EQ(KX_CLONE_start_iteration(), 0);
            }
            const int expected = state == 0 ? r.idle : state == 1 ? r.defined : r.iterating;
            EXPECT_EQ(r.call(), expected) << r.what << " in state " << state;
            // Some calls hand back a string, such as iterate with a part's name. It is freed and
            // reset here so that the next call starts from null.
            if (text) KX_free(text);
            text = nullptr;
            clone_naming_failures empty{};
            // The arrays are released only when the count says there are entries. The record is
            // then zeroed, or the next pass would free the same arrays again.
            if (f.n != 0) {
                KX_free_string_array(f.n, f.names);
                KX_free_string_array(f.n, f.new_names);
                KX_free(f.statuses);
            }
            f = empty;
            if (st.n_parts != 0) {
                KX_free_string_array(st.n_parts, st.file_names);
                KX_free(st.statuses);
            }
            st = load_status{};
            KX_free(lf.text);
            KX_free(lf.message);
            lf = clone_log_file_failure{};
        }
    }
}

TEST_F(CloneTest, PartNamesResolveOrAreRefused) {
    make_saved_assembly();
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    // The file really exists, so the refusal is about its not being a part file and not about a
    // missing name.
    std::ofstream(path("notes.txt")) << "x";
    EXPECT_EQ(KX_CLONE_add_part(path("notes.txt").c_str()), 641020);
    EXPECT_EQ(KX_CLONE_add_part("@DB/"), 943004);  // no manager session
    // Past the file interface's 259 characters: its code, negated; past
    // the clone record's 256: the clone's refusal.
    EXPECT_EQ(KX_CLONE_add_part(path(std::string(300, 'a') + ".prt").c_str()), -4);
    // The length is made exact for any test directory shorter than 254 characters: with a base of
    // 30, 224 letters and the 4 of ".prt" give 258. That lies between the two limits, so the file
    // interface accepts the name and the clone record refuses it.
    const std::string base = path("");
    const std::string long_name = base + std::string(258 - base.size() - 4, 'b') + ".prt";
    ASSERT_EQ(long_name.size(), 258u);
    EXPECT_EQ(KX_CLONE_add_part(long_name.c_str()), ASSY_CLONE_ERR_NAME_TOO_LONG);
}

TEST_F(CloneTest, CloneWritesNewFilesNamingNewChildrenAndRetainedPin) {
    make_saved_assembly();
    originals();
    define_clone();
    char* new_name = nullptr;
    int naming = -1;
    // The new name can be asked before the perform, as define_clone() has already applied the
    // rule.
    ASSERT_EQ(KX_CLONE_ask_naming(path("sub.prt").c_str(), &naming, &new_name), 0);
    ASSERT_NE(new_name, nullptr);
    const std::string sub_new = new_name;
    KX_free(new_name);
    double props_before[15], sub_before[16];
    // Mass properties and SUB's placement are taken from the original while it is displayed,
    // before the clone is opened in its place.
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props_before);
    const tag old_sub = assem_fixture::child_named(host::assembly::root_occurrence(), "sub.prt");
    ASSERT_TRUE(transform_of(old_sub, sub_before));
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    // The rule numbers the parts in the order of the tree: top, sub, block.
    EXPECT_EQ(components_of(path("top_07.prt")), (std::vector<std::string>{path("sub_08.prt"), path("block_09.prt")}));
    EXPECT_EQ(sub_new, path("sub_08.prt"));
    EXPECT_EQ(components_of(path("sub_08.prt")), (std::vector<std::string>{path("pin.prt"), path("block_09.prt")}));
    // PIN would have been the fourth part numbered, hence 10. Its absence shows that a retained
    // part is not copied.
    EXPECT_FALSE(std::filesystem::exists(path("pin_10.prt")));
    int state = -1;
    // The operation is still defined after the perform, so it can be asked about its parts.
    EXPECT_EQ(KX_CLONE_ask_part_state(path("top.prt").c_str(), &state), 0);
    EXPECT_EQ(state, ASSY_CLONE_STATE_CLONED);
    expect_originals_unchanged();
    // The new assembly opens and weighs what the original weighs.
    tag top = NULL_TAG;
    load_status st{};
    ASSERT_EQ(KX_PART_open(path("top_07.prt").c_str(), &top, &st), 0);
    EXPECT_EQ(st.n_parts, 0);
    // root_occurrence() follows the displayed part, so the new top has to be displayed before its
    // children are looked up.
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    const tag sub = assem_fixture::child_named(host::assembly::root_occurrence(), "sub_08.prt");
    ASSERT_NE(sub, NULL_TAG);
    EXPECT_NE(assem_fixture::child_named(sub, "pin.prt"), NULL_TAG);
    EXPECT_NE(assem_fixture::child_named(sub, "block_09.prt"), NULL_TAG);
    double props_after[15], sub_after[16];
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props_after);
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(props_after[i], props_before[i], 1e-6 * (1 + std::abs(props_before[i]))) << i;
    ASSERT_TRUE(transform_of(sub, sub_after));
    // The placement is held to an absolute 1e-12, much tighter than the relative 1e-6 of the mass
    // properties.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(sub_after[i], sub_before[i], 1e-12) << i;
}

TEST_F(CloneTest, DryRunNeedsALogAndCopiesNothing) {
    make_saved_assembly();
    define_clone();
    ASSERT_EQ(KX_CLONE_set_dryrun(1), 0);
    // The refusal for the missing log does not use up the operation: once a log file is named, the
    // same definition performs.
    EXPECT_EQ(KX_CLONE_perform_clone(nullptr), 3025006);
    ASSERT_EQ(KX_CLONE_set_logfile(path("clone.log").c_str()), 0);
    ASSERT_EQ(KX_CLONE_perform_clone(nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(path("top_07.prt")));
    const std::string log = bytes_of(path("clone.log"));
    // rfind with position 0 can match only at the start, so this checks that the log begins with
    // its header line.
    EXPECT_EQ(log.rfind("KXCLONE\t1\n", 0), 0u);
    EXPECT_NE(log.find("NEWNAME\t" + path("sub_08.prt")), std::string::npos);
    // The dry run's operation must end here; the run from a log would otherwise be refused with
    // 3025004.
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    // The log drives the same clone.
    ASSERT_EQ(KX_CLONE_execute_log_file(1, path("clone.log").c_str(), {0, 0}), 0);
    EXPECT_EQ(components_of(path("top_07.prt")), (std::vector<std::string>{path("sub_08.prt"), path("block_09.prt")}));
    EXPECT_EQ(components_of(path("sub_08.prt")), (std::vector<std::string>{path("pin.prt"), path("block_09.prt")}));
}

// The log-file name is the interface's own, held apart from the operation:
// set before any operation exists it is answered back, and the run from a
// log (which makes its own operation) opens it in its perform step; only
// terminate clears it.
TEST_F(CloneTest, ALogFileNameSetWithoutAnOperationIsOpenedByTheRunFromALog) {
    make_saved_assembly();
    // This first dry run serves to produce a log that can be run later. The terminate after it
    // clears both the operation and the log-file name.
    define_clone();
    ASSERT_EQ(KX_CLONE_set_dryrun(1), 0);
    ASSERT_EQ(KX_CLONE_set_logfile(path("clone.log").c_str()), 0);
    ASSERT_EQ(KX_CLONE_perform_clone(nullptr), 0);
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    // The pointer is first aimed at itself, a value that is certainly not null, so the null found
    // afterwards must have been written by the call.
    char* held = reinterpret_cast<char*>(&held);
    ASSERT_EQ(KX_CLONE_ask_logfile(&held), 0);
    EXPECT_EQ(held, nullptr);
    ASSERT_EQ(KX_CLONE_set_logfile(path("again.log").c_str()), 0);
    ASSERT_EQ(KX_CLONE_ask_logfile(&held), 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::string(held), path("again.log"));
    KX_free(held);
    // Two logs are in play: clone.log is read and drives the clone, while again.log, the name
    // held, is written by its perform step.
    ASSERT_EQ(KX_CLONE_execute_log_file(1, path("clone.log").c_str(), {0, 0}), 0);
    EXPECT_EQ(components_of(path("top_07.prt")), (std::vector<std::string>{path("sub_08.prt"), path("block_09.prt")}));
    const std::string again = bytes_of(path("again.log"));
    EXPECT_EQ(again.rfind("KXCLONE\t1\n", 0), 0u);
    EXPECT_NE(again.find("NEWNAME\t" + path("sub_08.prt")), std::string::npos);
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    held = reinterpret_cast<char*>(&held);
    ASSERT_EQ(KX_CLONE_ask_logfile(&held), 0);
    EXPECT_EQ(held, nullptr);
}

TEST_F(CloneTest, LogThatDoesNotParseNamesItsLineAndClonesNothing) {
    make_saved_assembly();
    std::ofstream(path("bad.log")) << "KXCLONE\t1\nCLASS\t1\nWHAT\tnow\nEND\n";
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    clone_naming_failures f{};
    clone_log_file_failure lf{};
    load_status st{};
    ASSERT_EQ(KX_CLONE_init_log_file_failure(&lf), 0);
    EXPECT_EQ(KX_CLONE_load_logfile(path("bad.log").c_str(), &f, &lf, &st), ASSY_CLONE_ERR_LOG_SYNTAX);
    EXPECT_EQ(lf.line, 3);
    EXPECT_STREQ(lf.text, "WHAT\tnow");
    KX_free(lf.text);
    KX_free(lf.message);
    // An operation without parts can still be iterated: the first step answers 0 with a null name.
    ASSERT_EQ(KX_CLONE_start_iteration(), 0);
    char* name = nullptr;
    EXPECT_EQ(KX_CLONE_iterate(&name), 0);
    EXPECT_EQ(name, nullptr);  // no part was added
}

TEST_F(CloneTest, CreateLogFilePerformsAndWritesTheLog) {
    make_saved_assembly();
    originals();
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    // A default directory set in one operation ends with it. The composite below makes a fresh
    // operation and so has no directory, which is what the expected naming failures rest on.
    ASSERT_EQ(KX_CLONE_set_def_directory(path("out").c_str()), 0);
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    std::filesystem::create_directory(path("out"));
    // Default naming 4: the same leaf names in the default directory,
    // which the composite cannot set: without it every part fails to name.
    clone_defaults d{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_DIRECTORY, nullptr};
    EXPECT_EQ(KX_CLONE_create_log_file(1, path("top.prt").c_str(), path("c.log").c_str(), &d),
              ASSY_CLONE_ERR_NAMING_FAILURES);
    char* held = nullptr;
    ASSERT_EQ(KX_CLONE_ask_logfile(&held), 0);
    ASSERT_NE(held, nullptr);  // held across the failing perform
    KX_free(held);
    // The composite's failed perform leaves its operation defined. Supplying the directory and
    // applying the defaults again lets the same operation finish, with the log still going to the
    // name held.
    ASSERT_EQ(KX_CLONE_set_def_directory(path("out").c_str()), 0);
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_apply_defaults(&f), 0);
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    EXPECT_TRUE(std::filesystem::exists(path("out/top.prt")));
    EXPECT_TRUE(std::filesystem::exists(path("c.log")));
    // With clone as the default action PIN is copied as well, so SUB's new file points to the
    // copies in "out" and not to the originals.
    EXPECT_EQ(components_of(path("out/sub.prt")), (std::vector<std::string>{path("out/pin.prt"), path("out/block.prt")}));
    expect_originals_unchanged();
}

// The auto-translation routine of the tests: "ct_" before the leaf name.
int prefix_ct(const char* old_name, char* out) {
    // Keeps the directory and changes the leaf: /w/top.prt becomes /w/ct_top.prt. The result goes
    // into the caller's buffer, bounded at ASSY_CLONE_MAX_NAME characters and the terminator; a
    // longer name would be cut. Returning 0 reports success.
    const std::filesystem::path p(old_name);
    std::snprintf(out, ASSY_CLONE_MAX_NAME + 1, "%s", (p.parent_path() / ("ct_" + p.filename().string())).c_str());
    return 0;
}

TEST_F(CloneTest, CreateLogFileClonesByTheAutoTranslationRoutine) {
    make_saved_assembly();
    originals();
    // The routine is registered with the host and not with one operation. It is therefore removed
    // right after the call and before its status is asserted, so that a failure here cannot leave
    // it set for later tests.
    ASSERT_EQ(ASSY_clone_set_auto_trans_fn(prefix_ct), 0);
    clone_defaults d{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    const int st = KX_CLONE_create_log_file(1, path("top.prt").c_str(), path("ct.log").c_str(), &d);
    ASSY_clone_set_auto_trans_fn(nullptr);
    ASSERT_EQ(st, 0);
    // No part is retained in this run, so PIN gets a translated name too, unlike in the clones
    // made by define_clone().
    EXPECT_EQ(components_of(path("ct_top.prt")), (std::vector<std::string>{path("ct_sub.prt"), path("ct_block.prt")}));
    EXPECT_EQ(components_of(path("ct_sub.prt")), (std::vector<std::string>{path("ct_pin.prt"), path("ct_block.prt")}));
    EXPECT_NE(bytes_of(path("ct.log")).find("NEWNAME\t" + path("ct_pin.prt")), std::string::npos);
    // The operation stays defined, the log-file name held, until terminated.
    char* held = nullptr;
    ASSERT_EQ(KX_CLONE_ask_logfile(&held), 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::string(held), path("ct.log"));
    KX_free(held);
    // A second initialise answering 3025004 is the proof that the composite left its operation
    // defined.
    EXPECT_EQ(KX_CLONE_initialise(1), 3025004);
    expect_originals_unchanged();
}

// Without a defaults record, an assembly or a log file the composites
// refuse that argument before they make an operation: nothing is defined,
// held or written, and a call with every argument then runs from the start.
TEST_F(CloneTest, CreateLogFileWithoutDefaultsIsRefusedBeforeAnything) {
    make_saved_assembly();
    originals();
    const std::string top = path("top.prt"), log = path("n.log");
    clone_defaults given{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    // The number in the expected code is the position of the missing argument, for example
    // KX_ERR_BAD_PARAM_3 for the log-file name of the create call.
    struct Row {
        const char* what;
        std::function<int()> call;
        int code;
    } rows[] = {
        {"no assembly", [&] { return KX_CLONE_create_log_file(1, nullptr, log.c_str(), &given); }, KX_ERR_BAD_PARAM_2},
        {"no log file", [&] { return KX_CLONE_create_log_file(1, top.c_str(), nullptr, &given); }, KX_ERR_BAD_PARAM_3},
        {"no defaults", [&] { return KX_CLONE_create_log_file(1, top.c_str(), log.c_str(), nullptr); },
         KX_ERR_BAD_PARAM_4},
        {"no log to run", [&] { return KX_CLONE_execute_log_file(1, nullptr, clone_continue_flags{1, 1}); },
         KX_ERR_BAD_PARAM_2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.call(), r.code) << r.what;
        EXPECT_EQ(KX_CLONE_initialise(1), 0) << r.what;  // no operation was made (else 3025004)
        // Ends the operation that the check itself just made; otherwise the next row would be
        // refused for that and not for its argument.
        ASSERT_EQ(KX_CLONE_terminate(), 0);
    }
    // None of the refused calls may have created the log. The complete call below writes to this
    // same name, so the check has to come first.
    EXPECT_FALSE(std::filesystem::exists(path("n.log")));
    ASSERT_EQ(ASSY_clone_set_auto_trans_fn(prefix_ct), 0);
    clone_defaults d{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    const int st = KX_CLONE_create_log_file(1, path("top.prt").c_str(), path("n.log").c_str(), &d);
    ASSY_clone_set_auto_trans_fn(nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(std::filesystem::exists(path("n.log")));
    expect_originals_unchanged();
}

// An operation already defined is the first refusal of both composites: it
// wins over a missing argument, and the defined operation stays as it was.
TEST_F(CloneTest, CompositesRefuseAnExistingOperationBeforeTheirArguments) {
    // Class 3 serves as a marker: the composites below pass class 2, so a replaced operation would
    // answer 2. No parts are made, since the refusal comes before any file is needed.
    ASSERT_EQ(KX_CLONE_initialise(3), 0);
    ASSERT_EQ(KX_CLONE_set_def_naming(ASSY_CLONE_NAMING_TRANSLATE), 0);
    const std::string top = path("top.prt"), log = path("e.log");
    clone_defaults given{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    struct Row {
        const char* what;
        std::function<int()> call;
    } rows[] = {
        {"create, no assembly", [&] { return KX_CLONE_create_log_file(2, nullptr, log.c_str(), &given); }},
        {"create, no defaults", [&] { return KX_CLONE_create_log_file(2, top.c_str(), log.c_str(), nullptr); }},
        {"create, every argument", [&] { return KX_CLONE_create_log_file(2, top.c_str(), log.c_str(), &given); }},
        {"execute, no log file", [&] { return KX_CLONE_execute_log_file(2, nullptr, clone_continue_flags{1, 1}); }},
    };
    for (const Row& r : rows) {
        // Two of the rows lack an argument that would otherwise have a refusal of its own and one
        // is complete, yet the existing operation decides the answer for each.
        EXPECT_EQ(r.call(), 3025004) << r.what;
        int cls = -1, naming = -1;
        EXPECT_EQ(KX_CLONE_ask_operation_class(&cls), 0) << r.what;
        EXPECT_EQ(cls, 3) << r.what;
        EXPECT_EQ(KX_CLONE_ask_def_naming(&naming), 0) << r.what;
        EXPECT_EQ(naming, ASSY_CLONE_NAMING_TRANSLATE) << r.what;
    }
    // The composites were given this log name, and a refused call must not have opened it.
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(KX_CLONE_terminate(), 0);
}

TEST_F(CloneTest, ContinueFlagsDecideAfterLoadOutcomes) {
    make_saved_assembly();
    // A log naming an assembly whose file is missing: 720090.
    std::ofstream(path("missing.log")) << "KXCLONE\t1\nASSEMBLY\t" << path("gone.prt") << "\nEND\n";
    EXPECT_EQ(KX_CLONE_execute_log_file(1, path("missing.log").c_str(), {0, 0}), ASSY_CLONE_ERR_NO_ASSEMBLY);
    EXPECT_EQ(KX_CLONE_terminate(), 0);
}

TEST_F(CloneTest, PerformThatFailsRemovesWhatItWrote) {
    make_saved_assembly();
    originals();
    define_clone();
    // The obstacle is placed after define_clone() has fixed the names, on the name that BLOCK will
    // get. TOP and SUB have free names, so their absence afterwards shows that nothing of the
    // clone remains.
    std::ofstream(path("block_09.prt")) << "in the way";
    clone_naming_failures f{};
    EXPECT_EQ(KX_CLONE_perform_clone(&f), ASSY_CLONE_ERR_TARGET_EXISTS);
    EXPECT_FALSE(std::filesystem::exists(path("top_07.prt")));
    EXPECT_FALSE(std::filesystem::exists(path("sub_08.prt")));
    // The file in the way must survive with its own text: it is neither overwritten by the clone
    // nor removed by the clean-up.
    EXPECT_EQ(bytes_of(path("block_09.prt")), "in the way");
    expect_originals_unchanged();
}

TEST_F(CloneTest, AssociatedFilesFollowTheirPartAndManagerNamesAreRefused) {
    make_saved_assembly();
    // Each text file shares the stem of its part file, which is what ties them: block.txt goes
    // with block.prt and its copy follows the new stem as block_09.txt.
    std::ofstream(path("block.txt")) << "notes of the block";
    std::ofstream(path("sub.txt")) << "notes of the subassembly";
    define_clone();
    // No manager session is started in this fixture, so a name in the manager's form is refused as
    // it is set, before any perform.
    EXPECT_EQ(KX_CLONE_set_naming(path("pin.prt").c_str(), ASSY_CLONE_NAMING_USER, "@DB/pin/A"),
              ASSY_CLONE_ERR_PDM_UNAVAILABLE);
    ASSERT_EQ(KX_CLONE_set_def_assoc_file_copy(1), 0);
    // SUB switches the copying off for itself while the default is on, so the two text files must
    // end differently.
    ASSERT_EQ(KX_CLONE_set_assoc_file_copy(path("sub.prt").c_str(), 0), 0);
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    EXPECT_EQ(bytes_of(path("block_09.txt")), "notes of the block");
    EXPECT_EQ(bytes_of(path("block.txt")), "notes of the block");
    EXPECT_FALSE(std::filesystem::exists(path("sub_08.txt")));  // its own setting wins over the default
}

// Kept at namespace scope, so the jump buffer does not belong to the test function's frame.
jmp_buf g_caller;

// A host error inside a retired entry point reaches the caller's handler,
// with the clone object already terminated and unregistered.
TEST_F(CloneTest, RetiredEntryPointLetsAHostErrorThroughAfterEndingItsClone) {
    make_saved_assembly();
    // Scripts the host to raise error 670099 when the named routine is reached, so the failure
    // happens inside the entry point while its clone object exists.
    host::control::raise_on("ASSY_apply_clone_defaults", 670099, 1);
    // Names made before the jump: nothing of the frame between is unwound.
    const std::string top = path("top.prt"), copy = path("t2.prt"), log = path("r.log");
    // Static storage gives the handler a definite value on both sides of the jump; a local
    // variable changed after setjmp would have none once longjmp returns.
    static int handler;
    handler = KX_ERROR_set_handler(g_caller);
    ASSERT_GE(handler, 0);
    // setjmp answers 0 on the first pass and the entry point is called. When the error jumps back
    // it answers non-zero and the else branch checks the code. Returning normally from the call is
    // the failure here, and the handler is then cancelled by hand.
    if (setjmp(g_caller) == 0) {
        KX_ASSEM_clone_create_log_file(top.c_str(), copy.c_str(), log.c_str(), 1, 0, nullptr);
        KX_ERROR_cancel_handler(handler);
        ADD_FAILURE() << "no error reached the handler";
    } else {
        EXPECT_EQ(KX_ERROR_ask_failure_code(), 670099);
    }
    // The scripted error is removed before anything else runs, so later calls of that routine
    // behave normally again.
    host::control::clear_script("ASSY_apply_clone_defaults");
    EXPECT_EQ(ASSY__clone_ask_clone_object(), 0u);
    EXPECT_EQ(KX_CLONE_initialise(1), 0);  // not 3025004
    EXPECT_FALSE(std::filesystem::exists(path("t2.prt")));
}

TEST_F(CloneTest, NonMasterListsHandOverEveryNodeAndReturnTheFirstFailure) {
    make_saved_assembly();
    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    ASSERT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 0);
    // Without a manager session both types are unknown. The list is linked from its tail, with
    // "text" as the head node and "drawing" behind it.
    clone_nm_copy_entry second{const_cast<char*>("drawing"), 1, nullptr};
    clone_nm_copy_entry first{const_cast<char*>("text"), 0, &second};
    EXPECT_EQ(KX_CLONE_set_def_nm_copy(&first), ASSY_CLONE_ERR_UNKNOWN_NM_TYPE);
    EXPECT_EQ(KX_CLONE_set_nm_copy(path("pin.prt").c_str(), &first), ASSY_CLONE_ERR_UNKNOWN_NM_TYPE);
    // A null list is accepted as an empty one, while a list with unknown types is refused.
    EXPECT_EQ(KX_CLONE_set_nm_copy(path("pin.prt").c_str(), nullptr), 0);
    // Starts from a pointer that is not null and is never followed, so the null below must come
    // from the call. It also shows that the refused list left no default behind.
    clone_nm_copy_entry* list = reinterpret_cast<clone_nm_copy_entry*>(1);
    EXPECT_EQ(KX_CLONE_ask_def_nm_copy(&list), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(CloneTest, RetiredEntryPointsWriteAndRunALogAndLeaveNoOperation) {
    make_saved_assembly();
    originals();
    const std::string top = path("top.prt"), copy = path("t2.prt"), log = path("r.log");
    // Without a second name and without an auto-translation routine the
    // assembly gets no name.
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), nullptr, log.c_str(), 0, 0, nullptr),
              ASSY_CLONE_ERR_NAMING_FAILURES);
    EXPECT_EQ(ASSY__clone_ask_clone_object(), 0u);  // terminated and unregistered
    EXPECT_EQ(KX_CLONE_initialise(1), 0);            // a later clone is not refused
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    // Disposition 7 and naming 9 are out of range, and each is tried with the other argument
    // valid, so the two codes tell which one was refused.
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), copy.c_str(), log.c_str(), 7, 0, nullptr),
              ASSY_CLONE_ERR_BAD_DISPOSITION);
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), copy.c_str(), log.c_str(), 1, 9, nullptr),
              ASSY_CLONE_ERR_BAD_NAMING);
    // Disposition 1 reaches the host as retain: TOP alone is cloned, as t2.
    ASSERT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), copy.c_str(), log.c_str(), 1, 0, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));  // a dry run
    // The copy's name stands in the log although no file was written, and that log is what the
    // execute call below works from.
    EXPECT_NE(bytes_of(log).find("NEWNAME\t" + copy), std::string::npos);
    ASSERT_EQ(KX_ASSEM_clone_execute_log_file(top.c_str(), copy.c_str(), log.c_str(), {0, 0}), 0);
    // SUB and BLOCK were retained, so the new top still refers to the original files and no
    // further copies are named.
    EXPECT_EQ(components_of(copy), (std::vector<std::string>{path("sub.prt"), path("block.prt")}));
    EXPECT_EQ(ASSY__clone_ask_clone_object(), 0u);
    expect_originals_unchanged();
}

}  // namespace

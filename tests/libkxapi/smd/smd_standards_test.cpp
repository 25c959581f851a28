// Sheet-metal standards: where the standards file is found, scripts that
// define rows, fail, source another or call exit, queries completed with
// the work part's defaults, and a part and features checked against the
// rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/apps/smd/smdutl.h"
#include "host/base/services/error.h"
#include "tests/libkxapi/smd/smd_fixture.h"

namespace {

using smdtest::TempDir;

// A row whose material names where the script came from.
std::string row_of(const std::string& material) { return "smd_std " + material + " 2 {3 4.5}\n"; }

// The material of the row for thickness 2 that the standards hold, or
// "none".
std::string material_loaded() {
    KX_SMD_std_result_p_t r = nullptr;
    // Only one row is ever loaded here: ask each candidate in turn.
    for (const char* m : {"Caller", "FromPwd", "FromLibrary", "FromRoot"}) {
        const std::string q = std::string("MATERIAL ") + m + " THICKNESS 2";
        const int st = KX_SMD_ask_standards(q.c_str(), &r);
        const bool found = st == 0 && r && r->kind == 0;
        KX_SMD_free_std_results(r);
        if (found) return m;
    }
    return "none";
}

void start() {
    smdtest::fresh();
    smdtest::plate();
    ASSERT_EQ(KX_SMD_initialize(), 0);
}

// Where "jqsmd_def.std" is looked for: each variable set to a directory
// that holds it, to one that does not, empty or unset.
TEST(SmdStandards, FileFoundInTheCallersNameThenTheVariablesInOrder) {
    TempDir d("lookup");
    const std::string caller = d.write("mine.std", row_of("Caller"));
    const std::string pwd = d.dir("pwd"), lib = d.dir("lib"), root = d.dir("root"), empty = d.dir("empty");
    d.write("pwd/jqsmd_def.std", row_of("FromPwd"));
    d.write("lib/jqsmd_def.std", row_of("FromLibrary"));
    d.write("root/jqsmd_def.std", row_of("FromRoot"));
    const std::string missing = (d.path / "missing.std").string();
    const std::string far(300, 'x');  // a directory whose path would be over 256 characters
    struct Case {
        const char* what;
        std::string file;
        const char* pwd;
        const char* lib;
        const char* root;
        int status;
        const char* loaded;
    };
    const char* kUnset = nullptr;
    const Case cases[] = {
        {"the caller's file although the library is set", caller, kUnset, lib.c_str(), kUnset, 0, "Caller"},
        {"PWD first", missing, pwd.c_str(), lib.c_str(), root.c_str(), 0, "FromPwd"},
        {"PWD without the file", missing, empty.c_str(), lib.c_str(), root.c_str(), 0, "FromLibrary"},
        {"PWD empty", missing, "", lib.c_str(), root.c_str(), 0, "FromLibrary"},
        {"PWD unset", missing, kUnset, lib.c_str(), root.c_str(), 0, "FromLibrary"},
        {"PWD over the path's length", missing, far.c_str(), lib.c_str(), root.c_str(), 0, "FromLibrary"},
        {"library empty", missing, kUnset, "", root.c_str(), 0, "FromRoot"},
        {"library without the file", missing, kUnset, empty.c_str(), root.c_str(), 0, "FromRoot"},
        {"root alone", missing, kUnset, kUnset, root.c_str(), 0, "FromRoot"},
        {"root empty", missing, kUnset, kUnset, "", KX_SMD_ERR_NO_STANDARDS_FILE, "none"},
        {"nothing set", missing, kUnset, kUnset, kUnset, KX_SMD_ERR_NO_STANDARDS_FILE, "none"},
        {"the caller's name is not tried in the directories", "jqsmd_other.std", pwd.c_str(), kUnset, kUnset, 0,
         "FromPwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const char* names[3] = {"PWD", "JQII_JQSMD_STDS_LIBRARY", "JQII_ROOT_DIR"};
        const char* values[3] = {c.pwd, c.lib, c.root};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) host::control::set_env(names[i], values[i]);
            else host::control::unset_env(names[i]);
        }
        EXPECT_EQ(KX_SMD_load_standards(c.file.c_str()), c.status);
        EXPECT_EQ(material_loaded(), c.loaded);
    }
}

TEST(SmdStandards, NameLengthAndTheChecksBeforeLoading) {
    smdtest::fresh();
    EXPECT_EQ(KX_SMD_load_standards("x"), KX_ERR_NOT_INITIALIZED);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(KX_SMD_load_standards("x"), KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED);
    ASSERT_EQ(KX_SMD_initialize(), 0);
    EXPECT_EQ(KX_SMD_load_standards("x"), KX_PART_ERR_NOT_LOADED);
    smdtest::plate();
    for (const char* v : {"PWD", "JQII_JQSMD_STDS_LIBRARY", "JQII_ROOT_DIR"}) host::control::unset_env(v);
    EXPECT_EQ(KX_SMD_load_standards(nullptr), KX_ERR_BAD_PARAM_1);
    // 256 characters is a name (not found), 257 is refused before any look.
    EXPECT_EQ(KX_SMD_load_standards(std::string(256, 'a').c_str()), KX_SMD_ERR_NO_STANDARDS_FILE);
    host::control::clear_journal();
    EXPECT_EQ(KX_SMD_load_standards(std::string(257, 'a').c_str()), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(host::control::call_count("fm1500_"), 0);
}

// Scripts run as any Tcl script: errors fail the load, a nested source
// works, and exit is an error instead of the end of the program.
TEST(SmdStandards, ScriptsDefineFailSourceAnotherAndCannotExit) {
    TempDir d("scripts");
    const std::string nested = d.write("nested.std", "smd_std Copper 1.2 {2}\n");
    struct Case {
        const char* what;
        std::string script;
        int status;
        int rows;
    };
    const Case cases[] = {
        {"defines", "smd_std Steel 2 {3 4.5} {(Radius+Thickness*0.44)*rad(Angle)}\nsmd_std Steel 3 {5}\n", 0, 2},
        {"a Tcl error after a row", "smd_std Steel 2 {3}\nerror \"no such grade\"\n", KX_SMD_ERR_STANDARDS_FAILED, 1},
        {"a bad radius", "smd_std Steel 2 {3 -1}\n", KX_SMD_ERR_STANDARDS_FAILED, 0},
        {"wrong arguments", "smd_std Steel\n", KX_SMD_ERR_STANDARDS_FAILED, 0},
        {"sources another", "smd_std Steel 2 {3}\nsource " + nested + "\n", 0, 2},
        {"calls exit", "smd_std Steel 2 {3}\nexit 3\nsmd_std Steel 4 {6}\n", KX_SMD_ERR_STANDARDS_FAILED, 1},
        {"clears", "smd_std Steel 2 {3}\nsmd_clear_stds\nsmd_std Brass 1 {1}\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const std::string file = d.write("script.std", c.script);
        EXPECT_EQ(KX_SMD_load_standards(file.c_str()), c.status);
        EXPECT_EQ(host::smdutl::standards_count(), c.rows);
    }
    // The process is still here, and the interpreter still serves.
    const std::string again = d.write("again.std", "smd_std Steel 2 {3}\n");
    EXPECT_EQ(KX_SMD_load_standards(again.c_str()), 0);
}

// The query as the host receives it: completed with the part's default
// material and thickness, material first, where it names neither spelling.
TEST(SmdStandards, QueryCompletedWithThePartsDefaults) {
    TempDir d("query");
    const std::string file =
        d.write("std.std", "smd_std Steel 2 {3 4.5} {(Radius+Thickness*0.44)*rad(Angle)}\nsmd_std Aluminium 1.5 {2.5}\n");
    start();
    ASSERT_EQ(KX_SMD_load_standards(file.c_str()), 0);
    // Defaults of the part that differ from the host's own.
    smd_general_prefs* g = nullptr;
    ASSERT_EQ(KX_SMD_ask_general_prefs(&g), 0);
    KX_free(g->matl_type);
    KX_free(g->thickness);
    std::string matl = "Aluminium", thick = "1.5";
    g->matl_type = matl.data();
    g->thickness = thick.data();
    ASSERT_EQ(KX_SMD_set_general_prefs(g), 0);
    KX_free(g->baf);
    KX_free(g);
    struct Case {
        const char* query;
        const char* received;
        int status;
    };
    const Case cases[] = {
        {"MATERIAL Steel THICKNESS 2", "MATERIAL Steel THICKNESS 2", 0},
        {"MATERIAL Steel", "MATERIAL Steel THICKNESS 1.5", 4},
        {"material steel", "material steel THICKNESS 1.5", 4},
        {"THICKNESS 2", "THICKNESS 2 MATERIAL Aluminium", 4},
        {"thickness 1.5", "thickness 1.5 MATERIAL Aluminium", 0},
        {"", " MATERIAL Aluminium THICKNESS 1.5", 0},
        {"MATERIAL Copper THICKNESS 2", "MATERIAL Copper THICKNESS 2", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        host::control::clear_journal();
        KX_SMD_std_result_p_t r = nullptr;
        EXPECT_EQ(KX_SMD_ask_standards(c.query, &r), c.status);
        const auto calls = host::control::calls("SMDUTL_ask_standards");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_STREQ(calls[0].text, c.received);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, c.status);
        EXPECT_EQ(KX_SMD_free_std_results(r), 0);
    }
    // The values the script set.
    KX_SMD_std_result_p_t r = nullptr;
    ASSERT_EQ(KX_SMD_ask_standards("MATERIAL Steel THICKNESS 2", &r), 0);
    EXPECT_STREQ(r->material, "Steel");
    EXPECT_DOUBLE_EQ(r->thickness, 2.0);
    ASSERT_EQ(r->n_radii, 2);
    EXPECT_DOUBLE_EQ(r->radii[0], 3.0);
    EXPECT_DOUBLE_EQ(r->radii[1], 4.5);
    EXPECT_STREQ(r->baf, "(Radius+Thickness*0.44)*rad(Angle)");
    EXPECT_EQ(KX_SMD_free_std_results(r), 0);
    EXPECT_EQ(KX_SMD_ask_standards(nullptr, &r), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_SMD_ask_standards("", nullptr), KX_ERR_BAD_PARAM_2);
}

// A flange of radius 1 where the standard says 3: both checks report it.
TEST(SmdStandards, FlangeOffTheStandardRadiusReportedByBothChecks) {
    TempDir d("check");
    const std::string file = d.write("std.std", "smd_std Steel 2 {3 4.5}\n");
    smdtest::fresh();
    const smdtest::Plate p = smdtest::plate();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    ASSERT_EQ(KX_SMD_load_standards(file.c_str()), 0);
    const tag bad = smdtest::flange(p, "1");
    ASSERT_NE(bad, NULL_TAG);

    KX_SMD_std_chk_result_p_t whole = nullptr;
    ASSERT_EQ(KX_SMD_chk_entire_part_stds(&whole), 0);
    ASSERT_EQ(whole->kind, 1);
    ASSERT_EQ(whole->count, 1);
    EXPECT_EQ(whole->violations[0].feature, bad);
    EXPECT_EQ(whole->violations[0].rule, 2);
    EXPECT_DOUBLE_EQ(whole->violations[0].value, 1.0);
    EXPECT_DOUBLE_EQ(whole->violations[0].standard, 3.0);
    EXPECT_EQ(KX_SMD_free_std_chk_results(whole), 0);

    KX_SMD_std_chk_result_p_t one = nullptr;
    ASSERT_EQ(KX_SMD_chk_feature_stds(&bad, 1, &one), 0);
    ASSERT_EQ(one->count, 1);
    EXPECT_EQ(one->violations[0].rule, 2);
    EXPECT_DOUBLE_EQ(one->violations[0].standard, 3.0);
    EXPECT_EQ(KX_SMD_free_std_chk_results(one), 0);

    // A thickness the material has no row for: the nearest one is named.
    const std::string thick = d.write("thick.std", "smd_clear_stds\nsmd_std Steel 3 {1}\nsmd_std Steel 6 {1}\n");
    ASSERT_EQ(KX_SMD_load_standards(thick.c_str()), 0);
    ASSERT_EQ(KX_SMD_chk_feature_stds(&bad, 1, &one), 0);
    ASSERT_EQ(one->count, 1);
    EXPECT_EQ(one->violations[0].rule, 1);
    EXPECT_DOUBLE_EQ(one->violations[0].value, 2.0);
    EXPECT_DOUBLE_EQ(one->violations[0].standard, 3.0);
    EXPECT_EQ(KX_SMD_free_std_chk_results(one), 0);

    // Bad input: null tags with a count, a negative count, no output.
    EXPECT_EQ(KX_SMD_chk_feature_stds(nullptr, 1, &one), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_SMD_chk_feature_stds(&bad, -1, &one), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_SMD_chk_feature_stds(&bad, 1, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_SMD_chk_entire_part_stds(nullptr), KX_ERR_BAD_PARAM_1);
    ASSERT_EQ(KX_SMD_chk_feature_stds(nullptr, 0, &one), 0);
    EXPECT_EQ(one->kind, 0);
    EXPECT_EQ(one->count, 0);
    EXPECT_EQ(KX_SMD_free_std_chk_results(one), 0);
}

// The band's one text, and the two codes of the standards without one.
TEST(SmdStandards, MessagesOfTheBand) {
    smdtest::fresh();
    ASSERT_EQ(KX_initialize(), 0);
    struct Case {
        int code;
        int answer;
        std::string text;
    };
    const Case cases[] = {
        {KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED, 0, "KX_SMD_initialize must be called by the main function"},
        {KX_SMD_ERR_STANDARDS_FAILED, 1, "NO error text found for error 1465002"},
        {KX_SMD_ERR_NO_STANDARDS_FILE, 1, "NO error text found for error 1465003"},
    };
    for (const Case& c : cases) {
        char message[KX_MESSAGE_BUFSIZE] = {};
        EXPECT_EQ(KX_get_fail_message(c.code, message), c.answer) << c.code;
        EXPECT_EQ(std::string(message), c.text);
    }
}

TEST(SmdStandards, RadiusOnTheStandardKeepsIt) {
    TempDir d("keep");
    const std::string file = d.write("std.std", "smd_std steel 2 {3 4.5}\n");
    smdtest::fresh();
    const smdtest::Plate p = smdtest::plate();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    ASSERT_EQ(KX_SMD_load_standards(file.c_str()), 0);
    ASSERT_NE(smdtest::flange(p, "4.5"), NULL_TAG);
    KX_SMD_std_chk_result_p_t whole = nullptr;
    ASSERT_EQ(KX_SMD_chk_entire_part_stds(&whole), 0);
    EXPECT_EQ(whole->kind, 0);
    EXPECT_EQ(whole->count, 0);
    EXPECT_EQ(KX_SMD_free_std_chk_results(whole), 0);
}

}  // namespace

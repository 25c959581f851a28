// Plug-in libraries in the host: the loader's search for lib<name>.so (the
// environment's directories in order, the one beside the host's library),
// its refusals and its load counts; the registry of plug-in meshers that a
// reset forgets; the MSC and VKI records' checks; the default 3-D library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_plugin.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/system/loader.h"
#include "tests/host/model/feature/feature_model_test.h"
#include "tests/support/scratch_dir.h"

namespace sf_plugin_test {

namespace fs = std::filesystem;
namespace ha = host::analysis;

// Where the build puts the plug-ins. The tests compare the loader's default directory with it and
// copy libraries from it into scratch directories, so the plug-ins must be built before these
// tests run.
const fs::path kBuiltPlugins = fs::path(KX_BINARY_DIR) / "lib" / "kx" / "plugins";

// KX_PLUGIN_PATH set to a value while it lives (unset again after).
struct HostPluginPath {
    // The last argument makes setenv replace a value that is already there. setenv copies the
    // text, so the string passed in may be a temporary.
    explicit HostPluginPath(const std::string& value) { ::setenv(LDR_PLUGIN_PATH_ENV, value.c_str(), 1); }
    ~HostPluginPath() { ::unsetenv(LDR_PLUGIN_PATH_ENV); }
    // Not copyable, because the end of a copy would unset the variable while the first object
    // still counts on it.
    HostPluginPath(const HostPluginPath&) = delete;
    HostPluginPath& operator=(const HostPluginPath&) = delete;
};

// Fixture for the loader tests. It clears the search path before each test, and its helpers make
// directories and place plug-ins in them under chosen names. A test then points the loader at
// those directories with a HostPluginPath, which has to live for as long as libraries are being
// loaded from them.
class PluginLoader : public FeatureModelTest {
protected:
    // The variable may be set in the shell that runs the tests. Left there, it would change the
    // directories seen by a test that expects the default one.
    void SetUp() override {
        FeatureModelTest::SetUp();
        ::unsetenv(LDR_PLUGIN_PATH_ENV);
    }
    // A directory of the scratch directory, made.
    fs::path dir(const char* name) const {
        const fs::path d = scratch_.path() / name;
        fs::create_directories(d);
        return d;
    }
    // The built plug-in `built` copied into `to` as lib<name>.so.
    static fs::path copy_plugin(const char* built, const fs::path& to, const std::string& name) {
        // The loader looks for lib<name>.so, so the name given here is the one to pass to
        // LDR_load_image, whatever the built library was called.
        const fs::path file = to / ("lib" + name + ".so");
        // Without overwrite_existing, copy_file throws when the target is already there.
        fs::copy_file(kBuiltPlugins / ("lib" + std::string(built) + ".so"), file, fs::copy_options::overwrite_existing);
        return file;
    }
    // As a member it is made before SetUp runs and lasts through the test body, so the copied
    // libraries stay on disk while they are loaded.
    kxtest::ScratchCwd scratch_{"kx_plugin_"};
};

TEST_F(PluginLoader, TheDefaultDirectoryLiesBesideTheHostLibrary) {
    const std::vector<std::string> dirs = host::loader::plugin_directories();
    ASSERT_EQ(dirs.size(), 1u);
    // Both sides are made canonical, since the loader may name the same directory through a link
    // or a path with ".." in it.
    EXPECT_EQ(fs::canonical(dirs[0]), fs::canonical(kBuiltPlugins));
    const std::string file = dirs[0] + "/libmscmtk.so";
    // The count may not start at 0, because the library lies in a directory shared with other
    // tests. Only the rise by one is checked.
    const int before = host::loader::loads(file.c_str());
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_MSC_MESHER), 0);
    EXPECT_NE(LDR_load_image("mscmtk", 0), nullptr);
    EXPECT_EQ(host::loader::loads(file.c_str()), before + 1);
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_MSC_MESHER), 1) << "its entry registered its mesher";
    // Loading one plug-in registers that plug-in's mesher and leaves the other one unregistered.
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 0);
    // The libraries the host does not build are found nowhere.
    for (const char* absent : {"ansysmtk", "hyperopt", "adams", SF_PLUGIN_DEFAULT_3D_LIBRARY})
        EXPECT_EQ(LDR_load_image(absent, 0), nullptr) << absent;
}

TEST_F(PluginLoader, TheEnvironmentsDirectoriesAreSearchedInOrderAndTheFirstHoldingTheFileDecides) {
    const fs::path empty = dir("empty"), first = dir("first"), second = dir("second");
    // The same library lies in two directories, so the load counts by full path tell which copy
    // was taken.
    const fs::path in_first = copy_plugin("vkimtk", first, "vkimtk");
    const fs::path in_second = copy_plugin("vkimtk", second, "vkimtk");
    // The doubled colon and the colon at the end make empty entries, which the loader drops. Three
    // directories are expected from this text; the one without any file stays in the list and the
    // search passes through it.
    const HostPluginPath path(empty.string() + "::" + first.string() + ":" + second.string() + ":");
    EXPECT_EQ(host::loader::plugin_directories(),
              (std::vector<std::string>{empty.string(), first.string(), second.string()}));
    const int before = host::loader::loads(in_first.c_str());
    void* handle = LDR_load_image("vkimtk", 0);
    ASSERT_NE(handle, nullptr);
    // A second load gives the same handle but still counts, which is why the count below has risen
    // by 2.
    EXPECT_EQ(LDR_load_image("vkimtk", 0), handle) << "the same library, loaded once more";
    EXPECT_EQ(host::loader::loads(in_first.c_str()), before + 2);
    // The search ended at the first directory that held the file, so the copy in the second was
    // not opened.
    EXPECT_EQ(host::loader::loads(in_second.c_str()), 0);
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 1);
    // A host reset forgets the registry; a new load registers again.
    host::control::reset();
    // The reset empties the registry although the library has been loaded before. The next load
    // has to run the entry routine again, or the mesher would stay unregistered.
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 0);
    EXPECT_NE(LDR_load_image("vkimtk", 0), nullptr);
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 1);
}

TEST_F(PluginLoader, NamesAndModesAreCheckedAndAFileThatIsNoPluginIsRefused) {
    const fs::path d = dir("names");
    const std::string longest(LDR_IMAGE_NAME_MAX, 'n');
    const std::string too_long(LDR_IMAGE_NAME_MAX + 1, 'n');
    const fs::path at_limit = copy_plugin("mscmtk", d, longest);
    // The file for the name that is too long does exist, so its refusal comes from the length and
    // not from a failed search.
    copy_plugin("mscmtk", d, too_long);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(d / "libjunk.so") << "not a library\n";
    // A real shared library that can be opened but has no plug-in entry routine. It gets further
    // than libjunk.so, which is no library at all.
    fs::copy_file(fs::path(KX_BINARY_DIR) / "lib" / "libkx_test_user_library.so", d / "libnoentry.so");
    const HostPluginPath path(d.string());
    struct Case {
        const char* what;
        const char* name;
        int mode;
    };
    // Each row is wrong in one way. The row for mode 1 uses the longest name, which loads with
    // mode 0 at the end of the test.
    const Case refused[] = {
        {"null name", nullptr, 0},
        {"empty name", "", 0},
        {"a directory in the name", "names/libmscmtk", 0},
        {"longer than the limit", too_long.c_str(), 0},
        {"mode 1", longest.c_str(), 1},
        {"no such file", "nowhere", 0},
        {"no library", "junk", 0},
        {"no entry routine", "noentry", 0},
    };
    for (const Case& c : refused) EXPECT_EQ(LDR_load_image(c.name, c.mode), nullptr) << c.what;
    const std::string noentry = (d / "libnoentry.so").string();
    EXPECT_EQ(host::loader::loads(noentry.c_str()), 0) << "its load is dropped again";
    const int before = host::loader::loads(at_limit.c_str());
    // The counterpart to the refusals: the same directory and path setting do load a good name, so
    // the refusals above are not due to the set-up.
    EXPECT_NE(LDR_load_image(longest.c_str(), 0), nullptr) << "a name of the longest length";
    EXPECT_EQ(host::loader::loads(at_limit.c_str()), before + 1);
}

TEST_F(PluginLoader, APluginWhoseEntryFailsIsNotLoaded) {
    const fs::path d = dir("failing");
    // The library itself is sound. The failure comes from the status forced on
    // SF_PLUGIN_register_mesher below, which the entry routine returns.
    const fs::path file = copy_plugin("vkimtk", d, "vkimtk");
    const HostPluginPath path(d.string());
    // The plug-in's registration is answered with a refusal: its entry
    // passes it on.
    host::control::return_status("SF_PLUGIN_register_mesher", SF_PLUGIN_ERR_BAD_MESHER);
    EXPECT_EQ(LDR_load_image("vkimtk", 0), nullptr);
    // The file is a copy in this test's own directory, so the count can be compared with 0 and not
    // with an earlier value.
    EXPECT_EQ(host::loader::loads(file.c_str()), 0) << "its load is dropped again";
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 0);
}

// A mesher for the registry tests, which need a pointer of the right type and do not mesh
// anything.
int count_calls(unsigned int) { return 0; }

TEST_F(PluginLoader, TheRegistryRefusesBadMeshersAndForgetsOnReset) {
    const std::string longest(SF_PLUGIN_NAME_MAX, 'm');
    const std::string too_long(SF_PLUGIN_NAME_MAX + 1, 'm');
    EXPECT_EQ(SF_PLUGIN_register_mesher(nullptr, count_calls), SF_PLUGIN_ERR_BAD_MESHER);
    EXPECT_EQ(SF_PLUGIN_register_mesher("", count_calls), SF_PLUGIN_ERR_BAD_MESHER);
    EXPECT_EQ(SF_PLUGIN_register_mesher(too_long.c_str(), count_calls), SF_PLUGIN_ERR_BAD_MESHER);
    EXPECT_EQ(SF_PLUGIN_register_mesher("X", nullptr), SF_PLUGIN_ERR_BAD_MESHER);
    // Asking about a name that could not be registered is answered with 0, like any unknown name,
    // and is no error.
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(too_long.c_str()), 0);
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered("X"), 0);
    EXPECT_EQ(SF_PLUGIN_register_mesher(longest.c_str(), count_calls), 0);
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(longest.c_str()), 1);
    host::control::reset();
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(longest.c_str()), 0);
}

// Adds a master part with a block to the loader fixture, so that recipes can be asked for on a
// real body. The plug-ins are left unloaded; a test that needs them loads them itself.
class PluginRecords : public PluginLoader {
protected:
    void SetUp() override {
        // Goes through PluginLoader and not straight to its base, so that the search path is
        // cleared here too.
        PluginLoader::SetUp();
        ha::create_master(part_, "");
        ASSERT_EQ(make("length=100"), 0);
        block_ = feature("BLOCK", {"length", "50", "20"}, {0, 0, 0});
        body_ = FREC_ask_body(block_);
    }
    // Fills the record in the order kind, size, sizing, growth, nodes. Only size and nodes are
    // left to the test.
    static SFVKI_parms_t vki(double size, int nodes) { return SFVKI_parms_t{2, size, 1, 50.0, nodes}; }
    unsigned int block_ = 0, body_ = 0;
};

TEST_F(PluginRecords, RecipesAreRefusedWhileTheirPluginIsNotLoaded) {
    const SFVKI_parms_t v = vki(10, 4);
    const SF_ATM2D_parms_t m{12.5, 3, 0};
    // Neither plug-in has been loaded in this test, so the refusal names the missing plug-in and
    // not the record.
    EXPECT_EQ(raised([&] { SFVKI_process_objects(1, &body_, &v); }), SF_PLUGIN_ERR_VKI_NOT_LOADED);
    EXPECT_EQ(raised([&] { SF_ATM2D_create_mesh_recipe(&m, 0, 0, 1, &body_); }), SF_PLUGIN_ERR_MSC_NOT_LOADED);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int meshes = -1;
    unsigned int* all = nullptr;
    SFOM_locate_all_meshes(part_, &meshes, &all);
    EXPECT_EQ(meshes, 0);
    SM_free(all);
}

TEST_F(PluginRecords, EveryFieldOfTheRecordsIsCheckedAtItsLimit) {
    // Both plug-ins have to be loaded first; otherwise each case would end with the not-loaded
    // error before its record is looked at.
    ASSERT_NE(LDR_load_image("vkimtk", 0), nullptr);
    ASSERT_NE(LDR_load_image("mscmtk", 0), nullptr);
    struct VkiCase {
        const char* what;
        SFVKI_parms_t parms;
        int code;  // 0: accepted (no object of its kind: no recipe)
    };
    const double nan = std::nan("");
    // Each refused row departs from {2, 10, 1, 50, 4} in one field. The last row is accepted and
    // holds growth at 0, the value just above the refused -0.5.
    const VkiCase vki_cases[] = {
        {"kind 3", {3, 10, 1, 50, 4}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"size 0", {2, 0, 1, 50, 4}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"size not a number", {2, nan, 1, 50, 4}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"sizing 2", {2, 10, 2, 50, 4}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"growth below 0", {2, 10, 1, -0.5, 4}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"8 nodes", {2, 10, 1, 50, 8}, SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"growth 0, 10 nodes", {2, 1e-3, 1, 0, 10}, 0},
    };
    const unsigned int face = 0;  // no object of the kind: accepted records make nothing
    // The inner check is reached only when the call returns, which is the accepted case: it must
    // then give 0, as there is nothing to mesh. When the call raises, the outer check compares the
    // code.
    for (const VkiCase& c : vki_cases)
        EXPECT_EQ(raised([&] { EXPECT_EQ(SFVKI_process_objects(1, &face, &c.parms), 0u); }), c.code) << c.what;
    struct MscCase {
        const char* what;
        SF_ATM2D_parms_t parms;
        int a, b;
        int code;
    };
    // 2 and 5 sides lie on either side of 3 and 4. The last row puts 99 in the third field and is
    // still accepted, so callers need not clear that field.
    const MscCase msc_cases[] = {
        {"size below 0", {-2.5, 3, 0}, 0, 0, SF_PLUGIN_ERR_BAD_MSC_PARMS},
        {"size infinite", {HUGE_VAL, 3, 0}, 0, 0, SF_PLUGIN_ERR_BAD_MSC_PARMS},
        {"2 sides", {12.5, 2, 0}, 0, 0, SF_PLUGIN_ERR_BAD_MSC_PARMS},
        {"5 sides", {12.5, 5, 0}, 0, 0, SF_PLUGIN_ERR_BAD_MSC_PARMS},
        {"reserved a", {12.5, 3, 0}, 1, 0, HOST_ERR_BAD_ARGUMENT},
        {"reserved b", {12.5, 3, 0}, 0, 7, HOST_ERR_BAD_ARGUMENT},
        {"4 sides, pad not read", {12.5, 4, 99}, 0, 0, 0},
    };
    for (const MscCase& c : msc_cases)
        EXPECT_EQ(raised([&] { EXPECT_EQ(SF_ATM2D_create_mesh_recipe(&c.parms, c.a, c.b, 1, &body_), 0u); }), c.code)
            << c.what;
    EXPECT_EQ(raised([&] { SFVKI_update_mesh(body_); }), SF_MESH_ERR_NOT_RECIPE);
}

TEST_F(PluginRecords, TheDefaultThreeDLibraryIsSelectedAndNamed) {
    EXPECT_STREQ(SFPPG_ask_3d_library(), "");
    // The call both stores the choice and returns the library's name, so the answer must match
    // what the ask function gives next.
    EXPECT_STREQ(SFPPG_set_default_3d_library(0), "vdmmtk");
    EXPECT_STREQ(SFPPG_ask_3d_library(), "vdmmtk");
    // The numbers on either side of 0 are refused, so 0 is the one choice tested here that works.
    EXPECT_EQ(raised([] { SFPPG_set_default_3d_library(1); }), SF_PLUGIN_ERR_BAD_CHOICE);
    EXPECT_EQ(raised([] { SFPPG_set_default_3d_library(-1); }), SF_PLUGIN_ERR_BAD_CHOICE);
    host::control::reset();
    EXPECT_STREQ(SFPPG_ask_3d_library(), "");
}

}  // namespace sf_plugin_test

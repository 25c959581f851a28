// Plug-in mesher libraries through the interface: the six loaders (before
// initialisation, the built libraries and those the system does not ship),
// VKI tetrahedra that fill the block, MSC plane meshes that cover a face,
// and the refusals while a library is not loaded or the input is wrong: no
// recipe, no mesh, no undo mark.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_plugin.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/platform/system/loader.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace plugin_test {

namespace fs = std::filesystem;
namespace ha = host::analysis;
namespace ho = host::objects;
using Point = std::array<double, 3>;

// Plug-in directory of the build tree. It serves here only as the source of a file to copy, since
// the default search finds the libraries without it.
const fs::path kShippedPlugins = fs::path(KX_BINARY_DIR) / "lib" / "kx" / "plugins";

// KX_PLUGIN_PATH set to a directory while it lives.
struct LibPluginPath {
    // The last argument 1 overwrites a value already set, so the given directory wins whatever the
    // environment held before.
    explicit LibPluginPath(const fs::path& dir) { ::setenv(LDR_PLUGIN_PATH_ENV, dir.c_str(), 1); }
    // The variable is removed, not put back to an earlier value. That matches the fixture, which
    // starts each test with it unset.
    ~LibPluginPath() { ::unsetenv(LDR_PLUGIN_PATH_ENV); }
    // Not copyable: the destructor of a copy would unset the variable while the first object still
    // relies on it.
    LibPluginPath(const LibPluginPath&) = delete;
    LibPluginPath& operator=(const LibPluginPath&) = delete;
};

// A loader with its name; the name goes only into failure messages.
struct Loader {
    const char* name;
    int (*load)();
};
// The order counts: TheShippedLibrariesLoadAndTheOthersAnswer1 matches these entries by index with
// its list of statuses, the two libraries that load first and the four absent ones after them.
const Loader kLoaders[] = {
    {"KX_SF_load_vki_mesh_lib", KX_SF_load_vki_mesh_lib},
    {"KX_SF_load_msc_mesh_lib", KX_SF_load_msc_mesh_lib},
    {"KX_SF_load_ansys_mesh_lib", KX_SF_load_ansys_mesh_lib},
    {"KX_SF_load_hypopt_lib", KX_SF_load_hypopt_lib},
    {"KX_SF_load_vdm_lib", KX_SF_load_vdm_lib},
    {"KX_SF_load_adams_lib", KX_SF_load_adams_lib},
};

Point pt_sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Right-handed product: (1,0,0) x (0,1,0) gives (0,0,1). The volume test relies on this sign to
// tell a well-ordered tetrahedron from an inverted one.
Point pt_cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double pt_dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double pt_norm(const Point& a) { return std::sqrt(pt_dot(a, a)); }

// Shared ground for the mesher tests. A test builds its part with tessaly_of_block, loads or
// registers the meshers it needs, and compares marks() and the part's object count before and
// after a call. The object count shows a recipe or mesh left behind, marks() an undo mark.
class PluginMeshes : public sftest::SfTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the search path is cleared: a directory inherited
        // from the shell would replace the default search and hide the shipped libraries.
        SfTest::SetUp();
        ::unsetenv(LDR_PLUGIN_PATH_ENV);
    }
    // A Tessaly part of the block's master, the work part; block_in_tess_
    // its linked block.
    void tessaly_of_block() {
        // The session is open once this has run, so tests that call it load libraries without a
        // KX_initialize of their own. A failed ASSERT here leaves only this helper; the test body
        // goes on, already marked as failed.
        master_with_block();
        tag tp = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tp), 0);
        tess_ = tp;
        block_in_tess_ = sftest::live_body_of(tp);
        ASSERT_NE(block_in_tess_, NULL_TAG);
    }
    // Adds the counts the interface gives for 0 and for 1, so a mark of either sort left behind
    // changes the sum. Tests compare two readings and never expect a fixed number.
    static int marks() {
        int n0 = 0, n1 = 0;
        KX_UNDO_ask_number_of_marks(0, &n0);
        KX_UNDO_ask_number_of_marks(1, &n1);
        return n0 + n1;
    }
    static Point node_point(tag node) { return ha::node_data(node)->point; }
    // Follows recipe, mesh, elements and nodes, and gives one list of points for each element in
    // the order the element stores its nodes. A ten-node tetrahedron gives ten points, so callers
    // that need corners alone must pick them.
    static std::vector<std::vector<Point>> corners_of(tag recipe) {
        std::vector<std::vector<Point>> out;
        for (tag e : ha::mesh_elements(ha::mesh_of_recipe(recipe))) {
            std::vector<Point> c;
            for (tag n : ha::element_data(e)->nodes) c.push_back(node_point(n));
            out.push_back(c);
        }
        return out;
    }
    // Fills the two parameters a caller controls and puts 77 into padding fields. A mesher that
    // took one of those fields for a parameter would then work with a wrong value instead of a
    // harmless zero.
    static KX_SF_vki_parms_t vki(double size, int nodes) {
        KX_SF_vki_parms_t p{};
        p.element_size = size;
        p.nodes_per_element = nodes;
        p.pad_0[0] = p.pad_16[1] = p.pad_36 = 77;  // not read
        return p;
    }

    // Both tags are null until tessaly_of_block has run. The save test writes tess_ anew when it
    // opens the part again; block_in_tess_ then still holds the tag from before the close.
    tag tess_ = NULL_TAG;
    tag block_in_tess_ = NULL_TAG;
};

// The offsets are a binary agreement: callers fill the KX record and the host keeps an SFVKI
// record, with the size at byte 8 and the node count at byte 32 in both. Bytes 16 to 31 carry
// sizing and growth_limit in the host's record but are padding in the caller's. Moving a field
// would make one side read another value without a compile error.
TEST(PluginRecords, TheVkiRecordKeepsItsFieldsWhereTheMeshersReadThem) {
    EXPECT_EQ(offsetof(KX_SF_vki_parms_t, element_size), 8u);
    EXPECT_EQ(offsetof(KX_SF_vki_parms_t, nodes_per_element), 32u);
    EXPECT_EQ(offsetof(KX_SF_msc_parms_t, element_size), 0u);
    EXPECT_EQ(offsetof(KX_SF_msc_parms_t, element_sides), 8u);
    EXPECT_EQ(offsetof(SFVKI_parms_t, element_size), 8u);
    EXPECT_EQ(offsetof(SFVKI_parms_t, sizing), 16u);
    EXPECT_EQ(offsetof(SFVKI_parms_t, growth_limit), 24u);
    EXPECT_EQ(offsetof(SFVKI_parms_t, nodes_per_element), 32u);
}

TEST_F(PluginMeshes, EachLoaderBeforeInitialisationAnswers1105000AndLoadsNothing) {
    const std::vector<std::string> dirs = host::loader::plugin_directories();
    const std::string searched = dirs.at(0) + "/libvkimtk.so";
    // Read first and compared later, so loads made earlier in the same process do not matter.
    const int before = host::loader::loads(searched.c_str());
    for (const Loader& l : kLoaders) EXPECT_EQ(l.load(), KX_ERR_NOT_INITIALIZED) << l.name;
    EXPECT_EQ(host::loader::loads(searched.c_str()), before);
    // A library that had been loaded would have put its mesher in the registry; an empty entry
    // confirms that the refusal came before the load.
    EXPECT_EQ(SF_PLUGIN_ask_mesher_registered(SF_PLUGIN_VKI_MESHER), 0);
}

TEST_F(PluginMeshes, TheShippedLibrariesLoadAndTheOthersAnswer1) {
    ASSERT_EQ(KX_initialize(), 0);
    // One status for each entry of kLoaders, in the same order: 0 for loaded, 1 for no library
    // found.
    const int expected[] = {0, 0, 1, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(kLoaders); ++i)
        EXPECT_EQ(kLoaders[i].load(), expected[i]) << kLoaders[i].name;
    EXPECT_STREQ(SFPPG_ask_3d_library(), "vdmmtk") << "the default 3-D library was selected to be named";
    // The default 3-D library's name is the file looked for.
    const fs::path dir = scratch_.path() / "vdm";
    fs::create_directories(dir);
    // The MSC library stands in under the file name built from "vdmmtk", lib + name + .so. The
    // loader answers 0 for it, so the file name decides what is found.
    fs::copy_file(kShippedPlugins / "libmscmtk.so", dir / "libvdmmtk.so");
    // Set only now, because from here on the search sees nothing but this directory. The VKI
    // loader that answered 0 above therefore answers 1 below: an earlier load does not stand in
    // for a failed search.
    const LibPluginPath path(dir);
    EXPECT_EQ(KX_SF_load_vdm_lib(), 0);
    EXPECT_EQ(KX_SF_load_vki_mesh_lib(), 1) << "the search is the environment's directory only";
}

// The mesh is checked by volume: if all tetrahedra are positive and their sum is the block's
// 100000, there is neither a hole nor an overlap that changes the total. The stored record is then
// compared with what was asked.
TEST_F(PluginMeshes, VkiTetrahedraFillTheBlock) {
    tessaly_of_block();
    ASSERT_EQ(KX_SF_load_vki_mesh_lib(), 0);
    struct Case {
        double size;
        int nodes;
    };
    // Covers both element forms, 4 and 10 nodes. Neither size divides the block's height of 20 (20
    // / 12.5 = 1.6), so the volume must also come out right where elements cannot all have the
    // asked size.
    for (const Case c : {Case{12.5, 4}, Case{17.5, 10}}) {
        const int before = marks();
        tag recipe = NULL_TAG;
        const KX_SF_vki_parms_t p = vki(c.size, c.nodes);
        ASSERT_EQ(KX_SF_create_vki_tet_mesh(1, &block_in_tess_, &p, &recipe), 0) << c.nodes;
        EXPECT_EQ(marks(), before) << "its mark goes once the mesh is made";
        double total = 0;
        for (const auto& e : corners_of(recipe)) {
            ASSERT_EQ(e.size(), std::size_t(c.nodes));
            // Signed volume from the first four nodes, which are the corners in the ten-node form
            // too. Corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) give 1 / 6; swapping two of them
            // gives -1 / 6, which the next check rejects.
            const double v = pt_dot(pt_sub(e[1], e[0]), pt_cross(pt_sub(e[2], e[0]), pt_sub(e[3], e[0]))) / 6;
            EXPECT_GT(v, 0);
            total += v;
        }
        EXPECT_NEAR(total, 100 * 50 * 20, 100000 * 1e-6) << c.nodes;
        // The host's record as the library built it.
        const ha::RecipeSpec* spec = ha::recipe_spec(recipe);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->mesher, SF_PLUGIN_VKI_MESHER);
        EXPECT_EQ(spec->size, c.size);
        SFVKI_parms_t kept{};
        // The length is checked before the copy, since memcpy would read past the end of a shorter
        // string. Copying into a real record also avoids reading the string's bytes through a
        // pointer that may not be aligned for it.
        ASSERT_EQ(spec->parms.size(), sizeof kept);
        std::memcpy(&kept, spec->parms.data(), sizeof kept);
        // The kind, the sizing and the growth limit are not among the caller's parameters: the
        // library supplies 2, 1 and 50.0. The size and the node count must be the caller's own.
        EXPECT_EQ(kept.kind, 2);
        EXPECT_EQ(kept.element_size, c.size);
        EXPECT_EQ(kept.sizing, 1);
        EXPECT_EQ(kept.growth_limit, 50.0);
        EXPECT_EQ(kept.nodes_per_element, c.nodes);
    }
}

// With no mesher to be found, each create call must answer its own "not loaded" status. The
// parameters and objects passed are otherwise good ones, so nothing else can be the reason for the
// refusal.
TEST_F(PluginMeshes, WithThePluginDirectoryEmptyTheMeshesAreRefused) {
    tessaly_of_block();
    const fs::path empty = scratch_.path() / "no_plugins";
    fs::create_directories(empty);
    const LibPluginPath path(empty);
    EXPECT_EQ(KX_SF_load_vki_mesh_lib(), 1);
    EXPECT_EQ(KX_SF_load_msc_mesh_lib(), 1);
    const tag top = sftest::flat_face(block_in_tess_, 2, 20);
    const std::size_t objects = ho::objects_of_part(tess_).size();
    const int before = marks();
    // A value other than NULL_TAG, so that the check after the call proves the output was written
    // on failure and not merely left alone.
    tag recipe = 7;
    const KX_SF_vki_parms_t v = vki(12.5, 4);
    EXPECT_EQ(KX_SF_create_vki_tet_mesh(1, &block_in_tess_, &v, &recipe), SF_PLUGIN_ERR_VKI_NOT_LOADED);
    EXPECT_EQ(recipe, NULL_TAG);
    recipe = 7;
    const KX_SF_msc_parms_t m{12.5, 3, 0};
    EXPECT_EQ(KX_SF_create_msc2d_mesh(1, &top, &m, &recipe), SF_PLUGIN_ERR_MSC_NOT_LOADED);
    EXPECT_EQ(recipe, NULL_TAG);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(ho::objects_of_part(tess_).size(), objects);
}

// A plane mesh is checked by area and by position: the elements must add up to the face's area,
// and each node must lie in the face's plane.
TEST_F(PluginMeshes, MscPlaneMeshesCoverTheirFace) {
    tessaly_of_block();
    ASSERT_EQ(KX_SF_load_msc_mesh_lib(), 0);
    struct Case {
        int axis;
        double at;
        double area;
        int sides;
    };
    // The top face z = 20 measures 100 x 50 and takes triangles; the side y = 0 measures 100 x 20
    // and takes quadrilaterals.
    const Case cases[] = {{2, 20, 100 * 50, 3}, {1, 0, 100 * 20, 4}};
    for (const Case& c : cases) {
        const tag face = sftest::flat_face(block_in_tess_, c.axis, c.at);
        ASSERT_NE(face, NULL_TAG);
        const int before = marks();
        tag recipe = NULL_TAG;
        const KX_SF_msc_parms_t p{7.5, c.sides, 0};
        ASSERT_EQ(KX_SF_create_msc2d_mesh(1, &face, &p, &recipe), 0) << c.sides;
        EXPECT_EQ(marks(), before);
        double total = 0;
        for (const auto& e : corners_of(recipe)) {
            ASSERT_EQ(e.size(), std::size_t(c.sides)) << "a four-sided planar face takes quadrilaterals";
            // Splits an element into a fan of triangles from its first node. A triangle runs once
            // (k = 1), a quadrilateral twice (k = 1 and 2): a unit square gives 1/2 + 1/2 = 1. The
            // norm has no sign, so an overlap raises the total instead of cancelling out.
            for (std::size_t k = 1; k + 1 < e.size(); ++k)
                total += pt_norm(pt_cross(pt_sub(e[k], e[0]), pt_sub(e[k + 1], e[0]))) / 2;
            for (const Point& q : e) EXPECT_NEAR(q[c.axis], c.at, 1e-9);
        }
        EXPECT_NEAR(total, c.area, c.area * 1e-9) << c.sides;
        EXPECT_EQ(ha::recipe_spec(recipe)->mesher, SF_PLUGIN_MSC_MESHER);
    }
}

// One recipe of each mesher is compared by mesher name, parameter bytes and element count before
// the save and after the parts have been closed and opened.
TEST_F(PluginMeshes, SavedAndOpenedAgainTheRecipesKeepTheirMesherRecordAndMesh) {
    tessaly_of_block();
    ASSERT_EQ(KX_SF_load_vki_mesh_lib(), 0);
    ASSERT_EQ(KX_SF_load_msc_mesh_lib(), 0);
    const tag top = sftest::flat_face(block_in_tess_, 2, 20);
    const KX_SF_vki_parms_t v = vki(22.5, 4);
    const KX_SF_msc_parms_t m{12.5, 4, 0};
    tag tets = NULL_TAG, plane = NULL_TAG;
    ASSERT_EQ(KX_SF_create_vki_tet_mesh(1, &block_in_tess_, &v, &tets), 0);
    ASSERT_EQ(KX_SF_create_msc2d_mesh(1, &top, &m, &plane), 0);
    struct Kept {
        std::string mesher, parms;
        std::size_t elements;
        // Compares member by member, and the vectors of Kept compare element by element, so the
        // order in which the part lists its recipes must also survive.
        bool operator==(const Kept&) const = default;
    };
    // Picks the recipes out of all objects of a part: recipe_spec gives null for anything else.
    const auto kept_of = [](tag part) {
        std::vector<Kept> out;
        for (tag o : ho::objects_of_part(part))
            if (const ha::RecipeSpec* spec = ha::recipe_spec(o))
                out.push_back({spec->mesher, spec->parms, ha::mesh_elements(ha::mesh_of_recipe(o)).size()});
        return out;
    };
    const std::vector<Kept> before = kept_of(tess_);
    // Guards the final comparison, which two empty lists would also pass.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(KX_PART_save(), 0);
    // KX_PART_save names no part, so the master is made the displayed part before its own save.
    // Both parts must be on disk before close_all discards them from the session.
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    // The master is opened first because the Tessaly part's block is linked to it. Each open
    // writes the new tag into the fixture's member; the tags from before the close are no longer
    // valid.
    for (auto [file, part] : {std::pair{"master.prt", &master_}, std::pair{"tp.prt", &tess_}}) {
        load_status status{};
        ASSERT_EQ(KX_PART_open(file, part, &status), 0) << file;
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
    EXPECT_EQ(kept_of(tess_), before);
}

// One refused call. The lambdas capture nothing, so they convert to this plain function pointer;
// each receives both the block and the face and uses the one it needs.
struct Refused {
    const char* what;
    int (*call)(tag block, tag face, tag* out);
    int status;
};

// Both libraries are loaded first, so a refusal here comes from the input and not from an absent
// mesher.
TEST_F(PluginMeshes, EmptyOrWrongInputMakesNothing) {
    tessaly_of_block();
    ASSERT_EQ(KX_SF_load_vki_mesh_lib(), 0);
    ASSERT_EQ(KX_SF_load_msc_mesh_lib(), 0);
    const tag top = sftest::flat_face(block_in_tess_, 2, 20);
    const Refused cases[] = {
        {"vki count 0",
         [](tag b, tag, tag* o) {
             // The empty braces zero the padding; 10 is the element size and 4 the node count. The
             // parameters are good, so the count of 0 alone is refused.
             const KX_SF_vki_parms_t p{{}, 10, {}, 4, 0};
             return KX_SF_create_vki_tet_mesh(0, &b, &p, o);
         },
         KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"vki no objects",
         [](tag, tag, tag* o) {
             const KX_SF_vki_parms_t p{{}, 10, {}, 4, 0};
             return KX_SF_create_vki_tet_mesh(1, nullptr, &p, o);
         },
         KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"msc count 0",
         [](tag, tag f, tag* o) {
             const KX_SF_msc_parms_t p{10, 3, 0};
             return KX_SF_create_msc2d_mesh(0, &f, &p, o);
         },
         KX_SF_ERR_NO_GEOMETRY_TO_MESH},
        {"vki of a face",
         [](tag, tag f, tag* o) {
             // The right parameters with the wrong kind of object: a face cannot be filled with
             // tetrahedra, and the status is the one for no mesh, not the one for no geometry.
             const KX_SF_vki_parms_t p{{}, 10, {}, 4, 0};
             return KX_SF_create_vki_tet_mesh(1, &f, &p, o);
         },
         KX_SF_ERR_ATM_NO_MESH},
        {"msc of a body",
         [](tag b, tag, tag* o) {
             const KX_SF_msc_parms_t p{10, 3, 0};
             return KX_SF_create_msc2d_mesh(1, &b, &p, o);
         },
         KX_SF_ERR_ATM_NO_MESH},
        {"vki size 0",
         [](tag b, tag, tag* o) {
             const KX_SF_vki_parms_t p{{}, 0, {}, 4, 0};
             return KX_SF_create_vki_tet_mesh(1, &b, &p, o);
         },
         SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"vki 8 nodes",
         [](tag b, tag, tag* o) {
             // The VKI meshes that succeed in these tests have 4 or 10 nodes; 8 is refused as a
             // bad parameter, not rounded to either.
             const KX_SF_vki_parms_t p{{}, 10, {}, 8, 0};
             return KX_SF_create_vki_tet_mesh(1, &b, &p, o);
         },
         SF_PLUGIN_ERR_BAD_VKI_PARMS},
        {"msc 5 sides",
         [](tag, tag f, tag* o) {
             const KX_SF_msc_parms_t p{10, 5, 0};
             return KX_SF_create_msc2d_mesh(1, &f, &p, o);
         },
         SF_PLUGIN_ERR_BAD_MSC_PARMS},
        {"msc size 0",
         [](tag, tag f, tag* o) {
             const KX_SF_msc_parms_t p{0, 4, 0};
             return KX_SF_create_msc2d_mesh(1, &f, &p, o);
         },
         SF_PLUGIN_ERR_BAD_MSC_PARMS},
    };
    // Counted once for all cases, since none of them may add an object.
    const std::size_t objects = ho::objects_of_part(tess_).size();
    for (const Refused& c : cases) {
        const int before = marks();
        tag out = 7;
        EXPECT_EQ(c.call(block_in_tess_, top, &out), c.status) << c.what;
        EXPECT_EQ(out, NULL_TAG) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        EXPECT_EQ(ho::objects_of_part(tess_).size(), objects) << c.what;
    }
}

// Meshers registered in place of the plug-ins' (the registry replaces by
// name): one answers a code, one raises.
int plugin_answering_mesher(unsigned int) { return SF_MESH_ERR_MESHER; }
// Control leaves through the raised error, so the 0 below is not what the caller gets; it only
// gives the function a value to return.
int plugin_raising_mesher(unsigned int) {
    ERROR_raise("plugin_test", __LINE__, SF_MESH_ERR_MESHER, "The mesher could not mesh the recipe's geometry");
    return 0;
}

// No library is loaded: registering a mesher under the plug-in's name is enough for the create
// call to get past its "not loaded" check. The failure then comes during the update, after the
// recipe exists, so this covers the removal of work already begun.
TEST_F(PluginMeshes, AFailedUpdateLeavesNoRecipeNoMeshAndNoMark) {
    tessaly_of_block();
    const tag top = sftest::flat_face(block_in_tess_, 2, 20);
    struct Case {
        const char* what;
        SF_PLUGIN_mesher_t mesher;
        bool vki;
        int status;
    };
    // The two interfaces report a failing mesher differently. VKI answers the general update
    // failure whether the mesher returned a code or raised one; MSC passes the mesher's own code
    // on in both cases.
    const Case cases[] = {
        {"vki, answered", plugin_answering_mesher, true, KX_SF_ERR_ATM_UPDATE_FAILED},
        {"vki, raised under the handler", plugin_raising_mesher, true, KX_SF_ERR_ATM_UPDATE_FAILED},
        {"msc, answered", plugin_answering_mesher, false, SF_MESH_ERR_MESHER},
        {"msc, raised", plugin_raising_mesher, false, SF_MESH_ERR_MESHER},
    };
    const std::size_t objects = ho::objects_of_part(tess_).size();
    for (const Case& c : cases) {
        // Registered anew for each case, replacing the mesher left by the case before it.
        ASSERT_EQ(SF_PLUGIN_register_mesher(c.vki ? SF_PLUGIN_VKI_MESHER : SF_PLUGIN_MSC_MESHER, c.mesher), 0);
        const int before = marks();
        tag out = 7;
        const KX_SF_vki_parms_t v = vki(25, 4);
        const KX_SF_msc_parms_t m{25, 3, 0};
        const int st = c.vki ? KX_SF_create_vki_tet_mesh(1, &block_in_tess_, &v, &out)
                             : KX_SF_create_msc2d_mesh(1, &top, &m, &out);
        EXPECT_EQ(st, c.status) << c.what;
        EXPECT_EQ(out, NULL_TAG) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        EXPECT_EQ(ho::objects_of_part(tess_).size(), objects) << c.what;
    }
}

}  // namespace plugin_test

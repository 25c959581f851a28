// STL and VRML import under fault simulation: a story that takes the
// default records, asks the types of a text and a binary STL file, imports
// both, and imports a VRML face set under a transform. A host error
// at any host call must leave a clean status, no armed frame, no leaked
// block (the parameter blocks are freed on every path) and, where a call
// failed, the model as before: no model half made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "host/store/parts/parts.h"
#include "kx_std_stl.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void impfs_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("import_story.prt"));
}

// The tetrahedron of corners 0, 3 x, 4 y, 5 z as a text and a binary file.
void impfs_files() {
    const float tris[4][12] = {
        {0, 0, -1, 0, 0, 0, 0, 4, 0, 3, 0, 0},
        {0, -1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 5},
        {-1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 4, 0},
        {0.8f, 0.6f, 0.48f, 3, 0, 0, 0, 4, 0, 0, 0, 5},
    };
    std::ofstream text("tetra.txt");
    text << "solid t\n";
    std::string bin(80, ' ');
    const std::uint32_t n = 4;
    bin.append(reinterpret_cast<const char*>(&n), 4);  // the test machines are little-endian
    for (const auto& t : tris) {
        text << "facet normal " << t[0] << ' ' << t[1] << ' ' << t[2] << "\nouter loop\n";
        for (int k = 0; k < 3; ++k) text << "vertex " << t[3 + 3 * k] << ' ' << t[4 + 3 * k] << ' ' << t[5 + 3 * k] << '\n';
        text << "endloop\nendfacet\n";
        bin.append(reinterpret_cast<const char*>(t), sizeof t);
        bin.append(2, '\0');
    }
    text << "endsolid t\n";
    std::ofstream("tetra.stl", std::ios::binary) << bin;
    std::ofstream("tetra.wrl") << "#VRML V2.0 utf8\nTransform { translation 1 2 3 children [ Shape { geometry "
                                  "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 3 0 0, 0 4 0, 0 0 5 ] } "
                                  "coordIndex [ 0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1 ] } } ] }\n";
}

int impfs_story() {
    impfs_files();
    KX_STD_stl_params_t stl{};
    KX_STD_vrml_params_t vrml{};
    FAULTSIM_STEP(KX_STD_set_default_stl_params(&stl));
    FAULTSIM_STEP(KX_STD_set_default_vrml_params(&vrml));
    int type = 0;
    FAULTSIM_STEP(KX_STD_ask_stl_file_type("tetra.txt", &type));
    FAULTSIM_STEP(KX_STD_ask_stl_file_type("tetra.stl", &type));
    tag model = NULL_TAG;
    int facets = 0, shapes = 0, skipped = 0;
    stl.require_closed = 1;
    FAULTSIM_STEP(KX_STD_import_stl_ascii_file("tetra.txt", &stl, &model, &facets));
    stl.units = 2;
    FAULTSIM_STEP(KX_STD_import_stl_binary_file("tetra.stl", &stl, &model, &facets));
    FAULTSIM_STEP(KX_STD_import_vrml_file("tetra.wrl", &vrml, &model, &shapes, &facets, &skipped));
    return type == KX_STD_STL_FILE_BINARY && shapes == 1 ? 0 : 1;
}

TEST(ImportFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_import_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"stl and vrml import", impfs_story, impfs_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

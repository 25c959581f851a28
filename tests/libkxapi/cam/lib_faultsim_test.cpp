// Library queries and cutters under fault simulation: a story over a small
// tool and machine library that counts and runs a query, reads the result
// set's map and a record, sorts, merges and deletes result sets, retrieves
// a tool, asks its library reference and attribute values, refreshes it
// and a tool made from a template from the library, and retrieves a
// machine. A host error at any host call must leave a clean status, no
// armed frame, no leaked block, no mark of the library and, where a call
// failed, the model as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/apps/machining/cam_library.h"
#include "host/control/machining.h"
#include "host/store/parts/parts.h"
#include "kx_cutter.h"
#include "kx_lib.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kLibStoryTools = R"(CLASS MILLING
ATTR diameter DOUBLE PARAM diameter
ATTR flutes INT PARAM flutes
CLASS MILLING/MILL
CLASS MILLING/MILL/END_MILL TEMPLATE mill_planar MILL
CLASS MILLING/MILL/BALL_MILL TEMPLATE mill_planar MILL
RECORD END_MILL EM_063 diameter=6.3 flutes=3
RECORD END_MILL EM_097 diameter=9.7 flutes=4
RECORD BALL_MILL BM_045 diameter=4.5 flutes=2
)";
constexpr const char* kLibStoryMachines = R"(CLASS MACHINE
ATTR axes INT
CLASS MACHINE/VERTICAL_MILL TEMPLATE setup GENERIC_MACHINE
RECORD VERTICAL_MILL VM_720 axes=5
)";

void lib_story_part() {
    kxtest::fresh_process();
    host::control::reload_cam_libraries(std::filesystem::current_path().string());
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("lib_story.prt"));
    KX_CAM_init_session();
}

int lib_story() {
    KX_CAM_handle_t db = nullptr;
    FAULTSIM_STEP(KX_CAM_ask_cutter_db_object(&db));
    int count = 0;
    FAULTSIM_STEP(KX_LIB_execute_query_for_count(db, "MILL", "diameter > 5", &count));
    if (count != 2) return 1;
    KX_LIB_rset_t ends = nullptr, balls = nullptr, sorted = nullptr, merged = nullptr;
    FAULTSIM_STEP(KX_LIB_execute_query(db, "END_MILL", "flutes >= 3", &count, &ends));
    FAULTSIM_STEP(KX_LIB_execute_query(db, "BALL_MILL", "diameter < 5", &count, &balls));
    char** names = nullptr;
    char* types = nullptr;
    FAULTSIM_STEP(KX_LIB_ask_rset_map(ends, &count, &names, &types));
    FAULTSIM_STEP(KX_LIB_free_rset_map(count, names, types));
    char** values = nullptr;
    FAULTSIM_STEP(KX_LIB_ask_record_in_rset(ends, 1, &count, &values));
    KX_free_string_array(count, values);
    FAULTSIM_STEP(KX_LIB_sort_rset(ends, "diameter DESC", &sorted));
    FAULTSIM_STEP(KX_LIB_merge_rsets(sorted, balls, &merged));
    FAULTSIM_STEP(KX_LIB_ask_rset_count(merged, &count));
    if (count != 3) return 1;
    FAULTSIM_STEP(KX_LIB_delete_rset(merged));
    FAULTSIM_STEP(KX_LIB_delete_rset(sorted));
    FAULTSIM_STEP(KX_LIB_delete_rset(balls));
    FAULTSIM_STEP(KX_LIB_delete_rset(ends));

    tag tool = NULL_TAG, made = NULL_TAG, machine = NULL_TAG;
    FAULTSIM_STEP(KX_CUTTER_retrieve("EM_097", &tool));
    char* libref = nullptr;
    FAULTSIM_STEP(KX_LIB_ask_libref(tool, &libref));
    KX_free(libref);
    char* wanted[2] = {const_cast<char*>("flutes"), const_cast<char*>("diameter")};
    FAULTSIM_STEP(KX_LIB_ask_lib_attribute_values(db, tool, 2, wanted, &values));
    KX_free_string_array(2, values);
    FAULTSIM_STEP(KX_CUTTER_create("mill_planar", "MILL", &made));
    FAULTSIM_STEP(KX_CUTTER_update_from_lib(made));
    FAULTSIM_STEP(KX_CUTTER_update_from_lib(tool));
    return faultsim::step("KX_MCT_retrieve", [&] { return KX_MCT_retrieve("VM_720", &machine); });
}

TEST(LibFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_lib_story_");
    std::ofstream("tool_library.dat") << kLibStoryTools;
    std::ofstream("machine_library.dat") << kLibStoryMachines;
    for (const char* empty : {"tool_material_library.dat", "part_material_library.dat", "feeds_speeds_library.dat"})
        std::ofstream(empty) << "# none\n";
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"library queries", lib_story, lib_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
    host::control::reload_cam_libraries("");
}

}  // namespace

// STL output under fault simulation: a story that opens a binary and a
// text file, writes a solid in a coordinate system of its own (so that the
// work coordinate system is swapped and given back), writes sheets, and
// closes both files. A host error at any host call must leave a clean
// status, no armed frame, no leaked block, the work coordinate system as it
// was; each call also checks that no facetting context stays open and that
// the number conversion is given back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/apps/exchange/stl_write.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_std_stl.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "libkxapi/core/frame.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sew_sheets.h"

namespace {

tag g_stlfs_body = NULL_TAG;
tag g_stlfs_sheets[2] = {NULL_TAG, NULL_TAG};

// The starting state: a part with a block and two sheets made by the
// kernel (the story walks the STL calls).
void stlfs_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("stl_story.prt");
    CONTEXT_set_work_part(part);
    host::wcs::make_wcs(part);  // swapped for the output's system and given back
    const double origin[3] = {5, 6, 7}, size[3] = {30, 20, 10};
    int b = 0;
    ZQ_BODY_make_block(origin, size, &b);
    g_stlfs_body = host::kernel::object_of(b);
    g_stlfs_sheets[0] = kxtest::square_sheet(2, 40.0);
    g_stlfs_sheets[1] = kxtest::square_sheet(0, 50.0);
}

// A call of the story, then the state every output call gives back.
template <class Call>
int stlfs_step(const char* name, Call&& call) {
    return faultsim::step(name, [&] {
        int before[3], after[3];
        NUMCONV_ask(&before[0], &before[1], &before[2]);
        const int st = call();
        NUMCONV_ask(&after[0], &after[1], &after[2]);
        if (host::exchange::stl_open_contexts() != 0 || before[0] != after[0] || before[1] != after[1] ||
            before[2] != after[2])
            std::abort();
        return st;
    });
}

int stlfs_story() {
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {1, 2, 3};
    tag matrix = NULL_TAG, csys = NULL_TAG;
    FAULTSIM_STEP(KX_CSYS_create_matrix(rows, &matrix));
    FAULTSIM_STEP(KX_CSYS_create_csys(origin, matrix, &csys));
    static KX_STD_stl_file bin = nullptr, txt = nullptr;
    if (int st = stlfs_step("KX_STD_open_binary_stl_file",
                            [] { return KX_STD_open_binary_stl_file("story.stl", false, "story", &bin); }))
        return st;
    if (int st =
            stlfs_step("KX_STD_open_text_stl_file", [] { return KX_STD_open_text_stl_file("story", false, &txt); }))
        return st;
    int n = 0, m = 0;
    KX_STD_stl_error_p_t errors = nullptr;
    tag* written = nullptr;
    if (int st = stlfs_step("KX_STD_put_solid_in_stl_file", [&] {
            return KX_STD_put_solid_in_stl_file(bin, csys, g_stlfs_body, 0.0, 0.0, 0.05, &n, &errors);
        }))
        return st;
    KX_free(errors);
    if (int st = stlfs_step("KX_STD_put_sheets_in_stl_file", [&] {
            return KX_STD_put_sheets_in_stl_file(txt, csys, 2, g_stlfs_sheets, 0.0, 10.0, 0.05, 0.05, &m, &written, &n,
                                                 &errors);
        }))
        return st;
    KX_free(errors);
    KX_free(written);
    if (int st = stlfs_step("KX_STD_close_stl_file", [] { return KX_STD_close_stl_file(bin); })) return st;
    return stlfs_step("KX_STD_close_stl_file", [] { return KX_STD_close_stl_file(txt); });
}

TEST(StlFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_stl_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"stl output", stlfs_story, stlfs_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Post-processing under fault simulation: a story that starts the module,
// opens a solved bar's result file under a model number, asks every query
// of a result model and the names without one, and closes the model. A
// host error at any host call must leave a clean status, no armed frame
// and no leaked block.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_post.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/host/apps/analysis/deck_box.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The name is made once and holds the process id, so every run of the story finds the same file
// while another test process uses its own.
std::string post_story_file() {
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("kx_post_story_" + std::to_string(::getpid()) + ".res")).string();
    return file;
}

// Start of each run: a fresh process state and an open interface. The solved file is made only the
// first time; later runs find it and return early, so the solver is not run again.
void post_story_setup() {
    kxtest::fresh_process();
    KX_initialize();
    if (std::filesystem::exists(post_story_file())) return;
    host::analysis::DeckModel m;
    m.job = "story";
    deck_box::mesh_box(m, {40, 10, 10, 2, 1, 1, false});
    m.materials.push_back({1, 70000, 0.33, 0, 0});
    m.cases.push_back({1, "Pull"});
    // Nodes at x = 0 are held in all three directions: 7 is 1 + 2 + 4, one bit for each.
    for (const auto& n : m.nodes)
        if (n.x[0] == 0) m.constraints.push_back({1, n.id, 7u, {}});
    deck_box::load_end_face(m, 40, 5, 1);
    host::analysis::solve_deck_model(m, post_story_file());
}

// The order matters: the module starts before a number is reserved, the file is opened under that
// number, and a result state is set before extremes and single values are asked. Each later step
// uses what an earlier one answered, such as number and hi_id.
int post_story() {
    const KX_SF_POST_result_type_t disp{SF_RES_DISPLACEMENT, SF_RES_AT_NODES, SF_RES_VECTOR};
    FAULTSIM_STEP(KX_SF_POST_initialize());
    int n = 0, number = 0, *list = nullptr;
    FAULTSIM_STEP(KX_SF_POST_initialize_model("Story", &number));
    FAULTSIM_STEP(KX_SF_POST_open_model(number, post_story_file().c_str(), 0, &n));
    FAULTSIM_STEP(KX_SF_POST_ask_all_model_nums(&n, &list));
    // Freed at once, because the same pointer receives the next list and a block still held at the
    // end would count as a leak.
    KX_free(list);
    FAULTSIM_STEP(KX_SF_POST_ask_result_cases(number, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_POST_ask_result_iters(number, 1, &n, &list));
    KX_free(list);
    KX_SF_POST_result_type_t* types = nullptr;
    FAULTSIM_STEP(KX_SF_POST_ask_result_types(number, 1, 1, &n, &types));
    KX_free(types);
    FAULTSIM_STEP(KX_SF_POST_ask_result_comps(number, 1, 1, disp, &n, &list));
    KX_free(list);
    const double o[3] = {0, 0, 0}, x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    // Defines system 1 before the result state below selects it; a state that names an undefined
    // system is refused.
    FAULTSIM_STEP(KX_SF_POST_set_coord_sys_values(number, 1, o, x, y));
    int ids = 0, comps = 0;
    FAULTSIM_STEP(KX_SF_POST_set_result_state(number, 1, 1, 3, 1, disp, 1.0, &ids, &comps));
    int c = 0, it = 0, comp = 0, csys = 0, valid = 0, lo_id = 0, hi_id = 0;
    KX_SF_POST_result_type_t type{};
    double scale = 0, lo = 0, hi = 0, v[KX_SF_POST_MAX_COMPS] = {}, ox[3], xx[3], yx[3];
    FAULTSIM_STEP(KX_SF_POST_ask_result_state(number, &c, &it, &comp, &csys, &type, &scale, &ids, &comps));
    FAULTSIM_STEP(KX_SF_POST_ask_extreme_results(number, &lo, &hi, &n));
    // Asked for the id of the greatest value, which the next step uses as an id that surely has a
    // result.
    FAULTSIM_STEP(KX_SF_POST_ask_extreme_id_results(number, &lo, &hi, &n, &lo_id, &hi_id));
    FAULTSIM_STEP(KX_SF_POST_ask_id_result(number, hi_id, v, &n));
    FAULTSIM_STEP(KX_SF_POST_is_result_valid(number, &valid));
    // One buffer, sized for a file name, takes all the names that follow; each call overwrites the
    // one before.
    char name[KX_SF_POST_FILE_BUFSIZE] = "";
    FAULTSIM_STEP(KX_SF_POST_ask_result_file_name(number, name));
    FAULTSIM_STEP(KX_SF_POST_is_csys_abs_rec(number, &valid));
    FAULTSIM_STEP(KX_SF_POST_ask_coord_sys_values(number, 1, ox, xx, yx));
    FAULTSIM_STEP(KX_SF_POST_ask_coord_syss(number, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_SF_POST_ask_rescase_trn(number, 1, name, &n));
    FAULTSIM_STEP(KX_SF_POST_ask_resiter_trn(number, 1, 1, name));
    FAULTSIM_STEP(KX_SF_POST_ask_restype_trn(disp, name));
    FAULTSIM_STEP(KX_SF_POST_ask_rescomp_trn(SF_RES_VECTOR, 3, name));
    FAULTSIM_STEP(KX_SF_POST_close_model(number));
    // Stopping reports nothing: the step is whether it gets through.
    faultsim::step("KX_SF_POST_terminate", [] {
        KX_SF_POST_terminate();
        return 0;
    });
    // An id above 0 shows that the queries reached real results; 1 makes a run fail that got
    // through without finding any.
    return hi_id > 0 ? 0 : 1;
}

TEST(PostFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"post-processing", post_story, post_story_setup});
    // Removed only after all runs, since each of them opens the same file.
    std::remove(post_story_file().c_str());
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that made no run at all would report no faults and pass.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Simplify and imprint features under fault simulation: a host error at
// each host call of the story must leave a clean status, no armed frame,
// no leaked block and, where a call failed, the model, the undo marks and
// the work part as before it.
#include <gtest/gtest.h>

#include <vector>

#include "kx_modl_simplify.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/simplify/simplify_fixture.h"
#include "tests/support/faultsim.h"

namespace {

#define STEP FAULTSIM_STEP

kxtest::SimplifyModel g;

void model() { g = kxtest::make_simplify_model("simplify_story.prt", 2); }

void free_lists(simplify_data& d) {
    for (tag* a : {d.first_faces, d.second_faces, d.third_faces, d.first_edges, d.second_edges, d.imprint_features})
        KX_free(a);
}

int story() {
    // The simplify first: the kernel's removal makes the split faces of
    // a body one face again, so imprints come after it.
    std::vector<tag> first = {g.holes[0]}, kept = {g.front};
    simplify_data d{1, first.data(), 0, nullptr, 1, kept.data(), 0, nullptr, 0, nullptr, 0, nullptr, NULL_TAG};
    int n_removed = 0, n_bounding = 0, entries = 0;
    tag *removed = nullptr, *bounding = nullptr;
    double before = 0, after = 0;
    STEP(KX_MODL_preview_simplify(&d, &n_removed, &removed, &n_bounding, &bounding, &entries, &before, &after));
    KX_free(removed);
    KX_free(bounding);
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, n_first = 0, n_second = 0;
    STEP(KX_MODL_create_simplify(&d, &feature, &n, &faces, &n_first, &n_second));
    KX_free(faces);
    simplify_data asked{};
    STEP(KX_MODL_ask_simplify_parms(feature, &asked));
    free_lists(asked);
    std::vector<tag> other = {g.holes[1]};
    simplify_data e{1, other.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, NULL_TAG};
    STEP(KX_MODL_edit_simplify_parms(feature, &e, &n, &faces));
    KX_free(faces);
    imprint_loop_data loop_data{g.front, g.datum};
    tag loop = NULL_TAG;
    STEP(KX_MODL_create_impr_loop(&loop_data, &loop));
    imprint_loop_data asked_loop{};
    STEP(KX_MODL_ask_impr_loop_parms(loop, &asked_loop));
    int n_edges = 0;
    tag* edges = nullptr;
    STEP(KX_MODL_ask_impr_edges(loop, &n_edges, &edges));
    KX_free(edges);
    imprint_loop_data keep{NULL_TAG, NULL_TAG};
    STEP(KX_MODL_edit_impr_loop_parms(loop, &keep));
    imprint_faces_data faces_data{1, &g.back, g.datum};
    tag faces_feature = NULL_TAG;
    STEP(KX_MODL_create_impr_faces(&faces_data, &faces_feature));
    imprint_faces_data asked_faces{};
    STEP(KX_MODL_ask_impr_faces_parms(faces_feature, &asked_faces));
    KX_free(asked_faces.faces);
    imprint_faces_data keep_faces{0, nullptr, NULL_TAG};
    STEP(KX_MODL_edit_impr_faces_parms(faces_feature, &keep_faces));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(SimplifyFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"simplify", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

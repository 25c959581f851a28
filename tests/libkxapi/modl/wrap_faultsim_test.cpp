// Wrap geometry and wrap assemblies under fault simulation: a host error
// at each host call of a story must leave a clean status, no armed frame,
// no leaked block and, where a call failed, the model and the undo marks
// as before it.
#include <gtest/gtest.h>

#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_datum_planes.h"
#include "kx_modl_wrap_geom.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Runs two wrap stories, one for wrap geometry and one for wrap assemblies, through the fault
// simulator. Each story creates a feature, asks its data back, frees what the ask returned, edits
// the feature and updates. The simulator also gets model(), which builds the block and leaves its
// body in g_body, so a story needs model() to have run first.
#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_body = 0;

// A 100 x 50 x 20 block.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("wrap.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_body = FREC_ask_body(block);
}

int geometry_story() {
    // The plane x = 50 halves the 100 long block, so the run also goes through the cut.
    const double p[3] = {50, 0, 0}, n[3] = {1, 0, 0};
    tag plane = NULL_TAG;
    STEP(KX_MODL_create_fixed_dplane(p, n, &plane));
    tag objects[1] = {g_body}, splits[1] = {plane};
    // Arrays, not literals, because the record's text fields are non-const char pointers.
    char add[] = "2", split[] = "1";
    wrap_geometry_data d{0, 0, add, split, 1, objects, 1, splits};
    tag feature = NULL_TAG;
    STEP(KX_MODL_create_wrap_geometry(&d, &feature));
    wrap_geometry_data back{};
    STEP(KX_MODL_ask_wrap_geometry(feature, &back));
    // The caller owns the arrays and texts an ask returns; one left unfreed would show up as a
    // leak.
    KX_free(back.add_offset);
    KX_free(back.split_offset);
    KX_free(back.geometry);
    KX_free(back.splits);
    char more[] = "3";
    // The record still names the same body and plane, so the edit changes only the add offset,
    // from 2 to 3.
    d.add_offset = more;
    STEP(KX_MODL_edit_wrap_geometry(feature, &d));
    // An edit takes effect at the next update, so the story must end with one.
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

int assembly_story() {
    tag objects[1] = {g_body};
    char add[] = "1", split[] = "0";
    // Null entries stand for zeros. With no splitting objects, a split offset of 0 is accepted.
    wrap_assembly_data d{0, 0, add, split, 1, objects, nullptr, 0, nullptr, nullptr};
    tag feature = NULL_TAG;
    STEP(KX_MODL_create_wrap_assembly(&d, &feature));
    wrap_assembly_data back{};
    STEP(KX_MODL_ask_wrap_assembly(feature, &back));
    KX_free(back.add_offset);
    KX_free(back.split_offset);
    KX_free(back.geometry);
    KX_free(back.geometry_entries);
    KX_free(back.splits);
    KX_free(back.split_entries);
    // An explicit 0 takes the caller's array in place of null; other entries are refused.
    int entries[1] = {0};
    d.geometry_entries = entries;
    STEP(KX_MODL_edit_wrap_assembly(feature, &d));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

void expect_clean(const faultsim::Story& story) {
    const faultsim::Report r = faultsim::simulate(story);
    EXPECT_EQ(r.problem, "");
    // Without this check, a simulation that made no runs could pass.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(WrapFaultSimulation, WrapGeometry) { expect_clean({"wrap geometry", geometry_story, model}); }
TEST(WrapFaultSimulation, WrapAssembly) { expect_clean({"wrap assembly", assembly_story, model}); }

}  // namespace

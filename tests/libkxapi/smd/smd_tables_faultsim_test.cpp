// Forming tables and bend sequences under fault simulation: a table made
// for a plate with two flanges, steps inserted, read, deleted and cleared,
// with a host error at each host call: every call ends with a clean status,
// no armed frame, no leaked block and, where it failed, the model as before.
#include <gtest/gtest.h>

#include <vector>

#include "host/model/feature/feature.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/libkxapi/smd/smd_tables_fixture.h"
#include "tests/support/faultsim.h"

namespace {

#define STEP FAULTSIM_STEP

smdtest::FormingPlate g_plate;

void model() {
    g_plate.make("forming.prt");
    tag front = NULL_TAG, right = NULL_TAG;
    g_plate.two_flanges(&front, &right);
}

template <class Rec>
void free_records(Rec** records, int n) {
    for (int i = 0; i < n; ++i) KX_free(records[i]);
    KX_free(records);
}

int story() {
    tag table = NULL_TAG;
    STEP(KX_SMD_ask_form_tbl(g_plate.body, &table));
    STEP(KX_SMD_create_form_tbl(g_plate.body, &table));
    STEP(KX_SMD_exec_sequence(table, 1));
    int n = 0, row = 0;
    STEP(KX_SMD_ask_form_tbl_count(table, &n));
    STEP(KX_SMD_ask_form_tbl_current_seq(table, &row));
    smdtest::Bends two({{0, 1, 7, 2, 4, 1}, {0, -1, 9, 2, 5, 0}});
    STEP(KX_SMD_create_bend_sequence(table, 1, two.data(), two.size()));
    smdtest::Bends one({{0, -1, 13, 0, 6, 1}});
    STEP(KX_SMD_create_bend_sequence(table, 0, one.data(), one.size()));
    smd_form_record** steps = nullptr;
    STEP(KX_SMD_ask_form_tbl_data(table, &steps, &n));
    free_records(steps, n);
    smd_bend_seq_record** bends = nullptr;
    STEP(KX_SMD_ask_bend_seq_rec_data(table, 2, &bends, &n));
    free_records(bends, n);
    STEP(KX_SMD_ask_bend_seq_tbl_data(table, &bends, &n));
    free_records(bends, n);
    STEP(KX_SMD_delete_bend_sequence(table, 1));
    return faultsim::step("KX_SMD_clear_form_tbl", [&] { return KX_SMD_clear_form_tbl(table); });
}

TEST(SmdTablesFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"forming tables", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

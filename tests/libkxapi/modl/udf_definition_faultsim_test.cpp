// User-defined feature definitions under fault simulation: a definition of
// a boss on one block made, read back, remade and instantiated on a second
// block. Every run ends clean: a call that meets a host error leaves the
// model and the undo marks as before it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/form/form_features.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_modl_udfs.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/faultsim.h"
#include "tests/support/planar_face.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_top2 = 0, g_boss = 0;
std::string g_diameter, g_new_diameter;

unsigned int top_of(unsigned int body) {
    return kxtest::host_planar_face(body, 0, 0, 1);
}

// Two blocks; a boss of diameter 10 on the first, made through the host.
void model() {
    const auto [part, block] = fresh_host_block("udfs.prt");
    g_top = top_of(FREC_ask_body(block));
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 200, 0};
    unsigned int second = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &second);
    g_top2 = top_of(FREC_ask_body(second));
    const char* at[] = {"40", "20", "20"};
    const char* up[] = {"0", "0", "1"};
    const char* boss[] = {"10", "10", "0"};
    int status = 0;
    FORMF_create_boss(at, up, boss, g_top, &status);
    g_boss = FORMF_ask_created_frec();
    unsigned int* exps = nullptr;
    int n = 0;
    FREC_ask_system_exps_of_frec(g_boss, &n, &exps);
    char* text = nullptr;
    EXP_ask_assignment_of_exp(exps[0], &text);
    g_diameter = text;
    g_new_diameter = g_diameter.substr(0, g_diameter.find('=') + 1) + "20";
    SM_free(text);
    SM_free(exps);
    host::control::clear_journal();
}

int definitions() {
    STEP(KX_initialize());
    udf_expression_entry e{};
    e.kind = 0;
    e.expression = g_diameter.data();
    std::strcpy(e.caption, "Diameter");
    udf_expression_entry* entries[] = {&e};
    tag features[] = {g_boss}, refs[] = {g_top};
    udf_definition_record r{};
    r.features = features;
    r.feature_count = 1;
    r.expression_entries = entries;
    r.expression_count = 1;
    r.references = refs;
    r.reference_count = 1;
    tag def = NULL_TAG;
    STEP(KX_MODL_udfs_create_def(&def, &r));
    std::strcpy(e.caption, "Boss diameter");
    STEP(KX_MODL_udfs_redefine_def(def, &r));
    udf_definition_record back{};
    STEP(KX_MODL_udfs_ask_def_data(def, &back));
    tag exp = NULL_TAG;
    for (int i = 0; i < back.expression_count; ++i) {
        KX_free(back.expression_entries[i]->expression);
        KX_free(back.expression_entries[i]);
    }
    KX_free(back.expression_entries);
    for (int i = 0; i < back.reference_count; ++i) KX_free(back.reference_data[i]);
    KX_free(back.reference_data);
    KX_free(back.references);
    KX_free(back.features);
    tag* ref_out = nullptr;
    char** data = nullptr;
    tag* exps = nullptr;
    char** names = nullptr;
    int n_refs = 0, n_exps = 0;
    STEP(KX_MODL_ask_udf_definition(def, &ref_out, &data, &n_refs, &exps, &names, &n_exps));
    exp = exps[0];
    for (int i = 0; i < n_exps; ++i) KX_free(names[i]);
    KX_free(names);
    KX_free(exps);
    for (int i = 0; i < n_refs; ++i) KX_free(data[i]);
    KX_free(data);
    KX_free(ref_out);
    tag old_refs[] = {g_top}, new_refs[] = {g_top2}, changed[] = {exp};
    char* texts[] = {g_new_diameter.data()};
    tag instance = NULL_TAG;
    STEP(KX_MODL_create_instantiated_udf(def, nullptr, old_refs, new_refs, 1, changed, texts, 1, &instance));
    tag* made = nullptr;
    int count = 0;
    STEP(KX_MODL_ask_features_of_udf(instance, &made, &count));
    KX_free(made);
    return 0;
}

TEST(UdfDefinitionFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"definitions", definitions, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // The instantiation and the definition query arm no frame of their
    // own: a host error met after the host's services armed theirs goes on
    // to the caller's handler, the model as before (the instantiation's
    // mark took the instance back) and nothing handed out.
    std::vector<faultsim::Fault> by_design;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "escaped" &&
            (f.where == "KX_MODL_create_instantiated_udf" || f.where == "KX_MODL_ask_udf_definition"))
            by_design.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, by_design), "");
}

}  // namespace

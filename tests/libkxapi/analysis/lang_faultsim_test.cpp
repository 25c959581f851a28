// Analysis languages under fault simulation: a story that starts the
// finite-element module, checks the work part, selects a language in an
// analysis part, asks it, lists and locates languages and element types,
// tries a name in the wrong case, and adds to a language through the
// element wrappers. A host error at any host call must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model as before (the current language unchanged).
#include <gtest/gtest.h>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/analysis/kx_sf_lang_internal.h"
#include "libkxapi/core/frame.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

void lang_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("lang_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
}

int lang_story() {
    FAULTSIM_STEP(KX_SF__init_module());
    FAULTSIM_STEP(KX_SF__is_work_part_tessaly());
    FAULTSIM_STEP(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"));
    char name[KX_SF_LANG_NAME_BUFSIZE], solver[KX_SF_LANG_NAME_BUFSIZE], type[KX_SF_LANG_NAME_BUFSIZE];
    int n[4] = {};
    FAULTSIM_STEP(KX_SF_ask_language(0, name, solver, &n[0], &n[1], &n[2], &n[3], type));
    KX_SF_language_t* languages = nullptr;
    int count = 0;
    FAULTSIM_STEP(KX_SF_ask_anl_langs(&languages, &count));
    KX_free(languages);
    KX_SF_language_t modes = 0;
    FAULTSIM_STEP(KX_SF_locate_anl_lang("ANSYS/Normal Modes", &modes));
    int element = 0;
    FAULTSIM_STEP(KX_SFL_locate_elm_type(modes, "SOLID92", &element));
    const int refused =
        faultsim::step("KX_SF_set_cur_anl_lang", [] { return KX_SF_set_cur_anl_lang("ansys/normal modes"); });
    if (refused != KX_SF_ERR_LANGUAGE_NOT_DEFINED) return refused != 0 ? refused : 1;
    FAULTSIM_STEP(kx::sf::add_elm_type(modes, "SOLID186", "Parabolic brick", 3, 20, "SOLID186", &element));
    unsigned int property = 0;
    FAULTSIM_STEP(kx::sf::add_element_property(modes, element, "Thickness", SFOM_LANG_VALUE_REAL, "mm", 2.5, nullptr, 0,
                                               0.0, 0, 0.0, 0, nullptr, nullptr, 1, &property));
    unsigned int* definitions = nullptr;
    FAULTSIM_STEP(kx::sf::ask_elm_defns("Current Lang.  ", 3, &element, 0, nullptr, nullptr, &definitions));
    KX_free(definitions);
    char description[KX_SF_LANG_NAME_BUFSIZE];
    int dimension = 0, nodes = 0;
    unsigned int descriptor = 0;
    FAULTSIM_STEP(kx::sf::ask_elm_type(modes, 14, name, description, &dimension, &nodes, &descriptor));
    return KX_SF_set_cur_anl_lang("ANSYS/Normal Modes");
}

TEST(LangFaultSimulation, EveryRunEndsCleanAndFailedSelectionsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"analysis languages", lang_story, lang_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

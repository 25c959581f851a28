// Part families under fault simulation: adding a member and making
// instances (a new member part, then the current one reused), with a host
// error at each host call they make: every run ends clean, the model and
// the files as before the failed call.
#include <gtest/gtest.h>

#include <string>

#include "host/apps/families/family_service.h"
#include "host/control/control.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_fam.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_family = 0;

// Each run works in a directory of its own (the current directory).
std::string file(const char* leaf) { return leaf; }

// bar.prt: a 20 x 10 x LENGTH block (LENGTH = 50), saved, with the family
// "bars" (LENGTH and the part name) of one member "bar_050"; shelf.prt the
// displayed and work part. No member file exists.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    unsigned int bar = host::parts::create(file("bar.prt"));
    CONTEXT_set_work_part(bar);
    unsigned int exp = 0;
    EXP_create_exp(bar, "LENGTH=50", &exp);
    const char* sizes[3] = {"20", "10", "LENGTH"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(bar, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    FAM_attr_data_t length{FAM_ATTR_EXPRESSION, const_cast<char*>("LENGTH"), nullptr};
    FAM_attr_data_t name{FAM_ATTR_PART_NAME, const_cast<char*>("PART_NAME"), nullptr};
    unsigned int attrs[2] = {FAM_establish_attr(bar, &length), FAM_establish_attr(bar, &name)};
    FAM_family_data_t f{0, const_cast<char*>("bars"), 2, attrs, 0};
    FAM_create_family(bar, &f, &g_family);
    const char* row[2] = {"50", "bar_050"};
    FAM_member_data_t m{2, const_cast<char**>(row)};
    int member = -1;
    FAM_convert_and_add_member(g_family, &m, FAM_CONVERT_TEXTS, -1, &member);
    int zero = 0, result = 0;
    base_save_part(&bar, &zero, &zero, &result);
    const unsigned int shelf = host::parts::create(file("shelf.prt"));
    PART_set_displayed_part(shelf);
    CONTEXT_set_work_part(shelf);
    host::control::clear_journal();
}

int expect(bool ok) { return ok ? 0 : 1; }

int families() {
    STEP(KX_initialize());
    const char* row[2] = {"150", "bar_150"};
    KX_FAM_member_data_t m{2, const_cast<char**>(row)};
    int member = -1;
    STEP(KX_FAM_add_member(g_family, &m, &member));
    tag first = NULL_TAG, again = NULL_TAG;
    STEP(KX_FAM_create_instance(g_family, member, &first));
    STEP(KX_FAM_create_instance(g_family, member, &again));
    tag family = NULL_TAG;
    int index = -1;
    STEP(KX_FAM_ask_instance_data(again, &family, &index));
    return step("the instance's member", [&] { return expect(family == g_family && index == member); });
}

TEST(FamilyFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"families", families, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

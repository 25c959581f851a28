// Part families under fault simulation: the class table, an attribute and
// a family made and edited, members added, edited, read and deleted,
// intent, and instances (a new member part, the current one reused, one
// deleted, one made again after the template changed), with a host error
// at each host call they make: every run ends clean, the model and the
// files as before the failed call.
#include <gtest/gtest.h>

#include <string>

#include "host/apps/assembly/assembly.h"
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

unsigned int g_bar = 0, g_shelf = 0, g_family = 0;

// bar.prt: a WIDTH x HEIGHT x LENGTH block (20, 10, 50), saved, with the
// family "bars" (LENGTH and the part name) of one member "bar_050";
// shelf.prt the displayed and work part, holding bar as a component (so
// that the story can make either the work part). Each run works in a
// directory of its own (the current directory); no member file exists.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_bar = host::parts::create("bar.prt");
    CONTEXT_set_work_part(g_bar);
    unsigned int exp = 0;
    for (const char* e : {"LENGTH=50", "WIDTH=20", "HEIGHT=10"}) EXP_create_exp(g_bar, e, &exp);
    const char* sizes[3] = {"WIDTH", "HEIGHT", "LENGTH"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(g_bar, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    FAM_attr_data_t length{FAM_ATTR_EXPRESSION, const_cast<char*>("LENGTH"), nullptr};
    FAM_attr_data_t name{FAM_ATTR_PART_NAME, const_cast<char*>("PART_NAME"), nullptr};
    unsigned int attrs[2] = {FAM_establish_attr(g_bar, &length), FAM_establish_attr(g_bar, &name)};
    FAM_family_data_t f{0, const_cast<char*>("bars"), 2, attrs, 0};
    FAM_create_family(g_bar, &f, &g_family);
    const char* row[2] = {"50", "bar_050"};
    FAM_member_data_t m{2, const_cast<char**>(row)};
    int member = -1;
    FAM_convert_and_add_member(g_family, &m, FAM_CONVERT_TEXTS, -1, &member);
    int zero = 0, result = 0;
    base_save_part(&g_bar, &zero, &zero, &result);
    g_shelf = host::parts::create("shelf.prt");
    PART_set_displayed_part(g_shelf);
    CONTEXT_set_work_part(g_shelf);
    const double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int component = 0;
    ASSY_add_part_to_assembly(g_shelf, g_bar, "", nullptr, 0, transform, 1, &component);
    host::control::clear_journal();
}

int expect(bool ok) { return ok ? 0 : 1; }

KX_FAM_member_data_t row_of(const char* (&values)[2]) { return KX_FAM_member_data_t{2, const_cast<char**>(values)}; }

int families() {
    STEP(KX_initialize());

    // The class table.
    int classes = 0;
    STEP(KX_FAM_ask_class_count(&classes));
    char* class_name = nullptr;
    STEP(KX_FAM_ask_class_name(0, &class_name));
    KX_free(class_name);
    KX_FAM_class_data_t class_data{};
    STEP(KX_FAM_ask_class_data(0, &class_data));
    STEP(KX_FAM_free_class_data(&class_data));

    // On the template: an attribute made and edited, and a family of it.
    STEP(KX_ASSEM_set_work_part(g_bar));
    KX_FAM_attribute_data_t width{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("WIDTH"), nullptr};
    tag attribute = NULL_TAG;
    STEP(KX_FAM_create_attribute(&width, &attribute));
    KX_FAM_attribute_data_t height{KX_FAM_ATTR_EXPRESSION, const_cast<char*>("HEIGHT"), nullptr};
    STEP(KX_FAM_edit_attribute(attribute, &height));
    STEP(KX_FAM_check_attribute_status(attribute));
    KX_FAM_attribute_data_t asked{};
    STEP(KX_FAM_ask_attribute_data(attribute, &asked));
    STEP(KX_FAM_free_attribute_data(&asked));
    KX_FAM_family_data_t heights{0, const_cast<char*>("heights"), 1, &attribute, 0};
    tag family = NULL_TAG;
    STEP(KX_FAM_create_family(&heights, &family));
    KX_FAM_family_data_t tall{0, const_cast<char*>("tall"), 1, &attribute, 0};
    STEP(KX_FAM_edit_family(family, &tall));
    STEP(KX_FAM_check_family_status(family));
    KX_FAM_family_data_t family_data{};
    STEP(KX_FAM_ask_family_data(family, &family_data));
    STEP(KX_FAM_free_family_data(&family_data));

    // Members of "bars": two added, one edited, read, found by intent, one
    // deleted.
    const char* long_row[2] = {"150", "bar_150"};
    const char* short_row[2] = {"75", "bar_075"};
    const char* edited_row[2] = {"120", "bar_120"};
    KX_FAM_member_data_t m = row_of(long_row);
    int member = -1, other = -1;
    STEP(KX_FAM_add_member(g_family, &m, &member));
    m = row_of(short_row);
    STEP(KX_FAM_add_member(g_family, &m, &other));
    m = row_of(edited_row);
    STEP(KX_FAM_edit_member(g_family, member, &m));
    STEP(KX_FAM_check_member_status(g_family, member));
    KX_FAM_member_data_t values{};
    STEP(KX_FAM_ask_member_row_data(g_family, member, &values));
    STEP(KX_FAM_free_member_data(&values));
    STEP(KX_FAM_ask_member_column_data(g_family, 0, &values));
    STEP(KX_FAM_free_member_data(&values));
    int found = 0;
    KX_FAM_member_ref_t* matches = nullptr;
    STEP(KX_FAM_evaluate_intent_data("LENGTH=120", &found, &matches));
    const bool one = found == 1 && matches[0].family == g_family && matches[0].member == member;
    KX_free(matches);
    if (const int st = step("the member the intent finds", [&] { return expect(one); })) return st;
    STEP(KX_FAM_delete_member(g_family, other));

    // Instances in the shelf: made, reused while current, deleted.
    STEP(KX_ASSEM_set_work_part(g_shelf));
    tag first = NULL_TAG, again = NULL_TAG;
    STEP(KX_FAM_create_instance(g_family, member, &first));
    STEP(KX_FAM_create_instance(g_family, member, &again));
    tag of = NULL_TAG;
    int index = -1;
    STEP(KX_FAM_ask_instance_data(again, &of, &index));
    if (const int st = step("the instance's member", [&] { return expect(of == g_family && index == member); }))
        return st;
    STEP(KX_FAM_delete_instance(first));

    // The template changed and saved: the member's part is made again.
    STEP(KX_ASSEM_set_work_part(g_bar));
    STEP(KX_MODL_edit_exp("WIDTH=24"));
    STEP(KX_MODL_update());
    STEP(KX_PART_save());
    STEP(KX_ASSEM_set_work_part(g_shelf));
    tag remade = NULL_TAG;
    STEP(KX_FAM_create_instance(g_family, member, &remade));
    return step("the member's status", [&] { return KX_FAM_check_member_status(g_family, member); });
}

TEST(FamilyFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"families", families, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

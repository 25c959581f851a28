// Component arrays through the interface: grids of BOLT at closed-form
// places that follow an edited spacing at the update, copies at the
// instances of a hole pattern that follow the pattern, the four array
// classes and what each function answers for them, suppression, deletion,
// save and reopen, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/assembly/arrays.h"
#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/refsets.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/views.h"
#include "kx_assem.h"
#include "kx_assem_arrays.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_cre_feat.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_face_data.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// Arrays are made through the interface and their instances read back and compared with places
// computed here. Each test starts with make_assembly, then add_bolt supplies the template, and
// grid or a direct create call makes the array. instances_of and place_of read the result for
// expect_grid, while the hole pattern test has its own check. An edit changes only the stored
// rule, so the tests call KX_MODL_update before they expect instances to move, appear or go.
struct At {
    double origin[3];
    double x[3];
};

// An instance's place in its parent: origin and X axis.
At place_of(tag instance) {
    char *file = nullptr, *set = nullptr, *name = nullptr;
    double t[16];
    // The call also hands out three strings. They are not wanted here but belong to the caller,
    // who frees them with the host's SM_free.
    ASSY_ask_component_data(instance, &file, &set, &name, t);
    SM_free(file);
    SM_free(set);
    SM_free(name);
    // The matrix is stored row by row: the place is the last column, elements 3, 7 and 11, and the
    // X axis the first, elements 0, 4 and 8.
    return {{t[3], t[7], t[11]}, {t[0], t[4], t[8]}};
}

// Copies a list ended by NULL_TAG into a vector and frees it, so the caller must not use or free
// the list afterwards. A null list gives an empty vector.
std::vector<tag> take(tag* list) {
    std::vector<tag> out;
    for (tag* p = list; p && *p != NULL_TAG; ++p) out.push_back(*p);
    KX_free(list);
    return out;
}

class ArraysTest : public AssemTest {
protected:
    // BOLT: radius 3, height 25; added to TOP at `at` with the X axis
    // turned by `turn` degrees about Z.
    tag add_bolt(const double at[3], double turn = 0) {
        // The part is built at the first call of a test; a further call would only add another
        // instance. Building makes bolt.prt the displayed part, so TOP is displayed again before
        // anything is added to it.
        if (!bolt_made_) {
            new_part("bolt.prt");
            double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
            tag f = NULL_TAG;
            EXPECT_EQ(KX_MODL_create_cyl1(0, origin, "25", "6", axis, &f), 0);
            EXPECT_EQ(KX_PART_save(), 0);
            EXPECT_EQ(KX_PART_set_display_part(top_), 0);
            bolt_made_ = true;
        }
        const double r = turn * std::numbers::pi / 180;
        // The X axis followed by the Y axis, both unit vectors. A turn of 90 gives (0, 1, 0) and
        // (-1, 0, 0).
        const double axes[6] = {std::cos(r), std::sin(r), 0, -std::sin(r), std::cos(r), 0};
        load_status st{};
        tag inst = NULL_TAG;
        EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("bolt.prt").c_str(), "", "bolt", at, axes, 0, &inst, &st),
                  0);
        return inst;
    }
    // Makes a grid of nx by ny from a template instance, with step in degrees. The template
    // occurrence stays NULL_TAG, so the instance alone names the template. A refusal is recorded
    // as a failure and the test goes on with the tag it got.
    tag grid(tag templ, int nx, int ny, double sx, double sy, double step) {
        KX_ASSEM_mc_array_data d{};
        d.array_word_1 = nx;
        d.template_instance = templ;
        d.group_1 = sx;
        d.group_2 = sy;
        d.group_3 = step;
        d.array_word_2 = ny;
        tag a = NULL_TAG;
        EXPECT_EQ(KX_ASSEM_create_mc_array(&d, &a), 0);
        return a;
    }
    // The array's instances in grid order, the template first. The record read along with them is
    // dropped.
    std::vector<tag> instances_of(tag array) {
        KX_ASSEM_mc_array_data d{};
        tag* list = nullptr;
        EXPECT_EQ(KX_ASSEM_ask_mc_array_data(array, &d, &list), 0);
        return take(list);
    }
    // The grid's closed form: place (i, j) at template + R (i sx, j sy, 0),
    // its X axis turned by (j nx + i) steps.
    void expect_grid(tag array, const double at[3], double turn, int nx, int ny, double sx, double sy, double step) {
        const std::vector<tag> all = instances_of(array);
        // The size is asserted before all[k] is used. The assertion leaves only this helper, so
        // the calling test runs on after a failure.
        ASSERT_EQ(all.size(), static_cast<std::size_t>(nx * ny));
        const double r = turn * std::numbers::pi / 180;
        const double ax[3] = {std::cos(r), std::sin(r), 0}, ay[3] = {-std::sin(r), std::cos(r), 0};
        for (int k = 0; k < nx * ny; ++k) {
            // Places run along X first. With nx = 3, k = 4 gives i = 1 and j = 1, which for
            // spacings 20 and 30 is (20, 30) from the template.
            const int i = k % nx, j = k / nx;
            const At p = place_of(all[k]);
            // The turn grows with k and not with the row or column alone: from 37 degrees with a
            // step of 17, place 5 stands at 37 + 85 = 122.
            const double a = r + k * step * std::numbers::pi / 180;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p.origin[c], at[c] + i * sx * ax[c] + j * sy * ay[c], 1e-9) << k << " " << c;
            }
            EXPECT_NEAR(p.x[0], std::cos(a), 1e-12) << k;
            EXPECT_NEAR(p.x[1], std::sin(a), 1e-12) << k;
        }
    }
    // Holds for one test only, as GoogleTest builds a new fixture object for each.
    bool bolt_made_ = false;
};

TEST_F(ArraysTest, GridOfBoltStandsAtClosedFormPlacesAndFollowsAnEditedSpacingAtTheUpdate) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    const tag array = grid(bolt, 3, 2, 20, 30, 0);
    // Five new instances at (20 i, 30 j), the template first.
    const std::vector<tag> all = instances_of(array);
    // Three columns by two rows, the template counted among the six.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], bolt);
    expect_grid(array, at, 0, 3, 2, 20, 30, 0);
    EXPECT_EQ(KX_ASSEM_check_array_status(array), 0);

    KX_ASSEM_mc_array_data d{};
    tag* list = nullptr;
    // The whole record is read first, so that the edit below changes one field and passes the
    // others back as they are.
    ASSERT_EQ(KX_ASSEM_ask_mc_array_data(array, &d, &list), 0);
    KX_free(list);
    EXPECT_EQ(d.array_word_1, 3);
    EXPECT_EQ(d.array_word_2, 2);
    EXPECT_EQ(d.template_instance, bolt);
    // The query fills in both forms of the template: its instance and an occurrence that leads
    // back to the same instance.
    EXPECT_EQ(OCC_ask_instance_of_part_occ(d.template_component), bolt);
    // Compared exactly, since the spacing is a stored value and not a computed one.
    EXPECT_EQ(d.group_1, 20.0);
    EXPECT_EQ(d.group_2, 30.0);
    d.group_1 = 25;
    ASSERT_EQ(KX_ASSEM_edit_mc_array(array, &d), 0);
    // Edited, not yet moved: the update moves them.
    EXPECT_EQ(KX_ASSEM_check_array_status(array), KX_ASSEM_ERR_ARRAY_OUT_OF_DATE);
    expect_grid(array, at, 0, 3, 2, 20, 30, 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // With 25 for 20 the last column moves from x = 40 to x = 50; the rows stay 30 apart.
    expect_grid(array, at, 0, 3, 2, 25, 30, 0);
    EXPECT_EQ(KX_ASSEM_check_array_status(array), 0);
    // Fewer rows at the update: the copies of the last row go.
    d.array_word_2 = 1;
    ASSERT_EQ(KX_ASSEM_edit_mc_array(array, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // Three of the six instances are left, and they keep the spacing of 25 from the edit before,
    // as d still carries it.
    expect_grid(array, at, 0, 3, 1, 25, 30, 0);
}

// Counts and spacings differ between the two directions, so exchanged axes or counts would miss
// the expected places. The last place has i = 1 and j = 2: 11 along the turned X axis and 26 along
// the turned Y axis.
TEST_F(ArraysTest, GridOfATurnedTemplateRunsAlongItsAxesAndTurnsByItsStep) {
    make_assembly();
    const double at[3] = {7, -4, 3};
    const tag bolt = add_bolt(at, 37);
    const tag array = grid(bolt, 2, 3, 11, 13, 17);
    expect_grid(array, at, 37, 2, 3, 11, 13, 17);
}

TEST_F(ArraysTest, CreationGivenAPartOccurrenceUsesItsInstanceAndEditingItPassesNoTemplate) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    tag occ = NULL_TAG;
    // The bolt is known by its instance, so its occurrence is looked up among the root's children.
    for (tag c : children(host::assembly::root_occurrence()))
        if (OCC_ask_instance_of_part_occ(c) == bolt) occ = c;
    ASSERT_NE(occ, NULL_TAG);
    KX_ASSEM_mc_array_data d{};
    d.array_word_1 = 2;
    // Only the occurrence is given and template_instance stays NULL_TAG. The creation has to find
    // the instance itself, which the first entry of the list then shows.
    d.template_component = occ;
    d.group_1 = 9;
    d.array_word_2 = 1;
    tag array = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_mc_array(&d, &array), 0);
    EXPECT_EQ(instances_of(array).front(), bolt);
    // The same record edits with NULL_TAG as template: the template stays.
    d.group_1 = 12;
    ASSERT_EQ(KX_ASSEM_edit_mc_array(array, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // With a single row the second spacing plays no part, so 0 is passed for it.
    expect_grid(array, at, 0, 2, 1, 12, 0, 0);
}

// A refusal has to clear the output tag and leave neither an array nor a copy in the part. Refused
// are counts below 1 and a spacing or step that is not finite.
TEST_F(ArraysTest, BadRulesAreRefusedWithNothingMade) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    struct Case {
        int nx, ny;
        double sx, sy, step;
    };
    const Case cases[] = {{0, 2, 20, 30, 0}, {3, 0, 20, 30, 0}, {-1, 1, 1, 1, 0}, {2, 2, NAN, 1, 0},
                          {2, 2, 1, INFINITY, 0}, {2, 2, 1, 1, -INFINITY}};
    for (const Case& c : cases) {
        KX_ASSEM_mc_array_data d{c.nx, NULL_TAG, bolt, c.sx, c.sy, c.step, c.ny};
        // Starts as a value that is no NULL_TAG, so that the check below proves the call has
        // written it.
        tag array = 99;
        EXPECT_EQ(KX_ASSEM_create_mc_array(&d, &array), HOST_ERR_BAD_ARGUMENT) << c.nx << " " << c.ny;
        EXPECT_EQ(array, NULL_TAG);
    }
    int n = -1;
    tag* arrays = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_arrays_in_part(top_, &n, &arrays), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(arrays, nullptr);
    // The bolt and the two components of make_assembly: no refused call has added an occurrence.
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), 3u);
    // A template that is no instance.
    KX_ASSEM_mc_array_data d{2, NULL_TAG, top_, 1, 1, 0, 1};
    tag array = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_create_mc_array(&d, &array), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(KX_ASSEM_create_mc_array(nullptr, &array), KX_ERR_BAD_PARAM_1);
}

// Runs the same queries over a grid, two other kinds of array and five tags that are no live
// array. It fixes the codes and also the order of the checks: class first, then missing outputs.
TEST_F(ArraysTest, EachClassAnswersEveryQueryAsItsKind) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    const tag mc = grid(bolt, 2, 1, 10, 0, 0);
    const tag plain = OCC_create_array(top_block_);
    const tag grouped = OCC_create_instance_array(top_block_, 1, &top_sub_);
    // Deleted at once, to have a tag that once named an array.
    const tag dead = OCC_create_array(top_block_);
    ASSERT_EQ(KX_ASSEM_delete_array(dead, 0), 0);
    struct Row {
        const char* what;
        tag array;
        int type_status, type, mc_status;
    };
    // Columns: the tag, the code and type from the type query, and the code from the grid query. A
    // live array of another kind answers ARRAY_KIND, and what is no array answers NOT_ARRAY.
    const Row rows[] = {
        {"grid", mc, 0, 1, 0},
        {"plain", plain, KX_ASSEM_ERR_ARRAY_KIND, 0, KX_ASSEM_ERR_ARRAY_KIND},
        {"instances", grouped, KX_ASSEM_ERR_ARRAY_KIND, 0, KX_ASSEM_ERR_ARRAY_KIND},
        {"a body", host::objects::objects_of_part(top_).front(), KX_ASSEM_ERR_NOT_ARRAY, 0, KX_ASSEM_ERR_NOT_ARRAY},
        {"an instance", bolt, KX_ASSEM_ERR_NOT_ARRAY, 0, KX_ASSEM_ERR_NOT_ARRAY},
        {"a dead array", dead, KX_ASSEM_ERR_NOT_ARRAY, 0, KX_ASSEM_ERR_NOT_ARRAY},
        {"NULL_TAG", NULL_TAG, KX_ASSEM_ERR_NOT_ARRAY, 0, KX_ASSEM_ERR_NOT_ARRAY},
        {"an unresolvable tag", 0x7FFFFFF0u, KX_ASSEM_ERR_NOT_ARRAY, 0, KX_ASSEM_ERR_NOT_ARRAY},
    };
    for (const Row& r : rows) {
        // Starts at 7, a value no row expects, so the 0 expected from a failed query shows that
        // the output is cleared and not left alone.
        int type = 7;
        EXPECT_EQ(KX_ASSEM_ask_type_of_array(r.array, &type), r.type_status) << r.what;
        EXPECT_EQ(type, r.type) << r.what;
        KX_ASSEM_mc_array_data d{-5, 1, 1, -1, -1, -1, -5};
        // Any address that is not null will do as a marker. It is only compared and never
        // followed: a successful call replaces it before the list is freed.
        tag* list = reinterpret_cast<tag*>(&d);
        EXPECT_EQ(KX_ASSEM_ask_mc_array_data(r.array, &d, &list), r.mc_status) << r.what;
        if (r.mc_status == 0) {
            KX_free(list);
        } else {
            // A failed class check leaves the record and the output alone.
            EXPECT_EQ(d.array_word_1, -5) << r.what;
            EXPECT_EQ(list, reinterpret_cast<tag*>(&d)) << r.what;
        }
        // The grid is no iset array.
        KX_ASSEM_iset_array_data s{-5, 1, -1, -5};
        list = nullptr;
        // The grid passes the array check but is of the wrong kind here. The other rows fail this
        // query with the same code as the grid query.
        const int iset_status = r.mc_status == 0 ? KX_ASSEM_ERR_ARRAY_KIND : r.mc_status;
        EXPECT_EQ(KX_ASSEM_ask_iset_array_data(r.array, &s, &list), iset_status) << r.what;
        EXPECT_EQ(list, nullptr) << r.what;
        EXPECT_EQ(s.array_word_1, -5) << r.what;
        // Missing outputs come after the class: what is no array (or not
        // of the kind read) says so first.
        EXPECT_EQ(KX_ASSEM_ask_type_of_array(r.array, nullptr), r.type_status != 0 ? r.type_status : KX_ERR_BAD_PARAM_2)
            << r.what;
        EXPECT_EQ(KX_ASSEM_ask_mc_array_data(r.array, nullptr, nullptr),
                  r.mc_status != 0 ? r.mc_status : KX_ERR_BAD_PARAM_2)
            << r.what;
        EXPECT_EQ(KX_ASSEM_ask_mc_array_data(r.array, &d, nullptr), r.mc_status != 0 ? r.mc_status : KX_ERR_BAD_PARAM_3)
            << r.what;
        // None of the rows is an iset array, so the class is what is reported each time, even with
        // both outputs missing.
        EXPECT_EQ(KX_ASSEM_ask_iset_array_data(r.array, nullptr, nullptr), iset_status) << r.what;
    }
    // Arrays of an instance: as template or copy; of the part: all three.
    int n = 0;
    tag* list = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_arrays_of_inst(top_block_, &n, &list), 0);
    // The plain and the grouped array share top_block_ as template. The dead one was made on it
    // too but no longer counts.
    EXPECT_EQ(n, 2);
    KX_free(list);
    // Index 1 is the copy, not the template, so this shows that an array is found from its copies
    // as well.
    ASSERT_EQ(KX_ASSEM_ask_arrays_of_inst(instances_of(mc)[1], &n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], mc);
    KX_free(list);
    ASSERT_EQ(KX_ASSEM_ask_arrays_in_part(top_, &n, &list), 0);
    // The grid, the plain and the grouped array.
    EXPECT_EQ(n, 3);
    KX_free(list);
    // Deleting something that is no array.
    EXPECT_EQ(KX_ASSEM_delete_array(bolt, 0), KX_ASSEM_ERR_NOT_ARRAY);
    EXPECT_EQ(KX_ASSEM_delete_array(dead, 0), KX_ASSEM_ERR_NOT_ARRAY);
}

TEST_F(ArraysTest, DeletionKeepsOrDropsTheCopiesByItsOption) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    for (int option : {0, 1}) {
        const tag array = grid(bolt, 3, 1, 15, 0, 0);
        const std::vector<tag> all = instances_of(array);
        ASSERT_EQ(KX_ASSEM_delete_array(array, option), 0);
        EXPECT_FALSE(host::objects::is_alive(array));
        // Index 0 is the template, which outlives both options and is checked apart. Option 0
        // keeps the copies and option 1 deletes them.
        for (std::size_t k = 1; k < all.size(); ++k) EXPECT_EQ(host::objects::is_alive(all[k]), option == 0) << option;
        EXPECT_TRUE(host::objects::is_alive(bolt));
        if (option == 0) {
            // Copies kept by option 0 are removed by hand, so the next pass starts again from the
            // bolt alone.
            for (std::size_t k = 1; k < all.size(); ++k) ASSERT_EQ(ASSY_remove_component(all[k]), 0);
        }
    }
    // An option out of range is the host's refusal, the array kept.
    const tag array = grid(bolt, 2, 1, 15, 0, 0);
    EXPECT_EQ(KX_ASSEM_delete_array(array, 2), HOST_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(host::objects::is_alive(array));
}

TEST_F(ArraysTest, SuppressionReachesTheCopiesAndThoseMadeLater) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    const tag array = grid(bolt, 2, 1, 15, 0, 0);
    const std::size_t before = children(host::assembly::root_occurrence()).size();
    ASSERT_EQ(KX_ASSEM_suppress_array(array), 0);
    // Of the two instances only the copy loses its occurrence; the template stays in view.
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), before - 1);
    KX_ASSEM_mc_array_data d{};
    tag* list = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_mc_array_data(array, &d, &list), 0);
    KX_free(list);
    d.array_word_2 = 2;  // three more copies at the update, suppressed too
    ASSERT_EQ(KX_ASSEM_edit_mc_array(array, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(instances_of(array).size(), 4u);
    // The grid now has three copies, all hidden, so the count is that of the template and the
    // other components, as before the edit.
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), before - 1);
    ASSERT_EQ(KX_ASSEM_unsuppress_array(array), 0);
    // before had counted one copy. With three of them shown again the count is two higher.
    EXPECT_EQ(children(host::assembly::root_occurrence()).size(), before + 2);
    // Here NULL_TAG gets the host's own code and not NOT_ARRAY, which the queries and the deletion
    // answer.
    EXPECT_EQ(KX_ASSEM_suppress_array(NULL_TAG), HOST_ERR_DEAD_TAG);
}

TEST_F(ArraysTest, ACopyDeletedByHandComesBackAtTheUpdate) {
    make_assembly();
    const double at[3] = {0, 0, 0};
    const tag bolt = add_bolt(at);
    const tag array = grid(bolt, 3, 1, 15, 0, 0);
    // Takes the middle one of three, a copy and not the template.
    ASSERT_EQ(ASSY_remove_component(instances_of(array)[1]), 0);
    // A missing copy counts as out of date, just as an edited rule does, and the update restores
    // it at its place.
    EXPECT_EQ(KX_ASSEM_check_array_status(array), KX_ASSEM_ERR_ARRAY_OUT_OF_DATE);
    ASSERT_EQ(KX_MODL_update(), 0);
    expect_grid(array, at, 0, 3, 1, 15, 0, 0);
    // Without its template the array is broken and left as it is.
    ASSERT_EQ(ASSY_remove_component(bolt), 0);
    EXPECT_EQ(KX_ASSEM_check_array_status(array), KX_ASSEM_ERR_ARRAY_BROKEN);
    // A broken array does not make the update fail.
    EXPECT_EQ(KX_MODL_update(), 0);
}

TEST_F(ArraysTest, ArraysAreSavedAndReopenedAndUndone) {
    make_assembly();
    const double at[3] = {5, 6, 0};
    const tag bolt = add_bolt(at, 20);
    KX_UNDO_mark_id_t mark = 0;
    // Set after the bolt is added and before the array is made, so the undo takes back the array
    // but not its template.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag array = grid(bolt, 2, 2, 14, 19, 23);
    ASSERT_EQ(KX_ASSEM_suppress_array(array), 0);
    // Saved before the undo: the file keeps the array that the session then loses, and the
    // reopening below has something to find.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(array));
    int n = -1;
    tag* list = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_arrays_in_part(top_, &n, &list), 0);
    EXPECT_EQ(n, 0);

    // Tags from before the restart must not be used afterwards, so the part and the array are
    // asked for anew.
    restart();
    load_status st{};
    tag top = NULL_TAG;
    ASSERT_EQ(KX_PART_open(path("top.prt").c_str(), &top, &st), 0);
    ASSERT_EQ(KX_ASSEM_ask_arrays_in_part(top, &n, &list), 0);
    ASSERT_EQ(n, 1);
    const tag back = list[0];
    KX_free(list);
    KX_ASSEM_mc_array_data d{};
    ASSERT_EQ(KX_ASSEM_ask_mc_array_data(back, &d, &list), 0);
    const std::vector<tag> all = take(list);
    EXPECT_EQ(d.array_word_1, 2);
    EXPECT_EQ(d.array_word_2, 2);
    EXPECT_EQ(d.group_1, 14.0);
    EXPECT_EQ(d.group_2, 19.0);
    EXPECT_EQ(d.group_3, 23.0);
    ASSERT_EQ(all.size(), 4u);
    // Suppression is saved with the copies; the template at index 0 was not suppressed.
    for (std::size_t k = 1; k < all.size(); ++k) {
        logical off = false;
        ASSERT_EQ(KX_ASSEM_ask_suppress_state(all[k], &off), 0);
        EXPECT_TRUE(off) << k;
    }
    EXPECT_EQ(KX_ASSEM_check_array_status(back), 0);
    // Suppressed instances still have their places. The last one, k = 3, stands turned by 20 + 3 x
    // 23 = 89 degrees.
    expect_grid(back, at, 20, 2, 2, 14, 19, 23);
}

// A plate with a pattern of holes in TOP; the bolt's copies stand at the
// pattern's holes and follow the pattern.
TEST_F(ArraysTest, IsetArrayFollowsTheHolePatternOfFourAndOfFive) {
    make_assembly();
    new_part("plate.prt");
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"220", "50", "10"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
    tag body = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
    tag_list* faces = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
    int nf = 0;
    KX_MODL_ask_list_count(faces, &nf);
    tag top_face = NULL_TAG;
    for (int i = 0; i < nf; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], dir[3], box[6], r, r2;
        ASSERT_EQ(KX_MODL_ask_face_data(f, &type, p, dir, box, &r, &r2, &sense), 0);
        // sense turns the face's direction outward: about 1 in Z for the top, 0 for the sides, -1
        // for the bottom.
        if (type == KX_MODL_FACE_PLANE && dir[2] * sense > 0.5) top_face = f;
    }
    KX_MODL_delete_list(&faces);
    ASSERT_NE(top_face, NULL_TAG);
    double at[3] = {10, 25, 10}, down[3] = {0, 0, -1};
    tag hole = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_simple_hole(at, down, "6", "10", "0", top_face, NULL_TAG, &hole), 0);
    ASSERT_EQ(KX_MODL_active_part(body, 0), 0);
    tag_list* list = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&list), 0);
    ASSERT_EQ(KX_MODL_put_list_item(list, hole), 0);
    tag set = NULL_TAG;
    // The result is kept until the list is deleted, because an assertion on the call itself would
    // leave the test with the list still allocated.
    const int made = KX_MODL_create_linear_iset(0, "4", "40", "1", "0", list, &set);
    KX_MODL_delete_list(&list);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    // Taken while the plate is still the work part; its tag is needed later to edit the pattern
    // there.
    const tag plate_part = KX_ASSEM_ask_work_part();
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    load_status st{};
    const double plate_at[3] = {30, -100, 0};
    tag plate = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("plate.prt").c_str(), "", "plate", plate_at, kIdentity, 0,
                                            &plate, &st),
              0);
    // The place of the first hole in TOP: (10, 25, 10) in the plate moved by (30, -100, 0).
    const double bolt_at[3] = {40, -75, 10};
    const tag bolt = add_bolt(bolt_at);
    // The pattern lives in plate.prt while the array and its template are in TOP. Its tag goes
    // into an int field, hence the cast.
    KX_ASSEM_iset_array_data d{static_cast<int>(set), bolt, 0, 0};
    tag array = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_iset_array(&d, &array), 0);
    // Checks the array against a row of count holes. An assertion in it leaves only the lambda,
    // not the test.
    const auto expect_row = [&](std::size_t count) {
        KX_ASSEM_iset_array_data back{};
        tag* out = nullptr;
        ASSERT_EQ(KX_ASSEM_ask_iset_array_data(array, &back, &out), 0);
        const std::vector<tag> all = take(out);
        EXPECT_EQ(back.iset_template, bolt);
        EXPECT_EQ(back.array_word_1, static_cast<int>(set));
        // The record reports the number of places as a double.
        EXPECT_EQ(back.iset_group, static_cast<double>(count));
        ASSERT_EQ(all.size(), count);
        std::vector<double> xs;
        for (tag t : all) {
            const At p = place_of(t);
            EXPECT_NEAR(p.origin[1], -75, 1e-9);
            EXPECT_NEAR(p.origin[2], 10, 1e-9);
            xs.push_back(p.origin[0]);
        }
        // Sorted, so the check does not depend on the order in which the instances are listed.
        std::sort(xs.begin(), xs.end());
        // Four holes give x = 40, 80, 120 and 160; the fifth adds 200.
        for (std::size_t k = 0; k < count; ++k) EXPECT_NEAR(xs[k], 40 + 40.0 * k, 1e-9) << k;
    };
    expect_row(4);
    int type = 0;
    EXPECT_EQ(KX_ASSEM_ask_type_of_array(array, &type), 0);
    EXPECT_EQ(type, 2);
    // The pattern edited in its own part: the copies follow at the update.
    ASSERT_EQ(KX_ASSEM_set_work_part(plate_part), 0);
    ASSERT_EQ(KX_MODL_edit_linear_iset(set, "5", "40", "1", "0"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_ASSEM_set_work_part(top_), 0);
    expect_row(5);
    EXPECT_EQ(KX_ASSEM_check_array_status(array), 0);
    // An alignment out of range is refused, the array as it was.
    d.array_word_2 = 3;
    EXPECT_EQ(KX_ASSEM_edit_iset_array(array, &d), HOST_ERR_BAD_ARGUMENT);
}

}  // namespace

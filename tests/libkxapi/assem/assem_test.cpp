// Assembly structure through the interface: a two-level assembly of block
// and pin parts placed by origin and orientation, read back after a save
// and a fresh start, with a child file gone, moved, thinned, and the
// placement and name conversions on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/base/services/memory.h"
#include "host/numeric/transform13.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_face_data.h"
#include "kx_modl_geometry.h"
#include "kx_undo.h"
#include "libkxapi/assem/kx_assem_internal.h"
#include "tests/libkxapi/assem/assem_fixture.h"
#include "tests/libkxapi/part/part_fixture.h"

namespace {

using namespace assem_fixture;

// The descent checks take the ancestor first. PIN sits two levels below TOP and one below SUB, so
// the first two cover a deep and a direct descent, and the third swaps the arguments.
TEST_F(AssemTest, TwoLevelAssemblyPlacesItsFacesAndMass) {
    make_assembly();
    expect_pin_axis_in_top();
    expect_mass_of_top(host::assembly::root_occurrence());
    EXPECT_TRUE(KX_ASSEM_part_is_descendant(top_, pin_));
    EXPECT_TRUE(KX_ASSEM_part_is_descendant(sub_, pin_));
    EXPECT_FALSE(KX_ASSEM_part_is_descendant(pin_, sub_));
}

TEST_F(AssemTest, SavedAssemblyOpensBothLevelsAgain) {
    make_assembly();
    restart();
    // From here the test works with the tag `open` returned and looks occurrences up by name; the
    // tags stored by make_assembly date from before the restart.
    tag top = open(path("top.prt"));
    ASSERT_NE(top, NULL_TAG);
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    // Opening TOP alone must load all three files. pin.prt is named by SUB and not by TOP, so it
    // shows that loading goes on to the second level.
    for (const char* f : {"sub.prt", "pin.prt", "block.prt"}) EXPECT_EQ(KX_PART_is_loaded(path(f).c_str()), 1) << f;
    expect_pin_axis_in_top();
    expect_mass_of_top(host::assembly::root_occurrence());
    // The instance's data reads back as placed.
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    // The set and name buffers hold 30 characters and the terminator, the longest name the host
    // accepts.
    char file[300], set[31], name[31];
    double origin[3], csys[9], transform[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(OCC_ask_instance_of_part_occ(sub_occ), file, set, name, origin, csys,
                                          transform),
              0);
    EXPECT_EQ(std::string(file), path("sub.prt"));
    // The instance was added as "sub"; names are stored in upper case.
    EXPECT_STREQ(name, "SUB");
    EXPECT_STREQ(set, "");
    // Six axis numbers went in and nine come back: the third row is X cross Y = (0, 1, 0) x (-1,
    // 0, 0) = (0, 0, 1).
    const double want_csys[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(csys[k], want_csys[k], 1e-12) << k;
    EXPECT_NEAR(origin[2], 100.0, 1e-12);
}

TEST_F(AssemTest, MissingChildKeepsItsLoadFailureRecord) {
    make_assembly();
    restart();
    // The file goes after the restart and before the open, so TOP and SUB on disk still name a pin
    // that can no longer be loaded.
    std::filesystem::remove(path("pin.prt"));
    tag top = NULL_TAG;
    load_status st{};
    // The open returns 0 although a child failed; the failure is told through the load record,
    // whose per-file status is nonzero for pin.prt.
    ASSERT_EQ(KX_PART_open(path("top.prt").c_str(), &top, &st), 0);
    ASSERT_NE(top, NULL_TAG);
    EXPECT_EQ(st.failed, 1);
    bool pin_reported = false;
    for (int k = 0; k < st.n_parts; ++k)
        pin_reported |= std::string(st.file_names[k]).find("pin.prt") != std::string::npos && st.statuses[k] != 0;
    EXPECT_TRUE(pin_reported);
    free_status(st);
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    const tag root = host::assembly::root_occurrence();
    const tag sub_occ = child_named(root, "sub.prt");
    ASSERT_NE(sub_occ, NULL_TAG);
    EXPECT_EQ(children(sub_occ).size(), 1u);  // the block; no pin occurs
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(root, props);
    // Two blocks of 100000 each; the pin's 1000 pi is absent because it has no occurrence.
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 200000.0, 1e-6);
    // SUB keeps listing the pin: saved again, the record stays.
    const tag sub = OCC_ask_prototype_of_occ(sub_occ);
    // Displaying SUB makes root_occurrence() the root of SUB's own tree, so the count below is of
    // SUB's children.
    ASSERT_EQ(KX_PART_set_display_part(sub), 0);
    int before = 0;
    unsigned int* none = nullptr;
    OCC_ask_children(host::assembly::root_occurrence(), &before, &none);
    SM_free(none);
    EXPECT_EQ(before, 1);
    const host::parts::PartState* s = host::parts::state(sub);
    ASSERT_NE(s, nullptr);
    // The part's component list and the occurrence tree differ here on purpose: the list still
    // holds pin and block, while the tree shows the one child that loaded.
    EXPECT_EQ(s->components.size(), 2u);
}

TEST_F(AssemTest, RepositionMovesOccurrenceBoxesAndRemovalTakesVolume) {
    make_assembly();
    const tag root = host::assembly::root_occurrence();
    const tag sub_occ = child_named(root, "sub.prt");
    const tag block_occ = child_named(sub_occ, "block.prt");
    tag body = NULL_TAG;
    // Finds the body in the block part itself; OCC_find_occurrence then gives that body as it
    // occurs in SUB inside TOP, two placements deep.
    for (tag t : host::objects::objects_of_part(block_))
        if (host::objects::require(t).type == 70 && host::objects::require(t).subtype == 0) body = t;
    const tag occ_body = OCC_find_occurrence(block_occ, body);
    double before[6], after[6];
    ASSERT_EQ(KX_MODL_ask_bounding_box(occ_body, before), 0);
    // Emptied just before the call, so the count below covers this one reposition: moving an
    // instance must run a single update.
    host::control::clear_journal();
    const double at[3] = {0, 0, 150}, axes[6] = {0, 1, 0, -1, 0, 0};
    ASSERT_EQ(KX_ASSEM_reposition_instance(top_sub_, at, axes), 0);
    EXPECT_EQ(host::control::call_count("UPDATE_do_update"), 1);
    ASSERT_EQ(KX_MODL_ask_bounding_box(occ_body, after), 0);
    // The box is the minimum x, y, z and then the maximum x, y, z, so indices 2 and 5 are the z
    // bounds. SUB rises from 100 to 150 with the same axes: z grows by 50 and the rest stays.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(after[k] - before[k], k % 3 == 2 ? 50.0 : 0.0, 1e-9) << k;
    // SUB goes back to z = 100 because expect_mass_of_top works from the placements of
    // make_assembly.
    ASSERT_EQ(KX_ASSEM_reposition_instance(top_sub_, (const double[3]){0, 0, 100}, axes), 0);
    ASSERT_EQ(KX_ASSEM_remove_instance(top_block_), 0);
    expect_mass_of_top(host::assembly::root_occurrence(), false);
    EXPECT_FALSE(host::objects::is_alive(top_block_));
}

TEST_F(AssemTest, ReferenceSetPlacesItsFrame) {
    make_leaves();
    // LEFT: origin (3, -7, 2), X along (0, 0, 1), Y along (1, 0, 0) in PIN.
    const double set_origin[3] = {3, -7, 2}, set_rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    host::assembly::make_ref_set(pin_, "LEFT", set_origin, set_rows);
    const tag top = new_part("top.prt");
    load_status st{};
    // The axes have lengths 2 and 3 to show that they are made unit length: csys must read back as
    // (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    const double at[3] = {40, 5, -12}, axes[6] = {0, 2, 0, -3, 0, 0};
    tag inst = NULL_TAG;
    // "left" finds the set LEFT, so the lookup ignores the caller's case. The empty instance name
    // is replaced by one taken from the file, read back as PIN.
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top, path("pin.prt").c_str(), "left", "", at, axes, 0, &inst, &st), 0);
    char file[300], set[31], name[31];
    double origin[3], csys[9], transform[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin, csys, transform), 0);
    EXPECT_STREQ(set, "LEFT");
    EXPECT_STREQ(name, "PIN");
    const double want[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // With a set in use, origin and csys describe where the set's frame lies in TOP, so they
    // return the placement as given and not the part's own position.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(origin[k], at[k], 1e-9) << k;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(csys[k], want[k], 1e-9) << k;
    // The transform is the component's own: the set's origin lands at `at`.
    double moved[3];
    for (int i = 0; i < 3; ++i)
        moved[i] = transform[4 * i] * set_origin[0] + transform[4 * i + 1] * set_origin[1] +
                   transform[4 * i + 2] * set_origin[2] + transform[4 * i + 3];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], at[k], 1e-9) << k;
    // Through "None" the placement is the transform's own.
    const tag one[1] = {inst};
    // Changing the set must not move the component, just the frame it is reported in. The rotation
    // takes LEFT's origin (3, -7, 2) to (-3, 2, -7), so the part's own origin lies at (40, 5, -12)
    // - (-3, 2, -7) = (43, 3, -5), and that is what origin2 should give.
    ASSERT_EQ(KX_ASSEM_replace_refset(1, one, "None"), 0);
    double origin2[3], csys2[9], transform2[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin2, csys2, transform2), 0);
    EXPECT_STREQ(set, "None");
    ASSERT_EQ(KX_ASSEM_replace_refset(1, one, "Empty"), 0);
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin2, csys2, transform2), 0);
    EXPECT_STREQ(set, "Empty");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(origin2[k], transform[4 * k + 3], 1e-9) << k;
    // csys keeps an axis per row and the transform an axis per column, hence the swapped indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(csys2[3 * i + j], transform[4 * j + i], 1e-9);
    // A set the part lacks.
    tag other = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, path("pin.prt").c_str(), "Right", "", at, axes, 0, &other, &st),
              KX_ASSEM_ERR_NO_REF_SET);
    EXPECT_EQ(other, NULL_TAG);
    // Sets are replaced only from a work part that has components.
    CONTEXT_set_work_part(pin_);
    EXPECT_EQ(KX_ASSEM_replace_refset(1, one, "left"), KX_ASSEM_ERR_LEAF_PART);
    CONTEXT_set_work_part(top);
    EXPECT_EQ(KX_ASSEM_replace_refset(1, one, "Right"), KX_ASSEM_ERR_NO_REF_SET);
    ASSERT_EQ(KX_ASSEM_replace_refset(1, one, "left"), 0);
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin2, csys2, transform2), 0);
    EXPECT_STREQ(set, "LEFT");
}

TEST_F(AssemTest, BadPlacementsAndNamesChangeNothing) {
    make_leaves();
    const tag top = new_part("top.prt");
    load_status st{};
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double origin[3];
        double axes[6];
    };
    // The axes must span a plane and all numbers must be finite. In "parallel", Y = -1.5 X, so
    // their cross product is zero and gives no Z.
    const Case cases[] = {
        {"parallel", {1, 2, 3}, {2, 0, 0, -3, 0, 0}},
        {"zero X", {1, 2, 3}, {0, 0, 0, 0, 1, 0}},
        {"NaN Y", {1, 2, 3}, {1, 0, 0, 0, nan, 0}},
        {"NaN origin", {1, nan, 3}, {1, 0, 0, 0, 1, 0}},
        {"infinite origin", {HUGE_VAL, 2, 3}, {1, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Starts as a nonzero value so the check below proves the call itself wrote NULL_TAG when
        // it refused.
        tag inst = 7;
        EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, path("block.prt").c_str(), "", "", c.origin, c.axes, 0, &inst,
                                                &st),
                  KX_PART_ERR_BAD_ORIENTATION)
            << c.what;
        EXPECT_EQ(inst, NULL_TAG) << c.what;
    }
    // Five refused adds must leave no half-made component behind in TOP.
    EXPECT_TRUE(PART_is_leaf(top));
    tag inst = NULL_TAG;
    const double at[3] = {1, 2, 3};
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top, path("block.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st),
              0);
    // The same bad placements are tried on an existing instance, since repositioning has to refuse
    // what adding refuses.
    for (const Case& c : cases)
        EXPECT_EQ(KX_ASSEM_reposition_instance(inst, c.origin, c.axes), KX_PART_ERR_BAD_ORIENTATION) << c.what;
    char file[300], set[31], name[31];
    double origin[3], csys[9], transform[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin, csys, transform), 0);
    // The exact comparison shows that the refused moves left the stored origin alone; the "NaN
    // origin" case would have spoiled this very coordinate.
    EXPECT_EQ(origin[1], 2.0);
    // Names: 30 characters kept, 31 refused by the host, null refused.
    const std::string thirty(30, 'q'), long_name(31, 'q');
    EXPECT_EQ(KX_ASSEM_rename_instance(inst, long_name.c_str()), KX_ASSEM_ERR_NAME_TOO_LONG);
    EXPECT_EQ(KX_ASSEM_rename_instance(inst, nullptr), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(KX_ASSEM_rename_instance(NULL_TAG, "x"), KX_ERR_BAD_PARAM_1);
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin, csys, transform), 0);
    // The three refused renames left the name given by default from block.prt.
    EXPECT_STREQ(name, "BLOCK");
    ASSERT_EQ(KX_ASSEM_rename_instance(inst, thirty.c_str()), 0);
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, name, origin, csys, transform), 0);
    EXPECT_EQ(std::string(name), std::string(30, 'Q'));
    tag again = NULL_TAG;
    // The length limit holds when a component is added too, not just when it is renamed.
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, path("block.prt").c_str(), "", long_name.c_str(), at, kIdentity, 0,
                                            &again, &st),
              KX_ASSEM_ERR_NAME_TOO_LONG);
    // Parts by name: null and empty give -1; dead tags the host's code.
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, nullptr, "", "", at, kIdentity, 0, &again, &st), -1);
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, "", "", "", at, kIdentity, 0, &again, &st), -1);
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(999999, path("block.prt").c_str(), "", "", at, kIdentity, 0, &again, &st),
              HOST_ERR_DEAD_TAG);
    // `top` is a live tag, but of a part and not of an instance, so the answer differs from that
    // for a dead tag.
    EXPECT_EQ(KX_ASSEM_remove_instance(top), HOST_ERR_WRONG_CLASS);
    // A part may not hold itself.
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, path("top.prt").c_str(), "", "", at, kIdentity, 0, &again, &st),
              KX_ASSEM_ERR_CYCLE);
    // Null output buffers: 1105005 before the host is asked.
    host::control::clear_journal();
    EXPECT_EQ(KX_ASSEM_ask_component_data(inst, nullptr, set, name, origin, csys, transform), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(host::control::call_count("ASSY_ask_component_data"), 0);
}

TEST_F(AssemTest, AnOpenThatFailsWithoutACodeStillFails) {
    make_leaves();
    const tag top = new_part("top.prt");
    load_status st{};
    tag inst = 5;
    const double at[3] = {1, 2, 3};
    // absent.prt was never written, so the open fails. The add returns the file's error, clears
    // `inst` and leaves the details in `st`.
    EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top, path("absent.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st),
              PART_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(inst, NULL_TAG);
    EXPECT_EQ(st.failed, 1);
    free_status(st);
    EXPECT_TRUE(PART_is_leaf(top));
    // An already loaded part is not opened again: the record stays clear.
    host::control::clear_journal();
    // make_leaves left pin.prt loaded, so the add finds it in the session and needs no open. The
    // cleared journal proves it: the open routine is not called once.
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top, path("pin.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st), 0);
    EXPECT_EQ(st.failed, 0);
    EXPECT_EQ(st.n_parts, 0);
    EXPECT_EQ(host::control::call_count("BASE_open_part_quietly"), 0);
}

TEST_F(AssemTest, SubstituteAndAlternateMakeOccurrencesAgain) {
    make_assembly();
    const tag root = host::assembly::root_occurrence();
    // KX_ASSEM_substitute_component takes an instance by pointer and may write it back. The
    // instance is kept and pointed at the other part, so the tag must not change.
    tag comp = top_block_;
    load_status st{};
    ASSERT_EQ(KX_ASSEM_substitute_component(&comp, path("pin.prt").c_str(), "peg", "", 0, &st), 0);
    EXPECT_EQ(comp, top_block_);
    // child_named looks at direct children of the root, so the block inside SUB does not count
    // here.
    EXPECT_EQ(child_named(root, "block.prt"), NULL_TAG);
    EXPECT_NE(child_named(root, "pin.prt"), NULL_TAG);
    // A file that does not load fills the record (the status stays 0: the
    // record tells); the component stays.
    tag occ = child_named(root, "pin.prt");
    ASSERT_EQ(KX_ASSEM_use_alternate(&occ, path("nowhere.prt").c_str(), "x", "", &st), 0);
    EXPECT_EQ(st.failed, 1);
    ASSERT_EQ(st.n_parts, 1);
    EXPECT_EQ(st.statuses[0], PART_ERR_FILE_NOT_FOUND);
    free_status(st);
    EXPECT_NE(child_named(root, "pin.prt"), NULL_TAG);
    ASSERT_EQ(KX_ASSEM_use_alternate(&occ, path("block.prt").c_str(), "back", "", &st), 0);
    // Going to another part makes the occurrence anew, so the caller must carry on with the tag
    // written back through `occ`.
    EXPECT_EQ(occ, child_named(root, "block.prt"));
    // Through both exchanges the component is still the instance make_assembly created.
    EXPECT_EQ(OCC_ask_instance_of_part_occ(occ), top_block_);
}

TEST_F(AssemTest, LoadReportsAreClearedBeforeAnyRefusal) {
    make_assembly();
    const tag root = host::assembly::root_occurrence();
    // A report the caller left filled: every refusal, the session's first
    // of all, hands it back empty and leaves the component where it was.
    char* stale_names[2] = {nullptr, nullptr};
    int stale_codes[2] = {650099, 650098};
    // Both arrays are locals of this test, so a refusal has to drop the pointers without freeing
    // them.
    const load_status stale{1, 2, stale_names, stale_codes};
    const std::string pin = path("pin.prt");
    const double at[3] = {3, -7, 11};
    struct Case {
        const char* what;
        bool session;
        std::function<int(load_status*)> call;
        int code;
    };
    // The lambdas capture by reference and look their component up when called, so each case
    // starts from the tree as it stands at that moment.
    const std::vector<Case> cases = {
        {"substitute, no session", false,
         [&](load_status* st) {
             tag c = top_block_;
             return KX_ASSEM_substitute_component(&c, pin.c_str(), "peg", "", 0, st);
         },
         KX_ERR_NOT_INITIALIZED},
        {"alternate, no session", false,
         [&](load_status* st) {
             tag c = child_named(root, "block.prt");
             return KX_ASSEM_use_alternate(&c, pin.c_str(), "peg", "", st);
         },
         KX_ERR_NOT_INITIALIZED},
        {"add, no session", false,
         [&](load_status* st) {
             tag made = 9;
             return KX_ASSEM_add_part_to_assembly(top_, pin.c_str(), "", "peg", at, kIdentity, 0, &made, st);
         },
         KX_ERR_NOT_INITIALIZED},
        {"substitute, NULL_TAG", true,
         [&](load_status* st) {
             tag c = NULL_TAG;
             return KX_ASSEM_substitute_component(&c, pin.c_str(), "peg", "", 0, st);
         },
         KX_ERR_BAD_PARAM_1},
        {"alternate, no component", true,
         [&](load_status* st) { return KX_ASSEM_use_alternate(nullptr, pin.c_str(), "peg", "", st); },
         KX_ERR_BAD_PARAM_1},
    };
    for (const Case& c : cases) {
        if (!c.session) ASSERT_EQ(KX_terminate(), 0);
        // A fresh copy for each case, so a report cleared by one call cannot hide that the next
        // one left it filled.
        load_status st = stale;
        EXPECT_EQ(c.call(&st), c.code) << c.what;
        EXPECT_EQ(st.failed, 0) << c.what;
        EXPECT_EQ(st.n_parts, 0) << c.what;
        EXPECT_EQ(st.file_names, nullptr) << c.what;
        EXPECT_EQ(st.statuses, nullptr) << c.what;
        if (!c.session) {
            // The session again over the same model.
            kx_reset_session_for_tests();
            ASSERT_EQ(KX_initialize(), 0);
        }
        // TOP must still hold its block and no pin: a substitute, alternate or add that went ahead
        // would change one of these two answers.
        EXPECT_NE(child_named(root, "block.prt"), NULL_TAG) << c.what;
        EXPECT_EQ(child_named(root, "pin.prt"), NULL_TAG) << c.what;
    }
}

TEST_F(AssemTest, DescentIsAnsweredWithoutASession) {
    make_assembly();
    // The light query makes no session check: the tree answers as it
    // stands, both ways, and what is no part descends from nothing.
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_TRUE(KX_ASSEM_part_is_descendant(top_, pin_));
    EXPECT_TRUE(KX_ASSEM_part_is_descendant(sub_, pin_));
    EXPECT_FALSE(KX_ASSEM_part_is_descendant(pin_, sub_));
    // top_sub_ is an instance lying directly in TOP, yet the answer is false because the query is
    // about parts.
    EXPECT_FALSE(KX_ASSEM_part_is_descendant(top_, top_sub_));
    EXPECT_FALSE(KX_ASSEM_part_is_descendant(NULL_TAG, pin_));
    EXPECT_EQ(host::control::frame_depth(), 0);
}

TEST_F(AssemTest, WorkOccurrenceRefusals) {
    make_assembly();
    // Parts made first: a new part is displayed, and the tree follows the
    // displayed part.
    const tag lone = new_part("lone.prt");
    const tag stray_part = new_part("stray.prt");
    // An occurrence of `lone` under stray_part, which TOP does not hold: a real occurrence, but
    // outside the displayed tree.
    const tag lone_occ = host::occurrences::create_part_occurrence(stray_part, lone);
    const tag inch = new_part("inch.prt", 2);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    load_status st{};
    tag inst = NULL_TAG;
    const double at[3] = {0, 0, -50};
    // A part in other units may be added as a component; it is refused later, when it should
    // become the work part.
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("inch.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st), 0);
    const tag root = host::assembly::root_occurrence();
    const tag sub = child_named(root, "sub.prt");
    const tag pin = child_named(sub, "pin.prt");
    // Setting the work occurrence sets the work part as well: pin's occurrence brings PIN with it.
    ASSERT_EQ(KX_ASSEM_set_work_occurrence(pin), 0);
    EXPECT_EQ(KX_ASSEM_ask_work_occurrence(), pin);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), pin_);
    EXPECT_EQ(KX_ASSEM_set_work_occurrence(NULL_TAG), KX_ASSEM_ERR_NULL_WORK_OCC);
    struct Refusal {
        const char* what;
        tag occurrence;
        int code;
    };
    host::entity::attrs(sub).blanked = true;  // hides what lies below it too
    const Refusal refusals[] = {
        {"hidden", child_named(sub, "block.prt"), KX_ASSEM_ERR_HIDDEN_OCC},
        {"outside the tree", lone_occ, KX_ASSEM_ERR_NOT_DESCENDANT},
        {"inch part", child_named(root, "inch.prt"), KX_ASSEM_ERR_MIXED_UNITS},
    };
    for (const Refusal& r : refusals) {
        ASSERT_NE(r.occurrence, NULL_TAG) << r.what;
        EXPECT_EQ(KX_ASSEM_set_work_occurrence(r.occurrence), r.code) << r.what;
        EXPECT_TRUE(acknowledged(r.code)) << r.what;
        // A refusal must leave both the work occurrence and the work part as they were, so pin has
        // to survive all three cases.
        EXPECT_EQ(KX_ASSEM_ask_work_occurrence(), pin) << r.what;
        EXPECT_EQ(KX_ASSEM_ask_work_part(), pin_) << r.what;
    }
    host::entity::attrs(sub).blanked = false;
    // The same block occurrence refused above is accepted once SUB is shown again, so the blanking
    // alone caused that refusal.
    ASSERT_EQ(KX_ASSEM_set_work_occurrence(child_named(sub, "block.prt")), 0);
    // Choosing the work part by its part tag follows the same unit and tree rules as choosing an
    // occurrence.
    EXPECT_EQ(KX_ASSEM_set_work_part(inch), KX_ASSEM_ERR_MIXED_UNITS);
    EXPECT_EQ(KX_ASSEM_set_work_part(lone), KX_ASSEM_ERR_NOT_DESCENDANT);
    ASSERT_EQ(KX_ASSEM_set_work_part(sub_), 0);
    EXPECT_EQ(KX_ASSEM_ask_work_part(), sub_);
    tag previous = NULL_TAG;
    // The quiet form also hands back the part it replaced, so a caller can restore it; that output
    // is required, as the null case below shows.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(block_, &previous), 0);
    EXPECT_EQ(previous, sub_);
    EXPECT_EQ(KX_ASSEM_set_work_part_quietly(top_block_, &previous), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_ASSEM_set_work_part_quietly(top_, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(AssemTest, AddUndoneLeavesNothingInTheNextSave) {
    make_leaves();
    const tag top = new_part("top.prt");
    // TOP is saved before the mark, so the undo goes back to a part without components.
    ASSERT_EQ(KX_PART_save(), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    load_status st{};
    tag inst = NULL_TAG;
    const double at[3] = {1, 2, 3};
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top, path("pin.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(inst));
    // The instance and the part's component list are separate records. The undo has to take back
    // both, or the next save would still write the pin.
    EXPECT_TRUE(host::parts::state(top)->components.empty());
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    // With pin.prt gone, a leftover component record would show up as a load failure on opening,
    // as in MissingChildKeepsItsLoadFailureRecord. A clear record therefore proves the saved file
    // does not name the pin.
    std::filesystem::remove(path("pin.prt"));
    tag reopened = NULL_TAG;
    ASSERT_EQ(KX_PART_open(path("top.prt").c_str(), &reopened, &st), 0);
    EXPECT_EQ(st.failed, 0);
    free_status(st);
    EXPECT_TRUE(PART_is_leaf(reopened));
}

// ---- Conversions ----

TEST(AssemConversions, PlacementToTransform) {
    namespace ka = kx::assem;
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double origin[3];
        double axes[6];
        int result;
        double rows[9];  // expected mtx3 rows when result is 0
    };
    // Y loses its part along X and both become unit length. In "skewed", X = (0, 3, 0) gives (0,
    // 1, 0), and Y = (-2, 5, 0) drops the 5 and gives (-1, 0, 0). In "tilted", X = (3, 4, 0) / 5 =
    // (0.6, 0.8, 0), and Z = X cross Y = (0.8, -0.6, 0).
    const Case cases[] = {
        {"identity", {1, 2, 3}, {1, 0, 0, 0, 1, 0}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Y not square to X and of another length: made square.
        {"skewed", {-4, 0.5, 9}, {0, 3, 0, -2, 5, 0}, 0, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {"tilted", {0, 0, 0}, {3, 4, 0, 0, 0, 7}, 0, {0.6, 0.8, 0, 0, 0, 1, 0.8, -0.6, 0}},
        {"parallel", {1, 2, 3}, {1, 1, 0, -2, -2, 0}, 1, {}},
        {"zero", {1, 2, 3}, {0, 0, 0, 0, 1, 0}, 1, {}},
        {"NaN", {1, 2, 3}, {1, 0, 0, nan, 1, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        double t[16];
        ASSERT_EQ(ka::transform_from_placement(c.origin, c.axes, t), c.result) << c.what;
        // The origin and the last row are expected even when the axes are refused, so these checks
        // come before failed cases are skipped.
        EXPECT_EQ(t[3], c.origin[0]) << c.what;
        EXPECT_EQ(t[7], c.origin[1]) << c.what;
        EXPECT_EQ(t[11], c.origin[2]) << c.what;
        EXPECT_EQ(t[12], 0.0);
        EXPECT_EQ(t[13], 0.0);
        EXPECT_EQ(t[14], 0.0);
        EXPECT_EQ(t[15], 1.0);
        if (c.result != 0) continue;
        double csys[9], origin[3];
        ka::placement_from_transform(t, csys, origin);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(csys[k], c.rows[k], 1e-12) << c.what << " " << k;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(origin[k], c.origin[k]) << c.what;
        // Columns of the rotation block are the axes.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(t[4 * j + i], c.rows[3 * i + j], 1e-12) << c.what;
        double host[13];
        ka::host_transform_from_mtx4(t, host);
        // The host's 13 numbers are the nine rotation entries row by row, then the translation,
        // then the last diagonal entry. The 4 x 4 keeps the translation at 3, 7 and 11, so those
        // indices move behind the rotation.
        const int order[13] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 7, 11, 15};
        for (int k = 0; k < 13; ++k) EXPECT_EQ(host[k], t[order[k]]) << k;
        // The host maps a point of the component as the transform does.
        const double p[3] = {2, -3, 7};
        double q[3];
        h956_(host, p, q);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(q[i], t[4 * i] * p[0] + t[4 * i + 1] * p[1] + t[4 * i + 2] * p[2] + t[4 * i + 3], 1e-12);
    }
}

// A component part takes the assembly's units: objects keep their lengths,
// so a part of other units is refused with nothing made, moved or written;
// in the assembly's units the block moves into the new part and occurs at
// the placement.
TEST_F(AssemTest, ComponentPartFromObjectsKeepsTheAssemblysUnits) {
    const tag top = new_part("top.prt");
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"100", "50", "20"};
    tag feature = NULL_TAG;
    // The block is built in TOP itself, so that its body can be handed over to a component part
    // afterwards.
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
    tag body = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    const double at[3] = {30, -12, 7};
    tag inst = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_create_component_part(top, path("inch_piece.prt").c_str(), "", "piece", 2, 0, at, kIdentity,
                                             1, &body, &inst),
              KX_ASSEM_ERR_MIXED_UNITS);
    EXPECT_EQ(inst, NULL_TAG);
    EXPECT_TRUE(host::objects::is_alive(body));
    // The refusal has to come before the new part is written; otherwise a stray file would be left
    // on disk.
    EXPECT_FALSE(std::filesystem::exists(path("inch_piece.prt")));
    EXPECT_TRUE(host::parts::state(top)->components.empty());

    ASSERT_EQ(KX_ASSEM_create_component_part(top, path("mm_piece.prt").c_str(), "", "piece", 1, 0, at, kIdentity, 1,
                                             &body, &inst),
              0);
    EXPECT_NE(inst, NULL_TAG);
    // The old tag dies with the move: whoever held the body must find it again in the new part.
    EXPECT_FALSE(host::objects::is_alive(body));
    EXPECT_TRUE(std::filesystem::exists(path("mm_piece.prt")));
    const tag occ = child_named(host::assembly::root_occurrence(), "mm_piece.prt");
    ASSERT_NE(occ, NULL_TAG);
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(occ, props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 100000, 1e-6);
    // The block's own centroid (50, 25, 10) moved by the placement (30, -12, 7).
    const double centroid[3] = {80, 13, 17};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(props[ZQ_MP_CENTROID + k], centroid[k], 1e-9) << k;
}

TEST(AssemConversions, ReferenceSetNames) {
    namespace ka = kx::assem;
    struct Case {
        const char* name;
        int mode;
        const char* host;
    };
    // Mode 0 keeps the exact spelling "Empty", while "empty" is treated as an ordinary name and
    // raised to "EMPTY"; mode 1 raises both. A null name becomes the empty string.
    const Case cases[] = {
        {nullptr, 0, ""}, {"", 0, ""},          {"Empty", 0, "Empty"}, {"Empty", 1, "EMPTY"},
        {"left", 0, "LEFT"}, {"left", 1, "LEFT"}, {"empty", 0, "EMPTY"},
    };
    for (const Case& c : cases) {
        char out[KX_ASSEM_MAX_NAME_CHARS + 1];
        // Filled with non-zero bytes so that a missing terminator would make the comparison fail,
        // above all for the empty results.
        std::memset(out, 'x', sizeof out);
        ka::refset_name_to_host(c.name, c.mode, out);
        EXPECT_STREQ(out, c.host) << (c.name ? c.name : "(null)") << " mode " << c.mode;
    }
    // The name comes back as a new copy that the caller releases with SM_free. Letters are raised,
    // while digits and the underscore stay; a null name gives null, not an empty copy.
    char* copy = ka::instance_name_to_host("Bolt_m8");
    EXPECT_STREQ(copy, "BOLT_M8");
    SM_free(copy);
    EXPECT_EQ(ka::instance_name_to_host(nullptr), nullptr);
}

}  // namespace

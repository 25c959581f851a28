// Pulled tolerances: a component's tolerance feature pulled into the
// assembly through one of two occurrences of the holed block, the child on
// that occurrence's hole face with copies of the source's tolerances, its
// component and indices, following the source at an update, breaking the
// relation, the load-component flag and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <limits>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/model.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/display/layout.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_pull_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/part_files.h"

namespace {

namespace ctl = host::control;

// Live tolerance features of the part.
int pulled_test_features_in(unsigned int part) {
    // Adds up the answers of the class test over the part's objects, so the count relies on that
    // test answering 0 or 1. The tests use it to show that a repeated or refused pull left no
    // extra child.
    int n = 0;
    for (unsigned int t : host::objects::objects_of_part(part)) n += TOL_FEAT_is_tolerance_feature(t);
    return n;
}

// The feature's faces as the interface counts them.
int pulled_test_face_count(tag feature) {
    int n = 0;
    tag* faces = nullptr;
    // An EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns int. After a failed call the helper still frees the array and returns
    // n.
    EXPECT_EQ(KX_GDT_ask_faces(feature, &n, &faces), 0);
    KX_free(faces);
    return n;
}

// The source lies in the component part, the child in the assembly, so each thing the child
// reports is compared with its counterpart on the other side: face with prototype, tolerance with
// tolerance, index with index.
TEST_F(GdtPullTest, PulledFeatureLiesOnTheOccurrenceOfTheHoleAndCopiesTheTolerances) {
    tag pulled = NULL_TAG;
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &pulled, false), 0);
    ASSERT_NE(pulled, NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_object(pulled), assembly_);
    logical is_pulled = false;
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(pulled, &is_pulled), 0);
    EXPECT_TRUE(is_pulled);
    // The same variable held true from the call before, so false here shows that the call wrote
    // its answer.
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(source_, &is_pulled), 0);
    EXPECT_FALSE(is_pulled);
    // One face: an occurrence of the hole in the assembly placed as RIGHT
    // places the block, its axis turned onto (200 - 25, 30 + 50).
    int n = 0;
    tag* faces = nullptr;
    ASSERT_EQ(KX_GDT_ask_faces(pulled, &n, &faces), 0);
    ASSERT_EQ(n, 1);
    // The child's face is a different object from the hole: an occurrence whose prototype is the
    // hole and which belongs to the assembly.
    EXPECT_EQ(OCC_ask_prototype_of_occ(faces[0]), hole_);
    EXPECT_EQ(PART_ask_part_of_object(faces[0]), assembly_);
    const double axis_point[3] = {50, 25, 0};
    double placed[3] = {};
    // RIGHT takes x from -y + 200 and y from x + 30, so the point (50, 25, 0) lands on (175, 80).
    // Through LEFT it would land on (-70, 25), so this also tells the two occurrences apart.
    OCC_transform_point(faces[0], axis_point, placed);
    EXPECT_NEAR(placed[0], 175, 1e-9);
    EXPECT_NEAR(placed[1], 80, 1e-9);
    KX_free(faces);
    // The size tolerance as a number, the frame copied.
    unsigned int expression = ~0u;
    // The source's upper limit is driven by the expression tol_up. The expression variable starts
    // as ~0u, so reading 0 shows that the child's limit was really read and names no expression in
    // the component part.
    EXPECT_DOUBLE_EQ(upper_mm(pulled, &expression), 0.15);
    EXPECT_EQ(expression, 0u);
    const tag frame = first_fcf(pulled);
    ASSERT_NE(frame, NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_object(frame), assembly_);
    FCF_data_t data{};
    ASSERT_EQ(run([&] { FCF_ask_data(frame, &data); }), 0);
    EXPECT_EQ(data.characteristic, 11);
    EXPECT_DOUBLE_EQ(data.first.zone.value.mm.value, 0.3);
    // The record filled by FCF_ask_data is given back with FCF_free_data once its values have been
    // compared.
    FCF_free_data(&data);
    // Its component, from the feature and from its frame.
    tag component = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(pulled, &component), 0);
    EXPECT_EQ(component, right_);
    // Cleared so that the answer for the frame cannot be the one left by the feature's query.
    component = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(frame, &component), 0);
    EXPECT_EQ(component, right_);
    // Its indices in the component are those of the source and its frame.
    ASSERT_GT(tol_index(source_), 0);
    ASSERT_GT(tol_index(source_frame_), 0);
    // The two indices must differ, or the checks below would also pass if the frame's query
    // answered with the feature's index.
    ASSERT_NE(tol_index(source_), tol_index(source_frame_));
    int index = -1;
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(pulled, &index), 0);
    EXPECT_EQ(index, tol_index(source_));
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(frame, &index), 0);
    EXPECT_EQ(index, tol_index(source_frame_));
}

// The child is looked up by source and occurrence together: the same pair gives the same tag
// again, another occurrence of the same source gives a second child.
TEST_F(GdtPullTest, EachOccurrenceHasOneChildAndPullingAgainAnswersIt) {
    tag right = NULL_TAG, again = NULL_TAG, left = NULL_TAG;
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &right, false), 0);
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &again, false), 0);
    EXPECT_EQ(again, right);
    // Equal tags alone would not show a stray second feature, so the live features of the assembly
    // are counted as well.
    EXPECT_EQ(pulled_test_features_in(assembly_), 1);
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, left_, &left, false), 0);
    EXPECT_NE(left, right);
    EXPECT_EQ(pulled_test_features_in(assembly_), 2);
    tag component = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(left, &component), 0);
    EXPECT_EQ(component, left_);
}

// Three changes are made to the source before one update: its expression, the value of its frame
// and a new frame. The child is read before and after that update, and once more after the
// relation is broken.
TEST_F(GdtPullTest, SourceEditsReachTheChildAtTheNextUpdate) {
    tag pulled = NULL_TAG;
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &pulled, false), 0);
    ASSERT_EQ(EXP_edit_exp(part_, tol_up_, "0.15 + 0.07"), 0);
    FCF_data_t frame{};
    // The frame's whole record is read, one value changed and the record written back, so the
    // other fields keep what the source had.
    ASSERT_EQ(run([&] { FCF_ask_data(source_frame_, &frame); }), 0);
    frame.first.zone.value.mm.value = 0.45;
    ASSERT_EQ(run([&] { FCF_set_data(source_frame_, &frame); }), 0);
    FCF_free_data(&frame);
    // A second frame of the source comes with the update.
    FCF_data_t flat{};
    flat.characteristic = 3;
    flat.first.zone.shape = 5;
    flat.first.zone.value.no_expression = 1;
    flat.first.zone.value.mm.value = 0.05;
    ASSERT_EQ(run([&] { TOL_FEAT_add_fcf(source_, &flat); }), 0);
    // The child holds copies, so it still reads 0.15 although the source's expression already
    // gives 0.15 + 0.07 = 0.22.
    EXPECT_DOUBLE_EQ(upper_mm(pulled), 0.15);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(upper_mm(pulled), 0.22, 1e-12);
    int n = 0;
    tag* frames = nullptr;
    ASSERT_EQ(KX_GDT_ask_fcf_tags(pulled, &n, &frames), 0);
    // Fatal on a mismatch, because the loop and the comparison after it rely on there being two
    // frames.
    ASSERT_EQ(n, 2);
    std::vector<double> values;
    for (int i = 0; i < n; ++i) {
        FCF_data_t d{};
        ASSERT_EQ(run([&] { FCF_ask_data(frames[i], &d); }), 0);
        values.push_back(d.first.zone.value.mm.value);
        FCF_free_data(&d);
    }
    KX_free(frames);
    // Order counts here: the edited position frame with 0.45 stays first and the frame added later
    // with 0.05 follows it, as in the source.
    EXPECT_EQ(values, (std::vector<double>{0.45, 0.05}));
    // A broken relation follows no more: the child keeps what it has.
    ASSERT_EQ(KX_GDT_break_relationship(pulled, 0), 0);
    ASSERT_EQ(EXP_edit_exp(part_, tol_up_, "0.3"), 0);
    ASSERT_EQ(update(), 0);
    // The source now stands at 0.3. A child still tied to it would have moved there from 0.22.
    EXPECT_NEAR(upper_mm(pulled), 0.22, 1e-12);
}

// A refused mode must leave the relation whole, and mode 0 must remove the relation while the
// child's own data stays. Both are checked through the same queries.
TEST_F(GdtPullTest, BreakingLeavesAnOrdinaryFeatureAndRefusesAnotherMode) {
    tag pulled = NULL_TAG;
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &pulled, false), 0);
    const tag frame = first_fcf(pulled);
    // Taken after the pull, so the records counted since its mark belong to the refused break
    // alone.
    const host::ModelSnapshot before = host::snapshot_model();
    EXPECT_EQ(KX_GDT_break_relationship(pulled, 1), 1105005);
    EXPECT_EQ(host::journal::records_since(*before.mark), 0u);
    logical is_pulled = false;
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(pulled, &is_pulled), 0);
    EXPECT_TRUE(is_pulled);
    EXPECT_EQ(KX_GDT_break_relationship(pulled, 0), 0);
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(pulled, &is_pulled), 0);
    EXPECT_FALSE(is_pulled);
    // The child stays with its face, tolerance and frame.
    EXPECT_EQ(pulled_test_face_count(pulled), 1);
    EXPECT_DOUBLE_EQ(upper_mm(pulled), 0.15);
    // The frame keeps its tag, so breaking does not rebuild the child's frames.
    EXPECT_EQ(first_fcf(pulled), frame);
    // Starts as a real instance, so NULL_TAG afterwards shows that the failed query clears its
    // output. The index below starts at 7 for the same reason and ends at 0.
    tag component = right_;
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(pulled, &component), 1830051);
    EXPECT_EQ(component, NULL_TAG);
    int index = 7;
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(frame, &index), 1830051);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(pulled, &index), 1830051);
    // Breaking it again changes nothing.
    EXPECT_EQ(KX_GDT_break_relationship(pulled, 0), 0);
    // Pulling again makes a new child.
    tag again = NULL_TAG;
    // While the relation held, this call would have answered the existing child. The broken one no
    // longer counts as the child of this occurrence, so a new feature is made.
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &again, false), 0);
    EXPECT_NE(again, pulled);
}

// Runs the same pull under work views of several types, with the view check on or off.
TEST_F(GdtPullTest, ViewCheckRefusesTheListedWorkViewTypes) {
    struct Case {
        int view_type;
        logical check;
        int status;
    };
    // The last row repeats type 10 from the first with the check off and succeeds, so the refusal
    // comes from the check and not from the view itself.
    const Case cases[] = {
        {10, true, 1830032}, {0, true, 1830032}, {6, true, 1830032}, {12, true, 1830032},
        {7, true, 0},        {11, true, 0},      {10, false, 0},
    };
    for (const Case& c : cases) {
        const tag view = host::layout::make_model_view(assembly_, c.view_type);
        // The host call that names the work view is scripted to answer the view just made, which
        // lets a case choose its type without changing the session's layout.
        ctl::give_outputs("DSS_VIEW_ask_work_view", {view});
        // A value other than NULL_TAG, so a refusal has to clear it to pass the check below.
        tag pulled = 1;
        EXPECT_EQ(KX_GDT_pull_tolerance(source_, right_, &pulled, c.check), c.status) << c.view_type;
        EXPECT_EQ(pulled != NULL_TAG, c.status == 0) << c.view_type;
        // Breaking the relation makes the next accepted case create a child of its own, where
        // otherwise it would be answered with this one.
        if (pulled != NULL_TAG) EXPECT_EQ(KX_GDT_break_relationship(pulled, 0), 0);
        ctl::clear_script("DSS_VIEW_ask_work_view");
    }
}

// Covers wrong objects, wrong instances and null outputs, and ends by counting the assembly's
// tolerance features, which must still be none.
TEST_F(GdtPullTest, RefusalsChangeNothing) {
    // A second assembly holding the same component gives an instance that is alive and places the
    // right part, yet does not belong to the assembly being worked in.
    const unsigned int elsewhere = host::parts::create("other_plates.prt");
    const double at[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    unsigned int foreign = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(elsewhere, part_, nullptr, "FOREIGN", 0, at, 1, &foreign), 0);
    // The pulls below need the fixture's assembly as the work part, whatever building the second
    // assembly did to that setting.
    CONTEXT_set_work_part(assembly_);
    struct Case {
        const char* what;
        tag feature, instance;
        int status;
    };
    // A row spoils one argument and keeps the other valid, so the status can be traced to one
    // cause.
    const Case cases[] = {
        {"a face", hole_, right_, 1830002},
        {"a dead tag (its part's release asked first)", 987654u, right_, 670003},
        {"an instance of another assembly", source_, foreign, 1830030},
        {"no instance", source_, NULL_TAG, 1830030},
        {"the feature for the instance", source_, source_, 1830030},
    };
    for (const Case& c : cases) {
        // Counted per case over objects of every kind, so a face occurrence or frame left behind
        // by a refused pull would show as well as a feature.
        const std::size_t objects = host::objects::objects_of_part(assembly_).size();
        tag pulled = 1;
        EXPECT_EQ(KX_GDT_pull_tolerance(c.feature, c.instance, &pulled, false), c.status) << c.what;
        EXPECT_EQ(pulled, NULL_TAG) << c.what;
        EXPECT_EQ(host::objects::objects_of_part(assembly_).size(), objects) << c.what;
    }
    EXPECT_EQ(KX_GDT_pull_tolerance(source_, right_, nullptr, false), 1105006);
    // Starts true, so false after the refusal shows that the output is cleared when the object is
    // not a tolerance feature.
    logical flag = true;
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(hole_, &flag), 1830002);
    EXPECT_FALSE(flag);
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(source_, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_break_relationship(hole_, 0), 1830002);
    // The component queries: the object classes, then the pulled test.
    const unsigned int datum = TOL_FEAT_ask_datum_of_feature(datum_feature(top_, "A"));
    tag component = right_;
    // The face and the datum fail on their class with 1830035. The source and its frame are of an
    // accepted class but were not pulled, and fail later with 1830051.
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(hole_, &component), 1830035);
    EXPECT_EQ(component, NULL_TAG);
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(datum, &component), 1830035);
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(source_, &component), 1830051);
    EXPECT_EQ(KX_GDT_ask_pulled_tolerance_component(source_frame_, &component), 1830051);
    int index = 5;
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(datum, &index), 1830035);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(source_frame_, &index), 1830051);
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(source_, &index), 1830051);
    // With the host's checks on, an object that is no instance is the
    // caller's fault.
    ctl::set_checking_level(1);
    // With checking at level 0 this same pair of arguments gave 1830030 in the table above. At
    // level 1 the host's own check answers first, with 670001, and the output is cleared all the
    // same.
    tag pulled = 1;
    EXPECT_EQ(KX_GDT_pull_tolerance(source_, source_, &pulled, false), 670001);
    EXPECT_EQ(pulled, NULL_TAG);
    ctl::set_checking_level(0);
    EXPECT_EQ(pulled_test_features_in(assembly_), 0);
}

TEST_F(GdtPullTest, ReleaseCheckRefusesPullBreakAndTheFlag) {
    tag pulled = NULL_TAG;
    // The child is made before any release is restricted, so there is a relation to break in the
    // steps that follow.
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, right_, &pulled, false), 0);
    // The release of the feature's own part decides for pull and break.
    host::tolerancing::set_restricting_release(part_, true);
    // The source lies in the restricted component part, so the pull is refused. The break that
    // follows passes, because the child it is given lies in the assembly.
    tag again = 1;
    EXPECT_EQ(KX_GDT_pull_tolerance(source_, left_, &again, false), 641003);
    EXPECT_EQ(again, NULL_TAG);
    EXPECT_EQ(KX_GDT_break_relationship(pulled, 0), 0);
    // Lifted before the assembly is restricted, so the refusals below have one possible cause.
    host::tolerancing::set_restricting_release(part_, false);
    host::tolerancing::set_restricting_release(assembly_, true);
    // The relation is already gone, and breaking again would normally answer 0, so the release is
    // tested before the relation is looked at.
    EXPECT_EQ(KX_GDT_break_relationship(pulled, 0), 641003);
    EXPECT_EQ(KX_GDT_set_load_component_flag(true), 641003);
    // Reading the flag is allowed under the restriction. The variable starts true, so false shows
    // both that it was written and that the refused set did not take effect.
    logical load = true;
    EXPECT_EQ(KX_GDT_ask_load_component_flag(&load), 0);
    EXPECT_FALSE(load);
}

// The instance's name as the assembly keeps it.
std::string pulled_test_instance_name(unsigned int instance) {
    char *file = nullptr, *set = nullptr, *name = nullptr;
    double transform[16] = {};
    // The call fills three strings and a transform. Just the name is wanted here, but the three
    // strings are released below.
    ASSY_ask_component_data(instance, &file, &set, &name, transform);
    // Copied before the block is freed. A null name becomes an empty string, because building a
    // std::string from a null pointer is undefined.
    const std::string out = name ? name : "";
    SM_free(file);
    SM_free(set);
    SM_free(name);
    return out;
}

// Saves component and assembly, reopens the assembly in a fresh state and repeats the checks on
// what was read. Objects are found again by class, name or link, since tags from before the
// reopening are not used after it.
TEST_F(GdtPullTest, RelationIsSavedWithTheAssemblyAndFollowsAfterReopening) {
    // The process id in the directory name keeps test processes running at the same time from
    // sharing files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gdt_pull_reopen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string plate = (dir / "pull_plate.prt").string(), plates = (dir / "pull_plates.prt").string();
    // The component saved under its own file, placed in a new assembly.
    PART_rename_part(part_, plate.c_str());
    ASSERT_EQ(kxtest::save_part(part_), 0);
    const unsigned int assembly = host::parts::create(plates.c_str());
    const double at[16] = {0, 1, 0, 40, -1, 0, 0, -15, 0, 0, 1, 5, 0, 0, 0, 1};
    unsigned int instance = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(assembly, part_, nullptr, "TURNED", 0, at, 1, &instance), 0);
    host::parts::set_display_part(assembly);
    CONTEXT_set_work_part(assembly);
    tag pulled = NULL_TAG;
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, instance, &pulled, false), 0);
    // Kept as plain numbers now, because the source's tags cannot be asked once the parts have
    // been reopened.
    const int source_index = tol_index(source_), frame_index = tol_index(source_frame_);
    const unsigned int read = kxtest::reopen_part(assembly, plates, [] { kxtest::fresh_process(); });
    ASSERT_NE(read, 0u);
    tag child = NULL_TAG;
    // One pull was made in this assembly, so the tolerance feature found here is the child.
    for (unsigned int t : host::objects::objects_of_part(read))
        if (TOL_FEAT_is_tolerance_feature(t)) child = t;
    ASSERT_NE(child, NULL_TAG);
    logical is_pulled = false;
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(child, &is_pulled), 0);
    EXPECT_TRUE(is_pulled);
    tag component = NULL_TAG;
    ASSERT_EQ(KX_GDT_ask_pulled_tolerance_component(child, &component), 0);
    // The instance is recognised by its name, which the assembly stores, rather than by its
    // earlier tag.
    EXPECT_EQ(pulled_test_instance_name(component), "TURNED");
    int index = 0;
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(child, &index), 0);
    EXPECT_EQ(index, source_index);
    EXPECT_EQ(KX_GDT_ask_component_tolerance_index(first_fcf(child), &index), 0);
    EXPECT_EQ(index, frame_index);
    EXPECT_DOUBLE_EQ(upper_mm(child), 0.15);
    // Its face is read back as the occurrence of the component's hole.
    const unsigned int component_part = OCC_ask_child_of_instance(component);
    ASSERT_NE(component_part, 0u);
    int n = 0;
    tag* faces = nullptr;
    ASSERT_EQ(KX_GDT_ask_faces(child, &n, &faces), 0);
    ASSERT_EQ(n, 1);
    const unsigned int prototype = OCC_ask_prototype_of_occ(faces[0]);
    KX_free(faces);
    // The hole's old tag is of no use here, so the prototype is checked by its part, the component
    // that came with the assembly, and by being a face.
    EXPECT_EQ(PART_ask_part_of_object(prototype), component_part);
    EXPECT_EQ(ES_solid_is_a_face(prototype), 1);
    // The component came with the assembly: its edit reaches the child.
    ASSERT_EQ(EXP_edit_exp(component_part, EXP_ask_exp_of_var(component_part, "tol_up"), "0.4"), 0);
    ASSERT_EQ(update(), 0);
    // The saved value was 0.15, so 0.4 shows that the link to the source was restored and not just
    // the child's own copy.
    EXPECT_DOUBLE_EQ(upper_mm(child), 0.4);
    EXPECT_EQ(pulled_test_face_count(child), 1);
    std::filesystem::remove_all(dir);
}

// The child is pulled at 0.15 and the component then saved with 0.35 and closed, with no update in
// between. The two values tell whether an update read the component's file.
TEST_F(GdtPullTest, LoadComponentFlagDecidesWhetherTheUpdateLoadsAClosedComponent) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gdt_pull_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string plate = (dir / "load_plate.prt").string();
    PART_rename_part(part_, plate.c_str());
    ASSERT_EQ(kxtest::save_part(part_), 0);
    const unsigned int assembly = host::parts::create((dir / "load_plates.prt").string().c_str());
    const double at[16] = {1, 0, 0, 15, 0, 1, 0, 25, 0, 0, 1, 35, 0, 0, 0, 1};
    unsigned int instance = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(assembly, part_, nullptr, "SHUT", 0, at, 1, &instance), 0);
    host::parts::set_display_part(assembly);
    CONTEXT_set_work_part(assembly);
    tag pulled = NULL_TAG;
    // Pulled while the component is still open, since the pull needs the live source feature.
    ASSERT_EQ(KX_GDT_pull_tolerance(source_, instance, &pulled, false), 0);
    // The component's file gets a new value; the component is closed.
    ASSERT_EQ(EXP_edit_exp(part_, tol_up_, "0.35"), 0);
    ASSERT_EQ(kxtest::save_part(part_), 0);
    ASSERT_EQ(base_Part_Close(part_, 0, 0), 0);
    // Both conditions must hold for the test to mean anything: the source is gone and the instance
    // has no loaded part behind it.
    ASSERT_FALSE(host::objects::is_alive(source_));
    ASSERT_EQ(OCC_ask_child_of_instance(instance), 0u);
    // Flag clear: the component stays closed and the child keeps its value.
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(OCC_ask_child_of_instance(instance), 0u);
    EXPECT_DOUBLE_EQ(upper_mm(pulled), 0.15);
    logical is_pulled = false;
    // The child still counts as pulled while its source is not loaded, so an update that cannot
    // reach the source does not break the relation.
    EXPECT_EQ(KX_GDT_is_pulled_tolerance(pulled, &is_pulled), 0);
    EXPECT_TRUE(is_pulled);
    // Flag set: the update loads it and the child reads the file's value on
    // the hole of the loaded component.
    ASSERT_EQ(KX_GDT_set_load_component_flag(true), 0);
    ASSERT_EQ(update(), 0);
    const unsigned int loaded = OCC_ask_child_of_instance(instance);
    ASSERT_NE(loaded, 0u);
    // The value 0.35 was never in the child before. It can come just from the file saved ahead of
    // the close.
    EXPECT_DOUBLE_EQ(upper_mm(pulled), 0.35);
    int n = 0;
    tag* faces = nullptr;
    ASSERT_EQ(KX_GDT_ask_faces(pulled, &n, &faces), 0);
    ASSERT_EQ(n, 1);
    // The face must now be an occurrence of the newly loaded part's hole, as the one it was made
    // from died with the closed component.
    EXPECT_EQ(PART_ask_part_of_object(OCC_ask_prototype_of_occ(faces[0])), loaded);
    KX_free(faces);
    std::filesystem::remove_all(dir);
}

TEST_F(GdtPullTest, LoadComponentFlagIsOneSettingOfTheProcess) {
    // Starts opposite to the expected answer, so the first read proves that the flag is clear at
    // the start and that the call writes it.
    logical load = true;
    EXPECT_EQ(KX_GDT_ask_load_component_flag(&load), 0);
    EXPECT_FALSE(load);
    EXPECT_EQ(KX_GDT_set_load_component_flag(true), 0);
    EXPECT_EQ(KX_GDT_ask_load_component_flag(&load), 0);
    EXPECT_TRUE(load);
    // Another work part reads the same flag.
    CONTEXT_set_work_part(part_);
    EXPECT_EQ(KX_GDT_ask_load_component_flag(&load), 0);
    EXPECT_TRUE(load);
    EXPECT_EQ(KX_GDT_ask_load_component_flag(nullptr), 1105004);
    EXPECT_EQ(KX_GDT_set_load_component_flag(false), 0);
    // Read on the host's side after being cleared through the interface, which shows that both
    // work on the same setting.
    EXPECT_EQ(TOL_FEAT_ask_load_for_update(), 0);
}

}  // namespace

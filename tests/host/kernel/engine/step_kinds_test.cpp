// The kinds of step a body keeps are written to part files by number: each
// kind keeps the number files were written with, every number names one
// kind, and a number no kind has is none.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <utility>

#include "host/kernel/engine/step_kinds.h"

namespace {

namespace hd = host::kernel::detail;

// Works from a table of number and name pairs: each number is looked up and the kind found is
// compared with its row, then the sizes are compared so that the table is also complete.
TEST(StepKinds, EveryKindKeepsTheNumberFilesWereWrittenWith) {
    // The numbers are written out as literals, so renumbering a kind in the code fails here. They
    // have gaps (44 is followed by 46) and the rows need not ascend: 71 stands after 93.
    static const std::pair<std::uint32_t, const char*> kinds[] = {
        {0, "block"},           {1, "cylinder"},       {2, "cone"},          {3, "sphere"},
        {4, "torus"},           {5, "prism"},          {6, "wire"},          {7, "acorn"},
        {8, "extrude"},         {9, "revolve"},        {10, "sweep"},        {11, "boolean"},
        {12, "blend"},          {13, "chamfer"},       {14, "transform"},    {15, "mirror"},
        {16, "scale"},          {17, "split"},         {18, "trim"},         {19, "hollow"},
        {20, "thicken"},        {21, "offset"},        {22, "section"},      {23, "imported"},
        {24, "plane"},          {25, "loft"},          {26, "sew"},          {27, "points_sheet"},
        {28, "bsurface"},       {29, "offset_faces"},  {30, "cut_sheet"},    {31, "mesh"},
        {32, "face_blend"},     {33, "first_piece"},   {34, "varying_blend"}, {35, "tool"},
        {36, "section_sweep"},  {37, "faces_to_plane"}, {38, "resize_faces"}, {39, "region_transform"},
        {40, "offset_region"},  {41, "hollow_faces"},  {42, "sew_faces"},    {43, "subdivide_face"},
        {44, "merge_faces"},    {46, "join_faces"},    {57, "bounded_blend"}, {64, "cut_sheet_side"},
        {91, "sheet_flange"},   {92, "draft"},         {93, "sheet_bend"},
        {71, "styled_blend"},   {120, "remove_faces"}, {121, "imprint_plane"}, {122, "hull"},
        {130, "isocline_split"}, {131, "trim_to_faces"},
        {140, "fit_sheet"},     {145, "unify_faces"},
    };
    for (const auto& [number, name] : kinds) {
        const hd::StepKind* k = hd::find_step_kind(number);
        // Fatal, unlike the checks after it, because they read through the pointer.
        ASSERT_NE(k, nullptr) << "no kind has number " << number;
        EXPECT_STREQ(k->name, name);
        EXPECT_EQ(k->number, number);
        EXPECT_NE(k->run, nullptr) << name;
    }
    // The loop can't notice a kind that has no row. With every row found under its own number,
    // equal sizes rule out extras: a new kind numbered 45 would pass the loop and fail here until
    // it gets a row.
    EXPECT_EQ(hd::step_kinds().size(), std::size(kinds));
}

TEST(StepKinds, ANumberNoKindHasIsNone) {
    // 45 lies in the gap between 44 and 46, so a lookup that settled for a neighbour would fail;
    // the next number lies far past the largest, 145.
    EXPECT_EQ(hd::find_step_kind(45), nullptr);
    EXPECT_EQ(hd::find_step_kind(UINT32_MAX), nullptr);
}

// The naming of a result depends on these: a body made from others that
// stay takes none of their tags, nor does the front of a split.
TEST(StepKinds, KindsSayWhatTheNamingNeeds) {
    // Flags are bits tested one at a time, so a kind may carry several. The lookups are not
    // checked for null: a number used here must be one that has a kind.
    for (std::uint32_t n : {8u, 9u, 10u, 22u, 24u, 25u, 31u})
        EXPECT_TRUE(hd::find_step_kind(n)->flags & hd::kStepFromOthers) << hd::find_step_kind(n)->name;
    for (std::uint32_t n : {11u, 12u, 17u, 26u, 23u})
        EXPECT_FALSE(hd::find_step_kind(n)->flags & hd::kStepFromOthers) << hd::find_step_kind(n)->name;
    // Split (17) and cut_sheet (30) carry this bit, while trim (18) does not.
    EXPECT_TRUE(hd::find_step_kind(17)->flags & hd::kStepFrontByMode);
    EXPECT_TRUE(hd::find_step_kind(30)->flags & hd::kStepFrontByMode);
    EXPECT_FALSE(hd::find_step_kind(18)->flags & hd::kStepFrontByMode);
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 35u})
        EXPECT_TRUE(hd::find_step_kind(n)->flags & hd::kStepFromNumbers) << hd::find_step_kind(n)->name;
    for (std::uint32_t n : {6u, 7u, 8u, 11u})
        EXPECT_FALSE(hd::find_step_kind(n)->flags & hd::kStepFromNumbers) << hd::find_step_kind(n)->name;
}

void never_runs(const host::Call&, hd::Step&, const TopoDS_Shape&, const hd::Named*) {}

// The statement runs in a child process, so the clashing registration never reaches the other
// tests.
TEST(StepKindsDeathTest, TwoKindsWithOneNumberStopTheProgram) {
    // Takes the number of sphere under another name, so the message can tell the two apart.
    static const hd::StepKind other = {3, "other", never_runs, 0};
    // The lookup asks for 0, not the shared 3: the clash must stop the program whichever number is
    // sought.
    EXPECT_DEATH(
        {
            hd::StepKindRegistration clash{other};
            hd::find_step_kind(0);
        },
        "step kinds sphere and other both have number 3");
}

}  // namespace

// Patch bodies: a 100 x 50 x 20 block cut by a plane sheet at z = 15 that
// reaches past it keeps the side the mode names, follows an edit of the
// mode or direction face at the update, reads its parameters back, refuses
// what it cannot take (the edit's refusals as one table), and comes back
// with undo and the part file.
#include <map>
#include <vector>

#include "host/apps/modeling/bodybuild/patch.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_build_fixture.h"

namespace {

using PatchBody = body_build_test::BodyBuild;

// The tests tell which side of the sheet survived by the volume of the fixture's block, 100000
// when whole. Mode 0 keeps the 75000 below the sheet at 15 and mode 1 the 25000 above it, the two
// constants here. An edit is checked or refused at once, but the solid changes when KX_MODL_update
// runs, so tests edit, update and then measure. In an edit, NULL_TAG and -1 mean that the present
// value is kept, which lets a test change one input at a time.
constexpr double kBelow = 100.0 * 50 * 15, kAbove = 100.0 * 50 * 5;

TEST_F(PatchBody, SheetAtFifteenKeepsTheSideOfTheModeAndTheEditTurnsIt) {
    // The sheet spans -10 to 110 in x and -10 to 60 in y, 10 past the block on each side, so it
    // cuts right through.
    const tag s = sheet(-10, -10, 110, 60, 15);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, s, 0, &feature), 0);
    EXPECT_NEAR(volume(), kBelow, 1e-6);
    EXPECT_EQ(marks(), 0);
    tag target = NULL_TAG, tool = NULL_TAG;
    // Starts at -1 because 0 is the expected answer; an ask that left it alone would be noticed.
    int mode = -1;
    ASSERT_EQ(KX_MODL_ask_patch_body_parms(feature, &target, &tool, &mode), 0);
    EXPECT_EQ(target, body_);
    EXPECT_EQ(tool, s);
    EXPECT_EQ(mode, 0);
    // Everything kept: the feature's own values go back to the host.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, NULL_TAG, -1), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kBelow, 1e-6);
    // Target, tool and direction face are kept; the mode alone changes.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, NULL_TAG, 1), 0);
    EXPECT_NEAR(volume(), kBelow, 1e-6);  // at the update
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kAbove, 1e-6);
    ASSERT_EQ(KX_MODL_ask_patch_body_parms(feature, &target, &tool, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(marks(), 0);
}

TEST_F(PatchBody, DirectionFaceChoosesTheSideItsNormalPointsToAndAnotherToolCutsAgain) {
    const tag up = sheet(-10, -10, 110, 60, 15);
    const tag lower = sheet(-10, -10, 110, 60, 12);
    // The top face serves as a direction face further down. The patch is made with mode 1, which
    // keeps the upper side and this face with it.
    const tag top = top_;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, up, 1, &feature), 0);
    ASSERT_NEAR(volume(), kAbove, 1e-6);
    // The side face tells no side: the update fails and the model stays.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, face({1, 0, 0}), 2), 0);
    // The edit itself was accepted with 0; that the face is useless shows when the feature is
    // rebuilt. Its normal along x is perpendicular to the sheet's normal along z, so it points to
    // neither side.
    EXPECT_NE(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kAbove, 1e-6);
    // The top face points up, with the sheet's normal: in front.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, top, 2), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kAbove, 1e-6);
    // Another sheet, lower down: the top keeps 8 of the 20.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, lower, NULL_TAG, -1), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The lower sheet lies at 12, which leaves 20 - 12 = 8 above it, a volume of 40000.
    EXPECT_NEAR(volume(), 100.0 * 50 * 8, 1e-6);
    tag target = NULL_TAG, tool = NULL_TAG;
    int mode = -1;
    ASSERT_EQ(KX_MODL_ask_patch_body_parms(feature, &target, &tool, &mode), 0);
    EXPECT_EQ(tool, lower);
    // The last edit passed -1, so the mode is still the 2 set together with the top face.
    EXPECT_EQ(mode, 2);
}

TEST_F(PatchBody, CreationRefusesWhatItCannotTakeAndLeavesTheModel) {
    const tag s = sheet(-10, -10, 110, 60, 15);
    // At the same height as the good sheet, but starting at x = 200 and y = 200 while the block
    // ends at 100 and 50, so there is nothing to cut.
    const tag away = sheet(200, 200, 300, 300, 15);
    // A mode outside 0 to 2 is refused as an argument with 1105006. Mode 2 is within the range,
    // but creation has no argument for the direction face it needs, so it gets 875251 like a body
    // of the wrong kind. A sheet that does not meet the block has a code of its own.
    struct Row {
        const char* what;
        tag target, tool;
        int mode;
        int code;
    } rows[] = {
        {"mode 3", body_, s, 3, 1105006},
        {"mode -1", body_, s, -1, 1105006},
        {"a solid as the tool", body_, body_, 0, 875251},
        {"a sheet as the target", s, s, 0, 875251},
        {"mode 2 without a direction face", body_, s, 2, 875251},
        {"a sheet that misses the block", body_, away, 0, 875252},
    };
    // Counted after the sheets were made, so the number stays the same unless a refused creation
    // leaves a feature behind.
    const int before = features();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A value no creation would be expected to give; it must still be there after the refusal.
        tag feature = 77;
        EXPECT_EQ(KX_MODL_patch_body(r.target, r.tool, r.mode, &feature), r.code);
        EXPECT_EQ(feature, 77u);
        EXPECT_EQ(features(), before);
        EXPECT_NEAR(volume(), 100000, 1e-6);
        EXPECT_EQ(marks(), 0);
    }
    // Resetting the session leaves the model in place: the same block and sheet now get the code
    // for a missing initialisation, and after KX_initialize the block's feature is found again and
    // refused as no patch.
    kx_reset_session_for_tests();
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_patch_body(body_, s, 0, &feature), 1105000);
    EXPECT_EQ(KX_MODL_edit_patch_body_parms(block_feature(), NULL_TAG, NULL_TAG, NULL_TAG, -1), 1105000);
    ASSERT_EQ(KX_initialize(), 0);
    tag t, u;
    int m;
    EXPECT_EQ(KX_MODL_ask_patch_body_parms(block_feature(), &t, &u, &m), 875004);
}

// The ask looks at the feature before its outputs: a feature that is no
// patch answers 875004 whichever output is missing; a patch feature then
// answers the missing output's position.
TEST_F(PatchBody, AskRefusesTheFeatureBeforeAMissingOutput) {
    const tag s = sheet(-10, -10, 110, 60, 15);
    tag patch = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, s, 0, &patch), 0);
    // Each output starts with a value of its own, checked after the loop.
    tag t = 5, u = 6;
    int m = 7;
    struct Row {
        const char* what;
        tag feature;
        tag* target;
        tag* tool;
        int* mode;
        int code;
    };
    const std::vector<Row> rows = {
        {"no patch, no target", block_feature(), nullptr, &u, &m, 875004},
        {"no patch, no tool", block_feature(), &t, nullptr, &m, 875004},
        {"no patch, no mode", block_feature(), &t, &u, nullptr, 875004},
        {"no feature at all, no outputs", NULL_TAG, nullptr, nullptr, nullptr, 875004},
        {"patch, no target", patch, nullptr, &u, &m, 1105005},
        {"patch, no tool", patch, &t, nullptr, &m, 1105006},
        {"patch, no mode", patch, &t, &u, nullptr, 1105007},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KX_MODL_ask_patch_body_parms(r.feature, r.target, r.tool, r.mode), r.code);
        EXPECT_EQ(marks(), 0);
    }
    // Each row but the one without outputs passes two good pointers, and even those must not be
    // written when the ask is refused.
    EXPECT_EQ(t, 5u);
    EXPECT_EQ(u, 6u);
    EXPECT_EQ(m, 7);
}

TEST_F(PatchBody, EditRefusals) {
    const tag s = sheet(-10, -10, 110, 60, 15);
    const tag older_block = body_;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, s, 0, &feature), 0);
    // Made after the patch, so it comes later in the model than the feature that would have to use
    // it. The same sheet is accepted as a tool in the test above, where it was made before the
    // patch.
    const tag newer = sheet(-10, -10, 110, 60, 12);
    const tag top = face({0, 0, 1});
    // Fields not under test hold NULL_TAG or -1, so a row's refusal comes from the value its text
    // names.
    struct Row {
        const char* what;
        tag feature, target, tool, face;
        int mode;
        int code;
    } rows[] = {
        {"no feature", NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG, -1, 875179},
        {"the feature as its target", feature, feature, NULL_TAG, NULL_TAG, -1, 875179},
        {"the feature as its tool", feature, NULL_TAG, feature, NULL_TAG, -1, 875179},
        {"the feature as its face", feature, NULL_TAG, NULL_TAG, feature, -1, 875179},
        {"target and tool the same", feature, s, s, NULL_TAG, -1, 875179},
        {"tool and face the same", feature, NULL_TAG, s, s, -1, 875179},
        {"a face as the target", feature, top, NULL_TAG, NULL_TAG, -1, 875033},
        {"a face as the tool", feature, NULL_TAG, top, NULL_TAG, -1, 875033},
        {"a body as the face", feature, NULL_TAG, NULL_TAG, s, -1, 875033},
        {"a tool newer than the feature", feature, NULL_TAG, newer, NULL_TAG, -1, 875179},
        {"mode 3", feature, NULL_TAG, NULL_TAG, NULL_TAG, 3, 875179},
        {"mode -2", feature, NULL_TAG, NULL_TAG, NULL_TAG, -2, 875179},
        {"no patch feature", block_feature(), NULL_TAG, NULL_TAG, NULL_TAG, -1, 875179},
        {"a sheet as the target", feature, s, NULL_TAG, NULL_TAG, -1, 875252},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KX_MODL_edit_patch_body_parms(r.feature, r.target, r.tool, r.face, r.mode), r.code);
        tag target = NULL_TAG, tool = NULL_TAG;
        int mode = -1;
        // Asks the patch itself and not the row's feature, which may be null or the block; a
        // refused edit must leave its stored inputs as they were.
        ASSERT_EQ(KX_MODL_ask_patch_body_parms(feature, &target, &tool, &mode), 0);
        EXPECT_EQ(target, older_block);
        EXPECT_EQ(tool, s);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(marks(), 0);
    }
    // An edit that was refused but still left pending would take effect here and change the
    // volume.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kBelow, 1e-6);
}

TEST_F(PatchBody, UndoGivesItBack) {
    const tag s = sheet(-10, -10, 110, 60, 15);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, s, 0, &feature), 0);
    KX_UNDO_mark_id_t mark = 0;
    // Set after the patch is made, so the undo takes back the edit and not the feature.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, NULL_TAG, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The edit must have turned the side first, or the undo would have nothing to show.
    ASSERT_NEAR(volume(), kAbove, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    // The solid is back without another update call.
    EXPECT_NEAR(volume(), kBelow, 1e-6);
    tag asked_target = NULL_TAG, asked_tool = NULL_TAG;
    int asked_mode = -1;
    ASSERT_EQ(KX_MODL_ask_patch_body_parms(feature, &asked_target, &asked_tool, &asked_mode), 0);
    EXPECT_EQ(asked_mode, 0);
}

TEST_F(PatchBody, PartFileGivesItBack) {
    const tag s = sheet(-10, -10, 110, 60, 15);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_patch_body(body_, s, 0, &feature), 0);
    // Reopening gives the objects new tags; the map leads from the old ones to the new. The
    // function passed in starts a fresh session in between.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        PatchBody::fresh();
        ASSERT_EQ(KX_initialize(), 0);
    });
    // The fixture's own tag must be replaced too, before the volume is measured below.
    body_ = read.at(body_);
    tag target = NULL_TAG, tool = NULL_TAG;
    int mode = -1;
    ASSERT_EQ(KX_MODL_ask_patch_body_parms(read.at(feature), &target, &tool, &mode), 0);
    EXPECT_EQ(target, body_);
    EXPECT_EQ(tool, read.at(s));
    EXPECT_EQ(mode, 0);
    EXPECT_NEAR(volume(), kBelow, 1e-6);
    // Editing after the reopening shows that the patch came back as a working feature, not just as
    // the solid it had produced.
    ASSERT_EQ(KX_MODL_edit_patch_body_parms(read.at(feature), NULL_TAG, NULL_TAG, NULL_TAG, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), kAbove, 1e-6);
}

}  // namespace

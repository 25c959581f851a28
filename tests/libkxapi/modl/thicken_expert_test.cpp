// Sheets thickened in one go: the slab between the two offsets (either side
// of the sheet), further sheets united into one body, the record of the
// sheets tried and its free, the checks in their order of precedence, and a
// host error on its way to the caller's handler.
#include <array>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/bodybuild/thicken_expert.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "kx_modl_body_build.h"
#include "kx_modl_cre_ff.h"
#include "tests/libkxapi/modl/body_build_fixture.h"

namespace {

namespace ctl = host::control;

using ThickenExpert = body_build_test::BodyBuild;

TEST_F(ThickenExpert, TwoOffsetsEitherSideMakeOneSlabAndTheRecordNamesIt) {
    const tag s = sheet(0, 0, 100, 50, 200);
    kx_modl_thicken_result_t result{};
    ASSERT_EQ(KX_MODL_thicken_sheet_expert(s, 0, nullptr, 2, 1, 0.01, 0, NULL_TAG, 0, 0, &result), 0);
    ASSERT_EQ(result.count, 1);
    EXPECT_EQ(result.entries[0].sheet, s);
    EXPECT_EQ(result.entries[0].answer, 0);
    EXPECT_EQ(result.entries[0].faces, nullptr);
    const tag solid = FREC_ask_body(result.entries[0].feature);
    EXPECT_NEAR(volume_of(solid), 15000, 1e-6);
    // From 1 below the sheet to 2 above it.
    EXPECT_NEAR(centre_z(solid), 200.5, 1e-6);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(result.entries, nullptr);
}

TEST_F(ThickenExpert, FurtherSheetsUniteIntoTheFirstSolid) {
    const tag a = sheet(0, 0, 100, 50, 200);
    tag more[1] = {sheet(60, 0, 160, 50, 200)};
    kx_modl_thicken_result_t result{};
    ASSERT_EQ(KX_MODL_thicken_sheet_expert(a, 1, more, 1.5, 1.5, 0.01, 0, NULL_TAG, 1, 0, &result), 0);
    ASSERT_EQ(result.count, 2);
    const tag first = FREC_ask_body(result.entries[0].feature);
    // 160 x 50 x 3 once the overlap of 40 counts once.
    EXPECT_NEAR(volume_of(first), 24000, 1e-6);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
    // Without unite each sheet has its body.
    tag again[1] = {sheet(60, 0, 160, 50, 300)};
    ASSERT_EQ(KX_MODL_thicken_sheet_expert(sheet(0, 0, 100, 50, 300), 1, again, 1.5, 1.5, 0.01, 0, NULL_TAG, 0, 0,
                                           &result),
              0);
    ASSERT_EQ(result.count, 2);
    EXPECT_NEAR(volume_of(FREC_ask_body(result.entries[0].feature)), 15000, 1e-6);
    EXPECT_NEAR(volume_of(FREC_ask_body(result.entries[1].feature)), 15000, 1e-6);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
}

// The sheet's checks run in order and stop at the first failure; offsets
// that are both 0 win over any of them; the tolerance comes last.
TEST_F(ThickenExpert, ChecksInTheirOrderOfPrecedence) {
    const tag good = sheet(0, 0, 100, 50, 200);
    const tag unallocated = 0x7ffffff1u;
    struct Row {
        const char* what;
        tag sheet;
        tag further;  // NULL_TAG: none
        double first, second, tolerance;
        int code;
    } rows[] = {
        {"no allocated tag", unallocated, NULL_TAG, 2, 1, 0.01, 875008},
        {"a face", top_, NULL_TAG, 2, 1, 0.01, 875032},
        {"a solid", body_, NULL_TAG, 2, 1, 0.01, 875158},
        {"the further sheet's own code", good, top_, 2, 1, 0.01, 875032},
        {"the first failure only", unallocated, body_, 2, 1, 0.01, 875008},
        {"both offsets 0 before the sheet's code", unallocated, NULL_TAG, 0, 0, 0.01, 875188},
        {"offsets within 1e-10 of 0", good, NULL_TAG, 1e-10, -1e-10, 0.01, 875188},
        {"the sheet's code before the tolerance", body_, NULL_TAG, 2, 1, 1e-7, 875158},
        {"tolerance of exactly 1e-7", good, NULL_TAG, 2, 1, 1e-7, 875216},
        {"tolerance of -1e-7", good, NULL_TAG, 2, 1, -1e-7, 875216},
        {"tolerance of 0", good, NULL_TAG, 2, 1, 0, 875216},
    };
    const int before = features();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tag further[1] = {r.further};
        kx_modl_thicken_result_t result{5, nullptr};
        EXPECT_EQ(KX_MODL_thicken_sheet_expert(r.sheet, r.further ? 1 : 0, further, r.first, r.second, r.tolerance, 0,
                                               NULL_TAG, 0, 0, &result),
                  r.code);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(features(), before);
    }
    // Just inside each limit the checks pass and the host tries: a slab of
    // 2e-10 is no solid, which the record tells.
    kx_modl_thicken_result_t result{};
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, 0, nullptr, 2e-10, 0, 1.0000001e-7, 0, NULL_TAG, 0, 0, &result),
              SSW_ERR_NOT_THICKENED);
    ASSERT_EQ(result.count, 1);
    EXPECT_NE(result.entries[0].answer, 0);
    EXPECT_EQ(result.entries[0].feature, NULL_TAG);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
    EXPECT_EQ(features(), before);
    // Settings the host does not take.
    for (int bad : {-1, 4}) EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, 0, nullptr, 2, 1, 0.01, bad, NULL_TAG, 0, 0, nullptr),
                                      HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, 0, nullptr, 2, 1, 0.01, 0, NULL_TAG, 2, 0, nullptr), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, 0, nullptr, 2, 1, 0.01, 0, NULL_TAG, 0, -1, nullptr), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, -1, nullptr, 2, 1, 0.01, 0, NULL_TAG, 0, 0, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(good, 1, nullptr, 2, 1, 0.01, 0, NULL_TAG, 0, 0, nullptr), 1105006);
    // A count or array of further sheets that cannot be read answers after
    // the codes that come first: two zero offsets, then the first sheet's
    // own code; the tolerance only after it.
    struct Conflict {
        const char* what;
        tag sheet;
        int n;
        double first, tolerance;
        int code;
    } conflicts[] = {
        {"negative count, offsets 0", good, -1, 0, 0.01, 875188},
        {"null array, offsets 0", good, 2, 0, 0.01, 875188},
        {"negative count, a solid", body_, -3, 2, 0.01, 875158},
        {"null array, a face", top_, 1, 2, 0.01, 875032},
        {"negative count before the tolerance", good, -1, 2, 1e-7, 1105005},
        {"null array before the tolerance", good, 1, 2, 0, 1105006},
    };
    for (const Conflict& c : conflicts) {
        SCOPED_TRACE(c.what);
        kx_modl_thicken_result_t result{5, nullptr};
        EXPECT_EQ(KX_MODL_thicken_sheet_expert(c.sheet, c.n, nullptr, c.first, 0, c.tolerance, 0, NULL_TAG, 0, 0,
                                               &result),
                  c.code);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(features(), before);
    }
}

TEST_F(ThickenExpert, SubtractedFromATargetCutsTheBlock) {
    // The sheet at z = 10 inside the block: a slab 10.5 to 8 is taken away.
    const tag s = sheet(0, 0, 100, 50, 10);
    ASSERT_EQ(KX_MODL_thicken_sheet_expert(s, 0, nullptr, 0.5, 2, 0.01, 2, body_, 0, 0, nullptr), 0);
    EXPECT_NEAR(volume(), 100000 - 100 * 50 * 2.5, 1e-6);
}

TEST_F(ThickenExpert, HostErrorIsTheStatusAndLeavesTheModelAsItWas) {
    const tag a = sheet(0, 0, 100, 50, 200);
    tag more[1] = {sheet(0, 0, 100, 50, 300)};
    const int before = features();
    ctl::raise_on("THICKEN_SHEET_construct", 670088, 2);
    kx_modl_thicken_result_t result{};
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(a, 1, more, 2, 1, 0.01, 0, NULL_TAG, 0, 0, &result), 670088);
    ctl::clear_script("THICKEN_SHEET_construct");
    EXPECT_EQ(ctl::frame_depth(), 0);
    EXPECT_EQ(features(), before);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(marks(), 0);
    // A sheet that fails takes the others back with it.
    tag both[1] = {sheet(0, 0, 100, 50, 400)};
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(a, 1, both, 1e-9, 0, 0.01, 0, NULL_TAG, 0, 0, &result),
              SSW_ERR_NOT_THICKENED);
    ASSERT_EQ(result.count, 2);
    EXPECT_EQ(result.entries[0].feature, NULL_TAG);
    EXPECT_EQ(features(), before + 1);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
}

}  // namespace

namespace {

using ThickenAsleep = body_build_test::BodyBuild;

// An occurrence of a sheet stands for a body of another place and has no
// kernel body of its own: it is asleep, refused with its own code as the
// first sheet or a further one, after the tag and body checks and before
// the kernel's sheet check; offsets that are both 0 still come first.
TEST_F(ThickenAsleep, OccurrenceOfASheetIsRefusedAsAsleep) {
    const tag good = sheet(0, 0, 100, 50, 200);
    const tag prototype = sheet(0, 0, 100, 50, 300);
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 40};
    const tag occurrence = host::occurrences::make_occurrence_of(part_, prototype, rows, origin);
    ASSERT_TRUE(TAG_allocated_tag(occurrence));
    ASSERT_EQ(RM_ask_sleep_state(occurrence), 1);
    ASSERT_EQ(RM_ask_sleep_state(prototype), 0);
    const int before = features();
    tag further[1] = {occurrence};
    struct Row {
        const char* what;
        tag sheet;
        int n;
        double first;
        int code;
    } table[] = {
        {"asleep", occurrence, 0, 2, 875288},
        {"a further sheet asleep", good, 1, 2, 875288},
        {"both offsets 0 first", occurrence, 0, 0, 875188},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        kx_modl_thicken_result_t result{5, nullptr};
        EXPECT_EQ(KX_MODL_thicken_sheet_expert(r.sheet, r.n, further, r.first, r.first / 2, 0.01, 0, NULL_TAG, 0, 0,
                                               &result),
                  r.code);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(features(), before);
    }
    // Its prototype is awake and thickened.
    kx_modl_thicken_result_t result{};
    EXPECT_EQ(KX_MODL_thicken_sheet_expert(prototype, 0, nullptr, 2, 1, 0.01, 0, NULL_TAG, 0, 0, &result), 0);
    EXPECT_EQ(KX_MODL_thicken_return_free(&result), 0);
    EXPECT_EQ(features(), before + 1);
}

}  // namespace

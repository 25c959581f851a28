// Scale features: the kernel scales the body by one, two or three factors
// (volumes against closed forms), the update follows an edited factor, the
// host record holds "1.0000" in the texts a type does not use, failures
// leave no feature and no mark, and the retired entry points report to the
// retiring journal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <map>
#include <string>

#include "host/control/control.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"
#include <array>
#include <tuple>
#include "tests/libkxapi/modl/host_block.h"

namespace {

// Volume of the unscaled block, 100000. Expected volumes are this times the product of the three
// factors, and each tolerance is 1e-6 of the expected value, so it grows with the body.
constexpr double kBlock = 100.0 * 50 * 20;

// Every test starts from its own block in a new part and scales body_ in place. Results are read
// back from the kernel, not from the feature records, so a check sees the geometry itself.
class Scale : public ::testing::Test {
protected:
    // The loops over rows call this again by hand to get an unscaled block. In such a call a
    // failing ASSERT leaves only SetUp, and the test body goes on.
    void SetUp() override {
        unsigned int block = 0;
        std::tie(part_, block) = fresh_host_block("scale.prt");
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block);
        ASSERT_NE(body_, 0u);
    }
    void TearDown() override { kxtest::fresh_process(); }

    // Asks the kernel on each call and keeps nothing, so a value read after an update is the new
    // one. The argument is an index into the property array; the centroid's three coordinates
    // start at ZQ_MP_CENTROID.
    double props(int which) const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[which];
    }
    // Takes at most three texts, each shorter than a slot, because neither the slot index nor the
    // copied length is checked here. On success the caller owns the array put in features and
    // frees it with KX_free.
    int scale(int type, std::initializer_list<const char*> texts, tag** features, tag point = NULL_TAG,
              tag axis = NULL_TAG, tag csys = NULL_TAG) {
        // Zero-filled, so that slots beyond the given texts hold empty strings and not stack
        // contents.
        char slots[3][KX_MODL_SCALE_SLOT_CHARS] = {};
        int i = 0;
        for (const char* t : texts) std::strcpy(slots[i++], t);
        return KX_MODL_create_scale(type, &body_, 1, point, axis, csys, slots, features);
    }
    // The block's vertices, as the kernel has them now.
    std::vector<std::array<double, 3>> vertices() const {
        int* v = nullptr;
        int n = 0;
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(KI_idcoen_sm(host::kernel::entity_of(body_), 5001, &v, &n), 0);
        std::vector<std::array<double, 3>> out;
        for (int i = 0; i < n; ++i) {
            std::array<double, 3> p{};
            ZQ_VERTEX_ask_point(v[i], p.data());
            out.push_back(p);
        }
        // The array came from a kernel call and goes back through SM_free, whereas arrays from the
        // KX calls go to KX_free.
        SM_free(v);
        return out;
    }
    // Looks for the point among all vertices, so no test depends on the order in which the kernel
    // lists them. Each coordinate may differ by less than 1e-6.
    bool has_vertex(const double at[3]) const {
        for (const auto& p : vertices())
            if (std::fabs(p[0] - at[0]) < 1e-6 && std::fabs(p[1] - at[1]) < 1e-6 && std::fabs(p[2] - at[2]) < 1e-6)
                return true;
        return false;
    }
    // A running count of the journal, not the number of marks that exist now. Tests compare two
    // readings.
    static int marks() { return static_cast<int>(host::control::call_count("UNDO_JQ_set_mark")); }

    unsigned int part_ = 0;
    // Tag of the body under test. It must be translated after the part is reopened, because the
    // old tag belongs to the earlier session.
    tag body_ = NULL_TAG;
};

TEST_F(Scale, VolumesFollowTheFactors) {
    struct Row {
        int type;
        std::initializer_list<const char*> texts;
        double ratio;
    };
    // Uniform: 2 * 2 * 2 = 8. General: 1 * 2 * 3 = 6. Axial: the first text acts once along the
    // axis and the second on both directions across it, so 2 * 3 * 3 = 18; swapped texts would
    // give 3 * 2 * 2 = 12.
    const Row rows[] = {
        {0, {"2"}, 8.0}, {2, {"1", "2", "3"}, 6.0}, {1, {"2", "3"}, 18.0},  // 2 along Z, 3 across
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // A new block for each row; on the same body the factors would multiply, and the second
        // row would give 8 * 6 = 48.
        SetUp();
        tag* features = nullptr;
        ASSERT_EQ(scale(r.type, r.texts, &features), 0);
        ASSERT_NE(features, nullptr);
        EXPECT_NE(features[0], NULL_TAG);
        EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * r.ratio, 1e-6 * kBlock * r.ratio);
        KX_free(features);
    }
}

// The given point is the block's far corner. Scaling about it sends the centre to 2 * 50 - 100 = 0
// in x, and likewise to 0 in y and z. Scaling about the origin would put it at (100, 50, 20) with
// the same volume, so only the centroid tells the two apart.
TEST_F(Scale, CentreIsThePointGiven) {
    const double at[3] = {100, 50, 20};
    unsigned int point = 0;
    ES_create_point(at, &point);
    tag* features = nullptr;
    ASSERT_EQ(scale(0, {"2"}, &features, point), 0);
    KX_free(features);
    // The block's centre (50, 25, 10) goes to 2c - at.
    EXPECT_NEAR(props(ZQ_MP_CENTROID + 0), 0.0, 1e-6);
    EXPECT_NEAR(props(ZQ_MP_CENTROID + 1), 0.0, 1e-6);
    EXPECT_NEAR(props(ZQ_MP_CENTROID + 2), 0.0, 1e-6);
}

TEST_F(Scale, EditedFactorIsFollowedAtTheUpdate) {
    tag* features = nullptr;
    ASSERT_EQ(scale(0, {"2"}, &features), 0);
    // The tag is copied out because the array that holds it is freed on the next line.
    const tag feature = features[0];
    KX_free(features);
    // The edit changes only the expression; the body follows at KX_MODL_update. The expected ratio
    // is 3 * 3 * 3 = 27 because the new factor replaces the old one; applied on top of it, the
    // ratio would be 216.
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(feature, "Scale Factor"), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 27, 1e-6 * kBlock * 27);
}

TEST_F(Scale, PartFileKeepsTheScaleAndItFollowsEditsAfterwards) {
    const double at[3] = {100, 50, 20};
    unsigned int point = 0;
    ES_create_point(at, &point);
    tag* features = nullptr;
    ASSERT_EQ(scale(0, {"2"}, &features, point), 0);
    const tag feature = features[0];
    KX_free(features);
    // The callback starts the library afresh for the reopened part. The returned map leads from
    // the tags before saving to those after opening, and at() throws if an object did not come
    // back.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    // An update with nothing edited must leave the ratio at 8. If the stored feature were applied
    // once more to the scaled body, it would be 64.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 8, 1e-6 * kBlock * 8);
    EXPECT_NEAR(props(ZQ_MP_CENTROID + 0), 0.0, 1e-6);
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(read.at(feature), "Scale Factor"), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 27, 1e-6 * kBlock * 27);
    // About the same point: the centre (50, 25, 10) goes to 3c - 2 at.
    EXPECT_NEAR(props(ZQ_MP_CENTROID + 0), 150 - 200, 1e-6);
}

// A coordinate system at (10, 5, -3) turned 30 degrees about Z and then 20
// degrees about its new X: its rows X, Y, Z.
struct Frame {
    // Away from the origin and tilted against the block's edges, so a scale that ignored the
    // system's origin or axes would put the corners elsewhere.
    double origin[3] = {10, 5, -3};
    // Axis k occupies rows[3 * k] to rows[3 * k + 2]. The axes are of unit length and at right
    // angles, which image() relies on.
    double rows[9];
    Frame() {
        const double a = 30 * M_PI / 180, b = 20 * M_PI / 180;
        const double x[3] = {std::cos(a), std::sin(a), 0};
        const double y0[3] = {-std::sin(a), std::cos(a), 0};
        // Y is y0 * cos(b) + Z * sin(b). As y0 has no z part, sin(b) enters only at i == 2, which
        // gives Y of about (-0.470, 0.814, 0.342).
        for (int i = 0; i < 3; ++i) {
            rows[i] = x[i];
            rows[3 + i] = y0[i] * std::cos(b) + (i == 2 ? std::sin(b) : 0.0);
        }
        // Z is the cross product of X and Y, which makes the system right-handed. It reads rows[3]
        // to rows[5], so it must follow the loop. The result is about (0.171, -0.296, 0.940).
        rows[6] = x[1] * rows[5] - x[2] * rows[4];
        rows[7] = x[2] * rows[3] - x[0] * rows[5];
        rows[8] = x[0] * rows[4] - x[1] * rows[3];
    }
    // Where p goes under factors f along the rows about the origin:
    // o + sum over k of f[k] ((p - o) . X_k) X_k.
    void image(const double p[3], const double f[3], double out[3]) const {
        // out is overwritten before p is fully read, so the two must not be the same array. With
        // all factors 1 the sum gives p back.
        for (int i = 0; i < 3; ++i) out[i] = origin[i];
        for (int k = 0; k < 3; ++k) {
            double along = 0;
            for (int i = 0; i < 3; ++i) along += (p[i] - origin[i]) * rows[3 * k + i];
            for (int i = 0; i < 3; ++i) out[i] += f[k] * along * rows[3 * k + i];
        }
    }
};

TEST_F(Scale, GeneralScaleRunsAlongTheAxesOfTheCoordinateSystemAboutItsOrigin) {
    const Frame frame;
    const unsigned int csys = host::wcs::make_csys(part_, frame.origin, frame.rows, false);
    tag* features = nullptr;
    ASSERT_EQ(scale(2, {"2", "3", "1.5"}, &features, NULL_TAG, NULL_TAG, csys), 0);
    const tag feature = features[0];
    KX_free(features);
    // 2 * 3 * 1.5 = 9 whatever the directions of the axes, so the volume cannot show that the
    // system was used. The two corners below do that.
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 9, 1e-6 * kBlock * 9);
    const double f[3] = {2, 3, 1.5};
    const double corners[2][3] = {{100, 50, 20}, {0, 50, 0}};
    for (const auto& c : corners) {
        double want[3];
        frame.image(c, f, want);
        EXPECT_TRUE(has_vertex(want)) << want[0] << " " << want[1] << " " << want[2];
    }
    // The system's axes stay with the feature through the part file; an
    // edited factor is followed along them.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 9, 1e-6 * kBlock * 9);
    // Only the middle factor changes: 2 * 0.75 * 1.5 = 2.25. The corner is then computed with the
    // same frame, which shows that the reopened feature still has its axes and origin.
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(read.at(feature), "Y Factor"), "0.75"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 2.25, 1e-6 * kBlock * 2.25);
    const double edited[3] = {2, 0.75, 1.5};
    double want[3];
    frame.image(corners[0], edited, want);
    EXPECT_TRUE(has_vertex(want)) << want[0] << " " << want[1] << " " << want[2];
}

TEST_F(Scale, CoordinateSystemGivesTheCentreAndAxisOfTheOtherTypes) {
    const Frame frame;
    struct Row {
        int type;
        std::initializer_list<const char*> texts;
        double f[3];  // along the system's X, Y, Z
    };
    // The texts are in the order along, across, while f is in the order X, Y, Z; so "1.5", "0.8"
    // becomes {0.8, 0.8, 1.5}. Point and axis are passed as NULL_TAG, which leaves the system as
    // the only source of centre and direction.
    const Row rows[] = {{0, {"2.5"}, {2.5, 2.5, 2.5}}, {1, {"1.5", "0.8"}, {0.8, 0.8, 1.5}}};  // axial: along Z
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        SetUp();
        // Made inside the loop, after SetUp, because the system has to belong to the part just
        // created.
        const unsigned int system = host::wcs::make_csys(part_, frame.origin, frame.rows, false);
        tag* features = nullptr;
        ASSERT_EQ(scale(r.type, r.texts, &features, NULL_TAG, NULL_TAG, system), 0);
        KX_free(features);
        const double corner[3] = {100, 50, 20};
        double want[3];
        frame.image(corner, r.f, want);
        EXPECT_TRUE(has_vertex(want)) << want[0] << " " << want[1] << " " << want[2];
    }
}

TEST_F(Scale, ObjectsThatAreNoOrthonormalSystemAreRefusedAndTheModelStays) {
    const double at[3] = {1, 2, 3};
    unsigned int point = 0;
    ES_create_point(at, &point);
    // The second row is not perpendicular to the first (their dot product is 0.6), and its squared
    // length is 1.01. The other refused object, the point, is no coordinate system at all.
    const double skew[9] = {1, 0, 0, 0.6, 0.8, 0.1, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    const unsigned int skewed = host::wcs::make_csys(part_, origin, skew, false);
    const std::size_t features_before = host::feature::features_of_part(part_).size();
    for (const tag csys : {static_cast<tag>(point), static_cast<tag>(skewed)}) {
        // A non-null start value, so that nullptr afterwards proves the call cleared its output
        // although it failed.
        tag* features = reinterpret_cast<tag*>(0x1);
        EXPECT_EQ(scale(2, {"2", "3", "1.5"}, &features, NULL_TAG, NULL_TAG, csys), HOST_ERR_BAD_ARGUMENT);
        EXPECT_EQ(features, nullptr);
    }
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features_before);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock, 1e-6 * kBlock);
    const double corner[3] = {100, 50, 20};
    EXPECT_TRUE(has_vertex(corner));
}

TEST_F(Scale, FailureLeavesNoFeatureNoMarkAndNoArray) {
    const int before = marks();
    const std::size_t features_before = host::feature::features_of_part(part_).size();
    struct Row {
        int type;
        std::initializer_list<const char*> texts;
    };
    // A zero factor, a negative one, a zero in the last slot of the general type, a text that
    // names no expression, and an unknown type.
    const Row rows[] = {{0, {"0"}}, {0, {"-2"}}, {2, {"1", "1", "0"}}, {0, {"no_such_name"}}, {5, {"2"}}};
    for (const Row& r : rows) {
        tag* features = reinterpret_cast<tag*>(0x1);
        EXPECT_NE(scale(r.type, r.texts, &features), 0);
        EXPECT_EQ(features, nullptr);
    }
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features_before);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock, 1e-6 * kBlock);
    // Each call set its mark, rolled back and deleted it.
    const int set = marks() - before;
    EXPECT_EQ(set, 5);  // an unknown type goes to the host too
    // The undo and delete counts have no earlier reading taken off, so the test needs a set-up
    // that makes neither call.
    EXPECT_EQ(host::control::call_count("UNDO_JQ_undo_to_mark"), set);
    EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), set);
}

TEST_F(Scale, HostErrorRollsBackToTheMark) {
    // The error is raised inside the kernel scaling, after the mark is set. The host's code must
    // reach the caller unchanged, and a frame depth of 0 shows that no error frame stays open.
    host::control::raise_on("ZQ_BODY_scale", 670004);
    tag* features = nullptr;
    EXPECT_EQ(scale(0, {"2"}, &features), 670004);
    EXPECT_EQ(features, nullptr);
    EXPECT_EQ(host::control::frame_depth(), 0);
    EXPECT_EQ(host::control::call_count("UNDO_JQ_undo_to_mark"), 1);
    EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), 1);
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock, 1e-6 * kBlock);
}

TEST_F(Scale, RetiredEntryPointsCountInModeOne) {
    ASSERT_EQ(KX_set_retiring_flag(1), 0);
    const int before = kx::session_state().retired_total;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_uniform_scale(body_, NULL_TAG, "2", &feature), 0);
    // A call that fails on its factor is counted as well, hence before + 2 below. Mode 1 raises
    // the total but records no names.
    EXPECT_EQ(KX_MODL_create_uniform_scale(body_, NULL_TAG, "0", &feature), 670533);
    EXPECT_EQ(kx::session_state().retired_total, before + 2);
    EXPECT_EQ(kx::session_state().retired_names, 0);
}

TEST_F(Scale, BadArgumentsAreRefusedByPosition) {
    char slots[3][KX_MODL_SCALE_SLOT_CHARS] = {"2", "2", "2"};
    tag* features = nullptr;
    // The code tells which argument was refused: 1105005 the bodies, 1105006 their count, 1105015
    // the factor texts and 1105016 the output.
    EXPECT_EQ(KX_MODL_create_scale(0, &body_, -1, NULL_TAG, NULL_TAG, NULL_TAG, slots, &features), 1105006);
    EXPECT_EQ(KX_MODL_create_scale(0, nullptr, 1, NULL_TAG, NULL_TAG, NULL_TAG, slots, &features), 1105005);
    EXPECT_EQ(KX_MODL_create_scale(0, &body_, 1, NULL_TAG, NULL_TAG, NULL_TAG, nullptr, &features), 1105015);
    EXPECT_EQ(KX_MODL_create_scale(0, &body_, 1, NULL_TAG, NULL_TAG, NULL_TAG, slots, nullptr), 1105016);
    // A factor of 133 characters does not fit the host's text.
    std::memset(slots[1], '1', 133);
    // Slot 1 now holds 133 characters and its terminator. Type 1 reads that slot and refuses it;
    // type 0 reads only slot 0, which is still "2".
    slots[1][133] = '\0';
    EXPECT_EQ(KX_MODL_create_scale(1, &body_, 1, NULL_TAG, NULL_TAG, NULL_TAG, slots, &features), 1105015);
    // ... but a type that does not read the slot takes it.
    EXPECT_EQ(KX_MODL_create_scale(0, &body_, 1, NULL_TAG, NULL_TAG, NULL_TAG, slots, &features), 0);
    KX_free(features);
    // Only the last call reached the host; the five refused ones returned before it.
    EXPECT_EQ(host::control::call_count("SCALE_make_scale"), 1);
}

TEST_F(Scale, RetiredEntryPointsScaleOneBodyAndReportTheirUse) {
    ASSERT_EQ(KX_set_retiring_flag(2), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_uniform_scale(body_, NULL_TAG, "2", &feature), 0);
    EXPECT_NE(feature, NULL_TAG);
    const char* three[3] = {"1", "1", "0.5"};
    ASSERT_EQ(KX_MODL_create_non_uni_scale(body_, NULL_TAG, three, &feature), 0);
    // The two scales act on the same body one after the other: 8 from the uniform one, then 1 * 1
    // * 0.5, which leaves 4.
    EXPECT_NEAR(props(ZQ_MP_VOLUME), kBlock * 4, 1e-6 * kBlock * 4);
    const std::string long_text(256, '1');
    // feature still holds the tag from the call before, so NULL_TAG afterwards shows that the
    // refusal cleared it.
    EXPECT_EQ(KX_MODL_create_uniform_scale(body_, NULL_TAG, long_text.c_str(), &feature), 1105006);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(KX_MODL_create_uniform_scale(body_, NULL_TAG, "2", nullptr), 1105007);
    EXPECT_EQ(host::control::call_count("SCALE_make_scale"), 2);
    // Mode 2 counts under each name.
    EXPECT_EQ(kx::session_state().retired_names, 2);
}

}  // namespace

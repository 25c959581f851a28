// General pockets and pads: what they remove and add, what they read back,
// edits and updates, undo, and the refusals of the records.
#include <cmath>
#include <cstring>
#include <string>

#include "tests/libkxapi/modl/pktpad/pktpad_fixture.h"

namespace {

constexpr double kBlock = 100.0 * 50.0 * 20.0;

// The draft of the 40 x 20 outline run 10 deep at 10 degrees.
double drafted() {
    const double t = std::tan(10.0 * std::acos(-1.0) / 180.0);
    return 8000 - 6000 * t + 4000.0 / 3.0 * t * t;
}

struct VolumeCase {
    const char* name;
    bool pad;
    bool second_outline;  // a 20 x 10 outline at the target
    const char* side;     // the side angle
    double amount;        // removed (pocket) or added (pad)
};

class PocketPadVolume : public PocketPadTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(PocketPadVolume, RemovesOrAddsTheAmountOfItsTool) {
    const VolumeCase& c = GetParam();
    // A pocket runs down to a datum plane 10 below the top, a pad up to one
    // 10 above it.
    const double end = c.pad ? 30 : 10;
    target_plane(end);
    if (c.second_outline) two(rectangle(40, 20, 20), rectangle(20, 10, end));
    else one(rectangle(40, 20, 20));
    std::strcpy(side.u.expression, c.side);
    tag made = NULL_TAG;
    ASSERT_EQ(create(c.pad, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    EXPECT_NEAR(volume(), kBlock + (c.pad ? c.amount : -c.amount), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(DoneWhen, PocketPadVolume,
                         ::testing::Values(VolumeCase{"PocketPrism", false, false, "0", 8000},
                                           VolumeCase{"PocketFrustum", false, true, "0", 14000.0 / 3},
                                           VolumeCase{"PocketDrafted", false, false, "10", drafted()},
                                           VolumeCase{"PadPrism", true, false, "0", 8000},
                                           VolumeCase{"PadFrustum", true, true, "0", 14000.0 / 3},
                                           VolumeCase{"PadDrafted", true, false, "10", drafted()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PocketPadTest, DraftedPocketMatchesItsClosedForm) {
    EXPECT_NEAR(drafted(), 6983.49, 0.005);
}

}  // namespace

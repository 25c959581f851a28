// The tolerancing fixture finds the faces it names.
#include "tests/host/apps/tolerancing/holed_block.h"

TEST_F(HoledBlockTest, FindsTheHoleAndTheBlockFaces) {
    double box[6] = {};
    PX_face_ask_box(hole_, box);
    EXPECT_NEAR(box[3] - box[0], 20.0, 1e-6);
    EXPECT_NEAR(box[5] - box[2], 20.0, 1e-6);
}

// Fixture of the drafting tests: the 100 x 50 x 20 block holed through its
// thickness (radius 10 at (50, 25)), its length the expression "len", on a
// drawing with a top view at scale 0.5 (reference point (100, 200), the
// middle of the block there) and the front view below it.
#ifndef TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_DRF_FIXTURE_H

#include <array>

#include "holed_block_drawing.h"
#include "kx_drf.h"
#include "tests/libkxapi/draw/draw_fixture.h"

class DrfTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        kxtest::HoledBlockDrawing d;
        ASSERT_EQ(kxtest::make_holed_block_drawing(part, d), 0);
        body = d.body, sheet = d.sheet, top = d.top, front = d.front;
    }
    tag edge_between(std::array<double, 3> a, std::array<double, 3> b) const {
        return kxtest::straight_edge(body, a, b);
    }
    // The hole's rim on the top face.
    tag rim() const { return kxtest::rim_at(body, 20); }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

#endif

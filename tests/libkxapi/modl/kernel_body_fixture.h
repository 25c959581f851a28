// The curve fixture with bodies made straight in the solid kernel: blocks,
// plane sheets over closed polygons, and lines made through the library.
#ifndef TESTS_LIBKXAPI_MODL_KERNEL_BODY_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_KERNEL_BODY_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "kx_curve.h"
#include "tests/libkxapi/curve/curve_fixture.h"

class KernelBodyTest : public CurveTest {
protected:
    using V = std::array<double, 3>;

    static tag block(V at, V size) {
        int b = 0;
        ZQ_BODY_make_block(at.data(), size.data(), &b);
        return host::kernel::object_of(b);
    }
    // A plane sheet of a closed polygon.
    static tag sheet(const std::vector<V>& corners) {
        std::vector<double> p;
        for (const V& c : corners) p.insert(p.end(), c.begin(), c.end());
        int profile = 0, s = 0;
        ZQ_BODY_make_wire(static_cast<int>(corners.size()), p.data(), 1, &profile);
        ZQ_BODY_make_plane_sheet(profile, &s);
        return host::kernel::object_of(s);
    }
    static tag line(V a, V b) {
        line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
};

#endif

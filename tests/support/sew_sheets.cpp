/*
 * Starts a session with a work part and builds square sheets in it straight through the kernel,
 * each handed out as the object of its kernel body.
 */
#include "tests/support/sew_sheets.h"

#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "tests/support/fresh_process.h"

namespace kxtest {

int fresh_session(const char* file, unsigned int* part) {
    fresh_process();
    const int code = KX_initialize();
    *part = host::parts::create(file);
    host::parts::set_work_part(*part);
    return code;
}

tag square_sheet(int axis, double at) {
    // The other two axes in cyclic order: axis 1 gives u = 2 and v = 0, so with at = 0 the corner
    // {10, 0} becomes the point (0, 0, 10).
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    double pts[12] = {};
    const double corners[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    for (int i = 0; i < 4; ++i) {
        pts[3 * i + axis] = at;
        pts[3 * i + u] = corners[i][0];
        pts[3 * i + v] = corners[i][1];
    }
    int body = 0;
    ZQ_BODY_points_sheet(2, 2, pts, &body);
    return host::kernel::object_of(body);
}

SewSheets sew_sheets() {
    SewSheets s;
    s.target = square_sheet(2, 0);
    s.tools[0] = square_sheet(0, 0);
    s.tools[1] = square_sheet(1, 0);
    return s;
}

}  // namespace kxtest

// The sheet-metal plate the flange stories start from: a 100 x 50 x 2
// block in a new part of a fresh process, with its top face and the top
// face's edges found by where they lie.
#ifndef TESTS_LIBKXAPI_MODL_PLATE_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_PLATE_FIXTURE_H

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

namespace kxtest {

struct Plate {
    unsigned int top = 0;    // the face at z = 2
    unsigned int back = 0;   // its edge at y = 50
    unsigned int front = 0;  // its edge at y = 0
    unsigned int side = 0;   // its edge at x = 0
};

inline Plate make_plate(const char* part_name) {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create(part_name);
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {"100", "50", "2"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    Plate p;
    for (int f : host::kernel::faces_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (b[2] > 1.5) p.top = host::kernel::object_of(f);
    }
    for (int e : host::kernel::edges_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(e, b);
        if (b[2] > 1.5 && b[1] > 49.5) p.back = host::kernel::object_of(e);
        if (b[2] > 1.5 && b[4] < 0.5) p.front = host::kernel::object_of(e);
        if (b[2] > 1.5 && b[3] < 0.5) p.side = host::kernel::object_of(e);
    }
    return p;
}

}  // namespace kxtest

#endif

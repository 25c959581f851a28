// Fixture of the general pocket and pad tests: a fresh session whose work
// part holds a 100 x 50 x 20 block at the origin, its top face, datum
// planes made on demand, rectangles of lines and the records of a pocket or
// pad of one outline on the top.
#ifndef TESTS_LIBKXAPI_MODL_PKTPAD_PKTPAD_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_PKTPAD_PKTPAD_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_modl_general_pktpad.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

class PocketPadTest : public ::testing::Test {
public:
    void SetUp() override {
        fresh();
        curves.reserve(8);  // the records point into them
        outlines.reserve(8);
        ASSERT_EQ(KX_initialize(), 0);
        part = host::parts::create("pockets.prt");
        host::parts::set_work_part(part);
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (box[2] > 19.5) top = host::kernel::object_of(f);
            if (box[5] < 0.5) bottom = host::kernel::object_of(f);
        }
        placement = KX_MODL_general_faces{1, &top, 0};
        target.faces = nullptr;
        std::strcpy(target.expression, "0");
        std::strcpy(first.u.expression, "0");
        std::strcpy(second.u.expression, "0");
        std::strcpy(side.u.expression, "0");
    }
    void TearDown() override { fresh(); }
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
    }
    tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data d{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // A w x h rectangle about (50, 25) at height z, as four lines.
    KX_MODL_general_curves* rectangle(double w, double h, double z) {
        const double x0 = 50 - w / 2, x1 = 50 + w / 2, y0 = 25 - h / 2, y1 = 25 + h / 2;
        auto& c = curves.emplace_back();
        c = {line(x0, y0, z, x1, y0, z), line(x1, y0, z, x1, y1, z), line(x1, y1, z, x0, y1, z),
             line(x0, y1, z, x0, y0, z)};
        auto& r = outlines.emplace_back();
        r = KX_MODL_general_curves{4, c.data(), 0, nullptr};
        return &r;
    }
    // A datum plane at height z, normal along +z.
    tag datum_at(double z) {
        const double at[3] = {0, 0, z}, n[3] = {0, 0, 1};
        return host::profiles::create_direction_object(part, HOST_TYPE_DATUM_PLANE, at, n);
    }
    // The target of a datum plane (held by the fixture).
    void target_plane(double z) {
        plane = datum_at(z);
        target_faces = KX_MODL_general_faces{1, &plane, 0};
        target.faces = &target_faces;
    }
    // One outline at the placement with the side parameter `side`.
    void one(KX_MODL_general_curves* c, int kind = 0) {
        outline = KX_MODL_general_outline{};
        outline.outline_type = 0;
        outline.u.one.outline = c;
        outline.u.one.side_parms = &side;
        outline.u.one.side_kind = kind;
    }
    void two(KX_MODL_general_curves* a, KX_MODL_general_curves* b) {
        outline = KX_MODL_general_outline{};
        outline.outline_type = 1;
        outline.u.two.outline = a;
        outline.u.two.second_outline = b;
    }
    double volume() const {
        double props[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(FREC_ask_body(block)), props);
        return props[ZQ_MP_VOLUME];
    }
    int create(bool pad, tag* made) {
        return pad ? KX_MODL_create_general_pad(&placement, &target, &outline, &first, &second, made)
                   : KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, made);
    }

    unsigned int part = 0, block = 0, top = 0, bottom = 0, plane = 0;
    KX_MODL_general_faces placement{}, target_faces{};
    KX_MODL_general_target target{};
    KX_MODL_general_outline outline{};
    KX_MODL_parm first{}, second{}, side{};
    std::vector<std::array<tag, 4>> curves;
    std::vector<KX_MODL_general_curves> outlines;
};

#endif

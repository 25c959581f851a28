// Fixture of the drawing and view-lookup tests: a fresh host and session
// with a part that is the displayed, root and work part.
#ifndef TESTS_LIBKXAPI_DRAW_DRAW_FIXTURE_H
#define TESTS_LIBKXAPI_DRAW_DRAW_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "libkxapi/core/kx_session.h"

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part = host::parts::create("drawings.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        host::drawing::modelling_layout(part);
    }
    void TearDown() override { fresh(); }
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
        host::control::clear_decoders();
    }
    static drawing_info_record coded(int state, int code, int units = 1, double scale = 1.0, int projection = 1) {
        drawing_info_record i{};
        i.size_state = state;
        i.size.size_code = code;
        i.drawing_scale = scale;
        i.units = units;
        i.projection_angle = projection;
        return i;
    }
    static drawing_info_record custom(double height, double width, int units = 1, double scale = 1.0) {
        drawing_info_record i{};
        i.size_state = KX_DRAW_CUSTOM_SIZE;
        i.size.custom_size.height = height;
        i.size.custom_size.width = width;
        i.drawing_scale = scale;
        i.units = units;
        i.projection_angle = 1;
        return i;
    }
    // A drawing made through the interface (metric A3 unless said).
    tag drawing(const char* name, const drawing_info_record& info = coded(0, 4)) {
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_drawing(name, &info, &d), 0) << name;
        return d;
    }
    // A member view of the drawing (type 1 unless said) at a reference
    // point, clipped to a rectangle of view coordinates.
    static tag member(tag d, const char* name, double x, double y, int type = 1, double scale = 1.0,
                      bool assoc = false) {
        const double ref[2] = {x, y};
        const double clip[4] = {-20, 30, -10, 15};
        return host::drawing::make_member_view(d, name, type, ref, clip, scale, assoc);
    }
    static std::string name_of(tag object) {
        counted_name n{};
        kx0642_(&object, &n);
        return std::string(n.text, static_cast<std::size_t>(n.count));
    }
    static counted_name counted(const std::string& s) {
        counted_name n{};
        n.count = static_cast<int>(s.size());
        s.copy(n.text, s.size());
        return n;
    }
    unsigned int part = 0;
};

#endif

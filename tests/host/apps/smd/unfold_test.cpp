// Flat patterns of plates bent by the kernel's bend step (no features): L
// (one bend at x = 80), U (two bends the same way) and Z (two bends opposite ways)
// at several angles, unfolded with two formulas from every flat portion's
// top face, against the closed form of the flat; an L with a hole, whose
// circle the flat's outline draws as chords within the tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdutl.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kT = 2, kR = 3, kW = 50, kL = 100;
constexpr const char* kHalf = "(Radius+Thickness*0.5)*rad(Angle)";
constexpr const char* kDefault = "(Radius+Thickness*0.44)*rad(Angle)";

double developed(double k, double angle) { return (kR + k * kT) * angle * kPi / 180; }

struct Shape {
    const char* name;
    int bends;      // 1: L at x = 80; 2: also at x = 20
    bool opposite;  // the second bend turns the other way (Z)
};

class Unfold : public HostTest {
public:
    void SetUp() override {
        HostTest::SetUp();
        part_ = host::parts::create("unfold.prt");
        host::parts::set_work_part(part_);
    }

    // The face of the body whose box lies at height z with x in [x0, x1].
    int face_at(int body, double z, double x0, double x1) const {
        for (int f : host::kernel::faces_of(body)) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[2] - z) < 1e-9 && std::abs(b[5] - z) < 1e-9 && std::abs(b[0] - x0) < 1e-6 &&
                std::abs(b[3] - x1) < 1e-6)
                return f;
        }
        return 0;
    }
    // The plate bent as the shape says, each bend's developed length by k 0.5.
    int bent(const Shape& s, double angle) const {
        const double origin[3] = {0, 0, 0}, size[3] = {kL, kW, kT};
        int body = 0;
        ZQ_BODY_make_block(origin, size, &body);
        const double d = developed(0.5, angle);
        const double first[10] = {kR, angle, 1, d, 80, 0, kT, 0, 1, 0};
        ZQ_BODY_sheet_bend(body, face_at(body, kT, 0, kL), first);
        if (s.bends == 2) {
            const double x1 = 80 - d / 2;
            if (s.opposite) {
                const double second[10] = {kR, angle, 1, d, 20, 0, 0, 0, 1, 0};
                ZQ_BODY_sheet_bend(body, face_at(body, 0, 0, x1), second);
            } else {
                const double second[10] = {kR, angle, 1, d, 20, 0, kT, 0, -1, 0};
                ZQ_BODY_sheet_bend(body, face_at(body, kT, 0, x1), second);
            }
        }
        return body;
    }
    unsigned int part_ = 0;
};

double length_of(const std::vector<double>& ends) {
    return std::hypot(ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]);
}

TEST_F(Unfold, FlatsMatchTheClosedForms) {
    const Shape shapes[] = {{"L", 1, false}, {"U", 2, false}, {"Z", 2, true}};
    for (const Shape& s : shapes)
        for (double angle : {30.0, 90.0, 135.0})
            for (const char* formula : {kHalf, kDefault}) {
                const double k = formula == kHalf ? 0.5 : 0.44;
                const double length = kL - s.bends * (developed(0.5, angle) - developed(k, angle));
                const int body = bent(s, angle);
                const unsigned int owner = host::kernel::object_of(body);
                // Every planar face facing out on either side of the sheet
                // large enough to be a flat portion is a stationary face.
                for (int f : host::kernel::faces_of(body)) {
                    int type = 0, sense = 0;
                    double p[3], dir[3], r = 0, r2 = 0;
                    ZQ_FACE_ask_data(f, &type, p, dir, &r, &r2, &sense);
                    double box[6];
                    ZQ_TOPOL_find_box(f, box);
                    if (type != ZQ_SURF_PLANE) continue;
                    const double extent = std::hypot(box[3] - box[0], box[5] - box[2]);
                    if (std::abs(box[4] - box[1] - kW) > 1e-6 || extent < 15) continue;  // a side face
                    SCOPED_TRACE(std::string(s.name) + " " + std::to_string(angle) + " " + formula + " face " +
                                 std::to_string(f));
                    SMDUTL_set_def_baf(part_, formula);
                    SMDFLAT_layout_t* layout = nullptr;
                    SMDFLAT__initialize_layout(&layout);
                    SMDFLAT_load_layout_from_prefs(part_, layout);
                    const double uv[2] = {0, 0};
                    ASSERT_EQ(SMDFLAT_fill_structure(host::kernel::object_of(f), uv, layout), 0);
                    unsigned int flat = 0;
                    ASSERT_EQ(SMDFLAT_create_flat_pattern(owner, 0, 0, layout, &flat), 0);
                    ASSERT_EQ(SMDFLAT_ask_structure(flat, layout), 0);
                    double contour = 0, longest = 0;
                    int tangents = 0, bend_lines = 0;
                    for (int i = 0; i < layout->n_curves; ++i) {
                        const unsigned int c = layout->curves[i].curve;
                        double ends[6];
                        ES_ask_coordinates_of_line(c, ends, ends + 3);
                        const std::vector<double> e(ends, ends + 6);
                        switch (layout->curves[i].kind) {
                            case SMDFLAT_CURVE_CONTOUR:
                                contour += length_of(e);
                                longest = std::max(longest, length_of(e));
                                break;
                            case SMDFLAT_CURVE_TANGENT: ++tangents; break;
                            default: ++bend_lines; EXPECT_EQ(ES_has_bend_line_data(c), 1);
                        }
                    }
                    EXPECT_NEAR(contour, 2 * (length + kW), 1e-6);
                    EXPECT_NEAR(longest, length, 1e-6);
                    EXPECT_EQ(tangents, 2 * s.bends);
                    EXPECT_EQ(bend_lines, s.bends);
                    // Flat in the stationary face's plane.
                    double fb[6];
                    ZQ_TOPOL_find_box(host::kernel::entity_of(flat), fb);
                    for (int c : {0, 1, 2})
                        if (std::abs(dir[c]) > 1 - 1e-9) EXPECT_NEAR(fb[c + 3] - fb[c], 0, 1e-6);
                    EXPECT_EQ(SMDFLAT_delete_flat_pattern(flat), 0);
                    SMDFLAT__free_layout(layout);
                }
            }
}

// An L plate with a hole of radius 7 through its first portion: the flat's
// outline is its four sides and the circle as chords. The circle is cut
// evenly into n = ceil(2 pi / s) chords, s the least of the angle
// tolerance, a quarter turn and 2 acos(1 - chord tolerance / 7). Each chord
// ends on the circle and its middle lies within the chord tolerance of it.
TEST_F(Unfold, CircleOfTheOutlineAsChordsWithinTheTolerances) {
    constexpr double kHole = 7;
    struct Case {
        double chord, angle;  // tolerances (angle in degrees)
        int chords;
    };
    const auto step = [&](double chord, double angle) {
        return std::min({angle * kPi / 180, kPi / 2, 2 * std::acos(1 - chord / kHole)});
    };
    // The chord tolerance decides, the angle tolerance decides, the quarter
    // turn decides, a chord tolerance beyond the diameter.
    const Case cases[] = {{0.012, 30, static_cast<int>(std::ceil(2 * kPi / step(0.012, 30)))},
                          {0.5, 7, 52},
                          {3, 120, 4},
                          {20, 100, 4}};
    EXPECT_EQ(cases[0].chords, 54);  // 2 acos(1 - 0.012 / 7) = 0.11712 a chord
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chord) + " " + std::to_string(c.angle));
        const double origin[3] = {0, 0, 0}, size[3] = {kL, kW, kT};
        int body = 0;
        ZQ_BODY_make_block(origin, size, &body);
        const double base[3] = {30, 25, -1}, axis[3] = {0, 0, 1};
        int drill = 0;
        ZQ_BODY_make_cylinder(base, axis, kHole, kT + 2, &drill);
        ZQ_BODY_boolean(body, drill, ZQ_SUBTRACT);
        const double bend[10] = {kR, 90, 1, developed(0.5, 90), 80, 0, kT, 0, 1, 0};
        ZQ_BODY_sheet_bend(body, face_at(body, kT, 0, kL), bend);
        SMDFLAT_layout_t* layout = nullptr;
        SMDFLAT__initialize_layout(&layout);
        SMDFLAT_load_layout_from_prefs(part_, layout);
        layout->chord_tol = c.chord;
        layout->angle_tol = c.angle;
        const double uv[2] = {0, 0};
        const int top = face_at(body, kT, 0, 80 - developed(0.5, 90) / 2);
        ASSERT_NE(top, 0);
        ASSERT_EQ(SMDFLAT_fill_structure(host::kernel::object_of(top), uv, layout), 0);
        unsigned int flat = 0;
        ASSERT_EQ(SMDFLAT_create_flat_pattern(host::kernel::object_of(body), 0, 0, layout, &flat), 0);
        ASSERT_EQ(SMDFLAT_ask_structure(flat, layout), 0);
        EXPECT_EQ(layout->chord_tol, c.chord);
        EXPECT_EQ(layout->angle_tol, c.angle);
        int chords = 0, sides = 0;
        double worst_end = 0, worst_middle = 0;
        for (int i = 0; i < layout->n_curves; ++i) {
            if (layout->curves[i].kind != SMDFLAT_CURVE_CONTOUR) continue;
            double e[6];
            ES_ask_coordinates_of_line(layout->curves[i].curve, e, e + 3);
            const auto from_axis = [](double x, double y) { return std::hypot(x - 30, y - 25); };
            if (from_axis(e[0], e[1]) > kHole + 1 || from_axis(e[3], e[4]) > kHole + 1) {
                ++sides;
                continue;
            }
            ++chords;
            worst_end = std::max({worst_end, std::abs(from_axis(e[0], e[1]) - kHole),
                                  std::abs(from_axis(e[3], e[4]) - kHole)});
            worst_middle = std::max(worst_middle, kHole - from_axis((e[0] + e[3]) / 2, (e[1] + e[4]) / 2));
        }
        EXPECT_EQ(sides, 4);
        EXPECT_EQ(chords, c.chords);
        EXPECT_LT(worst_end, 1e-9);
        EXPECT_LE(worst_middle, std::min(c.chord, kHole) + 1e-12);
        EXPECT_EQ(SMDFLAT_delete_flat_pattern(flat), 0);
        SMDFLAT__free_layout(layout);
    }
}

}  // namespace

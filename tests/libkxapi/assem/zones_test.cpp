// Zones and filters through the interface: zones kept in metres and read
// back in millimetre and inch parts, zone tests against distances the
// kernel measures itself, automatic zones, filters compiled once and
// evaluated over the components of TOP, the assembly box in closed form,
// and the structure update of a child rewritten or damaged on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/zones/filters.h"
#include "host/apps/zones/zones.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_fltr.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

class ZonesTest : public AssemTest {
protected:
    // A cylinder part of the radius and height along +Z (made once).
    void make_cylinder_part(const std::string& file, const char* height, const char* diameter) {
        new_part(file);
        double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        tag f = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cyl1(0, origin, height, diameter, axis, &f), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    }
    tag add(const std::string& file, const char* name, const double at[3]) {
        load_status st{};
        tag inst = NULL_TAG;
        EXPECT_EQ(KX_ASSEM_add_part_to_assembly(top_, path(file).c_str(), "", name, at, kIdentity, 0, &inst, &st), 0);
        return inst;
    }
    tag occurrence_of(tag instance) {
        for (tag c : children(host::assembly::root_occurrence()))
            if (OCC_ask_instance_of_part_occ(c) == instance) return c;
        return NULL_TAG;
    }
};

// BOLT (radius 3, height 25) stands in TOP at (50, 60, 5): x 47..53, y
// 57..63, z 5..30.
TEST_F(ZonesTest, ZoneTestsAgreeWithTheKernelsDistances) {
    make_assembly();
    make_cylinder_part("bolt.prt", "25", "6");
    const double at[3] = {50, 60, 5};
    const tag bolt = occurrence_of(add("bolt.prt", "bolt", at));
    ASSERT_NE(bolt, NULL_TAG);
    // The kernel's own distance between the bolt and a block of a box.
    const auto kernel_distance = [](const double lo[3], const double hi[3]) {
        int cyl = 0, block = 0;
        const double base[3] = {50, 60, 5}, axis[3] = {0, 0, 1};
        ZQ_BODY_make_cylinder(base, axis, 3, 25, &cyl);
        const double size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        ZQ_BODY_make_block(lo, size, &block);
        double d = 0, p[3], q[3];
        ZQ_ENTITY_ask_min_distance(cyl, block, &d, p, q);
        ZQ_ENTITY_delete(cyl);
        ZQ_ENTITY_delete(block);
        return d;
    };
    struct Box {
        const char* name;
        double lo[3], hi[3];
    };
    // Beside it 2 mm away along X; 4.5 away along a diagonal of Y and Z;
    // about it with its top 2 mm out.
    const Box boxes[] = {{"BESIDE", {55, 40, 0}, {80, 80, 40}},
                         {"CORNER", {40, 66, 33}, {60, 90, 50}},
                         {"ABOUT", {47, 57, 5}, {53, 63, 28}}};
    for (const Box& b : boxes) {
        tag zone = NULL_TAG;
        ASSERT_EQ(KX_FLTR_create_box_zone(top_, b.name, b.lo, b.hi, nullptr, &zone), 0);
        const double d = kernel_distance(b.lo, b.hi);
        for (double probe : {d - 0.5, d + 0.5}) {
            if (probe < 0) continue;
            logical within = 7;
            ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(probe, zone, bolt, &within), 0);
            EXPECT_EQ(within, probe >= d) << b.name << " " << probe << " kernel " << d;
        }
    }
    tag beside = NULL_TAG, about = NULL_TAG;
    tag* all = nullptr;
    const int n = ZONE_ask_zones_of_part(top_, &all);
    ASSERT_EQ(n, 3);
    beside = all[0];
    about = all[2];
    SM_free(all);
    logical yes = false;
    ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(2.5, beside, bolt, &yes), 0);
    EXPECT_TRUE(yes);
    ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(1.5, beside, bolt, &yes), 0);
    EXPECT_FALSE(yes);
    // Inside the box about it grown by 2, not by 1.9; never inside the
    // box beside it.
    struct Inside {
        tag zone;
        double grow;
        bool inside;
    };
    for (const Inside& c : {Inside{about, 2.0, true}, Inside{about, 1.9, false}, Inside{about, 0, false},
                            Inside{beside, 40, true}, Inside{beside, 2, false}}) {
        logical inside = 7;
        ASSERT_EQ(KX_FLTR_is_obj_inside_box_zone(c.grow, c.zone, bolt, &inside), 0);
        EXPECT_EQ(inside, c.inside) << c.grow;
    }
    // Planes: below it facing up (above: yes; 1 mm below its foot), through
    // it, and below it facing down.
    struct Plane {
        const char* name;
        double point[3], direction[3];
        bool above;
        double distance;  // from the bolt
    };
    const Plane planes[] = {{"FLOOR", {0, 0, 4}, {0, 0, 7}, true, 1},
                            {"MIDDLE", {0, 0, 12}, {0, 0, 1}, false, 0},
                            {"UNDER", {0, 0, 4}, {0, 0, -1}, false, 1},
                            {"SIDE", {45, 0, 0}, {-2, 0, 0}, false, 2}};
    for (const Plane& p : planes) {
        tag zone = NULL_TAG;
        ASSERT_EQ(KX_FLTR_create_plane_zone(top_, p.name, p.point, p.direction, &zone), 0);
        logical above = 7;
        ASSERT_EQ(KX_FLTR_is_obj_above_plane_zone(zone, bolt, &above), 0);
        EXPECT_EQ(above, p.above) << p.name;
        logical within = 7;
        ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(p.distance + 0.25, zone, bolt, &within), 0);
        EXPECT_TRUE(within) << p.name;
        if (p.distance > 0) {
            ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(p.distance - 0.25, zone, bolt, &within), 0);
            EXPECT_FALSE(within) << p.name;
        }
        // A plane zone has no inside.
        logical inside = 7;
        EXPECT_EQ(KX_FLTR_is_obj_inside_box_zone(1, zone, bolt, &inside), ZONE_ERR_WRONG_KIND);
        EXPECT_FALSE(inside);
    }
    // Missing zone and occurrence; the logical is cleared first.
    logical r = 7;
    EXPECT_EQ(KX_FLTR_is_obj_intsct_zone(1, NULL_TAG, bolt, &r), KX_FLTR_ERR_NO_ZONE);
    EXPECT_FALSE(r);
    EXPECT_EQ(KX_FLTR_is_obj_intsct_zone(1, beside, NULL_TAG, &r), KX_FLTR_ERR_NO_PART_OCC);
    EXPECT_EQ(KX_FLTR_is_obj_above_plane_zone(beside, bolt, &r), ZONE_ERR_WRONG_KIND);
    EXPECT_EQ(KX_FLTR_is_obj_intsct_zone(NAN, beside, bolt, &r), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_FLTR_is_obj_intsct_zone(1, beside, top_block_, &r), HOST_ERR_WRONG_CLASS);
}

// Box zones turned about their part's axes, one of them of left-handed
// axes: the answer agrees with the kernel's distance between the bolt and
// a block of the box turned into place.
TEST_F(ZonesTest, TurnedBoxZonesAgreeWithTheKernelsDistances) {
    make_assembly();
    make_cylinder_part("bolt.prt", "25", "6");
    const double at[3] = {50, 60, 5};
    const tag bolt = occurrence_of(add("bolt.prt", "bolt", at));
    ASSERT_NE(bolt, NULL_TAG);
    const double c = std::cos(0.5), s = std::sin(0.5), t = std::cos(0.3), u = std::sin(0.3);
    // Each box by its bounds along its own axes (rows); the bolt's axis
    // stands at (72.65, 28.68) along the first one's X and Y, and its top
    // at 10.93 along the second one's Z.
    struct Turned {
        const char* name;
        double axes[9];
        double lo[3], hi[3];
    };
    const Turned cases[] = {
        {"ABOUT_Z", {c, s, 0, -s, c, 0, 0, 0, 1}, {78, 10, 0}, {100, 50, 40}},
        {"TILTED", {1, 0, 0, 0, t, u, 0, -u, t}, {40, 50, 14}, {60, 75, 30}},
        {"MIRRORED", {0, 1, 0, 1, 0, 0, 0, 0, 1}, {10, 20, 33}, {90, 70, 45}},
    };
    for (const Turned& z : cases) {
        // The corners in the part: p -> A^T p.
        double c1[3], c2[3], size[3], m[12] = {0};
        for (int i = 0; i < 3; ++i) {
            c1[i] = c2[i] = 0;
            for (int j = 0; j < 3; ++j) {
                c1[i] += z.axes[3 * j + i] * z.lo[j];
                c2[i] += z.axes[3 * j + i] * z.hi[j];
                m[4 * i + j] = z.axes[3 * j + i];
            }
            size[i] = z.hi[i] - z.lo[i];
        }
        tag zone = NULL_TAG;
        ASSERT_EQ(KX_FLTR_create_box_zone(top_, z.name, c1, c2, z.axes, &zone), 0) << z.name;
        double lo[3];
        std::copy(z.lo, z.lo + 3, lo);
        int block = 0, cyl = 0;
        if (z.axes[0] == 0) {
            // The mirrored axes only swap X and Y: the box is the corners'
            // own, along the part's axes.
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(c1[i], c2[i]);
                size[i] = std::fabs(c2[i] - c1[i]);
            }
            ZQ_BODY_make_block(lo, size, &block);
        } else {
            ZQ_BODY_make_block(lo, size, &block);
            ZQ_BODY_transform(block, m);
        }
        const double axis[3] = {0, 0, 1};
        ZQ_BODY_make_cylinder(at, axis, 3, 25, &cyl);
        double d = 0, p[3], q[3];
        ZQ_ENTITY_ask_min_distance(cyl, block, &d, p, q);
        ZQ_ENTITY_delete(cyl);
        ZQ_ENTITY_delete(block);
        ASSERT_GT(d, 0.2) << z.name;
        for (double probe : {d - 0.1, d + 0.1}) {
            logical within = 7;
            ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(probe, zone, bolt, &within), 0);
            EXPECT_EQ(within, probe >= d) << z.name << " " << probe << " kernel " << d;
        }
    }
}

// The zone tests keep what they can of a body between calls (its box,
// the zone's box solid): the answer still follows a component that moves,
// a body that changes and an undo that takes the change back. BOLT
// (radius 3, height H) stands at (50, 60, 5), so its top is at 5 + H; the
// zone's bottom is at 32.
TEST_F(ZonesTest, ZoneAnswersFollowAMovedComponentAChangedBodyAndUndo) {
    make_assembly();
    const tag tall_part = new_part("tall.prt");
    ASSERT_EQ(KX_MODL_create_exp("H=25"), 0);
    double base[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag cyl = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_cyl1(0, base, "H", "6", up, &cyl), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    const double at[3] = {50, 60, 5};
    const tag instance = add("tall.prt", "tall", at);
    const tag bolt = occurrence_of(instance);
    ASSERT_NE(bolt, NULL_TAG);
    const double lo[3] = {40, 50, 32}, hi[3] = {60, 70, 40}, floor_point[3] = {0, 0, 31.5};
    tag box = NULL_TAG, plane = NULL_TAG;
    ASSERT_EQ(KX_FLTR_create_box_zone(top_, "CAP", lo, hi, nullptr, &box), 0);
    ASSERT_EQ(KX_FLTR_create_plane_zone(top_, "SHELF", floor_point, up, &plane), 0);
    // The gap between the bolt's top and the zone, as the tests see it:
    // within the gap and not within a little less; above the shelf or not.
    const auto expect_gap = [&](double gap, bool above, const char* when) {
        logical yes = 7;
        ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(gap + 0.01, box, bolt, &yes), 0);
        EXPECT_TRUE(yes) << when;
        if (gap > 0) {
            ASSERT_EQ(KX_FLTR_is_obj_intsct_zone(gap - 0.01, box, bolt, &yes), 0);
            EXPECT_FALSE(yes) << when;
        }
        ASSERT_EQ(KX_FLTR_is_obj_above_plane_zone(plane, bolt, &yes), 0);
        EXPECT_EQ(yes, above) << when;
    };
    expect_gap(2, false, "as made");
    // Moved up by 3: the top (33) reaches into the zone.
    const double higher[3] = {50, 60, 8};
    ASSERT_EQ(KX_ASSEM_reposition_instance(instance, higher, kIdentity), 0);
    expect_gap(0, false, "moved up");
    // Moved up into the zone whole and over the shelf.
    const double inside[3] = {50, 60, 33};
    ASSERT_EQ(KX_ASSEM_reposition_instance(instance, inside, kIdentity), 0);
    expect_gap(0, true, "moved inside");
    logical held = false;
    ASSERT_EQ(KX_FLTR_is_obj_inside_box_zone(0, box, bolt, &held), 0);
    EXPECT_FALSE(held);  // its top at 58 is out of the zone's 40
    ASSERT_EQ(KX_ASSEM_reposition_instance(instance, higher, kIdentity), 0);
    // The body made shorter in its part: the top at 8 + 17.5 = 25.5.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the edit", &mark), 0);
    ASSERT_EQ(KX_PART_set_display_part(tall_part), 0);
    ASSERT_EQ(KX_MODL_edit_exp("H=17.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    expect_gap(6.5, false, "shortened");
    // Undone: the top at 33 again.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    expect_gap(0, false, "undone");
}

TEST_F(ZonesTest, CornersReadBackInTheUnitsOfTheirPart) {
    struct Units {
        const char* file;
        int units;
        double metres_per_unit;
    };
    for (const Units& u : {Units{"mm.prt", 1, 0.001}, Units{"inch.prt", 2, 0.0254}}) {
        const tag part = new_part(u.file, u.units);
        const double c1[3] = {1.5, 2.25, -3}, c2[3] = {4, 5.75, 6.5}, p[3] = {-7.25, 0.5, 3};
        const double dir[3] = {0, 3, 4};
        tag box = NULL_TAG, plane = NULL_TAG;
        ASSERT_EQ(KX_FLTR_create_box_zone(part, "BOX", c1, c2, nullptr, &box), 0);
        ASSERT_EQ(KX_FLTR_create_plane_zone(part, "PLANE", p, dir, &plane), 0);
        // Kept in metres.
        double m1[3], m2[3], data[9];
        ZONE_ask_box_zone(box, m1, m2, data);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m1[k], c1[k] * u.metres_per_unit, 1e-15) << u.file;
            EXPECT_NEAR(m2[k], c2[k] * u.metres_per_unit, 1e-15) << u.file;
        }
        char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1] = "x";
        double r1[3], r2[3], rdata[9], rp[3], rd[3];
        ASSERT_EQ(KX_FLTR_ask_box_zone(box, name, r1, r2, rdata), 0);
        EXPECT_STREQ(name, "BOX");
        ASSERT_EQ(KX_FLTR_ask_plane_zone(plane, name, rp, rd), 0);
        EXPECT_STREQ(name, "PLANE");
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r1[k], c1[k], 1e-12) << u.file;
            EXPECT_NEAR(r2[k], c2[k], 1e-12) << u.file;
            EXPECT_NEAR(rp[k], p[k], 1e-12) << u.file;
        }
        EXPECT_NEAR(rd[1], 0.6, 1e-15);
        EXPECT_NEAR(rd[2], 0.8, 1e-15);
        EXPECT_EQ(rdata[0], 1.0);
        EXPECT_EQ(rdata[4], 1.0);
        // A null name buffer: the geometry is filled, then 1415015.
        double q1[3] = {0, 0, 0}, q2[3];
        EXPECT_EQ(KX_FLTR_ask_box_zone(box, nullptr, q1, q2, rdata), KX_FLTR_ERR_NO_NAME);
        EXPECT_NEAR(q1[0], 1.5, 1e-12);
    }
}

TEST_F(ZonesTest, EditsChangeTheGeometryBeforeTheNameAndRefuseWithNothingChanged) {
    const tag part = new_part("edit.prt");
    const double c1[3] = {0, 0, 0}, c2[3] = {10, 20, 30}, c3[3] = {-5, -6, -7};
    tag zone = NULL_TAG, other = NULL_TAG;
    ASSERT_EQ(KX_FLTR_create_box_zone(part, "A", c1, c2, nullptr, &zone), 0);
    ASSERT_EQ(KX_FLTR_create_box_zone(part, "B", c1, c2, nullptr, &other), 0);
    // A null name: the box changes, the old name stays, 1415015.
    EXPECT_EQ(KX_FLTR_edit_box_zone(zone, nullptr, c3, c2, nullptr), KX_FLTR_ERR_NO_NAME);
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    ASSERT_EQ(KX_FLTR_ask_box_zone(zone, name, r1, r2, nullptr), 0);
    EXPECT_STREQ(name, "A");
    EXPECT_NEAR(r1[0], -5, 1e-12);
    // A name in use: neither box nor name changes.
    EXPECT_EQ(KX_FLTR_edit_box_zone(zone, "B", c1, c2, nullptr), ZONE_ERR_NAME_IN_USE);
    ASSERT_EQ(KX_FLTR_ask_box_zone(zone, name, r1, r2, nullptr), 0);
    EXPECT_STREQ(name, "A");
    EXPECT_NEAR(r1[0], -5, 1e-12);
    ASSERT_EQ(KX_FLTR_edit_box_zone(zone, "A2", c1, c2, nullptr), 0);
    ASSERT_EQ(KX_FLTR_ask_box_zone(zone, name, r1, r2, nullptr), 0);
    EXPECT_STREQ(name, "A2");
    EXPECT_NEAR(r1[0], 0, 1e-12);
    // Bad input, nothing made.
    const double inf[3] = {INFINITY, 0, 0}, zero[3] = {0, 0, 0};
    const std::string long_name(31, 'N'), longest(30, 'N');
    struct Bad {
        const char* what;
        int status;
    };
    tag made = NULL_TAG;
    const Bad bad[] = {
        {"no part", KX_FLTR_create_box_zone(NULL_TAG, "C", c1, c2, nullptr, &made)},
        {"not finite", KX_FLTR_create_box_zone(part, "C", inf, c2, nullptr, &made)},
        {"zero direction", KX_FLTR_create_plane_zone(part, "C", c1, zero, &made)},
        {"name too long", KX_FLTR_create_box_zone(part, long_name.c_str(), c1, c2, nullptr, &made)},
        {"empty name", KX_FLTR_create_box_zone(part, "", c1, c2, nullptr, &made)},
        {"name in use", KX_FLTR_create_plane_zone(part, "B", c1, c2, &made)},
        {"no zone", KX_FLTR_edit_plane_zone(NULL_TAG, "C", c1, c2)},
    };
    const int expected[] = {KX_FLTR_ERR_NO_PART,   HOST_ERR_BAD_ARGUMENT, HOST_ERR_BAD_ARGUMENT, ZONE_ERR_BAD_NAME,
                            ZONE_ERR_BAD_NAME,     ZONE_ERR_NAME_IN_USE,  KX_FLTR_ERR_NO_ZONE};
    for (std::size_t k = 0; k < std::size(bad); ++k) EXPECT_EQ(bad[k].status, expected[k]) << bad[k].what;
    tag* all = nullptr;
    EXPECT_EQ(ZONE_ask_zones_of_part(part, &all), 2);
    SM_free(all);
    // Thirty characters is the limit that passes.
    ASSERT_EQ(KX_FLTR_create_box_zone(part, longest.c_str(), c1, c2, nullptr, &made), 0);
    char back[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    ASSERT_EQ(KX_FLTR_ask_box_zone(made, back, r1, r2, nullptr), 0);
    EXPECT_EQ(std::string(back), longest);
}

TEST_F(ZonesTest, AutomaticZonesAreNamedInOrderAndAClashMakesNone) {
    const tag part = new_part("auto.prt", 2);
    const int counts[3] = {3, 2, 1};
    const double c1[3] = {0, 0, 0}, c2[3] = {3, 4, 1.5};
    tag* zones = nullptr;
    int n = 0;
    ASSERT_EQ(KX_FLTR_auto_create_box_zones(part, "Z", counts, false, c1, c2, &zones, &n), 0);
    ASSERT_EQ(n, 6);
    // Z5: x 1..2, y 2..4 (X fastest), in inches.
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    ASSERT_EQ(KX_FLTR_ask_box_zone(zones[4], name, r1, r2, nullptr), 0);
    EXPECT_STREQ(name, "Z5");
    EXPECT_NEAR(r1[0], 1, 1e-12);
    EXPECT_NEAR(r2[0], 2, 1e-12);
    EXPECT_NEAR(r1[1], 2, 1e-12);
    EXPECT_NEAR(r2[1], 4, 1e-12);
    KX_free(zones);
    // Z1 .. Z6 exist: a second grid clashes, makes nothing, output null.
    zones = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_FLTR_auto_create_box_zones(part, "Z", counts, false, c1, c2, &zones, &n),
              KX_FLTR_ERR_NAME_CLASH);
    EXPECT_EQ(zones, nullptr);
    tag* all = nullptr;
    EXPECT_EQ(ZONE_ask_zones_of_part(part, &all), 6);
    SM_free(all);
    // Planes at 0.5 + 1.25 k along Z.
    const double p[3] = {0, 0, 0.5};
    ASSERT_EQ(KX_FLTR_auto_create_plane_zones(part, "P", 3, false, 1.25, p, &zones, &n), 0);
    ASSERT_EQ(n, 3);
    double rp[3], rd[3];
    ASSERT_EQ(KX_FLTR_ask_plane_zone(zones[2], name, rp, rd), 0);
    EXPECT_STREQ(name, "P3");
    EXPECT_NEAR(rp[2], 3.0, 1e-12);
    EXPECT_EQ(rd[2], 1.0);
    KX_free(zones);
    // A count below 1 is refused with nothing made.
    EXPECT_EQ(KX_FLTR_auto_create_plane_zones(part, "Q", 0, false, 1, p, &zones, &n), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(zones, nullptr);
}

// The automatic zones refuse a missing part first, then names that would
// clash, and only then look at the count and the outputs; every refusal
// leaves the part's zones as they were.
TEST_F(ZonesTest, AutomaticZonesRefuseTheClashBeforeTheOutputs) {
    const tag part = new_part("order.prt", 2);
    const int counts[3] = {2, 3, 1};
    const double c1[3] = {0, 0, 0}, c2[3] = {2.5, 1.5, 0.75}, p[3] = {0, 0, 0.25};
    tag* zones = nullptr;
    int n = 0;
    ASSERT_EQ(KX_FLTR_auto_create_box_zones(part, "B", counts, false, c1, c2, &zones, &n), 0);
    KX_free(zones);
    ASSERT_EQ(KX_FLTR_auto_create_plane_zones(part, "P", 2, false, 0.625, p, &zones, &n), 0);
    KX_free(zones);
    struct Row {
        const char* what;
        std::function<int()> call;
        int code;
    } rows[] = {
        {"box: no part, no prefix", [&] { return KX_FLTR_auto_create_box_zones(NULL_TAG, nullptr, counts, false, c1, c2, nullptr, &n); }, KX_FLTR_ERR_NO_PART},
        {"box: clash, no array", [&] { return KX_FLTR_auto_create_box_zones(part, "B", counts, false, c1, c2, nullptr, &n); }, KX_FLTR_ERR_NAME_CLASH},
        {"box: clash, no count", [&] { return KX_FLTR_auto_create_box_zones(part, "B", counts, false, c1, c2, &zones, nullptr); }, KX_FLTR_ERR_NAME_CLASH},
        {"box: free names, no array", [&] { return KX_FLTR_auto_create_box_zones(part, "C", counts, false, c1, c2, nullptr, &n); }, KX_ERR_BAD_PARAM_7},
        {"box: free names, no count", [&] { return KX_FLTR_auto_create_box_zones(part, "C", counts, false, c1, c2, &zones, nullptr); }, KX_ERR_BAD_PARAM_8},
        {"plane: no part, no prefix", [&] { return KX_FLTR_auto_create_plane_zones(NULL_TAG, nullptr, -2, false, 0.625, p, nullptr, &n); }, KX_FLTR_ERR_NO_PART},
        {"plane: clash, no array", [&] { return KX_FLTR_auto_create_plane_zones(part, "P", 2, false, 0.625, p, nullptr, &n); }, KX_FLTR_ERR_NAME_CLASH},
        {"plane: clash, no count", [&] { return KX_FLTR_auto_create_plane_zones(part, "B", 3, false, 0.625, p, &zones, nullptr); }, KX_FLTR_ERR_NAME_CLASH},
        {"plane: a negative count names nothing", [&] { return KX_FLTR_auto_create_plane_zones(part, "P", -2, false, 0.625, p, nullptr, &n); }, KX_ERR_BAD_PARAM_3},
        {"plane: free names, no array", [&] { return KX_FLTR_auto_create_plane_zones(part, "Q", 2, false, 0.625, p, nullptr, &n); }, KX_ERR_BAD_PARAM_7},
    };
    for (const Row& r : rows) {
        zones = reinterpret_cast<tag*>(&n);
        EXPECT_EQ(r.call(), r.code) << r.what;
        tag* all = nullptr;
        EXPECT_EQ(ZONE_ask_zones_of_part(part, &all), 8) << r.what;
        SM_free(all);
    }
}

TEST_F(ZonesTest, DefaultAutomaticZonesSpanTheAssemblyBox) {
    make_assembly();
    tag* zones = nullptr;
    int n = 0;
    const int counts[3] = {2, 1, 1};
    ASSERT_EQ(KX_FLTR_auto_create_box_zones(top_, "HALF", counts, true, nullptr, nullptr, &zones, &n), 0);
    ASSERT_EQ(n, 2);
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    ASSERT_EQ(KX_FLTR_ask_box_zone(zones[1], name, r1, r2, nullptr), 0);
    // TOP's box: x -50..300, y 0..100, z 0..120.
    EXPECT_NEAR(r1[0], 125, 1e-9);
    EXPECT_NEAR(r2[0], 300, 1e-9);
    EXPECT_NEAR(r2[2], 120, 1e-9);
    KX_free(zones);
    ASSERT_EQ(KX_FLTR_auto_create_plane_zones(top_, "LEVEL", 4, true, 99, nullptr, &zones, &n), 0);
    ASSERT_EQ(n, 4);
    double p[3], d[3];
    ASSERT_EQ(KX_FLTR_ask_plane_zone(zones[3], name, p, d), 0);
    EXPECT_NEAR(p[2], 90, 1e-9);
    KX_free(zones);
}

TEST_F(ZonesTest, AssemblyBoxIsTheUnionOfItsBodiesBoxes) {
    make_assembly();
    double corner[3], lengths[3], orientation[9];
    std::fill(orientation, orientation + 9, 5.0);
    ASSERT_EQ(KX_FLTR_ask_box_of_assy(host::assembly::root_occurrence(), corner, lengths, orientation), 0);
    // SUB's block x -50..0, y 0..100, z 100..120; TOP's block x 200..300,
    // y 0..50, z 0..20; the pin inside SUB's block's reach.
    const double lo[3] = {-50, 0, 0}, size[3] = {350, 100, 120};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(corner[k], lo[k], 1e-9) << k;
        EXPECT_NEAR(lengths[k], size[k], 1e-9) << k;
    }
    for (int k = 0; k < 9; ++k) EXPECT_EQ(orientation[k], k % 4 == 0 ? 1.0 : 0.0) << k;
    // SUB alone: its block and pin.
    const tag sub = child_named(host::assembly::root_occurrence(), "sub.prt");
    ASSERT_EQ(KX_FLTR_ask_box_of_assy(sub, corner, lengths, orientation), 0);
    EXPECT_NEAR(corner[0], -50, 1e-9);
    EXPECT_NEAR(lengths[0], 90, 1e-9);  // the pin reaches x = 40
    EXPECT_NEAR(corner[2], 95, 1e-9);   // the pin's radius below z = 100
}

TEST_F(ZonesTest, AnAssemblyWithoutBodiesHasAZeroBoxAtTheOrigin) {
    const tag part = new_part("empty.prt");
    ASSERT_EQ(KX_PART_set_display_part(part), 0);
    double corner[3] = {7, 7, 7}, lengths[3] = {7, 7, 7}, orientation[9];
    ASSERT_EQ(KX_FLTR_ask_box_of_assy(host::assembly::root_occurrence(), corner, lengths, orientation), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(corner[k], 0.0);
        EXPECT_EQ(lengths[k], 0.0);
    }
}

TEST_F(ZonesTest, FilterPicksTwoOfFiveComponentsAndIsCompiledOnce) {
    make_assembly();
    make_cylinder_part("bolt.prt", "25", "8");     // volume 400 pi
    make_cylinder_part("small.prt", "10", "4");    // volume 40 pi
    const double a[3] = {0, 300, 0}, b[3] = {50, 300, 0}, c[3] = {100, 300, 0};
    add("bolt.prt", "bolt", a);
    add("bolt.prt", "bolt_2", b);
    add("small.prt", "bolt_small", c);
    tag filter = NULL_TAG;
    ASSERT_EQ(KX_FLTR_create_filter(top_, "volume > 1000 && name(\"BOLT*\")", "big bolts", &filter), 0);
    const std::vector<tag> all = children(host::assembly::root_occurrence());
    ASSERT_EQ(all.size(), 5u);
    const int compiled_before = FILTER_ask_compile_count();
    std::vector<std::string> picked;
    for (tag occ : all) {
        logical yes = 7;
        ASSERT_EQ(KX_FLTR_evaluate_filter(occ, filter, &yes), 0);
        if (yes) picked.push_back(host::objects::require(OCC_ask_instance_of_part_occ(occ)).name.str());
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"BOLT", "BOLT_2"}));
    EXPECT_EQ(FILTER_ask_compile_count(), compiled_before + 1);
    // An edit drops the compiled form: the next evaluation compiles again.
    ASSERT_EQ(KX_FLTR_edit_filter(filter, "volume < 1000 || zmax > 110", "small or high"), 0);
    logical yes = false;
    ASSERT_EQ(KX_FLTR_evaluate_filter(all[0], filter, &yes), 0);  // SUB reaches z = 120
    EXPECT_TRUE(yes);
    EXPECT_EQ(FILTER_ask_compile_count(), compiled_before + 2);
    char condition[KX_FLTR_MAX_TEXT_CHARS + 1], description[KX_FLTR_MAX_TEXT_CHARS + 1];
    ASSERT_EQ(KX_FLTR_ask_filter(filter, condition, description), 0);
    EXPECT_STREQ(condition, "volume < 1000 || zmax > 110");
    EXPECT_STREQ(description, "small or high");
}

TEST_F(ZonesTest, FilterFaultsAnswerCodesWithTheResultFalse) {
    make_assembly();
    const tag occ = children(host::assembly::root_occurrence()).front();
    struct Case {
        const char* condition;
        int status;
    };
    const Case cases[] = {{"volume >", KX_FLTR_ERR_NOT_COMPILED},
                          {"(volume > 2", KX_FLTR_ERR_NOT_COMPILED},
                          {"name(BOLT*)", KX_FLTR_ERR_NOT_COMPILED},
                          {"volume > > 2", KX_FLTR_ERR_NOT_COMPILED},
                          {"  ", KX_FLTR_ERR_NOT_COMPILED},
                          {"weight > 3", KX_FLTR_ERR_UNKNOWN_VARIABLE},
                          {"volume > 3", 0}};
    for (const Case& c : cases) {
        tag filter = NULL_TAG;
        ASSERT_EQ(KX_FLTR_create_filter(top_, c.condition, "", &filter), 0);
        logical yes = 7;
        EXPECT_EQ(KX_FLTR_evaluate_filter(occ, filter, &yes), c.status) << c.condition;
        EXPECT_EQ(yes, c.status == 0) << c.condition;
    }
    // Texts are bounded by the host: 132 characters pass, 133 do not.
    const std::string longest(132, '1'), too_long(133, '1');
    tag filter = NULL_TAG;
    EXPECT_EQ(KX_FLTR_create_filter(top_, too_long.c_str(), "", &filter), FLTR_ERR_TEXT_TOO_LONG);
    EXPECT_EQ(filter, NULL_TAG);
    ASSERT_EQ(KX_FLTR_create_filter(top_, longest.c_str(), longest.c_str(), &filter), 0);
    char condition[KX_FLTR_MAX_TEXT_CHARS + 1], description[KX_FLTR_MAX_TEXT_CHARS + 1];
    ASSERT_EQ(KX_FLTR_ask_filter(filter, condition, description), 0);
    EXPECT_EQ(std::string(condition), longest);
    EXPECT_EQ(KX_FLTR_ask_filter(NULL_TAG, condition, description), KX_FLTR_ERR_NO_FILTER);
    EXPECT_EQ(KX_FLTR_edit_filter(NULL_TAG, "1", ""), KX_FLTR_ERR_NO_FILTER);
    EXPECT_EQ(KX_FLTR_create_filter(NULL_TAG, "1", "", &filter), KX_FLTR_ERR_NO_PART);
}

TEST_F(ZonesTest, ZonesAndFiltersAreSavedAndReopenedAndUndone) {
    const tag part = new_part("kept.prt", 2);
    const double c1[3] = {1, 2, 3}, c2[3] = {4, 5, 6};
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag zone = NULL_TAG, filter = NULL_TAG;
    ASSERT_EQ(KX_FLTR_create_box_zone(part, "KEPT", c1, c2, nullptr, &zone), 0);
    ASSERT_EQ(KX_FLTR_create_filter(part, "type == 70", "bodies", &filter), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(zone));
    EXPECT_FALSE(host::objects::is_alive(filter));
    restart();
    load_status st{};
    tag back = NULL_TAG;
    ASSERT_EQ(KX_PART_open(path("kept.prt").c_str(), &back, &st), 0);
    tag* all = nullptr;
    ASSERT_EQ(ZONE_ask_zones_of_part(back, &all), 1);
    const tag z = all[0];
    SM_free(all);
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    ASSERT_EQ(KX_FLTR_ask_box_zone(z, name, r1, r2, nullptr), 0);
    EXPECT_STREQ(name, "KEPT");
    EXPECT_NEAR(r2[2], 6, 1e-12);
}

// The structure update reads again a child whose file was rewritten, and
// reports one that cannot be read.
TEST_F(ZonesTest, StructureUpdateReloadsAChangedChildAndReportsADamagedOne) {
    make_assembly();
    // A longer bolt, its file's bytes to be written over BOLT's later.
    make_cylinder_part("bolt_long.prt", "40", "6");
    std::string long_bolt;
    {
        std::ifstream in(path("bolt_long.prt"), std::ios::binary);
        long_bolt.assign(std::istreambuf_iterator<char>(in), {});
    }
    make_cylinder_part("bolt.prt", "25", "6");
    const std::string file = path("bolt.prt");
    const double at[3] = {0, 0, 0};
    {
        load_status st{};
        tag inst = NULL_TAG;
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, file.c_str(), "", "bolt", at, kIdentity, 0, &inst, &st), 0);
    }
    const auto bolt_height = [&] {
        const tag occ = child_named(host::assembly::root_occurrence(), "bolt.prt");
        double corner[3], lengths[3], orientation[9];
        EXPECT_EQ(KX_FLTR_ask_box_of_assy(occ, corner, lengths, orientation), 0);
        return lengths[2];
    };
    EXPECT_NEAR(bolt_height(), 25, 1e-9);
    EXPECT_EQ(KX_FLTR_update_structure(top_), 0);
    EXPECT_NEAR(bolt_height(), 25, 1e-9);
    write(file, long_bolt);
    EXPECT_EQ(KX_FLTR_update_structure(top_), 0);
    EXPECT_NEAR(bolt_height(), 40, 1e-9);
    write(file, "damaged");
    EXPECT_EQ(KX_FLTR_update_structure(top_), -1);
    EXPECT_NEAR(bolt_height(), 40, 1e-9);
}

}  // namespace

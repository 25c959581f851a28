// Sweeps through the interface: extrusions, revolutions, extrusions along a
// path and tubes, checked against closed-form volumes; one feature per
// region in the host's order, the array and list forms alike; trims at
// faces; the sign with the block of the fixture (100 x 50 x 20 at the
// origin); refusals before anything changes; the forms with the suffix 1.
#include <array>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/codes.h"
#include "kx_curve.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_sweep_edit.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
constexpr double kPi = std::numbers::pi;

class Sweep : public FormFeature, protected ff_test::Curves {
protected:
    void SetUp() override {
        FormFeature::SetUp();
        use_part(part_);
    }
    static double volume_of(tag feature) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(FREC_ask_body(feature)), p);
        return p[ZQ_MP_VOLUME];
    }
    static std::size_t faces_of(tag feature) {
        return host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(feature))).size();
    }
    // An extrusion of the curves along z between the limits.
    static int extrude(std::vector<tag> curves, const char* taper, const char* from, const char* to, int sign,
                       std::vector<tag>* made, sweep_trim* trim = nullptr) {
        char* limits[2] = {const_cast<char*>(from), const_cast<char*>(to)};
        char* offsets[2] = {const_cast<char*>("0"), const_cast<char*>("0")};
        double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
        tag* features = nullptr;
        int n = 0;
        const int st = KX_MODL_create_extrusion(curves.data(), static_cast<int>(curves.size()), trim,
                                                const_cast<char*>(taper), limits, offsets, region, 0, 1, z, sign,
                                                &features, &n);
        if (made && st == 0) made->assign(features, features + n);
        KX_free(features);
        return st;
    }
    // The rectangle [x0,x1] x [z0,z1] in the plane y = 0.
    std::vector<tag> xz_rectangle(double x0, double z0, double x1, double z1) {
        return {line({x0, 0, z0, x1, 0, z0}), line({x1, 0, z0, x1, 0, z1}), line({x1, 0, z1, x0, 0, z1}),
                line({x0, 0, z1, x0, 0, z0})};
    }
};

// Volumes and face counts over the kinds and the signs.
TEST_F(Sweep, VolumesByKindAndSign) {
    const double t5 = std::tan(5 * kPi / 180);
    struct Case {
        const char* what;
        std::function<int(std::vector<tag>*)> make;
        double volume;       // of the feature's body
        std::size_t faces;   // 0: not counted
    };
    const Case cases[] = {
        {"40x20 by 30", [&](std::vector<tag>* m) { return extrude(rectangle(200, 0, 240, 20), "0", "0", "30", 0, m); },
         24000, 6},
        {"taper 5 degrees",
         [&](std::vector<tag>* m) { return extrude(rectangle(200, 0, 240, 20), "5", "0", "30", 0, m); },
         24000 - 54000 * t5 + 36000 * t5 * t5, 6},
        {"limits 7 to 19",
         [&](std::vector<tag>* m) { return extrude(rectangle(200, 0, 240, 20), "0", "7", "19", 0, m); },
         40 * 20 * 12, 6},
        {"subtracted from the block (sign 2)",
         [&](std::vector<tag>* m) { return extrude(rectangle(80, 10, 120, 30, -5), "0", "0", "30", 2, m); },
         100000 - 20 * 20 * 20, 0},
        {"united with the block (sign 1)",
         [&](std::vector<tag>* m) { return extrude(rectangle(80, 10, 120, 30, -5), "0", "0", "30", 1, m); },
         100000 + 40 * 20 * 30 - 20 * 20 * 20, 0},
        {"revolved about z",
         [&](std::vector<tag>* m) {
             std::vector<tag> c = xz_rectangle(10, 0, 20, 30);
             char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("360")};
             double origin[3] = {0, 0, 200}, z[3] = {0, 0, 1}, at[3] = {0, 0, 0};
             tag* f = nullptr;
             int n = 0;
             const int st = KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, origin, 0, 1, at, z, 0,
                                                      &f, &n);
             if (st == 0) m->assign(f, f + n);
             KX_free(f);
             return st;
         },
         9000 * kPi, 0},
        {"revolved 0 to 90 degrees",
         [&](std::vector<tag>* m) {
             std::vector<tag> c = xz_rectangle(10, 0, 20, 30);
             char* limits[2] = {const_cast<char*>("30"), const_cast<char*>("120")};
             double z[3] = {0, 0, 1}, at[3] = {0, 0, 0};
             tag* f = nullptr;
             int n = 0;
             const int st =
                 KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, at, 0, 1, at, z, 0, &f, &n);
             if (st == 0) m->assign(f, f + n);
             KX_free(f);
             return st;
         },
         9000 * kPi / 4, 0},
        {"revolved 25 to 100 degrees",
         [&](std::vector<tag>* m) {
             std::vector<tag> c = xz_rectangle(10, 0, 20, 30);
             char* limits[2] = {const_cast<char*>("25"), const_cast<char*>("100")};
             double z[3] = {0, 0, 1}, at[3] = {0, 0, 0};
             tag* f = nullptr;
             int n = 0;
             const int st =
                 KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, at, 0, 1, at, z, 0, &f, &n);
             if (st == 0) m->assign(f, f + n);
             KX_free(f);
             return st;
         },
         9000 * kPi * 75 / 360, 0},
        {"circle r5 along a 100 line",
         [&](std::vector<tag>* m) {
             std::vector<tag> s = {circle(300, 0, 0, 5)}, g = {line({300, 0, 0, 300, 0, 100})};
             double at[3] = {300, 0, 0};
             tag* f = nullptr;
             int n = 0;
             const int st = KX_MODL_create_extrusion_path(s.data(), 1, g.data(), 1, nullptr, nullptr, at, 0, 1, 0, &f,
                                                          &n);
             if (st == 0) m->assign(f, f + n);
             KX_free(f);
             return st;
         },
         2500 * kPi, 3},
        {"tube 10 and 6 along a 100 line",
         [&](std::vector<tag>* m) {
             std::vector<tag> g = {line({300, 0, 0, 300, 0, 100})};
             char* sizes[2] = {const_cast<char*>("10"), const_cast<char*>("6")};
             tag* f = nullptr;
             int n = 0;
             const int st = KX_MODL_create_trimmed_tube(g.data(), 1, nullptr, sizes, 0, &f, &n);
             if (st == 0) m->assign(f, f + n);
             KX_free(f);
             return st;
         },
         1600 * kPi, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        ASSERT_EQ(set_boolean_target(body_), 0);
        std::vector<tag> made;
        ASSERT_EQ(c.make(&made), 0);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(volume_of(made[0]), c.volume, 1e-6 * c.volume);
        if (c.faces) EXPECT_EQ(faces_of(made[0]), c.faces);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    }
}

// Two disjoint rectangles give two features, in the order of their first
// curves, the same through the array and the list form.
TEST_F(Sweep, RegionsInTheHostsOrderArraysAndLists) {
    std::vector<tag> small = rectangle(300, 0, 310, 10), large = rectangle(200, 0, 240, 20);
    std::vector<tag> curves = small;
    curves.insert(curves.end(), large.begin(), large.end());
    std::vector<tag> made;
    ASSERT_EQ(extrude(curves, "0", "0", "3", 0, &made), 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(volume_of(made[0]), 300, 1e-6);
    EXPECT_NEAR(volume_of(made[1]), 2400, 1e-6);
    EXPECT_NE(FREC_ask_body(made[0]), FREC_ask_body(made[1]));

    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    for (auto it = curves.rbegin(); it != curves.rend(); ++it) KX_MODL_put_list_item(list, *it);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("3")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag_list* features = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded(list, const_cast<char*>("0"), limits, at, z, 0, &features), 0);
    ASSERT_EQ(count(features), 2);
    tag first = NULL_TAG, second = NULL_TAG;
    KX_MODL_ask_list_item(features, 0, &first);
    KX_MODL_ask_list_item(features, 1, &second);
    // Reversed, the large rectangle's curves come first.
    EXPECT_NEAR(volume_of(first), 2400, 1e-6);
    EXPECT_NEAR(volume_of(second), 300, 1e-6);
    KX_MODL_delete_list(&features);
    KX_MODL_delete_list(&list);
}

// A region point picks the region that holds it; a circle inside the
// rectangle is a hole of the rectangle's region.
TEST_F(Sweep, RegionPointAndHoles) {
    std::vector<tag> curves = rectangle(200, 0, 240, 20);
    curves.push_back(circle(220, 10, 0, 5));
    curves.push_back(circle(300, 10, 0, 3));
    std::vector<tag> made;
    ASSERT_EQ(extrude(curves, "0", "0", "30", 0, &made), 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(volume_of(made[0]), 24000 - 750 * kPi, 1e-6 * 24000);
    EXPECT_NEAR(volume_of(made[1]), 270 * kPi, 1e-6 * 1000);

    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
    double at[3] = {300, 10, 50}, z[3] = {0, 0, 1};
    tag* f = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_create_extrusion(curves.data(), 6, nullptr, const_cast<char*>("0"), limits, nullptr, at, 1, 1,
                                       z, 0, &f, &n),
              0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(volume_of(f[0]), 270 * kPi, 1e-6 * 1000);
    KX_free(f);
}

// Trim options of the extrusion: up to a face, from a face on, between
// the first face and the second.
TEST_F(Sweep, TrimOptionsStopAtTheFaces) {
    const tag top = top_, bottom = bottom_;
    struct Case {
        int option;
        std::vector<tag> faces;
        const char* from;
        const char* to;
        double height;
    };
    const Case cases[] = {
        {1, {top}, "0", "1000", 27},     // from z = -7 up to the top at 20
        {2, {bottom}, "-1000", "40", 33},  // from the bottom at 0 to z = 33
        {3, {bottom, top}, "0", "0", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        std::vector<tag> faces = c.faces;
        sweep_trim trim{faces.data(), static_cast<int>(faces.size()), c.option, {7, 9}};
        std::vector<tag> made;
        ASSERT_EQ(extrude(rectangle(10, 10, 50, 30, -7), "0", c.from, c.to, 0, &made, &trim), 0);
        EXPECT_EQ(trim.reserved[0], 0);
        EXPECT_EQ(trim.reserved[1], 0);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(volume_of(made[0]), 800 * c.height, 1e-6 * 800 * c.height);
        EXPECT_EQ(SWEEP_ask_method(made[0]), 104 + c.option);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    }
}

// The kinds the trim options map to, for extrusions and revolutions.
TEST_F(Sweep, TrimOptionKinds) {
    const struct {
        int option;
        int extrusion;  // 0: refused with 875165
        int revolution;
    } rows[] = {{0, 102, 201}, {1, 105, 202}, {2, 106, 203}, {3, 107, 201}, {4, 0, 201}, {-1, 0, 201}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.option);
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        std::vector<tag> faces = {bottom_, top_};
        sweep_trim trim{faces.data(), 2, r.option, {1, 1}};
        std::vector<tag> made;
        const int before = marks();
        const int st = extrude(rectangle(10, 10, 50, 30, -7), "0", "-40", "40", 0, &made, &trim);
        if (r.extrusion == 0) {
            EXPECT_EQ(st, 875165);
            EXPECT_EQ(marks(), before);
            EXPECT_TRUE(made.empty());
        } else {
            ASSERT_EQ(st, 0);
            EXPECT_EQ(SWEEP_ask_method(made[0]), r.extrusion);
        }
        EXPECT_EQ(trim.reserved[0], 0);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
        if (r.revolution != 201) continue;
        // Options outside 1 and 2 revolve between the angles.
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        std::vector<tag> c = xz_rectangle(210, 0, 220, 30);
        char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("90")};
        double at[3] = {150, 0, 0}, z[3] = {0, 0, 1};
        tag* f = nullptr;
        int n = 0;
        ASSERT_EQ(KX_MODL_create_revolution(c.data(), 4, &trim, limits, nullptr, at, 0, 1, at, z, 0, &f, &n), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(SWEEP_ask_method(f[0]), 201);
        // Pappus: area 300 at a mean radius of 65 over a quarter turn.
        EXPECT_NEAR(volume_of(f[0]), 300 * 65 * kPi / 2, 1e-6 * 30000);
        KX_free(f);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    }
}

// A revolution starts at its first angle and turns by the right hand about
// its axis: the ring sector of radii 10 and 20 over the angles a to b has
// its centroid at the middle angle, 2/3 (R^3 - r^3) / (R^2 - r^2) sin h / h
// from the axis, h half the span.
TEST_F(Sweep, RevolutionTurnsFromItsFirstAngleByTheRightHand) {
    const struct {
        const char* from;
        const char* to;
        double a, b;
    } rows[] = {{"25", "100", 25, 100}, {"200", "310", 200, 310}, {"-70", "10", -70, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.from);
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        std::vector<tag> c = xz_rectangle(10, 0, 20, 30);
        char* limits[2] = {const_cast<char*>(r.from), const_cast<char*>(r.to)};
        double z[3] = {0, 0, 1}, at[3] = {0, 0, 0};
        tag* f = nullptr;
        int n = 0;
        ASSERT_EQ(KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, at, 0, 1, at, z, 0, &f, &n), 0);
        ASSERT_EQ(n, 1);
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(FREC_ask_body(f[0])), p);
        KX_free(f);
        const double h = (r.b - r.a) / 2 * kPi / 180, mid = (r.a + r.b) / 2 * kPi / 180;
        const double rho = 2.0 / 3 * (8000 - 1000) / (400 - 100) * std::sin(h) / h;
        EXPECT_NEAR(p[ZQ_MP_VOLUME], 300 * 15 * 2 * h, 1e-6 * 9000);  // Pappus: area 300 at radius 15
        EXPECT_NEAR(p[ZQ_MP_CENTROID], rho * std::cos(mid), 1e-6);
        EXPECT_NEAR(p[ZQ_MP_CENTROID + 1], rho * std::sin(mid), 1e-6);
        EXPECT_NEAR(p[ZQ_MP_CENTROID + 2], 15, 1e-6);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    }
}

// The limits of an extrusion run forward, a revolution turns more than
// nothing and at most once, a tube's inner diameter is below its outer one
// and not negative: each rule at its edge and a step either side.
TEST_F(Sweep, LimitsAtTheEdgesOfTheirRules) {
    const auto revolve = [&](const char* from, const char* to, std::vector<tag>* m) {
        std::vector<tag> c = xz_rectangle(10, 0, 20, 30);
        char* limits[2] = {const_cast<char*>(from), const_cast<char*>(to)};
        double z[3] = {0, 0, 1}, at[3] = {0, 0, 0};
        tag* f = nullptr;
        int n = 0;
        const int st = KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, at, 0, 1, at, z, 0, &f, &n);
        if (st == 0) m->assign(f, f + n);
        KX_free(f);
        return st;
    };
    const auto tube = [&](const char* outer, const char* inner, std::vector<tag>* m) {
        std::vector<tag> g = {line({300, 0, 0, 300, 0, 100})};
        char* sizes[2] = {const_cast<char*>(outer), const_cast<char*>(inner)};
        tag* f = nullptr;
        int n = 0;
        const int st = KX_MODL_create_trimmed_tube(g.data(), 1, nullptr, sizes, 0, &f, &n);
        if (st == 0) m->assign(f, f + n);
        KX_free(f);
        return st;
    };
    const struct Row {
        const char* what;
        std::function<int(std::vector<tag>*)> make;
        int code;
        double volume;
    } rows[] = {
        {"extrusion 10 to 10", [&](std::vector<tag>* m) { return extrude(rectangle(200, 0, 240, 20), "0", "10", "10", 0, m); },
         670404, 0},
        {"extrusion 10 to 10.5",
         [&](std::vector<tag>* m) { return extrude(rectangle(200, 0, 240, 20), "0", "10", "10.5", 0, m); }, 0, 400},
        {"revolution 30 to 30", [&](std::vector<tag>* m) { return revolve("30", "30", m); }, 670404, 0},
        {"revolution 30 to 31", [&](std::vector<tag>* m) { return revolve("30", "31", m); }, 0, 9000 * kPi / 360},
        {"revolution 10 to 369", [&](std::vector<tag>* m) { return revolve("10", "369", m); }, 0,
         9000 * kPi * 359 / 360},
        {"revolution 10 to 370", [&](std::vector<tag>* m) { return revolve("10", "370", m); }, 0, 9000 * kPi},
        {"revolution 10 to 371", [&](std::vector<tag>* m) { return revolve("10", "371", m); }, 670404, 0},
        {"tube 10 over 10.5", [&](std::vector<tag>* m) { return tube("10", "10.5", m); }, 670404, 0},
        {"tube 10 over 10", [&](std::vector<tag>* m) { return tube("10", "10", m); }, 670404, 0},
        {"tube 10 over 9.5", [&](std::vector<tag>* m) { return tube("10", "9.5", m); }, 0,
         kPi / 4 * (100 - 9.5 * 9.5) * 100},
        {"tube 10 over 0", [&](std::vector<tag>* m) { return tube("10", "0", m); }, 0, 2500 * kPi},
        {"tube 10 over -0.5", [&](std::vector<tag>* m) { return tube("10", "-0.5", m); }, 670404, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(KX_UNDO_set_mark(1, "case", &mark_), 0);
        const int before = marks();
        std::vector<tag> made;
        ASSERT_EQ(r.make(&made), r.code);
        if (r.code == 0) {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_NEAR(volume_of(made[0]), r.volume, 1e-6 * r.volume);
        } else {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(marks(), before);
        }
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
    }
}

// Refusals before anything changes: the array and its count.
TEST_F(Sweep, BadArraysRefusedBeforeAnyMark) {
    tag* f = reinterpret_cast<tag*>(0x1);
    int n = 77;
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("1")};
    double p[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const int before = marks();
    tag one = line({0, 0, 0, 1, 0, 0});
    EXPECT_EQ(KX_MODL_create_extrusion(nullptr, 1, nullptr, nullptr, limits, nullptr, p, 0, 1, z, 0, &f, &n), 1105004);
    EXPECT_EQ(KX_MODL_create_extrusion(&one, -1, nullptr, nullptr, limits, nullptr, p, 0, 1, z, 0, &f, &n), 1105005);
    EXPECT_EQ(KX_MODL_create_revolution(nullptr, 2, nullptr, limits, nullptr, p, 0, 1, p, z, 0, &f, &n), 1105004);
    EXPECT_EQ(KX_MODL_create_extrusion_path(&one, 1, nullptr, 1, nullptr, nullptr, p, 0, 1, 0, &f, &n), 1105006);
    EXPECT_EQ(KX_MODL_create_extrusion_path(&one, 1, &one, -3, nullptr, nullptr, p, 0, 1, 0, &f, &n), 1105007);
    EXPECT_EQ(KX_MODL_create_trimmed_tube(&one, -1, nullptr, limits, 0, &f, &n), 1105005);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(f, reinterpret_cast<tag*>(0x1));
    EXPECT_EQ(n, 77);
}

// The trim option is refused before the array is looked at: an option
// outside 0 to 3 with a missing array or a negative count answers 875165,
// in every extrusion form; the limits of the option pass on to the array's
// own checks. Nothing changes and no mark is left.
TEST_F(Sweep, TrimOptionRefusedBeforeTheArray) {
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("13")};
    double p[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag one = line({3, 7, 0, 11, 7, 0});
    const struct {
        const char* what;
        tag* objects;
        int count;
        int option;
        int status;
    } rows[] = {
        {"no array, option 4", nullptr, 2, 4, 875165},
        {"no array, option -1", nullptr, 2, -1, 875165},
        {"negative count, option 4", &one, -2, 4, 875165},
        {"no array, option 3", nullptr, 2, 3, 1105004},
        {"negative count, option 0", &one, -2, 0, 1105005},
    };
    using Form = std::function<int(tag*, int, sweep_trim*, tag**, int*)>;
    const std::pair<const char*, Form> forms[] = {
        {"extrusion",
         [&](tag* o, int n, sweep_trim* t, tag** f, int* c) {
             return KX_MODL_create_extrusion(o, n, t, nullptr, limits, nullptr, p, 0, 1, z, 0, f, c);
         }},
        {"trim options",
         [&](tag* o, int n, sweep_trim* t, tag** f, int* c) {
             return KX_MODL_create_extrude_trim_opts(o, n, t, 1, nullptr, limits, nullptr, p, 0, 1, z, 0, f, c);
         }},
        {"with a target",
         [&](tag* o, int n, sweep_trim* t, tag** f, int* c) {
             return KX_MODL_create_extrusion1(o, n, t, nullptr, limits, nullptr, p, 0, 1, z, 1, body_, f, c);
         }},
    };
    for (const auto& [name, form] : forms) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(name) + ": " + r.what);
            const std::string before = host::control::model_fingerprint();
            const int marks_before = marks();
            sweep_trim trim{nullptr, 0, r.option, {5, 5}};
            tag* f = reinterpret_cast<tag*>(0x1);
            int n = 77;
            EXPECT_EQ(form(r.objects, r.count, &trim, &f, &n), r.status);
            EXPECT_EQ(trim.reserved[0], 0);
            EXPECT_EQ(f, reinterpret_cast<tag*>(0x1));
            EXPECT_EQ(n, 77);
            EXPECT_EQ(marks(), marks_before);
            EXPECT_EQ(host::control::model_fingerprint(), before);
        }
    }
}

// A sweep the kernel cannot make gives the kernel's code; the model and
// the outputs stay as they were.
TEST_F(Sweep, KernelRefusalLeavesTheModel) {
    const double before = volume();
    const std::size_t features = host::feature::features_of_part(part_).size();
    std::vector<tag> made = {42};
    EXPECT_EQ(extrude(rectangle(200, 0, 240, 20), "0", "30", "10", 0, &made), 670404);  // limits backwards
    EXPECT_EQ(made, std::vector<tag>{42});
    EXPECT_EQ(extrude(rectangle(80, 10, 120, 30, -5), "0", "0", "30", 2, &made), 875288);  // no target set
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features);
    EXPECT_DOUBLE_EQ(volume(), before);
}

// A limit is an expression: the update follows it.
TEST_F(Sweep, UpdateFollowsTheLimits) {
    std::vector<tag> made;
    ASSERT_EQ(extrude(rectangle(200, 0, 240, 20), "0", "0", "30", 0, &made), 0);
    const std::vector<std::string> f = formulas(made[0]);
    ASSERT_GE(f.size(), 3u);
    set_formula(made[0], 2, "12.5");  // taper, start, end
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(made[0]), 800 * 12.5, 1e-6);
}

// The forms with the suffix 1: the target is set for the sweep and cleared
// after; a target that the host refuses makes nothing.
TEST_F(Sweep, SuffixOneFormsSetAndClearTheTarget) {
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    for (tag t : rectangle(80, 10, 120, 30, -5)) KX_MODL_put_list_item(list, t);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag_list* features = nullptr;
    const std::size_t n = host::feature::features_of_part(part_).size();
    const tag curve = line({0, 0, 0, 1, 1, 1});
    EXPECT_EQ(KX_MODL_create_extruded1(list, const_cast<char*>("0"), limits, at, z, 2, curve, &features), 875288);
    EXPECT_EQ(features, nullptr);
    EXPECT_EQ(host::feature::features_of_part(part_).size(), n);
    EXPECT_EQ(BREF_ask_current_target(part_), 0u);

    ASSERT_EQ(KX_MODL_create_extruded1(list, const_cast<char*>("0"), limits, at, z, 2, body_, &features), 0);
    EXPECT_EQ(count(features), 1);
    EXPECT_NEAR(volume(), 100000 - 8000, 1e-6);
    EXPECT_EQ(BREF_ask_current_target(part_), 0u);
    KX_MODL_delete_list(&features);

    // Sign 0 ignores the target.
    ASSERT_EQ(KX_MODL_create_extruded1(list, const_cast<char*>("0"), limits, at, z, 0, curve, &features), 0);
    EXPECT_EQ(count(features), 1);
    KX_MODL_delete_list(&features);
    KX_MODL_delete_list(&list);
}

}  // namespace

namespace {

class SweepEdit : public Sweep {
protected:
    void SetUp() override {
        Sweep::SetUp();
        std::vector<tag> made;
        rect_ = rectangle(200, 0, 240, 20);
        ASSERT_EQ(extrude(rect_, "0", "0", "30", 0, &made), 0);
        feature_ = made[0];
    }
    std::vector<tag> rect_;
    tag feature_ = NULL_TAG;
};

// A circle added to the section is a hole after the update; the curves
// come back; the direction is the extrusion's; tilted by 30 degrees the
// prism keeps its length along the direction.
TEST_F(SweepEdit, AddCurvesAskThemTiltTheAxis) {
    tag hole = circle(220, 10, 0, 5);
    ASSERT_EQ(KX_MODL_edit_sweep_curves(feature_, 1, &hole, 0, nullptr, 0, nullptr, 0, nullptr), 0);
    EXPECT_NEAR(volume_of(feature_), 24000, 1e-6) << "the body changes at the update";
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature_), 24000 - 750 * kPi, 1e-6 * 24000);

    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    ASSERT_EQ(KX_MODL_ask_sweep_curves(feature_, &ns, &s, &ng, &g), 0);
    std::vector<tag> expected = rect_;
    expected.push_back(hole);
    EXPECT_EQ(std::vector<tag>(s, s + ns), expected);
    EXPECT_EQ(ng, 0);
    KX_free(s);
    KX_free(g);

    double p[3] = {}, d[3] = {};
    ASSERT_EQ(KX_MODL_ask_sweep_direction(feature_, p, d), 0);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0, 0, 1}));
    double tilted[3] = {std::sin(kPi / 6), 0, std::cos(kPi / 6)};
    ASSERT_EQ(KX_MODL_set_sweep_axis(feature_, tilted), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature_), (24000 - 750 * kPi) * std::cos(kPi / 6), 1e-6 * 24000);
    ASSERT_EQ(KX_MODL_ask_sweep_direction(feature_, p, d), 0);
    EXPECT_NEAR(d[0], 0.5, 1e-12);
}

// Edits that would leave the sweep without its section change nothing;
// curves of another kind are refused.
TEST_F(SweepEdit, RefusedEditsChangeNothing) {
    const int before = marks();
    EXPECT_EQ(KX_MODL_edit_sweep_curves(feature_, 0, nullptr, 0, nullptr, 4, rect_.data(), 0, nullptr), 671379);
    tag face = top_;
    EXPECT_EQ(KX_MODL_edit_sweep_curves(feature_, 1, &face, 0, nullptr, 0, nullptr, 0, nullptr), 670049);
    EXPECT_EQ(marks(), before);
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    ASSERT_EQ(KX_MODL_ask_sweep_curves(feature_, &ns, &s, &ng, &g), 0);
    EXPECT_EQ(ns, 4);
    KX_free(s);
    KX_free(g);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature_), 24000, 1e-6);
    EXPECT_EQ(KX_MODL_ask_sweep_curves(body_, &ns, &s, &ng, &g), 670357);
}

// The tolerances: at least 0 and above 1e-10, finite; the limit passes.
TEST_F(SweepEdit, Tolerances) {
    const struct {
        double t[2];
        int status;
    } rows[] = {{{0.001, 0}, 670403},   {{-0.001, 0.5}, 670403}, {{1e-10, 0.5}, 670403},
                {{NAN, 0.5}, 670403},   {{0.001, 0.5}, 0},        {{2e-10, 3e-10}, 0}};
    for (const auto& r : rows) {
        double t[2] = {r.t[0], r.t[1]};
        EXPECT_EQ(KX_MODL_set_sweep_tolerances(feature_, t), r.status) << r.t[0] << " " << r.t[1];
    }
    double now[2] = {};
    SWEEP_ask_tolerance(feature_, now);
    EXPECT_EQ(now[0], 2e-10);
}

// Sweeps trimmed between faces, paths and tubes have no axis.
TEST_F(SweepEdit, NoAxisFor107) {
    std::vector<tag> faces = {bottom_, top_};
    sweep_trim trim{faces.data(), 2, 3, {0, 0}};
    std::vector<tag> made;
    ASSERT_EQ(extrude(rectangle(10, 10, 50, 30, -7), "0", "0", "0", 0, &made, &trim), 0);
    double p[3], d[3] = {1, 2, 3};
    EXPECT_EQ(KX_MODL_ask_sweep_direction(made[0], p, d), 690000);
    EXPECT_EQ(KX_MODL_set_sweep_axis(made[0], d), 690000);
    EXPECT_EQ(KX_MODL_ask_sweep_direction(body_, p, d), 670357);
}

// Setting the axis asks the sweep's own axis before the direction given is
// looked at: a sweep without an axis, or no sweep, is refused by its code
// even with a direction that gives no axis; a sweep with one refuses that
// direction with the kernel's code; the axis stays as it was.
TEST_F(SweepEdit, SetAxisAsksTheSweepBeforeTheDirection) {
    std::vector<tag> faces = {bottom_, top_};
    sweep_trim trim{faces.data(), 2, 3, {0, 0}};
    std::vector<tag> made;
    ASSERT_EQ(extrude(rectangle(10, 10, 50, 30, -7), "0", "0", "0", 0, &made, &trim), 0);
    const struct {
        const char* what;
        tag feature;
        double d[3];
        int status;
    } rows[] = {
        {"trimmed between faces, zero direction", made[0], {0, 0, 0}, 690000},
        {"no sweep, zero direction", body_, {0, 0, 0}, 670357},
        {"no sweep, direction of NaN", body_, {NAN, 0.3, 0.4}, 670357},
        {"an extrusion, zero direction", feature_, {0, 0, 0}, static_cast<int>(KERNEL_ERR_DEGENERATE)},
        {"an extrusion, direction of NaN", feature_, {NAN, 0.3, 0.4}, static_cast<int>(KERNEL_ERR_DEGENERATE)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string before = host::control::model_fingerprint();
        double d[3] = {r.d[0], r.d[1], r.d[2]};
        EXPECT_EQ(KX_MODL_set_sweep_axis(r.feature, d), r.status);
        EXPECT_EQ(host::control::model_fingerprint(), before);
    }
    double p[3] = {}, d[3] = {};
    ASSERT_EQ(KX_MODL_ask_sweep_direction(feature_, p, d), 0);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0, 0, 1}));
}

}  // namespace
namespace {

// A taper draws the outer loop in and widens a hole, at every height: a
// square hole 5 wide added to the tapered 40 x 20 extrusion leaves
// 24000 - 54000 t + 36000 t^2 - (750 + 9000 t + 36000 t^2) = 23250 - 63000 t
// with t = tan 5 degrees.
TEST_F(Sweep, TaperWidensHoles) {
    std::vector<tag> made;
    ASSERT_EQ(extrude(rectangle(0, 0, 40, 20, 60), "5", "0", "30", 0, &made), 0);
    std::vector<tag> hole = {line({10, 5, 60, 15, 5, 60}), line({15, 5, 60, 15, 10, 60}),
                             line({15, 10, 60, 10, 10, 60}), line({10, 10, 60, 10, 5, 60})};
    ASSERT_EQ(KX_MODL_edit_sweep_curves(made[0], 4, hole.data(), 0, nullptr, 0, nullptr, 0, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    const double t = std::tan(5 * kPi / 180);
    // The kernel's offset of the widening hole comes out within 1.5e-4 of
    // the closed form (the outer loop, drawn in, is exact: see above).
    EXPECT_NEAR(volume_of(made[0]), 23250 - 63000 * t, 1.5e-4 * 17738);
    EXPECT_GT(std::fabs(volume_of(made[0]) - (24000 - 54000 * t + 36000 * t * t - 750)), 700) << "the hole widens";
}

}  // namespace

namespace {

// Undo to a mark set before the sweep takes its features, bodies and
// definitions away; an edit undone puts the curves back as they were.
TEST_F(SweepEdit, UndoTakesSweepsAndEditsBack) {
    const std::size_t features = host::feature::features_of_part(part_).size();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    std::vector<tag> made;
    ASSERT_EQ(extrude(rectangle(300, 0, 330, 10), "0", "0", "4", 0, &made), 0);
    tag hole = circle(220, 10, 0, 5);
    ASSERT_EQ(KX_MODL_edit_sweep_curves(feature_, 1, &hole, 0, nullptr, 0, nullptr, 0, nullptr), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(host::feature::features_of_part(part_).size(), features);
    EXPECT_EQ(SWEEP_is_a_sweep_frec(made[0]), 0);
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    ASSERT_EQ(KX_MODL_ask_sweep_curves(feature_, &ns, &s, &ng, &g), 0);
    EXPECT_EQ(std::vector<tag>(s, s + ns), rect_);
    KX_free(s);
    KX_free(g);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature_), 24000, 1e-6);
}

}  // namespace

namespace {

// Saved and read back: the sweeps keep their curves, axis and tolerances,
// their bodies are as saved; a curve edited after reading moves the body
// at the update, and a limit of the sweep that cut the block, edited
// after reading, is made again on the block.
TEST_F(SweepEdit, ReadBackAnswersEditsAndUpdates) {
    tag hole = circle(220, 10, 0, 5);
    ASSERT_EQ(KX_MODL_edit_sweep_curves(feature_, 1, &hole, 0, nullptr, 0, nullptr, 0, nullptr), 0);
    std::vector<tag> cut;
    ASSERT_EQ(set_boolean_target(body_), 0);
    ASSERT_EQ(extrude(rectangle(80, 10, 120, 30, -5), "0", "0", "30", 2, &cut), 0);
    double tolerances[2] = {0.02, 0.5};
    ASSERT_EQ(KX_MODL_set_sweep_tolerances(feature_, tolerances), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    ASSERT_NEAR(volume_of(feature_), 24000 - 750 * kPi, 1e-6 * 24000);
    ASSERT_NEAR(volume_of(cut[0]), 100000 - 20 * 20 * 20, 1e-6 * 100000);

    const std::map<unsigned int, unsigned int> moved = reopen_part(part_, [] { fresh(); });
    CONTEXT_set_work_part(part_);
    for (tag* t : {&feature_, &hole, &cut[0], &rect_[0], &rect_[1], &rect_[2], &rect_[3]}) {
        const auto it = moved.find(*t);
        ASSERT_NE(it, moved.end());
        *t = it->second;
    }
    EXPECT_EQ(SWEEP_is_a_sweep_frec(feature_), 1);
    EXPECT_EQ(SWEEP_ask_method(cut[0]), SWEEP_KIND_EXTRUDE);
    EXPECT_NEAR(volume_of(feature_), 24000 - 750 * kPi, 1e-6 * 24000);
    EXPECT_NEAR(volume_of(cut[0]), 100000 - 20 * 20 * 20, 1e-6 * 100000);
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    ASSERT_EQ(KX_MODL_ask_sweep_curves(feature_, &ns, &s, &ng, &g), 0);
    std::vector<tag> expected = rect_;
    expected.push_back(hole);
    EXPECT_EQ(std::vector<tag>(s, s + ns), expected);
    EXPECT_EQ(ng, 0);
    KX_free(s);
    KX_free(g);
    double p[3] = {}, d[3] = {}, kept[2] = {};
    ASSERT_EQ(KX_MODL_ask_sweep_direction(feature_, p, d), 0);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0, 0, 1}));
    SWEEP_ask_tolerance(feature_, kept);
    EXPECT_EQ(std::vector<double>(kept, kept + 2), (std::vector<double>{0.02, 0.5}));
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(feature_), 24000 - 750 * kPi, 1e-6 * 24000) << "the update makes the same body";

    // The hole of radius 3.5: 24000 - 30 (3.5^2) pi; the cut ends 10 above
    // its section at z = -5, 5 into the block.
    arc_data a{};
    ASSERT_EQ(KX_CURVE_ask_arc_data(hole, &a), 0);
    a.radius = 3.5;
    ASSERT_EQ(KX_CURVE_edit_arc_data(hole, &a), 0);
    set_formula(cut[0], 2, "10");
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(feature_), 24000 - 30 * 3.5 * 3.5 * kPi, 1e-6 * 24000);
    EXPECT_NEAR(volume_of(cut[0]), 100000 - 20 * 20 * 5, 1e-6 * 100000);

    // The section edited after reading: without the hole, the whole prism.
    ASSERT_EQ(KX_MODL_edit_sweep_curves(feature_, 0, nullptr, 0, nullptr, 1, &hole, 0, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(feature_), 24000, 1e-6 * 24000);
}

// Rows of section "SWEP" changed in place are refused as a corrupt file.
// The row of the fixture's extrusion (a rectangle of four lines, the
// taper, limits and offsets given): kind at byte 12, the section's count
// at 16, the guide's at 36, the trims' at 40, the five expressions from
// 44, the region flag at 64, the solid flag at 89, the direction from 114
// (its z at 130), the sign at 138, the tolerances from 146.
TEST_F(SweepEdit, DamagedRowsAreRefusedAsACorruptFile) {
    using kxtest::f64_bytes;
    using kxtest::le32;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const kxtest::RowDamage damages[] = {
        {"a sweep of no kind", "SWEP", 12, le32(102), le32(108)},
        {"a revolution's row on an extrusion", "SWEP", 12, le32(102), le32(201)},
        {"a guide of more objects than the row holds", "SWEP", 36, le32(0), le32(9)},
        {"a trim object that is no face", "SWEP", 40, le32(0), le32(1)},
        {"a region flag out of range", "SWEP", 64, std::string(1, '\0'), std::string(1, '\2')},
        {"a solid flag out of range", "SWEP", 89, std::string(1, '\1'), std::string(1, '\7')},
        {"a direction of no length", "SWEP", 130, f64_bytes(1), f64_bytes(0)},
        {"a sign out of range", "SWEP", 138, le32(0), le32(4)},
        {"a tolerance that is not finite", "SWEP", 146, f64_bytes(0), f64_bytes(nan)},
        {"a negative tolerance", "SWEP", 154, f64_bytes(0), f64_bytes(-0.5)},
    };
    kxtest::expect_damaged_rows_refused(part_, damages);
}

}  // namespace

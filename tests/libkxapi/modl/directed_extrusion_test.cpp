// Extrusions and revolutions along a datum axis, extrusions in the default
// direction of a sketch, and extrusions of a profile sorted into closed
// outlines: closed-form volumes and centroids, the datum axis and the
// sketch followed at the update and after reopening, the refusals and the
// roll-backs with the model and the marks as before.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "host/control/faultsim.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/base/services/memory.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "kx_modl_cre_sweep.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
namespace hc = host::control;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr int kInjected = 670043;

class DirectedExtrusion : public FormFeature, protected ff_test::Curves {
protected:
    void SetUp() override {
        FormFeature::SetUp();
        use_part(part_);
    }
    static double volume_of(tag feature) { return props(feature, ZQ_MP_VOLUME); }
    static double centroid_z(tag feature) { return props(feature, ZQ_MP_CENTROID + 2); }
    // A fixed datum axis through the point along the direction.
    tag datum_axis(std::array<double, 3> point, std::array<double, 3> direction) {
        unsigned int axis = 0;
        EXPECT_EQ(DATUM_create_fixed_axis(part_, point.data(), direction.data(), &axis), 0);
        return axis;
    }
    int along_axis(std::vector<tag> curves, tag axis, std::vector<tag>* made) {
        char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
        double region[3] = {0, 0, 0};
        tag* features = reinterpret_cast<tag*>(0x8);
        int n = 99;
        const int st = KX_MODL_create_extrusion_dir(curves.data(), static_cast<int>(curves.size()), nullptr, 0,
                                                    const_cast<char*>("0"), limits, nullptr, region, 0, 1, axis, 0,
                                                    &features, &n);
        if (st != 0) {
            EXPECT_EQ(features, nullptr);  // cleared first
            EXPECT_EQ(n, 0);
        } else if (made) {
            made->assign(features, features + n);
        }
        if (st == 0) KX_free(features);
        return st;
    }
    int in_default_direction(std::vector<tag> curves, tag sketch, int reverse, std::vector<tag>* made) {
        char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
        double region[3] = {0, 0, 0};
        tag* features = nullptr;
        int n = 0;
        const int st = KX_MODL_create_extrusion_default(curves.data(), static_cast<int>(curves.size()), nullptr, 0,
                                                        const_cast<char*>("0"), limits, nullptr, region, 0, 1,
                                                        sketch, reverse, 0, &features, &n);
        if (st == 0 && made) made->assign(features, features + n);
        KX_free(features);
        return st;
    }
    int two_profiles(std::vector<tag> curves, std::vector<tag>* made, int trim_option = 0) {
        char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
        double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
        sweep_trim trim{};
        trim.kind = trim_option;
        tag* features = reinterpret_cast<tag*>(0x8);
        int n = 99;
        const int st =
            KX_MODL_create_extrusion2(curves.data(), static_cast<int>(curves.size()), &trim, const_cast<char*>("0"),
                                      limits, nullptr, region, 0, 1, z, 0, &features, &n);
        if (st != 0) {
            EXPECT_EQ(features, nullptr);
            EXPECT_EQ(n, 0);
            return st;
        }
        if (made) made->assign(features, features + n);
        KX_free(features);
        return st;
    }
    tag sketch_of(const std::vector<tag>& members) { return host::views::make_sketch(part_, members); }
    static std::vector<tag> joined(std::initializer_list<std::vector<tag>> parts) {
        std::vector<tag> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

// A 40 x 20 rectangle extruded by 30 along a datum axis 30 degrees off its
// normal: a slanted prism of 24000 cos 30; the axis turned back to the
// normal, the update makes it 24000; turned to 50 degrees, 24000 cos 50.
TEST_F(DirectedExtrusion, FollowsItsDatumAxisAtTheUpdate) {
    const tag axis = datum_axis({5, 5, 0}, {std::sin(30 * kDeg), 0, std::cos(30 * kDeg)});
    std::vector<tag> made;
    ASSERT_EQ(along_axis(rectangle(200, 0, 240, 20), axis, &made), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(volume_of(made[0]), 24000 * std::cos(30 * kDeg), 1e-6 * 24000);
    EXPECT_EQ(SWEEP_ask_guide_axis(made[0]), axis);
    EXPECT_EQ(marks(), 0);

    const struct {
        double degrees;
        double volume;
    } turns[] = {{0, 24000}, {50, 24000 * std::cos(50 * kDeg)}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.degrees);
        const double p[3] = {5, 5, 0}, d[3] = {0, std::sin(t.degrees * kDeg), std::cos(t.degrees * kDeg)};
        host::profiles::set_direction(axis, p, d);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        EXPECT_NEAR(volume_of(made[0]), t.volume, 1e-6 * 24000);
    }
}

// A 10 x 30 rectangle from 10 to 20 off a datum axis, revolved a full turn
// about it: a ring of pi (20^2 - 10^2) 30 = 9000 pi; the axis moved 5
// farther away, the update makes it pi (25^2 - 15^2) 30 = 12000 pi.
TEST_F(DirectedExtrusion, RevolvesAboutItsDatumAxis) {
    const tag axis = datum_axis({0, 0, 0}, {0, 0, 1});
    const std::vector<tag> profile = {line({10, 0, 0, 20, 0, 0}), line({20, 0, 0, 20, 0, 30}),
                                      line({20, 0, 30, 10, 0, 30}), line({10, 0, 30, 10, 0, 0})};
    char* angles[2] = {const_cast<char*>("0"), const_cast<char*>("360")};
    double region[3] = {0, 0, 0};
    tag* features = reinterpret_cast<tag*>(0x8);
    int n = 99;
    ASSERT_EQ(KX_MODL_create_revolution_dir(const_cast<tag*>(profile.data()), 4, nullptr, angles, nullptr, region, 0, 1,
                                            axis, 0, &features, &n),
              0);
    ASSERT_EQ(n, 1);
    const tag made = features[0];
    KX_free(features);
    EXPECT_NEAR(volume_of(made), 9000 * kPi, 1e-6 * 9000 * kPi);
    const double p[3] = {-5, 0, 0}, d[3] = {0, 0, 1};
    host::profiles::set_direction(axis, p, d);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(made), 12000 * kPi, 1e-6 * 12000 * kPi);
}

// What is no datum axis is refused before anything is made; a sweep that
// makes other than one feature, or an error after the sweep, takes the
// sweep back with the call's own mark (the model and the marks as before).
TEST_F(DirectedExtrusion, DatumAxisRefusalsAndRollBacks) {
    const tag axis = datum_axis({0, 0, 0}, {0, 0, 1});
    const double at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    const tag plane = host::profiles::create_direction_object(part_, HOST_TYPE_DATUM_PLANE, at, up);
    const tag a_line = line({0, 0, 50, 10, 0, 50});
    const std::vector<tag> rect = rectangle(200, 0, 240, 20), other = rectangle(300, 0, 310, 7);
    const struct {
        const char* what;
        std::vector<tag> curves;
        tag axis;
        const char* raise;  // a host routine raising after the sweep, or none
        int status;
    } rows[] = {
        {"a datum plane", rect, plane, nullptr, 875083},
        {"a line", rect, a_line, nullptr, 875083},
        {"no tag", rect, NULL_TAG, nullptr, 875083},
        {"two regions, two features", joined({rect, other}), axis, nullptr, 1070013},
        {"the link refused", rect, axis, "CMP_fix_up_usedby_link", kInjected},
        {"the guide refused", rect, axis, "SWEEP_set_guide_profile", kInjected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = hc::model_fingerprint();
        if (row.raise) hc::raise_on(row.raise, kInjected, 1);
        EXPECT_EQ(along_axis(row.curves, row.axis, nullptr), row.status);
        hc::clear_scripts();
        EXPECT_EQ(hc::model_fingerprint(), before);
        EXPECT_EQ(marks(), 0);
    }
}

// A rectangle of a sketch extruded by 30 in its default direction: the
// sketch's normal, or the profile's turned to the positive side for a
// sketch without a plane; the reverse flag turns it round. The feature is
// of the default-direction method and keeps the reversal in its sense.
TEST_F(DirectedExtrusion, DefaultDirectionOfTheSketch) {
    const struct {
        const char* what;
        bool plane;
        double normal_z;
        int reverse;
        double centroid;
        int sense;
    } rows[] = {
        {"normal up", true, 1, 0, 15, 0},
        {"normal up, reversed", true, 1, 1, -15, SWEEP_SENSE_REVERSED},
        {"normal down", true, -1, 0, -15, 0},
        {"normal down, reversed", true, -1, 1, 15, SWEEP_SENSE_REVERSED},
        {"no plane", false, 0, 0, 15, 0},
        {"no plane, reversed", false, 0, 1, -15, SWEEP_SENSE_REVERSED},
    };
    double x = 200;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<tag> rect = rectangle(x, 0, x + 40, 20);
        x += 100;
        const tag sketch = sketch_of(rect);
        if (row.plane) {
            const double p[3] = {0, 0, 0}, n[3] = {0, 0, row.normal_z};
            SKETCH_set_plane(sketch, p, n);
        }
        std::vector<tag> made;
        ASSERT_EQ(in_default_direction(rect, sketch, row.reverse, &made), 0);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(centroid_z(made[0]), row.centroid, 1e-6);
        EXPECT_NEAR(volume_of(made[0]), 24000, 1e-6 * 24000);
        int method = 0, sense = 0, trim_sense = 0;
        SWEEP_ask_parms(made[0], &method, &sense, &trim_sense);
        EXPECT_EQ(method, SWEEP_KIND_EXTRUDE_DEFAULT);
        EXPECT_EQ(sense, row.sense);
        EXPECT_EQ(marks(), 0);
    }
}

// The extrusion keeps to its sketch's normal: the sketch turned over, the
// update extrudes the other way.
TEST_F(DirectedExtrusion, DefaultDirectionFollowsTheSketch) {
    const std::vector<tag> rect = rectangle(200, 0, 240, 20);
    const tag sketch = sketch_of(rect);
    const double p[3] = {0, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    SKETCH_set_plane(sketch, p, up);
    std::vector<tag> made;
    ASSERT_EQ(in_default_direction(rect, sketch, 0, &made), 0);
    EXPECT_NEAR(centroid_z(made[0]), 15, 1e-6);
    SKETCH_set_plane(sketch, p, down);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(centroid_z(made[0]), -15, 1e-6);
}

// The default direction's result codes, each to its status, with nothing
// made: the host's answers scripted (codes 1 to 9), and the cases that
// give them.
TEST_F(DirectedExtrusion, DefaultDirectionCodeTable) {
    const std::vector<tag> rect = rectangle(200, 0, 240, 20);
    const tag sketch = sketch_of(rect);
    const std::map<int, int> statuses = {{1, 875086}, {2, 875083}, {3, 875083}, {4, 1070036}, {5, 875084},
                                         {6, 875081}, {7, 875105}, {8, 670105}, {9, 875052}, {-3, 875052}};
    for (const auto& [code, status] : statuses) {
        SCOPED_TRACE(code);
        const std::string before = hc::model_fingerprint();
        hc::return_status("SWEEP_extract_greps", code);
        EXPECT_EQ(in_default_direction(rect, sketch, 0, nullptr), status);
        hc::clear_scripts();
        EXPECT_EQ(hc::model_fingerprint(), before);
        EXPECT_EQ(marks(), 0);
    }
    // The cases themselves.
    const std::vector<tag> loose = rectangle(400, 0, 440, 20);  // in no sketch
    const std::vector<tag> elsewhere = rectangle(600, 0, 640, 20);
    sketch_of(elsewhere);
    unsigned int point = 0;
    const double at[3] = {1, 2, 3}, up[3] = {0, 0, 1};
    ES_create_point(at, &point);
    const tag axis = host::profiles::create_direction_object(part_, HOST_TYPE_DATUM_AXIS, at, up);
    std::vector<tag> bent = rectangle(500, 0, 540, 20);
    bent[1] = line({540, 0, 0, 540, 20, 9});
    bent[2] = line({540, 20, 9, 500, 20, 0});
    const tag bent_sketch = sketch_of(bent);
    const struct {
        const char* what;
        std::vector<tag> curves;
        tag sketch;
        int status;
    } cases[] = {
        {"a profile in another sketch", elsewhere, sketch, 875084},
        {"a profile in no sketch", loose, sketch, 875084},
        {"a profile in no plane", bent, bent_sketch, 670105},
        {"a point", {point}, sketch, 1070036},
        {"a datum axis", {axis}, sketch, 875083},
        {"the block's body", {body_}, sketch, 875081},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = hc::model_fingerprint();
        EXPECT_EQ(in_default_direction(c.curves, c.sketch, 0, nullptr), c.status);
        EXPECT_EQ(hc::model_fingerprint(), before);
    }
}

// An error after the sweep takes the sweep back: the parameters refused,
// their persisting refused, the editing data refused.
TEST_F(DirectedExtrusion, DefaultDirectionRollsBackAfterTheSweep) {
    const std::vector<tag> rect = rectangle(200, 0, 240, 20), other = rectangle(300, 0, 310, 7);
    const tag sketch = sketch_of(joined({rect, other}));
    for (const char* routine : {"SWEEP_set_parms", "SWEEP__persist_parms", "SWEEP__ask_editing_ap",
                                "SWEEP__ask_direction"}) {
        SCOPED_TRACE(routine);
        const std::string before = hc::model_fingerprint();
        hc::raise_on(routine, kInjected, 1);
        EXPECT_EQ(in_default_direction(rect, sketch, 1, nullptr), kInjected);
        hc::clear_scripts();
        EXPECT_EQ(hc::model_fingerprint(), before);
        EXPECT_EQ(marks(), 0);
    }
    const std::string before = hc::model_fingerprint();
    EXPECT_EQ(in_default_direction(joined({rect, other}), sketch, 0, nullptr), 1070013);
    EXPECT_EQ(hc::model_fingerprint(), before);
}

// Three disjoint rectangles given mixed up: three features, outline after
// outline in the order of each outline's first curve; a rectangle with a
// hole is one outline; a failure at the third outline takes back the
// first two.
TEST_F(DirectedExtrusion, MultiProfileExtrusion) {
    const std::vector<tag> a = rectangle(200, 0, 240, 20), b = rectangle(300, 0, 307, 11),
                           c = rectangle(400, 0, 413, 5);
    const std::vector<tag> mixed = {b[2], a[0], c[3], b[0], a[2], c[1], b[1], a[1], c[0], a[3], b[3], c[2]};
    std::vector<tag> made;
    ASSERT_EQ(two_profiles(mixed, &made), 0);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(volume_of(made[0]), 7 * 11 * 30, 1e-6);
    EXPECT_NEAR(volume_of(made[1]), 40 * 20 * 30, 1e-6);
    EXPECT_NEAR(volume_of(made[2]), 13 * 5 * 30, 1e-6);
    EXPECT_EQ(marks(), 0);

    const std::vector<tag> three =
        joined({rectangle(500, 0, 540, 20), rectangle(600, 0, 607, 11), rectangle(700, 0, 713, 5)});
    const std::string before = hc::model_fingerprint();
    const int calls = hc::call_count("SWEEP_create_kx_sweeps");
    hc::raise_on("SWEEP_create_kx_sweeps", kInjected, 3);
    EXPECT_EQ(two_profiles(three, nullptr), kInjected);
    EXPECT_EQ(hc::call_count("SWEEP_create_kx_sweeps") - calls, 3);
    hc::clear_scripts();
    EXPECT_EQ(hc::model_fingerprint(), before);
    EXPECT_EQ(marks(), 0);

    // A frame with a window and an island in it: two outlines, the frame
    // with its hole and the island.
    const std::vector<tag> frame = rectangle(800, 0, 860, 40), window = rectangle(810, 10, 850, 30),
                           island = rectangle(820, 15, 830, 25);
    made.clear();
    ASSERT_EQ(two_profiles(joined({island, window, frame}), &made), 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(volume_of(made[0]), (60 * 40 - 40 * 20) * 30, 1e-6);
    EXPECT_NEAR(volume_of(made[1]), 10 * 10 * 30, 1e-6);
}

// Refusals of the multi-profile extrusion, each with the model as before
// and the outputs none and 0.
TEST_F(DirectedExtrusion, MultiProfileRefusals) {
    std::vector<tag> open = rectangle(200, 0, 240, 20);
    open.pop_back();
    const struct {
        const char* what;
        std::vector<tag> curves;
        int trim;
        const char* raise;
        int nth;
        int status;
    } rows[] = {
        {"curves that close no loop", open, 0, nullptr, 0, 671386},
        {"no curves", {}, 0, nullptr, 0, 671379},
        {"trim option 4", rectangle(300, 0, 340, 20), 4, nullptr, 0, 875165},
        {"trim option -1", rectangle(300, 0, 340, 20), -1, nullptr, 0, 875165},
        {"sorting raises", rectangle(400, 0, 440, 20), 0, "SWEEP_sort_curves", 1, kInjected},
        {"an outline refused", rectangle(500, 0, 540, 20), 0, "SWEEP_unpack_outline", 1, kInjected},
        {"the first sweep refused", rectangle(600, 0, 640, 20), 0, "SWEEP_create_kx_sweeps", 1, kInjected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = hc::model_fingerprint();
        if (row.raise) hc::raise_on(row.raise, kInjected, row.nth);
        EXPECT_EQ(two_profiles(row.curves, nullptr, row.trim), row.status);
        hc::clear_scripts();
        EXPECT_EQ(hc::model_fingerprint(), before);
        EXPECT_EQ(marks(), 0);
    }
}

// The order of the refusals before anything is made: the multi-profile
// extrusion refuses the trim option before the array; the default
// extrusion finds its direction before the sweep's own checks, so that a
// negative count (no curves to find a plane from) answers 875083 whatever
// the trim option, and only a missing array is refused before the profile
// is read; the directed extrusion asks its datum axis first.
TEST_F(DirectedExtrusion, RefusalOrderBeforeTheSweep) {
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("17")};
    double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const std::vector<tag> rect = rectangle(200, 0, 240, 20);
    const tag sketch = sketch_of(rect);
    std::vector<tag> curves = rect;
    const tag plane = host::profiles::create_direction_object(part_, HOST_TYPE_DATUM_PLANE, region, z);
    const struct {
        const char* what;
        std::function<int(tag**, int*)> call;
        int status;
    } rows[] = {
        {"multi-profile: no array, option 4",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 4, {3, 3}};
             return KX_MODL_create_extrusion2(nullptr, 3, &trim, const_cast<char*>("0"), limits, nullptr, region, 0,
                                              1, z, 0, f, n);
         },
         875165},
        {"multi-profile: negative count, option 4",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 4, {3, 3}};
             return KX_MODL_create_extrusion2(curves.data(), -3, &trim, const_cast<char*>("0"), limits, nullptr,
                                              region, 0, 1, z, 0, f, n);
         },
         875165},
        {"multi-profile: negative count, option 3",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 3, {3, 3}};
             return KX_MODL_create_extrusion2(curves.data(), -3, &trim, const_cast<char*>("0"), limits, nullptr,
                                              region, 0, 1, z, 0, f, n);
         },
         1105005},
        {"default: negative count, option 4",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 4, {3, 3}};
             return KX_MODL_create_extrusion_default(curves.data(), -3, &trim, 0, const_cast<char*>("0"), limits,
                                                     nullptr, region, 0, 1, sketch, 0, 0, f, n);
         },
         875083},
        {"default: a profile of the sketch, option 4",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 4, {3, 3}};
             return KX_MODL_create_extrusion_default(curves.data(), 4, &trim, 0, const_cast<char*>("0"), limits,
                                                     nullptr, region, 0, 1, sketch, 0, 0, f, n);
         },
         875165},
        {"default: no array",
         [&](tag** f, int* n) {
             return KX_MODL_create_extrusion_default(nullptr, 4, nullptr, 0, const_cast<char*>("0"), limits, nullptr,
                                                     region, 0, 1, sketch, 0, 0, f, n);
         },
         1105004},
        {"along a datum plane: negative count, option 4",
         [&](tag** f, int* n) {
             sweep_trim trim{nullptr, 0, 4, {3, 3}};
             return KX_MODL_create_extrusion_dir(curves.data(), -3, &trim, 0, const_cast<char*>("0"), limits,
                                                 nullptr, region, 0, 1, plane, 0, f, n);
         },
         875083},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = hc::model_fingerprint();
        tag* f = nullptr;
        int n = 0;
        EXPECT_EQ(row.call(&f, &n), row.status);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(hc::model_fingerprint(), before);
        EXPECT_EQ(marks(), 0);
    }
}

// Sorting into outlines at the host: mode 1 keeps a hole with its outer
// loop, mode 0 hands every loop out alone, outer loops first; an outline
// of as many curves as the limit passes, one more is refused with nothing
// kept.
TEST_F(DirectedExtrusion, SortingModesAndTheLimitOfCurves) {
    const std::vector<tag> frame = rectangle(800, 0, 860, 40), window = rectangle(810, 10, 850, 30),
                           island = rectangle(820, 15, 830, 25);
    const std::vector<tag> all = joined({island, window, frame});
    const double tolerances[3] = {1e-6, 1e-6, 1e-4};
    const auto sorted = [&](int mode, int limit, const std::vector<tag>& curves, int* status) {
        int n = -1, list = -1;
        SWEEP_sort_curves(mode, limit, static_cast<int>(curves.size()), curves.data(), tolerances, &n, &list,
                          status);
        std::vector<std::vector<tag>> out;
        for (int i = 1; i <= n; ++i) {
            int count = 0;
            unsigned int* got = nullptr;
            SWEEP_unpack_outline(list, i, &count, &got);
            out.emplace_back(got, got + count);
            SM_free(got);
        }
        if (list != 0) SWEEP_delete_outline_lists(list);
        else EXPECT_EQ(n, 0);
        return out;
    };
    const auto same = [](std::vector<tag> a, std::vector<tag> b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    };
    int st = -1;
    const auto grouped = sorted(1, 1800, all, &st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_TRUE(same(grouped[0], joined({frame, window})));
    EXPECT_TRUE(same(grouped[1], island));
    const auto alone = sorted(0, 1800, all, &st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_TRUE(same(alone[0], frame));  // the outer loop first, then the others as found
    EXPECT_TRUE(same(alone[1], island));
    EXPECT_TRUE(same(alone[2], window));
    // The limit: the frame with its window holds 8 curves, each loop alone 4.
    const struct {
        int mode, limit, status;
    } limits[] = {{1, 8, 0}, {1, 7, 671387}, {0, 4, 0}, {0, 3, 671387}};
    for (const auto& l : limits) {
        SCOPED_TRACE(std::to_string(l.mode) + " " + std::to_string(l.limit));
        EXPECT_EQ(sorted(l.mode, l.limit, all, &st).size(), l.status == 0 ? (l.mode == 1 ? 2u : 3u) : 0u);
        EXPECT_EQ(st, l.status);
    }
    // The extrusion sorts with the limit 1800: a polygon of 1800 sides
    // sorts, one of 1801 is refused with the model as before.
    const auto polygon = [&](int sides, double cx) {
        std::vector<tag> out;
        const auto at = [&](int i) {
            const double t = 2 * kPi * i / sides;
            return std::array<double, 2>{cx + 300 * std::cos(t), 300 * std::sin(t)};
        };
        for (int i = 0; i < sides; ++i) {
            const auto a = at(i), b = at((i + 1) % sides);
            out.push_back(line({a[0], a[1], 0, b[0], b[1], 0}));
        }
        return out;
    };
    EXPECT_EQ(sorted(1, 1800, polygon(1800, 2000), &st).size(), 1u);
    EXPECT_EQ(st, 0);
    const std::vector<tag> too_many = polygon(1801, 3000);
    const std::string before = hc::model_fingerprint();
    EXPECT_EQ(two_profiles(too_many, nullptr), 671387);
    EXPECT_EQ(hc::model_fingerprint(), before);
    EXPECT_EQ(marks(), 0);
}

// The list form: the features as a new list; on failure the output is
// none.
TEST_F(DirectedExtrusion, MultiProfileListForm) {
    tag_list* curves = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&curves), 0);
    for (tag t : joined({rectangle(200, 0, 240, 20), rectangle(300, 0, 307, 11)})) KX_MODL_put_list_item(curves, t);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("30")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag_list* out = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded2(curves, const_cast<char*>("0"), limits, at, z, 0, &out), 0);
    ASSERT_EQ(count(out), 2);
    tag second = NULL_TAG;
    KX_MODL_ask_list_item(out, 1, &second);
    EXPECT_NEAR(volume_of(second), 7 * 11 * 30, 1e-6);
    KX_MODL_delete_list(&out);

    const std::string before = hc::model_fingerprint();
    out = reinterpret_cast<tag_list*>(0x10);
    hc::raise_on("SWEEP_create_kx_sweeps", kInjected, 2);
    EXPECT_EQ(KX_MODL_create_extruded2(curves, const_cast<char*>("0"), limits, at, z, 0, &out), kInjected);
    hc::clear_scripts();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(hc::model_fingerprint(), before);
    KX_MODL_delete_list(&curves);
}

// The framed form of the default extrusion: 1105000 before the session,
// and the boolean with its target.
TEST_F(DirectedExtrusion, DefaultDirectionWithTarget) {
    const std::vector<tag> rect = rectangle(10, 10, 50, 30, 20);
    const tag sketch = sketch_of(rect);
    const double p[3] = {0, 0, 20}, down[3] = {0, 0, -1};
    SKETCH_set_plane(sketch, p, down);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("5")};
    double region[3] = {0, 0, 0};
    tag* features = nullptr;
    int n = 0;
    tag body = body_;
    ASSERT_EQ(KX_MODL_create_extrusion_default1(const_cast<tag*>(rect.data()), 4, nullptr, 0, const_cast<char*>("0"),
                                                limits, nullptr, region, 0, 1, sketch, 0, 2, body, &features, &n),
              0);
    ASSERT_EQ(n, 1);
    KX_free(features);
    // A pocket 40 x 20 x 5 into the block's top.
    EXPECT_NEAR(volume(), 100 * 50 * 20 - 40 * 20 * 5, 1e-6 * 100000);
    EXPECT_EQ(marks(), 0);
}

// Saved and read back: the extrusion along the axis still follows it, the
// default extrusion still follows its sketch's plane.
TEST_F(DirectedExtrusion, FollowAfterReopening) {
    const tag axis = datum_axis({5, 5, 0}, {std::sin(30 * kDeg), 0, std::cos(30 * kDeg)});
    std::vector<tag> along, by_default;
    ASSERT_EQ(along_axis(rectangle(200, 0, 240, 20), axis, &along), 0);
    const std::vector<tag> rect = rectangle(400, 0, 440, 20);
    const tag sketch = sketch_of(rect);
    const double p[3] = {0, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    SKETCH_set_plane(sketch, p, up);
    ASSERT_EQ(in_default_direction(rect, sketch, 1, &by_default), 0);
    EXPECT_NEAR(centroid_z(by_default[0]), -15, 1e-6);

    tag a = axis, s = sketch, f1 = along[0], f2 = by_default[0];
    const std::map<unsigned int, unsigned int> moved = reopen_part(part_, [] { fresh(); });
    CONTEXT_set_work_part(part_);
    for (tag* t : {&a, &s, &f1, &f2}) {
        const auto it = moved.find(*t);
        ASSERT_NE(it, moved.end());
        *t = it->second;
    }
    EXPECT_EQ(SWEEP_ask_guide_axis(f1), a);
    int method = 0, sense = 0, trim_sense = 0;
    SWEEP_ask_parms(f2, &method, &sense, &trim_sense);
    EXPECT_EQ(method, SWEEP_KIND_EXTRUDE_DEFAULT);
    EXPECT_EQ(sense, SWEEP_SENSE_REVERSED);
    const double d[3] = {0, 0, 1};
    host::profiles::set_direction(a, p, d);
    SKETCH_set_plane(s, p, down);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(f1), 24000, 1e-6 * 24000);
    EXPECT_NEAR(centroid_z(f2), 15, 1e-6);
}

// The trim sense of an extrusion trimmed at one face (the block's top at
// z = 20; a 40 x 20 section at z = 60): up to the face from 50 behind the
// section (105), or from the face on to 50 past it (106). Run down, the
// body lies between z = 110 and 20 (72000, centroid 65); run up, between
// 10 and 20 (8000, centroid 15). The face's bit takes the way the face
// sets (toward it for 105, away from it for 106) whichever way the
// direction points; the flip bit turns the way round. Both are kept
// through saving and reopening, and followed there.
TEST_F(DirectedExtrusion, TrimSenseTakesTheWayOfTheTrimFace) {
    const int keep = SWEEP_TRIM_SENSE_KEEP, flip = SWEEP_TRIM_SENSE_FLIP;
    constexpr double kDown = 72000, kUp = 8000;
    const struct {
        const char* what;
        int option;
        double dz;
        int bits;
        double volume;
    } rows[] = {
        {"up to, run down", 1, -1, 0, kDown},
        {"up to, run up", 1, 1, 0, kUp},
        {"up to, run down, flipped", 1, -1, flip, kUp},
        {"up to, run up, flipped", 1, 1, flip, kDown},
        {"up to, run up, by the face", 1, 1, keep, kDown},
        {"up to, run down, by the face", 1, -1, keep, kDown},
        {"up to, run up, by the face, flipped", 1, 1, keep | flip, kUp},
        {"from, run up", 2, 1, 0, kDown},
        {"from, run down", 2, -1, 0, kUp},
        {"from, run up, flipped", 2, 1, flip, kUp},
        {"from, run down, by the face", 2, -1, keep, kDown},
        {"from, run up, by the face", 2, 1, keep, kDown},
        {"from, run down, by the face, flipped", 2, -1, keep | flip, kUp},
    };
    const auto centroid_for = [](double volume) { return volume == kDown ? 65.0 : 15.0; };
    const auto trimmed = [&](int option, double dz) {
        const std::vector<tag> rect = rectangle(10, 10, 50, 30, 60);
        tag face = top_;
        sweep_trim trim{&face, 1, option, {0, 0}};
        char* limits[2] = {const_cast<char*>("-50"), const_cast<char*>("50")};
        double region[3] = {0, 0, 0}, dir[3] = {0, 0, dz};
        tag* features = nullptr;
        int n = 0;
        EXPECT_EQ(KX_MODL_create_extrusion(const_cast<tag*>(rect.data()), 4, &trim, const_cast<char*>("0"), limits,
                                           nullptr, region, 0, 1, dir, 0, &features, &n),
                  0);
        const tag made = n == 1 ? features[0] : NULL_TAG;
        KX_free(features);
        return made;
    };
    std::vector<tag> made;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const tag f = trimmed(row.option, row.dz);
        ASSERT_NE(f, NULL_TAG);
        // As made, the way is the direction's.
        const double as_made = (row.option == 1) == (row.dz < 0) ? kDown : kUp;
        EXPECT_NEAR(volume_of(f), as_made, 1e-6 * kDown);
        int method = 0, sense = 0, trim_sense = 0;
        SWEEP_ask_parms(f, &method, &sense, &trim_sense);
        EXPECT_EQ(trim_sense, 0);
        SWEEP_set_parms(f, method, sense, row.bits);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        EXPECT_NEAR(volume_of(f), row.volume, 1e-6 * kDown);
        EXPECT_NEAR(centroid_z(f), centroid_for(row.volume), 1e-6);
        made.push_back(f);
    }

    // The default extrusion sets the face's bit: reversed off a sketch
    // facing up, it is made running down from the face (8000), and the
    // update takes the way away from the face (72000).
    const std::vector<tag> rect = rectangle(10, 10, 50, 30, 60);
    const tag sketch = sketch_of(rect);
    const double p[3] = {0, 0, 60}, up[3] = {0, 0, 1};
    SKETCH_set_plane(sketch, p, up);
    tag face = top_;
    sweep_trim trim{&face, 1, 2, {0, 0}};
    char* limits[2] = {const_cast<char*>("-50"), const_cast<char*>("50")};
    double region[3] = {0, 0, 0};
    tag* features = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_create_extrusion_default(const_cast<tag*>(rect.data()), 4, &trim, 0, const_cast<char*>("0"),
                                               limits, nullptr, region, 0, 1, sketch, 1, 0, &features, &n),
              0);
    ASSERT_EQ(n, 1);
    const tag by_default = features[0];
    KX_free(features);
    int method = 0, sense = 0, trim_sense = 0;
    SWEEP_ask_parms(by_default, &method, &sense, &trim_sense);
    EXPECT_EQ(method, SWEEP_KIND_EXTRUDE_FROM);
    EXPECT_EQ(trim_sense, keep);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(by_default), kDown, 1e-6 * kDown);

    // Saved and reopened: the bits come back and the update follows them;
    // taken off, each body runs the direction's way again.
    std::vector<tag> again = made;
    again.push_back(by_default);
    const std::map<unsigned int, unsigned int> moved = reopen_part(part_, [] { fresh(); });
    CONTEXT_set_work_part(part_);
    for (tag& t : again) {
        const auto it = moved.find(t);
        ASSERT_NE(it, moved.end());
        t = it->second;
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        SWEEP_ask_parms(again[i], &method, &sense, &trim_sense);
        EXPECT_EQ(trim_sense, rows[i].bits);
        EXPECT_NEAR(volume_of(again[i]), rows[i].volume, 1e-6 * kDown);
        SWEEP_set_parms(again[i], method, sense, 0);
    }
    SWEEP_ask_parms(again.back(), &method, &sense, &trim_sense);
    EXPECT_EQ(trim_sense, keep);
    SWEEP_set_parms(again.back(), method, sense, 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const double as_made = (rows[i].option == 1) == (rows[i].dz < 0) ? kDown : kUp;
        EXPECT_NEAR(volume_of(again[i]), as_made, 1e-6 * kDown);
    }
    EXPECT_NEAR(volume_of(again.back()), kUp, 1e-6 * kDown);
}

// Rows changed in place are refused as a corrupt file: the sweep's link
// flag (row of the extrusion along the axis: the link at byte 166, after
// the axis's number at 162) and the sketch's plane (its normal's z at 52,
// its point's x at 12).
TEST_F(DirectedExtrusion, DamagedRowsAreRefusedAsACorruptFile) {
    using kxtest::f64_bytes;
    const tag axis = datum_axis({5, 5, 0}, {0, 0, 1});
    ASSERT_EQ(along_axis(rectangle(200, 0, 240, 20), axis, nullptr), 0);
    const std::vector<tag> rect = rectangle(400, 0, 440, 20);
    const double p[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    SKETCH_set_plane(sketch_of(rect), p, up);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const kxtest::RowDamage damages[] = {
        {"a link flag out of range", "SWEP", 166, std::string(1, '\1'), std::string(1, '\5')},
        {"a sketch normal of no length", "SKPL", 52, f64_bytes(1), f64_bytes(0)},
        {"a sketch normal not of unit length", "SKPL", 52, f64_bytes(1), f64_bytes(2)},
        {"a sketch point that is not finite", "SKPL", 12, f64_bytes(0), f64_bytes(nan)},
    };
    kxtest::expect_damaged_rows_refused(part_, damages);
}

}  // namespace

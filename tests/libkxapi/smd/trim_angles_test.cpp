// Trim angles of a die: trim lines projected down onto a wedge whose
// sloped face rises 45 degrees (every point 45), and onto a cylinder of
// radius 40 lying along X (a line at y gives asin(y / 40) at each point:
// 11.537, 26.744 and 53.130 degrees for y 8, 18 and 32); the model as
// before afterwards; each failing step's status with the clean-up still
// run; the refusals in check order with the model unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/smd/die_achk.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_modl_cre_sweep.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/planar_face.h"

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

tag g_part = NULL_TAG, g_wedge = NULL_TAG, g_slope = NULL_TAG, g_cylinder = NULL_TAG;

tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
    line_data d{{x0, y0, z0}, {x1, y1, z1}};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
    return t;
}

tag body_of(tag feature) {
    tag body = NULL_TAG;
    EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    return body;
}

// The wedge: the triangle (0,0,0) (0,50,0) (0,50,50) extruded 100 along X;
// its sloped face z = y. The cylinder: radius 40 about the X axis, x 0 to
// 100, a block's width away from the wedge (both in one part).
void make_model() {
    ASSERT_EQ(KX_initialize(), 0);
    g_part = host::parts::create("trim_angles.prt");
    host::parts::set_work_part(g_part);
    tag_list* profile = nullptr;
    KX_MODL_create_list(&profile);
    for (tag t : {line(0, 0, 0, 0, 50, 0), line(0, 50, 0, 0, 50, 50), line(0, 50, 50, 0, 0, 0)})
        KX_MODL_put_list_item(profile, t);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("100")};
    double at[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    tag_list* made = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded(profile, const_cast<char*>("0"), limits, at, x, 0, &made), 0);
    tag feature = NULL_TAG;
    KX_MODL_ask_list_item(made, 0, &feature);
    KX_MODL_delete_list(&made);
    KX_MODL_delete_list(&profile);
    g_wedge = body_of(feature);
    const double s = std::sqrt(0.5);
    g_slope = kxtest::planar_face(g_wedge, 0, -s, s);
    ASSERT_NE(g_slope, NULL_TAG);
    double origin[3] = {0, 300, 0};
    ASSERT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, origin, "100", "80", x, &feature), 0);
    g_cylinder = body_of(feature);
    kx::smd::set_module_flag(1);
}

struct Result {
    int status = -1;
    std::vector<double> angles;
    std::vector<tag> dies, trims;
};

Result evaluate(const std::vector<tag>& objects, const double direction[3], int both_sides = 0, int max = 0) {
    Result r;
    int n = -1;
    double* angles = reinterpret_cast<double*>(&n);
    tag* dies = reinterpret_cast<tag*>(&n);
    tag* trims = reinterpret_cast<tag*>(&n);
    r.status = KX_SMD_eval_trim_angles(objects.data(), static_cast<int>(objects.size()), both_sides, 0, direction, 4,
                                       &n, &angles, &dies, &trims, max);
    if (r.status != 0) {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(angles, nullptr);
        EXPECT_EQ(dies, nullptr);
        EXPECT_EQ(trims, nullptr);
        return r;
    }
    r.angles.assign(angles, angles + n);
    r.dies.assign(dies, dies + n);
    r.trims.assign(trims, trims + n);
    KX_free(angles);
    KX_free(dies);
    KX_free(trims);
    return r;
}

// What a call may not change: the part's objects, the features, the
// display of the objects given.
struct Model {
    std::vector<unsigned int> objects;
    std::vector<int> blanked;
    static Model of(const std::vector<tag>& given) {
        Model m;
        m.objects = host::objects::objects_of_part(g_part);
        for (tag t : given) m.blanked.push_back(host::objects::is_alive(t) ? ES_is_blanked(t) : -1);
        return m;
    }
    bool operator==(const Model&) const = default;
};

class TrimAngles : public ::testing::Test {
public:
    void SetUp() override {
        kxtest::fresh_process();
        make_model();
    }
    void TearDown() override {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    }
};

const double kDown[3] = {0, 0, -1};

// Every point of two trim lines, one along X and one across the slope,
// lies on the sloped face at 45 degrees; so in a work coordinate system
// whose Y axis is the absolute Z, with the direction given as work -Y.
TEST_F(TrimAngles, FortyFiveDegreeDieGivesFortyFiveEverywhere) {
    const tag along = line(10, 20, 80, 60, 20, 80), across = line(20, 5, 80, 70, 45, 80);
    const std::vector<tag> objects{along, across, g_slope};
    const Model before = Model::of(objects);
    const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, origin[3] = {5, 6, 7};
    for (bool work : {false, true}) {
        SCOPED_TRACE(work ? "work coordinates" : "absolute");
        const double minus_y[3] = {0, -1, 0};
        if (work) host::wcs::make_csys(g_part, origin, rows, true);
        const Result r = evaluate(objects, work ? minus_y : kDown);
        ASSERT_EQ(r.status, 0);
        ASSERT_GE(r.angles.size(), 2 * 50 / 4u);  // points at most 4 apart
        int of_along = 0, of_across = 0;
        for (std::size_t i = 0; i < r.angles.size(); ++i) {
            EXPECT_NEAR(r.angles[i], 45, 1e-6) << i;
            EXPECT_EQ(r.dies[i], g_slope);
            of_along += r.trims[i] == along;
            of_across += r.trims[i] == across;
        }
        EXPECT_GT(of_along, 0);
        EXPECT_GT(of_across, 0);
        EXPECT_EQ(of_along + of_across, static_cast<int>(r.angles.size()));
        if (!work) EXPECT_TRUE(Model::of(objects) == before);
    }
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    host::wcs::make_csys(g_part, origin, identity, true);
    // The limit keeps the first points.
    const Result all = evaluate(objects, kDown), first = evaluate(objects, kDown, 0, 3);
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.angles.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first.trims[i], all.trims[i]);
}

// The cylinder's normal at height z = sqrt(40^2 - y^2) leans asin(y / 40)
// from the vertical; the die given as the solid body.
TEST_F(TrimAngles, CylindricalDieGivesTheClosedFormAtEachPoint) {
    std::vector<tag> objects;
    std::vector<double> ys{8, 18, 32};
    for (double y : ys) objects.push_back(line(10, 300 + y, 60, 60, 300 + y, 60));
    objects.push_back(g_cylinder);
    const Model before = Model::of(objects);
    const Result r = evaluate(objects, kDown);
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.angles.empty());
    std::vector<int> per_line(3);
    for (std::size_t i = 0; i < r.angles.size(); ++i) {
        int k = 0;
        while (k < 3 && objects[k] != r.trims[i]) ++k;
        ASSERT_LT(k, 3) << "point " << i << " of no trim line";
        ++per_line[k];
        EXPECT_NEAR(r.angles[i], std::asin(ys[k] / 40) * kDegrees, 1e-4) << "y " << ys[k];
        tag body = NULL_TAG;
        EXPECT_EQ(KX_MODL_ask_face_body(r.dies[i], &body), 0);
        EXPECT_EQ(body, g_cylinder);
    }
    for (int k = 0; k < 3; ++k) EXPECT_GT(per_line[k], 0) << k;
    EXPECT_TRUE(Model::of(objects) == before);
}

// A step that fails gives its status, also when the steps after it
// succeed; the clean-up runs all the same and the model is as before.
TEST_F(TrimAngles, EachFailingStepsStatusComesBack) {
    const tag trim = line(10, 20, 80, 60, 20, 80);
    const std::vector<tag> objects{trim, g_slope};
    const Model before = Model::of(objects);
    struct Case {
        const char* name;
        void (*script)();
        int status;
        bool projected;  // the projection was made, so the clean-up deletes it
    };
    const Case cases[] = {
        {"direction", [] { host::control::raise_on("mapvwa_", 670061); }, 670061, false},
        {"projection", [] { host::control::return_status("DIE_ACHK_project_curves", 670062); }, 670062, false},
        {"processing", [] { host::control::return_status("DIE_ACHK_process_projd_curves", 670063); }, 670063, true},
        {"curve points", [] { host::control::raise_on("MODL_ask_curve_points", 670064, 2); }, 670064, true},
        {"parents", [] { host::control::raise_on("CPROJ_ask_proj_curve_parents", 670065, 2); }, 670065, true},
        {"visibility", [] { host::control::raise_on("SOLVIEW_mark_visibility_changed", 670066, 1); }, 670066, true},
        {"deletion", [] { host::control::raise_on("ui_delete_feature_", 670067); }, 670067, true},
        {"first of two",
         [] {
             host::control::raise_on("DSS_REGEN_regen_object", 670068, 2);
             host::control::raise_on("ui_delete_feature_", 670069);
         },
         670068, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::control::clear_journal();
        c.script();
        const Result r = evaluate(objects, kDown);
        host::control::clear_scripts();
        EXPECT_EQ(r.status, c.status);
        // The clean-up ran: each object shown again, the projection deleted.
        EXPECT_EQ(host::control::call_count("SOLVIEW_mark_visibility_changed"), 2);
        EXPECT_EQ(host::control::call_count("ui_delete_feature_"), c.projected ? 1 : 0);
        EXPECT_TRUE(Model::of(objects) == before);
        EXPECT_EQ(host::control::frame_depth(), 0);
    }
    // And the next call goes through.
    EXPECT_EQ(evaluate(objects, kDown).status, 0);
    EXPECT_TRUE(Model::of(objects) == before);
}

TEST_F(TrimAngles, RefusesInCheckOrderWithTheModelUnchanged) {
    const tag trim = line(10, 20, 80, 60, 20, 80), far = line(500, 20, 80, 560, 20, 80);
    tag point = NULL_TAG;
    double at[3] = {1, 2, 3};
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const std::vector<tag> objects{trim, g_slope};
    const Model before = Model::of({trim, far, point, g_slope});
    const double zero[3] = {0, 0, 0};
    int n = 0;
    double* angles = nullptr;
    tag *dies = nullptr, *trims = nullptr;
    const tag* given = objects.data();
    struct Case {
        const char* name;
        int status;
        int got;
    };
    const Case library[] = {
        {"no objects", 1105004, KX_SMD_eval_trim_angles(nullptr, 2, 0, 0, kDown, 4, &n, &angles, &dies, &trims, 0)},
        {"negative count", 1105005, KX_SMD_eval_trim_angles(given, -1, 0, 0, kDown, 4, &n, &angles, &dies, &trims, 0)},
        {"no direction", 1105013, KX_SMD_eval_trim_angles(given, 2, 0, 0, nullptr, 4, &n, &angles, &dies, &trims, 0)},
        {"no count", 1105015, KX_SMD_eval_trim_angles(given, 2, 0, 0, kDown, 4, nullptr, &angles, &dies, &trims, 0)},
        {"no angles", 1105016, KX_SMD_eval_trim_angles(given, 2, 0, 0, kDown, 4, &n, nullptr, &dies, &trims, 0)},
        {"no dies", 1105027, KX_SMD_eval_trim_angles(given, 2, 0, 0, kDown, 4, &n, &angles, nullptr, &trims, 0)},
        {"no trims", 1105028, KX_SMD_eval_trim_angles(given, 2, 0, 0, kDown, 4, &n, &angles, &dies, nullptr, 0)},
    };
    for (const Case& c : library) EXPECT_EQ(c.got, c.status) << c.name;
    struct HostCase {
        const char* name;
        std::vector<tag> objects;
        const double* direction;
        int status;
    };
    const HostCase host_cases[] = {
        {"no trim curve", {g_slope}, kDown, DIE_ACHK_ERR_NO_TRIM_CURVES},
        {"no die", {trim}, kDown, DIE_ACHK_ERR_NO_DIE},
        {"a point", {trim, point, g_slope}, kDown, DIE_ACHK_ERR_BAD_OBJECT},
        {"zero direction", objects, zero, DIE_ACHK_ERR_BAD_DIRECTION},
        {"misses the die", {far, g_slope}, kDown, DIE_ACHK_ERR_NOTHING_PROJECTS},
        {"dead tag", {trim, 999999, g_slope}, kDown, 670003},
    };
    for (const HostCase& c : host_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluate(c.objects, c.direction).status, c.status);
        EXPECT_TRUE(Model::of({trim, far, point, g_slope}) == before);
    }
    // No work part: 1105012; the module off: 1465001 before the arguments;
    // not initialised: 1105000 before the module.
    host::parts::set_work_part(NULL_TAG);
    EXPECT_EQ(evaluate(objects, kDown).status, 1105012);
    // The part comes before the arguments: no part and no direction is 1105012.
    EXPECT_EQ(KX_SMD_eval_trim_angles(given, 2, 0, 0, nullptr, 4, &n, &angles, &dies, &trims, 0), 1105012);
    host::parts::set_work_part(g_part);
    kx::smd::set_module_flag(0);
    EXPECT_EQ(KX_SMD_eval_trim_angles(nullptr, 2, 0, 0, nullptr, 4, nullptr, nullptr, nullptr, nullptr, 0), 1465001);
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_EQ(KX_SMD_eval_trim_angles(nullptr, 2, 0, 0, nullptr, 4, nullptr, nullptr, nullptr, nullptr, 0), 1105000);
    EXPECT_TRUE(Model::of({trim, far, point, g_slope}) == before);
}

// ---- fault simulation ----

#define STEP FAULTSIM_STEP

void story_model() {
    kxtest::fresh_process();
    make_model();
}

int story() {
    const std::vector<tag> objects{g_slope};
    line_data d{{10, 20, 80}, {60, 20, 80}};
    tag trim = NULL_TAG;
    STEP(KX_CURVE_create_line(&d, &trim));
    const tag given[2] = {trim, g_slope};
    int n = 0;
    double* angles = nullptr;
    tag *dies = nullptr, *trims = nullptr;
    STEP(KX_SMD_eval_trim_angles(given, 2, 0, 0, kDown, 10, &n, &angles, &dies, &trims, 0));
    KX_free(angles);
    KX_free(dies);
    KX_free(trims);
    return n > 0 ? 0 : 1;
}

TEST(TrimAnglesFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"trim angles", story, story_model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Standalone laws: made from plain arguments, freed, and feature parameters
// evaluated at a normalised parameter without leaving a trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/modeling/law/law.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"
#include "tests/support/host_call_points.h"

namespace {

namespace hc = host::control;

class Laws : public ::testing::Test {
protected:
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part = host::parts::create("laws.prt");
        host::parts::set_work_part(part);
        laws_before = MODL_law_count();
    }
    void TearDown() override {
        for (string_list& s : lists) KX_MODL_free_string_list(&s);
        EXPECT_EQ(MODL_law_count(), laws_before);  // every law made was freed
        fresh();
    }
    static void fresh() {
        kx_reset_session_for_tests();
        hc::reset();
    }
    tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data d{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    string_list strings_of(tag curve) {
        string_list s{};
        KX_MODL_create_string_list(1, 1, &s);
        s.per_string[0] = 1;
        s.dir[0] = 1;
        s.objects[0] = curve;
        lists.push_back(s);
        return s;
    }
    // The value of a law (a parameter of method 2 holding it) at t.
    static int value_of(const KX_MODL_law& law, double t, double* v) {
        KX_MODL_parm p{};
        p.method = 2;
        p.u.law = const_cast<KX_MODL_law*>(&law);
        return KX_MODL_evaluate_parm(&p, t, v);
    }
    static KX_MODL_law two_values(int method, const char* a, const char* b) {
        KX_MODL_law law{};
        law.method = method;
        std::strcpy(law.u.values.start_value, a);
        std::strcpy(law.u.values.end_value, b);
        return law;
    }
    static KX_MODL_parm expression(const char* text) {
        KX_MODL_parm p{};
        p.method = 0;
        std::strcpy(p.u.expression, text);
        return p;
    }
    unsigned int part = 0;
    int laws_before = 0;
    std::vector<string_list> lists;
};

TEST_F(Laws, LawsOfTwoValuesFollowTheirFormulas) {
    struct Row {
        int method;
        double t, value;
    } rows[] = {
        {0, 0.0, 5}, {0, 0.63, 5}, {0, 1.0, 5},  // "5" everywhere
        {1, 0.5, 5}, {1, 0.1, 2.6}, {1, 1.0, 8},   // 2 + 6 t
        {2, 0.5, 5}, {2, 0.1, 2 + 6 * (0.03 - 0.002)}, {2, 0.0, 2}, {2, 1.0, 8},  // 2 + 6 (3t^2 - 2t^3)
    };
    for (const Row& r : rows) {
        const KX_MODL_law law = r.method == 0 ? two_values(0, "5", "") : two_values(r.method, "2", "8");
        double v = -1;
        ASSERT_EQ(value_of(law, r.t, &v), 0) << r.method << " at " << r.t;
        EXPECT_NEAR(v, r.value, 1e-12) << r.method << " at " << r.t;
    }
    // The cubic is flat at both ends: its values just inside barely move.
    double a = 0, b = 0;
    const KX_MODL_law cubic = two_values(2, "2", "8");
    ASSERT_EQ(value_of(cubic, 1e-4, &a), 0);
    ASSERT_EQ(value_of(cubic, 1 - 1e-4, &b), 0);
    EXPECT_NEAR(a, 2, 1e-6);
    EXPECT_NEAR(b, 8, 1e-6);
}

TEST_F(Laws, ALawThroughPointsOnASpinePassesThroughEach) {
    const string_list spine = strings_of(line(0, 0, 0, 100, 0, 0));
    law_point points[3] = {{{20, 3, 0}, "4"}, {{70, -2, 0}, "9"}, {{100, 0, 0}, "1"}};
    for (int method : {3, 4}) {
        spine_law sl{};
        sl.spine = spine;
        sl.law.method = method;
        sl.law.u.spine_points.count = 3;
        sl.law.u.spine_points.points = points;
        KX_MODL_parm p{};
        p.method = 1;
        p.u.law = &sl;
        const double at[3][2] = {{0.2, 4}, {0.7, 9}, {1.0, 1}};
        for (const auto& [t, value] : at) {
            double v = 0;
            ASSERT_EQ(KX_MODL_evaluate_parm(&p, t, &v), 0);
            EXPECT_NEAR(v, value, 1e-9) << method << " at " << t;
        }
        double mid = 0;
        ASSERT_EQ(KX_MODL_evaluate_parm(&p, 0.45, &mid), 0);
        if (method == 3) {
            EXPECT_NEAR(mid, 6.5, 1e-9);  // halfway between 4 and 9
        } else {
            EXPECT_GT(std::abs(mid - 6.5), 1e-3);  // the spline bends
        }
        // The natural cubic spline through (0.2, 4), (0.7, 9), (1, 1): its
        // second derivative at 0.7 is -137.5, which gives 8.6484375 at 0.45.
        if (method == 4) {
            EXPECT_NEAR(mid, 8.6484375, 1e-9);
        }
    }
}

TEST_F(Laws, AnExpressionParameterIsItsValueAtAnyT) {
    const KX_MODL_parm p = expression("3*4");
    for (double t : {0.0, 0.37, 1.0}) {
        double v = 0;
        ASSERT_EQ(KX_MODL_evaluate_parm(&p, t, &v), 0);
        EXPECT_DOUBLE_EQ(v, 12);
    }
    const KX_MODL_parm bad = expression("3*(");
    double v = 0;
    EXPECT_EQ(KX_MODL_evaluate_parm(&bad, 0.5, &v), EXP_ERR_SYNTAX);
}

// Laws between two expressions and by a law curve, evaluated as parameters.
TEST_F(Laws, ExpressionAndLawCurveParametersFollowTheirFormulas) {
    KX_MODL_law between{};
    between.method = 5;
    std::strcpy(between.u.values.start_value, "3");
    std::strcpy(between.u.values.end_value, "1+6");
    double v = 0;
    ASSERT_EQ(value_of(between, 0.3, &v), 0);
    EXPECT_NEAR(v, 3 + 4 * 0.3, 1e-12);
    // A law curve rising 4 over 10 above a datum axis along x: its height
    // over the axis, 4 t.
    const string_list curve = strings_of(line(0, 0, 0, 10, 4, 0));
    const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    KX_MODL_law by_curve{};
    by_curve.method = 6;
    by_curve.u.curve.law_curve = curve;
    by_curve.u.curve.base_direction = host::profiles::create_direction_object(part, HOST_TYPE_DATUM_AXIS, origin, x);
    by_curve.u.curve.base_sense = 1;
    for (double t : {0.0, 0.3, 1.0}) {
        ASSERT_EQ(value_of(by_curve, t, &v), 0) << t;
        EXPECT_NEAR(v, 4 * t, 1e-9) << t;
    }
}

TEST_F(Laws, EvaluationLeavesTheModelAndTheUndoListAsTheyWere) {
    // The law's values are formulas: converting it makes expressions, which
    // the evaluation takes back.
    const KX_MODL_law law = two_values(1, "2*1", "4*2");
    // The fingerprint holds the undo marks too.
    const std::string before = hc::model_fingerprint();
    const std::size_t blocks = hc::live_blocks();
    double v = 0;
    ASSERT_EQ(value_of(law, 0.5, &v), 0);
    EXPECT_DOUBLE_EQ(v, 5);
    EXPECT_EQ(hc::model_fingerprint(), before);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

TEST_F(Laws, EvaluationRefusesBadArgumentsInOrder) {
    const KX_MODL_parm p = expression("1");
    double v = 0;
    EXPECT_EQ(KX_MODL_evaluate_parm(nullptr, 0.5, &v), 1105004);
    for (double t : {-1e-9, 1.0000001, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(KX_MODL_evaluate_parm(&p, t, &v), 1105005) << t;
    EXPECT_EQ(KX_MODL_evaluate_parm(&p, 0.0, nullptr), 1105006);
    // The range comes before the pointers: bad twice over, the range's code.
    EXPECT_EQ(KX_MODL_evaluate_parm(nullptr, 1.0000001, &v), 1105005);
    EXPECT_EQ(KX_MODL_evaluate_parm(&p, -1e-9, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_evaluate_parm(nullptr, 1.0, nullptr), 1105004);
    EXPECT_EQ(KX_MODL_evaluate_parm(&p, 0.0, &v), 0);
    EXPECT_EQ(KX_MODL_evaluate_parm(&p, 1.0, &v), 0);
    KX_MODL_parm bad_method{};
    bad_method.method = 3;
    EXPECT_EQ(KX_MODL_evaluate_parm(&bad_method, 0.5, &v), KX_MODL_ERR_BAD_PARM_METHOD);
    KX_MODL_parm no_law{};
    no_law.method = 2;
    EXPECT_EQ(KX_MODL_evaluate_parm(&no_law, 0.5, &v), KX_MODL_ERR_BAD_LAW);
    fresh();
    EXPECT_EQ(KX_MODL_evaluate_parm(&p, 0.5, &v), 1105000);
    EXPECT_EQ(KX_MODL_evaluate_parm(nullptr, 2.0, nullptr), 1105000);
}

// Laws made by KX_MODL_create_law, checked through the host's evaluator.
TEST_F(Laws, CreatedLawsHoldTheirValues) {
    const string_list none{};
    const string_list spine = strings_of(line(0, 0, 0, 100, 0, 0));
    unsigned int lo = 0, hi = 0;
    ASSERT_EQ(EXP_create_exp(part, "lo=3", &lo), 0);
    ASSERT_EQ(EXP_create_exp(part, "hi=lo+4", &hi), 0);
    const double points[6] = {25, 1, 0, 75, 0, 2};
    const double values[2] = {6, 2};
    struct Row {
        int type;
        const char* start;
        const char* end;
        bool with_spine;
        double t, value;
    } rows[] = {
        {1, "5", nullptr, false, 0.8, 5},   {2, "2", "8", false, 0.5, 5},
        {3, "1+1", "2*4", false, 0.5, 5},   {4, nullptr, nullptr, true, 0.5, 4},
        {6, nullptr, nullptr, true, 0.25, 6}, {5, "lo", "hi", false, 0.5, 5},
    };
    for (const Row& r : rows) {
        KX_MODL_law_handle law = reinterpret_cast<KX_MODL_law_handle>(1);
        ASSERT_EQ(KX_MODL_create_law(r.type, r.start, r.end, r.with_spine ? spine : none, none, 2, points, values,
                                     NULL_TAG, 0, &law),
                  0)
            << r.type;
        ASSERT_NE(law, nullptr);
        auto* object = reinterpret_cast<MODL_law_t*>(law);
        EXPECT_EQ(MODL_law_ask_type(object), r.type);
        host_law* td = MODL_law_pm_2_td(object);
        EXPECT_NEAR(host::law::value_at(*td, r.t), r.value, 1e-9) << r.type;
        EXPECT_EQ(td->spine != 0, r.with_spine) << r.type;
        EXPECT_NEAR(td->fine_tolerance, 0.01 * td->tolerance, 1e-18);
        MODL_law_free_td(td);
        KX_MODL_free_law(law);
    }
    KX_MODL_free_law(nullptr);
}

TEST_F(Laws, CreationRefusesWithItsOwnResults) {
    const string_list none{};
    const string_list spine = strings_of(line(0, 0, 0, 100, 0, 0));
    string_list broken = strings_of(line(0, 0, 0, 1, 0, 0));
    broken.objects[0] = 999999;  // no curve
    const double points[3] = {10, 0, 0};
    const double values[1] = {1};
    struct Row {
        int type;
        const char* start;
        const char* end;
        string_list spine, law_curve;
        int n;
        const double* points;
        const double* values;
        int result;
    } rows[] = {
        {0, "1", "1", none, none, 0, nullptr, nullptr, 1},
        {8, "1", "1", none, none, 0, nullptr, nullptr, 1},
        {4, nullptr, nullptr, none, none, 1, points, values, 2},
        // No spine and no points: the spine is missed first.
        {4, nullptr, nullptr, none, none, 0, nullptr, nullptr, 2},
        {6, nullptr, nullptr, broken, none, -1, nullptr, nullptr, 2},
        {6, nullptr, nullptr, broken, none, 1, points, values, 2},
        {4, nullptr, nullptr, spine, none, 0, points, values, 1105014},
        {6, nullptr, nullptr, spine, none, 1, nullptr, values, 1105015},
        {4, nullptr, nullptr, spine, none, 1, points, nullptr, 1105016},
        {7, nullptr, nullptr, none, broken, 0, nullptr, nullptr, 3},
        {7, nullptr, nullptr, none, none, 0, nullptr, nullptr, 3},
        {1, nullptr, nullptr, none, none, 0, nullptr, nullptr, 1105005},
        {2, "1", nullptr, none, none, 0, nullptr, nullptr, 1105006},
        {1, "2*(", nullptr, none, none, 0, nullptr, nullptr, EXP_ERR_SYNTAX},
        {3, "1", "2*(", none, none, 0, nullptr, nullptr, EXP_ERR_SYNTAX},
    };
    const int blocks = static_cast<int>(hc::live_blocks());
    for (const Row& r : rows) {
        KX_MODL_law_handle law = reinterpret_cast<KX_MODL_law_handle>(1);
        EXPECT_EQ(KX_MODL_create_law(r.type, r.start, r.end, r.spine, r.law_curve, r.n, r.points, r.values, NULL_TAG,
                                     0, &law),
                  r.result)
            << r.type << " " << (r.start ? r.start : "-");
        EXPECT_EQ(law, nullptr);
    }
    // Nothing of a refused law stays behind, an expression that does not
    // evaluate included.
    EXPECT_EQ(static_cast<int>(hc::live_blocks()), blocks);
    EXPECT_EQ(KX_MODL_create_law(1, "1", nullptr, none, none, 0, nullptr, nullptr, NULL_TAG, 0, nullptr), 1105028);
}

// No initialisation check: out of a session a type is still refused with
// its own result, not 1105000, and a null law is freed without a word.
TEST_F(Laws, CreationChecksNoSession) {
    fresh();
    const string_list none{};
    KX_MODL_law_handle law = reinterpret_cast<KX_MODL_law_handle>(1);
    EXPECT_EQ(KX_MODL_create_law(8, "1", "1", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &law), 1);
    EXPECT_EQ(law, nullptr);
    KX_MODL_free_law(nullptr);
}

// Out of a session a law that the host would have to make is refused with
// the not-initialised code, before any host call, and nothing is left.
TEST_F(Laws, CreationOutOfASessionIsRefusedBeforeTheHost) {
    fresh();
    const string_list none{};
    const double points[3] = {10, 0, 0};
    const double values[1] = {1};
    struct Row {
        int type;
        const char* start;
        const char* end;
        int n;
    } rows[] = {{1, "1", nullptr, 0}, {2, "1", "2", 0}, {5, "a", "b", 0}, {4, nullptr, nullptr, 1}, {7, nullptr, nullptr, 0}};
    hc::set_journal(true);
    const std::size_t blocks = hc::live_blocks();
    for (const Row& r : rows) {
        hc::clear_journal();
        KX_MODL_law_handle law = reinterpret_cast<KX_MODL_law_handle>(1);
        EXPECT_EQ(KX_MODL_create_law(r.type, r.start, r.end, none, none, r.n, points, values, NULL_TAG, 0, &law),
                  1105000)
            << r.type;
        EXPECT_EQ(law, nullptr) << r.type;
        for (const char* call : {"MODL_law_new_td", "CMP_validate_strings", "EXP_ask_value_of_exp_str",
                                 "EXP_ask_exp_of_var", "MODL_law_create"})
            EXPECT_EQ(hc::call_count(call), 0) << r.type << " " << call;
    }
    EXPECT_EQ(hc::live_blocks(), blocks);
    EXPECT_EQ(hc::frame_depth(), 0);
    EXPECT_EQ(MODL_law_count(), laws_before);
}

// A handle that names no law is refused by the host and left alone: the
// call comes back, in a session or out of one, with no frame left.
TEST_F(Laws, FreeingWhatIsNoLawComesBack) {
    double not_a_law[4] = {};
    for (bool open : {true, false}) {
        if (!open) fresh();
        KX_MODL_free_law(reinterpret_cast<KX_MODL_law_handle>(not_a_law));
        EXPECT_EQ(hc::frame_depth(), 0) << open;
        EXPECT_EQ(MODL_law_count(), laws_before) << open;
    }
}

// A law record whose giving back fails at one of its blocks still gives
// back every other one: the failed free keeps only its own block.
TEST_F(Laws, ALawRecordIsFreedWholeWhenOneFreeFails) {
    constexpr int kCode = 670417;
    for (int failing = 1; failing <= 5; ++failing) {
        host_law* td = MODL_law_new_td(4);
        td->n_values = 2;
        td->n_position_doubles = 6;
        td->positions = static_cast<double*>(SM_alloc(6 * sizeof(double)));
        td->parameters = static_cast<double*>(SM_alloc(2 * sizeof(double)));
        td->values = static_cast<double*>(SM_alloc(2 * sizeof(double)));
        td->expressions = static_cast<unsigned int*>(SM_alloc(2 * sizeof(unsigned int)));
        void* const blocks[5] = {td->positions, td->parameters, td->values, td->expressions, td};
        const std::size_t before = hc::live_blocks();
        hc::raise_on("SM_free", kCode, failing);
        EXPECT_EQ(hc::raised_code([&] { kx::law::free_host_law(td); }), kCode) << failing;
        hc::clear_script("SM_free");
        EXPECT_EQ(hc::live_blocks(), before - 4) << "the free of block " << failing << " failed";
        kxtest::give_back_kept(blocks[failing - 1]);
    }
}

// A host error at any host call of making a law leaves no law object and
// no block behind: each run either makes the law (freed here) or fails,
// raising to the caller's frame (the call arms none) or answering a
// non-zero status, with the output null.
TEST_F(Laws, CreationFailingAtAnyHostCallLeavesNothing) {
    constexpr int kCode = 670418;
    const string_list none{};
    const string_list spine = strings_of(line(0, 0, 0, 100, 0, 0));
    const double points[6] = {25, 1, 0, 75, 0, 2};
    const double values[2] = {6, 2};
    struct Row {
        int type;
        const char* start;
        const char* end;
        int result;  // of the clean call
    } rows[] = {{4, nullptr, nullptr, 0}, {6, nullptr, nullptr, 0}, {3, "1", "2*(", EXP_ERR_SYNTAX}};
    for (const Row& r : rows) {
        const auto make = [&](KX_MODL_law_handle* law) {
            return KX_MODL_create_law(r.type, r.start, r.end, spine, none, 2, points, values, NULL_TAG, 0, law);
        };
        hc::clear_journal();
        KX_MODL_law_handle clean = nullptr;
        ASSERT_EQ(make(&clean), r.result) << r.type;
        KX_MODL_free_law(clean);
        const auto calls = kxtest::host_call_points();
        ASSERT_FALSE(calls.empty());
        for (const auto& [name, nth] : calls) {
            const std::size_t blocks = hc::live_blocks();
            const int laws = MODL_law_count();
            const int frees_before = hc::call_count("SM_free");
            KX_MODL_law_handle law = nullptr;
            int st = 0;
            hc::raise_on(name.c_str(), kCode, nth);
            const std::optional<int> raised = hc::raised_code([&] { st = make(&law); });
            hc::clear_script(name.c_str());
            const std::string at = std::to_string(r.type) + " at " + name + " #" + std::to_string(nth);
            if (!raised && st == r.result && law) {
                KX_MODL_free_law(law);
            } else {
                EXPECT_EQ(law, nullptr) << at;
            }
            if (name == "SM_free")
                kxtest::give_back_kept(kxtest::block_kept_by_failed_free(frees_before, nth));
            EXPECT_EQ(hc::live_blocks(), blocks) << at;
            EXPECT_EQ(MODL_law_count(), laws) << at;
        }
    }
}

TEST_F(Laws, ALawCurveLawHoldsItsCurveAndBase) {
    const string_list none{};
    const string_list curve = strings_of(line(0, 0, 0, 10, 4, 0));
    const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    const tag axis = host::profiles::create_direction_object(part, HOST_TYPE_DATUM_AXIS, origin, x);
    KX_MODL_law_handle law = nullptr;
    ASSERT_EQ(KX_MODL_create_law(7, nullptr, nullptr, none, curve, 0, nullptr, nullptr, axis, -1, &law), 0);
    host_law* td = MODL_law_pm_2_td(reinterpret_cast<MODL_law_t*>(law));
    EXPECT_EQ(td->base_direction, axis);
    EXPECT_EQ(td->base_sense, -1);
    EXPECT_NE(td->law_curve, 0);
    EXPECT_NEAR(host::law::value_at(*td, 0.5), 2, 1e-9);  // half of its rise of 4
    MODL_law_free_td(td);
    KX_MODL_free_law(law);
    // Without a base object the base flag is not kept.
    ASSERT_EQ(KX_MODL_create_law(7, nullptr, nullptr, none, curve, 0, nullptr, nullptr, NULL_TAG, 1, &law), 0);
    td = MODL_law_pm_2_td(reinterpret_cast<MODL_law_t*>(law));
    EXPECT_EQ(td->base_sense, 0);
    MODL_law_free_td(td);
    KX_MODL_free_law(law);
}

}  // namespace

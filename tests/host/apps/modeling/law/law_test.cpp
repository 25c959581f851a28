// The host's law objects and evaluator: every kind against its formula,
// the objects' copies and frees, and the refusals.
#include <cmath>
#include <vector>

#include "host/apps/modeling/law/law.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace hc = host::control;

// Each test builds host_law records by hand in a fresh work part and reads them back in one of
// three ways: through the td, rd and ev chain of calls, straight through host::law::value_at, or
// as a MODL_law_t object. The fixture has no teardown of its own, so a test frees each record, rd,
// evaluator and law object it makes.
class LawService : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("laws.prt");
        host::parts::set_work_part(part);
    }
    // A record of the kind with the points (t or spine parameter, value).
    static host_law* record(int kind, const std::vector<std::pair<double, double>>& points) {
        // The points are stored in the order given, without sorting, which lets a row hand the
        // evaluator unordered points. An empty list leaves n_values at 0, the case the refusal
        // test needs.
        host_law* td = MODL_law_new_td(kind);
        const int n = static_cast<int>(points.size());
        td->n_values = n;
        // parameters and values run in parallel, entry i of one belonging to entry i of the other.
        // Both come from SM_alloc, and the tests release them only by way of MODL_law_free_td on
        // the record.
        td->parameters = static_cast<double*>(SM_alloc(sizeof(double) * n));
        td->values = static_cast<double*>(SM_alloc(sizeof(double) * n));
        for (int i = 0; i < n; ++i) {
            td->parameters[i] = points[i].first;
            td->values[i] = points[i].second;
        }
        return td;
    }
    unsigned int line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        return l;
    }
    // Wraps a single curve as one string of one object in direction 1, the form in which the
    // records take both their spine and their law curve.
    static int cm_of(unsigned int curve) {
        host::profiles::Strings s;
        s.per_string = {1};
        s.dir = {1};
        s.objects = {curve};
        return host::profiles::make_cm(s);
    }
    unsigned int part = 0;
};

// Values and first derivatives at t of each kind, from the header's formulas.
TEST_F(LawService, EveryKindFollowsItsFormula) {
    struct Row {
        int kind;
        std::vector<std::pair<double, double>> points;
        double t, value, slope;
    } rows[] = {
        {1, {{0, 5}, {1, 5}}, 0.3, 5, 0},
        {2, {{0, 2}, {1, 8}}, 0.5, 5, 6},
        {2, {{0, 2}, {1, 8}}, 0.2, 3.2, 6},
        // 2 + 6 (3 t^2 - 2 t^3): 5 at the middle, flat at both ends.
        {3, {{0, 2}, {1, 8}}, 0.5, 5, 9},
        {3, {{0, 2}, {1, 8}}, 0.2, 2 + 6 * (3 * 0.04 - 2 * 0.008), 6 * (1.2 - 0.24)},
        {3, {{0, 2}, {1, 8}}, 0.0, 2, 0},
        {3, {{0, 2}, {1, 8}}, 1.0, 8, 0},
        // Linear spline: through each point, constant outside them.
        {4, {{0.2, 3}, {0.6, 11}, {0.9, 5}}, 0.4, 7, 20},
        {4, {{0.2, 3}, {0.6, 11}, {0.9, 5}}, 0.1, 3, 0},
        {4, {{0.2, 3}, {0.6, 11}, {0.9, 5}}, 0.95, 5, 0},
        {4, {{0.9, 5}, {0.2, 3}, {0.6, 11}}, 0.6, 11, 0},
        // Natural cubic spline through (0, 0), (0.5, 1), (1, 0): the middle
        // moment is -12, so v(0.25) = 0.5 + 0.375 * 12 * 0.25 / 6 = 0.6875
        // and its slope 2 + 0.25 / 6 * 0.5 * 12 = 2.25.
        {6, {{0, 0}, {0.5, 1}, {1, 0}}, 0.25, 0.6875, 2.25},
        {6, {{0, 0}, {0.5, 1}, {1, 0}}, 0.5, 1, 0},
        {6, {{0, 4}, {1, 10}}, 0.5, 7, 6},
        {6, {{0.3, 4}}, 0.8, 4, 0},
    };
    for (const Row& r : rows) {
        host_law* td = record(r.kind, r.points);
        MODL_law_rd_t* rd = nullptr;
        MODL_law_td_2_rd(td, &rd);
        MODL_law_ev_t* ev = nullptr;
        MODL_law_rd_ini(rd, &ev);
        // The evaluator is asked for derivatives up to order 1, so v needs two entries: the value,
        // then the slope.
        double v[2] = {0, 0};
        MODL_law_ev_e(ev, r.t, 1, v);
        EXPECT_NEAR(v[0], r.value, 1e-12) << "kind " << r.kind << " at " << r.t;
        // The slope is one-sided at a knot; compare it away from knots.
        if (r.kind != 4 || r.t != 0.6) {
            // At the knot 0.6 the linear spline has slope (11 - 3) / 0.4 = 20 on its left and (5 -
            // 11) / 0.3 = -20 on its right, so the 0 in that row is only a filler.
            EXPECT_NEAR(v[1], r.slope, 1e-9) << "kind " << r.kind << " at " << r.t;
        }
        MODL_law_ev_free(ev);
        MODL_law_rd_free(rd);
        MODL_law_free_td(td);
    }
}

TEST_F(LawService, ExpressionLawsRunBetweenTheTwoExpressions) {
    unsigned int a = 0, b = 0;
    ASSERT_EQ(EXP_create_exp(part, "lo=3", &a), 0);
    ASSERT_EQ(EXP_create_exp(part, "hi=lo*5", &b), 0);
    host_law* td = record(5, {{0, 1}, {1, 1}});
    td->exp_a = a;
    td->exp_b = b;
    EXPECT_DOUBLE_EQ(host::law::value_at(*td, 0.25), 3 + 12 * 0.25);
    // The record holds the expressions' tags, so it follows an edit without being rebuilt. Editing
    // lo alone also moves hi, from 15 to 5, and the value at 0.25 becomes 1 + 4 * 0.25 = 2.
    ASSERT_EQ(EXP_edit_exp(part, a, "1"), 0);
    EXPECT_DOUBLE_EQ(host::law::value_at(*td, 0.25), 1 + 4 * 0.25);
    MODL_law_free_td(td);
}

// With a spine set, the record's parameters are in the spine's own range while value_at still
// takes a fraction from 0 to 1. The fraction 0.55 is midway between the points at 0.3 and 0.8,
// hence (7 + 2) / 2 = 4.5.
TEST_F(LawService, PointsOnASpineAreFractionsOfItsRange) {
    const unsigned int spine = line(0, 0, 0, 100, 0, 0);
    double range[2];
    // The range is read from the curve, so the test holds whatever parameters the line is given.
    const unsigned int ev = evcrvu(spine);
    evcrvp(ev, range);
    evcrvf(ev);
    const double len = range[1] - range[0];
    host_law* td = record(4, {{range[0] + 0.3 * len, 7}, {range[0] + 0.8 * len, 2}});
    td->spine = cm_of(spine);
    EXPECT_NEAR(host::law::value_at(*td, 0.3), 7, 1e-12);
    EXPECT_NEAR(host::law::value_at(*td, 0.55), 4.5, 1e-12);
    EXPECT_NEAR(host::law::value_at(*td, 0.8), 2, 1e-12);
    MODL_law_free_td(td);
}

TEST_F(LawService, ALawCurveGivesItsHeightOverTheBaseLine) {
    // A line rising 4 over 10 along x: over a base along x its height grows
    // as 4 t; along its own chord it is 0 everywhere.
    const unsigned int rising = line(3, 1, 0, 13, 5, 0);
    const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    const unsigned int axis = host::profiles::create_direction_object(part, HOST_TYPE_DATUM_AXIS, origin, x);
    // Kind 7 needs no points, as its values come from the law curve.
    host_law* td = MODL_law_new_td(7);
    td->law_curve = cm_of(rising);
    td->base_direction = axis;
    td->base_sense = 1;
    // Height counts from the curve's start, not from the axis: at t = 0.25 the line is at y = 2,
    // which is 1 above its start at y = 1.
    for (double t : {0.0, 0.25, 0.7, 1.0}) EXPECT_NEAR(host::law::value_at(*td, t), 4 * t, 1e-9) << t;
    // Without a base direction the base is the chord from the curve's start to its end, and a
    // straight line never leaves its chord.
    td->base_direction = 0;
    EXPECT_NEAR(host::law::value_at(*td, 0.6), 0, 1e-9);
    MODL_law_free_td(td);
}

TEST_F(LawService, LawObjectsCopyTheirRecordAndAreFreedOnce) {
    const int before = MODL_law_count();
    host_law* td = record(2, {{0, 2}, {1, 8}});
    MODL_law_t* law = MODL_law_create();
    // A new law object has type 0 until a record is put into it.
    EXPECT_EQ(MODL_law_ask_type(law), 0);
    MODL_law_td_2_pm(td, law);
    td->values[0] = 100;  // the object keeps its own copy
    MODL_law_free_td(td);
    MODL_law_t* copy = MODL_law_copy_parm(law);
    EXPECT_EQ(MODL_law_count(), before + 2);
    // The record that comes back is a new one, which the caller frees apart from the law object.
    host_law* back = MODL_law_pm_2_td(copy);
    EXPECT_EQ(back->type, 2);
    EXPECT_DOUBLE_EQ(back->values[0], 2);
    EXPECT_DOUBLE_EQ(back->values[1], 8);
    EXPECT_NEAR(back->fine_tolerance, back->tolerance * 0.01, 1e-18);
    MODL_law_free_td(back);
    MODL_law_pm_free(law);
    // A freed handle can still be asked about and answers 0, while freeing it a second time raises
    // an error.
    EXPECT_EQ(MODL_law_is_law(law), 0);
    EXPECT_EQ(hc::raised_code([&] { MODL_law_pm_free(law); }), HOST_ERR_BAD_HANDLE);
    MODL_law_pm_free(copy);
    // Freeing null does nothing, so the count still returns to where it began.
    MODL_law_pm_free(nullptr);
    EXPECT_EQ(MODL_law_count(), before);
}

// A cubic law keeps both values and both objects. A constant one keeps only the start: its end
// value reads 4, not 9, and its end object is 0.
TEST_F(LawService, SimpleLawsKeepTheirValuesAndObjects) {
    const unsigned int a = line(0, 0, 0, 1, 0, 0), b = line(0, 1, 0, 1, 1, 0);
    MODL_law_t* cubic = MODL_law_mk_smp_pm(3, a, b, 2.5, 7.5);
    MODL_law_t* constant = MODL_law_mk_smp_pm(1, a, b, 4, 9);
    double v[2];
    unsigned int s = 0, e = 0;
    MODL_law_ask_values(cubic, v);
    MODL_law_ask_objects(cubic, &s, &e);
    EXPECT_EQ(MODL_law_ask_type(cubic), 3);
    EXPECT_EQ(v[0], 2.5);
    EXPECT_EQ(v[1], 7.5);
    EXPECT_EQ(s, a);
    EXPECT_EQ(e, b);
    MODL_law_ask_values(constant, v);
    // e still holds b from the call before, so reading 0 shows that the call writes the missing
    // end object and does not skip it.
    MODL_law_ask_objects(constant, &s, &e);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(hc::raised_code([] { MODL_law_mk_smp_pm(4, 0, 0, 1, 2); }), HOST_ERR_BAD_ARGUMENT);
    MODL_law_pm_free(cubic);
    MODL_law_pm_free(constant);
}

// The three records fail for different reasons: 8 is not a kind, a cubic spline needs at least one
// point, and a linear law needs more than one value.
TEST_F(LawService, RecordsThatAreNoLawAreRefused) {
    host_law* no_kind = MODL_law_new_td(8);
    host_law* no_points = record(6, {});
    host_law* one_value = record(2, {{0, 1}});
    // Starting at null lets the check after the loop show that a refused conversion leaves the
    // output untouched.
    MODL_law_rd_t* rd = nullptr;
    for (host_law* td : {no_kind, no_points, one_value})
        EXPECT_EQ(hc::raised_code([&] { MODL_law_td_2_rd(td, &rd); }), HOST_ERR_BAD_ARGUMENT) << td->type;
    EXPECT_EQ(rd, nullptr);
    MODL_law_t* law = MODL_law_create();
    EXPECT_EQ(hc::raised_code([&] { MODL_law_td_2_pm(no_kind, law); }), HOST_ERR_BAD_ARGUMENT);
    // A null record has an error code of its own, distinct from that of a record with bad
    // contents.
    EXPECT_EQ(hc::raised_code([&] { MODL_law_td_2_pm(nullptr, law); }), HOST_ERR_NULL_ARGUMENT);
    MODL_law_pm_free(law);
    host_law* fine = record(1, {{0, 1}, {1, 1}});
    MODL_law_td_2_rd(fine, &rd);
    MODL_law_ev_t* ev = nullptr;
    MODL_law_rd_ini(rd, &ev);
    double v[3];
    // Derivative order 3 is refused, and so is a parameter that is not a number, even when only
    // the value is asked for.
    EXPECT_EQ(hc::raised_code([&] { MODL_law_ev_e(ev, 0.5, 3, v); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { MODL_law_ev_e(ev, std::nan(""), 0, v); }), HOST_ERR_BAD_ARGUMENT);
    MODL_law_ev_free(ev);
    MODL_law_rd_free(rd);
    // A refused record still belongs to the caller, so all four are freed here.
    for (host_law* td : {no_kind, no_points, one_value, fine}) MODL_law_free_td(td);
}

}  // namespace

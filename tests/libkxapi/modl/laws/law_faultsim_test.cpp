// Standalone laws under fault simulation: a host error at each host call
// of making a law of every kind, freeing it and evaluating parameters must
// leave a clean status (or reach the program's own frame: making and
// freeing a law arm none), no armed frame and no leaked block; a failed
// evaluation leaves the model and the undo marks as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/model/expr/expr.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_spine = 0, g_curve = 0, g_axis = 0;

unsigned int line_in_part(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int l = 0;
    ES_create_line_in_part(g_part, ends, &l);
    return l;
}

// A part with a 100 spine along x, a law curve rising 4 over 10, a datum
// axis along x and the variables lo = 3 and hi = lo + 4.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("laws.prt");
    CONTEXT_set_work_part(g_part);
    g_spine = line_in_part(0, 0, 0, 100, 0, 0);
    g_curve = line_in_part(0, 0, 0, 10, 4, 0);
    const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    g_axis = host::profiles::create_direction_object(g_part, HOST_TYPE_DATUM_AXIS, origin, x);
    unsigned int e = 0;
    EXP_create_exp(g_part, "lo=3", &e);
    EXP_create_exp(g_part, "hi=lo+4", &e);
}

struct Strings {
    tag objects[1];
    int per[1] = {1}, dir[1] = {1};
    string_list list{};
    explicit Strings(tag t) : objects{t} { list = string_list{1, per, dir, objects}; }
};

// Makes a law and frees it again: both are steps.
int made_and_freed(int type, const char* start, const char* end, const string_list& spine,
                   const string_list& law_curve, int n, const double* points, const double* values, tag base,
                   int flag) {
    KX_MODL_law_handle law = nullptr;
    STEP(KX_MODL_create_law(type, start, end, spine, law_curve, n, points, values, base, flag, &law));
    return faultsim::step("KX_MODL_free_law", [&] {
        KX_MODL_free_law(law);
        return 0;
    });
}

int story() {
    const string_list none{};
    Strings spine(g_spine), curve(g_curve);
    const double points[9] = {20, 3, 0, 70, -2, 0, 100, 0, 0};
    const double values[3] = {4, 9, 1};
    // Every kind: constant, linear and cubic of formulas (the linear one
    // along a spine), through points on the spine, between two
    // expressions, and the height of a law curve over a datum axis.
    if (int st = made_and_freed(1, "5", nullptr, none, none, 0, nullptr, nullptr, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(2, "2", "8", spine.list, none, 0, nullptr, nullptr, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(3, "1+1", "2*4", none, none, 0, nullptr, nullptr, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(4, nullptr, nullptr, spine.list, none, 3, points, values, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(5, "lo", "hi", none, none, 0, nullptr, nullptr, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(6, nullptr, nullptr, spine.list, none, 3, points, values, NULL_TAG, 0)) return st;
    if (int st = made_and_freed(7, nullptr, nullptr, none, curve.list, 0, nullptr, nullptr, g_axis, -1)) return st;
    // Refused after the record and the spine are made: an end text that
    // does not evaluate gives back what was made.
    KX_MODL_law_handle refused = nullptr;
    faultsim::step("KX_MODL_create_law", [&] {
        return KX_MODL_create_law(3, "1", "2*(", spine.list, none, 0, nullptr, nullptr, NULL_TAG, 0, &refused);
    });
    // Evaluation: an expression, a law of formulas, a cubic spline through
    // points on a spine, and a law curve.
    double v = 0;
    KX_MODL_parm e{};
    std::strcpy(e.u.expression, "3*4");
    STEP(KX_MODL_evaluate_parm(&e, 0.2, &v));
    KX_MODL_law cubic{};
    cubic.method = 2;
    std::strcpy(cubic.u.values.start_value, "2*1");
    std::strcpy(cubic.u.values.end_value, "8");
    KX_MODL_parm p{};
    p.method = 2;
    p.u.law = &cubic;
    STEP(KX_MODL_evaluate_parm(&p, 0.3, &v));
    law_point at[3] = {{{20, 3, 0}, "4"}, {{70, -2, 0}, "9"}, {{100, 0, 0}, "1"}};
    spine_law sl{};
    sl.spine = spine.list;
    sl.law.method = 4;
    sl.law.u.spine_points.count = 3;
    sl.law.u.spine_points.points = at;
    KX_MODL_parm q{};
    q.method = 1;
    q.u.law = &sl;
    STEP(KX_MODL_evaluate_parm(&q, 0.45, &v));
    KX_MODL_law by_curve{};
    by_curve.method = 6;
    by_curve.u.curve.law_curve = curve.list;
    KX_MODL_parm c{};
    c.method = 2;
    c.u.law = &by_curve;
    return faultsim::step("KX_MODL_evaluate_parm", [&] { return KX_MODL_evaluate_parm(&c, 0.5, &v); });
}

// Making a law arms no frame of its own, as documented: a host error in it
// goes to the caller's own handler. (The frames the simulation sees armed
// before such an error are those of the releases of what the call made
// earlier, a spine's profile say, which are cancelled by then.)
TEST(LawFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"laws", story, model});
    std::printf("%s", faultsim::describe(r).c_str());
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (f.where == "KX_MODL_create_law" && f.check == "escaped") not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "");
}

}  // namespace

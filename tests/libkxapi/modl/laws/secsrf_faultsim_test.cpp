// Laws and section surfaces under fault simulation: a host error at each
// host call of the story must leave a clean status, no armed frame, no
// leaked block and, where a call failed, the model and the undo marks as
// before it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_secsrf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_top = 0, g_back = 0;
unsigned int g_start = 0, g_apex = 0, g_end = 0, g_on_top = 0, g_on_back = 0, g_spine = 0;

unsigned int line_in_part(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int l = 0;
    ES_create_line_in_part(g_part, ends, &l);
    return l;
}

// A 100 x 50 x 20 block, the strings of a conic along y and of a round
// along the block's top back edge.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("sections.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 19.5) g_top = host::kernel::object_of(f);
        if (box[1] > 49.5) g_back = host::kernel::object_of(f);
    }
    g_start = line_in_part(10, 0, 0, 10, 100, 0);
    g_apex = line_in_part(0, 0, 0, 0, 100, 0);
    g_end = line_in_part(0, 0, 10, 0, 100, 10);
    g_on_top = line_in_part(0, 40, 20, 100, 40, 20);
    g_on_back = line_in_part(0, 50, 10, 100, 50, 10);
    g_spine = line_in_part(20, 0, 20, 20, 100, 20);
}

struct Strings {
    tag objects[1];
    int per[1] = {1}, dir[1] = {1};
    string_list list{};
    explicit Strings(tag t) : objects{t} { list = string_list{1, per, dir, objects}; }
};

int story() {
    // Evaluation: a law of formulas along a spine, and an expression.
    Strings spine(g_spine);
    spine_law sl{};
    sl.spine = spine.list;
    sl.law.method = 2;
    std::strcpy(sl.law.u.values.start_value, "2*1");
    std::strcpy(sl.law.u.values.end_value, "8");
    KX_MODL_parm p{};
    p.method = 1;
    p.u.law = &sl;
    double v = 0;
    STEP(KX_MODL_evaluate_parm(&p, 0.5, &v));
    KX_MODL_parm e{};
    std::strcpy(e.u.expression, "3*4");
    STEP(KX_MODL_evaluate_parm(&e, 0.2, &v));
    // A conic of a rho law along the spine.
    Strings s0(g_start), s1(g_apex), s2(g_end), s3(g_spine);
    KX_MODL_law rho{};
    rho.method = 1;
    std::strcpy(rho.u.values.start_value, "0.4");
    std::strcpy(rho.u.values.end_value, "0.6");
    KX_MODL_parm rho_parm{};
    rho_parm.method = 2;
    rho_parm.u.law = &rho;
    KX_MODL_section_surface r;
    STEP(KX_MODL_init_section_surface(&r));
    r.type = 5;
    r.form = 0;
    r.rho.value_type = 5;
    r.rho.law = &rho_parm;
    r.control_curves[0] = &s0.list;
    r.control_curves[1] = &s1.list;
    r.control_curves[2] = &s2.list;
    r.spine = &s3.list;
    tag conic = NULL_TAG;
    STEP(KX_MODL_create_section_surface(&r, &conic));
    KX_MODL_section_surface got;
    STEP(KX_MODL_ask_section_surface(conic, &got));
    if (got.rho.law) {
        KX_free(got.rho.law->u.law);
        KX_free(got.rho.law);
    }
    for (string_list* s : got.control_curves)
        if (s) {
            KX_MODL_free_string_list(s);
            KX_free(s);
        }
    if (got.spine) {
        KX_MODL_free_string_list(got.spine);
        KX_free(got.spine);
    }
    // Edited to a constant rho and updated.
    r.rho.value_type = 1;
    r.rho.value = 0.7;
    STEP(KX_MODL_edit_section_surface(&r, conic));
    STEP(KX_MODL_update());
    // A round tangent to the top and the back, then an arc of a radius.
    Strings t0(g_on_top), t1(g_on_back);
    KX_MODL_section_surface round;
    STEP(KX_MODL_init_section_surface(&round));
    round.type = 9;
    round.form = 0;
    round.tangent_face1 = g_top;
    round.tangent_face2 = g_back;
    round.control_curves[0] = &t0.list;
    round.control_curves[1] = &t1.list;
    tag rounded = NULL_TAG;
    STEP(KX_MODL_create_section_surface(&round, &rounded));
    KX_MODL_section_surface arc = r;
    arc.type = 14;
    arc.rho = {};
    arc.radius = {1, 10, NULL_TAG, NULL_TAG, 0, 0, nullptr};
    arc.control_curves[1] = &s2.list;
    arc.control_curves[2] = nullptr;
    STEP(KX_MODL_edit_section_surface(&arc, conic));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(SectionSurfaceFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"section surfaces", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

// Brackets, joggles and routed reliefs under fault simulation: with a host
// error at each host call, every run ends with a clean status, no armed
// frame, no leaked block and, where the call failed, the model as before it
// (the relief's flanges laid flat and formed again inside its mark; the
// joggle's failure reaching the story's own frame after its roll-back).
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <string>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_modl_smfeat.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

unsigned int g_top = 0, g_plane = 0, g_edges[4] = {};

// The kernel object of the body whose box lies at [lo, hi] on each axis
// (NAN: any).
unsigned int where(unsigned int body, bool faces, const double lo[3], const double hi[3]) {
    const int b = host::kernel::entity_of(body);
    for (int e : faces ? host::kernel::faces_of(b) : host::kernel::edges_of(b)) {
        double x[6];
        ZQ_TOPOL_find_box(e, x);
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            if (!std::isnan(lo[i]) && std::abs(x[i] - lo[i]) > 1e-6) ok = false;
            if (!std::isnan(hi[i]) && std::abs(x[i + 3] - hi[i]) > 1e-6) ok = false;
        }
        if (ok) return host::kernel::object_of(e);
    }
    return 0;
}

unsigned int plate(const char* name, const char* height) {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create(name);
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {"100", "50", height};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    return FREC_ask_body(block);
}

// A 100 x 50 x 20 block and the datum plane x = 50.
void bracket_model() {
    const unsigned int body = plate("bracket.prt", "20");
    const double lo[3] = {NAN, NAN, 20}, hi[3] = {NAN, NAN, 20};
    g_top = where(body, true, lo, hi);
    const double point[3] = {50, 0, 0}, normal[3] = {1, 0, 0};
    tag datum = NULL_TAG;
    KX_MODL_create_fixed_dplane(point, normal, &datum);
    int n = 0;
    tag* objects = nullptr;
    KX_MODL_ask_feat_object(datum, &n, &objects);
    g_plane = n > 0 ? objects[0] : 0;
    KX_free(objects);
}

int bracket_story() {
    std::string texts[9] = {"2", "3", "20", "30", "0.001", "7", "8", "10", "20"};
    smbracket_side s1{}, s2{};
    s1.type = s2.type = 2;
    s1.value = texts[7].data();
    s2.value = texts[8].data();
    smbracket_data d{};
    d.placement = g_top;
    d.target = g_plane;
    d.side1 = &s1;
    d.side2 = &s2;
    d.expression_1 = texts[0].data();
    d.expression_2 = texts[1].data();
    d.expression_3 = texts[2].data();
    d.expression_4 = texts[3].data();
    d.expression_5 = texts[4].data();
    d.expression_6 = texts[5].data();
    d.expression_7 = texts[6].data();
    d.placement_point[0] = 30, d.placement_point[1] = 25, d.placement_point[2] = 20;
    d.target_point[0] = 50, d.target_point[1] = 25, d.target_point[2] = 31;
    tag feature = NULL_TAG;
    return faultsim::step("KX_MODL_create_smbracket", [&] { return KX_MODL_create_smbracket(&d, &feature); });
}

// A 100 x 50 x 2 plate with flanges on its front and right edges, laid
// flat, and the edges of their corners.
void relief_model() {
    const unsigned int body = plate("relief.prt", "2");
    const double top_lo[3] = {NAN, NAN, 2}, top_hi[3] = {NAN, NAN, 2};
    g_top = where(body, true, top_lo, top_hi);
    const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double f_lo[3] = {0, 0, 2}, f_hi[3] = {100, 0, 2}, r_lo[3] = {100, 0, 2}, r_hi[3] = {100, 50, 2};
    const unsigned int front = where(body, false, f_lo, f_hi), right = where(body, false, r_lo, r_hi);
    tag f1 = NULL_TAG, f2 = NULL_TAG;
    KX_MODL_create_flange(up, x, y, g_top, front, "80", "10", "20", "90", "3", "0", "0", 1, 2, 3, &f1);
    KX_MODL_create_flange(up, y, x, g_top, right, "26", "12", "20", "90", "3", "0", "0", 1, 2, 3, &f2);
    KX_MODL_set_flange_proc_factor(f1, 0);
    KX_MODL_set_flange_proc_factor(f2, 0);
    KX_MODL_update();
    const double all_lo[3] = {0, 0, 2}, all_hi[3] = {100, 50, 2};
    g_top = where(body, true, all_lo, all_hi);
    const double e[4][2][3] = {{{10, 0, 2}, {90, 0, 2}},
                               {{90, NAN, 2}, {90, 0, 2}},
                               {{100, 12, 2}, {100, 38, 2}},
                               {{100, 12, 2}, {NAN, 12, 2}}};
    for (int i = 0; i < 4; ++i) g_edges[i] = where(body, false, e[i][0], e[i][1]);
}

int relief_story() {
    std::string r1 = "1.5", r2 = "2.5", ro = "4", d = "4";
    smrelief_data r{};
    r.base_face = g_top;
    r.cp1_edges[0] = g_edges[0];
    r.cp1_edges[1] = g_edges[1];
    r.cp2_edges[0] = g_edges[2];
    r.cp2_edges[1] = g_edges[3];
    r.offset_corner_point[0] = 90, r.offset_corner_point[1] = 12, r.offset_corner_point[2] = 2;
    r.cp1_radius = r1.data();
    r.cp2_radius = r2.data();
    r.offset_radius = ro.data();
    r.offset_distance = d.data();
    return faultsim::step("KX_MODL_create_smrelief", [&] { return KX_MODL_create_smrelief(&r); });
}

// A 100 x 50 x 2 plate: the joggle's base its top, face1 its side x = 0,
// face2 x = 100, edge1 the vertical edge at x = 100, y = 0, the line
// x = 40 on the top.
unsigned int g_face1 = 0, g_face2 = 0, g_edge1 = 0, g_line = 0;

void joggle_model() {
    const unsigned int body = plate("joggle.prt", "2");
    const double top[3] = {NAN, NAN, 2}, x0[3] = {0, NAN, NAN}, x100[3] = {100, NAN, NAN};
    const double e_lo[3] = {100, 0, 0}, e_hi[3] = {100, 0, 2};
    g_top = where(body, true, top, top);
    g_face1 = where(body, true, x0, x0);
    g_face2 = where(body, true, x100, x100);
    g_edge1 = where(body, false, e_lo, e_hi);
    line_data l{{40, 0, 2}, {40, 50, 2}};
    tag line = NULL_TAG;
    KX_CURVE_create_line(&l, &line);
    g_line = line;
}

std::jmp_buf g_jump;
volatile int g_handler = -1;

// The joggle under a frame of the story's own (its failures are raised on
// to the caller's frame once the model is back at its mark): 0, or the code
// that reached the frame. Nothing here has a destructor: the jump lands in
// it.
int joggle_in_frame(smjoggle_data* d, tag* out) {
    if (setjmp(g_jump) == 0) {
        g_handler = KX_ERROR_set_handler(g_jump);
        if (g_handler == -1) return -1;
        const int st = KX_MODL_create_smjoggle(d, out);
        KX_ERROR_cancel_handler(g_handler);
        return st;
    }
    KX_ERROR_cancel_handler(g_handler);  // the jump took it off: quiet
    return KX_ERROR_ask_failure_code();
}

int joggle_story() {
    static char a[] = "4", b[] = "1.5", c[] = "2.5", d_[] = "2", e[] = "0.7", f[] = "0.9", g[] = " ";
    static smjoggle_data d;
    d = smjoggle_data{};
    d.base_face = g_top;
    d.face1 = g_face1;
    d.face2 = g_face2;
    d.edge1 = g_edge1;
    d.joggle_line = g_line;
    d.side_point[0] = 50, d.side_point[1] = 25, d.side_point[2] = 10;
    d.expression_a = a;
    d.expression_b = b;
    d.expression_c = c;
    d.expression_d = d_;
    d.expression_e = e;
    d.expression_f = f;
    d.expression_g = g;
    static tag out;
    out = NULL_TAG;
    return faultsim::step("KX_MODL_create_smjoggle", [] { return joggle_in_frame(&d, &out); });
}

TEST(SheetFeatureFaultSimulation, EveryRunEndsClean) {
    for (const faultsim::Story& s : {faultsim::Story{"bracket", bracket_story, bracket_model},
                                     faultsim::Story{"joggle", joggle_story, joggle_model},
                                     faultsim::Story{"relief", relief_story, relief_model}}) {
        SCOPED_TRACE(s.name);
        const faultsim::Report r = faultsim::simulate(s);
        EXPECT_EQ(r.problem, "");
        EXPECT_GT(r.runs, 0u);
        EXPECT_EQ(faultsim::faults_of(r), "");
    }
}

}  // namespace

// Iso-trims, iso-divides and sheet trims under fault simulation: a host
// error at any host call ends in a clean status, the model as before and
// no mark or frame left.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/control/control.h"
#include "host/apps/modeling/freeform/sheets.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_curve.h"
#include "kx_modl_cre_ff.h"
#include "kx_modl_datum_planes.h"
#include "kx_modl_isotrim.h"
#include "kx_modl_redefine_sheet.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/planar_face.h"

namespace {

#define STEP FAULTSIM_STEP

// Filled by model() and read by cuts(), so cuts() only makes sense after a model() call. The
// values belong to the process state that fresh_process() starts over, which is why model()
// assigns all five again.
unsigned int g_cut = 0, g_trim = 0, g_thicken = 0, g_offset = 0, g_base = 0;

// A flat bicubic sheet of 100 x 60, uniform in its parameters.
unsigned int flat_sheet() {
    // Clamped cubic knots with one span: with the poles evenly spaced, x = 100 u and y = 60 v, so
    // a cut at u = 0.25 falls at x = 25.
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> poles;
    // The u index runs fastest, and each pole is x, y, z and weight.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) poles.insert(poles.end(), {100.0 * i / 3, 60.0 * j / 3, 0, 1});
    int surface = 0;
    PX_cre_bs_tag(4, 4, 4, 4, knots, knots, poles.data(), &surface, 0, 0);
    int status = 0;
    return pxbsby_surf_brep(surface, &status);
}

// The order matters: the process is reset first, then the work part is set, because the blocks are
// created in whatever part is current.
void model() {
    kxtest::fresh_process();
    host::parts::set_work_part(host::parts::create("isotrim.prt"));
    g_cut = flat_sheet();
    g_trim = flat_sheet();
    THICKEN_SHEET_rec_t r{};
    r.sheet = flat_sheet();
    std::snprintf(r.first_offset, sizeof r.first_offset, "2");
    std::snprintf(r.second_offset, sizeof r.second_offset, "0");
    r.tolerance = 0.001;
    THICKEN_SHEET_construct(&r, &g_thicken);
    // An offset surface over the first sheet's face, moved to the second's.
    unsigned int blocks[2] = {};
    // The blocks start at x = 200 and x = 400, clear of each other and of the sheets, which end at
    // x = 100.
    for (int i = 0; i < 2; ++i) {
        const char* sizes[3] = {"40", "30", "10"};
        const double origin[3] = {200.0 * (i + 1), 0, 0};
        FEAT_create(host::parts::work_part(), "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &blocks[i]);
    }
    g_base = kxtest::host_planar_face(FREC_ask_body(blocks[1]), 0, 0, 1);
    SS_create_ssoffset(kxtest::host_planar_face(FREC_ask_body(blocks[0]), 0, 0, 1), "5", 0.001, &g_offset);
    // Drops what the set-up journalled, so the story starts with an empty journal.
    host::control::clear_journal();
}

int cuts() {
    STEP(KX_initialize());
    tag face = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(g_cut)).at(0));
    // Limits are u low, u high, v low, v high: 50 x 48 of the 100 x 60 sheet is left.
    double box[4] = {0.25, 0.75, 0, 0.8};
    STEP(KX_MODL_isotrim_face(&face, box));
    tag made = NULL_TAG;
    // The parameter is measured over the trimmed face, so 0.3 in v divides its 48 at 14.4.
    STEP(KX_MODL_isodivide_face(&face, 0.3, 1, &made));
    // This plane crosses the sheet from (20, 0) to (60, 60). Flag 0 below keeps the side its
    // normal points to, 3600 of the 6000.
    double at[3] = {20, 0, 0}, normal[3] = {3, -2, 1};
    tag plane = NULL_TAG;
    STEP(KX_MODL_create_plane(at, normal, &plane));
    trim_boundary b{plane, 0};
    trim_boundary* bp = &b;
    int n = 0;
    tag* out = nullptr;
    // Written out instead of using STEP so that the array is freed before a failing status
    // returns.
    const int st = faultsim::step("KX_MODL_trim_sheet",
                                  [&] { return KX_MODL_trim_sheet(g_trim, 1, &bp, nullptr, 0, 1, 1, 0.01, &n, &out); });
    KX_free(out);
    if (st) return st;
    STEP(KX_MODL_redefine_thicken_sheet(g_thicken, "3", "", NULL_TAG, 0));
    // A surface through three lines, its middle section replaced.
    std::vector<tag> lines;
    // The fourth pass repeats y = 20 but lifts the line from z = 5 to z = 12; it is the
    // replacement for the second.
    for (double y : {0.0, 20.0, 40.0, 20.0}) {
        line_data l{{0, y, y == 20 ? 5.0 : 0.0}, {50, y, y == 20 ? 5.0 : 0.0}};
        if (lines.size() == 3) l.start_point[2] = l.end_point[2] = 12;
        tag t = NULL_TAG;
        STEP(KX_CURVE_create_line(&l, &t));
        lines.push_back(t);
    }
    int per[3] = {1, 1, 1}, dir[3] = {1, 1, 1};
    string_list sections{3, per, dir, lines.data()};
    // Points into the vector, so no line may be added to it from here on.
    string_list raised{1, per, dir, &lines[3]};
    int patch = 1, align = 1, degree = 2, closed = 0, body = 0, cont[2] = {0, 0};
    double values[6] = {}, tol[3] = {0.001, 0.5, 0.02};
    tag faces[2] = {NULL_TAG, NULL_TAG}, feature = NULL_TAG;
    STEP(KX_MODL_create_thru_curves(&sections, nullptr, &patch, &align, values, &degree, &closed, &body, 0, tol, faces,
                                    cont, &feature));
    STEP(KX_MODL_replace_feat_strings(feature, 2, &raised, 1, 2));
    STEP(KX_MODL_change_offset_base_face(g_offset, g_base));
    return 0;
}

TEST(IsoTrimFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"iso-trims and sheet trims", cuts, model});
    EXPECT_EQ(r.problem, "");
    // Without a run the two strings could be empty for want of anything to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

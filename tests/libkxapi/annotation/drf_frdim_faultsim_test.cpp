// A story of the old-form folded radius under fault simulation: dimensions
// on an arc drawn in the sheet view (a point first object, the form 1 and 3
// folds, texts by mode 4), with a host error at each host call they make.
// Every run must end clean: a call that fails leaves the model as it was
// (no half-written dimension), no entity file left open, no armed frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_view_ops.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag arc = NULL_TAG, point = NULL_TAG;

void fresh_with_arc() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_frdim_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    drawing_info_record info{};
    info.size_state = KX_DRAW_CUSTOM_SIZE;
    info.size.custom_size.height = 3000, info.size.custom_size.width = 4000;
    info.drawing_scale = 1, info.units = 1, info.projection_angle = 1;
    tag drawing = NULL_TAG, matrix = NULL_TAG;
    KX_DRAW_create_drawing("SHEET1", &info, &drawing);
    KX_DRAW_open_drawing(drawing);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    KX_CSYS_create_matrix(identity, &matrix);
    arc_data a{matrix, 0.3, 2.5, {0, 0, 0}, 500};
    KX_CURVE_create_arc(&a, &arc);
    double at[3] = {1200, 300, 0};
    KX_CURVE_create_point(at, &point);
    const tag sheet = DWG_ask_drawing_view(drawing);
    KX_VIEW_convert_to_view(sheet, arc);
    KX_VIEW_convert_to_view(sheet, point);
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    KX_DRF_ask_preferences(ints, reals, radius, dia);
    ints[7] = 4;
    KX_DRF_set_preferences(ints, reals, radius, dia);
}

// A step: the call's error code as its status; an entity file left open
// is a fault of its own.
int frdim(int form, int value, const char* main, int n, const drf_text_line* lines) {
    return faultsim::step("KX_DRF_frdim", [&] {
        const double fold[3] = {700, 100, 0}, origin[3] = {260, 340, 0};
        tag t = NULL_TAG;
        int code = -1;
        KX_DRF_frdim(point, arc, form, value, fold, 200, main, n, lines, origin, &t, &code);
        if (ANN_EF_ask_state() != 0) std::abort();
        return code;
    });
}

int story() {
    const drf_text_line lines[2] = {"TYP", "2 PLACES"};
    if (int st = frdim(1, 2, "R500 MAX", 2, lines)) return st;
    return frdim(3, 40, nullptr, 1, lines);
}

TEST(DrfFrdimFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"old-form folded radius", story, fresh_with_arc});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Trim curve features and the edits of curves in place under fault
// simulation: every run with a host error at one host call ends clean (a
// failed call leaves the model, the undo marks and the live blocks as they
// were).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/kernel/curves/spline_edits.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

int trims() {
    tag part = NULL_TAG, base = NULL_TAG, bound = NULL_TAG, feature = NULL_TAG, other = NULL_TAG;
    STEP(KX_initialize());
    STEP(KX_PART_new("trims.prt", 1, &part));
    line_data l{{0, 0, 0}, {10, 0, 0}};
    STEP(KX_CURVE_create_line(&l, &base));
    line_data b{{8, -10, 0}, {8, 10, 0}};
    STEP(KX_CURVE_create_line(&b, &bound));
    line_data o{{0, 5, 0}, {10, 5, 0}};
    STEP(KX_CURVE_create_line(&o, &other));

    trim_data d{};
    int per_string[1] = {1}, dir[1] = {1};
    tag objects[1] = {base};
    d.curve = string_list{1, per_string, dir, objects};
    d.trim_type = 4;
    d.tolerances[0] = 0.001;
    d.u.one.option = 10;
    d.u.one.bound.object = bound;
    KX_MODL_vector v{};
    v.u.components[2] = 1;
    d.u.one.direction = &v;
    trim_extension_points pts{};
    int st = step("KX_CURVE_create_trim", [&] { return KX_CURVE_create_trim(&d, &pts, &feature); });
    if (st == 0) {
        trim_data back{};
        st = step("KX_CURVE_ask_trim", [&] { return KX_CURVE_ask_trim(feature, &back); });
        if (st == 0) st = step("KX_CURVE_free_trim", [&] { return KX_CURVE_free_trim(&back); });
        d.u.one.option = 11;
        if (st == 0) st = step("KX_CURVE_edit_trim", [&] { return KX_CURVE_edit_trim(feature, &d); });
    }
    if (st != 0) return st;

    double keep[3] = {0, 0, 0}, near[3] = {8, 0, 0};
    STEP(KX_CURVE_edit_trim_curve(other, bound, keep, near, 0));
    STEP(KX_CURVE_edit_length(base, 2, 4, 1, 0));
    // The update makes the trimmed line again from the shorter base.
    STEP(KX_MODL_update());

    // Curves of other kinds: an arc trimmed by a feature at a line that
    // then moves, an ellipse trimmed in place at a point, a spline
    // lengthened along its end tangent, a chain of a line and an arc
    // trimmed at both ends, and a fillet that trims a spline.
    tag matrix = NULL_TAG, arc = NULL_TAG, upper = NULL_TAG, arc_trim = NULL_TAG;
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    STEP(KX_CSYS_create_matrix(rows, &matrix));
    arc_data ad{matrix, 0.3, 1.2, {0, 0, 0}, 37};
    STEP(KX_CURVE_create_arc(&ad, &arc));
    line_data ub{{20, 0, 0}, {20, 100, 0}};
    STEP(KX_CURVE_create_line(&ub, &upper));
    trim_data at{};
    tag arc_objects[1] = {arc};
    at.curve = string_list{1, per_string, dir, arc_objects};
    at.trim_type = 4;
    at.tolerances[0] = 0.001;
    at.u.one.option = 10;
    at.u.one.bound.object = upper;
    STEP(KX_CURVE_create_trim(&at, &pts, &arc_trim));
    line_data shifted{{10, 0, 0}, {10, 100, 0}};
    STEP(KX_CURVE_edit_line_data(upper, &shifted));
    STEP(KX_MODL_update());

    tag ellipse = NULL_TAG, dot = NULL_TAG;
    conic_data cd{matrix, 2, 0, 0, M_PI / 2, {0, 0, 0}, 8, 5};
    STEP(KX_CURVE_create_conic(&cd, &ellipse));
    double foot[3] = {8 * std::cos(M_PI / 4), 5 * std::sin(M_PI / 4), 0}, keep_e[3] = {8, 0, 0};
    STEP(KX_CURVE_create_point(foot, &dot));
    STEP(KX_CURVE_edit_trim_curve(ellipse, dot, keep_e, foot, 0));

    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    double poles[16] = {0, 0, 0, 1, 3, 2, 0, 1, 6, -1, 0, 1, 10, 1, 0, 1};
    tag cubic = NULL_TAG;
    STEP(KX_MODL_create_spline(4, 4, knots, poles, &cubic, 0, 0));
    STEP(KX_CURVE_edit_length(cubic, 1, 4, 1, 1));

    tag first = NULL_TAG, bend = NULL_TAG, left = NULL_TAG, diagonal = NULL_TAG, chain_trim = NULL_TAG;
    line_data fl{{0, 20, 0}, {10, 20, 0}}, lb{{4, 15, 0}, {4, 25, 0}}, db{{10, 25, 0}, {20, 15, 0}};
    STEP(KX_CURVE_create_line(&fl, &first));
    arc_data bd{matrix, -M_PI / 2, 0, {10, 25, 0}, 5};
    STEP(KX_CURVE_create_arc(&bd, &bend));
    STEP(KX_CURVE_create_line(&lb, &left));
    STEP(KX_CURVE_create_line(&db, &diagonal));
    trim_data ct{};
    int chain_count[1] = {2};
    tag chain[2] = {first, bend};
    ct.curve = string_list{1, chain_count, dir, chain};
    ct.trim_type = 5;
    ct.tolerances[0] = 0.001;
    ct.u.two.first_option = 10;
    ct.u.two.second_option = 8;
    ct.u.two.first_bound.object = left;
    ct.u.two.second_bound.object = diagonal;
    STEP(KX_CURVE_create_trim(&ct, &pts, &chain_trim));

    tag floor = NULL_TAG, post = NULL_TAG, fillet = NULL_TAG;
    line_data fd{{30, 0, 0}, {40, 0, 0}};
    STEP(KX_CURVE_create_line(&fd, &floor));
    double straight_knots[6] = {0, 0, 0, 1, 1, 1};
    double straight[12] = {33, -2, 0, 1, 33, 4, 0, 1, 33, 10, 0, 1};
    STEP(KX_MODL_create_spline(3, 3, straight_knots, straight, &post, 0, 0));
    tag corner[2] = {floor, post};
    double centre[3] = {35, 2, 0};
    int both[2] = {1, 1};
    STEP(KX_CURVE_create_fillet(0, corner, centre, 2, both, nullptr, &fillet));

    // Splines edited in place: defining points moved, a reshape after a
    // template.
    spline_point through[4]{};
    for (int i = 0; i < 4; ++i) {
        through[i].point[0] = i;
        through[i].point[1] = i % 2;
        through[i].slope_type = through[i].crvatr_type = -1;
    }
    tag spline = NULL_TAG, templ = NULL_TAG;
    STEP(KX_CURVE_create_spline_thru_pts(3, 0, 4, through, nullptr, 1, &spline));
    int moved[2] = {1, 2};
    double places[6] = {1, 2, 0, 2, -1, 0};
    BCMMCP_data_t move{2, moved, places};
    STEP(KX_CURVE_edit_move_mult_points(spline, &move));
    STEP(KX_CURVE_create_spline_thru_pts(3, 0, 4, through, nullptr, 1, &templ));
    template_result result{};
    STEP(KX_CURVE_edit_with_template(spline, templ, &result));
    return 0;
}

TEST(TrimFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"trims", trims});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

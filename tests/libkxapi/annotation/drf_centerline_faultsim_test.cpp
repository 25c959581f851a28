// Centerlines under fault simulation, on the holed plate's top view: each
// builder (linear, circular about a centre and through three points,
// offset cylindrical and symmetrical, offset centre point), the query and
// the two numbered helpers, with a host error at each host call they make.
// Every run must end clean (no mark left, the model as before, no block),
// and after every call the drafting entity file is closed again (a call
// that leaves it open stops the process, which the simulation reports).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "host/apps/drawing/assoc.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

std::array<annotation_assoc, 4> holes{};
annotation_assoc about{}, beside{};

void fresh_with_plate() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_centerline_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledPlateDrawing d;
    kxtest::make_holed_plate_drawing(part, d);
    for (std::size_t i = 0; i < holes.size(); ++i) {
        holes[i] = annotation_assoc{};
        holes[i].object = kxtest::rim_about(d.body, kxtest::kPlateHoles[i][0], kxtest::kPlateHoles[i][1], 10);
        holes[i].object_view = d.top;
    }
    double centre[3] = {100, 50, 10}, side[3] = {100, 70, 10};
    about = beside = annotation_assoc{};
    KX_CURVE_create_point(centre, &about.object);
    KX_CURVE_create_point(side, &beside.object);
    about.object_view = beside.object_view = d.top;
}

// A step after which the entity file must be closed.
template <class F>
int closed_step(const char* call, F&& f) {
    const int st = faultsim::step(call, f);
    if (ANN_EF_ask_state() != 0) std::abort();
    return st;
}

int linear() {
    return closed_step("KX_DRF_create_linear_cline", [] {
        tag t = NULL_TAG;
        return KX_DRF_create_linear_cline(2, holes.data(), &t);
    });
}

// The circular creators share one builder: those about a centre take it
// from the centre object, the others from the first three points.
using AboutCentre = int (*)(int, const annotation_assoc*, const annotation_assoc*, tag*);
using ThroughPoints = int (*)(int, const annotation_assoc*, tag*);

int about_step(const char* call, AboutCentre make) {
    return closed_step(call, [&] {
        tag t = NULL_TAG;
        return make(2, holes.data(), &about, &t);
    });
}

int through_step(const char* call, ThroughPoints make) {
    return closed_step(call, [&] {
        tag t = NULL_TAG;
        return make(3, holes.data(), &t);
    });
}

int circular() {
    int st = 0;
    if ((st = about_step("KX_DRF_create_cpt_cline_fcir", KX_DRF_create_cpt_cline_fcir))) return st;
    if ((st = about_step("KX_DRF_create_cpt_cline_pcir", KX_DRF_create_cpt_cline_pcir))) return st;
    if ((st = about_step("KX_DRF_create_cpt_cline_fbolt", KX_DRF_create_cpt_cline_fbolt))) return st;
    if ((st = about_step("KX_DRF_create_cpt_cline_pbolt", KX_DRF_create_cpt_cline_pbolt))) return st;
    if ((st = through_step("KX_DRF_create_3pt_cline_fcir", KX_DRF_create_3pt_cline_fcir))) return st;
    if ((st = through_step("KX_DRF_create_3pt_cline_pcir", KX_DRF_create_3pt_cline_pcir))) return st;
    if ((st = through_step("KX_DRF_create_3pt_cline_fbolt", KX_DRF_create_3pt_cline_fbolt))) return st;
    return through_step("KX_DRF_create_3pt_cline_pbolt", KX_DRF_create_3pt_cline_pbolt);
}

int pairs() {
    int st = 0;
    if ((st = closed_step("KX_DRF_create_offcyl_cline_obj", [] {
             tag t = NULL_TAG;
             return KX_DRF_create_offcyl_cline_obj(&holes[0], &holes[1], &beside, &t);
         })))
        return st;
    if ((st = closed_step("KX_DRF_create_offcyl_cline_off", [] {
             tag t = NULL_TAG;
             return KX_DRF_create_offcyl_cline_off(&holes[0], &holes[3], 17.5, &t);
         })))
        return st;
    tag sym = NULL_TAG;
    if ((st = closed_step("KX_DRF_create_sym_cline",
                          [&] { return KX_DRF_create_sym_cline(&holes[1], &holes[2], &sym); })))
        return st;
    int type = 0;
    double origin[3];
    centerline_info* info = nullptr;
    st = closed_step("KX_DRF_ask_centerline_info",
                     [&] { return KX_DRF_ask_centerline_info(sym, &type, origin, &info); });
    kxtest::free_centerline_info(info);
    return st;
}

using ByDistance = int (*)(const annotation_assoc*, double, tag*);
using FromPoint = int (*)(const annotation_assoc*, const annotation_assoc*, tag*);

int distance_step(const char* call, ByDistance make) {
    return closed_step(call, [&] {
        tag t = NULL_TAG;
        return make(&holes[2], 9.5, &t);
    });
}

int point_step(const char* call, FromPoint make) {
    return closed_step(call, [&] {
        tag t = NULL_TAG;
        return make(&holes[0], &beside, &t);
    });
}

int offset_points() {
    int st = 0;
    if ((st = distance_step("KX_DRF_create_offctrpt_nx", KX_DRF_create_offctrpt_nx))) return st;
    if ((st = distance_step("KX_DRF_create_offctrpt_cx", KX_DRF_create_offctrpt_cx))) return st;
    if ((st = distance_step("KX_DRF_create_offctrpt_ny", KX_DRF_create_offctrpt_ny))) return st;
    if ((st = distance_step("KX_DRF_create_offctrpt_cy", KX_DRF_create_offctrpt_cy))) return st;
    if ((st = point_step("KX_DRF_create_offctrpt_fx", KX_DRF_create_offctrpt_fx))) return st;
    return point_step("KX_DRF_create_offctrpt_fy", KX_DRF_create_offctrpt_fy);
}

// The numbered helpers answer no status: a host error goes to the caller's
// frame, which the step arms.
int numbered() {
    int st = 0;
    if ((st = faultsim::step("kx554a_", [] {
             tag point = NULL_TAG;
             kx554a_(&holes[1].object, &point);
             return 0;
         })))
        return st;
    return faultsim::step("kx554b_", [] {
        double at[3];
        int status = -1;
        kx554b_(&about.object, at, &status);
        return 0;
    });
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfCenterlineFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfCenterlineFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_plate});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Builders, DrfCenterlineFaultSimulation,
                         ::testing::Values(Story{"linear", linear}, Story{"circular", circular},
                                           Story{"pairs", pairs}, Story{"offset_points", offset_points},
                                           Story{"numbered", numbered}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace

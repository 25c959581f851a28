// The dimension inquiries and the releases of their records under fault
// simulation, on the holed block's drawing: a horizontal dimension read
// back whole and released, a folded radius's fold, an ordinate origin with
// its associations, the dogleg of a radial dimension, and a centerline
// read back and released; a host error at each host call they make. Every
// run must end clean: a call that fails hands out no record and keeps no
// block, and a release leaves nothing of the record behind.
#include <gtest/gtest.h>

#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag horizontal = NULL_TAG, folded = NULL_TAG, origin = NULL_TAG, dogleg = NULL_TAG, centerline = NULL_TAG;

void fresh_with_dimensions() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_dim_inquiry_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    const tag rim = kxtest::rim_at(h.body, 20);
    const tag bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    const dimension_text none{nullptr, 0, nullptr};
    const double at[3] = {150, 140, 0}, fold[3] = {88.5, 192.25, 0};
    const annotation_assoc first{bottom, h.front, 1, 1, NULL_TAG, {0, 0}},
        second{bottom, h.front, 1, 2, NULL_TAG, {0, 0}};
    KX_DRF_create_horizontal_dim(&first, &second, &none, at, &horizontal);
    const annotation_assoc on_rim{rim, h.top, 3, 25, NULL_TAG, {0, 0}}, centre{rim, h.top, 2, 0, NULL_TAG, {0, 0}};
    KX_DRF_create_foldedradius_dim(&on_rim, &centre, fold, 37.5, &none, at, &folded);
    KX_DRF_create_ordinate_origin(rim, 2, 0, h.top, 4, 1, 2, &origin);
    tag margin = NULL_TAG;
    KX_DRF_create_ordinate_margin(0, 1, origin, -15, 80, 0, 0, &margin);
    KX_DRF_create_offctrpt_nx(&centre, 9.5, &centerline);
    // A radius dimension with a dogleg, as the drafting entity file writes
    // one: a broken dimension line and the arc it measures.
    host::annotation::AnnotationSpec s;
    s.type = HOST_TYPE_DIMENSION, s.subtype = 13;
    for (const std::array<double, 6>& e :
         {std::array<double, 6>{10, 10, 0, 30, 25, 0}, std::array<double, 6>{30, 25, 0, 15, 17, 0}}) {
        host::annotation::LineSpec l;
        l.ends = e;
        s.lines.push_back(l);
    }
    s.arcs.emplace_back();
    dogleg = host::annotation::build(s);
}

int story() {
    int subtype = 0;
    double at[3];
    dimension_info* info = nullptr;
    FAULTSIM_STEP(KX_DRF_ask_dim_info(horizontal, &subtype, at, &info));
    FAULTSIM_STEP(KX_DRF_free_dimension(&info));
    FAULTSIM_STEP(KX_DRF_ask_dim_info(folded, &subtype, at, &info));
    FAULTSIM_STEP(KX_DRF_free_dimension(&info));
    folded_radius_info fold{};
    FAULTSIM_STEP(KX_DRF_ask_folded_radius_info(folded, &fold));
    ordorigin_info o{};
    int num_assoc = 0;
    drf_assoc_info* assoc = nullptr;
    FAULTSIM_STEP(KX_DRF_ask_ordorigin_info(origin, &o, &num_assoc, &assoc));
    KX_free(assoc);
    dogleg_info d{};
    FAULTSIM_STEP(KX_DRF_ask_dogleg_info(dogleg, &d));
    int type = 0;
    centerline_info* c = nullptr;
    FAULTSIM_STEP(KX_DRF_ask_centerline_info(centerline, &type, at, &c));
    return faultsim::step("KX_DRF_free_centerline", [&] { return KX_DRF_free_centerline(&c); });
}

TEST(DrfDimInquiryFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"dimension inquiries", story, fresh_with_dimensions});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Tolerance-feature instances under fault simulation, on the holed block in
// its top view: an instance with its datum label on the hole's rim, one
// without a label, the instances of the feature, the feature of an
// instance and of any object, and the tag query, with a host error at each
// host call they make. Every run must end clean: no instance or label left
// by a failed call, the scratch mark released, both pools back to their
// counts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag feature = NULL_TAG, rim = NULL_TAG, top_view = NULL_TAG;

void fresh_with_block() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_instances.prt", true, &block);
    const int body = gdt_story::body_of(block);
    for (int e : host::kernel::edges_of(body)) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
        if (type == 3002 && std::abs(p[2] - 20) < 1e-6) rim = host::kernel::object_of(e);
    }
    feature = gdt_story::datum_feature(part, gdt_story::cylinder(body, 10), "A");
    top_view = VIEW_ask_tag_of_view_name(part, "TOP");
}

int instances() {
    const double origin[3] = {70, 40, 20}, point[3] = {60, 25, 20};
    tag labelled = NULL_TAG, plain = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_instance(0, feature, top_view, rim, origin, point, &labelled));
    FAULTSIM_STEP(KX_GDT_create_instance(9, feature, NULL_TAG, NULL_TAG, origin, nullptr, &plain));
    int n = 0;
    tag* tags = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_tol_feat_instance(feature, &n, &tags));
    KX_free(tags);
    tag of = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_tol_feat_of_instance(labelled, &of));
    FAULTSIM_STEP(KX_GDT_ask_tol_feat_tag(plain, &of));
    // The arrays built before an error stay the caller's: freed either way.
    tag *curves = nullptr, *annotations = nullptr;
    int nc = 0, na = 0;
    const int st = faultsim::step("KX_GDT_ask_tags",
                                  [&] { return KX_GDT_ask_tags(labelled, &curves, &nc, &annotations, &na); });
    KX_free(curves);
    KX_free(annotations);
    return st;
}

class GdtInstanceFaultSimulation : public ::testing::Test {};

TEST_F(GdtInstanceFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"instances", instances, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

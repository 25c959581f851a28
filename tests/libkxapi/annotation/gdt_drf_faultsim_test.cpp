// Datum reference frames and datums under fault simulation, on the holed
// block with datum features A, B and C and a position frame of two rows on
// the hole: frames created, set and asked, attached to the feature control
// frame, its composite made and edited, datum keywords set, and the
// inquiries, with a host error at each host call they make. Every run must
// end clean: nothing made or changed by a failed call, the undo marks as
// before, the scratch mark released, both pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, k = NULL_TAG, datum_k = NULL_TAG, fcf = NULL_TAG;

void fresh_with_frame() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_drf_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    a = gdt_story::datum_feature(part, gdt_story::plane(body, 2, -1), "A");
    b = gdt_story::datum_feature(part, gdt_story::plane(body, 0, -1), "B");
    c = gdt_story::datum_feature(part, gdt_story::plane(body, 1, -1), "C");
    // A datum feature of type 25 on the right face, whose datum takes the
    // keywords 17 to 19.
    k = gdt_story::feature(part, {gdt_story::plane(body, 0, 1)}, 25);
    TOL_FEAT_datum_data_t datum{};
    datum.kind = TOL_DATUM_IDENTIFIER;
    datum.label = const_cast<char*>("K");
    datum_k = TOL_FEAT_add_datum(k, &datum);
    // The position frame on the hole: A, B and a second row.
    TOL_FEAT_frame_data_t refs{};
    refs.references[0].datum = TOL_FEAT_ask_datum_of_feature(a);
    refs.references[1].datum = TOL_FEAT_ask_datum_of_feature(b);
    FCF_frame_t second{};
    second.zone.shape = 5;
    second.zone.value.mm = {0, 0.025, 3};
    FCF_data_t data{};
    data.characteristic = 9;
    data.first.zone.shape = 5;
    data.first.zone.value.mm = {0, 0.1, 3};
    data.first.drf = TOL_FEAT_create_drf_single(part, &refs);
    data.second = &second;
    fcf = TOL_FEAT_add_fcf(gdt_story::feature(part, {gdt_story::cylinder(body, 10)}, 1), &data);
}

int frames() {
    KX_GDT_material_modifier modifiers[] = {1};
    KX_GDT_drf_reference p{a, modifiers, 1, 0}, s{c, nullptr, 0, 0}, t{b, nullptr, 0, 2};
    const KX_GDT_drf full{const_cast<char*>("ACB"), nullptr, &p, &s, &t};
    tag drf = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_drf(&full, &drf));
    const KX_GDT_drf quick{nullptr, const_cast<char*>("A"), &p, nullptr, nullptr};
    tag other = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_drf(&quick, &other));
    const KX_GDT_drf next{nullptr, nullptr, &s, &p, nullptr};
    FAULTSIM_STEP(KX_GDT_set_drf(other, &next));
    KX_GDT_drf* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_drf(drf, &asked));
    KX_GDT_free(KX_GDT_DRF_RECORD, asked);
    FAULTSIM_STEP(KX_GDT_set_fcf_drf(fcf, drf));
    tag first = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_fcf_drf(fcf, &first));
    FAULTSIM_STEP(KX_GDT_set_composite_drf(fcf, 2));
    FAULTSIM_STEP(KX_GDT_set_composite_drf(fcf, 1));
    KX_GDT_precedence precedence = 0;
    FAULTSIM_STEP(KX_GDT_ask_composite_drf(fcf, &precedence));
    logical single = false;
    FAULTSIM_STEP(KX_GDT_is_single_datum_reference_frame(drf, &single));
    return 0;
}

int datums() {
    const int keywords[] = {17, 1, 19};
    FAULTSIM_STEP(KX_GDT_set_datum_keywords(datum_k, 3, keywords));
    const int none[] = {1};
    FAULTSIM_STEP(KX_GDT_set_datum_keywords(datum_k, 1, none));
    int n = 0;
    int* held = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_datum_keywords(datum_k, &n, &held));
    KX_free(held);
    tag* list = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_datums_of_feature(k, &n, &list));
    KX_free(list);
    tag found = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_datum_by_label("K", &found));
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_feature_of_datum(found, &feature));
    // Not supported: its answer is the clean end of the step.
    return faultsim::step("KX_GDT_add_datum_to_feature", [&] {
        const int st = KX_GDT_add_datum_to_feature(feature, found);
        return st == KX_ERR_NOT_SUPPORTED ? 0 : st;
    });
}

TEST(GdtDrfFaultSimulation, FramesEndClean) {
    const faultsim::Report r = faultsim::simulate({"datum reference frames", frames, fresh_with_frame});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtDrfFaultSimulation, DatumsEndClean) {
    const faultsim::Report r = faultsim::simulate({"datums and keywords", datums, fresh_with_frame});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

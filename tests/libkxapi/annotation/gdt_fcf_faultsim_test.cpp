// Feature control frames under fault simulation, on the holed block with
// datum features A (bottom), B (left) and C (front): the standard set, a
// composite position frame made with its feature, a frame added and
// replaced, its characteristic, references and zones changed through the
// feature, and the inquiries, with a host error at each host call they
// make. Every run must end clean: nothing made or changed by a failed call
// (the datum reference frames a conversion made go again), no mark left,
// both pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag hole = NULL_TAG, a = NULL_TAG, b = NULL_TAG, c = NULL_TAG;

void fresh_with_datums() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_fcf_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    hole = gdt_story::cylinder(body, 10);
    a = gdt_story::datum_feature(part, gdt_story::plane(body, 2, -1), "A");
    b = gdt_story::datum_feature(part, gdt_story::plane(body, 0, -1), "B");
    c = gdt_story::datum_feature(part, gdt_story::plane(body, 1, -1), "C");
}

// A frame of one row, or two with the second keeping `kept` references.
struct Frame {
    KX_GDT_tolerance_zone zones[2] = {{1, 0, NULL_TAG, 0.1, 2, 4}, {1, 0, NULL_TAG, 0.025, 3, 0}};
    KX_GDT_datum_reference refs[3] = {};
    KX_GDT_frame rows[2] = {};
    KX_GDT_fcf fcf{};
    Frame(int characteristic, tag p, tag s = NULL_TAG, tag t = NULL_TAG, int kept = 0) {
        const tag datums[3] = {p, s, t};
        KX_GDT_datum_reference** first[3] = {&rows[0].primary, &rows[0].secondary, &rows[0].tertiary};
        KX_GDT_datum_reference** second[3] = {&rows[1].primary, &rows[1].secondary, &rows[1].tertiary};
        for (int i = 0; i < 3 && datums[i] != NULL_TAG; ++i) {
            refs[i].datum = datums[i];
            *first[i] = &refs[i];
            if (i < kept) *second[i] = &refs[i];
        }
        rows[0].zone = &zones[0];
        rows[1].zone = &zones[1];
        fcf = {characteristic, kept > 0 ? 2 : 1, rows};
    }
};

void free_references(int n, KX_GDT_datum_reference* refs) {
    for (int i = 0; i < n; ++i) KX_GDT_free(KX_GDT_DATUM_REFERENCE_RECORD, &refs[i]);
    KX_free(refs);
}

int frames() {
    FAULTSIM_STEP(KX_GDT_set_tolerancing_standard(2));
    KX_GDT_standard standard = 0;
    FAULTSIM_STEP(KX_GDT_ask_tolerancing_standard(&standard));
    // A position of the hole to A, B, C with a composite row to A, B.
    tag faces[] = {hole};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    parms.pattern_type = KX_GDT_RECTANGULAR_PATTERN;
    const Frame position(9, a, b, c, 2);
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_fcf(&parms, &position.fcf, &feature));
    int n = 0;
    tag* fcfs = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_fcf_tags(feature, &n, &fcfs));
    const tag fcf = fcfs[0];
    KX_free(fcfs);
    // A perpendicularity to A added, then made a position to A and C.
    const Frame perpendicularity(7, a);
    tag added = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_add_fcf(feature, &perpendicularity.fcf, &added));
    const Frame replaced(9, a, c);
    FAULTSIM_STEP(KX_GDT_set_fcf(added, &replaced.fcf));
    FAULTSIM_STEP(KX_GDT_set_characteristic(fcf, 13));
    KX_GDT_characteristic characteristic = 0;
    FAULTSIM_STEP(KX_GDT_ask_characteristic(fcf, &characteristic));
    logical composite = false;
    FAULTSIM_STEP(KX_GDT_is_composite_tolerance(fcf, &composite));
    KX_GDT_datum_reference a_then_b[2] = {{a, nullptr, 0}, {b, nullptr, 0}};
    FAULTSIM_STEP(KX_GDT_set_datum_references(fcf, 1, 2, a_then_b));
    FAULTSIM_STEP(KX_GDT_set_datum_references(fcf, 2, 1, nullptr));
    KX_GDT_datum_reference* refs = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_datum_references(fcf, 1, &n, &refs));
    free_references(n, refs);
    // Both rows' zones, the first with a modifier.
    int kinds[] = {0};
    KX_GDT_modifiers modifiers[2] = {};
    modifiers[0].num_modifiers = 1;
    modifiers[0].modifier_kinds = kinds;
    const KX_GDT_tolerance_zone zones[2] = {{0, 0, NULL_TAG, 0.2, 2, 1}, {2, 0, NULL_TAG, 0.05, 2, 4}};
    FAULTSIM_STEP(KX_GDT_set_tolerance_zones(fcf, 2, zones, modifiers));
    KX_GDT_tolerance_zone* zone = nullptr;
    KX_GDT_modifiers* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_tolerance_zone(fcf, 1, &zone, &asked));
    KX_free(zone);
    KX_GDT_free(KX_GDT_MODIFIERS_RECORD, asked);
    KX_free(asked);
    KX_GDT_fcf* record = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_fcf_parms(fcf, &record));
    KX_GDT_free(KX_GDT_FCF_RECORD, record);
    KX_free(record);
    tag* referencers = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_datum_referencers(a, &n, &referencers));
    KX_free(referencers);
    KX_GDT_tolerance_type* types = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_tolerance_types(feature, &n, &types));
    KX_free(types);
    return 0;
}

TEST(GdtFcfFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"frames", frames, fresh_with_datums});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

// Datums under fault simulation, on the holed block: datum identifiers
// created and added, a multiple datum created and changed, identifiers
// changed on a feature and on a datum object, a label set, a datum removed,
// and the inquiries, with a host error at each host call they make. Every
// run must end clean: nothing made or changed by a failed call, the
// scratch mark released, both pools back to their counts.
#include <gtest/gtest.h>

#include <string>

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

tag bottom = NULL_TAG, front = NULL_TAG, plain = NULL_TAG, b = NULL_TAG, datum_b = NULL_TAG;

void fresh_with_block() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_datum_story.prt", false, &block);
    const int body = gdt_story::body_of(block);
    bottom = gdt_story::plane(body, 2, -1);
    front = gdt_story::plane(body, 1, -1);
    // A tolerance feature without a datum on the top face, and datum
    // feature B on the left face.
    plain = gdt_story::feature(part, {gdt_story::plane(body, 2, 1)});
    b = gdt_story::feature(part, {gdt_story::plane(body, 0, -1)});
    TOL_FEAT_datum_data_t datum{};
    datum.kind = TOL_DATUM_IDENTIFIER;
    datum.label = const_cast<char*>("B");
    datum_b = TOL_FEAT_add_datum(b, &datum);
}

KX_GDT_feature_parms on(tag* face) {
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = face;
    parms.pattern_type = KX_GDT_RADIAL_PATTERN;
    return parms;
}

int datums() {
    tag a = NULL_TAG, ab = NULL_TAG;
    KX_GDT_datum_ident_parms ident_a{const_cast<char*>("A"), 3, 0}, ident_b{const_cast<char*>("E"), 0, 0};
    KX_GDT_feature_parms on_bottom = on(&bottom), on_front = on(&front);
    if (int st = faultsim::step("KX_GDT_create_datum_identifier",
                                [&] { return KX_GDT_create_datum_identifier(&on_bottom, &ident_a, &a); }))
        return st;
    tag members[] = {a, b};
    KX_GDT_datum_multiple_parms m{2, members, 5};
    if (int st = faultsim::step("KX_GDT_create_datum_multiple",
                                [&] { return KX_GDT_create_datum_multiple(&on_front, &m, &ab); }))
        return st;
    KX_GDT_datum_ident_parms ident_c{const_cast<char*>("C"), 0, 0};
    if (int st = faultsim::step("KX_GDT_add_datum_identifier",
                                [&] { return KX_GDT_add_datum_identifier(plain, &ident_c); }))
        return st;
    KX_GDT_datum_ident_parms ident_d{const_cast<char*>("D"), 1, 0};
    if (int st = faultsim::step("KX_GDT_set_datum_identifier",
                                [&] { return KX_GDT_set_datum_identifier(a, &ident_d); }))
        return st;
    if (int st = faultsim::step("KX_GDT_set_datum_identifier",
                                [&] { return KX_GDT_set_datum_identifier(datum_b, &ident_b); }))
        return st;
    tag three[] = {plain, a, b};
    KX_GDT_datum_multiple_parms m3{3, three, 0};
    if (int st = faultsim::step("KX_GDT_set_datum_multiple", [&] { return KX_GDT_set_datum_multiple(ab, &m3); }))
        return st;
    if (int st = faultsim::step("KX_GDT_set_datum_label", [&] { return KX_GDT_set_datum_label(ab, "ABC"); }))
        return st;
    KX_GDT_datum_ident_parms* ident = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_datum_ident_parms", [&] { return KX_GDT_ask_datum_ident_parms(a, &ident); }))
        return st;
    KX_GDT_free(KX_GDT_DATUM_IDENT_PARMS_RECORD, ident);
    KX_free(ident);
    KX_GDT_datum_multiple_parms* multiple = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_datum_multiple_parms",
                                [&] { return KX_GDT_ask_datum_multiple_parms(ab, &multiple); }))
        return st;
    KX_GDT_free(KX_GDT_DATUM_REFERENCE_RECORD, multiple);
    KX_free(multiple);
    char* label = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_label_of_datum", [&] { return KX_GDT_ask_label_of_datum(ab, &label); }))
        return st;
    KX_free(label);
    tag found = NULL_TAG;
    if (int st = faultsim::step("KX_GDT_ask_datum_of_label", [&] { return KX_GDT_ask_datum_of_label("C", &found); }))
        return st;
    return faultsim::step("KX_GDT_set_datum_identifier", [&] { return KX_GDT_set_datum_identifier(b, nullptr); });
}

TEST(GdtDatumFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"datums", datums, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

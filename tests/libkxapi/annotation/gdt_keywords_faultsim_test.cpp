// Keywords and appended text under fault simulation, on the holed block: a
// keyword's text read and set, user keywords looked up, and the lines of a
// frame and of a tolerance feature's size tolerance set and read, with a
// host error at each host call they make. Every run must end clean: a
// failed call changes no text and leaves no mark, both pools back to their
// counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/control/tolerancing.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag part = NULL_TAG, fcf = NULL_TAG, hole = NULL_TAG;

void fresh_with_frame() {
    unsigned int block = 0;
    part = gdt_story::block_part("gdt_keywords_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    host::control::add_tolerancing_keyword(part, 21, "SHIFT", "DATUM SHIFT");
    const tag top = gdt_story::feature(part, {gdt_story::plane(body, 2, 1)});
    FCF_data_t f{};
    f.characteristic = 3;
    f.first.zone.shape = 5;
    f.first.zone.value.no_expression = 1;
    f.first.zone.value.mm = {0, 0.05, 2};
    fcf = TOL_FEAT_add_fcf(top, &f);
    hole = gdt_story::feature(part, {gdt_story::cylinder(body, 10)});
    gdt_story::set_size_tolerance(hole, 0.05, -0.02);
}

int keywords_and_lines() {
    logical user = 0;
    if (int st = faultsim::step("KX_GDT_is_user_defined_keyword",
                                [&] { return KX_GDT_is_user_defined_keyword(part, 21, &user); }))
        return st;
    char* name = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_keyword_name", [&] { return KX_GDT_ask_keyword_name(part, 4, &name); }))
        return st;
    KX_free(name);
    if (int st = faultsim::step("KX_GDT_set_keyword_text",
                                [&] { return KX_GDT_set_keyword_text(part, "THRU", "THRU ALL"); }))
        return st;
    if (int st = faultsim::step("KX_GDT_set_keyword_text",
                                [&] { return KX_GDT_set_keyword_text(part, "SHIFT", "SHIFTED"); }))
        return st;
    char* text = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_keyword_text", [&] { return KX_GDT_ask_keyword_text(part, "THRU", &text); }))
        return st;
    KX_free(text);
    const char* lines[] = {"2X", "BOTH SIDES", "TYP"};
    if (int st = faultsim::step("KX_GDT_set_appended_text",
                                [&] { return KX_GDT_set_appended_text(fcf, 2, 3, lines); }))
        return st;
    if (int st = faultsim::step("KX_GDT_set_appended_text",
                                [&] { return KX_GDT_set_appended_text(fcf, 2, 1, lines + 2); }))
        return st;
    if (int st = faultsim::step("KX_GDT_set_appended_text",
                                [&] { return KX_GDT_set_appended_text(hole, 0, 2, lines); }))
        return st;
    int count = 0;
    char** got = nullptr;
    if (int st = faultsim::step("KX_GDT_ask_appended_text",
                                [&] { return KX_GDT_ask_appended_text(hole, 0, &count, &got); }))
        return st;
    for (int i = 0; i < count; ++i) KX_free(got[i]);
    KX_free(got);
    const int st =
        faultsim::step("KX_GDT_ask_appended_text", [&] { return KX_GDT_ask_appended_text(fcf, 2, &count, &got); });
    for (int i = 0; i < count; ++i) KX_free(got[i]);
    KX_free(got);
    return st;
}

TEST(GdtKeywordsFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"keywords and lines", keywords_and_lines, fresh_with_frame});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

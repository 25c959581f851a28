// Symbol-font files and file symbols under fault simulation: the current
// file created, set by name, by the customer default and to jq_default.sbf
// and asked; a symbol defined from three lines, placed at an angle,
// mirrored, read back, embedded into a note and its fonts listed, with a
// host error at each host call they make. Every run must end clean, and
// after every call the symbol-font file is closed again (a call that
// leaves it open stops the process, which the simulation reports).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/apps/annotation/symbol_fonts.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag lines[3] = {};
tag anchor = NULL_TAG;
tag note = NULL_TAG;

tag make_line(double x1, double y1, double x2, double y2) {
    line_data l{{x1, y1, 0}, {x2, y2, 0}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&l, &t);
    return t;
}

void fresh_with_objects() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_symbol_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    lines[0] = make_line(2, 3, 2, 15);
    lines[1] = make_line(2, 15, 12, 12);
    lines[2] = make_line(12, 12, 2, 9);
    double at[3] = {31.5, -12.25, 0};
    KX_CURVE_create_point(at, &anchor);
    const char* texts[] = {"NOTE"};
    const double origin[3] = {40, 20, 0};
    KX_DRF_create_note(1, texts, origin, 0, &note);
    host::preferences::set_customer_default(0, "SymbolFontFile", "sym.sbf");
}

// A step after which no symbol-font file may be left open.
template <class F>
int closed_step(const char* call, F&& f) {
    const int st = faultsim::step(call, f);
    if (!host::symbol_fonts::open_file().empty()) std::abort();
    return st;
}

int files() {
    int st = 0;
    if ((st = closed_step("KX_DRF_create_sbf_file", [] { return KX_DRF_create_sbf_file("jq_default.sbf"); })))
        return st;
    if ((st = closed_step("KX_DRF_create_sbf_file", [] { return KX_DRF_create_sbf_file("sym.sbf"); }))) return st;
    if ((st = closed_step("KX_DRF_set_jqdefault_sbf_file", [] { return KX_DRF_set_jqdefault_sbf_file(); }))) return st;
    if ((st = closed_step("KX_DRF_set_specified_sbf_file", [] { return KX_DRF_set_specified_sbf_file("sym.sbf"); })))
        return st;
    if ((st = closed_step("KX_DRF_set_customer_sbf_file", [] { return KX_DRF_set_customer_sbf_file(); }))) return st;
    return closed_step("KX_DRF_ask_sbf_file", [] {
        char name[SBF_NAME_CHARS + 1];
        return KX_DRF_ask_sbf_file(name);
    });
}

int symbols() {
    int st = 0;
    if ((st = closed_step("KX_DRF_create_sbf_file", [] { return KX_DRF_create_sbf_file("sym.sbf"); }))) return st;
    const double a[3] = {2, 3, 0}, b[3] = {12, 3, 0};
    if ((st = closed_step("KX_DRF_create_symbol_font",
                          [&] { return KX_DRF_create_symbol_font("FLAG", -2, a, b, 3, lines); })))
        return st;
    symbol_create_data d{};
    if ((st = closed_step("KX_DRF_init_symbol_create_data", [&] { return KX_DRF_init_symbol_create_data(&d); })))
        return st;
    std::strcpy(d.symbol_name, "FLAG");
    d.anchor_point = anchor;
    d.angle = 30;
    d.length = 10;
    d.height = 4;
    tag symbol = NULL_TAG;
    if ((st = closed_step("KX_DRF_place_symbol", [&] { return KX_DRF_place_symbol(&d, true, false, &symbol); })))
        return st;
    if ((st = closed_step("KX_DRF_ask_symbol_data", [&] {
             symbol_data s{};
             return KX_DRF_ask_symbol_data(symbol, &s);
         })))
        return st;
    if ((st = closed_step("KX_DRF_ask_symbol_mirror_and_flip", [&] {
             logical mirror = false, flip = false;
             return KX_DRF_ask_symbol_mirror_and_flip(symbol, &mirror, &flip);
         })))
        return st;
    if ((st = closed_step("KX_DRF_is_sbf_symbol", [&] {
             logical is_sbf = false;
             return KX_DRF_is_sbf_symbol(symbol, &is_sbf);
         })))
        return st;
    if ((st = closed_step("KX_DRF_add_symbol_to_object", [&] { return KX_DRF_add_symbol_to_object(&d, note); })))
        return st;
    return closed_step("KX_DRF_ask_symbols_used", [&] {
        int count = 0, fonts[512];
        return KX_DRF_ask_symbols_used(note, &count, fonts);
    });
}

TEST(DrfSymbolFaultSimulation, FilesEndClean) {
    const faultsim::Report r = faultsim::simulate({"symbol files", files, fresh_with_objects});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(DrfSymbolFaultSimulation, SymbolsEndClean) {
    const faultsim::Report r = faultsim::simulate({"file symbols", symbols, fresh_with_objects});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

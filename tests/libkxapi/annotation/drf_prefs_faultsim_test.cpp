// A story of the drafting preferences under fault simulation: the current
// settings asked, changed in every block (symbol texts, a font, the
// crosshatch material from the default file, sizes and angles) and set
// again through the old entry; a note's own record asked and set. A host
// error at any host call must leave the settings and the note as they were
// (the model check compares the part's file, which keeps both), with no
// open file, leaked block or armed frame.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag note = NULL_TAG;
int font = 0;

void fresh_with_note() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_prefs_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    font = JQFONT_add_font("leroy", JQFONT_ask_fte_tag_of_part(part));
    const char* texts[] = {"HOLE", "DIA 20"};
    const double origin[3] = {130, 220, 0};
    KX_DRF_create_note(2, texts, origin, 0, &note);
}

int story() {
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE], diameter[KX_DRF_SYMBOL_TEXT_SIZE];
    if (int st = step("KX_DRF_ask_preferences", [&] { return KX_DRF_ask_preferences(ints, reals, radius, diameter); }))
        return st;
    if (int st = step("uc5520", [&] { return uc5520(ints, reals, radius, diameter); })) return st;
    ints[0] = 3, ints[15] = ints[15] == 2 ? 3 : 2, ints[25] = 1, ints[26] = font, ints[31] = 3, ints[79] = font;
    ints[17] = 3, ints[18] = 4, ints[93] = 1, ints[13] = 4, ints[20] = 1;
    std::snprintf(radius, sizeof radius, "%s", "RADIUS-LONG");
    reals[0] = 12.5, reals[1] = 0.1, reals[2] = -0.05, reals[3] = 17.5, reals[4] = 2.75, reals[11] = 62.5;
    reals[13] = 0, reals[27] = 190.2, reals[33] = 1.25;
    if (int st = step("KX_DRF_set_preferences", [&] { return KX_DRF_set_preferences(ints, reals, radius, diameter); }))
        return st;
    ints[31] = -999, ints[17] = 5, reals[10] = 6.5;
    if (int st = step("uc5521", [&] { return uc5521(ints, reals, radius, diameter); })) return st;
    if (int st = step("KX_DRF_ask_object_preferences",
                      [&] { return KX_DRF_ask_object_preferences(note, ints, reals, radius, diameter); }))
        return st;
    reals[4] = 7.0, ints[18] = 3;
    std::snprintf(diameter, sizeof diameter, "%s", "DM");
    return step("KX_DRF_set_object_preferences",
                [&] { return KX_DRF_set_object_preferences(note, ints, reals, radius, diameter); });
}

TEST(DrfPrefsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"drafting preferences", story, fresh_with_note});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

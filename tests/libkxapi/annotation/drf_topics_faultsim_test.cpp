// A story of the drafting preference topics under fault simulation: every
// topic record set with valid values (the crosshatch file read for the
// hatch record), the small global settings and a note (made beforehand)
// made vertical, with a
// host error at each host call they make. Every run must end clean, and a
// set that failed must leave every topic as it read before it: the story
// reads all seven records before each set and again after a failed one,
// and stops its process with a message when they differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/apps/drawing/tabular_notes.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// The set-up and the story take no arguments, so what they share stands here. The test writes the
// path before the simulation starts; the set-up writes the font numbers and the note that the
// story uses.
std::string hatch_path;
int thin = 0, bold = 0;
tag note = NULL_TAG;

// The part becomes the work part before the rest, because the lettering set later takes only fonts
// that the work part has. The fonts go into that part's table, and their numbers are kept for the
// story.
void fresh_with_fonts() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_topics_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
    thin = JQFONT_add_font("thin", table);
    bold = JQFONT_add_font("bold", table);
    const char* texts[] = {"NOTE"};
    const double origin[3] = {130, 220, 0};
    KX_DRF_create_note(1, texts, origin, 0, &note);
}

// The seven records and the two small settings stand in one type, so a single memcmp compares them
// together.
struct Topics {
    dimension_preferences dimension;
    line_arrow_preferences line_arrow;
    lettering_preferences lettering;
    symbol_preferences symbol;
    units_format_preferences units;
    diameter_radius_preferences diameter_radius;
    hatch_fill_preferences hatch;
    int text_above_leader;
    logical suppress;
};

// Every record into zeroed memory: 0, or the first failed ask's status.
int read_all(Topics& t) {
    // Zeroing covers the padding and the bytes that an ask does not write. Without it two readings
    // of the same settings could differ in the memcmp.
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    // The nine asks run in the order written, even after one has failed, because the list is
    // complete before the loop looks at it.
    const int statuses[] = {
        KX_DRF_ask_dimension_preferences(&t.dimension), KX_DRF_ask_line_arrow_preferences(&t.line_arrow),
        KX_DRF_ask_lettering_preferences(&t.lettering), KX_DRF_ask_symbol_preferences(&t.symbol),
        KX_DRF_ask_units_format_preferences(&t.units),  KX_DRF_ask_diameter_radius_preferences(&t.diameter_radius),
        KX_DRF_ask_hatch_fill_preferences(&t.hatch),    KX_DRF_ask_text_above_leader(&t.text_above_leader),
        KX_DRF_ask_suppress_pre_zeros(&t.suppress)};
    for (int st : statuses)
        if (st != 0) return st;
    return 0;
}

// A set as a step between two readings: a failed set that changed a
// setting stops the process, which the simulation reports.
template <class F>
int set_step(const char* call, F&& set) {
    Topics before;
    // The first reading is a step of its own, and when it fails the set is not tried: there would
    // be nothing to compare with afterwards.
    if (int st = step("read_all", [&] { return read_all(before); })) return st;
    const int st = step(call, set);
    if (st == 0) return 0;
    Topics after;
    // The second reading is made directly, not as a step. The two are compared only when it
    // succeeded, because a failed reading leaves zeros that would look like a change.
    if (read_all(after) == 0 && std::memcmp(&before, &after, sizeof before) != 0) {
        std::fprintf(stderr, "%s failed with %d and changed the settings\n", call, st);
        std::abort();
    }
    return st;
}

// Each ask once as a step of its own (a query: any status is taken, the
// run goes on), the object asks on the note.
void walk_asks() {
    Topics t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    step("KX_DRF_ask_dimension_preferences", [&] { return KX_DRF_ask_dimension_preferences(&t.dimension); });
    step("KX_DRF_ask_line_arrow_preferences", [&] { return KX_DRF_ask_line_arrow_preferences(&t.line_arrow); });
    step("KX_DRF_ask_lettering_preferences", [&] { return KX_DRF_ask_lettering_preferences(&t.lettering); });
    step("KX_DRF_ask_symbol_preferences", [&] { return KX_DRF_ask_symbol_preferences(&t.symbol); });
    step("KX_DRF_ask_units_format_preferences", [&] { return KX_DRF_ask_units_format_preferences(&t.units); });
    step("KX_DRF_ask_diameter_radius_preferences",
         [&] { return KX_DRF_ask_diameter_radius_preferences(&t.diameter_radius); });
    step("KX_DRF_ask_hatch_fill_preferences", [&] { return KX_DRF_ask_hatch_fill_preferences(&t.hatch); });
    step("KX_DRF_ask_text_above_leader", [&] { return KX_DRF_ask_text_above_leader(&t.text_above_leader); });
    step("KX_DRF_ask_suppress_pre_zeros", [&] { return KX_DRF_ask_suppress_pre_zeros(&t.suppress); });
    // These outputs are not looked at. A note is no angular dimension, so some of the object asks
    // refuse it or leave their output alone, and that must not end the walk.
    int value = 0, tolerance_units = 0;
    logical flag = 0;
    step("KX_DRF_ask_obj_text_above_ldr", [&] { return KX_DRF_ask_obj_text_above_ldr(note, &value); });
    step("KX_DRF_ask_obj_suppress_pre_zeros", [&] { return KX_DRF_ask_obj_suppress_pre_zeros(note, &flag); });
    step("KX_DRF_ask_ang_obj_suppress_zeros", [&] { return KX_DRF_ask_ang_obj_suppress_zeros(note, &value); });
    step("KX_DRF_ask_ang_obj_units_format",
         [&] { return KX_DRF_ask_ang_obj_units_format(note, &value, &tolerance_units); });
    step("KX_DRF_ask_vertical_note", [&] { return KX_DRF_ask_vertical_note(note, &flag); });
}

// The asks come first and cannot end the story; after them the first set that fails ends it with
// its status. A later set therefore runs on the settings that the earlier ones stored.
int story() {
    walk_asks();
    dimension_preferences d{};
    d.tolerance_type = 7;
    // Gives tolerance values from 0.0125 to 0.075 and decimal places from 2 to 7, inside the 0 to
    // 9 that the record takes.
    for (int i = 0; i < 6; ++i) d.tolerance_values[i] = 0.0125 * (i + 1), d.decimal_places[i] = i + 2;
    d.fraction_denominators[0] = 32, d.fraction_denominators[1] = 8;
    d.text_arrow_placement = 2, d.extension_line_display = 3, d.arrow_display = 4;
    d.zero_tolerance_shown = 1, d.dimension_orientation = 4, d.chamfer_angle = 37.5;
    if (int st = set_step("KX_DRF_set_dimension_preferences", [&] { return KX_DRF_set_dimension_preferences(&d); }))
        return st;

    line_arrow_preferences la{};
    // Types 1 and 4 are both filled. A filled type next to an open one such as 0 would be refused
    // before any host store was reached.
    la.first_arrow_type = 1, la.second_arrow_type = 4, la.leader_location = 2;
    la.arrowhead_length = 4.25, la.arrowhead_angle = 27.5, la.dot_diameter = 1.375, la.stub_length = 0;
    la.text_to_line_distance = 0.875, la.line_past_arrow_distance = 2.625, la.oblique_angle = 12.5;
    la.first_position_to_line_distance = 1.125, la.second_position_to_line_distance = 2.375;
    // Gives the colours 3, 34, 65, 96, 127 and 158, the fonts 1 to 6 and the widths 1, 2, 3, 1, 2,
    // 3, inside the limits of 216, 7 and 3.
    for (int i = 0; i < 6; ++i) la.lines[i] = {3 + 31 * i, 1 + i, 1 + i % 3};
    if (int st = set_step("KX_DRF_set_line_arrow_preferences", [&] { return KX_DRF_set_line_arrow_preferences(&la); }))
        return st;

    lettering_preferences le{};
    le.text_alignment = 6, le.horizontal_justification = 3, le.frame_height_factor = 1.625, le.text_angle = 15.25;
    // The last three numbers of each group are colour, font and width. The fonts come from the
    // set-up, apart from the 0 in the tolerance text, which is Blockfont.
    le.dimension_text = {3.125, 0.875, 1.25, 1.375, {9, thin, 2}};
    le.appended_text = {2.75, 1.125, 0.625, 1.875, {14, bold, 1}};
    le.tolerance_text = {1.875, 0.5, 0.75, 2.125, {3, 0, 3}};
    le.general_text = {4.5, 1.75, 1.125, 1.25, {120, bold, 2}};
    if (int st = set_step("KX_DRF_set_lettering_preferences", [&] { return KX_DRF_set_lettering_preferences(&le); }))
        return st;

    symbol_preferences sy{};
    sy.id_symbol_size = 6.375;
    for (int i = 0; i < 6; ++i) sy.lines[i] = {5 + 40 * i, 7 - i, 3 - i % 3};
    // This line's font is not held to the line fonts 1 to 7, so 42 is a valid value here and in no
    // other line.
    sy.lines[2].font = 42;
    if (int st = set_step("KX_DRF_set_symbol_preferences", [&] { return KX_DRF_set_symbol_preferences(&sy); }))
        return st;

    units_format_preferences u{};
    u.linear_units = 4, u.linear_fraction_type = 3, u.decimal_point = 2, u.leading_zeros_shown = 1;
    u.tolerance_placement = 3, u.angular_nominal_format = 2, u.angular_tolerance_format = 3;
    u.angular_suppress_zeros = 4, u.dual_format = 5, u.dual_units = 2, u.dual_fraction_type = 4;
    if (int st =
            set_step("KX_DRF_set_units_format_preferences", [&] { return KX_DRF_set_units_format_preferences(&u); }))
        return st;

    diameter_radius_preferences dr{};
    // Kind 3 takes the caller's own text, so the two strings copied below are really converted and
    // stored.
    dr.diameter_symbol_kind = 3, dr.radius_symbol_kind = 3, dr.placement = 4, dr.text_above_leader = 7;
    std::strcpy(dr.diameter_symbol, "DM");
    std::strcpy(dr.radius_symbol, "RR");
    dr.symbol_to_text_distance = 1.875, dr.folded_radius_angle = 33.5;
    if (int st = set_step("KX_DRF_set_diameter_radius_preferences",
                          [&] { return KX_DRF_set_diameter_radius_preferences(&dr); }))
        return st;

    hatch_fill_preferences h{};
    h.hatch_distance = 2.625, h.hatch_angle = 22.5, h.hatch_tolerance = 0.0375;
    // The copy does not check the length: the temporary path and its terminator have to fit the
    // field.
    std::strcpy(h.file_name, hatch_path.c_str());
    // Written unlike the file's "BRONZE" on purpose of the lookup, which ignores case.
    std::strcpy(h.material, "Bronze");
    h.fill_material = 6, h.fill_scale = 1.375, h.fill_angle = 17.5, h.color = 101, h.width = 2;
    if (int st = set_step("KX_DRF_set_hatch_fill_preferences", [&] { return KX_DRF_set_hatch_fill_preferences(&h); }))
        return st;

    // Both settings are also fields of records set above: 5 replaces the 7 of the diameter and
    // radius record, and 1 replaces the 4 in angular_suppress_zeros. Each call thus makes a real
    // change that a failure has to take back.
    if (int st = set_step("KX_DRF_set_text_above_leader", [] { return KX_DRF_set_text_above_leader(5); })) return st;
    if (int st = set_step("KX_DRF_set_suppress_pre_zeros", [] { return KX_DRF_set_suppress_pre_zeros(1); })) return st;

    // A plain step, because this is a property of the note and the Topics readings do not hold it.
    return step("KX_DRF_set_vertical_note", [&] { return KX_DRF_set_vertical_note(note, 1); });
}

TEST(DrfTopicsFaultSimulation, EveryRunEndsCleanAndAFailedSetChangesNothing) {
    // The process number in the name keeps test processes that run side by side from sharing the
    // file.
    const auto path = std::filesystem::path(testing::TempDir()) / (std::to_string(getpid()) + "_topics_story.def");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the simulation reads it.
    std::ofstream(path) << "1 IRON 45 3 1\n2 STEEL 45 2.5 1 135 2.5\n7 BRONZE 30 1.75 2\n";
    hatch_path = path.string();
    const faultsim::Report r = faultsim::simulate({"drafting preference topics", story, fresh_with_fonts});
    std::filesystem::remove(path);
    EXPECT_EQ(r.problem, "");
    // A simulation that made no run would report no fault either, so the count is checked as well.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

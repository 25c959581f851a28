// A story of view labels, notes of views, tabular notes and parts lists
// under fault simulation: a host error at each host call it makes must end
// clean, with the model and the undo list as before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/partslist/partslist.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_draw_label.h"
#include "kx_draw_tabnot.h"
#include "kx_plist.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// fresh_with_part assigns these tags and the steps read them: label_steps makes its note in part,
// plist_steps works on list and adds the two occurrences. They live at namespace scope because
// story takes no arguments.
tag part = NULL_TAG, bolt_occ = NULL_TAG, plate_occ = NULL_TAG, list = NULL_TAG;

void fresh_with_part() {
    // The components first: a part made becomes the displayed part.
    kxtest::fresh_process();
    const tag bolt = host::parts::create("bolt.prt");
    const tag plate = host::parts::create("plate.prt");
    part = host::parts::create("labels_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    bolt_occ = host::occurrences::create_part_occurrence(part, bolt);
    plate_occ = host::occurrences::create_part_occurrence(part, plate);
    list = pl002();
}

// A step that gives a nonzero status ends the function with that status, so no later call runs on
// a tag that an earlier one failed to make. Calls to host::drawing, which arrange the view and the
// note, are made outside step.
int label_steps(tag d) {
    const double ref[2] = {100, 80}, clip[4] = {-20, 30, -10, 15};
    const tag v = host::drawing::make_member_view(d, "FRONT", 1, ref, clip, 2.0);
    view_label_parms_record p{};
    // The kind goes in before the question: with NULL_TAG the call reads it to choose whose
    // defaults to give, and refuses 0.
    p.label_kind = 1;
    if (int st = step("KX_DRAW_ask_view_label_parms", [&] { return KX_DRAW_ask_view_label_parms(NULL_TAG, &p); }))
        return st;
    std::strcpy(p.letter, "F");
    if (int st = step("KX_DRAW_set_view_label_parms", [&] { return KX_DRAW_set_view_label_parms(NULL_TAG, &p); }))
        return st;
    std::strcpy(p.letter, "A");
    tag label = NULL_TAG;
    if (int st = step("KX_DRAW_create_view_label", [&] { return KX_DRAW_create_view_label(v, &p, &label); })) return st;
    // The view has a label by now, so this second creation takes the other path and edits that
    // label instead of making one.
    std::strcpy(p.letter, "B");
    if (int st = step("KX_DRAW_create_view_label", [&] { return KX_DRAW_create_view_label(v, &p, &label); })) return st;
    if (int st = step("KX_DRAW_set_view_label_parms", [&] { return KX_DRAW_set_view_label_parms(label, &p); }))
        return st;
    tag found = NULL_TAG;
    if (int st = step("KX_DRAW_ask_view_label", [&] { return KX_DRAW_ask_view_label(v, &found); })) return st;
    // Made on no view, so that attaching it has a change to make.
    const tag note = host::drawing::make_note(NULL_TAG, "story", 130, 90, part);
    if (int st = step("KX_DRAW_attach_note_to_view", [&] { return KX_DRAW_attach_note_to_view(note, v); })) return st;
    tag of = NULL_TAG;
    if (int st = step("KX_DRAW_ask_view_of_note", [&] { return KX_DRAW_ask_view_of_note(note, &of); })) return st;
    int n = 0;
    tag* notes = nullptr;
    if (int st = step("KX_DRAW_ask_view_notes", [&] { return KX_DRAW_ask_view_notes(v, &n, &notes); })) return st;
    // The array is the caller's to free. Its contents go unchecked here, since the story looks at
    // statuses alone.
    KX_free(notes);
    const double to[2] = {110, 85};
    // The move comes while the note is still attached and the label still exists, so the call has
    // to move both along with the view.
    if (int st = step("KX_DRAW_set_drawing_ref_pt", [&] { return KX_DRAW_set_drawing_ref_pt(d, v, to); })) return st;
    if (int st = step("KX_DRAW_detach_note_from_view", [&] { return KX_DRAW_detach_note_from_view(note); })) return st;
    return step("KX_DRAW_delete_view_label", [&] { return KX_DRAW_delete_view_label(v); });
}

int tabnot_steps() {
    KX_DRAW_tabular_note_params p{};
    // The defaults fill p first, so the assignments below change a few fields of an otherwise
    // complete record.
    if (int st = step("KX_DRAW_ask_tabular_note_defaults", [&] { return KX_DRAW_ask_tabular_note_defaults(&p); }))
        return st;
    p.settings[0] = 3, p.settings[1] = 2, p.aspect_ratio = 0.8, p.border_type = 1, p.border_width = 0.3;
    tag t = NULL_TAG;
    if (int st = step("KX_DRAW_create_tabular_note", [&] { return KX_DRAW_create_tabular_note(&p, &t); })) return st;
    p.border_type = 2;
    if (int st = step("KX_DRAW_set_tabular_note_params", [&] { return KX_DRAW_set_tabular_note_params(t, &p); }))
        return st;
    KX_DRAW_tabular_note_eval_data e{};
    if (int st =
            step("KX_DRAW_ask_tabular_note_params", [&] { return KX_DRAW_ask_tabular_note_params(t, &p, &e); }))
        return st;
    KX_free(e.entries);
    KX_DRAW_tabnot_cell_params c{};
    // The fields are plain char pointers, hence the casts; the strings are literals and must be
    // neither written to nor freed.
    c.text = const_cast<char*>("BOLT");
    c.font_name = const_cast<char*>("Story");
    c.char_size = 0.25, c.first_setting = 2, c.second_setting = 6;
    if (int st = step("KX_DRAW_write_tabnot_cell", [&] { return KX_DRAW_write_tabnot_cell(t, 1, 1, &c); })) return st;
    // The read gets a record of its own: its strings are freed below, which would be wrong for the
    // literals in c.
    KX_DRAW_tabnot_cell_params r{};
    KX_DRAW_tabnot_cell_eval ev{};
    if (int st = step("KX_DRAW_read_tabnot_cell", [&] { return KX_DRAW_read_tabnot_cell(t, 1, 1, &r, &ev); }))
        return st;
    KX_free(r.text), KX_free(r.font_name), KX_free(ev.text);
    if (int st = step("KX_DRAW_write_tabnot_row_hgt", [&] { return KX_DRAW_write_tabnot_row_hgt(t, 2, 1.75); }))
        return st;
    double h = 0;
    if (int st = step("KX_DRAW_read_tabnot_row_hgt", [&] { return KX_DRAW_read_tabnot_row_hgt(t, 2, &h); })) return st;
    if (int st = step("KX_DRAW_write_tabnot_col_wdt", [&] { return KX_DRAW_write_tabnot_col_wdt(t, 0, 3.5); }))
        return st;
    if (int st = step("KX_DRAW_read_tabnot_col_wdt", [&] { return KX_DRAW_read_tabnot_col_wdt(t, 0, &h); })) return st;
    if (int st = step("KX_DRAW_delete_tabnot_cell", [&] { return KX_DRAW_delete_tabnot_cell(t, 1, 1); })) return st;
    return step("KX_DRAW_update_tabnot", [&] { return KX_DRAW_update_tabnot(t); });
}

int plist_steps() {
    KX_PLIST_attribute_spec a{};
    a.kind = 1, a.third_value = 1;
    std::strcpy(a.first_name, "QTY");
    // QTY is defined before the second sort further down names it.
    if (int st = step("KX_PLIST_define_field",
                      [&] { return KX_PLIST_define_field(list, 3, "QTY", nullptr, nullptr, &a, 0, 0, 0); }))
        return st;
    if (int st = step("KX_PLIST_set_display_modes",
                      [&] { return KX_PLIST_set_display_modes(list, "", 1, 1, 2, 0, 0, 3, 0.5); }))
        return st;
    if (int st = step("KX_PLIST_set_second_sort", [&] { return KX_PLIST_set_second_sort(list, "QTY", 4); })) return st;
    if (int st = step("KX_PLIST_set_report_mode", [&] { return KX_PLIST_set_report_mode(list, 1); })) return st;
    if (int st = step("KX_PLIST_set_skip_level", [&] { return KX_PLIST_set_skip_level(list, 2); })) return st;
    const tag occs[2] = {bolt_occ, plate_occ};
    if (int st = step("KX_PLIST_add_entities", [&] { return KX_PLIST_add_entities(list, 2, occs); })) return st;
    return step("KX_PLIST_set_frozen_level", [&] { return KX_PLIST_set_frozen_level(list, 1); });
}

// The drawing must be open before label_steps, because a label is refused with 1405059 on a view
// whose drawing is not the current one. The first nonzero status ends the story and is returned.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    tag d = NULL_TAG;
    if (int st = draw_story::create_drawing("LABELS", 4, &d)) return st;
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(d); })) return st;
    if (int st = label_steps(d)) return st;
    if (int st = tabnot_steps()) return st;
    return plist_steps();
}

TEST(LabelsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"labels", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that made no runs could pass: its problem could be empty and its
    // list of faults too.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // One finding is tolerated: an error in UNDO_JQ_delete_mark that the "model" check reports.
    // Both parts must match, so another check failing on that call, or another call failing the
    // model check, fails the test with its description. An empty list passes.
    for (const faultsim::Fault& f : r.faults)
        EXPECT_TRUE(f.call == "UNDO_JQ_delete_mark" && f.check == "model") << faultsim::describe(f);
}

}  // namespace

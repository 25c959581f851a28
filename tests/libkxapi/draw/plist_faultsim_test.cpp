// A story of a parts list under fault simulation, walking the parts-list
// functions that arm no frame of their own: they run under the program's
// own handler, which a host error reaches by a jump. Every run must end
// clean, with the model as before a call that failed.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/apps/partslist/partslist.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_plist.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Runs one story of a parts list, from making the list to removing its entries, over and over
// under simulated faults. Each run starts from a fresh process state with new parts and
// occurrences, and each call is a named step whose non-zero status ends the story. Calls that need
// the program's handler go through handled(), which takes a plain function without arguments; the
// small wrappers therefore pass their tags through these variables. They are valid for one run:
// the setup and the early steps write them before later steps read them.
tag part = NULL_TAG, bolt_occ = NULL_TAG, nut_occ = NULL_TAG, list = NULL_TAG, note = NULL_TAG;

// The process state is reset first, since whatever was made before it belongs to the previous run.
// list and note are not reset here; the story's own steps set them.
void fresh_with_part() {
    kxtest::fresh_process();
    const tag bolt = host::parts::create("bolt.prt");
    const tag nut = host::parts::create("nut.prt");
    part = host::parts::create("plist_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    bolt_occ = host::occurrences::create_part_occurrence(part, bolt);
    nut_occ = host::occurrences::create_part_occurrence(part, nut);
}

std::jmp_buf g_jump;
// Kept outside handled() because a local changed after setjmp has no reliable value after the jump
// unless it is volatile, and the cancel call needs this number then.
volatile int g_handler = -1;

// A call under the program's own handler: its status, or the code of a
// host error that jumped back. Nothing here has a destructor.
int handled(int (*f)()) {
    // setjmp answers 0 when first called and non-zero when a host error jumps back, which leads to
    // the code below the block.
    if (setjmp(g_jump) == 0) {
        g_handler = KX_ERROR_set_handler(g_jump);
        // Without a handler f must not run, as a host error would have nowhere to jump; there is
        // nothing to cancel either.
        if (g_handler == -1) return -1;
        const int st = f();
        KX_ERROR_cancel_handler(g_handler);
        return st;
    }
    // The jump skipped the cancel above, so the handler is cancelled here; each one that was set
    // is cancelled once on either path.
    KX_ERROR_cancel_handler(g_handler);
    return KX_ERROR_ask_failure_code();
}

int ask_tag() {
    list = KX_PLIST_ask_tag();
    return list != NULL_TAG ? 0 : -1;
}
int remove_field() { return KX_PLIST_remove_field(list, 2); }
int set_fit_rules() {
    static const KX_PLIST_fit_rules_t rules{3, 2};
    return KX_PLIST_set_fit_rules(list, &rules);
}
// Width mode 2 is even, so the factor 3.5 passes although it is above 1; height mode 1 is odd and
// needs its 0.6 within that limit.
int set_fit_char_sizes() { return KX_PLIST_set_fit_char_sizes(list, 1, 2, 0.6, 3.5); }
int set_column_modes() { return KX_PLIST_set_column_modes(list, 3, -1, 2); }
int list_it() {
    (void)KX_PLIST_list(list);  // answers the device
    return 0;
}
int create_note() {
    static const double at[3] = {210, 60, 0};
    return KX_PLIST_create_note(list, at, &note);
}
int ask_tag_of_note() { return KX_PLIST_ask_tag_of_note(list) == note ? 0 : -1; }
int remove_entity() {
    // Filled on each call and not by an initialiser: a static is initialised once and would keep
    // the first run's tags.
    static tag both[2];
    both[0] = bolt_occ, both[1] = nut_occ;
    return KX_PLIST_remove_entity(list, 2, both);
}

int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    if (int st = step("KX_PLIST_ask_tag", [] { return handled(ask_tag); })) return st;
    KX_PLIST_attribute_spec a{};
    a.kind = 1, a.third_value = 1;
    std::strcpy(a.first_name, "PART_NAME");
    // Called without handled(), as are the other steps that take locals of the story; the lambda
    // can then capture a by reference.
    if (int st = step("KX_PLIST_define_field",
                      [&] { return KX_PLIST_define_field(list, 1, "PART", nullptr, nullptr, &a, 0, 0, 0); }))
        return st;
    std::strcpy(a.first_name, "QTY");
    if (int st = step("KX_PLIST_define_field",
                      [&] { return KX_PLIST_define_field(list, 2, "QTY", nullptr, nullptr, &a, 0, 0, 0); }))
        return st;
    // Takes away the QTY column defined just before, so the listing and the note below work with
    // the PART column alone.
    if (int st = step("KX_PLIST_remove_field", [] { return handled(remove_field); })) return st;
    if (int st = step("KX_PLIST_set_fit_rules", [] { return handled(set_fit_rules); })) return st;
    if (int st = step("KX_PLIST_set_fit_char_sizes", [] { return handled(set_fit_char_sizes); })) return st;
    if (int st = step("KX_PLIST_set_display_modes",
                      [] { return KX_PLIST_set_display_modes(list, "PARTS", 3, 0, 2, 1, 10, 1, 1.0); }))
        return st;
    if (int st = step("KX_PLIST_set_column_modes", [] { return handled(set_column_modes); })) return st;
    const tag occs[2] = {bolt_occ, nut_occ};
    if (int st = step("KX_PLIST_add_entities", [&] { return KX_PLIST_add_entities(list, 2, occs); })) return st;
    if (int st = step("KX_PLIST_list", [] { return handled(list_it); })) return st;
    if (int st = step("KX_PLIST_create_note", [] { return handled(create_note); })) return st;
    if (int st = step("KX_PLIST_ask_tag_of_note", [] { return handled(ask_tag_of_note); })) return st;
    return step("KX_PLIST_remove_entity", [] { return handled(remove_entity); });
}

TEST(PlistFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"parts lists", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that made no runs would pass for lack of faults.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace

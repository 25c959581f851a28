// A story of the text substring queries under fault simulation: the count
// and the get on a note with a structured group (a run, a group's part, a
// line chosen among the note's lines), with a host error at each host call
// they make. Every run must end clean; and a query that answered 0 must
// have given back its render table and the line's texts: the story stops
// its process with a message when one is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag note = NULL_TAG;
int texts_before = 0;
OM_class_t render_table_class = 0;

// Render tables alive, counted without a host call (the story's own checks
// get no injected error).
int render_tables() {
    int n = 0;
    for (unsigned int t : host::objects::live_objects()) {
        const host::objects::Object* o = host::objects::find(t);
        n += o && o->cls == render_table_class;
    }
    return n;
}

void fresh_with_note() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_substring_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    const char* lines[] = {"ab$a<Qc!de>f", "<Rg!hi>"};
    const double origin[3] = {130, 220, 0};
    KX_DRF_create_note(2, lines, origin, 0, &note);
    render_table_class = OM_ask_class_of_name("ANN_render_table_c");
}

// A query as a step: when it answers 0, nothing it made may be left.
template <class F>
int query_step(const char* call, F&& query) {
    const int st = step(call, query);
    if (st == 0 && (render_tables() != 0 || host::text::live_texts() != texts_before)) {
        std::fprintf(stderr, "%s answered 0 and left %d render tables, %d texts\n", call, render_tables(),
                     host::text::live_texts() - texts_before);
        std::abort();
    }
    return st;
}

int story() {
    texts_before = host::text::live_texts();
    const KX_DRF_text_source_t source{note, {0, 0}, 0, 0};
    int line = 1, count = 0;
    if (int st = query_step("KX_DRF_count_text_substring",
                            [&] { return KX_DRF_count_text_substring(&line, &source, &count); }))
        return st;
    int type = 0, length = 0;
    char text[KX_DRF_SUBSTRING_TEXT_MAX];
    double position[2], sizes[6];
    for (int number : {1, 5}) {
        if (int st = query_step("KX_DRF_get_text_substring", [&] {
                return KX_DRF_get_text_substring(&line, &source, &number, &type, &length, text, position, sizes);
            }))
            return st;
    }
    line = 2;
    int number = 3;
    return query_step("KX_DRF_get_text_substring", [&] {
        return KX_DRF_get_text_substring(&line, &source, &number, &type, &length, text, position, sizes);
    });
}

TEST(DrfSubstringFaultSimulation, EveryRunEndsCleanAndGivesBackWhatItMade) {
    const faultsim::Report r = faultsim::simulate({"text substring queries", story, fresh_with_note});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Not a fault: an error raised as the host deletes the render table
    // leaves that table with the host (it kept it, as a failed release of a
    // block keeps the block); the query fails with the error's code.
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (f.call == "OM_delete_object" && f.check == "model") not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "") << faultsim::describe(r);
}

}  // namespace

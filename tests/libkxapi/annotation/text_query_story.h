// What the fault-simulation stories of the annotation text queries share: a
// fresh process with one note, a query run as a story's step that must give
// back the render table and the line texts it made when it answers 0, and
// the judgement of the report.
#ifndef TESTS_LIBKXAPI_ANNOTATION_TEXT_QUERY_STORY_H
#define TESTS_LIBKXAPI_ANNOTATION_TEXT_QUERY_STORY_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace text_query_story {

inline tag note = NULL_TAG;
inline int texts_before = 0;
inline OM_class_t render_table_class = 0;

// A fresh process whose work part holds one note of the lines.
inline void fresh_process_with_note(const char* part_file, int count, const char* const* lines) {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create(part_file);
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    const double origin[3] = {130, 220, 0};
    KX_DRF_create_note(count, lines, origin, 0, &note);
    render_table_class = OM_ask_class_of_name("ANN_render_table_c");
}

// Render tables alive, counted without a host call (the story's own checks
// get no injected error).
inline int render_tables() {
    int n = 0;
    for (unsigned int t : host::objects::live_objects()) {
        const host::objects::Object* o = host::objects::find(t);
        n += o && o->cls == render_table_class;
    }
    return n;
}

// A query as a step: when it answers 0, nothing it made may be left.
template <class F>
int query_step(const char* call, F&& query) {
    const int st = faultsim::step(call, query);
    if (st == 0 && (render_tables() != 0 || host::text::live_texts() != texts_before)) {
        std::fprintf(stderr, "%s answered 0 and left %d render tables, %d texts\n", call, render_tables(),
                     host::text::live_texts() - texts_before);
        std::abort();
    }
    return st;
}

// Every run ended clean. Not a fault: an error raised as the host deletes
// the render table leaves that table with the host (it kept it, as a failed
// release of a block keeps the block); the query fails with the error's
// code.
inline void expect_clean(const faultsim::Report& r) {
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (f.call == "OM_delete_object" && f.check == "model") not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "") << faultsim::describe(r);
}

}  // namespace text_query_story

#endif

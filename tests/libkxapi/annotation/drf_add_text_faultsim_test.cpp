// Text addition, the associative expression and the drafting common
// settings under fault simulation, on the holed block: two lines added
// below the horizontal dimension along the top face's front edge, one
// added above a note with the offset, the dimension's expression asked and
// the note's settings loaded, with a host error at each host call they
// make. Every run must end clean: the entity file closed, no temporary
// data or other block left, no mark, the model as before a failed call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag dimension = NULL_TAG, note = NULL_TAG;

void fresh_with_annotations() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_add_text_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    const tag edge = kxtest::straight_edge(d.body, {0, 0, 20}, {100, 0, 20});
    const annotation_assoc a{edge, d.top, 1, 1, NULL_TAG, {0, 0}}, b{edge, d.top, 1, 2, NULL_TAG, {0, 0}};
    const dimension_text none{nullptr, 0, nullptr};
    const double origin[3] = {100, 230, 0};
    KX_DRF_create_horizontal_dim(&a, &b, &none, origin, &dimension);
    const char* texts[] = {"NOTE", "OF TWO LINES"};
    const double at[3] = {60, 40, 0};
    KX_DRF_create_note(2, texts, at, 0, &note);
}

// An entity file left open after a call is a fault of the run: it stops
// the process, which the simulation reports.
int add(tag object, int text_type, int location, int placement, int offset, std::initializer_list<const char*> lines) {
    const auto l = kxtest::lines_of(lines);
    const KX_DRF_text_source_t source{object, {0, 0}, 18, 0};
    const int n = static_cast<int>(l.size());
    const int st =
        KX_DRF_add_to_dimension(&object, nullptr, &source, &text_type, &location, &placement, &offset, &n, l[0]);
    if (ANN_EF_ask_state() != 0) {
        std::fprintf(stderr, "the entity file is left open (status %d)\n", st);
        std::abort();
    }
    return st;
}

int text_addition() {
    int st = 0;
    if ((st = faultsim::step("KX_DRF_add_to_dimension", [] { return add(dimension, 20, 3, 2, 1, {"2X", "THRU"}); })))
        return st;
    return faultsim::step("KX_DRF_add_to_dimension", [] { return add(note, 29, 1, 3, 1, {"ABOVE"}); });
}

int expression_and_settings() {
    int st = 0;
    if ((st = faultsim::step("KX_DRF_ask_assoc_exp", [] {
             tag exp = NULL_TAG;
             return KX_DRF_ask_assoc_exp(dimension, &exp);
         })))
        return st;
    return faultsim::step("KX_DRF_set_draft_common", [] { return KX_DRF_set_draft_common(&note); });
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfAddTextFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfAddTextFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_annotations});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Calls, DrfAddTextFaultSimulation,
                         ::testing::Values(Story{"text_addition", text_addition},
                                           Story{"expression_and_settings", expression_and_settings}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace

// A story of the text bar and divider queries under fault simulation: the
// bars of a line with an overline, an underline left open and a T group
// holding an R group, and a divider of a framed line and a line chosen
// among the note's lines, with a host error at each host call they make.
// Every run must end clean; and a query that answered 0 must have given
// back its render table and the line's texts: the story stops its process
// with a message when one is left.
#include "tests/libkxapi/annotation/text_query_story.h"

namespace {

using namespace text_query_story;

void fresh_with_note() {
    const char* lines[] = {"a<B>bc<B>d<U>e<T<Rf!g>!h>", "<&70><+>POS<+>0.1<+>A<+><&90>"};
    fresh_process_with_note("drf_bars_story.prt", 2, lines);
}

int story() {
    texts_before = host::text::live_texts();
    const KX_DRF_text_source_t source{note, {0, 0}, 0, 0};
    int line = 1, num_bars = 0;
    int types[KX_DRF_TEXT_BARS_MAX], ranges[KX_DRF_TEXT_BARS_MAX][2];
    double ends[KX_DRF_TEXT_BARS_MAX][4];
    if (int st = query_step("KX_DRF_get_text_bars",
                            [&] { return KX_DRF_get_text_bars(&line, &source, &num_bars, types, ranges, ends); }))
        return st;
    line = 2;
    double start[2], end[2];
    for (int number : {2, 6}) {
        if (int st = query_step("KX_DRF_get_symbol_divider", [&] {
                return KX_DRF_get_symbol_divider(&line, &source, &number, start, end);
            }))
            return st;
    }
    return 0;
}

TEST(DrfBarsFaultSimulation, EveryRunEndsCleanAndGivesBackWhatItMade) {
    const faultsim::Report r = faultsim::simulate({"text bar and divider queries", story, fresh_with_note});
    expect_clean(r);
}

}  // namespace

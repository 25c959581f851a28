// A story of the text substring queries under fault simulation: the count
// and the get on a note with a structured group (a run, a group's part, a
// line chosen among the note's lines), with a host error at each host call
// they make. Every run must end clean; and a query that answered 0 must
// have given back its render table and the line's texts: the story stops
// its process with a message when one is left.
#include "tests/libkxapi/annotation/text_query_story.h"

namespace {

using namespace text_query_story;

void fresh_with_note() {
    const char* lines[] = {"ab$a<Qc!de>f", "<Rg!hi>"};
    fresh_process_with_note("drf_substring_story.prt", 2, lines);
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
    expect_clean(r);
}

}  // namespace

// The text substring queries: count the substrings of a line, then get the
// last one (the walk over the whole line). Goal: linear in the text walked.
//   - one line of 132 characters holding 60 substrings (runs of two and
//     three letters, each followed by an escape);
//   - N notes of one short line each ("ab$ac<Qd!e>"), N = 2 500 and
//     10 000: four times the notes should take about four times as long.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/shipped_host.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "libkxapi/core/kx_session.h"

namespace {

tag fresh_part() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const tag part = host::parts::create("substrings.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    return part;
}

tag make_note(const std::string& line) {
    const char* lines[] = {line.c_str()};
    const double origin[3] = {130, 220, 0};
    tag note = NULL_TAG;
    KX_DRF_create_note(1, lines, origin, 0, &note);
    return note;
}

// Counts the substrings of the note's line, then gets the last one.
void count_and_get_last(tag note) {
    const KX_DRF_text_source_t source{note, {0, 0}, 0, 0};
    int line = 1, count = 0, type = 0, length = 0;
    char text[KX_DRF_SUBSTRING_TEXT_MAX];
    double position[2], sizes[6];
    KX_DRF_count_text_substring(&line, &source, &count);
    KX_DRF_get_text_substring(&line, &source, &count, &type, &length, text, position, sizes);
    benchmark::DoNotOptimize(position[0]);
}

// 30 runs (12 of three letters, 18 of two) each followed by an escape:
// 60 substrings, 132 characters.
std::string long_line() {
    std::string line;
    for (int i = 0; i < 30; ++i) line += std::string(i < 12 ? "abc" : "de") + "$a";
    return line;
}

void BM_substrings_of_a_long_line(benchmark::State& state) {
    fresh_part();
    const tag note = make_note(long_line());
    for (auto _ : state) count_and_get_last(note);
    state.SetItemsProcessed(state.iterations() * 132);  // characters walked
}
BENCHMARK(BM_substrings_of_a_long_line)->Unit(benchmark::kMicrosecond);

void BM_substrings_of_many_notes(benchmark::State& state) {
    fresh_part();
    std::vector<tag> notes;
    for (int i = 0; i < state.range(0); ++i) notes.push_back(make_note("ab$ac<Qd!e>"));
    for (auto _ : state)
        for (tag note : notes) count_and_get_last(note);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_substrings_of_many_notes)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

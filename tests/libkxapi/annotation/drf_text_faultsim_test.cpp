// A story of the annotation text lines under fault simulation: caller
// strings into host texts, text lines into drafting text arrays in both
// forms, and the frame normal form, with a host error at each host call
// they make. Every run must end clean: no leaked text or block, no armed
// frame. The functions that raise to the caller's frame run under a frame
// of the story's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "libkxapi/annotation/kx_drf_text.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

void fresh_text_part() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_text_story.prt");
    host::parts::set_work_part(part);
}

// Gives a block or a text back to the host; a raise there (the run's
// injected error) leaves it with the host, as a failed release does.
void give_back_block(void* block) {
    (void)host::control::raised_code([&] { SM_free(block); });
}
void give_back_text(KX_TEXT_p_t text) {
    (void)host::control::raised_code([&] { TEXT_free(text); });
}

std::vector<char> story_lines(std::initializer_list<const char*> lines) {
    std::vector<char> out(lines.size() * KX_DRF_TEXT_LINE_SIZE, '\0');
    std::size_t i = 0;
    for (const char* l : lines) std::strcpy(out.data() + KX_DRF_TEXT_LINE_SIZE * i++, l);
    return out;
}

int text_story() {
    const char* strings[] = {"HOLE", "DIA 20", "THRU"};
    int count = 0;
    KX_TEXT_p_t* texts = nullptr;
    const int st = step("convert_caller_texts", [&] { return convert_caller_texts(3, strings, &count, &texts); });
    for (int i = 0; i < count; ++i) give_back_text(texts[i]);
    give_back_block(texts);
    if (st) return st;

    const std::vector<char> plain = story_lines({"M10x1.5", "THRU 2 HOLES"});
    std::vector<int> array(KX_DRF_TEXT_ARRAY_WORDS(2));
    int used = 0;
    if (int s = step("convert_text_lines", [&] {
            return host::caught([&] { convert_text_lines(0, 2, plain.data(), &used, array.data()); });
        }))
        return s;
    const std::vector<char> frame = story_lines({"<&70><+>0.05<+>A<+>", "B<&90>"});
    if (int s = step("convert_text_lines", [&] {
            return host::caught([&] { convert_text_lines(1, 2, frame.data(), &used, array.data()); });
        }))
        return s;

    char** normal = nullptr;
    const int s = step("normalize_frame_text",
                       [&] { return host::caught([&] { normalize_frame_text(2, frame.data(), &normal); }); });
    if (normal) {
        for (int i = 0; i < 2; ++i) give_back_block(normal[i]);
        give_back_block(normal);
    }
    return s;
}

TEST(DrfTextFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"annotation text lines", text_story, fresh_text_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

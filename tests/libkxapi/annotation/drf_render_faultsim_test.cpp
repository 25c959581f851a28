// A story of rendering under fault simulation: a note's text drawn twice
// (two strings, then one that has its end character) and an arrowhead,
// through callbacks that count what they get, with a host error at each
// host call they make. Every run must end clean; after every call the font
// override is off and no render table is left, and the texts made for the
// call are freed when it went through: the story stops its process with a message otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/annotation/rendering.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;
namespace ha = host::annotation;

tag note = NULL_TAG;
int texts_before = 0;
int drawn = 0;

void fresh_with_note() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_render_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    const char* lines[] = {"HOLE", "2X"};
    const double origin[3] = {41.5, 17.25, 0};
    KX_DRF_create_note(2, lines, origin, 0, &note);
}

// The override may stay on only when switching it off was the call that
// failed (the host kept its setting, as a failed release keeps a block).
bool override_left_on() {
    if (!ha::override_font_on()) return false;
    const auto calls = host::control::calls("ANN_DISP_set_override_font_setting");
    return calls.empty() || calls.back().arg[0] != 0;
}

template <class F>
int render_step(const char* call, F&& render) {
    const int st = step(call, render);
    // A text whose release got the error stays with the host: texts are
    // counted after a call that went through.
    const bool texts_left = st == 0 && host::text::live_texts() != texts_before;
    if (override_left_on() || ha::render_tables() != 0 || texts_left) {
        std::fprintf(stderr, "%s (status %d) left the override %d, %d render tables, %d texts\n", call, st,
                     ha::override_font_on() ? 1 : 0, ha::render_tables(), host::text::live_texts() - texts_before);
        std::abort();
    }
    return st;
}

render_callbacks counting() {
    render_callbacks cb{};
    cb.begin = [](void* c) { ++*static_cast<int*>(c); };
    cb.end = [](void* c) { ++*static_cast<int*>(c); };
    cb.polyline = [](int, const double*, int, void* c, int, int) { ++*static_cast<int*>(c); };
    cb.filled_polygon = [](int, const double*, void* c) { ++*static_cast<int*>(c); };
    cb.move_to = [](const double*, void* c) { ++*static_cast<int*>(c); };
    return cb;
}

int story() {
    texts_before = host::text::live_texts();
    const render_callbacks cb = counting();
    render_text_info info{};
    info.position[0] = 41.5, info.position[1] = 17.25;
    info.second[0] = 40, info.second[1] = 16;
    const char* two[] = {"HOLE", "2X"};
    if (int st = render_step("KX_DRF_render_text",
                             [&] { return KX_DRF_render_text(NULL_TAG, note, 2, two, &info, &cb, &drawn); }))
        return st;
    const char* ended[] = {"HOLE\x03"};
    if (int st = render_step("KX_DRF_render_text",
                             [&] { return KX_DRF_render_text(NULL_TAG, note, 1, ended, &info, &cb, &drawn); }))
        return st;
    const drf_arrow_info arrow{1, 1, 1, {30.0, 12.0, 0.0}, 0.35, 0.5, 1.2, 3.5};
    return render_step("KX_DRF_render_arrowhead",
                       [&] { return KX_DRF_render_arrowhead(NULL_TAG, note, &arrow, false, &cb, &drawn); });
}

TEST(DrfRenderFaultSimulation, EveryRunEndsCleanWithTheOverrideOffAndNoTableLeft) {
    const faultsim::Report r = faultsim::simulate({"rendering through callbacks", story, fresh_with_note});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

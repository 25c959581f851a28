// A story of the text annotation creators under fault simulation: a note,
// a label, an id symbol, a feature control frame, a text block and the old
// entries on the holed block's top view, with a host error at each host
// call they make. Every run must end clean: no leaked text or block, no
// armed frame, no half-made object. Kept as designed: an object that was
// made stays when the regeneration of its display fails afterwards. The
// note creator has no frame of its own; it runs under the story's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using kxtest::lines_of;

using faultsim::step;

tag top = NULL_TAG, rim = NULL_TAG;

void fresh_with_views() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_create_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    top = h.top;
    rim = kxtest::rim_at(h.body, 20);
}

// The entries without a result: a failure they swallow shows as a new
// line on the host log, which the story takes as their failed status.
template <class F>
int logged_step(const char* entry, F&& f) {
    return step(entry, [&] {
        const std::size_t before = host::control::log_lines().size();
        f();
        return host::control::log_lines().size() != before;
    });
}

int story() {
    const double origin[3] = {130, 220, 0}, leader[3] = {120, 210, 0};
    const char* texts[] = {"HOLE", "DIA 20"};
    tag note = NULL_TAG;
    if (int st = step("KX_DRF_create_note", [&] {
            int answer = 0;
            const int raised = host::caught([&] { answer = KX_DRF_create_note(2, texts, origin, 0, &note); });
            return raised != 0 ? raised : answer;
        }))
        return st;
    annotation_assoc a{rim, top, 3, 0, NULL_TAG, {0, 0}};
    const auto lines = lines_of({"RIM", "2X"});
    tag label = NULL_TAG;
    if (int st = step("KX_DRF_create_label",
                      [&] { return KX_DRF_create_label(2, lines.data(), origin, 1, &a, leader, &label); }))
        return st;
    tag symbol = NULL_TAG;
    if (int st = step("KX_DRF_create_id_symbol",
                      [&] { return KX_DRF_create_id_symbol(2, "1", "2", origin, 2, 1, &a, leader, &symbol); }))
        return st;
    const auto frame_lines = lines_of({"<&70><+>POS<+>", "A<&90>"});
    tag frame = NULL_TAG;
    if (int st = step("KX_DRF_create_gdt_symbol", [&] {
            return KX_DRF_create_gdt_symbol(2, frame_lines.data(), origin, 3, 1, &a, leader, 2, &frame);
        }))
        return st;
    int kind = 5, n = 2;
    const double at[2] = {10, 20};
    if (int st = step("KX_DRF_cre_text_block",
                      [&] { return KX_DRF_cre_text_block(&frame, &kind, at, &n, frame_lines.data()); }))
        return st;
    tag old = NULL_TAG;
    if (int st = logged_step("uc5540", [&] { uc5540(2, lines.data(), origin, &old); })) return st;
    if (int st = step("uc5541", [&] { return uc5541(1, lines.data(), origin, 1, rim, leader, &old); })) return st;
    if (int st = step("uc5542", [&] { return uc5542(4, "A", "B", origin, 2, 2, NULL_TAG, leader, &old); })) return st;
    return logged_step("uc5543", [&] { uc5543(2, frame_lines.data(), origin, 2, 1, rim, leader, 0, &old); });
}

TEST(DrfCreateFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"text annotation creators", story, fresh_with_views});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Kept as designed: an object made stays when a step after it fails
    // (freeing the texts and the creation data, regenerating the display).
    std::vector<faultsim::Fault> kept;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "model" && (f.call == "SM_free" || f.call == "TEXT_free" || f.call == "ANN_LABEL_free_data" ||
                                   f.call == "ANN_GDT_free_data" || f.call == "DSS_REGEN_regen_object"))
            kept.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, kept), "") << faultsim::describe(r);
}

}  // namespace

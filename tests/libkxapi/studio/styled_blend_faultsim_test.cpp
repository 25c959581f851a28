// Styled blends under fault simulation: every run with a host error at one
// host call ends clean (a failed creation or edit leaves the model, the
// undo marks and the live blocks as they were).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "tests/libkxapi/studio/styled_blend_fixture.h"
#include "tests/support/faultsim.h"

namespace {

unsigned int g_top = 0, g_front = 0;
// The record's blocks, made before the story (no host call of the story
// runs outside its steps).
tag *g_faces_1 = nullptr, *g_faces_2 = nullptr;
string_list *g_string_1 = nullptr, *g_string_2 = nullptr;

tag by_box(const std::vector<int>& candidates, const double want[6]) {
    for (int e : candidates) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && std::abs(box[i] - want[i]) < 1e-6;
        if (same) return host::kernel::object_of(e);
    }
    return NULL_TAG;
}

// A line of the work part, made through the host (the story's start runs
// before the library is initialised).
tag host_line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double ends[6] = {x0, y0, z0, x1, y1, z1};
    unsigned int t = 0;
    ES_create_line_in_part(0, ends, &t);
    return t;
}

// A 100 x 50 x 20 block made through the host as a feature; its top and
// front faces.
void styled_blend_start(bool strings) {
    const auto made = fresh_host_block("styled_blend_story.prt");
    const int body = host::kernel::entity_of(FREC_ask_body(made.second));
    const double top[6] = {0, 0, 20, 100, 50, 20}, front[6] = {0, 0, 0, 100, 0, 20};
    g_top = by_box(host::kernel::faces_of(body), top);
    g_front = by_box(host::kernel::faces_of(body), front);
    g_faces_1 = static_cast<tag*>(SM_alloc(sizeof(tag)));
    g_faces_1[0] = g_top;
    g_faces_2 = static_cast<tag*>(SM_alloc(sizeof(tag)));
    g_faces_2[0] = g_front;
    // Only a form-0 record holds strings (and its free gives them back):
    // lines 2 from the edge on the top and 3 below it on the front, the
    // setbacks measured from them.
    g_string_1 = strings ? string_of({host_line(0, 2, 20, 30, 2, 20), host_line(30, 2, 20, 100, 2, 20)}) : nullptr;
    g_string_2 = strings ? string_of({host_line(0, 0, 17, 30, 0, 17), host_line(30, 0, 17, 100, 0, 17)}) : nullptr;
    host::control::clear_journal();
}
void form_0_start() { styled_blend_start(true); }
void form_1_start() { styled_blend_start(false); }

void fill(styled_blend_data* r, int type) {
    r->type = type;
    r->faces_1 = g_faces_1;
    r->num_faces_1 = 1;
    r->faces_2 = g_faces_2;
    r->num_faces_2 = 1;
    r->shape_1.value_1 = 5;
    r->shape_2.value_1 = 10;
    if (type == 0) {
        r->string_1 = g_string_1;
        r->string_2 = g_string_2;
    } else {
        r->law_1.type = r->law_2.type = 1;
        std::strcpy(r->law_1.text_1, "5");
        std::strcpy(r->law_1.text_2, "10");
        std::strcpy(r->law_2.text_1, "4");
        std::strcpy(r->law_2.text_2, "6");
    }
}

int styled_blend_story(int type) {
    FAULTSIM_STEP(KX_initialize());
    styled_blend_data* r = nullptr;
    FAULTSIM_STEP(KX_STUDIO_init_styled_blend(&r));
    fill(r, type);
    tag feature = NULL_TAG;
    int st = faultsim::step("KX_STUDIO_create_styled_blend", [&] { return KX_STUDIO_create_styled_blend(r, &feature); });
    if (st != 0) {
        KX_STUDIO_free_styled_blend(&r);
        return st;
    }
    st = faultsim::step("KX_STUDIO_ask_styled_blend", [&] { return KX_STUDIO_ask_styled_blend(feature, r); });
    if (st == 0) {
        r->shape_2.value_1 = 8;
        if (type == 0) r->shape_2.type = 1, r->shape_2.value_2 = 2;  // 8 and 2 beyond string 2
        if (type == 1) std::strcpy(r->law_2.text_2, "7");
        st = faultsim::step("KX_STUDIO_edit_styled_blend", [&] { return KX_STUDIO_edit_styled_blend(r, feature); });
    }
    const int freed = faultsim::step("KX_STUDIO_free_styled_blend", [&] { return KX_STUDIO_free_styled_blend(&r); });
    return st != 0 ? st : freed;
}

void expect_clean(const char* name, int (*story)(), void (*start)()) {
    const faultsim::Report report = faultsim::simulate(faultsim::Story{name, story, start});
    EXPECT_EQ(report.problem, "");
    EXPECT_GT(report.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(report), "");
}

TEST(StyledBlendFaultSimulation, FormZeroRunsEndClean) {
    expect_clean("styled_blend_form_0", [] { return styled_blend_story(0); }, form_0_start);
}
TEST(StyledBlendFaultSimulation, FormOneRunsEndClean) {
    expect_clean("styled_blend_form_1", [] { return styled_blend_story(1); }, form_1_start);
}

}  // namespace

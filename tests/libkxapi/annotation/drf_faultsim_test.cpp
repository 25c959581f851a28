// A story of the drafting internals under fault simulation: the
// conversion, every inquiry and the arrow inquiry on annotations of the
// holed block's views, with a host error at each host call they make.
// Every run must end clean: no leaked block, no armed frame, the model as
// before a call that failed. The functions that raise to the caller's frame
// run under a frame of the story's own.
#include <gtest/gtest.h>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;
namespace ha = host::annotation;

// Set by fresh_with_views and read by story: two views, two straight edges of the block, and a
// label and a dimension built on them. The story takes no arguments, so these handles are its only
// way to the model, and the set-up has to run first.
tag top = NULL_TAG, front = NULL_TAG, bottom = NULL_TAG, along_y = NULL_TAG, label = NULL_TAG, dim = NULL_TAG;

// Builds the model from nothing, so that no tag of an earlier run is carried over. The part is
// made display and work part before the layout and the drawing are made in it.
void fresh_with_views() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    top = h.top, front = h.front;
    bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    along_y = kxtest::straight_edge(h.body, {0, 0, 20}, {0, 50, 20});
    // The label carries two of each kind of record: associativities at 0 and 100 on the same edge,
    // leaders, lines, arcs and arrows. The story tests its inquiries against that count, so a
    // change here must be matched by the 2s there.
    ha::AnnotationSpec l;
    l.subtype = 2;
    l.views = {front};
    l.assocs = {{bottom, front, 6, 0}, {bottom, front, 6, 100}};
    l.leaders = {1, 2};
    // One line goes from 1 to 2 with two segments, the other back from 2 to 1 with none, so both a
    // filled and an empty segment list are read.
    l.lines = {{.id = 3, .word = 1, .from = 1, .to = 2, .ends = {}, .segments = 2, .line_segments = 0},
               {.id = 3, .word = 2, .from = 2, .to = 1, .ends = {}, .segments = 0, .line_segments = 0}};
    ha::ArcSpec arc;
    arc.on = 1, arc.segments = 1;
    l.arcs = {arc, arc};
    ha::ArrowSpec arrow;
    arrow.on = 1;
    l.arrows = {arrow, arrow};
    label = ha::build(l);
    // The dimension is a copy of the label's spec with only type and subtype changed, so it also
    // answers two lines and two arrows.
    ha::AnnotationSpec d = l;
    d.type = 26, d.subtype = 1;
    dim = ha::build(d);
}

// The arrays inside each line go before the array that holds their pointers. The test on lines
// keeps a count left over beside a null array from being followed.
void free_lines(drf_line_subentity* lines, int n) {
    for (int i = 0; lines && i < n; ++i) {
        KX_free(lines[i].segments);
        KX_free(lines[i].points);
    }
    KX_free(lines);
}

int story() {
    annotation_assoc a;
    if (int st = step("KX_DRF_init_object_structure", [&] { return KX_DRF_init_object_structure(&a); })) return st;
    a.object = bottom, a.object_view = front;
    void* host_object = nullptr;
    // The function returns a pointer, not a status, so caught supplies the status. After a raise
    // host_object is still null and the story goes on.
    step("KX_DRF__cast_kx_to_ann_object", [&] {
        return host::caught([&] { host_object = KX_DRF__cast_kx_to_ann_object(&a); });
    });
    KX_free(host_object);

    drf_assoc_info* info = nullptr;
    // An inquiry that met an error answers no records: a failed step.
    step("KX_DRF__ask_assoc_info", [&] { return KX_DRF__ask_assoc_info(label, &info) != 2 || !info; });
    KX_free(info);

    drf_arc_info* arcs = nullptr;
    int n = 0;
    // The count is kept in n as well as tested, because the loop below needs it to release the
    // segments.
    step("KX_DRF__ask_arc_info", [&] { return (n = KX_DRF__ask_arc_info(label, &arcs)) != 2 || !arcs; });
    for (int i = 0; arcs && i < n; ++i) KX_free(arcs[i].segments);
    // Segments are released per arc, but assoc_info once, through the first arc: it is treated as
    // one block for the whole array, and it has to go before the array itself.
    if (arcs) KX_free(arcs[0].assoc_info);
    KX_free(arcs);

    drf_line_subentity* lines = nullptr;
    step("KX_DRF__ask_line_subentity", [&] { return (n = KX_DRF__ask_line_subentity(label, &lines)) != 2 || !lines; });
    free_lines(lines, n);

    drf_leader_info* leader = nullptr;
    step("KX_DRF__ask_leader_info", [&] { return KX_DRF__ask_leader_info(label, &leader) != 2 || !leader; });
    // If the release itself fails, the leader may still be held, so its parts are given back by
    // hand before the story ends; otherwise they would count as leaked.
    if (int st = step("KX_DRF__free_leader", [&] { return KX_DRF__free_leader(&leader); })) {
        if (leader) {
            free_lines(leader->line_subentities, leader->num_line_subentities);
            KX_free(leader->assoc_info);
            KX_free(leader);
        }
        return st;
    }

    drf_dim_line_info* dl = nullptr;
    step("KX_DRF__ask_dim_line_info", [&] { return KX_DRF__ask_dim_line_info(dim, &dl) != 2 || !dl; });
    if (dl) {
        free_lines(dl->line_subentities, 2);
        KX_free(dl->assoc_info);
        KX_free(dl);
    }

    drf_arrow_info* arrows = nullptr;
    // This inquiry returns a status, not a count. It is kept until the arrows are released, so
    // that an early return does not skip the release.
    const int arrow_status = step("KX_DRF__ask_arrow_info", [&] { return KX_DRF__ask_arrow_info(dim, 2, &arrows); });
    KX_free(arrows);
    if (arrow_status) return arrow_status;

    drf_arrow_selector s{label, {0, 0, 0}, 2};
    int arrow_type = 0, fill = 0;
    double origin[2], direction, angle, height, length;
    if (int st = step("KX_DRF_ask_arrow_data", [&] {
            return KX_DRF_ask_arrow_data(&s, &arrow_type, &fill, origin, &direction, &angle, &height, &length);
        }))
        return st;

    annotation_line_object line;
    if (int st = step("KX_DRF_init_line_object", [&] { return KX_DRF_init_line_object(&line); })) return st;
    int type = 0, subtype = 0;
    if (int st = step("KX_DRF__check_assoc_type", [&] {
            return host::caught([&] { KX_DRF__check_assoc_type(1, bottom, 1, &type, &subtype); });
        }))
        return st;
    tag view = NULL_TAG;
    if (int st = step("KX_DRF__validate_object_view_id",
                      [&] { return host::caught([&] { KX_DRF__validate_object_view_id(bottom, &view); }); }))
        return st;
    double p[3];
    if (int st = step("KX_DRF__ask_position_on_object", [&] {
            return host::caught([&] { KX_DRF__ask_position_on_object(bottom, front, 70, 3, 1, 100, p); });
        }))
        return st;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (int st = step("KX_DRF__ask_position_on_line", [&] {
            return host::caught([&] { KX_DRF__ask_position_on_line(bottom, front, 1, identity, p); });
        }))
        return st;
    // The two edges lie 20 apart in z and never touch, but seen along z they meet at x 0, y 0.
    annotation_assoc corner{bottom, top, 4, 0, along_y, {76, 188}};
    tag point = NULL_TAG;
    return step("KX_DRF__create_drf_point",
                [&] { return host::caught([&] { point = KX_DRF__create_drf_point(&corner); }); });
}

TEST(DrfFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"drafting internals", story, fresh_with_views});
    EXPECT_EQ(r.problem, "");
    // A simulation that made no runs would also report no faults, so the count must be above zero
    // for the next check to mean anything.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

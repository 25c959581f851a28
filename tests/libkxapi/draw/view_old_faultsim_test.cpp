// A story of the numbered view interface's framed entry points and of the
// view visualization and lights under fault simulation: a host error at
// each host call it makes must end clean, with the model and the undo list
// as before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/store/entities/display.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_view_old.h"
#include "kx_view_vis.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Runs one long chain of view calls on a newly built part, and repeats it under the simulator. The
// part has to be the display and work part before its modelling layout is made, and the story then
// works on that layout's TOP view. Each call is wrapped in step, and the story stops at the first
// nonzero status, so a later call meets only state left by calls that succeeded.
void fresh_with_part() {
    kxtest::fresh_process();
    const unsigned int part = host::parts::create("view_old_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    DSS_set_suppress_display(2);
}

int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    if (int st = step("uc6432", [] { return uc6432("TOP", 1); })) return st;
    double vector[3], scale = 0, matrix[9];
    if (int st = step("uc6430", [&] { return uc6430("TOP", vector, &scale); })) return st;
    const double centre[3] = {40, 20, 12};
    if (int st = step("uc6431", [&] { return uc6431("TOP", centre, 1.5); })) return st;
    if (int st = step("uc6433", [&] { return uc6433("TOP", matrix); })) return st;
    const double vectors[6] = {1, 1, 0, -1, 1, 0};
    // The two vectors are at right angles; parallel ones would be refused with 32 and end the
    // story here.
    if (int st = step("uc6434", [&] { return uc6434("TOP", 4, NULL_TAG, vectors); })) return st;
    const double angles[3] = {30, 20, 10};
    if (int st = step("uc6435", [&] { return uc6435("TOP", angles); })) return st;
    const int requests[2] = {3, 3};
    const double distances[2] = {0, 0};
    // Request 3 has the host compute each plane's depth from the model, so the zero distances are
    // not used, but the array must still be passed.
    if (int st = step("uc6437", [&] { return uc6437("TOP", requests, distances); })) return st;
    int states[2];
    double at[2];
    if (int st = step("uc6436", [&] { return uc6436("TOP", states, at); })) return st;
    if (int st = step("uc6439", [] { return uc6439("TOP", 2, 30.0, nullptr); })) return st;
    int flag = 0;
    double distance = 0;
    if (int st = step("uc6438", [&] { return uc6438("TOP", &flag, &distance); })) return st;
    // Method 1 removes the perspective set above, so the calls that follow work on a view without
    // it.
    if (int st = step("uc6439", [] { return uc6439("TOP", 1, 0, nullptr); })) return st;
    view_visualization_record v{};
    // Reading first fills the record with the view's present settings, so the write below changes
    // only the fields assigned in between.
    if (int st = step("KX_VIEW_ask_visualization", [&] { return KX_VIEW_ask_visualization(NULL_TAG, &v); }))
        return st;
    v.display_mode = 3, v.hidden_edge_mode = 4, v.silhouettes = 1, v.depth_cue = 2;
    v.fog_values[3] = 20;
    if (int st = step("KX_VIEW_set_visualization", [&] { return KX_VIEW_set_visualization(NULL_TAG, &v); }))
        return st;
    view_light_record l{};
    l.shininess = 0.4;
    l.num_lights = 2;
    std::strcpy(l.lights[0].name, "SUN");
    l.lights[0].type = 1;
    std::strcpy(l.lights[1].name, "LAMP");
    l.lights[1].type = 2;
    l.lights[1].mode = 3;
    if (int st = step("KX_VIEW_set_view_light", [&] { return KX_VIEW_set_view_light(NULL_TAG, &l); })) return st;
    l.lights[0].mode = 1;
    // Sends the same two lights with one mode changed, so the call also runs on a view that
    // already has its lights set.
    if (int st = step("KX_VIEW_set_view_light", [&] { return KX_VIEW_set_view_light(NULL_TAG, &l); })) return st;
    return step("KX_VIEW_ask_view_light", [&] { return KX_VIEW_ask_view_light(NULL_TAG, &l); });
}

TEST(ViewOldFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"numbered views and visualization", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that ran nothing would report no problem and pass.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // Only one kind of fault is accepted: the failing call is UNDO_JQ_delete_mark and the check
    // that noticed is the model check. Either one alone still fails the test.
    for (const faultsim::Fault& f : r.faults)
        EXPECT_TRUE(f.call == "UNDO_JQ_delete_mark" && f.check == "model") << faultsim::describe(f);
}

}  // namespace

// How a modelling view draws solids and its lights, through the interface:
// the number maps both ways, the checks in order with the device's
// capabilities switched, the light table, and the numbered display entry
// points.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/view_visual.h"
#include "host/base/services/memory.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "kx_undo.h"
#include "kx_view_old.h"
#include "kx_view_vis.h"

namespace {

// A NaN compares false with every number, so a range check written as below-low or above-high
// would let it through. The cases that use it require the refusal an out-of-range value gets.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Vis = view_visualization_record;

// The tests write through one side and read through the other. KX_VIEW and uc calls carry the
// caller's numbers, while VIEW, ES and HWLIT calls show what the host stored.
class ViewVisTest : public DrawTest {
protected:
    // The base SetUp has to run first, because the lookup by name needs part. A failed ASSERT here
    // keeps the test body from running, so no test works with a null top.
    void SetUp() override {
        DrawTest::SetUp();
        top = VIEW_ask_tag_of_view_name(part, "TOP");
        ASSERT_NE(top, NULL_TAG);
        RTENV_set_env(0);  // a program inside the host session: the device is asked
    }
    // A record that keeps everything, depth cueing off.
    static Vis keep() {
        // Zero keeps the four mode fields, but it cannot serve for the rest. Colour 0 and font 0
        // are refused, width 0 is a real width, and depth cue 0 is refused with 1170009, so those
        // fields get -1 and 1. The six zero fog values are within range.
        Vis r{};
        r.smooth_edge_color = r.smooth_edge_font = r.smooth_edge_width = -1;
        r.depth_cue = 1;
        return r;
    }
    // Reads a view back in the caller's numbers. The 77 is a mark that no display mode uses: if it
    // is still there afterwards, the call left display_mode alone. The status is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    Vis ask(tag view) const {
        Vis r{};
        r.display_mode = 77;
        EXPECT_EQ(KX_VIEW_ask_visualization(view, &r), 0);
        return r;
    }
    // Writes straight to the host, past the interface's checks, so a test can set up states the
    // setter refuses or has no number for, such as surface type 4, hidden-edge value 5 or fog mode
    // 4. Each call also puts the six fog values back to 0.
    void host_set(int edge, int surface, int hidden, short fog_mode = 0, int width = 0) const {
        VIEW_fog_t fog{};
        fog.mode = fog_mode;
        int changed = 0;
        VIEW_set_true_surf_display(top, edge, surface, &fog, 0, 0, 0, width, 0, hidden, &changed);
    }
    // Builds a light whose six values rise by one from v0, 0.25 to 5.25 by default, so values
    // stored in the wrong order would show. Copying one byte less than the array into a zeroed
    // entry leaves the name terminated.
    static light_entry light(const std::string& name, int type, int mode, double v0 = 0.25) {
        light_entry e{};
        std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
        e.type = type;
        e.mode = mode;
        for (int k = 0; k < 6; ++k) e.values[k] = v0 + k;
        return e;
    }
    tag top = NULL_TAG;
};

// ---- The number maps ----

TEST_F(ViewVisTest, SettingsMapToTheHostAndBack) {
    // Each setting differs from what keep() holds, so a field the setter skipped would be seen
    // both in the host's numbers and in the record read back.
    Vis r = keep();
    r.display_mode = 3;
    r.hidden_edge_mode = 2;
    r.silhouettes = 1;
    r.smooth_edges = 2;
    r.smooth_edge_color = 17;
    r.smooth_edge_font = 3;
    r.smooth_edge_width = 0;
    r.depth_cue = 3;
    // The first three values lie within 0 to 1 and the last three within 0 to 100, the ranges the
    // setter checks. All six differ, so an exchanged pair would fail.
    const double fog[6] = {0.2, 0.3, 0.4, 10, 90, 55};
    std::copy(fog, fog + 6, r.fog_values);
    ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 0);

    int surface = -1, edge = -1;
    ES_ask_view_surface_data(top, &surface, &edge);
    EXPECT_EQ(surface, 2);  // display mode - 1
    EXPECT_EQ(edge, 4);
    // On and off are numbered differently on the two sides: the caller's silhouettes 1 is stored
    // as 1, and the caller's smooth edges 2 is stored as 0. That leaves the caller's 0 free to
    // mean keep.
    VIEW_solid_display_params_t p{};
    VIEW_ask_solid_display_params(top, &p);
    EXPECT_EQ(p.hidden_edges, 2);
    EXPECT_EQ(p.silhouettes, 1);
    EXPECT_EQ(p.smooth_edges, 0);
    EXPECT_EQ(p.smooth_color, 17);
    EXPECT_EQ(p.smooth_font, 3);
    EXPECT_EQ(p.smooth_width, 2);  // caller's 0
    VIEW_fog_t f{};
    VIEW_ask_fog(top, &f);
    EXPECT_EQ(f.mode, 3);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(f.values[i], fog[i]);

    const Vis back = ask(top);
    EXPECT_EQ(back.display_mode, 3);
    EXPECT_EQ(back.hidden_edge_mode, 2);
    EXPECT_EQ(back.silhouettes, 1);
    EXPECT_EQ(back.smooth_edges, 2);
    EXPECT_EQ(back.smooth_edge_color, 17);
    EXPECT_EQ(back.smooth_edge_font, 3);
    EXPECT_EQ(back.smooth_edge_width, 0);
    EXPECT_EQ(back.depth_cue, 3);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(back.fog_values[i], fog[i]);
    // A change of settings must also reach the display. Here it is enough that the host has
    // recorded some regeneration.
    EXPECT_FALSE(host::view_visual::regenerations().empty());

    // The keeping record keeps the modes and clears colour, font, width
    // and depth cueing.
    const Vis k = keep();
    ASSERT_EQ(KX_VIEW_set_visualization(top, &k), 0);
    const Vis kept = ask(top);
    EXPECT_EQ(kept.display_mode, 3);
    EXPECT_EQ(kept.hidden_edge_mode, 2);
    EXPECT_EQ(kept.silhouettes, 1);
    EXPECT_EQ(kept.smooth_edges, 2);
    EXPECT_EQ(kept.smooth_edge_color, -1);
    EXPECT_EQ(kept.smooth_edge_font, -1);
    EXPECT_EQ(kept.smooth_edge_width, -1);
    // Depth cueing has no keep value. The record's 1 maps to host fog mode 0, which replaces the
    // mode 3 set above.
    VIEW_ask_fog(top, &f);
    EXPECT_EQ(f.mode, 0);
}

TEST_F(ViewVisTest, WidthAndDepthCueMapsBothWays) {
    // The host's 0 stands for no width of its own, the caller's -1, and the three real widths are
    // rotated: 0, 1, 2 become 2, 3, 1. No constant offset gives this, so every pair is tried in
    // both directions.
    struct Width {
        int caller, host;
    } widths[] = {{0, 2}, {1, 3}, {2, 1}, {-1, 0}};
    for (const Width& w : widths) {
        Vis r = keep();
        r.smooth_edge_width = w.caller;
        ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 0);
        VIEW_solid_display_params_t p{};
        VIEW_ask_solid_display_params(top, &p);
        EXPECT_EQ(p.smooth_width, w.host) << w.caller;
        EXPECT_EQ(ask(top).smooth_edge_width, w.caller);
    }
    // Subtracting one would be wrong for the last two: the caller's 3 is host mode 3 and the
    // caller's 4 is host mode 2. Only 1 and 2 follow the simple shift, to 0 and 1.
    struct Cue {
        int caller;
        short host;
    } cues[] = {{1, 0}, {2, 1}, {3, 3}, {4, 2}};
    for (const Cue& c : cues) {
        Vis r = keep();
        r.depth_cue = c.caller;
        ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 0);
        VIEW_fog_t f{};
        VIEW_ask_fog(top, &f);
        EXPECT_EQ(f.mode, c.host) << c.caller;
        EXPECT_EQ(ask(top).depth_cue, c.caller);
    }
    // Host fog modes 4 and 5 have no number on the caller's side and read as 1, depth cueing off.
    // They can only be put there through the host.
    for (short host_mode : {4, 5}) {
        host_set(0, 1, 1, host_mode);
        EXPECT_EQ(ask(top).depth_cue, 1) << host_mode;
    }
}

TEST_F(ViewVisTest, DisplayAndHiddenEdgeModesFromTheHost) {
    // The display mode asked back is the surface type plus one, so type 1 gives 2 and type 4 gives
    // 5. Type 0 gives 1 only under edge modes 4 and 6; otherwise the field is not written. Edge
    // mode 6 decides the hidden-edge answer by itself: the stored 3 reads as 4.
    struct Case {
        int edge, surface, hidden;
        int display, hidden_mode;  // asked back (77: left as the caller had it)
    } cases[] = {
        {0, 4, 1, 5, 1},   // surface type 4: a display the setter cannot choose
        {0, 0, 2, 77, 2},  // surface type 0 outside edge modes 4 and 6
        {4, 0, 3, 1, 3},
        {6, 0, 3, 1, 4},   // hidden-surface edges
        {4, 1, 4, 2, 5},   // hidden-edge value 4
        {4, 1, 5, 2, 1},   // a value above 4 reads as 1
    };
    for (const Case& c : cases) {
        host_set(c.edge, c.surface, c.hidden);
        const Vis r = ask(top);
        EXPECT_EQ(r.display_mode, c.display) << c.edge << " " << c.surface;
        EXPECT_EQ(r.hidden_edge_mode, c.hidden_mode) << c.edge << " " << c.hidden;
    }
    // Setting: mode 4 keeps the view's hidden-edge value under edge mode
    // 6, mode 5 passes the value 4, modes 1 to 3 pass themselves.
    host_set(0, 1, 3);
    // The rows build on each other and must stay in this order. Mode 4 finds the 3 set just above
    // and keeps it, mode 5 then stores 4, mode 2 stores 2, and the final 0 keeps both the edge
    // mode 4 and the value 2 left by the row before.
    struct Set {
        int mode, edge, hidden;
    } sets[] = {{4, 6, 3}, {5, 4, 4}, {2, 4, 2}, {0, 4, 2}};
    for (const Set& s : sets) {
        Vis r = keep();
        r.hidden_edge_mode = s.mode;
        ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 0) << s.mode;
        int surface = 0, edge = 0;
        ES_ask_view_surface_data(top, &surface, &edge);
        EXPECT_EQ(edge, s.edge) << s.mode;
        EXPECT_EQ(VIEW_ask_hidden_edges(top), s.hidden) << s.mode;
    }
}

// ---- Checks in order ----

TEST_F(ViewVisTest, RecordChecksInOrder) {
    // Each edit starts from a fresh keep() record, so a row holds only the faults it names. Rows
    // with two faults fix the order: display before hidden edges, and fog value 6 before value 4.
    // The fog values are judged although depth cueing is off. Values 2 and 3 are bounded on one
    // side only, so 7 passes as value 2 and -3 as value 3. Upper limits are inclusive: colour 216,
    // font 7 and fog 100 are accepted.
    struct Case {
        const char* what;
        void (*edit)(Vis&);
        int status;
    } cases[] = {
        {"display 5", [](Vis& r) { r.display_mode = 5; }, 1170005},
        {"display 5, hidden 6", [](Vis& r) { r.display_mode = 5, r.hidden_edge_mode = 6; }, 1170005},
        {"hidden 6", [](Vis& r) { r.hidden_edge_mode = 6; }, 1170006},
        {"silhouettes 3", [](Vis& r) { r.silhouettes = 3; }, 1170007},
        {"smooth -1", [](Vis& r) { r.smooth_edges = -1; }, 1170008},
        {"colour 0", [](Vis& r) { r.smooth_edge_color = 0; }, 1170042},
        {"colour 217", [](Vis& r) { r.smooth_edge_color = 217; }, 1170042},
        {"colour 216", [](Vis& r) { r.smooth_edge_color = 216; }, 0},
        {"font 0", [](Vis& r) { r.smooth_edge_font = 0; }, 1170043},
        {"font 8", [](Vis& r) { r.smooth_edge_font = 8; }, 1170043},
        {"font 7", [](Vis& r) { r.smooth_edge_font = 7; }, 0},
        {"width -2", [](Vis& r) { r.smooth_edge_width = -2; }, 1170044},
        {"width 3", [](Vis& r) { r.smooth_edge_width = 3; }, 1170044},
        {"depth cue 0", [](Vis& r) { r.depth_cue = 0; }, 1170009},
        {"depth cue 5", [](Vis& r) { r.depth_cue = 5; }, 1170009},
        {"fog 1.5, 0, 0", [](Vis& r) { r.fog_values[0] = 1.5; }, 1170045},
        {"fog 0.5, 7, -3 (one-sided)", [](Vis& r) { r.fog_values[0] = 0.5, r.fog_values[1] = 7, r.fog_values[2] = -3; }, 0},
        {"fog value 2 below 0", [](Vis& r) { r.fog_values[1] = -0.1; }, 1170045},
        {"fog value 3 above 1", [](Vis& r) { r.fog_values[2] = 1.1; }, 1170045},
        {"fog value 2 not a number", [](Vis& r) { r.fog_values[1] = kNaN; }, 1170045},
        {"fog 6 above 100, 4 below 0", [](Vis& r) { r.fog_values[5] = 100.5, r.fog_values[3] = -1; }, 1170050},
        {"fog 4 below 0", [](Vis& r) { r.fog_values[3] = -1; }, 1170047},
        {"fog 4 not a number", [](Vis& r) { r.fog_values[3] = kNaN; }, 1170047},
        {"fog 5 above 100", [](Vis& r) { r.fog_values[4] = 101; }, 1170048},
        {"fog 4, 5, 6 at 100", [](Vis& r) { r.fog_values[3] = r.fog_values[4] = r.fog_values[5] = 100; }, 0},
    };
    for (const Case& c : cases) {
        Vis r = keep();
        c.edit(r);
        EXPECT_EQ(KX_VIEW_set_visualization(top, &r), c.status) << c.what;
    }
    // A refused record changes nothing.
    host_set(4, 1, 2);
    // Display mode 3 is valid and is judged before the bad fog value 5. A setter that wrote as it
    // checked would leave 3 behind; the view must still read 2, from the surface type 1 just set.
    Vis r = keep();
    r.display_mode = 3;
    r.fog_values[4] = 101;
    ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 1170048);
    EXPECT_EQ(ask(top).display_mode, 2);
}

TEST_F(ViewVisTest, DeviceChecksWithCapabilitiesSwitched) {
    host_set(4, 0, 1);  // present: display 1, depth cue 1
    // A fog capability of 2 is fixed fog: depth cueing may be turned on, but the values must match
    // the view's, which are all 0 here. Of several moved values, 6 is reported before 1, and 1
    // before 4. Without shading, modes 2 and 3 are refused and mode 4 is not. Depth cueing without
    // fog gets the same code as a number out of range.
    struct Case {
        const char* what;
        int shading, hidden_surface, fog;
        void (*edit)(Vis&);
        int status;
    } cases[] = {
        {"shaded, no shading", 0, 1, 1, [](Vis& r) { r.display_mode = 3; }, 1170010},
        {"mode 2, no shading", 0, 1, 1, [](Vis& r) { r.display_mode = 2; }, 1170010},
        {"mode 4, no shading", 0, 1, 1, [](Vis& r) { r.display_mode = 4; }, 0},
        {"present mode, no shading", 0, 1, 1, [](Vis& r) { r.display_mode = 1; }, 0},
        {"hidden surface, none", 1, 0, 1, [](Vis& r) { r.hidden_edge_mode = 4; }, 1170011},
        {"depth cue, no fog", 1, 1, 0, [](Vis& r) { r.depth_cue = 2; }, 1170009},
        {"fixed fog, value 6 moved", 1, 1, 2, [](Vis& r) { r.depth_cue = 2, r.fog_values[5] = 3, r.fog_values[0] = 0.5; }, 1170051},
        {"fixed fog, value 1 moved", 1, 1, 2, [](Vis& r) { r.depth_cue = 2, r.fog_values[0] = 0.5, r.fog_values[3] = 4; }, 1170046},
        {"fixed fog, value 4 moved", 1, 1, 2, [](Vis& r) { r.depth_cue = 2, r.fog_values[3] = 4; }, 1170049},
        {"fixed fog, within 1e-10", 1, 1, 2, [](Vis& r) { r.depth_cue = 2, r.fog_values[4] = 5e-11; }, 0},
    };
    for (const Case& c : cases) {
        // An accepted row changes the view, and the checks compare with what the view has at
        // present, so the starting state is set again for every row.
        host_set(4, 0, 1);
        host::view_visual::set_device(c.shading, c.hidden_surface, c.fog);
        Vis r = keep();
        c.edit(r);
        EXPECT_EQ(KX_VIEW_set_visualization(top, &r), c.status) << c.what;
    }
    // A user program outside the host session is not asked about the device.
    RTENV_set_env(RTENV_KIND_USER_PROGRAM);
    // With every capability off, display mode 3 would be refused with 1170010 if the device were
    // asked, as in the first row above. The status 0 shows that the device checks were skipped.
    host::view_visual::set_device(0, 0, 0);
    host_set(4, 0, 1);
    Vis r = keep();
    r.display_mode = 3;
    r.hidden_edge_mode = 4;
    EXPECT_EQ(KX_VIEW_set_visualization(top, &r), 0);
}

TEST_F(ViewVisTest, ViewRefusals) {
    Vis r = keep();
    // Both kinds of wrong object are tried: the member view on the drawing gives 1170014, and the
    // drawing itself gives 1170013.
    const tag d = drawing("SH1");
    const tag m = member(d, "M1", 50, 40, 1);
    EXPECT_EQ(KX_VIEW_ask_visualization(m, &r), 1170014);
    EXPECT_EQ(KX_VIEW_set_visualization(m, &r), 1170014);
    EXPECT_EQ(KX_VIEW_ask_visualization(d, &r), 1170013);
    EXPECT_EQ(KX_VIEW_ask_visualization(top, nullptr), 1105005);
    // A null view is the work view (TFR-ISO).
    r.display_mode = 4;
    ASSERT_EQ(KX_VIEW_set_visualization(NULL_TAG, &r), 0);
    // The view is read back by its own name, not through a null tag, so the test proves which view
    // was written.
    EXPECT_EQ(ask(VIEW_ask_tag_of_view_name(part, "TFR-ISO")).display_mode, 4);
    // This has to come last, since every call after it finds no session and answers 1105000.
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_VIEW_ask_visualization(top, &r), 1105000);
}

// ---- Lights ----

TEST_F(ViewVisTest, LightTableChecks) {
    // A name needs its terminator within 40 characters, so 39 is the longest accepted and 40
    // filled characters are refused. The mode limit depends on the type: mode 2 is refused for
    // type 1 and accepted for type 2. Code 1170025 covers both a bad mode and a value that is not
    // a number.
    struct Case {
        const char* what;
        void (*edit)(view_light_record&);
        int status;
    } cases[] = {
        {"two-sided 2", [](view_light_record& r) { r.two_sided_light = 2; }, 1170020},
        {"shininess 1.5", [](view_light_record& r) { r.shininess = 1.5; }, 1170021},
        {"shininess -0.1", [](view_light_record& r) { r.shininess = -0.1; }, 1170021},
        {"nine lights", [](view_light_record& r) { r.num_lights = 9; }, 1170024},
        {"a 40-character name", [](view_light_record& r) { std::memset(r.lights[1].name, 'L', 40); }, 1170022},
        {"an empty name", [](view_light_record& r) { r.lights[1].name[0] = '\0'; }, 1170022},
        {"type 5", [](view_light_record& r) { r.lights[0].type = 5; }, 1170023},
        {"type 1, mode 2", [](view_light_record& r) { r.lights[0].type = 1, r.lights[0].mode = 2; }, 1170025},
        {"type 2, mode 2", [](view_light_record& r) { r.lights[0].type = 2, r.lights[0].mode = 2; }, 0},
        {"a 39-character name", [](view_light_record& r) {
             std::memset(r.lights[1].name, 'L', 39);
             r.lights[1].name[39] = '\0';
         }, 0},
        // Two faults in two lights: every name, type and mode is judged
        // before a value that is not a number.
        {"a value not a number, then type 7", [](view_light_record& r) {
             r.lights[0].values[4] = std::numeric_limits<double>::quiet_NaN();
             r.lights[1].type = 7;
         }, 1170023},
        {"an infinite value, then a 40-character name", [](view_light_record& r) {
             r.lights[0].values[2] = std::numeric_limits<double>::infinity();
             std::memset(r.lights[1].name, 'L', 40);
         }, 1170022},
        {"a value not a number alone", [](view_light_record& r) {
             r.lights[1].values[5] = std::numeric_limits<double>::quiet_NaN();
         }, 1170025},
    };
    for (const Case& c : cases) {
        // Two valid lights are the base, so a fault can be put in the first, the second or both.
        // The rows with two faults need this to show that all names, types and modes are judged
        // before any value.
        view_light_record r{};
        r.shininess = 0.75;
        r.num_lights = 2;
        r.lights[0] = light("KEY", 1, 1);
        r.lights[1] = light("FILL", 3, 0);
        c.edit(r);
        EXPECT_EQ(KX_VIEW_set_view_light(top, &r), c.status) << c.what;
    }
}

TEST_F(ViewVisTest, EightNamedLightsLinkAndReadBack) {
    view_light_record r{};
    r.two_sided_light = 1;
    r.shininess = 0.3;
    // Eight is the largest count accepted; nine is refused with 1170024. The types run through 0
    // to 4 and the modes alternate, so each light differs from its neighbour.
    r.num_lights = 8;
    for (int i = 0; i < 8; ++i) r.lights[i] = light("LIGHT_" + std::to_string(i), i % 5, i % 2, 0.5 * i);
    ASSERT_EQ(KX_VIEW_set_view_light(top, &r), 0);
    view_light_record back{};
    ASSERT_EQ(KX_VIEW_ask_view_light(top, &back), 0);
    EXPECT_EQ(back.two_sided_light, 1);
    EXPECT_DOUBLE_EQ(back.shininess, 0.3);
    ASSERT_EQ(back.num_lights, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(back.lights[i].name, r.lights[i].name);
        EXPECT_EQ(back.lights[i].type, i % 5);
        EXPECT_EQ(back.lights[i].mode, i % 2);
        for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(back.lights[i].values[k], 0.5 * i + k);
    }
    // Again with two of them: the named light is updated, not made twice,
    // and the view links only these.
    view_light_record again{};
    // LIGHT_3 was first made with mode 1 and first value 1.5. It now comes with mode 0 and 9, so
    // finding the old light by name without updating it would fail the checks below.
    again.shininess = 0.9;
    again.num_lights = 2;
    again.lights[0] = light("LIGHT_3", 3, 0, 9);
    again.lights[1] = light("NEW", 0, 7);
    ASSERT_EQ(KX_VIEW_set_view_light(top, &again), 0);
    ASSERT_EQ(KX_VIEW_ask_view_light(top, &back), 0);
    ASSERT_EQ(back.num_lights, 2);
    EXPECT_STREQ(back.lights[0].name, "LIGHT_3");
    EXPECT_EQ(back.lights[0].mode, 0);
    EXPECT_DOUBLE_EQ(back.lights[0].values[0], 9);
    EXPECT_EQ(back.lights[1].mode, 7);  // type 0 keeps any mode
    // The other lights stay in the part, linked to no view.
    EXPECT_NE(HWLIT_conv_find_light_by_name("LIGHT_0"), 0u);
}

TEST_F(ViewVisTest, TenLinkedLightsReportTheirCountAndFillEight) {
    // The lights are made and linked through the host because the interface's setter refuses more
    // than eight. They read back in the order they were linked.
    for (int i = 0; i < 10; ++i) {
        HWLIT_light_t h{};
        HWLIT_conv_light_initialize(("L" + std::to_string(i)).c_str(), 2, &h);
        ES_link_light_source(top, ES_create_light_source(&h));
    }
    view_light_record back{};
    // The mark in the last slot shows that all eight entries are filled. The count is still the
    // true 10, so a caller that loops up to num_lights must stop at 8 or it runs past the array.
    back.lights[7].type = -5;
    ASSERT_EQ(KX_VIEW_ask_view_light(top, &back), 0);
    EXPECT_EQ(back.num_lights, 10);
    EXPECT_STREQ(back.lights[0].name, "L0");
    EXPECT_STREQ(back.lights[7].name, "L7");
    EXPECT_EQ(back.lights[7].type, 2);
}

// ---- The numbered display entry points ----

TEST_F(ViewVisTest, DisplayByName) {
    // The third number, 12345, is accepted and ignored. The reader answers 0 in its place, and the
    // -1 it starts from shows that the 0 was written.
    ASSERT_EQ(uc6445("TOP", 4, 2, 12345, 1, 2, 3), 0);
    int style = 0, cue = 0, reserved = -1, smooth = 0, sil = 0, hidden = 0;
    ASSERT_EQ(uc6444("TOP", &style, &cue, &reserved, &smooth, &sil, &hidden), 0);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(cue, 2);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(smooth, 1);
    EXPECT_EQ(sil, 2);
    EXPECT_EQ(hidden, 3);
    // Style 6: hidden-surface edges; the hidden output is the view's value.
    ASSERT_EQ(uc6445("TOP", 6, 7, 0, 2, 1, 2), 0);
    ASSERT_EQ(uc6444("TOP", &style, &cue, &reserved, &smooth, &sil, &hidden), 0);
    EXPECT_EQ(style, 6);
    EXPECT_EQ(cue, 1);  // anything but 2 is off
    EXPECT_EQ(hidden, VIEW_ask_hidden_edges(top));
    // A name that is not found answers plain 1, not one of the seven-digit codes.
    EXPECT_EQ(uc6445("NOSUCH", 1, 1, 0, 1, 1, 1), 1);
    // Neither entry point checks the session itself; for a modelling view
    // both read the settings through the modern functions, whose refusal
    // they answer, and write nothing.
    kx_reset_session_for_tests();
    // All six outputs get a mark first, so a refused call that still wrote an output would be
    // noticed.
    style = cue = reserved = smooth = sil = hidden = -7;
    EXPECT_EQ(uc6444("TOP", &style, &cue, &reserved, &smooth, &sil, &hidden), 1105000);
    EXPECT_EQ(style, -7);
    EXPECT_EQ(hidden, -7);
    EXPECT_EQ(uc6445("TOP", 4, 2, 0, 1, 2, 3), 1105000);
    // The session is started again because the drafting steps below need it.
    ASSERT_EQ(KX_initialize(), 0);

    // Drafting views: the orthographic kinds are refused, others are left.
    const tag d = drawing("SH1");
    // The last argument is the view's kind. Kind 3 is orthographic and uc6445 refuses it with 3;
    // for kind 8 it answers 0.
    const tag ortho = member(d, "ORTHO", 50, 40, 3);
    const tag other = member(d, "OTHER", 90, 40, 8);
    EXPECT_EQ(uc6445("ORTHO", 1, 1, 0, 1, 1, 1), 3);
    EXPECT_EQ(uc6445("OTHER", 4, 2, 0, 1, 1, 1), 0);
    VIEW_solid_display_params_t p{};
    VIEW_ask_solid_display_params(other, &p);
    EXPECT_EQ(p.hidden_edges, 1);  // unchanged
    // A member view answers from its solid display settings.
    int changed = 0;
    // The settings go in through the host, since uc6445 refuses this view. It is also the way to
    // store the hidden-edge value 5.
    VIEW_fog_t fog{};
    VIEW_set_true_surf_display(ortho, 0, 0, &fog, 1, 0, 0, 0, 0, 5, &changed);
    ASSERT_EQ(uc6444("ORTHO", &style, &cue, &reserved, &smooth, &sil, &hidden), 0);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(hidden, 1);  // 5 reads as 1
    EXPECT_EQ(smooth, 1);
    EXPECT_EQ(sil, 2);
    // Any other view answers 1 for all three.
    ASSERT_EQ(uc6444("SH1@0", &style, &cue, &reserved, &smooth, &sil, &hidden), 0);
    EXPECT_EQ(hidden, 1);
    // The read before left 2 here, so the 1 must come from this call.
    EXPECT_EQ(sil, 1);
}

// The mark is set before both changes, so a single undo has to take back the display settings and
// the light table together.
TEST_F(ViewVisTest, UndoTakesSettingsAndLightsBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    Vis r = keep();
    r.display_mode = 2;
    r.silhouettes = 1;
    ASSERT_EQ(KX_VIEW_set_visualization(top, &r), 0);
    view_light_record l{};
    l.shininess = 0.2;
    l.num_lights = 1;
    l.lights[0] = light("SUN", 1, 1);
    ASSERT_EQ(KX_VIEW_set_view_light(top, &l), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    int surface = -1, edge = -1;
    ES_ask_view_surface_data(top, &surface, &edge);
    // Display mode 2 had stored surface type 1; the undo returns it to 0.
    EXPECT_EQ(surface, 0);
    VIEW_solid_display_params_t p{};
    VIEW_ask_solid_display_params(top, &p);
    EXPECT_EQ(p.silhouettes, 0);
    // Undo removes the light itself. This differs from setting a shorter light table, which only
    // unlinks the lights left out and keeps them in the part.
    EXPECT_EQ(HWLIT_conv_find_light_by_name("SUN"), 0u);
    view_light_record back{};
    ASSERT_EQ(KX_VIEW_ask_view_light(top, &back), 0);
    EXPECT_EQ(back.num_lights, 0);
    // This is the shininess the view had before the light table was set. It is neither the 0.2
    // that was undone nor the 0 of the empty record, so the reader must have written it.
    EXPECT_DOUBLE_EQ(back.shininess, 0.5);
}

}  // namespace

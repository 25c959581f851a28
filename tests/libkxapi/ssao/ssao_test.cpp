// Section-analysis objects: the record converted both ways, freed, made,
// its sections in closed form for the three families, the display
// setters, the refusals, undo, save and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "libkxapi/ssao/kx_ssao_convert.h"
#include "tests/libkxapi/ssao/ssao_fixture.h"
#include "tests/support/part_files.h"

namespace {

using ssaotest::length_of;
using ssaotest::sections_of;
using ssaotest::Ssao;

// ---- the record and the host's structure ---------------------------------------------

// One member: its value set in the caller's record, read in the host's
// structure and in a record converted back.
struct Member {
    const char* name;
    std::function<void(ssao_parms&)> set;
    std::function<double(const SSAO_parms_t&)> host;
    std::function<double(const ssao_parms&)> caller;
    double value;
};

tag g_profiles[3], g_faces[5];

const std::vector<Member>& members() {
    static const std::vector<Member> m = {
        {"line_set", [](ssao_parms& p) { p.line_set = 2; }, [](const SSAO_parms_t& h) { return h.line_set; },
         [](const ssao_parms& p) { return p.line_set; }, 2},
        {"plane_set", [](ssao_parms& p) { p.plane_set = 3; }, [](const SSAO_parms_t& h) { return h.plane_set; },
         [](const ssao_parms& p) { return p.plane_set; }, 3},
        {"profiles_set", [](ssao_parms& p) { p.profiles_set = 4; },
         [](const SSAO_parms_t& h) { return h.profiles_set; }, [](const ssao_parms& p) { return p.profiles_set; }, 4},
        {"n_profiles", [](ssao_parms& p) { p.n_profiles = 3; }, [](const SSAO_parms_t& h) { return h.n_profiles; },
         [](const ssao_parms& p) { return p.n_profiles; }, 3},
        {"profiles", [](ssao_parms& p) { p.profiles = g_profiles; },
         [](const SSAO_parms_t& h) { return h.profiles == g_profiles ? 1.0 : 0.0; },
         [](const ssao_parms& p) { return p.profiles == g_profiles ? 1.0 : 0.0; }, 1},
        {"shown (host 13)", [](ssao_parms& p) { p.shown = 5; }, [](const SSAO_parms_t& h) { return h.shown; },
         [](const ssao_parms& p) { return p.shown; }, 5},
        {"color (host 25)", [](ssao_parms& p) { p.color = 117; }, [](const SSAO_parms_t& h) { return h.color; },
         [](const ssao_parms& p) { return p.color; }, 117},
        {"own_color (host 11)", [](ssao_parms& p) { p.own_color = 6; },
         [](const SSAO_parms_t& h) { return h.own_color; }, [](const ssao_parms& p) { return p.own_color; }, 6},
        {"display_size (host 21)", [](ssao_parms& p) { p.display_size = 2.75; },
         [](const SSAO_parms_t& h) { return h.display_size; }, [](const ssao_parms& p) { return p.display_size; },
         2.75},
        {"flag E (host 8)", [](ssao_parms& p) { p.display_flags[0] = 7; },
         [](const SSAO_parms_t& h) { return h.disp_e; }, [](const ssao_parms& p) { return p.display_flags[0]; }, 7},
        {"flag F (host 9)", [](ssao_parms& p) { p.display_flags[1] = 8; },
         [](const SSAO_parms_t& h) { return h.disp_f; }, [](const ssao_parms& p) { return p.display_flags[1]; }, 8},
        {"flag G (host 10)", [](ssao_parms& p) { p.display_flags[2] = 9; },
         [](const SSAO_parms_t& h) { return h.disp_g; }, [](const ssao_parms& p) { return p.display_flags[2]; }, 9},
        {"flag H (host 12)", [](ssao_parms& p) { p.display_flags[3] = 10; },
         [](const SSAO_parms_t& h) { return h.disp_h; }, [](const ssao_parms& p) { return p.display_flags[3]; }, 10},
        {"font (host 23)", [](ssao_parms& p) { p.font = 4; }, [](const SSAO_parms_t& h) { return h.font; },
         [](const ssao_parms& p) { return p.font; }, 4},
        {"thick (host 14)", [](ssao_parms& p) { p.thick = 11; }, [](const SSAO_parms_t& h) { return h.thick; },
         [](const ssao_parms& p) { return p.thick; }, 11},
        {"mode (host 16)", [](ssao_parms& p) { p.mode = 3; }, [](const SSAO_parms_t& h) { return h.mode; },
         [](const ssao_parms& p) { return p.mode; }, 3},
        {"position (host 17)", [](ssao_parms& p) { p.position = -12.5; },
         [](const SSAO_parms_t& h) { return h.position; }, [](const ssao_parms& p) { return p.position; }, -12.5},
        {"option (host 18)", [](ssao_parms& p) { p.option = 12; }, [](const SSAO_parms_t& h) { return h.option_18; },
         [](const ssao_parms& p) { return p.option; }, 12},
        {"interval (host 19)", [](ssao_parms& p) { p.interval = 7.25; },
         [](const SSAO_parms_t& h) { return h.interval; }, [](const ssao_parms& p) { return p.interval; }, 7.25},
        {"option 1 (host 20)", [](ssao_parms& p) { p.options[0] = 13; },
         [](const SSAO_parms_t& h) { return h.option_20; }, [](const ssao_parms& p) { return p.options[0]; }, 13},
        {"option 2 (host 22)", [](ssao_parms& p) { p.options[1] = 14; },
         [](const SSAO_parms_t& h) { return h.option_22; }, [](const ssao_parms& p) { return p.options[1]; }, 14},
        {"option 3 (host 24)", [](ssao_parms& p) { p.options[2] = 15; },
         [](const SSAO_parms_t& h) { return h.option_24; }, [](const ssao_parms& p) { return p.options[2]; }, 15},
        {"option 4 (host 26)", [](ssao_parms& p) { p.options[3] = 16; },
         [](const SSAO_parms_t& h) { return h.option_26; }, [](const ssao_parms& p) { return p.options[3]; }, 16},
        {"faces (host 27)", [](ssao_parms& p) { p.faces = g_faces; },
         [](const SSAO_parms_t& h) { return h.faces == g_faces ? 1.0 : 0.0; },
         [](const ssao_parms& p) { return p.faces == g_faces ? 1.0 : 0.0; }, 1},
        {"n_faces (host 28)", [](ssao_parms& p) { p.n_faces = 5; }, [](const SSAO_parms_t& h) { return h.n_faces; },
         [](const ssao_parms& p) { return p.n_faces; }, 5},
    };
    return m;
}

// Every member goes to its place in the host's structure and back, each
// with a value of its own (so that two members swapped show); the host's
// member that the record lacks is set to 1; the geometry blocks go byte for
// byte.
TEST(SsaoConversion, EveryMemberGoesToItsPlaceAndBack) {
    ssao_parms in{};
    for (const Member& m : members()) m.set(in);
    for (int i = 0; i < 48; ++i) {
        in.line[i] = static_cast<unsigned char>(i + 1);
        in.plane[i] = static_cast<unsigned char>(200 - i);
    }
    SSAO_parms_t host{};
    kx::ssao::to_host(in, host);
    ssao_parms back{};
    kx::ssao::to_caller(host, back);
    for (const Member& m : members()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.host(host), m.value);
        EXPECT_EQ(m.caller(back), m.value);
    }
    EXPECT_EQ(host.from_record, 1);
    EXPECT_EQ(std::memcmp(host.line, in.line, 48), 0);
    EXPECT_EQ(std::memcmp(host.plane, in.plane, 48), 0);
    EXPECT_EQ(std::memcmp(back.line, in.line, 48), 0);
    EXPECT_EQ(std::memcmp(back.plane, in.plane, 48), 0);
    EXPECT_EQ(sizeof(SSAO_parms_t), 208u);
}

// ---- init, free, create, ask ----------------------------------------------------------

TEST_F(Ssao, InitGivesTheHostDefaultsAndCreateAskKeepsThem) {
    ssao_parms p{};
    std::memset(&p, 0x5a, sizeof p);
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    EXPECT_EQ(p.mode, KX_SSAO_MODE_NONE);
    EXPECT_EQ(p.interval, 10);
    EXPECT_EQ(p.position, 0);
    EXPECT_EQ(p.shown, 1);
    EXPECT_EQ(p.color, 6);
    EXPECT_EQ(p.font, 1);
    EXPECT_EQ(p.profiles, nullptr);
    EXPECT_EQ(p.faces, nullptr);
    EXPECT_EQ(p.n_faces, 0);

    tag base = line(0, 0, 0, 30, 40, 0);
    p.faces = faces_.data();
    p.n_faces = 4;
    p.profiles = &base;
    p.n_profiles = 1;
    p.profiles_set = 1;
    p.mode = KX_SSAO_MODE_PROFILE;
    p.position = 2.5;
    p.interval = 7.5;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SSAO_create(&p, &t), 0);
    unsigned char is = 0;
    ASSERT_EQ(KX_SSAO_ask_is_ssao(t, &is), 0);
    EXPECT_EQ(is, 1);
    EXPECT_EQ(OM_ask_class(t), SSAO_ask_class());

    ssao_parms back{};
    ASSERT_EQ(KX_SSAO_ask_parms(t, &back), 0);
    EXPECT_EQ(back.mode, KX_SSAO_MODE_PROFILE);
    EXPECT_EQ(back.position, 2.5);
    EXPECT_EQ(back.interval, 7.5);
    ASSERT_EQ(back.n_faces, 4);
    ASSERT_NE(back.faces, faces_.data());  // the caller's own copies
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.faces[i], faces_[static_cast<std::size_t>(i)]);
    ASSERT_EQ(back.n_profiles, 1);
    EXPECT_EQ(back.profiles[0], base);
    ASSERT_EQ(KX_SSAO_free_parms(&back), 0);
    EXPECT_EQ(back.faces, nullptr);
    EXPECT_EQ(back.profiles, nullptr);
}

struct FreeCase {
    const char* name;
    int mode;
    bool profiles, faces;
    int mode_after;
};

class SsaoFree : public ::testing::TestWithParam<FreeCase> {};

// Freeing takes the arrays and their counts; without its curves the
// profile mode becomes mode 0, another mode stays.
TEST_P(SsaoFree, TakesTheArraysAndTheProfileMode) {
    const FreeCase& c = GetParam();
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    p.mode = c.mode;
    if (c.profiles) {
        p.profiles = static_cast<tag*>(SM_alloc(2 * sizeof(tag)));
        p.n_profiles = 2;
        p.profiles_set = 1;
    }
    if (c.faces) {
        p.faces = static_cast<tag*>(SM_alloc(3 * sizeof(tag)));
        p.n_faces = 3;
    }
    ASSERT_EQ(KX_SSAO_free_parms(&p), 0);
    EXPECT_EQ(p.profiles, nullptr);
    EXPECT_EQ(p.faces, nullptr);
    EXPECT_EQ(p.n_faces, 0);
    EXPECT_EQ(p.n_profiles, 0);
    EXPECT_EQ(p.profiles_set, 0);
    EXPECT_EQ(p.mode, c.mode_after);
    EXPECT_EQ(host::control::live_blocks(), 0u);
    kxtest::fresh_process();
}

INSTANTIATE_TEST_SUITE_P(Cases, SsaoFree,
                         ::testing::Values(FreeCase{"ProfileModeWithCurves", 2, true, true, 0},
                                           FreeCase{"ProfileModeWithoutCurves", 2, false, true, 2},
                                           FreeCase{"PlaneModeWithCurves", 3, true, false, 3},
                                           FreeCase{"LineModeWithNothing", 1, false, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sections in closed form ------------------------------------------------------------

// Parallel to x = 0 at interval 10: the planes x = 10 to 90 (the two that
// touch the block's ends give no section), each a 50 x 20 rectangle.
TEST_F(Ssao, ParallelToAPlaneMakesNineRectangles) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 10);
    double limits[2] = {-1, -1};
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[0], 0, 1e-6);
    EXPECT_NEAR(limits[1], 100, 1e-6);
    ASSERT_EQ(KX_SSAO_ask_interval_limits(t, limits), 0);
    EXPECT_NEAR(limits[0], 100.0 / SSAO_MAX_SECTIONS, 1e-8);
    EXPECT_NEAR(limits[1], 100, 1e-6);

    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 9u);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].size(), 4u);
        EXPECT_NEAR(length_of(sections[i]), 140, 1e-6);
        double s[3], e[3];
        ES_ask_coordinates_of_line(sections[i][0], s, e);
        EXPECT_NEAR(s[0], 10.0 * static_cast<double>(i + 1), 1e-6);
    }

    // A range picks the planes within it (both ends included), a position
    // off the grid moves every plane, and the old sections go.
    const tag old = sections[0][0];
    ASSERT_EQ(KX_SSAO_set_position(t, 2.5), 0);
    ASSERT_EQ(KX_SSAO_create_sections(t, 42.5, 12.5), 0);
    const auto few = sections_of(t);
    ASSERT_EQ(few.size(), 4u);  // 12.5, 22.5, 32.5, 42.5
    double s[3], e[3];
    ES_ask_coordinates_of_line(few[3][0], s, e);
    EXPECT_NEAR(s[0], 42.5, 1e-6);
    EXPECT_FALSE(host::objects::is_alive(old));
}

// Along the line from the origin towards (3, 4, 0): planes 3x + 4y = 5s.
// The block spans s from 0 to (300 + 200) / 5 = 100 along it (an axis box
// would give more). A plane crosses the block's 100 x 50 top along a chord:
// at s = 25 from (0, 31.25) to (125/3, 0), at s = 50 from (50/3, 50) to
// (250/3, 0), at s = 75 from (175/3, 50) to (100, 18.75): 625/12, 250/3 and
// 625/12 long; each section is its chord by the height 20.
// The sections follow the faces at the update: the block made 130 long and
// 65 wide by an edit of its feature, the object's sections (range 0 to
// 200, made before) are 12 rectangles of 2 (65 + 20) = 170 with no new
// call of KX_SSAO_create_sections; undo takes them back to the 9 of 140.
TEST_F(Ssao, SectionsFollowTheFacesAtTheUpdate) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 10);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 200), 0);
    ASSERT_EQ(sections_of(t).size(), 9u);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the edit", &mark), 0);

    int n = 0;
    tag* exps = nullptr;
    ASSERT_EQ(KX_MODL_ask_exps_of_feature(block_, &n, &exps), 0);
    int edited = 0;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        ASSERT_EQ(KX_MODL_ask_exp_tag_value(exps[i], &v), 0);
        if (v != 100 && v != 50) continue;
        char* text = nullptr;
        ASSERT_EQ(KX_MODL_ask_exp_tag_string(exps[i], &text), 0);
        const std::string name(text, std::strchr(text, '=') - text);
        KX_free(text);
        ASSERT_EQ(KX_MODL_edit_exp((name + (v == 100 ? "=130" : "=65")).c_str()), 0);
        ++edited;
    }
    KX_free(exps);
    ASSERT_EQ(edited, 2);
    ASSERT_EQ(KX_MODL_update(), 0);

    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 12u);
    for (const auto& s : sections) EXPECT_NEAR(length_of(s), 170, 1e-6);
    double limits[2] = {};
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[1], 130, 1e-6);

    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    const auto back = sections_of(t);
    ASSERT_EQ(back.size(), 9u);
    EXPECT_NEAR(length_of(back[0]), 140, 1e-6);

    // An object whose sections were never made makes none at the update.
    const tag idle = parallel_object(plane(0, 0, 0, 0, 1, 0), 0, 10);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(sections_of(idle).empty());
}

TEST_F(Ssao, AlongASlantedLineCutsChordRectangles) {
    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    p.faces = faces_.data();
    p.n_faces = 6;
    p.interval = 25;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SSAO_create(&p, &t), 0);
    ASSERT_EQ(KX_SSAO_set_line(t, line(0, 0, 0, 30, 40, 0)), 0);
    ASSERT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_LINE), 0);
    double limits[2];
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[0], 0, 1e-6);
    EXPECT_NEAR(limits[1], 100, 1e-6);

    ASSERT_EQ(KX_SSAO_create_sections(t, -1000, 1000), 0);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 3u);
    const double chords[3] = {625.0 / 12, 250.0 / 3, 625.0 / 12};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(length_of(sections[i]), 2 * (chords[i] + 20), 1e-5) << i;
}

// A plane through an edge that two of the faces share: x = y meets the
// block's edge at the origin from both end faces, and the section holds it
// once: (0, 0) to (50, 50) on the top and bottom, and the two uprights.
TEST_F(Ssao, APlaneThroughASharedEdgeCutsItOnce) {
    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    p.faces = faces_.data();
    p.n_faces = 6;
    p.interval = 1000;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SSAO_create(&p, &t), 0);
    ASSERT_EQ(KX_SSAO_set_line(t, line(0, 0, 0, 7, -7, 0)), 0);
    ASSERT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_LINE), 0);
    double limits[2];
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[0], -50 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(limits[1], 100 / std::sqrt(2.0), 1e-6);
    ASSERT_EQ(KX_SSAO_create_sections(t, -100, 100), 0);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].size(), 4u);
    EXPECT_NEAR(length_of(sections[0]), 2 * (50 * std::sqrt(2.0) + 20), 1e-6);
}

// Through an arc of radius 30 about (0, 25), the middle of the block's end
// x = 0, from -60 to 60 degrees: the normal planes pass through the centre
// at the arc's angle θ. At arc lengths 5π/3, 25π/3 and 45π/3 (position 5π/3,
// interval 20π/3: -50, -10 and 30 degrees) the plane leaves the block's top
// through x = 100 when |tan θ| < 25/100 (chord 100 / cos θ), else through
// y = 0 or y = 50 (chord 25 / |sin θ|); each section is that chord by the
// height 20.
TEST_F(Ssao, ThroughAProfileCurveCutsAtItsNormalPlanes) {
    const double pi = std::numbers::pi;
    tag profile = arc(0, 25, 0, 30, -pi / 3, pi / 3);
    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    p.faces = faces_.data();
    p.n_faces = 6;
    p.profiles = &profile;
    p.n_profiles = 1;
    p.profiles_set = 1;
    p.mode = KX_SSAO_MODE_PROFILE;
    p.position = 5 * pi / 3;
    p.interval = 20 * pi / 3;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SSAO_create(&p, &t), 0);
    double limits[2];
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[0], 0, 1e-9);
    EXPECT_NEAR(limits[1], 20 * pi, 1e-6);

    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 3u);
    const double deg = pi / 180;
    const double chords[3] = {25 / std::sin(50 * deg), 100 / std::cos(10 * deg), 25 / std::sin(30 * deg)};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(length_of(sections[i]), 2 * (chords[i] + 20), 1e-4) << i;
}

// ---- display ------------------------------------------------------------------------

// The display record: A, B, C, F and G go to their setters only when they
// differ from the object's; D, E, H, I and J always. Colour, font, width and
// blanking reach the sections.
TEST_F(Ssao, DisplaySettersSkipUnchangedValues) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 25);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    const tag curve = sections_of(t).at(0).at(0);
    EXPECT_EQ(ES_ask_entity_color(curve), 6);

    ssao_disp_parms same{1, 6, 1, 1.0, 0, 0, 0, 0, 1, 0};
    host::control::clear_journal();
    ASSERT_EQ(KX_SSAO_set_disp_parms(t, &same), 0);
    for (const char* skipped : {"SSAO_set_shown", "SSAO_set_color", "SSAO_set_own_color"})
        EXPECT_EQ(host::control::call_count(skipped), 0) << skipped;
    const auto flags = host::control::calls("SSAO_set_display_flag");
    ASSERT_EQ(flags.size(), 2u);  // E and H only
    EXPECT_EQ(flags[0].arg[1], 0);
    EXPECT_EQ(flags[1].arg[1], 3);
    for (const char* always : {"SSAO_set_display_size", "SSAO_set_font", "SSAO_set_thick"})
        EXPECT_EQ(host::control::call_count(always), 1) << always;

    ssao_disp_parms changed{0, 117, 1, 1.0, 0, 0, 0, 0, 3, 1};
    host::control::clear_journal();
    ASSERT_EQ(KX_SSAO_set_disp_parms(t, &changed), 0);
    EXPECT_EQ(host::control::call_count("SSAO_set_shown"), 1);
    EXPECT_EQ(host::control::call_count("SSAO_set_color"), 1);
    EXPECT_EQ(host::control::call_count("SSAO_set_own_color"), 0);
    EXPECT_EQ(host::control::call_count("SSAO_set_display_flag"), 2);
    EXPECT_EQ(ES_ask_entity_color(curve), 117);
    EXPECT_EQ(ES_ask_line_font(curve), 3);
    EXPECT_EQ(ES_ask_line_width(curve), 1);
    EXPECT_NE(ES_is_blanked(curve), 0);
    ssao_parms back{};
    ASSERT_EQ(KX_SSAO_ask_parms(t, &back), 0);
    EXPECT_EQ(back.display_size, 1.0);
    EXPECT_EQ(back.display_flags[0] + back.display_flags[1] + back.display_flags[2] + back.display_flags[3], 0);
    KX_SSAO_free_parms(&back);

    // A colour out of range is refused and nothing of the record stays.
    ssao_disp_parms bad = changed;
    bad.shown = 1;
    bad.color = 217;
    EXPECT_NE(KX_SSAO_set_disp_parms(t, &bad), 0);
    EXPECT_EQ(SSAO_ask_color(t), 117);
    EXPECT_EQ(SSAO_ask_shown(t), 0);
}

// The display size D and the flags E to H draw nothing on this system:
// their defaults (1 and 0) are taken, any other value is refused with
// 1105005 before a setter runs (the sections keep the colour the record
// also asks), by the host's setters themselves, and at creation (875382).
TEST_F(Ssao, DisplaySizeAndFlagsEToHTakeOnlyTheirDefaults) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 25);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    const tag curve = sections_of(t).at(0).at(0);
    struct Case {
        const char* what;
        void (*set)(ssao_disp_parms&);
    };
    const Case cases[] = {
        {"size 1.5", [](ssao_disp_parms& d) { d.display_size = 1.5; }},
        {"size just above 1", [](ssao_disp_parms& d) { d.display_size = std::nextafter(1.0, 2.0); }},
        {"size 0", [](ssao_disp_parms& d) { d.display_size = 0; }},
        {"E", [](ssao_disp_parms& d) { d.flag_e = 1; }},
        {"F", [](ssao_disp_parms& d) { d.flag_f = 1; }},
        {"G", [](ssao_disp_parms& d) { d.flag_g = 2; }},
        {"H", [](ssao_disp_parms& d) { d.flag_h = 1; }},
    };
    for (const Case& c : cases) {
        ssao_disp_parms d{1, 117, 1, 1.0, 0, 0, 0, 0, 3, 1};
        c.set(d);
        host::control::clear_journal();
        EXPECT_EQ(KX_SSAO_set_disp_parms(t, &d), 1105005) << c.what;
        EXPECT_EQ(host::control::call_count("SSAO_set_color"), 0) << c.what;
        EXPECT_EQ(ES_ask_entity_color(curve), 6) << c.what;
        EXPECT_EQ(SSAO_ask_display_size(t), 1.0) << c.what;
    }
    EXPECT_EQ(host::control::raised_code([&] { SSAO_set_display_size(t, 2.5); }), HOST_ERR_BAD_ARGUMENT);
    for (int which = 0; which < 4; ++which) {
        EXPECT_EQ(host::control::raised_code([&] { SSAO_set_display_flag(t, which, 1); }), HOST_ERR_BAD_ARGUMENT);
        EXPECT_EQ(SSAO_ask_display_flag(t, which), 0);
    }
    SSAO_set_display_size(t, 1);
    SSAO_set_display_flag(t, 2, 0);

    // At creation: a record with another size or flag makes no object.
    for (const Case& c : cases) {
        ssao_disp_parms d{1, 6, 1, 1.0, 0, 0, 0, 0, 1, 0};
        c.set(d);
        ssao_parms p{};
        ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
        p.display_size = d.display_size;
        p.display_flags[0] = d.flag_e;
        p.display_flags[1] = d.flag_f;
        p.display_flags[2] = d.flag_g;
        p.display_flags[3] = d.flag_h;
        tag made = NULL_TAG;
        EXPECT_EQ(KX_SSAO_create(&p, &made), 875382) << c.what;
        EXPECT_EQ(made, NULL_TAG) << c.what;
    }
}

// ---- refusals ---------------------------------------------------------------------------

// Every function that calls a method of the object refuses an object that
// is not one with 875381 (at every checking level, also one of subtype 1
// of another class) and calls no method; the model stays as it was.
TEST_F(Ssao, OnlySectionAnalysisObjectsReachTheMethods) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 10);
    host::objects::NewObject spec;
    spec.type = HOST_TYPE_GROUP;
    spec.subtype = 1;
    spec.part = part_;
    const tag other = host::objects::create(spec);
    double limits[2];
    ssao_parms p{};
    ssao_disp_parms d{1, 6, 1, 1, 0, 0, 0, 0, 1, 0};
    tag curve = line(0, 0, 0, 1, 2, 3);
    const std::vector<std::pair<const char*, std::function<int(tag)>>> calls = {
        {"ask_parms", [&](tag o) { return KX_SSAO_ask_parms(o, &p); }},
        {"create_sections", [&](tag o) { return KX_SSAO_create_sections(o, 0, 100); }},
        {"set_line", [&](tag o) { return KX_SSAO_set_line(o, curve); }},
        {"set_plane", [&](tag o) { return KX_SSAO_set_plane(o, curve); }},
        {"set_profile_curves", [&](tag o) { return KX_SSAO_set_profile_curves(o, 1, &curve); }},
        {"set_faces", [&](tag o) { return KX_SSAO_set_faces(o, 1, faces_.data()); }},
        {"set_mode", [&](tag o) { return KX_SSAO_set_mode(o, 1); }},
        {"set_position", [&](tag o) { return KX_SSAO_set_position(o, 3); }},
        {"set_interval", [&](tag o) { return KX_SSAO_set_interval(o, 3); }},
        {"ask_position_limits", [&](tag o) { return KX_SSAO_ask_position_limits(o, limits); }},
        {"ask_interval_limits", [&](tag o) { return KX_SSAO_ask_interval_limits(o, limits); }},
        {"set_disp_parms", [&](tag o) { return KX_SSAO_set_disp_parms(o, &d); }},
    };
    unsigned char is = 0;
    ASSERT_EQ(KX_SSAO_ask_is_ssao(other, &is), 0);
    EXPECT_EQ(is, 1);  // by its subtype alone
    for (int level : {0, 1}) {
        MACH__checking_level = level;
        for (const auto& [name, call] : calls)
            for (tag o : {other, faces_[0], tag{NULL_TAG}}) {
                host::control::clear_journal();
                EXPECT_EQ(call(o), 875381) << name << " " << o << " level " << level;
                for (const std::string& n : host::control::call_names())
                    EXPECT_NE(n.rfind("SSAO_set", 0), 0u) << name << " called " << n;
            }
    }
    MACH__checking_level = 0;
    EXPECT_TRUE(sections_of(t).empty());
    EXPECT_EQ(SSAO_ask_shown(t), 1);
}

// Refusals of the record and the setters, each leaving the object as it
// was: profile curves 875383, a mode 875384, a record that makes nothing
// 875382, null holders 1105004 and 1105005, no part 1105012.
TEST_F(Ssao, RefusalsLeaveTheModelAsItWas) {
    const tag base = plane(0, 0, 0, 1, 0, 0);
    const tag t = parallel_object(base, 0, 10);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    ssao_parms before{};
    ASSERT_EQ(KX_SSAO_ask_parms(t, &before), 0);
    const tag curve = line(0, 0, 0, 30, 40, 0);
    const std::size_t objects = host::objects::live_objects().size();

    const tag with_face[2] = {curve, faces_[1]};
    EXPECT_EQ(KX_SSAO_set_profile_curves(t, 2, const_cast<tag*>(with_face)), 875383);
    EXPECT_EQ(KX_SSAO_set_profile_curves(t, 0, const_cast<tag*>(&curve)), 875383);
    EXPECT_EQ(KX_SSAO_set_profile_curves(t, 1, nullptr), 875383);
    EXPECT_EQ(KX_SSAO_set_mode(t, 4), 875384);
    EXPECT_EQ(KX_SSAO_set_mode(t, -1), 875384);
    EXPECT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_LINE), 875384);     // no line yet
    EXPECT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_PROFILE), 875384);  // no curves yet
    EXPECT_NE(KX_SSAO_set_interval(t, 0), 0);
    EXPECT_NE(KX_SSAO_set_line(t, base), 0);
    EXPECT_NE(KX_SSAO_set_plane(t, curve), 0);
    EXPECT_NE(KX_SSAO_set_faces(t, 1, const_cast<tag*>(&curve)), 0);
    EXPECT_EQ(KX_SSAO_ask_parms(t, nullptr), 1105005);
    EXPECT_EQ(KX_SSAO_ask_position_limits(t, nullptr), 1105005);
    EXPECT_EQ(KX_SSAO_set_disp_parms(t, nullptr), 1105005);

    ssao_parms after{};
    ASSERT_EQ(KX_SSAO_ask_parms(t, &after), 0);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.interval, before.interval);
    EXPECT_EQ(after.profiles_set, 0);
    EXPECT_EQ(after.n_faces, before.n_faces);
    EXPECT_EQ(std::memcmp(after.plane, before.plane, 48), 0);
    EXPECT_EQ(sections_of(t).size(), 9u);
    KX_SSAO_free_parms(&before);
    KX_SSAO_free_parms(&after);

    // Records that make nothing: each one step from one that does.
    const auto record = [&](const std::function<void(ssao_parms&)>& change) {
        ssao_parms p{};
        EXPECT_EQ(KX_SSAO_init_parms(&p), 0);
        p.faces = faces_.data();
        p.n_faces = 6;
        change(p);
        tag made = NULL_TAG;
        return std::make_pair(KX_SSAO_create(&p, &made), made);
    };
    EXPECT_EQ(record([](ssao_parms&) {}).first, 0);
    EXPECT_EQ(record([](ssao_parms& p) { p.color = 216; }).first, 0);
    EXPECT_EQ(record([](ssao_parms& p) { p.color = 217; }), std::make_pair(875382, tag{NULL_TAG}));
    EXPECT_EQ(record([](ssao_parms& p) { p.options[2] = 1; }).first, 875382);
    EXPECT_EQ(record([](ssao_parms& p) { p.interval = 0; }).first, 875382);
    EXPECT_EQ(record([](ssao_parms& p) { p.mode = KX_SSAO_MODE_PLANE; }).first, 875382);  // no plane
    EXPECT_EQ(record([&](ssao_parms& p) { p.faces = const_cast<tag*>(&curve), p.n_faces = 1; }).first, 875382);
    const std::size_t made_so_far = host::objects::live_objects().size();
    EXPECT_EQ(made_so_far, objects + 2);  // the two records that made an object

    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    tag out = NULL_TAG;
    EXPECT_EQ(KX_SSAO_create(nullptr, &out), 1105004);
    EXPECT_EQ(KX_SSAO_create(&p, nullptr), 1105005);
    EXPECT_EQ(KX_SSAO_init_parms(nullptr), 1105004);
    EXPECT_EQ(KX_SSAO_free_parms(nullptr), 1105004);
    EXPECT_EQ(KX_SSAO_ask_is_ssao(t, nullptr), 1105005);
    host::parts::set_work_part(0);
    EXPECT_EQ(KX_SSAO_create(&p, &out), 1105012);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(host::objects::live_objects().size(), made_so_far);
}

TEST(SsaoSession, RefusesBeforeInitialisation) {
    kxtest::fresh_process();
    ssao_parms p{};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_SSAO_init_parms(&p), 1105000);
    EXPECT_EQ(KX_SSAO_create(&p, &t), 1105000);
    EXPECT_EQ(KX_SSAO_set_position(1, 2), 1105000);
    unsigned char is = 7;
    EXPECT_EQ(KX_SSAO_ask_is_ssao(NULL_TAG, &is), 0);  // no initialisation check
    EXPECT_EQ(is, 0);
}

// ---- the line and the plane followed ----------------------------------------------------

// The line's unit direction as the record holds it.
std::array<double, 3> line_direction(tag ssao) {
    ssao_parms p{};
    EXPECT_EQ(KX_SSAO_ask_parms(ssao, &p), 0);
    double d[6];
    std::memcpy(d, p.line, sizeof d);
    KX_SSAO_free_parms(&p);
    return {d[3], d[4], d[5]};
}

// The line set from a line object follows it at the update: the line along
// x (planes x = 25, 50, 75: rectangles of 2 (50 + 20) = 140) turned by an
// edit of the line object towards (3, 4, 0) gives the chord rectangles of
// the slanted line (2 (625/12 + 20), 2 (250/3 + 20), ...) with no call on
// the object; undo takes both back; the line object deleted, the object
// keeps the line it last had and the update leaves the sections as they
// are.
TEST_F(Ssao, TheLineFollowsItsLineObjectAtTheUpdate) {
    ssao_parms p{};
    ASSERT_EQ(KX_SSAO_init_parms(&p), 0);
    p.faces = faces_.data();
    p.n_faces = 6;
    p.interval = 25;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SSAO_create(&p, &t), 0);
    const tag source = line(0, 0, 0, 7, 0, 0);
    ASSERT_EQ(KX_SSAO_set_line(t, source), 0);
    ASSERT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_LINE), 0);
    ASSERT_EQ(KX_SSAO_create_sections(t, -1000, 1000), 0);
    ASSERT_EQ(sections_of(t).size(), 3u);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the edit", &mark), 0);

    line_data turned{{0, 0, 0}, {30, 40, 0}};
    ASSERT_EQ(KX_CURVE_edit_line_data(source, &turned), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto d = line_direction(t);
    EXPECT_NEAR(d[0], 0.6, 1e-12);
    EXPECT_NEAR(d[1], 0.8, 1e-12);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 3u);
    const double chords[3] = {625.0 / 12, 250.0 / 3, 625.0 / 12};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(length_of(sections[i]), 2 * (chords[i] + 20), 1e-5) << i;

    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(line_direction(t)[0], 1, 1e-12);
    const auto back = sections_of(t);
    ASSERT_EQ(back.size(), 3u);
    for (const auto& s : back) EXPECT_NEAR(length_of(s), 140, 1e-6);

    ASSERT_EQ(KX_CURVE_edit_line_data(source, &turned), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_OBJ_delete_object(source), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(line_direction(t)[1], 0.8, 1e-12);
    const auto kept = sections_of(t);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NEAR(length_of(kept[1]), 2 * (250.0 / 3 + 20), 1e-5);
}

// The plane set from a plane object follows it: x = 0 turned to y = 0 by
// an edit of the plane cuts at y = 10 to 40, four rectangles of
// 2 (100 + 20) = 240.
TEST_F(Ssao, ThePlaneFollowsItsPlaneObjectAtTheUpdate) {
    const tag base = plane(0, 0, 0, 1, 0, 0);
    const tag t = parallel_object(base, 0, 10);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    ASSERT_EQ(sections_of(t).size(), 9u);
    const double o[3] = {0, 0, 0}, n[3] = {0, 1, 0};
    ASSERT_EQ(KX_MODL_edit_plane(base, o, n), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto sections = sections_of(t);
    ASSERT_EQ(sections.size(), 4u);
    for (const auto& s : sections) EXPECT_NEAR(length_of(s), 240, 1e-6);
    double limits[2] = {};
    ASSERT_EQ(KX_SSAO_ask_position_limits(t, limits), 0);
    EXPECT_NEAR(limits[1], 50, 1e-6);
}

// A section made again at an unchanged plane keeps its curves' tags: the
// block made 130 long, the nine sections at x = 10 to 90 keep theirs (each
// curve where it was, now 2 (65 + 20) long in all) and those at 100 to 120
// are new; a position moved gives new planes, and new tags.
TEST_F(Ssao, SectionsAtUnchangedPlanesKeepTheirTags) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 10);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 200), 0);
    const auto before = sections_of(t);
    ASSERT_EQ(before.size(), 9u);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(sections_of(t), before);

    int n = 0;
    tag* exps = nullptr;
    ASSERT_EQ(KX_MODL_ask_exps_of_feature(block_, &n, &exps), 0);
    for (int i = 0; i < n; ++i) {
        double v = 0;
        ASSERT_EQ(KX_MODL_ask_exp_tag_value(exps[i], &v), 0);
        if (v != 100 && v != 50) continue;
        char* text = nullptr;
        ASSERT_EQ(KX_MODL_ask_exp_tag_string(exps[i], &text), 0);
        const std::string name(text, std::strchr(text, '=') - text);
        KX_free(text);
        ASSERT_EQ(KX_MODL_edit_exp((name + (v == 100 ? "=130" : "=65")).c_str()), 0);
    }
    KX_free(exps);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto grown = sections_of(t);
    ASSERT_EQ(grown.size(), 12u);
    for (std::size_t i = 0; i < grown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(length_of(grown[i]), 170, 1e-6);
        if (i < 9)
            EXPECT_EQ(grown[i], before[i]);
        else
            for (tag c : grown[i])
                for (const auto& old : before) EXPECT_EQ(std::count(old.begin(), old.end(), c), 0);
    }

    ASSERT_EQ(KX_SSAO_set_position(t, 5), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto moved = sections_of(t);
    ASSERT_EQ(moved.size(), 13u);  // 5 to 125
    for (const auto& old : grown) EXPECT_FALSE(host::objects::is_alive(old[0]));
}

// ---- undo, save and reopen -----------------------------------------------------------------

TEST_F(Ssao, UndoTakesObjectsSectionsAndEditsBack) {
    const tag base = plane(0, 0, 0, 1, 0, 0);
    const tag kept = parallel_object(base, 0, 10);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_SSAO_set_interval(kept, 20), 0);
    ASSERT_EQ(KX_SSAO_create_sections(kept, 0, 100), 0);
    const auto sections = sections_of(kept);
    ASSERT_EQ(sections.size(), 4u);
    const tag made = parallel_object(base, 5, 10);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(made));
    EXPECT_TRUE(sections_of(kept).empty());
    EXPECT_FALSE(host::objects::is_alive(sections[0][0]));
    ssao_parms back{};
    ASSERT_EQ(KX_SSAO_ask_parms(kept, &back), 0);
    EXPECT_EQ(back.interval, 10);
    KX_SSAO_free_parms(&back);
}

TEST_F(Ssao, SaveAndReopenKeepObjectsAndSections) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 2.5, 10);
    ssao_disp_parms d{1, 117, 1, 1.0, 0, 0, 0, 0, 3, 1};
    ASSERT_EQ(KX_SSAO_set_disp_parms(t, &d), 0);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    ssao_parms before{};
    ASSERT_EQ(KX_SSAO_ask_parms(t, &before), 0);
    KX_SSAO_free_parms(&before);

    const unsigned int part = kxtest::reopen_part(part_, "ssao.prt", [] { kxtest::fresh_process(); });
    ASSERT_NE(part, 0u);
    const auto found = host::objects::objects_of_type(HOST_TYPE_ANALYSIS);
    ASSERT_EQ(found.size(), 1u);
    const tag again = found[0];
    ssao_parms back{};
    ASSERT_EQ(KX_SSAO_ask_parms(again, &back), 0);
    EXPECT_EQ(back.mode, KX_SSAO_MODE_PLANE);
    EXPECT_EQ(back.position, 2.5);
    EXPECT_EQ(back.interval, 10);
    EXPECT_EQ(back.color, 117);
    EXPECT_EQ(back.font, 3);
    EXPECT_EQ(back.display_size, 1.0);
    EXPECT_EQ(back.display_flags[2], 0);
    EXPECT_EQ(std::memcmp(back.plane, before.plane, 48), 0);
    EXPECT_EQ(back.n_faces, 6);
    KX_SSAO_free_parms(&back);
    const auto sections = sections_of(again);
    ASSERT_EQ(sections.size(), 10u);  // 2.5 to 92.5
    EXPECT_NEAR(length_of(sections[4]), 140, 1e-6);
    // The range the sections were made for came back too: the update makes
    // them again over it at the position now.
    ASSERT_EQ(KX_SSAO_set_position(again, 5), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto followed = sections_of(again);
    ASSERT_EQ(followed.size(), 10u);  // 5 to 95
    double s[3], e[3];
    ES_ask_coordinates_of_line(followed[0][0], s, e);
    EXPECT_NEAR(s[0], 5, 1e-6);
    // The faces came back with the body: the object cuts again.
    ASSERT_EQ(KX_SSAO_set_position(again, 0), 0);
    ASSERT_EQ(KX_SSAO_create_sections(again, 0, 100), 0);
    EXPECT_EQ(sections_of(again).size(), 9u);
}

// The plane object followed and the planes of the sections come back with
// the part: the sections keep their tags at the first update after the
// reopen, and an edit of the plane object moves them.
TEST_F(Ssao, SaveAndReopenKeepTheFollowedPlaneAndTheSectionTags) {
    const tag t = parallel_object(plane(0, 0, 0, 1, 0, 0), 0, 10);
    ASSERT_EQ(KX_SSAO_create_sections(t, 0, 100), 0);
    const unsigned int part = kxtest::reopen_part(part_, "ssao.prt", [] { kxtest::fresh_process(); });
    ASSERT_NE(part, 0u);
    const auto found = host::objects::objects_of_type(HOST_TYPE_ANALYSIS);
    ASSERT_EQ(found.size(), 1u);
    const auto planes = host::objects::objects_of_type(HOST_TYPE_PLANE);
    ASSERT_EQ(planes.size(), 1u);
    const auto before = sections_of(found[0]);
    ASSERT_EQ(before.size(), 9u);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(sections_of(found[0]), before);
    const double o[3] = {0, 0, 0}, n[3] = {0, 1, 0};
    ASSERT_EQ(KX_MODL_edit_plane(planes[0], o, n), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto turned = sections_of(found[0]);
    ASSERT_EQ(turned.size(), 4u);
    EXPECT_NEAR(length_of(turned[0]), 240, 1e-6);
}

}  // namespace

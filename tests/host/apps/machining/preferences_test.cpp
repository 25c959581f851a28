// The preference store of the manufacturing session: every preference
// reads back what was set, ranges refuse and keep the value, the template
// set's name is cut to the caller's buffer.
#include <string>

#include "host/base/services/error.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_preferences_test {

// Nothing is added to the fixture. Each test calls init() itself, so that the last one can run
// without a session.
class CamPreferences : public CamTest {};

// Plain function pointers let one loop drive preferences that share no type.
struct IntPref {
    const char* name;
    int (*ask)();
    void (*set)(int);
    int accepted;   // a value at the range's edge
    int refused;    // one past it (0: none refused)
};
// Pastes the name into its ask and set functions and keeps it as text for the failure messages.
#define INT_PREF(name, ok, bad) {#name, CP_ask_##name, CP_set_##name, ok, bad}
// blank_geom_color takes 216 and refuses 217; check_geom_type takes 0 and refuses -1. As 0 means
// that no refusal is tried, a row such as check_geom_color only shows that its 1 reads back.
const IntPref kIntPrefs[] = {
    INT_PREF(blank_geom_color, 216, 217),   INT_PREF(blank_geom_type, 3, 4),
    INT_PREF(check_geom_color, 1, 0),       INT_PREF(check_geom_type, 0, -1),
    INT_PREF(clearance_geom_color, 216, 217), INT_PREF(clsf_decimal_place, 9, 10),
    INT_PREF(CLSF_type, 7, 0),              INT_PREF(cutArea_geom_color, 1, 0),
    INT_PREF(cutArea_geom_type, 3, 4),      INT_PREF(drive_geom_color, 216, 217),
    INT_PREF(info_csys, 2, 0),              INT_PREF(McsLinkToRcs, 1, 0),
    INT_PREF(McsStat, 0, 0),                INT_PREF(part_geom_color, 1, 0),
    INT_PREF(part_geom_type, 0, 4),         INT_PREF(RcsDispStat, 0, 0),
    INT_PREF(RcsMapStat, 1, 0),             INT_PREF(RcsStat, 1, 0),
    INT_PREF(trim_geom_color, 216, 217),    INT_PREF(uncut_geom_color, 1, 0),
    INT_PREF(visible_scrollable_items, 100, 101),
};
#undef INT_PREF

TEST_F(CamPreferences, IntegersReadBackAndRangesRefuse) {
    init();
    for (const IntPref& p : kIntPrefs) {
        p.set(p.accepted);
        EXPECT_EQ(p.ask(), p.accepted) << p.name;
        if (p.refused == 0) continue;
        EXPECT_EQ(raised([&] { p.set(p.refused); }), HOST_ERR_BAD_ARGUMENT) << p.name;
        // The refused value must not replace the accepted one set just before.
        EXPECT_EQ(p.ask(), p.accepted) << p.name;
    }
}

TEST_F(CamPreferences, LogicalsAreZeroOrOne) {
    init();
    const struct {
        int (*ask)();
        void (*set)(int);
    } flags[] = {
#define LOGICAL_PREF(name) {CP_ask_##name, CP_set_##name},
        CAM_PREFERENCES_LOGICAL(LOGICAL_PREF)
#undef LOGICAL_PREF
    };
    for (const auto& f : flags) {
        // A value other than 0 is stored as 1, so 7 does not read back as 7.
        f.set(7);
        EXPECT_EQ(f.ask(), 1);
        f.set(0);
        EXPECT_EQ(f.ask(), 0);
    }
    // The first flag goes to macro only and the second to toolpath only; 5 again reads back as 1.
    const unsigned char yes = 5, no = 0;
    CP_set_toolpath_listing_mode(&yes, &no);
    EXPECT_EQ(CP_ask_macro_only(), 1);
    EXPECT_EQ(CP_ask_toolpath_only(), 0);
    EXPECT_EQ(raised([&] { CP_set_toolpath_listing_mode(nullptr, &no); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamPreferences, TheReferenceSystemKeepsItsTwelveNumbers) {
    init();
    double origin[3], matrix[9];
    CP_ask_Rcs(origin, matrix);
    // A rotation's diagonal adds up to 3 only when it is the identity.
    EXPECT_EQ(matrix[0] + matrix[4] + matrix[8], 3.0);  // a new session's is the identity
    // A quarter turn is not symmetric, so rows and columns that changed places would show.
    const double o[3] = {1.5, -2, 3}, m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    CP_set_Rcs(o, m);
    CP_ask_Rcs(origin, matrix);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(origin[i], o[i]);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(matrix[i], m[i]);
}

TEST_F(CamPreferences, TheTemplateSetIsCutToTheBuffer) {
    init();
    // Room for 256 characters and the closing NUL, so the 300-character name below comes back as
    // its first 256. The cut is made in the answer and still returns 1.
    char buffer[257];
    EXPECT_EQ(CP_ask_template_set_used(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "cam_general");
    const std::string long_name(300, 'n');
    CP_set_template_set_used(long_name.c_str());
    EXPECT_EQ(CP_ask_template_set_used(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), long_name.substr(0, 256));
    // The longest name accepted, read back whole through a buffer one larger for the NUL. One
    // character more is refused, not cut, and this name stays.
    const std::string limit(CAM_TEMPLATE_SET_MAX, 'l');
    CP_set_template_set_used(limit.c_str());
    char all[CAM_TEMPLATE_SET_MAX + 1];
    EXPECT_EQ(CP_ask_template_set_used(all, sizeof all), 1);
    EXPECT_EQ(std::string(all), limit);
    EXPECT_EQ(raised([] { CP_set_template_set_used(std::string(CAM_TEMPLATE_SET_MAX + 1, 'x').c_str()); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CP_ask_template_set_used(all, sizeof all), 1);
    EXPECT_EQ(std::string(all), limit);
    CP_set_template_set_used("");
    // The return value tells whether a set is named; with none the buffer still becomes an empty
    // string.
    EXPECT_EQ(CP_ask_template_set_used(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // A size of 0 has no room even for the NUL.
    EXPECT_EQ(raised([&] { CP_ask_template_set_used(buffer, 0); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(CamPreferences, WithoutASessionThereAreNone) {
    double origin[3], matrix[9];
    char buffer[8];
    // Lambdas without captures convert to function pointers and can share a list. The two calls
    // after the loop need local buffers, so they stand alone.
    for (auto* f : std::initializer_list<void (*)()>{
             [] { CP_ask_part_geom_color(); },
             [] { CP_set_part_geom_color(5); },
             [] { CP_ask_if_pause_aft_path(); },
             [] { CP_ask_macro_only(); },
         })
        EXPECT_EQ(raised(f), CAM_ERR_NO_SESSION);
    EXPECT_EQ(raised([&] { CP_ask_Rcs(origin, matrix); }), CAM_ERR_NO_SESSION);
    EXPECT_EQ(raised([&] { CP_ask_template_set_used(buffer, sizeof buffer); }), CAM_ERR_NO_SESSION);
}

}  // namespace cam_preferences_test

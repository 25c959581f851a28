// The part's flat-pattern preferences acting on the flat pattern of a bent
// plate (100 x 50 x 2 flat with its own formula's k 0.5, bent 90 degrees at
// inner radius 3, the part's formula with k 0.44 for every bend): the name and layer the flat takes,
// its tolerances, one flat pattern a body unless several are allowed, auto
// update; the preferences this host refuses (grid, constraint, curve set,
// formblock lines, no formula, a layer or name out of range) refused when
// the flat is made, nothing made; the flat's own settings kept through
// save and reopen and undone with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdutl.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "host/store/tables/tables.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/libkxapi/smd/smd_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kDefault = "(Radius+Thickness*0.44)*rad(Angle)";
// The flat's length formed, and half formed (45 degrees about inner radius
// 7, the fibre 1 below the inner face keeping 2 pi).
const double kFormed = 100 - 0.06 * kPi;
const double kHalf = 100 - 2 * kPi + 7.88 * kPi / 4;

// Changes the work part's flat-pattern preferences through the interface.
void set_prefs(const std::function<void(smd_fp_prefs&)>& change) {
    smd_fp_prefs* p = nullptr;
    ASSERT_EQ(KX_SMD_ask_fp_prefs(&p), 0);
    char* own = p->name;
    change(*p);
    EXPECT_EQ(KX_SMD_set_fp_prefs(p), 0);
    KX_free(own);
    KX_free(p);
}

std::string name_of(tag object) {
    char name[KX_OBJ_NAME_LEN + 1] = {};
    if (KX_OBJ_ask_name(object, name) != 0) return "(none)";
    return name;
}

int layer_of(tag object) {
    display_properties d{};
    EXPECT_EQ(KX_OBJ_ask_display_properties(object, &d), 0);
    return d.layer;
}

std::vector<tag> curves_of(tag flat) {
    int n = 0;
    tag* curves = nullptr;
    EXPECT_EQ(KX_SMD_ask_fp_add_curves(flat, &n, &curves), 0);
    std::vector<tag> out(curves, curves + n);
    KX_free(curves);
    return out;
}

double longest_line(tag flat) {
    double longest = 0;
    for (tag c : curves_of(flat)) {
        double a[3], b[3];
        ES_ask_coordinates_of_line(c, a, b);
        longest = std::max(longest, std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    }
    return longest;
}

// The flat's own tolerances, as the flat-pattern library keeps them.
std::pair<double, double> tolerances_of(tag flat) {
    SMDFLAT_layout_t* layout = nullptr;
    SMDFLAT__initialize_layout(&layout);
    EXPECT_EQ(SMDFLAT_ask_structure(flat, layout), 0);
    const std::pair<double, double> out{layout->chord_tol, layout->angle_tol};
    SMDFLAT__free_layout(layout);
    return out;
}

class FlatPrefs : public ::testing::Test {
public:
    void SetUp() override {
        smdtest::fresh();
        ASSERT_EQ(KX_initialize(), 0);
        file_ = (dir_.path / "fp_prefs.prt").string();
        ASSERT_EQ(KX_PART_new(file_.c_str(), KX_PART_METRIC, &part_), 0);
        make_plate();
        kx::smd::set_module_flag(1);
    }
    void TearDown() override {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    }

    // The bent plate and its first leg's inner face.
    void make_plate() {
        char leg[40];
        std::snprintf(leg, sizeof leg, "%.15f", 50 - kPi);
        const char* sizes[6] = {"2", "3", "90", leg, leg, "50"};
        ASSERT_EQ(SMBEND_create_bent_plate(part_, sizes, "(Radius+Thickness*0.5)*rad(Angle)", &plate_), 0);
        body_ = FREC_ask_body(plate_);
        SMDUTL_set_def_baf(part_, kDefault);
        SMDUTL_set_use_global_baf(part_, 1);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (b[3] < 1e-6 && b[0] < -40 && std::abs(b[2] - 2) < 1e-9 && std::abs(b[5] - 2) < 1e-9)
                inner_ = host::kernel::object_of(f);
        }
        ASSERT_NE(inner_, NULL_TAG);
    }
    tag asked() const {
        tag flat = NULL_TAG;
        EXPECT_EQ(KX_SMD_ask_flat_pattern(body_, &flat), 0);
        return flat;
    }
    std::size_t objects() const { return host::objects::objects_of_part(part_).size(); }

    smdtest::TempDir dir_{"fp_prefs"};
    std::string file_;
    tag part_ = NULL_TAG;
    unsigned int plate_ = 0, body_ = 0;
    tag inner_ = NULL_TAG;
};

// Each preference that acts, at a value and at its limits: the flat's name,
// the layer of the flat and of every line, the tolerances the flat keeps.
TEST_F(FlatPrefs, ActingPreferencesShapeTheFlat) {
    static const std::string thirty(KX_OBJ_NAME_LEN, 'Q');
    struct Case {
        const char* what;
        std::function<void(smd_fp_prefs&)> change;
        std::string name;
        int layer;
        double chord, angle;
    };
    const Case cases[] = {
        {"defaults", [](smd_fp_prefs&) {}, "FLAT-PATTERN", 1, 0.01, 0.5},
        {"name", [](smd_fp_prefs& p) { p.name = const_cast<char*>("BLANK-7"); }, "BLANK-7", 1, 0.01, 0.5},
        {"name of 30", [](smd_fp_prefs& p) { p.name = const_cast<char*>(thirty.c_str()); }, thirty, 1, 0.01, 0.5},
        {"layer 41", [](smd_fp_prefs& p) { p.layer = 41; }, "FLAT-PATTERN", 41, 0.01, 0.5},
        {"layer 256", [](smd_fp_prefs& p) { p.layer = 256; }, "FLAT-PATTERN", 256, 0.01, 0.5},
        {"tolerances", [](smd_fp_prefs& p) { p.chord_tol = 0.375, p.angle_tol = 6.5; }, "FLAT-PATTERN", 1, 0.375, 6.5},
    };
    smd_fp_prefs* start = nullptr;
    ASSERT_EQ(KX_SMD_ask_fp_prefs(&start), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(KX_SMD_set_fp_prefs(start), 0);
        set_prefs(c.change);
        tag flat = NULL_TAG;
        ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &flat), 0);
        EXPECT_EQ(name_of(flat), c.name);
        EXPECT_EQ(layer_of(flat), c.layer);
        const std::vector<tag> lines = curves_of(flat);
        EXPECT_EQ(lines.size(), 7u);  // four contour, two tangent lines and the bend line
        for (tag l : lines) EXPECT_EQ(layer_of(l), c.layer);
        EXPECT_EQ(tolerances_of(flat), std::make_pair(c.chord, c.angle));
        EXPECT_NEAR(longest_line(flat), kFormed, 1e-9);
        // Made again, it keeps its own settings though the part's change.
        set_prefs([](smd_fp_prefs& p) { p.layer = 9, p.name = const_cast<char*>("OTHER"); });
        ASSERT_EQ(KX_SMD_update_flat_pattern(body_, &flat), 0);
        EXPECT_EQ(name_of(flat), c.name);
        EXPECT_EQ(layer_of(flat), c.layer);
        EXPECT_EQ(tolerances_of(flat), std::make_pair(c.chord, c.angle));
        EXPECT_EQ(KX_SMD_delete_flat_pattern(flat), 0);
    }
    KX_free(start->name);
    KX_free(start);
}

// The preferences this host cannot follow: refused when the flat is made,
// with the flat-pattern codes, the model as before; the value next to each
// is made.
TEST_F(FlatPrefs, RefusedPreferencesMakeNothing) {
    static const std::string long_name(KX_OBJ_NAME_LEN + 1, 'N');
    struct Case {
        const char* what;
        std::function<void(smd_fp_prefs&)> change;
        int code;
    };
    const Case cases[] = {
        {"grid 0.001", [](smd_fp_prefs& p) { p.grid_size = 0.001; }, 1467004},
        {"grid 25", [](smd_fp_prefs& p) { p.grid_size = 25; }, 1467004},
        {"no formula", [](smd_fp_prefs& p) { p.use_baf = false; }, 1467005},
        {"constraint 1", [](smd_fp_prefs& p) { p.constraint = 1; }, 1467006},
        {"constraint -3", [](smd_fp_prefs& p) { p.constraint = -3; }, 1467006},
        {"curve set 2", [](smd_fp_prefs& p) { p.curve_set = 2; }, 1467007},
        {"formblock lines", [](smd_fp_prefs& p) { p.formblk_lines = true; }, 1467008},
        {"layer 0", [](smd_fp_prefs& p) { p.layer = 0; }, 1467010},
        {"layer 257", [](smd_fp_prefs& p) { p.layer = 257; }, 1467010},
        {"name of 31", [](smd_fp_prefs& p) { p.name = const_cast<char*>(long_name.c_str()); }, 1467016},
    };
    smd_fp_prefs* start = nullptr;
    ASSERT_EQ(KX_SMD_ask_fp_prefs(&start), 0);
    const std::size_t before = objects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(KX_SMD_set_fp_prefs(start), 0);
        set_prefs(c.change);
        tag flat = 77;
        EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &flat), c.code);
        EXPECT_EQ(flat, NULL_TAG);
        EXPECT_EQ(asked(), NULL_TAG);
        EXPECT_EQ(objects(), before);
    }
    // A flat made before the refused preference keeps its own settings:
    // its update is not refused.
    ASSERT_EQ(KX_SMD_set_fp_prefs(start), 0);
    tag flat = NULL_TAG;
    ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &flat), 0);
    set_prefs([](smd_fp_prefs& p) { p.grid_size = 5, p.use_baf = false; });
    const tag was = flat;
    EXPECT_EQ(KX_SMD_update_flat_pattern(body_, &flat), 0);
    EXPECT_NE(flat, was);
    EXPECT_EQ(asked(), flat);
    KX_free(start->name);
    KX_free(start);
}

// Several flat patterns of a body only while they are allowed: off, the
// second is refused and the first stays; on, both are made, the ask
// answers the newer, and each is updated alone from its own settings.
TEST_F(FlatPrefs, SecondFlatPatternOnlyWhileSeveralAreAllowed) {
    tag first = NULL_TAG, second = NULL_TAG;
    ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &first), 0);
    const std::size_t before = objects();
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &second), 1467009);
    EXPECT_EQ(second, NULL_TAG);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(asked(), first);

    set_prefs([](smd_fp_prefs& p) { p.mult_fp = true, p.name = const_cast<char*>("SECOND"); });
    ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &second), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(asked(), second);
    EXPECT_EQ(name_of(first), "FLAT-PATTERN");
    EXPECT_EQ(name_of(second), "SECOND");
    tag again = first;
    ASSERT_EQ(KX_SMD_update_flat_pattern(body_, &again), 0);
    EXPECT_NE(again, first);
    EXPECT_EQ(asked(), second);  // the newer pattern's flat is untouched
    EXPECT_TRUE(host::objects::is_alive(second));
    EXPECT_FALSE(host::objects::is_alive(first));
    // The second made again from its own settings, not the first's.
    tag newer = second;
    ASSERT_EQ(KX_SMD_update_flat_pattern(body_, &newer), 0);
    EXPECT_NE(newer, second);
    EXPECT_EQ(asked(), newer);
    EXPECT_EQ(name_of(newer), "SECOND");
    EXPECT_EQ(name_of(again), "FLAT-PATTERN");
    // Off again: a third is refused while two stand.
    set_prefs([](smd_fp_prefs& p) { p.mult_fp = false; });
    tag third = NULL_TAG;
    EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &third), 1467009);
}

// Auto update on, the model's update brings the flat along with its body;
// off, the model's update and the library's update of flat patterns out of
// date leave it, until it is asked to update.
TEST_F(FlatPrefs, AutoUpdateOffLeavesTheFlatUntilAsked) {
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "on" : "off");
        set_prefs([&](smd_fp_prefs& p) { p.auto_update = automatic; });
        tag flat = NULL_TAG;
        ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &flat), 0);
        ASSERT_EQ(PIPNAV_set_state(plate_, 0.5, 2, 3), 1);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(SMDFLAT_update_all(1), 0);
        const tag now = asked();
        EXPECT_EQ(now == flat, !automatic);
        EXPECT_NEAR(longest_line(now), automatic ? kHalf : kFormed, 1e-9);
        flat = now;
        ASSERT_EQ(KX_SMD_update_flat_pattern(body_, &flat), 0);
        EXPECT_NE(flat, now);
        EXPECT_NEAR(longest_line(flat), kHalf, 1e-9);
        // Off, it stays off after its update.
        ASSERT_EQ(PIPNAV_set_state(plate_, 1.0, 1, 3), 1);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_NEAR(longest_line(asked()), automatic ? kFormed : kHalf, 1e-9);
        EXPECT_EQ(KX_SMD_delete_flat_pattern(asked()), 0);
    }
}

// The flat's own settings are part data: saved and read back in a fresh
// program (name, layer, tolerances, auto update off), and an update undone
// gives back the flat as it was.
TEST_F(FlatPrefs, OwnSettingsKeptBySaveAndReopenAndUndone) {
    set_prefs([](smd_fp_prefs& p) {
        p.name = const_cast<char*>("SHEET-9");
        p.layer = 77;
        p.chord_tol = 0.3;
        p.angle_tol = 4.25;
        p.auto_update = false;
    });
    tag flat = NULL_TAG;
    ASSERT_EQ(KX_SMD_create_flat_pattern(0, 0, inner_, &flat), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);

    smdtest::fresh();
    ASSERT_EQ(KX_initialize(), 0);
    load_status status{};
    ASSERT_EQ(KX_PART_open(file_.c_str(), &part_, &status), 0);
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    kx::smd::set_module_flag(1);
    // The flat and its owner from the part's flat-pattern table.
    flat = NULL_TAG;
    for (tag t = TBL_cycle_tables(part_, NULL_TAG); t != NULL_TAG; t = TBL_cycle_tables(part_, t)) {
        if (TBL_ask_table_type(t) != SMDFLAT_TABLE) continue;
        SMDFLAT_read_table_record(t, SMDFLAT_RECORD_FLAT, 1, 1, &flat);
        SMDFLAT_read_table_record(t, SMDFLAT_RECORD_OWNER, 1, 1, &body_);
    }
    ASSERT_NE(flat, NULL_TAG);
    EXPECT_EQ(name_of(flat), "SHEET-9");
    EXPECT_EQ(layer_of(flat), 77);
    for (tag l : curves_of(flat)) EXPECT_EQ(layer_of(l), 77);
    EXPECT_EQ(tolerances_of(flat), std::make_pair(0.3, 4.25));
    // Unformed, the body is flat; the model's update leaves the flat
    // pattern with its bend.
    ASSERT_EQ(KX_SMD_exec_unformed(body_), 0);
    EXPECT_EQ(asked(), flat);
    EXPECT_EQ(curves_of(flat).size(), 7u);

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "update", &mark), 0);
    tag made = flat;
    ASSERT_EQ(KX_SMD_update_flat_pattern(body_, &made), 0);
    EXPECT_NE(made, flat);
    EXPECT_EQ(curves_of(made).size(), 4u);  // no bend left: the four contour lines
    EXPECT_EQ(name_of(made), "SHEET-9");
    EXPECT_EQ(layer_of(made), 77);
    EXPECT_EQ(tolerances_of(made), std::make_pair(0.3, 4.25));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(asked(), flat);
    EXPECT_EQ(name_of(flat), "SHEET-9");
    EXPECT_EQ(curves_of(flat).size(), 7u);
    ASSERT_EQ(KX_PART_close_all(), 0);
}

}  // namespace

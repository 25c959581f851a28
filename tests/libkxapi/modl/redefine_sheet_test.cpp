// Thickened sheets redefined: new offsets and sheets after the update,
// texts kept when empty, the refusals with nothing changed, and undo, save
// and reopen keeping the change.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/sheets.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_a_sweep.h"
#include "kx_modl_bsurf.h"
#include "kx_modl_cre_ff.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_redefine_sheet.h"
#include "kx_curve.h"
#include "kx_undo.h"
#include "tests/libkxapi/curve/curve_fixture.h"
#include "tests/support/part_files.h"
#include "tests/support/planar_face.h"

namespace {

class RedefineSheet : public CurveTest {
protected:
    // A flat bicubic sheet of a x b on z = 0.
    static tag sheet(double a, double b) {
        std::vector<double> knots{0, 0, 0, 0, 1, 1, 1, 1}, poles;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) poles.insert(poles.end(), {a * i / 3, b * j / 3, 0, 1});
        tag s = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_bsurf(4, 4, 4, 4, knots.data(), knots.data(), poles.data(), &s, 0, 0), 0);
        return s;
    }
    static tag thicken(tag s, const char* first, const char* second) {
        THICKEN_SHEET_rec_t r{};
        r.sheet = s;
        std::strcpy(r.first_offset, first);
        std::strcpy(r.second_offset, second);
        r.tolerance = 0.001;
        unsigned int f = 0;
        EXPECT_EQ(THICKEN_SHEET_construct(&r, &f), THICKEN_DONE);
        SM_free(r.faces);
        return f;
    }
    static double volume_of(tag feature) {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), props);
        return props[ZQ_MP_VOLUME];
    }
    static std::string offset(tag feature, int which) {
        tag s = NULL_TAG;
        char *a = nullptr, *b = nullptr;
        EXPECT_EQ(KX_MODL_ask_thicken_sheet_parms(feature, &s, &a, &b), 0);
        std::string out = which == 0 ? a : b;
        KX_free(a);
        KX_free(b);
        return out;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
};

TEST_F(RedefineSheet, NewOffsetsAndSheetsTakeEffectAtTheUpdate) {
    const tag feature = thicken(sheet(100, 50), "2", "0");
    EXPECT_NEAR(volume_of(feature), 10000, 1e-6);
    const int before = marks();
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, "3", "", NULL_TAG, 0), 0);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(offset(feature, 0), "3");
    EXPECT_EQ(offset(feature, 1), "0");  // an empty text keeps the offset
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature), 15000, 1e-6);
    // The second offset, to the other side, then another sheet of 70 x 40.
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, nullptr, "-1.5", NULL_TAG, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature), 100 * 50 * 4.5, 1e-6);
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, "", "", sheet(70, 40), 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature), 70 * 40 * 4.5, 1e-6);
}

TEST_F(RedefineSheet, RefusalsLeaveTheFeatureAsItWas) {
    const tag feature = thicken(sheet(100, 50), "2", "0");
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"30", "20", "10"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &block), 0);
    // 132 characters fit, 133 do not.
    std::string fits = "3";
    while (fits.size() + 2 <= 132) fits += "+0";
    fits.resize(132, ' ');
    const std::string too_long = fits + " ";
    struct Case {
        const char* what;
        tag feature;
        const char* first;
        const char* second;
        tag sheet;
        int boolean;
        int code;
    };
    const Case cases[] = {
        {"no feature", NULL_TAG, "3", "", NULL_TAG, 0, KX_ERR_BAD_PARAM_1},
        {"a block", block, "3", "", NULL_TAG, 0, KX_MODL_ERR_NOT_A_FEATURE},
        {"a first text of 133", feature, too_long.c_str(), "", NULL_TAG, 0, KX_ERR_BAD_PARAM_2},
        {"a second text of 133", feature, "", too_long.c_str(), NULL_TAG, 0, KX_ERR_BAD_PARAM_3},
        {"no expression", feature, "3*", "", NULL_TAG, 0, THICKEN_BAD_OFFSET},
        {"a solid to thicken", feature, "3", "", FREC_ask_body(block), 0, THICKEN_NOT_A_SHEET},
        {"another boolean", feature, "3", "", NULL_TAG, 1, FEAT_ERR_BAD_PARAMETERS},
    };
    const int before = marks();
    for (const Case& c : cases) {
        EXPECT_EQ(KX_MODL_redefine_thicken_sheet(c.feature, c.first, c.second, c.sheet, c.boolean), c.code) << c.what;
        EXPECT_EQ(offset(feature, 0), "2") << c.what;
        EXPECT_EQ(marks(), before) << c.what;
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature), 10000, 1e-6);
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, fits.c_str(), "", NULL_TAG, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(feature), 15000, 1e-6);
}

TEST_F(RedefineSheet, UndoSaveAndReopenKeepTheChange) {
    const std::string file = (std::filesystem::temp_directory_path() / "kx_redefine_thicken.prt").string();
    std::filesystem::remove(file);
    unsigned int p = host::parts::create(file);
    host::parts::set_work_part(p);
    const tag feature = thicken(sheet(100, 50), "2", "0");
    const std::string name = host::feature::display_name(feature);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, "3", "", NULL_TAG, 0), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(offset(feature, 0), "2");
    ASSERT_EQ(KX_MODL_redefine_thicken_sheet(feature, "3", "", NULL_TAG, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    p = kxtest::reopen_part(p, file, fresh);
    ASSERT_NE(p, 0u);
    const unsigned int again = FREC_ask_frec_from_name(p, name.c_str());
    ASSERT_NE(again, 0u);
    EXPECT_EQ(offset(again, 0), "3");
    EXPECT_NEAR(volume_of(again), 15000, 1e-6);
    std::filesystem::remove(file);
}

// ---- section strings ---------------------------------------------------------------------

// Strings of one line each.
struct Lines {
    std::vector<int> per, dir;
    std::vector<tag> objects;
    string_list list{};
    explicit Lines(const std::vector<line_data>& lines) {
        for (line_data l : lines) {
            tag t = NULL_TAG;
            EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
            objects.push_back(t);
            per.push_back(1);
            dir.push_back(1);
        }
        list = {static_cast<int>(per.size()), per.data(), dir.data(), objects.data()};
    }
};

class ReplaceStrings : public RedefineSheet {
protected:
    // A line across x from 0 to 50 at (y, z).
    static line_data across(double y, double z) { return line_data{{0, y, z}, {50, y, z}}; }
    // Through sections at y = 0, 20, 40, the middle one raised to z.
    static tag through(double z, int patch = 1, int degree = 2) {
        Lines s({across(0, 0), across(20, z), across(40, 0)});
        int align = 1, closed = 0, body = 0;
        double values[6] = {};
        double tol[3] = {0.001, 0.5, 0.02};
        tag faces[2] = {NULL_TAG, NULL_TAG};
        int cont[2] = {0, 0};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_thru_curves(&s.list, nullptr, &patch, &align, values, &degree, &closed, &body, 0, tol,
                                             faces, cont, &f),
                  0);
        return f;
    }
    static double top_of(tag feature) {
        double box[6];
        ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), box);
        return box[5];
    }
};

TEST_F(ReplaceStrings, AReplacedSectionCarriesTheSurfaceAfterTheUpdate) {
    const tag feature = through(5);
    EXPECT_NEAR(top_of(feature), 5, 1e-3);
    Lines raised({across(20, 12)});
    const int before = marks();
    ASSERT_EQ(KX_MODL_replace_feat_strings(feature, 2, &raised.list, 1, 2), 0);
    EXPECT_EQ(marks(), before);
    EXPECT_NEAR(top_of(feature), 5, 1e-3);  // the update is the caller's
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(top_of(feature), 12, 1e-3);
    // Inserted first and removed again: the surface goes back to the same.
    Lines low({across(-20, 3)});
    ASSERT_EQ(KX_MODL_replace_feat_strings(feature, 0, &low.list, 1, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    double box[6];
    ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), box);
    EXPECT_NEAR(box[1], -20, 1e-6);
    ASSERT_EQ(KX_MODL_replace_feat_strings(feature, 1, nullptr, 1, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), box);
    EXPECT_NEAR(box[1], 0, 1e-6);
    EXPECT_NEAR(box[5], 12, 1e-3);
}

TEST_F(ReplaceStrings, ChecksComeInOrderAndChangeNothing) {
    const tag feature = through(5);
    // Patch kind 2 of degree 2 needs its three sections.
    const tag tight = through(5, 2, 2);
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"30", "20", "10"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &block), 0);
    Lines one({across(20, 9)});
    string_list none{0, nullptr, nullptr, nullptr};
    string_list holes{1, nullptr, nullptr, nullptr};
    struct Case {
        const char* what;
        tag feature;
        int action;
        string_list* strings;
        int set, index, code;
    };
    const Case cases[] = {
        {"no feature", NULL_TAG, 2, &one.list, 1, 1, KX_MODL_ERR_NOT_A_FEATURE},
        {"null arrays", feature, 2, &holes, 1, 1, KX_ERR_BAD_PARAM_3},
        // The feature, the action and the index answer before the arrays.
        {"no feature, null arrays", NULL_TAG, 2, &holes, 1, 1, KX_MODL_ERR_NOT_A_FEATURE},
        {"a block, null arrays", block, 2, &holes, 1, 1, KX_MODL_ERR_NOT_A_FEATURE},
        {"action 3, null arrays", feature, 3, &holes, 1, 1, KX_MODL_ERR_VALUE_OUT_OF_RANGE},
        {"replace at 0, null arrays", feature, 2, &holes, 1, 0, KX_MODL_ERR_NEGATIVE_ARC_LENGTH},
        {"a block", block, 2, &one.list, 1, 1, KX_MODL_ERR_NOT_A_FEATURE},
        {"action 3", feature, 3, &one.list, 1, 1, KX_MODL_ERR_VALUE_OUT_OF_RANGE},
        {"action -1", feature, -1, &one.list, 1, 1, KX_MODL_ERR_VALUE_OUT_OF_RANGE},
        {"insert at -1", feature, 0, &one.list, 1, -1, KX_MODL_ERR_NEGATIVE_INDEX},
        {"remove at 0", feature, 1, &one.list, 1, 0, KX_MODL_ERR_NEGATIVE_ARC_LENGTH},
        {"replace at 0", feature, 2, &one.list, 1, 0, KX_MODL_ERR_NEGATIVE_ARC_LENGTH},
        {"removing a needed section", tight, 1, nullptr, 1, 2, KX_MODL_ERR_THRU_CURVES_MIN_ROWS},
        {"no strings", feature, 2, &none, 1, 1, KX_MODL_ERR_STRINGS_INVALID},
        {"replace past the end", feature, 2, &one.list, 1, 4, KX_MODL_ERR_STRING_EDIT_FAILED},
        {"remove one of three", through(5), 1, nullptr, 1, 1, 0},
    };
    const int before = marks();
    for (const Case& c : cases) {
        EXPECT_EQ(KX_MODL_replace_feat_strings(c.feature, c.action, c.strings, c.set, c.index), c.code) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(top_of(feature), 5, 1e-3);
    EXPECT_NEAR(top_of(tight), 5, 1e-3);
}

TEST_F(ReplaceStrings, EachSkinKindKeepsTheStringsItNeeds) {
    Lines two({across(0, 0), across(40, 6)});
    int align = 1, end = 0, body = 0, method = 1, flag = 0;
    double values[6] = {};
    double tol[3] = {0.001, 0.5, 0.02};
    tag ruled = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_ruled(&two.list, nullptr, &align, values, &end, &body, 0, tol, &ruled), 0);
    Lines primary({line_data{{0, 0, 5}, {30, 0, 5}}, line_data{{0, 20, 5}, {30, 20, 5}}});
    Lines cross({line_data{{0, 0, 5}, {0, 20, 5}}, line_data{{30, 0, 5}, {30, 20, 5}}});
    tag faces[4] = {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG};
    int cont[4] = {};
    tag mesh = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_curve_mesh(&primary.list, &cross.list, nullptr, &end, &method, &body, &flag, 0, tol, faces,
                                        cont, &mesh),
              0);
    Lines one({across(20, 3)});
    struct Case {
        const char* what;
        tag feature;
        int action, set, code;
    };
    const Case cases[] = {
        {"ruled: one of its two removed", ruled, 1, 1, KX_MODL_ERR_RULED_PRIMARY_INSERT},
        {"ruled: a third inserted", ruled, 0, 1, KX_MODL_ERR_RULED_PRIMARY_REPLACE},
        {"ruled: set 2 is set 1", ruled, 1, 2, KX_MODL_ERR_RULED_PRIMARY_INSERT},
        {"mesh: a primary of two removed", mesh, 1, 1, KX_MODL_ERR_MESH_PRIMARY_INSERT},
        {"mesh: a cross of two removed", mesh, 1, 2, KX_MODL_ERR_MESH_CROSS_INSERT},
        {"mesh: set 3", mesh, 2, 3, KX_MODL_ERR_STRING_SET},
        {"mesh: set 0", mesh, 2, 0, KX_MODL_ERR_STRING_SET},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KX_MODL_replace_feat_strings(c.feature, c.action, &one.list, c.set, 1), c.code) << c.what;
    // A ruled feature's string may be replaced.
    Lines other({across(40, 10)});
    ASSERT_EQ(KX_MODL_replace_feat_strings(ruled, 2, &other.list, 2, 2), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(top_of(ruled), 10, 1e-6);
}

// One string of lines joined end to end (a closed outline when the last
// point is the first).
struct Chain {
    std::vector<int> per, dir;
    std::vector<tag> objects;
    string_list list{};
    explicit Chain(const std::vector<std::vector<double>>& outlines) {
        for (const auto& points : outlines) {
            const std::size_t n = points.size() / 3;
            for (std::size_t i = 0; i + 1 < n; ++i) {
                line_data l{{points[3 * i], points[3 * i + 1], points[3 * i + 2]},
                            {points[3 * i + 3], points[3 * i + 4], points[3 * i + 5]}};
                tag t = NULL_TAG;
                EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
                objects.push_back(t);
            }
            per.push_back(static_cast<int>(n - 1));
            dir.push_back(1);
        }
        list = {static_cast<int>(per.size()), per.data(), dir.data(), objects.data()};
    }
};

// The outline of the rectangle x0..x1 by y0..y1 at z = 0.
std::vector<double> rectangle(double x0, double y0, double x1, double y1) {
    return {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0, x0, y0, 0};
}

double area_of_feature(tag feature) {
    double props[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), props);
    return props[ZQ_MP_AREA];
}

TEST_F(ReplaceStrings, ASweepTakesANewGuideAndSectionAtTheUpdate) {
    Lines guide({line_data{{0, 0, 0}, {0, 0, 30}}}), section({line_data{{0, 0, 0}, {20, 0, 0}}});
    sweep_method orient{1, 0, 0, {0, 0, 0}, nullptr}, scale{1, 0, 0, {1, 0, 0}, nullptr};
    int align = 1, method = 1, body = 1;
    double tol[3] = {0.001, 0.5, 0.02};
    tag sweep = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_sweep(&guide.list, &section.list, nullptr, &orient, &scale, &align, &method, &body, tol,
                                   nullptr, &sweep),
              0);
    ASSERT_NEAR(area_of_feature(sweep), 20 * 30, 1e-6);
    // The guides are set 1, the sections set 2; no third set.
    Lines longer({line_data{{0, 0, 0}, {0, 0, 45}}}), wider({line_data{{0, 0, 0}, {35, 0, 0}}});
    const int before = marks();
    for (int set : {0, 3})
        EXPECT_EQ(KX_MODL_replace_feat_strings(sweep, 2, &wider.list, set, 1), KX_MODL_ERR_STRING_SET) << set;
    ASSERT_EQ(KX_MODL_replace_feat_strings(sweep, 2, &longer.list, 1, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of_feature(sweep), 20 * 45, 1e-6);
    ASSERT_EQ(KX_MODL_replace_feat_strings(sweep, 2, &wider.list, 2, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of_feature(sweep), 35 * 45, 1e-6);
    EXPECT_NEAR(top_of(sweep), 45, 1e-6);
    EXPECT_EQ(marks(), before);
}

TEST_F(ReplaceStrings, ABoundedPlaneTakesANewOutlineAndAHoleAtTheUpdate) {
    Chain outline({rectangle(0, 0, 40, 30)});
    double tol[3] = {0.001, 0.5, 0.02};
    tag plane = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bplane(&outline.list, tol, &plane), 0);
    ASSERT_NEAR(area_of_feature(plane), 40 * 30, 1e-6);
    // Its boundaries are one set whatever set the caller names.
    Chain other({rectangle(-5, 2, 32, 25)}), hole({rectangle(4, 6, 14, 12)});
    ASSERT_EQ(KX_MODL_replace_feat_strings(plane, 2, &other.list, 2, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of_feature(plane), 37 * 23, 1e-6);
    ASSERT_EQ(KX_MODL_replace_feat_strings(plane, 0, &hole.list, 1, 1), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of_feature(plane), 37 * 23 - 10 * 6, 1e-6);
    // Removing the outline's hole again; the outline itself is the last
    // string the plane keeps.
    ASSERT_EQ(KX_MODL_replace_feat_strings(plane, 1, nullptr, 1, 2), 0);
    EXPECT_EQ(KX_MODL_replace_feat_strings(plane, 1, nullptr, 1, 1), KX_MODL_ERR_STRING_EDIT_FAILED);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of_feature(plane), 37 * 23, 1e-6);
}

// A host error raised in the middle of the edit: its code comes back as it
// is (a string past the end as 875011), the profile made for the new
// strings is freed and the feature keeps its strings.
TEST_F(ReplaceStrings, ARaisedCodeComesBackAndFreesTheProfile) {
    const tag feature = through(5);
    Lines raised({across(20, 12)});
    struct Case {
        const char* call;
        int raised, code;
    };
    const Case cases[] = {
        {"SKIN_edit_strings_no_update", 820519, KX_MODL_ERR_PAST_END},
        {"SKIN_edit_strings_no_update", 820518, 820518},
        {"SKIN_edit_strings_no_update", 820520, 820520},
        {"CMP_validate_strings", 820519, KX_MODL_ERR_PAST_END},
        {"CMP_validate_strings", 670005, 670005},
    };
    const int before = marks();
    for (const Case& c : cases) {
        host::control::clear_journal();
        host::control::raise_on(c.call, c.raised, 1);
        EXPECT_EQ(KX_MODL_replace_feat_strings(feature, 2, &raised.list, 1, 2), c.code) << c.call << c.raised;
        host::control::clear_scripts();
        EXPECT_EQ(host::control::call_count("CMP_create_cmp_profile"), 1) << c.call << c.raised;
        EXPECT_EQ(host::control::call_count("CMP_free_cmp_profile"), 1) << c.call << c.raised;
        EXPECT_EQ(marks(), before) << c.call << c.raised;
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(top_of(feature), 5, 1e-3);
}

// ---- offset surfaces given a new base face ----------------------------------------------

class OffsetBase : public RedefineSheet {
protected:
    static tag block(double x, double z, const char* a, const char* b, const char* c) {
        double corner[3] = {x, 0, z};
        const char* sizes[3] = {a, b, c};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &t), 0);
        return t;
    }
    static tag top_of_block(tag b) { return kxtest::planar_face(FREC_ask_body(b), 0, 0, 1); }
    static double area_of(tag feature) {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), props);
        return props[ZQ_MP_AREA];
    }
    static double height_of(tag feature) {
        double box[6];
        ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(FREC_ask_body(feature)), box);
        return box[5];
    }
};

TEST_F(OffsetBase, TheSurfaceFollowsItsNewBaseFace) {
    const tag first = block(0, 0, "100", "50", "20");
    const tag second = block(200, 40, "30", "70", "10");
    tag ss = NULL_TAG;
    ASSERT_EQ(SS_create_ssoffset(top_of_block(first), "5", 0.001, &ss), 0);
    EXPECT_NEAR(area_of(ss), 5000, 1e-6);
    EXPECT_NEAR(height_of(ss), 25, 1e-6);
    const int before = marks();
    ASSERT_EQ(KX_MODL_change_offset_base_face(ss, top_of_block(second)), 0);
    EXPECT_EQ(marks(), before);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(ss), 2100, 1e-6);
    EXPECT_NEAR(height_of(ss), 55, 1e-6);
    // The new base moves: the surface follows it at the next update.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(height_of(ss), 55, 1e-6);
}

TEST_F(OffsetBase, RefusalsLeaveTheBaseFace) {
    const tag first = block(0, 0, "100", "50", "20");
    tag ss = NULL_TAG;
    ASSERT_EQ(SS_create_ssoffset(top_of_block(first), "5", 0.001, &ss), 0);
    const tag later = block(200, 0, "30", "70", "10");
    const tag thick = thicken(sheet(100, 50), "2", "0");
    struct Case {
        const char* what;
        tag feature, face;
        int code;
    };
    std::vector<Case> cases = {
        // A null feature is no offset feature, a null face no face.
        {"no feature", NULL_TAG, top_of_block(first), KX_MODL_ERR_NOT_A_FEATURE},
        {"no face", ss, NULL_TAG, KX_MODL_ERR_NOT_GROOVE_FACE},
        {"no feature, no face", NULL_TAG, NULL_TAG, KX_MODL_ERR_NOT_A_FEATURE},
        {"a thickened sheet, no face", thick, NULL_TAG, KX_MODL_ERR_NOT_A_FEATURE},
        {"a thickened sheet", thick, top_of_block(first), KX_MODL_ERR_NOT_A_FEATURE},
        {"a face made after the feature", ss, top_of_block(later), KX_CURVE_ERR_BRIDGE_ORDER},
        {"a body as the face", ss, FREC_ask_body(first), KX_MODL_ERR_NOT_GROOVE_FACE},
    };
    const int before = marks();
    for (const Case& c : cases) {
        EXPECT_EQ(KX_MODL_change_offset_base_face(c.feature, c.face), c.code) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(height_of(ss), 25, 1e-6);
}

TEST_F(OffsetBase, UndoSaveAndReopenKeepTheNewBase) {
    const std::string file = (std::filesystem::temp_directory_path() / "kx_offset_base.prt").string();
    std::filesystem::remove(file);
    unsigned int p = host::parts::create(file);
    host::parts::set_work_part(p);
    const tag first = block(0, 0, "100", "50", "20");
    const tag second = block(200, 40, "30", "70", "10");
    tag ss = NULL_TAG;
    ASSERT_EQ(SS_create_ssoffset(top_of_block(first), "5", 0.001, &ss), 0);
    const std::string name = host::feature::display_name(ss);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_MODL_change_offset_base_face(ss, top_of_block(second)), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(height_of(ss), 25, 1e-6);
    ASSERT_EQ(KX_MODL_change_offset_base_face(ss, top_of_block(second)), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    p = kxtest::reopen_part(p, file, fresh);
    ASSERT_NE(p, 0u);
    const unsigned int again = FREC_ask_frec_from_name(p, name.c_str());
    ASSERT_NE(again, 0u);
    EXPECT_NEAR(height_of(again), 55, 1e-6);
    EXPECT_NEAR(area_of(again), 2100, 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(height_of(again), 55, 1e-6);
    std::filesystem::remove(file);
}

}  // namespace

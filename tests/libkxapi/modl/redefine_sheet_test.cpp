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
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_a_sweep.h"
#include "kx_modl_bsurf.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_redefine_sheet.h"
#include "kx_undo.h"
#include "tests/libkxapi/curve/curve_fixture.h"
#include "tests/support/part_files.h"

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

}  // namespace

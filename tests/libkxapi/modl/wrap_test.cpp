// Wrap geometry and wrap assemblies on the 100 x 50 x 20 block: the hull's
// volume, its offset with rounded edges and corners (the block's Minkowski
// sum with a ball), cuts with a gap, the asks, edits and the update, and
// the refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/wrap/wrap.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/store/entities/curve_entities.h"
#include "kx_modl_datum_planes.h"
#include "kx_modl_wrap_geom.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_build_fixture.h"

namespace {

using body_build_test::BodyBuild;
using form_test::kPi;

// The volume of an a x b x c box grown by r with rounded edges and
// corners: the box, its faces pushed out, quarter cylinders along its
// edges and a ball's eighths at its corners.
double grown_box(double a, double b, double c, double r) {
    return a * b * c + 2 * (a * b + b * c + a * c) * r + kPi * r * r * (a + b + c) + 4.0 / 3.0 * kPi * r * r * r;
}

class Wrap : public BodyBuild {
protected:
    tag objects_[4] = {};
    char add_[300] = "0";
    char split_[300] = "0";
    wrap_geometry_data record(int n, tag* splits = nullptr, int num_splits = 0) {
        wrap_geometry_data d{};
        d.add_offset = add_;
        d.split_offset = split_;
        d.num_geometry = n;
        d.geometry = objects_;
        d.num_splits = num_splits;
        d.splits = splits;
        return d;
    }
    static tag body_of_feature(tag feature) { return FREC_ask_body(feature); }
    static int where(tag body, double x, double y, double z) {
        const double p[3] = {x, y, z};
        int w = 0;
        ZQ_BODY_ask_containment(host::kernel::entity_of(body), p, &w);
        return w;
    }
    tag plane_x(double x) {
        const double p[3] = {x, 0, 0}, n[3] = {1, 0, 0};
        tag datum = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_fixed_dplane(p, n, &datum), 0);
        return datum;
    }
};

TEST_F(Wrap, TheBlockGrownByTheOffsetIsItsSumWithABall) {
    objects_[0] = body_;
    struct Case {
        const char* offset;
        double volume;
    };
    // 2: 132000 + 690.67 pi; 3.5 tells r from r squared and cubed.
    for (const Case& c : {Case{"0", 100000.0}, Case{"2", 134169.79}, Case{"3.5", grown_box(100, 50, 20, 3.5)}}) {
        std::strcpy(add_, c.offset);
        wrap_geometry_data d = record(1);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0) << c.offset;
        ASSERT_NE(feature, NULL_TAG);
        EXPECT_NEAR(volume_of(body_of_feature(feature)), c.volume, c.volume * 2e-5) << c.offset;
    }
    EXPECT_NEAR(grown_box(100, 50, 20, 2), 134169.79, 0.01);
}

TEST_F(Wrap, PointsAndCurvesAreWrappedByTheirPositions) {
    // A tetrahedron of legs 3, 4 and 5 from points, then the same with one
    // corner replaced by a line to it from the origin.
    const double corners[4][3] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {0, 0, 5}};
    for (int i = 0; i < 4; ++i) ES_create_point(corners[i], &objects_[i]);
    wrap_geometry_data d = record(4);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    EXPECT_NEAR(volume_of(body_of_feature(feature)), 3.0 * 4 * 5 / 6, 1e-6);
    objects_[0] = line({0, 0, 0, 0, 0, 5});
    d = record(3);
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    EXPECT_NEAR(volume_of(body_of_feature(feature)), 10.0, 1e-6);
}

TEST_F(Wrap, APlaneCutsTheWrapIntoPiecesTheSplitOffsetApart) {
    objects_[0] = body_;
    tag splits[1] = {plane_x(50)};
    std::strcpy(split_, "1");
    wrap_geometry_data d = record(1, splits, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    const tag body = body_of_feature(feature);
    EXPECT_NEAR(volume_of(body), 100000.0 - 1 * 50 * 20, 1e-6);
    // The gap runs from x = 49.5 to 50.5.
    EXPECT_EQ(where(body, 49.4, 25, 10), ZQ_INSIDE);
    EXPECT_EQ(where(body, 49.6, 25, 10), ZQ_OUTSIDE);
    EXPECT_EQ(where(body, 50.4, 25, 10), ZQ_OUTSIDE);
    EXPECT_EQ(where(body, 50.6, 25, 10), ZQ_INSIDE);
}

// A cylinder-shaped sheet of radius 12 about the z axis through (30, 25),
// reaching through the block, with a split offset of 1: a core of radius
// 11.5 and the block less a hole of radius 12.5, 1 apart. A solid is no
// splitting object.
TEST_F(Wrap, ACylinderShapedSheetCutsTheWrapIntoACoreAndTheRest) {
    objects_[0] = body_;
    int cylinder = 0;
    const double base[3] = {30, 25, -5}, axis[3] = {0, 0, 1};
    ZQ_BODY_make_cylinder(base, axis, 12, 30, &cylinder);
    int side = 0;
    for (int f : host::kernel::faces_of(cylinder)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[5] - box[2] > 1) side = f;
    }
    int sheet = 0;
    ZQ_BODY_copy_faces(cylinder, 1, &side, nullptr, 0, 0, &sheet);
    ZQ_ENTITY_delete(cylinder);
    tag splits[1] = {NULL_TAG};
    pxlook_(&sheet, &splits[0]);
    ASSERT_TRUE(ES_solid_is_a_sheet_body(splits[0]));
    std::strcpy(split_, "1");
    wrap_geometry_data d = record(1, splits, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    const tag body = body_of_feature(feature);
    EXPECT_NEAR(volume_of(body), 100000.0 - kPi * (12.5 * 12.5 - 11.5 * 11.5) * 20, 1e-4);
    for (const double r : {0.0, 11.4, 12.6})
        EXPECT_EQ(where(body, 30 + r, 25, 10), ZQ_INSIDE) << r;
    for (const double r : {11.6, 12.4}) EXPECT_EQ(where(body, 30 + r, 25, 10), ZQ_OUTSIDE) << r;
    // The pieces, taken apart in a copy.
    int copy = 0, n = 0;
    int* pieces = nullptr;
    ZQ_BODY_copy(host::kernel::entity_of(body), nullptr, 0, &copy);
    ZQ_BODY_separate(copy, &n, &pieces);
    ASSERT_EQ(n, 1);
    double volumes[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(i == 0 ? copy : pieces[0], p);
        volumes[i] = p[ZQ_MP_VOLUME];
    }
    SM_free(pieces);
    std::sort(volumes, volumes + 2);
    EXPECT_NEAR(volumes[0], kPi * 11.5 * 11.5 * 20, 1e-4);
    EXPECT_NEAR(volumes[1], 100000.0 - kPi * 12.5 * 12.5 * 20, 1e-4);
    // Asked back as given.
    wrap_geometry_data back{};
    ASSERT_EQ(KX_MODL_ask_wrap_geometry(feature, &back), 0);
    ASSERT_EQ(back.num_splits, 1);
    EXPECT_EQ(back.splits[0], splits[0]);
    KX_free(back.add_offset);
    KX_free(back.split_offset);
    KX_free(back.geometry);
    KX_free(back.splits);
    // A solid body cuts nothing: refused.
    const int before = features();
    splits[0] = body_;
    tag out = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_wrap_geometry(&d, &out), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(features(), before);
}

TEST_F(Wrap, AsksBackEditsAndFollowsItsObjectsAtTheUpdate) {
    objects_[0] = body_;
    tag splits[1] = {plane_x(30)};
    std::strcpy(add_, "2");
    std::strcpy(split_, "0.5");
    wrap_geometry_data d = record(1, splits, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    wrap_geometry_data back{};
    ASSERT_EQ(KX_MODL_ask_wrap_geometry(feature, &back), 0);
    EXPECT_STREQ(back.add_offset, "2");
    EXPECT_STREQ(back.split_offset, "0.5");
    ASSERT_EQ(back.num_geometry, 1);
    EXPECT_EQ(back.geometry[0], body_);
    ASSERT_EQ(back.num_splits, 1);
    EXPECT_EQ(back.splits[0], splits[0]);
    EXPECT_EQ(back.wrap_option, 0);
    KX_free(back.add_offset);
    KX_free(back.split_offset);
    KX_free(back.geometry);
    KX_free(back.splits);

    // Without the cut, offset 3: at the next update.
    std::strcpy(add_, "3");
    d = record(1);
    ASSERT_EQ(KX_MODL_edit_wrap_geometry(feature, &d), 0);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(body_of_feature(feature)), grown_box(100, 50, 20, 3), 3);
    // The block grows to 130 long: so does the wrap.
    set_formula(block_feature(), 0, "130");
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(body_of_feature(feature)), grown_box(130, 50, 20, 3), 3);
}

TEST_F(Wrap, AssemblyEntriesAreZerosWhenNullAndTheCallersWhenGiven) {
    objects_[0] = body_;
    tag splits[1] = {plane_x(50)};
    std::strcpy(split_, "2");
    int geometry_entries[1] = {0}, split_entries[1] = {0};
    wrap_assembly_data d{};
    d.add_offset = add_;
    d.split_offset = split_;
    d.num_geometry = 1;
    d.geometry = objects_;
    d.num_splits = 1;
    d.splits = splits;
    tag without = NULL_TAG, with = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_assembly(&d, &without), 0);
    d.geometry_entries = geometry_entries;
    d.split_entries = split_entries;
    ASSERT_EQ(KX_MODL_create_wrap_assembly(&d, &with), 0);
    EXPECT_EQ(d.geometry_entries, geometry_entries);
    for (tag feature : {without, with}) {
        EXPECT_NEAR(volume_of(body_of_feature(feature)), 100000.0 - 2 * 50 * 20, 1e-6);
        wrap_assembly_data back{};
        ASSERT_EQ(KX_MODL_ask_wrap_assembly(feature, &back), 0);
        ASSERT_EQ(back.num_geometry, 1);
        ASSERT_NE(back.geometry_entries, nullptr);
        EXPECT_EQ(back.geometry_entries[0], 0);
        ASSERT_NE(back.split_entries, nullptr);
        EXPECT_EQ(back.split_entries[0], 0);
        for (void* p : {static_cast<void*>(back.add_offset), static_cast<void*>(back.split_offset),
                        static_cast<void*>(back.geometry), static_cast<void*>(back.geometry_entries),
                        static_cast<void*>(back.splits), static_cast<void*>(back.split_entries)})
            KX_free(p);
    }
    // An entry other than 0 is refused by the host's check.
    geometry_entries[0] = 3;
    tag refused = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_wrap_assembly(&d, &refused), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(refused, NULL_TAG);
    // An edit with no objects drops the splitting objects too, and the
    // host refuses a wrap of nothing.
    d.num_geometry = 0;
    const int before = features();
    EXPECT_EQ(KX_MODL_edit_wrap_assembly(with, &d), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(features(), before);
}

TEST_F(Wrap, RefusalsGiveTheirCodesAndLeaveTheModel) {
    objects_[0] = body_;
    tag feature = NULL_TAG;
    wrap_geometry_data d = record(1);
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    const double volume = volume_of(body_of_feature(feature));
    tag splits[1] = {plane_x(50)};
    const int before = features();
    tag out = NULL_TAG;
    // Arguments, before any mark.
    wrap_geometry_data none = record(0);
    EXPECT_EQ(KX_MODL_create_wrap_geometry(nullptr, &out), 1105004);
    EXPECT_EQ(KX_MODL_create_wrap_geometry(&none, &out), 1105004);
    EXPECT_EQ(KX_MODL_create_wrap_geometry(&d, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(NULL_TAG, &d), 1105004);
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(feature, nullptr), 1105005);
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(feature, &none), 1105004);
    wrap_geometry_data back{};
    EXPECT_EQ(KX_MODL_ask_wrap_geometry(NULL_TAG, &back), 1105004);
    EXPECT_EQ(KX_MODL_ask_wrap_geometry(feature, nullptr), 1105005);
    // A feature that is no wrap.
    EXPECT_EQ(KX_MODL_ask_wrap_geometry(block_feature(), &back), 1105004);
    wrap_assembly_data assembly{};
    EXPECT_EQ(KX_MODL_ask_wrap_assembly(block_feature(), &assembly), 1105004);
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(block_feature(), &d), 1105004);
    // Texts: 256 characters fit the host's buffer, 257 do not.
    std::string fits = "0" + std::string(255, ' ');
    std::strcpy(add_, fits.c_str());
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(feature, &d), 0);
    std::strcpy(add_, (fits + " ").c_str());
    EXPECT_EQ(KX_MODL_create_wrap_geometry(&d, &out), 1105004);
    EXPECT_EQ(KX_MODL_edit_wrap_geometry(feature, &d), 1105005);
    // What the host refuses, and texts that do not evaluate.
    struct Case {
        const char* add;
        const char* split;
        int option;
        double value;
        int code;
    };
    for (const Case& c : {Case{"1+", "0", 0, 0, 0}, Case{"0", "nothing_here", 0, 0, 0},
                          Case{"0", "0", 1, 0, HOST_ERR_BAD_ARGUMENT}, Case{"0", "0", 0, -0.5, HOST_ERR_BAD_ARGUMENT},
                          Case{"-1", "0", 0, 0, HOST_ERR_BAD_ARGUMENT}}) {
        std::strcpy(add_, c.add);
        std::strcpy(split_, c.split);
        d.wrap_option = c.option;
        d.wrap_value = c.value;
        out = NULL_TAG;
        const int st = KX_MODL_create_wrap_geometry(&d, &out);
        if (c.code != 0) EXPECT_EQ(st, c.code) << c.add << " " << c.split;
        else EXPECT_NE(st, 0) << c.add << " " << c.split;
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_NE(KX_MODL_edit_wrap_geometry(feature, &d), 0);
    }
    // A cut needs a gap; a plane that misses the wrap cuts nothing.
    std::strcpy(add_, "0");
    std::strcpy(split_, "0");
    d = record(1, splits, 1);
    EXPECT_EQ(KX_MODL_create_wrap_geometry(&d, &out), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(features(), before);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(body_of_feature(feature)), volume, 1e-6);
}

TEST_F(Wrap, UndoTakesTheWrapAway) {
    objects_[0] = body_;
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the wrap", &mark), 0);
    const int before = features();
    wrap_geometry_data d = record(1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    EXPECT_EQ(features(), before + 1);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(features(), before);
    EXPECT_EQ(GWRAP_is_wrap(feature, nullptr), 0);
}


TEST_F(Wrap, ASavedWrapIsReadBackAndFollowsItsBlock) {
    objects_[0] = body_;
    tag splits[1] = {plane_x(30)};
    std::strcpy(add_, "2");
    std::strcpy(split_, "1");
    wrap_geometry_data d = record(1, splits, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_wrap_geometry(&d, &feature), 0);
    const double volume = volume_of(body_of_feature(feature));
    const tag block = block_feature();
    const auto map = reopen_part(part_, [this] { fresh(); });
    const tag wrap = map.at(feature);
    EXPECT_NEAR(volume_of(body_of_feature(wrap)), volume, 1e-6);
    wrap_geometry_data back{};
    ASSERT_EQ(KX_MODL_ask_wrap_geometry(wrap, &back), 0);
    EXPECT_STREQ(back.add_offset, "2");
    ASSERT_EQ(back.num_geometry, 1);
    EXPECT_EQ(back.geometry[0], map.at(body_));
    ASSERT_EQ(back.num_splits, 1);
    EXPECT_EQ(back.splits[0], map.at(splits[0]));
    KX_free(back.add_offset);
    KX_free(back.split_offset);
    KX_free(back.geometry);
    KX_free(back.splits);
    // The block grows: the wrap read back follows it.
    set_formula(map.at(block), 1, "60");
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume_of(body_of_feature(wrap)), grown_box(100, 60, 20, 2) - (60 * 20 + 2 * 2 * (60 + 20) + kPi * 4), 1);
}

}  // namespace

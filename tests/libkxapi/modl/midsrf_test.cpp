// Midsurfaces and face pairs: plates of two thicknesses and a tube give
// their sheets halfway through, pairs defined and selected ask back what
// they were given, an L of two plates meets at its corner once trimmed,
// the arguments are refused in the order of their places, and undo, the
// update and the part file keep each feature.
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/apps/modeling/midsrf/midsrf.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/measure/rays.h"
#include "host/store/entities/occurrences.h"
#include "kx_modl_midsrf.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_build_fixture.h"
#include "tests/support/planar_face.h"

namespace {

using Midsrf = body_build_test::BodyBuild;
using form_test::kPi;

// The body of a B-surface fitted to an arch of radius 60 (60 degrees of it,
// 40 long, at y 1000), thickened 4 inwards.
tag thick_arch() {
    std::vector<double> cloud;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double x = -30 + 5.0 * i;
            cloud.insert(cloud.end(), {x, 1000 + 10.0 * j, std::sqrt(3600 - x * x)});
        }
    double directions[6] = {1, 0, 0, 0, 1, 0};
    tag arch = NULL_TAG, thick = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_surf_from_cloud(static_cast<int>(cloud.size() / 3),
                                             reinterpret_cast<double(*)[3]>(cloud.data()), directions, nullptr, 3, 3,
                                             4, 1, 0, nullptr, nullptr, nullptr, &arch),
              0);
    EXPECT_EQ(KX_MODL_create_thicken_sheet(arch, "0", "-4", 0, &thick), 0);
    return FREC_ask_body(thick);
}

// A tag list of the tags, deleted at the end of the scope.
struct List {
    tag_list* list = nullptr;
    explicit List(const std::vector<tag>& tags) {
        KX_MODL_create_list(&list);
        for (tag t : tags) KX_MODL_put_list_item(list, t);
    }
    ~List() { KX_MODL_delete_list(&list); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
};

std::vector<tag> tags_of(tag_list* list) {
    int n = 0;
    KX_MODL_ask_list_count(list, &n);
    std::vector<tag> out;
    for (int i = 0; i < n; ++i) {
        tag t = NULL_TAG;
        KX_MODL_ask_list_item(list, i, &t);
        out.push_back(t);
    }
    return out;
}

std::array<double, ZQ_MP_COUNT> props(tag body) {
    std::array<double, ZQ_MP_COUNT> p{};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p.data());
    return p;
}
double area(tag body) { return props(body)[ZQ_MP_AREA]; }
std::array<double, 6> box(tag body) { return host::kernel::body_box(host::kernel::entity_of(body)); }

tag plate_feature(tag part, std::array<double, 3> at, std::array<const char*, 3> sizes, tag target = NULL_TAG) {
    unsigned int f = 0;
    EXPECT_EQ(FEAT_create(part, "BLOCK", 3, sizes.data(), 3, at.data(), 0, nullptr, target,
                          target ? FEAT_SIGN_UNITE : FEAT_SIGN_NEW, &f),
              0);
    return f;
}

tag face_of(tag body, double x, double y, double z) { return kxtest::host_planar_face(body, x, y, z); }

// The pairs of a midsurface.
std::vector<tag> pairs_of(tag midsurface) {
    tag_list* pairs = nullptr;
    EXPECT_EQ(KX_MODL_ask_midsrf_parms(midsurface, &pairs), 0);
    std::vector<tag> out = tags_of(pairs);
    KX_MODL_delete_list(&pairs);
    return out;
}

// What a pair answers.
struct Asked {
    int how = 0;
    tag face_1 = NULL_TAG, face_2 = NULL_TAG, sheet = NULL_TAG, midsurface = NULL_TAG;
    std::vector<tag> faces_1, faces_2;
};
Asked ask(tag pair) {
    Asked a;
    tag_list *l1 = nullptr, *l2 = nullptr;
    EXPECT_EQ(KX_MODL_ask_facepair_parms(pair, &a.how, 0, &a.face_1, &a.face_2, &a.sheet, &l1, &l2, &a.midsurface), 0);
    a.faces_1 = tags_of(l1);
    a.faces_2 = tags_of(l2);
    KX_MODL_delete_list(&l1);
    KX_MODL_delete_list(&l2);
    return a;
}

TEST_F(Midsrf, PlateMidsurfaceLiesHalfwayThroughItsThickness) {
    struct Row {
        const char* thickness;
        double z0, mid;
    } rows[] = {{"2", 200, 201}, {"6", 300, 303}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.thickness);
        const tag plate = FREC_ask_body(plate_feature(part_, {0, 0, row.z0}, {"100", "50", row.thickness}));
        tag mid = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(plate, &mid), 0);
        ASSERT_EQ(KX_MODL_auto_midsrf_feature(mid), 0);
        const std::vector<tag> pairs = pairs_of(mid);
        ASSERT_EQ(pairs.size(), 1u);
        const tag sheet = ask(pairs[0]).midsurface;
        int kind = 0;
        ASSERT_EQ(KX_MODL_ask_body_type(sheet, &kind), 0);
        EXPECT_EQ(kind, ZQ_BODY_SHEET);
        EXPECT_NEAR(area(sheet), 5000, 1e-6);
        const std::array<double, 6> b = box(sheet);
        EXPECT_NEAR(b[2], row.mid, 1e-6);
        EXPECT_NEAR(b[5], row.mid, 1e-6);
        EXPECT_NEAR(b[3] - b[0], 100, 1e-6);
        EXPECT_NEAR(b[4] - b[1], 50, 1e-6);
        EXPECT_EQ(marks(), 0);
    }
}

TEST_F(Midsrf, TubeMidsurfaceIsTheCylinderOfTheMeanRadius) {
    const char* outer[2] = {"24", "30"};
    const char* inner[2] = {"16", "32"};
    const double axis[6] = {300, 0, 0, 0, 0, 1}, through[6] = {300, 0, -1, 0, 0, 1};
    unsigned int tube = 0, hole = 0;
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, outer, 6, axis, 0, nullptr, 0, FEAT_SIGN_NEW, &tube), 0);
    const tag body = FREC_ask_body(tube);
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, inner, 6, through, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &hole), 0);
    tag mid = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    ASSERT_EQ(KX_MODL_auto_midsrf_feature(mid), 0);
    const std::vector<tag> pairs = pairs_of(mid);
    ASSERT_EQ(pairs.size(), 1u);  // the two ends are no thin wall
    const tag sheet = ask(pairs[0]).midsurface;
    EXPECT_NEAR(area(sheet), 2 * kPi * 10 * 30, 1e-6);
    const std::vector<int> faces = host::kernel::faces_of(host::kernel::entity_of(sheet));
    ASSERT_EQ(faces.size(), 1u);
    int type = 0, sense = 0;
    double p[3], d[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(faces[0], &type, p, d, &r1, &r2, &sense);
    EXPECT_EQ(type, ZQ_SURF_CYLINDER);
    EXPECT_NEAR(r1, 10, 1e-9);
}

// Walls of cones, spheres and free-form faces: the midsurface of each is
// one sheet halfway through, of the area its closed form gives.
TEST_F(Midsrf, ConeSphereAndFreeFormWallsGiveTheirHalfwaySheets) {
    const auto solid = [&](const char* kind, std::vector<const char*> sizes, std::vector<double> numbers,
                           tag target, int sign) {
        unsigned int f = 0;
        EXPECT_EQ(FEAT_create(part_, kind, static_cast<int>(sizes.size()), sizes.data(),
                              static_cast<int>(numbers.size()), numbers.data(), 0, nullptr, target, sign, &f),
                  0);
        return FREC_ask_body(f);
    };
    struct Row {
        const char* name;
        std::function<tag()> make;
        int surface;     // the kind of the midsurface's face
        double area, z;  // its area and the top of its box
        double tolerance;
    };
    const double slant = 10 * std::sqrt(10.0);  // of a cone 30 high leaning in 1 in 3
    const Row rows[] = {
        // A frustum wall: outside r = 30 - z/3, inside r = 26 - z/3, from
        // z = 0 to 30: the middle r = 28 - z/3, 4 cos(atan 1/3) thick.
        {"cone",
         [&] {
             const tag body = solid("CONE", {"60", "40", "30"}, {0, 0, 0, 0, 0, 1}, NULL_TAG, FEAT_SIGN_NEW);
             solid("CONE", {"54", "30", "36"}, {0, 0, -3, 0, 0, 1}, body, FEAT_SIGN_SUBTRACT);
             return body;
         },
         ZQ_SURF_CONE, kPi * (28 + 18) * slant, 30, 1e-6},
        // A hemispherical shell of radii 30 and 34: the half sphere of 32.
        {"sphere",
         [&] {
             const tag body = solid("SPHERE", {"68"}, {500, 0, 0}, NULL_TAG, FEAT_SIGN_NEW);
             solid("SPHERE", {"60"}, {500, 0, 0}, body, FEAT_SIGN_SUBTRACT);
             solid("BLOCK", {"100", "100", "50"}, {450, -50, -50}, body, FEAT_SIGN_SUBTRACT);
             return body;
         },
         ZQ_SURF_SPHERE, 2 * kPi * 32 * 32, 32, 1e-6},
        // A B-surface fitted to an arch of radius 60 (60 degrees of it, 40
        // long), thickened 4 inwards: the arch of radius 58 between (the
        // outer arch, 2513, and the inner, 2346, lie far off).
        {"free-form",
         [&] {
             return thick_arch();
         },
         ZQ_SURF_BSURF, 58 * (kPi / 3) * 40, 58, 0.5},  // the fit of the arch and its box
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const tag body = row.make();
        tag mid = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        ASSERT_EQ(KX_MODL_auto_midsrf_feature(mid), 0);
        const std::vector<tag> pairs = pairs_of(mid);
        ASSERT_EQ(pairs.size(), 1u);
        const tag sheet = ask(pairs[0]).midsurface;
        EXPECT_NEAR(area(sheet), row.area, row.tolerance);
        EXPECT_NEAR(box(sheet)[5], row.z, row.tolerance);
        const std::vector<int> faces = host::kernel::faces_of(host::kernel::entity_of(sheet));
        ASSERT_EQ(faces.size(), 1u);
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(faces[0], &type, p, d, &r1, &r2, &sense);
        EXPECT_EQ(type, row.surface);
    }
}

// Walls of a cone and of a free-form face cut by a slanted plane: each
// side's own outline is carried onto the halfway sheet, which keeps the
// part across from both sides (at each place the lower of the two cuts).
// The frustum of the test above cut by z = 20 + x / 4: at the angle a round
// the axis (c = cos a) the outside (r = 30 - z/3) ends at (20 + 30c/4) /
// (1 + c/12), the inside (26 - z/3) at (20 + 26c/4) / (1 + c/12); over the
// lower one t the middle cone (28 - z/3, its slant sqrt 10 / 3 per unit of
// height) spans sqrt 10 / 3 (28 t - t^2 / 6) per unit of angle. The arch
// (radii 60 and 56, 60 degrees, y 1000..1040) cut by the upright plane
// y = 1020 + x / 2: at the angle p from its crown the outside ends at
// y = 1020 + 30 sin p, the inside at 1020 + 28 sin p; the middle arch of
// 58 spans 58 (20 pi / 3 - 2 (1 - cos 30 degrees)).
TEST_F(Midsrf, TrimmedConeAndFreeFormSidesKeepTheirOwnOutline) {
    const auto solid = [&](const char* kind, std::vector<const char*> sizes, std::vector<double> numbers,
                           tag target, int sign) {
        unsigned int f = 0;
        EXPECT_EQ(FEAT_create(part_, kind, static_cast<int>(sizes.size()), sizes.data(),
                              static_cast<int>(numbers.size()), numbers.data(), 0, nullptr, target, sign, &f),
                  0);
        return FREC_ask_body(f);
    };
    // Everything beyond the plane through the point with the normal: the
    // flat end of a wide cylinder standing on it.
    const auto cut_by_plane = [&](tag body, std::array<double, 3> at, std::array<double, 3> normal) {
        solid("CYLINDER", {"400", "200"}, {at[0], at[1], at[2], normal[0], normal[1], normal[2]}, body,
              FEAT_SIGN_SUBTRACT);
    };
    double cone_area = 0;
    const int steps = 2000;  // Simpson's rule round the axis (the integrand has a kink at c = 0 only)
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * kPi * i / steps, c = std::cos(a);
        const double t = (20 + std::min(30 * c, 26 * c) / 4) / (1 + c / 12);
        const double weight = (i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2);
        cone_area += weight * std::sqrt(10.0) / 3 * (28 * t - t * t / 6);
    }
    cone_area *= 2 * kPi / steps / 3;
    struct Row {
        const char* name;
        std::function<tag()> make;
        double area, whole, tolerance;  // the sheet's, and that of the uncut wall's
    } rows[] = {
        {"cone",
         [&] {
             const tag body = solid("CONE", {"60", "40", "30"}, {0, 0, 0, 0, 0, 1}, NULL_TAG, FEAT_SIGN_NEW);
             solid("CONE", {"54", "30", "36"}, {0, 0, -3, 0, 0, 1}, body, FEAT_SIGN_SUBTRACT);
             cut_by_plane(body, {0, 0, 20}, {-1, 0, 4});
             return body;
         },
         cone_area, kPi * (28 + 18) * 10 * std::sqrt(10.0), 1e-3},
        {"free-form",
         [&] {
             const tag body = thick_arch();
             cut_by_plane(body, {0, 1020, 0}, {-1, 2, 0});
             return body;
         },
         58 * (20 * kPi / 3 - 2 * (1 - std::cos(kPi / 6))), 58 * (kPi / 3) * 40, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const tag body = row.make();
        tag mid = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        ASSERT_EQ(KX_MODL_auto_midsrf_feature(mid), 0);
        const std::vector<tag> pairs = pairs_of(mid);
        ASSERT_EQ(pairs.size(), 1u);
        const tag sheet = ask(pairs[0]).midsurface;
        EXPECT_NEAR(area(sheet), row.area, row.tolerance) << "the uncut wall's: " << row.whole;
    }
}

TEST_F(Midsrf, DefinedAndSelectedPairsAskBackTheirFacesAndLists) {
    const tag plate = FREC_ask_body(plate_feature(part_, {0, 0, 200}, {"100", "50", "6"}));
    const tag top = face_of(plate, 0, 0, 1), bottom = face_of(plate, 0, 0, -1);
    tag mid = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(plate, &mid), 0);
    EXPECT_TRUE(pairs_of(mid).empty());
    tag def = NULL_TAG;
    {
        List one({top}), two({bottom});
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, top, bottom, one.list, two.list, &def), 0);
    }
    const Asked d = ask(def);
    EXPECT_EQ(d.how, FACEPAIR_DEFINED);
    EXPECT_EQ(d.face_1, top);
    EXPECT_EQ(d.face_2, bottom);
    EXPECT_EQ(d.sheet, NULL_TAG);
    EXPECT_EQ(d.faces_1, std::vector<tag>{top});
    EXPECT_EQ(d.faces_2, std::vector<tag>{bottom});
    EXPECT_NEAR(box(d.midsurface)[2], 203, 1e-6);
    EXPECT_NEAR(area(d.midsurface), 5000, 1e-6);
    EXPECT_EQ(MIDSRF_midsurface_is_a(d.midsurface), 1);

    // Selected on a second plate, by its bottom face: the top is found.
    const tag other = FREC_ask_body(plate_feature(part_, {0, 100, 200}, {"80", "30", "4"}));
    const tag top2 = face_of(other, 0, 0, 1), bottom2 = face_of(other, 0, 0, -1), side2 = face_of(other, 1, 0, 0);
    tag mid2 = NULL_TAG, sel = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(other, &mid2), 0);
    {
        List one({bottom2}), two({side2, top2});
        ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid2, bottom2, one.list, two.list, &sel), 0);
    }
    const Asked s = ask(sel);
    EXPECT_EQ(s.how, FACEPAIR_SELECTED);
    EXPECT_EQ(s.face_1, bottom2);
    EXPECT_EQ(s.face_2, top2);
    EXPECT_EQ(s.sheet, NULL_TAG);
    EXPECT_EQ(s.faces_2, (std::vector<tag>{side2, top2}));
    EXPECT_NEAR(box(s.midsurface)[5], 202, 1e-6);
    EXPECT_NEAR(area(s.midsurface), 80.0 * 30, 1e-6);

    // Selected with a sheet of one's own: that sheet is the midsurface.
    const tag third = FREC_ask_body(plate_feature(part_, {0, 200, 200}, {"60", "40", "10"}));
    const tag own = sheet(10, 210, 50, 230, 204);
    tag mid3 = NULL_TAG, with_sheet = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(third, &mid3), 0);
    {
        List one({face_of(third, 0, 0, 1)}), two({face_of(third, 0, 0, -1)});
        ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid3, own, one.list, two.list, &with_sheet), 0);
    }
    const Asked w = ask(with_sheet);
    EXPECT_EQ(w.sheet, own);
    EXPECT_EQ(w.face_1, NULL_TAG);
    EXPECT_NEAR(area(w.midsurface), 40.0 * 20, 1e-6);
    EXPECT_NEAR(box(w.midsurface)[2], 204, 1e-6);
    EXPECT_EQ(pairs_of(mid3), std::vector<tag>{with_sheet});
    EXPECT_EQ(marks(), 0);
}

// An L: a 100 x 50 x 2 floor and a 2 x 50 x 60 wall standing on its end.
class MidsrfL : public Midsrf {
protected:
    // The trimmed sheets checked, no undo mark left, and checked again
    // after the model's update has made them again.
    static void check_through_update(const std::function<void()>& check) {
        check();
        EXPECT_EQ(marks(), 0);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        check();
    }
    void make_l() {
        floor_feature_ = plate_feature(part_, {0, 0, 300}, {"100", "50", "2"});
        l_ = FREC_ask_body(floor_feature_);
        plate_feature(part_, {0, 0, 300}, {"2", "50", "60"}, l_);
        ASSERT_EQ(KX_MODL_create_midsrf_feature(l_, &mid_), 0);
        // The floor's top (+z at 302; the wall's top is +z too, at 360) and
        // bottom; the wall's inner face (+x at 2; the floor's end is +x
        // too, at 100) and outer face.
        const tag top = face_at(l_, {0, 0, 1}, 302), bottom = face_at(l_, {0, 0, -1}, -300);
        const tag inner = face_at(l_, {1, 0, 0}, 2), outer = face_at(l_, {-1, 0, 0}, 0);
        ASSERT_NE(top, NULL_TAG);
        ASSERT_NE(bottom, NULL_TAG);
        ASSERT_NE(inner, NULL_TAG);
        ASSERT_NE(outer, NULL_TAG);
        List one({top}), two({bottom}), in({inner}), out({outer});
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid_, top, bottom, one.list, two.list, &floor_), 0);
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid_, inner, outer, in.list, out.list, &wall_), 0);
    }
    // The planar face of the body with the outward normal n at the level
    // (its points p with p . n = level).
    static tag face_at(tag body, std::array<double, 3> n, double level) {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            int type = 0, sense = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
            if (type != ZQ_SURF_PLANE || sense * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) < 0.999) continue;
            if (std::fabs(p[0] * n[0] + p[1] * n[1] + p[2] * n[2] - level) < 1e-9) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    tag sheet_of(tag pair) { return ask(pair).midsurface; }
    tag floor_feature_ = NULL_TAG, l_ = NULL_TAG, mid_ = NULL_TAG, floor_ = NULL_TAG, wall_ = NULL_TAG;
};

TEST_F(MidsrfL, TrimmingMeetsTheNeighboursAtTheCorner) {
    make_l();
    // Before: the floor's midsurface starts at the wall's face (x = 2),
    // the wall's at the floor's top (z = 302): 1 short of each other.
    EXPECT_NEAR(box(sheet_of(floor_))[0], 2, 1e-6);
    EXPECT_NEAR(box(sheet_of(wall_))[2], 302, 1e-6);
    EXPECT_NEAR(area(sheet_of(floor_)), 98.0 * 50, 1e-6);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid_), 0);
    const auto check = [&] {
        const tag f = sheet_of(floor_), w = sheet_of(wall_);
        EXPECT_NEAR(box(f)[0], 1, 1e-6);
        EXPECT_NEAR(box(f)[2], 301, 1e-6);
        EXPECT_NEAR(box(w)[2], 301, 1e-6);
        EXPECT_NEAR(box(w)[0], 1, 1e-6);
        EXPECT_NEAR(area(f), 99.0 * 50, 1e-6);
        EXPECT_NEAR(area(w), 59.0 * 50, 1e-6);
    };
    // The update makes them again from the faces and meets them again.
    check_through_update(check);
}

// Two plates 1 thick, the upper moved 20 along x, make one body whose top
// (x 20..120) and bottom (x 0..100) bound a wall 2 thick where they
// overlap: the midsurface spans that overlap alone, from either side.
TEST_F(MidsrfL, PairSheetSpansOnlyWhereItsSidesOverlap) {
    const tag feature = plate_feature(part_, {0, 0, 400}, {"100", "50", "1"});
    const tag body = FREC_ask_body(feature);
    plate_feature(part_, {20, 0, 401}, {"100", "50", "1"}, body);
    const tag top = face_at(body, {0, 0, 1}, 402), bottom = face_at(body, {0, 0, -1}, -400);
    struct Row {
        const char* name;
        tag one, two;
    } rows[] = {{"from the top", top, bottom}, {"from the bottom", bottom, top}};
    std::vector<tag> made;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tag mid = NULL_TAG, pair = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        made.push_back(pair);
        List one({row.one}), two({row.two});
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, row.one, row.two, one.list, two.list, &pair), 0);
        const tag sheet = ask(pair).midsurface;
        EXPECT_NEAR(area(sheet), 80.0 * 50, 1e-6);
        const std::array<double, 6> b = box(sheet);
        EXPECT_NEAR(b[0], 20, 1e-6);
        EXPECT_NEAR(b[3], 100, 1e-6);
        EXPECT_NEAR(b[2], 401, 1e-6);
        made.back() = pair;
    }
    // The update follows the plates: the lower cut to 90, they overlap by 70.
    set_formula(feature, 0, "90");
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    for (tag pair : made) EXPECT_NEAR(area(ask(pair).midsurface), 70.0 * 50, 1e-6);
}

// A T: a left arm 2 thick (x 0..50, z 60..62) and a right arm 4 thick
// (x 50..100, z 59..63) on a web 2 thick (x 49..51, z 0..60). The arms'
// midsurfaces (both at z = 61) end short of the web's (x 49 and 51); the
// web's is a sheet selected for it at x = 50 that runs 1.5 past the arms
// (to z = 62.5). Trimmed, the three meet on the line x = 50, z = 61: the
// arms grown to it, the web's cut back to it (a stub within the reach of
// 4, the thickest wall); the arms run on both ways from the web and stay.
// A web's sheet that runs on to z = 75 overshoots by 14, past the reach
// and out of the body (the arms end at z = 63): it is cut back as well.
// The L's wall and floor leave their outer faces in pieces (the wall's
// outer face below the floor's top, the floor's bottom under the wall):
// pieces that only touch the other side along an edge make no wall, so
// auto finds the floor and the wall alone, each over its overlap.
TEST_F(MidsrfL, AutoPairsOnlyFacesThatLieAcrossFromEachOther) {
    const tag body = FREC_ask_body(plate_feature(part_, {0, 0, 0}, {"100", "50", "2"}));
    plate_feature(part_, {0, 0, 0}, {"2", "50", "60"}, body);
    tag mid = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    ASSERT_EQ(KX_MODL_auto_midsrf_feature(mid), 0);
    std::vector<double> areas;
    for (tag pair : pairs_of(mid)) areas.push_back(area(sheet_of(pair)));
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 58.0 * 50, 1e-6);
    EXPECT_NEAR(areas[1], 98.0 * 50, 1e-6);
}

TEST_F(MidsrfL, TrimmingCutsBackWhereANeighbourPasses) {
    for (const double top : {62.5, 75.0}) {
    SCOPED_TRACE(top);
    const double y = top == 75 ? 200 : 0;  // the second T beside the first
    const tag body = FREC_ask_body(plate_feature(part_, {0, y, 60}, {"50", "50", "2"}));
    plate_feature(part_, {50, y, 59}, {"50", "50", "4"}, body);
    plate_feature(part_, {49, y, 0}, {"2", "50", "60"}, body);
    std::vector<tag> edges = {line({50, y, 0, 50, y + 50, 0}), line({50, y + 50, 0, 50, y + 50, top}),
                              line({50, y + 50, top, 50, y, top}), line({50, y, top, 50, y, 0})};
    int per[1] = {4}, dir[1] = {1};
    string_list outline{1, per, dir, edges.data()};
    double tol[3] = {0.001, 0.5, 0.02};
    tag plane_feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bplane(&outline, tol, &plane_feature), 0);
    const tag web_sheet = FREC_ask_body(plane_feature);
    tag mid = NULL_TAG, left = NULL_TAG, right = NULL_TAG, web = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    const tag left_top = face_at(body, {0, 0, 1}, 62), left_bottom = face_at(body, {0, 0, -1}, -60);
    const tag right_top = face_at(body, {0, 0, 1}, 63), right_bottom = face_at(body, {0, 0, -1}, -59);
    const tag web_left = face_at(body, {-1, 0, 0}, -49), web_right = face_at(body, {1, 0, 0}, 51);
    for (tag f : {left_top, left_bottom, right_top, right_bottom, web_left, web_right}) ASSERT_NE(f, NULL_TAG);
    List l1({left_top}), l2({left_bottom}), r1({right_top}), r2({right_bottom}), w1({web_left}), w2({web_right});
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, left_top, left_bottom, l1.list, l2.list, &left), 0);
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, right_top, right_bottom, r1.list, r2.list, &right), 0);
    ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid, web_sheet, w1.list, w2.list, &web), 0);
    EXPECT_NEAR(area(sheet_of(left)), 49.0 * 50, 1e-6);
    EXPECT_NEAR(area(sheet_of(right)), 49.0 * 50, 1e-6);
    EXPECT_NEAR(area(sheet_of(web)), top * 50, 1e-6);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
    const auto check = [&] {
        const tag l = sheet_of(left), r = sheet_of(right), w = sheet_of(web);
        EXPECT_NEAR(area(l), 50.0 * 50, 1e-6);
        EXPECT_NEAR(area(r), 50.0 * 50, 1e-6);
        EXPECT_NEAR(area(w), 61.0 * 50, 1e-6);
        EXPECT_NEAR(box(l)[3], 50, 1e-6);
        EXPECT_NEAR(box(r)[0], 50, 1e-6);
        EXPECT_NEAR(box(w)[5], 61, 1e-6);
        EXPECT_NEAR(box(w)[2], 0, 1e-6);
        for (tag s : {l, r}) EXPECT_NEAR(box(s)[2], 61, 1e-6);
    };
    check();
    // The update makes them again, grown and cut back again.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    check();
    }
}

// A tube of radii 20 and 23 (z 2..42, about x = y = 50) standing on a
// floor 100 x 100 x 2: the tube's midsurface is the cylinder of radius
// 21.5 over z 2..42; the floor's (its top outside the tube against its
// bottom) lies at z = 1, the square with a hole of radius 23, 1.5 short of
// the tube's. Trimmed (reach 3, the tube's wall), the cylinder grows down
// to the floor's plane (z 1..42) and the floor's hole closes in to the
// cylinder (radius 21.5).
TEST_F(MidsrfL, TrimmingMeetsCurvedMidsurfaces) {
    const tag floor_f = plate_feature(part_, {0, 0, 0}, {"100", "100", "2"});
    const tag body = FREC_ask_body(floor_f);
    const char* outer[2] = {"46", "40"};
    const char* inner[2] = {"40", "41"};
    const double axis[6] = {50, 50, 2, 0, 0, 1};
    unsigned int tube = 0, hole = 0;
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, outer, 6, axis, 0, nullptr, body, FEAT_SIGN_UNITE, &tube), 0);
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, inner, 6, axis, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &hole), 0);
    std::vector<tag> tops;
    tag out_cyl = NULL_TAG, in_cyl = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && std::fabs(p[2] - 2) < 1e-9 && sense * d[2] > 0.999)
            tops.push_back(host::kernel::object_of(f));
        if (type == ZQ_SURF_CYLINDER) (std::fabs(r1 - 23) < 1e-9 ? out_cyl : in_cyl) = host::kernel::object_of(f);
    }
    const tag bottom = face_at(body, {0, 0, -1}, 0);
    ASSERT_EQ(tops.size(), 2u);  // the disc inside the tube and the square outside
    ASSERT_NE(out_cyl, NULL_TAG);
    ASSERT_NE(in_cyl, NULL_TAG);
    ASSERT_NE(bottom, NULL_TAG);
    tag mid = NULL_TAG, floor = NULL_TAG, wall = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    double b0[6] = {};
    ZQ_TOPOL_find_box(host::kernel::entity_of(tops[0]), b0);
    if (b0[3] - b0[0] < 99) std::swap(tops[0], tops[1]);  // the square's first
    List f1({tops[0]}), f2({bottom}), w1({out_cyl}), w2({in_cyl});
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, tops[0], bottom, f1.list, f2.list, &floor), 0);
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, out_cyl, in_cyl, w1.list, w2.list, &wall), 0);
    EXPECT_NEAR(area(sheet_of(floor)), 10000 - kPi * 23 * 23, 1e-6);
    EXPECT_NEAR(area(sheet_of(wall)), 2 * kPi * 21.5 * 40, 1e-6);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
    const auto check = [&] {
        const tag f = sheet_of(floor), w = sheet_of(wall);
        EXPECT_NEAR(area(f), 10000 - kPi * 21.5 * 21.5, 1e-5);
        EXPECT_NEAR(area(w), 2 * kPi * 21.5 * 41, 1e-5);
        EXPECT_NEAR(box(w)[2], 1, 1e-6);
        EXPECT_NEAR(box(w)[5], 42, 1e-6);
        EXPECT_NEAR(box(w)[0], 50 - 21.5, 1e-6);
        EXPECT_NEAR(box(f)[2], 1, 1e-6);
        EXPECT_NEAR(box(f)[5], 1, 1e-6);
    };
    check();
    EXPECT_EQ(marks(), 0);
    // A taller tube: the update makes both again and meets them again.
    set_formula(tube, 1, "50");
    set_formula(hole, 1, "51");
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(area(sheet_of(wall)), 2 * kPi * 21.5 * 51, 1e-5);
    EXPECT_NEAR(area(sheet_of(floor)), 10000 - kPi * 21.5 * 21.5, 1e-5);
}

// A B-surface selected as the midsurface of a web 2 thick (x 49..51, z
// 0..60) under an arm 2 thick (x 49..100, z 60..62): straight up along z,
// curved across y (a parabola out to x = 55). Trimmed (reach 2), its top
// edge (z = 60) is carried on along the surface up to the arm's midsurface
// (z = 61, over x 51..100): its rulings run straight, so its area grows as
// its height, by 61/60. The arm's edge lies up to 4 from the web's surface,
// past the reach: the arm keeps its span.
TEST_F(MidsrfL, TrimmingCarriesABSurfaceOnAlongItself) {
    const tag body = FREC_ask_body(plate_feature(part_, {49, 0, 60}, {"51", "50", "2"}));
    plate_feature(part_, {49, 0, 0}, {"2", "50", "60"}, body);
    std::vector<double> poles;
    for (double z : {0.0, 60.0})
        for (const auto& p : {std::array<double, 2>{50, 0}, {60, 25}, {50, 50}}) poles.insert(poles.end(), {p[0], p[1], z});
    int surface = 0;
    ZQ_BODY_bsurface(3, 2, poles.data(), 2, 1, &surface);
    const tag web_sheet = host::kernel::object_of(surface);
    const tag top = face_at(body, {0, 0, 1}, 62), bottom = face_at(body, {0, 0, -1}, -60);
    const tag left = face_at(body, {-1, 0, 0}, -49), right = face_at(body, {1, 0, 0}, 51);
    for (tag f : {top, bottom, left, right}) ASSERT_NE(f, NULL_TAG);
    tag mid = NULL_TAG, arm = NULL_TAG, web = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    List a1({top}), a2({bottom}), w1({left}), w2({right});
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, top, bottom, a1.list, a2.list, &arm), 0);
    ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid, web_sheet, w1.list, w2.list, &web), 0);
    const double before = area(sheet_of(web));
    EXPECT_NEAR(area(sheet_of(arm)), 49.0 * 50, 1e-6);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
    EXPECT_NEAR(area(sheet_of(web)) / before, 61.0 / 60, 1e-9);
    EXPECT_NEAR(area(sheet_of(arm)), 49.0 * 50, 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(area(sheet_of(web)) / before, 61.0 / 60, 1e-9);
}

// The planar faces of the body with the outward normal +z or -z at the
// height z.
std::vector<tag> level_faces(tag body, double z, double sense) {
    std::vector<tag> out;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, s = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &s);
        if (type == ZQ_SURF_PLANE && std::fabs(p[2] - z) < 1e-9 && s * d[2] * sense > 0.999)
            out.push_back(host::kernel::object_of(f));
    }
    return out;
}
// The body's cylindrical face of the radius.
tag cylinder_face(tag body, double radius) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, s = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &s);
        if (type == ZQ_SURF_CYLINDER && std::fabs(r1 - radius) < 1e-9) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}
int face_count(tag body) { return static_cast<int>(host::kernel::faces_of(host::kernel::entity_of(body)).size()); }
// The height of the body's point farthest along +z (up 1) or -z (up -1).
double extreme_z(tag body, double up) {
    const double along[3] = {0, 0, up};
    double p[3] = {};
    ZQ_ENTITY_ask_extreme(host::kernel::entity_of(body), along, p);
    return p[2];
}

// A plate 100 x 50 x 4 with a pocket 12 wide and 1 deep across its top
// (x 30..42): the top falls into two pieces (x 0..30 and 42..100) over the
// whole bottom. The midsurface (z = 602) is one sheet of two faces over the
// pieces, made from the bottom (the second piece found lying across the
// wall as the first does) or from both pieces: (30 + 58) x 50. The pocket
// made 20 wide, the update leaves (30 + 50) x 50, and the part file keeps
// the sheet of two faces.
TEST_F(MidsrfL, SpanThatFallsApartGivesASheetOfSeveralFaces) {
    const tag body = FREC_ask_body(plate_feature(part_, {0, 0, 600}, {"100", "50", "4"}));
    unsigned int pocket = 0;
    const char* sizes[3] = {"12", "52", "2"};
    const double at[3] = {30, -1, 603};
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, at, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &pocket), 0);
    std::vector<tag> pieces = level_faces(body, 604, 1);
    const tag bottom = face_at(body, {0, 0, -1}, -600);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_NE(bottom, NULL_TAG);
    double b0[6] = {};
    ZQ_TOPOL_find_box(host::kernel::entity_of(pieces[0]), b0);
    if (b0[0] > 1) std::swap(pieces[0], pieces[1]);  // the left piece first
    const tag left = pieces[0], right = pieces[1];
    struct Row {
        const char* name;
        tag face_1, face_2;
        std::vector<tag> side_1, side_2;
    } rows[] = {{"from the whole bottom", bottom, right, {bottom}, {right}},
                {"from the top's pieces", left, bottom, {left, right}, {bottom}}};
    std::vector<tag> made;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tag mid = NULL_TAG, pair = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        List one(row.side_1), two(row.side_2);
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, row.face_1, row.face_2, one.list, two.list, &pair), 0);
        const tag sheet = sheet_of(pair);
        int kind = 0;
        ASSERT_EQ(KX_MODL_ask_body_type(sheet, &kind), 0);
        EXPECT_EQ(kind, ZQ_BODY_SHEET);
        EXPECT_EQ(face_count(sheet), 2);
        EXPECT_NEAR(area(sheet), (30.0 + 58) * 50, 1e-6);
        const std::array<double, 6> b = box(sheet);
        EXPECT_NEAR(b[2], 602, 1e-6);
        EXPECT_NEAR(b[5], 602, 1e-6);
        EXPECT_NEAR(b[0], 0, 1e-6);
        EXPECT_NEAR(b[3], 100, 1e-6);
        EXPECT_EQ(marks(), 0);
        made.push_back(pair);
    }
    set_formula(pocket, 0, "20");
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    for (tag pair : made) {
        EXPECT_NEAR(area(sheet_of(pair)), (30.0 + 50) * 50, 1e-6);
        EXPECT_EQ(face_count(sheet_of(pair)), 2);
    }
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        Midsrf::fresh();
        ASSERT_EQ(KX_initialize(), 0);
    });
    const tag sheet = ask(read.at(made[0])).midsurface;
    EXPECT_NEAR(area(sheet), (30.0 + 50) * 50, 1e-6);
    EXPECT_EQ(face_count(sheet), 2);
}

// A tube of radii 20 and 23 (z 0..60, about x = y = 50) under a lid
// 100 x 100 x 2 (z 60..62): the lid's bottom falls into the disc inside
// the tube and the square outside it, so the lid's midsurface (z = 61) is
// the square less the ring of radii 20..23, a sheet of two faces. The
// tube's is a cylinder of radius 21.5 selected for it that runs to z =
// 62.5, a stub 1.5 past the lid's within the reach of 3 (the tube's wall),
// or to z = 75, 14 past and out of the body (its top at 62). Trimmed, the
// lid's faces grow out to the cylinder from either side, to the whole
// square, and the cylinder is cut back to the lid's plane: 2 pi 21.5 x 61.
// A tube that runs on through the lid to z = 75 holds the cylinder to
// z = 75 inside it: it stays whole (as the top of a T), and the lid's
// hole of radius 23 closes in to it.
TEST_F(MidsrfL, TrimmingCutsBackACurvedSheetThatRunsPast) {
    const double ring = kPi * (23 * 23 - 20 * 20);
    struct Row {
        double sheet_top;
        const char *tube, *hole;  // their heights (the hole from z = -1)
        int lid_faces;
        double lid_before, lid_after, kept;
    } rows[] = {{62.5, "60", "61", 2, 10000 - ring, 10000, 61},
                {75, "60", "61", 2, 10000 - ring, 10000, 61},
                {75, "75", "77", 1, 10000 - kPi * 23 * 23, 10000 - kPi * 21.5 * 21.5, 75}};
    double y = 0;  // each beside the one before
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet_top);
        SCOPED_TRACE(row.tube);
        const tag body = FREC_ask_body(plate_feature(part_, {0, y, 60}, {"100", "100", "2"}));
        const char* outer[2] = {"46", row.tube};
        const char* inner[2] = {"40", row.hole};
        const double axis[6] = {50, y + 50, 0, 0, 0, 1}, below[6] = {50, y + 50, -1, 0, 0, 1};
        unsigned int tube = 0, hole = 0;
        ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, outer, 6, axis, 0, nullptr, body, FEAT_SIGN_UNITE, &tube), 0);
        ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, inner, 6, below, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &hole), 0);
        const tag lid_top = face_at(body, {0, 0, 1}, 62);
        std::vector<tag> undersides = level_faces(body, 60, -1);
        const tag out_cyl = cylinder_face(body, 23), in_cyl = cylinder_face(body, 20);
        // The square outside the tube, and the disc inside when it is closed.
        ASSERT_EQ(undersides.size(), static_cast<std::size_t>(row.lid_faces));
        for (tag f : {lid_top, out_cyl, in_cyl}) ASSERT_NE(f, NULL_TAG);
        double b0[6] = {};
        ZQ_TOPOL_find_box(host::kernel::entity_of(undersides[0]), b0);
        if (b0[3] - b0[0] < 99) std::swap(undersides[0], undersides[1]);  // the square's first
        // The cylinder of radius 21.5 from z = 0 to the top, as a sheet.
        const double base[3] = {50, y + 50, 0}, up[3] = {0, 0, 1};
        int solid = 0, cylinder = 0;
        ZQ_BODY_make_cylinder(base, up, 21.5, row.sheet_top, &solid);
        for (int f : host::kernel::faces_of(solid)) {
            int type = 0, s = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &s);
            if (type == ZQ_SURF_CYLINDER) ZQ_FACES_make_sheet(1, &f, &cylinder);
        }
        ASSERT_NE(cylinder, 0);
        ZQ_ENTITY_delete(solid);
        const tag tube_sheet = host::kernel::object_of(cylinder);
        tag mid = NULL_TAG, lid = NULL_TAG, wall = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        List l1({lid_top}), l2({undersides[0]}), w1({out_cyl}), w2({in_cyl});
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, lid_top, undersides[0], l1.list, l2.list, &lid), 0);
        ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid, tube_sheet, w1.list, w2.list, &wall), 0);
        EXPECT_NEAR(area(sheet_of(lid)), row.lid_before, 1e-6);
        EXPECT_EQ(face_count(sheet_of(lid)), row.lid_faces);
        EXPECT_NEAR(area(sheet_of(wall)), 2 * kPi * 21.5 * row.sheet_top, 1e-6);
        ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
        const auto check = [&] {
            const tag l = sheet_of(lid), w = sheet_of(wall);
            EXPECT_NEAR(area(w), 2 * kPi * 21.5 * row.kept, 1e-5);
            EXPECT_NEAR(box(w)[5], row.kept, 1e-6);
            EXPECT_NEAR(box(w)[2], 0, 1e-6);
            EXPECT_NEAR(area(l), row.lid_after, 1e-5);
            EXPECT_NEAR(extreme_z(l, -1), 61, 1e-6);
            EXPECT_NEAR(extreme_z(l, 1), 61, 1e-6);
        };
        check_through_update(check);
        y += 200;
    }
}

// A tube of radii 20 and 23 (z 0..40, about x = y = 50) with a rib
// 2 thick (z 19..21, y 45..55) out to x = 100. The rib's midsurface is a
// plane sheet of one's own (z = 20, y 45..55) from x = 70.5, a stub up to
// 1 past the tube's (the cylinder of 21.5) within the reach of 3, or from
// x = 60, 11.5 past it into the tube's hollow. Trimmed, the sheet is cut
// back where the cylinder crosses it: the part beyond x = 100 - the arc,
// 500 - (5 sqrt(21.5^2 - 25) + 21.5^2 asin(5 / 21.5)). A rib that runs on
// inside the tube from x = 55 holds the sheet: it stays whole.
TEST_F(MidsrfL, TrimmingCutsBackASheetThatRunsPastACurvedNeighbour) {
    const double arc = 5 * std::sqrt(21.5 * 21.5 - 25) + 21.5 * 21.5 * std::asin(5 / 21.5);
    struct Row {
        double from, rib_from;  // where the sheet and the rib start
        double kept;
    } rows[] = {{70.5, 70, 500 - arc}, {60, 70, 500 - arc}, {60, 55, 400}};
    double y = 0;  // each beside the one before
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        SCOPED_TRACE(row.rib_from);
        const char* outer[2] = {"46", "40"};
        const char* inner[2] = {"40", "42"};
        const double axis[6] = {50, y + 50, 0, 0, 0, 1}, below[6] = {50, y + 50, -1, 0, 0, 1};
        unsigned int tube = 0, hole = 0;
        ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, outer, 6, axis, 0, nullptr, 0, FEAT_SIGN_NEW, &tube), 0);
        const tag body = FREC_ask_body(tube);
        ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, inner, 6, below, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &hole), 0);
        const std::string length = std::to_string(100 - row.rib_from);
        plate_feature(part_, {row.rib_from, y + 45, 19}, {length.c_str(), "10", "2"}, body);
        const std::vector<tag> tops = level_faces(body, 21, 1), bottoms = level_faces(body, 19, -1);
        const tag out_cyl = cylinder_face(body, 23), in_cyl = cylinder_face(body, 20);
        ASSERT_FALSE(tops.empty());
        ASSERT_FALSE(bottoms.empty());
        for (tag f : {out_cyl, in_cyl}) ASSERT_NE(f, NULL_TAG);
        // The plane sheet: the top of a block standing under it.
        const double origin[3] = {row.from, y + 45, 10}, size[3] = {100 - row.from, 10, 10};
        int block = 0, rib_sheet = 0;
        ZQ_BODY_make_block(origin, size, &block);
        for (int f : host::kernel::faces_of(block)) {
            int type = 0, s = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &s);
            if (type == ZQ_SURF_PLANE && std::fabs(p[2] - 20) < 1e-9) ZQ_FACES_make_sheet(1, &f, &rib_sheet);
        }
        ZQ_ENTITY_delete(block);
        ASSERT_NE(rib_sheet, 0);
        tag mid = NULL_TAG, rib = NULL_TAG, wall = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
        List r1({tops[0]}), r2({bottoms[0]}), w1({out_cyl}), w2({in_cyl});
        ASSERT_EQ(KX_MODL_cre_sel_facepair_feat(mid, host::kernel::object_of(rib_sheet), r1.list, r2.list, &rib), 0);
        ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, out_cyl, in_cyl, w1.list, w2.list, &wall), 0);
        EXPECT_NEAR(area(sheet_of(rib)), (100 - row.from) * 10, 1e-6);
        // The cylinder less where the rib joins the tube's outside: as it was.
        const double wall_area = area(sheet_of(wall));
        ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
        const auto check = [&] {
            const tag r = sheet_of(rib);
            EXPECT_NEAR(area(r), row.kept, 1e-5);
            EXPECT_NEAR(area(sheet_of(wall)), wall_area, 1e-5);
            EXPECT_NEAR(box(r)[3], 100, 1e-6);
            EXPECT_NEAR(extreme_z(r, 1), 20, 1e-6);
            EXPECT_NEAR(extreme_z(r, -1), 20, 1e-6);
        };
        check_through_update(check);
        y += 200;
    }
}

// A tube of radii 20 and 23 leaning 3 in 4 (its axis (0.6, 0, 0.8) through
// (50, 50, 1)) standing in a floor 100 x 100 x 2, its top square to its
// axis 40 up the axis from the floor's middle plane. The floor's top cuts
// the tube's outside in an ellipse, so the tube's midsurface (radius 21.5)
// ends below in a curve along neither of its parameters: 1.25 + 17.25 cos
// a up the axis at the angle a round it, 2 pi 21.5 (40 - 1.25) in all. The
// floor's midsurface (z = 1) is the square less the outside's ellipse of
// half axes 23 / 0.8 and 23. Trimmed (reach 3), the tube's sheet is carried
// on along its rulings down to the floor's (z = 1, where 16.125 cos a up
// the axis): 2 pi 21.5 x 40; the floor's closes in to the ellipse where the
// cylinder of 21.5 crosses it, of half axes 21.5 / 0.8 and 21.5.
TEST_F(MidsrfL, TrimmingCarriesATubeOnAcrossItsSlantedEnd) {
    const tag body = FREC_ask_body(plate_feature(part_, {0, 0, 0}, {"100", "100", "2"}));
    const char* outer[2] = {"46", "70"};
    const char* inner[2] = {"40", "80"};
    const char* below[3] = {"200", "200", "40"};
    const double outer_axis[6] = {32, 50, -23, 0.6, 0, 0.8}, inner_axis[6] = {29, 50, -27, 0.6, 0, 0.8};
    const double corner[3] = {-50, -50, -40};
    unsigned int f = 0;
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, outer, 6, outer_axis, 0, nullptr, body, FEAT_SIGN_UNITE, &f), 0);
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, below, 3, corner, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &f), 0);
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, inner, 6, inner_axis, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &f), 0);
    const tag top = face_at(body, {0, 0, 1}, 2), bottom = face_at(body, {0, 0, -1}, 0);
    const tag out_cyl = cylinder_face(body, 23), in_cyl = cylinder_face(body, 20);
    for (tag t : {top, bottom, out_cyl, in_cyl}) ASSERT_NE(t, NULL_TAG);
    tag mid = NULL_TAG, floor = NULL_TAG, wall = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(body, &mid), 0);
    List f1({top}), f2({bottom}), w1({out_cyl}), w2({in_cyl});
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, top, bottom, f1.list, f2.list, &floor), 0);
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid, out_cyl, in_cyl, w1.list, w2.list, &wall), 0);
    EXPECT_NEAR(area(sheet_of(wall)), 2 * kPi * 21.5 * (40 - 1.25), 1e-3);
    EXPECT_NEAR(area(sheet_of(floor)), 10000 - kPi * 28.75 * 23, 1e-3);
    EXPECT_NEAR(extreme_z(sheet_of(wall), -1), 2 - 0.9, 1e-6);  // the lowest of 2 + 0.9 cos a
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid), 0);
    const auto check = [&] {
        const tag fl = sheet_of(floor), w = sheet_of(wall);
        EXPECT_NEAR(area(w), 2 * kPi * 21.5 * 40, 1e-3);
        EXPECT_NEAR(extreme_z(w, -1), 1, 1e-6);
        EXPECT_NEAR(extreme_z(w, 1), 1 + 40 * 0.8 + 21.5 * 0.6, 1e-6);  // the top's rim
        EXPECT_NEAR(area(fl), 10000 - kPi * 26.875 * 21.5, 1e-3);
        EXPECT_NEAR(box(fl)[2], 1, 1e-6);
    };
    check_through_update(check);
}

TEST_F(MidsrfL, UndoSaveAndReopenKeepEachFeature) {
    make_l();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before trim", &mark), 0);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid_), 0);
    ASSERT_NEAR(box(sheet_of(floor_))[0], 1, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(box(sheet_of(floor_))[0], 2, 1e-6);
    ASSERT_EQ(KX_MODL_trim_midsrf_feature(mid_), 0);

    // Undo takes a whole midsurface back with its pairs and sheets.
    const tag plate = FREC_ask_body(plate_feature(part_, {0, 0, 500}, {"100", "50", "2"}));
    ASSERT_EQ(KX_UNDO_set_mark(1, "before midsurface", &mark), 0);
    tag extra = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_midsrf_feature(plate, &extra), 0);
    ASSERT_EQ(KX_MODL_auto_midsrf_feature(extra), 0);
    const tag extra_sheet = sheet_of(pairs_of(extra).at(0));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(MIDSRF_is_a(extra), 0);
    EXPECT_EQ(MIDSRF_midsurface_is_a(extra_sheet), 0);

    const Asked before = ask(wall_);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        Midsrf::fresh();
        ASSERT_EQ(KX_initialize(), 0);
    });
    const tag mid = read.at(mid_), floor = read.at(floor_), wall = read.at(wall_);
    EXPECT_EQ(pairs_of(mid), (std::vector<tag>{floor, wall}));
    const Asked after = ask(wall);
    EXPECT_EQ(after.how, FACEPAIR_DEFINED);
    EXPECT_EQ(after.face_1, read.at(before.face_1));
    EXPECT_EQ(after.face_2, read.at(before.face_2));
    EXPECT_EQ(after.faces_1, std::vector<tag>{read.at(before.faces_1.at(0))});
    EXPECT_EQ(after.midsurface, read.at(before.midsurface));
    EXPECT_NEAR(area(after.midsurface), 59.0 * 50, 1e-6);
    // The floor made 6 thick: its midsurface follows to z = 303, and the
    // wall's, trimmed, comes down to meet it there.
    set_formula(read.at(floor_feature_), 2, "6");
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(box(ask(floor).midsurface)[2], 303, 1e-6);
    EXPECT_NEAR(box(ask(wall).midsurface)[2], 303, 1e-6);
}

// ---- refusals ----

struct Refusal {
    const char* name;
    std::function<int()> call;
    int code;
};

class MidsrfArgs : public Midsrf {
protected:
    void SetUp() override {
        Midsrf::SetUp();
        plate_ = FREC_ask_body(plate_feature(part_, {0, 0, 200}, {"100", "50", "6"}));
        top_p_ = face_of(plate_, 0, 0, 1);
        bottom_p_ = face_of(plate_, 0, 0, -1);
        side_p_ = face_of(plate_, 1, 0, 0);
        ASSERT_EQ(KX_MODL_create_midsrf_feature(plate_, &mid_), 0);
        // A second plate with its own midsurface and pair: its sheet is a
        // midsurface body, its pair no midsurface.
        const tag other = FREC_ask_body(plate_feature(part_, {0, 100, 200}, {"80", "30", "4"}));
        ASSERT_EQ(KX_MODL_create_midsrf_feature(other, &other_mid_), 0);
        ASSERT_EQ(KX_MODL_auto_midsrf_feature(other_mid_), 0);
        other_pair_ = pairs_of(other_mid_).at(0);
        other_sheet_ = ask(other_pair_).midsurface;
        other_face_ = face_of(other, 0, 0, 1);
        const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
        occ_face_ = host::occurrences::make_occurrence_of(part_, top_p_, rows, origin);
        sheet_face_ = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(other_sheet_)).at(0));
    }
    void expect_refused(const std::vector<Refusal>& rows) {
        for (const Refusal& r : rows) {
            SCOPED_TRACE(r.name);
            const std::string before = host::control::model_fingerprint();
            EXPECT_EQ(r.call(), r.code);
            EXPECT_EQ(host::control::model_fingerprint(), before);
            EXPECT_EQ(marks(), 0);
            EXPECT_EQ(host::feature::list_count(), 0);  // the host lists given back
        }
    }
    tag plate_ = NULL_TAG, top_p_ = NULL_TAG, bottom_p_ = NULL_TAG, side_p_ = NULL_TAG, mid_ = NULL_TAG;
    tag other_mid_ = NULL_TAG, other_pair_ = NULL_TAG, other_sheet_ = NULL_TAG, other_face_ = NULL_TAG;
    tag occ_face_ = NULL_TAG, sheet_face_ = NULL_TAG;
};

TEST_F(MidsrfArgs, DefinedPairRefusesEachArgumentWithItsPlace) {
    List top({top_p_}), bottom({bottom_p_}), empty({}), with_occ({occ_face_}), with_sheet({sheet_face_}),
        foreign({other_face_});
    tag out = 77;
    const auto def = [&](tag m, tag a, tag b, tag_list* l1, tag_list* l2, tag* o) {
        return [=] { return KX_MODL_cre_def_facepair_feat(m, a, b, l1, l2, o); };
    };
    expect_refused({
        {"a body for the midsurface", def(plate_, top_p_, bottom_p_, top.list, bottom.list, &out), 1105004},
        {"a face pair for the midsurface", def(other_pair_, top_p_, bottom_p_, top.list, bottom.list, &out), 1105004},
        {"no midsurface", def(NULL_TAG, top_p_, bottom_p_, top.list, bottom.list, &out), 1105004},
        {"an occurrence for the first face", def(mid_, occ_face_, bottom_p_, top.list, bottom.list, &out), 1105005},
        {"a body for the second face", def(mid_, top_p_, plate_, top.list, bottom.list, &out), 1105006},
        {"an empty first list", def(mid_, top_p_, bottom_p_, empty.list, bottom.list, &out), 1105007},
        {"no first list", def(mid_, top_p_, bottom_p_, nullptr, bottom.list, &out), 1105007},
        {"a midsurface's face in the first list", def(mid_, top_p_, bottom_p_, with_sheet.list, bottom.list, &out),
         1105007},
        {"another body's face in the first list", def(mid_, top_p_, bottom_p_, foreign.list, bottom.list, &out),
         1105007},
        {"an occurrence in the second list", def(mid_, top_p_, bottom_p_, top.list, with_occ.list, &out), 1105013},
        {"no output", def(mid_, top_p_, bottom_p_, top.list, bottom.list, nullptr), 1105014},
        // The host's refusals: a top and a side bound no wall; a face of a
        // pair of the midsurface already.
        {"faces that bound no wall", def(mid_, top_p_, side_p_, top.list, bottom.list, &out),
         KX_MIDSRF_ERR_NOT_OPPOSITE},
    });
    EXPECT_EQ(out, NULL_TAG);  // cleared on the way
    tag first = NULL_TAG;
    ASSERT_EQ(KX_MODL_cre_def_facepair_feat(mid_, top_p_, bottom_p_, top.list, bottom.list, &first), 0);
    expect_refused({{"a face held by another pair", def(mid_, top_p_, bottom_p_, top.list, bottom.list, &out),
                     KX_MIDSRF_ERR_FACE_IN_PAIR}});
    EXPECT_EQ(pairs_of(mid_), std::vector<tag>{first});
}

TEST_F(MidsrfArgs, SelectedPairAndTheOtherCallsRefuseTheirArguments) {
    List top({top_p_}), bottom({bottom_p_}), empty({});
    tag out = 77;
    tag_list* list_out = nullptr;
    tag t = NULL_TAG;
    int how = 0;
    tag_list *l1 = nullptr, *l2 = nullptr;
    expect_refused({
        {"sel: a body for the midsurface",
         [&] { return KX_MODL_cre_sel_facepair_feat(plate_, top_p_, top.list, bottom.list, &out); }, 1105004},
        {"sel: a midsurface sheet",
         [&] { return KX_MODL_cre_sel_facepair_feat(mid_, other_sheet_, top.list, bottom.list, &out); }, 1105005},
        {"sel: an occurrence of a face",
         [&] { return KX_MODL_cre_sel_facepair_feat(mid_, occ_face_, top.list, bottom.list, &out); }, 1105005},
        {"sel: a solid body",
         [&] { return KX_MODL_cre_sel_facepair_feat(mid_, plate_, top.list, bottom.list, &out); }, 1105005},
        {"sel: an empty first list",
         [&] { return KX_MODL_cre_sel_facepair_feat(mid_, top_p_, empty.list, bottom.list, &out); }, 1105006},
        {"sel: an empty second list",
         [&] { return KX_MODL_cre_sel_facepair_feat(mid_, top_p_, top.list, empty.list, &out); }, 1105007},
        {"sel: no output", [&] { return KX_MODL_cre_sel_facepair_feat(mid_, top_p_, top.list, bottom.list, nullptr); },
         1105013},
        {"ask pair: a midsurface",
         [&] { return KX_MODL_ask_facepair_parms(mid_, &how, 0, &t, &t, &t, &l1, &l2, &t); }, 1105004},
        {"ask pair: no first face output",
         [&] { return KX_MODL_ask_facepair_parms(other_pair_, &how, 0, nullptr, &t, &t, &l1, &l2, &t); }, 1105007},
        {"ask pair: no second list output",
         [&] { return KX_MODL_ask_facepair_parms(other_pair_, &how, 0, &t, &t, &t, &l1, nullptr, &t); }, 1105016},
        {"ask pair: no midsurface output",
         [&] { return KX_MODL_ask_facepair_parms(other_pair_, &how, 0, &t, &t, &t, &l1, &l2, nullptr); }, 1105027},
        {"create: no body", [&] { return KX_MODL_create_midsrf_feature(NULL_TAG, &out); }, 1105004},
        {"create: no output", [&] { return KX_MODL_create_midsrf_feature(plate_, nullptr); }, 1105005},
        {"create: a sheet body", [&] { return KX_MODL_create_midsrf_feature(other_sheet_, &out); },
         KX_MIDSRF_ERR_NOT_SOLID},
        {"auto: a face pair", [&] { return KX_MODL_auto_midsrf_feature(other_pair_); }, 1105004},
        {"trim: a body", [&] { return KX_MODL_trim_midsrf_feature(plate_); }, 1105004},
        {"ask: a face pair", [&] { return KX_MODL_ask_midsrf_parms(other_pair_, &list_out); }, 1105004},
        {"ask: no output", [&] { return KX_MODL_ask_midsrf_parms(mid_, nullptr); }, 1105005},
    });
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(list_out, nullptr);
}

TEST_F(MidsrfArgs, EveryCallAnswersNotInitialisedAndCreatorsClearTheirOutputs) {
    ASSERT_EQ(KX_terminate(), 0);
    tag out = 77;
    tag_list* list_out = reinterpret_cast<tag_list*>(0x10);
    tag t = NULL_TAG;
    tag_list *l1 = nullptr, *l2 = nullptr;
    List top({top_p_}), bottom({bottom_p_});
    EXPECT_EQ(KX_MODL_cre_def_facepair_feat(mid_, top_p_, bottom_p_, top.list, bottom.list, &out), 1105000);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_cre_sel_facepair_feat(mid_, top_p_, top.list, bottom.list, &out), 1105000);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_create_midsrf_feature(plate_, &out), 1105000);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(KX_MODL_ask_midsrf_parms(mid_, &list_out), 1105000);
    EXPECT_EQ(list_out, nullptr);
    EXPECT_EQ(KX_MODL_ask_facepair_parms(other_pair_, nullptr, 0, &t, &t, &t, &l1, &l2, &t), 1105000);
    EXPECT_EQ(KX_MODL_auto_midsrf_feature(mid_), 1105000);
    EXPECT_EQ(KX_MODL_trim_midsrf_feature(mid_), 1105000);
    // A null output is never written, not even before the check.
    EXPECT_EQ(KX_MODL_create_midsrf_feature(plate_, nullptr), 1105000);
}

}  // namespace

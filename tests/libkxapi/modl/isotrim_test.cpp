// Iso-trims and iso-divides of B-surface faces and sheets trimmed by
// planes: areas against closed forms, the box written back, the refusals
// in order, the trim's answers mapped, and undo, update and part files
// keeping each cut.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_bsurf.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_datum_planes.h"
#include "kx_modl_isotrim.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/curve/curve_fixture.h"
#include "tests/support/part_files.h"

namespace {

// Loose B-surface data with its own arrays.
struct Patch {
    int nu = 4, nv = 4;
    std::vector<double> ku{0, 0, 0, 0, 1, 1, 1, 1}, kv{0, 0, 0, 0, 1, 1, 1, 1}, poles;
};

// A bicubic patch of 4 x 4 poles evenly over [0, a] x [0, b] on z = 0,
// uniform in its parameters; z(i) lifts column i of poles.
Patch flat(double a, double b, std::vector<double> z = {0, 0, 0, 0}) {
    Patch p;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) p.poles.insert(p.poles.end(), {a * i / 3, b * j / 3, z[i], 1});
    return p;
}

class IsoTrim : public CurveTest {
protected:
    static tag sheet_of(Patch p) {
        tag sheet = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_bsurf(p.nu, p.nv, 4, 4, p.ku.data(), p.kv.data(), p.poles.data(), &sheet, 0, 0), 0);
        return sheet;
    }
    static double area_of(tag body) {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(body), props);
        return props[ZQ_MP_AREA];
    }
    static std::vector<tag> faces_of(tag body) {
        int* faces = nullptr;
        int n = 0;
        KI_idcoen_sm(ES_solid_ask_fermalith_tag(body), ZQ_CLASS_FACE, &faces, &n);
        std::vector<tag> out;
        for (int i = 0; i < n; ++i) {
            unsigned int o = 0;
            pxlook_(&faces[i], &o);
            out.push_back(o);
        }
        SM_free(faces);
        return out;
    }
    // x and y extents of a flat face: its area when it is a rectangle.
    static double box_area(tag face) {
        double box[6];
        ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(face), box);
        return (box[3] - box[0]) * (box[4] - box[1]);
    }
    // The kinds of the body's features that are not B-rep features.
    static std::string not_brep(tag body) {
        int n = 0;
        unsigned int* fs = nullptr;
        FREC_ask_body_features(body, &n, &fs);
        std::string k;
        for (int i = 0; i < n; ++i) {
            char* t = FREC_ask_feature_type(fs[i]);
            if (t && std::string(t) != "BREP") k += t;
            SM_free(t);
        }
        SM_free(fs);
        return k;
    }
    // The sheet bodies of the part.
    static std::vector<tag> sheets_of(tag part) {
        std::vector<tag> out;
        tag o = NULL_TAG;
        while (KX_OBJ_cycle_objs_in_part(part, 70, &o) == 0 && o != NULL_TAG)
            if (ES_solid_is_a_sheet_body(o)) out.push_back(o);
        return out;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
};

TEST_F(IsoTrim, TheBoxCutsInUThenVAndHoldsTheHighValuesOfWhatIsLeft) {
    struct Case {
        double a, b;  // the sheet's sides
        double box[4];
        double area;
        double after[4];
    };
    const Case cases[] = {
        // At 0.25 keeping the high side, then at 0.75 of the whole, which is
        // (0.75 - 0.25) / (1 - 0.25) = 2/3 of what is left.
        {100, 100, {0.25, 0.75, 0, 1}, 5000, {0.25, 2.0 / 3, 0, 1}},
        {100, 60, {0.1, 0.6, 0.2, 0.9}, 100 * 0.5 * 60 * 0.7, {0.1, 0.5 / 0.9, 0.2, 0.7 / 0.8}},
        {100, 60, {0, 0.4, 0.35, 1}, 40 * 60 * 0.65, {0, 0.4, 0.35, 1}},
        {100, 60, {0, 1, 0, 1}, 6000, {0, 1, 0, 1}},  // no cut
    };
    for (const Case& c : cases) {
        const tag sheet = sheet_of(flat(c.a, c.b));
        tag face = faces_of(sheet).at(0);
        const tag given = face;
        double box[4] = {c.box[0], c.box[1], c.box[2], c.box[3]};
        const int before = marks();
        ASSERT_EQ(KX_MODL_isotrim_face(&face, box), 0) << c.box[0];
        EXPECT_EQ(face, given);
        EXPECT_EQ(marks(), before);
        EXPECT_NEAR(area_of(sheet), c.area, 1e-6) << c.box[0];
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], c.after[i], 1e-12) << c.box[0] << " " << i;
        // The face keeps its tag; the sheet's feature keeps the cut shape.
        ASSERT_EQ(faces_of(sheet), std::vector<tag>{given});
        EXPECT_EQ(not_brep(sheet), "");
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(area_of(sheet), c.area, 1e-6);
    }
}

TEST_F(IsoTrim, BoxesOutsideTheUnitSquareOrEmptyAreRefusedWithNothingCut) {
    const tag sheet = sheet_of(flat(100, 60));
    tag face = faces_of(sheet).at(0);
    const double refused[][4] = {{-1e-9, 0.5, 0, 1}, {0.2, 1 + 1e-9, 0, 1}, {0.5, 0.5, 0, 1},
                                 {0.6, 0.5, 0, 1},   {0, 1, 0.7, 0.3},     {0, 1, -0.2, 0.4}};
    const int before = marks();
    for (const auto& r : refused) {
        double box[4] = {r[0], r[1], r[2], r[3]};
        EXPECT_EQ(KX_MODL_isotrim_face(&face, box), KX_ERR_BAD_PARAM_2) << r[0] << " " << r[1];
        EXPECT_NEAR(area_of(sheet), 6000, 1e-6);
    }
    double box[4] = {0, 1, 0, 1};
    EXPECT_EQ(KX_MODL_isotrim_face(nullptr, box), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_MODL_isotrim_face(&face, nullptr), KX_ERR_BAD_PARAM_2);
    // A tag that names no face fails the face's checks; the box is checked
    // before the face.
    tag none = NULL_TAG;
    EXPECT_EQ(KX_MODL_isotrim_face(&none, box), KX_MODL_ERR_FACE_OF_NO_BODY);
    double empty[4] = {0.6, 0.5, 0, 1};
    EXPECT_EQ(KX_MODL_isotrim_face(&none, empty), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_isotrim_face(nullptr, empty), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_isotrim_face(nullptr, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_NEAR(area_of(sheet), 6000, 1e-6);
    EXPECT_EQ(marks(), before);
}

TEST_F(IsoTrim, FacesThatAreNoBSurfaceFacesOfABodyAreRefused) {
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"30", "20", "10"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &block), 0);
    const tag body = FREC_ask_body(block);
    tag planar = faces_of(body).at(0);
    tag whole = body;
    double box[4] = {0.2, 0.8, 0, 1};
    const int before = marks();
    EXPECT_EQ(KX_MODL_isotrim_face(&planar, box), KX_MODL_ERR_NOT_A_BSURF_FACE);
    EXPECT_EQ(KX_MODL_isotrim_face(&whole, box), KX_MODL_ERR_FACE_OF_NO_BODY);
    tag made = NULL_TAG;
    EXPECT_EQ(KX_MODL_isodivide_face(&planar, 0.4, 0, &made), KX_MODL_ERR_NOT_A_BSURF_FACE);
    EXPECT_EQ(marks(), before);
    EXPECT_NEAR(area_of(body), 2 * (600 + 300 + 200), 1e-6);
}

TEST_F(IsoTrim, PeriodicDirectionsAndDegenerateSidesStayWhole) {
    // A surface through three rings of eight points on a cylinder of radius
    // 5: periodic in u.
    std::vector<std::vector<double>> pts(3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) {
            const double a = kTwoPi * i / 8;
            pts[j].insert(pts[j].end(), {5 * std::cos(a), 5 * std::sin(a), 7.0 * j});
        }
    std::vector<bsurf_row> rows;
    for (auto& r : pts) rows.push_back({8, r.data(), nullptr});
    tag tube = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bsurf_thru_pts(1, 1, 0, 3, 2, 3, rows.data(), &tube), 0);
    tag round = faces_of(tube).at(0);
    const double whole = area_of(tube);
    double cut_u[4] = {0.2, 1, 0, 1};
    EXPECT_EQ(KX_MODL_isotrim_face(&round, cut_u), KX_MODL_ERR_PERIODIC_DIRECTION);
    tag made = NULL_TAG;
    EXPECT_EQ(KX_MODL_isodivide_face(&round, 0.5, 0, &made), KX_MODL_ERR_PERIODIC_DIRECTION);
    EXPECT_NEAR(area_of(tube), whole, 1e-9);
    // Along the tube (v) it may be cut: half its length is left.
    double cut_v[4] = {0, 1, 0, 0.5};
    ASSERT_EQ(KX_MODL_isotrim_face(&round, cut_v), 0);
    EXPECT_NEAR(area_of(tube), whole / 2, whole * 1e-3);

    // A patch whose u-low column of poles is one point: a triangle with its
    // apex at (0, 30).
    Patch p = flat(90, 60);
    for (int j = 0; j < 4; ++j) p.poles[4 * (4 * j) + 1] = 30;
    const tag fan = sheet_of(p);
    tag face = faces_of(fan).at(0);
    const double fan_area = area_of(fan);
    struct Case {
        double box[4];
        int code;
    };
    const Case cases[] = {
        {{1e-7, 1, 0, 1}, KX_MODL_ERR_BSURF_DEGENERATE},  // the apex's side cut
        {{0, 1, 0.3, 1}, KX_MODL_ERR_BSURF_DEGENERATE},   // v cut while the apex stays
        {{0, 1, 0, 0.9}, KX_MODL_ERR_BSURF_DEGENERATE},
        {{0, 0.5, 0, 1}, 0},  // within 1e-8 of the limits: the apex stays whole
    };
    for (const Case& c : cases) {
        double box[4] = {c.box[0], c.box[1], c.box[2], c.box[3]};
        EXPECT_EQ(KX_MODL_isotrim_face(&face, box), c.code) << c.box[0] << " " << c.box[2];
    }
    // Only the apex's column of poles is collapsed: the width at u is
    // 60 (1 - (1 - u)^3) over x = 90 u, so the whole fan has 5400 (1 - 1/4)
    // and the half next to the apex 5400 (1/2 - (1 - 1/16) / 4).
    EXPECT_NEAR(fan_area, 5400 * 0.75, 1e-6);
    EXPECT_NEAR(area_of(fan), 5400 * (0.5 - (1 - 1.0 / 16) / 4), 1e-6);
    // Divides across the apex's direction pass; a spindle with both u ends
    // collapsed cannot be divided in u.
    ASSERT_EQ(KX_MODL_isodivide_face(&face, 0.5, 1, &made), 0);
    EXPECT_EQ(faces_of(fan).size(), 2u);
    Patch spindle = flat(90, 60);
    for (int j = 0; j < 4; ++j) p.poles[4 * (4 * j) + 1] = 30, spindle.poles[4 * (4 * j) + 1] = 30,
                                                             spindle.poles[4 * (4 * j + 3) + 1] = 30;
    const tag two = sheet_of(spindle);
    tag both = faces_of(two).at(0);
    EXPECT_EQ(KX_MODL_isodivide_face(&both, 0.5, 0, &made), KX_MODL_ERR_BSURF_DEGENERATE);
    EXPECT_EQ(faces_of(two).size(), 1u);
}

TEST_F(IsoTrim, DivideMakesTwoFacesAtTheParameter) {
    const tag sheet = sheet_of(flat(100, 100));
    tag face = faces_of(sheet).at(0);
    const tag given = face;
    tag made = NULL_TAG;
    const int before = marks();
    ASSERT_EQ(KX_MODL_isodivide_face(&face, 0.3, 0, &made), 0);
    EXPECT_EQ(marks(), before);
    ASSERT_NE(made, NULL_TAG);
    // The boxes hold the kernel's tolerance of 1e-7 around each face.
    EXPECT_NEAR(box_area(given), 3000, 1e-4);
    EXPECT_NEAR(box_area(made), 7000, 1e-4);
    EXPECT_NEAR(area_of(sheet), 10000, 1e-6);
    // The low face divided again in v, measured over its own range.
    tag made2 = NULL_TAG;
    ASSERT_EQ(KX_MODL_isodivide_face(&face, 0.25, 1, &made2), 0);
    EXPECT_NEAR(box_area(given), 750, 1e-4);
    EXPECT_NEAR(box_area(made2), 2250, 1e-4);
    EXPECT_EQ(faces_of(sheet).size(), 3u);

    // Parameters at the limits and one step inside them.
    for (double t : {0.0, 5e-9, 1.0, 1 - 5e-9, -0.2, 1.3})
        EXPECT_EQ(KX_MODL_isodivide_face(&face, t, 0, &made), KX_ERR_BAD_PARAM_2) << t;
    EXPECT_EQ(KX_MODL_isodivide_face(&face, 0.5, 2, &made), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_MODL_isodivide_face(&face, 0.5, 0, nullptr), KX_ERR_BAD_PARAM_4);
    // The parameter, then the face, then the direction and the output.
    tag none = NULL_TAG;
    EXPECT_EQ(KX_MODL_isodivide_face(nullptr, 1.0, 2, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_isodivide_face(&none, 0.0, 0, &made), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_isodivide_face(&none, 0.5, 2, nullptr), KX_MODL_ERR_FACE_OF_NO_BODY);
    EXPECT_EQ(faces_of(sheet).size(), 3u);
    // Inside the limits the kernel decides: a sliver of 2e-8 of 30 is below
    // its tolerance and is refused, nothing divided; 1e-4 is cut.
    EXPECT_EQ(KX_MODL_isodivide_face(&face, 2e-8, 0, &made), KX_MODL_ERR_DIVIDE_FAILED);
    EXPECT_EQ(faces_of(sheet).size(), 3u);
    ASSERT_EQ(KX_MODL_isodivide_face(&face, 1e-4, 0, &made), 0);
    EXPECT_EQ(faces_of(sheet).size(), 4u);
    EXPECT_NEAR(area_of(sheet), 10000, 1e-6);
}

TEST_F(IsoTrim, UndoSaveAndReopenKeepTheCuts) {
    const std::string file = (std::filesystem::temp_directory_path() / "kx_isotrim_cuts.prt").string();
    std::filesystem::remove(file);
    unsigned int p = host::parts::create(file);
    host::parts::set_work_part(p);
    const tag sheet = sheet_of(flat(100, 60));
    tag face = faces_of(sheet).at(0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    double box[4] = {0.25, 0.75, 0, 0.5};
    ASSERT_EQ(KX_MODL_isotrim_face(&face, box), 0);
    EXPECT_NEAR(area_of(sheet), 1500, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(area_of(sheet), 6000, 1e-6);
    double again[4] = {0.25, 0.75, 0, 0.5};
    ASSERT_EQ(KX_MODL_isotrim_face(&face, again), 0);
    tag made = NULL_TAG;
    ASSERT_EQ(KX_MODL_isodivide_face(&face, 0.4, 0, &made), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    p = kxtest::reopen_part(p, file, fresh);
    ASSERT_NE(p, 0u);
    const std::vector<tag> sheets = sheets_of(p);
    ASSERT_EQ(sheets.size(), 1u);
    const tag body = sheets[0];
    EXPECT_NEAR(area_of(body), 1500, 1e-6);
    EXPECT_EQ(faces_of(body).size(), 2u);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(body), 1500, 1e-6);
    std::filesystem::remove(file);
}

// ---- sheets trimmed by planes ----------------------------------------------------------

class TrimSheet : public IsoTrim {
protected:
    static tag plane(std::array<double, 3> at, std::array<double, 3> normal) {
        tag d = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_plane(at.data(), normal.data(), &d), 0);
        return d;
    }
    static int trim(tag sheet, std::vector<trim_boundary> bounds, int flag, int most = 1, int kind = 0,
                    const double* vector = nullptr, double tol = 0.01, int* n_out = nullptr, tag** out = nullptr) {
        std::vector<trim_boundary*> ptrs;
        for (trim_boundary& b : bounds) ptrs.push_back(&b);
        int n = 0;
        tag* o = nullptr;
        const int code = KX_MODL_trim_sheet(sheet, static_cast<int>(ptrs.size()), ptrs.data(), vector, flag, most,
                                            kind, tol, n_out ? n_out : &n, out ? out : &o);
        if (!out) KX_free(o);
        return code;
    }
};

TEST_F(TrimSheet, ASlantedPlaneKeepsTheSideAsked) {
    // The plane 3 (x - 20) - 2 y + z = 0 meets the 100 x 60 sheet on the
    // line from (20, 0) to (60, 60): the side its normal points to is the
    // rectangle of 80 x 60 less the triangle of 40 x 60 / 2, the other side
    // the rest of the 6000.
    for (int flag : {0, 1}) {
        const tag sheet = sheet_of(flat(100, 60));
        const tag slanted = plane({20, 0, 0}, {3, -2, 1});
        const int before = marks();
        int n = 0;
        tag* out = nullptr;
        ASSERT_EQ(trim(sheet, {{slanted, 0}}, flag, 1, 1, nullptr, 0.01, &n, &out), 0) << flag;
        EXPECT_NEAR(area_of(sheet), flag == 0 ? 4800 - 1200 : 2400, 1e-6) << flag;
        ASSERT_EQ(n, 1);
        EXPECT_EQ(out[0], faces_of(sheet).at(0));
        KX_free(out);
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(not_brep(sheet), "");
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(area_of(sheet), flag == 0 ? 3600 : 2400, 1e-6);
    }
}

TEST_F(TrimSheet, TheKernelsAnswersAreMappedAndTheModelUndone) {
    // A trough: its middle columns of poles lowered, so that the plane
    // z = 2 cuts it in two rims.
    const auto trough = [&] { return sheet_of(flat(90, 40, {10, -5, -5, 10})); };
    struct Case {
        const char* what;
        std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> planes;
        int flag, most, code;
    };
    const Case cases[] = {
        {"a plane above the sheet", {{{0, 0, 50}, {0, 0, 1}}}, 0, 1, KX_MODL_ERR_TRIM_BOUNDARY_MISSES},
        {"two rims where one may be left", {{{0, 0, 2}, {0, 0, 1}}}, 0, 1, KX_CURVE_ERR_JOIN_CLOSED_CURVE},
        {"two rims where two may be left", {{{0, 0, 2}, {0, 0, 1}}}, 0, 2, 0},
        {"sides that do not overlap", {{{30, 0, 0}, {-1, 0, 0}}, {{60, 0, 0}, {1, 0, 0}}}, 0, 1,
         KX_MODL_ERR_TRIM_NOTHING_KEPT},
        {"the bottom between the rims", {{{0, 0, 2}, {0, 0, 1}}}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const tag sheet = trough();
        const double whole = area_of(sheet);
        std::vector<trim_boundary> bounds;
        for (const auto& pl : c.planes) bounds.push_back({plane(pl.first, pl.second), 0});
        const int before = marks();
        int n = -1;
        tag* out = nullptr;
        EXPECT_EQ(trim(sheet, bounds, c.flag, c.most, 0, nullptr, 0.01, &n, &out), c.code) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(faces_of(sheet).size(), static_cast<std::size_t>(c.most)) << c.what;
            EXPECT_LT(area_of(sheet), whole) << c.what;
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(out, nullptr);
            EXPECT_NEAR(area_of(sheet), whole, 1e-9) << c.what;
            EXPECT_EQ(faces_of(sheet).size(), 1u) << c.what;
        }
        KX_free(out);
    }
}

TEST_F(TrimSheet, RefusalsComeInOrderAndChangeNothing) {
    const tag sheet = sheet_of(flat(100, 60));
    const tag p = plane({50, 0, 0}, {1, 0, 0});
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"30", "20", "10"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &block), 0);
    const tag solid = FREC_ask_body(block);
    const tag face = faces_of(solid).at(0);
    line_data segment{{10, 10, 0}, {90, 50, 0}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&segment, &line), 0);
    const double zero[3] = {0, 0, 0}, tiny[3] = {1e-11, 0, 0}, down[3] = {0, 0, -1};
    struct Case {
        const char* what;
        tag sheet;
        std::vector<trim_boundary> bounds;
        int flag, most;
        const double* vector;
        double tol;
        int code;
    };
    const Case cases[] = {
        {"a solid", solid, {{p, 0}}, 0, 1, nullptr, 0.01, KX_MODL_ERR_NOT_REVERSIBLE},
        {"a face as the sheet", face, {{p, 0}}, 0, 1, nullptr, 0.01, KX_MODL_ERR_NOT_A_BODY},
        {"no boundary", sheet, {}, 0, 1, nullptr, 0.01, KX_MODL_ERR_BSURF_NO_LOOPS},
        {"a face as a boundary", sheet, {{face, 0}}, 0, 1, nullptr, 0.01, KX_MODL_ERR_WRONG_OBJECT},
        {"a curve of use 3", sheet, {{line, 3}}, 0, 1, nullptr, 0.01, KX_CURVE_ERR_PROJECTION_TYPE},
        {"a curve of use 0", sheet, {{line, 0}}, 0, 1, nullptr, 0.01, KX_CURVE_ERR_PROJECTION_TYPE},
        {"use 2 without a vector", sheet, {{line, 2}}, 0, 1, nullptr, 0.01, KX_MODL_ERR_LAWEXT_DIRECTION},
        {"use 2 with a zero vector", sheet, {{line, 2}}, 0, 1, zero, 0.01, KX_MODL_ERR_LAWEXT_DIRECTION},
        {"use 2 with a vector of 1e-11", sheet, {{line, 2}}, 0, 1, tiny, 0.01, KX_MODL_ERR_LAWEXT_DIRECTION},
        {"flag 2", sheet, {{p, 0}}, 2, 1, nullptr, 0.01, KX_MODL_ERR_TRIM_FLAG},
        {"flag -1", sheet, {{p, 0}}, -1, 1, nullptr, 0.01, KX_MODL_ERR_TRIM_FLAG},
        {"no pieces", sheet, {{p, 0}}, 0, 0, nullptr, 0.01, KX_MODL_ERR_BSURF_NO_LOOPS},
        {"tolerance 0", sheet, {{p, 0}}, 0, 1, nullptr, 0, KX_MODL_ERR_BAD_TOLERANCE},
        {"curves without points", sheet, {{line, 2}}, 0, 1, down, 0.01, KX_MODL_ERR_TRIM_NOTHING_KEPT},
    };
    const int before = marks();
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.sheet, c.bounds, c.flag, c.most, 0, c.vector, c.tol), c.code) << c.what;
        EXPECT_NEAR(area_of(sheet), 6000, 1e-9) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
    }
    int n = 0;
    tag* out = nullptr;
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 1, nullptr, nullptr, 0, 1, 0, 0.01, &n, &out), KX_ERR_BAD_PARAM_3);
    trim_boundary b{p, 0};
    trim_boundary* bp = &b;
    // A null sheet is no object; the sheet's checks come before the
    // boundary array and the outputs.
    EXPECT_EQ(KX_MODL_trim_sheet(NULL_TAG, 1, &bp, nullptr, 0, 1, 0, 0.01, &n, &out), KX_MODL_ERR_NO_OBJECT_DATA);
    EXPECT_EQ(KX_MODL_trim_sheet(NULL_TAG, 1, nullptr, nullptr, 0, 1, 0, 0.01, nullptr, nullptr),
              KX_MODL_ERR_NO_OBJECT_DATA);
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 0, nullptr, nullptr, 0, 1, 0, 0.01, nullptr, nullptr),
              KX_MODL_ERR_BSURF_NO_LOOPS);
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 1, &bp, nullptr, 2, 1, 0, 0.01, nullptr, nullptr), KX_MODL_ERR_TRIM_FLAG);
    n = 4;
    out = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 1, &bp, nullptr, 2, 1, 0, 0.01, &n, &out), KX_MODL_ERR_TRIM_FLAG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_NEAR(area_of(sheet), 6000, 1e-9);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 1, &bp, nullptr, 0, 1, 0, 0.01, nullptr, &out), KX_ERR_BAD_PARAM_9);
    EXPECT_EQ(KX_MODL_trim_sheet(sheet, 1, &bp, nullptr, 0, 1, 0, 0.01, &n, nullptr), KX_ERR_BAD_PARAM_10);
    // The vector just long enough, with a point to mark the piece kept.
    const double enough[3] = {0, 0, -2e-10};
    double at[3] = {20, 30, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    EXPECT_NE(trim(sheet, {{line, 2}, {point, 0}}, 0, 1, 0, enough, 0.01), KX_MODL_ERR_LAWEXT_DIRECTION);
    EXPECT_NEAR(area_of(sheet), 6000, 1e-9);
    EXPECT_EQ(marks(), before);
}

TEST_F(TrimSheet, UndoSaveAndReopenKeepTheTrim) {
    const std::string file = (std::filesystem::temp_directory_path() / "kx_trim_sheet.prt").string();
    std::filesystem::remove(file);
    unsigned int p = host::parts::create(file);
    host::parts::set_work_part(p);
    const tag sheet = sheet_of(flat(100, 60));
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(trim(sheet, {{plane({20, 0, 0}, {3, -2, 1}), 0}}, 0), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(area_of(sheet), 6000, 1e-6);
    ASSERT_EQ(trim(sheet, {{plane({20, 0, 0}, {3, -2, 1}), 0}}, 1), 0);
    p = kxtest::reopen_part(p, file, fresh);
    ASSERT_NE(p, 0u);
    const std::vector<tag> sheets = sheets_of(p);
    ASSERT_EQ(sheets.size(), 1u);
    const tag body = sheets[0];
    EXPECT_NEAR(area_of(body), 2400, 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(body), 2400, 1e-6);
    std::filesystem::remove(file);
}

}  // namespace

// Part import of every kind a part holds: a block, a line, a datum plane
// and expressions merged into the work part turned 30 degrees about Z,
// scaled by 2.5 and moved; the layer, grouping, kind, placement and
// expression options; a part of curves only; options out of range refused
// with the model unchanged; the imported objects kept through save and
// reopen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/io/kernel_io.h"
#include "host/kernel/curves/splines.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_part_import.h"
#include "kx_zr.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace fs = std::filesystem;

// Lengths grow by this factor, areas by its square and volumes by its cube: the 24000 block volume
// becomes 24000 x 15.625 = 375000, and the 24 sheet area becomes 24 x 6.25 = 150.
constexpr double kScale = 2.5;
const double kC = std::cos(std::numbers::pi / 6), kS = std::sin(std::numbers::pi / 6);
// 30 degrees about Z, and a move.
const double kOrientation[6] = {kC, kS, 0, -kS, kC, 0};
// Added after the turn and the scale, so the move itself is not scaled.
const double kPoint[3] = {100, -20, 7};

// Where the import puts a source point: point + scale (x X + y Y + z Z).
void placed(const double p[3], double out[3]) {
    // Z stays Z only because kOrientation turns about Z; a tilted orientation would need the cross
    // product of its two axes here. The line start (5, 7, 0) goes to x = 100 + 2.5 (4.3301 - 3.5)
    // = 102.0753, y = -20 + 2.5 (2.5 + 6.0622) = 1.4054, z = 7.
    const double z[3] = {0, 0, 1};
    for (int k = 0; k < 3; ++k)
        out[k] = kPoint[k] + kScale * (p[0] * kOrientation[k] + p[1] * kOrientation[3 + k] + p[2] * z[k]);
}

// The checks are non-fatal, so one call reports each axis that is off. The tolerance is absolute.
void expect_near3(const double a[3], const double b[3], const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6) << what << " [" << k << "]";
}

// Each test starts with two source parts that exist only as closed files and an empty work part to
// import into. Tests compare the result with placed(), which applies the same orientation, point
// and scale that import() passes.
class PartImportKinds : public ::testing::Test {
protected:
    // expect_placed_kinds stands outside the class and repeats these numbers as literals, so a
    // change here has to be made there too.
    static constexpr double kLineStart[3] = {5, 7, 0}, kLineEnd[3] = {35, 7, 11};
    static constexpr double kDatumPoint[3] = {4, 0, 9}, kDatumNormal[3] = {0, 0.6, 0.8};

    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        // The process id keeps test processes that run side by side out of each other's files; the
        // removal clears what an earlier process with the same id may have left.
        dir_ = fs::path(::testing::TempDir()) / ("kx_import_kinds_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The source: a 40 x 30 x 20 block at the origin, a line on layer
        // 12, a datum plane and two expressions, saved and closed.
        source_ = (dir_ / "kinds.prt").string();
        const unsigned int part = host::parts::create(source_);
        CONTEXT_set_work_part(part);
        const char* size[] = {"40", "30", "20"};
        const double at[] = {0, 0, 0};
        unsigned int f = 0;
        ASSERT_EQ(FEAT_create(part, "BLOCK", 3, size, 3, at, 0, nullptr, 0, 0, &f), 0);
        double ends[6];
        std::copy(kLineStart, kLineStart + 3, ends);
        std::copy(kLineEnd, kLineEnd + 3, ends + 3);
        unsigned int line = 0;
        ES_create_line_in_part(part, ends, &line);
        // A layer other than the one the block and the datum plane are on lets the tests tell a
        // kept source layer from a default one.
        ES_layer_move_entity(line, 12);
        host::profiles::create_direction_object(part, HOST_TYPE_DATUM_PLANE, kDatumPoint, kDatumNormal);
        unsigned int e = 0;
        ASSERT_EQ(EXP_create_exp(part, "len=12.5", &e), 0);
        // This formula refers to len, so len is made first. The reference lets the expression
        // tests see which len the imported formula ends up using.
        ASSERT_EQ(EXP_create_exp(part, "twice=len*2", &e), 0);
        save_and_close(part);
        // Curves only: an arc in a turned plane, a point, a parabola and a
        // spline.
        curves_ = (dir_ / "curves.prt").string();
        const unsigned int c = host::parts::create(curves_);
        CONTEXT_set_work_part(c);
        // The rows are the frame's X, Y and normal in absolute coordinates. With 0.6 and 0.8 they
        // are of unit length and square to each other without rounded roots.
        const double rows[9] = {1, 0, 0, 0, 0.6, 0.8, 0, -0.8, 0.6};
        unsigned int m = 0;
        ES_create_matrix_in_part(c, rows, 3, &m);
        // The first two values are the arc's angles and the last its radius. The centre (10, 5, 3)
        // in this frame is (10, 3 - 2.4, 4 + 1.8) = (10, 0.6, 5.8) in absolute coordinates.
        const double arc[6] = {0.25, 2.5, 10, 5, 3, 4};  // centre in the matrix's frame
        unsigned int a = 0;
        ES_create_arc(arc, m, &a);
        const double p[3] = {-3, 8, 2};
        unsigned int pt = 0;
        ES_create_point(p, &pt);
        // A parabola u = t^2 / 2 from t = -1 to 3 at height 1.5, its u axis
        // turned a quarter from the matrix's X, centre (2, -1).
        double v[13] = {};
        v[CONIC_V_START] = -1;
        v[CONIC_V_END] = 3;
        v[CONIC_V_HEIGHT] = 1.5;
        v[CONIC_V_CENTER_X] = 2;
        v[CONIC_V_CENTER_Y] = -1;
        // K1 divides t squared, so 2 gives u = t^2 / 2. It is a length and has to scale with the
        // curve.
        v[CONIC_V_K1] = 2;
        v[CONIC_V_SIN] = 1;
        v[CONIC_V_COS] = 0;
        const int parabola = HOST_CONIC_PARABOLA;
        unsigned int conic = 0;
        es0600_(&parabola, v, &m, &conic);
        // A rational spline of three poles, the middle one of weight 2.
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        const double poles[12] = {1, 2, 3, 1, 6, 2, 0, 2, 9, 1, 4, 1};  // (x, y, z, w)
        unsigned int spline = 0;
        // Three poles of order 3 need 3 + 3 = 6 knots. The poles go in as plain coordinates beside
        // their weight, not multiplied by it.
        BC_create_nurb(3, 3, knots, poles, &spline, 0, 0);
        save_and_close(c);
        work_ = host::parts::create((dir_ / "work.prt").string());
        CONTEXT_set_work_part(work_);
        // The calls that built the sources are dropped from the host's record before the test body
        // runs.
        host::control::clear_journal();
    }
    void TearDown() override {
        fresh();
        fs::remove_all(dir_);
    }
    // Resets the library's session and the host's state together, so neither keeps handles of the
    // other's old objects. KX_initialize has to follow before the library is used again.
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
    }
    static void save_and_close(unsigned int part) {
        // The result starts at -1, so a save that never sets it fails the check below. The part is
        // closed only after a good save; a failed ASSERT leaves this helper, not its caller.
        int components = 0, mode = 0, result = -1;
        unsigned int p = part;
        base_save_part(&p, &components, &mode, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(base_Part_Close(part, 0, 1), 0);
    }
    // A fresh session with an empty work part.
    void new_work_part() {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        work_ = host::parts::create((dir_ / "work.prt").string());
        CONTEXT_set_work_part(work_);
    }
    // Part 0 stands for the work part. Only entities of subtype 0 pass, which is why conics are
    // looked up with of_type_any. The order is that of objects_of_part, and callers that take
    // back() count on the newest object coming last.
    std::vector<unsigned int> of_type(int type, unsigned int part = 0) const {
        std::vector<unsigned int> out;
        for (unsigned int o : host::objects::objects_of_part(part ? part : work_)) {
            const host::objects::Object* x = host::objects::find(o);
            if (x->cls == OM_CLASS_RM_ENTITY && x->type == type && x->subtype == 0) out.push_back(o);
        }
        return out;
    }
    // Objects of the type of any subtype.
    std::vector<unsigned int> of_type_any(int type) const {
        std::vector<unsigned int> out;
        for (unsigned int o : host::objects::objects_of_part(work_))
            if (host::objects::find(o)->type == type) out.push_back(o);
        return out;
    }
    int import(const char* file, const import_options& options, tag* group) const {
        return KX_PART_import(file, &options, kOrientation, kPoint, kScale, group);
    }
    // A missing name gives NAN, which equals nothing, itself included. An EXPECT_EQ with a number
    // then fails as it should, but absence has to be tested with lookup, not by comparing with
    // NAN.
    double exp_value(const char* name) const {
        const unsigned int e = host::expr::lookup(work_, name);
        return e ? host::expr::value(e) : NAN;
    }

    fs::path dir_;
    std::string source_, curves_;
    // The handle goes stale when the part is closed or the session reset, so it is set again after
    // each; of_type and exp_value read it.
    unsigned int work_ = 0;
};

// The block, the line and the datum plane arrive turned, scaled and moved;
// checks that hold in the work part now and after save and reopen.
void expect_placed_kinds(const std::vector<unsigned int>& bodies, const std::vector<unsigned int>& lines,
                         const std::vector<unsigned int>& datums) {
    // The counts are fatal checks because the code below indexes the first element of each list.
    // They end this function only; the calling test runs on, marked as failed.
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(datums.size(), 1u);
    int body = 0;
    es7010_(&bodies[0], &body);
    double props[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(body, props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 40 * 30 * 20 * kScale * kScale * kScale, 1e-6);
    // The corner (40, 30, 20) is a vertex where it was placed.
    const double corner[3] = {40, 30, 20};
    double want[3];
    // The volume shows the scale but neither the turn nor the move, so a corner is checked too. It
    // lands at (100 + 2.5 (34.641 - 15), -20 + 2.5 (20 + 25.981), 7 + 50) = (149.1025, 94.9519,
    // 57). Three different edge lengths make swapped axes show.
    placed(corner, want);
    int* vertices = nullptr;
    int n = 0;
    ASSERT_EQ(KI_idcoen_sm(body, 5001, &vertices, &n), 0);
    bool found = false;
    for (int i = 0; i < n; ++i) {
        double v[3];
        ZQ_VERTEX_ask_point(vertices[i], v);
        // No order of the vertices is assumed: any one of them within 1e-6 of the wanted corner
        // will do.
        found = found || std::hypot(v[0] - want[0], v[1] - want[1], v[2] - want[2]) < 1e-6;
    }
    SM_free(vertices);
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(found) << "no vertex at " << want[0] << ", " << want[1] << ", " << want[2];

    double a[3], b[3], wa[3], wb[3];
    ES_ask_coordinates_of_line(lines[0], a, b);
    const double s[3] = {5, 7, 0}, e[3] = {35, 7, 11};
    placed(s, wa);
    placed(e, wb);
    expect_near3(a, wa, "line start");
    expect_near3(b, wb, "line end");

    double p[3], d[3], wp[3];
    ASSERT_TRUE(host::profiles::direction_data(datums[0], p, d));
    const double dp[3] = {4, 0, 9};
    placed(dp, wp);
    expect_near3(p, wp, "datum point");
    // (0, 0.6, 0.8) turned: 0.6 Y + 0.8 Z.
    const double normal[3] = {-0.6 * kS, 0.6 * kC, 0.8};
    // A direction takes the turn alone, without scale or move, so the normal keeps unit length:
    // (-0.3, 0.5196, 0.8).
    expect_near3(d, normal, "datum normal");
}

TEST_F(PartImportKinds, EveryKindArrivesPlacedAndScaledAndSurvivesSaveAndReopen) {
    // The first list holds the layer for all, the expression handling, the kinds, the curve layer
    // and the datum layer; the second holds the group flag and the WCS flag. Kinds 0 copies every
    // kind. Renaming changes no name here, as the work part has no expression to clash with.
    const import_options options{{0, PX_IMPORT_RENAME, 0, 0, 0}, {1, 0}};
    tag group = NULL_TAG;
    ASSERT_EQ(import(source_.c_str(), options, &group), 0);
    expect_placed_kinds(of_type(HOST_TYPE_SOLID), of_type(HOST_TYPE_LINE), of_type(HOST_TYPE_DATUM_PLANE));
    ASSERT_NE(group, NULL_TAG);
    // The block, the line and the datum plane; the two expressions are not members.
    EXPECT_EQ(ES_count_group_members(group), 3);
    // Without options for the layers each copy keeps its source's layer.
    EXPECT_EQ(ES_ask_entity_layer(of_type(HOST_TYPE_LINE)[0]), 12);
    EXPECT_EQ(exp_value("len"), 12.5);
    EXPECT_EQ(exp_value("twice"), 25);

    // Saved and opened again, the work part holds the same.
    const std::string file = (dir_ / "work.prt").string();
    int components = 0, mode = 0, result = -1;
    unsigned int p = work_;
    base_save_part(&p, &components, &mode, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(base_Part_Close(work_, 0, 1), 0);
    PART_load_status_t status{};
    unsigned int again = 0;
    ASSERT_EQ(BASE_open_part(file.c_str(), &again, &status), 0);
    // The caller frees the status lists: each name first, since the array that holds their
    // pointers goes next.
    for (int i = 0; i < status.n_parts; ++i) SM_free(status.file_names[i]);
    SM_free(status.file_names);
    SM_free(status.statuses);
    // The reopened part has its own handle, and the helpers below search through work_. The group
    // is likewise found again by type, not by the tag from before the close.
    work_ = again;
    expect_placed_kinds(of_type(HOST_TYPE_SOLID), of_type(HOST_TYPE_LINE), of_type(HOST_TYPE_DATUM_PLANE));
    EXPECT_EQ(ES_ask_entity_layer(of_type(HOST_TYPE_LINE)[0]), 12);
    EXPECT_EQ(ES_count_group_members(of_type(HOST_TYPE_GROUP)[0]), 3);
    EXPECT_EQ(exp_value("len"), 12.5);
    EXPECT_EQ(exp_value("twice"), 25);
}

TEST_F(PartImportKinds, LayerOptionsPutTheCopiesOnTheGivenLayers) {
    // A curve or datum layer of 0 falls back to the layer for all, and if that is 0 too the
    // source's layer stays. So {0, 41, 0} moves the line from 12 to 41 and leaves the block and
    // the datum plane on 1.
    struct Case {
        const char* what;
        int all, curves, datums;
        int body_layer, line_layer, datum_layer;
    } cases[] = {
        {"one layer for all", 37, 0, 0, 37, 37, 37},
        {"curves and datums apart", 37, 41, 43, 37, 41, 43},
        {"the highest layer", 256, 256, 256, 256, 256, 256},
        {"source layers but curves", 0, 41, 0, 1, 41, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The work part is shared by the cases and the copies pile up, so each case checks for one
        // body more than before and looks at the last object of each type.
        const int before = static_cast<int>(of_type(HOST_TYPE_SOLID).size());
        const import_options options{{c.all, 0, 0, c.curves, c.datums}, {0, 0}};
        // A start value other than NULL_TAG shows that the import itself clears the tag when no
        // group is wanted.
        tag group = 99;
        ASSERT_EQ(import(source_.c_str(), options, &group), 0);
        EXPECT_EQ(group, NULL_TAG) << "no group asked for";
        EXPECT_EQ(ES_ask_entity_layer(of_type(HOST_TYPE_SOLID).back()), c.body_layer);
        EXPECT_EQ(ES_ask_entity_layer(of_type(HOST_TYPE_LINE).back()), c.line_layer);
        EXPECT_EQ(ES_ask_entity_layer(of_type(HOST_TYPE_DATUM_PLANE).back()), c.datum_layer);
        EXPECT_EQ(static_cast<int>(of_type(HOST_TYPE_SOLID).size()), before + 1);
    }
    EXPECT_TRUE(of_type(HOST_TYPE_GROUP).empty());
}

TEST_F(PartImportKinds, TheKindsOptionChoosesWhatIsCopied) {
    struct Case {
        const char* what;
        int kinds;
        std::size_t bodies, lines, datums;
    } cases[] = {
        {"solids", PX_IMPORT_SOLIDS, 1, 0, 0},
        {"sheets only: the block is none", PX_IMPORT_SHEETS, 0, 0, 0},
        {"curves", PX_IMPORT_CURVES, 0, 1, 0},
        {"datums and solids", PX_IMPORT_DATUMS | PX_IMPORT_SOLIDS, 1, 0, 1},
        {"all by bits", PX_IMPORT_ALL, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_work_part();
        const std::string model = host::control::model_fingerprint();
        const import_options options{{0, 0, c.kinds, 0, 0}, {1, 0}};
        tag group = 99;
        ASSERT_EQ(import(source_.c_str(), options, &group), 0);
        EXPECT_EQ(of_type(HOST_TYPE_SOLID).size(), c.bodies);
        EXPECT_EQ(of_type(HOST_TYPE_LINE).size(), c.lines);
        EXPECT_EQ(of_type(HOST_TYPE_DATUM_PLANE).size(), c.datums);
        const std::size_t copied = c.bodies + c.lines + c.datums;
        // Asking for a kind the file does not hold is no error: the import returns 0, makes no
        // empty group and leaves the fingerprint as it was.
        if (copied == 0) {
            EXPECT_EQ(group, NULL_TAG) << "no group of nothing";
            EXPECT_EQ(host::control::model_fingerprint(), model);
        } else {
            ASSERT_NE(group, NULL_TAG);
            EXPECT_EQ(ES_count_group_members(group), static_cast<int>(copied));
        }
    }
}

TEST_F(PartImportKinds, EachExpressionHandling) {
    // The work part has len = 3, the file len = 12.5 and twice = len*2. Keeping gives twice = 2 x
    // 3 = 6, replacing gives 2 x 12.5 = 25. Renaming leaves len at 3, brings the file's as len_1 =
    // 12.5 and makes twice follow it to 25. NAN marks a name that must not exist.
    struct Case {
        const char* what;
        int mode;
        double len, twice, len_1;
    } cases[] = {
        {"not imported", PX_IMPORT_NO_EXPRESSIONS, 3, NAN, NAN},
        {"the work part's kept", PX_IMPORT_KEEP_EXISTING, 3, 6, NAN},
        {"the work part's replaced", PX_IMPORT_REPLACE, 12.5, 25, NAN},
        {"the imported renamed", PX_IMPORT_RENAME, 3, 25, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_work_part();
        unsigned int e = 0;
        ASSERT_EQ(EXP_create_exp(work_, "len=3", &e), 0);
        const import_options options{{0, c.mode, PX_IMPORT_CURVES, 0, 0}, {1, 0}};
        tag group = NULL_TAG;
        ASSERT_EQ(import(source_.c_str(), options, &group), 0);
        EXPECT_EQ(exp_value("len"), c.len);
        if (std::isnan(c.twice)) {
            EXPECT_EQ(host::expr::lookup(work_, "twice"), 0u);
        } else {
            EXPECT_EQ(exp_value("twice"), c.twice);
        }
        if (std::isnan(c.len_1)) {
            EXPECT_EQ(host::expr::lookup(work_, "len_1"), 0u);
        } else {
            EXPECT_EQ(exp_value("len_1"), c.len_1);
            char* formula = nullptr;
            // The value 25 could also come from a plain number; the text shows that the formula
            // still refers to the renamed expression.
            ASSERT_EQ(EXP_ask_exp_str_of_exp(host::expr::lookup(work_, "twice"), &formula), 0);
            EXPECT_STREQ(formula, "len_1*2");
            SM_free(formula);
        }
        // Expressions are no members of the group: the line is.
        EXPECT_EQ(ES_count_group_members(group), 1);
    }
}

TEST_F(PartImportKinds, APartOfCurvesOnlyIsImported) {
    const import_options options{{0, 0, 0, 0, 0}, {1, 0}};
    tag group = NULL_TAG;
    ASSERT_EQ(import(curves_.c_str(), options, &group), 0);
    EXPECT_TRUE(of_type(HOST_TYPE_SOLID).empty());
    ASSERT_NE(group, NULL_TAG);
    // The arc, the point, the parabola and the spline; the matrix that the arc and the parabola
    // share is not counted.
    EXPECT_EQ(ES_count_group_members(group), 4);
    const auto points = of_type(HOST_TYPE_POINT);
    ASSERT_EQ(points.size(), 1u);
    double p[3], want[3];
    ES_ask_coordinates_of_point(points[0], p);
    const double source[3] = {-3, 8, 2};
    placed(source, want);
    expect_near3(p, want, "point");
    // The arc: its centre placed, its radius scaled, its plane turned.
    const auto arcs = of_type(HOST_TYPE_ARC);
    ASSERT_EQ(arcs.size(), 1u);
    double d[6], m[9];
    ES_ask_data_of_arc(arcs[0], d);
    ES_ask_elements_of_matrix(CURVE_ask_matrix_of_entity(arcs[0]), m);
    // The angles are measured in the arc's own frame, so they stay the same: the turn shows in the
    // matrix, the scale in the radius and the centre.
    EXPECT_NEAR(d[0], 0.25, 1e-12);
    EXPECT_NEAR(d[1], 2.5, 1e-12);
    EXPECT_NEAR(d[5], 4 * kScale, 1e-9);
    // Centre (10, 5, 3) in the frame of rows (1,0,0), (0,.6,.8), (0,-.8,.6).
    const double centre[3] = {10, 5 * 0.6 - 3 * 0.8, 5 * 0.8 + 3 * 0.6};
    double c[3];
    // The centre comes back in the frame of the arc's matrix; the sum over the rows takes it to
    // absolute coordinates, where placed() works.
    for (int k = 0; k < 3; ++k) c[k] = d[2] * m[k] + d[3] * m[3 + k] + d[4] * m[6 + k];
    placed(centre, want);
    expect_near3(c, want, "arc centre");
    // The plane's normal (0, -0.8, 0.6) turned about Z.
    const double normal[3] = {0.8 * kS, -0.8 * kC, 0.6};
    expect_near3(m + 6, normal, "arc normal");

    // The parabola's end (t = 3: u = 4.5, v = 3; u along the matrix's Y)
    // at (2 - 3, -1 + 4.5, 1.5) in the frame of the arc's matrix.
    const auto conics = of_type_any(HOST_TYPE_CONIC);
    ASSERT_EQ(conics.size(), 1u);
    double v[13], cm[9];
    es0610_(&conics[0], v);
    ES_ask_elements_of_matrix(CURVE_ask_matrix_of_entity(conics[0]), cm);
    // K1 and t both scale, which scales u = t^2 / K1 by the same factor: 7.5^2 / 5 = 11.25, and
    // that is 2.5 x 4.5.
    EXPECT_NEAR(v[CONIC_V_K1], 2 * kScale, 1e-9);
    EXPECT_NEAR(v[CONIC_V_END], 3 * kScale, 1e-9);
    const double local_end[3] = {-1, 3.5, 1.5};
    double source_end[3], end[3];
    for (int k = 0; k < 3; ++k) {
        // The conditions spell out the rows of the source matrix, giving (-1, 2.1 - 1.2, 2.8 +
        // 0.9) = (-1, 0.9, 3.7) as the absolute end before placement.
        source_end[k] = local_end[0] * (k == 0) + local_end[1] * (k == 1 ? 0.6 : k == 2 ? 0.8 : 0) +
                        local_end[2] * (k == 1 ? -0.8 : k == 2 ? 0.6 : 0);
        end[k] = v[CONIC_V_END_X] * cm[k] + v[CONIC_V_END_Y] * cm[3 + k] + v[CONIC_V_HEIGHT] * cm[6 + k];
    }
    placed(source_end, want);
    expect_near3(end, want, "parabola end");

    // The spline's poles placed, the weights kept.
    const auto splines = of_type(CURVE_SPLINE);
    ASSERT_EQ(splines.size(), 1u);
    int n = 0, order = 0;
    es0911_(&splines[0], &n, &order);
    // This has to be fatal: the arrays passed to es0910_ below have room for three poles and six
    // knots only.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(order, 3);
    double poles[12], knots[6];
    es0910_(&splines[0], poles, knots);
    const double source_poles[3][3] = {{1, 2, 3}, {6, 2, 0}, {9, 1, 4}}, weights[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(poles[4 * i + 3], weights[i], 1e-12) << i;
        double pole[3];
        // es0910_ returns coordinates multiplied by the weight, unlike those given to
        // BC_create_nurb, so they are divided before the comparison. Scaling leaves the weights
        // alone.
        for (int k = 0; k < 3; ++k) pole[k] = poles[4 * i + k] / poles[4 * i + 3];
        placed(source_poles[i], want);
        expect_near3(pole, want, "spline pole");
    }
}

TEST_F(PartImportKinds, ASheetBodyComesUnderTheSheetKind) {
    // A flat 6 x 4 sheet at height 50, saved alone.
    const std::string file = (dir_ / "sheet.prt").string();
    const unsigned int part = host::parts::create(file);
    CONTEXT_set_work_part(part);
    const double grid[12] = {0, 0, 50, 6, 0, 50, 0, 4, 50, 6, 4, 50};
    int sheet = 0;
    ZQ_BODY_points_sheet(2, 2, grid, &sheet);
    tag object = NULL_TAG;
    ASSERT_EQ(KX_ZR_create_obj_from_zr_tag(sheet, &object), 0);
    save_and_close(part);
    // Building the sheet made its own part the work part; the imports below must go into work_
    // again.
    CONTEXT_set_work_part(work_);

    struct Case {
        const char* what;
        int kinds;
        std::size_t bodies;
    } cases[] = {{"solids only", PX_IMPORT_SOLIDS, 0}, {"sheets", PX_IMPORT_SHEETS, 1}};
    // Both cases share one work part, so the one that must copy nothing comes first; after the
    // sheet is in, a count of 0 could not hold.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const import_options options{{0, 0, c.kinds, 0, 0}, {0, 0}};
        tag group = NULL_TAG;
        ASSERT_EQ(import(file.c_str(), options, &group), 0);
        ASSERT_EQ(of_type(HOST_TYPE_SOLID).size(), c.bodies);
    }
    int body = 0;
    es7010_(&of_type(HOST_TYPE_SOLID)[0], &body);
    int type = 0;
    ZQ_BODY_ask_type(body, &type);
    // A sheet is stored under the same entity type as a solid, so only the kernel body's type
    // tells them apart.
    EXPECT_EQ(type, ZQ_BODY_SHEET);
    double props[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(body, props);
    EXPECT_NEAR(props[ZQ_MP_AREA], 24 * kScale * kScale, 1e-6);
}

// An expression the work part cannot take fails the import whole: the
// expression service's code, nothing of the file left in the work part and
// the source closed again. A formula that names what never comes ends the
// passes.
TEST_F(PartImportKinds, AnExpressionThatCannotBeMadeFailsTheImportWhole) {
    // Two codes show that the import passes on whatever the expression service returns, not one
    // fixed code of its own.
    for (int code : {670501, 670502}) {
        SCOPED_TRACE(code);
        const std::string model = host::control::model_fingerprint();
        host::control::return_status("EXP_create_exp", code);
        const import_options options{{0, PX_IMPORT_RENAME, 0, 0, 0}, {1, 0}};
        tag group = 5;
        EXPECT_EQ(import(source_.c_str(), options, &group), code);
        host::control::clear_scripts();
        EXPECT_EQ(group, NULL_TAG);
        EXPECT_EQ(host::control::model_fingerprint(), model);
        // 0 means that no open part has this file name, so the source was closed on the failing
        // path as well.
        EXPECT_EQ(PART_ask_part_of_filename(source_.c_str()), 0u);
        EXPECT_EQ(CONTEXT_ask_work_part(), work_);
    }
}

TEST_F(PartImportKinds, PlacementInTheWorkCoordinateSystem) {
    // The WCS at (10, 20, 30) turned a quarter about X: its Y is absolute Z.
    const double origin[3] = {10, 20, 30}, wcs[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    base_WCS_Orient(origin, wcs);
    const import_options options{{0, 0, PX_IMPORT_CURVES, 0, 0}, {0, 1}};
    tag group = NULL_TAG;
    ASSERT_EQ(import(source_.c_str(), options, &group), 0);
    const auto lines = of_type(HOST_TYPE_LINE);
    ASSERT_EQ(lines.size(), 1u);
    double a[3], b[3], in_wcs[3], want[3];
    ES_ask_coordinates_of_line(lines[0], a, b);
    placed(kLineStart, in_wcs);
    // placed() now gives coordinates in the WCS, which its axes and origin take to absolute ones.
    // The line start (102.0753, 1.4054, 7) becomes (10 + 102.0753, 20 - 7, 30 + 1.4054) =
    // (112.0753, 13, 31.4054).
    for (int k = 0; k < 3; ++k)
        want[k] = origin[k] + in_wcs[0] * wcs[k] + in_wcs[1] * wcs[3 + k] + in_wcs[2] * wcs[6 + k];
    expect_near3(a, want, "line start");
}

TEST_F(PartImportKinds, OptionsOutOfRangeAreRefusedWithTheModelUnchanged) {
    // Each case has one bad value and zeros elsewhere, so the refusal can come from that value
    // alone. Several sit right at the limit: 257 for a layer, 4 for the expression handling, 16
    // for the kinds, 2 for a flag.
    struct Case {
        const char* what;
        import_options options;
    } cases[] = {
        {"layer above 256", {{257, 0, 0, 0, 0}, {0, 0}}},
        {"negative layer", {{-1, 0, 0, 0, 0}, {0, 0}}},
        {"expression handling 4", {{0, 4, 0, 0, 0}, {0, 0}}},
        {"negative expression handling", {{0, -1, 0, 0, 0}, {0, 0}}},
        {"kinds 16", {{0, 0, 16, 0, 0}, {0, 0}}},
        {"negative kinds", {{0, 0, -1, 0, 0}, {0, 0}}},
        {"curve layer above 256", {{0, 0, 0, 257, 0}, {0, 0}}},
        {"negative datum layer", {{0, 0, 0, 0, -3}, {0, 0}}},
        {"group flag 2", {{0, 0, 0, 0, 0}, {2, 0}}},
        {"placement flag 2", {{0, 0, 0, 0, 0}, {0, 2}}},
    };
    const std::string model = host::control::model_fingerprint();
    for (const Case& c : cases) {
        tag group = 5;
        EXPECT_EQ(import(source_.c_str(), c.options, &group), 1105005) << c.what;
        // A count of 0 shows that the library refuses by itself, before it reaches the host's
        // import.
        EXPECT_EQ(host::control::call_count("base_import_part"), 0) << c.what;
        EXPECT_EQ(host::control::model_fingerprint(), model) << c.what;
    }
    // The host's part import refuses them as well, before it opens the file.
    base_import_t record{};
    // Slot 2 holds the kinds, in the same order as in import_options. The matrix, the origin and
    // the scale of 1 are all valid, which leaves the kinds as the only reason to refuse.
    record.options[2] = 16;
    unsigned int group = 0;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    EXPECT_EQ(base_import_part(source_.c_str(), &record, identity, origin, 1, &group), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PART_ask_part_of_filename(source_.c_str()), 0u);
    EXPECT_EQ(host::control::model_fingerprint(), model);
}

}  // namespace

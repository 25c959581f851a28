// The numbered view interface on the modelling views of a 100 x 50 x 20
// block: centre and scale, fit, orientation, clipping planes, perspective,
// reference point, layer visibility, the work view, saving, deleting,
// renaming and the cycles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/drawing/view_ops.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/display.h"
#include "host/store/entities/wcs.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_undo.h"
#include "kx_view_old.h"
#include "kx_view_ops.h"
#include "kx_view_vis.h"
#include "tests/support/part_files.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = 1e-6;  // kernel boxes and turned matrices
const double kS = std::sqrt(0.5);
const double kC30 = std::sqrt(3.0) / 2;

using M = std::vector<double>;
const M kTop = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const M kFront = {1, 0, 0, 0, 0, 1, 0, -1, 0};
const M kRight = {0, 1, 0, 0, 0, 1, 1, 0, 0};

class ViewOldTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        DSS_set_suppress_display(2);
    }
    tag view(const char* name) const { return VIEW_ask_tag_of_view_name(part, name); }
    static M matrix_of(const char* name) {
        M m(9, kNaN);
        EXPECT_EQ(uc6433(name, m.data()), 0) << name;
        return m;
    }
    static void expect_near(const M& got, const M& want, const std::string& what) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], kEps) << what << " [" << i << "]";
    }
    struct Centre {
        M vector;
        double scale;
    };
    static Centre centre_of(const char* name) {
        Centre c{M(3, kNaN), kNaN};
        EXPECT_EQ(uc6430(name, c.vector.data(), &c.scale), 0) << name;
        return c;
    }
    struct Planes {
        int states[2];
        double distances[2];
    };
    static Planes planes_of(const char* name) {
        Planes p{{-1, -1}, {kNaN, kNaN}};
        EXPECT_EQ(uc6436(name, p.states, p.distances), 0) << name;
        return p;
    }
    static int clip(const char* name, int front, int back, double df = 0, double db = 0) {
        const int r[2] = {front, back};
        const double d[2] = {df, db};
        return uc6437(name, r, d);
    }
    static bool logged(const char* step) {
        for (const auto& s : host::view_display::log())
            if (s.name == step) return true;
        return false;
    }
    tag body = NULL_TAG;
};

// ---- Fit, centre and scale ----

TEST_F(ViewOldTest, FitCentresTheBoxAndFillsTheWindowAtEachOrientation) {
    // The window is 200 x 150; the block's box in each view's axes sets the
    // scale: min(200 / width, 150 / height).
    struct Case {
        const char* view;
        double scale;
    } cases[] = {{"TOP", 2.0 /* 100 x 50 */}, {"FRONT", 2.0 /* 100 x 20 */}, {"RIGHT", 4.0 /* 50 x 20 */}};
    for (const Case& c : cases) {
        ASSERT_EQ(uc6432(c.view, 1), 0) << c.view;
        const Centre got = centre_of(c.view);
        expect_near(got.vector, {50, 25, 10}, c.view);
        EXPECT_NEAR(got.scale, c.scale, kEps) << c.view;
        double o[3];
        VIEW_ask_origin(view(c.view), o);
        expect_near(M(o, o + 3), {50, 25, 10}, c.view);
    }
}

TEST_F(ViewOldTest, FitRefusalsAndTheRepaintMode) {
    EXPECT_EQ(uc6432("BACK", 1), 9);  // not in the layout
    EXPECT_EQ(uc6432("NOSUCH", 1), 1);
    EXPECT_EQ(uc6432("a b", 1), 2);
    // Any other mode repaints, with the display flag.
    EXPECT_EQ(uc6432("NOSUCH", 0), 0);
    ASSERT_FALSE(host::view_display::log().empty());
    EXPECT_EQ(host::view_display::log().back().name, "gt631_");
    EXPECT_EQ(host::view_display::log().back().subject, 1u);
    DSS_set_suppress_display(3);
    EXPECT_EQ(uc6432("TOP", 7), 0);
    EXPECT_EQ(host::view_display::log().back().subject, 0u);
}

TEST_F(ViewOldTest, CentreAndScaleOfDisplayedAndStoredViews) {
    ASSERT_EQ(uc6432("TOP", 1), 0);
    struct Case {
        const char* view;
        M centre;
        double scale;
        int status;
        M want_centre;
        double want_scale;
    } cases[] = {
        {"TOP", {7, -3, 4}, 0.0, 0, {7, -3, 4}, 2.0},     // 0 keeps the scale
        {"TOP", {1, 2, 3}, 3.5, 0, {1, 2, 3}, 3.5},
        {"TOP", {9, 9, 9}, -1.0, 31, {1, 2, 3}, 3.5},     // refused: nothing moves
        {"TOP", {kNaN, 0, 0}, 1.0, 31, {1, 2, 3}, 3.5},
        {"TOP", {0, 0, 0}, kNaN, 31, {1, 2, 3}, 3.5},
        {"FRONT", {10, 20, 30}, 0.5, 0, {10, 20, 30}, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uc6431(c.view, c.centre.data(), c.scale), c.status) << c.view << " " << c.scale;
        const Centre got = centre_of(c.view);
        expect_near(got.vector, c.want_centre, c.view);
        EXPECT_NEAR(got.scale, c.want_scale, kEps) << c.view;
    }
    // A view that is not displayed keeps the centre as its origin; a new
    // scale shrinks its clip bounds by present / new.
    const double bounds[4] = {-40, 40, -30, 30};
    VIEW_set_xy_clip(view("BACK"), bounds);
    const double c[3] = {4, 5, 6};
    ASSERT_EQ(uc6431("BACK", c, 4.0), 0);
    double o[3], got[4];
    VIEW_ask_origin(view("BACK"), o);
    expect_near(M(o, o + 3), {4, 5, 6}, "BACK");
    EXPECT_DOUBLE_EQ(VIEW_ask_scale(view("BACK")), 4.0);
    VIEW_ask_xy_clip(view("BACK"), got);
    expect_near(M(got, got + 4), {-10, 10, -7.5, 7.5}, "BACK clip");
}

// ---- Orientation ----

TEST_F(ViewOldTest, OrientationByEachMethodAndTurns) {
    EXPECT_EQ(matrix_of("TOP"), kTop);
    const double tilted[6] = {1, 1, 0, -1, 1, 0};
    ASSERT_EQ(uc6434("TOP", 4, NULL_TAG, tilted), 0);
    expect_near(matrix_of("TOP"), {kS, kS, 0, -kS, kS, 0, 0, 0, 1}, "method 4");

    // Method 1: look along +Y with Z up is the front view.
    const double along[6] = {0, 1, 0, 0, 0, 1};
    ASSERT_EQ(uc6434("TOP", 1, NULL_TAG, along), 0);
    expect_near(matrix_of("TOP"), kFront, "method 1");

    // Method 2: the work coordinate system; method 3: a coordinate system.
    const double origin[3] = {0, 0, 0};
    host::wcs::make_csys(part, origin, kRight.data(), true);
    const tag csys = host::wcs::make_csys(part, origin, kFront.data(), false);
    ASSERT_EQ(uc6434("TOP", 2, NULL_TAG, nullptr), 0);
    expect_near(matrix_of("TOP"), kRight, "method 2");
    ASSERT_EQ(uc6434("TOP", 3, csys, nullptr), 0);
    expect_near(matrix_of("TOP"), kFront, "method 3");

    // Turns about the view's own axes from the top view.
    struct Turn {
        double angles[3];
        M want;
    } turns[] = {
        {{30, 0, 0}, {1, 0, 0, 0, kC30, 0.5, 0, -0.5, kC30}},
        {{0, 0, 30}, {kC30, 0.5, 0, -0.5, kC30, 0, 0, 0, 1}},
        {{0, 30, 0}, {kC30, 0, -0.5, 0, 1, 0, 0.5, 0, kC30}},
        {{90, 90, 0}, kRight},  // the top view turned over to the right view
    };
    for (const Turn& t : turns) {
        ASSERT_EQ(uc6434("TOP", 4, NULL_TAG, std::vector<double>{1, 0, 0, 0, 1, 0}.data()), 0);
        ASSERT_EQ(uc6435("TOP", t.angles), 0);
        expect_near(matrix_of("TOP"), t.want, "turn");
    }
    EXPECT_TRUE(logged("gt596_"));
}

TEST_F(ViewOldTest, OrientationRefusalsChangeNothing) {
    const double parallel[6] = {1, 0, 0, 2, 0, 0};
    const double nan[6] = {kNaN, 0, 0, 0, 1, 0};
    const double fine[6] = {1, 0, 0, 0, 1, 0};
    struct Case {
        const char* view;
        int method;
        const double* vectors;
        int status;
    } cases[] = {
        {"NOSUCH", 5, fine, 33},  // the method is checked before the name
        {"TOP", 0, fine, 33},
        {"NOSUCH", 4, fine, 1},
        {"BACK", 4, fine, 9},
        {"TOP", 4, parallel, 32},
        {"TOP", 1, parallel, 32},
        {"TOP", 4, nan, 32},
    };
    for (const Case& c : cases) EXPECT_EQ(uc6434(c.view, c.method, NULL_TAG, c.vectors), c.status) << c.view;
    const double bad_angles[3] = {0, kNaN, 0};
    EXPECT_EQ(uc6435("TOP", bad_angles), 31);
    EXPECT_EQ(uc6435("BACK", std::vector<double>{1, 2, 3}.data()), 9);
    EXPECT_EQ(matrix_of("TOP"), kTop);
}

// ---- Clipping planes ----

TEST_F(ViewOldTest, ComputedDepthsAtSeveralOrientations) {
    struct Case {
        const char* view;
        double half;  // the block's half depth along the view direction
    } cases[] = {{"TOP", 10}, {"FRONT", 25}, {"RIGHT", 50}};
    for (const Case& c : cases) {
        ASSERT_EQ(uc6432(c.view, 1), 0);
        ASSERT_EQ(clip(c.view, 3, 3), 0) << c.view;
        const Planes p = planes_of(c.view);
        EXPECT_EQ(p.states[0], 2);
        EXPECT_EQ(p.states[1], 2);
        EXPECT_NEAR(p.distances[0], c.half, kEps) << c.view;
        EXPECT_NEAR(p.distances[1], -c.half, kEps) << c.view;
    }
    // Depths follow the centre: moved 4 towards the viewer, the box's top is
    // 6 in front of it.
    const double c[3] = {50, 25, 14};
    ASSERT_EQ(uc6431("TOP", c, 0), 0);
    ASSERT_EQ(clip("TOP", 3, 3), 0);
    const Planes p = planes_of("TOP");
    EXPECT_NEAR(p.distances[0], 6, kEps);
    EXPECT_NEAR(p.distances[1], -14, kEps);
}

TEST_F(ViewOldTest, ClippingRequests) {
    ASSERT_EQ(uc6432("TOP", 1), 0);
    struct Case {
        int front, back;
        double df, db;
        int status;
        int states[2];
        double distances[2];
    } cases[] = {
        {2, 2, 5, 10, 31, {1, 1}, {0, 0}},    // front behind back: nothing changes
        {2, 2, 12, -8, 0, {2, 2}, {12, -8}},
        {0, 4, 1, 1, 0, {2, 2}, {12, -8}},     // keep both
        {5, 0, 0, 0, 30, {2, 2}, {12, -8}},
        {0, -1, 0, 0, 30, {2, 2}, {12, -8}},
        {1, 0, 0, 0, 3, {2, 2}, {12, -8}},     // a modelling view's planes stay on
        {2, 0, kNaN, 0, 31, {2, 2}, {12, -8}},
        {0, 2, 0, kNaN, 31, {2, 2}, {12, -8}},
        {1, 2, 0, kNaN, 3, {2, 2}, {12, -8}},  // the kind of view before the distance
        {7, 2, 0, kNaN, 30, {2, 2}, {12, -8}},  // the request before the distance
        {2, 0, -9, 0, 31, {2, 2}, {12, -8}},   // front behind the back plane
        {2, 0, -8, 0, 0, {2, 2}, {-8, -8}},    // at its limit: front on the back plane
        {3, 3, 0, 0, 0, {2, 2}, {10, -10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip("TOP", c.front, c.back, c.df, c.db), c.status) << c.front << "," << c.back << " " << c.df;
        const Planes p = planes_of("TOP");
        EXPECT_EQ(p.states[0], c.states[0]);
        EXPECT_EQ(p.states[1], c.states[1]);
        if (p.states[0] == 2) {
            EXPECT_NEAR(p.distances[0], c.distances[0], kEps);
        }
        if (p.states[1] == 2) {
            EXPECT_NEAR(p.distances[1], c.distances[1], kEps);
        }
    }
    EXPECT_EQ(clip("BACK", 2, 2, 1, -1), 9);
    EXPECT_EQ(clip("BACK", 2, 0, kNaN), 9);  // not shown: said before the distance is read
    int on = 0;
    double d = 0;
    VIEW_ask_front_clip(view("TOP"), &on, &d);  // the stored planes follow a modelling view
    EXPECT_EQ(on, 1);
    EXPECT_NEAR(d, 10, kEps);
}

TEST_F(ViewOldTest, FrontPlaneIsLimitedToTheEyeInPerspective) {
    ASSERT_EQ(uc6432("TOP", 1), 0);
    ASSERT_EQ(uc6439("TOP", 2, 8.0, nullptr), 0);
    EXPECT_EQ(clip("TOP", 2, 2, 12, -3), 34);  // the change is made, at the eye
    Planes p = planes_of("TOP");
    EXPECT_NEAR(p.distances[0], 8, kEps);
    EXPECT_NEAR(p.distances[1], -3, kEps);
    EXPECT_EQ(clip("TOP", 2, 0, 7.5, 0), 0);  // within the limit
    EXPECT_NEAR(planes_of("TOP").distances[0], 7.5, kEps);
    EXPECT_EQ(clip("TOP", 2, 0, 8, 0), 0);    // at the limit
    // A member view in perspective may not switch its front plane off.
    const tag d = drawing("SH1");
    member(d, "M1", 100, 80, 1);
    DWG_retrieve_drawing(d);
    DSS_PER_set_distance(VIEW_ask_tag_of_view_name(part, "M1"), 6.0);
    EXPECT_EQ(clip("M1", 1, 0), 33);
}

// ---- Perspective ----

TEST_F(ViewOldTest, PerspectiveSetAndRemoved) {
    ASSERT_EQ(uc6432("TOP", 1), 0);  // centre (50, 25, 10)
    int flag = -1;
    double distance = kNaN;
    ASSERT_EQ(uc6438("TOP", &flag, &distance), 0);
    EXPECT_EQ(flag, 1);
    struct Case {
        int method;
        double distance;
        M eye;
        int status, flag;
        double want;
    } cases[] = {
        {2, 8.0, {0, 0, 0}, 0, 2, 8.0},
        {3, 0, {50, 25, 40}, 0, 2, 30.0},       // the eye 30 above the centre
        {3, 0, {53, 29, 10}, 0, 2, 5.0},        // 3-4-5 from the centre
        {2, -1.0, {0, 0, 0}, 31, 2, 5.0},       // the host refuses: nothing changes
        {2, kNaN, {0, 0, 0}, 31, 2, 5.0},
        {4, 1.0, {0, 0, 0}, 32, 2, 5.0},
        {1, 0, {0, 0, 0}, 0, 1, 5.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uc6439("TOP", c.method, c.distance, c.eye.data()), c.status) << c.method;
        ASSERT_EQ(uc6438("TOP", &flag, &distance), 0);
        EXPECT_EQ(flag, c.flag) << c.method;
        if (flag == 2) {
            EXPECT_NEAR(distance, c.want, kEps) << c.method;
        }
    }
    EXPECT_EQ(uc6439("BACK", 1, 0, nullptr), 9);
    // A view that is not displayed: the stored vector is in scaled units.
    VIEW_set_scale(view("BACK"), 3.0);
    ASSERT_EQ(DSS_PER_set_distance(view("BACK"), 6.0), 0);
    ASSERT_EQ(uc6438("BACK", &flag, &distance), 0);
    EXPECT_EQ(flag, 2);
    EXPECT_NEAR(distance, 6.0, kEps);
}

// ---- Kind, reference point and drawing scale ----

TEST_F(ViewOldTest, KindReferencePointAndDrawingScale) {
    const tag d = drawing("SH1");
    member(d, "M1", 100, 80, 1);
    int kind = 0;
    ASSERT_EQ(uc6440("TOP", &kind), 0);
    EXPECT_EQ(kind, 3);
    ASSERT_EQ(uc6440("M1", &kind), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(uc6440("NOSUCH", &kind), 1);

    struct Case {
        const char* view;
        M point;
        double scale;
        int status;
        M want_point;
        double want_scale;
    } cases[] = {
        {"TOP", {1, 2, 3}, 2.5, 0, {1, 2, 3}, 2.5},
        {"TOP", {4, 5, 6}, 0.0, 0, {4, 5, 6}, 2.5},       // 0 keeps the scale
        {"TOP", {7, 8, 9}, 1e-11, 0, {7, 8, 9}, 2.5},     // below the floor: kept
        {"TOP", {1, 1, 1}, -2.0, 31, {7, 8, 9}, 2.5},     // refused: nothing changes
        {"TOP", {kNaN, 8, 9}, 1.0, 31, {7, 8, 9}, 2.5},
        {"BACK", {3, 1, 4}, 0.25, 0, {3, 1, 4}, 0.25},    // not displayed
        {"SH1@0", {1, 1, 1}, 1.0, 3, {}, 0},              // a drawing's own view
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uc6443(c.view, c.point.data(), c.scale), c.status) << c.view;
        double p[3] = {kNaN, kNaN, kNaN}, s = kNaN;
        const int st = uc6442(c.view, p, &s);
        if (c.want_point.empty()) {
            EXPECT_EQ(st, 3);
            continue;
        }
        ASSERT_EQ(st, 0);
        expect_near(M(p, p + 3), c.want_point, c.view);
        EXPECT_DOUBLE_EQ(s, c.want_scale);
    }
    EXPECT_TRUE(logged("mb529_"));
}

// ---- Layers ----

TEST_F(ViewOldTest, LayerVisibilityOfAView) {
    std::vector<int> vis(256, 7);
    int flag = 0;
    ASSERT_EQ(uc6446("TOP", &flag, vis.data()), 0);
    EXPECT_EQ(flag, 1);  // no mask of its own: the array is left as it is
    EXPECT_EQ(vis[0], 7);

    std::vector<int> set(256, 0);
    set[0] = 1;    // layer 1 shown
    set[1] = 2;    // layer 2: only exactly 1 shows
    set[255] = 1;  // layer 256, the last
    ASSERT_EQ(uc6447("TOP", 2, set.data()), 0);
    ASSERT_EQ(uc6446("TOP", &flag, vis.data()), 0);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(vis[0], 1);
    EXPECT_EQ(vis[1], 0);
    EXPECT_EQ(vis[2], 0);
    EXPECT_EQ(vis[255], 1);
    unsigned int mask[17];
    DSS_VIEW_ask_layer_mask(view("TOP"), mask);
    EXPECT_EQ(mask[0], 1u << 1);
    EXPECT_EQ(mask[8], 1u);  // layer 256: bit 0 of word 8
    EXPECT_TRUE(logged("SOLVIEW_log_solviews_of_view"));

    for (int mode : {0, 3}) EXPECT_EQ(uc6447("TOP", mode, set.data()), 31);
    ASSERT_EQ(uc6447("TOP", 1, nullptr), 0);  // back to the global layers
    ASSERT_EQ(uc6446("TOP", &flag, vis.data()), 0);
    EXPECT_EQ(flag, 1);
    // A view that is not displayed keeps its mask in its stored record.
    ASSERT_EQ(uc6447("BACK", 2, set.data()), 0);
    ASSERT_EQ(uc6446("BACK", &flag, vis.data()), 0);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(vis[1], 0);
}

// ---- Work view, save, delete, rename ----

TEST_F(ViewOldTest, WorkViewSaveRenameDelete) {
    char name[31] = "junk";
    ASSERT_EQ(uc6448(name), 0);
    EXPECT_STREQ(name, "TFR-ISO");
    EXPECT_EQ(uc6449("TFR-ISO"), 0);  // already the work view
    EXPECT_EQ(uc6449("BACK"), 9);
    EXPECT_EQ(uc6449("NOSUCH"), 1);
    ASSERT_EQ(uc6449("TOP"), 0);
    ASSERT_EQ(uc6448(name), 0);
    EXPECT_STREQ(name, "TOP");

    // Saving in place, then under a new name with the view's parameters.
    ASSERT_EQ(uc6432("TOP", 1), 0);
    ASSERT_EQ(uc6450("TOP", "", 1, 1), 0);
    EXPECT_EQ(DSS_VIEW_ask_save_count(view("TOP")), 1);
    ASSERT_EQ(uc6450("TOP", "MINE", 1, 1), 0);
    ASSERT_NE(view("MINE"), NULL_TAG);
    EXPECT_DOUBLE_EQ(VIEW_ask_scale(view("MINE")), 2.0);
    EXPECT_EQ(uc6450("TOP", "MINE", 1, 1), 4);
    EXPECT_EQ(uc6450("TOP", "A23456789012345678901234567890X", 1, 1), 2);  // 31 characters
    EXPECT_EQ(uc6450("TOP", "A2345678901234567890123456789X", 1, 1), 0);   // 30: the limit
    EXPECT_EQ(uc6450("TOP", "a b", 1, 1), 2);
    EXPECT_EQ(uc6450("BACK", "B2", 1, 1), 9);

    // Renaming: the raw statuses.
    EXPECT_EQ(uc6455("MINE", "OURS"), 0);
    EXPECT_NE(view("OURS"), NULL_TAG);
    EXPECT_EQ(uc6455("TOP", "UPPER"), 3);
    EXPECT_EQ(uc6455("OURS", "a b"), 2);
    EXPECT_EQ(uc6455("OURS", "FRONT"), 4);
    EXPECT_EQ(uc6455("NOSUCH", "X"), 1);

    // Deleting: the reasons 1 to 7 come back two higher.
    EXPECT_EQ(uc6454(""), 4);
    EXPECT_EQ(uc6454("TOP"), 3);     // the work view: reason 1
    EXPECT_EQ(uc6454("BACK"), 4);    // canned: reason 2
    EXPECT_EQ(uc6454("FRONT"), 5);   // in the layout: reason 3
    EXPECT_EQ(uc6454("NOSUCH"), 1);
    ASSERT_EQ(uc6454("OURS"), 0);
    EXPECT_EQ(view("OURS"), NULL_TAG);

    // A current drawing stops saving under a new name.
    DWG_retrieve_drawing(drawing("SH1"));
    EXPECT_EQ(uc6450("TFR-ISO", "OTHER", 1, 1), 9);  // the layout is not shown now
    EXPECT_EQ(uc6450("SH1@0", "OTHER", 1, 1), 11);
}

TEST_F(ViewOldTest, TooLongNamesAreRefused) {
    const std::string long_name(131, 'A'), too_long(132, 'A');
    double m[9];
    EXPECT_EQ(uc6433(long_name.c_str(), m), 2);  // refused by the name check
    EXPECT_EQ(uc6433(too_long.c_str(), m), 2);   // refused before it is copied
    int kind = 0;
    EXPECT_EQ(uc6440(too_long.c_str(), &kind), 2);
    EXPECT_EQ(uc6455("TOP", too_long.c_str()), 2);
}

// ---- Cycles ----

TEST_F(ViewOldTest, CycleOfViewNamesFromEmptyToTheEnd) {
    char name[31] = "";
    int active = -1;
    std::vector<std::string> names;
    std::vector<int> actives;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(uc6456(name, &active), 0);
        if (name[0] == '\0') break;
        names.push_back(name);
        actives.push_back(active);
    }
    EXPECT_EQ(active, 0);  // the end
    const std::vector<std::string> canned = {"TOP", "FRONT", "RIGHT", "BACK", "BOTTOM", "LEFT", "TFR-ISO", "TFR-TRI"};
    EXPECT_EQ(names, canned);
    EXPECT_EQ(actives, (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 0}));
    std::strcpy(name, "NOSUCH");
    EXPECT_EQ(uc6456(name, &active), 1);
}

TEST_F(ViewOldTest, CycleOfViewObjects) {
    tag object = NULL_TAG;
    for (int kind : {0, 5}) EXPECT_EQ(uc6457("TOP", kind, &object), 31);
    std::vector<tag> seen;
    do {
        ASSERT_EQ(uc6457("TOP", 1, &object), 0);
        if (object != NULL_TAG) seen.push_back(object);
    } while (object != NULL_TAG && seen.size() < 1000);
    EXPECT_NE(std::find(seen.begin(), seen.end(), body), seen.end());
    object = NULL_TAG;
    EXPECT_EQ(uc6457("BACK", 1, &object), 9);
    EXPECT_EQ(uc6457("NOSUCH", 1, &object), 1);
}

// ---- Undo and saving ----

TEST_F(ViewOldTest, UndoTakesTheViewChangesBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(uc6432("TOP", 1), 0);
    ASSERT_EQ(uc6435("TOP", std::vector<double>{90, 90, 0}.data()), 0);
    ASSERT_EQ(clip("TOP", 2, 2, 4, -4), 0);
    std::vector<int> set(256, 1);
    ASSERT_EQ(uc6447("TOP", 2, set.data()), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(matrix_of("TOP"), kTop);
    const Centre c = centre_of("TOP");
    expect_near(c.vector, {0, 0, 0}, "centre");
    EXPECT_DOUBLE_EQ(c.scale, 1.0);
    const Planes p = planes_of("TOP");
    EXPECT_EQ(p.states[0], 1);
    int flag = 0;
    std::vector<int> vis(256, 0);
    ASSERT_EQ(uc6446("TOP", &flag, vis.data()), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(ViewOldTest, SaveAndReopenKeepParametersVisualizationAndLights) {
    const std::string file = "drawings.prt";  // the fixture part's own file
    ASSERT_EQ(uc6432("TOP", 1), 0);
    ASSERT_EQ(uc6435("TOP", std::vector<double>{90, 90, 0}.data()), 0);
    ASSERT_EQ(uc6439("TOP", 2, 40.0, nullptr), 0);
    ASSERT_EQ(clip("TOP", 2, 2, 12, -8), 0);
    std::vector<int> set(256, 0);
    set[0] = set[255] = 1;
    ASSERT_EQ(uc6447("TOP", 2, set.data()), 0);
    ASSERT_EQ(uc6443("TOP", std::vector<double>{1, 2, 3}.data(), 0.5), 0);
    view_visualization_record v{3, 2, 1, 2, 17, 3, 0, 3, {0.2, 0.3, 0.4, 10, 90, 55}};
    ASSERT_EQ(KX_VIEW_set_visualization(view("TOP"), &v), 0);
    view_light_record l{};
    l.shininess = 0.3;
    l.two_sided_light = 1;
    l.num_lights = 2;
    std::strcpy(l.lights[0].name, "SUN");
    l.lights[0].type = 1;
    std::strcpy(l.lights[1].name, "LAMP");
    l.lights[1].type = 2;
    l.lights[1].mode = 5;
    l.lights[1].values[3] = 7.5;
    ASSERT_EQ(KX_VIEW_set_view_light(view("TOP"), &l), 0);

    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    const tag top = VIEW_ask_tag_of_view_name(read, "TOP");
    ASSERT_NE(top, NULL_TAG);
    double m[9], o[3];
    VIEW_ask_matrix(top, m);
    expect_near(M(m, m + 9), kRight, "matrix");
    VIEW_ask_origin(top, o);
    expect_near(M(o, o + 3), {50, 25, 10}, "centre");
    EXPECT_NEAR(VIEW_ask_scale(top), 2.0, kEps);
    double p[3];
    DSS_VIEW_ask_perspective_vector(top, p);
    expect_near(M(p, p + 3), {1.0 / 40, 0, 0}, "perspective");  // the eye along the right view's Z
    int on = 0;
    double d = 0;
    VIEW_ask_front_clip(top, &on, &d);
    EXPECT_EQ(on, 1);
    EXPECT_DOUBLE_EQ(d, 12);
    VIEW_ask_back_clip(top, &on, &d);
    EXPECT_DOUBLE_EQ(d, -8);
    unsigned int mask[17];
    int specific = 0;
    es6041_(&top, &specific, mask);
    EXPECT_EQ(specific, 1);
    EXPECT_EQ(mask[0], 2u);
    EXPECT_EQ(mask[8], 1u);
    double ref[3];
    VIEW_ask_reference_point(top, ref);
    expect_near(M(ref, ref + 3), {1, 2, 3}, "reference point");
    EXPECT_DOUBLE_EQ(VIEW_ask_drawing_scale(top), 0.5);
    view_visualization_record back{};
    ASSERT_EQ(KX_VIEW_ask_visualization(top, &back), 0);
    EXPECT_EQ(back.display_mode, 3);
    EXPECT_EQ(back.hidden_edge_mode, 2);
    EXPECT_EQ(back.silhouettes, 1);
    EXPECT_EQ(back.smooth_edge_color, 17);
    EXPECT_EQ(back.depth_cue, 3);
    EXPECT_DOUBLE_EQ(back.fog_values[5], 55);
    view_light_record lights{};
    ASSERT_EQ(KX_VIEW_ask_view_light(top, &lights), 0);
    EXPECT_EQ(lights.two_sided_light, 1);
    EXPECT_DOUBLE_EQ(lights.shininess, 0.3);
    ASSERT_EQ(lights.num_lights, 2);
    EXPECT_STREQ(lights.lights[1].name, "LAMP");
    EXPECT_EQ(lights.lights[1].mode, 5);
    EXPECT_DOUBLE_EQ(lights.lights[1].values[3], 7.5);
}

TEST_F(ViewOldTest, NotInitialised) {
    kx_reset_session_for_tests();
    double m[9];
    EXPECT_EQ(uc6433("TOP", m), 1105000);
    EXPECT_EQ(uc6432("TOP", 1), 1105000);
    EXPECT_EQ(uc6437("TOP", std::vector<int>{0, 0}.data(), std::vector<double>{0, 0}.data()), 1105000);
    int kind = 0;
    EXPECT_EQ(uc6440("TOP", &kind), 0);  // no check in the second half of the family
    EXPECT_EQ(kind, 3);
}

// A missing output is refused before the view name is looked up (the
// lookup of the work view may make the part's standard views, and a refused
// call makes nothing): an unknown name would answer 1 after the lookup. A
// new name is judged only once the view is known, and the name of a fit is
// read only for mode 1.
TEST_F(ViewOldTest, MissingOutputsBeforeTheNameNewNamesAfterTheView) {
    double v[3], m[9], d[2] = {0, 0}, s = 0;
    int states[2] = {0, 0}, requests[2] = {0, 0}, kind = 0, flag = 0, visibility[256] = {};
    struct Row {
        const char* what;
        int got;
        int want;
    };
    const Row rows[] = {
        {"uc6430 vector", uc6430("NOSUCH", nullptr, &s), 31},
        {"uc6430 scale", uc6430("NOSUCH", v, nullptr), 31},
        {"uc6432 name, refresh", uc6432(nullptr, 0), 0},
        {"uc6432 name, fit", uc6432(nullptr, 1), 2},
        {"uc6433 matrix", uc6433("NOSUCH", nullptr), 31},
        {"uc6435 angles", uc6435("NOSUCH", nullptr), 31},
        {"uc6436 states", uc6436("NOSUCH", nullptr, d), 31},
        {"uc6436 distances", uc6436("NOSUCH", states, nullptr), 31},
        {"uc6437 requests", uc6437("NOSUCH", nullptr, d), 31},
        {"uc6437 distances", uc6437("NOSUCH", requests, nullptr), 31},
        {"uc6440 kind", uc6440("NOSUCH", nullptr), 31},
        {"uc6442 point", uc6442("NOSUCH", nullptr, &s), 31},
        {"uc6443 point", uc6443("NOSUCH", nullptr, 1.0), 31},
        {"uc6446 flag", uc6446("NOSUCH", nullptr, visibility), 31},
        {"uc6446 visibility", uc6446("NOSUCH", &flag, nullptr), 31},
        {"uc6450 unknown view, no new name", uc6450("NOSUCH", nullptr, 1, 1), 1},
        {"uc6450 view not shown, 31-character new name",
         uc6450("BACK", "A23456789012345678901234567890X", 1, 1), 9},
        {"uc6450 no new name", uc6450("TOP", nullptr, 1, 1), 2},
        {"uc6455 unknown view, no new name", uc6455("NOSUCH", nullptr), 1},
        {"uc6455 no new name", uc6455("TOP", nullptr), 2},
        // The other side: with every argument there the name decides.
        {"uc6433 unknown", uc6433("NOSUCH", m), 1},
        {"uc6440 unknown", uc6440("NOSUCH", &kind), 1},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    EXPECT_EQ(name_of(view("TOP")), "TOP");  // nothing renamed or saved
}

}  // namespace

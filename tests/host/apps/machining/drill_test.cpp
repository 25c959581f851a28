// The drilling cycles on a real plate: holes visited once each in
// nearest-neighbour order from the start point, fed from the clearance
// plane to their depth; pecks and taps; holes given by points; and the
// projection of a drive path onto a part's faces.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_path.h"
#include "host/control/machining.h"
#include "host/store/entities/entity_delete.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "tests/data/cam_drive_path.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_drill_test {

namespace ctl = host::control;

struct DrillPoint {
    double x, y, z;
    int type;
    double feed;
};

std::vector<DrillPoint> drill_points(unsigned int op) {
    int n = -1;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(op, &n, &p);
    std::vector<DrillPoint> out;
    for (int i = 0; i < n; ++i) out.push_back({p[i].point[0], p[i].point[1], p[i].point[2], p[i].motion_type, p[i].feed});
    SM_free(p);
    return out;
}

// A plate 120 x 90 x 10 with its corner at (30, 10, 0) and four 8 mm holes
// through it; a drilling operation with the clearance plane at 40.
class Drill : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        body_ = FREC_ask_body(feature("BLOCK", {"120", "90", "10"}, {30, 10, 0}));
        ASSERT_NE(body_, 0u);
        for (const auto& c : kCentres)
            feature("CYLINDER", {"8", "12"}, {c[0], c[1], -1, 0, 0, 1}, {}, body_, FEAT_SIGN_SUBTRACT);
        op_ = make("DRILLING");
    }
    unsigned int make(const char* subtype) const {
        const unsigned int op = OM_ask_object_tag(make_object_of("drill", subtype, cls().opr, subtype));
        ctl::set_cam_param_real(op, "clearance_plane", 40);
        return op;
    }
    // The hole's face at a centre.
    unsigned int hole(double x, double y) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_CYLINDER && std::hypot(p[0] - x, p[1] - y) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }
    int generate(unsigned int op) const {
        return raised([&] { CAM_OPER_generate_path(op); });
    }

    // Not a square pattern: from the start point above the origin the
    // nearest is A (45, 30), then C (70, 70), B (100, 25), D (130, 85).
    static constexpr double kCentres[4][2] = {{130, 85}, {100, 25}, {45, 30}, {70, 70}};
    unsigned int body_ = 0, op_ = 0;
};

TEST_F(Drill, EachHoleOnceInNearestNeighbourOrderFromTheClearancePlaneToItsDepth) {
    std::vector<unsigned int> faces;
    for (const auto& c : kCentres) faces.push_back(hole(c[0], c[1]));
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_HOLES, 4, faces.data(), nullptr), 0);
    ASSERT_EQ(generate(op_), 0);
    const std::vector<DrillPoint> pts = drill_points(op_);
    const double order[4][2] = {{45, 30}, {70, 70}, {100, 25}, {130, 85}};
    ASSERT_EQ(pts.size(), 16u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const DrillPoint* cycle = &pts[4 * static_cast<std::size_t>(k)];
        const int types[4] = {CAM_MOTION_RAPID, CAM_MOTION_RAPID, CAM_MOTION_CUT, CAM_MOTION_RETRACT};
        // The plate's top at 10, its holes 10 deep, the R plane 3 above
        // the top (the drilling template's clearance).
        const double z[4] = {40, 13, 0, 40};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cycle[i].type, types[i]);
            EXPECT_NEAR(cycle[i].x, order[k][0], 1e-9);
            EXPECT_NEAR(cycle[i].y, order[k][1], 1e-9);
            EXPECT_NEAR(cycle[i].z, z[i], 1e-9);
        }
    }
}

// One hole (A) by each cycle, the R plane 2.5 above its top: pecks of 4
// into 10 mm (to 6, 2 and the bottom), retracting to the R plane between
// them; a tap feeds in and out at pitch x speed; a spot drill goes to its
// own depth.
TEST_F(Drill, CyclesOfOneHole) {
    struct Case {
        const char* subtype;
        std::vector<int> types;
        std::vector<double> z;
        double feed;  // of the cuts
    };
    const int R = CAM_MOTION_RAPID, C = CAM_MOTION_CUT, T = CAM_MOTION_RETRACT;
    const Case cases[] = {
        {"PECK_DRILLING", {R, R, C, T, R, C, T, R, C, T}, {40, 12.5, 6, 12.5, 6, 2, 12.5, 2, 0, 40}, 250},
        {"TAPPING", {R, R, C, C, T}, {40, 12.5, 0, 12.5, 40}, 1.5 * 640},
        {"SPOT_DRILLING", {R, R, C, T}, {40, 12.5, 8.5, 40}, 250},
    };
    const unsigned int a = hole(45, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        const unsigned int op = make(c.subtype);
        ctl::set_cam_param_real(op, "increment", 4);
        ctl::set_cam_param_real(op, "depth", 1.5);
        ctl::set_cam_param_real(op, "clearance", 2.5);
        ctl::set_cam_param_real(op, "spindle_rpm", 640);
        ASSERT_EQ(CAMGEOM_append_items(ptr(op), CAM_GEOM_HOLES, 1, &a, nullptr), 0);
        ASSERT_EQ(generate(op), 0);
        const std::vector<DrillPoint> pts = drill_points(op);
        for (const DrillPoint& p : pts)
            if (p.type == CAM_MOTION_CUT) EXPECT_NEAR(p.feed, c.feed, 1e-9);
        ASSERT_EQ(pts.size(), c.types.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].type, c.types[i]) << i;
            EXPECT_NEAR(pts[i].z, c.z[i], 1e-9) << i;
            EXPECT_NEAR(pts[i].x, 45, 1e-9) << i;
        }
    }
}

// A hole given by a point: its depth from the item's data, else the
// operation's; no holes, a clearance plane below a top and a peck of 0
// are refused with the path as it was.
TEST_F(Drill, PointsAndRefusals) {
    const double at[3] = {60.5, 47.25, 10};
    unsigned int point = 0;
    ES_create_point(at, &point);
    EXPECT_EQ(generate(op_), CAM_ERR_NO_GEOMETRY);
    CAMGEOM_app_data_t deep{};
    deep.has_depth = 1;
    deep.depth = 7.5;
    CAMGEOM_app_data_t* data[] = {&deep};
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_HOLES, 1, &point, data), 0);
    ASSERT_EQ(generate(op_), 0);
    std::vector<DrillPoint> pts = drill_points(op_);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[2].z, 2.5, 1e-9);
    EXPECT_NEAR(pts[2].x, 60.5, 1e-9);
    EXPECT_NEAR(pts[2].y, 47.25, 1e-9);
    // Without the item's depth: the operation's (20 from the template).
    unsigned int* items = nullptr;
    int n = 0;
    CAMGEOM_ask_items(ptr(op_), CAM_GEOM_HOLES, &n, &items);
    ASSERT_EQ(n, 1);
    CAMGEOM_set_item_app_data(items[0], nullptr);
    SM_free(items);
    ASSERT_EQ(generate(op_), 0);
    pts = drill_points(op_);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[2].z, -10, 1e-9);

    const int events = CAM_PATH_ask_event_count(op_);
    ctl::set_cam_param_real(op_, "clearance_plane", 10);
    EXPECT_EQ(generate(op_), HOST_ERR_BAD_ARGUMENT);
    ctl::set_cam_param_real(op_, "clearance_plane", 10.01);
    ctl::set_cam_param_real(op_, "depth", 0);
    EXPECT_EQ(generate(op_), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
}

// INT cycle decides the motions whatever the type: a drilling operation
// pecks with 83, taps with 84 (at pitch x speed, refused without either),
// and refuses a cycle it does not know.
TEST_F(Drill, CycleParameterDecidesTheMotions) {
    struct Case {
        int cycle;
        double increment, pitch, spindle;
        int code, cuts;
        double feed;
    };
    const Case cases[] = {
        {81, 0, 0, 0, 0, 1, 250},
        {83, 3.5, 0, 0, 0, 3, 250},  // 10 deep in pecks of 3.5
        {83, 0, 0, 0, HOST_ERR_BAD_ARGUMENT, 0, 0},
        {84, 0, 1.25, 520, 0, 2, 650},
        {84, 0, 1.25, 0, HOST_ERR_BAD_ARGUMENT, 0, 0},
        {84, 0, 0, 520, HOST_ERR_BAD_ARGUMENT, 0, 0},
        {82, 0, 0, 0, HOST_ERR_BAD_ARGUMENT, 0, 0},
        {85, 0, 0, 0, HOST_ERR_BAD_ARGUMENT, 0, 0},
    };
    const unsigned int a = hole(45, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        const unsigned int op = make("DRILLING");
        ASSERT_EQ(CAMGEOM_append_items(ptr(op), CAM_GEOM_HOLES, 1, &a, nullptr), 0);
        ctl::set_cam_param_int(op, "cycle", c.cycle);
        ctl::set_cam_param_real(op, "increment", c.increment);
        ctl::set_cam_param_real(op, "pitch", c.pitch);
        ctl::set_cam_param_real(op, "spindle_rpm", c.spindle);
        EXPECT_EQ(generate(op), c.code);
        int cuts = 0;
        for (const DrillPoint& p : drill_points(op))
            if (p.type == CAM_MOTION_CUT) {
                ++cuts;
                EXPECT_NEAR(p.feed, c.feed, 1e-9);
            }
        EXPECT_EQ(cuts, c.cuts);
    }
}

// The method's dwell: a dwell command of that many seconds at the bottom
// of each hole, between the cut down and the retract.
TEST_F(Drill, DwellAtTheBottom) {
    const unsigned int faces[2] = {hole(45, 30), hole(70, 70)};
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_HOLES, 2, faces, nullptr), 0);
    ctl::set_cam_param_real(op_, "dwell", 1.75);
    ASSERT_EQ(generate(op_), 0);
    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(op_, &n, &p);
    std::vector<int> cut_events;
    for (int i = 0; i < n; ++i)
        if (p[i].motion_type == CAM_MOTION_CUT) cut_events.push_back(p[i].event_index);
    SM_free(p);
    ASSERT_EQ(cut_events.size(), 2u);
    for (int at : cut_events) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(op_, at + 1, &kind, &data, &size);
        ASSERT_EQ(kind, 219);
        double seconds = 0;
        int unit = -1;
        std::memcpy(&seconds, data, sizeof seconds);
        std::memcpy(&unit, static_cast<const char*>(data) + 8, sizeof unit);
        EXPECT_EQ(seconds, 1.75);
        EXPECT_EQ(unit, 0);
        CAM_PATH_ask_event(op_, at + 2, &kind, &data, &size);
        EXPECT_EQ(kind, CEVENT_KIND_MOTION);
    }
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), 2 * 5);  // rapid, rapid, cut, dwell, retract
}

// A face's depth from its item's data; the same face given twice is one
// hole; an item whose entity is gone is refused as a boundary's is.
TEST_F(Drill, HoleItemsDepthTwiceAndGone) {
    const unsigned int a = hole(45, 30);
    CAMGEOM_app_data_t shallow{};
    shallow.has_depth = 1;
    shallow.depth = 4.25;
    CAMGEOM_app_data_t* data[] = {&shallow, nullptr};
    const unsigned int twice[2] = {a, a};
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_HOLES, 2, twice, data), 0);
    ASSERT_EQ(generate(op_), 0);
    std::vector<DrillPoint> pts = drill_points(op_);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[2].z, 10 - 4.25, 1e-9);

    const double at[3] = {60.5, 47.25, 10};
    unsigned int point = 0;
    ES_create_point(at, &point);
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_HOLES, 1, &point, nullptr), 0);
    ASSERT_EQ(generate(op_), 0);
    const int events = CAM_PATH_ask_event_count(op_);
    EXPECT_EQ(events, 8);
    ASSERT_EQ(raised([&] {
                  LM_open_list_for_delete();
                  UPDATE_log_entity_to_delete(point);
                  UPDATE_do_update();
              }),
              0);
    EXPECT_EQ(generate(op_), BND_ERR_BAD_ENTITY);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
}

// ---- Projection of drive paths ---------------------------------------------------

// The fixture library's square (corner (12.5, -7, 3), side 50, a position
// every 10) over a block 30 x 100 x 20 at (30, -20, 0): positions over the
// block land on its top, the others are lifted to the clearance plane.
class DriveProjection : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        library_ = dlopen(KX_TEST_CAM_DRIVE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto state = reinterpret_cast<drive_fixture* (*)()>(dlsym(library_, "drive_fixture_state"));
        ASSERT_NE(state, nullptr);
        fx_ = state();
        std::memset(static_cast<void*>(fx_), 0, sizeof *fx_);
        fx_->corner[0] = 12.5;
        fx_->corner[1] = -7;
        fx_->corner[2] = 3;
        fx_->side = 50;
        fx_->spacing = 10;
        body_ = FREC_ask_body(feature("BLOCK", {"30", "100", "20"}, {30, -20, 0}));
        op_ = OM_ask_object_tag(make_object_of("user_defined", "DRIVE_PATH", cls().opr, "DRIVE"));
        ctl::set_cam_param_text(op_, "drive_library", KX_TEST_CAM_DRIVE_PATH);
        ctl::set_cam_param_text(op_, "drive_entry", "drive_square");
        ctl::set_cam_param_real(op_, "clearance_plane", 40);
    }
    void TearDown() override {
        if (library_) dlclose(library_);
        CamTest::TearDown();
    }
    void* library_ = nullptr;
    drive_fixture* fx_ = nullptr;
    unsigned int body_ = 0, op_ = 0;
};

TEST_F(DriveProjection, PositionsOverThePartLandOnItsTopOthersAreLifted) {
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_PART, 1, &body_, nullptr), 0);
    ASSERT_EQ(raised([&] { CAM_OPER_generate_path(op_); }), 0);
    const std::vector<DrillPoint> pts = drill_points(op_);
    // The square's positions: over the block where 30 < x < 60.
    int landed = 0, lifted = 0;
    for (int k = 0; k < 20; ++k) {
        const double d = 10.0 * k;
        double x = 12.5, y = -7;
        if (d <= 50) x += d;
        else if (d <= 100) x += 50, y += d - 50;
        else if (d <= 150) x += 150 - d, y += 50;
        else y += 200 - d;
        const bool over = x > 30 && x < 60;
        bool found = false;
        for (const DrillPoint& p : pts)
            if (std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9)
                found = found || (over ? (p.type != CAM_MOTION_RAPID && std::abs(p.z - 20) < 1e-9)
                                       : (p.type == CAM_MOTION_RAPID && std::abs(p.z - 40) < 1e-9));
        EXPECT_TRUE(found) << x << " " << y;
        (over ? landed : lifted)++;
    }
    EXPECT_EQ(landed, 6);
    EXPECT_EQ(lifted, 14);
    // Nothing is cut anywhere but on the top; nothing at the drive's height.
    for (const DrillPoint& p : pts) {
        if (p.type == CAM_MOTION_CUT || p.type == CAM_MOTION_ENGAGE) {
            EXPECT_NEAR(p.z, 20, 1e-9);
            EXPECT_GT(p.x, 30);
            EXPECT_LT(p.x, 60);
        }
        EXPECT_GT(p.z, 3 + 1e-9);
    }
    // Without part geometry the positions are taken as they are.
    CAMGEOM_delete_geometry(ptr(op_), CAM_GEOM_PART);
    fx_->calls = fx_->positions = 0;
    ASSERT_EQ(raised([&] { CAM_OPER_generate_path(op_); }), 0);
    const std::vector<DrillPoint> plain = drill_points(op_);
    ASSERT_EQ(plain.size(), 23u);
    EXPECT_NEAR(plain[1].z, 3, 1e-9);
}

}  // namespace cam_drill_test

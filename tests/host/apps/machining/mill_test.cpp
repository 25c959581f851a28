// The milling generators on a real body: a pocket in a block cleared at
// its levels with the tool kept off the walls (kernel distances), the area
// the tool sweeps against the pocket's, the gouge check of the path, a
// pocket lengthened by its expression, a tool too wide for the pocket,
// and the cut patterns.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/model.h"
#include "host/control/machining.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_mill_test {

namespace ctl = host::control;

struct MillPoint {
    double x, y, z;
    int type;
};

// A 100 x 80 x 30 block with its corner at (200, 100, 0) and a pocket of
// pocket_length x 40 x 10 at (220, 120) from the top down to z = 20; a
// planar mill with a 10 mm tool, stepover 4, depth per cut 5, its part
// geometry the block and its part boundary the pocket's floor.
class Mill : public CamTest {
protected:
    static constexpr double kX0 = 220, kY0 = 120, kWidth = 40, kFloor = 20, kTop = 30, kR = 5;

    void SetUp() override {
        CamTest::SetUp();
        init();
        ASSERT_EQ(make("pocket_length=60"), 0);
        body_ = FREC_ask_body(feature("BLOCK", {"100", "80", "30"}, {200, 100, 0}));
        ASSERT_NE(body_, 0u);
        feature("BLOCK", {"pocket_length", "40", "11"}, {kX0, kY0, kFloor}, {}, body_, FEAT_SIGN_SUBTRACT);
        op_ = OM_ask_object_tag(make_object_of("mill_planar", "PLANAR_MILL", cls().opr, "POCKET"));
        ctl::set_cam_param_real(op_, "diameter", 2 * kR);
        ctl::set_cam_param_real(op_, "stepover", 4);
        ctl::set_cam_param_real(op_, "depth_per_cut", 5);
        ctl::set_cam_param_real(op_, "part_tolerance", 0.001);
        ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_PART, 1, &body_, nullptr), 0);
        BND_boundary_data_t data{};
        data.material_side = BND_MATERIAL_INSIDE;
        data.plane_type = BND_PLANE_OWN;
        data.tool_position = BND_TOOL_TANGENT;
        ASSERT_EQ(BND_append_bnd_from_face(ptr(op_), CAM_GEOM_PART, floor_face(), &data), 0);
        pool_ = CMEM_private_create_pool(8, "mill_test", __LINE__, "mill_test");
    }
    void TearDown() override {
        if (pool_) CMEM_private_delete_pool(pool_);
        CamTest::TearDown();
    }

    // The pocket's floor: the planar face at z = 20.
    unsigned int floor_face() const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - kFloor) < 1e-9 && std::abs(box[5] - kFloor) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }
    // The pocket's walls (kernel faces standing between its floor and the top).
    std::vector<int> walls() const {
        std::vector<int> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - kFloor) < 1e-9 && std::abs(box[5] - kTop) < 1e-9) out.push_back(f);
        }
        return out;
    }
    double length() const { return value("pocket_length"); }

    int generate() const {
        return raised([&] { CAM_OPER_generate_path(op_); });
    }
    std::vector<MillPoint> points() const {
        int n = -1;
        CAM_path_point_t* p = nullptr;
        CAM_PATH_ask_points(op_, &n, &p);
        std::vector<MillPoint> out;
        for (int i = 0; i < n; ++i) out.push_back({p[i].point[0], p[i].point[1], p[i].point[2], p[i].motion_type});
        SM_free(p);
        return out;
    }
    int gouged() const {
        int answer = -1;
        EXPECT_EQ(raised([&] { answer = OPR_is_path_gouged(ptr(op_), pool_, 0, 0); }), 0);
        return answer;
    }
    // The heights of the cut moves.
    static std::set<double> cut_levels(const std::vector<MillPoint>& pts) {
        std::set<double> out;
        for (const MillPoint& p : pts)
            if (p.type == CAM_MOTION_CUT) out.insert(std::round(p.z * 1e6) / 1e6);
        return out;
    }

    // The area of the pocket the tool sweeps at height h: cells of a grid
    // of 0.25 mm over the pocket whose centres lie within R of a motion
    // that runs at h.
    double swept_area(const std::vector<MillPoint>& pts, double h) const {
        struct Seg {
            double ax, ay, bx, by;
        };
        std::vector<Seg> segs;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (std::abs(pts[i - 1].z - h) < 1e-9 && std::abs(pts[i].z - h) < 1e-9)
                segs.push_back({pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y});
        for (const MillPoint& p : pts)
            if (std::abs(p.z - h) < 1e-9) segs.push_back({p.x, p.y, p.x, p.y});
        const double cell = 0.25;
        long swept = 0;
        for (double x = kX0 + cell / 2; x < kX0 + length(); x += cell)
            for (double y = kY0 + cell / 2; y < kY0 + kWidth; y += cell) {
                for (const Seg& s : segs) {
                    const double dx = s.bx - s.ax, dy = s.by - s.ay;
                    const double l2 = dx * dx + dy * dy;
                    double t = l2 > 0 ? ((x - s.ax) * dx + (y - s.ay) * dy) / l2 : 0;
                    t = std::clamp(t, 0.0, 1.0);
                    if (std::hypot(x - s.ax - t * dx, y - s.ay - t * dy) <= kR + 1e-9) {
                        ++swept;
                        break;
                    }
                }
            }
        return static_cast<double>(swept) * cell * cell;
    }
    // The pocket's area less its four corners the round tool leaves.
    double pocket_swept() const { return length() * kWidth - (4 - std::numbers::pi) * kR * kR; }

    // Every tool centre below the top lies inside the pocket, at least R
    // from each wall as the kernel measures it.
    void expect_clear_of_walls(const std::vector<MillPoint>& pts) const {
        const std::vector<int> w = walls();
        ASSERT_EQ(w.size(), 4u);
        int measured = 0;
        for (const MillPoint& p : pts) {
            if (p.z > kTop) continue;
            EXPECT_GE(p.x, kX0 + kR - 1e-6);
            EXPECT_LE(p.x, kX0 + length() - kR + 1e-6);
            EXPECT_GE(p.y, kY0 + kR - 1e-6);
            EXPECT_LE(p.y, kY0 + kWidth - kR + 1e-6);
            const double at[3] = {p.x, p.y, p.z};
            int acorn = 0;
            ZQ_BODY_make_acorn(at, &acorn);
            for (int f : w) {
                double d = 0, pa[3], pb[3];
                ZQ_ENTITY_ask_min_distance(acorn, f, &d, pa, pb);
                EXPECT_GE(d, kR - 1e-6) << p.x << " " << p.y << " " << p.z;
            }
            ZQ_ENTITY_delete(acorn);
            ++measured;
        }
        EXPECT_GT(measured, 8);
    }

    // The planar face of a body lying at height z whose box spans [x0, x1]
    // along X.
    static unsigned int flat_face(unsigned int body, double z, double x0, double x1) {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - z) < 1e-9 && std::abs(box[5] - z) < 1e-9 && std::abs(box[0] - x0) < 1e-6 &&
                std::abs(box[3] - x1) < 1e-6)
                return host::kernel::object_of(f);
        }
        return 0;
    }
    // A boundary of `kind` on the operation from a face.
    int face_boundary(int kind, unsigned int face, int position, int side = BND_MATERIAL_INSIDE,
                      unsigned char ignore_islands = 0) const {
        BND_boundary_data_t data{};
        data.material_side = side;
        data.tool_position = position;
        data.ignore_islands = ignore_islands;
        return raised([&] { BND_append_bnd_from_face(ptr(op_), kind, face, &data); });
    }
    // The items of the operation's only part boundary.
    std::vector<unsigned int> part_items() const {
        unsigned int* boundaries = nullptr;
        int n = 0;
        BND_ask_boundaries(ptr(op_), CAM_GEOM_PART, &n, &boundaries);
        std::vector<unsigned int> out;
        if (n == 1) {
            unsigned int* items = nullptr;
            int m = 0;
            BND_ask_boundary_items(boundaries[0], &m, &items);
            out.assign(items, items + m);
            SM_free(items);
        }
        SM_free(boundaries);
        return out;
    }
    static void set_position(unsigned int item, int position) {
        BND_app_data_t d{};
        d.has_tool_position = 1;
        d.tool_position = position;
        BND_set_item_app_data(item, &d);
    }
    // The least and greatest distance from (x, y) of the tool centre's
    // motions below the top (segments between them measured whole).
    static std::pair<double, double> centre_range(const std::vector<MillPoint>& pts, double x, double y) {
        double lo = 1e300, hi = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (!(pts[i].z < kTop - 1e-6 && pts[i - 1].z < kTop - 1e-6)) continue;
            const MillPoint& a = pts[i - 1];
            const MillPoint& b = pts[i];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            lo = std::min(lo, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
            hi = std::max({hi, std::hypot(x - a.x, y - a.y), std::hypot(x - b.x, y - b.y)});
        }
        return {lo, hi};
    }
    // The least distance of the motions below the top from the rectangle
    // [x0, x1] x [y0, y1] (0 where one crosses it): the least of its ends'
    // distances and of the rectangle's corners' distances from it.
    static double rect_clearance(const std::vector<MillPoint>& pts, double x0, double y0, double x1, double y1) {
        auto from_rect = [&](double x, double y) {
            return std::hypot(std::max({x0 - x, 0.0, x - x1}), std::max({y0 - y, 0.0, y - y1}));
        };
        double least = 1e300;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (!(pts[i].z < kTop - 1e-6 && pts[i - 1].z < kTop - 1e-6)) continue;
            const MillPoint& a = pts[i - 1];
            const MillPoint& b = pts[i];
            // Crossing: the segment clipped to the rectangle (slabs) is not empty.
            double t0 = 0, t1 = 1;
            const double d[2] = {b.x - a.x, b.y - a.y}, p[2] = {a.x, a.y}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
            for (int k = 0; k < 2 && t0 <= t1; ++k) {
                if (std::abs(d[k]) < 1e-15) {
                    if (p[k] < lo[k] || p[k] > hi[k]) t0 = 2;
                    continue;
                }
                double u = (lo[k] - p[k]) / d[k], v = (hi[k] - p[k]) / d[k];
                if (u > v) std::swap(u, v);
                t0 = std::max(t0, u);
                t1 = std::min(t1, v);
            }
            if (t0 <= t1) return 0;
            least = std::min({least, from_rect(a.x, a.y), from_rect(b.x, b.y)});
            const double l2 = d[0] * d[0] + d[1] * d[1];
            for (double cx : {x0, x1})
                for (double cy : {y0, y1}) {
                    const double t = l2 > 0 ? std::clamp(((cx - a.x) * d[0] + (cy - a.y) * d[1]) / l2, 0.0, 1.0) : 0;
                    least = std::min(least, std::hypot(cx - a.x - t * d[0], cy - a.y - t * d[1]));
                }
        }
        return least;
    }

    unsigned int body_ = 0, op_ = 0;
    void* pool_ = nullptr;
};

TEST_F(Mill, PocketClearedAtTwoLevelsSweepingAllButItsCorners) {
    ASSERT_EQ(generate(), 0);
    const std::vector<MillPoint> pts = points();
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(cut_levels(pts), (std::set<double>{25, 20}));
    expect_clear_of_walls(pts);
    for (double h : {25.0, 20.0}) EXPECT_NEAR(swept_area(pts, h), pocket_swept(), 0.005 * pocket_swept()) << h;
    // Each level begins with a rapid and an engage and ends with a
    // retract to the clearance plane (50 by default).
    EXPECT_EQ(pts.front().type, CAM_MOTION_RAPID);
    EXPECT_EQ(pts.front().z, 50);
    EXPECT_EQ(pts[1].type, CAM_MOTION_ENGAGE);
    EXPECT_EQ(pts[1].z, 25);
    EXPECT_EQ(pts.back().type, CAM_MOTION_RETRACT);
    EXPECT_EQ(pts.back().z, 50);
    EXPECT_EQ(std::count_if(pts.begin(), pts.end(), [](const MillPoint& p) { return p.type == CAM_MOTION_ENGAGE; }), 2);
    EXPECT_GT(std::count_if(pts.begin(), pts.end(), [](const MillPoint& p) { return p.type == CAM_MOTION_STEPOVER; }),
              4);
    EXPECT_EQ(gouged(), 0);
    EXPECT_EQ(OPR_is_generated(ptr(op_)), 1);
}

// One wall's item with the tool past it: the tool runs R beyond that wall
// into the block, and the path gouges.
TEST_F(Mill, ToolPastOneWallGouges) {
    unsigned int* boundaries = nullptr;
    int n = 0;
    BND_ask_boundaries(ptr(op_), CAM_GEOM_PART, &n, &boundaries);
    ASSERT_EQ(n, 1);
    unsigned int* items = nullptr;
    int m = 0;
    BND_ask_boundary_items(boundaries[0], &m, &items);
    SM_free(boundaries);
    unsigned int wall = 0;
    for (int i = 0; i < m; ++i) {
        unsigned int edge = 0;
        BND_ask_item_entity(items[i], &edge);
        double a[3], b[3];
        PX_edge_ask_vertices(edge, a, b);
        if (std::abs(a[0] - (kX0 + 60)) < 1e-9 && std::abs(b[0] - (kX0 + 60)) < 1e-9) wall = items[i];
    }
    SM_free(items);
    ASSERT_NE(wall, 0u);
    BND_app_data_t past{};
    past.has_tool_position = 1;
    past.tool_position = BND_TOOL_PAST;
    BND_set_item_app_data(wall, &past);
    ASSERT_EQ(generate(), 0);
    double far = 0;
    for (const MillPoint& p : points())
        if (p.type == CAM_MOTION_CUT) far = std::max(far, p.x);
    EXPECT_NEAR(far, kX0 + 60 + kR, 1e-3);
    EXPECT_EQ(gouged(), 1);
}

TEST_F(Mill, LengthenedPocketRegeneratesOverItsNewShape) {
    ASSERT_EQ(generate(), 0);
    ASSERT_EQ(set("pocket_length", "75"), 0);
    ASSERT_EQ(update(), 0);
    ASSERT_EQ(generate(), 0);
    const std::vector<MillPoint> pts = points();
    double far = 0;
    for (const MillPoint& p : pts)
        if (p.type == CAM_MOTION_CUT) far = std::max(far, p.x);
    EXPECT_NEAR(far, kX0 + 75 - kR, 1e-3);
    expect_clear_of_walls(pts);
    EXPECT_NEAR(swept_area(pts, 20), pocket_swept(), 0.005 * pocket_swept());
    EXPECT_EQ(gouged(), 0);
}

TEST_F(Mill, ToolWiderThanThePocketLeavesThePreviousPath) {
    ASSERT_EQ(generate(), 0);
    const std::vector<MillPoint> before = points();
    // 40.02 leaves nothing of a 40 mm wide pocket; 39.98 a sliver.
    ctl::set_cam_param_real(op_, "diameter", 40.02);
    ctl::set_cam_param_real(op_, "stepover", 4);
    EXPECT_EQ(generate(), CAM_ERR_NO_REGION);
    const std::vector<MillPoint> after = points();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].type, before[i].type);
    }
    ctl::set_cam_param_real(op_, "diameter", 39.98);
    EXPECT_EQ(generate(), 0);
    for (const MillPoint& p : points())
        if (p.type == CAM_MOTION_CUT) EXPECT_NEAR(p.y, kY0 + kWidth / 2, 0.02);
}

// The patterns sweep the whole pocket (periphery, zig-zag) or a ring of one
// tool's width along its walls (profile: the middle, 40 x 20, is left).
// A stepover of 8 leaves the innermost ring (34 x 14) with a middle 7 from
// it: the clean-up pass along its medial line sweeps it.
TEST_F(Mill, CutPatterns) {
    struct Case {
        int pattern;
        double stepover;
        double swept_less;  // than the pocket less its corners
    };
    const Case cases[] = {{1, 4, 0}, {1, 8, 0}, {2, 4, 0}, {2, 8, 0}, {3, 4, 40 * 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepover);
        ctl::set_cam_param_int(op_, "cut_pattern", c.pattern);
        ctl::set_cam_param_real(op_, "stepover", c.stepover);
        ASSERT_EQ(generate(), 0) << c.pattern;
        const std::vector<MillPoint> pts = points();
        const double want = pocket_swept() - c.swept_less;
        EXPECT_NEAR(swept_area(pts, 20), want, 0.005 * want) << c.pattern;
        EXPECT_EQ(cut_levels(pts), (std::set<double>{25, 20})) << c.pattern;
        EXPECT_EQ(gouged(), 0) << c.pattern;
    }
}

// n = ceil((top - floor) / depth_per_cut) equal levels down to the floor
// (the boundary's plane plus floor_stock).
TEST_F(Mill, LevelsFromTheTopDownToTheFloorPlusItsStock) {
    struct Case {
        double depth_per_cut, floor_stock;
        std::set<double> levels;
    };
    const Case cases[] = {
        {5, 0.5, {25.25, 20.5}},       // 9.5 in two
        {3, 0, {27.5, 25, 22.5, 20}},  // ceil(10 / 3) = 4
        {10, 0, {20}},                 // one level at the limit
        {9.99, 0, {25, 20}},
        {12.5, 0, {20}},
    };
    for (const Case& c : cases) {
        ctl::set_cam_param_real(op_, "depth_per_cut", c.depth_per_cut);
        ctl::set_cam_param_real(op_, "floor_stock", c.floor_stock);
        ASSERT_EQ(generate(), 0) << c.depth_per_cut;
        EXPECT_EQ(cut_levels(points()), c.levels) << c.depth_per_cut;
    }
}

// Material outside the pocket's outline: the profile runs round it R
// outside, its corners on arcs about the pocket's corners.
TEST_F(Mill, MaterialOutsideTheBoundaryIsCutRoundIt) {
    BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
    BND_boundary_data_t data{};
    data.material_side = BND_MATERIAL_OUTSIDE;
    data.tool_position = BND_TOOL_TANGENT;
    ASSERT_EQ(BND_append_bnd_from_face(ptr(op_), CAM_GEOM_PART, floor_face(), &data), 0);
    ctl::set_cam_param_int(op_, "cut_pattern", 3);
    ASSERT_EQ(generate(), 0);
    double nearest = 1e300;
    int round_corner = 0;
    for (const MillPoint& q : points()) {
        if (q.type != CAM_MOTION_CUT) continue;
        const double dx = std::max({kX0 - q.x, q.x - (kX0 + 60), 0.0});
        const double dy = std::max({kY0 - q.y, q.y - (kY0 + kWidth), 0.0});
        const double d = std::hypot(dx, dy);
        nearest = std::min(nearest, d);
        if (dx > 0.5 && dy > 0.5 && std::abs(d - kR) < 0.05) ++round_corner;
    }
    EXPECT_NEAR(nearest, kR, 0.03);
    EXPECT_GT(round_corner, 4);
}

TEST_F(Mill, RefusalsLeaveThePathAsItWas) {
    ASSERT_EQ(generate(), 0);
    const int events = CAM_PATH_ask_event_count(op_);
    struct Case {
        const char* what;
        void (*spoil)(unsigned int op);
        int code;
    };
    const Case cases[] = {
        {"a stepover of the diameter", [](unsigned int op) { ctl::set_cam_param_real(op, "stepover", 10); },
         HOST_ERR_BAD_ARGUMENT},
        {"a cut pattern 4", [](unsigned int op) { ctl::set_cam_param_int(op, "cut_pattern", 4); },
         HOST_ERR_BAD_ARGUMENT},
        {"a clearance plane at the top", [](unsigned int op) { ctl::set_cam_param_real(op, "clearance_plane", 30); },
         HOST_ERR_BAD_ARGUMENT},
        {"no depth per cut", [](unsigned int op) { ctl::set_cam_param_real(op, "depth_per_cut", 0); },
         HOST_ERR_BAD_ARGUMENT},
        {"no boundary", [](unsigned int op) { BND_delete_boundaries(TAG_ask_pointer_of_tag(op), CAM_GEOM_PART); },
         CAM_ERR_NO_GEOMETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::ModelSnapshot clean = host::snapshot_model();
        c.spoil(op_);
        EXPECT_EQ(generate(), c.code);
        EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
        host::restore_model(clean);
    }
    // Just inside the limits.
    ctl::set_cam_param_real(op_, "stepover", 9.99);
    ctl::set_cam_param_real(op_, "clearance_plane", 30.01);
    EXPECT_EQ(generate(), 0);
}

TEST_F(Mill, UndoToAMarkBeforeTheGenerationTakesThePathAway) {
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "before", &status);
    ASSERT_NE(mark, 0u);
    ASSERT_EQ(generate(), 0);
    EXPECT_GT(CAM_PATH_ask_event_count(op_), 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(CAM_PATH_ask_event_count(op_), 0);
}

// A host error anywhere in a generation: its code, the path as it was and
// no block left behind.
TEST_F(Mill, HostErrorLeavesThePathAndNoBlock) {
    ASSERT_EQ(generate(), 0);
    const int events = CAM_PATH_ask_event_count(op_);
    const long cmem = CMEM_ask_live_blocks();
    const std::size_t blocks = ctl::live_blocks();
    struct Case {
        const char* routine;
        int nth;
    };
    const Case cases[] = {{"CAM_PATH_delete", 1},  {"ZQ_ENTITY_ask_extreme", 1},
                          {"es7010_", 1},          {"CEVENT_create_event", 7},
                          {"MF_output_event", 30}, {"CMEM_private_alloc_persistent", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        ctl::raise_on(c.routine, 670099, c.nth);
        EXPECT_EQ(generate(), 670099);
        ctl::clear_scripts();
        EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
        EXPECT_EQ(CMEM_ask_live_blocks(), cmem);
        EXPECT_EQ(ctl::live_blocks(), blocks);
        EXPECT_EQ(ctl::frame_depth(), 0);
    }
}

// Face milling the block's top (z = 30), the pocket's opening an island:
// levels at the face plus the floor stock, passes depth_per_cut apart;
// every tool centre inside the top's outline by R and R away from the
// opening.
TEST_F(Mill, FaceMillingTheTopAroundThePocket) {
    unsigned int top = 0;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::abs(box[2] - kTop) < 1e-9 && std::abs(box[5] - kTop) < 1e-9) top = host::kernel::object_of(f);
    }
    ASSERT_NE(top, 0u);
    struct Case {
        const char* subtype;
        std::set<double> levels;
    };
    const Case cases[] = {{"FACE_MILLING", {30}}, {"FACE_MILLING_AREA", {30.5, 32}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        const unsigned int op = OM_ask_object_tag(make_object_of("mill_planar", c.subtype, cls().opr, c.subtype));
        ctl::set_cam_param_real(op, "diameter", 12);
        ctl::set_cam_param_real(op, "depth_per_cut", 1.5);
        BND_boundary_data_t data{};
        data.tool_position = BND_TOOL_TANGENT;
        ASSERT_EQ(BND_append_bnd_from_face(ptr(op), CAM_GEOM_PART, top, &data), 0);
        ASSERT_EQ(raised([&] { CAM_OPER_generate_path(op); }), 0);
        int n = 0;
        CAM_path_point_t* p = nullptr;
        CAM_PATH_ask_points(op, &n, &p);
        std::vector<MillPoint> pts;
        for (int i = 0; i < n; ++i) pts.push_back({p[i].point[0], p[i].point[1], p[i].point[2], p[i].motion_type});
        SM_free(p);
        EXPECT_EQ(cut_levels(pts), c.levels);
        int cuts = 0;
        for (const MillPoint& q : pts) {
            if (q.type != CAM_MOTION_CUT) continue;
            ++cuts;
            EXPECT_GE(q.x, 206 - 1e-6);
            EXPECT_LE(q.x, 294 + 1e-6);
            EXPECT_GE(q.y, 106 - 1e-6);
            EXPECT_LE(q.y, 174 + 1e-6);
            const double dx = std::max({kX0 - q.x, q.x - (kX0 + 60), 0.0});
            const double dy = std::max({kY0 - q.y, q.y - (kY0 + kWidth), 0.0});
            EXPECT_GE(std::hypot(dx, dy), 6 - 0.05) << q.x << " " << q.y;
        }
        EXPECT_GT(cuts, 10);
    }
}

// PARAM_generate reaches the generator of a planar mill.
TEST_F(Mill, ParamGenerateRunsTheGenerator) {
    PARAM_enter_check_state(ptr(op_));
    int made = -1;
    EXPECT_EQ(raised([&] { made = PARAM_generate(ptr(op_)); }), 0);
    PARAM_leave_check_state(ptr(op_));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(cut_levels(points()), (std::set<double>{25, 20}));
}

// A 6 mm boss standing on the pocket's floor (an island of the boundary,
// the walls' items tangent), zig-zag: the nearest tool centre to its axis
// by the island's tool position. Tangent R + 3, on 3 (the centre on the
// island), past no limit (the island lies within R: it goes, a line
// passes 1.875 from the axis).
TEST_F(Mill, IslandToolPositions) {
    feature("CYLINDER", {"6", "10"}, {250, 140, kFloor, 0, 0, 1}, {}, body_, FEAT_SIGN_UNITE);
    struct Case {
        int position;
        double nearest, within;
    };
    const Case cases[] = {
        {BND_TOOL_TANGENT, 8, 0.035},
        {BND_TOOL_ON, 3, 0.035},
        {BND_TOOL_PAST, 1.875, 1e-4},
    };
    ctl::set_cam_param_int(op_, "cut_pattern", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
        ASSERT_EQ(face_boundary(CAM_GEOM_PART, floor_face(), c.position), 0);
        const std::vector<unsigned int> items = part_items();
        ASSERT_GT(items.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) set_position(items[i], BND_TOOL_TANGENT);
        ASSERT_EQ(generate(), 0);
        const std::vector<MillPoint> pts = points();
        EXPECT_NEAR(centre_range(pts, 250, 140).first, c.nearest, c.within);
    }
}

// A 1 x 30 wall standing in the pocket (Ø4, stepover 3): no motion comes
// nearer than R to it, zig-zag line ends included, and the zig-zag path
// does not gouge. With its long sides "on" and its ends tangent the centre runs
// along the long sides and keeps R off the ends. A wall of 36 splits the
// pocket in two: links between the halves go round by the clearance plane.
TEST_F(Mill, ThinWallsKeepTheToolOff) {
    struct Case {
        double wall_length;
        int pattern;
        bool sides_on;
    };
    const Case cases[] = {{30, 2, false}, {30, 1, false}, {30, 2, true}, {36, 1, false}, {36, 2, false},
                          {36, 3, false}};
    ctl::set_cam_param_real(op_, "diameter", 4);
    ctl::set_cam_param_real(op_, "stepover", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wall_length << " " << c.pattern << " " << c.sides_on);
        const host::ModelSnapshot clean = host::snapshot_model();
        const double y0 = kY0 + kWidth / 2 - c.wall_length / 2;
        feature("BLOCK", {"1", c.wall_length == 30 ? "30" : "36", "10"}, {249.5, y0, kFloor}, {}, body_,
                FEAT_SIGN_UNITE);
        BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
        ASSERT_EQ(face_boundary(CAM_GEOM_PART, floor_face(), BND_TOOL_TANGENT), 0);
        if (c.sides_on)
            for (unsigned int item : part_items()) {
                unsigned int edge = 0;
                BND_ask_item_entity(item, &edge);
                double a[3], b[3];
                PX_edge_ask_vertices(edge, a, b);
                if (std::abs(a[0] - b[0]) < 1e-9 && (std::abs(a[0] - 249.5) < 1e-9 || std::abs(a[0] - 250.5) < 1e-9))
                    set_position(item, BND_TOOL_ON);
            }
        ctl::set_cam_param_int(op_, "cut_pattern", c.pattern);
        ASSERT_EQ(generate(), 0);
        const std::vector<MillPoint> pts = points();
        const double y1 = y0 + c.wall_length;
        if (c.sides_on) {
            EXPECT_LT(rect_clearance(pts, 249.5, y0, 250.5, y1), 1e-6);
            // Off the ends: the wall's end faces, each a segment.
            EXPECT_GE(rect_clearance(pts, 249.5, y0, 250.5, y0), 2 - 1e-6);
            EXPECT_GE(rect_clearance(pts, 249.5, y1, 250.5, y1), 2 - 1e-6);
        } else {
            EXPECT_GE(rect_clearance(pts, 249.5, y0, 250.5, y1), 2 - 1e-6);
            if (c.pattern == 2 && c.wall_length == 30) EXPECT_EQ(gouged(), 0);
        }
        host::restore_model(clean);
    }
}

// The floor geometry must be a face normal to the tool axis: a cylinder's
// end at 22 gives the floor; one slanted by 45 degrees, or by 0.01 rad
// (beyond the 1e-6 the cosine may miss 1 by, as for boundaries), is
// refused.
TEST_F(Mill, FloorFaceNormalToTheToolAxis) {
    const int events = [&] {
        EXPECT_EQ(generate(), 0);
        return CAM_PATH_ask_event_count(op_);
    }();
    struct Case {
        double axis[3];
        int code;
    };
    const Case cases[] = {{{0, 0, 1}, 0}, {{0, 1, 1}, HOST_ERR_BAD_ARGUMENT}, {{0, 0.01, 1}, HOST_ERR_BAD_ARGUMENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis[1]);
        const host::ModelSnapshot clean = host::snapshot_model();
        const unsigned int post = FREC_ask_body(
            feature("CYLINDER", {"8", "22"}, {330, 140, 0, c.axis[0], c.axis[1], c.axis[2]}, {}, 0, 0));
        unsigned int cap = 0;
        double highest = -1e300;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(post))) {
            int type = 0, sense = 0;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_PLANE && p[2] > highest) {
                highest = p[2];
                cap = host::kernel::object_of(f);
            }
        }
        ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_FLOOR, 1, &cap, nullptr), 0);
        EXPECT_EQ(generate(), c.code);
        if (c.code == 0) EXPECT_EQ(cut_levels(points()), (std::set<double>{26, 22}));
        else EXPECT_EQ(CAM_PATH_ask_event_count(op_), events);
        host::restore_model(clean);
    }
}

// Face milling the pocket's floor (z = 20) in the block: the clearance
// plane must clear the block's top (30), not only the face.
TEST_F(Mill, FaceMillingClearanceAboveTheMaterial) {
    const unsigned int op = OM_ask_object_tag(make_object_of("mill_planar", "FACE_MILLING", cls().opr, "FLOOR"));
    ctl::set_cam_param_real(op, "diameter", 8);
    ASSERT_EQ(CAMGEOM_append_items(ptr(op), CAM_GEOM_PART, 1, &body_, nullptr), 0);
    BND_boundary_data_t data{};
    data.tool_position = BND_TOOL_TANGENT;
    ASSERT_EQ(BND_append_bnd_from_face(ptr(op), CAM_GEOM_PART, floor_face(), &data), 0);
    struct Case {
        double clearance;
        int code;
    };
    for (const Case& c : {Case{25, HOST_ERR_BAD_ARGUMENT}, Case{30, HOST_ERR_BAD_ARGUMENT}, Case{30.01, 0}}) {
        ctl::set_cam_param_real(op, "clearance_plane", c.clearance);
        EXPECT_EQ(raised([&] { CAM_OPER_generate_path(op); }), c.code) << c.clearance;
    }
}

// Boundaries of the other kinds. Blank: material outside the pocket's
// outline, the blank the block's top (its edges passed by R) instead of
// the outline's box. Check: the boss's top kept out by R whatever its
// items say. Trim: the region cut to the boss's top, by the trim items'
// tool position.
TEST_F(Mill, BlankCheckAndTrimBoundaries) {
    feature("CYLINDER", {"6", "10"}, {250, 140, kFloor, 0, 0, 1}, {}, body_, FEAT_SIGN_UNITE);
    const unsigned int boss_top = flat_face(body_, kTop, 247, 253);
    const unsigned int block_top = flat_face(body_, kTop, 200, 300);
    ASSERT_NE(boss_top, 0u);
    ASSERT_NE(block_top, 0u);
    ctl::set_cam_param_int(op_, "cut_pattern", 2);
    {
        SCOPED_TRACE("blank");
        const host::ModelSnapshot clean = host::snapshot_model();
        BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
        ASSERT_EQ(face_boundary(CAM_GEOM_PART, floor_face(), BND_TOOL_TANGENT, BND_MATERIAL_OUTSIDE, 1), 0);
        ctl::set_cam_param_int(op_, "cut_pattern", 3);
        ASSERT_EQ(generate(), 0);
        double x0 = 1e300, x1 = -1e300;
        for (const MillPoint& p : points())
            if (p.type == CAM_MOTION_CUT) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        EXPECT_NEAR(x1, 280 + 2 * kR + kR, 1e-6);  // the outline's box grown by 2R, passed by R
        ASSERT_EQ(face_boundary(CAM_GEOM_BLANK, block_top, BND_TOOL_ON), 0);
        ASSERT_EQ(generate(), 0);
        x0 = 1e300, x1 = -1e300;
        for (const MillPoint& p : points())
            if (p.type == CAM_MOTION_CUT) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        EXPECT_NEAR(x0, 200 - kR, 1e-6);
        EXPECT_NEAR(x1, 300 + kR, 1e-6);
        host::restore_model(clean);
    }
    // The part boundary ignores the boss: the tool runs over it.
    BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
    ASSERT_EQ(face_boundary(CAM_GEOM_PART, floor_face(), BND_TOOL_TANGENT, BND_MATERIAL_INSIDE, 1), 0);
    ASSERT_EQ(generate(), 0);
    EXPECT_LT(centre_range(points(), 250, 140).first, 2);
    {
        SCOPED_TRACE("check");
        const host::ModelSnapshot clean = host::snapshot_model();
        ASSERT_EQ(face_boundary(CAM_GEOM_CHECK, boss_top, BND_TOOL_ON), 0);
        ASSERT_EQ(generate(), 0);
        EXPECT_NEAR(centre_range(points(), 250, 140).first, 3 + kR, 0.035);
        host::restore_model(clean);
    }
    struct Case {
        int position;
        int code;
        double farthest;
    };
    const Case cases[] = {{BND_TOOL_ON, 0, 3}, {BND_TOOL_PAST, 0, 3 + kR}, {BND_TOOL_TANGENT, CAM_ERR_NO_REGION, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const host::ModelSnapshot clean = host::snapshot_model();
        ASSERT_EQ(face_boundary(CAM_GEOM_TRIM, boss_top, c.position), 0);
        EXPECT_EQ(generate(), c.code);
        if (c.code == 0) {
            const double far = centre_range(points(), 250, 140).second;
            EXPECT_LE(far, c.farthest + 1e-6);
            EXPECT_GE(far, c.farthest - 1);
        }
        host::restore_model(clean);
    }
}

// Check geometry joins the part bodies in the gouge check: a 20 mm post
// standing in the pocket apart from the block is cut through until it is
// checked (the check measures the tool at the motions' ends).
TEST_F(Mill, CheckBodiesGouge) {
    const unsigned int post = FREC_ask_body(feature("CYLINDER", {"20", "5"}, {250, 140, kFloor, 0, 0, 1}, {}, 0, 0));
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(gouged(), 0);
    ASSERT_EQ(CAMGEOM_append_items(ptr(op_), CAM_GEOM_CHECK, 1, &post, nullptr), 0);
    EXPECT_EQ(gouged(), 1);
}

// A boundary's own tolerances, smaller than the operation's, divide the
// arcs about an island more finely.
TEST_F(Mill, BoundaryTolerancesDivideItsArcs) {
    feature("CYLINDER", {"6", "10"}, {250, 140, kFloor, 0, 0, 1}, {}, body_, FEAT_SIGN_UNITE);
    BND_delete_boundaries(ptr(op_), CAM_GEOM_PART);
    ASSERT_EQ(face_boundary(CAM_GEOM_PART, floor_face(), BND_TOOL_TANGENT), 0);
    ctl::set_cam_param_int(op_, "cut_pattern", 3);
    auto on_arc = [&] {
        EXPECT_EQ(generate(), 0);
        int n = 0;
        for (const MillPoint& p : points())
            if (p.z < kTop && std::abs(std::hypot(p.x - 250, p.y - 140) - 8) < 0.05) ++n;
        return n;
    };
    const int coarse = on_arc();
    unsigned int* boundaries = nullptr;
    int n = 0;
    BND_ask_boundaries(ptr(op_), CAM_GEOM_PART, &n, &boundaries);
    ASSERT_EQ(n, 1);
    BND_app_data_t fine{};
    fine.has_tolerances = 1;
    fine.intol = 0.002;
    fine.outtol = 0.004;
    BND_set_boundary_app_data(boundaries[0], &fine);
    SM_free(boundaries);
    const int finer = on_arc();
    EXPECT_GT(coarse, 8);
    EXPECT_GT(finer, 3 * coarse);
}

}  // namespace cam_mill_test

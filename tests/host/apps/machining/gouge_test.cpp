// The gouge check of an operation's path on the kernel's geometry: the
// tool's depth into a part body beside and under it against the part
// tolerance, where the tool and the tolerance come from, the scratch pool
// it works in, and the model left as it was.
#include <cstring>
#include <vector>

#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/control/control.h"
#include "host/control/machining.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_gouge_test {

namespace ctl = host::control;

class CamGouge : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        // A 100 x 100 x 20 block with its corner at (10, 20, 0).
        body_ = FREC_ask_body(feature("BLOCK", {"100", "100", "20"}, {10, 20, 0}));
        ASSERT_NE(body_, 0u);
        op_ = make("mill_planar", "PLANAR_MILL", cls().opr, "OP");
        ctl::set_cam_param_real(op_, "diameter", 10);
        ctl::set_cam_param_real(op_, "part_tolerance", 0.25);
        ctl::set_oper_part_bodies(op_, {body_});
        pool_ = CMEM_private_create_pool(8, "gouge_test", __LINE__, "gouge_test");
    }
    void TearDown() override {
        if (pool_) CMEM_private_delete_pool(pool_);
        CamTest::TearDown();
    }
    static unsigned int make(const char* type, const char* subtype, OM_class_t c, const char* name) {
        return OM_ask_object_tag(make_object_of(type, subtype, c, name));
    }
    // The path becomes cuts to the points (tool axis +Z).
    void lay(const std::vector<std::vector<double>>& points) const {
        CAM_PATH_delete(op_);
        MF_output_context_t context{};
        OPR_ask_output_context(ptr(op_), &context);
        for (const std::vector<double>& p : points) {
            auto* d = static_cast<unsigned char*>(CMEM_private_alloc_persistent(1, 328, __LINE__, "gouge_test"));
            CEVENT_t e = CEVENT_create_event();
            CEVENT_set_event(e, CEVENT_KIND_MOTION, d);
            MCE_init_event(e);
            std::memcpy(d + 56, p.data(), 3 * sizeof(double));
            const int type = CAM_MOTION_CUT;
            std::memcpy(d + 176, &type, sizeof type);
            MF_output_event(e, context.target);
        }
    }
    int gouged() const {
        int answer = -1;
        EXPECT_EQ(raised([&] { answer = OPR_is_path_gouged(ptr(op_), pool_, 1, 0); }), 0);
        return answer;
    }

    unsigned int body_ = 0, op_ = 0;
    void* pool_ = nullptr;
};

// Beside the wall x = 110 (depth 5 - d) and above the top z = 20 (the
// tool's end reaches down to its tip: depth 20 - z).
TEST_F(CamGouge, DepthBesideAndUnderTheToolAgainstTheTolerance) {
    struct Case {
        double x, y, z;
        int gouges;
    };
    const Case cases[] = {
        {114.74, 60, 5, 1}, {114.75, 60, 5, 0}, {114.76, 60, 5, 0},  // beside the wall
        {60, 60, 5, 1},                                              // inside
        {60, 60, 20, 0},    {60, 60, 19.8, 0},  {60, 60, 19.7, 1},   // standing on the top
        {60, 60, 30, 0},                                             // above it
    };
    for (const Case& c : cases) {
        lay({{c.x, c.y - 20, c.z}, {c.x, c.y, c.z}});
        EXPECT_EQ(gouged(), c.gouges) << c.x << " " << c.z;
    }
    // One point of many is enough.
    lay({{130, 60, 5}, {114.7, 60, 5}, {130, 70, 5}});
    EXPECT_EQ(gouged(), 1);
}

// A step lower than the tool's end: the wall's top edge (x = 110, z = 20)
// reaches into a flat end and a corner radius of 2 by 0.26 from 114.74
// (0.24 from 114.76), and misses a ball end standing 2 mm below the top
// (the edge is 5.61 from its centre) until the ball is down beside the
// wall.
TEST_F(CamGouge, TheToolsEndBesideALowStep) {
    struct Case {
        double corner, x, z;
        int gouges;
    };
    const Case cases[] = {
        {0, 114.74, 18, 1}, {0, 114.76, 18, 0},                       // flat end
        {2, 114.74, 18, 1}, {2, 114.76, 18, 0}, {2, 114.74, 5, 1},   // corner radius 2
        {5, 114.74, 18, 0}, {5, 114.74, 12, 1}, {5, 114.76, 12, 0},   // ball end
    };
    for (const Case& c : cases) {
        ctl::set_cam_param_real(op_, "corner_radius", c.corner);
        lay({{c.x, 60, c.z}});
        EXPECT_EQ(gouged(), c.gouges) << "corner " << c.corner << " at " << c.x << " " << c.z;
    }
}

// A tolerance of the tool's radius leaves no eroded tool: nothing gouges,
// not even a tool standing inside the block; just below it the tool
// inside does.
TEST_F(CamGouge, AToleranceOfTheToolsRadiusNeverGouges) {
    lay({{60, 60, 5}});
    const std::pair<double, int> cases[] = {{5, 0}, {5.25, 0}, {4.875, 1}};
    for (const auto& [tol, gouges] : cases) {
        ctl::set_cam_param_real(op_, "part_tolerance", tol);
        EXPECT_EQ(gouged(), gouges) << tol;
    }
}

TEST_F(CamGouge, ToolFromTheMachineToolGroupAndToleranceFromTheMethod) {
    lay({{114.6, 60, 5}});  // 0.4 deep with a 10 mm tool
    const unsigned int tool = make("mill_planar", "MILL", cls().ncmct, "T12");
    const unsigned int meth = make("mill_planar", "MILL_ROUGH", cls().ncmthd, "M");
    ASSERT_EQ(PARAM_place(ptr(tool), SETUP_ask_root(ptr(SETUP_ask_current_setup()), CAM_VIEW_MACHINE_TOOL), 2, nullptr),
              1);
    ASSERT_EQ(PARAM_place(ptr(meth), SETUP_ask_root(ptr(SETUP_ask_current_setup()), CAM_VIEW_METHOD), 2, nullptr), 1);
    ASSERT_EQ(PARAM_place(ptr(op_), ptr(tool), 2, nullptr), 1);
    ASSERT_EQ(PARAM_place(ptr(op_), ptr(meth), 2, nullptr), 1);
    ctl::set_cam_param_real(tool, "diameter", 8);
    EXPECT_EQ(gouged(), 1);  // the operation's own tool of 10 comes first
    PARAM_inherit_value(ptr(op_), 100);  // "diameter": now the group's
    EXPECT_EQ(gouged(), 0);  // the group's tool: 4 - 4.6 < 0
    // The method's tolerance counts when the operation has none.
    ctl::set_cam_param_real(tool, "diameter", 10);
    ctl::set_cam_param_real(meth, "part_tolerance", 0.5);
    EXPECT_EQ(gouged(), 1);  // the operation's own 0.25
    host::cam::edit_row(op_).params.clear();
    EXPECT_EQ(gouged(), 0);  // 0.4 < 0.5
    ctl::set_cam_param_real(meth, "part_tolerance", 0.39);
    EXPECT_EQ(gouged(), 1);
}

TEST_F(CamGouge, RefusalsAndTheModelAsItWas) {
    lay({{114.7, 60, 5}});
    struct Case {
        const char* what;
        void (*spoil)(unsigned int op);
        int first_only, report;
    };
    const Case cases[] = {
        {"no diameter", [](unsigned int op) { ctl::set_cam_param_text(op, "diameter", "10"); }, 1, 0},
        {"corner radius above the radius", [](unsigned int op) { ctl::set_cam_param_real(op, "corner_radius", 5.01); },
         1, 0},
        {"negative tolerance", [](unsigned int op) { ctl::set_cam_param_real(op, "part_tolerance", -0.01); }, 1, 0},
        {"first_only 2", [](unsigned int) {}, 2, 0},
        {"report 1", [](unsigned int) {}, 1, 1},
    };
    for (const Case& c : cases) {
        int st = 0;
        const unsigned int mark = UNDO_JQ_set_mark(1, "gouge_test", &st);
        c.spoil(op_);
        const std::size_t live = host::objects::live_objects().size();
        const long blocks = CMEM_ask_live_blocks();
        EXPECT_EQ(raised([&] { OPR_is_path_gouged(ptr(op_), pool_, c.first_only, c.report); }), HOST_ERR_BAD_ARGUMENT)
            << c.what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << c.what;
        EXPECT_EQ(CMEM_ask_live_blocks(), blocks) << c.what;
        EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
        EXPECT_EQ(UNDO_JQ_delete_mark(mark, nullptr), 0);
    }
    EXPECT_EQ(raised([&] { OPR_is_path_gouged(ptr(op_), nullptr, 1, 0); }), HOST_ERR_NULL_ARGUMENT);
    int other = 0;
    EXPECT_EQ(raised([&] { OPR_is_path_gouged(ptr(op_), &other, 1, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { OPR_is_path_gouged(ptr(block_), pool_, 1, 0); }), HOST_ERR_WRONG_CLASS);
    // A check that answers leaves no object of its own and its scratch in
    // the pool.
    const std::size_t live = host::objects::live_objects().size();
    const long blocks = CMEM_ask_live_blocks();
    EXPECT_EQ(gouged(), 1);
    EXPECT_EQ(host::objects::live_objects().size(), live);
    EXPECT_GT(CMEM_ask_live_blocks(), blocks);
    CMEM_private_delete_pool(pool_);
    pool_ = nullptr;
    EXPECT_EQ(CMEM_ask_live_blocks(), blocks);
    // No part bodies, or only gone ones: no gouge.
    pool_ = CMEM_private_create_pool(8, "gouge_test", __LINE__, "gouge_test");
    ctl::set_oper_part_bodies(op_, {});
    EXPECT_EQ(gouged(), 0);
}

TEST_F(CamGouge, PoolsFreeTheirBlocks) {
    const long blocks = CMEM_ask_live_blocks();
    void* a = CMEM_private_pool_alloc(pool_, 16, __LINE__, "gouge_test");
    void* b = CMEM_private_pool_alloc(pool_, 32, __LINE__, "gouge_test");
    EXPECT_EQ(CMEM_ask_live_blocks(), blocks + 2);
    CMEM_private_delete_object(a, __LINE__, "gouge_test");  // one alone
    EXPECT_EQ(CMEM_ask_live_blocks(), blocks + 1);
    EXPECT_EQ(CMEM_ask_live_pools(), 1);
    CMEM_private_delete_pool(pool_);
    pool_ = nullptr;
    EXPECT_EQ(CMEM_ask_live_blocks(), blocks);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
    EXPECT_EQ(raised([&] { CMEM_private_delete_object(b, __LINE__, "gouge_test"); }), HOST_ERR_BAD_ARGUMENT);
    for (int kind : {0, 16})
        EXPECT_EQ(raised([&] { CMEM_private_create_pool(kind, "x", 1, "m"); }), HOST_ERR_BAD_ARGUMENT) << kind;
    EXPECT_EQ(raised([&] { CMEM_private_create_pool(1, nullptr, 1, "m"); }), HOST_ERR_NULL_ARGUMENT);
    void* p = nullptr;
    EXPECT_EQ(raised([&] { p = CMEM_private_create_pool(15, "x", 1, "m"); }), 0);
    EXPECT_EQ(raised([&] { CMEM_private_pool_alloc(p, 0, 1, "m"); }), HOST_ERR_BAD_ARGUMENT);
    CMEM_private_delete_pool(p);
    EXPECT_EQ(raised([&] { CMEM_private_delete_pool(p); }), HOST_ERR_BAD_ARGUMENT);
}

}  // namespace cam_gouge_test

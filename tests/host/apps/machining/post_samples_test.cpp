// The shipped posts other than the sample mill: one short path (a rapid, a
// tool change, a cut, each motion with its own tool axis) posted through
// each writes the blocks its definition and event files predict.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_run.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace post_samples_test {

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShippedPosts : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        const unsigned int tmpl = OPT_ask_template(opt(), "mill_planar", "PLANAR_MILL", cls().opr);
        ASSERT_NE(tmpl, 0u);
        op_ = PARAM_create_object(ptr(tmpl), "SAMPLE_PATH");
        ASSERT_NE(op_, nullptr);
        MF_output_context_t ctx{};
        OPR_ask_output_context(op_, &ctx);
        void* target = ctx.target;
        const auto event = [target](int kind, const std::function<void(unsigned char*)>& fill) {
            void* data = CMEM_private_alloc_persistent(1, static_cast<size_t>(CEVENT_kind_size(kind)), __LINE__,
                                                       "post_samples_test");
            CEVENT_t e = CEVENT_create_event();
            CEVENT_set_event(e, kind, data);
            MCE_init_event(e);
            fill(static_cast<unsigned char*>(CEVENT_ask_data(e, kind)));
            MF_output_event(e, target);
        };
        const auto motion = [&](const double (&end)[3], const double (&axis)[3], int type, double feed) {
            event(CEVENT_KIND_MOTION, [&](unsigned char* d) {
                std::memcpy(d + 56, end, sizeof end);
                std::memcpy(d + 80, axis, sizeof axis);
                std::memcpy(d + 168, &feed, sizeof feed);
                std::memcpy(d + 176, &type, sizeof type);
            });
        };
        motion({12.5, -3.25, 40}, {0, 0.5, 0.8660254037844386}, CAM_MOTION_RAPID, 0);
        event(205, [](unsigned char* d) {
            const int number = 3;
            std::memcpy(d + 40, &number, sizeof number);
        });
        motion({8.125, 20.75, -2}, {0, -0.28, 0.96}, CAM_MOTION_CUT, 0.15);
    }
    void* op_ = nullptr;
};

struct ShippedRunRow {
    const char* post;
    const char* blocks;
};

TEST_F(ShippedPosts, EachWritesTheBlocksOfItsFiles) {
    const ShippedRunRow rows[] = {
        // A is atan2(j, k) of the tool axis: 30 degrees, then -16.26.
        {"MILL_4_AXIS",
         "%\nN5 G90 G17\nN10 G00 X12.5 Y-3.25 Z40 A30\nN15 T03 M06\n"
         "N20 G01 X8.125 Y20.75 Z-2 A-16.26 F0.2\nN25 M30\n%\n"},
        // X is the diameter; the tool change writes station and offset.
        {"LATHE_2_AXIS", "%\nN1 G18 G99\nN2 G00 X25 Z40\nN3 T0303\nN4 G01 X16.25 Z-2 F0.15\nN5 M30\n%\n"},
        // No sequence numbers; U V the axis's lean over 40 mm (U stays 0,
        // a modal word left out); the post has no tool change procedure.
        {"WIRE_EDM_4_AXIS", "%\nG90\nG00 X12.5 Y-3.25 U0 V23.094\nG01 X8.125 Y20.75 V-11.6667 F0.15\nM02\n%\n"},
    };
    for (const ShippedRunRow& r : rows) {
        SCOPED_TRACE(r.post);
        const std::string out = write_file(std::string(r.post) + ".nc", "");
        void* post = nullptr;
        ASSERT_EQ(raised([&] { post = MOM_POST_create(r.post, out.c_str(), MOM_UNITS_MM); }), 0);
        ASSERT_EQ(raised([&] { MOM_POST_run_path(post, op_); }), 0);
        ASSERT_EQ(raised([&] { MOM_POST_end_program(post); }), 0);
        EXPECT_EQ(read_whole(out), r.blocks);
        MOM_delete(post);
    }
}

// A wire lying flat has no taper: the post's procedure refuses it.
TEST_F(ShippedPosts, AFlatWireIsRefusedByTheWirePost) {
    MF_output_context_t ctx{};
    OPR_ask_output_context(op_, &ctx);
    void* data = CMEM_private_alloc_persistent(1, static_cast<size_t>(CEVENT_kind_size(CEVENT_KIND_MOTION)), __LINE__,
                                               "post_samples_test");
    CEVENT_t e = CEVENT_create_event();
    CEVENT_set_event(e, CEVENT_KIND_MOTION, data);
    MCE_init_event(e);
    const double axis[3] = {1, 0, 0};
    std::memcpy(static_cast<unsigned char*>(CEVENT_ask_data(e, CEVENT_KIND_MOTION)) + 80, axis, sizeof axis);
    MF_output_event(e, ctx.target);
    const std::string out = write_file("flat.nc", "kept\n");
    void* post = nullptr;
    ASSERT_EQ(raised([&] { post = MOM_POST_create("WIRE_EDM_4_AXIS", out.c_str(), MOM_UNITS_MM); }), 0);
    EXPECT_EQ(raised([&] { MOM_POST_run_path(post, op_); }), POST_ERR_EVENT_FAILED);
    EXPECT_EQ(read_whole(out), "kept\n");
    MOM_delete(post);
}

}  // namespace post_samples_test

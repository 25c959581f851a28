// Leaders of tolerancing annotations: the caller's record to a host leader
// and back, the arrowhead, terminator and direction computed from the host
// leader, the points in the caller's order, the two-segment form, the
// refusals, and every block given back when a host call fails.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/drawing/product_defs.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/annotation/kx_gdt_leader_convert.h"
#include "tests/host/host_test.h"

namespace {

namespace gdt = kx::gdt;
namespace hc = host::control;
using P3 = std::array<double, 3>;

P3 p3(const double v[3]) { return {v[0], v[1], v[2]}; }
int leader_code(const std::function<void()>& f) { return hc::raised_code(f).value_or(0); }
std::size_t blocks() { return host::memory::stats().live_blocks; }

constexpr double kRotated[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A part with a product definition instance at (100, 60, 0) that owns the
// leaders, and a line that they point at.
class GdtLeader : public HostTest {
protected:
    static constexpr P3 kStart{100, 60, 0};

    void SetUp() override {
        HostTest::SetUp();
        part_ = host::parts::create("gdt_leader.prt");
        CONTEXT_set_work_part(part_);
        SMSP_PD_data_t d;
        SMSP_PD_init_pd_data(&d);
        d.name = TEXT_create_string("DATUM_A");
        const unsigned int pd = SMSP_PD_create(&d, part_);
        SMSP_PD_free_pd_data(&d);
        SMSP_INST_creation_data_t c;
        SMSP_INST_init_creation_data(&c, pd);
        std::copy(kStart.begin(), kStart.end(), c.origin);
        owner_ = SMSP_PD_create_instance(pd, &c);
        const double ends[6] = {0, 20, 0, 25, 40, 0};
        ES_create_line_in_part(part_, ends, &line_);
    }

    unsigned int create(const LEADER_spec_t& spec) const {
        const LEADER_point_t start{owner_, 0, {kStart[0], kStart[1], kStart[2]}, 1, 0};
        return LEADER_create(owner_, &spec, &start);
    }

    // A host leader whose segment k (from 1) ends at ends[k - 1], the last
    // one on the line with the terminator; a segment given a start in
    // `starts` holds it.
    unsigned int host_leader(const std::vector<P3>& ends, int terminator, const double matrix[9],
                             const std::function<void(LEADER_spec_t&)>& more = {}) const {
        LEADER_spec_t spec;
        LEADER_init_default_spec(&spec);
        std::copy(matrix, matrix + 9, spec.orientation);
        std::vector<std::array<LEADER_point_t, 2>> points(ends.size());
        std::vector<LEADER_segment_t> segments;
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const P3 from = k == 0 ? kStart : ends[k - 1];
            points[k][0] = LEADER_point_t{0, 0, {from[0], from[1], from[2]}, 1, 0};
            points[k][1] = LEADER_point_t{k + 1 == ends.size() ? line_ : 0, 0, {ends[k][0], ends[k][1], ends[k][2]}, 1, 0};
            segments.push_back(LEADER_segment_t{2, points[k].data(), k + 1 == ends.size() ? 2 : 0,
                                                k + 1 == ends.size() ? terminator : 0});
        }
        spec.n_segments = static_cast<int>(segments.size());
        spec.segments = segments.data();
        if (more) more(spec);
        return create(spec);
    }

    // A record with every "in" field set: three points, a dot leader.
    KX_GDT_leader record() {
        KX_GDT_leader r{};
        r.attached_object = line_;
        r.attach_point[0] = 12.5, r.attach_point[1] = 30;
        r.num_points = 3;
        r.points = points_;
        r.leader_type = KX_GDT_LEADER_DOT;
        r.flag_a = 1;
        r.flag_b = 6;
        r.value_a = 0.35;
        r.dot_size = 1.7;
        r.arrow_length = 4.5;
        r.arrow_angle = 24;
        r.value_b = -2.25;
        r.attachment = 4;
        r.host_words_a[0] = 11, r.host_words_a[2] = -3;
        r.host_words_b[1] = 0x5a5a;
        return r;
    }

    // The record through leader_to_host, LEADER_create and leader_from_host.
    KX_GDT_leader round_trip(const KX_GDT_leader& in, const double matrix[9] = kRotated) const {
        LEADER_spec_t spec{};
        gdt::leader_to_host(in, matrix, &spec);
        const unsigned int leader = create(spec);
        LEADER_free_spec(&spec);
        KX_GDT_leader out{};
        gdt::leader_from_host(leader, &out);
        return out;
    }

    unsigned int part_ = 0, owner_ = 0, line_ = 0;
    double points_[3][3] = {{38, 47, 0}, {71, 44, 0}, {86, 58, 1.5}};
};

// A record made into a host leader reads back as given: the points in
// their order, the type, attachment and every field passed through.
TEST_F(GdtLeader, RecordMadeIntoAHostLeaderReadsBackAsGiven) {
    const std::size_t before = blocks();
    const KX_GDT_leader in = record();
    const KX_GDT_leader out = round_trip(in);
    ASSERT_EQ(out.num_points, 3);
    ASSERT_NE(out.points, nullptr);
    EXPECT_TRUE(host::memory::is_persistent(out.points));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p3(out.points[i]), p3(points_[i])) << i;
    EXPECT_EQ(out.leader_type, KX_GDT_LEADER_DOT);
    EXPECT_EQ(out.arrowhead_code, 4);
    EXPECT_EQ(out.attachment, 4);
    EXPECT_EQ(out.attached_object, line_);
    EXPECT_EQ(p3(out.attach_point), (P3{12.5, 30, 0}));
    EXPECT_EQ(p3(out.attach_point_copy), (P3{12.5, 30, 0}));
    // The first segment leaves the annotation for the point next to it.
    EXPECT_EQ(p3(out.first_segment_start), kStart);
    EXPECT_EQ(p3(out.first_segment_end), p3(points_[2]));
    EXPECT_EQ(out.flag_a, 1);
    EXPECT_EQ(out.flag_a_value, 1);
    EXPECT_EQ(out.flag_b, 6);
    EXPECT_EQ(out.value_a, 0.35);
    EXPECT_EQ(out.dot_size, 1.7);
    EXPECT_EQ(out.arrow_length, 4.5);
    EXPECT_EQ(out.arrow_angle, 24);
    EXPECT_EQ(out.value_b, -2.25);
    EXPECT_EQ(out.host_words_a[0], 11);
    EXPECT_EQ(out.host_words_a[2], -3);
    EXPECT_EQ(out.host_words_b[1], 0x5a5a);
    EXPECT_EQ(out.two_segment_form, 0);
    EXPECT_EQ(out.cleared, 0);
    EXPECT_EQ(out.view, 0u);
    KX_free(out.points);
    EXPECT_EQ(blocks(), before);
}

// Types and attachment codes through the host: codes outside their tables
// become non-terminated and 2.
TEST_F(GdtLeader, TypeAndAttachmentThroughTheirTables) {
    struct Row {
        int type, attachment;
        int type_back, attachment_back, arrowhead;
    };
    const Row rows[] = {
        {KX_GDT_LEADER_NON_TERMINATED, 1, KX_GDT_LEADER_NON_TERMINATED, 1, 6},
        {KX_GDT_LEADER_DATUM, 3, KX_GDT_LEADER_DATUM, 3, 7},
        {KX_GDT_LEADER_ARROWHEAD, 2, KX_GDT_LEADER_ARROWHEAD, 2, 1},
        {4, 0, KX_GDT_LEADER_NON_TERMINATED, 2, 6},
        {-1, 5, KX_GDT_LEADER_NON_TERMINATED, 2, 6},
    };
    for (const Row& r : rows) {
        KX_GDT_leader in = record();
        in.leader_type = r.type;
        in.attachment = r.attachment;
        const KX_GDT_leader out = round_trip(in);
        EXPECT_EQ(out.leader_type, r.type_back) << r.type;
        EXPECT_EQ(out.attachment, r.attachment_back) << r.attachment;
        EXPECT_EQ(out.arrowhead_code, r.arrowhead) << r.type;
        KX_free(out.points);
    }
}

// The arrowhead's width opens with its angle for an arrowhead only; a dot
// is as big as its dot size, any other end as the arrow's length.
TEST_F(GdtLeader, ArrowheadWidthAndTerminatorSize) {
    struct Row {
        int type;
        double length, angle, dot;
        double width, size, radians;
    };
    const Row rows[] = {
        {KX_GDT_LEADER_ARROWHEAD, 4, 30, 1.7, 2.1435935394489816, 4, 0.5235987755982988},
        {KX_GDT_LEADER_ARROWHEAD, 6, 0, 1.7, 0, 6, 0},
        {KX_GDT_LEADER_DOT, 4, 30, 1.7, 4, 1.7, 0.5235987755982988},
        {KX_GDT_LEADER_DATUM, 5.5, 60, 0.9, 5.5, 5.5, 1.0471975511965976},
        {KX_GDT_LEADER_NON_TERMINATED, 3, 30, 2, 3, 3, 0.5235987755982988},
    };
    for (const Row& r : rows) {
        KX_GDT_leader in = record();
        in.leader_type = r.type;
        in.arrow_length = r.length;
        in.arrow_angle = r.angle;
        in.dot_size = r.dot;
        const KX_GDT_leader out = round_trip(in);
        EXPECT_NEAR(out.arrowhead_width, r.width, 1e-12) << r.type << " " << r.angle;
        EXPECT_EQ(out.terminator_size, r.size) << r.type;
        EXPECT_NEAR(out.arrow_angle_radians, r.radians, 1e-15) << r.angle;
        KX_free(out.points);
    }
}

// Segment n - 1's end comes first: a three-segment leader reports the end
// of segment 2, then of segment 1.
TEST_F(GdtLeader, PointsRunFromTheLastButOneSegmentDown) {
    const unsigned int leader = host_leader({{20, 0, 0}, {30, 5, 0}, {12.5, 30, 0}}, 2, kIdentity);
    KX_GDT_leader out{};
    gdt::leader_from_host(leader, &out);
    ASSERT_EQ(out.num_points, 2);
    EXPECT_EQ(p3(out.points[0]), (P3{30, 5, 0}));
    EXPECT_EQ(p3(out.points[1]), (P3{20, 0, 0}));
    KX_free(out.points);
}

// The direction is the way back along the last segment, measured in the
// leader's own axes: (-6, 8) from (10, 5) to (4, 13) is pi + atan2(8, -6)
// in the identity; rows X (0.6, 0.8) and Y (-0.8, 0.6) see it as (2.8,
// 9.6).
TEST_F(GdtLeader, DirectionFromTheLastSegmentInTheLeadersAxes) {
    struct Row {
        const double* matrix;
        double angle;
    };
    const Row rows[] = {{kIdentity, 5.355890089177974}, {kRotated, 4.428594871176362}};
    for (const Row& r : rows) {
        const unsigned int leader = host_leader({{10, 5, 0}, {4, 13, 0}}, 2, r.matrix);
        KX_GDT_leader out{};
        gdt::leader_from_host(leader, &out);
        EXPECT_NEAR(out.direction_angle, r.angle, 1e-12);
        KX_free(out.points);
    }
}

// The two-segment form reports its second segment's end and length, and no
// points; a one-segment leader reports no points.
TEST_F(GdtLeader, TwoSegmentFormAndOneSegment) {
    const unsigned int two = host_leader({{40, 50, 0}, {12.5, 30, 0}}, 2, kIdentity, [](LEADER_spec_t& s) {
        s.two_segment = 1;
        s.second_item = 4;
    });
    KX_GDT_leader out{};
    gdt::leader_from_host(two, &out);
    EXPECT_EQ(out.two_segment_form, 1);
    EXPECT_EQ(p3(out.second_segment_end), (P3{12.5, 30, 0}));
    EXPECT_DOUBLE_EQ(out.second_segment_length, 34.00367627183861);
    EXPECT_EQ(out.second_segment_item, 4);
    EXPECT_EQ(out.num_points, 0);
    EXPECT_EQ(out.points, nullptr);

    KX_GDT_leader in = record();
    in.num_points = 0;
    in.points = nullptr;
    const KX_GDT_leader one = round_trip(in);
    EXPECT_EQ(one.num_points, 0);
    EXPECT_EQ(one.points, nullptr);
    EXPECT_EQ(p3(one.first_segment_start), kStart);
    EXPECT_EQ(p3(one.first_segment_end), (P3{12.5, 30, 0}));
    EXPECT_EQ(one.two_segment_form, 0);
    EXPECT_EQ(one.second_segment_length, 0);
}

// A record that cannot be a leader is refused before anything is built;
// a tag that is no leader leaves the caller's record as it was.
TEST_F(GdtLeader, RefusalsBuildNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::function<void(KX_GDT_leader&)> spoil;
        int code;
    };
    const Row rows[] = {
        {"negative count", [](KX_GDT_leader& r) { r.num_points = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"no points", [](KX_GDT_leader& r) { r.points = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"attach point", [nan](KX_GDT_leader& r) { r.attach_point[2] = nan; }, HOST_ERR_BAD_ARGUMENT},
        {"arrow angle", [](KX_GDT_leader& r) { r.arrow_angle = std::numeric_limits<double>::infinity(); },
         HOST_ERR_BAD_ARGUMENT},
        {"a point", [this, nan](KX_GDT_leader&) { points_[2][0] = nan; }, HOST_ERR_BAD_ARGUMENT},
        {"dead object", [this](KX_GDT_leader&) { host::objects::destroy(line_); }, HOST_ERR_DEAD_TAG},
    };
    for (const Row& r : rows) {
        hc::reset();
        SetUp();
        points_[2][0] = 86;
        KX_GDT_leader in = record();
        r.spoil(in);
        const std::size_t before = blocks();
        LEADER_spec_t spec{};
        EXPECT_EQ(leader_code([&] { gdt::leader_to_host(in, kIdentity, &spec); }), r.code) << r.what;
        EXPECT_EQ(spec.segments, nullptr) << r.what;
        EXPECT_EQ(spec.points, nullptr) << r.what;
        EXPECT_EQ(blocks(), before) << r.what;
    }
    KX_GDT_leader out = record();
    const std::size_t before = blocks();
    EXPECT_EQ(leader_code([&] { gdt::leader_from_host(owner_, &out); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(leader_code([&] { gdt::leader_from_host(line_, &out); }), HOST_ERR_DEAD_TAG);  // destroyed above
    EXPECT_EQ(out.points, record().points);
    EXPECT_EQ(out.num_points, 3);
    EXPECT_EQ(blocks(), before);
}

// A host error at any call of either conversion: every block is given back
// and the caller's record is untouched.
TEST_F(GdtLeader, AHostErrorAtAnyCallLeavesNoBlock) {
    const auto walk = [](const std::function<void()>& run) {
        hc::set_journal(true);
        hc::clear_journal();
        run();
        std::vector<std::string> names;
        for (const auto& c : hc::journal()) names.push_back(c.name);
        hc::set_journal(false);
        int injected = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            // Releases keep their blocks when they fail: not a path to walk.
            if (name == "SM_free" || name.rfind("LEADER_free_spec", 0) == 0 || name.rfind("ERROR_", 0) == 0)
                continue;
            int nth = 0;
            for (std::size_t k = 0; k <= i; ++k) nth += names[k] == name ? 1 : 0;
            hc::raise_on(name.c_str(), 670099, nth);
            const std::size_t before = blocks();
            EXPECT_EQ(leader_code(run), 670099) << name << " #" << nth;
            EXPECT_EQ(blocks(), before) << name << " #" << nth;
            hc::clear_scripts();
            ++injected;
        }
        EXPECT_GT(injected, 5);
    };
    const KX_GDT_leader in = record();
    walk([&] {
        LEADER_spec_t spec{};
        gdt::leader_to_host(in, kRotated, &spec);
        LEADER_free_spec(&spec);
    });
    LEADER_spec_t spec{};
    gdt::leader_to_host(in, kRotated, &spec);
    const unsigned int leader = create(spec);
    LEADER_free_spec(&spec);
    KX_GDT_leader out{};
    walk([&] {
        KX_GDT_leader mine{};
        gdt::leader_from_host(leader, &mine);
        KX_free(mine.points);
    });
    gdt::leader_from_host(leader, &out);
    EXPECT_EQ(out.num_points, 3);
    KX_free(out.points);
}

}  // namespace

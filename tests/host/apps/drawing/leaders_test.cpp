// Leaders of the drafting library: standard segments laid through points
// and joined, the origin point at the object, what a leader keeps (its
// segments' end points, settings and orientation matrix), the refusals,
// undo, deletion with its instance and the part file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/apps/drawing/product_defs.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/host_test.h"

namespace {

namespace fs = std::filesystem;
using P3 = std::array<double, 3>;

int leader_raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

P3 at(const double p[3]) { return {p[0], p[1], p[2]}; }

// A part with a product definition instance at (100, 60, 0) to own the
// leaders, and a line for them to point at.
class Leaders : public HostTest {
protected:
    static constexpr P3 kStart{100, 60, 0};           // where the leaders leave the instance
    static constexpr P3 kFar{71, 44, 0};              // the point next to the annotation
    static constexpr P3 kNear{38, 47, 0};             // the point next to the object
    static constexpr P3 kTip{12.5, 30, 0};            // on the line
    static constexpr double kTilted[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};

    void SetUp() override {
        HostTest::SetUp();
        part_ = host::parts::create("leaders.prt");
        CONTEXT_set_work_part(part_);
        SMSP_PD_data_t d;
        SMSP_PD_init_pd_data(&d);
        d.name = TEXT_create_string("BRACKET");
        pd_ = SMSP_PD_create(&d, part_);
        SMSP_PD_free_pd_data(&d);
        SMSP_INST_creation_data_t c;
        SMSP_INST_init_creation_data(&c, pd_);
        std::copy(kStart.begin(), kStart.end(), c.origin);
        instance_ = SMSP_PD_create_instance(pd_, &c);
        const double ends[6] = {0, 20, 0, 25, 40, 0};
        ES_create_line_in_part(part_, ends, &line_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
        HostTest::TearDown();
    }

    // Settings of a three-segment leader through kNear and kFar (listed
    // from the object back) to kTip on the line, with a dot at its end and
    // every tolerancing setting given.
    void lay(LEADER_spec_t& spec) const {
        LEADER_init_default_spec(&spec);
        std::copy(kTilted, kTilted + 9, spec.orientation);
        spec.n_segments = 3;
        spec.n_points = 2;
        spec.points = static_cast<double*>(SM_alloc(6 * sizeof(double)));
        const double points[6] = {kNear[0], kNear[1], kNear[2], kFar[0], kFar[1], kFar[2]};
        std::copy(points, points + 6, spec.points);
        LEADER_init_standard_segments(&spec);
        LEADER__create_standard_attach_points(&spec, 3);
        LEADER_segment_t& last = spec.segments[2];
        LEADER_create_origin_point(line_, 0, kTip.data(), &last.points[last.n_points - 1]);
        last.terminator = 3;
        spec.flag_a = 1;
        spec.flag_b = 7;
        spec.value_a = 0.35;
        spec.dot_size = 1.7;
        spec.arrow_length = 4.5;
        spec.arrow_angle = 24;
        spec.value_b = -2.25;
        spec.second_item = 9;
        spec.words_a[0] = 11, spec.words_a[2] = -3;
        spec.words_b[1] = 0x5a5a;
    }
    unsigned int create(const LEADER_spec_t& spec) const {
        const LEADER_point_t start{instance_, 0, {kStart[0], kStart[1], kStart[2]}, 1, 0};
        return LEADER_create(instance_, &spec, &start);
    }
    unsigned int made() const {
        LEADER_spec_t spec;
        lay(spec);
        const unsigned int leader = create(spec);
        LEADER_free_spec(&spec);
        return leader;
    }
    static std::array<P3, 2> ends(unsigned int leader, int segment) {
        double a[3], b[3];
        LEADER_ask_segment_end_points(leader, segment, a, b);
        return {at(a), at(b)};
    }
    // Everything the leader keeps, as read back.
    void expect_as_made(unsigned int leader) const {
        EXPECT_EQ(ends(leader, 1), (std::array<P3, 2>{kStart, kFar}));
        EXPECT_EQ(ends(leader, 2), (std::array<P3, 2>{kFar, kNear}));
        EXPECT_EQ(ends(leader, 3), (std::array<P3, 2>{kNear, kTip}));
        LEADER_spec_t spec;
        LEADER_ask_spec(leader, &spec);
        ASSERT_EQ(spec.n_segments, 3);
        EXPECT_EQ(spec.segments[2].points[1].object, line_);
        EXPECT_EQ(spec.segments[2].terminator, 3);
        EXPECT_EQ(spec.segments[0].terminator, 0);
        EXPECT_EQ(spec.attachment, 3);
        EXPECT_EQ(spec.flag_a, 1);
        EXPECT_EQ(spec.flag_b, 7);
        EXPECT_EQ(spec.value_a, 0.35);
        EXPECT_EQ(spec.dot_size, 1.7);
        EXPECT_EQ(spec.arrow_length, 4.5);
        EXPECT_EQ(spec.arrow_angle, 24);
        EXPECT_EQ(spec.value_b, -2.25);
        EXPECT_EQ(spec.second_item, 9);
        EXPECT_EQ(spec.words_a[0], 11);
        EXPECT_EQ(spec.words_a[2], -3);
        EXPECT_EQ(spec.words_b[1], 0x5a5a);
        EXPECT_EQ(spec.two_segment, 0);
        LEADER_free_spec(&spec);
        unsigned int matrix = 0;
        ES_ask_matrix_tag_of_entity(leader, &matrix);
        ASSERT_NE(matrix, 0u);
        double rows[9];
        ES_ask_elements_of_matrix(matrix, rows);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i], kTilted[i]) << i;
    }

    unsigned int part_ = 0, pd_ = 0, instance_ = 0, line_ = 0;
    fs::path dir_;
};

// The points run from the object back: segment 1 ends at the last point,
// segment 2 at the first; the joins start each segment where the one before
// ends, and the last one ends at the origin point on the line.
TEST_F(Leaders, StandardSegmentsRunThroughThePointsBackwardsToTheOriginPoint) {
    const unsigned int leader = made();
    expect_as_made(leader);
    double origin[3], end[3];
    int setting = -1;
    LEADER_ask_points(leader, origin, end, &setting);
    EXPECT_EQ(at(origin), kStart);
    EXPECT_EQ(at(end), kTip);
    EXPECT_EQ(setting, 0);
}

// A product definition's one-segment leader reads as one segment from its
// origin to its end.
TEST_F(Leaders, OneSegmentLeaderRunsFromTheStartRecord) {
    LEADER_spec_t spec;
    LEADER_init_default_spec(&spec);
    LEADER_point_t end{0, instance_, {17.5, -4, 2}, 1, 0};
    LEADER_segment_t segment{1, &end, 2, 0};
    spec.n_segments = 1;
    spec.segments = &segment;
    const unsigned int leader = create(spec);
    EXPECT_EQ(ends(leader, 1), (std::array<P3, 2>{kStart, P3{17.5, -4, 2}}));
    EXPECT_EQ(leader_raised([&] { ends(leader, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(leader_raised([&] { ends(leader, 0); }), HOST_ERR_BAD_ARGUMENT);
}

// Each refusal raises its code and makes nothing; the last value allowed
// passes.
TEST_F(Leaders, RefusalsMakeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::function<void(LEADER_spec_t&)> spoil;
        int code;
    };
    const Row rows[] = {
        {"terminator 4", [](LEADER_spec_t& s) { s.segments[2].terminator = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"terminator -1", [](LEADER_spec_t& s) { s.segments[0].terminator = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"attachment 5", [](LEADER_spec_t& s) { s.attachment = 5; }, HOST_ERR_BAD_ARGUMENT},
        {"two-segment form of three", [](LEADER_spec_t& s) { s.two_segment = 1; }, HOST_ERR_BAD_ARGUMENT},
        {"arrow length", [nan](LEADER_spec_t& s) { s.arrow_length = nan; }, HOST_ERR_BAD_ARGUMENT},
        {"orientation", [nan](LEADER_spec_t& s) { s.orientation[4] = nan; }, HOST_ERR_BAD_ARGUMENT},
        {"a joint", [nan](LEADER_spec_t& s) { s.segments[1].points[0].point[1] = nan; }, HOST_ERR_BAD_ARGUMENT},
        {"empty segment", [](LEADER_spec_t& s) { s.segments[1].n_points = 0; }, HOST_ERR_BAD_ARGUMENT},
        {"terminator 3, attachment 4", [](LEADER_spec_t& s) { s.attachment = 4; }, 0},
    };
    for (const Row& r : rows) {
        LEADER_spec_t spec;
        lay(spec);
        r.spoil(spec);
        const int before = host::product_defs::live_leaders();
        const std::size_t objects = host::objects::live_objects().size();
        unsigned int leader = 0;
        EXPECT_EQ(leader_raised([&] { leader = create(spec); }), r.code) << r.what;
        LEADER_free_spec(&spec);
        if (r.code != 0) {
            EXPECT_EQ(host::product_defs::live_leaders(), before) << r.what;
            EXPECT_EQ(host::objects::live_objects().size(), objects) << r.what;
        } else {
            EXPECT_NE(leader, 0u);
        }
    }
}

// Laying and joining check their settings first: nothing is laid or
// changed by a refusal, and a host fault halfway through gives every block
// back.
TEST_F(Leaders, LayingRefusesBadSettingsAndLeavesNothing) {
    const std::size_t blocks = host::control::live_blocks();
    double two[6] = {1, 2, 3, 4, 5, 6};
    struct Row {
        const char* what;
        int n_segments, n_points;
        double* points;
        int code;
    };
    double bad[3] = {1, std::numeric_limits<double>::infinity(), 0};
    const Row rows[] = {
        {"no segment", 0, 0, nullptr, HOST_ERR_BAD_ARGUMENT},
        {"a point short", 3, 1, two, HOST_ERR_BAD_ARGUMENT},
        {"points missing", 3, 2, nullptr, HOST_ERR_NULL_ARGUMENT},
        {"a point not finite", 2, 1, bad, HOST_ERR_BAD_ARGUMENT},
    };
    for (const Row& r : rows) {
        LEADER_spec_t spec;
        LEADER_init_default_spec(&spec);
        spec.n_segments = r.n_segments;
        spec.n_points = r.n_points;
        spec.points = r.points;
        EXPECT_EQ(leader_raised([&] { LEADER_init_standard_segments(&spec); }), r.code) << r.what;
        EXPECT_EQ(spec.segments, nullptr) << r.what;
    }
    EXPECT_EQ(host::control::live_blocks(), blocks);

    LEADER_spec_t spec;
    LEADER_init_default_spec(&spec);
    spec.n_segments = 3;
    spec.n_points = 2;
    spec.points = two;
    host::control::raise_on("SM_alloc", HOST_ERR_NO_MEMORY, 3);
    EXPECT_EQ(leader_raised([&] { LEADER_init_standard_segments(&spec); }), HOST_ERR_NO_MEMORY);
    host::control::clear_scripts();
    EXPECT_EQ(spec.segments, nullptr);
    EXPECT_EQ(host::control::live_blocks(), blocks);

    LEADER_init_standard_segments(&spec);
    EXPECT_EQ(leader_raised([&] { LEADER_init_standard_segments(&spec); }), HOST_ERR_BAD_ARGUMENT);  // laid already
    for (int attachment : {0, 5, -2})
        EXPECT_EQ(leader_raised([&] { LEADER__create_standard_attach_points(&spec, attachment); }),
                  HOST_ERR_BAD_ARGUMENT)
            << attachment;
    EXPECT_EQ(spec.attachment, 0);
    EXPECT_EQ(spec.segments[1].points[0].kind, 0);  // not joined
    LEADER__create_standard_attach_points(&spec, 1);
    EXPECT_EQ(spec.attachment, 1);
    EXPECT_EQ(at(spec.segments[1].points[0].point), (P3{4, 5, 6}));
    EXPECT_EQ(at(spec.segments[2].points[0].point), (P3{1, 2, 3}));
    spec.points = nullptr;  // the test's own array
    spec.n_points = 0;
    LEADER_free_spec(&spec);
    EXPECT_EQ(host::control::live_blocks(), blocks);

    LEADER_point_t origin{};
    const double p[3] = {3, 4, 5};
    const unsigned int gone = host::objects::create({OM_CLASS_RM_ENTITY, 3, 0, part_});
    host::objects::destroy(gone);
    EXPECT_EQ(leader_raised([&] { LEADER_create_origin_point(gone, 0, p, &origin); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(leader_raised([&] { LEADER_create_origin_point(line_, 0, bad, &origin); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(leader_raised([&] { LEADER_create_origin_point(line_, 0, nullptr, &origin); }), HOST_ERR_NULL_ARGUMENT);
    LEADER_create_origin_point(0, 0, p, &origin);
    EXPECT_EQ(origin.object, 0u);
    EXPECT_EQ(at(origin.point), (P3{3, 4, 5}));
}

// The two-segment form needs exactly two segments.
TEST_F(Leaders, TwoSegmentFormOfTwoSegments) {
    LEADER_spec_t spec;
    LEADER_init_default_spec(&spec);
    spec.n_segments = 2;
    spec.n_points = 1;
    spec.points = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    spec.points[0] = 40, spec.points[1] = 50, spec.points[2] = 0;
    LEADER_init_standard_segments(&spec);
    LEADER__create_standard_attach_points(&spec, 2);
    LEADER_create_origin_point(line_, 0, kTip.data(), &spec.segments[1].points[1]);
    spec.two_segment = 1;
    spec.second_item = 4;
    const unsigned int leader = create(spec);
    LEADER_free_spec(&spec);
    LEADER_spec_t back;
    LEADER_ask_spec(leader, &back);
    EXPECT_EQ(back.two_segment, 1);
    EXPECT_EQ(back.second_item, 4);
    LEADER_free_spec(&back);
    EXPECT_EQ(ends(leader, 2), (std::array<P3, 2>{P3{40, 50, 0}, kTip}));
}

// Undo takes a leader and its matrix away; deleting the instance deletes
// both; reading its settings gives every block back.
TEST_F(Leaders, UndoAndDeletionTakeTheMatrixAlong) {
    const std::size_t blocks = host::control::live_blocks();
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "leader", &status);
    ASSERT_EQ(status, 0);
    const unsigned int leader = made();
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(leader, &matrix);
    EXPECT_TRUE(host::objects::is_alive(matrix));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "leader"), 0);
    EXPECT_FALSE(host::objects::is_alive(leader));
    EXPECT_FALSE(host::objects::is_alive(matrix));
    EXPECT_EQ(host::product_defs::live_leaders(), 0);

    const unsigned int again = made();
    ES_ask_matrix_tag_of_entity(again, &matrix);
    SMSP_INST_delete(instance_);
    EXPECT_FALSE(host::objects::is_alive(again));
    EXPECT_FALSE(host::objects::is_alive(matrix));
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

// Saved and opened again, the leader keeps its segments, settings and
// matrix.
TEST_F(Leaders, KeptInThePartFile) {
    const unsigned int leader = made();
    SMSP_INST_add_leader(instance_, leader);
    dir_ = fs::path(::testing::TempDir()) / ("leaders_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const unsigned int part = save_and_reopen(part_, (dir_ / "leaders.prt").string());
    ASSERT_NE(part, 0u);
    unsigned int* pds = nullptr;
    int n = 0;
    SMSP_PD_ask_product_definitions(part, 50, &n, &pds);
    ASSERT_EQ(n, 1);
    unsigned int* instances = nullptr;
    SMSP_PD_ask_instances(pds[0], &n, &instances);
    ASSERT_EQ(n, 1);
    unsigned int* leaders = nullptr;
    SMSP_INST_ask_leaders(instances[0], &n, &leaders);
    ASSERT_EQ(n, 1);
    line_ = 0;
    LEADER_spec_t spec;
    LEADER_ask_spec(leaders[0], &spec);
    line_ = spec.segments[2].points[1].object;
    LEADER_free_spec(&spec);
    EXPECT_EQ(host::objects::require(line_).type, 3);  // the line read back
    expect_as_made(leaders[0]);
    SM_free(pds);
    SM_free(instances);
    SM_free(leaders);
}

}  // namespace

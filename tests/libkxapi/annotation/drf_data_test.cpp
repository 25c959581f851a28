// Annotation data and callouts through the interface, on the holed block's
// drawing: a diameter dimension of the upper rim in the top view (scale
// 0.5, the hole's centre at (100, 200), radius 5 there) with its text at
// (108, 206) lies along (0.8, 0.6): its line from (96, 197) to (104, 203),
// its arc an eighth of a turn about atan2(0.6, 0.8). Callouts built by the
// host's builder from notes: rows, members, the controlling member, the
// bad rows (1175155) and the null outputs by position. Queries leave the
// model as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/callouts.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "libkxapi/core/kx_session.h"
#include "kx_core.h"
#include "kx_part.h"
#include "tests/libkxapi/annotation/drf_fixture.h"

namespace {

namespace hc = host::control;
constexpr double kPi = std::numbers::pi;
constexpr int kBadRow = 1175155;

// One answer of the walk together with the state needed to ask for the next one. The members start
// at zero, so a default Datum is the start of a walk; status starts at -1, so a Datum that no call
// has filled cannot pass for a success.
struct Datum {
    int status = -1, flag = 0, type = 0, form = 0, segments = 0;
    std::array<int, KX_DRF_ANN_DATA_SIZE> block{};
    std::array<double, 3> origin{};
    // What this holds depends on type: for the dimension below it is the direction of the line
    // (about 0.6435 rad), the radius of the arc (5), or the direction of an arrow.
    double radius_angle = 0;
};

// Adds the diameter dimension to the drawing of the base fixture. The base SetUp has to run first,
// because the dimension is attached to its rim and its top view.
class DrfDataTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}};
        const dimension_text none{nullptr, 0, nullptr};
        const double origin[3] = {108, 206, 0};
        ASSERT_EQ(KX_DRF_create_diameter_dim(&a, &none, origin, &dimension), 0);
    }
    // Works on a copy of the datum it continues from. The earlier datum keeps its own block, so
    // the tests can still ask for its segments, or resume from it, after the walk has moved on.
    static Datum next(tag annotation, const Datum& from,
                      std::array<int, KX_DRF_ANN_SEARCH_MASK_SIZE> mask = {1, 1, 1}) {
        Datum d = from;
        // The flag and block go in as the previous call left them and come back updated, so they
        // must be handed on together and untouched between calls.
        d.status = KX_DRF_ask_ann_data(&annotation, mask.data(), &d.flag, d.block.data(), &d.type, &d.form, &d.segments,
                                       d.origin.data(), &d.radius_angle);
        return d;
    }
    static std::vector<Datum> walk(tag annotation) {
        std::vector<Datum> out;
        // Stops at the first bad status, at flag 0, or after 20 data, so a walk that never ended
        // would show as a wrong count and not hang the run. A failing status is not returned:
        // callers see it only as fewer data, which is why they check the size before indexing.
        for (Datum d = next(annotation, Datum{}); d.status == 0 && d.flag == 1 && out.size() < 20;
             d = next(annotation, d))
            out.push_back(d);
        return out;
    }
    static tag note(double x) {
        const char* texts[] = {"CALLOUT MEMBER"};
        const double at[3] = {x, 260, 0};
        tag t = NULL_TAG;
        // EXPECT and not ASSERT, since a fatal gtest assertion needs a function returning void.
        EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &t), 0);
        return t;
    }
    tag dimension = NULL_TAG;
};

// Compares as many values as the list holds, so got must have at least that many. The index has
// already moved on when the message is written, hence i - 1 to name the value that differed.
void expect_near(const double* got, std::initializer_list<double> want, const char* what) {
    int i = 0;
    for (double v : want) EXPECT_NEAR(got[i++], v, 1e-9) << what << " " << i - 1;
}

TEST_F(DrfDataTest, ADimensionAnswersItsSegmentsFromItsGeometry) {
    // The text lies (8, 6) from the centre (100, 200), a distance of 10, which gives the direction
    // (0.8, 0.6). Times the radius 5 that is (4, 3), taken off and added to the centre for the two
    // ends of the line.
    const double out = std::atan2(0.6, 0.8);
    const std::vector<Datum> data = walk(dimension);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].type, KX_DRF_ANN_DATA_LINE);
    EXPECT_EQ(data[0].segments, 1);
    expect_near(data[0].origin.data(), {96, 197, 0}, "line origin");
    EXPECT_NEAR(data[0].radius_angle, out, 1e-9);
    // Segments are counted from 1, unlike the rows of a callout, which are counted from 0.
    const int first = 1;
    double ends[4] = {};
    EXPECT_EQ(KX_DRF_ask_ann_line_seg_ends(&first, data[0].block.data(), ends), 0);
    expect_near(ends, {96, 197, 104, 203}, "line ends");

    EXPECT_EQ(data[1].type, KX_DRF_ANN_DATA_ARC);
    expect_near(data[1].origin.data(), {100, 200, 0}, "centre");
    EXPECT_NEAR(data[1].radius_angle, 5, 1e-9);
    double angles[2] = {};
    EXPECT_EQ(KX_DRF_ask_ann_arc_seg_angles(&first, data[1].block.data(), angles), 0);
    // The eighth of a turn is pi / 4, split evenly about the direction: from about 0.251 to 1.036
    // rad.
    expect_near(angles, {out - kPi / 8, out + kPi / 8}, "arc angles");

    EXPECT_EQ(data[2].type, KX_DRF_ANN_DATA_ARROW);
    EXPECT_EQ(data[3].type, KX_DRF_ANN_DATA_ARROW);
    expect_near(data[3].origin.data(), {96, 197, 0}, "second arrow");
    // This arrow sits at the start of the line and points away from the centre, so its direction
    // is turned by half a turn, to about 3.785 rad.
    EXPECT_NEAR(data[3].radius_angle, out + kPi, 1e-9);
    // After the last datum the walk says so.
    const Datum end = next(dimension, data[3]);
    EXPECT_EQ(end.status, 0);
    // The flag went in as 1, copied from the last datum, so the 0 was written by this call. The
    // end of the walk is told by the flag and not by an error status.
    EXPECT_EQ(end.flag, 0);
    EXPECT_EQ(end.type, 0);
}

TEST_F(DrfDataTest, HostErrorsOfTheWalkAreTheStatusAndAcknowledged) {
    const tag model_line = line(3, 4, 11, 19);
    const Datum d = next(model_line, Datum{});
    EXPECT_EQ(d.status, HOST_ERR_WRONG_CLASS);
    const std::vector<int> acknowledged = hc::acknowledged_codes();
    // Searches the list for the code, so other acknowledged codes may stand beside it.
    EXPECT_NE(std::find(acknowledged.begin(), acknowledged.end(), HOST_ERR_WRONG_CLASS), acknowledged.end());
    // Before the session too: no initialisation check.
    Datum walked = walk(dimension).front();
    kx_reset_session_for_tests();
    ASSERT_FALSE(KX_is_initialized());
    EXPECT_EQ(next(dimension, Datum{}).block, walked.block);
}

// Has to outlive the call that fills it, as the handler jumps through it. It is shared, so calls
// of under_handler must not nest.
std::jmp_buf g_jump;

// A segment inquiry under a handler of the caller's own: its status, or the
// code of a host error that jumped back. Nothing here has a destructor.
int under_handler(int (*inquiry)(const int*, const int*, double*), int segment, const int* block, double* out) {
    // Set after setjmp and read after the jump back; a plain local changed in between would have
    // an indeterminate value there.
    static volatile int handler = -1;
    if (setjmp(g_jump) == 0) {
        handler = KX_ERROR_set_handler(g_jump);
        const int st = inquiry(&segment, block, out);
        // Cancelled on both ways out. A handler left set would jump into a function that has
        // already returned, which is undefined behaviour.
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    KX_ERROR_cancel_handler(handler);
    return KX_ERROR_ask_failure_code();
}

// The segment inquiries arm no frame: a segment out of range goes to the
// caller's handler.
TEST_F(DrfDataTest, SegmentRefusalsGoToTheCallersHandler) {
    const std::vector<Datum> data = walk(dimension);
    ASSERT_EQ(data.size(), 4u);
    double out[4] = {};
    struct Case {
        const char* name;
        int (*inquiry)(const int*, const int*, double*);
        int segment;
        const int* block;
        int code;
    };
    // The first case is the control: a valid segment gives 0 through the same handler. The cases
    // that mix kinds use segment 1, so the refusal comes from the kind of datum in the block and
    // not from the number.
    const Case cases[] = {
        {"line 1 of 1", KX_DRF_ask_ann_line_seg_ends, 1, data[0].block.data(), 0},
        {"line 2 of 1", KX_DRF_ask_ann_line_seg_ends, 2, data[0].block.data(), HOST_ERR_BAD_ARGUMENT},
        {"line 0", KX_DRF_ask_ann_line_seg_ends, 0, data[0].block.data(), HOST_ERR_BAD_ARGUMENT},
        {"line of the arc", KX_DRF_ask_ann_line_seg_ends, 1, data[1].block.data(), HOST_ERR_BAD_ARGUMENT},
        {"arc 2 of 1", KX_DRF_ask_ann_arc_seg_angles, 2, data[1].block.data(), HOST_ERR_BAD_ARGUMENT},
        {"arc of an arrow", KX_DRF_ask_ann_arc_seg_angles, 1, data[2].block.data(), HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) EXPECT_EQ(under_handler(c.inquiry, c.segment, c.block, out), c.code) << c.name;
}

// A null argument is refused by its position, without a host call.
TEST_F(DrfDataTest, SegmentInquiriesRefuseNullsByPosition) {
    const std::vector<Datum> data = walk(dimension);
    ASSERT_EQ(data.size(), 4u);
    const int one = 1;
    double out[4] = {};
    using Inquiry = int (*)(const int*, const int*, double*);
    for (Inquiry inquiry : {Inquiry{KX_DRF_ask_ann_line_seg_ends}, Inquiry{KX_DRF_ask_ann_arc_seg_angles}}) {
        // Each inquiry gets a datum of its own kind, so that the valid call closing the pass can
        // succeed.
        const int* block = data[inquiry == KX_DRF_ask_ann_line_seg_ends ? 0 : 1].block.data();
        hc::set_journal(true);
        hc::clear_journal();
        // The code is 1105003 plus the position of the argument: 1105004 for the first, 1105006
        // for the third.
        EXPECT_EQ(inquiry(nullptr, block, out), 1105004);
        EXPECT_EQ(inquiry(&one, nullptr, out), 1105005);
        EXPECT_EQ(inquiry(&one, block, nullptr), 1105006);
        // The journal must be read before the valid call below, so that it covers the three
        // refused calls alone.
        EXPECT_TRUE(hc::calls("du111_").empty());
        EXPECT_TRUE(hc::calls("es2622_").empty());
        EXPECT_EQ(inquiry(&one, block, out), 0);
        hc::set_journal(false);
    }
}

class DrfCalloutTest : public DrfDataTest {
protected:
    void SetUp() override {
        DrfDataTest::SetUp();
        // The notes stand 17 apart, at x = 20, 37, 54, 71 and 88.
        for (int i = 0; i < 5; ++i) notes.push_back(note(20.0 + 17 * i));
        // Rows of three, one and two members: the lengths differ, so a mixed-up row shows in its
        // count as well. The last argument names the controlling member, which is also a member of
        // the third row.
        callout = host::annotation::build_callout(
            {{{notes[0], notes[1], notes[2]}, {notes[3]}, {dimension, notes[4]}}, dimension});
    }
    std::vector<tag> notes;
    tag callout = NULL_TAG;
};

TEST_F(DrfCalloutTest, RowsAndMembersReadBackAsBuilt) {
    tag c = NULL_TAG, controlling = NULL_TAG;
    EXPECT_EQ(KX_DRF_ask_callout_of_annotation(notes[3], &c), 0);
    EXPECT_EQ(c, callout);
    EXPECT_EQ(KX_DRF_ask_controlling_member_of_callout(callout, &controlling), 0);
    EXPECT_EQ(controlling, dimension);
    int rows = 0;
    EXPECT_EQ(KX_DRF_ask_number_rows_in_callout(callout, &rows), 0);
    ASSERT_EQ(rows, 3);
    const std::vector<std::vector<tag>> want{{notes[0], notes[1], notes[2]}, {notes[3]}, {dimension, notes[4]}};
    for (int r = 0; r < rows; ++r) {
        int n = -1;
        tag* members = nullptr;
        EXPECT_EQ(KX_DRF_ask_callout_row_members(callout, r, &n, &members), 0);
        EXPECT_EQ(std::vector<tag>(members, members + n), want[static_cast<std::size_t>(r)]) << r;
        // The array of each row belongs to the caller and is released with KX_free.
        KX_free(members);
    }
    // An annotation of no callout: the null tag.
    c = callout;
    EXPECT_EQ(KX_DRF_ask_callout_of_annotation(note(150), &c), 0);
    // The variable held the callout before the call, so the null tag is an answer and not a
    // leftover.
    EXPECT_EQ(c, NULL_TAG);
}

TEST_F(DrfCalloutTest, RowsOutsideTheCalloutAreRefused) {
    // Counted before the first inquiry, so the final comparison shows that refused rows leave no
    // block behind and that the good row's block was freed.
    const std::size_t blocks = hc::live_blocks();
    // With three rows, 3 is one past the last and -1 is below the first. Row 2 comes last and must
    // still answer after the two refusals.
    for (int row : {3, -1, 2}) {
        SCOPED_TRACE(row);
        int n = -1;
        // A non-null pointer that is never followed: finding null afterwards proves that the
        // refusal cleared the output. The -1 in n serves the same end.
        tag* members = reinterpret_cast<tag*>(this);
        const int st = KX_DRF_ask_callout_row_members(callout, row, &n, &members);
        if (row == 2) {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(n, 2);
            KX_free(members);
            continue;
        }
        EXPECT_EQ(st, kBadRow);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(members, nullptr);
    }
    EXPECT_EQ(hc::live_blocks(), blocks);
}

TEST_F(DrfCalloutTest, NullOutputsAreRefusedByTheirPosition) {
    tag t = NULL_TAG;
    int n = 0;
    tag* members = nullptr;
    struct Case {
        const char* name;
        std::function<int()> call;
        int code;
    };
    // Here too the code follows the position, so the fourth argument gives 1105007. The last two
    // cases pass valid outputs but a tag of the wrong class, and the host's error comes back as
    // the status with no handler set.
    const Case cases[] = {
        {"callout of annotation", [&] { return KX_DRF_ask_callout_of_annotation(notes[0], nullptr); }, 1105005},
        {"controlling member", [&] { return KX_DRF_ask_controlling_member_of_callout(callout, nullptr); }, 1105005},
        {"row count", [&] { return KX_DRF_ask_number_rows_in_callout(callout, nullptr); }, 1105005},
        {"member count", [&] { return KX_DRF_ask_callout_row_members(callout, 0, nullptr, &members); }, 1105006},
        {"members", [&] { return KX_DRF_ask_callout_row_members(callout, 0, &n, nullptr); }, 1105007},
        {"not a callout", [&] { return KX_DRF_ask_number_rows_in_callout(notes[0], &n); }, HOST_ERR_WRONG_CLASS},
        {"not an annotation", [&] { return KX_DRF_ask_callout_of_annotation(callout, &t); }, HOST_ERR_WRONG_CLASS},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.name;
    // No initialisation check.
    kx_reset_session_for_tests();
    ASSERT_FALSE(KX_is_initialized());
    EXPECT_EQ(KX_DRF_ask_number_rows_in_callout(callout, &n), 0);
    EXPECT_EQ(n, 3);
}

// Every query leaves the part unmodified and sets no undo mark.
TEST_F(DrfCalloutTest, QueriesLeaveTheModelAsItWas) {
    // Building the drawing has changed the part, so it is saved first; otherwise the modified
    // state at the end would say nothing about the queries.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part));
    // The set-up may leave marks of its own, so the count is compared with this one and not with
    // zero.
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const std::vector<Datum> data = walk(dimension);
    ASSERT_FALSE(data.empty());
    const int one = 1;
    double out[4];
    EXPECT_EQ(KX_DRF_ask_ann_line_seg_ends(&one, data[0].block.data(), out), 0);
    EXPECT_EQ(KX_DRF_ask_ann_arc_seg_angles(&one, data[1].block.data(), out), 0);
    tag t = NULL_TAG;
    int n = 0;
    tag* members = nullptr;
    EXPECT_EQ(KX_DRF_ask_callout_of_annotation(notes[1], &t), 0);
    EXPECT_EQ(KX_DRF_ask_controlling_member_of_callout(callout, &t), 0);
    EXPECT_EQ(KX_DRF_ask_number_rows_in_callout(callout, &n), 0);
    EXPECT_EQ(KX_DRF_ask_callout_row_members(callout, 0, &n, &members), 0);
    KX_free(members);
    EXPECT_FALSE(KX_PART_is_modified(part));
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

}  // namespace

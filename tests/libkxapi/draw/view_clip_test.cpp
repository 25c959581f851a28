// The view clipping session: a view bounded by 0..100 x 0..50 cuts the
// caller's points, polylines and arcs.
#include <cmath>
#include <numbers>

#include <array>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_ops.h"
#include "host/store/entities/curve_entities.h"
#include "host/apps/drawing/member_views.h"
#include "host/store/entities/wcs.h"
#include "kx_codes.h"
#include "kx_draw_boundary.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_view_clip.h"

namespace {

// Runs clipping sessions on drawing views and compares the answers with hand-worked geometry.
// Begin hands out a context for one view, clip calls pass that view and context with a curve, and
// end closes the session. A point answers 1 inside or on the boundary and 0 outside; a polyline or
// arc answers 2 with pieces when it is cut, and 0 with no pieces when it is not. Pieces and
// context are the caller's to free, the context after end. One fixture bounds its view by a
// rectangle, the other by a chain of curves.
constexpr double kPi = std::numbers::pi;

// Opens the session before the test body, so a test starts with a ready view and context. A test
// that closes the session itself sets ctx to null to keep TearDown away from it.
class ViewClipTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        d = drawing("CLIP");
        const double ref[2] = {150, 120};
        // The order is low x, high x, low y, high y.
        const double clip[4] = {0, 100, 0, 50};
        view = host::drawing::make_member_view(d, "CLIPPED", 1, ref, clip, 1.0, false);
        // Must come before begin: BeginRefusesViewsItCannotClip expects a refusal for a view on
        // which it never makes this call.
        VIEW_set_boundary_defined(view, 1);
        ASSERT_EQ(KX_VIEW_begin_view_clipping(view, &ctx), 0);
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override {
        // ctx is null when begin failed or the test has already given the session back, so nothing
        // is ended or freed twice. End comes first because it still takes the block that KX_free
        // releases.
        if (ctx) {
            KX_VIEW_end_view_clipping(ctx, view);
            KX_free(ctx);
        }
        DrawTest::TearDown();
    }
    tag d = NULL_TAG, view = NULL_TAG;
    void* ctx = nullptr;
};

// The line runs 120 in x and is inside from 10 to 110 along it. With z rising from 0 to 4, the
// cuts lie at z = 4 * 10 / 120 = 1/3 and 4 * 110 / 120 = 11/3.
TEST_F(ViewClipTest, PolylineAcrossTheViewComesBackAsOnePieceInsideIt) {
    double pts[6] = {-10, 25, 0, 110, 25, 4};
    clip_polyline_record line{pts, 2};
    clip_polyline_record* pieces = nullptr;
    // Starting at -1 shows that the call writes both outputs.
    int n = -1, result = -1;
    ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &line, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(pieces[0].num_points, 2);
    const double* p = pieces[0].points;
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 25, 1e-12);
    EXPECT_NEAR(p[2], 1.0 / 3, 1e-12);  // z follows the cut (10 of 120 along)
    EXPECT_NEAR(p[3], 100, 1e-12);
    EXPECT_NEAR(p[4], 25, 1e-12);
    EXPECT_NEAR(p[5], 11.0 / 3, 1e-12);
    // Each piece has its own block of points, which must go before the array that holds the
    // pointers to them.
    KX_free(pieces[0].points);
    KX_free(pieces);
}

// The vertex (50, 70) is above the top edge and belongs to neither piece. Both segments that meet
// there cross y = 50 halfway between 30 and 70, so the cuts are at x = 45 and x = 55.
TEST_F(ViewClipTest, PolylineLeavingAndEnteringGivesTwoPiecesJoinedAtInnerVertices) {
    // In at (20, 10), out over the top, back in, ending inside at (90, 40).
    double pts[15] = {20, 10, 0, 40, 30, 0, 50, 70, 0, 60, 30, 0, 90, 40, 0};
    clip_polyline_record line{pts, 5};
    clip_polyline_record* pieces = nullptr;
    int n = 0, result = 0;
    ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &line, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(pieces[0].num_points, 3);  // (20,10) (40,30) (45,50)
    // Points are packed as x, y, z, so index 6 is the x of the third point, here the cut that ends
    // the piece.
    EXPECT_NEAR(pieces[0].points[6], 45, 1e-12);
    EXPECT_NEAR(pieces[0].points[7], 50, 1e-12);
    ASSERT_EQ(pieces[1].num_points, 3);  // (55,50) (60,30) (90,40)
    EXPECT_NEAR(pieces[1].points[0], 55, 1e-12);
    EXPECT_NEAR(pieces[1].points[6], 90, 1e-12);
    for (int i = 0; i < n; ++i) KX_free(pieces[i].points);
    KX_free(pieces);
}

TEST_F(ViewClipTest, WholeCurvesInsideOrOutsideAnswerOneOrZeroWithoutPieces) {
    struct Case {
        double pts[6];
        // The expected answer for the first point of pts clipped on its own. The polyline is
        // expected to answer 0 in all four cases, inside or outside, so its result alone does not
        // tell the two apart.
        int result;
    } cases[] = {{{10, 10, 0, 90, 40, 0}, 1}, {{0, 0, 0, 100, 50, 0}, 1}, {{-5, 60, 0, 120, 60, 0}, 0},
                 {{101, -1, 0, 130, 20, 0}, 0}};
    for (Case& c : cases) {
        clip_polyline_record line{c.pts, 2};
        // A pointer that is not null, and is never followed, shows that the call itself clears the
        // output; n and result start at 7 for the same reason.
        clip_polyline_record* pieces = reinterpret_cast<clip_polyline_record*>(&c);
        int n = 7, result = 7;
        ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &line, &pieces, &n, &result), 0);
        EXPECT_EQ(result, 0) << "a whole curve comes back as no pieces and result 0";
        EXPECT_EQ(n, 0);
        EXPECT_EQ(pieces, nullptr);
        int point_result = -1;
        // Only the first three numbers of pts are meant here. The corner (0, 0) answers 1, so the
        // boundary counts as inside.
        ASSERT_EQ(KX_VIEW_clip_point_to_view(view, ctx, c.pts, &point_result), 0);
        EXPECT_EQ(point_result, c.result) << c.pts[0] << "," << c.pts[1];
    }
}

// With its centre on x = 100, the circle is inside where the cosine is not positive, from pi/2 to
// 3 pi/2. That range does not pass angle 0, so one piece covers it with no joining.
TEST_F(ViewClipTest, FullCircleOnTheRightEdgeKeepsItsLeftHalf) {
    clip_arc_record circle{{100, 25, 0}, 10, 0, 2 * kPi};
    clip_arc_record* pieces = nullptr;
    int n = 0, result = 0;
    ASSERT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(pieces[0].start_angle, kPi / 2, 1e-12);
    EXPECT_NEAR(pieces[0].end_angle, 3 * kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(pieces[0].radius, 10);
    EXPECT_DOUBLE_EQ(pieces[0].center[0], 100);
    KX_free(pieces);
}

// The kept right half covers 0 to pi/2 and 3 pi/2 to 2 pi. These meet at angle 0 and come back as
// one piece whose end angle goes past 2 pi, to 5 pi/2, so that the end stays greater than the
// start.
TEST_F(ViewClipTest, CircleOnTheLeftEdgeJoinsAcrossAngleZero) {
    clip_arc_record circle{{0, 25, 0}, 10, 0, 2 * kPi};
    clip_arc_record* pieces = nullptr;
    int n = 0, result = 0;
    ASSERT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &pieces, &n, &result), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(pieces[0].start_angle, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(pieces[0].end_angle, 5 * kPi / 2, 1e-12);
    KX_free(pieces);
}

// Each table sets accepted values beside refused ones or lists refusals. A radius of 0.005 is
// refused and 0.0051 passes; equal angles are refused, and so is a negative start even when it is
// below the end.
TEST_F(ViewClipTest, ArgumentsAtTheirBounds) {
    struct Case {
        clip_arc_record arc;
        int code;
    } arcs[] = {{{{50, 25, 0}, 0.005, 0, 1}, KX_VIEW_ERR_ARC_RADIUS_SPECIFIED_TOO},
                {{{50, 25, 0}, 0.0051, 0, 1}, 0},
                {{{50, 25, 0}, 5, 2.0, 1.0}, KX_VIEW_ERR_START_ANGLE_LESS_THAN},
                {{{50, 25, 0}, 5, 1.0, 1.0}, KX_VIEW_ERR_START_ANGLE_LESS_THAN},
                {{{50, 25, 0}, 5, -0.5, 1.0}, KX_VIEW_ERR_START_ANGLE_LESS_THAN},
                {{{1.5e8, 25, 0}, 5, 0, 1}, KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING},
                {{{NAN, 25, 0}, 5, 0, 1}, KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING}};
    for (const Case& c : arcs) {
        clip_arc_record* pieces = nullptr;
        // The 9 must become 0 in each case, for the refused arcs and also for the accepted one,
        // which lies wholly inside.
        int n = 0, result = 9;
        EXPECT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &c.arc, &pieces, &n, &result), c.code)
            << c.arc.radius << " " << c.arc.start_angle << ".." << c.arc.end_angle;
        EXPECT_EQ(result, 0);
    }
    // The third point shows that z is held to the range too, and by size rather than sign. The
    // first is far outside the view, yet its call succeeds: code 0 speaks for the call, not for
    // the position.
    const double points[][3] = {{1e8, 0, 0}, {1.5e8, 0, 0}, {0, 0, -1.5e8}, {INFINITY, 0, 0}};
    const int codes[] = {0, KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING, KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING,
                         KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING};
    for (int i = 0; i < 4; ++i) {
        int result = 9;
        EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ctx, points[i], &result), codes[i]) << i;
    }
    double one[3] = {1, 1, 0};
    // A polyline needs at least two points and an array to read them from: a count of 1, a null
    // array with a count of 3 and a negative count all get the same code.
    clip_polyline_record lines[] = {{one, 1}, {nullptr, 3}, {one, -2}};
    for (const auto& l : lines) {
        clip_polyline_record* pieces = nullptr;
        int n = 0, result = 0;
        EXPECT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &l, &pieces, &n, &result),
                  KX_VIEW_ERR_INCORRECT_POLYLINE_DEFINITION_SPECIFIED);
    }
}

TEST_F(ViewClipTest, HostAnswersAreReportedAsTheyStandBelowOneThousand) {
    const double p[3] = {50, 25, 0};
    int result = 0;
    // Sets the status the named host call answers with. At 1000 the clip call turns it into an
    // error code and a result of 0, while the 7 below passes through as the result of a successful
    // call.
    host::control::return_status("DSS_PRIM_clip_point", 1000);
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ctx, p, &result), KX_VIEW_ERR_GENERAL_ERROR_DURING_CLIPPING);
    EXPECT_EQ(result, 0);
    host::control::return_status("DSS_PRIM_clip_point", 7);
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ctx, p, &result), 0);
    EXPECT_EQ(result, 7);
    // An arc the host answers 1 for: no pieces, count 0, result 0.
    host::control::return_status("DSS_PRIM_clip_arc", 1);
    // This circle would normally be cut on the right edge, so the empty answer comes from the host
    // status. n starts at 3 and result still holds 7, which shows both are written.
    clip_arc_record circle{{100, 25, 0}, 10, 0, 2 * kPi};
    clip_arc_record* pieces = nullptr;
    int n = 3;
    EXPECT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &pieces, &n, &result), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pieces, nullptr);
    host::control::return_status("DSS_PRIM_clip_arc", 1000);
    EXPECT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &pieces, &n, &result),
              KX_VIEW_ERR_GENERAL_ERROR_DURING_CLIPPING);
}

TEST_F(ViewClipTest, EndedOrForeignSessionsAreNotReady) {
    const double p[3] = {50, 25, 0};
    int result = 0;
    // A session belongs to the view it was begun for: another view with the same context is
    // refused, both for clipping and for ending.
    const tag other = member(d, "OTHER", 300, 100);
    EXPECT_EQ(KX_VIEW_clip_point_to_view(other, ctx, p, &result), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING);
    EXPECT_EQ(KX_VIEW_end_view_clipping(ctx, other), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING);
    ASSERT_EQ(KX_VIEW_end_view_clipping(ctx, view), 0);
    // The block moves to a local and ctx is cleared, so TearDown does not end or free it again. It
    // stays allocated until the calls below have been refused.
    void* ended = ctx;
    ctx = nullptr;
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ended, p, &result), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING);
    EXPECT_EQ(KX_VIEW_end_view_clipping(ended, view), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING);
    // The ended session's block is still the caller's to free.
    KX_free(ended);
    // A block that begin never handed out is not ready, whereas a null context has a code of its
    // own. The last check passes a null view with this block and gets the view's code, so the view
    // is judged first.
    int stranger[26] = {};
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, stranger, p, &result), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING);
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, nullptr, p, &result), KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID);
    EXPECT_EQ(KX_VIEW_clip_point_to_view(NULL_TAG, stranger, p, &result), KX_ERR_BAD_PARAM_1);
}

// A call wrong in the session and in the curve or its outputs answers for
// the session: the context, the view and whether the session is ready are
// judged before the curve is read.
TEST_F(ViewClipTest, TheSessionIsJudgedBeforeTheCurve) {
    const tag other = member(d, "OTHER", 300, 100);
    int stranger[26] = {};
    int result = 9;
    clip_arc_record* arcs = nullptr;
    clip_polyline_record* lines = nullptr;
    int n = 4;
    // Wrong in its radius and in the order of its angles, so any other code shows that something
    // was judged earlier.
    const clip_arc_record tiny{{50, 25, 0}, 0.004, 2.0, 1.0};
    // Too short and without points: the polyline's counterpart to the arc above.
    const clip_polyline_record lone{nullptr, 1};
    struct Case {
        const char* what;
        int status;
        int want;
    };
    // The calls run in listed order while the table is being built, before the loop compares
    // anything. They share result, n, arcs and lines, so the checks after the loop see what the
    // whole run of refused calls left there.
    const std::vector<Case> cases = {
        {"point: no context, no point", KX_VIEW_clip_point_to_view(view, nullptr, nullptr, &result),
         KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID},
        {"point: no view, no point", KX_VIEW_clip_point_to_view(NULL_TAG, ctx, nullptr, nullptr), KX_ERR_BAD_PARAM_1},
        {"point: foreign context, no point", KX_VIEW_clip_point_to_view(view, stranger, nullptr, &result),
         KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING},
        {"arc: no context, no arc", KX_VIEW_clip_arc_to_view(view, nullptr, nullptr, &arcs, &n, &result),
         KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID},
        {"arc: another view, no outputs", KX_VIEW_clip_arc_to_view(other, ctx, &tiny, nullptr, nullptr, nullptr),
         KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING},
        {"polyline: no view, no polyline", KX_VIEW_clip_polyline_to_view(NULL_TAG, ctx, nullptr, &lines, &n, &result),
         KX_ERR_BAD_PARAM_1},
        {"polyline: another view, one point, no result",
         KX_VIEW_clip_polyline_to_view(other, ctx, &lone, &lines, &n, nullptr), KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING},
        // A ready session: the missing argument is named.
        {"point: no point", KX_VIEW_clip_point_to_view(view, ctx, nullptr, &result), KX_ERR_BAD_PARAM_3},
        {"arc: no pieces", KX_VIEW_clip_arc_to_view(view, ctx, &tiny, nullptr, &n, &result), KX_ERR_BAD_PARAM_4},
        {"polyline: no result", KX_VIEW_clip_polyline_to_view(view, ctx, &lone, &lines, &n, nullptr),
         KX_ERR_BAD_PARAM_6},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, c.want) << c.what;
    // These began at 9 and 4, so refused calls still clear the outputs they are given.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(arcs, nullptr);
    EXPECT_EQ(lines, nullptr);
    // The session is still open for the view.
    const double inside[3] = {50, 25, 0};
    EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ctx, inside, &result), 0);
}

TEST_F(ViewClipTest, BeginRefusesViewsItCannotClip) {
    // A value other than null shows that a refused begin clears the caller's context pointer.
    void* c = reinterpret_cast<void*>(1);
    EXPECT_EQ(KX_VIEW_begin_view_clipping(view, nullptr), KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID);
    EXPECT_EQ(KX_VIEW_begin_view_clipping(NULL_TAG, &c), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(c, nullptr);
    const tag plain = member(d, "PLAIN", 300, 100);
    EXPECT_EQ(KX_VIEW_begin_view_clipping(plain, &c), KX_VIEW_ERR_VIEW_CONTAIN_BREAK_LINE);
    const double ref[2] = {10, 10};
    // Low and high x are both 5, so the view has no width. Its boundary is marked as defined, and
    // begin still refuses it with the general clipping error.
    const double flat[4] = {5, 5, 0, 40};
    const tag thin = host::drawing::make_member_view(d, "THIN", 1, ref, flat, 1.0, false);
    VIEW_set_boundary_defined(thin, 1);
    EXPECT_EQ(KX_VIEW_begin_view_clipping(thin, &c), KX_VIEW_ERR_GENERAL_ERROR_DURING_CLIPPING);
    EXPECT_EQ(c, nullptr);
    tag modelling = NULL_TAG;
    // The view found by the name TOP exists, but gets the same code as a null tag.
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &modelling), 0);
    EXPECT_EQ(KX_VIEW_begin_view_clipping(modelling, &c), KX_ERR_BAD_PARAM_1);
}

TEST_F(ViewClipTest, WithoutASessionNothingIsInitialised) {
    // The session is given back while it is still valid, before fresh(), and ctx is cleared so
    // that TearDown leaves it alone.
    KX_VIEW_end_view_clipping(ctx, view);
    KX_free(ctx);
    ctx = nullptr;
    fresh();
    void* c = nullptr;
    EXPECT_EQ(KX_VIEW_begin_view_clipping(view, &c), KX_ERR_NOT_INITIALIZED);
}

// Views bounded by a chain of curves clip to the chain: the top view of a
// 100 x 50 x 20 block, bounded by a triangle or by a half disc drawn in the
// view's coordinates.
class ChainClipTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        const tag sheet = drawing("CHAIN");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double at[2] = {150, 150};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &info, &view), 0);
        // The first three numbers are the view's x axis in model space and the next three its y
        // axis. It can only be read once the import has produced the view.
        VIEW_ask_orientation(view, axes.data());
    }
    void TearDown() override {
        if (ctx) {
            KX_VIEW_end_view_clipping(ctx, view);
            KX_free(ctx);
        }
        DrawTest::TearDown();
    }
    // Gives x times the view's x axis plus y times its y axis. No offset is added, so (0, 0) in
    // the view is the model's origin.
    std::array<double, 3> model_of(double x, double y) const {
        return {x * axes[0] + y * axes[3], x * axes[1] + y * axes[4], x * axes[2] + y * axes[5]};
    }
    // The line is created in the part, so its ends need model coordinates; only then is it
    // converted to the view.
    tag line(double x0, double y0, double x1, double y1) {
        const auto p = model_of(x0, y0), q = model_of(x1, y1);
        const double ends[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        VDE_convert_to_view(view, l);
        return l;
    }
    // An arc in the view's plane, angles from the view's x axis.
    tag arc(double cx, double cy, double r, double a0, double a1) {
        unsigned int m = 0;
        ES_create_matrix_in_part(part, axes.data(), 3, &m);
        // The centre is given in the frame of the matrix made from the view's axes, so it does not
        // go through model_of() as the line's ends do.
        const double data[6] = {a0, a1, cx, cy, 0, r};
        unsigned int a = 0;
        ES_create_arc(data, m, &a);
        VDE_convert_to_view(view, a);
        return a;
    }
    // The boundary is defined before begin, so the session clips to the chain. The define call
    // wants the address of a pointer to the tags, hence the local list, which points into the
    // vector and is valid only during this call.
    void bound_and_begin(std::vector<tag> chain) {
        tag* list = chain.data();
        ASSERT_EQ(KX_DRAW_define_view_boundary(view, static_cast<int>(chain.size()), &list), 0);
        ASSERT_EQ(KX_VIEW_begin_view_clipping(view, &ctx), 0);
    }
    int point_result(double x, double y) {
        const double p[3] = {x, y, 0};
        int result = -1;
        // The function returns a value, so a fatal ASSERT cannot be used here. If the call fails
        // without writing, the caller sees -1.
        EXPECT_EQ(KX_VIEW_clip_point_to_view(view, ctx, p, &result), 0);
        return result;
    }
    tag view = NULL_TAG;
    std::array<double, 9> axes{};
    void* ctx = nullptr;
};

TEST_F(ChainClipTest, TriangleCutsPolylinesAndPointsByItsSides) {
    // Each side starts where the one before ended, and the last returns to (0, 0). The long side
    // is x/80 + y/60 = 1: (30, 40) gives about 1.04 and is outside, (20, 20) about 0.58 and (40,
    // 30) exactly 1.
    bound_and_begin({line(0, 0, 80, 0), line(80, 0, 0, 60), line(0, 60, 0, 0)});
    EXPECT_EQ(point_result(30, 40), 0);
    EXPECT_EQ(point_result(20, 20), 1);
    EXPECT_EQ(point_result(40, 30), 1);  // on the long side
    // Across the triangle at height 10: in at x 0, out at the long side.
    double across[6] = {-10, 10, 0, 90, 10, 0};
    clip_polyline_record line_across{across, 2};
    clip_polyline_record* pieces = nullptr;
    int n = 0, result = 0;
    ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &line_across, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(pieces[0].num_points, 2);
    EXPECT_NEAR(pieces[0].points[0], 0, 1e-9);
    EXPECT_NEAR(pieces[0].points[1], 10, 1e-9);
    // At height 10 the long side is at x = 80 * 5/6, about 66.67.
    EXPECT_NEAR(pieces[0].points[3], 80 * (1 - 10.0 / 60), 1e-9);
    EXPECT_NEAR(pieces[0].points[4], 10, 1e-9);
    KX_free(pieces[0].points);
    KX_free(pieces);
    // Along the bottom and up through the long side: the piece keeps its
    // inner vertex and ends on the side at height 60 (1 - 70 / 80) = 7.5.
    double bend[9] = {10, 5, 1, 70, 5, 2, 70, 30, 3};
    clip_polyline_record bent{bend, 3};
    ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &bent, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(pieces[0].num_points, 3);
    // The last segment climbs from y 5 to 30 while z goes from 2 to 3. The cut at 7.5 is a tenth
    // of the way up, so z is 2.1.
    const double want[9] = {10, 5, 1, 70, 5, 2, 70, 7.5, 2 + (7.5 - 5) / 25};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(pieces[0].points[k], want[k], 1e-9) << k;
    KX_free(pieces[0].points);
    KX_free(pieces);
    // A circle on the left side keeps its right half, joined across angle 0.
    clip_arc_record circle{{0, 20, 0}, 10, 0, 2 * kPi};
    clip_arc_record* arcs = nullptr;
    ASSERT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &arcs, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(arcs[0].start_angle, 3 * kPi / 2, 1e-9);
    EXPECT_NEAR(arcs[0].end_angle, 5 * kPi / 2, 1e-9);
    KX_free(arcs);
}

TEST_F(ChainClipTest, HalfDiscCutsAtItsArc) {
    // The upper half of the disc of radius 30 about (50, 10).
    bound_and_begin({line(20, 10, 80, 10), arc(50, 10, 30, 0, kPi)});
    EXPECT_EQ(point_result(50, 39), 1);
    EXPECT_EQ(point_result(50, 41), 0);
    // About 28.1 from the centre, just within the radius of 30, whereas (21, 30) below is about
    // 35.2 away.
    EXPECT_EQ(point_result(22, 12), 1);
    EXPECT_EQ(point_result(21, 30), 0);  // inside the box, outside the arc
    double across[6] = {10, 20, 0, 90, 20, 0};
    clip_polyline_record line_across{across, 2};
    clip_polyline_record* pieces = nullptr;
    int n = 0, result = 0;
    ASSERT_EQ(KX_VIEW_clip_polyline_to_view(view, ctx, &line_across, &pieces, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(pieces[0].num_points, 2);
    // The line is 10 above the disc's centre, so half the chord is the root of 800, about 28.28,
    // and the cuts are near x = 21.72 and 78.28.
    const double half = std::sqrt(30.0 * 30 - 10 * 10);
    EXPECT_NEAR(pieces[0].points[0], 50 - half, 1e-9);
    EXPECT_NEAR(pieces[0].points[3], 50 + half, 1e-9);
    KX_free(pieces[0].points);
    KX_free(pieces);
    // A circle of radius 10 about (50, 40) meets the arc where the chord's
    // distance from its centre is 5/3: its lower part stays.
    clip_arc_record circle{{50, 40, 0}, 10, 0, 2 * kPi};
    clip_arc_record* arcs = nullptr;
    ASSERT_EQ(KX_VIEW_clip_arc_to_view(view, ctx, &circle, &arcs, &n, &result), 0);
    ASSERT_EQ(result, 2);
    ASSERT_EQ(n, 1);
    // The crossings lie 5/3 below the circle's centre; divided by its radius of 10 this is a sine
    // of -1/6. The kept part runs from about 189.6 to 350.4 degrees and does not pass angle 0, so
    // its end stays below 2 pi.
    EXPECT_NEAR(arcs[0].start_angle, kPi + std::asin(1.0 / 6), 1e-9);
    EXPECT_NEAR(arcs[0].end_angle, 2 * kPi - std::asin(1.0 / 6), 1e-9);
    KX_free(arcs);
}

}  // namespace

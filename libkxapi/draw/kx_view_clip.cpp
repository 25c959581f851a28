// The view clipping session: a caller's points, arcs and polylines cut at a
// member view's boundary by the host's clipping primitives.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kx_codes.h"
#include "kx_view_clip.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/draw/kx_view_lookup.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/prim_clip.h"
#include "host/apps/drawing/view_ops.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace {

constexpr const char* kModule = "kx_view_clip";
constexpr double kMaxCoordinate = 1e8;
constexpr double kMinRadius = 0.005;
constexpr int kHostFailure = 1000;  // host answers from here up are failures

[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, __LINE__, code, "%s", text); }

// The curve handed to the common clip step.
struct Curve {
    enum Kind { Point, Polyline, Arc, Other } kind = Other;
    double point[3] = {0, 0, 0};
    const double* points = nullptr;
    int num_points = 0;
    clip_arc_record arc{};
};

// One piece in the library's own form; a polyline piece owns its points.
struct Piece {
    int kind = 0;
    double point[3] = {0, 0, 0};
    std::vector<double> points;  // 3 per point
    clip_arc_record arc{};
};

// The host's piece array and the blocks its pieces address, freed on every
// way out.
struct HostPieces {
    DSS_PRIM_piece_t* a = nullptr;
    int n = 0;
    ~HostPieces() {
        if (!a) return;
        // Released without letting a failure out of the destructor: the
        // frame around the call reports it.
        for (int i = 0; i < n; ++i) {
            if (a[i].kind == DSS_PRIM_PIECE_POLYLINE) kx::release([&] { SM_free(a[i].u.polyline.points); });
            if (a[i].kind == DSS_PRIM_PIECE_ARC) kx::release([&] { SM_free(a[i].u.arc.centre); });
        }
        kx::release([&] { SM_free(a); });
    }
};

// The checks that open every clip call (and the end of a session), before
// the frame is armed.
int check_session(tag view, const void* context) {
    if (!context) return KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID;
    if (view == NULL_TAG) return KX_ERR_BAD_PARAM_1;
    return kx::view::verify(2);
}

Piece copy_clip_piece(const DSS_PRIM_piece_t& h) {
    Piece p;
    p.kind = h.kind;
    switch (h.kind) {
    case DSS_PRIM_PIECE_POINT: std::memcpy(p.point, h.u.point, sizeof p.point); break;
    case DSS_PRIM_PIECE_POLYLINE: {
        const int n = h.u.polyline.segments + 1;
        p.points.assign(h.u.polyline.points, h.u.polyline.points + 3 * n);
        break;
    }
    case DSS_PRIM_PIECE_ARC:
        std::memcpy(p.arc.center, h.u.arc.centre, sizeof p.arc.center);
        p.arc.radius = h.u.arc.radius;
        p.arc.start_angle = h.u.arc.start;
        p.arc.end_angle = h.u.arc.end;
        break;
    default: ERROR_internal(kModule, __LINE__, "Unknown curve type found!");
    }
    return p;
}

// The host's answer for one curve (checks first); pieces only with 2.
int clip_curve_by_type(void* context, const Curve& c, std::vector<Piece>& pieces) {
    HostPieces h;
    int result = 0;
    switch (c.kind) {
    case Curve::Point:
        for (double v : c.point)
            if (!(std::abs(v) <= kMaxCoordinate)) fail(KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING, "Incorrect point specified for clipping");
        result = DSS_PRIM_clip_point(context, c.point, &h.a, &h.n);
        break;
    case Curve::Polyline:
        if (!c.points || c.num_points < 2) fail(KX_VIEW_ERR_INCORRECT_POLYLINE_DEFINITION_SPECIFIED, "Incorrect polyline definition specified for clipping");
        for (int i = 0; i < 3 * c.num_points; ++i)
            if (!(std::abs(c.points[i]) <= kMaxCoordinate)) fail(KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING, "Incorrect point specified for clipping");
        result = DSS_PRIM_clip_polyline(context, c.num_points - 1, c.points, &h.a, &h.n);
        break;
    case Curve::Arc: {
        const clip_arc_record& a = c.arc;
        if (!(a.radius > kMinRadius)) fail(KX_VIEW_ERR_ARC_RADIUS_SPECIFIED_TOO, "Arc radius specified too small for clipping");
        if (!(a.end_angle > a.start_angle) || a.start_angle < 0 || a.end_angle < 0 || !std::isfinite(a.end_angle))
            fail(KX_VIEW_ERR_START_ANGLE_LESS_THAN, "Start angle must be less than end angle");
        for (double v : a.center)
            if (!(std::abs(v) <= kMaxCoordinate)) fail(KX_VIEW_ERR_INCORRECT_POINT_SPECIFIED_CLIPPING, "Incorrect point specified for clipping");
        if (!(a.radius <= kMaxCoordinate)) fail(KX_VIEW_ERR_ARC_RADIUS_SPECIFIED_TOO, "Arc radius specified too small for clipping");
        result = DSS_PRIM_clip_arc(context, a.center, a.radius, a.start_angle, a.end_angle, &h.a, &h.n);
        break;
    }
    default: fail(KX_VIEW_ERR_CURVE_TYPE_UNKNOWN_CLIPPING, "Curve type is unknown for clipping operation");
    }
    if (result >= kHostFailure) fail(KX_VIEW_ERR_GENERAL_ERROR_DURING_CLIPPING, "General error during clipping");
    if (result == 2)
        for (int i = 0; i < h.n; ++i) pieces.push_back(copy_clip_piece(h.a[i]));
    return result;
}

// The common clip step: session checks, the frame, the caller's arguments
// (which build the curve: a missing curve or output is judged only once the
// session is known to be ready), the host's answer; the pieces are handed
// over (deliver) within the frame, so that a failure there is the call's
// status and leaves nothing behind.
int clip_curve_to_view(tag view, void* context, Curve& c, const std::function<int()>& arguments,
                       std::vector<Piece>& pieces, int& result,
                       const std::function<void(const std::vector<Piece>&, int)>& deliver = nullptr) {
    result = 0;
    return kx::frame(
        kx::no_check, [&] { return check_session(view, context); },
        [&] {
            if (!DSS_PRIM_is_valid_kx_data(context, view)) fail(KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING, "View not ready for clipping");
            if (int st = arguments()) return st;
            int r = 0;
            try {
                r = clip_curve_by_type(context, c, pieces);
            } catch (...) {
                pieces.clear();
                throw;
            }
            if (deliver && r == 2 && !pieces.empty()) deliver(pieces, r);
            result = r;
            return 0;
        });
}

// The pieces of one kind as a caller-owned array (null when none); drop
// releases what convert allocated for one element, when a later one fails.
template <class T, class F, class D>
T* hand_over(const std::vector<Piece>& pieces, int kind, int& count, F convert, D drop) {
    int wanted = 0;
    for (const Piece& p : pieces) wanted += p.kind == kind;
    count = 0;
    if (wanted == 0) return nullptr;
    auto* out = static_cast<T*>(SM_alloc_persistent(static_cast<std::size_t>(wanted) * sizeof(T)));
    int k = 0;
    try {
        for (const Piece& p : pieces)
            if (p.kind == kind) out[k] = convert(p), ++k;
    } catch (...) {
        for (int i = 0; i < k; ++i) drop(out[i]);
        kx::release([&] { SM_free(out); });
        throw;
    }
    count = k;
    return out;
}

}  // namespace

extern "C" {

KXAPI int KX_VIEW_begin_view_clipping(tag view, void** context) {
    return kx::frame(
        kx::no_check,
        [&] {
            if (!context) return static_cast<int>(KX_VIEW_ERR_INTERNAL_DATA_STRUCTURE_INVALID);
            *context = nullptr;
            if (view == NULL_TAG) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            return kx::view::verify(2);
        },
        [&] {
            if (!VIEW_is_drafting_member(view)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!VIEW_is_boundary_defined(view)) fail(KX_VIEW_ERR_VIEW_CONTAIN_BREAK_LINE, "View must contain break line boundary");
            if (DSS_PRIM_manual_clipping_needed(view)) fail(KX_VIEW_ERR_GENERAL_ERROR_DURING_CLIPPING, "General error during clipping");
            void* block = SM_alloc_persistent(DSS_PRIM_CLIP_CONTEXT_SIZE);
            try {
                DSS_PRIM_init_clip_for_kx(block, view);
            } catch (...) {
                SM_free(block);
                throw;
            }
            *context = block;
            return 0;
        });
}

KXAPI int KX_VIEW_end_view_clipping(void* context, tag view) {
    return kx::frame(
        kx::no_check, [&] { return check_session(view, context); },
        [&] {
            if (!DSS_PRIM_is_valid_kx_data(context, view)) fail(KX_VIEW_ERR_VIEW_NOT_READY_CLIPPING, "View not ready for clipping");
            // The block stays the caller's: it was handed out at the
            // start and is released with KX_free once the session is over.
            DSS_PRIM_end_clip_for_kx(context, view);
            return 0;
        });
}

KXAPI int KX_VIEW_clip_point_to_view(tag view, void* context, const double point[3], int* result) {
    return kx::guarded([&] {
        if (result) *result = 0;
        Curve c;
        auto arguments = [&] {
            if (!point) return kx::param(3);
            if (!result) return kx::param(4);
            c.kind = Curve::Point;
            std::memcpy(c.point, point, sizeof c.point);
            return 0;
        };
        std::vector<Piece> pieces;
        int r = 0;
        const int st = clip_curve_to_view(view, context, c, arguments, pieces, r);
        if (result) *result = r;
        return st;
    });
}

KXAPI int KX_VIEW_clip_arc_to_view(tag view, void* context, const clip_arc_record* arc, clip_arc_record** pieces,
                                   int* count, int* result) {
    return kx::guarded([&] {
        if (pieces) *pieces = nullptr;
        if (count) *count = 0;
        if (result) *result = 0;
        Curve c;
        auto arguments = [&] {
            if (!arc) return kx::param(3);
            if (!pieces) return kx::param(4);
            if (!count) return kx::param(5);
            if (!result) return kx::param(6);
            c.kind = Curve::Arc;
            c.arc = *arc;
            return 0;
        };
        std::vector<Piece> got;
        int r = 0, n = 0;
        clip_arc_record* out = nullptr;
        const int st = clip_curve_to_view(view, context, c, arguments, got, r, [&](const std::vector<Piece>& all, int) {
            out = hand_over<clip_arc_record>(
                all, DSS_PRIM_PIECE_ARC, n, [](const Piece& p) { return p.arc; }, [](clip_arc_record&) {});
        });
        if (st != 0 && out) kx::release([&] { SM_free(out); });  // a later failure: nothing handed out
        if (st != 0 || !out) return st;
        *pieces = out, *count = n, *result = r;
        return st;
    });
}

KXAPI int KX_VIEW_clip_polyline_to_view(tag view, void* context, const clip_polyline_record* polyline,
                                        clip_polyline_record** pieces, int* count, int* result) {
    return kx::guarded([&] {
        if (pieces) *pieces = nullptr;
        if (count) *count = 0;
        if (result) *result = 0;
        Curve c;
        auto arguments = [&] {
            if (!polyline) return kx::param(3);
            if (!pieces) return kx::param(4);
            if (!count) return kx::param(5);
            if (!result) return kx::param(6);
            c.kind = Curve::Polyline;
            c.points = polyline->points;
            c.num_points = polyline->num_points;
            return 0;
        };
        std::vector<Piece> got;
        int r = 0, n = 0;
        clip_polyline_record* out = nullptr;
        const int st = clip_curve_to_view(view, context, c, arguments, got, r, [&](const std::vector<Piece>& all, int) {
            out = hand_over<clip_polyline_record>(
                all, DSS_PRIM_PIECE_POLYLINE, n,
                [](const Piece& p) {
                    clip_polyline_record q{};
                    q.num_points = static_cast<int>(p.points.size() / 3);
                    q.points = static_cast<double*>(SM_alloc_persistent(p.points.size() * sizeof(double)));
                    std::copy(p.points.begin(), p.points.end(), q.points);
                    return q;
                },
                [](clip_polyline_record& q) { kx::release([&] { SM_free(q.points); }); });
        });
        if (st != 0 && out) {  // a later failure: nothing handed out
            for (int i = 0; i < n; ++i) kx::release([&] { SM_free(out[i].points); });
            kx::release([&] { SM_free(out); });
        }
        if (st != 0 || !out) return st;
        *pieces = out, *count = n, *result = r;
        return st;
    });
}

}  // extern "C"

// Section views: the six creators with their common checks, the queries of
// section views, solids, edges and crosshatch, and the display record.
#include <cmath>
#include <vector>

#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/annotation/kx_drf_internal.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_draw_sxview";
// A component may pass 1 by one part in ten billion, so a vector whose normalising rounded
// slightly up is still taken: 1.00000000005 passes, 1.000001 does not.
constexpr double kUnitLimit = 1.0000000001;

// Control never comes back from here, so a caller can use it as a guard and read the tested
// pointer or value on the next line. The text goes through "%s", so a percent sign in a message is
// printed and not taken as a format.
[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

using V3 = std::array<double, 3>;
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed cross product. Its length is the product of both lengths and the sine of the angle
// between them, which the parallel test below relies on.
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The code of a bad argument n (its place in the call).
int arg_code(int n) { return n <= 10 ? kx::param(n) : static_cast<int>(KX_DRAW_ERR_INPUT_TAG_NULL); }

// A NaN fails both comparisons, so it counts as outside and is refused along with values that are
// too large.
bool within(double v) { return v >= -kUnitLimit && v <= kUnitLimit; }

// The argument places of a creator's vectors and reference point, for the
// refusal of a null one.
struct Places {
    // The numbers differ between creators: the reference point is argument 7 of the simple creator
    // and argument 10 of the revolved one, so each creator passes its own.
    int step, arrow, ref;
};

// The checks every creator makes first (mode 1: the pictorial creator's
// vector checks, mode 0: the component checks). A null vector or reference
// point is refused where it is first needed.
void check_sxview_creation(tag drawing, double scale, const double step[3], const double arrow[3], tag parent,
                           int mode, int n, const double ref[2], const Places& at) {
    // The order of these tests decides which code a caller gets when several arguments are bad.
    // Both tags are tested for null before any host query is made on them.
    if (drawing == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input drawing tag is a null tag.");
    if (parent == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input parent view tag is a null tag.");
    if (!kx::draw::is_type(drawing, HOST_TYPE_DRAWING)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
    if (kx::draw::current_drawing() != drawing)
        fail(KX_DRAW_ERR_INPUT_DRAWING_TAG_NOT, "Input drawing tag is not current drawing.");
    // Written as a negated comparison so that a NaN scale is refused too; the plain form, scale <
    // 1e-10, would let it through.
    if (!(scale >= 1e-10)) fail(KX_DRAW_ERR_INVALID_VALUE_SECTION_VIEW, "The view scale must be greater than 0.");
    if (!step) fail(arg_code(at.step), "Step direction vector is null.");
    if (!arrow) fail(arg_code(at.arrow), "Arrow direction vector is null.");
    if (mode == 1) {
        // The one length tolerance serves three tests below: as a length for the zero test, and as
        // a bare ratio for the parallel and perpendicular tests.
        const double t = EQ_ask_length_tolerance();
        const V3 a{arrow[0], arrow[1], arrow[2]}, c{step[0], step[1], step[2]};
        // Squared lengths are compared with the squared tolerance, which saves the roots. With a
        // tolerance of 0.001, a vector of length 0.0005 gives 0.00000025 against 0.000001 and is
        // refused as zero. The negation also catches NaN components.
        if (!(dot(a, a) > t * t) || !(dot(c, c) > t * t)) fail(KX_DRAW_ERR_HINGE_LINE_DIRECTION_VECTOR, "Input vector is zero.");
        double rows[9];
        VIEW_ask_orientation(parent, rows);
        // The last three of the nine values serve as the view direction.
        const V3 z{rows[6], rows[7], rows[8]};
        const V3 axz = cross(a, z);
        // Dividing out the arrow's own length makes this a test on the sine of the angle, so a
        // long arrow is judged like a short one. An arrow of (0, 0, 5) against a view direction of
        // (0, 0, 1) has a cross product of zero and is refused. The zero test above must come
        // first, since a zero arrow would be reported as parallel here.
        if (std::sqrt(dot(axz, axz)) <= t * std::sqrt(dot(a, a)))
            fail(KX_DRAW_ERR_INVALID_ARROW_DIRECTION_VECTOR,
                 "Arrow Direction Vector cannot be parallel to the view direction.");
        // The same idea with the cosine: (2, 0, 0) and (0, 3, 0) give 0 and pass, while (1, 1, 0)
        // and (1, 0, 0) give 1 against the tolerance times 1.414 and fail. Neither vector has to
        // be of unit length in this mode.
        if (std::abs(dot(a, c)) > t * std::sqrt(dot(a, a) * dot(c, c)))
            fail(KX_DRAW_ERR_INVALID_ARROW_DIRECTION_VECTOR,
                 "Arrow Direction Vector is not perpendicular to Cut Direction Vector.");
    } else {
        // Both vectors are walked together, so the lowest bad index decides the code, and the step
        // direction wins when both are bad at the same index.
        for (int i = 0; i < 3; ++i) {
            if (!within(step[i])) fail(KX_DRAW_ERR_INVALID_STEP_DIRECTION_VECTOR, "Step direction vector is not unitized.");
            if (!within(arrow[i]))
                fail(KX_DRAW_ERR_INVALID_ARROW_DIRECTION_VECTOR, "Arrow direction vector is not unitized.");
        }
    }
    if (!kx::draw::is_type(parent, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "Section view parent tag is not a view.");
    int type = 0;
    VIEW_ask_type(parent, &type);
    if (type == 10) fail(KX_DRAW_ERR_PARENT_VIEW_CANNOT_DRAWING, "Section view parent tag cannot be a drawing view.");
    // Type 10 is refused outright, while types 6 and 0 are refused only when the host says the
    // view cannot be a parent. Views of other types pass without that question.
    if (type == 6 && SX_is_candidate_for_parent(parent) == 0)
        fail(KX_DRAW_ERR_PARENT_VIEW_CANNOT_DETAIL,
             "Section view parent tag cannot be a detail of revolved or unfolded section view.");
    if (type == 0 && SX_is_candidate_for_parent(parent) == 0)
        fail(KX_DRAW_ERR_PARENT_VIEW_CANNOT_SECTION,
             "Section view parent tag cannot be a revolved or unfolded section view.");
    // This is the widest range of all the creators. Those with a narrower one, such as the stepped
    // creator with at least 2, test again in their own part.
    if (n < 1 || n > 99) fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS, "Too many or too few section segments input.");
    if (!ref) fail(arg_code(at.ref), "Reference point is null.");
    // The finite tests stand first so that the host is never asked about a NaN or infinite point.
    if (!std::isfinite(ref[0]) || !std::isfinite(ref[1]) || DWG_is_point_on_dwg(drawing, ref) == 0)
        fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
}

// What a creator hands the host.
struct Line {
    // The creators set 1 for simple, 2 for stepped, 3 for revolved, 4 for half and 5 for unfolded;
    // the pictorial creator passes on its caller's number.
    int kind = 1;
    // Both stay 0 except in the pictorial creator, which sets the first to 1 and puts its caller's
    // value in the second.
    int pictorial = 0, pictorial_arg = 0;
    SX_assoc_t rotation{};  // zeroed unless revolved
    // Stays 0 unless the line is revolved; then it is how many of the leading segments belong to
    // the first leg.
    int n_leg1 = 0;
    // Runs in step with the records: the same index is the same segment in both. Only add_position
    // appends, and it appends to both together.
    std::vector<int> kinds;
    std::vector<SX_assoc_t> records;
    // Filled by the unfolded creator alone, one angle for each segment. When it is empty the host
    // gets a null pointer instead.
    std::vector<double> angles;
};

// Checks one segment position, converts it to the host's form and appends it with its kind. Every
// refusal comes before the first append, so the two lists cannot differ in length. With check
// false the full position check is left out, but the null and finite tests still hold.
void add_position(Line& line, tag drawing, tag parent, int kind, const assoc_position_record* position, bool check) {
    if (!position) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Section segment position is null.");
    if (check) kx::drf::check_assoc_position(*position);
    // A drawing position that goes to the host must be a number (the check
    // above refuses it already where it tests it on the drawing).
    if (kx::drf::maps_position(position->assoc_type) &&
        (!std::isfinite(position->dwg_pos[0]) || !std::isfinite(position->dwg_pos[1])))
        fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
    // Zeroed first, so a field that the conversion does not fill reaches the host as 0 and not as
    // stack contents.
    SX_assoc_t record{};
    kx::drf::assoc_position_to_host(drawing, parent, *position, record);
    line.kinds.push_back(kind);
    line.records.push_back(record);
}

// The common frame: the common checks (the output as it was when they
// fail), the output cleared, then under an unnamed undo mark the
// creator's own checks and conversions, the drafting initialisation and
// the host's creation.
template <class Build>
int create(tag drawing, double scale, const double step[3], const double arrow[3], tag parent, int mode, int n,
           const double ref[2], tag* view, int step_arg, int arrow_arg, int ref_arg, int view_arg, Build&& build) {
    // Everything runs inside the frame, since the checks report through fail and not through a
    // return value.
    return kx::frame([&] {
        check_sxview_creation(drawing, scale, step, arrow, parent, mode, n, ref, Places{step_arg, arrow_arg, ref_arg});
        // The output pointer is looked at only after all common checks, so a bad drawing or scale
        // is reported ahead of a null output. Places above 10 get the general null code: a null
        // output of the revolved creator is argument 11 and does not give a parameter code.
        if (!view) return arg_code(view_arg);
        *view = NULL_TAG;
        return kx::create_bracketed(1, view, [&] {
            // Lives until the host call below has returned, which keeps the list pointers handed
            // to the host valid.
            Line line;
            // The creator's own part runs before the drafting initialisation, so a refused segment
            // ends the call before the host has been asked to set up or create anything.
            build(line);
            kx::drf::create_drf_init(25, 6, nullptr);
            // The segment count is taken from the collected list and not from the caller's n, so
            // it always agrees with the arrays passed beside it.
            SX_create_sxline_and_sxview(line.kind, drawing, line.pictorial, line.pictorial_arg, scale, step, arrow,
                                        parent, &line.rotation, static_cast<int>(line.kinds.size()), line.n_leg1,
                                        line.kinds.data(), line.records.data(),
                                        line.angles.empty() ? nullptr : line.angles.data(), ref, 0, view);
            return 0;
        });
    });
}

// Counts over a half-open range, so two legs can be counted without overlap. With 5 segments and 2
// in the first leg, the calls cover indices 0 to 1 and 2 to 4.
int count_cuts(const sxseg_record* segments, int from, int to) {
    int cuts = 0;
    for (int i = from; i < to; ++i) cuts += segments[i].kind == KX_DRAW_SXSEG_CUT ? 1 : 0;
    return cuts;
}

// Cut and arrow are accepted for every caller, a bend only where the caller allows it. The
// unfolded creator is the one that does not.
void check_kind(int kind, bool bend_allowed, const char* text) {
    if (kind != KX_DRAW_SXSEG_CUT && kind != KX_DRAW_SXSEG_ARROW && !(bend_allowed && kind == KX_DRAW_SXSEG_BEND))
        fail(KX_DRAW_ERR_SECTION_LINE_SEGMENT_CUT, text);
}

constexpr const char* kCutArrowBend = "Section line segment must be a cut, arrow or bend.";

// Segments of a stepped, revolved or pictorial line, kind checked before
// each position is converted.
void add_segments(Line& line, tag drawing, tag parent, int n, const sxseg_record* segments, bool check) {
    // Each segment is finished before the next is looked at, so with several bad ones the first in
    // the array decides the code.
    for (int i = 0; i < n; ++i) {
        check_kind(segments[i].kind, true, kCutArrowBend);
        add_position(line, drawing, parent, segments[i].kind, segments[i].position, check);
    }
}

void check_cut_limit(const sxseg_record* segments, int n) {
    // A line may have 99 segments, but at most 49 of them cuts; the 50th cut is refused. The
    // callers run this after add_segments or their own loop, so a bad kind or position is reported
    // first.
    if (count_cuts(segments, 0, n) > 49)
        fail(KX_DRAW_ERR_ONLY_49_CUT_SEGMENTS, "Only 49 cut segments allowed in a section line.");
}

void check_view_given(tag view) {
    if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section view tag is a null tag.");
}

}  // namespace

extern "C" {

KXAPI int KX_DRAW_create_simple_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                       tag parent, const assoc_position_record* cut, const double ref[2],
                                       tag* view) {
    // The segment count is fixed at 1, which always meets the common range check. The trailing
    // numbers are the places of step, arrow, reference point and output in this signature and must
    // follow it if it changes.
    return create(drawing, scale, step, arrow, parent, 0, 1, ref, view, 3, 4, 7, 8, [&](Line& line) {
        line.kind = 1;
        // Tested here although add_position refuses a null as well, because here the code can name
        // argument 6.
        if (!cut) fail(arg_code(6), "Cut position is null.");
        add_position(line, drawing, parent, KX_DRAW_SXSEG_CUT, cut, true);
    });
}

KXAPI int KX_DRAW_create_stepped_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                        tag parent, int n, const sxseg_record* segments, const double ref[2],
                                        tag* view) {
    return create(drawing, scale, step, arrow, parent, 0, n, ref, view, 3, 4, 8, 9, [&](Line& line) {
        line.kind = 2;
        // Tighter than the common check, which lets a single segment through; a stepped line needs
        // two cuts and so at least two segments.
        if (n < 2 || n > 99) fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS, "Too many or too few section segments input.");
        if (!segments) fail(arg_code(7), "Section segments are null.");
        add_segments(line, drawing, parent, n, segments, true);
        check_cut_limit(segments, n);
        // Bends and arrows do not count: a cut, a bend and an arrow make three segments but one
        // cut, and are refused.
        if (count_cuts(segments, 0, n) < 2)
            fail(KX_DRAW_ERR_LEAST_TWO_CUTS_SXLINE, "At least two cut segments must be defined for a stepped section line.");
    });
}

KXAPI int KX_DRAW_create_revolved_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                         tag parent, const assoc_position_record* rotation, int n, int n_leg1,
                                         const sxseg_record* segments, const double ref[2], tag* view) {
    return create(drawing, scale, step, arrow, parent, 0, n, ref, view, 3, 4, 10, 11, [&](Line& line) {
        line.kind = 3;
        if (n < 1 || n > 99) fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS, "Too many or too few section segments input.");
        // A first leg that takes all segments is allowed and means there is no second leg.
        if (n_leg1 < 1 || n_leg1 > n)
            fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS_2, "Too many or too few section segments in leg1 input.");
        if (!rotation) fail(arg_code(6), "Rotation point is null.");
        // The rotation point is checked ahead of the segments but converted only after them, so
        // its record stays zeroed until everything else has passed.
        kx::drf::check_assoc_position(*rotation);
        if (kx::drf::maps_position(rotation->assoc_type) &&
            (!std::isfinite(rotation->dwg_pos[0]) || !std::isfinite(rotation->dwg_pos[1])))
            fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
        if (!segments) fail(arg_code(9), "Section segments are null.");
        add_segments(line, drawing, parent, n, segments, true);
        check_cut_limit(segments, n);
        if (count_cuts(segments, 0, n_leg1) == 0) fail(KX_DRAW_ERR_NO_CUT_SEGMENT_DEFINED, "No cut segment is defined for leg1.");
        // The second leg needs a cut only when it exists. With 3 segments and 3 in the first leg
        // this test is skipped.
        if (n_leg1 < n && count_cuts(segments, n_leg1, n) == 0)
            fail(KX_DRAW_ERR_NO_CUT_SEGMENT_DEFINED_2, "No cut segment is defined for leg2.");
        kx::drf::assoc_position_to_host(drawing, parent, *rotation, line.rotation);
        line.n_leg1 = n_leg1;
    });
}

KXAPI int KX_DRAW_create_half_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                     tag parent, int n, assoc_position_record* const* positions,
                                     const double ref[2], tag* view) {
    return create(drawing, scale, step, arrow, parent, 0, n, ref, view, 3, 4, 8, 9, [&](Line& line) {
        line.kind = 4;
        // The common check accepts 1 to 99, so the exact count has to be tested here, before the
        // fixed kinds are indexed; a fourth position would read past their end.
        if (n != 2 && n != 3) fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS, "Number of segments must be 2 or 3.");
        if (!positions) fail(arg_code(7), "Section positions are null.");
        // The caller gives positions without kinds, and the place in the array decides: first the
        // bend, then the cut, then an optional arrow. With two positions there is no arrow.
        const int kinds[3] = {KX_DRAW_SXSEG_BEND, KX_DRAW_SXSEG_CUT, KX_DRAW_SXSEG_ARROW};
        // The array holds pointers, and a null entry is refused by add_position.
        for (int i = 0; i < n; ++i) add_position(line, drawing, parent, kinds[i], positions[i], true);
    });
}

KXAPI int KX_DRAW_create_unfolded_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                         tag parent, int n, const sxseg_record* segments, const double ref[2],
                                         tag* view) {
    return create(drawing, scale, step, arrow, parent, 0, n, ref, view, 3, 4, 8, 9, [&](Line& line) {
        line.kind = 5;
        if (n < 1 || n > 99) fail(KX_DRAW_ERR_INCORRECT_NUMBER_SECTION_SEGMENTS, "Too many or too few section segments input.");
        if (!segments) fail(arg_code(7), "Section segments are null.");
        for (int i = 0; i < n; ++i) {
            // A bend is refused here, unlike in the stepped, revolved and pictorial lines, so the
            // shared add_segments cannot be used.
            check_kind(segments[i].kind, false, "Section line segment must be a cut or arrow.");
            add_position(line, drawing, parent, segments[i].kind, segments[i].position, true);
            // Pushed only after the segment was accepted, which keeps the angles in step with the
            // kinds and records.
            line.angles.push_back(segments[i].angle);
        }
        check_cut_limit(segments, n);
        // Shares its code with the stepped creator, but here one cut is enough.
        if (count_cuts(segments, 0, n) == 0)
            fail(KX_DRAW_ERR_LEAST_TWO_CUTS_SXLINE, "At least one cut segment must be defined for an unfolded section line.");
    });
}

KXAPI int KX_DRAW_create_sxview_from_dmv(tag drawing, tag parent, int line_kind, double scale, const double cut[3],
                                         const double arrow[3], int n, const sxseg_record* segments,
                                         const double ref[2], int pictorial, tag* view) {
    // Tested before the common checks, so these two kinds give this code even when the tags are
    // null as well. The return after the refusal is not reached; it only gives the lambda its int
    // result.
    if (line_kind == 3 || line_kind == 5) {
        return kx::frame([&] {
            fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Cannot create revolved or unfolded pictorial section line.");
            return 0;
        });
    }
    // The cut direction takes the place of the step direction, and mode 1 selects the vector
    // checks with zero, parallel and perpendicular tests. Both vectors come after the scale in
    // this signature, hence places 5 and 6.
    return create(drawing, scale, cut, arrow, parent, 1, n, ref, view, 5, 6, 9, 11, [&](Line& line) {
        line.kind = line_kind;
        line.pictorial = 1, line.pictorial_arg = pictorial;
        if (!segments) fail(arg_code(8), "Section segments are null.");
        // Positions go to the host without the full position check that the other creators ask
        // for.
        add_segments(line, drawing, parent, n, segments, false);
        check_cut_limit(segments, n);
    });
}

KXAPI int KX_DRAW_ask_sxline_of_sxview(tag view, tag* line) {
    // Done ahead of the frame, so a refusal by any check below does not leave an earlier tag in
    // the output.
    kx::clear(line);
    return kx::frame([&] {
        check_view_given(view);
        if (!kx::draw::is_type(view, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2, "Input tag is not a view.");
        if (SX_is_sxview(view) == 0) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2, "Input tag is not a section view.");
        if (!line) return kx::param(2);
        *line = SX_ask_sxline_of_sxview(view);
        // The lookup has already written the null tag to the output when this refusal is raised.
        if (*line == NULL_TAG)
            fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2, "Input section view did not have an associated section line.");
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxsolids_of_sxview(tag view, int leg, int* count, tag** solids) {
    return kx::frame(kx::no_check, [&] {
        check_view_given(view);
        if (!kx::draw::is_type(view, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "Section view tag is not a view.");
        // The missing section line is itself the test for a view that is no section view;
        // SX_is_sxview is not asked here.
        const tag line = SX_ask_sxline_of_sxview(view);
        if (line == NULL_TAG)
            fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2, "Input section view did not have an associated section line.");
        // The leg matters only for kind 3, the revolved line, and must then be 1 or 2. For other
        // kinds the value is passed on untested.
        if (SX_ask_sxline_kind(line) == 3 && leg != 1 && leg != 2)
            fail(KX_DRAW_ERR_SECTION_LINE_LEG_1, "Section line leg has invalid value.");
        // Until the host call below, the outputs are not written, so a refused call leaves both as
        // they were.
        if (!count) return kx::param(3);
        if (!solids) return kx::param(4);
        SX_ask_sxsolids_of_sxview(view, leg, count, solids);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxedges_of_sxsolid(tag solid, int* count, tag** edges) {
    return kx::frame([&] {
        if (solid == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section solid tag is a null tag.");
        if (!kx::draw::is_type(solid, SX_TYPE_SOLID)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_3, "Input is not a section solid.");
        if (!count) return kx::param(2);
        if (!edges) return kx::param(3);
        // Only the count and the edges are wanted; the three null pointers stand for further
        // outputs that are not asked for.
        SX_ask_bound_of_section(solid, count, edges, nullptr, nullptr, nullptr);
        return 0;
    });
}

// The edge's own tag is handed back as its curve, after a null test and without a type test.
KXAPI int KX_DRAW_ask_curve_of_sxedge(tag edge, tag* curve) {
    kx::clear(curve);
    return kx::frame([&] {
        if (edge == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section line segment tag is a null tag.");
        if (!curve) return kx::param(2);
        *curve = edge;
        return 0;
    });
}

KXAPI int KX_DRAW_ask_xhatch_of_sxsolid(tag solid, tag* xhatch) {
    kx::clear(xhatch);
    return kx::frame([&] {
        if (solid == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section line segment tag is a null tag.");
        // The same type test as in the edge query, but with a different code, so callers cannot
        // share one comparison for both.
        if (!kx::draw::is_type(solid, SX_TYPE_SOLID)) fail(KX_DRAW_ERR_TAG_NOT_SECTION_LINE, "Input is not section line segment.");
        if (!xhatch) return kx::param(2);
        *xhatch = SXE_ask_xhatch_of_section(solid);
        return 0;
    });
}

KXAPI int KX_DRAW_is_sxview(tag view, logical* result) {
    return kx::frame([&] {
        if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        // A tag that is no view is an error, while a view that is no section view is a normal
        // answer of 0. On an error the result is not written.
        if (!kx::draw::is_type(view, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Input tag is not a view.");
        if (!result) return kx::param(2);
        *result = SX_is_sxview(view) != 0 ? 1 : 0;
        return 0;
    });
}

namespace {
void check_display_view(tag view) {
    if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
    if (!kx::draw::is_type(view, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag is not a view.");
}
// The record's fields can hold other numbers than 0 and 1, and those mark the record as bad
// instead of being taken as true.
bool logical_value(int v) { return v == 0 || v == 1; }
}  // namespace

KXAPI int KX_DRAW_ask_sxview_display(tag view, sxview_display_record* display) {
    return kx::frame(kx::no_check, [&] {
        check_display_view(view);
        if (!display) return kx::param(2);
        // The sheet body and clocking answers are reduced to exactly 0 or 1, so what is read there
        // passes the tests of the set call.
        display->sheet_body = VIEW_is_section_sheet_body(view) != 0 ? 1 : 0;
        VWDISP_read(view, 0, &display->display_0);
        display->display_8 = SXVIEW_ask_background(view);
        display->clocking = VIEW_ask_clocking(view) != 0 ? 1 : 0;
        display->clocking_tolerance = VIEW_ask_clocking_tolerance(view);
        return 0;
    });
}

KXAPI int KX_DRAW_set_sxview_display(tag view, const sxview_display_record* display) {
    return kx::frame(kx::no_check, [&] {
        check_display_view(view);
        if (!display) return kx::param(2);
        const sxview_display_record& d = *display;
        bool valid = logical_value(d.sheet_body) && logical_value(d.display_0) && logical_value(d.display_8);
        // Clocking and its tolerance count only while display value 8 is 1. With display value 8
        // at 0, a clocking of 7 and a tolerance of -1 do not spoil the record. A NaN gets past the
        // negated comparison, and the finite test catches it.
        if (valid && d.display_8 == 1)
            valid = logical_value(d.clocking) && !(d.clocking_tolerance < 0.0) && std::isfinite(d.clocking_tolerance);
        // The writes and the update run whole or not at all; a bad record
        // writes nothing and still updates the view.
        const int edited = kx::edit_with_tail([&] {
            if (valid) {
                VIEW_set_section_sheet_body(view, d.sheet_body == 1 ? 1 : 0);
                VWDISP_write(view, 0, d.display_0);
                SXVIEW_set_background(view, d.display_8);
                // A clocking value that was not tested because display value 8 is off may be any
                // number; all but 1 are written as 0.
                VIEW_set_clocking(view, d.clocking == 1 ? 1 : 0);
                // A tolerance that only matters with display value 8 on is kept
                // as it was when it is no tolerance at all.
                if (std::isfinite(d.clocking_tolerance) && d.clocking_tolerance >= 0)
                    VIEW_set_clocking_tolerance(view, d.clocking_tolerance);
            }
            const unsigned int views[1] = {view};
            // Stands outside the condition, so the view is updated for a good and a bad record
            // alike.
            DMV_update_views(0, 1, views, 5, 1);
            return 0;
        });
        // A failure of the writes or the update outranks the verdict on the record, which is
        // returned only when the edit itself succeeded.
        if (edited != 0) return edited;
        const int status = valid ? 0 : static_cast<int>(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
        return status;
    });
}

}  // extern "C"

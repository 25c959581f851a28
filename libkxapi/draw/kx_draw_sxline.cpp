// Section lines: the editors (add, delete and move a segment, move the
// rotation point, redefine the hinge), the display record of one line and
// of the defaults, and the queries of lines and segments.
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/annotation/kx_drf_internal.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/curve_groups.h"
#include "host/apps/drawing/section_lines.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/numeric/hinge_angle.h"
#include "host/numeric/linalg.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_draw_sxline";
constexpr double kDegToRad = 0.01745329251994328;
constexpr double kRadToDeg = 57.295779513082365;
constexpr double kHalfPi = 1.5707963267948966;
// Lower bound for the sizes and the angle of a display record. It lies just under zero so that
// rounding noise passes: -1e-11 is accepted, -1e-9 is refused.
constexpr double kFloor = -1e-10;

[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

constexpr const char* kAddMark = "JQ Open Add section line segment";
constexpr const char* kDeleteMark = "JQ Open Delete section line segment";
constexpr const char* kMoveMark = "JQ Open Move section line segment";
constexpr const char* kRotationMark = "JQ Open Move section line rotation point";
constexpr const char* kHingeMark = "JQ Open Set section line hinge";
constexpr const char* kPrefsMark = "JQ Open Set section line preferences";
constexpr const char* kDisplayMark = "JQ Open Edit section line display";

// The frame of every editor: the initialisation check, an undo mark of
// visibility 1 with the editor's name, the output cleared, the work under
// an armed frame. A failure goes back to the mark (1405000 when that
// fails, the undo tried once more); the mark is deleted on every path, and
// a failed deletion is the status. When the deletion fails after a success the edit is taken back
// first, so that a non-zero status always leaves the model as it was.
template <class Work>
int edit(const char* mark_name, tag* out, Work&& work) {
    return kx::guarded([&]() -> int {
        unsigned int mark = 0;
        // Setting the mark has a frame of its own, the only one here without kx::no_check. If it
        // fails there is nothing to go back to, so its status is returned at once and the output
        // is not touched.
        const int set = kx::frame([&] {
            int st = 0;
            mark = UNDO_JQ_set_mark(1, mark_name, &st);
            return st;
        });
        if (set != 0) return set;
        if (out) *out = NULL_TAG;
        // The inner frame turns an error raised by the work into a status, so control comes back
        // here and the undo and the deletion of the mark still run.
        int status = kx::frame(kx::no_check, work);
        auto undo = [&] { return kx::frame(kx::no_check, [&] { return UNDO_JQ_undo_to_mark(mark, mark_name); }); };
        // A failed undo is reported as such; it is tried once more so that
        // the model goes back to the mark all the same when it can.
        if (status != 0 && undo() != 0) {
            status = KX_DRAW_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED;
            (void)undo();
        }
        const int deleted = kx::frame(kx::no_check, [&] { return UNDO_JQ_delete_mark(mark, mark_name); });
        if (deleted != 0) {
            // A status of 0 means that the edit is still in the model, so it is undone here. After
            // a failed edit the undo has already been tried above and is not repeated.
            if (status == 0) {
                (void)undo();
                (void)kx::frame(kx::no_check, [&] { return UNDO_JQ_delete_mark(mark, mark_name); });
            }
            status = deleted;
        }
        // The work may already have stored the tag of a new segment that the undo took back.
        // Clearing it keeps the caller from holding a tag of something that is gone.
        if (status != 0 && out) *out = NULL_TAG;
        return status;
    });
}

// The kind is the first integer of field 0. As the queries below use it, 1 is simple, 2 stepped, 3
// revolved, 4 half and 5 unfolded. Breakout lines are recognised by their entity subtype 6
// instead.
int line_kind(tag line) {
    kx::host_ptr<int> kind(static_cast<int*>(SX_ask_sxline_field(0, line)));
    return kind.get()[0];
}

// The caller supplies the text for a tag of the wrong type, because the public functions word that
// refusal differently. The code raised is the same for all of them.
void check_line(tag line, const char* not_line) {
    if (line == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section line tag is a null tag.");
    if (!kx::draw::is_type(line, SX_TYPE_LINE)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION, not_line);
}
void check_segment(tag segment, const char* not_segment) {
    if (segment == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section segment tag is a null tag.");
    if (!kx::draw::is_type(segment, SX_TYPE_SEGMENT)) fail(KX_DRAW_ERR_TAG_NOT_SECTION_LINE, not_segment);
}
void check_angle(double angle) {
    // The test is written as a negation so that a NaN, which fails both comparisons, is refused
    // too. The limits -180 and 180 themselves are accepted.
    if (!(angle >= -180.0 && angle <= 180.0))
        fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Input sxseg angle is not within range of -180 to 180 degrees.");
}

// The caller's position as a point of the line's parent view.
tag position_to_point(tag line, const assoc_position_record* p, bool test_parent) {
    if (!p) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Section segment position is null.");
    kx::drf::check_assoc_position(*p);
    (void)kx::drf::check_assoc_modifier(1, 0, p->assoc_type, p->assoc_modifier, 0);
    // A drawing position that is mapped into the view must be a number (the
    // checks above refuse it already where they test it on the drawing).
    if (kx::drf::maps_position(p->assoc_type) && (!std::isfinite(p->dwg_pos[0]) || !std::isfinite(p->dwg_pos[1])))
        fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
    // The drawing is looked up through the view that es0152_ gives for the line, and through the
    // parent view only when that result is 0. The parent itself still goes into the record and the
    // smart point.
    const tag parent = SX_ask_parent_view_of_sxline(line);
    unsigned int lies_in = 0;
    es0152_(&line, &lies_in);
    const tag drawing = DMV_ask_drawing_of_view(lies_in != 0 ? lies_in : parent);
    // Only the move of a segment asks for this test; adding a segment and moving the rotation
    // point pass false.
    if (test_parent && parent == NULL_TAG)
        fail(KX_DRAW_ERR_OBJECT_VIEW_TAG_INVALID, "Parent view of the segment's section line is a null tag.");
    SX_assoc_t record{};
    kx::drf::assoc_position_to_host(drawing, parent, *p, record);
    // A record of type 15 already carries an object that can serve as the point, so that object is
    // returned and no smart point is created.
    if (record.type == 15) return record.object;
    return ANN_ASSOC_create_smart_point(parent, &record);
}

// Shared end of both add functions. The caller has filled the line data, and the leg where one
// applies, and has turned the position into a point. A non-zero result is raised with the host's
// own code, which makes edit() take the change back.
int add_cut(tag line, tag point, double angle, SX_line_data_t& data, tag* segment) {
    unsigned int made = NULL_TAG;
    int result = 0;
    SX_edit_sxline(SX_EDIT_ADD, NULL_TAG, point, -1, angle, &data, &made, &result);
    if (result != 0) ERROR_raise(kModule, 0, result, "Unable to edit section line.");
    // The section views are brought up to date only after the host has accepted the edit. The tag
    // is handed out last, and a caller that does not want it may pass null.
    SX_upd_sxviews_after_edit_sxl(line);
    if (segment) *segment = made;
    return 0;
}

// With `from_record` the position and the angle come from the record (a
// null record is refused after the segment's checks), else the position is
// `position` and there is no angle.
int move_segment(tag segment, const assoc_position_record* position, const sxseg_record* record, bool from_record) {
    check_segment(segment, "Input is not section line segment.");
    if (from_record && !record) return kx::param(2);
    // The angle is reached by pointer so that null can mean that no angle was given. The record
    // was tested just above, so taking the address of its member is valid.
    const double* angle = from_record ? &record->angle : nullptr;
    // The position inside the record may itself be null; position_to_point refuses that.
    if (from_record) position = record->position;
    const tag line = es200s_(&segment);
    SX_line_data_t data{};
    SX_ask_line_data(line, &data);
    const bool unfolded = line_kind(line) == 5;
    // The angle counts only on an unfolded line. On other kinds it is neither checked nor used: a
    // record with 200 degrees is refused on kind 5, while on kind 2 the host is simply given 0.0.
    if (angle && unfolded) check_angle(*angle);
    const tag point = position_to_point(line, position, true);
    unsigned int scratch = NULL_TAG;
    int result = 0;
    SX_edit_sxline(SX_EDIT_MOVE, SX_ask_curve_of_sxseg(segment), point, -1, angle && unfolded ? *angle : 0.0, &data,
                   &scratch, &result);
    // ERROR_raise does not return, so the cases need no break. The box and order results keep the
    // host's code and get their own text, while any other non-zero result is reported as
    // SX_RESULT_INVALID.
    switch (result) {
        case 0: SX_upd_sxviews_after_edit_sxl(line); return 0;
        case SX_RESULT_BOX:
            ERROR_raise(kModule, 0, result, " Attempted to move half section line outside of parent view's geometry box.");
        case SX_RESULT_ORDER:
            ERROR_raise(kModule, 0, result,
                        " Cannot move section line segment where segments (arrow/cut/bend) would be out of order.");
        default: ERROR_raise(kModule, 0, SX_RESULT_INVALID, " The section line as defined is invalid.");
    }
}

// ---- display records ----

void validate(const sxline_display_record& d, int value) {
    if (!(d.arrow_size >= kFloor)) fail(KX_DRAW_ERR_INVALID_ARROW_SIZE, "Input arrow size is invalid.");
    if (!(d.arrow_length >= kFloor)) fail(KX_DRAW_ERR_INVALID_ARROW_TOTAL_LENGTH, "Input arrow total arrow length is invalid.");
    if (!(d.arrow_angle >= kFloor)) fail(KX_DRAW_ERR_INVALID_ARROW_INCLUDED_ANGLE, "Input arrow included angle is invalid.");
    if (!(d.arrow_past_part >= kFloor))
        fail(KX_DRAW_ERR_INVALID_ARROW_DISTANCE_PAST, "Input arrow distance past part is invalid.");
    if (!(d.arrow_stub_length >= kFloor)) fail(KX_DRAW_ERR_INVALID_ARROW_STUB_LENGTH, "Input arrow stub length is invalid.");
    if (d.arrow_head_type < 1 || d.arrow_head_type > 5) fail(KX_DRAW_ERR_INVALID_ARROW_HEAD_TYPE, "Input arrow head type is invalid.");
    if (d.arrow_head_control < 1 || d.arrow_head_control > 3)
        fail(KX_DRAW_ERR_INVALID_ARROW_HEAD_CONTROL, "Input arrow head control is invalid.");
    if (value != 1 && value != 2) fail(KX_DRAW_ERR_INVALID_SECTION_LINE_DISPLAY, "Input sxline display value is invalid.");
    // Values that pass the floor but are no number of any size (an
    // infinity), refused last with the code of their field.
    if (!std::isfinite(d.arrow_size)) fail(KX_DRAW_ERR_INVALID_ARROW_SIZE, "Input arrow size is invalid.");
    if (!std::isfinite(d.arrow_length)) fail(KX_DRAW_ERR_INVALID_ARROW_TOTAL_LENGTH, "Input arrow total arrow length is invalid.");
    if (!std::isfinite(d.arrow_angle)) fail(KX_DRAW_ERR_INVALID_ARROW_INCLUDED_ANGLE, "Input arrow included angle is invalid.");
    if (!std::isfinite(d.arrow_past_part))
        fail(KX_DRAW_ERR_INVALID_ARROW_DISTANCE_PAST, "Input arrow distance past part is invalid.");
    if (!std::isfinite(d.arrow_stub_length))
        fail(KX_DRAW_ERR_INVALID_ARROW_STUB_LENGTH, "Input arrow stub length is invalid.");
}

// The record must have passed validate, because the head control is used as an array index without
// another test. The parameters should hold current values on entry, since colour, font and in some
// cases the head style are not written here.
void record_to_parms(const sxline_display_record& d, int value, SX_sxline_parms_t& p) {
    p.arrow_size = d.arrow_size;
    // Records hold degrees and the host holds radians, so 30 becomes about 0.5236. parms_to_record
    // converts back.
    p.arrow_angle = d.arrow_angle * kDegToRad;
    p.past_part = d.arrow_past_part;
    p.total_length = d.arrow_length;
    p.stub_length = d.arrow_stub_length;
    // Head control 1 gives the pair 1 and 2, control 2 gives 2 and 1, and control 3 gives 1 and 1.
    static const int pairs[3][2] = {{1, 2}, {2, 1}, {1, 1}};
    p.control_first = pairs[d.arrow_head_control - 1][0];
    p.control_second = pairs[d.arrow_head_control - 1][1];
    if (value == 1) {
        p.display_type = 1;
    } else {
        // The host keeps both choices in one number: 1 stands for value 1, and 2 to 6 stand for
        // value 2 with head types 1 to 5. Head type 4 is therefore stored as 5.
        p.display_type = d.arrow_head_type + 1;
        // Head types 1 and 2 leave the head style as it was on entry.
        if (d.arrow_head_type >= 3) p.head_style = 2;
    }
}

// The inverse of record_to_parms, with two losses. A control pair other than 1 and 2 or 2 and 1
// reads as control 3, and display type 1 gives head type 1. A record stored with value 1 and head
// type 4 thus comes back with head type 1.
void parms_to_record(const SX_sxline_parms_t& p, sxline_display_record& d, int& value) {
    d.arrow_size = p.arrow_size;
    d.arrow_angle = p.arrow_angle * kRadToDeg;
    d.arrow_past_part = p.past_part;
    d.arrow_length = p.total_length;
    d.arrow_stub_length = p.stub_length;
    d.arrow_head_control = p.control_first == 1 && p.control_second == 2 ? 1
                           : p.control_first == 2 && p.control_second == 1 ? 2
                                                                           : 3;
    // Display type 5 gives value 2 and head type 4, undoing the shift by one made when storing.
    if (p.display_type > 1) value = 2, d.arrow_head_type = p.display_type - 1;
    else value = 1, d.arrow_head_type = 1;
}

int ask_line(tag line, double* a2, double* a3, tag* a4, tag* a5, int* a6, int* a7, tag** a8, int** a9) {
    SX_ask_sxline(line, a2, a3, a4, a5, a6, a7, a8, a9);
    return 0;
}

// Common body of the simple, stepped, half and unfolded queries. The parameters a2 to a9 are
// numbered by their position in those public functions, so the argument numbers reported below fit
// the caller's view. The accept callback gets the stored kind and the number of segments.
template <class Accept>
int kind_query(tag line, double* a2, double* a3, tag* a4, tag* a5, int* a6, int* a7, tag** a8, int** a9,
               bool count_first, Accept&& accept, const char* refusal) {
    return kx::frame([&]() -> int {
        check_line(line, "Input tag is not a section line.");
        const int kind = line_kind(line);
        const int n = es202n_(&line);
        // The simple and stepped queries hand out the count before the kind is judged, so a caller
        // whose line is refused still learns it. This is why the count pointer needs its own test
        // here, ahead of the common one.
        if (count_first) {
            if (!a7) return kx::param(7);
            *a7 = n;
        }
        if (!accept(kind, n)) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, refusal);
        // A missing parent pointer is raised as a null tag error with a text, unlike the other
        // pointers, which are reported by argument number.
        if (!a4) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input parent view tag is a null tag.");
        if (const int bad = kx::check({{a2, 2}, {a3, 3}, {a5, 5}, {a6, 6}, {a7, 7}, {a8, 8}, {a9, 9}})) return bad;
        return ask_line(line, a2, a3, a4, a5, a6, a7, a8, a9);
    });
}

}  // namespace

extern "C" {

// Adds a cut to a line of any kind but half or unfolded. The caller's leg matters only for a
// revolved layout; for other layouts it is ignored and the line data keep the leg the host gave.
KXAPI int KX_DRAW_add_sxline_sxseg(tag line, int kind, int leg, const assoc_position_record* position, tag* segment) {
    return edit(kAddMark, segment, [&]() -> int {
        check_line(line, "Input is not section line segment.");
        if (line_kind(line) == 5) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Use KX_DRAW_add_sxseg to add to an unfolded section line.");
        if (kind != KX_DRAW_SXSEG_CUT) fail(KX_DRAW_ERR_SECTION_LINE_SEGMENT_CUT, "Only cut segments can be added to section lines.");
        // The layout is an integer array read from field 18. Its first entry is compared with 4
        // for a half line and 3 for a revolved one, and its third entry with the number of
        // segments.
        kx::host_ptr<int> layout(static_cast<int*>(SX_ask_sxline_field(18, line)));
        if (layout.get()[0] == 4) fail(KX_DRAW_ERR_CANNOT_ADD_SEGMENT_HALF, "Cannot add segment to half section line.");
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        if (layout.get()[0] == 3) {
            // When the number of segments equals the third layout entry, the new cut goes to leg 1
            // whatever the caller passed, even an invalid number. Otherwise the caller has to name
            // leg 1 or 2.
            if (es202n_(&line) == layout.get()[2]) leg = 1;
            else if (leg != 1 && leg != 2) fail(KX_DRAW_ERR_SECTION_LINE_LEG_1, "Section line leg has invalid value.");
            // The leg is held twice in the line data, and both copies are set to the same value
            // before the host reads them.
            data.leg = data.leg_again = leg;
        }
        const tag point = position_to_point(line, position, false);
        return add_cut(line, point, 0.0, data, segment);
    });
}

// The record form of the add, which also takes unfolded lines. No leg is set here, so the one
// filled in by SX_ask_line_data goes to the host.
KXAPI int KX_DRAW_add_sxseg(tag line, const sxseg_record* segment, tag* new_segment) {
    return edit(kAddMark, new_segment, [&]() -> int {
        check_line(line, "Input is not section line segment.");
        if (!segment) return kx::param(2);
        const bool unfolded = line_kind(line) == 5;
        if (unfolded) check_angle(segment->angle);
        if (segment->kind != KX_DRAW_SXSEG_CUT)
            fail(KX_DRAW_ERR_SECTION_LINE_SEGMENT_CUT, "Only cut segments can be added to section lines.");
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        const tag point = position_to_point(line, segment->position, false);
        // Only an unfolded line receives the record's angle, which was range-checked above. For
        // other kinds 0.0 is passed and the angle in the record is ignored.
        return add_cut(line, point, unfolded ? segment->angle : 0.0, data, new_segment);
    });
}

KXAPI int KX_DRAW_delete_sxline_sxseg(tag segment) {
    return edit(kDeleteMark, nullptr, [&]() -> int {
        check_segment(segment, "Input is not section line segment.");
        // The owning line is found while the segment still exists, because the view update after
        // the deletion needs it.
        const tag line = es200s_(&segment);
        if (line_kind(line) == 4)
            fail(KX_DRAW_ERR_CANNOT_DELETE_SEGMENT_HALF, "Cannot delete a segment from a half section line.");
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        // The host's edit works on the curve of the segment, not on the segment's own tag. The
        // null point fits an edit that places nothing.
        const tag curve = SX_ask_curve_of_sxseg(segment);
        unsigned int scratch = NULL_TAG;
        int result = 0;
        SX_edit_sxline(SX_EDIT_DELETE, curve, NULL_TAG, -1, 0.0, &data, &scratch, &result);
        // An order result is accepted here, unlike in move_segment: the deletion stands and the
        // section views are updated as after a result of 0.
        if (result != 0 && result != SX_RESULT_ORDER) ERROR_raise(kModule, 0, result, "Cannot delete section segment.");
        SX_upd_sxviews_after_edit_sxl(line);
        return 0;
    });
}

// This form carries no angle, so 0.0 goes to the host whatever the kind of line.
// KX_DRAW_move_sxseg is the one that can pass an angle for an unfolded line.
KXAPI int KX_DRAW_move_sxline_sxseg(tag segment, const assoc_position_record* position) {
    return edit(kMoveMark, nullptr, [&] { return move_segment(segment, position, nullptr, false); });
}

KXAPI int KX_DRAW_move_sxseg(tag segment, const sxseg_record* record) {
    return edit(kMoveMark, nullptr, [&] { return move_segment(segment, nullptr, record, true); });
}

KXAPI int KX_DRAW_move_sxline_rotpt(tag line, const assoc_position_record* position) {
    return edit(kRotationMark, nullptr, [&]() -> int {
        check_line(line, "Input is not section line segment.");
        // Only kind 3 is accepted, and the test comes before the line data are read or a point is
        // created.
        if (line_kind(line) != 3) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Input section line is not a revolved section line.");
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        const tag point = position_to_point(line, position, false);
        unsigned int scratch = NULL_TAG;
        int result = 0;
        SX_edit_sxline(SX_EDIT_ROTATION, NULL_TAG, point, -1, 0.0, &data, &scratch, &result);
        // The host's own result is not passed on; each failure is reported as SX_RESULT_INVALID
        // with the text for the rotation point.
        if (result != 0)
            ERROR_raise(kModule, 0, SX_RESULT_INVALID, " The rotation point move as defined causes the section line to be invalid.");
        SX_upd_sxviews_after_edit_sxl(line);
        return 0;
    });
}

// Works out a new hinge direction d and the vectors n and m that go with it, stores them in the
// line and its data, and then lets the host rebuild the line. The old vectors decide on which side
// n falls.
KXAPI int KX_DRAW_redefine_sxline_hinge(tag line, const hinge_line_record* hinge, logical flip) {
    return edit(kHingeMark, nullptr, [&]() -> int {
        check_line(line, "Input is not a section line segment.");
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        if (!hinge) return kx::param(2);
        kx::drf::check_hinge_line(*hinge);
        const tag parent = SX_ask_parent_view_of_sxline(line);
        // The drawing comes from the first view found for the line, while the hinge is expressed
        // relative to the parent view.
        const tag first = ES_VDG_ask_first_view(line);
        const tag drawing = DMV_ask_drawing_of_view(first);
        ANN_assoc_line_t host{};
        kx::drf::hinge_line_to_host(drawing, parent, *hinge, host);
        double start[3], end[3];
        ANN_ASSOC_set_line_and_points(&host, start, end);
        double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        double length = 0;
        // The direction is scaled to length 1 in place, so end points (0,0,0) and (3,4,0) give
        // length 5 and d = (0.6, 0.8, 0). Points that coincide within 1e-10 have no direction and
        // are refused; the negated comparison also catches a NaN.
        if (VEC3_unitize(d, 1e-10, &length, d) == 0 || !(length > 1e-10))
            fail(KX_DRAW_ERR_HINGE_LINE_DIRECTION_VECTOR, "Hinge line vector as defined has zero length.");
        double a[3], b[3], z[3] = {0, 0, 1}, angle = 0;
        {
            // The old vectors are copied out and the host's arrays let go at the end of the block.
            // Fields 12 and 13 are overwritten further down, so they have to be read first.
            kx::host_ptr<double> fa(static_cast<double*>(SX_ask_sxline_field(12, line)));
            kx::host_ptr<double> fb(static_cast<double*>(SX_ask_sxline_field(13, line)));
            std::memcpy(a, fa.get(), sizeof a);
            std::memcpy(b, fb.get(), sizeof b);
        }
        h060_(a, b, z, &angle);
        // Three conditions are counted: the new direction does not run along the old one, the
        // caller asks for a flip, and the angle from h060_ is a right angle within 1e-10. Each one
        // reverses the side, so two cancel out and only an odd count turns z around.
        const int held = (a[0] * d[0] + a[1] * d[1] + a[2] * d[2] < 1e-10 ? 1 : 0) + (flip ? 1 : 0) +
                         (std::abs(angle - kHalfPi) <= 1e-10 ? 1 : 0);
        if (held % 2 == 1) z[2] = -z[2];
        // n is the cross product of d and z. With old direction (1,0,0), no flip and no right
        // angle, d = (1,0,0) keeps z at +1 and gives n = (0,-1,0). The reversed d = (-1,0,0) turns
        // z to -1 and gives the same n, so drawing the hinge backwards does not change the side.
        const double n[3] = {d[1] * z[2] - d[2] * z[1], d[2] * z[0] - d[0] * z[2], d[0] * z[1] - d[1] * z[0]};
        const double m[3] = {n[1], -n[0], 0};  // N x (0, 0, 1)
        // The vectors go both into the local line data, which the edit below takes, and into the
        // fields of the line. The two must agree.
        std::memcpy(data.hinge_m, m, sizeof m);
        std::memcpy(data.hinge_n, n, sizeof n);
        SX_set_sxline_field(7, line, m);
        SX_set_sxline_field(13, line, n);
        SX_set_sxline_field(8, line, n);
        // Fields 12 and 13 now hold d and n. They are the a and b that the next redefinition
        // compares with.
        SX_set_sxline_field(12, line, d);
        SX_set_cached_hinge_vector(line, d);
        unsigned int scratch = NULL_TAG;
        int result = 0;
        SX_edit_sxline(SX_EDIT_HINGE, NULL_TAG, NULL_TAG, -1, 0.0, &data, &scratch, &result);
        // The line's fields have already been changed at this point, so a refusal relies on edit()
        // going back to the mark.
        if (result != 0) ERROR_raise(kModule, 0, SX_RESULT_INVALID, " The hinge line as defined is invalid.");
        // The hinge is tied to the line only once the host has accepted it. The views then get the
        // update meant for a new hinge, not the one used after edits of segments.
        SX_associate_hinge_to_sxline(line, &host);
        SX_upd_sxviews_aft_redef_hinge(line);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxline_default_prfs(sxline_display_record* display, int* value) {
    return kx::frame([&]() -> int {
        if (!display) return kx::param(1);
        if (!value) return kx::param(2);
        // A null tag passed by address asks the host for the defaults instead of the parameters of
        // one line. The setter below uses the same convention.
        const unsigned int none = NULL_TAG;
        SX_sxline_parms_t p{};
        SX_get_sxlparms(&none, &p);
        parms_to_record(p, *display, *value);
        return 0;
    });
}

KXAPI int KX_DRAW_set_sxline_default_prfs(const sxline_display_record* display, int value) {
    return edit(kPrefsMark, nullptr, [&]() -> int {
        if (!display) return kx::param(1);
        const unsigned int none = NULL_TAG;
        SX_sxline_parms_t p{};
        // The present defaults are read first because record_to_parms does not fill every member;
        // what it leaves alone is written back unchanged, apart from colour and font.
        SX_get_sxlparms(&none, &p);
        validate(*display, value);
        record_to_parms(*display, value, p);
        // The display record has no colour or font. Both are taken from sxline_, replacing the
        // values just read.
        p.color = sxline_[37];
        p.font = sxline_[38];
        SX_set_sxlparms(&none, &p);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxline_display(tag line, sxline_display_record* display, int* value) {
    return kx::frame([&]() -> int {
        check_line(line, "Input tag is not a section line.");
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(line, &type, &subtype);
        // A breakout line is refused by its entity subtype, before the output pointers are looked
        // at and before any parameters are read.
        if (subtype == 6) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Input tag is a breakout section line.");
        if (!display) return kx::param(2);
        if (!value) return kx::param(3);
        SX_sxline_parms_t p{};
        SX_get_sxlparms(&line, &p);
        parms_to_record(p, *display, *value);
        return 0;
    });
}

KXAPI int KX_DRAW_edit_sxline_display(tag line, const sxline_display_record* display, int value) {
    return edit(kDisplayMark, nullptr, [&]() -> int {
        check_line(line, "Input tag is not a section line.");
        if (!display) return kx::param(2);
        validate(*display, value);
        // The display type and the old parameters are read before anything is written, since the
        // choices below compare old with new.
        const int current = SX_line_ask_display_type(line);
        SX_line_data_t data{};
        SX_ask_line_data(line, &data);
        SX_sxline_parms_t old{};
        SX_get_sxlparms(&line, &old);
        // Starting from a copy keeps what the record does not carry, such as colour and font.
        SX_sxline_parms_t next = old;
        next.head_style = old.head_style;
        record_to_parms(*display, value, next);
        tag first = NULL_TAG, label = NULL_TAG;
        int flag1 = 0, flag2 = 0;
        // The view label is involved only when the line changes to or from head type 4, which is
        // display type 5. Going from display type 5 to head type 3 qualifies; staying at head type
        // 4 does not, nor does a call with value 1.
        if (value == 2 && ((current == 5) != (display->arrow_head_type == 4))) {
            int count = 0;
            unsigned int* views = nullptr;
            SX_ask_sxviews_of_sxline(line, &count, &views);
            kx::host_ptr<unsigned int> held(views);
            // Only the first section view and its label are considered. With no view, or no label
            // on it, label stays null and the later label edit is skipped.
            if (count > 0 && views[0] != NULL_TAG) {
                first = views[0];
                label = DMV_ask_view_label_of_view(first);
            }
            if (label != NULL_TAG) DMV_view_label_ask_label_flags(label, &flag1, &flag2);
        }
        // The redisplay mode is 0 when the display type, arrow size and stub length are unchanged
        // within 1e-10, else 2. Changes of angle, total length or head control do not affect it.
        int mode = old.display_type == next.display_type && std::abs(old.arrow_size - next.arrow_size) <= 1e-10 &&
                           std::abs(old.stub_length - next.stub_length) <= 1e-10
                       ? 0
                       : 2;
        // A changed distance past the part takes precedence over both. If the arrow size goes from
        // 3 to 4 the mode is 2, but if this distance changes as well it is 1.
        if (std::abs(old.past_part - next.past_part) > 1e-10) mode = 1;
        // Set only when the line goes from display type 1 to another type, that is from value 1 to
        // value 2.
        const int first_display = old.display_type == 1 && next.display_type != 1 ? 1 : 0;
        // The new parameters are stored before the line is displayed again, and the label is
        // edited last. A label that is not null implies that first is a valid view.
        SX_set_sxlparms(&line, &next);
        SX_display_sxline(&data, mode, first_display);
        if (label != NULL_TAG) DMV_view_label_edit_label_force_dash(first, 1, flag2);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxline_type(tag line, int* kind) {
    return kx::frame([&]() -> int {
        check_line(line, "Input tag is not a section line.");
        if (!kind) return kx::param(2);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(line, &type, &subtype);
        // Breakout lines are answered from the entity subtype, so neither field 0 nor the segment
        // count is read for them.
        if (subtype == 6) {
            *kind = 6;
            return 0;
        }
        // For kinds 1 and 2 the number of segments can overrule the stored kind. Kind 1 with 5
        // segments is reported as 2, and kind 2 with exactly 3 segments as 1. Other kinds are
        // returned as stored.
        const int k = line_kind(line);
        const int n = es202n_(&line);
        *kind = k == 1 && n > 3 ? 2 : k == 2 && n == 3 ? 1 : k;
        return 0;
    });
}

KXAPI int KX_DRAW_ask_sxline_sxseg(tag segment, sxseg_info_record* info, tag* object,
                                   assoc_position_record** position) {
    // Cleared outside the frame, so the caller finds null here even if the frame refuses the call
    // before its body runs.
    if (position) *position = nullptr;
    return kx::frame([&]() -> int {
        if (segment == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input section segment tag is a null tag.");
        // The record is the caller's only when the query succeeds.
        kx::host_ptr<assoc_position_record> made(
            static_cast<assoc_position_record*>(SM_alloc(sizeof(assoc_position_record))));
        // Zeroed so that members the conversion below does not set have a defined value.
        std::memset(made.get(), 0, sizeof(assoc_position_record));
        check_segment(segment, "Tag is not a section line segment.");
        if (!info) return kx::param(2);
        if (!object) return kx::param(3);
        if (!position) return kx::param(4);
        int words[4] = {0, 0, 0, 0};
        unsigned int found = NULL_TAG;
        SX_assoc_t where{};
        SX_ask_sxline_sxseg(segment, words, &found, &where);
        kx::drf::host_to_assoc_position(es200s_(&segment), where, *made.get());
        // The cut angle is asked for only when the segment's object is a line; for other objects
        // the answer is 0.
        const double angle = kx::draw::is_type(found, HOST_TYPE_LINE) ? SX_ask_sxseg_cut_angle(segment) : 0.0;
        // The outputs are written after the last host call, so a failure in one of those calls
        // leaves info and object as the caller had them.
        info->kind = words[0], info->number = words[1], info->leg = words[2], info->line_kind = words[3];
        info->cut_angle = angle;
        *object = found;
        *position = made.release();
        return 0;
    });
}

KXAPI int KX_DRAW_ask_simple_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                    int* count, tag** segments, int** kinds) {
    // Accepts stored kind 1 with any number of segments, and kind 2 when it has exactly 3.
    return kind_query(line, step, arrow, parent, view, n_leg1, count, segments, kinds, true,
                      [](int k, int n) { return k == 1 || (k == 2 && n == 3); },
                      "Input section line is not a simple section line.");
}

KXAPI int KX_DRAW_ask_stepped_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                     int* count, tag** segments, int** kinds) {
    // Accepts stored kind 2 with any number of segments, and kind 1 with more than 3. Some lines
    // therefore pass both this query and the simple one, for example kind 2 with 3 segments,
    // though KX_DRAW_ask_sxline_type names just one type.
    return kind_query(line, step, arrow, parent, view, n_leg1, count, segments, kinds, true,
                      [](int k, int n) { return k == 2 || (k == 1 && n > 3); },
                      "Input section line is not a stepped section line.");
}

KXAPI int KX_DRAW_ask_half_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                  int* count, tag** segments, int** kinds) {
    // Here the count is not given in advance, so a line of another kind is refused with the count
    // untouched. The unfolded query behaves alike.
    return kind_query(line, step, arrow, parent, view, n_leg1, count, segments, kinds, false,
                      [](int k, int) { return k == 4; }, "Input section line is not a half section line.");
}

KXAPI int KX_DRAW_ask_unfolded_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                      int* count, tag** segments, int** kinds) {
    return kind_query(line, step, arrow, parent, view, n_leg1, count, segments, kinds, false,
                      [](int k, int) { return k == 5; }, "Input section line is not an unfolded section line.");
}

KXAPI int KX_DRAW_ask_revolved_sxline(tag line, double step[3], double arrow[3], tag* parent,
                                      assoc_position_record* rotation, tag* view, int* n_leg1, int* count,
                                      int* leg1_count, int* leg2_count, tag** segments, int** kinds) {
    return kx::frame([&]() -> int {
        check_line(line, "Input tag is not a section line.");
        // The kind is tested before the output pointers, so a line of the wrong kind is reported
        // even when pointers are missing as well.
        if (line_kind(line) != 3) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Input section line is not a revolved section line.");
        if (const int bad = kx::check({{step, 2}, {arrow, 3}, {parent, 4}, {rotation, 5}, {view, 6}, {n_leg1, 7},
                                       {count, 8}, {leg1_count, 9}, {leg2_count, 10}}))
            return bad;
        // These two are answered with a null tag code returned as the status, without a raised
        // text, instead of an argument number.
        if (!segments || !kinds) return static_cast<int>(KX_DRAW_ERR_INPUT_TAG_NULL);  // arguments 11 and 12
        SX_ask_sxline(line, step, arrow, parent, view, n_leg1, count, segments, kinds);
        SX_assoc_t where{};
        // The rotation point comes from the host as an association and is converted to the
        // caller's record form, the reverse of what position_to_point does.
        SX_ask_rotation_point(line, &where);
        kx::drf::host_to_assoc_position(line, where, *rotation);
        // The sizes of the two legs are the first integers of fields 4 and 5. The arrays are only
        // borrowed for the copy, so the caller receives plain numbers.
        kx::host_ptr<int> f4(static_cast<int*>(SX_ask_sxline_field(4, line)));
        kx::host_ptr<int> f5(static_cast<int*>(SX_ask_sxline_field(5, line)));
        *leg1_count = f4.get()[0];
        *leg2_count = f5.get()[0];
        return 0;
    });
}

KXAPI int KX_DRAW_ask_pictorial_sxline(tag line, int* kind, double cut[3], double arrow[3], tag* parent, tag* view,
                                       int* n_leg1, int* count, tag** segments, logical* pictorial, int** kinds) {
    return kx::frame([&]() -> int {
        check_line(line, "Input tag is not a section line.");
        // The kind and the pictorial flag are answered before the test.
        if (!kind) return kx::param(2);
        if (!pictorial) return kx::param(10);
        *kind = line_kind(line);
        // The kind handed out is the stored one, without the correction by segment count that
        // KX_DRAW_ask_sxline_type makes. After a refusal the caller can still use it together with
        // the flag.
        const bool is_pictorial = SX_line_is_pictorial(line) != 0;
        *pictorial = is_pictorial ? 1 : 0;
        if (!is_pictorial) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Section line is not a pictorial section line.");
        if (const int bad =
                kx::check({{cut, 3}, {arrow, 4}, {parent, 5}, {view, 6}, {n_leg1, 7}, {count, 8}, {segments, 9}}))
            return bad;
        if (!kinds) return static_cast<int>(KX_DRAW_ERR_INPUT_TAG_NULL);  // argument 11
        // The general query also delivers two direction vectors, but for a pictorial line the
        // caller gets those of SX_ask_pictorial_vectors. The general ones go into scratch space
        // and are dropped.
        double scratch_a[3], scratch_b[3];
        SX_ask_sxline(line, scratch_a, scratch_b, parent, view, n_leg1, count, segments, kinds);
        SX_ask_pictorial_vectors(line, cut, arrow);
        return 0;
    });
}

}  // extern "C"

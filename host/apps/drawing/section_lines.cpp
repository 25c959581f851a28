// Section-line editing, display parameters and queries (section_lines.h).
#include "host/apps/drawing/section_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

// Edits section lines, keeps their hinge and display data, and answers queries about both. The
// geometry (segments, step, arrow, kind) comes from section_line() as a copy; an edit changes that
// copy, tests it and hands it to set_section_line last, so a refused edit leaves the stored line
// as it was. Hinge vectors, display parameters and redisplay marks live here in the table
// `states`, keyed by the line's tag and saved in section "SXLN"; lines without parameters of their
// own share one set of defaults. Recutting the section view has its own entry points, to be called
// after an edit.
static_assert(sizeof(SX_line_data_t) == SX_LINE_DATA_SIZE);
// These records cross the C interface as plain memory, so their sizes and offsets are part of the
// contract; a member added or moved must fail here and not in a caller.
static_assert(offsetof(SX_line_data_t, hinge_n) == 24);
static_assert(offsetof(SX_line_data_t, leg) == 1712 && offsetof(SX_line_data_t, leg_again) == 1716);
static_assert(sizeof(SX_sxline_parms_t) == SX_PARMS_SIZE);
static_assert(offsetof(SX_sxline_parms_t, arrow_size) == 80 && offsetof(SX_sxline_parms_t, stub_length) == 128);
static_assert(offsetof(SX_sxline_parms_t, control_first) == 136 && offsetof(SX_sxline_parms_t, display_type) == 140);
static_assert(offsetof(SX_sxline_parms_t, color) == 148 && offsetof(SX_sxline_parms_t, font) == 152 &&
              offsetof(SX_sxline_parms_t, head_style) == 156);

// The common block: colour (byte 148) and font (byte 152) of new lines.
int sxline_[SX_PARMS_SIZE / 4] = {};
namespace {
// The block is indexed by int: word 37 is byte 148 and word 38 is byte 152, the offsets of color
// and font asserted above. The constant exists only so that the assignments run during static
// initialisation.
const bool common_set = (sxline_[37] = 6, sxline_[38] = 1, true);
}

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using V3 = std::array<double, 3>;

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector comes back unchanged, which avoids a division by zero; a caller may therefore get
// a vector that is not of length 1.
V3 unit(const V3& a) {
    const double n = std::sqrt(dot(a, a));
    return n > 0 ? V3{a[0] / n, a[1] / n, a[2] / n} : a;
}
V3 load(const double* p) { return {p[0], p[1], p[2]}; }

// Angles are in radians: 30 times the factor is about 0.5236. The display type must start in 1 to
// 6, because 0 marks parameters that were never set.
SX_sxline_parms_t initial_parms() {
    SX_sxline_parms_t p{};
    p.arrow_size = 5, p.arrow_angle = 30 * 0.01745329251994328, p.past_part = 3;
    p.dash_length = 10, p.total_length = 15, p.gap_length = 2, p.stub_length = 5;
    p.control_first = 1, p.control_second = 2, p.display_type = 1;
    p.color = 6, p.font = 1, p.head_style = 1;
    return p;
}

// What this code keeps for a line beside its geometry. The vectors m, n and direction count only
// while hinged is true, and are in the parent view's coordinates; parms counts only while
// has_parms is true. A member added here is saved only when kFields gets an entry for it.
struct LineState {
    bool hinged = false;
    V3 m{}, n{}, direction{};
    ANN_assoc_line_t hinge{};
    bool has_parms = false;
    SX_sxline_parms_t parms{};
    int redisplays = 0, mode = 0, first = 0;
};
// Setters create an entry with operator[]; queries use find and take a missing entry as the
// defaults, so that asking about a line does not give it a row in the file.
host::TagTable<LineState> states("section line states");

// ---- part files ----
//
// "SXLN": one row per section line whose display data, hinge or redisplay
// were set: the fields of kFields in their order (a flag or an i32 as
// i32, a real as f64, an object by its number). A line without a row
// opens with the defaults, as one that was never set.
enum class FieldKind { Flag, I32, Real, Object };
// One run of equal values in LineState. Flag and Object entries need a count of 1, since the code
// steps by index only for I32 and Real. The range is tested on loading for Flag and I32 and
// ignored for the other kinds.
struct Field {
    FieldKind kind;
    std::size_t offset;  // in LineState
    int count;           // values of the kind from the offset on
    int low, high;       // the range of an i32
};
// The full range of an i32, for words that are loaded without a test of their value.
constexpr int kAny = INT32_MIN, kAll = INT32_MAX;
// The fields of an association record at `at`.
#define SXLN_RECORD(at)                                                                   \
    Field{FieldKind::Object, (at) + offsetof(SX_assoc_t, object), 1, 0, 0},               \
        Field{FieldKind::Object, (at) + offsetof(SX_assoc_t, view), 1, 0, 0},             \
        Field{FieldKind::I32, (at) + offsetof(SX_assoc_t, type), 1, kAny, kAll},          \
        Field{FieldKind::I32, (at) + offsetof(SX_assoc_t, modifier), 1, kAny, kAll},      \
        Field{FieldKind::Object, (at) + offsetof(SX_assoc_t, object2), 1, 0, 0},          \
        Field{FieldKind::I32, (at) + offsetof(SX_assoc_t, reserved), 1, kAny, kAll},      \
        Field { FieldKind::Real, (at) + offsetof(SX_assoc_t, position), 3, 0, 0 }
// Offsets inside a nested record start at that record, so the record's own place in LineState is
// added to each.
constexpr std::size_t kHinge = offsetof(LineState, hinge);
constexpr std::size_t kParms = offsetof(LineState, parms);
// This table is the file format: writer and reader both walk it in order, and row_bytes sums it.
// Changing the order, a kind or a count changes the row, and rows saved before no longer fit. Runs
// of reals rely on the members lying side by side, such as the 7 values from arrow_size (byte 80)
// to stub_length (byte 128).
const Field kFields[] = {
    {FieldKind::Flag, offsetof(LineState, hinged), 1, 0, 1},
    {FieldKind::Real, offsetof(LineState, m), 3, 0, 0},
    {FieldKind::Real, offsetof(LineState, n), 3, 0, 0},
    {FieldKind::Real, offsetof(LineState, direction), 3, 0, 0},
    {FieldKind::I32, kHinge + offsetof(ANN_assoc_line_t, type), 1, 0, 2},
    {FieldKind::Object, kHinge + offsetof(ANN_assoc_line_t, line), 1, 0, 0},
    SXLN_RECORD(kHinge + offsetof(ANN_assoc_line_t, first)),
    SXLN_RECORD(kHinge + offsetof(ANN_assoc_line_t, second)),
    {FieldKind::Flag, offsetof(LineState, has_parms), 1, 0, 1},
    {FieldKind::Real, kParms + offsetof(SX_sxline_parms_t, reserved), 10, 0, 0},
    {FieldKind::Real, kParms + offsetof(SX_sxline_parms_t, arrow_size), 7, 0, 0},  // to the stub length
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, control_first), 1, kAny, kAll},
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, display_type), 1, 0, 6},  // 0: never set
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, control_second), 1, kAny, kAll},
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, color), 1, kAny, kAll},
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, font), 1, kAny, kAll},
    {FieldKind::I32, kParms + offsetof(SX_sxline_parms_t, head_style), 1, kAny, kAll},
    {FieldKind::I32, offsetof(LineState, redisplays), 1, 0, kAll},
    {FieldKind::I32, offsetof(LineState, mode), 1, 0, 2},
    {FieldKind::I32, offsetof(LineState, first), 1, 0, 1},
};
#undef SXLN_RECORD
// The offsets in kFields are taken with offsetof and used through raw pointers, which is well
// defined only for a standard-layout type.
static_assert(std::is_standard_layout_v<LineState>);
// Six steps of 8 bytes between the first and the last value prove that the run of 7 reals has no
// gap.
static_assert(offsetof(SX_sxline_parms_t, stub_length) - offsetof(SX_sxline_parms_t, arrow_size) == 6 * sizeof(double));

// Adds 8 bytes for a real and 4 for a flag, an i32 or an object number. The present table gives
// 356: 29 reals make 232 bytes and 31 words make 124.
std::size_t row_bytes() {
    std::size_t n = 0;
    for (const Field& f : kFields) n += static_cast<std::size_t>(f.count) * (f.kind == FieldKind::Real ? 8 : 4);
    return n;
}

// Collects the live lines that have an entry, in the order of the saved objects, and then writes
// the fields of each as kFields lists them.
void write_lines(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (states.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const auto* base = reinterpret_cast<const unsigned char*>(states.find(t));
        for (const Field& f : kFields)
            for (int i = 0; i < f.count; ++i) {
                const unsigned char* at = base + f.offset;
                switch (f.kind) {
                    case FieldKind::Flag: row.i32(*reinterpret_cast<const bool*>(at) ? 1 : 0); break;
                    case FieldKind::I32: row.i32(reinterpret_cast<const int*>(at)[i]); break;
                    case FieldKind::Real: row.f64(reinterpret_cast<const double*>(at)[i]); break;
                    case FieldKind::Object: {
                        const tag_t o = *reinterpret_cast<const unsigned int*>(at);
                        // A hinge may name an object that has been deleted since; it is written as
                        // 0, so the row does not refer to an object that is gone.
                        pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0);
                        break;
                    }
                }
            }
    });
}

// Rows are gathered in a local list and reach the table only when the last one has passed its
// tests. A FormatError half way through therefore leaves `states` untouched.
void read_lines(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, LineState>> read;
    pf::read_rows(in, ctx, {"section line display rows", 4 + 4 + row_bytes(), false}, [&](tag_t t, pf::Reader& row) {
        // The type is tested before any field is read, so that display data cannot become attached
        // to another kind of object.
        if (objects::require(t).type != SX_TYPE_LINE) throw pf::FormatError("a section line row of no section line");
        LineState st;
        auto* base = reinterpret_cast<unsigned char*>(&st);
        for (const Field& f : kFields)
            for (int i = 0; i < f.count; ++i) {
                unsigned char* at = base + f.offset;
                switch (f.kind) {
                    case FieldKind::Flag:
                    case FieldKind::I32: {
                        const std::int32_t v = row.i32();
                        // The word is tested before it is stored, so a flag of 2 or a mode of 3
                        // refuses the section and is not forced into range.
                        if (v < f.low || v > f.high) throw pf::FormatError("a section line's display word out of range");
                        if (f.kind == FieldKind::Flag) *reinterpret_cast<bool*>(at) = v != 0;
                        else reinterpret_cast<int*>(at)[i] = v;
                        break;
                    }
                    case FieldKind::Real: {
                        const double v = row.f64();
                        // An infinity or a NaN would pass through the hinge vectors into later
                        // geometry, so the load stops here.
                        if (!std::isfinite(v)) throw pf::FormatError("a section line's display value is not finite");
                        reinterpret_cast<double*>(at)[i] = v;
                        break;
                    }
                    case FieldKind::Object:
                        *reinterpret_cast<unsigned int*>(at) = pf::fields::get_object(row, ctx, "a section line's hinge");
                        break;
                }
            }
        // The flag and the type must agree: parameters are set only with a type of 1 to 6, and a
        // line without them keeps the 0 of a fresh LineState. A row with the flag off and type 3,
        // or with the flag on and type 0, is refused.
        if (st.has_parms != (st.parms.display_type != 0))
            throw pf::FormatError("a section line's display type");
        read.emplace_back(t, st);
    });
    for (const auto& [t, st] : read) states[t] = st;
}

// The comma expression registers the writer and the reader during static initialisation; the
// constant's value is not used.
const bool section_registered = (pf::register_section({{'S', 'X', 'L', 'N'}, write_lines, read_lines}), true);

struct Defaults {
    SX_sxline_parms_t parms = initial_parms();
};
Defaults& defaults() { return host::model_state<Defaults>("section line defaults"); }
// Asks for the state once during static initialisation, so that it is set up before the first
// query or setter needs it.
const bool defaults_registered = (defaults(), true);

// Checks the entity type first and then that the tag is the line itself: section_line_of also
// answers for a segment, with the line that owns it. Returns only for a valid line, as fail does
// not come back.
tag_t need_line(const Call& call, tag_t line) {
    call.live_of_type(line, SX_TYPE_LINE);
    if (section_line_of(line) != line) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a section line", line);
    return line;
}
// Returns the line that owns the segment, not the segment, so the caller can go on to
// section_line() without a second lookup.
tag_t need_segment(const Call& call, tag_t segment) {
    call.live_of_type(segment, SX_TYPE_SEGMENT);
    const tag_t line = section_line_of(segment);
    if (line == 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a section segment", segment);
    return line;
}

// The nine values are three rows: the view's x axis, its y axis and its normal, in model space.
// The dot product of a model vector with each row gives its view coordinates.
std::array<double, 9> rows_of(tag_t view) {
    std::array<double, 9> r{};
    VIEW_ask_orientation(view, r.data());
    return r;
}

// The step direction in the parent's plane and the arrows' side.
struct Frame {
    // s runs along the line in the parent's plane, and n is perpendicular to it, on the side of
    // the arrow.
    V3 s, n;
};
// Takes the part along the view normal w out of the step, scales the rest to length 1 and turns it
// by a quarter to get n. With w (0,0,1) and step (2,0,5), s is (1,0,0) and n is (0,1,0); an arrow
// of (0,-1,0) flips n to (0,-1,0). A step exactly along w leaves s and n zero.
Frame frame_of(const SectionLine& l) {
    const auto r = rows_of(l.parent);
    const V3 w{r[6], r[7], r[8]};
    V3 s{l.step[0] - dot(l.step, w) * w[0], l.step[1] - dot(l.step, w) * w[1], l.step[2] - dot(l.step, w) * w[2]};
    s = unit(s);
    V3 n = cross(w, s);
    if (dot(n, l.arrow) < 0) n = {-n[0], -n[1], -n[2]};
    return {s, n};
}

// The default hinge of a line that was never given one.
void hinge_of(const SectionLine& l, V3& m, V3& n, V3& direction) {
    // A stored hinge is taken whole; its three vectors are never mixed here with computed ones.
    if (const LineState* st = states.find(l.line); st && st->hinged) {
        m = st->m, n = st->n, direction = st->direction;
        return;
    }
    // Without a stored hinge the vectors follow the line's present step and arrow, so they change
    // with the line until a hinge field is set.
    const Frame f = frame_of(l);
    const auto r = rows_of(l.parent);
    auto in_view = [&](const V3& v) {
        return V3{r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
                  r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
    };
    direction = in_view(f.s), n = in_view(f.n);
    // In view coordinates this is n turned clockwise by a quarter: n (0,1,0) gives m (1,0,0), and
    // n (0,-1,0) gives (-1,0,0). m therefore depends on the arrow's side and may run against the
    // direction.
    m = cross(n, {0, 0, 1});
}
// A vector of the parent view's coordinates in model space.
V3 to_model(tag_t parent, const V3& v) {
    // Multiplies by the transposed rows, which undoes the turn into view coordinates because the
    // rows are perpendicular unit vectors.
    const auto r = rows_of(parent);
    return {r[0] * v[0] + r[3] * v[1] + r[6] * v[2], r[1] * v[0] + r[4] * v[1] + r[7] * v[2],
            r[2] * v[0] + r[5] * v[1] + r[8] * v[2]};
}

// True when the segments keep their order along the step direction.
bool in_order(const SectionLine& l) {
    // Each segment is reduced to its distance along s, and the tests look only at the order of
    // kinds that this gives, not at the stored order.
    const Frame f = frame_of(l);
    std::vector<std::pair<double, int>> at;
    for (const SectionLineSeg& s : l.segs) at.emplace_back(dot(section_point(l.parent, s.where), f.s), s.kind);
    // The stable sort keeps segments at the same distance in their stored order, so the answer for
    // ties does not vary between runs.
    std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A half line must read bend, cut, arrow from one end or the other. An unfinished line passes
    // when it starts that way: bend and cut is in order, cut and arrow without the bend is not.
    if (l.kind == 4) {
        std::vector<int> kinds;
        for (const auto& a : at) kinds.push_back(a.second);
        std::vector<int> rev(kinds.rbegin(), kinds.rend());
        const std::vector<int> want{SX_SEG_BEND, SX_SEG_CUT, SX_SEG_ARROW};
        auto prefix = [&](const std::vector<int>& k) { return std::equal(k.begin(), k.end(), want.begin()); };
        // The size test must come first, since std::equal would read past the end of `want` for a
        // longer list.
        return kinds.size() <= want.size() && (prefix(kinds) || prefix(rev));
    }
    if (l.kind == 3 || l.kind == 5) return true;  // each leg or cut runs on its own
    // For each segment, notes whether a cut or bend (other) and whether a cut lies before and
    // after it. Arrow, cut, bend, cut, arrow passes; arrow, bend, cut fails, because the bend has
    // no cut before it.
    for (std::size_t i = 0; i < at.size(); ++i) {
        bool before = false, after = false, cut_before = false, cut_after = false;
        for (std::size_t j = 0; j < at.size(); ++j) {
            if (j == i) continue;
            const bool other = at[j].second != SX_SEG_ARROW, cut = at[j].second == SX_SEG_CUT;
            if (j < i) before |= other, cut_before |= cut;
            if (j > i) after |= other, cut_after |= cut;
        }
        // An arrow belongs at an end: it may not have a cut or bend on both sides.
        if (at[i].second == SX_SEG_ARROW && before && after) return false;
        // A bend joins two cuts, so one is needed on either side of it.
        if (at[i].second == SX_SEG_BEND && !(cut_before && cut_after)) return false;
    }
    return true;
}

// True when every position of a half line lies in the parent's box.
bool in_box(const SectionLine& l) {
    // Only half lines are bound to the parent's clip rectangle; the other kinds pass without a
    // test.
    if (l.kind != 4) return true;
    // The clip rectangle is taken about the view's centre, the view point at
    // its reference point on the sheet.
    double clip[4], ref[2];
    VIEW_ask_xy_clip(l.parent, clip);
    DMV_ask_drawing_reference_pt(l.parent, ref);
    // The positions below are in view coordinates and the clip values count from the view's
    // centre, so the centre is subtracted before they are compared.
    const std::array<double, 2> centre = sheet_point_to_view(l.parent, {ref[0], ref[1]});
    const auto r = rows_of(l.parent);
    for (const SectionLineSeg& s : l.segs) {
        const V3 p = section_point(l.parent, s.where);
        const double x = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] - centre[0];
        const double y = r[3] * p[0] + r[4] * p[1] + r[5] * p[2] - centre[1];
        // The clip values are low x, high x, low y, high y. The margin of 1e-9 lets a point on the
        // border pass despite rounding: with x limits -50 and 50 and the centre at 20, a view x of
        // 70 is inside and 71 is outside.
        if (x < clip[0] - 1e-9 || x > clip[1] + 1e-9 || y < clip[2] - 1e-9 || y > clip[3] + 1e-9) return false;
    }
    return true;
}

// The association of a point made for a position.
SX_assoc_t where_of(const Call& call, tag_t parent, tag_t point) {
    // Keeps the point's tag and also its x and y in the parent view. The third coordinate stays 0,
    // as the depth along the view normal is dropped.
    call.live_of_type(point, HOST_TYPE_POINT);
    double c[3];
    ES_ask_coordinates_of_point(point, c);
    const auto r = rows_of(parent);
    SX_assoc_t a{};
    a.object = point, a.view = parent, a.type = 15;
    a.position[0] = r[0] * c[0] + r[1] * c[1] + r[2] * c[2];
    a.position[1] = r[3] * c[0] + r[4] * c[1] + r[5] * c[2];
    return a;
}

// Stores the line when its cut can be made: 0, or the result that refuses it.
int try_store(SectionLine& l) {
    // Turns a HostError raised while storing into a result code; other exceptions pass through.
    // The line is taken by reference because the caller reads the tag of an added segment from it
    // after the store.
    const int id = host::arm_library_frame();
    try {
        set_section_line(l);
        ERROR_cancel_handler(id);
        return 0;
    } catch (const host::HostError&) {
        // The failure is acknowledged here, since the caller of the edit learns of it through the
        // result and not as a raised error.
        ERROR_acknowledge_handled(ERROR_ask_failure_code());
        return SX_RESULT_INVALID;
    }
}

SX_sxline_parms_t parms_of(tag_t line) {
    if (line == 0) return defaults().parms;
    const LineState* st = states.find(line);
    return st && st->has_parms ? st->parms : defaults().parms;
}

// Type 0 is refused although a fresh record holds it, because the file format uses it to mark a
// line without parameters.
void check_parms(const Call& call, const SX_sxline_parms_t& p) {
    const double reals[] = {p.arrow_size, p.arrow_angle, p.past_part, p.dash_length, p.total_length, p.gap_length,
                            p.stub_length};
    for (double v : reals)
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a display value is not finite");
    if (p.display_type < 1 || p.display_type > 6) call.fail(HOST_ERR_BAD_ARGUMENT, "display type %d", p.display_type);
}

}  // namespace
}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Fills the record that SX_edit_sxline takes as input. The hinge vectors are in the parent view's
// coordinates, while step and arrow are copied as the line stores them.
void SX_ask_line_data(unsigned int line, SX_line_data_t* data) {
    auto call = HOST_ENTRY(line);
    call.need(data, "the line data");
    hdw::need_line(call, line);
    const hdw::SectionLine l = hdw::section_line(line);
    // Cleared only after the line has been checked, so a failing call leaves the caller's record
    // alone; members not filled below read as 0.
    std::memset(data, 0, sizeof *data);
    hdw::V3 m, n, d;
    hdw::hinge_of(l, m, n, d);
    std::copy(m.begin(), m.end(), data->hinge_m);
    std::copy(n.begin(), n.end(), data->hinge_n);
    data->line = line, data->view = l.view, data->parent = l.parent, data->kind = l.kind;
    data->n_segments = static_cast<int>(l.segs.size()), data->n_leg1 = l.n_leg1;
    std::copy(l.step.begin(), l.step.end(), data->step);
    std::copy(l.arrow.begin(), l.arrow.end(), data->arrow);
    // Leg 1 is the starting choice for SX_EDIT_ADD on a line of kind 3; a caller sets leg to 2 to
    // add to the second leg.
    data->leg = data->leg_again = 1;
}

// Applies one operation to a copy of the line, then tests order, box and cut in turn. Bad
// arguments raise an error, while geometry that cannot be accepted comes back in *result.
void SX_edit_sxline(int operation, unsigned int curve, unsigned int point, int reserved, double angle,
                    SX_line_data_t* data, unsigned int* new_segment, int* result) {
    auto call = HOST_ENTRY(operation, curve, point, reserved);
    call.need(data, "the line data");
    call.need(result, "the result");
    if (reserved != -1) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved argument %d", reserved);
    if (!std::isfinite(angle)) call.fail(SX_ERR_ANGLE, "the angle is not finite");
    hdw::need_line(call, data->line);
    hdw::SectionLine l = hdw::section_line(data->line);
    // Only lines of kind 5 carry an angle per cut; a cut added to another kind gets 0, whatever
    // angle was passed.
    const double seg_angle = l.kind == 5 ? angle : 0.0;
    // Gives the segment's index in l.segs. A valid segment of another line is an error here, since
    // the edit would otherwise act on the wrong line.
    auto find = [&](unsigned int segment) {
        hdw::need_segment(call, segment);
        for (std::size_t i = 0; i < l.segs.size(); ++i)
            if (l.segs[i].tag == segment) return i;
        call.fail(HOST_ERR_WRONG_CLASS, "segment %u is not of line %u", segment, data->line);
    };
    // The index of the new segment, at the end unless the leg says otherwise; it is used again
    // after the store to find the new tag.
    std::size_t added = l.segs.size();
    switch (operation) {
        case SX_EDIT_ADD: {
            hdw::SectionLineSeg s;
            s.kind = SX_SEG_CUT, s.where = hdw::where_of(call, l.parent, point), s.angle = seg_angle;
            if (l.kind == 3) {
                if (data->leg != 1 && data->leg != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "leg %d", data->leg);
                // The first n_leg1 segments are leg 1 and the rest leg 2, so a cut for leg 1 goes
                // in just behind that group. With 5 segments and n_leg1 2, it becomes index 2 and
                // n_leg1 becomes 3; for leg 2 it becomes index 5.
                if (data->leg == 1) added = static_cast<std::size_t>(l.n_leg1), ++l.n_leg1;
            }
            l.segs.insert(l.segs.begin() + static_cast<std::ptrdiff_t>(added), s);
            break;
        }
        case SX_EDIT_DELETE: {
            const std::size_t i = find(curve);
            // The count must follow the erase, or the first segment of leg 2 would slide into leg
            // 1. It drops only when the index lies in leg 1.
            if (l.kind == 3 && static_cast<int>(i) < l.n_leg1) --l.n_leg1;
            l.segs.erase(l.segs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        case SX_EDIT_MOVE: {
            const std::size_t i = find(curve);
            l.segs[i].where = hdw::where_of(call, l.parent, point);
            // The segment keeps its tag and kind; its angle is replaced only for kind 5.
            l.segs[i].angle = l.kind == 5 ? angle : l.segs[i].angle;
            break;
        }
        case SX_EDIT_ROTATION:
            // Only kind 3 takes a rotation point here; other kinds get a result code and no
            // change.
            if (l.kind != 3) {
                *result = SX_RESULT_INVALID;
                return;
            }
            l.rotation = hdw::where_of(call, l.parent, point);
            break;
        case SX_EDIT_HINGE: {
            // The direction must have been set before, through SX_set_sxline_field or
            // SX_set_cached_hinge_vector. The computed default is not accepted, because it would
            // only repeat the line's present step.
            const hdw::LineState* st = hdw::states.find(l.line);
            if (!st || !st->hinged) call.fail(HOST_ERR_BAD_ARGUMENT, "the line has no hinge direction");
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(data->hinge_n[c])) call.fail(HOST_ERR_BAD_ARGUMENT, "the vector N");
            // The step comes from the stored direction and the arrow from the caller's vector N.
            // Both are in the parent view's coordinates and are turned into model space, where the
            // line keeps them.
            l.step = hdw::to_model(l.parent, st->direction);
            l.arrow = hdw::to_model(l.parent, hdw::load(data->hinge_n));
            // An arrow of almost no length shows no side, so the edit is refused with a result
            // code.
            if (std::sqrt(hdw::dot(l.arrow, l.arrow)) <= 1e-10) {
                *result = SX_RESULT_INVALID;
                return;
            }
            break;
        }
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "operation %d", operation);
    }
    // A simple line with a second cut becomes a stepped line, and back.
    if ((l.kind == 1 || l.kind == 2) && (operation == SX_EDIT_ADD || operation == SX_EDIT_DELETE)) {
        const auto cuts = std::count_if(l.segs.begin(), l.segs.end(), [](const hdw::SectionLineSeg& s) { return s.kind == SX_SEG_CUT; });
        // With two cuts or more the kind is 2, otherwise 1: adding a second cut to a line of kind
        // 1 makes it 2, and deleting that cut makes it 1 again. A pictorial line keeps its kind.
        if (l.pictorial == 0) l.kind = cuts > 1 ? 2 : 1;
    }
    // A deletion is made also when it leaves the rest out of order.
    const bool ordered = hdw::in_order(l);
    if (!ordered && operation != SX_EDIT_DELETE) {
        *result = SX_RESULT_ORDER;
        return;
    }
    if (!hdw::in_box(l)) {
        *result = SX_RESULT_BOX;
        return;
    }
    // The store comes last, so each refusal above leaves the line unchanged.
    if (int r = hdw::try_store(l)) {
        *result = r;
        return;
    }
    // new_segment may be null. It is written only when the edit was stored, with 0 for operations
    // other than adding. After a deletion SX_RESULT_ORDER means that the edit was made but the
    // rest is out of order; after other operations it means that nothing was changed.
    if (new_segment) *new_segment = operation == SX_EDIT_ADD ? l.segs[added].tag : 0;
    *result = ordered ? 0 : SX_RESULT_ORDER;
}

// SX_edit_sxline does not call this itself; the caller does so once its edits are finished.
void SX_upd_sxviews_after_edit_sxl(unsigned int line) {
    auto call = HOST_ENTRY(line);
    hdw::need_line(call, line);
    hdw::recut_section_view(hdw::section_line(line).view);
}

// Does the same recut as after an edit. Setting hinge fields changes only the LineState; the new
// hinge reaches the line's step and arrow through SX_EDIT_HINGE, which must come before this call.
void SX_upd_sxviews_aft_redef_hinge(unsigned int line) {
    auto call = HOST_ENTRY(line);
    hdw::need_line(call, line);
    hdw::recut_section_view(hdw::section_line(line).view);
}

// Answers with a new SM_alloc block, which the caller must free. Its contents depend on the field:
// ints for 0, 4, 5 and 18, three doubles for 7, 8, 12 and 13. An unknown field fails before a
// block is taken.
void* SX_ask_sxline_field(int field, unsigned int line) {
    auto call = HOST_ENTRY(field, line);
    hdw::need_line(call, line);
    const hdw::SectionLine l = hdw::section_line(line);
    auto ints = [](std::initializer_list<int> v) {
        auto* p = static_cast<int*>(SM_alloc(v.size() * sizeof(int)));
        std::copy(v.begin(), v.end(), p);
        return static_cast<void*>(p);
    };
    auto vec = [](const hdw::V3& v) {
        auto* p = static_cast<double*>(SM_alloc(3 * sizeof(double)));
        std::copy(v.begin(), v.end(), p);
        return static_cast<void*>(p);
    };
    const int n = static_cast<int>(l.segs.size());
    hdw::V3 m, nv, d;
    hdw::hinge_of(l, m, nv, d);
    switch (field) {
        case 0: return ints({l.kind});
        // On kind 3, field 4 counts leg 1 and field 5 leg 2; on other kinds field 4 counts the
        // whole line and field 5 is 0. With 5 segments and n_leg1 2 the answers are 2 and 3.
        case 4: return ints({l.kind == 3 ? l.n_leg1 : n});
        case 5: return ints({l.kind == 3 ? n - l.n_leg1 : 0});
        case 7: return vec(m);
        // Fields 8 and 13 both name the vector N, here and in the setter.
        case 8:
        case 13: return vec(nv);
        case 12: return vec(d);
        // The third word is the answer of field 4, so the kind 3 line above gives 3, 0, 2.
        case 18: return ints({l.kind, 0, l.kind == 3 ? l.n_leg1 : n});
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "field %d", field);
    }
}

// The value must point to three doubles in the parent view's coordinates. The field number is
// checked before the value is read, so a field of another type is never read as doubles.
void SX_set_sxline_field(int field, unsigned int line, const void* value) {
    auto call = HOST_ENTRY(field, line);
    call.need(value, "the value");
    hdw::need_line(call, line);
    if (field != 7 && field != 8 && field != 12 && field != 13)
        call.fail(HOST_ERR_BAD_ARGUMENT, "field %d cannot be set", field);
    const hdw::V3 v = hdw::load(static_cast<const double*>(value));
    for (double c : v)
        if (!std::isfinite(c)) call.fail(HOST_ERR_BAD_ARGUMENT, "field %d is not finite", field);
    const hdw::SectionLine l = hdw::section_line(line);
    hdw::LineState& st = hdw::states[line];
    // The first field set also fixes the other two vectors at their computed defaults; without
    // this they would be used as zeros. The flag is raised after hinge_of, which would otherwise
    // return the entry's own empty vectors.
    if (!st.hinged) hdw::hinge_of(l, st.m, st.n, st.direction), st.hinged = true;
    if (field == 7) st.m = v;
    if (field == 8 || field == 13) st.n = v;
    if (field == 12) st.direction = v;
    host::parts::note_change(line);
}

// Counts arrows and bends as well as cuts, over both legs.
int es202n_(const unsigned int* line) {
    auto call = HOST_ENTRY();
    call.need(line, "the line");
    hdw::need_line(call, *line);
    return static_cast<int>(hdw::section_line(*line).segs.size());
}

unsigned int es200s_(const unsigned int* segment) {
    auto call = HOST_ENTRY();
    call.need(segment, "the segment");
    return hdw::need_segment(call, *segment);
}

// A segment serves as its own curve, so the tag comes back unchanged once it is known to belong to
// a section line.
unsigned int SX_ask_curve_of_sxseg(unsigned int segment) {
    auto call = HOST_ENTRY(segment);
    hdw::need_segment(call, segment);
    return segment;
}

// Makes a point where the record lies at the time of the call. ES_create_point receives only the
// coordinates, and the view argument is used, not the one in the record.
unsigned int ANN_ASSOC_create_smart_point(unsigned int view, const SX_assoc_t* record) {
    auto call = HOST_ENTRY(view);
    call.need(record, "the record");
    call.live_of_type(view, HOST_TYPE_VIEW);
    for (double c : record->position)
        if (!std::isfinite(c)) call.fail(HOST_ERR_BAD_ARGUMENT, "the position is not finite");
    const hdw::V3 p = hdw::section_point(view, *record);
    unsigned int point = 0;
    ES_create_point(p.data(), &point);
    return point;
}

// Gives both ends as x and y in a view, with z set to 0. The outputs are written only at the end,
// so a failing call leaves them as they were.
void ANN_ASSOC_set_line_and_points(const ANN_assoc_line_t* line, double start[3], double end[3]) {
    auto call = HOST_ENTRY();
    call.need(line, "the line");
    call.need(start, "the start");
    call.need(end, "the end");
    hdw::V3 a{}, b{};
    auto in_view = [&](const SX_assoc_t& r) {
        // A record of type 0 already holds view coordinates; the others are located in model space
        // first and then turned into the view they name.
        if (r.type == 0) return hdw::V3{r.position[0], r.position[1], 0};
        call.live_of_type(r.view, HOST_TYPE_VIEW);
        const hdw::V3 p = hdw::section_point(r.view, r);
        const auto rows = hdw::rows_of(r.view);
        return hdw::V3{rows[0] * p[0] + rows[1] * p[1] + rows[2] * p[2], rows[3] * p[0] + rows[4] * p[1] + rows[5] * p[2], 0};
    };
    // Type 1 reads the ends from a line object and takes their x and y as they are, without a turn
    // into a view.
    if (line->type == 1) {
        call.live_of_type(line->line, HOST_TYPE_LINE);
        double s[3], e[3];
        ES_ask_coordinates_of_line(line->line, s, e);
        a = {s[0], s[1], 0}, b = {e[0], e[1], 0};
    } else if (line->type == 0 || line->type == 2) {
        a = in_view(line->first), b = in_view(line->second);
    } else {
        call.fail(HOST_ERR_BAD_ARGUMENT, "line type %d", line->type);
    }
    std::copy(a.begin(), a.end(), start);
    std::copy(b.begin(), b.end(), end);
}

// Goes through field 12, which also checks the line and, on the first call, fixes m and n at their
// defaults. After it SX_EDIT_HINGE accepts the line.
void SX_set_cached_hinge_vector(unsigned int line, const double direction[3]) {
    auto call = HOST_ENTRY(line);
    call.need(direction, "the direction");
    SX_set_sxline_field(12, line, direction);
}

// Stores the association only. It does not set the hinge vectors, so SX_EDIT_HINGE still needs a
// direction.
void SX_associate_hinge_to_sxline(unsigned int line, const ANN_assoc_line_t* hinge) {
    auto call = HOST_ENTRY(line);
    call.need(hinge, "the hinge");
    hdw::need_line(call, line);
    hdw::states[line].hinge = *hinge;
    host::parts::note_change(line);
}

void SX_ask_hinge_of_sxline(unsigned int line, ANN_assoc_line_t* hinge) {
    auto call = HOST_ENTRY(line);
    call.need(hinge, "the hinge");
    hdw::need_line(call, line);
    const hdw::LineState* st = hdw::states.find(line);
    *hinge = st ? st->hinge : ANN_assoc_line_t{};
}

// Answers with a list of one view, as a line holds a single section view; the caller frees the
// list.
void SX_ask_sxviews_of_sxline(unsigned int line, int* count, unsigned int** views) {
    auto call = HOST_ENTRY(line);
    call.need(count, "the count");
    call.need(views, "the views");
    hdw::need_line(call, line);
    *views = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    (*views)[0] = hdw::section_line(line).view;
    *count = 1;
}

void SX_get_sxlparms(const unsigned int* line, SX_sxline_parms_t* parms) {
    auto call = HOST_ENTRY();
    call.need(line, "the line");
    call.need(parms, "the parameters");
    if (*line != 0) hdw::need_line(call, *line);
    *parms = hdw::parms_of(*line);
}

// The parameters are checked before the line is looked at, so the defaults obey the same limits as
// a line's own.
void SX_set_sxlparms(const unsigned int* line, const SX_sxline_parms_t* parms) {
    auto call = HOST_ENTRY();
    call.need(line, "the line");
    call.need(parms, "the parameters");
    hdw::check_parms(call, *parms);
    if (*line == 0) {
        hdw::defaults().parms = *parms;
        return;
    }
    hdw::need_line(call, *line);
    hdw::LineState& st = hdw::states[*line];
    // From here on the line keeps this copy and no longer follows changes of the defaults.
    st.parms = *parms, st.has_parms = true;
    host::parts::note_change(*line);
}

int SX_line_ask_display_type(unsigned int line) {
    auto call = HOST_ENTRY(line);
    hdw::need_line(call, line);
    return hdw::parms_of(line).display_type;
}

// Draws nothing here: it counts the request and keeps the last mode and flag, which
// SX_ask_sxline_redisplay reports.
void SX_display_sxline(const SX_line_data_t* data, int mode, int first_display) {
    auto call = HOST_ENTRY(mode, first_display);
    call.need(data, "the line data");
    if (mode < 0 || mode > 2 || (first_display != 0 && first_display != 1))
        call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d, first display %d", mode, first_display);
    hdw::need_line(call, data->line);
    hdw::LineState& st = hdw::states[data->line];
    ++st.redisplays, st.mode = mode, st.first = first_display;
}

int SX_ask_sxline_redisplay(unsigned int line, int* mode, int* first_display) {
    auto call = HOST_ENTRY(line);
    call.need(mode, "the mode");
    call.need(first_display, "the flag");
    hdw::need_line(call, line);
    const hdw::LineState* st = hdw::states.find(line);
    *mode = st ? st->mode : 0, *first_display = st ? st->first : 0;
    return st ? st->redisplays : 0;
}

void DMV_view_label_ask_label_flags(unsigned int label, int* flag1, int* flag2) {
    auto call = HOST_ENTRY(label);
    call.need(flag1, "flag 1");
    call.need(flag2, "flag 2");
    DMV_label_parms_t parms{};
    char letter[DMV_LABEL_LETTER + 1] = {};
    if (DMV_view_label_ask_label_parms(label, &parms, letter) == 0)
        call.fail(HOST_ERR_WRONG_CLASS, "note %u is not a view label", label);
    *flag1 = parms.switches[0], *flag2 = parms.switches[1];
}

// Shows the view label's letter doubled around a dash, or single again, and sets the second
// switch. The other label parameters are read first and written back as they were.
void DMV_view_label_edit_label_force_dash(unsigned int view, int force, int flag2) {
    auto call = HOST_ENTRY(view, force, flag2);
    if ((force != 0 && force != 1) || (flag2 != 0 && flag2 != 1))
        call.fail(HOST_ERR_BAD_ARGUMENT, "force %d, flag %d", force, flag2);
    const unsigned int label = DMV_ask_view_label_of_view(view);
    // A view without a label has nothing to change, and this is not an error.
    if (label == 0) return;
    DMV_label_parms_t parms{};
    char letter[DMV_LABEL_LETTER + 1] = {};
    DMV_view_label_ask_label_parms(label, &parms, letter);
    std::string base = letter;
    // Reduces a letter that is already dashed to its single form, so forcing twice does not double
    // it again. "AB-AB" has 5 characters with the dash at index 2 and equal halves, and becomes
    // "AB"; "A-B" stays, as its halves differ.
    if (const std::size_t half = base.size() / 2;
        base.size() % 2 == 1 && base[half] == '-' && base.compare(0, half, base, half + 1, half) == 0)
        base.resize(half);
    const std::string shown = force ? base + "-" + base : base;
    // A dashed letter takes twice the length plus one, so a letter that fits alone may be too long
    // here; it is refused and not cut short.
    if (shown.size() > DMV_LABEL_LETTER) call.fail(HOST_ERR_BAD_ARGUMENT, "the letter %s cannot be dashed", base.c_str());
    parms.switches[1] = flag2;
    DMV_view_label_edit_parms(label, &parms, shown.c_str());
}

// The segments and kinds are parallel lists in stored order, leg 1 first on kind 3. Both are null
// for a line without segments; otherwise the caller frees them.
void SX_ask_sxline(unsigned int line, double step[3], double arrow[3], unsigned int* parent, unsigned int* view,
                   int* n_leg1, int* count, unsigned int** segments, int** kinds) {
    auto call = HOST_ENTRY(line);
    call.need(step, "the step");
    call.need(arrow, "the arrow");
    call.need(parent, "the parent");
    call.need(view, "the view");
    call.need(n_leg1, "the leg-1 count");
    call.need(count, "the count");
    call.need(segments, "the segments");
    call.need(kinds, "the kinds");
    hdw::need_line(call, line);
    const hdw::SectionLine l = hdw::section_line(line);
    const std::size_t n = l.segs.size();
    auto* s = n ? static_cast<unsigned int*>(SM_alloc(n * sizeof(unsigned int))) : nullptr;
    int* k = nullptr;
    try {
        k = n ? static_cast<int*>(SM_alloc(n * sizeof(int))) : nullptr;
    } catch (...) {
        SM_free(s);  // the segments go back when the kinds cannot be had
        throw;
    }
    // The outputs are filled only after both lists have been obtained, so a failed allocation
    // leaves them untouched.
    for (std::size_t i = 0; i < n; ++i) s[i] = l.segs[i].tag, k[i] = l.segs[i].kind;
    std::copy(l.step.begin(), l.step.end(), step);
    std::copy(l.arrow.begin(), l.arrow.end(), arrow);
    *parent = l.parent, *view = l.view, *n_leg1 = l.n_leg1, *count = static_cast<int>(n);
    *segments = s, *kinds = k;
}

// Gives the line's step and arrow under other names, without a test that the line is pictorial;
// SX_line_is_pictorial answers that.
void SX_ask_pictorial_vectors(unsigned int line, double cut[3], double arrow[3]) {
    auto call = HOST_ENTRY(line);
    call.need(cut, "the cut");
    call.need(arrow, "the arrow");
    hdw::need_line(call, line);
    const hdw::SectionLine l = hdw::section_line(line);
    std::copy(l.step.begin(), l.step.end(), cut);
    std::copy(l.arrow.begin(), l.arrow.end(), arrow);
}

int SX_line_is_pictorial(unsigned int line) {
    auto call = HOST_ENTRY(line);
    hdw::need_line(call, line);
    return hdw::section_line(line).pictorial != 0 ? 1 : 0;
}

// The words are the segment's kind, its place counted from 1, its leg and the line's kind. On a
// kind 3 line with n_leg1 2, the segment at index 2 has place 3 and leg 2; on other kinds the leg
// is 1.
void SX_ask_sxline_sxseg(unsigned int segment, int words[4], unsigned int* object, SX_assoc_t* position) {
    auto call = HOST_ENTRY(segment);
    call.need(words, "the words");
    call.need(object, "the object");
    call.need(position, "the position");
    const unsigned int line = hdw::need_segment(call, segment);
    const hdw::SectionLine l = hdw::section_line(line);
    for (std::size_t i = 0; i < l.segs.size(); ++i) {
        if (l.segs[i].tag != segment) continue;
        words[0] = l.segs[i].kind, words[1] = static_cast<int>(i) + 1;
        words[2] = l.kind == 3 && static_cast<int>(i) >= l.n_leg1 ? 2 : 1, words[3] = l.kind;
        *object = l.segs[i].where.object;
        *position = l.segs[i].where;
        return;
    }
}

// Edits set an angle only on lines of kind 5, so a cut added to another kind answers 0.
double SX_ask_sxseg_cut_angle(unsigned int segment) {
    auto call = HOST_ENTRY(segment);
    const unsigned int line = hdw::need_segment(call, segment);
    const hdw::SectionLine l = hdw::section_line(line);
    for (const hdw::SectionLineSeg& s : l.segs)
        if (s.tag == segment) return s.angle;
    return 0;
}

// The rotation point is a copy of the line's record; SX_EDIT_ROTATION changes it, and only on kind
// 3.
void SX_ask_rotation_point(unsigned int line, SX_assoc_t* position) {
    auto call = HOST_ENTRY(line);
    call.need(position, "the position");
    hdw::need_line(call, line);
    *position = hdw::section_line(line).rotation;
}

}  // extern "C"

// Association positions: checks, conversions to and from the host's
// association records, the modifier check, the arc test and the drafting
// initialisation.
#include "libkxapi/annotation/kx_drf_internal.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/model/feature/profiles.h"
#include "host/base/services/error.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_drf_internal";

// Does not return, so the code after a failed check may rely on the condition holding. The text
// goes through "%s", so a percent sign in a message is printed and not read as a format.
[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The finite tests come first, so a NaN or an infinity is refused without reaching the host. The
// test is against the current drawing, whichever drawing the position was meant for.
bool on_current_drawing(const double p[2]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && DWG_is_point_on_dwg(DWG_ask_current_drawing(), p) != 0;
}

// The view starts as 0, so an object for which the host stores no view counts as not view
// dependent.
bool view_dependent(tag object) {
    unsigned int view = 0;
    es0152_(&object, &view);
    return view != NULL_TAG;
}

int entity_type(tag object) { return RM_ask_entity_type(object); }

// The host maps three coordinates, so the drawing position is given a z of 0; out must have room
// for three values.
void mapped(tag drawing, tag view, const double p[2], double out[3]) {
    const double point[3] = {p[0], p[1], 0};
    MAP_drawing_to_view(point, drawing, view, out);
}

constexpr const char* kViewDependent = "Cannot associate a sectioning object to a view dependent object.";

}  // namespace

namespace kx::drf {

// Returns only for an acceptable record; every refusal raises. A plain drawing position carries no
// object, so it is settled before the null test that all other types must pass. An unknown type
// with a null object is therefore reported as a null object.
void check_assoc_position(const assoc_position_record& p) {
    if (p.assoc_type == KX_DRF_DWG_POS) {
        if (!on_current_drawing(p.dwg_pos))
            fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
        return;
    }
    if (p.object == NULL_TAG) fail(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Object tag is null.");
    // Asked once for all the cases below. A smart point does not look at the answer, so one that
    // depends on a view is accepted.
    const bool dependent = view_dependent(p.object);
    switch (p.assoc_type) {
        case KX_DRF_END_POINT:
            if (dependent) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            // The modifier names the end: 1 or 2. assoc_position_to_host later turns 1 into 0 and
            // keeps 2.
            if (p.assoc_modifier != 1 && p.assoc_modifier != 2)
                fail(KX_DRAW_ERR_OBJECT_ASSOCIATIVITY_MODIFIER_INVALID, "Object associativity modifier is invalid.");
            return;
        case KX_DRF_ARC_CENTER:
            if (dependent) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            if (!KX_DRF__is_valid_arc(p.object, entity_type(p.object)))
                fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID,
                     "Object associativity type is invalid because object is not an arc.");
            return;
        case KX_DRF_INTERSECTION:
            if (dependent) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            if (p.object2 == NULL_TAG) fail(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Object2 tag is null.");
            if (view_dependent(p.object2)) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            // A position of exactly (0, 0) counts as not given and is not tested. (0, 5) is
            // tested, and so is a NaN, which compares unequal to 0 and is then refused.
            if ((p.dwg_pos[0] != 0 || p.dwg_pos[1] != 0) && !on_current_drawing(p.dwg_pos))
                fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
            return;
        case KX_DRF_SMART_POINT:
            if (SO_is_so(p.object) == 0)
                fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID,
                     "Object associativity type is invalid because object is not a smart object.");
            return;
        default: fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "Object associativity type is invalid.");
    }
}

// hinge_type decides which part of h.u is read: the line for 1, the two positions for 2 and 3.
// Returns only for an acceptable hinge line. hinge_line_to_host reads the same parts but does not
// repeat these tests, so this check belongs before it.
void check_hinge_line(const hinge_line_record& h) {
    switch (h.hinge_type) {
        case 1: {
            const tag line = h.u.line;
            if (line == NULL_TAG) fail(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Object tag is null.");
            if (view_dependent(line)) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            const int type = entity_type(line);
            // Two kinds of object pass: a line entity, and a solid edge whose curve is a line. The
            // edge has its own message, so that a curved edge is told apart from an object of the
            // wrong type.
            if (type == HOST_TYPE_LINE) return;
            if (type == HOST_TYPE_SOLID) {
                if (PX_curve_ask_type(line) == PX_CURVE_LINE) return;
                fail(KX_DRAW_ERR_INPUT_OBJECT_NOT_LINEAR, "Line object is a solid edge that is not linear.");
            }
            fail(KX_DRAW_ERR_INPUT_OBJECT_NOT_LINEAR, "Line object is not a linear type.");
        }
        case 2:
            // The first position is checked in full before the second, so when both are wrong the
            // error is that of the first.
            check_assoc_position(h.u.positions.first);
            check_assoc_position(h.u.positions.second);
            return;
        case 3:
            // For a free hinge line just the drawing positions count; the association types and
            // objects in the two records are neither checked here nor converted later.
            if (!on_current_drawing(h.u.positions.first.dwg_pos))
                fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "First object drawing position is not on drawing.");
            if (!on_current_drawing(h.u.positions.second.dwg_pos))
                fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Second object drawing position is not on drawing.");
            return;
        default: fail(KX_DRF_ERR_LINE_ASSOCIATIVITY_TYPE_INVALID, "Line associativity type is invalid.");
    }
}

// Clears the host record first, so the fields a type does not use read zero. The host's numbers
// are 6 for an end point, 8 for an arc centre, 7 for an intersection, 1 for a drawing position and
// 15 for a smart point; host_to_assoc_position maps them back.
void assoc_position_to_host(tag drawing, tag view, const assoc_position_record& p, SX_assoc_t& out) {
    std::memset(&out, 0, sizeof out);
    out.view = view;
    switch (p.assoc_type) {
        case KX_DRF_END_POINT:
        case KX_DRF_ARC_CENTER:
            out.type = p.assoc_type == KX_DRF_END_POINT ? 6 : 8;
            out.object = p.object;
            // The host's modifier is 0 for the first end and 2 for the second: 1 becomes 0, 2
            // stays 2. Any other value also becomes 0, which matters for an arc centre, whose
            // modifier check_assoc_position does not test.
            out.modifier = p.assoc_modifier == 2 ? 2 : 0;
            return;
        case KX_DRF_INTERSECTION:
            out.type = 7;
            out.object = p.object, out.object2 = p.object2;
            break;
        case KX_DRF_DWG_POS: out.type = 1; break;
        case KX_DRF_SMART_POINT:
            out.type = 15;
            out.object = p.object;
            break;
        default: fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "Object associativity type is invalid.");
    }
    // Reached by intersections, drawing positions and smart points. End points and arc centres
    // have returned already and keep a position of zero, as the object alone fixes the place.
    mapped(drawing, view, p.dwg_pos, out.position);
}

// The host's line types are 1 for a line object, 2 for two associated positions and 0 for two free
// points, so hinge types 1, 2 and 3 become 1, 2 and 0. The host's initialisation must come first,
// as each case sets just a few of the fields.
void hinge_line_to_host(tag drawing, tag view, const hinge_line_record& h, ANN_assoc_line_t& out) {
    ANN_ASSOC_init_assoc_line(&out);
    switch (h.hinge_type) {
        case 1:
            out.type = 1;
            out.line = h.u.line;
            return;
        case 2:
            out.type = 2;
            assoc_position_to_host(drawing, view, h.u.positions.first, out.first);
            assoc_position_to_host(drawing, view, h.u.positions.second, out.second);
            return;
        case 3:
            out.type = 0;
            out.first.type = out.second.type = 0;
            mapped(drawing, view, h.u.positions.first.dwg_pos, out.first.position);
            mapped(drawing, view, h.u.positions.second.dwg_pos, out.second.position);
            return;
        default:
            fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "Line object associativity type is invalid or unsupported.");
    }
}

// The way back from assoc_position_to_host, though several host types share one answer: 5 and 6
// are both end points, 4 and 15 both smart points. A record read as 5 and written again therefore
// comes out as 6.
void host_to_assoc_position(tag line, const SX_assoc_t& in, assoc_position_record& out) {
    out.object = in.object;
    out.object2 = in.object2;
    out.view = NULL_TAG;
    out.assoc_modifier = 0;
    switch (in.type) {
        case 1: out.assoc_type = KX_DRF_DWG_POS; break;
        case 5:
        case 6:
            out.assoc_type = KX_DRF_END_POINT;
            // Undoes the change made on the way in: the host's 2 is the second end, anything else
            // the first, so a stored 0 reads back as 1.
            out.assoc_modifier = in.modifier == 2 ? 2 : 1;
            break;
        case 7: out.assoc_type = KX_DRF_INTERSECTION; break;
        case 8: out.assoc_type = KX_DRF_ARC_CENTER; break;
        case 4:
        case 15: out.assoc_type = KX_DRF_SMART_POINT; break;
        default:
            // The objects, the view and the modifier of out are already overwritten when this
            // raises, so the caller must not use the record after the error.
            ERROR_raise(kModule, 0, KX_DRAW_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID,
                        "Drafting point associativity type is an unexpected type %i", in.type);
    }
    // The stored position is in the coordinates of the section line's parent view; it is mapped
    // through that view to give the position on the drawing.
    const tag parent = SX_ask_parent_view_of_sxline(line);
    unsigned int lies_in = 0;
    es0152_(&line, &lies_in);
    (void)DMV_ask_drawing_of_view(lies_in != 0 ? lies_in : parent);
    double sheet[2] = {0, 0};
    map515_(&parent, in.position, sheet);
    out.dwg_pos[0] = sheet[0], out.dwg_pos[1] = sheet[1];
}

// Turns the caller's modifier into a place along the object from 0 to 100. An end point gives 0
// for end 1 and 100 for end 2, type 2 gives 0 whatever the modifier, and type 3 takes the modifier
// as a percentage. Other types return current unchanged. `which` chooses the error alone: 1 for
// the first object, 2 for the second, anything else the general one.
int check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int current) {
    // Each path through the lambda raises; the int return type is there so that the cases can
    // write return refuse().
    auto refuse = [&]() -> int {
        if (which == 1)
            fail(KX_DRF_ERR_FIRST_OBJECT_ASSOCIATIVITY_MODIFIER, "The associativity modifier for first object is not valid.");
        if (which == 2)
            fail(KX_DRF_ERR_SECOND_OBJECT_ASSOCIATIVITY_MODIFIER,
                 "The associativity modifier for second object is not valid.");
        fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_MODIFIER_INVALID, "The associativity modifier for the object is not valid.");
    };
    switch (assoc_type) {
        case 1:
            if (modifier != 1 && modifier != 2) return refuse();
            return modifier == 1 ? 0 : 100;
        case 2: return 0;
        case 3:
            // Out of range percentages are refused for entity type 16 alone. For the others they
            // are clamped below: 130 becomes 100 and -5 becomes 0.
            if (entity_type == 16 && (modifier < 0 || modifier > 100)) return refuse();
            return modifier < 0 ? 0 : modifier > 100 ? 100 : modifier;
        default: return current;
    }
}

// The format starts zeroed, so a field not copied here reads zero. The kind and the position come
// from the caller, all the rest from the template.
ANN_text_block_format_t text_block_format(const ANN_template_t& tmp, int kind, const double position[2]) {
    ANN_text_block_format_t format{};
    format.kind = kind;
    format.font = tmp.font;
    format.line_width = tmp.line_width;
    format.justification = tmp.justification;
    format.note_color = tmp.note_color;
    format.label_color = tmp.label_color;
    format.position[0] = position[0], format.position[1] = position[1];
    format.text_angle = tmp.text_angle;
    format.char_size = tmp.char_size;
    format.aspect = tmp.aspect;
    format.char_gap = tmp.char_gap;
    format.line_spacing = tmp.line_spacing;
    return format;
}

// If the open raises, the object was never constructed and its destructor does not run, so a file
// that failed to open is not closed.
EntityFileScope::EntityFileScope() { ANN_EF_open_entity_file(); }

// Also runs while an error is unwinding, so the close goes through kx::release and its failure
// does not replace that error. closed is set after the call returns; a close that was cut short
// leaves it false and is tried once more.
EntityFileScope::~EntityFileScope() {
    bool closed = false;
    kx::release([&] {
        ANN_EF_close_entity_file();
        closed = true;
    });
    if (!closed) kx::release([] { ANN_EF_close_entity_file(); });
}

// Prepares the drafting state for one entity type and form. These go into drfcom_ before the
// host's preparation calls. Every failure raises, and KX_DRF__create_drf_init is the entry that
// turns it into a status.
void create_drf_init(int entity_type, int form, double* matrix) {
    {
        drfcom_[0] = entity_type;
        drfcom_[1] = form;
        // The file is prepared and its matrix read here; nothing is written
        // through it, so it is closed again on every way out.
        const EntityFileScope file;
        k2619_();
        k2610_();
        ANN_EF_init_entity_file();
        double scratch[9];
        // The matrix is optional: without one the answer goes into scratch and the host call is
        // made all the same.
        ANN_MATRIX_ask_matrix(0, matrix ? matrix : scratch);
        // Type 25 with form 6 is the one combination that goes on to load the crosshatch
        // definitions. The others are done, and the return closes the entity file through its
        // scope.
        if (entity_type != 25 || form != 6) return;
        int located = 0;
        char path[1024];
        k25h10a_(&located, path);
        if (located == 2)
            fail(KX_DRF_ERR_FORMAT_CROSSHATCH_DEFINITION_FILE, "The format of the crosshatch definition file is invalid.");
        if (located != 0) fail(KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT, "The cross hatching file is not found.");
        int mode = 1, unit = 0;
        fm1010_(path, &mode, &unit);
        // A negative unit means nothing was opened, so this raises before the try block, whose
        // handler closes the unit.
        if (unit < 0) fail(KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT, "The crosshatch definition file is not found.");
        int read = 0, close_mode = 0, closed = 0;
        try {
            if (xhatch_.pattern > 0) k25h7p_(&unit, &read);
            else k25h7b_(&unit, &read);
        } catch (...) {
            // A host error in the read leaves no unit open; it stays the error.
            kx::release([&] { fm1400_(&unit, &close_mode, &closed); }, true);
            throw;
        }
        // The unit is closed before the result of the read is looked at, so the raise that may
        // follow leaves no unit open.
        fm1400_(&unit, &close_mode, &closed);
        if (read != 0) fail(KX_DRF_ERR_UNABLE_CLOSE_CROSSHATCH_DEFINITION, "Unable to close the crosshatch definition file.");
    }
}

}  // namespace kx::drf

extern "C" {

// Answers exactly 0 or 1. An arc entity is accepted on entity_type alone, a solid is put to the
// host's arc test, and any other type is refused without a host call. entity_type must therefore
// be the object's own type.
KXAPI logical KX_DRF__is_valid_arc(tag object, int entity_type) {
    if (entity_type == HOST_TYPE_ARC) return 1;
    if (entity_type != HOST_TYPE_SOLID) return 0;
    int answer = 0;
    // A host error of the arc test answers false; it is acknowledged here.
    const int st = kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        answer = k26700_(&object);
        return 0;
    });
    return st == 0 && answer == 1 ? 1 : 0;
}

// A conversion of the caller's values only: no session is needed, as for
// the other KX_DRF__ helpers; the frame catches its refusals.
KXAPI int KX_DRF__check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int* modifier_out) {
    return kx::frame(kx::no_check, [&] {
        // modifier_out is read as well as written: for association types other than 1 to 3 the
        // value it holds on entry is the answer, so the caller has to set it first. A refusal
        // raises before the assignment and leaves it unchanged.
        if (!modifier_out) return kx::param(5);
        *modifier_out = kx::drf::check_assoc_modifier(which, entity_type, assoc_type, modifier, *modifier_out);
        return 0;
    });
}

// The frame turns what create_drf_init raises into the returned status. matrix may be null when
// the caller does not need it.
KXAPI int KX_DRF__create_drf_init(int entity_type, int form, double* matrix) {
    return kx::frame(kx::no_check, [&] {
        kx::drf::create_drf_init(entity_type, form, matrix);
        return 0;
    });
}

}  // extern "C"

// ---- Annotations ----------------------------------------------------------------

namespace {

// The walks' shared state: the element identifier of the block visited
// last and a run counter per block kind; valid during one walk.
struct WalkState {
    int last_id = 0;
    int arc_run = 0;
    int line_run = 0;
};
// Shared by the arc and the line walk. arc_work and line_work reset it just before they start, so
// one walk must not begin while another is running.
WalkState walk;

// The subtype is stored even when the answer is false; a caller has to look at the answer before
// it uses the subtype.
bool annotation_type(tag object, int* subtype = nullptr) {
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(object, &type, &sub);
    if (subtype) *subtype = sub;
    return type == HOST_TYPE_NOTE || type == HOST_TYPE_DIMENSION;
}

// Gives null for an empty or missing list, otherwise a new array that belongs to the record it is
// stored in and is freed with that record.
drf_segment* copy_segments(int n, const ANN_segment_t* segs) {
    if (n <= 0 || !segs) return nullptr;
    drf_segment* out = kx::drf::zeroed_array<drf_segment>(n);
    for (int i = 0; i < n; ++i) {
        out[i].word = segs[i].word;
        out[i].byte = segs[i].byte;
        std::memcpy(out[i].words, segs[i].words, sizeof out[i].words);
        out[i].bytes[0] = segs[i].bytes[0], out[i].bytes[1] = segs[i].bytes[1];
    }
    return out;
}

// Whether the block continues the run of the block before (and the run
// counter moves on).
int run_position(int id, int& counter) {
    // Blocks with identifiers 7, 7, 9 get positions 1, 2, 1. The test of the counter is needed
    // because last_id starts at 0: without it a first block whose identifier is 0 would be taken
    // for a continuation.
    if (id == walk.last_id && counter > 0) return ++counter;
    walk.last_id = id;
    return counter = 1;
}

// Handed to visit_arc through the walk's untyped data pointer. count is the size of records and
// bounds the indices that may be written.
struct ArcWalk {
    drf_arc_info* records;
    int count;
};

// Called by the host's walk for each arc block. index counts from 1, so block 1 fills records[0].
// The records come zeroed from arc_work, and what is not set here stays zero.
void visit_arc(unsigned int annotation, int kind, const void* block, int index, void* data) {
    if (!annotation_type(annotation)) return;
    kx::check_assert(kind == ANN_ARC_BLOCK, kModule, __LINE__, "element_type == ANN_ARC_BLOCK");
    auto* w = static_cast<ArcWalk*>(data);
    // The array was sized by a count taken before the walk; a block outside that count is passed
    // over and not written past the end.
    if (index < 1 || index > w->count) return;
    const auto* b = static_cast<const ANN_arc_block_t*>(block);
    drf_arc_info& r = w->records[index - 1];
    r.header[0] = b->header[0], r.header[1] = b->header[1];
    std::memcpy(r.geometry, b->geometry, sizeof r.geometry);
    r.words[0] = b->words[0], r.words[1] = b->words[1];
    // The start angle is kept for the first block of a run alone, the end angle for every block.
    // Two blocks of one arc, 30 to 90 and 90 to 150, give 30 and 90 in the first record, 0 and 150
    // in the second.
    if (run_position(b->id, walk.arc_run) == 1) r.start_angle = b->angles[0];
    r.end_angle = b->angles[1];
    r.num_segments = b->n_segments;
    r.segments = copy_segments(b->n_segments, b->segments);
}

// The line walk carries more than the arc walk because all blocks of a run store their points in
// one array, held by the run's first record. run_first counts from 1, and 0 means that no run has
// begun.
struct LineWalk {
    drf_line_subentity* records;
    int count;
    int run_first = 0;  // the record that holds the run's points
    int run_slots = 0;
};

// Called by the host's walk for each line block. The first block of a run allocates the points
// array; later blocks write into it and leave their own points null, so a reader must go back to
// the record whose position is 1.
void visit_line(unsigned int annotation, int kind, const void* block, int index, void* data) {
    if (!annotation_type(annotation)) return;
    kx::check_assert(kind == ANN_LINE_BLOCK, kModule, __LINE__, "element_type == ANN_LINE_BLOCK");
    auto* w = static_cast<LineWalk*>(data);
    if (index < 1 || index > w->count) return;
    const auto* b = static_cast<const ANN_line_block_t*>(block);
    drf_line_subentity& r = w->records[index - 1];
    r.id = b->id;
    r.num_segments = b->n_segments;
    r.segments = copy_segments(b->n_segments, b->segments);
    r.position = run_position(b->id, walk.line_run);
    if (r.position == 1) {
        w->run_first = index;
        // The array has at least 132 slots: a block that states 40 segments gets 132, one that
        // states 200 gets 200. Each slot holds six doubles, two points of three coordinates.
        w->run_slots = std::max(132, b->line_segments);
        const std::size_t bytes = static_cast<std::size_t>(w->run_slots) * sizeof(double[6]);
        r.points = static_cast<double(*)[6]>(SM_alloc_persistent(bytes));
        // A run may fill fewer slots than were allocated; the unused ones must read zero.
        std::memset(static_cast<void*>(r.points), 0, bytes);
    }
    // Every block of the run keeps its two points in the run's array, at
    // its place in the run (a run longer than the array keeps what fits).
    if (w->run_first >= 1 && r.position <= w->run_slots) {
        double(*points)[6] = w->records[w->run_first - 1].points;
        if (points) std::memcpy(points[r.position - 1], b->ends, sizeof(double[6]));
    }
}

// Frees through kx::release: a free that fails is noted and the others
// still run.
void give_back(void* block) {
    if (block) kx::release([block] { SM_free(block); });
}

// A record that is not the first of its run has null points, which give_back skips, so each points
// array is freed once. The records go last because the loop still reads them.
void free_line_records(drf_line_subentity* lines, int n) {
    if (!lines) return;
    for (int i = 0; i < n; ++i) {
        give_back(lines[i].segments);
        give_back(lines[i].points);
    }
    give_back(lines);
}

// The associations hang on the first record alone, where arc_work puts them, so they are freed
// once and not in the loop.
void free_arc_records(drf_arc_info* arcs, int n) {
    if (!arcs) return;
    for (int i = 0; i < n; ++i) give_back(arcs[i].segments);
    give_back(arcs[0].assoc_info);
    give_back(arcs);
}

// Takes the record's own line count for the length of its line array. line_work stores that count
// before it makes the array, so this also works on a record left half built by an error.
void free_leader_record(drf_leader_info* r) {
    if (!r) return;
    give_back(r->assoc_info);
    free_line_records(r->line_subentities, r->num_line_subentities);
    give_back(r);
}

// The counting inquiries run under a frame of their own that acknowledges
// what it catches: a host error ends the work, the count reached is the
// answer, and what the work had made is given back (the output null), so
// that no half-filled records reach the caller.
constexpr kx::Opts kCounting{.check_init = false, .acknowledge = kx::every_code};

// Runs one worker for an inquiry. With a null out the worker gets null too and may count but not
// allocate. The result stays in made until the end, so *out is written once: the finished records,
// or null after a failure. The count survives a failure, so a positive answer can come with a null
// output.
template <class T, class Work, class Free>
int counted(T** out, Work&& work, Free&& free_made) {
    T* made = nullptr;
    int count = 0;
    if (kx::frame(kCounting, [&] {
            work(out ? &made : nullptr, count);
            return 0;
        }) != 0) {
        free_made(made, count);
        made = nullptr;
    }
    if (out) *out = made;
    return count;
}

[[noreturn]] void raise_text(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The host answers 0 for a view that has no active place in the display; that raises here instead
// of giving positions for a view not shown.
void need_shown(tag view) {
    if (DSS_VIEW_ask_active_vseq_of_tag(view) == 0)
        raise_text(KX_DRF_ERR_INPUT_OBJECT_VIEW_TAG, "The view is not on the screen.");
}

// The matrix is stored row by row: out[0] is m[0], m[1], m[2] times the point. The point is copied
// first, so out may be the same array as p.
void times(const double m[9], const double p[3], double out[3]) {
    const double q[3] = {p[0], p[1], p[2]};
    for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * q[0] + m[3 * i + 1] * q[1] + m[3 * i + 2] * q[2];
}

// A model point into the view: the host maps it (orientation, scale and
// place on the drawing); without a view the matrix turns it.
void into_view(tag view, const double m[9], const double p[3], double out[3]) {
    // The annotation comes from the shared dtxcom_ and not from the caller, so with a view it must
    // already be the one being worked on.
    if (view != NULL_TAG) ANN_map_point(view, dtxcom_.annotation, p, out);
    else times(m, p, out);
}

}  // namespace

namespace kx::drf {

// Gives -1 for a number without a counterpart, such as 6 to 8. As 0 is a real answer, callers have
// to test for a negative value and not for zero.
int host_assoc_type(int assoc_type) {
    switch (assoc_type) {
        case 0: return 0;
        case 1: return 6;
        case 2: return 8;
        case 3: return 10;
        case 4: return 7;
        case 5: return 1;
        case 9: return 11;
        default: return -1;
    }
}

// Builds the host's association object from the caller's record. The block returned belongs to the
// caller.
void* cast_to_ann_object(const annotation_assoc& a) {
    // Held until it is filled: a host error on the way gives it back.
    kx::host_ptr<ANN_assoc_object_t> held(static_cast<ANN_assoc_object_t*>(SM_alloc(sizeof(ANN_assoc_object_t))));
    ANN_assoc_object_t* o = held.get();
    ANN_ASSOC_init_assoc_object(o);
    o->object = a.object;
    o->view = a.object_view;
    o->second_object = a.second_object;
    o->position[0] = a.drawing_position[0], o->position[1] = a.drawing_position[1];
    o->spare[0] = o->spare[1] = 0;
    // An association type without a counterpart leaves the type that the host's initialisation
    // set.
    if (const int t = host_assoc_type(a.assoc_type); t >= 0) o->type = t;
    // The caller's 1 becomes the host's 0; every other modifier goes through as it is, so 2 stays
    // 2.
    o->modifier = a.assoc_modifier == 1 ? 0 : a.assoc_modifier;
    return held.release();
}

namespace {

// The workers of the inquiries: each raises, with what it made so far in
// *made and the count reached in `count`.
void assoc_work(tag annotation, drf_assoc_info** made, int& count) {
    // Works in two passes: the first counts and remembers the associations, the second fills an
    // array of that size. A drafting point is replaced by its own associations: an ordinary one, a
    // point with two and another ordinary one give 1 + 2 + 1 = 4 records.
    const int n = ANN_ASSOC_ask_num_assoc(annotation);
    struct Item {
        tag object;
        int type, modifier;
        int own;  // the drafting point's associations, 0 for an ordinary one
    };
    std::vector<Item> items;
    for (int i = 1; i <= n; ++i) {
        Item it{};
        ANN_ASSOC_ask_data(annotation, i, &it.object, &it.type, &it.modifier);
        int type = 0, sub = 0;
        if (it.object != NULL_TAG) RM_ask_entity_type_and_subtype(it.object, &type, &sub);
        if (type == HOST_TYPE_NOTE && sub == HOST_SUBTYPE_DRAFT_POINT) {
            it.own = ANN_ASSOC_ask_num_assoc(it.object);
            count += it.own;
        } else {
            count += 1;
        }
        items.push_back(it);
    }
    // An inquiry for the number alone ends here, before anything is allocated.
    if (count == 0 || !made) return;
    // Handed to *made at once, before the host calls below can raise, so that the caller's
    // clean-up finds the array.
    drf_assoc_info* records = kx::drf::zeroed_array<drf_assoc_info>(count);
    *made = records;
    int views = 0;
    es2648_(&annotation, &views);
    // Association i takes view i, and one beyond the number of views takes the last: with two
    // views, association 3 gets view 2. An annotation without views gives NULL_TAG.
    auto view_of = [&](int index) -> tag {
        if (views < 1) return NULL_TAG;
        const int k = std::min(index, views);
        unsigned int v = 0;
        es2647_(&annotation, &k, &v);
        return v;
    };
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        const Item& it = items[static_cast<std::size_t>(i - 1)];
        // The first pass counted a null object as one record, so it has to take up its place here
        // to keep the array in step with the count.
        if (it.object == NULL_TAG) {
            ++k;  // four zeros
            continue;
        }
        if (it.own == 0) {
            records[k++] = {it.object, view_of(i), it.type, it.modifier};
            continue;
        }
        int kind = 0, end_flag = 0;
        ANN_ASSOC_ask_drf_point_info(it.object, &kind, &end_flag);
        for (int j = 1; j <= it.own; ++j) {
            drf_assoc_info& r = records[k++];
            ANN_ASSOC_ask_data(it.object, j, &r.object, &r.assoc_type, &r.assoc_modifier);
            r.view = view_of(j);
            // Just the first association of a drafting point, when it is an end point, takes its
            // modifier from the point's end flag: 0 gives end 1, anything else end 2. The others
            // keep what the host answered.
            if (j == 1 && r.assoc_type == 1) r.assoc_modifier = end_flag == 0 ? 1 : 2;
        }
    }
}

// Sets n only when records are wanted, so without an output the count stays 0, unlike in
// line_work. The annotation's associations are stored in the first arc record, with their number
// beside them.
void arc_work(tag annotation, drf_arc_info** made, int& n) {
    const int blocks = ANN_ask_record_count(annotation, ANN_ARC_BLOCK);
    if (blocks <= 0 || !made) return;
    // Cleared first: a field the walk does not fill reads zero.
    ArcWalk w{kx::drf::zeroed_array<drf_arc_info>(blocks), blocks};
    *made = w.records;
    n = blocks;
    // Without the reset, a first block with the same identifier as the last block of an earlier
    // walk would continue that run and lose its start angle.
    walk.last_id = 0;
    walk.arc_run = 0;
    ANN_for_all_elements_of_type(annotation, ANN_ARC_BLOCK, visit_arc, &w);
    assoc_work(annotation, &w.records[0].assoc_info, w.records[0].num_assoc);
}

// n is set before the type is tested, so an object that is neither a note nor a dimension can give
// a count with no records. leader_work and dim_work use this too, with fields of their own records
// as the outputs.
void line_work(tag annotation, drf_line_subentity** made, int& n) {
    int sub = 0;
    const bool is_annotation = annotation_type(annotation, &sub);
    n = ANN_ask_record_count(annotation, ANN_LINE_BLOCK);
    if (n <= 0 || !is_annotation || !made) return;
    LineWalk w{kx::drf::zeroed_array<drf_line_subentity>(n), n};
    *made = w.records;
    // The run must start afresh: the first block visited has to get position 1, since that is what
    // allocates the points array.
    walk.last_id = 0;
    walk.line_run = 0;
    ANN_for_all_elements_of_type(annotation, ANN_LINE_BLOCK, visit_line, &w);
}

// Subtypes 2, 3 and 4 can have leaders, and each has its own host inquiry filling the same
// parameters. Any other subtype, or an object that is no annotation, leaves the count at 0 and
// makes no record.
void leader_work(tag annotation, drf_leader_info** made, int& count) {
    int sub = 0;
    if (!annotation_type(annotation, &sub)) return;
    ANN_leader_parms_t parms{};
    switch (sub) {
        case 2: ANN_LABEL_ask_parameters(annotation, &parms); break;
        case 3: es2678_(&annotation, &parms); break;
        case 4: ANN_GDT_ask_parameters(annotation, &parms); break;
        default: return;
    }
    count = parms.n_leaders;
    if (count == 0 || !made) return;
    drf_leader_info* r = kx::alloc_zeroed<drf_leader_info>();
    *made = r;
    // The copy stops at the smaller of the two arrays' sizes, but count itself is not cut down, so
    // a caller may be told of more leaders than the record holds.
    for (int i = 0; i < std::min({count, KX_DRF_MAX_LEADERS, ANN_LEADERS_MAX}); ++i) r->leaders[i] = parms.leaders[i];
    // The results go straight into the record's fields, so that when a later call raises,
    // free_leader_record finds all that was made.
    line_work(annotation, &r->line_subentities, r->num_line_subentities);
    assoc_work(annotation, &r->assoc_info, r->num_assoc);
}

// count is the number of line blocks and stays 0 without an output. A dimension that has no line
// blocks still gets a record, with its associations in it.
void dim_work(tag annotation, drf_dim_line_info** made, int& count) {
    if (RM_ask_entity_type(annotation) != HOST_TYPE_DIMENSION || !made) return;
    drf_dim_line_info* r = kx::alloc_zeroed<drf_dim_line_info>();
    *made = r;
    line_work(annotation, &r->line_subentities, count);
    assoc_work(annotation, &r->assoc_info, r->num_assoc);
}

}  // namespace

int ask_assoc_info(tag annotation, drf_assoc_info** out) {
    return counted(out, [&](drf_assoc_info** made, int& count) { assoc_work(annotation, made, count); },
                   [](drf_assoc_info* made, int) { give_back(made); });
}

int ask_arc_info(tag annotation, drf_arc_info** out) {
    return counted(out, [&](drf_arc_info** made, int& n) { arc_work(annotation, made, n); },
                   [](drf_arc_info* made, int n) { free_arc_records(made, n); });
}

int ask_line_subentity(tag annotation, drf_line_subentity** out) {
    return counted(out, [&](drf_line_subentity** made, int& n) { line_work(annotation, made, n); },
                   [](drf_line_subentity* made, int n) { free_line_records(made, n); });
}

int ask_leader_info(tag annotation, drf_leader_info** out) {
    // With no leader the output is left as it is.
    drf_leader_info* kept = out ? *out : nullptr;
    const int n = counted(out, [&](drf_leader_info** made, int& count) { leader_work(annotation, made, count); },
                          [](drf_leader_info* made, int) { free_leader_record(made); });
    // counted has set *out to null by now. The old pointer comes back for a count of 0, which an
    // error before the leaders were counted gives as well; after a later failure the output stays
    // null. A caller should judge by the count and not by the pointer.
    if (out && !*out && n == 0) *out = kept;
    return n;
}

int free_leader(drf_leader_info** info) {
    return kx::frame(kx::no_check, [&] {
        if (!info || !*info) return 0;
        // The caller's pointer is cleared before anything is freed, so a second call finds null
        // and does nothing.
        drf_leader_info* r = std::exchange(*info, nullptr);
        // The line subentities are the record's too.
        free_leader_record(r);
        return 0;
    });
}

int ask_dim_line_info(tag annotation, drf_dim_line_info** out) {
    // An object that is no dimension leaves the output as it is.
    drf_dim_line_info* kept = out ? *out : nullptr;
    const int n = counted(
        out, [&](drf_dim_line_info** made, int& count) { dim_work(annotation, made, count); },
        [&](drf_dim_line_info* made, int count) {
            if (!made) return;
            // The dimension record has no field for the number of its lines: that number is the
            // inquiry's own count, so it has to be passed in here.
            free_line_records(made->line_subentities, count);
            give_back(made->assoc_info);
            give_back(made);
        });
    // A dimension without line blocks also counts 0, but its record makes *out non-null, so the
    // new record stands and the old pointer is not put back.
    if (out && !*out && n == 0) *out = kept;
    return n;
}

// count is the caller's and sets the size of the array. A nonzero status does not mean there is no
// output: if the second of three arrows cannot be read, the array is still returned, with records
// 1 and 3 filled, record 2 marked, and the status that of arrow 2.
int ask_arrow_info(tag annotation, int count, drf_arrow_info** out) {
    // Cleared before the frame, so the output is null after a count of 0 or less and after an
    // error that ends the walk.
    if (out) *out = nullptr;
    drf_arrow_info* records = nullptr;
    bool walked = false;
    const int st = kx::frame(kx::no_check, [&] {
        if (count <= 0 || !out) return 0;
        records = kx::drf::zeroed_array<drf_arrow_info>(count);
        // The status of the last arrow that could not be read (0 when all
        // were read).
        int failed = 0;
        for (int i = 1; i <= count; ++i) {
            drf_arrow_info& r = records[i - 1];
            int type = 0, sequence = 0;
            // Each arrow is read under a frame of its own: one that cannot
            // be read is marked and the next one is read.
            int st = kx::frame(kx::no_check, [&] {
                ANN_ARROW_ask_type_and_sequence(annotation, i, &type, &sequence);
                return 0;
            });
            drf_arrow_selector s{annotation, {0, 0, 0}, i};
            double origin[2] = {0, 0};
            // The second read runs only when the first succeeded; either failure ends up in st and
            // marks the record in the same way.
            if (st == 0)
                st = ask_arrow_data(&s, &r.arrow_type, &r.fill, origin, &r.direction, &r.included_angle, &r.height,
                                    &r.length);
            if (st != 0) {
                r.arrow_type = KX_DRF_ARROW_READ_FAILED;
                failed = st;
                continue;
            }
            r.sequence = sequence;
            r.origin[0] = origin[0], r.origin[1] = origin[1], r.origin[2] = 0;
        }
        // Reached only when out is not null and the loop has run to its end, so the code after the
        // frame may write through out without testing it again.
        walked = true;
        return failed;
    });
    // Arrows that could not be read are marked in their records; a host
    // error that stopped the walk leaves the caller nothing.
    if (walked) *out = records;
    else give_back(records);
    return st;
}

// Finds the point in model space first, then takes it into the view. type and subtype must be the
// object's own, as check_assoc_type returns them, and modifier is the 0 to 100 value made by
// check_assoc_modifier. Association type 1 asks for an end even on an arc, so it skips the arc
// branch.
void ask_position_on_object(tag object, tag view, int type, int subtype, int assoc_type, int modifier,
                            double point[3]) {
    // The identity matrix stands for no view, so the point then stays in model coordinates.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (view != NULL_TAG) {
        need_shown(view);
        DSS_VIEW_ask_3x3(view, m);
    }
    double p[3] = {0, 0, 0};
    if (type == HOST_TYPE_NOTE && subtype == HOST_SUBTYPE_DRAFT_POINT) {
        double origin[3], offset[3];
        ANN_DRFPT_ask_data(object, origin, offset);
        for (int i = 0; i < 3; ++i) p[i] = origin[i] + offset[i];
    } else if (assoc_type != 1 && KX_DRF__is_valid_arc(object, type)) {
        if (assoc_type == 3) {
            const unsigned int e = evcrvu(object);
            double range[2] = {0, 0};
            evcrvp(e, range);
            // The modifier is a percentage of the curve's parameter range, not of its length: a
            // range of 2 to 6 with modifier 25 gives 2 + 4 * 0.25 = 3.
            evcrve(e, 0, range[0] + (range[1] - range[0]) * modifier * 0.01, p);
            evcrvf(e);
        } else if (type == HOST_TYPE_SOLID) {
            PX_curve_ask_centre(object, p);
        } else {
            // The arc's centre in its own frame, taken to model space.
            double c[3], rows[9], frame[9];
            ES_ask_centre_of_arc(object, c, rows);
            // times multiplies by rows, so the arc's axes, stored as rows, have to be turned into
            // columns. With a first axis of (0, 1, 0), a centre of (1, 0, 0) in the arc's frame
            // becomes (0, 1, 0).
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) frame[3 * i + j] = rows[3 * j + i];
            times(frame, c, p);
        }
    } else {
        double ends[6];
        em20_(&object, ends);
        // ends holds the first end in its first three values and the second end in the last three.
        // Modifier 0 takes the first; any other value, such as the 100 made for end 2, takes the
        // second.
        std::memcpy(p, modifier == 0 ? ends : ends + 3, sizeof p);
    }
    into_view(view, m, p, point);
}

// End 1 is the first end and any other value the second. The matrix is used only without a view,
// and a null one leaves the point in model coordinates. Unlike ask_position_on_object, this does
// not test that the view is shown.
void ask_position_on_line(tag line, tag view, int end, const double matrix[9], double point[3]) {
    double ends[6];
    em20_(&line, ends);
    const double* p = end == 1 ? ends : ends + 3;
    if (view != NULL_TAG) {
        ANN_map_point(view, dtxcom_.annotation, p, point);
        return;
    }
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    times(matrix ? matrix : identity, p, point);
}

// The answer says whether the object is an arc, not whether the type is valid; an invalid type
// raises. A line with type 1 is accepted and returns false. type and subtype may be null.
bool check_assoc_type(int which, tag object, int assoc_type, int* type, int* subtype) {
    if (assoc_type < 1 || assoc_type > 4) {
        if (which == 1)
            raise_text(KX_DRF_ERR_FIRST_OBJECT_ASSOCIATIVITY_TYPE, "The associativity type for first object is not valid.");
        if (which == 2)
            raise_text(KX_DRF_ERR_SECOND_OBJECT_ASSOCIATIVITY_TYPE,
                       "The associativity type for second object is not valid.");
        raise_text(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "The associativity type for the object is not valid.");
    }
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(object, &t, &s);
    if (type) *type = t;
    if (subtype) *subtype = s;
    const bool arc = KX_DRF__is_valid_arc(object, t) != 0;
    // Types 2 and 3, the centre and the place along the curve, make sense on an arc only; types 1
    // and 4 take any object.
    if ((assoc_type == 2 || assoc_type == 3) && !arc) {
        if (which == 1) raise_text(KX_DRF_ERR_FIRST_OBJECT_ASSOCIATIVITY_TYPE, "The first object is not an arc.");
        if (which == 2) raise_text(KX_DRF_ERR_SECOND_OBJECT_ASSOCIATIVITY_TYPE, "The second object is not an arc.");
        raise_text(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "The object is not an arc.");
    }
    return arc;
}

// view is both input and output: a view already given must be shown, while a null one is filled
// in. Without an object the choice is the work view. A view chosen here is not put to the test for
// being shown.
tag validate_object_view_id(tag object, tag* view) {
    if (*view != NULL_TAG) {
        need_shown(*view);
        return *view;
    }
    if (object == NULL_TAG) {
        *view = DSS_VIEW_ask_work_view();
    } else {
        // The view the object belongs to, else the sheet of the drawing.
        unsigned int own = 0;
        es0152_(&object, &own);
        *view = own != 0 ? own : DWG_ask_drawing_view(DWG_ask_current_drawing());
    }
    return *view;
}

// Makes a drafting point at the intersection of the two objects, which is association type 4.
// NULL_TAG is a normal answer, for any other type and for objects where the host finds no
// intersection, so callers have to test for it.
tag create_drf_point(const annotation_assoc& a) {
    if (a.assoc_type != 4) return NULL_TAG;
    // es2537_ is passed nothing but the place for the new tag, so the point's description must be
    // in the common before that call. Clearing it first keeps values of an earlier point out of
    // the new one.
    drfptcom_ = ANN_drfpt_common_t{};
    anncom_.point_mode = 7;
    // The pick: the drawing position into the view, then into model space
    // through the view's matrix.
    double sheet[3] = {a.drawing_position[0], a.drawing_position[1], 0}, in_view[3], m[9], pick[3];
    if (!std::isfinite(sheet[0]) || !std::isfinite(sheet[1]))
        raise_text(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER, "The drawing position is not finite.");
    MAP_drawing_to_view(sheet, DWG_ask_current_drawing(), a.object_view, in_view);
    VIEW_ask_matrix(a.object_view, m);
    // Multiplies by the columns of m, the reverse of what times does, because this goes from the
    // view back to model space: pick[0] is m[0], m[3], m[6] times the view point.
    for (int i = 0; i < 3; ++i) pick[i] = m[i] * in_view[0] + m[3 + i] * in_view[1] + m[6 + i] * in_view[2];
    const unsigned int objects[2] = {a.object, a.second_object};
    double at[3] = {0, 0, 0};
    // Starts as a failure, so the point is taken only if the host stores 0.
    int status = 1;
    b415_(objects, &a.object_view, pick, at, &status);
    if (status != 0) return NULL_TAG;
    drfptcom_.kind = ANN_DRFPT_INTERSECTION;
    drfptcom_.objects[0] = a.object, drfptcom_.objects[1] = a.second_object;
    drfptcom_.n_objects = 2;
    std::memcpy(drfptcom_.defaults, anncom_.defaults, sizeof drfptcom_.defaults);
    drfptcom_.view = a.object_view;
    // The point found is turned into a parameter on each object, in the same order as
    // drfptcom_.objects.
    for (int i = 0; i < 2; ++i) em36_(&objects[i], at, &drfptcom_.parameters[i]);
    // Made and updated whole: a failed update takes the new point away
    // again before the error goes on to the caller's frame.
    unsigned int point = 0;
    kx::edit_with_tail([&] {
        es2537_(&point);
        ANN_DRFPT_update(point);
        return 0;
    });
    return point;
}

}  // namespace kx::drf

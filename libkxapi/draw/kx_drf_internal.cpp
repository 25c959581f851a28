// Association positions: checks, conversions to and from the host's
// association records, the modifier check, the arc test and the drafting
// initialisation.
#include "libkxapi/draw/kx_drf_internal.h"

#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/base/services/error.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_drf_internal";

// Does not come back, which lets the checks below end a branch without a return. The text goes
// through "%s" so that a percent sign in it is not read as a format.
[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

bool on_current_drawing(const double p[2]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && DWG_is_point_on_dwg(DWG_ask_current_drawing(), p) != 0;
}

// The host writes the tag of the view the object belongs to; an object for which it stays NULL_TAG
// counts as independent.
bool view_dependent(tag object) {
    unsigned int view = 0;
    es0152_(&object, &view);
    return view != NULL_TAG;
}

int entity_type(tag object) { return RM_ask_entity_type(object); }

// A sheet point has no depth, so z is set to 0 for the mapping; the result is a 3D point in the
// coordinates of the view.
void mapped(tag drawing, tag view, const double p[2], double out[3]) {
    const double point[3] = {p[0], p[1], 0};
    MAP_drawing_to_view(point, drawing, view, out);
}

constexpr const char* kViewDependent = "Cannot associate a sectioning object to a view dependent object.";

}  // namespace

namespace kx::drf {

void check_assoc_position(const assoc_position_record& p) {
    // A drawing position needs no object, so it is settled before the null test, which would
    // otherwise refuse it.
    if (p.assoc_type == KX_DRF_DWG_POS) {
        if (!on_current_drawing(p.dwg_pos))
            fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Object drawing position is not on drawing.");
        return;
    }
    if (p.object == NULL_TAG) fail(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Object tag is null.");
    // Asked once for the cases below. The smart point case does not look at it, so a view
    // dependent smart point is accepted.
    const bool dependent = view_dependent(p.object);
    switch (p.assoc_type) {
        case KX_DRF_END_POINT:
            if (dependent) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            // The modifier is tested for end points only; the other association types pass with
            // any value.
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
            // A position of exactly (0, 0) stands for none given and skips the test. (0, 25) is
            // tested, and so is NaN, since it compares unequal to 0.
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

void check_hinge_line(const hinge_line_record& h) {
    switch (h.hinge_type) {
        // hinge_type decides which member of the union is read: `line` for type 1, `positions` for
        // types 2 and 3. Reading the other one would take foreign bytes for a tag or a point.
        case 1: {
            const tag line = h.u.line;
            if (line == NULL_TAG) fail(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Object tag is null.");
            if (view_dependent(line)) fail(KX_DRAW_ERR_CANNOT_ASSOCIATE_SECTIONING_OBJECT, kViewDependent);
            const int type = entity_type(line);
            if (type == HOST_TYPE_LINE) return;
            // An edge carries the entity type of a solid, so its curve type has to be asked before
            // it can count as a line.
            if (type == HOST_TYPE_SOLID) {
                if (PX_curve_ask_type(line) == PX_CURVE_LINE) return;
                fail(KX_DRAW_ERR_INPUT_OBJECT_NOT_LINEAR, "Line object is a solid edge that is not linear.");
            }
            fail(KX_DRAW_ERR_INPUT_OBJECT_NOT_LINEAR, "Line object is not a linear type.");
        }
        case 2:
            check_assoc_position(h.u.positions.first);
            check_assoc_position(h.u.positions.second);
            return;
        // Type 3 uses bare sheet positions: neither the objects nor the association types in the
        // two records are looked at.
        case 3:
            if (!on_current_drawing(h.u.positions.first.dwg_pos))
                fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "First object drawing position is not on drawing.");
            if (!on_current_drawing(h.u.positions.second.dwg_pos))
                fail(KX_DRAW_ERR_OBJECT_DRAWING_POSITION_NOT, "Second object drawing position is not on drawing.");
            return;
        default: fail(KX_DRF_ERR_LINE_ASSOCIATIVITY_TYPE_INVALID, "Line associativity type is invalid.");
    }
}

void assoc_position_to_host(tag drawing, tag view, const assoc_position_record& p, SX_assoc_t& out) {
    // Zeroing first gives defined values to what a case leaves alone: end points and arc centres
    // return without a position, which then stays zero. The record is expected to have passed
    // check_assoc_position, since a null object is not noticed here.
    std::memset(&out, 0, sizeof out);
    out.view = view;
    switch (p.assoc_type) {
        case KX_DRF_END_POINT:
        case KX_DRF_ARC_CENTER:
            out.type = p.assoc_type == KX_DRF_END_POINT ? 6 : 8;
            out.object = p.object;
            // Modifier 2 is kept and 1 becomes 0 for the host; host_to_assoc_position turns 0 back
            // into 1 for an end point.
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
    // Reached by the cases that break rather than return. They are the same types that
    // maps_position names in the header, so the two have to change together.
    mapped(drawing, view, p.dwg_pos, out.position);
}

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
            // The caller's type 3 is type 0 for the host, for the line and both its ends, and the
            // ends carry mapped positions in place of objects.
            out.type = 0;
            out.first.type = out.second.type = 0;
            mapped(drawing, view, h.u.positions.first.dwg_pos, out.first.position);
            mapped(drawing, view, h.u.positions.second.dwg_pos, out.second.position);
            return;
        default:
            fail(KX_DRF_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID, "Line object associativity type is invalid or unsupported.");
    }
}

void host_to_assoc_position(tag line, const SX_assoc_t& in, assoc_position_record& out) {
    out.object = in.object;
    out.object2 = in.object2;
    out.view = NULL_TAG;
    out.assoc_modifier = 0;
    // Several host types fall together: 5 and 6 become an end point, 4 and 15 a smart point.
    // Sending such a record back through assoc_position_to_host gives 6 and 15, so 4 and 5 do not
    // survive a round trip.
    switch (in.type) {
        case 1: out.assoc_type = KX_DRF_DWG_POS; break;
        case 5:
        case 6:
            out.assoc_type = KX_DRF_END_POINT;
            out.assoc_modifier = in.modifier == 2 ? 2 : 1;
            break;
        case 7: out.assoc_type = KX_DRF_INTERSECTION; break;
        case 8: out.assoc_type = KX_DRF_ARC_CENTER; break;
        case 4:
        case 15: out.assoc_type = KX_DRF_SMART_POINT; break;
        default:
            ERROR_raise(kModule, 0, KX_DRAW_ERR_OBJECT_ASSOCIATIVITY_TYPE_INVALID,
                        "Drafting point associativity type is an unexpected type %i", in.type);
    }
    // The position is mapped back to the sheet from the coordinates of the section line's parent
    // view, so that view is needed first.
    const tag parent = SX_ask_parent_view_of_sxline(line);
    unsigned int lies_in = 0;
    es0152_(&line, &lies_in);
    (void)DMV_ask_drawing_of_view(lies_in != 0 ? lies_in : parent);
    double sheet[2] = {0, 0};
    map515_(&parent, in.position, sheet);
    out.dwg_pos[0] = sheet[0], out.dwg_pos[1] = sheet[1];
}

// Turns a modifier into a percentage. For type 1, modifier 1 gives 0 and 2 gives 100; type 2 gives
// 0 for any modifier. For type 3, 130 is refused for entity type 16 but cut to 100 for other
// entity types, and -5 likewise becomes 0.
int check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int current) {
    // `which` selects the error: 1 the first object, 2 the second, any other value the general
    // one. The int return type lets the cases write `return refuse()` although control never comes
    // back.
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
            if (entity_type == 16 && (modifier < 0 || modifier > 100)) return refuse();
            return modifier < 0 ? 0 : modifier > 100 ? 100 : modifier;
        default: return current;
    }
}

void create_drf_init(int entity_type, int form, double* matrix) {
    {
        drfcom_[0] = entity_type;
        drfcom_[1] = form;
        ANN_EF_open_entity_file();
        k2619_();
        k2610_();
        ANN_EF_init_entity_file();
        // The host writes the matrix in either case; without a caller's buffer it goes to scratch.
        // A caller's buffer needs room for nine doubles.
        double scratch[9];
        ANN_MATRIX_ask_matrix(0, matrix ? matrix : scratch);
        if (entity_type != 25 || form != 6) return;
        int found = 0;
        char path[1024];
        k25h10a_(&found, path);
        if (!found) fail(KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT, "The cross hatching file is not found.");
        int mode = 1, unit = 0;
        fm1010_(path, &mode, &unit);
        if (unit < 0) fail(KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT, "The crosshatch definition file is not found.");
        int read = 0;
        if (xhatch_.pattern > 0) k25h7p_(&unit, &read);
        else k25h7b_(&unit, &read);
        // The file is closed before `read` is judged, so that a failed read does not leave the
        // unit open behind the raise.
        int close_mode = 0, closed = 0;
        fm1400_(&unit, &close_mode, &closed);
        if (read != 0) fail(KX_DRF_ERR_UNABLE_CLOSE_CROSSHATCH_DEFINITION, "Unable to close the crosshatch definition file.");
    }
}

}  // namespace kx::drf

extern "C" {

KXAPI logical KX_DRF__is_valid_arc(tag object, int entity_type) {
    if (entity_type == HOST_TYPE_ARC) return 1;
    // An arc is known by its type alone; a solid needs the host's arc test, where no answer but 1
    // counts as an arc.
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
        // *modifier_out is also an input: its old value is returned for association types without
        // a rule, so the caller has to set it beforehand.
        if (!modifier_out) return kx::param(5);
        *modifier_out = kx::drf::check_assoc_modifier(which, entity_type, assoc_type, modifier, *modifier_out);
        return 0;
    });
}

KXAPI int KX_DRF__create_drf_init(int entity_type, int form, double* matrix) {
    return kx::frame(kx::no_check, [&] {
        kx::drf::create_drf_init(entity_type, form, matrix);
        return 0;
    });
}

}  // extern "C"

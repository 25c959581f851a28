// Coordinate spaces, temporary coordinate systems and the display side of
// the work coordinate system (see csys_support.h).
#include "host/store/entities/csys_support.h"

#include <cmath>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/numeric/v3.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace {

using hostnum::V3;

// What DSS_update_work_plane_emphasis leaves behind, kept as service state and read back by the
// two functions in host::csys_support.
struct Emphasis {
    int updates = 0;
    int last_flag = 0;
};
Emphasis& emphasis() { return host::service_state<Emphasis>("work plane emphasis"); }
const bool registered = (emphasis(), true);

// The work coordinate system: origin and rows X, Y, Z (the absolute
// system when there is none).
struct Frame {
    V3 origin{};
    V3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Reads the system afresh on each call, so a moved or turned work coordinate system takes effect
// at once. Tag 0 returns the default frame, which makes the conversions below leave their input
// unchanged.
Frame wcs_frame() {
    Frame f;
    const unsigned int wcs = WCS_ask_tag();
    if (wcs == 0) return f;
    double o[3], m[9];
    unsigned int matrix = 0;
    ES_ask_csys_origin(wcs, o);
    ES_ask_matrix_tag_of_entity(wcs, &matrix);
    ES_ask_elements_of_matrix(matrix, m);
    f.origin = V3::load(o);
    // The matrix holds its axes as rows: elements 0 to 2 are X, 3 to 5 are Y and 6 to 8 are Z.
    for (int i = 0; i < 3; ++i) f.row[i] = V3::load(m + 3 * i);
    return f;
}

// The range test relies on the three space codes being consecutive, 3 to 5.
void need_space(const host::Call& call, int space) {
    if (space < CONTEXT_ROOT_SPACE || space > CONTEXT_WORK_SPACE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no space %d", space);
}

}  // namespace

namespace host::csys_support {
int emphasis_updates() { return emphasis().updates; }
int last_emphasis_flag() { return emphasis().last_flag; }
}  // namespace host::csys_support

extern "C" {

void CONTEXT_adjust_point(int input_space, const double point[3], int output_space, double result[3]) {
    auto call = HOST_ENTRY(input_space, point, output_space, result);
    call.need(point);
    call.need(result);
    need_space(call, input_space);
    need_space(call, output_space);
    V3 p = V3::load(point);
    // Only a change into or out of the work coordinate system needs arithmetic. Between spaces 3
    // and 5, or within one space, the point is copied as it is.
    if (input_space != output_space && (input_space == CONTEXT_WCS_SPACE || output_space == CONTEXT_WCS_SPACE)) {
        const Frame f = wcs_frame();
        if (input_space == CONTEXT_WCS_SPACE) {
            // With origin (10,0,0), X (0,1,0), Y (-1,0,0) and Z (0,0,1), the point (2,3,0) becomes
            // (7,2,0).
            p = f.origin + p.x * f.row[0] + p.y * f.row[1] + p.z * f.row[2];
        } else {
            // The reverse step: (7,2,0) less the origin is (-3,2,0), and its dot products with the
            // rows give (2,3,0) again. Dot products undo the turn only because the axes are
            // perpendicular unit vectors.
            const V3 d = p - f.origin;
            p = {hostnum::dot(d, f.row[0]), hostnum::dot(d, f.row[1]), hostnum::dot(d, f.row[2])};
        }
    }
    p.store(result);
}

void ES_create_csys_in_wkpt(unsigned int matrix, unsigned int* work_matrix, const double origin[3], int temporary,
                            unsigned int* csys) {
    auto call = HOST_ENTRY(matrix, work_matrix, origin, temporary);
    call.need(origin);
    call.need(csys);
    call.live_of_type(matrix, HOST_TYPE_MATRIX);
    double values[9];
    ES_ask_elements_of_matrix(matrix, values);
    // The new system is built from the nine values, not from the matrix tag, so the tag answered
    // through work_matrix is asked from the new system.
    const unsigned int made = host::wcs::make_csys(CONTEXT_ask_work_part(), origin, values, false);
    if (work_matrix != nullptr) ES_ask_matrix_tag_of_entity(made, work_matrix);
    *csys = made;
}

int ES_is_eligible_for_display(unsigned int object) {
    auto call = HOST_ENTRY(object);
    if (int st; call.status(st)) return st;
    const host::objects::Object* o = host::objects::find(object);
    // Types outside 1 to 255 are turned away before the lookup, because the property table is
    // indexed by type - 1. A tag without an object answers 0 and raises nothing.
    if (o == nullptr || o->type < 1 || o->type > 255) return 0;
    return (eprops_[o->type - 1] & ES_PROP_DISPLAYABLE) != 0 ? 1 : 0;
}

// Only records the call: the count goes up by one and the flag replaces the previous one.
void DSS_update_work_plane_emphasis(int flag) {
    HOST_ENTRY(flag);
    ++emphasis().updates;
    emphasis().last_flag = flag;
}

void ES_replace_matrix_of_entity(unsigned int object, unsigned int matrix) {
    auto call = HOST_ENTRY(object, matrix);
    const host::objects::Object& o = call.live(object);
    call.live_of_type(matrix, HOST_TYPE_MATRIX);
    // A coordinate system keeps its matrix with the wcs code, while arcs and conics keep theirs in
    // the curve table, so the type decides who stores it. Other types are refused by
    // ES_set_matrix_of_entity.
    if (o.type == HOST_TYPE_CSYS) host::wcs::set_matrix(object, matrix);
    else ES_set_matrix_of_entity(object, matrix);
}

void es4520_(const unsigned int* csys, const double origin[3]) {
    auto call = HOST_ENTRY(csys ? *csys : 0u, origin);
    call.need(csys);
    call.need(origin);
    call.live_of_type(*csys, HOST_TYPE_CSYS);
    // All three coordinates are checked before the origin is set, so a NaN or infinity leaves the
    // system where it was.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(origin[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "the origin is not finite");
    host::wcs::set_origin(*csys, origin);
}

// Leaves out the origin because a direction has no position: with X (0,1,0) and Y (-1,0,0),
// (2,3,0) becomes (-3,2,0). The sum is complete before the output is written, so both arguments
// may be the same array.
void mapvwa_(const double work[3], double absolute[3]) {
    auto call = HOST_ENTRY(work, absolute);
    call.need(work);
    call.need(absolute);
    const Frame f = wcs_frame();
    const V3 v = work[0] * f.row[0] + work[1] * f.row[1] + work[2] * f.row[2];
    absolute[0] = v.x;
    absolute[1] = v.y;
    absolute[2] = v.z;
}

}  // extern "C"

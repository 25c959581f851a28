// The direction an object stands for (MC_ask_direction_of_object) and the
// body a face reference lies on (FREF_ask_top_target_of_fref).
#include <cmath>

#include "host/base/hook.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"

namespace {

using tag_t = unsigned int;
namespace ho = host::objects;

// The class has to be exactly the named one, since an object of a class derived from it has
// another cls and does not match. Dead and unknown tags answer false.
bool is_class(tag_t object, const char* name) {
    const ho::Object* o = ho::find(object);
    return o && o->alive && o->cls == OM_ask_class_of_name(name);
}

bool is_type(tag_t object, int type) {
    const ho::Object* o = ho::find(object);
    return o && o->alive && o->type == type;
}

// Scales v to length 1, so (3, 4, 0) becomes (0.6, 0.8, 0). The test is written as !(n > 1e-10) so
// that a NaN length fails it too. On failure v is left as it was.
bool unit(double v[3]) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(n > 1e-10) || !std::isfinite(n)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= n;
    return true;
}

// A line or straight edge: its start, start to end.
bool straight(tag_t object, double origin[3], double direction[3]) {
    const bool line = is_type(object, HOST_TYPE_LINE);
    if (!line && !(ho::is_alive(object) && ES_solid_is_a_edge(object))) return false;
    // An edge can lie on a curve of another type, so its curve is checked before its two ends are
    // taken as a direction.
    if (!line) {
        int type = 0;
        double p[3], d[3], r = 0;
        ZQ_EDGE_ask_curve_data(ES_solid_ask_fermalith_tag(object), &type, p, d, &r);
        if (type != ZQ_CURVE_LINE) return false;
    }
    double end[3];
    ES_ask_coordinates_of_line(object, origin, end);
    for (int i = 0; i < 3; ++i) direction[i] = end[i] - origin[i];
    return true;
}

// A planar face (a point of its plane, its outward normal) or a face of
// revolution about an axis (a point of the axis, the axis).
bool face(tag_t object, double origin[3], double direction[3]) {
    if (!ho::is_alive(object) || !ES_solid_is_a_face(object)) return false;
    int type = 0, sense = 0;
    double r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(ES_solid_ask_fermalith_tag(object), &type, origin, direction, &r1, &r2, &sense);
    if (type == ZQ_SURF_PLANE) {
        // The sense turns the plane's normal to the outward side of the face: with a sense of -1,
        // (0, 0, 1) becomes (0, 0, -1). An axis has no outward side and is passed on as it is.
        for (int i = 0; i < 3; ++i) direction[i] *= sense;
        return true;
    }
    return type == ZQ_SURF_CYLINDER || type == ZQ_SURF_CONE;
}

}  // namespace

extern "C" {

// Gives a point and a unit direction, carried through the occurrence's transform when one is
// given. The outputs may already be written when FEAT_ERR_BAD_REFERENCE comes back, so a caller
// goes by the code.
int MC_ask_direction_of_object(unsigned int object, unsigned int occurrence, double origin[3], double direction[3]) {
    auto call = HOST_ENTRY(object, occurrence, origin, direction);
    call.need(origin, "the origin output");
    call.need(direction, "the direction output");
    bool found = false;
    if (is_class(object, "DIRR_c")) {
        // A direction object has no point of its own, so the origin is set to zero.
        origin[0] = origin[1] = origin[2] = 0;
        DIRR_ask_direction(object, direction);
        found = true;
    } else if (is_class(object, "AXIS_c")) {
        AXIS_ask_point(object, origin);
        AXIS_ask_direction(object, direction);
        found = true;
    } else {
        // The first reading that fits wins: profile data, then a line or straight edge, then a
        // face.
        found = host::profiles::direction_data(object, origin, direction) || straight(object, origin, direction) ||
                face(object, origin, direction);
    }
    if (!found || !unit(direction)) return FEAT_ERR_BAD_REFERENCE;
    if (occurrence != 0) {
        // The results go into arrays of their own and are copied back after both calls, so neither
        // transform reads what it is writing.
        double o[3], d[3];
        OCC_transform_point(occurrence, origin, o);
        OCC_transform_direction(occurrence, direction, d);
        for (int i = 0; i < 3; ++i) origin[i] = o[i], direction[i] = d[i];
    }
    return 0;
}

// Goes from the reference to the face that carries it now and from there to the face's body. A
// reference that no longer resolves gives 0.
unsigned int FREF_ask_top_target_of_fref(unsigned int fref) {
    HOST_ENTRY(fref);
    const tag_t f = FREF_ask_face_of_fref(fref);
    return f != 0 && ES_solid_is_a_face(f) ? ES_solid_ask_body(f) : 0;
}

}  // extern "C"

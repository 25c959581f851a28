/* Section surfaces: a sheet swept through up to six strings of curves along
 * a spine, its sections shaped by a rho, a radius and an angle, and in some
 * section types tangent to one or two faces.
 *
 * Section types (strings in slot order; the host's section-surface service
 * describes each section):
 *   1 line: start, end                  2 arc: start, through, end
 *   3 parabola: start, middle, end      4 cubic: start, two controls, end
 *   5 conic of the rho: start, apex, end
 *   6 conic of the rho: start, start slope, end, end slope
 *   7 parabola: start, apex, end        8 cubic through four points
 *   9 circular, tangent to two faces: start (face 1), end (face 2)
 *  10 conic of the rho, tangent to two faces: start, end
 *  11 arc tangent to the start slope: start, start slope, end
 *  12 spline through five points
 *  13 circle tangent to face 1 at the start and to face 2: start
 *  14 arc of the radius: start, end
 *  15 conic through a shoulder: start, apex, end, shoulder (form 1)
 *  16 arc about a centre tangent to two faces: centre (form 1)
 *  17 line of the radius's length at the angle from face 1: start
 *  20 arc of the radius: start, end, side (the side string may be absent)
 * Rho: value type 1 a constant, 2 and 3 linear and cubic between two values
 * at two objects, 4 the rho of the circle tangent to the section's legs,
 * 5 a law. Radius and angle: value types 1, 2, 3 and 5 (type 4 refused).
 *
 * What KX_MODL_ask_section_surface hands out belongs to the caller and is
 * released with the interface's own functions: each string_list it
 * allocated (spine, control_curves[i]) with KX_MODL_free_string_list and
 * then the record itself with KX_free; each law parameter (rho.law,
 * radius.law, angle.law: a KX_MODL_parm of method 1 or 2) by freeing what
 * its law holds (the points of methods 3 and 4 with KX_free, the law
 * curve of method 6 and the spine of method 1 with KX_MODL_free_string_list),
 * then its law data block (u.law) and the parameter itself with KX_free. */
#ifndef KX_MODL_SECSRF_H
#define KX_MODL_SECSRF_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_law.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Codes of section surfaces that other families answer too (the rest are
 * in kx_codes.h): a rho value refused, a tolerance refused, a negative
 * radius. */
#define KX_MODL_ERR_SECSRF_RHO KX_CURVE_ERR_BRIDGE_SHAPE_RANGE         /* 875210 */
#define KX_MODL_ERR_SECSRF_TOLERANCE KX_MODL_ERR_CURVE_POINTS          /* 875216 */
#define KX_MODL_ERR_SECSRF_RADIUS KX_CURVE_ERR_FILLET_NO_ARC           /* 875191 */

/* A rho, radius or angle. */
typedef struct KX_MODL_section_value_s {
    int value_type; /* 0 none, 1 constant, 2 linear, 3 cubic, 4 (rho) the circle's, 5 law */
    double value;
    tag start_object;
    tag end_object;
    double start_value;
    double end_value;
    KX_MODL_parm* law; /* value type 5; the caller's */
} KX_MODL_section_value;

typedef struct KX_MODL_section_surface_s {
    int type; /* 1 to 17 or 20 */
    int form; /* 0, or 1: a rho of at most 0.75 */
    KX_MODL_section_value rho;
    double tolerance;
    tag tangent_face1;
    tag tangent_face2;
    string_list* control_curves[6];
    string_list* spine;
    KX_MODL_section_value radius;
    KX_MODL_section_value angle;
    int sense; /* -1, 0 or 1 */
} KX_MODL_section_surface;

/* Every field 0 but form -1 and the modelling distance tolerance; the law
 * pointers are left as they were. Always 0. */
KXAPI int KX_MODL_init_section_surface(KX_MODL_section_surface* record);
KXAPI int KX_MODL_create_section_surface(KX_MODL_section_surface* record, tag* feature);
/* Rewrites the feature; the sheet follows at the next KX_MODL_update. */
KXAPI int KX_MODL_edit_section_surface(const KX_MODL_section_surface* record, tag feature);
KXAPI int KX_MODL_ask_section_surface(tag feature, KX_MODL_section_surface* record);
KX_END_DECLS

#endif

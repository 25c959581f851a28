/* Feature parameters, laws and vectors: the records that feature-creating
 * functions take to say how a parameter varies along a spine, and a
 * direction given in one of five ways. */
#ifndef KX_MODL_LAW_H
#define KX_MODL_LAW_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* A value text: at most 132 characters and a terminator. */
#define KX_MODL_VALUE_TEXT 133

/* A value at a point along the spine. */
typedef struct KX_MODL_law_point_s {
    double position[3];
    char value[KX_MODL_VALUE_TEXT];
} law_point;

/* How a value varies: method 0 constant, 1 linear, 2 cubic (start and end
 * value), 3 linear and 4 cubic through points along the spine, 5 by two
 * expressions, 6 by a law curve. */
typedef struct KX_MODL_law_s {
    int method;
    union {
        struct {
            char start_value[KX_MODL_VALUE_TEXT];
            char end_value[KX_MODL_VALUE_TEXT];
        } values;
        struct {
            int count;
            law_point* points;
        } spine_points;
        struct {
            string_list law_curve;
            tag base_direction;
            int base_sense;
        } curve;
    } u;
} KX_MODL_law;

/* A law along a spine. */
typedef struct KX_MODL_spine_law_s {
    string_list spine;
    KX_MODL_law law;
} spine_law;

/* A feature parameter: method 0 an expression text, 1 a law along a spine
 * (law points to a spine_law), 2 a law without a spine (law points
 * to a KX_MODL_law). */
typedef struct KX_MODL_parm_s {
    int method;
    union {
        char expression[KX_MODL_VALUE_TEXT];
        void* law;
    } u;
} KX_MODL_parm;

/* A direction: type 0 components, 1 a datum plane, plane or datum axis,
 * 2 the normal of a face nearest a point, 3 from start to end, 4 the normal
 * of planar curves; reverse non-zero negates it. */
typedef struct KX_MODL_vector_s {
    int reverse;
    int type;
    union {
        double components[3];
        tag axis;
        struct {
            tag face;
            double point[3];
        } face;
        struct {
            double start[3];
            double end[3];
        } points;
        struct {
            int curve_count;
            tag* curves;
        } curves;
    } u;
} KX_MODL_vector;

/* A law handle: a law object of the host, opaque to the caller. */
typedef struct KX_MODL_law_object_s* KX_MODL_law_handle;

/* A standalone law. law_type 1 constant (start text), 2 linear and 3 cubic
 * from the start to the end text, 4 linear and 6 cubic through the values at
 * the points (three doubles each, placed on the spine, which they need), 5
 * between the expressions of the variables named by the start and end
 * texts, 7 the height of the law curve over its base line (base object and
 * base flag: the base direction and its sense, 1 or -1). Texts of types 1
 * to 3 are formulas evaluated in the work part. Answers 0, 1 for a type
 * outside 1 to 7, 2 for types 4 and 6 without a usable spine, 3 for a law
 * curve that is no valid string, an expression's code when a text does not
 * evaluate; 1105005 or 1105006 for a missing text, 1105014 to 1105016 for
 * fewer than one point or missing points or values (types 4 and 6), 1105028
 * for no output (the interface's parameter codes end at the tenth). *law
 * is null after a failure; free a law with KX_MODL_free_law. */
KXAPI int KX_MODL_create_law(int law_type, const char* start, const char* end, string_list spine,
                             string_list law_curve, int n_points, const double* points, const double* values,
                             tag base_object, int base_flag, KX_MODL_law_handle* law);
/* Frees a law (null: nothing). */
KXAPI void KX_MODL_free_law(KX_MODL_law_handle law);
/* The value of a feature parameter at t (0 to 1): an expression's value
 * whatever t, or the law's value at t. Leaves the model and the undo list
 * as they were. 1105004 for no parameter, 1105005 for t outside 0 to 1
 * (NaN too), 1105006 for no output. */
KXAPI int KX_MODL_evaluate_parm(const KX_MODL_parm* parm, double t, double* value);

KX_END_DECLS

#endif

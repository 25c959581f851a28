/* Mating conditions: constraints between geometry of one component and
 * geometry of others that place the component.
 *
 * A mating condition is an object of class OCC_mating_condition_c in the
 * part that holds its instance (the mated instance); an instance has at
 * most one. It keeps an optional text, up to ASSY_MC_MAX_CONSTRAINTS
 * constraints and a suppressed flag. Mating conditions are part of the
 * model (undo takes them back) and are saved with their part (section
 * "MCON"). A suppressed condition is kept but never solved.
 *
 * A constraint relates a from object (geometry of the mated component)
 * and a to object (geometry outside it), each seen through an instance
 * path: the instances from the displayed part down to the part occurrence
 * through which the object is seen (empty: an object of the displayed
 * part itself, or an occurrence, which knows its place). Objects are
 * faces, straight edges, points, datum planes and datum axes (a face's
 * occurrence stands for the face at its place).
 *
 * Mate kinds (mate_type) and what they take:
 *   0 mate           coincident and facing: planes with opposed normals;
 *                    axes on one line; points at one place
 *   1 align          coincident, planes with equal normals
 *   2 distance       at the value apart (planes parallel, signed along the
 *                    to plane's normal; axes parallel)
 *   3 parallel       directions parallel (planes, axes, edges)
 *   4 perpendicular  directions at right angles
 *   5 angle          the value in degrees between directions; sub-type 0:
 *                    measured about the second to object's direction
 *                    (signed), sub-type 1: unsigned
 *   6 orient, 7 fix, 8 point on curve: kept, never solved (outcome 0)
 *   9 centre         sub-type 1: the from object midway between the to and
 *                    second to objects; 2: the to object midway between
 *                    the from and second from objects; 3: the midway of
 *                    the two from objects on the midway of the two to
 *   10 tangent       touching: planes as mate, cylinders and spheres by
 *                    their radii (the side they stand on kept)
 * The value of kinds 2 and 5 is the constraint's text evaluated by the
 * expression service in the part of the mating condition (no text: 0).
 * Kinds below 3 carry no help points.
 *
 * Geometry types (from_type, to_type, the second types):
 *   1 point (a point object or a vertex)   2 straight edge
 *   3 planar face    4 cylindrical face    5 conical face
 *   6 spherical face 7 datum plane         8 datum axis
 *   15 free-form face: any face, replaced by its tangent plane at the
 *      help point (the point nearest to it on the face); kinds below 3
 *      cannot take it, having no help points.
 * A type must be that of its object. Types that carry a help point
 * (MC_geom_type_has_help_point): 4, 6 and 15.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, an object that is no
 * mating condition (or instance) HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ASSEMBLY_MATING_H
#define HOST_APPS_ASSEMBLY_MATING_H

#include "host/base/services/codes.h"

#define HOST_MC_CODES(X)                                                                         \
    X(MC_ERR_HAS_MC, 720150, "The instance has a mating condition already")                     \
    X(MC_ERR_BAD_STRUCTURE, 720151, "The mating condition's structure is not sound")             \
    X(MC_ERR_NOT_SOLVED, 720152, "The mating condition has no solution")                         \
    X(MC_ERR_BAD_PATH, 720153, "The instance path leads to no part occurrence")
HOST_CODE_CONSTANTS(HOST_MC_CODES);

#define ASSY_MC_MAX_CONSTRAINTS 10

/* Mate kinds. */
#define MC_MATE          0
#define MC_ALIGN         1
#define MC_DISTANCE      2
#define MC_PARALLEL      3
#define MC_PERPENDICULAR 4
#define MC_ANGLE         5
#define MC_ORIENT        6
#define MC_FIX           7
#define MC_POINT_ON_CURVE 8
#define MC_CENTRE        9
#define MC_TANGENT       10

/* Geometry types. */
#define MC_GEOM_POINT       1
#define MC_GEOM_LINE        2
#define MC_GEOM_PLANE       3
#define MC_GEOM_CYLINDER    4
#define MC_GEOM_CONE        5
#define MC_GEOM_SPHERE      6
#define MC_GEOM_DATUM_PLANE 7
#define MC_GEOM_DATUM_AXIS  8
#define MC_GEOM_FREE_FORM   15

/* Structure statuses (ASSY_validate_mc_structure); the detail is the
 * index of the constraint at fault (-1 for the condition as a whole). */
#define MC_STRUCT_OK             0
#define MC_STRUCT_NO_CONSTRAINTS 1 /* none, or more than ASSY_MC_MAX_CONSTRAINTS */
#define MC_STRUCT_NO_INSTANCE    2 /* the mated instance is none */
#define MC_STRUCT_NO_OBJECT      3 /* an object is missing, dead, or its path leads nowhere */
#define MC_STRUCT_FROM_OUTSIDE   4 /* a from object outside the mated component */
#define MC_STRUCT_TO_INSIDE      5 /* a to object inside it */
#define MC_STRUCT_BAD_GEOMETRY   6 /* geometry, value or help point the kind cannot take */

/* An instance path: the instances from the displayed part down; an empty
 * one (count 0, null array) stands for no part occurrence. */
typedef struct ASSY_ipath_s {
    int count;
    unsigned int* instances; /* SM_alloc */
    int word;
} ASSY_ipath_t;

typedef struct ASSY_mc_constraint_s {
    int word_1, word_2;
    unsigned char mate_type, from_type, to_type;
    unsigned int from_object;
    ASSY_ipath_t from_path;
    unsigned int to_object;
    ASSY_ipath_t to_path;
    int word_3;
    char* text; /* SM_alloc, null for none */
    unsigned char text_given;
    unsigned char sub_type;
    unsigned char second_from_type;
    unsigned int second_from_object;
    ASSY_ipath_t second_from_path;
    unsigned char second_to_type;
    unsigned int second_to_object;
    ASSY_ipath_t second_to_path;
    unsigned char help_points; /* 1: from_help_point, 2: to_help_point */
    double from_help_point[3], to_help_point[3];
    int status; /* ASSY_set_constraint_status: 1 a kind the host solves, 0 not */
} ASSY_mc_constraint_t;

/* The host's form of a mating condition (ASSY__init_assy_mc, freed with
 * everything it owns by ASSY__free_assy_mc). */
typedef struct assy_mc_s {
    unsigned int mated_instance;
    char* text;
    unsigned char text_given;
    ASSY_mc_constraint_t constraints[ASSY_MC_MAX_CONSTRAINTS];
    int num_constraints;
    unsigned char suppressed;
    unsigned char spare[3];
} assy_mc_t;

/* The solution of ASSY_process_mating_list (SM_alloc, freed by the caller
 * with SM_free): the motion of the component (16 doubles, rotation block
 * and translation in 3, 7, 11) and the freedoms left: a point on the
 * rotation axes, count_1 translation directions, count_2 rotation axes. */
typedef struct ASSY_mc_solve_data_s {
    double solve_point[3];
    int count_1;
    double vectors_1[3][3];
    int count_2;
    double vectors_2[3][3];
} ASSY_mc_solve_data_t;
typedef struct ASSY_mc_solution_s {
    double transform[16];
    ASSY_mc_solve_data_t data;
} ASSY_mc_solution_t;

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ASSY__init_assy_mc(assy_mc_t* mc);
void ASSY__free_assy_mc(assy_mc_t* mc);
/* Each constraint's status: 1 for a kind the host solves, else 0. */
void ASSY_set_constraint_status(assy_mc_t* mc);
/* MC_STRUCT_ status of the record; *detail the constraint's index (-1 for
 * the record as a whole; 0 when sound). */
int ASSY_validate_mc_structure(const assy_mc_t* mc, int* detail);
/* Solves the conditions (count 1: the one given; scratch is journalled
 * only): answers the outcome, 1 solved within 1e-6, 2 a least-squares
 * minimum above that (inconsistent), 0 a kind or geometry the host does
 * not solve, a suppressed condition, or no convergence. *found 1 with
 * *solution (SM_alloc) when the fit gave a placement (outcomes 1 and 2). */
int ASSY_process_mating_list(int count, assy_mc_t** list, int* scratch, unsigned char* found,
                             ASSY_mc_solution_t** solution, int option_a, int option_b);
/* 1 for a geometry type that carries a help point (4, 6, 15), else 0. */
int MC_geom_type_has_help_point(int geom_type);

/* ---- Instance paths ---- */
/* A path handle of the part occurrence (the displayed part's tree), read
 * and deleted with the path routines of host/apps/modeling/bodybuild/
 * promotion.h. */
unsigned int OCC_build_ipath_of_part_occ(unsigned int part_occurrence);
/* The part occurrence that a constraint's path leads to (0: empty path). */
unsigned int ASSY_ask_constr_from_part_occ(const ASSY_mc_constraint_t* constraint);
unsigned int ASSY_ask_constr_to_part_occ(const ASSY_mc_constraint_t* constraint);
unsigned int ASSY_ask_constr_second_from_part_occ(const ASSY_mc_constraint_t* constraint);
unsigned int ASSY_ask_constr_second_to_part_occ(const ASSY_mc_constraint_t* constraint);

/* ---- Stored mating conditions ---- */
unsigned int OCC_ask_mc_of_instance(unsigned int instance); /* 0 for none */
/* A new, empty mating condition of the instance; raises MC_ERR_HAS_MC
 * when it has one. */
unsigned int OCC_create_mc(unsigned int instance);
void OCC_delete_mc(unsigned int mc);
unsigned int OCC_ask_mated_instance(unsigned int mc);
/* Fills an initialised record from the mating condition. */
void ASSY__ask_assy_mc_of_occ_mc(unsigned int mc, assy_mc_t* record);
/* Stores the record in the mating condition (its mated instance must be
 * the condition's) and, unless it is suppressed, solves it and moves the
 * component. *status: 0, MC_ERR_BAD_STRUCTURE or MC_ERR_NOT_SOLVED
 * (nothing stored or moved then). */
void ASSY__set_occ_mc_of_assy_mc(unsigned int mc, const assy_mc_t* record, int mode, int* status);
void ASSY_suppress_mc(unsigned int mc, int mode);
void ASSY_unsuppress_mc(int mode, unsigned int mc, int option, int* out);
/* The instance paths of constraint `index`: to and second to (or from and
 * second from), SM_alloc arrays (null with a count of 0). */
void OCC_ask_to_instance_path(unsigned int mc, int index, int* count, unsigned int** path, int* second_count,
                              unsigned int** second_path);
void OCC_ask_from_instance_path(unsigned int mc, int index, int* count, unsigned int** path, int* second_count,
                                unsigned int** second_path);
/* The objects of class cls that refer to the object: mating conditions
 * (OCC_mating_condition_c) whose mated instance or paths hold an instance;
 * part occurrences (OCC_part_occurrence_c) that an instance makes. SM_alloc
 * array, null with a count of 0. */
void OM_ask_referencing_top_objects(unsigned int object, int cls, int* count, unsigned int** objects);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

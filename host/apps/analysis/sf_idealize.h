/* Idealization of bodies for analysis: small holes and blends taken off a
 * body, or off a region of its faces, as a feature of the model.
 *
 * Parameter sets (IDEALIZE_alloc_parms / IDEALIZE_free_parms): a set the
 * caller owns (not model state: undo leaves it alone), holding parameters
 * by number:
 *   IDEALIZE_PARM_HOLE_DIAMETER (1)  an expression: holes of a smaller
 *       diameter go (a hole of exactly that diameter stays); 0: no hole goes.
 *   IDEALIZE_PARM_BLEND_RADIUS  (2)  an expression: blends of a smaller
 *       radius go; 0: no blend goes.
 *   IDEALIZE_PARM_KEEP_FACES    (3)  faces: a hole or blend holding one of
 *       them stays whatever its size.
 * A hole is a full ring of faces of one cylinder (its axis and radius)
 * whose faces look inwards, at its axis: a through hole, or with the faces
 * that lie wholly inside the ring (a floor) a blind one; its diameter is
 * twice the radius. A full ring looking outwards is a boss or shaft, no
 * detail. A blend is a torus face (its minor radius) or a cylinder face of
 * a ring that is not full, looking either way. Both go through the kernel's
 * defeaturing (ZQ_BODY_remove_faces), the faces around closing the gap.
 * IDEALIZE_set_parm takes an expression (0 clears it) for parameters 1 and
 * 2; IDEALIZE_set_parm_faces faces (objects) for 3; another number, or the
 * other kind of parameter, raises IDEALIZE_ERR_BAD_PARM. The asks answer
 * what was set (the faces SM_alloc, the caller frees them; the count as
 * the result).
 *
 * Regions (IDEALIZE_alloc_region / _free_region / _ask_region): a seed face
 * and two bounding faces (0 for none); the region is the seed face and the
 * faces reached from it across edges without crossing a bounding face, the
 * bounding faces themselves left out unless `with_bounds` is 1. With no
 * bounding face the region is the seed face alone. Only holes and blends
 * whose faces all lie in the region go.
 *
 * Trial objects check the values before a feature is made
 * (IDEALIZE_create_trial (class, parms, body or face, bound 1, bound 2),
 * IDEALIZE_check (trial, mode 1): 0 or the first failure, below;
 * IDEALIZE_delete_trial). Classes: IDEALIZE_CLASS_BODY_SHEET,
 * _BODY_SOLID (the trial's entity a sheet or solid body),
 * _REGION_SHEET, _REGION_SOLID (a face of a sheet or solid body). The
 * check answers IDEALIZE_ERR_CLASS when the body is not of the class's
 * kind, IDEALIZE_ERR_NO_LIMIT when neither limit is set,
 * IDEALIZE_ERR_BAD_LIMIT for a limit whose value is below 0 or not finite,
 * IDEALIZE_ERR_KEEP_FACE for a face to keep that is no face of the body,
 * IDEALIZE_ERR_BAD_REGION for a bounding tag that is no face of the body.
 * IDEALIZE_ERR_BAD_MODE for a mode other than 1.
 *
 * Features ("IDEALIZE", one step of the body's recipe): made on a body
 * (IDEALIZE_create_body_frec) or a region (IDEALIZE_create_region_frec)
 * from a copy of the set's parameters; at every update the feature finds
 * the holes and blends below its limits again on the body as it is before
 * the feature, and takes off what it can: a hole or blend that the kernel
 * cannot take off stays, and its edges are the feature's failing edges
 * (IDEALIZE_ask_frec_failing_edges: the count; the edges as objects,
 * SM_alloc). With nothing to take off, its step passes the body on as it
 * is. IDEALIZE_ask_frec (feature, region out, body out, parms out): the
 * region the feature was made on (a new region the caller frees, null for
 * a body's), its body, and a new parameter set of its parameters (the
 * caller frees it). IDEALIZE_edit_frec (feature, parms, update): the
 * feature takes the set's parameters; with update 0 the model updates at
 * once (a failure leaves it as it was), with 1 the feature waits for the
 * next update. IDEALIZE_is_frec: 1 for an idealization feature.
 * Features are saved with the part (section "IDLZ") and rolled back by
 * undo. A tag that is no idealization feature raises
 * IDEALIZE_ERR_NOT_FEATURE.
 */
#ifndef HOST_APPS_ANALYSIS_SF_IDEALIZE_H
#define HOST_APPS_ANALYSIS_SF_IDEALIZE_H

#include "host/base/services/codes.h"

#define HOST_IDEALIZE_CODES(X)                                                                                 \
    X(IDEALIZE_ERR_NOT_SYSTEM_EXP, 1542522, "The expression is not a system expression")                     \
    X(IDEALIZE_ERR_NOT_FEATURE, 1542523, "The object is not an idealization feature")                        \
    X(IDEALIZE_ERR_BAD_PARM, 1760200, "The idealization parameter number is unknown or of the other kind")   \
    X(IDEALIZE_ERR_CLASS, 1760201, "The body is not of the kind the idealization class takes")              \
    X(IDEALIZE_ERR_NO_LIMIT, 1760202, "The idealization sets neither a hole nor a blend limit")             \
    X(IDEALIZE_ERR_BAD_LIMIT, 1760203, "An idealization limit is below 0 or not finite")                    \
    X(IDEALIZE_ERR_KEEP_FACE, 1760204, "A face to keep is no face of the body")                             \
    X(IDEALIZE_ERR_BAD_REGION, 1760205, "The region's seed or bounding face is no face of the body")        \
    X(IDEALIZE_ERR_BAD_MODE, 1760206, "The idealization check mode is not 1")                               \
    X(IDEALIZE_ERR_BAD_HANDLE, 1760207, "The idealization parameter set, region or trial is not live")
HOST_CODE_CONSTANTS(HOST_IDEALIZE_CODES);

#define IDEALIZE_PARM_HOLE_DIAMETER 1
#define IDEALIZE_PARM_BLEND_RADIUS 2
#define IDEALIZE_PARM_KEEP_FACES 3

#define IDEALIZE_CLASS_BODY_SHEET 1
#define IDEALIZE_CLASS_BODY_SOLID 2
#define IDEALIZE_CLASS_REGION_SHEET 3
#define IDEALIZE_CLASS_REGION_SOLID 4

#define IDEALIZE_KIND "IDEALIZE"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct IDEALIZE_parms_s IDEALIZE_parms_t;
typedef struct IDEALIZE_region_s IDEALIZE_region_t;
typedef struct IDEALIZE_trial_s IDEALIZE_trial_t;

IDEALIZE_parms_t* IDEALIZE_alloc_parms(void);
void IDEALIZE_free_parms(IDEALIZE_parms_t* parms);
unsigned int IDEALIZE_ask_parm(const IDEALIZE_parms_t* parms, int parm);
void IDEALIZE_set_parm(IDEALIZE_parms_t* parms, int parm, unsigned int exp);
int IDEALIZE_ask_parm_faces(const IDEALIZE_parms_t* parms, int parm, unsigned int** faces);
void IDEALIZE_set_parm_faces(IDEALIZE_parms_t* parms, int parm, int count, const unsigned int faces[]);

IDEALIZE_region_t* IDEALIZE_alloc_region(unsigned int seed, unsigned int bound_1, unsigned int bound_2,
                                         int with_bounds);
void IDEALIZE_free_region(IDEALIZE_region_t* region);
void IDEALIZE_ask_region(const IDEALIZE_region_t* region, unsigned int* seed, unsigned int* bound_1,
                         unsigned int* bound_2, int* with_bounds);

IDEALIZE_trial_t* IDEALIZE_create_trial(int cls, const IDEALIZE_parms_t* parms, unsigned int entity,
                                        unsigned int bound_1, unsigned int bound_2);
int IDEALIZE_check(const IDEALIZE_trial_t* trial, int mode);
void IDEALIZE_delete_trial(IDEALIZE_trial_t* trial);
/* The class that fits the body (of the face, for a region): sheet or solid. */
int IDEALIZE_class_of(unsigned int entity, int region);

unsigned int IDEALIZE_create_body_frec(unsigned int body, const IDEALIZE_parms_t* parms);
unsigned int IDEALIZE_create_region_frec(const IDEALIZE_region_t* region, const IDEALIZE_parms_t* parms);
int IDEALIZE_ask_frec_failing_edges(unsigned int feature, unsigned int** edges);
void IDEALIZE_ask_frec(unsigned int feature, IDEALIZE_region_t** region, unsigned int* body,
                       IDEALIZE_parms_t** parms);
void IDEALIZE_edit_frec(unsigned int feature, const IDEALIZE_parms_t* parms, int update);
int IDEALIZE_is_frec(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

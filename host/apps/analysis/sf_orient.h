/* The host's finite-element library: orientation vectors of beams.
 *
 * An orientation vector (class SFEM_orient_vector_c beneath SFEM_entity_c,
 * entity type SF_TYPE_ORIENT_VECTOR) says which way the y axis of a beam's
 * cross-section points. It is made from a method and three groups of three
 * doubles (SFSEC_create_orientation_vector):
 *   0 a vector: the first group is the direction (its length does not
 *     matter);
 *   1 a face's normal: the first group is a point on a face of a solid body
 *     of the work part (within the modelling distance tolerance); the vector
 *     at a point is the face's normal at the point's projection onto the
 *     face's surface;
 *   2 two points: the direction from the first group to the second.
 * The answer: 0 made; 1 too little given (a zero vector, two points that
 * meet, a group that is not finite); 2 the point of method 1 lies on no
 * face of a solid body; 3 any other failure (a method outside 0 to 2).
 * Only answer 0 makes an object.
 *
 * Recipes (of beam, weld and contact meshes) carry at most one vector:
 * SFOM_replace_vector sets it (a mesh names its recipe), SFOM_locate_vector
 * asks it. A vector evaluated at a point (SFOM_evaluate_vector) is a unit
 * vector.
 *
 * Everything here is model state (undo marks take it back) and is saved
 * with the part (section "SFOV", sf_orient.cpp). */
#ifndef HOST_APPS_ANALYSIS_SF_ORIENT_H
#define HOST_APPS_ANALYSIS_SF_ORIENT_H

#include "host/base/services/codes.h"

#define HOST_SF_ORIENT_CODES(X)                                                           \
    X(SF_ORIENT_ERR_NOT_VECTOR, 1760170, "The object is no orientation vector")           \
    X(SF_ORIENT_ERR_NOT_RECIPE, 1760171, "The object is no mesh or mesh recipe of a beam")

HOST_CODE_CONSTANTS(HOST_SF_ORIENT_CODES);

#define SF_TYPE_ORIENT_VECTOR 241

/* Methods of orientation vectors. */
#define SF_ORIENT_VECTOR    0
#define SF_ORIENT_FACE      1
#define SF_ORIENT_TWO_POINTS 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Makes an orientation vector of the work part; `reserved` must be 0
 * (else answer 3). *vector the new object (0 unless the answer is 0).
 * Answers 0 to 3 as above; raises only for a null `vector`. */
int SFSEC_create_orientation_vector(int reserved, int method, const double first[3], const double second[3],
                                    const double third[3], unsigned int* vector);
/* The recipe's vector (a mesh names its recipe); 0 for none. A tag of no
 * mesh or recipe raises SF_ORIENT_ERR_NOT_RECIPE. */
unsigned int SFOM_locate_vector(unsigned int recipe);
/* Makes `vector` (0 clears) the vector of the mesh's recipe (a recipe is
 * taken as it is). */
void SFOM_replace_vector(unsigned int mesh_or_recipe, unsigned int vector);
/* The unit vector at a point. */
void SFOM_evaluate_vector(unsigned int vector, const double point[3], double out[3]);
/* The method and three groups the vector was made from (named apart from
 * the loads' SFOM_ask_vector, sf_load.h). */
void SFOM_ask_orient_vector(unsigned int vector, int* method, double first[3], double second[3], double third[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

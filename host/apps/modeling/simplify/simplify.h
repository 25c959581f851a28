/* Simplify and imprint features of the modelling library.
 *
 * A simplify feature ("SIMPLIFY") takes faces off a body through the solid
 * kernel's defeaturing (host/kernel/ops/simplify.h), the faces around
 * closing the gap; the update makes it again with the body. Its lists (sets
 * of OM_create_set, objects of one body):
 *   first_only   faces to take off;
 *   in_both      faces given in both face lists: taken off as well;
 *   second_only  boundary faces: they bound the region taken off and must
 *                stay on the body;
 *   third        faces to keep as they are: none of them may go;
 *   first_edges  boundary edges and second_edges kept edges: each should
 *                stay on the body (one that goes is reported, code 671148);
 *   imprints     imprint features of the body whose split faces bound the
 *                region: fewer split edges after it is reported (671148);
 *   expression   0, or an expression that suppresses the feature while its
 *                value is not 1.
 * Answers (the faces taken off, kernel tags, the caller frees the array
 * with ZQ_MEMORY_free; a the count of them, b of those the count named in
 * the caller's first list (first_only and in_both); a - b the faces the
 * kernel took with them):
 *   0         done;
 *   671146    the kernel cannot take the faces off (nothing changes);
 *   671147    done, but the kernel took more faces than those named;
 *   671148    done, but a boundary or kept edge is gone;
 *   671152    a boundary or kept face would go (nothing changes);
 *   FEAT_ERR_BAD_REFERENCE for a set of no faces or edges of one body,
 *   FEAT_ERR_BAD_PARAMETERS for no face to take off or a negative count.
 * SIMPL_do_edit_simpl_feature gives the feature other lists (the faces as
 * they are on the body before it) and, with update 1, updates the model at
 * once (answers as for creation; a failure leaves the model as before);
 * with update 0 it logs the feature for the next update.
 * SIMPL_ask_simpl_feature_data hands out the thirteen fields of the lists
 * the feature was made with (arrays SM_alloc; a face the feature took off
 * keeps its object, which lives on holding a copy of the face as it was:
 * it answers its surface and area, and is saved and read with the part).
 * SIMPL_get_preview_data_of_parms: the same lists as counts and arrays of
 * objects; takes the faces off a copy of the model and puts the model back:
 * n_removed and removed: the faces that would go (objects, SM_alloc),
 * n_bounding and bounding: the faces of the body that would change to close
 * the gap, *n_entries the entries of the scratch list (one SM_alloc'd kernel tag of
 * each face that would go; the caller frees each and the list), and the
 * body's volume before and after. Answers 0 when the faces can be taken
 * off, 1 when they cannot (outputs empty).
 *
 * Imprint features split faces of a body along the section of a datum
 * plane: "IMPRINT_LOOP" one face, "IMPRINT_FACES" several faces of one
 * body. The datum plane's feature is a parent of the imprint (deleting the
 * plane deletes the imprint) and the imprint follows the plane: at every
 * update, after the datums are placed again, an imprint whose plane moved
 * splits its faces along the plane's new place. Create answers 0 or a code (FEAT_ERR_BAD_REFERENCE for a face of no
 * body, a datum that is no datum plane, faces of several bodies;
 * FEAT_ERR_BAD_PARAMETERS for no faces; the kernel's code when the plane
 * splits none of the faces) and *feature. An edit takes other faces (count
 * 0 or face 0: keep the feature's) and another datum (0: keep) and logs the
 * feature for the next update. The asks hand out the face(s) (SM_alloc) and
 * the datum; SIMPL_ask_imprint_feat_edges the edges of the split on the
 * body now, in the body's order (SM_alloc): the edges in the datum's plane
 * with faces off the plane on both sides.
 *
 * MODL_ask_parent_frec: the feature that made the object (a face: the last
 * feature whose step made it; an edge: the latest maker of its faces; any
 * other object: the feature among whose results it is), 0 for none.
 * ES_VDG_is_dependent: 1 for a smart object defined from parents other
 * than datum planes (it follows them and cannot be used on its own).
 *
 * The lists of the features are saved with the part (sections "SIMP" and
 * "IMPR": faces and datum) and read back when it is opened.
 */
#ifndef HOST_APPS_MODELING_SIMPLIFY_SIMPLIFY_H
#define HOST_APPS_MODELING_SIMPLIFY_SIMPLIFY_H

#include "host/base/services/codes.h"

#define HOST_SIMPLIFY_CODES(X)                                                              \
    X(SIMPL_ERR_NOT_REMOVED, 671146)   /* the kernel cannot take the faces off */          \
    X(SIMPL_WARN_MORE_FACES, 671147)   /* more faces went than were named */               \
    X(SIMPL_WARN_EDGE_GONE, 671148)    /* a boundary or kept edge went */                  \
    X(SIMPL_ERR_BOUNDARY_FACE, 671152) /* a boundary or kept face would go */
HOST_BARE_CODE_CONSTANTS(HOST_SIMPLIFY_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SIMPL_do_create_simpl_feature(int first_only, int in_both, int second_only, int n_third,
                                  const unsigned int third[], int first_edges, int second_edges, int imprints,
                                  unsigned int expression, int** faces, int* n_faces, int* a, int* b,
                                  unsigned int* feature);
int SIMPL_do_edit_simpl_feature(unsigned int feature, int first_only, int in_both, int second_only, int n_third,
                                const unsigned int third[], int first_edges, int second_edges, int imprints,
                                int update, unsigned int expression, int** faces, int* n_faces);
void SIMPL_ask_simpl_feature_data(unsigned int feature, int* n_first, unsigned int** first, int* n_second,
                                  unsigned int** second, int* n_third, unsigned int** third, int* n_first_edges,
                                  unsigned int** first_edges, int* n_second_edges, unsigned int** second_edges,
                                  int* n_imprints, unsigned int** imprints, unsigned int* expression);
int SIMPL_get_preview_data_of_parms(int n_first, const unsigned int first[], int n_second,
                                    const unsigned int second[], int n_third, const unsigned int third[],
                                    int n_first_edges, const unsigned int first_edges[], int n_second_edges,
                                    const unsigned int second_edges[], int n_imprints,
                                    const unsigned int imprints[], unsigned int expression, int* n_removed,
                                    unsigned int** removed, int* n_bounding, unsigned int** bounding,
                                    int* n_entries, double* volume_before, double* volume_after, void*** scratch);

int SIMPL_create_imprint_loop_feat(unsigned int face, unsigned int datum, unsigned int* feature);
int SIMPL_create_imprint_faces_feat(int n, const unsigned int faces[], unsigned int datum, unsigned int* feature);
int SIMPL_edit_imprint_loop_feat(unsigned int feature, unsigned int face, unsigned int datum);
int SIMPL_edit_imprint_faces_feat(unsigned int feature, int n, const unsigned int faces[], unsigned int datum);
void SIMPL_ask_imprint_loop_feat_data(unsigned int feature, unsigned int* face, unsigned int* datum);
void SIMPL_ask_imprint_faces_feat_data(unsigned int feature, int* n, unsigned int** faces, unsigned int* datum);
void SIMPL_ask_imprint_feat_edges(unsigned int feature, int* n, unsigned int** edges);
/* 1 for a simplify feature, 2 an imprint loop, 3 imprint faces, else 0. */
int SIMPL_ask_feature_kind(unsigned int feature);

unsigned int MODL_ask_parent_frec(unsigned int object);
int ES_VDG_is_dependent(unsigned int object);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

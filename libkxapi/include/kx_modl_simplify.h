/* Modelling: simplify and imprint features.
 *
 * A simplify feature takes faces off a body (the faces of first_faces); the
 * faces around extend to close the gap. The other lists bound the change:
 * second_faces are boundary faces that stay (a face given in both face
 * lists is taken off as well), third_faces are faces that must stay as
 * they are, first_edges and second_edges edges that should stay, and the
 * imprint features name faces split off to bound the region (their edges
 * count as boundary edges). expression, when given, suppresses the feature
 * while its value is not 1. Every object lies on one body.
 *
 * KX_MODL_create_simplify hands out the faces of the body that closed the
 * gap (free with KX_free), as first count the faces of first_faces taken
 * off and as second count the faces the simplification took with them.
 * Status 875296: done, but more faces went than were named or a boundary
 * edge went (the faces are handed out all the same); 875297: a boundary
 * or kept face would go; 875298: the faces cannot be taken off.
 *
 * KX_MODL_preview_simplify takes the faces off a copy and puts the model
 * back: the faces that would go, the faces that would close the gap (both
 * freed with KX_free), the number of faces that would go (the entries the
 * preview worked through), and the body's volume before and after.
 *
 * Imprint features split faces along the section of a datum plane: an
 * imprint loop one face, imprint faces several faces of one body.
 * KX_MODL_ask_impr_edges hands out the edges the split made (KX_free). */
#ifndef KX_MODL_SIMPLIFY_H
#define KX_MODL_SIMPLIFY_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_simplify_data_s {
    int n_first_faces;
    tag* first_faces;
    int n_second_faces;
    tag* second_faces;
    int n_third_faces;
    tag* third_faces;
    int n_first_edges;
    tag* first_edges;
    int n_second_edges;
    tag* second_edges;
    int n_imprint_features;
    tag* imprint_features;
    tag expression;
} simplify_data;

typedef struct KX_MODL_imprint_loop_data_s {
    tag face;
    tag datum;
} imprint_loop_data;

typedef struct KX_MODL_imprint_faces_data_s {
    int n_faces;
    tag* faces;
    tag datum;
} imprint_faces_data;

KXAPI int KX_MODL_create_simplify(simplify_data* data, tag* feature, int* n_faces, tag** faces,
                                  int* n_first, int* n_second);
KXAPI int KX_MODL_edit_simplify_parms(tag feature, simplify_data* data, int* n_faces, tag** faces);
KXAPI int KX_MODL_ask_simplify_parms(tag feature, simplify_data* data);
KXAPI int KX_MODL_preview_simplify(simplify_data* data, int* n_removed, tag** removed, int* n_bounding,
                                   tag** bounding, int* n_entries, double* volume_before, double* volume_after);
KXAPI int KX_MODL_create_impr_loop(imprint_loop_data* data, tag* feature);
KXAPI int KX_MODL_edit_impr_loop_parms(tag feature, imprint_loop_data* data);
KXAPI int KX_MODL_ask_impr_loop_parms(tag feature, imprint_loop_data* data);
KXAPI int KX_MODL_create_impr_faces(imprint_faces_data* data, tag* feature);
KXAPI int KX_MODL_edit_impr_faces_parms(tag feature, imprint_faces_data* data);
KXAPI int KX_MODL_ask_impr_faces_parms(tag feature, imprint_faces_data* data);
KXAPI int KX_MODL_ask_impr_edges(tag feature, int* n_edges, tag** edges);

KX_END_DECLS

#endif

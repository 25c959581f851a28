/* Welds: finding the weld features of a part, the data of spot and seam
 * welds and of the bodies, faces and parts they join, and freeing what is
 * handed out. The host's weld commands make the welds; each function here
 * checks its arguments as listed and hands them unchanged to the host's
 * weld routine of its name, whose answer is the status.
 *
 * Spot welds are features of the type names "SPOT_WELD", "ARC_SPOT_WELD",
 * "DOLLOP", "DOLLOP_WELD", "CLINCH", "CLINCH_WELD", seam welds of
 * "SEAM_WELD", "BEAD", "BEAD_WELD", each also with "_NON_ASSOCIATIVE"
 * appended (names compared whole, in their letter case). A frozen
 * non-associative weld is no weld to the functions that check the kind
 * (1105004).
 *
 * The values handed on, in order (the host's weld module answers them):
 *   KX_WELD_locate_welds(part, kinds, &n, &welds): kinds a mask of
 *     KX_WELD_SPOT and KX_WELD_SEAM (0: both); welds in time order, freed
 *     with KX_free.
 *   KX_WELD_ask_spot_face_data(weld, point, &n, &faces): the weld point
 *     (double[3]) and per joined body the face nearest to it within the
 *     modelling tolerance (kx_weld_spot_face: face, body, the face's point
 *     nearest to the weld point, the face's outward normal there); freed
 *     with KX_WELD_free_spot_data(n, faces).
 *   KX_WELD_ask_spot_face_info(weld, point, &n, &sheets): per joined body
 *     every face within the tolerance of the point and its distance
 *     (kx_weld_spot_sheet); freed with KX_WELD_free_spot_info(n, sheets).
 *   KX_WELD_ask_spot_weld_info(weld, point, axis, &diameter, &n, &bodies,
 *     &associative): axis the first body's face normal under the point;
 *     bodies freed with KX_free; associative 1 or 0.
 *   KX_WELD_ask_seam_weld_info(weld, &guide_kind, &guide, &length, start,
 *     end): the guide (KX_WELD_EDGE_GUIDE: an edge; KX_WELD_GROOVE_GUIDE: a
 *     groove face), the total length of the guide curves, the guide's start
 *     and end (double[3] each).
 *   KX_WELD_ask_number_of_welds(weld, &number), ..._spacing_of_welds
 *     (weld, &spacing), ..._segment_len_of_welds(weld, &length): a seam's
 *     number of welds, the gap between two, (L - number * length) /
 *     (number - 1) for a guide of length L (0 for one weld), and each weld's
 *     length.
 *   KX_WELD_ask_body_id(weld, &ids, &n): the joined bodies, freed with
 *     KX_free.
 *   KX_WELD_populate_attr_list(weld, &n, &attrs): the user attributes of
 *     the joined bodies (kx_weld_attr: body, title, value as text), freed
 *     with KX_free; 0 and NULL for a weld without bodies.
 *   KX_WELD_is_object_weld(object, search_links, &feature): the weld
 *     feature the object is (with search_links, one of whose guide curves
 *     it is), else the weld datum; NULL_TAG for none.
 *   KX_WELD_ask_linked_feat_source(weld, &source): the source object of the
 *     weld datum the weld was made from (NULL_TAG: none).
 *   KX_WELD_ask_linked_face_parent(face, &parent): the source of the datum
 *     one of whose link objects is the face or its body.
 *   KX_WELD_ask_guide_curves(weld, &n, &curves): the seam's guide lines,
 *     freed with KX_free.
 *   KX_WELD_ask_groove_or_edge_guide(weld, &guide_kind, &guide).
 *   KX_WELD_ask_connected_parts(weld, &parts): the parts of the joined
 *     bodies, ending with NULL_TAG, freed with KX_free.
 * The host's own codes (3240001 to 3240006) answer a null output, an object
 * that is no weld, a weld of the other kind and bad values. */
#ifndef KX_WELD_H
#define KX_WELD_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_WELD_SPOT 1
#define KX_WELD_SEAM 2

#define KX_WELD_EDGE_GUIDE   1
#define KX_WELD_GROOVE_GUIDE 2

#define KX_WELD_ATTR_TITLE_CHARS 51
#define KX_WELD_ATTR_VALUE_CHARS 133

typedef struct kx_weld_spot_face_s {
    tag face;
    tag body;
    double point[3];
    double normal[3];
} kx_weld_spot_face;

typedef struct kx_weld_spot_sheet_s {
    tag body;
    int n_faces;
    tag* faces;
    double* distances;
} kx_weld_spot_sheet;

typedef struct kx_weld_attr_s {
    tag body;
    char title[KX_WELD_ATTR_TITLE_CHARS];
    char value[KX_WELD_ATTR_VALUE_CHARS];
} kx_weld_attr;

KXAPI int KX_WELD_locate_welds(tag part, int kinds, int* n_welds, tag** welds);
KXAPI int KX_WELD_ask_spot_face_data(tag weld, double point[3], int* n_faces, kx_weld_spot_face** faces);
KXAPI int KX_WELD_ask_spot_face_info(tag weld, double point[3], int* n_sheets, kx_weld_spot_sheet** sheets);
KXAPI int KX_WELD_free_spot_data(int n_faces, kx_weld_spot_face* faces);
KXAPI int KX_WELD_free_spot_info(int n_sheets, kx_weld_spot_sheet* sheets);
KXAPI int KX_WELD_ask_spot_weld_info(tag weld, double point[3], double axis[3], double* diameter, int* n_bodies,
                                     tag** bodies, int* associative);
KXAPI int KX_WELD_ask_seam_weld_info(tag weld, int* guide_kind, tag* guide, double* length, double start[3],
                                     double end[3]);
KXAPI int KX_WELD_ask_number_of_welds(tag weld, int* number);
KXAPI int KX_WELD_ask_spacing_of_welds(tag weld, double* spacing);
KXAPI int KX_WELD_ask_segment_len_of_welds(tag weld, double* length);
KXAPI int KX_WELD_ask_body_id(tag weld, tag** ids, int* n_ids);
KXAPI int KX_WELD_populate_attr_list(tag weld, int* n_attrs, kx_weld_attr** attrs);
KXAPI int KX_WELD_is_object_weld(tag object, int search_links, tag* feature);
KXAPI int KX_WELD_ask_linked_feat_source(tag weld, tag* source);
KXAPI int KX_WELD_ask_linked_face_parent(tag face, tag* parent);
KXAPI int KX_WELD_ask_guide_curves(tag weld, int* n_curves, tag** curves);
KXAPI int KX_WELD_ask_groove_or_edge_guide(tag weld, int* guide_kind, tag* guide);
KXAPI int KX_WELD_ask_connected_parts(tag weld, tag** parts);

KX_END_DECLS

#endif

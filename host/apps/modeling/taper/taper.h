/* Tapers of the modelling library: faces of a body tilted by an angle (an
 * expression text, degrees) relative to a direction, through the solid
 * kernel's draft (host/kernel/ops/draft.h), made again by the update.
 *
 * Smart collectors: the faces or edges a taper works on, handed to its
 * creation. A collector is made by its class's creation method and freed
 * by SC_free_collector (no part of the model: undo leaves it):
 *   SC_FACE_c_create_collector  kind SC_KIND_FACES: the faces given;
 *                               kind SC_KIND_FEATURE: one feature, whose
 *                               faces are the faces of its body that do not
 *                               lie across the taper's direction
 *   SC_EDGE_c_create_collector  the edges given
 * SC_collector_append adds one object; SC_collector_ask_objects hands the
 * objects out (SM_alloc). A bad kind, an unknown collector or an object of
 * the wrong kind (SC_FACE_c takes faces, or one feature; SC_EDGE_c edges)
 * raises HOST_ERR_BAD_ARGUMENT.
 *
 * Creation (the model changes only on success; *error 0 or a code, the
 * feature then CM_GBL_ask_created_frec):
 *   ui_create_taper_facs1(0, point, direction, angle, 1, collector, sense,
 *       tolerance, &error): a face taper ("TAPER"): the collector's faces
 *       tilt about the plane through the point object, at right angles to
 *       the smart direction. sense 1: a positive angle narrows the body
 *       along the direction (the draw of a mould), 0: it widens it. The
 *       tolerance (the modelling distance tolerance as a rule) is at least
 *       0; faces of one body only.
 *   ui_create_taper_dd(0, mode_1, mode_2, split, direction, angle, n, points,
 *       1, collector, sense, kernel_list, tolerance_1, tolerance_2, &error):
 *       an edge taper ("EDGE_TAPER"). mode_2 1: the collector holds edges
 *       (SC_EDGE_c) and each face beside an edge tilts about the edge
 *       (mode_1 0: each edge its own hinge plane; mode_1 1, the true taper:
 *       every edge in the hinge plane of the first); mode_2 0: the
 *       collector holds faces (SC_FACE_c) that tilt with their tangent
 *       chain, each about its end against the direction (mode_1 must be
 *       0). split: 0, or the split object of a split-line taper (mode_1 0,
 *       mode_2 1): a plane object or a planar face at right angles to the
 *       direction; the body is split by its plane and the pieces of the
 *       faces beside the edges tilt away from it on both sides. points: n per-point records of a variable taper: the
 *       edge the point is nearest to, the angle text there and the point's
 *       parameter on that edge; every point of an edge must give the same
 *       angle (the kernel tilts each face by one angle: an angle varying
 *       along an edge is refused, FEAT_ERR_BAD_PARAMETERS). kernel_list: a
 *       host list of kind KI_LIST_KERNEL holding the kernel tags of the
 *       collector's objects, or 0; when given it must hold exactly those.
 *       tolerance_1: the distance within which an edge lies in its hinge
 *       plane; tolerance_2: the angle in degrees within which a face beside
 *       an edge counts as lying across the direction and stays (0: the
 *       kernel's own, 1e-6).
 * Codes (*error): FEAT_ERR_BAD_PARAMETERS for a bad mode, count, record,
 * tolerance, a non-finite or zero direction, or a split plane not at
 * right angles to the direction; FEAT_ERR_BAD_REFERENCE for a split object that is neither a
 * plane nor a planar face, for a point that is
 * no point, a direction that is no smart direction, an empty collector,
 * objects of several bodies, or a kernel list that does not match; an
 * expression's code for an angle text that is no expression; the kernel's
 * code when the draft cannot be built (nothing is then left).
 *
 * Reading back and editing an edge taper:
 *   TAPER_is_edge_taper         1 for a feature of ui_create_taper_dd
 *   TAPER_ask_edge_parms        its split object (0: none), direction object,
 *                               angle expression, sense, tolerances and
 *                               the edge objects it was made with (SM_alloc;
 *                               an edge the taper no longer finds reads 0;
 *                               a tangent-face taper has no edges)
 *   TAPER_init_edit_data        fills an edit record from the feature
 *   TAPER_edit_edge_parms       applies it: the angle text, the direction,
 *                               the split object, the sense and
 *                               tolerances, and, when the
 *                               record's edge count is above 0, the edges
 *                               (a point of a variable taper whose edge is
 *                               no longer among them is dropped); logs the
 *                               feature for the next update (which makes
 *                               the body again); *error as for creation
 *   TAPER_free_edit_data        frees the record's arrays and collector
 * The rows of the tapers (objects, sense, tolerances, points) are saved
 * with the part (section "TAPR") and read back when it is opened.
 */
#ifndef HOST_APPS_MODELING_TAPER_TAPER_H
#define HOST_APPS_MODELING_TAPER_TAPER_H

#define SC_KIND_FACES   1
#define SC_KIND_EDGES   2
#define SC_KIND_FEATURE 3

#define TAPER_POINT_TEXT_CHARS 260
#define TAPER_EDIT_TEXT_CHARS  256

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One point of a variable edge taper (280 bytes). */
typedef struct TAPER_point_s {
    unsigned int edge;
    char angle[TAPER_POINT_TEXT_CHARS];
    double parameter;
    double end; /* -1.0 */
} TAPER_point_t;

typedef struct TAPER_edit_data_s {
    unsigned int feature;
    char angle[TAPER_EDIT_TEXT_CHARS];
    unsigned int split;
    unsigned int direction;
    unsigned char sense;
    double tolerance_1;
    double tolerance_2;
    int collector;       /* edges to take, 0: keep the feature's */
    int edge_count;
    unsigned int* edges; /* SM_alloc */
} TAPER_edit_data_t;

int SC_FACE_c_create_collector(int kind, int n, const unsigned int objects[]);
int SC_EDGE_c_create_collector(int n, const unsigned int objects[]);
void SC_collector_append(int collector, unsigned int object);
void SC_collector_ask_objects(int collector, int* n, unsigned int** objects);
void SC_free_collector(int collector);

/* The kernel tags of the objects of a host list of kind KI_LIST_FEATURES,
 * appended to a host list of kind KI_LIST_KERNEL. */
void px_proto_eid_to_tag_list(int list, int kernel_list);

void ui_create_taper_facs1(int zero, unsigned int point, unsigned int direction, const char* angle, int one,
                           int collector, int sense, double tolerance, int* error);
void ui_create_taper_dd(int zero, int mode_1, int mode_2, unsigned int split, unsigned int direction,
                        const char* angle, int n_points, const TAPER_point_t* points, int one, int collector,
                        unsigned char sense, int kernel_list, double tolerance_1, double tolerance_2, int* error);

int TAPER_is_edge_taper(unsigned int feature);
void TAPER_ask_edge_parms(unsigned int feature, unsigned int* split, unsigned int* direction, unsigned int* angle_exp,
                          unsigned char* sense, int* edge_count, unsigned int** edges, double* tolerance_1,
                          double* tolerance_2);
void TAPER_init_edit_data(unsigned int feature, TAPER_edit_data_t* data);
void TAPER_edit_edge_parms(TAPER_edit_data_t* data, int* error);
void TAPER_free_edit_data(TAPER_edit_data_t* data);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

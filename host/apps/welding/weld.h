/* Weld features of the joining module: spot welds and seam welds between
 * the bodies of a part, as plain feature records (host/model/feature/feature.h)
 * with a weld row of their own.
 *
 * Kinds, by the feature's type name (whole, case-sensitive):
 *   spot  "SPOT_WELD", "ARC_SPOT_WELD", "DOLLOP", "DOLLOP_WELD", "CLINCH",
 *         "CLINCH_WELD", each also with "_NON_ASSOCIATIVE" appended;
 *   seam  "SEAM_WELD", "BEAD", "BEAD_WELD", each also with
 *         "_NON_ASSOCIATIVE" appended.
 * A spot weld is a point between two or more bodies: on each body the face
 * nearest to the point within the modelling distance tolerance (srfc1_),
 * found by the kernel, with the point on it nearest to the weld point and
 * the face's outward normal there. A seam weld runs where two bodies meet:
 * its guide is an edge of the first body (an edge guide) or of a groove
 * face of it (a groove guide: the groove face's edge that lies on the
 * second body); its guide curves are the stretches of that edge that lie on
 * the second body (the kernel's contact), made as lines of the part (the
 * weld's results). Along the guide lie `number` welds, each `segment` long,
 * evenly spread: the gap between two is the spacing,
 *     spacing = (L - number * segment) / (number - 1)   (0 for one weld),
 * L the guide's length; a seam whose welds do not fit on its guide cannot
 * be made (WELD_ERR_NO_CONTACT).
 *
 * Associative welds (the names without "_NON_ASSOCIATIVE") follow their
 * bodies at every update: the faces under the point and the guide are found
 * again; one that finds no face under its point on a body, or no guide, fails
 * the update, naming the weld. Non-associative welds are found once when
 * they are made and keep what they found. WELD_freeze freezes one (a weld
 * the interface no longer hands out data of).
 *
 * Process aids: a weld may be made from a weld datum of the process-aid
 * module (host/apps/modeling/process_aid/process_aid.h); the datum's source is
 * the weld's linked feature source, and a face of a body that is one of the
 * datum's link objects has that datum's source as its linked face parent.
 * The bodies' parts are the weld's connected parts.
 *
 * Attributes: the attribute list of a weld is the user attributes of its
 * joined bodies (host/store/attributes/attributes.h), each as a record of
 * the body, the title and the value as text, body after body, titles in
 * the order the bodies keep them.
 *
 * Rows are model state (undo marks take them back), saved with the part
 * (section "WELD", weld.cpp). Every routine answers 0 or a code: a null
 * output WELD_ERR_NULL_OUTPUT (nothing is written), an object that is no
 * weld WELD_ERR_NOT_A_WELD, a weld of the other kind WELD_ERR_WRONG_KIND.
 * Arrays handed out are SM_alloc'd blocks of the caller (WELD_free_spot_data
 * and WELD_free_spot_info free the two record arrays with what they hold).
 * The creators raise (host error frames): WELD_ERR_BAD_DATA for a type name
 * of the other kind or values the weld cannot take, WELD_ERR_NO_CONTACT
 * when the kernel finds no face under the point or no guide.
 */
#ifndef HOST_APPS_WELDING_WELD_H
#define HOST_APPS_WELDING_WELD_H

#include "host/base/services/codes.h"

#define HOST_WELD_CODES(X)                                                                 \
    X(WELD_ERR_NULL_OUTPUT, 3240001, "An output of the weld query is null")                \
    X(WELD_ERR_NOT_A_WELD, 3240002, "The object is not a weld feature")                    \
    X(WELD_ERR_WRONG_KIND, 3240003, "The weld is not of the kind the query asks for")      \
    X(WELD_ERR_BAD_DATA, 3240004, "The weld cannot be made of these values")               \
    X(WELD_ERR_NO_CONTACT, 3240005, "The bodies do not meet where the weld is to be made") \
    X(WELD_ERR_BAD_MODE, 3240006, "The weld search mode is not one the host knows")
HOST_CODE_CONSTANTS(HOST_WELD_CODES);

/* Kinds, as masks for WELD_locate_welds. */
#define WELD_KIND_SPOT 1
#define WELD_KIND_SEAM 2

/* Guides of a seam weld. */
#define WELD_GUIDE_EDGE   1
#define WELD_GUIDE_GROOVE 2

#define WELD_ATTR_TITLE_CHARS 51
#define WELD_ATTR_VALUE_CHARS 133

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct WELD_spot_face_s {
    unsigned int face; /* the face under the point */
    unsigned int body; /* its body */
    double point[3];   /* the face's point nearest to the weld point */
    double normal[3];  /* the face's outward normal there */
} WELD_spot_face_t;

typedef struct WELD_spot_sheet_s {
    unsigned int body;
    int n_faces;         /* the body's faces within the tolerance of the point */
    unsigned int* faces; /* SM_alloc'd */
    double* distances;   /* each face's distance from the weld point, SM_alloc'd */
} WELD_spot_sheet_t;

typedef struct WELD_attr_s {
    unsigned int body;
    char title[WELD_ATTR_TITLE_CHARS];
    char value[WELD_ATTR_VALUE_CHARS];
} WELD_attr_t;

/* ---- the host's weld commands (the interface makes no welds) ---- */
/* A spot weld of the type name at the point between the bodies (two or
 * more, distinct body objects of the part), of the diameter (> 0), made
 * from a weld datum (0: none); the faces are found at once. */
int WELD_create_spot(unsigned int part, const char* type_name, const double point[3], int n_bodies,
                     const unsigned int* bodies, double diameter, unsigned int datum, unsigned int* weld);
/* A seam weld of the type name along the guide (an edge of a body of the
 * part, or a planar groove face whose edge on the other body is taken),
 * where it meets the other body; number (>= 1) welds of segment length
 * (> 0) each. */
int WELD_create_seam(unsigned int part, const char* type_name, int guide_kind, unsigned int guide,
                     unsigned int other_body, int number, double segment, unsigned int datum, unsigned int* weld);
/* Freezes (on 1) or thaws (0) a non-associative weld; an associative one:
 * WELD_ERR_WRONG_KIND. */
int WELD_freeze(unsigned int weld, int on);
/* 1 when the feature is a frozen non-associative spot (seam) weld, else 0. */
int WELD__is_non_assoc_frozen_spot(unsigned int feature);
int WELD__is_non_assoc_frozen_seam(unsigned int feature);

/* ---- queries ---- */
/* The welds of the part whose kind is in the mask (0: both), time order. */
int WELD_locate_welds(unsigned int part, int kinds, int* n_welds, unsigned int** welds);
/* The spot weld's point and, per body, the nearest face under it. */
int WELD_ask_spot_face_data(unsigned int weld, double point[3], int* n_faces, WELD_spot_face_t** faces);
/* The spot weld's point and, per body, every face within the tolerance. */
int WELD_ask_spot_face_info(unsigned int weld, double point[3], int* n_sheets, WELD_spot_sheet_t** sheets);
/* Frees what the two queries above handed out (null: nothing). */
int WELD_free_spot_data(int n_faces, WELD_spot_face_t* faces);
int WELD_free_spot_info(int n_sheets, WELD_spot_sheet_t* sheets);
/* point, axis (the first body's face normal under the point), diameter,
 * the joined bodies, 1 when associative. */
int WELD_ask_spot_weld_info(unsigned int weld, double point[3], double axis[3], double* diameter, int* n_bodies,
                            unsigned int** bodies, int* associative);
/* The guide's kind and object, the guide curves' total length, the
 * guide's start and end (of its first and last curve). */
int WELD_ask_seam_weld_info(unsigned int weld, int* guide_kind, unsigned int* guide, double* length, double start[3],
                            double end[3]);
int WELD_ask_number_of_welds(unsigned int weld, int* number);
int WELD_ask_spacing_of_welds(unsigned int weld, double* spacing);
int WELD_ask_segment_len_of_welds(unsigned int weld, double* segment);
/* The joined bodies (the identifiers of the bodies) and their number. */
int WELD_ask_body_id(unsigned int weld, unsigned int** ids, int* n_ids);
/* The attributes of the identified bodies. */
int WELD_populate_attr_list(int n_ids, const unsigned int* ids, int* n_attrs, WELD_attr_t** attrs);
/* The source of the weld datum the weld was made from (0: none). */
int WELD_ask_linked_feat_source(unsigned int weld, unsigned int* source);
/* The source of the datum one of whose link objects is the face or its
 * body (0: none). */
int WELD_ask_linked_face_parent(unsigned int face, unsigned int* parent);
/* The seam's guide curves (lines of the part, its results). */
int WELD_ask_guide_curves(unsigned int weld, int* n_curves, unsigned int** curves);
int WELD_ask_groove_or_edge_guide(unsigned int weld, int* guide_kind, unsigned int* guide);
/* The parts of the joined bodies, distinct, as an array that ends with 0. */
int WELD_ask_connected_parts(unsigned int weld, unsigned int** parts);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::welding {
// The weld feature that the object is, or (with links) one of whose guide
// curves it is; 0 for none.
unsigned int weld_of(unsigned int object, bool with_links);
}  // namespace host::welding
#endif

#endif

/* The host's finite-element library: point (0-D) and beam (1-D) meshes,
 * welds, contact and edge-to-face connection meshes, and the automatic
 * subdivision of faces.
 *
 * Each is a mesh recipe of sf_mesh.h (dimension 0 or 1) whose maker is
 * named by RecipeSpec::mesher ("0D", "1D", "WELD", "CONTACT", "CONN_EF") and
 * whose own values travel in RecipeSpec::parms (saved with the recipe);
 * update_mesh (or the update operations below) makes its nodes and
 * elements. Elements of these meshes have the recipe's element type; a
 * 2-node element lists its two ends, a 3-node one (a quadratic beam) its
 * two ends and then its middle.
 *
 * Points (SF0D_): one node and one point element per point object given,
 * and per vertex of an edge given (an edge's two ends; a vertex two edges
 * share, or points nearer than the tolerance, make one node). The
 * element's geometry is the point (0 for a vertex).
 *
 * Beams (SF1D_): the curves (lines, arcs, conics, splines) and edges given
 * are cut at equal arc length: into ceil(length / size) elements (a
 * length that is a whole number of sizes within 1e-9 relative takes that
 * number), or into the record's number of elements each. With merging on,
 * the ends of curves that meet (within the tolerance) share one node.
 * Nodes run from each curve's start (from its end when reversed).
 *
 * Welds: the stretch of the first edge (or curve) from its start offset
 * to its length less the end offset is cut into ceil(stretch / pitch)
 * equal pieces; at each cut (both ends included) one node on the first
 * edge and one at the nearest point of the second, and one element
 * between them. A pair farther apart than the largest gap (when above 0)
 * refuses the weld.
 *
 * Contact (SFCONT_): for every node of a shell or solid mesh on the first
 * face, the nearest such node on the second face; each pair nearer than
 * the distance (and not the same point) gets a gap element. Connections
 * (SFCONN_EF_): for every node on the edge (its beam or shell meshes' nodes,
 * or with divisions above 0 the edge cut into that many equal pieces), the
 * nearest node of the face's shell or solid meshes; one link each. Both
 * make nodes of their own at the places of the nodes they join, lying on
 * the same geometry, so that the mesh stands by itself.
 *
 * Automatic subdivision (SF_AM_): each face is split by planes at right
 * angles to the axes of its box along which it is longer than the size
 * (the kernel's ZQ_BODY_imprint_plane), into pieces no longer than the
 * size along each axis.
 *
 * Everything here is model state (undo marks take it back); failures
 * raise the codes below and leave nothing behind. */
#ifndef HOST_APPS_ANALYSIS_SF_MESH1D_H
#define HOST_APPS_ANALYSIS_SF_MESH1D_H

#include "host/base/services/codes.h"

#define HOST_SF_MESH1D_CODES(X)                                                                                 \
    X(SF1D_ERR_BAD_RECORD, 1760180, "The mesh record's values are not valid")                                   \
    X(SF1D_ERR_BAD_ELEMENT, 1760181, "The element type is not of the mesh's dimension in the current language") \
    X(SF1D_ERR_BAD_GEOMETRY, 1760182, "The geometry is not of the kind the mesh takes")                         \
    X(SF1D_ERR_NOT_MESHED, 1760183, "The geometry carries no mesh to connect to")                               \
    X(SF1D_ERR_NO_PAIRS, 1760184, "No nodes face each other within the distance")                               \
    X(SF1D_ERR_WELD_GAP, 1760185, "The weld's edges lie farther apart than its largest gap")                    \
    X(SF1D_ERR_SUBDIVISION, 1760186, "The face could not be subdivided")
HOST_CODE_CONSTANTS(HOST_SF_MESH1D_CODES);

/* Answers of the beam and weld recipe makers. */
#define SF1D_CREATED        0
#define SF1D_NO_GEOMETRY    1
#define SF1D_ALREADY_MESHED 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The beam (and weld) recipe record. The first five words and the size
 * come from the caller's mesh record. */
typedef struct SF1D_record_s {
    int element_type;         /* the current language's element type, of dimension 1 */
    int density;              /* 0 by the size, 1 by the number of elements */
    int divisions;            /* elements per curve (density 1), 1 and up */
    int merge;                /* 1 ends that meet share a node, 0 not */
    int reversed;             /* 1 nodes run from each curve's end, 0 from its start */
    double size;              /* element size (density 0), above 0 */
    int entity_type;          /* 233, the recipe's entity type */
    int count;                /* 1: one recipe */
    unsigned int orientation; /* orientation vector (sf_orient.h) or 0 */
    /* A beam's geometry and the distance within which ends meet. */
    int n_geometry;
    const unsigned int* geometry;
    double tolerance; /* 0 and up */
    /* A weld: both marks 1; the edges (or curves), pitch, offsets along the
     * first and the largest gap (0: any). */
    int weld[2];
    unsigned int first, second;
    double pitch, start_offset, end_offset, max_gap;
} SF1D_record_t;

/* The contact record (the caller's). */
typedef struct SFCONT_record_s {
    const char* element_name; /* the element type's name in the current language */
    int element_type;         /* its number (written by the caller's library) */
    unsigned int orientation; /* orientation vector or 0 */
    unsigned int first_face;  /* the faces whose meshes face each other */
    unsigned int second_face;
    double distance; /* pairs nearer than this, above 0 */
} SFCONT_record_t;

/* The edge-to-face connection record: {0, 5, nine words, 2}. */
typedef struct SFCONN_EF_record_s {
    int head;     /* 0 */
    int kind;     /* 5: an edge linked to a face */
    int words[9]; /* edge, face, element type, divisions, five words 0 */
    int nodes;    /* 2: nodes per link */
} SFCONN_EF_record_t;

/* Points: a recipe of the element definition (dimension 0) for the points
 * and edges; `mass` 0 or above (kept as the recipe's property "Mass" when
 * above 0), `tolerance` 0 or above; the reserved values 0. Answers the
 * recipe; raises SF1D_ERR_BAD_RECORD, SF1D_ERR_BAD_ELEMENT,
 * SF1D_ERR_BAD_GEOMETRY. */
unsigned int SF0D_create_mesh_recipe(int count, const unsigned int* geometry, unsigned int definition, double mass,
                                     double tolerance, int reserved1, int reserved2, int reserved3);
/* Makes the recipe's mesh: 0, or the code of the failure (nothing made). */
int SF0D_update_mesh(unsigned int recipe);

/* Beams and welds (record->weld both 1): the recipe, *answer
 * SF1D_CREATED; or 0 with SF1D_NO_GEOMETRY (no geometry given) or
 * SF1D_ALREADY_MESHED (another beam recipe names one of the curves, or
 * another weld the same edges). The orientation, when given, becomes the
 * recipe's (SFOM_replace_vector). Bad values raise SF1D_ERR_BAD_RECORD,
 * SF1D_ERR_BAD_ELEMENT, SF1D_ERR_BAD_GEOMETRY. */
unsigned int SF1D_create_mesh_recipe(const SF1D_record_t* record, int* answer);
int SF1D_update_mesh(unsigned int recipe);

/* Contact: makes and meshes the gap recipe of the record; *recipe (may
 * be null) the recipe. Answers 0; raises SF1D_ERR_BAD_RECORD,
 * SF1D_ERR_BAD_ELEMENT, SF1D_ERR_BAD_GEOMETRY, SF1D_ERR_NOT_MESHED,
 * SF1D_ERR_NO_PAIRS (nothing made). */
int SFCONT_create_mesh(const SFCONT_record_t* record, unsigned int* recipe);

/* Edge-to-face connection: the recipe, or 0 when the edge carries no node
 * to link (divisions 0 and no mesh on it). Raises as above. */
unsigned int SFCONN_EF_create_mesh_recipe(const SFCONN_EF_record_t* record);
int SFCONN_EF_update_mesh(unsigned int recipe);

/* Automatic subdivision of `count` faces into pieces no longer than
 * `size` along each axis. `mode` 0 cuts along every axis the face is
 * longer than the size, 1 along its longest axis only; `even` 1 makes the
 * pieces along an axis equal (ceil(extent / size) of them), 0 makes them
 * the size from the low end, the last one shorter. *n_pieces and *pieces
 * (SM_alloc, may be null) the faces that make up the given ones now.
 * `reserved` 0. Answers 0, or the code of the failure (nothing changed). */
int SF_AM_create_auto_face_subdiv(int count, const unsigned int* faces, double size, int mode, int even, int reserved,
                                  int* n_pieces, unsigned int** pieces);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

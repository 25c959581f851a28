/* Finite-element analysis: point (0-D) and beam (1-D) meshes, welds,
 * contact meshes, edge-to-face connections and the automatic subdivision
 * of faces.
 *
 * Every creator is one edit: a non-zero status leaves no recipe, mesh,
 * orientation or face split behind, and its recipe output NULL_TAG.
 *
 * Points: one node and one point element per point, and per vertex of an
 * edge (points nearer than the tolerance make one node). Beams: the
 * curves (lines, arcs, conics, splines) and edges are cut at equal arc
 * length, into ceil(length / size) elements each (a length that is a
 * whole number of sizes takes that number) or the record's number; ends
 * of curves that meet share one node when merging is on. A weld cuts the
 * first edge's stretch into ceil(stretch / pitch) equal pieces and joins
 * each cut (both ends included) to the nearest point of the second edge by
 * one element. A contact joins each node of the first face's shell or
 * solid meshes to the nearest such node of the second face nearer than
 * the distance by a gap element; a connection links each node of an
 * edge (its meshes' nodes, or the edge cut into `divisions` pieces) to the
 * nearest node of a face's meshes. Contact and connection meshes have
 * nodes of their own at the places of the nodes they join.
 *
 * Valid C. */
#ifndef KX_SF_MESH1D_H
#define KX_SF_MESH1D_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A beam (or weld) mesh's values. */
typedef struct KX_SF_1d_mesh_s {
    int element_type; /* the current language's element type, of dimension 1 */
    int density;      /* 0 by the size, 1 by the number of elements */
    int divisions;    /* elements per curve (density 1), 1 and up */
    int merge;        /* 1 ends of curves that meet share one node, 0 not */
    int reversed;     /* 1 nodes run from each curve's end, 0 from its start */
    double size;      /* element size (density 0), above 0 */
} KX_SF_1d_mesh_t;

/* Which way a beam's cross-section y axis points: method 0 a vector (the
 * first group), 1 the normal of a solid face through the point of the
 * first group, 2 from the first group's point to the second's. */
typedef struct KX_SF_orientation_s {
    int method;
    double first[3];
    double second[3];
    double third[3];
} KX_SF_orientation_t;

/* A contact mesh's values. */
typedef struct KX_SF_contact_mesh_s {
    const char* element_name; /* the element type's name in the current language */
    int element_type;         /* written: its number */
    tag orientation;          /* written: the orientation made, or NULL_TAG */
    tag first_face;           /* the faces whose meshes face each other */
    tag second_face;
    double distance; /* pairs nearer than this, above 0 */
} KX_SF_contact_mesh_t;

/* An edge-to-face connection: nine words. */
typedef struct KX_SF_edge_face_conn_s {
    tag edge;         /* the edge whose nodes are linked */
    tag face;         /* the face whose mesh they are linked to */
    int element_type; /* a 2-node element type of dimension 1 */
    int divisions;    /* 0 the nodes the edge's meshes have, else the edge cut into this many pieces */
    int reserved[5];  /* 0 */
} KX_SF_edge_face_conn_t;

/* Points and vertices of edges as point elements of the current
 * language's first 0-D element type (of `element_type`, 0 any); `mass` (0
 * or above) kept as the recipe's "Mass" when above 0; points nearer than
 * `tolerance` make one node; the reserved values 0. 1765011 for no
 * geometry or no 0-D element type. */
KXAPI int KX_SF_create_0d_mesh(int count, const tag* geometry, int element_type, double mass, double tolerance,
                               int reserved1, int reserved2, int reserved3, tag* recipe);
/* A beam mesh of the curves and edges; ends nearer than `tolerance` (0
 * and up) meet; `reserved` 0. 1765008 no geometry, 1765009 a curve
 * already has a beam mesh, 1765010 the update failed; an orientation that
 * cannot be made: its code (1765055, 1765021, 1765020), nothing made. */
KXAPI int KX_SF_create_1d_mesh(const KX_SF_1d_mesh_t* mesh, const KX_SF_orientation_t* orientation, int count,
                               const tag* geometry, double tolerance, int reserved, tag* recipe);
/* A weld from `first` to `second` at the pitch (above 0), its stretch
 * along `first` from `start_offset` to its length less `end_offset`;
 * pairs farther apart than `max_gap` (when above 0) refuse it. The mesh
 * record gives the element type; codes as the beam mesh's. */
KXAPI int KX_SF_create_weld_mesh(const KX_SF_1d_mesh_t* mesh, const KX_SF_orientation_t* orientation, tag first,
                                 tag second, double pitch, double start_offset, double end_offset, double max_gap,
                                 tag* recipe);
/* A contact mesh; *recipe (may be null) its recipe. */
KXAPI int KX_SF_create_contact_mesh(tag* recipe, KX_SF_contact_mesh_t* contact, const KX_SF_orientation_t* orientation);
/* An edge-to-face connection; 1765011 when the edge has no node to link,
 * 1765010 when the links cannot be made. */
KXAPI int KX_SF_create_edge_face_conn(const KX_SF_edge_face_conn_t* connection, tag* recipe);
/* Splits the faces into pieces no longer than `size` along each axis of
 * their boxes (`mode` 0), or along the longest only (1); `even` 1 equal
 * pieces, 0 pieces of the size from the box's low end; `reserved` 0.
 * *n_pieces and *pieces (KX_free; either may be null) the faces the given
 * ones are now. 1765090 on any failure. */
KXAPI int KX_SF_create_auto_face_subdiv(int count, const tag* faces, double size, int mode, int even, int reserved,
                                        int* n_pieces, tag** pieces);

#ifdef __cplusplus
}
#endif

#endif

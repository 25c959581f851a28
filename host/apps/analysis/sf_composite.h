/* The host's finite-element library: composite faces and the automatic
 * compositing of sheet bodies.
 *
 * A composite face (class SFEM_composite_face_c, entity type
 * HOST_TYPE_COMPOSITE_FACE with subtype HOST_SUBTYPE_FACE) joins two or
 * more faces of one body that lie on one surface and meet along edges
 * into one meshing face: a shell mesh whose recipe names its faces meshes
 * them as one face (the kernel joins a copy of them, ZQ_BODY_unify_faces),
 * so no node is forced onto the edges between them; the nodes on its
 * boundary are the nodes of the faces' own edges, shared with the faces
 * beside. A face belongs to at most one composite. A composite left with
 * fewer than two faces (faces released, faces gone from the body) is
 * destroyed, and its faces return to meshes of their own.
 *
 * Joining. Two faces of the selection join across an edge they share when
 * they lie on one surface and the angle at which they meet there (180
 * degrees for faces that continue each other smoothly; 180 less the angle
 * between their normals at the edge's middle) is at least the minimum
 * edge intersection angle of the record. The faces given are joined into
 * as many composites as they make connected groups of two or more; a face
 * that joins no other is left alone.
 *
 * Automatic compositing of a sheet body joins neighbouring faces of the
 * sheet that lie on one surface:
 *   - when the angle between their normals at the middle of an edge they
 *     share is less than the face deviation angle;
 *   - or whatever that angle, when the edge they share is shorter than the
 *     minimum edge size (the edge goes);
 *   - a sliver (area / perimeter^2 below the sliver factor) joins the
 *     neighbour of one surface beside its longest shared edge;
 * and a join is not made when it would leave a corner of the joined face,
 * at an end of the edge that goes, below the minimum corner angle (the
 * angle between the two boundary edges meeting there). Faces already in a
 * composite join with their composite.
 *
 * The finite-element data follows the faces (SF_face_handle_fem_data): the
 * meshes of recipes naming a face given (or a face of a composite given)
 * are made again.
 *
 * Everything here is model state (undo marks take it back) and is saved
 * with the part in section "SFCF" (sf_composite.cpp). */
#ifndef HOST_APPS_ANALYSIS_SF_COMPOSITE_H
#define HOST_APPS_ANALYSIS_SF_COMPOSITE_H

#include "host/base/services/codes.h"

#define HOST_SF_COMPOSITE_CODES(X)                                                                           \
    X(SF_COMP_ERR_NOT_FACE, 1760220, "The object is not a face of a solid or sheet body")                    \
    X(SF_COMP_ERR_NOT_COMPOSITE, 1760221, "The object is not a composite face")                              \
    X(SF_COMP_ERR_IN_COMPOSITE, 1760222, "The face belongs to another composite face")                       \
    X(SF_COMP_ERR_NOT_JOINED, 1760223, "The faces do not meet on one surface at the angle asked")            \
    X(SF_COMP_ERR_BAD_RECORD, 1760224, "The compositing parameter record is not valid")                      \
    X(SF_COMP_ERR_NOT_SHEET, 1760225, "The body is not a sheet body")                                        \
    X(SF_COMP_ERR_NOT_MEMBER, 1760226, "The face is not a face of the composite face")
HOST_CODE_CONSTANTS(HOST_SF_COMPOSITE_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The composite parameter record: a leading word (0; another value is
 * refused with SF_COMP_ERR_BAD_RECORD), then the minimum edge
 * intersection angle in degrees (0 to 180). */
typedef struct SFCOMP_parameters_s {
    int reserved;
    int min_edge_angle;
} SFCOMP_parameters_t;

/* The automatic compositing record: a leading word (0), whether the
 * body's meshes are made again afterwards (non-zero: they are), the
 * minimum edge size (>= 0), the sliver factor (0 to 1), the minimum corner
 * angle (0 to 90 degrees) and the face deviation angle (0 to 180). */
typedef struct SFCOMP_auto_parameters_s {
    int reserved;
    int update_meshes;
    double min_edge_size;
    double sliver_factor;
    int min_corner_angle;
    int face_deviation_angle;
} SFCOMP_auto_parameters_t;

/* Joins the faces (faces of solid or sheet bodies of the work part) into
 * composite faces; a composite given stands for its faces and is replaced
 * by the composite they join into. `reserved` must be 0. *n_made (may be
 * null) the number of composites made, *made (may be null; SM_alloc) their
 * tags. Raises SF_COMP_ERR_NOT_FACE, SF_COMP_ERR_IN_COMPOSITE (a face of a
 * composite not given),
 * SF_COMP_ERR_BAD_RECORD (a null record, an angle outside 0..180, a
 * leading word not 0) and SF_COMP_ERR_NOT_JOINED when no two faces join;
 * nothing is made then. */
void SFCOMP_create_composite_faces(int n, const unsigned int faces[], int reserved,
                                   const SFCOMP_parameters_t* parameters, int* n_made, unsigned int** made);
/* Adds faces to a composite: each must join the composite (one surface,
 * an edge shared with it or with a face added before it); another
 * composite given stands for its faces and goes into this one. *n_added the
 * number of faces it did not have before, *count its faces now (either may
 * be null). A face of another composite raises SF_COMP_ERR_IN_COMPOSITE; a
 * face that does not join, SF_COMP_ERR_NOT_JOINED; nothing is added then. */
void SFCOMP_face_add_faces(unsigned int composite, int n, const unsigned int faces[], int* n_added, int* count);
/* Releases faces of a composite (each must be one of its faces:
 * SF_COMP_ERR_NOT_MEMBER); a composite left with fewer than two faces is
 * destroyed. The faces return to their own meshes (the meshes of recipes
 * naming them are made again). */
void SFCOMP_face_release_solid_faces(unsigned int composite, int n, const unsigned int faces[]);
/* Makes the meshes of the recipes that name any of the faces (or of a
 * composite given, any of its faces) again. */
void SF_face_handle_fem_data(int n, const unsigned int faces[]);
/* Non-zero when the object is a sheet body. */
int SF_body_is_sheet_body(unsigned int body);
/* Joins the faces of a sheet body automatically (above); the record's
 * values come one by one, `update_meshes` last. Values out of their
 * ranges raise SF_COMP_ERR_BAD_RECORD, a body that is no sheet
 * SF_COMP_ERR_NOT_SHEET. Answers nothing; the composites made are asked
 * with SFCOMP_ask_composites. */
void SFCOMP_AUTO_perform_autocompositing(unsigned int body, double min_edge_size, double sliver_factor,
                                         int min_corner_angle, int face_deviation_angle, int update_meshes);
/* The faces of a composite (SM_alloc; SF_COMP_ERR_NOT_COMPOSITE). */
void SFCOMP_ask_faces(unsigned int composite, int* n, unsigned int** faces);
/* The composite a face belongs to (0 for none). */
unsigned int SFCOMP_ask_composite_of_face(unsigned int face);
/* The live composites of a body (its faces'), SM_alloc. */
void SFCOMP_ask_composites(unsigned int body, int* n, unsigned int** composites);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

#include "host/kernel/mesh/fem_mesh.h"

namespace host::analysis {

using tag_t = unsigned int;

// The kernel's shell mesher with the composites of the faces: each
// composite whose faces are all among spec.faces is meshed as one face;
// the other faces as they are. Nodes of one point on the boundary between
// a composite and the faces beside are one node. Changes no model state.
host::kernel::fem::Mesh mesh_shells_with_composites(const host::kernel::fem::ShellSpec& spec);

// The live composite faces (in creation order) and their faces.
std::vector<tag_t> composite_faces_of_part(tag_t part);
const std::vector<tag_t>* composite_members(tag_t composite);

}  // namespace host::analysis
#endif

#endif

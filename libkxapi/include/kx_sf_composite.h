/* Composite faces, automatic compositing of sheet bodies, and mesh mating
 * conditions.
 *
 * A composite face joins faces of one body that lie on one surface into
 * one meshing face: a shell mesh of its faces has no node forced onto the
 * edges between them. Faces join across a shared edge when they meet there
 * at an angle (180 degrees where they continue each other) of at least the
 * record's minimum edge intersection angle. Faces released from a
 * composite return to meshes of their own; a composite left with fewer
 * than two faces goes. The meshes of the faces are made again when their
 * composite changes. These functions need an initialised interface but no
 * analysis part; an object of the wrong kind is refused with 1765052
 * (the text goes to the host's error service).
 *
 * Automatic compositing joins neighbouring faces of a sheet body that lie
 * on one surface when their normals at the shared edge differ by less
 * than the face deviation angle, or when the shared edge is shorter than
 * the minimum edge size; a sliver (area / perimeter^2 below the sliver
 * factor) joins the neighbour beside its longest shared edge; no join
 * leaves a corner below the minimum corner angle.
 *
 * A mesh mating condition glues the meshes of an assembling region (a
 * face, or a body for all its faces) to those of a target region of
 * another body that touches it: nodes of the assembling region no farther
 * than the merge tolerance from a target node are merged into it; with
 * type KX_SF_MATING_NONCOINCIDENT, nodes that do not coincide but lie
 * within match tolerance x merge tolerance are moved onto their target
 * node and merged too. The conditions glue again whenever a mesh on their
 * regions is made again. Names are unique (1 to 132 printable
 * characters).
 *
 * Valid C. */
#ifndef KX_SF_COMPOSITE_H
#define KX_SF_COMPOSITE_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_SF_MATING_COINCIDENT 1
#define KX_SF_MATING_NONCOINCIDENT 2

/* reserved must be 0; the angle in degrees, 0 to 180. */
typedef struct KX_SF_composite_parms_s {
    int reserved;
    int min_edge_intersection_angle;
} KX_SF_composite_parms_t;

/* reserved must be 0; update_meshes non-zero makes the body's meshes again
 * afterwards; min_edge_size >= 0, sliver_factor 0 to 1, min_corner_angle 0
 * to 90 and face_deviation_angle 0 to 180 degrees. */
typedef struct KX_SF_auto_composite_parms_s {
    int reserved;
    int update_meshes;
    double min_edge_size;
    double sliver_factor;
    int min_corner_angle;
    int face_deviation_angle;
} KX_SF_auto_composite_parms_t;

/* faces: solid faces, or composite faces whose faces join the new one.
 * *n_made and *made (may be NULL; the host allocator, KX_free) the
 * composites made. An angle out of range: 1765011, nothing made. */
KXAPI int KX_SF_create_composite_faces(int n, const tag* faces, const KX_SF_composite_parms_t* parms, int* n_made,
                                       tag** made);
KXAPI int KX_SF_edit_composite_face(tag composite, int n_add, const tag* add, int n_release, const tag* release);
KXAPI int KX_SF_perform_auto_compositing(tag sheet_body, const KX_SF_auto_composite_parms_t* parms);

/* reserved and reserved2 must be 0; touch_gap 0 takes the merge
 * tolerance as the largest gap between touching regions. */
KXAPI int KX_SF_create_mesh_mating_condition(const char* name, tag assembling_region, tag target_region, int type,
                                             double merge_tolerance, double match_tolerance, double touch_gap,
                                             int reserved, int reserved2, tag* condition);
/* *conditions from the host allocator (KX_free), NULL for none. */
KXAPI int KX_SF_locate_mesh_mating_condition_list(tag** conditions, int* count);
KXAPI int KX_SF_locate_mesh_mating_condition_by_name(const char* name, tag* condition);
/* Outputs may be NULL; *name from the host allocator (KX_free). */
KXAPI int KX_SF_ask_mesh_mating_condition(tag condition, char** name, tag* assembling_region, tag* target_region,
                                          int* type, double* merge_tolerance, double* match_tolerance,
                                          double* touch_gap);

#ifdef __cplusplus
}
#endif

#endif

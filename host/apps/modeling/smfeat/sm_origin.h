/* Where a sheet-metal form stands on its placement face, and the faces it
 * runs between.
 *
 * SMDF_calculate_origin: the crossing of the two lines that run in the
 * placement face's plane parallel to two straight edges of that plane,
 * each moved from its edge into the face by its distance (a negative
 * distance moves it out). Answers 0 when the crossing lies inside the
 * face, 1 when it lies on the face's boundary, 2 when it lies off the
 * face's material but within its box (inside a hole of the face, one a
 * form made, say); 3 when the edges are parallel, 4 when an edge is not
 * straight or not in the face's plane, 5 when the face is not planar, 6
 * when the crossing lies off the face, 7 for a reference that resolves to
 * no face or edge (the origin is then not written).
 *
 * SMDF_find_next_through_faces: for a form placed on the face of
 * reference `from`, checks that the through face (reference *through) is
 * another planar face of the same body and writes the faces the form
 * enters (the placement face) and stops at (the through face) as face
 * objects; *placement becomes `from`. Answers 0 or SMDF_ERR_THROUGH_FACE
 * (nothing written then). */
#ifndef HOST_APPS_MODELING_SMFEAT_SM_ORIGIN_H
#define HOST_APPS_MODELING_SMFEAT_SM_ORIGIN_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SMDF_calculate_origin(unsigned int face_ref, unsigned int edge_ref_1, unsigned int edge_ref_2, double distance_1,
                          double distance_2, double origin[3]);
int SMDF_find_next_through_faces(unsigned int from, unsigned int* placement, unsigned int* through,
                                 unsigned int* entry_face, unsigned int* exit_face);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::smfeat {
// SMDF_calculate_origin on kernel tags (a planar face, two edges) and the
// face's body (kernel tag), for the feature's build; without `on_face` a
// crossing off the face (where the form itself took the plate away) is
// answered as inside.
int origin_of(int body, int face, int edge_1, int edge_2, double distance_1, double distance_2, double origin[3],
              bool on_face);
}  // namespace host::smfeat
#endif

#endif

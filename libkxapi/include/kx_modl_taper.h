/* Modelling: tapers.
 *
 * A taper tilts faces of a body by an angle (an expression text, degrees)
 * relative to a direction: each face about the line where it meets its
 * neutral plane, a plane at right angles to the direction; the faces
 * around follow, and faces tangent to a tilted one are tilted with it. A
 * positive angle narrows the body along the direction (material goes on
 * the side of the neutral plane the direction points to). The taper is a
 * feature: editing its angle and running KX_MODL_update changes the body.
 *
 *   face and feature tapers     the faces (of a tag list; or the faces of
 *                               the feature's body that do not lie across
 *                               the direction), hinged on the neutral
 *                               plane through the point
 *   taper from faces            the same with a point object and a smart
 *                               direction object
 *   taper from edges            each face beside an edge is hinged on the
 *                               edge (floors and tops across the direction
 *                               stay)
 *   true taper                  the same, with every edge in the neutral
 *                               plane of the first (within the first
 *                               tolerance)
 *   variable taper              the same, with an angle text at points
 *                               along the edges: a point takes its nearest
 *                               edge, whose faces tilt by the point's angle;
 *                               the points of one edge must give one angle
 *   tangent-face taper          the faces with their tangent chain, each
 *                               hinged at its end against the direction
 *   split-line taper            the body split by the plane of the split
 *                               object (a plane or a planar face at right
 *                               angles to the direction; none: a taper from
 *                               the edges); the faces beside the edges tilt
 *                               away from it on both sides
 * flip: 1 narrows the body along the direction for a positive angle (as
 * the face and feature tapers always do), 0 tilts the faces the other way.
 * The first tolerance is the distance within which an edge lies in its
 * neutral plane; the second the angle in degrees within which a face beside
 * an edge counts as lying across the direction (0: the kernel's own).
 *
 * A count of 0 or less creates nothing: status 0 and NULL_TAG. Angle texts
 * hold at most 259 characters per point and 255 in the edit; longer texts
 * give their argument's code. KX_MODL_ask_taper_from_edges hands out the
 * angle text and the edge array as copies freed with KX_free (a
 * tangent-face taper has no edges: 0 and NULL).
 *
 * Codes: 875027 an empty face list or a tag that is no feature; 875007 a
 * face of a surface kind the face taper does not take (planes, cylinders
 * and spheres; the kernel tilts no spheres and answers its code); 875008 a
 * face without kernel face; 875031 an object that is no edge; 875028 one
 * that is no face; 875033 a feature that is no edge taper; the host's or
 * the kernel's code when the taper cannot be built (the model then stays as
 * it was). */
#ifndef KX_MODL_TAPER_H
#define KX_MODL_TAPER_H

#include "kx_modl.h"

#ifdef __cplusplus
extern "C" {
#endif

KXAPI int KX_MODL_create_face_taper(double point[3], double direction[3], const char* angle, tag_list* faces,
                                    tag* feature);
KXAPI int KX_MODL_create_feature_taper(double point[3], double direction[3], const char* angle, tag feature_in,
                                       tag* feature);
KXAPI int KX_MODL_create_taper_from_faces(tag point, tag direction, const char* angle, unsigned char flip, int count,
                                          tag* faces, tag* feature);
KXAPI int KX_MODL_create_variable_taper_from_edges(tag direction, const char* angle, unsigned char flip,
                                                   int edge_count, tag* edges, int point_count, double* points,
                                                   char** angles, double tolerance_1, double tolerance_2,
                                                   tag* feature);
KXAPI int KX_MODL_create_taper_from_edges(tag direction, const char* angle, unsigned char flip, int count, tag* edges,
                                          tag* feature);
KXAPI int KX_MODL_create_true_taper_from_edges(tag direction, const char* angle, unsigned char flip, int count,
                                               tag* edges, double tolerance_1, double tolerance_2, tag* feature);
KXAPI int KX_MODL_create_taper_split_line(tag split, tag direction, const char* angle, unsigned char flip, int count,
                                          tag* edges, double tolerance_1, double tolerance_2, tag* feature);
KXAPI int KX_MODL_create_taper_from_tangent_faces(tag direction, const char* angle, unsigned char flip, int count,
                                                  tag* faces, tag* feature);
KXAPI int KX_MODL_ask_taper_from_edges(tag feature, tag* split, tag* direction, char** angle, unsigned char* flip,
                                       int* count, tag** edges, double* tolerance_1, double* tolerance_2);
KXAPI int KX_MODL_edit_taper_from_edges(tag feature, tag split, tag direction, const char* angle, unsigned char flip,
                                        int count, tag* edges, double tolerance_1, double tolerance_2);

#ifdef __cplusplus
}
#endif

#endif

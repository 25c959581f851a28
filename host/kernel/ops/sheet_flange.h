/* Sheet-metal flanges on the solid kernel (sheet_flange.cpp): a bend and a
 * web along a straight edge of a planar face of a plate, united with it.
 *
 * ZQ_BODY_sheet_flange (body, face, edge, numbers): adds the flange as a
 * step of the body; numbers, in order (also the ZQ_BODY_edit_parameter
 * indices): 0 inner radius R, 1 angle (degrees, above 0, at most 180),
 * 2 web length L, 3 forming factor (0 to 1), 4 developed length of the
 * bend, 5 and 6 the flange's start and end along the edge (from its first
 * vertex), 7 the inset (the bend that far inside the edge, the plate cut
 * back to it over the flange's width). Formed, the bend's faces are
 * cylinders of radii R and R + T about an axis parallel to the edge, R
 * above the face's plane; at a factor f it turns through f times the angle
 * with the fibre at the depth D / angle - R keeping the length D; at 0 it
 * lies flat in the face's plane, D long, the web beyond it. T is the
 * plate's thickness behind the face. Sizes that are no sizes raise
 * KERNEL_ERR_DEGENERATE; a face that is not planar or an edge that is not
 * straight KERNEL_ERR_WRONG_ENTITY.
 *
 * ZQ_BODY_sheet_flanges (body, face, edges, numbers): the same step along
 * several edges of the face (each its own bend and web, with the same
 * radius, angle, factor and developed length), the web's length varying
 * along each: after the eight numbers (the inset 0; start, end and length
 * not read), for each edge its start and end along it (from its first
 * vertex), a count m (at least 2), and m pairs (distance along the edge,
 * web length), the distances rising from the start to the end. Between
 * two pairs the web's end runs straight; the web is a flat plate of the
 * thickness beyond the bend. A count below -1 gives a bend whose radius
 * and angle vary too: -m stations of four numbers (distance along the
 * edge, web length, radius, angle), the sections of bend and web at the
 * stations joined by ruled faces; each station's developed length is that
 * of the fibre at the step's depth (numbers 4, 1 and 0 give it) at the
 * station's angle. One edge and only the eight numbers: as
 * ZQ_BODY_sheet_flange.
 *
 * A section flange (one edge; the eight numbers not read): after them -1,
 * a count k and k segments of nine numbers (start, middle and end points:
 * a line when the middle lies on the chord, else the arc through the
 * three) that chain into one closed plane loop standing across the edge;
 * the loop is swept along the whole edge (moved along it to the edge's
 * first vertex) and united with the plate. A loop that does not close or
 * does not stand across the edge raises KERNEL_ERR_DEGENERATE or
 * KERNEL_ERR_WRONG_ENTITY, one that misses the plate KERNEL_ERR_DISJOINT.
 *
 * ZQ_BODY_set_flange_numbers (body, step, n, numbers): the flange step's
 * numbers replaced by these (their count may change; made at the next
 * regeneration).
 *
 * ZQ_BODY_sheet_bend (body, face, numbers): bends the plate as a step of the
 * body along a straight line in the plane of its planar face; numbers, in
 * order (also the ZQ_BODY_edit_parameter indices): 0 inner radius R,
 * 1 angle (degrees, above 0, at most 180), 2 forming factor (0 to 1),
 * 3 developed length D of the bend, 4 to 6 a point of the line, 7 to 9 its
 * direction. The plate is split at the line: a strip D wide centred on it
 * becomes the bend, a shell about an axis parallel to the line R above the
 * face's plane (inner radius R, outer R + T, T the plate's thickness behind
 * the face), over the strip's extent along the line; the plate beyond the
 * strip on the side of direction x normal (the far side) turns with the
 * bend towards the face's normal. At a factor f the bend turns through f
 * times the angle, the fibre at the depth D / angle - R keeping the length
 * D; at 0 the plate stays flat. A line that does not lie in the face's
 * plane raises KERNEL_ERR_WRONG_ENTITY, a strip that misses the plate
 * KERNEL_ERR_DISJOINT.
 *
 * ZQ_FACE_ask_sheet_thickness (face, thickness): the distance from a planar
 * face of a body to the nearest planar face of it that faces the other way
 * behind it; KERNEL_ERR_NO_ANSWER when there is none.
 *
 * PX_zr_edge_is_on_face (edge, face): 1 when the edge bounds the face, else 0. */
#ifndef HOST_KERNEL_OPS_SHEET_FLANGE_H
#define HOST_KERNEL_OPS_SHEET_FLANGE_H

#define ZQ_FLANGE_NUMBERS 8
#define ZQ_BEND_NUMBERS 10

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_sheet_flange(int body, int face, int edge, const double numbers[ZQ_FLANGE_NUMBERS]);
void ZQ_BODY_sheet_flanges(int body, int face, int n_edges, const int* edges, int n_numbers, const double* numbers);
void ZQ_BODY_set_flange_numbers(int body, int step, int n_numbers, const double* numbers);
void ZQ_BODY_sheet_bend(int body, int face, const double numbers[ZQ_BEND_NUMBERS]);
void ZQ_FACE_ask_sheet_thickness(int face, double* thickness);
int PX_zr_edge_is_on_face(int edge, int face);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Midsurfaces of thin walls.
 *
 * ZQ_FACES_opposite (a, b, gap out): 1 when the faces bound one wall from
 * either side: parallel planes whose outward normals point away from each
 * other (each face lies behind the other); coaxial cylinders, coaxial cones
 * of one half angle (their sides parallel) or concentric spheres, of which
 * the outer faces out and the inner in; or, when either face is free-form
 * (no plane, cylinder, cone, sphere or torus), faces whose sampled points
 * (7 x 7 over the first face's parameter box) find the second face behind
 * them along their normal, facing the other way, at distances that differ
 * by at most a thousandth. *gap is the wall's thickness (the planes'
 * distance, the difference of the radii, that of the cones' radii times the
 * cosine of the half angle, the mean sampled distance). Else 0 (*gap 0).
 * Tags of no face raise KERNEL_ERR_NO_ENTITY / _WRONG_ENTITY.
 *
 * ZQ_FACES_thin_wall (a, b, gap out): as ZQ_FACES_opposite, and the wall
 * is thin: its thickness is below half the square root of the smaller
 * face's area (a plate's two sides, not its two ends), and the faces lie
 * across the wall from each other over some of their area (pieces of the
 * two sides that only touch along an edge make no wall).
 *
 * ZQ_FACES_make_midsurface (n, faces, m, opposite, sheet out): a new sheet
 * body of copies of the faces (those of one side of a wall) moved halfway
 * towards the first opposite face: a plane by half the gap along its normal; a
 * cylinder, cone or sphere to the mean of the two radii (cones: the
 * radii in one plane across the axis) about the same axis or centre, over
 * the same parameter span (a cone: the same axial span; a cylinder's or
 * sphere's face trimmed to less than its parameter box, as a tube cut by a
 * slanted plane, keeps its own outline, carried along its normals; a
 * cone's, carried across the axis to the points of the same parameters);
 * a free-form face as a B-surface fitted through the points halfway
 * between 15 x 15 points of the face's parameter box and their nearest
 * points on the opposite face (a face trimmed to less than its box: the
 * part inside what the face sweeps along its normals across the wall,
 * its own outline carried along its normals). The sheet
 * keeps only the part across from the opposite faces (the first and those
 * of the others that bound the wall with the first face): the part inside
 * the solids they sweep along their normals to the first side (a plane's
 * prism, other faces' simple offsets by the thickness; for cones, the part on their own
 * halfway faces), so that sides of different spans give the span they
 * share. A span that falls apart (one side whole, the other in pieces
 * apart) gives a sheet body of one shell for each piece, in a compound.
 * Sides that share none raise KERNEL_ERR_DEGENERATE. A face that is not opposite the other (ZQ_FACES_opposite) raises
 * KERNEL_ERR_WRONG_ENTITY.
 *
 * ZQ_SHEETS_meet (n, sheets, reach, body, made out): each planar sheet grown up
 * to the plane of each neighbouring planar sheet that is not parallel to
 * it: a straight boundary edge running along the line where the two planes
 * meet, at most `reach` from the neighbour's plane, with the neighbour's
 * sheet within `reach` of that line, is carried out to the line, so that
 * the two sheets meet there. made[i] is a new sheet body (the grown one, or
 * a copy of sheets[i] when nothing grows). Other sheets are copied as they
 * are. Then each planar sheet is cut back where it runs past a grown
 * neighbour: where the plane of a neighbour's face (not parallel) crosses
 * it and that face passes along the crossing (the crossing's ends within
 * `reach` of it), the part beyond the plane goes when it reaches at most
 * `reach` past it while the rest reaches further (a stub; a sheet that
 * runs on both ways, as the top of a T does, stays whole), or, given the
 * solid `body` the sheets are midsurfaces of (0 for none), when it reaches
 * further but leaves the body (its centre outside the solid) while the rest
 * stays in it (an overshoot).
 * Curved sheets and curved neighbours meet too: a free boundary edge of a
 * sheet (no seam, no edge between two of its faces) that lies wholly within
 * `reach` of the surface of a neighbour's face (but not on it), where the
 * two are not both planes, is carried along its own surface to the
 * neighbour's surface (extended past the neighbour's face by a margin; a
 * B-surface extended past its ends): a planar sheet's edge of any curve by
 * its offset across the plane (a closed edge by the ring between the two),
 * a cylinder's, cone's, sphere's or B-surface's edge that runs along one of
 * its parameters along the other, and an edge that runs along neither (an
 * ellipse where a slanted plane cut a tube) along the parameter it runs
 * across, when it runs one way along the other (in two halves, each
 * within a period); the nearest neighbour met, whose sheet lies within
 * `reach` of the piece added. Curved edges that double back along both
 * parameters do not grow.
 * Curved sheets are cut back as planar ones are, by the planes of their
 * planar neighbours (any plane that crosses them; how far they reach past
 * it measured by their tight box, the crossing sampled along its curves,
 * an overshoot judged at the point of the piece nearest its centre).
 * Any sheet is cut back by its curved neighbours too: split by the
 * neighbour's surface (extended across the whole sheet) where the crossing
 * lies within `reach` of the neighbour's sheet, the pieces that reach at
 * most `reach` from the surface go while another reaches further (a stub),
 * or, given the body, the pieces whose point nearest their centre lies
 * outside it while another's lies in it (an overshoot, as where a plate's
 * sheet runs on into a tube's hollow). */
#ifndef HOST_KERNEL_OPS_MIDSURFACE_H
#define HOST_KERNEL_OPS_MIDSURFACE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int ZQ_FACES_opposite(int a, int b, double* gap);
int ZQ_FACES_thin_wall(int a, int b, double* gap);
void ZQ_FACES_make_midsurface(int n, const int faces[], int m, const int opposite[], int* sheet);
void ZQ_SHEETS_meet(int n, const int sheets[], double reach, int body, int made[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

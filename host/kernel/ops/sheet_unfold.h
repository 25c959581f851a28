/* Unfolding a formed sheet-metal body into its flat (sheet_unfold.cpp).
 *
 * ZQ_FACE_unfold_sheet (face, tolerances, developed, context, result): walks the body
 * of the planar face `face` (the stationary face) across the faces on its
 * side of the sheet: planar faces, and cylindrical bends tangent to the
 * planar faces on both of their straight edges. The sheet's thickness T is
 * the distance from the face to the nearest parallel planar face facing the
 * other way behind it. Each bend becomes a flat strip as wide as the
 * developed length that `developed` (context, inner radius, T, angle in
 * degrees, the bend's face: kernel tag) answers for it; each planar face moves rigidly with the strips
 * before it, so that the stationary face stays where it is. The result is a
 * new sheet body (in the work part, with its objects) of one planar face in
 * the stationary face's plane, and the lines of the flat: per bend its
 * centre line and its two tangent lines, and the edges of the flat's
 * outline as lines: a straight edge as itself, a curved one (a hole, a
 * rounded corner) as chords that keep within tolerances[0] (the chord
 * tolerance, a length) of it and turn by at most tolerances[1] (the angle
 * tolerance, degrees) from one to the next (an arc cut evenly, at most a
 * quarter turn a chord). Tolerances not above 0 raise
 * KERNEL_ERR_BAD_TOLERANCE. A face that is not planar raises
 * KERNEL_ERR_WRONG_ENTITY; a face with no face behind it (no thickness)
 * KERNEL_ERR_NO_ANSWER; a bend whose thickness differs from T (its radii
 * not T apart) or a developed length that is no size
 * KERNEL_ERR_DEGENERATE. */
#ifndef HOST_KERNEL_OPS_SHEET_UNFOLD_H
#define HOST_KERNEL_OPS_SHEET_UNFOLD_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef double (*ZQ_developed_length_fn)(void* context, double radius, double thickness, double angle, int face);

/* One bend of the flat: inner radius, angle (degrees), thickness, developed
 * length, the bend's face in the formed body (kernel tag), and in the
 * flat's plane its centre line and its two tangent lines (end points). */
typedef struct ZQ_SHEET_bend_s {
    double radius;
    double angle;
    double thickness;
    double developed;
    int face;
    double centre[6];
    double tangent[2][6];
} ZQ_SHEET_bend_t;

/* What the unfolding answers: the flat's sheet body (kernel tag), its
 * bends, and the end points of the lines of its outline (six numbers
 * each). The arrays go with ZQ_SHEET_free_flat. */
typedef struct ZQ_SHEET_flat_s {
    int sheet;
    int n_bends;
    ZQ_SHEET_bend_t* bends;
    int n_outline;
    double* outline;
} ZQ_SHEET_flat_t;

void ZQ_FACE_unfold_sheet(int face, const double tolerances[2], ZQ_developed_length_fn developed, void* context,
                          ZQ_SHEET_flat_t* result);

#pragma GCC visibility pop
#ifdef __cplusplus
}

/* Gives back the arrays of an unfolding (never fails). */
inline void ZQ_SHEET_free_flat(ZQ_SHEET_flat_t* flat) {
    delete[] flat->bends;
    delete[] flat->outline;
    flat->bends = nullptr;
    flat->outline = nullptr;
}
#endif

#endif

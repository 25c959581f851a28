/* Points and orientations moved by a transform in the host's 13-double
 * form: the rotation block row by row (elements 0-8: row i holds the
 * i-th components of the X, Y and Z axes), the translation (9-11) and a
 * scale (12) that multiplies the rotated vector. */
#ifndef HOST_NUMERIC_TRANSFORM13_H
#define HOST_NUMERIC_TRANSFORM13_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* out = scale * R point + translation (out may be point). */
void h956_(const double transform[13], const double point[3], double out[3]);
/* The orientation's rows (X, Y, Z axes) turned by R: out may be matrix. */
void h964_(const double transform[13], const double matrix[9], double out[9]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* The numbered view interface: views by name.
 *
 * Each entry point takes the view's name as a C string (an empty name is
 * the work view; at most 131 characters, else status 2) and answers a
 * small status number of its own: 0 success, 1 no view of that name, 2 an
 * invalid name, 3 a view of the wrong kind, 4 a member view expanded (or,
 * uc6450, a view of the target name exists; uc6454, an empty name), 9 the
 * view is not displayed, 10 a member view expanded (uc6450), 11 a drawing
 * is current (uc6450), 23 the view is on a drawing (uc6450), 30 a plane
 * request out of range, 31 a bad scale, matrix, distance, value, layer
 * mode or object kind, or a front plane behind the back plane, 32 a bad
 * method or a matrix that could not be made, 33 a method or request out of
 * range, 34 the front plane limited to the eye in perspective (a warning:
 * the change is made). uc6430 to uc6439 answer 1105000 before
 * initialisation and a host failure code; the others check neither, and a
 * host error inside them reaches the caller's own error frame. A refused
 * call changes nothing.
 *
 * Orientation matrices are nine doubles, rows X, Y, Z of the view's axes
 * in model space. Layer visibility arrays hold 256 ints, layer n at n - 1.
 */
#ifndef KX_VIEW_OLD_H
#define KX_VIEW_OLD_H

#include "kx_types.h"

/* Codes of the view band returned by the visualization setters (no text). */
#define KX_VIEW_ERR_FOG_VALUES_1_TO_3      1170045
#define KX_VIEW_ERR_FOG_VALUES_1_TO_3_FIXED 1170046
#define KX_VIEW_ERR_FOG_VALUE_4            1170047
#define KX_VIEW_ERR_FOG_VALUE_5            1170048
#define KX_VIEW_ERR_FOG_VALUES_4_5_FIXED   1170049
#define KX_VIEW_ERR_FOG_VALUE_6            1170050
#define KX_VIEW_ERR_FOG_VALUE_6_FIXED      1170051

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Centre, scale, fit, orientation ---- */
KXAPI int uc6430(const char* view_name, double vector[3], double* scale);
KXAPI int uc6431(const char* view_name, const double centre[3], double scale);
KXAPI int uc6432(const char* view_name, int mode);
KXAPI int uc6433(const char* view_name, double matrix[9]);
/* method 1: look along vectors[0..2] with vectors[3..5] up; 2: the work
 * coordinate system's axes; 3: the matrix of the coordinate-system object;
 * 4: X along vectors[0..2], Y in the plane of both vectors. */
KXAPI int uc6434(const char* view_name, int method, tag csys, const double vectors[6]);
/* Turns the view about its own X, Y and Z axes by the angles (degrees). */
KXAPI int uc6435(const char* view_name, const double angles[3]);

/* ---- Clipping planes and perspective ---- */
/* states: 1 off, 2 on (3 on at a computed depth); distances for those on. */
KXAPI int uc6436(const char* view_name, int states[2], double distances[2]);
/* requests per plane: 0 keep, 1 off, 2 at the distance, 3 at the computed
 * depth, 4 keep. */
KXAPI int uc6437(const char* view_name, const int requests[2], const double distances[2]);
KXAPI int uc6438(const char* view_name, int* flag, double* distance);
/* method 1 removes the perspective, 2 sets the eye distance, 3 the eye point. */
KXAPI int uc6439(const char* view_name, int method, double distance, const double eye[3]);

/* ---- Kind, reference point, drawing scale, layers ---- */
KXAPI int uc6440(const char* view_name, int* kind);
KXAPI int uc6442(const char* view_name, double point[3], double* scale);
KXAPI int uc6443(const char* view_name, const double point[3], double scale);
KXAPI int uc6446(const char* view_name, int* flag, int visibility[256]);
KXAPI int uc6447(const char* view_name, int mode, const int visibility[256]);

/* ---- Work view, save, delete, rename, cycles ---- */
/* name: room for 31 characters (a view name and its terminator). */
KXAPI int uc6448(char name[31]);
KXAPI int uc6449(const char* view_name);
KXAPI int uc6450(const char* view_name, const char* new_name, int option_1, int option_2);
KXAPI int uc6454(const char* view_name);
KXAPI int uc6455(const char* view_name, const char* new_name);
KXAPI int uc6456(char name[31], int* active);
KXAPI int uc6457(const char* view_name, int kind, tag* object);

#ifdef __cplusplus
}
#endif

#endif

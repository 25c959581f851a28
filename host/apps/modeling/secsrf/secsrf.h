/* Section surfaces of the modelling library: a sheet feature (kind
 * "SECTION_SURFACE") made by lofting planar sections through control
 * strings at stations along a spine.
 *
 * Stations: SECSRF_STATIONS planes square to the spine at equal fractions
 * t of it (each curve of the spine's string an equal share; without a spine
 * the first control string serves as one). In each plane every control
 * string gives the point where it crosses the plane nearest the spine's
 * point, and a tangent face gives its normal at its point nearest the
 * section's point on it; the laws (rho, radius, angle) are evaluated at t
 * (host/apps/modeling/law/law.h). The section is sampled at
 * SECSRF_SAMPLES points and the kernel's B-surface through the grid is the
 * sheet (ZQ_BODY_points_sheet).
 *
 * Conics: with start S, apex A, end E and rho r the section is the rational
 * quadratic through S and E tangent to SA and EA of weight r / (1 - r) at
 * A: its shoulder (the middle) is M + r (A - M), M the middle of SE. The
 * rho of the circle is the one whose weight is sin(phi / 2), phi the angle
 * SAE: a circular arc when |SA| = |EA|. A face's line in a station is the
 * line through the section's point on it, square to the face normal and to
 * the spine; two faces' apex is where their lines meet (the middle of their
 * closest points).
 *
 * Section types (strings in slot order; R radius, G angle, rho as stated):
 *   type strings                        section
 *   1    start, end                     the line
 *   2    start, through, end            the circular arc through the three
 *   3    start, middle, end             the parabola through the three, the
 *                                       middle at half its parameter
 *   4    start, control, control, end   the cubic Bezier of the four
 *   5    start, apex, end               the conic of the rho
 *   6    start, start slope, end,       the conic of the rho; its apex where
 *        end slope                      the lines start-slope meet
 *   7    start, apex, end               the parabola (the conic of rho 0.5)
 *   8    four points                    the cubic through them at 0, 1/3,
 *                                       2/3, 1 of its parameter
 *   9    start (face 1), end (face 2)   the conic of the circle's rho,
 *                                       tangent to both faces
 *   10   start (face 1), end (face 2)   the conic of the rho, tangent to both
 *   11   start, start slope, end        the circular arc through start and
 *                                       end tangent to the start slope
 *   12   five points                    the natural cubic spline through
 *                                       them at equal steps
 *   13   start (face 1)                 the circle tangent to face 1 at the
 *                                       start and tangent to face 2, to the
 *                                       side of face 1's normal
 *   14   start, end                     the circular arc of radius R from
 *                                       start to end (the shorter one), its
 *                                       bulge to the side of the spine
 *                                       tangent x chord, against it for
 *                                       sense -1
 *   15   start, apex, end, shoulder     the conic through the shoulder: rho
 *                                       (P - M).(A - M) / |A - M|^2
 *   16   centre                         the circular arc about the centre
 *                                       tangent to both faces, its radius the
 *                                       mean distance from the two faces
 *   17   start (face 1)                 the line of length R leaving face 1
 *                                       at the angle G (degrees) from the
 *                                       face's line, turned toward its normal
 *   20   start, end, side (may be       the circular arc of radius R from
 *        absent)                        start to end, its bulge toward the
 *                                       side string, or as type 14 without it
 *   25   profile                        the law extension: the line of
 *                                       length R leaving the profile (see
 *                                       below)
 * Rho methods: 0 none, 1 the rho expression's value, 4 the circle's rho,
 * 5 the rho law. `form` 1 caps a rho at 0.75 (the validation refuses a
 * constant above it), `sense` is kept and chooses the bulge (14, 20).
 *
 * Feature row: type, form, sense, rho method and expression, the three laws
 * (kept by value), tolerance expression, face references, the strings and
 * the spine (curve objects); rows journal with the model, so undo takes an
 * edit back; they go into the part file (section "SSRF"). The update makes
 * the sheet again whenever the grid it is made from changed (curves, faces,
 * laws, expressions).
 *
 * Failures raise: FEAT_ERR_BAD_PARAMETERS for a type, method, count or
 * string that cannot make a section (a string that misses a station's
 * plane, a radius too small for its chord, faces whose lines do not meet),
 * FEAT_ERR_BAD_REFERENCE for a face that is gone, the kernel's code when no
 * sheet passes through the grid.
 */
/* Law extensions (section type 25): a sheet that leaves a profile of curves
 * either away from reference faces or along a direction, its length R
 * (the radius law) and its angle G (the angle law, in degrees) given at
 * each station. A station's section is the line from the profile's point
 * q to q + R e, e a unit direction in the station's plane (square to the
 * spine; without a spine the profile is the spine):
 *   - with faces, of the faces the one nearest q gives its point p and
 *     outward normal N there; b is the direction tangent to that face in
 *     the station's plane, turned away from the face (of q + h b and
 *     q - h b the one farther from the face), and c the part of N in the
 *     station's plane, made unit: G = 0 continues the face, G = 90 leaves
 *     it along its normal;
 *   - with a direction u (a smart direction object), b is the part of u in
 *     the station's plane, made unit, and c = n x b, n the spine's tangent
 *     there: G = 0 runs along u, G turns it right-handed about n;
 *   e = cos G b + sin G c. Option a 1 runs the section to both sides (from
 *     q - R e to q + R e); option b 1 turns the angle the other way (-G).
 * The feature keeps its face references (or direction), the second
 * tolerance and the two options beside the section surface's row; they go
 * into the part file in a section of their own ("SSRX").
 *
 * Checks of the law extension's profile and spine, as the interface makes
 * them before it builds:
 *   - em700p_: the point of a face (an object or a kernel tag) nearest a
 *     point and their distance; status 0, or 3 when there is no answer (the
 *     caller presets another value to see that the routine answered);
 *   - BoxCurve: the classification of the box of curves: 0 when every point
 *     lies within the tolerance of the first (a profile of no extent), else
 *     the number of axes (1 to 3) along which the box is longer than it;
 *   - SKIN_ask_tangent_continuity: 1 when the curves of a skin profile
 *     meet in turn with tangents that differ by at most the angle tolerance
 *     (degrees), each curve in the sense in which it meets the next; a
 *     profile of one curve is continuous. */
#ifndef HOST_APPS_MODELING_SECSRF_SECSRF_H
#define HOST_APPS_MODELING_SECSRF_SECSRF_H

#include "host/apps/modeling/law/law.h"

#define SECSRF_MAX_STRINGS 6
#define SECSRF_STATIONS    33
#define SECSRF_SAMPLES     33
#define SECSRF_PARAMS      39

#define SECSRF_EXTENSION      25
#define SECSRF_EXT_PARAMS     17 /* doubles: the second tolerance, then unused */
#define SECSRF_EXT_OPTIONS    3  /* face count, option a, option b */
#define EM700P_NO_ANSWER      3

#define SECSRF_RHO_NONE   0
#define SECSRF_RHO_EXP    1
#define SECSRF_RHO_CIRCLE 4
#define SECSRF_RHO_LAW    5

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The number of control strings of a section type (0 for no type). */
int SECSRF_get_curves_count(int type);
/* 1 when the type takes a rho, a radius, an angle; faces: 0, 1 or 2. */
int SECSRF_type_has_rho(int type);
int SECSRF_type_has_radius(int type);
int SECSRF_type_has_angle(int type);
int SECSRF_type_faces(int type);
/* 1 when both angles lie strictly between 0 and 180 degrees. */
int SECSRF_is_valid_angle(const double angles[2]);
/* 1 when neither radius is below 0. */
int SECSRF_is_valid_radius(const double radii[2]);

/* Makes the feature. profiles: CMP profiles of the type's strings (0: an
 * absent string, only the last of type 20); spine: a curve-manager object
 * (0: none); laws are copied (the caller keeps them); work and params are
 * the caller's scratch (unused). *error 0 and *feature the new feature, or
 * the code and no feature (nothing left behind). */
void SECSRF_create_frec(int type, int form, const char* tolerance, int rho_kind, const char* rho_text,
                        const MODL_law_t* rho_law, const MODL_law_t* radius_law, const MODL_law_t* angle_law,
                        const int profiles[SECSRF_MAX_STRINGS], unsigned int face1, int has_face1, unsigned int face2,
                        int has_face2, int sense, int spine, int work[3], const double params[SECSRF_PARAMS],
                        unsigned int* feature, void* work2, int* error);
/* Gives a section surface new values (as SECSRF_create_frec takes them);
 * a law the type does not take is dropped; the sheet follows at the next
 * update. */
void SECSRF_edit_frec(unsigned int feature, int type, int form, const char* tolerance, int rho_kind,
                      const char* rho_text, const MODL_law_t* rho_law, const MODL_law_t* radius_law,
                      const MODL_law_t* angle_law, const int profiles[SECSRF_MAX_STRINGS], unsigned int face1,
                      int has_face1, unsigned int face2, int has_face2, int sense, int spine);
/* Changes the feature's rho method from `from` to `to` (raises when the
 * feature's method is not `from`): what the old method kept goes. */
void SECSRF_change_rho_method(unsigned int feature, int from, int to);

/* ---- law extensions (type 25) ---- */
/* Makes a law extension. profile: the CMP profile of its curves; references:
 * `count` faces, or with count 0 one smart direction object; spine: a
 * curve-manager object (0: none); options {face count, option a, option b};
 * params[0] the second tolerance. rho_kind must be SECSRF_RHO_NONE, form 0
 * or 1. *error 0 and *feature, or the code and nothing left behind. */
void SECSRF_create_extension_frec(int type, int form, const char* tolerance, int rho_kind,
                                  const MODL_law_t* radius_law, const MODL_law_t* angle_law, int profile,
                                  const unsigned int* references, int count, int sense, int spine,
                                  const int options[SECSRF_EXT_OPTIONS], const double params[SECSRF_EXT_PARAMS],
                                  unsigned int* feature, int* error);
/* The edits of a law extension's row, each on its own (the sheet follows
 * at the next update, which the caller logs): its curves (profile: a CMP
 * profile; spine a curve-manager object, 0 clears it); its references (a
 * face without a face reference raises "Unexpected error getting face
 * reference."); its second tolerance and options; its two laws. */
void SECSRF_ext_set_curves(unsigned int feature, int profile, int spine);
void SECSRF_ext_set_references(unsigned int feature, const unsigned int* references, int count);
void SECSRF_ext_set_values(unsigned int feature, double second_tolerance, int option_a, int option_b);
void SECSRF_ext_set_laws(unsigned int feature, const MODL_law_t* radius_law, const MODL_law_t* angle_law);
/* 1 when the feature is a law extension. */
int SECSRF_is_extension(unsigned int feature);
/* values {face count, option a, option b}, the second tolerance and the
 * direction (0 with faces). */
void SECSRF_ext_ask(unsigned int feature, int values[SECSRF_EXT_OPTIONS], double* second_tolerance,
                    unsigned int* direction);
/* The reference faces (objects): as many as the face count. */
void SECSRF_ext_ask_faces(unsigned int feature, unsigned int* faces);

/* ---- checks of profiles (see above) ---- */
void em700p_(const unsigned int* face, const double point[3], double foot[3], double* distance, int* status);
int BoxCurve(int count, const unsigned int* curves, double tolerance);
int SKIN_ask_tangent_continuity(const SKIN_profile_t* skin, double angle_tolerance);

/* ---- reading a feature ---- */
int SECSRF_is_a(unsigned int object);
int SECSRF_has_a_rho(unsigned int feature);
int SECSRF_has_a_radius_law(unsigned int feature);
int SECSRF_has_an_angle_law(unsigned int feature);
/* type, form, sense, rho method (SECSRF_RHO_*) */
void SECSRF_ask_values(unsigned int feature, int values[4]);
/* The rho and tolerance expressions (0: none). */
void SECSRF_ask_exps(unsigned int feature, unsigned int* rho, unsigned int* tolerance);
/* New law objects of the feature's laws (null where none; which: 0 rho,
 * 1 radius, 2 angle); free them with MODL_law_pm_free. */
MODL_law_t* SECSRF_ask_law(unsigned int feature, int which);
/* The tangent faces (objects, 0 where none). */
void SECSRF_ask_faces(unsigned int feature, unsigned int faces[2]);
/* The number of strings kept and string i (new arrays from SM_alloc);
 * i = -1: the spine (count 0 for none). */
int SECSRF_ask_string_count(unsigned int feature);
void SECSRF_ask_string(unsigned int feature, int i, CMP_strings_t* strings);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

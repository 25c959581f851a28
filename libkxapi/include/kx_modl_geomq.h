/* Modelling: mass properties, the data-quality check, the parameters of
 * face divisions, the deviation of adjacent edges, and reparameterised
 * sheets.
 *
 * KX_MODL_ask_mass_props_3d: type 1 solids (a density above 0, in the
 * part's units: kilograms per cubic millimetre or pounds per cubic inch,
 * in place of each body's own), 2 sheets as thin shells (density per
 * area), 3 the solid the sheets bound; units 1 pounds and inches, 2 pounds
 * and feet, 3 grams and centimetres, 4 kilograms and metres. accuracy 1:
 * values[0] the accuracy asked, above 0 and at most 1; 2: values[0] the
 * relative tolerance, above 0 (else 875036). mass_props (KX_MASS_ below),
 * statistics: [0] the relative error reached, [1] the number of bodies.
 * 875004 for a body of the wrong kind or sheets that bound no solid.
 *
 * KX_MODL_ask_vda_4955_compliance: the criteria (KX_VDA_ below) checked
 * on the body with the limits: shortest edge, smallest face, largest gap
 * and largest kink in degrees (below 20) between neighbouring faces; the
 * degree, segment and structure criteria are listed as not checked. One
 * record per criterion, the array the caller's (KX_free).
 *
 * KX_MODL_ask_subdiv_face_parms: a face division's face, its curves (the
 * caller's array, KX_free; none: NULL and 0), its mode (0 the curves as
 * they lie, 1 projected along the face's normal) and the direction of the
 * projection (the face's normal at its middle; mode 0: 0, 0, 0). 875033
 * for another kind of feature.
 *
 * KX_MODL_devchk_adjacent_edges: the edges in pairs (first with second
 * ...), each pair sampled at `points` points (at least 2); tolerances:
 * the largest gap and the largest angle (degrees) between the faces'
 * normals; *num_results the pairs beyond either. No edges: 1.
 *
 * KX_MODL_create_reparam_sheet: a B-surface sheet through the first curves
 * (source_mode 0; *points points along each curve, at least 4, through
 * which it passes; the second curves must lie on it within tolerances[1])
 * or over the B-surface face curves1[0] (another source mode; *points per
 * side), bounded by the boundary faces: their outline is projected onto
 * the sheet along its normals and what lies over or under a face, or in
 * it, is kept (overlapping faces as their union; the outline within
 * tolerances[0] of the sheet's own edges taken as on them); nothing of the
 * sheet over a face is 875124. direction_mode 0 turns its normal to run
 * with the direction. *sheet the sheet's body, *faces its count of
 * faces. */
#ifndef KX_MODL_GEOMQ_H
#define KX_MODL_GEOMQ_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* The 47 mass properties, in the unit set asked for. */
#define KX_MASS_AREA           0
#define KX_MASS_VOLUME         1
#define KX_MASS_MASS           2
#define KX_MASS_DENSITY        3
#define KX_MASS_CENTROID       4  /* 3 */
#define KX_MASS_FIRST_MOMENTS  7  /* 3 */
#define KX_MASS_INERTIA_CG     10 /* 9: tensor at the centroid, rows */
#define KX_MASS_INERTIA_ORIGIN 19 /* 9: tensor about the origin */
#define KX_MASS_PRINCIPAL      28 /* 3: principal moments, ascending */
#define KX_MASS_AXES           31 /* 9: principal axes, rows */
#define KX_MASS_GYRATION_CG    40 /* 3 */
#define KX_MASS_GYRATION_ORIGIN 43 /* 3 */
#define KX_MASS_UNITS          46
#define KX_MASS_PROPS          47
#define KX_MASS_STATISTICS     13

/* Criteria of the data-quality check. */
#define KX_VDA_VALID          1
#define KX_VDA_SMALL_EDGES    2
#define KX_VDA_SMALL_FACES    3
#define KX_VDA_GAPS           4
#define KX_VDA_KINKS          5
#define KX_VDA_CURVE_DEGREE   6 /* not checked */
#define KX_VDA_SURFACE_DEGREE 7 /* not checked */
#define KX_VDA_SEGMENTS       8 /* not checked */
#define KX_VDA_STRUCTURE      9 /* not checked */

typedef struct vda_result_s {
    int criterion;
    int checked; /* 0: not checked */
    int passed;
    double worst; /* the worst value found (the fault token for validity) */
    tag object;   /* the edge or face of the worst value */
} vda_result;

KXAPI int KX_MODL_ask_mass_props_3d(tag* bodies, int num_bodies, int type, int units, double density, int accuracy,
                                    double* acc_values, double mass_props[47], double statistics[13]);
KXAPI int KX_MODL_ask_vda_4955_compliance(tag body, double limits[4], int* num_results, vda_result** results);
KXAPI int KX_MODL_ask_subdiv_face_parms(tag feature, tag* face, tag** curves, int* num_curves, int* mode,
                                        double direction[3]);
KXAPI int KX_MODL_devchk_adjacent_edges(int num_edges, tag* edges, double tolerances[2], int points,
                                        int* num_results);
KXAPI int KX_MODL_create_reparam_sheet(int direction_mode, int source_mode, int* points, int num_curves1,
                                       tag* curves1, int num_curves2, tag* curves2, double direction[3],
                                       int num_bounds, tag* bounds, double tolerances[4], tag* sheet, int* faces);

KX_END_DECLS

#endif

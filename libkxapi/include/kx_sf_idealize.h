/* Idealization of bodies for analysis, and offset midsurfaces.
 *
 * Idealization takes small holes and blends off a body, or off a region of
 * its faces, as a feature of the model that finds them again at every
 * update. These functions need an initialised interface but no analysis
 * part. Parameters of a set, by number:
 *   KX_SF_IDEALIZE_HOLE_DIAMETER (1)  a system expression: holes of a
 *       smaller diameter go (a hole of exactly that diameter stays);
 *       NULL_TAG: no hole goes;
 *   KX_SF_IDEALIZE_BLEND_RADIUS (2)   a system expression: blends (torus
 *       faces, and cylinder faces that make no full ring: not of a hole, a
 *       boss or a shaft) of a smaller radius go;
 *   KX_SF_IDEALIZE_KEEP_FACES (3)     faces: a hole or blend holding one of
 *       them stays whatever its size.
 * A hole is a full ring of cylinder faces looking at their axis (a blind
 * hole with its floor). A region is a seed face and the faces reached from
 * it across edges without crossing its two bounding faces (NULL_TAG for
 * none; with neither, the seed face alone); only holes and blends wholly in
 * the region go. Before a feature is made or edited its values are checked:
 * the body must be of the kind the trial takes (a sheet or a solid), at
 * least one limit set, each limit's value 0 or more, the faces to keep and
 * the bounding faces faces of the body; a failed check is the status
 * (1760201 to 1760205) and nothing is made or changed. Holes or blends the
 * kernel cannot take off stay, and their edges are handed out as the
 * failing edges (KX_free).
 *
 * Codes: 1542522 an expression that is no system expression (nothing is
 * set), 1542523 a tag that is no idealization feature, 1760200 a parameter
 * number of the other kind or unknown, 1760207 a parameter set or region
 * that is not live.
 *
 * Offset midsurfaces: a sheet body made from a solid's thin planar walls
 * (a plate's two sides), each wall's upper face (its outward normal
 * pointing up: along z, else y, else x) carried into the wall by the
 * distance; the wall's thickness is the midsurface's. The sheet takes the
 * solid's colour and layer (of its prototype, for an occurrence).
 *
 * Valid C. */
#ifndef KX_SF_IDEALIZE_H
#define KX_SF_IDEALIZE_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_SF_IDEALIZE_HOLE_DIAMETER 1
#define KX_SF_IDEALIZE_BLEND_RADIUS 2
#define KX_SF_IDEALIZE_KEEP_FACES 3

/* A parameter set and a region, owned by the caller (free them). */
typedef struct KX_SF_idealize_parms_s* KX_SF_idealize_parms_p_t;
typedef struct KX_SF_idealize_region_s* KX_SF_idealize_region_p_t;

/* The region a feature is made on: a seed face (an occurrence stands for
 * its prototype) and two bounding faces (NULL_TAG for none). */
typedef struct KX_SF_idealize_region_record_s {
    tag face;
    tag bound_1;
    tag bound_2;
} KX_SF_idealize_region_record_t;

KXAPI int KX_SF_alloc_idealize_parms(KX_SF_idealize_parms_p_t* parms);
KXAPI int KX_SF_free_idealize_parms(KX_SF_idealize_parms_p_t parms);
KXAPI int KX_SF_ask_idealize_parm_exp(KX_SF_idealize_parms_p_t parms, int parm, tag* exp);
/* exp NULL_TAG clears the parameter. */
KXAPI int KX_SF_set_idealize_parm_exp(KX_SF_idealize_parms_p_t parms, int parm, tag exp);
/* *faces from the host allocator (KX_free), NULL for none. */
KXAPI int KX_SF_ask_idealize_parm_faces(KX_SF_idealize_parms_p_t parms, int parm, int* count, tag** faces);
KXAPI int KX_SF_set_idealize_parm_faces(KX_SF_idealize_parms_p_t parms, int parm, int count, const tag* faces);

/* with_bounds 1: the bounding faces belong to the region too. */
KXAPI int KX_SF_alloc_idealize_region(tag seed, tag bound_1, tag bound_2, logical with_bounds,
                                      KX_SF_idealize_region_p_t* region);
KXAPI int KX_SF_free_idealize_region(KX_SF_idealize_region_p_t region);
/* Any output may be NULL. */
KXAPI int KX_SF_ask_idealize_region(KX_SF_idealize_region_p_t region, tag* seed, tag* bound_1, tag* bound_2,
                                    logical* with_bounds);

/* Outputs may be NULL; *failing_edges from the host allocator (KX_free). */
KXAPI int KX_SF_create_idealize_body(tag body, KX_SF_idealize_parms_p_t parms, tag* feature, int* n_failing,
                                     tag** failing_edges);
KXAPI int KX_SF_create_idealize_region(const KX_SF_idealize_region_record_t* region,
                                       KX_SF_idealize_parms_p_t parms, tag* feature, int* n_failing,
                                       tag** failing_edges);
/* The feature's body, its parameters as a new set (the caller frees it)
 * and the region it was made on as a new region (NULL for a body's); any
 * output may be NULL. */
KXAPI int KX_SF_ask_idealize_parms(tag feature, tag* body, KX_SF_idealize_parms_p_t* parms,
                                   KX_SF_idealize_region_p_t* region);
/* The feature takes the set's parameters and the model updates. */
KXAPI int KX_SF_edit_idealize_parms(tag feature, KX_SF_idealize_parms_p_t parms, int* n_failing,
                                    tag** failing_edges);

/* ---- Offset midsurfaces ---- */

/* limit: walls thicker are left out (0: none). NULL_TAG: 1765043; a
 * solid with no thin wall: 1765099. The distance is written "%.17g" into
 * the feature's expression. */
KXAPI int KX_SF_create_offset_midsrf(tag solid, double distance, double limit, tag* midsurface);
/* The five values: the distance, the limit, the side the sheet starts from
 * (1 the upper face of each wall, 2 the lower), keep_display (1: the sheet
 * keeps its colour and layer, 0: it takes the solid's again) and update
 * (1: the model updates now, 0: at the next update). *midsurface is read
 * and becomes the midsurface after the edit. NULL_TAG: 1765011; a body
 * that is no offset midsurface: 1765100. */
KXAPI int KX_SF_edit_offset_midsrf(double distance, double limit, int side, int keep_display, int update,
                                   tag* midsurface);
KXAPI int KX_SF_is_offset_midsrf(tag body, logical* is_offset);
/* A body that is no offset midsurface: 1765053, nothing written. */
KXAPI int KX_SF_ask_offset_midsrf_thickness(tag body, double* thickness);

#ifdef __cplusplus
}
#endif

#endif

/* Sweeps: extrusions, revolutions, extrusions along a path and tubes made
 * from curves (lines, arcs, conics, splines or edges of bodies, end to end
 * in any order and sense).
 *
 * One feature per closed region of the section (an outer loop with the
 * loops inside it as holes), in the host's order: by the first curve, in
 * the caller's order, of each region's outer loop. With the region point
 * given (region specified 1) one feature sweeps the region holding the
 * point. A section without closed loops, or solid creation 0, gives one
 * sheet. Each feature keeps its curves: moving a curve changes the body at
 * the next KX_MODL_update.
 *
 * Texts (taper angle in degrees, the two limits, the two offsets, the
 * tube's outer and inner diameter) are expressions; a null offset text is
 * no offset. Limits are distances along the direction (extrusion) or
 * angles in degrees about the axis (revolution). A positive taper draws the
 * sides in; two different offsets sweep the band between the section's
 * loops offset by each (positive outward).
 *
 * sweep_trim (kx_modl_a_sweep.h): trim objects (faces), their count and
 * the trim option; a null record is no trim objects with option 0. Every
 * sweep clears the record's reserved words first. Extrusions: option 0
 * between the limits, 1 from the start limit up to the first face, 2 from
 * the first face to the end limit, 3 between the two faces; any other
 * option 875165 (nothing changed). Revolutions: option 1 from the start
 * angle up to the first face, 2 between the two faces, any other option
 * (3 included) between the two angles. Paths and tubes take no trim.
 *
 * sign: 0 new body; 1 unite with, 2 subtract from, 3 intersect with the
 * current boolean target (the forms with the suffix 1 set it from their
 * target argument and clear it again).
 *
 * Array forms: the features come back as an array (free with KX_free) and
 * its count, written only on status 0. List forms: the features come back
 * as a new tag list (delete with KX_MODL_delete_list), written only on
 * status 0. A null object array with a positive count, or a negative count,
 * gives that argument's code before anything changes. A section the kernel
 * cannot sweep gives its code with the model unchanged. The array and
 * list forms make no initialisation check; the forms with the suffix 1
 * answer 1105000 before KX_initialize. */
#ifndef KX_MODL_CRE_SWEEP_H
#define KX_MODL_CRE_SWEEP_H

#include "kx_modl.h"
#include "kx_modl_a_sweep.h"
#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_create_extrusion(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                   char* offsets[2], double region_point[3], logical region_specified,
                                   logical solid_creation, double direction[3], int sign, tag** features,
                                   int* feature_count);
KXAPI int KX_MODL_create_extrude_trim_opts(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                           char* limits[2], char* offsets[2], double region_point[3],
                                           logical region_specified, logical solid_creation, double direction[3],
                                           int sign, tag** features, int* feature_count);
KXAPI int KX_MODL_create_revolution(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                    double region_point[3], logical region_specified, logical solid_creation,
                                    double axis_point[3], double axis_direction[3], int sign, tag** features,
                                    int* feature_count);
KXAPI int KX_MODL_create_extrusion_path(tag* section, int section_count, tag* path, int path_count,
                                        sweep_trim* trim, char* offsets[2], double region_point[3],
                                        logical region_specified, logical solid_creation, int sign, tag** features,
                                        int* feature_count);
KXAPI int KX_MODL_create_trimmed_tube(tag* path, int count, sweep_trim* trim, char* sizes[2], int sign,
                                      tag** features, int* feature_count);

KXAPI int KX_MODL_create_extruded(tag_list* curves, char* taper, char* limits[2], double point[3],
                                  double direction[3], int sign, tag_list** features);
KXAPI int KX_MODL_create_revolved(tag_list* curves, char* limits[2], double point[3], double direction[3], int sign,
                                  tag_list** features);
/* The fourth argument is not read. */
KXAPI int KX_MODL_create_extruded_path(tag_list* section, tag_list* path, double point[3], char* limits[2], int sign,
                                       tag_list** features);
KXAPI int KX_MODL_create_tube(tag_list* path, char* sizes[2], int sign, tag_list** features);

KXAPI int KX_MODL_create_extrusion1(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                    char* offsets[2], double region_point[3], logical region_specified,
                                    logical solid_creation, double direction[3], int sign, tag target,
                                    tag** features, int* feature_count);
KXAPI int KX_MODL_create_extrude_trim_opts1(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                            char* limits[2], char* offsets[2], double region_point[3],
                                            logical region_specified, logical solid_creation, double direction[3],
                                            int sign, tag target, tag** features, int* feature_count);
KXAPI int KX_MODL_create_revolution1(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                     double region_point[3], logical region_specified, logical solid_creation,
                                     double axis_point[3], double axis_direction[3], int sign, tag target,
                                     tag** features, int* feature_count);
KXAPI int KX_MODL_create_extrusion_path1(tag* section, int section_count, tag* path, int path_count,
                                         sweep_trim* trim, char* offsets[2], double region_point[3],
                                         logical region_specified, logical solid_creation, int sign, tag target,
                                         tag** features, int* feature_count);
KXAPI int KX_MODL_create_trimmed_tube1(tag* path, int count, sweep_trim* trim, char* sizes[2], int sign, tag target,
                                       tag** features, int* feature_count);
KXAPI int KX_MODL_create_extruded1(tag_list* curves, char* taper, char* limits[2], double point[3],
                                   double direction[3], int sign, tag target, tag_list** features);
KXAPI int KX_MODL_create_revolved1(tag_list* curves, char* limits[2], double point[3], double direction[3], int sign,
                                   tag target, tag_list** features);
KXAPI int KX_MODL_create_extruded_path1(tag_list* section, tag_list* path, double point[3], char* limits[2],
                                        int sign, tag target, tag_list** features);
KXAPI int KX_MODL_create_tube1(tag_list* path, char* sizes[2], int sign, tag target, tag_list** features);

/* Directed and multi-profile extrusions (no initialisation check; the
 * features come back as for the array forms, the outputs cleared first).
 *
 * KX_MODL_create_extrusion_dir and KX_MODL_create_revolution_dir take the
 * direction (revolution: the axis point and direction) from a datum axis
 * and stay associated with it: the update gives the feature the axis's
 * direction when the axis moved. An object that is no datum axis gives
 * 875083. The sweep must make exactly one feature (else 1070013).
 *
 * KX_MODL_create_extrusion_default extrudes in the default direction of
 * the sketch that holds the profile: the normal of the sketch's plane, or
 * of the profile's plane turned to the positive side for a sketch without
 * one; reverse 1 turns it round, and the feature keeps extruding along
 * its sketch's normal at the update. A profile that lies in no plane gives
 * 670105, one none of whose curves is in the sketch 875084, a datum or
 * plane 875083, a point 1070036, a body 875081, an object of another part
 * 875105, another object 875086.
 *
 * The directed forms run under a mark of their own: a failure after the
 * sweep was made (1070013 included) takes the sweep back too.
 *
 * KX_MODL_create_extrusion2 (and its list form KX_MODL_create_extruded2)
 * sorts the profile into closed outlines (an outer loop with the loops
 * directly inside it as holes), outer loops first, and makes one
 * extrusion per outline in that order, all under one mark: a failing
 * outline takes back the features of the outlines before it; curves that
 * close no loop give 671386, an outline of more than 1800 curves 671387.
 * The list form's output is set to none on failure. */
KXAPI int KX_MODL_create_extrusion_dir(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                       char* limits[2], char* offsets[2], double region_point[3],
                                       logical region_specified, logical solid_creation, tag axis, int sign,
                                       tag** features, int* feature_count);
KXAPI int KX_MODL_create_revolution_dir(tag* objects, int count, sweep_trim* trim, char* limits[2], char* offsets[2],
                                        double region_point[3], logical region_specified, logical solid_creation,
                                        tag axis, int sign, tag** features, int* feature_count);
KXAPI int KX_MODL_create_extrusion_default(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                           char* limits[2], char* offsets[2], double region_point[3],
                                           logical region_specified, logical solid_creation, tag sketch,
                                           int reverse, int sign, tag** features, int* feature_count);
KXAPI int KX_MODL_create_extrusion_default1(tag* objects, int count, sweep_trim* trim, int trim_flag, char* taper,
                                            char* limits[2], char* offsets[2], double region_point[3],
                                            logical region_specified, logical solid_creation, tag sketch,
                                            int reverse, int sign, tag target, tag** features, int* feature_count);
KXAPI int KX_MODL_create_extrusion2(tag* objects, int count, sweep_trim* trim, char* taper, char* limits[2],
                                    char* offsets[2], double region_point[3], logical region_specified,
                                    logical solid_creation, double direction[3], int sign, tag** features,
                                    int* feature_count);
KXAPI int KX_MODL_create_extruded2(tag_list* curves, char* taper, char* limits[2], double point[3],
                                   double direction[3], int sign, tag_list** features);

KX_END_DECLS

#endif

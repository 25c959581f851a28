/* The structure of tolerance features (tolerance_features.h) and their
 * regions: sub-features under a super-feature, complex features with their
 * complex sub-features, features linked to each other, the retained flag;
 * the geometric definition of a feature with the two bodies of a region
 * (definition kind 3) and its crosshatch; the global region parameters of
 * a part; the nominal size of a directed dimension; the update of the
 * tolerance features logged for update.
 *
 * Structure. A super-feature lists its sub-features, a complex feature its
 * complex sub-features, in the order they were added; a link joins two
 * features both ways. They are made by the test control
 * (host/control/tolerancing.h), never by the routines below. A feature
 * that dies leaves the others consistent: the lists pass over dead
 * features, a sub-feature whose super-feature died answers none, a
 * feature whose only links died is no longer linked.
 *
 * Region parameters. Each part holds the thickness of region and datum
 * target bodies, and the crosshatch of the regions shown (on or off, angle
 * in degrees, distance between the lines); the defaults below until set.
 * Setting the crosshatch applies it to every region of the part's live
 * features (their definition's crosshatch). Kept in the part's tolerancing
 * settings: saved with the part and rolled back by undo.
 *
 * Errors as in tolerance_features.h: a dead or null tag raises
 * HOST_ERR_DEAD_TAG, an object of another class HOST_ERR_WRONG_CLASS, a
 * null required pointer HOST_ERR_NULL_ARGUMENT, a value out of its range
 * HOST_ERR_BAD_ARGUMENT; a refused call changes nothing. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_STRUCTURE_H
#define HOST_APPS_TOLERANCING_TOLERANCE_STRUCTURE_H

#include "host/apps/tolerancing/tolerance_features.h"

/* Defaults of a part's region parameters: the thickness in the part's
 * units, the crosshatch angle in degrees and the crosshatch distance in the
 * part's units. */
#define TOL_FEAT_DEFAULT_REGION_THICKNESS 1.0
#define TOL_FEAT_DEFAULT_XHATCH_ANGLE 45.0
#define TOL_FEAT_DEFAULT_XHATCH_DISTANCE 3.0

/* The geometric definition kind of a region. */
#define TOL_FEAT_DEFINITION_REGION 3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Region parameters of a part ---------------------------------------- */

/* The thickness of the part's region and datum target bodies (above 0, in
 * the part's units; TOL_FEAT_DEFAULT_REGION_THICKNESS until set). */
double TOL_FEAT_ask_region_thickness(unsigned int part);
/* Thickness and distance must be finite and above 0, the angle finite (any
 * sign: the lines' angle to the region's first axis, in degrees). */
void TOL_FEAT_set_region_thickness(unsigned int part, double thickness);
int TOL_FEAT_ask_xhatch_on_off(unsigned int part); /* 1 on, 0 off */
void TOL_FEAT_set_xhatch_on_off(unsigned int part, int on); /* 0 or 1 */
double TOL_FEAT_ask_xhatch_angle(unsigned int part);
void TOL_FEAT_set_xhatch_angle(unsigned int part, double angle);
double TOL_FEAT_ask_xhatch_distance(unsigned int part);
void TOL_FEAT_set_xhatch_distance(unsigned int part, double distance);

/* ---- Structure ------------------------------------------------------------ */

int TOL_FEAT_is_retained(unsigned int feature);
/* 1 when a live feature is linked to the feature. */
int TOL_FEAT_is_linked_feature(unsigned int feature);
/* The live features linked to the feature, in the order linked (a
 * transient block, null for none). */
void TOL_FEAT_ask_linked_features(unsigned int feature, int* count, unsigned int** features);
/* The live super-feature that lists the feature, or 0. */
unsigned int TOL_FEAT_ask_super_feature(unsigned int feature);
/* The feature's live sub-features in order (a transient block, null for
 * none). */
void TOL_FEAT_ask_sub_features(unsigned int feature, int* count, unsigned int** features);
/* 1 for a feature made a complex feature. */
int TOL_FEAT_is_complex_feature(unsigned int feature);
/* 1 when a live complex feature lists the feature. */
int TOL_FEAT_is_complex_sub_feature(unsigned int feature);
/* The live complex feature that lists the feature, or 0. */
unsigned int TOL_FEAT_ask_complex_feature(unsigned int feature);
/* A complex feature's live complex sub-features in order (a transient
 * block, null for none). */
void TOL_FEAT_ask_complex_sub_features(unsigned int feature, int* count, unsigned int** features);

/* ---- Geometric definition and regions ----------------------------------- */

/* The geometric definition of a region carries, besides the fields of
 * TOL_FEAT_geometric_definition_t, its two bodies and its crosshatch. */
typedef struct TOL_FEAT_region_definition_s {
    TOL_FEAT_geometric_definition_t definition;
    unsigned int bodies[2]; /* definition kind 3: the region's bodies */
    int xhatch_on;          /* kind 3: the region's crosshatch */
    double xhatch_angle;
    double xhatch_distance;
} TOL_FEAT_region_definition_t;

/* 1 when the feature's definition is not the plain one (kind 0). */
int TOL_FEAT_has_geometric_definition(unsigned int feature);
/* The feature's definition (bodies and crosshatch cleared unless kind 3). */
void TOL_FEAT_ask_geometric_definition(unsigned int feature, TOL_FEAT_region_definition_t* data);
/* Replaces the feature's definition: kinds 0 to 3, 5 and 6; a region's
 * bodies must pass TOL_FEAT_are_region_bodies_valid (else
 * TOL_ERR_BAD_REGION_BODIES) and its crosshatch distance be above 0. */
void TOL_FEAT_set_geometric_definition(unsigned int feature, const TOL_FEAT_region_definition_t* data);
/* 1 when both are live solid bodies of the feature's part, not the same,
 * each meeting a live face of the feature (the kernel's closest distance
 * from the body to the face within the modelling distance tolerance). */
int TOL_FEAT_are_region_bodies_valid(unsigned int feature, unsigned int first, unsigned int second);
/* Gives the region the crosshatch settings of the part (on, angle,
 * distance). */
void TOL_FEAT_set_region_zr_xhatch(unsigned int part, TOL_FEAT_region_definition_t* data);

/* ---- Directed dimension ----------------------------------------------- */

/* The nominal size of the feature's directed dimension: the distance,
 * measured by the kernel, from the dimension's live faces to the feature's
 * live faces along the dimension's direction (the feature's orientation:
 * the normal of its planes or its axis). No directed dimension, faces
 * without orientation or a distance that cannot be measured raise
 * TOL_ERR_CANNOT_COMPUTE_SIZE. */
void TOL_FEAT_ask_directed_dimension_size(unsigned int feature, double* size);

/* ---- Update ------------------------------------------------------------- */

/* The model update measures each live tolerance feature logged for update
 * (UPDATE_log_entity_to_update) again: its size, depth and directed
 * dimension size as the faces now stand (each when it has one). What it
 * measured last, for a feature: 1 and the values (0 for a measure the
 * feature has none of), or 0 when no update measured it. */
typedef struct TOL_FEAT_measures_s {
    unsigned char has_size;
    double size;
    unsigned char has_depth;
    double depth;
    unsigned char has_dimension_size;
    double dimension_size;
} TOL_FEAT_measures_t;
int TOL_FEAT_ask_last_measures(unsigned int feature, TOL_FEAT_measures_t* measures);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::tolerancing {
// Structure made by the test control (host/control/tolerancing.h); each
// raises HOST_ERR_BAD_ARGUMENT for what it refuses, changing nothing.
// `sub` (without a live super-feature, not above `super`) becomes the last
// sub-feature of `super`, a feature of the same part.
void make_sub_feature(unsigned int super, unsigned int sub);
// `complex` (neither complex nor a complex sub-feature) becomes a complex
// feature of the members (features of its part, each once, none complex
// nor a complex sub-feature already).
void make_complex_feature(unsigned int complex, const std::vector<unsigned int>& members);
// Links two features of one part (not linked yet).
void link_features(unsigned int first, unsigned int second);
void set_retained(unsigned int feature, bool retained);
}  // namespace host::tolerancing
#endif

#endif

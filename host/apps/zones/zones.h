/* Zones: named boxes and planes of an assembly part, and the tests that
 * place a part occurrence against them.
 *
 * A zone is an object of class ZONE_zone_c of its part, with a name of 1
 * to 30 characters, unique among the part's zones. Its geometry is kept
 * in metres (ZONE_part_units_to_meters and back convert a part's lengths:
 * 0.001 for a millimetre part, 0.0254 for an inch part).
 *   A box zone: two diagonal corners and its orientation (the box data:
 *   9 doubles, rows the box's X, Y and Z axes, orthonormal; a null box data
 *   is the part's axes). The box runs between the corners along its axes.
 *   A plane zone: a point and a direction (unit length kept); the side the
 *   direction points to is above it.
 * Automatic zones: ZONE_auto_box divides a box (the corners given, or the
 * box of the part's bodies and components when none are) into counts[0]
 * x counts[1] x counts[2] boxes along the part's X, Y and Z axes, named
 * the prefix followed by 1, 2 ... (X fastest, then Y, then Z).
 * ZONE_auto_plane makes count planes at point + k * step (k = 0 .. count -
 * 1), the direction the step's, named the prefix followed by 1, 2 ...; by
 * default (null step and point) they stand evenly along Z through the
 * part's box, from its bottom.
 *
 * The tests take the part occurrence's bodies and those of the
 * occurrences below it where they stand in the displayed part, in the
 * kernel's own terms, with the zone in the zone's part's units:
 *   ZONE_within        the kernel's minimum distance between a body and
 *                      the box (a solid block of it) or the plane is at
 *                      most the distance, for one of the bodies;
 *   ZONE_no_further_than  every body lies inside the box grown by the
 *                      distance on every side (its extreme points along
 *                      the box's axes);
 *   ZONE_above         every body lies wholly on the side above the plane
 *                      (its extreme point against the direction).
 * An occurrence without bodies is within, inside and above nothing.
 *
 * Zones are saved with their part (section "ZONE") and follow undo.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, a tag of another class
 * HOST_ERR_WRONG_CLASS; corners, points, directions and distances that are
 * not finite, a zero direction, a box data that is no rotation, counts
 * below 1 HOST_ERR_BAD_ARGUMENT; a name out of 1 to 30 characters
 * ZONE_ERR_BAD_NAME, a name in use ZONE_ERR_NAME_IN_USE; a needed null
 * pointer HOST_ERR_NULL_ARGUMENT. Nothing is made or changed then. */
#ifndef HOST_APPS_ZONES_ZONES_H
#define HOST_APPS_ZONES_ZONES_H

#include "host/base/services/codes.h"

#define ZONE_CLASS_NAME     "ZONE_zone_c"
#define ZONE_MAX_NAME_CHARS 30

#define HOST_ZONE_CODES(X)                                                            \
    X(ZONE_ERR_BAD_NAME, 1415001, "A zone name holds 1 to 30 characters")              \
    X(ZONE_ERR_NAME_IN_USE, 1415002, "A zone of that name exists in the part")         \
    X(ZONE_ERR_WRONG_KIND, 1415003, "The zone is not of the kind asked for")        \
    X(ZONE_ERR_NO_PART, 1415011, "No part was given for the zone or filter")           \
    X(ZONE_ERR_NO_FILTER, 1415012, "No filter was given")                              \
    X(ZONE_ERR_NO_ZONE, 1415013, "No zone was given")                                  \
    X(ZONE_ERR_NAME_CLASH, 1415014, "A zone of an automatic name exists in the part")  \
    X(ZONE_ERR_NO_NAME, 1415015, "No zone name or name buffer was given")              \
    X(ZONE_ERR_NO_PART_OCC, 1415016, "No part occurrence was given to the zone test")  \
    X(ZONE_ERR_NOT_COMPILED, 1415017, "The filter's condition does not compile")
HOST_CODE_CONSTANTS(HOST_ZONE_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Units. */
void ZONE_part_units_to_meters_x3(unsigned int part, const double in[3], double out[3]);
void ZONE_meters_to_part_units_x3(unsigned int part, const double in[3], double out[3]);
double ZONE_part_units_to_meters(unsigned int part, double length);

/* Box and plane zones (corners and points in metres). */
unsigned int ZONE_create_box_zone(unsigned int part, const char* name, const double corner_1[3],
                                  const double corner_2[3], const double box_data[9]);
unsigned int ZONE_create_plane_zone(unsigned int part, const char* name, const double point[3],
                                    const double direction[3]);
void ZONE_ask_box_zone(unsigned int zone, double corner_1[3], double corner_2[3], double box_data[9]);
void ZONE_ask_plane_zone(unsigned int zone, double point[3], double direction[3]);
void ZONE_modify_box_zone(unsigned int zone, const double corner_1[3], const double corner_2[3],
                          const double box_data[9]);
void ZONE_modify_plane_zone(unsigned int zone, const double point[3], const double direction[3]);
/* The name (SM_alloc). */
char* ZONE_ask_name_of_zone(unsigned int zone);
void ZONE_rename_zone(unsigned int zone, const char* name);
/* The zones of the part in the order they were made; *zones SM_alloc
 * (null for none). Answers the count. */
int ZONE_ask_zones_of_part(unsigned int part, unsigned int** zones);

/* Automatic zones: 1 when a name they would take is in use (nothing
 * made), else 0. */
int ZONE_ask_auto_name_clash(unsigned int part, const int counts[3], const char* prefix);
/* Corners null: the part's box. *zones SM_alloc (null for none). Answers
 * the number made. */
int ZONE_auto_box(unsigned int part, const char* prefix, const int counts[3], const double* corner_1,
                  const double* corner_2, unsigned int** zones);
int ZONE_auto_plane(unsigned int part, const char* prefix, int count, const double* step, const double* point,
                    unsigned int** zones);

/* Tests (the distance in metres; flag must be 0): 1 or 0. */
int ZONE_within(double distance, unsigned int zone, unsigned int part_occurrence, int flag);
int ZONE_no_further_than(double distance, unsigned int zone, unsigned int part_occurrence, int flag);
int ZONE_above(unsigned int zone, unsigned int part_occurrence, int flag);

/* Boxes: extents {x min, x max, y min, y max, z min, z max}. Unites the
 * box of the part occurrence's own bodies where they stand (in the
 * displayed part) into the extents; answers 1. */
int BBOX_union_box_extents(unsigned int part_occurrence, double extents[6]);
/* The box between two diagonal corners along the orientation's axes (rows
 * X, Y, Z): its first corner and its three edge lengths along the axes. */
void ZONE_conv_twodiag_to_box(const double corner_1[3], const double corner_2[3], double box_corner[3],
                              double box_lengths[3], const double orientation[9]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::zones {
// The kernel bodies of the part occurrence and of those below it, each
// with its rigid map (3 rows of 4) into the displayed part.
struct PlacedBody {
    int kernel = 0;
    double matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
std::vector<PlacedBody> placed_bodies(unsigned int part_occurrence, bool below = true);
// Adds the kernel body of a body object (or an occurrence of one) where it
// stands; false (nothing added) when it has none.
bool add_body(unsigned int body, std::vector<PlacedBody>& out);
// The interval of a placed body's kept box along a unit direction of the
// displayed part (a bound of the body's own extent).
void span(const PlacedBody& body, const double direction[3], double* low, double* high);
// The extreme point of a placed body along a direction of the displayed part.
void extreme(const PlacedBody& b, const double direction[3], double point[3]);
}  // namespace host::zones
#endif

#endif

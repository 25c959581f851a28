/* Zones and filters: picking the components of an assembly by place and by
 * condition.
 *
 * A zone is a named box or plane of an assembly part. Points and lengths
 * are given and answered in the units of the zone's part. A box zone runs
 * between two diagonal corners along the axes of its box data (9 doubles,
 * rows X, Y, Z; null: the part's axes); a plane zone has a point and a
 * direction (kept as a unit vector), its upper side the direction's. Zone
 * names hold 1 to 30 characters; a name buffer holds
 * KX_FLTR_MAX_ZONE_NAME_CHARS + 1 characters.
 *
 * Automatic zones are named the prefix followed by 1, 2 ...: boxes divide
 * the corners' box (with the use-default flag: the part's box) into
 * counts[0] x counts[1] x counts[2] boxes (X fastest, then Y, then Z);
 * planes stand at point + k * spacing along Z (with the use-default flag:
 * evenly through the part's box from its bottom). The zone array is freed
 * with KX_free.
 *
 * Zone tests: within the distance (the kernel's minimum distance between
 * one of the occurrence's bodies and the zone), inside the box grown by
 * the distance on every side (all its bodies), above the plane (all its
 * bodies wholly on the upper side).
 *
 * A filter has a condition and a description (at most
 * KX_FLTR_MAX_TEXT_CHARS characters each; buffers of that + 1). The
 * condition is a formula of the expression language that reads the
 * object's variables (type, subtype, layer; of a body or part occurrence
 * also volume, area, xmin, xmax, ymin, ymax, zmin, zmax) and name("PAT*")
 * (1 when the object's name matches). The compiled form is kept until the
 * filter is edited. A condition that does not compile gives 1415017; a
 * variable the object lacks gives the host's code, the result false.
 *
 * KX_FLTR_ask_box_of_assy: the box of the part occurrence's bodies and of
 * every occurrence below it, where they stand in the displayed part:
 * box_corner its least corner, box_lengths its edge lengths along X, Y and
 * Z; orientation is set to the identity. An assembly without bodies
 * answers a zero box at the origin.
 *
 * KX_FLTR_update_structure: reloads the components (at any depth) whose
 * files changed on disk since they were loaded; components with unsaved
 * changes are left as they are. -1 when one of them failed to reload. */
#ifndef KX_FLTR_H
#define KX_FLTR_H

#include "kx_codes.h"
#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_FLTR_MAX_ZONE_NAME_CHARS 30
#define KX_FLTR_MAX_TEXT_CHARS      132

/* Its codes are the KX_FLTR_CODES of kx_codes.h. */

KXAPI int KX_FLTR_create_box_zone(tag part, const char* name, const double corner_1[3], const double corner_2[3],
                                  const double box_data[9], tag* zone);
KXAPI int KX_FLTR_create_plane_zone(tag part, const char* name, const double point[3], const double direction[3],
                                    tag* zone);
KXAPI int KX_FLTR_ask_box_zone(tag zone, char* name, double corner_1[3], double corner_2[3], double box_data[9]);
KXAPI int KX_FLTR_ask_plane_zone(tag zone, char* name, double point[3], double direction[3]);
KXAPI int KX_FLTR_edit_box_zone(tag zone, const char* name, const double corner_1[3], const double corner_2[3],
                                const double box_data[9]);
KXAPI int KX_FLTR_edit_plane_zone(tag zone, const char* name, const double point[3], const double direction[3]);
KXAPI int KX_FLTR_auto_create_box_zones(tag part, const char* prefix, const int counts[3], logical use_default,
                                        const double corner_1[3], const double corner_2[3], tag** zones,
                                        int* count);
KXAPI int KX_FLTR_auto_create_plane_zones(tag part, const char* prefix, int count, logical use_default,
                                          double spacing, const double point[3], tag** zones, int* made);
KXAPI int KX_FLTR_is_obj_intsct_zone(double distance, tag zone, tag part_occurrence, logical* result);
KXAPI int KX_FLTR_is_obj_inside_box_zone(double distance, tag zone, tag part_occurrence, logical* result);
KXAPI int KX_FLTR_is_obj_above_plane_zone(tag zone, tag part_occurrence, logical* result);
KXAPI int KX_FLTR_create_filter(tag part, const char* condition, const char* description, tag* filter);
KXAPI int KX_FLTR_edit_filter(tag filter, const char* condition, const char* description);
KXAPI int KX_FLTR_ask_filter(tag filter, char* condition, char* description);
KXAPI int KX_FLTR_evaluate_filter(tag object, tag filter, logical* result);
KXAPI int KX_FLTR_ask_box_of_assy(tag part_occurrence, double box_corner[3], double box_lengths[3],
                                  double orientation[9]);
KXAPI int KX_FLTR_update_structure(tag part);

KX_END_DECLS

#endif

/* Datum targets: points, lines and limited areas of a part that establish
 * a datum, made on a datum feature (a tolerance feature that carries a
 * datum identifier); the records are those of kx_gdt.h.
 *
 * Creators: the record is read (coordinates are not: the points' objects
 * give them); the new target's tag is returned. A rectangular,
 * diametrical or user-defined area made with skip_geometry 0 also gets a
 * sheet lying on the feature's face and a solid thickened from it by the
 * part's region thickness. A rectangular or diametrical area's value
 * given without expression (a diametrical one only above 0) gets a new
 * expression, whose tag is written into the caller's record; their
 * creation is one undo step ("Rectangular Target Creation", "Diametrical
 * Target Creation"), and fails with the undo service's code when that
 * mark cannot be set. Codes: 1105004 null record; 641003 the work part's
 * release forbids targets; 1810066 no datum feature; 1810067 not a datum
 * feature; 1810048 a value not finite, or a length or height below 1e-10;
 * 1810063 an inner diameter not below the outer less the modelling length
 * tolerance; 1810089 no target transform at the point; 875045 a
 * user-defined area without curves; 875047, 875148 and 875187 its sheet,
 * trimmed sheet (the face cut to the region its curves bound, a closed
 * chain in order) or thickened body not made. A failure makes nothing.
 *
 * Inquiries fill the caller's record (the user-defined area's curves a new
 * array: release with KX_GDT_free kind 20; its trim point is given back
 * when the area has its geometry): 1105004 for anything but a target of
 * the kind asked. The areas' values are in the work part's units. */
#ifndef KX_GDT_TARGET_H
#define KX_GDT_TARGET_H

#include "kx_gdt.h"

#ifdef __cplusplus
extern "C" {
#endif

KXAPI int KX_GDT_create_target_point(KX_GDT_target_point* target, tag* target_tag);
KXAPI int KX_GDT_create_target_line(KX_GDT_target_line* target, tag* target_tag);
KXAPI int KX_GDT_create_target_rect_area(KX_GDT_target_rect_area* target, tag* target_tag);
KXAPI int KX_GDT_create_target_dia_area(KX_GDT_target_dia_area* target, tag* target_tag);
KXAPI int KX_GDT_create_target_cyl_area(KX_GDT_target_cyl_area* target, tag* target_tag);
KXAPI int KX_GDT_create_target_udef_area(KX_GDT_target_udef_area* target, tag* target_tag);

KXAPI int KX_GDT_ask_target_point_parms(tag target, KX_GDT_target_point* parms);
KXAPI int KX_GDT_ask_target_line_parms(tag target, KX_GDT_target_line* parms);
KXAPI int KX_GDT_ask_target_rect_parms(tag target, KX_GDT_target_rect_area* parms);
KXAPI int KX_GDT_ask_target_dia_parms(tag target, KX_GDT_target_dia_area* parms);
KXAPI int KX_GDT_ask_target_cyl_parms(tag target, KX_GDT_target_cyl_area* parms);
KXAPI int KX_GDT_ask_target_udef_parms(tag target, KX_GDT_target_udef_area* parms);

/* The targets of a datum, or of a datum feature's datum identifier, in
 * the order they were made (a new array, null for none). 1830069 for an
 * object that is neither a tolerance feature nor a datum; 1830067 for a
 * feature that holds two or more datums; 1105004 for a feature without a
 * datum identifier. */
KXAPI int KX_GDT_ask_targets_of_datum(tag datum, int* num_targets, tag** targets);
/* The datum a target establishes: 1105004 for anything but a target. */
KXAPI int KX_GDT_ask_datum_of_target(tag target, tag* datum);

/* The two crosshatch values of a datum identifier instance's target
 * areas: the angle in degrees and the distance between the lines. 1105004
 * for an object that is no identifier instance. */
KXAPI int KX_GDT_ask_target_area_xhatch(tag instance, double* angle, double* distance);
KXAPI int KX_GDT_set_target_area_xhatch(tag instance, double angle, double distance);

#ifdef __cplusplus
}
#endif

#endif

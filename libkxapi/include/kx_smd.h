/* Sheet-metal design: a module of its own inside the interface. A program
 * switches it on with KX_SMD_initialize after KX_initialize and off with
 * KX_SMD_terminate; while it is off its functions refuse with 1465001 (but
 * for the flat-pattern preferences and the representation switch). Beside
 * the module state: the sheet-metal preferences of the work part, the
 * standards (a script run by the host's standards interpreter), forming
 * tables and bend sequences, and flat patterns. */
#ifndef KX_SMD_H
#define KX_SMD_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Module state, preferences and standards ---- */

/* 1 while the module is on, else 0. */
KXAPI int KX_SMD_is_initialized(void);

/* ---- Forming tables and bend sequences ---- */

/* ---- Flat patterns, bend lines and forming operations ---- */

/* The features of a body that can be formed and unformed (flanges, general
 * flanges, bridges, bends), as a new list (KX_MODL_delete_list). */
KXAPI int KX_SMD_ask_formable_feats(tag body, tag_list** features);
/* A bend line of a flat pattern: the bend's inner radius, angle (degrees),
 * thickness, developed length, its face in the formed body and the flat
 * pattern; 1105004 for an object without bend-line data. */
KXAPI int KX_SMD_ask_bend_line_data(tag bend_line, double* radius, double* angle, double* thickness,
                                    double* developed, tag* face, tag* flat_pattern);
/* The flat pattern of the body of `face` (a planar face of a sheet of
 * constant thickness: the stationary face, which stays in place); the two
 * placement arguments must be 0. */
KXAPI int KX_SMD_create_flat_pattern(int placement_a, int placement_b, tag face, tag* flat_pattern);
KXAPI int KX_SMD_delete_flat_pattern(tag flat_pattern);
/* Makes the flat pattern *flat_pattern of `object` (its owner or itself)
 * again; *flat_pattern is the new one. */
KXAPI int KX_SMD_update_flat_pattern(tag object, tag* flat_pattern);
/* The flat pattern of an owner body; NULL_TAG and 0 when it has none. */
KXAPI int KX_SMD_ask_flat_pattern(tag owner, tag* flat_pattern);
/* Members of a group: bend lines, forming-block lines, contour lines, bend
 * tangent lines; an array for KX_free (none when count is 0). */
KXAPI int KX_SMD_ask_bend_lines(tag group, int* count, tag** lines);
KXAPI int KX_SMD_ask_formblk_lines(tag group, int* count, tag** lines);
KXAPI int KX_SMD_ask_contour_lines(tag group, int* count, tag** lines);
KXAPI int KX_SMD_ask_bend_tan_lines(tag group, int* count, tag** lines);
/* The faces (stationary face, the flat's face, the bends' faces) and the
 * added curves (its lines) of a flat pattern; arrays for KX_free. */
KXAPI int KX_SMD_ask_fp_faces(tag flat_pattern, int* count, tag** faces);
KXAPI int KX_SMD_ask_fp_add_curves(tag flat_pattern, int* count, tag** curves);
/* Every formable feature of the body unformed (formed), then the update. */
KXAPI int KX_SMD_exec_unformed(tag body);
KXAPI int KX_SMD_exec_formed(tag body);
/* The representation switch of a hole or slot (no module needed). */
KXAPI int KX_SMD_create_representation(tag feature, int unused, tag* out);
KXAPI int KX_SMD_delete_representation(tag feature, tag* out);

KX_END_DECLS

#endif

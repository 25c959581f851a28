/* Binder wraps: die-design features (kind "BINDER_WRAP" of the feature
 * service, host/model/feature/feature.h) whose result is a sheet body
 * that wraps the binder of a die: a surface made by the kernel that is
 *   - bounded by a closed planar chain of curves (the objects of slot 0
 *     of the record's reference table, host/apps/modeling/trimcurve/
 *     trim_curves.h: lines, arcs, conics, splines or edges of kernel
 *     bodies), each meeting the next end to end within
 *     DIE_BNDWRP_CHAIN_TOLERANCE (a single curve closing on itself), the
 *     chain not crossing itself (tested on each curve's chord when it is
 *     straight, else on 48 segments along it): the sheet is the kernel's
 *     planar face whose edges are the curves themselves (an arc stays an
 *     arc, a spline the spline); or
 *   - fitted to the listed faces (face objects of kernel bodies): the
 *     kernel's height field over them (host/kernel/ops/height_fit.h,
 *     ZQ_BODY_fit_faces), taken along the faces' mean normal: a bicubic
 *     surface through the heights of the faces straight below a grid,
 *     trimmed to the faces' footprint (the convex hull of their outline
 *     seen along that normal). It must lie within `second_value` (the fit
 *     tolerance: above 0 for faces, 0 or more for a chain, which does not
 *     use it) of every point taken on the faces, and nowhere over the
 *     footprint rise above the faces' highest point or sink below their
 *     lowest by more than that; a fit that cannot (faces turned under
 *     themselves, a rim too steep for the tolerance, normals that cancel)
 *     makes nothing and answers DIE_BNDWRP_ERR_NO_FIT.
 * The boundary is moved outward in its plane by `first_value` (0 or
 *   more): each curve of a chain offset by that distance by the kernel (an
 *   arc of radius r about the inside becomes one of r + first_value), the
 *   offset curves extended along themselves or trimmed to meet, so that a
 *   100 x 50 rectangle extended by 10 spans 120 x 70; the footprint of
 *   faces is widened alike, the sheet beyond the faces keeping the height
 *   of their nearest point.
 * The sheet's normal runs along the chain's turning direction (the right
 * hand about its order), or along the faces' mean normal; `flag` 1
 * reverses it.
 *
 * The parameter record (DIE_BNDWRP_PARMS_t, class DIE_BNDWRP_PARMS_c):
 *   header words: table_slots, the slot count of the record's reference
 *     table (1: CMP_RT_init takes it), and table, the handle CMP_RT_init
 *     gives back (the record's item area is the table's slot 0, filled by
 *     CMP_RT_from_string and read by CMP_RT_to_string);
 *   first_value, second_value; object_count and objects (the faces, for a
 *   wrap of faces; none for a chain); two words that must be 0; sheet (a
 *   sheet body a wrap was made over: answered by a read of such a wrap,
 *   never made here); name (255 characters and a terminator); flag (0 or
 *   1); extension (first_value again); feature.
 *
 * DIE_BNDWRP_validate_input: 0 when the record makes a wrap, else a code
 * (DIE_BNDWRP_ERR_*): faces and a chain both given or neither, values out
 * of range, objects that are no faces, a chain that is not closed, not
 * planar or crosses itself, or holds an object that is no curve or edge.
 * DIEENG_create_frec (class, record, mode 0, &feature): validates, builds
 * the sheet and makes the feature in the work part; answers 0 or the code;
 * nothing is made on failure. DIEENG_update_frec (feature, record): gives
 * the wrap the record's values and builds its sheet again; answers 0 or a
 * code, nothing changed on failure. DIE_BNDWRP_read_frec (feature, mode 0,
 * record): the wrap's values into the record (a new reference table for a
 * chain, a new SM_alloc'd copy of the faces), 0 or a code.
 * DIE_BNDWRP_is_a_bndwrp_frec: 1 for a live binder wrap feature.
 * Every update builds the sheet of each wrap again from its chain's curves
 * (or its faces) as they are then: the old sheet goes, a new one takes its
 * place among the feature's results; a wrap that cannot be made again
 * fails the update. The parameters are saved with the part (section
 * "BWRP") and follow undo. */
#ifndef HOST_APPS_DIEDESIGN_BNDWRP_H
#define HOST_APPS_DIEDESIGN_BNDWRP_H

#include "host/base/services/codes.h"

#define DIE_BNDWRP_CLASS_NAME      "DIE_BNDWRP_PARMS_c"
#define DIE_BNDWRP_KIND            "BINDER_WRAP"
#define DIE_BNDWRP_NAME_CHARS      255
#define DIE_BNDWRP_CHAIN_TOLERANCE 1e-6

#define HOST_BNDWRP_CODES(X)                                                                 \
    X(DIE_BNDWRP_ERR_NO_INPUT, 1540001, "A binder wrap needs faces or a chain of curves")   \
    X(DIE_BNDWRP_ERR_BAD_VALUE, 1540002, "A binder wrap value is out of range")             \
    X(DIE_BNDWRP_ERR_NOT_FACE, 1540003, "A binder wrap input object is not a face")          \
    X(DIE_BNDWRP_ERR_NOT_CURVE, 1540004, "A binder wrap chain holds an object that is no curve") \
    X(DIE_BNDWRP_ERR_OPEN_CHAIN, 1540005, "The binder wrap chain is not closed")             \
    X(DIE_BNDWRP_ERR_NOT_PLANAR, 1540006, "The binder wrap chain is not planar")             \
    X(DIE_BNDWRP_ERR_SELF_CROSSING, 1540007, "The binder wrap chain crosses itself")         \
    X(DIE_BNDWRP_ERR_NO_FIT, 1540008, "The faces cannot be fitted within the tolerance")      \
    X(DIE_BNDWRP_ERR_NOT_WRAP, 1540009, "The feature is not a binder wrap")
HOST_CODE_CONSTANTS(HOST_BNDWRP_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DIE_BNDWRP_PARMS_s {
    int table_slots;
    int table;
    double first_value;
    double second_value;
    int object_count;
    unsigned int* objects;
    int word_1;
    int word_2;
    unsigned int sheet;
    char name[DIE_BNDWRP_NAME_CHARS + 1];
    int flag;
    double extension;
    unsigned int feature;
} DIE_BNDWRP_PARMS_t;

int DIE_BNDWRP_validate_input(DIE_BNDWRP_PARMS_t* record);
int DIEENG_create_frec(const char* cls, DIE_BNDWRP_PARMS_t* record, int mode, unsigned int* feature);
int DIEENG_update_frec(unsigned int feature, DIE_BNDWRP_PARMS_t* record);
int DIE_BNDWRP_read_frec(unsigned int feature, int mode, DIE_BNDWRP_PARMS_t* record);
int DIE_BNDWRP_is_a_bndwrp_frec(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

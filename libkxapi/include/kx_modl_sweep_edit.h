/* Editing and asking the curves, axis and tolerances of sweep features
 * (kx_modl_cre_sweep.h).
 *
 *   KX_MODL_edit_sweep_curves    adds and removes section and guide curves
 *                                (four pairs of count and array: section
 *                                to add, guide to add, section to remove,
 *                                guide to remove); the body follows at the
 *                                next KX_MODL_update
 *   KX_MODL_ask_sweep_curves     the section and guide curves (arrays to
 *                                free with KX_free)
 *   KX_MODL_ask_sweep_direction  the axis point and direction of an
 *                                extrusion or revolution
 *   KX_MODL_set_sweep_tolerances the distance and angle tolerances
 *   KX_MODL_set_sweep_axis       the direction of an extrusion or the axis
 *                                direction of a revolution; the body
 *                                follows at the next KX_MODL_update
 *   KX_MODL_ask_sweep_of_udf     the sweep along guide curves (a path or a
 *                                tube) that a user-defined feature holds
 *                                (a placed one, given by itself or its
 *                                meta record, a definition or an
 *                                instance), NULL_TAG when it holds none
 *   KX_MODL_replace_sweep_strings  replaces objects of a sweep's section
 *                                (which 0) or guide (1): the n_old old
 *                                objects (n_old 0: the whole string) give
 *                                way to the n_new new ones, put at the
 *                                place of the first old one; update 1
 *                                updates the model at once, 0 leaves the
 *                                sweep for the next KX_MODL_update; writes
 *                                the number of objects replaced and 0 or
 *                                the code of a refusal (670049 a new
 *                                object a string cannot hold, 671379 or
 *                                671380 a string left empty that the
 *                                sweep needs, 670004 an old object not
 *                                in the string or a section for a tube,
 *                                the update's code; the model then as
 *                                before). It returns nothing and arms no
 *                                frame: a host error (a dead tag, a null
 *                                output or array, a negative count, which
 *                                outside 0 and 1) goes to the caller's.
 *
 * Codes: 670049 a curve of a kind a sweep string cannot hold (lines, arcs,
 * conics, splines and edges can); 670357 no sweep; 671379 an edit that
 * leaves an extrusion or revolution without section curves, 671380 one
 * that leaves a path or tube without guide curves (both change nothing);
 * 690000 a sweep without an axis (paths, tubes, trims between faces:
 * methods 107, 108, 202, 203); 670403 tolerances that are not finite,
 * below 0 or not above 1e-10. None checks initialisation. */
#ifndef KX_MODL_SWEEP_EDIT_H
#define KX_MODL_SWEEP_EDIT_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_edit_sweep_curves(tag feature, int n_section_add, tag* section_add, int n_guide_add,
                                    tag* guide_add, int n_section_remove, tag* section_remove, int n_guide_remove,
                                    tag* guide_remove);
KXAPI int KX_MODL_ask_sweep_curves(tag feature, int* n_section, tag** section, int* n_guide, tag** guide);
KXAPI int KX_MODL_ask_sweep_direction(tag feature, double point[3], double direction[3]);
KXAPI int KX_MODL_set_sweep_tolerances(tag feature, double tolerances[2]);
KXAPI int KX_MODL_set_sweep_axis(tag feature, double direction[3]);
KXAPI int KX_MODL_ask_sweep_of_udf(tag udf, tag* sweep);
KXAPI void KX_MODL_replace_sweep_strings(tag feature, int which, int n_old, tag* old_objects, int n_new,
                                         tag* new_objects, int update, int* replaced, int* error);

KX_END_DECLS

#endif

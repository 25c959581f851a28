/* Face divisions of the modelling library: a face of a body divided by
 * curves, as a feature "SUBDIVIDE_FACE" of the body that the update makes
 * again with it.
 *
 * MODL_divide_create_frec (face, curves, project, record): face is the
 * kernel face; curves a list ended by 0 (at least one) of curve objects
 * (lines, arcs, conics, splines) or edges of bodies, which divide by
 * their curves (an edge moved by its body's update is followed as a curve
 * is); project 0 takes the curves as they lie on the face, 1 projects them
 * onto the face along its normal at its middle. The feature keeps its curves
 * (the objects) and the shapes they had when it last divided the face: at
 * each model update, once the bodies are made again (and smart curves have
 * followed their parents), a division whose curves all still exist and
 * now lie elsewhere divides its face by them where they lie (its body is
 * made again); curves moved off the face fail the update, naming the
 * division (the model stays as before it); a division whose curve was
 * deleted stays where it is. Part files keep the shapes with the body's
 * steps and the curves in section "SDIV" (a file without it opens, its
 * divisions staying where they were).
 * Answers 0, FEAT_ERR_BAD_REFERENCE for a kernel tag of no face of a body,
 * FEAT_ERR_BAD_PARAMETERS for no curves, an object that is no curve or
 * edge, or another projection, or the kernel's code (KERNEL_ERR_NOT_DONE
 * when the curves do not divide the face); nothing is left on failure.
 */
#ifndef HOST_BODYOPS_SUBDIVIDE_H
#define HOST_BODYOPS_SUBDIVIDE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int MODL_divide_create_frec(int face, const unsigned int* curves, int project, unsigned int* record);

/* MODL_divide_replace_curve (object, old_curve, new_curve): the division
 * (a face division feature, or a face object of the body of one: the last
 * division of that body that divides by old_curve) divides by new_curve in
 * place of old_curve from the next model update on; the division is logged
 * for it. Answers 0, FEAT_ERR_BAD_REFERENCE for an object that gives no
 * division, FEAT_ERR_BAD_PARAMETERS when old_curve is none of its curves,
 * new_curve is no curve or edge, or it divides by new_curve already. */
int MODL_divide_replace_curve(unsigned int object, unsigned int old_curve, unsigned int new_curve);

/* MODL_divide_ask_frec (feature, face, n, curves, project): a face
 * division's face (object, 0 while it is not made), its curves (*n of
 * them in *curves, SM_alloc, null for none; curves not saved with it left
 * out) and its projection (0 as the curves lie, 1 along the face's normal
 * at its middle). Answers 0, FEAT_ERR_BAD_REFERENCE for an object that is
 * no face division. */
int MODL_divide_ask_frec(unsigned int feature, unsigned int* face, int* n, unsigned int** curves, int* project);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

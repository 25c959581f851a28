/* The host's sweep features: extrusions, revolutions, extrusions along a
 * path and tubes made from curves, kept with their curves so that the
 * update makes them again when a curve moves or a value changes.
 *
 * SWEEP_create_kx_sweeps makes the features of one sweep in the work part.
 * Kinds (the sweep method the feature keeps):
 *   102  extrusion along `direction` from the start limit to the end limit
 *        (distances from the section's plane), with a taper angle in
 *        degrees (positive draws the sides in) and two offsets: when they
 *        differ the region swept is the band between the section's loops
 *        offset by the two (positive outward), one offset alone grows or
 *        shrinks the region
 *   105  extrusion from the start limit up to the first trim object (a
 *        face: its surface taken whole stops it)
 *   106  extrusion from the first trim object on to the end limit
 *   107  extrusion between the first and the second trim object
 *        (105 and 106 follow their trim sense: SWEEP_TRIM_SENSE_KEEP takes
 *        the way that the trim face sets, toward it from the section for
 *        105, away from it for 106, whichever way the direction points;
 *        SWEEP_TRIM_SENSE_FLIP then turns the way round; the limits are
 *        measured along the way taken)
 *   201  revolution about the axis through the axis point along
 *        `direction` from the start to the end angle (degrees)
 *   202  revolution from the start angle up to the first trim object
 *   203  revolution between the first and the second trim object (a trim
 *        object stops a revolution at the angle of its middle about the
 *        axis, counted from the section's middle)
 *   300  the section swept along the guide (the kernel's pipe)
 *   400  a tube along the guide: the limits are its texts, the outer and
 *        the inner diameter (inner 0: a rod); there is no section
 * Texts (taper, limits, offsets) are expressions of the work part, one set
 * per feature; a null text is no expression (0: no taper, no offset). The
 * section and guide are the first strings of their string lists (curves or
 * edges of bodies, end to end in any order and sense).
 * Regions: one feature per closed region of the section (its outer loop
 * and holes), in the host's order: by the first curve, in the caller's
 * order, of each region's outer loop (host/kernel/ops/swept_regions.h).
 * Each keeps the curves of its region. With the region point set there is
 * one feature of all the curves, swept over the region holding the point.
 * A section without closed loops, or solid 0, gives one feature, a sheet
 * swept from the loops. A path or tube keeps its guide.
 * sign (FEAT_SIGN_*): 1 to 3 combine each feature's body in turn with the
 * work part's current target (set_boolean_target), which must be a body
 * with a kernel body (else 875288); the feature then lives on the target.
 * The trim flag is kept (SWEEP_ask_trim_flag) as the creator gave it.
 * Answers 0 with the new records (CM_ask_object_of_eid of each feature,
 * SM_alloc, in the host's order) and their count, or the refusal's code
 * with the model as it was and the outputs untouched: an expression's
 * code, the kernel's code of a sweep it cannot make, 875288,
 * FEAT_ERR_BAD_PARAMETERS for a kind above or a section (guide) that is
 * missing where the kind needs one. Null outputs raise
 * HOST_ERR_NULL_ARGUMENT.
 *
 * The feature list: kx_clear_feature_list empties it, kx_put_feature
 * appends a record, kx_ask_feature hands out the features put since the
 * clear (their tags, SM_alloc, null for none). Process state, not model.
 *
 * Sweep features keep their definition in the model (undo rolls it back
 * with the feature). Every routine below is journalled; a dead tag raises
 * HOST_ERR_DEAD_TAG, a live object that is no sweep feature
 * SWEEP_ERR_NOT_A_SWEEP.
 */
#ifndef HOST_APPS_MODELING_SWEEP_SWEEPS_H
#define HOST_APPS_MODELING_SWEEP_SWEEPS_H

#include "host/base/services/codes.h"
#include "host/model/feature/profiles.h"

#define HOST_SWEEP_CODES(X)                     \
    X(SWEEP_ERR_NOT_A_SWEEP, 670357)            \
    X(SWEEP_ERR_BAD_CURVE, 670049)              \
    X(SWEEP_ERR_NO_SECTION, 671379)             \
    X(SWEEP_ERR_NO_GUIDE, 671380)               \
    X(SWEEP_ERR_NO_AXIS, 690000)                \
    X(SWEEP_ERR_BAD_TOLERANCE, 670403)          \
    X(SWEEP_ERR_OPEN_PROFILE, 671386)           \
    X(SWEEP_ERR_OUTLINE_LIMIT, 671387)
HOST_BARE_CODE_CONSTANTS(HOST_SWEEP_CODES);

#define SWEEP_KIND_EXTRUDE_DEFAULT 101
#define SWEEP_KIND_EXTRUDE         102
#define SWEEP_KIND_EXTRUDE_TO      105
#define SWEEP_KIND_EXTRUDE_FROM    106
#define SWEEP_KIND_EXTRUDE_BETWEEN 107
#define SWEEP_KIND_REVOLVE         201
#define SWEEP_KIND_REVOLVE_TO      202
#define SWEEP_KIND_REVOLVE_BETWEEN 203
#define SWEEP_KIND_PATH            300
#define SWEEP_KIND_TUBE            400

/* Bits of a sweep's sense and trim sense (SWEEP_ask_parms). */
#define SWEEP_SENSE_REVERSED       4
#define SWEEP_TRIM_SENSE_KEEP      0x100
#define SWEEP_TRIM_SENSE_FLIP      0x200

/* The class of the profile sub-objects (CM_create_sub_object). */
#define CM_profile_c 3284

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SWEEP_create_kx_sweeps(int kind, const CMP_strings_t* section, const CMP_strings_t* guide,
                           const unsigned int* trim_objects, int n_trim, int reserved1, int reserved2,
                           const char* taper, const char* const limits[2], const char* const offsets[2],
                           int region_set, int solid, const double region[3], const double axis_point[3],
                           const double direction[3], int sign, int trim_flag, unsigned int** records, int* count);

/* ---- the feature list ---- */
void kx_clear_feature_list(void);
void kx_put_feature(unsigned int record);
void kx_ask_feature(int* count, unsigned int** features);

/* ---- queries ---- */
/* 1 when the object is a live sweep feature, else 0 (no raise). */
int SWEEP_is_a_sweep_frec(unsigned int feature);
/* The sweep method (kind above). */
int SWEEP_ask_method(unsigned int feature);
int SWEEP_ask_trim_flag(unsigned int feature);

/* ---- curves ---- */
/* The section and guide objects of the sweep as it keeps them (references:
 * SWEEP_gref_to_jq_eids turns them into the objects now), SM_alloc. */
void SWEEP_ask_profile_guide(unsigned int feature, int* n_section, unsigned int** section, int* n_guide,
                             unsigned int** guide);
/* The objects now of n references (a curve's own tag, an edge's object),
 * SM_alloc; a reference whose object is gone answers 0. */
void SWEEP_gref_to_jq_eids(int n, const unsigned int* refs, unsigned int** objects);

/* ---- editing data ---- */
/* The sweep's editing data (kept by the host for the feature until freed):
 * *flag 1 when the sweep has its profile (always, for the host's sweeps),
 * *error 0. */
void* SWEEP__ask_editing_ap(unsigned int feature, int* flag, int* error);
/* Gives the sweep a profile made from its own curves (nothing to do when
 * it has one); checks an extrusion's direction against its section's
 * plane (a direction in the plane raises KERNEL_ERR_DEGENERATE). */
void SWEEP__set_default_profile(void* ap);
void SWEEP__check_default_ext_dir(void* ap);
/* Adds (add 1) or removes (0) count objects to or from the section
 * (which 0) or the guide (1) of the sweep; removing an object it does not
 * hold raises HOST_ERR_BAD_ARGUMENT. The sweep changes at once (under the
 * caller's mark) and its body at the next update. */
void SWEEP__edit_string_objects(void* ap, int which, int add, int count, const unsigned int* objects, int* error);
/* The number of section (which 0) or guide (1) objects the editing data
 * holds now. */
int SWEEP__ask_string_count(const void* ap, int which);
void SWEEP__free_ap_frec(void* ap);
/* Deletes the dimensions of the feature (the host's sweeps have none that
 * outlive an edit: nothing is left to delete). */
void DIM_FEAT_delete_all(unsigned int feature);
/* 1 when the object is a feature logged for the next update. */
int UPDATE_is_object_logged(unsigned int object);

/* ---- axis and tolerances ---- */
/* The sweep's axis: an extrusion's point (its region point) and direction,
 * a revolution's point and axis; *special 1 for a sweep of no axis (path,
 * tube). Answers 0. */
int SWEEP_ask_axis(unsigned int feature, double point[3], double direction[3], int* special);
/* Gives the sweep another axis point and direction (made unit; a
 * direction of no length raises KERNEL_ERR_DEGENERATE); the body follows
 * at the next update. A sweep that followed a datum axis no longer does. */
void SWEEP_set_axis(unsigned int feature, const double point[3], const double direction[3]);
/* Sets the distance and angle tolerances; *changed 1 when they differ
 * from those it had. */
void SWEEP_set_tolerance(unsigned int feature, const double tolerances[2], int* changed);
void SWEEP_ask_tolerance(unsigned int feature, double tolerances[2]);

/* ---- user-defined features ---- */
/* 1 when the user-defined feature (a placed one, udf.h, or a definition
 * or instance, udf_defs.h) holds a sweep along guide curves (an extrusion
 * along a path or a tube) among its features, *sweep the first such sweep
 * in the order it keeps them; else 0 with *sweep 0. A record that is no
 * user-defined feature raises FEAT_ERR_NOT_A_FEATURE. */
int UDF_has_guide_curves(unsigned int udf, unsigned int* sweep);

/* ---- replacing strings ---- */
/* Replaces objects of a sweep's section (which 0) or guide (which 1):
 *   feature     the sweep
 *   which       0 section, 1 guide
 *   n_old, old  the objects to replace (each once in the string); none
 *               (n_old 0) replaces the whole string
 *   n_new, new  the objects put in their place, at the place of the first
 *               old one (none: the old ones only go)
 *   update      1 updates the model at once (the body follows), 0 leaves
 *               the sweep logged for the next update
 *   replaced    out: the number of objects that went
 *   error       out: 0, or the code of a refusal, with the sweep, its
 *               body and the model as before: SWEEP_ERR_BAD_CURVE for a
 *               new object of a kind a string cannot hold (lines, arcs,
 *               conics, splines, edges can), HOST_ERR_BAD_ARGUMENT for an
 *               old object that is not in the string, SWEEP_ERR_NO_SECTION
 *               or SWEEP_ERR_NO_GUIDE for a string left empty that the
 *               sweep's method needs (a tube holds no section: which 0
 *               there is HOST_ERR_BAD_ARGUMENT), and the update's code.
 * Null outputs, a null array with a positive count, a negative count and
 * which outside 0 and 1 raise, changing nothing. */
void SWEEP_replace_sweep_strings(unsigned int feature, int which, int n_old, const unsigned int* old_objects,
                                 int n_new, const unsigned int* new_objects, int update, int* replaced,
                                 int* error);

/* ---- extrusions along a datum axis ----
 * A sweep can take its axis from a datum axis: a profile sub-object
 * (CM_create_sub_object of CM_profile_c, a handle of the session) holds
 * the axis's reference (EREF_ask_eref_of_daxis, bodyops/datums.h) as its
 * one reference (CM_PROFILE_set_grefs); SWEEP_set_guide_profile makes it
 * the sweep's guide (a sweep of the section along a path has a guide of
 * its own and refuses it: FEAT_ERR_BAD_PARAMETERS; a profile of other than
 * one datum axis is refused the same way); CMP_fix_up_usedby_link (mode
 * 1, the reference, the feature) links the sweep to the reference it uses,
 * after which the update gives an extrusion the axis's direction, a
 * revolution the axis's point and direction, whenever the axis moved (an
 * axis deleted leaves the sweep as it was last made). The link of a
 * reference the sweep's guide does not hold, or a mode other than 1, is
 * refused with HOST_ERR_BAD_ARGUMENT. The guide and the link are kept
 * with the part (section "SWEP"). SWEEP_ask_guide_axis answers the datum
 * axis the sweep is linked to, 0 for none. */
unsigned int CM_create_sub_object(int cls);
void CM_PROFILE_set_grefs(unsigned int profile, int count, const unsigned int* refs);
void SWEEP_set_guide_profile(unsigned int feature, unsigned int profile);
void CMP_fix_up_usedby_link(int mode, unsigned int ref, unsigned int feature);
unsigned int SWEEP_ask_guide_axis(unsigned int feature);

/* ---- the default direction ----
 * SWEEP_extract_greps puts what a profile object stands for on two host
 * lists (KI_crlist): a curve or an edge on the first, a face on the
 * second. It answers 0, or a code: 1 an object a profile takes nothing
 * from (a line of text, a view, ...), 3 a datum plane, datum axis or
 * plane, 4 a point, 6 a body, 7 an object of a part other than the work
 * part. Mode 1 is the only mode (another raises HOST_ERR_BAD_ARGUMENT).
 * SWEEP_get_erefs_from_faces moves the edges of each face of the second
 * list onto the first (in the face's order); 1, or 0 when a face has no
 * edge.
 * The sketch plane: SKETCH_set_plane gives a sketch (type 134) the plane
 * its curves are drawn on (point, normal made unit; a normal of no length
 * or a number that is not finite raises HOST_ERR_BAD_ARGUMENT); kept with
 * the part (section "SKPL"), undone with the model. get_sketch_data_
 * answers the sketch's normal, or, for a sketch without a plane, the
 * given normal of its profile turned to the positive side (its largest
 * component positive).
 * The sweep's parameters: the method (the kind; 101 is an extrusion in the
 * default direction: the normal of the sketch that holds its section's
 * first sketched curve (get_sketch_data_), or of the section's plane, the
 * other way when the sense has SWEEP_SENSE_REVERSED), the sense and the
 * trim sense (bits kept as given; 105 and 106 follow theirs, see above).
 * SWEEP_set_parms sets the three (a method other than the sweep's own,
 * unless 101 for an extrusion of method
 * 102, raises FEAT_ERR_BAD_PARAMETERS); the body follows at the next
 * update. SWEEP__persist_parms (editing data) makes the sweep's stored
 * direction that of its parameters (a section of method 101 that lies in
 * no plane raises KERNEL_ERR_DEGENERATE); SWEEP__ask_direction answers the
 * stored direction. */
int SWEEP_extract_greps(unsigned int object, int mode, int curves, int faces);
int SWEEP_get_erefs_from_faces(int curves, int faces);
void SKETCH_set_plane(unsigned int sketch, const double point[3], const double normal[3]);
void get_sketch_data_(const unsigned int* sketch, const double profile_normal[3], double direction[3]);
void SWEEP_ask_parms(unsigned int feature, int* method, int* sense, int* trim_sense);
void SWEEP_set_parms(unsigned int feature, int method, int sense, int trim_sense);
void SWEEP__persist_parms(void* ap);
void SWEEP__ask_direction(void* ap, double direction[3]);

/* ---- sorting a profile into outlines ----
 * SWEEP_sort_curves chains the curves (and edges) into closed loops
 * (CRV_LST_make_loops's rule, within the first tolerance) and groups them
 * into outlines: mode 1, an outer loop with the loops directly inside it
 * (its holes; a loop inside a hole starts an outline of its own); mode 0,
 * each loop alone. Outlines of outer loops come first, in the order of
 * their first curves. limit: the most curves one outline may hold. The
 * outlines are kept as a list of the session (*list, a handle) and their
 * number goes to *n_outlines; *status 0, or SWEEP_ERR_OPEN_PROFILE for
 * curves that close no loop, SWEEP_ERR_NO_SECTION for no curves,
 * SWEEP_ERR_OUTLINE_LIMIT for an outline of more than the limit, with no
 * list made (*list 0). A mode other than 0 and 1 or a limit below 1
 * raises HOST_ERR_BAD_ARGUMENT. SWEEP_unpack_outline hands out the curves
 * of outline index (from 1; SM_alloc): an index outside raises
 * HOST_ERR_BAD_ARGUMENT. SWEEP_delete_outline_lists releases the list (an
 * unknown one raises HOST_ERR_BAD_ARGUMENT). */
void SWEEP_sort_curves(int mode, int limit, int count, const unsigned int* objects, const double tolerances[3],
                       int* n_outlines, int* list, int* status);
void SWEEP_unpack_outline(int list, int index, int* n_curves, unsigned int** curves);
void SWEEP_delete_outline_lists(int list);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Face blends of the modelling library: the user-interface data of a blend
 * between two sets of faces, the blend feature made from it and the data
 * read back from a feature.
 *
 * BLEF_ui_data_t holds what a face-blend dialog edits: the two face sets
 * (SM_alloc arrays owned by the data, filled by BLEF_fill_faces_set), five
 * flags, three options, auxiliary objects, curves in two slot groups of two
 * slots each, radius objects, the trim option (one of the BLEF_TRIM_*
 * codes), the radius law's flag, variation and kind, the tolerance and
 * radius expression texts, three law slots (host laws owned by the data:
 * the record and its arrays are SM_alloc blocks; a law's reals are its
 * values, and a constant law, type 1, holds its value twice) and three
 * blocks of limits. BLEF_init_ui_data fills the defaults;
 * BLEF_clean_ui_data frees what the data owns and leaves it as
 * BLEF_init_ui_data made it.
 *
 * BLEF_create_feature builds the feature (kind "FACE_BLEND") on the body of
 * the first face through the solid kernel: the blend runs along every edge
 * that a face of the first set shares with a face of the second. Radius
 * kind 0 takes the radius text (an expression of the feature: editing it
 * and updating changes the body); kind 1 (curve-driven) the distance of
 * the middle of the first curve from the nearest of those edges, so that
 * the blend's edge runs along the curve where the faces meet at right
 * angles; kinds 2 to 6 take the law of the first law slot that gives a
 * radius above 0 at its start (the main law before the range laws): a
 * constant law (type 1) gives the radius expression its value; the other
 * laws give the radius along each edge the blend runs along, t from 0 at
 * the edge's end that comes first by x, then y, then z, to 1 at its other
 * end (the radius expression holds the radius at t = 0; the feature's
 * fixed numbers hold the radius at evenly spread stations, and at each
 * point of a law by points, which the kernel's blend runs through). The
 * laws mean what the law service (host/apps/modeling/law/law.h) says, its
 * evaluator gives the radius at t: linear or cubic from a first value to
 * a second; linear or natural cubic spline through values at points of
 * the law's spine, each at its fraction of the spine's parameter range;
 * linear from the value of the first expression to that of the second
 * (type 5: its law radii are the expressions' values, and setting them
 * edits the expressions); a law curve's height over its base line through
 * its start (type 7: it holds no law radii, and its height at the start is
 * 0, which no blend takes). A law the service cannot evaluate, a law by
 * points or law curve whose curve is gone, or a law that is not above 0
 * all along,
 * gives FEAT_ERR_BAD_PARAMETERS. The trim option shapes the body as the
 * trim options above say (one the body cannot take, see
 * BLEF_is_trim_option_valid: FEAT_ERR_BAD_PARAMETERS). The tolerance (an
 * expression text of at least 0, else KERNEL_ERR_BAD_TOLERANCE; a positive
 * value below the kernel's resolution of 1e-7, or not below the blend's
 * smallest radius, is refused alike) is the fit of the blend surface the
 * kernel approximates where the radius varies along a law: the blend's
 * contact lines lie within it of where the law puts them; 0 leaves the
 * kernel its own fit; a constant radius is exact and takes no fit. The
 * flags (see BLEF_flags_are_realisable) are those the kernel's blend keeps
 * to, or the blend is refused with FEAT_ERR_BAD_PARAMETERS. Every other
 * value (options, curves, the further laws, limits) is kept with the
 * feature as given, saved with its part (section "BLFB") and read
 * back by BLEF_load_ui_data_from_parms; the kernel's blend does not use them
 * (BLEF_create_blend cuts its faces at the limits). A law's spine and law
 * curve are saved as the strings of their curves; objects that were not
 * saved with the part read back as 0 (faces then read back as the
 * feature's faces; a law by points or law curve whose curve is gone keeps
 * the blend's radius stations, but new values for it are refused). Failures are written to *error (nothing is
 * left behind): FEAT_ERR_BAD_PARAMETERS for an empty face set or a kind
 * without a radius, FEAT_ERR_BAD_REFERENCE for an object that is no face or
 * faces of different bodies, an expression's code for a text that is no
 * expression, the kernel's code when the blend cannot be built.
 *
 * The trim option is stored as a number of the feature's own (see
 * BLEF_stored_trim / BLEF_trim_of_stored).
 */
#ifndef HOST_BLEND_FACE_BLEND_H
#define HOST_BLEND_FACE_BLEND_H

#include "host/model/feature/profiles.h"

#define BLEF_TEXT_CHARS    256
#define BLEF_LIMIT_DOUBLES 15

/* Trim options: what the blend does to the faces it runs between.
 *   BLEF_TRIM_ALL, BLEF_TRIM_BOTH
 *                        both face sets trimmed at the blend's contact
 *                        lines and the blend attached to both, along the
 *                        whole of the edges the sets share (limits are not
 *                        taken); the first is the default. On a solid this
 *                        keeps the body closed.
 *   BLEF_TRIM_ALL_SHORT, BLEF_TRIM_ALL_LONG
 *                        both sets trimmed and the blend attached as
 *                        above; these take limits. Short and long differ
 *                        only where a blend ends inside a face (the faces
 *                        cut there, or up to their edge); the kernel's
 *                        blend always runs the whole length of the edges
 *                        it blends, and a blend cut at limits is made as
 *                        faces of its own that trim nothing, so both make
 *                        the body BLEF_TRIM_ALL makes.
 *   BLEF_TRIM_FIRST      sheets only: the first set trimmed and the blend
 *                        attached to it; the second set's faces stay whole,
 *                        a sheet of their own in the same body.
 *   BLEF_TRIM_SECOND     sheets only: the same with the sets swapped.
 * A solid with one set left whole would be open, so on a solid
 * BLEF_is_trim_option_valid answers 0 for the sheets-only options, except
 * when an active limit makes the blend as faces (which trim nothing). */
#define BLEF_TRIM_ALL_LONG  17401
#define BLEF_TRIM_ALL_SHORT 17402
#define BLEF_TRIM_BOTH      17403
#define BLEF_TRIM_ALL       17404
#define BLEF_TRIM_FIRST     17420
#define BLEF_TRIM_SECOND    17421

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct BLEF_ui_data_s {
    int number_of_faces[2];
    unsigned int* faces[2];
    unsigned char flags[5];
    unsigned char options[3];
    int number_of_aux_objects;
    unsigned int* aux_objects;
    /* Curves: group (0 or 1), slot within the group (0: curves of entity
     * type 70, 1: others). */
    int number_of_curves[2][2];
    unsigned int* curves[2][2];
    int trim_option;
    int law_flag, variation, kind;
    char tolerance[BLEF_TEXT_CHARS];
    char radius[BLEF_TEXT_CHARS];
    host_law* laws[3];
    unsigned char limits_active[3];
    double limits[BLEF_LIMIT_DOUBLES];
} BLEF_ui_data_t;

void BLEF_init_ui_data(BLEF_ui_data_t* data);
void BLEF_clean_ui_data(BLEF_ui_data_t* data);
/* Copies n faces into set 0 or 1 of the data. */
void BLEF_fill_faces_set(BLEF_ui_data_t* data, int set, int n, const unsigned int faces[]);
/* 1 when the trim option is one of the BLEF_TRIM_* codes and fits the
 * face sets: both sets given, and on a solid (the body of the first set's
 * first face) an option that keeps it closed or an active limit (see the
 * trim options above). */
int BLEF_is_trim_option_valid(int trim_option, const BLEF_ui_data_t* data);
/* The five flags (a dialog's defaults, as BLEF_init_ui_data sets them:
 * 1, 1, 0, 0, 1):
 *   flags[0], flags[1]  1: the first (second) set's normal as its faces
 *                       give it; 0: reversed, the blend asked for on the
 *                       side that normal points to;
 *   flags[2]            1: the blend carried over onto faces beyond the
 *                       sets where it runs off them;
 *   flags[3]            where the caller put the curves of law kinds 3
 *                       and 4 (1: the second slot group); a curve-driven
 *                       blend takes its first curve from either group;
 *   flags[4]            1: the blend runs on along edges that continue
 *                       tangentially from those the sets share; 0: it
 *                       stops at their ends.
 * The kernel's blend lies on the side both sets' normals point away from
 * (the only side on which a blend touches both faces along the edges they
 * share), carries nothing over onto other faces and always runs on along
 * tangent-continuous edges: 1 when flags[0], [1], [2] and [4] ask for
 * nothing else. */
int BLEF_flags_are_realisable(const BLEF_ui_data_t* data);
void BLEF_create_feature(BLEF_ui_data_t* data, unsigned int* feature, int* error);
/* The blend made as faces instead of a feature: the faces the blend would
 * make, cut at the data's active limits (blocks 1 and 2 planes, block 3 a
 * help point: see ZQ_BODY_blend_face_sets_by_law_as_faces), become a new
 * sheet body of the work part (no feature; the solid stays as it is).
 * *faces are the sheet's faces, *met the solid's faces that they meet
 * (SM_alloc arrays, null for none). The data is checked as
 * BLEF_create_feature checks it; failures go to *error, with nothing left
 * behind. */
void BLEF_create_blend(BLEF_ui_data_t* data, int* n_faces, unsigned int** faces, int* n_met, unsigned int** met,
                       int* error);
void BLEF_load_ui_data_from_parms(unsigned int feature, BLEF_ui_data_t* data);
/* A new host law (SM_alloc, all zero) and its release with its arrays. */
host_law* BLEF_new_law(void);
void BLEF_free_law(host_law* law);
/* The reals of law slot 0 (main), 1 or 2 of a face blend: *n values in a
 * new SM_alloc array (one for a constant law); 0 with *n = 0 when the slot
 * is empty. BLEF_set_law_reals replaces them (a constant law takes exactly
 * one value, another law exactly as many as it holds; else
 * FEAT_ERR_BAD_PARAMETERS); the blend's radius follows at the next update
 * when the law gives it. */
int BLEF_ask_law_reals(unsigned int feature, int slot, int* n, double** reals);
int BLEF_set_law_reals(unsigned int feature, int slot, int n, const double reals[]);
/* 1 when the feature is a face blend made by BLEF_create_feature. */
int BLEF_is_face_blend(unsigned int feature);
/* The feature's stored trim number (-1 for no trim code) and back (0 for
 * no stored number). */
int BLEF_stored_trim(int trim_option);
int BLEF_trim_of_stored(int stored);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

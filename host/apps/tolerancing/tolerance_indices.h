/* Face indices, tolerance indices, callout strings and the tolerancing
 * display settings of the tolerance-feature service (tolerance_features.h).
 *
 * Geometry indices of faces. A part numbers a face (1, 2, ... per part) the
 * first time a tolerance feature of the part takes it: when the feature is
 * made on it (TOL_FEAT_create_feature, TOL_FEAT_create_datum) or its faces
 * are replaced (TOL_FEAT_set_faces, TOL_FEAT_set_output_data with faces).
 * The number stays with the face's tag, which the kernel keeps through its
 * face history (an edited hole keeps its faces), and is never given again
 * in the part, even once the face died. A face no tolerance feature ever
 * took has none (-1).
 *
 * Tolerance indices. Every tolerance feature and feature control frame
 * (and every user-defined symbol attribute object, host/apps/annotation/
 * symbols.h) takes the next tolerance number of its part when it is made;
 * a number is never given twice in a part. An index object answers its
 * number: a feature control frame, a symbol attribute object, and a
 * tolerance feature while it carries a size tolerance, a depth tolerance or
 * a directed dimension (any other feature answers 0). The index string of
 * an object is "T" followed by its number in decimal ("T12"); of an object
 * without a number "".
 *
 * All the numbers are saved with the part (section "TOLN") and rolled back
 * by undo; asking never changes the model. Lookups of a number or a face
 * go through maps, not over the part's objects.
 *
 * Errors: a dead or null tag raises HOST_ERR_DEAD_TAG, an object of another
 * class HOST_ERR_WRONG_CLASS, a null required pointer
 * HOST_ERR_NULL_ARGUMENT, a value outside its range HOST_ERR_BAD_ARGUMENT.
 * A refused call changes nothing. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_INDICES_H
#define HOST_APPS_TOLERANCING_TOLERANCE_INDICES_H

#include "host/apps/tolerancing/tolerance_features.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Face indices --------------------------------------------------------- */

/* The face's geometry index, -1 for a face without one (any other object
 * too). Never raises for a tag without an object. */
int SMRT_MODEL_ask_geometry_index(unsigned int face);

/* The face of the part (model: a part, its tolerance model, or 0 for the
 * work part) with the geometry index; 0 when no face has it. Flag 1
 * answers only a live face, flag 0 the face as it was numbered even when
 * it died; another flag raises HOST_ERR_BAD_ARGUMENT. */
unsigned int TOL_FEAT_ask_face_from_index(unsigned int model, int index, int flag);

/* All the indices of a face, as a new transient string (SM_free): its
 * geometry index as "G<n>", then the index string of every index object
 * that refers to the face (a tolerance feature that uses it while it is an
 * index object, the feature control frames of any feature that uses it),
 * in ascending order of their numbers, separated by single spaces:
 * "G3 T1 T4". A face without any gives "". The tag must be a face. */
char* TOL_FEAT_ask_all_face_indices(unsigned int face);

/* A filter of TOL_FEAT_ask_features_of_faces: 1 when the feature is to be
 * answered for the face. */
typedef int (*TOL_FEAT_face_filter_t)(unsigned int feature, unsigned int face);
/* The standard filter: a live tolerance feature among whose live faces the
 * face is. */
int TOL_FEAT_standard_filter_feat_faces(unsigned int feature, unsigned int face);

/* The tolerance features that take any of the faces and that the filter
 * (null: the standard one) passes, each once, in the order they were made:
 * *features a transient block (null for none). model: a part or its
 * tolerance model whose features alone are answered, 0 for any part. */
void TOL_FEAT_ask_features_of_faces(unsigned int model, TOL_FEAT_face_filter_t filter, int count,
                                    const unsigned int* faces, int* num_features, unsigned int** features);

/* ---- Tolerance indices ---------------------------------------------------- */

/* The tolerance index of an index object (see above), numbered per part;
 * 0 when the object carries none. Raises HOST_ERR_DEAD_TAG for a tag that
 * is no live object. Changes nothing. */
void TOL_FEAT_ask_tol_index(unsigned int object, int* index);

/* The live index object of the part (model: a part, its tolerance model, or
 * 0 for the work part) that carries the index; 0 when none carries it.
 * Changes nothing. */
unsigned int TOL_FEAT_ask_tol_from_index(unsigned int model, int index);

/* The object's index string (see above): a new transient string (SM_free). */
char* TOL_FEAT_ask_tol_index_string(unsigned int object);

/* ---- Callout rules and strings -------------------------------------------- */

/* The callout rules of a part: which parts of a callout string are shown
 * (each 0 or 1). */
typedef struct TOL_FEAT_callout_rules_s {
    int show_modifiers;     /* material modifiers of zones and datum references */
    int show_datums;        /* a frame's datum references */
    int show_keywords;      /* keyword texts */
    int show_appended_text; /* appended text before and after */
} TOL_FEAT_callout_rules_t;

/* The defaults: modifiers, datums and keywords shown, appended text not. */
#define TOL_FEAT_DEFAULT_CALLOUT_RULES \
    { 1, 1, 1, 0 }

/* The tolerance model of a part: the part's tag stands for it (a loaded
 * part; HOST_ERR_BAD_ARGUMENT otherwise). */
unsigned int TOL_FEAT_ask_tolerance_model(unsigned int part);
void TOL_FEAT_ask_callout_rules(unsigned int model, TOL_FEAT_callout_rules_t* rules);
/* The model's rules become the list's (each field 0 or 1), or the defaults
 * with no list (null). Saved with the part, rolled back by undo. */
void TOL_FEAT_reset_callout_rules(unsigned int model, const TOL_FEAT_callout_rules_t* rules);

/* The callout strings of a feature control frame: one per frame (one or
 * two), each a transient string in a transient array; release with
 * FCF_free_callout_data (not the record).
 *
 * A frame's string: the characteristic's name, the zone and the datum
 * references, separated by " | ":
 *   "POSITION | DIA 0.25 (M) | A | B (L) | C"
 * The zone is its shape ("DIA " for host shape code 6, "SDIA " for 9,
 * nothing for the others), its value in the part's units with that unit
 * group's decimal places, and " (<m>)" for its material modifier (16 M,
 * 17 L, 18 S, 22 P) when modifiers are shown. Each datum reference of the
 * frame's datum reference frame (a second frame: its composite one) is the
 * datum's label with its modifiers; datums are left out when the rules
 * hide them. Then the frame's keyword texts, each after a space, when
 * keywords are shown; with appended text shown, the lines before and
 * after, joined by spaces, around the whole. Characteristic names, by
 * host characteristic 2 to 15: STRAIGHTNESS, FLATNESS, CIRCULARITY,
 * CYLINDRICITY, LINE PROFILE, SURFACE PROFILE, ANGULARITY,
 * PERPENDICULARITY, PARALLELISM, POSITION, CONCENTRICITY, SYMMETRY,
 * CIRCULAR RUNOUT, TOTAL RUNOUT. */
typedef struct FCF_callout_data_s {
    int num_strings;
    char** strings;
} FCF_callout_data_t;
void FCF_ask_callout_data(unsigned int fcf, FCF_callout_data_t* data);
void FCF_free_callout_data(FCF_callout_data_t* data);

/* A feature's dimension callout string of one of its dimension tolerances
 * (check type TOL_CHECK_SIZE, TOL_CHECK_DIRECTED_ALONG for the directed
 * dimension, TOL_CHECK_WALL_THICKNESS or TOL_CHECK_DEPTH): a new transient
 * string. The tolerance's name (SIZE, DIMENSION, WALL, DEPTH), for a size
 * tolerance of limits and fits its designation ("H7"), then the upper
 * limit and the lower limit (held as the amount below the nominal size)
 * as signed deviations ("+0.050 -0.020" for an upper of 0.05 and a lower
 * of 0.02) in the part's units and decimal places, then its keyword texts
 * when shown (and its appended text when that is shown):
 *   "SIZE H7 +0.021 +0.000"
 * A feature without that tolerance answers the name alone. */
char* TOL_FEAT_ask_dimension_callout(unsigned int feature, int check_type);
/* A feature's datum callout string (a new transient string): its datum's
 * label in brackets and the datum's keyword texts when shown ("[A] MMB");
 * "" for a feature without a datum. */
char* TOL_FEAT_ask_datum_callout(unsigned int feature);

/* ---- Process-wide settings ------------------------------------------------ */

/* Index display: 0 none, 1 tolerance indices, 2 face indices, 3 both
 * (0 at start). Show feature information: 0 or 1 (0 at start); the part
 * argument of the getter names no part (0) or any part: the setting is the
 * same for all. Non-feature edge selection: 0 off, 1 edges of tolerance
 * features' faces, 2 any edge (0 at start). Out of range:
 * HOST_ERR_BAD_ARGUMENT. Not part of the model: kept through undo, reset
 * with the host. */
void TOL_FEAT_set_index_display(int display);
int TOL_FEAT_ask_index_display(void);
void TOL_FEAT_set_show_feat_info(int show);
int TOL_FEAT_ask_show_feat_info(unsigned int part);
void TOL_FEAT_set_select_feat_edges(int selection);
int TOL_FEAT_ask_select_feat_edges(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::tolerancing {
// The service's own calls when it makes an object that takes a tolerance
// number (a feature, a frame, a symbol attribute object) and when a
// feature takes faces: number the object, number the faces without a
// geometry index and note that the feature uses them. Recorded for undo.
void number_new_object(unsigned int object);
void note_feature_faces(unsigned int feature, const std::vector<unsigned int>& faces);
}  // namespace host::tolerancing
#endif

#endif

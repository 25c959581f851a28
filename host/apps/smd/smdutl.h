/* Sheet-metal design utilities: the sheet-metal preferences of a part and
 * the sheet-metal standards.
 *
 * ---- Preferences ----
 * Every part has 18 general and 15 flat-pattern preferences. A part that
 * never had one set answers the defaults (SMDUTL_DEF_* below; the default
 * bend-allowance formula is the flanges' own). They are part data: undo
 * takes a change back, and a part file keeps them (section "SMDP": u32
 * version 1, then the general preferences in the order of the ask
 * routines' declarations below, then the flat-pattern ones; texts as
 * strings, flags and integers as i32, the global radius and angle as f64,
 * tolerances and grid size as f64). Part 0 (no part) answers the defaults
 * to every ask routine; a set routine raises HOST_ERR_DEAD_TAG for a part
 * that is not live.
 * The ask routines of texts answer a copy (SM_alloc) for the caller to free.
 * The set routines raise HOST_ERR_NULL_ARGUMENT for a null text and
 * HOST_ERR_BAD_ARGUMENT (nothing changed) for:
 *   - a text over SMDUTL_TEXT_CHARS characters; an empty formula, material
 *     or flat-pattern name; a thickness that is no number above 0;
 *   - a global radius not above 0, a global angle not above 0 or above 180;
 *   - a flat-pattern location other than 0 and 1, a chord or angle
 *     tolerance not above 0, a grid size below 0.
 * Flags are kept as 0 or 1 (any non-zero value is 1).
 * The flat-pattern preferences act when a flat pattern is made
 * (SMDFLAT_load_layout_from_prefs, host/apps/smd/smdflat.h): those this
 * host cannot act on (a grid size other than 0, constraint or curve set
 * other than 0, formblock lines, no bend-allowance formula) are kept here
 * as set and refused there. Defaults: angle tolerance 0.5 (degrees), chord
 * tolerance 0.01, grid size 0, layer 1, constraint, location and curve set
 * 0, tangent, centre and contour lines on, formblock lines off, one flat
 * pattern a body, auto update on, the formula used, name SMDUTL_DEF_FP_NAME.
 *
 * ---- Standards ----
 * The standards are a table of rows (material, thickness, bend radii, bend
 * allowance formula) filled by a script that the standards interpreter
 * runs (SMDUTL_ask_smd_stds_interp: one Tcl interpreter per process, made
 * on the first call, its "exit" disabled, see host/platform/tcl/tcl.h).
 * Its commands:
 *   smd_std material thickness radii ?formula?
 *       adds the row of the material (compared without regard to case) and
 *       thickness (a number above 0), or replaces the row of the same two;
 *       radii: one or more bend radii above 0 separated by spaces (the
 *       first is the preferred one); formula: the bend-allowance formula
 *       (default: the part's default formula is used, the row keeps "").
 *       Answers the number of rows.
 *   smd_clear_stds
 *       empties the table.
 * Wrong arguments make a Tcl error (the table as before). A host reset
 * empties the table (the interpreter stays).
 *
 * SMDUTL_ask_standards (query, result): the query is words, a key followed
 * by its value: "MATERIAL m" and "THICKNESS t" (keys in upper or lower
 * case; other words are passed over; the last value of a key counts).
 * Answers a result (SM_alloc, free with SMDUTL_free_std_results): kind 0
 * and the row's values when a row matches both, kind 4 (no match) with no
 * values otherwise (also when a key is missing or the thickness is no
 * number). Thicknesses match within 1e-9 of the larger of 1 and the value.
 *
 * SMDUTL_chk_entire_part_stds (part, result) checks every sheet-metal
 * feature of the part (SMDUTL_ask_smd_feature_type not -1) that has the
 * sizes Thickness and Radius; SMDUTL_chk_feature_stds (records, count,
 * result) the features whose records (entity ids, CM_ask_object_of_eid)
 * are given (other features are passed over; an id that names no object
 * raises HOST_ERR_BAD_ARGUMENT). A feature breaks
 * the standards when no row holds its part's default material with its
 * thickness (SMDUTL_STD_THICKNESS: `standard` is the nearest thickness of
 * that material, 0 when it has none), or when its radius is none of that
 * row's radii (SMDUTL_STD_RADIUS: `standard` is the row's preferred
 * radius). The result (SM_alloc, free with SMDUTL_free_std_chk_results):
 * kind 0 when every feature keeps the standards, else 1 and one violation
 * per broken rule, in the features' order. */
#ifndef HOST_APPS_SMD_SMDUTL_H
#define HOST_APPS_SMD_SMDUTL_H

#define SMDUTL_TEXT_CHARS 256

#define SMDUTL_STD_FOUND    0
#define SMDUTL_STD_NO_MATCH 4

#define SMDUTL_STD_CHK_OK     0
#define SMDUTL_STD_CHK_BROKEN 1
#define SMDUTL_STD_THICKNESS  1
#define SMDUTL_STD_RADIUS     2

/* Defaults of the preferences. */
#define SMDUTL_DEF_MATERIAL  "Steel"
#define SMDUTL_DEF_THICKNESS "2.0"
#define SMDUTL_DEF_FP_NAME   "FLAT-PATTERN"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- General preferences ---- */
int SMDUTL_ask_display_seq_labels(unsigned int part);
int SMDUTL_ask_use_stds_flag(unsigned int part);
int SMDUTL_ask_chk_stds_flag(unsigned int part);
void SMDUTL_ask_def_baf(unsigned int part, char** formula);
char* SMDUTL_ask_def_matl_type(unsigned int part);
char* SMDUTL_ask_def_thickness(unsigned int part);
int SMDUTL_ask_def_line_color(unsigned int part);
int SMDUTL_ask_def_enforce_cre_state(unsigned int part);
int SMDUTL_ask_def_use_global_thickness(unsigned int part);
int SMDUTL_ask_def_thickness_type(unsigned int part);
int SMDUTL_ask_def_use_global_radius(unsigned int part);
float SMDUTL_ask_def_global_radius(unsigned int part);
int SMDUTL_ask_def_radius_type(unsigned int part);
int SMDUTL_ask_def_use_global_angle(unsigned int part);
float SMDUTL_ask_def_global_angle(unsigned int part);
int SMDUTL_ask_def_angle_type(unsigned int part);
int SMDUTL_ask_def_baf_option(unsigned int part);
int SMDUTL_ask_def_use_global_baf(unsigned int part);

void SMDUTL_set_display_seq_labels(unsigned int part, int on);
void SMDUTL_set_use_stds_flag(unsigned int part, int on);
void SMDUTL_set_chk_stds_flag(unsigned int part, int on);
void SMDUTL_set_def_baf(unsigned int part, const char* formula);
void SMDUTL_set_def_matl_type(unsigned int part, const char* material);
void SMDUTL_set_def_thickness(unsigned int part, const char* thickness);
void SMDUTL_set_def_line_color(unsigned int part, int color);
void SMDUTL_set_def_enforce_cre_state(unsigned int part, int state);
void SMDUTL_set_def_use_global_thickness(unsigned int part, int on);
void SMDUTL_set_def_thickness_type(unsigned int part, int type);
void SMDUTL_set_def_use_global_radius(unsigned int part, int on);
void SMDUTL_set_def_global_radius(unsigned int part, float radius);
void SMDUTL_set_def_radius_type(unsigned int part, int type);
void SMDUTL_set_def_use_global_angle(unsigned int part, int on);
void SMDUTL_set_def_global_angle(unsigned int part, float angle);
void SMDUTL_set_def_angle_type(unsigned int part, int type);
void SMDUTL_set_def_baf_option(unsigned int part, int option);
void SMDUTL_set_use_global_baf(unsigned int part, int on);

/* ---- Flat-pattern preferences ---- */
double SMDUTL_ask_def_fp_angle_tol(unsigned int part);
double SMDUTL_ask_def_fp_chord_tol(unsigned int part);
double SMDUTL_ask_def_fp_grid_size(unsigned int part);
int SMDUTL_ask_def_fp_layer(unsigned int part);
int SMDUTL_ask_def_fp_constraint(unsigned int part);
int SMDUTL_ask_def_fp_location(unsigned int part);
int SMDUTL_ask_def_fp_curve_set(unsigned int part);
int SMDUTL_out_fp_tangent_lines(unsigned int part);
int SMDUTL_output_fp_center_lines(unsigned int part);
int SMDUTL_output_fp_formblk_lines(unsigned int part);
int SMDUTL_output_fp_contour_lines(unsigned int part);
int SMDUTL_ask_def_fp_mult_fp(unsigned int part);
int SMDUTL_ask_def_fp_auto_update(unsigned int part);
int SMDUTL_ask_fp_use_baf(unsigned int part);
char* SMDUTL_ask_def_fp_name(unsigned int part);

void SMDUTL_set_def_fp_angle_tol(unsigned int part, double tolerance);
void SMDUTL_set_def_fp_chord_tol(unsigned int part, double tolerance);
void SMDUTL_set_def_fp_grid_size(unsigned int part, double size);
void SMDUTL_set_def_fp_layer(unsigned int part, int layer);
void SMDUTL_set_def_fp_constraint(unsigned int part, int constraint);
void SMDUTL_set_def_fp_location(unsigned int part, int location);
void SMDUTL_set_def_fp_curve_set(unsigned int part, int curve_set);
void SMDUTL_set_def_fp_tang_lines(unsigned int part, int on);
void SMDUTL_set_def_fp_centlines(unsigned int part, int on);
void SMDUTL_set_def_fp_formblk_lines(unsigned int part, int on);
void SMDUTL_set_def_fp_contour_lines(unsigned int part, int on);
void SMDUTL_set_def_fp_mult_fp(unsigned int part, int on);
void SMDUTL_set_def_fp_auto_update(unsigned int part, int on);
void SMDUTL_set_fp_use_baf(unsigned int part, int on);
void SMDUTL_set_def_fp_name(unsigned int part, const char* name);

/* ---- Standards ---- */
typedef struct SMDUTL_std_result_s {
    int kind; /* SMDUTL_STD_FOUND or SMDUTL_STD_NO_MATCH */
    char* material;
    double thickness;
    int n_radii;
    double* radii;
    char* baf;
} SMDUTL_std_result_t;

typedef struct SMDUTL_std_violation_s {
    unsigned int feature;
    int rule; /* SMDUTL_STD_THICKNESS or SMDUTL_STD_RADIUS */
    double value;
    double standard;
} SMDUTL_std_violation_t;

typedef struct SMDUTL_std_chk_result_s {
    int kind; /* SMDUTL_STD_CHK_OK or SMDUTL_STD_CHK_BROKEN */
    int count;
    SMDUTL_std_violation_t* violations;
} SMDUTL_std_chk_result_t;

/* The standards interpreter (a TCL_interp_t). */
void* SMDUTL_ask_smd_stds_interp(void);
void SMDUTL_ask_standards(const char* query, SMDUTL_std_result_t** result);
void SMDUTL_chk_entire_part_stds(unsigned int part, SMDUTL_std_chk_result_t** result);
void SMDUTL_chk_feature_stds(const unsigned int* features, int count, SMDUTL_std_chk_result_t** result);
void SMDUTL_free_std_results(SMDUTL_std_result_t* result);
void SMDUTL_free_std_chk_results(SMDUTL_std_chk_result_t* result);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include "host/base/export.h"

namespace host::smdutl {
// What makes flat-pattern preferences unfit (null when they are fit): the
// one rule that callers check before they call the set routines.
HOST_API const char* fp_prefs_problem(double angle_tol, double chord_tol, double grid_size, int location, const char* name);
// The number of rows of the standards table.
int standards_count();
}  // namespace host::smdutl
#endif

#endif

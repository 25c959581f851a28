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

/* The general sheet-metal preferences of the work part. Texts are the
 * caller's (KX_free each, and the record, after KX_SMD_ask_general_prefs).
 * global_radius and global_angle (degrees) are 32-bit reals. Setting
 * refuses, with the host's code and nothing changed: a null or empty
 * formula, material or thickness, a text over 256 characters, a thickness
 * that is no number above 0, a global radius not above 0 or a global angle
 * outside (0, 180]. Flags read back as 0 or 1. */
typedef struct smd_general_prefs_s {
    int display_seq_labels;
    int use_stds;
    int chk_stds;
    char* baf; /* default bend-allowance formula */
    char* matl_type;
    char* thickness;
    int line_color;
    int enforce_cre_state;
    logical use_global_thickness;
    int thickness_type;
    logical use_global_radius;
    float global_radius;
    int radius_type;
    logical use_global_angle;
    float global_angle;
    int angle_type;
    int baf_option;
    logical use_global_baf;
} smd_general_prefs;

/* The flat-pattern preferences of the work part. location: 0 or 1;
 * angle_tol and chord_tol above 0; grid_size at least 0; name 1 to 256
 * characters (KX_free it, and the record, after KX_SMD_ask_fp_prefs). */
typedef struct smd_fp_prefs_s {
    double angle_tol;
    double chord_tol;
    double grid_size;
    int layer;
    int constraint;
    int location;
    int curve_set;
    logical tangent_lines;
    logical center_lines;
    logical formblk_lines;
    logical contour_lines;
    logical mult_fp; /* several flat patterns allowed */
    logical auto_update;
    logical use_baf;
    char* name;
} smd_fp_prefs;

/* Standards: a standards file is a Tcl script whose commands fill the
 * standards table:
 *     smd_std material thickness radii ?formula?
 *         the row of a material (matched without regard to case) and a
 *         thickness (a number above 0), replacing one of the same two;
 *         radii: bend radii above 0 separated by spaces, the preferred
 *         one first; formula: the row's bend-allowance formula;
 *     smd_clear_stds
 *         empties the table.
 * "exit" in a script is an error, not the end of the program.
 *
 * The answer to a query ("MATERIAL m THICKNESS t"): kind 0 and the row's
 * values, or kind 4 (no row matches; the other fields are empty). Free it
 * with KX_SMD_free_std_results. */
typedef struct KX_SMD_std_result_s {
    int kind;
    char* material;
    double thickness;
    int n_radii;
    double* radii; /* n_radii, the preferred first */
    char* baf;     /* "" when the row gives none */
} KX_SMD_std_result_t, *KX_SMD_std_result_p_t;

/* A feature that breaks the standards: rule 1 its thickness (no row of the
 * part's default material has it; standard: the nearest thickness of that
 * material, 0 for none), rule 2 its bend radius (none of the row's;
 * standard: the row's preferred radius). */
typedef struct KX_SMD_std_violation_s {
    tag feature;
    int rule;
    double value;
    double standard;
} KX_SMD_std_violation_t;

/* The answer to a check: kind 0 every feature keeps the standards, 1 some
 * break them (count violations, in the features' order). Free it with
 * KX_SMD_free_std_chk_results. */
typedef struct KX_SMD_std_chk_result_s {
    int kind;
    int count;
    KX_SMD_std_violation_t* violations;
} KX_SMD_std_chk_result_t, *KX_SMD_std_chk_result_p_t;

KXAPI int KX_SMD_initialize(void);
/* 1 while the module is on, else 0. */
KXAPI int KX_SMD_is_initialized(void);
KXAPI int KX_SMD_terminate(void);
KXAPI int KX_SMD_ask_general_prefs(smd_general_prefs** prefs);
KXAPI int KX_SMD_set_general_prefs(const smd_general_prefs* prefs);
/* No initialisation or module check: these work before KX_initialize. A
 * record that breaks the rules above, or no work part to set, is refused
 * (1105004, 1105012) with nothing changed. */
KXAPI int KX_SMD_ask_fp_prefs(smd_fp_prefs** prefs);
KXAPI int KX_SMD_set_fp_prefs(const smd_fp_prefs* prefs);
/* The caller's file when it exists, else "jqsmd_def.std" in the first of
 * $PWD, $JQII_JQSMD_STDS_LIBRARY, $JQII_ROOT_DIR that holds it (1465003
 * when none does); a script error gives 1465002. A name over 256
 * characters is refused (1105004). */
KXAPI int KX_SMD_load_standards(const char* file);
/* The query completed with " MATERIAL " and the work part's default
 * material and " THICKNESS " and its default thickness where it names
 * neither spelling of them; status 4 when no row matches (the result is
 * handed out all the same). */
KXAPI int KX_SMD_ask_standards(const char* query, KX_SMD_std_result_p_t* result);
KXAPI int KX_SMD_chk_entire_part_stds(KX_SMD_std_chk_result_p_t* result);
KXAPI int KX_SMD_chk_feature_stds(const tag* features, int count, KX_SMD_std_chk_result_p_t* result);
KXAPI int KX_SMD_free_std_results(KX_SMD_std_result_p_t result);
KXAPI int KX_SMD_free_std_chk_results(KX_SMD_std_chk_result_p_t result);

/* ---- Forming tables and bend sequences ----
 *
 * A formed body carries a forming table (table type 1): its forming steps
 * in order, rows counted from 0. Beside it stand a bend-process table and
 * a bend-sequence table with the bends of each step. A table made for a
 * body holds one step per flange and inset flange of the body, in time
 * order. Records handed out are allocated for the caller: free each
 * record and then the array with KX_free. */

/* One bend as KX_SMD_create_bend_sequence takes it: value_1 the bend's
 * feature (a flange or inset flange of the table's body, NULL_TAG for a
 * bend without one), value_2 its direction (1 up, -1 down), value_3 the
 * press tool, value_4 the kind of operation of the step (0 bend, 1 flange,
 * 2 inset flange), value_5 the press of the step, value_6 the forming
 * state (1 formed, 0 flat). The step is made from the first record's
 * values 4 to 6. */
typedef struct smd_bend_record_s {
    int value_1;
    int value_2;
    int value_3;
    int value_4;
    int value_5;
    int value_6;
} smd_bend_record, *smd_bend_record_p_t;

/* One forming step: the kind of operation, the press and the forming
 * state (values 4, 5 and 6 of its first bend). */
typedef struct smd_form_record_s {
    int value_1;
    int value_2;
    int value_3;
} smd_form_record, *smd_form_record_p_t;

/* One bend of a step: the bend feature's angle (degrees), inner radius,
 * web length and bend allowance (0 for a bend without a feature), then the
 * bend's six values as given (value_5 the step's press). */
typedef struct smd_bend_seq_record_s {
    double angle;
    double radius;
    double length;
    double allowance;
    int value_1;
    int value_2;
    int value_3;
    int value_4;
    int value_5;
    int value_6;
} smd_bend_seq_record, *smd_bend_seq_record_p_t;

/* Makes the body's forming table (1115052 with the existing one in
 * *table when it has one). */
KXAPI int KX_SMD_create_form_tbl(tag body, tag* table);
/* The body's forming table, NULL_TAG when it has none. */
KXAPI int KX_SMD_ask_form_tbl(tag body, tag* table);
/* Empties the forming table and the bend tables beside it. */
KXAPI int KX_SMD_clear_form_tbl(tag table);
/* The table's current step (the last one inserted; -1 for none). */
KXAPI int KX_SMD_ask_form_tbl_current_seq(tag table, int* row);
KXAPI int KX_SMD_ask_form_tbl_count(tag table, int* count);
KXAPI int KX_SMD_ask_form_tbl_data(tag table, smd_form_record*** records, int* count);
/* Inserts a step at row `index` (0 to the count) with its n_records bends
 * (at least 1), one undoable step. */
KXAPI int KX_SMD_create_bend_sequence(tag table, int index, smd_bend_record** records, int n_records);
/* Deletes the step at the row with its bends. */
KXAPI int KX_SMD_delete_bend_sequence(tag table, int index);
/* The bends of the step at the row. */
KXAPI int KX_SMD_ask_bend_seq_rec_data(tag table, int index, smd_bend_seq_record*** records, int* count);
/* Every bend of the table, in order. */
KXAPI int KX_SMD_ask_bend_seq_tbl_data(tag table, smd_bend_seq_record*** records, int* count);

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
 * placement arguments must be 0. The work part's flat-pattern preferences
 * decide its placement, lines, name, layer, tolerances (curved outline
 * edges as chords) and auto update, which it keeps through its updates;
 * refused (kx_codes.h, KX_SMD_FLAT_CODES): a grid size or constraint or
 * curve set other than 0, formblock lines, the bend-allowance formula off,
 * a layer outside 1 to 256, a name over 30 characters, and a second flat
 * pattern of a body while several are not allowed. */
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
/* Forms the table's body to `row`: the bends of the forming table's first
 * `row` steps formed, the others flat. */
KXAPI int KX_SMD_exec_sequence(tag table, int row);
/* The representation switch of a hole or slot (no module needed). */
KXAPI int KX_SMD_create_representation(tag feature, int unused, tag* out);
KXAPI int KX_SMD_delete_representation(tag feature, tag* out);
/* Trim angles of a die: the trim curves among the objects (curves, edges)
 * projected onto the die among them (faces, sheet or solid bodies, planes)
 * along the direction (work coordinates; both_sides non-zero: along it and
 * against it; tolerance the projection's, <= 0 the modelling distance
 * tolerance), and the die's angle to the direction (degrees, 0 to 90: its
 * slope to the plane across the direction) at points of the projected
 * curves at most `step` apart (0: no bound), at most max_angles of them
 * (<= 0: no limit). Per point: angles[i], the die face it lies on
 * (dies[i]) and the trim curve it comes from (trim_curves[i]); the three
 * arrays are the caller's (KX_free each; null when *n_angles is 0). The
 * projection is deleted again and the objects are shown. The first
 * failing step's status is the answer; the model is then as before. */
KXAPI int KX_SMD_eval_trim_angles(const tag* objects, int count, int both_sides, double tolerance,
                                  const double direction[3], double step, int* n_angles, double** angles, tag** dies,
                                  tag** trim_curves, int max_angles);

KX_END_DECLS

#endif

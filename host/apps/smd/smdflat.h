/* The flat-pattern library of sheet-metal design: flat patterns of formed
 * sheet-metal bodies, kept up to date with their bodies.
 *
 * SMDFLAT_init_module / SMDFLAT_exit_module: bring the library up and
 * down around a run of its work (they nest: each init is matched by an
 * exit).
 * SMDFLAT_update_all: with `only_out_of_date` non-zero, updates the flat
 * patterns of the work part whose bodies changed since they were made;
 * with 0, every flat pattern of the work part. Answers 0.
 *
 * The flat patterns themselves (smdflat_pattern.cpp). A flat pattern is
 * the unfolded sheet of a formed sheet-metal body (its owner): a sheet body
 * of one planar face, made by ZQ_FACE_unfold_sheet from a stationary face
 * of the owner, with the lines of the flat (line objects of the work part):
 * contour lines ("JQ_SMD_FP_CONTOUR"), bend tangent lines
 * ("JQ_SMD_FP_BENDTAN"), both marked by text attributes of those titles,
 * and bend lines (the centre line of each bend) carrying their bend's data.
 * Each bend's developed length is the value of a bend-allowance formula
 * with Radius (inner radius), Thickness and Angle (degrees) of the bend:
 * the formula of the sheet-metal feature that made the bend's face (its
 * own, FLANGE_ask_baf and the like), or the layout's formula for a bend no
 * such feature made; the layout's formula for every bend while the
 * layout's global_baf is set.
 *
 * SMDFLAT__initialize_layout / SMDFLAT__free_layout: a working record
 * (SMDFLAT_layout_t), empty (one SM_alloc block with its formula and name
 * texts; its lists are the library's own memory), and its release with its
 * lists. A new layout gives every line, no name, and the other settings of
 * a part's default preferences.
 * SMDFLAT_load_layout_from_prefs (part, layout): every setting from the
 * part's sheet-metal preferences: placement (SMDUTL_ask_def_fp_location),
 * the default formula (SMDUTL_ask_def_baf) and global_baf
 * (SMDUTL_ask_def_use_global_baf), the lines the flat is given from the
 * line switches (contour, tangent and centre lines), and the flat-pattern
 * preferences name, layer, chord and angle tolerances, auto update, grid
 * size, constraint, curve set, formblock lines, use of the formula and
 * several flat patterns.
 * SMDFLAT_fill_structure (face, uv, layout): 0 when `face` (an object) is a
 * planar face of a sheet of constant thickness (the stationary face, put
 * in as face entry of kind 0), else the host's code (nothing changed).
 * SMDFLAT_create_flat_pattern (body, a, b, layout, flat): unfolds `body`
 * from the layout's stationary face; a and b place the flat and must be 0
 * (the flat stays where the layout's placement puts it), else
 * SMDFLAT_ERR_BAD_PLACEMENT. *flat the flat sheet body, named with the
 * layout's name (none for ""), on the layout's layer with its lines, its
 * curved outline edges drawn as chords within the layout's tolerances.
 * Refused, nothing made: a grid size other than 0 (SMDFLAT_ERR_GRID), the
 * formula switched off (SMDFLAT_ERR_NO_BAF), a constraint or curve set
 * other than 0 (SMDFLAT_ERR_CONSTRAINT, SMDFLAT_ERR_CURVE_SET), formblock
 * lines switched on (SMDFLAT_ERR_FORMBLK: the host makes no forming
 * blocks), a layer outside 1 to 256 (SMDFLAT_ERR_LAYER), a name longer than
 * an object's (SMDFLAT_ERR_NAME), and, while several flat patterns are not
 * allowed, a body that has one (SMDFLAT_ERR_ONE_PER_BODY). Answers 0 or
 * the host's code, the model unchanged.
 * SMDFLAT_ask_structure (object, layout): the layout of the flat pattern
 * of `object` (its flat body or its owner): face entries (0 the stationary
 * face, 1 the flat's face, 2 each bend's face in the owner), added-curve
 * entries (the lines: kind 0 contour, 1 tangent, 2 bend line), placement,
 * formula, the flat's name, layer, tolerances and auto update (the other
 * settings as a new layout has them); SMDFLAT_ERR_NO_FLAT_PATTERN when it
 * has none (an owner with several: the first made).
 * SMDFLAT_update_flat_pattern (owner, flat, flag, layout): makes the flat
 * pattern *flat of `owner` (the owner body or the pattern's flat-pattern
 * table) again from the layout (new flat body and lines
 * in place of the old; *flat the new body); an empty formula or name, or
 * tolerances not above 0, keep the pattern's own (the name: the one the
 * old flat bears, which the model's update also carries over); refused as
 * at creation (but for a second pattern of the body). Answers 0 or the
 * host's code.
 * A flat pattern made with auto update off is left as it is by the model's
 * update and by SMDFLAT_update_all (1) until it is updated by this call
 * (or by SMDFLAT_update_all (0)); one whose owner is gone goes all the same.
 * SMDFLAT_delete_flat_pattern (flat): deletes the flat pattern with its
 * body and lines.
 * ES_has_bend_line_data (object): 1 for a bend line of a flat pattern.
 * ES_read_bend_line_data (line, radius, angle, thickness, developed, index,
 * face, flat): the bend's inner radius, angle (degrees), thickness,
 * developed length, its place among the flat's bends, its face in the
 * owner and the flat body; SMDFLAT_ERR_NO_BEND_DATA for another object. */
#ifndef HOST_APPS_SMD_SMDFLAT_H
#define HOST_APPS_SMD_SMDFLAT_H

#include "host/base/services/codes.h"

#define HOST_SMDFLAT_CODES(X)                                                                   \
    X(SMDFLAT_ERR_NO_FLAT_PATTERN, 1467001, "The object has no flat pattern")                   \
    X(SMDFLAT_ERR_NO_BEND_DATA, 1467002, "The object is no bend line of a flat pattern")        \
    X(SMDFLAT_ERR_BAD_PLACEMENT, 1467003, "The flat pattern cannot be placed as asked")                 \
    X(SMDFLAT_ERR_GRID, 1467004, "The flat pattern cannot be laid on a grid: its grid size must be 0")  \
    X(SMDFLAT_ERR_NO_BAF, 1467005, "The flat pattern develops its bends by a bend-allowance formula only") \
    X(SMDFLAT_ERR_CONSTRAINT, 1467006, "The flat pattern cannot be constrained: its constraint must be 0") \
    X(SMDFLAT_ERR_CURVE_SET, 1467007, "The flat pattern has one set of curves: its curve set must be 0")   \
    X(SMDFLAT_ERR_FORMBLK, 1467008, "The flat pattern cannot carry form-block lines: no forming blocks")   \
    X(SMDFLAT_ERR_ONE_PER_BODY, 1467009, "The body has a flat pattern and several are not allowed")        \
    X(SMDFLAT_ERR_LAYER, 1467010, "The flat pattern's layer is not one of 1 to 256")                       \
    X(SMDFLAT_ERR_NAME, 1467016, "The flat pattern's name is longer than 30 characters")

HOST_CODE_CONSTANTS(HOST_SMDFLAT_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define SMDFLAT_FORMULA_CHARS       256
#define SMDFLAT_NAME_CHARS          30  /* the longest name an object takes */
#define SMDFLAT_NAME_BUFFER         257 /* the layout's name text: a preference's name fits whole */

/* Flat-pattern tables: each flat pattern is kept in a table of the work
 * part (host/store/tables/tables.h) of type SMDFLAT_TABLE, bound to its
 * owner, made with the flat pattern and deleted with it. The table holds
 * two records, each of an integer (the record-type code) and an object:
 * SMDFLAT_RECORD_OWNER the owner body, SMDFLAT_RECORD_FLAT the flat body
 * (the flat's new body once the flat pattern is made again).
 * SMDFLAT_has_table_record (table, code): 1 when the table holds the record
 * of the code and its object is live, else 0; SMDFLAT_read_table_record
 * (table, code, start, count, objects) reads the record's object (start 1,
 * count 1: HOST_ERR_BAD_ARGUMENT for others or for a record the table does
 * not hold). A table that is no live table raises HOST_ERR_DEAD_TAG; a
 * table of another type holds no such record. */
#define SMDFLAT_TABLE         5
#define SMDFLAT_RECORD_OWNER  1648
#define SMDFLAT_RECORD_FLAT   1652

#define SMDFLAT_FACE_STATIONARY 0
#define SMDFLAT_FACE_FLAT       1
#define SMDFLAT_FACE_BEND       2
#define SMDFLAT_CURVE_CONTOUR   0
#define SMDFLAT_CURVE_TANGENT   1
#define SMDFLAT_CURVE_BEND      2

#define SMDFLAT_LINES_CONTOUR 1
#define SMDFLAT_LINES_TANGENT 2
#define SMDFLAT_LINES_BEND    4
#define SMDFLAT_LINES_ALL     7

typedef struct SMDFLAT_face_entry_s {
    int kind;
    unsigned int face;
} SMDFLAT_face_entry_t;

typedef struct SMDFLAT_curve_entry_s {
    unsigned int curve;
    int kind;
} SMDFLAT_curve_entry_t;

typedef struct SMDFLAT_layout_s {
    int n_faces;
    SMDFLAT_face_entry_t* faces;
    int n_curves;
    SMDFLAT_curve_entry_t* curves;
    int placement; /* 1: the flat in the stationary face's plane where it is; 0: laid in the absolute XY plane */
    char* baf;     /* the bend-allowance formula (SMDFLAT_FORMULA_CHARS bytes) */
    int cleared_1;
    int cleared_2;
    int lines;     /* the lines the flat is given: SMDFLAT_LINES_* bits */
    int global_baf; /* 1: the formula for every bend; 0: a bend made by a sheet-metal feature by the feature's own */
    /* From the part's flat-pattern preferences: */
    char* name;        /* the flat body's name (SMDFLAT_NAME_BUFFER bytes) */
    int layer;         /* the layer of the flat body and its lines */
    double chord_tol;  /* curved outline edges as chords within this of them */
    double angle_tol;  /* ... turning by at most this (degrees) from chord to chord */
    int auto_update;   /* 1: brought up to date by the model's update; 0: only when asked */
    /* Preferences this host refuses unless they hold these values (the
     * default): grid_size 0, constraint 0, curve_set 0, formblk_lines 0,
     * use_baf 1; mult_fp 0 refuses a second flat pattern of a body. */
    double grid_size;
    int constraint;
    int curve_set;
    int formblk_lines;
    int use_baf;
    int mult_fp;
} SMDFLAT_layout_t;

void SMDFLAT__initialize_layout(SMDFLAT_layout_t** layout);
void SMDFLAT__free_layout(SMDFLAT_layout_t* layout);
void SMDFLAT_load_layout_from_prefs(unsigned int part, SMDFLAT_layout_t* layout);
int SMDFLAT_fill_structure(unsigned int face, const double uv[2], SMDFLAT_layout_t* layout);
int SMDFLAT_create_flat_pattern(unsigned int body, int a, int b, SMDFLAT_layout_t* layout, unsigned int* flat);
int SMDFLAT_ask_structure(unsigned int object, SMDFLAT_layout_t* layout);
int SMDFLAT_update_flat_pattern(unsigned int owner, unsigned int* flat, int flag, SMDFLAT_layout_t* layout);
int SMDFLAT_delete_flat_pattern(unsigned int flat);
/* The flat patterns of the model in the order made: *n pairs {owner, flat
 * body} in *pairs (SM_alloc, null for none). */
void SMDFLAT_ask_flat_patterns(int* n, unsigned int** pairs);
int SMDFLAT_has_table_record(unsigned int table, int code);
void SMDFLAT_read_table_record(unsigned int table, int code, int start, int count, unsigned int* objects);
int ES_has_bend_line_data(unsigned int object);
int ES_read_bend_line_data(unsigned int line, double* radius, double* angle, double* thickness, double* developed,
                           int* index, unsigned int* face, unsigned int* flat);

void SMDFLAT_init_module(void);
void SMDFLAT_exit_module(void);
int SMDFLAT_update_all(int only_out_of_date);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::smdflat {
// How deep the library's init/exit pairs stand now.
int module_depth();
// The flat patterns of the model: {owner body, flat body}, in the order made.
struct Registered {
    unsigned int owner = 0;
    unsigned int flat = 0;
};
std::vector<Registered> flat_patterns();
}  // namespace host::smdflat
#endif

#endif

/* The host's solver runs: an analysis model written as an ANSYS or a
 * NASTRAN deck in the working directory, read back and solved by the
 * built-in solver, its results opened as a result model.
 *
 * The solver-run record and the case list are the caller's (the record
 * layouts below are shared with the interface library); the routines read
 * them and change nothing in them. */
#ifndef HOST_APPS_ANALYSIS_SF_EXPORT_H
#define HOST_APPS_ANALYSIS_SF_EXPORT_H

#include <stddef.h>

#include "host/base/services/codes.h"

/* The run's codes (the deck band). */
#define HOST_SF_EXPORT_CODES(X)                                                                                \
    X(SF_EXPORT_ERR_BAD_RUN, 1760144, "The solver run record or case list is not valid")                      \
    X(SF_EXPORT_ERR_WORK_DIR, 1760145, "The working directory could not be read or set")                      \
    X(SF_EXPORT_ERR_RESULTS, 1760146, "The solver's result file could not be opened as a result model")
HOST_CODE_CONSTANTS(HOST_SF_EXPORT_CODES);

#define SF_EXPORT_MAX_CASES  100
#define SF_EXPORT_CASE_BYTES 532
#define SF_EXPORT_NAME_BYTES 133
#define SF_EXPORT_WORK_DIR_BYTES 260

/* The solver-run record. Analysis type codes: 0 and 6 linear statics, 1
 * normal modes, 2 steady-state heat transfer, 5 heat then statics, 7
 * linear buckling. The built-in solver takes 0, 6 and 2. */
typedef struct SF_solver_run_s {
    int run_option;        /* 0 */
    int analysis_type;     /* 4 */
    int solver;            /* 8: 328 ANSYS, 0 NASTRAN */
    int one_12;            /* 12 */
    int number_of_modes;   /* 16 */
    int normal_modes;      /* 20 */
    int option;            /* 24 */
    int constant_28;       /* 28: 999 */
    double heat_value;     /* 32 */
    double modal_value_1;  /* 40 */
    int constant_48;       /* 48: 3 */
    int pad_52;
    double constant_56;    /* 56: 5.0 */
    int one_64;            /* 64 */
    int five_68;           /* 68 */
    double modal_value_2;  /* 72 */
    char pad_80[8];
    char prefix[257];      /* 88: ANSYS the result prefix, NASTRAN the file's name */
    char job_name[33];     /* 345 */
    char scratch_dir[270]; /* 378: NASTRAN */
    int zero_648;          /* 648 */
    char pad_652[20];
    int flags[9];          /* 672 .. 704, 680 (flags[2]) unused */
} SF_solver_run_t;

/* The case list: `count` cases, their names and tags; buffers of
 * SF_EXPORT_CASE_BYTES (buffer 0 "default lbc case", buffer 1 the case the
 * caller named). */
typedef struct SF_solver_cases_s {
    int zero[3];
    int count;
    char (*buffers)[SF_EXPORT_CASE_BYTES];
    int count_again;
    char names[SF_EXPORT_MAX_CASES][SF_EXPORT_NAME_BYTES];
    unsigned int tags[SF_EXPORT_MAX_CASES];
} SF_solver_cases_t;

#ifdef __cplusplus
static_assert(offsetof(SF_solver_run_t, heat_value) == 32 && offsetof(SF_solver_run_t, modal_value_2) == 72 &&
              offsetof(SF_solver_run_t, prefix) == 88 && offsetof(SF_solver_run_t, job_name) == 345 &&
              offsetof(SF_solver_run_t, scratch_dir) == 378 && offsetof(SF_solver_run_t, zero_648) == 648 &&
              offsetof(SF_solver_run_t, flags) == 672,
              "the solver-run record's layout");
static_assert(offsetof(SF_solver_cases_t, buffers) == 16 && offsetof(SF_solver_cases_t, count_again) == 24 &&
              offsetof(SF_solver_cases_t, names) == 28 && offsetof(SF_solver_cases_t, tags) == 13328,
              "the case list's layout");
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Writes the work part's analysis model for the listed cases as a deck
 * named after the job in the working directory ("<job>.inp" for ANSYS,
 * "<job>.dat" for NASTRAN), opened afterwards for reading as *unit (the
 * caller starts it at -1 and closes it with fm1400_ when the run raised).
 * mode 1 then runs: the deck read back is solved by the built-in solver
 * into "<job>.kxr" beside it, opened as a new result model (its number on
 * the host log), and the unit closed; mode 0 only writes. An analysis type
 * or element the built-in solver does not solve sets *failed to 1 with a
 * host log line saying an outside solver is needed (the deck stays).
 * The result model's tag joins the tag set. SFANSYS_analysis answers 1,
 * SFNAS_analysis 0; errors raise (SF_EXPORT_ERR_BAD_RUN for a record
 * without job name, more than 100 cases or a mode other than 0 and 1, the
 * deck's codes, the solver's). */
int SFANSYS_analysis(const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
                     unsigned char* failed, unsigned int tag_set);
int SFNAS_analysis(const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
                   unsigned char* failed, unsigned int tag_set);
/* What the last run of a format (0 ANSYS, 1 NASTRAN) was handed: copies
 * of the record, the case list and its first two case buffers (null
 * outputs passed over); 1 when there was a run, else 0. */
int SF_ask_last_solver_run(int format, SF_solver_run_t* run, SF_solver_cases_t* cases,
                           char buffers[2][SF_EXPORT_CASE_BYTES]);
/* The process's working directory (SF_EXPORT_WORK_DIR_BYTES bytes), and
 * setting it; SF_EXPORT_ERR_WORK_DIR raised on failure. */
void SFNAS_get_current_work_dir(char* directory);
void SFNAS_set_current_work_dir(const char* directory);
/* The part's result prefix: its file's name without directory and
 * extension ("" for a part without file), an SM_alloc'd text. */
void SFMOD__ask_result_prefix(unsigned int part, char** prefix);
/* The work part's load cases in creation order (SM_alloc'd, null when
 * none). */
void SFOM_locate_all_lbc_cases(int* count, unsigned int** cases);
/* 1 when the test answers true for some mesh recipe of the part (0: the
 * work part), in creation order; else 0. */
typedef int (*SFOM_recipe_test_fn)(unsigned int recipe, void* data);
int SFOM_traverse_mesh_recipes(unsigned int part, SFOM_recipe_test_fn test, void* data);
/* The material of the recipe's mesh (0 for none), and whether a material
 * is nonlinear (1) or not (0). */
unsigned int SFMAT_ask_material(unsigned int recipe);
int SFMAT_matl_is_nonlinear(unsigned int material);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

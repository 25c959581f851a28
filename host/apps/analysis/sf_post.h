/* The host's finite-element library: result files and the post-processing
 * service (SFPPM_ result models, SFPPR_ results, SFPPG_ the module).
 *
 * ---- The result file ----
 * A text file, one record a line, fields separated by single spaces, every
 * number in C locale (reals as %.17g, so they read back exactly):
 *
 *   KXSFRES 1                         the signature and the format version
 *   job <name>                        the job name (rest of the line)
 *   analysis <statics|heat>
 *   cases <n>                         then n lines:
 *   case <id> <iterations> <name>     id 1 and up, ascending; iterations 1
 *                                     for statics and heat; the name is the
 *                                     rest of the line (may be empty)
 *   results <n>                       then n result sets, each:
 *   set <case> <iter> <quantity> <location> <kind> <count>
 *                                     the result type is the three-field
 *                                     record {quantity, location, kind};
 *                                     then <count> lines:
 *   <id> <v1> ... <vm>                a node or element id (ascending, above
 *                                     0) and the m stored components of the
 *                                     kind (scalar 1, vector 3, tensor 6)
 *   end
 *
 * Quantities (SF_RES_...): 1 displacement (nodes, vector: X Y Z), 2 stress
 * (elements, tensor: XX YY ZZ XY YZ ZX), 3 temperature (nodes, scalar), 4
 * heat flux (elements, vector). Locations: 0 nodes, 1 elements. Kinds: 0
 * scalar, 1 vector, 2 tensor. Components a query may name: the stored ones
 * from 0, then the derived one: a vector's magnitude (3), a tensor's von
 * Mises stress (6). A scalar has component 0 only.
 *
 * The reader refuses, with SF_POST_ERR_CORRUPT naming the line, anything
 * else: a wrong signature or version, a missing or unknown record, counts
 * that do not match, a number that does not read or is not finite, ids
 * not ascending, a set of a case or iteration the file does not list, a
 * type record whose location or kind is not the quantity's, two sets of
 * one case, iteration and quantity, or text after "end".
 *
 * ---- Result models ----
 * A result model is a result file read into memory under a model number
 * (above 0) chosen by the caller (SFPPM_open_model) or handed out
 * (SFPPM_initialize_model reserves the next free number; the model is
 * filled by opening a file under it). Result models are session state:
 * they are not part of any part and undo does not take them back.
 *
 * Each model has a current state (SFPPR_set_result_state): case,
 * iteration, component, coordinate system, result type and scale. The
 * value queries answer in that state: values by id (every component,
 * vectors and tensors turned into the state's coordinate system, then
 * scaled), and extremes of the state's component with their ids.
 *
 * Coordinate systems of a model: 0 is the absolute one; 1 to 9 are the
 * caller's, each an origin, an X axis and a vector in the XY plane
 * (SFPPR_set_coord_sys_values; the axes are made orthonormal, Y from the
 * given vector by taking out its X part). A vector result v is given in a
 * system with axes X, Y, Z as (X.v, Y.v, Z.v); a tensor S as R S R^T with
 * the axes as the rows of R; scalars and the derived components do not
 * change.
 *
 * The SFPPR_ queries answer a status: 0, or a code of the list below;
 * they raise only for null outputs (HOST_ERR_NULL_ARGUMENT). */
#ifndef HOST_APPS_ANALYSIS_SF_POST_H
#define HOST_APPS_ANALYSIS_SF_POST_H

#include "host/base/services/codes.h"

#define HOST_SF_SOLVE_CODES(X)                                                                                       \
    X(SF_SOLVE_ERR_SINGULAR, 1760150, "The system is singular: the model is not held against rigid motion")          \
    X(SF_SOLVE_ERR_BAD_MODEL, 1760151, "The deck model names a node, material or case it does not hold")             \
    X(SF_SOLVE_ERR_BAD_MATERIAL, 1760152, "A material's constants do not allow the analysis")                        \
    X(SF_SOLVE_ERR_BAD_ELEMENT, 1760153, "An element is degenerate or turned inside out")                            \
    X(SF_SOLVE_ERR_WRITE, 1760154, "The result file cannot be written")                                              \
    X(SF_POST_ERR_CORRUPT, 1760155, "The result file is corrupt or is no result file")                               \
    X(SF_POST_ERR_READ, 1760156, "The result file cannot be read")                                                   \
    X(SF_POST_ERR_NO_MODEL, 1760157, "The model number names no result model")                                       \
    X(SF_POST_ERR_BAD_NUMBER, 1760158, "The model number is not above 0, or it is taken")                            \
    X(SF_POST_ERR_BAD_CASE, 1760159, "The result model holds no such case or iteration")                             \
    X(SF_POST_ERR_BAD_TYPE, 1760160, "The result model holds no such result type in that case")                      \
    X(SF_POST_ERR_BAD_COMPONENT, 1760161, "The component is not one of the result type")                             \
    X(SF_POST_ERR_BAD_CSYS, 1760162, "The coordinate system is not one of the model's, or its axes are dependent")   \
    X(SF_POST_ERR_NO_ID, 1760163, "The result holds no value at that id")                                            \
    X(SF_POST_ERR_BAD_OPTION, 1760164, "An option of the post-processing routine lies outside its range")            \
    X(SF_POST_ERR_NOT_STARTED, 1760165, "The post-processing module is not started")                                 \
    X(SF_POST_ERR_NO_STATE, 1760166, "The result model has no result state set")
HOST_CODE_CONSTANTS(HOST_SF_SOLVE_CODES);

#define SF_RES_DISPLACEMENT 1
#define SF_RES_STRESS       2
#define SF_RES_TEMPERATURE  3
#define SF_RES_HEAT_FLUX    4
#define SF_RES_AT_NODES     0
#define SF_RES_AT_ELEMENTS  1
#define SF_RES_SCALAR       0
#define SF_RES_VECTOR       1
#define SF_RES_TENSOR       2
#define SF_POST_NAME_BUFSIZE 133   /* translated names */
#define SF_POST_FILE_BUFSIZE 1025  /* file names (at most 1024 characters) */
#define SF_POST_MAX_CSYS     9
#define SF_POST_MAX_COMPS    7

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The result type record, passed by value. */
typedef struct SFPPR_result_type_s {
    int quantity;
    int location;
    int kind;
} SFPPR_result_type_t;

/* ---- The module ---- */
/* Starts the module (again: nothing); 0. */
int SFPPM_init_module(void);
/* Closes every result model and stops the module. */
void SFPPG_term_module(void);
/* The open model numbers, ascending (*numbers from SM_alloc, null when
 * none); 0, or SF_POST_ERR_NOT_STARTED. */
int SFPPM__ask_all_model_nums(int* count, int** numbers);
/* Reserves the next free model number (above every number in use) under
 * a title (at most 132 characters; null for none); 0 or a code. */
int SFPPM_initialize_model(const char* title, int* model_number);
/* Opens the result file as the result model of `model_number` (above 0).
 * replace 0: a number holding a model is refused (SF_POST_ERR_BAD_NUMBER);
 * 1: that model is closed first. *n_cases the file's case count. A file
 * that does not read leaves the number as it was. 0 or a code. */
int SFPPM_open_model(int model_number, const char* result_file, int replace, int* n_cases);
/* Closes the model (a reserved number is released); 0 or a code. */
int SFPPM_close_model(int model_number);
/* The result model of a model number: 0 and *model, or
 * SF_POST_ERR_NOT_STARTED / SF_POST_ERR_NO_MODEL (and *model 0). */
int SFPPM_ask_result_num(int model_number, unsigned int* model);

/* ---- Queries of a result model ---- */
/* The case ids ascending (*cases from SM_alloc). */
int SFPPR_ask_result_cases(unsigned int model, int* count, int** cases);
/* The iterations of a case (1 to n; *iters from SM_alloc). */
int SFPPR_ask_result_iters(unsigned int model, int case_id, int* count, int** iters);
/* The result types of a case and iteration (*types from SM_alloc). */
int SFPPR_ask_result_types(unsigned int model, int case_id, int iter, int* count, SFPPR_result_type_t** types);
/* The components of a type there: their numbers (*comps from SM_alloc). */
int SFPPR_ask_result_comps(unsigned int model, int case_id, int iter, SFPPR_result_type_t type, int* count,
                           int** comps);
/* The current state (SF_POST_ERR_NO_STATE before one is set). */
int SFPPR_ask_result_state(unsigned int model, int* case_id, int* iter, int* component, int* csys,
                           SFPPR_result_type_t* type, double* scale, int* n_ids, int* n_comps);
/* Sets the current state: every argument checked before anything
 * changes; scale finite and not 0. *n_ids the ids holding values, *n_comps
 * the type's component count (derived one included). */
int SFPPR_set_result_state(unsigned int model, int case_id, int iter, int component, int csys,
                           SFPPR_result_type_t type, double scale, int* n_ids, int* n_comps);
/* The least and greatest value of the state's component (in its system,
 * scaled) and how many ids hold one. */
int SFPPR_ask_extreme_results(unsigned int model, double* min_value, double* max_value, int* n_values);
/* The same and the ids where they lie (the lowest id on a tie);
 * reserved_a and reserved_b must be 0 (SF_POST_ERR_BAD_OPTION). */
int SFPPR_ask_extreme_id_results(unsigned int model, double* min_value, double* max_value, int* n_values,
                                 int reserved_a, int reserved_b, int* min_id, int* max_id);
/* Every component at an id (values[SF_POST_MAX_COMPS]), in the state. */
int SFPPR_ask_id_result(unsigned int model, int id, double values[], int* n_values);
/* *valid 1 when the state names a result holding values, else 0. */
int SFPPR_is_result_valid(unsigned int model, int* valid);
/* The file the model was read from, into name[SF_POST_FILE_BUFSIZE]. */
int SFPPR_ask_result_file_name(unsigned int model, char name[]);
/* *absolute 1 when the state's coordinate system is the absolute one. */
int SFPPR_is_coord_sys_absolute_rec(unsigned int model, int* absolute);
/* A coordinate system's origin, X and Y axes (0: the absolute one). */
int SFPPR_ask_coord_sys_values(unsigned int model, int csys, double origin[3], double x_axis[3], double y_axis[3]);
/* Defines system 1 to 9 of the model (see above); 0 is refused. */
int SFPPR_set_coord_sys_values(unsigned int model, int csys, const double origin[3], const double x_axis[3],
                               const double xy_vector[3]);
/* The model's systems, 0 first (*numbers from SM_alloc). */
int SFPPR_ask_coord_syss(unsigned int model, int* count, int** numbers);
/* A case's name into name[SF_POST_NAME_BUFSIZE] and its iteration count. */
int SFPPR_ask_result_case_trn(unsigned int model, int case_id, char name[], int* n_iters);
/* An iteration's name ("Static Step 1", "Steady State 1") into name[]. */
int SFPPR_ask_result_iter_trn(unsigned int model, int case_id, int iter, char name[]);
/* ---- Names without a model ---- */
/* A result type's name ("Displacement - Nodal", ...). */
int SFPPR_ask_result_type_trn(SFPPR_result_type_t type, char name[]);
/* A component's name ("X", "Magnitude", "Von Mises", ...) of a kind. */
int SFPPR_ask_result_comp_trn(int kind, int component, char name[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::analysis {

struct ResultCase {
    int id = 0;
    int iterations = 1;
    std::string name;
};
struct ResultSet {
    int case_id = 0, iter = 1;
    int quantity = 0, location = 0, kind = 0;
    std::vector<int> ids;        // ascending
    std::vector<double> values;  // ids.size() x stored components
};
struct ResultData {
    std::string job;
    std::string analysis;  // "statics" or "heat"
    std::vector<ResultCase> cases;
    std::vector<ResultSet> sets;
};
// Stored components of a kind (1, 3, 6), and the components a query may
// name (the derived one included: 1, 4, 7); 0 for no kind.
int result_stored_components(int kind);
int result_components(int kind);
// The location and kind of a quantity (false for no quantity).
bool result_quantity_shape(int quantity, int& location, int& kind);
// The text of a result file, and a text read back (raises
// SF_POST_ERR_CORRUPT naming the line for anything malformed).
std::string result_text(const ResultData& data);
ResultData parse_result_text(const std::string& text);
// Writes (SF_SOLVE_ERR_WRITE) and reads (SF_POST_ERR_READ, then as
// parse_result_text) a result file.
void write_result_file(const ResultData& data, const std::string& path);
ResultData read_result_file(const std::string& path);

}  // namespace host::analysis
#endif

#endif

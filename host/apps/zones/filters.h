/* Filters: conditions that pick objects of an assembly.
 *
 * A filter is an object of class FILTER_filter_c of its part with two
 * texts of at most 132 characters: the first its condition, the second its
 * description. The condition is a formula of the expression language
 * (host/model/expr: its functions and constants, the operators of
 * comparison, && and ||) that reads the object's variables:
 *   type, subtype, layer        every object;
 *   volume, area                a body or part occurrence (its bodies and
 *                               those below it, where they stand in the
 *                               displayed part, in its units);
 *   xmin, xmax, ymin, ymax, zmin, zmax  the box of the same bodies;
 * and the function name("PATTERN"): 1 when the object's name matches the
 * pattern (* any characters, ? one; letters of either case), else 0. A
 * part occurrence's name is its instance's, else its part's file name
 * without directory and extension. A condition whose value is not 0 picks
 * the object.
 *
 * Compiling reads the formula once; the compiled form is held by the
 * filter (FILTER_ask_filter_filter) until its condition changes, and every
 * evaluation uses it. Evaluating a compiled form against an object that
 * has not all of its variables raises FLTR_ERR_UNKNOWN_VARIABLE.
 *
 * Filters are saved with their part (section "FLTR") and follow undo.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, a tag of another class
 * HOST_ERR_WRONG_CLASS, a null text HOST_ERR_NULL_ARGUMENT, a text over
 * 132 characters FLTR_ERR_TEXT_TOO_LONG; nothing is made or changed then. */
#ifndef HOST_APPS_ZONES_FILTERS_H
#define HOST_APPS_ZONES_FILTERS_H

#include "host/base/services/codes.h"

#define FILTER_CLASS_NAME     "FILTER_filter_c"
#define FLTR_MAX_TEXT_CHARS   132

#define HOST_FILTER_CODES(X)                                                                     \
    X(FLTR_ERR_TEXT_TOO_LONG, 1415004, "A filter text holds at most 132 characters")              \
    X(FLTR_ERR_UNKNOWN_VARIABLE, 1415005, "The filter reads a variable the object does not have")
HOST_CODE_CONSTANTS(HOST_FILTER_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct FILTER_compiled_s FILTER_compiled_t; /* a compiled condition */
typedef struct FILTER_environment_s FILTER_environment_t;

/* A filter of the part with its condition and description. Answers 0. */
int FLTR_create(unsigned int part, const char* condition, const char* description, unsigned int* filter);
/* New texts; the compiled form is dropped. Answers 0. */
int FLTR_edit(unsigned int filter, const char* condition, const char* description);
/* Both texts (SM_alloc). */
void FLTR_ask_filter(unsigned int filter, char** condition, char** description);
/* The condition (SM_alloc). */
char* FLTR_ask_buff_string(unsigned int filter);
/* The environment filters are compiled and evaluated in. */
FILTER_environment_t* FLTR_ask_environment(void);
/* The compiled form the filter holds; null for none. */
FILTER_compiled_t* FILTER_ask_filter_filter(unsigned int filter);
/* Compiles the text for the filter, which holds the form from then on;
 * null when it does not compile, with *message (SM_alloc) and *position
 * (the character where reading stopped, from 0). */
FILTER_compiled_t* FILTER_compile(unsigned int filter, const char* text, char** message, int* position,
                                  FILTER_environment_t* environment);
/* *result 1 when the condition picks the object, else 0. Answers 0. */
int FILTER_evaluate(FILTER_compiled_t* compiled, unsigned int object, const unsigned int* filter, int* result,
                    FILTER_environment_t* environment);
/* The number of compilations so far (the filters' work, for tests). */
int FILTER_ask_compile_count(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

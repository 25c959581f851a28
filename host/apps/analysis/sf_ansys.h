/* The host's finite-element library: the ANSYS meshers' parameters and
 * recipes, and the tetrahedral mesher (SFATM) of the host.
 *
 * Both make mesh recipes of the work part (sf_mesh.h: create_recipe) and
 * mesh them (update_mesh). A recipe keeps the mesher that made it
 * ("ANSYS_2D", "ANSYS_3D" or "TET") and that mesher's parameter record as
 * given, which the ask routines hand back.
 *
 * The ANSYS record (SF_ANSYS_parms_t, the library's KX_SF_ansys_parms_t
 * byte for byte): the element descriptor of an analysis language
 * (sf_lang.h) whose element type gives the recipe's element type, its
 * dimension (which must be the record's: 2 shells on faces, 3 tetrahedra in
 * solid bodies) and its nodes (3 or 4 for shells: 4 asks quadrilaterals on
 * four-sided planar faces; 4 or 10 for tetrahedra). The element size is
 * element_size when above 0; else, of the longest extent L of the
 * bounding box of the objects meshed, relative x L (dimension 2, relative
 * in (0, 1]) or L / divisions (dimension 3, divisions 1 to 1000). The three
 * factors must lie in their ranges (area transition 1.3 to 4.0, area
 * expansion 0.4 to 4.0, volume expansion 0.3 to 4.0); the meshes are
 * uniform, which meets any grading bound. Of dimension 3 the fields a4, a8
 * and a9 must be 0. The option_ and pad_ fields are not read.
 *
 * The tetrahedral mesher's table: the codes 1760000 to 1760009 are its own
 * (SFATM_init_error_table registers their texts as a band of the error
 * service); the library's other lists start at 1760010.
 *
 * The error-message option of the ANSYS mesher ('Y' or 'N', initially
 * 'N', kept for the process and reset with the host): with 'Y' a failed
 * SF_ANSYS_update_mesh writes "ANSYS mesher: <text>\n" on standard error. */
#ifndef HOST_APPS_ANALYSIS_SF_ANSYS_H
#define HOST_APPS_ANALYSIS_SF_ANSYS_H

#include "host/base/services/codes.h"

#define HOST_SF_ANSYS_CODES(X)                                                                                    \
    X(SF_ANSYS_ERR_BAD_ELEMENT, 1760070, "The element descriptor names no element type the mesher makes")         \
    X(SF_ANSYS_ERR_BAD_DIMENSION, 1760071, "The mesh dimension is not 2 or 3, or not that of the element type")   \
    X(SF_ANSYS_ERR_BAD_SIZE, 1760072, "The element size of the mesh parameters is not valid")                     \
    X(SF_ANSYS_ERR_BAD_FACTOR, 1760073, "A transition or expansion factor lies outside its range")                \
    X(SF_ANSYS_ERR_NOT_ZERO, 1760074, "A mesh parameter the tetrahedral mesher does not use is not 0")            \
    X(SF_ANSYS_ERR_OTHER_MESHER, 1760075, "The mesh recipe was made by another mesher")                           \
    X(SF_ANSYS_ERR_BAD_OPTION, 1760076, "The error-message option is neither 'Y' nor 'N'")                        \
    X(SFATM_ERR_BAD_PARMS, 1760077, "The tetrahedral parameters need a size above 0 and 4 or 10 nodes")
HOST_CODE_CONSTANTS(HOST_SF_ANSYS_CODES);

/* The tetrahedral mesher's own codes (their texts are its table's). */
#define SFATM_ERR_UNDO_FAILED 1760000
#define SFATM_ERR_UPDATE_FAILED 1760002
#define SFATM_ERR_NO_MESH 1760003
#define SFATM_ERR_BASE 1760000
#define SFATM_ERR_RANGE 10

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SF_ANSYS_parms_s {
    unsigned int element;
    int dimension;
    int pad_8;
    int option_12;
    int option_16;
    int pad_20;
    union {
        struct {
            int divisions;
            int a4;
        } counts;
        double relative;
    } size;
    double area_transition;
    double element_size;
    double pad_48;
    double area_expansion;
    double pad_64[2];
    double volume_expansion;
    double pad_88[2];
    double option_104;
    double pad_112[2];
    int option_128;
    int pad_132;
    int a8;
    int a9;
    int option_144[3];
    int option_156[2];
    int pad_164;
} SF_ANSYS_parms_t;

typedef struct SFATM_parms_s {
    double element_size;
    int nodes_per_element;
    int pad_12;
} SFATM_parms_t;

/* Every routine raises HOST_ERR_NULL_ARGUMENT for a null pointer it needs. */

/* Fills the record for the element code (13 and 14: tetrahedra of 4 and 10
 * nodes, dimension 3, 10 divisions; any other: shells, dimension 2,
 * relative size 0.2): descriptor 0, absolute size 0, factors 1.3, 1.0 and
 * 1.0, the options as documented. */
void SF_ANSYS_initialize_mesh_parms(int element_code, SF_ANSYS_parms_t* record);
/* 0, or the code of the first rule the record breaks (1760070 to
 * 1760074). Changes nothing. */
int SF_ANSYS_validate_mesh_parms(const SF_ANSYS_parms_t* record);
/* Makes a recipe of the work part from the record (validated: its code is
 * raised) for the objects; `a` and `b` must be 0 (HOST_ERR_BAD_ARGUMENT).
 * Answers 0, making nothing, when no object is of the dimension's kind (a
 * face for 2, a solid body for 3) or count is below 1; raises as
 * create_recipe does for the others. */
unsigned int SF_ANSYS_create_mesh_recipe(const SF_ANSYS_parms_t* record, int a, int b, int count,
                                         const unsigned int* objects);
/* Meshes the recipe: 0, or the code of the failure (the recipe and its
 * earlier mesh left as they were; the text on standard error with the
 * option 'Y'). */
int SF_ANSYS_update_mesh(unsigned int recipe);
/* The record of a recipe made by an ANSYS mesher (SF_ANSYS_ERR_OTHER_MESHER
 * for another; HOST_ERR_BAD_ARGUMENT for no recipe). */
void SF_ANSYS_ask_mesh_parms(unsigned int recipe, SF_ANSYS_parms_t* record);
/* The error-message option; a byte other than 'Y' or 'N' raises
 * SF_ANSYS_ERR_BAD_OPTION. */
void SF_ANSYS_set_err_msg_opt(char option);
char SF_ANSYS_ask_err_msg_opt(void);

/* Registers the tetrahedral mesher's table (band 1760000, range 10). */
void SFATM_init_error_table(void);
/* Installs (counted) and cancels the mesher's handler: while one is
 * installed, a failure of the mesher in SFATM_update_mesh is answered as
 * its status, else it is raised. */
void SFATM_set_error_handler(void);
void SFATM_cancel_error_handler(void);
/* Makes a recipe of the work part for the solid bodies with the parameters
 * (SFATM_ERR_BAD_PARMS); 0 when no object is a solid body or count is
 * below 1. */
unsigned int SFATM_process_objects(int count, const unsigned int* objects, const SFATM_parms_t* parms);
/* Meshes the recipe: 0 or the mesher's code (see the handler). */
int SFATM_update_mesh(unsigned int recipe);
/* The parameters of a recipe made by the tetrahedral mesher
 * (SF_ANSYS_ERR_OTHER_MESHER for another). */
void SFATM_ask_parameters(unsigned int recipe, SFATM_parms_t* record);

/* The base element names of the current language, with a descriptor each
 * (SFOM_LANG_ask_base_elem_names of the work part's current language). */
int SFQM_ask_base_elem_names(int* count, char*** names, unsigned int** descriptors);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::analysis {
// Handlers of the tetrahedral mesher installed now (tests).
int atm_handlers();
}  // namespace host::analysis
#endif

#endif

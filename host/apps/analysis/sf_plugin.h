/* The host's finite-element library: meshers that plug-in libraries bring.
 *
 * Registry. A plug-in library (loaded by LDR_load_image,
 * host/platform/system/loader.h) registers its mesher from its entry
 * routine under the name of the recipes it meshes
 * (SF_PLUGIN_register_mesher): "VKI_TET" (the library "vkimtk": tetrahedra
 * in solid bodies) and "MSC_2D" ("mscmtk": plane meshes on faces). The
 * registry is host state: a host reset forgets it (the libraries stay
 * loaded in the process; loading one again registers its mesher again).
 * While no mesher of a name is registered, the creation and the update of
 * its recipes raise SF_PLUGIN_ERR_VKI_NOT_LOADED / SF_PLUGIN_ERR_MSC_NOT_LOADED.
 * A registered mesher meshes a recipe through SF_PLUGIN_run_host_mesher:
 * the plug-ins are thin, the meshing itself is the host's (sf_mesh.h:
 * update_mesh: shells on faces, tetrahedra in solid bodies).
 *
 * MSC plane meshes (SF_ATM2D_): the record SF_ATM2D_parms_t (the library's
 * KX_SF_msc_parms_t byte for byte): the element size (above 0, finite) and
 * the sides of the elements, 3 (triangles: the current language's 3-node
 * shell) or 4 (quadrilaterals on four-sided planar faces, triangles
 * elsewhere: its 4-node shell); pad_12 is not read. Anything else raises
 * SF_PLUGIN_ERR_BAD_MSC_PARMS.
 *
 * VKI tetrahedral meshes (SFVKI_): the record SFVKI_parms_t: kind 2
 * (tetrahedra, the only kind), the element size (above 0, finite), the
 * sizing 1 (a uniform element size, the only sizing), the growth limit in
 * percent between neighbouring elements (0 or more: the meshes are
 * uniform, which meets any limit) and the nodes of an element (4 or 10).
 * Anything else raises SF_PLUGIN_ERR_BAD_VKI_PARMS. The element type is the
 * current language's tetrahedron of the nodes.
 *
 * Both creators make a recipe of the work part for the objects (sf_mesh.h:
 * create_recipe, with the mesher's name and its record as bytes); they
 * answer 0, making nothing, when count is below 1 or no object is of the
 * kind (a face for MSC, a solid body for VKI). The updates answer 0 or a
 * code: the MSC update raises a mesher failure; the VKI update answers it
 * as its status while the tetrahedral mesher's handler is installed
 * (sf_ansys.h: SFATM_set_error_handler), else raises it. A recipe of
 * another mesher raises SF_PLUGIN_ERR_OTHER_MESHER.
 *
 * The default 3-D library: SFPPG_set_default_3d_library(0) selects the
 * host's default 3-D library, SF_PLUGIN_DEFAULT_3D_LIBRARY ("vdmmtk"), and
 * answers its name; another choice raises SF_PLUGIN_ERR_BAD_CHOICE. The
 * selection is kept until the host is reset (SFPPG_ask_3d_library: "" for
 * none selected). No library of that name is built with the host.
 *
 * Null pointers that a routine needs raise HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ANALYSIS_SF_PLUGIN_H
#define HOST_APPS_ANALYSIS_SF_PLUGIN_H

#include "host/base/services/codes.h"

#define HOST_SF_PLUGIN_CODES(X)                                                                                   \
    X(SF_PLUGIN_ERR_VKI_NOT_LOADED, 1760190, "The VKI tetrahedral mesher's plug-in library is not loaded")        \
    X(SF_PLUGIN_ERR_MSC_NOT_LOADED, 1760191, "The MSC plane mesher's plug-in library is not loaded")              \
    X(SF_PLUGIN_ERR_BAD_MESHER, 1760192, "The plug-in mesher has no name, too long a name or no routine")         \
    X(SF_PLUGIN_ERR_BAD_MSC_PARMS, 1760193, "The plane mesher needs a size above 0 and elements of 3 or 4 sides") \
    X(SF_PLUGIN_ERR_BAD_VKI_PARMS, 1760194,                                                                       \
      "The VKI record needs kind 2, a size above 0, sizing 1, a growth limit of 0 or more and 4 or 10 nodes")     \
    X(SF_PLUGIN_ERR_OTHER_MESHER, 1760195, "The mesh recipe was not made by the plug-in mesher")                  \
    X(SF_PLUGIN_ERR_NO_ELEMENT, 1760196, "The current language has no element type the plug-in mesher makes")     \
    X(SF_PLUGIN_ERR_BAD_CHOICE, 1760197, "No 3-D library is known by that choice")
HOST_CODE_CONSTANTS(HOST_SF_PLUGIN_CODES);

#define SF_PLUGIN_VKI_MESHER         "VKI_TET"
#define SF_PLUGIN_MSC_MESHER         "MSC_2D"
#define SF_PLUGIN_NAME_MAX           32
#define SF_PLUGIN_DEFAULT_3D_LIBRARY "vdmmtk"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef int (*SF_PLUGIN_mesher_t)(unsigned int recipe);

typedef struct SF_ATM2D_parms_s {
    double element_size;
    int element_sides;
    int pad_12;
} SF_ATM2D_parms_t;

typedef struct SFVKI_parms_s {
    int kind;              /* 0 */
    double element_size;   /* 8 */
    int sizing;            /* 16 */
    double growth_limit;   /* 24 */
    int nodes_per_element; /* 32 */
} SFVKI_parms_t;

/* Registers (replaces) the mesher of the name: 0, or SF_PLUGIN_ERR_BAD_MESHER
 * for a null or empty name, one longer than SF_PLUGIN_NAME_MAX, or a null
 * routine (nothing registered). */
int SF_PLUGIN_register_mesher(const char* name, SF_PLUGIN_mesher_t mesh);
/* 1 when a mesher of the name is registered, else 0. */
int SF_PLUGIN_ask_mesher_registered(const char* name);
/* Meshes the recipe with the host's mesher of its dimension; answers 0,
 * raises a failure (the recipe and its earlier mesh as they were). */
int SF_PLUGIN_run_host_mesher(unsigned int recipe);

/* `a` and `b` must be 0 (HOST_ERR_BAD_ARGUMENT). */
unsigned int SF_ATM2D_create_mesh_recipe(const SF_ATM2D_parms_t* parms, int a, int b, int count,
                                         const unsigned int* objects);
int SF_ATM2D_update_mesh(unsigned int recipe);
unsigned int SFVKI_process_objects(int count, const unsigned int* objects, const SFVKI_parms_t* parms);
int SFVKI_update_mesh(unsigned int recipe);

const char* SFPPG_set_default_3d_library(int choice);
const char* SFPPG_ask_3d_library(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

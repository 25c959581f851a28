/* Plug-in mesher libraries of the finite-element system, and the plane
 * (MSC) and tetrahedral (VKI) meshes their meshers make.
 *
 * Loaders. Each loads one library by its bare name through the host's
 * loader: the file lib<name>.so of the host's plug-in directories (those of
 * the environment variable KX_PLUGIN_PATH, colon-separated, when it is set;
 * else lib/kx/plugins beside the host's library). Each needs the interface
 * initialised (1105000), arms no error frame, and answers 0 when the
 * library was loaded and 1 when not (1 is no code of a message band; the
 * call has no other effect). Loading a library that is loaded already
 * counts one more load. The libraries and their names:
 *     KX_SF_load_vki_mesh_lib    "vkimtk"    the VKI tetrahedral mesher
 *     KX_SF_load_msc_mesh_lib    "mscmtk"    the MSC plane mesher
 *     KX_SF_load_ansys_mesh_lib  "ansysmtk"
 *     KX_SF_load_hypopt_lib      "hyperopt"
 *     KX_SF_load_vdm_lib         the host's default 3-D library, "vdmmtk"
 *     KX_SF_load_adams_lib       "adams"
 * Only "vkimtk" and "mscmtk" are built with the system; the others answer 1
 * unless a library of that name is put in a plug-in directory.
 *
 * Meshes. KX_SF_create_msc2d_mesh meshes faces with the MSC plane mesher,
 * KX_SF_create_vki_tet_mesh solid bodies with the VKI tetrahedral mesher;
 * each needs its library loaded first (else the host's 1760191 / 1760190)
 * and makes its mesh recipe (*mesh) and mesh as one undo step: a failure
 * leaves no recipe, no mesh and no undo mark. A count below 1 or no object
 * array answers 1765008 ("No geometry found to mesh.") and makes nothing;
 * no object of the mesher's kind (a face, a solid body) 1760003; a failed
 * update 1760002 (VKI) or the mesher's code (MSC); a failure of the undo
 * service answers that service's code. The records' values are checked by
 * the host (1760193 MSC, 1760194 VKI). */
#ifndef KX_SF_PLUGIN_H
#define KX_SF_PLUGIN_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* The MSC plane mesher's parameters: the element size in millimetres
 * (above 0: no element edge is longer) and the sides of the elements, 3
 * (triangles, the current language's 3-node shell) or 4 (quadrilaterals on
 * four-sided planar faces, triangles elsewhere: its 4-node shell). */
typedef struct KX_SF_msc_parms_s {
    double element_size;
    int element_sides;
    int pad_12; /* not read */
} KX_SF_msc_parms_t;

/* The VKI tetrahedral mesher's parameters: the element size in millimetres
 * (byte 8, above 0) and the nodes of an element (byte 32: 4 or 10, the
 * current language's tetrahedron of the nodes); the pads are not read. */
typedef struct KX_SF_vki_parms_s {
    int pad_0[2];
    double element_size;
    int pad_16[4];
    int nodes_per_element;
    int pad_36;
} KX_SF_vki_parms_t;

KXAPI int KX_SF_load_vki_mesh_lib(void);
KXAPI int KX_SF_load_msc_mesh_lib(void);
KXAPI int KX_SF_load_ansys_mesh_lib(void);
KXAPI int KX_SF_load_hypopt_lib(void);
KXAPI int KX_SF_load_vdm_lib(void);
KXAPI int KX_SF_load_adams_lib(void);

KXAPI int KX_SF_create_msc2d_mesh(int count, const tag* objects, const KX_SF_msc_parms_t* parms, tag* mesh);
KXAPI int KX_SF_create_vki_tet_mesh(int count, const tag* objects, const KX_SF_vki_parms_t* parms, tag* mesh);

KX_END_DECLS

#endif

/* Assemblies: components, their placements, the work part and the work
 * occurrence. */
#ifndef KX_ASSEM_H
#define KX_ASSEM_H

#include "kx_part.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Reference-set and instance names hold at most this many characters. */
#define KX_ASSEM_MAX_NAME_CHARS 30

/* The work part; NULL_TAG when there is none, when the session is not open
 * or when the host fails. */
KXAPI tag KX_ASSEM_ask_work_part(void);

/* Placement: origin (3 doubles) and orientation, the X then the Y
 * direction (6 doubles, any length). The component transform (16 doubles,
 * row-major) has the X, Y, Z axes as the columns of its rotation block,
 * the origin in elements 3, 7, 11 and 1 in element 15. */

/* Adds the part of the file (opened quietly when not loaded; its report
 * in *status) to the parent as a component; a reference-set name places
 * the set's frame at the placement. -1 for a null or empty part name. */
KXAPI int KX_ASSEM_add_part_to_assembly(tag parent, const char* part_name, const char* refset_name,
                                        const char* instance_name, const double origin[3],
                                        const double orientation[6], int option, tag* instance,
                                        load_status* status);
/* Makes a new part file from the objects (they move into it) and adds it
 * as a component. units: 1 metric, 2 English. */
KXAPI int KX_ASSEM_create_component_part(tag assembly, const char* file_name, const char* refset_name,
                                         const char* instance_name, int units, int option, const double origin[3],
                                         const double orientation[6], int count, const tag* objects,
                                         tag* instance);
/* The component's part file name (a buffer of 256 bytes or more), its
 * reference-set and instance names (31 bytes each), its placement (origin
 * and the rows X, Y, Z) and its transform. With a reference set, the
 * placement is the set's frame in the assembly. */
KXAPI int KX_ASSEM_ask_component_data(tag component, char* part_name, char* refset_name, char* instance_name,
                                      double origin[3], double csys_matrix[9], double transform[16]);
KXAPI int KX_ASSEM_reposition_instance(tag instance, const double origin[3], const double orientation[6]);
KXAPI int KX_ASSEM_replace_refset(int count, const tag* instances, const char* refset_name);
KXAPI int KX_ASSEM_remove_instance(tag instance);
KXAPI int KX_ASSEM_substitute_component(tag* component, const char* new_part_name, const char* new_name,
                                        const char* refset_name, int option, load_status* status);
KXAPI int KX_ASSEM_use_alternate(tag* component, const char* alternate_name, const char* new_name,
                                 const char* refset_name, load_status* status);
KXAPI int KX_ASSEM_rename_instance(tag instance, const char* new_name);
KXAPI int KX_ASSEM_set_work_part(tag part);
KXAPI int KX_ASSEM_set_work_part_quietly(tag part, tag* previous);
KXAPI tag KX_ASSEM_ask_work_occurrence(void);
KXAPI int KX_ASSEM_set_work_occurrence(tag part_occurrence);
/* Whether the part lies below the ancestor in the tree of the displayed
 * part (no session check). */
KXAPI logical KX_ASSEM_part_is_descendant(tag ancestor, tag part);

KX_END_DECLS

#endif

/* Explosions: named arrangements of an assembly's components for display,
 * and the components a view leaves out.
 *
 * An explosion is an object of class OCC_shadow_part_c owned by an
 * assembly part (the displayed part whose tree holds its components). It
 * keeps, per component it moves, the component's path from the root of
 * the tree (the instances along it, by entity id, so that the entry
 * survives a rebuilt tree and a reopened file) and a rigid explosion
 * transform in the layout of the component transform, applied in the
 * assembly's coordinates after the component's own place.
 *
 * Each part occurrence of the tree has a shadow part occurrence in the
 * explosion (OCC_ask_shadow_part_occ makes it on first request): an
 * occurrence of the same part, placed at the explosion of the component
 * and of every ancestor it has, composed after its assembly place, so
 * that its bodies (OCC_find_occurrence) stand, and measure, where the
 * explosion shows them. The explosion state of a shadow: 1 the component
 * has a transform of its own (explode); 2 it has none but follows an
 * exploded ancestor; 0 neither. A component reverted to nominal keeps its
 * entry with the identity (state 1); unexploding takes the entry out.
 * Shadows live in the session only: they are made again on request.
 *
 * A view (entity type 60) shows its part through at most one explosion of
 * that part, and erases components of the tree of its part (by path).
 * Both are kept per view.
 *
 * Explosions, their entries and the views' explosions and erased
 * components are saved with their part (sections "EXPL" and "VWEX") and
 * follow undo.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG; an explosion tag of another
 * class, a component that is no part occurrence below the root of the
 * explosion's assembly, or a view that is no view HOST_ERR_WRONG_CLASS;
 * a transform that is no rigid motion with finite elements, or an
 * explosion of another part than the view's, HOST_ERR_BAD_ARGUMENT; a
 * needed null pointer HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ASSEMBLY_EXPLOSION_H
#define HOST_APPS_ASSEMBLY_EXPLOSION_H

#include "host/base/services/codes.h"

#define ASSY_EXPLOSION_CLASS_NAME "OCC_shadow_part_c"

#define HOST_EXPLOSION_CODES(X)                                                                       \
    X(ASSY_ERR_EXPLOSION_NAME_IN_USE, 720095, "An explosion of that name exists in the assembly")  \
    X(ASSY_ERR_NO_COMPONENTS, 720096, "The assembly has no components to explode")
HOST_CODE_CONSTANTS(HOST_EXPLOSION_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Explosions ---- */
/* A new explosion of the assembly (its name 1 to 30 characters, unique in
 * the part: ASSY_ERR_NAME_TOO_LONG, ASSY_ERR_EXPLOSION_NAME_IN_USE); the
 * assembly must be the displayed part with components
 * (ASSY_ERR_NO_COMPONENTS). */
unsigned int ASSY_create_explosion(unsigned int assembly, const char* name);
/* Deletes it with its shadows; views shown through it show none. */
void ASSY_delete_explosion(unsigned int explosion);
/* The component takes the transform as its own (state 1). */
void ASSY_explode_component(unsigned int explosion, unsigned int component, const double transform[16]);
/* The component keeps an entry with the identity (state 1). */
void ASSY_unexplode_comp_to_nominal(unsigned int explosion, unsigned int component);
/* The component's entry goes (its state follows its ancestors). */
void ASSY_unexplode_component(unsigned int explosion, unsigned int component);
/* The translation that the explosion of a shadow part occurrence moves
 * its component by (own and inherited); a part occurrence of the tree
 * itself is in no explosion: (0, 0, 0). */
void ASSY_ask_explosion_vector(unsigned int component, double vector[3]);
/* The component's shadow in the explosion (made on first request). */
unsigned int OCC_ask_shadow_part_occ(unsigned int explosion, unsigned int component);
/* The counterpart in the explosion of a part occurrence of the tree or of
 * an occurrence under one; 0 for another object. */
unsigned int OCC_ask_shadow_occurrence(unsigned int explosion, unsigned int object);
/* State of a shadow part occurrence: 0, 1 or 2. */
int ASSY_ask_explosion_status(unsigned int shadow);
/* 1 with the shadow's own transform, or 0 (transform untouched) when its
 * component has no entry. */
int ASSY_ask_explosion_transform(unsigned int shadow, double transform[16]);
/* The second component takes the first's entry (or loses its own when
 * the first has none). */
void ASSY_copy_explosion(unsigned int from_explosion, unsigned int from_component, unsigned int to_explosion,
                         unsigned int to_component);
/* The explosions of a part in the order they were made; *explosions from
 * SM_alloc (null for none). */
void ASSY_ask_explosions(unsigned int assembly, int* count, unsigned int** explosions);
/* An explosion's name (SM_alloc). */
char* ASSY_ask_explosion_name(unsigned int explosion);

/* ---- Views ---- */
/* Shows the view through the explosion (0: through none). The flag must
 * be 0 (HOST_ERR_BAD_ARGUMENT). */
void ES_SHADOW_set_shadow_for_view(unsigned int explosion, unsigned int view, int flag);
unsigned int ES_SHADOW_ask_shadow_for_view(unsigned int view); /* 0 for none */
void ES_VDE_erase_comp_in_view(unsigned int view, unsigned int component);
void ES_VDE_unerase_comp_in_view(unsigned int view, unsigned int component);
int ES_VDE_is_component_erased(unsigned int view, unsigned int component);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <cstdint>
#include <vector>

#include "host/base/hook.h"

namespace host::assembly {
// A part occurrence's path from the root of the displayed part's tree:
// the entity ids of the instances along it (empty: the root).
using OccPath = std::vector<std::uint32_t>;
// The path of a part occurrence of the tree; raises HOST_ERR_WRONG_CLASS
// (on behalf of the call) for anything else.
OccPath path_of_occurrence(const host::Call& call, unsigned int part_occurrence);
// The part occurrence of a path; 0 while the tree has none there.
unsigned int occurrence_of_path(const OccPath& path);
// The component's explosion state in the explosion (its transform when
// 1), asked without making its shadow; -1 for no component of it.
int explosion_state(unsigned int explosion, unsigned int component, double transform[16]);
// Writes the view's erased components as exactly these paths.
void set_erased_paths(unsigned int view, const std::vector<OccPath>& erased);
}  // namespace host::assembly
#endif

#endif

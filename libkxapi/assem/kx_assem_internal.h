// Placements and names of components in the forms the host takes; shared
// by the assembly functions. Internal to the library.
#ifndef KX_ASSEM_KX_ASSEM_INTERNAL_H
#define KX_ASSEM_KX_ASSEM_INTERNAL_H

#include "kx_assem.h"

namespace kx::assem {

// The component transform of an origin and an orientation (X then Y
// direction): 0, or 1 when the vectors form no matrix (the transform's
// rotation block is then not to be used).
int transform_from_placement(const double origin[3], const double orientation[6], double transform[16]);
// The placement of a transform: rows X, Y, Z of csys, and the origin.
void placement_from_transform(const double transform[16], double csys[9], double origin[3]);
// The host's 13-double form: rotation rows, translation, scale.
void host_transform_from_mtx4(const double transform[16], double host[13]);
// A reference-set name in host form: null gives ""; in mode 0 "Empty"
// stays as it is; any other name in upper case, at most 30 characters.
void refset_name_to_host(const char* name, int mode, char out[KX_ASSEM_MAX_NAME_CHARS + 1]);
// An upper-case copy in host memory (SM_alloc; null stays null).
char* instance_name_to_host(const char* name);
// Whether the part's occurrence lies below (or is) the ancestor's.
bool part_is_descendant(tag ancestor, tag part);

// Divides the translation (elements 3, 7, 11) by element 15 and sets it
// to 1: 0, or 1 with the transform untouched when element 15 is not
// finite or its magnitude is below 1e-10.
int normalise_transform(double transform[16]);

// Whether the tag names a live part (not an occurrence or any other
// object).
bool is_part(tag t);

}  // namespace kx::assem

#endif

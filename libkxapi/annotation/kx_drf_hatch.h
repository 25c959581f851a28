// The translations of the crosshatch creators' answers: the host's result
// codes into the library's statuses, and the small numbers of the old
// crosshatch interface into the host's drafting band; and the counter of a
// hatch's boundaries. Internal to the library (the tests read the tables
// through them).
#ifndef KX_ANNOTATION_KX_DRF_HATCH_H
#define KX_ANNOTATION_KX_DRF_HATCH_H

#include "kx_types.h"

namespace kx::drf {

// ANN_XHATCH_create's result (0, 2 to 9) as a status; any other: 1175001.
int crosshatch_status(int host_result);
// A status of the modern creator back as the old interface's small number
// (0, 2 to 9; 1 for any other status).
int crosshatch_result(int status);
// The old interface's small number as its final status: 0, 733021 to
// 733027 for 2 to 8, 733033 for 9, 733020 for 1 and any other value.
int xhatch_status(int result);
// The crosshatch file lookup's status (after the lookup's own +20) as the
// file-and-material setter's final status: 0, 733032 for 2 to 8 and 21,
// 733027 for any other positive value; a negative one stands.
int xhatch_material_status(int status);

// The boundaries of a crosshatch, area fill or solid fill (type 25, subtype
// 6, 11 or 12): *count the number of its associations that are boundary
// objects (type 14); 0, 1 (and *count 0) for another object, 2 (*count 0)
// for one without associations; a host error's code. No initialisation
// check; runs under a frame of its own.
int count_boundaries(tag object, int* count);

}  // namespace kx::drf

#endif

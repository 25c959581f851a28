// Leaders of tolerancing annotations: the caller's leader record (kx_gdt.h)
// to the host's leader settings and a host leader back to the record.
//
// Both raise through the host error service and never answer a status. The
// caller's record is read, never written, by leader_to_host.
#ifndef KX_GDT_LEADER_CONVERT_H
#define KX_GDT_LEADER_CONVERT_H

#include "host/apps/drawing/product_defs.h"
#include "kx_gdt.h"

namespace kx::gdt {

// Fills *spec (initialised here) for LEADER_create: num_points + 1 standard
// segments through the record's points, joined, the last one ending at the
// origin point (the attached object at the attach point) with the
// terminator of the leader type; the attachment code; the sizes, angle,
// flags and words as given; the orientation from `matrix` (rows X, Y, Z).
// Release it with LEADER_free_spec. A raise leaves nothing in *spec to
// release; a negative count, a null point array or a point, size or angle
// that is not finite is refused before anything is built.
void leader_to_host(const KX_GDT_leader& record, const double matrix[9], LEADER_spec_t* spec);

// Fills *record from the host leader: every "out" field, and the points
// (a persistent block, null when none) as a new block the caller releases
// with KX_free. *record is written only when the whole record is made.
void leader_from_host(tag leader, KX_GDT_leader* record);

}  // namespace kx::gdt

#endif

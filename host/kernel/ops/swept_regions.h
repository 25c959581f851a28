/* The solid kernel's sweeps of sections: the closed regions that a section
 * of curves bounds, and a body made by sweeping them.
 *
 * A section is one string of curve objects or edges (ZQ_strings_t of
 * through_curves.h, its first string read), in any order and sense: the
 * kernel chains them end to end (within 1e-6) into loops. Regions: every
 * closed loop of the section's plane bounds a region together with the
 * loops directly inside it (its holes); a loop inside a hole starts a
 * region of its own. The regions come in the section's order: by the
 * first curve (in the string's order) of their outer loop.
 * ZQ_SWEEP_regions answers *n regions and, per object of the section, the
 * region (0-based) whose loops hold it, -1 for one in none (SM_alloc); a
 * section without closed loops answers 0 regions. A closed section must
 * lie in one plane (else KERNEL_ERR_NOT_DONE).
 *
 * ZQ_SWEEP_make makes a new body (kernel tag, with its objects) as one
 * fixed step (a regeneration gives it unchanged), by spec->kind:
 *   ZQ_SWEEP_EXTRUDE  the section's regions moved along `direction` by
 *                     limits[0] and swept on to limits[1] (limits[1] >
 *                     limits[0]); a taper (degrees, positive draws the
 *                     sides in) offsets every loop in its plane by
 *                     -distance * tan(taper) at each distance swept; with
 *                     offsets[0] != offsets[1] the region swept is the
 *                     band between the section's loops offset by the two
 *                     (positive: outward); trims (below) replace limits
 *   ZQ_SWEEP_REVOLVE  the regions turned about the axis through `point`
 *                     along `direction` from limits[0] to limits[1]
 *                     degrees (at most a turn apart)
 *   ZQ_SWEEP_PATH     the regions swept along the guide string (the
 *                     kernel's pipe: the section keeps its place to the
 *                     guide)
 *   ZQ_SWEEP_TUBE     a ring of outer diameter limits[0] and inner
 *                     diameter limits[1] (0: a rod), square to the guide
 *                     at its start, swept along the guide
 * With region_set only the region whose face holds the region point
 * (projected onto the section's plane) is swept (none: KERNEL_ERR_NOT_DONE);
 * otherwise every region. A section without closed loops, or solid 0,
 * sweeps the loops themselves into a sheet.
 * Trims (extrusions): trim 1 runs from limits[0] up to the surface of
 * trims[0]; trim 2 from the surface of trims[0] on to limits[1]; trim 3
 * from the surface of trims[0] to that of trims[1]. A trim face is a face
 * of any body (kernel tag); its surface is taken whole (a plane without
 * bounds). The trim sense of trims 1 and 2: ZQ_SWEEP_TRIM_BY_FACE takes
 * the way along the direction that the trim face sets (toward the face's
 * middle from the section's for trim 1, away from it for trim 2; the
 * direction's own way when the two middles lie level), then
 * ZQ_SWEEP_TRIM_AGAINST turns it round; the limits are measured along the
 * way taken. A sweep that never reaches a trim surface fails
 * KERNEL_ERR_DISJOINT. Revolutions: trim 1 turns from limits[0] up to the
 * angle of trims[0], trim 3 from the angle of trims[0] to that of
 * trims[1]: the angle of a face is that of its middle (of its box) about
 * the axis, counted from the middle of the section, in (0, 360].
 * Numbers that are not finite, a direction of no length, limits that do
 * not run forward, diameters not above 0 (outer) or not below the outer
 * (inner) fail KERNEL_ERR_DEGENERATE; a section that makes no region or
 * chain KERNEL_ERR_NOT_DONE; the kernel's own failures KERNEL_ERR_NOT_DONE.
 */
#ifndef HOST_KERNEL_SWEPT_REGIONS_H
#define HOST_KERNEL_SWEPT_REGIONS_H

#include "host/kernel/ops/through_curves.h"

#define ZQ_SWEEP_EXTRUDE 1
#define ZQ_SWEEP_REVOLVE 2
#define ZQ_SWEEP_PATH    3
#define ZQ_SWEEP_TUBE    4

#define ZQ_SWEEP_TRIM_BY_FACE 1
#define ZQ_SWEEP_TRIM_AGAINST 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ZQ_SWEEP_spec_s {
    int kind;
    const ZQ_strings_t* section; /* none for a tube */
    const ZQ_strings_t* guide;   /* path and tube */
    int region_set;
    double region[3];
    int solid;
    double point[3];
    double direction[3];
    double limits[2];
    double offsets[2];
    double taper;
    int trim; /* 0 none, 1 to, 2 from, 3 between */
    int trims[2];
    int trim_sense; /* trims 1 and 2: ZQ_SWEEP_TRIM_* bits */
} ZQ_SWEEP_spec_t;

void ZQ_SWEEP_regions(const ZQ_strings_t* section, int* n, int** region_of);
void ZQ_SWEEP_make(const ZQ_SWEEP_spec_t* spec, int* body);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

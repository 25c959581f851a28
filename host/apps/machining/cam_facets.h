/* Manufacturing facets: the faceting parameters manufacturing asks of a
 * facetted model, and the mark that a model's facets are manufacturing
 * facets.
 *
 * The parameters are the facet service's record (FACET_parms_t,
 * host/kernel/mesh/facet.h). Of it, manufacturing reads, in record order:
 *   limit_count            the facets' most vertices: 3, triangles (a
 *                          cutter-contact search works on triangles);
 *   tolerance_1_set        set;
 *   tolerance_1_distance   the chordal deviation of the facets from the
 *                          solid (a length);
 *   tolerance_1_angle      the largest angle between neighbouring facet
 *                          normals (radians);
 *   tolerance_2_set        set;
 *   tolerance_2_distance   the deviation between the facets and the solid
 *                          that the cutting tolerance may use up (a length);
 *   tolerance_2_angle      the largest angle between a facet and the
 *                          solid's surface normal at its vertices (radians);
 *   option_1, option_2,
 *   option_3               set: the facet service keeps these flags with
 *                          the model as it was made; a model meant for
 *                          machining is made with all three on, as the
 *                          defaults below have them;
 *   precision_kind         the one integer of the record beyond
 *                          limit_count: 2 single precision, any other
 *                          double.
 *
 * CAMFACETS_ask_default_parms(defaults, t1, precision_kind, r1 .. r5)
 * answers the defaults for a model whose chordal tolerance is t1:
 *   limit_count 3; tolerance 1 set, CAMFACETS_CHORDAL_TOLERANCE and
 *   CAMFACETS_NORMAL_ANGLE; tolerance 2 set, CAMFACETS_CUT_TOLERANCE and
 *   CAMFACETS_SURFACE_ANGLE; max_length CAMFACETS_EDGE_PER_CHORD x t1 (the
 *   longest facet edge grows with the model's chordal tolerance), the
 *   facet service's 1000 at most and for a t1 that is no positive number;
 *   option_1, option_2, option_3 set, option_4 and option_5 clear;
 *   precision_kind 2 when precision_kind is 2, else 1; direction (0, 0, 1);
 *   length_2 and length_3 0.
 * The record a caller reads the parameters from carries six integers after
 * the three options; the facet service's record has one of them
 * (precision_kind): a caller passes it first and 0 for the other five
 * (r1 .. r5). A non-zero one of those raises HOST_ERR_BAD_ARGUMENT, and so
 * does a null record (HOST_ERR_NULL_ARGUMENT). Lengths are the host's
 * (model) lengths; a caller scales them by the part's factors.
 *
 * The mark: CAMFACETS_mark_facets_as_cam(model, flag) marks (flag non-zero)
 * or unmarks (0) the facets of a facetted model as manufacturing facets.
 * The mark keeps the parameters the model's facets had when it was marked,
 * and it holds only while the model's facets are still made with those
 * parameters and are up to date with their solid: a model faceted again
 * with other parameters, or whose solid changed since, is no longer marked.
 * Such a mark is not dropped but not answered: it holds again if the model
 * is faceted again with the parameters it was marked with (the checks a
 * marking makes look at those parameters only), and marking the model again
 * takes its new parameters. CAMFACETS_is_marked_as_cam answers 1 for a
 * model (or an occurrence of a model) whose mark holds, 0 otherwise (never
 * raises).
 * A marking or unmarking that changes the mark notes a change of the
 * model's part (host::parts::note_change), so that the part is saved,
 * closed and cleaned up as modified. A mark is an edit of the model: given
 * through an occurrence it raises HOST_ERR_WRONG_CLASS, as the facet
 * service's edits do (the prototype is marked in its own part). The mark is
 * kept by manufacturing, by the model's tag, not by the facet service: it
 * is model state (an undo mark rolls it back), dropped when the model is
 * deleted, and saved with the part in manufacturing's part-file section
 * "CAMF" (cam_facets.cpp) while it holds (a mark that does not hold is not
 * saved); read back, it holds for the parameters the file gives the model.
 * A tag of no live facetted model raises HOST_ERR_WRONG_CLASS (a dead tag
 * HOST_ERR_DEAD_TAG). */
#ifndef HOST_APPS_MACHINING_CAM_FACETS_H
#define HOST_APPS_MACHINING_CAM_FACETS_H

#include "host/kernel/mesh/facet.h"

#define CAMFACETS_CHORDAL_TOLERANCE 0.005
#define CAMFACETS_NORMAL_ANGLE      0.2617993877991494 /* 15 degrees */
#define CAMFACETS_CUT_TOLERANCE     0.02
#define CAMFACETS_SURFACE_ANGLE     0.5235987755982988 /* 30 degrees */
#define CAMFACETS_EDGE_PER_CHORD    4000.0

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void CAMFACETS_ask_default_parms(FACET_parms_t* defaults, double t1, int precision_kind, int r1, int r2, int r3,
                                 int r4, int r5);
void CAMFACETS_mark_facets_as_cam(unsigned int model, int flag);
int CAMFACETS_is_marked_as_cam(unsigned int model);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Manufacturing pre-processing: facetted models marked as manufacturing
 * models.
 *
 * KX_CAM_PREPRO_mark_model_as_cam marks the facets of a facetted model (the
 * prototype's for an occurrence) as manufacturing facets, once its faceting
 * parameters pass the checks against the manufacturing defaults for it
 * (the host's defaults for the model's chordal tolerance and precision),
 * with S the first scale factor of the root part and a slack of 1e-10, in
 * this order: at most 3 vertices a facet; tolerance 1 set; tolerance 2 set;
 * the three facet options set; the chordal tolerance at most S times the
 * default's; the second distance tolerance at most S times the default's;
 * the normal angle at most the default's; the surface angle at most the
 * default's. A model that fails one, or whose facets are out of date with
 * its solid, is refused with 1930001; an object that is no facetted model
 * with 1165001; before KX_initialize 1105000. The mark is part of the
 * model: undone with it, saved with the part, gone with the model. */
#ifndef KX_CAM_PREPRO_H
#define KX_CAM_PREPRO_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_CAM_PREPRO_mark_model_as_cam(tag model);

KX_END_DECLS

#endif

// What the conversions of sheet-metal cutouts and punches share
// (kx_modl_smform_data.h).
#include "libkxapi/modl/kx_modl_smform_data.h"

#include "host/base/services/objects.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"

namespace kx::modl::smform {

int placement_refs(tag face, unsigned int** frefs, int* n_frefs, int* top_target) {
    SM_free(*frefs);
    *frefs = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    (*frefs)[0] = 0;
    *n_frefs = 1;
    (*frefs)[0] = FREF_ask_fref_of_face(face);
    // On this failure the new array stays in *frefs holding 0, and *top_target is left unwritten;
    // the cutout's HostData frees the array.
    if ((*frefs)[0] == 0) return kNoEntity;
    tag top = FREF_ask_top_target_of_fref((*frefs)[0]);
    *top_target = 0;
    if (top != NULL_TAG) es7010_occ_(&top, top_target);
    return 0;
}

int missing_curve(int n, const unsigned int* curves) {
    // With n zero or negative the loop never reads curves and the result is 0, so set_up_pdata
    // refuses num_curves below 1 beforehand.
    for (int i = 0; i < n; ++i)
        if (curves[i] == NULL_TAG) return kMissingTag;
    return 0;
}

// Only the tag's object is looked up, not its kind, so an object that is no cutout passes too.
int check_feature(tag feature) { return TAG_ask_pointer_of_tag(feature) == nullptr ? kNoObject : 0; }

}  // namespace kx::modl::smform

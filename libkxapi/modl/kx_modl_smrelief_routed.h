// The checks of a routed relief's data, as the relief creator makes them
// (internal to the library): in their order, the first refusal raised with
// its code and its text ("In kx_modl_smrelief_routed: ... : <code>"); the
// data's corner points are set from the corners found.
#ifndef KX_MODL_KX_MODL_SMRELIEF_ROUTED_H
#define KX_MODL_KX_MODL_SMRELIEF_ROUTED_H

#include "host/apps/modeling/smfeat/smfeat.h"

namespace kx::modl {
void check_smrelief_data(SMRELIEF_appl_data_t& data);
}  // namespace kx::modl

#endif

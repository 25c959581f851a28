// The caller's section-analysis record and the host's parameter structure,
// member by member. Internal to the library.
#ifndef KX_SSAO_KX_SSAO_CONVERT_H
#define KX_SSAO_KX_SSAO_CONVERT_H

#include "host/apps/machining/ssao/ssao.h"
#include "kx_ssao.h"

namespace kx::ssao {

// Every member of the record into the structure; sets the structure's
// member that the record lacks (from_record) to 1. Arrays are shared.
void to_host(const ssao_parms& in, SSAO_parms_t& out);
// Every member of the structure into the record. Arrays are shared.
void to_caller(const SSAO_parms_t& in, ssao_parms& out);

}  // namespace kx::ssao

#endif

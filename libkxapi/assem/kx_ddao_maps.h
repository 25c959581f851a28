// The design-data selectors between the caller's values and the host's
// codes (host/apps/diedesign/ddao.h). Internal to the library.
#ifndef KX_ASSEM_KX_DDAO_MAPS_H
#define KX_ASSEM_KX_DDAO_MAPS_H

namespace kx::ddao {

// kind: 0..5 to 0, 1, 2, 4, 5, 6; back 0, 1, 2, 4, 5, 6 to 0..5 (host 3
// comes back as 0). mode: 0..2 to 0, 1, 3; back 1 to 1, 3 to 2. Any
// value not listed becomes 0.
int kind_to_host(int kind);
int kind_from_host(int code);
int mode_to_host(int mode);
int mode_from_host(int code);

}  // namespace kx::ddao

#endif

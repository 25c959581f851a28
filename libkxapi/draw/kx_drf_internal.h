// Checks and conversions of association positions and hinge lines, shared
// by the section-line and section-view functions. Internal to the library:
// each raises the first fault through the host error service.
#ifndef KX_DRAW_KX_DRF_INTERNAL_H
#define KX_DRAW_KX_DRF_INTERNAL_H

#include "kx_draw_sx.h"

#include "host/apps/drawing/assoc.h"

namespace kx::drf {

void check_assoc_position(const assoc_position_record& position);
void check_hinge_line(const hinge_line_record& hinge);
// True for the association types whose drawing position goes to the host
// (intersection, drawing position, smart point).
constexpr bool maps_position(int assoc_type) {
    return assoc_type == KX_DRF_INTERSECTION || assoc_type == KX_DRF_DWG_POS || assoc_type == KX_DRF_SMART_POINT;
}
void assoc_position_to_host(tag drawing, tag view, const assoc_position_record& position, SX_assoc_t& out);
void hinge_line_to_host(tag drawing, tag view, const hinge_line_record& hinge, ANN_assoc_line_t& out);
void host_to_assoc_position(tag line, const SX_assoc_t& in, assoc_position_record& out);
// The modifier as a percentage along the object (`current` for types
// without a rule); raises for a bad one.
int check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int current);
// Prepares the drafting entity file for the entity type and form (type 25
// form 6: loads the crosshatch definition); raises.
void create_drf_init(int entity_type, int form, double* matrix);

}  // namespace kx::drf

#endif

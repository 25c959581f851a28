// The point along a curve as the library calls it itself.
#ifndef KX_MODL_KX_MODL_POINT_ALONG_H
#define KX_MODL_KX_MODL_POINT_ALONG_H

#include "kx_types.h"

namespace kx::modl {

// KX_MODL_ask_point_along_curve: the normalised parameter (0 to 1) of the
// point `length` along the curve or edge from the curve's point nearest the
// reference point (that point itself for length 0), under a frame of its
// own, without an initialisation check.
int ask_point_along_curve(const double reference[3], tag curve, double length, int direction, double tolerance,
                          double* parameter);

}  // namespace kx::modl

#endif

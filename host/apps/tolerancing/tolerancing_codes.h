/* The tolerance-feature service's codes for caller values outside their
 * tables (band 1830000). */
#ifndef HOST_APPS_TOLERANCING_TOLERANCING_CODES_H
#define HOST_APPS_TOLERANCING_TOLERANCING_CODES_H

#include "host/base/services/codes.h"

#define HOST_TOLERANCING_CODES(X)                                                           \
    X(TOL_ERR_BAD_TOLERANCE_TYPE, 1830007, "Bad KX_GDT_tolerance_type specified!")          \
    X(TOL_ERR_BAD_FEATURE_TYPE, 1830008, "Bad KX_GDT_feature_type specified!")              \
    X(TOL_ERR_BAD_CHARACTERISTIC, 1830009, "Bad KX_GDT_characteristic specified!")          \
    X(TOL_ERR_BAD_MATERIAL_MODIFIER, 1830010, "Bad KX_GDT_material_modifierspecified!")     \
    X(TOL_ERR_BAD_ZONE_SHAPE, 1830011, "Bad KX_GDT_zone_shape specified!")                  \
    X(TOL_ERR_BAD_STANDARD, 1830014, "Bad KX_GDT_standard specified!")                      \
    X(TOL_ERR_BAD_TOL_FORMAT, 1830015, "Bad KX_GDT_tol_format specified !")                 \
    X(TOL_ERR_BAD_ENUMERATION, 1830016, "Bad enumerated type specified!")                   \
    X(TOL_ERR_BAD_PATTERN_TYPE, 1830019, "Bad KX_GDT_pattern_type specified!")              \
    X(TOL_ERR_BAD_SIZE_VALUE_TYPE, 1830038, "Bad KX_GDT_size_value_type specified!")        \
    X(TOL_ERR_BAD_PRECEDENCE, 1830063, "Bad KX_GDT_precedence specified!")
HOST_CODE_CONSTANTS(HOST_TOLERANCING_CODES);

#endif

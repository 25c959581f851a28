/* The tolerance-feature service's codes: what the tolerancing rules refuse
 * and caller values outside their tables (band 1830000), and the service's
 * own faults (band 1810000). A part kept by a release that forbids an edit
 * is refused with PART_ERR_BAD_VERSION (641003, host/store/parts/parts.h). */
#ifndef HOST_APPS_TOLERANCING_TOLERANCING_CODES_H
#define HOST_APPS_TOLERANCING_TOLERANCING_CODES_H

#include "host/base/services/codes.h"

/* Holds the service's codes as one list of rows, each a constant's name, its number and its text,
   with X standing for whatever macro the list is handed to. This header hands it to
   HOST_CODE_CONSTANTS and tolerancing_codes.cpp hands it to HOST_CODE_TEXTS, so a code is added or
   changed in one place. The rows are not sorted by number, so look through the whole list before
   taking a new one. Each row but the last ends in a backslash, and a line comment between rows
   would swallow the rows after it. */
#define HOST_TOLERANCING_CODES(X)                                                           \
    X(TOL_ERR_NOT_TOLERANCE_FEATURE, 1830002, "The object is not a tolerance feature")      \
    X(TOL_ERR_NOT_INSTANCE, 1830004, "The object is not a tolerance feature instance")      \
    X(TOL_ERR_NOT_FCF, 1830005, "The object is not a feature control frame")                \
    X(TOL_ERR_BAD_FACE, 1830006, "Bad face tag in list!")                                   \
    X(TOL_ERR_BAD_TOLERANCE_TYPE, 1830007, "Bad KX_GDT_tolerance_type specified!")          \
    X(TOL_ERR_BAD_FEATURE_TYPE, 1830008, "Bad KX_GDT_feature_type specified!")              \
    X(TOL_ERR_BAD_CHARACTERISTIC, 1830009, "Bad KX_GDT_characteristic specified!")          \
    X(TOL_ERR_BAD_MATERIAL_MODIFIER, 1830010, "Bad KX_GDT_material_modifierspecified!")     \
    X(TOL_ERR_BAD_ZONE_SHAPE, 1830011, "Bad KX_GDT_zone_shape specified!")                  \
    X(TOL_ERR_BAD_STANDARD, 1830014, "Bad KX_GDT_standard specified!")                      \
    X(TOL_ERR_BAD_TOL_FORMAT, 1830015, "Bad KX_GDT_tol_format specified !")                 \
    X(TOL_ERR_BAD_ENUMERATION, 1830016, "Bad enumerated type specified!")                   \
    X(TOL_ERR_TOO_MANY_FRAMES, 1830017, "The FCF contains too many frames!")                \
    X(TOL_ERR_BAD_COMPOSITE_COUNT, 1830018, "A frame takes 0 to 3 datum references") \
    X(TOL_ERR_BAD_PATTERN_TYPE, 1830019, "Bad KX_GDT_pattern_type specified!")              \
    X(TOL_ERR_NOT_LEGACY_OBJECT, 1830020, "The object is not a drafting tolerance symbol or a dimension") \
    X(TOL_ERR_NO_DATUM_LABEL, 1830022, "The datum identifier has no label") \
    X(TOL_ERR_BAD_LABEL_EDGE, 1830023, "A datum label needs a straight or circular edge") \
    X(TOL_ERR_BAD_LEADER_INDEX, 1830042, "The leader index is outside the annotation's leaders") \
    X(TOL_ERR_BAD_LEADER, 1830043, "The leader cannot be added as given") \
    X(TOL_ERR_TAKES_NO_LEADERS, 1830044, "The object cannot take leaders") \
    X(TOL_ERR_LAST_LEADER, 1830045, "The annotation must keep at least one leader") \
    X(TOL_ERR_NOT_TOL_FEAT_INSTANCE, 1830046, "The annotation is not a tolerance feature instance") \
    X(TOL_ERR_BAD_LEADER_VIEW, 1830047, "The leader's view is not a member view of the annotation's drawing") \
    X(TOL_ERR_NOT_IDENT_INSTANCE, 1830048, "The object is not a datum identifier instance") \
    X(TOL_ERR_BAD_ASSOCIATIVITY, 1830049, "Invalid associativity %d encountered!") \
    X(TOL_ERR_NOT_MULTIPLE_DATUM, 1830024, "The tolerance feature holds no multiple datum") \
    X(TOL_ERR_NOT_DATUM_FEATURE, 1830041, "The tolerance feature is not a datum feature") \
    X(TOL_ERR_SEVERAL_DATUMS, 1830067, "The tolerance feature holds more than one datum") \
    X(TOL_ERR_NOT_FEATURE_OR_DATUM, 1830069, "The object is not a tolerance feature or a datum") \
    X(TOL_ERR_NOT_DATUM_IDENTIFIER, 1830071, "The datum is not a datum identifier") \
    X(TOL_ERR_NO_INDEXED_TOLERANCE, 1830034, "The tolerance feature has no size, depth or directed dimension tolerance") \
    X(TOL_ERR_NOT_INDEX_OBJECT, 1830035, "The object is not a feature control frame or symbol attribute object") \
    X(TOL_ERR_NO_TOLERANCE_AT_INDEX, 1830036, "No tolerance carries the index") \
    X(TOL_ERR_BAD_SIZE_VALUE_TYPE, 1830038, "Bad KX_GDT_size_value_type specified!")        \
    X(TOL_ERR_INVALID_TOLERANCE, 1830050, "The tolerance is not valid for its tolerance feature") \
    X(TOL_ERR_NOT_PULLED, 1830051, "The tolerance is not a pulled tolerance")               \
    X(TOL_ERR_NO_OCC_IN_WORK_PART, 1830030, "The component has no occurrence in the work part") \
    X(TOL_ERR_PULL_VIEW, 1830032, "Tolerances cannot be pulled in a work view of this type") \
    X(TOL_ERR_BAD_PRECEDENCE, 1830063, "Bad KX_GDT_precedence specified!")                  \
    X(TOL_ERR_BAD_FACES_FOR_EDIT, 1830064, "The faces are not valid for the tolerance feature") \
    X(TOL_ERR_BAD_DATUM_KEYWORD, 1830066, "The keyword is not allowed for the datum") \
    X(TOL_ERR_NOT_DATUM_OBJECT, 1830068, "The object is not a datum") \
    X(TOL_ERR_DATUM_WITHOUT_FEATURE, 1830070, "The datum has no tolerance feature") \
    X(TOL_ERR_ALREADY_OF_SIZE, 1830003, "The tolerance feature is already a feature of size") \
    X(TOL_ERR_BAD_UNIT_BASIS_ENTRY, 1830025, "The unit-basis entry is not 1 or 2") \
    X(TOL_ERR_NO_UNIT_BASIS, 1830026, "The feature control frame has no unit basis") \
    X(TOL_ERR_NOT_PROFILE, 1830028, "The feature control frame is not a profile tolerance") \
    X(TOL_ERR_BAD_PROFILE_VALUE, 1830029, "The profile value must lie between 0 and the zone's tolerance") \
    X(TOL_ERR_PROFILE_MODE_REFUSED, 1830033, "The profile mode is not allowed here") \
    X(TOL_ERR_NOT_WALL_THICKNESS, 1830053, "The tolerance feature is not a wall-thickness feature") \
    X(TOL_ERR_FIT_FEATURE_TYPE, 1830056, "Limits and fits need a feature of type 1 to 4") \
    X(TOL_ERR_INCH_FIT_FEATURE_TYPE, 1830057, "Inch limits and fits need a feature of type 3 or 4") \
    X(TOL_ERR_METRIC_WITH_INCH_CLASS, 1830058, "A metric part takes no inch fit class") \
    X(TOL_ERR_NO_FIT_PARMS, 1830059, "No limits-and-fits parameters, or no fit for the part's units") \
    X(TOL_ERR_INCH_FIT_STANDARD, 1830060, "Inch limits and fits are not taken under this standard") \
    X(TOL_ERR_NO_FIT_VALUES, 1830061, "The fit table has no values for the size and designation") \
    X(TOL_ERR_NO_LIMITS_AND_FITS, 1830062, "The tolerance feature has no limits-and-fits data") \
    X(TOL_ERR_BAD_REGION_PARAMETER, 1830039, "The region thickness and crosshatch distance must be above 0") \
    X(TOL_ERR_BAD_REGION_BODIES, 1830040, "The region's bodies are not valid for the tolerance feature") \
    X(TOL_ERR_NOT_COMPLEX_FEATURE, 1830054, "The tolerance feature is not a complex feature") \
    X(TOL_ERR_NOT_COMPLEX_SUB_FEATURE, 1830055, "The object is not a complex sub-feature") \
    X(TOL_ERR_IN_UPDATE, 1830065, "Tolerance features cannot be updated while the model updates") \
    X(TOL_ERR_NO_DATUMS, 1810008, "A multiple datum needs datums") \
    X(TOL_ERR_BAD_MULTIPLE_DATUM, 1810043, "The datums cannot form the multiple datum") \
    X(TOL_ERR_NO_DATUM_TO_REMOVE, 1810050, "The tolerance feature has no datum to remove") \
    X(TOL_ERR_NO_TOLERANCE_DATA, 1810053, "No data on tolerance feature.") \
    X(TOL_ERR_CANNOT_COMPUTE_SIZE, 1810101, "Can't compute size!")                          \
    X(TOL_ERR_NOT_FEATURE_OF_SIZE, 1810102, "The tolerance feature is not a feature of size") \
    X(TOL_ERR_FRAME_NO_PRIMARY, 1810103, "The datum reference frame has no primary datum")  \
    X(TOL_ERR_FRAME_GAP, 1810104, "A datum reference follows an empty one")                 \
    X(TOL_ERR_FRAME_NOT_DATUM, 1810105, "A datum of the frame is not a datum of the part")  \
    X(TOL_ERR_FRAME_DATUM_TWICE, 1810106, "A datum appears twice in the frame")             \
    X(TOL_ERR_FRAME_BAD_MODIFIER, 1810107, "A material modifier of the frame is not valid") \
    X(TOL_ERR_FRAME_BAD_OPTION, 1810108, "A reference option of the frame is not valid") \
    X(TOL_ERR_CANNOT_COMPUTE_DEPTH, 1810109, "Can't compute depth!")
/* Stands in the header so that includers get the names, while the texts are expanded in a single
   source file. Both uses read the same rows, which keeps a number and its text from drifting
   apart. */
HOST_CODE_CONSTANTS(HOST_TOLERANCING_CODES);

#endif

/* The host's entity types and subtypes, the one list of them (the host's
 * numbering, answered by ES_ask_entity_type and RM_ask_entity_type_and_subtype).
 * Every host file names a type through this list.
 *
 * Conic subtypes are the conic kinds of the host's mathematics,
 * HOST_CONIC_ELLIPSE (2), HOST_CONIC_PARABOLA (3) and HOST_CONIC_HYPERBOLA (4)
 * (host/numeric/conics.h, included here).
 */
#ifndef HOST_CORE_ENTITY_TYPES_H
#define HOST_CORE_ENTITY_TYPES_H

#include "host/numeric/conics.h"

#define HOST_TYPE_POINT         2
#define HOST_TYPE_LINE          3
#define HOST_TYPE_ARC           5
#define HOST_TYPE_CONIC         6 /* subtypes: the conic kinds above */
#define HOST_TYPE_SPLINE        9
#define HOST_TYPE_CATEGORY      12 /* a layer category */
#define HOST_TYPE_BOUNDARY      14
#define HOST_TYPE_GROUP         15
#define HOST_TYPE_NOTE          25 /* a drafting object: notes, labels, symbols, drafting points
                                      (host/apps/drawing/labels.h, host/apps/annotation/annotations.h) */
#define HOST_TYPE_DIMENSION     26 /* a dimension (host/model/expr/display.h, host/apps/annotation/annotations.h) */
#define HOST_TYPE_MARGIN        29 /* an ordinate margin (host/apps/annotation/ordinate.h) */
#define HOST_TYPE_CSYS          45
#define HOST_TYPE_PLANE         46
#define HOST_TYPE_BOUNDS        53 /* subtype HOST_SUBTYPE_MODEL_BOUNDS: the model bounds */
#define HOST_TYPE_MATRIX        55
#define HOST_TYPE_VIEW          60
#define HOST_TYPE_DRAWING       62
#define HOST_TYPE_COMPONENT     63 /* subtype HOST_SUBTYPE_COMPONENT: a component */
#define HOST_TYPE_REFSET        64
#define HOST_TYPE_SOLID         70 /* a solid-kernel object: body, face or edge */
#define HOST_TYPE_MECHANISM      85 /* a mechanism (host/apps/motion/mech.h) */
#define HOST_TYPE_MECH_JOINT     86 /* a joint of a mechanism */
#define HOST_TYPE_MECH_LINK      87 /* a link of a mechanism: bodies and curves */
#define HOST_TYPE_MECH_MARKER    88 /* an entity on a joint or between links */
#define HOST_TYPE_MECH_RECORD    89 /* a mechanism record without entry points of its own */
#define HOST_TYPE_MECH_COUPLER   90 /* a valued entity between two links */
#define HOST_TYPE_MECH_LINK_ITEM 97 /* an entity on a link */
#define HOST_TYPE_MECH_CONNECTOR 98 /* a connector on a joint or between links */
#define HOST_TYPE_MECH_DRIVER    99 /* a valued entity on a joint */
#define HOST_TYPE_OPERATION     100 /* a manufacturing operation (host/apps/machining/cam.h) */
#define HOST_TYPE_SKETCH        134
#define HOST_TYPE_FACETED       139 /* a facetted body: subtype HOST_SUBTYPE_FACETED_BODY */
#define HOST_TYPE_COMPOSITE_FACE 146 /* subtype HOST_SUBTYPE_FACE: a composite face (host/apps/analysis/sf_composite.h) */
#define HOST_TYPE_DRAFTING      155
#define HOST_TYPE_EMBEDDED_SYMBOL 194 /* a user-defined symbol embedded in a text (host/apps/annotation/symbols.h) */
#define HOST_TYPE_DATUM_AXIS    196
#define HOST_TYPE_DATUM_PLANE   197
#define HOST_TYPE_FEATURE       205 /* a feature record */
#define HOST_TYPE_ANALYSIS_MASTER 230 /* the analysis master of a part (host/apps/analysis/sf.h) */
#define HOST_TYPE_MATERIAL        231 /* a physical material (host/apps/analysis/sf_material.h) */
#define HOST_TYPE_MESH            232 /* a finite-element mesh */
#define HOST_TYPE_MESH_RECIPE     233 /* the recipe a mesh is made by */
#define HOST_TYPE_FEM_LOAD        237 /* a load */
#define HOST_TYPE_FEM_BNDCOND     238 /* a boundary condition */
#define HOST_TYPE_SOLVER_VERTEX 242 /* a vertex object of the constraint solver */
#define HOST_TYPE_TOL_INSTANCE  248 /* a tolerance-feature instance (subtype 0 plain) */
#define HOST_TYPE_TOL_FEATURE   251 /* a tolerance feature */
#define HOST_TYPE_TOL_OBJECT    254 /* an object of a tolerance feature: frame, datum, datum reference frame */

/* Subtypes of HOST_TYPE_SOLID. */
#define HOST_SUBTYPE_BODY 0
#define HOST_SUBTYPE_FACE 2
#define HOST_SUBTYPE_EDGE 3

/* Subtypes of HOST_TYPE_NOTE. */
#define HOST_SUBTYPE_DRAFT_NOTE  1  /* a note */
#define HOST_SUBTYPE_DRAFT_POINT 37 /* a drafting point */

/* Subtype of HOST_TYPE_FACETED. */
#define HOST_SUBTYPE_FACETED_BODY 1

/* Subtype of HOST_TYPE_BOUNDS. */
#define HOST_SUBTYPE_MODEL_BOUNDS 25

/* Subtype of HOST_TYPE_COMPONENT. */
#define HOST_SUBTYPE_COMPONENT 0

/* A drafting annotation of the newer kind (asked whether it is retained
 * like objects of types 25 and 26). */
#define HOST_TYPE_DRAFTING_ANNOTATION 158

#endif

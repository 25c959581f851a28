/* The host's finite-element library: beam sections, their links to
 * meshes, offsets and end masses of beams.
 *
 * A section (class SFEM_sect_property_c beneath SFEM_entity_c, entity type
 * SF_TYPE_SECTION subtype 0) is an object of an analysis part with a name
 * (1 to 132 characters, no control character, unique in the part:
 * SFOM_locate_named_section), a type, twelve dimension slots d0 to d11 and
 * eight properties. Slots without a value hold SF_UNDEFINED_VALUE
 * (-777777.0). The section's frame: x along the beam, y and z across it.
 *
 * Types and their slots (every length > 0 unless said; a slot the type
 * does not read must be undefined or 0, else SF_SECT_ERR_BAD_DIMENSION):
 *   0 rectangle: d0 width b (along y), d1 height h (along z); d2 none.
 *   1 circle:    d5 radius r; d2 none.
 *   2 box:       d0 width b, d1 height h, d2 wall t (2t < b and 2t < h).
 *   3 I:         d0 flange width b, d1 height h, d2 flange thickness tf,
 *                d3 web thickness tw (2tf < h, tw < b); flanges along y.
 *   4 channel:   d0 flange width b, d1 height h, d2 flange thickness tf,
 *                d4 web thickness tw (2tf < h, tw < b); the web's outer
 *                face at y = 0, the flanges towards +y.
 *   5 rod:       d5 radius r (a solid round bar).
 *   6 tube:      d0 outer radius R, d1 inner radius r (0 <= r < R).
 *   7 general:   d6 area A, d7 Iyy, d8 Izz, d9 Iyz, d10 torsion constant J,
 *                d11 warping constant Cw, as given (A > 0, Iyy > 0,
 *                Izz > 0, Iyy Izz >= Iyz^2, J >= 0).
 *   For types 0 to 6 the slots d6 to d11 must be undefined (they are the
 *   general section's and the analysed results').
 *   8 thin-walled, analysed: geometry g1 the midline (a curve, an edge, or
 *     a group (HOST_TYPE_GROUP) of curves and edges joined end to end into
 *     one open or closed chain, lying in a plane); g2 an expression whose
 *     value is the wall thickness t (> 0). Area = midline length x t;
 *     second moments of the straight strips the midline is cut into
 *     (MODL_ask_curve_points at the modelling tolerance), the t^3 terms
 *     neglected; J = length t^3 / 3 (the open-section value).
 *   9 solid, analysed: g1 a planar face; g2 0 or a point object: the
 *     reference the centroid is given from in the section frame (0: the
 *     model origin). Area, centroid and second moments are the face's
 *     surface properties (the mass properties of its sheet copy at density
 *     1); J by Saint-Venant's approximation A^4 / (4 pi^2 Ip), exact for a
 *     circle.
 *   Anything else in g1 or g2 is refused (SF_SECT_ERR_BAD_GEOMETRY); types
 *   0 to 7 take no geometry (g1 = g2 = 0). Analysed sections are analysed
 *   when created or updated; their slots then hold the results: d6 the
 *   first principal moment I1, d7 to d9 the centroid in model coordinates,
 *   d10 the second principal moment I2, d11 J.
 *
 * The section frame of an analysed section: x the plane's normal (a face's
 * normal; for a midline the normal of its plane), y the model's X axis
 * projected into the plane (its Y axis when X is within 0.1 of the
 * normal), z = x cross y.
 *
 * Results (SFSEC_compute_properties, SF_SECT_RESULT_COUNT doubles):
 *   0 area A; 1, 2 centroid (y, z) in the section frame (types 0 to 7: the
 *   centroid from the shape's reference: 0 but for the channel, whose y is
 *   measured from the web's outer face); 3 Iyy, 4 Izz about the centroid;
 *   5, 6 the first principal axis (y, z; of the larger moment) and 7, 8
 *   the second; 9 Iyz; 10 J; 11, 12 the shear centre from the centroid
 *   (y, z); 13 I1, 14 I2 the principal moments; 15 Cw.
 *
 * Properties: eight doubles (with four reserved zeros, 12 in the record):
 *   0 non-structural mass per length (>= 0), 1 and 2 shear deformation
 *   factors ky and kz (> 0 and <= 1), 3 and 4 the (y, z) of stress
 *   recovery point C, 5 and 6 of point D, 7 the reference temperature.
 *   Each may be undefined; anything else must be finite; the reserved
 *   four must be 0. Else SF_SECT_ERR_BAD_PROPERTY.
 *
 * Properties readable by identifier (SFOM_locate_property with a null
 * name): the section's shape type -59, its dimensions -123 to -128 (d0 to
 * d5), -60 to -64 (d6 to d10) and -70 (d11), only those of slots with a
 * value that the type reads. Each such dimension is also an object of its own (class
 * SFEM_sect_dimension_c, SF_TYPE_SECTION subtype 1), made and dropped with
 * the section (deleted with it): SFSEC_locate_dimension, SFSEC_ask_dimension.
 *
 * Links. A recipe carries sections, each placed on a geometry: the recipe
 * itself (SFOM_link_section: the whole recipe, replacing what it carried)
 * or a piece of geometry (SFOM_place_section: an edge, curve, point ...;
 * one section per geometry). SFSEC_locate_section: a mesh or recipe gives
 * its first section; a section gives itself while some recipe carries it,
 * else 0.
 *
 * Offsets and end masses: properties of the object carrying them (a
 * recipe, a mesh's recipe, or geometry): y offset -147, z offset -148,
 * end masses -149 (start) and -150 (end), each a finite double (the
 * undefined value may be stored: it reads back as it is); masses >= 0.
 *
 * Everything here is model state (undo marks take it back) and is saved
 * with the part in section "SFSC" (sf_section.cpp); the properties by
 * identifier are the mesh store's (section "SFMS"). */
#ifndef HOST_APPS_ANALYSIS_SF_SECTION_H
#define HOST_APPS_ANALYSIS_SF_SECTION_H

#include "host/base/services/codes.h"

#define HOST_SF_SECTION_CODES(X)                                                                               \
    X(SF_SECT_ERR_NOT_SECTION, 1760172, "The object is no beam section")                                      \
    X(SF_SECT_ERR_BAD_TYPE, 1760173, "The section type is out of its range")                                  \
    X(SF_SECT_ERR_BAD_NAME, 1760174, "The section name is empty, too long or taken")                          \
    X(SF_SECT_ERR_BAD_DIMENSION, 1760175, "A section dimension is missing, out of its range or not the type's") \
    X(SF_SECT_ERR_BAD_GEOMETRY, 1760176, "The geometry of the section is not of its kind")                    \
    X(SF_SECT_ERR_BAD_PROPERTY, 1760177, "A section property, offset or end mass is not valid")               \
    X(SF_SECT_ERR_NOT_CARRIER, 1760178, "The object cannot carry sections, offsets or end masses")             \
    X(SF_SECT_ERR_NOT_DIMENSION, 1760179, "The object is no section dimension")
HOST_CODE_CONSTANTS(HOST_SF_SECTION_CODES);

#define SF_TYPE_SECTION 240
#define SF_SECT_SUBTYPE_DIMENSION 1

#define SF_SECT_NAME_BUFSIZE  133
#define SF_SECT_RESULT_COUNT  16
#define SF_SECT_PROPERTY_SLOTS 12

#define SF_SECT_THIN  8
#define SF_SECT_SOLID 9

/* Identifiers of section properties. */
#define SF_SECT_PROP_SHAPE    -59
#define SF_SECT_PROP_Y_OFFSET -147
#define SF_SECT_PROP_Z_OFFSET -148
#define SF_SECT_PROP_END_MASS_A -149
#define SF_SECT_PROP_END_MASS_B -150

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The section record (a layout shared with the library). */
typedef struct SFSEC_section_record_s {
    int type;                  /* 0 */
    int reserved0;             /* 4 */
    double dims[12];           /* 8 to 96: d0 to d11 */
    unsigned char reserved1[52];
    unsigned int g1;           /* 156: analysed sections' geometry */
    unsigned int g2;           /* 160 */
    unsigned char reserved2[4];
} SFSEC_section_record_t;

/* A new section of the work part (the type is the record's and must be the
 * same as `type`). 0 and *section; raises the codes above. */
int SFSEC_create_section(int type, const char* name, const SFSEC_section_record_t* record,
                         const double props[SF_SECT_PROPERTY_SLOTS], unsigned int* section);
/* Changes a section: a null type, name, record or props leaves that part;
 * a type given without a record keeps the slots (checked for it). All or
 * nothing. 0; raises. */
int SFSEC_update_section(unsigned int section, const int* type, const char* name,
                         const SFSEC_section_record_t* record, const double props[SF_SECT_PROPERTY_SLOTS]);
/* What a section holds; null outputs are passed over. */
void SFSEC_ask_section(unsigned int section, int* type, char name[SF_SECT_NAME_BUFSIZE],
                       SFSEC_section_record_t* record, double props[SF_SECT_PROPERTY_SLOTS]);
/* 1 and the results (above); 0 (results undefined) when they cannot be
 * had: an analysed section whose geometry is gone. */
int SFSEC_compute_properties(unsigned int section, double result[SF_SECT_RESULT_COUNT]);
/* 0 and the results; 1 when they cannot be had. */
int SFSEC_get_section_props(unsigned int section, double result[SF_SECT_RESULT_COUNT]);
/* The section of the name in the work part (0 for none). */
void SFOM_locate_named_section(const char* name, unsigned int* section);
/* See Links above (0 for none; a tag of no mesh, recipe or section: 0). */
unsigned int SFSEC_locate_section(unsigned int object);
void SFOM_link_section(unsigned int mesh_or_recipe, unsigned int section);
void SFOM_place_section(unsigned int mesh_or_recipe, unsigned int section, unsigned int geometry);
/* Takes the section off the recipe (a mesh names its recipe): all its
 * placements. */
void SFOM_unlink_section(unsigned int section, unsigned int mesh_or_recipe);
/* The sections of a mesh or recipe and the geometry each lies on (SM_alloc
 * lists, null when none). */
void SFOM_locate_sections(unsigned int object, int* count, unsigned int** sections, unsigned int** geometries);
/* The object's offsets (SF_UNDEFINED_VALUE for none); answers how many it
 * carries (0 to 2). A mesh names its recipe. */
int SFSEC_get_yz_offsets(unsigned int object, double* y, double* z);
/* Gives both objects (0: none; a mesh names its recipe) the offsets (null:
 * that one left). 0; raises. */
int SFSEC_apply_offsets(unsigned int first, unsigned int second, const double* y, const double* z);
/* Sets end masses (null: left) of a beam mesh or recipe; `reserved` must
 * be 0. 0; 1 for a mass below 0 or not finite (nothing set); raises for
 * the rest. */
int SFSEC_apply_beam_end_mass(unsigned int object, const double* start, const double* end, int reserved);
/* The end masses (SF_UNDEFINED_VALUE for none). */
void SFSEC_get_nsm_property(unsigned int object, double* start, double* end);
/* The dimension object of the section's property identifier (0 when that
 * slot has no value or the identifier is no dimension). */
unsigned int SFSEC_locate_dimension(unsigned int section, int identifier);
/* A dimension object's identifier, value and section. */
void SFSEC_ask_dimension(unsigned int dimension, int* identifier, double* value, unsigned int* section);

/* ---- nodes along geometry ---- */
/* Calls back for every node of the mesh (a recipe: its mesh) in id order
 * until the callback answers non-zero. */
void SFOM_traverse_nodes(unsigned int mesh, int (*callback)(unsigned int node, void* context), void* context);
/* The nodes on an edge or curve in order along it from its start (kind 1:
 * its end nodes included; 0 without them). */
void SFOM_locate_nodes_on_edge(unsigned int geometry, int kind, int* count, unsigned int** nodes);

#pragma GCC visibility pop
#ifdef __cplusplus
}

static_assert(sizeof(SFSEC_section_record_t) == 168, "the section record's layout");
#endif

#endif

/* Finite-element analysis: beam sections and the section data of meshes.
 *
 * A section is a named cross-section of beam elements: a type with its
 * dimensions, or a section analysed from geometry (a planar face: solid;
 * a midline with a wall thickness: thin-walled), with properties, offsets
 * of the beam axis and masses at the beam's ends. Sections are linked to
 * meshes. The section data of a mesh hands out, per section, its shape,
 * its placement worked out from the mesh's nodes and its dimension
 * properties.
 *
 * Types and the caller's dimensions (dims[i]), with the slot of the
 * section record each fills:
 *   0 rectangle  dims[0] width (along y) into d0, dims[1] height into d1,
 *                dims[2] into d2 (0: rectangles take none)
 *   1 circle     dims[0] radius into d5, dims[1] into d2 (0: none taken)
 *   2 box        dims[0] width, dims[1] height, dims[2] wall into d0..d2
 *   3 I          dims[0] flange width, dims[1] height, dims[2] flange
 *                thickness, dims[3] web thickness into d0..d3
 *   4 channel    dims[0..2] as the I into d0..d2, dims[3] web into d4
 *   5 rod        dims[0] radius into d5
 *   6 tube       dims[0] outer radius, dims[1] inner radius into d0, d1
 *   7 general    dims[0] into d11; d6 to d10 take the same value (area,
 *                Iyy, Izz, Iyz, torsion constant, warping constant)
 * Results of KX_SF_ask_section_prop (KX_SF_SECTION_RESULT_COUNT doubles):
 *   0 area; 1, 2 centroid (y, z); 3 Iyy; 4 Izz; 5, 6 first principal
 *   axis; 7, 8 second principal axis; 9 Iyz; 10 torsion constant J;
 *   11, 12 shear centre from the centroid; 13, 14 principal moments
 *   I1 >= I2; 15 warping constant.
 * The eight properties: non-structural mass per length, shear factors ky
 * and kz, stress point C (y, z), stress point D (y, z), reference
 * temperature; 0 or -777777.0 where none is given.
 *
 * Analysed sections hand out: r1 the first principal moment I1 and r2 its
 * axis (y, z, 0); r7 the second principal moment I2 and r3 its axis; r4
 * the area; r5 the centroid in model coordinates; r6 the centroid (y, z,
 * 0) in the section's plane, from the reference (the solid section's g2
 * point; the model origin for none and for thin sections); r8 the torsion
 * constant J.
 *
 * Valid C. */
#ifndef KX_SF_SEC_H
#define KX_SF_SEC_H

#include "kx_sf_mesh1d.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_SF_SECTION_RESULT_COUNT 16
#define KX_SF_SECTION_DIMENSIONS 10

/* Creates a section (*section NULL_TAG on entry) or updates the section
 * *section names, from the type's dimensions and eight properties; then
 * gives the offsets y (if not NULL) and z (if not NULL) to the objects of
 * `offsets` that are not NULL_TAG (a mesh, a recipe or a piece of
 * geometry). Types outside 0 to 7: 1765004; a tag naming no section:
 * 1765052. */
KXAPI int KX_SF_create_section(int type, const char* name, const double* dims, const tag offsets[2],
                               const double props[8], const double* y_offset, const double* z_offset, tag* section);
/* Gives the section a new type (NULL: kept) and name (NULL: kept). */
KXAPI int KX_SF_edit_section(tag section, const int* type, const char* name);
/* Analyses the planar face `face` as a solid section of the name (made, or
 * updated when the name is taken); `reference` a point or NULL_TAG. */
KXAPI int KX_SF_analyse_solid_section(const char* name, tag face, tag reference, tag* section, double* r1,
                                      double** r2, double** r3, double* r4, double** r5, double** r6, double* r7,
                                      double* r8);
/* The same for a midline (a curve, an edge or a group of them forming one
 * chain) and a thickness expression. */
KXAPI int KX_SF_analyse_thin_section(const char* name, tag midline, tag thickness, tag* section, double* r1,
                                     double** r2, double** r3, double* r4, double** r5, double** r6, double* r7,
                                     double* r8);
/* The y and z offsets of a mesh (its recipe), recipe or geometry
 * (-777777.0 for none). */
KXAPI int KX_SF_ask_section_offsets(tag mesh_or_recipe, double* y_offset, double* z_offset);
KXAPI int KX_SF_apply_offsets(tag first, tag second, const double* y_offset, const double* z_offset);
KXAPI int KX_SF_ask_section_prop(tag section, double result[KX_SF_SECTION_RESULT_COUNT]);
KXAPI int KX_SF_locate_section(tag mesh, tag* section);
KXAPI int KX_SF_locate_named_section(const char* name, tag* section);
KXAPI int KX_SF_link_section(tag mesh, tag section);
KXAPI int KX_SF_unlink_section(tag section, tag mesh);
/* Masses at the start and end of a beam mesh (NULL: left); `reserved` 0. */
KXAPI int KX_SF_apply_beam_end_mass(tag mesh_or_recipe, const double* start, const double* end, int reserved);
KXAPI int KX_SF_ask_beam_end_mass(tag mesh_or_recipe, double* start, double* end);
KXAPI int KX_SF_edit_beam_orientation(tag mesh, const KX_SF_orientation_t* orientation);

/* ---- Section data of meshes ---- */

typedef struct KX_SF_section_data_s {
    int shape_type;           /* 0 to 7 */
    double origin[3];         /* the first node of the section's geometry */
    double direction[3];      /* unit, from the first to the second node */
    double orientation[3];    /* the recipe's orientation at the origin */
    logical flag;             /* 0 */
    logical has_value1;       /* the geometry carries the y offset */
    logical has_value2;       /* the geometry carries the z offset */
    double reserved_value;    /* 0 */
    double value1;            /* the y offset (0 when undefined) */
    double value2;            /* the z offset (0 when undefined) */
    tag geometry;             /* what the section lies on */
    tag dimensions[KX_SF_SECTION_DIMENSIONS]; /* the shape's dimension properties */
} KX_SF_section_data;

/* The sections of a mesh or recipe: *count records (free with
 * KX_SF_free_section_data). */
KXAPI int KX_SF_ask_mesh_sections(tag mesh_or_recipe, int* count, KX_SF_section_data*** sections);
KXAPI int KX_SF_ask_section_data(tag section, tag geometry, tag recipe, KX_SF_section_data** data);
KXAPI int KX_SF_free_section_data(int count, KX_SF_section_data** sections);

#ifdef __cplusplus
}
#endif

#endif

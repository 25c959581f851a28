/* The host's finite-element library: physical materials.
 *
 * A material is an object of class PHYS_material_c (entity type
 * HOST_TYPE_MATERIAL, subtype 0) of a part. It keeps:
 *   - its name: 1 to SFMAT_NAME_CHARS characters, printable (no control
 *     characters), not blanks only. Names are unique within a part without
 *     regard to case ("Steel" and "STEEL" are one name); a material keeps
 *     the name as given, and a look-up by name (SFMAT_locate_material)
 *     ignores case. The name is the material's own value, not the object's
 *     name (object names are shorter);
 *   - its type: SFMAT_ISOTROPIC 1, SFMAT_ORTHOTROPIC 2, SFMAT_ANISOTROPIC 3,
 *     SFMAT_FLUID 4;
 *   - its category, a text of at most SFMAT_CATEGORY_CHARS printable
 *     characters ("" for none);
 *   - whether its values came from the shipped library (1) or from the
 *     caller (0), the `library` answer of PHYS_MAT_ask_material_props;
 *   - its property record (SFMAT_matl_prop_t, below), as checked and
 *     completed at creation.
 *
 * The property record. Units: lengths millimetres, masses kilograms,
 * forces newtons, temperatures kelvin. Its initial values
 * (SFMAT_init_matl_prop) are 0 but the reference temperature, 293.15 K;
 * no curve. The values a material takes must hold (else
 * PHYS_MAT_ERR_BAD_VALUES):
 *   - every value finite;
 *   - isotropic: Young's modulus above 0; Poisson's ratio above -1 and
 *     below 0.5; shear modulus above 0, or 0 for the one the two others
 *     give, E / (2 (1 + nu)). The second and third value of each triple are
 *     0 or the first one (then the material holds the first value in all
 *     three): an isotropic material with different values along its axes
 *     is refused;
 *   - orthotropic and anisotropic: the three Young's and shear moduli above
 *     0; the Poisson's ratios nu_xy, nu_yz, nu_zx such that the compliance
 *     is positive definite: with nu_yx = nu_xy E_y / E_x (and so on),
 *     1 - nu_xy nu_yx, 1 - nu_yz nu_zy, 1 - nu_zx nu_xz and
 *     1 - nu_xy nu_yx - nu_yz nu_zy - nu_zx nu_xz - 2 nu_yx nu_zy nu_xz all
 *     above 0. The record holds the values along the material's axes: an
 *     anisotropic material is one whose coupling terms the record does not
 *     carry (they are 0) and that a solver is told is anisotropic;
 *   - fluid: no stiffness (moduli and Poisson's ratios 0), and linear;
 *   - mass density above 0; thermal conductivities 0 or above (the triple
 *     as the moduli: isotropic and fluid hold the first value in all
 *     three); thermal expansions any finite values (same rule of triples);
 *     reference temperature above 0;
 *   - nonlinear (any non-zero value; the material keeps 1): from 2 to
 *     SFMAT_MAX_CURVE_POINTS points of (strain, stress) in stress_strain,
 *     strains from 0 or above and strictly ascending, stresses 0 or above.
 *     A linear record has n_curve_points 0 (its stress_strain is not read).
 *
 * The shipped library, materials.mat in the host's analysis data
 * directory (share/kx/analysis beside the host's library, or the directory
 * KX_SF_MATERIAL_DIR names), is a text of the host's own format:
 *
 *     # a comment (a line whose first non-blank character is '#')
 *     MATERIAL Steel AISI 1020       <- the name: the rest of the line,
 *       TYPE ISOTROPIC                  without blanks at its ends
 *       CATEGORY STEEL                  (the rest of the line likewise)
 *       YOUNGS_MODULUS 205000           N/mm^2
 *       POISSONS_RATIO 0.29
 *       SHEAR_MODULUS 80000             N/mm^2
 *       DENSITY 7.85e-6                 kg/mm^3
 *       CONDUCTIVITY 0.0519             W/(mm K)
 *       EXPANSION 1.17e-5               1/K
 *       REFERENCE_TEMPERATURE 293.15    K
 *       CURVE 0.002 410                 a point of the stress-strain curve
 *     END
 *
 * Lines end with "\n" (a "\r" before it is dropped); fields are separated
 * by blanks or tabs; blank lines are passed over. Keywords are upper case,
 * as written. A block starts with MATERIAL and its name and ends with END
 * alone; TYPE (ISOTROPIC, ORTHOTROPIC, ANISOTROPIC or FLUID) is the
 * block's first line; then each keyword at most once, in any order, but
 * CURVE, once per point, in the curve's order (a curve makes the material
 * nonlinear). The triples (YOUNGS_MODULUS, POISSONS_RATIO, SHEAR_MODULUS,
 * CONDUCTIVITY, EXPANSION) take one value for isotropic materials and
 * fluids, three (along x, y, z; of the planes xy, yz, zx) for orthotropic
 * and anisotropic ones. A value left out keeps the record's initial value;
 * at END the values are checked as creation checks them. Numbers: an
 * optional sign, digits with an optional point and fraction (or a point
 * and fraction), an optional exponent; finite, at most SFMAT_MAX_VALUE in
 * size.
 *
 * The reader is pure (host::analysis::read_material_library): it takes the
 * whole text or refuses it at its first fault, naming the line (from 1)
 * and the reason. Refused: a NUL byte, a text longer than
 * SFMAT_MAX_LIBRARY_BYTES, a line longer than SFMAT_MAX_LINE_CHARS
 * characters, more than SFMAT_MAX_LIBRARY_MATERIALS materials or more than
 * SFMAT_MAX_CURVE_POINTS curve points in one; an unknown keyword, a
 * keyword outside a block, MATERIAL inside one, a block without TYPE first,
 * a keyword twice, a wrong number of values, a bad number; a name or
 * category that a material may not have; a name that an earlier material
 * of the text has (without regard to case); values that fail the checks
 * above (at the END line); a block without END (at its MATERIAL line).
 *
 * Links. A material is linked to objects of its own part: bodies (a solid
 * or sheet body of the kernel), meshes (SFEM_mesh_c) and section
 * properties (SFEM_sect_property_c); an object has at most one material
 * (linking another replaces the link). A body takes the material's density
 * in the kernel (ZQ_BODY_set_density, in kilograms per cubic metre: the
 * record's kg/mm^3 times 1e9), so mass properties weigh it; the link keeps
 * the density the body had before it was first linked, and unlinking gives
 * it back (whatever set the body's density in between). Meshes and sections
 * keep the link only. A material deleted drops its links, and its bodies
 * get their densities back; an object deleted drops its link.
 *
 * Materials and links are model state (undo marks take them back) and are
 * saved with the part in section "SFMT" (sf_material.cpp).
 *
 * Codes (HOST_PHYS_MAT_CODES): PHYS_MAT_create_material and the link
 * routines answer them; the other routines raise through the host error
 * service. */
#ifndef HOST_APPS_ANALYSIS_SF_MATERIAL_H
#define HOST_APPS_ANALYSIS_SF_MATERIAL_H

#include "host/base/services/codes.h"

#define HOST_PHYS_MAT_CODES(X)                                                                                \
    X(PHYS_MAT_ERR_BAD_NAME, 1540801, "Invalid material name")                                              \
    X(PHYS_MAT_ERR_DUPLICATE_NAME, 1540802, "The part holds a material of the name already")                \
    X(PHYS_MAT_ERR_BAD_TYPE, 1540803, "Invalid material type")                                              \
    X(PHYS_MAT_ERR_BAD_VALUES, 1540804, "Invalid material values")                                          \
    X(PHYS_MAT_ERR_CREATE_FAILED, 1540805, "The material could not be created in the part")                 \
    X(PHYS_MAT_ERR_BAD_CATEGORY, 1540806, "Invalid material category")                                      \
    X(PHYS_MAT_ERR_NOT_MATERIAL, 1540807, "The object is not a material")                                   \
    X(PHYS_MAT_ERR_CANNOT_LINK, 1540808, "The object cannot take the material")                             \
    X(PHYS_MAT_ERR_NOT_LINKED, 1540809, "The object has no material")                                       \
    X(PHYS_MAT_ERR_NOT_IN_LIBRARY, 1540810, "The material library has no material of the name")             \
    X(PHYS_MAT_ERR_LIBRARY_UNREADABLE, 1540811, "The material library could not be read")                   \
    X(PHYS_MAT_ERR_BAD_LIBRARY_CHOICE, 1540812, "Unknown choice of material library")                       \
    X(PHYS_MAT_ERR_NULL_RECORD, 1540813, "The material property record is null")                            \
    X(PHYS_MAT_ERR_BAD_CURVE_BLOCK, 1540814, "The record's stress-strain curve is no block of the host")
HOST_CODE_CONSTANTS(HOST_PHYS_MAT_CODES);

/* Material types. */
#define SFMAT_ISOTROPIC   1
#define SFMAT_ORTHOTROPIC 2
#define SFMAT_ANISOTROPIC 3
#define SFMAT_FLUID       4

/* Limits. */
#define SFMAT_NAME_CHARS            64
#define SFMAT_CATEGORY_CHARS        64
#define SFMAT_MAX_CURVE_POINTS      1000
#define SFMAT_MAX_VALUE             1e15
#define SFMAT_MAX_LINE_CHARS        256
#define SFMAT_MAX_LIBRARY_MATERIALS 500
#define SFMAT_MAX_LIBRARY_BYTES     (4 * 1024 * 1024)
/* The initial reference temperature (K). */
#define SFMAT_REFERENCE_TEMPERATURE 293.15
/* Kilograms per cubic metre in one kilogram per cubic millimetre. */
#define SFMAT_KERNEL_DENSITY_SCALE 1e9

/* A material's properties (see above); the caller's record. */
typedef struct SFMAT_matl_prop_s {
    double youngs_modulus[3];
    double poissons_ratio[3];
    double shear_modulus[3];
    double mass_density;
    double thermal_conductivity[3];
    double thermal_expansion[3];
    double reference_temperature;
    unsigned char nonlinear;
    int n_curve_points;
    double* stress_strain; /* 2 x n_curve_points values */
} SFMAT_matl_prop_t;

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Makes a material of the part (0: the work part): 0, or
 *   PHYS_MAT_ERR_BAD_NAME       name null, empty, blanks only, too long or
 *                               with a control character;
 *   PHYS_MAT_ERR_BAD_TYPE       a type other than 1 to 4, or, props null,
 *                               another type than the library material's;
 *   PHYS_MAT_ERR_BAD_LIBRARY_CHOICE  library other than 0;
 *   PHYS_MAT_ERR_CREATE_FAILED  no work part, or a tag of no live part;
 *   PHYS_MAT_ERR_DUPLICATE_NAME the part holds a material of the name;
 *   PHYS_MAT_ERR_NOT_IN_LIBRARY, PHYS_MAT_ERR_LIBRARY_UNREADABLE
 *                               props null and the shipped library has no
 *                               material of the name, or cannot be read;
 *   PHYS_MAT_ERR_BAD_VALUES     values that break the rules above;
 *   PHYS_MAT_ERR_BAD_CATEGORY   a category too long or with a control
 *                               character;
 * in this order. props null takes the shipped library's material of the
 * name (its values, and its category when category is null); category null
 * is none. *material (which must not be null) is the new material, 0 on a
 * refusal. */
int PHYS_MAT_create_material(const char* name, int type, int library, const char* category,
                             const SFMAT_matl_prop_t* props, unsigned int part, unsigned int* material);
/* The material linked to the object, 0 for none (and for 0); raises
 * HOST_ERR_DEAD_TAG for another tag of no live object. */
unsigned int PHYS_MAT_ask_material(unsigned int object);
/* The work part's material of the name (without regard to case), 0 for
 * none, for a null name and when there is no work part. */
unsigned int SFMAT_locate_material(const char* name);
/* Links the material to the object: 0, PHYS_MAT_ERR_NOT_MATERIAL, or
 * PHYS_MAT_ERR_CANNOT_LINK for an object that is no body, mesh or section
 * property of the material's part. */
int PHYS_MAT_link_object(unsigned int material, unsigned int object);
/* Removes the object's link: 0 or PHYS_MAT_ERR_NOT_LINKED. */
int PHYS_MAT_unlink_object(unsigned int object);
/* The material's values; null outputs are skipped. name and category take
 * SFMAT_NAME_CHARS + 1 and SFMAT_CATEGORY_CHARS + 1 bytes; props' curve is
 * copied into a new SM_alloc'd block (null for none: the pointer the record
 * held is overwritten, not freed); n_links counts the objects linked.
 * Raises PHYS_MAT_ERR_NOT_MATERIAL for a tag of no material. */
void PHYS_MAT_ask_material_props(unsigned int material, char* name, char* category, int* library, int* type,
                                 SFMAT_matl_prop_t* props, int* n_links);
/* Fills the record with the initial values (raises HOST_ERR_NULL_ARGUMENT
 * for null; a curve the record held is not freed). */
void SFMAT_init_matl_prop(SFMAT_matl_prop_t* props);
/* Frees the record's curve (a block of the host) and sets it to null and
 * its count to 0: 0, PHYS_MAT_ERR_NULL_RECORD, or
 * PHYS_MAT_ERR_BAD_CURVE_BLOCK for a curve that is no live block of the
 * host (the record is left as it was). Raises nothing of its own. */
int SFMAT_free_matl_prop(SFMAT_matl_prop_t* props);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <string_view>
#include <vector>

namespace host::analysis {

// A material of the library text.
struct LibraryMaterial {
    std::string name;
    std::string category;
    int type = 0;
    SFMAT_matl_prop_t props{};   // stress_strain null; the curve is below
    std::vector<double> curve;  // strain, stress, strain, stress ...
    int line = 0;               // of its MATERIAL line
};
struct MaterialLibrary {
    std::vector<LibraryMaterial> materials;
    int error_line = 0;  // the refusal's line (from 1); 0 when taken
    std::string error;   // the refusal's reason; empty when taken
    bool ok() const { return error.empty(); }
};
// Reads a library text (see above).
MaterialLibrary read_material_library(std::string_view text);
// The shipped library's file name.
std::string material_library_file();
// Null when the type and values may be a material's (normalising them as
// described above: triples filled, shear modulus derived, flag 1), else
// the rule broken, in words. The curve is read from props.
const char* check_material_values(int type, SFMAT_matl_prop_t& props);

}  // namespace host::analysis
#endif

#endif

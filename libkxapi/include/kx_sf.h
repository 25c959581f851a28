/* Finite-element analysis: the module's start, analysis languages, Tessaly
 * parts (the analysis parts made from a master part) and materials.
 *
 * Every function answers 0 or a status code; the codes of the band 1765000
 * are listed in kx_codes.h (KX_FEM_CODES). The band's texts are registered
 * by the module itself, on the first call that starts it.
 *
 * Valid C. */
#ifndef KX_SF_H
#define KX_SF_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The module and the work-part check ---- */

/* Starts the finite-element module once per process (registers the band
 * 1765000 and its texts). */
KXAPI int KX_SF__init_module(void);
/* 0 when the work part holds an analysis master (a Tessaly part does);
 * 1765000 when it holds none. */
KXAPI int KX_SF__is_work_part_tessaly(void);

/* ---- Analysis languages ---- */

/* A language as the finite-element library numbers it (0: none). */
typedef unsigned int KX_SF_language_t;

/* Buffers of language names and their halves hold this many bytes. */
#define KX_SF_LANG_NAME_BUFSIZE 133

/* Makes the registered language of exactly this name (for example
 * "NASTRAN/Linear Statics Plus") the work part's current one. */
KXAPI int KX_SF_set_cur_anl_lang(const char* name);
/* The language's whole name, its solver ("NASTRAN") and its analysis type
 * ("Linear Statics Plus"), each into a buffer of KX_SF_LANG_NAME_BUFSIZE
 * bytes; its numbers of element types, load definitions and boundary-
 * condition definitions; and 1 when it is the work part's current
 * language, else 0. */
KXAPI int KX_SF_ask_language(KX_SF_language_t language, char* name, char* solver, int* n_element_types,
                             int* n_loads, int* n_bconds, int* is_current, char* analysis_type);
/* The language of the name, or 0 when no loaded language has it. The
 * name "Current Lang.  " (two trailing blanks) names the work part's
 * current language. */
KXAPI int KX_SF_locate_anl_lang(const char* name, KX_SF_language_t* language);
/* The loaded languages, an array the caller frees with KX_free. */
KXAPI int KX_SF_ask_anl_langs(KX_SF_language_t** languages, int* count);
/* The number (1 and up) of the language's element type of this name. */
KXAPI int KX_SFL_locate_elm_type(KX_SF_language_t language, const char* element_name, int* element_type);

/* ---- Tessaly parts ---- */

/* Makes a Tessaly part of the name from the current root part (its master)
 * and makes it the work part; *part is the new part. */
KXAPI int KX_SF_create_tessaly(const char* name, tag* part);
/* Marks the part as a Tessaly part, or removes the mark. */
KXAPI int KX_SF_set_tessaly_part(tag part);
KXAPI int KX_SF_unset_tessaly_part(tag part);
/* The loaded Tessaly parts of the current root part: their number and an
 * array the caller frees with KX_free (NULL when there is none). */
KXAPI int KX_SF_locate_tessalys(int* count, tag** parts);
/* 0 when the current root part is a Tessaly part, else 1765054. */
KXAPI int KX_SF_is_tessaly_part(void);
/* Brings the work part's analysis model up to date with its master. */
KXAPI int KX_SF_update_tessaly(void);
/* Marks the work part's analysis model as needing an update (1) or not
 * (0). */
KXAPI int KX_SF_set_update_pending(logical pending);
/* Leaves (unloads) the Tessaly part of the first name and opens the one of
 * the second name, a Tessaly part of the same master, as the work part. */
KXAPI int KX_SF_switch_tessalys(const char* from_name, const char* to_name);

/* ---- Materials ---- */

/* Material types. */
#define KX_SF_MATL_ISOTROPIC   1
#define KX_SF_MATL_ORTHOTROPIC 2
#define KX_SF_MATL_ANISOTROPIC 3
#define KX_SF_MATL_FLUID       4

/* Names of materials hold at most this many characters. */
#define KX_SF_MATL_NAME_CHARS 64

/* A material's properties. Lengths are millimetres, masses kilograms,
 * forces newtons, temperatures kelvin. An isotropic material uses the
 * first value of each triple; an orthotropic one all three (along x, y and
 * z; shear moduli and Poisson's ratios of the planes xy, yz and zx). The
 * stress-strain curve of a nonlinear material is n_curve_points pairs of
 * strain and stress, (strain, stress, strain, stress ...), in a block of
 * the host (KX_SF_free_matl_prop releases it). */
typedef struct KX_SF_matl_prop_s {
    double youngs_modulus[3];       /* N/mm^2 */
    double poissons_ratio[3];
    double shear_modulus[3];        /* N/mm^2 */
    double mass_density;            /* kg/mm^3 */
    double thermal_conductivity[3]; /* W/(mm K) */
    double thermal_expansion[3];    /* 1/K */
    double reference_temperature;   /* K */
    logical nonlinear;
    int n_curve_points;
    double* stress_strain; /* 2 x n_curve_points values, from the host */
} KX_SF_matl_prop_t;

/* Makes a material of the part (NULL_TAG: the work part) of the name, type
 * and properties, with a category text ("STEEL", "ALUMINUM" ...; NULL for
 * none); *material is the new material. Properties NULL take those of the
 * shipped library's material of the name. */
KXAPI int KX_SF_create_material(const char* name, int type, const char* category, const KX_SF_matl_prop_t* properties,
                                tag part, tag* material);
/* The material linked to the object (a body, a mesh or a section). */
KXAPI int KX_SF_locate_material(tag object, tag* material);
/* The work part's material of the name (the shipped library's materials
 * are not the part's until KX_SF_create_material makes them). */
KXAPI int KX_SF_locate_named_material(const char* name, tag* material);
/* Links the material to the object (a body takes the material's density),
 * or removes the object's link. */
KXAPI int KX_SF_link_material(tag object, tag material);
KXAPI int KX_SF_unlink_material(tag object);
/* The material's type (KX_SF_MATL_). */
KXAPI int KX_SF_ask_material_type(tag material, int* type);
/* The material's name (a buffer of KX_SF_MATL_NAME_CHARS + 1 bytes) and
 * properties (release them with KX_SF_free_matl_prop). */
KXAPI int KX_SF_ask_material(tag material, char* name, KX_SF_matl_prop_t* properties);
/* Fills the record with the host's initial values; releases what the host
 * put into it. */
KXAPI int KX_SF_init_matl_prop(KX_SF_matl_prop_t* properties);
KXAPI int KX_SF_free_matl_prop(KX_SF_matl_prop_t* properties);

#ifdef __cplusplus
}
#endif

#endif

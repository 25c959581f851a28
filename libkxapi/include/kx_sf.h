/* Finite-element analysis: the module's start, analysis languages, Tessaly
 * parts (the analysis parts made from a master part), materials, meshes,
 * load cases, loads and boundary conditions.
 *
 * Every function answers 0 or a status code; the codes of the band 1765000
 * are listed in kx_codes.h (KX_FEM_CODES). The band's texts are registered
 * by the module itself, on the first call that starts it.
 *
 * Valid C. */
#ifndef KX_SF_H
#define KX_SF_H

#include <stdio.h>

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

/* ---- ANSYS and tetrahedral meshes ---- */

/* The ANSYS mesher's parameters (KX_SF_set_mesh_param fills them for
 * tetrahedra; KX_SF_create_2d_ansys_mesh builds them for shells when given
 * none). Offsets in bytes on the right.
 *
 * The element size of a mesh, in millimetres: element_size when it is
 * above 0 (an absolute size: no element edge is longer); when it is 0, a
 * size relative to the geometry's bounding box, whose longest extent L
 * (over all the objects meshed) it divides:
 *   - dimension 2: size.relative x L, relative in (0, 1] (0.2 by default:
 *     20 mm on a face of 100 x 50);
 *   - dimension 3: L / size.counts.divisions, divisions 1 to 1000 (the
 *     a3 of KX_SF_set_mesh_param).
 * The size is resolved when the recipe is made.
 *
 * Element types: the descriptor names an element type of an analysis
 * language; its dimension must be the record's, and its node count one
 * the meshers make: 3 (triangles) or 4 (quadrilaterals on four-sided
 * planar faces, triangles elsewhere) for shells, 4 or 10 for tetrahedra.
 *
 * The three factors bound the grading of the mesh (area transition: the
 * largest ratio of neighbouring element areas; area and volume expansion:
 * the growth of the elements away from the boundary); they must lie in
 * their ranges, 1.3 to 4.0, 0.4 to 4.0 and 0.3 to 4.0. The meshers make
 * uniform meshes, which meet every such bound.
 *
 * Of dimension 3, counts.a4, a8 and a9 are not used by this host's
 * tetrahedral mesher and must be 0. The fields named option_ keep the
 * values the host's initialisation gives them (12: 0, 16: 1, 104: 0.02,
 * 128: 0, 144 to 152: 1, 156 and 160: 0) and are not read; pad_ fields
 * are not read either. */
typedef struct KX_SF_ansys_parms_s {
    unsigned int element;  /*   0: element descriptor */
    int dimension;         /*   4: 2 shells on faces, 3 tetrahedra in solid bodies */
    int pad_8;             /*   8 */
    int option_12;         /*  12 */
    int option_16;         /*  16 */
    int pad_20;            /*  20 */
    union {
        struct {
            int divisions; /*  24: a3, elements along the longest extent (dimension 3) */
            int a4;        /*  28: a4, 0 */
        } counts;
        double relative;   /*  24: the relative size (dimension 2) */
    } size;
    double area_transition;  /*  32: a5 */
    double element_size;     /*  40: the absolute size (mm), 0 for the relative one */
    double pad_48;           /*  48 */
    double area_expansion;   /*  56: a6 */
    double pad_64[2];        /*  64 */
    double volume_expansion; /*  80: a7 */
    double pad_88[2];        /*  88 */
    double option_104;       /* 104 */
    double pad_112[2];       /* 112 */
    int option_128;          /* 128 */
    int pad_132;             /* 132 */
    int a8;                  /* 136: a8 truncated, 0 */
    int a9;                  /* 140: a9 truncated, 0 */
    int option_144[3];       /* 144, 148, 152 */
    int option_156[2];       /* 156, 160 */
    int pad_164;             /* 164 */
} KX_SF_ansys_parms_t;

/* The host's tetrahedral mesher's parameters: the element size in
 * millimetres (above 0: no element edge is longer) and the nodes of an
 * element, 4 or 10 (midside nodes on the geometry they belong to). */
typedef struct KX_SF_tet_parms_s {
    double element_size;
    int nodes_per_element;
    int pad_12; /* not read */
} KX_SF_tet_parms_t;

/* Fills an ANSYS tetrahedral record. kind must be 1 (else 1765061, the
 * record left as it was); a2 the nodes of an element (4, else 10); a3 the
 * divisions of the relative size; a4 0; a5 to a7 the factors (one outside
 * its range writes a warning of two lines on standard error, and is
 * stored); a8 and a9 truncated to integers, 0. Answers the record's
 * validation: 0 or the host's code (1760070 to 1760074). */
KXAPI int KX_SF_set_mesh_param(int kind, int a2, int a3, int a4, double a5, double a6, double a7, double a8,
                               double a9, KX_SF_ansys_parms_t* record);
/* Meshes the faces with shells of the element name (an element type of the
 * current language, by its base name), with the caller's record (the
 * descriptor and dimension 2 are written into it) or, for NULL, the
 * default one; *mesh is the new mesh recipe. */
KXAPI int KX_SF_create_2d_ansys_mesh(KX_SF_ansys_parms_t* record, const char* element_name, int count,
                                     const tag* objects, tag* mesh);
/* Meshes the solid bodies with tetrahedra of the record; *mesh (may be
 * NULL) is the new mesh recipe. */
KXAPI int KX_SF_create_ansys_tet_mesh(int count, const tag* objects, KX_SF_ansys_parms_t* record, tag* mesh);
/* Meshes the solid bodies with the host's tetrahedral mesher, as one undo
 * step; *mesh is the new mesh recipe. */
KXAPI int KX_SF_create_tet_mesh(int count, const tag* objects, KX_SF_tet_parms_t parms, tag* mesh);
/* The record a mesh (or its recipe) was made with. */
KXAPI int KX_SF_ask_ansys_params(tag mesh, KX_SF_ansys_parms_t* record);
KXAPI int KX_SF_ask_atm_params(tag mesh, KX_SF_tet_parms_t* record);
/* The ANSYS mesher's error messages: 'Y' writes the text of a failed
 * update on standard error, 'N' (the initial option) does not; another
 * byte answers 1760076. */
KXAPI int KX_SF_ansys_set_err_msg_opt(char option);
KXAPI int KX_SF_ansys_ask_err_msg_opt(char* option);

/* ---- Meshes, nodes and elements ---- */

/* A mesh is made by a mesh recipe (what is meshed, with which element type
 * and dimension, its properties); the functions below take a mesh or its
 * recipe wherever they name a mesh. Nodes and elements are objects of the
 * mesh's part, numbered by an id 1 and up per mesh. Arrays handed out are
 * freed with KX_free (NULL when empty). */

/* An edge's density: type 0 the edge is cut into pieces of at most `size`,
 * 1 into `number_of_elements` equal pieces; 5 (only ever reported) the edge
 * has none. */
typedef struct KX_SF_edge_density_s {
    int type;
    double size;
    int number_of_elements;
} KX_SF_edge_density;
#define KX_SF_EDGE_DENSITY_SIZE   0
#define KX_SF_EDGE_DENSITY_NUMBER 1
#define KX_SF_EDGE_DENSITY_NONE   5

/* A mesh's display settings: colour (1 to 216), shade mode (0 wire, 1
 * shaded, 2 shaded with edges), shade edge colour (1 to 216), shrink
 * percent (0 to 100), normals (0 off, 1 on), normals colour (1 to 216).
 * Setting, a field of KX_SF_VISUALS_UNCHANGED is left as it is. */
typedef struct KX_SF_mesh_visuals_s {
    int color;
    int shade_mode;
    int shade_edge_color;
    int shrink_percent;
    int normals;
    int normals_color;
} KX_SF_mesh_visuals;
#define KX_SF_VISUALS_UNCHANGED (-7777)

/* The mesh's dimension (0 to 3; else 1765002) and element type (1 to 14 of
 * the current language; else 1765003); 1765007 for a tag of no mesh or
 * recipe. */
KXAPI int KX_SF_ask_mesh_dimension(tag mesh, int* dimension);
KXAPI int KX_SF_ask_dom_elm_type(tag mesh, int* element_type);
/* The geometry of a mesh of a kind: 0 as given, 1 its edges, 2 its faces, 3
 * its bodies (another kind: as given). NULL_TAG: 1765043. */
KXAPI int KX_SF_ask_geom_data(tag mesh, int kind, int* count, tag** geometry);
/* The meshes on geometry (a face, edge or body) of a dimension (0 to 3;
 * another value: any). */
KXAPI int KX_SF_find_mesh(tag geometry, int dimension, int* count, tag** meshes);
/* The parents of a node: its mesh, then the elements that use it. */
KXAPI int KX_SF_locate_hpt_mg_parents(tag node, int* count, tag** parents);
/* Nodes on geometry: kind 0 those placed on it, 1 also those of its
 * boundary, 2 (any other) also those of the elements lying on it. */
KXAPI int KX_SF_locate_nodes_on_geometry(tag geometry, int kind, int* count, tag** nodes);
KXAPI int KX_SF_locate_nodes_on_mesh(tag mesh, int* count, tag** nodes);
/* The elements of a mesh, of the first mesh on geometry, or using a node. */
KXAPI int KX_SF_locate_element(tag object, int* count, tag** elements);
KXAPI int KX_SF_locate_nodes_on_element(tag element, int* count, tag** nodes);
/* An element's id, mesh and element type; a node's id, mesh and
 * coordinates. `option` must be 0. */
KXAPI int KX_SF_ask_element(tag element, int option, int* id, tag* mesh, int* element_type);
KXAPI int KX_SF_ask_node(tag node, int option, int* id, tag* mesh, double point[3]);
/* An element's edges as pairs of corner nodes. */
KXAPI int KX_SF_ask_element_edges(tag element, int* count, tag** starts, tag** ends);
/* The geometry a node lies on, of a kind: 0 all, 1 edges, 2 faces, 3
 * bodies. */
KXAPI int KX_SF_ask_node_pgeoms(tag node, int* count, int kind, tag** geometry);
/* By id in a mesh (or the first mesh on geometry): out[i] for ids[i]
 * (NULL_TAG for an id the mesh has not), *found of them found. */
KXAPI int KX_SF_locate_element_by_id(tag object, int n, const int* ids, tag* elements, int* found);
KXAPI int KX_SF_locate_node_by_id(tag object, int n, const int* ids, tag* nodes, int* found);
/* Counts of a mesh, a recipe, or (NULL_TAG) every mesh of the work part;
 * another tag 1105004. */
KXAPI int KX_SF_count_nodes(tag object, int* count);
KXAPI int KX_SF_count_elements(tag object, int* count);
/* The meshes of the part (NULL_TAG: the work part). */
KXAPI int KX_SF_locate_all_meshes(tag part, int* count, tag** meshes);
/* An edge's density, and setting it (type 0 or 1, else 1105004); the
 * meshes of its body are remeshed by the next update. */
KXAPI int KX_SF_ask_edge_density(tag edge, KX_SF_edge_density* density);
KXAPI int KX_SF_set_edge_density(tag edge, KX_SF_edge_density density);
/* Sets the shell thickness of the meshes (or recipes) to the value of the
 * expression in the work part (the text is kept with the value). */
KXAPI int KX_SF_set_shell_thickness(const char* expression, int n, const tag* meshes);
/* A mesh's display settings (a geometry names its first mesh). */
KXAPI int KX_SF_ask_mesh_visuals(tag object, KX_SF_mesh_visuals* visuals);
KXAPI int KX_SF_set_mesh_visuals(tag object, KX_SF_mesh_visuals visuals);

/* ---- Load cases and combined load cases ---- */

/* Load-case names hold at most 132 characters (a buffer of this many
 * bytes). */
#define KX_SF_LBC_NAME_BUFSIZE 133

/* The load cases of the part (NULL_TAG: the work part) in creation order:
 * their number and an array the caller frees with KX_free (null when
 * there are none). */
KXAPI int KX_SF_locate_all_lbc_cases(tag part, int* count, tag** lbc_cases);
/* Makes the loads and boundary conditions members of the case (an object
 * already a member stays once). The two spellings do the same. */
KXAPI int KX_SF_add_to_lbc_case(int count, tag* objects, tag lbc_case);
KXAPI int KX_SF_copy_lbc_to_case(tag lbc_case, int count, tag* objects);
/* Takes the objects out of the case; count 0 or less does nothing. */
KXAPI int KX_SF_remove_from_lbc_case(int count, tag* objects, tag lbc_case);
/* The case's members (loads and boundary conditions) in the order they
 * joined: their number and an array the caller frees with KX_free. */
KXAPI int KX_SF_locate_lbc_members(tag lbc_case, int* count, tag** members);
KXAPI int KX_SF_ask_lbc_name(tag lbc_case, char name[KX_SF_LBC_NAME_BUFSIZE]);
/* The (first made) case the load or boundary condition is a member of;
 * 1765051 when it is in none. */
KXAPI int KX_SF_ask_lbc_case(tag object, tag* lbc_case);
/* The work part's case of the name; 1765051 when there is none. */
KXAPI int KX_SF_locate_named_lbc_case(const char* name, tag* lbc_case);
/* A new, empty case of the name in the work part. */
KXAPI int KX_SF_create_load_case(const char* name, tag* lbc_case);
/* The combined load cases of the part's analysis model (NULL_TAG: the
 * work part); the array (null when not wanted) is freed with KX_free. */
KXAPI int KX_SF_ask_combined_load_cases(tag part, int* count, tag** cases);
/* A combined case's name (a copy to free with KX_free; null: not wanted),
 * member count, and the members' cases and scales (arrays of *count
 * entries to free with KX_free; null: not wanted). */
KXAPI int KX_SF_ask_combined_load_case(tag clc, char** name, int* count, tag** lbc_cases, double** scales);
/* A new combined case of the work part: count members {lbc_cases[i],
 * scales[i]} in order. */
KXAPI int KX_SF_create_combined_load_case(const char* name, int count, const tag* lbc_cases, const double* scales,
                                          tag* clc);

/* ---- Loads and boundary conditions ---- */

/* Direction codes of vector values, given to the creators and answered
 * by the ask functions. */
#define KX_SF_DIRECTION_CARTESIAN   0 /* three components in the coordinate system */
#define KX_SF_DIRECTION_CYLINDRICAL 1 /* radial, tangential, axial about its Z axis */
#define KX_SF_DIRECTION_SPHERICAL   2 /* radial, meridional, azimuthal about its origin */
#define KX_SF_DIRECTION_MAGNITUDE   3 /* one value, along the geometry's normal */
#define KX_SF_DIRECTION_NORMAL      4 /* one value in the face-normal system */
/* Room for the values of a load or boundary condition. */
#define KX_SF_LBC_MAX_VALUES 3

/* A load (boundary condition) of the current language's definition of
 * `type`, on n_geometry objects (points, edges, faces or bodies of the
 * work part, as the definition allows; none for the whole-model load
 * types 4 and 10), with its values as scalar objects (KX_SO_create_scalar_*:
 * a value follows its expression; a boundary condition's NULL_TAG entry
 * leaves that component free), a coordinate system (NULL_TAG: absolute)
 * and a direction code (KX_SF_DIRECTION_*), made a member of lbc_case. */
KXAPI int KX_SF_create_load(int type, int n_geometry, const tag* geometry, const tag* values, tag lbc_case,
                            tag csys, int direction, tag* load);
KXAPI int KX_SF_create_bc(int type, int n_geometry, const tag* geometry, const tag* values, tag lbc_case, tag csys,
                          int direction, tag* bc);
/* What a load (boundary condition) is: its type, form, direction code,
 * value kind (loads), its geometry (an array ending with NULL_TAG, null
 * for the whole model, freed with KX_free; null: not wanted) and its
 * values (room for KX_SF_LBC_MAX_VALUES). */
KXAPI int KX_SF_ask_load(tag load, int* type, int* form, int* direction, int* value_kind, tag** geometry,
                         int* n_values, double* values);
KXAPI int KX_SF_ask_bc(tag bc, int* type, int* form, int* direction, tag** geometry, int* n_values, double* values);
/* New values (as many as the object has) replacing its scalars. */
KXAPI int KX_SF_edit_load(tag load, const double* values);
KXAPI int KX_SF_edit_bc(tag bc, const double* values);
/* The loads (boundary conditions) of a type on the geometry (NULL_TAG:
 * the work part's whole-model loads of type 4 or 10), an array ending
 * with NULL_TAG freed with KX_free. */
KXAPI int KX_SF_locate_load(tag geometry, int type, tag** loads);
KXAPI int KX_SF_locate_bc(tag geometry, int type, tag** bcs);
/* The geometry of a load (boundary condition): its number and an array
 * freed with KX_free (null when none). */
KXAPI int KX_SF_locate_load_geom(tag load, int* count, tag** geometry);
KXAPI int KX_SF_locate_bc_geom(tag bc, int* count, tag** geometry);

/* ---- Element quality checks ---- */

/* One element measured from its node coordinates (an array of n points,
 * each x, y, z, in the element's node order, at most KX_SF_MC_MAX_POINTS:
 * more answer 1765011) against a limit: its value and a failure flag
 * (non-zero when it fails). Element types 9 and 11 are quadrilaterals (4
 * or 8 nodes), 10 and 12 triangles (3 or 6), 13 and 14 tetrahedra (4 or
 * 10); corners first. `mode` must be 0. What each measure is, which kinds
 * it applies to and its ideal value: the host's element measures
 * (aspect ratio and the Jacobians of all three kinds, warp, skew, taper
 * and twist of quadrilaterals). A measure that does not apply, a count
 * that is no node count of the type, null pointers and coordinates that
 * are not finite answer the host's codes. */
#define KX_SF_MC_MAX_POINTS 20
KXAPI int KX_SF_mc_aspect_ratio(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                int* flag);
KXAPI int KX_SF_mc_warp(int element_type, double points[][3], int n, int mode, double limit, double* value,
                        int* flag);
KXAPI int KX_SF_mc_skew(int element_type, double points[][3], int n, int mode, double limit, double* value,
                        int* flag);
KXAPI int KX_SF_mc_taper(int element_type, double points[][3], int n, int mode, double limit, double* value,
                         int* flag);
KXAPI int KX_SF_mc_twist(int element_type, double points[][3], int n, int mode, double limit, double* value,
                         int* flag);
KXAPI int KX_SF_mc_jacobian_ratio(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                  int* flag);
/* The zero Jacobian: the smallest corner Jacobian over the largest in
 * size; fails at or below the limit (0: a flat or inverted element). */
KXAPI int KX_SF_mc_jacobian_zero(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                 int* flag);
/* The smallest and largest corner angles of a triangle or quadrilateral in
 * degrees; a flag each, set below the minimum or above the maximum. */
KXAPI int KX_SF_mc_2d_angle(int element_type, double points[][3], int n, int mode, double min_angle,
                            double max_angle, double* smallest, double* largest, int* min_flag, int* max_flag);
/* The smallest and largest angles of the four faces of a tetrahedron (the
 * first four points are its corners); a face fails only when its angle
 * lies beyond the limit by more than 5% of the limit. A face that cannot
 * be measured is passed over and its status is the answer (the first). */
KXAPI int KX_SF_mc_tetra_angle(double points[][3], int n, int mode, double min_angle, double max_angle,
                               double* smallest, double* largest, int* min_flag, int* max_flag);
/* Checks every triangle, quadrilateral and tetrahedron of the mesh with
 * fixed limits per kind (elements of other types are passed over) and
 * writes the number that fail at least one check. The answer is the first
 * non-zero status of the checks (0 when none); an element that cannot be
 * asked, or whose nodes cannot be read, ends the check with its status,
 * the count so far written. */
KXAPI int KX_SF_mc_element_check(tag mesh, int* failed);

/* ---- The sheet-body faceting test ---- */

/* Facets every sheet body of the work part, lays the facets out in the
 * sheet's plane as the host's planar mesh structure and checks that every
 * triangle there turns counter-clockwise. Each body is reported on the log
 * (null: none), "\tTesting Sheet Body <tag>" and then " - Success" or
 * " - Failure: <message>", with the message one of "faceting failure", "No
 * facets found", "No nodes found in gpe", "node hashing error", "NULL facet
 * vertices found", "inverted triangles generated". Each body that was
 * facetted also has its nodes and triangles written as a preprocessor
 * script "ansysmesh.log" in the current directory (replacing the one that
 * is there). A host error ends the test with "\t\tFAILURE: error was
 * thrown" on the log, and what the test made is deleted. Answers 0 when
 * every sheet body passed, 1 when any failed or an error ended the test;
 * makes no initialisation or work-part check. */
KXAPI int KX_SF_test_gpe(FILE* log);

/* ---- Solver export for ANSYS and NASTRAN ---- */
/* The solver-run record handed to the finite-element library (one copy
 * per export function, refilled on every call); the fields at their
 * offsets. Analysis type codes: 0 linear statics, 1 normal modes, 2 steady
 * heat transfer, 5 heat then statics, 6 nonlinear statics, 7 buckling. */
typedef struct KX_SF_solver_run_s {
    int run_option;        /* 0 */
    int analysis_type;     /* 4 */
    int solver;            /* 8: 328 ANSYS, 0 NASTRAN */
    int one_12;            /* 12: 1 */
    int number_of_modes;   /* 16 */
    int normal_modes;      /* 20 */
    int option;            /* 24 */
    int constant_28;       /* 28: 999 */
    double heat_value;     /* 32 */
    double modal_value_1;  /* 40 */
    int constant_48;       /* 48: 3 */
    int pad_52;
    double constant_56;    /* 56: 5.0 */
    int one_64;            /* 64: 1 */
    int five_68;           /* 68: 5 */
    double modal_value_2;  /* 72 */
    char pad_80[8];
    char prefix[257];      /* 88 */
    char job_name[33];     /* 345 */
    char scratch_dir[270]; /* 378: NASTRAN */
    int zero_648;          /* 648: NASTRAN */
    char pad_652[20];
    int flags[9];          /* 672 .. 704: NASTRAN 1 each but flags[2] (680) */
} KX_SF_solver_run_t;
#define KX_SF_SOLVER_CASES     100
#define KX_SF_SOLVER_CASE_BYTES 532
/* The load-case list beside the record; the buffer array's pointer is 8
 * bytes wide, the later fields follow it in order. */
typedef struct KX_SF_solver_cases_s {
    int zero[3];                                          /* 0 */
    int count;                                            /* 12 */
    char (*buffers)[KX_SF_SOLVER_CASE_BYTES];             /* 16 */
    int count_again;                                      /* 24 */
    char names[KX_SF_SOLVER_CASES][KX_SF_LBC_NAME_BUFSIZE]; /* 28 */
    tag tags[KX_SF_SOLVER_CASES];                         /* 13328 */
} KX_SF_solver_cases_t;
/* The options of KX_SF_format_solve_ansys_analysis. */
typedef struct KX_SF_ansys_options_s {
    int option;           /* 0 */
    int run_option;       /* 4 */
    int number_of_modes;  /* 8 */
    int pad_12;
    double modal_value_1; /* 16 */
    double modal_value_2; /* 24 */
    double heat_value;    /* 32 */
} KX_SF_ansys_options_t;
/* The solver run failed (the library's flag); no message text. */
#define KX_SF_ERR_SOLVER_RUN_FAILED 1765072
/* Write the work part's analysis model for the solver named by the current
 * analysis language and run it (the built-in solver for linear statics and
 * steady heat on tetrahedra; other types write the deck and answer
 * 1765072). 1765011 for a null job name, one over 32 characters or more
 * than 100 load cases; 1765069 for a language outside the function's
 * table. The undo mark set for the run stays after success. */
KXAPI int KX_SF_analysis_ansys(const char* job_name, int option, const char* case_name, double heat_value,
                               double modal_value_1, double modal_value_2, int number_of_modes);
KXAPI int KX_SF_format_solve_ansys_analysis(const char* job_name, const char* case_name,
                                            const KX_SF_ansys_options_t* options);
KXAPI int KX_SF_analysis_nastran(const char* job_name, int option, const char* case_name, double heat_value,
                                 double modal_value_1, double modal_value_2, int number_of_modes);

/* ---- Post-processing results ---- */

/* A result model is the result file of a solved analysis opened under a
 * model number (above 0). The queries below name it by that number; each
 * answers 1105000 when the interface is not initialised, and the status of
 * the model lookup (1760157: the number names no result model; 1760165:
 * the post-processing module is not started) without asking anything when
 * the number holds no result model. Lists handed out are freed with
 * KX_free.
 *
 * Result types: quantity 1 displacement (nodes, vector), 2 stress
 * (elements, tensor), 3 temperature (nodes, scalar), 4 heat flux
 * (elements, vector); location 0 nodes, 1 elements; kind 0 scalar, 1
 * vector, 2 tensor. Components from 0: a vector's X, Y, Z and magnitude
 * (3); a tensor's XX, YY, ZZ, XY, YZ, ZX and von Mises (6); a scalar's 0.
 *
 * Coordinate systems: 0 the absolute one, 1 to 9 the caller's (an origin,
 * an X axis and a vector in the XY plane); values in a system are vectors
 * and tensors turned into its axes. */
#define KX_SF_POST_NAME_BUFSIZE 133
#define KX_SF_POST_FILE_BUFSIZE 1025
#define KX_SF_POST_MAX_COMPS    7

typedef struct KX_SF_POST_result_type_s {
    int quantity;
    int location;
    int kind;
} KX_SF_POST_result_type_t;

KXAPI int KX_SF_POST_ask_result_cases(int model_number, int* count, int** cases);
KXAPI int KX_SF_POST_ask_result_iters(int model_number, int case_id, int* count, int** iters);
KXAPI int KX_SF_POST_ask_result_types(int model_number, int case_id, int iter, int* count,
                                      KX_SF_POST_result_type_t** types);
KXAPI int KX_SF_POST_ask_result_comps(int model_number, int case_id, int iter, KX_SF_POST_result_type_t type,
                                      int* count, int** comps);
/* The current state: case, iteration, component, coordinate system, type,
 * scale, the ids holding values and the type's component count. */
KXAPI int KX_SF_POST_ask_result_state(int model_number, int* case_id, int* iter, int* component, int* csys,
                                      KX_SF_POST_result_type_t* type, double* scale, int* n_ids, int* n_comps);
/* Sets the state (every argument checked before anything changes; scale
 * finite and not 0); n_ids and n_comps may be null. */
KXAPI int KX_SF_POST_set_result_state(int model_number, int case_id, int iter, int component, int csys,
                                      KX_SF_POST_result_type_t type, double scale, int* n_ids, int* n_comps);
/* The least and greatest value of the state's component. */
KXAPI int KX_SF_POST_ask_extreme_results(int model_number, double* min_value, double* max_value, int* n_values);
/* The same and the ids where they lie (the lowest id on a tie). */
KXAPI int KX_SF_POST_ask_extreme_id_results(int model_number, double* min_value, double* max_value, int* n_values,
                                            int* min_id, int* max_id);
/* Every component at a node or element id in the state (values holds
 * KX_SF_POST_MAX_COMPS). */
KXAPI int KX_SF_POST_ask_id_result(int model_number, int id, double values[], int* n_values);
KXAPI int KX_SF_POST_is_result_valid(int model_number, int* valid);
KXAPI int KX_SF_POST_ask_result_file_name(int model_number, char name[KX_SF_POST_FILE_BUFSIZE]);
KXAPI int KX_SF_POST_is_csys_abs_rec(int model_number, int* absolute);
KXAPI int KX_SF_POST_ask_coord_sys_values(int model_number, int csys, double origin[3], double x_axis[3],
                                          double y_axis[3]);
KXAPI int KX_SF_POST_set_coord_sys_values(int model_number, int csys, const double origin[3],
                                          const double x_axis[3], const double xy_vector[3]);
KXAPI int KX_SF_POST_ask_coord_syss(int model_number, int* count, int** numbers);
KXAPI int KX_SF_POST_ask_rescase_trn(int model_number, int case_id, char name[KX_SF_POST_NAME_BUFSIZE],
                                     int* n_iters);
KXAPI int KX_SF_POST_ask_resiter_trn(int model_number, int case_id, int iter, char name[KX_SF_POST_NAME_BUFSIZE]);
/* Names without a model. */
KXAPI int KX_SF_POST_ask_restype_trn(KX_SF_POST_result_type_t type, char name[KX_SF_POST_NAME_BUFSIZE]);
KXAPI int KX_SF_POST_ask_rescomp_trn(int kind, int component, char name[KX_SF_POST_NAME_BUFSIZE]);
/* The open model numbers, ascending; the status is the host's. */
KXAPI int KX_SF_POST_ask_all_model_nums(int* count, int** numbers);
/* Starts and stops the post-processing module (stopping closes every
 * result model; it needs no initialised interface and reports nothing). */
KXAPI int KX_SF_POST_initialize(void);
KXAPI void KX_SF_POST_terminate(void);
/* Reserves the next free model number under a title (null: none). */
KXAPI int KX_SF_POST_initialize_model(const char* title, int* model_number);
/* Opens a result file under a model number; replace 0 refuses a number
 * that holds a model (1760158), 1 closes that model first. */
KXAPI int KX_SF_POST_open_model(int model_number, const char* result_file, int replace, int* n_cases);
KXAPI int KX_SF_POST_close_model(int model_number);

#ifdef __cplusplus
}
#endif

#endif

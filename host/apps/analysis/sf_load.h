/* The host's finite-element library: loads and boundary conditions, and
 * their resolution onto the nodes of the meshes.
 *
 * A load (class SFEM_load_c, entity type HOST_TYPE_FEM_LOAD) or boundary
 * condition (SFEM_bndcond_c, HOST_TYPE_FEM_BNDCOND) is an object of an
 * analysis part made from a definition of the part's current language
 * (sf_lang.h: its type number, value kind and the geometry it may act
 * on). It keeps (LoadData below): the definition, the geometry it acts on
 * (points, edges, faces, bodies of the part; none for a load on the whole
 * model), its values as scalar objects of the part (smart.h SCALAR_*: a
 * value given by an expression follows it), how a vector value is given
 * (a coordinate system and its kind, or magnitude only), and its form.
 *
 * The C routines (SFLBC_create_load, SFLBC_create_bc, SFLBC_update_load,
 * SFLBC_update_bc, SFOM_ask_load, SFOM_ask_bc, SFOM_ask_vector,
 * SFOM_ask_csys, SFOM_ask_centrifugal, SFOM_locate_all_loads,
 * SFOM_locate_all_bcs, SFOM_locate_load_geom, SFOM_locate_bc_geom) are
 * declared below by the load module, with what each argument means.
 *
 * Everything here is model state (undo marks take it back), saved with
 * the part in section "SFLD".
 *
 * Resolution (sf_resolve.cpp) answers what a load or boundary condition
 * means at the nodes of the part's meshes, now (values as their scalars
 * give them now): see resolve_load and resolve_bc. */
#ifndef HOST_APPS_ANALYSIS_SF_LOAD_H
#define HOST_APPS_ANALYSIS_SF_LOAD_H

#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/codes.h"

/* Codes 1760085 to 1760099 (the load module's list goes here). */
#define HOST_SF_LOAD_CODES(X)                                                                                    \
    X(SF_LOAD_ERR_BAD_GEOMETRY, 1760085,                                                                          \
      "The geometry is not of the work part, or not of a kind the load or boundary condition acts on")             \
    X(SF_LOAD_ERR_BAD_VALUES, 1760086, "The values are not the scalar objects or numbers the definition needs")   \
    X(SF_LOAD_ERR_BAD_DIRECTION, 1760087,                                                                         \
      "The direction code or coordinate system does not fit the load or boundary condition")                      \
    X(SF_LOAD_ERR_NOT_LOAD, 1760088, "The object is no load or boundary condition of the kind asked")             \
    X(SF_LOAD_ERR_BAD_DEFINITION, 1760089,                                                                        \
      "The definition is not one of the current language's, or not the object's")                                 \
    X(SF_LOAD_ERR_BAD_FORM, 1760090, "The form does not fit the load or boundary condition")
HOST_CODE_CONSTANTS(HOST_SF_LOAD_CODES);

/* Forms. A load or boundary condition keeps a form number that says how
 * its values are given (answered by SFOM_ask_load and SFOM_ask_bc):
 *
 *   loads                                   boundary conditions
 *   1 one value in the face-normal system    1 up to 3 values in the
 *     (csys type 3; faces only)                face-normal system
 *   2 three components in a system           2 up to 3 components in a
 *     (csys types 0 to 2) on geometry          system (csys types 0 to 2)
 *   3 one scalar                             3 one scalar
 *   4 a compound record (centrifugal,        4 no values (a constraint)
 *     convection: two scalars)
 *   5 a magnitude only (vector type 1)
 *   6 three components of a whole-model
 *     load (gravity)
 *
 * The update routines take the form the values are handed over in (the
 * edit form): 0 one scalar or a compound record, or no values;
 * 1 components in a system; 2 the face-normal system; 3 a magnitude.
 * SFLBC_edit_form maps a kept form to it: loads 1 -> 2, 2 and 6 -> 1,
 * 3 -> 0, 4 -> 0, 5 -> 3; boundary conditions 1 -> 2, 2 and 4 -> 1, 3 -> 0.
 *
 * Direction codes (the caller's, KX_SF_DIRECTION_* of the interface):
 * 0 cartesian, 1 cylindrical, 2 spherical (three components in the
 * coordinate system, whose csys type is the code), 3 a magnitude only, 4
 * the face-normal system (csys type 3). Scalar and compound values and
 * constraints without values take direction 0.
 *
 * Values handed to the creators are tags of scalar objects (smart.h,
 * SCALAR_c) of the work part, as many as the kind and direction take:
 *   scalar 1; compound 2 (centrifugal: angular velocity in rad/s and
 *   angular acceleration in rad/s^2 about its system's Z axis; convection:
 *   film coefficient and ambient temperature); vector with direction 0 to
 *   2: 3; with direction 3: 1; with direction 4: loads 1 (the value along
 *   the normal; a bearing load, type 2, keeps it as its second component),
 *   boundary conditions 3 (normal, then the two tangential); none for a
 *   constraint (values is not read). A boundary condition's 0 entry leaves
 *   that component free. A load on the whole model (MODEL in its
 *   definition) takes null values for its defaults: a gravity vector of
 *   9806.65 mm/s^2 along -Z (direction 3: the magnitude; 0 to 2: the
 *   components 0, 0, -9806.65), a compound record 0 and 0.
 * The object keeps the scalars themselves: a value made from an expression
 * follows it. An update gives the values as numbers: a place whose scalar
 * the load module made for the object (a default, or an earlier update)
 * takes the number; a caller's scalar (constant or expression) is left as
 * it is and the object takes a constant scalar of its own in its place, so
 * that an edited value no longer follows an expression. For a boundary
 * condition SF_UNDEFINED_VALUE leaves (or makes) that component free.
 *
 * Names and reserved arguments: the name buffers of the creators and
 * updates must be empty (or the pointer null) and the reserved integers
 * take the values shown (-1 and 0); anything else raises
 * HOST_ERR_BAD_ARGUMENT.
 *
 * Value handles. SFOM_ask_load hands out the value of a load: a scalar
 * load its scalar object; a vector or compound load the load itself, whose
 * record SFOM_ask_vector or SFOM_ask_centrifugal reads. A vector's
 * coordinate system is handed out as the object too, read by
 * SFOM_ask_csys. Lists come from SM_alloc. */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A new load of the work part from a load definition of the work part's
 * current language (sf_lang.h): on n_geometry objects (points, edges,
 * faces, bodies of the work part as the definition's mask allows, each
 * once; 0 objects for a definition on the MODEL), with its values (above),
 * a coordinate system (a csys object of the work part, 0 the absolute
 * one) and a direction code; names[3] empty, then -1, 0, 0, 0. Answers 0
 * and the load in *load (cleared first). Raises SF_ERR_NO_MASTER,
 * SF_LANG_ERR_BAD_DESCRIPTOR, SF_LOAD_ERR_BAD_DEFINITION,
 * SF_LOAD_ERR_BAD_GEOMETRY, SF_LOAD_ERR_BAD_VALUES,
 * SF_LOAD_ERR_BAD_DIRECTION. */
int SFLBC_create_load(unsigned int definition, int n_geometry, const unsigned int* geometry,
                      const unsigned int* values, unsigned int csys, int direction,
                      const char names[][SFOM_LANG_NAME_BUFSIZE], int color, int reserved1, int reserved2,
                      int reserved3, unsigned int* load);
/* The same for a boundary condition (reserved 0 first); `conflicts`, a tag
 * set (objects.h) or 0, receives the boundary conditions of the part that
 * share geometry with the new one. */
int SFLBC_create_bc(unsigned int definition, int reserved, int n_geometry, const unsigned int* geometry,
                    const unsigned int* values, unsigned int csys, int direction,
                    const char names[][SFOM_LANG_NAME_BUFSIZE], unsigned int* bc, unsigned int conflicts);
/* New values of a load, given in the edit form `form` (which must be the
 * load's kept form mapped, or the form that the new csys fields and
 * direction give), with the coordinate system's type and object (checked
 * as at creation, and kept) and the direction code; values as many numbers
 * as the form takes (above), finite. names[3] empty, -1, 0. *out the load.
 * 0, or raises SF_LOAD_ERR_NOT_LOAD, SF_LOAD_ERR_BAD_DEFINITION (not the
 * load's definition), SF_LOAD_ERR_BAD_FORM, SF_LOAD_ERR_BAD_DIRECTION,
 * SF_LOAD_ERR_BAD_VALUES. */
int SFLBC_update_load(unsigned int definition, int form, unsigned int load, int csys_type, unsigned int csys,
                      int direction, const double* values, const char names[][SFOM_LANG_NAME_BUFSIZE], int color,
                      int reserved, unsigned int* out);
/* The same for a boundary condition (reserved 0 first); csys type and
 * object 0 and 0 keep the condition's own system; `conflicts` as at
 * creation. A constraint takes no values (values is not read). */
int SFLBC_update_bc(unsigned int definition, int reserved, int form, unsigned int bc, int csys_type,
                    unsigned int csys, int direction, const double* values,
                    const char names[][SFOM_LANG_NAME_BUFSIZE], unsigned int conflicts);
/* The edit form of a kept form (-1 for none). */
int SFLBC_edit_form(int is_bc, int form);

/* A load's type, form, definition, value handle and value kind
 * (SFOM_LANG_KIND_*), and its geometry (an SM_alloc'd array ending with 0;
 * null for the whole model); null outputs are passed over. Raises
 * SF_LOAD_ERR_NOT_LOAD. */
void SFOM_ask_load(unsigned int load, int* type, int* form, unsigned int* definition, unsigned int* value,
                   int* value_kind, unsigned int** geometry);
/* A boundary condition's type, form, definition, its value scalars (up to
 * 3, 0 for a free component) and their count, its coordinate-system
 * handle and its geometry (as above). */
void SFOM_ask_bc(unsigned int bc, int* type, int* form, unsigned int* definition, int* n_values,
                 unsigned int values[3], unsigned int* csys, unsigned int** geometry);
/* A vector load's record: vector type (1 magnitude only, 3 components),
 * coordinate-system handle, magnitude scalar (0 for components) and the
 * three component scalars (0 for a magnitude, and for the components a
 * face-normal load leaves unset). Raises SF_LOAD_ERR_NOT_LOAD for another
 * handle. */
void SFOM_ask_vector(unsigned int value, int* vector_type, unsigned int* csys, unsigned int* magnitude,
                     unsigned int components[3]);
/* The coordinate system of a handle: its csys type (0 to 3) and csys
 * object (0 the absolute one). */
void SFOM_ask_csys(unsigned int csys, int* csys_type, unsigned int* csys_object);
/* A compound load's record: [0] its coordinate-system handle, [1] the csys
 * object (0 absolute), [2] and [3] its two scalars. */
void SFOM_ask_centrifugal(unsigned int value, unsigned int parts[4]);
/* The loads (boundary conditions) on a geometry object, or with geometry
 * 0 every one of the work part, in creation order: count and an SM_alloc'd
 * array (null for none). */
void SFOM_locate_all_loads(unsigned int geometry, int* count, unsigned int** loads);
void SFOM_locate_all_bcs(unsigned int geometry, int* count, unsigned int** bcs);
/* The live geometry of a load (boundary condition): count and an
 * SM_alloc'd array (null for none). Raises SF_LOAD_ERR_NOT_LOAD. */
void SFOM_locate_load_geom(unsigned int load, int* count, unsigned int** geometry);
void SFOM_locate_bc_geom(unsigned int bc, int* count, unsigned int** geometry);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host::analysis {

using tag_t = unsigned int;

// Coordinate-system kinds of vector values (the host's csys types).
enum : int { CSYS_CARTESIAN = 0, CSYS_CYLINDRICAL = 1, CSYS_SPHERICAL = 2, CSYS_NORMAL = 3 };
// Vector types: one magnitude (along the geometry's outward normal, or
// for a whole-model load along -Z of its system), or three components in
// the coordinate system.
enum : int { VECTOR_MAGNITUDE = 1, VECTOR_COMPONENTS = 3 };

struct LoadData {
    tag_t part = 0;
    bool is_bc = false;
    int type = 0;                  // the definition's type number
    unsigned int definition = 0;   // SFOM_LANG_load_defn_t / SFOM_LANG_bc_defn_t
    int value_kind = 0;            // SFOM_LANG_KIND_*
    int form = 0;                  // the host's form number (the load module documents them)
    std::vector<tag_t> geometry;   // empty: the whole model
    // Scalar objects: a scalar load 1; a vector 1 (magnitude) or 3
    // (components); a centrifugal load 2 (angular velocity in rad/s and
    // angular acceleration in rad/s^2, about its system's Z axis through
    // its origin); a boundary condition up to 3, a 0 entry leaving that
    // component free (its value reads SF_UNDEFINED_VALUE).
    std::vector<tag_t> scalars;
    int vector_type = 0;           // VECTOR_* for vector values, else 0
    int csys_type = CSYS_CARTESIAN;
    tag_t csys = 0;                // a coordinate-system object, 0 for the absolute one
};
// What the load or boundary condition keeps (null for none).
const LoadData* load_data(tag_t object);
// Its values now: each scalar's value, SF_UNDEFINED_VALUE for a 0 entry.
std::vector<double> load_values(tag_t object);
// The loads and boundary conditions of the part in creation order.
std::vector<tag_t> part_loads(tag_t part);
std::vector<tag_t> part_bcs(tag_t part);

// ---- Resolution onto mesh nodes (sf_resolve.cpp) ----
// A nodal force (loads): in the absolute system, in newtons with lengths
// in millimetres and pressures in MPa (N/mm^2). A nodal temperature load
// or enforced temperature carries its value in `value`.
struct NodalValue {
    tag_t node = 0;
    std::array<double, 3> force{};
    double value = 0;
};
// Constraints of a boundary condition at one node: the translations (and
// rotations) it fixes, bit i of `fixed` for component i (0 UX, 1 UY, 2 UZ,
// 3 ROTX, 4 ROTY, 5 ROTZ, 6 temperature), with the enforced value of each
// (0 for a plain fixing).
struct NodalConstraint {
    tag_t node = 0;
    unsigned int fixed = 0;
    std::array<double, 7> values{};
};
// The nodes of the part's meshes the load acts on, each once, in the
// meshes' order then node id order. Raises the load module's codes for a
// load whose kind cannot be resolved (no mesh on its geometry, no
// material density for a mass load).
//
// How each kind is resolved (by the language's type numbers). Every mesh
// of the part that has elements (nodes) on the geometry takes the load in
// full: the meshes are separate models of it. Within a mesh the shares are
// consistent: the integral of each element's shape functions (over the
// shells on a face, the faces of the tetrahedra on the body's boundary
// that lie on it, the element edges along an edge, the elements of a
// body), so a quadratic element's corners may take negative shares.
//   Force (1): a total force on its geometry (all points, all edges or all
//     faces): shared by tributary length or area; three components in the
//     system (cartesian: its axes; cylindrical: radial, tangential, axial
//     about its Z axis; spherical: radial, meridional, azimuthal about its
//     origin), each node's share along the directions at the node; one
//     magnitude, or the normal system's first component (the others must
//     be 0), along the face's outward normal (faces only). On points the
//     nodes at each point share it equally.
//   Pressure (3, faces): p times each node's share of the area vector,
//     against the outward normal (a positive pressure pushes into the
//     body); its sum on a planar face is p x area.
//   Gravity (4, whole model): an acceleration in mm/s^2 (one magnitude:
//     along -Z of its system), times the mass of every element of every
//     mesh of the part: tetrahedra by volume, shells by area x their
//     recipe's "Thickness"; densities of the materials linked to the meshes
//     (kg/mm^3, taken as 1e-3 t/mm^3 so that forces come out in newtons).
//   Centrifugal (10, whole model): omega and alpha about its system's Z
//     axis through its origin: the mass times omega^2 r radially outward,
//     and the mass times alpha r against Z x r (the inertia resisting a
//     speeding up).
//   Temperature (5): its value at every node of its geometry (a body's:
//     the nodes of its elements and of its faces and edges).
//   Heat flux (8, faces and edges, per area or length) and heat load (12,
//     a total) as the force's shares, heat generation (9, bodies, per
//     volume) by the elements' volumes: the nodal heat in `value`.
//   Other kinds (bearing, torque, hydrostatic pressure, convection), a
//     pressure or heat flux on other geometry, a normal on edges or points:
//     SF_RESOLVE_ERR_UNRESOLVED.
// Boundary conditions: fixed (4) fixes components 0 to 5 at 0, pinned (5)
// the translations; displacement and enforced displacement (1, 3) the
// translations given a scalar at its value, those without free; rotation
// (2) likewise the rotations; a system other than the absolute axes needs
// all three values (they are turned into the absolute axes at each node;
// a free component in a turned system is refused); temperature (6) fixes
// component 6 at its value; insulated (7) constrains nothing: its list is
// empty (and needs no mesh).
std::vector<NodalValue> resolve_load(tag_t load);
std::vector<NodalConstraint> resolve_bc(tag_t bc);

}  // namespace host::analysis
#endif

/* ---- Resolution: its codes (the load module's band, from its top down)
 * and the solver's query ---- */
#define HOST_SF_RESOLVE_CODES(X)                                                                              \
    X(SF_RESOLVE_ERR_NO_MESH, 1760099, "No mesh of the part has nodes on the load's geometry")               \
    X(SF_RESOLVE_ERR_NO_DENSITY, 1760098, "A mesh under a mass load has no material with a density")         \
    X(SF_RESOLVE_ERR_UNRESOLVED, 1760097, "The kind of load or boundary condition is not resolved onto nodes") \
    X(SF_RESOLVE_ERR_NOT_LBC, 1760096, "The object to resolve is no load or boundary condition")           \
    X(SF_RESOLVE_ERR_NO_THICKNESS, 1760095, "A shell mesh under a mass load has no thickness")              \
    X(SF_RESOLVE_ERR_BAD_VALUE, 1760094, "A value of the load or boundary condition is not defined")
HOST_CODE_CONSTANTS(HOST_SF_RESOLVE_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The load's (boundary condition's) resolution now (resolve_load,
 * resolve_bc): *count nodes, and their values, SM_alloc'd arrays (SM_free
 * frees them; null when *count is 0). A load gives 4 values a node: the
 * force's x, y, z in the absolute system and the nodal value (temperature
 * or heat); a boundary condition 7: components 0 to 6 (UX, UY, UZ, ROTX,
 * ROTY, ROTZ, temperature), each its enforced value where fixed and
 * SF_UNDEFINED_VALUE (-777777.0) where free. Raises SF_RESOLVE_ERR_NOT_LBC
 * for another object and the resolution's codes; null outputs raise
 * HOST_ERR_NULL_ARGUMENT. The model is left as it was. */
void SFLBC_ask_nodal_values(unsigned int object, int* count, unsigned int** nodes, double** values);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Surface regions of the manufacturing library: features that hold a set of
 * faces (kept by reference: the face objects; a face that is gone leaves
 * the set) for machining operations to work on. Four types, each its own
 * feature kind and parameter class:
 *   1 seed      "SURF_REG_SEED"      (SR_SEED_PARMS_c)
 *   2 faces     "SURF_REG_FACES"     (SR_FACES_PARMS_c)
 *   3 explicit  "SURF_REG_EXPLICIT"  (SR_EXPLICIT_PARMS_c)
 *   4 steep     "SURF_REG_STEEP"     (SR_STEEP_PARMS_c)
 * The set is worked out when a region is made or edited, and again at each
 * model update from its parameters (a region whose parameters no longer
 * give a set keeps the one it had). Normals are taken at the middle of a
 * face's parameter box; angles between directions are in degrees.
 *
 * The parameters, by type (the 32-bit fields of the interface's records):
 *   seed      body (tag): the body the region grows on; seeds (faces of
 *             it, at least one); reserved_4 (32-bit, 0); angle (expression
 *             text: degrees, above 0); reserved_6 (32-bit, 0). The set
 *             holds the seeds and grows across edges where a face of the
 *             set and its neighbour meet within the angle (ZQ_EDGE_is_smooth
 *             at the angle), taking a neighbour whose normal also lies
 *             within the angle of the normal of the seed it grew from.
 *   faces     body (tag); value (32-bit): 0 every face of the body, 1 its
 *             planar faces, 2 its faces that are not planar.
 *   explicit  faces (tags, at least one, of bodies); reserved_3 (32-bit, 0):
 *             the faces given.
 *   steep     angle (32-bit, whole degrees, 1 to 89) to the absolute Z
 *             direction; object (tag): a body, or a face of the body, whose
 *             faces are looked at; flag (byte): 1 the faces steeper than the
 *             angle (the angle between their normal's line and Z above
 *             it), 0 the faces at most that steep.
 * A region's name is its feature's name (FREC_ask_name answers it).
 *
 * Creation answers 0 and the feature, or FEAT_ERR_NOT_A_PART (no work
 * part), FEAT_ERR_BAD_REFERENCE (a body that is no body, a face of no body
 * or of another body), FEAT_ERR_BAD_PARAMETERS (a count below 1, a reserved
 * field not 0, a value, flag or angle out of range), an expression's code
 * for an angle text that does not evaluate; nothing is made on failure.
 * The updates give an existing region of the type other parameters with
 * the same answers (FEAT_ERR_NOT_A_FEATURE for an object that is no region
 * of the type), and change nothing on failure. The reads answer the
 * parameters (arrays and texts from SM_alloc) or FEAT_ERR_NOT_A_FEATURE.
 *
 * SURF_REG_is_frec_surf_reg: 1 for a surface region. SURF_REG_ask_type: the
 * type, 0 for an object that is no region. SURF_REG_ask_faces: the faces of
 * the set that are alive (SM_alloc, null and 0 for none), or
 * FEAT_ERR_NOT_A_FEATURE.
 *
 * Names of manufacturing objects: MANUFACT_is_name_valid answers 1 and the
 * name to use (SM_alloc: the name without surrounding blanks, in capitals)
 * for a name of 1 to 30 letters, digits, '_' and '-' that begins with a
 * letter, else 0 and null; MANUFACT_assign_name gives the feature that name
 * as its own (host::feature::set_own_name; a region keeps it in its row of
 * the part file): 0, or HOST_ERR_BAD_ARGUMENT for an object that is no
 * feature or an invalid name.
 */
#ifndef HOST_APPS_MACHINING_SURF_REG_H
#define HOST_APPS_MACHINING_SURF_REG_H

#define SR_TYPE_SEED     1
#define SR_TYPE_FACES    2
#define SR_TYPE_EXPLICIT 3
#define SR_TYPE_STEEP    4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SR_SEED_create_feature(unsigned int body, const unsigned int* seeds, int count, int reserved_4, const char* angle,
                           int reserved_6, const char* name, unsigned int* feature);
int SR_SEED_update_feature(unsigned int feature, unsigned int body, const unsigned int* seeds, int count,
                           int reserved_4, const char* angle, int reserved_6);
int SR_SEED_read_parms(unsigned int feature, unsigned int* body, unsigned int** seeds, int* count, int* reserved_4,
                       char** angle, int* reserved_6);

int SR_FACES_create_feature(unsigned int body, int value, const char* name, unsigned int* feature);
int SR_FACES_update_feature(unsigned int feature, unsigned int body, int value);
int SR_FACES_read_parms(unsigned int feature, unsigned int* body, int* value);

int SR_EXPLICIT_create_feature(const unsigned int* faces, int count, int reserved_3, const char* name,
                               unsigned int* feature);
int SR_EXPLICIT_update_feature(unsigned int feature, const unsigned int* faces, int count, int reserved_3);
int SR_EXPLICIT_read_parms(unsigned int feature, unsigned int** faces, int* count, int* reserved_3);

int SR_STEEP_create_feature(int angle, unsigned int object, unsigned char flag, const char* name,
                            unsigned int* feature);
int SR_STEEP_update_feature(unsigned int feature, unsigned int object, unsigned char flag);
int SR_STEEP_read_parms(unsigned int feature, int* angle, unsigned int** objects, int* count, unsigned char* flag);

int SURF_REG_is_frec_surf_reg(unsigned int object);
int SURF_REG_ask_type(unsigned int object);
int SURF_REG_ask_faces(unsigned int feature, int* count, unsigned int** faces);

int MANUFACT_is_name_valid(const char* name, char** name_to_use);
int MANUFACT_assign_name(unsigned int object, const char* name);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Copying features: which features may be copied, the outside references
 * a group of features stands on, and the copy itself, which makes new
 * features of the same kinds on new references.
 *
 * Copyability (FMA_can_be_copied): a live feature of a kind the host
 * builds (host/model/feature/feature.h: a body-building kind), that is no
 * meta record (sets, booleans, placed user-defined features), no feature
 * set, no instance set (circular or linear: its copies come from sources
 * kept beside it, which a copy does not map) and not left out of the
 * model (suppressed, after the current feature), whose kind keeps data
 * beside its record that a copy cannot hand on (feature.h:
 * register_data_beside without a copy routine). UDF_frec_is_a_udf_component: 1 for the records of a placed
 * user-defined feature (its tool and its meta record) and for the members
 * of a user-defined feature definition (host/apps/modeling/udf/udf_defs.h).
 * UDFS_frec_is_a_group: 1 for a feature set. ISET_ask_iset_of_instance:
 * the set of an instance (0 for none); ISET_is_a_transform_iset_frec: 1
 * for a set whose instances are its members moved (circular and linear
 * sets).
 *
 * Outside references (CMCP_ask_ext_parents_of_frec): what the group
 * stands on but did not make, each once, in the order met (features in
 * time order): the faces and edges its features work on (their objects:
 * placement faces, through faces, chamfered edges, a form feature's link
 * direction reference ...), the datum planes form features stand on or
 * run to (class _OTHER: "Placement datum plane of RECT_POCKET(5)",
 * "Through datum plane of SIMPLE HOLE(6)"), the body a
 * feature edits when it names no face or edge of it, and the named
 * expressions their formulas use. Each entry holds the object, its class
 * (CMCP_REF_FACE, _EDGE, _BODY, _OTHER) and a description: the role and
 * the feature ("Placement face of SIMPLE HOLE(3)", "Edge of CHAMFER(4)",
 * "Target body of BOSS(2)", "Expression dia used by BOSS(2)"), cut to 255
 * characters. A face or edge that the feature itself took away (a
 * chamfer's or blend's edge) is listed with its description and the
 * object 0: it is met while the feature's step is left out, and the model
 * holds no object of it once the step is back (a face or edge of a body
 * that a group member made is no outside reference, taken away or not).
 * The set output holds the same objects (0 left out). The copy takes for
 * such a reference the new reference given for it
 * (CMCP_map_append_for_gone, the k-th given for the k-th listed as 0); one
 * given an object of another class fails the copy with
 * FEAT_ERR_BAD_PARAMETERS; one given none is mapped by its faces as any
 * edge is (an edge at the foot of a copied feature), else the copy fails
 * (FEAT_ERR_BAD_PARAMETERS).
 *
 * Tag maps (CMCP_create_map ... CMCP_delete_map) map an old reference (an
 * object) to a new one; they are no part of the model and go at a reset.
 * The reference object of a displayed entity (MOD_UI_ask_ref_of_disp_entity)
 * is the face, edge or body itself (their identity survives regeneration),
 * 0 for other objects. CMCP_insert_ref_object_to_map maps it to the new
 * reference; CMCP_add_imply_object_to_map maps what it implies: the body
 * of an old face or edge to the body of the new reference (unless the body
 * is mapped already or kept in the set).
 *
 * The copy (FREC_copy_features): the features (live, copyable, of one
 * part) are copied in time order; each new feature has the old one's kind,
 * sign and fixed numbers and its parameters' formulas, the texts the
 * change routine gives in place of some (it is asked for every parameter
 * expression: a text it hands back, SM_alloc, replaces the formula, and is
 * freed by the copy). A copy with a change routine (an instance of a
 * user-defined feature definition) has named expressions of its own: every
 * named expression (not measured) that the features' formulas or their
 * positioning dimensions use, at any depth, is made again in the part the
 * copies go to, under its old name when that part has no such name, else
 * the old name and "_1", "_2" ... (the first free one that is no other of
 * the old names), with its formula or the change routine's text (it is
 * asked for these too); every formula of the copy names these instead of
 * the old ones, so a copy never shares them with the features copied nor
 * with another copy. Without a change routine (paste) the copies name the
 * old named expressions. A formula of the copy that names one of the old
 * feature's own expressions (a bent plate's allowance, a cone's half
 * angle) names the copy's expression at the same place instead, so that a
 * copy follows its own sizes. Its faces and edges mapped: a reference in the keep
 * set stays, a mapped one becomes its new object, any other stays. A copy
 * of a feature that makes its body (a primitive) makes a new body. Its
 * body: the body of its first new face or edge, else the mapped body,
 * else its old body. A feature placed on a face (the form features) that
 * goes to another planar face moves with the face: its location and
 * directions are carried from the old face's frame (origin the middle of
 * the face on its plane, Z its outward normal, X the model's X laid onto
 * it, else its Y) to the new face's frame, then by the transformation
 * (4 x 4, rows first, mapping (x, y, z, 1)). Its positioning dimensions
 * (positioning.h) are made again on the copy: the target mapped as the
 * references are (an edge between two mapped faces becomes the edge
 * between the new ones), the tool the copy's face of the old tool face
 * (none: its location), the formula the old one's or the change routine's
 * text; a dimension whose target maps to nothing of the copy's body is
 * left out (the copy stands where it was carried); a copied dimension
 * makes the copy update the part once all are made. Each body is built by
 * the kernel at once; the data its kind keeps beside the record is handed
 * on to it (the objects in it mapped as its references and body are).
 * A form feature's rows beside its record (host/model/feature/
 * redefine_rows.h) go with it: the datum plane it stands on (the copy
 * carried from the old plane's frame, origin its point, Z its normal, to
 * the new one's, as from face to face) and those it runs to (the copy is
 * built running to them), mapped as references are, so that one given no
 * new plane (or not listed in the map) stays the old plane; one mapped to
 * an object that is no datum plane fails the copy with
 * FEAT_ERR_BAD_PARAMETERS. Its link references: the tool face (a face the
 * feature made) becomes the copy's face at its place, the direction
 * reference is mapped as an edge or face reference is (an edge between
 * mapped faces the edge between the new ones; one that maps to nothing
 * stays), the slot and flip kept. Its positioning centerlines, when it had
 * any, are the copy's own drawn where it stands; a dimension measuring
 * from a member's centerline measures from its copy's, and a dimension's
 * qualifiers go with it. (Trim faces belong to a placed user-defined
 * feature, which is not copied.)
 * After each new feature the positioning callback runs
 * with it and the address of a result word (preset 0): its non-zero
 * answer, or the results FREC_COPY_FAILED_POSITION (-3) and
 * FREC_COPY_FAILED_UDF (2), fail the copy (the answer, else
 * FEAT_ERR_BAD_REFERENCE); FREC_COPY_POSITIONED (3) makes the copy update
 * the part once all are made, so that what the routine set (positioning
 * dimensions) takes effect. Answers 0 or the code of the failure; on
 * failure the model is as before the copy. The two options are kept for
 * the callers and not read. FREC_ask_last_copy gives the pairs (old, new)
 * of the last successful copy.
 *
 * Checks: a null pointer with a positive count, a negative count or an
 * unknown map or set raise HOST_ERR_NULL_ARGUMENT / HOST_ERR_BAD_ARGUMENT;
 * the copy answers FEAT_ERR_NOT_A_FEATURE for a tag of no live feature,
 * FEAT_ERR_BAD_PARAMETERS for one that cannot be copied or features of
 * several parts. */
#ifndef HOST_APPS_MODELING_COPY_FEATURE_COPY_H
#define HOST_APPS_MODELING_COPY_FEATURE_COPY_H

#define CMCP_REF_OTHER 0
#define CMCP_REF_FACE  1
#define CMCP_REF_EDGE  2
#define CMCP_REF_BODY  3

#define FREC_COPY_NOT_POSITIONED  (-2)
#define FREC_COPY_POSITIONED      3
#define FREC_COPY_FAILED_POSITION (-3)
#define FREC_COPY_FAILED_UDF      2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One outside reference: 272 bytes. */
typedef struct CMCP_parent_s {
    unsigned int ref;
    char description[256];
    int ref_class;
    int spare[2];
} CMCP_parent_t;

int FMA_can_be_copied(unsigned int feature);
int UDF_frec_is_a_udf_component(unsigned int feature);
int UDFS_frec_is_a_group(unsigned int feature);
unsigned int ISET_ask_iset_of_instance(unsigned int instance);
int ISET_is_a_transform_iset_frec(unsigned int set);

/* The entries (SM_alloc, null when none), their count and a new set of
 * the references (OM_delete_set frees it); flags kept, not read. */
void CMCP_ask_ext_parents_of_frec(const unsigned int* features, int count, int flag1, int flag2,
                                  CMCP_parent_t** entries, int* n_entries, int* set);

/* ---- tag maps ---- */
int CMCP_create_map(void);
void CMCP_delete_map(int map);
/* Maps old to new (replacing an earlier mapping of old). */
void CMCP_map_insert(int map, unsigned int old_ref, unsigned int new_ref);
void CMCP_map_remove(int map, unsigned int old_ref);
/* Gives the next reference that the features took away (listed by
 * CMCP_ask_ext_parents_of_frec as 0) its new reference (0: none given);
 * the copy takes them in the order the group lists them. */
void CMCP_map_append_for_gone(int map, unsigned int new_ref);
/* The new reference of old, 0 for none. */
unsigned int CMCP_map_lookup(int map, unsigned int old_ref);
int CMCP_map_count(void); /* maps not deleted yet */
unsigned int MOD_UI_ask_ref_of_disp_entity(unsigned int entity);
void CMCP_insert_ref_object_to_map(unsigned int ref_object, unsigned int new_ref, int map);
void CMCP_add_imply_object_to_map(unsigned int ref_object, unsigned int new_ref, int map, int set);

/* ---- the copy ---- */
typedef int (*FREC_copy_position_cb_t)(unsigned int feature, int* result);
typedef int (*FREC_copy_change_cb_t)(unsigned int exp, char** formula, void* data);
int FREC_copy_features(int option1, int option2, const double transform[16], const unsigned int* features, int count,
                       int map, int keep_set, FREC_copy_position_cb_t position, FREC_copy_change_cb_t change,
                       void* change_data);
/* The pairs of the last successful copy (old, new), SM_alloc (null when
 * none). */
void FREC_ask_last_copy(int* count, unsigned int** old_features, unsigned int** new_features);

/* ---- positioning help ---- */
/* The face the feature is placed on (index 0; other indexes its through
 * faces), 0 for none. */
unsigned int RPO_ask_link_face_of_frec(unsigned int feature, int index);
void FREC_set_global_feature_record(unsigned int feature);
unsigned int FREC_ask_global_feature_record(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::feature::copy {
/* Whether features of the kind may be copied, as far as their kind goes
 * (FMA_can_be_copied adds the feature's own state). */
bool kind_copyable(const std::string& kind);
}  // namespace host::feature::copy
#endif

#endif

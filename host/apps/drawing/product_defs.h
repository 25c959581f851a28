/* Product definitions of the drafting library: named objects of a part
 * (class SMSP_PD_c) that tie model geometry to a list of product
 * attributes with typed values, and their instances (class SMSP_INST_c):
 * objects at a position with leaders (class LEADER_c) from the instance
 * to points of the model.
 *
 * Product attributes (SMSP_ATT_*): the host knows the attributes of the
 * table below, by name (upper case). An attribute created from its name
 * takes the attribute's type (0 to 3), its label and its default values:
 *
 *   name           type  label               values (host value type: content)
 *   MATERIAL       0     "Material"          0: "STEEL"
 *   FINISH         0     "Surface finish"    1: "GROUND"
 *   QUANTITY       1     "Quantity"          2: 1
 *   MASS           2     "Mass (kg)"         3: 0.0
 *   TOLERANCE      3     "Tolerance class"   0: "H7", 3: 0.025
 *
 * Host value types: 0 a text, 1 a text that is a code (a symbol name),
 * 2 an integer, 3 a real. Each value has a label of its own ("Value",
 * "Code", "Count", "Amount").
 *
 * Names of product definitions (SMSP_ROOT_is_valid_pd_name): 1 to 30
 * characters, none of them a control character, a blank at either end,
 * '@', '*' or '?'.
 *
 * The product definitions of a part are in creation order; each keeps its
 * name, geometry list (as given: creation does not check types), attribute
 * list, retained flag (set when the definition is kept with the part even
 * without instances; new definitions are retained) and instance list.
 * Deleting an instance deletes its leaders; deleting a product definition
 * deletes its instances.
 *
 * Instances: a type (0 or 1), an origin, an orientation (nine doubles,
 * rows X, Y, Z; identity when made) and leaders. A leader runs from the
 * instance's origin point to an end point, with a setting (0 or more: the
 * arrow kind) and the instance's orientation. Points that are not finite
 * raise HOST_ERR_BAD_ARGUMENT and nothing is made.
 *
 * Records handed out are host blocks: free them with SMSP_PD_free_pd_data,
 * SMSP_ATT_free and SM_free (tag lists). Everything is saved with the part
 * (section "SMPD") and rolled back by undo. Checks: a tag of no live object
 * raises HOST_ERR_DEAD_TAG, an object of another class HOST_ERR_WRONG_CLASS,
 * a null pointer HOST_ERR_NULL_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_PRODUCT_DEFS_H
#define HOST_APPS_DRAWING_PRODUCT_DEFS_H

#include "host/base/services/text.h"

#define SMSP_PD_CLASS_NAME     "SMSP_PD_c"
#define SMSP_INST_CLASS_NAME   "SMSP_INST_c"
#define LEADER_CLASS_NAME      "LEADER_c"
#define SMSP_PD_NAME_MAX       30
#define SMSP_ATT_VALUE_TEXT    0
#define SMSP_ATT_VALUE_CODE    1
#define SMSP_ATT_VALUE_INTEGER 2
#define SMSP_ATT_VALUE_REAL    3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMSP_ATT_value_s {
    int type;
    TEXT_p_t label;
    int integer_value;
    double real_value;
    TEXT_p_t text_value; /* types 0 and 1; null otherwise */
} SMSP_ATT_value_t;

typedef struct SMSP_ATT_s {
    int type;
    TEXT_p_t label;
    TEXT_p_t name;
    int n_values;
    SMSP_ATT_value_t* values;
} SMSP_ATT_t, *SMSP_ATT_p_t;

typedef struct SMSP_PD_data_s {
    TEXT_p_t name;
    int n_geometry;
    unsigned int* geometry;
    int n_attributes;
    SMSP_ATT_p_t* attributes;
} SMSP_PD_data_t;

typedef struct SMSP_INST_creation_data_s {
    unsigned int product_definition;
    int type;
    double origin[3];
    int n_leaders;
} SMSP_INST_creation_data_t;

/* A point of a leader: an object it lies on (or 0), the object it belongs
 * to (or 0), the position, and two host words (kept). */
typedef struct LEADER_point_s {
    unsigned int object;
    unsigned int owner;
    double point[3];
    int kind;
    int flag;
} LEADER_point_t;

/* A segment of a leader: its start and end point records (n_points 2), or
 * its end alone (n_points 1) when it starts where the segment before ends
 * (the first segment: at the leader's start record). `terminator` is drawn
 * at the segment's end: 0 none, 1 a datum triangle, 2 an arrowhead, 3 a
 * dot. */
typedef struct LEADER_segment_s {
    int n_points;
    LEADER_point_t* points;
    int next;
    int terminator;
} LEADER_segment_t;

/* A leader's settings. Leaders of custom symbols (symbols.h) use the
 * segments as a path: segment k holds its start point and its end point
 * (n_points 2), or its end point alone (n_points 1) when it starts at the
 * symbol; `next` is 2 for the segment that ends at the leader's object,
 * else 0. `side` is the host leader orientation (-1 and 1 to 4) and `view`
 * the view the leader is drawn in (0 none). */
typedef struct LEADER_spec_s {
    int setting;
    int n_segments;
    LEADER_segment_t* segments;
    double orientation[9];
    int side;
    unsigned int view;
    /* The settings of tolerancing leaders; zero (the defaults) for others.
     * `points`: n_points points of three doubles (a host block) that
     * LEADER_init_standard_segments lays the segments through. */
    int n_points;
    double* points;
    int attachment;  /* 1 to 4 where the leader leaves its annotation; 0 unset */
    int two_segment; /* 1: the two-segment form (exactly two segments) */
    unsigned char flag_a;
    unsigned char flag_b;
    double value_a;
    double dot_size;
    double arrow_length;
    double arrow_angle; /* degrees */
    double value_b;
    int second_item; /* of the two-segment form's second segment */
    int words_a[3];
    int words_b[3];
} LEADER_spec_t;

/* ---- Product attributes ---- */
/* The names of the product attributes the host knows (texts in a host
 * block; free with SMSP_ATT_free_names). */
void SMSP_ATT_ask_product_attributes(int* count, TEXT_p_t** names);
void SMSP_ATT_free_names(int count, TEXT_p_t* names);
/* A new attribute of the table (the name compared exactly); an unknown name
 * raises HOST_ERR_BAD_ARGUMENT. */
SMSP_ATT_p_t SMSP_ATT_create_attr_from_name(TEXT_p_t name);
void SMSP_ATT_free(SMSP_ATT_p_t attribute);

/* ---- Product definitions ---- */
int SMSP_ROOT_is_valid_pd_name(TEXT_p_t name); /* 1 valid, 0 not */
void SMSP_PD_init_pd_data(SMSP_PD_data_t* data);
/* Frees what the record holds (the record itself is the caller's). */
void SMSP_PD_free_pd_data(SMSP_PD_data_t* data);
/* A new product definition of the part from the data (copied). */
unsigned int SMSP_PD_create(const SMSP_PD_data_t* data, unsigned int part);
void SMSP_PD_ask_data(unsigned int pd, SMSP_PD_data_t* data);
void SMSP_PD_set_data(unsigned int pd, const SMSP_PD_data_t* data);
/* The product definitions of the part, in creation order (*pds a host
 * block, null when none). `which` 50 asks for every one; other values
 * raise HOST_ERR_BAD_ARGUMENT. */
void SMSP_PD_ask_product_definitions(unsigned int part, int which, int* count, unsigned int** pds);
void SMSP_PD_ask_geometry(unsigned int pd, int* count, unsigned int** geometry);
void SMSP_PD_ask_instances(unsigned int pd, int* count, unsigned int** instances);
int SMSP_PD_ask_retained(unsigned int pd);
void SMSP_PD_set_retained(unsigned int pd, int retained);
void SMSP_PD_delete(unsigned int pd);

/* ---- Instances and leaders ---- */
void SMSP_INST_init_creation_data(SMSP_INST_creation_data_t* data, unsigned int pd);
unsigned int SMSP_PD_create_instance(unsigned int pd, const SMSP_INST_creation_data_t* data);
unsigned int SMSP_INST_ask_product_definition(unsigned int instance);
void SMSP_INST_ask_origin(unsigned int instance, double origin[3]);
void SMSP_INST_add_leader(unsigned int instance, unsigned int leader);
void SMSP_INST_ask_leaders(unsigned int instance, int* count, unsigned int** leaders);
void SMSP_INST_delete(unsigned int instance);
/* The orientation of an instance, or of a drafting object (type 25 or 26:
 * its first view's orientation, the identity without a view), rows X, Y, Z. */
void ES_ask_matrix_values_of_entity(unsigned int entity, double matrix[9]);
/* Defaults: setting 0, no segments, the identity orientation, side -1,
 * no view. */
void LEADER_init_default_spec(LEADER_spec_t* spec);
void LEADER_init_segment_data(LEADER_segment_t* segment);
/* Frees n leader settings: each one's segments and their points and its
 * `points` (host blocks), and with mode 0 the array itself (a host block);
 * with mode 1 the array stays the caller's. */
void LEADER_free_specs(LEADER_spec_t* specs, int n, int mode);
/* Frees what one leader's settings hold (LEADER_free_specs(spec, 1, 1)). */
void LEADER_free_spec(LEADER_spec_t* spec);
/* A leader of the owner (a product definition instance, or an object of a
 * service that takes leaders, accept_leader_owners below) from the origin
 * record through its segments, made in the owner's part. The
 * leader keeps a copy of the settings: segments with their point records,
 * orientation (a matrix object of the leader's part, that
 * ES_ask_matrix_tag_of_entity answers for the leader), side, view and the
 * tolerancing settings. Raises HOST_ERR_BAD_ARGUMENT for no segments, a
 * segment without points, a point, size or angle that is not finite, a
 * negative setting, a terminator outside 0 to 3, an attachment outside 0
 * to 4, or the two-segment form with other than two segments. */
unsigned int LEADER_create(unsigned int owner, const LEADER_spec_t* spec, const LEADER_point_t* origin);
/* Origin point, end point (the last point of the last segment) and setting
 * of a leader. */
void LEADER_ask_points(unsigned int leader, double origin[3], double end[3], int* setting);

/* ---- Tolerancing leaders ---- */
/* Lays spec->n_segments (1 or more) standard segments through the
 * n_segments - 1 points of spec->points (spec->n_points of them; none
 * laid already): segment k (from 1) ends at point n_segments - 1 - k, so
 * the points run from the leader's object back to its annotation; the last
 * segment's end (its origin point) is left clear, and no segment has a
 * terminator. Each segment past the first gets a start record too
 * (LEADER__create_standard_attach_points fills it). */
void LEADER_init_standard_segments(LEADER_spec_t* spec);
/* Joins the standard segments: each segment past the first starts where
 * the one before ends; records the attachment code (1 to 4, else
 * HOST_ERR_BAD_ARGUMENT). */
void LEADER__create_standard_attach_points(LEADER_spec_t* spec, int attachment);
/* The record of the point the leader comes from: on the object (0 for
 * none, else a live object) at the position, in the view. */
void LEADER_create_origin_point(unsigned int object, unsigned int view, const double position[3],
                                LEADER_point_t* origin);
/* A copy of a leader's settings as LEADER_create keeps them (release with
 * LEADER_free_spec); every segment holds its start and end records. */
void LEADER_ask_spec(unsigned int leader, LEADER_spec_t* spec);
/* First and second end points of segment `segment` (1 to the number of
 * segments, else HOST_ERR_BAD_ARGUMENT). */
void LEADER_ask_segment_end_points(unsigned int leader, int segment, double first[3], double second[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host::product_defs {
// Test fixtures: changes the host type of a value (value >= 0) or of the
// attribute (value -1), as a definition of another release would hold it.
void set_stored_type(unsigned int pd, int attribute, int value, int type);
int live_leaders();  // leaders of live instances
unsigned int leader_class();
// Lets the objects a service's predicate accepts own leaders (LEADER_create,
// and the part file's leader rows); such an owner deletes its leaders with
// delete_leader.
void accept_leader_owners(bool (*is_owner)(unsigned int object));
// The owner of a live leader, 0 for another object.
unsigned int leader_owner(unsigned int leader);
// The leader's segments as kept, each its start and end (none for another
// object).
std::vector<std::array<double, 6>> leader_segments(unsigned int leader);
// Deletes the leader with its matrix (nothing for another object).
void delete_leader(unsigned int leader);
// Deletes every leader made for the owner, added to it or not.
void delete_leaders_of(unsigned int owner);
}  // namespace host::product_defs
#endif

#endif

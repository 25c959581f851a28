/* Tolerance-feature instances and datum labels: the displayed occurrences
 * of a tolerance feature in a view.
 *
 * Objects (in the feature's part):
 *   instance      type 248 subtype 0, class "TOL_FEAT_instance_c"; one
 *                 occurrence of a tolerance feature in a view (a member view
 *                 or a model view; 0: model space) at an origin, with the
 *                 view's orientation (nine doubles, rows X, Y, Z; cleared
 *                 for no view) and optionally a datum label
 *   datum label   an annotation (type 25, host/apps/annotation) made by
 *                 TOL_FEAT_create_datum_label: the feature's datum letter at
 *                 an origin with one line block from the origin to its label
 *                 point, a point of a straight or circular edge (kernel edge
 *                 type 3001 or 3002). The label keeps the parameter of its
 *                 point on the edge (0 at the edge's start, 1 at its end):
 *                 at every model update and every computation of a member
 *                 view the point is put back at that parameter on the edge
 *                 as it lies then, and the line block follows. An edge that
 *                 died leaves the label where it was.
 * Leaders: a leader made for an instance (LEADER_create with the instance
 * as owner, host/apps/drawing/product_defs.h) is added to it with
 * TOL_FEAT_add_instance_leader, which makes a line (type 3) of each of the
 * leader's segments in the instance's part. The instance lists its leaders
 * in the order they were added; removing one deletes it with its lines.
 * Instances die with their feature (TOL_FEAT_delete_feature); a label and
 * the leaders die with their instance when the instance is deleted through
 * the service.
 *
 * Instance kind answered by TOL_FEAT_ask_instance_kind:
 *   0  a plain instance (class TOL_FEAT_instance_c)
 *   1  a single datum identifier instance (an identifier instance whose
 *      feature's datum is a datum identifier, or which shows no feature)
 *   2  an identifier instance of a multiple datum
 *   3  a datum target instance
 *
 * Refers-to (TOL_FEAT_add_referenced_objects): every object adds to the tag
 * set the annotations (types 25 and 26) that associate it; an instance adds
 * first the lines of its leaders' segments (types 3 and 5: curves), then
 * its datum label. Objects that died are left out.
 *
 * Saved with the part (section "TOLI") and rolled back by undo. Checks: a
 * dead tag raises HOST_ERR_DEAD_TAG, an object of another class
 * HOST_ERR_WRONG_CLASS, a null pointer HOST_ERR_NULL_ARGUMENT, a point or
 * orientation that is not finite HOST_ERR_BAD_ARGUMENT, an edge that is not
 * straight or circular HOST_ERR_BAD_ARGUMENT; nothing is made then. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_INSTANCES_H
#define HOST_APPS_TOLERANCING_TOLERANCE_INSTANCES_H

#define TOL_FEAT_INSTANCE_PLAIN        0
#define TOL_FEAT_INSTANCE_SINGLE_IDENT 1
#define TOL_FEAT_INSTANCE_MULTI_IDENT  2
#define TOL_FEAT_INSTANCE_TARGET       3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TOL_FEAT_instance_placement_s {
    unsigned int view;     /* 0: model space */
    double origin[3];
    double orientation[9]; /* rows X, Y, Z */
} TOL_FEAT_instance_placement_t;

typedef struct TOL_FEAT_instance_data_s {
    TOL_FEAT_instance_placement_t placement;
    unsigned char label_flag;       /* 1: the instance shows a datum label */
    unsigned char display_flags[2];
    unsigned int label;             /* the datum label (label_present set) */
    unsigned char label_present;
} TOL_FEAT_instance_data_t;

typedef struct TOL_FEAT_datum_label_data_s {
    unsigned int edge;
    unsigned int view; /* 0: model space */
    char* text;        /* the datum letter; may be null */
    double origin[3];
    double label_point[3];
    int standard;
    int first_setting;  /* kept as given */
    int second_setting; /* kept as given */
    unsigned char flag; /* kept as given */
} TOL_FEAT_datum_label_data_t;

/* Clears the data: no view, origin 0, orientation cleared, no label. */
void TOL_FEAT_init_instance_data(TOL_FEAT_instance_data_t* data);
/* A new instance of the feature. The view 0 or a live view; origin and
 * orientation finite; with label_present a live datum label (label_flag
 * 1 needs one). Answers the instance. */
unsigned int TOL_FEAT_create_instance(unsigned int feature, const TOL_FEAT_instance_data_t* data);
/* A new datum label of the edge (a live edge of kernel type 3001 or 3002)
 * in the edge's part; its label point is the edge's point nearest to the
 * one given. */
unsigned int TOL_FEAT_create_datum_label(const TOL_FEAT_datum_label_data_t* data);
/* The instance's feature (0 when it died); an instance of no row (made by
 * another service) answers 0. */
unsigned int TOL_FEAT_ask_feature_of_instance(unsigned int instance);
/* The feature's live instances in creation order (transient block, null
 * for none). */
void TOL_FEAT_ask_instances(unsigned int feature, int* count, unsigned int** instances);
/* The instance's data (its placement as made; its label 0 when it died). */
void TOL_FEAT_ask_instance_data(unsigned int instance, TOL_FEAT_instance_data_t* data);
int TOL_FEAT_ask_instance_kind(unsigned int instance);
/* The two crosshatch values of an identifier instance's target areas (an
 * instance of TOL_FEAT_ident_instance_c or a subclass, else
 * HOST_ERR_WRONG_CLASS): the crosshatch angle in degrees and the distance
 * between its lines, 0 and 0 until set; each finite, else
 * HOST_ERR_BAD_ARGUMENT. */
void TOL_FEAT_ask_instance_xhatch(unsigned int instance, double values[2]);
void TOL_FEAT_set_instance_xhatch(unsigned int instance, const double values[2]);
/* The label point of a datum label as it lies now. */
void TOL_FEAT_ask_datum_label_point(unsigned int label, double point[3]);
int TOL_FEAT_is_datum_label(unsigned int object);
/* Deletes the instance with its leaders (with their lines) and its datum
 * label. */
void TOL_FEAT_delete_instance(unsigned int instance);
/* Adds the leader (made for this instance, not added yet) to the
 * instance's leaders, with a line of each of its segments. An instance
 * attached to an object (tolerance_leaders.h) takes none
 * (HOST_ERR_BAD_ARGUMENT). Identifier and target instances made by another
 * service take leaders too. */
void TOL_FEAT_add_instance_leader(unsigned int instance, unsigned int leader);
/* The instance's live leaders in the order they were added (transient
 * block, null for none). */
void TOL_FEAT_ask_instance_leaders(unsigned int instance, int* count, unsigned int** leaders);
/* Deletes the leader at the index (0 to the count - 1, else
 * HOST_ERR_BAD_ARGUMENT) with its lines. */
void TOL_FEAT_remove_instance_leader(unsigned int instance, int index);
/* Adds the objects the object refers to into the tag set (above). */
void TOL_FEAT_add_referenced_objects(unsigned int object, unsigned int set);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::tolerancing {
// Deletes the instances of a feature that is being deleted (no host call
// journalled).
void delete_instances_of(unsigned int feature);
// The live instances and datum labels of the part.
int live_instance_objects(unsigned int part);
}  // namespace host::tolerancing
#endif

#endif

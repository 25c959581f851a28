/* Annotation origins: the annotation class and the ties of an origin.
 *
 * Every annotation of type 25 or 26 that the host makes (notes, labels,
 * symbols, dimensions, drafting points, hatches and fills, assorted parts
 * ...) is of the class ANNOT_annotation_c (registered by name, a subclass
 * of RM_entity_c) or one of its subclasses; OM_is_subclass(OM_ask_class(t),
 * OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME)) answers it. The
 * subclasses: ANNOT_draft_point_c (drafting points, 25/37) and
 * ANNOT_fill_c (area fills 25/11 and solid fills 25/12), whose origin the
 * host places itself (ANNOT_class_origin_locked answers 1 for them).
 *
 * An origin may be tied (an associative origin):
 *   ANN_ORIGIN_GEOMETRY_POINT  kept at its offset from a point of an object;
 *   ANN_ORIGIN_VIEW            related to a member view (moves with it);
 *   ANN_ORIGIN_VERTICAL_TEXT   x aligned with another annotation's origin;
 *   ANN_ORIGIN_HORIZONTAL_TEXT y aligned with another annotation's origin;
 *   ANN_ORIGIN_POINT           sits on a point of an object;
 *   ANN_ORIGIN_OFFSET          at an offset from another annotation's origin.
 * The point of an object an origin is tied to: a point (drafting point or
 * model point) itself; an arc or circular edge its centre; any other curve,
 * edge or view curve its first end; evaluated as the annotation service
 * evaluates associations (ANN_map_point into object_view, else the
 * annotation's first view).
 *
 * A tied origin whose tie is followed (flag 1) follows at every model update
 * (UPDATE_do_update) and view update (DMV_update_views): GEOMETRY_POINT keeps
 * its offset from the point as it moves, POINT sits on it,
 * HORIZONTAL/VERTICAL_TEXT take the other annotation's y/x, OFFSET its
 * origin + offset; ties on other annotations are followed in order (a tie
 * that would close a cycle is refused with HOST_ERR_BAD_ARGUMENT). A tie
 * whose object or text dies ends (the origin stays). Ties are saved with the
 * part (section "AORG") and undone by undo.
 *
 * Errors: HOST_ERR_DEAD_TAG for a dead tag, HOST_ERR_WRONG_CLASS for an
 * object that is no annotation (or, in a tie, an object that gives no point,
 * a text that is no annotation, the annotation itself), HOST_ERR_BAD_ARGUMENT
 * for a view that is none, a text_view the text is not shown in, a cycle;
 * ANN_ERR_BAD_POSITION for a non-finite origin or offset; nothing changed. */
#ifndef HOST_APPS_ANNOTATION_ORIGINS_H
#define HOST_APPS_ANNOTATION_ORIGINS_H

#include "host/base/services/objects.h"

#define ANNOT_ANNOTATION_CLASS_NAME "ANNOT_annotation_c"

/* The host's numbering of associative origins (the drafting interface
 * numbers 1 and 2, 3 and 4 the other way round). */
#define ANN_ORIGIN_NONE             0
#define ANN_ORIGIN_GEOMETRY_POINT   1 /* kept at its offset from a point of an object */
#define ANN_ORIGIN_VIEW             2 /* related to a member view (moves with it) */
#define ANN_ORIGIN_VERTICAL_TEXT    3 /* x aligned with another annotation's origin */
#define ANN_ORIGIN_HORIZONTAL_TEXT  4 /* y aligned with another annotation's origin */
#define ANN_ORIGIN_POINT            6 /* sits on a point of an object */
#define ANN_ORIGIN_OFFSET           7 /* at an offset from another annotation's origin */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ANN_ORIGIN_data_s {
    int type;                     /* host numbering above */
    unsigned int view;            /* ANN_ORIGIN_VIEW */
    unsigned int object;          /* GEOMETRY_POINT, POINT: the object */
    unsigned int object_view;     /* GEOMETRY_POINT, POINT: the view it is drawn in (0: the annotation's) */
    unsigned int text;            /* VERTICAL_TEXT, HORIZONTAL_TEXT, OFFSET: the other annotation */
    int text_view;                /* its 32-bit value: the view it is shown in (0: any) */
    double offset[2];             /* OFFSET: (dx, dy) on the drawing */
} ANN_ORIGIN_data_t;

/* The class's operations. Raise HOST_ERR_DEAD_TAG / HOST_ERR_WRONG_CLASS
 * for a dead tag / an object that is no annotation. */
/* The annotation's origin (a note's position, a dimension's text origin,
 * the origin of an annotation of the annotation service). */
void ANNOT_ask_origin(unsigned int annotation, double origin[3]);
/* Moves the origin (the annotation's texts and the blocks laid out from it
 * move with it; a tied origin keeps its tie: a GEOMETRY_POINT tie takes the
 * new offset). Non-finite: ANN_ERR_BAD_POSITION. */
void ANNOT_set_origin(unsigned int annotation, const double origin[3]);
/* The class query that refuses a move: 1 for the classes whose origin the
 * host places itself (drafting points, area and solid fills), else 0. */
int ANNOT_class_origin_locked(OM_class_t cls);
/* Type 0: ends any association of the origin (it stays where it is). */
void ANNOT_set_origin_unassociated(unsigned int annotation);
/* 1 when the origin is tied (any type but ANN_ORIGIN_NONE), else 0. */
int ANNOT_has_associative_origin(unsigned int annotation);

/* Ties. `flag` 1: the tie is kept up at every update (0: made once, not
 * followed). Bad objects: HOST_ERR_WRONG_CLASS (an object that gives no
 * point, a text that is no annotation, the annotation itself),
 * HOST_ERR_BAD_ARGUMENT (a view that is none, a text_view the text is not
 * shown in, non-finite offset, a cycle of ties). A new tie replaces the
 * annotation's old one. */
/* ANN_ORIGIN_relate_to_view is in host/apps/drawing/labels.h (it grows to
 * every annotation, one routine; type ANN_ORIGIN_VIEW). */
/* GEOMETRY_POINT: the origin stays where it is and keeps its present offset
 * from the object's point. */
void ANN_ORIGIN_relate_to_geometry_point(unsigned int annotation, unsigned int object, unsigned int object_view);
/* HORIZONTAL_TEXT (`horizontal` 1: the y of the text's origin) or
 * VERTICAL_TEXT (0: its x). */
void ANN_ORIGIN_align_with_text(unsigned int annotation, unsigned int text, int text_view, int horizontal, int flag);
/* POINT. Also moves the origin onto the point at once. */
void ANN_ORIGIN_associate_to_point(unsigned int annotation, unsigned int object, unsigned int object_view, int flag);
/* OFFSET. Also moves the origin to the text's origin + offset at once. */
void ANN_ORIGIN_align_at_an_offset(unsigned int annotation, unsigned int text, int text_view, const double offset[2],
                                   int flag);
/* The tie (type ANN_ORIGIN_NONE and zeros when none). */
void ANN_ORIGIN_ask_associative_origin_data(unsigned int annotation, ANN_ORIGIN_data_t* data);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::annotation {
// The annotation class and its subclasses (registered at the first ask).
OM_class_t annotation_class();
// The class an object of the entity type and subtype is made of: an
// annotation class for types 25 and 26, else RM_entity_c.
OM_class_t class_for_type(int type, int subtype);
// Whether the object is a live annotation (of the annotation class).
bool is_annotation(unsigned int object);
// For the drafting notes' relation to a member view
// (ANN_ORIGIN_relate_to_view, ANN_ORIGIN_detach_from_view; no host call
// journalled): records the annotation's tie as ANN_ORIGIN_VIEW; ends it
// (another tie stays).
void relate_origin_to_view(unsigned int annotation, unsigned int view);
void end_view_relation(unsigned int annotation);
}  // namespace host::annotation
#endif

#endif

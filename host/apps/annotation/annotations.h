/* The annotation service: drafting objects (entity type HOST_TYPE_NOTE 25,
 * subtypes other than the note's) and dimensions (HOST_TYPE_DIMENSION 26)
 * with what hangs them on geometry, read back by the drafting interface.
 *
 * An annotation has a type and subtype (those of its object), an origin and
 * a matrix, the views it is shown in, and a list of associations, each
 * {object, view, host type, modifier, second object, position}. Host types:
 *   1  a free position: `position` is a point of the drawing;
 *   6  an end of a line, arc, curve or edge: the first end for modifier 0,
 *      the second for any other;
 *   7  the intersection of `object` and the second object nearest to the
 *      model point kept in `position` (the kernel's intersection);
 *   8  the centre of an arc or of a circular edge;
 *   10 the point of the object at `modifier` per cent of its parameter
 *      range;
 *   11 a free position, as 1.
 * An association whose object is a drafting point (type 25 subtype
 * HOST_SUBTYPE_DRAFT_POINT 37) denotes that point whatever its type. A
 * drafting point keeps associations of its own, a kind (7: the
 * intersection of its two objects), its objects' parameters at the point,
 * an end flag, an origin (model space) and an offset.
 *
 * Points are evaluated from the geometry and mapped into the association's
 * view (else the annotation's first view): a model point lies in a view
 * where the view's orientation, scale and reference point put it on the
 * drawing (ANN_map_point); a view without drafting data (a modelling view)
 * maps by its orientation alone; an annotation without a view keeps model
 * coordinates. A member view's edge is drawn as the view curve that knows
 * that edge, so an association with a model edge denotes the end of that
 * view curve. The evaluated points are kept with the annotation and
 * evaluated again whenever a member view is computed (DMV_update_views, the
 * automatic update): until then they stay where the last update left them.
 * Arrows sitting on an association and the ends of line blocks and the
 * centres of arc blocks tied to one follow their points.
 *
 * Leaders: a word per leader, kept by a label (subtype 2), an id symbol (3)
 * or a tolerance symbol (4). Arrows: {type, fill, sequence, a value, origin,
 * direction, included angle, height, length}, the origin on the drawing.
 * Line blocks (element kind ANN_LINE_BLOCK) and arc blocks (ANN_ARC_BLOCK)
 * carry an element identifier (blocks of one identifier form a run), a word
 * or two of their own, their segment entries and their geometry.
 *
 * Common blocks: anncom_ (the point mode and three default values a
 * drafting point takes), drfptcom_ (the drafting point es2537_ makes) and
 * dtxcom_ (the annotation last written to the part, and the annotation
 * whose text is being built).
 *
 * Everything is saved with the part (section "ANNO", associations by object
 * number) and rolled back by undo. A tag of no live object raises
 * HOST_ERR_DEAD_TAG, an object of another kind HOST_ERR_WRONG_CLASS, a null
 * pointer HOST_ERR_NULL_ARGUMENT, an index out of range
 * HOST_ERR_BAD_ARGUMENT, a position that is not finite ANN_ERR_BAD_POSITION
 * (nothing changed). Objects of types 25 and 26 that this service did not
 * make answer as annotations without associations, leaders, arrows or
 * blocks. */
#ifndef HOST_APPS_ANNOTATION_ANNOTATIONS_H
#define HOST_APPS_ANNOTATION_ANNOTATIONS_H

#include "host/base/services/codes.h"
#include "host/store/entities/entity_types.h"

#define HOST_ANNOTATION_CODES(X) X(ANN_ERR_BAD_POSITION, 1175001)
HOST_BARE_CODE_CONSTANTS(HOST_ANNOTATION_CODES);

#define ANN_LINE_BLOCK      1
#define ANN_ARC_BLOCK       2
#define ANN_LEADERS_MAX     12
#define ANN_ARROW_INTS      4 /* type, sequence, value, fill */
#define ANN_ARROW_REALS     6 /* x, y, direction, z, included angle, height */
#define ANN_DRFPT_INTERSECTION 7

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The host's association object: twelve 32-bit words. */
typedef struct ANN_assoc_object_s {
    unsigned int object;
    unsigned int view;
    int type;
    int modifier;
    unsigned int second_object;
    int reserved; /* the slot after the second object */
    double position[2];
    int spare[2];
} ANN_assoc_object_t;

/* A segment entry of a block. */
typedef struct ANN_segment_s {
    int word;
    unsigned char byte;
    int words[15];
    unsigned char bytes[2];
} ANN_segment_t;

/* A line block as the element walk hands it out. */
typedef struct ANN_line_block_s {
    int id;      /* element identifier */
    int word;    /* the block's own word */
    int n_segments;
    const ANN_segment_t* segments;
    double ends[6];    /* two points on the drawing */
    int line_segments; /* the segment count of the line the run draws */
} ANN_line_block_t;

/* An arc block as the element walk hands it out. */
typedef struct ANN_arc_block_s {
    int header[2];
    double geometry[3]; /* centre x, y on the drawing, radius */
    int words[2];
    double angles[2]; /* start and end, radians */
    int id;
    int n_segments;
    const ANN_segment_t* segments;
} ANN_arc_block_t;

/* Leader parameters of a label, id symbol or tolerance symbol. */
typedef struct ANN_leader_parms_s {
    int n_leaders;
    int leaders[ANN_LEADERS_MAX];
    double origin[2];
} ANN_leader_parms_t;

typedef struct ANN_common_s {
    int point_mode;
    double defaults[3];
} ANN_common_t;

typedef struct ANN_drfpt_common_s {
    int kind;
    unsigned int objects[2];
    int n_objects;
    double defaults[3];
    double parameters[2];
    unsigned int view;
} ANN_drfpt_common_t;

typedef struct ANN_text_common_s {
    unsigned int annotation; /* the annotation last written to the part */
    /* The annotation whose text is being built: its type and subtype (25
     * and 4 while a tolerance symbol's frame text is packed) and the text
     * setting that goes with it (host/apps/annotation/drafting_text.h). */
    int type, subtype, setting;
} ANN_text_common_t;

extern ANN_common_t anncom_;
extern ANN_drfpt_common_t drfptcom_;
extern ANN_text_common_t dtxcom_;

/* Visits a block of an annotation: the annotation, the element kind, the
 * block (ANN_line_block_t or ANN_arc_block_t), its number among the blocks
 * of the kind (from 1) and the caller's data. */
typedef void (*ANN_element_visitor_t)(unsigned int annotation, int kind, const void* block, int index, void* data);

/* ---- associations ---- */
/* Sets an association object to a free position at (0, 0): type 1,
 * everything else 0. */
void ANN_ASSOC_init_assoc_object(ANN_assoc_object_t* object);
int ANN_ASSOC_ask_num_assoc(unsigned int annotation);
/* Association `index` (from 1): object, host type, modifier. */
void ANN_ASSOC_ask_data(unsigned int annotation, int index, unsigned int* object, int* type, int* modifier);
/* A drafting point's kind and end flag. */
void ANN_ASSOC_ask_drf_point_info(unsigned int point, int* kind, int* end_flag);
/* The evaluated point of association `index` (on the drawing of its view). */
void ANN_ASSOC_ask_point(unsigned int annotation, int index, double point[3]);
/* Association edits. Every association has a sequence number: the number
 * by which the annotation's arrows and blocks name the association they sit
 * on (the first association holding it); associations made with an
 * annotation are numbered 1, 2, ... in order. An association may denote a
 * margin (type 29, ordinate.h: type 6 its first end for modifier 0, else
 * its second, on the drawing) or a centerline (centerlines.h: type 6 an end
 * of its first line block, type 8 its centre or marked point).
 * ANN_ASSOC_ask_num_ann_obj: the number of live annotations that associate
 * the object (directly, or through a drafting point of it; the drafting
 * points themselves are not counted), and ANN_ASSOC_ask_ann_obj annotation
 * `index` of them (from 1, in the order they were made; 0 past the last;
 * an index below 1 raises HOST_ERR_BAD_ARGUMENT).
 * ANN_ASSOC_replace_assoc_obj puts `object` in association `index` (type
 * and modifier kept; an object that gives no point for that type, or an
 * association of a free position, raises HOST_ERR_WRONG_CLASS) and
 * evaluates the annotation again.
 * ANN_ASSOC_add_assoc_obj appends an association (sequence number one
 * above the highest) and answers its index; ANN_ASSOC_set_seqnum sets the
 * sequence number of association `index` (below 1: HOST_ERR_BAD_ARGUMENT);
 * ANN_ASSOC_delete_assoc removes association `index` (the last one cannot
 * be removed: HOST_ERR_BAD_ARGUMENT). Arrows and blocks on a sequence
 * number that no association holds any more stay where they are, on none.
 * After each edit the annotation is evaluated again (the dimension service
 * measures again). ANN_ASSOC_ask_assoc_object answers association `index`
 * whole (object, view, type, modifier, second object, position; the rest
 * 0). The edits raise HOST_ERR_WRONG_CLASS for an annotation this service
 * does not keep. */
int ANN_ASSOC_ask_num_ann_obj(unsigned int object);
void ANN_ASSOC_ask_ann_obj(unsigned int object, int index, unsigned int* annotation);
void ANN_ASSOC_replace_assoc_obj(unsigned int annotation, int index, unsigned int object);
int ANN_ASSOC_add_assoc_obj(unsigned int annotation, const ANN_assoc_object_t* assoc);
void ANN_ASSOC_ask_assoc_object(unsigned int annotation, int index, ANN_assoc_object_t* assoc);
int ANN_ASSOC_ask_seqnum(unsigned int annotation, int index);
void ANN_ASSOC_set_seqnum(unsigned int annotation, int index, int seqnum);
void ANN_ASSOC_delete_assoc(unsigned int annotation, int index);
/* Views of an annotation: their count, and view `index` (from 1). */
void es2648_(const unsigned int* annotation, int* count);
void es2647_(const unsigned int* annotation, const int* index, unsigned int* view);

/* ---- leaders (a label, an id symbol, a tolerance symbol) ---- */
void ANN_LABEL_ask_parameters(unsigned int label, ANN_leader_parms_t* parms);
void es2678_(const unsigned int* symbol, ANN_leader_parms_t* parms);
void ANN_GDT_ask_parameters(unsigned int symbol, ANN_leader_parms_t* parms);

/* ---- blocks ---- */
/* The count of the annotation's blocks of the element kind. */
int ANN_ask_record_count(unsigned int annotation, int kind);
/* Calls the visitor for each block of the kind, in order. */
void ANN_for_all_elements_of_type(unsigned int annotation, int kind, ANN_element_visitor_t visitor, void* data);

/* ---- arrows; `selector` is the caller's record whose first word is the
 * object's tag ---- */
int ANN_ARROW_ask_num_arrows(unsigned int object);
void ANN_ARROW_ask_type_and_sequence(unsigned int object, int arrow, int* type, int* sequence);
void es2644_(const void* selector, const int* arrow, int ints[ANN_ARROW_INTS], double reals[ANN_ARROW_REALS]);
/* The arrow's length: du171_ of a drafting object, du170_ of a dimension. */
void du171_(const void* selector, const int* arrow, double* length);
void du170_(const void* selector, const int* arrow, double* length);

/* ---- drafting points ---- */
/* Origin (model space) and offset of a drafting point. */
void ANN_DRFPT_ask_data(unsigned int point, double origin[3], double offset[3]);
/* Makes a drafting point from drfptcom_ (kind 7: the intersection of its
 * two objects, at their parameters), in the view's part; answers it. */
void es2537_(unsigned int* point);
/* Evaluates the drafting point again from its objects (the intersection
 * nearest to its origin); raises when they no longer meet. */
void ANN_DRFPT_update(unsigned int point);

/* ---- geometry ---- */
/* The ends of a line, arc, curve or edge (start xyz, end xyz); a point's
 * coordinates twice. */
void em20_(const unsigned int* curve, double ends[6]);
/* The intersection of two curves or edges nearest to the pick (model
 * space), as drawn in the view: *status 0 with the point, 1 when they do
 * not meet. */
void b415_(const unsigned int objects[2], const unsigned int* view, const double pick[3], double point[3], int* status);
/* A model point in the view (0: the annotation's first view; neither: the
 * point unchanged). */
void ANN_map_point(unsigned int view, unsigned int annotation, const double model[3], double out[3]);
/* The centre of a circular edge (model space). */
void PX_curve_ask_centre(unsigned int edge, double centre[3]);
/* An arc's centre in the frame of its matrix, and the matrix's rows. */
void ES_ask_centre_of_arc(unsigned int arc, double centre[3], double rows[9]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host {
class Call;
}

namespace host::annotation {
using tag_t = unsigned int;

// The service's builder (no host call journalled; the creators of text
// annotations and the tests build through it): an annotation of the type and
// subtype in the part (0: the work part), shown in `views`, with its
// associations (points evaluated at once), leaders, arrows and blocks. It
// keeps a copy of the current drafting preferences (but for a drafting
// point: drafting_preferences.h).
// Arrows and blocks name the association they sit on (from 1; 0: none). A
// drafting point (subtype 37) takes `point_kind`, `end_flag` and `offset`;
// its origin is its first association's point in model space.
struct AssocSpec {
    tag_t object = 0, view = 0;
    int type = 1, modifier = 0;
    tag_t second = 0;
    std::array<double, 3> position{0, 0, 0};
};
struct ArrowSpec {
    int type = 1, fill = 1, value = 0;
    int on = 0;  // the association it sits on
    std::array<double, 2> origin{0, 0};
    double direction = 0, angle = 0.5, height = 3, length = 5;
};
struct LineSpec {
    int id = 1, word = 0;
    int from = 0, to = 0;  // associations of its ends
    std::array<double, 6> ends{};
    int segments = 0;  // segment entries made (numbered words)
    int line_segments = 0;
};
struct ArcSpec {
    int id = 1;
    int on = 0;  // the association of its centre
    std::array<int, 2> header{0, 0}, words{0, 0};
    std::array<double, 3> geometry{0, 0, 1};
    std::array<double, 2> angles{0, 3.141592653589793};
    int segments = 0;
};
struct AnnotationSpec {
    int type = HOST_TYPE_NOTE, subtype = 2;
    tag_t part = 0;
    std::array<double, 3> origin{0, 0, 0};
    std::vector<tag_t> views;
    std::vector<AssocSpec> assocs;
    std::vector<int> leaders;
    std::vector<ArrowSpec> arrows;
    std::vector<LineSpec> lines;
    std::vector<ArcSpec> arcs;
    int point_kind = 0, end_flag = 0;
    std::array<double, 3> offset{0, 0, 0};
};
tag_t build(const AnnotationSpec& spec);
// Whether the n values are finite; need_finite raises ANN_ERR_BAD_POSITION
// (HOST_ERR_NULL_ARGUMENT for null) in the call's name when they are not.
bool finite(const double* v, int n);
void need_finite(const host::Call& call, const double* v, int n, const char* what);
// Adds a line block to an annotation of this service (no host call
// journalled); its ends on associations follow their points.
void add_line(tag_t annotation, const LineSpec& line);
// The annotations of the part that this service keeps.
std::vector<tag_t> annotations_of(tag_t part);
// The views an annotation of this service is shown in: its own, then
// those of its associations (each once; empty for another object).
std::vector<tag_t> views_of_annotation(tag_t annotation);
// For laying an annotation of this service out again (no host call
// journalled; false, and nothing changed, when it has no such association,
// line block or arrow): the evaluated point of association `index` (from 1);
// moves the first end of line block `index` (from 1); sets arrow `index`'s
// length, included angle and height; moves the annotation's origin.
bool assoc_point(tag_t annotation, int index, std::array<double, 3>& point);
bool set_line_start(tag_t annotation, int index, const std::array<double, 3>& point);
bool set_arrow_size(tag_t annotation, int index, double length, double angle, double height);
bool set_origin(tag_t annotation, const std::array<double, 3>& origin);
// Evaluates the associations of every annotation shown in the view again;
// then each listener hears of each annotation evaluated (the services that
// lay an annotation out from its points, the dimensions, follow them).
void reevaluate_view(tag_t view);
// Model updates evaluate again the annotations on the objects logged as
// edited since the last one (UPDATE_log_entity_to_update), and those on the
// drafting points among them, and tell the listeners of each.
// The live annotations that associate the object.
std::vector<tag_t> annotations_on(tag_t object);
using ReevaluationListener = void (*)(tag_t annotation);
void add_reevaluation_listener(ReevaluationListener listener);
// Replaces the line blocks and arrows of an annotation of this service (its
// geometry laid out again; no host call journalled; false, and nothing
// changed, for another object or a block on no association or not finite).
bool set_blocks(tag_t annotation, const std::vector<LineSpec>& lines, const std::vector<ArrowSpec>& arrows);
// Replaces the arc blocks of an annotation of this service (as set_blocks).
bool set_arcs(tag_t annotation, const std::vector<ArcSpec>& arcs);
// The numbers of line blocks, arc blocks, arrows, associations and leaders
// of an annotation (all 0 for an object this service did not make; no host
// call journalled).
struct RecordCounts {
    int lines = 0, arcs = 0, arrows = 0, assocs = 0, leaders = 0;
};
RecordCounts record_counts(tag_t annotation);
// Puts `assoc` in place of association `index` (from 1) of an annotation
// of this service, keeping that association's sequence number, and
// evaluates the annotation again (no host call journalled; false, and
// nothing changed, for another object, an index out of range or a position
// that is not finite).
bool replace_assoc(tag_t annotation, int index, const ANN_assoc_object_t& assoc);
// For the assorted parts (assorted_parts.h; no host call journalled; -1 or
// false, and nothing changed, for no annotation of this service): the end
// flag (a drafting point's; an assorted part keeps in it whether it is
// closed) and its setting; an arrow appended (its sequence the next; on no
// association or not finite: false); the line and arc blocks and arrows of
// `from` appended to `to` where they lie now (on no association of `to`;
// their runs numbered after those of `to`).
int end_flag(tag_t annotation);
bool set_end_flag(tag_t annotation, int flag);
bool add_arrow(tag_t annotation, const ArrowSpec& arrow);
bool append_blocks(tag_t to, tag_t from);
// For the hatches (hatches.h; no host call journalled): a model point as
// the view shows it on the sheet (the point itself for view 0 or no view),
// and the object of association `index` (from 1) of an annotation of this
// service (false for none).
std::array<double, 3> map_point(tag_t view, const std::array<double, 3>& model);
bool assoc_object(tag_t annotation, int index, tag_t& object);
// For the margins (margins.h; no host call journalled; false, and nothing
// changed, for no annotation of this service): the model point that
// association `index` denotes (false for a free position, a margin or a
// centerline, or geometry that no longer answers); shows the annotation in
// `view` alone (a view: its associations take it, its origin, a model
// point, is mapped into it, its points are evaluated there).
bool assoc_model_point(tag_t annotation, int index, std::array<double, 3>& point);
bool show_in_view_alone(tag_t annotation, tag_t view);
// For the origins of annotations (origins.h; no host call journalled):
// the annotation's origin (false for no annotation of this service); moves
// the origin and, by as much, the arrows and the ends of line blocks and
// centres of arc blocks that sit on no association (false, and nothing
// changed, for no annotation of this service or a point not finite); the
// point an origin tied to `object` sits on: a model point or drafting point
// itself, an arc's or circular edge's centre, another curve's or edge's
// first end, mapped into `view` (0: the first view of `annotation`, when it
// is one of this service; neither: model space); false when the object
// gives none.
bool origin_of(tag_t annotation, std::array<double, 3>& origin);
bool move_origin(tag_t annotation, const std::array<double, 3>& origin);
bool tie_point(tag_t object, tag_t view, tag_t annotation, std::array<double, 3>& point);
}  // namespace host::annotation
#endif

#endif

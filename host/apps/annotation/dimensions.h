/* Dimensions: annotations of entity type HOST_TYPE_DIMENSION (26) that
 * measure the geometry their associations denote, made by the drafting
 * service's dimension creators.
 *
 * A dimension is an annotation of the annotation service (annotations.h)
 * with one or two associations, shown in the view of its first association
 * (on no view when it has none). Its points are the associations' evaluated
 * points (on the drawing, in the view); what it measures is computed from
 * them and from the geometry of the associated objects, in model units (a
 * distance on the drawing divided by the view's scale):
 *   subtype  kind           measures
 *    1 horizontal    the distance of the two points along the view's x
 *    2 vertical      the distance along the view's y
 *    3 parallel      the true distance of the two points
 *    4 cylindrical   the distance of the two points, shown as a diameter
 *    5 perpendicular the distance from the second point to the line of the
 *                    first association (a straight edge or line)
 *    6 angular minor / 7 angular major: the angle between two straight
 *                    edges or lines (degrees; the major form 360 less it)
 *    8 arc length    the length of the associated arc or circular edge
 *    9 radius / 10 diameter / 11 hole: of the associated arc or circular
 *                    edge
 *   12 concentric circles: the difference of the radii of two arcs or
 *                    circular edges about one centre
 *   16 folded radius: the radius of the arc (the first association; the
 *                    second is a point it measures nothing of), with its
 *                    fold location and angle kept
 * Its text: the value formatted by the dimension's drafting preferences
 * (its own copy, drafting_preferences.h, as it is when the dimension is
 * made: decimal places of integer slot 3, the decimal point character of
 * slot 1, the radius symbol text before a radius, the diameter symbol text
 * before a diameter, a hole's and a cylindrical dimension's value; trailing
 * zeros and a trailing point left out), or the main text given at creation
 * instead; the
 * appended lines after it. The text is text index 0 of the annotation for
 * the annotation text queries (text_processor.h): line 1 the main text,
 * then the appended lines (the lines below it; appended_text.h keeps lines
 * before, after and above it too, text blocks 1 on, and the double flag of
 * a cylindrical dimension). Its geometry: extension lines from the points,
 * a dimension line through the text origin with an arrow at each end
 * (radius, arc length: one), lettered and measured in the real fonts.
 *
 * When the points are evaluated again (a member view updated, the model
 * changed) the dimension measures again and its text, lines and arrows
 * follow (geometry that can no longer be measured leaves it as it was).
 * Dimensions are saved with the part (section "DIMS") and rolled back by
 * undo. An object of type 26 that this service did not make has no
 * dimension data: dimension() answers it as not found and the text queries
 * refuse it.
 *
 * An object it measured that dies marks the dimension as having lost its
 * geometry: it keeps its last value and text. Model updates measure again
 * the dimensions on objects edited since the last update (the annotation
 * service's following of the update log) and the dimensions logged as
 * edited themselves, not the others.
 *
 * The dimensions of expressions (EXP_DISP_display_expression) are made by
 * this service too: a parallel dimension without associations, named as the
 * expression, whose value is the expression's, formatted by its
 * preferences (no conversion of units) and followed at each model update.
 *
 * Lengths are shown in the units of the dimension's linear units
 * preference (integer slot 13: 1 and 2 millimetres, 3 to 5 inches),
 * converted from the part's units; angles in degrees.
 *
 * The creators answer 0 with the new dimension in *dimension, or, with
 * nothing made and *dimension left as it was, a code of the drafting band:
 *   1175009 / 1175010  the first / second association's object cannot be
 *                      measured by this kind (a radius of a straight edge,
 *                      an angle between parallel lines, a dead object, an
 *                      association that denotes no point of its object);
 *   1175026            the two associations lie in different views;
 *   1175045            the two points coincide (a linear dimension of 0);
 *   1175020            an angular form other than 1 (minor) or 2 (major).
 * Null records raise HOST_ERR_NULL_ARGUMENT, non-finite origins, fold
 * locations or fold angles ANN_ERR_BAD_POSITION (nothing made). */
#ifndef HOST_APPS_ANNOTATION_DIMENSIONS_H
#define HOST_APPS_ANNOTATION_DIMENSIONS_H

#include "host/apps/annotation/annotations.h"
#include "host/base/services/text.h"

#define DIM_SUBTYPE_HORIZONTAL    1
#define DIM_SUBTYPE_VERTICAL      2
#define DIM_SUBTYPE_PARALLEL      3
#define DIM_SUBTYPE_CYLINDRICAL   4
#define DIM_SUBTYPE_PERPENDICULAR 5
#define DIM_SUBTYPE_ANGULAR_MINOR 6
#define DIM_SUBTYPE_ANGULAR_MAJOR 7
#define DIM_SUBTYPE_ARC_LENGTH    8
#define DIM_SUBTYPE_RADIUS        9
#define DIM_SUBTYPE_DIAMETER      10
#define DIM_SUBTYPE_HOLE          11
#define DIM_SUBTYPE_CONCENTRIC    12
#define DIM_SUBTYPE_FOLDED_RADIUS 16

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The dimension data of a creation: its texts (the caller's; the creator
 * copies them) and a folded radius's fold. */
typedef struct DIM_dim_data_s {
    TEXT_p_t main_text; /* null or empty: the measured value */
    int n_appended;
    TEXT_p_t* appended; /* n_appended texts */
    double fold_angle;  /* degrees */
    double fold_location[3];
} DIM_dim_data_t;

/* The annotation data of a creation: the text origin (on the drawing). */
typedef struct ANN_ann_data_s {
    double origin[3];
} ANN_ann_data_t;

void DIM_init_dim_data(DIM_dim_data_t* data);
void ANN_init_ann_data(ANN_ann_data_t* data);
/* The dimension type of the current temporary annotation data (0 after a
 * reset); the creators make the kind they are whatever it is. */
void ANN_TMP_set_dimension_type(int type);
void ANN_TMP_ask_dimension_type(int* type);

int DIM_HORIZ_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                               const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_VERT_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                              const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_PARA_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                              const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_CYL_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                             const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_PERP_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                              const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_CONCIR_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                                const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
/* form 1 minor, 2 major. */
int DIM_ANG_create_dimension(int form, const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                             const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);
int DIM_ARCLEN_create_dimension(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,
                                unsigned int* dimension);
/* leader: 1 the radius drawn from the centre (the only form). */
int DIM_RAD_create_dimension(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,
                             int leader, unsigned int* dimension);
int DIM_DIAM_create_dimension(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,
                              unsigned int* dimension);
int DIM_HOLE_create_dimension(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,
                              unsigned int* dimension);
int DIM_FRAD_create_dimension(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                              const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension);

/* A dimension's integer parameters (DIM_PARM_INTS words; all 0 when it is
 * made). Word DIM_PARM_CENTERLINE (the 35th) records that a cylindrical
 * dimension was pointed at a centerline made from its margin (1): a record
 * the host reads back as written. es2570_ writes them (recorded for undo,
 * saved with the part). A dimension the
 * dimension service does not keep raises HOST_ERR_WRONG_CLASS. */
#define DIM_PARM_INTS 40
#define DIM_PARM_CENTERLINE 34
void es2670_(const unsigned int* dimension, int ints[DIM_PARM_INTS]);
void es2570_(const unsigned int* dimension, const int ints[DIM_PARM_INTS]);

/* Whether the object may be the dimension's object at the position (1 the
 * first, 2 the second) of a dimension of the subtype (type must be 26;
 * `reserved` must be 0; other values raise HOST_ERR_BAD_ARGUMENT): 1 for a
 * point, a drafting point, or a curve or edge of known geometry (a line,
 * arc, conic, spline or solid edge); the first object of a folded radius
 * may also be a drafting object of subtype 18, 19 or 20 (placed by its
 * first association); a margin (type 29, ordinate.h: its ends, association
 * type 6) for a cylindrical or perpendicular dimension. 0 for anything else
 * and for a null or dead tag. */
int ANN_is_valid_object(unsigned int object, int reserved, int type, int subtype, int position);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::annotation {
// What a dimension reads back as (no host call journalled).
struct DimensionView {
    bool found = false;
    int subtype = 0;
    double value = 0;                 // in model units, or degrees
    std::string text;                 // the main text as shown
    std::vector<std::string> appended;
    double fold_angle = 0;
    std::array<double, 3> fold_location{0, 0, 0};
    std::array<double, 3> origin{0, 0, 0};  // the text origin
    std::array<double, 2> box{0, 0};        // the main text's box: width, height
    bool lost = false;                      // an object it measured is gone
    tag_t expression = 0, feature = 0;      // a dimension of an expression on a feature
    // The appended text (appended_text.h) by host location - 1: before,
    // after, below (the same lines as `appended`), above; and the text
    // blocks of the lines before, after and above as laid out, in that
    // order: host location, position (the first line's start) and box
    // (width, height); the box of all the dimension's text (`box` stays the
    // main text's).
    std::array<std::vector<std::string>, 4> placed;
    struct Block {
        int location = 0;
        std::array<double, 2> position{0, 0}, box{0, 0};
    };
    std::vector<Block> blocks;
    std::array<double, 4> text_box{0, 0, 0, 0};  // all the text: left, bottom, right, top
    int double_flag = 0;                         // appended_text.h
    bool kept = false;  // a dimension of this service (not a reader's)
};
DimensionView dimension(tag_t t);
// The appended text and the double flag of a dimension the service keeps
// (appended_text.h; no host call journalled; false, and nothing changed,
// for another object): the lines at a host location (1 to 4) replaced, the
// dimension laid out again; the flag (0 or 1) written, laid out at the next
// measuring.
bool set_appended_lines(tag_t t, int location, const std::vector<std::string>& lines);
bool set_double_flag(tag_t t, int flag);
// A value as dimensions write it: the decimal places (0 to 9), trailing
// zeros and a trailing point left out, a comma for the point when asked.
std::string format_number(double v, int decimals, bool comma);
// A length of the part's units in the units a linear units preference
// (integer slot 13: 1 and 2 millimetres, 3 to 5 inches) shows.
double in_linear_units(double v, int linear_units, tag_t part);
// A service that makes dimensions of its own (the ordinate module) answers
// for them through a reader it registers (from a static initialiser):
// true, with the view filled, for one of its dimensions.
using DimensionReader = bool (*)(tag_t t, DimensionView& out);
void add_dimension_reader(DimensionReader reader);
// Formats the dimension again by its own drafting preferences (after they
// were set) and lays it out again; nothing for another object.
void lay_out_dimension_again(tag_t t);
// A horizontal or vertical dimension (the subtype) between two
// associations with its text at origin and no texts of its own, made on
// behalf of the routine of the call as DIM_HORIZ/VERT_create_dimension
// make it: 0 and the new dimension in *out, or their refusal with nothing
// made.
int make_linear_dimension(const host::Call& call, int subtype, const ANN_assoc_object_t& first,
                          const ANN_assoc_object_t& second, const std::array<double, 3>& origin, tag_t* out);
// Moves a dimension's text origin (its dimension line runs through it) and
// lays it out again; nothing for another object.
void move_dimension_origin(tag_t t, const std::array<double, 3>& origin);
// A folded radius put together through the drafting entity file: the
// annotation t (type 26, subtype 16, its associations written) becomes a
// dimension of this service measuring the arc's radius, with the texts,
// fold and text origin of its construction (no host call journalled). 0,
// or the code of a first or second object that cannot be measured
// (nothing changed).
struct FoldedRadiusParts {
    tag_t arc = 0, first = 0;  // what it measures, and the point it is dimensioned from
    tag_t view = 0;            // the arc's view (0: model coordinates)
    std::array<double, 3> origin{0, 0, 0};
    double fold_angle = 0;  // degrees
    std::array<double, 3> fold_location{0, 0, 0};
    std::string main;  // empty: the measured value
    std::vector<std::string> appended;
};
int adopt_folded_radius(tag_t t, const FoldedRadiusParts& parts);
// For re-associating an end of a dimension (dimension_assoc.h; no host
// call journalled). The ends of a dimension this service keeps: how many
// it measures from its associations (1 or 2; 0 for a dimension of an
// expression; -1 for another object), the view it is measured in and the
// objects it measures (its record, in the order it measures them).
struct DimensionEnds {
    int ends = -1;
    tag_t view = 0;
    std::array<tag_t, 2> objects{0, 0};
};
DimensionEnds dimension_ends(tag_t t);
// Whether the association (host form) denotes a point that the geometry
// gives, as the creators require of their associations.
bool denotes_point(const ANN_assoc_object_t& assoc);
// After the association of `end` was replaced (its object `before` now
// `now`): the dimension measures the objects of `ends` with that one
// replaced, from the points its associations give now. 0, or the code of
// what cannot be measured, with the dimension's record as it was.
int measure_reassociated(tag_t t, const DimensionEnds& ends, int end, tag_t before, tag_t now);
}  // namespace host::annotation
#endif

#endif

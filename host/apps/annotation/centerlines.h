/* Centerlines: drafting objects (entity type HOST_TYPE_NOTE 25) that mark
 * the axis or centre of geometry shown in a view, built through the
 * drafting entity file (host/apps/drawing/assoc.h).
 *
 * Kinds (the object's subtype):
 *   CLINE_LINEAR 13     a line through the centres, overhanging the first
 *                       and the last centre along it by the centerline
 *                       overhang (below, drawing units);
 *                       a single centre gets a centre mark (two lines of
 *                       twice the overhang, crossing at it, along the
 *                       drawing's axes);
 *   CLINE_FULL_CIRCLE 14   the circle about the centre through the first
 *                       centre given;
 *   CLINE_PART_CIRCLE 15   the arc of that circle from the first centre's
 *                       angle counter-clockwise to the last centre's, the
 *                       overhang added at both ends (angle = overhang /
 *                       radius);
 *   CLINE_FULL_BOLT 16  the full circle and a mark at each centre: a
 *                       radial line of twice the overhang crossing the
 *                       circle at it;
 *   CLINE_PART_BOLT 17  the partial arc and the marks;
 *   CLINE_OFFSET_POINT 18  an offset centre point of an arc (below);
 *   CLINE_OFFSET_CYL 19 an offset cylindrical centerline of two objects
 *                       (below);
 *   CLINE_SYMMETRICAL 20   a symmetrical centerline of two objects (below).
 * Arcs are arc blocks (annotations.h), lines line blocks, each its own run
 * (arcs first, then lines, in the order told here); the annotation's
 * associations are its drafting points in order (host type 8, each in its
 * point's view; kind 18: the arc itself in the view given), so that a
 * centerline follows its holes and arcs: whenever the annotation service
 * evaluates its points again (a view update, a model update that edits the
 * objects) and after every model update (host::feature followers: a form
 * feature edited and updated), the centerline is laid out again from them
 * with its kept construction (kind, mode, distance, offset kind, centre or
 * position given, overhang). A centerline whose points no longer give its
 * form (coincident points, a point off its circle, say) keeps its last
 * geometry. The annotation's origin is the centre (circles), the first
 * centre (13), the middle of the pair (19, 20) or the marked point (18) as
 * laid out at creation.
 *
 * Drafting points: k25dpt_(object, mode, point) makes a drafting point
 * (25/37, annotations.h) of a point (object type 2, mode 4: the point
 * itself) or of the centre of an arc (type 5) or a circular edge (type 70
 * subtype 3; mode 8), in the view of the current temporary annotation data
 * (ANN_TMP_set_assoc_view; 0: the work part, model space); its one
 * association is the object, host type 1 with the point mapped as its
 * position for a point, type 8 for an arc or edge. Any other object or mode,
 * a dead tag or an edge that is not circular gives *point = 0 and makes
 * nothing. Creating one needs no open entity file.
 *
 * Centres on the drawing: where the drafting point's object (the point, or
 * the arc's or edge's centre) lies now, mapped into the drafting point's view
 * (the view given beside it when it has none; its kept origin when the
 * object gives no point any more). Checks compare drawing x and y with the
 * tolerance CLINE_TOLERANCE.
 *
 * The check routines answer a code (0 good):
 *   CLINE_CHECK_TOO_MANY 2      i above CLINE_OBJECTS_MAX;
 *   CLINE_CHECK_COINCIDENT 3    centre i coincides with an earlier one;
 *   CLINE_CHECK_OFF_LINE 4      centre i is not on the centerline: for the
 *                               linear form, off the line through the
 *                               first two (i >= 3); for a circle about a
 *                               centre, off the circle through centre 1
 *                               (i >= 2); through three points, off the
 *                               circle of the first three (i >= 4);
 *   CLINE_CHECK_AT_CENTRE 5     centre i coincides with the centre given;
 *   CLINE_CHECK_COLLINEAR 6     (three points) the first three are
 *                               collinear (i = 3);
 *   CLINE_CHECK_NO_POINT 1      point i is 0 or no drafting point, or i is
 *                               below 1.
 * ANN_CLINE_validate_linear_points(mode, i, points, views): the linear
 *   checks (mode must be 0; other modes answer 1).
 * k2575v_(i, points, views, centre): a circle about `centre` (a position
 *   on the drawing).
 * k2575w_(i, points, views, position): through three or more points; at i
 *   >= 3 (with code 0) `position` is the centre of the circle through the
 *   first three (written only then).
 * Each checks points 1 to i as they lie now (a code for the first of them
 * that is no drafting point); i below 1 or above the maximum needs no
 * array; null arrays otherwise raise HOST_ERR_NULL_ARGUMENT, a centre that
 * is not finite ANN_ERR_BAD_POSITION.
 *
 * The creating routines write the centerline into the initialised entity
 * file (its associations, lines and arcs) and keep its construction for the
 * write; *kind answers the host kind the file must be written as
 * (ANN_EF_write_ef_to_db(25, kind), which makes the centerline). They raise
 * HOST_ERR_BAD_ARGUMENT for a form they cannot draw (a kind other than
 * theirs, n outside 1 to CLINE_OBJECTS_MAX, points that fail the checks,
 * non-finite numbers), HOST_ERR_NULL_ARGUMENT for null arrays, and write
 * nothing then.
 *   k2571a_(kind, n, points, views)                kind 13;
 *   k2575a_(kind, n, points, views, centre)        kinds 14 to 17, the
 *                                                  circle about `centre`
 *                                                  through point 1 (mode
 *                                                  1); made right after
 *                                                  k2575w_ checked these
 *                                                  points and `centre` is
 *                                                  their circle's centre, it
 *                                                  is kept as a circle
 *                                                  through its first three
 *                                                  points (mode 2) and
 *                                                  follows them;
 *   ANN_CLINE_create_offset_cyl_or_sym_cline(kind, points, views, mode,
 *       position, distance)                        kinds 19 (modes 1, 2)
 *                                                  and 20 (mode 0);
 *   ANN_CLINE_create_offset_cntrpt(kind, arc, view, offset_kind, position,
 *       distance)                                  kind 18.
 * Offset cylindrical (19): P1, P2 the two centres, M their middle, u the
 * unit vector from P1 to P2 and n = u turned a quarter counter-clockwise:
 * a line through M along n from M - L n to M + L n, with L = distance
 * (mode 1; a distance of 0 or less: |P2 - P1| / 2) or L = |(position - M)
 * . n| (mode 2; 0: |P2 - P1| / 2), the overhang added at both ends.
 * Symmetrical (20): the same line for L = |P2 - P1| / 2 plus the overhang,
 * and at each end a symmetry mark: two short lines along u of length
 * 2 x overhang, at the end and at overhang / 2 before it.
 * Offset centre point (18) of an arc about C (on the drawing) with offset
 * kinds 1 to 6: the marked point O is C + distance along x (1, 2) or y
 * (4, 5), or (kind 3) (position x, C y), (kind 6) (C x, position y); a
 * centre mark (two lines of twice the overhang crossing at O along the
 * drawing's axes); kinds 2, 3, 5, 6 add a line from O to C (none when O
 * is C). The arc must be an arc or a circular edge (else
 * HOST_ERR_WRONG_CLASS); `position` is read for kinds 3 and 6 only,
 * `distance` for the others. es2680_ answers the offset kind (0 for another
 * live object).
 *
 * The current mapping: ANN_TMP_set_assoc_view sets the view of the current
 * temporary annotation data (0: none); k2609_ answers the matrix that maps
 * a model point into that view on the drawing: [0..8] the rows of R (the
 * view's orientation with its scale; the third row 0, drawing points lie at
 * z 0), [9..11] the translation t: drawing = R model + t; the identity with
 * no view. A reset sets no view.
 *
 * Object data: eu42_(object, data) reads an object's data record
 * (EU42_WORDS doubles, all others 0): [0] object type, [1] subtype; a point:
 * [2..4] its coordinates; a line: [2..7] its ends; an arc: [2..4] its
 * centre in the arc's own frame, [5] radius, [6], [7] start and end angle,
 * [8..16] the frame's rows (x, y, z axes in model space); a circular edge
 * (70/3): [2..4] the centre in model space, [5] radius, [6..7] 0 and 2 pi,
 * [8..16] the identity. Another object raises HOST_ERR_WRONG_CLASS.
 * em21c_(data, centre): the centre in model space of an arc's or circular
 * edge's data (an arc's frame applied). em20_ (annotations.h) answers a
 * point's coordinates as both ends.
 *
 * Centerlines are saved with the part (section "CLIN": their constructions
 * and their geometry as laid out last) and rolled back by undo. */
#ifndef HOST_APPS_ANNOTATION_CENTERLINES_H
#define HOST_APPS_ANNOTATION_CENTERLINES_H

#define CLINE_LINEAR        13
#define CLINE_FULL_CIRCLE   14
#define CLINE_PART_CIRCLE   15
#define CLINE_FULL_BOLT     16
#define CLINE_PART_BOLT     17
#define CLINE_OFFSET_POINT  18
#define CLINE_OFFSET_CYL    19
#define CLINE_SYMMETRICAL   20

#define CLINE_OBJECTS_MAX   100
#define CLINE_TOLERANCE     1e-4
/* The overhang's real slot in the dimension block (dimspc_[DIMSPC_REAL(
 * CLINE_OVERHANG_SLOT)], drafting_preferences.h): a spare slot of the
 * preference table that holds 3 drawing units by default; the whole
 * preference record does not carry it (reads 0, ignored on set). A value
 * that is not finite or below 0 counts as 3. A centerline keeps the
 * overhang it was made with when it is laid out again. */
#define CLINE_OVERHANG_SLOT 52

#define CLINE_CHECK_NO_POINT   1
#define CLINE_CHECK_TOO_MANY   2
#define CLINE_CHECK_COINCIDENT 3
#define CLINE_CHECK_OFF_LINE   4
#define CLINE_CHECK_AT_CENTRE  5
#define CLINE_CHECK_COLLINEAR  6

#define K25DPT_POINT 4
#define K25DPT_ARC   8

#define EU42_WORDS 20

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void k25dpt_(const unsigned int* object, const int* mode, unsigned int* point);
void ANN_TMP_set_assoc_view(unsigned int view);
void k2609_(double matrix[12]);
void eu42_(const unsigned int* object, double data[EU42_WORDS]);
void em21c_(const double data[EU42_WORDS], double centre[3]);
void es2680_(const unsigned int* centerline, int* offset_kind);

int ANN_CLINE_validate_linear_points(int mode, int i, const unsigned int* points, const unsigned int* views);
void k2575v_(const int* i, const unsigned int* points, const unsigned int* views, const double centre[3], int* code);
void k2575w_(const int* i, const unsigned int* points, const unsigned int* views, double position[3], int* code);

void k2571a_(int* kind, const int* n, const unsigned int* points, const unsigned int* views);
void k2575a_(int* kind, const int* n, const unsigned int* points, const unsigned int* views, const double centre[3]);
void ANN_CLINE_create_offset_cyl_or_sym_cline(int* kind, const unsigned int points[2], const unsigned int views[2],
                                              int mode, const double position[3], double distance);
void ANN_CLINE_create_offset_cntrpt(int* kind, unsigned int arc, unsigned int view, int offset_kind,
                                    const double position[3], double distance);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host {
class Call;
}
namespace host::annotation {
struct AnnotationSpec;
}

namespace host::centerlines {
// What a centerline reads back as (no host call journalled): found false
// for any other object. Lines and arcs on the drawing as laid out now.
struct CenterlineView {
    bool found = false;
    int kind = 0, mode = 0, offset_kind = 0;
    double distance = 0;
    std::vector<unsigned int> points;  // its drafting points, in order (18: the arc)
    std::array<double, 3> centre{0, 0, 0};
    double radius = 0;
    std::vector<std::array<double, 6>> lines;
    std::vector<std::array<double, 5>> arcs;  // centre x, y, radius, start, end angle
};
CenterlineView centerline(unsigned int t);

// For the drafting entity file (host/apps/drawing/assoc.h): the centerline
// of the construction a creating routine left, made from the annotation the
// file describes (its associations take the views of their points), and
// the construction dropped; HOST_ERR_BAD_ARGUMENT in the call's name, and
// nothing made, when no construction of that kind waits or the file holds
// other associations. drop_pending forgets a construction (a file
// initialised or closed anew).
unsigned int build_written(const host::Call& call, const host::annotation::AnnotationSpec& spec);
void drop_pending();
}  // namespace host::centerlines
#endif

#endif

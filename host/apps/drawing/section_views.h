/* Section views: a section line (entity type 202) with its segments (200)
 * drawn in a parent member view, and the section view that shows the model
 * cut along it: the section solids (198, one per body and leg: the planar
 * faces of the body's cut, areas exact), their boundary edges (198 subtype
 * 1, each its own curve) and their crosshatch (198 subtype 2), and the
 * hidden-line picture of the material behind the cut (the member view's
 * result, view_curves.h). A section view is a member view of view type 0.
 *
 * Positions are host association records (SX_assoc_t, 48 bytes) in the
 * parent view's coordinates: type 1 a drawing position (mapped into the
 * view), 7 an intersection (its mapped position), 15 a smart point (the
 * point's coordinates); end points (5, 6) and arc centres (8) are taken
 * from the object's geometry: a point object gives its coordinates.
 *
 * The cut. The step direction s and arrow direction a are model-space
 * vectors; w is the parent's view direction (its Z row). Each cut segment
 * gives a cutting plane through its position containing s and w; the
 * material kept lies on the arrow's side. By line kind:
 *   1 simple: one plane (the single cut), the whole width.
 *   2 stepped: the cuts in order along s, each over its own stretch of s;
 *     a stretch ends at a bend segment (kind 3) lying between two cuts, or
 *     half way between them.
 *   3 revolved: two legs from the rotation point, leg 1 the first
 *     `n_leg1` segments; each leg a half plane from the rotation point
 *     through the middle of its cuts; leg 2's faces are turned about the
 *     rotation point (along w) into leg 1's plane, on the far side.
 *   4 half: positions bend, cut (and arrow): the cut plane through the cut
 *     position from the bend onwards on the cut's side (one quarter of the
 *     material removed; the other side kept whole).
 *   5 unfolded: each cut a plane through its position at its angle
 *     (degrees, counter-clockwise about w from s), running up to the
 *     next cut's position; the faces are laid side by side along the first.
 * Segment kinds: 1 arrow, 2 cut, 3 bend.
 *
 * Break-outs of a simple, stepped or half section view (breakouts.h) cut
 * the material the section keeps: the solids' faces lose what they take
 * away and the hidden lines are those of what is left.
 *
 * Crosshatch: the solids' faces filled with parallel lines of the loaded
 * pattern (crosshatch.h): its angle (degrees, counter-clockwise on the
 * sheet) and spacing (sheet units), from the sheet origin.
 *
 * Codes: SX_create_sxline_and_sxview raises 1405024 for a zero step
 * direction (in the parent's plane), 1405025 for an arrow direction along
 * the step or the view direction, 1405001 for a non-finite angle; bad
 * arguments raise HOST_ERR_BAD_ARGUMENT. The view is updated with the
 * member views (DMV_update_views); everything is rolled back by undo and
 * saved with the part (section "SXVW"). */
#ifndef HOST_APPS_DRAWING_SECTION_VIEWS_H
#define HOST_APPS_DRAWING_SECTION_VIEWS_H

#define SX_ERR_STEP_DIRECTION  1405024
#define SX_ERR_ARROW_DIRECTION 1405025
#define SX_ERR_ANGLE           1405001
#define SX_SEG_ARROW 1
#define SX_SEG_CUT   2
#define SX_SEG_BEND  3
#define SX_TYPE_SOLID   198
#define SX_TYPE_SEGMENT 200
#define SX_TYPE_LINE    202
#define SX_SUBTYPE_EDGE  1
#define SX_SUBTYPE_HATCH 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SX_assoc_s {
    unsigned int object;
    unsigned int view;
    int type;
    int modifier;
    unsigned int object2;
    int reserved;
    double position[3];
} SX_assoc_t;

/* Makes the section line and its section view on the current drawing;
 * answers the view (also in *new_view). `pictorial`: 0, or 1 with the
 * caller's `pictorial_arg` kept with the line. rotation: the rotation
 * point (revolved lines). angles: one per segment (unfolded), else null. */
unsigned int SX_create_sxline_and_sxview(int kind, unsigned int drawing, int pictorial, int pictorial_arg,
                                         double scale, const double step[3], const double arrow[3],
                                         unsigned int parent, const SX_assoc_t* rotation, int n, int n_leg1,
                                         const int* kinds, const SX_assoc_t* records, const double* angles,
                                         const double ref[2], int reserved, unsigned int* new_view);
unsigned int SX_ask_sxline_of_sxview(unsigned int view);      /* 0: none */
unsigned int SX_ask_parent_view_of_sxline(unsigned int line);
unsigned int SX_ask_sxview_of_sxline(unsigned int line);
int SX_ask_sxline_kind(unsigned int line);                   /* 1 to 5 */
/* 1 for a view that may parent a section view: any member view but a
 * revolved or unfolded section view and a detail of one. */
int SX_is_candidate_for_parent(unsigned int view);
/* The solids of the leg (any leg but on a revolved line): SM_alloc. */
void SX_ask_sxsolids_of_sxview(unsigned int view, int leg, int* count, unsigned int** solids);
/* The edges of a section solid (SM_alloc); *n_loops and *loop_sizes give
 * the loops they form, in order; *lengths the edges' lengths (SM_alloc).
 * The loop outputs (both or neither) and the lengths may be null. */
void SX_ask_bound_of_section(unsigned int solid, int* count, unsigned int** edges, int* n_loops, int** loop_sizes,
                             double** lengths);
unsigned int SXE_ask_xhatch_of_section(unsigned int solid);
double SX_ask_section_area(unsigned int solid);  /* model units squared */
int SX_ask_sxsolid_leg(unsigned int solid);
/* Sheet-body display, clocking and its tolerance, display value 8. */
int VIEW_is_section_sheet_body(unsigned int view);
void VIEW_set_section_sheet_body(unsigned int view, int on);
int VIEW_ask_clocking(unsigned int view);
void VIEW_set_clocking(unsigned int view, int on);
double VIEW_ask_clocking_tolerance(unsigned int view);
void VIEW_set_clocking_tolerance(unsigned int view, double tolerance);
int SXVIEW_ask_background(unsigned int view);
void SXVIEW_set_background(unsigned int view, int value);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host::drawing {
// The crosshatch of a section view's solids, in sheet coordinates.
struct ViewHatch {
    unsigned int solid = 0, hatch = 0;
    double angle = 0, spacing = 0;  // degrees, sheet units
    int pattern = 0;
    std::vector<std::vector<std::array<double, 2>>> loops;       // the faces' boundaries (closed polylines)
    std::vector<std::array<std::array<double, 2>, 2>> lines;     // the hatch lines, clipped to the faces
};
std::vector<ViewHatch> view_hatches(unsigned int view);
// The live section lines drawn in the view (the parent of their views).
std::vector<unsigned int> section_lines_on_view(unsigned int view);
// The polyline of a section edge in sheet coordinates.
std::vector<std::array<double, 2>> section_edge_points(unsigned int edge);

// ---- for the section-line editors (section_lines.h) ----
// A section line as its editors see it: its view, parent, kind, directions,
// rotation point, leg-1 count and segments (tag 0: a segment to make).
struct SectionLineSeg {
    unsigned int tag = 0;
    int kind = SX_SEG_CUT;
    SX_assoc_t where{};
    double angle = 0;
};
struct SectionLine {
    unsigned int view = 0, line = 0, parent = 0;
    int kind = 1, pictorial = 0;
    std::array<double, 3> step{}, arrow{};
    SX_assoc_t rotation{};
    int n_leg1 = 0;
    std::vector<SectionLineSeg> segs;
};
// The line of a live section line or segment (0: neither).
unsigned int section_line_of(unsigned int line_or_segment);
// The line's state; raises for no section line.
SectionLine section_line(unsigned int line);
// Replaces the line's kind, directions, rotation point, leg-1 count and
// segments: segments
// of tag 0 are made (their tags written back), segments left out are
// deleted; the cut is checked first (raising, nothing changed). The view
// is not cut again here (recut_section_view).
void set_section_line(SectionLine& line);
// Cuts the section view again from its line (the member views' update).
void recut_section_view(unsigned int view);
// The model point of a position in the parent view.
std::array<double, 3> section_point(unsigned int parent, const SX_assoc_t& where);
}  // namespace host::drawing
#endif

#endif

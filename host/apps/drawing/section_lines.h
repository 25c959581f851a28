/* Section lines: editing, display parameters and queries of the section
 * line (202) of a section view and of its segments (200). The line and its
 * segments are held with their section view (section_views.h); this
 * service edits them and cuts the view again through the kernel.
 *
 * Line data (SX_line_data_t, 1888 bytes) is what SX_ask_line_data reads and
 * SX_edit_sxline / SX_display_sxline take: the hinge vectors M and N, the
 * line's identity and the two leg words that an added cut goes into.
 *
 * SX_edit_sxline(operation, curve, point, -1, angle, data, new segment,
 * result) with the operations SX_EDIT_ADD (a cut at the point, in the leg
 * of the leg words on a revolved line, with the angle on an unfolded
 * line), SX_EDIT_DELETE (the segment whose curve is given), SX_EDIT_MOVE
 * (the segment to the point, with the angle on an unfolded line),
 * SX_EDIT_ROTATION (the rotation point of a revolved line to the point),
 * SX_EDIT_HINGE (the step and arrow directions from the hinge vectors,
 * which are in the parent view's coordinates: the step along the hinge
 * direction, field 12, the arrows along N of the line data). It answers its result instead of raising: 0, or
 *   SX_RESULT_ORDER 730028: the segments would be out of order. Along the
 *     step direction an arrow lies outside every cut and bend, a bend lies
 *     between two cuts; on a half line the order is bend, cut, arrow (or
 *     its reverse). The last cut of a line is not deleted.
 *   SX_RESULT_BOX 730029: a half line's position would leave the parent
 *     view's geometry box (its clip rectangle about the view's centre).
 *   SX_RESULT_INVALID 730002: any other line that cannot be cut.
 * Adding or deleting a cut of a simple or stepped line (not a pictorial
 * one) makes it stepped when it has more than one cut, else simple.
 * A failed edit changes nothing. The curve of a segment is the segment
 * (SX_ask_curve_of_sxseg); a point is a point object (type 2) made by
 * ANN_ASSOC_create_smart_point at the position (the position kept with the
 * segment as a smart-object association, host type 15).
 *
 * Fields (SX_ask_sxline_field answers an SM_alloc copy, freed by the
 * caller; SX_set_sxline_field takes the same layout): 0 the line kind
 * (int); 4 and 5 the number of segments in leg 1 and in leg 2 (int; leg 2
 * 0 on lines that are not revolved); 7 the hinge vector M, 8 and 13 the
 * hinge vector N, 12 the hinge direction (3 doubles, the parent view's
 * coordinates; a line
 * whose hinge was never defined answers the step direction, N the arrows'
 * side and M = N x (0, 0, 1)); 18 the layout (3 ints: kind, 0, segments in
 * leg 1: the leg-1 count of a revolved line, else the number of segments).
 * Fields 0, 4, 5 and 18 are read only.
 *
 * Display parameters (SX_sxline_parms_t, 160 bytes) per line, and the
 * defaults for new lines under tag 0. sxline_ is the section-line common
 * block: its words at bytes 148 and 152 (the colour and the font) go into
 * the defaults that are set. SX_display_sxline redraws a line: mode 0 the
 * arrows as they are, 1 the whole line, 2 the arrows again; the
 * first-display flag (0 or 1) when the arrow heads show for the first time.
 *
 * h060_(a, b, z, angle) (host/numeric/hinge_angle.h) answers the angle
 * between the hinge direction a and N b and the axis to turn about.
 *
 * Everything is rolled back by undo. The display parameters, the hinge
 * (vectors, direction and association) and the redisplay data of each
 * line are saved with the part (section "SXLN"); a line saved without
 * them opens with the defaults. */
#ifndef HOST_APPS_DRAWING_SECTION_LINES_H
#define HOST_APPS_DRAWING_SECTION_LINES_H

#include "host/apps/drawing/assoc.h"

#define SX_EDIT_ADD      1
#define SX_EDIT_DELETE   2
#define SX_EDIT_MOVE     3
#define SX_EDIT_ROTATION 4
#define SX_EDIT_HINGE    5
#define SX_RESULT_INVALID 730002
#define SX_RESULT_ORDER   730028
#define SX_RESULT_BOX     730029
#define SX_LINE_DATA_SIZE 1888
#define SX_PARMS_SIZE     160

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SX_line_data_s {
    double hinge_m[3];         /* 0 */
    double hinge_n[3];         /* 24 */
    unsigned int line;         /* 48 */
    unsigned int view;         /* 52: the section view */
    unsigned int parent;       /* 56 */
    int kind;                  /* 60 */
    int n_segments;            /* 64 */
    int n_leg1;                /* 68 */
    double step[3];            /* 72 */
    double arrow[3];           /* 96 */
    unsigned char reserved[1712 - 120];
    int leg;                   /* 1712: the leg of an added cut */
    int leg_again;             /* 1716 */
    unsigned char tail[SX_LINE_DATA_SIZE - 1720];
} SX_line_data_t;

typedef struct SX_sxline_parms_s {
    double reserved[10];       /* 0 */
    double arrow_size;         /* 80 */
    double arrow_angle;        /* 88: radians */
    double past_part;          /* 96: arrow distance past the part */
    double dash_length;        /* 104 */
    double total_length;       /* 112 */
    double gap_length;         /* 120 */
    double stub_length;        /* 128 */
    int control_first;         /* 136: head control pair */
    int display_type;          /* 140: 1 no heads, else head type + 1 */
    int control_second;        /* 144 */
    int color;                 /* 148 */
    int font;                  /* 152 */
    int head_style;            /* 156 */
} SX_sxline_parms_t;

extern int sxline_[SX_PARMS_SIZE / 4];

void SX_ask_line_data(unsigned int line, SX_line_data_t* data);
void SX_edit_sxline(int operation, unsigned int curve, unsigned int point, int reserved, double angle,
                    SX_line_data_t* data, unsigned int* new_segment, int* result);
void SX_upd_sxviews_after_edit_sxl(unsigned int line);
void SX_upd_sxviews_aft_redef_hinge(unsigned int line);
void* SX_ask_sxline_field(int field, unsigned int line);
void SX_set_sxline_field(int field, unsigned int line, const void* value);
int es202n_(const unsigned int* line);           /* number of segments */
unsigned int es200s_(const unsigned int* segment); /* the segment's line */
unsigned int SX_ask_curve_of_sxseg(unsigned int segment);
unsigned int ANN_ASSOC_create_smart_point(unsigned int view, const SX_assoc_t* record);
/* The ends of a host association line in its view's coordinates (x, y
 * along the view's axes, 0): two positions (type 0) as they are, two
 * associations (type 2) taken into their views; a line object (type 1)
 * gives its ends' model x and y. */
void ANN_ASSOC_set_line_and_points(const ANN_assoc_line_t* line, double start[3], double end[3]);
void SX_set_cached_hinge_vector(unsigned int line, const double direction[3]);
void SX_associate_hinge_to_sxline(unsigned int line, const ANN_assoc_line_t* hinge);
/* The hinge last associated with the line (type 0 and zeros when none). */
void SX_ask_hinge_of_sxline(unsigned int line, ANN_assoc_line_t* hinge);
/* ES_VDG_ask_first_view (curve_groups.h) answers a line's section view. */
/* Section views of the line (SM_alloc). */
void SX_ask_sxviews_of_sxline(unsigned int line, int* count, unsigned int** views);

void SX_get_sxlparms(const unsigned int* line, SX_sxline_parms_t* parms);
void SX_set_sxlparms(const unsigned int* line, const SX_sxline_parms_t* parms);
int SX_line_ask_display_type(unsigned int line);
void SX_display_sxline(const SX_line_data_t* data, int mode, int first_display);
/* How the line was last redrawn: count of redisplays, mode and flag. */
int SX_ask_sxline_redisplay(unsigned int line, int* mode, int* first_display);

/* A view label's two flags (its switches: the scale shown, the second). */
void DMV_view_label_ask_label_flags(unsigned int label, int* flag1, int* flag2);
/* Edits the view's label again with its own parameters (drawn again with
 * the line's new arrows), its second switch set to flag2: force 1 shows
 * its letter dashed, the letter twice about a hyphen ("A" becomes "A-A"),
 * force 0 the letter alone ("A-A" becomes "A"). A view without a label is
 * left as it is. */
void DMV_view_label_edit_label_force_dash(unsigned int view, int force, int flag2);

/* The line: step, arrow, parent view, section view, leg-1 count, number
 * of segments, segments and their kinds (both SM_alloc; null when none). */
void SX_ask_sxline(unsigned int line, double step[3], double arrow[3], unsigned int* parent, unsigned int* view,
                   int* n_leg1, int* count, unsigned int** segments, int** kinds);
void SX_ask_pictorial_vectors(unsigned int line, double cut[3], double arrow[3]);
int SX_line_is_pictorial(unsigned int line);
/* The segment: words kind, number along the line (from 1), leg, line kind;
 * its object (the point or the position's object); its position. */
void SX_ask_sxline_sxseg(unsigned int segment, int words[4], unsigned int* object, SX_assoc_t* position);
double SX_ask_sxseg_cut_angle(unsigned int segment); /* degrees */
void SX_ask_rotation_point(unsigned int line, SX_assoc_t* position);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

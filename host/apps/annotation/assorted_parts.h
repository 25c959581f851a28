/* Assorted parts: drafting annotations that a caller puts together from
 * loose pieces (lines, arcs, arrows and texts).
 *
 * An assorted part is an annotation of the annotation service
 * (annotations.h) of type HOST_TYPE_NOTE and subtype ANN_SUBTYPE_ASSORTED
 * (an assorted drafting aid) or of type HOST_TYPE_DIMENSION and subtype
 * ANN_SUBTYPE_ASSORTED_DIM (an assorted dimension, which the drafting
 * entity file of host/apps/drawing/assoc.h writes). Its pieces, all on the
 * drawing (x, y; part units):
 *   line   k groups of four values: 2k points x, y; one line through them
 *          (one line block per segment, as the entity file's lines);
 *          k from 1 to ANN_ASSORT_LINE_GROUPS_MAX;
 *   arc    a centre x, y and radius, then k pairs of start and end angles
 *          (radians): k arcs of that circle (one arc block each); k from 1
 *          to ANN_EF_ARC_PAIRS_MAX; the radius is positive;
 *   arrow  a type (1 to 6; any other value takes the first arrow type of
 *          the current line and arrow preferences), x, y and its direction
 *          (radians);
 *   text   k lines (k >= 1) at a position x, y: a text block of the
 *          annotation (text_annotations.h) of kind ANN_ASSORT_TEXT_KIND,
 *          lettered by the current annotation template.
 * Arrows are sized by the current preferences as the leaders' arrows are
 * (drafting_preferences.h); the aid's arrows are filled. Line and arc blocks
 * carry an element identifier per line or arc (its run), counted over the
 * arcs and then the lines.
 * A piece with a count of 0 is skipped and takes no data (the data of the
 * pieces after it follow at once). The annotation lies in the current
 * drawing's sheet view (in no view without a current drawing), in the work
 * part, at the origin of its first text (else 0, 0, 0).
 *
 * An assorted part is open when made and takes arrows (DRF_add_arrow_to_
 * assortpart) until it is closed (DRF_close_assortpart_annotation). The
 * open state is saved with the part and rolled back by undo, as the rest of
 * the annotation.
 *
 * Records (layouts shared with the drafting interface's piece records; a
 * null record means no pieces of that kind): a count n and, per piece, its
 * count (arcs, lines, texts) or type (arrows), then the values of all
 * pieces one after another; the texts' positions are two values a text.
 *
 * Errors (nothing made or changed): a null pointer where a count asks for
 * data HOST_ERR_NULL_ARGUMENT; a negative count, a count over its limit or
 * a radius that is not positive HOST_ERR_BAD_ARGUMENT; a value that is not
 * finite ANN_ERR_BAD_POSITION; a dead tag HOST_ERR_DEAD_TAG; an object that
 * is no assorted part HOST_ERR_WRONG_CLASS; an arrow added to a closed
 * assorted part, or a fill that is neither 0 nor 1, HOST_ERR_BAD_ARGUMENT;
 * an aid without a work part PART_ERR_NO_WORK_PART. */
#ifndef HOST_APPS_ANNOTATION_ASSORTED_PARTS_H
#define HOST_APPS_ANNOTATION_ASSORTED_PARTS_H

#include "host/apps/drawing/assoc.h"

#define HOST_ASSORT_CODES(X) \
    X(ANN_ERR_ASSORT_INVALID_OBJECT, 733048, "An object given for the assorted part is invalid")
HOST_CODE_CONSTANTS(HOST_ASSORT_CODES);

#define ANN_SUBTYPE_ASSORTED     21 /* type 25: an assorted drafting aid */
#define ANN_SUBTYPE_ASSORTED_DIM 15 /* type 26: an assorted dimension */
#define ANN_ASSORT_LINE_GROUPS_MAX (ANN_EF_LINE_POINTS_MAX / 2)
#define ANN_ASSORT_TEXT_KIND 5 /* the text block kind of an assorted part's texts */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ANN_ASSORT_arcs_s {
    int n;
    const int* counts;   /* pairs per arc */
    const double* data;  /* per arc: centre x, y, radius, then its pairs */
} ANN_ASSORT_arcs_t;

typedef struct ANN_ASSORT_arrows_s {
    int n;
    const int* types;
    const double* data;  /* per arrow: x, y, direction */
} ANN_ASSORT_arrows_t;

typedef struct ANN_ASSORT_lines_s {
    int n;
    const int* counts;   /* groups of four values per line */
    const double* data;
} ANN_ASSORT_lines_t;

typedef struct ANN_ASSORT_texts_s {
    int n;
    const int* counts;          /* lines per text */
    const TEXT_p_t* lines;      /* all lines, text after text */
    const double* positions;    /* x, y per text */
} ANN_ASSORT_texts_t;

/* Makes an assorted drafting aid of the pieces (at least one piece, else
 * HOST_ERR_BAD_ARGUMENT) and answers it. */
void DRF_create_assortpart_aid(const ANN_ASSORT_arcs_t* arcs, const ANN_ASSORT_arrows_t* arrows,
                               const ANN_ASSORT_lines_t* lines, const ANN_ASSORT_texts_t* texts,
                               unsigned int* aid);

/* Adds the pieces of the assorted part `pieces` (its line and arc blocks,
 * arrows and text blocks, at their places on the drawing) to the annotation,
 * an annotation of the annotation service. Mode 0 keeps the assorted part,
 * mode 1 deletes it afterwards. The pieces go on no association of the
 * annotation, their runs numbered after the annotation's own, their arrows
 * in sequence after its arrows. Answers 0, or ANN_ERR_ASSORT_INVALID_OBJECT
 * (nothing changed) when `pieces` is no live assorted part, is the
 * annotation itself, or the mode is neither; the annotation's own faults
 * (dead, no annotation of the service) are raised. */
int ANN_ASSORT_add_assortpart_to_ann(unsigned int annotation, unsigned int pieces, int mode);

/* Adds an arrow to an open assorted part: x, y and direction, and its type
 * (1 to 6; another value takes the default as above) and fill (0 open, 1
 * filled). */
void DRF_add_arrow_to_assortpart(unsigned int assortpart, const double arrow[3], int type, int fill);

/* Closes an assorted part; closing a closed one does nothing. */
void DRF_close_assortpart_annotation(unsigned int assortpart);
/* 1 when the assorted part is open, 0 when it is closed. */
int DRF_ask_assortpart_open(unsigned int assortpart);

/* Writes a text of n lines (n >= 1) at the position (x, y) into the
 * initialised drafting entity file, lettered by the current annotation
 * template (text block kind ANN_ASSORT_TEXT_KIND), and finishes it (as
 * j2535). A file that is not initialised, n < 1 or a line longer than
 * DRF_TEXT_LENGTH_MAX raises HOST_ERR_BAD_ARGUMENT (nothing written). */
void add_text_to_assortpart(int n, const TEXT_p_t* lines, const double position[2]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

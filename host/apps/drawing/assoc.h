/* Association records of drafting objects and the drafting entity file.
 *
 * Host association records (SX_assoc_t, section_views.h): host types 1 a
 * drawing position, 4 and 15 a smart object, 5 and 6 an end point, 7 an
 * intersection, 8 an arc centre; the position is in the view's
 * coordinates. A host association line (ANN_assoc_line_t): type 0 two
 * positions, 1 a line object, 2 two associations.
 *
 * MAP_drawing_to_view takes a drawing point (x, y, 0) into a member view's
 * coordinates (x, y along the view's axes; z 0), map515_ a view point back
 * to the drawing; the sheet view and views of no member-view data map
 * unchanged. k26700_ answers 1 for a solid-kernel edge object (type 70)
 * whose curve is a circle or an arc, else 0.
 *
 * The drafting entity file: the host's scratch record stream in which a
 * drafting object is put together piece by piece and which becomes one
 * object when written to the part. It is service state (not part of the
 * model): a reset closes it, an undo does not touch it.
 *
 * States: closed (0), open (1), initialised (2).
 *   ANN_EF_open_entity_file      closed -> open; an open file refuses a
 *                                second open (HOST_ERR_BAD_ARGUMENT), so a
 *                                file left open shows at the next open.
 *   k2619_                       (open) takes the entity to create from
 *                                drfcom_: type 25 (drafting objects), 26
 *                                (dimensions) or the section types 198, 200
 *                                and 202.
 *   k2610_                       (open, entity set) a drawing must be
 *                                current; drfcom_ is taken again, so that a
 *                                caller may set the subtype in between.
 *   ANN_EF_init_entity_file      open -> initialised, the stream empty.
 *   ANN_EF_close_entity_file     any state -> closed, the stream dropped;
 *                                closing a closed file does nothing (callers
 *                                close on every way out).
 * Writing needs the initialised file; out of order everything raises
 * HOST_ERR_BAD_ARGUMENT.
 *
 * The stream holds records of these kinds, in the order written:
 *   ANN_EF_ARC (3)    a centre x, y and radius, then n pairs of start and
 *                     end angles (radians): n arcs of that circle;
 *   ANN_EF_ARROW (4)  an arrow: its type (1 to 6) and x, y and its direction
 *                     (radians);
 *   ANN_EF_CLOSING (6) the record k2532_ adds at the end;
 *   ANN_EF_LINE (9)   n points x, y (n from 2 to ANN_EF_LINE_POINTS_MAX): a
 *                     line through them, one line block per segment;
 *   ANN_EF_TEXT (18)  a text block: its format and its lines.
 * Associations are kept beside the stream, numbered from 1 in the order
 * written (ANN_EF_write_assoc_to_ef): host type (annotations.h; type 3
 * with no object is an empty association at the file's origin), object,
 * sequence (the association's modifier), view.
 *
 * The file's origin is dimstc_'s text origin as k2611_ or k25r3_ took it
 * (else 0, 0, 0). ANN_EF_write_ef_to_db(type, subtype) writes the stream as
 * one annotation of the annotation service (annotations.h: lines, arcs,
 * arrows and associations, with the file's origin) in the part k2696 named
 * (else the work part), adds each text record as a text block of that
 * annotation (text_annotations.h), keeps the new tag in dimstc_.entity and
 * answers it. A folded radius (type 26, subtype 16) becomes a dimension of
 * the dimension service (dimensions.h) instead: it measures dimstc_'s
 * second object (the arc) in its view, its texts are the dimension's (the
 * first main-text line its main text, the other lines appended; none: the
 * measured value), and it keeps dimstc_'s fold angle (radians, kept in
 * degrees) and fold location; an arc it cannot measure raises
 * HOST_ERR_BAD_ARGUMENT and writes nothing. The object is model state: undo removes it and the part file
 * keeps it, as every annotation of that service. A file is written once; a
 * second write, a write of an unfinished text (j2535 or j2537_ not called
 * after it) or of a type the annotation service does not keep raises
 * HOST_ERR_BAD_ARGUMENT and writes nothing.
 *
 * Finishing routines (all on the initialised file):
 *   k2611_       takes dimstc_'s text origin as the file's origin;
 *   ANN_TMP_set_app_text_types  the lettering (font, sizes, angle, colours)
 *                of the texts k261g_ writes; without it the current
 *                template's;
 *   k261g_       the dimension's texts from three drafting text arrays
 *                (drafting_text.h), each given by its count word and its
 *                data (the records, normally the words after the count):
 *                main text (text block kind ANN_EF_MAIN_TEXT), appended
 *                text 1 and 2 (the two kinds after it); a null array or a
 *                count of 0 writes no block of that kind; the blocks sit
 *                at the file's origin and need no finishing;
 *   k2696        the part the object is written to;
 *   k2532_       finishes the stream: adds the closing record (once) and
 *                puts the reading position before the first record;
 *   k2528_       answers the kind of the next record, -1 past the last;
 *   k25r3_       marks the record k2528_ read last, which must be the
 *                closing record, with two values and takes dimstc_'s text
 *                origin as the file's origin;
 *   j2535, j2537_  finish the text records written since the last finish
 *                (j2537_ also a text whose origin an edit set since:
 *                ANN_EF_set_text_org, text_addition.h); a call with no
 *                text to finish raises HOST_ERR_BAD_ARGUMENT;
 *   DIM_FRAD_update_assoc_and_ref_points  a folded radius's associations
 *                and reference geometry (below).
 *
 * dimstc_ is the annotation under construction: the text origin (on the
 * drawing), the two objects and their views, the reference point and the
 * two points of the dimension's line that DIM_FRAD_update_assoc_and_ref_
 * points leaves, the fold's angle, location and ratio, and the tag that
 * ANN_EF_write_ef_to_db wrote last. A reset clears it and drfcom_.
 *
 * DIM_FRAD_update_assoc_and_ref_points(kind, value): with dimstc_'s first
 * object (a point, an arc, a circular edge or, for kind 9, a drafting
 * object whose first association places it) and second object (an arc or a
 * circular edge), writes three associations: 1 the first object, 2 the
 * second object's centre (host type 8), 3 the point of the second object at
 * `value` per cent of its range (type 10; for kind 9 value 2 is its end
 * (100), any other its start (0)); and sets dimstc_'s reference point to
 * association 1's point and its line to the centre and that point of the
 * arc, all mapped on the drawing through each object's view. Geometry that
 * gives no point raises HOST_ERR_BAD_ARGUMENT and writes nothing. */
#ifndef HOST_APPS_DRAWING_ASSOC_H
#define HOST_APPS_DRAWING_ASSOC_H

#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/section_views.h"

#define ANN_EF_ARC     3
#define ANN_EF_ARROW   4
#define ANN_EF_CLOSING 6
#define ANN_EF_LINE    9
#define ANN_EF_TEXT    18
#define ANN_EF_LINE_POINTS_MAX 100
#define ANN_EF_ARC_PAIRS_MAX   15
/* The text block kind of a dimension's main text; its appended texts take
 * the two kinds after it. */
#define ANN_EF_MAIN_TEXT 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ANN_assoc_line_s {
    int type;
    unsigned int line;
    SX_assoc_t first;
    SX_assoc_t second;
} ANN_assoc_line_t;

void ANN_ASSOC_init_assoc_line(ANN_assoc_line_t* line);
void MAP_drawing_to_view(const double point[3], unsigned int drawing, unsigned int view, double out[3]);
void map515_(const unsigned int* view, const double in[3], double out[2]);
int k26700_(const unsigned int* object);

/* The annotation under construction (see above). */
typedef struct DIM_construction_s {
    double text_origin[3];
    unsigned int objects[2];
    unsigned int views[2];
    double reference[3];
    double line[6]; /* two points of the dimension's line */
    double fold_angle;
    double fold_location[3];
    double fold_ratio;
    unsigned int entity; /* the object written last */
} DIM_construction_t;

extern int drfcom_[2]; /* entity type, form */
extern DIM_construction_t dimstc_;

void ANN_EF_open_entity_file(void);
void k2619_(void);
void k2610_(void);
void ANN_EF_init_entity_file(void);
void ANN_EF_close_entity_file(void);
void ANN_MATRIX_ask_matrix(int mode, double matrix[9]);
/* The entity file's state: 0 closed, 1 open, 2 initialised (for tests). */
int ANN_EF_ask_state(void);

/* ---- records ---- */
/* n points x, y (n is 2 to ANN_EF_LINE_POINTS_MAX). */
void ANN_EF_write_line_to_ef(int n, const double* points);
/* centre x, y and radius, then n pairs of angles (n is 1 to
 * ANN_EF_ARC_PAIRS_MAX). */
void ANN_EF_write_arc_to_ef(const double centre[3], int n, const double* pairs);
/* type 1 to 6; x, y, direction. */
void ANN_EF_write_arrow_to_ef(int type, const double data[3]);
/* A text block: kind ANN_EF_TEXT, the block's format (its kind 1 to
 * ANN_TEXT_BLOCK_KINDS, a finite position) and a drafting text array of
 * n_words words (at least one record). */
void ANN_EF_write_text_to_ef(int kind, const ANN_text_block_format_t* format, int n_words, const int* text);
/* An association: host type, object (0 none), sequence (its modifier), and
 * a value kept with it. */
void ANN_EF_write_assoc_to_ef(int type, unsigned int object, int sequence, int value);
/* Writes the file to the part as one object of the type and subtype. */
unsigned int ANN_EF_write_ef_to_db(int type, int subtype);

/* ---- finishing ---- */
void k2611_(void);
void ANN_TMP_set_app_text_types(const ANN_template_t* tmp);
void k261g_(const int* main_text, const int* appended1, const int* appended2, const int* main_data,
            const int* appended1_data, const int* appended2_data);
void k2696(const unsigned int* part);
void k2532_(void);
void k2528_(int* kind);
void k25r3_(const int* first, const int* second);
void j2535(void);
void j2537_(void);
void DIM_FRAD_update_assoc_and_ref_points(int kind, int value);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host {
class Call;
}

namespace host::drawing {
// The text records of the initialised entity file, in the order written,
// for the edit routines of text_addition.h (a file that is not initialised
// raises HOST_ERR_BAD_ARGUMENT as the file's routines do). `placed`: an
// edit set its position; `finished`: j2535 or j2537_ finished it after
// that.
struct EfText {
    ANN_text_block_format_t format{};
    std::vector<std::string> lines;
    std::vector<int> lengths;
    bool finished = false;
    bool placed = false;
};
std::vector<EfText> ef_texts(const host::Call& call);
// The last text record's position (drawing coordinates): it is placed and
// waits for j2537_ to finish it (no text record: HOST_ERR_BAD_ARGUMENT).
void ef_place_last_text(const host::Call& call, const double position[2]);
}  // namespace host::drawing
#endif

#endif

/* Weld symbols and their seams.
 *
 * A weld symbol is a label (entity type 25, subtype 2, text_annotations.h)
 * with one leader that carries the weld data of the two sides of a
 * joint: its weld attributes (WELD_attributes_t, below) and the label data
 * it was made with (WELD_label_data_t). The label's own text shows the
 * weld data, one line each, in this order:
 *   1. the label text (an empty line when it has none);
 *   2. the size, "%g" (the size as kept, whatever its scale);
 *   3. then the texts of side 1 and of side 2 that are not empty, in order.
 * An edit replaces these lines; the label keeps its origin and leader.
 *
 * Codes, kinds, values and texts pass as they are given: the service keeps
 * them, shows the texts and hands them back. Kinds are counted from 1 here.
 * The size is kept with its scale (above 0; the interface gives 1.0).
 *
 * The reference point (WELD_SYM_get_ref_point): where the reference line of
 * the symbol meets the geometry's view on the sheet: for a leader attached
 * in a member view of a drawing, the sheet point of the view's model
 * origin; otherwise (a free leader, no view, a view that lies on no
 * drawing) the origin of the sheet (0, 0, 0). It is kept with the symbol
 * together with the reference value given to the routines.
 *
 * Leader orientation (ANN_GBL_ask_leader_orientation): a setting of the
 * annotation service, 1 (the default) to 5, kept with the model (undo rolls
 * it back; a reset sets 1 again; it is not written with a part). The
 * label data's orientation is 0 to 2.
 *
 * Seams: drafting data kept with the symbol, in the order they were made.
 *   top seam (kind WELD_SEAM_TOP): the seam entity, the objects it marks
 *     (any live objects), the top flag;
 *   side seam (kind WELD_SEAM_SIDE): the seam entity, the curve and a point
 *     on it (the three-word block {curve, point, 0}); the point is what the
 *     caller made on the curve (a smart point follows the curve at model
 *     updates).
 * The attributes of a seam call bring the seam's fields and a marker word
 * that must be 1; the weld data they carry is not changed by a
 * seam.
 *
 * Everything is saved with the part (section "WSYM") and rolled back by
 * undo. A null pointer raises HOST_ERR_NULL_ARGUMENT, a tag of no live
 * object HOST_ERR_DEAD_TAG, an object that is no weld symbol (or a seam
 * curve that is no curve or edge, a seam point that is no point)
 * HOST_ERR_WRONG_CLASS, a bad value HOST_ERR_BAD_ARGUMENT, an origin or a
 * leader point that is not finite ANN_ERR_BAD_POSITION; nothing changes
 * then. */
#ifndef HOST_APPS_ANNOTATION_WELDS_H
#define HOST_APPS_ANNOTATION_WELDS_H

#define WELD_TEXTS           4
#define WELD_TEXT_SIZE       133 /* 132 characters and a terminator */
#define WELD_LABEL_TEXT_SIZE 32  /* 31 characters and a terminator */
#define WELD_SEAM_TOP        1
#define WELD_SEAM_SIDE       3
#define WELD_SEAM_MARKER     1
#define WELD_CREATE_MODE     1 /* the one mode of WELD_SYM_create_weld_symbol */
#define WELD_ORIENTATION_MAX 5

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One side of a joint. */
typedef struct WELD_side_s {
    int codes[3];
    int kind; /* from 1 */
    char texts[WELD_TEXTS][WELD_TEXT_SIZE];
} WELD_side_t;

/* The weld attributes of a symbol and the fields of a seam call. */
typedef struct WELD_attributes_s {
    WELD_side_t sides[2];
    int values[2];
    int symbol_flag;
    int more_values[2];
    int value;
    char label_text[WELD_LABEL_TEXT_SIZE];
    int label_value;
    double size;
    double scale;
    double ref_point[3]; /* WELD_SYM_get_ref_point */
    /* a seam call's fields */
    int seam_kind;           /* WELD_SEAM_SIDE for a side seam */
    unsigned int seam_entity;
    int n_seam_objects;      /* a top seam's */
    unsigned int* seam_objects;
    unsigned char top_flag;
    unsigned int* seam_curve; /* a side seam's {curve, point, 0} */
    int marker;               /* WELD_SEAM_MARKER */
} WELD_attributes_t;

/* The label data a symbol is made with. */
typedef struct WELD_label_data_s {
    int leader_orientation; /* 0 to 2 */
    int leader;             /* 1: with its leader */
    int free_leader;        /* 1: a free leader ending at leader_point */
    unsigned int object;    /* an attached leader's object and view */
    unsigned int view;
    double origin[3];
    double leader_point[3];
    int symbol_flag; /* 0 or 1 */
} WELD_label_data_t;

/* The annotation service's leader orientation, 1 to WELD_ORIENTATION_MAX;
 * the setter raises HOST_ERR_BAD_ARGUMENT for another value. */
void ANN_GBL_ask_leader_orientation(int* orientation);
void ANN_GBL_set_leader_orientation(int orientation);

/* The reference point into attributes->ref_point (see above). */
void WELD_SYM_get_ref_point(int free_leader, unsigned int view, int reference, WELD_attributes_t* attributes);
/* A weld symbol: mode WELD_CREATE_MODE, the reference value kept; the
 * label from the label data with its leader (an attached leader needs a
 * live object and a view of type 60 or none), the weld attributes kept
 * (their seam fields are not). */
void WELD_SYM_create_weld_symbol(int mode, int reference, const WELD_label_data_t* data,
                                 const WELD_attributes_t* attributes, unsigned int* symbol);
/* The symbol's weld attributes become these; its label shows them. */
void WELD_SYM_edit_weld_symbol(unsigned int symbol, const WELD_attributes_t* attributes);
/* The symbol's weld attributes (the seam fields cleared). */
void WELD_SYM_read_attributes(unsigned int symbol, WELD_attributes_t* attributes);
/* Seams: the seam entity must be live; a top seam's objects live (count
 * 0 or more); a side seam's kind WELD_SEAM_SIDE, its curve a curve or
 * edge (type 3, 5, 6, 9 or subtype 3) and its point a point (type 2). */
void WELD_SYM_create_top_seam(unsigned int symbol, const WELD_attributes_t* attributes);
void WELD_SYM_create_side_seam(unsigned int symbol, const WELD_attributes_t* attributes);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::annotation {
// What a weld symbol holds (no host call journalled; found false for an
// object that is no live weld symbol).
struct WeldSeam {
    int kind = 0;  // WELD_SEAM_TOP or WELD_SEAM_SIDE
    unsigned int entity = 0;
    std::vector<unsigned int> objects;  // a top seam's
    bool top = false;
    unsigned int curve = 0, point = 0;  // a side seam's
};
struct WeldSymbolView {
    bool found = false;
    WELD_attributes_t attributes{};  // the seam fields cleared
    WELD_label_data_t label{};
    int reference = 0;
    std::vector<WeldSeam> seams;
};
WeldSymbolView weld_symbol(unsigned int symbol);
// The lines a weld symbol's label shows for the attributes.
std::vector<std::string> weld_lines(const WELD_attributes_t& attributes);
}  // namespace host::annotation
#endif

#endif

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
 * The drafting entity file: the entity being created (drfcom_: entity
 * type and form) is set by the caller; ANN_EF_open_entity_file opens the
 * file (an open one is emptied), k2619_ checks that the entity is set (a
 * drafting type 25 or the section types) and k2610_ that a drawing is
 * current, ANN_EF_init_entity_file readies the file for the entity,
 * ANN_MATRIX_ask_matrix answers the drawing's matrix (rows of the current
 * drawing's sheet: the identity) for mode 0. Each raises
 * HOST_ERR_BAD_ARGUMENT out of its order (a file not open, an entity not
 * set, no current drawing). */
#ifndef HOST_APPS_DRAWING_ASSOC_H
#define HOST_APPS_DRAWING_ASSOC_H

#include "host/apps/drawing/section_views.h"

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

extern int drfcom_[2]; /* entity type, form */
void ANN_EF_open_entity_file(void);
void k2619_(void);
void k2610_(void);
void ANN_EF_init_entity_file(void);
void ANN_MATRIX_ask_matrix(int mode, double matrix[9]);
/* The entity file's state: 0 closed, 1 open, 2 ready (for tests). */
int ANN_EF_ask_state(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

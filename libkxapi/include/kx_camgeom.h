/* Manufacturing geometry lists: the entities of the model (bodies, faces,
 * edges, curves, points) that an operation or a geometry group takes as
 * geometry of a numbered kind, each kept as an item with optional
 * application data. The boundaries of these objects are in kx_cambnd.h.
 *
 * Geometry kinds (the same numbers name boundary kinds in kx_cambnd.h; an
 * object's part boundaries and its part geometry list are two things):
 *   KX_CAM_GEOM_PART   1  the part to machine: bodies and faces
 *   KX_CAM_GEOM_BLANK  2  the stock it is cut from: bodies and faces
 *   KX_CAM_GEOM_CHECK  3  what the tool must not touch: bodies and faces
 *   KX_CAM_GEOM_TRIM   4  boundaries only: no geometry list
 *   KX_CAM_GEOM_FLOOR  5  the floor of a planar cut: a planar face; no
 *                         boundaries
 *   KX_CAM_GEOM_HOLES  6  holes to drill: cylindrical faces and points (a
 *                         point's hole depth is its application data's);
 *                         no boundaries
 * An operation carries every kind; a geometry group part, blank and check;
 * other objects none. A kind the object does not carry gives 1345005.
 *
 * Every function answers a status code. Null pointer arguments and zero
 * handles where the function names them are answered with 1345000 before
 * anything else, without a log line. Then come the CAM entry checks: the
 * interface initialised (else 1105000), a work part (else 641050), a CAM
 * session (else 1345004) and a setup in the part (else 1345023); each
 * refusal writes two lines on the host log naming the function. An owning
 * tag that names no tagged object gives 1345006; an object that does not
 * carry the kind 1345005; application data out of range 1345026 (nothing
 * is changed); an entity the kind does not take 1345025 (nothing is
 * appended). Other failures of the host are the status, with the model as
 * it was: 1340053 for a handle of no live item.
 *
 * Items are answered as handles (unsigned int, never 0) that last as long
 * as the item, through save and reopen and undo. Arrays handed out are
 * freed with KX_free. */
#ifndef KX_CAMGEOM_H
#define KX_CAMGEOM_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Geometry kinds (above). */
#define KX_CAM_GEOM_PART  1
#define KX_CAM_GEOM_BLANK 2
#define KX_CAM_GEOM_CHECK 3
#define KX_CAM_GEOM_TRIM  4
#define KX_CAM_GEOM_FLOOR 5
#define KX_CAM_GEOM_HOLES 6

/* Application data of a geometry item: the depth counts only where its
 * flag is 1. Valid when the flag is 0 or 1 and, where it is 1, the item is
 * one of holes (KX_CAM_GEOM_HOLES) and depth is finite, above 0 and at
 * most 10000: the depth drilled, a point's or in place of a cylindrical
 * face's own. */
typedef struct KX_CAMGEOM_app_data_s {
    logical has_depth;
    double depth;
} KX_CAMGEOM_app_data_t;

/* Appends `count` entities to the object's geometry of `kind`, in order.
 * `item_data`, when not NULL, gives each item its application data (an
 * entry of NULL: none); every non-null entry among the first `count` is
 * checked before anything is appended. */
KXAPI int KX_CAMGEOM_append_items(tag object, int kind, int count, tag entities[], KX_CAMGEOM_app_data_t* item_data[]);

/* The items of the object's geometry of `kind`, in the order appended:
 * *count, and an array of handles (NULL when there are none) that the
 * caller frees with KX_free. */
KXAPI int KX_CAMGEOM_ask_items(tag object, int kind, int* count, unsigned int** items);

/* Removes every item of the object's geometry of `kind`. */
KXAPI int KX_CAMGEOM_delete_geometry(tag object, int kind);

/* The entity of an item. */
KXAPI int KX_CAMGEOM_ask_item_entity(unsigned int item, tag* entity);

/* The application data of an item; all flags 0 when it has none. */
KXAPI int KX_CAMGEOM_ask_item_app_data(unsigned int item, KX_CAMGEOM_app_data_t* app_data);

/* Sets the application data of an item (NULL takes it away), after
 * checking it against the object's geometry of `kind`. */
KXAPI int KX_CAMGEOM_set_item_app_data(tag object, int kind, unsigned int item, KX_CAMGEOM_app_data_t* app_data);

/* Removes one item from the object's geometry of `kind`. The kind is not
 * tested here: the host refuses an item that is not of that geometry of
 * the object. The host log names this function KX_CAMGEOM_remove_item. */
KXAPI int KX_CAMGEOM_delete_item(tag object, int kind, unsigned int item);

KX_END_DECLS

#endif

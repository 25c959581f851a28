/* Manufacturing boundaries: the boundaries of numbered kinds that an
 * operation or a geometry group carries (part, blank, check, trim; the
 * kinds are KX_CAM_GEOM_* of kx_camgeom.h, holes and floor excepted),
 * each a closed chain of items on a plane, built from a planar face or
 * from curves. Boundaries and their items may carry application data of
 * their own.
 *
 * A boundary from a planar face takes the edges of its outer loop in loop
 * order and, unless ignore_islands, each inner loop as an island (items of
 * the boundary too). A boundary from curves takes the curves as given: they
 * must close end to end (else 1340050) and lie in one plane within 0.001
 * (else 1340051). The plane is the face's or the curves' (plane_type
 * KX_CAMBND_PLANE_OWN) or the data's origin and normal
 * (KX_CAMBND_PLANE_USER: the chain is projected along the normal onto it).
 * A face that is not planar gives 1345024. Items follow the model: an item
 * keeps its entity's tag, and its shape is read whenever it is used.
 *
 * Every function answers a status code. Null pointer arguments and zero
 * tags or handles where the function names them are answered with 1345000
 * before anything else, without a log line. Then come the CAM entry
 * checks: the interface initialised (else 1105000), a work part (else
 * 641050), a CAM session (else 1345004) and a setup in the part (else
 * 1345023); each refusal writes two lines on the host log naming the
 * function. An owning tag that names no tagged object gives 1345006; an
 * object without boundaries of the kind 1345005; application data out of
 * range 1345026 (nothing is changed); an entity that cannot be taken (no
 * live face, edge or curve) 1345025 (nothing is appended). Other failures
 * of the host are the status, with the model as it was: 1340053 for a
 * handle of no live boundary or item, 670004 for boundary data out of
 * range.
 *
 * Boundaries and items are answered as handles (unsigned int, never 0)
 * that last as long as they do, through save and reopen and undo. Arrays
 * handed out are freed with KX_free. */
#ifndef KX_CAMBND_H
#define KX_CAMBND_H

#include "kx_camgeom.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Which side of the chain holds the material to cut: inside (a pocket:
 * the region cut is the chain's inside less its islands) or outside (the
 * blank less the chain's inside). */
#define KX_CAMBND_MATERIAL_INSIDE  0
#define KX_CAMBND_MATERIAL_OUTSIDE 1
/* The boundary's plane: its face's or curves' own, or the data's. */
#define KX_CAMBND_PLANE_OWN  0
#define KX_CAMBND_PLANE_USER 1
/* Where the tool stands against an item: its centre on the item, touching
 * it from the material's side (the centre one radius plus stock off it),
 * or its centre one radius beyond it. */
#define KX_CAMBND_TOOL_ON      0
#define KX_CAMBND_TOOL_TANGENT 1
#define KX_CAMBND_TOOL_PAST    2

/* Application data of a boundary or of an item: each value counts only
 * where its flag is 1 (an item's values stand in place of its boundary's,
 * a boundary's in place of its boundary data's). Valid when every flag is
 * 0 or 1 and, where a flag is 1: stock finite, 0 to 1000 (the stock left
 * on the items); tool_position one of KX_CAMBND_TOOL_*; intol and outtol
 * finite, above 0 and at most 10 (curves are divided into lines within
 * the smaller of them where that is finer than the operation's). */
typedef struct KX_CAMBND_app_data_s {
    logical has_stock;
    double stock;
    logical has_tool_position;
    int tool_position;
    logical has_tolerances;
    double intol;
    double outtol;
} KX_CAMBND_app_data_t;

/* A boundary to append, and as it was made. The side, plane type and tool
 * position must be listed above, the stock finite and 0 to 1000, and with
 * KX_CAMBND_PLANE_USER the normal not zero; else 670004. app_data may be
 * NULL; the answer of KX_CAMBND_ask_boundary_data has it NULL
 * (KX_CAMBND_ask_boundary_app_data answers it). */
typedef struct KX_CAMBND_boundary_data_s {
    int material_side; /* KX_CAMBND_MATERIAL_* */
    int plane_type;    /* KX_CAMBND_PLANE_* */
    double origin[3];  /* KX_CAMBND_PLANE_USER: the plane */
    double normal[3];
    int tool_position;      /* KX_CAMBND_TOOL_*: the items' */
    double stock;           /* the items' */
    logical ignore_islands; /* from a face: 1 its inner loops are no islands */
    KX_CAMBND_app_data_t* app_data;
} KX_CAMBND_boundary_data_t;

/* Appends a boundary of `kind` made from the planar face. Its application
 * data is checked (NULL is valid) before anything is appended. */
KXAPI int KX_CAMBND_append_bnd_from_face(tag object, int kind, tag face, KX_CAMBND_boundary_data_t* boundary_data);

/* Appends a boundary of `kind` made from `count` curves. The boundary's
 * application data, when not NULL, and, when `item_data` is not NULL,
 * every non-null entry among its first `count` (an item's application
 * data; NULL: none) are checked in order before anything is appended. */
KXAPI int KX_CAMBND_append_bnd_from_curve(tag object, int kind, int count, tag curves[],
                                          KX_CAMBND_boundary_data_t* boundary_data, KX_CAMBND_app_data_t* item_data[]);

/* Removes every boundary of `kind` from the object. */
KXAPI int KX_CAMBND_delete_boundaries(tag object, int kind);

/* The boundaries of `kind` of the object, in the order appended: *count,
 * and an array of handles (NULL when there are none) that the caller frees
 * with KX_free. */
KXAPI int KX_CAMBND_ask_boundaries(tag object, int kind, int* count, unsigned int** boundaries);

/* Removes one boundary of `kind` from the object. */
KXAPI int KX_CAMBND_delete_boundary(tag object, int kind, unsigned int boundary);

/* The data a boundary was made with (its app_data NULL). */
KXAPI int KX_CAMBND_ask_boundary_data(unsigned int boundary, KX_CAMBND_boundary_data_t* boundary_data);

/* The application data of a boundary; all flags 0 when it has none. */
KXAPI int KX_CAMBND_ask_boundary_app_data(unsigned int boundary, KX_CAMBND_app_data_t* app_data);

/* Sets the application data of a boundary (NULL takes it away), after
 * checking it against the object's boundaries of `kind`. */
KXAPI int KX_CAMBND_set_boundary_app_data(tag object, int kind, unsigned int boundary, KX_CAMBND_app_data_t* app_data);

/* The items of a boundary: its chain in order, then its islands' items
 * island by island. *items is freed with KX_free (NULL when none). */
KXAPI int KX_CAMBND_ask_boundary_items(unsigned int boundary, int* count, unsigned int** items);

/* The entity (edge or curve) of a boundary item. */
KXAPI int KX_CAMBND_ask_item_entity(unsigned int item, tag* entity);

/* The application data of a boundary item; all flags 0 when it has none. */
KXAPI int KX_CAMBND_ask_item_app_data(unsigned int item, KX_CAMBND_app_data_t* app_data);

/* Sets the application data of a boundary item (NULL takes it away),
 * after checking it against the object's boundaries of `kind`. The
 * boundary must not be 0; the item alone names what is set. */
KXAPI int KX_CAMBND_set_item_app_data(tag object, int kind, unsigned int boundary, unsigned int item,
                                      KX_CAMBND_app_data_t* app_data);

KX_END_DECLS

#endif

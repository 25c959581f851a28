/* Manufacturing geometry of operations and geometry groups: boundaries
 * (BND_) and plain geometry lists (CAMGEOM_), kept by the host's
 * manufacturing library (cam_boundary.cpp), saved with the part (section
 * "CAMG") and rolled back by undo.
 *
 * Kinds. An object carries geometry of numbered kinds (CAM_GEOM_*). Which
 * kinds an object carries depends on its class:
 *   operations (OPR_c and beneath)   every kind;
 *   geometry groups (NCGEOM_c ...)   part, blank and check;
 *   other objects                    none.
 * A boundary kind and a geometry-list kind of one number are apart: an
 * object's part boundaries and its part geometry list are two things.
 * Holes and floor are geometry-list kinds only (BND_is_valid_object_and_type
 * is false for them); trim is a boundary kind only.
 *
 * Boundaries. A boundary is a closed chain of items on a plane; each item
 * is an edge or curve of the model, kept by its object tag (a face or edge
 * that survives an update keeps its tag, so the boundary follows the model;
 * its shape is read from the entity whenever it is used). From a planar
 * face: the edges of its outer loop in loop order, then, unless the data's
 * ignore_islands, each inner loop as an island (items of the boundary too,
 * their island number 1, 2 ...). From curves: the curves as given (items
 * in that order; their chain order is found when the boundary is
 * resolved), which must close end to end into one chain
 * (BND_ERR_OPEN_CHAIN, also for no curves at all and for a curve given
 * twice) and lie in one plane (BND_ERR_NOT_PLANAR) within 0.001. The plane
 * of a boundary is its face's or its curves' (plane_type BND_PLANE_OWN: the
 * data answered holds that plane's origin and unit normal as appended, the
 * face's outward normal or the curves' normal turned toward +Z) or the
 * data's origin and normal (BND_PLANE_USER: kept as a unit normal; the
 * chain is projected along the normal onto it).
 *
 * Tool position per item (the boundary data's, unless the item's
 * application data sets its own): BND_TOOL_ON the tool's centre on the
 * item, BND_TOOL_TANGENT the tool touching it from the material's side
 * (its centre one radius plus stock off it), BND_TOOL_PAST the centre one
 * radius beyond it (the tool cuts past the item into what it bounds).
 * Material side: BND_MATERIAL_INSIDE the material to cut is inside the
 * chain (a pocket: the region cut is the chain's inside less its islands);
 * BND_MATERIAL_OUTSIDE it is outside (the region is the blank's less the
 * chain's inside).
 *
 * Application data (BND_app_data_t for boundaries and their items,
 * CAMGEOM_app_data_t for geometry items) is valid when each flag is 0 or 1
 * and, where a flag is 1, its value is in range:
 *   stock            finite, 0 to 1000: the stock the tool leaves on the
 *                    boundary's items (an item's own before its boundary's,
 *                    before the boundary data's);
 *   tool_position    BND_TOOL_ON, BND_TOOL_TANGENT or BND_TOOL_PAST: as
 *                    stock, the item's own first;
 *   intol, outtol    finite, above 0 and at most 10: the boundary's (an
 *                    item's) curves are divided into lines within the
 *                    smaller of them when it is smaller than the
 *                    generator's own tolerance;
 *   depth            finite, above 0 and at most 10000, holes only (a
 *                    geometry item of another kind with has_depth is
 *                    invalid): the depth to drill, a point's or in place
 *                    of a cylindrical face's own.
 * A null pointer is valid (no application data). The kind must be one the
 * object carries for any data to be valid.
 *
 * Handles. Boundaries and items (and geometry items) are answered as
 * 32-bit handles, never 0, unique among the live ones of the session of
 * the host, kept by save and reopen (a part opened beside a part holding
 * the same handles gets new ones) and by undo (the counter is model state:
 * a handle undone away may be handed out again).
 *
 * Errors. The appends answer 0, or BND_ERR_BAD_ENTITY's code (without
 * raising) for an entity that is no live face / edge or curve / entity the
 * kind takes; they raise BND_ERR_FACE_NOT_PLANAR (1345024) for a face that
 * is not planar, BND_ERR_OPEN_CHAIN, BND_ERR_NOT_PLANAR for curves, and
 * HOST_ERR_BAD_ARGUMENT for boundary data out of range (a side, plane type
 * or tool position not listed, a zero normal) or a kind the object does not
 * carry. The other routines raise HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_DEAD_TAG / HOST_ERR_WRONG_CLASS for the object, BND_ERR_NO_HANDLE
 * for a handle of no live boundary or item, HOST_ERR_BAD_ARGUMENT for
 * invalid application data or a kind the object does not carry. Nothing is
 * changed on failure.
 *
 * Lists handed out (boundaries, items) are SM_alloc blocks (null and 0
 * for none).
 */
#ifndef HOST_APPS_MACHINING_CAM_GEOMETRY_H
#define HOST_APPS_MACHINING_CAM_GEOMETRY_H

#include "host/base/services/codes.h"

#define HOST_MACHINING_GEOMETRY_CODES(X)                                                             \
    X(BND_ERR_OPEN_CHAIN, 1340050, "The curves do not close into one chain")                         \
    X(BND_ERR_NOT_PLANAR, 1340051, "The curves do not lie in one plane")                             \
    X(BND_ERR_BAD_ENTITY, 1340052, "The entity cannot be taken as manufacturing geometry")          \
    X(BND_ERR_NO_HANDLE, 1340053, "The handle is of no live boundary or geometry item")             \
    X(CAM_ERR_NO_REGION, 1340054, "The generator finds no region the tool can cut")                 \
    X(CAM_ERR_NO_GEOMETRY, 1340055, "The operation has no geometry to generate a path on")
HOST_CODE_CONSTANTS(HOST_MACHINING_GEOMETRY_CODES);
/* Raised without a text of the host's (the interface's band has it). */
#define HOST_MACHINING_GEOMETRY_BARE_CODES(X) X(BND_ERR_FACE_NOT_PLANAR, 1345024)
HOST_BARE_CODE_CONSTANTS(HOST_MACHINING_GEOMETRY_BARE_CODES);

/* Geometry kinds. */
#define CAM_GEOM_PART  1
#define CAM_GEOM_BLANK 2
#define CAM_GEOM_CHECK 3
#define CAM_GEOM_TRIM  4
#define CAM_GEOM_FLOOR 5
#define CAM_GEOM_HOLES 6

#define BND_MATERIAL_INSIDE  0
#define BND_MATERIAL_OUTSIDE 1
#define BND_PLANE_OWN  0
#define BND_PLANE_USER 1
#define BND_TOOL_ON      0
#define BND_TOOL_TANGENT 1
#define BND_TOOL_PAST    2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct BND_app_data_s {
    unsigned char has_stock;
    double stock;
    unsigned char has_tool_position;
    int tool_position;
    unsigned char has_tolerances;
    double intol;
    double outtol;
} BND_app_data_t;

typedef struct BND_boundary_data_s {
    int material_side;            /* BND_MATERIAL_* */
    int plane_type;               /* BND_PLANE_* */
    double origin[3];             /* BND_PLANE_USER: the plane */
    double normal[3];
    int tool_position;            /* BND_TOOL_*: the items' */
    double stock;                 /* finite, 0 to 1000: the items' */
    unsigned char ignore_islands; /* from a face: 1 its inner loops are no islands */
    BND_app_data_t* app_data;     /* may be null */
} BND_boundary_data_t;

typedef struct CAMGEOM_app_data_s {
    unsigned char has_depth;
    double depth;
} CAMGEOM_app_data_t;

/* Kinds. */
int BND_is_valid_object_and_type(void* object, int kind);
int CAMGEOM_is_valid_object_and_type(void* object, int kind);
int BND_is_valid_boundary_app_data(void* object, int kind, const BND_app_data_t* data);
int BND_is_valid_item_app_data(void* object, int kind, const BND_app_data_t* data);
int CAMGEOM_is_valid_item_app_data(void* object, int kind, const CAMGEOM_app_data_t* data);

/* Boundaries. */
int BND_append_bnd_from_face(void* object, int kind, unsigned int face, const BND_boundary_data_t* data);
int BND_append_bnd_from_curve(void* object, int kind, int count, const unsigned int curves[],
                              const BND_boundary_data_t* data, BND_app_data_t* const item_data[]);
void BND_delete_boundaries(void* object, int kind);
void BND_ask_boundaries(void* object, int kind, int* count, unsigned int** boundaries);
void BND_delete_boundary(void* object, int kind, unsigned int boundary);
/* The data the boundary was made with; app_data is null in the answer
 * (BND_ask_boundary_app_data answers it). */
void BND_ask_boundary_data(unsigned int boundary, BND_boundary_data_t* data);
/* Answers 1 and the data, or 0 (data zeroed) when it has none. */
int BND_ask_boundary_app_data(unsigned int boundary, BND_app_data_t* data);
/* Null takes the application data away. */
void BND_set_boundary_app_data(unsigned int boundary, const BND_app_data_t* data);
void BND_ask_boundary_items(unsigned int boundary, int* count, unsigned int** items);
void BND_ask_item_entity(unsigned int item, unsigned int* entity);
int BND_ask_item_app_data(unsigned int item, BND_app_data_t* data);
void BND_set_item_app_data(unsigned int item, const BND_app_data_t* data);

/* Geometry lists: entities of the model (bodies, faces, edges, curves,
 * points) as items. Part, blank and check take bodies and faces; floor a
 * planar face; holes cylindrical faces and points; trim none. */
int CAMGEOM_append_items(void* object, int kind, int count, const unsigned int entities[],
                         CAMGEOM_app_data_t* const item_data[]);
void CAMGEOM_ask_items(void* object, int kind, int* count, unsigned int** items);
void CAMGEOM_delete_geometry(void* object, int kind);
void CAMGEOM_ask_item_entity(unsigned int item, unsigned int* entity);
int CAMGEOM_ask_item_app_data(unsigned int item, CAMGEOM_app_data_t* data);
void CAMGEOM_set_item_app_data(unsigned int item, const CAMGEOM_app_data_t* data);
void CAMGEOM_delete_geometry_item(void* object, int kind, unsigned int item);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

#include "host/base/hook.h"

namespace host::cam::geometry {

using P3 = std::array<double, 3>;

// One item of a boundary as the generators take it: its entity, its
// polyline from start to end in the boundary's plane (arcs and curves
// divided within `tolerance` of resolve_boundaries), its tool position and
// stock (the item's own, else the boundary's).
struct ResolvedItem {
    unsigned int entity = 0;
    std::vector<P3> points;
    int tool_position = BND_TOOL_TANGENT;
    double stock = 0;
};
// A boundary as the generators take it: its plane (origin, unit normal),
// its chain counterclockwise about the normal, its islands clockwise.
struct ResolvedBoundary {
    unsigned int handle = 0;
    int material_side = BND_MATERIAL_INSIDE;
    P3 origin{0, 0, 0};
    P3 normal{0, 0, 1};
    std::vector<ResolvedItem> chain;
    std::vector<std::vector<ResolvedItem>> islands;
};
// The boundaries of `kind` of an object: its own when it has some, else
// those of its geometry group up the parents (an operation's own group
// under the geometry view). Reads the entities as they are now (an edge
// that an update split stands for its live pieces, each an item of the
// answer); raises BND_ERR_BAD_ENTITY when an item's entity is gone. A
// tolerance that is no number above 0 takes 0.01.
std::vector<ResolvedBoundary> resolve_boundaries(const Call& call, unsigned int object, int kind, double tolerance);

// A geometry item as the generators take it.
struct ResolvedGeomItem {
    unsigned int item = 0;
    unsigned int entity = 0;
    bool has_depth = false;
    double depth = 0;
};
// The geometry items of `kind` (own, else inherited as above), entities
// alive, in the order appended.
std::vector<ResolvedGeomItem> resolve_items(unsigned int object, int kind);
// The bodies of the object's part geometry (own or inherited): bodies
// given, and the bodies of faces given, each once.
std::vector<unsigned int> part_bodies(unsigned int object);

}  // namespace host::cam::geometry

#endif

#endif

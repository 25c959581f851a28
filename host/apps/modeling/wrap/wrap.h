/* Wraps: a solid around a set of objects, as a feature of the work part
 * ("WRAP_GEOMETRY", or "WRAP_ASSEMBLY" for a record with the assembly flag)
 * that the update makes again when its objects or offsets change.
 *
 * The solid: the convex hull of the objects' points (ZQ_BODY_make_hull),
 * offset outwards by the additional offset with rounded edges and corners
 * (ZQ_BODY_offset), then cut by each splitting object with a gap of the
 * split offset centred on it, so that the pieces on its two sides lie that
 * far apart (one body of several solids): a plane takes away a slab
 * between two planes parallel to it, a sheet body a slab about the sheet
 * (ZQ_SHEET_make_slab: a cylinder-shaped sheet a tube, where the sheet
 * reaches; a sheet that does not cross the solid leaves it whole).
 *
 * The points of an object:
 *   - a solid or sheet body: the corners of its faceting (ZQ_BODY_facet);
 *   - a facetted body: the corners of its facets;
 *   - a curve (line, arc, conic, spline): points along it (MODL_ask_curve_points);
 *   - a point: its position.
 * Curved faces and curves are followed within the chordal tolerance: the
 * record's wrap_value, or when it is 0 the record's distance tolerance
 * (100 times the modelling distance tolerance).
 *
 * The record (GWRAP_data_t):
 *   feature          creation: the new feature (output); edit: the feature
 *                    to change; read: the feature read;
 *   wrap_option      0, the only way of wrapping there is: the convex hull
 *                    of the points; any other value is refused;
 *   wrap_value       the chordal tolerance above, at least 0;
 *   tolerances[3]    the distance tolerance, the modelling distance and
 *                    angle tolerances (srfc1_) the record was made with;
 *   add_offset       the additional offset, an expression of the work part
 *                    (its value in add_value), at least 0;
 *   third_offset     kept for later use: its value must be 0;
 *   split_offset     the gap of each cut (value in split_value): at least 0,
 *                    above 0 when there are splitting objects;
 *   assembly         0 wrap geometry, 1 wrap assembly;
 *   objects          at least one: bodies, facetted bodies, curves, points;
 *   splits           datum planes, planes (objects of entity type 197
 *                    or 46) and sheet bodies, none for an uncut wrap;
 *   third            kept for later use: must be empty;
 *   entries          per object of a list, null or one entry each; kept
 *                    for later use: every entry must be 0.
 * Texts hold at most GWRAP_TEXT_CHARS - 1 characters and their NUL.
 *
 * GWRAP__check_data answers 0 or a code: HOST_ERR_NULL_ARGUMENT for no
 * record, HOST_ERR_BAD_ARGUMENT for a value above that it does not take,
 * an object or splitting object of another kind or not alive. The values
 * of the texts are those of the record (the caller evaluates them).
 * GWRAP_create_frec makes the feature and its solid at once; it answers 0
 * or a code (the check's, an expression's, the kernel's when the solid
 * cannot be made) and writes a text saying why into message (at most
 * GWRAP_MESSAGE_CHARS - 1 characters); nothing is left of a failure.
 * GWRAP_edit_frec gives the feature of the record the record's values and
 * logs it for the next update, which makes its solid again (an edit that
 * the update cannot build fails that update). GWRAP_read_frec fills the
 * record from the feature: each list's tags and entries are new arrays
 * (SM_alloc, null for an empty list) for the caller to free.
 * GWRAP_is_wrap answers 1 for a wrap feature (its assembly flag in
 * *assembly when that is given), else 0.
 */
#ifndef HOST_APPS_MODELING_WRAP_WRAP_H
#define HOST_APPS_MODELING_WRAP_WRAP_H

#define GWRAP_TEXT_CHARS    257
#define GWRAP_MESSAGE_CHARS 133
#define GWRAP_GEOMETRY_KIND "WRAP_GEOMETRY"
#define GWRAP_ASSEMBLY_KIND "WRAP_ASSEMBLY"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct GWRAP_list_s {
    int count;
    unsigned int* tags;
    int* entries;
} GWRAP_list_t;

typedef struct GWRAP_data_s {
    unsigned int feature;
    int wrap_option;
    double wrap_value;
    double tolerances[3];
    char add_offset[GWRAP_TEXT_CHARS];
    double add_value;
    char third_offset[GWRAP_TEXT_CHARS];
    double third_value;
    char split_offset[GWRAP_TEXT_CHARS];
    double split_value;
    int assembly;
    GWRAP_list_t objects;
    GWRAP_list_t splits;
    GWRAP_list_t third;
} GWRAP_data_t;

int GWRAP__check_data(const GWRAP_data_t* data);
int GWRAP_create_frec(GWRAP_data_t* data, char message[GWRAP_MESSAGE_CHARS]);
int GWRAP_edit_frec(GWRAP_data_t* data);
int GWRAP_read_frec(unsigned int feature, GWRAP_data_t* data);
int GWRAP_is_wrap(unsigned int feature, int* assembly);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Wrap geometry and wrap assemblies: a solid around a set of objects (the
 * convex hull of their points: bodies, facetted bodies, curves, points),
 * grown by the additional offset with rounded edges and corners, and cut by
 * splitting objects (datum planes, planes or sheet bodies) with a gap of the split
 * offset about each, so that the pieces lie that far apart. The feature
 * follows its objects at the update.
 *
 * wrap_option: 0 (the convex hull; other values are refused with the
 * host's code and the text "Invalid data"). wrap_value: the chordal
 * tolerance that curved faces and curves are followed within (0: 100 times
 * the modelling distance tolerance); not negative. add_offset, split_offset:
 * expressions of the work part, at most 256 characters each (a longer or
 * missing text is refused as the record is); the additional offset is not
 * negative, the split offset is above 0 when there are splitting objects.
 * The per-entry arrays of a wrap assembly are kept for later use: null, or
 * every entry 0.
 *
 * The creators make the feature and run the update; the edits change the
 * feature for the next update (KX_MODL_update). Each is an undo step
 * ("KX_MODL_create_wrap_geom", "KX_MODL_edit_wrap_geom",
 * "KX_MODL_create_wrap_assem", "KX_MODL_edit_wrap_assem"); a failure
 * leaves the model as it was. The asks hand the caller new texts and
 * arrays, each freed with KX_free; a feature that is no wrap is refused
 * with 1105004. */
#ifndef KX_MODL_WRAP_GEOM_H
#define KX_MODL_WRAP_GEOM_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct wrap_geometry_data_s {
    int wrap_option;
    double wrap_value;
    char* add_offset;
    char* split_offset;
    int num_geometry;
    tag* geometry;
    int num_splits;
    tag* splits;
} wrap_geometry_data;

typedef struct wrap_assembly_data_s {
    int wrap_option;
    double wrap_value;
    char* add_offset;
    char* split_offset;
    int num_geometry;
    tag* geometry;
    int* geometry_entries;
    int num_splits;
    tag* splits;
    int* split_entries;
} wrap_assembly_data;

KXAPI int KX_MODL_create_wrap_geometry(wrap_geometry_data* data, tag* feature);
KXAPI int KX_MODL_ask_wrap_geometry(tag feature, wrap_geometry_data* data);
KXAPI int KX_MODL_edit_wrap_geometry(tag feature, wrap_geometry_data* data);
KXAPI int KX_MODL_create_wrap_assembly(wrap_assembly_data* data, tag* feature);
KXAPI int KX_MODL_ask_wrap_assembly(tag feature, wrap_assembly_data* data);
KXAPI int KX_MODL_edit_wrap_assembly(tag feature, wrap_assembly_data* data);

KX_END_DECLS

#endif

/* Exterior faces and linked exteriors: the faces of a set of bodies that
 * can be seen from outside, found by views or by rays, and a linked
 * exterior feature that extracts them as sheets (region features), with
 * the mass properties of those sheets.
 *
 * Face lists (in and out, owned by the caller): *n_faces faces found so
 * far, their tags in *faces and, per face, the index of its body in the
 * body array in *body_index. Each identification keeps the faces given
 * (with a count above 0 and both arrays) and adds those it finds; the
 * arrays are reallocated and freed with KX_free. A count of 0 or a null
 * array clears count and arrays first. A given face whose body index is
 * out of range, or that is no face of that body, fails with
 * KX_MODL_ERR_BAD_FLAG and leaves the lists as given.
 *
 * body_data: per body 0 to search the body, non-zero to let it hide the
 * others without searching it (null: all 0).
 *
 * Views: n_views orientations of 9 doubles each (rows X, Y, Z of the view,
 * Z pointing from the scene to the viewer), seen with parallel projection.
 * Modes of the views: 0 the views as given; 1 each view and the view from
 * behind; 2 the six directions of each view's axes, a face counting when
 * at least two lines of sight reach it first; 3 those and the eight corner
 * diagonals of the view's axes, three lines of sight. Ray modes: 0 along
 * the six axis directions, 1 those and the eight corner diagonals, 2 from
 * every direction towards `point`. The resolution is the spacing of the
 * rays (model units; the spacing where the rays of mode 2 enter the sphere
 * about the bodies).
 *
 * A linked exterior keeps its record; region_option_1 0 makes one region
 * per body, non-zero one per face; region_option_2 0 lets the regions
 * follow their faces at every update, non-zero keeps them as made;
 * group_flag non-zero keeps a group per region holding its sheet;
 * mass_props_flag non-zero keeps the sheets' mass properties, reported as
 * the KX_LINKED_EXTERIOR_MASS_PROPS values below (in the part's units). */
#ifndef KX_LINKED_EXTERIOR_H
#define KX_LINKED_EXTERIOR_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct linked_exterior_data_s {
    int num_bodies;
    tag* bodies;
    int* body_data;
    int num_faces;
    tag* faces;
    int* face_body_index;
    int group_flag;
    unsigned char mass_props_flag;
    unsigned char region_option_1;
    unsigned char region_option_2;
} linked_exterior_data;

/* The mass properties reported (47 doubles): surface area, volume, mass,
 * density, centroid (3), first moments (3), inertia tensor at the centroid
 * (9, rows), inertia tensor about the origin (9), principal moments
 * (3, ascending), principal axes (9, rows), radii of gyration about the
 * centroid's axes (3) and about the origin's axes (3), the unit code. */
#define KX_LINKED_EXTERIOR_MASS_PROPS 47
#define KX_LINKED_EXTERIOR_AREA       0
#define KX_LINKED_EXTERIOR_CENTROID   4

KXAPI int KX_MODL_identify_exterior_using_hl(int num_bodies, tag* bodies, int* body_data, int num_views,
                                             double* view_data, double resolution, int mode, int* n_faces,
                                             tag** faces, int** body_index);
KXAPI int KX_MODL_identify_exterior_using_rays(int num_bodies, tag* bodies, int* body_data, double point[3],
                                               double resolution, int mode, int* n_faces, tag** faces,
                                               int** body_index);
/* Regions are made of the record's faces; answers the feature. A creation
 * that leaves no feature fails with KX_MODL_ERR_NO_FEATURE_CREATED. */
KXAPI int KX_MODL_create_linked_exterior(linked_exterior_data* data, tag* feature);
/* The record (arrays allocated for the caller, KX_free; NULL_TAG bodies
 * left out), the groups and region features (KX_free) and the 47 mass
 * values (0 unless kept). 1875005 when a body's part is not loaded, the
 * outputs left cleared. */
KXAPI int KX_MODL_ask_linked_exterior(tag feature, linked_exterior_data* data, int* n_groups, tag** groups,
                                      int* n_regions, tag** regions, double mass_props[47]);
/* The feature takes the record: with num_bodies 0 its regions are made
 * again from the faces they hold; otherwise from the record's faces (the
 * bodies must be loaded and made before the feature: 671261). The model
 * changes at the next update (KX_MODL_update). */
KXAPI int KX_MODL_edit_linked_exterior(tag feature, linked_exterior_data* data);

KX_END_DECLS

#endif

/* Upgrade of legacy drafting tolerancing into a tolerance feature: old
 * drafting tolerance symbols (entity type 25, subtype 4: a feature control
 * frame's text, host/apps/annotation/text_annotations.h) and dimensions
 * (type 26, host/apps/annotation/dimensions.h) become the tolerances of one
 * tolerance feature.
 *
 * TOL_FEAT_upgrade_create(record, host_option, r1, r2, r3, r4, feature)
 * takes one legacy object, the one of the record's two slots that is set
 * (the other 0). *feature 0 makes a new tolerance feature of the object's
 * part on the object's faces; a tolerance feature of that part takes the
 * object into it, its faces joining the feature's (in wall one). *feature is
 * the feature then. The four reserved arguments must be null.
 *
 * The object's faces: its associations' objects, in order; a face stands
 * for itself, an edge for its cylindrical faces (a circular edge of a hole:
 * its cylinder), or for all its faces when it has no cylindrical one.
 *
 * A tolerance symbol:
 *   - a datum symbol (TOL_FEAT_upgrade_is_gdt_datum; the record's datum
 *     flag must say so, else HOST_ERR_BAD_ARGUMENT): the feature's datum
 *     identifier of that label;
 *   - otherwise a feature control frame of one line (one frame) or two (a
 *     second frame). A line's compartments (between its "<+>"
 *     separators): the characteristic's name (STRAIGHTNESS, FLATNESS,
 *     CIRCULARITY, CYLINDRICITY, PROFILE_LINE, PROFILE_SURFACE, ANGULARITY,
 *     PERPENDICULARITY, PARALLELISM, POSITION, CONCENTRICITY, SYMMETRY,
 *     CIRCULAR_RUNOUT, TOTAL_RUNOUT; a second line may leave it out or
 *     repeat the first's), the zone ("DIA" before the number for a
 *     diametral zone, host shape 6, else shape 5; the number above 0;
 *     "(M)", "(L)" or "(S)" after it for material modifier 16, 17 or 18),
 *     then up to three datum labels, each the label of a live datum of the
 *     part. The first frame's datums make its datum reference frame (a
 *     frame of the part with just those references, found or made); the
 *     second frame's must be the first ones of the first frame's, and make
 *     its composite frame.
 * A dimension: a diameter, radius, hole or cylindrical dimension (subtypes
 * 10, 9, 11, 4) becomes the feature's size tolerance; a horizontal,
 * vertical, parallel or perpendicular one (1, 2, 3, 5) its directed
 * dimension (direction kind 0) with that tolerance; other subtypes are
 * refused. The tolerance: upper and lower deviation the record's pair of
 * values (finite, upper not below lower, in the part's units), in the host
 * tolerance format of option 0 (1 to 7) with the decimal places of option 1
 * (0 to 6), size value type 1, display kind 4.
 *
 * Host option: TOL_FEAT_UPGRADE_KEEP leaves the legacy object as it is,
 * TOL_FEAT_UPGRADE_DELETE deletes it once it is upgraded.
 *
 * Refusals, nothing changed: a null record or feature pointer
 * HOST_ERR_NULL_ARGUMENT; both or neither slot set, a reserved argument
 * not null, an option or host option out of its range, values not finite
 * or upper below lower, a symbol whose text is no frame (a line of no
 * value, a datum label unknown to the part) HOST_ERR_BAD_ARGUMENT or
 * TOL_ERR_FRAME_NOT_DATUM for the label; a name that is no characteristic
 * TOL_ERR_BAD_CHARACTERISTIC; more than two lines TOL_ERR_TOO_MANY_FRAMES;
 * an object of another kind in a slot, or a feature of another part,
 * HOST_ERR_WRONG_CLASS; no faces for a new feature
 * TOL_ERR_BAD_FACES_FOR_EDIT; and what the service's own routines refuse
 * (a size tolerance on faces that make no feature of size, a second
 * datum ...). A refusal or error part way leaves the model as it was. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_LEGACY_H
#define HOST_APPS_TOLERANCING_TOLERANCE_LEGACY_H

#define TOL_FEAT_UPGRADE_KEEP   0
#define TOL_FEAT_UPGRADE_DELETE 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TOL_FEAT_upgrade_record_s {
    double values[2];         /* upper and lower deviation of a dimension's tolerance */
    int options[2];           /* host tolerance format 1 to 7; decimal places 0 to 6 */
    unsigned int symbol;      /* a drafting tolerance symbol (type 25, subtype 4), or 0 */
    unsigned int dimension;   /* a dimension (type 26), or 0 */
    unsigned char datum;      /* the symbol is a datum symbol */
} TOL_FEAT_upgrade_record_t;

/* 1 for a drafting tolerance symbol whose text is a datum symbol: one line
 * of one compartment holding one or two capital letters; 0 for any other
 * live object. */
int TOL_FEAT_upgrade_is_gdt_datum(unsigned int object);
void TOL_FEAT_upgrade_create(const TOL_FEAT_upgrade_record_t* record, int host_option, const void* r1,
                             const void* r2, const void* r3, const void* r4, unsigned int* feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

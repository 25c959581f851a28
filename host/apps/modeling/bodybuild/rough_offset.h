/* Rough offsets: faces of a solid, or a whole solid, offset by a distance
 * with sharp corners (each face moved along its normal, its neighbours
 * extended or cut to meet it), as a feature of the body's recipe
 * ("ROUGH_OFFSET") that the update makes again when its distance changes.
 *
 * The data (RSO_data_t):
 *   entities, refs  n faces of one solid body, or that body itself, and for
 *                   each its reference: a face's kernel reference
 *                   (ASSO_lookup_into_eid_ref_map), a body's body record
 *                   (BREF_ask_bref_of_eidbody); the references are what
 *                   the feature keeps;
 *   csys            a coordinate system (RSO_create_wcs makes one from the
 *                   work coordinate system); option 2 reads its Z axis;
 *   texts[0]        the offset distance, an expression (outwards when
 *                   positive; the feature's parameter "Offset Distance");
 *   texts[1], [2]   kept for later use: must be empty;
 *   options[0]      corners: 0 sharp; 1 rounded (a whole body only: its
 *                   edges and vertices become rounds of the distance);
 *   options[1]      0 offsets every face given; 1 only those planar faces
 *                   whose outward normal leans towards +Z of the
 *                   coordinate system (the others stay where they are);
 *   options[2], [3] kept for later use: must be 0.
 *
 * RSO_init_data (feature, mode, data): mode 0 a new, empty record; mode 1
 * the record of the feature (as RSO_read_frec_data), to be changed and
 * handed to RSO_edit_feature. RSO_create_feature makes the feature (its
 * body gets the offset at once); RSO_edit_feature changes the feature of
 * the data and logs it for the next update. RSO_reset_data frees the
 * arrays (SM_alloc) and empties the record. Each answers 0 or a code:
 * HOST_ERR_BAD_ARGUMENT for a mode, an entity, a reference, an option or a
 * text it does not take (entities of more than one body, a body given with
 * faces, rounded corners of faces), for a feature that is no rough offset,
 * an expression's code for a distance that is no expression, the kernel's
 * code when the offset cannot be made (creation; the update reports its
 * failure for an edit). Nothing is left of a failed creation.
 */
#ifndef HOST_BODYBUILD_ROUGH_OFFSET_H
#define HOST_BODYBUILD_ROUGH_OFFSET_H

#define RSO_TEXT_CHARS 256
#define RSO_KIND       "ROUGH_OFFSET"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct RSO_data_s {
    unsigned int feature; /* mode 1: the feature to change */
    int mode;
    int n;
    unsigned int* entities; /* SM_alloc */
    unsigned int* refs;     /* SM_alloc */
    unsigned int csys;
    char texts[3][RSO_TEXT_CHARS];
    int options[4];
} RSO_data_t;

int RSO_init_data(unsigned int feature, int mode, RSO_data_t* data);
int RSO_create_feature(RSO_data_t* data, unsigned int* feature);
int RSO_edit_feature(RSO_data_t* data);
int RSO_read_frec_data(unsigned int feature, RSO_data_t* data);
void RSO_reset_data(RSO_data_t* data);
/* A new coordinate system in the work part at the work coordinate
 * system's place (the absolute one when there is none). */
unsigned int RSO_create_wcs(void);
/* 1 when the feature is a rough offset, else 0. */
int RSO_is_rough_offset(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

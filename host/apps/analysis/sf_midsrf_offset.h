/* Offset midsurfaces: a sheet body made from a solid's thin walls, each
 * wall's face carried into the wall by a distance, as a feature of the
 * model ("OFFSET_MIDSRF").
 *
 * The walls are the solid's pairs of planar faces that bound a thin wall
 * together (ZQ_FACES_thin_wall: a plate's two sides). Of each pair the
 * sheet starts from the upper face (the one whose outward normal points
 * further along +z; for walls standing along z along +y, then +x), or the
 * lower with side 2, moved into the wall by the distance. The pair's gap is
 * the wall's thickness; the feature's thickness is that of its first wall.
 *
 * EXTRACT_midsrf_create (solid body, distance formula, record): the
 * record's mode must be 1 (else HOST_ERR_BAD_ARGUMENT); its limit (>= 0,
 * 0: none) leaves out walls thicker than it. The distance is a formula of
 * the solid's part (a system expression of the feature: an edit of it
 * moves the sheet at the next update); a distance below 0 or beyond a
 * wall's thickness raises SFMIDSRF_ERR_BAD_DISTANCE, a formula the
 * expression service refuses its code. A solid with no thin wall makes
 * nothing: record->feature stays 0. Otherwise record->feature is the new
 * feature, whose results are the sheets (the first: the midsurface body).
 * A failure leaves the model as it was.
 *
 * SFMIDSRF_edit_offset_midsrf (distance, limit, side, keep_display, update,
 * midsurface): the feature of the midsurface body takes the five values:
 * the distance (written "%.17g" into its expression), the limit (as at
 * creation), the side (1 upper, 2 lower), keep_display (1: the sheets keep
 * their colour and layer; 0: they take the solid's again) and update (1:
 * the model updates at once, a failure leaving it as it was; 0: at the
 * next update). *midsurface becomes the feature's first sheet after it (0
 * when the update left it none). Answers 0, SFMIDSRF_ERR_NOT_OFFSET for a
 * body that is no offset midsurface, SFMIDSRF_ERR_BAD_VALUE for a side,
 * flag or limit out of range; a distance beyond a wall raises as above.
 *
 * SFMIDSRF_is_midsrf_by_offset (body): 1 for a sheet of such a feature.
 * SFMIDSRF_ask_root_feature (body): that feature (0 for none);
 * SFMIDSRF_ask_sheet (feature): its first sheet, the midsurface body (0
 * for none or another object).
 * SFMIDSRF_ask_thickness (feature, thickness out): the feature's wall
 * thickness; SFMIDSRF_ERR_NOT_OFFSET for another object.
 * EXTRACT_set_color_and_layer (body, source): the body takes the source's
 * colour and layer.
 * Features are saved with the part (section "OMID") and rolled back by undo;
 * every update makes their sheets again from the solid as it is.
 */
#ifndef HOST_APPS_ANALYSIS_SF_MIDSRF_OFFSET_H
#define HOST_APPS_ANALYSIS_SF_MIDSRF_OFFSET_H

#include "host/base/services/codes.h"

#define HOST_SFMIDSRF_CODES(X)                                                                             \
    X(SFMIDSRF_ERR_NOT_OFFSET, 1760210, "The body is not an offset midsurface")                          \
    X(SFMIDSRF_ERR_BAD_DISTANCE, 1760211, "The offset distance lies outside the wall")                    \
    X(SFMIDSRF_ERR_BAD_VALUE, 1760212, "An offset midsurface value lies outside its range")               \
    X(SFMIDSRF_ERR_NOT_SOLID, 1760213, "The body to make an offset midsurface of is no solid body")
HOST_CODE_CONSTANTS(HOST_SFMIDSRF_CODES);

#define SFMIDSRF_KIND "OFFSET_MIDSRF"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct EXTRACT_midsrf_record_s {
    int mode;             /* 1 */
    unsigned int feature; /* out */
    double limit;         /* walls thicker are left out; 0: none */
} EXTRACT_midsrf_record_t;

void EXTRACT_midsrf_create(unsigned int body, const char* distance, EXTRACT_midsrf_record_t* record);
int SFMIDSRF_edit_offset_midsrf(double distance, double limit, int side, int keep_display, int update,
                                unsigned int* midsurface);
int SFMIDSRF_is_midsrf_by_offset(unsigned int body);
unsigned int SFMIDSRF_ask_root_feature(unsigned int body);
unsigned int SFMIDSRF_ask_sheet(unsigned int feature);
int SFMIDSRF_ask_thickness(unsigned int feature, double* thickness);
void EXTRACT_set_color_and_layer(unsigned int body, unsigned int source);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Quilts: one B-surface sheet laid onto target faces, as a feature of the
 * work part ("QUILT") that the update makes again when its inputs change.
 *
 * A driver surface is sampled on a grid; each grid point is projected onto
 * the target faces; one B-surface sheet is laid through the projected
 * points and checked against them.
 *
 * Driver method 0: the driver spans a network of two string lists of at
 * least two strings each (the first list's strings run along u, one after
 * another along v; the second's along v, one after another along u): in
 * each cell between neighbouring strings of both lists the surface blends
 * the cell's four sides linearly. Every string of one list must meet every
 * string of the other within the distance tolerance, in the other list's
 * order, and end on its first and last strings (the outer strings bound
 * the driver); else QUILT_ERR_NO_DRIVER. Driver methods 1 and
 * 2: the driver is a face (data.driver, a face object of a B-surface).
 * Projection method 0: along data.vector, forwards from the driver.
 * Projection method 1: along the driver's normal, either way; the quilt
 * then lies data.extra_value off the targets along their normals.
 *
 * The tolerances (tolerances[4], each with its expression text):
 *   [0] distance: the sheet lies within it of every projected point, and
 *       the driver's string corners meet within it; above 0;
 *   [1] angle (degrees): the sheet's normal at each point lies within it
 *       of the target's normal (either way); above 0, below 90;
 *   [2] step: neighbouring grid points lie at most this far apart on the
 *       driver (4 to 65 points each way); above 0;
 *   [3] reach: a point's projection lies at most this far from the driver;
 *       above 0.
 * sub_option: 0 the sheet interpolates the points; 1, 2, 3 a B-surface of
 * that degree with the points as its poles.
 * QUILT_verify_tolerances answers 0 for tolerances it takes, else 1.
 *
 * QUILT_create_frec (projection method, data, driver method, the two
 * profiles of driver method 0, else 0; feature and sheet outputs) makes the
 * feature and its sheet body at once; QUILT_update_frec gives the feature
 * new data and logs it for the next update. QUILT_read_frec fills the
 * methods, the data (targets a new SM_alloc array) and, for driver method
 * 0, the two string lists (SM_alloc arrays). Answers: 0, HOST_ERR_BAD_ARGUMENT
 * for a method or option it does not take or a feature that is no quilt,
 * or a quilt code:
 *   QUILT_ERR_NO_DRIVER      the driver cannot be made;
 *   QUILT_ERR_MISSED         a point's projection misses the targets or
 *                            lies beyond the reach;
 *   QUILT_ERR_BAD_TARGET     a target is no face of a body;
 *   QUILT_ERR_OUT_OF_TOLERANCE the sheet departs from a point by more than
 *                            the distance tolerance;
 *   QUILT_ERR_ANGLE          its normal departs by more than the angle;
 * or the kernel's code. Nothing is left of a failure.
 */
#ifndef HOST_APPS_MODELING_QUILT_QUILT_H
#define HOST_APPS_MODELING_QUILT_QUILT_H

#include "host/base/services/codes.h"

#define QUILT_TEXT_CHARS 257
#define QUILT_KIND       "QUILT"

#define HOST_QUILT_CODES(X)                                                              \
    X(QUILT_ERR_NO_DRIVER, 1395018, "The quilt's driver surface cannot be made")         \
    X(QUILT_ERR_MISSED, 1395019, "A point of the driver does not project onto a target") \
    X(QUILT_ERR_BAD_TARGET, 1395020, "A target of the quilt is no face of a body")       \
    X(QUILT_ERR_OUT_OF_TOLERANCE, 1395022, "The quilt departs from its points")          \
    X(QUILT_ERR_ANGLE, 1395025, "The quilt's normal departs from the targets'")
HOST_CODE_CONSTANTS(HOST_QUILT_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct QUILT_data_s {
    int sub_option;
    int n_targets;
    unsigned int* targets;
    double tolerances[4];
    char tolerance_texts[4][QUILT_TEXT_CHARS];
    double vector[3];
    char extra[QUILT_TEXT_CHARS];
    double extra_value;
    unsigned int driver;
} QUILT_data_t;

typedef struct QUILT_strings_s {
    int count;
    int* per_string;
    int* dir;
    unsigned int* objects;
} QUILT_strings_t;

int QUILT_verify_tolerances(const double tolerances[4]);
int QUILT_create_frec(int projection, QUILT_data_t* data, int driver_method, int first, int second,
                      unsigned int* feature, unsigned int* sheet);
int QUILT_update_frec(unsigned int feature, int projection, QUILT_data_t* data, int driver_method, int first,
                      int second);
int QUILT_read_frec(unsigned int feature, int* projection, int* driver_method, QUILT_data_t* data,
                    QUILT_strings_t* first, QUILT_strings_t* second);
int QUILT_is_a_quilt_frec(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Datum targets of the tolerance-feature service (tolerance_datums.h): the
 * points, lines and limited areas of a part that establish a datum.
 *
 * A target is a datum object (class "TOL_FEAT_datum_c") of host kind
 *   0 point        points[0]
 *   1 line         points[0] start, points[1] end
 *   5 rectangular  points[0] (the area's centre), values[0] length,
 *                  values[1] height
 *   6 diametrical  points[0] (the centre), values[0] outer and values[1]
 *                  inner diameter (0: a full circle)
 *   7 cylindrical  points[0], points[1]
 *   8 user-defined the curves bounding the area and its trim definition
 * held by a datum feature (TOL_FEAT_ask_datums_of_feature lists it after
 * the feature's datum) and establishing that feature's datum, a datum
 * identifier. Points are point objects of the part; curves are curve
 * objects; the items and the trim vector are passed through.
 *
 * An area target (kinds 5, 6 and 8) made without skip_geometry carries a
 * sheet body lying on the datum feature's face and a solid body thickened
 * from that sheet by the region thickness (TOL_FEAT_ask_region_thickness):
 * a rectangle of length by height about the point, an annulus of the two
 * diameters about the centre, or (user-defined) the face's sheet trimmed to
 * the region its curves (a closed chain, in order) bound, where the trim
 * point lies. Sheets and bodies are the kernel's; the target keeps their
 * tags.
 *
 * Making a target: TOL_FEAT_alloc_datum_data, TOL_FEAT_set_datum_type with
 * a type whose `target` points to the record below (kind as above, the
 * datum the feature's datum), the area geometry made with the TOL_FEAT_sheet_
 * routines and put into the record's sheet and body, then
 * TOL_FEAT_create_datum (part, data, null) answers the new target (not a
 * feature). The target's type reads back with TOL_FEAT_ask_datum_type.
 *
 * Saved with the part ("TOLF", the datum's row) and rolled back by undo. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_TARGETS_H
#define HOST_APPS_TOLERANCING_TOLERANCE_TARGETS_H

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/base/services/codes.h"

/* What the target creation refuses (band 1810000). */
#define HOST_TARGET_CODES(X)                                                  \
    X(TOL_ERR_BAD_TARGET_VALUE, 1810048)  /* an area value not above 0 */    \
    X(TOL_ERR_BAD_ANNULUS, 1810063)       /* inner not below outer */        \
    X(TOL_ERR_NO_DATUM_FEATURE, 1810066)  /* no datum feature given */       \
    X(TOL_ERR_NOT_A_DATUM_FEATURE, 1810067) /* the feature carries no datum */ \
    X(TOL_ERR_NO_TARGET_XFORM, 1810089)   /* no target transform */
HOST_BARE_CODE_CONSTANTS(HOST_TARGET_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A target's type. Handed in (TOL_FEAT_set_datum_type): read and copied;
 * answered (TOL_FEAT_ask_datum_type): curves a transient block, released by
 * TOL_FEAT_free_target_type. */
typedef struct TOL_FEAT_target_type_s {
    int kind;                /* 0, 1, 5, 6, 7 or 8 */
    unsigned int datum;      /* the datum established (a datum identifier) */
    unsigned int points[2];  /* as the kind says; 0 unused */
    int target_item;         /* passed through */
    int area_item;           /* areas: passed through */
    unsigned char skip_geometry; /* areas: 1 for no sheet and body */
    TOL_value_t values[2];   /* rectangular, diametrical: as the kind says */
    int num_curves;          /* user-defined: its bounding curves */
    unsigned int* curves;
    unsigned int sheet;      /* areas: the sheet body, 0 for none */
    unsigned int body;       /* areas: the thickened body, 0 for none */
    unsigned char no_trim_point; /* user-defined: 1 when no trim point was given */
    double trim_point[3];    /* user-defined: the point on the side kept */
    int trim_item;           /* user-defined: passed through */
    double trim_vector[3];   /* user-defined: passed through */
} TOL_FEAT_target_type_t;

#define TOL_FEAT_MAX_TARGET_CURVES 64

/* 1 for a live target (a datum of kind 0, 1 or 5 to 8), else 0. */
int TOL_FEAT_is_target(unsigned int object);
/* The target's type (a target only: another object raises
 * HOST_ERR_WRONG_CLASS). */
void TOL_FEAT_ask_datum_type(unsigned int target, TOL_FEAT_target_type_t* type);
void TOL_FEAT_free_target_type(TOL_FEAT_target_type_t* type);
/* The datum the target establishes, 0 when it died. */
unsigned int TOL_FEAT_ask_datum_of_target(unsigned int target);
/* The live targets of the datum, in the order they were made (a transient
 * block, null for none). */
void TOL_FEAT_ask_targets_of_datum(unsigned int datum, int* count, unsigned int** targets);

/* The target transform at the point: 3 rows of 4 (X, Y, Z axes and the
 * origin in the fourth column), its origin the point dropped onto the
 * plane of the feature's first planar face, Z the face's outward normal,
 * X the world axis most across Z made square to it. Answers 1, or 0 when
 * the feature has no live planar face (the transform is not written). */
int TOL_FEAT_target_infer_xform(unsigned int feature, unsigned int point, double xform[12]);

/* The sheet steps of an area. Each answers 0 or the code of what failed
 * (the model then as before). */
/* A sheet body (a copy of the faces, live faces of one body). */
int TOL_FEAT_sheet_make_sheet(unsigned int feature, int num_faces, const unsigned int* faces, unsigned int* sheet);
/* The boundary of an area in the transform's XY plane, as curve objects
 * of the work part: a rectangle of values[0] (along X) by values[1] about
 * the origin (four lines in order), or with `diametrical` the full circles
 * (arcs) of diameters values[0] and, when above 0, values[1] about the
 * origin (one or two; the second below the first). */
int TOL_FEAT_sheet_make_curves(const double xform[12], int diametrical, const double values[2], int* count,
                               unsigned int curves[4]);
/* Cuts the sheet to the region the curves bound (at most
 * TOL_FEAT_MAX_TARGET_CURVES): inside the closed chain of curves in order,
 * or, for one or two full circles, inside the first and outside the
 * second. The curves stay as they are; a sheet that keeps nothing fails
 * with the kernel's code. */
int TOL_FEAT_sheet_trim_with_curves(unsigned int sheet, int count, const unsigned int* curves);
/* The same, keeping the side of the region the point lies on (null: the
 * inside): the region itself when the point is within it (no farther from
 * it than from the sheet); a point outside it (the rest of the sheet) is
 * refused with HOST_ERR_BAD_ARGUMENT, nothing cut. */
int TOL_FEAT_sheet_trim_to_side(unsigned int sheet, int count, const unsigned int* curves, const double* point);
/* A solid body, the sheet (left as it is) thickened along its normal. */
int TOL_FEAT_sheet_thicken_sheet(unsigned int sheet, double thickness, unsigned int* body);
/* The code a target's creation answers for a sheet step's code: 0 stays
 * 0; a kernel code of a geometry that cannot be made (no entity, wrong
 * entity, degenerate, disjoint, empty) becomes KERNEL_ERR_NOT_DONE; other
 * codes pass unchanged. */
int TOL_FEAT_sheet_convert_sheet_error(int code);
/* Names the body object of a target's geometry ("DATUM_TARGET"). */
void TOL_FEAT_rename_model_features(unsigned int body);

/* A name for a new expression of the part ("p" and a number) that no
 * expression of the part has (a transient string). */
char* EXP_create_system_name(unsigned int part);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

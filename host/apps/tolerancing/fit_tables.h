/* Limits and fits: the deviations of the tolerance zones of the metric fit
 * tables and of the inch fit classes, looked up by nominal size.
 *
 * Metric tables (LIM_FITS_ask_values_metric), sizes in millimetres:
 *   table 0  the international system of limits and fits: the zones H6 to
 *            H11, h6 to h11, g6, f7, k6, n6 and p6;
 *   table 1  the national metric standard's preferred zones among them:
 *            H7, H8, H9, H11, h6, h7, h9, h11, f7, g6, k6, n6 and p6.
 * The size ranges are "over a up to and including b": up to 3, 3-6, 6-10,
 * 10-18, 18-30, 30-50, 50-80, 80-120, 120-180, 180-250, 250-315, 315-400,
 * 400-500. A designation is a hole letter ("H") or a shaft letter ("h",
 * "g", "f", "k", "n", "p"), matched exactly, with its grade.
 *
 * Inch fit classes (LIM_FITS_ask_values_english), sizes in inches: the
 * running and sliding fits "RC" 1 to 9 and the locational clearance fits
 * "LC" 1 to 11, for sizes over 0 up to and including 19.69 in the ranges
 * 0-0.12, 0.12-0.24, 0.24-0.40, 0.40-0.71, 0.71-1.19, 1.19-1.97,
 * 1.97-3.15, 3.15-4.73, 4.73-7.09, 7.09-9.85, 9.85-12.41, 12.41-15.75,
 * 15.75-19.69. A class answers its hole zone and its shaft zone with their
 * deviations; a class whose shaft is special to it (RC9, LC10, LC11)
 * answers the shaft with an empty designation and grade 0.
 *
 * Deviations are answered upper then lower, in the size's unit. A size,
 * designation, grade or class outside the tables answers 0 ("no values")
 * and leaves the output unwritten. The lookups read constant tables: they
 * keep no state and change nothing.
 *
 * A test may hand deviations back through the entry hook (the metric
 * upper and lower; the inch hole's upper and lower, then the shaft's),
 * answered with 1 in place of the tables'.
 *
 * Errors: a null output raises HOST_ERR_NULL_ARGUMENT, a metric table
 * other than 0 or 1 HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_TOLERANCING_FIT_TABLES_H
#define HOST_APPS_TOLERANCING_FIT_TABLES_H

/* The metric tables. */
#define LIM_FITS_TABLE_ISO       0
#define LIM_FITS_TABLE_PREFERRED 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* 1 and the deviations (millimetres, upper then lower) of the zone
 * `designation` `grade` ("H", 7) of the table for a nominal size in
 * millimetres; 0 for a size, designation or grade outside the table (a
 * null designation, a size not above 0 or above 500, a non-finite size). */
int LIM_FITS_ask_values_metric(int table, double size, const char* designation, int grade, double deviations[2]);

/* The hole and shaft zones of an inch fit class at a size. */
typedef struct LIM_FITS_english_s {
    char hole_designation[4];
    int hole_grade;
    double hole[2]; /* inches, upper then lower */
    char shaft_designation[4];
    int shaft_grade;
    double shaft[2];
} LIM_FITS_english_t;

/* 1 and the hole and shaft of the class `fit_class` `class_number` ("RC",
 * 4) for a nominal size in inches; 0 for a size not above 0 or above 19.69
 * (a non-finite one included), a null or unknown class or a class number
 * outside its range. */
int LIM_FITS_ask_values_english(double size, const char* fit_class, int class_number, LIM_FITS_english_t* values);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

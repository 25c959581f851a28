/* STL output of solid and sheet bodies, and the two ICAD entry points.
 *
 * Output goes through a handle of an open STL file (KX_STD_open_text_stl_file,
 * KX_STD_open_binary_stl_file), closed with KX_STD_close_stl_file. The host
 * names the file from the base name given: a name ending in ".txt" (text) or
 * ".stl" (binary) loses that extension, and the host adds its own (".txt"
 * for text, ".stl" for binary); the caller's string is never changed. With
 * append true the facets are added to an existing file (a binary file keeps
 * its header and its facet count grows), else a new file is made. A binary
 * file's header is the caller's text, cut or padded with blanks to 80 bytes.
 *
 * A handle is valid from its open to its close: it is known to the library
 * and its stamp matches its address. Any other handle (null, closed already,
 * a record whose words were changed) gives 1570004, and nothing is read
 * through it.
 *
 * The put functions facet the bodies within a chordal tolerance (and, when
 * the length limit is not 0.0, with no triangle edge longer than the limit)
 * in the axes of the coordinate system given (made the work coordinate
 * system for the call and given back; NULL_TAG or one of subtype 1: the
 * work coordinate system as it stands, the absolute axes while the part
 * has none), in inches: a millimetre part's lengths are divided by 25.4.
 * Triangles are counter-clockwise seen from outside, their normals outward;
 * sheets are oriented by the normal of the first sheet's first face.
 * Tolerances and the length limit are clamped by the part's units:
 *
 *                      millimetre part      inch part
 *   solid tolerance    0.0025 .. 2.5        0.0001 .. 0.1
 *   tolerance (sheets) 0.0025 .. 2.0        0.0001 .. 0.1
 *   sheet tolerance    0.0025 .. 1.2        0.0001 .. 0.05
 *   length limit       2.5 .. 2500.0        0.1 .. 100.0
 *
 * The first double argument (a minimum edge length) is not read.
 *
 * Problems found while writing come back as a list of 64-byte entries
 * (KX_STD_stl_error) freed with KX_free: 1570101 an edge with more than two
 * faces (points: the edge's ends), 1570102 an open edge of a solid, 1570103
 * a sheet disjoint from the orientation given, 1570104 a face that cannot
 * be facetted, 1570105 facets with negative coordinates (object NULL_TAG).
 * Entries about one problem are a group: its entries count down n .. 1 in
 * `group`. The sheet writer also lists the sheets written (non-errors).
 *
 * Codes: 1105000 not initialised; 1105012 no work part; 1105004 a null or
 * empty name or a null output; 1105005 a count below 1 or a null list;
 * 1570002 a body of the wrong kind; 1570003 the user asked to stop;
 * 1570001 facet data that could not be processed; 903 a facetting failure;
 * 1570004 an invalid handle; 1570005 a coordinate system argument that is
 * not one (the work coordinate system is left as it was).
 *
 * KX_STD_export_icad_geometry and KX_STD_import_icad_geometry print
 * "Tolvix is currently not supported on this platform" and return 0, with
 * or without an initialised interface. */
#ifndef KX_STD_STL_H
#define KX_STD_STL_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* An open STL output file. */
typedef struct KX_STD_stl_file_s {
    int file;        /* the host's file number */
    int kind;        /* 1 text, 0 binary */
    int position[2]; /* binary: where the facet count stands (byte offset, 0); text: 0, 0 */
    int stamp;       /* validity stamp, made from the record's address */
} KX_STD_stl_file_t, *KX_STD_stl_file;

/* One problem found while writing (64 bytes). */
typedef struct KX_STD_stl_error_s {
    int code;          /* 1570101 .. 1570105 */
    tag object;        /* the face, edge or body named; NULL_TAG for 1570105 */
    int group;         /* entries left in this group, this one included */
    int filler;
    double point1[3];  /* 1570101: the edge's first point */
    double point2[3];  /* 1570101: the edge's second point */
} KX_STD_stl_error_t, *KX_STD_stl_error_p_t;

KXAPI int KX_STD_open_text_stl_file(const char* file_name, logical append, KX_STD_stl_file* file);
KXAPI int KX_STD_open_binary_stl_file(const char* file_name, logical append, const char* header,
                                      KX_STD_stl_file* file);
KXAPI int KX_STD_close_stl_file(KX_STD_stl_file file);

KXAPI int KX_STD_put_solid_in_stl_file(KX_STD_stl_file file, tag csys, tag body, double min_edge_len,
                                       double max_edge_len, double facet_toler, int* num_errors,
                                       KX_STD_stl_error_p_t* error_info);
KXAPI int KX_STD_put_sheets_in_stl_file(KX_STD_stl_file file, tag csys, int num_sheets, const tag* sheets,
                                        double min_edge_len, double max_edge_len, double facet_toler,
                                        double sheet_toler, int* num_non_errors, tag** non_errors,
                                        int* num_errors, KX_STD_stl_error_p_t* error_info);

KXAPI int KX_STD_export_icad_geometry(void);
KXAPI int KX_STD_import_icad_geometry(void);

/* ---- Imports ----
 *
 * STL and VRML files are read into one new facetted model of the work part
 * (its tag the first output). A corrupt file is refused with a code of the
 * host (1575050 to 1575099) and no model is made. Before any check the
 * outputs are cleared; 1105000 not initialised; 1105012 no root or work
 * part; 1105004 a null or empty file name; 1105005 a null parameter record
 * or one the host refuses; a null output the code of its position
 * (1105006 for the third argument, 1105007 the fourth, 1105013 the fifth,
 * 1105014 the sixth).
 *
 * STL parameters (defaults in brackets):
 *   units             0 the file is in the part's units, 1 millimetres,
 *                     2 inches [0]
 *   tolerance         vertices closer than this on every axis, in the
 *                     file's units, are merged; 0 to 1 [1e-5]
 *   max_facets        a file with more facets is refused; 0 no limit [0]
 *   recompute_normals 1 normals from the vertex order; 0 the file's normals
 *                     kept, a facet whose order disagrees turned round [1]
 *   require_closed    1 a model with an edge not shared by two facets is
 *                     refused [0]
 * VRML parameters: units, tolerance, max_facets as above; apply_transforms
 * (Transform nodes place their children) [1], honour_ccw (faces of a face
 * set with ccw FALSE turned round) [1], skip_other (shapes of other
 * geometry passed over and counted; 0 refuses the file) [1],
 * require_closed [0], two reserved bytes that must be 0. */

typedef struct KX_STD_stl_params_s {
    int units;
    float tolerance;
    int max_facets;
    logical recompute_normals;
    logical require_closed;
} KX_STD_stl_params_t, *KX_STD_stl_params_p_t;

typedef struct KX_STD_vrml_params_s {
    int units;
    float tolerance;
    int max_facets;
    logical apply_transforms;
    logical honour_ccw;
    logical skip_other;
    logical require_closed;
    logical reserved_1;
    logical reserved_2;
} KX_STD_vrml_params_t, *KX_STD_vrml_params_p_t;

/* File types answered by KX_STD_ask_stl_file_type. */
#define KX_STD_STL_FILE_UNKNOWN      0
#define KX_STD_STL_FILE_TEXT         1
#define KX_STD_STL_FILE_BINARY       2
#define KX_STD_STL_FILE_BINARY_SOLID 3 /* binary, header starting with "solid" */

/* The model made and its facet count. */
KXAPI int KX_STD_import_stl_binary_file(const char* file_name, const KX_STD_stl_params_t* params, tag* model,
                                        int* num_facets);
KXAPI int KX_STD_import_stl_ascii_file(const char* file_name, const KX_STD_stl_params_t* params, tag* model,
                                       int* num_facets);
KXAPI int KX_STD_set_default_stl_params(KX_STD_stl_params_t* params);
KXAPI int KX_STD_ask_stl_file_type(const char* file_name, int* file_type);
/* The model made, the face sets read, the facets made and the shapes
 * passed over. */
KXAPI int KX_STD_import_vrml_file(const char* file_name, const KX_STD_vrml_params_t* params, tag* model,
                                  int* num_shapes, int* num_facets, int* num_skipped);
KXAPI int KX_STD_set_default_vrml_params(KX_STD_vrml_params_t* params);

KX_END_DECLS

#endif

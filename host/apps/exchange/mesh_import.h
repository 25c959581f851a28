/* The host's importers of polygon files: STL (text and binary) and VRML 2.0
 * face sets, each read into one new facetted model of the work part
 * (host/kernel/mesh/facet.h). A file is read whole and checked before the
 * model is made: a file that is refused leaves no model behind.
 *
 * STL files. Binary: an 80-byte header, the facet count (32 bits, little
 * endian), then 50 bytes a facet: normal, three vertices (twelve 32-bit
 * little-endian floats) and a 16-bit attribute word, which is not read.
 * The file must be exactly 84 + 50 n bytes long for its count n. Text:
 *   solid [name]
 *     facet normal nx ny nz
 *       outer loop
 *         vertex x y z    (three times)
 *       endloop
 *     endfacet ...
 *   endsolid [name]
 * keywords in lower case, separated by any white space; several solids in
 * one file are read into one model.
 *
 * STL_ask_file_type answers 0 unknown, 1 text, 2 binary, 3 binary whose
 * header starts with "solid" (its length is 84 + 50 n for the count n it
 * holds). A file whose length does not fit its count and that starts with
 * "solid" is text.
 *
 * Parameters (STL_params_t; STL_set_default_params gives the defaults in
 * brackets, STL_validate_params answers 0 for a block it accepts or the
 * code STL_ERR_BAD_PARAMS):
 *   units            0 the file is in the part's units, 1 millimetres,
 *                    2 inches; the coordinates are converted into the
 *                    work part's units [0];
 *   tolerance        vertices closer than this (in the file's units, each
 *                    coordinate) are merged into one; 0 to 1 [1e-5];
 *   max_facets       more facets in the file are refused (STL_ERR_TOO_MANY);
 *                    0 no limit, not negative [0];
 *   recompute_normals 1: the facets' normals are made from their vertex
 *                    order (counter-clockwise seen from outside); 0: the
 *                    file's normals are kept (normalised), and a facet
 *                    whose vertex order disagrees with its normal is
 *                    turned round; a zero normal is made from the order [1];
 *   require_closed   1: a model with an edge that is not shared by exactly
 *                    two facets running it both ways is refused
 *                    (STL_ERR_OPEN_MODEL) [0].
 * Logicals other than 0 and 1 are refused. Every facet's normal is kept as
 * the normal of its three vertices. Facets whose vertices merge into fewer
 * than three are dropped.
 *
 * STL_import_binary_file / STL_import_ascii_file(file, params, model out,
 * facets out): the new model (named after the file's base name) and its
 * facet count. Null arguments raise HOST_ERR_NULL_ARGUMENT, parameters
 * that STL_validate_params refuses STL_ERR_BAD_PARAMS, no work part
 * STL_ERR_NO_PART.
 *
 * VRML: FACET_import_vrml(file, params, model out, shapes out, facets out,
 * skipped out) reads the subset of VRML 2.0 that the host's own writer
 * makes and a little more: a "#VRML V2.0" first line; Transform and Group
 * nodes (children; translation, rotation, scale, center, scaleOrientation
 * of a Transform); Shape nodes whose geometry is an IndexedFaceSet with
 * coord Coordinate { point [...] }, coordIndex [...] (faces closed by -1,
 * the last may be open; polygons are split into fans) and ccw; DEF names;
 * any other node or field is passed over. The facets of every face set, in
 * world coordinates, go into one model. Outputs: the model, the count of
 * face sets read, of facets made, and of shapes passed over (other
 * geometry, USE of a node).
 * Parameters (FACET_vrml_params_t; FACET_set_default_vrml_params,
 * FACET_validate_vrml_params as above, code VRML_ERR_BAD_PARAMS):
 *   units, tolerance, max_facets   as for STL;
 *   apply_transforms  1 the Transforms place their children, 0 they are
 *                     read as Groups [1];
 *   honour_ccw        1 a face set with ccw FALSE has its faces turned
 *                     round, 0 the field is not read [1];
 *   skip_other        1 shapes of other geometry are passed over and
 *                     counted, 0 they refuse the file (VRML_ERR_OTHER) [1];
 *   require_closed    as for STL (VRML_ERR_OPEN_MODEL) [0];
 *   reserved_1, reserved_2   must be 0.
 *
 * Corrupt files raise a code of the band below; the model is not made. */
#ifndef HOST_APPS_EXCHANGE_MESH_IMPORT_H
#define HOST_APPS_EXCHANGE_MESH_IMPORT_H

#include "host/base/services/codes.h"

/* Codes of the importers: 1575050 to 1575099 of the exchange band. */
#define HOST_MESH_IMPORT_CODES(X)                                                                            \
    X(STL_ERR_FILE, 1575050, "The STL file cannot be read")                                                  \
    X(STL_ERR_SHORT, 1575051, "The binary STL file's length does not fit its facet count")                   \
    X(STL_ERR_SYNTAX, 1575052, "The text STL file is not well formed")                                       \
    X(STL_ERR_BAD_NUMBER, 1575053, "The STL file holds a coordinate that is not a finite number")            \
    X(STL_ERR_EMPTY, 1575054, "The STL file holds no facets")                                                \
    X(STL_ERR_TOO_MANY, 1575055, "The STL file holds more facets than the parameters allow")                 \
    X(STL_ERR_OPEN_MODEL, 1575056, "The imported model is not closed")                                       \
    X(STL_ERR_BAD_PARAMS, 1575057, "The import parameters are not valid")                                    \
    X(STL_ERR_NO_PART, 1575058, "There is no work part to import into")                                      \
    X(VRML_ERR_FILE, 1575070, "The VRML file cannot be read")                                                \
    X(VRML_ERR_SYNTAX, 1575071, "The VRML file is not well formed")                                          \
    X(VRML_ERR_INDEX, 1575072, "A VRML face names a point its face set does not have")                       \
    X(VRML_ERR_BAD_NUMBER, 1575073, "The VRML file holds a number that is not finite")                       \
    X(VRML_ERR_NO_FACES, 1575074, "The VRML file holds no faces")                                            \
    X(VRML_ERR_OTHER, 1575075, "The VRML file holds geometry other than face sets")                          \
    X(VRML_ERR_TOO_MANY, 1575076, "The VRML file holds more facets than the parameters allow")               \
    X(VRML_ERR_OPEN_MODEL, 1575077, "The imported VRML model is not closed")                                 \
    X(VRML_ERR_BAD_PARAMS, 1575078, "The VRML import parameters are not valid")
HOST_CODE_CONSTANTS(HOST_MESH_IMPORT_CODES);

typedef struct STL_params_s {
    int units;
    float tolerance;
    int max_facets;
    unsigned char recompute_normals;
    unsigned char require_closed;
} STL_params_t;

typedef struct FACET_vrml_params_s {
    int units;
    float tolerance;
    int max_facets;
    unsigned char apply_transforms;
    unsigned char honour_ccw;
    unsigned char skip_other;
    unsigned char require_closed;
    unsigned char reserved_1;
    unsigned char reserved_2;
} FACET_vrml_params_t;

#define STL_FILE_UNKNOWN      0
#define STL_FILE_TEXT         1
#define STL_FILE_BINARY       2
#define STL_FILE_BINARY_SOLID 3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void STL_set_default_params(STL_params_t* params);
int STL_validate_params(const STL_params_t* params);
int STL_ask_file_type(const char* file);
void STL_import_binary_file(const char* file, const STL_params_t* params, unsigned int* model, int* facets);
void STL_import_ascii_file(const char* file, const STL_params_t* params, unsigned int* model, int* facets);

void FACET_set_default_vrml_params(FACET_vrml_params_t* params);
int FACET_validate_vrml_params(const FACET_vrml_params_t* params);
void FACET_import_vrml(const char* file, const FACET_vrml_params_t* params, unsigned int* model, int* shapes,
                       int* facets, int* skipped);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

namespace host::mesh_import {
// Triangles read from a file, before they become a model: three points and
// the file's normal (zero when it has none) each.
struct Triangle {
    std::array<double, 9> p{};
    std::array<double, 3> n{};
};
// The reads, on their own (the fuzz targets drive them): a host error for a
// corrupt text (the codes above), the triangles otherwise.
std::vector<Triangle> read_stl_binary(const std::string& bytes);
std::vector<Triangle> read_stl_text(const std::string& text);
struct VrmlRead {
    std::vector<Triangle> triangles;
    int shapes = 0;   // face sets read
    int skipped = 0;  // shapes passed over
};
VrmlRead read_vrml(const std::string& text, const FACET_vrml_params_t& params);

// What a read becomes: the model's settings and the codes its refusals
// raise.
struct Build {
    int units = 0;                // of the file: 0 the part's, 1 mm, 2 inches
    double tolerance = 0;         // merge distance in the file's units
    int max_facets = 0;           // 0: no limit
    bool recompute_normals = true;
    bool require_closed = false;
    int too_many = 0, empty = 0, open = 0;  // codes
};
// The new model of the work part, named name; its facet count in facets.
unsigned int make_model(const char* routine, const std::vector<Triangle>& triangles, const Build& b,
                        const std::string& name, int& facets);
// The whole file, or the code raised.
std::string read_file(const char* routine, const char* file, int code);
// The file's base name without its extension.
std::string base_name(const char* file);
}  // namespace host::mesh_import
#endif

#endif

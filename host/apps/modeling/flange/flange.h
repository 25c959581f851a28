/* Flanges and inset flanges of sheet metal: a bend and a web along a
 * straight edge of a planar face of a plate (host/kernel/ops/sheet_flange.h),
 * made from flange data that the caller fills in.
 *
 * The flange data (FLANGE_pdata_t) holds expression texts of at most
 * FLANGE_TEXT_CHARS - 1 characters: value[0] the web's length L, value[1]
 * the bend's angle (degrees), value[2] its inner radius R; the two side
 * kinds of sides A (at the edge's first vertex) and B, and for each side
 * two texts of kind 1, three of kinds 2 and 3, one of kind 4: the side's
 * first text of its kind (kind 1 or 2 or 3: the first of the pair or
 * triple; kind 4 the single) sets the flange's end back that far from the
 * edge's end, any other kind sets it back by 0; extent[0] the flange's width along the
 * edge, extent[1] where it starts past side A's end of the edge (derived:
 * the edge's length and 0, each used while its given mark is 0); an inset
 * flange's inset_text[0] moves the bend that far inside the edge and cuts
 * the plate back to it over the flange's width. Its other texts are kept
 * and handed back. The options and settings are kept and handed back; the
 * thickness T is the plate's behind the face (SMDF_infer_thickness).
 *
 * A flange is a feature of kind "SM_FLANGE" ("SM_INSET_FLANGE") of its
 * body's part whose expressions are Length, Angle, Radius, Thickness,
 * Allowance, Start, End and Inset; Allowance is the value of the
 * feature's bend-allowance formula (sheetmetal.h; at first
 * FLANGE_DEFAULT_BAF) with the names Radius, Thickness and Angle read as
 * the flange's own and rad(x) as x degrees in radians. It is also a
 * sheet-metal record of kind SMD_FLANGE: its forming factor (1 formed)
 * shapes the bend at the next update.
 *
 * FLANGE_check_pdata lists the codes of what it refuses (SM_alloc'd, none:
 * count 0): FLANGE_ERR_* below. Routines given a feature that is no flange
 * raise FLANGE_ERR_NOT_A_FLANGE; a null pointer HOST_ERR_NULL_ARGUMENT.
 * The data and the rows are part of the model (undo) and of part files
 * (section "FLNG"). */
#ifndef HOST_APPS_MODELING_FLANGE_FLANGE_H
#define HOST_APPS_MODELING_FLANGE_FLANGE_H

#include "host/base/services/codes.h"

#define HOST_FLANGE_CODES(X)                                                                     \
    X(FLANGE_ERR_BAD_LENGTH, 1060001, "The flange's length is no expression of a size above 0")  \
    X(FLANGE_ERR_BAD_ANGLE, 1060002, "The flange's angle is not above 0 and at most 180")        \
    X(FLANGE_ERR_BAD_RADIUS, 1060003, "The flange's bend radius is no size above 0")             \
    X(FLANGE_ERR_BAD_WIDTH, 1060004, "The flange does not fit the edge")                         \
    X(FLANGE_ERR_BAD_SIDE, 1060005, "A side text of the flange is no expression")                \
    X(FLANGE_ERR_BAD_EXTENT, 1060006, "An extent of the flange is no expression")                \
    X(FLANGE_ERR_BAD_INSET, 1060007, "The flange's inset is no expression of at least 0")        \
    X(FLANGE_ERR_LONG_TEXT, 1060008, "A text of the flange is longer than its slot")             \
    X(FLANGE_ERR_EDGE_NOT_ON_FACE, 1060043, "The edge does not lie on the face")                 \
    X(FLANGE_ERR_BAD_PLACE, 1060044, "The face is not planar or the edge not straight")          \
    X(FLANGE_ERR_NOT_A_FLANGE, 1060047, "The feature is no flange")

HOST_CODE_CONSTANTS(HOST_FLANGE_CODES);

#define FLANGE_TEXT_CHARS 257
#define FLANGE_DEFAULT_BAF "(Radius+Thickness*0.44)*rad(Angle)"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct FLANGE_pdata_s {
    unsigned int body;    /* body object */
    unsigned int face;    /* face object */
    unsigned int edge;    /* edge object */
    double vectors[3][3]; /* the caller's three vectors, kept */
    int smd;              /* 1: made as a sheet-metal flange */
    int options[4];
    int inset_options[2];
    int sides_swapped;
    int side_kind[2]; /* sides A and B */
    int extent_given[2];
    double extent_value[2];
    unsigned int extent_edge[2]; /* reference edge of an extent, 0 none */
    double edge_length;          /* the edge's length when the flange was placed */
    char extent[2][FLANGE_TEXT_CHARS];
    char value[3][FLANGE_TEXT_CHARS];
    char side_pair[2][2][FLANGE_TEXT_CHARS];
    char side_triple[2][3][FLANGE_TEXT_CHARS];
    char side_single[2][FLANGE_TEXT_CHARS];
    char attribute[FLANGE_TEXT_CHARS];
    int inset; /* 1: an inset flange */
    int inset_settings[3];
    char inset_text[3][FLANGE_TEXT_CHARS];
} FLANGE_pdata_t;

/* Empty data: texts "0.0" (extents and attribute ""), kinds 1, factor 1. */
void FLANGE_initialize_pdata(FLANGE_pdata_t* data);
/* The body, face and edge of the data, and the derived extents (the edge's
 * length and 0, without reference edges: the flange takes the edge apart); 875288 for a face or edge
 * without kernel entity, FLANGE_ERR_EDGE_NOT_ON_FACE, FLANGE_ERR_BAD_PLACE. */
int FLANGE_set_orientation_length_width(FLANGE_pdata_t* data, unsigned int face, unsigned int edge);
/* The codes of what the data cannot build, first found first. */
void FLANGE_check_pdata(const FLANGE_pdata_t* data, int* count, int** codes);
/* Makes the flange of the data on its body, applied; answers 0 or a code
 * (a kernel's code, nothing left). */
int FLANGE_create_frec(const FLANGE_pdata_t* data, unsigned int* feature);
/* The feature's data. */
void FLANGE_populate_pdata(unsigned int feature, FLANGE_pdata_t* data);
/* Gives the feature new data (checked by FLANGE_check_pdata first: its
 * first code, nothing changed); the body follows at the next update. */
int FLANGE_edit_feature_parms(unsigned int feature, const FLANGE_pdata_t* data);
int FLANGE_is_a_flange_frec(unsigned int feature);
int INSTFLNG_is_a_inset_flange_frec(unsigned int feature);
/* Makes `edge` (an edge object; 0: none) the reference edge of extent
 * `which` (0 the width, 1 the start), as the flange command does when the
 * user picks an edge for an extent; kept with the flange's data (undo, part
 * files). The extent then reads back as the reference edge's length while
 * that edge lives, and as its stored value once the edge is gone (set
 * here to the extent's value: its text's, when given); an edit
 * giving the extent a text clears the reference. The reference only
 * reports: the flange's width and start stay driven by the extent's text
 * (given) or stored value, so the body does not change with it. Answers 0,
 * HOST_ERR_BAD_ARGUMENT for `which` not 0 or 1, 875288 for an edge object
 * without an edge of the kernel. */
int FLANGE_set_extent_edge(unsigned int feature, int which, unsigned int edge);
/* The length of a live edge object. */
double FLANGE_edge_ask_length(unsigned int edge);
/* The plate's thickness behind a planar face object; answers 0 or a code. */
int SMDF_infer_thickness(unsigned int face, double* thickness);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* Edge blends of the modelling library: the user-interface data of an edge
 * blend, the blend feature made from it, and the data read back from a
 * feature.
 *
 * BLEND_ui_data_t holds what a blend dialog edits: the blend's radius
 * expression text, its edges (each with an optional cliff edge, two limit
 * texts and points of a variable radius), a type word, a flag, a limits
 * switch, a tolerance and three options. BLEND_init_ui_data fills the
 * defaults (no edges, radius "0.25", options on, the modelling distance
 * tolerance); BLEND_clean_ui_data frees the edge and point arrays (SM_alloc
 * blocks) and leaves the data as BLEND_init_ui_data made it.
 *
 * BLEND_create_feature builds the feature (kind "BLEND") on the body of
 * the first edge through the solid kernel (ZQ_BODY_blend_edges_bounded):
 * edges without points take the blend's radius (an expression of the
 * feature: editing it and updating changes the body); an edge with points
 * takes a radius that varies along it through the point radii at their
 * edge parameters (0 at the edge's start, 1 at its end). While
 * limits_active is not 0, an edge's limit texts (expressions; "-1.0":
 * none) are the distance from its start where its blend begins and the
 * distance from its end where it stops; an edge with a cliff edge gets a
 * blend tangent to the face without the cliff edge that meets the other
 * face along the cliff edge; the tolerance is the fit of the approximated
 * blend surfaces (0: the kernel's own). The type word is
 * BLEND_TYPE_ROLLING_BALL (0: the edges' cliff edges are not given) or
 * BLEND_TYPE_CLIFF (1: they are). The flag is BLEND_FLAG_CHAIN (1: an
 * edge's blend runs on along the edges that continue it tangentially, as
 * the kernel's fillet does) or 0 (the blend takes the given edges only: a
 * tangent chain that goes on beyond them is refused, the kernel's
 * KERNEL_ERR_BLEND_FAILED at the build). The options allow the overflow
 * resolutions (1 allowed, 0 not) of a blend that runs off the faces it
 * rolls on: options[BLEND_OPTION_SMOOTH] onto a face that continues one
 * smoothly, options[BLEND_OPTION_CLIFF] over a sharp edge of one,
 * options[BLEND_OPTION_NOTCH] notching the faces at its ends. With the
 * smooth one 0 the built blend is checked to meet no face beyond its own
 * (KERNEL_ERR_BLEND_FAILED); the kernel carries no blend over onto other
 * faces, so a blend that needs an overflow is refused whatever the
 * options say. The type, flag and options take no other values
 * (FEAT_ERR_BAD_PARAMETERS).
 * Failures are written to *error (nothing is left behind):
 * FEAT_ERR_BAD_PARAMETERS for no edges, a bad count, a point parameter
 * outside 0..1 or a switch out of range, FEAT_ERR_BAD_REFERENCE for an
 * object that is no edge or
 * edges of different bodies, an expression's code for a radius or limit
 * text that is no expression, the kernel's code when the blend cannot be
 * built (a limit off the edge, a tolerance not below the radii, a cliff
 * edge the blend cannot reach).
 *
 * The data is saved with the part (section "BLEB") and read back when it
 * is opened. An edge whose object was not saved with the part (an edge the
 * blend took away) reads back as the feature's edge in its place: the
 * object of that edge in the body, or 0 when there is none; such a cliff
 * edge reads back as 0. A blend made before limits and cliff edges were
 * applied keeps its numbers: an edit that gives it limits, a cliff edge, a
 * flag of 0 or a smooth overflow option of 0 is refused
 * (FEAT_ERR_BAD_PARAMETERS).
 *
 * BLEND__load_ui_data_from_parms fills data (BLEND_init_ui_data first) from
 * a blend feature, with the edge and cliff edge objects it was made with
 * (the blend takes its edges away); BLEND__load_blend_parms writes the
 * radius, the edges' point radii and the kept values of data into the
 * feature (its edges, cliff edges and the number of points of each must
 * stay; else FEAT_ERR_BAD_PARAMETERS) and leaves the body to the next
 * update.
 *
 * BLEND_find_closest_edge gives, of n edges, the one nearest the point and
 * the edge parameter (0..1) of its point nearest to it.
 */
#ifndef HOST_BLEND_BLEND_H
#define HOST_BLEND_BLEND_H

#define BLEND_TEXT_CHARS 256

#define BLEND_TYPE_ROLLING_BALL 0
#define BLEND_TYPE_CLIFF        1
#define BLEND_FLAG_CHAIN        1
#define BLEND_OPTION_SMOOTH     0
#define BLEND_OPTION_CLIFF      1
#define BLEND_OPTION_NOTCH      2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct BLEND_point_s {
    double parameter;
    double edge_parameter; /* the same parameter, as the edge is measured */
    char radius[BLEND_TEXT_CHARS];
} BLEND_point_t;

typedef struct BLEND_edge_s {
    unsigned int edge;
    unsigned int cliff_edge;
    int number_of_points;
    BLEND_point_t* points;
    char limit_1[BLEND_TEXT_CHARS];
    char limit_2[BLEND_TEXT_CHARS];
} BLEND_edge_t;

typedef struct BLEND_ui_data_s {
    int blend_type;
    int number_of_edges;
    BLEND_edge_t* edges;
    char radius[BLEND_TEXT_CHARS];
    unsigned char flag;
    unsigned char limits_active;
    double tolerance;
    unsigned char options[3];
} BLEND_ui_data_t;

void BLEND_init_ui_data(BLEND_ui_data_t* data);
void BLEND_clean_ui_data(BLEND_ui_data_t* data);
void BLEND_create_feature(BLEND_ui_data_t* data, unsigned int* feature, int* error);
void BLEND__load_ui_data_from_parms(unsigned int feature, BLEND_ui_data_t* data);
void BLEND__load_blend_parms(unsigned int feature, const BLEND_ui_data_t* data, int mode, int* error);
/* 1 when the feature is an edge blend made by BLEND_create_feature. */
int BLEND_is_edge_blend(unsigned int feature);
void BLEND_find_closest_edge(const double point[3], int n, const unsigned int edges[], unsigned int* edge,
                             double* parameter);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

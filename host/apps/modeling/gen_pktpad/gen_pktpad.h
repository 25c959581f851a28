/* General pockets and pads of the modelling library: a feature whose tool
 * runs from placement faces to a target (faces, one datum plane or one
 * plane), bounded by one outline (at the placement or at the target) or by
 * two (one at each end); the tool is cut from the placement faces' body
 * (pocket, kind "GENERAL_POCKET") or united with it (pad, "GENERAL_PAD").
 *
 * The data (GEN_PKTPAD_data_t) is filled by the interface after
 * GEN_PKTPAD_initialize_data, handed to GEN_PKTPAD_construct (a new
 * feature) or GEN_PKTPAD__update_frec_parms (a feature's new values, made
 * at the next update), read back by GEN_PKTPAD__get_frec_parms and released
 * by GEN_PKTPAD_free_data (its arrays and laws, all from SM_alloc).
 *
 * Geometry. Each outline is a closed chain of curves (taken in the order
 * given, each turned to meet the one before), sampled into points: a
 * straight curve by its ends, any other by 16 pieces (17 points), each
 * point carrying the curve's own direction there.
 *   - The planes: the placement plane is the plane of the first planar
 *     placement face (none: the plane of the outline); the target plane is
 *     the datum plane's or plane's, or that of the first planar target face
 *     (a target that is the placement: the placement plane), moved along its
 *     normal by the value of the target's expression (toward the side the
 *     tool runs to).
 *   - The tool direction d: the target's direction when it has one, else
 *     the outline's, else the outline's normal; turned to run from the
 *     outline toward the target plane (a target in the outline's own plane:
 *     into the body for a pocket, out of it for a pad).
 *   - Outline flag: 0 projects the outline along its own direction (else d)
 *     onto its plane (the placement's, or the target's for an outline at
 *     the target), 1 takes it where it lies.
 *   - One outline at the placement (outline end 0): every point p runs
 *     along d to the target plane and on by the first parameter's value
 *     (its run length h); the side leaves the outline at the side angle a
 *     (degrees, the side parameter's value; positive narrows the tool),
 *     measured from d (side kinds 0 and 2) or from the side direction v
 *     (kinds 1 and 3: the angle of v from d toward the outline's inside,
 *     b, is added). A piece of the outline moves inward by h tan(a + b)
 *     plus the extra parameter's value (types 2 and 4); neighbouring pieces
 *     meet where their moved lines cross. Kinds 0 and 1: one value or law
 *     for the whole outline (a law runs once around it); kinds 2 and 3:
 *     each curve's own law along that curve.
 *   - One outline at the target (outline end 1 or 2): the same from the
 *     target back to the placement plane, the side widening toward the
 *     placement.
 *   - Two outlines (types 1, 3, 5): the first at the placement, the second
 *     at the target; the second moves inward by the extra parameter's value
 *     (types 3 and 5); no side parameter.
 *   - The second parameter: the end at the placement moves back against d
 *     by its value (the tool reaches past the placement faces).
 *   - Laws of the first and second parameters run once around the outline
 *     (t from 0 at its first point to 1 back at it).
 * The tool is ruled curve by curve between the outline and its image:
 * a straight curve stays a line, a curve whose points lie on a circle
 * (an arc, a whole circle, and their images under a constant side) is
 * that arc, any other the curve through its points; a point inside a
 * curve moves square to the curve, so a circle's image is a circle. Two
 * outlines of as many curves are ruled curve to curve the same way: each
 * curve of the first is paired with one of the second, taking the turn of
 * the second's curve order (which curve comes first, and which way round)
 * that sets the paired curves nearest each other seen along d; a straight
 * curve paired with a bent one is ruled at as many points as its partner.
 * Two outlines of other curve counts are still ruled between their
 * polygons (arcs as 16 pieces), the points put at the same fractions of
 * their lengths, so a bent curve there gives a tool a little off the
 * true one. The tool is cut from or united with the body of the first
 * placement face (the body of the first target face without placement
 * faces).
 *
 * Feature row: the data by value (face references, curves, laws, the
 * expressions of the texts); rows journal with the model, so undo takes an
 * edit back; they go into the part file (section "GPKT"). The update makes
 * the tool again whenever the polygons it is made from changed.
 *
 * Failures raise: GEN_PKTPAD_ERR_NO_OUTLINE (875242) for an outline of no
 * curves or an outline end outside 0 to 2 (no outline filled), 875245 for a
 * target of neither faces nor a plane, FEAT_ERR_BAD_PARAMETERS for a kind
 * other than 1 or 2, an outline that does not close, a side kind or law
 * count that does not fit, a direction of no length, a run that never
 * reaches its plane, a face that is no plane; FEAT_ERR_BAD_REFERENCE for a
 * face or curve that is gone; the kernel's code when no tool can be made.
 */
#ifndef HOST_APPS_MODELING_GEN_PKTPAD_GEN_PKTPAD_H
#define HOST_APPS_MODELING_GEN_PKTPAD_GEN_PKTPAD_H

#include "host/model/feature/profiles.h"

#define GEN_PKTPAD_POCKET 1
#define GEN_PKTPAD_PAD    2
#define GEN_PKTPAD_TEXT   133
/* Side modes: 0 the text, 1 one law, 2 a law per curve. */
#define GEN_PKTPAD_SIDE_TEXT   0
#define GEN_PKTPAD_SIDE_LAW    1
#define GEN_PKTPAD_SIDE_CURVES 2
/* Codes the service answers in the modelling band. */
#define GEN_PKTPAD_ERR_NO_OUTLINE 875242
#define GEN_PKTPAD_ERR_NO_TARGET  875245
/* GEN_PKTPAD__check_data modes: 0 the outlines, 1 the whole data. */
#define GEN_PKTPAD_CHECK_OUTLINES 0
#define GEN_PKTPAD_CHECK_ALL      1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct GEN_PKTPAD_outline_s {
    int count;              /* curves (0: the slot is empty) */
    unsigned int* curves;   /* curve objects */
    int flag;               /* 0 projected onto its plane, 1 as it lies */
    int has_direction;
    double direction[3];    /* unit */
} GEN_PKTPAD_outline_t;

typedef struct GEN_PKTPAD_data_s {
    int kind;               /* GEN_PKTPAD_POCKET or GEN_PKTPAD_PAD */
    int plain;              /* 1 from initialisation; 0 marks outline types 4 and 5 */
    double tolerance;
    int n_placement;
    unsigned int* placement; /* face references */
    int placement_kind;      /* 0 to 4 */
    int placement_top;       /* the kernel body of the first placement face */
    int n_target;
    unsigned int* target;    /* face references (n_target 0: none) */
    int target_kind;
    unsigned int target_plane; /* a datum plane or plane object, 0 for none */
    char target_text[2][GEN_PKTPAD_TEXT];
    unsigned int target_exp;
    int use_direction;
    double direction[3];
    GEN_PKTPAD_outline_t outline[2]; /* at the placement, at the target */
    int side_mode;
    char side_text[GEN_PKTPAD_TEXT];
    unsigned int side_exp;
    host_law* side_law;
    int n_side_laws;
    host_law** side_laws;
    int side_has_direction;
    double side_direction[3];
    char first_text[GEN_PKTPAD_TEXT];
    unsigned int first_exp;
    host_law* first_law;
    char second_text[GEN_PKTPAD_TEXT];
    unsigned int second_exp;
    host_law* second_law;
    int has_extra;
    char extra_text[GEN_PKTPAD_TEXT];
    unsigned int extra_exp;
} GEN_PKTPAD_data_t;

/* Empty data of the kind (1 or 2; another raises FEAT_ERR_BAD_PARAMETERS):
 * plain 1, texts "0", no arrays. */
void GEN_PKTPAD_initialize_data(int kind, GEN_PKTPAD_data_t* data);
/* Releases the data's arrays and laws and empties it (its kind stays). */
void GEN_PKTPAD_free_data(GEN_PKTPAD_data_t* data);
/* Checks the data (mode 0 the outlines, 1 all): raises as said above. */
void GEN_PKTPAD__check_data(const GEN_PKTPAD_data_t* data, int mode);
/* Makes the feature of the data in the work part; *feature the new
 * feature. Raises on failure (nothing is left behind). */
void GEN_PKTPAD_construct(const GEN_PKTPAD_data_t* data, unsigned int* feature);
/* 1 pocket, 2 pad, 0 another object. */
int GEN_PKTPAD_ask_kind(unsigned int object);
/* The feature's data (new arrays and laws: free with
 * GEN_PKTPAD_free_data); the texts are those of its expressions, the
 * expressions themselves are given too. */
void GEN_PKTPAD__get_frec_parms(unsigned int feature, GEN_PKTPAD_data_t* data);
/* Gives the feature the data (mode 2: its expressions take the texts);
 * its tool follows at the next update. */
void GEN_PKTPAD__update_frec_parms(unsigned int feature, int mode, const GEN_PKTPAD_data_t* data);
/* 1 when the feature is the first of its body (it made the body) or
 * builds on no other feature's body, else 0; raises for no feature. */
int FREC_is_a_root_frec(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

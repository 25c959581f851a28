/* Styled blends of the modelling library: a blend feature (kind
 * "STYLED_BLEND") along the chain of edges where a face of the first set
 * meets a face of the second, its section a conic tangent to both faces at
 * each side's setback (host/kernel/ops/styled_blend.h builds the face).
 *
 * The data (STYBLD_data_t) is what a styled-blend dialog edits;
 * STYBLD__init_data fills the defaults, STYBLD__clean_data frees what the
 * data owns (face arrays, the reference table). Strings of edges or curves
 * sit at positions 0 to 3 of the data's reference table (CMP_RT_*, four
 * positions); a position that holds no objects is empty.
 *
 * How the values are read (side i: shape[i], law[i]):
 *   setback   form 0: string i is the line on face set i (curves or
 *             edges, end to end, every point within tolerance[0] of a
 *             face's surface of its side) from which side i's setback is
 *             measured: the section at each point of the chain meets the
 *             faces of side i shape value 1 beyond the point where its
 *             plane crosses string i, across the face away from the edge
 *             (a string on the edge itself: value 1 from the edge). The
 *             strings are taken as they lie when the blend is made or
 *             edited.
 *             form 1: the law along the chain, t from 0 at the chain's end
 *             that comes first by x, then y, then z (a closed chain: its
 *             first vertex so):
 *               law 0  text 1 all along
 *               law 1  from text 1 at t = 0 to text 2 at t = 1, linear
 *               law 2  text 1 at 0, text 3 at value_5 percent of the chain,
 *                      text 2 at 1, linear between
 *               law 3  from text 1 to text 2 easing in and out, steepest at
 *                      value_5 percent; value_4 percent of the ease (0: the
 *                      straight line of law 1)
 *             Shape types 1 to 3 add value 2 to the setback, type 2 also
 *             value 3 (allowances on the face beyond value 1 or the law).
 *   section   rho of each side: types 0 and 1 the circle's (a circular arc
 *             when the setbacks are equal at a right-angled edge), types 2
 *             and 3 value_5 percent; the section's rho is their mean
 *             weighted by value_4 percent for type 3 (50 for the others).
 * The chain may close on itself (the rim of a cylinder's end, the four top
 * edges of a block). Strings and the tolerances are kept with the feature,
 * saved with its part and read back as given. The other members take their
 * defaults only (options, flag_b, faces_flag and, in form 1, flag_c,
 * value_a and value_b 0; flag_a 1; strings 0 and 3 empty): data with
 * another value of one makes no blend.
 *
 * STYBLD_create_frec makes the feature from the data (action 1) and puts
 * it in data->frec; STYBLD_edit_frec (action 2) gives data->frec the data's
 * values (its faces when the data has some) and makes its blend again at
 * once. STYBLD_read_parms fills the data from a feature. Each answers 0 or
 * a code; nothing is left behind on failure: FEAT_ERR_BAD_PARAMETERS for
 * data that makes no blend (no faces, a datum plane as the second set, a
 * type other than 0 or 1, a member off its default, a text over 255
 * characters, a form-0 string missing, off its faces or not end to end),
 * FEAT_ERR_BAD_REFERENCE
 * for an object that is no face of the first face's body, an expression's
 * code for a law text that is no expression, the kernel's code when the
 * blend cannot be built.
 */
#ifndef HOST_APPS_MODELING_STYBLD_STYBLD_H
#define HOST_APPS_MODELING_STYBLD_STYBLD_H

#define STYBLD_TEXT_CHARS 256
#define STYBLD_POSITIONS  4

#define STYBLD_CREATE 1
#define STYBLD_EDIT   2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct STYBLD_shape_s {
    int type;
    double value[5];
} STYBLD_shape_t;

typedef struct STYBLD_law_s {
    int type;
    char text[3][STYBLD_TEXT_CHARS];
    double value_4, value_5;
} STYBLD_law_t;

typedef struct STYBLD_data_s {
    int type;
    int n_faces[2];
    unsigned int* faces[2]; /* SM_alloc, owned by the data */
    unsigned char faces_flag[2];
    int datum_second;       /* the second set is one datum plane */
    int refs;               /* reference table: strings 0 to 3 */
    STYBLD_shape_t shape[2];
    double tolerance[2];
    unsigned char flag_a, flag_b, flag_c;
    int option[6];
    STYBLD_law_t law[2];
    int no_fourth_string;   /* form 1 without string 3 */
    double value_a, value_b;
    unsigned int frec;
    int action;             /* STYBLD_CREATE or STYBLD_EDIT */
} STYBLD_data_t;

/* mode 1: with a reference table of four positions (else none). */
void STYBLD__init_data(STYBLD_data_t* data, int mode);
void STYBLD__clean_data(STYBLD_data_t* data);
int STYBLD_create_frec(STYBLD_data_t* data);
int STYBLD_edit_frec(STYBLD_data_t* data);
int STYBLD_read_parms(STYBLD_data_t* data, unsigned int feature);
/* 1 when the object is a styled blend. */
int STYBLD_is_a(unsigned int object);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

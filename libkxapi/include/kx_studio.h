/* Styled blends: a blend feature between two sets of faces, along the chain
 * of edges where a face of the first set meets a face of the second. The
 * caller describes it in one record (styled_blend_data) made by
 * KX_STUDIO_init_styled_blend with the host's defaults and freed by
 * KX_STUDIO_free_styled_blend.
 *
 * Each side's setback (its distance from the edges on its faces) is its
 * law along the edges in form 1. In form 0 it is measured from the side's
 * string (string_1 on faces_1, string_2 on faces_2): the blend meets the
 * faces shape value_1 beyond the point where the section's plane crosses
 * the string, across the face away from the edges, so the setback is that
 * point's distance from the edges plus value_1 (a string on the edges:
 * value_1 itself). The section is a conic tangent to both faces at the
 * setbacks (a circular arc when the setbacks are equal at a right-angled
 * edge). How the members are read (side 1: shape_1, law_1 and faces_1;
 * side 2 likewise):
 *   law type 0  text_1 all along the edges
 *   law type 1  from text_1 at the chain's start (its end first by x, then
 *               y, then z) to text_2 at its end, linear
 *   law type 2  text_1 at the start, text_3 at value_5 percent of the
 *               chain, text_2 at the end, linear between
 *   law type 3  from text_1 to text_2 easing in and out, steepest at
 *               value_5 percent; value_4 percent of the ease (0: linear)
 *   shape type 0  the side of the section is the circle's
 *   shape type 1  as 0; value_2 is added to the setback
 *   shape type 2  value_2 and value_3 are added to the setback; the side's
 *                 rho is value_5 percent
 *   shape type 3  value_2 is added to the setback; the side's rho is
 *                 value_5 percent, weighted value_4 percent in the
 *                 section's rho (the mean of both sides' rhos; other types
 *                 weigh 50)
 * string_1 and string_2 (form 0: strings of edges or curves in a
 * string_list record, at least two objects each) and the tolerances are
 * validated, kept with the feature, saved with its part and read back as
 * given. The blend takes the other members at the values init gives only
 * (string_0 and, in form 1, string_3 none; the six options, flag_b,
 * faces_1_flag, faces_2_flag and, in form 1, flag_c, value_a and value_b
 * 0; flag_a 1), and no datum plane as the second face set: a record that
 * passes the validation but holds one of those is refused with 1105023
 * before anything is made.
 *
 * Creation and editing set an undo mark and roll the model back when they
 * fail. An edit makes the blend again at once. Reading a feature back keeps
 * string_1 and string_2 of a form-0 feature (so that it validates again);
 * a form-1 record holds neither. A law text holds at most 255 characters;
 * a longer one is refused with the record's argument code.
 *
 * Status codes: 1105000 not initialised, 1105012 no part, 1105004 and up
 * for a bad argument, 875386 for no record, the validation codes
 * (KX_STUDIO_CODES), 1105023 for what the blend does not take, the host's
 * codes of a blend it cannot build. */
#ifndef KX_STUDIO_H
#define KX_STUDIO_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The codes of the styled-blend validation: KX_STUDIO_CODES in
 * kx_codes.h. */

/* Shape controls of one side: type 0 to 3 and five values. */
typedef struct styled_blend_shape_s {
    int type;
    double value_1, value_2, value_3, value_4, value_5;
} styled_blend_shape;

/* A law of one side's setback (form 1): type 0 to 3, three expression
 * texts (buffers of 256 bytes owned by the record) and two values. */
typedef struct styled_blend_law_s {
    int type;
    char* text_1;
    char* text_2;
    char* text_3;
    double value_4, value_5;
} styled_blend_law;

typedef struct styled_blend_data_s {
    int type; /* 0 or 1: the two forms */
    int num_faces_1;
    tag* faces_1;
    unsigned char faces_1_flag;
    int num_faces_2;
    tag* faces_2;
    unsigned char faces_2_flag;
    string_list* string_0;
    styled_blend_shape shape_1, shape_2;
    double tolerance_1, tolerance_2;
    unsigned char flag_a, flag_b;
    int option_1, option_2, option_3, option_4, option_5, option_6;
    string_list* string_1; /* form 0 */
    string_list* string_2; /* form 0 */
    styled_blend_law law_1, law_2; /* form 1 */
    string_list* string_3;        /* form 1 */
    unsigned char flag_c;
    double value_a, value_b; /* form 1 */
} styled_blend_data;

KXAPI int KX_STUDIO_init_styled_blend(styled_blend_data** record);
KXAPI int KX_STUDIO_free_styled_blend(styled_blend_data** record);
KXAPI int KX_STUDIO_create_styled_blend(styled_blend_data* record, tag* feature);
KXAPI int KX_STUDIO_edit_styled_blend(styled_blend_data* record, tag feature);
KXAPI int KX_STUDIO_ask_styled_blend(tag feature, styled_blend_data* record);

#ifdef __cplusplus
}
#endif

#endif

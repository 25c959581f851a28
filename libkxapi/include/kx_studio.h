/* Styled blends: a blend feature between two sets of faces, along the chain
 * of edges where a face of the first set meets a face of the second. The
 * caller describes it in one record (styled_blend_data) made by
 * KX_STUDIO_init_styled_blend with the host's defaults and freed by
 * KX_STUDIO_free_styled_blend.
 *
 * Each side's setback (its distance from the edges on its faces) is its
 * shape's value_1 in form 0 and its law along the edges in form 1: the
 * section is a conic tangent to both faces at the setbacks (a circular arc
 * when the setbacks are equal at a right-angled edge). How the members are
 * read (side 1: shape_1, law_1 and faces_1; side 2 likewise):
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
 * The reference strings (string_0 to string_3, strings of edges or curves
 * in a string_list record), tolerance_1, tolerance_2, the flags, options
 * and value_a, value_b are validated, kept with the feature, saved with its
 * part and read back as given. The second face set may be one datum plane
 * (validated; the blend to it is refused at creation).
 *
 * Creation and editing set an undo mark and roll the model back when they
 * fail. An edit makes the blend again at once. Reading a feature back keeps
 * string_1 and string_2 of a form-0 feature (so that it validates again);
 * a form-1 record holds neither. A law text holds at most 255 characters;
 * a longer one is refused with the record's argument code.
 *
 * Status codes: 1105000 not initialised, 1105012 no part, 1105004 and up
 * for a bad argument, 875386 for no record, the validation codes below, the
 * host's codes of a blend it cannot build. */
#ifndef KX_STUDIO_H
#define KX_STUDIO_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes of the styled-blend validation (the host's styled-blend messages;
 * no text in the interface's tables). */
#define KX_STUDIO_CODES(X)                           \
    X(KX_STUDIO_ERR_NO_RECORD, 875386)               \
    X(KX_STUDIO_ERR_FACES_1, 1395097)                \
    X(KX_STUDIO_ERR_FACE_1_TYPE, 1395098)            \
    X(KX_STUDIO_ERR_FACE_1_LATER, 1395100)           \
    X(KX_STUDIO_ERR_FACES_2, 1395101)                \
    X(KX_STUDIO_ERR_FACE_2_TYPE, 1395102)            \
    X(KX_STUDIO_ERR_FACE_2_LATER, 1395104)           \
    X(KX_STUDIO_ERR_STRING_1, 1395105)               \
    X(KX_STUDIO_ERR_STRING_1_TYPE, 1395107)          \
    X(KX_STUDIO_ERR_STRING_1_LATER, 1395110)         \
    X(KX_STUDIO_ERR_STRING_2, 1395111)               \
    X(KX_STUDIO_ERR_STRING_2_TYPE, 1395113)          \
    X(KX_STUDIO_ERR_STRING_2_LATER, 1395116)         \
    X(KX_STUDIO_ERR_STRING_0, 1395117)               \
    X(KX_STUDIO_ERR_STRING_0_TYPE, 1395118)          \
    X(KX_STUDIO_ERR_STRING_0_LATER, 1395121)         \
    X(KX_STUDIO_ERR_STRING_3, 1395122)               \
    X(KX_STUDIO_ERR_STRING_3_TYPE, 1395123)          \
    X(KX_STUDIO_ERR_STRING_3_LATER, 1395126)         \
    X(KX_STUDIO_ERR_FIRST_VALUE, 1395128)            \
    X(KX_STUDIO_ERR_SECOND_VALUE, 1395129)           \
    X(KX_STUDIO_ERR_THIRD_VALUE, 1395130)            \
    X(KX_STUDIO_ERR_VALUE_4, 1395131)                \
    X(KX_STUDIO_ERR_VALUE_5, 1395132)                \
    X(KX_STUDIO_ERR_VALUE_A_B, 1395133)              \
    X(KX_STUDIO_ERR_OPTION_3_4, 1395134)             \
    X(KX_STUDIO_ERR_OPTION_1_2, 1395135)             \
    X(KX_STUDIO_ERR_OPTION_5, 1395136)               \
    X(KX_STUDIO_ERR_SHAPE, 1395137)                  \
    X(KX_STUDIO_ERR_TYPE, 1395139)                   \
    X(KX_STUDIO_ERR_OPTION_6, 1395140)               \
    X(KX_STUDIO_ERR_TOLERANCE, 1395149)
enum kx_studio_code { KX_STUDIO_CODES(KX_HOST_CODE_CONSTANT) };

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

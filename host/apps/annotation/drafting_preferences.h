/* Drafting preferences: the settings with which notes, labels, id symbols,
 * frames, dimensions and crosshatching are made, for the current settings
 * and for each annotation.
 *
 * The current settings live in three blocks that the drafting interface
 * reads and writes in place, and in the symbol texts and topic settings kept
 * behind the routines below:
 *
 *   dimspc_  the dimension block, DIMSPC_DOUBLES doubles:
 *              [DIMSPC_REAL(r)]  real slot r of the whole record (r 0 to 63;
 *                                angles in radians); index 4 is the base
 *                                size, which is the drafting character size
 *                                (DIMSPC_CHAR_SIZE);
 *              [DIMSPC_INT(i)]   integer slot i (0 to 99), held as a whole
 *                                number;
 *            slots of the whole record that another block keeps (reals 11 to
 *            13, 32 to 47 and 51; integers 31 and 41 to 89) are not used
 *            here, nor the spare slots; integer slots 17 and 18 follow the
 *            symbol texts (their kinds);
 *              [DIMSPC_INT(100) ...]  the settings of the topic records that
 *                                no slot carries (text above leader, the
 *                                angular suppress-zeros setting, the arrow
 *                                types ...; angles in radians): where each
 *                                lives is told in drafting_preferences.cpp,
 *                                in the one table that maps every slot and
 *                                topic field to its place with its default.
 *   dmcfwp_  the line and lettering block: integer slots 41 to 89 (line and
 *            text attributes) and real slots 32 to 47 (the four lettering
 *            groups).
 *   xhatch_  the crosshatch block (host/apps/drawing/crosshatch.h): the file,
 *            the current material (slot 31: its 1-based place in the file)
 *            with its name and pattern, the hatch angle (slot 11, radians),
 *            distance (slot 12) and tolerance (slots 13 and 51). The file
 *            is kept as named (empty: the default file).
 *
 * Notes, labels, id symbols and feature control frames are lettered by the
 * settings: the character size is real slot 4, the font, colour and width
 * are the general-text attribute (integer slots 88, 87, 89), the aspect
 * ratio real slot 46 and the spacings follow real slots 45 and 47: a line
 * space factor is the space between lines in character sizes, a character
 * space factor f puts f - 1 character sizes after each character (1, the
 * default, sets them at the font's own pitch; below 1 counts as 1). The
 * template's justification is slot 27 and its text angle real slot 3. Their
 * leaders' arrows are as long as the arrowhead length (real slot 5) with
 * the arrowhead's included angle (real slot 20). A size or aspect ratio
 * that is not above 0 (the whole record stores magnitudes) letters at the
 * built-in default (3.5, 1) instead.
 *
 * The radius and diameter symbol texts end with the end mark (code 3):
 * "R", "RAD", "SR", "CR" and "DIA", "<O>", "S<O>" are the predefined ones.
 *
 * Undo and part files: ANN_PREF_begin_edit keeps the blocks' before-image
 * (the blocks as they are when it is called, once per undo mark) for undo;
 * the drafting interface calls it before it writes a block in place, and
 * every setter here does so itself. The settings belong to the work part:
 * saved with it (section "DPRF"), made current again when a part read from
 * a file becomes the work part (the part that stops being the work part
 * keeps its own), and a new part starts from the defaults: the built-in
 * ones, overridden by these customer defaults of module 0 where given and
 * valid:
 *   "Drafting_CharacterSize"  (real, above 0) the base size, real slot 4,
 *                             with the sizes that follow it (size mode 1);
 *   "Drafting_DecimalPlaces"  (integer, 0 to 9) all six decimal places;
 *   "Drafting_CrosshatchFile" (text) the crosshatch file.
 * Each annotation the annotation services make (notes, labels, id symbols,
 * frames, and what host::annotation::build makes but drafting points)
 * keeps its own copy (section "DPRO"), taken from the current settings when
 * it is made; setting it lays the annotation out again. An annotation
 * made before copies were kept (or by another service) answers the current
 * settings, and takes a copy of them when it is first set: asking never
 * changes the model. Drafting points keep no settings.
 *
 * Both sections keep the values that differ from the built-in defaults
 * (a value not written is the default); a value that is not finite is not
 * kept (it reads back as the default), and a reader refuses one
 * (pf::FormatError), as it refuses places out of range, integers that are
 * not whole, symbol texts without their end mark or of more than
 * DPREF_SYMBOL_MAX characters and names too long for the block.
 *
 * Null pointers raise HOST_ERR_NULL_ARGUMENT, dead tags HOST_ERR_DEAD_TAG,
 * objects of another kind HOST_ERR_WRONG_CLASS; nothing changes then. */
#ifndef HOST_APPS_ANNOTATION_DRAFTING_PREFERENCES_H
#define HOST_APPS_ANNOTATION_DRAFTING_PREFERENCES_H

#include "host/apps/annotation/text_layout.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/base/services/codes.h"
#include "host/base/services/text.h"
#include "host/model/display/layout.h"

/* Codes of the host's setters of the current settings. */
#define HOST_DRAFTING_PREFERENCE_CODES(X)                                                  \
    X(DPREF_ERR_CROSSHATCH_FILE, 733001, "The crosshatch definition file cannot be read") \
    X(DPREF_ERR_NO_MATERIAL, 733002, "The material is not in the crosshatch definition file")
HOST_CODE_CONSTANTS(HOST_DRAFTING_PREFERENCE_CODES);

#define DPREF_INTS  100 /* integer slots of the whole record */
#define DPREF_REALS 70  /* real slots */
#define DIMSPC_REAL(r) (r)
#define DIMSPC_INT(i)  (64 + (i))
#define DPREF_MATERIAL_KEEP (-999) /* slot 31 on set: leave the material */
#define DPREF_CROSSHATCH_UNIT 599  /* the file unit of the crosshatch file */
#define DPREF_TEXT_END 3           /* the end mark of a symbol text */
#define DPREF_SYMBOL_MAX 6         /* characters of a user symbol text */
#define DPREF_SUBTYPE_CROSSHATCH 6 /* a crosshatch: type 25, subtype 6 */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DMCFWP_block_s {
    int attributes[49]; /* integer slots 41 to 89 */
    double lettering[16]; /* real slots 32 to 47 */
} DMCFWP_block_t;
extern DMCFWP_block_t dmcfwp_;

/* ---- the current settings, beside the blocks ---- */
/* Keeps the before-image of the blocks, symbol texts and topic settings for
 * undo (once per undo mark); call before writing a block in place. */
void ANN_PREF_begin_edit(void);
/* Copies of the symbol texts (with their end mark), freed with TEXT_free. */
void DIM_ask_symbol_texts(TEXT_p_t* radius, TEXT_p_t* diameter);
/* Replace a symbol text; the text must end with the end mark
 * (HOST_ERR_BAD_ARGUMENT otherwise, or for more than DPREF_SYMBOL_MAX
 * characters before it). */
void DIM_set_radius_symbol(TEXT_p_t text);
void DIM_set_diameter_symbol(TEXT_p_t text);
/* The host's angular tolerance units (1 to 4). */
void DIM_ask_angular_tolerance_units(int* units);
void DIM_set_angular_tolerance_units(int units);
/* The dimension text angle and the drafting-aid angle of a dimension block
 * (dimspc_ for the current settings, or an annotation's copy), given in
 * degrees and kept in radians; a value that is not finite raises
 * HOST_ERR_BAD_ARGUMENT. */
void DIM_set_text_angle(double* block, double degrees);
void DIM_set_aid_angle(double* block, double degrees);

/* The crosshatch definition file and its readers: crosshatch.h. */

/* ---- topic records, two views of the current settings ---- */
typedef struct ANN_GBL_cfw_s {
    int color, font, width;
} ANN_GBL_cfw_t;

typedef struct ANN_GBL_dimension_s {
    int tolerance_type;
    double reals[6];
    int decimal_places[6];
    int fraction_denominators[2];
    int text_arrow_placement;
    int extension_line_display;
    int arrow_display;
    int flag;
    int orientation;
    double value;
} ANN_GBL_dimension_t;

typedef struct ANN_GBL_line_arrow_s {
    int arrow_types[2];
    int leader_location;
    double arrowhead_length;
    double real1;
    double dot_diameter;
    double stub_length;
    double text_to_line;
    double past_arrow;
    double real2;
    double position_to_line[2];
    ANN_GBL_cfw_t lines[6];
} ANN_GBL_line_arrow_t;

typedef struct ANN_GBL_lettering_group_s {
    double size, char_space, aspect, line_space;
    ANN_GBL_cfw_t text;
} ANN_GBL_lettering_group_t;

typedef struct ANN_GBL_lettering_s {
    int alignment;
    int justification;
    double frame_height_factor;
    double value;
    ANN_GBL_lettering_group_t groups[4]; /* dimension, appended, tolerance, general */
} ANN_GBL_lettering_t;

typedef struct ANN_GBL_symbol_s {
    double id_symbol_size;
    ANN_GBL_cfw_t lines[6];
} ANN_GBL_symbol_t;

typedef struct ANN_GBL_units_format_s {
    int linear_units;
    int linear_fraction;
    int decimal_point;
    int flag1;
    int tolerance_placement;
    int angular_nominal;
    int angular_tolerance;
    int angular_suppress_zeros;
    int dual_format;
    int dual_units;
    int dual_fraction;
    int flag2;
} ANN_GBL_units_format_t;

typedef struct ANN_GBL_diameter_radius_s {
    int diameter_kind;
    TEXT_p_t diameter_symbol; /* ask: a copy without the end mark, freed by the caller */
    int radius_kind;
    TEXT_p_t radius_symbol;
    int placement;
    int text_above_leader;
    double symbol_to_text;
    double value;
} ANN_GBL_diameter_radius_t;

typedef struct ANN_GBL_hatch_fill_s {
    double distance;
    double angle;
    double tolerance;
    char file[129];
    char material[31];
    int fill_material;
    double fill_scale;
    double fill_angle;
    int color;
    int width;
} ANN_GBL_hatch_fill_t;

/* The setters store a record as it is (the drafting interface checks it
 * first); a record that breaks a rule (a range above; a real that is not
 * finite, also one passed through) raises HOST_ERR_BAD_ARGUMENT and
 * changes nothing. Angles (the dimension's value, the line and arrow
 * record's two reals, the lettering's value, the diameter and radius
 * record's value, the hatch and fill angles) are in degrees. The diameter
 * and radius setter takes the texts without the end mark (a kind 3 takes
 * its text, cut after DPREF_SYMBOL_MAX characters; the other kinds take
 * their predefined text and need none); its ask answers new texts without
 * the end mark (TEXT_free) and the kinds the texts are. The hatch setter
 * makes the named material current, read from the named file (an empty
 * name: the block's file): DPREF_ERR_CROSSHATCH_FILE when the file cannot
 * be read as a crosshatch file, DPREF_ERR_NO_MATERIAL when the material is
 * not in it. */
void ANN_GBL_ask_dimension_preferences(ANN_GBL_dimension_t* record);
void ANN_GBL_set_dimension_preferences(const ANN_GBL_dimension_t* record);
void ANN_GBL_ask_line_arrow_preferences(ANN_GBL_line_arrow_t* record);
void ANN_GBL_set_line_arrow_preferences(const ANN_GBL_line_arrow_t* record);
void ANN_GBL_ask_lettering_preferences(ANN_GBL_lettering_t* record);
void ANN_GBL_set_lettering_preferences(const ANN_GBL_lettering_t* record);
void ANN_GBL_ask_symbol_preferences(ANN_GBL_symbol_t* record);
void ANN_GBL_set_symbol_preferences(const ANN_GBL_symbol_t* record);
void ANN_GBL_ask_units_format_preferences(ANN_GBL_units_format_t* record);
void ANN_GBL_set_units_format_preferences(const ANN_GBL_units_format_t* record);
void ANN_GBL_ask_diameter_radius_preferences(ANN_GBL_diameter_radius_t* record);
void ANN_GBL_set_diameter_radius_preferences(const ANN_GBL_diameter_radius_t* record);
void ANN_GBL_ask_hatch_fill_preferences(ANN_GBL_hatch_fill_t* record);
void ANN_GBL_set_hatch_fill_preferences(const ANN_GBL_hatch_fill_t* record);

/* Text above leader placement 0 to 8, and the angular suppress-zeros
 * setting (0 to 4; the same setting as the units format record's), of the
 * current settings; other values raise HOST_ERR_BAD_ARGUMENT. */
void ANN_GBL_ask_text_above_leader(int* value);
void ANN_GBL_set_text_above_leader(int value);
void ANN_GBL_ask_angular_suppress_zeros(int* value);
void ANN_GBL_set_angular_suppress_zeros(int value);

/* ---- one annotation's settings ---- */
/* The annotation's record in the whole-record form (angles in degrees, slot
 * 31 its material's place in the crosshatch file) with copies of its symbol
 * texts without the end mark (freed with TEXT_free): 0, or 2 when the
 * crosshatch file cannot be read (nothing written then). */
int ANN_ask_object_preferences(unsigned int annotation, int ints[DPREF_INTS], double reals[DPREF_REALS],
                               TEXT_p_t* radius, TEXT_p_t* diameter);
/* Applies a whole record to the annotation by the rules of the current
 * settings' setter (fonts are looked for in the annotation's part) and
 * lays it out again: 0, 1 an object that keeps no settings (a drafting
 * point: every other object of type 25 or 26 keeps them), 2 a crosshatch
 * (type 25 subtype 6) whose material can no longer be read (nothing
 * changed), 3 no crosshatch file, 4 a material not in it (the other slots
 * applied). The texts are the caller's, without the end mark (null: none). */
int ANN_set_object_preferences(unsigned int annotation, const int ints[DPREF_INTS], const double reals[DPREF_REALS],
                               TEXT_p_t radius, TEXT_p_t diameter);
/* A label's (type 25 subtype 2) or a dimension's text above leader
 * setting; other objects raise HOST_ERR_WRONG_CLASS, as they do for the
 * dimensions' and notes' routines below. */
void ANN_ask_text_above_leader(unsigned int annotation, int* value);
/* A dimension's angular suppress-zeros setting, and its angular units and
 * tolerance units. */
void ANN_ask_angular_suppress_zeros(unsigned int annotation, int* value);
void ANN_ask_angular_units(unsigned int annotation, int* units, int* tolerance_units);
/* A note's vertical flag (0 or 1; 0 until set); setting it lays the note
 * out again: a vertical note's box is its horizontal box turned a quarter
 * turn. */
void ANN_ask_vertical_note(unsigned int note, int* vertical);
void ANN_set_vertical_note(unsigned int note, int vertical);
/* Writes the annotation's change to the host log ("annotation <tag>
 * updated") and lays it out again. */
void ANN_log_and_update(unsigned int annotation);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::annotation {
// What an annotation's settings give its text and its leader's arrow: its
// own copy, or the current settings for an annotation without one (0: the
// current settings). No host call journalled.
struct TextLook {
    int font = 0;
    double size = 3.5, aspect = 1.0, char_spacing = 0.0, line_spacing = 1.0;
    int color = 7, width = 1, justification = 1;
    double text_angle = 0.0;  // radians
};
struct ArrowLook {
    double length = 3.5;
    double angle = 0.5235987755982988;  // the included angle, radians
};
TextLook text_look(unsigned int annotation);
// The lettering a look letters in (text_layout.h).
Lettering lettering_of(const TextLook& look);
ArrowLook arrow_look(unsigned int annotation);
// How an annotation's settings write a dimension's value: decimal places
// (integer slot 3), the decimal point character (slot 1: 2 a comma), the
// linear units (slot 13) and the radius and diameter symbol texts (without
// their end mark).
struct NumberLook {
    int decimals = 2, decimal_point = 1, linear_units = 1;
    std::string radius, diameter;
};
NumberLook number_look(unsigned int annotation);
// Gives the annotation just made a copy of the current settings (the
// annotation services' creators call it).
void keep_settings(unsigned int annotation);
// Whether the note was set vertical.
bool is_vertical_note(unsigned int note);
// An annotation's settings in the whole-record form as
// ANN_ask_object_preferences writes them, but slot 31 as kept (no
// crosshatch file read) and no symbol texts handed out (no host call
// journalled; the current settings for an annotation without a copy).
void object_record(unsigned int annotation, int ints[DPREF_INTS], double reals[DPREF_REALS]);
}  // namespace host::annotation
#endif

#endif

/* User symbols: drafting objects of type 25, subtype ANN_SUBTYPE_SYMBOL
 * (10), of the class ANN_USRSYM_c (a subclass of ANNOT_annotation_c), and
 * symbols embedded in the texts of drafting objects.
 *
 * A user symbol is either a symbol placed from a symbol-font file (a "file
 * symbol": ANN_USRSYM_is_sbf answers 1) or a custom symbol built in the
 * part. Both are annotations of the annotation service (origin, matrix,
 * views) and are saved with the part (section "USYM") and rolled back by
 * undo.
 *
 * File symbols. The library fills symdef_, the drafting work area's symbol
 * record, and writes the drafting entity file (assoc.h): an association of
 * host type 3 with no object, sequence 0 and the font's units word as its
 * value, then ANN_EF_write_ef_to_db(25, ANN_SUBTYPE_SYMBOL), which makes
 * the symbol from symdef_: its origin (symdef_.origin, work coordinates),
 * angle (radians), length, height, font number of the work part's font
 * table and orientation flags (ANN_SYMBOL_MIRROR 1, ANN_SYMBOL_FLIP 2). A
 * font number that names no glyph of the table, or an angle, length or
 * height that is not finite, raises HOST_ERR_BAD_ARGUMENT (an origin that
 * is not finite ANN_ERR_BAD_POSITION) and writes nothing. The symbol has no
 * view: its origin is the anchor's absolute position and
 * ES_ask_matrix_values_of_entity answers the identity for it. It draws its font's strokes (symbol_fonts.h:
 * the grid point (gx, gy) at ((gx - x0) * L / D1, (gy - y0) * sy), x
 * negated when mirrored, y negated when flipped, then turned by the angle
 * about the origin) as line blocks of the annotation; they move with the
 * origin.
 *   ANN_USRSYM_ask_symbol_parameters(symbol, 1, ints, reals)  ints {font,
 *     flags}, reals {angle, length, height}; mode other than 1 raises
 *     HOST_ERR_BAD_ARGUMENT; a custom symbol answers font 0, flags 0 and
 *     its angle (radians), scale and 0.
 *   ANN_USRSYM_is_sbf(object)  1 for a file symbol, 0 for a custom symbol;
 *     an object of another class raises HOST_ERR_WRONG_CLASS.
 *
 * Embedded symbols. j2697_(object, font, point, length, height, value,
 * error) adds a symbol of the work part's font table to the texts of a
 * drafting object (type 25 or 26): it joins the object's first text (the
 * first text block of a type-25 object, the main text of a dimension) at
 * point (the object's view coordinates), drawn there as a placed symbol of
 * angle 0 and that length and height (line blocks of an annotation of the
 * annotation service too). error 1 when the font has no glyph (or no
 * strokes) or the object has no text (a type-25 object without text
 * blocks); nothing is added then. The symbols of a text keep their order.
 * A point or length that is not finite raises ANN_ERR_BAD_POSITION /
 * HOST_ERR_BAD_ARGUMENT. The texts of a type-25 object are its text blocks
 * (host/apps/annotation/text_annotations.h, kind 1); a dimension has one
 * text, its main text (kind 2).
 * The texts of a drafting object are walked with an iterator:
 *   du100_(it, object)          starts a walk over the object's texts;
 *   du180_(it, mode, kind)      the first text (mode: bits of the text kinds
 *                               wanted, 6 for kinds 1 and 2), its kind in
 *                               *kind: 1 a text block of a type-25 object,
 *                               2 a text of a dimension; 0 when no more;
 *   du181_(it, kind)            the next text, as du180_;
 *   es265a_(it, count)          the number of texts the walk visits (of
 *                               its mode's kinds; all before du180_);
 *   es265b_(it, text, n)        a kind-1 text: its handle and the number of
 *                               symbols embedded in it;
 *   es265d_(it, text, n)        the same for a kind-2 text;
 *   ANN_USRSYM_ask_embedded_symbol_data(text, i, font)  the font number of
 *                               the text's i-th symbol (1 to n).
 * es265b_ on a walk standing on a kind-2 text (or es265d_ on kind 1, or
 * past the end) raises HOST_ERR_BAD_ARGUMENT.
 * Each symbol j2697_ embeds is also an object of its own, of entity type
 * ANN_EMBEDDED_SYMBOL_TYPE (194, text_readback.h), subtype 0, in the part
 * of the object it is embedded in: it knows its font, that object, the
 * text (1, the first) and its position in that text (from 1, in the order
 * the symbols were embedded). It is made with the embedding and goes with
 * it when undo rolls the embedding back; when its object dies it goes at
 * the model update that follows (the deletion's own), and undoing the
 * deletion brings both back. Deleting the symbol object alone leaves the
 * symbol drawn in its text (KX_DRF_ask_symbols_used still counts it), only
 * without an object. Symbol objects are saved with their object (section
 * "USYM") and read back with it.
 *   ANN_USRSYM_ask_embedded_symbols(object, count, symbols)  the live symbol
 *       objects embedded in the texts of a drafting object (type 25 or 26;
 *       else HOST_ERR_WRONG_CLASS), in the order of the texts and of the
 *       symbols in each: a host block (SM_free) in *symbols, null for none;
 *   ANN_USRSYM_ask_embedded_symbol_owner(symbol, object, text, position)
 *       the object a symbol object is embedded in, the text (1) and the
 *       position in it; an object of another type, or a symbol object whose
 *       object is gone, raises HOST_ERR_WRONG_CLASS;
 *   ANN_USRSYM_ask_embedded_symbol_font (text_readback.h) its font.
 *
 * Custom symbols. The class's creation operation
 * (OM_ask_class_descriptor(ANN_USRSYM_ask_class())->create, parameters
 * ANN_USRSYM_create_parms_t) makes a custom symbol from a definition record
 * (its geometry objects, texts, pairs and definition value), leader records
 * (product_defs.h, built with ASSOC_init_new_point_structure), an angle
 * (radians), a scale and an origin, and answers the new object's pointer
 * (OM_ask_tag gives its tag), or NULL with a code in *status:
 *   1175161 a geometry object that is not a point, line, arc, conic, curve
 *           or drafting object (dead tags too);
 *   1175162 a text whose note is not a live note (25/1), or whose type is
 *           not 0 to 5, or whose strings are missing for types 1 and 2 (no
 *           strings, a null array or a null string), or a type-5 text of
 *           reals that are not finite;
 *   1175163 a default index of a type-1 or type-2 text outside -1 to the
 *           number of strings - 1;
 *   1175164 a leader with no segments, a segment without points, a
 *           segment whose start (when given) is not where the one before
 *           ended (the symbol's origin for the first), or whose last
 *           segment does not end at a live object that gives a point (a
 *           point, a curve or edge, an annotation).
 * The checks run in that order and nothing is made then. Negative counts,
 * an angle or scale that is not finite raise HOST_ERR_BAD_ARGUMENT, an
 * origin that is not finite ANN_ERR_BAD_POSITION, null arrays with counts
 * above 0 HOST_ERR_NULL_ARGUMENT. *second answers the number of leaders made. Each
 * text of the symbol becomes a symbol attribute: an object of the class
 * SMSP_ATT_c that keeps the text record and its note. Leaders run from the
 * symbol's origin through their points to the real point of their object:
 * a point's position, the nearest point of a curve or edge to the previous
 * point of the leader, an annotation's origin (the leader's points and
 * ends taken as they are given, in model space); the path is kept as made,
 * with the leader's side and object, and drawn as line blocks of the
 * symbol (one per stretch, the stretches of a leader one run). At every
 * model update a leader's end is found again on its object (from the point
 * before it) and the leaders drawn anew; an object that died or gives no
 * point leaves its leader as it was. The symbol's geometry objects are kept
 * by tag: one deleted later drops out of its list. Deleting a custom symbol
 * deletes its attributes and leaders (at the update of the deletion), not
 * its geometry or notes.
 *   ANN_SYMBOL_ask_symbol_data(symbol, data)  the geometry objects (their
 *     order) and the attribute objects of the texts (their order); host
 *     blocks freed by ANN_SYMBOL_free_symbol_data. A file symbol answers
 *     none of either.
 *   ANN_SYMBOL__ask_text_note_tag(attribute)  the attribute's note.
 *
 * Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object of
 * another class HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_SYMBOLS_H
#define HOST_APPS_ANNOTATION_SYMBOLS_H

#include "host/apps/drawing/product_defs.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"

#define ANN_USRSYM_CLASS_NAME "ANN_USRSYM_c"
#define SMSP_ATT_CLASS_NAME   "SMSP_ATT_c"
#define ANN_SUBTYPE_SYMBOL    10
#define ANN_SYMBOL_MIRROR     1
#define ANN_SYMBOL_FLIP       2
#define ANN_SYMBOL_TEXT_TYPES 6 /* text types 0 to 5 */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The drafting work area's symbol record. */
typedef struct ANN_symbol_work_s {
    int type;    /* 25 */
    int subtype; /* ANN_SUBTYPE_SYMBOL */
    int units;   /* acom_ word PART_ACOM_UNITS_WORD */
    double angle; /* radians */
    double length;
    double height;
    int flags; /* ANN_SYMBOL_MIRROR, ANN_SYMBOL_FLIP */
    int font;  /* of the work part's font table */
    double origin[3];
} ANN_symbol_work_t;

extern ANN_symbol_work_t symdef_;

OM_class_t ANN_USRSYM_ask_class(void);
OM_class_t SMSP_ATT_ask_class(void);

void ANN_USRSYM_ask_symbol_parameters(unsigned int symbol, int mode, int ints[2], double reals[3]);
int ANN_USRSYM_is_sbf(unsigned int object);

/* ---- embedded symbols ---- */
typedef struct DU_text_walk_s {
    unsigned int object;
    int mode;
    int position; /* the text the walk stands on, from 1; 0 before the first */
    int kind;
} DU_text_walk_t;

/* A text of a drafting object. */
typedef struct ANN_text_handle_s {
    unsigned int object;
    int kind;
    int index; /* from 1 among the object's texts */
} ANN_text_handle_t;

void j2697_(const unsigned int* object, const int* font, const double point[3], const double* length,
            const double* height, const int* value, int* error);
void du100_(DU_text_walk_t* walk, const unsigned int* object);
void du180_(DU_text_walk_t* walk, const int* mode, int* kind);
void du181_(DU_text_walk_t* walk, int* kind);
void es265a_(const DU_text_walk_t* walk, int* count);
void es265b_(const DU_text_walk_t* walk, ANN_text_handle_t* text, int* n);
void es265d_(const DU_text_walk_t* walk, ANN_text_handle_t* text, int* n);
void ANN_USRSYM_ask_embedded_symbol_data(const ANN_text_handle_t* text, int i, int* font);
void ANN_USRSYM_ask_embedded_symbols(unsigned int object, int* count, unsigned int** symbols);
void ANN_USRSYM_ask_embedded_symbol_owner(unsigned int symbol, unsigned int* object, int* text, int* position);

/* ---- custom symbols ---- */
typedef struct ANN_SYMBOL_pair_s {
    int first;
    int second;
} ANN_SYMBOL_pair_t;

/* A text of a custom symbol: type 0 to 5; types 0 and 3 one string, 1 and
 * 2 n_strings with a default (-1 none), 4 three integers, 5 three reals. */
typedef struct ANN_SYMBOL_text_s {
    int type;
    unsigned int note;
    TEXT_p_t title;
    int default_index;
    int n_strings;
    TEXT_p_t* strings; /* host block of n_strings texts */
    int integers[3];
    double reals[3];
} ANN_SYMBOL_text_t;

typedef struct ANN_SYMBOL_definition_s {
    int first_word; /* 0 */
    int flag;       /* 0 */
    int definition_value;
    int n_geometry;
    unsigned int* geometry; /* host block */
    int n_pairs;
    ANN_SYMBOL_pair_t* pairs; /* host block */
    int n_texts;
    ANN_SYMBOL_text_t* texts; /* host block */
} ANN_SYMBOL_definition_t;

typedef struct ANN_USRSYM_create_parms_s {
    const ANN_SYMBOL_definition_t* definition;
    const LEADER_spec_t* leaders;
    int n_leaders;
    double angle; /* radians */
    double scale;
    const double* origin; /* three doubles */
    int* status;
    int* second;
} ANN_USRSYM_create_parms_t;

/* What a custom symbol is made of. */
typedef struct ANN_SYMBOL_data_s {
    int n_geometry;
    unsigned int* geometry; /* host block */
    int n_texts;
    unsigned int* texts; /* host block: SMSP_ATT_c objects */
} ANN_SYMBOL_data_t;

void ANN_SYMBOL_init_definition_data(ANN_SYMBOL_definition_t* definition);
void ANN_SYMBOL_init_text_data(ANN_SYMBOL_text_t* text);
/* Frees the definition's blocks (geometry, pairs, texts with their titles
 * and strings) and sets it to its initial values. */
void ANN_SYMBOL_free_definition_symbol_data(ANN_SYMBOL_definition_t* definition);
/* An association point of a leader: the object (0: a position), the view
 * (kept as the point's owner) and the position (null: the object's real
 * point, found when the leader is made); kind 1 with a position, else 0.
 * Object 0 without a position raises HOST_ERR_NULL_ARGUMENT, a position
 * that is not finite ANN_ERR_BAD_POSITION. */
void ASSOC_init_new_point_structure(unsigned int object, unsigned int view, const double position[3],
                                    LEADER_point_t* point);
void ANN_SYMBOL_ask_symbol_data(unsigned int symbol, ANN_SYMBOL_data_t* data);
unsigned int ANN_SYMBOL__ask_text_note_tag(unsigned int attribute);
void ANN_SYMBOL_free_symbol_data(ANN_SYMBOL_data_t* data);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

namespace host {
class Call;
}
namespace host::annotation {
struct AnnotationSpec;
}

namespace host::symbols {
// For the drafting entity file (host/apps/drawing/assoc.h): makes the file
// symbol that symdef_ describes as the annotation of `spec` (its
// associations), with the glyph's strokes as its line blocks; raises in the
// call's name HOST_ERR_BAD_ARGUMENT for a font with no glyph or values that
// are not finite (ANN_ERR_BAD_POSITION for the origin), nothing made then.
unsigned int place_from_work_area(const host::Call& call, host::annotation::AnnotationSpec spec);
// A custom symbol's leader as made: the points from the symbol's origin to
// the object's real point, and its side.
struct LeaderPath {
    std::vector<std::array<double, 3>> points;
    int side = 0;
    unsigned int object = 0;
};
std::vector<LeaderPath> leaders(unsigned int symbol);
// The text record an attribute keeps.
struct AttributeText {
    int type = 0;
    unsigned int note = 0;
    std::string title;
    int default_index = -1;
    std::vector<std::string> strings;
    std::array<int, 3> integers{};
    std::array<double, 3> reals{};
};
AttributeText attribute_text(unsigned int attribute);
// The strokes a symbol draws (a file symbol's, or the symbols embedded in
// an object's texts), each {x1, y1, x2, y2} in the object's view
// coordinates.
std::vector<std::array<double, 4>> strokes(unsigned int symbol);
// An embedded symbol object (ANN_EMBEDDED_SYMBOL_TYPE) as it is embedded:
// found false for any other tag, a dead one, or one whose object is gone.
struct EmbeddedSymbol {
    bool found = false;
    unsigned int object = 0;  // the drafting object it is embedded in
    int text = 0;             // that object's text, from 1
    int position = 0;         // among the text's symbols, from 1
    int font = 0;             // of the work part's font table
};
EmbeddedSymbol embedded_symbol(unsigned int symbol);
}  // namespace host::symbols
#endif

#endif

/* Symbol-font files (.sbf) and the symbol fonts of a part's font table.
 *
 * A symbol is a small drawing defined once from drafting objects and kept
 * by name in a symbol-font file. A definition holds its name (1 to
 * SBF_SYMBOL_NAME_MAX characters), its two points (the first is the anchor
 * of the strokes, the second fixes the reference direction and length; the
 * caller orders them, the one with the smaller X first), its factor, the units word of the part
 * it was defined in (acom_ word PART_ACOM_UNITS_WORD: 1 mm, 2 inch, 0 none)
 * and its strokes: the objects given, drawn as polylines in the XY plane
 * (Z dropped), relative to the first point and turned so that the
 * second lies on the +X axis, stored on the font grid (below).
 *
 * Counted names (SBF_name_t): a length (characters before the terminator)
 * and the characters with their terminator. The current symbol-font file
 * is lfdcom_.sbf_file (length below 1: none; lfdcom_ is the customer
 * defaults' common block of line fonts and the symbol-font file); the
 * customer default's is cdfcmi_.sbf_file. A counted name whose length is
 * below 1, reaches SBF_NAME_CHARS or disagrees with its characters (a
 * terminator inside) names no file and is no legal symbol name.
 *
 * Files and their channel: one file is open at a time.
 *   sbf00_(file, error)        creates an empty file: 0 made, -4 when the file
 *                              exists already (left as it is), 1 when it
 *                              cannot be made. The file is not left open.
 *   sbf01_(file, mode, error)  opens for update (mode 2; other modes answer
 *                              1 and open nothing).
 *   sbf30_(file, error)        opens for reading.
 *                              Opening answers 1 for a file that is missing,
 *                              unreadable, damaged (bad header, version or
 *                              checksum, an illegal or repeated name, bytes
 *                              left over) or when a file is open already,
 *                              and opens nothing then. An open file is read
 *                              whole; the channel holds its definitions.
 *   sbf03_(symbol, found)      0 when the open file holds the name, else 1.
 *   sbfm12_(symbol, first, second, factor, n, objects, units)
 *                              adds a definition to the file open for update
 *                              (written through at once: the whole file
 *                              goes to a temporary file beside it, renamed
 *                              over it when complete). Raises
 *                              HOST_ERR_BAD_ARGUMENT without an open file for
 *                              update, for an illegal name or one held
 *                              already, n below 1 or above SBF_OBJECTS_MAX,
 *                              points or a factor that are not finite, points
 *                              whose XY projections coincide, or a file that
 *                              cannot be written; HOST_ERR_DEAD_TAG for a
 *                              dead object and HOST_ERR_WRONG_CLASS for an
 *                              object that gives no strokes (not a point,
 *                              line, arc, conic, curve or edge: drafting
 *                              objects give none); nothing is written then.
 *                              Objects of a drawing give their coordinates
 *                              as stored.
 *   sbfp03_(symbol, font, value, error)  copies the named definition of the
 *                              open file into the work part's font table as
 *                              the font named after the symbol (the same
 *                              number again for a name the table holds, its
 *                              glyph replaced) and answers its number and the
 *                              definition's units word; error 1 when the
 *                              file does not hold the name (or nothing is
 *                              open, or there is no work part, or the
 *                              table holds the name as a text font: font 0
 *                              "Blockfont" or a font of no glyph), font and
 *                              value 0 then, nothing changed. The part's font table is made
 *                              when it has none (JQFONT_ask_fte_tag_of_part,
 *                              JQFONT_add_font); a failure on the way leaves
 *                              neither table nor font.
 *   sbf02_()                   closes the open file (nothing open: nothing).
 *   k259c_(name, error)        0 for a legal symbol name: 1 to
 *                              SBF_SYMBOL_NAME_MAX characters, letters,
 *                              digits, '_' and '-'; else 1.
 * The opens and closes are journalled; host::symbol_fonts::open_file()
 * answers the file open now ("" none).
 *
 * The file format (all numbers little-endian):
 *   "KXSBF" and a version byte (1); then a 32-bit count of definitions;
 *   then each definition: the name in a 16-byte field (terminated), the two
 *   points (six doubles), the factor (double), the units word (int32), the
 *   font values (SBF_VALUES doubles, below), the number of stroke words
 *   (int32) and the stroke words (uint16 each); and last a 32-bit FNV-1a
 *   checksum of everything before it.
 *
 * The font grid: a stroke word packs a point of 7-bit coordinates, x in
 * bits 7 to 13 and y in bits 0 to 6 (0 to 127 each); bit 15 set means the
 * pen is down (a line from the previous point), clear that it moves there
 * with the pen up. Each object starts with the pen up at its first point;
 * a point is a dot (up, then down at the same grid point); a line is its
 * two ends; another curve is a polyline of up to 32 chords of equal
 * parameter steps (fewer when the words of all objects would pass
 * SBF_STROKES_MAX), its points that fall on the grid point before them
 * left out. One scale s maps model lengths to grid units for both axes:
 * 127 over the larger side of the box that holds the strokes, the anchor
 * and the second point (in the turned frame), so that a grid coordinate is
 * the rounded distance from the box's low side times s. The font values (et9402_ with mode 0 answers SBF_VALUES of them):
 *   [0] the anchor's grid x, [1] D2 the reference length (the second
 *   point's grid distance from the anchor), [2] the anchor's grid y,
 *   [3] the grid height of the strokes (max y - min y), [4] the factor.
 * et9407_ answers D1, the grid length of the strokes along X (max x - min
 * x, at least 1), and et9404_ the stroke words. A placed symbol of length
 * Len draws grid point (gx, gy) at ((gx - [0]) * Len / D1, (gy - [2]) * sy)
 * before it is mirrored, flipped and turned, sy = height / [3] for a
 * height above 0 and a grid height above 0, else Len / D1; its orientation
 * point lies at Len / D1 * D2 from the anchor.
 *
 * The fonts of a part's font table keep their glyphs (values, D1, units
 * word, stroke words) with the part and are rolled back by undo. Section
 * "SBFT" of the part file holds a row per font table with glyphs: the
 * number of its glyphs (u32), then per glyph the font number (i32), the
 * SBF_VALUES values and D1 (f64 each), the units word (i32), the number of
 * stroke words (u32) and the words (two bytes each); a glyph of a font the
 * table lacks, a value that is not finite or a D1 below 1 makes the file
 * corrupt. et9402_, et9404_ and et9407_ read the work part's table: a font
 * number with no glyph (or no work part, or no table) answers count 0, D1
 * 0 and no words.
 *
 * Host resets clear lfdcom_'s file name, fill its line fonts again and
 * fill cdfcmi_ again from the customer defaults; a default longer than a
 * counted name holds gives no name. */
#ifndef HOST_APPS_ANNOTATION_SYMBOL_FONTS_H
#define HOST_APPS_ANNOTATION_SYMBOL_FONTS_H

#define SBF_NAME_CHARS       132 /* characters and terminator of a counted name */
#define SBF_SYMBOL_NAME_MAX  15  /* a symbol name's characters (16-byte field) */
#define SBF_OBJECTS_MAX      512 /* objects of one definition */
#define SBF_VALUES           5   /* font values et9402_ answers */
#define SBF_STROKES_MAX      8192
#define SBF_PEN_DOWN         0x8000
#define SBF_ERR_EXISTS       (-4)

#define LF_FONTS          6
#define LF_NAME_MAX       32
#define LF_SEGMENTS_MAX   132
#define LF_SEGMENT_DASH   1
#define LF_SEGMENT_GAP    2
#define LF_SEGMENT_DOT    3
#define LF_SEGMENT_SYMBOL 4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SBF_name_s {
    int length;
    char chars[SBF_NAME_CHARS];
} SBF_name_t;

/* The customer-defaults common block: the symbol-font file the customer
 * defaults name (default "SymbolFontFile" of module 0), filled at each
 * start and reset of the host and when that default is set. */
typedef struct CDFCMI_block_s {
    SBF_name_t sbf_file;
} CDFCMI_block_t;

/* A segment of a line font's dash pattern: its type (LF_SEGMENT_DASH a
 * drawn dash, LF_SEGMENT_GAP a gap, LF_SEGMENT_DOT a dot, LF_SEGMENT_SYMBOL
 * a symbol of a symbol font drawn along the line), its length (drawing
 * units; a dot's is 0) and, for a symbol, the number of its symbol font in
 * the work part's font table (0 for the other types). */
typedef struct LF_segment_s {
    int type;
    double length;
    int symbol_font;
} LF_segment_t;

/* A line font: its name (1 to LF_NAME_MAX characters, terminated) and its
 * length, and its pattern of 1 to LF_SEGMENTS_MAX segments. */
typedef struct LF_font_s {
    int name_length;
    char name[LF_NAME_MAX + 1];
    int n_segments;
    LF_segment_t segments[LF_SEGMENTS_MAX];
} LF_font_t;

/* The line-font common block: the current symbol-font file and the six
 * customer-default line fonts (fonts[0] is line font 1). The fonts are
 * filled at each start and reset of the host, and when one of their
 * customer defaults is set, from the built-in table of line_fonts.cpp
 * overridden by the customer defaults "LineFont1" to "LineFont6" of
 * module 0 where given and valid. A default's value is the name, then
 * each segment after a ';' as "type,length" or, for a symbol,
 * "4,length,font": for example "CENTER;1,12;2,3;1,3;2,3". A value that
 * is not of that form (a name too long, no segments or more than
 * LF_SEGMENTS_MAX, a type outside 1 to 4, a length not finite or below 0, a
 * symbol font below 1) leaves the built-in font. */
typedef struct LFDCOM_block_s {
    SBF_name_t sbf_file;
    LF_font_t fonts[LF_FONTS];
} LFDCOM_block_t;

extern LFDCOM_block_t lfdcom_;
extern CDFCMI_block_t cdfcmi_;

void sbf00_(const SBF_name_t* file, int* error);
void sbf01_(const SBF_name_t* file, const int* mode, int* error);
void sbf30_(const SBF_name_t* file, int* error);
void sbf03_(const SBF_name_t* symbol, int* found);
void sbfm12_(const SBF_name_t* symbol, const double first[3], const double second[3], const double* factor,
             const int* n, const unsigned int* objects, const int* units);
void sbfp03_(const SBF_name_t* symbol, int* font, int* value, int* error);
void sbf02_(void);
void k259c_(const SBF_name_t* name, int* error);

/* Font values of a font of the work part's table (mode 0: values has room
 * for SBF_VALUES; name is not used and may be null) or its name (mode 1:
 * the font's name in the work part's table, terminated, into name, room
 * for JQFONT_NAME_MAX + 1; *count its length, 0 and an empty name for a
 * font of no name; values not used). Other modes raise
 * HOST_ERR_BAD_ARGUMENT. */
void et9402_(const int* mode, const int* font, double* values, int* count, char* name);
/* The stroke words of a font (room for SBF_STROKES_MAX). */
void et9404_(const int* font, int* count, unsigned short* words);
/* D1 of a font. */
void et9407_(const int* font, double* d1);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

#include <string_view>

namespace host::symbol_fonts {
// The counted name of the text: its length is the text's, its characters
// as many of the text's as the field holds, terminated (so that a text too
// long gives a name the routines refuse).
SBF_name_t counted_name(std::string_view text);
// The file open on the channel ("" when none).
std::string open_file();
// Reloads cdfcmi_ from the customer defaults (reset and start do it).
void load_customer_entry();
// Fills lfdcom_'s line fonts again from the built-in table and the
// customer defaults (reset and start do it).
void load_line_fonts();
// The glyph of a font of a font table (no host call journalled): its font
// values, D1, units word and number of stroke words; false, and nothing
// written, for a font of no glyph.
bool glyph_of_table(unsigned int table, int font, double values[SBF_VALUES], double* d1, int* units, int* n_strokes);
}  // namespace host::symbol_fonts
#endif

#endif

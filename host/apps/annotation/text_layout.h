// Annotation text laid out in the machine's outline fonts.
//
// The fonts of a part's font table map to outline fonts found through
// fontconfig: "Blockfont" (font 0) to DejaVu Sans Mono, a fixed-pitch font,
// every other font to DejaVu Sans. Texts are measured with the fonts' own
// glyph advances (cairo's FreeType backend); only text_layout.cpp includes
// the font libraries.
//
// The character size is the height of a capital: an advance in character
// sizes is the font's summed glyph advances over its capital height. A
// line's width is its advance x size x aspect ratio, plus char_spacing x
// size after every character but the last (characters, not bytes: texts are
// UTF-8). So a line of n characters in the fixed-pitch Blockfont is
// n x advance(one character) x size x aspect wide with no character
// spacing. A box of n lines is n x size + (n - 1) x line_spacing x size
// high and as wide as its widest line; no lines, or empty ones, measure 0.
//
// Loaded fonts are kept for the process (they are the machine's, not the
// model's). A font that is not installed raises ANN_ERR_FONT_NOT_FOUND, one
// that cannot be read ANN_ERR_FONT_UNREADABLE; a font number the part's
// table does not hold, texts that are not UTF-8 and a lettering whose size
// or aspect ratio is not above 0 or whose spacings are negative raise
// HOST_ERR_BAD_ARGUMENT.
#ifndef HOST_APPS_ANNOTATION_TEXT_LAYOUT_H
#define HOST_APPS_ANNOTATION_TEXT_LAYOUT_H

#include "host/base/services/codes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#define HOST_TEXT_LAYOUT_CODES(X)                                                             \
    X(ANN_ERR_FONT_NOT_FOUND, 732101, "The outline font of a drafting font is not installed") \
    X(ANN_ERR_FONT_UNREADABLE, 732102, "The outline font of a drafting font cannot be read")
HOST_CODE_CONSTANTS(HOST_TEXT_LAYOUT_CODES);

namespace host::annotation {

// How a text is lettered: the font (an index of the part's font table), the
// character size (the height of a capital), the aspect ratio (width over
// height) and the spacings as factors of the character size.
struct Lettering {
    int font = 0;
    double size = 3.5;
    double aspect = 1.0;
    double char_spacing = 0.0;  // added after each character but the last
    double line_spacing = 1.0;  // between the bottom of a line and the top of the next
};

// The lettering defaults until drafting preferences set them.
Lettering default_lettering();

// The outline font a font of the part's font table is drawn in ("DejaVu
// Sans Mono" for the font named "Blockfont", "DejaVu Sans" for the others);
// part 0 is the work part. The part's font table is made when first asked,
// as JQFONT_ask_fte_tag_of_part does.
std::string outline_font(unsigned int part, int font);

// The summed glyph advances of the text (UTF-8) in the font, in units of
// the character size.
double advance(unsigned int part, int font, std::string_view text);

// A laid-out text: each line's width, the box round all lines.
struct TextBox {
    std::vector<double> line_widths;
    double width = 0, height = 0;
};
TextBox measure(unsigned int part, const std::vector<std::string>& lines, const Lettering& lettering);

// The outline of one line of text (UTF-8) as lettered: the closed contours
// of its glyphs (the fonts' own outlines, curves flattened to within
// 1/500 of the font's em), each with the index (from 0) of its character.
// x runs along the line from its start, y up from its baseline, in drawing
// units: a capital is lettering.size high, glyphs are widened by the aspect
// ratio and the character spacing stands after each character but the
// last, as in measure(). A space has no contour.
struct Contour {
    int character = 0;
    std::vector<std::array<double, 2>> points;
};
std::vector<Contour> outline(unsigned int part, std::string_view line, const Lettering& lettering);

// The file of an installed outline font family (fontconfig's match, which
// must be that family and not a substitute); raises ANN_ERR_FONT_NOT_FOUND.
std::string font_file(const std::string& family);

}  // namespace host::annotation

#endif

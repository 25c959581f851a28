// Walking one text line of an annotation with the host's drafting text
// processor: the set-up that loads the text state into the drafting common
// blocks, the choice of the line, and the substring walk that numbers the
// line's substrings as the processor reads them and measures the one asked
// for. The group walks (kx_drf_groups.h) take over inside structured
// groups. Internal: the substring queries (and the bar and divider queries)
// build on it.
//
// The walks read and move the processor's state in draft_ (the pen P, the
// text origin O, the height H, the character size C, the spacing S and its
// start value S0, the character width W, the offset G, the base offset B,
// the slant K, the character cell M, the factors A1 to A3, the stacking
// value Z, the extent E and the line's length value N).
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_TEXT_WALK_H
#define LIBKXAPI_ANNOTATION_KX_DRF_TEXT_WALK_H

#include <string>
#include <vector>

#include "host/apps/annotation/text_processor.h"
#include "kx_drf.h"
#include "libkxapi/core/frame.h"

namespace kx::drf {

// The answers of the walks: a substring found (or a group walked), markup
// the walk cannot read, and a line that ends before the substring.
inline constexpr int kWalkDone = 0;
inline constexpr int kWalkMarkupError = -2;
inline constexpr int kWalkLineEnded = -1;

// The query a set-up serves: the substring query places the text forward,
// the bar and divider queries backward (the origin moved down by the
// offset G, the justification's shift taken the other way).
enum class LineQuery { Substring, BarsAndDividers };

// How the choice of a line went.
enum class LineChoice { Chosen, BadJustification, NoSuchLine, NotPlaced };

// A host text owned for the length of a call.
void free_host_text(TEXT_s* text);
using line_text = kx::held<TEXT_s, free_host_text>;

// The processor's set-up for one text of an annotation. Making it makes the
// annotation's render table and drafting display data, under a frame of its
// own so that a host failure there is kept as made()'s code; both are given
// back when it goes, whatever happened in between. Make it after the
// initialisation check, inside the call's frame.
class TextSetup {
public:
    // text_index: the text (0 the annotation's own, 1 on its blocks) whose
    // display data are made.
    TextSetup(tag annotation, int text_index, LineQuery query);
    ~TextSetup();
    TextSetup(const TextSetup&) = delete;
    TextSetup& operator=(const TextSetup&) = delete;

    // 0, or the code of the host error that failed the making.
    int made() const { return made_; }

    // Loads the text state of the source's text into the common blocks,
    // starts the processor and places the text's origin. Answers 0,
    // kNoText when the annotation has no lines of that text, or
    // kHostFlagged when the processor flags an error while it starts.
    static constexpr int kNoText = 2;
    static constexpr int kHostFlagged = 4;
    int load(const KX_DRF_text_source_t& source);

    // Chooses line `line` of the text and places the pen at its start: lines
    // 0 and 1 by the text's justification, 2 and above as the processor
    // places them among all the text's lines. The chosen line's text goes
    // to `text`.
    LineChoice select_line(int line, const KX_DRF_text_source_t& source, line_text& text);

private:
    LineQuery query_;
    int made_ = 0;
    int justification_ = 0;  // the text's, as the annotation answers it
    unsigned int render_table_ = 0;
    bool display_made_ = false;
    TC_display_data_t display_{};
};

// Moves the pen from the origin for justification 2 (half) and 3 (the
// whole) of the line's slack E - N x C / 64, forward for the substring
// query and backward for the others; 0 and 1 leave the pen. Answers 0, or
// kWalkMarkupError for a justification other than 0 to 3.
int shift_for_justification(int justification, double line_length, LineQuery query);

// Every line of a text: the texts (owned until handed on) and their N.
struct TextLines {
    std::vector<TEXT_p_t> texts;
    std::vector<double> lengths;
    TextLines() = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;
    ~TextLines();
};
void collect_text_lines(tag annotation, int index, TextLines& lines);
// Frees the texts still held (a text handed on is a null entry).
void free_text_lines(TextLines& lines) noexcept;

// Line 2 or above among all lines of the text, placed by the processor.
LineChoice select_text_line(int line, tag annotation, int index, line_text& text);

// One substring as the walk measured it; text in the host's characters.
struct Substring {
    int type = 0;
    int length = 0;
    std::string text;
    double position[2] = {0, 0};
    double sizes[6] = {0, 0, 0, 0, 0, 0};
};

// The state a walk shares with the group walks: the number asked for, the
// counter of substrings, the answer, and the line's characters (the
// processor's places are byte offsets into them).
struct SubstringWalk {
    int requested = 0;
    int counter = 0;
    Substring& answer;
    std::string line;

    // The characters from byte offset `from` up to `to`.
    std::string text_between(int from, int to) const;
};

// The number of characters of a text in the host's characters (UTF-8).
int character_count(const std::string& text);

// The distance between two points of the drawing.
double distance(const double a[2], const double b[2]);

// The six sizes of a substring starting at `from`, with the pen where the
// substring ends: [0] H, [1] the distance from `from` to P, [2] H / C (H
// when C is 0), [3] S / S0 (S when S0 is 0), [4] the setting and [5] the
// state word of the text settings.
void fill_substring_sizes(const double from[2], double sizes[6]);

// The line-spacing allowance L of the current height: (the whole part of
// H / C, less 1) x C x 31/96; 0 for a height below twice the character
// size (and for a character size of 0).
double line_spacing_allowance();

// Walks the line to substring `requested` and measures it. Answers
// kWalkDone, kWalkMarkupError or kWalkLineEnded.
int find_text_substring(TEXT_p_t line, int requested, Substring& answer);

}  // namespace kx::drf

#endif

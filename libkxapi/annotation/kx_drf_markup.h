// Annotation text markup: the counting lexer that cuts one text line into
// numbered substrings, the substring types and the delimiter texts of the
// structured groups. Internal: the substring queries build on it.
//
// The markup, as the lexer reads it: plain text; `$` escapes (`$` and one of
// `$` `<` `>` or a lower-case letter `a` to `u`); simple tags (`<`, a letter,
// parameters, `>`); paired tags `<H>`/`<h>` and `<L>`/`<l>` around text,
// closed by a tag of the same letter in either case; and structured groups
// (`<Q`, `<R`, `<T`, `<V` in either case) whose parts are separated by `!`.
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_MARKUP_H
#define LIBKXAPI_ANNOTATION_KX_DRF_MARKUP_H

struct TEXT_s;

namespace kx::drf {

// Substring types.
inline constexpr int kSubstringText = 0;     // plain text, also a text run inside a group
inline constexpr int kSubstringRaised = 1;   // raised-text control (control code 7)
inline constexpr int kSubstringLowered = 2;  // lowered-text control (control code 8)
inline constexpr int kSubstringOther = 3;    // escape, control tag, a group's start, separator or end

// The answer of the lexer for a bad escape letter, a tag letter outside the
// markup or a paired tag closed by another letter.
inline constexpr int kMarkupError = -2;

// The structured groups, in the order of the delimiter table.
inline constexpr int kGroupCount = 4;
inline constexpr char kGroupLetters[kGroupCount] = {'Q', 'R', 'V', 'T'};
// The host text processor's control code that opens each group.
inline constexpr int kGroupControlCodes[kGroupCount] = {13, 14, 23, 16};

// The delimiter texts: three per group (start, separator, end), each of
// kDelimiterLength characters in a slot of 8 bytes.
inline constexpr int kDelimiterStart = 0;
inline constexpr int kDelimiterSeparator = 1;
inline constexpr int kDelimiterEnd = 2;
inline constexpr int kDelimiterLength = 4;
inline constexpr char kDelimiters[kGroupCount * 3][8] = {
    "<Qs>", "<Q!>", "<Qe>",  //
    "<Rs>", "<R!>", "<Re>",  //
    "<Vs>", "<V!>", "<Ve>",  //
    "<Ts>", "<T!>", "<Te>",
};

// The group (0 to 3) that a control code opens, or -1.
constexpr int group_of_control(int control) {
    for (int g = 0; g < kGroupCount; ++g)
        if (kGroupControlCodes[g] == control) return g;
    return -1;
}

// The delimiter text of a group (0 to 3) in a role (start, separator, end).
constexpr const char* group_delimiter(int group, int role) { return kDelimiters[group * 3 + role]; }

// Counts the substrings of one text line, reading it through the host's
// text cursor. *count starts at 0 and grows as substrings are read, so on
// an error it holds the substrings counted before it. Answers 0, or
// kMarkupError. A null or empty text counts 0. Host errors (a text that is
// not a text object) reach the caller's frame.
int count_markup_substrings(TEXT_s* text, int* count);

}  // namespace kx::drf

#endif

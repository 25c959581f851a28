// The words of a line of the host's own definition files (event
// definitions, analysis languages ...): blanks, tabs and a carriage return
// separate words, double quotes hold a word with blanks (without the
// quotes), and '#' outside quotes ends the line.
#ifndef HOST_SERVICES_LINE_WORDS_H
#define HOST_SERVICES_LINE_WORDS_H

#include <string>
#include <string_view>
#include <vector>

namespace host::text {

struct LineWords {
    std::vector<std::string> words;
    // Null, or why the line cannot be split: "a quote that is not closed",
    // "an empty quoted word" (only when empty quoted words are refused).
    const char* error = nullptr;
};

LineWords split_line_words(std::string_view line, bool empty_quoted_allowed);

}  // namespace host::text

#endif

// Splitting a definition file's line into words (line_words.h).
#include "host/base/services/line_words.h"

namespace host::text {

// Scans once from left to right. The line a "b c"d # x gives the words a, b c and d: a closing
// quote ends its word without a blank after it, and the '#' drops the rest.
LineWords split_line_words(std::string_view line, bool empty_quoted_allowed) {
    LineWords out;
    auto separates = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (separates(c)) {
            ++i;
            continue;
        }
        if (c == '#') break;
        if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                // The words found before the fault stay in the result, so a caller must look at
                // error before using them.
                out.error = "a quote that is not closed";
                return out;
            }
            if (end == i + 1 && !empty_quoted_allowed) {
                out.error = "an empty quoted word";
                return out;
            }
            out.words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // The character at i is no separator, quote or '#', so the word has at least one character
        // and the outer loop always advances.
        std::size_t end = i;
        while (end < line.size() && !separates(line[end]) && line[end] != '"' && line[end] != '#') ++end;
        out.words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace host::text

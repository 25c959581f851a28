// Text lines of 133 bytes, as the drafting creators take them, from plain
// strings (each cut at 132 characters and zero-filled).
#ifndef TESTS_LIBKXAPI_ANNOTATION_TEXT_LINES_H
#define TESTS_LIBKXAPI_ANNOTATION_TEXT_LINES_H

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kx_drf.h"

namespace kxtest {

inline std::vector<drf_text_line> lines_of(std::initializer_list<const char*> texts) {
    std::vector<drf_text_line> out(texts.size());
    std::size_t i = 0;
    for (const char* t : texts) {
        std::memset(out[i], 0, KX_DRF_LINE_SIZE);
        std::strncpy(out[i++], t, KX_DRF_LINE_SIZE - 1);
    }
    return out;
}

// The whole of a line of an annotation's own text (text index 0),
// substring after substring, as the drafting service walks it.
inline std::string text_line(tag annotation, int line) {
    KX_DRF_text_source_t source{annotation, {0, 0}, 0, 0};
    std::string whole;
    for (int n = 1;; ++n) {
        int type = 0, length = 0;
        char text[KX_DRF_SUBSTRING_TEXT_MAX] = {};
        double at[2], sizes[6];
        if (KX_DRF_get_text_substring(&line, &source, &n, &type, &length, text, at, sizes) != 0) break;
        whole += text;
    }
    return whole;
}

}  // namespace kxtest

#endif

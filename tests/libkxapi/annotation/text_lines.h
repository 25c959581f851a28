// Text lines of 133 bytes, as the drafting creators take them, from plain
// strings (each cut at 132 characters and zero-filled).
#ifndef TESTS_LIBKXAPI_ANNOTATION_TEXT_LINES_H
#define TESTS_LIBKXAPI_ANNOTATION_TEXT_LINES_H

#include <cstring>
#include <initializer_list>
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

}  // namespace kxtest

#endif

// The number a symbol of the current symbol-font file has in the work
// part's font table, the symbol copied there when it is not yet (the file
// opened and closed again around the copy).
#ifndef TESTS_LIBKXAPI_ANNOTATION_SYMBOL_FONT_TABLE_H
#define TESTS_LIBKXAPI_ANNOTATION_SYMBOL_FONT_TABLE_H

#include <gtest/gtest.h>

#include <cstring>

#include "host/apps/annotation/symbol_fonts.h"

namespace kxtest {

inline int symbol_font_number(const char* name) {
    SBF_name_t file = lfdcom_.sbf_file, symbol{};
    symbol.length = static_cast<int>(std::strlen(name));
    std::strcpy(symbol.chars, name);
    int error = 0, font = 0, value = 0;
    sbf30_(&file, &error);
    EXPECT_EQ(error, 0);
    sbfp03_(&symbol, &font, &value, &error);
    EXPECT_EQ(error, 0);
    sbf02_();
    return font;
}

}  // namespace kxtest

#endif

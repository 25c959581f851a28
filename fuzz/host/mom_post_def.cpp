// Fuzz target over the reader of the post's definition file. The input is
// definition text; the reader must take it or refuse it with its code and
// a line's reason. What it takes must keep the file's rules, read back
// the same from its symbol table text, and format every address's words
// and blocks with a code of the formatter's (abort if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "host/apps/machining/mom_post_def.h"

namespace {

[[noreturn]] void post_def_fuzz_fail(const char* what) {
    std::fprintf(stderr, "post definition reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace mom = host::cam::mom;
    const std::string text(reinterpret_cast<const char*>(data), size);
    mom::PostDefinition def;
    std::string why;
    const int code = mom::read_post_definition(text, def, &why);
    if (code != 0) {
        if (code != POST_ERR_BAD_DEFINITION || why.empty() || !(def == mom::PostDefinition{}))
            post_def_fuzz_fail("a refusal without its code and reason, or with a definition");
        return 0;
    }
    if (def.formats.size() > mom::kMaxFormats || def.addresses.size() > mom::kMaxAddresses ||
        def.blocks.size() > mom::kMaxBlocks || def.end_of_line.empty() || def.end_of_line.size() > 4 ||
        def.word_separator.size() > 4)
        post_def_fuzz_fail("a limit broken");
    for (const mom::Format& f : def.formats)
        if (f.integer_digits < 1 || f.integer_digits > mom::kMaxIntegerDigits || f.decimal_digits < 0 ||
            f.decimal_digits > mom::kMaxDecimalDigits || (f.point && f.no_point) || !mom::post_name_valid(f.name))
            post_def_fuzz_fail("a bad format");
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -2.675,
                             0.9996,
                             1e15,
                             -1e-300,
                             99999.99995,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const mom::Address& a : def.addresses) {
        if (!def.format(a.format) || a.leader.size() > mom::kMaxLeader || (a.has_min && a.has_max && a.min > a.max))
            post_def_fuzz_fail("a bad address");
        for (double v : values) {
            std::string word;
            const int c = mom::format_word(def, a, v, word);
            if (c != 0 && c != POST_ERR_OUT_OF_RANGE && c != POST_ERR_NUMBER_TOO_LARGE)
                post_def_fuzz_fail("a word's code");
            if ((c == 0) == word.empty() && !(c == 0 && a.leader.empty())) post_def_fuzz_fail("a word's text");
            if (c == 0 && !std::isfinite(v)) post_def_fuzz_fail("a number that is not finite formatted");
        }
    }
    for (const mom::Block& b : def.blocks) {
        if (b.words.empty() || b.words.size() > mom::kMaxBlockWords) post_def_fuzz_fail("a block's size");
        for (const mom::BlockWord& w : b.words)
            if (!def.address(w.address)) post_def_fuzz_fail("a block's word without its address");
    }
    if (def.sequence.defined && (!def.address(def.sequence.address) || def.sequence.step < 1 ||
                                 def.sequence.start < 0 || def.sequence.start > def.sequence.max))
        post_def_fuzz_fail("a bad sequence");
    // Every block written twice with its words' values: a line or a code,
    // and the second time its modal words left out.
    mom::BlockWriter writer(def);
    for (const mom::Block& b : def.blocks) {
        std::map<std::string, double, std::less<>> values;
        for (const mom::BlockWord& w : b.words) values[w.address] = 1.25;
        for (int round = 0; round < 2; ++round) {
            std::string line;
            const int c = writer.write(b.name, values, line);
            if (c != 0 && c != POST_ERR_OUT_OF_RANGE && c != POST_ERR_NUMBER_TOO_LARGE)
                post_def_fuzz_fail("a block's code");
            if (c != 0 && !line.empty()) post_def_fuzz_fail("a refused block with a line");
        }
    }
    mom::PostDefinition again;
    if (mom::read_post_definition(mom::symbol_table_text(def), again, &why) != 0 || !(again == def))
        post_def_fuzz_fail("the symbol table does not read back");
    return 0;
}

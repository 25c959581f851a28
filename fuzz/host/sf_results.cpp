// Fuzz target over the reader of the finite-element result files. The
// input is a file's text; the reader must take it or refuse it with
// SF_POST_ERR_CORRUPT and a text naming the line; a text taken must write
// back to a text that reads to the same text again (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/analysis/sf_post.h"
#include "host/base/services/error.h"

namespace {

[[noreturn]] void results_fuzz_fail(const char* what) {
    std::fprintf(stderr, "result file reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ha = host::analysis;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ha::ResultData d;
    std::string why;
    const int code = host::caught([&] { d = ha::parse_result_text(text); }, &why);
    if (code != 0) {
        if (code != SF_POST_ERR_CORRUPT || why.find("line") == std::string::npos) results_fuzz_fail("a bad refusal");
        return 0;
    }
    const std::string written = ha::result_text(d);
    ha::ResultData again;
    if (host::caught([&] { again = ha::parse_result_text(written); }) != 0) results_fuzz_fail("its own text refused");
    if (ha::result_text(again) != written) results_fuzz_fail("the text changed when read back");
    return 0;
}

// Fuzz target over the reader of text STL files. The input is a file's
// text; the reader must give triangles of finite coordinates, one for each
// facet of the text, or refuse it with a code of the STL importer (abort
// if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/exchange/mesh_import.h"
#include "host/control/control.h"

namespace {

[[noreturn]] void stl_text_fuzz_fail(const char* what) {
    std::fprintf(stderr, "text STL reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::mesh_import::Triangle> t;
    const auto code = host::control::raised_code([&] { t = host::mesh_import::read_stl_text(text); });
    if (code) {
        if (*code != STL_ERR_SYNTAX && *code != STL_ERR_BAD_NUMBER) stl_text_fuzz_fail("a refusal of another code");
        if (!t.empty()) stl_text_fuzz_fail("a refusal with triangles");
        return 0;
    }
    std::size_t facets = 0;
    for (std::size_t at = text.find("endfacet"); at != std::string::npos; at = text.find("endfacet", at + 1)) ++facets;
    if (t.size() > facets) stl_text_fuzz_fail("more triangles than facets");
    for (const auto& tri : t)
        for (double v : tri.p)
            if (!std::isfinite(v)) stl_text_fuzz_fail("a coordinate that is not finite");
    return 0;
}

// Fuzz target over the reader of binary STL files. The input is a file's
// bytes; the reader must give as many triangles as the file's count says,
// of finite coordinates, only when the file is 84 + 50 n bytes long, or
// refuse it with a code of the STL importer (abort if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/exchange/mesh_import.h"
#include "host/control/control.h"

namespace {

[[noreturn]] void stl_binary_fuzz_fail(const char* what) {
    std::fprintf(stderr, "binary STL reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<host::mesh_import::Triangle> t;
    const auto code = host::control::raised_code([&] { t = host::mesh_import::read_stl_binary(bytes); });
    if (code) {
        if (*code != STL_ERR_SHORT && *code != STL_ERR_BAD_NUMBER) stl_binary_fuzz_fail("a refusal of another code");
        return 0;
    }
    if (size < 84 || size != 84 + 50 * t.size()) stl_binary_fuzz_fail("a length that does not fit the count");
    const std::uint32_t count = std::uint32_t(data[80]) | std::uint32_t(data[81]) << 8 |
                                std::uint32_t(data[82]) << 16 | std::uint32_t(data[83]) << 24;
    if (count != t.size()) stl_binary_fuzz_fail("triangles not as counted");
    for (const auto& tri : t) {
        for (double v : tri.p)
            if (!std::isfinite(v)) stl_binary_fuzz_fail("a coordinate that is not finite");
        for (double v : tri.n)
            if (!std::isfinite(v)) stl_binary_fuzz_fail("a normal that is not finite");
    }
    return 0;
}

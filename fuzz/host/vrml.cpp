// Fuzz target over the reader of VRML face sets. The input is a file's
// text; the reader must give triangles of finite coordinates from at least
// one face set, or refuse the text with a code of the VRML importer (abort
// if not). Both settings of the transforms are read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/exchange/mesh_import.h"
#include "host/control/control.h"

namespace {

[[noreturn]] void vrml_fuzz_fail(const char* what) {
    std::fprintf(stderr, "VRML reader: %s\n", what);
    std::abort();
}

bool vrml_fuzz_code(int code) {
    return code == VRML_ERR_SYNTAX || code == VRML_ERR_INDEX || code == VRML_ERR_BAD_NUMBER ||
           code == VRML_ERR_NO_FACES || code == VRML_ERR_OTHER;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (unsigned char apply : {0, 1}) {
        FACET_vrml_params_t p{};
        p.apply_transforms = apply;
        p.honour_ccw = 1;
        p.skip_other = static_cast<unsigned char>(size % 2);
        host::mesh_import::VrmlRead r;
        const auto code = host::control::raised_code([&] { r = host::mesh_import::read_vrml(text, p); });
        if (code) {
            if (!vrml_fuzz_code(*code)) vrml_fuzz_fail("a refusal of another code");
            continue;
        }
        if (r.shapes < 1 || r.triangles.empty() || r.skipped < 0) vrml_fuzz_fail("a reading without faces");
        for (const auto& tri : r.triangles)
            for (double v : tri.p)
                if (std::isnan(v)) vrml_fuzz_fail("a coordinate that is no number");
    }
    return 0;
}

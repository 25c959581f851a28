// Fuzz target over the reader of the material library text. The input is a
// library's text; the reader must take it whole or refuse it at one line
// of the text with a reason, and every material it takes must keep the
// text's rules and pass the checks of creation (abort if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/apps/analysis/sf_material.h"

namespace {

[[noreturn]] void matlib_fuzz_fail(const char* what) {
    std::fprintf(stderr, "material library reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ha = host::analysis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ha::MaterialLibrary lib = ha::read_material_library(text);
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (!lib.ok()) {
        if (!lib.materials.empty()) matlib_fuzz_fail("a refusal with materials");
        if (lib.error_line < 1 || lib.error_line > lines) matlib_fuzz_fail("a refusal at no line of the text");
        return 0;
    }
    if (lib.error_line != 0) matlib_fuzz_fail("a line without a refusal");
    if (lib.materials.size() > SFMAT_MAX_LIBRARY_MATERIALS) matlib_fuzz_fail("too many materials");
    for (std::size_t i = 0; i < lib.materials.size(); ++i) {
        const ha::LibraryMaterial& m = lib.materials[i];
        if (m.name.empty() || m.name.size() > SFMAT_NAME_CHARS || m.category.size() > SFMAT_CATEGORY_CHARS)
            matlib_fuzz_fail("a bad name or category");
        if (m.line < 1 || m.line > lines || (i > 0 && m.line <= lib.materials[i - 1].line))
            matlib_fuzz_fail("a material at no line of the text");
        if (m.type < SFMAT_ISOTROPIC || m.type > SFMAT_FLUID) matlib_fuzz_fail("a bad type");
        if (m.curve.size() % 2 != 0 || m.curve.size() / 2 > SFMAT_MAX_CURVE_POINTS ||
            static_cast<std::size_t>(m.props.n_curve_points) != m.curve.size() / 2 ||
            (m.props.nonlinear != 0) != !m.curve.empty() || m.props.stress_strain != nullptr)
            matlib_fuzz_fail("a curve that does not fit its record");
        SFMAT_matl_prop_t again = m.props;
        again.stress_strain = m.curve.empty() ? nullptr : const_cast<double*>(m.curve.data());
        if (ha::check_material_values(m.type, again) != nullptr) matlib_fuzz_fail("values creation refuses");
        if (!(m.props.mass_density > 0) || !std::isfinite(m.props.youngs_modulus[0]))
            matlib_fuzz_fail("a material without its density");
    }
    return 0;
}

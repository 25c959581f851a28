// Fuzz target over the reader of cutter-location files. The input is a
// file's text; the reader must take it (refusing the lines it cannot read,
// each with a line number of the text and a reason) or refuse it whole with
// its code, and what it takes must keep the text's rules (abort if not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/machining/cam_clsf.h"

namespace {

[[noreturn]] void clsf_fuzz_fail(const char* what) {
    std::fprintf(stderr, "CLSF reader: %s\n", what);
    std::abort();
}

bool clsf_fuzz_finite(const std::array<double, 3>& v) {
    for (double x : v)
        if (!std::isfinite(x) || std::fabs(x) > CLSF_MAX_VALUE) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace cl = host::cam::clsf;
    const std::string text(reinterpret_cast<const char*>(data), size);
    cl::Reading r;
    const int code = cl::read_text(text, r);
    if (code != 0) {
        if (code != CLSF_ERR_NOT_TEXT || !r.paths.empty() || r.refused != 0) clsf_fuzz_fail("a refusal with a reading");
        return 0;
    }
    if (r.paths.size() > CLSF_MAX_PATHS) clsf_fuzz_fail("too many paths");
    if (r.refusals.size() > CLSF_MAX_REFUSALS || r.refused < static_cast<long>(r.refusals.size()))
        clsf_fuzz_fail("refusals miscounted");
    int before = 0;
    for (const cl::Refusal& f : r.refusals) {
        if (f.line < 1 || f.line > r.lines || f.line < before || f.reason.empty()) clsf_fuzz_fail("a bad refusal");
        before = f.line;
    }
    for (const cl::Path& p : r.paths) {
        if (p.name.empty() || p.name.size() > 30 || p.line < 1 || p.line > r.lines) clsf_fuzz_fail("a bad path");
        for (const cl::Item& i : p.items) {
            if (i.line <= p.line || i.line > r.lines) clsf_fuzz_fail("an item out of its path");
            if (i.kind != cl::ItemKind::Move) continue;
            if (!clsf_fuzz_finite(i.point) || !clsf_fuzz_finite(i.axis) || i.feed < 0 || !std::isfinite(i.feed))
                clsf_fuzz_fail("a bad motion");
            if (std::fabs(i.axis[0] * i.axis[0] + i.axis[1] * i.axis[1] + i.axis[2] * i.axis[2] - 1) > 1e-9)
                clsf_fuzz_fail("a tool axis that is no unit vector");
            if (i.arc && (!(i.radius > 0) || !clsf_fuzz_finite(i.centre))) clsf_fuzz_fail("a bad arc");
        }
    }
    return 0;
}

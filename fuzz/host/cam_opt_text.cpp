// Fuzz target over the manufacturing OPT reader. The input is OPT text;
// the reader must take it or refuse it with its code, and what it takes
// must keep the table's limits (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/control/control.h"

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "OPT reader: %s\n", what);
    std::abort();
}
bool name_ok(const std::string& s) { return !s.empty() && s.size() <= host::cam::kMaxName; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (host::control::reset(), true);
    (void)once;
    namespace hc = host::cam;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<hc::TypeText> types;
    std::string why;
    const int code = hc::read_opt_text(text, types, &why);
    if (code != 0) {
        if (code != CAM_ERR_BAD_OPT_TEXT) fail("an unknown code");
        if (!types.empty() || why.empty()) fail("a refusal that keeps types or gives no reason");
        return 0;
    }
    if (types.size() > hc::kMaxTypes) fail("too many types");
    for (const hc::TypeText& t : types) {
        if (!name_ok(t.name) || t.templates.size() > hc::kMaxTemplates) fail("a type out of its limits");
        for (const hc::TemplateText& tt : t.templates) {
            if (!name_ok(tt.subtype) || tt.cls == 0 || tt.makes == 0 || tt.params.size() > hc::kMaxParams)
                fail("a template out of its limits");
            for (const hc::Param& p : tt.params)
                if (!name_ok(p.name)) fail("a parameter without a valid name");
            // Starting groups: each one the reader would take after the
            // ones before it.
            std::vector<hc::StartingGroup> before;
            for (const hc::StartingGroup& g : tt.groups) {
                if (hc::starting_group_problem(tt.cls, before, g.cls, g.subtype, g.name))
                    fail("a starting group the reader should have refused");
                before.push_back(g);
            }
        }
    }
    return 0;
}

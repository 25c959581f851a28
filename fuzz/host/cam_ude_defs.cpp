// Fuzz target over the reader of the post's event definitions. The input
// is definition text; the reader must take it or refuse it with its code
// and a reason, and what it takes must keep the definitions' limits and
// rules (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/apps/machining/cam_ude_defs.h"
#include "host/control/control.h"

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "event definition reader: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (host::control::reset(), true);
    (void)once;
    namespace hc = host::cam;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<hc::UdeDef> events;
    std::string why;
    const int code = hc::read_ude_definitions(text, events, &why);
    if (code != 0) {
        if (code != CAM_ERR_BAD_UDE_DEFS) fail("an unknown code");
        if (!events.empty() || why.empty()) fail("a refusal that keeps events or gives no reason");
        return 0;
    }
    if (events.size() > hc::kMaxUdeEvents) fail("too many events");
    std::set<std::string> names;
    for (const hc::UdeDef& e : events) {
        if (!hc::ude_name_valid(e.name) || !names.insert(e.name).second) fail("an event name out of the rules");
        if (e.categories.size() > hc::kMaxUdeCategories) fail("too many categories");
        if (hc::ude_form_problem(e.name, e.params)) fail("an event whose parameters break its form");
        for (const hc::UdeParamDef& p : e.params) {
            if (!hc::ude_name_valid(p.name)) fail("a parameter without a valid name");
            if (!hc::ude_value_fits(p, p.value)) fail("a default the parameter cannot take");
            if (!p.optional && !p.on) fail("a parameter that is not optional switched off");
            if ((p.letter == 'o') == p.choices.empty()) fail("choices of another letter than an option");
        }
    }
    return 0;
}

// Fuzz target over the reader of the manufacturing template-key files
// (post-processor, CLSF and shop-documentation templates). The input is a
// file's text; the reader must take it or refuse it with its code, and the
// keys it takes must be keys (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/control/control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (host::control::reset(), true);
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> keys;
    const int code = host::cam::read_template_keys(text, keys);
    if (code != 0 && (code != CAM_ERR_BAD_TEMPLATE_KEYS || !keys.empty())) {
        std::fprintf(stderr, "template-key reader answered %d with %zu keys\n", code, keys.size());
        std::abort();
    }
    std::set<std::string> seen;
    for (const std::string& k : keys)
        if (k.empty() || k.size() > host::cam::kMaxKey || k.find_first_of("[] \t") != std::string::npos ||
            !seen.insert(k).second) {
            std::fprintf(stderr, "template-key reader took a bad key\n");
            std::abort();
        }
    return 0;
}

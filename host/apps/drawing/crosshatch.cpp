// Crosshatch definitions (crosshatch.h).
#include "host/apps/drawing/crosshatch.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"

XHATCH_block_t xhatch_ = {};

namespace host::drawing {
namespace {

struct Loaded {
    HatchPattern pattern;
};
Loaded& loaded() { return service_state<Loaded>("crosshatch pattern"); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool whole(const std::string& text, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && !text.empty() && out >= lo && out <= hi;
}
bool real(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == 0 && !text.empty() && std::isfinite(out);
}

// The patterns of the unit's lines; false for a file of another form.
bool read_patterns(int unit, std::vector<HatchPattern>& out) {
    std::set<long> numbers;
    std::set<std::string> names;
    for (;;) {
        char* line = nullptr;
        const int st = CFI_read_line(unit, &line);
        if (st != 0) return st == CFI_ERR_END_OF_FILE;
        const std::string text = line;
        SM_free(line);
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        if (words.size() != 5) return false;
        HatchPattern p;
        long number = 0, font = 0;
        if (!whole(words[0], 1, 9999, number) || words[1].size() > 31 || !real(words[2], p.angle) ||
            std::abs(p.angle) > 360 || !real(words[3], p.spacing) || !(p.spacing > 0) ||
            !whole(words[4], 0, 7, font))
            return false;
        p.number = static_cast<int>(number), p.font = static_cast<int>(font);
        p.name = words[1];
        if (!numbers.insert(number).second || !names.insert(upper(p.name)).second) return false;
        out.push_back(std::move(p));
    }
}

void read_pattern(const Call& call, int* unit, int* status, bool by_number) {
    call.need(unit, "the unit");
    call.need(status, "the status");
    *status = 1;
    std::vector<HatchPattern> all;
    if (!read_patterns(*unit, all)) return;
    const std::string wanted = upper(std::string(xhatch_.name, strnlen(xhatch_.name, sizeof xhatch_.name)));
    for (const HatchPattern& p : all)
        if (by_number ? p.number == xhatch_.pattern : wanted.empty() || upper(p.name) == wanted) {
            loaded().pattern = p;
            *status = 0;
            return;
        }
}

}  // namespace

HatchPattern loaded_hatch_pattern() { return loaded().pattern; }

std::string default_crosshatch_file() {
    if (const char* named = std::getenv("KX_CROSSHATCH_FILE"); named && *named) return named;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&default_crosshatch_file), &info) != 0 && info.dli_fname) {
        std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : lib.substr(0, slash);
        return dir + "/../share/kx/crosshatch.def";
    }
    return "share/kx/crosshatch.def";
}

}  // namespace host::drawing

extern "C" {

void k25h10a_(int* found, char path[1024]) {
    auto call = HOST_ENTRY(found, path);
    call.need(found, "the found output");
    call.need(path, "the path output");
    const std::string named(xhatch_.file, strnlen(xhatch_.file, sizeof xhatch_.file));
    const std::string file = named.empty() ? host::drawing::default_crosshatch_file() : named;
    struct stat s {};
    *found = file.size() < 1024 && ::stat(file.c_str(), &s) == 0 && S_ISREG(s.st_mode) ? 1 : 0;
    std::memset(path, 0, 1024);
    if (*found) std::memcpy(path, file.c_str(), file.size());
}

void k25h7p_(int* unit, int* status) {
    auto call = HOST_ENTRY(unit, status);
    host::drawing::read_pattern(call, unit, status, true);
}

void k25h7b_(int* unit, int* status) {
    auto call = HOST_ENTRY(unit, status);
    host::drawing::read_pattern(call, unit, status, false);
}

}  // extern "C"

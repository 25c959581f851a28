// Crosshatch definitions (crosshatch.h).
#include "host/apps/drawing/crosshatch.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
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
// An angle and a spacing of one line family.
bool family(const std::string& angle_text, const std::string& spacing_text, double& angle, double& spacing) {
    return real(angle_text, angle) && std::abs(angle) <= 360 && real(spacing_text, spacing) && spacing > 0;
}

// The words of a line, separated by blanks; a word that starts with '"'
// runs to the next '"' and may hold blanks (the quotes are not kept). False
// for a quote left open, an empty quoted word, or a quote inside a word.
bool split(const std::string& text, std::vector<std::string>& words) {
    std::size_t i = 0;
    const auto blank = [&](std::size_t k) { return std::isspace(static_cast<unsigned char>(text[k])) != 0; };
    while (i < text.size()) {
        if (blank(i)) {
            ++i;
            continue;
        }
        if (!words.empty() && words[0][0] == '#') return true;  // a comment: the rest is not looked at
        if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos || end == i + 1 || (end + 1 < text.size() && !blank(end + 1))) return false;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !blank(end)) ++end;
        words.push_back(text.substr(i, end - i));
        if (words.back()[0] != '#' && words.back().find('"') != std::string::npos) return false;
        i = end;
    }
    return true;
}

// The file's patterns in order, line by line: the numbers and names seen so
// far make a repeated one a fault of form.
class Patterns {
public:
    // False for a line of another form.
    bool add(const std::string& text) {
        if (text.find('\0') != std::string::npos) return false;
        std::vector<std::string> words;
        if (!split(text, words)) return false;
        if (words.empty() || words[0][0] == '#') return true;
        if (words.size() < 5 || words.size() % 2 == 0 || words.size() > 5 + 2 * XHATCH_FURTHER) return false;
        HatchPattern p;
        long number = 0, font = 0;
        if (!whole(words[0], 1, 9999, number) || words[1].size() > 31 || !family(words[2], words[3], p.angle, p.spacing) ||
            !whole(words[4], 0, 7, font))
            return false;
        p.further = static_cast<int>((words.size() - 5) / 2);
        for (int i = 0; i < p.further; ++i)
            if (!family(words[5 + 2 * i], words[6 + 2 * i], p.further_angles[i], p.further_spacings[i])) return false;
        p.number = static_cast<int>(number), p.font = static_cast<int>(font);
        p.name = words[1];
        if (!numbers_.insert(number).second || !names_.insert(upper(p.name)).second) return false;
        all.push_back(std::move(p));
        return true;
    }
    std::vector<HatchPattern> all;

private:
    std::set<long> numbers_;
    std::set<std::string> names_;
};

// The patterns of the unit's lines from its first; false for a file of
// another form (or none: no pattern at all, a unit that is not open).
bool read_patterns(int unit, std::vector<HatchPattern>& out) {
    int rewound = 0;
    fm1320_(&unit, &rewound);
    if (rewound != 0) return false;
    Patterns patterns;
    for (;;) {
        char* line = nullptr;
        const int st = CFI_read_line(unit, &line);
        if (st != 0) {
            if (st != CFI_ERR_END_OF_FILE || patterns.all.empty()) return false;
            out = std::move(patterns.all);
            return true;
        }
        const std::string text = line;
        SM_free(line);
        if (!patterns.add(text)) return false;
    }
}

// The same check on a file by its name, read directly (no channel is
// taken): false when it cannot be read or is of another form.
bool file_has_form(const std::string& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Patterns patterns;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!patterns.add(line)) return false;
    }
    return !in.bad() && !patterns.all.empty();
}

constexpr double kRadian = std::numbers::pi / 180;

// The pattern into the block and loaded, its angles scaled by `to_block`
// (1: degrees as the file has them; kRadian: radians). The block's
// `pattern` says how the material is chosen and stays.
void take(const HatchPattern& p, double to_block) {
    std::memset(xhatch_.name, 0, sizeof xhatch_.name);
    std::memcpy(xhatch_.name, p.name.data(), p.name.size());
    xhatch_.angle = p.angle * to_block;
    xhatch_.distance = p.spacing;
    for (int i = 0; i < XHATCH_FURTHER; ++i) {
        xhatch_.further_angles[i] = i < p.further ? p.further_angles[i] * to_block : 0;
        xhatch_.further_distances[i] = i < p.further ? p.further_spacings[i] : 0;
    }
    loaded().pattern = p;
}

std::string block_name() { return std::string(xhatch_.name, strnlen(xhatch_.name, sizeof xhatch_.name)); }

// The place of the pattern wanted by the block: by place when
// xhatch_.pattern is above 0, else by name; 0 for none.
int wanted_place(const std::vector<HatchPattern>& all, bool by_place) {
    if (by_place) return xhatch_.pattern >= 1 && static_cast<std::size_t>(xhatch_.pattern) <= all.size() ? xhatch_.pattern : 0;
    const std::string wanted = upper(block_name());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (wanted.empty() || upper(all[i].name) == wanted) return static_cast<int>(i) + 1;
    return 0;
}

void read_pattern(const Call& call, int* unit, int* status, bool by_place, double to_block) {
    call.need(unit, "the unit");
    call.need(status, "the status");
    // A scripted status stands for the whole read: nothing is read then.
    if (int scripted; call.status(scripted)) {
        *status = scripted;
        return;
    }
    *status = 1;
    std::vector<HatchPattern> all;
    if (!read_patterns(*unit, all)) return;
    if (const int place = wanted_place(all, by_place)) {
        take(all[static_cast<std::size_t>(place) - 1], to_block);
        *status = 0;
    }
}

// The whole name of the file `name` names (the block's, then the default
// file, when empty); empty for none, one too long or no such file.
std::string expand(const char* name) {
    std::string file = name ? name : "";
    if (file.empty()) file = std::string(xhatch_.file, strnlen(xhatch_.file, sizeof xhatch_.file));
    if (file.empty()) file = default_crosshatch_file();
    if (file.empty()) return {};
    file = host::cfi::full_path(file);
    struct stat s {};
    if (file.size() > CFI_MAX_SPEC || ::stat(file.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return {};
    return file;
}

void put_path(char path[1024], const std::string& file) {
    std::memset(path, 0, 1024);
    std::memcpy(path, file.data(), file.size());
}

}  // namespace

std::vector<HatchSegment> hatch_lines(const std::vector<std::vector<HatchPoint>>& loops, double angle_degrees,
                                      double spacing, double phase) {
    std::vector<HatchSegment> out;
    if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(angle_degrees) || !std::isfinite(phase))
        return out;
    const double a = angle_degrees * kRadian;
    const HatchPoint d{std::cos(a), std::sin(a)}, m{-std::sin(a), std::cos(a)};
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const auto& loop : loops)
        for (const HatchPoint& p : loop) {
            const double h = p[0] * m[0] + p[1] * m[1];
            if (!std::isfinite(h)) return out;
            lo = std::min(lo, h), hi = std::max(hi, h);
        }
    if (lo > hi) return out;
    // Lines k = first .. last lie at phase + k * spacing.
    const double first = std::ceil((lo - phase) / spacing), last = std::floor((hi - phase) / spacing);
    if (last < first) return out;
    if (last - first + 1 > static_cast<double>(kHatchLinesMax)) return out;
    const long base = static_cast<long>(first);
    const std::size_t n = static_cast<std::size_t>(last - first) + 1;
    // The crossings of each line: every edge adds itself to just the lines
    // between its ends.
    std::vector<std::vector<double>> cuts(n);
    for (const auto& loop : loops)
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const HatchPoint& p = loop[i];
            const HatchPoint& q = loop[(i + 1) % loop.size()];
            const double hp = p[0] * m[0] + p[1] * m[1], hq = q[0] * m[0] + q[1] * m[1];
            if (hp == hq) continue;
            const double from = std::max(std::ceil((std::min(hp, hq) - phase) / spacing) - 1, first);
            const double to = std::min(std::floor((std::max(hp, hq) - phase) / spacing) + 1, last);
            for (double k = from; k <= to; ++k) {
                const double c = phase + k * spacing;
                const double ep = hp - c, eq = hq - c;
                if ((ep < 0) == (eq < 0)) continue;
                const double f = ep / (ep - eq);
                const HatchPoint r{p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1])};
                cuts[static_cast<std::size_t>(static_cast<long>(k) - base)].push_back(r[0] * d[0] + r[1] * d[1]);
            }
        }
    for (std::size_t j = 0; j < n; ++j) {
        std::vector<double>& t = cuts[j];
        std::sort(t.begin(), t.end());
        const double c = phase + static_cast<double>(base + static_cast<long>(j)) * spacing;
        for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
            if (t[i + 1] - t[i] <= 1e-12) continue;
            out.push_back({HatchPoint{c * m[0] + t[i] * d[0], c * m[1] + t[i] * d[1]},
                           HatchPoint{c * m[0] + t[i + 1] * d[0], c * m[1] + t[i + 1] * d[1]}});
        }
    }
    return out;
}

HatchPattern loaded_hatch_pattern() { return loaded().pattern; }
void set_loaded_hatch_pattern(const HatchPattern& pattern) { loaded().pattern = pattern; }

int crosshatch_material_check() {
    const std::string file = expand(nullptr);
    if (file.empty()) return 7;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 7;
    Patterns patterns;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!patterns.add(line)) return 8;
    }
    return wanted_place(patterns.all, xhatch_.pattern > 0) != 0 ? 0 : 8;
}

std::string default_crosshatch_file() {
    if (const char* named = std::getenv("KX_CROSSHATCH_FILE"); named && *named) return named;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&default_crosshatch_file), &info) != 0 && info.dli_fname) {
        std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : lib.substr(0, slash);
        return dir + "/../share/kx/xhatch.chx";
    }
    return "share/kx/xhatch.chx";
}

}  // namespace host::drawing

namespace hdw = host::drawing;

extern "C" {

void k25h10a_(int* result, char path[1024]) {
    auto call = HOST_ENTRY(result, path);
    call.need(result, "the result output");
    call.need(path, "the path output");
    const std::string file = hdw::expand(nullptr);
    const bool exists = !file.empty() && std::ifstream(file, std::ios::binary).is_open();
    hdw::put_path(path, exists ? file : std::string());
    if (int scripted; call.status(scripted)) *result = scripted;
    else *result = !exists ? 1 : hdw::file_has_form(file) ? 0 : 2;
}

void k25h7p_(int* unit, int* status) {
    auto call = HOST_ENTRY(unit ? *unit : 0, status);
    hdw::read_pattern(call, unit, status, xhatch_.pattern > 0, hdw::kRadian);
}

void k25h7b_(int* unit, int* status) {
    auto call = HOST_ENTRY(unit ? *unit : 0, status);
    hdw::read_pattern(call, unit, status, false, hdw::kRadian);
}

int ANN_XHATCH_expand_filename(const char* name, char path[1024]) {
    auto call = HOST_ENTRY_TEXT(name, path);
    call.need(path, "the path output");
    const std::string file = hdw::expand(name);
    hdw::put_path(path, file);
    int scripted;
    if (call.status(scripted)) return scripted;
    return file.empty() ? 1 : 0;
}

void k25h7c_(const char* path, int* status) {
    auto call = HOST_ENTRY_TEXT(path, status);
    call.need(status, "the status");
    if (int scripted; call.status(scripted)) *status = scripted;
    else *status = path && *path && hdw::file_has_form(host::cfi::full_path(path)) ? 0 : 1;
}

void k25h7pa_(int* unit, int* status) {
    auto call = HOST_ENTRY(unit ? *unit : 0, status);
    hdw::read_pattern(call, unit, status, true, 1.0);
}

void k25h7pb_(int* unit, const char* name, int* index) {
    auto call = HOST_ENTRY_TEXT(name, unit ? *unit : 0, index);
    call.need(unit, "the unit");
    call.need(index, "the index output");
    *index = 0;
    if (call.outputs() > 0) {
        *index = static_cast<int>(call.int_out(0, 0));
        return;
    }
    std::string wanted = name ? name : "";
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    std::vector<hdw::HatchPattern> all;
    if (!wanted.empty() && hdw::read_patterns(*unit, all)) {
        wanted = hdw::upper(wanted);
        for (std::size_t i = 0; i < all.size() && *index == 0; ++i)
            if (hdw::upper(all[i].name) == wanted) *index = static_cast<int>(i) + 1;
    }
}

}  // extern "C"

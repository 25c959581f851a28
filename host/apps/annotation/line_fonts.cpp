// The six customer-default line fonts of lfdcom_ (symbol_fonts.h): the
// built-in table and the customer defaults "LineFont1" to "LineFont6" that
// override it.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/symbol_fonts.h"
#include "host/platform/preferences/customer_defaults.h"

namespace host::symbol_fonts {
namespace {

// The built-in line fonts (lengths in drawing units). A font is its name
// and its pattern, repeated along the line:
//   1 "SOLID"       one dash: drawn unbroken
//   2 "DASHED"      dash 6, gap 3
//   3 "PHANTOM"     long dash 12, gap 3, dash 3, gap 3, dash 3, gap 3
//   4 "CENTERLINE"  long dash 12, gap 3, short dash 3, gap 3
//   5 "DOTTED"      dot, gap 3
//   6 "DASHDOT"     dash 6, gap 3, dot, gap 3
// No built-in font draws symbols: a symbol segment names a symbol font of
// the work part's font table, which only a customer default can know.
struct BuiltInSegment {
    int type;
    double length;
};
struct BuiltInFont {
    const char* name;
    int n;
    BuiltInSegment segments[6];
};
constexpr int D = LF_SEGMENT_DASH, G = LF_SEGMENT_GAP, P = LF_SEGMENT_DOT;
constexpr BuiltInFont kBuiltIn[LF_FONTS] = {
    {"SOLID", 1, {{D, 10}}},
    {"DASHED", 2, {{D, 6}, {G, 3}}},
    {"PHANTOM", 6, {{D, 12}, {G, 3}, {D, 3}, {G, 3}, {D, 3}, {G, 3}}},
    {"CENTERLINE", 4, {{D, 12}, {G, 3}, {D, 3}, {G, 3}}},
    {"DOTTED", 2, {{P, 0}, {G, 3}}},
    {"DASHDOT", 4, {{D, 6}, {G, 3}, {P, 0}, {G, 3}}},
};

LF_font_t built_in(int index) {
    const BuiltInFont& b = kBuiltIn[index];
    LF_font_t f{};
    f.name_length = static_cast<int>(std::strlen(b.name));
    std::memcpy(f.name, b.name, static_cast<std::size_t>(f.name_length) + 1);
    f.n_segments = b.n;
    for (int i = 0; i < b.n; ++i) f.segments[i] = LF_segment_t{b.segments[i].type, b.segments[i].length, 0};
    return f;
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(by, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// A whole field as a number (no blanks, nothing left over).
std::optional<double> real_of(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}
std::optional<int> int_of(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -1000000000L || v > 1000000000L) return std::nullopt;
    return static_cast<int>(v);
}

// A customer default's font: "NAME;type,length;...;4,length,font"; none
// when the value is not of that form.
std::optional<LF_font_t> parse(const std::string& value) {
    const std::vector<std::string> fields = split(value, ';');
    const std::string& name = fields.front();
    const std::size_t n = fields.size() - 1;
    if (name.empty() || name.size() > LF_NAME_MAX || n < 1 || n > LF_SEGMENTS_MAX) return std::nullopt;
    LF_font_t f{};
    f.name_length = static_cast<int>(name.size());
    std::memcpy(f.name, name.data(), name.size());
    f.n_segments = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<std::string> parts = split(fields[i + 1], ',');
        if (parts.size() < 2) return std::nullopt;
        const std::optional<int> type = int_of(parts[0]);
        const std::optional<double> length = real_of(parts[1]);
        if (!type || *type < LF_SEGMENT_DASH || *type > LF_SEGMENT_SYMBOL || !length || *length < 0)
            return std::nullopt;
        LF_segment_t& s = f.segments[i];
        s.type = *type, s.length = *length, s.symbol_font = 0;
        if (*type == LF_SEGMENT_SYMBOL) {
            const std::optional<int> font = parts.size() == 3 ? int_of(parts[2]) : std::nullopt;
            if (!font || *font < 1) return std::nullopt;
            s.symbol_font = *font;
        } else if (parts.size() != 2) {
            return std::nullopt;
        }
    }
    return f;
}

std::string default_name(int index) { return "LineFont" + std::to_string(index + 1); }

const bool listening = (host::preferences::add_customer_default_listener([](int module, const std::string& name) {
                            for (int i = 0; module == 0 && i < LF_FONTS; ++i)
                                if (name == default_name(i)) load_line_fonts();
                        }),
                        true);

}  // namespace

void load_line_fonts() {
    for (int i = 0; i < LF_FONTS; ++i) {
        const std::optional<std::string> v = host::preferences::customer_default(0, default_name(i));
        const std::optional<LF_font_t> given = v ? parse(*v) : std::nullopt;
        lfdcom_.fonts[i] = given ? *given : built_in(i);
    }
}

}  // namespace host::symbol_fonts

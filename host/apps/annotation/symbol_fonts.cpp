// Symbol-font files and the glyphs of a part's font table (symbol_fonts.h):
// the file channel, the strokes made from objects, the glyph store of the
// font tables and its part-file section, and the common blocks.
#include "host/apps/annotation/symbol_fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "host/apps/drawing/tabular_notes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/numeric/curves.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

// Keeps drafting symbols in checksummed font files and copies them into a part's font table, where
// a symbol becomes a font with a glyph. A single channel holds the open file: an open call decodes
// it into memory, sbfm12_ turns objects into strokes on a small grid and rewrites the file, and
// sbf02_ lets the channel go. sbfp03_ takes a definition from the channel, adds a font of that
// name to the work part's table and stores the glyph under the table's tag and the font number.
// The et940x_ calls then read that store without needing an open file, and the store is saved and
// loaded as a section of the part file. A file must therefore be opened before symbols are made,
// looked up or placed, and a second open fails until the first is closed.
LFDCOM_block_t lfdcom_{};
// load_customer_entry fills the file name in here, at start, at a service reset and whenever that
// customer default changes.
CDFCMI_block_t cdfcmi_{};

namespace host::symbol_fonts {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;
using P2 = std::array<double, 2>;

constexpr char kMagic[5] = {'K', 'X', 'S', 'B', 'F'};
// decode accepts this value and no other, so a change to the layout written by encode needs a new
// number here and a decision about files already written.
constexpr unsigned char kVersion = 1;
// One byte more than the longest name, so a stored name ends in a zero byte; decode refuses a
// field without one.
constexpr std::size_t kNameField = SBF_SYMBOL_NAME_MAX + 1;
// The largest number seven bits hold. A grid point packs into one word as x << 7 | y, so the far
// corner is 127 << 7 | 127 = 16383, and the pen flag has to lie above those fourteen bits.
constexpr int kGridMax = 127;
constexpr int kModeRead = 1, kModeUpdate = 2;
// Points of a curve's polyline at most (fewer when the strokes of many
// curves would not fit in SBF_STROKES_MAX).
constexpr int kCurveSegments = 32;
// XY projections of the two points closer than this coincide.
constexpr double kCoincident = 1e-9;

// ---- definitions and their file ----

struct Definition {
    std::string name;
    // The two points and the factor are kept with the file but not read again when the symbol is
    // placed: sbfp03_ takes the name, the values, the units and the words.
    double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    double factor = 0;
    int units = 0;
    // Filled by make_strokes, in grid units and not rounded: the anchor's x, the length from
    // anchor to reference point, the anchor's y, the height of the strokes; the last is the
    // caller's factor unchanged.
    double values[SBF_VALUES] = {0, 0, 0, 0, 0};
    // One word for a grid point: y in bits 0 to 6, x in bits 7 to 13, plus SBF_PEN_DOWN when a
    // line is drawn to it from the point before. A word without the flag starts a new polyline.
    std::vector<std::uint16_t> words;
};

// Hashing unsigned bytes keeps the result the same whether plain char is signed or not, and the
// 32-bit product is meant to wrap.
std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// Low byte first whatever the machine's own order, so 258 becomes the bytes 2, 1, 0, 0.
// Decoder::u32 must mirror this.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The bit pattern is stored, so a value comes back exactly; there is no rounding through text.
void put64(std::string& out, double d) {
    std::uint64_t v = 0;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The order of the fields here is the file format: decode reads them in the same order, and its
// smallest size of a definition is computed from the same list.
std::string encode(const std::vector<Definition>& defs) {
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kVersion));
    put32(out, static_cast<std::uint32_t>(defs.size()));
    for (const Definition& d : defs) {
        // The field starts as all zero bytes and at most kNameField - 1 are copied over it, which
        // keeps the terminator decode looks for.
        std::string field(kNameField, '\0');
        std::memcpy(field.data(), d.name.data(), std::min(d.name.size(), kNameField - 1));
        out += field;
        for (double v : d.first) put64(out, v);
        for (double v : d.second) put64(out, v);
        put64(out, d.factor);
        put32(out, static_cast<std::uint32_t>(d.units));
        for (double v : d.values) put64(out, v);
        put32(out, static_cast<std::uint32_t>(d.words.size()));
        for (std::uint16_t w : d.words) out.push_back(static_cast<char>(w & 0xFF)), out.push_back(static_cast<char>(w >> 8));
    }
    // The hash is taken before put32 appends to the string, so it covers the bytes from the magic
    // to the last word but not itself.
    put32(out, fnv1a(out));
    return out;
}

// Reads the bytes of a file; false when they are no file of this format.
class Decoder {
public:
    explicit Decoder(const std::string& s) : s_(s) {}
    // pos_ never passes the end, so the subtraction cannot wrap; comparing what is left with n
    // also avoids an overflow that pos_ + n could have. On failure the position stays where it
    // was.
    bool take(std::size_t n, const char*& at) {
        if (s_.size() - pos_ < n) return false;
        at = s_.data() + pos_;
        pos_ += n;
        return true;
    }
    bool u32(std::uint32_t& v) {
        const char* at = nullptr;
        if (!take(4, at)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
        return true;
    }
    // An infinity or a NaN counts as a broken file, so the numbers of a decoded definition are
    // finite.
    bool f64(double& d) {
        const char* at = nullptr;
        if (!take(8, at)) return false;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
        std::memcpy(&d, &v, 8);
        return std::isfinite(d);
    }
    std::size_t left() const { return s_.size() - pos_; }

private:
    // A reference, not a copy: the string must outlive the decoder, and pointers given by take
    // point into it.
    const std::string& s_;
    std::size_t pos_ = 0;
};

bool legal_name(const std::string& name);

// Refuses the whole file at the first thing that does not fit, so a caller gets either the
// complete list or nothing. Magic, version and checksum are tested before the contents are read.
std::optional<std::vector<Definition>> decode(const std::string& bytes) {
    const std::size_t header = sizeof kMagic + 1 + 4;
    if (bytes.size() < header + 4) return std::nullopt;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    if (static_cast<unsigned char>(bytes[sizeof kMagic]) != kVersion) return std::nullopt;
    const std::string body = bytes.substr(0, bytes.size() - 4);
    {
        // The checksum is the last word.
        std::uint32_t stored = 0;
        for (int i = 0; i < 4; ++i)
            stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i])) << (8 * i);
        if (stored != fnv1a(body)) return std::nullopt;
    }
    Decoder in(body);
    const char* at = nullptr;
    // Cannot fail, since the size was tested above; it just steps over the magic and the version.
    in.take(sizeof kMagic + 1, at);
    std::uint32_t count = 0;
    if (!in.u32(count)) return std::nullopt;
    // A definition takes at least its fixed fields.
    const std::size_t fixed = kNameField + 8 * (3 + 3 + 1 + SBF_VALUES) + 4 + 4;
    // Tested before the vector is sized, so a count larger than the remaining bytes could hold
    // does not lead to a huge allocation.
    if (count > in.left() / fixed) return std::nullopt;
    std::vector<Definition> defs(count);
    for (Definition& d : defs) {
        if (!in.take(kNameField, at)) return std::nullopt;
        const std::size_t len = strnlen(at, kNameField);
        if (len == kNameField) return std::nullopt;
        d.name.assign(at, len);
        if (!legal_name(d.name)) return std::nullopt;
        for (double& v : d.first)
            if (!in.f64(v)) return std::nullopt;
        for (double& v : d.second)
            if (!in.f64(v)) return std::nullopt;
        std::uint32_t units = 0, n = 0;
        if (!in.f64(d.factor) || !in.u32(units)) return std::nullopt;
        d.units = static_cast<int>(units);
        for (double& v : d.values)
            if (!in.f64(v)) return std::nullopt;
        // The limit on n comes first, so that n * 2 is computed only for a count within
        // SBF_STROKES_MAX.
        if (!in.u32(n) || n > SBF_STROKES_MAX || n * 2 > in.left()) return std::nullopt;
        if (!in.take(n * 2, at)) return std::nullopt;
        d.words.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            d.words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(at[2 * i]) |
                                                    static_cast<unsigned char>(at[2 * i + 1]) << 8);
    }
    // Bytes left over after the last definition mean the count and the contents disagree.
    if (in.left() != 0) return std::nullopt;
    // Names are the key held searches by, and sbfm12_ refuses to add a name twice; a file with a
    // double is refused for the same reason.
    for (std::size_t i = 0; i < defs.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (defs[i].name == defs[k].name) return std::nullopt;
    return defs;
}

std::optional<std::string> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end is normal and does not set bad; a real read error does, and must not pass
    // for a shorter file.
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes the file through a temporary file beside it, renamed over it only
// when complete; false (and the file as it was) on any failure.
bool write_file(const std::string& path, const std::vector<Definition>& defs) {
    const std::string bytes = encode(defs);
    // The process number keeps two processes writing the same file from sharing a temporary file.
    // It lies in the same directory, so the rename stays within one file system.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only when they are written out. Without the flush the test below
        // could pass, the destructor would hide the error, and a cut file would be renamed over
        // the good one.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// ---- the channel ----

struct Channel {
    std::string path;  // "" when nothing is open
    int mode = 0;
    // The contents of the open file as last read or written; lookups search this list and do not
    // go back to the disk.
    std::vector<Definition> defs;
};
Channel& channel() { return host::service_state<Channel>("symbol font channel"); }
// Reaches for the channel while the program loads, so its state is made then and not at the first
// call.
const bool channel_registered = (channel(), true);

// The name of a counted name, or nullopt for one that is malformed (a
// length outside 1 to SBF_NAME_CHARS - 1, or a terminator inside it).
std::optional<std::string> name_of(const SBF_name_t& n) {
    if (n.length < 1 || n.length >= SBF_NAME_CHARS) return std::nullopt;
    const std::size_t len = static_cast<std::size_t>(n.length);
    // A zero byte inside the counted length would make the path seen by the system shorter than
    // the name the caller gave.
    if (strnlen(n.chars, len) != len) return std::nullopt;
    return std::string(n.chars, len);
}

// The rule for symbol names, shared by decode, sbfm12_ and k259c_: 1 to SBF_SYMBOL_NAME_MAX ASCII
// letters, digits, underscores or hyphens. Testing for values below 0x80 first keeps a locale from
// letting other bytes through isalnum.
bool legal_name(const std::string& name) {
    if (name.empty() || name.size() > SBF_SYMBOL_NAME_MAX) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || c == '_' || c == '-');
    });
}

// Opens the named file on the channel: 0, or 1 with nothing opened.
int open_on_channel(const SBF_name_t& file, int mode) {
    Channel& ch = channel();
    // An open file is not replaced: the caller has to close it with sbf02_ first, even to open the
    // same file in another mode.
    if (!ch.path.empty()) return 1;
    const std::optional<std::string> path = name_of(file);
    if (!path) return 1;
    const std::optional<std::string> bytes = read_bytes(*path);
    if (!bytes) return 1;
    std::optional<std::vector<Definition>> defs = decode(*bytes);
    if (!defs) return 1;
    // The channel is touched only once the file has been read and decoded, so a failed open leaves
    // it closed. name_of gives no empty path, which is why path can tell open from closed.
    ch.path = *path, ch.mode = mode, ch.defs = std::move(*defs);
    return 0;
}

// The pointer goes into the channel's list and is good only until the list changes or the channel
// is closed.
const Definition* held(const std::string& name) {
    for (const Definition& d : channel().defs)
        if (d.name == name) return &d;
    return nullptr;
}

// ---- strokes ----

// The polyline of one object in model coordinates (XY), or nullopt for an
// object that gives no strokes.
std::optional<std::vector<P2>> polyline_of(tag_t t, int segments) {
    const objects::Object& o = objects::require(t);
    if (o.type == HOST_TYPE_POINT) {
        const host::curves::Entity* e = host::curves::find(t);
        if (!e) return std::nullopt;
        // The same point twice: the first word lifts the pen to it and the second puts the pen
        // down there, which draws a dot.
        return std::vector<P2>{{e->point[0], e->point[1]}, {e->point[0], e->point[1]}};
    }
    const bool curve = o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC || o.type == HOST_TYPE_CONIC ||
                       o.type == HOST_TYPE_SPLINE || (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_EDGE);
    if (!curve) return std::nullopt;
    const auto c = host::curves::curve_of(t);
    if (!c) return std::nullopt;
    double lim[2] = {0, 0};
    hostnum::curve_limits(c->record(), lim);
    // Two ends are enough for a line. Other curves, a straight solid edge included, are cut into
    // equal steps of the parameter, which need not be equal lengths.
    const int n = o.type == HOST_TYPE_LINE ? 1 : segments;
    std::vector<P2> pts;
    for (int i = 0; i <= n; ++i) {
        double p[3] = {0, 0, 0};
        if (hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * i / n, p, nullptr) !=
            hostnum::CurveError::ok)
            return std::nullopt;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return std::nullopt;
        pts.push_back({p[0], p[1]});
    }
    return pts;
}

// Has to agree with polyline_of on what takes two points and what takes segments + 1, because
// make_strokes budgets its words by this answer.
bool is_curved(tag_t t) {
    const int type = objects::require(t).type;
    return type != HOST_TYPE_POINT && type != HOST_TYPE_LINE;
}

struct Glyph {
    std::array<double, SBF_VALUES> values{};
    double d1 = 0;
    int units = 0;
    std::vector<std::uint16_t> words;
};

// The width of the strokes in grid units: words whose x runs from 10 to 50 give 40. A dot, an
// upright line or no strokes at all give 1, the least length read_section accepts.
double d1_of(const std::vector<std::uint16_t>& words) {
    if (words.empty()) return 1;
    int lo = kGridMax, hi = 0;
    for (std::uint16_t w : words) {
        const int x = (w >> 7) & 0x7F;
        lo = std::min(lo, x), hi = std::max(hi, x);
    }
    return std::max(1, hi - lo);
}

// The strokes of the objects seen from the first point with the second on
// +X, on the font grid, and the font values.
void make_strokes(const host::Call& call, const double first[3], const double second[3], double factor,
                  const std::vector<tag_t>& objs, Definition& d) {
    // Shares the word limit among the curves. A line or point costs two words, a curve one for its
    // start and one for each segment, so two lines and three curves come to at most 7 + 3 *
    // segments words.
    int curves = 0, fixed = 0;
    for (tag_t t : objs) {
        if (is_curved(t)) ++curves, ++fixed;
        else fixed += 2;
    }
    int segments = kCurveSegments;
    if (curves > 0) segments = std::clamp((SBF_STROKES_MAX - fixed) / curves, 1, kCurveSegments);
    const double dx = second[0] - first[0], dy = second[1] - first[1];
    // Must be greater than zero, as the divisions below and the scale rest on it; sbfm12_ refuses
    // coinciding points before calling.
    const double reference = std::hypot(dx, dy);
    const double c = dx / reference, s = dy / reference;
    std::vector<std::vector<P2>> lines;
    // The box of the strokes, the anchor and the reference point.
    double lo[2] = {0, 0}, hi[2] = {reference, 0};
    for (tag_t t : objs) {
        std::optional<std::vector<P2>> pts = polyline_of(t, segments);
        // Relies on fail not returning, since the empty optional is used right after.
        if (!pts) call.fail(HOST_ERR_WRONG_CLASS, "object %u gives no strokes", t);
        for (P2& p : *pts) {
            const double x = p[0] - first[0], y = p[1] - first[1];
            // Moves the first point to the origin and turns the second onto +X. With the points
            // (0, 0) and (0, 2), c is 0 and s is 1, and the second becomes (2, 0).
            p = {x * c + y * s, -x * s + y * c};
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        }
        lines.push_back(std::move(*pts));
    }
    // One scale for both directions keeps the proportions; the longer side fills the grid. A box 2
    // wide and 1 high gives 63.5, so the point (1, 1) lands on 64, 64 and its word is 64 << 7 | 64
    // = 8256.
    const double scale = kGridMax / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    auto grid = [&](double v, int k) {
        return std::clamp(static_cast<int>(std::lround((v - lo[k]) * scale)), 0, kGridMax);
    };
    for (const std::vector<P2>& line : lines) {
        int last = -1;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const int word = grid(line[i][0], 0) << 7 | grid(line[i][1], 1);
            // A curve's points that fall on one grid point make one word (a
            // line's or point's two words stay: a dot is up and down).
            if (i > 1 && word == last) continue;
            // The first point of a polyline moves with the pen up, the others draw. The comparison
            // above uses the word without the flag, so last must be kept without it too.
            d.words.push_back(static_cast<std::uint16_t>(i == 0 ? word : word | SBF_PEN_DOWN));
            last = word;
        }
    }
    int ylo = kGridMax, yhi = 0;
    for (std::uint16_t w : d.words) ylo = std::min(ylo, w & 0x7F), yhi = std::max(yhi, w & 0x7F);
    d.values[0] = -lo[0] * scale;
    d.values[1] = reference * scale;
    d.values[2] = -lo[1] * scale;
    // Without strokes ylo and yhi still hold their starting values and the difference would be
    // -127.
    d.values[3] = d.words.empty() ? 0 : yhi - ylo;
    d.values[4] = factor;
}

// ---- the glyphs of font tables ----

struct TableGlyphs {
    // Keyed by font number within one table. Fonts without an entry are text fonts; the ordered
    // map also lets read_section take the highest number from its end.
    std::map<int, Glyph> fonts;
};
host::TagTable<TableGlyphs> glyphs("symbol font glyphs");

// The glyph of a font in the work part's table, or null when there is no work part, no live table
// or no glyph for that number. The et940x_ calls answer from this.
const Glyph* glyph_of(int font) {
    const tag_t part = host::parts::work_part();
    if (part == 0) return nullptr;
    const tag_t table = host::tabnot::font_table_of(part);
    if (table == 0 || !objects::is_alive(table)) return nullptr;
    const TableGlyphs* g = glyphs.find(table);
    if (!g) return nullptr;
    auto it = g->fonts.find(font);
    return it == g->fonts.end() ? nullptr : &it->second;
}

bool has_glyph(tag_t table, int font) {
    const TableGlyphs* g = glyphs.find(table);
    return g && g->fonts.count(font) != 0;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Tables that hold no glyph get no row.
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && glyphs.find(t) && !glyphs.find(t)->fonts.empty()) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const TableGlyphs& g = *glyphs.find(t);
        row.u32(static_cast<std::uint32_t>(g.fonts.size()));
        // The order and widths written here must match read_section, whose limit on the number of
        // fonts is worked out from the same fields.
        for (const auto& [font, glyph] : g.fonts) {
            row.i32(font);
            for (double v : glyph.values) row.f64(v);
            row.f64(glyph.d1);
            row.i32(glyph.units);
            row.u32(static_cast<std::uint32_t>(glyph.words.size()));
            for (std::uint16_t w : glyph.words) row.u8(static_cast<std::uint8_t>(w & 0xFF)), row.u8(static_cast<std::uint8_t>(w >> 8));
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, TableGlyphs>> read;
    pf::read_rows(in, ctx, {"symbol font glyphs", 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        TableGlyphs g;
        const std::uint32_t n = row.u32();
        // A font takes at least its number, the values and the length, the units and the word
        // count; a larger n could not fit in what is left of the row.
        if (n > row.left() / (4 + 8 * (SBF_VALUES + 1) + 4 + 4)) throw pf::FormatError("too many symbol fonts");
        for (std::uint32_t i = 0; i < n; ++i) {
            const int font = row.i32();
            if (font < 0 || g.fonts.count(font)) throw pf::FormatError("a symbol font number out of range");
            Glyph glyph;
            for (double& v : glyph.values) v = row.f64();
            glyph.d1 = row.f64();
            glyph.units = row.i32();
            const std::uint32_t words = row.u32();
            if (words > SBF_STROKES_MAX || words * 2 > row.left()) throw pf::FormatError("too many symbol strokes");
            for (std::uint32_t k = 0; k < words; ++k) {
                const std::uint16_t lo = row.u8();
                glyph.words.push_back(static_cast<std::uint16_t>(lo | row.u8() << 8));
            }
            for (double v : glyph.values)
                if (!std::isfinite(v)) throw pf::FormatError("a symbol font value that is not finite");
            // Written as a negated comparison so that a NaN fails as well.
            if (!(glyph.d1 >= 1) || !std::isfinite(glyph.d1)) throw pf::FormatError("a symbol font length out of range");
            g.fonts[font] = std::move(glyph);
        }
        read.emplace_back(t, std::move(g));
    });
    // The font tables come in another section, read before or after this one.
    std::vector<std::pair<tag_t, int>> wanted;
    // Fonts are numbered from 0, so the highest glyph number must be below the table's font count:
    // glyphs for fonts 1 and 4 need at least five fonts. The lambda takes its own copy because it
    // runs after this function has returned.
    for (const auto& [t, g] : read) wanted.emplace_back(t, g.fonts.empty() ? 0 : g.fonts.rbegin()->first);
    ctx.after_sections([wanted]() -> const char* {
        for (const auto& [t, top] : wanted)
            if (host::tabnot::font_count(t) <= top) return "symbol font glyphs of no font of a font table";
        return nullptr;
    });
    // Stored only after the rows have all been read, so a format error in a later row leaves none
    // of this section behind.
    for (auto& [t, g] : read) glyphs[t] = std::move(g);
}

const bool section_registered = (pf::register_section({{'S', 'B', 'F', 'T'}, write_section, read_section}), true);

// ---- the common blocks ----

void set_name(SBF_name_t& n, const std::string& s) {
    n = SBF_name_t{};
    // Leaves the length at 0, which name_of refuses, rather than a shortened path that might name
    // another file.
    if (s.size() >= SBF_NAME_CHARS) return;  // a name that does not fit is none
    n.length = static_cast<int>(s.size());
    std::memcpy(n.chars, s.data(), s.size());
}

constexpr const char* kDefaultName = "SymbolFontFile";

// Runs once while the program loads and again at a service reset. The block is cleared before the
// loaders run, so what they fill in is not wiped.
void reset_blocks() {
    lfdcom_ = LFDCOM_block_t{};
    load_customer_entry();
    load_line_fonts();
}

// The customer defaults are reset before these blocks (the listener is
// added first), so the entry is read from the defaults as they start.
const bool blocks_registered = (host::preferences::add_customer_default_listener([](int module, const std::string& name) {
                                    if (module == 0 && name == kDefaultName) load_customer_entry();
                                }),
                                host::register_service_reset("symbol font common blocks", reset_blocks), reset_blocks(),
                                true);

}  // namespace

std::string open_file() { return channel().path; }

SBF_name_t counted_name(std::string_view text) {
    SBF_name_t n{};
    // Holds the full length even when the characters are cut below, so an overlong text is refused
    // by name_of and not taken for its first part.
    n.length = static_cast<int>(text.size());
    const std::size_t kept = std::min(text.size(), sizeof n.chars - 1);
    std::memcpy(n.chars, text.data(), kept);
    return n;
}

// False leaves the outputs as they were. n_strokes counts words, pen-up moves included, not
// separate lines.
bool glyph_of_table(unsigned int table, int font, double values[SBF_VALUES], double* d1, int* units, int* n_strokes) {
    const TableGlyphs* g = objects::is_alive(table) ? glyphs.find(table) : nullptr;
    const auto it = g ? g->fonts.find(font) : decltype(g->fonts.end()){};
    if (!g || it == g->fonts.end()) return false;
    std::copy(it->second.values.begin(), it->second.values.end(), values);
    *d1 = it->second.d1, *units = it->second.units;
    *n_strokes = static_cast<int>(it->second.words.size());
    return true;
}

void load_customer_entry() {
    const std::optional<std::string> v = host::preferences::customer_default(0, kDefaultName);
    set_name(cdfcmi_.sbf_file, v.value_or(""));
}

}  // namespace host::symbol_fonts

namespace hsf = host::symbol_fonts;

extern "C" {

// Makes a file with no symbols and does not open it. The error is set to 1 first, so an early
// return for a bad name or a failed check of the path reports failure without more code.
void sbf00_(const SBF_name_t* file, int* error) {
    auto call = HOST_ENTRY(file, error);
    call.need(file, "the file name"), call.need(error, "the error output");
    *error = 1;
    const std::optional<std::string> path = hsf::name_of(*file);
    if (!path) return;
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
        *error = SBF_ERR_EXISTS;
        return;
    }
    if (ec) return;
    if (hsf::write_file(*path, {})) *error = 0;
}

// Opens for update only; another mode, the read mode included, answers 1, and reading goes through
// sbf30_.
void sbf01_(const SBF_name_t* file, const int* mode, int* error) {
    auto call = HOST_ENTRY(file, mode, error);
    call.need(file, "the file name"), call.need(mode, "the mode"), call.need(error, "the error output");
    *error = *mode == hsf::kModeUpdate ? hsf::open_on_channel(*file, hsf::kModeUpdate) : 1;
}

void sbf30_(const SBF_name_t* file, int* error) {
    auto call = HOST_ENTRY(file, error);
    call.need(file, "the file name"), call.need(error, "the error output");
    *error = hsf::open_on_channel(*file, hsf::kModeRead);
}

// Zero means the open file holds the symbol, 1 that it does not; a malformed name or a closed
// channel also gives 1.
void sbf03_(const SBF_name_t* symbol, int* found) {
    auto call = HOST_ENTRY(symbol, found);
    call.need(symbol, "the symbol name"), call.need(found, "the answer");
    const std::optional<std::string> name = hsf::name_of(*symbol);
    *found = name && hsf::held(*name) ? 0 : 1;
}

// Checks its arguments and makes the strokes before anything is changed, then writes the file,
// then the channel. Each new symbol rewrites the whole file from the channel's list, so closing
// has nothing left to save.
void sbfm12_(const SBF_name_t* symbol, const double first[3], const double second[3], const double* factor,
             const int* n, const unsigned int* objects, const int* units) {
    auto call = HOST_ENTRY(symbol, first, second, n);
    call.need(symbol, "the symbol name"), call.need(first, "the first point"), call.need(second, "the second point");
    call.need(factor, "the factor"), call.need(n, "the object count"), call.need(units, "the units word");
    hsf::Channel& ch = hsf::channel();
    if (ch.path.empty() || ch.mode != hsf::kModeUpdate) call.fail(HOST_ERR_BAD_ARGUMENT, "no file is open for update");
    const std::optional<std::string> name = hsf::name_of(*symbol);
    if (!name || !hsf::legal_name(*name)) call.fail(HOST_ERR_BAD_ARGUMENT, "an illegal symbol name");
    if (hsf::held(*name)) call.fail(HOST_ERR_BAD_ARGUMENT, "the file holds %s already", name->c_str());
    if (*n < 1 || *n > SBF_OBJECTS_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "%d objects", *n);
    call.need(objects, "the objects");
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(first[i]) || !std::isfinite(second[i]))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a point that is not finite");
    if (!std::isfinite(*factor)) call.fail(HOST_ERR_BAD_ARGUMENT, "a factor that is not finite");
    // The tolerance grows with the first point's distance from the origin: at x = 1000 it is 1e-6
    // instead of 1e-9. Points that differ only in Z coincide here, as they give no direction for
    // the symbol's X axis.
    if (std::hypot(second[0] - first[0], second[1] - first[1]) <=
        hsf::kCoincident * std::max({1.0, std::abs(first[0]), std::abs(first[1])}))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the two points coincide in XY");
    std::vector<unsigned int> objs(objects, objects + *n);
    for (unsigned int t : objs) call.live(t);
    hsf::Definition d;
    d.name = *name;
    std::copy(first, first + 3, d.first);
    std::copy(second, second + 3, d.second);
    d.factor = *factor, d.units = *units;
    hsf::make_strokes(call, first, second, *factor, objs, d);
    // Works on a copy, so a failed write leaves the channel's list equal to the file.
    std::vector<hsf::Definition> defs = ch.defs;
    defs.push_back(std::move(d));
    if (!hsf::write_file(ch.path, defs)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s cannot be written", ch.path.c_str());
    ch.defs = std::move(defs);
}

// Returns the font number and the symbol's units. The outputs are preset to a failure, which is
// what the caller sees for an unknown symbol, no work part or a name taken by a text font.
void sbfp03_(const SBF_name_t* symbol, int* font, int* value, int* error) {
    auto call = HOST_ENTRY(symbol, font, value, error);
    call.need(symbol, "the symbol name"), call.need(font, "the font output"), call.need(value, "the value output");
    call.need(error, "the error output");
    *font = 0, *value = 0, *error = 1;
    const std::optional<std::string> name = hsf::name_of(*symbol);
    const hsf::Definition* d = name ? hsf::held(*name) : nullptr;
    const unsigned int part = host::parts::work_part();
    if (!d || part == 0) return;
    hsf::Glyph g;
    std::copy(std::begin(d->values), std::end(d->values), g.values.begin());
    g.words = d->words;
    g.d1 = hsf::d1_of(g.words);
    g.units = d->units;
    // The table may be made before the font is added: a failure on the way
    // leaves neither.
    const host::ModelSnapshot before = host::snapshot_model();
    const unsigned int had_table = host::tabnot::font_table_of(part);
    // Read before the font is added, as it tells an old font from a new one afterwards. With three
    // fonts before, an answer of 3 is new; an answer of 2 was there and is accepted only if it has
    // a glyph.
    const int had_fonts = had_table ? host::tabnot::font_count(had_table) : 0;
    int number = 0;
    try {
        const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
        number = JQFONT_add_font(d->name.c_str(), table);
        // A name the table holds as a text font ("Blockfont", or a font of
        // no glyph that was there before) is not taken over by a symbol.
        const bool text_font = number == 0 || (number < had_fonts && !hsf::has_glyph(table, number));
        if (text_font) {
            host::restore_model(before);
            return;
        }
        // A symbol placed again under the same name replaces the glyph of its font, so later reads
        // of that font give the new strokes.
        hsf::glyphs[table].fonts[number] = std::move(g);
    } catch (...) {
        host::restore_model(before);
        throw;
    }
    *font = number, *value = d->units, *error = 0;
}

void sbf02_(void) {
    auto call = HOST_ENTRY();
    (void)call;
    // Closes either mode and drops the definitions in memory; with nothing open it changes
    // nothing.
    hsf::channel() = hsf::Channel{};
}

// Lets a caller test a symbol name before sbfm12_, which raises an error for one that fails the
// same rule.
void k259c_(const SBF_name_t* name, int* error) {
    auto call = HOST_ENTRY(name, error);
    call.need(name, "the name"), call.need(error, "the error output");
    const std::optional<std::string> s = hsf::name_of(*name);
    *error = s && hsf::legal_name(*s) ? 0 : 1;
}

// Mode 0 gives the glyph's values and mode 1 the font's name; count is the number of values or
// characters, and 0 when there is nothing to give. The name buffer needs JQFONT_NAME_MAX + 1
// characters.
void et9402_(const int* mode, const int* font, double* values, int* count, char* name) {
    auto call = HOST_ENTRY(mode, font, values, count);
    call.need(mode, "the mode"), call.need(font, "the font"), call.need(count, "the count output");
    if (*mode != 0 && *mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", *mode);
    *count = 0;
    if (*mode == 1) {
        call.need(name, "the name output");
        name[0] = '\0';
        const unsigned int part = host::parts::work_part();
        const unsigned int table = part ? host::tabnot::font_table_of(part) : 0;
        if (table == 0 || !host::objects::is_alive(table)) return;
        const std::string s = host::tabnot::font_name(table, *font).substr(0, JQFONT_NAME_MAX);
        std::memcpy(name, s.c_str(), s.size() + 1);
        *count = static_cast<int>(s.size());
        return;
    }
    const hsf::Glyph* g = hsf::glyph_of(*font);
    if (!g) return;
    call.need(values, "the values output");
    std::copy(g->values.begin(), g->values.end(), values);
    *count = SBF_VALUES;
}

// No buffer size is passed, so the caller's array must have room for the whole glyph. The array
// may be null as long as the font has no strokes.
void et9404_(const int* font, int* count, unsigned short* words) {
    auto call = HOST_ENTRY(font, count, words);
    call.need(font, "the font"), call.need(count, "the count output");
    *count = 0;
    const hsf::Glyph* g = hsf::glyph_of(*font);
    if (!g || g->words.empty()) return;
    call.need(words, "the words output");
    std::copy(g->words.begin(), g->words.end(), words);
    *count = static_cast<int>(g->words.size());
}

// A glyph's length is at least 1, so 0 tells the caller that the font has no glyph.
void et9407_(const int* font, double* d1) {
    auto call = HOST_ENTRY(font, d1);
    call.need(font, "the font"), call.need(d1, "the length output");
    const hsf::Glyph* g = hsf::glyph_of(*font);
    *d1 = g ? g->d1 : 0;
    if (call.outputs() > 0) *d1 = call.real_out(0, *d1);  // a length a test scripted
}

}  // extern "C"

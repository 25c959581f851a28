// The drafting text processor and the annotation text queries
// (text_processor.h).
//
// The processor copies the texts of a walk and cuts them into tokens one at
// a time: each step looks at the characters of the next token only (a
// control's parameters, a paired tag up to its closing tag), so a walk costs
// what its text is long. Before each step it keeps the place it steps from,
// so that TC_set_current_text can go back to any token of the walk. A
// character's advance is asked of the font once per set-up (text_layout.h).
#include "host/apps/annotation/text_processor.h"

#include "host/apps/annotation/dimensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

extern "C" {
DRAFT_block_t draft_ = {};
DMCDFT_block_t dmcdft_ = {};
MDPCOM_block_t mdpcom_ = {};
DMCFWW_block_t dmcfww_ = {};
DIMSWA_block_t dimswa_ = {};
}

namespace host::annotation {
namespace {

namespace objects = host::objects;

// Control codes (text_processor.h).
enum Control {
    kOverline = 1,
    kFont = 3,
    kDiameter = 4,
    kRaised = 7,
    kLowered = 8,
    kCharSize = 9,
    kSpacing = 10,
    kBaseOffset = 11,
    kHeight = 12,
    kGroupQ = 13,
    kGroupR = 14,
    kExpansion = 15,
    kGroupT = 16,
    kUnderline = 17,
    kFrameTag = 19,
    kDivider = 20,
    kBox = 21,
    kGroupV = 23,
    kSize = 24,
    kHidden = 25,
    kAsIs = 26,
};

// The glyph of the diameter symbol control.
constexpr int kDiameterSign = 0x2300;

bool is_group(int code) { return code == kGroupQ || code == kGroupR || code == kGroupT || code == kGroupV; }

// The control code of a tag letter (either case), 0 for a letter no tag has.
int control_of(int letter) {
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    switch (letter) {
        case 'B': return kOverline;
        case 'O': return kDiameter;
        case 'U': return kUnderline;
        case '+': return kDivider;
        case 'S': return kRaised;
        case 'I': return kLowered;
        case 'C': return kCharSize;
        case 'P': return kSpacing;
        case '#': return kBaseOffset;
        case 'W': return kHeight;
        case 'X': return kExpansion;
        case '&': return kFrameTag;
        case '%': return kBox;
        case 'Z': return kSize;
        case 'Q': return kGroupQ;
        case 'R': return kGroupR;
        case 'T': return kGroupT;
        case 'V': return kGroupV;
        case 'H': return kHidden;
        case 'L': return kAsIs;
        case 'F': return kFont;
        // Read and carried out without effect on the pen.
        case 'A': return 2;
        case 'D': return 5;
        case 'E': return 6;
        case 'G': return 18;
        case 'J': return 22;
        case 'M': return 27;
        case 'N': return 28;
        case '$': return 29;
        case '(': return 30;
        case ')': return 31;
        default: return 0;
    }
}

// The drafting symbols of the escapes $a to $m.
constexpr int kSymbols[13] = {
    0x00B0,  // a degree
    0x00B1,  // b plus-minus
    0x2300,  // c diameter
    0x25A1,  // d square
    0x22A5,  // e perpendicularity
    0x2220,  // f angularity
    0x25CB,  // g circularity
    0x25CE,  // h concentricity
    0x2197,  // i runout
    0x2261,  // j symmetry
    0x25B3,  // k taper
    0x2245,  // l congruence
    0x2207,  // m slope
};

// The escape kind of `$` followed by e, 0 for an error.
int escape_kind(int e) {
    if (e == '$' || e == '<' || e == '>' || (e >= 'a' && e <= 'm')) return 4;
    if (e >= 'n' && e <= 'q') return 3;
    if (e >= 'r' && e <= 'u') return 5;
    return 0;
}

// The code point at s[i] and its length in bytes (texts are valid UTF-8).
std::pair<int, int> decode(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int n = 1;
    int cp = c;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    if (i + static_cast<std::size_t>(n) > s.size()) return {c, 1};
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
    return {cp, n};
}

std::string encode(int cp) {
    std::string out;
    const auto u = static_cast<unsigned>(cp);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// A token: its class, code and kind, its characters [start, end) in text
// `text` of the walk, the parameters [pstart, pend) of a control's rest (a
// raised or lowered token: its characters) and the enclosed text [estart,
// eend) of a paired tag.
struct Token {
    int cls = 0, control = 0, kind = 0;
    int text = 0, start = 0, end = 0;
    int pstart = 0, pend = 0, estart = 0, eend = 0;
};

// A size or offset control waiting for the token after its class-12 token.
// An offset moves the pen when that token becomes current; a size, height,
// expansion or font waits until that token (or one after it) is used:
// drawn, measured, performed or read. So the control's own rest is still
// measured at the sizes before it.
struct Pending {
    bool active = false;
    bool reached = false;  // the token after the control is current
    int control = 0;
    double factor = 1;
    int text = 0, at = 0;  // where the token after the control starts
};

constexpr int kMaxDepth = 16;

// Everything a step changes but the pen and the sizes: where the next token
// starts, the groups open, the current token and what follows a control.
struct Place {
    int text = 0, at = 0;
    int depth = 0;
    std::array<int, kMaxDepth> groups{};
    Token cur;
    Token follow;        // the rest of the current control (cls 0: none)
    bool drawn = true;   // the current token was drawn (or draws nothing)
    bool performed = false;
    Pending pending;
    int mode = 0;
};

// What the step from a token started: the place before it, and the token's
// first character.
struct Kept {
    int text, start;
    Place before;
};

// A text's settings as du139_ loads them.
struct Loaded {
    unsigned int annotation = 0;
    unsigned int part = 0;
    int index = 0, subtype = 0, kind = 0;
    TextLook look;
    double origin[2] = {0, 0};
    double extent = 0;
};

// The line-start values that TC_process_end_of_text brings back.
struct LineStart {
    double height = 0, width = 0, aspect = 1, spacing = 0;
    int font = 0;
};

enum Stage { kNothing, kLoaded, kStarted, kDisplayed, kSetUp };

struct Processor {
    Stage stage = kNothing;
    Loaded loaded;
    unsigned int part = 0;  // the display data's
    int font = 0;           // the font characters are measured in now
    LineStart start;
    // Advances per unit size of the measuring font, asked once each.
    std::array<double, 128> ascii{};
    std::unordered_map<int, double> others;
    double zero = 0;  // the advance of "0"
    // The walk.
    bool walking = false;
    std::vector<TEXT_p_t> texts;
    std::vector<std::string> chars;
    Place pl;
    std::vector<Kept> kept;
    // The divider lines drawn in the walk (tc185 and the divider control).
    std::vector<DividerLine> dividers;
};
Processor& pr() { return host::service_state<Processor>("text processor"); }
const bool processor_registered = (pr(), true);

void reset_blocks() {
    draft_ = DRAFT_block_t{};
    dmcdft_ = DMCDFT_block_t{};
    mdpcom_ = MDPCOM_block_t{};
    dmcfww_ = DMCFWW_block_t{};
    dimswa_ = DIMSWA_block_t{};
}
const bool blocks_reset = (host::register_service_reset("drafting text blocks", reset_blocks), true);

void fault() { draft_.error = 1; }

// ---- the texts of an annotation ----

// One text of an annotation: its lines and how they are lettered.
struct Source {
    bool found = false;
    std::vector<std::string> lines;
    TextLook look;
    double origin[2] = {0, 0};
};

TextAnnotationView require_text_annotation(const Call& call, unsigned int annotation) {
    call.live(annotation);
    TextAnnotationView v = text_annotation(annotation);
    if (!v.found) {
        // A dimension's text 0: line 1 its main text as shown, then the
        // appended lines (subtype 0: no text annotation's kind).
        const DimensionView d = dimension(annotation);
        if (!d.found) call.fail(HOST_ERR_WRONG_CLASS, "%u is no text annotation", annotation);
        v.found = true;
        v.lines.push_back(d.text);
        v.lines.insert(v.lines.end(), d.appended.begin(), d.appended.end());
        v.origin = d.origin;
        // Its appended lines before, after and above: text blocks 1 on,
        // lettered as its text, where they are laid out (appended_text.h).
        const TextLook look = text_look(annotation);
        for (const DimensionView::Block& k : d.blocks) {
            TextBlockView b;
            b.lines = d.placed[static_cast<std::size_t>(k.location - 1)];
            for (const std::string& l : b.lines) b.lengths.push_back(static_cast<int>(l.size()));
            ANN_text_block_format_t& f = b.format;
            f.font = look.font, f.justification = look.justification;
            f.note_color = look.color, f.line_width = look.width;
            f.position[0] = k.position[0], f.position[1] = k.position[1];
            f.text_angle = look.text_angle, f.char_size = look.size, f.aspect = look.aspect;
            f.char_gap = look.char_spacing, f.line_spacing = look.line_spacing;
            v.blocks.push_back(std::move(b));
        }
    }
    return v;
}

Source source_of(unsigned int annotation, const TextAnnotationView& v, int index) {
    Source s;
    const TextLook own = text_look(annotation);
    if (index == 0) {
        s.found = true;
        s.lines = v.lines;
        s.look = own;
        s.origin[0] = v.origin[0], s.origin[1] = v.origin[1];
        return s;
    }
    if (index < 0 || static_cast<std::size_t>(index) > v.blocks.size()) return s;
    const TextBlockView& b = v.blocks[static_cast<std::size_t>(index - 1)];
    const ANN_text_block_format_t& f = b.format;
    const auto usable = [](double x) { return std::isfinite(x) && x > 0; };
    s.found = true;
    s.lines = b.lines;
    s.look = own;
    s.look.font = f.font;
    s.look.justification = f.justification;
    if (usable(f.char_size)) s.look.size = f.char_size;
    if (usable(f.aspect)) s.look.aspect = f.aspect;
    s.look.char_spacing = usable(f.char_gap) ? f.char_gap : 0.0;
    s.look.line_spacing = usable(f.line_spacing) ? f.line_spacing : 0.0;
    s.look.text_angle = std::isfinite(f.text_angle) ? f.text_angle : 0.0;
    if (f.note_color > 0) s.look.color = f.note_color;
    if (f.line_width > 0) s.look.width = f.line_width;
    s.origin[0] = f.position[0], s.origin[1] = f.position[1];
    return s;
}

unsigned int part_of(unsigned int annotation) {
    const objects::Object* o = objects::find(annotation);
    return o ? o->part : 0;
}

// ---- measuring ----

// The part whose font table the texts are measured in.
unsigned int measuring_part() {
    const Processor& p = pr();
    return p.part != 0 ? p.part : host::parts::work_part();
}

void forget_advances() {
    Processor& p = pr();
    p.ascii.fill(std::numeric_limits<double>::quiet_NaN());
    p.others.clear();
    p.zero = advance(measuring_part(), p.font, "0");
}

double advance_of(int cp) {
    Processor& p = pr();
    if (cp >= 0 && cp < 128) {
        double& a = p.ascii[static_cast<std::size_t>(cp)];
        if (std::isnan(a)) a = advance(measuring_part(), p.font, encode(cp));
        return a;
    }
    auto it = p.others.find(cp);
    if (it != p.others.end()) return it->second;
    return p.others.emplace(cp, advance(measuring_part(), p.font, encode(cp))).first->second;
}

// The cell matrix from W, H, K and the direction.
void update_cell() {
    const double c = draft_.dir[0], s = draft_.dir[1];
    const double w = draft_.char_width, h = draft_.height, k = draft_.slant;
    draft_.cell[0][0] = c * w / 64, draft_.cell[0][1] = s * w / 64;
    draft_.cell[1][0] = -s * h / 128 + c * k * h / 128;
    draft_.cell[1][1] = c * h / 128 + s * k * h / 128;
}

void set_height(double h) {
    draft_.height = h;
    draft_.char_width = draft_.factors[0] * h * pr().zero;
    update_cell();
}

void along(double p[2], double d) { p[0] += d * draft_.dir[0], p[1] += d * draft_.dir[1]; }
void across(double p[2], double d) { p[0] -= d * draft_.dir[1], p[1] += d * draft_.dir[0]; }

bool drawable(const Token& t) {
    switch (t.cls) {
        case TC_CHARACTER:
        case TC_SPACE:
        case TC_TAB:
        case TC_RAISED:
        case TC_LOWERED: return true;
        case TC_ESCAPE: return t.kind == 4;
        case TC_CONTROL_END: return t.control == kAsIs;
        default: return false;
    }
}

// The width of a token with the factors a1 and a2.
double width_of(const Token& t, double a1, double a2) {
    if (!drawable(t)) return 0;
    const std::string_view s = pr().chars[static_cast<std::size_t>(t.text)];
    double h = draft_.height;
    auto one = [&](int cp) { return a1 * h * advance_of(cp) + a2 * draft_.spacing; };
    auto run = [&](int from, int to) {
        double w = 0;
        for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to);) {
            const auto [cp, n] = decode(s, i);
            w += one(cp);
            i += static_cast<std::size_t>(n);
        }
        return w;
    };
    switch (t.cls) {
        case TC_TAB: return one(' ');
        case TC_ESCAPE: {
            const int e = s[static_cast<std::size_t>(t.start) + 1];
            return one(e >= 'a' && e <= 'm' ? kSymbols[e - 'a'] : e);
        }
        case TC_RAISED:
        case TC_LOWERED: h /= 2; return run(t.pstart, t.pend);
        case TC_CONTROL_END: return run(t.estart, t.eend);
        default: return one(decode(s, static_cast<std::size_t>(t.start)).first);
    }
}

// ---- parameters ----

std::string_view params_of(const Token& control_rest) {
    return std::string_view(pr().chars[static_cast<std::size_t>(control_rest.text)])
        .substr(static_cast<std::size_t>(control_rest.pstart),
                static_cast<std::size_t>(control_rest.pend - control_rest.pstart));
}

bool number_of(std::string_view s, double& out) {
    const std::string text(s);
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    while (end && *end == ' ') ++end;
    if (!end || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The integer value of parameters: a number, the code of one character, 0
// for none; false for anything else.
bool integer_of(std::string_view s, int& out) {
    double v = 0;
    if (s.empty()) out = 0;
    else if (number_of(s, v) && std::fabs(v) < 2e9) out = static_cast<int>(v);
    else if (decode(s, 0).second == static_cast<int>(s.size())) out = decode(s, 0).first;
    else return false;
    return true;
}

bool takes_factor(int code) {
    switch (code) {
        case kCharSize:
        case kSpacing:
        case kBaseOffset:
        case kHeight:
        case kExpansion:
        case kBox:
        case kSize: return true;
        default: return false;
    }
}

// The factor the control reads from its parameters (1 for none, and for a
// control that reads no factor); false for parameters that are no usable
// factor.
bool factor_of(int code, std::string_view params, double& f) {
    f = 1;
    if (!takes_factor(code) || params.empty()) return true;
    if (!number_of(params, f)) return false;
    if (code == kBaseOffset) return true;
    if (code == kSpacing) return f >= 0;
    return f > 0;
}

// ---- stepping ----

void show_token() {
    Processor& p = pr();
    const Place& pl = p.pl;
    const TEXT_p_t tt = p.texts[static_cast<std::size_t>(pl.cur.text)];
    draft_.token_class = pl.cur.cls;
    draft_.control = pl.cur.control;
    draft_.escape_kind = pl.cur.kind;
    draft_.token = TEXT_cursor_t{tt, pl.cur.start};
    draft_.next = TEXT_cursor_t{p.texts[static_cast<std::size_t>(pl.text)], pl.at};
    mdpcom_.depth = pl.depth;
    mdpcom_.mode = pl.mode;
}

// The rest of the control whose letter ends at `from`: its parameters up
// to and past `>`, a raised or lowered run, a paired tag to and past its
// closing tag (class 1 when another letter closes it). cls 0: nothing (the
// text ends right after the letter).
Token rest_of_control(int text, int from, int code, int letter) {
    const std::string_view s = pr().chars[static_cast<std::size_t>(text)];
    const auto size = static_cast<int>(s.size());
    Token r;
    r.text = text, r.start = from, r.control = code;
    if (from >= size) return r;
    auto past = [&](int i, char c) {
        const std::size_t at = s.find(c, static_cast<std::size_t>(i));
        return at == std::string_view::npos ? size : static_cast<int>(at);
    };
    const int close = past(from, '>');
    r.pstart = from, r.pend = close;
    r.end = std::min(size, close + 1);
    r.cls = code == kRaised ? TC_RAISED : code == kLowered ? TC_LOWERED : TC_CONTROL_END;
    if (code != kHidden && code != kAsIs) return r;
    // A paired tag: the enclosed text up to the next `<`, then the closing
    // tag of the same letter.
    r.estart = r.eend = r.end;
    if (r.end >= size) return r;
    const int open = past(r.end, '<');
    r.eend = open;
    if (open + 1 >= size) {
        r.end = size;
        return r;
    }
    const auto [closing, n] = decode(s, static_cast<std::size_t>(open) + 1);
    if (control_of(closing) != control_of(letter)) {
        r.cls = TC_ERROR;
        r.control = 0;
        r.end = open + 1 + n;
        return r;
    }
    r.end = std::min(size, past(open + 1 + n, '>') + 1);
    return r;
}

// The token at the place, the place moved past it.
Token next_token(Place& pl) {
    Processor& p = pr();
    const auto n = static_cast<int>(p.chars.size());
    Token t;
    if (pl.follow.cls != 0) {
        t = pl.follow;
        pl.follow = Token{};
        pl.at = t.end;
        return t;
    }
    if (pl.text >= n) {
        t.cls = TC_END_OF_TEXT;
        t.text = n - 1;
        t.start = t.end = static_cast<int>(p.chars.back().size());
        return t;
    }
    const std::string_view s = p.chars[static_cast<std::size_t>(pl.text)];
    const auto size = static_cast<int>(s.size());
    t.text = pl.text, t.start = pl.at;
    if (pl.at >= size) {
        t.end = size;
        if (pl.text + 1 >= n) {
            t.cls = TC_END_OF_TEXT;
            return t;
        }
        // The end of one of the walk's texts ends a line; the next follows.
        t.cls = TC_END_OF_LINE;
        ++pl.text, pl.at = 0, pl.depth = 0;
        return t;
    }
    const auto [c, len] = decode(s, static_cast<std::size_t>(pl.at));
    t.end = pl.at + len;
    auto second = [&]() -> std::pair<int, int> {
        if (t.end >= size) return {0, 0};
        return decode(s, static_cast<std::size_t>(t.end));
    };
    if (c == 3 || c == '\n' || c == '\r') {
        t.cls = TC_END_OF_LINE;
    } else if (c == '$') {
        const auto [e, elen] = second();
        t.end += elen;
        t.kind = escape_kind(e);
        t.cls = t.kind != 0 ? TC_ESCAPE : TC_ERROR;
    } else if (c == '<') {
        const auto [letter, llen] = second();
        t.end += llen;
        const int code = control_of(letter);
        if (code == 0 || (is_group(code) && pl.depth >= kMaxDepth)) {
            t.cls = TC_ERROR;
        } else {
            t.cls = TC_CONTROL;
            t.control = code;
            if (is_group(code)) pl.groups[static_cast<std::size_t>(pl.depth++)] = code;
            else pl.follow = rest_of_control(pl.text, t.end, code, letter);
        }
    } else if (c == '!' && pl.depth > 0) {
        t.cls = TC_SEPARATOR;
    } else if (c == '>' && pl.depth > 0) {
        t.cls = TC_CONTROL_END;
        t.control = pl.groups[static_cast<std::size_t>(--pl.depth)];
    } else {
        t.cls = c == ' ' ? TC_SPACE : c == '\t' ? TC_TAB : TC_CHARACTER;
    }
    pl.at = t.end;
    return t;
}

void apply_pending(const Pending& pending);

// A size waiting for the current token applies before the token is used.
void settle() {
    Place& pl = pr().pl;
    if (!pl.pending.active || !pl.pending.reached) return;
    const Pending waiting = pl.pending;
    pl.pending = Pending{};
    apply_pending(waiting);
}

// One step: the current token is left (drawn when it was not), the next
// becomes current, and a control waiting for it applies (an offset at
// once, a size when the token is used).
void step() {
    Processor& p = pr();
    Place& pl = p.pl;
    if (pl.cur.cls == TC_END_OF_TEXT) return;
    p.kept.push_back({pl.text, pl.at, pl});
    if (drawable(pl.cur) && !pl.drawn) {
        settle();
        along(draft_.pen, width_of(pl.cur, draft_.factors[0], draft_.factors[1]));
    }
    if (pl.cur.cls == TC_RAISED || pl.cur.cls == TC_LOWERED) pl.mode = 0;
    pl.cur = next_token(pl);
    pl.drawn = !drawable(pl.cur);
    pl.performed = false;
    if (pl.pending.active && !pl.pending.reached &&
        (pl.cur.text > pl.pending.text || (pl.cur.text == pl.pending.text && pl.cur.start >= pl.pending.at))) {
        pl.pending.reached = true;
        if (pl.pending.control == kBaseOffset) settle();
    }
    show_token();
}

// ---- controls ----

void apply_pending(const Pending& w) {
    Processor& p = pr();
    switch (w.control) {
        case kCharSize: set_height(w.factor * draft_.char_size); break;
        case kHeight: {
            const double h = w.factor * draft_.char_size;
            // As wide as before: the width factor takes the change.
            if (h > 0) draft_.factors[0] *= draft_.height / h;
            set_height(h);
            break;
        }
        case kExpansion:
            draft_.factors[0] = p.start.aspect;
            set_height(w.factor * draft_.char_size);
            break;
        case kSize: set_height(w.factor * draft_.height); break;
        case kBaseOffset: {
            const double b = w.factor * draft_.height;
            across(draft_.pen, b - draft_.base);
            draft_.base = b;
            break;
        }
        case kFont:
            p.font = static_cast<int>(w.factor);
            draft_.font = p.font;
            forget_advances();
            set_height(draft_.height);
            break;
        default: break;
    }
}

// The frame tags that open and close a frame.
constexpr int kFrameOpen = 70;
constexpr int kFrameClose = 90;

void switch_control(int code, double f) {
    switch (code) {
        case kOverline:
            dmcdft_.overline_open = !dmcdft_.overline_open;
            if (dmcdft_.overline_open) dmcdft_.overline_at[0] = draft_.pen[0], dmcdft_.overline_at[1] = draft_.pen[1];
            break;
        case kUnderline:
            dmcdft_.underline_open = !dmcdft_.underline_open;
            if (dmcdft_.underline_open)
                dmcdft_.underline_at[0] = draft_.pen[0], dmcdft_.underline_at[1] = draft_.pen[1];
            break;
        case kSpacing: draft_.spacing = f * draft_.spacing0; break;
        case kDivider:
            // The anchor is where the divided run starts: a divider after
            // the first leaves it.
            if (dmcdft_.divider_state == 0)
                dmcdft_.divider_anchor[0] = draft_.pen[0], dmcdft_.divider_anchor[1] = draft_.pen[1];
            dmcdft_.divider_state = 1;
            break;
        default: break;
    }
}

bool is_switch(int code) { return code == kOverline || code == kUnderline || code == kSpacing || code == kDivider; }

// The divider line of a divider control at the pen: H high from G above
// the pen (the line's own baseline, a divider reads no factor).
void draw_divider() {
    DividerLine d;
    d.start[0] = draft_.pen[0], d.start[1] = draft_.pen[1];
    across(d.start, draft_.offset);
    d.end[0] = d.start[0], d.end[1] = d.start[1];
    across(d.end, draft_.height);
    pr().dividers.push_back(d);
}

// A divider control carried out in full: the first of a divided run (the
// state clear) switches the state on with the anchor at the pen, draws its
// line there and leaves half a character width after it; every later one
// stands in the middle of a gap one character width W wide.
void divide() {
    const double half = draft_.char_width * 0.5;
    if (dmcdft_.divider_state == 0) {
        switch_control(kDivider, 1);
        draw_divider();
        along(draft_.pen, half);
        return;
    }
    along(draft_.pen, half);
    draw_divider();
    along(draft_.pen, half);
}

// Carries out the current control (a control token whose rest is known);
// `switch_only`: a divider only switches its state (tc130).
void perform(bool switch_only = false) {
    Processor& p = pr();
    Place& pl = p.pl;
    if (pl.cur.cls != TC_CONTROL) return fault();
    if (pl.performed) return;
    settle();
    const int code = pl.cur.control;
    const std::string_view params = pl.follow.cls != 0 ? params_of(pl.follow) : std::string_view();
    double f = 1;
    if (!factor_of(code, params, f)) return fault();
    int n = 0;
    if ((code == kFrameTag || code == kFont) && !integer_of(params, n)) return fault();
    if (code == kFont) {
        const unsigned int table = host::tabnot::font_table_of(measuring_part());
        if (n < 0 || n >= std::max(1, host::tabnot::font_count(table))) return fault();
        f = n;
    }
    pl.performed = true;
    if (code == kDivider && !switch_only) return divide();
    if (is_switch(code)) return switch_control(code, f);
    switch (code) {
        case kRaised:
        case kLowered: pl.mode = code; break;
        case kFrameTag:
            if (n == kFrameOpen) dmcdft_.framed = 1;
            // A frame's closing tag ends its divided run.
            if (n == kFrameClose) dmcdft_.divider_state = 0;
            break;
        case kBox: along(draft_.pen, f * draft_.char_width); break;
        case kDiameter:
            along(draft_.pen, draft_.factors[0] * draft_.height * advance_of(kDiameterSign) +
                                  draft_.factors[1] * draft_.spacing);
            break;
        case kCharSize:
        case kHeight:
        case kExpansion:
        case kSize:
        case kBaseOffset:
        case kFont: {
            const Token& rest = pl.follow;
            pl.pending = Pending{true, false, code, f, pl.cur.text, rest.cls != 0 ? rest.end : pl.cur.end};
            break;
        }
        default: break;
    }
    mdpcom_.mode = pl.mode;
}

bool walking() { return pr().walking && !pr().chars.empty(); }

}  // namespace

const std::vector<DividerLine>& walk_dividers() { return pr().dividers; }
}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

// ---- the processor ----

void tc100_(void) {
    HOST_ENTRY();
    han::Processor& p = han::pr();
    if (p.stage < han::kLoaded) return han::fault();
    const han::Loaded& l = p.loaded;
    const double c = l.look.size;
    draft_.char_size = c;
    draft_.height = c;
    draft_.spacing0 = draft_.spacing = l.look.char_spacing * c;
    draft_.factors[0] = l.look.aspect;
    draft_.factors[1] = 1;
    draft_.factors[2] = 1 + l.look.line_spacing;
    draft_.stacking0 = draft_.stacking = draft_.factors[2] * c;
    draft_.offset = c / 8;
    draft_.base = 0;
    draft_.slant = 0;
    draft_.dir[0] = std::cos(l.look.text_angle), draft_.dir[1] = std::sin(l.look.text_angle);
    draft_.extent = l.extent;
    draft_.line_length = 0;
    draft_.control_value = 1;
    draft_.scale = 1;
    draft_.setting = l.look.line_spacing;
    draft_.state = l.look.font;
    draft_.font = l.look.font;
    draft_.justification = l.look.justification;
    draft_.text_kind = l.kind;
    dmcdft_.scale_value = 1;
    dmcdft_.layout = 0;
    dmcdft_.divider_state = 0;
    dmcdft_.framed = 0;
    dmcdft_.overline_open = dmcdft_.underline_open = 0;
    mdpcom_.mode = mdpcom_.depth = 0;
    p.walking = false;
    p.stage = han::kStarted;
}

void tc111(const TC_display_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the display data");
    han::Processor& p = han::pr();
    if (p.stage < han::kStarted || data->initialised != 1 || dmcdft_.display != 1) return han::fault();
    p.part = data->part;
    p.stage = han::kDisplayed;
}

void tc101_(void) {
    HOST_ENTRY();
    han::Processor& p = han::pr();
    if (p.stage < han::kDisplayed) return han::fault();
    p.font = p.loaded.look.font;
    han::forget_advances();
    draft_.height = draft_.char_size;
    draft_.spacing = draft_.spacing0;
    draft_.stacking = draft_.stacking0;
    draft_.base = 0;
    draft_.scale = 1;
    dmcdft_.scale_value = 1;
    han::set_height(draft_.char_size);
    p.start = han::LineStart{draft_.height, draft_.char_width, draft_.factors[0], draft_.spacing, p.font};
    p.stage = han::kSetUp;
}

void tc118(void) {
    HOST_ENTRY();
    if (han::pr().stage < han::kStarted) return han::fault();
    draft_.pen[0] = draft_.origin[0], draft_.pen[1] = draft_.origin[1];
}

void TC__init_text(int n, const TEXT_p_t* texts) {
    auto call = HOST_ENTRY(n, texts);
    call.need(texts, "the texts");
    han::Processor& p = han::pr();
    if (n < 1 || p.stage < han::kSetUp) return han::fault();
    std::vector<std::string> chars;
    chars.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string_view s;
        if (texts[i] && !host::text::characters(texts[i], s))
            call.fail(HOST_ERR_BAD_BLOCK, "text %d is no text object", i + 1);
        chars.emplace_back(s);
    }
    p.texts.assign(texts, texts + n);
    p.chars = std::move(chars);
    p.pl = han::Place{};
    p.kept.clear();
    p.dividers.clear();
    p.walking = true;
    draft_.error = 0;
    han::show_token();
}

void tc110(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    han::step();
}

void tc124(const double* a1, const double* a2, double* width) {
    auto call = HOST_ENTRY(a1, a2, width);
    call.need(a1, "the first factor"), call.need(a2, "the second factor"), call.need(width, "the width output");
    if (!han::walking()) {
        *width = 0;
        return han::fault();
    }
    han::settle();
    *width = han::width_of(han::pr().pl.cur, *a1, *a2);
}

void tc125(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    han::Place& pl = han::pr().pl;
    if (pl.drawn) return;
    han::settle();
    han::along(draft_.pen, han::width_of(pl.cur, draft_.factors[0], draft_.factors[1]));
    pl.drawn = true;
}

void tc126(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    han::Place& pl = han::pr().pl;
    if (pl.cur.cls != TC_ESCAPE) return han::fault();
    if (pl.performed) return;
    han::settle();
    pl.performed = true;
    if (pl.cur.kind != 3) return;
    const char e = han::pr().chars[static_cast<std::size_t>(pl.cur.text)][static_cast<std::size_t>(pl.cur.start) + 1];
    static constexpr double kQuarters[4] = {0.25, 0.5, 1, 2};
    han::along(draft_.pen, kQuarters[e - 'n'] * draft_.char_width);
}

void tc127(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    const han::Place& pl = han::pr().pl;
    if (pl.cur.cls != TC_CONTROL) return han::fault();
    han::settle();
    double f = 1;
    if (!han::factor_of(pl.cur.control, pl.follow.cls != 0 ? han::params_of(pl.follow) : std::string_view(), f))
        return han::fault();
    draft_.control_value = f;
}

void TC_perform_control_char_fun(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    han::perform();
}

void tc130(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    const han::Place& pl = han::pr().pl;
    if (pl.cur.cls != TC_CONTROL || !han::is_switch(pl.cur.control)) return han::fault();
    han::perform(true);
}

void tc185(void) {
    HOST_ENTRY();
    if (!han::walking()) return han::fault();
    const han::Place& pl = han::pr().pl;
    if (pl.cur.cls != TC_CONTROL || pl.cur.control != han::kDivider || dmcdft_.divider_state == 0)
        return han::fault();
    han::settle();
    han::draw_divider();
}

int TC_conv_to_int(void) {
    HOST_ENTRY();
    if (!han::walking()) {
        han::fault();
        return 0;
    }
    const han::Place& pl = han::pr().pl;
    int n = 0;
    if (pl.cur.cls != TC_CONTROL_END || !han::integer_of(han::params_of(pl.cur), n)) {
        han::fault();
        return 0;
    }
    return n;
}

void TC_set_current_text(const TEXT_cursor_t* place) {
    auto call = HOST_ENTRY(place);
    call.need(place, "the place");
    han::Processor& p = han::pr();
    if (!han::walking()) return han::fault();
    int text = -1;
    for (int i = p.pl.text < static_cast<int>(p.texts.size()) ? p.pl.text : static_cast<int>(p.texts.size()) - 1;
         i >= 0; --i)
        if (p.texts[static_cast<std::size_t>(i)] == place->text) {
            text = i;
            break;
        }
    const auto at = std::lower_bound(p.kept.begin(), p.kept.end(), std::pair{text, place->offset},
                                     [](const han::Kept& k, std::pair<int, int> v) {
                                         return k.text < v.first || (k.text == v.first && k.start < v.second);
                                     });
    if (text < 0 || at == p.kept.end() || at->text != text || at->start != place->offset) return han::fault();
    p.pl = at->before;
    p.pl.drawn = true;  // the token before was passed once already
    p.kept.erase(at, p.kept.end());
    han::show_token();
}

void TC_process_end_of_text(void) {
    HOST_ENTRY();
    han::Processor& p = han::pr();
    if (p.stage < han::kSetUp) return han::fault();
    han::across(draft_.pen, -draft_.base);
    draft_.base = 0;
    draft_.scale = 1;
    dmcdft_.scale_value = 1;
    draft_.factors[0] = p.start.aspect;
    draft_.spacing = p.start.spacing;
    if (p.font != p.start.font) {
        p.font = p.start.font;
        draft_.font = p.font;
        han::forget_advances();
    }
    han::set_height(p.start.height);
    dmcdft_.overline_open = dmcdft_.underline_open = 0;
    p.pl.pending = han::Pending{};
    p.pl.mode = 0;
    mdpcom_.mode = 0;
}

int TC_move_coordinate(int line, int n, const TEXT_p_t* texts, const double* lengths, int* chosen) {
    auto call = HOST_ENTRY(line, n, texts, chosen);
    call.need(texts, "the texts"), call.need(lengths, "the lengths"), call.need(chosen, "the chosen output");
    if (line < 1 || line > n) return 2;
    const double length = lengths[line - 1];
    const int j = draft_.justification;
    const double share = j == 2 ? 0.5 : j == 3 ? 1.0 : 0.0;
    draft_.pen[0] = draft_.origin[0], draft_.pen[1] = draft_.origin[1];
    han::across(draft_.pen, -(line - 1) * draft_.stacking);
    han::along(draft_.pen, share * (draft_.extent - length * draft_.char_size / 64));
    draft_.line_length = length;
    *chosen = line - 1;
    return 0;
}

void tc163_(const double* factor) {
    auto call = HOST_ENTRY(factor);
    call.need(factor, "the factor");
    const double f = *factor;
    if (han::pr().stage < han::kSetUp || !std::isfinite(f) || f <= 0) return han::fault();
    draft_.scale *= f;
    dmcdft_.scale_value = draft_.scale;
    draft_.height *= f;
    draft_.char_width *= f;
    han::update_cell();
}

void tc166(const double* distance) {
    auto call = HOST_ENTRY(distance);
    call.need(distance, "the distance");
    if (han::pr().stage < han::kSetUp || !std::isfinite(*distance)) return han::fault();
    han::across(draft_.pen, *distance * draft_.scale);
}

void tc167(double point[2], const double* distance) {
    auto call = HOST_ENTRY(point, distance);
    call.need(point, "the point"), call.need(distance, "the distance");
    if (!std::isfinite(*distance)) return han::fault();
    han::along(point, *distance);
}

void tc169(double point[2], const double* distance) {
    auto call = HOST_ENTRY(point, distance);
    call.need(point, "the point"), call.need(distance, "the distance");
    if (!std::isfinite(*distance)) return han::fault();
    han::across(point, *distance);
}

// ---- loading an annotation's text ----

void du182_(const int* selector, int* kind) {
    auto call = HOST_ENTRY(selector, kind);
    call.need(selector, "the selector"), call.need(kind, "the kind output");
    *kind = *selector >= 1 && *selector <= ANN_TEXT_BLOCK_KINDS ? *selector : 0;
}

void du139_(const int* record, const int* selector) {
    auto call = HOST_ENTRY(record, selector);
    call.need(record, "the text source record"), call.need(selector, "the selector");
    const auto annotation = static_cast<unsigned int>(record[0]);
    const int index = record[4];
    const han::TextAnnotationView v = han::require_text_annotation(call, annotation);
    const han::Source s = han::source_of(annotation, v, index);
    if (!s.found) return han::fault();
    han::Loaded l;
    l.annotation = annotation;
    l.part = han::part_of(annotation);
    l.index = index;
    l.subtype = v.subtype;
    l.kind = *selector >= 1 && *selector <= ANN_TEXT_BLOCK_KINDS ? *selector : 0;
    l.look = s.look;
    l.origin[0] = s.origin[0], l.origin[1] = s.origin[1];
    l.extent = han::measure(l.part, s.lines, han::lettering_of(s.look)).width;
    const double c = l.look.size;
    draft_.char_size = c;
    draft_.origin[0] = l.origin[0], draft_.origin[1] = l.origin[1];
    draft_.extent = l.extent;
    draft_.factors[0] = l.look.aspect;
    draft_.factors[1] = 1;
    draft_.factors[2] = 1 + l.look.line_spacing;
    draft_.stacking0 = draft_.factors[2] * c;
    draft_.offset = c / 8;
    draft_.slant = 0;
    draft_.dir[0] = std::cos(l.look.text_angle), draft_.dir[1] = std::sin(l.look.text_angle);
    draft_.state = l.look.font;
    draft_.setting = l.look.line_spacing;
    draft_.text_kind = l.kind;
    draft_.justification = l.look.justification;
    draft_.font = l.look.font;
    draft_.error = 0;
    dmcfww_ = DMCFWW_block_t{l.look.font,   l.look.color,        l.look.width,       l.look.size,
                             l.look.aspect, l.look.char_spacing, l.look.line_spacing};
    dimswa_.text_type = l.kind;
    dimswa_.lettering_group = v.subtype == ANN_SUBTYPE_GDT ? 2 : 3;
    mdpcom_.ident[0] = record[0], mdpcom_.ident[1] = *selector, mdpcom_.ident[2] = index;
    dmcdft_.divider_length = c;
    dmcdft_.frame_kind = v.subtype == ANN_SUBTYPE_GDT ? 0 : -1;
    han::Processor& p = han::pr();
    p.loaded = l;
    p.walking = false;
    p.stage = han::kLoaded;
}

void ANN_TEXT_ask_just(unsigned int annotation, int index, int* justification) {
    auto call = HOST_ENTRY(annotation, index, justification);
    call.need(justification, "the justification output");
    const han::Source s = han::source_of(annotation, han::require_text_annotation(call, annotation), index);
    if (!s.found) call.fail(HOST_ERR_BAD_ARGUMENT, "annotation %u has no text %d", annotation, index);
    *justification = s.look.justification;
}

void ANN_TEXT_ask_font(unsigned int annotation, int index, int* font) {
    auto call = HOST_ENTRY(annotation, index, font);
    call.need(font, "the font output");
    const han::Source s = han::source_of(annotation, han::require_text_annotation(call, annotation), index);
    if (!s.found) call.fail(HOST_ERR_BAD_ARGUMENT, "annotation %u has no text %d", annotation, index);
    *font = s.look.font;
}

void ANN_TEXT_ask_line_count(unsigned int annotation, int index, int* count) {
    auto call = HOST_ENTRY(annotation, index, count);
    call.need(count, "the count output");
    const han::Source s = han::source_of(annotation, han::require_text_annotation(call, annotation), index);
    *count = static_cast<int>(s.lines.size());
}

int ANN_TEXT_ask_text_data(unsigned int annotation, int index, int line, TEXT_p_t* text, double* length) {
    auto call = HOST_ENTRY(annotation, index, line, text);
    call.need(text, "the text output"), call.need(length, "the length output");
    *text = nullptr;
    *length = 0;
    const han::Source s = han::source_of(annotation, han::require_text_annotation(call, annotation), index);
    const int l = line == 0 ? 1 : line;
    if (!s.found || l < 1 || static_cast<std::size_t>(l) > s.lines.size()) return 2;
    const std::string& chars = s.lines[static_cast<std::size_t>(l - 1)];
    const double width = han::measure(han::part_of(annotation), {chars}, han::lettering_of(s.look)).width;
    const double n = width * 64 / s.look.size;
    *text = TEXT_create_string(chars.c_str());
    *length = n;
    return 0;
}

}  // extern "C"

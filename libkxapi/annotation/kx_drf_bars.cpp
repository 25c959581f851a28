// The line work inside an annotation's text: the over- and underlines and
// the bars of structured groups on one text line, and the divider lines of
// a framed or divided text, as the drafting text processor lays the line
// out.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_groups.h"
#include "libkxapi/annotation/kx_drf_markup.h"
#include "libkxapi/annotation/kx_drf_text_walk.h"
#include "libkxapi/core/frame.h"

#include "host/base/services/text.h"

namespace kx::drf {
namespace {

// Bar types.
constexpr int kUnderlineBar = 1;
constexpr int kOverlineBar = 2;
constexpr int kGroupBar = 3;

// Control codes the walks read.
constexpr int kOverline = 1;
constexpr int kRaised = 7;
constexpr int kLowered = 8;
constexpr int kGroupT = 16;
constexpr int kUnderline = 17;
constexpr int kFrameTag = 19;
constexpr int kDivider = 20;
// Frame tag values that close a frame's box: 80 its top line ('P'), 90 its
// bottom and top lines ('Z').
constexpr int kFrameTop = 80;
constexpr int kFrameClose = 90;
// Frame kinds whose top line starts at the divider anchor.
bool top_from_anchor(int frame_kind) { return frame_kind == -1 || frame_kind == 1 || frame_kind == 2; }
// The text kind whose first compartment holds a symbol set wider.
constexpr int kSymbolTextKind = 15;
constexpr double kSymbolWidening = 0.55;

// Answers of the queries beside the host's codes.
constexpr int kUnanswered = 2;  // bad markup, or more bars than the arrays hold
constexpr int kNoLine = -1;
constexpr int kLineNotPlaced = -2;

// A walk step that found nothing yet.
constexpr int kGoOn = 1;

void along(double point[2], double d) { tc167(point, &d); }
void across(double point[2], double d) { tc169(point, &d); }
void copy_point(double to[2], const double from[2]) {
    to[0] = from[0];
    to[1] = from[1];
}

// The number of characters of the line before the cursor, as the host
// extracts them.
int characters_before(TEXT_p_t line, const TEXT_cursor_t& at) {
    const TEXT_cursor_t from{line, 0};
    const TEXT_cursor_t to{line, at.text == line ? at.offset : 0};
    const line_text piece(TEXT_extract_between(&from, &to));
    std::string bytes(static_cast<std::size_t>(TEXT_strlen(piece.get())) + 1, '\0');
    TEXT_strcpy(bytes.data(), piece.get());
    bytes.pop_back();
    return character_count(bytes);
}

// The line's choice as the bar and divider queries answer it.
int choice_status(LineChoice choice) {
    switch (choice) {
        case LineChoice::Chosen: return 0;
        case LineChoice::NoSuchLine: return kNoLine;
        case LineChoice::BadJustification:
        case LineChoice::NotPlaced: break;
    }
    return kLineNotPlaced;
}

// Plain text from the current token up to the next escape, control or end.
void pass_text_run() {
    int token_class;
    do {
        tc125();
        tc110();
        token_class = draft_.token_class;
    } while (draft_.error == 0 && token_class > TC_END_OF_LINE && token_class != TC_ESCAPE &&
             token_class != TC_CONTROL);
}

// An escape performed, drawn and stepped past.
void pass_escape() {
    tc126();
    tc125();
    if (draft_.error == 0) tc110();
}

// After a control: its rest is stepped past, and the raised or lowered run
// after controls 7 and 8.
void pass_control_rest(int control) {
    if (draft_.token_class == TC_CONTROL_END) tc110();
    if (control == kRaised || control == kLowered) tc110();
}

// The token loop both walks share: from the line's first token, plain text
// and escapes are stepped past, a control goes to walk.control(), the end
// of the text or the line to walk.line_end(end_of_text); walk.counted()
// may end the walk after a step.
template <class Walk>
int walk_tokens(TEXT_p_t line, Walk& walk) {
    TC__init_text(1, &line);
    tc110();
    for (;;) {
        if (draft_.error != 0) return kWalkMarkupError;
        int st = kGoOn;
        switch (draft_.token_class) {
            case TC_ERROR:
                tc110();
                return kWalkMarkupError;
            case TC_END_OF_TEXT:
            case TC_END_OF_LINE: return walk.line_end(draft_.token_class == TC_END_OF_TEXT);
            case TC_ESCAPE: pass_escape(); break;
            case TC_CONTROL: st = walk.control(); break;
            default: pass_text_run(); break;
        }
        if (st != kGoOn) return st;
        if (walk.counted()) return kWalkDone;
    }
}

// ---- bars ----

struct BarList {
    int count = 0;
    std::array<int, KX_DRF_TEXT_BARS_MAX> types{};
    std::array<std::array<int, 2>, KX_DRF_TEXT_BARS_MAX> ranges{};
    double ends[KX_DRF_TEXT_BARS_MAX][4] = {};
};

class BarWalk {
public:
    BarWalk(TEXT_p_t line, BarList& bars) : line_(line), bars_(bars) {}

    int run() { return walk_tokens(line_, *this); }

private:
    template <class Walk>
    friend int walk_tokens(TEXT_p_t, Walk&);
    static bool counted() { return false; }
    int control() {
        const int code = draft_.control;
        if (code == kOverline || code == kUnderline) {
            const bool over = code == kOverline;
            const int open = over ? dmcdft_.overline_open : dmcdft_.underline_open;
            if (!open) {
                tc130();
                tc110();
                pass_control_rest(code);
                // The bar starts at the first character after its switch.
                (over ? first_over_ : first_under_) = characters_before(line_, draft_.token);
                return kGoOn;
            }
            if (int st = close(over, characters_before(line_, draft_.token) - 1)) return st;
            tc130();
            tc110();
            pass_control_rest(code);
            return kGoOn;
        }
        const int group = group_of_control(code);
        if (group >= 0) {
            int st;
            int written = 0;
            if (code == kGroupT) {
                st = bar_t_group(bars_.count, bars_.ends, &written, KX_DRF_TEXT_BARS_MAX);
            } else {
                if (bars_.count >= KX_DRF_TEXT_BARS_MAX) return kWalkMarkupError;
                st = group == 0   ? bar_q_group(bars_.count, bars_.ends, KX_DRF_TEXT_BARS_MAX)
                     : group == 1 ? bar_r_group(bars_.count, bars_.ends, KX_DRF_TEXT_BARS_MAX)
                                  : bar_v_group(bars_.count, bars_.ends, KX_DRF_TEXT_BARS_MAX);
                written = st == kWalkDone ? 1 : 0;
            }
            // The bars a T group wrote before it failed stay found.
            for (int i = 0; i < written; ++i) {
                const auto at = static_cast<std::size_t>(bars_.count++);
                bars_.types[at] = kGroupBar;
                bars_.ranges[at] = {0, 0};
            }
            if (st != kWalkDone) return st;
            pass_control_rest(code);
            return kGoOn;
        }
        TC_perform_control_char_fun();
        tc110();
        pass_control_rest(code);
        return kGoOn;
    }

    // Closes the open over- or underline on the pen: its bar from where it
    // opened to the pen less one spacing, raised over the text (an
    // overline) or lowered under it (an underline), across the slanted
    // text's cell.
    int close(bool over, int last) {
        if (bars_.count >= KX_DRF_TEXT_BARS_MAX) return kWalkMarkupError;
        const double h = draft_.height, g = draft_.offset, k = draft_.slant;
        const double c = draft_.dir[0], s = draft_.dir[1];
        const double* from = over ? dmcdft_.overline_at : dmcdft_.underline_at;
        const double d = over ? h * 1.1 + g : -(h * 0.1 - g);
        const auto at = static_cast<std::size_t>(bars_.count);
        double* bar = bars_.ends[at];
        bar[0] = from[0] + d * (c * k - s);
        bar[1] = from[1] + d * (s * k + c);
        double end[2] = {bar[0], bar[1]};
        along(end, distance(from, draft_.pen) - draft_.spacing);
        bar[2] = end[0];
        bar[3] = end[1];
        int first = over ? first_over_ : first_under_;
        if (first > last) first = last;
        bars_.types[at] = over ? kOverlineBar : kUnderlineBar;
        bars_.ranges[at] = {first, last};
        ++bars_.count;
        return 0;
    }

    // The end of the text or of the line closes an open overline and then
    // an open underline at the line's last character.
    int line_end(bool end_of_text) {
        const int last = characters_before(line_, draft_.token) - 1;
        bool closed = false;
        if (dmcdft_.overline_open) {
            if (int st = close(true, last)) return st;
            closed = true;
        }
        if (dmcdft_.underline_open) {
            if (int st = close(false, last)) return st;
            closed = true;
        }
        if (end_of_text) TC_process_end_of_text();
        return closed ? kWalkDone : kWalkLineEnded;
    }

    TEXT_p_t line_;
    BarList& bars_;
    int first_over_ = 0, first_under_ = 0;
};

int find_text_bars(TEXT_p_t line, BarList& bars) { return BarWalk(line, bars).run(); }

// ---- dividers ----

struct Segment {
    double start[2] = {0, 0};
    double end[2] = {0, 0};
};

// A divider across the text at p: from G - (F - 1) x H / 2 above p, F x H
// long.
Segment divider_at(const double p[2]) {
    const double f = draft_.control_value, h = draft_.height;
    Segment s;
    copy_point(s.start, p);
    across(s.start, draft_.offset - (f - 1) * h * 0.5);
    copy_point(s.end, s.start);
    across(s.end, f * h);
    return s;
}

// The top line of a frame closed at q (the pen before its closing tag)
// whose dividers started at the anchor a.
Segment frame_top(const double a[2], const double q[2]) {
    const double f = draft_.control_value, h = draft_.height, w = draft_.char_width;
    double q0[2];
    copy_point(q0, q);
    along(q0, -w * 0.5);
    const double d = std::fabs(((f - 1) * 0.5 + 1) * h) + draft_.offset;
    Segment s;
    copy_point(s.start, a);
    double a_along = 0;
    if (dmcdft_.framed == 0 || top_from_anchor(dmcdft_.frame_kind)) {
        across(s.start, d);
    } else {
        a_along = h * f + draft_.spacing + w;
        if (draft_.text_kind == kSymbolTextKind) a_along += h * f * kSymbolWidening;
        along(s.start, a_along);
        across(s.start, d);
    }
    copy_point(s.end, q0);
    across(s.end, d);
    // A box shorter than the divider length setting is drawn that long.
    if (distance(a, q0) < dmcdft_.divider_length) {
        copy_point(s.end, s.start);
        along(s.end, dmcdft_.divider_length - a_along);
    }
    return s;
}

// The bottom line of a frame from the anchor a to q less half a width.
Segment frame_bottom(const double a[2], const double q[2]) {
    const double lift = draft_.offset - (draft_.control_value - 1) * draft_.height * 0.5;
    Segment s;
    copy_point(s.start, a);
    across(s.start, lift);
    copy_point(s.end, q);
    across(s.end, lift);
    along(s.end, -draft_.char_width * 0.5);
    return s;
}

class DividerWalk {
public:
    DividerWalk(TEXT_p_t line, int requested, Segment& found) : line_(line), requested_(requested), found_(found) {}

    int run() { return walk_tokens(line_, *this); }

private:
    template <class Walk>
    friend int walk_tokens(TEXT_p_t, Walk&);
    static int line_end(bool end_of_text) {
        if (end_of_text) TC_process_end_of_text();
        return kWalkLineEnded;
    }
    // Counted past without a segment (a frame's lines both before).
    bool counted() const { return counter_ >= requested_; }
    bool asked() const { return counter_ == requested_; }
    int answer(const Segment& s) {
        found_ = s;
        return kWalkDone;
    }

    int control() {
        tc127();
        if (draft_.error != 0) return kWalkMarkupError;
        const int code = draft_.control;
        double* pen = draft_.pen;
        const double half = draft_.char_width * 0.5;
        if (code == kDivider) {
            dmcdft_.layout = 1;
            ++counter_;
            if (dmcdft_.divider_state == 0) {
                tc130();
                tc185();
                if (asked()) return answer(divider_at(pen));
                along(pen, half);
            } else {
                along(pen, half);
                if (asked()) return answer(divider_at(pen));
                along(pen, half);
                tc130();
            }
            tc110();
            pass_control_rest(code);
            return kGoOn;
        }
        double q0[2], anchor[2];
        copy_point(q0, pen);
        copy_point(anchor, dmcdft_.divider_anchor);
        TC_perform_control_char_fun();
        tc110();
        if (code == kFrameTag && draft_.token_class == TC_CONTROL_END) {
            const int value = TC_conv_to_int();
            if (value == kFrameClose) {
                ++counter_;
                if (asked()) return answer(frame_bottom(anchor, q0));
            }
            if (value == kFrameClose || value == kFrameTop) {
                ++counter_;
                if (asked()) return answer(frame_top(anchor, q0));
            } else {
                copy_point(pen, q0);
            }
        }
        pass_control_rest(code);
        return kGoOn;
    }

    TEXT_p_t line_;
    int requested_;
    Segment& found_;
    int counter_ = 0;
};

// ---- the queries ----

int get_text_bars(const int* line, const KX_DRF_text_source_t* source, int* num_bars, int* bar_types,
                  int (*char_ranges)[2], double (*bar_ends)[4]) {
    return kx::frame(kx::no_check, [&] {
        // The render table and the display data are made only once the
        // session is known to be open.
        if (!kx::session_open()) return kx::kNotInitialized;
        if (int st = kx::check({{line, 1},
                                {source, 2},
                                {num_bars, 3},
                                {bar_types, 4},
                                {char_ranges, 5},
                                {bar_ends, 6}}))
            return st;
        *num_bars = 0;
        TextSetup setup(source->annotation, source->text_index, LineQuery::BarsAndDividers);
        if (int st = setup.made()) return st;
        if (int st = setup.load(*source)) return st;
        line_text chosen;
        if (int st = choice_status(setup.select_line(*line, *source, chosen))) return st;
        BarList bars;
        const int walked = find_text_bars(chosen.get(), bars);
        // What was found is answered also when the walk failed on.
        *num_bars = bars.count;
        for (int i = 0; i < bars.count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            bar_types[i] = bars.types[at];
            char_ranges[i][0] = bars.ranges[at][0];
            char_ranges[i][1] = bars.ranges[at][1];
            std::memcpy(bar_ends[i], bars.ends[i], sizeof bars.ends[i]);
        }
        return walked == kWalkMarkupError ? kUnanswered : 0;
    });
}

int get_symbol_divider(const int* line, const KX_DRF_text_source_t* source, const int* divider, double start[2],
                       double end[2]) {
    return kx::frame(kx::no_check, [&] {
        if (!kx::session_open()) return kx::kNotInitialized;
        if (int st = kx::check({{line, 1}, {source, 2}, {divider, 3}, {start, 4}, {end, 5}})) return st;
        TextSetup setup(source->annotation, source->text_index, LineQuery::BarsAndDividers);
        if (int st = setup.made()) return st;
        if (int st = setup.load(*source)) return st;
        line_text chosen;
        if (int st = choice_status(setup.select_line(*line, *source, chosen))) return st;
        if (*divider < 1) return 0;
        // A line of its own starts clear of any divided run.
        if (*line == 0 || *line == 1) dmcdft_.divider_state = 0;
        Segment found;
        if (DividerWalk(chosen.get(), *divider, found).run() != kWalkDone) return kUnanswered;
        copy_point(start, found.start);
        copy_point(end, found.end);
        return 0;
    });
}

}  // namespace
}  // namespace kx::drf

KXAPI int KX_DRF_get_text_bars(const int* line, const KX_DRF_text_source_t* source, int* num_bars, int* bar_types,
                               int (*char_ranges)[2], double (*bar_ends)[4]) {
    return kx::drf::get_text_bars(line, source, num_bars, bar_types, char_ranges, bar_ends);
}

KXAPI int KX_DRF_get_symbol_divider(const int* line, const KX_DRF_text_source_t* source, const int* divider,
                                    double start[2], double end[2]) {
    return kx::drf::get_symbol_divider(line, source, divider, start, end);
}

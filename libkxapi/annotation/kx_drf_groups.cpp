// The substring and bar walks of the structured groups of annotation text.
//
// One walker serves all eight walks: the group decides the pen's moves at
// the group's entry, its separator and its end; a substring walk numbers
// and measures, a bar walk writes bars. The moves read the text state in
// draft_ at the moment they are made (a scale changes H and W for the moves
// after it).
#include "libkxapi/annotation/kx_drf_groups.h"

#include <algorithm>
#include <cmath>

#include "libkxapi/annotation/kx_drf_markup.h"

namespace kx::drf {
namespace {

enum Group { kQ = 0, kR = 1, kV = 2, kT = 3 };

// Escape kinds the groups read: a space moved over, a drawn character.
constexpr int kEscapeSpace = 3;
constexpr int kEscapeDrawn = 4;
// Controls of the groups a `T` group may hold.
constexpr int kControlV = 23;

// The `Q` group's moves: the shift of its raised first part, the step over
// the slanted bar, and the character-cell points of that bar.
constexpr double kQuarter = 0.25;
constexpr double kUnscaleQ = 1.3333333333333333;
constexpr double kBarStep = 0.7698004;
constexpr double kThird = 0.3333333333333333;
constexpr double kQBarStart[2] = {0, 31};
constexpr double kQBarEnd[2] = {55, 127};
// How far below the centre line the lower part of an `R` and a `V` group
// starts, in heights.
constexpr double kLowerR = -1.25;
constexpr double kLowerV = -1.5;

void along(double point[2], double d) { tc167(point, &d); }
void across(double point[2], double d) { tc169(point, &d); }
void shift_baseline(double d) { tc166(&d); }
void scale(double f) { tc163_(&f); }
void step() { tc110(); }
void copy_point(double to[2], const double from[2]) {
    to[0] = from[0];
    to[1] = from[1];
}

bool is_text_token(int token_class) {
    return token_class == TC_CHARACTER || token_class == TC_RAISED || token_class == TC_LOWERED ||
           token_class == TC_SPACE || token_class == TC_TAB;
}

bool nests_in_t(int control) {
    const int g = group_of_control(control);
    return g == kQ || g == kR || g == kV;
}

// Where a bar walk writes: the index of its (first) bar, the caller's end
// points, how many bars it wrote, and the index no bar may reach.
struct Bars {
    int first;
    double (*ends)[4];
    int limit = kNoBarLimit;
    int written = 0;
};

int walk_bars(int group, Bars& bars);

class GroupWalk {
public:
    GroupWalk(int group, SubstringWalk* numbering, Bars* bars)
        : group_(group), g_(kGroupScales[group]), walk_(numbering), bars_(bars) {}

    // From the group's control token to the token after its end.
    int run() {
        if (asked()) answer_delimiter(kDelimiterStart, draft_.pen);
        next_substring();
        dmcdft_.layout = 1;
        copy_point(start_, draft_.pen);
        step();
        first_ = draft_.token;
        enter();
        for (;;) {
            // A processor that flags a fault does not move on: stop there.
            if (draft_.error != 0) return kWalkMarkupError;
            const int token_class = draft_.token_class;
            if (token_class == TC_ERROR) {
                step();
            } else if (is_text_token(token_class)) {
                text_token();
            } else if (token_class == TC_ESCAPE) {
                if (int st = escape_token()) return st;
            } else if (token_class == TC_SEPARATOR) {
                separator();
                if (overflow_) return kWalkMarkupError;
            } else if (token_class == TC_CONTROL_END) {
                finish();
                return kWalkDone;
            } else if (token_class == TC_CONTROL && group_ == kT && nests_in_t(draft_.control)) {
                if (int st = nested()) return st;
            } else {
                return kWalkMarkupError;
            }
        }
    }

private:
    bool asked() const { return walk_ != nullptr && walk_->counter == walk_->requested; }
    void next_substring() {
        if (walk_) ++walk_->counter;
    }

    void answer_delimiter(int role, const double at[2]) {
        Substring& a = walk_->answer;
        a.type = kSubstringOther;
        a.length = kDelimiterLength;
        a.text = group_delimiter(group_, role);
        copy_point(a.position, at);
        std::fill(std::begin(a.sizes), std::end(a.sizes), 0.0);
    }

    // ---- the pen's moves of each group ----

    void enter() {
        const double h = draft_.height, g = draft_.offset;
        switch (group_) {
            case kQ:
                shift_baseline((walk_ ? h : h + g) * kQuarter);
                scale(g_);
                break;
            case kR:
            case kV: {
                measure_parts();
                if (group_ == kR) scale(g_);
                const double hs = draft_.height;
                shift_baseline(!walk_ && group_ == kR ? draft_.offset * 0.5 + hs : hs);
                if (upper_ < lower_) along(draft_.pen, offset_);
                rewind();
                break;
            }
            case kT: {
                const double a3 = draft_.factors[2];
                const double e = a3 > 1 ? (a3 - 1) * draft_.stacking * 0.5 / a3 : 0.0;
                lift_ = h + e;
                if (first_control() == kControlV) lift_ = 2 * h + e;
                rewind();
                shift_baseline(lift_);
                copy_point(base_, draft_.pen);
                break;
            }
        }
    }

    void separator() {
        end_run();
        if (asked()) answer_delimiter(kDelimiterSeparator, draft_.pen);
        next_substring();
        dmcdft_.layout = 1;
        double* pen = draft_.pen;
        switch (group_) {
            case kQ: {
                scale(kUnscaleQ);
                shift_baseline((draft_.height + draft_.offset) * -kQuarter);
                if (bars_) {
                    dmcdft_.display = 0;
                    double from[2], to[2];
                    cell_point(kQBarStart, from);
                    cell_point(kQBarEnd, to);
                    write_bar(from, to);
                }
                scale(g_);
                along(pen, draft_.factors[1] * draft_.spacing + draft_.factors[0] * draft_.height * kBarStep);
                across(pen, draft_.offset * kThird);
                break;
            }
            case kR:
            case kV: {
                copy_point(pen, start_);
                shift_baseline((draft_.height * 0.5 + draft_.offset) / g_);
                if (bars_) {
                    double to[2];
                    copy_point(to, pen);
                    along(to, std::max(upper_, lower_) - draft_.factors[1] * draft_.spacing);
                    write_bar(pen, to);
                }
                shift_baseline(draft_.height * (group_ == kR ? kLowerR : kLowerV) - draft_.offset);
                if (lower_ < upper_) along(pen, offset_);
                if (walk_ && group_ == kR) shift_baseline(draft_.offset * -0.5);
                break;
            }
            case kT:
                level_widths_[level_] = distance(base_, pen);
                copy_point(pen, start_);
                shift_baseline(-lift_);
                copy_point(base_, pen);
                level_ = 1;
                break;
        }
        step();
    }

    void finish() {
        end_run();
        if (chosen_.chosen) {
            Substring& a = walk_->answer;
            a.type = chosen_.type;
            a.text = walk_->text_between(chosen_.first, chosen_.end);
            a.length = character_count(a.text);
            copy_point(a.position, chosen_.position);
            fill_substring_sizes(a.position, a.sizes);
            a.sizes[1] = distance(chosen_.position, chosen_.end_pen);
        }
        dmcdft_.layout = 1;
        double* pen = draft_.pen;
        const double widest = std::max(upper_, lower_);
        switch (group_) {
            case kQ:
                scale(kUnscaleQ);
                along(pen, std::fabs(draft_.spacing) * draft_.factors[1] * kQuarter);
                across(pen, draft_.offset * -kQuarter);
                break;
            case kR:
                copy_point(pen, start_);
                along(pen, widest + draft_.factors[1] * draft_.spacing * 0.5);
                scale(1 / g_);
                break;
            case kV:
                copy_point(pen, start_);
                along(pen, widest + draft_.spacing);
                break;
            case kT:
                level_widths_[level_] = distance(base_, pen);
                copy_point(pen, start_);
                along(pen, std::max(level_widths_[0], level_widths_[1]));
                break;
        }
        if (asked()) answer_delimiter(kDelimiterEnd, pen);
        next_substring();
        step();
    }

    // ---- tokens inside the group ----

    void text_token() {
        if (!in_run_) {
            in_run_ = true;
            if (asked()) choose(kSubstringText, true);
        }
        tc125();
        if (chosen_.collecting) extend();
        step();
    }

    int escape_token() {
        const int kind = draft_.escape_kind;
        double before[2];
        copy_point(before, draft_.pen);
        tc126();
        if (kind == kEscapeSpace) {
            step();
            return kWalkDone;
        }
        if (kind != kEscapeDrawn) return kWalkMarkupError;
        end_run();
        const bool chosen = asked();
        if (chosen) {
            choose(kSubstringOther, false);
            copy_point(chosen_.position, before);
        }
        tc125();
        if (chosen) extend();
        next_substring();
        step();
        return kWalkDone;
    }

    // A group nested in a `T` group, walked the same way.
    int nested() {
        end_run();
        const int control = draft_.control;
        if (walk_) return walk_group(control, *walk_);
        Bars inner{bars_->first + bars_->written, bars_->ends, bars_->limit};
        const int st = walk_bars(group_of_control(control), inner);
        if (st == kWalkDone) ++bars_->written;
        return st;
    }

    // The substring that starts at the current token is the answer.
    void choose(int type, bool collecting) {
        chosen_.chosen = true;
        chosen_.collecting = collecting;
        chosen_.type = type;
        chosen_.first = draft_.token.offset;
        copy_point(chosen_.position, draft_.pen);
    }
    // The current token, just drawn, is the answer's last so far.
    void extend() {
        chosen_.end = draft_.next.offset;
        copy_point(chosen_.end_pen, draft_.pen);
    }
    // A separator, an escape, a nested group or the end closes a run of text.
    void end_run() {
        if (!in_run_) return;
        in_run_ = false;
        chosen_.collecting = false;
        next_substring();
    }

    // ---- looking ahead ----

    // The widths of the parts of an `R` or `V` group, from its first token
    // up to the first token that is none of its text: each text token and
    // drawn escape measured by the processor, into the upper part before
    // the separator and the lower one after it; `R` at its scale. The pen is
    // where it was before.
    void measure_parts() {
        double saved[2];
        copy_point(saved, draft_.pen);
        const double a1 = draft_.factors[0], a2 = draft_.factors[1];
        bool lower = false;
        while (draft_.error == 0) {
            const int token_class = draft_.token_class;
            const bool escape = token_class == TC_ESCAPE;
            if (token_class == TC_ERROR || (escape && draft_.escape_kind == kEscapeSpace)) {
                step();
            } else if (is_text_token(token_class) || (escape && draft_.escape_kind == kEscapeDrawn)) {
                double width = 0;
                tc124(&a1, &a2, &width);
                (lower ? lower_ : upper_) += width;
                step();
            } else if (token_class == TC_SEPARATOR) {
                lower = true;
                step();
            } else {
                break;
            }
        }
        if (group_ == kR) {
            upper_ *= g_;
            lower_ *= g_;
        }
        offset_ = std::fabs(upper_ - lower_) * 0.5;
        copy_point(draft_.pen, saved);
    }

    // The control code of the first control in a `T` group before any token
    // that is none of its text, separators and escapes; 0 when there is none.
    int first_control() {
        double saved[2];
        copy_point(saved, draft_.pen);
        int control = 0;
        while (draft_.error == 0) {
            const int token_class = draft_.token_class;
            const int kind = draft_.escape_kind;
            if (token_class == TC_CONTROL) {
                control = draft_.control;
                break;
            }
            const bool passed = token_class == TC_ERROR || is_text_token(token_class) ||
                                token_class == TC_SEPARATOR ||
                                (token_class == TC_ESCAPE && (kind == kEscapeSpace || kind == kEscapeDrawn));
            if (!passed) break;
            step();
        }
        copy_point(draft_.pen, saved);
        return control;
    }

    // Back to the group's first token, the pen where it is.
    void rewind() {
        double saved[2];
        copy_point(saved, draft_.pen);
        TC_set_current_text(&first_);
        step();
        copy_point(draft_.pen, saved);
    }

    // ---- bars ----

    // The point (u, v) of the current character cell from the pen.
    static void cell_point(const double uv[2], double out[2]) {
        for (int i = 0; i < 2; ++i)
            out[i] = draft_.pen[i] + uv[0] * draft_.cell[0][i] + uv[1] * draft_.cell[1][i];
    }
    void write_bar(const double from[2], const double to[2]) {
        if (bars_->first >= bars_->limit) {
            overflow_ = true;
            return;
        }
        double* bar = bars_->ends[bars_->first];
        bar[0] = from[0], bar[1] = from[1], bar[2] = to[0], bar[3] = to[1];
        bars_->written = 1;
    }

    int group_;
    double g_;
    SubstringWalk* walk_;
    Bars* bars_;
    bool overflow_ = false;  // a bar past the limit was not written

    double start_[2] = {0, 0};  // the pen at the group's start
    TEXT_cursor_t first_{};     // the group's first token

    bool in_run_ = false;
    struct {
        bool chosen = false, collecting = false;
        int type = 0, first = 0, end = 0;
        double position[2] = {0, 0}, end_pen[2] = {0, 0};
    } chosen_;

    double upper_ = 0, lower_ = 0, offset_ = 0;  // `R` and `V`
    double lift_ = 0;                            // `T`: its levels' lift
    double base_[2] = {0, 0};                    // `T`: the current level's start
    int level_ = 0;                              // `T`: 0 upper, 1 lower
    double level_widths_[2] = {0, 0};
};

int walk_bars(int group, Bars& bars) {
    if (group < 0) return kWalkMarkupError;
    return GroupWalk(group, nullptr, &bars).run();
}

int walk_numbered(int group, SubstringWalk& walk) { return GroupWalk(group, &walk, nullptr).run(); }

}  // namespace

int walk_q_group(SubstringWalk& walk) { return walk_numbered(kQ, walk); }
int walk_r_group(SubstringWalk& walk) { return walk_numbered(kR, walk); }
int walk_v_group(SubstringWalk& walk) { return walk_numbered(kV, walk); }
int walk_t_group(SubstringWalk& walk) { return walk_numbered(kT, walk); }

int bar_q_group(int bar, double (*ends)[4], int limit) {
    Bars b{bar, ends, limit};
    return walk_bars(kQ, b);
}
int bar_r_group(int bar, double (*ends)[4], int limit) {
    Bars b{bar, ends, limit};
    return walk_bars(kR, b);
}
int bar_v_group(int bar, double (*ends)[4], int limit) {
    Bars b{bar, ends, limit};
    return walk_bars(kV, b);
}
int bar_t_group(int bar, double (*ends)[4], int* bars, int limit) {
    Bars b{bar, ends, limit};
    const int st = walk_bars(kT, b);
    if (bars) *bars = b.written;
    return st;
}

int walk_group(int control, SubstringWalk& walk) {
    const int group = group_of_control(control);
    return group < 0 ? kWalkMarkupError : walk_numbered(group, walk);
}

}  // namespace kx::drf

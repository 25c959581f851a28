// The set-up of the drafting text processor for one text of an annotation,
// the choice of the line, and the substring walk over it.
#include "libkxapi/annotation/kx_drf_text_walk.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "libkxapi/annotation/kx_drf_groups.h"
#include "libkxapi/annotation/kx_drf_markup.h"
#include "libkxapi/annotation/kx_drf_render.h"

#include "host/apps/annotation/rendering.h"

namespace kx::drf {
namespace {

// The line-spacing allowance per character size above the first: 31/96.
constexpr double kAllowance = 0.32291666666666663;
// A line's length value N counts 64 units to a character size.
constexpr double kUnitsPerSize = 0.015625;
// A factor this close to 0 is none.
constexpr double kNoFactor = 1e-10;

// Control codes that the walk measures in its own way.
constexpr int kRaised = 7;
constexpr int kLowered = 8;
constexpr int kSizeFactor = 9;
constexpr int kSpacingFactor = 10;
constexpr int kBaselineOffset = 11;
constexpr int kHeightFactor = 12;
constexpr int kExpansion = 15;
constexpr int kFrameTag = 19;
constexpr int kBox = 21;
constexpr int kSize = 24;
// The frame tag's value that starts a frame: its divider anchor is the pen.
constexpr int kFrameStart = 70;

// A walk step that found nothing yet.
constexpr int kGoOn = 1;

// Text kinds whose origin takes no shift for the slant.
bool unslanted(int kind) { return kind == 17 || kind == 29 || kind == 41; }

// The host takes the distance by address, so these wrappers let callers pass an expression by
// value. The point is changed in place: callers that need the old place copy it first.
void along(double point[2], double d) { tc167(point, &d); }
void across(double point[2], double d) { tc169(point, &d); }
void shift_baseline(double d) { tc166(&d); }
void scale(double f) { tc163_(&f); }
void copy_point(double to[2], const double from[2]) {
    to[0] = from[0];
    to[1] = from[1];
}

// The host characters of a text ("" for none).
std::string characters_of(TEXT_p_t text) {
    // Sized one byte over the text's length because TEXT_strcpy also writes a terminator, which is
    // then popped. The result's size therefore equals the host's byte length, and token offsets
    // can index it.
    if (!text) return {};
    std::string bytes(static_cast<std::size_t>(TEXT_strlen(text)) + 1, '\0');
    TEXT_strcpy(bytes.data(), text);
    bytes.pop_back();
    return bytes;
}

// The answer's last rules: the position raised by the allowance L, the
// width less `spacing` when the substring has more than one character, and
// never below 0.
void finish_answer(Substring& a, double spacing) {
    // Needs the length from take_text and the sizes from fill_substring_sizes, so it runs after
    // both. The clamp comes last because the subtraction can go negative: a width of 0.5 with
    // spacing 1 becomes 0.
    a.position[1] += line_spacing_allowance();
    if (a.length > 1) a.sizes[1] -= spacing;
    if (a.sizes[1] <= 0) a.sizes[1] = 0;
}

// The answer's text: the characters from `first` to `end` of the line.
void take_text(const SubstringWalk& w, int first, int end) {
    // Both offsets count bytes, while the length counts characters, so the two differ once a
    // character takes several bytes.
    w.answer.text = w.text_between(first, end);
    w.answer.length = character_count(w.answer.text);
}

// An escape: one substring; drawn and stepped past.
int walk_escape(SubstringWalk& w) {
    // The counter rises whether or not this substring is the requested one, which keeps the
    // numbering in line order. Pen and offsets are saved first, since drawing moves the pen and
    // tc110 replaces the token they come from.
    const bool asked = ++w.counter == w.requested;
    double position[2];
    copy_point(position, draft_.pen);
    const int first = draft_.token.offset, end = draft_.next.offset;
    tc126();
    tc125();
    if (draft_.error != 0) return kWalkMarkupError;
    tc110();
    if (draft_.error != 0) return kWalkMarkupError;
    if (!asked) return kGoOn;
    Substring& a = w.answer;
    a.type = kSubstringOther;
    copy_point(a.position, position);
    take_text(w, first, end);
    fill_substring_sizes(a.position, a.sizes);
    finish_answer(a, 0.0);
    return kWalkDone;
}

// A control: one substring with its parameters (and for raised and lowered
// text its characters); a structured group is walked by its group walk.
int walk_control(SubstringWalk& w) {
    // Performs the control even when it is not the requested substring, because later substrings
    // are measured from the pen and text state it leaves. The position is worked out beforehand,
    // from the state before the control takes effect.
    const bool asked = ++w.counter == w.requested;
    double position[2];
    copy_point(position, draft_.pen);
    const int first = draft_.token.offset;
    int end = draft_.next.offset;
    tc127();
    if (draft_.error != 0) return kWalkMarkupError;
    const int control = draft_.control;
    Substring& a = w.answer;

    const int group = group_of_control(control);
    if (group >= 0) {
        // The group numbers its start with this control's number itself.
        if (int st = walk_group(control, w)) return st;
        // The group walk leaves the counter one past the last number it used, so one is taken back
        // before comparing. With 5 requested and 5 returned, the counter becomes 4, the walk goes
        // on, and the next substring is number 5. If the result is not below the request, the
        // group has already filled the answer.
        --w.counter;
        if (w.counter < w.requested) return kGoOn;
        finish_answer(a, kGroupScales[group] * draft_.spacing);
        return kWalkDone;
    }

    int type = kSubstringOther;
    double height_factor = 1;
    bool width_too = false;
    if (asked) {
        // Read before the control is performed, so height and offset are those of the text in
        // front of it.
        const double f = draft_.control_value, h = draft_.height, g = draft_.offset;
        double* pen = draft_.pen;
        switch (control) {
            case kRaised:
            case kLowered:
                // The baseline of the raised (lowered) text, found at half
                // scale: the shift reads the text state at that scale.
                type = control == kRaised ? kSubstringRaised : kSubstringLowered;
                // The shift works on the pen, so the saved position goes through it and back. The
                // formula reads draft_ again instead of using h and g, which were taken before
                // scaling. If offset is 2, height 10 and base 1 at that scale, raised text shifts
                // by 2 * (1 + 10 - 1) - 2 = 18. The scale of 2.0 undoes the 0.5.
                copy_point(pen, position);
                scale(0.5);
                shift_baseline(control == kRaised
                                   ? 2 * (draft_.offset * 0.5 + draft_.height - draft_.base) - draft_.offset
                                   : -2 * draft_.offset);
                copy_point(position, pen);
                scale(2.0);
                height_factor = 0.5;
                break;
            case kSizeFactor:
            case kBaselineOffset:
            case kHeightFactor:
            case kExpansion:
            case kSize:
                // Moves the position by half the height difference the factor makes: with f = 2
                // and h = 10 that is -5, with f = 1 nothing. A baseline offset of practically zero
                // would give +5 by this formula, so it takes -base instead.
                across(position, control == kBaselineOffset && std::fabs(f) <= kNoFactor ? -draft_.base
                                                                                          : -0.5 * (f - 1) * h);
                height_factor = f;
                break;
            case kFrameTag:
                across(position, -0.5 * (f - 1) * h);
                height_factor = f;
                break;
            case kBox:
                copy_point(pen, position);
                // Shifts in both directions: with g = 2, h = 8, f = 3 and a character width of 4,
                // across by 2 - 6 = -4 and along by -0.5 * 2 * 4 = -4. The factor later multiplies
                // the width as well as the height.
                across(pen, g - h * 0.75);
                along(pen, -0.5 * (f - 1) * draft_.char_width);
                copy_point(position, pen);
                height_factor = f;
                width_too = true;
                break;
            default:
                break;
        }
    }
    if (control == kSpacingFactor) tc130();
    else TC_perform_control_char_fun();
    tc110();
    // The anchor must be copied before the pen moves back half a character width, otherwise the
    // divider would be placed from the shifted pen.
    if (control == kFrameTag && draft_.token_class == TC_CONTROL_END && TC_conv_to_int() == kFrameStart) {
        copy_point(dmcdft_.divider_anchor, draft_.pen);
        along(draft_.pen, -draft_.char_width * 0.5);
    }
    // A closing token belongs to the control's substring. Its end offset has to be read before
    // tc110, which moves on to the following token.
    if (draft_.token_class == TC_CONTROL_END) {
        end = draft_.next.offset;
        tc110();
    }
    // Takes in one more token, the raised or lowered characters, and steps past it so that the
    // main loop does not count it as a text run of its own.
    if (control == kRaised || control == kLowered) {
        end = draft_.next.offset;
        tc110();
    }
    if (!asked) return kGoOn;
    a.type = type;
    copy_point(a.position, position);
    take_text(w, first, end);
    fill_substring_sizes(a.position, a.sizes);
    // Applied after fill_substring_sizes, which would overwrite it. Raised text at height 10
    // reports 5.
    a.sizes[0] *= height_factor;
    if (width_too) a.sizes[1] *= height_factor;
    finish_answer(a, draft_.spacing);
    return kWalkDone;
}

// A run of plain text up to the next escape, control or end: one substring.
int walk_text_run(SubstringWalk& w) {
    const bool asked = ++w.counter == w.requested;
    double position[2];
    copy_point(position, draft_.pen);
    const int first = draft_.token.offset;
    int end = first;
    int token_class;
    // The first token is already known to be text, so the test comes after drawing it. The token
    // that stops the run stays current for the main loop to dispatch. The test relies on the end
    // classes being numbered no higher than TC_END_OF_LINE.
    do {
        end = draft_.next.offset;
        tc125();
        tc110();
        token_class = draft_.token_class;
    } while (draft_.error == 0 && token_class > TC_END_OF_LINE && token_class != TC_ESCAPE &&
             token_class != TC_CONTROL);
    if (draft_.error != 0) return kWalkMarkupError;
    if (!asked) return kGoOn;
    Substring& a = w.answer;
    a.type = kSubstringText;
    copy_point(a.position, position);
    take_text(w, first, end);
    fill_substring_sizes(a.position, a.sizes);
    finish_answer(a, draft_.spacing);
    return kWalkDone;
}

}  // namespace

void free_host_text(TEXT_s* text) { TEXT_free(text); }

// ---- set-up ----

TextSetup::TextSetup(tag annotation, int text_index, LineQuery query) : query_(query) {
    // Run in a frame so that a host error becomes the status in made_ and the constructor still
    // completes; the destructor then runs and frees whatever was created up to that point.
    made_ = kx::frame(kx::no_check, [&] {
        render_table_ = ANN_RT_create(annotation);
        init_draft_display_data(annotation, text_index, &display_);
        display_made_ = true;
        return 0;
    });
}

TextSetup::~TextSetup() {
    // The second condition covers a set-up that began initialising the display data but ended
    // before display_made_ was set. Release goes in reverse order of creation.
    if (display_made_ || display_.initialised != 0) kx::release([this] { TC_display_free_draft_data(&display_); });
    if (render_table_ != 0) kx::release([table = render_table_] { OM_delete_object(table); });
}

int TextSetup::load(const KX_DRF_text_source_t& source) {
    // A text index the annotation has no text of has no lines to load.
    int lines = 0;
    ANN_TEXT_ask_line_count(source.annotation, source.text_index, &lines);
    if (lines < 1) return kNoText;
    // The host reads the record as its five words.
    const int* record = reinterpret_cast<const int*>(&source);
    // Cleared first because the checks below test this flag; a value left from an earlier text
    // would end the load with kHostFlagged.
    draft_.error = 0;
    du182_(&source.text_kind, &draft_.text_kind);
    ANN_TEXT_ask_just(source.annotation, source.text_index, &justification_);
    ANN_TEXT_ask_font(source.annotation, source.text_index, &draft_.font);
    du139_(record, &source.text_kind);
    copy_point(draft_.pen, draft_.origin);
    tc100_();
    if (draft_.error != 0) return kHostFlagged;
    dmcdft_.display = 1;
    tc111(&display_);
    if (draft_.error != 0) return kHostFlagged;
    draft_.spacing = draft_.spacing0;
    draft_.stacking = draft_.stacking0;
    tc101_();
    across(draft_.origin, query_ == LineQuery::Substring ? 0.0 : -draft_.offset);
    // Moves the origin along the line by the slant at half height plus offset: height 10, offset 2
    // and slant 0.5 give -(5 + 2) * 0.5 = -3.5.
    if (!unslanted(draft_.text_kind))
        along(draft_.origin, -(draft_.height * 0.5 + draft_.offset) * draft_.slant);
    tc118();
    mdpcom_.mode = 0;
    mdpcom_.depth = 0;
    return 0;
}

LineChoice TextSetup::select_line(int line, const KX_DRF_text_source_t& source, line_text& text) {
    if (line < 0) return LineChoice::NoSuchLine;
    if (line >= 2) return select_text_line(line, source.annotation, source.text_index, text);
    TEXT_p_t raw = nullptr;
    double length = 0;
    const int st = ANN_TEXT_ask_text_data(source.annotation, source.text_index, line, &raw, &length);
    // The holder takes the text before any check, so it is freed on the failing returns too.
    // Justification is tested ahead of the read status, so a bad one is reported even when the
    // line is missing.
    text.reset(raw);
    if (shift_for_justification(justification_, length, query_) != 0) return LineChoice::BadJustification;
    if (st != 0 || !raw) return LineChoice::NoSuchLine;
    draft_.line_length = length;
    return LineChoice::Chosen;
}

// Values 0 and 1 leave the pen alone, 2 shifts by half the free space and 3 by all of it. With
// extent 20, character size 1 and length value 640, the line takes 640 / 64 = 10, so the shifts
// are 5 and 10, negated for queries other than Substring. The pen restarts from the origin, so
// repeated calls do not add up.
int shift_for_justification(int justification, double line_length, LineQuery query) {
    if (justification < 0 || justification > 3) return kWalkMarkupError;
    if (justification < 2) return 0;
    double d = draft_.extent - line_length * draft_.char_size * kUnitsPerSize;
    if (justification == 2) d *= 0.5;
    if (query != LineQuery::Substring) d = -d;
    copy_point(draft_.pen, draft_.origin);
    along(draft_.pen, d);
    return 0;
}

// ---- lines ----

TextLines::~TextLines() { free_text_lines(*this); }

void collect_text_lines(tag annotation, int index, TextLines& lines) {
    int n = 0;
    ANN_TEXT_ask_line_count(annotation, index, &n);
    if (n <= 0) return;
    // Reserving up front means the push_backs below cannot throw and lose a text just received.
    lines.texts.reserve(static_cast<std::size_t>(n));
    lines.lengths.reserve(static_cast<std::size_t>(n));
    // The host counts lines from 1, the vectors from 0. A line without a text still gets its null
    // entry, which keeps texts and lengths in step.
    for (int i = 1; i <= n; ++i) {
        TEXT_p_t text = nullptr;
        double length = 0;
        ANN_TEXT_ask_text_data(annotation, index, i, &text, &length);
        lines.texts.push_back(text);
        lines.lengths.push_back(length);
    }
}

void free_text_lines(TextLines& lines) noexcept {
    // Each entry is nulled before its text is freed, so calling this again, as the destructor
    // does, frees nothing twice.
    for (TEXT_p_t& text : lines.texts)
        if (TEXT_p_t t = std::exchange(text, nullptr)) kx::release([t] { TEXT_free(t); });
    lines.texts.clear();
    lines.lengths.clear();
}

LineChoice select_text_line(int line, tag annotation, int index, line_text& text) {
    TextLines lines;
    collect_text_lines(annotation, index, lines);
    const int n = static_cast<int>(lines.texts.size());
    if (n == 0) return LineChoice::NoSuchLine;
    int chosen = -1;
    const int st = TC_move_coordinate(line, n, lines.texts.data(), lines.lengths.data(), &chosen);
    if (st == 2) return LineChoice::NoSuchLine;
    if (st != 0 || chosen < 0 || chosen >= n || !lines.texts[static_cast<std::size_t>(chosen)])
        return LineChoice::NotPlaced;
    const auto at = static_cast<std::size_t>(chosen);
    // Nulling the slot hands this text to the caller's holder; the other texts are freed when
    // `lines` goes out of scope.
    text.reset(std::exchange(lines.texts[at], nullptr));
    draft_.line_length = lines.lengths[at];
    return LineChoice::Chosen;
}

// ---- measures ----

std::string SubstringWalk::text_between(int from, int to) const {
    // Out-of-range offsets are cut to the line, and an end before the start yields an empty
    // string: from 5 to 3 in ten bytes becomes 5 to 5.
    const int size = static_cast<int>(line.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    return line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

int character_count(const std::string& text) {
    int n = 0;
    // Skips UTF-8 continuation bytes, whose top bits are 10: the two bytes C3 A9 count as one
    // character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

double distance(const double a[2], const double b[2]) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The width is the distance to the current pen, so the substring must already have been drawn. A
// zero character size or base spacing would divide by zero; the plain height or spacing is
// reported instead.
void fill_substring_sizes(const double from[2], double sizes[6]) {
    const double h = draft_.height, c = draft_.char_size, s = draft_.spacing, s0 = draft_.spacing0;
    sizes[0] = h;
    sizes[1] = distance(from, draft_.pen);
    sizes[2] = c != 0 ? h / c : h;
    sizes[3] = s0 != 0 ? s / s0 : s;
    sizes[4] = draft_.setting;
    sizes[5] = draft_.state;
}

double line_spacing_allowance() {
    const double c = draft_.char_size;
    if (!(c > 0)) return 0;
    // Whole character sizes above the first: height 7 at size 2 gives trunc(3.5) - 1 = 2, so the
    // allowance is 2 * 2 * 31/96, about 1.29. Heights under two sizes get none.
    const double above = std::trunc(draft_.height / c) - 1;
    return above > 0 ? above * c * kAllowance : 0;
}

// ---- the walk ----

int find_text_substring(TEXT_p_t line, int requested, Substring& answer) {
    // Starts from the pen and text state that the set-up and the line choice left in draft_, so
    // both come first. A request of 0 or less answers with the line's start: no characters and
    // zero width.
    answer.text.clear();
    copy_point(answer.position, draft_.pen);
    fill_substring_sizes(answer.position, answer.sizes);
    if (requested <= 0) {
        answer.type = kSubstringText;
        answer.length = 0;
        finish_answer(answer, 0.0);
        return kWalkDone;
    }
    SubstringWalk w{requested, 0, answer, characters_of(line)};
    TC__init_text(1, &line);
    // Reads the first token. The walk functions leave the next unhandled token current when they
    // return kGoOn, so the loop itself does not step. For a text run, a control and another run,
    // request 3 passes the first two and answers with the last.
    tc110();
    for (;;) {
        if (draft_.error != 0) return kWalkMarkupError;
        int st;
        switch (draft_.token_class) {
            case TC_ERROR:
                tc110();
                return kWalkMarkupError;
            case TC_END_OF_TEXT:
                TC_process_end_of_text();
                return kWalkLineEnded;
            case TC_END_OF_LINE:
                // The line ends before the substring.
                return kWalkLineEnded;
            case TC_ESCAPE:
                st = walk_escape(w);
                break;
            case TC_CONTROL:
                st = walk_control(w);
                break;
            default:
                st = walk_text_run(w);
                break;
        }
        if (st != kGoOn) return st;
    }
}

}  // namespace kx::drf

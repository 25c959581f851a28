// The text bar and divider queries on notes lettered in Blockfont (the
// substring tests' lettering: C = 3.7, aspect 0.85, S = 0.25 x C). The bar
// and divider queries place a line G = C / 8 below the origin (130, 220):
// its baseline is at y = 220 - G. A character moves the pen p = w + S
// along, w = 0.85 x C x a being its width W (a: Blockfont's advance per
// unit size); a divider stands in the middle of a gap W wide.
#include <array>
#include <string>
#include <vector>

#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_processor.h"
#include "host/base/services/memory.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_part.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/substring_fixture.h"

namespace {

using kxtest::kC;
using kxtest::kG;
using kxtest::kOriginX;
using kxtest::kOriginY;
using kxtest::kS;
using kxtest::render_tables;

namespace ctl = host::control;

constexpr double kTol = 1e-9;
constexpr double kR = 0.6666666666666666;
constexpr double kBase = kOriginY - kG;  // the line's baseline
constexpr double kUntouched = -77;

// What the bar query answers, with room for one bar past the most.
struct Bars {
    int status = -99;
    int count = -99;
    int types[KX_DRF_TEXT_BARS_MAX + 1];
    int ranges[KX_DRF_TEXT_BARS_MAX + 1][2];
    double ends[KX_DRF_TEXT_BARS_MAX + 1][4];
    Bars() {
        for (int i = 0; i <= KX_DRF_TEXT_BARS_MAX; ++i) {
            types[i] = -5, ranges[i][0] = ranges[i][1] = -5;
            for (double& e : ends[i]) e = kUntouched;
        }
    }
};

struct Divider {
    int status = -99;
    double start[2] = {kUntouched, kUntouched};
    double end[2] = {kUntouched, kUntouched};
};

class DrfBars : public kxtest::SubstringTest {
protected:
    static Bars bars(tag annotation, int line = 1) {
        Bars b;
        const KX_DRF_text_source_t s = source(annotation);
        b.status = KX_DRF_get_text_bars(&line, &s, &b.count, b.types, b.ranges, b.ends);
        return b;
    }
    static Divider divider(tag annotation, int number, int line = 1, int text_kind = 0) {
        Divider d;
        KX_DRF_text_source_t s = source(annotation);
        s.text_kind = text_kind;
        d.status = KX_DRF_get_symbol_divider(&line, &s, &number, d.start, d.end);
        return d;
    }
    static void expect_segment(const double start[2], const double end[2], const std::array<double, 4>& want) {
        EXPECT_NEAR(start[0], want[0], kTol);
        EXPECT_NEAR(start[1], want[1], kTol);
        EXPECT_NEAR(end[0], want[2], kTol);
        EXPECT_NEAR(end[1], want[3], kTol);
    }
};

// ---- bars ----

// An over- or underline around "ab" after an "x": from the pen before "a"
// to the pen after "b" less one spacing, 1.1 x H over the line's baseline
// plus G (an overline) or 0.1 x H under it less G (an underline); it
// covers characters 4 and 5 of the line. Left open, it ends at the line's
// last character.
TEST_F(DrfBars, OverAndUnderlinesCoverTheirCharacters) {
    struct Case {
        const char* text;
        int type, first, last;
        double y, length;  // the length in pen advances, less one spacing
    };
    const double over = kBase + 1.1 * kC + kG, under = kBase - (0.1 * kC - kG);
    const Case cases[] = {
        {"x<B>ab<B>y", 2, 4, 5, over, 2},
        {"x<b>ab<b>yz", 2, 4, 5, over, 2},
        {"x<U>ab<U>y", 1, 4, 5, under, 2},
        {"x<B>ab", 2, 4, 5, over, 2},      // open: closed at the end of the line
        {"x<U>abcd", 1, 4, 7, under, 4},   // ... at its last character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bars b = bars(note({c.text}));
        ASSERT_EQ(b.status, 0);
        ASSERT_EQ(b.count, 1);
        EXPECT_EQ(b.types[0], c.type);
        EXPECT_EQ(b.ranges[0][0], c.first);
        EXPECT_EQ(b.ranges[0][1], c.last);
        const double x = kOriginX + p;
        expect_segment(b.ends[0], b.ends[0] + 2, {x, c.y, x + c.length * p - kS, c.y});
        EXPECT_EQ(b.types[1], -5);
    }
    EXPECT_EQ(render_tables(), 0);
}

// Both lines at once keep their own first characters; a switch-off right
// after the switch-on covers one character index (the first lowered to
// the last).
TEST_F(DrfBars, RangesOfCrossedAndEmptyBars) {
    const Bars crossed = bars(note({"<B>a<U>bc<B>d<U>"}));
    ASSERT_EQ(crossed.status, 0);
    ASSERT_EQ(crossed.count, 2);
    EXPECT_EQ(crossed.types[0], 2);
    EXPECT_EQ(crossed.ranges[0][0], 3);
    EXPECT_EQ(crossed.ranges[0][1], 8);
    EXPECT_EQ(crossed.types[1], 1);
    EXPECT_EQ(crossed.ranges[1][0], 7);
    EXPECT_EQ(crossed.ranges[1][1], 12);
    EXPECT_NEAR(crossed.ends[1][0], kOriginX + p, kTol);
    EXPECT_NEAR(crossed.ends[1][2], kOriginX + 4 * p - kS, kTol);

    const Bars empty = bars(note({"xy<B><B>z"}));
    ASSERT_EQ(empty.status, 0);
    ASSERT_EQ(empty.count, 1);
    EXPECT_EQ(empty.ranges[0][0], empty.ranges[0][1]);
    EXPECT_EQ(empty.ranges[0][1], 4);
}

// No bars: 0 bars, status 0, the arrays as they were.
TEST_F(DrfBars, PlainLineHasNoBars) {
    const Bars b = bars(note({"ab$a<C2>cd<+>e"}));
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.types[0], -5);
    EXPECT_EQ(b.ends[0][0], kUntouched);
}

// A T group holding one R group answers exactly one bar, of type 3 with
// the range 0, 0: the R bar on the upper level, H + e up (e = (A3 - 1) x Z
// / (2 x A3) = 0.375 x C), H / 2 + G over that at the R size, as long as
// the wider part less a spacing. A group beside it adds its own.
TEST_F(DrfBars, GroupBarsCountOncePerNestedGroup) {
    const Bars b = bars(note({"<T<Rab!c>!d><Vx!y>"}));
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(b.count, 2);
    const double lift = kC + 0.375 * kC;
    const double y = kBase + lift + kR * kC / 2 + kG;
    EXPECT_EQ(b.types[0], 3);
    EXPECT_EQ(b.ranges[0][0], 0);
    EXPECT_EQ(b.ranges[0][1], 0);
    expect_segment(b.ends[0], b.ends[0] + 2, {kOriginX, y, kOriginX + 2 * kR * p - kS, y});
    EXPECT_EQ(b.types[1], 3);

    const Bars one = bars(note({"<T<Rab!c>!d>"}));
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.types[0], 3);
}

// The most bars a line of 132 characters holds: a group's bar takes four
// characters ("<Q!>"), an over- or underline left open three, but only one
// of each can be open at the line's end; so 33. A line that holds more
// answers 2 with the first 33 and writes no bar past them.
TEST_F(DrfBars, MostBarsOfALine) {
    auto repeated = [](const std::string& piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return s;
    };
    struct Case {
        std::string text;
        int status, count, last_type;
    };
    const Case cases[] = {
        {repeated("<Q!>", 33), 0, 33, 3},
        {"<B><U>" + repeated("<R!>", 31), 0, 33, 1},
        {"<T" + repeated("<V!>", 32) + ">", 0, 32, 3},
        {repeated("<Q!>", 34), 2, 33, 3},
        {"<B><U>" + repeated("<R!>", 32), 2, 33, 2},
        {"<T" + repeated("<V!>", 34) + ">", 2, 33, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bars b = bars(note({c.text.c_str()}));
        EXPECT_EQ(b.status, c.status);
        EXPECT_EQ(b.count, c.count);
        EXPECT_EQ(b.types[c.count - 1], c.last_type);
        EXPECT_EQ(b.types[KX_DRF_TEXT_BARS_MAX], -5);
        EXPECT_EQ(b.ends[KX_DRF_TEXT_BARS_MAX][0], kUntouched);
    }
    static_assert(KX_DRF_TEXT_BARS_MAX == 33);
}

// Bad markup answers 2; a line that does not exist -1.
TEST_F(DrfBars, BadMarkupAndMissingLines) {
    const tag t = note({"ab<Qc<Ad>", "<B>x<B>"});
    EXPECT_EQ(bars(t).status, 2);
    EXPECT_EQ(bars(note({"a$vb"})).status, 2);
    const Bars second = bars(t, 2);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(bars(t, 3).status, -1);
    EXPECT_EQ(bars(t, -1).status, -1);
    EXPECT_EQ(render_tables(), 0);
}

// ---- dividers ----

// A framed text of three compartments: its dividers stand at the left
// edge, the two compartment boundaries and the right edge, each from the
// frame's bottom (the baseline + G) to its top (+ H); the closing tag
// adds the bottom and the top line of the box from the left edge to the
// right one. Past them there is none.
TEST_F(DrfBars, FrameDividersStandAtTheCompartmentBoundaries) {
    const tag t = note({"<&70><+>POS<+>0.1<+>A<+><&90>"});
    const double bottom = kBase + kG, top = bottom + kC;
    const double x0 = kOriginX;
    const double x1 = x0 + w + 3 * p, x2 = x1 + w + 3 * p, x3 = x2 + w + p;
    const std::array<double, 4> want[] = {
        {x0, bottom, x0, top}, {x1, bottom, x1, top}, {x2, bottom, x2, top},
        {x3, bottom, x3, top}, {x0, bottom, x3, bottom}, {x0, top, x3, top},
    };
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const Divider d = divider(t, k);
        ASSERT_EQ(d.status, 0);
        expect_segment(d.start, d.end, want[k - 1]);
    }
    const Divider past = divider(t, 7);
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.start[0], kUntouched);
    // The processor draws the same dividers as it carries the text out.
    const auto& drawn = host::annotation::walk_dividers();
    ASSERT_GE(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].start[0], x0, kTol);
    EXPECT_EQ(render_tables(), 0);
}

// A divider number below 1 answers 0 and leaves the points as they were.
TEST_F(DrfBars, DividerNumberBelowOneTouchesNothing) {
    const tag t = note({"<+>a<+>b"});
    for (int number : {0, -3}) {
        const Divider d = divider(t, number);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.start[0], kUntouched);
        EXPECT_EQ(d.end[1], kUntouched);
    }
}

// A closing tag Z (90) counts two dividers, the bottom and the top line;
// P (80) the top line only. A box shorter than the divider length setting
// (C) is drawn that long from its start.
TEST_F(DrfBars, FrameLinesOfTheClosingTags) {
    const double bottom = kBase + kG, top = bottom + kC;
    struct Case {
        const char* text;
        int number;
        std::array<double, 4> want;
    };
    const double x = kOriginX + 2 * p + w / 2;  // the pen before the tag
    const Case cases[] = {
        {"<+>ab<&90>", 2, {kOriginX, bottom, x - w / 2, bottom}},
        {"<+>ab<&90>", 3, {kOriginX, top, x - w / 2, top}},
        {"<+>ab<&80>", 2, {kOriginX, top, x - w / 2, top}},
        {"<+><&80>", 2, {kOriginX, top, kOriginX + kC, top}},
        {"<+><&Z>", 3, {kOriginX, top, kOriginX + kC, top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.number));
        const Divider d = divider(note({c.text}), c.number);
        ASSERT_EQ(d.status, 0);
        expect_segment(d.start, d.end, c.want);
    }
    // Another frame tag value draws nothing and keeps the pen.
    const Divider after = divider(note({"<+>a<&77>b<+>"}), 2);
    ASSERT_EQ(after.status, 0);
    const double x2 = kOriginX + 2 * p + w;
    expect_segment(after.start, after.end, {x2, bottom, x2, top});
    EXPECT_EQ(divider(note({"<+>ab<&80>"}), 3).status, 2);
    EXPECT_EQ(divider(note({"<+>a$v"}), 2).status, 2);
}

// A line chosen among the note's lines (2 and above) lies Z = 1.75 x C
// further down; its dividers keep the divided run's rule.
TEST_F(DrfBars, DividersOfALineAmongTheLines) {
    const tag t = note({"x", "<+>ab<+>"});
    const Divider d = divider(t, 2, 2);
    ASSERT_EQ(d.status, 0);
    const double bottom = kBase - 1.75 * kC + kG, x = kOriginX + w + 2 * p;
    expect_segment(d.start, d.end, {x, bottom, x, bottom + kC});
    EXPECT_EQ(divider(t, 1, 3).status, -1);
}

// In a feature control frame's text (frame kind 0) the top line of the
// closed frame starts H + S + W along from its first divider; the bottom
// line still from there.
TEST_F(DrfBars, FeatureControlFrameTopLine) {
    ANN_GDT_creation_data_t data;
    ANN_GDT_init_creation_defaults(&data);
    data.leader.present = 0;  // a frame standing free
    data.n_texts = 1;
    data.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
    data.texts[0] = TEXT_create_string("<&70><+>POS<+>0.1<+>A<+><&90>");
    data.origin[0] = kOriginX, data.origin[1] = kOriginY, data.origin[2] = 0;
    tag frame = NULL_TAG;
    ANN_GDT_create(&data, &frame);
    ANN_GDT_free_data(&data);
    ASSERT_NE(frame, NULL_TAG);
    const Divider left = divider(frame, 1), right = divider(frame, 4);
    const Divider bottom = divider(frame, 5), top = divider(frame, 6);
    for (const Divider* d : {&left, &right, &bottom, &top}) ASSERT_EQ(d->status, 0);
    EXPECT_EQ(dmcdft_.frame_kind, 0);
    const double h = draft_.height, along = h + draft_.spacing + draft_.char_width;
    expect_segment(bottom.start, bottom.end, {left.start[0], left.start[1], right.start[0], right.start[1]});
    expect_segment(top.start, top.end, {left.start[0] + along, left.end[1], right.end[0], right.end[1]});

    // Read as text kind 15, whose first compartment holds a wider symbol,
    // the top line starts 0.55 x H further along.
    const Divider wide_left = divider(frame, 1, 1, 15), wide_top = divider(frame, 6, 1, 15);
    ASSERT_EQ(wide_top.status, 0);
    EXPECT_EQ(draft_.text_kind, 15);
    expect_segment(wide_top.start, wide_top.end,
                   {wide_left.start[0] + along + 0.55 * h, wide_left.end[1], right.end[0], right.end[1]});
}

// ---- refusals and host errors ----

// Null arguments by their position write nothing; before initialisation
// 1105000 with no render table or display data asked for.
// Both queries leave the part unmodified and set no undo mark.
TEST_F(DrfBars, QueriesLeaveTheModelAsItWas) {
    const tag t = note({"a<B>bc<B>d", "<&70><+>POS<+>0.1<+>A<+><&90>"});
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part));
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    EXPECT_EQ(bars(t).count, 1);
    EXPECT_EQ(divider(t, 1, 2).status, 0);
    EXPECT_FALSE(KX_PART_is_modified(part));
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

TEST_F(DrfBars, RefusalsLeaveNothing) {
    const tag t = note({"<B>ab<B><+>"});
    const KX_DRF_text_source_t s = source(t);
    int line = 1, number = 1, n = -3;
    int types[2] = {-5, -5}, ranges[2][2] = {{-5, -5}, {-5, -5}};
    double ends[2][4] = {{kUntouched}}, start[2] = {kUntouched, kUntouched}, end[2] = {kUntouched, kUntouched};
    EXPECT_EQ(KX_DRF_get_text_bars(nullptr, &s, &n, types, ranges, ends), 1105004);
    EXPECT_EQ(KX_DRF_get_text_bars(&line, nullptr, &n, types, ranges, ends), 1105005);
    EXPECT_EQ(KX_DRF_get_text_bars(&line, &s, nullptr, types, ranges, ends), 1105006);
    EXPECT_EQ(KX_DRF_get_text_bars(&line, &s, &n, nullptr, ranges, ends), 1105007);
    EXPECT_EQ(KX_DRF_get_text_bars(&line, &s, &n, types, nullptr, ends), 1105013);
    EXPECT_EQ(KX_DRF_get_text_bars(&line, &s, &n, types, ranges, nullptr), 1105014);
    EXPECT_EQ(KX_DRF_get_symbol_divider(nullptr, &s, &number, start, end), 1105004);
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, nullptr, &number, start, end), 1105005);
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, &s, nullptr, start, end), 1105006);
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, &s, &number, nullptr, end), 1105007);
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, &s, &number, start, nullptr), 1105013);
    EXPECT_EQ(n, -3);
    EXPECT_EQ(types[0], -5);
    EXPECT_EQ(ranges[0][0], -5);
    EXPECT_EQ(ends[0][0], kUntouched);
    EXPECT_EQ(start[0], kUntouched);
    EXPECT_EQ(end[0], kUntouched);
    EXPECT_EQ(render_tables(), 0);

    kx_reset_session_for_tests();
    ctl::clear_journal();
    EXPECT_EQ(KX_DRF_get_text_bars(&line, &s, &n, types, ranges, ends), 1105000);
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, &s, &number, start, end), 1105000);
    EXPECT_EQ(ctl::call_count("ANN_RT_create"), 0);
    EXPECT_EQ(ctl::call_count("TC_display_init_draft_data"), 0);
    EXPECT_EQ(n, -3);
    ASSERT_EQ(KX_initialize(), 0);
}

// A host error caught in either query is its status (the divider query
// does not turn it into 2); what was made is given back.
TEST_F(DrfBars, HostErrorsAreTheStatus) {
    const tag t = note({"<+>ab<B>c<B><+>"});
    const int texts = host::text::live_texts();
    const std::size_t blocks = ctl::live_blocks();
    struct Case {
        const char* routine;
        int nth;
        bool bars;
    };
    const Case cases[] = {
        {"tc185", 1, false},
        {"tc110", 3, false},
        {"TEXT_extract_between", 2, true},
        {"tc130", 1, true},
        {"ANN_TEXT_ask_text_data", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        ctl::raise_on(c.routine, 670123, c.nth);
        const int st = c.bars ? bars(t).status : divider(t, 2).status;
        ctl::clear_scripts();
        EXPECT_EQ(st, 670123);
        EXPECT_EQ(ctl::frame_depth(), 0);
    }
    const KX_DRF_text_source_t nothing = source(NULL_TAG);
    int line = 1, number = 1;
    double start[2], end[2];
    EXPECT_EQ(KX_DRF_get_symbol_divider(&line, &nothing, &number, start, end), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(render_tables(), 0);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(ctl::live_blocks(), blocks);
}

}  // namespace

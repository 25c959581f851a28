// The bar walks of the structured groups, through the library's internal
// header, on notes lettered as in the substring tests. The bar queries
// place the text as the substring query does but with the origin moved
// down by G, so a line starts at (130, 220 - G).
#include <cmath>

#include "host/apps/annotation/text_processor.h"
#include "host/control/control.h"
#include "libkxapi/annotation/kx_drf_groups.h"
#include "tests/libkxapi/annotation/substring_fixture.h"

namespace {

using kxtest::kC;
using kxtest::kG;
using kxtest::kOriginX;
using kxtest::kOriginY;
using kxtest::kS;

namespace drf = kx::drf;

constexpr double kTol = 1e-9;
constexpr double kR = 0.6666666666666666;
constexpr double kBase = kOriginY - kG;  // the bar queries' baseline

class DrfGroups : public kxtest::SubstringTest {
protected:
    // The processor set up for the bar queries on the note's first line,
    // stepped to its first token.
    struct Walk {
        drf::TextSetup setup;
        drf::line_text line;
        explicit Walk(tag note) : setup(note, 0, drf::LineQuery::BarsAndDividers) {
            const KX_DRF_text_source_t s = source(note);
            EXPECT_EQ(setup.made(), 0);
            EXPECT_EQ(setup.load(s), 0);
            EXPECT_EQ(setup.select_line(1, s, line), drf::LineChoice::Chosen);
            TEXT_p_t text = line.get();
            TC__init_text(1, &text);
            tc110();
        }
    };
    static void expect_bar(const double bar[4], double x0, double y0, double x1, double y1) {
        EXPECT_NEAR(bar[0], x0, kTol);
        EXPECT_NEAR(bar[1], y0, kTol);
        EXPECT_NEAR(bar[2], x1, kTol);
        EXPECT_NEAR(bar[3], y1, kTol);
    }
};

// The Q bar runs from the character-cell point (0, 31) to (55, 127) at the
// separator, back at full size on the line: the cell is W / 64 along and
// C / 128 up.
TEST_F(DrfGroups, QBarRunsAcrossTheCell) {
    Walk walk(note({"<Qab!cd>x"}));
    ASSERT_EQ(draft_.token_class, TC_CONTROL);
    double ends[2][4] = {};
    ASSERT_EQ(drf::bar_q_group(1, ends), drf::kWalkDone);
    const double x = kOriginX + 2 * (0.75 * w + kS);
    expect_bar(ends[1], x, kBase + 31 * kC / 128, x + 55 * w / 64, kBase + 127 * kC / 128);
    EXPECT_EQ(ends[0][0], 0.0);
    // The walk leaves the processor after the group.
    EXPECT_EQ(draft_.token_class, TC_CHARACTER);
    EXPECT_EQ(dmcdft_.display, 0);
}

// R and V bars lie at the separator, H / 2 + G over the baseline, as long
// as the wider part less a spacing (R at 2/3 of the size).
TEST_F(DrfGroups, RAndVBarsSpanTheWiderPart) {
    {
        Walk walk(note({"<Rab!c>"}));
        double ends[1][4];
        ASSERT_EQ(drf::bar_r_group(0, ends), drf::kWalkDone);
        const double y = kBase + kR * kC / 2 + kG;
        expect_bar(ends[0], kOriginX, y, kOriginX + 2 * kR * p - kS, y);
    }
    {
        Walk walk(note({"<Vc!abc>"}));
        double ends[1][4];
        ASSERT_EQ(drf::bar_v_group(0, ends), drf::kWalkDone);
        const double y = kBase + kC / 2 + kG;
        expect_bar(ends[0], kOriginX, y, kOriginX + 3 * p - kS, y);
    }
}

// A T group has no bar of its own: one for each group nested in it, the
// upper level's H + e up, the lower level's as far down.
TEST_F(DrfGroups, TGroupWritesOneBarPerNestedGroup) {
    Walk walk(note({"<T<Rab!cd>!<Vef!g>>"}));
    double ends[3][4] = {};
    int bars = -1;
    ASSERT_EQ(drf::bar_t_group(0, ends, &bars), drf::kWalkDone);
    EXPECT_EQ(bars, 2);
    const double lift = kC + 0.75 * kC * 0.5;
    const double upper = kBase + lift + kR * kC / 2 + kG;
    expect_bar(ends[0], kOriginX, upper, kOriginX + 2 * kR * p - kS, upper);
    const double lower = kBase - lift + kC / 2 + kG;
    expect_bar(ends[1], kOriginX, lower, kOriginX + 2 * p - kS, lower);
    EXPECT_EQ(ends[2][0], 0.0);
}

// A control inside a Q group, a group the text cuts off, a T group inside a
// T group: markup the walks refuse.
TEST_F(DrfGroups, BadGroupsAreMarkupErrors) {
    double ends[2][4];
    int bars = 0;
    {
        Walk walk(note({"<Qa<Ab>"}));
        EXPECT_EQ(drf::bar_q_group(0, ends), drf::kWalkMarkupError);
    }
    {
        Walk walk(note({"<Vab!c"}));
        EXPECT_EQ(drf::bar_v_group(0, ends), drf::kWalkMarkupError);
    }
    {
        Walk walk(note({"<Ta<Tb>>"}));
        EXPECT_EQ(drf::bar_t_group(0, ends, &bars), drf::kWalkMarkupError);
    }
    EXPECT_EQ(kxtest::render_tables(), 0);
}

}  // namespace

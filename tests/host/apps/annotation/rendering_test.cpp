// Drawing annotations through render tables: the order and the words of the
// primitives, text traced from the outline fonts inside the box the layout
// measures, arrowheads, the tables' ownership, and the display data words.
#include "host/apps/annotation/rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/drawing/product_defs.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/lettered_notes.h"

namespace {

namespace ha = host::annotation;
namespace hc = host::control;

// The lettering used by the fixture. The expected numbers follow from it: a line pitch is 3.7 * (1
// + 0.75) = 6.475 and a box of two lines is 3.7 * (2 + 0.75) = 10.175 high.
constexpr double kSize = 3.7, kAspect = 0.85, kSpacing = 0.25, kLineSpacing = 0.75;

// One primitive call as the recorder saw it.
struct Prim {
    // Which callback made the call, as numbered in recording(): 1 begin, 2 end, 3 attributes, 4
    // polyline, 6 filled polygon, 7 text, 8 move_to, 9 line width, 10 flush.
    int k = 0;
    // Order matters, since tests index into it: attributes store color, font, width; a polyline
    // stores point count, closed flag, character, line.
    std::vector<int> ints;
    std::vector<double> reals;  // points flattened, or scalars in order
    std::string chars;
    const void* pointer = nullptr;  // the point handed to move_to
    // The opaque pointer the callback was given, kept so a test can check that it is the one
    // passed when the table was created.
    void* record = nullptr;
};
// Calls pile up in the order they arrive and nothing clears them between renders, so a test that
// draws twice must clear `calls` itself or copy out what it needs.
struct Recorder {
    std::vector<Prim> calls;
    std::vector<int> ks() const {
        std::vector<int> out;
        for (const Prim& p : calls) out.push_back(p.k);
        return out;
    }
};
// The cast is unchecked: every table made from these primitives must be created with the address
// of a Recorder as its record.
Recorder& rec(void* r) { return *static_cast<Recorder*>(r); }

// Builds the callbacks as lambdas without captures, which is what lets them convert to plain
// function pointers; their only way to the recorder is the record argument. The struct is zeroed
// first, so slots not set here stay null.
ANN_RT_primitives_t recording() {
    ANN_RT_primitives_t p{};
    p.begin = [](void* r) { rec(r).calls.push_back({1, {}, {}, {}, nullptr, r}); };
    p.end = [](void* r) { rec(r).calls.push_back({2, {}, {}, {}, nullptr, r}); };
    p.attributes = [](int c, void* r, int f, int w) { rec(r).calls.push_back({3, {c, f, w}, {}, {}, nullptr, r}); };
    p.polyline = [](int n, const double* pts, int closed, void* r, int ch, int line) {
        // The points are copied, three doubles each, because the recorder reads them long after
        // the call has returned.
        rec(r).calls.push_back({4, {n, closed, ch, line}, std::vector<double>(pts, pts + 3 * n), {}, nullptr, r});
    };
    p.filled_polygon = [](int n, const double* pts, void* r) {
        rec(r).calls.push_back({6, {n}, std::vector<double>(pts, pts + 3 * n), {}, nullptr, r});
    };
    p.text = [](const char* s, const double* o, double h, void* r) {
        // Origin and height share one vector: reals[0] to reals[2] are the origin and reals[3] is
        // the height.
        rec(r).calls.push_back({7, {}, {o[0], o[1], o[2], h}, s, nullptr, r});
    };
    p.move_to = [](const double* pt, void* r) { rec(r).calls.push_back({8, {}, {pt[0], pt[1], pt[2]}, {}, pt, r}); };
    p.line_width = [](double w, void* r) { rec(r).calls.push_back({9, {}, {w}, {}, nullptr, r}); };
    p.flush = [](void* r) { rec(r).calls.push_back({10, {}, {}, {}, nullptr, r}); };
    return p;
}

// Fixture for drawing notes into a recorder. Each test gets a fresh object, hence an empty
// recorder and its own primitives, and sets the lettering before making the notes that should
// carry it.
class RenderingTest : public LetteredNotesTest {
protected:
    void SetUp() override {
        LetteredNotesTest::SetUp();
        // Part and lettering come after the base set-up and before any note: text angle 0 and
        // justification 1 hold unless a test calls letter() again.
        make_part("rendering.prt");
        letter(0, 1);
    }
    // The lettering of the notes made from here on: kSize, kAspect, the
    // spacings above, the text angle in degrees and the justification.
    static void letter(double degrees, int justification) {
        LetteredNotesTest::letter(kSize, kAspect, kSpacing, kLineSpacing, degrees, justification);
    }
    unsigned int note(const std::vector<std::string>& lines, double x = 41.5, double y = 17.25) {
        return LetteredNotesTest::note(lines, x, y);
    }
    // Draws the lines through a recording table at the note's box corner.
    void render(unsigned int n, const std::vector<std::string>& lines, TC_render_info_t* info = nullptr,
                const double* position = nullptr) {
        TC_render_info_t own{};
        // Without an info from the caller the note's own defaults are drawn. `own` lives at
        // function scope because `info` points to it until the render call is over.
        if (!info) {
            ANN_init_render_info(n, &own);
            info = &own;
        }
        std::vector<TEXT_p_t> t;
        // The list below holds the address of the vector's storage, so every text must be pushed
        // before it is built; a later push could move the storage.
        for (const std::string& l : lines) t.push_back(text(l));
        const TC_text_list_t list{static_cast<int>(t.size()), t.data()};
        double first[4], second[6];
        es_ftn_ask_txtbl1_data(n, 1, first, second);
        // In a text row, words 1 and 2 are the box's lower left corner and words 3 and 4 its width
        // and height.
        const double corner[3] = {second[1], second[2], 0};
        double matrix[9];
        ES_ask_matrix_values_of_entity(n, matrix);
        // A new table for each render, since TC_render_text uses it up; the check after the call
        // holds every test that goes through here to that.
        const unsigned int table = ANN_RT_create_with_primitives(n, &prims, &recorder);
        TC_render_text(0, n, 1, 1, info, position ? position : corner, &list, matrix, pen, table);
        EXPECT_FALSE(host::objects::is_alive(table));
    }
    // Returns copies, so the result stays valid after recorder.calls is cleared.
    std::vector<Prim> of_kind(int k) const {
        std::vector<Prim> out;
        for (const Prim& p : recorder.calls)
            if (p.k == k) out.push_back(p);
        return out;
    }
    // Its address is the record handed to the tables, so it has to outlive each of them; as a
    // fixture member it does.
    Recorder recorder;
    ANN_RT_primitives_t prims = recording();
    const double pen[3] = {-3.5, 8.25, 1.5};
};

TEST_F(RenderingTest, TextIsTracedFromTheGlyphOutlinesInsideTheMeasuredBox) {
    const unsigned int n = note({"HOLE"});
    double first[4], box[6];
    es_ftn_ask_txtbl1_data(n, 1, first, box);
    // With the setting at 1 text goes out as outline polylines; at 0 the same call sends character
    // strings.
    ANN_DISP_set_override_font_setting(1);
    // The trailing \x03 ends the text and is not drawn: the characters found below are 0 to 3,
    // with no contour for a fifth.
    render(n, {"HOLE\x03"});

    // begin, attributes, width, pen, the five contours of H, O (two), L, E,
    // flush, end; every one with the table's record.
    EXPECT_EQ(recorder.ks(), (std::vector<int>{1, 3, 9, 8, 4, 4, 4, 4, 4, 10, 2}));
    for (const Prim& p : recorder.calls) EXPECT_EQ(p.record, &recorder);
    const ha::TextLook look = ha::text_look(n);
    EXPECT_EQ(recorder.calls[1].ints, (std::vector<int>{look.color, look.font, look.width}));
    // The default pen width is a tenth of the character size, here 0.37.
    EXPECT_DOUBLE_EQ(recorder.calls[2].reals[0], kSize / 10);
    EXPECT_EQ(recorder.calls[3].reals, (std::vector<double>{pen[0], pen[1], pen[2]}));

    const std::vector<Prim> contours = of_kind(4);
    std::vector<int> characters;
    // The limits start inverted, far outside the drawing, so the first point replaces both ends.
    double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
    for (const Prim& c : contours) {
        characters.push_back(c.ints[2]);
        EXPECT_EQ(c.ints[1], 1);  // closed
        EXPECT_EQ(c.ints[3], 1);  // line 1
        EXPECT_GT(c.ints[0], 3);
        for (std::size_t i = 0; i < c.reals.size(); i += 3) {
            lo_x = std::min(lo_x, c.reals[i]), hi_x = std::max(hi_x, c.reals[i]);
            lo_y = std::min(lo_y, c.reals[i + 1]), hi_y = std::max(hi_y, c.reals[i + 1]);
            EXPECT_EQ(c.reals[i + 2], 0.0);
        }
    }
    // Characters count from 0 while lines count from 1. Character 1 appears twice because the O
    // has an outer and an inner contour.
    EXPECT_EQ(characters, (std::vector<int>{0, 1, 1, 2, 3}));
    // Inside the box across the line; up and down only the O's overshoot
    // passes its capital height and baseline.
    const double x0 = box[1], y0 = box[2], w = box[3], h = box[4];
    EXPECT_DOUBLE_EQ(h, kSize);
    EXPECT_GE(lo_x, x0);
    // Being inside the box is not enough, as text shrunk or bunched at one side would pass too.
    // The outermost points must also come within 0.2 * 3.7 = 0.74 of the box's left and right
    // edges.
    EXPECT_LT(lo_x, x0 + 0.2 * kSize);
    EXPECT_LE(hi_x, x0 + w + 1e-9);
    EXPECT_GT(hi_x, x0 + w - 0.2 * kSize);
    // The overshoot allowed is 0.03 * 3.7 = 0.111 below the baseline and above the capital height.
    EXPECT_GE(lo_y, y0 - 0.03 * kSize);
    EXPECT_LE(hi_y, y0 + h + 0.03 * kSize);
    // The H stands on the baseline and is exactly a capital high.
    double h_lo = 1e9, h_hi = -1e9;
    // Starting at 1 and stepping by 3 picks the y of each point; contour 0 is the H, which has
    // flat ends and so no overshoot.
    for (std::size_t i = 1; i < contours[0].reals.size(); i += 3)
        h_lo = std::min(h_lo, contours[0].reals[i]), h_hi = std::max(h_hi, contours[0].reals[i]);
    EXPECT_NEAR(h_lo, y0, 1e-9);
    EXPECT_NEAR(h_hi, y0 + kSize, 1e-9);
}

// A vertical note's text stands in its turned box: the H's stems run along
// x now, its base on the box's right side.
TEST_F(RenderingTest, AVerticalNoteIsTracedInsideItsTurnedBox) {
    const unsigned int n = note({"HOLE"});
    // Must come before the text row is read: the row then describes the turned box, whose width is
    // one capital.
    ANN_set_vertical_note(n, 1);
    double first[4], box[6];
    es_ftn_ask_txtbl1_data(n, 1, first, box);
    ASSERT_DOUBLE_EQ(box[3], kSize);
    ANN_DISP_set_override_font_setting(1);
    render(n, {"HOLE"});
    const std::vector<Prim> contours = of_kind(4);
    // Stops the test here on a wrong count, because contours[0] is indexed below.
    ASSERT_EQ(contours.size(), 5u);
    const double x0 = box[1], y0 = box[2];
    for (const Prim& c : contours)
        for (std::size_t i = 0; i < c.reals.size(); i += 3) {
            // The overshoot now lies across the turned line, so the slack is on x, while y must
            // keep to the box's length.
            EXPECT_GE(c.reals[i], x0 - 0.03 * kSize);
            EXPECT_LE(c.reals[i], x0 + box[3] + 0.03 * kSize);
            EXPECT_GE(c.reals[i + 1], y0);
            EXPECT_LE(c.reals[i + 1], y0 + box[4] + 1e-9);
        }
    double h_lo = 1e9, h_hi = -1e9;
    // Starting at 0 picks x this time, the direction in which the turned H is a capital high.
    for (std::size_t i = 0; i < contours[0].reals.size(); i += 3)
        h_lo = std::min(h_lo, contours[0].reals[i]), h_hi = std::max(h_hi, contours[0].reals[i]);
    EXPECT_NEAR(h_lo, x0, 1e-9);
    EXPECT_NEAR(h_hi, x0 + kSize, 1e-9);
}

// Draws the same text twice from one position, first flat, then with an angle and a tilted matrix,
// and maps each flat point by hand to where the second run must put it.
TEST_F(RenderingTest, TheTextAngleAndTheMatrixPlaceEveryPoint) {
    const unsigned int n = note({"HOLE"});
    ANN_DISP_set_override_font_setting(1);
    TC_render_info_t info{};
    ANN_init_render_info(n, &info);
    const double at[3] = {6.5, -2.25, 4.0};
    render(n, {"HOLE"}, &info, at);
    const std::vector<Prim> flat = of_kind(4);
    // The flat contours are already copied out; clearing leaves only the second run's contours for
    // of_kind(4).
    recorder.calls.clear();

    const double angle = 0.41;
    info.angle = angle;
    std::vector<TEXT_p_t> t{text("HOLE")};
    const TC_text_list_t list{1, t.data()};
    // X = (0, 0.6, 0.8), Y = (0, -0.8, 0.6): the text stands in a tilted plane.
    const double matrix[9] = {0, 0.6, 0.8, 0, -0.8, 0.6, 1, 0, 0};
    TC_render_text(0, n, 0, 1, &info, at, &list, matrix, pen, ANN_RT_create_with_primitives(n, &prims, &recorder));
    const std::vector<Prim> turned = of_kind(4);
    ASSERT_EQ(turned.size(), flat.size());
    for (std::size_t c = 0; c < flat.size(); ++c) {
        ASSERT_EQ(turned[c].reals.size(), flat[c].reals.size());
        for (std::size_t i = 0; i < flat[c].reals.size(); i += 3) {
            const double u0 = flat[c].reals[i] - at[0], v0 = flat[c].reals[i + 1] - at[1];
            // The angle, in radians, turns the offset within the text plane first, and the matrix
            // then places that plane. An offset of (1, 0) gives u = 0.917 and v = 0.399, so it
            // moves the point by 0.6u - 0.8v = 0.231 in y and 0.8u + 0.6v = 0.973 in z.
            const double u = u0 * std::cos(angle) - v0 * std::sin(angle);
            const double v = u0 * std::sin(angle) + v0 * std::cos(angle);
            // Both text axes have no x component, so x stays at the origin's for every point.
            EXPECT_NEAR(turned[c].reals[i], at[0], 1e-9);
            EXPECT_NEAR(turned[c].reals[i + 1], at[1] + 0.6 * u - 0.8 * v, 1e-9);
            EXPECT_NEAR(turned[c].reals[i + 2], at[2] + 0.8 * u + 0.6 * v, 1e-9);
        }
    }
}

TEST_F(RenderingTest, WithoutTheOverrideLinesGoOutAsCharactersAtTheirBaselines) {
    // Set before the note is made, so that ANN_init_render_info picks up the centred justification
    // from it.
    letter(0, 2);
    const unsigned int n = note({"WIDE LINE", "AB"});
    // The rest of the test only makes sense with the override off, so it stops at once if the
    // setting is on.
    ASSERT_EQ(ANN_DISP_ask_override_font_setting(), 0);
    TC_render_info_t info{};
    ANN_init_render_info(n, &info);
    // These two words replace the note's own look: the color recorded below is 5 and the pen width
    // 0.35, not the default 0.37.
    info.value = 5;
    info.floats[0] = 0.35;
    const double at[3] = {12.0, 30.0, 0.0};
    // Everything after \x03 is dropped, so the second line must arrive as just "AB" and be centred
    // by that width alone.
    render(n, {"WIDE LINE", "AB\x03 not drawn"}, &info, at);

    // One pen move for the whole text, then a text call and a flush for each line.
    EXPECT_EQ(recorder.ks(), (std::vector<int>{1, 3, 9, 8, 7, 10, 7, 10, 2}));
    EXPECT_EQ(recorder.calls[1].ints[0], 5);
    EXPECT_DOUBLE_EQ(recorder.calls[2].reals[0], 0.35);
    const std::vector<Prim> lines = of_kind(7);
    ha::Lettering l;
    l.size = kSize, l.aspect = kAspect, l.char_spacing = kSpacing, l.line_spacing = kLineSpacing;
    const ha::TextBox box = ha::measure(part, {"WIDE LINE", "AB"}, l);
    ASSERT_DOUBLE_EQ(box.height, kSize * (2 + kLineSpacing));
    EXPECT_EQ(lines[0].chars, "WIDE LINE");
    EXPECT_EQ(lines[1].chars, "AB");
    // Line 1's baseline a capital below the box's top; line 2 one pitch
    // lower and centred in the box's width.
    EXPECT_NEAR(lines[0].reals[0], at[0], 1e-9);
    // With the box's bottom at 30 the first baseline is 30 + 10.175 - 3.7 = 36.475; the second is
    // 6.475 lower, back at 30.
    EXPECT_NEAR(lines[0].reals[1], at[1] + box.height - kSize, 1e-9);
    EXPECT_NEAR(lines[1].reals[0], at[0] + (box.width - box.line_widths[1]) / 2, 1e-9);
    EXPECT_NEAR(lines[1].reals[1], at[1], 1e-9);
    EXPECT_DOUBLE_EQ(lines[1].reals[3], kSize);

    // The narrower line moves by none, none, half or all of the slack.
    const double slack = box.width - box.line_widths[1];
    for (const auto& [justification, share] : std::vector<std::pair<int, double>>{{0, 0}, {1, 0}, {2, 0.5}, {3, 1}}) {
        recorder.calls.clear();
        info.justification = justification;
        render(n, {"WIDE LINE", "AB"}, &info, at);
        EXPECT_NEAR(of_kind(7)[1].reals[0], at[0] + share * slack, 1e-9) << justification;
        EXPECT_NEAR(of_kind(7)[0].reals[0], at[0], 1e-9) << justification;
    }
}

// TC_render_text owns the table from the moment it is called: a refused call must release it just
// as a successful one does.
TEST_F(RenderingTest, TheTableIsTheCallsAndGoesOnEveryWayOut) {
    const unsigned int n = note({"AB"});
    TC_render_info_t info{};
    ANN_init_render_info(n, &info);
    std::vector<TEXT_p_t> t{text("AB")};
    const TC_text_list_t list{1, t.data()};
    const double at[3] = {0, 0, 0}, bad[3] = {0, NAN, 0};
    double matrix[9];
    ES_ask_matrix_values_of_entity(n, matrix);
    struct Case {
        const char* what;
        int mode;
        const double* position;
        unsigned int annotation;
        int code;
    };
    // Each case spoils one argument and leaves the others valid, so the error raised can only come
    // from that one.
    for (const Case& c : std::vector<Case>{{"mode 0", 0, at, n, HOST_ERR_BAD_ARGUMENT},
                                           {"a position not finite", 1, bad, n, HOST_ERR_BAD_ARGUMENT},
                                           {"no annotation", 1, at, 0, HOST_ERR_DEAD_TAG}}) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        // Made anew for each case, because the refused call before has already taken its table.
        const unsigned int table = ANN_RT_create_with_primitives(n, &prims, &recorder);
        EXPECT_EQ(hc::raised_code([&] {
                      TC_render_text(0, c.annotation, 0, c.mode, &info, c.position, &list, matrix, pen, table);
                  }),
                  c.code);
        EXPECT_FALSE(host::objects::is_alive(table));
        // The arguments are checked before the first primitive goes out, so a refusal does not
        // even leave a begin.
        EXPECT_TRUE(recorder.calls.empty());
    }
    // Counts the live tables, so a leak from any of the cases would show here.
    EXPECT_EQ(ha::render_tables(), 0);
    // A table with a spare slot filled is refused.
    ANN_RT_primitives_t spare = prims;
    spare.spare[2] = [] {};
    EXPECT_EQ(hc::raised_code([&] { ANN_RT_create_with_primitives(n, &spare, &recorder); }), HOST_ERR_BAD_ARGUMENT);
    // The refused creation must not leave a half-made table behind.
    EXPECT_EQ(ha::render_tables(), 0);
}

TEST_F(RenderingTest, AnArrowheadIsOneFilledTriangleAtItsOrigin) {
    const unsigned int n = note({"AB"});
    const unsigned int table = ANN_RT_create_with_primitives(n, &prims, &recorder);
    TC_display_data_t data{};
    TC_display_init_rendering_draft_data(0, n, table, &data);
    EXPECT_EQ(data.render_table, table);
    EXPECT_EQ(data.part, part);
    const double d = 0.3, len = 4.5, angle = 0.6;
    // The second record adds no primitive: though the count passed is 2, only one polygon is
    // recorded.
    TC_arrow_display_t arrows[2] = {{1, 1, 0, {12.0, 7.0, 0.5}, d, len, 0.1, angle, 1.2},
                                    {6, 2, 0, {1.0, 1.0, 0.0}, 0.0, 2.0, 0.1, angle, 1.2}};
    TC_display_arrowhead(0, arrows, 2, &data);
    EXPECT_EQ(recorder.ks(), (std::vector<int>{1, 3, 6, 2}));
    EXPECT_EQ(recorder.calls[1].ints, (std::vector<int>{ES_ask_entity_color(n), data.font, 1}));
    const std::vector<double>& p = recorder.calls[2].reals;
    ASSERT_EQ(p.size(), 9u);
    // The base's middle lies one length back from the tip along the direction d, and half the base
    // is length * tan(angle / 2). Here that gives a middle at about (7.701, 5.670) and a half base
    // of about 1.392.
    const double bx = 12.0 - len * std::cos(d), by = 7.0 - len * std::sin(d), half = len * std::tan(angle / 2);
    const std::vector<double> want{12.0,
                                   7.0,
                                   0.5,
                                   bx - half * std::sin(d),
                                   by + half * std::cos(d),
                                   0.5,
                                   bx + half * std::sin(d),
                                   by - half * std::cos(d),
                                   0.5};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(p[i], want[i], 1e-12) << i;
    // The draft data own the table they were made with, so freeing them destroys it and marks them
    // uninitialised.
    TC_display_free_draft_data(&data);
    EXPECT_FALSE(host::objects::is_alive(table));
    EXPECT_EQ(data.initialised, 0);
}

TEST_F(RenderingTest, ArrowsOutsideTheirLimitsDrawNothing) {
    const unsigned int n = note({"AB"});
    TC_display_data_t data{};
    TC_display_init_rendering_draft_data(0, n, ANN_RT_create_with_primitives(n, &prims, &recorder), &data);
    struct Case {
        double length, angle;
        int code;
    };
    const double pi = std::numbers::pi;
    // Length must be above 0 and the angle strictly between 0 and pi. The last case sits just
    // inside: the tangent is about 2e9, but times a length of 1e-9 the half base is about 2, still
    // finite.
    for (const Case& c : std::vector<Case>{{0.0, 0.6, HOST_ERR_BAD_ARGUMENT},
                                           {2.0, 0.0, HOST_ERR_BAD_ARGUMENT},
                                           {2.0, pi, HOST_ERR_BAD_ARGUMENT},
                                           {2.0, NAN, HOST_ERR_BAD_ARGUMENT},
                                           {1e-9, pi - 1e-9, 0}}) {
        recorder.calls.clear();
        const TC_arrow_display_t a{2, 1, 0, {1, 2, 0}, 0.2, c.length, 0.1, c.angle, 1.0};
        const auto got = hc::raised_code([&] { TC_display_arrowhead(0, &a, 1, &data); });
        EXPECT_EQ(got.value_or(0), c.code) << c.length << " " << c.angle;
        // A drawn arrow makes four calls: begin, attributes, polygon, end. A refused one makes
        // none.
        EXPECT_EQ(recorder.calls.size(), c.code == 0 ? 4u : 0u);
    }
    EXPECT_EQ(hc::raised_code([&] { TC_display_arrowhead(0, nullptr, -1, &data); }), HOST_ERR_BAD_ARGUMENT);
    TC_display_free_draft_data(&data);
    // A draft made of a table that failed hands the table back at once.
    const unsigned int table = ANN_RT_create_with_primitives(n, &prims, &recorder);
    // The first argument is 0 where this call succeeds; a note's tag there is refused as the wrong
    // class. `data` can be reused because it was freed just above.
    EXPECT_EQ(hc::raised_code([&] { TC_display_init_rendering_draft_data(n, n, table, &data); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(ha::render_tables(), 0);
}

TEST_F(RenderingTest, TheFontOverrideTakesOnlyZeroAndOne) {
    ANN_DISP_set_override_font_setting(1);
    EXPECT_EQ(ANN_DISP_ask_override_font_setting(), 1);
    EXPECT_EQ(hc::raised_code([] { ANN_DISP_set_override_font_setting(2); }), HOST_ERR_BAD_ARGUMENT);
    // The refused 2 must leave the earlier 1 in force; starting from 1 tells this apart from a
    // fall back to 0.
    EXPECT_EQ(ANN_DISP_ask_override_font_setting(), 1);
    ANN_DISP_set_override_font_setting(0);
    EXPECT_EQ(ANN_DISP_ask_override_font_setting(), 0);
}

TEST_F(RenderingTest, TheDisplayWordsComeFromTheAnnotationsState) {
    const unsigned int plain = note({"AB"});
    const unsigned int upright = note({"CD"});
    ANN_set_vertical_note(upright, 1);
    EXPECT_EQ(ANN_NOTE_is_vertical_note(plain), 0);
    EXPECT_EQ(ANN_NOTE_is_vertical_note(upright), 1);
    // A live object that is not a note answers 0, while a tag that names no object raises.
    EXPECT_EQ(ANN_NOTE_is_vertical_note(part), 0);  // no note at all
    EXPECT_EQ(hc::raised_code([] { ANN_NOTE_is_vertical_note(999999); }), HOST_ERR_DEAD_TAG);

    // Objects of a part other than the work part are greyed.
    EXPECT_EQ(RM_is_grey(plain), 0);
    const unsigned int other = host::parts::create("other.prt");
    host::parts::set_work_part(other);
    EXPECT_EQ(RM_is_grey(plain), 1);
    EXPECT_EQ(RM_is_grey(other), 0);
    // Put back so that the remaining questions are asked with the note's own part as work part.
    host::parts::set_work_part(part);
    EXPECT_EQ(TC_ask_draw_box_for_datum_symbol(plain), 0);
    EXPECT_EQ(ANN_RETAIN_is_object_retained(plain), 0);

    TC_display_data_t data{};
    // Texts count from 0 here but from 1 in es_ftn_ask_txtbl1_data, so text 0 must match row 1
    // word for word.
    ha::init_draft_data(upright, 0, &data);
    double first[4], row[6];
    es_ftn_ask_txtbl1_data(upright, 1, first, row);
    EXPECT_EQ(data.vertical, 1);
    EXPECT_EQ(data.color, ES_ask_entity_color(upright));
    EXPECT_EQ(data.part, part);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.text_table[i], row[i]) << i;
    EXPECT_DOUBLE_EQ(data.text_table[3], kSize);  // the turned box: one capital wide
    // A text the note has none of: font 0, no row.
    ha::init_draft_data(upright, 3, &data);
    // An index past the last text is no error: the data are still initialised, with a zero height
    // in the row.
    EXPECT_EQ(data.initialised, 1);
    EXPECT_EQ(data.text_table[4], 0.0);
}

// A datum box stands round the texts of a frame and of a square id symbol
// (types 3 and 4) only: the circle before them and the hexagon after not.
TEST_F(RenderingTest, OnlyFramesAndSquareSymbolsDrawADatumBox) {
    TEXT_p_t up = text("A"), down = text("B");
    const double origin[3] = {5.5, 6.5, 0}, leader[3] = {0, 0, 0};
    for (int type = 1; type <= 10; ++type) {
        unsigned int s = 0;
        ANN_CREATE_id_symbol(type, up, down, origin, 1, 2, nullptr, leader, &s);
        EXPECT_EQ(TC_ask_draw_box_for_datum_symbol(s), type == 3 || type == 4 ? 1 : 0) << type;
    }
    ANN_GDT_creation_data_t frame{};
    ANN_GDT_init_creation_defaults(&frame);
    // No leader and no attachment, so the frame needs no other object and is placed by its origin
    // alone.
    frame.leader.present = 0, frame.attachment = 0;
    frame.n_texts = 1;
    frame.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
    frame.texts[0] = TEXT_create_string("<&70><+>0.1<&90>");
    frame.origin[0] = 3.5, frame.origin[1] = 9.5;
    unsigned int f = 0;
    ANN_GDT_create(&frame, &f);
    // The creation data are released before the question below, which depends only on the frame's
    // tag.
    ANN_GDT_free_data(&frame);
    EXPECT_EQ(TC_ask_draw_box_for_datum_symbol(f), 1);
    EXPECT_EQ(TC_ask_draw_box_for_datum_symbol(note({"AB"})), 0);
}

TEST_F(RenderingTest, DisplayDataRefuseWordsOutOfRange) {
    const unsigned int n = note({"AB"});
    // A plausible text row; its last word, 6.475, is the line pitch for size 3.7 and spacing 0.75.
    const double row[6] = {0.2, 41.5, 17.25, 9.0, 3.7, 6.475};
    const double bad[6] = {0.2, 41.5, INFINITY, 9.0, 3.7, 6.475};
    struct Case {
        int greyed, retained, box, vertical, color, font;
        const double* table;
        int code;
    };
    // The first case puts the four flags at 1 and the color at 216, its upper limit. Each of the
    // others has one word out of range: a flag of 2 or -1, color 217, font -1, or a row holding an
    // infinity.
    for (const Case& c : std::vector<Case>{{1, 1, 1, 1, 216, 0, row, 0},
                                           {2, 0, 0, 0, 7, 0, row, HOST_ERR_BAD_ARGUMENT},
                                           {0, 0, 0, -1, 7, 0, row, HOST_ERR_BAD_ARGUMENT},
                                           {0, 0, 0, 0, 217, 0, row, HOST_ERR_BAD_ARGUMENT},
                                           {0, 0, 0, 0, 7, -1, row, HOST_ERR_BAD_ARGUMENT},
                                           {0, 0, 0, 0, 7, 0, bad, HOST_ERR_BAD_ARGUMENT}}) {
        TC_display_data_t data{};
        const auto got = hc::raised_code([&] {
            TC_display_init_draft_data(c.greyed, c.retained, c.box, c.vertical, c.color, c.font, part, c.table, n,
                                       &data);
        });
        EXPECT_EQ(got.value_or(0), c.code) << c.greyed << c.vertical << " " << c.color << " " << c.font;
        // Refused data stay as they were: `data` starts zeroed for each case, so `initialised`
        // must still be 0.
        EXPECT_EQ(data.initialised, c.code == 0 ? 1 : 0);
        if (c.code == 0) EXPECT_EQ(data.text_table[5], 6.475);
    }
}

TEST_F(RenderingTest, FormatStringsJoinTextsAndCharacters) {
    TEXT_p_t hole = text("HOLE");
    // %T takes a text and %c a character code; code 3 appends the same end character that the
    // renderer stops at.
    TEXT_p_t ended = TEXT_format_string("%T%c", hole, 3);
    // TEXT_strcpy is given no size, so the buffer must be large enough beforehand; the longest
    // result here is 12 bytes and a terminator.
    char out[32];
    TEXT_strcpy(out, ended);
    EXPECT_EQ(std::string(out), "HOLE\x03");
    TEXT_free(ended);
    // %% gives a single percent sign, and the two bytes of the UTF-8 character must pass through
    // %s unchanged.
    TEXT_p_t mixed = TEXT_format_string("%d%% of %s", 37, "\xc3\x98 12");
    TEXT_strcpy(out, mixed);
    EXPECT_EQ(std::string(out), "37% of \xc3\x98 12");
    TEXT_free(mixed);
    // A conversion it does not know is refused, not copied through as text.
    EXPECT_EQ(hc::raised_code([] { TEXT_format_string("%q", 1); }), HOST_ERR_BAD_ARGUMENT);
}

}  // namespace

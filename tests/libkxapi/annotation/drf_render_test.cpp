// Rendering annotations through the caller's functions: what each function
// receives and in which order, the texts' end character, the text-block
// counter, arrowheads, the font override switched off on every return, and
// refusals that draw and change nothing. Notes are lettered as the
// substring fixture letters them (C = 3.7, aspect 0.85).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/annotation/rendering.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_drf.h"
#include "kx_part.h"
#include "libkxapi/annotation/kx_drf_render.h"
#include "tests/libkxapi/annotation/substring_fixture.h"

namespace {

using kxtest::kC;
using kxtest::render_tables;
namespace ctl = host::control;

// One call of a caller function as the recorder saw it.
struct Seen {
    // Says which caller function was called, numbered by recording(): 1 begin, 2 end, 3
    // attributes, 4 polyline, 5 arc, 6 filled polygon, 7 text, 8 move_to, 9 line width, 10 flush,
    // 11 segment. The order lists in the tests below are written in these numbers.
    int k = 0;
    // Integer arguments without the client pointer: color, font, width for attributes; point
    // count, closed, ch, line for a polyline; the point count for a filled polygon.
    std::vector<int> ints;
    // Copied out during the callback, so a test can check them once the render call has returned.
    // Points lie flat as x, y, z triples; line width is a single value.
    std::vector<double> reals;
    // Kept to compare addresses, not to be read through after the call.
    const double* point = nullptr;  // move_to's
    void* client = nullptr;
};
// Keeps the calls in order of arrival; ks() reduces them to their numbers, so one comparison
// checks both the order and that nothing extra was called.
struct Recorder {
    std::vector<Seen> calls;
    std::vector<int> ks() const {
        std::vector<int> out;
        for (const Seen& s : calls) out.push_back(s.k);
        return out;
    }
};
// Every callback reaches its recorder through the client data, so a render call using these
// callbacks must be given a Recorder's address: a null here would be dereferenced.
Recorder& rec(void* c) { return *static_cast<Recorder*>(c); }

// The lambdas capture nothing, which lets them become plain function pointers. Functions that no
// test expects, such as arc, text and segment, record too, so a stray call shows up in ks().
render_callbacks recording() {
    render_callbacks cb{};
    cb.begin = [](void* c) { rec(c).calls.push_back({1, {}, {}, nullptr, c}); };
    cb.end = [](void* c) { rec(c).calls.push_back({2, {}, {}, nullptr, c}); };
    cb.attributes = [](int color, void* c, int font, int width) {
        rec(c).calls.push_back({3, {color, font, width}, {}, nullptr, c});
    };
    // Three doubles per point: n = 2 copies six values.
    cb.polyline = [](int n, const double* p, int closed, void* c, int ch, int line) {
        rec(c).calls.push_back({4, {n, closed, ch, line}, std::vector<double>(p, p + 3 * n), nullptr, c});
    };
    cb.arc = [](double, double, double, double, double, double, int, void* c) {
        rec(c).calls.push_back({5, {}, {}, nullptr, c});
    };
    cb.filled_polygon = [](int n, const double* p, void* c) {
        rec(c).calls.push_back({6, {n}, std::vector<double>(p, p + 3 * n), nullptr, c});
    };
    cb.text = [](const char*, const double*, double, void* c) { rec(c).calls.push_back({7, {}, {}, nullptr, c}); };
    // Stores both the values and the address, so a test can tell a copy of the caller's point from
    // the point itself.
    cb.move_to = [](const double* p, void* c) { rec(c).calls.push_back({8, {}, {p[0], p[1], p[2]}, p, c}); };
    cb.line_width = [](double w, void* c) { rec(c).calls.push_back({9, {}, {w}, nullptr, c}); };
    cb.flush = [](void* c) { rec(c).calls.push_back({10, {}, {}, nullptr, c}); };
    cb.segment = [](double, double, double, double, double, double, void* c) {
        rec(c).calls.push_back({11, {}, {}, nullptr, c});
    };
    cb.client_data = nullptr;  // the call's own client data stands in the copy
    return cb;
}

class DrfRender : public kxtest::SubstringTest {
protected:
    // The text-block counter lives outside the fixture and would carry an annotation over from an
    // earlier test, so it is reset here. The journal is what the tests read host calls from.
    void SetUp() override {
        SubstringTest::SetUp();
        kx::drf::reset_text_block_counter();
        ctl::set_journal(true);
    }
    // The render information at the note's box corner, the pen at `pen`.
    static render_text_info info_at(tag annotation) {
        // This query is a host call and is journaled like the others, so a test that expects an
        // empty journal must build its information before clearing it.
        double first[4], box[6];
        es_ftn_ask_txtbl1_data(annotation, 1, first, box);
        render_text_info info{};
        // Not zero on purpose: calls given this value are expected to succeed, so the field must
        // not cause a refusal.
        info.reserved = 0x5eed;
        info.position[0] = box[1], info.position[1] = box[2];
        // Three different values, so that a swapped or dropped coordinate shows in what move_to
        // receives.
        info.second[0] = -3.5, info.second[1] = 8.25, info.second[2] = 1.5;
        return info;
    }
    // The recorder is the fixture's and keeps adding up over calls; a test that renders in a loop
    // and looks at the calls has to clear it between rounds.
    int render(tag annotation, std::vector<const char*> strings) {
        const render_text_info info = info_at(annotation);
        return KX_DRF_render_text(NULL_TAG, annotation, static_cast<int>(strings.size()), strings.data(), &info,
                                  &callbacks, &recorder);
    }
    // The characters TC_render_text was handed as its last text.
    static std::string last_text() {
        // With no call journaled this gives a readable mismatch instead of taking back() of an
        // empty list.
        const auto calls = ctl::calls("TC_render_text");
        return calls.empty() ? "(none)" : calls.back().text;
    }
    // The settings asked for since the journal was last cleared, oldest first: one clean render
    // gives {1, 0}, on and then off.
    static std::vector<long> override_settings() {
        std::vector<long> out;
        for (const auto& r : ctl::calls("ANN_DISP_set_override_font_setting")) out.push_back(r.arg[0]);
        return out;
    }
    render_callbacks callbacks = recording();
    Recorder recorder;
};

TEST_F(DrfRender, HoleIsDrawnInsideItsBoxWithTheClientDataWhereTheRecordStood) {
    const tag t = note({"HOLE"});
    double first[4], box[6];
    es_ftn_ask_txtbl1_data(t, 1, first, box);
    const render_text_info info = info_at(t);
    const char* strings[] = {"HOLE"};
    ASSERT_EQ(KX_DRF_render_text(NULL_TAG, t, 1, strings, &info, &callbacks, &recorder), 0);

    // Begin, attributes, line width, move_to, five polylines, flush, end.
    EXPECT_EQ(recorder.ks(), (std::vector<int>{1, 3, 9, 8, 4, 4, 4, 4, 4, 10, 2}));
    for (const Seen& s : recorder.calls) EXPECT_EQ(s.client, &recorder) << s.k;
    // The pen's start is a copy of the caller's own.
    const Seen& pen = recorder.calls[3];
    EXPECT_EQ(pen.reals, (std::vector<double>{-3.5, 8.25, 1.5}));
    EXPECT_NE(pen.point, info.second);
    // A tenth of the character size: 3.7 gives a width of 0.37.
    EXPECT_DOUBLE_EQ(recorder.calls[2].reals[0], kC / 10);
    for (const Seen& s : recorder.calls) {
        if (s.k != 4) continue;
        for (std::size_t i = 0; i < s.reals.size(); i += 3) {
            EXPECT_GE(s.reals[i], box[1]);
            EXPECT_LE(s.reals[i], box[1] + box[3] + 1e-9);
            // Strokes may pass the lower and upper edge by 3% of the character size, 0.111 for
            // 3.7. Sideways only rounding is allowed for.
            EXPECT_GE(s.reals[i + 1], box[2] - 0.03 * kC);
            EXPECT_LE(s.reals[i + 1], box[2] + box[4] + 0.03 * kC);
        }
    }
    // The override was on for the drawing and is off again.
    EXPECT_EQ(override_settings(), (std::vector<long>{1, 0}));
    EXPECT_TRUE(ctl::called_before("ANN_DISP_set_override_font_setting", "TC_render_text"));
    EXPECT_EQ(ANN_DISP_ask_override_font_setting(), 0);
    EXPECT_EQ(render_tables(), 0);
}

// Drawing leaves the part unmodified and sets no undo mark.
TEST_F(DrfRender, DrawingLeavesTheModelAsItWas) {
    const tag t = note({"HOLE"});
    // Saving clears the modified flag, so if it is set afterwards the drawing did it.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part));
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const render_text_info info = info_at(t);
    const char* strings[] = {"HOLE"};
    EXPECT_EQ(KX_DRF_render_text(NULL_TAG, t, 1, strings, &info, &callbacks, &recorder), 0);
    EXPECT_FALSE(KX_PART_is_modified(part));
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

TEST_F(DrfRender, OnlyALastTextWithoutItGetsTheEndCharacter) {
    const tag t = note({"HOLE"});
    struct Case {
        std::vector<const char*> strings;
        const char* last;
        int formatted;
    };
    // Counted once the note exists, so that only texts made by the render calls could change the
    // number.
    const int texts = host::text::live_texts();
    // Only the last string is looked at: an end character in "AB" does not spare "CD" from getting
    // its own. Its place does not matter, so one in the middle of the last string is enough. That
    // literal is split because a hex escape takes in every hex digit after it: "\x03D" would be
    // the single character 0x3D.
    for (const Case& c : std::vector<Case>{{{"HOLE"}, "HOLE\x03", 1},
                                           {{"HOLE\x03"}, "HOLE\x03", 0},
                                           {{"AB\x03", "CD"}, "CD\x03", 1},
                                           {{"AB",
                                             "C\x03"
                                             "D"},
                                            "C\x03"
                                            "D",
                                            0}}) {
        SCOPED_TRACE(c.last);
        ctl::clear_journal();
        ASSERT_EQ(render(t, c.strings), 0);
        EXPECT_EQ(last_text(), c.last);
        EXPECT_EQ(ctl::call_count("TEXT_format_string"), c.formatted);
        // The search gives 1 when the end character was found, and then no formatting call is
        // made; 0 goes with one formatting call.
        EXPECT_EQ(ctl::calls("TC_render_text").front().arg[1], 1 - c.formatted);  // the search result
        EXPECT_EQ(host::text::live_texts(), texts);
    }
}

TEST_F(DrfRender, RenderingTheSameAnnotationWalksItsTextBlocks) {
    const tag t = note({"HOLE"});
    // Two blocks added to the one the note starts with make the three checked below.
    for (int k = 0; k < 2; ++k) {
        ANN_text_block_format_t format{};
        format.kind = 1, format.justification = 1, format.char_size = kC, format.aspect = 1;
        TEXT_p_t texts[1] = {TEXT_create_string("BLOCK")};
        const int lengths[1] = {5};
        ANN_TEXT_create_text_block(t, 0, &format, 1, lengths, texts);
        TEXT_free(texts[0]);
    }
    const tag other = note({"AB"});
    int blocks = 0;
    // Asked before the journal is cleared, so this query is not among the counted ones.
    ANN_TEXT_ask_text_block_count(t, &blocks);
    ASSERT_EQ(blocks, 3);
    ctl::clear_journal();
    // Five renders of a three-block note walk 1, 2, 3 and wrap to 1, 2. The other note starts at
    // 1, and coming back to the first starts at 1 again rather than going on with 3.
    for (tag a : {t, t, t, t, t, other, t}) ASSERT_EQ(render(a, {"HOLE"}), 0);
    std::vector<long> walked;
    for (const auto& r : ctl::calls("ANN_TEXT_ask_type")) walked.push_back(r.arg[1]);
    EXPECT_EQ(walked, (std::vector<long>{1, 2, 3, 1, 2, 1, 1}));
    // The block count is asked when the annotation changes only.
    EXPECT_EQ(ctl::call_count("ANN_TEXT_ask_text_block_count"), 3);
    const kx::drf::TextBlockCounter c = kx::drf::text_block_counter();
    EXPECT_EQ(c.annotation, t);
    EXPECT_EQ(c.blocks, 3);
    // The last render walked block 1 after the change of annotation, so block 2 is due.
    EXPECT_EQ(c.next, 2);
    EXPECT_EQ(override_settings(), (std::vector<long>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(DrfRender, AnArrowheadIsOneFilledTriangleAtTheArrowsOrigin) {
    const tag t = note({"AB"});
    double origin[3];
    ANN_ask_origin(t, origin);
    // Direction and opening angle are in radians; the angle is the full one between the two sides,
    // hence the halving below.
    const double d = -2.2, len = 3.25, angle = 0.5;
    for (logical own_z : {true, false}) {
        SCOPED_TRACE(own_z);
        recorder.calls.clear();
        ctl::clear_journal();
        const drf_arrow_info arrow{4, 1, 1, {62.5, -14.75, 2.5}, d, angle, 1.1, len};
        ASSERT_EQ(KX_DRF_render_arrowhead(NULL_TAG, t, &arrow, own_z, &callbacks, &recorder), 0);
        // Unlike text, an arrowhead sets no line width, moves no pen and does not flush.
        EXPECT_EQ(recorder.ks(), (std::vector<int>{1, 3, 6, 2}));
        for (const Seen& s : recorder.calls) EXPECT_EQ(s.client, &recorder);
        const std::vector<double>& p = recorder.calls[2].reals;
        // The flag picks the height for all three corners: the arrow's own 2.5, or that of the
        // annotation's origin.
        const double z = own_z ? 2.5 : origin[2];
        // The middle of the base lies one length back from the tip against the direction: for -2.2
        // and 3.25 about (64.41, -12.12).
        const double bx = 62.5 - len * std::cos(d), by = -14.75 - len * std::sin(d);
        // Half the base width, 3.25 * tan(0.25), about 0.83.
        const double half = len * std::tan(angle / 2);
        // The tip comes first, then the base corners on either side at right angles to the
        // direction; the first is about (65.08, -12.61).
        const std::vector<double> want{62.5,
                                       -14.75,
                                       z,
                                       bx - half * std::sin(d),
                                       by + half * std::cos(d),
                                       z,
                                       bx + half * std::sin(d),
                                       by - half * std::cos(d),
                                       z};
        ASSERT_EQ(p.size(), want.size());
        for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], want[i], 1e-12) << i;
        // The host is asked for the origin only when its height is needed.
        EXPECT_EQ(ctl::call_count("ANN_ask_origin"), own_z ? 0 : 1);
        EXPECT_EQ(override_settings(), (std::vector<long>{1, 0}));
        EXPECT_EQ(render_tables(), 0);
    }
}

TEST_F(DrfRender, BadInputIsRefusedByPositionWithNothingDrawnOrChanged) {
    const tag t = note({"HOLE"});
    render_text_info good = info_at(t);
    // Each copy spoils one field, so a refusal can be put down to that field alone.
    render_text_info nan_position = good, inf_second = good, nan_float = good;
    nan_position.position[1] = NAN;
    inf_second.second[2] = INFINITY;
    nan_float.floats[1] = NAN;
    const char* one[] = {"HOLE"};
    // The null comes second, so checking just the first string would let it through.
    const char* gap[] = {"HOLE", nullptr};
    struct Case {
        const char* what;
        int n;
        const char* const* strings;
        const render_text_info* info;
        const render_callbacks* cb;
        int code;
    };
    // A code belongs to an argument of one particular call: 1105013 means the information here but
    // the callbacks in the arrowhead calls below.
    for (const Case& c : std::vector<Case>{{"no string", 0, one, &good, &callbacks, 1105006},
                                           {"fewer than none", -1, one, &good, &callbacks, 1105006},
                                           {"no array", 1, nullptr, &good, &callbacks, 1105007},
                                           {"a null string", 2, gap, &good, &callbacks, 1105007},
                                           {"no information", 1, one, nullptr, &callbacks, 1105013},
                                           {"a position not finite", 1, one, &nan_position, &callbacks, 1105013},
                                           {"a second point not finite", 1, one, &inf_second, &callbacks, 1105013},
                                           {"a value not finite", 1, one, &nan_float, &callbacks, 1105013},
                                           {"no callbacks", 1, one, &good, nullptr, 1105014}}) {
        SCOPED_TRACE(c.what);
        ctl::clear_journal();
        EXPECT_EQ(KX_DRF_render_text(NULL_TAG, t, c.n, c.strings, c.info, c.cb, &recorder), c.code);
        // An empty journal shows that the arguments are checked before the first host call, the
        // override included.
        EXPECT_EQ(ctl::journal().size(), 0u);
    }
    drf_arrow_info arrow{1, 1, 1, {1, 2, 0}, 0.3, 0.5, 1, 3};
    drf_arrow_info nan_arrow = arrow;
    nan_arrow.length = NAN;
    ctl::clear_journal();
    EXPECT_EQ(KX_DRF_render_arrowhead(NULL_TAG, t, nullptr, true, &callbacks, &recorder), 1105006);
    EXPECT_EQ(KX_DRF_render_arrowhead(NULL_TAG, t, &nan_arrow, true, &callbacks, &recorder), 1105006);
    EXPECT_EQ(KX_DRF_render_arrowhead(NULL_TAG, t, &arrow, true, nullptr, &recorder), 1105013);
    EXPECT_EQ(ctl::journal().size(), 0u);
    EXPECT_TRUE(recorder.calls.empty());
    // A refused call must not enter its annotation in the counter, which SetUp left empty.
    EXPECT_EQ(kx::drf::text_block_counter().annotation, NULL_TAG);
}

TEST_F(DrfRender, AHostErrorIsTheStatusAndLeavesNothingBehind) {
    const tag t = note({"HOLE"});
    const int texts = host::text::live_texts();
    struct Case {
        const char* routine;
        bool arrow;
    };
    for (const Case& c : std::vector<Case>{{"TEXT_format_string", false},
                                           {"ANN_RT_create_with_primitives", false},
                                           {"TC_render_text", false},
                                           {"ANN_DISP_set_override_font_setting", false},
                                           {"TC_display_init_rendering_draft_data", true},
                                           {"TC_display_arrowhead", true}}) {
        SCOPED_TRACE(c.routine);
        ctl::clear_journal();
        recorder.calls.clear();
        ctl::raise_on(c.routine, HOST_ERR_NO_MEMORY, 1);
        const drf_arrow_info arrow{1, 1, 1, {1, 2, 0}, 0.3, 0.5, 1, 3};
        // "HOLE" goes in without its end character, so the formatting call is really made and its
        // scripted error can be raised.
        const int st =
            c.arrow ? KX_DRF_render_arrowhead(NULL_TAG, t, &arrow, true, &callbacks, &recorder) : render(t, {"HOLE"});
        // Scripts are dropped before the checks, since those make host calls themselves.
        ctl::clear_scripts();
        EXPECT_EQ(st, HOST_ERR_NO_MEMORY);
        // Each of these errors comes before begin, so the caller sees no half-finished drawing.
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_EQ(ANN_DISP_ask_override_font_setting(), 0);
        EXPECT_EQ(override_settings().back(), 0);
        EXPECT_EQ(render_tables(), 0);
        EXPECT_EQ(host::text::live_texts(), texts);
        const std::vector<int> acknowledged = ctl::acknowledged_codes();
        // Handing back the status is not enough: the error must also have been acknowledged to the
        // host.
        EXPECT_NE(std::find(acknowledged.begin(), acknowledged.end(), HOST_ERR_NO_MEMORY), acknowledged.end());
    }
    // A dead annotation is the host's to refuse.
    const render_text_info info = info_at(t);
    const char* strings[] = {"HOLE"};
    // The tag passes the argument checks, so the status is the host's own code and not one of the
    // 1105 refusals.
    EXPECT_EQ(KX_DRF_render_text(NULL_TAG, 999999, 1, strings, &info, &callbacks, &recorder), 670003);
    EXPECT_EQ(render_tables(), 0);
}

TEST_F(DrfRender, DisplayDataAreCollectedInOrderForTheGivenText) {
    const tag t = note({"HOLE"});
    ctl::clear_journal();
    TC_display_data_t data{};
    kx::drf::init_draft_display_data(t, 0, &data);
    const std::vector<std::string> names = ctl::call_names();
    const std::vector<std::string> order{"RM_is_grey",
                                         "ANN_RETAIN_is_object_retained",
                                         "TC_ask_draw_box_for_datum_symbol",
                                         "ANN_NOTE_is_vertical_note",
                                         "ES_ask_entity_color",
                                         "ANN_TEXT_ask_font",
                                         "es_ftn_ask_txtbl1_data",
                                         "TC_display_init_draft_data"};
    std::vector<std::string> seen;
    // Other host calls may come in between and are dropped here, but a listed call made twice or
    // out of turn fails the comparison.
    for (const std::string& n : names)
        if (std::find(order.begin(), order.end(), n) != order.end()) seen.push_back(n);
    EXPECT_EQ(seen, order);
    // The names were copied above, so this query does not disturb them.
    double first[4], row[6];
    es_ftn_ask_txtbl1_data(t, 1, first, row);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.text_table[i], row[i]) << i;
    EXPECT_EQ(data.part, part);
    // The text the substring query names is the one collected.
    ctl::clear_journal();
    const KX_DRF_text_source_t s = source(t, 2);
    int line = 1, number = 1, type = 0, length = 0;
    char text[KX_DRF_SUBSTRING_TEXT_MAX];
    double position[2], sizes[6];
    // The results are not looked at; the call is made for the host queries it leaves in the
    // journal.
    KX_DRF_get_text_substring(&line, &s, &number, &type, &length, text, position, sizes);
    const auto lines = ctl::calls("ANN_TEXT_ask_line_count");
    ASSERT_FALSE(lines.empty());
    // The 2 given to source() must reach the host as the text asked about, not the first text by
    // default.
    EXPECT_EQ(lines.front().arg[1], 2);
}

}  // namespace

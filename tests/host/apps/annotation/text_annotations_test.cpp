// Text annotations of the host: labels on model lines (no view: model
// coordinates), id symbol outlines, frame compartments, text blocks, the
// note's answered refusals and the work coordinate system's conversion.
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_text.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;

class TextAnnotationTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("text_annotations.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        const double a[6] = {10, 20, 0, 40, 60, 0};
        ES_create_line_in_part(0, a, &line);
    }
    std::size_t objects() const { return host::objects::objects_of_part(part).size(); }
    // Label creation data of the lines, attached to the object or free.
    ANN_LABEL_creation_data_t label_data(std::vector<std::string> lines, unsigned int object) {
        ANN_LABEL_creation_data_t d;
        ANN_LABEL_init_creation_defaults(&d);
        d.n_texts = static_cast<int>(lines.size());
        d.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t) * lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) d.texts[i] = TEXT_create_string(lines[i].c_str());
        d.origin[0] = 60, d.origin[1] = 30;
        d.leader.object = object;
        d.leader.free_leader = object == 0;
        d.leader.point[0] = 5, d.leader.point[1] = 6;
        return d;
    }
    unsigned int part = 0, line = 0;
};

// Attached to a line the leader ends at its first end with an arrow there
// and starts at the middle of the box's side nearer that end; free, it
// ends at the leader point. The data's texts are freed with it.
TEST_F(TextAnnotationTest, LabelLeaders) {
    const int texts_before = host::text::live_texts();
    for (unsigned int object : {line, 0u}) {
        SCOPED_TRACE(object);
        ANN_LABEL_creation_data_t d = label_data({"AB", "C"}, object);
        unsigned int label = 0;
        ANN_LABEL_create(&d, &label);
        ANN_LABEL_free_data(&d);
        ASSERT_NE(label, 0u);
        unsigned int o = 0;
        int type = 0, modifier = 0;
        ANN_ASSOC_ask_data(label, 1, &o, &type, &modifier);
        EXPECT_EQ(o, object);
        EXPECT_EQ(type, object ? 6 : 1);
        double p[3];
        ANN_ASSOC_ask_point(label, 1, p);
        EXPECT_DOUBLE_EQ(p[0], object ? 10 : 5);
        EXPECT_DOUBLE_EQ(p[1], object ? 20 : 6);
        const ha::TextAnnotationView v = ha::text_annotation(label);
        EXPECT_EQ(v.lines, (std::vector<std::string>{"AB", "C"}));
        EXPECT_GT(v.box.width, 0.0);
        std::vector<double> ends;
        ANN_for_all_elements_of_type(
            label, ANN_LINE_BLOCK,
            [](unsigned int, int, const void* block, int, void* data) {
                const auto* b = static_cast<const ANN_line_block_t*>(block);
                static_cast<std::vector<double>*>(data)->assign(b->ends, b->ends + 6);
            },
            &ends);
        ASSERT_EQ(ends.size(), 6u);
        EXPECT_DOUBLE_EQ(ends[0], 60);  // the left side: the point lies to the left
        EXPECT_NEAR(ends[1], 30 + v.box.height / 2, 1e-12);
        EXPECT_DOUBLE_EQ(ends[3], p[0]);
        EXPECT_DOUBLE_EQ(ends[4], p[1]);
        unsigned int selector[2] = {label, 0};
        int arrow = 1, ints[ANN_ARROW_INTS];
        double reals[ANN_ARROW_REALS];
        es2644_(selector, &arrow, ints, reals);
        EXPECT_DOUBLE_EQ(reals[0], p[0]);
        EXPECT_DOUBLE_EQ(reals[1], p[1]);
    }
    EXPECT_EQ(host::text::live_texts(), texts_before);
}

// Refusals make nothing.
TEST_F(TextAnnotationTest, LabelRefusals) {
    struct Case {
        const char* name;
        void (*spoil)(ANN_LABEL_creation_data_t&);
        int code;
    };
    const Case cases[] = {
        {"no lines", [](ANN_LABEL_creation_data_t& d) { d.n_texts = 0; }, HOST_ERR_BAD_ARGUMENT},
        {"dead object", [](ANN_LABEL_creation_data_t& d) { d.leader.object = 999999; }, HOST_ERR_DEAD_TAG},
        {"origin not finite", [](ANN_LABEL_creation_data_t& d) { d.origin[1] = NAN; }, ANN_ERR_BAD_POSITION},
        {"leader point not finite", [](ANN_LABEL_creation_data_t& d) { d.leader.point[2] = INFINITY; },
         ANN_ERR_BAD_POSITION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANN_LABEL_creation_data_t d = label_data({"X"}, line);
        const int n = d.n_texts;
        c.spoil(d);
        const std::size_t before = objects();
        unsigned int label = 0;
        EXPECT_EQ(host::control::raised_code([&] { ANN_LABEL_create(&d, &label); }), c.code);
        EXPECT_EQ(objects(), before);
        d.n_texts = n;
        ANN_LABEL_free_data(&d);
    }
}

// Each id symbol type's outline round the texts' box with a margin of half
// the character size all round; type 11 is refused.
TEST_F(TextAnnotationTest, IdSymbolOutlines) {
    TEXT_p_t up = TEXT_create_string("12"), down = TEXT_create_string("345");
    const double origin[3] = {1, 2, 0}, leader[3] = {0, 0, 0};
    for (int type = 1; type <= ANN_ID_SYMBOL_TYPES; ++type) {
        SCOPED_TRACE(type);
        unsigned int s = 0;
        ANN_CREATE_id_symbol(type, up, down, origin, 1, 2, nullptr, leader, &s);
        const ha::TextAnnotationView v = ha::text_annotation(s);
        const double w = v.box.width + 3.5, h = v.box.height + 3.5;
        const double expected[10][2] = {{std::hypot(w, h), std::hypot(w, h)},
                                        {std::hypot(w, h), std::hypot(w, h)},
                                        {std::max(w, h), std::max(w, h)},
                                        {std::max(w, h), std::max(w, h)},
                                        {w + h, h},
                                        {w + h, h},
                                        {2 * w, 2 * h},
                                        {2 * w, 2 * h},
                                        {2 * w, 2 * h},
                                        {w, h}};
        EXPECT_NEAR(v.outline[0], expected[type - 1][0], 1e-12);
        EXPECT_NEAR(v.outline[1], expected[type - 1][1], 1e-12);
        EXPECT_EQ(v.leader_kind, 0);
    }
    const std::size_t before = objects();
    unsigned int s = 0;
    EXPECT_EQ(
        host::control::raised_code([&] { ANN_CREATE_id_symbol(11, up, down, origin, 1, 2, nullptr, leader, &s); }),
        HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(objects(), before);
    TEXT_free(up);
    TEXT_free(down);
}

TEST_F(TextAnnotationTest, FrameCompartments) {
    struct Case {
        const char* line;
        std::vector<std::string> compartments;
    };
    const Case cases[] = {
        {"<&70><+>A<+><&90>", {"A"}}, {"<&60><+>POS<+>0.1<+>A<+><&90>", {"POS", "0.1", "A"}},
        {"<+>B<+>", {"B"}},           {"C", {"C"}},
        {"<&70><+><+><&90>", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ha::frame_compartments(c.line), c.compartments) << c.line;
}

// A text block keeps its lines without their marks and its lengths; a
// kind past 44 and an object that is no annotation are refused.
TEST_F(TextAnnotationTest, TextBlocks) {
    ANN_LABEL_creation_data_t d = label_data({"X"}, 0);
    unsigned int label = 0;
    ANN_LABEL_create(&d, &label);
    ANN_LABEL_free_data(&d);
    TEXT_p_t texts[2] = {TEXT_create_string("AB\n"), TEXT_create_string("C\x04")};
    const int lengths[2] = {3, 2};
    ANN_text_block_format_t f{};
    f.kind = 44, f.position[0] = 7;
    ANN_TEXT_create_text_block(label, 0, &f, 2, lengths, texts);
    const auto blocks = ha::text_annotation(label).blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"AB", "C"}));
    EXPECT_EQ(blocks[0].lengths, (std::vector<int>{3, 2}));
    EXPECT_DOUBLE_EQ(blocks[0].format.position[0], 7);
    f.kind = 45;
    EXPECT_EQ(host::control::raised_code([&] { ANN_TEXT_create_text_block(label, 0, &f, 2, lengths, texts); }),
              HOST_ERR_BAD_ARGUMENT);
    f.kind = 1;
    EXPECT_EQ(host::control::raised_code([&] { ANN_TEXT_create_text_block(line, 0, &f, 2, lengths, texts); }),
              HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(ha::text_annotation(label).blocks.size(), 1u);
    for (TEXT_p_t t : texts) TEXT_free(t);
}

// The note answers its refusals as statuses and makes nothing then.
TEST_F(TextAnnotationTest, NoteRefusalsAreAnswered) {
    TEXT_p_t text = TEXT_create_string("N");
    const double origin[3] = {1, 2, 3}, bad[3] = {1, NAN, 3};
    unsigned int note = 0;
    const std::size_t before = objects();
    EXPECT_EQ(DRF_create_note(0, &text, origin, 0, &note), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(DRF_create_note(1, nullptr, origin, 0, &note), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(DRF_create_note(1, &text, bad, 0, &note), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(DRF_create_note(1, &text, origin, 42, &note), 0);
    EXPECT_EQ(ha::text_annotation(note).value, 42);
    TEXT_free(text);
}

// A work coordinate system at (5, 7, 0) turned a quarter about Z: map12_
// and then the matrix as a row give origin + axes x point.
TEST_F(TextAnnotationTest, WorkCoordinatesToAbsolute) {
    const double o[3] = {5, 7, 0}, m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    base_WCS_Orient(o, m);
    const double in[3] = {2, 3, 4};
    double shifted[3], rows[9], out[3];
    map12_(in, shifted);
    WCS_ask_matrix(rows);
    for (int j = 0; j < 3; ++j) out[j] = shifted[0] * rows[j] + shifted[1] * rows[3 + j] + shifted[2] * rows[6 + j];
    // x axis (0, 1, 0), y axis (-1, 0, 0): 2 x + 3 y = (-3, 2).
    EXPECT_NEAR(out[0], 5 - 3, 1e-12);
    EXPECT_NEAR(out[1], 7 + 2, 1e-12);
    EXPECT_NEAR(out[2], 4, 1e-12);
}

// ---- replacing a text block ----

// A note's own text is block 1 and the blocks added to it follow; the last
// block's lines are replaced at its own format (its length words follow
// the lines), the own text's too (the note's text with it), and undo takes
// a replacement back.
TEST_F(TextAnnotationTest, ReplaceTextBlocks) {
    TEXT_p_t old_text = TEXT_create_string("OLD");
    const double origin[3] = {12.5, 7.25, 0};
    unsigned int note = 0;
    ASSERT_EQ(DRF_create_note(1, &old_text, origin, 0, &note), 0);
    int count = -1;
    ANN_TEXT_ask_text_block_count(note, &count);
    EXPECT_EQ(count, 1);
    ANN_text_block_format_t own{};
    int lines = 0;
    ANN_TEXT_ask_text(note, 1, &own, &lines);
    EXPECT_EQ(own.kind, 0);
    EXPECT_EQ(lines, 1);
    EXPECT_DOUBLE_EQ(own.position[0], 12.5);
    EXPECT_DOUBLE_EQ(own.position[1], 7.25);

    TEXT_p_t added[2] = {TEXT_create_string("A1"), TEXT_create_string("A2")};
    const int lengths[2] = {2, 2};
    ANN_text_block_format_t f{};
    f.kind = 3, f.position[0] = 30, f.position[1] = 4, f.font = 2;
    ANN_TEXT_create_text_block(note, 0, &f, 2, lengths, added);
    ANN_TEXT_ask_text_block_count(note, &count);
    ASSERT_EQ(count, 2);
    ANN_text_block_format_t last{};
    ANN_TEXT_ask_text(note, 2, &last, &lines);
    EXPECT_EQ(last.kind, 3);
    EXPECT_EQ(last.font, 2);
    EXPECT_EQ(lines, 2);

    TEXT_p_t repl = TEXT_create_string("NEWEST");
    ANN_TEXT_replace_text(note, 2, &last, 1, &repl);
    const auto blocks = ha::text_annotation(note).blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"NEWEST"}));
    EXPECT_EQ(blocks[0].lengths, (std::vector<int>{6}));
    EXPECT_DOUBLE_EQ(blocks[0].format.position[0], 30);
    EXPECT_EQ(ha::text_annotation(note).lines, (std::vector<std::string>{"OLD"}));

    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "replace", &st);
    ASSERT_EQ(st, 0);
    ANN_TEXT_replace_text(note, 1, &own, 1, &repl);
    EXPECT_EQ(ha::text_annotation(note).lines, (std::vector<std::string>{"NEWEST"}));
    EXPECT_EQ(host::drawing::note_text(note), "NEWEST");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ha::text_annotation(note).lines, (std::vector<std::string>{"OLD"}));
    EXPECT_EQ(host::drawing::note_text(note), "OLD");
    for (TEXT_p_t t : {old_text, added[0], added[1], repl}) TEXT_free(t);
}

// Refusals: a block out of range (0 and count + 1), a kind unlike the
// block's, a position that is not finite, no line, an object that is no
// drafting object; nothing changes.
TEST_F(TextAnnotationTest, ReplaceTextRefusals) {
    TEXT_p_t text = TEXT_create_string("KEEP");
    const double origin[3] = {3, 4, 0};
    unsigned int note = 0;
    ASSERT_EQ(DRF_create_note(1, &text, origin, 0, &note), 0);
    ANN_text_block_format_t f{};
    int lines = 0;
    ANN_TEXT_ask_text(note, 1, &f, &lines);
    ANN_text_block_format_t other_kind = f, far = f;
    other_kind.kind = 5;
    far.position[1] = NAN;
    struct Case {
        const char* what;
        unsigned int object;
        int block;
        const ANN_text_block_format_t* format;
        int n;
        int code;
    } cases[] = {
        {"block 0", note, 0, &f, 1, HOST_ERR_BAD_ARGUMENT},
        {"block past the last", note, 2, &f, 1, HOST_ERR_BAD_ARGUMENT},
        {"another kind", note, 1, &other_kind, 1, HOST_ERR_BAD_ARGUMENT},
        {"position not finite", note, 1, &far, 1, ANN_ERR_BAD_POSITION},
        {"no line", note, 1, &f, 0, HOST_ERR_BAD_ARGUMENT},
        {"a line", line, 1, &f, 1, HOST_ERR_WRONG_CLASS},
    };
    TEXT_p_t repl = TEXT_create_string("LOST");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::control::raised_code([&] { ANN_TEXT_replace_text(c.object, c.block, c.format, c.n, &repl); }),
                  c.code);
        EXPECT_EQ(host::drawing::note_text(note), "KEEP");
    }
    EXPECT_EQ(host::control::raised_code([&] { ANN_TEXT_ask_text(note, 2, &f, &lines); }), HOST_ERR_BAD_ARGUMENT);
    int count = 0;
    EXPECT_EQ(host::control::raised_code([&] { ANN_TEXT_ask_text_block_count(line, &count); }), HOST_ERR_WRONG_CLASS);
    TEXT_free(text);
    TEXT_free(repl);
}

}  // namespace

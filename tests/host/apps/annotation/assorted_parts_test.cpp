// Assorted parts: an aid made of lines, arcs, arrows and texts read back
// piece for piece, bad records refused with nothing made, pieces added to
// another annotation, arrows until the part is closed, undo, the part file,
// and the texts that the drafting entity file takes for an assorted
// dimension.
#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;

int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

struct LineSeen {
    int id;
    std::array<double, 6> ends;
    int line_segments;
};
struct ArcSeen {
    int id;
    std::array<double, 3> geometry;
    std::array<double, 2> angles;
};
struct ArrowSeen {
    int type, fill;
    double x, y, direction, angle, height, length;
};

// The caller's texts, freed with the holder.
struct Texts {
    std::vector<TEXT_p_t> texts;
    explicit Texts(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str()));
    }
    ~Texts() {
        for (TEXT_p_t t : texts) TEXT_free(t);
    }
    const TEXT_p_t* data() const { return texts.data(); }
};

// The pieces of an aid, as the records take them.
struct Records {
    std::vector<int> arc_counts, arrow_types, line_counts, text_counts;
    std::vector<double> arc_data, arrow_data, line_data, positions;
    const TEXT_p_t* lines = nullptr;
    ANN_ASSORT_arcs_t arcs{};
    ANN_ASSORT_arrows_t arrows{};
    ANN_ASSORT_lines_t line_record{};
    ANN_ASSORT_texts_t texts{};
    // Points the records at the vectors (n from their counts).
    void bind() {
        arcs = {static_cast<int>(arc_counts.size()), arc_counts.data(), arc_data.data()};
        arrows = {static_cast<int>(arrow_types.size()), arrow_types.data(), arrow_data.data()};
        line_record = {static_cast<int>(line_counts.size()), line_counts.data(), line_data.data()};
        texts = {static_cast<int>(text_counts.size()), text_counts.data(), lines, positions.data()};
    }
    unsigned int make() {
        unsigned int aid = 0;
        DRF_create_assortpart_aid(&arcs, &arrows, &line_record, &texts, &aid);
        return aid;
    }
};

class AssortedParts : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "kxassort-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        part = host::parts::create((dir_ / "assorted.prt").string());
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
    }
    void TearDown() override {
        HostTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    void open_drawing() {
        const double size[2] = {420, 297}, scale[2] = {1, 1};
        drawing = DWG_create_drawing("SHEET1", 1, size, scale, 1);
        ASSERT_NE(drawing, 0u);
        DWG_retrieve_drawing(drawing);
    }
    std::size_t objects() const { return host::objects::objects_of_part(part).size(); }
    // Two lines with a line of no groups between them (two groups: three
    // segments; one group: one), an arc of two pairs after an arc of none
    // and one of one pair after it,
    // arrows of types 0 and 7, and a text of two lines after a text of none.
    Records aid_records() {
        Records r;
        r.arc_counts = {0, 2, 1};
        r.arc_data = {30.5, 40.25, 7.5, 0.25, 1.0, 2.5, 3.75, 60.5, 70.25, 3.5, 0.5, 1.5};
        r.arrow_types = {0, 7};
        r.arrow_data = {11.5, 12.5, 0.75, 21.5, 22.5, 2.25};
        r.line_counts = {2, 0, 1};
        r.line_data = {1, 2, 5, 3, 9, 7, 13, 11, 50, 60, 70, 65};
        r.text_counts = {0, 2};
        r.positions = {100.5, 80.25};
        r.lines = two_lines.data();
        r.bind();
        return r;
    }
    void set_arrow_prefs(int type, double length) {
        ANN_GBL_line_arrow_t prefs{};
        ANN_GBL_ask_line_arrow_preferences(&prefs);
        prefs.arrow_types[0] = prefs.arrow_types[1] = type;
        prefs.arrowhead_length = length;
        ANN_GBL_set_line_arrow_preferences(&prefs);
    }
    static std::vector<LineSeen> lines_of(unsigned int t) {
        std::vector<LineSeen> out;
        ANN_for_all_elements_of_type(
            t, ANN_LINE_BLOCK,
            [](unsigned int, int, const void* block, int, void* data) {
                const auto* b = static_cast<const ANN_line_block_t*>(block);
                LineSeen s{b->id, {}, b->line_segments};
                std::copy(b->ends, b->ends + 6, s.ends.begin());
                static_cast<std::vector<LineSeen>*>(data)->push_back(s);
            },
            &out);
        return out;
    }
    static std::vector<ArcSeen> arcs_of(unsigned int t) {
        std::vector<ArcSeen> out;
        ANN_for_all_elements_of_type(
            t, ANN_ARC_BLOCK,
            [](unsigned int, int, const void* block, int, void* data) {
                const auto* b = static_cast<const ANN_arc_block_t*>(block);
                static_cast<std::vector<ArcSeen>*>(data)->push_back(
                    {b->id, {b->geometry[0], b->geometry[1], b->geometry[2]}, {b->angles[0], b->angles[1]}});
            },
            &out);
        return out;
    }
    static std::vector<ArrowSeen> arrows_of(unsigned int t) {
        std::vector<ArrowSeen> out;
        const int n = ANN_ARROW_ask_num_arrows(t);
        for (int i = 1; i <= n; ++i) {
            int ints[ANN_ARROW_INTS];
            double reals[ANN_ARROW_REALS], length = 0;
            es2644_(&t, &i, ints, reals);
            if (host::objects::find(t)->type == HOST_TYPE_NOTE) du171_(&t, &i, &length);
            else du170_(&t, &i, &length);
            out.push_back({ints[0], ints[3], reals[0], reals[1], reals[2], reals[4], reals[5], length});
        }
        return out;
    }
    Texts two_lines{{"AB", "CDE"}};
    std::filesystem::path dir_;
    unsigned int part = 0, drawing = 0;
};

// Each piece read back: a line block per segment (the line of no groups
// takes no data), an arc block per pair, the arrows of types 0 and 7 with
// the preferences' first type and arrowhead, the two-line text lettered by
// the template; in the sheet view of the current drawing, open.
TEST_F(AssortedParts, AnAidReadsBackPieceForPiece) {
    open_drawing();
    set_arrow_prefs(4, 4.25);
    Records r = aid_records();
    const unsigned int aid = r.make();
    ASSERT_NE(aid, 0u);
    const host::objects::Object& o = host::objects::require(aid);
    EXPECT_EQ(o.type, HOST_TYPE_NOTE);
    EXPECT_EQ(o.subtype, ANN_SUBTYPE_ASSORTED);
    EXPECT_EQ(o.part, part);
    EXPECT_EQ(DRF_ask_assortpart_open(aid), 1);

    EXPECT_EQ(ANN_ask_record_count(aid, ANN_LINE_BLOCK), 4);
    const std::vector<LineSeen> lines = lines_of(aid);
    ASSERT_EQ(lines.size(), 4u);
    const std::array<std::array<double, 4>, 4> segments{
        {{1, 2, 5, 3}, {5, 3, 9, 7}, {9, 7, 13, 11}, {50, 60, 70, 65}}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].ends, (std::array<double, 6>{segments[i][0], segments[i][1], 0, segments[i][2],
                                                         segments[i][3], 0}));
        EXPECT_EQ(lines[i].line_segments, i < 3 ? 3 : 1);
    }
    // One run per line, the arc's run before them.
    EXPECT_EQ(lines[0].id, lines[2].id);
    EXPECT_NE(lines[2].id, lines[3].id);

    const std::vector<ArcSeen> arcs = arcs_of(aid);
    ASSERT_EQ(arcs.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(arcs[i].geometry, (std::array<double, 3>{30.5, 40.25, 7.5}));
    EXPECT_EQ(arcs[0].angles, (std::array<double, 2>{0.25, 1.0}));
    EXPECT_EQ(arcs[1].angles, (std::array<double, 2>{2.5, 3.75}));
    EXPECT_EQ(arcs[0].id, arcs[1].id);
    // The arc after a two-pair arc starts 3 + 4 values further.
    EXPECT_EQ(arcs[2].geometry, (std::array<double, 3>{60.5, 70.25, 3.5}));
    EXPECT_EQ(arcs[2].angles, (std::array<double, 2>{0.5, 1.5}));
    EXPECT_NE(arcs[2].id, arcs[0].id);
    EXPECT_NE(arcs[0].id, lines[0].id);

    const std::vector<ArrowSeen> arrows = arrows_of(aid);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].type, 4);
    EXPECT_EQ(arrows[1].type, 4);
    EXPECT_EQ(arrows[0].x, 11.5);
    EXPECT_EQ(arrows[0].y, 12.5);
    EXPECT_EQ(arrows[0].direction, 0.75);
    EXPECT_EQ(arrows[1].x, 21.5);
    EXPECT_EQ(arrows[1].direction, 2.25);
    EXPECT_DOUBLE_EQ(arrows[0].length, 4.25);
    EXPECT_NEAR(arrows[0].height, 2 * 4.25 * std::tan(arrows[0].angle / 2), 1e-12);

    ANN_template_t tmp{};
    ANN_TMP_ask_current_temp_data(&tmp);
    const std::vector<ha::TextBlockView> blocks = ha::text_blocks(aid);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"AB", "CDE"}));
    EXPECT_EQ(blocks[0].lengths, (std::vector<int>{2, 3}));
    EXPECT_EQ(blocks[0].kind, 5);
    EXPECT_EQ(blocks[0].format.position[0], 100.5);
    EXPECT_EQ(blocks[0].format.position[1], 80.25);
    EXPECT_EQ(blocks[0].format.char_size, tmp.char_size);
    EXPECT_EQ(blocks[0].format.font, tmp.font);

    int views = 0, index = 1;
    es2648_(&aid, &views);
    ASSERT_EQ(views, 1);
    unsigned int view = 0;
    es2647_(&aid, &index, &view);
    EXPECT_EQ(view, DWG_ask_drawing_view(drawing));
}

// Without a current drawing the aid lies in no view; a first arrow type
// that is no arrow (0) gives arrows of type 1.
TEST_F(AssortedParts, WithoutADrawingNoViewAndTheDefaultArrowIsOne) {
    set_arrow_prefs(0, 3.5);
    Records r = aid_records();
    const unsigned int aid = r.make();
    int views = -1;
    es2648_(&aid, &views);
    EXPECT_EQ(views, 0);
    const std::vector<ArrowSeen> arrows = arrows_of(aid);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].type, 1);
    EXPECT_EQ(arrows[1].type, 1);
}

// Each bad record is refused with its code and nothing made; the limits
// themselves are taken.
TEST_F(AssortedParts, BadRecordsAreRefusedWithNothingMade) {
    struct Case {
        const char* name;
        std::function<void(Records&)> change;
        int code;
    };
    const double nan = std::nan("");
    const TEXT_p_t null_lines[2] = {two_lines.data()[0], nullptr};
    const std::vector<Case> cases = {
        {"negative line count", [](Records& r) { r.line_record.n = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"negative arc count", [](Records& r) { r.arcs.n = -2; }, HOST_ERR_BAD_ARGUMENT},
        {"negative groups of a line", [](Records& r) { r.line_counts[2] = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"negative lines of a text", [](Records& r) { r.text_counts[0] = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"line data null", [](Records& r) { r.line_record.data = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"line counts null", [](Records& r) { r.line_record.counts = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"arc data null", [](Records& r) { r.arcs.data = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"arrow types null", [](Records& r) { r.arrows.types = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"arrow data null", [](Records& r) { r.arrows.data = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"text lines null", [](Records& r) { r.texts.lines = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"text positions null", [](Records& r) { r.texts.positions = nullptr; }, HOST_ERR_NULL_ARGUMENT},
        {"a text line null", [&](Records& r) { r.texts.lines = null_lines; }, HOST_ERR_NULL_ARGUMENT},
        {"51 groups of a line",
         [](Records& r) {
             r.line_counts = {51};
             r.line_data.assign(4 * 51, 1.5);
             r.bind();
         },
         HOST_ERR_BAD_ARGUMENT},
        {"16 pairs of an arc",
         [](Records& r) {
             r.arc_counts = {16};
             r.arc_data.assign(3 + 2 * 16, 2.5);
             r.bind();
         },
         HOST_ERR_BAD_ARGUMENT},
        {"line value not finite", [&](Records& r) { r.line_data[11] = nan; }, ANN_ERR_BAD_POSITION},
        {"arrow value infinite", [](Records& r) { r.arrow_data[5] = INFINITY; }, ANN_ERR_BAD_POSITION},
        {"arc angle not finite", [&](Records& r) { r.arc_data[6] = nan; }, ANN_ERR_BAD_POSITION},
        {"text position not finite", [&](Records& r) { r.positions[1] = nan; }, ANN_ERR_BAD_POSITION},
        {"radius 0", [](Records& r) { r.arc_data[2] = 0; }, HOST_ERR_BAD_ARGUMENT},
        {"radius negative", [](Records& r) { r.arc_data[2] = -7.5; }, HOST_ERR_BAD_ARGUMENT},
        {"no pieces at all",
         [](Records& r) {
             r.arcs = {}, r.arrows = {}, r.line_record = {}, r.texts = {};
         },
         HOST_ERR_BAD_ARGUMENT},
        {"only pieces of no count",
         [](Records& r) {
             r.arcs = {}, r.arrows = {}, r.texts = {};
             r.line_counts = {0, 0};
             r.bind();
             r.arcs = {}, r.arrows = {}, r.texts = {};
         },
         HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records r = aid_records();
        c.change(r);
        const std::size_t before = objects();
        unsigned int aid = 77;
        EXPECT_EQ(raised([&] { DRF_create_assortpart_aid(&r.arcs, &r.arrows, &r.line_record, &r.texts, &aid); }),
                  c.code);
        EXPECT_EQ(objects(), before);
    }
    // Null records stand for no pieces of their kind; the limits are taken.
    Records r;
    r.line_counts = {ANN_ASSORT_LINE_GROUPS_MAX};
    for (int i = 0; i < 4 * ANN_ASSORT_LINE_GROUPS_MAX; ++i) r.line_data.push_back(0.5 * i);
    r.arc_counts = {ANN_EF_ARC_PAIRS_MAX};
    r.arc_data = {1, 2, 3};
    for (int i = 0; i < 2 * ANN_EF_ARC_PAIRS_MAX; ++i) r.arc_data.push_back(0.1 * i);
    r.bind();
    unsigned int aid = 0;
    DRF_create_assortpart_aid(&r.arcs, nullptr, &r.line_record, nullptr, &aid);
    EXPECT_EQ(ANN_ask_record_count(aid, ANN_LINE_BLOCK), 2 * ANN_ASSORT_LINE_GROUPS_MAX - 1);
    EXPECT_EQ(ANN_ask_record_count(aid, ANN_ARC_BLOCK), ANN_EF_ARC_PAIRS_MAX);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(aid), 0);
    EXPECT_EQ(raised([&] { DRF_create_assortpart_aid(&r.arcs, nullptr, &r.line_record, nullptr, nullptr); }),
              HOST_ERR_NULL_ARGUMENT);
}

// Arrows go on while the part is open; closed, one more is refused and the
// part stays as it was; closing again does nothing.
TEST_F(AssortedParts, ArrowsUntilClosed) {
    set_arrow_prefs(5, 3.5);
    Records r = aid_records();
    const unsigned int aid = r.make();
    const double a[3] = {31.5, 32.5, 1.25};
    DRF_add_arrow_to_assortpart(aid, a, 3, 0);
    DRF_add_arrow_to_assortpart(aid, a, 9, 1);
    std::vector<ArrowSeen> arrows = arrows_of(aid);
    ASSERT_EQ(arrows.size(), 4u);
    EXPECT_EQ(arrows[2].type, 3);
    EXPECT_EQ(arrows[2].fill, 0);
    EXPECT_EQ(arrows[2].x, 31.5);
    EXPECT_EQ(arrows[2].direction, 1.25);
    EXPECT_EQ(arrows[3].type, 5);
    EXPECT_EQ(arrows[3].fill, 1);
    int type = 0, sequence = 0;
    ANN_ARROW_ask_type_and_sequence(aid, 4, &type, &sequence);
    EXPECT_EQ(sequence, 4);

    const double bad[3] = {1, NAN, 0};
    EXPECT_EQ(raised([&] { DRF_add_arrow_to_assortpart(aid, bad, 1, 1); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { DRF_add_arrow_to_assortpart(aid, nullptr, 1, 1); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DRF_add_arrow_to_assortpart(aid, a, 1, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(aid), 4);

    DRF_close_assortpart_annotation(aid);
    EXPECT_EQ(DRF_ask_assortpart_open(aid), 0);
    EXPECT_EQ(raised([&] { DRF_add_arrow_to_assortpart(aid, a, 1, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(aid), 4);
    DRF_close_assortpart_annotation(aid);
    EXPECT_EQ(DRF_ask_assortpart_open(aid), 0);

    // Tags that are no assorted part.
    ha::AnnotationSpec label;
    const unsigned int other = ha::build(label);
    double ends[6] = {0, 0, 0, 1, 1, 0};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    for (unsigned int t : {other, line}) {
        EXPECT_EQ(raised([&] { DRF_add_arrow_to_assortpart(t, a, 1, 1); }), HOST_ERR_WRONG_CLASS);
        EXPECT_EQ(raised([&] { DRF_close_assortpart_annotation(t); }), HOST_ERR_WRONG_CLASS);
        EXPECT_EQ(raised([&] { DRF_ask_assortpart_open(t); }), HOST_ERR_WRONG_CLASS);
    }
    EXPECT_EQ(raised([&] { DRF_ask_assortpart_open(0); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { DRF_close_assortpart_annotation(123456); }), HOST_ERR_DEAD_TAG);
}

// The pieces join an annotation where they lie, after its own runs; mode 1
// deletes the assorted part. What is no assorted part, the annotation
// itself or another mode answers 733048 with nothing changed; the
// annotation's own faults are raised.
TEST_F(AssortedParts, AddedToAnAnnotation) {
    ha::AnnotationSpec spec;
    ha::LineSpec own;
    own.id = 6;
    own.ends = {1, 1, 0, 2, 2, 0};
    spec.lines = {own};
    spec.arrows = {ha::ArrowSpec{}};
    const unsigned int target = ha::build(spec);
    Records r = aid_records();
    const unsigned int pieces = r.make();

    ASSERT_EQ(ANN_ASSORT_add_assortpart_to_ann(target, pieces, 0), 0);
    EXPECT_TRUE(host::objects::is_alive(pieces));
    std::vector<LineSeen> lines = lines_of(target);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].ends, lines_of(pieces)[0].ends);
    EXPECT_EQ(lines[4].ends, (std::array<double, 6>{50, 60, 0, 70, 65, 0}));
    EXPECT_EQ(lines[1].id, 6 + lines_of(pieces)[0].id);
    const std::vector<ArcSeen> arcs = arcs_of(target);
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_EQ(arcs[1].angles, (std::array<double, 2>{2.5, 3.75}));
    EXPECT_EQ(arcs[2].angles, (std::array<double, 2>{0.5, 1.5}));
    EXPECT_EQ(arcs[0].id, 6 + arcs_of(pieces)[0].id);
    const std::vector<ArrowSeen> arrows = arrows_of(target);
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_EQ(arrows[2].x, 21.5);
    int type = 0, sequence = 0;
    ANN_ARROW_ask_type_and_sequence(target, 3, &type, &sequence);
    EXPECT_EQ(sequence, 3);
    ASSERT_EQ(ha::text_blocks(target).size(), 1u);
    EXPECT_EQ(ha::text_blocks(target)[0].lines, (std::vector<std::string>{"AB", "CDE"}));

    // Mode 1: added again, and the assorted part is gone.
    ASSERT_EQ(ANN_ASSORT_add_assortpart_to_ann(target, pieces, 1), 0);
    EXPECT_FALSE(host::objects::is_alive(pieces));
    EXPECT_EQ(ANN_ask_record_count(target, ANN_LINE_BLOCK), 9);
    EXPECT_EQ(ha::text_blocks(target).size(), 2u);

    // Refusals answered: nothing changes.
    const unsigned int aid = r.make();
    const unsigned int label = ha::build(ha::AnnotationSpec{});
    struct Case {
        const char* name;
        unsigned int annotation, pieces;
        int mode;
    };
    for (const Case& c : {Case{"a deleted assorted part", target, pieces, 0}, Case{"no assorted part", target, label, 0},
                          Case{"the annotation itself", aid, aid, 0}, Case{"mode 2", target, aid, 2},
                          Case{"mode -1", target, aid, -1}, Case{"no tag", target, 0, 0}}) {
        SCOPED_TRACE(c.name);
        const int lines_before = ANN_ask_record_count(c.annotation, ANN_LINE_BLOCK);
        EXPECT_EQ(ANN_ASSORT_add_assortpart_to_ann(c.annotation, c.pieces, c.mode), ANN_ERR_ASSORT_INVALID_OBJECT);
        EXPECT_EQ(ANN_ask_record_count(c.annotation, ANN_LINE_BLOCK), lines_before);
        EXPECT_TRUE(host::objects::is_alive(aid));
    }
    // The annotation's own faults are raised.
    double ends[6] = {0, 0, 0, 1, 1, 0};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    EXPECT_EQ(raised([&] { ANN_ASSORT_add_assortpart_to_ann(pieces, aid, 0); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { ANN_ASSORT_add_assortpart_to_ann(line, aid, 0); }), HOST_ERR_WRONG_CLASS);
    // An assorted part takes another's pieces.
    const unsigned int second = r.make();
    ASSERT_EQ(ANN_ASSORT_add_assortpart_to_ann(aid, second, 1), 0);
    EXPECT_EQ(ANN_ask_record_count(aid, ANN_LINE_BLOCK), 8);
}

// Undo takes back a made aid, and a close.
TEST_F(AssortedParts, UndoTakesBackTheAidAndTheClose) {
    Records r = aid_records();
    int st = 0;
    unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "make", &st);
    const std::size_t before = objects();
    const unsigned int aid = r.make();
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(aid));
    EXPECT_EQ(objects(), before);

    const unsigned int kept = r.make();
    mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "close", &st);
    DRF_close_assortpart_annotation(kept);
    ASSERT_EQ(DRF_ask_assortpart_open(kept), 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(DRF_ask_assortpart_open(kept), 1);
    EXPECT_EQ(ANN_ask_record_count(kept, ANN_LINE_BLOCK), 4);
}

// Saved and opened again: the pieces, the text and the closed state.
TEST_F(AssortedParts, SavedAndReopened) {
    Records r = aid_records();
    const unsigned int closed = r.make();
    const unsigned int open = r.make();
    DRF_close_assortpart_annotation(closed);
    // The open one told apart by a third arrow.
    const double a[3] = {31.5, 32.5, 1.25};
    DRF_add_arrow_to_assortpart(open, a, 3, 0);
    int components = 0, mode = 2, result = -1;
    unsigned int p = part;
    base_save_part(&p, &components, &mode, &result);
    ASSERT_EQ(result, 0);

    host::control::reset();
    const unsigned int again = open_saved_part((dir_ / "assorted.prt").string());
    ASSERT_NE(again, 0u);
    std::vector<unsigned int> aids;
    for (unsigned int t : ha::annotations_of(again))
        if (host::objects::require(t).subtype == ANN_SUBTYPE_ASSORTED) aids.push_back(t);
    ASSERT_EQ(aids.size(), 2u);
    int closed_seen = 0;
    for (unsigned int t : aids) {
        closed_seen += DRF_ask_assortpart_open(t) == 0;
        EXPECT_EQ(lines_of(t).size(), 4u);
        EXPECT_EQ(arcs_of(t).size(), 3u);
        ASSERT_EQ(ha::text_blocks(t).size(), 1u);
        EXPECT_EQ(ha::text_blocks(t)[0].lines, (std::vector<std::string>{"AB", "CDE"}));
        EXPECT_EQ(ANN_ARROW_ask_num_arrows(t), DRF_ask_assortpart_open(t) == 0 ? 2 : 3);
    }
    EXPECT_EQ(closed_seen, 1);
}

// A text written into the entity file becomes a text block of the assorted
// dimension written from it, which then takes arrows, closes and joins an
// annotation as an assorted part does. A closed file takes no text.
TEST_F(AssortedParts, EntityFileTextsMakeAnAssortedDimension) {
    open_drawing();
    const double position[2] = {45.5, 55.25};
    EXPECT_EQ(raised([&] { add_text_to_assortpart(2, two_lines.data(), position); }), HOST_ERR_BAD_ARGUMENT);
    drfcom_[0] = HOST_TYPE_DIMENSION, drfcom_[1] = 0;
    ANN_EF_open_entity_file();
    k2619_();
    k2610_();
    ANN_EF_init_entity_file();
    EXPECT_EQ(raised([&] { add_text_to_assortpart(0, two_lines.data(), position); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { add_text_to_assortpart(2, nullptr, position); }), HOST_ERR_NULL_ARGUMENT);
    const double nan_position[2] = {1, NAN};
    EXPECT_EQ(raised([&] { add_text_to_assortpart(2, two_lines.data(), nan_position); }), ANN_ERR_BAD_POSITION);
    const Texts too_long{{"A", std::string(134, 'x')}};
    EXPECT_EQ(raised([&] { add_text_to_assortpart(2, too_long.data(), position); }), HOST_ERR_BAD_ARGUMENT);
    const double points[4] = {3, 4, 8, 9};
    ANN_EF_write_line_to_ef(2, points);
    add_text_to_assortpart(2, two_lines.data(), position);
    const Texts longest{{std::string(133, 'y')}};
    add_text_to_assortpart(1, longest.data(), position);
    const unsigned int dim = ANN_EF_write_ef_to_db(HOST_TYPE_DIMENSION, ANN_SUBTYPE_ASSORTED_DIM);
    ANN_EF_close_entity_file();
    ANN_template_t tmp{};
    ANN_TMP_ask_current_temp_data(&tmp);
    const std::vector<ha::TextBlockView> blocks = ha::text_blocks(dim);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].lengths, (std::vector<int>{133}));
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"AB", "CDE"}));
    EXPECT_EQ(blocks[0].lengths, (std::vector<int>{2, 3}));
    EXPECT_EQ(blocks[0].kind, 5);
    EXPECT_EQ(blocks[0].format.position[0], 45.5);
    EXPECT_EQ(blocks[0].format.position[1], 55.25);
    EXPECT_EQ(blocks[0].format.char_size, tmp.char_size);
    EXPECT_EQ(raised([&] { add_text_to_assortpart(2, two_lines.data(), position); }), HOST_ERR_BAD_ARGUMENT);

    // No dimension of the dimension service, but an assorted part like the aid.
    EXPECT_FALSE(ha::dimension(dim).found);
    EXPECT_EQ(DRF_ask_assortpart_open(dim), 1);
    const double a[3] = {5, 6, 0.5};
    DRF_add_arrow_to_assortpart(dim, a, 2, 1);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(dim), 1);
    DRF_close_assortpart_annotation(dim);
    EXPECT_EQ(DRF_ask_assortpart_open(dim), 0);
    Records r = aid_records();
    const unsigned int aid = r.make();
    ASSERT_EQ(ANN_ASSORT_add_assortpart_to_ann(aid, dim, 0), 0);
    EXPECT_EQ(ANN_ask_record_count(aid, ANN_LINE_BLOCK), 5);
    EXPECT_EQ(ha::text_blocks(aid).size(), 3u);
    EXPECT_EQ(ha::text_blocks(aid)[1].format.position[0], 45.5);
}

}  // namespace

// Reading texts and outlines back in the host: id symbol outlines by shape,
// size, centre and lettering; the text records of notes, labels, id
// symbols and frames with their types; the text table's row of a block;
// the line texts cut at their end and without their tolerance groups; id
// symbol sizes and text box centres; and the refusals, which change
// nothing.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;
using host::control::raised_code;

constexpr double kPi = std::numbers::pi;
const double kRoot3 = std::sqrt(3.0);

struct Outline {
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 5>> arcs;
};

Outline outline(int type, double size, double cx, double cy, double char_size, double aspect) {
    const double centre[2] = {cx, cy}, reals[2] = {char_size, aspect};
    int n_lines = -1, n_arcs = -1;
    double lines[ANN_IDSYM_LINES_MAX][4] = {}, arcs[ANN_IDSYM_ARCS_MAX][5] = {};
    k2567_(&type, &size, centre, reals, &n_lines, lines, &n_arcs, arcs);
    Outline o;
    for (int i = 0; i < n_lines; ++i) o.lines.push_back({lines[i][0], lines[i][1], lines[i][2], lines[i][3]});
    for (int i = 0; i < n_arcs; ++i) o.arcs.push_back({arcs[i][0], arcs[i][1], arcs[i][2], arcs[i][3], arcs[i][4]});
    return o;
}

void expect_near(const std::array<double, 4>& got, const std::array<double, 4>& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "coordinate " << i;
}

// Size 10 about (12.5, -4.25): a circle is one arc of radius 5, whole (0
// to 0); a divided one has its diameter across.
TEST(IdSymbolOutline, CircleOfSizeTen) {
    const Outline c = outline(1, 10, 12.5, -4.25, 2.5, 1.4);
    ASSERT_EQ(c.arcs.size(), 1u);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(c.arcs[0], (std::array<double, 5>{12.5, -4.25, 5, 0, 0}));
    const Outline d = outline(2, 7.5, 1, 2, 2.5, 1.4);
    ASSERT_EQ(d.lines.size(), 1u);
    expect_near(d.lines[0], {1 - 3.75, 2, 1 + 3.75, 2});
    EXPECT_DOUBLE_EQ(d.arcs[0][2], 3.75);
}

// The polygons: their first side and their side counts, at sizes and
// aspect ratios that tell half the size, the width across corners
// (a x 2S / sqrt 3) and the aspect apart.
TEST(IdSymbolOutline, PolygonsBySizeAndAspect) {
    const double cx = 3.5, cy = -1.25;
    struct Case {
        int type;
        double size, aspect;
        std::size_t sides;
        std::array<double, 4> first;
    };
    const auto wide = [](double s, double a) { return a * 2 * s / kRoot3; };
    const Case cases[] = {
        {3, 6, 1.4, 4, {cx - 3, cy - 3, cx + 3, cy - 3}},
        {4, 9, 0.7, 5, {cx - 4.5, cy - 4.5, cx + 4.5, cy - 4.5}},
        {5, 6, 1.4, 6, {cx + wide(6, 1.4) / 2, cy, cx + wide(6, 1.4) / 4, cy + 3}},
        {6, 8, 1, 7, {cx + wide(8, 1) / 2, cy, cx + wide(8, 1) / 4, cy + 4}},
        {7, 6, 1.4, 3, {cx - wide(6, 1.4) / 2, cy - 3, cx + wide(6, 1.4) / 2, cy - 3}},
        {8, 5, 0.6, 3, {cx - wide(5, 0.6) / 2, cy + 2.5, cx, cy - 2.5}},
        {9, 6, 1.4, 4, {cx + 1.4 * 3, cy, cx, cy + 3}},
        // An aspect ratio not above 0 counts as 1.
        {9, 6, 0, 4, {cx + 3, cy, cx, cy + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Outline o = outline(c.type, c.size, cx, cy, 2.5, c.aspect);
        EXPECT_EQ(o.lines.size(), c.sides);
        EXPECT_TRUE(o.arcs.empty());
        expect_near(o.lines[0], c.first);
        // A closed outline: each side starts where the one before ended
        // (the dividing line of types 4 and 6 last, on its own).
        const std::size_t closed = c.type == 4 || c.type == 6 ? c.sides - 1 : c.sides;
        for (std::size_t i = 0; i < closed; ++i) {
            const auto& a = o.lines[i];
            const auto& b = o.lines[(i + 1) % closed];
            EXPECT_NEAR(a[2], b[0], 1e-12);
            EXPECT_NEAR(a[3], b[1], 1e-12);
        }
    }
}

// A rounded box a x S by S with corners of radius C / 2, at most half its
// height or width.
TEST(IdSymbolOutline, RoundedBoxCorners) {
    const Outline o = outline(10, 8, 0.5, 1.5, 3, 1.25);
    ASSERT_EQ(o.lines.size(), 4u);
    ASSERT_EQ(o.arcs.size(), 4u);
    // Half width 5, half height 4, corner radius 1.5.
    expect_near(o.lines[0], {0.5 - 5 + 1.5, 1.5 - 4, 0.5 + 5 - 1.5, 1.5 - 4});
    EXPECT_EQ(o.arcs[1], (std::array<double, 5>{0.5 + 5 - 1.5, 1.5 + 4 - 1.5, 1.5, 0, kPi / 2}));
    for (const auto& a : o.arcs) EXPECT_NEAR(a[4] - a[3], kPi / 2, 1e-12);
    // Lettering of size 20 would round past the height: the radius is 4.
    EXPECT_DOUBLE_EQ(outline(10, 8, 0, 0, 20, 1.25).arcs[0][2], 4);
}

TEST(IdSymbolOutline, Refusals) {
    const double centre[2] = {0, 0}, reals[2] = {2.5, 1}, nan_centre[2] = {std::nan(""), 0};
    int n = 0, m = 0;
    double lines[ANN_IDSYM_LINES_MAX][4], arcs[ANN_IDSYM_ARCS_MAX][5];
    struct Case {
        int type;
        double size;
        const double* centre;
    } const cases[] = {{0, 5, centre}, {11, 5, centre}, {3, 0, centre}, {3, -2, centre}, {3, 5, nan_centre}};
    for (const Case& c : cases)
        EXPECT_EQ(raised_code([&] { k2567_(&c.type, &c.size, c.centre, reals, &n, lines, &m, arcs); }),
                  HOST_ERR_BAD_ARGUMENT)
            << c.type << " " << c.size;
    const int type = 1;
    const double size = 5;
    EXPECT_EQ(raised_code([&] { k2567_(&type, &size, centre, reals, &n, nullptr, &m, arcs); }),
              HOST_ERR_NULL_ARGUMENT);
}

TEST(AppendedTextType, ExactlyTheFourLocations) {
    for (int t : {0, 6, 44, 50, 55, 151}) EXPECT_EQ(ANN_TEXT_is_appended_text_type(t), 0) << t;
    for (int location = 1; location <= 4; ++location)
        EXPECT_EQ(ANN_TEXT_is_appended_text_type(ANN_TEXT_TYPE_APPENDED_BASE + location), 1) << location;
}

// ---- text records ----

class TextReadbackTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("text_readback.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        const double a[6] = {10, 20, 0, 40, 60, 0};
        ES_create_line_in_part(0, a, &line);
    }
    unsigned int note(std::vector<std::string> lines) {
        std::vector<TEXT_p_t> texts;
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str()));
        const double origin[3] = {30.5, 40.25, 0};
        unsigned int t = 0;
        EXPECT_EQ(DRF_create_note(static_cast<int>(texts.size()), texts.data(), origin, 0, &t), 0);
        for (TEXT_p_t x : texts) TEXT_free(x);
        return t;
    }
    unsigned int label(const char* text) {
        ANN_LABEL_creation_data_t d;
        ANN_LABEL_init_creation_defaults(&d);
        d.n_texts = 1;
        d.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
        d.texts[0] = TEXT_create_string(text);
        d.origin[0] = 60, d.origin[1] = 30;
        d.leader.free_leader = 1;
        unsigned int t = 0;
        ANN_LABEL_create(&d, &t);
        ANN_LABEL_free_data(&d);
        return t;
    }
    unsigned int id_symbol(int type) {
        TEXT_p_t up = TEXT_create_string("12"), down = TEXT_create_string("345");
        const double origin[3] = {1.5, 2.25, 0.5}, leader[3] = {0, 0, 0};
        unsigned int s = 0;
        ANN_CREATE_id_symbol(type, up, down, origin, 1, 2, nullptr, leader, &s);
        TEXT_free(up);
        TEXT_free(down);
        return s;
    }
    static void add_block(unsigned int object, int kind, std::vector<std::string> lines,
                          const ANN_text_block_format_t& given) {
        std::vector<TEXT_p_t> texts;
        std::vector<int> lengths;
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str())), lengths.push_back(1);
        ANN_text_block_format_t f = given;
        f.kind = kind;
        ANN_TEXT_create_text_block(object, 0, &f, static_cast<int>(texts.size()), lengths.data(), texts.data());
        for (TEXT_p_t x : texts) TEXT_free(x);
    }
    static int records(unsigned int object, int kind) {
        int n = -1;
        ANN_TEXT_ask_num_text_records(object, kind, &n);
        return n;
    }
    static int type_of(unsigned int object, int record) {
        int t = -1;
        ANN_TEXT_ask_type(object, record, &t);
        return t;
    }
    unsigned int part = 0, line = 0;
};

// A note's own text is record 1 and its blocks follow with their kinds; a
// label, an id symbol and a frame give their own types; none of them has
// records of the dimension kind.
TEST_F(TextReadbackTest, RecordsAndTypes) {
    const unsigned int n = note({"A", "B"});
    ANN_text_block_format_t f{};
    add_block(n, 44, {"S"}, f);
    add_block(n, 9, {"X", "Y"}, f);
    EXPECT_EQ(records(n, ANN_TEXT_RECORD_ANNOTATION), 3);
    EXPECT_EQ(records(n, ANN_TEXT_RECORD_DIMENSION), 0);
    EXPECT_EQ(type_of(n, 1), ANN_TEXT_TYPE_NOTE);
    EXPECT_EQ(type_of(n, 2), 44);
    EXPECT_EQ(type_of(n, 3), 9);
    const unsigned int l = label("L1"), s = id_symbol(4);
    EXPECT_EQ(records(l, ANN_TEXT_RECORD_ANNOTATION), 1);
    EXPECT_EQ(type_of(l, 1), ANN_TEXT_TYPE_LABEL);
    EXPECT_EQ(records(s, ANN_TEXT_RECORD_ANNOTATION), 1);
    EXPECT_EQ(type_of(s, 1), ANN_TEXT_TYPE_ID_SYMBOL);
    // An object that keeps no texts has none.
    EXPECT_EQ(records(line, ANN_TEXT_RECORD_ANNOTATION), 0);
}

// A note with an empty text has no records until a block is added; then
// its own (empty) text is record 1 again.
TEST_F(TextReadbackTest, EmptyOwnTextCountsWithBlocksOnly) {
    const unsigned int n = note({""});
    EXPECT_EQ(records(n, ANN_TEXT_RECORD_ANNOTATION), 0);
    ANN_text_block_format_t f{};
    add_block(n, 3, {"Z"}, f);
    EXPECT_EQ(records(n, ANN_TEXT_RECORD_ANNOTATION), 2);
    EXPECT_EQ(type_of(n, 2), 3);
}

TEST_F(TextReadbackTest, RecordRefusals) {
    const unsigned int n = note({"A"});
    int out = 0;
    double first[4], second[6];
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_num_text_records(n, 3, &out); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_num_text_records(n, 1, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_type(n, 0, &out); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_type(n, 2, &out); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_type(line, 1, &out); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_type(0, 1, &out); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised_code([&] { es_ftn_ask_txtbl1_data(n, 2, first, second); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { es_ftn_ask_txtbl1_data(n, 1, nullptr, second); }), HOST_ERR_NULL_ARGUMENT);
}

// A block's row: its format's lettering (size, aspect, spacing factors,
// angle, position), its measured box and the line pitch (1 + 0.6) x 4.2.
TEST_F(TextReadbackTest, TextTableRowOfABlock) {
    const unsigned int n = note({"OWN"});
    ANN_text_block_format_t f{};
    f.char_size = 4.2, f.aspect = 0.8, f.char_gap = 0.15, f.line_spacing = 0.6, f.text_angle = 0.3;
    f.position[0] = 7.5, f.position[1] = 9.25;
    add_block(n, 12, {"WIDE TEXT", "W"}, f);
    double first[4] = {}, second[6] = {};
    es_ftn_ask_txtbl1_data(n, 2, first, second);
    EXPECT_DOUBLE_EQ(first[0], 4.2);
    EXPECT_DOUBLE_EQ(first[1], 0.8);
    EXPECT_DOUBLE_EQ(first[2], 0.15);
    EXPECT_DOUBLE_EQ(first[3], 0.6);
    EXPECT_DOUBLE_EQ(second[0], 0.3);
    EXPECT_DOUBLE_EQ(second[1], 7.5);
    EXPECT_DOUBLE_EQ(second[2], 9.25);
    EXPECT_GT(second[3], 0);
    EXPECT_GT(second[4], 4.2);  // two lines
    EXPECT_DOUBLE_EQ(second[5], 1.6 * 4.2);
    // The own text's row: the note's origin and box.
    es_ftn_ask_txtbl1_data(n, 1, first, second);
    EXPECT_DOUBLE_EQ(second[1], 30.5);
    EXPECT_DOUBLE_EQ(second[2], 40.25);
    EXPECT_DOUBLE_EQ(second[3], ha::text_annotation(n).box.width);
}

// ---- texts ----

std::string chars(TEXT_p_t t) {
    std::string s(static_cast<std::size_t>(TEXT_strlen(t)) + 1, '\0');
    TEXT_strcpy(s.data(), t);
    s.pop_back();
    TEXT_free(t);
    return s;
}

TEST(LineTexts, CutAtTheFirstLineEnd) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"AB\x03" "CD", "AB"}, {"A\nB", "A"}, {"X\rY", "X"}, {"ABC", "ABC"}, {"", ""}, {"\x03", ""}};
    for (const auto& c : cases) {
        TEXT_p_t t = TEXT_create_string(c.in);
        EXPECT_EQ(chars(TEXT_terminate_chars(t)), c.out) << c.in;
        TEXT_free(t);
    }
    EXPECT_EQ(raised_code([] { TEXT_terminate_chars(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST(LineTexts, ToleranceGroupsRemoved) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"30<T+0.1>", "30"},
        {"<O>25.4<T<Q+0.2><R-0.1>> H7", "<O>25.4 H7"},
        {"12<t cut off", "12"},
        {"R5", "R5"},
        {"<B>X<B>", "<B>X<B>"},
        {"A<T1>B<T2>C", "ABC"},
    };
    for (const auto& c : cases) {
        TEXT_p_t t = TEXT_create_string(c.in);
        EXPECT_EQ(chars(DIM_remove_diameter_reference_tol_from_text(t)), c.out) << c.in;
        TEXT_free(t);
    }
    EXPECT_EQ(raised_code([] { DIM_remove_diameter_reference_tol_from_text(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// ---- id symbols and boxes ----

// The size is the outline's height; the text box's centre the middle of
// the outline (z the origin's); the type as made.
TEST_F(TextReadbackTest, IdSymbolSizeTypeAndCentre) {
    for (int type : {1, 5, 7, 10}) {
        SCOPED_TRACE(type);
        const unsigned int s = id_symbol(type);
        const ha::TextAnnotationView v = ha::text_annotation(s);
        double size = 0, centre[3] = {};
        int t = 0;
        ANN_IDSYM_ask_id_symbol_size(s, &size);
        ANN_IDSYM_ask_id_symbol_type(s, &t);
        ANN_TEXT_ask_center_of_box(s, centre);
        EXPECT_DOUBLE_EQ(size, v.outline[1]);
        EXPECT_EQ(t, type);
        EXPECT_DOUBLE_EQ(centre[0], 1.5 + v.outline[0] / 2);
        EXPECT_DOUBLE_EQ(centre[1], 2.25 + v.outline[1] / 2);
        EXPECT_DOUBLE_EQ(centre[2], 0.5);
    }
}

TEST_F(TextReadbackTest, NoteCentreAndOrigin) {
    const unsigned int n = note({"LONGER LINE", "X"});
    const ha::TextAnnotationView v = ha::text_annotation(n);
    double centre[3] = {}, origin[3] = {}, expected[3] = {};
    ANN_TEXT_ask_center_of_box(n, centre);
    EXPECT_DOUBLE_EQ(centre[0], 30.5 + v.box.width / 2);
    EXPECT_DOUBLE_EQ(centre[1], 40.25 + v.box.height / 2);
    ANN_ask_origin(n, origin);
    ANNOT_ask_origin(n, expected);
    EXPECT_EQ(std::vector<double>(origin, origin + 3), std::vector<double>(expected, expected + 3));
}

TEST_F(TextReadbackTest, IdSymbolRoutinesRefuseOtherObjects) {
    const unsigned int l = label("L");
    double size = 0, centre[3];
    int out = 0;
    EXPECT_EQ(raised_code([&] { ANN_IDSYM_ask_id_symbol_size(l, &size); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_IDSYM_ask_id_symbol_type(line, &out); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_IDSYM_ask_id_symbol_size(0, &size); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised_code([&] { ANN_TEXT_ask_center_of_box(line, centre); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_USRSYM_ask_num_definitions(l, &out); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_USRSYM_ask_embedded_symbol_font(l, &out); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace

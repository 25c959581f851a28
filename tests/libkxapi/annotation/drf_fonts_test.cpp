// Font tables (names, count, header, adding a font), the dash patterns of
// the customer-default line fonts, the conversion of the margins of
// cylindrical and perpendicular dimensions into offset cylindrical
// centerlines on the holed plate, and the transfer of a note from a model
// view to a member view of a drawing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/margins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/numeric/acom.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "holed_block_drawing.h"
#include "symbol_font_table.h"
#include "kx_attr.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_group.h"
#include "kx_obj.h"
#include "tests/libkxapi/draw/draw_fixture.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;

constexpr int kNoSuchFont = 1855010;
constexpr int kNoMargins = 1175078;
constexpr int kInjected = 670099;

class DrfFontsTest : public DrawTest {
protected:
    void SetUp() override {
        scratch_.emplace("kxfont");
        DrawTest::SetUp();
    }
    void TearDown() override {
        DrawTest::TearDown();
        scratch_.reset();
    }

    // The holed plate on its drawing (the drawing shown).
    void plate() { ASSERT_EQ(kxtest::make_holed_plate_drawing(part, d_), 0); }

    // A symbol font "WELDFLAG_LONG" (13 characters) copied into the work
    // part's font table: its number there.
    static int symbol_font() {
        EXPECT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
        const tag lines[2] = {line(2, 3, 2, 15), line(2, 15, 12, 12)};
        const double a[3] = {2, 3, 0}, b[3] = {12, 3, 0};
        EXPECT_EQ(KX_DRF_create_symbol_font("WELDFLAG_LONG", 1.5, a, b, 2, lines), 0);
        return kxtest::symbol_font_number("WELDFLAG_LONG");
    }
    static tag line(double x1, double y1, double x2, double y2) {
        line_data l{{x1, y1, 0}, {x2, y2, 0}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }

    // ---- margins ----
    static annotation_assoc assoc(tag object, tag view, int type, int modifier) {
        annotation_assoc a;
        KX_DRF_init_object_structure(&a);
        a.object = object;
        a.object_view = view;
        a.assoc_type = type;
        a.assoc_modifier = modifier;
        return a;
    }
    tag rim(std::size_t hole) const {
        return kxtest::rim_about(d_.body, kxtest::kPlateHoles[hole][0], kxtest::kPlateHoles[hole][1], 10);
    }
    // An ordinate origin on the centre of hole 0 in the top view and a
    // horizontal margin of it, `offset` below.
    tag margin(double offset) {
        if (origin_ == NULL_TAG)
            EXPECT_EQ(KX_DRF_create_ordinate_origin(rim(0), 2, 0, d_.top, 1, 0, 1, &origin_), 0);
        tag m = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_ordinate_margin(0, 1, origin_, offset, 120, 0, 0, &m), 0);
        return m;
    }
    // A cylindrical (4) or perpendicular (5) dimension between the margin
    // and the centre of a hole; margin_first orders the two.
    tag dimension(int subtype, tag m, std::size_t hole, bool margin_first) const {
        const annotation_assoc on_margin = assoc(m, d_.top, 1, 1), on_hole = assoc(rim(hole), d_.top, 2, 0);
        const annotation_assoc& first = margin_first ? on_margin : on_hole;
        const annotation_assoc& second = margin_first ? on_hole : on_margin;
        const dimension_text text{nullptr, 0, nullptr};
        const double at[3] = {260, 90, 0};
        tag dim = NULL_TAG;
        const int st = subtype == 4 ? KX_DRF_create_cylindrical_dim(&first, &second, &text, at, &dim)
                                    : KX_DRF_create_perpendicular_dim(&first, &second, &text, at, &dim);
        EXPECT_EQ(st, 0) << subtype;
        return dim;
    }
    // The part's objects of type 25 and the subtype.
    std::vector<tag> drafting(int subtype) const {
        std::vector<tag> found;
        tag o = NULL_TAG;
        while (KX_OBJ_cycle_objs_in_part(part, 25, &o) == 0 && o != NULL_TAG) {
            int t = 0, s = 0;
            KX_OBJ_ask_type_and_subtype(o, &t, &s);
            if (s == subtype) found.push_back(o);
        }
        return found;
    }
    static bool alive(tag object) {
        int t = 0, s = 0;
        return KX_OBJ_ask_type_and_subtype(object, &t, &s) == 0;
    }
    static int centerline_word(tag dim) {
        int ints[DIM_PARM_INTS] = {};
        es2670_(&dim, ints);
        return ints[DIM_PARM_CENTERLINE];
    }
    static tag assoc_object(tag annotation, int index) {
        tag object = NULL_TAG;
        int type = 0, modifier = 0;
        ANN_ASSOC_ask_data(annotation, index, &object, &type, &modifier);
        return object;
    }

    kxtest::HoledPlateDrawing d_;
    tag origin_ = NULL_TAG;

private:
    std::optional<kxtest::ScratchCwd> scratch_;
};

// ---- font tables ----

TEST_F(DrfFontsTest, AddedFontIsCountedAndNamed) {
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    int before = -1;
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &before), 0);
    int font = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &font, "ROMAN_WIDE"), 0);
    EXPECT_EQ(font, before + 1);
    int after = -1;
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &after), 0);
    EXPECT_EQ(after, before + 1);
    char* name = nullptr;
    ASSERT_EQ(KX_JQFONT_ask_font_name(table, font, &name), 0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "ROMAN_WIDE");
    KX_free(name);
    // A name the table holds answers its number again and adds nothing.
    int again = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &again, "ROMAN_WIDE"), 0);
    EXPECT_EQ(again, font);
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &after), 0);
    EXPECT_EQ(after, before + 1);
}

// Fonts are numbered 1 to the count: font 0 ("Blockfont") and the number
// past the last answer 1855010 with the name cleared.
TEST_F(DrfFontsTest, FontNumbersOutsideTheTableAnswer1855010) {
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    int font = 0, count = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &font, "SLANT"), 0);
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &count), 0);
    char junk = 'x';
    for (int bad : {0, -1, count + 1}) {
        char* name = &junk;
        EXPECT_EQ(KX_JQFONT_ask_font_name(table, bad, &name), kNoSuchFont) << bad;
        EXPECT_EQ(name, nullptr) << bad;
    }
    char* name = &junk;
    ASSERT_EQ(KX_JQFONT_ask_font_name(table, count, &name), 0);
    KX_free(name);
    // A code of the host's font module: no text in the library's tables.
    char message[KX_MESSAGE_BUFSIZE];
    EXPECT_EQ(KX_get_fail_message(kNoSuchFont, message), 1);
    EXPECT_STREQ(message, "NO error text found for error 1855010");
    EXPECT_EQ(KX_JQFONT_ask_font_name(table, 1, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_JQFONT_add_font(table, nullptr, "X"), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_JQFONT_add_font(table, &font, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_JQFONT_ask_number_of_fonts(table, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_JQFONT_ask_font_header(table, 1, nullptr), KX_ERR_BAD_PARAM_3);
}

// A host error clears the name again and is the status.
TEST_F(DrfFontsTest, HostErrorClearsTheName) {
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    int font = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &font, "SLANT"), 0);
    hc::raise_on("JQFONT_ask_font_name", kInjected, 1);
    char junk = 'x';
    char* name = &junk;
    EXPECT_EQ(KX_JQFONT_ask_font_name(table, font, &name), kInjected);
    EXPECT_EQ(name, nullptr);
    hc::clear_scripts();
    int count = 5;
    hc::raise_on("JQFONT_ask_number_of_fonts", kInjected, 1);
    EXPECT_EQ(KX_JQFONT_ask_number_of_fonts(table, &count), kInjected);
    EXPECT_EQ(count, 0);
}

TEST_F(DrfFontsTest, HeaderOfATextFontAndOfASymbolFont) {
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    int text = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &text, "SLANT"), 0);
    font_header h{};
    std::memset(&h, 0x5a, sizeof h);
    ASSERT_EQ(KX_JQFONT_ask_font_header(table, text, &h), 0);
    EXPECT_EQ(h.number, text);
    EXPECT_EQ(h.kind, 1);
    EXPECT_STREQ(h.name, "SLANT");
    EXPECT_EQ(h.n_strokes, 0);
    EXPECT_EQ(h.d1, 0.0);

    const int symbol = symbol_font();
    ASSERT_GT(symbol, 0);
    ASSERT_EQ(KX_JQFONT_ask_font_header(table, symbol, &h), 0);
    EXPECT_EQ(h.number, symbol);
    EXPECT_EQ(h.kind, 2);
    EXPECT_STREQ(h.name, "WELDFLAG_LONG");
    EXPECT_GT(h.n_strokes, 0);
    double d1 = 0;
    et9407_(&symbol, &d1);
    EXPECT_EQ(h.d1, d1);
    std::array<double, SBF_VALUES> values{};
    const int mode = 0;
    int n = 0;
    et9402_(&mode, &symbol, values.data(), &n, nullptr);
    for (int i = 0; i < SBF_VALUES; ++i) EXPECT_EQ(h.values[i], values[static_cast<std::size_t>(i)]) << i;

    int count = 0;
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &count), 0);
    EXPECT_EQ(KX_JQFONT_ask_font_header(table, count + 1, &h), 670004);
}

// ---- line fonts ----

struct LineFontOut {
    int n = -7, length = -7;
    int types[KX_DRF_LINE_FONT_SEGMENTS_MAX + 1];
    double lengths[KX_DRF_LINE_FONT_SEGMENTS_MAX + 1];
    int symbols[KX_DRF_LINE_FONT_SEGMENTS_MAX + 1];
    char names[KX_DRF_LINE_FONT_SYMBOL_CHARS * KX_DRF_LINE_FONT_SEGMENTS_MAX + 2];
    char font_name[KX_DRF_LINE_FONT_NAME_SIZE + 1];
    LineFontOut() {
        std::fill(std::begin(types), std::end(types), -7);
        std::fill(std::begin(lengths), std::end(lengths), -7.0);
        std::fill(std::begin(symbols), std::end(symbols), -7);
        std::memset(names, '#', sizeof names);
        std::memset(font_name, '#', sizeof font_name);
    }
    int ask(int font) { return KX_DRF_get_line_font_pattern(font, &n, types, lengths, names, symbols, font_name, &length); }
    bool untouched() const {
        const LineFontOut fresh;
        return n == -7 && length == -7 && std::memcmp(types, fresh.types, sizeof types) == 0 &&
               std::memcmp(lengths, fresh.lengths, sizeof lengths) == 0 &&
               std::memcmp(symbols, fresh.symbols, sizeof symbols) == 0 &&
               std::memcmp(names, fresh.names, sizeof names) == 0 &&
               std::memcmp(font_name, fresh.font_name, sizeof font_name) == 0;
    }
};

TEST_F(DrfFontsTest, LineFontOutsideOneToSixAnswersOneAndWritesNothing) {
    for (int font : {7, 0, -3}) {
        LineFontOut out;
        EXPECT_EQ(out.ask(font), 1) << font;
        EXPECT_TRUE(out.untouched()) << font;
    }
    LineFontOut out;
    EXPECT_EQ(KX_DRF_get_line_font_pattern(1, &out.n, out.types, out.lengths, nullptr, out.symbols, out.font_name,
                                           &out.length),
              KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_TRUE(out.untouched());
}

// Every built-in font has no symbol segment: eight blanks per slot, zeros
// as symbol numbers, the pattern as the common block holds it, and 8 x n +
// 1 characters of names (nothing written past them).
TEST_F(DrfFontsTest, BuiltInFontsAnswerTheirPatternWithBlankNames) {
    for (int font = 1; font <= LF_FONTS; ++font) {
        const LF_font_t& f = lfdcom_.fonts[font - 1];
        LineFontOut out;
        ASSERT_EQ(out.ask(font), 0) << font;
        EXPECT_EQ(out.length, f.name_length) << font;
        EXPECT_EQ(std::string(out.font_name), std::string(f.name, static_cast<std::size_t>(f.name_length)));
        ASSERT_EQ(out.n, f.n_segments) << font;
        ASSERT_GT(out.n, 0);
        for (int i = 0; i < out.n; ++i) {
            EXPECT_EQ(out.types[i], f.segments[i].type) << font << " " << i;
            EXPECT_EQ(out.lengths[i], f.segments[i].length) << font << " " << i;
            EXPECT_NE(out.types[i], LF_SEGMENT_SYMBOL);
            EXPECT_EQ(out.symbols[i], 0);
        }
        const std::size_t written = static_cast<std::size_t>(8 * out.n);
        EXPECT_EQ(std::string(out.names), std::string(written, ' ')) << font;
        EXPECT_EQ(out.names[written + 1], '#') << font;
        EXPECT_EQ(out.types[out.n], -7);
        EXPECT_EQ(out.symbols[out.n], -7);
    }
}

// The font and line-font queries are queries: on a saved part they leave
// it unmodified, set no undo mark and add no font.
TEST_F(DrfFontsTest, QueriesLeaveTheSavedPartAsItWas) {
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    int font = 0;
    ASSERT_EQ(KX_JQFONT_add_font(table, &font, "ROMAN_WIDE"), 0);
    ASSERT_EQ(kxtest::save_part(part), 0);
    ASSERT_EQ(PART_ask_modified(part), 0);
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    int count = 0;
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &count), 0);
    char* name = nullptr;
    ASSERT_EQ(KX_JQFONT_ask_font_name(table, font, &name), 0);
    KX_free(name);
    font_header header{};
    ASSERT_EQ(KX_JQFONT_ask_font_header(table, font, &header), 0);
    LineFontOut out;
    ASSERT_EQ(out.ask(3), 0);
    int again = 0;
    ASSERT_EQ(KX_JQFONT_ask_number_of_fonts(table, &again), 0);
    EXPECT_EQ(again, count);
    EXPECT_EQ(PART_ask_modified(part), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

// A customer default with a symbol segment: the symbol font's name cut to
// 8 characters in its slot, its number beside it.
TEST_F(DrfFontsTest, SymbolSegmentAnswersItsFontsNameInEightCharacters) {
    const int symbol = symbol_font();
    ASSERT_GT(symbol, 0);
    const std::string value = "FLAGLINE;1,6.5;4,3.25," + std::to_string(symbol) + ";2,1.75";
    host::preferences::set_customer_default(0, "LineFont4", value.c_str());
    host::symbol_fonts::load_line_fonts();
    LineFontOut out;
    ASSERT_EQ(out.ask(4), 0);
    EXPECT_STREQ(out.font_name, "FLAGLINE");
    EXPECT_EQ(out.length, 8);
    ASSERT_EQ(out.n, 3);
    EXPECT_EQ(std::vector<int>(out.types, out.types + 3), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(std::vector<double>(out.lengths, out.lengths + 3), (std::vector<double>{6.5, 3.25, 1.75}));
    EXPECT_EQ(std::vector<int>(out.symbols, out.symbols + 3), (std::vector<int>{0, symbol, 0}));
    EXPECT_EQ(std::string(out.names), "        WELDFLAG        ");
    EXPECT_EQ(out.names[25], '#');
}

// ---- margins ----

TEST_F(DrfFontsTest, PartWithoutMarginsAnswers1175078AndChangesNothing) {
    plate();
    const int display = DWG_ask_display_state();
    const int flags = acom_[MARGIN_ACOM_FLAGS_WORD];
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_margin_to_cline(part), kNoMargins);
    EXPECT_EQ(hc::call_count("DWG_set_display"), 0);
    EXPECT_EQ(hc::call_count("ES_write_blank_status"), 0);
    EXPECT_EQ(DWG_ask_display_state(), display);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], flags);
    EXPECT_EQ(KX_DRF_margin_to_cline(NULL_TAG), KX_PART_ERR_NOT_LOADED);
}

// The cylindrical dimension's margin becomes an offset cylindrical
// centerline (25/19) that takes the margin's name and attributes
// (and its blanking: the part's first conversion blanks the first
// margin); the dimension points at it with its 35th integer 1; the margin
// is gone; the drawing display is left while converting and shown again.
TEST_F(DrfFontsTest, CylindricalDimensionsMarginBecomesItsCenterline) {
    plate();
    ASSERT_EQ(DWG_ask_display_state(), 2);
    const tag m = margin(-15);
    const tag dim = dimension(4, m, 1, false);
    ASSERT_NE(dim, NULL_TAG);
    ASSERT_EQ(assoc_object(dim, 2), m);
    ASSERT_EQ(KX_OBJ_set_name(m, "EDGE_MARGIN"), 0);
    attribute_value text{KX_ATTR_string, {}};
    text.value.string = const_cast<char*>("plate edge");
    ASSERT_EQ(KX_ATTR_assign(m, "ROLE", text), 0);
    attribute_value number{KX_ATTR_integer, {}};
    number.value.integer = 37;
    ASSERT_EQ(KX_ATTR_assign(m, "STATION", number), 0);
    tag group = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(&m, 1, &group), 0);
    ASSERT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD] & MARGIN_FLAG_CONVERTED, 0);
    double first_end[3] = {};
    ANN_ASSOC_ask_point(dim, 2, first_end);  // the margin's first end on the drawing

    hc::clear_journal();
    ASSERT_EQ(KX_DRF_margin_to_cline(part), 0);
    const auto shown = hc::calls("DWG_set_display");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(DWG_ask_display_state(), 2);

    EXPECT_FALSE(alive(m));
    const std::vector<tag> made = drafting(19);
    ASSERT_EQ(made.size(), 1u);
    const tag cl = made[0];
    EXPECT_EQ(assoc_object(dim, 1), cl);
    EXPECT_EQ(assoc_object(dim, 2), rim(1));
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(dim, 1), 2);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(dim, 2), 1);
    EXPECT_EQ(centerline_word(dim), 1);
    char name[KX_OBJ_NAME_LEN + 1] = {};
    ASSERT_EQ(KX_OBJ_ask_name(cl, name), 0);
    EXPECT_STREQ(name, "EDGE_MARGIN");
    // It joins the margin's group (the margin left it when deleted).
    int members = 0;
    tag* in_group = nullptr;
    ASSERT_EQ(KX_GROUP_ask_group_data(group, &in_group, &members), 0);
    ASSERT_EQ(members, 1);
    EXPECT_EQ(in_group[0], cl);
    KX_free(in_group);
    attribute_value read{};
    ASSERT_EQ(KX_ATTR_read_value(cl, "ROLE", KX_ATTR_string, &read), 0);
    EXPECT_STREQ(read.value.string, "plate edge");
    KX_free(read.value.string);
    ASSERT_EQ(KX_ATTR_read_value(cl, "STATION", KX_ATTR_integer, &read), 0);
    EXPECT_EQ(read.value.integer, 37);
    EXPECT_EQ(ES_is_blanked(cl), 1);
    EXPECT_NE(acom_[MARGIN_ACOM_FLAGS_WORD] & MARGIN_FLAG_CONVERTED, 0);

    // Its first point stands where the margin's first end was.
    double p[3] = {};
    ANN_ASSOC_ask_point(cl, 1, p);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(p[k], first_end[k], 1e-9) << k;
    // ... in the dimension's view.
    ANN_assoc_object_t on{};
    ANN_ASSOC_ask_assoc_object(cl, 1, &on);
    EXPECT_EQ(on.view, d_.top);
}

// A perpendicular dimension whose first association is the margin: the
// association is replaced in place, the 35th integer 0; a later conversion
// (the flag set) leaves its centerline shown.
TEST_F(DrfFontsTest, PerpendicularDimensionsMarginIsReplacedInPlace) {
    plate();
    acom_[MARGIN_ACOM_FLAGS_WORD] |= MARGIN_FLAG_CONVERTED;
    const tag m = margin(-20);
    const tag dim = dimension(5, m, 1, true);
    ASSERT_NE(dim, NULL_TAG);
    int ints[DIM_PARM_INTS] = {};
    ints[DIM_PARM_CENTERLINE] = 9;
    es2570_(&dim, ints);
    ASSERT_EQ(KX_DRF_margin_to_cline(part), 0);
    const std::vector<tag> made = drafting(19);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(assoc_object(dim, 1), made[0]);
    EXPECT_EQ(assoc_object(dim, 2), rim(1));
    EXPECT_EQ(centerline_word(dim), 0);
    EXPECT_EQ(ES_is_blanked(made[0]), 0);
    EXPECT_FALSE(alive(m));
}

// A margin that no cylindrical or perpendicular dimension associates is
// left as it is.
TEST_F(DrfFontsTest, MarginWithoutDimensionStays) {
    plate();
    acom_[MARGIN_ACOM_FLAGS_WORD] |= MARGIN_FLAG_CONVERTED;
    const tag m = margin(-15);
    ASSERT_EQ(KX_DRF_margin_to_cline(part), 0);
    EXPECT_TRUE(alive(m));
    EXPECT_TRUE(drafting(19).empty());
}

// A failure converting the second margin is the status: the first stays
// converted, the second is whole (nothing of its conversion left), and the
// drawing display is shown again.
TEST_F(DrfFontsTest, FailureKeepsConvertedMarginsAndRestoresTheDisplay) {
    plate();
    const tag m1 = margin(-15), m2 = margin(-30);
    const tag dim1 = dimension(4, m1, 1, false), dim2 = dimension(4, m2, 2, false);
    ASSERT_NE(dim2, NULL_TAG);
    hc::raise_on("es0030_", kInjected, 2);
    EXPECT_EQ(KX_DRF_margin_to_cline(part), kInjected);
    EXPECT_EQ(DWG_ask_display_state(), 2);
    EXPECT_FALSE(alive(m1));
    EXPECT_TRUE(alive(m2));
    const std::vector<tag> made = drafting(19);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(assoc_object(dim1, 1), made[0]);
    EXPECT_EQ(assoc_object(dim2, 2), m2);
    EXPECT_EQ(centerline_word(dim2), 0);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD] & MARGIN_FLAG_CONVERTED, 0);
    hc::clear_scripts();
    hc::clear_journal();
    // A restore that fails once is tried again: the display is shown, and
    // the conversion succeeds.
    hc::raise_on("DWG_set_display", kInjected, 2);
    EXPECT_EQ(KX_DRF_margin_to_cline(part), 0);
    EXPECT_EQ(hc::call_count("DWG_set_display"), 3);
    EXPECT_EQ(DWG_ask_display_state(), 2);
    EXPECT_FALSE(alive(m2));
    EXPECT_EQ(assoc_object(dim2, 1), drafting(19).back());
}

// ---- transfer ----

class DrfTransferTest : public DrfFontsTest {
protected:
    void SetUp() override {
        DrfFontsTest::SetUp();
        plate();
        // A note of the model view TOP, on a point of the plate.
        const tag model_view = VIEW_ask_tag_of_view_name(part, "TOP");
        double at[3] = {30, 40, 10};
        tag p = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_point(at, &p), 0);
        host::annotation::AnnotationSpec spec;
        spec.origin = {12, 34, 10};
        spec.views = {model_view};
        spec.assocs = {{p, model_view, 6, 0, 0, {0, 0, 0}}};
        note = host::annotation::build(spec);
        ASSERT_EQ(views_of(note), std::vector<tag>{model_view});
    }
    static std::vector<tag> views_of(tag annotation) {
        int n = 0;
        es2648_(&annotation, &n);
        std::vector<tag> views;
        for (int i = 1; i <= n; ++i) {
            tag v = NULL_TAG;
            es2647_(&annotation, &i, &v);
            views.push_back(v);
        }
        return views;
    }
    tag note = NULL_TAG;
};

TEST_F(DrfTransferTest, NoteMovesToTheMemberView) {
    ASSERT_EQ(KX_DRF_transfer_to_drawing(note, d_.top, d_.sheet, 0), 0);
    EXPECT_EQ(views_of(note), std::vector<tag>{d_.top});
    // Already on the drawing: the host refuses, nothing changed.
    EXPECT_EQ(KX_DRF_transfer_to_drawing(note, d_.top, d_.sheet, 0), 670004);
    EXPECT_EQ(views_of(note), std::vector<tag>{d_.top});
}

// Each bad argument sets its code; the last one's is answered, and the host
// is not asked to transfer.
TEST_F(DrfTransferTest, RefusalsAnswerTheLastBadArgumentsCode) {
    const tag model_view = VIEW_ask_tag_of_view_name(part, "FRONT");
    const struct {
        tag annotation, view, drawing;
        int status;
    } cases[] = {
        {NULL_TAG, d_.top, d_.sheet, KX_ERR_BAD_PARAM_1},  {d_.body, d_.top, d_.sheet, KX_ERR_BAD_PARAM_1},
        {note, NULL_TAG, d_.sheet, KX_ERR_BAD_PARAM_2},    {note, d_.body, d_.sheet, KX_ERR_BAD_PARAM_2},
        {note, model_view, d_.sheet, KX_ERR_BAD_PARAM_2},  {note, d_.top, NULL_TAG, KX_ERR_BAD_PARAM_3},
        {note, d_.top, d_.top, KX_ERR_BAD_PARAM_3},        {note, d_.body, d_.body, KX_ERR_BAD_PARAM_3},
        {NULL_TAG, NULL_TAG, d_.sheet, KX_ERR_BAD_PARAM_2}, {d_.body, d_.top, 0x7fffffff, KX_ERR_BAD_PARAM_3},
    };
    for (const auto& c : cases) {
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_transfer_to_drawing(c.annotation, c.view, c.drawing, 0), c.status)
            << c.annotation << " " << c.view << " " << c.drawing;
        EXPECT_EQ(hc::call_count("ANN_transfer_annotation_to_drawing"), 0);
    }
    EXPECT_EQ(views_of(note), std::vector<tag>{VIEW_ask_tag_of_view_name(part, "TOP")});
    EXPECT_EQ(KX_DRF_transfer_to_drawing(note, d_.top, d_.sheet, 1), 670004);
}

}  // namespace

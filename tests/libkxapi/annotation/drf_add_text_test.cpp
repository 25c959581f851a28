// Lines added to an annotation through the entity file, the expression of
// a dimension and an annotation's settings in the drafting common blocks.
//
// The notes are lettered at character size 4.2, line space factor 0.6
// (A3 = 1.6: the stacking share of the offset k = 1 - 0.5 x 1.6 = 0.2) and
// a text angle of 25 degrees where a turned text is wanted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/inherited.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/display/layout.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/annotation/inherited_template.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
using Lines = std::vector<std::string>;

constexpr double kSize = 4.2, kLineFactor = 0.6, kA3 = 1 + kLineFactor;
constexpr double kAngle = 25.0;  // degrees
constexpr double kOrigin[3] = {150, 140, 0};

int live_blocks() {
    int words[SM_STATISTICS_WORDS];
    SM_ask_statistics(words);
    return words[4];
}

// The text blocks added to an annotation.
int added(tag n) { return static_cast<int>(ha::text_blocks(n).size()); }

struct Addition {
    int text_type = 20, location = 3, placement = 1, offset = 0;
    int source_kind = 18;
};

class DrfAddTextTest : public DrfTest {
protected:
    tag horizontal() {
        const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
        const annotation_assoc a = end_at(bottom, front, {0, 0, 0}), b = end_at(bottom, front, {100, 0, 0});
        const dimension_text none{nullptr, 0, nullptr};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &none, kOrigin, &d), 0);
        return d;
    }
    // A note of one line at (80, 60), lettered as said above, its text
    // turned by `degrees`; slots 10 and 40 as given.
    static tag note(double degrees, int slot10 = 2, int slot40 = 3) {
        const char* texts[] = {"SOURCE NOTE"};
        const double at[3] = {80, 60, 0};
        tag n = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &n), 0);
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
        EXPECT_EQ(KX_DRF_ask_object_preferences(n, ints, reals, radius, dia), 0);
        ints[10] = slot10, ints[40] = slot40;
        reals[3] = degrees, reals[4] = kSize, reals[47] = kLineFactor;
        reals[5] = kSize, reals[6] = reals[7] = reals[16] = kSize / 2, reals[8] = kSize, reals[9] = 2 * kSize;
        EXPECT_EQ(KX_DRF_set_object_preferences(n, ints, reals, radius, dia), 0);
        return n;
    }
    static int add(tag object, tag source_object, const Addition& a, const Lines& lines) {
        std::vector<drf_text_line> l(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) std::snprintf(l[i], sizeof l[i], "%s", lines[i].c_str());
        const KX_DRF_text_source_t source{source_object, {0, 0}, a.source_kind, 0};
        const int n = static_cast<int>(lines.size());
        return KX_DRF_add_to_dimension(&object, nullptr, &source, &a.text_type, &a.location, &a.placement, &a.offset,
                                       &n, l[0]);
    }
    // The position of the last text block of a note.
    static std::array<double, 2> last_position(tag n) {
        const auto blocks = ha::text_blocks(n);
        EXPECT_FALSE(blocks.empty());
        if (blocks.empty()) return {0, 0};
        return {blocks.back().format.position[0], blocks.back().format.position[1]};
    }
    static std::array<double, 2> origin_of(tag n) {
        const auto o = ha::text_annotation(n).origin;
        return {o[0], o[1]};
    }
};

// Two lines below the horizontal dimension: its appended lines below, as
// the dimension inquiries read them; the entity file closed, no block
// left; undo takes them away again.
TEST_F(DrfAddTextTest, TwoLinesBelowTheHorizontalDimension) {
    const tag d = horizontal();
    const int blocks = live_blocks();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "added", &mark), 0);
    ASSERT_EQ(add(d, d, Addition{.text_type = 20, .location = 3, .placement = 2, .offset = 1}, {"2X", "THRU ALL"}), 0);
    EXPECT_EQ(ha::dimension(d).placed[ANN_APPENDED_BELOW - 1], (Lines{"2X", "THRU ALL"}));
    int n = 0;
    appended_text* got = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0].location, 0);  // below
    ASSERT_EQ(got[0].num_lines, 2);
    EXPECT_STREQ(got[0].lines[0], "2X");
    EXPECT_STREQ(got[0].lines[1], "THRU ALL");
    KX_DRF_free_appended_text(n, got);
    KX_free(got);
    // The dimension's texts as its inquiry reads them hold the lines too.
    int subtype = 0;
    double origin[3];
    dimension_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_dim_info(d, &subtype, origin, &info), 0);
    std::vector<std::string> texts;
    for (int t = 0; t < info->num_text; ++t)
        for (int l = 0; l < info->text_info[t].num_lines; ++l) texts.push_back(info->text_info[t].lines[l].full_text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "THRU ALL"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2X"), texts.end());
    KX_DRF_free_dimension(&info);
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    EXPECT_EQ(live_blocks(), blocks);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(ha::dimension(d).placed[ANN_APPENDED_BELOW - 1].empty());
}

// What was added stays with the part: the note's text block at its place
// and the dimension's lines below, read from the part file again.
TEST_F(DrfAddTextTest, SavedWithThePart) {
    const kxtest::ScratchCwd scratch("kxaddtext");
    const tag d = horizontal(), n = note(kAngle);
    ASSERT_EQ(add(d, d, Addition{.location = 3}, {"SAVED BELOW"}), 0);
    ASSERT_EQ(add(n, n, Addition{.location = 2, .placement = 3}, {"SAVED AFTER"}), 0);
    const auto at = last_position(n);
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    ASSERT_NE(read, 0u);
    int dimensions = 0, notes = 0;
    for (tag t : host::objects::objects_of_part(read)) {
        if (ha::dimension(t).found) {
            ++dimensions;
            EXPECT_EQ(ha::dimension(t).placed[ANN_APPENDED_BELOW - 1], (Lines{"SAVED BELOW"}));
        }
        const auto blocks = ha::text_blocks(t);
        if (ha::text_annotation(t).found && !blocks.empty()) {
            ++notes;
            EXPECT_EQ(blocks.back().lines, (Lines{"SAVED AFTER"}));
            EXPECT_EQ(blocks.back().format.position[0], at[0]);
            EXPECT_EQ(blocks.back().format.position[1], at[1]);
        }
    }
    EXPECT_EQ(dimensions, 1);
    EXPECT_EQ(notes, 1);
}

// A vertical note's added text is measured turned: placed after the
// note centred, its position differs from the upright note's by half the
// difference of the turned and the flat height.
TEST_F(DrfAddTextTest, VerticalNoteMeasuresTheTextTurned) {
    const tag flat = note(0), upright = note(0);
    ANN_set_vertical_note(upright, 1);
    const Addition after{.location = 4, .placement = 2};
    ASSERT_EQ(add(flat, flat, after, {"SIDEWAYS TEXT"}), 0);
    ASSERT_EQ(add(upright, upright, after, {"SIDEWAYS TEXT"}), 0);
    const auto pf = last_position(flat), pu = last_position(upright);
    const auto of = origin_of(flat), ou = origin_of(upright);
    // Before the note: the turned text is narrower (its width the flat
    // height), so it starts further right, and taller, so it sits higher.
    EXPECT_GT(pu[0] - ou[0], pf[0] - of[0]);
    EXPECT_GT(pu[1] - ou[1], pf[1] - of[1]);
}

// A text above the dimension goes above it; a second addition below
// follows the lines there.
TEST_F(DrfAddTextTest, AboveAndAfterTheLinesThere) {
    const tag d = horizontal();
    ASSERT_EQ(add(d, d, Addition{.location = 3}, {"FIRST"}), 0);
    ASSERT_EQ(add(d, d, Addition{.location = 3}, {"SECOND"}), 0);
    ASSERT_EQ(add(d, d, Addition{.location = 1, .placement = 2}, {"OVER"}), 0);
    const auto placed = ha::dimension(d).placed;
    EXPECT_EQ(placed[ANN_APPENDED_BELOW - 1], (Lines{"FIRST", "SECOND"}));
    EXPECT_EQ(placed[ANN_APPENDED_ABOVE - 1], (Lines{"OVER"}));
}

// Refused arguments: the bare results and the parameter codes, each before
// any host call, nothing changed; type 44 and the limits of the ranges go
// through.
TEST_F(DrfAddTextTest, ArgumentChecksBeforeAnyHostCall) {
    const tag n = note(0);
    struct Case {
        Addition a;
        int expected;
    };
    const Case cases[] = {
        {{.text_type = 30}, 2},
        {{.text_type = 17}, 2},
        {{.text_type = 43}, 2},
        {{.location = 0}, 3},
        {{.location = 5}, 3},
        {{.placement = 0}, 5},
        {{.placement = 4}, 5},
        {{.text_type = 30, .location = 0}, 2},
        {{.location = 0, .placement = 0}, 3},
    };
    const int blocks_before = added(n);
    for (const Case& c : cases) {
        hc::clear_journal();
        EXPECT_EQ(add(n, n, c.a, {"X"}), c.expected) << c.a.text_type << " " << c.a.location << " " << c.a.placement;
        EXPECT_TRUE(hc::journal().empty());
    }
    EXPECT_EQ(added(n), blocks_before);
    for (const Addition& a : {Addition{.text_type = 44}, Addition{.text_type = 18, .location = 4, .placement = 3},
                              Addition{.text_type = 29, .location = 1, .placement = 1}})
        EXPECT_EQ(add(n, n, a, {"X"}), 0) << a.text_type;
    EXPECT_EQ(added(n), blocks_before + 3);
    EXPECT_EQ(ha::text_blocks(n).front().kind, 44);
}

// Null pointers and an empty count by position; the unused argument is
// not read.
TEST_F(DrfAddTextTest, NullArgumentsByPosition) {
    const tag n = note(0);
    const KX_DRF_text_source_t source{n, {0, 0}, 18, 0};
    const int type = 20, loc = 3, pl = 1, off = 0, one = 1, none = 0;
    const auto lines = kxtest::lines_of({"X"});
    const tag nothing = NULL_TAG;
    EXPECT_EQ(KX_DRF_add_to_dimension(nullptr, nullptr, &source, &type, &loc, &pl, &off, &one, lines[0]), 1105004);
    EXPECT_EQ(KX_DRF_add_to_dimension(&nothing, nullptr, &source, &type, &loc, &pl, &off, &one, lines[0]), 1105004);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, nullptr, &type, &loc, &pl, &off, &one, lines[0]), 1105006);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, nullptr, &loc, &pl, &off, &one, lines[0]), 1105007);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, nullptr, &pl, &off, &one, lines[0]), 1105013);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, nullptr, &off, &one, lines[0]), 1105014);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, nullptr, &one, lines[0]), 1105015);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, &off, nullptr, lines[0]), 1105016);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, &off, &none, lines[0]), 1105016);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, &off, &one, nullptr), 1105027);
    EXPECT_EQ(added(n), 0);
    // More converted text than one call takes: nine lines of 132 characters.
    const std::string long_line(132, 'W');
    const auto many =
        kxtest::lines_of({long_line.c_str(), long_line.c_str(), long_line.c_str(), long_line.c_str(), long_line.c_str(),
                          long_line.c_str(), long_line.c_str(), long_line.c_str(), long_line.c_str()});
    const int nine = 9, eight = 8;
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, &off, &nine, many[0]), 1105016);
    EXPECT_EQ(added(n), 0);
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    EXPECT_EQ(KX_DRF_add_to_dimension(&n, nullptr, &source, &type, &loc, &pl, &off, &eight, many[0]), 0);
    EXPECT_EQ(ha::text_blocks(n).back().lines.size(), 8u);
}

// Switch 0, location 3, placement 1 on the upright note: flush left under
// its box (bottom -G = -C/8) a gap C away (the kinds 18 and 20 differ),
// its first line C under its top: y = O - C/8 - C - C. Turned by 25
// degrees the same addition is that position turned about the origin.
TEST_F(DrfAddTextTest, PositionTurnedAboutTheOrigin) {
    const tag upright = note(0), turned = note(kAngle);
    ASSERT_EQ(add(upright, upright, Addition{}, {"UNDER"}), 0);
    ASSERT_EQ(add(turned, turned, Addition{}, {"UNDER"}), 0);
    const auto o = origin_of(upright), p = last_position(upright);
    EXPECT_NEAR(p[0], o[0], 1e-9);
    EXPECT_NEAR(p[1], o[1] - kSize / 8 - 2 * kSize, 1e-9);
    const double a = kAngle * std::numbers::pi / 180;
    const auto ot = origin_of(turned), pt = last_position(turned);
    const double dx = p[0] - o[0], dy = p[1] - o[1];
    EXPECT_NEAR(pt[0] - ot[0], std::cos(a) * dx - std::sin(a) * dy, 1e-9);
    EXPECT_NEAR(pt[1] - ot[1], std::sin(a) * dx + std::cos(a) * dy, 1e-9);
    EXPECT_NEAR(ha::text_blocks(turned).back().format.text_angle, a, 1e-12);
}

// The gap under the note is C / 2 when the requested type and the source's
// text kind come to the same kind (18 to 29 less 12, 30 to 41 less 24),
// else C.
TEST_F(DrfAddTextTest, GapFollowsTheReducedKinds) {
    struct Case {
        int text_type, source_kind;
        double gap;
    };
    const Case cases[] = {{20, 32, kSize / 2}, {20, 20, kSize / 2}, {29, 41, kSize / 2},
                          {44, 44, kSize / 2}, {20, 18, kSize},     {18, 42, kSize},
                          {44, 20, kSize},     {24, 36, kSize / 2}, {24, 35, kSize}};
    const tag n = note(0);
    const auto o = origin_of(n);
    for (const Case& c : cases) {
        ASSERT_EQ(add(n, n, Addition{.text_type = c.text_type, .source_kind = c.source_kind}, {"GAP"}), 0);
        EXPECT_NEAR(last_position(n)[1], o[1] - kSize / 8 - c.gap - kSize, 1e-9) << c.text_type << " " << c.source_kind;
    }
}

// An id-symbol text type (27) stands against the note's outline (its box
// grown by C / 2) with no gap: under the upright note at O - C/8 - C/2 -
// C; type 26 a gap C under the box itself.
TEST_F(DrfAddTextTest, IdSymbolTextAgainstTheOutline) {
    const tag n = note(0);
    ASSERT_EQ(add(n, n, Addition{.text_type = 27}, {"ID"}), 0);
    const auto o = origin_of(n), id = last_position(n);
    ASSERT_EQ(add(n, n, Addition{.text_type = 26}, {"ID"}), 0);
    const auto plain = last_position(n);
    EXPECT_NEAR(id[0], o[0] - kSize / 2, 1e-9);
    EXPECT_NEAR(id[1], o[1] - kSize / 8 - kSize / 2 - kSize, 1e-9);
    EXPECT_NEAR(plain[0], o[0], 1e-9);
    EXPECT_NEAR(plain[1], o[1] - kSize / 8 - 2 * kSize, 1e-9);
}

// The offset: switch 1 against switch 0 of the same addition on the note
// turned by 25 degrees moves the text across its direction by C x k x
// sign: k = 0.2 (1 - 0.5 x A3), 1 when type and source kind are both 29;
// nothing at locations 2 and 4.
TEST_F(DrfAddTextTest, OffsetAcrossTheTextDirection) {
    struct Case {
        int location, text_type, source_kind;
        double offset;
    };
    const double k = 1 - 0.5 * kA3;
    const Case cases[] = {
        {1, 20, 18, kSize * k}, {3, 20, 18, -kSize * k}, {2, 20, 18, 0},         {4, 20, 18, 0},
        {1, 29, 29, kSize},     {3, 29, 29, -kSize},     {1, 29, 18, kSize * k}, {1, 20, 29, kSize * k},
    };
    const double a = kAngle * std::numbers::pi / 180;
    for (const Case& c : cases) {
        const tag n = note(kAngle);
        Addition plain{.text_type = c.text_type,
                       .location = c.location,
                       .placement = 2,
                       .offset = 0,
                       .source_kind = c.source_kind};
        ASSERT_EQ(add(n, n, plain, {"A", "B"}), 0);
        const auto p0 = last_position(n);
        plain.offset = 1;
        ASSERT_EQ(add(n, n, plain, {"A", "B"}), 0);
        const auto p1 = last_position(n);
        EXPECT_NEAR(p1[0] - p0[0], -std::sin(a) * c.offset, 1e-9) << c.location << " " << c.text_type;
        EXPECT_NEAR(p1[1] - p0[1], std::cos(a) * c.offset, 1e-9) << c.location << " " << c.text_type;
    }
}

// A host error on the way: its code, the entity file closed, no block
// left, the note as it was.
TEST_F(DrfAddTextTest, HostErrorClosesTheFileAndFreesTheData) {
    const tag n = note(0);
    const int blocks = live_blocks();
    for (const char* routine : {"ANN_EF_write_text_to_ef", "k265c_", "j2537_", "ANN_EF_regenerate_object_from_ef",
                                "ANN_TMP_free_temp_data", "ANN_EF_close_entity_file"}) {
        hc::raise_on(routine, HOST_ERR_BAD_ARGUMENT, 1);
        EXPECT_EQ(add(n, n, Addition{}, {"X"}), HOST_ERR_BAD_ARGUMENT) << routine;
        hc::clear_scripts();
        EXPECT_EQ(ANN_EF_ask_state(), 0) << routine;
        EXPECT_EQ(live_blocks(), blocks) << routine;
        EXPECT_EQ(added(n), 0) << routine;
    }
}

// ---- the associative expression ----

TEST_F(DrfAddTextTest, ExpressionOfTheInheritedHoleDimension) {
    const kxtest::ScratchCwd scratch("kxassocexp");
    const kxtest::InheritedHole h = kxtest::inherit_hole_dimension(body, top);
    ASSERT_EQ(h.status, 0);
    ASSERT_NE(h.dimension, NULL_TAG);
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    tag exp = NULL_TAG;
    ASSERT_EQ(KX_DRF_ask_assoc_exp(h.dimension, &exp), 0);
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_EQ(exp, ANN_INH_ask_exp_tag_of_dim(h.dimension));
    char* assignment = nullptr;
    ASSERT_EQ(KX_MODL_ask_exp_tag_string(exp, &assignment), 0);
    EXPECT_TRUE(std::string(assignment).ends_with("=20")) << assignment;
    KX_free(assignment);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    // A dimension inheritance did not make has none.
    exp = 7;
    ASSERT_EQ(KX_DRF_ask_assoc_exp(horizontal(), &exp), 0);
    EXPECT_EQ(exp, NULL_TAG);
}

TEST_F(DrfAddTextTest, ExpressionRefusalsAndAHostError) {
    const tag n = note(0), d = horizontal();
    tag exp = 5;
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_ask_assoc_exp(NULL_TAG, &exp), 1175005);
    EXPECT_EQ(exp, NULL_TAG);
    EXPECT_EQ(KX_DRF_ask_assoc_exp(d, nullptr), 1105005);
    EXPECT_EQ(hc::call_count("UNDO_JQ_set_mark"), 0);
    EXPECT_EQ(KX_DRF_ask_assoc_exp(n, &exp), 1175008);
    EXPECT_EQ(hc::call_count("UNDO_JQ_set_mark"), 0);
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    hc::raise_on("ANN_INH_ask_exp_tag_of_dim", HOST_ERR_BAD_ARGUMENT, 1);
    EXPECT_EQ(KX_DRF_ask_assoc_exp(d, &exp), HOST_ERR_BAD_ARGUMENT);
    hc::clear_scripts();
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    EXPECT_GE(hc::call_count("UNDO_JQ_undo_to_mark"), 1);
    // The roll-back fails too: 1175060, the mark deleted all the same.
    hc::raise_on("ANN_INH_ask_exp_tag_of_dim", HOST_ERR_BAD_ARGUMENT, 1);
    hc::raise_on("UNDO_JQ_undo_to_mark", HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_DRF_ask_assoc_exp(d, &exp), 1175060);
    hc::clear_scripts();
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
    KX_terminate();
    EXPECT_EQ(KX_DRF_ask_assoc_exp(d, &exp), 1105000);
    KX_initialize();
}

// ---- the drafting common settings ----

// A note's settings in the blocks: the identifying words, the lettering,
// the stacking, the text-layout words and slots 10 and 40 of the note;
// undo gives the dimension block back.
TEST_F(DrfAddTextTest, NoteSettingsInTheCommonBlocks) {
    const tag n = note(kAngle, 3, 1);
    const double slot10 = dimspc_[DIMSPC_INT(10)], slot40 = dimspc_[DIMSPC_INT(40)];
    ASSERT_NE(slot10, 3);
    dmcdft_.scale_value = 0.25;
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "common", &mark), 0);
    ASSERT_EQ(KX_DRF_set_draft_common(&n), 0);
    EXPECT_EQ(dmcdft_.scale_value, 1.0);
    EXPECT_EQ(mdpcom_.ident[0], static_cast<int>(n));
    EXPECT_EQ(mdpcom_.ident[1], HOST_TYPE_NOTE);
    EXPECT_EQ(mdpcom_.ident[2], 1);
    EXPECT_DOUBLE_EQ(dmcfww_.size, kSize);
    EXPECT_DOUBLE_EQ(dmcfww_.line_spacing, kLineFactor);
    EXPECT_DOUBLE_EQ(draft_.char_size, kSize);
    EXPECT_DOUBLE_EQ(draft_.factors[2], kA3);
    EXPECT_DOUBLE_EQ(draft_.stacking0, kA3 * kSize);
    EXPECT_NEAR(draft_.dir[1], std::sin(kAngle * std::numbers::pi / 180), 1e-12);
    EXPECT_EQ(draft_.text_kind, 8);
    EXPECT_EQ(dmcdft_.layout, 1);
    EXPECT_EQ(dimswa_.lettering_group, 3);
    EXPECT_EQ(dimspc_[DIMSPC_INT(10)], 3);
    EXPECT_EQ(dimspc_[DIMSPC_INT(40)], 1);
    EXPECT_EQ(mdpcom_.mode, 0);
    EXPECT_EQ(mdpcom_.depth, 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(dimspc_[DIMSPC_INT(10)], slot10);
    EXPECT_EQ(dimspc_[DIMSPC_INT(40)], slot40);
}

// A dimension: lettering group 0; a note of three lines: layout 3 with the
// note's justification.
TEST_F(DrfAddTextTest, DimensionAndJustifiedNote) {
    const tag d = horizontal();
    ASSERT_EQ(KX_DRF_set_draft_common(&d), 0);
    EXPECT_EQ(dimswa_.lettering_group, 0);
    EXPECT_EQ(mdpcom_.ident[1], HOST_TYPE_DIMENSION);
    const char* texts[] = {"ONE", "TWO", "THREE"};
    const double at[3] = {40, 30, 0};
    tag n = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(3, texts, at, 0, &n), 0);
    draft_.justification = -1;
    ASSERT_EQ(KX_DRF_set_draft_common(&n), 0);
    EXPECT_EQ(dmcdft_.layout, 3);
    int just = -2;
    ANN_TEXT_ask_just(n, 0, &just);
    EXPECT_EQ(draft_.justification, just);
}

// A curve answers 1: the identifying words and the scale set, the
// dimension block as it was. A host error is the status; null input
// 1105004.
TEST_F(DrfAddTextTest, CurveHostErrorAndNull) {
    const tag l = line(10, 20, 70, 35);
    int type = 0, subtype = 0;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(l, &type, &subtype), 0);
    ASSERT_NE(type, HOST_TYPE_NOTE);
    const std::vector<double> block(dimspc_, dimspc_ + DIMSPC_DOUBLES);
    dmcdft_.scale_value = 0.5;
    EXPECT_EQ(KX_DRF_set_draft_common(&l), 1);
    EXPECT_EQ(std::vector<double>(dimspc_, dimspc_ + DIMSPC_DOUBLES), block);
    EXPECT_EQ(dmcdft_.scale_value, 1.0);
    EXPECT_EQ(mdpcom_.ident[0], static_cast<int>(l));
    const tag n = note(0);
    for (const char* routine : {"du100d_", "du171d_", "mbtex_"}) {
        hc::raise_on(routine, HOST_ERR_BAD_ARGUMENT, 1);
        EXPECT_EQ(KX_DRF_set_draft_common(&n), HOST_ERR_BAD_ARGUMENT) << routine;
        hc::clear_scripts();
    }
    EXPECT_EQ(std::vector<double>(dimspc_, dimspc_ + DIMSPC_DOUBLES), block);
    const tag nothing = NULL_TAG;
    EXPECT_EQ(KX_DRF_set_draft_common(nullptr), 1105004);
    EXPECT_EQ(KX_DRF_set_draft_common(&nothing), 1105004);
}

}  // namespace

// Reading drafting aids back on the holed block's top view: the text blocks
// of notes (long lines, block kinds and the caller's text types), labels,
// id symbols and tolerance symbols with their leaders and arrows, the
// outline of an id symbol, the stroke fonts of placed symbols, the codes of
// bad input, and the release of every record kind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "libkxapi/annotation/kx_drf_ask_drf_aid.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
using kxtest::lines_of;

constexpr double kOrigin[3] = {130, 220, 0};
constexpr double kLeader[3] = {120, 210, 0};
constexpr double kTwoPi = 2 * std::numbers::pi;

class DrfAidInquiryTest : public DrfTest {
protected:
    annotation_assoc on_rim() const {
        annotation_assoc a;
        KX_DRF_init_object_structure(&a);
        a.object = rim(), a.object_view = top, a.assoc_type = 3, a.assoc_modifier = 0;
        return a;
    }
    tag note(std::vector<const char*> texts, const double* at = kOrigin) const {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(static_cast<int>(texts.size()), texts.data(), at, 0, &t), 0);
        return t;
    }
    tag label(const char* text) const {
        const annotation_assoc a = on_rim();
        const auto lines = lines_of({text});
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_label(1, lines.data(), kOrigin, 1, &a, kLeader, &t), 0);
        return t;
    }
    tag id_symbol(int type, const char* upper = "12", const char* lower = "3") const {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_id_symbol(type, upper, lower, kOrigin, 0, 0, nullptr, kLeader, &t), 0);
        return t;
    }
    tag frame(const char* text) const {
        const annotation_assoc a = on_rim();
        const auto lines = lines_of({text});
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_gdt_symbol(1, lines.data(), kOrigin, 3, 1, &a, kLeader, 2, &t), 0);
        return t;
    }
    // A frame whose one line is empty, as the host makes it (the library's
    // creator writes its frame tags into every line).
    static tag empty_frame() {
        ANN_GDT_creation_data_t d{};
        ANN_GDT_init_creation_defaults(&d);
        d.leader = ANN_leader_entry_t{};  // none
        d.n_texts = 1;
        d.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
        d.texts[0] = TEXT_create_string("");
        std::copy(kOrigin, kOrigin + 3, d.origin);
        unsigned int t = 0;
        ANN_GDT_create(&d, &t);
        ANN_GDT_free_data(&d);
        return t;
    }
    static std::vector<std::string> lines_read(const draft_aid_text_info& t) {
        std::vector<std::string> out;
        for (int m = 0; m < t.num_lines; ++m) out.emplace_back(t.lines[m].full_text);
        return out;
    }
};

// ---- texts ----

// A line of 200 characters reads whole in the full text and cut to 132 in
// the short one; a line of exactly 132 is whole in both.
TEST_F(DrfAidInquiryTest, LongLineReadsShortAndFullText) {
    std::string longest;
    for (int i = 0; i < 200; ++i) longest.push_back(static_cast<char>('A' + i % 26));
    const std::string limit = longest.substr(3, 132);
    const tag n = note({longest.c_str(), limit.c_str()});
    int count = -1;
    draft_aid_text_info* texts = nullptr;
    ASSERT_EQ(KX_DRF_ask_draft_aid_text_info(n, &count, &texts), 0);
    ASSERT_EQ(count, 1);
    const draft_aid_text_info& t = texts[0];
    EXPECT_EQ(t.text_type, 1);
    ASSERT_EQ(t.num_lines, 2);
    EXPECT_EQ(t.lines[0].full_length, 200);
    EXPECT_EQ(std::string(t.lines[0].full_text), longest);
    EXPECT_EQ(t.lines[0].short_length, 132);
    EXPECT_EQ(std::string(t.lines[0].short_text), longest.substr(0, 132));
    EXPECT_EQ(t.lines[1].full_length, 132);
    EXPECT_EQ(t.lines[1].short_length, 132);
    EXPECT_EQ(std::string(t.lines[1].short_text), limit);
    // The longer line is the wider one as the host lays it out.
    EXPECT_GT(t.lines[0].length, t.lines[1].length);
    EXPECT_EQ(t.reserved[0], 0);
    EXPECT_EQ(t.reserved[1], 0);
    // The text's position is the note's origin.
    EXPECT_DOUBLE_EQ(t.table_more[1], kOrigin[0]);
    EXPECT_DOUBLE_EQ(t.table_more[2], kOrigin[1]);
    EXPECT_EQ(KX_DRF_free_text(count, &texts), 0);
    EXPECT_EQ(texts, nullptr);
}

// The caller's text type of every range of host types, on a drafting aid
// and on a dimension, with and without appended text.
TEST(DrfAidTextType, MapsHostTypes) {
    struct Case {
        int host, entity;
        bool appended;
        int caller;
    } const cases[] = {
        {0, 26, false, 0},  {4, 25, false, 4},  {6, 26, false, 6},  {6, 25, false, 1},  {7, 26, false, 6},
        {7, 25, false, 1},  {17, 26, false, 6}, {18, 25, false, 7}, {29, 26, false, 7}, {30, 26, false, 6},
        {30, 25, false, 1}, {43, 25, false, 1}, {44, 25, false, 7}, {44, 26, false, 7}, {45, 26, false, 6},
        {53, 26, true, 6},  {2, 26, true, 6},   {44, 25, true, 6},  {20, 25, true, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx::drf::caller_text_type(c.host, c.entity, c.appended), c.caller)
            << "host type " << c.host << " on type " << c.entity << (c.appended ? " appended" : "");
}

// The blocks added to a note follow its own text in order; a block of kind
// 44 reads as type 7, one of kind 9 as a drafting aid's text (1).
TEST_F(DrfAidInquiryTest, AddedBlocksFollowTheOwnText) {
    const tag n = note({"OWN"});
    const double at[2] = {150.5, 230.25};
    const auto symbol_text = lines_of({"S1", "S2"});
    const auto other = lines_of({"NINE"});
    const int k44 = 44, k9 = 9, two = 2, one = 1;
    ASSERT_EQ(KX_DRF_cre_text_block(&n, &k44, at, &two, symbol_text.data()), 0);
    ASSERT_EQ(KX_DRF_cre_text_block(&n, &k9, at, &one, other.data()), 0);
    int count = 0;
    draft_aid_text_info* texts = nullptr;
    ASSERT_EQ(KX_DRF_ask_draft_aid_text_info(n, &count, &texts), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(texts[0].text_type, 1);
    EXPECT_EQ(lines_read(texts[0]), std::vector<std::string>{"OWN"});
    EXPECT_EQ(texts[1].text_type, 7);
    EXPECT_EQ(lines_read(texts[1]), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_DOUBLE_EQ(texts[1].table_more[1], at[0]);
    EXPECT_DOUBLE_EQ(texts[1].table_more[2], at[1]);
    EXPECT_EQ(texts[2].text_type, 1);
    EXPECT_EQ(lines_read(texts[2]), std::vector<std::string>{"NINE"});
    EXPECT_EQ(KX_DRF_free_text(count, &texts), 0);
}

// A dimension reads its main text (type 0) with the lines below it, then
// its appended text after and above as blocks of type 6.
TEST_F(DrfAidInquiryTest, DimensionReadsMainAndAppendedText) {
    const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
    double e[6];
    em20_(&bottom, e);
    const int first = std::hypot(e[0], e[1], e[2]) < 1e-6 ? 1 : 2;
    const annotation_assoc a{bottom, front, 1, first, NULL_TAG, {0, 0}};
    const annotation_assoc b{bottom, front, 1, 3 - first, NULL_TAG, {0, 0}};
    auto below = lines_of({"BELOW"});
    const dimension_text text{nullptr, 1, below.data()};
    const double at[3] = {150, 140, 0};
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &text, at, &d), 0);
    char after[] = "AFTER", up1[] = "UP1", up2[] = "UP2";
    char* after_lines[] = {after};
    char* above_lines[] = {up1, up2};
    const appended_text added[] = {{3, 1, after_lines}, {1, 2, above_lines}};
    ASSERT_EQ(KX_DRF_set_appended_text(d, 2, added), 0);
    const std::string main = ha::dimension(d).text;
    int count = 0;
    draft_aid_text_info* texts = nullptr;
    ASSERT_EQ(KX_DRF_ask_draft_aid_text_info(d, &count, &texts), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(texts[0].text_type, 0);
    EXPECT_EQ(lines_read(texts[0]), (std::vector<std::string>{main, "BELOW"}));
    EXPECT_EQ(texts[1].text_type, 6);
    EXPECT_EQ(lines_read(texts[1]), std::vector<std::string>{"AFTER"});
    EXPECT_EQ(texts[2].text_type, 6);
    EXPECT_EQ(lines_read(texts[2]), (std::vector<std::string>{"UP1", "UP2"}));
    EXPECT_EQ(KX_DRF_free_text(count, &texts), 0);
}

// Without text: a note answers no blocks and status 0; a label and a
// tolerance symbol answer 1175066 (they always carry text); no array.
TEST_F(DrfAidInquiryTest, ObjectsWithoutText) {
    const struct {
        const char* what;
        tag object;
        int status;
    } cases[] = {{"note", note({""}), 0}, {"label", label(""), 1175066}, {"frame", empty_frame(), 1175066}};
    for (const auto& c : cases) {
        int count = -1;
        draft_aid_text_info* texts = reinterpret_cast<draft_aid_text_info*>(this);
        EXPECT_EQ(KX_DRF_ask_draft_aid_text_info(c.object, &count, &texts), c.status) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(texts, nullptr) << c.what;
    }
    double origin[3];
    label_info* info = reinterpret_cast<label_info*>(this);
    EXPECT_EQ(KX_DRF_ask_label_info(cases[1].object, origin, &info), 1175066);
    EXPECT_EQ(info, nullptr);
}

// ---- labels, tolerance symbols, id symbols ----

// A label reads its text, its leader to the rim and its arrow there.
TEST_F(DrfAidInquiryTest, LabelReadsTextLeaderAndArrow) {
    const tag l = label("RIM A");
    double origin[3] = {-1, -1, -1};
    label_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_label_info(l, origin, &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(origin[0], kOrigin[0]);
    EXPECT_DOUBLE_EQ(origin[1], kOrigin[1]);
    ASSERT_EQ(info->num_text, 1);
    EXPECT_EQ(info->text_info[0].text_type, 2);
    EXPECT_EQ(lines_read(info->text_info[0]), std::vector<std::string>{"RIM A"});
    EXPECT_EQ(info->num_leaders, 1);
    ASSERT_NE(info->leader_info, nullptr);
    ASSERT_EQ(info->leader_info->num_line_subentities, 1);
    ASSERT_EQ(info->num_arrows, 1);
    ASSERT_NE(info->arrow_info, nullptr);
    double rim_point[3];
    KX_DRF__ask_position_on_object(rim(), top, 70, 3, 3, 0, rim_point);
    EXPECT_NEAR(info->arrow_info[0].origin[0], rim_point[0], 1e-9);
    EXPECT_NEAR(info->arrow_info[0].origin[1], rim_point[1], 1e-9);
    // The leader ends where the arrow is.
    const double* ends = info->leader_info->line_subentities[0].points[0];
    EXPECT_NEAR(std::hypot(ends[3] - rim_point[0], ends[4] - rim_point[1]), 0, 1e-9);
    EXPECT_EQ(KX_DRF_free_label(&info), 0);
    EXPECT_EQ(info, nullptr);
}

TEST_F(DrfAidInquiryTest, ToleranceSymbolReadsItsFrameText) {
    const tag f = frame("A<+>0.25");
    double origin[3];
    gdt_symbol_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_gdt_symbol_info(f, origin, &info), 0);
    ASSERT_EQ(info->num_text, 1);
    EXPECT_EQ(info->text_info[0].text_type, 4);
    EXPECT_EQ(lines_read(info->text_info[0]), std::vector<std::string>{"<&70><+>A<+>0.25<+><&90>"});
    EXPECT_EQ(info->num_leaders, 1);
    EXPECT_EQ(info->num_arrows, 1);
    EXPECT_EQ(KX_DRF_free_gdtsymbol(&info), 0);
    EXPECT_EQ(info, nullptr);
}

// An id symbol reads its type, its size (its outline's height), and its
// upper and lower texts as one block of two lines; without a leader.
TEST_F(DrfAidInquiryTest, IdSymbolReadsTypeSizeAndTexts) {
    const tag s = id_symbol(6, "12", "B");
    int type = 0;
    double origin[3];
    id_symbol_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_id_symbol_info(s, &type, origin, &info), 0);
    EXPECT_EQ(type, 6);
    const ha::TextAnnotationView v = ha::text_annotation(s);
    EXPECT_DOUBLE_EQ(info->size, v.outline[1]);
    ASSERT_EQ(info->num_text, 1);
    EXPECT_EQ(info->text_info[0].text_type, 3);
    EXPECT_EQ(lines_read(info->text_info[0]), (std::vector<std::string>{"12", "B"}));
    EXPECT_EQ(info->num_leaders, 0);
    EXPECT_EQ(info->leader_info, nullptr);
    EXPECT_EQ(info->num_arrows, 0);
    EXPECT_EQ(info->arrow_info, nullptr);
    EXPECT_EQ(KX_DRF_free_idsymbol(&info), 0);
    int asked = 0;
    EXPECT_EQ(KX_DRF_ask_id_symbol_type(s, &asked), 0);
    EXPECT_EQ(asked, 6);
}

// The outline of an id symbol about the centre of its text box (the middle
// of its outline): a circle one arc of half its size, whole (the end angle
// 2 pi above the start); a square its four sides; a divided square a fifth
// line across; a hexagon six sides; the rounded box four sides and four
// quarter arcs.
TEST_F(DrfAidInquiryTest, IdSymbolGeometryAboutTheTextBoxCentre) {
    const struct {
        int type, lines, arcs;
    } cases[] = {{1, 0, 1}, {2, 1, 1}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0}, {7, 3, 0}, {9, 4, 0}, {10, 4, 4}};
    for (const auto& c : cases) {
        const tag s = id_symbol(c.type, "A12", "7");
        const ha::TextAnnotationView v = ha::text_annotation(s);
        const double cx = kOrigin[0] + v.outline[0] / 2, cy = kOrigin[1] + v.outline[1] / 2;
        const double h = v.outline[1] / 2;
        int n_lines = -1, n_arcs = -1;
        double* lines = nullptr;
        drf_id_symbol_arc* arcs = nullptr;
        ASSERT_EQ(KX_DRF_ask_id_symbol_geometry(s, &n_lines, &lines, &n_arcs, &arcs), 0) << c.type;
        EXPECT_EQ(n_lines, c.lines) << c.type;
        EXPECT_EQ(n_arcs, c.arcs) << c.type;
        for (int i = 0; i < n_lines; ++i) {
            const double* l = lines + 6 * i;
            EXPECT_EQ(l[2], kOrigin[2]);
            EXPECT_EQ(l[5], kOrigin[2]);
            // Every corner lies within the symbol's height of the centre.
            EXPECT_LE(std::abs(l[1] - cy), h + 1e-9) << c.type;
            EXPECT_LE(std::abs(l[4] - cy), h + 1e-9) << c.type;
        }
        if (c.type == 1) {
            EXPECT_NEAR(arcs[0].center[0], cx, 1e-9);
            EXPECT_NEAR(arcs[0].center[1], cy, 1e-9);
            EXPECT_DOUBLE_EQ(arcs[0].radius, h);
            EXPECT_DOUBLE_EQ(arcs[0].end_angle - arcs[0].start_angle, kTwoPi);
            EXPECT_EQ(arcs[0].reserved, 0);
            EXPECT_EQ(arcs[0].unused[0], 0);
        }
        if (c.type == 3) {
            // The four sides round the centre, each of length 2h.
            for (int i = 0; i < 4; ++i) {
                const double* l = lines + 6 * i;
                EXPECT_NEAR(std::hypot(l[3] - l[0], l[4] - l[1]), 2 * h, 1e-9);
                EXPECT_NEAR(std::max(std::abs(l[0] - cx), std::abs(l[1] - cy)), h, 1e-9);
            }
        }
        for (int i = 0; i < n_arcs; ++i) EXPECT_GT(arcs[i].end_angle, arcs[i].start_angle);
        KX_free(lines);
        KX_free(arcs);
    }
}

// A symbol whose type cannot be read is refused with 1175039 and hands
// nothing out; a host failure while the outline is computed clears all
// four outputs, keeps no block and is acknowledged.
TEST_F(DrfAidInquiryTest, IdSymbolFailuresHandNothingOut) {
    const tag s = id_symbol(3);
    const std::size_t blocks = hc::live_blocks();
    hc::raise_on("ANN_IDSYM_ask_id_symbol_type", 670004);
    int type = 0;
    double origin[3];
    id_symbol_info* info = reinterpret_cast<id_symbol_info*>(this);
    EXPECT_EQ(KX_DRF_ask_id_symbol_info(s, &type, origin, &info), 1175039);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(hc::live_blocks(), blocks);
    hc::clear_scripts();
    hc::raise_on("k2567_", 670004);
    int n_lines = -1, n_arcs = -1;
    double* lines = reinterpret_cast<double*>(this);
    drf_id_symbol_arc* arcs = reinterpret_cast<drf_id_symbol_arc*>(this);
    EXPECT_EQ(KX_DRF_ask_id_symbol_geometry(s, &n_lines, &lines, &n_arcs, &arcs), 670004);
    EXPECT_EQ(n_lines, 0);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(n_arcs, 0);
    EXPECT_EQ(arcs, nullptr);
    EXPECT_EQ(hc::live_blocks(), blocks);
    const std::vector<int> acknowledged = hc::acknowledged_codes();
    EXPECT_NE(std::find(acknowledged.begin(), acknowledged.end(), 670004), acknowledged.end());
}

// ---- codes ----

TEST_F(DrfAidInquiryTest, BadObjectsAreRefusedAndChangeNothing) {
    const tag l = label("L"), s = id_symbol(1), f = frame("F"), n = note({"N"});
    double at[3] = {5, 6, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const std::size_t objects = host::objects::live_objects().size();
    const std::size_t blocks = hc::live_blocks();
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    double origin[3];
    const auto text = [&](tag t) {
        int count = 0;
        draft_aid_text_info* texts = nullptr;
        return KX_DRF_ask_draft_aid_text_info(t, &count, &texts);
    };
    const auto label_of = [&](tag t) {
        label_info* i = nullptr;
        return KX_DRF_ask_label_info(t, origin, &i);
    };
    const auto gdt_of = [&](tag t) {
        gdt_symbol_info* i = nullptr;
        return KX_DRF_ask_gdt_symbol_info(t, origin, &i);
    };
    const auto id_of = [&](tag t) {
        int type = 0;
        id_symbol_info* i = nullptr;
        return KX_DRF_ask_id_symbol_info(t, &type, origin, &i);
    };
    const auto type_of = [&](tag t) {
        int type = 0;
        return KX_DRF_ask_id_symbol_type(t, &type);
    };
    const auto outline_of = [&](tag t) {
        int nl = 0, na = 0;
        double* lines = nullptr;
        drf_id_symbol_arc* arcs = nullptr;
        return KX_DRF_ask_id_symbol_geometry(t, &nl, &lines, &na, &arcs);
    };
    const auto font_of = [&](tag t) {
        int count = 0;
        symbol_font_info* fonts = nullptr;
        return KX_DRF_ask_ud_symbol_font_info(t, &count, &fonts);
    };
    const auto embedded_of = [&](tag t) {
        char name[KX_DRF_UDS_NAME_SIZE];
        int count = 0;
        drf_symbol_stroke* strokes = nullptr;
        return KX_DRF_ask_embedded_uds_font_info(t, name, &count, &strokes);
    };
    const struct {
        const char* what;
        std::function<int(tag)> ask;
        tag object;
        int status;
    } cases[] = {
        {"text null", text, NULL_TAG, 1175063},      {"text point", text, point, 1175008},
        {"label null", label_of, NULL_TAG, 1175063}, {"label point", label_of, point, 1175008},
        {"label on id", label_of, s, 1175068},       {"label on note", label_of, n, 1175068},
        {"gdt null", gdt_of, NULL_TAG, 1175063},     {"gdt on label", gdt_of, l, 1175070},
        {"id null", id_of, NULL_TAG, 1175063},       {"id on frame", id_of, f, 1175069},
        {"id point", id_of, point, 1175008},         {"type null", type_of, NULL_TAG, 1175005},
        {"type on label", type_of, l, 1175008},      {"outline on label", outline_of, l, 1175069},
        {"outline null", outline_of, NULL_TAG, 1175069}, {"font null", font_of, NULL_TAG, 1175063},
        {"font on note", font_of, n, 1175008},       {"embedded null", embedded_of, NULL_TAG, 1175063},
        {"embedded on note", embedded_of, n, 1175008},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ask(c.object), c.status) << c.what;
    EXPECT_EQ(host::objects::live_objects().size(), objects);
    EXPECT_EQ(hc::live_blocks(), blocks);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

// Null outputs are the caller's fault: the parameter's code, nothing made.
TEST_F(DrfAidInquiryTest, NullOutputsGiveTheParameterCode) {
    const tag n = note({"N"});
    int count = 0;
    double origin[3];
    EXPECT_EQ(KX_DRF_ask_draft_aid_text_info(n, &count, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_ask_draft_aid_text_info(n, nullptr, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_label_info(n, origin, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_ask_id_symbol_type(n, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_id_symbol_geometry(n, &count, nullptr, nullptr, nullptr), KX_ERR_BAD_PARAM_3);
    char name[KX_DRF_UDS_NAME_SIZE];
    EXPECT_EQ(KX_DRF_ask_embedded_uds_font_info(n, name, &count, nullptr), KX_ERR_BAD_PARAM_4);
}

// ---- releases ----

// Each release accepts a null address and a null record, answers 0 and
// leaves the caller's pointer null.
TEST(DrfAidRelease, NullAddressAndNullRecord) {
    draft_aid_text_info* texts = nullptr;
    symbol_font_info* fonts = nullptr;
    label_info* label = nullptr;
    gdt_symbol_info* gdt = nullptr;
    id_symbol_info* id = nullptr;
    EXPECT_EQ(KX_DRF_free_text(3, nullptr), 0);
    EXPECT_EQ(KX_DRF_free_text(3, &texts), 0);
    EXPECT_EQ(KX_DRF_free_font(2, nullptr), 0);
    EXPECT_EQ(KX_DRF_free_font(2, &fonts), 0);
    EXPECT_EQ(KX_DRF_free_label(nullptr), 0);
    EXPECT_EQ(KX_DRF_free_label(&label), 0);
    EXPECT_EQ(KX_DRF_free_gdtsymbol(nullptr), 0);
    EXPECT_EQ(KX_DRF_free_gdtsymbol(&gdt), 0);
    EXPECT_EQ(KX_DRF_free_idsymbol(nullptr), 0);
    EXPECT_EQ(KX_DRF_free_idsymbol(&id), 0);
}

// One release per record kind: the live-block count goes back to where it
// was before the inquiry and the caller's pointer is null.
TEST_F(DrfAidInquiryTest, EveryRecordKindIsReleasedWhole) {
    const tag n = note({"ONE", "TWO"}), l = label("LBL"), f = frame("FCF"), s = id_symbol(2);
    const double at[2] = {150, 230};
    const auto extra = lines_of({"X"});
    const int kind = 12, one = 1;
    ASSERT_EQ(KX_DRF_cre_text_block(&n, &kind, at, &one, extra.data()), 0);
    double origin[3];
    {
        const std::size_t before = hc::live_blocks();
        int count = 0;
        draft_aid_text_info* texts = nullptr;
        ASSERT_EQ(KX_DRF_ask_draft_aid_text_info(n, &count, &texts), 0);
        EXPECT_GT(hc::live_blocks(), before);
        EXPECT_EQ(KX_DRF_free_text(count, &texts), 0);
        EXPECT_EQ(texts, nullptr);
        EXPECT_EQ(hc::live_blocks(), before);
    }
    {
        const std::size_t before = hc::live_blocks();
        label_info* info = nullptr;
        ASSERT_EQ(KX_DRF_ask_label_info(l, origin, &info), 0);
        EXPECT_EQ(KX_DRF_free_label(&info), 0);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(hc::live_blocks(), before);
    }
    {
        const std::size_t before = hc::live_blocks();
        gdt_symbol_info* info = nullptr;
        ASSERT_EQ(KX_DRF_ask_gdt_symbol_info(f, origin, &info), 0);
        EXPECT_EQ(KX_DRF_free_gdtsymbol(&info), 0);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(hc::live_blocks(), before);
    }
    {
        const std::size_t before = hc::live_blocks();
        int type = 0;
        id_symbol_info* info = nullptr;
        ASSERT_EQ(KX_DRF_ask_id_symbol_info(s, &type, origin, &info), 0);
        EXPECT_EQ(KX_DRF_free_idsymbol(&info), 0);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(hc::live_blocks(), before);
    }
}

// ---- user-defined symbols ----

class DrfAidSymbolTest : public DrfAidInquiryTest {
protected:
    void SetUp() override {
        scratch_.emplace("kxaidsbf");
        DrfAidInquiryTest::SetUp();
        ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    }
    void TearDown() override {
        DrfAidInquiryTest::TearDown();
        scratch_.reset();
    }
    // A flag on a pole defined as FLAG (anchor (2, 3), orientation point
    // (12, 3)) and placed at a point.
    static tag placed_flag() {
        EXPECT_EQ(KX_DRF_create_sbf_file("aid.sbf"), 0);
        const tag objects[] = {line(2, 3, 2, 15), line(2, 15, 12, 12), line(12, 12, 2, 9)};
        const double anchor[3] = {2, 3, 0}, orient[3] = {12, 3, 0};
        EXPECT_EQ(KX_DRF_create_symbol_font("FLAG", 1.5, anchor, orient, 3, objects), 0);
        double at[3] = {40.5, 25.25, 0};
        tag point = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &point), 0);
        symbol_create_data d{};
        EXPECT_EQ(KX_DRF_init_symbol_create_data(&d), 0);
        std::strcpy(d.symbol_name, "FLAG");
        d.anchor_point = point, d.angle = 30, d.length = 10, d.height = 4;
        tag symbol = NULL_TAG;
        EXPECT_EQ(KX_DRF_place_symbol(&d, false, true, &symbol), 0);
        return symbol;
    }
    std::optional<kxtest::ScratchCwd> scratch_;
};

// The strokes read back are those the flag was defined with on the font
// grid (127 over its height 12): the pole (0, 0) up to (0, 127), the cloth
// out to (106, 95) and back to (0, 64), each line starting with the pen up;
// placing turned and mirrored changes none of them.
TEST_F(DrfAidSymbolTest, PlacedSymbolReadsItsDefinedStrokes) {
    const tag symbol = placed_flag();
    const std::size_t before = hc::live_blocks();
    int count = 0;
    symbol_font_info* fonts = nullptr;
    ASSERT_EQ(KX_DRF_ask_ud_symbol_font_info(symbol, &count, &fonts), 0);
    ASSERT_EQ(count, 1);
    const symbol_font_info& f = fonts[0];
    const drf_symbol_stroke expected[] = {{0, 0, 0}, {1, 0, 127}, {0, 0, 127}, {1, 106, 95}, {0, 106, 95}, {1, 0, 64}};
    ASSERT_EQ(f.num_strokes, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.strokes[i].pen, expected[i].pen) << i;
        EXPECT_EQ(f.strokes[i].x, expected[i].x) << i;
        EXPECT_EQ(f.strokes[i].y, expected[i].y) << i;
    }
    EXPECT_GT(f.values[0], 0);                // the font
    EXPECT_EQ(f.values[1], 1);                // mirrored
    EXPECT_DOUBLE_EQ(f.extent[0], 106);       // the strokes' length along X
    EXPECT_DOUBLE_EQ(f.extent[1], 127);       // their height
    EXPECT_DOUBLE_EQ(f.extent[2], 10 * 127.0 / 12);  // the reference length: the orientation point at x 10
    EXPECT_EQ(KX_DRF_free_font(count, &fonts), 0);
    EXPECT_EQ(fonts, nullptr);
    EXPECT_EQ(hc::live_blocks(), before);
}

// A placed symbol whose font has no glyph any more has no definition.
TEST_F(DrfAidSymbolTest, SymbolWithoutDefinitionAnswersNotFound) {
    const tag symbol = placed_flag();
    hc::give_outputs("ANN_USRSYM_ask_num_definitions", {0});
    int count = -1;
    symbol_font_info* fonts = nullptr;
    EXPECT_EQ(KX_DRF_ask_ud_symbol_font_info(symbol, &count, &fonts), 1175067);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fonts, nullptr);
}

}  // namespace

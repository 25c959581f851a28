// Re-association of a dimension's end on the holed block's drawing (top
// view at scale 0.5): the horizontal dimension along the top face's front
// edge, 100 long, moved onto the hole's centre and the block's right edge,
// following the block's length, undone and kept in a saved part; refusals
// with the dimension as it was and no mark left. The boundaries of the
// top face's crosshatch (the outline, then the hole's rim) one by one, and
// the retired lookup of a character font's name.
#include <cstring>
#include <filesystem>
#include <string>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_assoc.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/boundary.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "kx_undo.h"
#include "libkxapi/annotation/kx_drf_hatch.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

constexpr double kOrigin[3] = {100, 230, 0};

class DrfDimAssocTest : public DrfTest {
protected:
    // The association with the end of the edge at p (1 its first, 2 its second).
    annotation_assoc end_at(tag edge, std::array<double, 3> p) const { return kxtest::end_at(edge, top, p); }
    tag front_edge() const { return edge_between({0, 0, 20}, {100, 0, 20}); }
    tag right_edge() const { return edge_between({100, 0, 20}, {100, 50, 20}); }
    tag horizontal() {
        const annotation_assoc a = end_at(front_edge(), {0, 0, 20}), b = end_at(front_edge(), {100, 0, 20});
        const dimension_text none{nullptr, 0, nullptr};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &none, kOrigin, &d), 0);
        return d;
    }
    static std::string text(tag d) { return kxtest::text_line(d, 1); }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    // Association `index` of the dimension: object, type, modifier.
    static std::array<unsigned int, 3> assoc(tag d, int index) {
        ANN_assoc_object_t a{};
        ANN_ASSOC_ask_assoc_object(d, index, &a);
        return {a.object, static_cast<unsigned int>(a.type), static_cast<unsigned int>(a.modifier)};
    }
};

// The second end from the block's right end onto the hole's centre: 50,
// with no mark left. The first end onto the right edge's front end: 50
// again, and it follows the block's length (120: 70). Undo takes the
// re-association back; a saved part keeps it and follows there too.
TEST_F(DrfDimAssocTest, SecondEndOntoTheHoleAndFirstFollowingTheBlock) {
    const tag d = horizontal();
    ASSERT_EQ(text(d), "100");
    const int before = marks();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "reassociate", &mark), 0);
    const drf_dim_assoc centre{rim(), NULL_TAG};
    ASSERT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), 0);
    EXPECT_EQ(text(d), "50");
    EXPECT_EQ(assoc(d, 2), (std::array<unsigned int, 3>{rim(), 8, 0}));
    EXPECT_EQ(marks(), before + 1);
    const annotation_assoc right = end_at(right_edge(), {100, 0, 20});
    const drf_dim_assoc onto_right{right_edge(), top};
    ASSERT_EQ(KX_DRF_edit_dim_assoc(d, 1, 1, right.assoc_modifier, &onto_right), 0);
    EXPECT_EQ(text(d), "50");

    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text(d), "70");
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(text(d), "100");
    EXPECT_EQ(assoc(d, 2)[0], front_edge());

    ASSERT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), 0);
    ASSERT_EQ(KX_DRF_edit_dim_assoc(d, 1, 1, right.assoc_modifier, &onto_right), 0);
    const std::string file = "drawings.prt";  // the fixture part's own file
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    for (tag t : ha::annotations_of(read))
        if (ha::dimension(t).subtype == DIM_SUBTYPE_HORIZONTAL) again = t;
    ASSERT_NE(again, NULL_TAG);
    EXPECT_EQ(text(again), "50");
    EXPECT_EQ(assoc(again, 2)[1], 8u);
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text(again), "70");
}

// The hole the second end was moved onto is moved itself (its feature
// redefined 12.5 to the right): after the update the dimension measures
// the hole's new centre.
TEST_F(DrfDimAssocTest, SecondEndFollowsTheMovedHole) {
    const tag d = horizontal();
    const drf_dim_assoc centre{rim(), NULL_TAG};
    ASSERT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), 0);
    ASSERT_EQ(text(d), "50");
    tag_list* feats = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_feats(body, &feats), 0);
    tag hole = NULL_TAG;
    for (tag_list* f = feats; f; f = f->next) {
        char* type = nullptr;
        if (KX_MODL_ask_feat_type(f->item, &type) == 0 && std::strcmp(type, "CYLINDER") == 0) hole = f->item;
        KX_free(type);
    }
    KX_MODL_delete_list(&feats);
    ASSERT_NE(hole, NULL_TAG);
    const double moved[6] = {62.5, 25, -1, 0, 0, 1};
    ASSERT_EQ(FEAT_redefine(hole, 0, nullptr, 6, moved), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text(d), "62.5");
}

// A null record, a null object, and the host's refusals of an end, a type,
// a modifier or an object: the code, the dimension as it was and its mark
// gone (rolled back first when the edit failed).
TEST_F(DrfDimAssocTest, RefusalsLeaveTheDimensionAsItWas) {
    const tag d = horizontal();
    const auto first = assoc(d, 1), second = assoc(d, 2);
    const int before = marks();
    const drf_dim_assoc nothing{NULL_TAG, NULL_TAG}, centre{rim(), NULL_TAG}, edge{front_edge(), NULL_TAG};
    const drf_dim_assoc other_view{rim(), front};
    struct Case {
        const char* name;
        int end, type, modifier;
        const drf_dim_assoc* record;
        int code;
    };
    const Case cases[] = {
        {"null record", 2, 2, 0, nullptr, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL},
        {"null object", 2, 2, 0, &nothing, KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY},
        {"end 3", 3, 2, 0, &centre, 1175001},
        {"type 4", 2, 4, 0, &centre, 1175011},
        {"per cent 101", 2, 3, 101, &edge, 1175014},
        {"no centre on a straight edge", 2, 2, 0, &edge, 1175010},
        {"another view", 1, 2, 0, &other_view, 1175026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_edit_dim_assoc(d, c.end, c.type, c.modifier, c.record), c.code);
        EXPECT_EQ(text(d), "100");
        EXPECT_EQ(assoc(d, 1), first);
        EXPECT_EQ(assoc(d, 2), second);
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(hc::call_count("UNDO_JQ_undo_to_mark"), 1);
        EXPECT_EQ(hc::call_count("UNDO_JQ_delete_mark"), 1);
    }
    // A record with a null object never reaches the host's re-association.
    hc::clear_journal();
    KX_DRF_edit_dim_assoc(d, 2, 2, 0, &nothing);
    EXPECT_EQ(hc::call_count("DIM_ASSOC_edit_assoc"), 0);
}

// A host error in the re-association is the status; a failing roll-back
// gives 1175060; before initialisation 1105000 with no host call.
TEST_F(DrfDimAssocTest, HostErrorsAndInitialisation) {
    const tag d = horizontal();
    const drf_dim_assoc centre{rim(), NULL_TAG};
    const int before = marks();
    hc::raise_on("DIM_ASSOC_edit_assoc", HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), HOST_ERR_BAD_ARGUMENT);
    hc::clear_scripts();
    EXPECT_EQ(text(d), "100");
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(d), 2);
    EXPECT_EQ(marks(), before);
    hc::raise_on("DIM_ASSOC_edit_assoc", HOST_ERR_BAD_ARGUMENT);
    hc::raise_on("UNDO_JQ_undo_to_mark", HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), KX_DRF_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED);
    hc::clear_scripts();
    kx_reset_session_for_tests();
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_edit_dim_assoc(d, 2, 2, 0, &centre), 1105000);
    EXPECT_EQ(hc::call_count("DIM_ASSOC_edit_assoc"), 0);
    EXPECT_EQ(hc::call_count("UNDO_JQ_set_mark"), 0);
}

// ---- boundaries ----

class DrfBoundaryTest : public DrfDimAssocTest {
public:
    void SetUp() override {
        xhatch_ = XHATCH_block_t{};
        DrfDimAssocTest::SetUp();
        ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
        const tag objects[5] = {edge_between({0, 0, 20}, {100, 0, 20}), edge_between({100, 0, 20}, {100, 50, 20}),
                                edge_between({100, 50, 20}, {0, 50, 20}), edge_between({0, 50, 20}, {0, 0, 20}), rim()};
        const int counts[2] = {4, 1};
        ASSERT_EQ(KX_DRF_create_crosshatch(2, counts, objects, NULL_TAG, &hatch), 0);
    }
    void TearDown() override {
        xhatch_ = XHATCH_block_t{};
        DrfDimAssocTest::TearDown();
    }
    tag hatch = NULL_TAG;
};

// Boundary 1 is the outline (4 members), boundary 2 the rim's (1 member);
// 0 and 3 are no boundary: 3, outputs cleared.
TEST_F(DrfBoundaryTest, EachBoundaryByItsNumber) {
    struct Case {
        int boundary;
        int result, members;
    };
    tag first = NULL_TAG;
    for (const Case& c : {Case{1, 0, 4}, Case{2, 0, 1}, Case{0, 3, 0}, Case{3, 3, 0}}) {
        SCOPED_TRACE(c.boundary);
        tag b = 99;
        int n = 99;
        ASSERT_EQ(KX_DRF_get_bndry(hatch, c.boundary, &b, &n), c.result);
        EXPECT_EQ(n, c.members);
        if (c.result != 0) {
            EXPECT_EQ(b, NULL_TAG);
            continue;
        }
        EXPECT_EQ(es0001_(&b), HOST_TYPE_BOUNDARY);
        if (c.boundary == 1) first = b;
        if (c.boundary != 2) continue;
        EXPECT_NE(b, first);
        BOUND_data_t data{};
        BOUND_ask_boundary_data(b, &data);
        ASSERT_EQ(data.member_count, 1);
        EXPECT_EQ(data.members[0].object, rim());
        SM_free(data.members);
    }
}

// A boundary without members is none: 3. The counter: 2 boundaries here,
// 1 for an object that is no hatch or fill, 2 for one without
// associations (a crosshatch made of lines); get_bndry answers its status.
TEST_F(DrfBoundaryTest, EmptyBoundariesAndTheCounter) {
    hc::give_outputs("es1420_", {0});
    tag b = 7;
    int n = 7;
    EXPECT_EQ(KX_DRF_get_bndry(hatch, 2, &b, &n), 3);
    EXPECT_EQ(b, NULL_TAG);
    hc::clear_scripts();
    int count = -1;
    EXPECT_EQ(KX_DRF_cnt_bndry(hatch, &count), 0);
    EXPECT_EQ(count, 2);
    const tag lines = ES_create_drafting_entity(HOST_TYPE_NOTE, 6, 0);
    EXPECT_EQ(KX_DRF_cnt_bndry(lines, &count), 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_DRF_get_bndry(lines, 1, &b, &n), 2);
    const double origin[3] = {10, 10, 0};
    const char* note_lines[] = {"NOTE"};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_lines, origin, 0, &note), 0);
    count = -1;
    EXPECT_EQ(KX_DRF_cnt_bndry(note, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_DRF_get_bndry(note, 1, &b, &n), 1);
}

// ---- the character font ----

class DrfCharFontTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        table = JQFONT_ask_fte_tag_of_part(CONTEXT_ask_work_part());
        ASSERT_EQ(JQFONT_add_font("SIXTEEN-LETTERS!", table), 1);
        ASSERT_EQ(JQFONT_add_font("SEVENTEEN-LETTERS", table), 2);
    }
    tag table = NULL_TAG;
};

// 16 characters come back; 17, a number outside 1..2, no name buffer or a
// host error give 1 with the name cleared; a font without a name an empty
// name and 0.
TEST_F(DrfCharFontTest, NamesOfSixteenCharactersAtMost) {
    struct Case {
        const char* name;
        int font;
        const char* script;  // the host's name, or none
        int result;
        std::string got;
    };
    const Case cases[] = {
        {"16 characters", 1, nullptr, 0, "SIXTEEN-LETTERS!"},
        {"17 characters", 2, nullptr, 1, ""},
        {"font 0", 0, nullptr, 1, ""},
        {"font 3", 3, nullptr, 1, ""},
        {"no name", 1, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script) hc::give_outputs("JQFONT_ask_font_cmsg", {c.script});
        char name[17];
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(KX_DRF_get_char_font(c.font, name), c.result);
        EXPECT_EQ(std::string(name, strnlen(name, sizeof name)), c.got);
        hc::clear_scripts();
    }
    EXPECT_EQ(KX_DRF_get_char_font(1, nullptr), 1);
    hc::raise_on("JQFONT_ask_font_cmsg", HOST_ERR_BAD_ARGUMENT);
    char name[17] = "before";
    EXPECT_EQ(KX_DRF_get_char_font(1, name), 1);
    EXPECT_STREQ(name, "");
}

// Each call is reported to the retired-functions journal: counted in mode
// 1, by name in mode 2 (one name however often it is called).
TEST_F(DrfCharFontTest, EveryCallIsReportedAsRetired) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        kx_reset_session_for_tests();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_set_retiring_flag(mode), 0);
        char name[17];
        KX_DRF_get_char_font(1, name);
        KX_DRF_get_char_font(5, name);
        KX_DRF_get_char_font(2, nullptr);
        EXPECT_EQ(kx::session_state().retired_total, mode == 1 ? 3 : 0);
        EXPECT_EQ(kx::session_state().retired_names, mode == 2 ? 1 : 0);
    }
}

}  // namespace

// Re-association of one end of a dimension on the holed block's drawing
// (top view at scale 0.5, the block's middle (50, 25) at (100, 200) on the
// sheet): the horizontal dimension along the top face's front edge, 100
// long, has either end moved by each association type; refusals change
// nothing; the dimension follows its new objects at updates, undo takes
// the edit back and a saved part keeps it. And the entity-type, boundary
// and font-name lookups of the drafting interface.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_assoc.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/boundary.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;
namespace hc = host::control;
using P3 = std::array<double, 3>;

class DimensionAssocTest : public HoledBlockSheetTest {
protected:
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        front_edge_ = edge({0, 0, 20}, {100, 0, 20});
        right_edge_ = edge({100, 0, 20}, {100, 50, 20});
        left_edge_ = edge({0, 0, 20}, {0, 50, 20});
        rim_ = circular_edge_at(body_, 20);
        const double ends[6] = {20, 10, 20, 70, 40, 20};
        ES_create_line_in_part(0, ends, &line_);
        ASSERT_NE(front_edge_ * right_edge_ * left_edge_ * rim_ * line_, 0u);
    }

    // The interface's modifier of the end of the edge at p (1 first, 2 second).
    static int end_modifier(unsigned int edge, const P3& p) { return end_at(edge, 0, p).modifier == 0 ? 1 : 2; }

    // The front edge's left end to its right end, text above the block.
    unsigned int horizontal() const {
        const ANN_assoc_object_t first = end_at(front_edge_, top_, {0, 0, 20});
        const ANN_assoc_object_t second = end_at(front_edge_, top_, {100, 0, 20});
        return horizontal_dimension(first, second, 100, 230);
    }

    // A dimension's associations and what it shows, to compare.
    struct Reading {
        std::vector<std::array<unsigned int, 5>> assocs;  // object, view, type, modifier, sequence
        std::string text;
        double value = 0;
        bool operator==(const Reading&) const = default;
    };
    static Reading reading(unsigned int t) {
        Reading r;
        for (int i = 1; i <= ANN_ASSOC_ask_num_assoc(t); ++i) {
            ANN_assoc_object_t a;
            ANN_ASSOC_ask_assoc_object(t, i, &a);
            r.assocs.push_back({a.object, a.view, static_cast<unsigned int>(a.type),
                                static_cast<unsigned int>(a.modifier),
                                static_cast<unsigned int>(ANN_ASSOC_ask_seqnum(t, i))});
        }
        const ha::DimensionView v = ha::dimension(t);
        r.text = v.text, r.value = v.value;
        return r;
    }
    // The model updated, the member view is computed again.
    static void update_views(unsigned int view) { DMV_update_views(DWG_ask_drawing_of_view(view), 1, &view, 6, 1); }
    // Where a model x at the front of the top face lies on the sheet.
    static double sheet_x(double model_x) { return 100 + 0.5 * (model_x - 50); }

    unsigned int front_edge_ = 0, right_edge_ = 0, left_edge_ = 0, rim_ = 0, line_ = 0;
};

// Each end moved by each association type; the new association takes the
// host's type and modifier and keeps its place and sequence number, the
// other end stays, and the dimension measures at once from the new point.
// The line runs from (20, 10) to (70, 40).
TEST_F(DimensionAssocTest, EachEndAndTypeMovesThatEnd) {
    struct Case {
        const char* name;
        int end, type, modifier;
        unsigned int object;
        int host_type, host_modifier;
        double x;  // the model x of the moved end
        std::string text;
    };
    const Case cases[] = {
        {"second to the line's first end", 2, DIM_ASSOC_END_POINT, 1, line_, 6, 0, 20, "20"},
        {"second to the line's second end", 2, DIM_ASSOC_END_POINT, 2, line_, 6, 1, 70, "70"},
        {"second to the hole's centre", 2, DIM_ASSOC_CENTER, 0, rim_, 8, 0, 50, "50"},
        {"centre: the modifier is not used", 1, DIM_ASSOC_CENTER, 7, rim_, 8, 0, 50, "50"},
        {"second at 30 per cent of the line", 2, DIM_ASSOC_PERCENT, 30, line_, 10, 30, 35, "35"},
        {"second at 0 per cent", 2, DIM_ASSOC_PERCENT, 0, line_, 10, 0, 20, "20"},
        {"first at 100 per cent", 1, DIM_ASSOC_PERCENT, 100, line_, 10, 100, 70, "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned int t = horizontal();
        const Reading before = reading(t);
        ASSERT_EQ(before.text, "100");
        ASSERT_EQ(DIM_ASSOC_edit_assoc(t, c.end, c.type, c.modifier, c.object, 0), 0);
        const Reading after = reading(t);
        EXPECT_EQ(after.text, c.text);
        ASSERT_EQ(after.assocs.size(), 2u);
        const std::size_t moved = static_cast<std::size_t>(c.end - 1), kept = 1 - moved;
        EXPECT_EQ(after.assocs[kept], before.assocs[kept]);
        const std::array<unsigned int, 5> want{c.object, top_, static_cast<unsigned int>(c.host_type),
                                               static_cast<unsigned int>(c.host_modifier),
                                               static_cast<unsigned int>(c.end)};
        EXPECT_EQ(after.assocs[moved], want);
        P3 p{};
        ASSERT_TRUE(ha::assoc_point(t, c.end, p));
        EXPECT_NEAR(p[0], sheet_x(c.x), 1e-9);
    }
}

// Every refusal leaves the dimension as it was: its associations, its text
// and value. The left edge's end lies where the dimension's first point
// is: the points would coincide. The view must be the dimension's own.
TEST_F(DimensionAssocTest, RefusalsChangeNothing) {
    const unsigned int t = horizontal();
    const Reading before = reading(t);
    struct Case {
        const char* name;
        int end, type, modifier;
        unsigned int object, view;
        int code;
    };
    const int left_end = end_modifier(left_edge_, {0, 0, 20});
    const Case cases[] = {
        {"end 0", 0, DIM_ASSOC_CENTER, 0, rim_, 0, 1175001},
        {"end 3", 3, DIM_ASSOC_CENTER, 0, rim_, 0, 1175001},
        {"type 0", 2, 0, 1, line_, 0, 1175011},
        {"type 4", 2, 4, 1, line_, 0, 1175011},
        {"end point modifier 0", 2, DIM_ASSOC_END_POINT, 0, line_, 0, 1175014},
        {"end point modifier 3", 2, DIM_ASSOC_END_POINT, 3, line_, 0, 1175014},
        {"per cent -1", 2, DIM_ASSOC_PERCENT, -1, line_, 0, 1175014},
        {"per cent 101", 2, DIM_ASSOC_PERCENT, 101, line_, 0, 1175014},
        {"centre of a line, second end", 2, DIM_ASSOC_CENTER, 0, line_, 0, 1175010},
        {"centre of a line, first end", 1, DIM_ASSOC_CENTER, 0, line_, 0, 1175009},
        {"another view", 2, DIM_ASSOC_CENTER, 0, rim_, front_, 1175026},
        {"points coincide", 2, DIM_ASSOC_END_POINT, left_end, left_edge_, top_, 1175045},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DIM_ASSOC_edit_assoc(t, c.end, c.type, c.modifier, c.object, c.view), c.code);
        EXPECT_EQ(reading(t), before);
    }
    // Tags that are nothing of the kind raise.
    unsigned int gone = 0;
    const double p[3] = {5, 5, 20};
    ES_create_point(p, &gone);
    host::objects::destroy(gone);
    EXPECT_EQ(raised([&] { DIM_ASSOC_edit_assoc(t, 2, DIM_ASSOC_END_POINT, 1, gone, 0); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { DIM_ASSOC_edit_assoc(line_, 2, DIM_ASSOC_CENTER, 0, rim_, 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_ASSOC_edit_assoc(t, 2, DIM_ASSOC_CENTER, 0, rim_, line_); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(reading(t), before);
}

// A radius has one end: a second is refused; a first on a straight line
// gives a point but no radius, and the association edits made on the way
// are taken back.
TEST_F(DimensionAssocTest, OneEndedDimensionMeasuresOnlyWhatItCan) {
    ANN_assoc_object_t on_rim;
    ANN_ASSOC_init_assoc_object(&on_rim);
    on_rim.object = rim_, on_rim.view = top_, on_rim.type = 8;
    DIM_dim_data_t dim;
    DIM_init_dim_data(&dim);
    ANN_ann_data_t ann;
    ANN_init_ann_data(&ann);
    ann.origin[0] = 130, ann.origin[1] = 215;
    unsigned int t = 0;
    ASSERT_EQ(DIM_RAD_create_dimension(&on_rim, &dim, &ann, 1, &t), 0);
    const Reading before = reading(t);
    EXPECT_EQ(DIM_ASSOC_edit_assoc(t, 2, DIM_ASSOC_CENTER, 0, rim_, 0), 1175001);
    EXPECT_EQ(DIM_ASSOC_edit_assoc(t, 1, DIM_ASSOC_PERCENT, 40, line_, 0), 1175009);
    EXPECT_EQ(reading(t), before);
}

// The second end on the hole's centre, then the first on the right edge's
// front end: 50. The length edited to 120 and the model updated: 70, the
// right edge followed; undo takes both edits back. Saved and reopened, the
// dimension keeps its associations and follows the edit there too.
TEST_F(DimensionAssocTest, FollowsItsNewObjectsUndoAndAReopen) {
    const unsigned int t = horizontal();
    const Reading original = reading(t);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "reassociate", &st);
    ASSERT_EQ(DIM_ASSOC_edit_assoc(t, 2, DIM_ASSOC_CENTER, 0, rim_, top_), 0);
    EXPECT_EQ(ha::dimension(t).text, "50");
    const int right_front = end_modifier(right_edge_, {100, 0, 20});
    ASSERT_EQ(DIM_ASSOC_edit_assoc(t, 1, DIM_ASSOC_END_POINT, right_front, right_edge_, 0), 0);
    EXPECT_EQ(ha::dimension(t).text, "50");
    const Reading edited = reading(t);

    const unsigned int inner = UNDO_JQ_set_mark(UNDO_VISIBLE, "length", &st);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    update_views(top_);
    EXPECT_EQ(ha::dimension(t).text, "70");
    P3 p{};
    ASSERT_TRUE(ha::assoc_point(t, 1, p));
    EXPECT_NEAR(p[0], sheet_x(120), 1e-9);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(inner, nullptr), 0);
    EXPECT_EQ(reading(t), edited);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(reading(t), original);

    ASSERT_EQ(DIM_ASSOC_edit_assoc(t, 2, DIM_ASSOC_CENTER, 0, rim_, 0), 0);
    ASSERT_EQ(DIM_ASSOC_edit_assoc(t, 1, DIM_ASSOC_END_POINT, right_front, right_edge_, 0), 0);
    const std::string file = (std::filesystem::temp_directory_path() / "dimension_assoc.prt").string();
    const unsigned int again = save_and_reopen(part_, file);
    std::filesystem::remove(file);
    ASSERT_NE(again, 0u);
    part_ = again;
    unsigned int d = 0;
    for (unsigned int a : ha::annotations_of(again))
        if (ha::dimension(a).subtype == DIM_SUBTYPE_HORIZONTAL) d = a;
    ASSERT_NE(d, 0u);
    EXPECT_EQ(ha::dimension(d).text, "50");
    ANN_assoc_object_t second;
    ANN_ASSOC_ask_assoc_object(d, 2, &second);
    EXPECT_EQ(second.type, 8);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    ASSERT_EQ(ha::views_of_annotation(d).size(), 1u);
    update_views(ha::views_of_annotation(d).front());
    EXPECT_EQ(ha::dimension(d).text, "70");
}

// ---- the lookups ----

// es0001_ answers the type of a live object and 0 for one deleted;
// es1420_ the members of a boundary's chain.
TEST_F(DimensionAssocTest, EntityTypeAndBoundaryMembers) {
    const std::vector<unsigned int> outline{right_edge_, edge({0, 50, 20}, {100, 50, 20}), left_edge_, front_edge_};
    std::vector<BOUND_member_t> members;
    for (unsigned int o : outline) members.push_back({o, 0});
    const BOUND_settings_t settings{};
    unsigned int boundary = 0;
    BOUND_create_boundary(0, top_, &settings, static_cast<int>(members.size()), members.data(), &boundary);
    EXPECT_EQ(es0001_(&boundary), HOST_TYPE_BOUNDARY);
    EXPECT_EQ(es0001_(&line_), HOST_TYPE_LINE);
    int count = -1;
    es1420_(&boundary, &count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(raised([&] { es1420_(&line_, &count); }), HOST_ERR_WRONG_CLASS);
    host::objects::destroy(line_);
    EXPECT_EQ(es0001_(&line_), 0);
    EXPECT_EQ(raised([&] { es0001_(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// A font's name as a counted text: as added (30 characters at most), and
// fonts 1 to the count only; a scripted font without a name reads empty.
TEST_F(DimensionAssocTest, FontNamesAsCountedTexts) {
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part_);
    ASSERT_EQ(JQFONT_add_font("ISO-ROMAN", table), 1);
    ASSERT_EQ(JQFONT_add_font("A-FONT-OF-THIRTY-CHARACTERS-XY", table), 2);
    CMSG_t name{};
    JQFONT_ask_font_cmsg(table, 1, &name);
    EXPECT_EQ(std::string(name.text, static_cast<std::size_t>(name.length)), "ISO-ROMAN");
    JQFONT_ask_font_cmsg(table, 2, &name);
    EXPECT_EQ(std::string(name.text, static_cast<std::size_t>(name.length)), "A-FONT-OF-THIRTY-CHARACTERS-XY");
    for (int font : {0, 3})
        EXPECT_EQ(raised([&] { JQFONT_ask_font_cmsg(table, font, &name); }), HOST_ERR_BAD_ARGUMENT) << font;
    hc::give_outputs("JQFONT_ask_font_cmsg", {""});
    JQFONT_ask_font_cmsg(table, 1, &name);
    EXPECT_EQ(name.length, 0);
}

}  // namespace

// Annotation origins: the annotation class of every kind of annotation, the
// origin of notes, dimensions and the annotation service's objects, the ties
// of an origin (made, read back, followed at model and view updates, refused,
// undone, saved and read back).
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/base/services/text.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;
namespace hd = host::drawing;

class OriginTest : public HoledBlockSheetTest {
protected:
    unsigned int line() const {
        const double ends[6] = {0, 0, 0, 3, 4, 0};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    unsigned int sheet() const { return DWG_ask_drawing_view(drawing_); }
    unsigned int note(double x, double y, const char* text = "N") const {
        return hd::make_note(sheet(), text, x, y, part_);
    }
    static P3 origin(unsigned int t) {
        P3 o{};
        ANNOT_ask_origin(t, o.data());
        return o;
    }
    static void set_origin(unsigned int t, double x, double y) {
        const double o[3] = {x, y, 0};
        ANNOT_set_origin(t, o);
    }
    static ANN_ORIGIN_data_t data(unsigned int t) {
        ANN_ORIGIN_data_t d{};
        ANN_ORIGIN_ask_associative_origin_data(t, &d);
        return d;
    }
    // The top face's edge at x = len (it moves with the length).
    unsigned int right_edge(double len = 100) const { return edge({len, 0, 20}, {len, 50, 20}); }
    // The circular edge at the top of the hole.
    unsigned int rim() const { return circular_edge_at(body_, 20); }
    // Where the top view draws a model point.
    P3 on_top(const P3& model) const {
        P3 out{};
        ANN_map_point(top_, 0, model.data(), out.data());
        return out;
    }
    // A horizontal dimension of the front view's bottom edge, its text at
    // (100, 100).
    unsigned int dimension() {
        const unsigned int e = edge({0, 0, 0}, {100, 0, 0});
        ANN_assoc_object_t first, second;
        ANN_ASSOC_init_assoc_object(&first), ANN_ASSOC_init_assoc_object(&second);
        first.object = second.object = e, first.view = second.view = front_, first.type = second.type = 6;
        second.modifier = 1;
        return horizontal_dimension(first, second, 100, 100);
    }
    unsigned int built(int type, int subtype) {
        ha::AnnotationSpec s;
        s.type = type, s.subtype = subtype, s.part = part_;
        s.origin = {31.5, 42.25, 0};
        return ha::build(s);
    }
};

// Every annotation is of the annotation class or a subclass; the classes of
// drafting points and area and solid fills lock their origin, a
// crosshatch's and the others' do not; a curve is of no annotation class.
TEST_F(OriginTest, EachKindOfAnnotationIsOfTheAnnotationClass) {
    const OM_class_t annotation = OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME);
    ASSERT_NE(annotation, 0);
    EXPECT_TRUE(OM_is_subclass(annotation, OM_CLASS_RM_ENTITY));
    struct Row {
        const char* what;
        std::function<unsigned int()> make;
        bool is_annotation;
        int locked;
    };
    const Row rows[] = {
        {"a drafting note", [&] { return note(10, 20); }, true, 0},
        {"a dimension", [&] { return dimension(); }, true, 0},
        {"a label", [&] { return built(HOST_TYPE_NOTE, 2); }, true, 0},
        {"a drafting point", [&] { return built(HOST_TYPE_NOTE, HOST_SUBTYPE_DRAFT_POINT); }, true, 1},
        {"an area fill", [&] { return built(HOST_TYPE_NOTE, 11); }, true, 1},
        {"a solid fill", [&] { return built(HOST_TYPE_NOTE, 12); }, true, 1},
        {"a crosshatch", [&] { return built(HOST_TYPE_NOTE, 6); }, true, 0},
        {"a line", [&] { return line(); }, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const unsigned int t = row.make();
        ASSERT_NE(t, 0u);
        const OM_class_t cls = OM_ask_class(t);
        EXPECT_EQ(OM_is_subclass(cls, annotation) != 0, row.is_annotation);
        EXPECT_EQ(ANNOT_class_origin_locked(cls), row.locked);
    }
    EXPECT_EQ(ANNOT_class_origin_locked(annotation), 0);
    EXPECT_EQ(ANNOT_class_origin_locked(OM_CLASS_RM_ENTITY), 0);
}

// A note's origin is its position; a dimension's its text origin (the
// dimension answers it too); an annotation of the service moves the arrows
// laid out from its origin with it, and leaves those on its points.
TEST_F(OriginTest, SetAndAskTheOriginOfANoteADimensionAndALabel) {
    const unsigned int n = note(12.5, 30.75);
    EXPECT_EQ(origin(n), (P3{12.5, 30.75, 0}));
    set_origin(n, 140.25, 61.5);
    double p[2];
    hd::note_position(n, p);
    EXPECT_EQ(p[0], 140.25);
    EXPECT_EQ(p[1], 61.5);
    EXPECT_EQ(origin(n), (P3{140.25, 61.5, 0}));

    const unsigned int d = dimension();
    EXPECT_EQ(origin(d), (P3{100, 100, 0}));
    set_origin(d, 117.5, 93.25);
    EXPECT_EQ(origin(d), (P3{117.5, 93.25, 0}));
    EXPECT_EQ(ha::dimension(d).origin, (P3{117.5, 93.25, 0}));
    EXPECT_EQ(ha::dimension(d).text, "100");

    ha::AnnotationSpec s;
    s.type = HOST_TYPE_NOTE, s.subtype = 2, s.part = part_, s.origin = {20, 30, 0};
    ha::AssocSpec free_point;
    free_point.position = {5, 7, 0};
    s.assocs = {free_point};
    ha::ArrowSpec loose, held;
    loose.origin = {22, 33}, held.on = 1;
    s.arrows = {loose, held};
    const unsigned int label = ha::build(s);
    set_origin(label, 27, 26);
    EXPECT_EQ(origin(label), (P3{27, 26, 0}));
    int ints[ANN_ARROW_INTS];
    double reals[ANN_ARROW_REALS];
    const int first = 1, second = 2;
    es2644_(&label, &first, ints, reals);
    EXPECT_EQ(reals[0], 29);  // 22 moved by 7
    EXPECT_EQ(reals[1], 29);  // 33 moved by -4
    es2644_(&label, &second, ints, reals);
    EXPECT_EQ(reals[0], 5);
    EXPECT_EQ(reals[1], 7);

    const double bad[3] = {1, NAN, 0};
    EXPECT_EQ(raised([&] { ANNOT_set_origin(n, bad); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(origin(n), (P3{140.25, 61.5, 0}));
}

// A note made by the drafting interface keeps its texts' origin with the
// text: the texts and the blocks added to it move with the origin.
TEST_F(OriginTest, ATextNoteMovesItsTextsWithItsOrigin) {
    TEXT_p_t text = TEXT_create_string("MOVED");
    const double at[3] = {12.5, 30.75, 0};
    unsigned int n = 0;
    ASSERT_EQ(DRF_create_note(1, &text, at, 0, &n), 0);
    TEXT_free(text);
    ha::TextBlockView block;
    block.kind = 1, block.lines = {"X"}, block.lengths = {1};
    block.format.kind = 1, block.format.char_size = 2.5, block.format.aspect = 1;
    block.format.position[0] = 20, block.format.position[1] = 35;
    ASSERT_TRUE(ha::add_text_block(n, block));
    set_origin(n, 47.25, 18.5);
    EXPECT_EQ(origin(n), (P3{47.25, 18.5, 0}));
    EXPECT_EQ(ha::text_annotation(n).origin, (P3{47.25, 18.5, 0}));
    const std::vector<ha::TextBlockView> blocks = ha::text_blocks(n);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].format.position[0], 54.75);  // 20 moved by 34.75
    EXPECT_DOUBLE_EQ(blocks[0].format.position[1], 22.75);  // 35 moved by -12.25
}

// Each tie made and read back; none answers type 0 and zeros, and type 0
// ends a tie where the origin stands.
TEST_F(OriginTest, EachTieIsMadeAndReadBack) {
    const unsigned int e = right_edge(), other = note(60, 70);
    ASSERT_NE(e, 0u);
    const double offset[2] = {4.5, -2.25};
    struct Row {
        const char* what;
        std::function<void(unsigned int)> tie;
        ANN_ORIGIN_data_t expected;
    };
    const Row rows[] = {
        {"view", [&](unsigned int t) { ANN_ORIGIN_relate_to_view(t, top_); }, {ANN_ORIGIN_VIEW, top_, 0, 0, 0, 0, {0, 0}}},
        {"geometry point", [&](unsigned int t) { ANN_ORIGIN_relate_to_geometry_point(t, e, top_); },
         {ANN_ORIGIN_GEOMETRY_POINT, 0, e, top_, 0, 0, {0, 0}}},
        {"point", [&](unsigned int t) { ANN_ORIGIN_associate_to_point(t, e, 0, 1); },
         {ANN_ORIGIN_POINT, 0, e, 0, 0, 0, {0, 0}}},
        {"horizontal text", [&](unsigned int t) { ANN_ORIGIN_align_with_text(t, other, 0, 1, 1); },
         {ANN_ORIGIN_HORIZONTAL_TEXT, 0, 0, 0, other, 0, {0, 0}}},
        {"vertical text", [&](unsigned int t) { ANN_ORIGIN_align_with_text(t, other, static_cast<int>(sheet()), 0, 1); },
         {ANN_ORIGIN_VERTICAL_TEXT, 0, 0, 0, other, static_cast<int>(sheet()), {0, 0}}},
        {"offset", [&](unsigned int t) { ANN_ORIGIN_align_at_an_offset(t, other, 0, offset, 1); },
         {ANN_ORIGIN_OFFSET, 0, 0, 0, other, 0, {4.5, -2.25}}},
    };
    for (const Row& row : rows) {
        for (bool on_note : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (on_note ? " of a note" : " of a dimension"));
            const unsigned int t = on_note ? note(10, 20) : dimension();
            EXPECT_EQ(ANNOT_has_associative_origin(t), 0);
            EXPECT_EQ(data(t).type, ANN_ORIGIN_NONE);
            row.tie(t);
            const ANN_ORIGIN_data_t d = data(t), x = row.expected;
            EXPECT_EQ(d.type, x.type);
            EXPECT_EQ(d.view, x.view);
            EXPECT_EQ(d.object, x.object);
            EXPECT_EQ(d.object_view, x.object_view);
            EXPECT_EQ(d.text, x.text);
            EXPECT_EQ(d.text_view, x.text_view);
            EXPECT_EQ(d.offset[0], x.offset[0]);
            EXPECT_EQ(d.offset[1], x.offset[1]);
            EXPECT_EQ(ANNOT_has_associative_origin(t), 1);
            const P3 at = origin(t);
            ANNOT_set_origin_unassociated(t);
            EXPECT_EQ(data(t).type, ANN_ORIGIN_NONE);
            EXPECT_EQ(ANNOT_has_associative_origin(t), 0);
            EXPECT_EQ(origin(t), at);
        }
    }
}

// Tied to the end of the block's right edge: POINT sits on it at once and
// after the length grows from 100 to 120 and the model updates (10 further
// right at scale 0.5); GEOMETRY_POINT keeps its offset; undo brings both
// back.
TEST_F(OriginTest, PointTiesFollowTheGeometryAtTheModelUpdate) {
    const unsigned int e = right_edge(), sits = note(10, 20), kept = note(150.5, 180.25);
    ASSERT_NE(e, 0u);
    double s[3], f[3];
    ASSERT_TRUE(host::kernel::edge_ends_of(e, s, f));
    const P3 end = on_top({s[0], s[1], s[2]});
    ANN_ORIGIN_associate_to_point(sits, e, top_, 1);
    ANN_ORIGIN_relate_to_geometry_point(kept, e, top_);
    EXPECT_NEAR(origin(sits)[0], end[0], 1e-9);
    EXPECT_NEAR(origin(sits)[1], end[1], 1e-9);
    EXPECT_EQ(origin(kept), (P3{150.5, 180.25, 0}));
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(origin(sits)[0], end[0] + 10, 1e-6);
    EXPECT_NEAR(origin(sits)[1], end[1], 1e-6);
    EXPECT_NEAR(origin(kept)[0], 160.5, 1e-6);
    EXPECT_NEAR(origin(kept)[1], 180.25, 1e-6);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(origin(sits)[0], end[0], 1e-9);
    EXPECT_NEAR(origin(kept)[0], 150.5, 1e-9);
}

// Moving a GEOMETRY_POINT origin takes the new offset; a tie made without
// following (flag 0) puts the origin once and stays behind; a POINT tie on
// the hole's rim sits on its centre.
TEST_F(OriginTest, NewOffsetsUnfollowedTiesAndTheRimCentre) {
    const unsigned int e = right_edge(), kept = note(150.5, 180.25), once = note(10, 20), centre = note(1, 2);
    ANN_ORIGIN_relate_to_geometry_point(kept, e, top_);
    set_origin(kept, 140, 170);
    ANN_ORIGIN_associate_to_point(once, e, top_, 0);
    const P3 placed = origin(once);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(origin(kept)[0], 150, 1e-6);
    EXPECT_NEAR(origin(kept)[1], 170, 1e-6);
    EXPECT_EQ(origin(once), placed);
    ANN_ORIGIN_associate_to_point(centre, rim(), top_, 1);
    const P3 c = on_top({50, 25, 20});
    EXPECT_NEAR(origin(centre)[0], c[0], 1e-6);
    EXPECT_NEAR(origin(centre)[1], c[1], 1e-6);
}

// Text ties follow the other annotation after it moves and an update runs:
// HORIZONTAL takes its y, VERTICAL its x, OFFSET its origin and the offset;
// a chain follows in order (the offset note is tied to a note that is
// itself aligned).
TEST_F(OriginTest, TextTiesFollowTheOtherAnnotationInOrder) {
    const unsigned int lead = note(40, 50), across = note(10, 20), down = note(70, 80), after = note(0, 0),
                       chained = note(0, 0);
    const double offset[2] = {12.5, -3.75};
    ANN_ORIGIN_align_with_text(across, lead, 0, 1, 1);
    ANN_ORIGIN_align_with_text(down, lead, 0, 0, 1);
    ANN_ORIGIN_align_at_an_offset(after, lead, 0, offset, 1);
    EXPECT_EQ(origin(across), (P3{10, 50, 0}));
    EXPECT_EQ(origin(down), (P3{40, 80, 0}));
    EXPECT_EQ(origin(after), (P3{52.5, 46.25, 0}));
    ANN_ORIGIN_align_at_an_offset(chained, after, 0, offset, 1);
    set_origin(lead, 43.5, 57.25);
    EXPECT_EQ(origin(across), (P3{10, 50, 0}));  // not before the update
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(origin(across), (P3{10, 57.25, 0}));
    EXPECT_EQ(origin(down), (P3{43.5, 80, 0}));
    EXPECT_EQ(origin(after), (P3{56, 53.5, 0}));
    EXPECT_EQ(origin(chained), (P3{68.5, 49.75, 0}));
}

// The view update follows too, and an annotation related to a view moves
// with it when the drafting service moves the view's annotations.
TEST_F(OriginTest, ViewUpdatesAndViewMovesCarryTiedOrigins) {
    const unsigned int lead = note(40, 50), across = note(10, 20), d = dimension();
    ANN_ORIGIN_align_with_text(across, lead, 0, 1, 1);
    set_origin(lead, 40, 66);
    const unsigned int views[1] = {top_};
    DMV_update_views(drawing_, 1, views, 6, 1);
    EXPECT_EQ(origin(across), (P3{10, 66, 0}));
    ANN_ORIGIN_relate_to_view(d, front_);
    const double by[2] = {7.5, -2.5};
    DWG_move_annotation(drawing_, front_, by);
    EXPECT_EQ(origin(d), (P3{107.5, 97.5, 0}));
    const unsigned int n = note(5, 6);
    ANN_ORIGIN_relate_to_view(n, front_);
    DWG_move_annotation(drawing_, front_, by);
    EXPECT_EQ(origin(n), (P3{12.5, 3.5, 0}));  // moved once
    unsigned int* notes = nullptr;
    int count = 0;
    DMV_ask_view_notes(front_, &count, &notes);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(notes[0], n);
    SM_free(notes);
}

// Refusals change nothing.
TEST_F(OriginTest, RefusedTiesChangeNothing) {
    const unsigned int t = note(10, 20), other = note(30, 40), third = note(50, 60), e = right_edge();
    const unsigned int line = this->line();
    const unsigned int dead = note(1, 1);
    host::objects::destroy(dead);
    ANN_ORIGIN_align_with_text(other, t, 0, 1, 1);
    ANN_ORIGIN_align_with_text(third, other, 0, 0, 1);
    const double offset[2] = {1, 2}, bad_offset[2] = {INFINITY, 2};
    struct Row {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Row rows[] = {
        {"a dead annotation", [&] { ANN_ORIGIN_associate_to_point(dead, e, 0, 1); }, HOST_ERR_DEAD_TAG},
        {"no annotation", [&] { ANN_ORIGIN_associate_to_point(line, e, 0, 1); }, HOST_ERR_WRONG_CLASS},
        {"no annotation asked", [&] { data(line); }, HOST_ERR_WRONG_CLASS},
        {"a dead object", [&] { ANN_ORIGIN_relate_to_geometry_point(t, dead, 0); }, HOST_ERR_DEAD_TAG},
        {"an object without a point", [&] { ANN_ORIGIN_associate_to_point(t, top_, 0, 1); }, HOST_ERR_WRONG_CLASS},
        {"itself as the object", [&] { ANN_ORIGIN_associate_to_point(t, t, 0, 1); }, HOST_ERR_WRONG_CLASS},
        {"itself as the text", [&] { ANN_ORIGIN_align_with_text(t, t, 0, 1, 1); }, HOST_ERR_WRONG_CLASS},
        {"a text that is no annotation", [&] { ANN_ORIGIN_align_at_an_offset(t, line, 0, offset, 1); },
         HOST_ERR_WRONG_CLASS},
        {"a cycle of two", [&] { ANN_ORIGIN_align_with_text(t, other, 0, 1, 1); }, HOST_ERR_BAD_ARGUMENT},
        {"a cycle of three", [&] { ANN_ORIGIN_align_at_an_offset(t, third, 0, offset, 1); }, HOST_ERR_BAD_ARGUMENT},
        {"an object view that is none", [&] { ANN_ORIGIN_associate_to_point(t, e, line, 1); }, HOST_ERR_BAD_ARGUMENT},
        {"a text view the text is not in", [&] { ANN_ORIGIN_align_with_text(third, t, static_cast<int>(top_), 1, 1); },
         HOST_ERR_BAD_ARGUMENT},
        {"an offset not finite", [&] { ANN_ORIGIN_align_at_an_offset(third, t, 0, bad_offset, 1); },
         HOST_ERR_BAD_ARGUMENT},
        {"a view that is no member view", [&] { ANN_ORIGIN_relate_to_view(t, sheet()); }, HOST_ERR_WRONG_CLASS},
        {"a view that is no view", [&] { ANN_ORIGIN_relate_to_view(t, line); }, HOST_ERR_WRONG_CLASS},
        {"no annotation related to a view", [&] { ANN_ORIGIN_relate_to_view(line, top_); }, HOST_ERR_WRONG_CLASS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(raised(row.call), row.code);
        EXPECT_EQ(data(t).type, ANN_ORIGIN_NONE);
        EXPECT_EQ(origin(t), (P3{10, 20, 0}));
        EXPECT_EQ(data(third).type, ANN_ORIGIN_VERTICAL_TEXT);
        EXPECT_EQ(origin(third), (P3{30, 60, 0}));
    }
    EXPECT_EQ(raised([&] { ANNOT_ask_origin(line, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    P3 o{};
    EXPECT_EQ(raised([&] { ANNOT_ask_origin(line, o.data()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANNOT_ask_origin(dead, o.data()); }), HOST_ERR_DEAD_TAG);
}

// A tie is undone by undo; a tie whose text or object dies ends and the
// origin stays where it was.
TEST_F(OriginTest, UndoTakesATieBackAndDeathEndsIt) {
    const unsigned int t = note(10, 20), other = note(30, 40), e = right_edge();
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "tie", &st);
    ANN_ORIGIN_align_with_text(t, other, 0, 1, 1);
    ASSERT_EQ(origin(t), (P3{10, 40, 0}));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(data(t).type, ANN_ORIGIN_NONE);
    EXPECT_EQ(origin(t), (P3{10, 20, 0}));

    ANN_ORIGIN_align_with_text(t, other, 0, 1, 1);
    host::objects::destroy(other);
    EXPECT_EQ(data(t).type, ANN_ORIGIN_NONE);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(origin(t), (P3{10, 40, 0}));
    EXPECT_EQ(ANNOT_has_associative_origin(t), 0);
    (void)e;
}

// Saved and opened again: the ties are there and still follow.
TEST_F(OriginTest, SavedAndReopenedTheTiesStillFollow) {
    const unsigned int lead = note(40, 50, "LEAD"), after = note(0, 0, "AFTER"), sits = note(1, 2, "SITS");
    const double offset[2] = {12.5, -3.75};
    ANN_ORIGIN_align_at_an_offset(after, lead, 0, offset, 1);
    ANN_ORIGIN_associate_to_point(sits, right_edge(), top_, 1);
    const P3 sat = origin(sits);
    const std::string file = (std::filesystem::path(::testing::TempDir()) / "origins_saved.prt").string();
    std::filesystem::remove(file);
    const unsigned int again = save_and_reopen(part_, file);
    ASSERT_NE(again, 0u);
    std::filesystem::remove(file);
    part_ = again;
    unsigned int lead2 = 0, after2 = 0, sits2 = 0;
    for (unsigned int t : host::objects::objects_of_part(again)) {
        if (!hd::is_note(t)) continue;
        const std::string text = hd::note_text(t);
        (text == "LEAD" ? lead2 : text == "AFTER" ? after2 : sits2) = t;
    }
    ASSERT_NE(lead2 * after2 * sits2, 0u);
    EXPECT_TRUE(OM_is_subclass(OM_ask_class(lead2), OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME)));
    const ANN_ORIGIN_data_t d = data(after2);
    EXPECT_EQ(d.type, ANN_ORIGIN_OFFSET);
    EXPECT_EQ(d.text, lead2);
    EXPECT_EQ(d.offset[1], -3.75);
    const ANN_ORIGIN_data_t p = data(sits2);
    EXPECT_EQ(p.type, ANN_ORIGIN_POINT);
    EXPECT_EQ(host::objects::require(p.object).type, HOST_TYPE_SOLID);
    EXPECT_EQ(origin(sits2), sat);
    set_origin(lead2, 20, 30);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(origin(after2), (P3{32.5, 26.25, 0}));
}

}  // namespace

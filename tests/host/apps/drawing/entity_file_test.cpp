// The drafting entity file: its states and what each refuses out of order,
// a stream of lines, an arc, arrows, associations and a text written to the
// part as one annotation and read back through the annotation service,
// undo taking it away, the finishing routines, and a folded radius's
// associations and reference geometry.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/views.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;

int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

// A drafting text array of the lines: each a length word and its
// characters, L / 4 + 1 words.
std::vector<int> text_array(const std::vector<std::string>& lines) {
    std::vector<int> words;
    for (const std::string& l : lines) {
        words.push_back(static_cast<int>(l.size()));
        std::vector<int> chars(l.size() / 4 + 1, 0);
        std::memcpy(chars.data(), l.data(), l.size());
        words.insert(words.end(), chars.begin(), chars.end());
    }
    return words;
}

struct LineSeen {
    int id;
    std::array<double, 6> ends;
};
struct ArcSeen {
    int id;
    std::array<double, 3> geometry;
    std::array<double, 2> angles;
};

class EntityFile : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("entity_file.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        const double size[2] = {420, 297}, scale[2] = {1, 1};
        drawing = DWG_create_drawing("SHEET1", 1, size, scale, 1);
        ASSERT_NE(drawing, 0u);
        DWG_retrieve_drawing(drawing);
    }
    // Open, take the entity and initialise: the state every writer starts from.
    void start(int type, int form) {
        drfcom_[0] = type, drfcom_[1] = form;
        ANN_EF_open_entity_file();
        k2619_();
        k2610_();
        ANN_EF_init_entity_file();
    }
    static std::vector<LineSeen> lines_of(unsigned int t) {
        std::vector<LineSeen> out;
        ANN_for_all_elements_of_type(
            t, ANN_LINE_BLOCK,
            [](unsigned int, int, const void* block, int, void* data) {
                const auto* b = static_cast<const ANN_line_block_t*>(block);
                LineSeen s{b->id, {}};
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
    static std::array<double, 3> assoc_point(unsigned int t, int index) {
        std::array<double, 3> p{};
        ANN_ASSOC_ask_point(t, index, p.data());
        return p;
    }
    unsigned int part = 0, drawing = 0;
};

TEST_F(EntityFile, StatesRefuseWhatComesOutOfOrder) {
    const double points[4] = {1, 2, 3, 4};
    // Closed: nothing is written, and no object comes of it.
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(2, points); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(25, 30); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { ANN_EF_init_entity_file(); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { k2619_(); }), HOST_ERR_BAD_ARGUMENT);
    // Open: a second open is refused and leaves it open; writing waits for
    // the initialisation.
    ANN_EF_open_entity_file();
    EXPECT_EQ(ANN_EF_ask_state(), 1);
    EXPECT_EQ(raised([] { ANN_EF_open_entity_file(); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ANN_EF_ask_state(), 1);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(2, points); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { k2532_(); }), HOST_ERR_BAD_ARGUMENT);
    // The entity: drafting objects, dimensions and the section types only.
    drfcom_[0] = 27;
    EXPECT_EQ(raised([] { k2619_(); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { k2610_(); }), HOST_ERR_BAD_ARGUMENT);  // no entity taken
    for (int type : {25, 26, 198}) {
        drfcom_[0] = type;
        EXPECT_EQ(raised([] { k2619_(); }), 0) << type;
    }
    ANN_EF_init_entity_file();
    EXPECT_EQ(ANN_EF_ask_state(), 2);
    EXPECT_EQ(raised([] { ANN_EF_init_entity_file(); }), HOST_ERR_BAD_ARGUMENT);
    ANN_EF_close_entity_file();
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    ANN_EF_close_entity_file();  // closing a closed file does nothing
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    EXPECT_TRUE(ha::annotations_of(part).empty());
}

TEST_F(EntityFile, NoCurrentDrawingIsRefused) {
    host::views::set_current_drawing(0);
    ASSERT_EQ(DWG_ask_current_drawing(), 0u);
    drfcom_[0] = 26, drfcom_[1] = 16;
    ANN_EF_open_entity_file();
    k2619_();
    EXPECT_EQ(raised([] { k2610_(); }), HOST_ERR_BAD_ARGUMENT);
    ANN_EF_close_entity_file();
}

// Records that break their rules are refused and leave the stream as it was.
TEST_F(EntityFile, BadRecordsAreRefused) {
    start(25, 30);
    const double two[4] = {1, 2, 3, 4}, bad[4] = {1, NAN, 3, 4};
    std::vector<double> many(2 * (ANN_EF_LINE_POINTS_MAX + 1), 1.5);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(1, two); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(ANN_EF_LINE_POINTS_MAX + 1, many.data()); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(ANN_EF_LINE_POINTS_MAX, many.data()); }), 0);
    EXPECT_EQ(raised([&] { ANN_EF_write_line_to_ef(2, bad); }), ANN_ERR_BAD_POSITION);
    const double flat[3] = {5, 6, 0}, pairs[2] = {0.2, 1.1};
    EXPECT_EQ(raised([&] { ANN_EF_write_arc_to_ef(flat, 1, pairs); }), HOST_ERR_BAD_ARGUMENT);
    const double arrow[3] = {1, 2, 0.5};
    EXPECT_EQ(raised([&] { ANN_EF_write_arrow_to_ef(7, arrow); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_EF_write_arrow_to_ef(0, arrow); }), HOST_ERR_BAD_ARGUMENT);
    ANN_text_block_format_t format{};
    format.kind = 5;
    const std::vector<int> text = text_array({"NOTE"});
    EXPECT_EQ(raised([&] { ANN_EF_write_text_to_ef(9, &format, static_cast<int>(text.size()), text.data()); }),
              HOST_ERR_BAD_ARGUMENT);
    // A record that claims more words than the array holds.
    EXPECT_EQ(raised([&] { ANN_EF_write_text_to_ef(ANN_EF_TEXT, &format, 1, text.data()); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_EF_write_assoc_to_ef(3, 999999, 0, 0); }), HOST_ERR_DEAD_TAG);
    // The one good line: one object of 99 segments.
    const unsigned int t = ANN_EF_write_ef_to_db(25, 30);
    EXPECT_EQ(ANN_ask_record_count(t, ANN_LINE_BLOCK), ANN_EF_LINE_POINTS_MAX - 1);
    EXPECT_EQ(ANN_ask_record_count(t, ANN_ARC_BLOCK), 0);
    ANN_EF_close_entity_file();
}

TEST_F(EntityFile, StreamBecomesOneAnnotationThatUndoTakesAway) {
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "stream", &st);
    ASSERT_EQ(st, 0);
    const double at[3] = {7, 11, 3};
    unsigned int point = 0;
    ES_create_point(at, &point);

    start(25, 30);
    dimstc_.text_origin[0] = 55, dimstc_.text_origin[1] = 66;
    k2611_();
    ANN_EF_write_assoc_to_ef(3, 0, 0, 0);      // empty: at the file's origin
    ANN_EF_write_assoc_to_ef(6, point, 0, 4);  // on the point
    const double polyline[6] = {10, 20, 40, 20, 40, 35}, line[4] = {-5, 2.5, 15, 8};
    ANN_EF_write_line_to_ef(3, polyline);
    ANN_EF_write_line_to_ef(2, line);
    const double circle[3] = {30, 40, 12.5}, pairs[4] = {0.3, 1.9, 2.4, 3.1};
    ANN_EF_write_arc_to_ef(circle, 2, pairs);
    const double arrow1[3] = {10, 20, 0.7}, arrow2[3] = {40, 35, 3.8};
    ANN_EF_write_arrow_to_ef(2, arrow1);
    ANN_EF_write_arrow_to_ef(5, arrow2);
    ANN_text_block_format_t format{};
    format.kind = 6, format.position[0] = 12.5, format.position[1] = 48, format.char_size = 3.5;
    const std::vector<int> text = text_array({"AB", "CDEFG"});
    ANN_EF_write_text_to_ef(ANN_EF_TEXT, &format, static_cast<int>(text.size()), text.data());
    // A text is written to the part only when finished.
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(25, 30); }), HOST_ERR_BAD_ARGUMENT);
    j2535();
    EXPECT_EQ(raised([] { j2535(); }), HOST_ERR_BAD_ARGUMENT);  // nothing left to finish
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(62, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(ha::annotations_of(part).empty());

    const unsigned int t = ANN_EF_write_ef_to_db(25, 30);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(dimstc_.entity, t);
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(25, 30); }), HOST_ERR_BAD_ARGUMENT);  // once only
    ANN_EF_close_entity_file();
    EXPECT_EQ(ha::annotations_of(part), std::vector<unsigned int>{t});
    const host::objects::Object& o = host::objects::require(t);
    EXPECT_EQ(o.type, 25);
    EXPECT_EQ(o.subtype, 30);

    // Associations.
    ASSERT_EQ(ANN_ASSOC_ask_num_assoc(t), 2);
    EXPECT_EQ(assoc_point(t, 1), (std::array<double, 3>{55, 66, 0}));
    EXPECT_EQ(assoc_point(t, 2), (std::array<double, 3>{7, 11, 3}));
    unsigned int object = 0;
    int type = 0, modifier = 0;
    ANN_ASSOC_ask_data(t, 2, &object, &type, &modifier);
    EXPECT_EQ(object, point);
    EXPECT_EQ(type, 6);
    // Lines: a block per segment, one identifier per line.
    const std::vector<LineSeen> lines = lines_of(t);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, lines[1].id);
    EXPECT_NE(lines[1].id, lines[2].id);
    EXPECT_EQ(lines[0].ends, (std::array<double, 6>{10, 20, 0, 40, 20, 0}));
    EXPECT_EQ(lines[1].ends, (std::array<double, 6>{40, 20, 0, 40, 35, 0}));
    EXPECT_EQ(lines[2].ends, (std::array<double, 6>{-5, 2.5, 0, 15, 8, 0}));
    // Arcs: one circle, two pieces.
    const std::vector<ArcSeen> arcs = arcs_of(t);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].id, arcs[1].id);
    EXPECT_EQ(arcs[0].geometry, (std::array<double, 3>{30, 40, 12.5}));
    EXPECT_EQ(arcs[0].angles, (std::array<double, 2>{0.3, 1.9}));
    EXPECT_EQ(arcs[1].angles, (std::array<double, 2>{2.4, 3.1}));
    // Arrows.
    ASSERT_EQ(ANN_ARROW_ask_num_arrows(t), 2);
    for (int i = 1; i <= 2; ++i) {
        const double* want = i == 1 ? arrow1 : arrow2;
        int ints[ANN_ARROW_INTS];
        double reals[ANN_ARROW_REALS];
        es2644_(&t, &i, ints, reals);
        EXPECT_EQ(ints[0], i == 1 ? 2 : 5);
        EXPECT_EQ(reals[0], want[0]);
        EXPECT_EQ(reals[1], want[1]);
        EXPECT_EQ(reals[2], want[2]);
    }
    // The text, through the text annotations.
    const ha::TextAnnotationView v = ha::text_annotation(t);
    ASSERT_TRUE(v.found);
    ASSERT_EQ(v.blocks.size(), 1u);
    EXPECT_EQ(v.blocks[0].kind, 6);
    EXPECT_EQ(v.blocks[0].lines, (std::vector<std::string>{"AB", "CDEFG"}));
    EXPECT_EQ(v.blocks[0].lengths, (std::vector<int>{2, 5}));
    EXPECT_EQ(v.blocks[0].format.position[0], 12.5);
    EXPECT_EQ(v.blocks[0].format.char_size, 3.5);

    // Undo takes the object away with the point made before it.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(t));
    EXPECT_TRUE(ha::annotations_of(part).empty());
}

// A refused write leaves nothing in the part: neither the object nor its
// texts; the file stays unwritten.
TEST_F(EntityFile, RefusedWriteLeavesNoObject) {
    const std::size_t blocks = host::control::live_blocks();
    start(25, 30);
    const double line[4] = {1, 2, 3, 4};
    ANN_EF_write_line_to_ef(2, line);
    ANN_text_block_format_t format{};
    format.kind = 7;
    const std::vector<int> text = text_array({"X1", "Y22"});
    ANN_EF_write_text_to_ef(ANN_EF_TEXT, &format, static_cast<int>(text.size()), text.data());
    // The text is not finished yet; then a type the service does not keep.
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(25, 30); }), HOST_ERR_BAD_ARGUMENT);
    j2535();
    EXPECT_EQ(raised([] { ANN_EF_write_ef_to_db(198, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(ha::annotations_of(part).empty());
    EXPECT_EQ(host::control::live_blocks(), blocks);
    // The same file is written once the fault has gone.
    const unsigned int t = ANN_EF_write_ef_to_db(25, 30);
    ANN_EF_close_entity_file();
    EXPECT_EQ(ha::annotations_of(part), std::vector<unsigned int>{t});
    EXPECT_EQ(ha::text_annotation(t).blocks.size(), 1u);
}

// k2532_ closes the stream, k2528_ reads it back kind by kind and k25r3_
// marks the closing record with the text origin; k261g_ writes the
// dimension's texts in the lettering that was set, k2696 names the part.
TEST_F(EntityFile, FinishingRoutines) {
    const unsigned int other = host::parts::create("other.prt");
    host::parts::set_work_part(part);
    start(25, 31);
    const double line[4] = {1, 2, 3, 4}, circle[3] = {8, 9, 2.5}, pairs[2] = {0.5, 2};
    ANN_EF_write_line_to_ef(2, line);
    ANN_EF_write_arc_to_ef(circle, 1, pairs);
    k2532_();
    k2532_();  // a second finish adds no second closing record
    int kind = 0;
    std::vector<int> kinds;
    const int four = 4, two = 2;
    EXPECT_EQ(raised([&] { k25r3_(&four, &two); }), HOST_ERR_BAD_ARGUMENT);  // nothing read yet
    for (k2528_(&kind); kind != -1; k2528_(&kind)) {
        kinds.push_back(kind);
        if (kind == ANN_EF_LINE) EXPECT_EQ(raised([&] { k25r3_(&four, &two); }), HOST_ERR_BAD_ARGUMENT);
        if (kind == ANN_EF_CLOSING) {
            dimstc_.text_origin[0] = 140, dimstc_.text_origin[1] = 95.5;
            k25r3_(&four, &two);
        }
    }
    EXPECT_EQ(kinds, (std::vector<int>{ANN_EF_LINE, ANN_EF_ARC, ANN_EF_CLOSING}));
    k2528_(&kind);
    EXPECT_EQ(kind, -1);

    ANN_template_t lettering{};
    ANN_TMP_ask_current_temp_data(&lettering);
    lettering.char_size = 4.25, lettering.font = 2;
    ANN_TMP_set_app_text_types(&lettering);
    const std::vector<int> main_text = text_array({"R250"}), appended = text_array({"TYP", "2X"});
    std::vector<int> main_array{static_cast<int>(main_text.size())}, app2_array{static_cast<int>(appended.size())};
    main_array.insert(main_array.end(), main_text.begin(), main_text.end());
    app2_array.insert(app2_array.end(), appended.begin(), appended.end());
    k261g_(main_array.data(), nullptr, app2_array.data(), main_array.data() + 1, nullptr, app2_array.data() + 1);
    k2696(&other);
    const unsigned int t = ANN_EF_write_ef_to_db(25, 31);
    ANN_EF_close_entity_file();
    EXPECT_EQ(host::objects::require(t).part, other);
    EXPECT_TRUE(ha::annotations_of(part).empty());
    const ha::TextAnnotationView v = ha::text_annotation(t);
    ASSERT_EQ(v.blocks.size(), 2u);
    EXPECT_EQ(v.blocks[0].kind, ANN_EF_MAIN_TEXT);
    EXPECT_EQ(v.blocks[0].lines, (std::vector<std::string>{"R250"}));
    EXPECT_EQ(v.blocks[1].kind, ANN_EF_MAIN_TEXT + 2);
    EXPECT_EQ(v.blocks[1].lines, (std::vector<std::string>{"TYP", "2X"}));
    for (const ha::TextBlockView& b : v.blocks) {
        EXPECT_EQ(b.format.char_size, 4.25);
        EXPECT_EQ(b.format.font, 2);
        // The texts sit at the origin k25r3_ took.
        EXPECT_EQ(b.format.position[0], 140);
        EXPECT_EQ(b.format.position[1], 95.5);
    }
}

// A folded radius on an arc of radius 12.5 about (30, 40) from 0.4 to 2.2
// radians, its first object a point at (-60, 95).
TEST_F(EntityFile, FoldedRadiusAssociationsAndReferenceGeometry) {
    const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, data[6] = {0.4, 2.2, 30, 40, 0, 12.5}, at[3] = {-60, 95, 0};
    unsigned int matrix = 0, arc = 0, point = 0;
    ES_create_matrix_in_part(part, flat, 3, &matrix);
    ES_create_arc(data, matrix, &arc);
    ES_create_point(at, &point);
    struct Case {
        int kind, value;
        double angle;  // of the arc's point taken
        int modifier;
    };
    const Case cases[] = {{1, 100, 2.2, 100}, {1, 0, 0.4, 0}, {9, 2, 2.2, 100}, {9, 1, 0.4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.value);
        dimstc_ = DIM_construction_t{};
        dimstc_.objects[0] = point, dimstc_.objects[1] = arc;
        // A kind-9 first object is a drafting object placed by its first
        // association: one on the point.
        if (c.kind == 9) {
            ha::AnnotationSpec s;
            s.subtype = 18;
            s.assocs.push_back({point, 0, 6});
            dimstc_.objects[0] = ha::build(s);
        }
        start(26, 16);
        DIM_FRAD_update_assoc_and_ref_points(c.kind, c.value);
        EXPECT_NEAR(dimstc_.reference[0], -60, 1e-9);
        EXPECT_NEAR(dimstc_.reference[1], 95, 1e-9);
        EXPECT_NEAR(dimstc_.line[0], 30, 1e-9);
        EXPECT_NEAR(dimstc_.line[1], 40, 1e-9);
        EXPECT_NEAR(dimstc_.line[3], 30 + 12.5 * std::cos(c.angle), 1e-9);
        EXPECT_NEAR(dimstc_.line[4], 40 + 12.5 * std::sin(c.angle), 1e-9);
        const unsigned int t = ANN_EF_write_ef_to_db(26, 16);
        ANN_EF_close_entity_file();
        ASSERT_EQ(ANN_ASSOC_ask_num_assoc(t), 3);
        unsigned int object = 0;
        int type = 0, modifier = 0;
        ANN_ASSOC_ask_data(t, 2, &object, &type, &modifier);
        EXPECT_EQ(object, arc);
        EXPECT_EQ(type, 8);
        ANN_ASSOC_ask_data(t, 3, &object, &type, &modifier);
        EXPECT_EQ(type, 10);
        EXPECT_EQ(modifier, c.modifier);
        EXPECT_NEAR(assoc_point(t, 3)[0], dimstc_.line[3], 1e-9);
    }
    // A straight second object gives no centre: refused, nothing written.
    const double ends[6] = {0, 0, 0, 10, 5, 0};
    unsigned int straight = 0;
    ES_create_line_in_part(0, ends, &straight);
    dimstc_.objects[0] = point, dimstc_.objects[1] = straight;
    start(26, 16);
    EXPECT_EQ(raised([] { DIM_FRAD_update_assoc_and_ref_points(1, 0); }), HOST_ERR_BAD_ARGUMENT);
    dimstc_.objects[1] = 0;
    EXPECT_EQ(raised([] { DIM_FRAD_update_assoc_and_ref_points(1, 0); }), HOST_ERR_DEAD_TAG);
    ANN_EF_close_entity_file();
}

}  // namespace

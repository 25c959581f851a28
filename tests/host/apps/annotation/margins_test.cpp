// Margins on the holed block's top view (scale 0.5): their ends mapped
// back into model space and their offset, a cylindrical dimension from a
// margin, condemned points, the display copy, the drafting flag word of
// each part, the association edits (sequence numbers keep arrows and
// blocks on their association), the dimension's integer parameters and the
// transfer of an annotation from a model view to the drawing.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/margins.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/numeric/acom.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
namespace pf = host::part_file;

// The part encoded, the host reset and the part read back from the bytes
// (0 when that fails).
unsigned int reopened(unsigned int part) {
    const std::string bytes = pf::encode(part, nullptr, true);
    host::control::reset();
    pf::Image image;
    if (pf::decode(bytes, image) != 0) return 0;
    int code = 0;
    return pf::apply(image, "again.prt", &code);
}

using host::control::raised_code;
using P3 = std::array<double, 3>;

P3 mapped(unsigned int view, const P3& model) {
    P3 out{};
    ANN_map_point(view, 0, model.data(), out.data());
    return out;
}

void expect_near(const P3& got, const P3& want, const char* what) {
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " [" << k << "]";
}

class MarginTest : public HoledBlockSheetTest {
protected:
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        front_top_ = edge({0, 0, 20}, {100, 0, 20});
        rim_ = circular_edge_at(body_, 20);
        ASSERT_NE(front_top_ * rim_, 0u);
        double s[3], f[3];
        host::kernel::edge_ends_of(front_top_, s, f);
        const int first = std::hypot(s[0], s[1], s[2] - 20) < 1e-6 ? 1 : 2;
        ASSERT_EQ(drf_Ordinate_CreateOrigin(front_top_, 0, 1, first, top_, 1, 0, 1, &origin_), 0);
        margin_ = margin(-15);
    }
    unsigned int margin(double offset, int direction = 0) {
        unsigned int t = 0;
        EXPECT_EQ(drf_Ordinate_CreateMargin(direction, 1, origin_, 0, offset, 70, 0, 0, &t), 0);
        return t;
    }
    std::array<double, 6> line_of(unsigned int m) const { return ha::ordinate(m).line; }
    // A cylindrical dimension from the margin's first end to the hole's
    // centre, or the other way round.
    unsigned int cylindrical(bool margin_first, unsigned int m = 0) {
        ANN_assoc_object_t a{}, b{};
        ANN_ASSOC_init_assoc_object(&a);
        a.object = m ? m : margin_, a.view = top_, a.type = 6, a.modifier = 0;
        ANN_ASSOC_init_assoc_object(&b);
        b.object = rim_, b.view = top_, b.type = 8;
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = 160, ann.origin[1] = 230;
        unsigned int t = 0;
        EXPECT_EQ(margin_first ? DIM_CYL_create_dimension(&a, &b, &dim, &ann, &t)
                               : DIM_CYL_create_dimension(&b, &a, &dim, &ann, &t),
                  0);
        return t;
    }
    P3 assoc_point(unsigned int annotation, int index) const {
        P3 p{};
        ANN_ASSOC_ask_point(annotation, index, p.data());
        return p;
    }
    P3 hole_on_drawing() const { return mapped(top_, {50, 25, 20}); }
    unsigned int point(const P3& p) const {
        unsigned int t = 0;
        ES_create_point(p.data(), &t);
        return t;
    }
    unsigned int front_top_ = 0, rim_ = 0, origin_ = 0, margin_ = 0;
};

// es2901_ answers model points that the view shows on the margin's ends;
// es2902_ its offset.
TEST_F(MarginTest, EndsMapBackOntoTheMargin) {
    const unsigned int m = margin(-22.5, 1);
    for (unsigned int t : {margin_, m}) {
        double ends[6] = {};
        es2901_(&t, ends);
        const std::array<double, 6> line = line_of(t);
        expect_near(mapped(top_, {ends[0], ends[1], ends[2]}), {line[0], line[1], 0}, "first end");
        expect_near(mapped(top_, {ends[3], ends[4], ends[5]}), {line[3], line[4], 0}, "second end");
        // On the plane through the origin's point (the block's top).
        EXPECT_NEAR(ends[2], 20, 1e-9);
        EXPECT_NEAR(ends[5], 20, 1e-9);
    }
    double offset = 0;
    es2902_(&m, &offset);
    EXPECT_DOUBLE_EQ(offset, -22.5);
    for (unsigned int bad : {origin_, rim_}) {
        EXPECT_EQ(raised_code([&] { es2902_(&bad, &offset); }), HOST_ERR_WRONG_CLASS);
        double ends[6];
        EXPECT_EQ(raised_code([&] { es2901_(&bad, ends); }), HOST_ERR_WRONG_CLASS);
    }
    const unsigned int none = 0;
    EXPECT_EQ(raised_code([&] { es2902_(&none, &offset); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised_code([&] { es2902_(&m, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The dimension service measures a cylindrical dimension whose first
// association is a margin: from the margin's first end on the drawing to
// the hole's centre, over the view's scale.
TEST_F(MarginTest, ACylindricalDimensionMeasuresFromTheMargin) {
    EXPECT_EQ(ANN_is_valid_object(margin_, 0, HOST_TYPE_DIMENSION, DIM_SUBTYPE_CYLINDRICAL, 1), 1);
    EXPECT_EQ(ANN_is_valid_object(margin_, 0, HOST_TYPE_DIMENSION, DIM_SUBTYPE_PERPENDICULAR, 2), 1);
    EXPECT_EQ(ANN_is_valid_object(margin_, 0, HOST_TYPE_DIMENSION, DIM_SUBTYPE_PARALLEL, 1), 0);
    const unsigned int d = cylindrical(true);
    const std::array<double, 6> line = line_of(margin_);
    expect_near(assoc_point(d, 1), {line[0], line[1], 0}, "the margin's end");
    const P3 hole = hole_on_drawing();
    EXPECT_NEAR(ha::dimension(d).value, std::hypot(hole[0] - line[0], hole[1] - line[1]) / 0.5, 1e-9);
    EXPECT_FALSE(ha::dimension(d).lost);
}

// A condemned point goes at the next update when nothing associates it;
// one that a note stands on stays.
TEST_F(MarginTest, CondemnedPointsGoAtTheUpdateWhenUnused) {
    double ends[6];
    es2901_(&margin_, ends);
    unsigned int unused = 0, used = 0;
    ES_create_point_condemned(ends, &unused);
    ES_create_point_condemned(ends + 3, &used);
    EXPECT_EQ(host::objects::require(used).type, HOST_TYPE_POINT);
    EXPECT_EQ(ES_is_blanked(used), 1);
    double at[3];
    ES_ask_coordinates_of_point(used, at);
    EXPECT_DOUBLE_EQ(at[0], ends[3]);
    ha::AnnotationSpec note;
    note.views = {top_};
    note.assocs = {{used, top_, 6, 0, 0, {0, 0, 0}}};
    const unsigned int n = ha::build(note);
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(used), 1);
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(unused), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_FALSE(host::objects::is_alive(unused));
    EXPECT_TRUE(host::objects::is_alive(used));
    // Once its note is gone it goes at the next update.
    host::objects::destroy(n);
    ASSERT_EQ(update(), 0);
    EXPECT_FALSE(host::objects::is_alive(used));

    const double bad[3] = {1, std::numeric_limits<double>::quiet_NaN(), 0};
    unsigned int t = 77;
    EXPECT_EQ(raised_code([&] { ES_create_point_condemned(bad, &t); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(t, 77u);
    EXPECT_EQ(raised_code([&] { ES_create_point_condemned(ends, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(MarginTest, DisplayIsCopied) {
    host::entity::Attrs& a = host::entity::attrs(margin_);
    a.color = 186, a.font = 4, a.width = 2, a.layer = 37;
    const unsigned int p = point({1, 2, 3});
    host::entity::attrs(p).blanked = true;
    es0030_(&margin_, &p);
    EXPECT_EQ(ES_ask_entity_color(p), 186);
    EXPECT_EQ(ES_ask_line_font(p), 4);
    EXPECT_EQ(ES_ask_line_width(p), 2);
    EXPECT_EQ(ES_ask_entity_layer(p), 37);
    EXPECT_EQ(ES_is_blanked(p), 1);  // the blank status is not display
    const unsigned int none = 0;
    EXPECT_EQ(raised_code([&] { es0030_(&margin_, &none); }), HOST_ERR_DEAD_TAG);
}

// The flag word is each part's, mirrored in acom_ for the work part, and
// saved with the part.
TEST_F(MarginTest, TheFlagWordFollowsTheWorkPartAndIsSaved) {
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], 0);
    acom_[MARGIN_ACOM_FLAGS_WORD] |= MARGIN_FLAG_CONVERTED;
    const unsigned int other = host::parts::create("other.prt");
    host::parts::set_work_part(other);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], 0);
    acom_[MARGIN_ACOM_FLAGS_WORD] = 8;
    host::parts::set_work_part(part_);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], MARGIN_FLAG_CONVERTED);
    host::parts::set_work_part(other);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], 8);
    host::parts::set_work_part(part_);

    const std::string bytes = pf::encode(part_, nullptr, true);
    host::control::reset();
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], 0);
    pf::Image image;
    ASSERT_EQ(pf::decode(bytes, image), 0);
    int code = 0;
    const unsigned int again = pf::apply(image, "again.prt", &code);
    ASSERT_NE(again, 0u) << code;
    host::parts::set_work_part(again);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], MARGIN_FLAG_CONVERTED);
}

// A roll-back brings the work part's word back into acom_.
TEST_F(MarginTest, UndoTakesTheFlagWordBack) {
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "flags", &st);
    acom_[MARGIN_ACOM_FLAGS_WORD] = MARGIN_FLAG_CONVERTED;
    ASSERT_EQ(update(), 0);  // taken into the part
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(acom_[MARGIN_ACOM_FLAGS_WORD], 0);
}

// The association edits of the margin conversion as a story on a note
// whose line block runs from association 1 to 2 and whose arrow sits on 1:
// the first association moved to the end keeps its sequence number, so the
// blocks stay on its point; replacing the new first one moves what sits on
// it.
TEST_F(MarginTest, AssociationEditsKeepBlocksOnTheirAssociation) {
    const unsigned int a = point({10, 30, 20}), b = point({80, 5, 20});
    ha::AnnotationSpec spec;
    spec.views = {top_};
    spec.assocs = {{a, top_, 6, 0, 0, {0, 0, 0}}, {b, top_, 6, 0, 0, {0, 0, 0}}};
    ha::LineSpec line;
    line.from = 1, line.to = 2;
    spec.lines = {line};
    ha::ArrowSpec arrow;
    arrow.on = 1;
    spec.arrows = {arrow};
    const unsigned int n = ha::build(spec);
    const P3 pa = mapped(top_, {10, 30, 20}), pb = mapped(top_, {80, 5, 20});
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(a), 1);
    unsigned int found = 0;
    ANN_ASSOC_ask_ann_obj(a, 1, &found);
    EXPECT_EQ(found, n);
    ANN_ASSOC_ask_ann_obj(a, 2, &found);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 1), 1);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 2), 2);

    // Move the first association to the end.
    ANN_assoc_object_t first{};
    ANN_ASSOC_ask_assoc_object(n, 1, &first);
    EXPECT_EQ(first.object, a);
    EXPECT_EQ(first.view, top_);
    EXPECT_EQ(first.type, 6);
    const int added = ANN_ASSOC_add_assoc_obj(n, &first);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 3), 3);
    ANN_ASSOC_set_seqnum(n, 3, 1);
    ANN_ASSOC_delete_assoc(n, 1);
    ASSERT_EQ(ANN_ASSOC_ask_num_assoc(n), 2);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 1), 2);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 2), 1);
    expect_near(assoc_point(n, 2), pa, "a, now second");

    // Replace the new first (b) by the margin: the line's second end
    // follows the margin's first end; the arrow and the line's first end
    // stay on a.
    ANN_ASSOC_replace_assoc_obj(n, 1, margin_);
    const std::array<double, 6> m = line_of(margin_);
    expect_near(assoc_point(n, 1), {m[0], m[1], 0}, "the margin's end");
    int ints[ANN_ARROW_INTS];
    double reals[ANN_ARROW_REALS];
    const int one = 1;
    es2644_(&n, &one, ints, reals);
    expect_near({reals[0], reals[1], 0}, pa, "the arrow");
    struct Ends {
        std::array<double, 6> e{};
    } ends;
    ANN_for_all_elements_of_type(
        n, ANN_LINE_BLOCK,
        [](unsigned int, int, const void* block, int, void* data) {
            const auto* l = static_cast<const ANN_line_block_t*>(block);
            std::copy(l->ends, l->ends + 6, static_cast<Ends*>(data)->e.begin());
        },
        &ends);
    expect_near({ends.e[0], ends.e[1], 0}, pa, "the line's first end");
    expect_near({ends.e[3], ends.e[4], 0}, {m[0], m[1], 0}, "the line's second end");
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(margin_), 1);
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(b), 0);
    (void)pb;

    // Refusals change nothing.
    const unsigned int text = ha::build(ha::AnnotationSpec{});
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_replace_assoc_obj(n, 1, text); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_replace_assoc_obj(n, 3, a); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_set_seqnum(n, 1, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_ask_seqnum(n, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_ask_ann_obj(a, 0, &found); }), HOST_ERR_BAD_ARGUMENT);
    ANN_assoc_object_t nan = first;
    nan.position[1] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_add_assoc_obj(n, &nan); }), ANN_ERR_BAD_POSITION);
    ANN_ASSOC_delete_assoc(n, 1);
    EXPECT_EQ(raised_code([&] { ANN_ASSOC_delete_assoc(n, 1); }), HOST_ERR_BAD_ARGUMENT);
    ASSERT_EQ(ANN_ASSOC_ask_num_assoc(n), 1);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(n, 1), 1);
    // The line's end on the deleted association stays where it was.
    ANN_for_all_elements_of_type(
        n, ANN_LINE_BLOCK,
        [](unsigned int, int, const void* block, int, void* data) {
            const auto* l = static_cast<const ANN_line_block_t*>(block);
            std::copy(l->ends, l->ends + 6, static_cast<Ends*>(data)->e.begin());
        },
        &ends);
    expect_near({ends.e[3], ends.e[4], 0}, {m[0], m[1], 0}, "the line's second end, on none");
}

// Sequence numbers are saved with the annotation.
TEST_F(MarginTest, SequenceNumbersAreSaved) {
    const unsigned int a = point({10, 30, 20});
    ha::AnnotationSpec spec;
    spec.views = {top_};
    spec.assocs = {{a, top_, 6, 0, 0, {0, 0, 0}}, {0, 0, 1, 0, 0, {4, 5, 0}}};
    ha::ArrowSpec arrow;
    arrow.on = 2;
    spec.arrows = {arrow};
    const unsigned int n = ha::build(spec);
    ANN_ASSOC_set_seqnum(n, 1, 2);
    ANN_ASSOC_set_seqnum(n, 2, 7);
    const unsigned int again = reopened(part_);
    ASSERT_NE(again, 0u);
    unsigned int note = 0;
    for (unsigned int t : host::objects::objects_of_part(again))
        if (host::objects::require(t).type == HOST_TYPE_NOTE) note = t;
    ASSERT_NE(note, 0u);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(note, 1), 2);
    EXPECT_EQ(ANN_ASSOC_ask_seqnum(note, 2), 7);
    // The arrow sits on sequence number 2: the point's association now.
    int ints[ANN_ARROW_INTS];
    double reals[ANN_ARROW_REALS];
    const int one = 1;
    es2644_(&note, &one, ints, reals);
    P3 p{};
    ANN_ASSOC_ask_point(note, 1, p.data());
    expect_near({reals[0], reals[1], 0}, p, "the arrow");
}

// The margin's dimension pointed elsewhere: its integer parameters, the
// first association replaced (the dimension measures from the new object).
TEST_F(MarginTest, DimensionParametersAreKeptUndoneAndSaved) {
    const unsigned int d = cylindrical(true);
    int ints[DIM_PARM_INTS];
    es2670_(&d, ints);
    for (int v : ints) EXPECT_EQ(v, 0);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "parms", &st);
    ints[DIM_PARM_CENTERLINE] = 1, ints[0] = -7, ints[DIM_PARM_INTS - 1] = 41;
    es2570_(&d, ints);
    int back[DIM_PARM_INTS] = {};
    es2670_(&d, back);
    EXPECT_EQ(back[DIM_PARM_CENTERLINE], 1);
    EXPECT_EQ(back[0], -7);
    EXPECT_EQ(back[DIM_PARM_INTS - 1], 41);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    es2670_(&d, back);
    EXPECT_EQ(back[DIM_PARM_CENTERLINE], 0);
    es2570_(&d, ints);

    // The margin replaced by a second one: measured from its end now.
    const unsigned int lower = margin(-40);
    ANN_ASSOC_replace_assoc_obj(d, 1, lower);
    const std::array<double, 6> line = line_of(lower);
    const P3 hole = hole_on_drawing();
    EXPECT_NEAR(ha::dimension(d).value, std::hypot(hole[0] - line[0], hole[1] - line[1]) / 0.5, 1e-9);
    host::objects::destroy(margin_);
    EXPECT_FALSE(ha::dimension(d).lost);

    const unsigned int again = reopened(part_);
    ASSERT_NE(again, 0u);
    unsigned int dim = 0;
    for (unsigned int t : host::objects::objects_of_part(again))
        if (host::objects::require(t).type == HOST_TYPE_DIMENSION &&
            host::objects::require(t).subtype == DIM_SUBTYPE_CYLINDRICAL)
            dim = t;
    ASSERT_NE(dim, 0u);
    es2670_(&dim, back);
    EXPECT_EQ(back[DIM_PARM_CENTERLINE], 1);
    EXPECT_EQ(back[DIM_PARM_INTS - 1], 41);

    // Only the dimension service's dimensions have them.
    unsigned int origin = 0;
    for (unsigned int t : host::objects::objects_of_part(again))
        if (const ha::OrdinateView v = ha::ordinate(t); v.found && v.kind == 1) origin = t;
    EXPECT_EQ(raised_code([&] { es2670_(&origin, back); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { es2570_(&dim, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// A margin converted as the drafting interface does it: condemned points
// at its ends, an offset cylindrical centerline through their drafting
// points, the dimension pointed at the centerline and the margin deleted.
// The dimension measures from the centerline's first end; the points stay
// at updates while the centerline holds them.
TEST_F(MarginTest, AMarginsDimensionIsPointedAtTheCenterline) {
    const unsigned int d = cylindrical(true);
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(margin_), 1);
    unsigned int found = 0;
    ANN_ASSOC_ask_ann_obj(margin_, 1, &found);
    EXPECT_EQ(found, d);
    double ends[6], offset = 0;
    es2901_(&margin_, ends);
    es2902_(&margin_, &offset);
    unsigned int pts[2] = {0, 0}, drf[2] = {0, 0};
    const int point_mode = K25DPT_POINT;
    for (int e = 0; e < 2; ++e) {
        ES_create_point_condemned(ends + 3 * e, &pts[e]);
        k25dpt_(&pts[e], &point_mode, &drf[e]);
        ASSERT_NE(drf[e], 0u);
    }
    const unsigned int views[2] = {top_, top_};
    const double position[3] = {0, 0, 0};
    ANN_EF_open_entity_file();
    drfcom_[0] = HOST_TYPE_NOTE, drfcom_[1] = CLINE_OFFSET_CYL;
    k2619_();
    ANN_EF_init_entity_file();
    int kind = CLINE_OFFSET_CYL;
    ANN_CLINE_create_offset_cyl_or_sym_cline(&kind, drf, views, 1, position, std::abs(offset));
    const unsigned int cline = ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, kind);
    ANN_EF_close_entity_file();
    const host::centerlines::CenterlineView cv = host::centerlines::centerline(cline);
    ASSERT_TRUE(cv.found);
    ASSERT_FALSE(cv.lines.empty());

    int ints[DIM_PARM_INTS];
    es2670_(&d, ints);
    ints[DIM_PARM_CENTERLINE] = 1;
    es2570_(&d, ints);
    ANN_ASSOC_replace_assoc_obj(d, 1, cline);
    host::objects::destroy(margin_);
    const std::array<double, 6>& l = cv.lines[0];
    expect_near(assoc_point(d, 1), {l[0], l[1], 0}, "the centerline's first end");
    const P3 hole = hole_on_drawing();
    EXPECT_NEAR(ha::dimension(d).value, std::hypot(hole[0] - l[0], hole[1] - l[1]) / 0.5, 1e-9);
    EXPECT_FALSE(ha::dimension(d).lost);
    EXPECT_EQ(ANN_ASSOC_ask_num_ann_obj(cline), 1);
    ASSERT_EQ(update(), 0);
    EXPECT_TRUE(host::objects::is_alive(pts[0]));
    EXPECT_TRUE(host::objects::is_alive(pts[1]));
    // The centre of the centerline answers type 8.
    ANN_assoc_object_t centre{};
    ANN_ASSOC_init_assoc_object(&centre);
    centre.object = cline, centre.view = top_, centre.type = 8;
    const int i = ANN_ASSOC_add_assoc_obj(d, &centre);
    expect_near(assoc_point(d, i), cv.centre, "the centerline's centre");
}

// A note of the model view moved onto the drawing: shown in the member view
// alone, its origin and points mapped there, its association kept.
TEST_F(MarginTest, ANoteOfAModelViewIsTransferredToTheDrawing) {
    const unsigned int model_view = VIEW_ask_tag_of_view_name(part_, "TOP");
    const unsigned int p = point({30, 40, 20});
    ha::AnnotationSpec spec;
    spec.origin = {12, 34, 20};
    spec.views = {model_view};
    spec.assocs = {{p, model_view, 6, 0, 0, {0, 0, 0}}};
    const unsigned int n = ha::build(spec);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "transfer", &st);

    // Refusals first: nothing changes.
    const unsigned int line_obj = front_top_;
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, top_, drawing_, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(line_obj, top_, drawing_, 0); }),
              HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, model_view, drawing_, 0); }),
              HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, top_, part_, 0); }), HOST_ERR_WRONG_CLASS);
    const double size[2] = {297, 210}, scale[2] = {1, 1};
    const unsigned int other = DWG_create_drawing("SHEET2", 1, size, scale, 1);
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, top_, other, 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, top_, 0, 0); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(ha::views_of_annotation(n), std::vector<unsigned int>{model_view});

    ANN_transfer_annotation_to_drawing(n, top_, drawing_, 0);
    EXPECT_EQ(ha::views_of_annotation(n), std::vector<unsigned int>{top_});
    std::array<double, 3> origin{};
    ASSERT_TRUE(ha::origin_of(n, origin));
    expect_near(origin, mapped(top_, {12, 34, 20}), "the origin");
    ANN_assoc_object_t s{};
    ANN_ASSOC_ask_assoc_object(n, 1, &s);
    EXPECT_EQ(s.object, p);
    EXPECT_EQ(s.view, top_);
    EXPECT_EQ(s.type, 6);
    expect_near(assoc_point(n, 1), mapped(top_, {30, 40, 20}), "the point");
    // On a drawing now: not again.
    EXPECT_EQ(raised_code([&] { ANN_transfer_annotation_to_drawing(n, front_, drawing_, 0); }), HOST_ERR_BAD_ARGUMENT);

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ha::views_of_annotation(n), std::vector<unsigned int>{model_view});
    ASSERT_TRUE(ha::origin_of(n, origin));
    EXPECT_DOUBLE_EQ(origin[0], 12);
}

}  // namespace

// Reading dimensions back on the holed block's drawing (the front view at
// (100, 120), scale 0.5, shows the block's bottom edge from (75, 115) to
// (125, 115)): a dimension's texts, lines, arcs and arrows, a folded
// radius's fold, an ordinate origin, the dogleg of radial dimensions; the
// records released whole, and nothing handed out or kept when a call
// fails.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_readback.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/ordinate.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
using P3 = std::array<double, 3>;

constexpr double kOrigin[3] = {150, 140, 0};

class DrfDimInquiryTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        bottom_ = edge_between({0, 0, 0}, {100, 0, 0});
        ASSERT_NE(bottom_, NULL_TAG);
    }
    // The bottom edge's end at x (0 or 100).
    annotation_assoc end_of_bottom(double x) const {
        double e[6];
        em20_(&bottom_, e);
        return {bottom_, front, 1, std::abs(e[0] - x) < 1e-6 ? 1 : 2, NULL_TAG, {0, 0}};
    }
    tag horizontal() {
        const annotation_assoc a = end_of_bottom(0), b = end_of_bottom(100);
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &no_text_, kOrigin, &d), 0);
        return d;
    }
    tag cylindrical() {
        const annotation_assoc a = end_of_bottom(0), b = end_of_bottom(100);
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_cylindrical_dim(&a, &b, &no_text_, kOrigin, &d), 0);
        return d;
    }
    // The minor angle between model lines at 20 and 55 degrees from
    // (10, 10, 20) in the top face's plane.
    tag angular() {
        auto line_at = [](double degrees) {
            const double r = degrees * std::numbers::pi / 180;
            line_data l{{10, 10, 20}, {10 + 30 * std::cos(r), 10 + 30 * std::sin(r), 20}};
            tag t = NULL_TAG;
            EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
            double e[6];
            em20_(&t, e);
            return annotation_assoc{t, NULL_TAG, 1, std::abs(e[0] - 10) < 1e-6 ? 1 : 2, NULL_TAG, {0, 0}};
        };
        annotation_assoc a = line_at(20), b = line_at(55);
        a.object_view = b.object_view = top;
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_angular_dim(1, &a, &b, &no_text_, kOrigin, &d), 0);
        return d;
    }
    tag folded_radius(double angle, const double fold[3]) {
        const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}}, b{rim(), top, 2, 0, NULL_TAG, {0, 0}};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_foldedradius_dim(&a, &b, fold, angle, &no_text_, kOrigin, &d), 0);
        return d;
    }
    tag ordinate_origin(int display, int named, int kind) {
        tag o = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_ordinate_origin(rim(), 2, 0, top, display, named, kind, &o), 0);
        return o;
    }
    static tag note() {
        const char* lines[1] = {"NOTE"};
        const double at[3] = {40, 60, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, lines, at, 0, &t), 0);
        return t;
    }
    static tag line() {
        line_data l{{0, 0, 0}, {30, 40, 0}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    // A dimension of the subtype as the drafting entity file writes one:
    // an arc block and, for a dogleg, a broken dimension line through the
    // points.
    static tag built(int subtype, const std::vector<P3>& run = {}) {
        ha::AnnotationSpec s;
        s.type = HOST_TYPE_DIMENSION, s.subtype = subtype;
        ha::ArcSpec arc;
        arc.geometry = {60, 70, 12};
        arc.angles = {0.25, 1.75};
        s.arcs.push_back(arc);
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            ha::LineSpec l;
            l.id = 3;
            l.ends = {run[i][0], run[i][1], 0, run[i + 1][0], run[i + 1][1], 0};
            s.lines.push_back(l);
        }
        return ha::build(s);
    }

    tag bottom_ = NULL_TAG;
    dimension_text no_text_{nullptr, 0, nullptr};
};

// The holed block's horizontal dimension: subtype, text origin, the text
// "100", its two extension lines and dimension line on the sheet, no arc,
// an arrow at each end of the dimension line; freed whole.
TEST_F(DrfDimInquiryTest, HorizontalDimensionReadsItsTextLinesAndArrows) {
    const tag d = horizontal();
    const std::size_t blocks = hc::live_blocks();
    int subtype = -1;
    double origin[3] = {-1, -1, -1};
    dimension_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_dim_info(d, &subtype, origin, &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(subtype, 1);
    EXPECT_EQ((P3{origin[0], origin[1], origin[2]}), (P3{150, 140, 0}));

    ASSERT_GE(info->num_text, 1);
    ASSERT_GE(info->text_info[0].num_lines, 1);
    EXPECT_STREQ(info->text_info[0].lines[0].full_text, "100");

    // One run of three line blocks: the extension lines from the feet on
    // the dimension line down to the points, then the dimension line.
    ASSERT_EQ(info->num_lines, 3);
    const drf_line_subentity* lines = info->dim_line_info->line_subentities;
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(lines[0].points, nullptr);
    const std::array<std::array<double, 6>, 3> expected{
        {{75, 140, 0, 75, 115, 0}, {125, 140, 0, 125, 115, 0}, {75, 140, 0, 125, 140, 0}}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].position, i + 1);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(lines[0].points[i][k], expected[i][k], 1e-9) << i << " " << k;
    }
    EXPECT_EQ(lines[1].points, nullptr);
    ASSERT_EQ(info->dim_line_info->num_assoc, 2);
    EXPECT_EQ(info->dim_line_info->assoc_info[0].object, bottom_);
    EXPECT_EQ(info->dim_line_info->assoc_info[1].view, front);

    EXPECT_EQ(info->num_arcs, 0);
    EXPECT_EQ(info->arc_info, nullptr);

    ASSERT_EQ(info->num_arrows, 2);
    EXPECT_NEAR(info->arrow_info[0].origin[0], 75, 1e-9);
    EXPECT_NEAR(info->arrow_info[1].origin[0], 125, 1e-9);
    EXPECT_NEAR(info->arrow_info[1].origin[1], 140, 1e-9);
    EXPECT_NEAR(std::abs(info->arrow_info[0].direction - info->arrow_info[1].direction), std::numbers::pi, 1e-9);

    EXPECT_EQ(KX_DRF_free_dimension(&info), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// A radius dimension of the hole's rim (radius 10, the top view at scale
// 0.5 putting its centre at (100, 200)) reads its arc: the piece of the
// rim, radius 5 on the sheet, an eighth of a turn about where the
// dimension meets it; freed whole.
TEST_F(DrfDimInquiryTest, RadiusDimensionReadsItsArc) {
    const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}};
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_radius_dim(&a, &no_text_, kOrigin, &d), 0);
    const std::size_t blocks = hc::live_blocks();
    int subtype = -1;
    double origin[3];
    dimension_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_dim_info(d, &subtype, origin, &info), 0);
    EXPECT_EQ(subtype, DIM_SUBTYPE_RADIUS);
    ASSERT_EQ(info->num_arcs, 1);
    const drf_arc_info& arc = info->arc_info[0];
    EXPECT_NEAR(arc.geometry[0], 100, 1e-9);
    EXPECT_NEAR(arc.geometry[1], 200, 1e-9);
    EXPECT_NEAR(arc.geometry[2], 5, 1e-9);
    EXPECT_NEAR(arc.end_angle - arc.start_angle, std::numbers::pi / 4, 1e-9);
    EXPECT_EQ(arc.num_assoc, 1);
    EXPECT_EQ(KX_DRF_free_dimension(&info), 0);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// Arcs are read for subtypes 6 to 12 and 16 only: each kind of dimension
// given one arc block (about (60, 70), radius 12) answers it, with the
// dimension's associations on the first arc record, or answers none.
TEST_F(DrfDimInquiryTest, ArcsAreReadForTheRadialAndAngularKinds) {
    const annotation_assoc on_rim{rim(), top, 3, 25, NULL_TAG, {0, 0}};
    const double fold[3] = {88.5, 192.25, 0};
    struct Case {
        const char* name;
        tag dimension;
        int subtype, arcs, assocs;
    };
    auto radial = [&](auto create) {
        tag d = NULL_TAG;
        EXPECT_EQ(create(&on_rim, &no_text_, kOrigin, &d), 0);
        return d;
    };
    const std::vector<Case> cases = {
        {"horizontal", horizontal(), 1, 0, 0},
        {"cylindrical", cylindrical(), 4, 0, 0},
        {"angular minor", angular(), 6, 1, 2},
        {"radius", radial(KX_DRF_create_radius_dim), 9, 1, 1},
        {"hole", radial(KX_DRF_create_hole_dim), 11, 1, 1},
        {"folded radius", folded_radius(20, fold), 16, 1, 2},
    };
    for (const Case& c : cases) {
        ha::ArcSpec arc;
        arc.geometry = {60, 70, 12};
        arc.angles = {0.25, 1.75};
        ASSERT_TRUE(ha::set_arcs(c.dimension, {arc})) << c.name;
        const std::size_t blocks = hc::live_blocks();
        int subtype = 0;
        double origin[3];
        dimension_info* info = nullptr;
        ASSERT_EQ(KX_DRF_ask_dim_info(c.dimension, &subtype, origin, &info), 0) << c.name;
        EXPECT_EQ(subtype, c.subtype) << c.name;
        EXPECT_EQ(info->num_arcs, c.arcs) << c.name;
        ASSERT_EQ(info->arc_info != nullptr, c.arcs > 0) << c.name;
        if (c.arcs > 0) {
            EXPECT_EQ(info->arc_info[0].geometry[0], 60) << c.name;
            EXPECT_EQ(info->arc_info[0].geometry[2], 12) << c.name;
            EXPECT_EQ(info->arc_info[0].start_angle, 0.25) << c.name;
            EXPECT_EQ(info->arc_info[0].end_angle, 1.75) << c.name;
            EXPECT_EQ(info->arc_info[0].num_assoc, c.assocs) << c.name;
        }
        EXPECT_GE(info->num_arrows, 1) << c.name;
        EXPECT_EQ(KX_DRF_free_dimension(&info), 0);
        EXPECT_EQ(hc::live_blocks(), blocks) << c.name;
    }
}

TEST_F(DrfDimInquiryTest, DimInfoRefusesWhatIsNoDimension) {
    struct Case {
        const char* name;
        tag object;
        int status, subtype;
    };
    const std::vector<Case> cases = {
        {"a note", note(), KX_DRF_ERR_INPUT_TAG_NOT_DIMENSION, 1},
        {"a curve", line(), KX_DRF_ERR_INPUT_OBJECT_INVALID, 0},
        {"a null tag", NULL_TAG, KX_DRF_ERR_INPUT_TAG_NULL, 0},
    };
    for (const Case& c : cases) {
        int subtype = 99;
        double origin[3] = {7, 7, 7};
        dimension_info* info = reinterpret_cast<dimension_info*>(this);
        const std::size_t blocks = hc::live_blocks();
        EXPECT_EQ(KX_DRF_ask_dim_info(c.object, &subtype, origin, &info), c.status) << c.name;
        EXPECT_EQ(subtype, c.subtype) << c.name;
        EXPECT_EQ(info, nullptr) << c.name;
        EXPECT_EQ(origin[0], 7) << c.name;
        EXPECT_EQ(hc::live_blocks(), blocks) << c.name;
    }
    int subtype = 0;
    double origin[3];
    dimension_info* info = nullptr;
    const tag d = horizontal();
    EXPECT_EQ(KX_DRF_ask_dim_info(d, nullptr, origin, &info), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_dim_info(d, &subtype, nullptr, &info), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_ask_dim_info(d, &subtype, origin, nullptr), KX_ERR_BAD_PARAM_4);
}

// A host error at any step of the inquiry: its code, no record and no
// block left; the walks that end quietly at an error fail it too.
TEST_F(DrfDimInquiryTest, FailedInquiryHandsOutNothing) {
    const tag d = horizontal();
    for (const char* routine : {"ANN_ask_origin", "es2682_", "ANN_ASSOC_ask_data", "ANN_for_all_elements_of_type",
                                "ANN_ARROW_ask_type_and_sequence"}) {
        const std::size_t blocks = hc::live_blocks();
        hc::raise_on(routine, 670123, 1);
        int subtype = 0;
        double origin[3] = {7, 7, 7};
        dimension_info* info = nullptr;
        const int st = KX_DRF_ask_dim_info(d, &subtype, origin, &info);
        hc::clear_scripts();
        EXPECT_NE(st, 0) << routine;
        EXPECT_EQ(info, nullptr) << routine;
        EXPECT_EQ(origin[0], 7) << routine;
        EXPECT_EQ(hc::live_blocks(), blocks) << routine;
    }
}

TEST_F(DrfDimInquiryTest, FoldedRadiusReadsItsFoldAsCreated) {
    const double fold[3] = {88.5, 192.25, 0};
    const tag d = folded_radius(37.5, fold);
    folded_radius_info r{};
    ASSERT_EQ(KX_DRF_ask_folded_radius_info(d, &r), 0);
    EXPECT_EQ(r.fold_angle, 37.5);
    EXPECT_EQ((P3{r.fold_location[0], r.fold_location[1], r.fold_location[2]}), (P3{88.5, 192.25, 0}));
    EXPECT_EQ((P3{r.text_origin[0], r.text_origin[1], r.text_origin[2]}), (P3{150, 140, 0}));
}

TEST_F(DrfDimInquiryTest, WrongSubtypesAndObjectsAreRefusedAndLeaveTheRecords) {
    const tag h = horizontal(), o = ordinate_origin(1, 0, 1), n = note();
    struct Case {
        const char* name;
        tag object;
        int folded, ordinate;
    };
    const std::vector<Case> cases = {
        {"a horizontal dimension", h, KX_DRF_ERR_INPUT_TAG_NOT_FOLDED, KX_DRF_ERR_INPUT_TAG_NOT_ORDINATE},
        {"an ordinate origin", o, KX_DRF_ERR_INPUT_TAG_NOT_FOLDED, 0},
        {"a note", n, KX_DRF_ERR_INPUT_OBJECT_INVALID, KX_DRF_ERR_INPUT_OBJECT_INVALID},
        {"a null tag", NULL_TAG, KX_DRF_ERR_INPUT_TAG_NULL, KX_DRF_ERR_INPUT_TAG_NULL},
    };
    for (const Case& c : cases) {
        folded_radius_info f{};
        f.fold_angle = 3;
        EXPECT_EQ(KX_DRF_ask_folded_radius_info(c.object, &f), c.folded) << c.name;
        EXPECT_EQ(f.fold_angle, 3) << c.name;
        ordorigin_info r{};
        r.origin_kind = 5;
        int num = 4;
        drf_assoc_info* assoc = reinterpret_cast<drf_assoc_info*>(this);
        EXPECT_EQ(KX_DRF_ask_ordorigin_info(c.object, &r, &num, &assoc), c.ordinate) << c.name;
        if (c.ordinate != 0) {
            EXPECT_EQ(r.origin_kind, 5) << c.name;
            EXPECT_EQ(num, 0) << c.name;
            EXPECT_EQ(assoc, nullptr) << c.name;
        }
        KX_free(assoc);
    }
    EXPECT_EQ(KX_DRF_ask_folded_radius_info(h, nullptr), KX_ERR_BAD_PARAM_2);
}

// An ordinate origin: its kind, its display less one, its name when it
// shows it, its name flag and its margins, and its association.
TEST_F(DrfDimInquiryTest, OrdinateOriginReadsItsKindDisplayNameAndAssociations) {
    struct Case {
        int display, named, kind;
        const char* name;
    };
    for (const Case c : {Case{4, 1, 2, "ORIGIN"}, Case{4, 0, 1, ""}, Case{2, 1, 1, ""}}) {
        const tag o = ordinate_origin(c.display, c.named, c.kind);
        tag margin = NULL_TAG;
        ASSERT_EQ(KX_DRF_create_ordinate_margin(0, 1, o, -15, 80, 0, 0, &margin), 0);
        ordorigin_info r;
        std::memset(&r, 'x', sizeof r);
        int num = 0;
        drf_assoc_info* assoc = nullptr;
        const std::size_t blocks = hc::live_blocks();
        ASSERT_EQ(KX_DRF_ask_ordorigin_info(o, &r, &num, &assoc), 0);
        EXPECT_EQ(r.origin_kind, c.kind);
        EXPECT_EQ(r.display_kind, c.display - 1);
        EXPECT_STREQ(r.origin_name, c.name);
        EXPECT_EQ(r.values[0], c.named);
        EXPECT_EQ(r.values[1], 1);
        ASSERT_EQ(num, 1);
        EXPECT_EQ(assoc[0].object, rim());
        EXPECT_EQ(assoc[0].view, top);
        KX_free(assoc);
        EXPECT_EQ(hc::live_blocks(), blocks);
    }
}

TEST_F(DrfDimInquiryTest, DoglegOfTheTwoDoglegSubtypesOnly) {
    // The dimension line breaks at (30, 25) and runs 15 left, 8 down.
    const tag radius = built(13, {{10, 10, 0}, {30, 25, 0}, {15, 17, 0}});
    dogleg_info r{};
    ASSERT_EQ(KX_DRF_ask_dogleg_info(radius, &r), 0);
    EXPECT_EQ(r.dogleg, 1);
    EXPECT_NEAR(r.values[0], 17, 1e-12);
    EXPECT_NEAR(r.values[1], 180 + std::atan2(8, 15) * 180 / std::numbers::pi, 1e-12);
    const tag straight = built(14, {{10, 10, 0}, {30, 25, 0}});
    ASSERT_EQ(KX_DRF_ask_dogleg_info(straight, &r), 0);
    EXPECT_EQ(r.dogleg, 0);
    EXPECT_EQ(r.values[0], 0);

    // Another subtype, or no dimension: the record is left as it is.
    for (tag other : {cylindrical(), built(12), note()}) {
        dogleg_info kept{7, {1.5, 2.5}};
        EXPECT_EQ(KX_DRF_ask_dogleg_info(other, &kept), 0);
        EXPECT_EQ(kept.dogleg, 7);
        EXPECT_EQ(kept.values[1], 2.5);
    }
    EXPECT_EQ(KX_DRF_ask_dogleg_info(NULL_TAG, &r), KX_DRF_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRF_ask_dogleg_info(radius, nullptr), KX_ERR_BAD_PARAM_2);
}

// The inquiries are queries: on a saved part, reading a dimension back
// (info, texts, appended text, dogleg) leaves the part unmodified and sets
// no undo mark.
TEST_F(DrfDimInquiryTest, InquiriesLeaveTheSavedPartAsItWas) {
    const kxtest::ScratchCwd scratch("kxdiminq");
    const tag d = horizontal();
    ASSERT_EQ(kxtest::save_part(part), 0);
    ASSERT_EQ(PART_ask_modified(part), 0);
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    int subtype = 0;
    double origin[3];
    dimension_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_dim_info(d, &subtype, origin, &info), 0);
    EXPECT_EQ(KX_DRF_free_dimension(&info), 0);
    int count = 0;
    draft_aid_text_info* texts = nullptr;
    ASSERT_EQ(KX_DRF_ask_draft_aid_text_info(d, &count, &texts), 0);
    EXPECT_EQ(KX_DRF_free_text(count, &texts), 0);
    appended_text* appended = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(d, &count, &appended), 0);
    EXPECT_EQ(KX_DRF_free_appended_text(count, appended), 0);
    KX_free(appended);
    dogleg_info dogleg{};
    ASSERT_EQ(KX_DRF_ask_dogleg_info(d, &dogleg), 0);
    EXPECT_EQ(PART_ask_modified(part), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

TEST_F(DrfDimInquiryTest, ReleasesTakeNullAndClearThePointer) {
    EXPECT_EQ(KX_DRF_free_dimension(nullptr), 0);
    EXPECT_EQ(KX_DRF_free_centerline(nullptr), 0);
    dimension_info* none = nullptr;
    centerline_info* no_centerline = nullptr;
    EXPECT_EQ(KX_DRF_free_dimension(&none), 0);
    EXPECT_EQ(KX_DRF_free_centerline(&no_centerline), 0);
    EXPECT_EQ(none, nullptr);
}

// A centerline of three of the plate's holes (a full bolt circle, with
// line and arc blocks) released whole: the first arc block's own
// associations too.
class DrfFreeCenterlineTest : public DrawTest {};

TEST_F(DrfFreeCenterlineTest, FreesEveryBlockOfTheRecord) {
    kxtest::HoledPlateDrawing d;
    ASSERT_EQ(kxtest::make_holed_plate_drawing(part, d), 0);
    std::array<annotation_assoc, 3> holes{};
    for (std::size_t i = 0; i < holes.size(); ++i) {
        KX_DRF_init_object_structure(&holes[i]);
        holes[i].object = kxtest::rim_about(d.body, kxtest::kPlateHoles[i][0], kxtest::kPlateHoles[i][1], 10);
        holes[i].object_view = d.top;
    }
    tag c = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_3pt_cline_fbolt(3, holes.data(), &c), 0);
    const std::size_t blocks = hc::live_blocks();
    int type = 0;
    double origin[3];
    centerline_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_centerline_info(c, &type, origin, &info), 0);
    ASSERT_GT(info->num_arcs, 0);
    ASSERT_GT(info->num_line_subentities, 0);
    ASSERT_NE(info->arcs[0].assoc_info, nullptr);
    EXPECT_EQ(KX_DRF_free_centerline(&info), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

}  // namespace

// Crosshatches, area fills and solid fills: boundaries chained into loops,
// the kernel's region and the pattern's lines inside it, the results of the
// creators, filling again after an edit, undo and the part file.
#include "host/apps/annotation/hatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/boundary.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace {

namespace ha = host::annotation;
namespace hdw = host::drawing;
using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;
constexpr double kPi = std::numbers::pi;

// The 100 x 50 x 20 block (length "len") with the hole of diameter "dia"
// (20) at (50, 25), on a drawing whose top view is at scale 1.
class HatchTest : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        host::parts::set_display_part(part_);
        ASSERT_EQ(make("len=100"), 0);
        ASSERT_EQ(make("dia=20"), 0);
        const unsigned int block = feature("BLOCK", {"len", "50", "20"}, {0, 0, 0});
        body_ = body_of(block);
        feature("CYLINDER", {"dia", "22"}, {50, 25, -1, 0, 0, 1}, {}, FREC_ask_body(block), FEAT_SIGN_SUBTRACT);
        hdw::modelling_layout(part_);
        const double size[2] = {420, 297}, scale[2] = {1, 1};
        drawing_ = DWG_create_drawing("SHEET1", 1, size, scale, 1);
        ASSERT_NE(drawing_, 0u);
        const double at[2] = {150, 150};
        ASSERT_EQ(DMV_import_view_with_anchor(VIEW_ask_tag_of_view_name(part_, "TOP"), drawing_, at, 1.0, 0, 0, 1, 0,
                                              0, 0, 0, 0, &top_),
                  0);
        hdw::HatchPattern p;
        p.name = "ALUMINIUM", p.angle = 60, p.spacing = 4;
        hdw::set_loaded_hatch_pattern(p);
        saved_ = xhatch_;
    }

    // The default crosshatch file, its first material.
    void default_file() const { xhatch_ = saved_; }
    XHATCH_block_t saved_{};
    unsigned int edge(const P3& a, const P3& b) const { return straight_edge(body_, a, b); }
    // The hole's circular edge at the top face.
    unsigned int rim() const { return circular_edge_at(body_, 20); }
    // The four top edges round the outline, starting at the right one, the
    // top and left ones running against the way round (chaining turns them).
    std::vector<unsigned int> outline() const {
        return {edge({100, 0, 20}, {100, 50, 20}), edge({0, 50, 20}, {100, 50, 20}), edge({0, 0, 20}, {0, 50, 20}),
                edge({0, 0, 20}, {100, 0, 20})};
    }
    P2 sheet(const P3& model) const {
        const P3 s = ha::map_point(top_, model);
        return {s[0], s[1]};
    }
    int create(const std::vector<std::vector<unsigned int>>& bounds, unsigned int view, unsigned int* hatch) {
        std::vector<ANN_XHATCH_bound_t> b;
        for (const auto& v : bounds) b.push_back({v.data(), static_cast<int>(v.size())});
        return ANN_XHATCH_create(b.data(), static_cast<int>(b.size()), view, nullptr, hatch);
    }
    unsigned int holed(unsigned int view = 0) {
        unsigned int h = 0;
        EXPECT_EQ(create({outline(), {rim()}}, view ? view : top_, &h), 0);
        return h;
    }
    static void set_fill(int material, double scale, double angle) {
        ANN_GBL_hatch_fill_t f{};
        ANN_GBL_ask_hatch_fill_preferences(&f);
        f.fill_material = material, f.fill_scale = scale, f.fill_angle = angle;
        ANN_GBL_set_hatch_fill_preferences(&f);
    }
    static unsigned int point(const P3& p) {
        unsigned int t = 0;
        ES_create_point(p.data(), &t);
        return t;
    }

    // Every line inside the outline and outside the hole of radius r (ends
    // and midpoint, within tol).
    void expect_inside(const ha::HatchRegion& region, double r) const {
        const P2 lo = sheet({0, 0, 20}), hi = sheet({100, 50, 20}), c = sheet({50, 25, 20});
        const double x0 = std::min(lo[0], hi[0]), x1 = std::max(lo[0], hi[0]);
        const double y0 = std::min(lo[1], hi[1]), y1 = std::max(lo[1], hi[1]);
        const double tol = 1e-3;
        for (const auto& l : region.lines) {
            const P2 mid{(l[0][0] + l[1][0]) / 2, (l[0][1] + l[1][1]) / 2};
            for (const P2& p : {l[0], l[1], mid}) {
                EXPECT_TRUE(p[0] >= x0 - tol && p[0] <= x1 + tol && p[1] >= y0 - tol && p[1] <= y1 + tol);
                EXPECT_GE(std::hypot(p[0] - c[0], p[1] - c[1]), r - tol);
            }
        }
    }

    int body_ = 0;
    unsigned int drawing_ = 0, top_ = 0;
};

// The outline (shuffled, members turned round) and the hole's rim: the
// kernel's area is 5000 - 100 pi; the lines lie inside, at the pattern's
// angle and spacing (60 and 30 degrees tell an angle from its complement);
// the associations are the two boundary objects.
TEST_F(HatchTest, CrosshatchFillsTheOutlineLessTheHole) {
    struct Case {
        double angle, spacing;
    };
    for (const Case& k : {Case{60, 4}, Case{30, 2.5}}) {
        SCOPED_TRACE(k.angle);
        hdw::HatchPattern p;
        p.name = "PAT", p.angle = k.angle, p.spacing = k.spacing;
        hdw::set_loaded_hatch_pattern(p);
        const unsigned int h = holed();
        ASSERT_NE(h, 0u);
        EXPECT_EQ(DRF_AID_is_crosshatch(h), 1);
        EXPECT_EQ(DRF_AID_is_area_fill(h), 0);
        ha::HatchRegion region;
        ASSERT_TRUE(ha::hatch_region(h, region));
        EXPECT_NEAR(region.area, 5000 - 100 * kPi, 1e-6 * 5000);
        ASSERT_EQ(region.loops.size(), 2u);
        ASSERT_GT(region.lines.size(), 10u);
        expect_inside(region, 10);
        const double a = k.angle * kPi / 180;
        const P2 m{-std::sin(a), std::cos(a)};
        double covered = 0;
        for (const auto& l : region.lines) {
            const double dx = l[1][0] - l[0][0], dy = l[1][1] - l[0][1], len = std::hypot(dx, dy);
            covered += len;
            EXPECT_NEAR(std::abs(dx * std::cos(a) + dy * std::sin(a)), len, 1e-9);
            const double across = (l[0][0] * m[0] + l[0][1] * m[1]) / k.spacing;
            EXPECT_NEAR(across, std::round(across), 1e-6);
        }
        // Lines k.spacing apart cover the area once each.
        EXPECT_NEAR(covered * k.spacing, region.area, 0.05 * region.area);
        ASSERT_EQ(ANN_ASSOC_ask_num_assoc(h), 2);
        for (int i = 1; i <= 2; ++i) {
            const unsigned int b = ANN_ASSOC_ask_assoc_obj(h, i);
            EXPECT_EQ(host::objects::require(b).type, HOST_TYPE_BOUNDARY);
        }
        BOUND_data_t data{};
        BOUND_ask_boundary_data(ANN_ASSOC_ask_assoc_obj(h, 2), &data);
        ASSERT_EQ(data.member_count, 1);
        EXPECT_EQ(data.members[0].object, rim());
        SM_free(data.members);
        CMSG_t material{};
        double first = 0, second = 0;
        es2681_(&h, &material, &first, &second);
        EXPECT_EQ(std::string(material.text, material.length), "PAT");
        EXPECT_DOUBLE_EQ(first, k.spacing);
        EXPECT_NEAR(second, a, 1e-12);
    }
}

// The results of the creator, each on a small fixture; nothing is made.
TEST_F(HatchTest, CreatorResults) {
    const std::vector<unsigned int> all = outline();
    const unsigned int p1 = point({-10, -10, 20}), p2 = point({-10, 60, 20});
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::vector<unsigned int>> bounds;
        bool model_space;
        int result;
    };
    std::vector<unsigned int> many(1025, all[0]);
    const std::vector<Case> cases = {
        {"an open loop", [] {}, {{all[0], all[1], all[2]}}, false, 2},
        {"a hole of one open line", [] {}, {all, {all[0]}}, false, 2},
        {"a point first", [] {}, {{p1, all[0], all[1]}}, false, 3},
        {"two points in a row", [] {}, {{all[0], p1, p2, all[1]}}, false, 4},
        {"a drawing is no curve", [] {}, {{all[0], drawing_, all[2]}}, false, 5},
        {"over the limit", [] {}, {many}, false, 6},
        {"no crosshatch file", [] { std::strcpy(xhatch_.file, "/nonexistent/none.chx"); }, {all}, false, 7},
        {"no such material", [] { std::strcpy(xhatch_.name, "UNOBTAINIUM"), xhatch_.pattern = 0; }, {all}, false, 8},
        {"model space with a drawing current", [this] { DWG_retrieve_drawing(drawing_); }, {all}, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        default_file();
        c.before();
        const std::size_t before = ha::annotations_of(part_).size();
        unsigned int h = 77;
        EXPECT_EQ(create(c.bounds, c.model_space ? 0 : top_, &h), c.result);
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(ha::annotations_of(part_).size(), before);
    }
    default_file();
    // A point between two curves joins them by straight lines through it:
    // the outline less its left edge, closed through a point left of it.
    const unsigned int left = point({-10, 25, 20});
    unsigned int h = 0;
    ASSERT_EQ(create({{all[3], all[0], all[1], left}}, top_, &h), 0);
    ha::HatchRegion region;
    ASSERT_TRUE(ha::hatch_region(h, region));
    EXPECT_NEAR(region.area, 5000 + 50 * 10 / 2.0, 1e-6 * 5000);
    // A count below 1 is result 6; no boundaries is refused.
    const unsigned int one = all[0];
    const ANN_XHATCH_bound_t empty{&one, 0};
    EXPECT_EQ(ANN_XHATCH_create(&empty, 1, top_, nullptr, &h), 6);
    EXPECT_EQ(raised([&] { ANN_XHATCH_create(&empty, 0, top_, nullptr, &h); }), HOST_ERR_BAD_ARGUMENT);
}

// The hole's diameter edited to 30 and the model updated: the crosshatch
// is filled again (5000 - 225 pi), its lines outside the larger hole; a
// hatch made not associative keeps its fill.
TEST_F(HatchTest, FilledAgainAfterTheHoleGrows) {
    const unsigned int h = holed();
    const unsigned int fixed = holed();
    ANN_XHATCH_set_associative(fixed, 0);
    ASSERT_EQ(set("dia", "30"), 0);
    ASSERT_EQ(update(), 0);
    ha::HatchRegion region, kept;
    ASSERT_TRUE(ha::hatch_region(h, region));
    EXPECT_NEAR(region.area, 5000 - 225 * kPi, 1e-6 * 5000);
    expect_inside(region, 15);
    ASSERT_TRUE(ha::hatch_region(fixed, kept));
    EXPECT_NEAR(kept.area, 5000 - 100 * kPi, 1e-6 * 5000);
}

// Area fills of two materials (a family of lines, two crossed families);
// the parameters' setter refuses a material 0 or 10 and a scale 0, keeps
// any angle, takes a tiny scale (a pattern too fine draws no lines), and
// fills again.
TEST_F(HatchTest, AreaFillAndItsParameters) {
    set_fill(1, 2.0, 15);
    const std::vector<unsigned int> all = outline();
    const int counts[2] = {4, 1};
    const unsigned int objects[5] = {all[0], all[1], all[2], all[3], rim()};
    const unsigned int f = DRF_create_areafill(2, counts, objects, top_);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(DRF_AID_is_area_fill(f), 1);
    int material = 0;
    double scale = 0, angle = 0, third = 0;
    ANN_FILL_ask_parameters(f, &material, &scale, &angle, &third);
    EXPECT_EQ(material, 1);
    EXPECT_DOUBLE_EQ(scale, 2.0);
    EXPECT_DOUBLE_EQ(angle, 15);
    EXPECT_DOUBLE_EQ(third, 0);
    ha::HatchRegion one;
    ASSERT_TRUE(ha::hatch_region(f, one));
    EXPECT_NEAR(one.area, 5000 - 100 * kPi, 1e-6 * 5000);
    expect_inside(one, 10);
    // Material 1: one family at 45 + 15 degrees, 3 * 2 apart.
    for (const auto& l : one.lines)
        EXPECT_NEAR(std::atan2(l[1][1] - l[0][1], l[1][0] - l[0][0]) * 180 / kPi, 60, 1e-6);
    ANN_FILL_set_parameters(f, 2, 2.0, 15, 0.5);
    ha::HatchRegion two;
    ASSERT_TRUE(ha::hatch_region(f, two));
    EXPECT_GT(two.lines.size(), one.lines.size());
    struct Refusal {
        int material;
        double scale;
        int code;
    };
    for (const Refusal& r : {Refusal{0, 1, ANN_ERR_FILL_MATERIAL}, Refusal{10, 1, ANN_ERR_FILL_MATERIAL},
                             Refusal{3, 0.0, ANN_ERR_FILL_SCALE}, Refusal{3, -1, ANN_ERR_FILL_SCALE}}) {
        EXPECT_EQ(raised([&] { ANN_FILL_set_parameters(f, r.material, r.scale, 99, 7); }), r.code);
        ANN_FILL_ask_parameters(f, &material, &scale, &angle, &third);
        EXPECT_EQ(material, 2);
        EXPECT_DOUBLE_EQ(scale, 2.0);
        EXPECT_DOUBLE_EQ(angle, 15);
        EXPECT_DOUBLE_EQ(third, 0.5);
    }
    ANN_FILL_set_parameters(f, 9, 1e-9, -1234.5, -3);
    ANN_FILL_ask_parameters(f, &material, &scale, &angle, &third);
    EXPECT_EQ(material, 9);
    EXPECT_DOUBLE_EQ(scale, 1e-9);
    EXPECT_DOUBLE_EQ(angle, -1234.5);
    EXPECT_DOUBLE_EQ(third, -3);
    // A crosshatch is no area fill.
    const unsigned int h = holed();
    EXPECT_EQ(raised([&] { ANN_FILL_set_parameters(h, 1, 1, 0, 0); }), ANN_ERR_NOT_AREA_FILL);
    EXPECT_EQ(raised([&] { ANN_FILL_ask_parameters(h, &material, &scale, &angle, &third); }), ANN_ERR_NOT_AREA_FILL);
    // Boundary codes are raised.
    const int bad_counts[1] = {0};
    EXPECT_EQ(raised([&] { DRF_create_areafill(0, counts, objects, top_); }), 1175024);
    EXPECT_EQ(raised([&] { DRF_create_areafill(1, bad_counts, objects, top_); }), 1175025);
    const int open[1] = {3};
    EXPECT_EQ(raised([&] { DRF_create_areafill(1, open, objects, top_); }), 1175018);
    DWG_retrieve_drawing(drawing_);
    EXPECT_EQ(raised([&] { DRF_create_areafill(1, open, objects, 0); }), 1175053);
}

// k25p08_ with the fill material at 10 makes a solid fill: the region, no
// lines; at 1 a crosshatch.
TEST_F(HatchTest, OldCreatorMakesSolidFillAtMaterialTen) {
    const std::vector<unsigned int> all = outline();
    const int n = 2, counts[2] = {4, 1};
    const unsigned int objects[5] = {all[0], all[1], all[2], all[3], rim()};
    unsigned int h = 0;
    int status = -1;
    set_fill(10, 1, 0);
    k25p08_(&n, counts, objects, &top_, &h, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(DRF_AID_is_solid_fill(h), 1);
    ha::HatchRegion region;
    ASSERT_TRUE(ha::hatch_region(h, region));
    EXPECT_NEAR(region.area, 5000 - 100 * kPi, 1e-6 * 5000);
    EXPECT_TRUE(region.lines.empty());
    set_fill(1, 1, 0);
    k25p08_(&n, counts, objects, &top_, &h, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(DRF_AID_is_crosshatch(h), 1);
    k25p08_(&n, counts, nullptr, &top_, &h, &status);
    EXPECT_EQ(status, 1);
}

// Undo takes the crosshatch and its boundaries away.
TEST_F(HatchTest, UndoRemovesHatchAndBoundaries) {
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "hatch", &st);
    const unsigned int h = holed();
    const unsigned int b1 = ANN_ASSOC_ask_assoc_obj(h, 1), b2 = ANN_ASSOC_ask_assoc_obj(h, 2);
    ASSERT_TRUE(host::objects::is_alive(b1) && host::objects::is_alive(b2));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(h));
    EXPECT_FALSE(host::objects::is_alive(b1));
    EXPECT_FALSE(host::objects::is_alive(b2));
    ha::HatchRegion region;
    EXPECT_FALSE(ha::hatch_region(h, region));
}

// Deleting a hatch takes its boundaries with it; undoing the deletion
// brings both back.
TEST_F(HatchTest, DeletingAHatchDeletesItsBoundaries) {
    const unsigned int h = holed();
    const unsigned int b1 = ANN_ASSOC_ask_assoc_obj(h, 1), b2 = ANN_ASSOC_ask_assoc_obj(h, 2);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "delete", &st);
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(h);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_FALSE(host::objects::is_alive(h));
    EXPECT_FALSE(host::objects::is_alive(b1));
    EXPECT_FALSE(host::objects::is_alive(b2));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(host::objects::is_alive(h));
    EXPECT_EQ(ANN_ASSOC_ask_assoc_obj(h, 1), b1);
    EXPECT_TRUE(host::objects::is_alive(b1) && host::objects::is_alive(b2));
    ha::HatchRegion region;
    EXPECT_TRUE(ha::hatch_region(h, region));
}

// A crosshatch made from lines: its lines, parameters and display block;
// the display operation's limits.
TEST_F(HatchTest, HatchFromLines) {
    EXPECT_EQ(raised([] { ES_create_drafting_entity(25, 7, 0); }), HOST_ERR_BAD_ARGUMENT);
    const unsigned int h = ES_create_drafting_entity(25, 6, 0);
    const double s[6] = {0, 0, 0, 0, 1, 0}, e[6] = {5, 0, 0, 5, 1, 0};
    ANN_XHATCH_write_line_to_db(h, 1, 2, s, e);
    const double bad[3] = {NAN, 0, 0};
    EXPECT_EQ(raised([&] { ANN_XHATCH_write_line_to_db(h, 3, 1, bad, e); }), ANN_ERR_BAD_POSITION);
    CMSG_t m{};
    m.length = 40;
    std::memset(m.text, 'M', 40);
    int ints[ANN_XHATCH_INTS] = {5, 2, 1, 7, 0, 1};
    double reals[ANN_XHATCH_REALS] = {0.025, 0.025};
    es2581_(&h, &m, ints, reals);
    CMSG_t back{};
    double first = 0, second = 0;
    es2681_(&h, &back, &first, &second);
    EXPECT_EQ(back.length, 30);
    EXPECT_DOUBLE_EQ(first, 0.025);
    const int from = 0, count = 1, words[ANN_XHATCH_DISPLAY_WORDS] = {1};
    es2598_(&h, &from, &count, words);
    int f2 = -1, c2 = -1, w2[ANN_XHATCH_DISPLAY_WORDS] = {};
    ANN_XHATCH_ask_display(h, &f2, &c2, w2);
    EXPECT_EQ(f2, 0);
    EXPECT_EQ(c2, 1);
    EXPECT_EQ(w2[0], 1);
    ha::HatchRegion region;
    ASSERT_TRUE(ha::hatch_region(h, region));
    ASSERT_EQ(region.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(region.lines[1][1][0], 5);
    ANN_XHATCH_display(h, 216, 3, 2);
    EXPECT_EQ(raised([&] { ANN_XHATCH_display(h, 217, 1, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_XHATCH_display(h, 1, 4, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_XHATCH_display(h, 1, 1, 3); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_XHATCH_set_associative(h, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(h), 0);
    EXPECT_EQ(DRF_AID_is_crosshatch(0), 0);
}

// A crosshatch in model space (no drawing current) of lines in a slanted
// plane is saved with the part and reads back with the same region and
// lines.
class ModelHatchTest : public FeatureModelTest {};

TEST_F(ModelHatchTest, SavedAndReadBack) {
    // A 40 x 30 rectangle in the plane z = x / 2, with a triangle hole.
    auto at = [](double x, double y) { return P3{x, y, x / 2}; };
    auto line = [&](const P3& a, const P3& b) {
        const double ends[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    };
    const std::vector<unsigned int> outer = {line(at(0, 0), at(40, 0)), line(at(40, 30), at(40, 0)),
                                             line(at(40, 30), at(0, 30)), line(at(0, 0), at(0, 30))};
    const std::vector<unsigned int> hole = {line(at(10, 10), at(20, 10)), line(at(20, 10), at(10, 20)),
                                            line(at(10, 20), at(10, 10))};
    const ANN_XHATCH_bound_t b[2] = {{outer.data(), 4}, {hole.data(), 3}};
    unsigned int h = 0;
    ASSERT_EQ(ANN_XHATCH_create(b, 2, 0, nullptr, &h), 0);
    ha::HatchRegion before;
    ASSERT_TRUE(ha::hatch_region(h, before));
    const double slant = std::sqrt(1.25);
    EXPECT_NEAR(before.area, (40 * 30 - 50) * slant, 1e-6 * 1200);
    const std::string bytes = host::part_file::encode(part_, nullptr, true);
    host::control::reset();
    host::part_file::Image image;
    ASSERT_EQ(host::part_file::decode(bytes, image), 0);
    int code = 0;
    const unsigned int part = host::part_file::apply(image, "reread.prt", &code);
    ASSERT_NE(part, 0u) << code;
    unsigned int again = 0;
    for (unsigned int t : host::objects::objects_of_part(part))
        if (DRF_AID_is_crosshatch(t)) again = t;
    ASSERT_NE(again, 0u);
    ha::HatchRegion after;
    ASSERT_TRUE(ha::hatch_region(again, after));
    EXPECT_DOUBLE_EQ(after.area, before.area);
    EXPECT_EQ(after.loops, before.loops);
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(again), 2);
}

}  // namespace

// Binder wraps: sheets filled over a chain of lines or fitted to faces,
// with their closed-form areas and the normal's sense; the record read
// back as given; the refusals and what they leave of the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/diedesign/bndwrp.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/draw_data.h"
#include "host/kernel/ops/height_fit.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kx_curve.h"
#include "kx_die.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using V = std::array<double, 3>;

class BinderWrapTest : public assem_fixture::AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        part_ = new_part("wrap.prt");
    }
    static tag line(V a, V b) {
        line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // The corners joined by lines, the last back to the first, at height z.
    static std::vector<tag> chain(const std::vector<std::array<double, 2>>& corners, double z = 5) {
        std::vector<tag> out;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            out.push_back(line({a[0], a[1], z}, {b[0], b[1], z}));
        }
        return out;
    }
    // A record over the chain (one string).
    static binder_wrap_data chain_data(std::vector<tag>& lines, int& per_string, int& dir, const char* name,
                                       double first, int flag) {
        binder_wrap_data d{};
        d.input_type = 3;
        per_string = static_cast<int>(lines.size());
        dir = 1;
        d.input.chain = string_list{1, &per_string, &dir, lines.data()};
        d.name = const_cast<char*>(name);
        d.first_value = first;
        d.second_value = 0.01;
        d.flag = flag;
        return d;
    }
    static tag sheet_of(tag feature) {
        const host::feature::Record* r = host::feature::find(feature);
        return r && !r->results.empty() ? r->results[0] : NULL_TAG;
    }
    static double area_of(tag body) {
        double props[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), props);
        return props[ZQ_MP_AREA];
    }
    // The sheet's unit normal at the middle of its face.
    static V normal_of(tag body) {
        const std::vector<int> faces = host::kernel::faces_of(host::kernel::entity_of(body));
        EXPECT_EQ(faces.size(), 1u);
        double box[4];
        ZQ_FACE_ask_uv_box(faces[0], box);
        void* ev = evsrfu(host::kernel::object_of(faces[0]));
        const double uv[2] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2};
        double r[36];
        evsrfe(ev, 1024, uv, r);
        evsrff(ev);
        return {r[33], r[34], r[35]};
    }
    static int feature_count(tag part) { return static_cast<int>(host::feature::features_of_part(part).size()); }
    tag part_ = NULL_TAG;
};

// A closed 100 x 50 rectangle of lines: 5000, extended by 10 on each side
// 120 x 70 = 8400; the normal along +Z for the counter-clockwise chain,
// reversed with flag 1 and for the chain the other way round.
TEST_F(BinderWrapTest, ChainWrapsHaveClosedFormAreasAndTheNormalFollowsTheFlag) {
    struct Case {
        double first;
        int flag;
        bool clockwise;
        double area;
        double nz;
    } cases[] = {{0, 0, false, 5000, 1}, {10, 0, false, 8400, 1}, {10, 1, false, 8400, -1},
                 {2.5, 0, true, 105 * 55, -1}, {2.5, 1, true, 105 * 55, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + 100 * c.flag + (c.clockwise ? 1000 : 0));
        std::vector<std::array<double, 2>> corners = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        if (c.clockwise) std::reverse(corners.begin(), corners.end());
        std::vector<tag> lines = chain(corners);
        int per = 0, dir = 0;
        binder_wrap_data d = chain_data(lines, per, dir, "BINDER", c.first, c.flag);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
        ASSERT_NE(feature, NULL_TAG);
        const tag sheet = sheet_of(feature);
        ASSERT_NE(sheet, NULL_TAG);
        EXPECT_EQ(ES_solid_is_a_sheet_body(sheet), 1);
        EXPECT_NEAR(area_of(sheet), c.area, 1e-6 * c.area);
        const V n = normal_of(sheet);
        EXPECT_NEAR(n[2], c.nz, 1e-9);
        double box[6];
        PX_ask_box(sheet, box);
        EXPECT_NEAR(box[0], -c.first, 1e-6);
        EXPECT_NEAR(box[4], 50 + c.first, 1e-6);
        EXPECT_NEAR(box[2], 5, 1e-6);
        EXPECT_NEAR(box[5], 5, 1e-6);
    }
}

// Chains of arcs and splines bound the sheet with the curves themselves:
// a slot (two lines of 80 and two half circles of radius 15) is
// 80 x 30 + 225 pi, extended by 10 80 x 50 + 625 pi (its arcs offset to
// radius 25); a full circle of radius 20 alone is 400 pi, extended by 5
// 625 pi; a 100 x 50 rectangle whose top is a parabola (a quadratic
// spline) rising 20 above it adds two thirds of 100 x 20. The sheet's edges
// are as long as the chain: the slot's 160 + 30 pi.
TEST_F(BinderWrapTest, ChainsOfArcsAndSplinesGiveClosedFormAreas) {
    using assem_fixture::kPi;
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(host::parts::work_part(), rows, 3, &matrix);
    const auto arc = [&](V centre, double radius, double a0, double a1) {
        arc_data d{matrix, a0, a1, {centre[0], centre[1], centre[2]}, radius};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&d, &t), 0);
        return t;
    };
    const auto parabola = [] {
        double knots[6] = {0, 0, 0, 1, 1, 1};
        double poles[3][4] = {{100, 50, 5, 1}, {50, 90, 5, 1}, {0, 50, 5, 1}};
        spline_data sd{3, 3, 0, knots, poles, 0, 1};
        tag t = NULL_TAG;
        int n = 0;
        spline_state* states = nullptr;
        EXPECT_EQ(KX_CURVE_create_spline(&sd, &t, &n, &states), 0);
        KX_free(states);
        return t;
    };
    struct Case {
        const char* what;
        std::vector<tag> chain;
        double first;
        double area;
        double edge_length;  // 0: not checked
    };
    // The slot's top line runs against the chain, which takes it either way
    // round.
    const std::vector<tag> slot = {line({0, 0, 5}, {80, 0, 5}), arc({80, 15, 5}, 15, -kPi / 2, kPi / 2),
                                   line({0, 30, 5}, {80, 30, 5}), arc({0, 15, 5}, 15, kPi / 2, 3 * kPi / 2)};
    const std::vector<tag> capped = {line({0, 50, 5}, {0, 0, 5}), line({0, 0, 5}, {100, 0, 5}),
                                     line({100, 0, 5}, {100, 50, 5}), parabola()};
    const Case cases[] = {
        {"slot", slot, 0, 2400 + 225 * kPi, 160 + 30 * kPi},
        {"slot extended", slot, 10, 4000 + 625 * kPi, 160 + 50 * kPi},
        {"circle", {arc({30, -40, 5}, 20, 0.3, 0.3 + 2 * kPi)}, 0, 400 * kPi, 40 * kPi},
        {"circle extended", {arc({30, -40, 5}, 20, 0.3, 0.3 + 2 * kPi)}, 5, 625 * kPi, 50 * kPi},
        {"parabola", capped, 0, 5000 + 2.0 / 3 * 100 * 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tag> chain = c.chain;
        int per = 0, dir = 0;
        binder_wrap_data d = chain_data(chain, per, dir, "CURVED", c.first, 0);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
        const tag sheet = sheet_of(feature);
        ASSERT_NE(sheet, NULL_TAG);
        EXPECT_NEAR(area_of(sheet), c.area, 1e-7 * c.area);
        EXPECT_NEAR(normal_of(sheet)[2], 1.0, 1e-9);
        if (c.edge_length > 0) {
            double length = 0;
            for (int e : host::kernel::edges_of(host::kernel::entity_of(sheet))) {
                double l = 0;
                ZQ_EDGE_ask_length(e, &l);
                length += l;
            }
            EXPECT_NEAR(length, c.edge_length, 1e-7 * c.edge_length);
        }
    }
}

// Moving the top line to y = 60 (its sides lengthened to meet it) and
// updating makes the sheet 100 x 60.
TEST_F(BinderWrapTest, AnUpdateFollowsTheChain) {
    std::vector<tag> lines = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    int per = 0, dir = 0;
    binder_wrap_data d = chain_data(lines, per, dir, "FOLLOWS", 0, 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
    EXPECT_NEAR(area_of(sheet_of(feature)), 5000, 5e-3);
    line_data right{{100, 0, 5}, {100, 60, 5}}, top{{100, 60, 5}, {0, 60, 5}}, left{{0, 60, 5}, {0, 0, 5}};
    ASSERT_EQ(KX_CURVE_edit_line_data(lines[1], &right), 0);
    ASSERT_EQ(KX_CURVE_edit_line_data(lines[2], &top), 0);
    ASSERT_EQ(KX_CURVE_edit_line_data(lines[3], &left), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(sheet_of(feature)), 6000, 6e-3);
    EXPECT_EQ(DIE_BNDWRP_is_a_bndwrp_frec(feature), 1);
}

// The read record equals the given one but for the flag, which a read
// always answers 0; an edit with the record as read applies that 0 (the
// normal turns back), one with the flag set again keeps the wrap as it was,
// and one with another extension changes the sheet.
TEST_F(BinderWrapTest, TheReadRecordEqualsTheGivenOneAndAnEditKeepsIt) {
    std::vector<tag> lines = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    int per = 0, dir = 0;
    const std::string long_name(255, 'W');
    binder_wrap_data d = chain_data(lines, per, dir, long_name.c_str(), 10, 1);
    d.second_value = 0.25;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
    binder_wrap_data r{};
    ASSERT_EQ(KX_DIE_ask_binder_wrap(feature, &r), 0);
    EXPECT_EQ(r.input_type, 3);
    EXPECT_EQ(std::string(r.name), long_name);
    EXPECT_NE(r.name, d.name);
    EXPECT_EQ(r.first_value, 10);
    EXPECT_EQ(r.second_value, 0.25);
    EXPECT_EQ(r.flag, 0) << "a read does not answer the stored flag";
    ASSERT_EQ(r.input.chain.count, 1);
    ASSERT_EQ(r.input.chain.per_string[0], 4);
    EXPECT_EQ(r.input.chain.dir[0], 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.input.chain.objects[i], lines[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(normal_of(sheet_of(feature))[2], -1, 1e-9) << "the read leaves the wrap's flag as it was";
    ASSERT_EQ(KX_DIE_edit_binder_wrap(feature, &r), 0);
    EXPECT_NEAR(normal_of(sheet_of(feature))[2], 1, 1e-9) << "an edit applies the flag it is given";
    r.flag = 1;
    ASSERT_EQ(KX_DIE_edit_binder_wrap(feature, &r), 0);
    EXPECT_NEAR(normal_of(sheet_of(feature))[2], -1, 1e-9);
    EXPECT_NEAR(area_of(sheet_of(feature)), 8400, 8.4e-3);
    r.first_value = 5;
    ASSERT_EQ(KX_DIE_edit_binder_wrap(feature, &r), 0);
    EXPECT_NEAR(area_of(sheet_of(feature)), 110 * 60, 6.6e-3);
    EXPECT_EQ(KX_DIE_free_binder_wrap(&r), 0);
    EXPECT_EQ(r.name, nullptr);
    EXPECT_EQ(r.input.chain.objects, nullptr);
    EXPECT_EQ(KX_DIE_free_binder_wrap(nullptr), 0);
}

// A wrap fitted to the 100 x 50 top face of a block: 5000, and 8400 when
// extended by 10; a read gives the same faces back, and freeing clears
// them. The sheet's normal is the face's.
TEST_F(BinderWrapTest, AWrapOfFacesIsFittedToThem) {
    const double at[3] = {0, 0, 0}, size[3] = {100, 50, 20};
    int block = 0;
    ZQ_BODY_make_block(at, size, &block);
    tag top = NULL_TAG;
    for (int f : host::kernel::faces_of(block)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::fabs(box[2] - 20) < 1e-9 && std::fabs(box[5] - 20) < 1e-9) top = host::kernel::object_of(f);
    }
    ASSERT_NE(top, NULL_TAG);
    for (double first : {0.0, 10.0}) {
        binder_wrap_data d{};
        d.input_type = 2;
        d.input.objects = {1, &top};
        d.name = const_cast<char*>("FACES");
        d.first_value = first;
        d.second_value = 0.01;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
        const tag sheet = sheet_of(feature);
        EXPECT_NEAR(area_of(sheet), (100 + 2 * first) * (50 + 2 * first), 1e-6 * 8400);
        EXPECT_NEAR(normal_of(sheet)[2], 1, 1e-9);
        binder_wrap_data r{};
        ASSERT_EQ(KX_DIE_ask_binder_wrap(feature, &r), 0);
        EXPECT_EQ(r.input_type, 2);
        ASSERT_EQ(r.input.objects.object_count, 1);
        EXPECT_EQ(r.input.objects.objects[0], top);
        EXPECT_EQ(r.first_value, first);
        EXPECT_EQ(KX_DIE_free_binder_wrap(&r), 0);
        EXPECT_EQ(r.input.objects.objects, nullptr);
        EXPECT_EQ(r.input.objects.object_count, 0);
    }
}

// Refusals: each leaves the model as it was (no feature, no sheet, no
// undo mark behind); checks of the tag set no mark at all.
TEST_F(BinderWrapTest, RefusalsLeaveTheModelAsItWas) {
    std::vector<tag> square = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    std::vector<tag> open_chain = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 9);
    open_chain.pop_back();
    std::vector<tag> bow_tie = chain({{0, 0}, {100, 50}, {100, 0}, {0, 50}}, 13);
    const std::string too_long(256, 'N');
    int sheet_body = 0;
    {
        const double corners[12] = {0, 0, 40, 10, 0, 40, 10, 10, 40, 0, 10, 40};
        int profile = 0;
        ZQ_BODY_make_wire(4, corners, 1, &profile);
        ZQ_BODY_make_plane_sheet(profile, &sheet_body);
    }
    struct Refusal {
        const char* what;
        std::vector<tag>* lines;
        int type;
        int flag;
        const char* name;
        double second;
        int status;
    } refusals[] = {
        {"flag 2", &square, 3, 2, "N", 0.01, KX_ERR_BAD_PARAM_1},
        {"a name of 256 characters", &square, 3, 0, too_long.c_str(), 0.01, KX_ERR_BAD_PARAM_1},
        {"type 4", &square, 4, 0, "N", 0.01, KX_ERR_NOT_SUPPORTED},
        {"an open chain", &open_chain, 3, 0, "N", 0.01, DIE_BNDWRP_ERR_OPEN_CHAIN},
        {"a crossing chain", &bow_tie, 3, 0, "N", 0.01, DIE_BNDWRP_ERR_SELF_CROSSING},
        {"a negative fit tolerance", &square, 3, 0, "N", -0.5, DIE_BNDWRP_ERR_BAD_VALUE},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        int per = 0, dir = 0;
        binder_wrap_data d = chain_data(*r.lines, per, dir, r.name, 0, r.flag);
        d.second_value = r.second;
        if (r.type == 4) {
            d.input_type = 4;
            d.input.sheet = host::kernel::object_of(sheet_body);
        }
        const auto bodies = host::kernel::bodies();
        const int features = feature_count(part_);
        const auto marks = host::undo::marks().size();
        tag feature = 77;
        EXPECT_EQ(KX_DIE_create_binder_wrap(&d, &feature), r.status);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(host::kernel::bodies(), bodies);
        EXPECT_EQ(feature_count(part_), features);
        EXPECT_EQ(host::undo::marks().size(), marks);
    }
    // A tag that is not a wrap: refused before any mark.
    host::control::clear_journal();
    binder_wrap_data d{};
    EXPECT_EQ(KX_DIE_edit_binder_wrap(square[0], &d), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DIE_ask_binder_wrap(NULL_TAG, &d), KX_ERR_BAD_PARAM_1);
    EXPECT_TRUE(host::control::calls("UNDO_JQ_set_mark").empty());
    // No active part.
    restart();
    tag feature = 5;
    EXPECT_EQ(KX_DIE_create_binder_wrap(&d, &feature), KX_PART_ERR_NOT_LOADED);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(KX_DIE_edit_binder_wrap(1, &d), KX_PART_ERR_NOT_LOADED);
    EXPECT_EQ(KX_DIE_ask_binder_wrap(1, &d), KX_PART_ERR_NOT_LOADED);
}

// An edit refused by the host (the chain opened) or by the interface (type
// 4) leaves the wrap and its sheet as they were.
TEST_F(BinderWrapTest, ARefusedEditLeavesTheWrap) {
    std::vector<tag> lines = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    int per = 0, dir = 0;
    binder_wrap_data d = chain_data(lines, per, dir, "KEPT", 0, 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
    const tag sheet = sheet_of(feature);
    std::vector<tag> three(lines.begin(), lines.end() - 1);
    binder_wrap_data e = chain_data(three, per, dir, "KEPT", 0, 0);
    EXPECT_EQ(KX_DIE_edit_binder_wrap(feature, &e), DIE_BNDWRP_ERR_OPEN_CHAIN);
    EXPECT_EQ(sheet_of(feature), sheet);
    // Type 4 (over the wrap's own sheet) is refused at an edit too.
    binder_wrap_data over{};
    over.input_type = 4;
    over.input.sheet = sheet;
    over.second_value = 0.01;
    EXPECT_EQ(KX_DIE_edit_binder_wrap(feature, &over), KX_ERR_NOT_SUPPORTED);
    EXPECT_EQ(sheet_of(feature), sheet);
    binder_wrap_data r{};
    ASSERT_EQ(KX_DIE_ask_binder_wrap(feature, &r), 0);
    EXPECT_EQ(r.input.chain.per_string[0], 4);
    KX_DIE_free_binder_wrap(&r);
}

// Saved and opened again, the wrap reads back as made and follows an
// update; an undo takes a new wrap back.
TEST_F(BinderWrapTest, SaveReopenAndUndoKeepTheWrap) {
    std::vector<tag> lines = chain({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    int per = 0, dir = 0;
    binder_wrap_data d = chain_data(lines, per, dir, "SAVED", 10, 1);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "second", &mark), 0);
    tag second = NULL_TAG;
    d.flag = 0;
    ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &second), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(DIE_BNDWRP_is_a_bndwrp_frec(second), 0);
    EXPECT_EQ(DIE_BNDWRP_is_a_bndwrp_frec(feature), 1);
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    const tag part = open(path("wrap.prt"));
    ASSERT_NE(part, NULL_TAG);
    std::vector<tag> wraps;
    for (tag f : host::feature::features_of_part(part))
        if (DIE_BNDWRP_is_a_bndwrp_frec(f)) wraps.push_back(f);
    ASSERT_EQ(wraps.size(), 1u);
    binder_wrap_data r{};
    ASSERT_EQ(KX_DIE_ask_binder_wrap(wraps[0], &r), 0);
    EXPECT_EQ(std::string(r.name), "SAVED");
    EXPECT_EQ(r.flag, 0);
    EXPECT_NEAR(normal_of(sheet_of(wraps[0]))[2], -1, 1e-9) << "the flag is saved with the wrap";
    EXPECT_EQ(r.first_value, 10);
    ASSERT_EQ(r.input_type, 3);
    EXPECT_EQ(r.input.chain.per_string[0], 4);
    KX_DIE_free_binder_wrap(&r);
    EXPECT_NEAR(area_of(sheet_of(wraps[0])), 8400, 8.4e-3);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(sheet_of(wraps[0])), 8400, 8.4e-3);
    EXPECT_NEAR(normal_of(sheet_of(wraps[0]))[2], -1, 1e-9);
}

// ---- wraps fitted to curved faces ----

// The faces of the surface type left of a body after the block at `at` of
// `size` is taken away from it (no block: the body's own).
std::vector<tag> faces_left(int body, const V* at, const V* size, int type) {
    if (at) {
        int tool = 0;
        ZQ_BODY_make_block(at->data(), size->data(), &tool);
        ZQ_BODY_boolean(body, tool, ZQ_SUBTRACT);
    }
    std::vector<tag> out;
    for (int f : host::kernel::faces_of(body)) {
        int t = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &t, p, d, &r, &r2, &sense);
        if (t == type) out.push_back(host::kernel::object_of(f));
    }
    return out;
}

// The cap x <= c of a sphere of radius r about the origin (c = r: the
// whole sphere).
std::vector<tag> sphere_cap(double r, double c) {
    int sphere = 0;
    const double centre[3] = {0, 0, 0};
    ZQ_BODY_make_sphere(centre, r, &sphere);
    if (c >= r) return faces_left(sphere, nullptr, nullptr, ZQ_SURF_SPHERE);
    const V at{c, -2 * r, -2 * r}, size{4 * r, 4 * r, 4 * r};
    return faces_left(sphere, &at, &size, ZQ_SURF_SPHERE);
}

// Points over a sheet: a grid inside its face and points along its edges.
std::vector<V> points_on(tag sheet) {
    std::vector<V> out;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(sheet))) {
        int n = 0;
        double* s = nullptr;
        ZQ_FACE_ask_inside_points(f, 16, &n, &s);
        for (int i = 0; i < n; ++i) out.push_back({s[6 * i], s[6 * i + 1], s[6 * i + 2]});
        SM_free(s);
    }
    return out;
}

binder_wrap_data faces_data(std::vector<tag>& faces, double first, double tolerance, int flag) {
    binder_wrap_data d{};
    d.input_type = 2;
    d.input.objects = {static_cast<int>(faces.size()), faces.data()};
    d.name = const_cast<char*>("CURVED");
    d.first_value = first;
    d.second_value = tolerance;
    d.flag = flag;
    return d;
}

// Caps of spheres: the sheet keeps to the sphere within the tolerance over
// the cap, spans the cap's rim radius sqrt(r^2 - c^2) plus the extension
// across, stays within the cap's heights along x (the wild fit of the
// cap x <= -6 of radius 10 at tolerance 5 ran from x = -76 to 19), faces
// -x like the cap, and over a flat cap has about the cap's area 2 pi r h,
// itself near the projected pi rho^2.
TEST_F(BinderWrapTest, AWrapOfASphereCapKeepsToTheCap) {
    struct Cap {
        const char* what;
        double r, c, tolerance, first;
    } caps[] = {
        {"the cap x <= -6 of radius 10 at tolerance 5, extended by 3", 10, -6, 5, 3},
        {"the same cap at tolerance 0.05", 10, -6, 0.05, 0},
        {"a flat cap x <= -95 of radius 100", 100, -95, 0.1, 0},
    };
    for (const Cap& c : caps) {
        SCOPED_TRACE(c.what);
        std::vector<tag> faces = sphere_cap(c.r, c.c);
        ASSERT_FALSE(faces.empty());
        binder_wrap_data d = faces_data(faces, c.first, c.tolerance, 0);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
        const tag sheet = sheet_of(feature);
        const double rho = std::sqrt(c.r * c.r - c.c * c.c);
        // Heights are along -x: the sheet lies between the cap's pole and
        // its rim, within the tolerance and never beyond the extension.
        const double slack = std::min(c.tolerance, c.first > 0 ? c.first : c.tolerance);
        double across = 0;
        for (const V& p : points_on(sheet)) {
            EXPECT_GE(p[0], -c.r - slack);
            EXPECT_LE(p[0], c.c + slack);
            const double out = std::hypot(p[1], p[2]);
            across = std::max(across, out);
            if (out <= rho && c.tolerance < 1) {
                EXPECT_NEAR(std::sqrt(p[0] * p[0] + out * out), c.r, c.tolerance);
            }
        }
        EXPECT_NEAR(across, rho + c.first, 0.01 * (rho + c.first));
        EXPECT_NEAR(normal_of(sheet)[0], -1, 1e-3);
        if (c.first == 0) {
            const double cap = 2 * M_PI * c.r * (c.r + c.c);
            EXPECT_NEAR(area_of(sheet), cap, 0.01 * cap);
            EXPECT_GT(area_of(sheet), M_PI * rho * rho);
        }
    }
}

// A patch of a cylinder of radius 30 along y (the part z >= 12, a half
// angle of acos(0.4)): the wrap's points lie within the fit tolerance of
// radius 30 over the patch, its footprint spans the patch's chord and
// length plus the extension, its area is the patch's 30 * 2 acos(0.4) *
// 80, and its normal runs along +z, reversed by flag 1.
TEST_F(BinderWrapTest, AWrapOfACylinderPatchKeepsToItsRadius) {
    int cylinder = 0;
    const double base[3] = {0, -40, 0}, axis[3] = {0, 1, 0};
    ZQ_BODY_make_cylinder(base, axis, 30, 80, &cylinder);
    const V at{-50, -50, -50}, size{100, 100, 62};
    std::vector<tag> faces = faces_left(cylinder, &at, &size, ZQ_SURF_CYLINDER);
    ASSERT_FALSE(faces.empty());
    const double half_chord = 30 * std::sin(std::acos(0.4));
    // Extended, the sheet turns flat at the patch's rim, where it falls
    // at a slope of 2.3: the bend needs a wider tolerance.
    struct Row {
        double first;
        int flag;
        double tolerance;
    } rows[] = {{0, 0, 0.05}, {6, 1, 0.5}};
    for (const auto& [first, flag, tolerance] : rows) {
        SCOPED_TRACE(first);
        binder_wrap_data d = faces_data(faces, first, tolerance, flag);
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_DIE_create_binder_wrap(&d, &feature), 0);
        const tag sheet = sheet_of(feature);
        double wide = 0, long_ = 0;
        for (const V& p : points_on(sheet)) {
            wide = std::max(wide, std::fabs(p[0]));
            long_ = std::max(long_, std::fabs(p[1]));
            EXPECT_GE(p[2], 12 - tolerance);
            EXPECT_LE(p[2], 30 + tolerance);
            if (std::fabs(p[0]) <= half_chord) {
                EXPECT_NEAR(std::hypot(p[0], p[2]), 30, tolerance);
            }
        }
        EXPECT_NEAR(wide, half_chord + first, 1e-3);
        EXPECT_NEAR(long_, 40 + first, 1e-3);
        EXPECT_NEAR(normal_of(sheet)[2], flag == 1 ? -1 : 1, 1e-3);
        if (first == 0) {
            EXPECT_NEAR(area_of(sheet), 30 * 2 * std::acos(0.4) * 80, 0.01 * 5565);
        }
    }
}

// Faces no sheet can follow within the tolerance make nothing: a whole
// sphere (its normals cancel) and a half sphere whose rim stands upright
// (too steep for 0.001); the model is left as it was.
TEST_F(BinderWrapTest, FacesThatCannotBeFittedMakeNothing) {
    struct Case {
        const char* what;
        double c, tolerance;
    } cases[] = {{"a whole sphere", 10, 5}, {"a half sphere", 0, 1e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tag> faces = sphere_cap(10, c.c);
        ASSERT_FALSE(faces.empty());
        binder_wrap_data d = faces_data(faces, 2, c.tolerance, 0);
        const auto bodies = host::kernel::bodies();
        const int features = feature_count(part_);
        const auto marks = host::undo::marks().size();
        tag feature = 77;
        EXPECT_EQ(KX_DIE_create_binder_wrap(&d, &feature), DIE_BNDWRP_ERR_NO_FIT);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(host::kernel::bodies(), bodies);
        EXPECT_EQ(feature_count(part_), features);
        EXPECT_EQ(host::undo::marks().size(), marks);
    }
}

// The kernel's fit at the limit of its tolerance: the least deviation it
// finds is met at that tolerance and refused just below it, with nothing
// made; the normal is the cap's mean normal -x either way.
TEST_F(BinderWrapTest, TheFitIsMadeAtItsDeviationAndRefusedBelow) {
    const std::vector<tag> cap = sphere_cap(10, -6);
    ASSERT_EQ(cap.size(), 1u);
    const int face = host::kernel::entity_of(cap[0]);
    int body = -1;
    double normal[3], deviation = 0;
    ZQ_BODY_fit_faces(1, &face, 0, 1e-9, &body, normal, &deviation);
    EXPECT_EQ(body, 0);
    ASSERT_TRUE(std::isfinite(deviation));
    ASSERT_GT(deviation, 1e-9);
    const double least = deviation;
    for (const auto& [tolerance, made] : {std::pair{least * (1 - 1e-6), false}, std::pair{least, true}}) {
        SCOPED_TRACE(tolerance);
        const auto bodies = host::kernel::bodies();
        ZQ_BODY_fit_faces(1, &face, 0, tolerance, &body, normal, &deviation);
        EXPECT_EQ(body != 0, made);
        EXPECT_EQ(deviation, least);
        EXPECT_EQ(host::kernel::bodies().size(), bodies.size() + (made ? 1 : 0));
        EXPECT_NEAR(normal[0], -1, 1e-5);
    }
}

}  // namespace

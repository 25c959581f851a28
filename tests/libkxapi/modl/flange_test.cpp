// Flanges on a 100 x 50 x 2 plate along its top edge at y = 50: the bend
// and web match their closed forms formed, half formed and flat (the flat
// strip the bend-allowance formula's length), edits reach the body at the
// update, the records come back as given, and refusals leave the model as
// it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <algorithm>
#include <utility>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/support/listing.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "kx_modl_copy.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPlate = 100.0 * 50 * 2;
constexpr double kT = 2, kR = 3, kL = 20;
// The flange's closed form formed: the bend's quarter ring and the web.
const double kFlange = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) * 100 + kL * kT * 100;  // 400 pi + 4000

// The bend's developed length by the default formula.
double developed(double angle_deg) { return (kR + kT * 0.44) * angle_deg * kPi / 180; }
// The bend and web at forming factor f (the fibre 0.44 T inside keeps D).
double flange_at(double f, double angle_deg = 90) {
    const double full = angle_deg * kPi / 180, d = developed(angle_deg), k = d / full - kR;
    return kT * (d + f * full * (kT / 2 - k)) * 100 + kL * kT * 100;
}

class Flange : public ::testing::Test {
public:
    void SetUp() override { start(); }
    void TearDown() override {
        KX_MODL_unregister_rpo_routine();
        kxtest::fresh_process();
    }
    void start() {
        kxtest::fresh_process();
        part_ = host::parts::create("flange.prt");
        host::parts::set_work_part(part_);
        const char* sizes[] = {"100", "50", "2"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block_), 0);
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block_);
        ASSERT_NE(body_, 0u);
        top_ = face_where(2, 2, 2, 2);
        edge_ = edge_where(1, 50, 2, 2);
        ASSERT_NE(top_, NULL_TAG);
        ASSERT_NE(edge_, NULL_TAG);
    }

    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    double box(int i) const {
        double b[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(body_), b);
        return b[i];
    }
    // The face whose box is flat at `at` on `axis` and on `axis2` at `at2`
    // (an axis of -1: any).
    tag face_where(int axis, double at, int, double) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[axis] - at) < 1e-6 && std::abs(b[axis + 3] - at) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    tag edge_where(int a1, double at1, int a2, double at2) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            double b[6];
            ZQ_TOPOL_find_box(e, b);
            if (std::abs(b[a1] - at1) < 1e-6 && std::abs(b[a1 + 3] - at1) < 1e-6 && std::abs(b[a2] - at2) < 1e-6 &&
                std::abs(b[a2 + 3] - at2) < 1e-6)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    std::vector<double> cylinder_radii() const {
        std::vector<double> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double point[3], dir[3], b[6], r = 0, r2 = 0;
            EXPECT_EQ(KX_MODL_ask_face_data(host::kernel::object_of(f), &type, point, dir, b, &r, &r2, &sense), 0);
            if (type == KX_MODL_FACE_CYLINDER) out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int create(tag* feature, const char* length = "20", const char* extent_1 = nullptr, const char* side = "0") {
        const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
        return KX_MODL_create_flange(v1, x, v3, top_, edge_, extent_1, nullptr, length, "90", "3", side, side, 1, 2, 3,
                                     feature);
    }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG, top_ = NULL_TAG, edge_ = NULL_TAG, block_ = NULL_TAG;
};

// A flange record with every text set: kind-1 texts "0", the others given.
struct Record {
    std::string texts[21];
    flange_parms p{};
    Record() {
        const char* init[] = {"20", "90", "3", "0", "0", "0", "0", "1", "2", "3", "4", "5", "6", "7", "8"};
        for (int i = 0; i < 15; ++i) texts[i] = init[i];
        p.value_1 = texts[0].data();
        p.value_2 = texts[1].data();
        p.value_3 = texts[2].data();
        p.side_1_kind = p.side_2_kind = 1;
        p.side_1_pair[0] = texts[3].data();
        p.side_1_pair[1] = texts[4].data();
        p.side_2_pair[0] = texts[5].data();
        p.side_2_pair[1] = texts[6].data();
        p.side_1_triple[0] = texts[7].data();
        p.side_1_triple[1] = texts[8].data();
        p.side_1_triple[2] = texts[9].data();
        p.side_2_triple[0] = texts[10].data();
        p.side_2_triple[1] = texts[11].data();
        p.side_2_triple[2] = texts[12].data();
        p.side_1_single = texts[13].data();
        p.side_2_single = texts[14].data();
    }
};

void free_parms(flange_parms* p) {
    for (char* t : {p->extent_1, p->extent_2, p->value_1, p->value_2, p->value_3, p->side_1_pair[0], p->side_1_pair[1],
                    p->side_2_pair[0], p->side_2_pair[1], p->side_1_triple[0], p->side_1_triple[1],
                    p->side_1_triple[2], p->side_2_triple[0], p->side_2_triple[1], p->side_2_triple[2],
                    p->side_1_single, p->side_2_single, p->attribute_text})
        if (t) KX_free(t);
    KX_free(p);
}

TEST_F(Flange, FormedFlangeAddsTheBendAndWebOfItsClosedForm) {
    EXPECT_NEAR(kFlange, 400 * kPi + 4000, 1e-9);
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate + kFlange, 1e-6);
    const std::vector<double> radii = cylinder_radii();
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0], kR, 1e-9);
    EXPECT_NEAR(radii[1], kR + kT, 1e-9);
    // The web stands up beside the plate's end: R + T past the edge, L
    // above the bend's end, the width of the edge.
    EXPECT_NEAR(box(4), 50 + kR + kT, 1e-6);
    EXPECT_NEAR(box(5), kT + kR + kL, 1e-6);
    EXPECT_NEAR(box(3) - box(0), 100, 1e-6);
    EXPECT_EQ(FLANGE_is_a_flange_frec(feature), 1);
}

TEST_F(Flange, SheetMetalCreatorBuildsTheSameFlangeAndAnswersTheBody) {
    Record r;
    double a = 7, b = 7, c = 7;
    tag body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smd_flange(top_, edge_, &a, &b, &c, &r.p, &body), 0);
    EXPECT_EQ(body, body_);
    EXPECT_EQ(a + b + c, 0.0);
    EXPECT_NEAR(volume(), kPlate + kFlange, 1e-6);
}

TEST_F(Flange, ExtentsAndSidesSetTheWidth) {
    struct Row {
        const char* what;
        const char* extent_1;
        const char* side;
        double width;
    } rows[] = {
        {"empty extent keeps the edge's width", "", "0", 100},
        {"null extent keeps it too", nullptr, "0", 100},
        {"given extent", "60", "0", 60},
        {"sides set back by 7.5 each", nullptr, "7.5", 85},
        {"extent and sides", "60", "7.5", 45},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start();
        tag feature = NULL_TAG;
        ASSERT_EQ(create(&feature, "20", row.extent_1, row.side), 0);
        const double bend = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) + kL * kT;
        EXPECT_NEAR(volume(), kPlate + bend * row.width, 1e-6);
    }
}

TEST_F(Flange, AskedEditedAndUpdatedTheWebGrows) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    flange_parms* p = nullptr;
    ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &p), 0);
    EXPECT_STREQ(p->value_1, "20");
    EXPECT_STREQ(p->value_2, "90");
    EXPECT_STREQ(p->value_3, "3");
    EXPECT_STREQ(p->extent_1, "100");
    EXPECT_STREQ(p->extent_2, "0");
    EXPECT_STREQ(p->side_1_triple[0], "0.0");
    EXPECT_EQ(p->side_1_kind, 1);
    EXPECT_EQ(p->attribute_text, nullptr);
    EXPECT_EQ(p->option_1 * 100 + p->option_2 * 10 + p->option_3, 123);
    std::string thirty = "30";
    char* old = std::exchange(p->value_1, thirty.data());
    ASSERT_EQ(KX_MODL_edit_smd_flange(feature, p), 0);
    p->value_1 = old;
    EXPECT_NEAR(volume(), kPlate + kFlange, 1e-6);  // the edit waits for the update
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + kFlange + 2000, 1e-6);
    free_parms(p);
}

TEST_F(Flange, SwappedRecordPassedBackLeavesTheSides) {
    Record r;
    r.p.sides_swapped = 1;
    r.texts[3] = "4";  // first side set back by 4
    r.texts[5] = "9";
    r.p.side_1_pair[0] = r.texts[3].data();
    r.p.side_2_pair[0] = r.texts[5].data();
    double a, b, c;
    tag body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_smd_flange(top_, edge_, &a, &b, &c, &r.p, &body), 0);
    std::vector<tag> flanges;
    for (tag f : host::feature::features_of_part(part_))
        if (FLANGE_is_a_flange_frec(f)) flanges.push_back(f);
    ASSERT_EQ(flanges.size(), 1u);
    flange_parms* p = nullptr;
    ASSERT_EQ(KX_MODL_ask_flange_parms(flanges[0], &p), 0);
    EXPECT_EQ(p->sides_swapped, 1);
    EXPECT_STREQ(p->side_1_pair[0], "4");
    EXPECT_STREQ(p->side_2_pair[0], "9");
    ASSERT_EQ(KX_MODL_edit_smd_flange(flanges[0], p), 0);
    free_parms(p);
    ASSERT_EQ(KX_MODL_ask_flange_parms(flanges[0], &p), 0);
    EXPECT_STREQ(p->side_1_pair[0], "4");
    EXPECT_STREQ(p->side_2_pair[0], "9");
    free_parms(p);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double bend = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) + kL * kT;
    EXPECT_NEAR(volume(), kPlate + bend * (100 - 13), 1e-6);
}

// Each side kind takes its own texts (the first sets the end back); kind 5
// takes none but is kept.
TEST_F(Flange, SideKindsTakeTheirOwnTexts) {
    struct Row {
        int kind;
        double setback;  // the first side's, the second side's kind 1 by 2
    } rows[] = {{1, 0}, {2, 1}, {3, 1}, {4, 7}, {5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        start();
        Record r;
        r.texts[5] = "2";
        r.p.side_2_pair[0] = r.texts[5].data();
        double a, b, c;
        tag body = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_smd_flange(top_, edge_, &a, &b, &c, &r.p, &body), 0);
        tag feature = NULL_TAG;
        for (tag f : host::feature::features_of_part(part_))
            if (FLANGE_is_a_flange_frec(f)) feature = f;
        r.p.side_1_kind = row.kind;
        if (row.kind == 5) r.p.side_1_pair[0] = nullptr;  // no text is read
        ASSERT_EQ(KX_MODL_edit_smd_flange(feature, &r.p), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        const double bend = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) + kL * kT;
        EXPECT_NEAR(volume(), kPlate + bend * (100 - 2 - row.setback), 1e-6);
        flange_parms* p = nullptr;
        ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &p), 0);
        EXPECT_EQ(p->side_1_kind, row.kind);
        EXPECT_EQ(p->side_2_kind, 1);
        free_parms(p);
    }
}

TEST_F(Flange, ProcessFactorReshapesTheBendAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    struct Row {
        double factor;
        double volume;
    } rows[] = {{0.5, kPlate + flange_at(0.5)}, {0.0, kPlate + flange_at(0.0)}, {1.0, kPlate + kFlange}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        ASSERT_EQ(KX_MODL_set_flange_proc_factor(feature, row.factor), 0);
        double f = -1;
        ASSERT_EQ(KX_MODL_ask_flange_proc_factor(feature, &f), 0);
        EXPECT_EQ(f, row.factor);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(volume(), row.volume, 1e-6);
        if (row.factor == 0.0) {
            // Flat: a plate 100 x (50 + D + 20), D the formula's length.
            EXPECT_NEAR(box(4) - box(1), 50 + developed(90) + 20, 1e-9);
            EXPECT_NEAR(100 * (box(4) - box(1)), 7609.47, 0.01);
            EXPECT_NEAR(box(5) - box(2), kT, 1e-9);
        }
        if (row.factor == 0.5) {
            // The web leans at 45 degrees: its far top corner.
            EXPECT_GT(box(5), 10);
            EXPECT_LT(box(5), kT + kR + kL);
        }
    }
    EXPECT_NEAR(box(4), 50 + kR + kT, 1e-9);
    EXPECT_NEAR(box(5), kT + kR + kL, 1e-9);
    // Forming through the bend-allowance service reaches the body too.
    unsigned char changed = 0;
    ASSERT_EQ(KX_MODL_unform_features(1, &feature, &changed), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + flange_at(0.0), 1e-6);
}

TEST_F(Flange, FactorOutsideZeroToOneIsTheHostsRefusal) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    EXPECT_EQ(KX_MODL_set_flange_proc_factor(feature, 1.5), FEAT_ERR_BAD_PARAMETERS);
    EXPECT_EQ(KX_MODL_set_flange_proc_factor(feature, -0.01), FEAT_ERR_BAD_PARAMETERS);
    EXPECT_EQ(KX_MODL_set_flange_proc_factor(feature, 1.0), 0);
    double f = 0;
    ASSERT_EQ(KX_MODL_ask_flange_proc_factor(feature, &f), 0);
    EXPECT_EQ(f, 1.0);
    EXPECT_EQ(KX_MODL_set_flange_proc_factor(body_, 0.5), 1105004);
}

TEST_F(Flange, NewFormulaChangesTheDevelopedLength) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    ASSERT_EQ(KX_MODL_edit_bend_allowance_formula(feature, "(Radius+Thickness*0.5)*rad(Angle)"), 0);
    ASSERT_EQ(KX_MODL_set_flange_proc_factor(feature, 0.0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(box(4) - box(1), 50 + (kR + kT * 0.5) * kPi / 2 + 20, 1e-9);
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(feature, "-Radius"), FEAT_ERR_BAD_PARAMETERS);
}

int answer_five(tag) { return 5; }
int answer_zero(tag) { return 0; }

TEST_F(Flange, PositioningRoutineDecides) {
    struct Row {
        const char* what;
        int (*routine)(tag);
        int status;
    } rows[] = {{"none", nullptr, 0}, {"answers 0", answer_zero, 0}, {"answers 5", answer_five, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start();
        if (row.routine) ASSERT_EQ(KX_MODL_register_rpo_routine(row.routine), 0);
        const std::string before = host::control::model_fingerprint();
        tag feature = NULL_TAG;
        EXPECT_EQ(create(&feature), row.status);
        if (row.status != 0) {
            EXPECT_EQ(host::control::model_fingerprint(), before);
            EXPECT_NEAR(volume(), kPlate, 1e-6);
        } else {
            EXPECT_NEAR(volume(), kPlate + kFlange, 1e-6);
        }
        KX_MODL_unregister_rpo_routine();
    }
}

TEST_F(Flange, InsetFlangeCutsThePlateBack) {
    Record r;
    std::string five = "5";
    inset_flange_parms ip{};
    ip.base_parms = &r.p;
    ip.inset_text_1 = five.data();
    ip.inset_setting_1 = 7;
    r.p.side_1_kind = r.p.side_2_kind = 2;  // read as kind 1 by the inset flange
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_inset_flange(top_, edge_, v1, x, v3, &ip, &feature), 0);
    EXPECT_NEAR(volume(), kPlate - 1000 + kFlange, 1e-6);
    EXPECT_EQ(INSTFLNG_is_a_inset_flange_frec(feature), 1);
    inset_flange_parms* got = nullptr;
    ASSERT_EQ(KX_MODL_ask_inset_flange_parms(feature, &got), 0);
    EXPECT_STREQ(got->inset_text_1, "5");
    EXPECT_STREQ(got->inset_text_2, "0.0");  // a null text keeps the host's
    EXPECT_EQ(got->inset_setting_1, 7);
    EXPECT_STREQ(got->base_parms->value_1, "20");
    flange_parms* plain = nullptr;
    ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &plain), 0);
    free_parms(plain);
    std::string eight = "8";
    KX_free(got->inset_text_1);
    got->inset_text_1 = eight.data();
    ASSERT_EQ(KX_MODL_edit_inset_flange(feature, got), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate - 1600 + kFlange, 1e-6);
    got->inset_text_1 = nullptr;
    KX_free(got->inset_text_2);
    KX_free(got->inset_text_3);
    free_parms(got->base_parms);
    KX_free(got);
}

// An inset flange pasted onto a second plate like the first cuts that
// plate back by its inset and adds its bend and web (the closed form the
// first one has, 5 x 2 x 100 back); its inset record is its own: an inset
// of 8 given to the copy cuts 3 x 2 x 100 more from the second plate only.
TEST_F(Flange, InsetFlangePastedOntoAnotherPlate) {
    Record r;
    std::string five = "5";
    inset_flange_parms ip{};
    ip.base_parms = &r.p;
    ip.inset_text_1 = five.data();
    ip.inset_setting_1 = 7;
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_inset_flange(top_, edge_, v1, x, v3, &ip, &feature), 0);
    ASSERT_NEAR(volume(), kPlate - 1000 + kFlange, 1e-6);
    const char* sizes[] = {"100", "50", "2"};
    const double origin[] = {0, 200, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    tag second = FREC_ask_body(block);
    std::swap(body_, second);
    const tag top2 = face_where(2, 2, 2, 2), edge2 = edge_where(1, 250, 2, 2);
    std::swap(body_, second);
    ASSERT_NE(edge2, NULL_TAG);

    tag group[] = {feature};
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0);
    std::vector<tag> olds(refs, refs + n), news;
    for (tag t : olds) news.push_back(t == top_ ? top2 : (t == edge_ || t == NULL_TAG) ? edge2 : NULL_TAG);
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
    KX_free(refs);
    ASSERT_EQ(KX_MODL_paste_features(group, 1, olds.data(), news.data(), n, 0, 0), 0);
    int count = 0;
    unsigned int *old_features = nullptr, *new_features = nullptr;
    FREC_ask_last_copy(&count, &old_features, &new_features);
    ASSERT_EQ(count, 1);
    const tag copy = new_features[0];
    SM_free(old_features);
    SM_free(new_features);
    EXPECT_EQ(INSTFLNG_is_a_inset_flange_frec(copy), 1);
    EXPECT_EQ(FREC_ask_body(copy), second);
    std::swap(body_, second);
    EXPECT_NEAR(volume(), kPlate - 1000 + kFlange, 1e-6);
    std::swap(body_, second);

    inset_flange_parms* got = nullptr;
    ASSERT_EQ(KX_MODL_ask_inset_flange_parms(copy, &got), 0);
    EXPECT_STREQ(got->inset_text_1, "5");
    EXPECT_EQ(got->inset_setting_1, 7);
    std::string eight = "8";
    KX_free(got->inset_text_1);
    got->inset_text_1 = eight.data();
    ASSERT_EQ(KX_MODL_edit_inset_flange(copy, got), 0);
    got->inset_text_1 = nullptr;
    KX_free(got->inset_text_2);
    KX_free(got->inset_text_3);
    free_parms(got->base_parms);
    KX_free(got);
    ASSERT_EQ(KX_MODL_update(), 0);
    std::swap(body_, second);
    EXPECT_NEAR(volume(), kPlate - 1600 + kFlange, 1e-6);
    std::swap(body_, second);
    EXPECT_NEAR(volume(), kPlate - 1000 + kFlange, 1e-6);
}

// The inset ask takes inset flanges only; the inset edit takes a plain
// flange too and changes its flange share: a web of 23 instead of 20.
TEST_F(Flange, InsetAskRefusesAPlainFlangeWhichTheInsetEditChanges) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    inset_flange_parms* got = reinterpret_cast<inset_flange_parms*>(1);
    EXPECT_EQ(KX_MODL_ask_inset_flange_parms(feature, &got), 1105004);
    EXPECT_EQ(got, nullptr);
    Record r;
    r.texts[0] = "23";
    r.p.value_1 = r.texts[0].data();
    std::string t = "1";
    inset_flange_parms ip{&r.p, 0, 0, 0, t.data(), t.data(), t.data()};
    EXPECT_EQ(KX_MODL_edit_inset_flange(feature, &ip), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kPlate + kFlange + 3 * kT * 100, 1e-6);
    EXPECT_EQ(FLANGE_is_a_flange_frec(feature), 1);
    flange_parms* p = reinterpret_cast<flange_parms*>(1);
    EXPECT_EQ(KX_MODL_ask_flange_parms(body_, &p), 1105004);
    EXPECT_EQ(p, nullptr);
}

// Arguments bad in two ways at once: the face, the edge, the edge on the
// face and the feature's kind are refused before a null or bad record,
// vector or output is looked at; the model stays as it was.
TEST_F(Flange, FaceEdgeAndKindAreRefusedBeforeTheRecord) {
    tag plain = NULL_TAG;
    ASSERT_EQ(create(&plain), 0);
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, nan3[3] = {NAN, 0, 0};
    struct Row {
        const char* what;
        int status;
        std::function<int(Flange&)> call;
    } rows[] = {
        {"create: face of nothing, null value", 875288,
         [&](Flange& t) {
             tag f = 77;
             return KX_MODL_create_flange(x, x, x, t.block_, t.edge_, nullptr, nullptr, nullptr, "90", "3", "0", "0",
                                          0, 0, 0, &f);
         }},
        {"create: edge of nothing, vector not finite", 875288,
         [&](Flange& t) {
             tag f = 77;
             return KX_MODL_create_flange(nan3, x, x, t.top_, t.block_, nullptr, nullptr, "20", "90", "3", "0", "0", 0,
                                          0, 0, &f);
         }},
        {"create: null x direction", 1105005,
         [&](Flange& t) {
             tag f = 77;
             return KX_MODL_create_flange(v1, nullptr, x, t.top_, t.edge_, nullptr, nullptr, "20", "90", "3", "0", "0",
                                          0, 0, 0, &f);
         }},
        {"smd: face of nothing, null record and output", 875288,
         [&](Flange& t) {
             double a, b, c;
             return KX_MODL_create_smd_flange(t.block_, t.edge_, &a, &b, &c, nullptr, nullptr);
         }},
        {"smd: edge not on the face, null record", 1060043,
         [&](Flange& t) {
             double a, b, c;
             tag body = 77;
             return KX_MODL_create_smd_flange(t.top_, t.edge_where(1, 50, 2, 0), &a, &b, &c, nullptr, &body);
         }},
        {"smd: sound place, null record", 1105014,
         [&](Flange& t) {
             double a, b, c;
             tag body = 77;
             return KX_MODL_create_smd_flange(t.top_, t.edge_, &a, &b, &c, nullptr, &body);
         }},
        {"inset: face of nothing, null vectors and record", 875288,
         [&](Flange& t) {
             tag f = 77;
             return KX_MODL_create_inset_flange(t.block_, t.edge_, nullptr, nullptr, nullptr, nullptr, &f);
         }},
        {"ask: no flange, null output", 1105004,
         [&](Flange& t) { return KX_MODL_ask_flange_parms(t.body_, nullptr); }},
        {"edit: no flange, null record", 1105004,
         [&](Flange& t) { return KX_MODL_edit_smd_flange(t.body_, nullptr); }},
        {"edit: flange, null record", 1105005, [&](Flange&) { return KX_MODL_edit_smd_flange(plain, nullptr); }},
        {"factor: no flange, null output", 1105004,
         [&](Flange& t) { return KX_MODL_ask_flange_proc_factor(t.block_, nullptr); }},
        {"factor: flange, null output", 1105005,
         [&](Flange&) { return KX_MODL_ask_flange_proc_factor(plain, nullptr); }},
        {"inset ask: plain flange, null output", 1105004,
         [&](Flange&) { return KX_MODL_ask_inset_flange_parms(plain, nullptr); }},
        {"inset edit: no flange, null record", 1105004,
         [&](Flange& t) { return KX_MODL_edit_inset_flange(t.block_, nullptr); }},
        {"inset edit: flange, null record", 1105005,
         [&](Flange&) { return KX_MODL_edit_inset_flange(plain, nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = host::control::model_fingerprint();
        EXPECT_EQ(row.call(*this), row.status);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_NEAR(volume(), kPlate + kFlange, 1e-6);
    }
}

TEST_F(Flange, BadInputIsRefusedWithTheModelAsItWas) {
    const std::string long_text(257, '1');
    const double nan3[3] = {NAN, 0, 0};
    struct Row {
        const char* what;
        int status;
        std::function<int(Flange&, tag*)> call;
    } rows[] = {
        {"first vector not finite", 1105004,
         [&](Flange& t, tag* f) {
             const double x[3] = {1, 0, 0};
             return KX_MODL_create_flange(nan3, x, x, t.top_, t.edge_, nullptr, nullptr, "20", "90", "3", "0", "0", 0,
                                          0, 0, f);
         }},
        {"x direction not finite", 1105005,
         [&](Flange& t, tag* f) {
             const double x[3] = {1, 0, 0};
             return KX_MODL_create_flange(x, nan3, x, t.top_, t.edge_, nullptr, nullptr, "20", "90", "3", "0", "0", 0,
                                          0, 0, f);
         }},
        {"null value", 1105016,
         [&](Flange& t, tag* f) {
             const double x[3] = {1, 0, 0};
             return KX_MODL_create_flange(x, x, x, t.top_, t.edge_, nullptr, nullptr, nullptr, "90", "3", "0", "0", 0,
                                          0, 0, f);
         }},
        {"extent over 256", 1105014,
         [&](Flange& t, tag* f) { return t.create(f, "20", long_text.c_str()); }},
        {"length over 256", 1105016, [&](Flange& t, tag* f) { return t.create(f, long_text.c_str()); }},
        {"face of nothing", 875288,
         [&](Flange& t, tag* f) {
             const double x[3] = {1, 0, 0};
             return KX_MODL_create_flange(x, x, x, t.block_, t.edge_, nullptr, nullptr, "20", "90", "3", "0",
                                          "0", 0, 0, 0, f);
         }},
        {"edge not on the face", 1060043,
         [&](Flange& t, tag* f) {
             const double x[3] = {1, 0, 0};
             return KX_MODL_create_flange(x, x, x, t.top_, t.edge_where(1, 50, 2, 0), nullptr, nullptr, "20", "90",
                                          "3", "0", "0", 0, 0, 0, f);
         }},
        {"length 0", 1060001, [&](Flange& t, tag* f) { return t.create(f, "0"); }},
        {"length not an expression", 1060001, [&](Flange& t, tag* f) { return t.create(f, "nope+"); }},
        {"wider than the edge", 1060004, [&](Flange& t, tag* f) { return t.create(f, "20", "101"); }},
        {"sides meet", 1060004, [&](Flange& t, tag* f) { return t.create(f, "20", nullptr, "50"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start();
        const std::string before = host::control::model_fingerprint();
        tag feature = 77;
        EXPECT_EQ(row.call(*this, &feature), row.status);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
}

TEST_F(Flange, TextsAtTheirLengthLimitAreTaken) {
    // 256 characters is the longest text taken (257 is refused above): the
    // length 20 and the width 60 written with leading zeros.
    std::string length(256, '0');
    length.replace(254, 2, "20");
    std::string width(256, '0');
    width.replace(254, 2, "60");
    start();
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature, length.c_str(), width.c_str()), 0);
    EXPECT_NE(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kPlate + kFlange * 60 / 100, 1e-6);
}

TEST_F(Flange, CheckListsEveryRefusal) {
    FLANGE_pdata_t d;
    FLANGE_initialize_pdata(&d);
    ASSERT_EQ(FLANGE_set_orientation_length_width(&d, top_, edge_), 0);
    std::strcpy(d.value[0], "-1");
    std::strcpy(d.value[1], "200");
    std::strcpy(d.value[2], "0");
    int n = 0;
    int* codes = nullptr;
    FLANGE_check_pdata(&d, &n, &codes);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(codes, codes + n), (std::vector<int>{1060001, 1060002, 1060003}));
    SM_free(codes);
}

TEST_F(Flange, LinkReferenceFailureIsWrittenWithItsText) {
    struct Row {
        const char* what;
        const char* routine;
        int code;
    } rows[] = {{"no list", "KI_crlist", 670005}, {"no list, another code", "KI_crlist", 875008}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start();
        ASSERT_EQ(KX_UI_open_listing_window(), 0);
        host::control::return_status(row.routine, row.code);
        const std::string before = host::control::model_fingerprint();
        tag feature = NULL_TAG;
        EXPECT_EQ(create(&feature), row.code);
        char text[133] = {};
        KX_get_fail_message(row.code, text);
        EXPECT_NE(host::listing::state().text.find(std::string(text) + "\n"), std::string::npos)
            << host::listing::state().text;
        EXPECT_EQ(host::control::model_fingerprint(), before);
    }
}

// Run without the listing window (a message device) the failure's text
// goes to the host's message output; a face whose reference is gone is 670077, one the host
// answers no reference for, whatever the creator.
TEST_F(Flange, LinkReferenceFailureTextReachesTheMessageOutput) {
    struct Row {
        const char* what;
        int code;
        std::function<void()> script;
    } rows[] = {
        {"no feature reference", 670077, [] { host::control::give_outputs("FREF_ask_fref_of_face", {0}); }},
        {"no kernel list", 670005, [] { host::control::return_status("KI_crlist", 670005); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start();
        row.script();
        const std::string before = host::control::model_fingerprint();
        char text[133] = {};
        KX_get_fail_message(row.code, text);
        ASSERT_GT(std::strlen(text), 0u);
        tag feature = 77;
        host::listing::set_device(6);
        EXPECT_EQ(create(&feature), row.code);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(host::listing::state().device_lines, std::vector<std::string>{text});
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
}

// A face occurrence has no body of its own: the creators note it on the
// host log and take the work part's first body in its stead. In a work
// part without bodies that is 875032; in the plate's part the plate stands
// in and the occurrence, no kernel face of its own, gives 875288. Nothing
// is made and no text written (the link reference is not reached).
TEST_F(Flange, FaceWithoutABodyOfItsOwnFallsBackToTheWorkPartsBody) {
    const char* const note = "Unable to acquire the current body - is this a bug?";
    struct Row {
        const char* name;
        bool empty_work_part;
        int code;
    } rows[] = {{"work part without bodies", true, 875032}, {"the plate's part", false, 875288}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        unsigned int holder = part_;
        if (row.empty_work_part) {
            holder = host::parts::create("assembly.prt");
            host::parts::set_work_part(holder);
        }
        const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 7.5};
        const tag face = host::occurrences::make_occurrence_of(holder, top_, axes, origin);
        const tag edge = host::occurrences::make_occurrence_of(holder, edge_, axes, origin);
        ASSERT_NE(face, NULL_TAG);
        const std::string before = host::control::model_fingerprint();
        const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
        tag feature = 77;
        host::listing::set_device(6);
        host::error::clear_log();
        EXPECT_EQ(KX_MODL_create_flange(v1, x, v3, face, edge, nullptr, nullptr, "20", "90", "3", "0", "0", 0, 0, 0,
                                        &feature),
                  row.code);
        const std::vector<std::string> noted = host::error::log_lines();
        ASSERT_EQ(noted.size(), 1u);
        EXPECT_NE(noted[0].find(note), std::string::npos) << noted[0];
        EXPECT_EQ(noted[0].rfind("kx_modl_flange ", 0), 0u) << noted[0];
        Record r;
        tag body = 77;
        EXPECT_EQ(KX_MODL_create_smd_flange(face, edge_, nullptr, nullptr, nullptr, &r.p, &body), row.code);
        EXPECT_EQ(host::error::log_lines().size(), 2u);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(body, NULL_TAG);
        EXPECT_TRUE(host::listing::state().device_lines.empty());
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_NEAR(volume(), kPlate, 1e-6);
    }
}

// Several refusals at once: the creator answers the first, and a flange
// code raised inside the frame is acknowledged from 1060001 to 1060047,
// one past either end is not.
TEST_F(Flange, FirstOfSeveralRefusalsAndOnlyFlangeCodesAcknowledged) {
    tag feature = 77;
    const double v1[3] = {0, 0, 1}, x[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(KX_MODL_create_flange(v1, x, v3, top_, edge_, "101", nullptr, "-1", "200", "0", "0", "0", 0, 0, 0,
                                    &feature),
              1060001);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    struct Row {
        int code;
        bool acknowledged;
    } rows[] = {{1060000, false}, {1060001, true}, {1060023, true}, {1060047, true}, {1060048, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        start();
        const std::string was = host::control::model_fingerprint();
        host::control::raise_on("FLANGE_create_frec", row.code, 1);
        tag f = 77;
        EXPECT_EQ(create(&f), row.code);
        const std::vector<int> acked = host::control::acknowledged_codes();
        EXPECT_EQ(std::find(acked.begin(), acked.end(), row.code) != acked.end(), row.acknowledged);
        EXPECT_EQ(host::control::model_fingerprint(), was);
    }
}

// A second plate, 37.5 long, beside the first: its long edge is the
// reference picked for an extent.
struct Reference {
    tag body = NULL_TAG, edge = NULL_TAG;
    explicit Reference(unsigned int part) {
        const char* sizes[] = {"37.5", "7", "3"};
        const double origin[] = {0, 80, 0};
        tag block = NULL_TAG;
        EXPECT_EQ(FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        body = FREC_ask_body(block);
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            double b[6];
            ZQ_TOPOL_find_box(e, b);
            if (std::abs(b[3] - b[0] - 37.5) < 1e-9) edge = host::kernel::object_of(e);
        }
        EXPECT_NE(edge, NULL_TAG);
    }
};

// The first extent read back: its expression's text without a reference
// edge, the edge's length while the edge lives, the stored value (the
// extent's own, 60) once the edge's body is deleted; an edit giving the
// extent a text clears the reference, a null extent keeps it. The width
// stays the extent's own throughout.
TEST_F(Flange, ExtentsReadBackFromTheirReferenceEdges) {
    enum class Ref { None, Live, Dead };
    struct Row {
        const char* name;
        Ref ref;
        const char* edited;  // the edit's extent_1, null: no edit
        const char* asked;
        double width;
        bool kept;  // the reference edge is still held
    } rows[] = {
        {"no reference", Ref::None, nullptr, "120/2", 60, false},
        {"live reference", Ref::Live, nullptr, "37.5", 60, true},
        {"dead reference", Ref::Dead, nullptr, "60", 60, true},
        {"edit with a text", Ref::Live, "110/2", "110/2", 55, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        tag feature = NULL_TAG;
        ASSERT_EQ(create(&feature, "20", "120/2"), 0);
        Reference other(part_);
        if (row.ref != Ref::None) ASSERT_EQ(FLANGE_set_extent_edge(feature, 0, other.edge), 0);
        if (row.ref == Ref::Dead) ASSERT_EQ(KX_OBJ_delete_object(other.body), 0);
        if (row.edited) {
            flange_parms* p = nullptr;
            ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &p), 0);
            std::string text = row.edited;
            char* old = std::exchange(p->extent_1, text.data());
            ASSERT_EQ(KX_MODL_edit_smd_flange(feature, p), 0);
            p->extent_1 = old;
            free_parms(p);
        } else if (row.ref == Ref::Live) {
            // An edit with null extents keeps the reference.
            Record r;
            ASSERT_EQ(KX_MODL_edit_smd_flange(feature, &r.p), 0);
        }
        ASSERT_EQ(KX_MODL_update(), 0);
        flange_parms* p = nullptr;
        ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &p), 0);
        EXPECT_STREQ(p->extent_1, row.asked);
        EXPECT_STREQ(p->extent_2, "0");
        free_parms(p);
        FLANGE_pdata_t d;
        FLANGE_populate_pdata(feature, &d);
        EXPECT_EQ(d.extent_edge[0] != 0, row.kept);
        EXPECT_NEAR(volume(), kPlate + kFlange * row.width / 100, 1e-6);
    }
}

// The reference edge is refused for an extent other than the two and for
// an object that is no edge; it is undone with its mark and comes back
// with the part.
TEST_F(Flange, ExtentReferenceIsCheckedUndoneAndSaved) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature, "20", "120/2"), 0);
    Reference other(part_);
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(FLANGE_set_extent_edge(feature, -1, other.edge), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(FLANGE_set_extent_edge(feature, 2, other.edge), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(FLANGE_set_extent_edge(feature, 0, top_), 875288);
    EXPECT_EQ(FLANGE_set_extent_edge(feature, 0, other.body), 875288);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    const auto asked = [&](tag f) {
        flange_parms* p = nullptr;
        EXPECT_EQ(KX_MODL_ask_flange_parms(f, &p), 0);
        std::pair<std::string, std::string> out{p ? p->extent_1 : "", p ? p->extent_2 : ""};
        if (p) free_parms(p);
        return out;
    };
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(FLANGE_set_extent_edge(feature, 1, other.edge), 0);
    EXPECT_EQ(asked(feature), std::make_pair(std::string("120/2"), std::string("37.5")));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(asked(feature), std::make_pair(std::string("120/2"), std::string("0")));
    ASSERT_EQ(FLANGE_set_extent_edge(feature, 0, other.edge), 0);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    feature = read.at(feature);
    EXPECT_EQ(asked(feature), std::make_pair(std::string("37.5"), std::string("0")));
    ASSERT_EQ(FLANGE_set_extent_edge(feature, 0, 0), 0);
    EXPECT_EQ(asked(feature), std::make_pair(std::string("120/2"), std::string("0")));
}

TEST_F(Flange, UndoSaveAndReopenGiveThemBack) {
    tag feature = NULL_TAG;
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(create(&feature), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kPlate, 1e-6);
    ASSERT_EQ(create(&feature, "20", "60"), 0);
    ASSERT_EQ(KX_MODL_set_flange_proc_factor(feature, 0.5), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double made = volume();
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    feature = read.at(feature);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), made, 1e-6);
    flange_parms* p = nullptr;
    ASSERT_EQ(KX_MODL_ask_flange_parms(feature, &p), 0);
    EXPECT_STREQ(p->extent_1, "60");
    double f = 0;
    ASSERT_EQ(KX_MODL_ask_flange_proc_factor(feature, &f), 0);
    EXPECT_EQ(f, 0.5);
    std::string thirty = "30";
    char* old = std::exchange(p->value_1, thirty.data());
    ASSERT_EQ(KX_MODL_edit_smd_flange(feature, p), 0);
    p->value_1 = old;
    free_parms(p);
    ASSERT_EQ(KX_MODL_set_flange_proc_factor(feature, 1.0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double bend = kPi / 4 * ((kR + kT) * (kR + kT) - kR * kR) + 30 * kT;
    EXPECT_NEAR(volume(), kPlate + bend * 60, 1e-6);
}

// The flange's face and edge come back with the part: the reopened row
// names the read-back objects, and an edit there grows the web as on the
// flange made in this session.
TEST_F(Flange, ReopenedRowKeepsItsFaceAndEdgeAndEditsGrowTheWeb) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    FLANGE_pdata_t made;
    FLANGE_populate_pdata(feature, &made);
    ASSERT_EQ(made.face, top_);
    ASSERT_EQ(made.edge, edge_);
    const bool edge_saved = ES_solid_ask_fermalith_tag(edge_) != 0;
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    body_ = read.at(body_);
    feature = read.at(feature);
    FLANGE_pdata_t d;
    FLANGE_populate_pdata(feature, &d);
    EXPECT_EQ(d.face, read.at(top_));
    EXPECT_EQ(d.edge, edge_saved ? read.at(edge_) : 0u);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double before = volume();
    std::strcpy(d.value[0], "30");
    ASSERT_EQ(FLANGE_edit_feature_parms(feature, &d), 0);
    FLANGE_pdata_t edited;
    FLANGE_populate_pdata(feature, &edited);
    EXPECT_EQ(edited.face, read.at(top_));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume() - before, 2000, 1e-6);
}

// A flange pasted onto a second plate like the first: the copy is a flange
// of its own (its data read back, the allowance formula of its sheet-metal
// record the first one's), adds what the first one adds, and follows an
// edit of its length at the update.
TEST_F(Flange, PastedOntoAnotherPlateItIsAFlangeOfItsOwn) {
    tag feature = NULL_TAG;
    ASSERT_EQ(create(&feature), 0);
    ASSERT_EQ(FLANGE_set_baf(feature, "(Radius+Thickness*0.31)*rad(Angle)"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double first = volume();
    const char* sizes[] = {"100", "50", "2"};
    const double origin[] = {0, 200, 0};
    unsigned int block = 0;
    ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    tag second = FREC_ask_body(block);
    std::swap(body_, second);
    const tag top2 = face_where(2, 2, 2, 2), edge2 = edge_where(1, 250, 2, 2);
    std::swap(body_, second);
    ASSERT_NE(top2, NULL_TAG);
    ASSERT_NE(edge2, NULL_TAG);

    tag group[] = {feature};
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0);
    std::vector<tag> olds(refs, refs + n), news;
    for (tag r : olds) news.push_back(r == top_ ? top2 : (r == edge_ || r == NULL_TAG) ? edge2 : NULL_TAG);
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
    KX_free(refs);
    ASSERT_NE(std::find(news.begin(), news.end(), top2), news.end());
    ASSERT_NE(std::find(news.begin(), news.end(), edge2), news.end());
    ASSERT_EQ(KX_MODL_paste_features(group, 1, olds.data(), news.data(), n, 0, 0), 0);

    int count = 0;
    unsigned int *old_features = nullptr, *new_features = nullptr;
    FREC_ask_last_copy(&count, &old_features, &new_features);
    ASSERT_EQ(count, 1);
    const tag copy = new_features[0];
    SM_free(old_features);
    SM_free(new_features);
    EXPECT_EQ(FLANGE_is_a_flange_frec(copy), 1);
    EXPECT_EQ(FREC_ask_body(copy), second);
    EXPECT_STREQ(FLANGE_ask_baf(copy), "(Radius+Thickness*0.31)*rad(Angle)");
    std::swap(body_, second);
    EXPECT_NEAR(volume(), first, 1e-6);
    std::swap(body_, second);
    flange_parms* p = nullptr;
    ASSERT_EQ(KX_MODL_ask_flange_parms(copy, &p), 0);
    EXPECT_STREQ(p->value_1, "20");
    EXPECT_EQ(p->option_1 * 100 + p->option_2 * 10 + p->option_3, 123);
    std::string thirty = "30";
    char* old = std::exchange(p->value_1, thirty.data());
    ASSERT_EQ(KX_MODL_edit_smd_flange(copy, p), 0);
    p->value_1 = old;
    free_parms(p);
    ASSERT_EQ(KX_MODL_update(), 0);
    std::swap(body_, second);
    EXPECT_NEAR(volume(), first + 2000, 1e-6);
    std::swap(body_, second);
    EXPECT_NEAR(volume(), first, 1e-6);  // the first flange as it was
}

}  // namespace

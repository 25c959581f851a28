// Bend allowance and forming of sheet-metal features: the formula and the
// forming state of each kind, the answers for kinds without them, and the
// refusals before any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/store/parts/parts.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "kx_modl_copy.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"
#include "tests/support/fresh_process.h"

namespace {

class BendAllowance : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("sheet.prt");
        host::parts::set_work_part(part_);
        const char* formulas[3] = {"100", "50", "2"};
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, formulas, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block_), 0);
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag make(int kind, const char* formula = "(Radius+Thickness*0.44)*rad(Angle)") {
        unsigned int f = 0;
        EXPECT_EQ(SMD_create_feature(part_, kind, formula, &f), 0);
        return f;
    }
    static std::string formula(tag f, int expect = 0) {
        char* text = nullptr;
        EXPECT_EQ(KX_MODL_ask_bend_allowance_formula(f, &text), expect);
        std::string out = text ? text : "<null>";
        KX_free(text);
        return out;
    }
    static std::vector<double> state_factors() {
        std::vector<double> out;
        for (const auto& c : host::control::calls("PIPNAV_set_state")) out.push_back(c.real(1));
        return out;
    }

    unsigned int part_ = 0;
    unsigned int block_ = 0;
};

TEST_F(BendAllowance, FormulaOfEachKindIsReadAndSet) {
    for (int kind : {SMD_FLANGE, SMD_FLANGE_ALT, SMD_GENERAL_FLANGE, SMD_BRIDGE, SMD_BEND}) {
        SCOPED_TRACE(kind);
        const tag f = make(kind, "K*T");
        EXPECT_EQ(formula(f), "K*T");
        // A percent sign is text, never a format.
        EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(f, "%s%d+0.5*T"), 0);
        EXPECT_EQ(formula(f), "%s%d+0.5*T");
    }
}

TEST_F(BendAllowance, KindWithoutFormulaAnswersEmptyTextAndStatus) {
    // A copy of the library, empty, for every kind without a formula; the
    // status tells whether the bend-allowance table is in use.
    EXPECT_EQ(formula(block_, 1), "");
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(block_, "T"), 1);
    SMDUTL_set_def_use_bat(1);
    EXPECT_EQ(formula(block_, 2), "");
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(block_, "T"), 2);
}

TEST_F(BendAllowance, BendFormulaLongerThanItsFieldIsRefused) {
    const tag bend = make(SMD_BEND, "T");
    const std::string longest(SMBEND_FORMULA_CHARS - 1, 'T');
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(bend, longest.c_str()), 0);
    EXPECT_EQ(formula(bend), longest);
    const std::string too_long(SMBEND_FORMULA_CHARS, 'T');
    host::control::set_journal(true);
    host::control::clear_journal();
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(bend, too_long.c_str()), 1105005);
    EXPECT_EQ(host::control::call_count("SMBEND_set_baf"), 0);
    EXPECT_EQ(formula(bend), longest);
}

TEST_F(BendAllowance, StatesOfFlangesAndBends) {
    const tag flange = make(SMD_FLANGE), bend = make(SMD_BEND), bridge = make(SMD_BRIDGE),
              general = make(SMD_GENERAL_FLANGE);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(flange, &state, &factor), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(factor, 1.0);
    // A bend half formed.
    double half = 0.5;
    EXPECT_EQ(KX_MODL_edit_formable_feature_state(bend, 2, &half), 0);
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(bend, &state, &factor), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(factor, 0.5);
    // The requested state reaches the host: state 0 unforms whatever the value.
    double any = 0.7;
    host::control::set_journal(true);
    host::control::clear_journal();
    EXPECT_EQ(KX_MODL_edit_formable_feature_state(bend, 0, &any), 0);
    ASSERT_EQ(host::control::calls("PIPNAV_set_state").size(), 1u);
    EXPECT_EQ(host::control::calls("PIPNAV_set_state")[0].arg[2], 0);
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(bend, &state, &factor), 0);
    EXPECT_EQ(state, 0);
    // A flange's value is the share of its 90-degree form.
    host::control::clear_journal();
    double quarter = 0.25;
    EXPECT_EQ(KX_MODL_edit_formable_feature_state(flange, 2, &quarter), 0);
    EXPECT_EQ(state_factors(), std::vector<double>{22.5});
    EXPECT_EQ(host::control::calls("PIPNAV_set_state")[0].arg[2], 2);
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(flange, &state, &factor), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(factor, 0.25);
    host::control::clear_journal();
    double one = 1.0;
    EXPECT_EQ(KX_MODL_edit_formable_feature_state(flange, 1, &one), 0);
    EXPECT_EQ(state_factors(), std::vector<double>{90.0});
    // General flanges and bridges have no factor; other kinds no state.
    for (tag f : {bridge, general}) {
        EXPECT_EQ(KX_MODL_ask_formable_feature_state(f, &state, &factor), 3);
        EXPECT_EQ(KX_MODL_edit_formable_feature_state(f, 1, &one), 3);
    }
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(block_, &state, &factor), 1);
    EXPECT_EQ(KX_MODL_edit_formable_feature_state(block_, 1, &one), 1);
}

TEST_F(BendAllowance, FormingAndUnformingEveryKind) {
    const std::vector<tag> features = {make(SMD_FLANGE), make(SMD_GENERAL_FLANGE), make(SMD_BRIDGE), make(SMD_BEND)};
    unsigned char changed = 0;
    // Formed already: nothing changes, the flag stays as the caller set it.
    EXPECT_EQ(KX_MODL_form_features(4, features.data(), &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(KX_MODL_unform_features(4, features.data(), &changed), 0);
    EXPECT_EQ(changed, 1);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(features[0], &state, &factor), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(GENFLG_ask_state(features[1]), 0);
    EXPECT_EQ(SMBRIDGE_ask_state(features[2]), 0);
    EXPECT_EQ(SMBEND_ask_p_factor(features[3]), 0.0);
    // A feature of another kind among them: the others are formed, the
    // answer is 1.
    const std::vector<tag> mixed = {features[0], block_, features[3]};
    changed = 0;
    EXPECT_EQ(KX_MODL_form_features(3, mixed.data(), &changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(FLANGE_ask_proc_factor(features[0]), 1.0);
    EXPECT_EQ(SMBEND_ask_p_factor(features[3]), 1.0);
    // Forming does not reshape the body.
    EXPECT_EQ(host::feature::find(block_)->step, 0);
}

TEST_F(BendAllowance, RefusalsBeforeAnyWork) {
    const tag flange = make(SMD_FLANGE);
    const tag with_null[2] = {flange, NULL_TAG};
    unsigned char changed = 0;
    char* text = nullptr;
    int state = 0;
    double value = 1.0;
    host::control::set_journal(true);
    host::control::clear_journal();
    const struct {
        const char* what;
        int status;
        int expect;
    } cases[] = {
        {"ask formula of null", KX_MODL_ask_bend_allowance_formula(NULL_TAG, &text), 875123},
        {"ask formula to null", KX_MODL_ask_bend_allowance_formula(flange, nullptr), 875179},
        {"edit formula of null", KX_MODL_edit_bend_allowance_formula(NULL_TAG, "T"), 875123},
        {"edit null formula", KX_MODL_edit_bend_allowance_formula(flange, nullptr), 875179},
        {"form null array", KX_MODL_form_features(2, nullptr, &changed), 875123},
        {"form null tag", KX_MODL_form_features(2, with_null, &changed), 875123},
        {"form to null flag", KX_MODL_unform_features(1, with_null, nullptr), 875179},
        {"form count -1", KX_MODL_form_features(-1, with_null, &changed), 1105004},
        {"unform count -1", KX_MODL_unform_features(-1, with_null, nullptr), 1105004},
        {"form count 0", KX_MODL_form_features(0, nullptr, &changed), 0},
        {"ask state to null", KX_MODL_ask_formable_feature_state(flange, &state, nullptr), 875179},
        {"edit state 3", KX_MODL_edit_formable_feature_state(flange, 3, &value), 875179},
        {"edit state -1", KX_MODL_edit_formable_feature_state(flange, -1, &value), 875179},
        {"edit null value", KX_MODL_edit_formable_feature_state(flange, 1, nullptr), 875179},
        {"edit dead tag", KX_MODL_edit_formable_feature_state(9999999, 1, &value), 875253},
        {"ask dead tag", KX_MODL_ask_bend_allowance_formula(9999999, &text), 875253},
    };
    for (const auto& c : cases) EXPECT_EQ(c.status, c.expect) << c.what;
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(host::control::call_count("PIPNAV_set_state"), 0);
    EXPECT_EQ(host::control::call_count("FLANGE_set_baf"), 0);
    // A dead tag among live ones: the others are formed, the answer is 875253.
    EXPECT_EQ(KX_MODL_unform_features(1, &flange, &changed), 0);
    const tag dead_first[2] = {9999999, flange};
    EXPECT_EQ(KX_MODL_form_features(2, dead_first, &changed), 875253);
    EXPECT_EQ(FLANGE_ask_proc_factor(flange), 1.0);
}

TEST_F(BendAllowance, HostErrorBecomesStatusAndIsAcknowledged) {
    const tag bend = make(SMD_BEND);
    host::control::raise_on("SMBEND_set_baf", 670099);
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(bend, "T"), 670099);
    const auto acked = host::control::acknowledged_codes();
    EXPECT_NE(std::find(acked.begin(), acked.end(), 670099), acked.end());
    EXPECT_EQ(host::control::frame_depth(), 0);
}

TEST_F(BendAllowance, PartFileKeepsFormulasFactorsAndStates) {
    const std::vector<tag> features = {make(SMD_FLANGE, "K*T"), make(SMD_FLANGE_ALT, "%s+T"),
                                       make(SMD_GENERAL_FLANGE, "G*T"), make(SMD_BRIDGE, "B*T"), make(SMD_BEND, "R+T")};
    double quarter = 0.25, half = 0.5;
    ASSERT_EQ(KX_MODL_edit_formable_feature_state(features[0], 2, &quarter), 0);
    ASSERT_EQ(KX_MODL_edit_formable_feature_state(features[4], 2, &half), 0);
    unsigned char changed = 0;
    ASSERT_EQ(KX_MODL_unform_features(1, &features[2], &changed), 0);
    const auto asked = [](tag f) {
        int state = -1;
        double factor = -1;
        const int status = KX_MODL_ask_formable_feature_state(f, &state, &factor);
        return std::make_tuple(SMDUTL_ask_smd_feature_type(f), formula(f), status, state, factor);
    };
    std::vector<decltype(asked(0))> before;
    for (tag f : features) before.push_back(asked(f));
    const int general_state = GENFLG_ask_state(features[2]), bridge_state = SMBRIDGE_ask_state(features[3]);
    SMBEND_record_t bend{};
    SMBEND_ask_smbend(features[4], &bend);
    std::map<unsigned int, unsigned int> read = reopen_part(part_, kxtest::fresh_process);
    for (std::size_t i = 0; i < features.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked(read[features[i]]), before[i]);
    }
    EXPECT_EQ(GENFLG_ask_state(read[features[2]]), general_state);
    EXPECT_EQ(SMBRIDGE_ask_state(read[features[3]]), bridge_state);
    SMBEND_record_t bend_read{};
    SMBEND_ask_smbend(read[features[4]], &bend_read);
    EXPECT_EQ(bend_read.angle, bend.angle);
    EXPECT_EQ(bend_read.radius, bend.radius);
    EXPECT_EQ(bend_read.p_factor, bend.p_factor);
    EXPECT_STREQ(bend_read.formula, bend.formula);
    // What was read edits as what was made.
    EXPECT_EQ(KX_MODL_edit_bend_allowance_formula(read[features[0]], "T/2"), 0);
    EXPECT_EQ(formula(read[features[0]]), "T/2");
}

// Rows of section "SMTL" that no sheet-metal feature has are refused as a
// corrupt file, the model as it was.
TEST_F(BendAllowance, DamagedSheetMetalRowsAreRefused) {
    make(SMD_FLANGE, "K*T");
    // The row starts at byte 12 (count, object number, size): the kind,
    // the formula (length and 3 bytes), the factor, the state.
    const kxtest::RowDamage damages[] = {
        {"kind 7", "SMTL", 12, kxtest::le32(0), kxtest::le32(7)},
        {"empty formula", "SMTL", 16, kxtest::le32(3), kxtest::le32(0)},
        {"factor 2", "SMTL", 23, kxtest::f64_bytes(1.0), kxtest::f64_bytes(2.0)},
        {"state 5", "SMTL", 31, kxtest::le32(1), kxtest::le32(5)},
    };
    kxtest::expect_damaged_rows_refused(part_, damages);
}

TEST_F(BendAllowance, NotInitialised) {
    kxtest::fresh_process();
    char* text = nullptr;
    EXPECT_EQ(KX_MODL_ask_bend_allowance_formula(1, &text), 1105000);
    unsigned char changed = 0;
    EXPECT_EQ(KX_MODL_form_features(0, nullptr, &changed), 1105000);
}

// ---- bent plates: bends with a body ------------------------------------------

// A plate 1.5 thick bent through 72 degrees about an inner radius of 4
// between legs of 30 and 20, 25 wide; its allowance is the arc of the fibre
// 0.37 of the thickness inside the sheet.
constexpr double kT = 1.5, kR = 4, kA = 72, kK = 0.37, kL1 = 30, kL2 = 20, kW = 25;
constexpr const char* kFormula = "(Radius+0.37*Thickness)*Angle*pi/180";
constexpr double rad(double degrees) { return degrees * std::numbers::pi / 180; }
// (4 + 0.555) x 1.2566... = 5.7240...
const double kAllowance = (kR + kK * kT) * rad(kA);

struct Shape {
    double volume = 0;
    std::array<double, 6> box{};
};

class BentPlate : public BendAllowance {
protected:
    void SetUp() override {
        BendAllowance::SetUp();
        plate_ = make_plate();
        ASSERT_NE(plate_, 0u);
    }
    unsigned int make_plate(const char* angle = "72", const char* formula = kFormula, int expect = 0) {
        const char* sizes[6] = {"1.5", "4", angle, "30", "20", "25"};
        unsigned int f = 0;
        EXPECT_EQ(SMBEND_create_bent_plate(part_, sizes, formula, &f), expect);
        return f;
    }
    static Shape shape(tag feature) {
        const int body = host::kernel::entity_of(FREC_ask_body(feature));
        Shape s;
        EXPECT_NE(body, 0);
        if (body == 0) return s;
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(body, props);
        s.volume = props[ZQ_MP_VOLUME];
        ZQ_TOPOL_find_box(body, s.box.data());
        return s;
    }
    static int form(tag f, bool formed) {
        unsigned char changed = 0;
        const int st = formed ? KX_MODL_form_features(1, &f, &changed) : KX_MODL_unform_features(1, &f, &changed);
        EXPECT_EQ(changed, 1);
        return st;
    }
    // The volume of the plate bent through `turn` about the inner radius
    // `inner`: the legs and the ring sector between the two arcs.
    static double bent_volume(double turn, double inner) {
        return kW * kT * (kL1 + kL2) + kW * turn / 2 * ((inner + kT) * (inner + kT) - inner * inner);
    }

    unsigned int plate_ = 0;
};

TEST_F(BentPlate, UnformingDevelopsTheLegsAndTheAllowance) {
    const Shape formed = shape(plate_);
    EXPECT_NEAR(formed.volume, bent_volume(rad(kA), kR), 1e-6);
    EXPECT_EQ(SMDUTL_ask_smd_feature_type(plate_), SMD_BEND);
    EXPECT_EQ(formula(plate_), kFormula);
    ASSERT_EQ(form(plate_, false), 0);
    // A flat plate: the first leg where it was, then the allowance and the
    // second leg.
    const Shape flat = shape(plate_);
    EXPECT_NEAR(flat.box[0], -kL1, 1e-6);
    EXPECT_NEAR(flat.box[3], kAllowance + kL2, 1e-6);
    EXPECT_NEAR(flat.box[3] - flat.box[0], kL1 + kL2 + 5.7239818, 1e-6);
    EXPECT_NEAR(flat.box[5] - flat.box[2], kT, 1e-6);
    EXPECT_NEAR(flat.box[4] - flat.box[1], kW, 1e-6);
    EXPECT_NEAR(flat.volume, kW * kT * (kL1 + kL2 + kAllowance), 1e-6);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(plate_, &state, &factor), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(factor, 0.0);
    // Formed again, unformed and formed: the body it had.
    ASSERT_EQ(form(plate_, true), 0);
    ASSERT_EQ(form(plate_, false), 0);
    EXPECT_NEAR(shape(plate_).volume, flat.volume, 1e-6);
    ASSERT_EQ(form(plate_, true), 0);
    const Shape again = shape(plate_);
    EXPECT_NEAR(again.volume, formed.volume, 1e-6);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(again.box[i], formed.box[i], 1e-6) << i;
}

// Half formed: turned through 36 degrees, the fibre at the formula's depth
// (allowance / angle - radius = 0.555) keeps the allowance's length, so the
// inner radius is 2 x 4.555 - 0.555 = 8.555.
TEST_F(BentPlate, PartlyFormedKeepsTheFibreOfTheFormula) {
    double value = 0.5;
    ASSERT_EQ(KX_MODL_edit_formable_feature_state(plate_, 2, &value), 0);
    const double depth = kAllowance / rad(kA) - kR;
    EXPECT_NEAR(depth, kK * kT, 1e-12);
    const double inner = kAllowance / rad(kA / 2) - depth;
    EXPECT_NEAR(inner, 8.555, 1e-9);
    EXPECT_NEAR(shape(plate_).volume, bent_volume(rad(kA / 2), inner), 1e-6);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(plate_, &state, &factor), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(factor, 0.5);
}

// Pasted, a half-formed plate is a plate of its own on a new body: its
// formula and half-formed state come with it (the volume of the bend
// through 36 degrees about 8.555), unforming it develops its own flat
// (the legs and the allowance) and a bigger radius of its own reaches only
// it; the first plate stays as it was.
TEST_F(BentPlate, PastedPlateIsAPlateOfItsOwn) {
    double value = 0.5;
    ASSERT_EQ(KX_MODL_edit_formable_feature_state(plate_, 2, &value), 0);
    const double half = bent_volume(rad(kA / 2), 8.555);
    ASSERT_NEAR(shape(plate_).volume, half, 1e-6);
    tag group[] = {plate_};
    ASSERT_EQ(KX_MODL_paste_features(group, 1, nullptr, nullptr, 0, 0, 0), 0);
    int n = 0;
    unsigned int *olds = nullptr, *news = nullptr;
    FREC_ask_last_copy(&n, &olds, &news);
    ASSERT_EQ(n, 1);
    const tag copy = news[0];
    SM_free(olds);
    SM_free(news);
    ASSERT_NE(FREC_ask_body(copy), FREC_ask_body(plate_));
    EXPECT_EQ(SMDUTL_ask_smd_feature_type(copy), SMD_BEND);
    EXPECT_EQ(formula(copy), kFormula);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(copy, &state, &factor), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(factor, 0.5);
    EXPECT_NEAR(shape(copy).volume, half, 1e-6);

    ASSERT_EQ(form(copy, false), 0);
    EXPECT_NEAR(shape(copy).volume, kW * kT * (kL1 + kL2 + kAllowance), 1e-6);
    // Flat, a bigger radius lengthens the allowance: (6 + 0.555) x 72 pi / 180.
    const unsigned int radius = FREC_ask_parm_exp(copy, "Radius");
    ASSERT_NE(radius, FREC_ask_parm_exp(plate_, "Radius"));
    ASSERT_EQ(EXP_edit_exp(part_, radius, "6"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(shape(copy).volume, kW * kT * (kL1 + kL2 + (6 + kK * kT) * rad(kA)), 1e-6);
    ASSERT_EQ(form(copy, true), 0);
    EXPECT_NEAR(shape(copy).volume, bent_volume(rad(kA), 6), 1e-6);
    EXPECT_NEAR(shape(plate_).volume, half, 1e-6);
}

TEST_F(BentPlate, FormulaAndSizesReachTheFlat) {
    ASSERT_EQ(form(plate_, false), 0);
    // The fibre at half the thickness: (4 + 0.75) x 1.2566...
    const char* mid = "(Radius+Thickness/2)*Angle*pi/180";
    ASSERT_EQ(KX_MODL_edit_bend_allowance_formula(plate_, mid), 0);
    EXPECT_EQ(formula(plate_), mid);
    EXPECT_NEAR(shape(plate_).box[3], (kR + kT / 2) * rad(kA) + kL2, 1e-6);
    // A bigger radius at the next update: (6 + 0.75) x 1.2566...
    const unsigned int radius = FREC_ask_parm_exp(plate_, "Radius");
    ASSERT_NE(radius, 0u);
    ASSERT_EQ(EXP_edit_exp(part_, radius, "6"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(shape(plate_).box[3], (6 + kT / 2) * rad(kA) + kL2, 1e-6);
    // Formed, the bend has the radius 6 and the formula's depth no part.
    ASSERT_EQ(form(plate_, true), 0);
    EXPECT_NEAR(shape(plate_).volume, bent_volume(rad(kA), 6), 1e-6);
}

// At the limit: a hem, folded back through 180 degrees.
TEST_F(BentPlate, HemAtTheAngleLimit) {
    const unsigned int hem = make_plate("180");
    ASSERT_NE(hem, 0u);
    EXPECT_NEAR(shape(hem).volume, bent_volume(rad(180), kR), 1e-6);
    ASSERT_EQ(form(hem, false), 0);
    EXPECT_NEAR(shape(hem).box[3], (kR + kK * kT) * rad(180) + kL2, 1e-6);
}

// Values out of range are refused with the model as it was.
TEST_F(BentPlate, OutOfRangeValuesLeaveTheModel) {
    ASSERT_EQ(form(plate_, false), 0);
    const Shape before = shape(plate_);
    const std::string model = host::control::model_fingerprint();
    const std::string too_long(SMBEND_FORMULA_CHARS, 'T');
    double above = 1.25, below = -0.25, half = 0.5;
    const struct {
        const char* what;
        int status;
        int expect;
    } cases[] = {
        {"factor above 1", KX_MODL_edit_formable_feature_state(plate_, 2, &above), 670004},
        {"factor below 0", KX_MODL_edit_formable_feature_state(plate_, 2, &below), 670004},
        {"state 3", KX_MODL_edit_formable_feature_state(plate_, 3, &half), 875179},
        {"negative allowance", KX_MODL_edit_bend_allowance_formula(plate_, "-Radius*Angle"), 670533},
        {"zero allowance", KX_MODL_edit_bend_allowance_formula(plate_, "0*Radius"), 670533},
        {"unknown name", KX_MODL_edit_bend_allowance_formula(plate_, "K*Thickness"), 670533},
        {"formula too long", KX_MODL_edit_bend_allowance_formula(plate_, too_long.c_str()), 1105005},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, c.expect) << c.what;
        EXPECT_NEAR(shape(plate_).volume, before.volume, 1e-9) << c.what;
        EXPECT_EQ(host::control::model_fingerprint(), model) << c.what;
    }
    EXPECT_EQ(formula(plate_), kFormula);
    EXPECT_NEAR(shape(plate_).box[3], before.box[3], 1e-9);
    // Sizes the kernel cannot bend make nothing.
    for (const char* angle : {"0", "180.5", "-72"}) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(make_plate(angle, kFormula, 670533), 0u);
        EXPECT_EQ(host::control::model_fingerprint(), model);
    }
    EXPECT_EQ(make_plate("72", "-Thickness", 670533), 0u);
    EXPECT_EQ(make_plate("72", "", 670533), 0u);
    const char* thin[6] = {"0", "4", "72", "30", "20", "25"};
    unsigned int f = 1;
    EXPECT_EQ(SMBEND_create_bent_plate(part_, thin, kFormula, &f), 670533);
    EXPECT_EQ(f, 0u);
    EXPECT_EQ(host::control::model_fingerprint(), model);
}

// A failure of the kernel while forming takes the body and the factor back.
TEST_F(BentPlate, KernelFailureWhileFormingTakesAllBack) {
    const Shape before = shape(plate_);
    host::control::raise_on("ZQ_BODY_regenerate", 640099);
    unsigned char changed = 0;
    EXPECT_EQ(KX_MODL_unform_features(1, &plate_, &changed), 640099);
    EXPECT_EQ(changed, 0);
    host::control::clear_script("ZQ_BODY_regenerate");
    EXPECT_EQ(SMBEND_ask_p_factor(plate_), 1.0);
    EXPECT_NEAR(shape(plate_).volume, before.volume, 1e-9);
}

// Records without a body stay records: forming them makes no kernel call.
TEST_F(BentPlate, RecordsWithoutBodiesStayRecords) {
    const std::vector<tag> records = {make(SMD_BEND), make(SMD_FLANGE)};
    host::control::set_journal(true);
    host::control::clear_journal();
    unsigned char changed = 0;
    EXPECT_EQ(KX_MODL_unform_features(2, records.data(), &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(SMBEND_ask_p_factor(records[0]), 0.0);
    EXPECT_EQ(FREC_ask_body(records[0]), 0u);
    for (const std::string& name : host::control::call_names()) EXPECT_NE(name.rfind("ZQ_", 0), 0u) << name;
    // The plate among them changes its body.
    const std::vector<tag> mixed = {records[0], plate_};
    EXPECT_EQ(KX_MODL_unform_features(2, mixed.data(), &changed), 0);
    EXPECT_NEAR(shape(plate_).box[3], kAllowance + kL2, 1e-6);
}

TEST_F(BentPlate, PartFileKeepsTheFormAndTheFormula) {
    double value = 0.25;
    ASSERT_EQ(KX_MODL_edit_formable_feature_state(plate_, 2, &value), 0);
    const Shape quarter = shape(plate_);
    std::map<unsigned int, unsigned int> read = reopen_part(part_, kxtest::fresh_process);
    const tag plate = read[plate_];
    ASSERT_NE(plate, 0u);
    EXPECT_EQ(formula(plate), kFormula);
    int state = -1;
    double factor = -1;
    EXPECT_EQ(KX_MODL_ask_formable_feature_state(plate, &state, &factor), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(factor, 0.25);
    EXPECT_NEAR(shape(plate).volume, quarter.volume, 1e-6);
    // What was read forms and unforms as what was made.
    ASSERT_EQ(form(plate, false), 0);
    EXPECT_NEAR(shape(plate).box[3], kAllowance + kL2, 1e-6);
    ASSERT_EQ(form(plate, true), 0);
    EXPECT_NEAR(shape(plate).volume, bent_volume(rad(kA), kR), 1e-6);
}

}  // namespace

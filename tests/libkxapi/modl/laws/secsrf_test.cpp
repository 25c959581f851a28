// Section surfaces: the record's defaults and checks in their order, the
// sheets the sections make, and creation, reading back and editing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "host/apps/modeling/secsrf/secsrf.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/checks.h"
#include "host/model/expr/expr.h"
#include "host/numeric/tolerances.h"
#include "secsrf_fixture.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"

namespace {

namespace hc = host::control;

// Drives section surfaces from record to sheet and back: a test fills a KX_MODL_section_surface,
// creates a feature from it, measures the sheet by area and distance, reads the record back, edits
// and updates. An edit changes the feature's data, and the tests that measure the edited sheet
// call KX_MODL_update first. Other tests make a call fail, by an unsound record or a raised host
// error, and compare model fingerprints to show that nothing changed. Records only point at their
// string lists, which the base fixture owns, so copies of a record share them and stay usable
// until the lists are freed.
class SectionSurfaces : public SectionSurfaceTest {
public:
    // The conic of the examples: start (10, y, 0), apex on the y axis, end
    // (0, y, 10).
    KX_MODL_section_surface conic(double rho) {
        KX_MODL_section_surface r = record(5);
        r.rho.value_type = 1;
        r.rho.value = rho;
        // Each call adds three new lines to the model, so a test that compares fingerprints must
        // build its conic before it takes the first one.
        r.control_curves[0] = along_y(10, 0);
        r.control_curves[1] = along_y(0, 0);
        r.control_curves[2] = along_y(0, 10);
        return r;
    }
    // A string along the block's 100 edge at y = 50, z = 20 (x from 0 to 100).
    string_list* along_x(double y, double z) { return string_of(line(0, y, z, 100, y, z)); }
    // Wraps the law in a parm of method 2 and returns the parm's address inside parms. The parm
    // refers to the caller's law without copying it, so the law must live as long as a record that
    // uses the parm.
    KX_MODL_parm* parm_of(KX_MODL_law& law) {
        parms.push_back(KX_MODL_parm{});
        parms.back().method = 2;
        parms.back().u.law = &law;
        return &parms.back();
    }
    std::vector<KX_MODL_parm> parms = std::vector<KX_MODL_parm>();
    void SetUp() override {
        SectionSurfaceTest::SetUp();
        // parm_of hands out addresses of elements, and a vector that grows past its capacity moves
        // them. With room for 16, the pointers stay good as long as a test calls parm_of no more
        // than 16 times.
        parms.reserve(16);
    }
};

TEST_F(SectionSurfaces, AFreshRecordHoldsItsDefaults) {
    KX_MODL_section_surface r;
    // The pattern makes sure that a field the init skips cannot pass for a default of 0 or null by
    // chance.
    std::memset(&r, 0x5a, sizeof r);
    KX_MODL_parm keep{};
    // A known address in the pointers lets the checks at the end tell a pointer left alone from
    // one set to null.
    r.rho.law = r.radius.law = r.angle.law = &keep;
    ASSERT_EQ(KX_MODL_init_section_surface(&r), 0);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.form, -1);
    // The expected value is read from the host's own table, so the test follows it if the default
    // changes.
    EXPECT_EQ(r.tolerance, srfc1_[0]);
    EXPECT_EQ(r.rho.value_type, 0);
    EXPECT_EQ(r.radius.value, 0);
    EXPECT_EQ(r.control_curves[5], nullptr);
    EXPECT_EQ(r.spine, nullptr);
    EXPECT_EQ(r.sense, 0);
    // The law pointers are left as they were.
    EXPECT_EQ(r.rho.law, &keep);
    EXPECT_EQ(r.angle.law, &keep);
}

// One change of a valid record per row, in the order of the checks.
TEST_F(SectionSurfaces, TheChecksRefuseInTheirOrder) {
    double smallest = 0;
    int ifail = 0;
    const int one = 1;
    // Asks the kernel for its smallest tolerance, which the tolerance rows scale by 0.99, 1 and
    // 1.01. The middle row shows that a tolerance equal to it is refused too, so a record needs
    // one strictly above.
    KI_oumodp(&one, &smallest, &ifail);
    const tag curve = line(0, 0, 0, 0, 100, 0);
    string_list* bad = string_of(curve);
    bad->objects[0] = block;  // a feature is no curve: result 2
    auto* apart = new string_list{};
    lists.push_back(apart);
    KX_MODL_create_string_list(1, 2, apart);
    apart->per_string[0] = 2;
    apart->dir[0] = 1;
    apart->objects[0] = line(0, 0, 0, 0, 10, 0);
    apart->objects[1] = line(5, 20, 0, 5, 30, 0);  // does not meet the first: result 3
    KX_MODL_law half = {}, too_big = {}, negative = {}, steep = {};
    half.method = 0;
    std::strcpy(half.u.values.start_value, "0.5");
    too_big.method = 0;
    std::strcpy(too_big.u.values.start_value, "1.5");
    negative.method = 1;
    std::strcpy(negative.u.values.start_value, "-1");
    std::strcpy(negative.u.values.end_value, "3");
    steep.method = 1;
    std::strcpy(steep.u.values.start_value, "30");
    std::strcpy(steep.u.values.end_value, "200");
    KX_MODL_parm odd_method{};
    odd_method.method = 7;
    // Method 2 promises a law, but u.law stays null. That answers 671129, while the unknown method
    // 7 above answers 875250.
    KX_MODL_parm no_law{};
    no_law.method = 2;
    // The braces leave method at 0, so the parm is read as an expression: 0.3*3 gives 0.9, which
    // is inside the range of rho for form 0.
    KX_MODL_parm expr{};
    std::strcpy(expr.u.expression, "0.3*3");
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas in the table may capture nothing. What they
        // need comes in as arguments: the fixture for lines and faces, and the test's locals
        // through the untyped data pointer.
        void (*change)(KX_MODL_section_surface&, SectionSurfaces&, void*);
        void* data;
        int code;
    };
    string_list* good = along_y(5, 5);
    auto* empty = new string_list{};  // one string of no object: result 1
    lists.push_back(empty);
    KX_MODL_create_string_list(1, 1, empty);
    // The list was created with room for one object and now declares none, so its count is 1 while
    // its one string is empty. That differs from a list of count 0, which stands for no spine at
    // all.
    empty->per_string[0] = 0;
    empty->dir[0] = 1;
    empty->objects[0] = curve;
    // Carries the lists and parms of this test to the changes. A row whose change reads it has to
    // pass &ctx as its data; rows that pass nullptr must not touch the pointer.
    struct Ctx {
        double smallest;
        string_list *bad, *apart, *good, *empty;
        KX_MODL_parm *half, *too_big, *negative, *steep, *odd, *none, *expr;
    } ctx{smallest, bad, apart, good, empty, parm_of(half), parm_of(too_big), parm_of(negative), parm_of(steep), &odd_method,
          &no_law, &expr};
    const auto c = [](void* d) { return static_cast<Ctx*>(d); };
    (void)c;
    // The rho rows pin down inclusive bounds. In form 0, 0.0001 and 0.9999 pass while 0.00009 and
    // 0.99991 are refused. Form 1 keeps the lower bound and brings the upper one down to 0.75, so
    // 0.76 passes in form 0 and is refused in form 1, where 0.75 still passes.
    const Row rows[] = {
        {"valid", [](auto&, auto&, void*) {}, nullptr, 0},
        {"type 0", [](auto& r, auto&, void*) { r.type = 0; }, nullptr, 875207},
        {"type 18", [](auto& r, auto&, void*) { r.type = 18; }, nullptr, 875207},
        {"type 21", [](auto& r, auto&, void*) { r.type = 21; }, nullptr, 875207},
        {"form -1", [](auto& r, auto&, void*) { r.form = -1; }, nullptr, 875208},
        {"sense 2", [](auto& r, auto&, void*) { r.sense = 2; }, nullptr, 875239},
        {"sense -1", [](auto& r, auto&, void*) { r.sense = -1; }, nullptr, 0},
        {"tolerance below the kernel's",
         [](auto& r, auto&, void* d) { r.tolerance = static_cast<Ctx*>(d)->smallest * 0.99; }, &ctx, 875216},
        {"tolerance at the kernel's", [](auto& r, auto&, void* d) { r.tolerance = static_cast<Ctx*>(d)->smallest; },
         &ctx, 875216},
        {"tolerance above it", [](auto& r, auto&, void* d) { r.tolerance = static_cast<Ctx*>(d)->smallest * 1.01; },
         &ctx, 0},
        {"no rho", [](auto& r, auto&, void*) { r.rho.value_type = 0; }, nullptr, 875209},
        {"rho type 6", [](auto& r, auto&, void*) { r.rho.value_type = 6; }, nullptr, 875209},
        {"rho without a rho", [](auto& r, auto&, void*) { r.type = 1; }, nullptr, 875209},
        {"rho 0.0001", [](auto& r, auto&, void*) { r.rho.value = 0.0001; }, nullptr, 0},
        {"rho 0.00009", [](auto& r, auto&, void*) { r.rho.value = 0.00009; }, nullptr, 875210},
        {"rho 0.9999", [](auto& r, auto&, void*) { r.rho.value = 0.9999; }, nullptr, 0},
        {"rho 0.99991", [](auto& r, auto&, void*) { r.rho.value = 0.99991; }, nullptr, 875210},
        {"rho 1", [](auto& r, auto&, void*) { r.rho.value = 1.0; }, nullptr, 875210},
        {"rho 0.0001 form 1",
         [](auto& r, auto&, void*) {
             r.rho.value = 0.0001;
             r.form = 1;
         },
         nullptr, 0},
        {"rho 0.00009 form 1",
         [](auto& r, auto&, void*) {
             r.rho.value = 0.00009;
             r.form = 1;
         },
         nullptr, 875210},
        {"rho 0.75001 form 1",
         [](auto& r, auto&, void*) {
             r.rho.value = 0.75001;
             r.form = 1;
         },
         nullptr, 875210},
        {"rho 0.76 form 0", [](auto& r, auto&, void*) { r.rho.value = 0.76; }, nullptr, 0},
        {"rho 0.76 form 1",
         [](auto& r, auto&, void*) {
             r.rho.value = 0.76;
             r.form = 1;
         },
         nullptr, 875210},
        {"rho 0.75 form 1",
         [](auto& r, auto&, void*) {
             r.rho.value = 0.75;
             r.form = 1;
         },
         nullptr, 0},
        // Two values pass the checks unchecked: the host refuses a rho of 7.
        {"rho values unchecked",
         [](auto& r, auto&, void*) {
             r.rho.value_type = 2;
             r.rho.start_value = 7;
         },
         nullptr, 670533},
        {"rho values",
         [](auto& r, auto&, void*) {
             r.rho.value_type = 3;
             r.rho.start_value = 0.2;
             r.rho.end_value = 0.7;
         },
         nullptr, 0},
        {"rho of the circle", [](auto& r, auto&, void*) { r.rho.value_type = 4; }, nullptr, 0},
        {"rho law 0.5",
         [](auto& r, auto&, void* d) {
             r.rho.value_type = 5;
             r.rho.law = static_cast<Ctx*>(d)->half;
         },
         &ctx, 0},
        {"rho law 1.5",
         [](auto& r, auto&, void* d) {
             // Values inside a law are checked, unlike the two values of types 2 and 3: the law's
             // 1.5 is refused with 875210, the same code as a constant out of range.
             r.rho.value_type = 5;
             r.rho.law = static_cast<Ctx*>(d)->too_big;
         },
         &ctx, 875210},
        {"rho expression 0.9",
         [](auto& r, auto&, void* d) {
             r.rho.value_type = 5;
             r.rho.law = static_cast<Ctx*>(d)->expr;
         },
         &ctx, 0},
        {"rho law of method 7",
         [](auto& r, auto&, void* d) {
             r.rho.value_type = 5;
             r.rho.law = static_cast<Ctx*>(d)->odd;
         },
         &ctx, 875250},
        {"rho law missing",
         [](auto& r, auto&, void* d) {
             r.rho.value_type = 5;
             r.rho.law = static_cast<Ctx*>(d)->none;
         },
         &ctx, 671129},
        {"face 1 a line",
         [](auto& r, auto& t, void*) {
             // The conic's rho is cleared along with the change of type, so that the face decides
             // the answer and not a rho that type 9 does not take.
             r.type = 9;
             r.rho.value_type = 0;
             r.tangent_face1 = t.line(0, 0, 0, 1, 0, 0);
             r.tangent_face2 = t.back;
         },
         nullptr, 875212},
        {"face 2 missing",
         [](auto& r, auto& t, void*) {
             r.type = 9;
             r.rho.value_type = 0;
             r.tangent_face1 = t.top;
         },
         nullptr, 875213},
        {"type 17 with a rho",
         [](auto& r, auto& t, void*) {
             r.type = 17;
             // Face, radius and angle are all filled in with sound values, so that the rho left
             // over from the conic is what gets refused.
             r.tangent_face1 = t.top;
             r.radius.value_type = 1;
             r.radius.value = 5;
             r.angle.value_type = 1;
             r.angle.value = 30;
         },
         nullptr, 875209},
        {"bad string 1", [](auto& r, auto&, void* d) { r.control_curves[0] = static_cast<Ctx*>(d)->bad; }, &ctx,
         875217},
        {"empty string 2", [](auto& r, auto&, void* d) { r.control_curves[1] = static_cast<Ctx*>(d)->empty; }, &ctx,
         875218},
        {"bad string 3", [](auto& r, auto&, void* d) { r.control_curves[2] = static_cast<Ctx*>(d)->bad; }, &ctx,
         875219},
        // Five points: slots 4 and 5 are checked too.
        {"bad string 4 of five",
         [](auto& r, auto&, void* d) {
             // The code names the slot: slot i, counted from 0, answers 875217 + i, so the bad
             // string in control_curves[3] gives 875220. Slots 0 to 2 keep the conic's sound
             // strings, or an earlier code would come first.
             r.type = 12;
             r.rho.value_type = 0;
             r.control_curves[3] = static_cast<Ctx*>(d)->bad;
             r.control_curves[4] = static_cast<Ctx*>(d)->good;
         },
         &ctx, 875220},
        {"bad string 5 of five",
         [](auto& r, auto&, void* d) {
             r.type = 12;
             r.rho.value_type = 0;
             r.control_curves[3] = static_cast<Ctx*>(d)->good;
             // The string's two lines do not meet, yet the answer is again just the slot's code,
             // 875217 + 4 = 875221. Only for the spine do the three faults have codes of their
             // own: 875223 for no object, 875224 for no curve and 875225 for lines apart.
             r.control_curves[4] = static_cast<Ctx*>(d)->apart;
         },
         &ctx, 875221},
        // A missing string passes the checks; the host cannot build without it.
        {"null string", [](auto& r, auto&, void*) { r.control_curves[1] = nullptr; }, nullptr, 670533},
        {"string past the type's", [](auto& r, auto&, void* d) { r.control_curves[3] = static_cast<Ctx*>(d)->bad; },
         &ctx, 0},
        {"spine of no object", [](auto& r, auto&, void* d) { r.spine = static_cast<Ctx*>(d)->empty; }, &ctx, 875223},
        {"spine no curve", [](auto& r, auto&, void* d) { r.spine = static_cast<Ctx*>(d)->bad; }, &ctx, 875224},
        {"spine apart", [](auto& r, auto&, void* d) { r.spine = static_cast<Ctx*>(d)->apart; }, &ctx, 875225},
        {"radius without one",
         [](auto& r, auto&, void*) {
             r.radius.value_type = 1;
             r.radius.value = 3;
         },
         nullptr, 875236},
        {"angle without one", [](auto& r, auto&, void*) { r.angle.value_type = 5; }, nullptr, 875236},
    };
    for (const Row& row : rows) {
        // A new conic for each row, so that no change carries over into the next one.
        KX_MODL_section_surface r = conic(0.5);
        row.change(r, *this, row.data);
        // Type 17 rows keep the conic's rho: it takes none.
        const std::string before = hc::model_fingerprint();
        // The marker shows whether the call wrote its output: a record refused by the checks must
        // leave it at 12345.
        tag out = 12345;
        const int st = KX_MODL_create_section_surface(&r, &out);
        EXPECT_EQ(st == 0 ? 0 : st, row.code) << row.what;
        if (row.code != 0) {
            // Past the checks the output is NULL_TAG; the host's own code is the status.
            EXPECT_EQ(out, row.code == 670533 ? NULL_TAG : 12345u) << row.what;
            // The fingerprint was taken after the change had run, because a change may itself add
            // to the model, as the row with a line for face 1 does.
            EXPECT_EQ(hc::model_fingerprint(), before) << row.what;
        }
    }
}

// A host error raised while making or editing the feature answers 875215 and
// leaves the model as it was; one raised in a string's check answers that
// string's code, and a failed validation of an edit changes nothing.
TEST_F(SectionSurfaces, HostErrorsAnswerTheirCodesAndChangeNothing) {
    constexpr int kCode = 670419;
    KX_MODL_section_surface r = conic(0.5);
    // The conic's three strings take the first three calls of CMP_validate_strings. The spine adds
    // the fourth, which the last row makes fail.
    r.spine = along_y(20, 20);
    struct Row {
        const char* routine;
        // Which call of the routine raises the error, counted from 1. For the string checks this
        // picks the string: call 1 answers 875217 and call 3 answers 875219, the codes of slots 0
        // and 2.
        int nth;
        int code;
        bool past_checks;  // the output is NULL_TAG then
    } rows[] = {
        {"SECSRF_create_frec", 1, 875215, true},
        {"CMP_set_cm_from_cmp", 1, 875215, true},
        {"CMP_validate_strings", 1, 875217, false},
        {"CMP_validate_strings", 3, 875219, false},
        {"CMP_validate_strings", 4, 875231, false},  // the spine's
    };
    for (const Row& row : rows) {
        const std::string before = hc::model_fingerprint();
        tag out = 77;
        // Armed only after the fingerprint is taken and cleared right after the call, so that the
        // error can strike nothing but the creation under test.
        hc::raise_on(row.routine, kCode, row.nth);
        const int st = KX_MODL_create_section_surface(&r, &out);
        hc::clear_script(row.routine);
        const std::string at = std::string(row.routine) + " #" + std::to_string(row.nth);
        EXPECT_EQ(st, row.code) << at;
        if (row.code != 0) {
            EXPECT_EQ(out, row.past_checks ? NULL_TAG : 77u) << at;
            EXPECT_EQ(hc::model_fingerprint(), before) << at;
        }
    }
    tag feature = NULL_TAG;
    // The same record now makes a feature, which shows that the failed attempts left nothing
    // behind that stands in its way.
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    const std::string before = hc::model_fingerprint();
    KX_MODL_section_surface fuller = r;
    fuller.rho.value = 0.7;
    // The error is raised inside the edit itself, after the record with its rho of 0.7 has passed
    // the checks, so the fingerprint below shows that a half-done edit is taken back.
    hc::raise_on("SECSRF_edit_frec", kCode, 1);
    EXPECT_EQ(KX_MODL_edit_section_surface(&fuller, feature), 875215);
    hc::clear_script("SECSRF_edit_frec");
    EXPECT_EQ(hc::model_fingerprint(), before);
    fuller.type = 19;
    EXPECT_EQ(KX_MODL_edit_section_surface(&fuller, feature), 875207);
    // The type is put back first; otherwise its 875207 would come before the rho's 875210.
    fuller.type = 5;
    fuller.rho.value = 1.5;
    EXPECT_EQ(KX_MODL_edit_section_surface(&fuller, feature), 875210);
    EXPECT_EQ(hc::model_fingerprint(), before);
}

TEST_F(SectionSurfaces, RadiusAndAngleGroupsAreChecked) {
    // One end of each law is out of range: negative runs from -1 to 3 and steep from 30 to 200.
    // Such a law answers 1 in these two groups, whereas a constant out of range answers 875191 for
    // the radius and 875237 for the angle.
    KX_MODL_law negative{}, steep{};
    negative.method = 1;
    std::strcpy(negative.u.values.start_value, "-1");
    std::strcpy(negative.u.values.end_value, "3");
    steep.method = 1;
    std::strcpy(steep.u.values.start_value, "30");
    std::strcpy(steep.u.values.end_value, "200");
    // A code of 0 means that the record passes the checks, not that a feature is made. The rows
    // show the bounds: a radius of 0 passes and -0.001 does not, while an angle must lie strictly
    // between 0 and 180, so 0.001 and 179.999 pass and both ends are refused.
    struct Row {
        const char* what;
        int type, radius_type;
        double radius;
        KX_MODL_parm* radius_law;
        int angle_type;
        double angle;
        KX_MODL_parm* angle_law;
        int code;
    } rows[] = {
        {"radius 0", 14, 1, 0.0, nullptr, 0, 0, nullptr, 0},
        {"radius -0.001", 14, 1, -0.001, nullptr, 0, 0, nullptr, 875191},
        {"radius none", 14, 0, 0, nullptr, 0, 0, nullptr, 875236},
        {"radius type 4", 14, 4, 0, nullptr, 0, 0, nullptr, 875236},
        {"radius law below 0", 14, 5, 0, parm_of(negative), 0, 0, nullptr, 1},
        // Two values at two objects pass unchecked: the host decides.
        {"radius values -3 unchecked", 14, 2, -3, nullptr, 0, 0, nullptr, 0},
        {"radius values -3 cubic unchecked", 14, 3, -3, nullptr, 0, 0, nullptr, 0},
        {"angle 30", 17, 1, 5, nullptr, 1, 30, nullptr, 0},
        {"angle 0", 17, 1, 5, nullptr, 1, 0, nullptr, 875237},
        {"angle 180", 17, 1, 5, nullptr, 1, 180, nullptr, 875237},
        {"angle type 4", 17, 1, 5, nullptr, 4, 0, nullptr, 875236},
        {"angle 0.001", 17, 1, 5, nullptr, 1, 0.001, nullptr, 0},
        {"angle 179.999", 17, 1, 5, nullptr, 1, 179.999, nullptr, 0},
        {"angle values 200 unchecked", 17, 1, 5, nullptr, 2, 200, nullptr, 0},
        {"angle values 0 unchecked", 17, 1, 5, nullptr, 3, 0, nullptr, 0},
        {"angle law to 200", 17, 1, 5, nullptr, 5, 0, parm_of(steep), 1},
    };
    for (const Row& row : rows) {
        KX_MODL_section_surface r = record(row.type);
        // Type 17 needs a first face. Type 14 is made without one elsewhere, and its rows here
        // pass the checks with the face set.
        r.tangent_face1 = top;
        // Value types 2 and 3 hold the value at both ends.
        r.radius = {row.radius_type, row.radius, NULL_TAG, NULL_TAG, row.radius, row.radius, row.radius_law};
        r.angle = {row.angle_type, row.angle, NULL_TAG, NULL_TAG, row.angle, row.angle, row.angle_law};
        // Strings are left out: a missing string passes the checks, and a
        // record that passes them fails at creation with the host's code.
        tag out = 7;
        const int st = KX_MODL_create_section_surface(&r, &out);
        // Creation fails even for the sound rows because the strings are missing, and the two ways
        // of failing differ in the output: past the checks it is NULL_TAG, before that it keeps
        // its 7.
        if (row.code == 0) {
            EXPECT_EQ(st, 670533) << row.what;
            EXPECT_EQ(out, NULL_TAG) << row.what;
        } else {
            EXPECT_EQ(st, row.code) << row.what;
            EXPECT_EQ(out, 7u) << row.what;
        }
    }
}

TEST_F(SectionSurfaces, AConicOfRhoOneHalfIsAParabolicSheet) {
    // Seen along y, the apex is the corner (0, 0) and the ends lie 10 away on either axis. At rho
    // 0.5 the conic is a parabola, whose length has a closed form to test the area against.
    KX_MODL_section_surface r = conic(0.5);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    // 100 times the parabola's length from (10, 0) to (0, 10) about the
    // corner: 10 + 5 sqrt(2) ln(1 + sqrt(2)).
    const double length = 10 + 5 * std::sqrt(2.0) * std::log(1 + std::sqrt(2.0));
    // The length comes to about 10 + 6.232 = 16.232, so the sheet should measure about 1623.2.
    EXPECT_NEAR(area_of(feature), 100 * length, 0.01);
    // Through the shoulder M + 0.5 (C - M) at every station.
    for (double y : {0.0, 37.0, 100.0}) EXPECT_LT(distance_to(feature, 2.5, y, 2.5), 1e-4) << y;
    // A fuller rho passes nearer the apex.
    KX_MODL_section_surface full = conic(0.8);
    tag fuller = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&full, &fuller), 0);
    // M is the chord's middle (5, 5) and C the apex (0, 0) in x and z. Rho 0.5 gave 5 - 0.5 * 5 =
    // 2.5 for both coordinates; rho 0.8 gives 5 - 0.8 * 5 = 1.
    EXPECT_LT(distance_to(fuller, 1.0, 50, 1.0), 1e-4);  // M + 0.8 (C - M)
}

TEST_F(SectionSurfaces, ACircleTangentToTwoFacesIsAQuarterCylinder) {
    // The faces meet at a right angle along the edge y = 50, z = 20. Strings at equal distances of
    // 10 from that edge are where a circle of radius 10 touches both faces, so the section is a
    // quarter circle.
    KX_MODL_section_surface r = record(9);
    r.tangent_face1 = top;
    r.tangent_face2 = back;
    r.control_curves[0] = along_x(40, 20);  // on the top, 10 from the edge
    r.control_curves[1] = along_x(50, 10);  // on the back, 10 from the edge
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    // A quarter of a circle of radius 10 is 5 pi long; times the edge of 100 this makes 500 pi,
    // about 1570.8.
    EXPECT_NEAR(area_of(feature), 500 * std::numbers::pi, 0.01);
    // Radius 10 about the line (x, 40, 10).
    const double c = std::sqrt(0.5) * 10;
    // The middle of the arc lies at 45 degrees from the axis, so c is about 7.071 and the point is
    // (60, 47.071, 17.071).
    EXPECT_LT(distance_to(feature, 60, 40 + c, 10 + c), 1e-4);
}

TEST_F(SectionSurfaces, Types15And16TakeForm1) {
    KX_MODL_section_surface shouldered = conic(0.5);
    shouldered.type = 15;
    // Type 15 gets a fourth string in place of a rho, so the conic's rho is cleared. The string
    // runs through (2.5, 2.5), the shoulder that a rho of 0.5 would give.
    shouldered.rho = {};
    shouldered.control_curves[3] = along_y(2.5, 2.5);
    tag conic_feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&shouldered, &conic_feature), 0);
    // The call writes into the caller's record: form was 0 on entry and is 1 afterwards. Code that
    // reuses a record for another type has to reckon with that.
    EXPECT_EQ(shouldered.form, 1);
    KX_MODL_section_surface r = record(16);
    r.tangent_face1 = top;
    r.tangent_face2 = back;
    // The one string is the centre line of the round. At y = 40, z = 10 it lies 10 from the back
    // and 10 from the top, which gives the same quarter cylinder as the two strings of type 9.
    r.control_curves[0] = along_x(40, 10);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    EXPECT_EQ(r.form, 1);
    EXPECT_NEAR(area_of(feature), 500 * std::numbers::pi, 0.01);
    KX_MODL_section_surface back_r;
    ASSERT_EQ(KX_MODL_ask_section_surface(feature, &back_r), 0);
    EXPECT_EQ(back_r.form, 1);
    release(back_r);
}

// Every type made and read back as made.
TEST_F(SectionSurfaces, EveryTypeReadsBackAsMade) {
    struct Row {
        int type;
        std::vector<std::pair<double, double>> at;  // (x, z) of strings along y; (y, z) along x for face types
        bool along_x;
        // The value type of each group: 1 where the type takes the group as a constant, 0 where it
        // does not. The same numbers fill the record and serve as the expected values when it is
        // read back.
        int rho, radius, angle;
    } rows[] = {
        {1, {{0, 0}, {10, 5}}, false, 0, 0, 0},
        {2, {{0, 0}, {5, 4}, {10, 0}}, false, 0, 0, 0},
        {3, {{0, 0}, {5, 4}, {10, 0}}, false, 0, 0, 0},
        {4, {{0, 0}, {3, 5}, {7, 5}, {10, 0}}, false, 0, 0, 0},
        {5, {{10, 0}, {0, 0}, {0, 10}}, false, 1, 0, 0},
        {6, {{10, 0}, {5, 0}, {0, 10}, {0, 5}}, false, 1, 0, 0},
        {7, {{10, 0}, {0, 0}, {0, 10}}, false, 0, 0, 0},
        {8, {{0, 0}, {3, 2}, {7, 3}, {10, 0}}, false, 0, 0, 0},
        {9, {{40, 20}, {50, 10}}, true, 0, 0, 0},
        {10, {{40, 20}, {50, 10}}, true, 1, 0, 0},
        {11, {{0, 0}, {5, 0}, {10, 5}}, false, 0, 0, 0},
        {12, {{0, 0}, {2, 1}, {5, 2}, {8, 1}, {10, 0}}, false, 0, 0, 0},
        {13, {{40, 20}}, true, 0, 0, 0},
        {14, {{0, 0}, {10, 0}}, false, 0, 1, 0},
        {15, {{10, 0}, {0, 0}, {0, 10}, {2.5, 2.5}}, false, 0, 0, 0},
        {16, {{40, 10}}, true, 0, 0, 0},
        {17, {{40, 20}}, true, 0, 1, 1},
        {20, {{0, 0}, {10, 0}}, false, 0, 1, 0},
    };
    std::vector<KX_MODL_section_surface> made;
    std::vector<tag> features;
    std::vector<double> areas;
    // What a feature reads back against the row it was made or edited from.
    const auto expect_as = [&](tag feature, const Row& row, const KX_MODL_section_surface& r) {
        KX_MODL_section_surface got;
        // A failed ASSERT returns from the lambda only, so the loops that call it go on with the
        // next feature.
        ASSERT_EQ(KX_MODL_ask_section_surface(feature, &got), 0) << row.type;
        EXPECT_EQ(got.type, row.type);
        EXPECT_EQ(got.form, row.type == 15 || row.type == 16 ? 1 : 0) << row.type;
        EXPECT_EQ(got.sense, -1);
        EXPECT_NEAR(got.tolerance, r.tolerance, 1e-12);
        EXPECT_EQ(got.rho.value_type, row.rho) << row.type;
        if (row.rho) {
            EXPECT_DOUBLE_EQ(got.rho.value, 0.4);
        }
        EXPECT_EQ(got.radius.value_type, row.radius) << row.type;
        if (row.radius) {
            EXPECT_DOUBLE_EQ(got.radius.value, 6);
        }
        EXPECT_EQ(got.angle.value_type, row.angle) << row.type;
        EXPECT_EQ(got.tangent_face1, row.along_x ? top : NULL_TAG) << row.type;
        // The types with strings along x lie on faces. They all take the top, and all but 17 the
        // back as well; the other types must read back no face.
        EXPECT_EQ(got.tangent_face2, row.along_x && row.type != 17 ? back : NULL_TAG) << row.type;
        const int count = SECSRF_get_curves_count(row.type);
        for (int i = 0; i < 6; ++i) {
            // The count for type 20 includes its optional third string. Its row gives only two, so
            // slot 2 must come back null although it is below the count.
            const bool there = i < count && !(row.type == 20 && i == 2);
            ASSERT_EQ(got.control_curves[i] != nullptr, there) << row.type << " slot " << i;
            if (there) {
                EXPECT_EQ(got.control_curves[i]->objects[0], r.control_curves[i]->objects[0]);
            }
        }
        ASSERT_NE(got.spine, nullptr);
        // No row sets a spine, and the answer to that is a list of count 0, not a null pointer.
        // The list is an allocated block all the same, and release frees it.
        EXPECT_EQ(got.spine->count, 0);
        release(got);
    };
    for (const Row& row : rows) {
        KX_MODL_section_surface r = record(row.type);
        for (std::size_t i = 0; i < row.at.size(); ++i)
            r.control_curves[i] = row.along_x ? along_x(row.at[i].first, row.at[i].second)
                                              : along_y(row.at[i].first, row.at[i].second);
        if (row.along_x) {
            r.tangent_face1 = top;
            if (row.type != 17) r.tangent_face2 = back;
        }
        if (row.rho) r.rho = {1, 0.4, NULL_TAG, NULL_TAG, 0, 0, nullptr};
        if (row.radius) r.radius = {1, 6, NULL_TAG, NULL_TAG, 0, 0, nullptr};
        if (row.angle) r.angle = {1, 30, NULL_TAG, NULL_TAG, 0, 0, nullptr};
        // A value other than the init's 0, so that reading -1 back shows the sense was really
        // stored.
        r.sense = -1;
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0) << row.type;
        EXPECT_GT(area_of(feature), 1.0) << row.type;
        expect_as(feature, row, r);
        // The record is kept by value, and its string lists live on in the fixture, so the second
        // pass can edit other features with it.
        made.push_back(r);
        features.push_back(feature);
        areas.push_back(area_of(feature));
    }
    // Each feature edited into the next row's type reads back as that row,
    // and its sheet is rebuilt at the update.
    const std::size_t n = features.size();
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(KX_MODL_edit_section_surface(&made[(i + 1) % n], features[i]), 0) << rows[i].type;
    // The edits form a ring: type 1 becomes 2, 17 becomes 20 and 20 becomes 1. They are all made
    // before this single update, which therefore has to rebuild every feature at once.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        expect_as(features[i], rows[next], made[next]);
        // The reference is the area of the feature that was made directly from the next row, so
        // the edited sheet has to match it to one part in a million, with no trace of its former
        // type.
        EXPECT_NEAR(area_of(features[i]), areas[next], 1e-6 * areas[next]) << rows[i].type << " to " << rows[next].type;
    }
}

// Value types 1 to 5 of each group, made and read back.
TEST_F(SectionSurfaces, ValueTypesReadBackAsMade) {
    const tag a = line(0, 0, 0, 1, 1, 1), b = line(1, 1, 1, 2, 2, 2);
    // Value type 5 by a law between two expressions (a law of two values
    // reads back as value type 2 or 3).
    KX_MODL_law cubic{};
    // Method 5 is used because its read-back keeps value type 5. The same struct is then copied
    // for the radius and the angle, with only the two expressions replaced.
    cubic.method = 5;
    std::strcpy(cubic.u.values.start_value, "0.3");
    std::strcpy(cubic.u.values.end_value, "0.6");
    KX_MODL_law radii = cubic;
    std::strcpy(radii.u.values.start_value, "5");
    std::strcpy(radii.u.values.end_value, "8");
    KX_MODL_law angles = cubic;
    std::strcpy(angles.u.values.start_value, "20");
    std::strcpy(angles.u.values.end_value, "40");
    for (int group = 0; group < 3; ++group)
        for (int vt : {1, 2, 3, 4, 5}) {
            // Only rho has a value type 4; for a radius or an angle the checks refuse it with
            // 875236.
            if (vt == 4 && group != 0) continue;
            KX_MODL_section_surface r;
            const double v0 = group == 0 ? 0.3 : group == 1 ? 5 : 20, v1 = group == 0 ? 0.6 : group == 1 ? 8 : 40;
            // All fields but the law are filled whatever the value type is: type 1 is read back
            // through value, types 2 and 3 through the two objects and the start and end values.
            // Only type 5 needs the law, which is set next.
            KX_MODL_section_value g{vt, v0, a, b, v0, v1, nullptr};
            if (vt == 5) g.law = parm_of(group == 0 ? cubic : group == 1 ? radii : angles);
            if (group == 0) {
                r = conic(0.5);
                r.rho = g;
            } else {
                r = record(group == 1 ? 14 : 17);
                if (group == 1) {
                    r.control_curves[0] = along_y(0, 0);
                    r.control_curves[1] = along_y(10, 0);
                    r.radius = g;
                } else {
                    r.tangent_face1 = top;
                    r.control_curves[0] = along_x(40, 20);
                    // Type 17 takes a radius besides its angle, so a constant one stands in while
                    // the angle is under test.
                    r.radius = {1, 5, NULL_TAG, NULL_TAG, 0, 0, nullptr};
                    r.angle = g;
                }
            }
            // Made with the group, and edited to it from a constant.
            tag feature = NULL_TAG, edited = NULL_TAG;
            ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0) << group << " " << vt;
            KX_MODL_section_surface constant = r;
            // A reference into the copy, so that the assignment below replaces just the group
            // under test and leaves strings, faces and the other groups as they are in r.
            KX_MODL_section_value& c = group == 0 ? constant.rho : group == 1 ? constant.radius : constant.angle;
            // The constants differ from the start values, for instance a radius of 6 against 5, so
            // that an edit without effect would show in the area and in the value read back.
            c = {1, group == 0 ? 0.45 : group == 1 ? 6 : 25, NULL_TAG, NULL_TAG, 0, 0, nullptr};
            ASSERT_EQ(KX_MODL_create_section_surface(&constant, &edited), 0) << group << " " << vt;
            ASSERT_EQ(KX_MODL_edit_section_surface(&r, edited), 0) << group << " " << vt;
            ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
            EXPECT_NEAR(area_of(edited), area_of(feature), 1e-6 * area_of(feature)) << group << " " << vt;
            for (tag f : {feature, edited}) {
                SCOPED_TRACE(f == feature ? "made" : "edited");
                KX_MODL_section_surface got;
                ASSERT_EQ(KX_MODL_ask_section_surface(f, &got), 0);
                // Refers to the group inside got, so it must not be used after the release at the
                // end of the loop. Within this block the name hides the fixture's back face.
                const KX_MODL_section_value& back = group == 0 ? got.rho : group == 1 ? got.radius : got.angle;
                EXPECT_EQ(back.value_type, vt) << group;
                if (vt == 1) {
                    EXPECT_DOUBLE_EQ(back.value, v0);
                }
                if (vt == 2 || vt == 3) {
                    EXPECT_DOUBLE_EQ(back.start_value, v0);
                    EXPECT_DOUBLE_EQ(back.end_value, v1);
                    EXPECT_EQ(back.start_object, a);
                    EXPECT_EQ(back.end_object, b);
                }
                if (vt == 5) {
                    ASSERT_NE(back.law, nullptr);
                    ASSERT_EQ(back.law->method, 2);
                    // u.law is an untyped pointer. The method of 2 asserted just before is what
                    // makes the cast to KX_MODL_law right; method 1 would mean a spine_law.
                    const auto* law = static_cast<const KX_MODL_law*>(back.law->u.law);
                    EXPECT_EQ(law->method, 5);
                    // The expressions' assignments: "p<n>=<value>".
                    EXPECT_DOUBLE_EQ(std::atof(std::strchr(law->u.values.start_value, '=') + 1), v0);
                    // For a text such as p7=0.6 the search stops at the '=', and one character
                    // further atof reads 0.6. The name in front depends on the expressions in the
                    // part, so it is not compared.
                    EXPECT_DOUBLE_EQ(std::atof(std::strchr(law->u.values.end_value, '=') + 1), v1);
                }
                release(got);
            }
        }
}

TEST_F(SectionSurfaces, ATypeWithoutARadiusDropsItsRadiusLawAtTheEdit) {
    KX_MODL_section_surface r = record(14);
    r.control_curves[0] = along_y(0, 0);
    r.control_curves[1] = along_y(10, 0);
    r.radius = {1, 10, NULL_TAG, NULL_TAG, 0, 0, nullptr};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    // An arc of radius 10 over a chord of 10: a sixth of the circle.
    EXPECT_NEAR(area_of(feature), 100 * 10 * std::numbers::pi / 3, 0.01);
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 1);
    KX_UNDO_mark_id_t mark = 0;
    // Set after the creation and before the edit, so that undoing to it brings back the feature
    // with its arc and not an empty part.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    KX_MODL_section_surface line_r = r;
    line_r.type = 1;
    // Type 1 takes no radius, and a group left set on a type without one is refused with 875236.
    line_r.radius = {};
    ASSERT_EQ(KX_MODL_edit_section_surface(&line_r, feature), 0);
    // The law is gone as soon as the edit returns, before any update has run.
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The strings are 10 apart and 100 long.
    EXPECT_NEAR(area_of(feature), 1000, 0.01);  // the flat strip between the strings
    KX_MODL_section_surface got;
    ASSERT_EQ(KX_MODL_ask_section_surface(feature, &got), 0);
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(got.radius.value_type, 0);
    release(got);
    // Undo gives the arc back, and it edits as before.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 1);
    EXPECT_NEAR(area_of(feature), 100 * 10 * std::numbers::pi / 3, 0.01);
    // A radius of 5 over the chord of 10 makes the chord the diameter. The half circle is 5 pi
    // long, which gives an area of 500 pi, about 1570.8.
    r.radius.value = 5;
    ASSERT_EQ(KX_MODL_edit_section_surface(&r, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(area_of(feature), 100 * 5 * std::numbers::pi, 0.01);  // a half circle
}

// A line leaving the top at an angle running 20 to 40 between two objects,
// its length a law between the expressions 5 and 8 along the 100 edge: the
// laws come back at undo and after saving and reopening, and the feature
// read back edits as before.
TEST_F(SectionSurfaces, LawsComeBackAfterUndoAndAfterSaveAndReopen) {
    // These lines carry no section; they serve as the start and end objects of the angle's values.
    // The file has to bring them back too, which is checked further down.
    const tag a = line(0, 0, 0, 1, 1, 1), b = line(1, 1, 1, 2, 2, 2);
    KX_MODL_law lengths{};
    lengths.method = 5;
    std::strcpy(lengths.u.values.start_value, "5");
    std::strcpy(lengths.u.values.end_value, "8");
    KX_MODL_section_surface r = record(17);
    r.tangent_face1 = top;
    r.control_curves[0] = along_x(40, 20);
    // For type 17 the radius group holds the length of the line, here a law from 5 to 8, while the
    // angle group runs from 20 to 40. The feature thus has two laws of different kinds to lose and
    // regain.
    r.radius = {5, 0, NULL_TAG, NULL_TAG, 0, 0, parm_of(lengths)};
    r.angle = {3, 0, a, b, 20, 40, nullptr};
    r.sense = 1;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    const double area = area_of(feature);
    // The mean length times the edge, and a little more that the turning
    // angle adds.
    EXPECT_NEAR(area, 100 * 6.5, 0.1);
    // Edited to a line between two strings: both laws go; undo brings them back.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    KX_MODL_section_surface flat = record(1);
    flat.control_curves[0] = along_y(0, 0);
    flat.control_curves[1] = along_y(10, 5);
    // Type 1 takes neither group, and record(1) leaves both at value type 0, so this one edit
    // drops the two laws together.
    ASSERT_EQ(KX_MODL_edit_section_surface(&flat, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 0);
    EXPECT_EQ(SECSRF_has_an_angle_law(feature), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 1);
    EXPECT_EQ(SECSRF_has_an_angle_law(feature), 1);
    EXPECT_NEAR(area_of(feature), area, 1e-6);
    // Saved and reopened (the fixture's strings belong to the session that goes).
    for (string_list* s : lists) {
        KX_MODL_free_string_list(s);
        delete s;
    }
    // Emptied so that TearDown does not free the same lists a second time. Records that pointed to
    // them, such as r and flat, must not be used from here on.
    lists.clear();
    const std::map<unsigned int, unsigned int> read = reopen_part(part, [] { fresh(); });
    ASSERT_TRUE(read.count(feature));
    // The map leads from tags before the save to those in the reopened part. The old tag of the
    // feature is replaced here, and a and b are looked up the same way below.
    feature = read.at(feature);
    EXPECT_NEAR(area_of(feature), area, 0.01);
    KX_MODL_section_surface got;
    ASSERT_EQ(KX_MODL_ask_section_surface(feature, &got), 0);
    EXPECT_EQ(got.type, 17);
    EXPECT_EQ(got.sense, 1);
    EXPECT_EQ(got.radius.value_type, 5);
    ASSERT_NE(got.radius.law, nullptr);
    ASSERT_EQ(got.radius.law->method, 2);
    const auto* law = static_cast<const KX_MODL_law*>(got.radius.law->u.law);
    EXPECT_EQ(law->method, 5);
    EXPECT_DOUBLE_EQ(std::atof(std::strchr(law->u.values.start_value, '=') + 1), 5);
    EXPECT_DOUBLE_EQ(std::atof(std::strchr(law->u.values.end_value, '=') + 1), 8);
    EXPECT_EQ(got.angle.value_type, 3);
    EXPECT_DOUBLE_EQ(got.angle.start_value, 20);
    EXPECT_DOUBLE_EQ(got.angle.end_value, 40);
    EXPECT_EQ(got.angle.start_object, read.at(a));
    EXPECT_EQ(got.angle.end_object, read.at(b));
    // It edits as before: a constant length of 6, then a type without
    // radius, which loses the radius law.
    KX_MODL_section_value length = got.radius;
    // This overwrites the pointer to the law that the query handed out. The copy in length keeps
    // it, so that the block can still be freed.
    got.radius = {1, 6, NULL_TAG, NULL_TAG, 0, 0, nullptr};
    ASSERT_EQ(KX_MODL_edit_section_surface(&got, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(area_of(feature), 600, 0.1);  // the turning angle adds a little
    // Puts the group as it was read back into the record, so that release finds the law and frees
    // it.
    got.radius = length;
    release(got);
    KX_MODL_section_surface plain = record(1);
    plain.control_curves[0] = along_y(0, 0);
    plain.control_curves[1] = along_y(10, 5);
    ASSERT_EQ(KX_MODL_edit_section_surface(&plain, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_EQ(SECSRF_has_a_radius_law(feature), 0);
    // The strings pass through (0, 0) and (10, 5), so the section is sqrt(100 + 25), about 11.18,
    // long and the strip measures about 1118.
    EXPECT_NEAR(area_of(feature), 100 * std::sqrt(125.0), 0.01);
}

TEST_F(SectionSurfaces, TheSheetFollowsItsCurvesAndExpressions) {
    KX_MODL_section_surface r = conic(0.5);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    const double before = area_of(feature);
    // The rho is an expression of the feature: a fuller one bends the sheet.
    KX_MODL_section_surface fuller = r;
    fuller.rho.value = 0.7;
    ASSERT_EQ(KX_MODL_edit_section_surface(&fuller, feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // A larger rho pulls the section towards the apex and makes it longer than the parabola, whose
    // sheet measured about 1623.2.
    EXPECT_GT(area_of(feature), before + 1);
    // The shoulder moves to 5 - 0.7 * 5 = 1.5 in x and z.
    EXPECT_LT(distance_to(feature, 1.5, 50, 1.5), 1e-4);
}

TEST_F(SectionSurfaces, EditsAndQueriesRefuseWhatIsNoSectionSurface) {
    KX_MODL_section_surface r = conic(0.5);
    // The block is a feature, but no section surface. The codes name the argument at fault:
    // 1105004 the first and 1105005 the second. The edit takes the feature second and the query
    // takes it first, so the same block answers differently in the two calls.
    EXPECT_EQ(KX_MODL_edit_section_surface(&r, block), 1105005);
    EXPECT_EQ(KX_MODL_ask_section_surface(block, &r), 1105004);
    EXPECT_EQ(KX_MODL_create_section_surface(nullptr, nullptr), 1105004);
    EXPECT_EQ(KX_MODL_create_section_surface(&r, nullptr), 1105005);
    // The feature is asked for before the record, and the record is
    // validated before the output is looked at.
    EXPECT_EQ(KX_MODL_edit_section_surface(nullptr, block), 1105005);
    EXPECT_EQ(KX_MODL_ask_section_surface(block, nullptr), 1105004);
    KX_MODL_section_surface unsound = conic(0.5);
    unsound.form = 2;
    EXPECT_EQ(KX_MODL_create_section_surface(&unsound, nullptr), 875208);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    EXPECT_EQ(KX_MODL_edit_section_surface(nullptr, feature), 1105004);
    EXPECT_EQ(KX_MODL_ask_section_surface(feature, nullptr), 1105005);
    // With the session reset and not initialised again, the call answers 1105000 and leaves the
    // output at 3, although the record was good enough to make a feature a moment ago.
    fresh();
    tag out = 3;
    EXPECT_EQ(KX_MODL_create_section_surface(&r, &out), 1105000);
    EXPECT_EQ(out, 3u);
}

TEST_F(SectionSurfaces, Type20MayLeaveItsLastStringOut) {
    KX_MODL_section_surface r = record(20);
    r.control_curves[0] = along_y(0, 0);
    r.control_curves[1] = along_y(10, 0);
    r.radius = {1, 10, NULL_TAG, NULL_TAG, 0, 0, nullptr};
    tag plain = NULL_TAG, sided = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &plain), 0);
    r.control_curves[2] = along_y(5, 20);  // the side string turns the bulge up
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &sided), 0);
    EXPECT_EQ(SECSRF_ask_string_count(plain), 2);
    EXPECT_EQ(SECSRF_ask_string_count(sided), 3);
    // Without it the bulge runs along the spine's tangent crossed with the
    // chord: y x x, down.
    const double sag = 10 - std::sqrt(75.0);
    // Half the chord is 5 and the radius 10, so the centre lies sqrt(100 - 25), about 8.660, from
    // the chord and the arc rises about 1.340 above it. At x = 5 the plain sheet passes z =
    // -1.340, and the one with the side string at z = 20 passes z = 1.340.
    EXPECT_LT(distance_to(plain, 5, 50, -sag), 1e-4);
    EXPECT_LT(distance_to(sided, 5, 50, sag), 1e-4);
    // Edited with its last slot empty, it keeps one string fewer and reads
    // back with that slot null.
    r.control_curves[2] = nullptr;
    // The edit has to take the third string away, not just leave it alone: the count drops from 3
    // to 2 and the bulge turns down again.
    ASSERT_EQ(KX_MODL_edit_section_surface(&r, sided), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_EQ(SECSRF_ask_string_count(sided), 2);
    EXPECT_LT(distance_to(sided, 5, 50, -sag), 1e-4);
    KX_MODL_section_surface got;
    ASSERT_EQ(KX_MODL_ask_section_surface(sided, &got), 0);
    EXPECT_NE(got.control_curves[1], nullptr);
    EXPECT_EQ(got.control_curves[2], nullptr);
    release(got);
}

TEST_F(SectionSurfaces, AskedRecordsAreReleasedWithTheInterfaceFunctions) {
    KX_MODL_law law{};
    law.method = 1;
    std::strcpy(law.u.values.start_value, "0.3");
    std::strcpy(law.u.values.end_value, "0.6");
    KX_MODL_section_surface r = conic(0.5);
    r.rho = {5, 0, NULL_TAG, NULL_TAG, 0, 0, parm_of(law)};
    r.spine = along_y(20, 20);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    // Counted after the creation, so that blocks held for the feature itself stay out of the
    // comparison.
    const std::size_t blocks = hc::live_blocks();
    KX_MODL_section_surface got;
    ASSERT_EQ(KX_MODL_ask_section_surface(feature, &got), 0);
    // Shows that the query does allocate; without this, the equality after the release would prove
    // nothing.
    EXPECT_GT(hc::live_blocks(), blocks);
    ASSERT_NE(got.spine, nullptr);
    EXPECT_EQ(got.spine->count, 1);
    release(got);
    EXPECT_EQ(hc::live_blocks(), blocks);
    // A record read back edits the feature as it is; a feature without a
    // spine reads back an empty one, which edits as none.
    KX_MODL_section_surface plain_r = conic(0.5);
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&plain_r, &plain), 0);
    for (tag f : {feature, plain}) {
        ASSERT_EQ(KX_MODL_ask_section_surface(f, &got), 0);
        EXPECT_EQ(KX_MODL_edit_section_surface(&got, f), 0);
        // got is used again for the next feature, so its blocks must be freed before the query
        // overwrites the pointers.
        release(got);
    }
    const double area = area_of(plain);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The edit got the feature's own record back, with an empty spine list in it, so the rebuilt
    // sheet must have the area it had before the update.
    EXPECT_NEAR(area_of(plain), area, 1e-9);
}

}  // namespace

namespace {

// The edit writes the tolerance's formatted value into the feature's
// tolerance expression, also when it is the same value.
TEST_F(SectionSurfaceTest, AnEditRewritesTheToleranceExpression) {
    KX_MODL_section_surface r = record(1);
    r.control_curves[0] = along_y(0, 0);
    r.control_curves[1] = along_y(10, 5);
    r.tolerance = 0.0125;
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    unsigned int rho = 0, tolerance = 0;
    SECSRF_ask_exps(feature, &rho, &tolerance);
    ASSERT_NE(tolerance, 0u);
    ASSERT_EQ(EXP_edit_exp(part, tolerance, "0.5"), 0);  // changed behind the feature's back
    // The record is the one the feature was made from, so nothing in it has changed. The edit must
    // still write the tolerance, or the expression would stay at 0.5.
    ASSERT_EQ(KX_MODL_edit_section_surface(&r, feature), 0);
    double v = 0;
    ASSERT_EQ(EXP_ask_value_of_exp(tolerance, &v), 0);
    EXPECT_DOUBLE_EQ(v, 0.0125);
    EXPECT_EQ(rho, 0u);  // a line takes no rho
}

}  // namespace

namespace {

// The part file's reader refuses a section surface's row that the host
// would not make.
TEST_F(SectionSurfaceTest, DamagedRowsAreRefusedAsACorruptFile) {
    // The damages below replace exactly what this record stores: type 5 at byte 12, form 0 at byte
    // 16 and sense 0 at byte 20, four bytes each. A change to the record made here has to be
    // carried over into that table.
    KX_MODL_section_surface r = record(5);
    r.rho.value_type = 1;
    r.rho.value = 0.5;
    r.control_curves[0] = along_y(10, 0);
    r.control_curves[1] = along_y(0, 0);
    r.control_curves[2] = along_y(0, 10);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_section_surface(&r, &feature), 0);
    using kxtest::le32;
    // The row starts at byte 12 of the payload: type, form, sense.
    const kxtest::RowDamage damages[] = {
        {"a type of no section", "SSRF", 12, le32(5), le32(18)},
        {"a form of 2", "SSRF", 16, le32(0), le32(2)},
        {"a sense of 3", "SSRF", 20, le32(0), le32(3)},
    };
    // The creation call refuses a type of 18 and a form of 2 as well; here the reader must refuse
    // them in a row that comes from a file.
    kxtest::expect_damaged_rows_refused(part, damages);
}

}  // namespace

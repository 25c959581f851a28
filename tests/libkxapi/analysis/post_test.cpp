// Post-processing results: the bar in tension solved by the built-in
// solver, its result file opened as a result model, and the queries
// against the closed forms (tip displacement sigma L / E, narrowing
// nu sigma b / E); a coordinate system turned 90 degrees about the bar's
// axis; the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_post.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/kx_session.h"
#include "tests/host/apps/analysis/deck_box.h"
#include "tests/support/scratch_dir.h"

namespace sf_post_test {

namespace ctl = host::control;
using namespace host::analysis;

// The fields are quantity, place and kind of value. The refusal test shows that they must fit
// together: a displacement at elements is not accepted.
constexpr KX_SF_POST_result_type_t kDisplacement{SF_RES_DISPLACEMENT, SF_RES_AT_NODES, SF_RES_VECTOR};
constexpr KX_SF_POST_result_type_t kStress{SF_RES_STRESS, SF_RES_AT_ELEMENTS, SF_RES_TENSOR};
// Node ids of the 10 x 2 x 2 bricks: 1 + i + 11 (j + 3 k).
constexpr int kOrigin = 1, kTipCorner = 99 /* (200, 20, 20) */, kTipSide = 66 /* (200, 20, 10) */;
// With E = 200000 these are 0.01 at the tip and 0.0003 across the full width of 20. A node halfway
// across moves half of the narrowing.
constexpr double kTip = 10.0 * 200 / 200000, kNarrowing = 0.3 * 10 * 20 / 200000;

// The bar 200 x 20 x 20 (E 200,000, nu 0.3), 10 MPa on its end, solved
// into "bar.res".
std::string solve_bar() {
    // The supports must leave the bar free to narrow, or the closed forms would not hold. So the
    // face x = 0 is held along x only, and two of its nodes get just enough more to stop the bar
    // from sliding and turning.
    DeckModel m;
    m.job = "bar";
    deck_box::mesh_box(m, {200, 20, 20, 10, 2, 2, false});
    m.materials.push_back({1, 200000, 0.3, 0, 0});
    m.cases.push_back({1, "Tension"});
    for (const DeckNode& n : m.nodes) {
        if (n.x[0] != 0) continue;
        DeckConstraint c{1, n.id, 1u, {}};
        // The corner at y = 0, z = 0 is held in all directions, 1 | 6 = 7. It is the point the
        // narrowing is measured from.
        if (n.x[1] == 0 && n.x[2] == 0) c.fixed |= 6u;
        // The corner at y = 20, z = 0 is also held along z, 1 | 4 = 5, which stops a turn about
        // the bar's axis. Its y direction stays free to narrow.
        if (n.x[1] == 20 && n.x[2] == 0) c.fixed |= 4u;
        m.constraints.push_back(c);
    }
    deck_box::load_end_face(m, 200, 10, 1);
    return solve_deck_model(m, "bar.res").result_file;
}

// Each test gets a newly solved bar and a started module, but no open model: a test opens one
// itself under the number it wants.
class Post : public ::testing::Test {
protected:
    void SetUp() override {
        kx_reset_session_for_tests();
        ctl::reset();
        // Solved before KX_initialize, since the solver is called in the host directly and needs
        // no open interface. The file name is relative, so it lands in the scratch directory,
        // which exists before SetUp runs.
        file_ = solve_bar();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_SF_POST_initialize(), 0);
    }
    void TearDown() override {
        // Terminate also works after a test that has already stopped the module or closed the
        // interface, so no test has to restore either.
        KX_SF_POST_terminate();
        kx_reset_session_for_tests();
        ctl::reset();
    }
    // Opens with replace 0, so the number must still be free.
    void open_bar(int number = 7) {
        int n_cases = 0;
        ASSERT_EQ(KX_SF_POST_open_model(number, file_.c_str(), 0, &n_cases), 0);
        EXPECT_EQ(n_cases, 1);
    }
    kxtest::ScratchCwd scratch_{"kx_sfpost_"};
    std::string file_;
};

TEST_F(Post, ResultModelAnswersTheBarsClosedForms) {
    open_bar();
    int count = 0, *list = nullptr;
    ASSERT_EQ(KX_SF_POST_ask_result_cases(7, &count, &list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 1);
    KX_free(list);
    ASSERT_EQ(KX_SF_POST_ask_result_iters(7, 1, &count, &list), 0);
    EXPECT_EQ(count, 1);
    KX_free(list);
    KX_SF_POST_result_type_t* types = nullptr;
    ASSERT_EQ(KX_SF_POST_ask_result_types(7, 1, 1, &count, &types), 0);
    // A static solution holds two types: displacements first, then the stress tensor.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(types[0].quantity, SF_RES_DISPLACEMENT);
    EXPECT_EQ(types[1].kind, SF_RES_TENSOR);
    KX_free(types);
    ASSERT_EQ(KX_SF_POST_ask_result_comps(7, 1, 1, kStress, &count, &list), 0);
    // Six tensor components and von Mises, which has index 6. A vector has four in the same way:
    // three directions and the magnitude at index 3.
    EXPECT_EQ(count, 7);
    KX_free(list);

    // Magnitude (component 3): least at the origin, greatest at the tip
    // corner, sqrt(tip^2 + 2 narrowing^2).
    int n_ids = 0, n_comps = 0;
    // A state must be set before extremes or single values can be asked. It answers how many ids
    // carry a value, here the 11 x 3 x 3 = 99 nodes, and how many components each has.
    ASSERT_EQ(KX_SF_POST_set_result_state(7, 1, 1, 3, 0, kDisplacement, 1.0, &n_ids, &n_comps), 0);
    EXPECT_EQ(n_ids, 11 * 3 * 3);
    EXPECT_EQ(n_comps, 4);
    double lo = -1, hi = -1;
    int n = 0, lo_id = 0, hi_id = 0;
    ASSERT_EQ(KX_SF_POST_ask_extreme_id_results(7, &lo, &hi, &n, &lo_id, &hi_id), 0);
    EXPECT_EQ(lo_id, kOrigin);
    // The far corner (200, 20, 20) has i = 10, j = 2, k = 2, so its id is 1 + 10 + 11 (2 + 6) =
    // 99.
    EXPECT_EQ(hi_id, kTipCorner);
    EXPECT_NEAR(lo, 0, 1e-12);
    // Both cross directions have narrowed by the full 0.0003 there: sqrt(0.01^2 + 2 x 0.0003^2) is
    // about 0.010009.
    EXPECT_NEAR(hi, std::sqrt(kTip * kTip + 2 * kNarrowing * kNarrowing), 1e-6 * kTip);
    ASSERT_EQ(KX_SF_POST_ask_extreme_results(7, &lo, &hi, &n), 0);
    EXPECT_EQ(n, n_ids);

    double v[KX_SF_POST_MAX_COMPS] = {};
    ASSERT_EQ(KX_SF_POST_ask_id_result(7, kTipSide, v, &n), 0);
    ASSERT_EQ(n, 4);
    // This node lies at y = 20 and z = 10, so it moves 0.01 along x, -0.0003 along y and, halfway
    // across, -0.00015 along z. Unequal values make a swap of y and z visible in the turned system
    // below.
    EXPECT_NEAR(v[0], kTip, 1e-6 * kTip);
    EXPECT_NEAR(v[1], -kNarrowing, 1e-6 * kNarrowing);
    EXPECT_NEAR(v[2], -kNarrowing / 2, 1e-6 * kNarrowing);

    // A system turned 90 degrees about the bar's axis: Y' = z, Z' = -y, so
    // (u, v, w) reads (u, w, -v); the magnitude stays.
    const double origin[3] = {5, 6, 7}, x_axis[3] = {2, 0, 0}, xy[3] = {4, 0, 3};
    ASSERT_EQ(KX_SF_POST_set_coord_sys_values(7, 2, origin, x_axis, xy), 0);
    int absolute = -1;
    ASSERT_EQ(KX_SF_POST_set_result_state(7, 1, 1, 3, 2, kDisplacement, 1.0, nullptr, nullptr), 0);
    ASSERT_EQ(KX_SF_POST_is_csys_abs_rec(7, &absolute), 0);
    EXPECT_EQ(absolute, 0);
    double r[KX_SF_POST_MAX_COMPS] = {};
    ASSERT_EQ(KX_SF_POST_ask_id_result(7, kTipSide, r, &n), 0);
    // The tolerance is far tighter than for the closed forms: both readings come from the same
    // stored values and differ only by the turn.
    EXPECT_NEAR(r[0], v[0], 1e-15);
    EXPECT_NEAR(r[1], v[2], 1e-15);
    EXPECT_NEAR(r[2], -v[1], 1e-15);
    EXPECT_NEAR(r[3], v[3], 1e-15);
    double o[3], xa[3], ya[3];
    ASSERT_EQ(KX_SF_POST_ask_coord_sys_values(7, 2, o, xa, ya), 0);
    EXPECT_EQ(o[2], 7);
    EXPECT_EQ(xa[0], 1);
    EXPECT_EQ(ya[2], 1);  // the XY vector's part along X taken out, unit length
    ASSERT_EQ(KX_SF_POST_ask_coord_syss(7, &count, &list), 0);
    // One system was defined here, yet two are listed: the other entry is there without having
    // been set.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1], 2);
    KX_free(list);

    // The state read back; a scale of -2 doubles and turns the values.
    int case_id = 0, iter = 0, comp = 0, csys = 0;
    KX_SF_POST_result_type_t type{};
    double scale = 0;
    // The earlier state used component 3 and system 2, so reading back system 0 and scale -2 shows
    // that a new state replaces the old one.
    ASSERT_EQ(KX_SF_POST_set_result_state(7, 1, 1, 0, 0, kDisplacement, -2.0, nullptr, nullptr), 0);
    ASSERT_EQ(KX_SF_POST_ask_result_state(7, &case_id, &iter, &comp, &csys, &type, &scale, &n_ids, &n_comps), 0);
    EXPECT_EQ(csys, 0);
    EXPECT_EQ(scale, -2.0);
    EXPECT_EQ(type.quantity, SF_RES_DISPLACEMENT);
    ASSERT_EQ(KX_SF_POST_ask_id_result(7, kTipSide, r, &n), 0);
    EXPECT_NEAR(r[0], -2 * v[0], 1e-15);

    char name[KX_SF_POST_FILE_BUFSIZE] = "";
    ASSERT_EQ(KX_SF_POST_ask_result_file_name(7, name), 0);
    EXPECT_EQ(std::string(name), file_);
    ASSERT_EQ(KX_SF_POST_ask_rescase_trn(7, 1, name, &n), 0);
    EXPECT_EQ(std::string(name), "Tension");
    ASSERT_EQ(KX_SF_POST_ask_resiter_trn(7, 1, 1, name), 0);
    EXPECT_EQ(std::string(name), "Static Step 1");
    ASSERT_EQ(KX_SF_POST_ask_restype_trn(kStress, name), 0);
    EXPECT_EQ(std::string(name), "Stress - Element");
    ASSERT_EQ(KX_SF_POST_ask_rescomp_trn(SF_RES_TENSOR, 6, name), 0);
    EXPECT_EQ(std::string(name), "Von Mises");
    int valid = 0;
    ASSERT_EQ(KX_SF_POST_is_result_valid(7, &valid), 0);
    EXPECT_EQ(valid, 1);
}

// A tensor turns as R S R^T, with both indices, unlike a vector. Two systems are tried: one that
// only swaps axes, and an oblique one that also brings out a shear with its sign.
TEST_F(Post, StressInATurnedSystemIsRotatedAsATensor) {
    open_bar();
    // Axes X' = (0, 1, 0), Y' = (1, 0, 0): sigma_xx = 10 becomes YY.
    const double origin[3] = {0, 0, 0}, x_axis[3] = {0, 3, 0}, xy[3] = {1, 0, 0};
    ASSERT_EQ(KX_SF_POST_set_coord_sys_values(7, 1, origin, x_axis, xy), 0);
    ASSERT_EQ(KX_SF_POST_set_result_state(7, 1, 1, 6, 1, kStress, 1.0, nullptr, nullptr), 0);
    double s[KX_SF_POST_MAX_COMPS] = {};
    int n = 0;
    // The bar is in plain tension, so the stress is the same in each element and the choice of 17
    // has no influence.
    ASSERT_EQ(KX_SF_POST_ask_id_result(7, 17, s, &n), 0);
    ASSERT_EQ(n, 7);
    EXPECT_NEAR(s[0], 0, 1e-6);
    EXPECT_NEAR(s[1], 10, 1e-5);
    EXPECT_NEAR(s[6], 10, 1e-5);

    // Axes X' = (0.6, 0.8, 0), Y' = (-0.8, 0.6, 0): the uniaxial 10 MPa
    // reads 10 cos^2 = 3.6 and 10 sin^2 = 6.4 on the diagonal and the shear
    // X'Y' = 10 (0.6)(-0.8) = -4.8 (R S R^T, its sign fixed by the turn);
    // von Mises is the same in every system.
    const double turned_x[3] = {3, 4, 0}, turned_xy[3] = {0, 1, 0};
    ASSERT_EQ(KX_SF_POST_set_coord_sys_values(7, 2, origin, turned_x, turned_xy), 0);
    ASSERT_EQ(KX_SF_POST_set_result_state(7, 1, 1, 6, 2, kStress, 1.0, nullptr, nullptr), 0);
    ASSERT_EQ(KX_SF_POST_ask_id_result(7, 17, s, &n), 0);
    ASSERT_EQ(n, 7);
    // The order is XX, YY, ZZ, XY, two more shears, then von Mises. The numbers agree: 3.6^2 +
    // 6.4^2 - 3.6 x 6.4 + 3 x 4.8^2 = 100, whose root is 10.
    const double expected[7] = {3.6, 6.4, 0, -4.8, 0, 0, 10};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(s[i], expected[i], 1e-5) << "component " << i;
}

TEST_F(Post, RefusalsAnswerTheirCodesAndAskNothing) {
    int count = -1, *list = nullptr;
    // No result model under the number: the lookup's status, no query.
    ctl::set_journal(true);
    // Cleared before the call, so the counts below belong to this one query: the lookup of the
    // number ran once and the query itself was not reached.
    ctl::clear_journal();
    EXPECT_EQ(KX_SF_POST_ask_result_cases(3, &count, &list), SF_POST_ERR_NO_MODEL);
    EXPECT_TRUE(ctl::calls("SFPPR_ask_result_cases").empty());
    EXPECT_EQ(ctl::calls("SFPPM_ask_result_num").size(), 1u);
    ctl::set_journal(false);

    // Must come before the table: the calls in it run while the array is being filled, in the
    // order written, and the loop after it only compares their statuses.
    open_bar(3);
    const struct {
        const char* what;
        int st;
        int code;
    } cases[] = {
        {"case 2", KX_SF_POST_ask_result_iters(3, 2, &count, &list), SF_POST_ERR_BAD_CASE},
        {"iteration 2", KX_SF_POST_ask_result_types(3, 1, 2, &count, nullptr), SF_POST_ERR_BAD_CASE},
        {"component 4 of a vector",
         KX_SF_POST_set_result_state(3, 1, 1, 4, 0, kDisplacement, 1, nullptr, nullptr), SF_POST_ERR_BAD_COMPONENT},
        {"a displacement at elements",
         KX_SF_POST_set_result_state(3, 1, 1, 0, 0, {1, 1, 1}, 1, nullptr, nullptr), SF_POST_ERR_BAD_TYPE},
        {"an undefined system", KX_SF_POST_set_result_state(3, 1, 1, 0, 4, kDisplacement, 1, nullptr, nullptr),
         SF_POST_ERR_BAD_CSYS},
        {"scale 0", KX_SF_POST_set_result_state(3, 1, 1, 0, 0, kDisplacement, 0, nullptr, nullptr),
         SF_POST_ERR_BAD_OPTION},
        {"extremes before a state", KX_SF_POST_ask_extreme_results(3, nullptr, nullptr, nullptr), HOST_ERR_NULL_ARGUMENT},
        {"system 10", KX_SF_POST_set_coord_sys_values(3, 10, std::array<double, 3>{}.data(),
                                                      std::array<double, 3>{1, 0, 0}.data(),
                                                      std::array<double, 3>{0, 1, 0}.data()),
         SF_POST_ERR_BAD_CSYS},
        {"an XY vector along X", KX_SF_POST_set_coord_sys_values(3, 1, std::array<double, 3>{}.data(),
                                                                  std::array<double, 3>{1, 0, 0}.data(),
                                                                  std::array<double, 3>{-4, 0, 0}.data()),
         SF_POST_ERR_BAD_CSYS},
        {"a third name field", KX_SF_POST_ask_rescomp_trn(SF_RES_SCALAR, 1, std::array<char, 133>{}.data()),
         SF_POST_ERR_BAD_COMPONENT},
        {"number 3 taken", KX_SF_POST_open_model(3, file_.c_str(), 0, nullptr), SF_POST_ERR_BAD_NUMBER},
        {"replace 2", KX_SF_POST_open_model(3, file_.c_str(), 2, nullptr), SF_POST_ERR_BAD_OPTION},
        {"number 0", KX_SF_POST_open_model(0, file_.c_str(), 0, nullptr), SF_POST_ERR_BAD_NUMBER},
        {"a missing file", KX_SF_POST_open_model(4, "missing.res", 0, nullptr), SF_POST_ERR_READ},
    };
    for (const auto& c : cases) EXPECT_EQ(c.st, c.code) << c.what;
    double lo = 0, hi = 0;
    // With real pointers the missing state is reported, where the table's null pointers were
    // refused first. It also shows that the refused set_result_state calls above left no state
    // behind.
    EXPECT_EQ(KX_SF_POST_ask_extreme_results(3, &lo, &hi, nullptr), SF_POST_ERR_NO_STATE);

    // A corrupt file leaves the number free; replace 1 opens over a model.
    std::ofstream("corrupt.res") << "KXSFRES 1\njob x\nanalysis statics\ncases 1\n";
    EXPECT_EQ(KX_SF_POST_open_model(4, "corrupt.res", 0, nullptr), SF_POST_ERR_CORRUPT);
    EXPECT_STREQ(kx::sf::post_message_text(), "Failed to open SFPPM_open_model");
    EXPECT_EQ(KX_SF_POST_ask_result_cases(4, &count, &list), SF_POST_ERR_NO_MODEL);
    // The same call with replace 0 was refused in the table because number 3 was taken.
    EXPECT_EQ(KX_SF_POST_open_model(3, file_.c_str(), 1, nullptr), 0);

    // Reserved numbers come after every number in use; all numbers listed.
    int reserved = 0;
    ASSERT_EQ(KX_SF_POST_initialize_model("Spare", &reserved), 0);
    // The highest number in use is 3, so the next is 4. The failed open under 4 did not use it up.
    EXPECT_EQ(reserved, 4);
    // A reserved number has no results to ask for, but it is listed and can be closed like an open
    // one. After the close it is unknown, so the second close is refused.
    EXPECT_EQ(KX_SF_POST_ask_result_cases(4, &count, &list), SF_POST_ERR_NO_MODEL);
    ASSERT_EQ(KX_SF_POST_ask_all_model_nums(&count, &list), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1], 4);
    KX_free(list);
    EXPECT_EQ(KX_SF_POST_close_model(4), 0);
    EXPECT_EQ(KX_SF_POST_close_model(4), SF_POST_ERR_NO_MODEL);

    // Module stopped: the host's status comes back, also for the list of
    // numbers; a failed initialise_model raises its message.
    KX_SF_POST_terminate();
    // Once the module is stopped, its status comes before the lookup: model 3, open until then,
    // now answers "not started" and not "no model".
    EXPECT_EQ(KX_SF_POST_ask_all_model_nums(&count, &list), SF_POST_ERR_NOT_STARTED);
    EXPECT_EQ(KX_SF_POST_ask_result_cases(3, &count, &list), SF_POST_ERR_NOT_STARTED);
    EXPECT_EQ(KX_SF_POST_initialize_model("Spare", &reserved), SF_POST_ERR_NOT_STARTED);
    // The leading space is part of the message and must be matched.
    EXPECT_STREQ(kx::sf::post_message_text(), " Failed to initialize Post model");

    // Without an open interface: 1105000; terminate works all the same.
    kx_reset_session_for_tests();
    // The interface's own check comes first, so the answer is 1105000 although the module is
    // stopped as well.
    EXPECT_EQ(KX_SF_POST_initialize(), 1105000);
    EXPECT_EQ(KX_SF_POST_ask_result_cases(3, &count, &list), 1105000);
    KX_SF_POST_terminate();
}

TEST_F(Post, FailedStartReportsItsMessage) {
    // SetUp has already started the module, so it is stopped first to let the next call make a
    // real start.
    KX_SF_POST_terminate();
    ctl::raise_on("SFPPM_init_module", SF_POST_ERR_NOT_STARTED, 1);
    EXPECT_EQ(KX_SF_POST_initialize(), SF_POST_ERR_NOT_STARTED);
    EXPECT_STREQ(kx::sf::post_message_text(), "Failed to initialize model module");
    // Removes the scripted error, so the second start runs normally. It must succeed: a failed
    // start may not block a later one.
    ctl::clear_scripts();
    EXPECT_EQ(KX_SF_POST_initialize(), 0);
}

}  // namespace sf_post_test

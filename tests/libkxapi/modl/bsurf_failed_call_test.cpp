// B-surface calls whose host free fails: each row names the call and makes
// the free raise at each of the calls of SM_free that the call makes (one
// run per call). A call that fails answers the raised code, hands out
// nothing (no states, no arrays in the record, no new sheet), leaves the
// model as it was and keeps no block beyond the one the failed free kept;
// one that goes through hands out its answer.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/host_call_points.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kInjected = 670099;
// What a count output holds before the call: no answer of the calls.
constexpr int kUntouched = -7;

unsigned int g_top = 0, g_sheet = 0;
std::vector<unsigned int> g_frame;

// A cubic patch of 5 x 4 poles over 36 x 27, raised inside, with a weight
// and a u knot within the repair's tolerance of the start (a state of the
// repair and of the smoothing).
struct Patch {
    double ku[9] = {0, 0, 0, 0.0004, 0.4, 1, 1, 1, 1};
    double kv[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> poles;
    Patch() {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i) {
                const bool rim = j == 0 || j == 3 || i == 0 || i == 4;
                const double w = i == 2 && j == 1 ? 1.5 : 1.0;
                poles.insert(poles.end(), {9.0 * i * w, 9.0 * j * w, (rim ? 7.0 : 11.5) * w, w});
            }
    }
    bsurface_data record() { return bsurface_data{5, 4, 4, 4, 1, ku, kv, poles.data()}; }
};

// A part with a 36 x 27 x 7 block feature (its top face taken), a sheet of
// the patch and the four lines of a rectangle above them.
void model() {
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    const unsigned int part = host::parts::create("bsurf_failed.prt");
    host::parts::set_work_part(part);
    const char* sizes[3] = {"36", "27", "7"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_top = 0;
    for (int f : host::kernel::faces_of(ES_solid_ask_fermalith_tag(FREC_ask_body(block)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 6.999 && box[5] < 7.001) g_top = host::kernel::object_of(f);
    }
    Patch p;
    g_sheet = 0;
    ASSERT_EQ(KX_MODL_create_bsurf(5, 4, 4, 4, p.ku, p.kv, p.poles.data(), &g_sheet, 0, 0), 0);
    g_frame.clear();
    const double c[5][2] = {{3, 2}, {41, 2}, {41, 33}, {3, 33}, {3, 2}};
    for (int i = 0; i < 4; ++i) {
        const double ends[6] = {c[i][0], c[i][1], 45, c[i + 1][0], c[i + 1][1], 45};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        g_frame.push_back(l);
    }
}

// What a call handed out: whether anything, and how to give it back.
struct Out {
    bool handed = false;
    std::function<void()> give_back = [] {};
};

struct Row {
    const char* name;
    // The call on the model: its status; what it handed out in `out`.
    std::function<int(Out&)> call;
};

// The record of the sheet: a failure leaves it clear, arrays and counts.
int ask(Out& out) {
    bsurface_data r{kUntouched, kUntouched, 2, 2, 1, nullptr, nullptr, nullptr};
    const int st = KX_MODL_ask_bsurf(g_sheet, &r);
    out.handed = r.knots_u || r.knots_v || r.poles || r.num_poles_u != 0 || r.num_poles_v != 0;
    out.give_back = [r]() mutable { KX_MODL_free_bsurf_data(&r); };
    return st;
}

// The states of a repair or a smoothing of the patch's record.
std::function<int(Out&)> states_of(bool smoothing) {
    return [smoothing](Out& out) {
        Patch p;
        bsurface_data r = p.record();
        int n = kUntouched;
        bsurface_state* states = nullptr;
        const int st = smoothing ? KX_MODL_smooth_bsurface_data(1, 1, 0.001, 0, 0, &r, &n, &states)
                                 : KX_MODL_fix_bsurface_data(0.001, &r, &n, &states);
        out.handed = states != nullptr || n != 0;
        out.give_back = [states] { KX_free(states); };
        return st;
    };
}

// The block's top face given the patch: nothing is handed out; the model
// is checked for every failed run.
int edit(Out& out) {
    Patch p;
    bsurface_data r = p.record();
    double ku[9] = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    r.knots_u = ku;
    const int st = KX_MODL_edit_bsurf(g_top, &r);
    out.handed = st == 0;
    return st;
}

// A bounded plane in the rectangle.
int bplane(Out& out) {
    int per[1] = {4}, dir[1] = {1};
    string_list boundary{1, per, dir, g_frame.data()};
    double tolerances[3] = {0.001, 0.5, 0.02};
    tag made = 12345;
    const int st = KX_MODL_create_bplane(&boundary, tolerances, &made);
    out.handed = made != NULL_TAG;
    return st;
}

const Row kRows[] = {
    // The host's read of the surface frees its scratch structure (a raise
    // there leaves the structure it had made), then the query's list of
    // faces is freed: both fail the query with the raised code.
    {"AskSheet", ask},
    // The repair frees the host structure after the states were copied
    // out: the copy goes back.
    {"FixRecord", states_of(false)},
    // The smoothing's host routine frees the structure it replaces and
    // raises with the new one taken.
    {"SmoothRecord", states_of(true)},
    // A free in the edit rolls the edit back.
    {"EditTopFace", edit},
    // The bounded plane frees the boundaries the host reordered; a free
    // that fails half way leaves arrays the library had to give back.
    {"BoundedPlane", bplane},
};

// A failing row is named by its name, not its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BSurfFailedCall : public ::testing::TestWithParam<Row> {};

TEST_P(BSurfFailedCall, FailedFreeHandsOutNothing) {
    const Row& row = GetParam();
    model();
    ASSERT_NE(g_top, 0u);
    ASSERT_NE(g_sheet, NULL_TAG);
    // The clean run counts the frees and hands out an answer.
    host::control::set_journal(true);
    const int first = host::control::call_count("SM_free");
    Out clean;
    ASSERT_EQ(row.call(clean), 0);
    const int calls = host::control::call_count("SM_free") - first;
    host::control::set_journal(false);
    EXPECT_TRUE(clean.handed);
    clean.give_back();
    ASSERT_GT(calls, 0);
    int failed = 0;
    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE("SM_free call " + std::to_string(nth));
        model();
        const std::size_t blocks = host::control::live_blocks();
        const std::string before_model = host::control::model_fingerprint();
        host::control::set_journal(true);
        const int before = host::control::call_count("SM_free");
        host::control::raise_on("SM_free", kInjected, nth);
        Out out;
        const int st = row.call(out);
        host::control::clear_scripts();
        const bool free_raised = host::control::call_count("SM_free") - before >= nth;
        void* const kept = free_raised ? kxtest::block_kept_by_failed_free(before, nth) : nullptr;
        host::control::set_journal(false);
        EXPECT_EQ(host::control::frame_depth(), 0);
        if (st == 0) {
            EXPECT_TRUE(out.handed);
        } else {
            ++failed;
            EXPECT_EQ(st, kInjected);
            EXPECT_FALSE(out.handed);
            EXPECT_EQ(host::control::model_fingerprint(), before_model);
            // A free that raised kept its block, and no more stays.
            EXPECT_LE(host::control::live_blocks(), blocks + (free_raised ? 1 : 0));
        }
        out.give_back();
        // The test gives the kept block back (the host frees it only when
        // the free goes through); a call that gave back its memory freed it
        // already, and the host refuses it then.
        kxtest::give_back_kept(kept);
    }
    // Every row meets at least one free whose failure fails the call.
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, BSurfFailedCall, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace

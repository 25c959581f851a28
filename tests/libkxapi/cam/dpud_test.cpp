// The drive-path records read and filled in place: their layout, the user
// data record's accessors by purpose, the drive positions' accessors with
// their normalisations, the bounded user-data copies, and uc5000.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/control/control.h"
#include "host/control/machining.h"
#include "kx_dpud.h"
#include "tests/data/cam_drive_path.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace {

namespace dctl = host::control;

// Both records are read and written in place, so a field that moves by even one byte breaks every
// accessor. The gaps in the table count too: proj_option at 8 is followed by tool_axis at 16,
// because the doubles start on an 8-byte boundary.
TEST(DpudLayout, RecordsHaveTheHostsOffsets) {
    struct Field {
        const char* name;
        std::size_t offset, want;
    };
    // Names with the prefix "position" belong to drive_path_position where both records have a
    // field of that name, so a failure message tells which record moved.
    const Field fields[] = {
        {"purpose", offsetof(drive_path_user_data, purpose), 0},
        {"tool_axis_option", offsetof(drive_path_user_data, tool_axis_option), 4},
        {"proj_option", offsetof(drive_path_user_data, proj_option), 8},
        {"tool_axis", offsetof(drive_path_user_data, tool_axis), 16},
        {"proj_vec", offsetof(drive_path_user_data, proj_vec), 40},
        {"oper", offsetof(drive_path_user_data, oper), 64},
        {"drpos_a", offsetof(drive_path_user_data, drpos_a), 68},
        {"drpos_b", offsetof(drive_path_user_data, drpos_b), 72},
        {"drpos_c", offsetof(drive_path_user_data, drpos_c), 76},
        {"ratio", offsetof(drive_path_user_data, ratio), 80},
        {"user_data_size", offsetof(drive_path_user_data, user_data_size), 88},
        {"type", offsetof(drive_path_position, type), 4},
        {"position", offsetof(drive_path_position, position), 8},
        {"drive_direction", offsetof(drive_path_position, drive_direction), 56},
        {"position tool_axis", offsetof(drive_path_position, tool_axis), 80},
        {"position proj_vec", offsetof(drive_path_position, proj_vec), 104},
        {"zig_zag_dir", offsetof(drive_path_position, zig_zag_dir), 144},
        {"custom_feed_used", offsetof(drive_path_position, custom_feed_used), 146},
        {"custom_feed", offsetof(drive_path_position, custom_feed), 152},
        {"custom_feed.value", offsetof(drive_path_position, custom_feed.value), 152},
        {"custom_feed.unit", offsetof(drive_path_position, custom_feed.unit), 160},
        {"position user_data_size", offsetof(drive_path_position, user_data_size), 192},
    };
    // EXPECT rather than ASSERT, so one shifted field shows up together with all those it pushed
    // along.
    for (const Field& f : fields) EXPECT_EQ(f.offset, f.want) << f.name;
    EXPECT_EQ(sizeof(drive_path_custom_feed), 16u);  // the custom feed occupies 16 bytes
}

// Supplies three live drive positions and one filled user data record. The tests work on a copy of
// d_ when they change it, so the values set here stay the reference to compare with.
class DpudRecords : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // Each position gets a user-data area of 16 bytes, the limit that the user-data copy test
        // counts on.
        a_ = dctl::make_drive_position(16);
        b_ = dctl::make_drive_position(16);
        c_ = dctl::make_drive_position(16);
        // Purpose 5 is the starting state: there ask_drpos0 answers A, while the ratio, B and C
        // are refused. Tests that need another purpose set it on their copy.
        d_.purpose = 5;
        d_.tool_axis_option = 0;
        d_.proj_option = 0;
        // Both are unit vectors with unlike components (0.36 + 0.64 and 0.0784 + 0.9216 both give
        // 1), so a mix-up of the two fields or of their components shows.
        const double axis[3] = {0, 0.6, 0.8}, proj[3] = {0.28, -0.96, 0};
        std::memcpy(d_.tool_axis, axis, sizeof axis);
        std::memcpy(d_.proj_vec, proj, sizeof proj);
        d_.oper = 4711;
        d_.drpos_a = a_;
        d_.drpos_b = b_;
        d_.drpos_c = c_;
        // Exactly 3/8, which a double holds without rounding, so the tests may compare it with ==.
        d_.ratio = 0.375;
        d_.user_data_size = 3;
    }
    // Asks the host for the record behind a position id. The lookup is itself a host call and is
    // journalled, so a test that counts host calls must clear the journal after using this.
    static drive_path_position* rec(unsigned int id) {
        return reinterpret_cast<drive_path_position*>(CAM_DRPOS_ask_record(id));
    }

    drive_path_user_data d_{};
    unsigned int a_ = 0, b_ = 0, c_ = 0;
};

// Runs every accessor at all four purposes and compares its status with a table. Each lambda folds
// its output check into the status: a wrong output becomes a private code from -100 downwards, so
// the failure message alone tells which check broke.
TEST_F(DpudRecords, AccessorsByPurpose) {
    // What each accessor answers at purposes 4, 5, 6 and another (7): a
    // status, and for the position slots the record it gives.
    enum Slot { None, A, B, C };
    // The values double as indexes into records[] below, so the order here and there must agree:
    // None is 0 and gives the null pointer, A is 1, and so on.
    struct Case {
        const char* what;
        std::function<int(drive_path_user_data&, drive_path_position**)> call;
        // Entry i of code and slot belongs to purposes[i]. For ask_drpos0, {W, 0, 0, W} with
        // {None, A, C, None} means A at purpose 5, C at purpose 6 and a refusal at 4 and 7.
        int code[4];
        Slot slot[4];
    };
    const int W = KX_DPUD_ERR_WRONG_PURPOSE;
    const Case cases[] = {
        {"ask_drpos0", [](auto& d, auto** p) { return KX_DPUD_ask_drpos0(&d, p); }, {W, 0, 0, W}, {None, A, C, None}},
        {"ask_drpos1",
         [](auto& d, auto** p) { return KX_DPUD_ask_drpos1(&d, p); },
         {W, W, 0, W},
         {None, None, B, None}},
        {"ask_drpos2",
         [](auto& d, auto** p) { return KX_DPUD_ask_drpos2(&d, p); },
         {W, W, 0, W},
         {None, None, A, None}},
        {"ask_ratio",
         [](auto& d, auto**) {
             // A value the record never holds, so a refused call that still writes its output is
             // noticed.
             double r = -1;
             const int st = KX_DPUD_ask_ratio(&d, &r);
             // Refused and untouched gives the status itself, refused but written gives -100;
             // accepted with 0.375 gives 0, accepted with anything else gives -101.
             return st != 0 ? (r == -1 ? st : -100) : (r == 0.375 ? 0 : -101);
         },
         {W, W, 0, W},
         {None, None, None, None}},
        {"set_user_data_size",
         [](auto& d, auto**) {
             // The record starts at size 3, so 37 tells a stored size from an untouched one: a
             // refusal has to leave the 3 in place.
             const int st = KX_DPUD_set_user_data_size(&d, 37);
             return st != 0 ? (d.user_data_size == 3 ? st : -102) : (d.user_data_size == 37 ? 0 : -103);
         },
         {0, W, W, W},
         {None, None, None, None}},
        {"ask_purpose",
         [](auto& d, auto**) {
             int p = -1;
             const int st = KX_DPUD_ask_purpose(&d, &p);
             return st != 0 ? st : (p == d.purpose ? 0 : -104);
         },
         {0, 0, 0, 0},
         {None, None, None, None}},
        {"ask_oper",
         [](auto& d, auto**) {
             tag o = NULL_TAG;
             const int st = KX_DPUD_ask_oper(&d, &o);
             return st != 0 ? st : (o == 4711 ? 0 : -105);
         },
         {0, 0, 0, 0},
         {None, None, None, None}},
        {"ask_tool_axis and options",
         [](auto& d, auto**) {
             // Four reads share one case, since none of them depends on the purpose. The first
             // status other than 0 is passed on, and only if all succeed are the values compared.
             double v[3] = {}, w[3] = {};
             int t = -1, p = -1;
             if (int st = KX_DPUD_ask_tool_axis(&d, v)) return st;
             if (int st = KX_DPUD_ask_proj_vec(&d, w)) return st;
             if (int st = KX_DPUD_ask_taxis_option(&d, &t)) return st;
             if (int st = KX_DPUD_ask_proj_option(&d, &p)) return st;
             return v[1] == 0.6 && v[2] == 0.8 && w[0] == 0.28 && w[1] == -0.96 && t == 0 && p == 0 ? 0 : -106;
         },
         {0, 0, 0, 0},
         {None, None, None, None}},
    };
    const int purposes[4] = {4, 5, 6, 7};
    // In the order of Slot, since c.slot[i] picks the expected pointer from here.
    const drive_path_position* records[4] = {nullptr, rec(a_), rec(b_), rec(c_)};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(c.what) + " at purpose " + std::to_string(purposes[i]));
            // A fresh copy per call, so the 37 written by set_user_data_size at purpose 4 cannot
            // leak into the check for an unchanged 3 at purpose 5.
            drive_path_user_data d = d_;
            d.purpose = purposes[i];
            drive_path_position* got = rec(b_);  // cleared on every answer
            EXPECT_EQ(c.call(d, &got), c.code[i]);
            // Only the position accessors use the second argument; the other lambdas ignore it,
            // and got then still holds the record of b_.
            if (std::string(c.what).starts_with("ask_drpos")) EXPECT_EQ(got, records[c.slot[i]]);
        }
}

TEST_F(DpudRecords, MissingToolAxisAndProjectionVectorLeaveTheOutputsAsTheyWere) {
    // Option 0 is the one that comes with a vector; positive and negative values beside it must
    // both be refused.
    for (int option : {1, -1, 2}) {
        SCOPED_TRACE(option);
        drive_path_user_data d = d_;
        d.tool_axis_option = option;
        d.proj_option = option;
        double v[3] = {7, 8, 9};
        // Both calls share one buffer, so the checks of v below cover the tool axis and the
        // projection vector at once.
        EXPECT_EQ(KX_DPUD_ask_tool_axis(&d, v), KX_DPUD_ERR_NO_TOOL_AXIS);
        EXPECT_EQ(KX_DPUD_ask_proj_vec(&d, v), KX_DPUD_ERR_NO_PROJECTION_VECTOR);
        EXPECT_EQ(v[0], 7);
        EXPECT_EQ(v[2], 9);
        int t = 0;
        // Asking the option itself still works and gives the raw value, so a caller can find out
        // why the vector was refused.
        EXPECT_EQ(KX_DPUD_ask_taxis_option(&d, &t), 0);
        EXPECT_EQ(t, option);
    }
}

// The id or pointer that leads nowhere sits in the first argument, so the answer is the code for
// parameter 1, and the output is cleared rather than left stale.
TEST_F(DpudRecords, PositionIdOfNoPositionAndParametersOfNoExit) {
    drive_path_user_data d = d_;
    // An id beyond the three made in SetUp. At purpose 5 ask_drpos0 looks up drpos_a, so this is
    // the id it meets.
    d.drpos_a = c_ + 100;
    drive_path_position* got = rec(a_);
    EXPECT_EQ(KX_DPUD_ask_drpos0(&d, &got), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(got, nullptr);
    // Now the id was valid once. Purpose 6 makes ask_drpos0 look up drpos_c, which is the position
    // just dropped.
    dctl::drop_drive_position(c_);
    d = d_;
    d.purpose = 6;
    EXPECT_EQ(KX_DPUD_ask_drpos0(&d, &got), KX_ERR_BAD_PARAM_1);

    void* param = dctl::make_exit_param(&d_, CAM_EXIT_DRIVE_PATH, 0);
    drive_path_user_data* out = nullptr;
    EXPECT_EQ(KX_DPUD_ask_dpud(static_cast<char*>(param), &out), 0);
    // The caller gets the very record the parameter was made with, not a copy, so what a routine
    // writes through it reaches the owner.
    EXPECT_EQ(out, &d_);
    dctl::drop_exit_param(param);
    // The same address after its parameter is dropped: the lookup has to know which parameters are
    // live, and out, which still held &d_, must come back null.
    EXPECT_EQ(KX_DPUD_ask_dpud(static_cast<char*>(param), &out), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(KX_DPUD_ask_dpud(nullptr, &out), KX_ERR_BAD_PARAM_1);
    // With both arguments null the code is that of the second, so the output pointer is checked
    // before the parameter.
    EXPECT_EQ(KX_DPUD_ask_dpud(nullptr, nullptr), KX_ERR_BAD_PARAM_2);
}

// Fills a record with old values, runs one creator on it and reads everything back. Cuts and the
// stepover replace position and direction, the lifts keep them, and all five set the type and
// clear the two flags.
TEST_F(DpudRecords, CreatorsSetTypeClearLogicalsAndCopyOnlyTheirFields) {
    using Creator = int (*)(drive_path_position*, const double*, const double*);
    struct Case {
        const char* what;
        // Exactly one of create and lift is set in each row, because the lifts take no position or
        // direction.
        Creator create;  // null: a lift
        int (*lift)(drive_path_position*);
        int type;
    };
    const Case cases[] = {
        {"cut", KX_DRPOS_create_cut, nullptr, 1},
        {"first cut", KX_DRPOS_create_first_cut, nullptr, 2},
        {"stepover", KX_DRPOS_create_stepover, nullptr, 10},
        {"local lift", nullptr, KX_DRPOS_create_local_lift, 50},
        {"final lift", nullptr, KX_DRPOS_create_final_lift, 51},
    };
    const double before_pos[3] = {-1.5, 2.25, 9}, before_dir[3] = {0, -1, 0}, axis[3] = {0.6, 0, 0.8};
    const double pos[3] = {12.5, -7, 3}, dir[3] = {0.8, 0.6, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases reuse one record, so each must first put the old values back; otherwise the
        // position from the cut before it would pass for the one a lift should keep.
        drive_path_position* p = rec(a_);
        std::memcpy(p->position, before_pos, sizeof before_pos);
        std::memcpy(p->drive_direction, before_dir, sizeof before_dir);
        std::memcpy(p->tool_axis, axis, sizeof axis);
        std::memcpy(p->proj_vec, axis, sizeof axis);
        p->zig_zag_dir = 1;
        p->custom_feed_used = 1;
        // Only the used flag is cleared, not the feed behind it: 125 must survive the creator.
        p->custom_feed.value = 125;
        ASSERT_EQ(c.create ? c.create(p, pos, dir) : c.lift(p), 0);
        int type = 0;
        ASSERT_EQ(KX_DRPOS_ask_type(p, &type), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(p->zig_zag_dir, 0);
        EXPECT_EQ(p->custom_feed_used, 0);
        EXPECT_EQ(p->custom_feed.value, 125);
        // The old position (-1.5, 2.25, 9) is expected after a lift, the new one (12.5, -7, 3)
        // after a cut.
        const double* want_pos = c.create ? pos : before_pos;
        const double* want_dir = c.create ? dir : before_dir;
        double got[3];
        KX_DRPOS_ask_position(p, got);
        EXPECT_EQ(std::memcmp(got, want_pos, sizeof got), 0);
        KX_DRPOS_ask_drive_direction(p, got);
        EXPECT_EQ(std::memcmp(got, want_dir, sizeof got), 0);
        KX_DRPOS_ask_tool_axis(p, got);
        EXPECT_EQ(std::memcmp(got, axis, sizeof got), 0);
        KX_DRPOS_ask_proj_vec(p, got);
        EXPECT_EQ(std::memcmp(got, axis, sizeof got), 0);
    }
}

// Checks each setter against the raw bytes as well as its reader, since a setter and reader that
// shared the same wrong offset would agree with each other.
TEST_F(DpudRecords, VectorSettersWriteTheirOwnField) {
    struct Case {
        const char* what;
        int (*set)(drive_path_position*, const double*);
        int (*ask)(const drive_path_position*, double*);
        std::size_t offset;
    };
    const Case cases[] = {
        {"position", KX_DRPOS_set_position, KX_DRPOS_ask_position, 8},
        {"drive direction", KX_DRPOS_set_drive_direction, KX_DRPOS_ask_drive_direction, 56},
        {"tool axis", KX_DRPOS_set_tool_axis, KX_DRPOS_ask_tool_axis, 80},
        {"projection vector", KX_DRPOS_set_proj_vec, KX_DRPOS_ask_proj_vec, 104},
    };
    const double v[3] = {3.5, -0.25, 1e6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive_path_position* p = rec(b_);
        // A snapshot of the whole record, taken just before the call, so that bytes outside the
        // field can be compared too.
        std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(p),
                                          reinterpret_cast<unsigned char*>(p) + sizeof *p);
        ASSERT_EQ(c.set(p, v), 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        EXPECT_EQ(std::memcmp(bytes + c.offset, v, sizeof v), 0);
        // Three doubles take 24 bytes: for the position at offset 8, bytes 8 to 31 may change and
        // all others must not. ASSERT stops at the first stray byte instead of reporting a long
        // run of them.
        for (std::size_t i = 0; i < sizeof *p; ++i)
            if (i < c.offset || i >= c.offset + sizeof v) ASSERT_EQ(bytes[i], before[i]) << "byte " << i;
        double got[3] = {};
        ASSERT_EQ(c.ask(p, got), 0);
        EXPECT_EQ(std::memcmp(got, v, sizeof v), 0);
    }
}

// Flags come out as 0 or 1 and unknown feed units as 0, both when a routine stores them and when
// it reads what the host stored.
TEST_F(DpudRecords, ZigZagAndCustomFeedAreNormalised) {
    drive_path_position* p = rec(a_);
    for (int flag : {0, 1, 5, -1}) {
        ASSERT_EQ(KX_DRPOS_set_zig_zag_dir(p, flag), 0);
        EXPECT_EQ(p->zig_zag_dir, flag != 0 ? 1 : 0) << flag;
    }
    // Written to the field directly, past the setter, so it is the reader that must turn 7 into 1.
    p->zig_zag_dir = 7;  // a byte the host wrote
    int out = -1;
    ASSERT_EQ(KX_DRPOS_ask_zig_zag_dir(p, &out), 0);
    EXPECT_EQ(out, 1);

    struct Case {
        int use, unit;
        int stored_use, stored_unit;
    };
    // Units 0, 1 and 2 are kept and others become 0: {9, 2} is stored as use 1 with unit 2, {1, 3}
    // as use 1 with unit 0, and {-1, -1} as use 1 with unit 0.
    const Case cases[] = {{1, 1, 1, 1}, {9, 2, 1, 2}, {1, 3, 1, 0}, {0, 0, 0, 0}, {-1, -1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(KX_DRPOS_set_custom_feed(p, c.use, c.unit, 37.25), 0);
        EXPECT_EQ(p->custom_feed_used, c.stored_use);
        EXPECT_EQ(p->custom_feed.unit, c.stored_unit);
        // The feed value is stored as given in every row, even when use is 0 or the unit falls
        // back to 0.
        EXPECT_EQ(p->custom_feed.value, 37.25);
        // -5 is neither a flag nor a unit, so an output that is not written cannot pass.
        int use = -5, unit = -5;
        double feed = 0;
        ASSERT_EQ(KX_DRPOS_ask_custom_feed(p, &use, &unit, &feed), 0);
        EXPECT_EQ(use, c.stored_use);
        EXPECT_EQ(unit, c.stored_unit);
        EXPECT_EQ(feed, 37.25);
    }
    p->custom_feed.unit = 3;  // a unit the host wrote
    p->custom_feed_used = 4;
    int use = -5, unit = -5;
    double feed = 0;
    ASSERT_EQ(KX_DRPOS_ask_custom_feed(p, &use, &unit, &feed), 0);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(use, 1);
}

// The size is a double set by the user, so the copy has to cut it down to whole bytes and hold it
// within 0 and the area. 7.9 copies 7 bytes, 17 and infinity copy 16, and 0.5, -3 and NaN copy
// none.
TEST_F(DpudRecords, UserDataCopiesTheSizeTruncatedAndNoMoreThanTheArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double size;
        std::size_t bytes;
    };
    // The area is 16 bytes.
    const Case cases[] = {{7.9, 7},  {7.0, 7},  {8.0, 8}, {6.999, 6}, {16, 16}, {17, 16},
                          {1e9, 16}, {inf, 16}, {0.5, 0}, {0, 0},     {-3, 0},  {nan, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        drive_path_position* p = rec(c_);
        // The area starts right behind user_data_size, a double at offset 192, hence 200.
        auto* area = reinterpret_cast<unsigned char*>(p) + 200;
        std::memset(area, 0xAA, 16);
        p->user_data_size = c.size;
        // Twice the size of the area, so a copy that runs past 16 bytes lands inside out, where
        // the check of all 32 bytes sees it.
        unsigned char in[32], out[32];
        for (int i = 0; i < 32; ++i) {
            // The data runs from 1 to 32 and so never equals the filler 0xAA of the area or 0xEE
            // of out.
            in[i] = static_cast<unsigned char>(i + 1);
            out[i] = 0xEE;
        }
        ASSERT_EQ(KX_DRPOS_set_user_data(p, in), 0);
        // With size 6.999 the area must read 1 to 6 and then 0xAA: copied bytes first, filler
        // untouched from there on.
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(area[i], i < c.bytes ? i + 1 : 0xAA) << "in, byte " << i;
        ASSERT_EQ(KX_DRPOS_ask_user_data(p, out), 0);
        for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(out[i], i < c.bytes ? i + 1 : 0xEE) << "out, byte " << i;
    }
}

// The code names the position of the null argument, counted from 1, and one call per row passes a
// single null so that no other argument can be the cause.
TEST_F(DpudRecords, NullArgumentsAnswerTheirPositionCodes) {
    drive_path_user_data d = d_;
    drive_path_position* p = rec(a_);
    // Left without values, like bytes below: the calls that get them must be refused for their
    // null argument before the contents matter.
    double v[3];
    int i = 0;
    double x = 0;
    tag t = NULL_TAG;
    drive_path_position* out = nullptr;
    unsigned char bytes[16];
    const int P1 = KX_ERR_BAD_PARAM_1, P2 = KX_ERR_BAD_PARAM_2, P3 = KX_ERR_BAD_PARAM_3, P4 = KX_ERR_BAD_PARAM_4;
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // The lambdas capture the locals by reference and run only in the loop below, while those
    // locals are still alive.
    const Case cases[] = {
        {"ask_purpose record", [&] { return KX_DPUD_ask_purpose(nullptr, &i); }, P1},
        {"ask_purpose out", [&] { return KX_DPUD_ask_purpose(&d, nullptr); }, P2},
        {"ask_oper out", [&] { return KX_DPUD_ask_oper(&d, nullptr); }, P2},
        {"ask_taxis_option out", [&] { return KX_DPUD_ask_taxis_option(&d, nullptr); }, P2},
        {"ask_tool_axis out", [&] { return KX_DPUD_ask_tool_axis(&d, nullptr); }, P2},
        {"ask_proj_option record", [&] { return KX_DPUD_ask_proj_option(nullptr, &i); }, P1},
        {"ask_proj_vec out", [&] { return KX_DPUD_ask_proj_vec(&d, nullptr); }, P2},
        {"set_user_data_size record", [&] { return KX_DPUD_set_user_data_size(nullptr, 3); }, P1},
        {"ask_drpos0 record", [&] { return KX_DPUD_ask_drpos0(nullptr, &out); }, P1},
        {"ask_drpos1 out", [&] { return KX_DPUD_ask_drpos1(&d, nullptr); }, P2},
        {"ask_drpos2 out", [&] { return KX_DPUD_ask_drpos2(&d, nullptr); }, P2},
        {"ask_ratio out", [&] { return KX_DPUD_ask_ratio(&d, nullptr); }, P2},
        {"ask_oper record", [&] { return KX_DPUD_ask_oper(nullptr, &t); }, P1},
        {"create_cut position", [&] { return KX_DRPOS_create_cut(p, nullptr, v); }, P2},
        {"create_first_cut direction", [&] { return KX_DRPOS_create_first_cut(p, v, nullptr); }, P3},
        {"create_stepover record", [&] { return KX_DRPOS_create_stepover(nullptr, v, v); }, P1},
        {"create_local_lift record", [&] { return KX_DRPOS_create_local_lift(nullptr); }, P1},
        {"create_final_lift record", [&] { return KX_DRPOS_create_final_lift(nullptr); }, P1},
        {"ask_type out", [&] { return KX_DRPOS_ask_type(p, nullptr); }, P2},
        {"set_position value", [&] { return KX_DRPOS_set_position(p, nullptr); }, P2},
        {"ask_position record", [&] { return KX_DRPOS_ask_position(nullptr, v); }, P1},
        {"set_tool_axis record", [&] { return KX_DRPOS_set_tool_axis(nullptr, v); }, P1},
        {"ask_proj_vec out", [&] { return KX_DRPOS_ask_proj_vec(p, nullptr); }, P2},
        {"set_drive_direction record", [&] { return KX_DRPOS_set_drive_direction(nullptr, v); }, P1},
        {"set_zig_zag_dir record", [&] { return KX_DRPOS_set_zig_zag_dir(nullptr, 1); }, P1},
        {"ask_zig_zag_dir out", [&] { return KX_DRPOS_ask_zig_zag_dir(p, nullptr); }, P2},
        {"set_custom_feed record", [&] { return KX_DRPOS_set_custom_feed(nullptr, 1, 1, x); }, P1},
        {"ask_custom_feed use", [&] { return KX_DRPOS_ask_custom_feed(p, nullptr, &i, &x); }, P2},
        {"ask_custom_feed unit", [&] { return KX_DRPOS_ask_custom_feed(p, &i, nullptr, &x); }, P3},
        {"ask_custom_feed feed", [&] { return KX_DRPOS_ask_custom_feed(p, &i, &i, nullptr); }, P4},
        {"set_user_data record", [&] { return KX_DRPOS_set_user_data(nullptr, bytes); }, P1},
        {"set_user_data data", [&] { return KX_DRPOS_set_user_data(p, nullptr); }, P2},
        {"ask_user_data record", [&] { return KX_DRPOS_ask_user_data(nullptr, bytes); }, P1},
        {"ask_user_data out", [&] { return KX_DRPOS_ask_user_data(p, nullptr); }, P2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
}

TEST_F(DpudRecords, RecordFunctionsNeedNoInitialisationAndCallNoHost) {
    // Before KX_initialize; nothing reaches the host but the position lookups.
    drive_path_position* p = rec(a_);
    // The lookup of p above went through the host, so its entry must go before the journal can
    // prove that the record functions make no calls.
    dctl::clear_journal();
    const double v[3] = {1, 2, 3};
    double got[3];
    int i = 0;
    unsigned char bytes[16] = {};
    double x = 0;
    EXPECT_EQ(KX_DRPOS_create_cut(p, v, v), 0);
    EXPECT_EQ(KX_DRPOS_set_tool_axis(p, v), 0);
    EXPECT_EQ(KX_DRPOS_ask_tool_axis(p, got), 0);
    EXPECT_EQ(KX_DRPOS_set_custom_feed(p, 1, 2, 3.5), 0);
    // One variable serves for use and unit, since only the status matters here.
    EXPECT_EQ(KX_DRPOS_ask_custom_feed(p, &i, &i, &x), 0);
    EXPECT_EQ(KX_DRPOS_set_user_data(p, bytes), 0);
    EXPECT_EQ(KX_DRPOS_ask_user_data(p, bytes), 0);
    EXPECT_EQ(KX_DRPOS_create_final_lift(p), 0);
    EXPECT_EQ(KX_DPUD_ask_purpose(&d_, &i), 0);
    // A refusal has to be decided from the record alone, too: d_ is at purpose 5, where there is
    // no ratio.
    EXPECT_EQ(KX_DPUD_ask_ratio(&d_, &x), KX_DPUD_ERR_WRONG_PURPOSE);
    EXPECT_EQ(KX_DPUD_ask_tool_axis(&d_, got), 0);
    EXPECT_TRUE(dctl::journal().empty());
    drive_path_position* out = nullptr;
    EXPECT_EQ(KX_DPUD_ask_drpos0(&d_, &out), 0);
    EXPECT_EQ(out, p);
    // The position lookup is the counterpart: exactly one host call, which turns the id in drpos_a
    // into the record p.
    EXPECT_EQ(dctl::call_names(), std::vector<std::string>{"CAM_DRPOS_ask_record"});
}

class DpudWorkPartName : public camtest::CamTest {};

// uc5000 answers 1 when it wrote a name and 0 otherwise, not an error code. Whatever the reason
// for a 0, a buffer that was passed must hold the empty text.
TEST_F(DpudWorkPartName, Uc5000WritesTheWorkPartsFileName) {
    char name[KX_PART_MAX_NAME_CHARS + 1];
    // Filled to the last byte without a terminator, so the empty text can only come from the call
    // itself. This is repeated before later calls for the same reason.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(uc5000(name), 0);  // not initialised
    EXPECT_STREQ(name, "");
    ASSERT_EQ(KX_initialize(), 0);
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(uc5000(name), 0);  // no work part
    EXPECT_STREQ(name, "");
    EXPECT_EQ(uc5000(nullptr), 0);
    // The new part becomes the work part without a further call, which is what the next uc5000
    // relies on.
    ASSERT_EQ(KX_PART_new("cam_name.prt", KX_PART_METRIC, &part_), 0);
    char want[KX_PART_MAX_NAME_CHARS + 1];
    ASSERT_EQ(KX_PART_ask_part_name(part_, want), 0);
    // Without this an empty name on both sides would satisfy the comparison below.
    ASSERT_NE(std::string(want), "");
    std::memset(name, 'x', sizeof name);
    dctl::clear_log();
    EXPECT_EQ(uc5000(name), 1);
    EXPECT_STREQ(name, want);
    // A successful call leaves nothing in the log, and every error frame it set up is taken down
    // again.
    EXPECT_TRUE(dctl::log_lines().empty());
    EXPECT_EQ(dctl::frame_depth(), 0);
    // A host error asking the name: the empty text and 0.
    dctl::raise_on("PART_ask_filename_of_part", 641001, 1);
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(uc5000(name), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace

// The records as a drive-path routine (tests/data/cam_drive_path.c) reads
// them while the host generates the path of an operation of the session.
namespace {

class DpudGeneration : public camtest::CamTest {};

// Lets the host generate a path with a routine from a test library, which records what the
// accessors gave it at each call; the checks then run over that recording.
TEST_F(DpudGeneration, RoutineGetsAAtPurposeFiveAndCBetweenBAndAAtPurposeSix) {
    // A fatal failure inside session() only returns from session() itself, so it has to be caught
    // here to stop the test.
    ASSERT_NO_FATAL_FAILURE(session());
    // The host is given the same path below. A library already loaded is not loaded a second time,
    // so the routine the host calls and this test see the same fixture state.
    void* library = dlopen(KX_TEST_CAM_DRIVE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    drive_fixture* fx = reinterpret_cast<drive_fixture* (*)()>(dlsym(library, "drive_fixture_state"))();
    // Clears the call count and recording first; the values the routine works from are filled in
    // afterwards.
    std::memset(static_cast<void*>(fx), 0, sizeof *fx);
    fx->corner[0] = -20;
    fx->corner[1] = 7.5;
    fx->corner[2] = 1;
    // A square of side 30 has a perimeter of 120, which at a spacing of 15 gives the eight cuts
    // counted below.
    fx->side = 30;
    fx->spacing = 15;
    fx->user_data_size = 5;
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    void* tmpl =
        TAG_ask_pointer_of_tag(OPT_ask_template(opt, "user_defined", "DRIVE_PATH", OM_ask_class_of_name("OPR_c")));
    unsigned int op = 0;
    // Setting up the operation uses host calls that can raise, so they run inside raised_code,
    // which yields no value when nothing was raised. The tag is carried out through op.
    ASSERT_FALSE(dctl::raised_code([&] {
        void* object = PARAM_create_object(tmpl, "DRIVE_2");
        CAM_object_set_template(object, tmpl);
        CAM_object_init_from_template(object);
        op = OM_ask_object_tag(object);
        dctl::set_cam_param_text(op, "drive_library", KX_TEST_CAM_DRIVE_PATH);
        dctl::set_cam_param_text(op, "drive_entry", "drive_square");
        // Shorter than the spacing: each move of 15 is more than one step of 10, so the host asks
        // for one fill halfway, at ratio 0.5.
        dctl::set_cam_param_real(op, "drive_step", 10);
    }));
    ASSERT_EQ(dctl::raised_code([&] { CAM_OPER_generate_path(op); }), std::nullopt);
    // Start, the corner, then each of the eight cuts 15 apart with one fill
    // at 0.5 before it, and the final lift.
    ASSERT_EQ(fx->calls, 1 + 1 + 8 * 2 + 1);
    // The latest call at the purpose for a next position. The corner comes before the first fill,
    // so this is set by the time a fill reads it.
    const drive_fixture_call* next = nullptr;
    int fills = 0;
    // Begins at 1 because call 0 is the start, which has no position to check.
    for (int i = 1; i < fx->calls; ++i) {
        const drive_fixture_call& c = fx->call[i];
        // Both the capacity and the bytes read back are the 5 set in the fixture, so the size
        // reached the records of every position.
        EXPECT_EQ(c.data_capacity, 5);
        EXPECT_EQ(c.bytes_back, 5);
        if (c.purpose == KX_DPUD_PURPOSE_NEXT) {
            EXPECT_NE(c.drpos[0], nullptr);
            next = &c;
            continue;
        }
        ASSERT_EQ(c.purpose, KX_DPUD_PURPOSE_FILL);
        ++fills;
        EXPECT_EQ(c.ratio, 0.5);
        // ask_drpos2 at the fill purpose must give the same record that ask_drpos0 gave in the
        // call before it.
        EXPECT_EQ(c.drpos[2], next->drpos[0]);  // A: the position just laid
        EXPECT_NE(c.drpos[0], c.drpos[2]);      // C: a position of its own
    }
    EXPECT_EQ(fills, 8);
    // The host has released all its positions by now, so the recorded pointers may be compared
    // with each other but no longer followed.
    EXPECT_EQ(dctl::live_drive_positions(), 0);
    // Comes last because fx points to state handed out by the library.
    dlclose(library);
}

}  // namespace

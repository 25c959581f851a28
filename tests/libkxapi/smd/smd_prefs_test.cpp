// The sheet-metal design module's states and the preferences of the work
// part: start-up once, stop, start-up failures that leave the module off,
// preferences read back, after undo and after save and reopen, and the
// values each setter refuses with nothing changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdpip.h"
#include "host/apps/smd/smdutl.h"
#include "host/base/services/error.h"
#include "tests/libkxapi/smd/smd_fixture.h"

namespace {

using smdtest::fresh;
using smdtest::plate;

// Start-up is not counted: two starts are answered by a single stop, and a second stop is refused.
// Anyone adding nested use of the module must keep this in mind, since the first stop turns it off
// for all callers.
TEST(SmdModule, StartsOnceForTwoCallsAndStops) {
    fresh();
    // fresh() leaves the session closed, so the start is refused with the session's code and the
    // flag stays 0. plate() opens the session for the rest of the test.
    EXPECT_EQ(KX_SMD_initialize(), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SMD_is_initialized(), 0);
    plate();
    // Drops the host calls made while the plate was built, so the counts below belong to the
    // module's own start and stop.
    host::control::clear_journal();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    ASSERT_EQ(KX_SMD_initialize(), 0);
    EXPECT_EQ(KX_SMD_is_initialized(), 1);
    EXPECT_TRUE(host::smdpip::is_on());
    EXPECT_EQ(host::smdpip::times_started(), 1);
    EXPECT_EQ(host::control::call_count("SMDUTL_ask_smd_stds_interp"), 1);
    // A work part: its flat patterns are brought up to date, out-of-date only.
    const auto updates = host::control::calls("SMDFLAT_update_all");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].arg[0], 1);
    // The flat-pattern library is up only while the update runs and is back at depth 0 after
    // start-up, whereas the process library stays on until the stop.
    EXPECT_EQ(host::smdflat::module_depth(), 0);

    EXPECT_EQ(KX_SMD_terminate(), 0);
    EXPECT_EQ(KX_SMD_is_initialized(), 0);
    EXPECT_FALSE(host::smdpip::is_on());
    // The journal was not cleared in between, so 2 is one update from the start-up and one from
    // the stop.
    EXPECT_EQ(host::control::call_count("SMDFLAT_update_all"), 2);
    EXPECT_EQ(KX_SMD_terminate(), KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED);
}

// KX_initialize alone gives a session without a work part. The flat-pattern library is still
// brought up in both the start and the stop, hence 2 calls, but there is no part to update.
TEST(SmdModule, WithoutWorkPartNoFlatPatternUpdate) {
    fresh();
    ASSERT_EQ(KX_initialize(), 0);
    host::control::clear_journal();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    ASSERT_EQ(KX_SMD_terminate(), 0);
    EXPECT_EQ(host::control::call_count("SMDFLAT_update_all"), 0);
    EXPECT_EQ(host::control::call_count("SMDFLAT_init_module"), 2);
}

// A host error at any start-up step is the status and leaves the module
// off, the process and flat-pattern libraries down.
TEST(SmdModule, StartUpErrorLeavesTheModuleOff) {
    for (const char* step : {"SMDPIP_init_module", "SMDUTL_ask_smd_stds_interp", "SMDFLAT_init_module",
                             "SMDFLAT_update_all", "SMDFLAT_exit_module"}) {
        SCOPED_TRACE(step);
        fresh();
        plate();
        // The error is armed only after plate(), so that it meets the module's start-up and not
        // the building of the part.
        host::control::raise_on(step, HOST_ERR_BAD_ARGUMENT, 1);
        EXPECT_EQ(KX_SMD_initialize(), HOST_ERR_BAD_ARGUMENT);
        EXPECT_EQ(KX_SMD_is_initialized(), 0);
        EXPECT_FALSE(host::smdpip::is_on());
        // (an exit that fails itself leaves the library as the host left it)
        if (std::strcmp(step, "SMDFLAT_exit_module") != 0) EXPECT_EQ(host::smdflat::module_depth(), 0);
        // A host error leaves through an error frame, and a frame left armed here would catch
        // errors of later calls.
        EXPECT_EQ(host::control::frame_depth(), 0);
        // It starts at the next call.
        host::control::clear_scripts();
        // With the script cleared, the same session must start normally, which shows that the
        // failed attempt left no state that blocks a retry.
        EXPECT_EQ(KX_SMD_initialize(), 0);
        EXPECT_EQ(KX_SMD_is_initialized(), 1);
    }
}

// The stop reports the host's error but still counts as done: the flag is cleared, so the next
// stop gets the refusal for a module that is not started.
TEST(SmdModule, StopErrorStillLeavesTheModuleOff) {
    fresh();
    plate();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    host::control::raise_on("SMDPIP_exit_module", HOST_ERR_BAD_ARGUMENT, 1);
    EXPECT_EQ(KX_SMD_terminate(), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_SMD_is_initialized(), 0);
    EXPECT_EQ(KX_SMD_terminate(), KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED);
}

// ---- general preferences --------------------------------------------------------

struct General {
    std::string baf = "(Radius+Thickness*0.37)*rad(Angle)", matl = "Aluminium", thick = "1.5";
    smd_general_prefs p{0, 1, 1, nullptr, nullptr, nullptr, 7, 2, 1, 3, 1, 2.5f, 4, 1, 75.0f, 5, 6, 1};
    General() {
        p.baf = baf.data();
        p.matl_type = matl.data();
        p.thickness = thick.data();
    }
};

// Puts the whole record into one string, so that one comparison covers each field and a failure
// shows both records. The three texts must not be null, so the refusal cases describe the record
// read back, not the spoiled one.
std::string describe(const smd_general_prefs& g) {
    char out[512];
    std::snprintf(out, sizeof out, "%d %d %d %s|%s|%s %d %d %d %d %d %g %d %d %g %d %d %d", g.display_seq_labels,
                  g.use_stds, g.chk_stds, g.baf, g.matl_type, g.thickness, g.line_color, g.enforce_cre_state,
                  g.use_global_thickness, g.thickness_type, g.use_global_radius, double(g.global_radius),
                  g.radius_type, g.use_global_angle, double(g.global_angle), g.angle_type, g.baf_option,
                  g.use_global_baf);
    return out;
}

// A failed read answers "status" and its code, which can equal no description and so fails the
// comparison with the code in view. The record and its three texts are separate blocks, and the
// texts go first because their pointers are inside the record.
std::string read_general() {
    smd_general_prefs* g = nullptr;
    const int st = KX_SMD_ask_general_prefs(&g);
    if (st != 0) return "status " + std::to_string(st);
    std::string out = describe(*g);
    for (char* t : {g->baf, g->matl_type, g->thickness}) KX_free(t);
    KX_free(g);
    return out;
}

TEST(SmdGeneralPrefs, DefaultsThenEveryFieldReadBackAndUndone) {
    fresh();
    plate();
    ASSERT_EQ(KX_SMD_initialize(), 0);
    const std::string defaults = read_general();
    // After the texts come line colour 1, four zeros, global radius 1, two zeros, global angle 90
    // and three zeros, in the order describe() prints them.
    EXPECT_EQ(defaults, std::string("1 0 0 ") + FLANGE_DEFAULT_BAF + "|Steel|2.0 1 0 0 0 0 1 0 0 90 0 0 0");
    KX_UNDO_mark_id_t mark = 0;
    // The mark must come before the setter, since the undo takes back only what was changed after
    // it. The new values differ visibly from the defaults, for example Aluminium against Steel and
    // thickness 1.5 against 2.0.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before prefs", &mark), 0);
    General g;
    ASSERT_EQ(KX_SMD_set_general_prefs(&g.p), 0);
    EXPECT_EQ(read_general(), describe(g.p));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(read_general(), defaults);
}

TEST(SmdGeneralPrefs, RefusalsChangeNothing) {
    fresh();
    // The output is null as well, yet the session's code is the answer: the session is tested
    // before the argument.
    ASSERT_EQ(KX_SMD_ask_general_prefs(nullptr), KX_ERR_NOT_INITIALIZED);
    plate();
    smd_general_prefs* out = nullptr;
    EXPECT_EQ(KX_SMD_ask_general_prefs(&out), KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED);
    General g;
    EXPECT_EQ(KX_SMD_set_general_prefs(&g.p), KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED);
    ASSERT_EQ(KX_SMD_initialize(), 0);
    EXPECT_EQ(KX_SMD_ask_general_prefs(nullptr), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_SMD_set_general_prefs(nullptr), KX_ERR_BAD_PARAM_1);
    // Read only now because the reader itself needs the module on.
    const std::string before = read_general();
    const std::string long_text(SMDUTL_TEXT_CHARS + 1, 'x');
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the long text is passed
        // in. It is declared outside the loop because the spoiled record keeps a pointer to it.
        void (*spoil)(smd_general_prefs&, const std::string&);
        int code;
    };
    // Each case spoils one field of an otherwise accepted record, so the code can come only from
    // that field. A null text has a code of its own, and the other bad values share one.
    const Case cases[] = {
        {"thickness no number", [](smd_general_prefs& p, const std::string&) { p.thickness = const_cast<char*>("2mm"); },
         HOST_ERR_BAD_ARGUMENT},
        {"thickness 0", [](smd_general_prefs& p, const std::string&) { p.thickness = const_cast<char*>("0"); },
         HOST_ERR_BAD_ARGUMENT},
        {"empty formula", [](smd_general_prefs& p, const std::string&) { p.baf = const_cast<char*>(""); },
         HOST_ERR_BAD_ARGUMENT},
        {"null material", [](smd_general_prefs& p, const std::string&) { p.matl_type = nullptr; },
         HOST_ERR_NULL_ARGUMENT},
        {"material too long", [](smd_general_prefs& p, const std::string& t) { p.matl_type = const_cast<char*>(t.c_str()); },
         HOST_ERR_BAD_ARGUMENT},
        {"global angle over 180", [](smd_general_prefs& p, const std::string&) { p.global_angle = 180.5f; },
         HOST_ERR_BAD_ARGUMENT},
        {"global radius 0", [](smd_general_prefs& p, const std::string&) { p.global_radius = 0.0f; },
         HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        General bad;
        c.spoil(bad.p, long_text);
        EXPECT_EQ(KX_SMD_set_general_prefs(&bad.p), c.code);
        // Read after each refusal, so a setter that stored some fields before refusing is caught
        // at the case that did it.
        EXPECT_EQ(read_general(), before);
    }
    // At the limits: an angle of 180 and a material of 256 characters.
    General edge;
    // Both limits are inclusive: 180 is taken where 180.5 was refused, and a text of exactly the
    // limit where one more character was refused.
    edge.p.global_angle = 180.0f;
    const std::string longest(SMDUTL_TEXT_CHARS, 'm');
    edge.p.matl_type = const_cast<char*>(longest.c_str());
    EXPECT_EQ(KX_SMD_set_general_prefs(&edge.p), 0);
    EXPECT_EQ(read_general(), describe(edge.p));
}

// ---- flat-pattern preferences ---------------------------------------------------

struct Flat {
    std::string name = "BLANK-1";
    smd_fp_prefs p{0.25, 0.002, 12.5, 41, 3, 1, 2, 0, 1, 1, 0, 1, 0, 1, nullptr};
    Flat() { p.name = name.data(); }
};

// The seven switches are printed without spaces as one group of digits, in the order tangent,
// centre, formblk, contour, mult_fp, auto_update, use_baf.
std::string describe(const smd_fp_prefs& f) {
    char out[256];
    std::snprintf(out, sizeof out, "%g %g %g %d %d %d %d %d%d%d%d%d%d%d %s", f.angle_tol, f.chord_tol, f.grid_size,
                  f.layer, f.constraint, f.location, f.curve_set, f.tangent_lines, f.center_lines, f.formblk_lines,
                  f.contour_lines, f.mult_fp, f.auto_update, f.use_baf, f.name);
    return out;
}

std::string read_flat() {
    smd_fp_prefs* f = nullptr;
    const int st = KX_SMD_ask_fp_prefs(&f);
    if (st != 0) return "status " + std::to_string(st);
    std::string out = describe(*f);
    KX_free(f->name);
    KX_free(f);
    return out;
}

TEST(SmdFpPrefs, WorkBeforeInitialisationAndWithTheModuleOff) {
    fresh();
    // Read with no session and no part, which gives the defaults. In the group 1101011 only the
    // formblk lines and mult_fp are off.
    EXPECT_EQ(read_flat(), "0.5 0.01 0 1 0 0 0 1101011 FLAT-PATTERN");
    plate();
    Flat f;
    ASSERT_EQ(KX_SMD_set_fp_prefs(&f.p), 0);
    EXPECT_EQ(read_flat(), describe(f.p));
    // Setting these preferences must not start the module as a side effect.
    EXPECT_EQ(KX_SMD_is_initialized(), 0);
}

TEST(SmdFpPrefs, RefusalsChangeNothing) {
    fresh();
    Flat nopart;
    // Without a part the setter answers with the part's code, though the session is closed too.
    // The general preferences answer with the session's code in that state.
    EXPECT_EQ(KX_SMD_set_fp_prefs(&nopart.p), KX_PART_ERR_NOT_LOADED);
    plate();
    EXPECT_EQ(KX_SMD_ask_fp_prefs(nullptr), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_SMD_set_fp_prefs(nullptr), KX_ERR_BAD_PARAM_1);
    const std::string before = read_flat();
    const std::string too_long(SMDUTL_TEXT_CHARS + 1, 'n');
    // No code per case here: each refusal is the bad-parameter code, unlike the general setter,
    // which passes on the host's codes.
    struct Case {
        const char* what;
        void (*spoil)(smd_fp_prefs&, const std::string&);
    };
    const Case cases[] = {
        {"location 2", [](smd_fp_prefs& p, const std::string&) { p.location = 2; }},
        {"location -1", [](smd_fp_prefs& p, const std::string&) { p.location = -1; }},
        {"angle tolerance 0", [](smd_fp_prefs& p, const std::string&) { p.angle_tol = 0; }},
        {"chord tolerance below 0", [](smd_fp_prefs& p, const std::string&) { p.chord_tol = -0.001; }},
        {"grid size below 0", [](smd_fp_prefs& p, const std::string&) { p.grid_size = -0.5; }},
        {"null name", [](smd_fp_prefs& p, const std::string&) { p.name = nullptr; }},
        {"empty name", [](smd_fp_prefs& p, const std::string&) { p.name = const_cast<char*>(""); }},
        {"name too long", [](smd_fp_prefs& p, const std::string& t) { p.name = const_cast<char*>(t.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flat bad;
        c.spoil(bad.p, too_long);
        EXPECT_EQ(KX_SMD_set_fp_prefs(&bad.p), KX_ERR_BAD_PARAM_1);
        EXPECT_EQ(read_flat(), before);
    }
    // The lower ends that are accepted: grid size 0 and location 0, next to the refused -0.5 and
    // -1.
    Flat edge;
    edge.p.grid_size = 0;
    edge.p.location = 0;
    const std::string longest(SMDUTL_TEXT_CHARS, 'n');
    edge.p.name = const_cast<char*>(longest.c_str());
    EXPECT_EQ(KX_SMD_set_fp_prefs(&edge.p), 0);
    EXPECT_EQ(read_flat(), describe(edge.p));
}

// Both records are kept with the part: saved, closed and opened again in a
// fresh program, and undone with the model.
TEST(SmdPrefs, KeptBySaveAndReopenAndUndone) {
    fresh();
    smdtest::TempDir dir("prefs_save");
    const std::string file = (dir.path / "prefs.prt").string();
    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new(file.c_str(), KX_PART_METRIC, &part), 0);
    ASSERT_EQ(KX_SMD_initialize(), 0);
    General g;
    Flat f;
    ASSERT_EQ(KX_SMD_set_general_prefs(&g.p), 0);
    ASSERT_EQ(KX_SMD_set_fp_prefs(&f.p), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    // Closing the parts and then starting a fresh program leaves the file as the only place the
    // values can come from. The locals g and f survive as what to compare with.
    ASSERT_EQ(KX_PART_close_all(), 0);

    fresh();
    ASSERT_EQ(KX_initialize(), 0);
    load_status status{};
    ASSERT_EQ(KX_PART_open(file.c_str(), &part, &status), 0);
    // The open call hands over the arrays in the status, so they are freed here.
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    // fresh() turned the module off again, and read_general() needs it on.
    ASSERT_EQ(KX_SMD_initialize(), 0);
    EXPECT_EQ(read_general(), describe(g.p));
    EXPECT_EQ(read_flat(), describe(f.p));

    // Undone with the model: a flat-pattern change after a mark goes back.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "fp", &mark), 0);
    Flat other;
    other.p.layer = 99;
    other.p.location = 0;
    ASSERT_EQ(KX_SMD_set_fp_prefs(&other.p), 0);
    EXPECT_EQ(read_flat(), describe(other.p));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    // The undo goes back to the values loaded from the file, such as layer 41 after 99, and not to
    // the defaults.
    EXPECT_EQ(read_flat(), describe(f.p));
}

}  // namespace

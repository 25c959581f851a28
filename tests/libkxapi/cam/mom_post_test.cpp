// The post object's questions through the interface, as one table: each
// forwarder's arguments reach its host routine unchanged (the journal shows
// them), its answer lands in its result argument (a logical as one byte, a
// 32-bit value as four), a host error is the status, and an uninitialised
// interface answers 1105000 without a log line or a host call.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_ude_defs.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_mom.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace {

using camtest::CamTest;
namespace ctl = host::control;

// Inputs whose pointers the journal must show unchanged.
constexpr const char* kFwdFeed = "Feed";
constexpr const char* kFwdTool = "T";
constexpr const char* kFwdCoolantBlock = "coolant";
constexpr const char* kFwdSymbolFile = "symbols.def";
constexpr const char* kFwdSpindle = "Spindle_On";
constexpr const char* kFwdDwell = "Dwell";
constexpr const char* kFwdDwellTime = "dwell_time";
constexpr const char* kFwdCoolant = "Coolant_On";
// Neither 0 nor 1, so a flag byte that was written can be told from one that was not.
constexpr unsigned char kFwdUntouched = 0xAB;
constexpr int kFwdUntouchedInt = -707;

// The inputs and outputs of the table's calls: outputs filled with a
// pattern, so that a stored answer shows its width.
struct FwdState {
    // Resets the outputs only; the post and the definitions set by SetUp stay. Nothing is freed
    // here, so an id array must be released by its row's check before the next clear drops the
    // pointer.
    void clear() {
        flag_[0] = flag_[1] = kFwdUntouched;
        num_[0] = num_[1] = kFwdUntouchedInt;
        count_ = kFwdUntouchedInt;
        text_ = nullptr;
        ids_ = nullptr;
        names_ = nullptr;
        categories_ = nullptr;
        data_ = nullptr;
        param_ = nullptr;
        type_ = 0;
        // Starts the parameter walk at its second element: Dwell has dwell_time at 0 and
        // dwell_unit at 1, so the walk row expects dwell_unit and a cursor moved on to 2.
        cursor_ = 1;
        std::strcpy(preload_, "left");
        for (double& d : reals_) d = 9.5;
    }
    void* mom_ = nullptr;
    MOM_POST_ude_defs_t defs_ = nullptr;
    // The answer goes to the first element; the second is a guard that changes if the interface
    // stores more than one logical.
    logical flag_[2]{};
    int num_[2]{};
    int count_ = 0;
    const char* text_ = nullptr;
    int* ids_ = nullptr;
    const char* const* names_ = nullptr;
    const int* categories_ = nullptr;
    const KX_MOM_ude_parm_data_t* data_ = nullptr;
    const char* param_ = nullptr;
    char type_ = 0;
    int cursor_ = 0;
    char preload_[KX_MOM_PRELOAD_SIZE]{};
    // A transform takes sixteen values, so the seventeenth is the guard against writing past them.
    double reals_[17]{};
};

// The journal keeps arguments as 64-bit integers. Turning pointers into the same type lets a row
// list pointers and plain ids in one vector.
std::int64_t fwd_arg(const void* pointer) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pointer)); }

// Gives each test a CAM session, a live MILL_3_AXIS post and the event definitions of that
// session, with the outputs set to their patterns. The expected values in the table are those of
// this post and of the shipped definitions.
class MomForwarders : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // A fatal failure inside a helper returns from the helper only. The wrapper stops SetUp
        // too, so that no post is made without a session.
        ASSERT_NO_FATAL_FAILURE(session());
        ASSERT_EQ(KX_MOM_POST_create("MILL_3_AXIS", "nc/prog.nc", KX_MOM_UNITS_MM, &s_.mom_), 0);
        s_.defs_ = CAM_session_ask_ude_defs(CAM_session_ask_current());
        ASSERT_NE(s_.defs_, nullptr);
        // The members start as zeros, which could pass for real answers; this puts the patterns in
        // before the first test call.
        s_.clear();
        // Making the session and the post calls the host as well. Emptying the journal and the log
        // last means that whatever a test finds there came from its own calls.
        ctl::clear_journal();
        ctl::clear_log();
    }
    FwdState s_;
};

// A row: the export called with the fixture's inputs and outputs, its host
// routine, the arguments that routine must be given (the first four, as
// the journal keeps them) and what the answer must be where it landed.
struct FwdRow {
    // The name the journal and the error scripts know the routine by. It is not always the
    // export's name with the prefix removed: KX_MOM_POST_ask_turret_pkt_ids reaches
    // MOM_POST_ask_turret_pocket_ids, and some names have a double underscore after POST.
    const char* host;
    std::function<int(FwdState&)> call;
    // A function and not a fixed list, because the expected values include addresses inside the
    // state the call was made with. It may list fewer arguments than the host was given, as the
    // row for all event names does by leaving out the count.
    std::function<std::vector<std::int64_t>(FwdState&)> passed;
    // Also releases the blocks the call handed out, so it must run once after each successful call
    // and not after a failed one.
    std::function<void(FwdState&)> check;
};

// Builds the table afresh for each test. The lambdas capture nothing and work only on the state
// they are given, so a row can be run in any order, provided the state was cleared first.
std::vector<FwdRow> fwd_rows() {
    using S = FwdState;
    using V = std::vector<std::int64_t>;
    return {
        {"MOM_POST_ask_turret_ids", [](S& a) { return KX_MOM_POST_ask_turret_ids(a.mom_, &a.count_, &a.ids_); },
         [](S& a) { return V{fwd_arg(a.mom_), fwd_arg(&a.count_), fwd_arg(&a.ids_)}; },
         [](S& a) {
             // Fatal, because the next line indexes the array: with a wrong count the lambda
             // returns before it reads an element that may not be there.
             ASSERT_EQ(a.count_, 1);
             EXPECT_EQ(a.ids_[0], 1);
             // The id arrays are copies for the caller to free; the texts and name lists in the
             // other rows are not freed.
             KX_free(a.ids_);
         }},
        {"MOM_POST_is_turret_id_valid", [](S& a) { return KX_MOM_POST_is_turret_id_valid(a.mom_, 1, a.flag_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 1); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        {"MOM_POST_is_pocket_id_valid",
         [](S& a) { return KX_MOM_POST_is_pocket_id_valid(a.mom_, 1, 13, a.flag_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 13}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 0); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        {"MOM_POST_ask_turret_hold_sys", [](S& a) { return KX_MOM_POST_ask_turret_hold_sys(a.mom_, 1, a.num_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1}; },
         [](S& a) { EXPECT_EQ(a.num_[0], 1); EXPECT_EQ(a.num_[1], kFwdUntouchedInt); }},
        {"MOM_POST_ask_turret_pocket_ids",
         [](S& a) { return KX_MOM_POST_ask_turret_pkt_ids(a.mom_, 1, &a.count_, &a.ids_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, fwd_arg(&a.count_), fwd_arg(&a.ids_)}; },
         [](S& a) {
             // Pocket ids run from 1 to 12, so index 11 holds 12. This is also why the validity
             // row above asks for pocket 13 and expects 0.
             ASSERT_EQ(a.count_, 12);
             EXPECT_EQ(a.ids_[11], 12);
             KX_free(a.ids_);
         }},
        {"MOM_POST_ask_pocket_hold_sys",
         [](S& a) { return KX_MOM_POST_ask_pocket_hold_sys(a.mom_, 1, 12, a.num_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 12}; },
         [](S& a) { EXPECT_EQ(a.num_[0], 2); EXPECT_EQ(a.num_[1], kFwdUntouchedInt); }},
        {"MOM_POST_ask_pocket_preload",
         [](S& a) { return KX_MOM_POST_ask_pocket_preload(a.mom_, 1, 12, a.preload_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 12, fwd_arg(a.preload_)}; },
         [](S& a) { EXPECT_STREQ(a.preload_, "PROBE_6"); }},
        {"MOM_POST_ask_pocket_tool_angles",
         [](S& a) { return KX_MOM_POST_ask_pkt_tool_angles(a.mom_, 1, 3, a.reals_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 3, fwd_arg(a.reals_)}; },
         [](S& a) {
             // Left unwritten, the three angles would add up to 28.5, so a sum of 0 shows they
             // were stored. The fourth value must keep its 9.5, which shows that no more than
             // three were.
             const double* r = a.reals_;
             EXPECT_EQ(r[0] + r[1] + r[2], 0);
             EXPECT_EQ(r[3], 9.5);
         }},
        {"MOM_POST_ask_pocket_tool_xforms",
         [](S& a) { return KX_MOM_POST_ask_pkt_tool_xforms(a.mom_, 1, 3, a.reals_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 3, fwd_arg(a.reals_)}; },
         [](S& a) {
             // The transform is a 4 by 4 matrix in sixteen values, with its diagonal at 0, 5, 10
             // and 15. Four ones add up to 4, where untouched values would give 38. The value at
             // 16 lies past the matrix and must keep its 9.5.
             const double* r = a.reals_;
             EXPECT_EQ(r[0] + r[5] + r[10] + r[15], 4);
             EXPECT_EQ(r[12], 0);
             EXPECT_EQ(r[16], 9.5);
         }},
        {"MOM_POST_ask_pocket_tool_query",
         [](S& a) { return KX_MOM_POST_ask_pkt_tool_query(a.mom_, 1, 12, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 12}; },
         [](S& a) { EXPECT_STREQ(a.text_, "libref = \"PROBE_6\""); }},
        {"MOM_POST_is_pocket_driven", [](S& a) { return KX_MOM_POST_is_pocket_driven(a.mom_, 1, 1, a.flag_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 1}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 0); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        {"MOM_POST_is_pocket_rotatable",
         [](S& a) { return KX_MOM_POST_is_pocket_rotatable(a.mom_, 1, 2, a.flag_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 2}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 0); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        {"MOM_POST__ask_end_of_line", [](S& a) { return KX_MOM_POST_ask_end_of_line(a.mom_, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_)}; }, [](S& a) { EXPECT_STREQ(a.text_, "\n"); }},
        {"MOM_POST__ask_word_separator",
         [](S& a) { return KX_MOM_POST_ask_word_separator(a.mom_, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_)}; }, [](S& a) { EXPECT_STREQ(a.text_, " "); }},
        {"MOM_POST__ask_format_symbol",
         [](S& a) { return KX_MOM_POST_ask_format_symbol(a.mom_, kFwdFeed, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_), fwd_arg(kFwdFeed)}; },
         [](S& a) { EXPECT_STREQ(a.text_, "FORMAT Feed 5.1"); }},
        {"MOM_POST__ask_address_symbol",
         [](S& a) { return KX_MOM_POST_ask_address_symbol(a.mom_, kFwdTool, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_), fwd_arg(kFwdTool)}; },
         [](S& a) { EXPECT_STREQ(a.text_, "ADDRESS T FORMAT Tool LEADER \"T\" MIN 1 MAX 40"); }},
        {"MOM_POST__ask_block_symbol",
         [](S& a) { return KX_MOM_POST_ask_block_symbol(a.mom_, kFwdCoolantBlock, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_), fwd_arg(kFwdCoolantBlock)}; },
         [](S& a) { EXPECT_STREQ(a.text_, "BLOCK coolant M_coolant"); }},
        {"MOM_POST__print_symbol_table",
         [](S& a) { return KX_MOM_POST_print_symbol_table(a.mom_, kFwdSymbolFile); },
         [](S& a) { return V{fwd_arg(a.mom_), fwd_arg(kFwdSymbolFile)}; },
         [](S&) {
             // This call's only result is a file in the current directory. If it was not written,
             // the text stays empty and the search fails. One known line is looked for, so the
             // rest of the table may change without breaking the row.
             std::stringstream text;
             text << std::ifstream(kFwdSymbolFile).rdbuf();
             EXPECT_NE(text.str().find("SEQUENCE N 10 10 99990 ON\n"), std::string::npos) << text.str();
         }},
        {"MOM_POST__ask_parents", [](S& a) { return KX_MOM_POST_ask_parents(a.defs_, &a.text_); },
         [](S& a) { return V{fwd_arg(a.defs_)}; },
         [](S& a) {
             // The directory depends on where the templates are installed, so only the last part
             // of the path is compared. With no slash, rfind gives npos, npos + 1 wraps to 0 and
             // the whole text is compared.
             const std::string file = a.text_;
             EXPECT_EQ(file.substr(file.rfind('/') + 1), "cam_events.def");
         }},
        {"MOM_POST__ask_all_ude_names",
         [](S& a) { return KX_MOM_POST_ask_all_ude_names(a.defs_, &a.names_, &a.count_); },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(&a.names_)}; },
         [](S& a) {
             // Looking at the last of the 15 names checks the order as well as the length of the
             // list.
             ASSERT_EQ(a.count_, 15);
             EXPECT_STREQ(a.names_[14], "Lathe_Work_Plane");
         }},
        {"MOM_POST__ask_post_event_name",
         [](S& a) { return KX_MOM_POST_ask_postevent_name(a.defs_, kFwdSpindle, &a.text_); },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(kFwdSpindle)}; },
         [](S& a) { EXPECT_STREQ(a.text_, "MOM_spindle_on"); }},
        {"MOM_POST__ask_if_ude_exists",
         [](S& a) { return KX_MOM_POST_ask_if_ude_exists(a.defs_, kFwdDwell, a.flag_); },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(kFwdDwell)}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 1); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        {"MOM_POST__ask_udes_by_ty_n_sty",
         [](S& a) { return KX_MOM_POST_ask_udes_by_ty_sty(a.defs_, 0, 4, &a.names_, &a.count_); },
         [](S& a) { return V{fwd_arg(a.defs_), 0, 4, fwd_arg(&a.names_)}; },
         [](S& a) {
             ASSERT_EQ(a.count_, 10);
             EXPECT_STREQ(a.names_[9], "Wire_Thread");
         }},
        {"MOM_POST__ask_nxt_ude_class_elm",
         [](S& a) {
             return KX_MOM_POST_ask_nxt_ude_cls_elm(a.defs_, kFwdDwell, &a.cursor_, &a.param_, &a.type_, a.flag_);
         },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(kFwdDwell), fwd_arg(&a.cursor_), fwd_arg(&a.param_)}; },
         [](S& a) {
             // Asked with the cursor at 1, the walk gives the second parameter and leaves the
             // cursor at 2. The flag says that there was an element to give.
             EXPECT_EQ(a.flag_[0], 1);
             EXPECT_EQ(a.flag_[1], kFwdUntouched);
             EXPECT_STREQ(a.param_, "dwell_unit");
             EXPECT_EQ(a.type_, 'o');
             EXPECT_EQ(a.cursor_, 2);
         }},
        {"MOM_POST__ask_ude_parm_names",
         [](S& a) { return KX_MOM_POST_ask_ude_parm_names(a.defs_, kFwdDwell, &a.names_, &a.count_); },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(kFwdDwell), fwd_arg(&a.names_)}; },
         [](S& a) {
             ASSERT_EQ(a.count_, 2);
             EXPECT_STREQ(a.names_[0], "dwell_time");
         }},
        {"MOM_POST__ask_ude_parm_data",
         [](S& a) { return KX_MOM_POST_ask_ude_parm_data(a.defs_, kFwdDwell, kFwdDwellTime, &a.data_); },
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(kFwdDwell), fwd_arg(kFwdDwellTime)}; },
         [](S& a) {
             // Stops the row before the null pointer would be read.
             ASSERT_NE(a.data_, nullptr);
             EXPECT_EQ(a.data_->type, 'd');
             EXPECT_EQ(a.data_->double_value, 0.5);
         }},
        {"MOM_POST__is_valid_ctgy", [](S& a) { return KX_MOM_POST_is_valid_ctgy(a.defs_, 1, a.flag_); },
         [](S& a) { return V{fwd_arg(a.defs_), 1}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 0); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
        // The one forwarder whose result is not its last argument.
        {"MOM_POST__ask_ude_ctgys",
         [](S& a) { return KX_MOM_POST_ask_ude_ctgys(a.defs_, kFwdCoolant, &a.count_, &a.categories_); },
         // (the name goes as the call's text)
         [](S& a) { return V{fwd_arg(a.defs_), fwd_arg(&a.categories_)}; },
         [](S& a) {
             // The journal holds this call's name as text, not among its numbered arguments, so
             // the name is compared here by content. The record has to exist already, which means
             // the check must follow the call.
             EXPECT_STREQ(ctl::calls("MOM_POST__ask_ude_ctgys")[0].text, kFwdCoolant);
             ASSERT_EQ(a.count_, 2);
             EXPECT_EQ(a.categories_[1], 3);
         }},
        {"MOM_POST__ask_out_file_dir", [](S& a) { return KX_MOM_POST_ask_out_file_dir(a.mom_, &a.text_); },
         [](S& a) { return V{fwd_arg(a.mom_)}; }, [](S& a) { EXPECT_STREQ(a.text_, "nc"); }},
        {"MOM_POST_is_holding_sys_generic",
         [](S& a) { return KX_MOM_POST_is_hold_sys_generic(a.mom_, 1, 4, a.flag_); },
         [](S& a) { return V{fwd_arg(a.mom_), 1, 4}; },
         [](S& a) { EXPECT_EQ(a.flag_[0], 1); EXPECT_EQ(a.flag_[1], kFwdUntouched); }},
    };
}

TEST_F(MomForwarders, EachPassesItsArgumentsAndPlacesTheAnswer) {
    const std::vector<FwdRow> rows = fwd_rows();
    // Catches a row lost from the table, which the loop below would not notice.
    EXPECT_EQ(rows.size(), 30u);
    for (const FwdRow& r : rows) {
        SCOPED_TRACE(r.host);
        s_.clear();
        // Leaves only this row's call in the journal, so that exactly one record can be demanded.
        ctl::clear_journal();
        ASSERT_EQ(r.call(s_), 0);
        const auto calls = ctl::calls(r.host);
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<std::int64_t> want = r.passed(s_);
        // Must hold before the loop reads the arguments. It is a lower bound, since a row may
        // leave out later arguments.
        ASSERT_GE(calls[0].nargs, want.size());
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(calls[0].arg[k], want[k]) << "argument " << k + 1;
        // Comes last because it frees what the call handed out, and one row still reads the
        // journal here.
        r.check(s_);
    }
    // Checked once after the loop: the log was emptied in SetUp, so this covers the successful
    // calls of all the rows.
    EXPECT_TRUE(ctl::log_lines().empty());
}

// The forwarders ask: the part's objects and the undo list stay as they
// were.
TEST_F(MomForwarders, TheyLeaveThePartsObjectsAndTheUndoListAsTheyWere) {
    const unsigned int part = host::parts::work_part();
    // The state before the first question. It is compared again after every row, so that the trace
    // names the question that changed something.
    const std::vector<unsigned int> objects = host::objects::objects_of_part(part);
    const std::size_t marks = host::undo::marks().size();
    for (const FwdRow& r : fwd_rows()) {
        SCOPED_TRACE(r.host);
        s_.clear();
        ASSERT_EQ(r.call(s_), 0);
        r.check(s_);  // frees what was handed out
        EXPECT_EQ(host::objects::objects_of_part(part), objects);
        EXPECT_EQ(host::undo::marks().size(), marks);
    }
}

TEST_F(MomForwarders, AHostErrorIsTheStatus) {
    for (const FwdRow& r : fwd_rows()) {
        SCOPED_TRACE(r.host);
        s_.clear();
        // The error is set on the host routine, not on the export, so the call has to get through
        // the interface first and the code has to come back unchanged as the status.
        ctl::raise_on(r.host, 670004);
        EXPECT_EQ(r.call(s_), 670004);
        // Removed at once, so that the script cannot outlast its row.
        ctl::clear_scripts();
        // The answer had nowhere to land.
        EXPECT_EQ(s_.num_[0], kFwdUntouchedInt);
        // The number, the flag and the text stand for the answers the interface stores itself;
        // each must still hold what clear put there.
        EXPECT_EQ(s_.flag_[0], kFwdUntouched);
        EXPECT_EQ(s_.text_, nullptr);
    }
}

TEST_F(MomForwarders, UnknownIdsAndNamesAreTheHostsCodes) {
    // The post has turret 1 only, with pockets 1 to 12, so turret 2 and pocket 13 are the first
    // ids past the end.
    EXPECT_EQ(KX_MOM_POST_ask_turret_hold_sys(s_.mom_, 2, s_.num_), 1340092);    // no turret
    EXPECT_EQ(KX_MOM_POST_ask_pocket_hold_sys(s_.mom_, 1, 13, s_.num_), 1340093);  // no pocket
    EXPECT_EQ(s_.num_[0], kFwdUntouchedInt);
    // Feed exists in the definition file, but as a format. Symbols are looked up by kind, so
    // asking for a block of that name fails.
    EXPECT_EQ(KX_MOM_POST_ask_block_symbol(s_.mom_, kFwdFeed, &s_.text_), 1340095);  // a format's name
    EXPECT_EQ(KX_MOM_POST_ask_postevent_name(s_.defs_, "Spindle_Off", &s_.text_), 1340031);
    EXPECT_EQ(s_.text_, nullptr);
    // A valid address that belongs to no post: the handle must be refused for what it is, not for
    // being null.
    int not_a_post = 0;
    EXPECT_EQ(KX_MOM_POST_is_turret_id_valid(&not_a_post, 1, s_.flag_), HOST_ERR_WRONG_CLASS);
}

TEST_F(MomForwarders, UninitialisedAnswers1105000WithoutALogLineOrAHostCall) {
    // The handles in the state are left from before this call. The rows still pass them, but with
    // the interface uninitialised the status must come before any handle is looked at.
    fresh();
    for (const FwdRow& r : fwd_rows()) {
        SCOPED_TRACE(r.host);
        EXPECT_EQ(r.call(s_), 1105000);
        // The status alone would not show that the host was left out; the count for the row's
        // routine does.
        EXPECT_EQ(ctl::call_count(r.host), 0);
    }
    EXPECT_TRUE(ctl::log_lines().empty());
}

TEST_F(MomForwarders, ANullResultArgumentIsRefusedBeforeTheHost) {
    EXPECT_EQ(KX_MOM_POST_ask_turret_hold_sys(s_.mom_, 1, nullptr), 1345000);
    // The count is the result argument here although the categories come after it, so a valid last
    // argument must not let the call through.
    EXPECT_EQ(KX_MOM_POST_ask_ude_ctgys(s_.defs_, kFwdCoolant, nullptr, &s_.categories_), 1345000);
    EXPECT_EQ(KX_MOM_POST_is_hold_sys_generic(s_.mom_, 1, 4, nullptr), 1345000);
    // Counts cannot be negative, so a sum of 0 means that none of the three routines was called.
    EXPECT_EQ(ctl::call_count("MOM_POST_ask_turret_hold_sys") + ctl::call_count("MOM_POST__ask_ude_ctgys") +
                  ctl::call_count("MOM_POST_is_holding_sys_generic"),
              0);
    // Output arguments the host fills are the host's to check.
    EXPECT_EQ(KX_MOM_POST_ask_turret_ids(s_.mom_, nullptr, &s_.ids_), HOST_ERR_NULL_ARGUMENT);
}

// ---- The event questions asked of a post --------------------------------------

// Each event question given the post answers what it answers for the
// definitions of the session the post was made in.
TEST_F(MomForwarders, APostAnswersTheEventQuestionsOfItsSession) {
    using Ask = std::function<std::vector<std::int64_t>(void*)>;
    // Reduces a name list to its address and length. Equal addresses mean that both handles lead
    // to the very same list, not to two lists with the same names.
    const auto seq = [](const char* const* names, int count) {
        return std::vector<std::int64_t>{fwd_arg(names), count};
    };
    // Each question turns its answer into integers, so that one comparison serves them all. The
    // checks inside are EXPECT because a fatal assertion cannot be used in a function that returns
    // a value. The first integer is one that a good answer makes non-zero.
    const std::vector<std::pair<const char*, Ask>> asks = {
        {"parents", [](void* h) { const char* t = nullptr; EXPECT_EQ(KX_MOM_POST_ask_parents(h, &t), 0);
                                  return std::vector<std::int64_t>{fwd_arg(t)}; }},
        {"all names", [&](void* h) { const char* const* n = nullptr; int c = -1;
                                     EXPECT_EQ(KX_MOM_POST_ask_all_ude_names(h, &n, &c), 0); return seq(n, c); }},
        {"by type", [&](void* h) { const char* const* n = nullptr; int c = -1;
                                   EXPECT_EQ(KX_MOM_POST_ask_udes_by_ty_sty(h, 210, 0, &n, &c), 0); return seq(n, c); }},
        {"parameters", [&](void* h) { const char* const* n = nullptr; int c = -1;
                                      EXPECT_EQ(KX_MOM_POST_ask_ude_parm_names(h, kFwdDwell, &n, &c), 0);
                                      return seq(n, c); }},
        {"categories", [](void* h) { const int* k = nullptr; int c = -1;
                                     EXPECT_EQ(KX_MOM_POST_ask_ude_ctgys(h, kFwdCoolant, &c, &k), 0);
                                     return std::vector<std::int64_t>{fwd_arg(k), c}; }},
        {"parameter data", [](void* h) { const KX_MOM_ude_parm_data_t* d = nullptr;
                                         EXPECT_EQ(KX_MOM_POST_ask_ude_parm_data(h, kFwdDwell, kFwdDwellTime, &d), 0);
                                         return std::vector<std::int64_t>{fwd_arg(d)}; }},
        {"exists", [](void* h) { logical e[2] = {kFwdUntouched, kFwdUntouched};
                                 EXPECT_EQ(KX_MOM_POST_ask_if_ude_exists(h, kFwdSpindle, e), 0);
                                 return std::vector<std::int64_t>{e[0]}; }},
        {"valid category", [](void* h) { logical v[2] = {kFwdUntouched, kFwdUntouched};
                                         EXPECT_EQ(KX_MOM_POST_is_valid_ctgy(h, 4, v), 0);
                                         return std::vector<std::int64_t>{v[0]}; }},
        {"walk", [](void* h) { int cursor = 1; const char* p = nullptr; char t = 0; logical f = 0;
                               EXPECT_EQ(KX_MOM_POST_ask_nxt_ude_cls_elm(h, kFwdDwell, &cursor, &p, &t, &f), 0);
                               return std::vector<std::int64_t>{cursor, fwd_arg(p), t, f}; }},
    };
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        const std::vector<std::int64_t> by_post = ask(s_.mom_);
        EXPECT_EQ(by_post, ask(s_.defs_));
        // Two empty answers would be equal as well. A non-zero first value, such as a list's
        // address or a true flag, rules that out.
        EXPECT_NE(by_post.front(), 0);
    }
    // The host routine was given the post itself.
    ctl::clear_journal();
    const char* text = nullptr;
    ASSERT_EQ(KX_MOM_POST_ask_postevent_name(s_.mom_, kFwdCoolant, &text), 0);
    EXPECT_STREQ(text, "MOM_coolant_on");
    // The interface passes the handle on as it is; finding the definitions that belong to a post
    // is left to the host routine.
    EXPECT_EQ(ctl::calls("MOM_POST__ask_post_event_name")[0].arg[0], fwd_arg(s_.mom_));
}

// A post keeps to the definitions of the part it was made in while another
// part is the work part; once its part has gone, it answers with the work
// session's.
TEST_F(MomForwarders, APostFollowsItsPartThenTheWorkSession) {
    // The list's address is kept, so that it can be seen later whether the post still answers from
    // the same definitions.
    const char* const* shipped = nullptr;
    int shipped_count = 0;
    ASSERT_EQ(KX_MOM_POST_ask_all_ude_names(s_.defs_, &shipped, &shipped_count), 0);
    // A set that cannot be mistaken for the shipped one: two events instead of 15, the second with
    // a category to ask for.
    write_file("two_events.def", "EVENT Probe_On\nEND\nEVENT Probe_Off\n  CATEGORY 3\nEND\n");
    tag other = NULL_TAG;
    ASSERT_EQ(KX_PART_new("other_cell.prt", KX_PART_METRIC, &other), 0);
    // A session belongs to a part, so the new work part needs its own before it can be given
    // definitions.
    ASSERT_EQ(KX_CAM_init_session(), 0);
    host::cam::set_ude_definition_file(other, (std::filesystem::current_path() / "two_events.def").string());
    void* work_defs = CAM_session_ask_ude_defs(CAM_session_ask_current());
    // If both sessions shared their definitions, the checks below would pass whichever session the
    // post followed.
    ASSERT_NE(work_defs, s_.defs_);

    const char* const* names = nullptr;
    int count = -1;
    ASSERT_EQ(KX_MOM_POST_ask_all_ude_names(s_.mom_, &names, &count), 0);
    EXPECT_EQ(count, shipped_count);
    // The same address as before, although the work part now has another set: the post still
    // follows the part it was made in.
    EXPECT_EQ(names, shipped);

    // The post outlives its part. From here its answers come from the other part's session, and
    // the shipped list and the first definitions are no longer used.
    ASSERT_EQ(KX_PART_close(part_, 0, 1), 0);
    ASSERT_EQ(KX_MOM_POST_ask_all_ude_names(s_.mom_, &names, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[1], "Probe_Off");
    int ncat = -1;
    const int* categories = nullptr;
    ASSERT_EQ(KX_MOM_POST_ask_ude_ctgys(s_.mom_, "Probe_Off", &ncat, &categories), 0);
    ASSERT_EQ(ncat, 1);
    EXPECT_EQ(categories[0], 3);
}

// A handle of neither definitions nor a live post is refused; so is a
// deleted post, and a post whose part and work part have no session.
TEST_F(MomForwarders, AHandleOfNeitherIsRefused) {
    int not_a_post = 0;
    const char* const* names = nullptr;
    int count = kFwdUntouchedInt;
    // The event questions take two kinds of handle, and one that is neither is a bad argument. The
    // turret question, which takes a post only, answers the same pointer with
    // HOST_ERR_WRONG_CLASS.
    EXPECT_EQ(KX_MOM_POST_ask_all_ude_names(&not_a_post, &names, &count), HOST_ERR_BAD_ARGUMENT);
    void* gone = nullptr;
    ASSERT_EQ(KX_MOM_POST_create("LATHE_2_AXIS", "nc/turn.nc", KX_MOM_UNITS_INCH, &gone), 0);
    ASSERT_EQ(KX_MOM_POST_delete(gone), 0);
    // The variable still holds the old address, so this asks whether a handle that was once a post
    // is recognised as gone.
    EXPECT_EQ(KX_MOM_POST_ask_if_ude_exists(gone, kFwdDwell, s_.flag_), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(count, kFwdUntouchedInt);
    EXPECT_EQ(s_.flag_[0], kFwdUntouched);

    // The new part becomes the work part but is given no session. Once the post's own part is
    // closed, there is no session left to fall back on.
    tag bare = NULL_TAG;
    ASSERT_EQ(KX_PART_new("bare.prt", KX_PART_METRIC, &bare), 0);
    ASSERT_EQ(KX_PART_close(part_, 0, 1), 0);
    // The post itself is still live, so the code is the one for a missing session and not the one
    // for a bad handle.
    EXPECT_EQ(KX_MOM_POST_is_valid_ctgy(s_.mom_, 3, s_.flag_), CAM_ERR_NO_SESSION);
    EXPECT_EQ(s_.flag_[0], kFwdUntouched);
}

// ---- The shipped posts ---------------------------------------------------------

// A shipped post: what its machine and definition files say, and a word's
// source its event file sets up.
struct ShippedPostRow {
    const char* post;
    int pockets;                      // of turret 1
    int preload_pocket;
    const char* preload;
    int special_pocket;               // a pocket of its own holding system, or driven
    std::array<double, 3> angles;     // the special pocket's
    bool driven, rotatable, generic;  // the special pocket's
    const char* address;
    const char* address_symbol;
    const char* block;
    const char* block_symbol;
    const char* source;               // mom_source(<address>) after the event file ran
};

TEST_F(MomForwarders, EachShippedPostIsMadeAndAnswersItsMachineAndDefinition) {
    // The special pockets differ on purpose: pocket 8 of MILL_4_AXIS is turned by 90 and can
    // rotate, pocket 7 of LATHE_2_AXIS is also driven. WIRE_EDM_4_AXIS has a single pocket, which
    // serves for both the preload and the special checks.
    const ShippedPostRow rows[] = {
        {"MILL_3_AXIS", 12, 1, "END_MILL_D12", 12, {0, 0, 0}, false, false, false, "Z",
         "ADDRESS Z FORMAT Coordinate LEADER \"Z\" MODAL", "spindle_on", "BLOCK spindle_on S M_spindle", "mom_pos(2)"},
        {"MILL_4_AXIS", 8, 2, "BALL_MILL_D6", 8, {90, 0, 0}, false, true, false, "A",
         "ADDRESS A FORMAT Angle LEADER \"A\" MODAL MIN -360 MAX 360", "linear_move",
         "BLOCK linear_move G_motion X? Y? Z? A? F?", "mom_word_a"},
        {"LATHE_2_AXIS", 8, 3, "OD_FINISH_35", 7, {0, 0, 0}, true, true, true, "X",
         "ADDRESS X FORMAT Coordinate LEADER \"X\" MODAL MIN 0 MAX 400", "rapid_move", "BLOCK rapid_move G_motion X? Z?",
         "mom_word_x"},
        {"WIRE_EDM_4_AXIS", 1, 1, "WIRE_BRASS_0_25", 1, {0, 0, 0}, false, false, true, "V",
         "ADDRESS V FORMAT Coordinate LEADER \"V\" MODAL MIN -30 MAX 30", "linear_move",
         "BLOCK linear_move G_motion X? Y? U? V? F?", "mom_word_v"},
    };
    for (const ShippedPostRow& r : rows) {
        SCOPED_TRACE(r.post);
        void* post = nullptr;
        ASSERT_EQ(KX_MOM_POST_create(r.post, "nc/shipped.nc", KX_MOM_UNITS_MM, &post), 0);
        int count = -1;
        int* ids = nullptr;
        ASSERT_EQ(KX_MOM_POST_ask_turret_ids(post, &count, &ids), 0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(ids[0], 1);
        KX_free(ids);
        ASSERT_EQ(KX_MOM_POST_ask_turret_pkt_ids(post, 1, &count, &ids), 0);
        EXPECT_EQ(count, r.pockets);
        KX_free(ids);
        // Starts as true, so that an answer that was not stored fails. The pocket asked for is one
        // past the last, 13 for MILL_3_AXIS and 2 for WIRE_EDM_4_AXIS.
        logical valid = 1;
        ASSERT_EQ(KX_MOM_POST_is_pocket_id_valid(post, 1, r.pockets + 1, &valid), 0);
        EXPECT_FALSE(valid);
        char preload[KX_MOM_PRELOAD_SIZE] = "";
        ASSERT_EQ(KX_MOM_POST_ask_pocket_preload(post, 1, r.preload_pocket, preload), 0);
        EXPECT_STREQ(preload, r.preload);
        double angles[3] = {-1, -1, -1};
        ASSERT_EQ(KX_MOM_POST_ask_pkt_tool_angles(post, 1, r.special_pocket, angles), 0);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((std::array<double, 3>{angles[0], angles[1], angles[2]}), r.angles);
        logical answer = 2;
        ASSERT_EQ(KX_MOM_POST_is_pocket_driven(post, 1, r.special_pocket, &answer), 0);
        EXPECT_EQ(answer != 0, r.driven);
        ASSERT_EQ(KX_MOM_POST_is_pocket_rotatable(post, 1, r.special_pocket, &answer), 0);
        EXPECT_EQ(answer != 0, r.rotatable);
        ASSERT_EQ(KX_MOM_POST_is_hold_sys_generic(post, 1, r.special_pocket, &answer), 0);
        EXPECT_EQ(answer != 0, r.generic);
        const char* text = nullptr;
        ASSERT_EQ(KX_MOM_POST_ask_address_symbol(post, r.address, &text), 0);
        EXPECT_STREQ(text, r.address_symbol);
        ASSERT_EQ(KX_MOM_POST_ask_block_symbol(post, r.block, &text), 0);
        EXPECT_STREQ(text, r.block_symbol);
        char* source = nullptr;
        // Nothing has been output yet, so the value can be there only if the event file ran while
        // the post was being made. Unlike the symbol texts above, this one is a copy that the
        // caller frees.
        ASSERT_EQ(KX_MOM_ask_assoc_string_array(post, "mom_source", r.address, &source), 0);
        EXPECT_STREQ(source, r.source);
        KX_free(source);
        // Each pass deletes its own post before the next one is made for the same output name; the
        // fixture's post stays live throughout.
        EXPECT_EQ(KX_MOM_POST_delete(post), 0);
    }
}

}  // namespace

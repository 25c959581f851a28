// The shared debug trace of traced routines: the sheet-metal style (lines
// at the indentation of entry, the exit line on every way out, the memory
// check) beside the undo style its own tests cover.
#include <string>
#include <vector>

#include "fixture.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/platform/support/support.h"
#include "kx_core.h"
#include "libkxapi/core/kx_trace.h"

namespace {

namespace ctl = host::control;

constexpr kx::TraceStyle kSheet{"kx_trace_test", "TRACE_TEST_routines", "TRACE_TEST_debug_memory", false, true};

class RoutineTrace : public FreshProcess {
protected:
    void SetUp() override {
        FreshProcess::SetUp();
        ASSERT_EQ(KX_initialize(), 0);
        RDEBUG_register_token("TRACE_TEST_routines");
        RDEBUG_register_token("TRACE_TEST_debug_memory");
        ctl::set_checking_level(1);
        host::support::set_debug_token("TRACE_TEST_routines", 1);
        host::support::set_debug_routine("kx_trace_test", true);
        ctl::clear_log();
    }
};

// Three nested routines, the inner one leaving early: each level two
// further in, each line at the indentation the routine found.
TEST_F(RoutineTrace, NestedLinesAtTheEntryIndentationAndAnExitOnEveryReturn) {
    DEBUG_indentation = 4;
    ctl::CaptureStreams cap;
    {
        kx::RoutineTrace outer(kSheet, "outer");
        {
            kx::RoutineTrace inner(kSheet, "inner");
            inner.line(12, "half way");
        }
        EXPECT_EQ(DEBUG_indentation, 6);
    }
    cap.stop();
    const std::vector<std::string> expected = {
        "    Entering outer: ", "      Entering inner: ", "      Line 12 in inner: half way",
        "      Leaving  inner: default exit", "    Leaving  outer: default exit",
    };
    EXPECT_EQ(ctl::log_lines(), expected);
    std::string out;
    for (const auto& l : expected) out += l + "\n";
    EXPECT_EQ(cap.out(), out);
    EXPECT_EQ(DEBUG_indentation, 4);
}

// At 99 the indentation still rises (to 101); at 101 it stays; both come back.
TEST_F(RoutineTrace, IndentationRisesOnlyBelowOneHundred) {
    for (const int start : {98, 99, 100, 101}) {
        DEBUG_indentation = start;
        {
            kx::RoutineTrace t(kSheet, "deep");
            EXPECT_EQ(DEBUG_indentation, start < 100 ? start + 2 : start) << start;
        }
        EXPECT_EQ(DEBUG_indentation, start) << start;
    }
}

TEST_F(RoutineTrace, OffBelowCheckingLevelOneOrWithoutTheToken) {
    ctl::set_checking_level(0);
    { kx::RoutineTrace t(kSheet, "quiet"); }
    ctl::set_checking_level(1);
    host::support::set_debug_token("TRACE_TEST_routines", 0);
    { kx::RoutineTrace t(kSheet, "quiet"); }
    EXPECT_TRUE(ctl::log_lines().empty());
    EXPECT_EQ(DEBUG_indentation, 0);
}

// The memory check names the routine and the blocks it left in use; a
// routine that frees what it took leaves no line.
TEST_F(RoutineTrace, MemoryCheckNotesBlocksLeftInUse) {
    host::support::set_debug_token("TRACE_TEST_routines", 0);
    host::support::set_debug_token("TRACE_TEST_debug_memory", 1);
    void* kept = nullptr;
    void* also = nullptr;
    {
        kx::RoutineTrace t(kSheet, "leaky");
        kept = SM_alloc(24);
        also = SM_alloc(8);
        SM_free(SM_alloc(100));
    }
    {
        kx::RoutineTrace t(kSheet, "tidy");
        SM_free(SM_alloc(40));
    }
    const auto log = ctl::log_lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "leaky: 2 blocks (32 bytes) more in use than on entry");
    SM_free(kept);
    SM_free(also);
}

// A memory check of a name of its own: the trace lines name the routine,
// the memory check its own name.
TEST_F(RoutineTrace, AMemoryCheckOfItsOwnName) {
    host::support::set_debug_token("TRACE_TEST_debug_memory", 1);
    void* kept = nullptr;
    {
        ctl::CaptureStreams cap;
        {
            kx::RoutineTrace t(kSheet, "convert", nullptr, "convert_internal");
            kept = SM_alloc(12);
        }
    }
    const auto log = ctl::log_lines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Entering convert: ");
    EXPECT_EQ(log[1], "convert_internal: 1 blocks (12 bytes) more in use than on entry");
    EXPECT_EQ(log[2], "Leaving  convert: default exit");
    SM_free(kept);
}

TEST_F(RoutineTrace, StatisticsFollowTheAllocator) {
    int before[SM_STATISTICS_WORDS], after[SM_STATISTICS_WORDS];
    SM_ask_statistics(before);
    void* p = SM_alloc_persistent(16);
    const int mark = SM_set_mark();
    SM_ask_statistics(after);
    EXPECT_EQ(after[0] - before[0], 1);
    EXPECT_EQ(after[2] - before[2], 16);
    EXPECT_EQ(after[3] - before[3], 1);
    EXPECT_EQ(after[4] - before[4], 1);
    EXPECT_EQ(after[5] - before[5], 0);
    EXPECT_EQ(after[6] - before[6], 1);
    SM_free_to_mark(mark);
    SM_free(p);
    SM_ask_statistics(after);
    EXPECT_EQ(after[1] - before[1], 1);
    EXPECT_EQ(after[4], before[4]);
}

}  // namespace

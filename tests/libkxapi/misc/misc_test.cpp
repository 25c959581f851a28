// Session utilities: host log, system information, timers, memory
// statistics, KLAM programs, the release, user libraries, environment
// variables, program name, customer defaults, application and manager state.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/preferences/customer_defaults.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/support/support.h"
#include "host/platform/system/klam.h"
#include "host/platform/system/loader.h"
#include "host/platform/system/system.h"
#include "kx_core.h"
#include "kx_misc.h"
#include "tests/libkxapi/core/fixture.h"

namespace {

namespace ctl = host::control;

// The session is not opened in SetUp: a test calls open() when it needs one, which leaves the
// others free to check what the calls answer before KX_initialize.
class Misc : public FreshProcess {
protected:
    void open() { ASSERT_EQ(KX_initialize(), 0); }
};

// ---- Host log ---------------------------------------------------------------

TEST_F(Misc, SyslogPrintsTheTextAsItStandsNeverAsAFormat) {
    // Used as a format, this text would make %s read and %n write through arguments that nobody
    // passed.
    const char* text = "100% done: %s %d %n";
    EXPECT_EQ(KX_print_syslog(text, 0), 0);
    EXPECT_EQ(KX_print_syslog(text, 1), 0);
    // A flag of 0 gives the bare text and a flag of 1 puts the caller's mark in front of it; the
    // percent signs come through unchanged in both.
    EXPECT_EQ(ctl::log_lines(), (std::vector<std::string>{text, std::string("kx_util 311: ") + text}));
}

TEST_F(Misc, SyslogOfNoTextCallsNothing) {
    EXPECT_EQ(KX_print_syslog(nullptr, 1), 0);
    // Counts cannot be negative, so a sum of zero means that neither call was made.
    EXPECT_EQ(ctl::call_count("ERROR_note") + ctl::call_count("ERROR_lprintf"), 0);
}

// ---- System information --------------------------------------------------------

TEST_F(Misc, SystemInfoIsFilledAndFreed) {
    ctl::set_program_name("cadhost");
    // Counted after the program name is set, so only the blocks of the information itself make the
    // difference below.
    const std::size_t start = ctl::live_blocks();
    KX_system_info_t info{};
    ASSERT_EQ(KX_ask_system_info(&info), 0);
    EXPECT_STREQ(info.program_name, "cadhost");
    ASSERT_NE(info.date_buf, nullptr);
    // The date changes with each run, so only its length is compared: 20 characters, 11 for the
    // date, a blank and 8 for the time.
    EXPECT_EQ(std::string(info.date_buf).size(), std::string("09-Dec-2026 23:55:51").size());
    for (const char* text : {info.user_name, info.node_name, info.machine_type, info.os_name, info.os_version})
        EXPECT_NE(text, nullptr);
    EXPECT_GT(info.physical_memory, 0);
    // One block for each of the seven texts checked above; the memory figure is a plain number and
    // needs none.
    EXPECT_EQ(ctl::live_blocks(), start + 7);
    EXPECT_EQ(KX_free_system_info(&info), 0);
    EXPECT_EQ(ctl::live_blocks(), start);
    // Freeing also clears the pointers, so the structure does not keep addresses of freed blocks.
    EXPECT_EQ(info.date_buf, nullptr);
    EXPECT_EQ(info.os_version, nullptr);
}

// ---- Timers ----------------------------------------------------------------------

TEST_F(Misc, TimerMeasuresElapsedAndProcessorTime) {
    KX_timer_t timer = 0;
    ASSERT_EQ(KX_begin_timer(&timer), 0);
    // Volatile keeps the compiler from dropping the loop, whose result nobody uses.
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i) sink = sink + i * 0.5;
    // Starts at -1, so the checks for zero or more fail if the call leaves a value unwritten. Zero
    // itself is allowed, because the loop may be shorter than a tick of the clock.
    KX_timer_values_t values{-1, -1};
    ASSERT_EQ(KX_end_timer(timer, &values), 0);
    EXPECT_GE(values.real_time, 0.0);
    EXPECT_GE(values.cpu_time, 0.0);
    EXPECT_EQ(ctl::calls("CLOCK_create_timer").at(0).arg[0], 1);
    EXPECT_EQ(ctl::calls("CLOCK_read_timer").at(0).arg[1], 2);
}

TEST_F(Misc, UnknownTimerIsAStatusNotTheEndOfTheProgram) {
    KX_timer_values_t values{};
    // No timer has been begun in this test, so the handle is unknown; the host's own code comes
    // back as the status.
    EXPECT_EQ(KX_end_timer(999, &values), HOST_ERR_BAD_HANDLE);
    // A refused argument is told by its position: 1105004 for the first, 1105005 for the second,
    // 1105006 for the third. The same rule holds for the library calls further down.
    EXPECT_EQ(KX_end_timer(1, nullptr), 1105005);
    EXPECT_EQ(KX_begin_timer(nullptr), 1105004);
}

// ---- Memory statistics -------------------------------------------------------------

class MemoryStats : public Misc {
protected:
    // A pool's reader may refer to variables of the test that registered it, so it must not stay
    // registered after that test. TearDown runs even when an ASSERT has ended the test early.
    void TearDown() override {
        host::bsm::unregister_pool("Fermalith");
        Misc::TearDown();
    }
};

TEST_F(MemoryStats, ReadingAndGrowthIncludingTheKernelPool) {
    long long kernel_bytes = 1000;
    // The reader takes kernel_bytes by reference, so a new value assigned below is what the next
    // reading finds.
    host::bsm::register_pool("Fermalith", [&](host::bsm::PoolFigures& f) {
        f = {kernel_bytes, kernel_bytes, 7};
        return true;
    });
    KX_bsm_stats_t stats{};
    ASSERT_EQ(KX_init_bsm_stats(&stats), 0);
    EXPECT_EQ(stats.kernel_bytes, 1000);
    EXPECT_EQ(stats.kernel_blocks, 7);
    // Allocated between the two readings and held until after the second, so that it counts as
    // growth.
    void* block = SM_alloc(4096);
    kernel_bytes = 1500;
    ASSERT_EQ(KX_get_memory_usage(&stats), 0);
    // At least, not exactly: the allocator may count more than the bytes asked for.
    EXPECT_GE(stats.bytes, 4096);
    // Bytes are given as growth since the first reading, 1500 - 1000 = 500. The block count below
    // is not: it is 7 both times, where a difference would be 0.
    EXPECT_EQ(stats.kernel_bytes, 500);
    EXPECT_EQ(stats.kernel_blocks, 7);
    EXPECT_GE(stats.blocks, 1);
    SM_free(block);
}

TEST_F(MemoryStats, KernelFiguresAreZeroWithoutAReadablePool) {
    KX_bsm_stats_t stats{};
    ASSERT_EQ(KX_init_bsm_stats(&stats), 0);  // no pool of that name
    EXPECT_EQ(stats.kernel_bytes, 0);
    EXPECT_EQ(stats.kernel_blocks, 0);
    // This pool has figures other than zero, so the zeros below can only come from the unreadable
    // status, not from a missing or empty pool.
    host::bsm::register_pool("Fermalith", [](host::bsm::PoolFigures& f) {
        f = {9, 9, 9};
        return true;
    });
    ctl::return_status("BSM_ask_pool_statistics", BSM_POOL_UNREADABLE);
    ASSERT_EQ(KX_init_bsm_stats(&stats), 0);
    EXPECT_EQ(stats.kernel_bytes, 0);
    EXPECT_EQ(stats.kernel_blocks, 0);
}

// ---- KLAM programs ---------------------------------------------------------------------

TEST_F(Misc, KlamProgramsAndTheirStatuses) {
    // Called before open(): without a session the answer is 1105000, whatever the program's name.
    EXPECT_EQ(KX_call_klam("any", 0, nullptr), 1105000);
    open();
    int seen_count = -1;
    void** seen_args = nullptr;
    int nested = -1;
    host::klam::define_program("count_args", [&](int count, void** args) {
        seen_count = count;
        seen_args = args;
        return 0;
    });
    host::klam::define_program("fails", [](int, void**) { return 3; });
    // Calls a second program while it is itself running, and keeps that call's status for the
    // check below.
    host::klam::define_program("calls_klam", [&](int, void**) {
        nested = KX_call_klam("count_args", 0, nullptr);
        return 0;
    });
    // The return type has to be written out: the body has no return statement, so it would
    // otherwise be deduced as void.
    host::klam::define_program("raises", [](int, void**) -> int { ERROR_raise("klam", 1, 875200, "program error"); });
    int value = 5;
    void* args[1] = {&value};
    EXPECT_EQ(KX_call_klam("count_args", 1, args), 0);
    EXPECT_EQ(seen_count, 1);
    // The same address, so the program gets the caller's own array and not a copy of it.
    EXPECT_EQ(seen_args, args);
    // The program's own answer of 3 is not passed on: a program that fails and one that does not
    // exist give the same status.
    EXPECT_EQ(KX_call_klam("fails", 0, nullptr), 875131);
    EXPECT_EQ(KX_call_klam("no_such_program", 0, nullptr), 875131);
    EXPECT_EQ(KX_call_klam("calls_klam", 0, nullptr), 0);
    // The inner call is refused while the outer program runs, yet the outer one still ends with 0,
    // since it does not return the inner status.
    EXPECT_EQ(nested, 875129);
    // A raised error, unlike a returned one, keeps its own code.
    EXPECT_EQ(KX_call_klam("raises", 0, nullptr), 875200);
    // Checked after the program that left through an error instead of a return. Were the running
    // mark still set, later calls would be refused like the nested one above.
    EXPECT_EQ(inklam_(), 0) << "a failed program no longer runs";
    EXPECT_EQ(ctl::frame_depth(), 0);
}

// ---- Release ------------------------------------------------------------------------------

TEST_F(Misc, ReleaseTextOfTheCurrentRevision) {
    open();
    // The text is looked up by revision, so both lines must use the same number.
    host::sys::set_revision(19);
    host::sys::set_release_text(19, "V19.0.1");
    char* release = nullptr;
    ASSERT_EQ(KX_get_release(&release), 0);
    EXPECT_STREQ(release, "V19.0.1");
    // The text belongs to the caller, who frees it.
    KX_free(release);
}

TEST_F(Misc, ReleaseFailureLeavesNoText) {
    open();
    const std::size_t start = ctl::live_blocks();
    host::sys::set_revision(77);  // no release text
    // Points at itself, an address that is certainly not null, so the null found after the failed
    // call was written by the call.
    char* release = reinterpret_cast<char*>(&release);
    EXPECT_EQ(KX_get_release(&release), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(release, nullptr);
    EXPECT_EQ(ctl::live_blocks(), start);
    EXPECT_EQ(KX_get_release(nullptr), 1105004);
}

// ---- User libraries -------------------------------------------------------------------------

TEST_F(Misc, LoadsAUserLibraryAndCallsItsFunction) {
    open();
    KX_loaded_function_t f = nullptr;
    ASSERT_EQ(KX_load_library(KX_TEST_USER_LIBRARY, "user_library_scale", &f), 0);
    ASSERT_NE(f, nullptr);
    // The library call gives a general function pointer, which must be cast back to the function's
    // real type before it is called; 6 times 7 gives 42.
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(f)(6, 7), 42);
    EXPECT_EQ(host::loader::loads(KX_TEST_USER_LIBRARY), 1);
    EXPECT_EQ(KX_unload_library(KX_TEST_USER_LIBRARY), 0);
    EXPECT_EQ(host::loader::loads(KX_TEST_USER_LIBRARY), 0);
}

TEST_F(Misc, LoadFailuresAndArguments) {
    open();
    const std::string too_long(300, 'x');
    // Each row has one thing wrong. Bad arguments answer by position, 1105004 to 1105006; the
    // first two rows get as far as the loader and answer 1105019 for a missing library and 1105020
    // for a missing symbol.
    struct Case {
        const char* library;
        const char* symbol;
        bool output;
        int status;
    } cases[] = {
        {"/no/such/library.so", "f", true, 1105019},
        {KX_TEST_USER_LIBRARY, "no_such_symbol", true, 1105020},
        {nullptr, "f", true, 1105004},
        {"", "f", true, 1105004},
        {KX_TEST_USER_LIBRARY, nullptr, true, 1105005},
        {KX_TEST_USER_LIBRARY, "", true, 1105005},
        {KX_TEST_USER_LIBRARY, "f", false, 1105006},
        {too_long.c_str(), "f", true, 1105004},
    };
    for (const Case& c : cases) {
        // Starts as something other than null, so that a null found afterwards must have been
        // stored by the call.
        KX_loaded_function_t f = reinterpret_cast<KX_loaded_function_t>(&f);
        EXPECT_EQ(KX_load_library(c.library, c.symbol, c.output ? &f : nullptr), c.status)
            << (c.library ? c.library : "null") << " " << (c.symbol ? c.symbol : "null");
        if (c.output && c.status == 1105020) {
            EXPECT_EQ(f, nullptr) << "the loader's answer is stored";
        }
    }
    // Of the eight rows only the first two reach the loader; the six with bad arguments are
    // refused before it.
    EXPECT_EQ(ctl::call_count("ldr_load"), 2);
    KX_unload_library(KX_TEST_USER_LIBRARY);  // the load that found no symbol
    EXPECT_EQ(host::loader::loads(KX_TEST_USER_LIBRARY), 0);
}

TEST_F(Misc, LoaderAnswersAndNameServiceFailure) {
    open();
    // The loader's answers 1 to 4 become 1105019 to 1105022, that is 1105018 plus the answer; an
    // answer outside that range, such as -9, falls to 1105022.
    const std::pair<int, int> answers[] = {{0, 0},       {1, 1105019}, {2, 1105020},
                                           {3, 1105021}, {4, 1105022}, {-9, 1105022}};
    for (auto [answer, status] : answers) {
        ctl::return_status("ldr_load", answer);
        KX_loaded_function_t f = nullptr;
        EXPECT_EQ(KX_load_library("lib.so", "f", &f), status) << answer;
    }
    ctl::clear_scripts();
    // A failure of this call is handed back unchanged, both by the load and by the unload.
    ctl::return_status("fm1821_", -4);
    KX_loaded_function_t f = nullptr;
    EXPECT_EQ(KX_load_library("lib.so", "f", &f), -4);
    EXPECT_EQ(KX_unload_library("lib.so"), -4);
    // The six are the rounds of the loop above. Neither later call added to them, so the failure
    // stops the work before the loader is reached.
    EXPECT_EQ(ctl::call_count("ldr_load") + ctl::call_count("ldr_unload"), 6);
    EXPECT_EQ(KX_unload_library(""), 1105004);
}

// open() is left out and the arguments are otherwise good, so the missing session is the one
// reason for each refusal.
TEST_F(Misc, BeforeInitialize) {
    KX_loaded_function_t f = nullptr;
    EXPECT_EQ(KX_load_library(KX_TEST_USER_LIBRARY, "user_library_scale", &f), 1105000);
    EXPECT_EQ(KX_unload_library(KX_TEST_USER_LIBRARY), 1105000);
    char* value = nullptr;
    EXPECT_EQ(KX_get_customer_default("x", 0, &value), 1105000);
    int app = 0;
    EXPECT_EQ(KX_ask_application_module(&app), 1105000);
    logical active = 0;
    EXPECT_EQ(KX_is_jqmanager_active(&active), 1105000);
    char* release = nullptr;
    EXPECT_EQ(KX_get_release(&release), 1105000);
}

// ---- Environment, program name, defaults, application ------------------------------------------

TEST_F(Misc, VariablesWithoutASession) {
    // No open() here: the variable calls work without a session.
    EXPECT_EQ(KX_set_variable("KX_MISC_TEST_VAR", "value"), 0);
    const char* value = nullptr;
    EXPECT_EQ(KX_translate_variable("KX_MISC_TEST_VAR", &value), 0);
    // The text is not freed, unlike the values from KX_get_customer_default and KX_get_release.
    EXPECT_STREQ(value, "value");
    // An undefined variable is not an error: the status is 0 and the value null. The pointer still
    // held the earlier text, so the call must have cleared it.
    EXPECT_EQ(KX_translate_variable("KX_MISC_TEST_UNDEFINED", &value), 0);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(KX_set_variable("", "v"), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_translate_variable(nullptr, &value), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(Misc, ProgramNameByEnvironmentKind) {
    open();  // the user program's kind
    int flag = -1;
    kx3192_(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(KX_MISC_set_program_name("mine"), 0);
    EXPECT_STREQ(MACH_ask_program_name(), "mine");
    // From here the same call takes another way: under this kind the name goes to the session, and
    // the program name set before stays "mine".
    ctl::set_env_kind(3);
    kx3192_(&flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KX_MISC_set_program_name("session"), 0);
    EXPECT_EQ(host::sys::session_program_name(), "session");
    EXPECT_STREQ(MACH_ask_program_name(), "mine");
}

TEST_F(Misc, CustomerDefaults) {
    open();
    // Here the module comes before the name; KX_get_customer_default takes them the other way
    // round.
    host::preferences::set_customer_default(4, "Drafting_Font", "blockfont");
    char* value = nullptr;
    EXPECT_EQ(KX_get_customer_default("Drafting_Font", 4, &value), 0);
    EXPECT_STREQ(value, "blockfont");
    KX_free(value);
    value = reinterpret_cast<char*>(&value);
    // The name is known, but only for module 4. Status 1 means that there is no such default, and
    // the value is set to null.
    EXPECT_EQ(KX_get_customer_default("Drafting_Font", 5, &value), 1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(KX_get_customer_default("Unknown", 4, &value), 1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(ctl::calls("cdUIgetDefault").at(0).arg[0], 9);
}

TEST_F(Misc, ApplicationAndManagerState) {
    open();
    host::sys::set_current_application(17);
    int app = 0;
    EXPECT_EQ(KX_ask_application_module(&app), 0);
    EXPECT_EQ(app, 17);
    // Neither expected answer can be left over from this starting value when 0 is checked first
    // and 1 second.
    logical active = 7;
    EXPECT_EQ(KX_is_jqmanager_active(&active), 0);
    EXPECT_EQ(active, 0);
    host::support::set_jqmanager_active(true);
    EXPECT_EQ(KX_is_jqmanager_active(&active), 0);
    EXPECT_EQ(active, 1);
}

// ---- The customer-defaults file ------------------------------------------------------------

class DefaultsFile : public Misc {
protected:
    // The directory carries the process id, so test processes running side by side do not share
    // files. The variables are cleared before any test body runs, or the settings of the machine
    // could decide which file is read.
    void SetUp() override {
        Misc::SetUp();
        dir = std::filesystem::temp_directory_path() / ("kx_defaults_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        if (const char* home = std::getenv("HOME")) saved_home = home;
        clear_variables();
    }
    // Undoes the changes to the environment before the base class tears down, so that later tests
    // in the process do not see them.
    void TearDown() override {
        clear_variables();
        if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
        std::filesystem::remove_all(dir);
        Misc::TearDown();
    }
    static void clear_variables() {
        ::unsetenv("KX_CUSTOMER_DEFAULTS");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Makes the missing directories, writes the text with its line ends unchanged and returns the
    // path. The stream is a temporary, so the file is closed before the path is handed back.
    std::string write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    // The default's value, or "(none)" when the host has none.
    static std::string ask(const char* name, int module) {
        char* value = nullptr;
        const int st = KX_get_customer_default(name, module, &value);
        // "(none)" is kept apart from an empty value, which comes back as "", and from other
        // failures, which show their status number.
        if (st == 1 && value == nullptr) return "(none)";
        std::string out = st == 0 && value ? value : "(status " + std::to_string(st) + ")";
        KX_free(value);
        return out;
    }
    std::filesystem::path dir;
    std::optional<std::string> saved_home;
};

TEST_F(DefaultsFile, TheNamedFileGivesEachModuleItsOwnValues) {
    // The text covers the format's edge cases: blank and comment lines, a tab and extra blanks
    // around the parts, an empty value, a second equals sign and a repeated name.
    const std::string file = write(dir / "site.def",
                                   "# site defaults\n"
                                   "\n"
                                   "4 Drafting_Font = blockfont\n"
                                   "  7\tDrafting_Font=  thin  font  \n"
                                   "4 Empty_Value =\n"
                                   "12 Margin = 2.5 = two and a half\n"
                                   "4 Drafting_Font = kanji\n"
                                   "   # indented comment\n");
    ::setenv("KX_CUSTOMER_DEFAULTS", file.c_str(), 1);
    // The variable has to be set before the defaults are first read, because the file is not read
    // a second time.
    open();
    EXPECT_EQ(ask("Drafting_Font", 4), "kanji");  // the later line wins
    // Blanks around the value are dropped, the two inside it are kept.
    EXPECT_EQ(ask("Drafting_Font", 7), "thin  font");
    EXPECT_EQ(ask("Drafting_Font", 5), "(none)");
    EXPECT_EQ(ask("drafting_font", 4), "(none)");  // names are compared as written
    EXPECT_EQ(ask("Empty_Value", 4), "");
    // Only the first equals sign divides name and value; the second is part of the value.
    EXPECT_EQ(ask("Margin", 12), "2.5 = two and a half");
    // Read once: a change of the file is not seen until the host starts again.
    write(dir / "site.def", "4 Drafting_Font = other\n");
    EXPECT_EQ(ask("Drafting_Font", 4), "kanji");
    // A default set by the session stands over the file's.
    host::preferences::set_customer_default(7, "Drafting_Font", "set");
    EXPECT_EQ(ask("Drafting_Font", 7), "set");
}

TEST_F(DefaultsFile, WithoutTheVariableTheUsersConfigurationIsRead) {
    // The two files give different values for the same default, so the answer shows which one was
    // read.
    write(dir / "xdg" / "kx" / "customer_defaults", "3 Units = mm\n");
    write(dir / "home" / ".config" / "kx" / "customer_defaults", "3 Units = inch\n");
    ::setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(host::preferences::customer_defaults_file(), (dir / "home" / ".config" / "kx" / "customer_defaults").string());
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    // XDG_CONFIG_HOME goes before HOME. The path is worked out at each call, so asking for it
    // earlier has not fixed the choice.
    EXPECT_EQ(host::preferences::customer_defaults_file(), (dir / "xdg" / "kx" / "customer_defaults").string());
    open();
    EXPECT_EQ(ask("Units", 3), "mm");
}

TEST_F(DefaultsFile, NoFileMeansNoDefaults) {
    ::setenv("KX_CUSTOMER_DEFAULTS", (dir / "missing.def").c_str(), 1);
    open();
    EXPECT_EQ(ask("Units", 3), "(none)");
    // A file that does not exist is passed over in silence, unlike a malformed one, which is noted
    // on the log.
    EXPECT_TRUE(ctl::log_lines().empty());
}

TEST_F(DefaultsFile, AMalformedFileGivesNoDefaultsAndIsNamedOnTheLog) {
    struct Case {
        const char* what;
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"no equals sign", "3 Units = mm\n3 Units mm\n", 2},
        {"no module", "# c\nUnits = mm\n", 2},
        {"a module that is no number", "x3 Units = mm\n", 1},
        {"a negative module", "-3 Units = mm\n", 1},
        {"a module of ten digits", "1234567890 Units = mm\n", 1},
        {"no name", "3 = mm\n", 1},
        {"no blank after the module", "3Units = mm\n", 1},
        {"a name with a blank", "\n\n3 Unit s = mm\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::preferences::parse_customer_defaults(c.text).bad_line, c.line);
        // Holds for the first case too, where a good line stands before the bad one: one bad line
        // empties the whole result.
        EXPECT_TRUE(host::preferences::parse_customer_defaults(c.text).values.empty());
    }
    // The largest module the format takes: nine digits.
    const auto largest = host::preferences::parse_customer_defaults("999999999 Units = mm\n");
    // Zero stands for no bad line, which is possible because lines are counted from 1.
    EXPECT_EQ(largest.bad_line, 0);
    EXPECT_EQ(largest.values.at({999999999, "Units"}), "mm");

    // The second line lacks its equals sign.
    const std::string file = write(dir / "broken.def", "3 Units = mm\n4 Font blockfont\n");
    ::setenv("KX_CUSTOMER_DEFAULTS", file.c_str(), 1);
    open();
    EXPECT_EQ(ask("Units", 3), "(none)");  // the good line before is not kept either
    EXPECT_EQ(ask("Font", 4), "(none)");
    // Taken after both questions, so a file read again for the second one would have left a second
    // entry.
    const std::vector<std::string> log = ctl::log_lines();
    ASSERT_EQ(log.size(), 1u);  // noted once: the file is read once
    EXPECT_NE(log[0].find(file + " line 2"), std::string::npos) << log[0];
}

}  // namespace

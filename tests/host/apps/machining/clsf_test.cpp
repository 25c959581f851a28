// Cutter-location source files: the reader's statements, refusals and
// limits as a table, what each statement reads into, and the import into
// operations with its log record and log.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam_clsf.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_clsf_test {

namespace cl = host::cam::clsf;

// The text of one path around `body`.
std::string in_path(const std::string& body) { return "TOOL PATH/P1,TOOL,T1\nGOTO/1,2,3\n" + body + "END-OF-PATH\n"; }

// One row of the reader's table: a text and what reading it must give. An empty reason is found in
// every string, so rows without refusals can leave it so.
struct ReaderCase {
    const char* what;
    std::string text;
    int paths;
    int items;                // statements kept, all paths
    std::vector<int> refused;  // refused line numbers, in order
    const char* reason;       // a part of the first refusal's reason
};

const std::vector<ReaderCase>& reader_cases() {
    // Several rows stand on both sides of a limit. The long lines are 9 + 1015 + 1 = 1025
    // characters, refused, and 1024, kept. Names of 31 characters are refused and of 30 taken. For
    // a tool of diameter 10 a corner radius of 5 passes and 5.0001 does not. The circles around
    // 1,7,3 with radius 5 pass through the starting point 1,2,3, so those rows fail only for the
    // reason they name.
    static const std::vector<ReaderCase> cases = {
        {"every statement", in_path("TLDATA/MILL,10.0,2.5,50.0,0.0,0.0\nSPINDL/RPM,3000,CCLW\nCOOLNT/MIST\n"
                                    "FEDRAT/MMPM,250.0\nRAPID\nGOTO/4,5,6,0,0,2\nCIRCLE/4,0,6,0,0,1,5\nGOTO/-1,0,6\n"
                                    "SPINDL/OFF\nCOOLNT/OFF\n"),
         1, 8, {}, ""},
        {"comments, blanks, case and CR", "$$ head\r\n\r\n  tool path / P1 $$ note\r\ngoto/ 1 , 2 , 3\r\nend-of-path\r\n", 1, 1,
         {}, ""},
        {"a bad number", in_path("GOTO/1,2x,3\nGOTO/4,5,6\n"), 1, 2, {3}, "bad number '2x' (argument 2)"},
        {"no infinity", in_path("GOTO/inf,0,0\n"), 1, 1, {3}, "bad number"},
        {"a number past the limit", in_path("GOTO/1e9,0,0\nGOTO/1.0000001e9,0,0\n"), 1, 2, {4}, "bad number"},
        {"an unknown word", in_path("PLUNGE/1\n"), 1, 1, {3}, "unknown statement 'PLUNGE'"},
        {"too many numbers", in_path("GOTO/1,2,3,4\n"), 1, 1, {3}, "GOTO takes 3 or 6 numbers"},
        {"a zero tool axis", in_path("GOTO/1,2,3,0,0,0\n"), 1, 1, {3}, "no direction"},
        {"outside a path", "GOTO/1,2,3\nTOOL PATH/P1\nEND-OF-PATH\nCOOLNT/ON\n", 1, 0, {1, 4}, "GOTO outside a tool path"},
        {"a path without end", "TOOL PATH/P1\nGOTO/1,2,3\nTOOL PATH/P2\nGOTO/4,5,6\n", 2, 2, {1, 3},
         "the path P1 has no END-OF-PATH"},
        {"a bad name", "TOOL PATH/P 1\nTOOL PATH/ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\n", 0, 0, {1, 2}, "bad operation name"},
        {"a refused header ends the path", "TOOL PATH/P1\nGOTO/1,2,3\nTOOL PATH/P 2\nGOTO/4,5,6\nEND-OF-PATH\n", 1, 1,
         {1, 3, 4, 5}, "the path P1 has no END-OF-PATH"},
        {"a 30-character name", "TOOL PATH/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\nEND-OF-PATH\n", 1, 0, {}, ""},
        {"corner radius past half", in_path("TLDATA/MILL,10,5.0001\nTLDATA/MILL,10,5\n"), 1, 2, {3}, "corner radius"},
        {"a lathe tool", in_path("TLDATA/TURN,10\n"), 1, 1, {3}, "is not MILL"},
        {"per revolution without spindle", in_path("FEDRAT/MMPR,0.1\n"), 1, 1, {3}, "without a spindle speed"},
        {"a feed of 0", in_path("FEDRAT/0\n"), 1, 1, {3}, "above 0"},
        {"a circle off the tool", in_path("CIRCLE/10,0,3,0,0,1,5\n"), 1, 1, {3}, "the tool is not on the circle"},
        // The refused GOTO leaves the CIRCLE waiting: it is refused at the
        // path's end (the refusals are listed by line).
        {"a goto off its circle", in_path("CIRCLE/1,7,3,0,0,1,5\nGOTO/6.01,7,3\n"), 1, 1, {3, 4},
         "CIRCLE without a GOTO"},
        {"a circle without goto", in_path("CIRCLE/1,7,3,0,0,1,5\n"), 1, 1, {3}, "CIRCLE without a GOTO"},
        {"rapid while a circle waits", in_path("CIRCLE/1,7,3,0,0,1,5\nRAPID\nGOTO/6,7,3\n"), 1, 2, {4},
         "RAPID while a CIRCLE"},
        {"a circle first", "TOOL PATH/P1\nCIRCLE/0,0,0,0,0,1,5\nEND-OF-PATH\n", 1, 0, {2}, "before the first motion"},
        {"a long line", in_path("GOTO/1,2," + std::string(1015, '0') + "3\nGOTO/1,2," + std::string(1014, '0') + "3\n"), 1,
         2, {3}, "longer than 1024"},
        {"end without path", "END-OF-PATH\n", 0, 0, {1}, "outside a tool path"},
        {"a coolant of none", in_path("COOLNT/SPRAY\n"), 1, 1, {3}, "coolant mode 'SPRAY'"},
    };
    return cases;
}

TEST(ClsfReader, StatementsRefusalsAndLimits) {
    for (const ReaderCase& c : reader_cases()) {
        cl::Reading r;
        // Refused lines do not make the reading fail: it answers 0 and lists them in r.refusals.
        ASSERT_EQ(cl::read_text(c.text, r), 0) << c.what;
        EXPECT_EQ(static_cast<int>(r.paths.size()), c.paths) << c.what;
        int items = 0;
        // Counts over all paths, including those refused for lacking an END-OF-PATH, which keep
        // the items they have read.
        for (const cl::Path& p : r.paths) items += static_cast<int>(p.items.size());
        EXPECT_EQ(items, c.items) << c.what;
        std::vector<int> lines;
        for (const cl::Refusal& f : r.refusals) lines.push_back(f.line);
        // Compares the line numbers in order too. A refusal found only at the path's end, such as
        // a CIRCLE still waiting, must stand at its own line and not behind later ones.
        EXPECT_EQ(lines, c.refused) << c.what;
        EXPECT_EQ(r.refused, static_cast<long>(c.refused.size())) << c.what;
        if (!r.refusals.empty()) EXPECT_NE(r.refusals[0].reason.find(c.reason), std::string::npos) << c.what << ": " << r.refusals[0].reason;
    }
}

TEST(ClsfReader, StatementsReadIntoTheirItems) {
    cl::Reading r;
    ASSERT_EQ(cl::read_text(reader_cases()[0].text, r), 0);
    ASSERT_EQ(r.paths.size(), 1u);
    const cl::Path& p = r.paths[0];
    EXPECT_EQ(p.name, "P1");
    EXPECT_EQ(p.tool, "T1");
    EXPECT_TRUE(p.ended);
    // The header's GOTO and seven more. FEDRAT, RAPID and CIRCLE make no item of their own; they
    // shape the motion that follows.
    ASSERT_EQ(p.items.size(), 8u);
    // Item 0 is the GOTO that in_path puts before the body, so the body's first statement is item
    // 1.
    EXPECT_EQ(p.items[1].kind, cl::ItemKind::ToolData);
    EXPECT_DOUBLE_EQ(p.items[1].tool[1], 2.5);
    EXPECT_DOUBLE_EQ(p.items[1].tool[2], 50.0);
    EXPECT_EQ(p.items[2].kind, cl::ItemKind::Spindle);
    EXPECT_DOUBLE_EQ(p.items[2].rpm, 3000);
    // CCLW reads as 1. A spindle statement without a direction gives 0, as the test of the feed
    // per revolution shows.
    EXPECT_EQ(p.items[2].direction, 1);
    EXPECT_EQ(p.items[3].coolant, 1);
    // RAPID, then a GOTO with its axis normalised.
    const cl::Item& rapid = p.items[4];
    EXPECT_TRUE(rapid.rapid);
    // A rapid motion carries feed 0, but the 250 set before it is not lost: the arc after it has
    // it again.
    EXPECT_DOUBLE_EQ(rapid.feed, 0);
    EXPECT_DOUBLE_EQ(rapid.axis[2], 1.0);
    // The arc keeps the feed and the axis of the motion before.
    const cl::Item& arc = p.items[5];
    EXPECT_TRUE(arc.arc);
    EXPECT_FALSE(arc.rapid);
    EXPECT_DOUBLE_EQ(arc.feed, 250.0);
    EXPECT_DOUBLE_EQ(arc.radius, 5);
    EXPECT_DOUBLE_EQ(arc.centre[0], 4);
    EXPECT_DOUBLE_EQ(arc.point[0], -1);
    // The arc bears the line of the GOTO that ends it, 10, and not that of its CIRCLE, 9.
    EXPECT_EQ(arc.line, 10);
    EXPECT_EQ(p.items[6].kind, cl::ItemKind::SpindleOff);
    EXPECT_EQ(p.items[7].kind, cl::ItemKind::CoolantOff);
}

// A refused line changes nothing: the GOTO off the circle leaves the
// CIRCLE to the next GOTO, which becomes the arc.
TEST(ClsfReader, ARefusedGotoLeavesItsCircleWaiting) {
    cl::Reading r;
    // From the centre 1,7 the point 6.01,7 is 5.01 away, off the radius of 5, while 6,7 lies on
    // the circle.
    ASSERT_EQ(cl::read_text(in_path("CIRCLE/1,7,3,0,0,1,5\nGOTO/6.01,7,3\nGOTO/6,7,3\n"), r), 0);
    ASSERT_EQ(r.refusals.size(), 1u);
    EXPECT_EQ(r.refusals[0].line, 4);
    EXPECT_NE(r.refusals[0].reason.find("not on the circle of line 3"), std::string::npos) << r.refusals[0].reason;
    // The GOTO of in_path and the arc; the refused line adds nothing.
    ASSERT_EQ(r.paths[0].items.size(), 2u);
    EXPECT_TRUE(r.paths[0].items[1].arc);
    EXPECT_DOUBLE_EQ(r.paths[0].items[1].point[0], 6);
}

TEST(ClsfReader, FeedPerRevolutionTakesTheSpindleSpeed) {
    cl::Reading r;
    ASSERT_EQ(cl::read_text(in_path("SPINDL/RPM,1250\nFEDRAT/MMPR,0.12\nGOTO/7,8,9\n"), r), 0);
    // 1250 revolutions a minute times 0.12 mm per revolution gives 150 mm a minute. The spindle
    // speed must come first, since the feed is worked out from it.
    EXPECT_DOUBLE_EQ(r.paths[0].items.back().feed, 150.0);
    EXPECT_EQ(r.paths[0].items[1].direction, 0);
}

TEST(ClsfReader, TextsThatAreNoClsfAndTheListOfRefusals) {
    cl::Reading r;
    // The length is given because a string made from the bare literal would end at the zero byte
    // inside it, and the text would pass as a clean one.
    EXPECT_EQ(cl::read_text(std::string("TOOL PATH/P1\n\0GOTO/1,2,3\n", 26), r), CLSF_ERR_NOT_TEXT);
    // One zero byte refuses the whole text, so even the path header before it leaves no path.
    EXPECT_TRUE(r.paths.empty());
    // More refused lines than listed: all counted, the first listed.
    std::string many;
    for (int i = 0; i < CLSF_MAX_REFUSALS + 7; ++i) many += "WHAT\n";
    // The same Reading is used again. The exact counts below hold only because each reading starts
    // afresh and adds nothing to the last one's results.
    ASSERT_EQ(cl::read_text(many, r), 0);
    EXPECT_EQ(r.refused, CLSF_MAX_REFUSALS + 7);
    EXPECT_EQ(r.refusals.size(), static_cast<std::size_t>(CLSF_MAX_REFUSALS));
    EXPECT_EQ(r.lines, CLSF_MAX_REFUSALS + 7);
    // The path past the most: refused with its lines.
    std::string paths;
    // The bound is inclusive, so this makes one path more than the limit.
    for (int i = 0; i <= CLSF_MAX_PATHS; ++i) paths += "TOOL PATH/P" + std::to_string(i) + "\nEND-OF-PATH\n";
    ASSERT_EQ(cl::read_text(paths, r), 0);
    EXPECT_EQ(r.paths.size(), static_cast<std::size_t>(CLSF_MAX_PATHS));
    ASSERT_EQ(r.refusals.size(), 2u);
    EXPECT_EQ(r.refusals[0].line, 2 * CLSF_MAX_PATHS + 1);
    EXPECT_NE(r.refusals[0].reason.find("more than 1000 paths"), std::string::npos);
}

// ---- The import -------------------------------------------------------------------

class ClsfImport : public CamTest {
protected:
    // Sets up in the order of need: the session, then the pool, then the log record that is
    // allocated from it. The record is cleared before CLSF_log_bind ties it to the pool.
    void SetUp() override {
        CamTest::SetUp();
        init();
        pool_ = CMEM_private_create_pool(8, "CLSF to path conversion ", __LINE__, "clsf_test");
        // 52 bytes are 13 words of 32 bits, indexes 0 to 12, of which the tests read 12 as the
        // mark that the log has been written.
        log_ = static_cast<std::uint32_t*>(CMEM_private_pool_alloc(pool_, 52, __LINE__, "clsf_test"));
        std::memset(log_, 0, 52);
        CLSF_log_bind(log_, pool_);
    }
    // Undoes SetUp backwards: the record lies in the pool's memory, so it has to be released
    // before the pool is deleted.
    void TearDown() override {
        CLSF_log_release(log_);
        CMEM_private_delete_pool(pool_);
        CamTest::TearDown();
    }
    // A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
    // comparison of its text.
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void* pool_ = nullptr;
    std::uint32_t* log_ = nullptr;
};

TEST_F(ClsfImport, PathsBecomeOperationsOfTheGroupWithTheirEvents) {
    void* prog = make_object_of("mill_planar", "PROGRAM", cls().nctask, "PROG_A");
    void* setup = ptr(SETUP_ask_current_setup());
    // The group has to hang below the root of the program view before the import can be expected
    // to find it there by name.
    ASSERT_EQ(PARAM_place(prog, SETUP_ask_root(setup, CAM_VIEW_PROGRAM), 2, nullptr), 1);
    // A name taken already: the second path gets a default name.
    make_object_of("mill_planar", "PLANAR_MILL", cls().opr, "ROUGH");
    const std::string file = write_file("a.cls",
                                        "TOOL PATH/FACE,TOOL,EM10\nTLDATA/MILL,10,1.5,40,7,118\nSPINDL/RPM,2400\nRAPID\n"
                                        "GOTO/12.5,-3.25,20,0,3,4\nFEDRAT/180\nGOTO/12.5,-3.25,2\nCIRCLE/7.5,-3.25,2,0,0,-1,5\n"
                                        "GOTO/7.5,-8.25,2\nEND-OF-PATH\nTOOL PATH/ROUGH\nGOTO/1,2.5.0,3\nGOTO/4.75,5,6\n"
                                        "END-OF-PATH\n");
    // The group is named "prog_a" although it was created as PROG_A: the case of the letters does
    // not matter.
    ASSERT_EQ(raised([&] { CLSF_import(file.c_str(), "prog_a", log_); }), 0);
    EXPECT_EQ(log_[1], 1u);
    EXPECT_EQ(log_[2], 2u);
    // Three motions of FACE and the one that ROUGH keeps; the refused GOTO is not among them.
    EXPECT_EQ(log_[3], 4u);  // motions
    EXPECT_EQ(log_[4], 1u);  // arcs
    EXPECT_EQ(log_[5], 2u);  // tool change, spindle
    // Lines read, followed by the lines refused.
    EXPECT_EQ(log_[6], 14u);
    EXPECT_EQ(log_[7], 1u);
    EXPECT_EQ(log_[9], OM_ask_object_tag(prog));
    // The record gives the tag of the group, and from index 10 the operation made from the first
    // path, through which the checks below reach it.
    EXPECT_EQ(log_[12], 0u);
    const unsigned int face = log_[10];
    void* f = ptr(face);
    char name[CAM_OPER_NAME_SIZE] = "";
    OPR_ask_name(f, name);
    EXPECT_STREQ(name, "FACE");
    EXPECT_EQ(OPR_ask_parent_in_view(f, CAM_VIEW_PROGRAM), prog);
    // The imported path counts as generated and up to date, so the operation does not ask for a
    // new one.
    EXPECT_EQ(OPR_is_generated(f), 1);
    EXPECT_EQ(OPR_is_edited_since_generated(f), 0);
    // Parameters 100 and 101 of the operation take the diameter and corner radius from TLDATA.
    EXPECT_DOUBLE_EQ(PARAM_ask_double_value(f, 100), 10);
    EXPECT_DOUBLE_EQ(PARAM_ask_double_value(f, 101), 1.5);
    int count = 0;
    CAM_path_point_t* points = nullptr;
    CAM_PATH_ask_points(face, &count, &points);
    // One point for each GOTO: the rapid approach, the plunge to z 2 and the end of the arc.
    // RAPID, FEDRAT and CIRCLE add no points.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(points[0].motion_type, CAM_MOTION_RAPID);
    EXPECT_DOUBLE_EQ(points[1].point[2], 2);
    EXPECT_DOUBLE_EQ(points[1].feed, 180);
    EXPECT_DOUBLE_EQ(points[2].point[0], 7.5);
    EXPECT_DOUBLE_EQ(points[2].point[1], -8.25);
    // The tool axis given with the first GOTO, normalised, holds for the
    // motions after it.
    for (int i = 0; i < 3; ++i) {
        // The statement gave 0,3,4, of length 5, which becomes 0, 0.6, 0.8.
        EXPECT_DOUBLE_EQ(points[i].axis[0], 0) << i;
        EXPECT_DOUBLE_EQ(points[i].axis[1], 0.6) << i;
        EXPECT_DOUBLE_EQ(points[i].axis[2], 0.8) << i;
    }
    // The points are a block handed to the caller, who has to free it.
    SM_free(points);
    // A quarter circle of radius 5, clockwise seen from +z (its axis is
    // -z; the other way round it would be three quarters), and a plunge of
    // 18.
    EXPECT_NEAR(CAM_PATH_ask_length(face, CAM_MOTION_MASK(CAM_MOTION_CUT)), 18 + 2.5 * M_PI, 1e-9);
    int kind = 0, size = 0;
    const void* data = nullptr;
    CAM_PATH_ask_event(face, 0, &kind, &data, &size);
    EXPECT_EQ(kind, 205);
    // The tool's diameter, corner radius, flute length, taper and tip
    // angle, then its name.
    double tool[5] = {};
    // The event's data comes as untyped bytes, so the five doubles are copied out. The name lies
    // at a fixed offset of 80, not directly behind these 40 bytes.
    std::memcpy(tool, data, sizeof tool);
    EXPECT_DOUBLE_EQ(tool[0], 10);
    EXPECT_DOUBLE_EQ(tool[1], 1.5);
    EXPECT_DOUBLE_EQ(tool[2], 40);
    EXPECT_DOUBLE_EQ(tool[3], 7);
    EXPECT_DOUBLE_EQ(tool[4], 118);
    EXPECT_STREQ(static_cast<const char*>(data) + 80, "EM10");
    // The log beside the file.
    ASSERT_EQ(raised([&] { CLSF_import_output_log(log_); }), 0);
    EXPECT_EQ(log_[12], 1u);
    const std::string text = read(file + ".log");
    EXPECT_NE(text.find("program group PROG_A\n"), std::string::npos) << text;
    // The default name is the subtype's, PLANAR_MILL, because ROUGH was taken. The log names both,
    // so the path can be traced to its operation.
    EXPECT_NE(text.find("path ROUGH at line 11: operation PLANAR_MILL"), std::string::npos) << text;
    EXPECT_NE(text.find("line 12: bad number '2.5.0' (argument 2)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("motions read 4\n"), std::string::npos) << text;
}

// The log is written whole or not at all: a log that cannot be written
// leaves the earlier one as it was and no partial file; a file name with
// control characters shows them escaped, on the log's one line.
TEST_F(ClsfImport, TheLogIsReplacedWholeAndShowsNamesOnOneLine) {
    // The name holds a real newline and a backslash, the two characters whose escapes are checked
    // below.
    const std::string file = write_file("odd\nname\\x.cls", "TOOL PATH/P1\nGOTO/1,2,3\nEND-OF-PATH\n");
    const std::string log = file + ".log";
    { std::ofstream(log) << "the earlier log\n"; }
    ASSERT_EQ(raised([&] { CLSF_import(file.c_str(), nullptr, log_); }), 0);
    // The place of the partial file is taken by a directory: the write
    // fails.
    std::filesystem::create_directory(log + ".partial");
    EXPECT_EQ(raised([&] { CLSF_import_output_log(log_); }), CLSF_ERR_NO_LOG);
    // The failed write leaves the mark at 0 and the record usable, so the same call succeeds once
    // the directory is gone.
    EXPECT_EQ(log_[12], 0u);
    EXPECT_EQ(read(log), "the earlier log\n");
    std::filesystem::remove(log + ".partial");
    ASSERT_EQ(raised([&] { CLSF_import_output_log(log_); }), 0);
    EXPECT_FALSE(std::filesystem::exists(log + ".partial"));
    const std::string text = read(log);
    // The newline shows as \x0A and the backslash is doubled, so a name that holds the text \x0A
    // itself stays distinct from one with a newline.
    const std::string shown = "odd\\x0Aname\\\\x.cls\n";
    const std::string first = text.substr(0, text.find('\n') + 1);
    // Only the end is compared, since the directory and the prefix from write_file come before it.
    EXPECT_TRUE(first.ends_with(shown)) << first;
    EXPECT_EQ(text.rfind("CLSF import of ", 0), 0u) << text;
    EXPECT_EQ(text.find("\nname"), std::string::npos) << text;
}

TEST_F(ClsfImport, FailuresRaiseTheirCodesAndChangeNothing) {
    const std::string good = write_file("g.cls", "TOOL PATH/P1\nGOTO/1,2,3\nEND-OF-PATH\n");
    // Given with its length, 15, to keep the zero byte and the newline after it.
    const std::string binary = write_file("b.cls", std::string("TOOL PATH/P1\n\0\n", 15));
    // Counts the work part's objects by walking from tag 0 until the walk answers 0. The filter
    // accepts every object, so anything a failed import left behind would change the count.
    const auto objects = [] {
        int n = 0;
        for (unsigned int t = host::objects::next_of_part(host::parts::work_part(), 0, [](const auto&) { return true; });
             t != 0; t = host::objects::next_of_part(host::parts::work_part(), t, [](const auto&) { return true; }))
            ++n;
        return n;
    };
    const auto before = objects();
    struct Failure {
        std::string file;
        const char* group;
        int code;
    };
    // A directory is refused as if there were no file, and the name "METHOD" gets the same code as
    // a program that does not exist.
    const std::vector<Failure> failures = {
        {good + ".none", nullptr, CLSF_ERR_NO_FILE},
        {::testing::TempDir(), "", CLSF_ERR_NO_FILE},
        {binary, nullptr, CLSF_ERR_NOT_TEXT},
        {good, "NO_SUCH_PROGRAM", CLSF_ERR_NO_GROUP},
        {good, "METHOD", CLSF_ERR_NO_GROUP},
    };
    // All rows share one record. A failed import leaves its word 1 at 0, and the record can be
    // used for the next try.
    for (const Failure& f : failures) {
        EXPECT_EQ(raised([&] { CLSF_import(f.file.c_str(), f.group, log_); }), f.code) << f.file;
        EXPECT_EQ(log_[1], 0u);
    }
    EXPECT_EQ(objects(), before);
    // No import has succeeded yet, so the record has nothing to write and is refused.
    EXPECT_EQ(raised([&] { CLSF_import_output_log(log_); }), CLSF_ERR_BAD_LOG);
    // As large as a real record and cleared like one, but never passed to CLSF_log_bind; that
    // alone has it refused.
    std::uint32_t loose[13] = {};
    EXPECT_EQ(raised([&] { CLSF_import(good.c_str(), nullptr, loose); }), CLSF_ERR_BAD_LOG);
    // The root by name, then the record is used.
    ASSERT_EQ(raised([&] { CLSF_import(good.c_str(), "nc_program", log_); }), 0);
    // A record serves one successful import: the same good file is refused the second time because
    // word 1 is already set.
    EXPECT_EQ(raised([&] { CLSF_import(good.c_str(), nullptr, log_); }), CLSF_ERR_BAD_LOG);
}

}  // namespace cam_clsf_test

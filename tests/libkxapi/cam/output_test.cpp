// Output of the setup: the pocket's planar mill written as a program
// through the sample milling post (read back point by point), as a CLSF
// (imported back), in inches from a millimetre part, the three modes for
// paths out of date, the refusals before and inside the frame, and the
// shop document's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_clsf.h"
#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_setup.h"
#include "kx_ude.h"
#include "kxapi.h"
#include "tests/libkxapi/cam/cam_fixture.h"
#include "tests/libkxapi/cam/pocket_fixture.h"

namespace {

using camtest::CamTest;

// The file is read in binary, so its bytes arrive without newline translation. A file that cannot
// be opened gives an empty string, so a missing file shows up in the caller's comparison.
std::string out_slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the end of the text adds no empty last line: "%\nN10\n" gives two lines. The tests
// that look at lines.back() for the closing "%" depend on this.
std::vector<std::string> out_lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct OutPoint {
    double x, y, z;
};

// The points a program's motion blocks go to (X, Y and Z modal), in order.
std::vector<OutPoint> out_program_points(const std::string& text) {
    std::vector<OutPoint> out;
    // A coordinate that a block leaves out keeps its last value, starting from the origin: X10 Y5
    // followed by a block with only Z-2 gives (10, 5, -2).
    OutPoint at{0, 0, 0};
    const std::regex word("([GXYZ])(-?[0-9.]+)");
    for (const std::string& line : out_lines_of(text)) {
        // Operator messages and header notes stand in parentheses and may hold text such as "X1"
        // that the pattern would take for a word, so these lines are passed over. The empty test
        // has to come first, as line[0] is read after it.
        if (line.empty() || line[0] == '(' || line[0] == '%') continue;
        bool motion = false, moved = false;
        for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it) {
            const char w = (*it)[1].str()[0];
            const double v = std::strtod((*it)[2].str().c_str(), nullptr);
            // Only G0 to G3 count as motion, so a block like "N10 G90 G17" yields no point.
            if (w == 'G') motion = motion || v == 0 || v == 1 || v == 2 || v == 3;
            if (w == 'X') at.x = v, moved = true;
            if (w == 'Y') at.y = v, moved = true;
            if (w == 'Z') at.z = v, moved = true;
        }
        // The point is added once per block, after all its words are read. Coordinates without a G
        // word count too, because the motion code may carry over from an earlier block.
        if (motion || moved) out.push_back(at);
    }
    return out;
}

// The ends of an operation's motions, times `scale`, consecutive repeats
// left out (a program writes no block for a motion that goes nowhere).
std::vector<OutPoint> out_path_points(tag op, double scale = 1) {
    // The array is handed over by the call and released with SM_free once its points are copied.
    // Every point is copied here, repeats included; a caller that compares with a program passes
    // the result through out_without_repeats.
    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(op, &n, &p);
    std::vector<OutPoint> out;
    for (int i = 0; i < n; ++i) out.push_back({p[i].point[0] * scale, p[i].point[1] * scale, p[i].point[2] * scale});
    SM_free(p);
    return out;
}

// Each point is compared with the last one kept, not the last one seen, so small steps cannot
// drift away unnoticed. With a tolerance of 0.0005, x values 0, 0.0004 and 0.0008 leave 0 and
// 0.0008.
std::vector<OutPoint> out_without_repeats(const std::vector<OutPoint>& points, double tolerance) {
    std::vector<OutPoint> out;
    for (const OutPoint& p : points)
        if (out.empty() || std::fabs(out.back().x - p.x) > tolerance || std::fabs(out.back().y - p.y) > tolerance ||
            std::fabs(out.back().z - p.z) > tolerance)
            out.push_back(p);
    return out;
}

void out_expect_same_points(const std::vector<OutPoint>& got, const std::vector<OutPoint>& want, double tolerance) {
    // Ends this helper before the loop could index past the shorter list. It returns only from
    // here: the calling test goes on with its own checks.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << "point " << i;
        EXPECT_NEAR(got[i].z, want[i].z, tolerance) << "point " << i;
    }
}

std::string out_name_of(tag object) {
    char name[KX_OBJ_NAME_LEN + 1] = "";
    KX_OBJ_ask_name(object, name);
    return name;
}

// Returns the members in the group's own order; the import test relies on that when it takes the
// last one as the newest.
std::vector<tag> out_members_of(tag group) {
    int n = 0;
    void** members = nullptr;
    NCGRP_ask_members(TAG_ask_pointer_of_tag(group), &n, &members);
    std::vector<tag> out;
    for (int i = 0; i < n; ++i) out.push_back(OM_ask_object_tag(members[i]));
    // Frees only the array of pointers; the member objects stay in the group.
    CMEM_private_delete_object(members, __LINE__, "output_test");
    return out;
}

// Each test starts with a metric part whose program root holds the pocket's mill and then its
// drill, both with paths up to date. A test that needs a path out of date edits a parameter
// itself.
class SetupOutput : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("pocket.prt", KX_PART_METRIC, &part_), 0);
        ASSERT_EQ(KX_CAM_init_session(), 0);
        m_ = camtest::make_pocket_model();
        ASSERT_NE(m_.mill, NULL_TAG);
        ASSERT_NE(m_.drill, NULL_TAG);
        tag setup = NULL_TAG;
        ASSERT_EQ(KX_SETUP_ask_setup(&setup), 0);
        ASSERT_EQ(KX_SETUP_ask_program_root(setup, &root_), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(root_, m_.mill), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(root_, m_.drill), 0);
        // The output functions take a group or operation by name, so the mill's name is kept for
        // the tests that output it alone.
        mill_ = out_name_of(m_.mill);
        logical generated = 0;
        ASSERT_EQ(KX_PARAM_generate(m_.mill, &generated), 0);
        ASSERT_EQ(KX_PARAM_generate(m_.drill, &generated), 0);
    }
    // The OPR_ and KX_PATH_ functions used here take the object's pointer, while the tests hold
    // tags.
    void* ptr(tag t) { return TAG_ask_pointer_of_tag(t); }

    camtest::PocketModel m_;
    tag root_ = NULL_TAG;
    std::string mill_;
};

TEST_F(SetupOutput, AProgramThroughTheSamplePostGoesToThePathsPoints) {
    // The mill's own events (its operation set) open its path.
    ude_handle message = nullptr;
    // The second argument chooses the event set: 2 is the operation's own, while the next test
    // uses 0 for the start set and 1 for the end set.
    ASSERT_EQ(KX_PARAM_append_ude(m_.mill, 2, "Operator_Message", &message), 0);
    ASSERT_EQ(KX_UDE_set_string(message, "operator_message", "SET DATUM"), 0);
    ASSERT_EQ(KX_SETUP_generate_program(mill_.c_str(), "MILL_3_AXIS", "pocket.nc", "", 0), 0);
    EXPECT_FALSE(std::filesystem::exists("pocket.nc.partial"));
    const std::string text = out_slurp("pocket.nc");
    // Both lists are thinned with the same threshold, so a move too short to show in the text is
    // missing from both. The comparison then allows 0.0006, just over the 0.0005 that rounding to
    // three decimals can shift a value.
    const std::vector<OutPoint> want = out_without_repeats(out_path_points(m_.mill), 0.0005);
    // Keeps the comparison from passing on an empty or trivial path.
    ASSERT_GT(want.size(), 4u);
    out_expect_same_points(out_without_repeats(out_program_points(text), 0.0005), want, 0.0006);
    // The tool (16 mm, the first tool used: T01) is changed before the
    // first move.
    const std::vector<std::string> lines = out_lines_of(text);
    // Searches inside each line because blocks start with a sequence number, as in "N20 T01 M06".
    // The message below carries none and can be matched as a whole line.
    const auto tool = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("T01 M06") != std::string::npos;
    });
    const auto move = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("G00") != std::string::npos || l.find("G01") != std::string::npos;
    });
    ASSERT_NE(tool, lines.end());
    EXPECT_LT(tool - lines.begin(), move - lines.begin());
    const auto datum = std::find(lines.begin(), lines.end(), "(SET DATUM)");
    ASSERT_NE(datum, lines.end());
    // Together with the check above this fixes the order: message, tool change, first move.
    EXPECT_LT(datum - lines.begin(), tool - lines.begin());
    // The "%" is the very first line because no operation was skipped; with mode 2 a note about
    // skipped paths comes before it.
    EXPECT_EQ(lines.front(), "%");
    EXPECT_EQ(lines.back(), "%");
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 1);
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.drill)), 0);  // not in the group output
    EXPECT_EQ(UNDO_JQ_ask_any_mark_exist(1), 0);
}

// An operation of a class with a start set: its start set's operator
// message is posted before its tool change and its path; the end set's
// after the path.
TEST_F(SetupOutput, UserDefinedEventsOfTheSetsArePostedAroundThePath) {
    // The new type has to be added before KX_OPER_create can find the template by its type and
    // name.
    write_file("plain.opt", "TYPE plain_type\n  TEMPLATE OPR_c PLAIN\n  END\nEND\n");
    ASSERT_EQ(KX_CAM_opt_add_type("plain.opt"), 0);
    tag op = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("plain_type", "PLAIN", &op), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(root_, op), 0);
    ASSERT_EQ(KX_PARAM_set_double_value(op, 100, 10), 0);  // a 10 mm tool
    ude_handle first = nullptr, last = nullptr;
    ASSERT_EQ(KX_PARAM_append_ude(op, 0, "Operator_Message", &first), 0);
    ASSERT_EQ(KX_UDE_set_string(first, "operator_message", "CHECK CLAMPS"), 0);
    ASSERT_EQ(KX_PARAM_append_ude(op, 1, "Operator_Message", &last), 0);
    ASSERT_EQ(KX_UDE_set_string(last, "operator_message", "DONE"), 0);
    // Fields not set below stay zero. The vector_a values are the end point and come back
    // unchanged in block N30, where number1 = 1 shows as G00.
    linear_motion_record motion{};
    motion.vector_a[0] = 12.375;
    motion.vector_a[1] = -4.25;
    motion.vector_a[2] = 31.5;
    motion.vector_b[2] = 1;
    motion.number1 = 1;  // rapid
    ASSERT_EQ(KX_PATH_create_linear_motion(ptr(op), &motion), 0);
    // Mode 1 refuses paths out of date, so success here also shows that a path built by hand,
    // without KX_PARAM_generate, counts as up to date.
    ASSERT_EQ(KX_SETUP_generate_program(out_name_of(op).c_str(), "MILL_3_AXIS", "plain.nc", "", 1), 0);
    const std::vector<std::string> lines = out_lines_of(out_slurp("plain.nc"));
    // The whole program is compared. Message lines take no sequence number, so the count runs N10,
    // N20, N30, N40 straight across them.
    const std::vector<std::string> want = {"%", "N10 G90 G17", "(CHECK CLAMPS)", "N20 T01 M06",
                                           "N30 G00 X12.375 Y-4.25 Z31.5", "(DONE)", "N40 M30", "%"};
    EXPECT_EQ(lines, want);
}

TEST_F(SetupOutput, AClsfImportsBackToTheSamePath) {
    ASSERT_EQ(KX_SETUP_generate_clsf(mill_.c_str(), "CLSF_STANDARD", "pocket.cls", "", 0), 0);
    EXPECT_FALSE(std::filesystem::exists("pocket.cls.partial"));
    const std::string text = out_slurp("pocket.cls");
    EXPECT_NE(text.find("TOOL PATH/" + mill_), std::string::npos);
    EXPECT_NE(text.find("TLDATA/MILL,16,"), std::string::npos);
    // Counted before the import, so that the single operation it adds under the program root can
    // be recognised.
    const std::size_t before = out_members_of(root_).size();
    ASSERT_EQ(KX_CLSF_import("pocket.cls", nullptr), 0);
    const std::vector<tag> now = out_members_of(root_);
    ASSERT_EQ(now.size(), before + 1);
    // The imported operation is the last member, as new members are appended after the mill and
    // the drill.
    const tag back = now.back();
    // Four decimal places: within half a unit of the last.
    out_expect_same_points(out_path_points(back), out_path_points(m_.mill), 0.00005 + 1e-9);
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 1);
}

// Every length in inches: 1/25.4 of the part's millimetres, in the program
// and in the CLSF.
TEST_F(SetupOutput, InchOutputOfAMillimetrePartScalesEveryCoordinate) {
    ASSERT_EQ(KX_SETUP_generate_program(mill_.c_str(), "MILL_3_AXIS", "inch.nc", "INCH", 0), 0);
    // The points are scaled before they are thinned, so the 0.0005 threshold means inches on both
    // sides. A point at 25.4 mm becomes 1.
    const std::vector<OutPoint> want = out_without_repeats(out_path_points(m_.mill, 1 / 25.4), 0.0005);
    out_expect_same_points(out_without_repeats(out_program_points(out_slurp("inch.nc")), 0.0005), want, 0.0006);
    ASSERT_EQ(KX_SETUP_generate_clsf(mill_.c_str(), "CLSF_STANDARD", "inch.cls", "INCH", 0), 0);
    const std::string clsf = out_slurp("inch.cls");
    // The CLSF's motions read back: the path's points in inches, to the
    // four places written.
    host::cam::clsf::Reading read;
    // The text is parsed directly instead of being imported into the metric part, so the points
    // can be compared in inches.
    ASSERT_EQ(host::cam::clsf::read_text(clsf, read), 0);
    ASSERT_EQ(read.paths.size(), 1u);
    std::vector<OutPoint> goes;
    for (const host::cam::clsf::Item& item : read.paths[0].items)
        if (item.kind == host::cam::clsf::ItemKind::Move) goes.push_back({item.point[0], item.point[1], item.point[2]});
    out_expect_same_points(goes, out_path_points(m_.mill, 1 / 25.4), 0.00005 + 1e-9);
    EXPECT_NE(clsf.find("$$ CLSF in INCH"), std::string::npos);
    // 16 / 25.4 = 0.62992, which is 0.6299 to four places.
    EXPECT_NE(clsf.find("TLDATA/MILL,0.6299,"), std::string::npos);  // 16 mm
    // 300 / 25.4 = 11.81102, so the text sought is also the start of 11.8110.
    EXPECT_NE(clsf.find("FEDRAT/11.811"), std::string::npos);        // 300 mm a minute
}

TEST_F(SetupOutput, PathsOutOfDateByTheMode) {
    // The modes are tried in the order 1, 2, 0 because the first two leave the mill out of date,
    // while mode 0 generates it and would leave nothing for the others to refuse or skip.
    ASSERT_EQ(KX_PARAM_set_double_value(m_.mill, 113, 310), 0);  // edited since generated
    ASSERT_EQ(OPR_is_edited_since_generated(ptr(m_.mill)), 1);
    // 1: refused, no file.
    EXPECT_EQ(KX_SETUP_generate_program("", "MILL_3_AXIS", "all.nc", "", 1), OUTPUT_ERR_OUT_OF_DATE);
    EXPECT_FALSE(std::filesystem::exists("all.nc"));
    EXPECT_FALSE(std::filesystem::exists("all.nc.partial"));
    // The refusal covers the whole group: the mill was not generated, and the drill is not marked
    // as output although its own path was up to date.
    EXPECT_EQ(OPR_is_edited_since_generated(ptr(m_.mill)), 1);
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.drill)), 0);
    // 2: skipped and named in the header; the drill is output.
    ASSERT_EQ(KX_SETUP_generate_clsf("", "CLSF_STANDARD", "all.cls", "", 2), 0);
    const std::string clsf = out_slurp("all.cls");
    EXPECT_NE(clsf.find("$$ NOT OUTPUT, TOOL PATH OUT OF DATE: " + mill_), std::string::npos);
    // The mill's name also stands in the header note, so the search includes "TOOL PATH/", which
    // the note does not contain.
    EXPECT_EQ(clsf.find("TOOL PATH/" + mill_), std::string::npos);
    EXPECT_NE(clsf.find("TOOL PATH/" + out_name_of(m_.drill)), std::string::npos);
    ASSERT_EQ(KX_SETUP_generate_program("", "MILL_3_AXIS", "all.nc", "", 2), 0);
    // In the program the note stands ahead of the opening "%".
    EXPECT_EQ(out_lines_of(out_slurp("all.nc")).front(), "(NOT OUTPUT, TOOL PATH OUT OF DATE: " + mill_ + ")");
    // A skipped operation keeps its mark clear; only the drill, whose path was written, is marked.
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 0);
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.drill)), 1);
    // 0: generated first, then output with the new feed.
    ASSERT_EQ(KX_SETUP_generate_clsf("", "CLSF_STANDARD", "all.cls", "", 0), 0);
    EXPECT_EQ(OPR_is_edited_since_generated(ptr(m_.mill)), 0);
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 1);
    // The edited value 310 in the file shows that the path was generated before it was written,
    // not after.
    EXPECT_NE(out_slurp("all.cls").find("FEDRAT/310"), std::string::npos);
}

TEST_F(SetupOutput, BadValuesAre1345000WithoutALogLine) {
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    // Each case spoils one argument and keeps the others valid, so the code returned can only come
    // from that argument.
    const std::vector<Case> cases = {
        {"null group", [] { return KX_SETUP_generate_program(nullptr, "MILL_3_AXIS", "a.nc", "", 0); }},
        {"null post", [] { return KX_SETUP_generate_program("", nullptr, "a.nc", "", 0); }},
        {"null file", [] { return KX_SETUP_generate_clsf("", "CLSF_STANDARD", nullptr, "", 0); }},
        {"null units", [] { return KX_SETUP_generate_clsf("", "CLSF_STANDARD", "a.cls", nullptr, 0); }},
        {"mode 3", [] { return KX_SETUP_generate_clsf("", "CLSF_STANDARD", "a.cls", "", 3); }},
        {"mode -1", [] { return KX_SETUP_generate_program("", "MILL_3_AXIS", "a.nc", "", -1); }},
        {"null key", [] { return KX_SHOPDOC_generate_doc(nullptr, "a.html", 0); }},
        {"null document", [] { return KX_SHOPDOC_generate_doc("OPERATION_LIST", nullptr, 0); }},
        {"document mode 3", [] { return KX_SHOPDOC_generate_doc("OPERATION_LIST", "a.html", 3); }},
    };
    for (const Case& c : cases) {
        // Cleared before each call, so a line found afterwards belongs to this case alone.
        camtest::ctl::clear_log();
        EXPECT_EQ(c.call(), 1345000) << c.what;
        EXPECT_TRUE(camtest::ctl::log_lines().empty()) << c.what;
    }
    // Checked once for all cases: none of them created its file, nor a partial one. It also needs
    // the set-up to leave the directory empty.
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(SetupOutput, NoSetupIs1345023AfterItsTwoLogLines) {
    // The other arguments of the call below are valid, so the absent setup is the only reason to
    // refuse.
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    // Cleared after the deletion so that only the output call's lines are compared, in their exact
    // order and number.
    camtest::ctl::clear_log();
    EXPECT_EQ(KX_SETUP_generate_clsf("", "CLSF_STANDARD", "a.cls", "", 0), 1345023);
    const std::vector<std::string> want = {"CAM KESTRIX EXTENSION ERROR",
                                           "Function KX_SETUP_generate_clsf called with no setup in part"};
    EXPECT_EQ(camtest::ctl::log_lines(), want);
}

// Refusals of the host: its code, no file written or left half written,
// an earlier file as it was, the model as before.
TEST_F(SetupOutput, RefusalsLeaveFilesAndModelAsTheyWere) {
    ASSERT_EQ(KX_PARAM_set_double_value(m_.drill, 128, 0.75), 0);  // out of date: mode 0 would generate it
    // Most cases aim at this existing file, so a call that opened or truncated its target before
    // refusing would be noticed.
    write_file("old.nc", "an earlier program\n");
    // A directory already holding the requested name makes the write fail in the case that targets
    // it.
    std::filesystem::create_directory("dir");
    // The file member is the name the call was told to write; the loop derives the ".partial" name
    // from it.
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"unknown post", [] { return KX_SETUP_generate_program("", "NO_SUCH_POST", "old.nc", "", 0); },
         OUTPUT_ERR_NO_KEY, "old.nc"},
        {"post key as CLSF key", [] { return KX_SETUP_generate_clsf("", "MILL_3_AXIS", "old.nc", "", 0); },
         OUTPUT_ERR_NO_KEY, "old.nc"},
        {"unknown group", [] { return KX_SETUP_generate_program("NO_SUCH_GROUP", "MILL_3_AXIS", "old.nc", "", 0); },
         OUTPUT_ERR_NO_OBJECT, "old.nc"},
        {"bad units", [] { return KX_SETUP_generate_program("", "MILL_3_AXIS", "old.nc", "FEET", 0); },
         HOST_ERR_BAD_ARGUMENT, "old.nc"},
        {"format not written", [] { return KX_SETUP_generate_clsf("", "CLSF_BCL", "old.nc", "", 0); },
         OUTPUT_ERR_FORMAT, "old.nc"},
        {"no such directory", [] { return KX_SETUP_generate_program("", "MILL_3_AXIS", "none/a.nc", "", 0); },
         OUTPUT_ERR_WRITE, "none/a.nc"},
        {"a directory", [] { return KX_SETUP_generate_clsf("", "CLSF_STANDARD", "dir", "", 0); }, OUTPUT_ERR_WRITE,
         "dir"},
        {"unknown document key", [] { return KX_SHOPDOC_generate_doc("NO_SUCH_PAGE", "old.nc", 0); },
         OUTPUT_ERR_NO_KEY, "old.nc"},
    };
    // Taken before the loop. A drill generated by a refused call would show as a changed count or
    // a cleared edited state.
    const int drill_events = CAM_PATH_ask_event_count(m_.drill);
    // The cases share one model and one directory, so a trace left by one call would also fail the
    // cases after it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_FALSE(std::filesystem::exists(std::string(c.file) + ".partial")) << c.what;
        EXPECT_EQ(out_slurp("old.nc"), "an earlier program\n") << c.what;
        EXPECT_EQ(OPR_is_edited_since_generated(ptr(m_.drill)), 1) << c.what;
        EXPECT_EQ(CAM_PATH_ask_event_count(m_.drill), drill_events) << c.what;
        EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 0) << c.what;
        EXPECT_EQ(UNDO_JQ_ask_any_mark_exist(1), 0) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory("dir"));
}

// A failure after the paths were generated (mode 0) takes them back.
TEST_F(SetupOutput, AFailedOutputTakesBackThePathsItGenerated) {
    ASSERT_EQ(KX_PARAM_set_double_value(m_.drill, 128, 0.75), 0);
    // The count of the old path, compared after each failed call to show that this path is back.
    const int events = CAM_PATH_ask_event_count(m_.drill);
    // An operation whose name no CLSF can carry fails the CLSF after the
    // drill was generated again.
    tag odd = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &odd), 0);
    ASSERT_EQ(KX_OBJ_set_name(odd, "ODD.NAME"), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(root_, odd), 0);
    // A single rapid motion to the origin gives this operation a path, so the output has something
    // to write under its name.
    linear_motion_record motion{};
    motion.vector_b[2] = 1;
    motion.number1 = 1;
    ASSERT_EQ(KX_PATH_create_linear_motion(ptr(odd), &motion), 0);
    EXPECT_EQ(KX_SETUP_generate_clsf("", "CLSF_STANDARD", "odd.cls", "", 0), HOST_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists("odd.cls"));
    EXPECT_FALSE(std::filesystem::exists("odd.cls.partial"));
    // The drill is out of date once more: taking back its path also restored the state that tells
    // it was edited.
    EXPECT_EQ(OPR_is_edited_since_generated(ptr(m_.drill)), 1);
    EXPECT_EQ(CAM_PATH_ask_event_count(m_.drill), events);
    // The host takes them back itself, for callers without an undo mark.
    EXPECT_EQ(host::caught([] { SETUP_generate_output("", "CLSF_STANDARD", "odd.cls", "", SETUP_OUTPUT_CLSF, 0); }),
              HOST_ERR_BAD_ARGUMENT);
    // The same three checks are repeated after the direct call of the host, which raises its error
    // instead of returning a code.
    EXPECT_FALSE(std::filesystem::exists("odd.cls.partial"));
    EXPECT_EQ(OPR_is_edited_since_generated(ptr(m_.drill)), 1);
    EXPECT_EQ(CAM_PATH_ask_event_count(m_.drill), events);
}

// The shop document lists each operation with its path's own length and
// the time of its cutting at its feed and its rapids at the machine's
// rapid rate (10000 a minute, the machine root's).
TEST_F(SetupOutput, TheShopDocumentShowsEachPathsFigures) {
    ASSERT_EQ(KX_SHOPDOC_generate_doc("OPERATION_LIST", "pocket.html", 0), 0);
    EXPECT_FALSE(std::filesystem::exists("pocket.html.partial"));
    const std::string html = out_slurp("pocket.html");
    // The groups are name, path length, cutting length, rapid length and time; the third is
    // matched but not compared. The dot does not match a newline, so a row has to stand on one
    // line of the page.
    const std::regex row("<td class=\"name\">([^<]*)</td>.*?<td class=\"path_length number\">([^<]*)</td>"
                         "<td class=\"cutting_length number\">([^<]*)</td><td class=\"rapid_length number\">"
                         "([^<]*)</td><td class=\"time number\">([^<]*)</td>");
    struct Want {
        tag op;
        double feed;
    };
    // In the order of the program root, which is the order the rows are expected in; each feed is
    // the one its path was generated with.
    const std::vector<Want> wants = {{m_.mill, 300}, {m_.drill, 250}};
    std::vector<std::string> names;
    std::size_t i = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it, ++i) {
        // Stops before wants is indexed too far if the page lists more rows. Fewer rows are caught
        // by the comparison of names after the loop.
        ASSERT_LT(i, wants.size());
        const Want& w = wants[i];
        names.push_back((*it)[1].str());
        const double length = CAM_PATH_ask_length(w.op, CAM_MOTION_ALL);
        const double rapid = CAM_PATH_ask_length(w.op, CAM_MOTION_MASK(CAM_MOTION_RAPID));
        // For example, 600 mm of cutting at 300 and 1000 mm of rapids give 2 + 0.1 = 2.1 minutes.
        // For so short a time the tolerance is 0.005; the 0.1 percent takes over above five
        // minutes.
        const double time = (length - rapid) / w.feed + rapid / 10000;
        // A zero length would make the relative tolerance below zero too, and an empty path would
        // pass.
        ASSERT_GT(length, 0);
        EXPECT_NEAR(std::strtod((*it)[2].str().c_str(), nullptr), length, length * 0.001) << names.back();
        EXPECT_NEAR(std::strtod((*it)[4].str().c_str(), nullptr), rapid, rapid * 0.001) << names.back();
        // The page writes times to hundredths of a minute.
        EXPECT_NEAR(std::strtod((*it)[5].str().c_str(), nullptr), time, std::max(time * 0.001, 0.005 + 1e-12))
            << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{mill_, out_name_of(m_.drill)}));
    // A document marks no path output.
    EXPECT_EQ(OPR_is_output_since_generated(ptr(m_.mill)), 0);
}

// One call of the host's output each: the program's and the CLSF's four
// values in order, the shop document's two in the third and fourth places
// after two null ones; the mode as given.
TEST_F(SetupOutput, EachFunctionIsOneCallOfTheHostsOutput) {
    // The lambdas below capture this string by reference, so it has to outlive the list of cases.
    const std::string mill = mill_;
    struct Case {
        std::function<int()> call;
        int kind;
        const char* text;  // the third value
        bool first_two;
    };
    const std::vector<Case> cases = {
        {[&] { return KX_SETUP_generate_program(mill.c_str(), "MILL_3_AXIS", "p.nc", "MM", 2); }, 0, "p.nc", true},
        {[&] { return KX_SETUP_generate_clsf(mill.c_str(), "CLSF_STANDARD", "p.cls", "INCH", 2); }, 1, "p.cls", true},
        {[] { return KX_SHOPDOC_generate_doc("TOOL_LIST", "p.html", 2); }, 2, "TOOL_LIST", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one below covers this call alone.
        camtest::ctl::clear_journal();
        ASSERT_EQ(c.call(), 0) << c.kind;
        const std::vector<host::JournalRecord> calls = camtest::ctl::calls("SETUP_generate_output");
        ASSERT_EQ(calls.size(), 1u) << c.kind;
        EXPECT_STREQ(calls[0].text, c.text);
        // Only whether the first two values are null is compared, not the text they point to.
        EXPECT_EQ(calls[0].arg[0] != 0, c.first_two) << c.kind;
        EXPECT_EQ(calls[0].arg[1] != 0, c.first_two) << c.kind;
        EXPECT_EQ(calls[0].arg[2], c.kind);
        // Every case passes mode 2, so one fixed value serves for all three.
        EXPECT_EQ(calls[0].arg[3], 2);
        EXPECT_EQ(UNDO_JQ_ask_any_mark_exist(1), 0);
    }
}

}  // namespace

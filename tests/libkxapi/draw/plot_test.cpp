// Plots: the spool's queues and jobs, plot files sent and plotted, the
// writers' PDF, SVG and HP-GL pages read back, tolerances and the HP-GL
// comparison.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/plot/page.h"
#include "host/apps/plot/plot_queue.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_plot.h"
#include "kx_view_ops.h"

namespace {

namespace fs = std::filesystem;
namespace hp = host::plot;

// Binary mode keeps the bytes as they are on disk, which the queue tests need when they compare
// whole files. A file that can't be opened reads as an empty string, so a missing plot shows up as
// a failed check in the caller.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts matches that don't overlap, since the search resumes after the end of the last hit. The
// searched text must not be empty: the position would then stop advancing and the loop would not
// end.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// One page of 420 x 297 mm: the page box in points.
void expect_a3_landscape(const std::string& pdf) {
    std::smatch m;
    // A failed ASSERT leaves this helper but not the test that called it; it is needed here
    // because the groups read below exist only after a match.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(/MediaBox \[ 0 0 ([0-9.]+) ([0-9.]+) \])")));
    // Points are 1/72 inch and an inch is 25.4 mm, so 420 mm becomes about 1190.551 and 297 mm
    // about 841.890.
    EXPECT_NEAR(std::stod(m[1]), 420 * 72 / 25.4, 1e-4);
    EXPECT_NEAR(std::stod(m[2]), 297 * 72 / 25.4, 1e-4);
    // The character after "/Page" is part of the search, so the page tree's "/Type /Pages" isn't
    // counted as a page.
    EXPECT_EQ(count_of(pdf, "/Type /Page\n") + count_of(pdf, "/Type /Page "), 1);
}

// Gives each test its own spool directory with one server, PLOTTERS, whose three queues cover the
// three output formats. The tests find plots by path under root, as server/queue/file, with held
// jobs one level deeper in ".held".
class PlotTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The process number and the test's name keep apart the spools of test programs running at
        // the same time.
        root = fs::temp_directory_path() / ("kx_plot_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same number may have left, because the tests
        // count files and compare jobs.log as a whole.
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("KX_PLOT_SPOOL", root.c_str(), 1);
        server("PLOTTERS", "LASER 0 PDF\nVECTOR 1 SVG\nPEN 2 HPGL\n");
    }
    // Undoes SetUp in reverse, so the variable no longer points at the spool when the directory
    // goes, and the base fixture is taken down last.
    void TearDown() override {
        ::unsetenv("KX_PLOT_SPOOL");
        fs::remove_all(root);
        DrawTest::TearDown();
    }
    // Writes a server's queue file, one queue to a line as name, status and format. Calling it
    // again for the same server replaces the list, since the stream truncates the file.
    void server(const std::string& name, const std::string& queues) {
        fs::create_directories(root / name);
        std::ofstream(root / name / "queues") << queues;
    }
    // Lists the plots directly inside a directory, in no fixed order. Subdirectories such as
    // ".held" are not entered, and jobs.log is left out because it isn't a plot.
    std::vector<fs::path> files(const fs::path& dir) const {
        std::vector<fs::path> out;
        // With an error code the iterator doesn't throw: a directory that doesn't exist gives an
        // empty list, the same as one without plots.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().filename() != "jobs.log") out.push_back(e.path());
        return out;
    }
    // Builds a request with the destination at offset 0 and the job name at offset 64 of the
    // parameter block. Longer texts are cut to 31 and 15 characters plus the terminator. Action 0,
    // the default, leaves the finished plot in the queue's ".held" directory.
    static KX_PLOT_request request(const std::string& destination, const std::string& job, int action = 0) {
        KX_PLOT_request r{};
        std::snprintf(r.parameters, 32, "%s", destination.c_str());
        std::snprintf(r.parameters + 64, 16, "%s", job.c_str());
        r.action = action;
        return r;
    }
    fs::path root;
};

// Queue lists, as the server's file gives them.
TEST_F(PlotTest, QueueLists) {
    server("THREE", "A 0 PDF\nB 3 SVG\nC 9 HPGL\n");
    server("BUSY", "!Server paused for maintenance\n");
    server("EMPTY", "");
    int status = 0;
    char* list = plt_get_qlist("THREE", &status);
    // The list puts "*" and the status digit before each name, and passes the 9 on unchanged.
    EXPECT_STREQ(list, "*0A*3B*9C");
    SM_free(list);

    int count = -1;
    KX_PLOT_queue_info* queues = nullptr;
    ASSERT_EQ(KX_PLOT_ask_queues("THREE", &count, &queues), 0);
    ASSERT_EQ(count, 3);
    // Here the file's 9 comes back as 5, unlike in the text list above, while 0 and 3 keep their
    // values.
    const int statuses[3] = {0, 3, 5};
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queues[i].queue_status, statuses[i]);
        EXPECT_STREQ(queues[i].queue_name, names[i]);
        // Each name is an allocation of its own and must be freed before the array that holds its
        // pointer.
        KX_free(queues[i].queue_name);
    }
    KX_free(queues);

    // A recognisable non-null address that is compared but not dereferenced; it shows whether a
    // call without queues touched the output pointer.
    KX_PLOT_queue_info* kept = reinterpret_cast<KX_PLOT_queue_info*>(&count);
    struct Case {
        const char* server;
        int code;
    } cases[] = {{"BUSY", KX_PLOT_SERVER_ANSWER}, {"NOWHERE", 1130002}, {"EMPTY", 0}};
    // Three ways to get no queues: a file whose line starts with "!" gives the server's answer
    // code, an unknown server gives an error, and an empty file is a success with a count of 0.
    for (const Case& c : cases) {
        queues = kept;
        count = 7;
        EXPECT_EQ(KX_PLOT_ask_queues(c.server, &count, &queues), c.code) << c.server;
        EXPECT_EQ(count, 0) << c.server;
        EXPECT_EQ(queues, kept) << c.server;  // the array output is left as it was
    }
    // The code tells which argument was null: 1105004 for the first, 1105005 for the second,
    // 1105006 for the third.
    EXPECT_EQ(KX_PLOT_ask_queues(nullptr, &count, &queues), 1105004);
    EXPECT_EQ(KX_PLOT_ask_queues("THREE", nullptr, &queues), 1105005);
    EXPECT_EQ(KX_PLOT_ask_queues("THREE", &count, nullptr), 1105006);
}

// A file of three records (512, 512, 276 bytes) goes into the queue whole.
TEST_F(PlotTest, AddSendsAFileIntoTheQueue) {
    const fs::path file = root / "drawing.plt";
    std::string bytes;
    // The pattern repeats after 23 bytes, which doesn't divide 512, so the records begin with
    // different letters: A at 0, G at 512 (remainder 6) and M at 1024 (remainder 12). A swapped or
    // repeated record would therefore change the text.
    for (int i = 0; i < 1300; ++i) bytes.push_back(static_cast<char>('A' + i % 23));
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // file is sent.
    std::ofstream(file, std::ios::binary) << bytes;
    int job = 0;
    ASSERT_EQ(KX_PLOT_add(file.c_str(), "PLOTTERS:PEN", 11, 12, 1, 2, &job), 0);
    EXPECT_GT(job, 0);
    const std::vector<fs::path> queued = files(root / "PLOTTERS" / "PEN");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].extension(), ".hpgl");
    EXPECT_EQ(slurp(queued[0]), bytes);
    EXPECT_EQ(host::control::call_count("pqd_jq_write"), 3);
    // The log line holds the job number, then 11, 12 and 1 as passed, then 50, which the call
    // doesn't pass, and the 2 last.
    EXPECT_EQ(slurp(root / "PLOTTERS" / "PEN" / "jobs.log"), std::to_string(job) + " 11 12 1 50 2\n");
    EXPECT_EQ(hp::open_jobs(), 0);
    EXPECT_EQ(host::cfi::open_channels(), 0);

    // An empty file: nothing to write, submitted at once.
    std::ofstream(root / "empty.plt");
    ASSERT_EQ(KX_PLOT_add((root / "empty.plt").c_str(), "PLOTTERS:PEN", 0, 0, 0, 0, &job), 0);
    // The first plot is still there, so the second file is the empty job's: a job without any
    // record still puts a file into the queue.
    EXPECT_EQ(files(root / "PLOTTERS" / "PEN").size(), 2u);
}

// Refusals: missing files, names past 259, unknown queues and a write
// error leave no job and no channel behind.
TEST_F(PlotTest, AddRefusalsLeaveNothingBehind) {
    const fs::path file = root / "drawing.plt";
    std::ofstream(file) << std::string(700, 'x');
    int job = 0;
    EXPECT_EQ(KX_PLOT_add((root / "missing.plt").c_str(), "PLOTTERS:PEN", 0, 0, 0, 0, &job), 1130007);
    // 259 characters reach the file system; 260 are refused before.
    const std::string base = root.string() + "/";
    // Pads the path to exactly 259 characters; a base of 40, say, gets 219 letters. The base must
    // be shorter than 259, or the unsigned subtraction wraps round.
    const std::string at_limit = base + std::string(259 - base.size(), 'n');
    EXPECT_EQ(KX_PLOT_add(at_limit.c_str(), "PLOTTERS:PEN", 0, 0, 0, 0, &job), 1130007);
    // One call for missing.plt and one for the 259-character name. Both refusals return 1130007,
    // so the unchanged count after the longer name is what proves that it was stopped earlier.
    EXPECT_EQ(host::control::call_count("fm1500_"), 2);
    EXPECT_EQ(KX_PLOT_add((at_limit + "n").c_str(), "PLOTTERS:PEN", 0, 0, 0, 0, &job), 1130007);
    EXPECT_EQ(host::control::call_count("fm1500_"), 2);
    EXPECT_EQ(KX_PLOT_add(file.c_str(), "PLOTTERS:NONE", 0, 0, 0, 0, &job), PLOT_NO_QUEUE);
    EXPECT_EQ(KX_PLOT_add(file.c_str(), "NOBODY:PEN", 0, 0, 0, 0, &job), PLOT_NO_SERVER);
    EXPECT_EQ(host::cfi::open_channels(), 0);

    host::control::return_status("pqd_jq_write", PLOT_WRITE_FAILED);
    // Reset so that the check below sees what this call stores: on a failed write the job output
    // receives the error code.
    job = 0;
    EXPECT_EQ(KX_PLOT_add(file.c_str(), "PLOTTERS:PEN", 0, 0, 0, 0, &job), PLOT_WRITE_FAILED);
    EXPECT_EQ(job, PLOT_WRITE_FAILED);
    // A job whose write failed must not reach this call; the checks below then look for leftovers
    // in the server's ".jobs" directory and in the queue itself.
    EXPECT_EQ(host::control::call_count("plt998_"), 0);
    EXPECT_EQ(hp::open_jobs(), 0);
    EXPECT_TRUE(files(root / "PLOTTERS" / ".jobs").empty());
    EXPECT_TRUE(files(root / "PLOTTERS" / "PEN").empty());
    EXPECT_EQ(host::cfi::open_channels(), 0);
    EXPECT_EQ(KX_PLOT_add(nullptr, "PLOTTERS:PEN", 0, 0, 0, 0, &job), 1105004);
    EXPECT_EQ(KX_PLOT_add(file.c_str(), nullptr, 0, 0, 0, 0, &job), 1105005);
}

TEST_F(PlotTest, Tolerance) {
    double t = 0;
    ASSERT_EQ(KX_PLOT_ask_tolerance(&t), 0);
    EXPECT_DOUBLE_EQ(t, 0.01);
    ASSERT_EQ(KX_PLOT_set_tolerance(0.25), 0);
    // Zero is refused as well as negative values, and the 0.25 read back afterwards shows that a
    // refused value leaves the old one in force.
    for (double bad : {0.0, -0.5}) EXPECT_EQ(KX_PLOT_set_tolerance(bad), 1130020) << bad;
    ASSERT_EQ(KX_PLOT_ask_tolerance(&t), 0);
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_EQ(KX_PLOT_ask_tolerance(nullptr), 1105004);
}

// Two HP-GL files whose coordinates differ by 0.01 mm.
TEST_F(PlotTest, HpglComparisonWithinTolerance) {
    std::ofstream(root / "a.hpgl") << "IN;\nSP1;LT;PU10.000,20.000;PD30.000,20.000,30.000,40.000;\nSP0;\n";
    // Three coordinates differ from the first file, by 0.010 each: one in the PU instruction and
    // two in the PD instruction.
    std::ofstream(root / "b.hpgl") << "IN;\nSP1;LT;PU10.010,20.000;PD30.000,19.990,30.000,40.010;\nSP0;\n";
    struct Case {
        int tolerance;
        int equal;
        int differences;  // counting all
    } cases[] = {{20, 1, 0}, {10, 1, 0}, {5, 0, 2}};
    // The tolerance counts thousandths of a millimetre. A tolerance of 10 equals the 0.010
    // difference and still passes, so the limit is inclusive; 5 fails. The expected count is then
    // 2, one for each differing instruction and not one for each of the three coordinates.
    for (const Case& c : cases) {
        ASSERT_EQ(KX_PLOT_set_jqhpgl_tol(c.tolerance, 0, 0), 0);
        int a = 0, b = 0;
        // Both files are opened afresh on each turn, so every comparison reads from the start.
        ASSERT_EQ(CFI_open_file((root / "a.hpgl").c_str(), 0, 0, 1, &a), 0);
        ASSERT_EQ(CFI_open_file((root / "b.hpgl").c_str(), 0, 0, 1, &b), 0);
        // Starting from -1 shows that the call writes both outputs, even when the result is 0.
        int differences = -1, equal = -1;
        ASSERT_EQ(KX_PLOT_compare_jqhpgl_files(a, b, 1, &differences, &equal), 0);
        EXPECT_EQ(equal, c.equal) << c.tolerance;
        EXPECT_EQ(differences, c.differences) << c.tolerance;
        int keep = 0, status = 0;
        fm1400_(&a, &keep, &status);
        fm1400_(&b, &keep, &status);
    }
    EXPECT_EQ(KX_PLOT_set_jqhpgl_tol(-1, 0, 0), PLOT_BAD_REQUEST);
    EXPECT_EQ(KX_PLOT_set_jqhpgl_tol(5, 2, 0), PLOT_BAD_REQUEST);
}

// A page built directly: 4 solid outline lines, 2 dashed lines, an arc
// and a 40 x 40 hatched square.
hp::Page sample_page() {
    hp::Page page;
    page.width = 420;
    page.height = 297;
    const hp::Point outline[4] = {{100, 50}, {140, 50}, {140, 90}, {100, 90}};
    // Each side is a stroke of its own with two points; the remainder joins the last corner back
    // to the first, (100, 90) to (100, 50).
    for (int i = 0; i < 4; ++i) page.strokes.push_back({{outline[i], outline[(i + 1) % 4]}});
    for (double x : {115.0, 127.0}) page.strokes.push_back({{{x, 50}, {x, 90}}, false, hp::LineStyle::Dashed, 2});
    page.arcs.push_back({{200, 100}, 25, 0, 3.14159265358979 / 2});
    page.hatches.push_back({{{300, 50}, {340, 50}, {340, 90}, {300, 90}}, 45, 3, 3});
    return page;
}

TEST_F(PlotTest, WritersPdfSvgAndHpgl) {
    const hp::Page page = sample_page();
    EXPECT_DOUBLE_EQ(hp::area(page.hatches[0].boundary), 1600.0);

    // The writer returns an empty string on success, so a failure prints its message in the test's
    // output.
    ASSERT_EQ(hp::write_page(page, hp::Format::Pdf, (root / "p.pdf").string(), 0.01), "");
    const std::string pdf = slurp(root / "p.pdf");
    expect_a3_landscape(pdf);

    ASSERT_EQ(hp::write_page(page, hp::Format::Svg, (root / "p.svg").string(), 0.01), "");
    const std::string svg = slurp(root / "p.svg");
    EXPECT_NE(svg.find("width=\"420mm\""), std::string::npos);
    EXPECT_NE(svg.find("height=\"297mm\""), std::string::npos);
    EXPECT_EQ(count_of(svg, "<path"), 8);  // 6 lines, the arc, the hatch
    EXPECT_EQ(count_of(svg, "stroke-dasharray:6,3"), 2);
    // The hatch's path (the last) stays inside its square.
    const std::string last = svg.substr(svg.rfind("<path"));
    const std::regex number(R"((-?\d+(?:\.\d+)?) (-?\d+(?:\.\d+)?))");
    // The bounds start inverted. If no coordinate pair is found, x0 stays at 1e9 and the check
    // against 303 fails, so an empty path can't pass.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    // Cuts out the path data. The search for the closing quote starts 4 characters on, past the
    // space, the d, the equals sign and the opening quote, which would otherwise be found first.
    const std::string d = last.substr(last.find(" d=\""), last.find("\"", last.find(" d=\"") + 4) - last.find(" d=\""));
    for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    EXPECT_GE(x0, 300 - 1e-3);
    EXPECT_LE(x1, 340 + 1e-3);
    EXPECT_GE(y0, 50 - 1e-3);  // page coordinates: cairo writes the flip as the path's transform
    EXPECT_LE(y1, 90 + 1e-3);
    // The hatch must also come within 3 mm of the left and right sides; staying inside the square
    // would be true of a far too small hatch.
    EXPECT_LT(x0, 300 + 3);
    EXPECT_GT(x1, 340 - 3);

    // HP-GL: pens, line types and moves; the arc within the tolerance.
    const std::string hpgl = hp::hpgl_text(page, 0.01);
    EXPECT_EQ(hpgl.rfind("IN;", 0), 0u);
    EXPECT_NE(hpgl.find("SP1;LT;PU100.000,50.000;PD140.000,50.000;"), std::string::npos);
    EXPECT_NE(hpgl.find("SP2;LT2,9;PU115.000,50.000;PD115.000,90.000;"), std::string::npos);
    // One pen-up move for each of the 6 strokes, one for the arc, however many chords it has, and
    // one for each hatch segment.
    EXPECT_EQ(count_of(hpgl, "PU"), 6 + 1 + static_cast<int>(hp::hatch_segments(page.hatches[0]).size()));
    const std::vector<hp::Point> arc = hp::flatten(page.arcs[0], 0.01);
    // A chord lies farthest from its arc at the midpoint, so the radius less the midpoint's
    // distance from the centre is the error. For radius 25 and 0.01 a chord may span about 0.0566
    // radians, so the quarter circle needs at least 28 chords. The 1e-12 allows for rounding.
    for (std::size_t i = 0; i + 1 < arc.size(); ++i) {
        const double mx = (arc[i][0] + arc[i + 1][0]) / 2 - 200, my = (arc[i][1] + arc[i + 1][1]) / 2 - 100;
        EXPECT_LE(25 - std::hypot(mx, my), 0.01 + 1e-12);
    }
    EXPECT_EQ(hpgl.substr(hpgl.size() - 5), "SP0;\n");
}

// A drawing plotted by a lower-case name into the PDF queue, held, then
// released; deleted; names past 131 characters refused before the lookup.
TEST_F(PlotTest, DrawingPlottedReleasedAndDeleted) {
    drawing("SHEET_A3");
    int job = 0;
    KX_PLOT_request r = request("PLOTTERS:LASER", "FIRST");
    ASSERT_EQ(KX_PLOT_drawing("sheet_a3", &r, &job), 0);
    EXPECT_GT(job, 0);
    EXPECT_TRUE(fs::exists(root / "PLOTTERS" / "LASER" / ".held" / "FIRST.pdf"));
    // The same request is used again because destination and job name together identify the held
    // file; releasing moves the result up into the queue's own directory.
    r.action = KX_PLOT_ACTION_RELEASE;
    ASSERT_EQ(KX_PLOT_drawing("Sheet_A3", &r, &job), 0);
    const std::string pdf = slurp(root / "PLOTTERS" / "LASER" / "FIRST.pdf");
    expect_a3_landscape(pdf);

    r = request("PLOTTERS:VECTOR", "SECOND");
    ASSERT_EQ(KX_PLOT_drawing("SHEET_A3", &r, &job), 0);
    const std::string svg = slurp(root / "PLOTTERS" / "VECTOR" / ".held" / "SECOND.svg");
    EXPECT_EQ(count_of(svg, "<path"), 1);  // the sheet's border
    r.action = KX_PLOT_ACTION_DELETE;
    EXPECT_EQ(KX_PLOT_drawing("SHEET_A3", &r, &job), 0);
    EXPECT_FALSE(fs::exists(root / "PLOTTERS" / "VECTOR" / ".held" / "SECOND.svg"));

    r.action = 0;
    EXPECT_EQ(KX_PLOT_drawing("NO_SUCH", &r, &job), 1130004);
    // Sets the call counts back to zero, since the plots above may have looked up drawings too.
    // Both long names return 1130004, so only the count tells them apart: 131 characters cause a
    // lookup, 132 don't.
    host::control::clear_journal();
    EXPECT_EQ(KX_PLOT_drawing(std::string(131, 'Q').c_str(), &r, &job), 1130004);
    EXPECT_EQ(host::control::call_count("DWG_ask_drawing_by_name"), 1);
    EXPECT_EQ(KX_PLOT_drawing(std::string(132, 'Q').c_str(), &r, &job), 1130004);
    EXPECT_EQ(host::control::call_count("DWG_ask_drawing_by_name"), 1);
    EXPECT_EQ(KX_PLOT_drawing(nullptr, &r, &job), 1105004);
}

// The display: mode 2 plots the work view; action 4 answers 0 whatever
// the host does.
TEST_F(PlotTest, DisplayPlotAndDelete) {
    int job = 0;
    KX_PLOT_request r = request("PLOTTERS:PEN", "SCREEN");
    ASSERT_EQ(KX_PLOT_display(&r, &job), 0);
    const std::string hpgl = slurp(root / "PLOTTERS" / "PEN" / ".held" / "SCREEN.hpgl");
    // The 297 x 210 frame is one pen-down run that returns to its start at (0, 0).
    EXPECT_NE(hpgl.find("PU0.000,0.000;PD297.000,0.000,297.000,210.000,0.000,210.000,0.000,0.000;"),
              std::string::npos);
    r.action = KX_PLOT_ACTION_DELETE;
    EXPECT_EQ(KX_PLOT_display(&r, &job), 0);
    EXPECT_FALSE(fs::exists(root / "PLOTTERS" / "PEN" / ".held" / "SCREEN.hpgl"));
    // The queue doesn't exist, yet the delete answers 0; the same request with action 0 below
    // reports the missing queue.
    r = request("PLOTTERS:NONE", "X", KX_PLOT_ACTION_DELETE);
    EXPECT_EQ(KX_PLOT_display(&r, &job), 0);
    r.action = 0;
    EXPECT_EQ(KX_PLOT_display(&r, &job), PLOT_NO_QUEUE);
}

// A plotted drawing of the holed block's front view (100 x 20 on the sheet
// at scale 1, its centre at (200, 150); the hole of radius 11 at x = 50):
// the four outline lines solid, the hole's two silhouettes dashed, a note's
// text at its origin and a tabular note's grid. An edit of the view shows
// in the plot: the erased top line leaves it.
TEST_F(PlotTest, DrawingPlotsItsMemberViewsNotesAndTables) {
    double corner[3] = {0, 0, 0}, origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    const char* sizes[3] = {"100", "50", "20"};
    tag feature = NULL_TAG, body = NULL_TAG, hole = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    // The cylinder starts at z = -1 and is 22 long, so it ends at 21 and passes both faces of the
    // block, which lie at 0 and 20.
    ASSERT_EQ(KX_MODL_create_cylinder(2, body, origin, "22", "22", up, &hole), 0);
    const tag sheet = drawing("HOLED");
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    const double at[2] = {200, 150};
    tag front = NULL_TAG;
    ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "FRONT"), at, &info, &front), 0);
    // The SVG (plotted before the texts join: the writer's text output
    // keeps the font library's caches for the process): the border, the
    // view's boundary and the view's six lines; the two hidden lines dashed.
    int job = 0;
    KX_PLOT_request r = request("PLOTTERS:VECTOR", "HOLED");
    ASSERT_EQ(KX_PLOT_drawing("HOLED", &r, &job), 0);
    const std::string svg = slurp(root / "PLOTTERS" / "VECTOR" / ".held" / "HOLED.svg");
    EXPECT_EQ(count_of(svg, "<path"), 2 + 6);
    EXPECT_EQ(count_of(svg, "stroke-dasharray:6,3"), 2);

    host::drawing::make_note(DWG_ask_drawing_view(sheet), "HOLE 22", 37.5, 61.25, part);
    TABNOT_params_t table{};
    table.origin[0] = 300, table.origin[1] = 80;
    // Two rows and three columns, which matches the two heights and three widths set below. The
    // origin at x = 300 keeps the table clear of the view, which ends at x = 250.
    table.settings[0] = 2, table.settings[1] = 3;
    table.aspect_ratio = 1, table.border_type = 1;
    const unsigned int note = TABNOT_entity_c_create(part, &table);
    TABNOT_set_row_height(note, 0, 7), TABNOT_set_row_height(note, 1, 9);
    TABNOT_set_col_width(note, 0, 20), TABNOT_set_col_width(note, 1, 30), TABNOT_set_col_width(note, 2, 25);

    // Taken from the page model and not from a written file, so positions can be compared as
    // numbers. The page is kept as the state before the edit at the end.
    const hp::Page page = hp::page_of_drawing(sheet);
    struct Line {
        hp::LineStyle style;
        double x0, y0, x1, y1;
    };
    // Picks the view's lines: open strokes of two points left of x = 280, a limit between the view
    // and the table. The ends are put in ascending order, so the direction in which a line was
    // drawn doesn't matter.
    std::vector<Line> view_lines;
    for (const hp::Stroke& st : page.strokes)
        if (!st.closed && st.points.size() == 2 && st.points[0][0] < 280)
            view_lines.push_back({st.style, std::min(st.points[0][0], st.points[1][0]),
                                  std::min(st.points[0][1], st.points[1][1]), std::max(st.points[0][0], st.points[1][0]),
                                  std::max(st.points[0][1], st.points[1][1])});
    std::vector<std::array<double, 4>> solid, dashed;
    for (const Line& l : view_lines)
        (l.style == hp::LineStyle::Dashed ? dashed : solid).push_back({l.x0, l.y0, l.x1, l.y1});
    // Sorting by x0, y0, x1, y1 makes the comparison independent of the order in which the page
    // holds its strokes.
    std::sort(solid.begin(), solid.end());
    std::sort(dashed.begin(), dashed.end());
    // The front view shows x and z, and the block's centre (50, 10) lands on (200, 150). A model
    // point is thus moved by 150 and 140: the top edge at z = 20 comes to y = 160.
    const std::vector<std::array<double, 4>> outline = {
        {150, 140, 150, 160}, {150, 140, 250, 140}, {150, 160, 250, 160}, {250, 140, 250, 160}};
    // The hole's sides are at x = 50 - 11 = 39 and 50 + 11 = 61, which become 189 and 211 on the
    // sheet.
    const std::vector<std::array<double, 4>> holes = {{189, 140, 189, 160}, {211, 140, 211, 160}};
    // The sizes must match before the loops below index both lists.
    ASSERT_EQ(solid.size(), outline.size());
    ASSERT_EQ(dashed.size(), holes.size());
    for (std::size_t i = 0; i < outline.size(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(solid[i][k], outline[i][k], 1e-6) << i << " " << k;
    for (std::size_t i = 0; i < holes.size(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(dashed[i][k], holes[i][k], 1e-6) << i << " " << k;
    // The note's text at its origin.
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].characters, "HOLE 22");
    EXPECT_DOUBLE_EQ(page.texts[0].at[0], 37.5);
    EXPECT_DOUBLE_EQ(page.texts[0].at[1], 61.25);
    // The table: three row lines down from y = 80 (80, 73, 64), four column
    // lines from x = 300 (300, 320, 350, 375).
    std::vector<double> row_ys, column_xs;
    // The other side of the 280 limit: a stroke with equal y at both ends is a row line, any other
    // a column line. The lists aren't sorted, so the checks also fix the order, rows downwards and
    // columns to the right.
    for (const hp::Stroke& st : page.strokes) {
        if (st.closed || st.points.size() != 2 || st.points[0][0] < 280) continue;
        if (st.points[0][1] == st.points[1][1]) row_ys.push_back(st.points[0][1]);
        else column_xs.push_back(st.points[0][0]);
    }
    EXPECT_EQ(row_ys, (std::vector<double>{80, 73, 64}));
    EXPECT_EQ(column_xs, (std::vector<double>{300, 320, 350, 375}));

    // Erased in the view, the top line leaves the plot.
    tag top_edge = NULL_TAG;
    // Finds the visible curve with both ends at y = 160, the view's top line in sheet coordinates,
    // and takes the model object it came from, which is what the erase call needs.
    for (const host::drawing::ViewCurve& c : host::drawing::view_curves(front))
        if (!c.hidden && std::abs(c.points[0][1] - 160) < 1e-6 && std::abs(c.points[1][1] - 160) < 1e-6)
            top_edge = c.source;
    // Without this check a search that found nothing would go on to erase a null tag.
    ASSERT_NE(top_edge, NULL_TAG);
    ASSERT_EQ(uc6400(name_of(front).c_str(), top_edge), 0);
    // Exactly one stroke fewer than before the edit: the erase takes the top line out and leaves
    // the number of other strokes, the table's included, as it was.
    EXPECT_EQ(hp::page_of_drawing(sheet).strokes.size(), page.strokes.size() - 1);
}

}  // namespace

// Shop documents: the template reader's refusals as a table, the shipped
// templates rendered from a small document and read back, and the writer's
// key look-up and whole-file writing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/cam_shopdoc.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_shopdoc_test {

namespace sd = host::cam::shopdoc;
namespace ho = host::cam::output;

// One template text and the verdict the reader must give on it. A code of 0 means the text is
// taken; the line and the reason are then not compared, so those rows carry 0 and an empty string
// as fillers.
struct ReaderCase {
    const char* what;
    std::string text;
    int code;
    int line;
    const char* reason;  // a part of the reason
};

// `inner` inside `depth` sections: the operations list, then conditions.
std::string nested(int depth, const std::string& inner) {
    // The operations section counts as the first level, so the loop starts at 1 and adds depth - 1
    // conditions: a depth of 16 gives operations and 15 times first. It has to be outermost
    // because the conditions are refused on the bare page.
    std::string open = "{{#operations}}", close = "{{/operations}}";
    for (int i = 1; i < depth; ++i) {
        open += "{{#first}}";
        // Closes are put in front, so the innermost section is closed first; appending them would
        // give crossed sections, which the reader refuses for another reason than depth.
        close = "{{/first}}" + close;
    }
    return open + inner + close;
}

// Limits are tested from both sides: 16 levels and 17, the longest text and one character more, a
// name of 40 letters and one of 41. The name of 40 passes the length check and is then refused as
// unknown, which shows that the length was not the reason. The text with the NUL byte is built
// with its length of 8, since a plain literal would end at the NUL.
const std::vector<ReaderCase>& reader_cases() {
    constexpr int kBad = SHOPDOC_ERR_BAD_TEMPLATE;
    // Static, so the long texts are built once and the returned reference stays valid after the
    // call.
    static const std::vector<ReaderCase> cases = {
        {"text and values", "<p>{{part}}</p>\n<p>{{ units }}</p>\n", 0, 0, ""},
        {"a comment with braces", "{{! {{part}} is written here }}\n", 0, 0, ""},
        {"page values inside sections", "{{#operations}}{{#path}}{{units}}{{time}}{{/path}}{{/operations}}", 0, 0, ""},
        {"first inside path", "{{#operations}}{{#path}}{{^last}},{{/last}}{{/path}}{{/operations}}", 0, 0, ""},
        {"the deepest nesting", nested(16, "{{name}}"), 0, 0, ""},
        {"the longest template", std::string(SHOPDOC_MAX_TEMPLATE, 'a'), 0, 0, ""},
        {"a template too long", std::string(SHOPDOC_MAX_TEMPLATE + 1, 'a'), kBad, 0, "longer than 262144"},
        {"a NUL byte", std::string("a\nb\n c\0d", 8), kBad, 3, "NUL"},
        {"an unknown name", "x\n\n<td>{{parts}}</td>\n", kBad, 3, "unknown name 'parts'"},
        {"an unterminated tag", "a\n{{part\n}}\n", kBad, 2, "without its '}}'"},
        {"an unterminated comment", "{{! a comment\n}}", kBad, 1, "without its '}}'"},
        {"an empty tag", "\n{{ }}", kBad, 2, "without a name"},
        {"an open without a name", "{{#}}", kBad, 1, "without a name"},
        {"a tag that is no name", "{{pa-rt}}", kBad, 1, "no name"},
        {"a name too long", "{{" + std::string(41, 'a') + "}}", kBad, 1, "longer than 40"},
        {"a name of 40", "{{" + std::string(40, 'a') + "}}", kBad, 1, "unknown name"},
        {"a close without open", "a\n{{/operations}}", kBad, 2, "closed but not open"},
        {"a section never closed", "a\n{{#operations}}\n{{name}}\n", kBad, 2, "'operations' is never closed"},
        {"sections crossed", "{{#operations}}\n{{#path}}\n{{/operations}}\n{{/path}}", kBad, 3,
         "'operations' closed while 'path' of line 2 is open"},
        {"a value as a section", "{{#part}}{{/part}}", kBad, 1, "'part' is a value, not a section"},
        {"a section as a value", "{{#operations}}{{path}}{{/operations}}", kBad, 1, "'path' is a section"},
        {"an operation value on the page", "{{name}}", kBad, 1, "'name' stands outside its section"},
        {"a path figure outside path", "{{#operations}}\n{{path_length}}{{/operations}}", kBad, 2,
         "'path_length' stands outside its section"},
        {"a condition on the page", "{{#last}}{{/last}}", kBad, 1, "'last' stands outside its section"},
        {"a list inside another", "{{#operations}}{{#tools}}{{/tools}}{{/operations}}", kBad, 1,
         "'tools' stands outside its section"},
        {"the uses of a tool outside it", "{{#tool_operations}}{{/tool_operations}}", kBad, 1, "outside its section"},
        {"nesting too deep", nested(17, ""), kBad, 1, "nested deeper than 16"},
    };
    return cases;
}

TEST(ShopdocReader, TakesAndRefusesTemplates) {
    for (const ReaderCase& c : reader_cases()) {
        sd::Template t;
        // A node is there before the reader runs, so an empty list after a refusal proves that the
        // reader emptied it and did not merely leave it alone.
        t.nodes.emplace_back();
        // No row expects -1, so a refusal that leaves the line unset fails even where 0 is
        // expected.
        int line = -1;
        std::string why;
        EXPECT_EQ(sd::read_template(c.text, t, &line, &why), c.code) << c.what << ": " << why;
        // For a template that is taken only the code is checked here; what it renders to is the
        // matter of the tests below.
        if (c.code == 0) continue;
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        EXPECT_TRUE(t.nodes.empty()) << c.what;
    }
}

TEST(ShopdocReader, EscapesAndFormatsWhatItWrites) {
    sd::Template t;
    // The path sections stand inside operations, while the comma hangs on last and the exclamation
    // mark on an empty list of skipped operations, so one line of output covers plain values,
    // sections and inverted sections.
    ASSERT_EQ(
        sd::read_template("[{{part}}]{{#operations}}<{{index}}:{{feed}}:{{spindle_rpm}}:{{#path}}{{time}}{{/path}}"
                          "{{^path}}none{{/path}}{{^last}},{{/last}}>{{/operations}}{{^skipped}}!{{/skipped}}",
                          t),
        0);
    ho::Document d;
    // Holds the five characters that have to be escaped in HTML text and attributes, each of them
    // once.
    d.part = "A<B&C>\"q'";
    ho::OperationFigures a, b;
    // Lengths and feeds are written with three decimals, so this one becomes 1234.568.
    a.feed = 1234.56789;
    // A speed is written without decimals. 2999.5 becomes 3000 whether halves go up or to the even
    // number.
    a.spindle_rpm = 2999.5;
    a.has_path = true;
    // Just above the middle between 0.37 and 0.38, so two decimals give 0.38 whatever the rule for
    // ties.
    a.time = 0.375000001;
    b.feed = -0.0004;  // rounds to nothing: no sign
    b.time = 7;        // without a path: not shown
    d.operations = {a, b};
    // The second operation sets no speed and shows 0, has no path and so shows none instead of its
    // time of 7, and as the last one gets no comma. The exclamation mark appears because nothing
    // was skipped.
    EXPECT_EQ(sd::render(t, d), "[A&lt;B&amp;C&gt;&quot;q&#39;]<1:1234.568:3000:0.38,><2:0.000:0:none>!");
    // A figure that is not finite is written as a dash, so that no inf reaches the page; the other
    // figures of the operation are unaffected.
    d.operations[0].time = std::numeric_limits<double>::infinity();
    // One entry is enough to make the inverted section vanish, and with it the exclamation mark at
    // the end of the page.
    d.skipped = {"X"};
    EXPECT_EQ(sd::render(t, d), "[A&lt;B&amp;C&gt;&quot;q&#39;]<1:1234.568:3000:-,><2:0.000:0:none>");
    // Lines of nothing but sections and comments are left out whole.
    d.operations[0].name = "R1";
    d.operations[1].name = "F2";
    // The same template object is read into a second time. The page below shows nothing of the
    // first text, so a read replaces the nodes and does not add to them.
    ASSERT_EQ(sd::read_template("a\r\n {{#operations}}\t{{! each }}\r\n-{{name}}\n{{/operations}}\n"
                                "{{#skipped}} {{name}} {{/skipped}}\n{{^skipped}}none{{/skipped}}\nb",
                                t),
              0);
    // The line with the operations tag goes together with its blanks, its comment and its CR LF,
    // while the CR LF after the a stays. The line for the skipped entry holds a value and keeps
    // its blanks and its end. The inverted section's line holds the word none, so it counts as
    // text: the word is not written, but the line end is, which gives the empty line before b.
    EXPECT_EQ(sd::render(t, d), "a\r\n-R1\n-F2\n X \n\nb");
}

// ---- The shipped templates ---------------------------------------------------

// A small program: a roughing operation with a path, a finishing one
// without, a drilling one with; two tools; one operation skipped.
ho::Document small_document() {
    // Part, setup, program, operation, tool and skipped names contain characters that need
    // escaping, so every page built from this document also tests the escaping of each place where
    // they are shown.
    ho::Document d;
    d.part = "A<B&C";
    d.setup = "SETUP'1";
    d.units = "MM";
    d.program = "PROGRAM \"main\"";
    ho::OperationFigures rough;
    rough.name = "ROUGH<1>";
    rough.type_name = "mill_planar";
    rough.subtype = "FACE_MILLING";
    rough.program = "P&1";
    rough.tool = "T&10";
    rough.tool_diameter = 10.25;
    rough.feed = 250;
    rough.spindle_rpm = 3000;
    rough.has_path = true;
    // Chosen with the drilling path of 47.6544 to add up to exactly 60.
    rough.path_length = 12.3456;
    rough.cutting_length = 9.1234;
    rough.rapid_length = 3.2222;
    rough.rapid_rate = 10000;
    rough.time = 0.37;
    // A copy of the roughing operation, so it shares the tool, the feed and the speed. Only the
    // name and the path figures differ, which keeps the effect of a missing path apart from
    // everything else.
    ho::OperationFigures finish = rough;
    finish.name = "FINISH";
    finish.has_path = false;
    finish.path_length = finish.cutting_length = finish.rapid_length = finish.time = 0;
    ho::OperationFigures drill;
    drill.name = "DRILL_1";
    drill.type_name = "drill";
    drill.subtype = "DRILLING";
    drill.program = "P2";
    drill.tool = "DRILL_5";
    drill.tool_diameter = 5;
    drill.feed = 80;
    drill.spindle_rpm = 1200;
    drill.has_path = true;
    drill.path_length = 47.6544;
    drill.cutting_length = 40.0002;
    drill.rapid_length = 7.6546;
    drill.rapid_rate = 8000;
    drill.time = 0.5009567875;
    // The order matters: the tests pick rows by position, and the index shown on a page counts
    // from 1 in this order.
    d.operations = {rough, finish, drill};
    // Kept in step with the operations by hand: the mill lists the two operations that name it and
    // the drill lists one. After a change to an operation's name or tool this line has to follow.
    d.tools = {{"T&10", "MILL", 10.25, {"ROUGH<1>", "FINISH"}}, {"DRILL_5", "DRILL", 5, {"DRILL_1"}}};
    d.skipped = {"OLD'OP"};
    // The sum of the two path times, 0.37 + 0.5009567875. The document is given only this total
    // here; the total lengths on the pages are worked out from the operations.
    d.total_time = 0.8709567875;
    return d;
}

// Reads a template from the installed directory under the same size limit the reader has. A failed
// read is recorded as a test failure, and the caller goes on with whatever text there is.
std::string shipped(const std::string& file) {
    std::string text;
    EXPECT_EQ(host::cam::read_file(host::cam::template_directory() + "/" + file, SHOPDOC_MAX_TEMPLATE, text), 0)
        << file;
    return text;
}

// Reads a shipped template and renders the document with it. The check is an EXPECT because the
// fatal ASSERT form returns without a value and cannot be used in a function that returns a
// string; a refusal is reported with its file, line and reason.
std::string page_of(const std::string& file, const ho::Document& d) {
    sd::Template t;
    int line = 0;
    std::string why;
    EXPECT_EQ(sd::read_template(shipped(file), t, &line, &why), 0) << file << ":" << line << ": " << why;
    return sd::render(t, d);
}

// The elements <tag class="<cls>...">...</tag> of a page, in order: the
// text between the opening tag and the close.
std::vector<std::string> elements(const std::string& page, const std::string& tag, const std::string& cls) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + " class=\"" + cls;
    const std::string close = "</" + tag + ">";
    // The search goes on one character after the last hit, not after the element's end, so
    // matching elements inside a matching element are found too.
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        // The class must end here or be followed by another class. Without this check a search for
        // operation would also take operations or operation_count. At the very end of the page the
        // index equals the length, which for a const string yields a NUL and so is passed over.
        const char next = page[at + open.size()];
        if (next != '"' && next != ' ') continue;
        const std::size_t begin = page.find('>', at) + 1;
        // The text ends at the first closing tag of that name, so an element holding another of
        // the same tag would be cut short at the inner one's end.
        out.push_back(page.substr(begin, page.find(close, begin) - begin));
    }
    return out;
}

// The cells of a row by their first class.
std::map<std::string, std::string> cells(const std::string& row) {
    std::map<std::string, std::string> out;
    const std::string open = "<td class=\"";
    for (std::size_t at = row.find(open); at != std::string::npos; at = row.find(open, at + 1)) {
        const std::size_t name = at + open.size();
        // Ends at a blank or the closing quote, so a cell with the classes feed and num is filed
        // under feed alone.
        const std::string cls = row.substr(name, row.find_first_of(" \"", name) - name);
        const std::size_t begin = row.find('>', at) + 1;
        // A class that occurs twice in a row keeps its last cell, because the assignment
        // overwrites the earlier one.
        out[cls] = row.substr(begin, row.find("</td>", begin) - begin);
    }
    return out;
}

// Checks what the three shipped pages share: the heading table, the list of skipped operations,
// and that neither a raw name nor an unrendered tag is left anywhere on the page.
void expect_header(const std::string& page, const std::string& file) {
    const std::vector<std::string> header = elements(page, "table", "header");
    // Being fatal, this leaves the helper before header[0] is touched, but it does not end the
    // calling test, which goes on with its own checks.
    ASSERT_EQ(header.size(), 1u) << file;
    const std::map<std::string, std::string> expected = {
        {"part", "A&lt;B&amp;C"}, {"setup", "SETUP&#39;1"}, {"program", "PROGRAM &quot;main&quot;"}, {"units", "MM"}};
    // Comparing whole maps also fails on a cell too many, not only on a missing or wrong one.
    EXPECT_EQ(cells(header[0]), expected) << file;
    EXPECT_EQ(elements(page, "li", "skipped"), std::vector<std::string>{"OLD&#39;OP"}) << file;
    EXPECT_EQ(page.find("A<B&C"), std::string::npos) << file;
    EXPECT_EQ(page.find("{{"), std::string::npos) << file;
}

TEST(ShopdocPages, OperationListShowsEachOperationsFigures) {
    const std::string page = page_of("operation_list.tpl", small_document());
    expect_header(page, "operation_list.tpl");
    const std::vector<std::string> rows = elements(page, "tr", "operation");
    ASSERT_EQ(rows.size(), 3u);
    const std::map<std::string, std::string> rough = cells(rows[0]);
    // The row is compared as a whole, so adding a column to the shipped template means adding it
    // here.
    const std::map<std::string, std::string> expected = {{"index", "1"},
                                                         {"name", "ROUGH&lt;1&gt;"},
                                                         {"type", "mill_planar"},
                                                         {"subtype", "FACE_MILLING"},
                                                         {"program", "P&amp;1"},
                                                         {"tool", "T&amp;10"},
                                                         {"tool_diameter", "10.250"},
                                                         {"feed", "250.000"},
                                                         {"spindle_rpm", "3000"},
                                                         {"rapid_rate", "10000.000"},
                                                         {"path_length", "12.346"},
                                                         {"cutting_length", "9.123"},
                                                         {"rapid_length", "3.222"},
                                                         {"time", "0.37"}};
    EXPECT_EQ(rough, expected);
    const std::map<std::string, std::string> finish = cells(rows[1]);
    EXPECT_EQ(finish.at("name"), "FINISH");
    // The cells must be absent, not zero: an operation without a path shows the no_path cell in
    // place of its figures.
    EXPECT_EQ(finish.count("path_length"), 0u);
    EXPECT_EQ(finish.count("time"), 0u);
    EXPECT_EQ(finish.count("no_path"), 1u);
    const std::map<std::string, std::string> drill = cells(rows[2]);
    // The pathless operation still takes a number, so the drilling one is 3 and not 2.
    EXPECT_EQ(drill.at("index"), "3");
    EXPECT_EQ(drill.at("path_length"), "47.654");
    EXPECT_EQ(drill.at("time"), "0.50");
    // If the row of totals is missing, at throws, and the test framework reports that as a failure
    // of this test.
    const std::map<std::string, std::string> total = cells(elements(page, "tr", "total").at(0));
    EXPECT_EQ(total.at("total_path_length"), "60.000");  // the finishing operation has no figures
    // 9.1234 + 40.0002 is 49.1236, shown as 49.124. Adding the figures as shown, 9.123 + 40.000,
    // would give 49.123, so this tells a sum of the exact values from a sum of the rounded ones.
    EXPECT_EQ(total.at("total_cutting_length"), "49.124");
    EXPECT_EQ(total.at("total_rapid_length"), "10.877");
    EXPECT_EQ(total.at("total_time"), "0.87");
}

TEST(ShopdocPages, ToolListShowsToolsWithTheirOperations) {
    const std::string page = page_of("tool_list.tpl", small_document());
    expect_header(page, "tool_list.tpl");
    const std::vector<std::string> rows = elements(page, "tr", "tool");
    ASSERT_EQ(rows.size(), 2u);
    const std::map<std::string, std::string> mill = cells(rows[0]);
    EXPECT_EQ(mill.at("index"), "1");
    EXPECT_EQ(mill.at("name"), "T&amp;10");
    EXPECT_EQ(mill.at("subtype"), "MILL");
    EXPECT_EQ(mill.at("diameter"), "10.250");
    EXPECT_EQ(mill.at("operation_count"), "2");
    // The operations sit in spans inside one cell, in the order the document lists them for the
    // tool.
    EXPECT_EQ(elements(mill.at("operations"), "span", "operation"),
              (std::vector<std::string>{"ROUGH&lt;1&gt;", "FINISH"}));
    // The comma must stand between the spans; together with the two elements found above this
    // shows that it separates names and is not part of one.
    EXPECT_NE(mill.at("operations").find("</span>, <span"), std::string::npos);
    const std::map<std::string, std::string> drill = cells(rows[1]);
    EXPECT_EQ(drill.at("name"), "DRILL_5");
    EXPECT_EQ(drill.at("diameter"), "5.000");
    EXPECT_EQ(elements(drill.at("operations"), "span", "operation"), std::vector<std::string>{"DRILL_1"});
    // The class of the paragraph for an empty list must not occur when there are tools.
    EXPECT_EQ(page.find("tools_none"), std::string::npos);
}

TEST(ShopdocPages, ProgramSummaryShowsTotalsAndOrder) {
    const std::string page = page_of("program_summary.tpl", small_document());
    expect_header(page, "program_summary.tpl");
    const std::map<std::string, std::string> expected = {{"operation_count", "3"},
                                                         {"tool_count", "2"},
                                                         {"skipped_count", "1"},
                                                         {"total_path_length", "60.000"},
                                                         {"total_cutting_length", "49.124"},
                                                         {"total_rapid_length", "10.877"},
                                                         {"total_time", "0.87"}};
    // Comparing with a list of one value also requires that each class occurs in exactly one cell
    // of the page.
    for (const auto& [cls, value] : expected)
        EXPECT_EQ(elements(page, "td", cls), std::vector<std::string>{value}) << cls;
    // Skipped operations are list items as well; the class keeps the two lists apart.
    const std::vector<std::string> order = elements(page, "li", "operation");
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(elements(order[0], "span", "name"), std::vector<std::string>{"ROUGH&lt;1&gt;"});
    EXPECT_EQ(elements(order[0], "span", "time"), std::vector<std::string>{"0.37"});
    EXPECT_EQ(elements(order[1], "span", "name"), std::vector<std::string>{"FINISH"});
    // Where the other entries show a time, this one says in words that there is none to show.
    EXPECT_NE(order[1].find("no tool path"), std::string::npos);
    EXPECT_EQ(elements(order[2], "span", "time"), std::vector<std::string>{"0.50"});
}

TEST(ShopdocPages, EmptyListsSayNone) {
    ho::Document d = small_document();
    d.skipped.clear();
    d.tools.clear();
    d.operations.clear();
    // The three pages carry the same paragraph for an empty list of skipped operations, so one
    // loop covers them.
    for (const char* file : {"operation_list.tpl", "tool_list.tpl", "program_summary.tpl"}) {
        const std::string page = page_of(file, d);
        EXPECT_NE(page.find("<p class=\"skipped_none\">None.</p>"), std::string::npos) << file;
        EXPECT_TRUE(elements(page, "li", "skipped").empty()) << file;
        // An empty list has to leave out the list element itself, not just its items.
        EXPECT_EQ(page.find("<ul"), std::string::npos) << file;
    }
    EXPECT_NE(page_of("tool_list.tpl", d).find("tools_none"), std::string::npos);
    EXPECT_NE(page_of("program_summary.tpl", d).find("operations_none"), std::string::npos);
}

// ---- The writer ----------------------------------------------------------------

class ShopdocWriter : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        // The directory bears the name of the running test, so tests of this fixture do not see
        // each other's files.
        dir_ = ::testing::TempDir() + "shopdoc_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left if it ended before its TearDown; the tests compare the
        // complete contents of the directory, so a leftover would fail them.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        CamTest::TearDown();
    }

    // Writes the small document under a key and returns the error code that was raised, or 0 if
    // none was. Failures thus become values a test can compare.
    static int write(const std::string& key, const std::string& file) {
        static const host::Call call("shopdoc_test", nullptr);
        return raised([&] { ho::write_shop_document(call, small_document(), key, file); });
    }
    // Opened in binary mode, so line ends are compared as they were written. A file that cannot be
    // opened reads as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The session's shop-document template file replaced by one of the
    // test's own.
    void use_keys(const std::string& text) {
        // The stream is a temporary that is closed at the end of this statement, so the keys are
        // on disk before the session is pointed at them.
        std::ofstream(dir_ + "/keys.dat", std::ios::binary) << text;
        host::cam::edit_session(host::parts::work_part()).doc_template = dir_ + "/keys.dat";
    }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // The names in the test's directory.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        // Directories are listed along with files. The order of a directory iterator is
        // unspecified, hence the sort below.
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Without a slash at the end; the tests add one before each name.
    std::string dir_;
};

TEST_F(ShopdocWriter, WritesEachShippedKeyWhole) {
    for (const char* key : {"OPERATION_LIST", "TOOL_LIST", "PROGRAM_SUMMARY"}) {
        const std::string file = dir_ + "/" + key + ".html";
        // An older file of the same name is there first, so the test covers replacing a page and
        // not only creating one.
        put(std::string(key) + ".html", "earlier");
        ASSERT_EQ(write(key, file), 0) << key;
        const std::string page = read(file);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the page begins with the doctype line.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u) << key;
        EXPECT_NE(page.find("</html>"), std::string::npos) << key;
        EXPECT_EQ(elements(page, "td", "part"), std::vector<std::string>{"A&lt;B&amp;C"}) << key;
    }
    // Just the three pages may be there, so an intermediate file left by the writer would show up
    // here.
    EXPECT_EQ(files(), (std::vector<std::string>{"OPERATION_LIST.html", "PROGRAM_SUMMARY.html", "TOOL_LIST.html"}));
}

TEST_F(ShopdocWriter, FailuresLeaveNothingBehind) {
    const std::string file = dir_ + "/page.html";
    put("page.html", "earlier page");
    EXPECT_EQ(write("NO_SUCH_KEY", file), OUTPUT_ERR_NO_KEY);
    EXPECT_EQ(write("operation_list", file), OUTPUT_ERR_NO_KEY);  // keys are matched exactly
    // A missing directory is an error and is not created; the listing at the end confirms that.
    EXPECT_EQ(write("OPERATION_LIST", dir_ + "/missing/page.html"), OUTPUT_ERR_WRITE);
    EXPECT_EQ(write("OPERATION_LIST", ""), OUTPUT_ERR_WRITE);
    // A directory of the name is not replaced.
    std::filesystem::create_directory(dir_ + "/taken.html");
    EXPECT_EQ(write("OPERATION_LIST", dir_ + "/taken.html"), OUTPUT_ERR_WRITE);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/taken.html"));
    // Checked after all the failures, so none of the calls above, including the two that named
    // this very file, may have touched it.
    EXPECT_EQ(read(file), "earlier page");
    EXPECT_EQ(files(), (std::vector<std::string>{"page.html", "taken.html"}));
}

// The complete text of a key file and the code expected when the key K is written with it; other
// sections are there only to show that they do not count.
struct KeyCase {
    const char* what;
    std::string keys;
    int code;
};

TEST_F(ShopdocWriter, KeyFilesAndTemplateFiles) {
    put("good.tpl", "<p>{{part}}</p>\n");
    put("bad.tpl", "<p>\n{{#operations}}\n");
    // One character over the limit and, in the next file, exactly at it.
    put("long.tpl", std::string(SHOPDOC_MAX_TEMPLATE + 1, 'a'));
    put("longest.tpl", std::string(SHOPDOC_MAX_TEMPLATE, 'a'));
    // Template names are looked up beside the key file. The first row shows that blanks, comments,
    // other settings and a bad name under another key do no harm; the third, that a template is
    // not borrowed from another key. A name starting with two dots is refused even without a
    // slash.
    const std::vector<KeyCase> cases = {
        {"a template beside the keys", "[K]\n# note\n  template = good.tpl  \nother=1\n[L]\ntemplate=x/y\n", 0},
        {"the longest template", "[K]\ntemplate=longest.tpl\n", 0},
        {"no template line", "[K]\nformat=html\n[L]\ntemplate=good.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE_NAME},
        {"two template lines", "[K]\ntemplate=good.tpl\ntemplate=good.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE_NAME},
        {"a path", "[K]\ntemplate=sub/good.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE_NAME},
        {"a way up", "[K]\ntemplate=..good.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE_NAME},
        {"an empty name", "[K]\ntemplate=\n", SHOPDOC_ERR_BAD_TEMPLATE_NAME},
        {"a file that is not there", "[K]\ntemplate=none.tpl\n", CAM_ERR_NO_TEMPLATE_FILE},
        {"a template that does not read", "[K]\ntemplate=bad.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE},
        {"a template too long", "[K]\ntemplate=long.tpl\n", SHOPDOC_ERR_BAD_TEMPLATE},
        {"keys that do not read", "template=good.tpl\n[K]\n", CAM_ERR_BAD_TEMPLATE_KEYS},
    };
    const std::string file = dir_ + "/page.html";
    for (const KeyCase& c : cases) {
        // Put back for every case, since a successful one replaces it and the next refusal must
        // find the earlier text unchanged.
        put("page.html", "earlier page");
        use_keys(c.keys);
        EXPECT_EQ(write("K", file), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_NE(read(file), "earlier page") << c.what;
        } else {
            EXPECT_EQ(read(file), "earlier page") << c.what;
        }
        // The writer's intermediate file bears this ending; it must be gone after a success as
        // well as after a failure.
        EXPECT_FALSE(std::filesystem::exists(file + ".partial")) << c.what;
    }
    use_keys("[K]\ntemplate=good.tpl\n");
    ASSERT_EQ(write("K", file), 0);
    EXPECT_EQ(read(file), "<p>A&lt;B&amp;C</p>\n");
    // A key file that is not there gives the same code as a template file that is not there.
    host::cam::edit_session(host::parts::work_part()).doc_template = dir_ + "/absent.dat";
    EXPECT_EQ(write("K", file), CAM_ERR_NO_TEMPLATE_FILE);
}

}  // namespace cam_shopdoc_test

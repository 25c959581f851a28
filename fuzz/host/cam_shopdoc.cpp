// Fuzz target over the reader of shop-document templates. The input is a
// template's text; the reader must take it or refuse it whole with its
// code, a line of the text and a reason; a template taken is rendered over
// a small fixed document, which must give the same page twice, keep the
// text of a template without tags as it stands and stay within a bound of
// the template's size (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "host/apps/machining/cam_shopdoc.h"

namespace {

[[noreturn]] void shopdoc_fuzz_fail(const char* what) {
    std::fprintf(stderr, "shop-document template reader: %s\n", what);
    std::abort();
}

const host::cam::output::Document& shopdoc_fuzz_document() {
    static const host::cam::output::Document d = [] {
        host::cam::output::Document made;
        made.part = "A<B&C";
        made.setup = "SETUP'1";
        made.units = "MM";
        made.program = "PROGRAM \"1\"";
        host::cam::output::OperationFigures a;
        a.name = "ROUGH<1>";
        a.type_name = "mill_planar";
        a.subtype = "FACE_MILLING";
        a.program = "P1";
        a.tool = "T&10";
        a.tool_diameter = 10.25;
        a.feed = 250;
        a.spindle_rpm = 3000;
        a.has_path = true;
        a.path_length = 12.3456;
        a.cutting_length = 9.1234;
        a.rapid_length = 3.2222;
        a.rapid_rate = 10000;
        a.time = 0.37;
        host::cam::output::OperationFigures b = a;
        b.name = "FINISH";
        b.has_path = false;
        host::cam::output::OperationFigures c = a;
        c.name = "DRILL_1";
        c.tool = "DRILL_5";
        c.feed = 0;
        c.time = std::numeric_limits<double>::infinity();  // a time without a feed
        made.operations = {a, b, c};
        made.tools = {{"T&10", "MILL", 10.25, {"ROUGH<1>", "FINISH"}}, {"DRILL_5", "DRILL", 5, {"DRILL_1"}}};
        made.skipped = {"OLD'OP"};
        made.total_time = 0.87;
        return made;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sd = host::cam::shopdoc;
    const std::string text(reinterpret_cast<const char*>(data), size);
    sd::Template page;
    int line = -1;
    std::string why;
    const int code = sd::read_template(text, page, &line, &why);
    if (code != 0) {
        if (code != SHOPDOC_ERR_BAD_TEMPLATE || !page.nodes.empty() || why.empty()) shopdoc_fuzz_fail("a bad refusal");
        std::size_t lines = 1;
        for (char ch : text) lines += ch == '\n';
        if (line < 0 || static_cast<std::size_t>(line) > lines) shopdoc_fuzz_fail("a refusal off the text");
        return 0;
    }
    if (text.size() > SHOPDOC_MAX_TEMPLATE || text.find('\0') != std::string::npos)
        shopdoc_fuzz_fail("took a bad text");
    const std::string out = sd::render(page, shopdoc_fuzz_document());
    if (sd::render(page, shopdoc_fuzz_document()) != out) shopdoc_fuzz_fail("two pages differ");
    if (text.find("{{") == std::string::npos && out != text) shopdoc_fuzz_fail("plain text changed");
    // A tag is at least 4 bytes and writes at most 40, at most 4 times
    // over (the tools by their operations).
    if (out.size() > 40 * text.size() + 1) shopdoc_fuzz_fail("a page out of bound");
    return 0;
}

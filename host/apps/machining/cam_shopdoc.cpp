// Shop documents: the template reader, the page made from a template and
// a document, and the writer of the page (the language is in
// cam_shopdoc.h).
#include "host/apps/machining/cam_shopdoc.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_session.h"

namespace host::cam::shopdoc {

namespace {

// The names of the language: values, lists and conditions, each of a
// scope. The entry's index is the Node's field.
enum class Field {
    // A new name needs an entry here, a row at the same place in kShopdocFields and a case in the
    // PageWriter switch for its kind. Those switches end in a default that answers for one
    // particular field, or for the "last" conditions, so a forgotten case writes another field's
    // figure instead of failing.
    Part,
    Setup,
    Units,
    Program,
    OperationCount,
    ToolCount,
    SkippedCount,
    TotalPath,
    TotalCutting,
    TotalRapid,
    TotalTime,
    Operations,
    Tools,
    Skipped,
    OpIndex,
    OpName,
    OpType,
    OpSubtype,
    OpProgram,
    OpTool,
    OpToolDiameter,
    OpFeed,
    OpSpindle,
    OpRapidRate,
    OpPath,
    OpFirst,
    OpLast,
    // The next four can be named only inside a "path" section, as no other row opens the scope
    // they stand in. Figures of a path are thus asked for only where the operation has one.
    PathLength,
    CuttingLength,
    RapidLength,
    Time,
    ToolIndex,
    ToolName,
    ToolSubtype,
    ToolDiameter,
    ToolOperationCount,
    ToolOperations,
    ToolFirst,
    ToolLast,
    UseIndex,
    UseName,
    UseFirst,
    UseLast,
    SkipIndex,
    SkipName,
    SkipFirst,
    SkipLast,
};

// The first three are written in place by PageWriter::value; List and Condition open a section.
// is_value draws that line for the reader.
enum class Kind { Text, Real, Integer, List, Condition };

struct FieldEntry {
    Field id;
    const char* name;
    Scope scope;  // where the name stands
    Kind kind;
    // Digits after the decimal point, handed to shopdoc_number. The other kinds carry 0 here and
    // never read it.
    int places;   // Real
    // "first" and "last" open the scope they stand in, so the names around them mean the same
    // inside. A value's row repeats its own scope, which is not read.
    Scope opens;  // List, Condition: the scope of what it holds
};

constexpr FieldEntry kShopdocFields[] = {
    {Field::Part, "part", Scope::Page, Kind::Text, 0, Scope::Page},
    {Field::Setup, "setup", Scope::Page, Kind::Text, 0, Scope::Page},
    {Field::Units, "units", Scope::Page, Kind::Text, 0, Scope::Page},
    {Field::Program, "program", Scope::Page, Kind::Text, 0, Scope::Page},
    {Field::OperationCount, "operation_count", Scope::Page, Kind::Integer, 0, Scope::Page},
    {Field::ToolCount, "tool_count", Scope::Page, Kind::Integer, 0, Scope::Page},
    {Field::SkippedCount, "skipped_count", Scope::Page, Kind::Integer, 0, Scope::Page},
    {Field::TotalPath, "total_path_length", Scope::Page, Kind::Real, 3, Scope::Page},
    {Field::TotalCutting, "total_cutting_length", Scope::Page, Kind::Real, 3, Scope::Page},
    {Field::TotalRapid, "total_rapid_length", Scope::Page, Kind::Real, 3, Scope::Page},
    {Field::TotalTime, "total_time", Scope::Page, Kind::Real, 2, Scope::Page},
    {Field::Operations, "operations", Scope::Page, Kind::List, 0, Scope::Operation},
    {Field::Tools, "tools", Scope::Page, Kind::List, 0, Scope::Tool},
    {Field::Skipped, "skipped", Scope::Page, Kind::List, 0, Scope::Skipped},

    {Field::OpIndex, "index", Scope::Operation, Kind::Integer, 0, Scope::Operation},
    {Field::OpName, "name", Scope::Operation, Kind::Text, 0, Scope::Operation},
    {Field::OpType, "type", Scope::Operation, Kind::Text, 0, Scope::Operation},
    {Field::OpSubtype, "subtype", Scope::Operation, Kind::Text, 0, Scope::Operation},
    {Field::OpProgram, "program", Scope::Operation, Kind::Text, 0, Scope::Operation},
    {Field::OpTool, "tool", Scope::Operation, Kind::Text, 0, Scope::Operation},
    {Field::OpToolDiameter, "tool_diameter", Scope::Operation, Kind::Real, 3, Scope::Operation},
    {Field::OpFeed, "feed", Scope::Operation, Kind::Real, 3, Scope::Operation},
    {Field::OpSpindle, "spindle_rpm", Scope::Operation, Kind::Real, 0, Scope::Operation},
    {Field::OpRapidRate, "rapid_rate", Scope::Operation, Kind::Real, 3, Scope::Operation},
    {Field::OpPath, "path", Scope::Operation, Kind::Condition, 0, Scope::Path},
    {Field::OpFirst, "first", Scope::Operation, Kind::Condition, 0, Scope::Operation},
    {Field::OpLast, "last", Scope::Operation, Kind::Condition, 0, Scope::Operation},

    {Field::PathLength, "path_length", Scope::Path, Kind::Real, 3, Scope::Path},
    {Field::CuttingLength, "cutting_length", Scope::Path, Kind::Real, 3, Scope::Path},
    {Field::RapidLength, "rapid_length", Scope::Path, Kind::Real, 3, Scope::Path},
    {Field::Time, "time", Scope::Path, Kind::Real, 2, Scope::Path},

    {Field::ToolIndex, "index", Scope::Tool, Kind::Integer, 0, Scope::Tool},
    {Field::ToolName, "name", Scope::Tool, Kind::Text, 0, Scope::Tool},
    {Field::ToolSubtype, "subtype", Scope::Tool, Kind::Text, 0, Scope::Tool},
    {Field::ToolDiameter, "diameter", Scope::Tool, Kind::Real, 3, Scope::Tool},
    {Field::ToolOperationCount, "operation_count", Scope::Tool, Kind::Integer, 0, Scope::Tool},
    {Field::ToolOperations, "tool_operations", Scope::Tool, Kind::List, 0, Scope::ToolOperation},
    {Field::ToolFirst, "first", Scope::Tool, Kind::Condition, 0, Scope::Tool},
    {Field::ToolLast, "last", Scope::Tool, Kind::Condition, 0, Scope::Tool},

    {Field::UseIndex, "index", Scope::ToolOperation, Kind::Integer, 0, Scope::ToolOperation},
    {Field::UseName, "name", Scope::ToolOperation, Kind::Text, 0, Scope::ToolOperation},
    {Field::UseFirst, "first", Scope::ToolOperation, Kind::Condition, 0, Scope::ToolOperation},
    {Field::UseLast, "last", Scope::ToolOperation, Kind::Condition, 0, Scope::ToolOperation},

    {Field::SkipIndex, "index", Scope::Skipped, Kind::Integer, 0, Scope::Skipped},
    {Field::SkipName, "name", Scope::Skipped, Kind::Text, 0, Scope::Skipped},
    {Field::SkipFirst, "first", Scope::Skipped, Kind::Condition, 0, Scope::Skipped},
    {Field::SkipLast, "last", Scope::Skipped, Kind::Condition, 0, Scope::Skipped},
};
// The rows stand in the order of Field.
constexpr bool shopdoc_fields_in_order() {
    int i = 0;
    for (const FieldEntry& e : kShopdocFields)
        if (static_cast<int>(e.id) != i++) return false;
    return true;
}
// Holds row number and Field value equal, so a Node's field can be read as either. Two rows
// swapped stop the build.
static_assert(shopdoc_fields_in_order());

// Sections open at most this deep (the page's rendering recurses once a
// section).
constexpr std::size_t kShopdocMaxDepth = 16;

// The scope is part of the key because names repeat: "name" has a row each for operations, tools,
// a tool's operations and skipped items. NULL when the scope itself has no such name; looking
// further out is each_frame's work.
const FieldEntry* shopdoc_entry(std::string_view name, Scope scope) {
    for (const FieldEntry& e : kShopdocFields)
        if (e.scope == scope && name == e.name) return &e;
    return nullptr;
}

// Asks for the name in any scope. It serves the messages only, to tell a misplaced name from a
// misspelt one.
bool shopdoc_known(std::string_view name) {
    for (const FieldEntry& e : kShopdocFields)
        if (name == e.name) return true;
    return false;
}

// The entry must be a pointer into kShopdocFields, as shopdoc_entry returns it; the result is its
// row number.
int shopdoc_index(const FieldEntry* e) { return static_cast<int>(e - kShopdocFields); }

bool is_value(Kind k) { return k == Kind::Text || k == Kind::Real || k == Kind::Integer; }

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A section being read: its node, name and scope frame.
struct OpenSection {
    // Points into the vector that holds the section's node. It stays valid while the section is
    // open, because new nodes then go to that section's body or deeper and the vector around it
    // does not grow.
    Node* node;
    std::string name;
    Scope scope;  // the scope it opens
    bool list;    // a list (a condition's frame lets the frames below show)
};

// One pass over the text, line by line, building the node tree. open_ is the stack of sections not
// yet closed: it decides where new nodes go and which names may be used. A reader serves one read,
// since open_ is not emptied between reads, and the text must outlive it.
class TemplateReader {
public:
    explicit TemplateReader(std::string_view text) : text_(text) {}

    // On failure `out` is left without nodes, so a caller never sees half a page. `line` and `why`
    // may be null and are written on failure only.
    int read(Template& out, int* line, std::string* why) {
        out.nodes.clear();
        const int code = read_all(out);
        if (code != 0) {
            out.nodes.clear();
            if (line) *line = line_;
            if (why) *why = why_;
        }
        return code;
    }

private:
    // Keeps the place and the reason for read() and gives back the error code, so that a caller
    // can refuse and return in one statement.
    int refuse(int line, std::string reason) {
        line_ = line;
        why_ = std::move(reason);
        return SHOPDOC_ERR_BAD_TEMPLATE;
    }

    // The node list that grows now: the body of the innermost open section, or the page itself
    // when none is open. Ask again after a section opens or closes, as the answer changes.
    std::vector<Node>& target(Template& out) { return open_.empty() ? out.nodes : open_.back().node->body; }

    void add_text(Template& out, std::string_view s) {
        if (s.empty() || quiet_) return;
        std::vector<Node>& nodes = target(out);
        // Text that follows text in the same list is joined to it, so a run of plain lines becomes
        // one node that keeps the number of its first line.
        if (!nodes.empty() && nodes.back().kind == Node::Kind::Text) {
            nodes.back().text.append(s);
            return;
        }
        Node n;
        n.text = s;
        n.line = number_;
        nodes.push_back(std::move(n));
    }

    // The frames from the innermost outward: (scope, list).
    template <class F>
    void each_frame(F&& f) const {
        // The callback returns false to stop the walk. The page comes last and counts as a list,
        // so a search that ends at lists ends there too.
        for (std::size_t i = open_.size(); i-- > 0;)
            if (!f(open_[i].scope, open_[i].list)) return;
        f(Scope::Page, true);
    }

    // Values are looked up through all open frames, the innermost first. Inside "tool_operations",
    // "name" is the operation's name, "diameter" is found one frame out at the tool, and "part" at
    // the page.
    int add_value(Template& out, std::string_view name) {
        const FieldEntry* found = nullptr;
        const FieldEntry* section = nullptr;
        each_frame([&](Scope s, bool) {
            const FieldEntry* e = shopdoc_entry(name, s);
            if (e && is_value(e->kind)) found = e;
            if (e && !is_value(e->kind) && !section) section = e;
            return found == nullptr;
        });
        if (!found) {
            // The message tells three mistakes apart: "operations" used as a value is a section,
            // "diameter" at page level stands outside its section, and "diametre" is unknown.
            if (section) return refuse(number_, "'" + std::string(name) + "' is a section, not a value");
            if (shopdoc_known(name)) return refuse(number_, "'" + std::string(name) + "' stands outside its section");
            return refuse(number_, "unknown name '" + std::string(name) + "'");
        }
        Node n;
        n.kind = Node::Kind::Value;
        n.field = shopdoc_index(found);
        n.line = number_;
        target(out).push_back(std::move(n));
        return 0;
    }

    // Adds the section's node to the list open now, then makes it the innermost frame, so that the
    // following nodes land in its body. Both the plain and the inverted form are ended by the same
    // closing tag.
    int open_section(Template& out, std::string_view name, bool inverted) {
        const FieldEntry* found = nullptr;
        const FieldEntry* value = nullptr;
        each_frame([&](Scope s, bool list) {
            const FieldEntry* e = shopdoc_entry(name, s);
            if (e && !is_value(e->kind)) found = e;
            if (e && is_value(e->kind) && !value) value = e;
            // A list's own frame is still searched before the walk stops. Inside "path" within
            // "operations", "last" is found at the operation, while "tools" is refused there
            // because the page lies beyond the list.
            return found == nullptr && !list;  // lists hide what is outside them
        });
        if (!found) {
            if (value) return refuse(number_, "'" + std::string(name) + "' is a value, not a section");
            if (shopdoc_known(name)) return refuse(number_, "'" + std::string(name) + "' stands outside its section");
            return refuse(number_, "unknown name '" + std::string(name) + "'");
        }
        // Checked before the push: with 15 sections open the sixteenth still opens, with 16 open
        // the next is refused.
        if (open_.size() >= kShopdocMaxDepth)
            return refuse(number_, "sections nested deeper than " + std::to_string(kShopdocMaxDepth));
        Node n;
        n.kind = inverted ? Node::Kind::Inverted : Node::Kind::Section;
        n.field = shopdoc_index(found);
        n.line = number_;
        std::vector<Node>& nodes = target(out);
        nodes.push_back(std::move(n));
        // The node's address is taken only after the push_back above, which may have moved the
        // vector's elements.
        open_.push_back({&nodes.back(), std::string(name), found->opens, found->kind == Kind::List});
        return 0;
    }

    // Sections must close in the reverse order of opening, and the name must match the innermost
    // one exactly. The message cites the line where that section was opened.
    int close_section(std::string_view name) {
        if (open_.empty()) return refuse(number_, "'" + std::string(name) + "' closed but not open");
        const OpenSection& top = open_.back();
        if (top.name != name)
            return refuse(number_, "'" + std::string(name) + "' closed while '" + top.name + "' of line " +
                                       std::to_string(top.node->line) + " is open");
        open_.pop_back();
        return 0;
    }

    // Takes what stands between the braces. Blanks are allowed around the name and after the
    // sigil, so "{{ # tools }}" reads like "{{#tools}}".
    int read_tag(Template& out, std::string_view tag) {
        tag = trim_blanks(tag);
        // Comments leave before the checks on the name, so they may hold any characters and be of
        // any length, as long as they end on their line.
        if (!tag.empty() && tag.front() == '!') return 0;
        char sigil = 0;
        if (!tag.empty() && (tag.front() == '#' || tag.front() == '^' || tag.front() == '/')) {
            sigil = tag.front();
            tag = trim_blanks(tag.substr(1));
        }
        if (tag.empty()) return refuse(number_, "a tag without a name");
        if (tag.size() > SHOPDOC_MAX_NAME)
            return refuse(number_, "a name longer than " + std::to_string(SHOPDOC_MAX_NAME));
        // This also turns away triple braces: "{{{name}}}" arrives here as "{name", and the brace
        // is no name character.
        for (char c : tag)
            if (!name_char(c)) return refuse(number_, "a tag that is no name");
        switch (sigil) {
            case '#': return open_section(out, tag, false);
            case '^': return open_section(out, tag, true);
            case '/': return close_section(tag);
            default: return add_value(out, tag);
        }
    }

    // True for a line of nothing but blanks and tags that write nothing
    // themselves (sections, closes, comments): it is left out whole.
    static bool standalone(std::string_view line) {
        // Stays false for an empty or blank line, which is therefore ordinary text and keeps its
        // line end on the page.
        bool tags = false;
        std::size_t at = 0;
        while (true) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
            if (at == line.size()) return tags;
            // Anything else than a tag is text to be written, so the line is not standalone. An
            // unclosed tag also gives false, which leaves the refusal to read_tags.
            if (line.compare(at, 2, "{{") != 0) return false;
            const std::size_t close = line.find("}}", at + 2);
            if (close == std::string_view::npos) return false;
            const std::string_view tag = trim_blanks(line.substr(at + 2, close - at - 2));
            if (tag.empty() || (tag[0] != '#' && tag[0] != '^' && tag[0] != '/' && tag[0] != '!')) return false;
            tags = true;
            at = close + 2;
        }
    }

    int read_line(Template& out, std::string_view line) {
        if (standalone(line)) {
            // The tags still have to take effect, so the line is read as usual while add_text
            // drops the blanks between them. The flag is cleared before the code is returned,
            // whether the line was good or not.
            quiet_ = true;
            const int code = read_tags(out, line);
            quiet_ = false;
            return code;
        }
        return read_tags(out, line);
    }

    // Alternates between the text before a tag and the tag itself. Text is added before its tag is
    // read, because the tag may change the list that text goes to.
    int read_tags(Template& out, std::string_view line) {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t open = line.find("{{", at);
            if (open == std::string_view::npos) {
                add_text(out, line.substr(at));
                return 0;
            }
            add_text(out, line.substr(at, open - at));
            const std::size_t close = line.find("}}", open + 2);
            if (close == std::string_view::npos) return refuse(number_, "a tag without its '}}' on the line");
            if (const int code = read_tag(out, line.substr(open + 2, close - open - 2)); code != 0) return code;
            at = close + 2;
        }
        return 0;
    }

    int read_all(Template& out) {
        if (text_.size() > SHOPDOC_MAX_TEMPLATE)
            return refuse(0, "the template is longer than " + std::to_string(SHOPDOC_MAX_TEMPLATE) + " bytes");
        if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos) {
            int line = 1;
            for (std::size_t i = 0; i < nul; ++i) line += text_[i] == '\n';
            return refuse(line, "a NUL byte");
        }
        std::size_t at = 0;
        number_ = 0;
        while (at < text_.size()) {
            std::size_t end = text_.find('\n', at);
            const bool last = end == std::string_view::npos;
            if (last) end = text_.size();
            ++number_;
            if (const int code = read_line(out, text_.substr(at, end - at)); code != 0) return code;
            // The line end is added after the line's tags have taken effect, so it goes to the
            // section open by then. For a line "{{#tools}}{{name}}" it becomes part of the body
            // and is written once for each tool. A last line without a newline gets none.
            if (!last && !standalone(text_.substr(at, end - at))) add_text(out, "\n");
            at = end + 1;
        }
        // Reports the innermost section left open, at the line that opened it rather than at the
        // end of the text.
        if (!open_.empty()) return refuse(open_.back().node->line, "'" + open_.back().name + "' is never closed");
        return 0;
    }

    std::string_view text_;
    std::vector<OpenSection> open_;
    int number_ = 0;
    int line_ = 0;
    bool quiet_ = false;  // a standalone line: its blanks are left out
    std::string why_;
};

// ---- The page ----------------------------------------------------------------

std::string shopdoc_number(double v, int places) {
    // Infinities and NaN have no digits to print, so a dash stands in their place.
    if (!std::isfinite(v)) return "-";
    // The first call only measures. The buffer then needs one character more for the terminating
    // NUL, which the last resize takes off again. Example: -0.0004 with 3 places prints as
    // "-0.000" and leaves as "0.000".
    const int n = std::snprintf(nullptr, 0, "%.*f", places, v);
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", places, v);
    out.resize(static_cast<std::size_t>(n));
    // A value that rounds to nothing is written without its sign.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

// Where the page is: the item of each list open, its place and the
// list's length.
struct Place {
    // The index counts from 0; the index values on the page are one higher.
    std::size_t index = 0, count = 0;
};

// Walks the node tree and appends to out_. The current item of each list is kept in places_, one
// entry a scope, and the value functions read the document through it. The document is held by
// reference and must outlive the writer.
class PageWriter {
public:
    explicit PageWriter(const output::Document& d) : d_(d) {
        for (const output::OperationFigures& o : d.operations) {
            // Operations without a path add nothing to the three length totals. The total time is
            // not summed here but taken from the document as given.
            if (!o.has_path) continue;
            total_path_ += o.path_length;
            total_cutting_ += o.cutting_length;
            total_rapid_ += o.rapid_length;
        }
    }

    void write(const std::vector<Node>& nodes) {
        for (const Node& n : nodes) {
            switch (n.kind) {
                // The template's own text goes out unchanged, so its HTML stays HTML; only values
                // taken from the document are escaped.
                case Node::Kind::Text: out_ += n.text; break;
                case Node::Kind::Value: out_ += value(kShopdocFields[n.field]); break;
                case Node::Kind::Section: section(n, false); break;
                case Node::Kind::Inverted: section(n, true); break;
            }
        }
    }

    std::string take() { return std::move(out_); }

private:
    Place& place(Scope s) { return places_[static_cast<int>(s)]; }
    // The item of the list open for `s`.
    std::size_t at(Scope s) const { return places_[static_cast<int>(s)].index; }
    const output::OperationFigures& op() const { return d_.operations[at(Scope::Operation)]; }
    const output::ToolFigures& tool() const { return d_.tools[at(Scope::Tool)]; }

    std::size_t list_length(Field f) const {
        switch (f) {
            case Field::Operations: return d_.operations.size();
            case Field::Tools: return d_.tools.size();
            case Field::Skipped: return d_.skipped.size();
            case Field::ToolOperations: return tool().operations.size();
            default: return 0;
        }
    }

    // Apart from "path", each condition asks about the position in the list around it. Among 3
    // items, "first" holds at index 0 and "last" at index 2; in a list of one, both hold.
    bool holds(const FieldEntry& e) {
        if (e.id == Field::OpPath) return op().has_path;
        const Place& p = place(e.scope);
        switch (e.id) {
            case Field::OpFirst:
            case Field::ToolFirst:
            case Field::UseFirst:
            case Field::SkipFirst: return p.index == 0;
            default: return p.index + 1 == p.count;
        }
    }

    void section(const Node& n, bool inverted) {
        const FieldEntry& e = kShopdocFields[n.field];
        if (e.kind == Kind::Condition) {
            // Writes the body when the condition holds for a plain section, or when it does not
            // for an inverted one.
            if (holds(e) != inverted) write(n.body);
            return;
        }
        const std::size_t count = list_length(e.id);
        if (inverted) {
            if (count == 0) write(n.body);
            return;
        }
        // A reference into places_, so changing it in the loop is what moves op(), tool() and at()
        // to the next item. The index is set before the body is written, and the old place is put
        // back after the loop.
        Place& p = place(e.opens);
        const Place saved = p;
        for (std::size_t i = 0; i < count; ++i) {
            p = {i, count};
            write(n.body);
        }
        p = saved;
    }

    std::string value(const FieldEntry& e) {
        switch (e.kind) {
            // Only text needs escaping; integers and reals consist of digits, a sign and a decimal
            // point.
            case Kind::Text: return html_escape(text(e.id));
            case Kind::Integer: return std::to_string(integer(e.id));
            default: return shopdoc_number(real(e.id), e.places);
        }
    }

    // Returns a reference into the document, not a copy. The default serves the name of a skipped
    // item, the one text field without a case.
    const std::string& text(Field f) const {
        switch (f) {
            case Field::Part: return d_.part;
            case Field::Setup: return d_.setup;
            case Field::Units: return d_.units;
            case Field::Program: return d_.program;
            case Field::OpName: return op().name;
            case Field::OpType: return op().type_name;
            case Field::OpSubtype: return op().subtype;
            case Field::OpProgram: return op().program;
            case Field::OpTool: return op().tool;
            case Field::ToolName: return tool().name;
            case Field::ToolSubtype: return tool().subtype;
            case Field::UseName: return tool().operations[at(Scope::ToolOperation)];
            default: return d_.skipped[at(Scope::Skipped)];
        }
    }

    // The default is the index of a skipped item. Counts come straight from the document's lists,
    // so "operation_count" includes operations without a path.
    std::size_t integer(Field f) const {
        switch (f) {
            case Field::OperationCount: return d_.operations.size();
            case Field::ToolCount: return d_.tools.size();
            case Field::SkippedCount: return d_.skipped.size();
            case Field::ToolOperationCount: return tool().operations.size();
            case Field::OpIndex: return at(Scope::Operation) + 1;
            case Field::ToolIndex: return at(Scope::Tool) + 1;
            case Field::UseIndex: return at(Scope::ToolOperation) + 1;
            default: return at(Scope::Skipped) + 1;
        }
    }

    // The default is the diameter of the current tool; the tool diameter of an operation has its
    // own case.
    double real(Field f) const {
        switch (f) {
            case Field::TotalPath: return total_path_;
            case Field::TotalCutting: return total_cutting_;
            case Field::TotalRapid: return total_rapid_;
            case Field::TotalTime: return d_.total_time;
            case Field::OpToolDiameter: return op().tool_diameter;
            case Field::OpFeed: return op().feed;
            case Field::OpSpindle: return op().spindle_rpm;
            case Field::OpRapidRate: return op().rapid_rate;
            case Field::PathLength: return op().path_length;
            case Field::CuttingLength: return op().cutting_length;
            case Field::RapidLength: return op().rapid_length;
            case Field::Time: return op().time;
            default: return tool().diameter;
        }
    }

    const output::Document& d_;
    Place places_[6];
    double total_path_ = 0, total_cutting_ = 0, total_rapid_ = 0;
    std::string out_;
};

// Keeps a name from the key file within one directory: no separators and no "..", not even in the
// middle, so "a..html" is refused as well.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    // The cast matters where char is signed: bytes of 128 and above, as in UTF-8 names, would be
    // negative and count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32) return false;
    return true;
}

}  // namespace

int read_template(std::string_view text, Template& out, int* line, std::string* why) {
    return TemplateReader(text).read(out, line, why);
}

std::string render(const Template& page, const output::Document& document) {
    PageWriter w(document);
    w.write(page.nodes);
    return w.take();
}

// The text must not be escaped already: "&lt;" given here becomes "&amp;lt;".
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Finds the one "template" entry in the key's section of the key file. `name` is empty unless the
// call succeeds, and `why` may be null.
int template_name_of_key(std::string_view keys_text, const std::string& key, std::string& name, std::string* why) {
    name.clear();
    auto bad = [&](std::string reason) {
        name.clear();
        if (why) *why = std::move(reason);
        return SHOPDOC_ERR_BAD_TEMPLATE_NAME;
    };
    bool inside = false;
    int found = 0;
    std::string given;
    std::size_t at = 0;
    // Each turn moves `at` one past the line's end. When no newline is left, that is one past the
    // text, which ends the loop.
    while (at <= keys_text.size()) {
        std::size_t end = keys_text.find('\n', at);
        if (end == std::string_view::npos) end = keys_text.size();
        std::string_view line = keys_text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            // The next header ends the search, so a later section of the same key is not looked
            // at.
            if (inside) break;
            // The length test keeps a key from matching a longer one that begins with it: for the
            // key "plain" the header must be 7 characters long. Case counts, and a header with
            // blanks before it is not seen as one.
            inside = line.size() == key.size() + 2 && line.substr(1, key.size()) == key;
            continue;
        }
        if (!inside) continue;
        line = trim_blanks(line);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trim_blanks(line.substr(0, eq)) != "template") continue;
        // Repeated entries are counted rather than the last one winning, so an ambiguous section
        // is refused below.
        ++found;
        given = trim_blanks(line.substr(eq + 1));
    }
    if (found == 0) return bad("the key " + key + " has no template= line");
    if (found > 1) return bad("the key " + key + " has more than one template= line");
    if (!plain_file_name(given)) return bad("the key " + key + " names '" + given + "', no plain file name");
    name = given;
    return 0;
}

}  // namespace host::cam::shopdoc

namespace host::cam::output {

// Runs from the key file to the key, its template's name, the template, the page and last the
// written file. Everything that can be refused about the key file and the template is settled
// before the output is touched. The steps after a check count on call.fail not returning.
void write_shop_document(const Call& call, const Document& document, const std::string& key, const std::string& file) {
    namespace sd = host::cam::shopdoc;
    const std::string keys_file = host::cam::read_work_session(call).doc_template;
    std::string keys_text;
    if (host::cam::read_file(keys_file, host::cam::kMaxKeyText, keys_text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "%s cannot be read", keys_file.c_str());
    std::vector<std::string> keys;
    std::string why;
    if (host::cam::read_template_keys(keys_text, keys, &why) != 0)
        call.fail(CAM_ERR_BAD_TEMPLATE_KEYS, "%s: %s", keys_file.c_str(), why.c_str());
    bool known = false;
    for (const std::string& k : keys) known = known || k == key;
    if (!known) call.fail(OUTPUT_ERR_NO_KEY, "%s has no key %s", keys_file.c_str(), key.c_str());
    std::string name;
    if (const int code = sd::template_name_of_key(keys_text, key, name, &why); code != 0)
        call.fail(code, "%s: %s", keys_file.c_str(), why.c_str());
    // The template is looked for beside the key file: "docs/keys.dat" and "page.html" give
    // "docs/page.html", and a key file without a directory gives "./page.html".
    const std::size_t slash = keys_file.rfind('/');
    const std::string path = (slash == std::string::npos ? std::string(".") : keys_file.substr(0, slash)) + "/" + name;

    std::string text;
    if (host::cam::read_file(path, SHOPDOC_MAX_TEMPLATE, text) != 0) {
        // Reading fails alike for a missing and for an oversized file. The size is asked for here
        // only to report a regular file over the limit as a bad template instead of an unreadable
        // one.
        struct stat s {};
        if (::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && s.st_size > SHOPDOC_MAX_TEMPLATE)
            call.fail(SHOPDOC_ERR_BAD_TEMPLATE, "%s: the template is longer than %d bytes", path.c_str(),
                      SHOPDOC_MAX_TEMPLATE);
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "%s cannot be read", path.c_str());
    }
    sd::Template page;
    int line = 0;
    if (sd::read_template(text, page, &line, &why) != 0)
        call.fail(SHOPDOC_ERR_BAD_TEMPLATE, "%s:%d: %s", path.c_str(), line, why.c_str());
    const std::string html = sd::render(page, document);

    // Written beside the file and renamed into place once whole: a write
    // that fails leaves no partial file and an earlier file as it was.
    if (file.empty()) call.fail(OUTPUT_ERR_WRITE, "no file name");
    // In the same directory as the target, so that the rename stays within one file system.
    const std::string temp = file + ".partial";
    bool opened = false, written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        opened = static_cast<bool>(out);
        if (out) out.write(html.data(), static_cast<std::streamsize>(html.size()));
        // Closing writes out what is still buffered, so an error such as a full disk may show only
        // here. The result is therefore taken after it, and the stream is closed before the
        // rename.
        if (out) out.close();
        written = opened && static_cast<bool>(out);
    }
    if (!written || std::rename(temp.c_str(), file.c_str()) != 0) {
        // The temporary file is removed only if it was opened here; otherwise there is nothing of
        // this call's to clear away.
        if (opened) std::remove(temp.c_str());
        call.fail(OUTPUT_ERR_WRITE, "%s cannot be written", file.c_str());
    }
}

}  // namespace host::cam::output

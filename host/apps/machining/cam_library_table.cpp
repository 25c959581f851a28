// The reader of the machining libraries' text tables (the format is in
// cam_library.h): everything is checked before a table is answered.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdarg>
#include <cctype>
#include <set>

#include "host/apps/machining/cam_library_store.h"

namespace host::cam::library {
namespace {

// Reads a table's text line by line into classes and records, and holds the number readers that
// queries use as well. Each line is split into tokens and handed on by its first word: CLASS
// appends a class, ATTR extends the class appended last, and RECORD finds its class and checks its
// values against that class and its ancestors. A class must therefore stand before whatever refers
// to it. The first error ends the reading, and read_table gives the caller a table only when every
// line was good.
struct TableToken {
    enum Kind { Word, Quoted, Equals } kind = Word;
    std::string text;
};

// The cast matters: the character tests are undefined for a negative char, which a byte above 127
// can be.
bool table_name_ok(std::string_view n) {
    if (n.empty() || n.size() > kMaxName || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Unlike a class or attribute name, a library reference may start with a digit or '_'.
bool libref_ok(std::string_view n) {
    if (n.empty() || n.size() > kMaxLibref) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Use one reader for one table: last_ and librefs_ carry over from line to line and read() does
// not reset them. The table it fills must outlive it.
class TableReader {
public:
    TableReader(Table& t, std::string* why) : t_(t), why_(why) {}

    int read(std::string_view text) {
        if (text.size() > kMaxTableText) return fail(0, "the table is longer than %zu bytes", kMaxTableText);
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
            return fail(static_cast<int>(line), "a NUL byte");
        }
        // Index 0 is the root, so a declared class has an index of 1 or more and the walks up the
        // parents can stop at 0.
        t_.classes.assign(1, ClassDef{});
        t_.records.clear();
        std::size_t at = 0;
        int line = 0;
        while (at < text.size()) {
            ++line;
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view l = text.substr(at, end - at);
            // Steps over the newline. For a last line without one this passes the end of the text
            // and stops the loop; a text that ends in a newline gives no extra empty line.
            at = end + 1;
            // Removed before the length is checked, so a line has the same limit with either kind
            // of line ending.
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            if (l.size() > kMaxLine) return fail(line, "a line longer than %zu bytes", kMaxLine);
            if (const int rc = read_line(l, line)) return rc;
        }
        return 0;
    }

private:
    // The attribute lets the compiler check the arguments against the format; its positions are 3
    // and 4 because the hidden this counts as 1. A message longer than the buffer is cut off, not
    // overrun.
    int fail(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        if (why_) {
            char buffer[512];
            va_list args;
            va_start(args, format);
            std::vsnprintf(buffer, sizeof buffer, format, args);
            va_end(args);
            *why_ = "line " + std::to_string(line) + ": " + buffer;
        }
        return CAM_ERR_BAD_LIBRARY_TABLE;
    }

    // Splits a line into words, quoted texts and '='; false for an
    // unterminated quote.
    static bool tokens_of(std::string_view l, std::vector<TableToken>& out) {
        // '=' and quotes end a word without needing a space, so d=10 gives the word d, an Equals
        // and the word 10. '#' starts a comment even right after a word, but is an ordinary
        // character inside quotes.
        std::size_t i = 0;
        while (i < l.size()) {
            const char c = l[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '=') {
                out.push_back({TableToken::Equals, "="});
                ++i;
            } else if (c == '"' || c == '\'') {
                const std::size_t close = l.find(c, i + 1);
                if (close == std::string_view::npos) return false;
                out.push_back({TableToken::Quoted, std::string(l.substr(i + 1, close - i - 1))});
                i = close + 1;
            } else {
                std::size_t j = i;
                // c is none of these stop characters, so the word has at least one character and
                // the outer loop moves on.
                while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != '=' && l[j] != '"' && l[j] != '\'' &&
                       l[j] != '#')
                    ++j;
                out.push_back({TableToken::Word, std::string(l.substr(i, j - i))});
                i = j;
            }
        }
        return true;
    }

    // A class reference: names joined by '/', the first a child of the
    // root or the only class of its name, each next a child of the one
    // before. -1 with why set for none.
    int resolve(std::string_view ref, int line, std::string& problem) const {
        // -1 means that no name has been matched yet, which is what lets the first name be
        // searched for in the whole tree.
        int at = -1;
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = ref.find('/', start);
            const std::string_view seg = ref.substr(start, slash == std::string_view::npos ? ref.npos : slash - start);
            // Also catches empty names, so "/A", "A//B" and "A/" are refused.
            if (!table_name_ok(seg)) {
                problem = "a class reference \"" + std::string(ref) + "\" is not names joined by '/'";
                return -1;
            }
            int found = -1;
            if (at < 0) {
                // A child of the root wins at once, even when deeper classes share its name.
                for (int c : t_.classes[0].children)
                    if (t_.classes[static_cast<std::size_t>(c)].name == seg) found = c;
                if (found < 0) {
                    // Otherwise the name must be unique in the table. With Mill/Drill and
                    // Turn/Drill, "Drill" alone is ambiguous, while "Mill/Drill" starts from Mill
                    // and looks only at its children.
                    int matches = 0;
                    for (std::size_t c = 1; c < t_.classes.size(); ++c)
                        if (t_.classes[c].name == seg) {
                            found = static_cast<int>(c);
                            ++matches;
                        }
                    if (matches > 1) {
                        problem = "the class name " + std::string(seg) + " is ambiguous (give its path)";
                        return -1;
                    }
                }
            } else {
                for (int c : t_.classes[static_cast<std::size_t>(at)].children)
                    if (t_.classes[static_cast<std::size_t>(c)].name == seg) found = c;
            }
            if (found < 0) {
                problem = "no class " + std::string(seg) +
                          (at < 0 ? "" : " beneath " + t_.classes[static_cast<std::size_t>(at)].name);
                return -1;
            }
            at = found;
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        (void)line;
        return at;
    }

    // Searches the class and then its ancestors. libref is stored in no class, so it is not found
    // here; callers that care test for it themselves. The pointer is good only until classes or
    // attributes are added.
    const AttrDef* find_attr(int cls, std::string_view name) const {
        for (int c = cls; c > 0; c = t_.classes[static_cast<std::size_t>(c)].parent)
            for (const AttrDef& a : t_.classes[static_cast<std::size_t>(c)].own)
                if (a.name == name) return &a;
        return nullptr;
    }
    std::size_t attr_count(int cls) const {
        // Starts at 1 for libref, which counts towards the limit although no class lists it.
        std::size_t n = 1;
        for (int c = cls; c > 0; c = t_.classes[static_cast<std::size_t>(c)].parent)
            n += t_.classes[static_cast<std::size_t>(c)].own.size();
        return n;
    }

    int read_line(std::string_view l, int line) {
        std::vector<TableToken> tk;
        if (!tokens_of(l, tk)) return fail(line, "a quote that does not close");
        // Blank and comment lines leave last_ alone, so they may stand between a CLASS line and
        // its ATTR lines.
        if (tk.empty()) return 0;
        if (tk[0].kind != TableToken::Word) return fail(line, "a line must start with CLASS, ATTR or RECORD");
        const std::string& key = tk[0].text;
        if (key == "CLASS") {
            last_ = Last::Class;
            return read_class(tk, line);
        }
        if (key == "ATTR") {
            // read_attr writes to the last class in the table, so once a RECORD has been read,
            // attributes need a new CLASS line first. ATTR itself does not change last_, which
            // allows a run of them.
            if (last_ != Last::Class) return fail(line, "ATTR must follow its CLASS line (or another ATTR)");
            return read_attr(tk, line);
        }
        if (key == "RECORD") {
            last_ = Last::Record;
            return read_record(tk, line);
        }
        return fail(line, "an unknown keyword \"%.40s\"", key.c_str());
    }

    int read_class(const std::vector<TableToken>& tk, int line) {
        // Either the keyword and the path, or those two plus TEMPLATE and its two names; the
        // template cannot be given in part.
        if (tk.size() != 2 && tk.size() != 5)
            return fail(line, "CLASS takes a class path and TEMPLATE <type> <subtype>");
        if (tk[1].kind != TableToken::Word) return fail(line, "a class path must be a word");
        const std::string& path = tk[1].text;
        // Splits at the last slash: "Mill/Face/Rough" declares Rough beneath the class that
        // "Mill/Face" resolves to. Without a slash the parent is the root.
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        int parent = 0;
        if (slash != std::string::npos) {
            std::string problem;
            // Finds only classes already read, so a parent's index is lower than its child's and
            // the walks up the parents must end.
            parent = resolve(std::string_view(path).substr(0, slash), line, problem);
            if (parent < 0) return fail(line, "%s", problem.c_str());
        }
        if (!table_name_ok(name))
            return fail(line, "a class name must be a letter then letters, digits or '_' (at most %zu)", kMaxName);
        // Only siblings may not share a name; the same name under another parent is allowed. This
        // is why a path step in resolve() has at most one match.
        for (int c : t_.classes[static_cast<std::size_t>(parent)].children)
            if (t_.classes[static_cast<std::size_t>(c)].name == name)
                return fail(line, "the class %s is declared twice", name.c_str());
        // The size includes the root, so 256 declared classes fit besides it.
        if (t_.classes.size() > kMaxClasses) return fail(line, "more than %zu classes", kMaxClasses);
        ClassDef c;
        c.name = name;
        c.parent = parent;
        if (tk.size() == 5) {
            if (tk[2].kind != TableToken::Word || tk[2].text != "TEMPLATE") return fail(line, "expected TEMPLATE");
            if (!table_name_ok(tk[3].text) || !table_name_ok(tk[4].text) || tk[3].kind != TableToken::Word ||
                tk[4].kind != TableToken::Word)
                return fail(line, "a template type and subtype must be names");
            c.template_type = tk[3].text;
            c.template_subtype = tk[4].text;
        }
        // The new class's index is the size before it is appended, so this line must stay ahead of
        // the push_back.
        t_.classes[static_cast<std::size_t>(parent)].children.push_back(static_cast<int>(t_.classes.size()));
        t_.classes.push_back(std::move(c));
        return 0;
    }

    int read_attr(const std::vector<TableToken>& tk, int line) {
        if (tk.size() != 3 && tk.size() != 5) return fail(line, "ATTR takes a name, a type and PARAM <parameter>");
        for (const TableToken& t : tk)
            if (t.kind != TableToken::Word) return fail(line, "ATTR takes words only");
        AttrDef a;
        a.name = tk[1].text;
        a.line = line;
        if (!table_name_ok(a.name)) return fail(line, "an attribute name must be a letter then letters, digits or '_'");
        if (tk[2].text == "INT") a.type = RSET_TYPE_INT;
        else if (tk[2].text == "DOUBLE") a.type = RSET_TYPE_DOUBLE;
        else if (tk[2].text == "STRING") a.type = RSET_TYPE_STRING;
        else return fail(line, "a type must be INT, DOUBLE or STRING");
        if (tk.size() == 5) {
            if (tk[3].text != "PARAM") return fail(line, "expected PARAM");
            if (!table_name_ok(tk[4].text)) return fail(line, "a parameter name must be a name");
            a.param = tk[4].text;
        }
        const int cls = static_cast<int>(t_.classes.size()) - 1;
        // Looking upwards is enough to keep names unique along a line of descent: the class being
        // extended is the newest one, so it has no children yet that could hold the name.
        if (a.name == "libref" || find_attr(cls, a.name))
            return fail(line, "the class has an attribute %s already", a.name.c_str());
        // Inherited attributes and libref count, so a class has room for at most 63 declared ones,
        // its ancestors' included.
        if (attr_count(cls) >= kMaxAttributes)
            return fail(line, "a class with more than %zu attributes", kMaxAttributes);
        t_.classes.back().own.push_back(std::move(a));
        return 0;
    }

    int read_record(const std::vector<TableToken>& tk, int line) {
        if (tk.size() < 3 || tk[1].kind != TableToken::Word || tk[2].kind != TableToken::Word)
            return fail(line, "RECORD takes a class, a library reference and name=value pairs");
        std::string problem;
        RecordDef r;
        r.cls = resolve(tk[1].text, line, problem);
        if (r.cls < 0) return fail(line, "%s", problem.c_str());
        r.libref = tk[2].text;
        if (!libref_ok(r.libref))
            return fail(line, "a library reference is letters, digits and '_' (at most %zu)", kMaxLibref);
        // References must be unique over the whole table, not just within one class. The set
        // serves only this test; the records keep their own copy.
        if (!librefs_.insert(r.libref).second)
            return fail(line, "the library reference %s is used twice", r.libref.c_str());
        if (t_.records.size() >= kMaxRecords) return fail(line, "more than %zu records", kMaxRecords);
        // Each value is three tokens, name, '=' and value, starting at index 3. An incomplete
        // group at the end is refused, so an empty string has to be written as a pair of quotes.
        for (std::size_t i = 3; i < tk.size(); i += 3) {
            if (i + 2 >= tk.size() || tk[i].kind != TableToken::Word || tk[i + 1].kind != TableToken::Equals ||
                tk[i + 2].kind == TableToken::Equals)
                return fail(line, "values are given as name=value");
            const std::string& name = tk[i].text;
            const AttrDef* a = find_attr(r.cls, name);
            if (!a)
                return fail(line, "the class %s has no attribute %.40s",
                            t_.classes[static_cast<std::size_t>(r.cls)].name.c_str(), name.c_str());
            // A second value for the same attribute is an error; neither the first nor the last is
            // quietly preferred.
            for (const auto& have : r.values)
                if (have.first == name) return fail(line, "the attribute %s is given twice", name.c_str());
            Value v;
            // Whether the value was quoted is passed on because the token no longer has its
            // quotes, and a number must not have had any.
            if (!parse_value(tk[i + 2].text, tk[i + 2].kind == TableToken::Quoted, a->type, v, problem))
                return fail(line, "the value of %s: %s", name.c_str(), problem.c_str());
            r.values.emplace_back(name, std::move(v));
        }
        t_.records.push_back(std::move(r));
        return 0;
    }

    Table& t_;
    std::string* why_;
    // The kind of the last CLASS or RECORD line, which decides whether an ATTR line is allowed.
    enum class Last { None, Class, Record } last_ = Last::None;
    std::set<std::string> librefs_;

public:
    // Static, so that parse_table_value can apply the same rules without a reader. v is marked as
    // set before the checks, so after a false its content must not be used.
    static bool parse_value(const std::string& text, bool quoted, int type, Value& v, std::string& problem) {
        v.set = true;
        v.type = type;
        if (type == RSET_TYPE_STRING) {
            if (text.size() > kMaxValueText) {
                problem = "a text longer than " + std::to_string(kMaxValueText);
                return false;
            }
            for (char c : text)
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                    problem = "a text with a control character";
                    return false;
                }
            v.s = text;
            return true;
        }
        // Stops quoted, empty and over-long numbers before either number reader sees them.
        if (quoted || text.empty() || text.size() > 64) {
            problem = "a number is written without quotes";
            return false;
        }
        if (type == RSET_TYPE_INT) {
            long long i = 0;
            if (!read_library_integer(text, i)) {
                problem = "\"" + text + "\" is no integer";
                return false;
            }
            v.i = i;
            return true;
        }
        // A DOUBLE may be written as a whole number, such as 5, while an INT refuses "5.0" because
        // of its point.
        if (!read_library_real(text, v.d)) {
            problem = "\"" + text + "\" is no finite number";
            return false;
        }
        return true;
    }
};

}  // namespace

namespace {
// The body of a number after an optional '+' (from_chars takes a '-' but
// no '+'), when it holds only the characters a decimal number may have.
bool library_number_body(std::string_view text, bool integer, std::string_view& body) {
    body = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    if (body.empty() || body[0] == '+') return false;
    // Keeps out words such as "inf" and "nan", which from_chars would accept for a double. Only
    // the characters are tested here; their order is left to from_chars and the callers' test that
    // it used them all.
    for (char c : body)
        if (!((c >= '0' && c <= '9') || c == '-' || (!integer && (c == '.' || c == '+' || c == 'e' || c == 'E'))))
            return false;
    return true;
}
}  // namespace

bool read_library_real(std::string_view text, double& value) {
    std::string_view body;
    if (!library_number_body(text, false, body)) return false;
    double read = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), read, std::chars_format::general);
    // The end pointer must reach the end of the body: for "1e" from_chars reads 1 and stops before
    // the e, so the text is refused. "1e999" fails with a range error. value is left alone on
    // failure.
    if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

bool read_library_integer(std::string_view text, long long& value) {
    std::string_view body;
    if (!library_number_body(text, true, body)) return false;
    long long read = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), read, 10);
    // A range error refuses 9223372036854775808, one more than 64 bits can hold, and a lone "-"
    // fails for having no digits.
    if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
    value = read;
    return true;
}

int read_table(std::string_view text, Table& table, std::string* why) {
    // The reader fills a local table, so the caller's one keeps its old content when a line is
    // bad.
    Table read;
    TableReader reader(read, why);
    if (const int rc = reader.read(text)) return rc;
    table = std::move(read);
    return 0;
}

std::vector<AttrDef> attributes_of(const Table& table, int cls) {
    std::vector<int> chain;
    // Collected from the class upwards and then walked backwards: for C beneath B the chain is C,
    // B and the result is libref, B's attributes, C's attributes. The root gives libref alone.
    for (int c = cls; c > 0; c = table.classes[static_cast<std::size_t>(c)].parent) chain.push_back(c);
    std::vector<AttrDef> out{AttrDef{"libref", RSET_TYPE_STRING, ""}};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const AttrDef& a : table.classes[static_cast<std::size_t>(*it)].own) out.push_back(a);
    return out;
}

std::string value_text(const Value& v) {
    // An unset value and a set but empty string both give "", so the text alone cannot tell them
    // apart.
    if (!v.set) return "";
    if (v.type == RSET_TYPE_INT) return std::to_string(v.i);
    if (v.type == RSET_TYPE_DOUBLE) {
        // As "%.15g" would print it in the C locale, whatever the locale.
        char buffer[64];
        // 15 significant digits hide binary rounding, so the sum of 0.1 and 0.2 reads 0.3. Such a
        // text needs far fewer than 64 characters, so the conversion has room.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v.d, std::chars_format::general, 15);
        return std::string(buffer, r.ptr);
    }
    return v.s;
}

bool parse_table_value(const std::string& text, int type, Value& v, std::string& problem) {
    // The text counts as unquoted, so numbers are accepted. An empty text is a valid string value,
    // but fails for INT and DOUBLE.
    return TableReader::parse_value(text, false, type, v, problem);
}

}  // namespace host::cam::library

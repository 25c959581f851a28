// The reader of language file text (sf_lang.h): pure, it touches no state
// of the host and never raises.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/line_words.h"

namespace host::analysis {
namespace {

// Turns the text of a language file into Language records, one line at a time, with the first word
// of each line as its keyword. read_languages drives the work and remembers which language is open
// between LANGUAGE and END. It passes ELEMENT, PROPERTY, LOAD and BNDCOND lines to helpers that
// check the words against what the open language already holds, so an element must come before its
// properties. A failed check throws LangRefusal with the line number. read_language_file catches
// it, empties the output and returns an error code.
struct LangRefusal {
    std::string why;
};

[[noreturn]] void lang_refuse(std::size_t line, const std::string& what) {
    throw LangRefusal{"line " + std::to_string(line) + ": " + what};
}

// The words of a line: blanks and tabs separate them, double quotes hold a
// word with blanks, '#' outside quotes ends the line.
std::vector<std::string> lang_words(std::string_view line, std::size_t number) {
    host::text::LineWords split = host::text::split_line_words(line, false);
    if (split.error) lang_refuse(number, split.error);
    // The move is needed because a member of a local is not moved implicitly on return; without it
    // the words would be copied.
    return std::move(split.words);
}

long long lang_integer(const std::string& s, std::size_t line, long long lo, long long hi, const char* what) {
    // strtoll sets errno on overflow but does not reset it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // An empty word needs its own test: strtoll leaves end at the terminator and yields 0, which
    // would otherwise pass where lo is 0. A word like "12x" stops at the x and is refused.
    if (s.empty() || errno != 0 || *end != '\0' || v < lo || v > hi)
        lang_refuse(line, std::string(what) + " \"" + s + "\" is no integer from " + std::to_string(lo) + " to " +
                              std::to_string(hi));
    return v;
}

double lang_number(const std::string& s, std::size_t line) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod reads "inf" and "nan" without an error, so finiteness is tested apart from errno,
    // which catches overflow such as 1e999.
    if (s.empty() || errno != 0 || *end != '\0' || !std::isfinite(v))
        lang_refuse(line, "\"" + s + "\" is no finite number");
    return v;
}

// Bytes above 0x7F fail whether char is signed (they are negative, below 0x20) or unsigned (above
// 0x7E). An empty string passes, so callers that need text test for that themselves.
bool printable(std::string_view s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void check_text(const std::string& s, std::size_t max, std::size_t line, const char* what) {
    if (s.empty() || s.size() > max || !printable(s))
        lang_refuse(line, std::string(what) + " of 1 to " + std::to_string(max) + " printable characters");
}

ElementType lang_element(const std::vector<std::string>& w, std::size_t line, const Language& lang) {
    // The count includes the keyword itself: ELEMENT plus six fields.
    if (w.size() != 7) lang_refuse(line, "ELEMENT takes a type, a name, a dimension, nodes, a base and a description");
    ElementType e;
    e.type = static_cast<int>(lang_integer(w[1], line, 1, kMaxElementType, "an element type"));
    e.name = w[2];
    if (!element_name_valid(e.name)) lang_refuse(line, "an element name of 1 to 32 letters, digits, '_' or '-'");
    e.dimension = static_cast<int>(lang_integer(w[3], line, 0, 3, "a dimension"));
    e.nodes = static_cast<int>(lang_integer(w[4], line, 1, 27, "a node count"));
    e.base = w[5];
    // The base is checked for its form alone; it is not looked up among the elements read so far.
    if (!element_name_valid(e.base)) lang_refuse(line, "a base name of 1 to 32 letters, digits, '_' or '-'");
    e.description = w[6];
    check_text(e.description, kMaxLangName, line, "a description");
    // Both keys must be unique in the language: the type orders the list, and the name is how
    // PROPERTY lines find their element.
    for (const ElementType& o : lang.elements) {
        if (o.type == e.type) lang_refuse(line, "the element type " + w[1] + " twice");
        if (o.name == e.name) lang_refuse(line, "the element name " + e.name + " twice");
    }
    if (lang.elements.size() == kMaxElementTypes) lang_refuse(line, "more than 255 element types");
    return e;
}

void lang_property(const std::vector<std::string>& w, std::size_t line, Language& lang) {
    if (w.size() != 6) lang_refuse(line, "PROPERTY takes an element, a name, a value type, units and a default");
    // Points into the language's element vector, so it is good just for this call; a later ELEMENT
    // line may move the entries.
    ElementType* owner = nullptr;
    for (ElementType& e : lang.elements)
        if (e.name == w[1]) owner = &e;
    if (!owner) lang_refuse(line, "no element " + w[1] + " above the property");
    ElementProperty p;
    p.name = w[2];
    check_text(p.name, kMaxShortName, line, "a property name");
    for (const ElementProperty& o : owner->properties)
        if (o.name == p.name) lang_refuse(line, "the property " + p.name + " twice");
    if (owner->properties.size() == kMaxElementProps) lang_refuse(line, "more than 32 properties of an element");
    if (w[3] == "INTEGER") p.value_type = SFOM_LANG_VALUE_INTEGER;
    else if (w[3] == "REAL") p.value_type = SFOM_LANG_VALUE_REAL;
    else if (w[3] == "TEXT") p.value_type = SFOM_LANG_VALUE_TEXT;
    else lang_refuse(line, "a value type other than INTEGER, REAL, TEXT");
    p.units = w[4];
    // A lone "-" means no units and is stored as an empty string, which the next check lets
    // through.
    if (p.units == "-") p.units.clear();
    if (p.units.size() > kMaxShortName || !printable(p.units)) lang_refuse(line, "units of at most 32 characters");
    // The value type decides how the last word is read. Integers share the double field with
    // reals; a double holds each 32-bit integer exactly.
    if (p.value_type == SFOM_LANG_VALUE_INTEGER)
        p.number = static_cast<double>(lang_integer(w[5], line, INT32_MIN, INT32_MAX, "a default"));
    else if (p.value_type == SFOM_LANG_VALUE_REAL) p.number = lang_number(w[5], line);
    else {
        p.text = w[5];
        check_text(p.text, kMaxLangName, line, "a default text");
    }
    // The line has no field for a label, so it starts as the name.
    p.label = p.name;
    owner->properties.push_back(std::move(p));
}

// Serves both LOAD and BNDCOND. The caller passes the list of the same keyword as others, so a
// load and a boundary condition may share a type number. Names may repeat; types may not.
LoadDefinition lang_definition(const std::vector<std::string>& w, std::size_t line,
                               const std::vector<LoadDefinition>& others, bool bndcond) {
    const char* key = bndcond ? "BNDCOND" : "LOAD";
    // Five words are the least: keyword, type, name, value kind and one geometry. Further words
    // are more geometry.
    if (w.size() < 5) lang_refuse(line, std::string(key) + " takes a type, a name, a value kind and geometry");
    LoadDefinition d;
    d.type = static_cast<int>(lang_integer(w[1], line, 1, kMaxElementType, "a type"));
    for (const LoadDefinition& o : others)
        if (o.type == d.type) lang_refuse(line, std::string(key) + " type " + w[1] + " twice");
    if (others.size() == kMaxLangDefns) lang_refuse(line, std::string("more than 255 of ") + key);
    d.name = w[2];
    check_text(d.name, kMaxLangName, line, "a name");
    if (w[3] == "SCALAR") d.value_kind = SFOM_LANG_KIND_SCALAR;
    else if (w[3] == "VECTOR") d.value_kind = SFOM_LANG_KIND_VECTOR;
    else if (w[3] == "COMPOUND") d.value_kind = SFOM_LANG_KIND_COMPOUND;
    else if (w[3] == "NONE" && bndcond) d.value_kind = SFOM_LANG_KIND_NONE;
    else
        lang_refuse(line, bndcond ? "a value kind other than SCALAR, VECTOR, COMPOUND, NONE"
                                  : "a value kind other than SCALAR, VECTOR, COMPOUND");
    // Collects the geometry words into a bit mask. EDGE FACE sets two bits; in EDGE FACE EDGE the
    // third word finds its bit already set and is refused.
    for (std::size_t i = 4; i < w.size(); ++i) {
        int bit = 0;
        if (w[i] == "MODEL") bit = SFOM_LANG_ON_MODEL;
        else if (w[i] == "POINT") bit = SFOM_LANG_ON_POINT;
        else if (w[i] == "EDGE") bit = SFOM_LANG_ON_EDGE;
        else if (w[i] == "FACE") bit = SFOM_LANG_ON_FACE;
        else if (w[i] == "BODY") bit = SFOM_LANG_ON_BODY;
        else lang_refuse(line, "\"" + w[i] + "\" is no geometry (MODEL, POINT, EDGE, FACE, BODY)");
        if (d.geometry & bit) lang_refuse(line, "the geometry " + w[i] + " twice");
        d.geometry |= bit;
    }
    // Tested after the loop so that word order does not matter: MODEL FACE and FACE MODEL are both
    // refused.
    if ((d.geometry & SFOM_LANG_ON_MODEL) && d.geometry != SFOM_LANG_ON_MODEL)
        lang_refuse(line, "MODEL with other geometry");
    return d;
}

// Expects out to be empty on entry, since its size serves for the limit on languages and for the
// final test that there is one.
void read_languages(std::string_view text, std::vector<Language>& out) {
    if (text.size() > kMaxLangText) lang_refuse(0, "a text longer than 1,048,576 bytes");
    if (text.find('\0') != std::string_view::npos) lang_refuse(0, "a text with a NUL byte");
    std::set<std::string> names;
    bool any_default = false;
    // Points into out, whose push_back may move the records. That is sound because a language is
    // added just when none is open, and the pointer is then set afresh.
    Language* open = nullptr;
    std::size_t number = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        // Steps past the newline. For "A\nB" start goes 0, 2, 4, and 4 ends the loop as the size
        // is 3. A final newline yields no extra empty line.
        start = end + 1;
        if (line.size() > kMaxLangLine) lang_refuse(number, "a line longer than 1,024 bytes");
        const std::vector<std::string> w = lang_words(line, number);
        // Blank and comment lines are skipped after being counted, so messages keep the file's own
        // line numbers.
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "LANGUAGE") {
            if (open) lang_refuse(number, "LANGUAGE inside a language");
            if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "DEFAULT"))
                lang_refuse(number, "LANGUAGE takes a name and maybe DEFAULT");
            if (!language_name_valid(w[1]))
                lang_refuse(number, "a language name \"<solver>/<analysis type>\" of at most 132 characters");
            if (!names.insert(w[1]).second) lang_refuse(number, "the language " + w[1] + " twice");
            if (out.size() == kMaxLangsPerFile) lang_refuse(number, "more than 64 languages");
            Language l;
            l.name = w[1];
            l.line = static_cast<int>(number);
            if (w.size() == 3) {
                if (any_default) lang_refuse(number, "a second DEFAULT language");
                any_default = true;
                l.is_default = true;
            }
            out.push_back(std::move(l));
            open = &out.back();
        } else if (key == "END") {
            if (!open) lang_refuse(number, "END outside a language");
            if (w.size() != 1) lang_refuse(number, "END takes nothing");
            // Loads and boundary conditions may be absent, but a language needs at least one
            // element type.
            if (open->elements.empty()) lang_refuse(number, "a language without element types");
            open = nullptr;
        } else if (!open) {
            lang_refuse(number, "\"" + key + "\" outside a language");
        } else if (key == "ELEMENT") {
            ElementType e = lang_element(w, number, *open);
            // Keeps the elements ascending by type whatever their order in the file: with 1 and 5
            // held, 3 stops at 5 and goes in before it. Equal types were refused by lang_element.
            auto at = open->elements.begin();
            while (at != open->elements.end() && at->type < e.type) ++at;
            open->elements.insert(at, std::move(e));
        } else if (key == "PROPERTY") {
            lang_property(w, number, *open);
        } else if (key == "LOAD") {
            open->loads.push_back(lang_definition(w, number, open->loads, false));
        } else if (key == "BNDCOND") {
            open->bconds.push_back(lang_definition(w, number, open->bconds, true));
        } else {
            lang_refuse(number, "\"" + key + "\" is no keyword");
        }
    }
    if (open) lang_refuse(number, "the language " + open->name + " without END");
    if (out.empty()) lang_refuse(number, "a file without a language");
}

}  // namespace

bool language_name_valid(std::string_view name) {
    if (name.size() < 3 || name.size() > kMaxLangName || !printable(name)) return false;
    if (name.front() == ' ' || name.back() == ' ' || name.find('"') != std::string_view::npos) return false;
    // The first slash divides the name, and its index is also the length of the solver part. In
    // "AB/C/D" the solver is "AB" and the rest, "C/D", may hold further slashes.
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash > kMaxShortName || slash + 1 == name.size())
        return false;
    for (std::size_t i = 0; i < slash; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool element_name_valid(std::string_view name) {
    if (name.empty() || name.size() > kMaxShortName) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Returns 0 with the languages in file order. On a refusal the languages read before the bad line
// are dropped too, and why, which may be null, gets the message; on success why is left as it was.
int read_language_file(std::string_view text, std::vector<Language>& out, std::string* why) {
    out.clear();
    try {
        read_languages(text, out);
        return 0;
    } catch (const LangRefusal& r) {
        out.clear();
        if (why) *why = r.why;
        return SF_LANG_ERR_BAD_FILE;
    }
}

}  // namespace host::analysis

// Fuzz target over the reader of analysis language files. The input is
// language file text; the reader must take it or refuse it with its code
// and a reason, and what it takes must keep the files' limits and rules
// (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lang.h"

namespace {
// Aborting is what makes the fuzzer keep the input as a crash; the printed text tells which rule
// broke.
[[noreturn]] void lang_fuzz_fail(const char* what) {
    std::fprintf(stderr, "language file reader: %s\n", what);
    std::abort();
}

// The set of types lives for one call, so a type number may not repeat within a list, yet a load
// and a boundary condition may share one.
void check_definitions(const std::vector<host::analysis::LoadDefinition>& defs, bool bndcond) {
    std::set<int> types;
    for (const host::analysis::LoadDefinition& d : defs) {
        if (d.type < 1 || d.type > host::analysis::kMaxElementType || !types.insert(d.type).second)
            lang_fuzz_fail("a definition's type out of the rules");
        if (d.name.empty() || d.name.size() > host::analysis::kMaxLangName) lang_fuzz_fail("a definition's name");
        // A boundary condition may have value kind 0, a load may not; both stop at 3.
        if (d.value_kind < (bndcond ? 0 : 1) || d.value_kind > 3) lang_fuzz_fail("a value kind");
        // The mask has five bits and may not be zero, and bit 0 must stand alone: 1 and 6 pass,
        // while 3 fails because it joins bit 0 with another.
        if (d.geometry == 0 || d.geometry > 31 || ((d.geometry & 1) && d.geometry != 1))
            lang_fuzz_fail("a geometry mask");
    }
    if (defs.size() > host::analysis::kMaxLangDefns) lang_fuzz_fail("too many definitions");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ha = host::analysis;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ha::Language> langs;
    std::string why;
    const int code = ha::read_language_file(text, langs, &why);
    if (code != 0) {
        if (code != SF_LANG_ERR_BAD_FILE) lang_fuzz_fail("an unknown code");
        // Searching backwards from position 0 can match only at the start, so the reason must
        // begin with "line "; an empty reason fails too.
        if (!langs.empty() || why.rfind("line ", 0) != 0)
            lang_fuzz_fail("a refusal that keeps languages or names no line");
        return 0;
    }
    // A text that defines no language must be refused, not taken as an empty list.
    if (langs.empty() || langs.size() > ha::kMaxLangsPerFile) lang_fuzz_fail("a number of languages out of the rules");
    std::set<std::string> names;
    int defaults = 0;
    for (const ha::Language& l : langs) {
        if (!ha::language_name_valid(l.name) || !names.insert(l.name).second) lang_fuzz_fail("a language name");
        if (l.name == SFOM_LANG_CURRENT) lang_fuzz_fail("the current language's name defined");
        defaults += l.is_default ? 1 : 0;
        if (l.elements.empty() || l.elements.size() > ha::kMaxElementTypes) lang_fuzz_fail("a number of element types");
        // Starting from 0 makes the first type at least 1, and the strict rise also rules out
        // duplicates: 1, 4, 9 passes, 4, 4 does not.
        int last = 0;
        std::set<std::string> elements;
        for (const ha::ElementType& e : l.elements) {
            if (e.type <= last || e.type > ha::kMaxElementType) lang_fuzz_fail("element types out of order");
            last = e.type;
            // The base name is checked for its form only; it need not match an element of this
            // language.
            if (!ha::element_name_valid(e.name) || !ha::element_name_valid(e.base) || !elements.insert(e.name).second)
                lang_fuzz_fail("an element or base name");
            if (e.dimension < 0 || e.dimension > 3 || e.nodes < 1 || e.nodes > 27)
                lang_fuzz_fail("a dimension or nodes");
            if (e.properties.size() > ha::kMaxElementProps) lang_fuzz_fail("too many properties");
            std::set<std::string> props;
            for (const ha::ElementProperty& p : e.properties) {
                if (p.name.empty() || p.name.size() > ha::kMaxShortName || !props.insert(p.name).second)
                    lang_fuzz_fail("a property name");
                if (p.value_type < 1 || p.value_type > 3) lang_fuzz_fail("a value type");
            }
        }
        check_definitions(l.loads, false);
        check_definitions(l.bconds, true);
    }
    // The count runs over the whole file, and no default at all is accepted.
    if (defaults > 1) lang_fuzz_fail("two default languages");
    return 0;
}

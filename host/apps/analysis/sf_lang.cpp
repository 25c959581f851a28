// The loaded analysis languages and the routines over them (sf_lang.h).
// The reader of the files is sf_lang_file.cpp.
#include "host/apps/analysis/sf_lang.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "host/apps/analysis/sf.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/block_array.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

// Process-wide (until the host is reset): the loaded languages, numbered
// by their place + 1.
struct LangState {
    // load_now replaces entries in place or appends them, and does not erase or reorder.
    // Descriptors and language numbers handed out earlier hold the place, so a removal or a sort
    // here would make them name another language.
    std::vector<Language> langs;
    // Set by a load that went through, and left as it is by a refused one. After a refused first
    // load the next query therefore reads the directory again, while a refused reload still leaves
    // the earlier languages in use.
    bool loaded = false;
    std::string problem;
    // Counts attempts, refused ones included, since load_now raises it before it does anything
    // else.
    int loads = 0;
};
// Built on first use, so code that runs during static initialization may call it. The object is
// not deleted, so a late call while the process exits still finds it.
LangState& lang_state() {
    static auto* s = new LangState;  // lives as long as the process
    return *s;
}
// The comma expression gives the registration a value, so that it can run as the initializer of a
// constant before any routine is called. A reset swaps in an empty state: languages, program
// additions and the load count all go, and the next query numbers the languages anew from 1.
const bool lang_reset_registered =
    (register_service_reset("analysis languages", [] { lang_state() = LangState{}; }), true);

// Type numbers end at 999, so they fit below 1024 and come back as the remainder. Type 17 of
// language 3 is 3 * 1024 + 17 = 3089; 3089 / 1024 gives 3 and 3089 % 1024 gives 17. Raising
// kMaxElementType to 1024 or more would let the two parts run into each other.
constexpr unsigned kTypesPerLanguage = 1024;
// Places run from 1 to kMaxElementProps (32), so they stay below 64, and remainder 0 is left to
// mean no property. The largest descriptor, for language 256, type 999 and place 32, is
// 16,841,184, well within 32 bits.
constexpr unsigned kPropsPerElement = 64;

// ---- loading ----

// The file's text, at most one byte more than a file may hold (the reader
// refuses that).
bool read_whole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The buffer has its full size before the read and is cut to what arrived. A file shorter than
    // the buffer sets the stream's eof and fail bits, which is the normal case here, so the result
    // is judged by bad() alone.
    text.assign(kMaxLangText + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

// `fresh` with what a program added to `old` (a language of the same
// name) put back after the file's own.
void keep_additions(const Language& old, Language& fresh) {
    // Works on the new copy of the language before it takes the old one's place. A type or
    // property that the file defines wins over an added one, and what is put back stays marked as
    // added, so the next reload carries it on too.
    for (const ElementType& e : old.elements) {
        ElementType* match = nullptr;
        for (ElementType& f : fresh.elements)
            if (f.type == e.type || f.name == e.name) match = &f;
        // An added element type comes back whole, with its properties, or not at all: a file type
        // with its number or its name displaces it.
        if (e.added) {
            if (match || fresh.elements.size() == kMaxElementTypes) continue;
            // Inserted in type order, because SFOM_LANG_add_elm_type takes the last entry's number
            // as the highest. With 3 added to a file that had 1 and 2, and a file that now has 1,
            // 2 and 5, the 3 goes in before the 5.
            auto at = fresh.elements.begin();
            while (at != fresh.elements.end() && at->type < e.type) ++at;
            fresh.elements.insert(at, e);
            continue;
        }
        // A type that came from the file is the same type only under the same name. If its number
        // now belongs to another name, the properties added to the old type are not moved onto the
        // new one.
        if (!match || match->name != e.name) continue;
        for (const ElementProperty& p : e.properties) {
            if (!p.added || match->properties.size() == kMaxElementProps) continue;
            const bool taken = std::any_of(match->properties.begin(), match->properties.end(),
                                           [&](const ElementProperty& q) { return q.name == p.name; });
            if (!taken) match->properties.push_back(p);
        }
    }
}

// Reads and checks everything into local vectors first, and replaces the shared list in one step
// at the end. Each refusal returns before that step, with the reason in `problem`, so the
// languages of an earlier load stay usable.
int load_now() {
    LangState& st = lang_state();
    ++st.loads;
    namespace fs = std::filesystem;
    const std::string dir = language_directory();
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable directory from throwing: the loop does not
    // start, the list stays empty and the load is refused as having no languages. An entry whose
    // type cannot be asked has its own error code, so it is skipped without ending the loop.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        const std::string name = it->path().filename().string();
        // The size test leaves out a file named just ".lang", which has no name before the suffix.
        if (name.size() > 5 && name.ends_with(".lang")) files.push_back(name);
    }
    // Directory iteration has no set order. Sorting makes the numbers of newly loaded languages,
    // and which language counts as the first, the same for the same set of files.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        st.problem = dir + ": no language file";
        return SF_LANG_ERR_NO_LANGUAGES;
    }
    if (files.size() > kMaxLangFiles) {
        st.problem = dir + ": more than 64 language files";
        return SF_LANG_ERR_BAD_FILE;
    }
    std::vector<Language> fresh;
    std::set<std::string> names;
    bool any_default = false;
    for (const std::string& f : files) {
        std::string text;
        if (!read_whole(dir + "/" + f, text)) {
            st.problem = f + ": cannot be read";
            return SF_LANG_ERR_BAD_FILE;
        }
        std::vector<Language> langs;
        std::string why;
        if (const int code = read_language_file(text, langs, &why)) {
            st.problem = f + ": " + why;
            return code;
        }
        for (Language& l : langs) {
            l.file = f;
            // The set spans all files of this load, so a repeated name is caught wherever it turns
            // up. It is filled from this load alone; a name known from an earlier load is a
            // refresh, not a clash.
            if (!names.insert(l.name).second) {
                st.problem = f + ": line " + std::to_string(l.line) + ": the language " + l.name + " of another file";
                return SF_LANG_ERR_TWICE;
            }
            // any_default is carried across files, so the second mark is refused even when the two
            // languages stand in different files.
            if (l.is_default && any_default) {
                st.problem = f + ": line " + std::to_string(l.line) + ": a second DEFAULT language";
                return SF_LANG_ERR_TWICE;
            }
            any_default = any_default || l.is_default;
            fresh.push_back(std::move(l));
        }
    }
    // A copy, because the limit of 256 can still refuse the load halfway through the merge.
    // Working on st.langs itself would leave it partly refreshed.
    std::vector<Language> merged = st.langs;
    // The marks of the earlier load go first. Otherwise a language that no file defines any more
    // could keep its DEFAULT beside the one the files mark now.
    for (Language& l : merged) l.is_default = false;
    // With A as 1 and B as 2 loaded, and files that now define B and C, A stays 1 unchanged, B is
    // refreshed as 2 and C becomes 3.
    for (Language& f : fresh) {
        auto old = std::find_if(merged.begin(), merged.end(), [&](const Language& m) { return m.name == f.name; });
        if (old != merged.end()) {
            keep_additions(*old, f);
            *old = std::move(f);
        } else {
            // The limit counts the languages kept from earlier loads as well, so a directory with
            // fewer than 256 languages can still be refused.
            if (merged.size() == kMaxLangs) {
                st.problem = f.file + ": more than 256 languages";
                return SF_LANG_ERR_BAD_FILE;
            }
            merged.push_back(std::move(f));
        }
    }
    // From here on the old elements are gone: a Language or ElementType pointer taken before a
    // load must not be used after it. Numbers and descriptors carry over.
    st.langs = std::move(merged);
    st.loaded = true;
    st.problem.clear();
    return 0;
}

// A failed load is raised here, even in routines that answer their other refusals as a status.
// After a successful load this does not touch the directory, so changed files are seen only
// through SFOM_LANG_load_languages.
void ensure_loaded(const Call& call) {
    if (lang_state().loaded) return;
    if (const int code = load_now()) call.fail(code, "%s", lang_state().problem.c_str());
}

// ---- finding ----

unsigned number_of_name(const std::string& name) {
    // Names are unique in the list, so the first match is the sole one. 0 stands for none, which
    // is why the place is shifted by one.
    const std::vector<Language>& langs = lang_state().langs;
    for (std::size_t i = 0; i < langs.size(); ++i)
        if (langs[i].name == name) return static_cast<unsigned>(i + 1);
    return 0;
}

// The part keeps the language's name, not its number, as numbers depend on what this process
// loaded and in which order. The answer is 0 without a work part, without a master state, or when
// the stored name is not among the loaded languages.
unsigned current_number() {
    const tag_t work = host::parts::work_part();
    const MasterState* m = work != 0 ? master_state(work) : nullptr;
    return m ? number_of_name(m->language) : 0;
}

// The lower bound matters: n - 1 on an unsigned 0 would wrap round to a huge index. The pointer
// leads into the shared vector and lasts until the next load or reset.
Language* by_number(unsigned n) {
    std::vector<Language>& langs = lang_state().langs;
    return n >= 1 && n <= langs.size() ? &langs[n - 1] : nullptr;
}

// The language of a number (0: the current one) or null, with the code
// that says why not.
Language* find_number(unsigned n, int& code) {
    // Number 0 gets its own code, so a caller can tell a part without a current language from a
    // wrong number.
    if (n == 0) {
        Language* l = by_number(current_number());
        code = l ? 0 : SF_LANG_ERR_NO_CURRENT;
        return l;
    }
    Language* l = by_number(n);
    code = l ? 0 : SF_LANG_ERR_UNKNOWN_LANGUAGE;
    return l;
}

// The reserved name is tested before the list and must match exactly, both trailing blanks
// included; with one blank it is looked up as an ordinary name and ends in
// SF_LANG_ERR_UNKNOWN_NAME.
Language* find_name(const char* name, int& code) {
    if (std::strcmp(name, SFOM_LANG_CURRENT) == 0) return find_number(0, code);
    Language* l = by_number(number_of_name(name));
    code = l ? 0 : SF_LANG_ERR_UNKNOWN_NAME;
    return l;
}

// Finds the number from the address, so `l` must be a reference into lang_state().langs itself. A
// copy of a Language would give a meaningless number.
unsigned number_of(const Language& l) { return static_cast<unsigned>(&l - lang_state().langs.data()) + 1; }

// Searches by number because types may have gaps: in a language with types 1, 2 and 5, type 5 is
// at index 2.
ElementType* element_of(Language& l, int type) {
    for (ElementType& e : l.elements)
        if (e.type == type) return &e;
    return nullptr;
}

// The element type of a descriptor, raising SF_LANG_ERR_BAD_DESCRIPTOR.
ElementType& element_desc(const Call& call, unsigned desc, Language** lang = nullptr) {
    // Nothing is loaded here. Before the first load by_number finds no language, so any descriptor
    // is refused. A value below 1024 gives language 0 and is refused the same way.
    Language* l = by_number(desc / kTypesPerLanguage);
    ElementType* e = l ? element_of(*l, static_cast<int>(desc % kTypesPerLanguage)) : nullptr;
    // The code after this line relies on fail not returning, as it goes on to dereference `e`.
    if (!e) call.fail(SF_LANG_ERR_BAD_DESCRIPTOR, "no element type of descriptor %u", desc);
    if (lang) *lang = l;
    return *e;
}

// Loads and boundary conditions are numbered apart but coded alike, so 2 * 1024 + 7 = 2055 may
// name a load and a boundary condition of language 2 at once. `bndcond` must therefore say which
// list the number came from. The function ends in fail, which has to raise because there is
// nothing to return.
const LoadDefinition& definition_of(const Call& call, unsigned defn, bool bndcond) {
    const Language* l = by_number(defn / kTypesPerLanguage);
    if (l) {
        const int type = static_cast<int>(defn % kTypesPerLanguage);
        for (const LoadDefinition& d : bndcond ? l->bconds : l->loads)
            if (d.type == type) return d;
    }
    call.fail(SF_LANG_ERR_BAD_DESCRIPTOR, "no definition %u", defn);
}

// Cuts the text to 132 bytes and always ends it with a NUL. The buffer size is kMaxLangName + 1,
// so a text within that limit is copied whole. Null outputs are passed over here, which lets the
// query routines skip the test.
void copy_name(char* out, const std::string& text) {
    if (!out) return;
    const std::size_t n = std::min(text.size(), std::size_t{SFOM_LANG_NAME_BUFSIZE - 1});
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Every string is a block of its own beside the array. SFOM_LANG_free_string_array walks until it
// meets a null pointer, so the array has to end with one.
char** string_array(const std::vector<std::string>& texts) {
    return host::block_array<char*>(
        texts.size(), 1, [&](std::size_t i) { return SM_string_copy(texts[i].c_str()); }, [](char* s) { SM_free(s); });
}

// An empty list gives null even when a terminator is asked for, so callers test the pointer before
// they walk. The 0 is a clear end mark for descriptors, since languages start at 1 and the
// smallest descriptor is above 1024. The caller owns the block.
template <class T>
T* number_array(const std::vector<T>& values, bool terminated) {
    if (values.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc((values.size() + (terminated ? 1 : 0)) * sizeof(T)));
    std::copy(values.begin(), values.end(), out);
    if (terminated) out[values.size()] = 0;
    return out;
}

int element_defns(const Call& call, const char* language_name, int dimension, int* element_type, int nodes,
                  const char* base_name, int* count, SFOM_LANG_elm_desc_t** definitions) {
    call.need(language_name, "the language name");
    call.need(element_type, "the element type");
    call.need(definitions, "the definitions output");
    *definitions = nullptr;
    // The outputs are cleared before the load and the lookup, so they hold null and 0 on each
    // refusal that follows.
    if (count) *count = 0;
    ensure_loaded(call);
    int code = 0;
    Language* l = find_name(language_name, code);
    if (!l) return code;
    std::vector<SFOM_LANG_elm_desc_t> found;
    // Held aside until the loop is over. *element_type is also the filter, so writing the first
    // match to it at once would turn a search for any type into a search for that one type.
    int first = 0;
    for (const ElementType& e : l->elements) {
        if (dimension >= 0 && e.dimension != dimension) continue;
        if (*element_type != 0 && e.type != *element_type) continue;
        if (nodes != 0 && e.nodes != nodes) continue;
        if (base_name && *base_name && e.base != base_name) continue;
        if (found.empty()) first = e.type;
        found.push_back(number_of(*l) * kTypesPerLanguage + static_cast<unsigned>(e.type));
    }
    *definitions = number_array(found, true);
    if (count) *count = static_cast<int>(found.size());
    // Type numbers start at 1, so 0 here means that nothing matched, and the caller's value is
    // left alone.
    if (first != 0) *element_type = first;
    return 0;
}

// Serves loads and boundary conditions alike. The array has no closing 0, so `count` is required
// here, while element_defns lets it be null.
int definitions(const Call& call, const char* language_name, int* count, unsigned** out, bool bndcond) {
    call.need(language_name, "the language name");
    call.need(count, "the count output");
    call.need(out, "the definitions output");
    *count = 0;
    *out = nullptr;
    ensure_loaded(call);
    int code = 0;
    Language* l = find_name(language_name, code);
    if (!l) return code;
    std::vector<unsigned> found;
    for (const LoadDefinition& d : bndcond ? l->bconds : l->loads)
        found.push_back(number_of(*l) * kTypesPerLanguage + static_cast<unsigned>(d.type));
    *out = number_array(found, false);
    *count = static_cast<int>(found.size());
    return 0;
}

void ask_definition(const Call& call, unsigned defn, bool bndcond, char* name, int* value_kind, int* geometry) {
    // The lookup raises before any output is written, so a bad descriptor leaves the caller's
    // buffers untouched.
    const LoadDefinition& d = definition_of(call, defn, bndcond);
    copy_name(name, d.name);
    if (value_kind) *value_kind = d.value_kind;
    if (geometry) *geometry = d.geometry;
}

// Accepts 1 to `max` printable ASCII characters. Bytes above 0x7E are refused whether char is
// signed or not: as negative values they fall under 0x20, as positive ones they exceed 0x7E.
bool text_ok(const char* s, std::size_t max) {
    if (!s) return false;
    const std::size_t n = std::strlen(s);
    if (n == 0 || n > max) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] < 0x20 || s[i] > 0x7E) return false;
    return true;
}

}  // namespace

std::string language_directory() {
    // Asked anew at each call, so a change of the variable takes effect at the next load. An empty
    // value counts as unset.
    if (const char* named = std::getenv("KX_SF_LANGUAGE_DIR"); named && *named) return named;
    Dl_info info{};
    // dladdr on this function's own address gives the path of the binary that holds this code,
    // wherever it is installed. A library at /opt/x/lib/libh.so gives
    // /opt/x/lib/../share/kx/analysis; a path without a slash is taken from the working directory.
    if (dladdr(reinterpret_cast<void*>(&language_directory), &info) != 0 && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/../share/kx/analysis";
    }
    return "share/kx/analysis";
}

// A reference to the live text: the next load may change it, so copy it to keep it.
const std::string& language_load_problem() { return lang_state().problem; }

const Language* loaded_language(unsigned int language) { return by_number(language); }

int language_loads() { return lang_state().loads; }

}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" {

int SFOM_LANG_load_languages(void) {
    auto call = HOST_ENTRY();
    int scripted = 0;
    // When status supplies an answer, it is returned at once and the directory is not read.
    if (call.status(scripted)) return scripted;
    return ha::load_now();
}

void SFOM_LANG_ask_lang_default(char name[SFOM_LANG_NAME_BUFSIZE]) {
    auto call = HOST_ENTRY(name);
    call.need(name, "the name buffer");
    // Must come before front() below, which is undefined on an empty list; a failed load raises
    // and does not get that far.
    ha::ensure_loaded(call);
    const std::vector<ha::Language>& langs = ha::lang_state().langs;
    const ha::Language* chosen = &langs.front();  // a load keeps at least one
    for (const ha::Language& l : langs)
        if (l.is_default) chosen = &l;
    ha::copy_name(name, chosen->name);
}

int SFOM_LANG_set_cur_anl_lang(const char* name, int* count, char*** names) {
    auto call = HOST_ENTRY_TEXT(name, count, names);
    call.need(name, "the language name");
    if (count) *count = 0;
    if (names) *names = nullptr;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::ensure_loaded(call);
    const ha::tag_t work = host::parts::work_part();
    // Checked before the name, so without a master the answer is SF_ERR_NO_MASTER even for a name
    // that does not exist.
    if (work == 0 || ha::master_of(work) == 0) return SF_ERR_NO_MASTER;
    int code = 0;
    const ha::Language* l = ha::find_name(name, code);
    if (!l) return code == SF_LANG_ERR_NO_CURRENT ? code : SF_LANG_ERR_UNKNOWN_NAME;
    std::vector<std::string> elements;
    for (const ha::ElementType& e : l->elements) elements.push_back(e.name);
    // The strings are allocated before the master is edited, so a failure here leaves the part's
    // language as it was.
    char** out = names ? ha::string_array(elements) : nullptr;
    // Setting the language that is already current does not open the master state for editing.
    if (ha::master_state(work)->language != l->name) ha::edit_master_state(work).language = l->name;
    if (names) *names = out;
    if (count) *count = static_cast<int>(elements.size());
    return 0;
}

void SFOM_LANG_free_string_array(char** names) {
    HOST_ENTRY(names);
    if (!names) return;
    // Every block that can go goes; a free that fails is raised after.
    host::ReleaseAll release;
    for (char** p = names; *p; ++p) release.run([p] { SM_free(*p); });
    // The array goes last, because the loop above reads the string pointers out of it.
    release.run([names] { SM_free(names); });
    release.raise();
}

int SFOM_LANG_ask_register(int* count, char*** names, SFOM_LANG_register_entry_t** entries) {
    auto call = HOST_ENTRY(count, names, entries);
    call.need(count, "the count output");
    call.need(entries, "the entries output");
    *count = 0;
    *entries = nullptr;
    if (names) *names = nullptr;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // Calls load_now itself instead of ensure_loaded, because this routine answers the load's code
    // rather than raising it.
    if (!ha::lang_state().loaded)
        if (const int code = ha::load_now()) return code;
    const std::vector<ha::Language>& langs = ha::lang_state().langs;
    std::vector<std::string> all;
    for (const ha::Language& l : langs) all.push_back(l.name);
    auto* out = static_cast<SFOM_LANG_register_entry_t*>(SM_alloc(langs.size() * sizeof(SFOM_LANG_register_entry_t)));
    for (std::size_t i = 0; i < langs.size(); ++i) {
        // The zeroing also supplies the NUL after the file name, which is copied without one and
        // cut to 255 bytes.
        std::memset(&out[i], 0, sizeof out[i]);
        ha::copy_name(out[i].name, langs[i].name);
        const std::size_t n = std::min(langs[i].file.size(), sizeof out[i].file - 1);
        std::memcpy(out[i].file, langs[i].file.data(), n);
        out[i].line = langs[i].line;
    }
    if (names) {
        // The entries are not yet handed out at this point, so they must be freed here if the
        // names cannot be built; the outputs then remain null and 0.
        try {
            *names = ha::string_array(all);
        } catch (...) {
            SM_free(out);
            throw;
        }
    }
    *entries = out;
    *count = static_cast<int>(langs.size());
    return 0;
}

SFOM_LANG_t SFOM_LANG_locate_anl_lang(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the language name");
    ha::ensure_loaded(call);
    int code = 0;
    const ha::Language* l = ha::find_name(name, code);
    // The code is dropped: an unknown name and a missing current language both answer 0.
    return l ? ha::number_of(*l) : 0;
}

void SFOM_LANG_ask_language_name(SFOM_LANG_t language, char* name, char* solver, int* n_element_types, int* n_loads,
                                 int* n_bconds, int* is_current, char* analysis_type) {
    auto call = HOST_ENTRY(language, name, solver, analysis_type);
    ha::ensure_loaded(call);
    int code = 0;
    const ha::Language* l = ha::find_number(language, code);
    if (!l) call.fail(code, "language %u", language);
    ha::copy_name(name, l->name);
    ha::copy_name(solver, l->solver());
    ha::copy_name(analysis_type, l->analysis_type());
    if (n_element_types) *n_element_types = static_cast<int>(l->elements.size());
    if (n_loads) *n_loads = static_cast<int>(l->loads.size());
    if (n_bconds) *n_bconds = static_cast<int>(l->bconds.size());
    // number_of is at least 1, so a part without a current language (0) compares unequal to every
    // language.
    if (is_current) *is_current = ha::number_of(*l) == ha::current_number() ? 1 : 0;
}

void SFOM_LANG_ask_anl_langs(SFOM_LANG_t** languages, int* count) {
    auto call = HOST_ENTRY(languages, count);
    call.need(languages, "the languages output");
    call.need(count, "the count output");
    *languages = nullptr;
    *count = 0;
    ha::ensure_loaded(call);
    std::vector<SFOM_LANG_t> all;
    // Numbers have no gaps, as they are places in the list: three languages give 1, 2, 3.
    for (std::size_t i = 0; i < ha::lang_state().langs.size(); ++i) all.push_back(static_cast<SFOM_LANG_t>(i + 1));
    *languages = ha::number_array(all, false);
    *count = static_cast<int>(all.size());
}

int SFOM_LANG_locate_elm_type(SFOM_LANG_t language, const char* element_name, int* element_type) {
    auto call = HOST_ENTRY_TEXT(element_name, language, element_type);
    call.need(element_name, "the element name");
    call.need(element_type, "the element type output");
    *element_type = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::ensure_loaded(call);
    int code = 0;
    ha::Language* l = ha::find_number(language, code);
    if (!l) return code;
    for (const ha::ElementType& e : l->elements)
        if (e.name == element_name) {
            *element_type = e.type;
            return 0;
        }
    return SF_LANG_ERR_NO_ELEMENT;
}

int SFOM_LANG_add_elm_type(SFOM_LANG_t language, const char* name, const char* description, int dimension, int nodes,
                           const char* base_name, int* element_type) {
    auto call = HOST_ENTRY_TEXT(name, language, dimension, nodes);
    call.need(name, "the element name");
    call.need(description, "the description");
    call.need(base_name, "the base name");
    call.need(element_type, "the element type output");
    *element_type = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::ensure_loaded(call);
    int code = 0;
    ha::Language* l = ha::find_number(language, code);
    if (!l) return code;
    // The checks mirror what a language file may hold, so an added type obeys the same limits as a
    // read one. The base name need not be that of an existing element type.
    if (!ha::element_name_valid(name) || !ha::element_name_valid(base_name) ||
        !ha::text_ok(description, ha::kMaxLangName) || dimension < 0 || dimension > 3 || nodes < 1 || nodes > 27)
        return SF_LANG_ERR_BAD_DEFINITION;
    for (const ha::ElementType& e : l->elements)
        if (e.name == name) return SF_LANG_ERR_ELEMENT_EXISTS;
    // The list is in type order, so the last entry has the highest number and appending keeps the
    // order. Types 1, 2 and 7 give 8; the gap is not filled.
    const int type = l->elements.empty() ? 1 : l->elements.back().type + 1;
    // Two separate limits: a language whose last type is 999 is refused because the next would be
    // 1000, however few types it has.
    if (type > ha::kMaxElementType || l->elements.size() == ha::kMaxElementTypes) return SF_LANG_ERR_BAD_DEFINITION;
    ha::ElementType e;
    e.type = type;
    e.name = name;
    e.base = base_name;
    e.description = description;
    e.dimension = dimension;
    e.nodes = nodes;
    // Without this mark keep_additions would take the type for one from the file and lose it at
    // the next reload.
    e.added = true;
    // The vector may move its elements, so an ElementType pointer held across this call goes
    // stale; descriptors are not affected.
    l->elements.push_back(std::move(e));
    *element_type = type;
    return 0;
}

int SFOM_LANG_ask_elm_type(SFOM_LANG_t language, int element_type, char* name, char* description, int* dimension,
                           int* nodes, SFOM_LANG_elm_desc_t* descriptor) {
    auto call = HOST_ENTRY(language, element_type);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    ha::ensure_loaded(call);
    int code = 0;
    ha::Language* l = ha::find_number(language, code);
    if (!l) return code;
    const ha::ElementType* e = ha::element_of(*l, element_type);
    if (!e) return SF_LANG_ERR_NO_ELEMENT;
    ha::copy_name(name, e->name);
    ha::copy_name(description, e->description);
    if (dimension) *dimension = e->dimension;
    if (nodes) *nodes = e->nodes;
    if (descriptor) *descriptor = ha::number_of(*l) * ha::kTypesPerLanguage + static_cast<unsigned>(e->type);
    return 0;
}

SFOM_LANG_prop_desc_t SFOM_LANG_add_element_property(SFOM_LANG_t language, int element_type, const char* name,
                                                     int value_type, const char* units, double default_number,
                                                     const char* default_text, int has_lower, double lower,
                                                     int has_upper, double upper, int required, const char* label,
                                                     const char* description, int n_values) {
    auto call = HOST_ENTRY_TEXT(name, language, element_type, value_type, n_values);
    call.need(name, "the property name");
    ha::ensure_loaded(call);
    int code = 0;
    ha::Language* l = ha::find_number(language, code);
    if (!l) call.fail(code, "language %u", language);
    ha::ElementType* e = ha::element_of(*l, element_type);
    if (!e) call.fail(SF_LANG_ERR_NO_ELEMENT, "no element type %d", element_type);
    ha::ElementProperty p;
    p.name = name;
    p.value_type = value_type;
    p.units = units ? units : "";
    p.number = default_number;
    p.text = default_text ? default_text : "";
    p.has_lower = has_lower != 0;
    p.has_upper = has_upper != 0;
    p.lower = lower;
    p.upper = upper;
    p.required = required != 0;
    // Null takes the name, but an empty label is not replaced and fails text_ok below.
    p.label = label ? label : name;
    p.description = description ? description : "";
    p.n_values = n_values;
    p.added = true;
    const bool numeric = value_type == SFOM_LANG_VALUE_INTEGER || value_type == SFOM_LANG_VALUE_REAL;
    // The flags are tested as passed in, since the copies in `p` have already turned a 2 into
    // true. The bounds must be finite even when their flags are 0, and so must the default number
    // of a TEXT property.
    bool ok = ha::text_ok(name, ha::kMaxShortName) && (numeric || value_type == SFOM_LANG_VALUE_TEXT) &&
              p.units.size() <= ha::kMaxShortName && ha::text_ok(p.label.c_str(), ha::kMaxLangName) &&
              p.description.size() <= ha::kMaxLangName && n_values >= 1 && n_values <= 3 &&
              (has_lower == 0 || has_lower == 1) && (has_upper == 0 || has_upper == 1) &&
              (required == 0 || required == 1) && std::isfinite(lower) && std::isfinite(upper) &&
              std::isfinite(default_number);
    // Bounds are inclusive: a default of 10 passes with an upper bound of 10. An INTEGER default
    // must have no fraction, so 3.0 passes and 2.5 does not. For TEXT the bounds are stored but
    // not compared with anything.
    if (ok && numeric) {
        if (value_type == SFOM_LANG_VALUE_INTEGER && default_number != std::trunc(default_number)) ok = false;
        if (p.has_lower && default_number < lower) ok = false;
        if (p.has_upper && default_number > upper) ok = false;
        if (p.has_lower && p.has_upper && lower > upper) ok = false;
    }
    if (ok && value_type == SFOM_LANG_VALUE_TEXT && p.text.size() > ha::kMaxLangName) ok = false;
    if (!ok) call.fail(SF_LANG_ERR_BAD_DEFINITION, "property %s", name);
    for (const ha::ElementProperty& q : e->properties)
        if (q.name == p.name) call.fail(SF_LANG_ERR_PROPERTY_EXISTS, "property %s", name);
    // Besides limiting the type, this keeps the place within the 64 values that a property
    // descriptor has room for.
    if (e->properties.size() == ha::kMaxElementProps)
        call.fail(SF_LANG_ERR_BAD_DEFINITION, "more than %zu properties", ha::kMaxElementProps);
    e->properties.push_back(std::move(p));
    // The size after the push is the new property's place. The third property of type 5 in
    // language 2 gives (2 * 1024 + 5) * 64 + 3 = 131395.
    return (ha::number_of(*l) * ha::kTypesPerLanguage + static_cast<unsigned>(e->type)) * ha::kPropsPerElement +
           static_cast<unsigned>(e->properties.size());
}

void SFOM_LANG_ask_element_property(SFOM_LANG_prop_desc_t property, char* name, int* value_type, char* units,
                                    double* default_number, char* default_text) {
    auto call = HOST_ENTRY(property);
    const ha::ElementType& e = ha::element_desc(call, property / ha::kPropsPerElement);
    // Takes the descriptor apart again: 131395 / 64 = 2053 names the element type, and the
    // remainder 3 is the property at index 2. Remainder 0 is refused first, as place - 1 would
    // wrap.
    const unsigned place = property % ha::kPropsPerElement;
    if (place == 0 || place > e.properties.size()) call.fail(SF_LANG_ERR_BAD_DESCRIPTOR, "property %u", property);
    const ha::ElementProperty& p = e.properties[place - 1];
    ha::copy_name(name, p.name);
    ha::copy_name(units, p.units);
    ha::copy_name(default_text, p.text);
    if (value_type) *value_type = p.value_type;
    if (default_number) *default_number = p.number;
}

SFOM_LANG_prop_desc_t SFOM_LANG_locate_elm_prop_desc(SFOM_LANG_elm_desc_t element, const char* property_name) {
    auto call = HOST_ENTRY_TEXT(property_name, element);
    call.need(property_name, "the property name");
    const ha::ElementType& e = ha::element_desc(call, element);
    for (std::size_t i = 0; i < e.properties.size(); ++i)
        if (e.properties[i].name == property_name) return element * ha::kPropsPerElement + static_cast<unsigned>(i + 1);
    // An element type without the property is an ordinary answer, while a bad element descriptor
    // has already been raised above.
    return 0;
}

int SFOM_LANG_ask_elm_desc(SFOM_LANG_elm_desc_t element, SFOM_LANG_t* language, int* element_type) {
    auto call = HOST_ENTRY(element, language, element_type);
    call.need(language, "the language output");
    call.need(element_type, "the element type output");
    *language = 0;
    *element_type = 0;
    // Decodes as element_desc does, but by hand, because this routine answers a bad descriptor as
    // a status where element_desc raises it.
    ha::Language* l = ha::by_number(element / ha::kTypesPerLanguage);
    const ha::ElementType* e = l ? ha::element_of(*l, static_cast<int>(element % ha::kTypesPerLanguage)) : nullptr;
    if (!e) return SF_LANG_ERR_BAD_DESCRIPTOR;
    *language = element / ha::kTypesPerLanguage;
    *element_type = e->type;
    return 0;
}

int SFOM_LANG_ask_elm_defns(const char* language_name, int dimension, int* element_type, int nodes,
                            const char* base_name, int* count, SFOM_LANG_elm_desc_t** definitions) {
    auto call = HOST_ENTRY_TEXT(language_name, dimension, nodes, count, definitions);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // Any negative dimension is taken as -1, which element_defns reads as no filter.
    return ha::element_defns(call, language_name, dimension < 0 ? -1 : dimension, element_type, nodes, base_name, count,
                             definitions);
}

int SFOM_LANG_ask_0d_elm_defns(const char* language_name, int reserved, int* element_type, int nodes,
                               const char* base_name, int* count, SFOM_LANG_elm_desc_t** definitions) {
    auto call = HOST_ENTRY_TEXT(language_name, reserved, nodes, count, definitions);
    // A nonzero `reserved` is raised before status is asked, so it is refused even in a call that
    // would have been given its answer.
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved %d", reserved);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return ha::element_defns(call, language_name, 0, element_type, nodes, base_name, count, definitions);
}

int SFOM_LANG_ask_base_elem_names(SFOM_LANG_t language, int* count, char*** names, SFOM_LANG_elm_desc_t** descriptors) {
    auto call = HOST_ENTRY(language, count, names, descriptors);
    call.need(count, "the count output");
    call.need(names, "the names output");
    call.need(descriptors, "the descriptors output");
    *count = 0;
    *names = nullptr;
    *descriptors = nullptr;
    ha::ensure_loaded(call);
    int code = 0;
    ha::Language* l = ha::find_number(language, code);
    if (!l) return code;
    std::vector<std::string> bases;
    std::vector<SFOM_LANG_elm_desc_t> descs;
    for (const ha::ElementType& e : l->elements) {
        // `bases` and `descs` grow together, so equal indexes belong together. For types 1 and 2
        // with base A and type 3 with base B, the result is A with type 1 and B with type 3.
        if (std::find(bases.begin(), bases.end(), e.base) != bases.end()) continue;
        bases.push_back(e.base);
        descs.push_back(ha::number_of(*l) * ha::kTypesPerLanguage + static_cast<unsigned>(e.type));
    }
    SFOM_LANG_elm_desc_t* d = ha::number_array(descs, false);
    // Nothing has been handed out yet, so the descriptor array is freed here if the names fail,
    // and the caller is left with nulls and 0.
    try {
        *names = ha::string_array(bases);
    } catch (...) {
        SM_free(d);
        throw;
    }
    *descriptors = d;
    *count = static_cast<int>(bases.size());
    return 0;
}

int SFOM_LANG_ask_load_definitions(const char* language_name, int* count, SFOM_LANG_load_defn_t** definitions) {
    auto call = HOST_ENTRY_TEXT(language_name, count, definitions);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return ha::definitions(call, language_name, count, definitions, false);
}

int SFOM_LANG_ask_bndcond_defns(const char* language_name, int* count, SFOM_LANG_bc_defn_t** definitions) {
    auto call = HOST_ENTRY_TEXT(language_name, count, definitions);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return ha::definitions(call, language_name, count, definitions, true);
}

int SFOM_LANG_ask_load_type(SFOM_LANG_load_defn_t definition) {
    auto call = HOST_ENTRY(definition);
    // The number could be had from the remainder alone; the lookup is there to refuse a descriptor
    // that names no load.
    return ha::definition_of(call, definition, false).type;
}

int SFOM_LANG_ask_bndcond_type(SFOM_LANG_bc_defn_t definition) {
    auto call = HOST_ENTRY(definition);
    return ha::definition_of(call, definition, true).type;
}

void SFOM_LANG_ask_load_defn(SFOM_LANG_load_defn_t definition, char* name, int* value_kind, int* geometry) {
    auto call = HOST_ENTRY(definition, name, value_kind, geometry);
    ha::ask_definition(call, definition, false, name, value_kind, geometry);
}

void SFOM_LANG_ask_bndcond_defn(SFOM_LANG_bc_defn_t definition, char* name, int* value_kind, int* geometry) {
    auto call = HOST_ENTRY(definition, name, value_kind, geometry);
    ha::ask_definition(call, definition, true, name, value_kind, geometry);
}

}  // extern "C"

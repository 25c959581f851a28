// Analysis languages: selecting the work part's current language, asking
// languages and their element types, and the element-definition wrappers
// (kx_sf_lang_internal.h). None of them checks that the interface is
// initialised; each arms the error frame and runs the work-part check.
#include <cstring>
#include <type_traits>

#include "host/apps/analysis/sf_lang.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/analysis/kx_sf_lang_internal.h"
#include "libkxapi/core/kx_util.h"

// Selects the work part's analysis language and answers questions about languages and element
// types by forwarding to the host's SFOM_LANG routines. The calls run under the no_init checks, so
// an error raised by the host becomes the status. Selecting a language does more than forward: it
// looks the name up in the host's register, loads the languages, counts them and then makes the
// change. The blocks taken from the host on that path are given back before the change, so that a
// failed release can still stop the call.
static_assert(std::is_same_v<KX_SF_language_t, SFOM_LANG_t>, "a language is the host's number");
// The caller's name buffers go straight to the host, which writes them by its own size; a smaller
// public constant would let it write past their end.
static_assert(KX_SF_LANG_NAME_BUFSIZE == SFOM_LANG_NAME_BUFSIZE, "name buffers of the host's size");

namespace kx::sf {
namespace {

inline constexpr int kLanguageNotDefined = KX_SF_ERR_LANGUAGE_NOT_DEFINED;  // 1765069

// A named function, because kx::held takes its release routine as a template argument.
void free_lang_names(char** names) { SFOM_LANG_free_string_array(names); }
using lang_names = kx::held<char*, free_lang_names>;

// True when some entry of the registry names a loaded language whose name
// is `name`, byte for byte.
bool registered(const char* name, int count, const SFOM_LANG_register_entry_t* entries) {
    for (int i = 0; i < count; ++i) {
        // The entry's name serves to find the language; the name compared below is the one the
        // language itself reports, which need not be the same text.
        const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(entries[i].name);
        // An entry whose language is not loaded must be skipped: sfload_definition in
        // kx_sf_load.cpp uses number 0 to ask for the current language, so going on would compare
        // the wrong name.
        if (language == 0) continue;
        char found[SFOM_LANG_NAME_BUFSIZE] = {};
        char solver[SFOM_LANG_NAME_BUFSIZE] = {};
        SFOM_LANG_ask_language_name(language, found, solver, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (std::strcmp(found, name) == 0) return true;
    }
    return false;
}

// The selection is the last step, so a null name, an unknown name, a failed release or a failed
// load leaves the part with the language it had.
int set_current(const char* name) {
    if (!name) return kx::param(1);
    int st = 0;
    {
        // The inner scope ends the holders' lives before merge_release_failure is asked, so that a
        // failure to free the names or the entries is seen there.
        int count = 0;
        char** names = nullptr;
        SFOM_LANG_register_entry_t* entries = nullptr;
        st = SFOM_LANG_ask_register(&count, &names, &entries);
        // Both holders are made before the status is looked at, so blocks that came with a failing
        // status are freed as well.
        const lang_names held_names(names);
        const kx::host_ptr<SFOM_LANG_register_entry_t> held_entries(entries);
        // The name is refused only when there is a register to look in; with a count of 0 it goes
        // on unchecked.
        if (st == 0 && count > 0 && !registered(name, count, entries)) st = kLanguageNotDefined;
    }
    // A registry that could not be given back fails the call before it
    // changes anything.
    st = kx::detail::merge_release_failure(st);
    if (st != 0) return st;
    st = SFOM_LANG_load_languages();
    if (st != 0) return st;
    SFOM_LANG_t* languages = nullptr;
    int n_languages = 0;
    SFOM_LANG_ask_anl_langs(&languages, &n_languages);
    kx::host_ptr<SFOM_LANG_t> held_languages(languages);
    // The list was fetched for its length alone. Releasing it here, and not at the end of the
    // function, lets the next line report a failed release while nothing has been selected yet.
    held_languages.reset();
    if (const int released = kx::detail::merge_release_failure(0)) return released;
    // The selection hands out the element types' names only when asked
    // for them: none are asked, so that nothing is left to give back
    // (and fail to) once the part has its new language.
    if (n_languages > 0) {
        int n_elements = 0;
        st = SFOM_LANG_set_cur_anl_lang(name, &n_elements, nullptr);
    }
    // With no languages to choose from, st is still the 0 of the load, and the call succeeds
    // without selecting anything.
    return st;
}

}  // namespace

int add_elm_type(KX_SF_language_t language, const char* name, const char* description, int dimension, int nodes,
                 const char* base_name, int* element_type) {
    return run(no_init, [&] {
        return SFOM_LANG_add_elm_type(language, name, description, dimension, nodes, base_name, element_type);
    });
}

int ask_elm_type(KX_SF_language_t language, int element_type, char* name, char* description, int* dimension, int* nodes,
                 unsigned int* descriptor) {
    return run(no_init, [&] {
        return SFOM_LANG_ask_elm_type(language, element_type, name, description, dimension, nodes, descriptor);
    });
}

int add_element_property(KX_SF_language_t language, int element_type, const char* name, int value_type,
                         const char* units, double default_number, const char* default_text, int has_lower,
                         double lower, int has_upper, double upper, int required, const char* label,
                         const char* description, int n_values, unsigned int* property) {
    return run(no_init, [&] {
        const SFOM_LANG_prop_desc_t made = SFOM_LANG_add_element_property(
            language, element_type, name, value_type, units, default_number, default_text, has_lower, lower, has_upper,
            upper, required, label, description, n_values);
        if (property) *property = made;
        // The host answers with a descriptor and not with a status, so a failure shows as a raised
        // error that the frame turns into the code.
        return 0;
    });
}

int ask_elm_defns(const char* language_name, int dimension, int* element_type, int nodes, const char* base_name,
                  int* /*count: not used*/, unsigned int** definitions) {
    return run(no_init, [&] {
        int scratch = 0;
        SFOM_LANG_ask_elm_defns(language_name, dimension, element_type, nodes, base_name, &scratch, definitions);
        return 0;
    });
}

}  // namespace kx::sf

KXAPI int KX_SF_set_cur_anl_lang(const char* name) {
    return kx::sf::run(kx::sf::no_init, [&] { return kx::sf::set_current(name); });
}

KXAPI int KX_SF_ask_language(KX_SF_language_t language, char* name, char* solver, int* n_element_types, int* n_loads,
                             int* n_bconds, int* is_current, char* analysis_type) {
    return kx::sf::run(kx::sf::no_init, [&] {
        // The number beside each pointer is its argument position; language, the first argument,
        // is no pointer and is passed on untested.
        if (const int st = kx::check({{name, 2},
                                      {solver, 3},
                                      {n_element_types, 4},
                                      {n_loads, 5},
                                      {n_bconds, 6},
                                      {is_current, 7},
                                      {analysis_type, 8}}))
            return st;
        // The host fills these in the order element types, loads, boundary conditions, current
        // flag. The four int outputs are written after it has returned, whereas the three texts
        // are written by the host directly.
        int counts[4] = {};
        SFOM_LANG_ask_language_name(language, name, solver, &counts[0], &counts[1], &counts[2], &counts[3],
                                    analysis_type);
        *n_element_types = counts[0];
        *n_loads = counts[1];
        *n_bconds = counts[2];
        *is_current = counts[3];
        return 0;
    });
}

KXAPI int KX_SF_locate_anl_lang(const char* name, KX_SF_language_t* language) {
    return kx::sf::run(kx::sf::no_init, [&] {
        if (const int st = kx::check({{name, 1}, {language, 2}})) return st;
        *language = SFOM_LANG_locate_anl_lang(name);
        // A name that matches no loaded language is no error here: the status is 0 and the caller
        // has to test *language for 0.
        return 0;
    });
}

KXAPI int KX_SF_ask_anl_langs(KX_SF_language_t** languages, int* count) {
    return kx::sf::run(kx::sf::no_init, [&] {
        if (const int st = kx::check({{languages, 1}, {count, 2}})) return st;
        int n = 0;
        // The array is a host block. KX_SF_set_cur_anl_lang releases its own copy of this list,
        // but here it passes to the caller.
        SFOM_LANG_ask_anl_langs(languages, &n);
        *count = n;
        return 0;
    });
}

KXAPI int KX_SFL_locate_elm_type(KX_SF_language_t language, const char* element_name, int* element_type) {
    // The host's status is the answer, unlike KX_SF_locate_anl_lang, where the output tells
    // whether something was found.
    return kx::sf::run(kx::sf::no_init,
                       [&] { return SFOM_LANG_locate_elm_type(language, element_name, element_type); });
}

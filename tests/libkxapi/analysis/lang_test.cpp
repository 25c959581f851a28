// Analysis languages through the interface: selecting the work part's
// current language (registered names only, byte for byte; the languages
// loaded on each selection), asking languages and their element types,
// the element-definition wrappers, and the current language saved with the
// part and undone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "kx_undo.h"
#include "libkxapi/analysis/kx_sf_lang_internal.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace sf_lang_lib_test {

namespace ha = host::analysis;
namespace ctl = host::control;

// Outputs of one language query, with the status kept beside them so that tests can also look at
// failed queries. The numbers start at -1, which no expected count or flag equals.
struct LanguageAnswer {
    int status = -1;
    char name[KX_SF_LANG_NAME_BUFSIZE] = "";
    char solver[KX_SF_LANG_NAME_BUFSIZE] = "";
    char analysis[KX_SF_LANG_NAME_BUFSIZE] = "";
    int n_elements = -1, n_loads = -1, n_bconds = -1, is_current = -1;
};

// Fixture that looks at the current language from two sides: ask() and locate() go through the
// interface, current() reads the host's own state. The control journal adds which host calls were
// made and in which order.
class AnalysisLanguageCalls : public sftest::SfTest {
protected:
    static LanguageAnswer ask(KX_SF_language_t language) {
        LanguageAnswer a;
        a.status = KX_SF_ask_language(language, a.name, a.solver, &a.n_elements, &a.n_loads, &a.n_bconds, &a.is_current,
                                      a.analysis);
        return a;
    }
    // A name that is not found is no error: the status is 0 and the language is 0. Starting at 77
    // shows that this 0 was really written.
    static KX_SF_language_t locate(const char* name) {
        KX_SF_language_t language = 77;
        EXPECT_EQ(KX_SF_locate_anl_lang(name, &language), 0) << name;
        return language;
    }
    // Reads the part behind analysis_, so that tag must be renewed when a test closes and reopens
    // the part.
    std::string current() const { return ha::master_state(analysis_)->language; }
};

TEST_F(AnalysisLanguageCalls, SelectingALanguageMakesItCurrentAndLoadsTheLanguagesEachTime) {
    analysis_part();
    ASSERT_EQ(current(), "");
    ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"), 0);
    EXPECT_EQ(current(), "NASTRAN/Linear Statics Plus");
    EXPECT_EQ(ctl::calls("SFOM_LANG_load_languages").size(), 1u);
    // The steps: the registry, each entry located and asked until the name
    // matches, then the load, the loaded languages and the selection.
    EXPECT_TRUE(ctl::called_before("SFOM_LANG_ask_register", "SFOM_LANG_locate_anl_lang"));
    EXPECT_TRUE(ctl::called_before("SFOM_LANG_ask_language_name", "SFOM_LANG_load_languages"));
    EXPECT_TRUE(ctl::called_before("SFOM_LANG_load_languages", "SFOM_LANG_ask_anl_langs"));
    EXPECT_TRUE(ctl::called_before("SFOM_LANG_ask_anl_langs", "SFOM_LANG_set_cur_anl_lang"));
    // The count shows that the search stops at the first match and does not ask the entries after
    // it.
    EXPECT_EQ(ctl::calls("SFOM_LANG_ask_language_name").size(), 8u) << "the eighth entry is the name";

    const LanguageAnswer a = ask(0);
    ASSERT_EQ(a.status, 0);
    EXPECT_STREQ(a.name, "NASTRAN/Linear Statics Plus");
    EXPECT_STREQ(a.solver, "NASTRAN");
    EXPECT_STREQ(a.analysis, "Linear Statics Plus");
    EXPECT_EQ(a.n_elements, 14);
    EXPECT_EQ(a.n_loads, 8);
    EXPECT_EQ(a.n_bconds, 5);
    EXPECT_EQ(a.is_current, 1);
    // This fixed name, with its two trailing spaces, stands for the current language when
    // locating. Selecting by it is refused, as the next test shows.
    EXPECT_EQ(locate("Current Lang.  "), locate("NASTRAN/Linear Statics Plus"));

    // Twice: loaded again, still current.
    const std::size_t blocks = ctl::live_blocks();
    const int loads = ha::language_loads();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"), 0);
    EXPECT_EQ(ha::language_loads(), loads + 1);
    // The journal was not cleared in between, so it holds one load from each selection.
    EXPECT_EQ(ctl::calls("SFOM_LANG_load_languages").size(), 2u);
    EXPECT_EQ(current(), "NASTRAN/Linear Statics Plus");
    EXPECT_EQ(ctl::live_blocks(), blocks) << "the registry and the lists are freed";
}

TEST_F(AnalysisLanguageCalls, ANameNotRegisteredByteForByteIsRefusedAndChangesNothing) {
    analysis_part();
    // A real selection comes first, so that a refused name which cleared or replaced the current
    // language would show.
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Normal Modes"), 0);
    const std::size_t blocks = ctl::live_blocks();
    for (const char* name : {"nastran/linear statics plus", "NASTRAN/Linear Statics Plus ", "NASTRAN/Nonlinear Statics",
                             "Current Lang.  ", ""}) {
        const int loads = ha::language_loads();
        // Cleared for each name, so that the check for no load below concerns this call alone. The
        // refusal comes from the registry search, before anything is loaded.
        ctl::clear_journal();
        EXPECT_EQ(KX_SF_set_cur_anl_lang(name), KX_SF_ERR_LANGUAGE_NOT_DEFINED) << name;
        EXPECT_EQ(current(), "ANSYS/Normal Modes") << name;
        EXPECT_EQ(ha::language_loads(), loads) << name;
        EXPECT_TRUE(ctl::calls("SFOM_LANG_load_languages").empty()) << name;
        EXPECT_EQ(ctl::live_blocks(), blocks) << name;
    }
    // A null name fails the argument check and gets a different status from an unknown name.
    EXPECT_EQ(KX_SF_set_cur_anl_lang(nullptr), KX_ERR_BAD_PARAM_1);
    char text[133];
    EXPECT_EQ(KX_get_fail_message(KX_SF_ERR_LANGUAGE_NOT_DEFINED, text), 0);
    EXPECT_STREQ(text, "Language not defined");
}

TEST_F(AnalysisLanguageCalls, AnEmptyRegistryGoesOnToLoadingAndSelecting) {
    analysis_part();
    // The scripted status stays in force for both selections below, until another one replaces it.
    ctl::return_status("SFOM_LANG_ask_register", 0);  // answers before listing anything
    EXPECT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Normal Modes"), 0);
    EXPECT_EQ(current(), "NASTRAN/Normal Modes");
    // With no entries to compare against, the registry search refuses nothing, so the name gets as
    // far as the host's selection. The status is therefore the host's and not
    // KX_SF_ERR_LANGUAGE_NOT_DEFINED.
    EXPECT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Nonlinear Statics"), SF_LANG_ERR_UNKNOWN_NAME)
        << "the host's own refusal";
    EXPECT_EQ(current(), "NASTRAN/Normal Modes");
    ctl::return_status("SFOM_LANG_ask_register", SF_LANG_ERR_NO_LANGUAGES);
    EXPECT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Normal Modes"), SF_LANG_ERR_NO_LANGUAGES) << "the registry's status";
    // The real registry must answer again, so that the name is found and the call gets as far as
    // the load that is made to fail next.
    ctl::clear_script("SFOM_LANG_ask_register");
    ctl::return_status("SFOM_LANG_load_languages", SF_LANG_ERR_BAD_FILE);
    EXPECT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Normal Modes"), SF_LANG_ERR_BAD_FILE) << "the load's status";
    // The two calls are the accepted NASTRAN/Normal Modes and the name the host refused. The
    // registry failure and the load failure both ended before selecting.
    EXPECT_EQ(ctl::calls("SFOM_LANG_set_cur_anl_lang").size(), 2u) << "not selected after a failed load";
    EXPECT_EQ(current(), "NASTRAN/Normal Modes");
}

TEST_F(AnalysisLanguageCalls, LanguagesAreAskedByNumberAndTheCurrentOneByZero) {
    analysis_part();
    // Number 0 means the current language, so it has no answer until one is selected. Listing and
    // locating below work without one.
    EXPECT_EQ(ask(0).status, SF_LANG_ERR_NO_CURRENT) << "no current language yet";
    KX_SF_language_t* languages = nullptr;
    int count = -1;
    ASSERT_EQ(KX_SF_ask_anl_langs(&languages, &count), 0);
    // Must hold before entry 13, the last of the 14, is read.
    ASSERT_EQ(count, 14);
    const KX_SF_language_t buckling = locate("NASTRAN/Linear Buckling/Axisymmetric");
    EXPECT_EQ(languages[13], buckling);
    KX_free(languages);
    const LanguageAnswer a = ask(buckling);
    ASSERT_EQ(a.status, 0);
    // The name is split at its first slash only: the solver is NASTRAN and the rest, second slash
    // included, is the analysis.
    EXPECT_STREQ(a.analysis, "Linear Buckling/Axisymmetric");
    EXPECT_EQ(a.n_loads, 8);
    EXPECT_EQ(a.n_bconds, 4) << "no rotations in an axisymmetric model";
    EXPECT_EQ(a.is_current, 0);
    // Matching is by exact case here too; the helper has already checked that the status is 0.
    EXPECT_EQ(locate("NASTRAN/Linear Buckling/axisymmetric"), 0u);
    EXPECT_EQ(ask(99).status, SF_LANG_ERR_UNKNOWN_LANGUAGE);
    char name[KX_SF_LANG_NAME_BUFSIZE];
    int n = 0;
    // The null stands in the seventh place, and the status names that place. The shared buffers do
    // not matter, as no answer is expected.
    EXPECT_EQ(KX_SF_ask_language(buckling, name, name, &n, &n, &n, nullptr, name), KX_ERR_BAD_PARAM_7);
    EXPECT_EQ(KX_SF_locate_anl_lang(nullptr, &languages[0]), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_SF_ask_anl_langs(&languages, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(AnalysisLanguageCalls, ElementTypesAreFoundAddedAndAskedInALanguage) {
    analysis_part();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Steady State Heat Transfer"), 0);
    int type = -1;
    ASSERT_EQ(KX_SFL_locate_elm_type(0, "SOLID87", &type), 0) << "language 0: the current one";
    EXPECT_EQ(type, 14);
    const KX_SF_language_t statics = locate("ANSYS/Linear Statics Plus");
    // SOLID87 is known in the heat transfer language but not in this one. The failed search also
    // resets the output, which still held 14 from the call before.
    EXPECT_EQ(KX_SFL_locate_elm_type(statics, "SOLID87", &type), SF_LANG_ERR_NO_ELEMENT);
    EXPECT_EQ(type, 0);
    // A null element name comes back with the host's error, unlike a null language name, which the
    // interface refuses with its own parameter status.
    EXPECT_EQ(KX_SFL_locate_elm_type(statics, nullptr, &type), HOST_ERR_NULL_ARGUMENT);

    // The internal wrappers pass their arguments through.
    int added = 0;
    // The new type gets the next free number, 15, and asking for 16 below fails.
    ASSERT_EQ(kx::sf::add_elm_type(statics, "SOLID186", "Parabolic brick", 3, 20, "SOLID186", &added), 0);
    EXPECT_EQ(added, 15);
    char name[KX_SF_LANG_NAME_BUFSIZE], description[KX_SF_LANG_NAME_BUFSIZE];
    int dimension = 0, nodes = 0;
    unsigned int descriptor = 0;
    ASSERT_EQ(kx::sf::ask_elm_type(statics, 15, name, description, &dimension, &nodes, &descriptor), 0);
    EXPECT_STREQ(name, "SOLID186");
    EXPECT_STREQ(description, "Parabolic brick");
    EXPECT_EQ(nodes, 20);
    EXPECT_EQ(kx::sf::ask_elm_type(statics, 16, name, description, &dimension, &nodes, &descriptor),
              SF_LANG_ERR_NO_ELEMENT);
    unsigned int property = 0;
    ASSERT_EQ(kx::sf::add_element_property(statics, 15, "Thickness", SFOM_LANG_VALUE_REAL, "mm", 2.5, nullptr, 1, 0.0,
                                           0, 0.0, 0, nullptr, nullptr, 1, &property),
              0);
    // Looked up in the host directly, with the descriptor that asking the type returned, to show
    // that the wrapper added the property to this very element type.
    EXPECT_EQ(SFOM_LANG_locate_elm_prop_desc(descriptor, "Thickness"), property);
    // The same name with another value, 1.0 for 2.5, is still a duplicate.
    EXPECT_EQ(kx::sf::add_element_property(statics, 15, "Thickness", SFOM_LANG_VALUE_REAL, "mm", 1.0, nullptr, 0, 0.0,
                                           0, 0.0, 0, nullptr, nullptr, 1, &property),
              SF_LANG_ERR_PROPERTY_EXISTS)
        << "the host's error is the status";

    // Definitions: the count goes to a scratch output, the array ends
    // with 0, the type is that of the first match.
    int count = -5, wanted = 0;
    unsigned int* defs = nullptr;
    ASSERT_EQ(kx::sf::ask_elm_defns("ANSYS/Linear Statics Plus", 3, &wanted, 20, nullptr, &count, &defs), 0);
    EXPECT_EQ(count, -5);
    // The entries may be read only once the array is known to exist. Its length has to be found
    // from the closing 0, because the caller's count is not filled in.
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(defs[0], descriptor);
    EXPECT_EQ(defs[1], 0u);
    EXPECT_EQ(wanted, 15);
    KX_free(defs);
    // Set back to null because the block is freed; the failed lookup below must not leave an array
    // in it.
    defs = nullptr;
    ASSERT_EQ(kx::sf::ask_elm_defns("No/Such", -1, &wanted, 0, nullptr, nullptr, &defs), 0)
        << "the host's answer is not the status";
    EXPECT_EQ(defs, nullptr);

    // The addition lives on through the load of the next selection.
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    // Language 0 is now the statics language just selected, where the added type keeps its number
    // 15 after the reload.
    EXPECT_EQ(KX_SFL_locate_elm_type(0, "SOLID186", &type), 0);
    EXPECT_EQ(type, 15);
}

TEST_F(AnalysisLanguageCalls, TheCurrentLanguageIsSavedWithThePartAndUndone) {
    analysis_part("lang_saved.prt");
    // Selected before the mark, so this is the language that the undo must bring back, not an
    // empty one.
    ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Steady State Heat Transfer"), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the language", &mark), 0);
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Normal Modes"), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(current(), "NASTRAN/Steady State Heat Transfer");
    EXPECT_STREQ(ask(0).name, "NASTRAN/Steady State Heat Transfer");

    // Saved after the undo, so the file should carry the restored language and no trace of the
    // ANSYS selection.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close(analysis_, 0, 0), 0);
    tag again = NULL_TAG;
    load_status report{};
    ASSERT_EQ(KX_PART_open("lang_saved.prt", &again, &report), 0);
    // The old tag went with the closed part. The helpers and the checks below need the tag of the
    // reopened one.
    analysis_ = again;
    // Asking language 0 below depends on the reopened part being the work part.
    EXPECT_EQ(KX_ASSEM_ask_work_part(), again);
    // No language is selected after the opening, so this name can only have come from the saved
    // part.
    EXPECT_EQ(current(), "NASTRAN/Steady State Heat Transfer");
    const LanguageAnswer a = ask(0);
    EXPECT_STREQ(a.name, "NASTRAN/Steady State Heat Transfer");
    EXPECT_EQ(a.is_current, 1);
}

}  // namespace sf_lang_lib_test

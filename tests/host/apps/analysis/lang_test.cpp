// Analysis languages in the host: the reader of language files, the
// shipped files, loading a directory (numbers and additions kept across a
// reload, a refused load changing nothing), the queries, and the work
// part's current language undone and saved with the part.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"
#include "tests/support/scratch_dir.h"

namespace sf_lang_test {

namespace ha = host::analysis;
namespace pf = host::part_file;

// The fourteen languages the shipped files define.
const char* const kShippedLanguages[] = {
    "ANSYS/Linear Statics Plus",
    "ANSYS/Linear Statics Plus/Axisymmetric",
    "ANSYS/Steady State Heat Transfer",
    "ANSYS/Steady State Heat Transfer/Axisymmetric",
    "ANSYS/Normal Modes",
    "ANSYS/Steady State Heat Transfer - Linear Statics Plus",
    "ANSYS/Steady State Heat Transfer - Linear Statics Plus/Axisymmetric",
    "NASTRAN/Linear Statics Plus",
    "NASTRAN/Linear Statics/Axisymmetric",
    "NASTRAN/Steady State Heat Transfer",
    "NASTRAN/Steady State Heat Transfer/Axisymmetric",
    "NASTRAN/Normal Modes",
    "NASTRAN/Linear Buckling",
    "NASTRAN/Linear Buckling/Axisymmetric",
};

// The bytes are read in binary mode, so line ends reach the reader unchanged. A path that does not
// open gives an empty text, which the reader refuses as a file without a language; a wrong
// directory therefore fails the test instead of passing unseen.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small language of the test's own.
std::string small_language(const std::string& name, const std::string& extra = "") {
    return "LANGUAGE \"" + name + "\"\n ELEMENT 3 ROD3 1 2 ROD \"Rod\"\n ELEMENT 7 TRI7 2 3 TRI \"Triangle\"\n" +
           extra + "END\n";
}

// Tests that do not call use_scratch() work on the shipped files; the others first write their own
// files and then let a load or the first query read them. The part and the helper raised(), which
// gives the code a call raises or 0, come from the base fixture.
class AnalysisLanguages : public FeatureModelTest {
protected:
    // The environment belongs to the whole process, so the variable has to go after each test.
    // Left set, it would point the next test at the scratch directory of this one.
    void TearDown() override {
        unsetenv("KX_SF_LANGUAGE_DIR");
        FeatureModelTest::TearDown();
    }
    // The languages of the scratch directory from now on.
    void use_scratch() { setenv("KX_SF_LANGUAGE_DIR", scratch_.path().c_str(), 1); }
    // An existing file is replaced whole. The unnamed stream closes at the end of the statement,
    // so the text is on disk before the next load reads it.
    void write(const std::string& file, const std::string& text) const {
        std::ofstream(scratch_.path() / file, std::ios::binary) << text;
    }
    // Gives the reason of a refusal, or an empty string when the text is taken. On a refusal it
    // also checks that the code is the bad-file one and that no half-read language is handed out,
    // so each case of the table tests that too.
    static std::string read_problem(const std::string& text) {
        std::vector<ha::Language> out;
        std::string why;
        const int code = ha::read_language_file(text, out, &why);
        if (code == 0) return "";
        EXPECT_EQ(code, SF_LANG_ERR_BAD_FILE);
        EXPECT_TRUE(out.empty());
        return why;
    }
    // Number 0 asks for the current language. Without one the query raises SF_LANG_ERR_NO_CURRENT,
    // so a caller that expects none has to wrap this in raised().
    static std::string current_name() {
        char name[SFOM_LANG_NAME_BUFSIZE] = {};
        SFOM_LANG_ask_language_name(0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return name;
    }
    // The test framework builds a new fixture for each test, so files written by one test are not
    // there for the next. The test of a failed first load needs this directory to start empty.
    kxtest::ScratchCwd scratch_{"kx_sflang_"};
};

// Each case pins the line number as well as the reason, because the line is what the writer of a
// language file gets to work with.
TEST_F(AnalysisLanguages, BadFilesAreRefusedNamingTheirLine) {
    const std::string head = "LANGUAGE \"S/A\"\n ELEMENT 1 E1 0 1 E \"Mass\"\n";
    struct Case {
        std::string text;
        const char* why;  // the start of the reason
    };
    const Case cases[] = {
        {"", "line 0: a file without a language"},
        {"# only a comment\n", "line 1: a file without a language"},
        {std::string("LANGUAGE \"S/A\"\0", 15), "line 0: a text with a NUL"},
        {std::string(ha::kMaxLangText + 1, '#'), "line 0: a text longer"},
        {"#" + std::string(ha::kMaxLangLine, 'x') + "\n", "line 1: a line longer than 1,024"},
        {"ELEMENT 1 E1 0 1 E \"Mass\"\n", "line 1: \"ELEMENT\" outside a language"},
        {"LANGUAGE \"NoSlash\"\nEND\n", "line 1: a language name"},
        {"LANGUAGE \"S/A\" EXTRA\n", "line 1: LANGUAGE takes a name"},
        {"LANGUAGE \"Current Lang.  \"\n", "line 1: a language name"},
        {"LANGUAGE \"S/A\n", "line 1: a quote that is not closed"},
        {"LANGUAGE \"S/A\"\nEND\n", "line 2: a language without element types"},
        {head, "line 2: the language S/A without END"},
        {head + "END\n" + head + "END\n", "line 4: the language S/A twice"},
        {head + "END\nLANGUAGE \"S/B\" DEFAULT\n ELEMENT 1 E1 0 1 E \"M\"\nEND\nLANGUAGE \"S/C\" DEFAULT\n",
         "line 7: a second DEFAULT"},
        {head + " ELEMENT 1 E2 0 1 E \"Mass\"\n", "line 3: the element type 1 twice"},
        {head + " ELEMENT 2 E1 0 1 E \"Mass\"\n", "line 3: the element name E1 twice"},
        {head + " ELEMENT 1000 E2 0 1 E \"Mass\"\n", "line 3: an element type \"1000\" is no integer from 1 to 999"},
        {head + " ELEMENT 2 E2 4 1 E \"Mass\"\n", "line 3: a dimension \"4\""},
        {head + " ELEMENT 2 E2 3 28 E \"Brick\"\n", "line 3: a node count \"28\""},
        {head + " ELEMENT 2 E.2 3 8 E \"Brick\"\n", "line 3: an element name"},
        {head + " ELEMENT 2 E2 3 8 E\n", "line 3: ELEMENT takes"},
        {head + " PROPERTY E9 \"Thickness\" REAL mm 1\n", "line 3: no element E9"},
        {head + " PROPERTY E1 \"Mass\" COMPLEX kg 1\n", "line 3: a value type"},
        {head + " PROPERTY E1 \"Mass\" REAL kg heavy\n", "line 3: \"heavy\" is no finite number"},
        {head + " PROPERTY E1 \"Mass\" REAL kg 1\n PROPERTY E1 \"Mass\" REAL kg 2\n",
         "line 4: the property Mass twice"},
        {head + " PROPERTY E1 \"Count\" INTEGER - 2.5\n", "line 3: a default \"2.5\""},
        {head + " LOAD 4 \"Gravity\" VECTOR MODEL FACE\n", "line 3: MODEL with other geometry"},
        {head + " LOAD 4 \"Gravity\" NONE MODEL\n", "line 3: a value kind other than SCALAR, VECTOR, COMPOUND"},
        {head + " LOAD 1 \"Force\" VECTOR FACE FACE\n", "line 3: the geometry FACE twice"},
        {head + " LOAD 1 \"Force\" VECTOR VOLUME\n", "line 3: \"VOLUME\" is no geometry"},
        {head + " BNDCOND 4 \"Fixed\" NONE FACE\n BNDCOND 4 \"Pinned\" NONE FACE\n", "line 4: BNDCOND type 4 twice"},
        {head + " LOAD 1 \"Force\" VECTOR\n", "line 3: LOAD takes"},
        {head + " LANGUAGE \"S/B\"\n", "line 3: LANGUAGE inside a language"},
        {head + "END extra\n", "line 3: END takes nothing"},
        {head + " MESH 1\n", "line 3: \"MESH\" is no keyword"},
        {head + " ELEMENT 2 E2 1 2 E \"\"\n", "line 3: an empty quoted word"},
    };
    // One case holds a text of more than kMaxLangText characters, so the message shows the first
    // 120 only.
    for (const Case& c : cases) {
        const std::string why = read_problem(c.text);
        // Searching backwards from position 0 can match at the start alone, so 0 means that the
        // reason begins with the expected words, and anything else fails. The rest of the reason
        // may be reworded freely.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << "text: " << c.text.substr(0, 120) << "\nreason: " << why;
    }
    // At their limits the rules still take the file.
    std::string many = "LANGUAGE \"S/A\"\n";
    for (int t = 1; t <= 255; ++t)
        many += " ELEMENT " + std::to_string(t + 744) + " E" + std::to_string(t) + " 3 27 B \"x\"\n";
    EXPECT_EQ(read_problem(many + "END\n"), "");
    EXPECT_EQ(read_problem(many + " ELEMENT 1 E0 0 1 B \"x\"\nEND\n").rfind("line 257: more than 255 element types", 0),
              0u);
    // The hash sign plus kMaxLangLine - 1 characters make a line of exactly the limit; the line
    // end does not count. The refused case in the table is one character longer.
    EXPECT_EQ(read_problem("#" + std::string(ha::kMaxLangLine - 1, 'x') + "\n" + small_language("S/A")), "");
    EXPECT_EQ(read_problem(small_language("S/" + std::string(130, 'a'))), "") << "a name of 132 characters";
    EXPECT_NE(read_problem(small_language("S/" + std::string(131, 'a'))), "") << "a name of 133 characters";
}

// The files are read directly with the reader and not through the loaded languages, so a fault in
// a shipped file shows with its name and line. Reading ansys.lang first gives the order of
// kShippedLanguages, which is compared by index.
TEST_F(AnalysisLanguages, TheShippedFilesHoldTheFourteenLanguagesWhole) {
    const std::string dir = ha::language_directory();
    std::vector<ha::Language> all;
    for (const char* file : {"ansys.lang", "nastran.lang"}) {
        std::vector<ha::Language> langs;
        std::string why;
        // A refused file has to stop the test here: the loop below compares by position, and a
        // missing file would shift every name after it.
        ASSERT_EQ(ha::read_language_file(file_text(dir + "/" + file), langs, &why), 0) << file << ": " << why;
        all.insert(all.end(), langs.begin(), langs.end());
    }
    // Equal sizes are required before the loop, which uses the same index in both lists.
    ASSERT_EQ(all.size(), std::size(kShippedLanguages));
    int defaults = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ha::Language& l = all[i];
        EXPECT_EQ(l.name, kShippedLanguages[i]);
        defaults += l.is_default ? 1 : 0;
        // What a language must contain is worked out from its name alone. A language added to the
        // shipped files therefore has to keep these words in its name, or the expectations below
        // are wrong for it.
        const bool axisymmetric = l.name.ends_with("/Axisymmetric");
        const bool modes = l.name.ends_with("Normal Modes");
        // This must stop the test when it fails, since the fixed indexes below reach up to element
        // 13.
        ASSERT_EQ(l.elements.size(), 14u) << l.name;
        for (int t = 1; t <= 14; ++t) {
            const ha::ElementType& e = l.elements[static_cast<std::size_t>(t - 1)];
            EXPECT_EQ(e.type, t) << l.name;
            // Read from left to right: type 1 has dimension 0, types 2 to 6 have 1, types 7 and 8
            // have 3, types 13 and 14 have 3 as well, and the rest, 9 to 12, have 2.
            EXPECT_EQ(e.dimension, t == 1 ? 0 : t <= 6 ? 1 : t <= 8 || t >= 13 ? 3 : 2) << l.name << " " << e.name;
            const bool shell = e.dimension == 2;
            bool thickness = false;
            for (const ha::ElementProperty& p : e.properties) thickness = thickness || p.name == "Thickness";
            // The comparison works both ways: a shell of a plain language must have a thickness,
            // while solids, beams and the shells of an axisymmetric language must not have one.
            EXPECT_EQ(thickness, shell && !axisymmetric) << l.name << " " << e.name;
        }
        // The index is the type less 1, as the loop above has just checked. The node counts are
        // tied to these type numbers, so renumbering the elements in a file breaks this test.
        EXPECT_EQ(l.elements[12].nodes, 4) << "type 13: the four-node tetrahedron";
        EXPECT_EQ(l.elements[13].nodes, 10) << "type 14: the ten-node tetrahedron";
        EXPECT_EQ(l.elements[10].nodes, 4) << "type 11: the four-node quadrilateral";
        EXPECT_EQ(l.elements[9].nodes, 3) << "type 10: the three-node triangle";
        EXPECT_EQ(l.elements[11].nodes, 6) << "type 12: the six-node triangle";
        const bool heat = l.name.find("Heat Transfer") != std::string::npos;
        // A language without heat transfer counts as statics, buckling included. A coupled name
        // such as "Steady State Heat Transfer - Linear Statics Plus" holds both words and counts
        // too, so it must offer the structural loads. Normal Modes also passes here and is taken
        // out by !modes below.
        const bool statics = !heat || l.name.find("Linear Statics") != std::string::npos;
        bool gravity = false, centrifugal = false;
        for (const ha::LoadDefinition& d : l.loads) {
            // Loads are matched by type number and geometry, not by name: 4 on the whole model,
            // and 10 on the whole model with a compound value.
            gravity = gravity || (d.type == 4 && d.geometry == SFOM_LANG_ON_MODEL);
            centrifugal = centrifugal ||
                          (d.type == 10 && d.geometry == SFOM_LANG_ON_MODEL && d.value_kind == SFOM_LANG_KIND_COMPOUND);
        }
        // Equality also refuses a load where none belongs: a pure heat transfer or normal modes
        // language that offered gravity would fail.
        EXPECT_EQ(gravity, statics && !modes) << l.name;
        EXPECT_EQ(centrifugal, statics && !modes) << l.name;
        EXPECT_FALSE(l.bconds.empty()) << l.name;
    }
    // The sum runs over both files. The reader refuses a second DEFAULT within one text, so one
    // mark in each file would get past it and be caught here.
    EXPECT_EQ(defaults, 1);
    char name[SFOM_LANG_NAME_BUFSIZE] = {};
    // No load was asked for before this call; the query itself brings in the languages from the
    // shipped directory.
    SFOM_LANG_ask_lang_default(name);
    EXPECT_STREQ(name, "ANSYS/Linear Statics Plus");
}

TEST_F(AnalysisLanguages, TheQueriesAnswerFromTheLoadedLanguages) {
    const SFOM_LANG_t nastran = SFOM_LANG_locate_anl_lang("NASTRAN/Linear Statics Plus");
    ASSERT_NE(nastran, 0u);
    EXPECT_EQ(SFOM_LANG_locate_anl_lang("nastran/linear statics plus"), 0u) << "names are exact";
    // Looking up the current language by name answers 0 when there is none, while asking about
    // language number 0 further down raises an error. Callers have to handle the two differently.
    EXPECT_EQ(SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT), 0u) << "no master, no current language";
    char name[SFOM_LANG_NAME_BUFSIZE], solver[SFOM_LANG_NAME_BUFSIZE], type[SFOM_LANG_NAME_BUFSIZE];
    // The counts start at -1 because the last one is expected to be 0, which a call that wrote
    // nothing could otherwise seem to deliver.
    int counts[4] = {-1, -1, -1, -1};
    SFOM_LANG_ask_language_name(nastran, name, solver, &counts[0], &counts[1], &counts[2], &counts[3], type);
    // The full name is split at its slash: "NASTRAN" comes back as the solver and "Linear Statics
    // Plus" as the type.
    EXPECT_STREQ(name, "NASTRAN/Linear Statics Plus");
    EXPECT_STREQ(solver, "NASTRAN");
    EXPECT_STREQ(type, "Linear Statics Plus");
    // These are 14 element types and 8 loads, the same 8 that the load query lists below. The
    // fourth number is the flag for the current language, 0 here because the part has no master.
    EXPECT_EQ(counts[0], 14);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 5);
    EXPECT_EQ(counts[3], 0);
    EXPECT_EQ(
        raised([] { SFOM_LANG_ask_language_name(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
        SF_LANG_ERR_NO_CURRENT);
    // The fourteen shipped languages leave number 99 unused, so it is refused as unknown, with
    // another code than the missing current language.
    EXPECT_EQ(
        raised([] { SFOM_LANG_ask_language_name(99, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
        SF_LANG_ERR_UNKNOWN_LANGUAGE);

    int type_number = -1;
    EXPECT_EQ(SFOM_LANG_locate_elm_type(nastran, "CTETRA10", &type_number), 0);
    EXPECT_EQ(type_number, 14);
    // A name the language does not have is answered by a returned code, not a raised one, and the
    // output is set to 0 so that the 14 of the call before cannot linger.
    EXPECT_EQ(SFOM_LANG_locate_elm_type(nastran, "SOLID92", &type_number), SF_LANG_ERR_NO_ELEMENT);
    EXPECT_EQ(type_number, 0);

    // The shells of four nodes: CQUAD4 only; the filter on the type is
    // answered with the first match's type.
    int wanted = 0, count = 0;
    // The query allocates the list and the caller frees it with SM_free, also before the same
    // pointer is used for the next query.
    SFOM_LANG_elm_desc_t* defs = nullptr;
    // The arguments after the name are filters: dimension 2, any type because `wanted` is 0, four
    // nodes, and any base name because of the null. `wanted` is input and output at once.
    ASSERT_EQ(SFOM_LANG_ask_elm_defns("NASTRAN/Linear Statics Plus", 2, &wanted, 4, nullptr, &count, &defs), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(wanted, 11);
    // The closing 0 lies one past the count, so a caller may pass null for the count and walk the
    // list to its end, as later queries here do.
    EXPECT_EQ(defs[1], 0u) << "ends with 0";
    SFOM_LANG_t lang = 0;
    int desc_type = 0;
    // A descriptor leads back to its language and type, so it can be kept without remembering
    // which query it came from.
    EXPECT_EQ(SFOM_LANG_ask_elm_desc(defs[0], &lang, &desc_type), 0);
    EXPECT_EQ(lang, nastran);
    EXPECT_EQ(desc_type, 11);
    const SFOM_LANG_prop_desc_t thickness = SFOM_LANG_locate_elm_prop_desc(defs[0], "Thickness");
    ASSERT_NE(thickness, 0u);
    int value_type = 0;
    double dflt = 0;
    char units[SFOM_LANG_NAME_BUFSIZE];
    SFOM_LANG_ask_element_property(thickness, name, &value_type, units, &dflt, nullptr);
    EXPECT_STREQ(name, "Thickness");
    EXPECT_EQ(value_type, SFOM_LANG_VALUE_REAL);
    EXPECT_STREQ(units, "mm");
    EXPECT_EQ(dflt, 1.0);
    // A property the element lacks gives descriptor 0 and no error, so callers must test for 0
    // before asking about it.
    EXPECT_EQ(SFOM_LANG_locate_elm_prop_desc(defs[0], "Mass"), 0u);
    SM_free(defs);
    // The tetrahedra by base name, in type order; the zero-dimensional ones.
    wanted = 0;
    // Dimension -1 and node count 0 leave those filters open. `wanted` had to be reset first: the
    // 11 left by the query before would have asked for type 11 only. The matches are types 13 and
    // 14, and the first of them comes back.
    ASSERT_EQ(SFOM_LANG_ask_elm_defns("NASTRAN/Linear Statics Plus", -1, &wanted, 0, "CTETRA", &count, &defs), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(wanted, 13);
    SM_free(defs);
    wanted = 0;
    // This form has its dimension fixed at 0, and its second argument is reserved and has to be 0.
    // The count is left out.
    ASSERT_EQ(SFOM_LANG_ask_0d_elm_defns("ANSYS/Normal Modes", 0, &wanted, 0, nullptr, nullptr, &defs), 0);
    EXPECT_EQ(wanted, 1);
    SM_free(defs);
    wanted = 5;
    // Finding nothing is a success with a null list. `wanted` keeps the 5 that was asked for, so
    // it does not tell whether there was a match; the list does.
    EXPECT_EQ(SFOM_LANG_ask_0d_elm_defns("ANSYS/Normal Modes", 0, &wanted, 0, nullptr, &count, &defs), 0);
    EXPECT_EQ(defs, nullptr) << "type 5 is a beam";
    EXPECT_EQ(wanted, 5);
    EXPECT_EQ(SFOM_LANG_ask_elm_defns("No/Such", -1, &wanted, 0, nullptr, &count, &defs), SF_LANG_ERR_UNKNOWN_NAME);

    // Base element names, each once.
    char** bases = nullptr;
    SFOM_LANG_elm_desc_t* base_descs = nullptr;
    // Names and descriptors run in parallel, each descriptor being that of the first element with
    // the base name. Fourteen types share 11 base names; CTETRA, for example, covers types 13 and
    // 14 but is listed once.
    ASSERT_EQ(SFOM_LANG_ask_base_elem_names(nastran, &count, &bases, &base_descs), 0);
    EXPECT_EQ(count, 11);
    EXPECT_STREQ(bases[6], "CPENTA");
    // A descriptor is the language number times 1,024 plus the type, so the remainder is the type.
    // Types end at 999 and cannot spill into the language number.
    EXPECT_EQ(base_descs[6] % 1024, 7u);
    EXPECT_STREQ(bases[9], "CTRIA");
    EXPECT_EQ(base_descs[9] % 1024, 10u);
    EXPECT_EQ(bases[count], nullptr);
    // An array of strings has its own release call, which gets no count and relies on the null
    // entry at the end; the plain list of descriptors goes back with SM_free.
    SFOM_LANG_free_string_array(bases);
    SM_free(base_descs);

    // Load and boundary-condition definitions with their types.
    SFOM_LANG_load_defn_t* loads = nullptr;
    ASSERT_EQ(SFOM_LANG_ask_load_definitions("NASTRAN/Linear Statics Plus", &count, &loads), 0);
    ASSERT_EQ(count, 8);
    // The last of the eight loads has type 10: the position in the list and the type number are
    // different things.
    EXPECT_EQ(SFOM_LANG_ask_load_type(loads[7]), 10);
    int kind = 0, geometry = 0;
    SFOM_LANG_ask_load_defn(loads[7], name, &kind, &geometry);
    EXPECT_STREQ(name, "Centrifugal");
    EXPECT_EQ(kind, SFOM_LANG_KIND_COMPOUND);
    EXPECT_EQ(geometry, SFOM_LANG_ON_MODEL);
    EXPECT_EQ(raised([&] { SFOM_LANG_ask_bndcond_type(loads[7]); }), SF_LANG_ERR_BAD_DESCRIPTOR)
        << "no boundary condition of type 10";
    SM_free(loads);
    SFOM_LANG_bc_defn_t* bcs = nullptr;
    ASSERT_EQ(SFOM_LANG_ask_bndcond_defns("NASTRAN/Steady State Heat Transfer", &count, &bcs), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(SFOM_LANG_ask_bndcond_type(bcs[0]), 6);
    SM_free(bcs);
    // A language without loads is no error. The pointer still held the list freed above, so the
    // null shows that the output is written even when there is nothing to list.
    EXPECT_EQ(SFOM_LANG_ask_load_definitions("NASTRAN/Normal Modes", &count, &loads), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(loads, nullptr);
}

// Callers hold on to language numbers and descriptors, so a reload may not renumber them. The
// steps build on one another: each load starts from the state the one before left.
TEST_F(AnalysisLanguages, AReloadKeepsNumbersAndAdditionsAndARefusedLoadChangesNothing) {
    use_scratch();
    // The first load numbers the languages in order from 1, so S/One gets 1 and S/Two gets 2.
    write("a.lang", small_language("S/One") + small_language("S/Two"));
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    const SFOM_LANG_t two = SFOM_LANG_locate_anl_lang("S/Two");
    ASSERT_EQ(two, 2u);
    char default_name[SFOM_LANG_NAME_BUFSIZE];
    SFOM_LANG_ask_lang_default(default_name);
    EXPECT_STREQ(default_name, "S/One") << "none marked: the first loaded";
    int added = 0;
    // The free numbers 1, 2 and 4 to 6 are not filled; the new type goes after the highest, 7.
    ASSERT_EQ(SFOM_LANG_add_elm_type(two, "HEX8", "Brick", 3, 8, "HEX", &added), 0);
    EXPECT_EQ(added, 8) << "the highest type plus 1";
    EXPECT_EQ(SFOM_LANG_add_elm_type(two, "HEX8", "Brick", 3, 8, "HEX", &added), SF_LANG_ERR_ELEMENT_EXISTS);
    EXPECT_EQ(SFOM_LANG_add_elm_type(two, "HEX20", "Brick", 3, 28, "HEX", &added), SF_LANG_ERR_BAD_DEFINITION);
    EXPECT_EQ(SFOM_LANG_add_elm_type(99, "HEX20", "Brick", 3, 20, "HEX", &added), SF_LANG_ERR_UNKNOWN_LANGUAGE);
    // The area has a default of 2.5, a lower bound of 0 and no upper one; each bound is preceded
    // by a flag that switches it on. The descriptor is kept to ask for it again after the reload.
    const SFOM_LANG_prop_desc_t area = SFOM_LANG_add_element_property(
        two, 3, "Area", SFOM_LANG_VALUE_REAL, "mm^2", 2.5, nullptr, 1, 0.0, 0, 0.0, 1, nullptr, "Cross-section", 1);
    ASSERT_NE(area, 0u);
    // The name alone decides within an element: other units and another default do not make it a
    // different property.
    EXPECT_EQ(raised([&] {
                  SFOM_LANG_add_element_property(two, 3, "Area", SFOM_LANG_VALUE_REAL, "", 1.0, nullptr, 0, 0, 0, 0, 0,
                                                 nullptr, nullptr, 1);
              }),
              SF_LANG_ERR_PROPERTY_EXISTS);
    EXPECT_EQ(raised([&] {
                  SFOM_LANG_add_element_property(two, 3, "Spin", SFOM_LANG_VALUE_REAL, "", -0.5, nullptr, 1, 0.0, 0, 0,
                                                 0, nullptr, nullptr, 1);
              }),
              SF_LANG_ERR_BAD_DEFINITION)
        << "a default below its lower bound";
    // Type 4 lies in the gap between the types 3 and 7, so being below the highest number is not
    // enough to exist.
    EXPECT_EQ(raised([&] {
                  SFOM_LANG_add_element_property(two, 4, "Spin", SFOM_LANG_VALUE_REAL, "", 0, nullptr, 0, 0, 0, 0, 0,
                                                 nullptr, nullptr, 1);
              }),
              SF_LANG_ERR_NO_ELEMENT);

    // The file changes: S/Two gets a type 8 of its own, S/Zero comes
    // first in a new file; the numbers stay, the new language is appended.
    write("0.lang", small_language("S/Zero") + "LANGUAGE \"S/Def\" DEFAULT\n ELEMENT 1 M 0 1 M \"Mass\"\nEND\n");
    // The new element takes type 9, which leaves type 8 to the added HEX8, so the definition from
    // the file and the addition can stand side by side after the reload.
    write("a.lang", small_language("S/One") + small_language("S/Two", " ELEMENT 9 QUAD 2 4 Q \"Quad\"\n"));
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    EXPECT_EQ(SFOM_LANG_locate_anl_lang("S/One"), 1u);
    EXPECT_EQ(SFOM_LANG_locate_anl_lang("S/Two"), two);
    EXPECT_EQ(SFOM_LANG_locate_anl_lang("S/Zero"), 3u);
    // The default is worked out anew at each load: S/One held it only while no language was
    // marked, and the mark on S/Def now takes it.
    SFOM_LANG_ask_lang_default(default_name);
    EXPECT_STREQ(default_name, "S/Def");
    int found = 0;
    EXPECT_EQ(SFOM_LANG_locate_elm_type(two, "HEX8", &found), 0) << "the added type is kept";
    EXPECT_EQ(found, 8);
    EXPECT_EQ(SFOM_LANG_locate_elm_type(two, "QUAD", &found), 0);
    char name[SFOM_LANG_NAME_BUFSIZE];
    // The descriptor made before the reload is used again without looking it up.
    SFOM_LANG_ask_element_property(area, name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Area") << "the added property too";

    // A file that defines a new type 8 drops the addition; a refused load
    // keeps everything as it was.
    write("a.lang", small_language("S/One") + small_language("S/Two", " ELEMENT 8 TET 3 4 T \"Tet\"\n"));
    write("b.lang", small_language("S/One"));
    // The new a.lang is sound by itself and would replace HEX8, yet the clash in b.lang stops the
    // load as a whole. That HEX8 is still found shows that nothing from a.lang was taken over.
    EXPECT_EQ(SFOM_LANG_load_languages(), SF_LANG_ERR_TWICE);
    EXPECT_NE(ha::language_load_problem().find("b.lang: line 1: the language S/One of another file"), std::string::npos)
        << ha::language_load_problem();
    EXPECT_EQ(SFOM_LANG_locate_elm_type(two, "HEX8", &found), 0) << "nothing changed";
    write("b.lang", "LANGUAGE \"S/B\"\n ELEMENT x\n");
    EXPECT_EQ(SFOM_LANG_load_languages(), SF_LANG_ERR_BAD_FILE);
    // The load puts the file name before the line and reason given by the reader, which itself
    // knows only the text.
    EXPECT_EQ(ha::language_load_problem().rfind("b.lang: line 2: ELEMENT takes", 0), 0u) << ha::language_load_problem();
    std::filesystem::remove(scratch_.path() / "b.lang");
    // With b.lang gone the a.lang written earlier takes effect at last: TET has type 8 in the
    // file, so the addition with that number gives way.
    ASSERT_EQ(SFOM_LANG_load_languages(), 0);
    EXPECT_EQ(SFOM_LANG_locate_elm_type(two, "HEX8", &found), SF_LANG_ERR_NO_ELEMENT);
    EXPECT_EQ(SFOM_LANG_locate_elm_type(two, "TET", &found), 0);
    EXPECT_EQ(found, 8);

    // A directory without language files loads nothing.
    for (const char* f : {"a.lang", "0.lang"}) std::filesystem::remove(scratch_.path() / f);
    // The text itself is a valid language, so the refusal comes from the file's name, which does
    // not end in .lang.
    write("notes.txt", small_language("S/Txt"));
    EXPECT_EQ(SFOM_LANG_load_languages(), SF_LANG_ERR_NO_LANGUAGES);
    EXPECT_EQ(SFOM_LANG_locate_anl_lang("S/Two"), two) << "the languages stay loaded";
}

// Definitions added by a call have to meet the same limits as those read from a file.
TEST_F(AnalysisLanguages, AddedDefinitionsKeepTheFilesRulesAtTheirLimits) {
    use_scratch();
    // S/Full has a single type with the highest number allowed, to show what happens when the next
    // number would be 1,000. The first lookup loads the file.
    write("a.lang", small_language("S/Add") + "LANGUAGE \"S/Full\"\n ELEMENT 999 LAST 0 1 LAST \"Last\"\nEND\n");
    const SFOM_LANG_t add = SFOM_LANG_locate_anl_lang("S/Add");
    ASSERT_NE(add, 0u);
    struct ElementCase {
        std::string name;
        const char* description;
        int dimension, nodes;
        const char* base;
        int code;
    };
    // Only the first row is accepted, and it takes type 8. Another accepted row would get 9 and
    // break the expectation in the loop. A taken name has its own code, apart from a definition
    // that breaks a rule.
    const ElementCase elements[] = {
        {std::string(32, 'E'), "Longest name", 3, 27, "B", 0},
        {std::string(33, 'F'), "Name too long", 3, 8, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"DIM4", "Dimension 4", 4, 8, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"DIMNEG", "Dimension -1", -1, 8, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"NODES0", "No node", 1, 0, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"NODES28", "Nodes 28", 3, 28, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"NODESC", "", 3, 8, "B", SF_LANG_ERR_BAD_DEFINITION},
        {"BADBASE", "Base with a blank", 3, 8, "B B", SF_LANG_ERR_BAD_DEFINITION},
        {"ROD3", "Taken name", 1, 2, "ROD", SF_LANG_ERR_ELEMENT_EXISTS},
    };
    for (const ElementCase& c : elements) {
        // Starting at -1 shows that a refusal writes 0 to the output and does not just leave it
        // alone.
        int type = -1;
        EXPECT_EQ(SFOM_LANG_add_elm_type(add, c.name.c_str(), c.description, c.dimension, c.nodes, c.base, &type),
                  c.code)
            << c.name;
        EXPECT_EQ(type, c.code == 0 ? 8 : 0) << c.name;
    }
    int type = -1;
    // Numbers 1 to 998 are all free here, but the next one is taken after the highest, so 999 + 1
    // is out of range and the call is refused.
    EXPECT_EQ(SFOM_LANG_add_elm_type(SFOM_LANG_locate_anl_lang("S/Full"), "MORE", "More", 0, 1, "M", &type),
              SF_LANG_ERR_BAD_DEFINITION)
        << "no type number after 999";

    struct PropertyCase {
        std::string name;
        int value_type;
        double number;
        std::string text;
        int has_lower;
        double lower;
        int has_upper;
        double upper;
        int n_values;
        int code;
    };
    const double nan = std::nan("");
    // The rows come in pairs around each limit. With an upper bound of 4, a default of 4.0 is
    // taken and 4.5 is refused; names end at 32 characters, default texts at 132, and the number
    // of values runs from 1 to 3. An integer may be negative but not a fraction.
    const PropertyCase properties[] = {
        {"At the upper bound", SFOM_LANG_VALUE_REAL, 4.0, "", 1, 0.5, 1, 4.0, 3, 0},
        {"Above the upper bound", SFOM_LANG_VALUE_REAL, 4.5, "", 0, 0, 1, 4.0, 1, SF_LANG_ERR_BAD_DEFINITION},
        {"Bounds crossed", SFOM_LANG_VALUE_REAL, 1.0, "", 1, 3.0, 1, 2.0, 1, SF_LANG_ERR_BAD_DEFINITION},
        {"Not a number", SFOM_LANG_VALUE_REAL, nan, "", 0, 0, 0, 0, 1, SF_LANG_ERR_BAD_DEFINITION},
        {"Half a ply", SFOM_LANG_VALUE_INTEGER, 2.5, "", 0, 0, 0, 0, 1, SF_LANG_ERR_BAD_DEFINITION},
        {"Plies", SFOM_LANG_VALUE_INTEGER, -3, "", 0, 0, 0, 0, 1, 0},
        {"Four values", SFOM_LANG_VALUE_REAL, 1, "", 0, 0, 0, 0, 4, SF_LANG_ERR_BAD_DEFINITION},
        {"No value", SFOM_LANG_VALUE_REAL, 1, "", 0, 0, 0, 0, 0, SF_LANG_ERR_BAD_DEFINITION},
        {"Complex", 4, 1, "", 0, 0, 0, 0, 1, SF_LANG_ERR_BAD_DEFINITION},
        {"Longest default text", SFOM_LANG_VALUE_TEXT, 0, std::string(132, 't'), 0, 0, 0, 0, 1, 0},
        {"Default text too long", SFOM_LANG_VALUE_TEXT, 0, std::string(133, 't'), 0, 0, 0, 0, 1,
         SF_LANG_ERR_BAD_DEFINITION},
        {std::string(32, 'p'), SFOM_LANG_VALUE_REAL, 1, "", 0, 0, 0, 0, 1, 0},
        {std::string(33, 'p'), SFOM_LANG_VALUE_REAL, 1, "", 0, 0, 0, 0, 1, SF_LANG_ERR_BAD_DEFINITION},
    };
    // All rows go to type 7 of the same language, so the accepted ones need different names, or
    // the second would be refused as already there.
    for (const PropertyCase& c : properties) {
        SFOM_LANG_prop_desc_t made = 0;
        const int code = raised([&] {
            made = SFOM_LANG_add_element_property(add, 7, c.name.c_str(), c.value_type, "", c.number, c.text.c_str(),
                                                  c.has_lower, c.lower, c.has_upper, c.upper, 0, nullptr, nullptr,
                                                  c.n_values);
        });
        EXPECT_EQ(code, c.code) << c.name;
        // A refused call made no descriptor, so there is nothing to read back.
        if (c.code != 0) continue;
        char name[SFOM_LANG_NAME_BUFSIZE], text[SFOM_LANG_NAME_BUFSIZE];
        double number = 0;
        SFOM_LANG_ask_element_property(made, name, nullptr, nullptr, &number, text);
        EXPECT_EQ(name, c.name);
        // Defaults must come back exactly, so no tolerance is used. A text property answers 0 as
        // its number, and a numeric one an empty text.
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    // A reserved argument other than 0 is raised as an error, while this same query returns its
    // code when the language name is unknown.
    EXPECT_EQ(raised([&] {
                  int t = 0;
                  SFOM_LANG_elm_desc_t* d = nullptr;
                  SFOM_LANG_ask_0d_elm_defns("S/Add", 1, &t, 0, nullptr, nullptr, &d);
              }),
              HOST_ERR_BAD_ARGUMENT)
        << "the reserved argument";
}

TEST_F(AnalysisLanguages, TheRegistryListsTheLoadedLanguagesWithTheirFiles) {
    int count = 0;
    char** names = nullptr;
    SFOM_LANG_register_entry_t* entries = nullptr;
    ASSERT_EQ(SFOM_LANG_ask_register(&count, &names, &entries), 0);
    ASSERT_EQ(count, 14);
    // Seven ANSYS languages come first, so index 7 is the first one of nastran.lang.
    EXPECT_STREQ(entries[7].name, "NASTRAN/Linear Statics Plus");
    EXPECT_STREQ(entries[7].file, "nastran.lang");
    // The line is counted within the language's own file. Adding or removing lines above it in
    // nastran.lang changes this number.
    EXPECT_EQ(entries[7].line, 9);
    EXPECT_STREQ(names[13], "NASTRAN/Linear Buckling/Axisymmetric");
    EXPECT_EQ(names[14], nullptr);
    SFOM_LANG_free_string_array(names);
    SM_free(entries);
}

// With no languages loaded, a query tries to load them and reports the failure as its own. The
// test needs that empty start: languages loaded earlier would stay in place, as the reload test
// shows.
TEST_F(AnalysisLanguages, AFailedFirstLoadIsTheQueriesCode) {
    use_scratch();  // empty
    int count = -1;
    char** names = nullptr;
    SFOM_LANG_register_entry_t* entries = nullptr;
    EXPECT_EQ(SFOM_LANG_ask_register(&count, &names, &entries), SF_LANG_ERR_NO_LANGUAGES);
    // The outputs are cleared on failure as well, so a caller may loop over the count or free the
    // lists without looking at the code first.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(entries, nullptr);
    // This query returns a language number and has no room for a code, so the same failure is
    // raised.
    EXPECT_EQ(raised([] { SFOM_LANG_locate_anl_lang("S/A"); }), SF_LANG_ERR_NO_LANGUAGES);
}

TEST_F(AnalysisLanguages, TheCurrentLanguageIsThePartsUndoneAndSaved) {
    int count = -1;
    char** names = nullptr;
    // The current language is kept in the part's analysis master, so without a master the call is
    // refused and both outputs are cleared.
    EXPECT_EQ(SFOM_LANG_set_cur_anl_lang("NASTRAN/Normal Modes", &count, &names), SF_ERR_NO_MASTER);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    ha::create_master(part_, "");
    int st = 0;
    // The mark is set after the master is made. Undoing to it later takes back the choice of
    // language but leaves the master, whose state is then read.
    const unsigned int before = UNDO_JQ_set_mark(1, "before", &st);
    // The call hands back the names of the language's element types in type order, from type 1,
    // CONM2, to type 14, CTETRA10.
    ASSERT_EQ(SFOM_LANG_set_cur_anl_lang("NASTRAN/Normal Modes", &count, &names), 0);
    ASSERT_EQ(count, 14);
    EXPECT_STREQ(names[0], "CONM2");
    EXPECT_STREQ(names[13], "CTETRA10");
    EXPECT_EQ(names[14], nullptr);
    SFOM_LANG_free_string_array(names);
    // The choice is checked in the model's state and then through the query, which reads the same
    // state by way of number 0.
    EXPECT_EQ(ha::master_state(part_)->language, "NASTRAN/Normal Modes");
    EXPECT_EQ(current_name(), "NASTRAN/Normal Modes");
    const SFOM_LANG_t modes = SFOM_LANG_locate_anl_lang("NASTRAN/Normal Modes");
    EXPECT_EQ(SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT), modes);
    int is_current = 0;
    SFOM_LANG_ask_language_name(modes, nullptr, nullptr, nullptr, nullptr, nullptr, &is_current, nullptr);
    EXPECT_EQ(is_current, 1);
    // Only the small m differs from the real name. Both outputs may be null when the caller does
    // not want the list.
    EXPECT_EQ(SFOM_LANG_set_cur_anl_lang("NASTRAN/Normal modes", nullptr, nullptr), SF_LANG_ERR_UNKNOWN_NAME);
    EXPECT_EQ(ha::master_state(part_)->language, "NASTRAN/Normal Modes") << "a refusal changes nothing";

    // "Current Lang.  " names the current language in the queries.
    int wanted = 0;
    SFOM_LANG_elm_desc_t* defs = nullptr;
    ASSERT_EQ(SFOM_LANG_ask_elm_defns(SFOM_LANG_CURRENT, 3, &wanted, 10, nullptr, nullptr, &defs), 0);
    EXPECT_EQ(wanted, 14);
    // With this rule language 12 and type 14, for example, give 12 * 1,024 + 14 = 12,302.
    EXPECT_EQ(defs[0], modes * 1024 + 14);
    SM_free(defs);

    // Saved and read back with the part.
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    int code = -1;
    // The part is read back under another name because the first one is still open. The two have
    // separate masters, so the undo below does not touch the reopened part.
    const unsigned int reopened = pf::apply(image, "reopened_lang.prt", &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ha::master_state(reopened)->language, "NASTRAN/Normal Modes");

    // Undo comes last, since saving after it would have written a part without a language.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_EQ(ha::master_state(part_)->language, "");
    EXPECT_EQ(raised([] { current_name(); }), SF_LANG_ERR_NO_CURRENT);
}

}  // namespace sf_lang_test

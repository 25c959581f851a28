/* The host's finite-element library: analysis languages.
 *
 * An analysis language is the solver dialect of an analysis model
 * ("NASTRAN/Linear Statics Plus", "ANSYS/Normal Modes" ...): the element
 * types, element properties, loads and boundary conditions that exist in
 * it and their names. Languages are read from language files (below) in
 * the language directory: $KX_SF_LANGUAGE_DIR when set and not empty, else
 * share/kx/analysis beside the host library (the shipped files,
 * ansys.lang and nastran.lang). Every regular file "*.lang" of the
 * directory is read, in the byte order of the file names.
 *
 * Loading. SFOM_LANG_load_languages reads the directory (again). Loading
 * is all or nothing: a file that does not parse, a name that two files
 * define, two languages marked DEFAULT, more than 64 files or 256
 * languages, or a directory without a language refuse the load, and the
 * languages loaded before stay as they were (the reason is kept:
 * host::analysis::language_load_problem). Every query below loads the
 * languages first when they have never been loaded (and raises the load's
 * code when that fails).
 *
 * Numbers. A loaded language is named by its number (SFOM_LANG_t), 1 and
 * up in the order in which languages were first loaded, 0 for none. A
 * language keeps its number for the life of the process (until the host is
 * reset): a later load refreshes each language from its file, appends the
 * new ones, and keeps a language that no file defines any more as it was.
 * Element types and properties that a program added to a language
 * (SFOM_LANG_add_elm_type, SFOM_LANG_add_element_property) live as long as
 * the language: a reload puts them back after the file's own (an added
 * element type whose number or name the file now has is dropped, and so
 * is an added property whose element type is gone or has the name).
 *
 * The registry (SFOM_LANG_ask_register) is the list of the loaded
 * languages with the file and line each was defined at (a language kept
 * from an earlier load names the file it came from).
 *
 * The current language of a part is its analysis master's (sf.h,
 * MasterState::language: saved with the part, undone with the model). The
 * language name "Current Lang.  " (two trailing blanks, SFOM_LANG_CURRENT)
 * names the work part's current language wherever a routine takes a name.
 * The default language is the one marked DEFAULT, else the first loaded.
 *
 * Descriptors. An element type of a language is handed out as an element
 * descriptor (SFOM_LANG_elm_desc_t: language x 1024 + type number); an
 * element property as a property descriptor (element descriptor x 64 +
 * the property's place in its element type, 1 and up); a load or
 * boundary-condition definition as language x 1024 + its type number.
 * A descriptor stays valid as long as its language has the type.
 *
 * Language file text: lines; '#' begins a comment to the end of the line;
 * blank lines are skipped; words are separated by blanks and tabs; a word
 * may be written in double quotes to hold blanks (no escapes, no empty
 * word). At most 1,048,576 bytes, no NUL byte, lines of at most 1,024
 * bytes.
 *
 *     LANGUAGE "<solver>/<analysis type>" [DEFAULT]
 *         ELEMENT <type> <name> <dimension> <nodes> <base name> "<description>"
 *         PROPERTY <element name> "<property name>" <value type> "<units>" <default>
 *         LOAD <type> "<name>" <value kind> <geometry> ...
 *         BNDCOND <type> "<name>" <value kind> <geometry> ...
 *     END
 *
 * - A language name is 3 to 132 printable ASCII characters without '"',
 *   not beginning or ending with a blank; the solver (before the first
 *   '/') is 1 to 32 letters and digits, the analysis type (after it) not
 *   empty. A name is unique in the directory; at most one language is
 *   DEFAULT. A file holds 1 to 64 languages; a language 1 to 255 element
 *   types and at most 255 loads and 255 boundary conditions.
 * - ELEMENT: type number 1 to 999, unique in the language; name and base
 *   name 1 to 32 letters, digits, '_' and '-', the name unique in the
 *   language; dimension 0 to 3; nodes 1 to 27; a description of 1 to 132
 *   characters.
 * - PROPERTY: of an element type defined above it in the language; a name
 *   of 1 to 32 characters, unique in the element type (at most 32
 *   properties an element type); value type INTEGER (1), REAL (2) or TEXT
 *   (3); units of at most 32 characters ("" for none); the default an
 *   integer (32-bit), a finite number or a text of at most 132 characters.
 * - LOAD and BNDCOND: type number 1 to 999, unique among the language's
 *   loads (boundary conditions); a name of 1 to 132 characters; value
 *   kind SCALAR (1), VECTOR (2), COMPOUND (3) or, for a boundary condition
 *   only, NONE (0); then the geometry it acts on: MODEL alone (the whole
 *   model), or one or more of POINT, EDGE, FACE, BODY, each once.
 *   Geometry mask: MODEL 1, POINT 2, EDGE 4, FACE 8, BODY 16.
 * Anything else does not parse: SF_LANG_ERR_BAD_FILE, with the line and
 * why.
 */
#ifndef HOST_APPS_ANALYSIS_SF_LANG_H
#define HOST_APPS_ANALYSIS_SF_LANG_H

#include "host/base/services/codes.h"

#define HOST_SF_LANG_CODES(X)                                                                                 \
    X(SF_LANG_ERR_BAD_FILE, 1760010, "A language file does not parse")                                        \
    X(SF_LANG_ERR_NO_LANGUAGES, 1760011, "The language directory holds no language")                          \
    X(SF_LANG_ERR_UNKNOWN_NAME, 1760012, "No loaded analysis language has the name")                          \
    X(SF_LANG_ERR_UNKNOWN_LANGUAGE, 1760013, "No loaded analysis language has the number")                    \
    X(SF_LANG_ERR_NO_CURRENT, 1760014, "The work part has no current analysis language")                      \
    X(SF_LANG_ERR_TWICE, 1760015, "Two language files define one language, or two languages are default")     \
    X(SF_LANG_ERR_NO_ELEMENT, 1760016, "The analysis language has no such element type")                      \
    X(SF_LANG_ERR_ELEMENT_EXISTS, 1760017, "The analysis language has an element type of the name or number") \
    X(SF_LANG_ERR_BAD_DEFINITION, 1760018, "The element type or property definition is not valid")            \
    X(SF_LANG_ERR_PROPERTY_EXISTS, 1760019, "The element type has a property of the name")                    \
    X(SF_LANG_ERR_BAD_DESCRIPTOR, 1760020, "The descriptor names no definition of a loaded language")
HOST_CODE_CONSTANTS(HOST_SF_LANG_CODES);

/* Buffers of names, descriptions and units hold this many bytes. */
#define SFOM_LANG_NAME_BUFSIZE 133
/* The name of the work part's current language. */
#define SFOM_LANG_CURRENT "Current Lang.  "

/* Value types of element properties. */
#define SFOM_LANG_VALUE_INTEGER 1
#define SFOM_LANG_VALUE_REAL    2
#define SFOM_LANG_VALUE_TEXT    3
/* Value kinds of loads and boundary conditions. */
#define SFOM_LANG_KIND_NONE     0
#define SFOM_LANG_KIND_SCALAR   1
#define SFOM_LANG_KIND_VECTOR   2
#define SFOM_LANG_KIND_COMPOUND 3
/* Geometry masks of loads and boundary conditions. */
#define SFOM_LANG_ON_MODEL 1
#define SFOM_LANG_ON_POINT 2
#define SFOM_LANG_ON_EDGE  4
#define SFOM_LANG_ON_FACE  8
#define SFOM_LANG_ON_BODY  16

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef unsigned int SFOM_LANG_t;
typedef unsigned int SFOM_LANG_elm_desc_t;
typedef unsigned int SFOM_LANG_prop_desc_t;
typedef unsigned int SFOM_LANG_load_defn_t;
typedef unsigned int SFOM_LANG_bc_defn_t;

/* An entry of the registry. */
typedef struct SFOM_LANG_register_entry_s {
    char name[SFOM_LANG_NAME_BUFSIZE];
    char file[256]; /* the language file's name, without its directory */
    int line;       /* the line of its LANGUAGE */
} SFOM_LANG_register_entry_t;

/* Every routine raises HOST_ERR_NULL_ARGUMENT for a null pointer it needs;
 * the routines that answer a status answer the other refusals, the
 * others raise them. */

/* Loads (again) every language file of the directory; 0 or
 * SF_LANG_ERR_BAD_FILE, SF_LANG_ERR_TWICE, SF_LANG_ERR_NO_LANGUAGES. */
int SFOM_LANG_load_languages(void);
/* The default language's name. */
void SFOM_LANG_ask_lang_default(char name[SFOM_LANG_NAME_BUFSIZE]);
/* Makes the loaded language of the name the work part's current one (in
 * its analysis master); hands out the names of that language's element
 * types, an SM_alloc'd array of *count strings ending with a null pointer
 * (SFOM_LANG_free_string_array frees it); 0 or SF_LANG_ERR_UNKNOWN_NAME,
 * SF_ERR_NO_MASTER (no work part or no master; the outputs are then 0 and
 * null). `count` and `names` may be null (nothing handed out). */
int SFOM_LANG_set_cur_anl_lang(const char* name, int* count, char*** names);
/* Frees an array of strings ending with a null pointer, and its strings;
 * null does nothing. */
void SFOM_LANG_free_string_array(char** names);
/* The registry: the number of loaded languages, their names (an array
 * ending with a null pointer, SFOM_LANG_free_string_array) and their
 * entries (an SM_alloc'd array, SM_free); null for none. `names` may be
 * null. Answers 0 or the load's code. */
int SFOM_LANG_ask_register(int* count, char*** names, SFOM_LANG_register_entry_t** entries);
/* The loaded language of the name (SFOM_LANG_CURRENT: the work part's
 * current one); 0 for none. */
SFOM_LANG_t SFOM_LANG_locate_anl_lang(const char* name);
/* The language's name, solver and analysis type (buffers of
 * SFOM_LANG_NAME_BUFSIZE), its numbers of element types, loads and
 * boundary conditions, and 1 when it is the work part's current one; null
 * outputs are passed over. Language 0: the work part's current language.
 * Raises SF_LANG_ERR_UNKNOWN_LANGUAGE, SF_LANG_ERR_NO_CURRENT. */
void SFOM_LANG_ask_language_name(SFOM_LANG_t language, char* name, char* solver, int* n_element_types, int* n_loads,
                                 int* n_bconds, int* is_current, char* analysis_type);
/* The loaded languages: an SM_alloc'd array of their numbers (null for
 * none) and their count. */
void SFOM_LANG_ask_anl_langs(SFOM_LANG_t** languages, int* count);
/* The type number of the language's element type of the name (0 when it
 * has none); 0 or SF_LANG_ERR_UNKNOWN_LANGUAGE, SF_LANG_ERR_NO_ELEMENT.
 * Language 0: the current one. */
int SFOM_LANG_locate_elm_type(SFOM_LANG_t language, const char* element_name, int* element_type);
/* Adds an element type to the language (the rules of ELEMENT; its number
 * is the language's highest plus 1, and must stay at most 999); 0 and the
 * type number, or SF_LANG_ERR_UNKNOWN_LANGUAGE, SF_LANG_ERR_BAD_DEFINITION,
 * SF_LANG_ERR_ELEMENT_EXISTS. */
int SFOM_LANG_add_elm_type(SFOM_LANG_t language, const char* name, const char* description, int dimension, int nodes,
                           const char* base_name, int* element_type);
/* The element type of the number: name and description (buffers of
 * SFOM_LANG_NAME_BUFSIZE), dimension, node count and descriptor; null
 * outputs are passed over; 0 or SF_LANG_ERR_UNKNOWN_LANGUAGE,
 * SF_LANG_ERR_NO_ELEMENT. */
int SFOM_LANG_ask_elm_type(SFOM_LANG_t language, int element_type, char* name, char* description, int* dimension,
                           int* nodes, SFOM_LANG_elm_desc_t* descriptor);
/* Adds a property to the language's element type of the number and
 * answers its descriptor. The value: type (SFOM_LANG_VALUE_), units, the
 * default as a number (INTEGER, REAL) or a text (TEXT), and its bounds
 * (each used when its flag is 1; an INTEGER or REAL default must lie
 * within them); `required` 1 when a mesh must give it; a label and a
 * description (1 to 132 characters each; null: the name, ""); the
 * number of values it takes, 1 to 3 (a direction three). Raises
 * SF_LANG_ERR_UNKNOWN_LANGUAGE, SF_LANG_ERR_NO_ELEMENT,
 * SF_LANG_ERR_BAD_DEFINITION, SF_LANG_ERR_PROPERTY_EXISTS. */
SFOM_LANG_prop_desc_t SFOM_LANG_add_element_property(SFOM_LANG_t language, int element_type, const char* name,
                                                     int value_type, const char* units, double default_number,
                                                     const char* default_text, int has_lower, double lower,
                                                     int has_upper, double upper, int required, const char* label,
                                                     const char* description, int n_values);
/* The property of the descriptor: name, units (buffers of
 * SFOM_LANG_NAME_BUFSIZE), value type, default as a number and as a text
 * (a buffer of SFOM_LANG_NAME_BUFSIZE); null outputs are passed over.
 * Raises SF_LANG_ERR_BAD_DESCRIPTOR. */
void SFOM_LANG_ask_element_property(SFOM_LANG_prop_desc_t property, char* name, int* value_type, char* units,
                                    double* default_number, char* default_text);
/* The property descriptor of the element's property of the name; 0 for
 * none. Raises SF_LANG_ERR_BAD_DESCRIPTOR. */
SFOM_LANG_prop_desc_t SFOM_LANG_locate_elm_prop_desc(SFOM_LANG_elm_desc_t element, const char* property_name);
/* The language and type number of an element descriptor; 0 or
 * SF_LANG_ERR_BAD_DESCRIPTOR. */
int SFOM_LANG_ask_elm_desc(SFOM_LANG_elm_desc_t element, SFOM_LANG_t* language, int* element_type);
/* The element definitions (descriptors) of the language of the name
 * (SFOM_LANG_CURRENT: the current one) that match: `dimension` (-1 any),
 * *element_type (0 any), `nodes` (0 any), `base_name` (null or "" any).
 * Hands out an SM_alloc'd array of the matches, in type order, ending with
 * a 0 (null when none matches), their count (`count` may be null), and
 * sets *element_type to the type of the first match (left as it was when
 * none matches). 0 or SF_LANG_ERR_UNKNOWN_NAME, SF_LANG_ERR_NO_CURRENT. */
int SFOM_LANG_ask_elm_defns(const char* language_name, int dimension, int* element_type, int nodes,
                            const char* base_name, int* count, SFOM_LANG_elm_desc_t** definitions);
/* The same for the zero-dimensional element types (`reserved` must be
 * 0). */
int SFOM_LANG_ask_0d_elm_defns(const char* language_name, int reserved, int* element_type, int nodes,
                               const char* base_name, int* count, SFOM_LANG_elm_desc_t** definitions);
/* The language's base element names, each once in the order of the
 * element types first having it (an array ending with a null pointer,
 * SFOM_LANG_free_string_array), with the descriptor of that first element
 * type each (SM_alloc'd); their count. 0 or SF_LANG_ERR_UNKNOWN_LANGUAGE,
 * SF_LANG_ERR_NO_CURRENT. */
int SFOM_LANG_ask_base_elem_names(SFOM_LANG_t language, int* count, char*** names, SFOM_LANG_elm_desc_t** descriptors);
/* The load (boundary-condition) definitions of the language of the name,
 * in file order: their count and an SM_alloc'd array (null for none). 0
 * or SF_LANG_ERR_UNKNOWN_NAME, SF_LANG_ERR_NO_CURRENT. */
int SFOM_LANG_ask_load_definitions(const char* language_name, int* count, SFOM_LANG_load_defn_t** definitions);
int SFOM_LANG_ask_bndcond_defns(const char* language_name, int* count, SFOM_LANG_bc_defn_t** definitions);
/* The type number of a definition. Raises SF_LANG_ERR_BAD_DESCRIPTOR. */
int SFOM_LANG_ask_load_type(SFOM_LANG_load_defn_t definition);
int SFOM_LANG_ask_bndcond_type(SFOM_LANG_bc_defn_t definition);
/* A definition's name (a buffer of SFOM_LANG_NAME_BUFSIZE), value kind and
 * geometry mask; null outputs are passed over. Raises
 * SF_LANG_ERR_BAD_DESCRIPTOR. */
void SFOM_LANG_ask_load_defn(SFOM_LANG_load_defn_t definition, char* name, int* value_kind, int* geometry);
void SFOM_LANG_ask_bndcond_defn(SFOM_LANG_bc_defn_t definition, char* name, int* value_kind, int* geometry);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <string_view>
#include <vector>

namespace host::analysis {

inline constexpr std::size_t kMaxLangText = 1048576;
inline constexpr std::size_t kMaxLangLine = 1024;
inline constexpr std::size_t kMaxLangsPerFile = 64;
inline constexpr std::size_t kMaxLangFiles = 64;
inline constexpr std::size_t kMaxLangs = 256;
inline constexpr std::size_t kMaxElementTypes = 255;
inline constexpr int kMaxElementType = 999;
inline constexpr std::size_t kMaxElementProps = 32;
inline constexpr std::size_t kMaxLangDefns = 255;
inline constexpr std::size_t kMaxLangName = 132;
inline constexpr std::size_t kMaxShortName = 32;

struct ElementProperty {
    std::string name;
    int value_type = SFOM_LANG_VALUE_REAL;
    std::string units;
    double number = 0;  // the default of INTEGER and REAL
    std::string text;   // the default of TEXT
    bool has_lower = false, has_upper = false;
    double lower = 0, upper = 0;
    bool required = false;
    std::string label, description;
    int n_values = 1;
    bool added = false;  // added by a program, not read
};

struct ElementType {
    int type = 0;
    std::string name, base, description;
    int dimension = 0;
    int nodes = 1;
    std::vector<ElementProperty> properties;
    bool added = false;
};

struct LoadDefinition {  // a load or a boundary condition
    int type = 0;
    std::string name;
    int value_kind = SFOM_LANG_KIND_SCALAR;
    int geometry = 0;  // SFOM_LANG_ON_ mask
};

struct Language {
    std::string name;  // "<solver>/<analysis type>"
    bool is_default = false;
    std::string file;  // the file's name, without its directory
    int line = 0;
    std::vector<ElementType> elements;  // in type order
    std::vector<LoadDefinition> loads, bconds;
    std::string solver() const { return name.substr(0, name.find('/')); }
    std::string analysis_type() const { return name.substr(name.find('/') + 1); }
};

// Reads language file text (pure): 0 and the languages (file left empty,
// line set), or SF_LANG_ERR_BAD_FILE with "line N: why" in *why; `out` is
// left empty then. Never raises.
int read_language_file(std::string_view text, std::vector<Language>& out, std::string* why = nullptr);
// True for a language name the files may define.
bool language_name_valid(std::string_view name);
// True for an element, base or property-free short name (1 to 32 letters,
// digits, '_', '-').
bool element_name_valid(std::string_view name);

// The language directory ($KX_SF_LANGUAGE_DIR, else the shipped one).
std::string language_directory();
// Why the last load was refused ("" after a load that went through).
const std::string& language_load_problem();
// The loaded language of the number, null for none (no loading).
const Language* loaded_language(unsigned int language);
// How many times the directory was read since the host's last reset.
int language_loads();

}  // namespace host::analysis
#endif

#endif

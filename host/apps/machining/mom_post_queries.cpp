// The questions of a post (mom_post_queries.h): the machine's turrets,
// pockets and holding systems, the definition file's symbols, and the
// session's event definitions.
#include "host/apps/machining/mom_post_queries.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/machining/mom_machine.h"
#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_def.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::cam::mom {
namespace {

// Texts handed out as pointers: kept once each for the process (a set's
// nodes do not move), so a caller's pointer never dangles when a post
// goes.
const char* query_text(const std::string& text) {
    // One set serves every query, so two equal texts come back as the same pointer. It only grows:
    // a text stays for the process even when no caller uses it any more.
    static std::set<std::string> texts;
    // insert adds nothing when the text is already there and still gives the element's position,
    // so the first and the repeated question take the same path.
    return texts.insert(text).first->c_str();
}

// An id list as a persistent block the caller frees; null for none.
void query_ids(const std::vector<int>& ids, int* count, int** out) {
    // An empty list allocates nothing and hands out null with a count of 0. Both outputs are set
    // after the copy, so the caller's variables never see a half-filled block.
    int* block = nullptr;
    if (!ids.empty()) {
        block = static_cast<int*>(SM_alloc_persistent(ids.size() * sizeof(int)));
        std::memcpy(block, ids.data(), ids.size() * sizeof(int));
    }
    *count = static_cast<int>(ids.size());
    *out = block;
}

// The turret and pocket questions reach the machine through here with the caller's untyped post
// pointer; the definition file's questions go to post_parts themselves.
const Machine& query_machine(const Call& call, void* post) { return post_parts(call, post).machine; }

// Turns a turret and pocket id into the pocket record, or refuses with find_pocket's own code. The
// pocket questions below share it and so need no check of their own.
const Pocket& query_pocket(const Call& call, void* post, int turret, int pocket) {
    const Pocket* p = nullptr;
    const int code = find_pocket(query_machine(call, post), turret, pocket, p);
    // This relies on fail not coming back: p starts as null and is dereferenced on the next line.
    // The same holds wherever a result is used straight after a refusal.
    if (code != 0) call.fail(code, "turret %d has no pocket %d", turret, pocket);
    return *p;
}

// The line of a symbol in the definition's symbol table: the line that
// begins "<KEYWORD> <name> " (without its end).
const char* query_symbol(const Call& call, void* post, const char* keyword, const char* name, bool known) {
    // The caller has already looked the name up by its kind and passes the outcome as known, so an
    // unknown name is refused before the whole table is built as text.
    const PostDefinition& def = post_parts(call, post).definition;
    if (!known) call.fail(POST_ERR_NO_SYMBOL, "the post has no %s symbol %s", keyword, name);
    const std::string table = symbol_table_text(def);
    // Keyword and name together form the search key, since a format, an address and a block may
    // share one name.
    const std::string head = std::string(keyword) + " " + name;
    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t end = table.find('\n', at);
        // The last line may lack its newline; it is then taken up to the end of the table, and the
        // loop stops after it.
        const std::string line = table.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The character after the head must be a blank or the line's end, or a name would match a
        // longer one: "FORMAT Coord" must not find "FORMAT Coord2 5.3". Only the line's start is
        // compared, so the word FORMAT inside an ADDRESS line is not taken for a format.
        if (line.compare(0, head.size(), head) == 0 && (line.size() == head.size() || line[head.size()] == ' '))
            return query_text(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    call.fail(POST_ERR_NO_SYMBOL, "the post has no %s symbol %s", keyword, name);
}

// ---- Event definitions ------------------------------------------------------

const UdeDefinitions& query_defs(const Call& call, MOM_POST_ude_defs_t defs) {
    return event_definitions(call, defs);
}

// Finds an event by name for the queries that need one to exist. A null name is refused before
// find sees it.
const UdeDef& query_event(const Call& call, const UdeDefinitions& d, const char* name) {
    call.need(name, "the event name");
    const UdeDef* e = d.find(name);
    if (!e) call.fail(CAM_ERR_UDE_NOT_DEFINED, "the definitions have no event %s", name);
    return *e;
}

// What the queries hand out about the definitions, kept beside them for
// the process (definitions are never taken back): the names of each
// event's parameters, the parameters' records, and the event lists by
// category.
struct QueryEventAnswers {
    // The lists hold pointers to the names inside the definitions, not copies, so they are good
    // only while the definitions stay in place. The keys are addresses too: the same event name in
    // two sets of definitions gets two entries.
    std::map<const UdeDef*, std::vector<const char*>> param_names;
    // The record and the vector its choices pointer refers to sit in one map node. Nodes do not
    // move when other entries are added, so a record handed out earlier keeps its address and its
    // choices.
    std::map<const UdeParamDef*, std::pair<MOM_POST_ude_parm_data_t, std::vector<const char*>>> params;
    std::map<std::pair<const UdeDefinitions*, int>, std::vector<const char*>> by_category;
};
QueryEventAnswers& query_answers() {
    static QueryEventAnswers answers;
    return answers;
}

// The category of an operation of a type number and machining mode, -1
// for none.
int query_category(int type, int mode) {
    // The mode is checked first for every type, though only type 0 uses it to choose. Type 110
    // with mode 3 is still milling, while type 110 with mode 6 has no category.
    if (mode < 0 || mode > 5) return -1;
    switch (type) {
        case 110: case 111: case 120: case 121: case 900: case 901: return CAM_UDE_CATEGORY_MILL;
        case 210: case 211: case 212: case 213: return CAM_UDE_CATEGORY_HOLE_MAKING;
        case 0:
            if (mode == 3) return CAM_UDE_CATEGORY_LATHE;
            if (mode == 4) return CAM_UDE_CATEGORY_WEDM;
            return CAM_UDE_CATEGORY_MILL;
        default: return -1;
    }
}

// An event without categories serves every operation. A milling event also serves hole making, but
// not the other way round: an event listed only for hole making is not offered to a milling
// operation.
bool query_serves(const UdeDef& e, int category) {
    if (e.categories.empty()) return true;
    for (int c : e.categories)
        if (c == category || c == CAM_UDE_CATEGORY_ANY ||
            (c == CAM_UDE_CATEGORY_MILL && category == CAM_UDE_CATEGORY_HOLE_MAKING))
            return true;
    return false;
}

}  // namespace
}  // namespace host::cam::mom

namespace hm = host::cam::mom;
namespace hc = host::cam;

extern "C" {

// ---- Machine ---------------------------------------------------------------------

void MOM_POST_ask_turret_ids(void* post, int* count, int** ids) {
    auto call = HOST_ENTRY(post, count, ids);
    call.need(count, "the count");
    call.need(ids, "the ids");
    hm::query_ids(hm::turret_ids(hm::query_machine(call, post)), count, ids);
}

// An unknown turret is an answer here, 0, and not a refusal as in the questions that read a
// turret's data, so a caller can test an id before using it.
int MOM_POST_is_turret_id_valid(void* post, int turret) {
    auto call = HOST_ENTRY(post, turret);
    return hm::turret_valid(hm::query_machine(call, post), turret) ? 1 : 0;
}

int MOM_POST_is_pocket_id_valid(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    return hm::pocket_valid(hm::query_machine(call, post), turret, pocket) ? 1 : 0;
}

int MOM_POST_ask_turret_hold_sys(void* post, int turret) {
    auto call = HOST_ENTRY(post, turret);
    int id = 0;
    // The id is returned by value through the function result, so an unknown turret can only be
    // told by the refusal, not by a special id.
    const int code = hm::turret_holding_system(hm::query_machine(call, post), turret, id);
    if (code != 0) call.fail(code, "the machine has no turret %d", turret);
    return id;
}

void MOM_POST_ask_turret_pocket_ids(void* post, int turret, int* count, int** ids) {
    auto call = HOST_ENTRY(post, turret, count, ids);
    call.need(count, "the count");
    call.need(ids, "the ids");
    std::vector<int> list;
    // A turret without pockets and an unknown turret differ: the first gives count 0 and a null
    // list, the second is refused before either output is touched.
    const int code = hm::turret_pocket_ids(hm::query_machine(call, post), turret, list);
    if (code != 0) call.fail(code, "the machine has no turret %d", turret);
    hm::query_ids(list, count, ids);
}

int MOM_POST_ask_pocket_hold_sys(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    return hm::query_pocket(call, post, turret, pocket).holding_system;
}

void MOM_POST_ask_pocket_preload(void* post, int turret, int pocket, char* preload) {
    auto call = HOST_ENTRY(post, turret, pocket, preload);
    call.need(preload, "the preload buffer");
    const std::string& tool = hm::query_pocket(call, post, turret, pocket).preload;
    // A tool name that does not fit is cut, not refused, with one byte kept for the closing NUL. A
    // name of exactly MOM_POST_PRELOAD_SIZE bytes loses its last one.
    const std::size_t n = tool.size() < MOM_POST_PRELOAD_SIZE ? tool.size() : MOM_POST_PRELOAD_SIZE - 1;
    std::memcpy(preload, tool.data(), n);
    preload[n] = '\0';
}

void MOM_POST_ask_pocket_tool_angles(void* post, int turret, int pocket, double* angles) {
    auto call = HOST_ENTRY(post, turret, pocket, angles);
    call.need(angles, "the angles");
    const hm::Pocket& p = hm::query_pocket(call, post, turret, pocket);
    for (int k = 0; k < 3; ++k) angles[k] = p.angles[static_cast<std::size_t>(k)];
}

// Writes 16 doubles row by row, so the caller's array must have room for all of them. Row 1,
// column 2 lands at index 1 * 4 + 2 = 6.
void MOM_POST_ask_pocket_tool_xforms(void* post, int turret, int pocket, double* xform) {
    auto call = HOST_ENTRY(post, turret, pocket, xform);
    call.need(xform, "the transform");
    const hm::Pocket& p = hm::query_pocket(call, post, turret, pocket);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) xform[r * 4 + c] = p.transform[r][c];
}

const char* MOM_POST_ask_pocket_tool_query(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    const hm::Machine& m = hm::query_machine(call, post);
    const hm::Pocket& p = hm::query_pocket(call, post, turret, pocket);
    // A preloaded tool decides the query alone; the holding system is looked at only for a pocket
    // without one.
    if (!p.preload.empty()) return hm::query_text("libref = \"" + p.preload + "\"");
    bool generic = false;
    const int code = hm::holding_system_generic(m, p.holding_system, generic);
    if (code != 0) call.fail(code, "the machine has no holding system %d", p.holding_system);
    // A generic holding system puts no condition on the tool, so the query is an empty text rather
    // than null. Otherwise holding system 7 gives holder = "7", with the quotes as part of the
    // text.
    return hm::query_text(generic ? std::string() : "holder = \"" + std::to_string(p.holding_system) + "\"");
}

int MOM_POST_is_pocket_driven(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    return hm::query_pocket(call, post, turret, pocket).driven ? 1 : 0;
}

int MOM_POST_is_pocket_rotatable(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    return hm::query_pocket(call, post, turret, pocket).rotatable ? 1 : 0;
}

int MOM_POST_is_holding_sys_generic(void* post, int turret, int pocket) {
    auto call = HOST_ENTRY(post, turret, pocket);
    const hm::Pocket& p = hm::query_pocket(call, post, turret, pocket);
    bool generic = false;
    // Goes in two steps, from the pocket to its holding system's id and from that to the machine's
    // entry. The second can fail although the pocket exists, when the machine has no system of
    // that id.
    const int code = hm::holding_system_generic(hm::query_machine(call, post), p.holding_system, generic);
    if (code != 0) call.fail(code, "the machine has no holding system %d", p.holding_system);
    return generic ? 1 : 0;
}

// ---- Definition file -------------------------------------------------------------

const char* MOM_POST__ask_end_of_line(void* post) {
    auto call = HOST_ENTRY(post);
    // The text holds the real characters, not the escapes of the definition file: the default is a
    // single newline character, not a backslash and an n.
    return hm::query_text(hm::post_parts(call, post).definition.end_of_line);
}

const char* MOM_POST__ask_word_separator(void* post) {
    auto call = HOST_ENTRY(post);
    // The separator may be defined as empty; the caller then gets a pointer to an empty text, not
    // null.
    return hm::query_text(hm::post_parts(call, post).definition.word_separator);
}

const char* MOM_POST__ask_format_symbol(void* post, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, post, name);
    call.need(name, "the name");
    // The lookup's pointer turns into the known flag: null, for no such format, becomes false. The
    // address and block questions do the same with their own lookups.
    return hm::query_symbol(call, post, "FORMAT", name, hm::post_parts(call, post).definition.format(name));
}

const char* MOM_POST__ask_address_symbol(void* post, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, post, name);
    call.need(name, "the name");
    return hm::query_symbol(call, post, "ADDRESS", name, hm::post_parts(call, post).definition.address(name));
}

const char* MOM_POST__ask_block_symbol(void* post, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, post, name);
    call.need(name, "the name");
    return hm::query_symbol(call, post, "BLOCK", name, hm::post_parts(call, post).definition.block(name));
}

void MOM_POST__print_symbol_table(void* post, const char* file_name) {
    auto call = HOST_ENTRY_TEXT(file_name, post, file_name);
    call.need(file_name, "the file name");
    // The text is complete before the file is written, so a post that is refused leaves the named
    // file alone.
    const std::string text = hm::symbol_table_text(hm::post_parts(call, post).definition);
    if (host::part_file::write_file(file_name, text) != 0)
        call.fail(PART_ERR_WRITE, "the symbol table cannot be written to %s", file_name);
}

const char* MOM_POST__ask_out_file_dir(void* post) {
    auto call = HOST_ENTRY(post);
    const std::string& file = hm::post_parts(call, post).output_file;
    const std::size_t slash = file.rfind('/');
    // The directory is the output path up to its last slash: "out/nc/part.ptp" gives "out/nc" and
    // a bare "part.ptp" gives ".". For "/part.ptp" the slash at position 0 is the root itself and
    // is kept, where substr would leave an empty text.
    if (slash == std::string::npos) return hm::query_text(".");
    return hm::query_text(slash == 0 ? std::string("/") : file.substr(0, slash));
}

// ---- Event definitions -----------------------------------------------------------

const char* MOM_POST__ask_parents(MOM_POST_ude_defs_t defs) {
    auto call = HOST_ENTRY(defs);
    return hm::query_text(hm::query_defs(call, defs).file);
}

const char* MOM_POST__ask_post_event_name(MOM_POST_ude_defs_t defs, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, defs, name);
    const hc::UdeDef& e = hm::query_event(call, hm::query_defs(call, defs), name);
    std::string proc = "MOM_";
    // Only the event's name is lowered, the prefix keeps its capitals: "Coolant_On" becomes
    // "MOM_coolant_on". The cast to unsigned char is needed because tolower is undefined for
    // negative char values.
    for (char c : e.name) proc += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hm::query_text(proc);
}

int MOM_POST__ask_if_ude_exists(MOM_POST_ude_defs_t defs, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, defs, name);
    const hc::UdeDefinitions& d = hm::query_defs(call, defs);
    // A null name is answered with 0 here, where the other event questions refuse it. The
    // definitions are looked up first even then.
    return name && d.find(name) ? 1 : 0;
}

int MOM_POST__ask_udes_by_ty_n_sty(MOM_POST_ude_defs_t defs, int type, int mode, const char* const** names) {
    auto call = HOST_ENTRY(defs, type, mode, names);
    call.need(names, "the names");
    const hc::UdeDefinitions& d = hm::query_defs(call, defs);
    const int category = hm::query_category(type, mode);
    // Refused before the cache is touched, so a pair without a category leaves no entry behind.
    if (category < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no operation has type %d and mode %d", type, mode);
    // The list is built on the first question for these definitions and this category and reused
    // later. An empty result is kept as well; made is then false and the events are not gone
    // through again.
    auto [it, made] = hm::query_answers().by_category.try_emplace({&d, category});
    if (made)
        for (const hc::UdeDef& e : d.events)
            if (hm::query_serves(e, category)) it->second.push_back(e.name.c_str());
    *names = it->second.empty() ? nullptr : it->second.data();
    return static_cast<int>(it->second.size());
}

int MOM_POST__ask_nxt_ude_class_elm(MOM_POST_ude_defs_t defs, const char* name, int* cursor, const char** param,
                                    char* type) {
    auto call = HOST_ENTRY_TEXT(name, defs, name, cursor, param);
    call.need(cursor, "the cursor");
    call.need(param, "the parameter name");
    call.need(type, "the parameter type");
    const hc::UdeDef& e = hm::query_event(call, hm::query_defs(call, defs), name);
    // Without this check the cast below would turn -1 into a huge index, and the caller would take
    // it for the end of the list.
    if (*cursor < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the cursor %d is negative", *cursor);
    const std::size_t at = static_cast<std::size_t>(*cursor);
    // The end of the list is a return of 0 with cursor, name and type left as they were. A caller
    // starts the cursor at 0 and repeats while it gets 1; each call moves the cursor one parameter
    // on.
    if (at >= e.params.size()) return 0;
    *param = e.params[at].name.c_str();
    *type = e.params[at].letter;
    *cursor += 1;
    return 1;
}

int MOM_POST__ask_ude_parm_names(MOM_POST_ude_defs_t defs, const char* name, const char* const** names) {
    auto call = HOST_ENTRY_TEXT(name, defs, name, names);
    call.need(names, "the names");
    const hc::UdeDef& e = hm::query_event(call, hm::query_defs(call, defs), name);
    // The array handed out belongs to the cached entry, so the caller must not free it, and later
    // calls for the same event return the same one.
    auto [it, made] = hm::query_answers().param_names.try_emplace(&e);
    if (made)
        for (const hc::UdeParamDef& p : e.params) it->second.push_back(p.name.c_str());
    *names = it->second.empty() ? nullptr : it->second.data();
    return static_cast<int>(it->second.size());
}

const MOM_POST_ude_parm_data_t* MOM_POST__ask_ude_parm_data(MOM_POST_ude_defs_t defs, const char* name,
                                                            const char* param) {
    auto call = HOST_ENTRY_TEXT(param, defs, name, param);
    call.need(param, "the parameter name");
    const hc::UdeDef& e = hm::query_event(call, hm::query_defs(call, defs), name);
    const hc::UdeParamDef* found = nullptr;
    for (const hc::UdeParamDef& p : e.params)
        if (p.name == param) found = &p;
    if (!found) call.fail(CAM_ERR_UDE_NO_PARAM, "the event %s has no parameter %s", name, param);
    auto [it, made] = hm::query_answers().params.try_emplace(found);
    if (made) {
        // Bound by reference, so that the stored record and its vector are filled and not copies
        // of them.
        auto& [data, choices] = it->second;
        for (const std::string& c : found->choices) choices.push_back(c.c_str());
        data.name = found->name.c_str();
        data.type = found->letter;
        data.optional = found->optional ? 1 : 0;
        data.on = found->on ? 1 : 0;
        // Every kind of value is copied whatever the parameter's letter is; the caller tells from
        // type which one to read.
        data.int_value = static_cast<int>(found->value.i);
        data.double_value = found->value.d;
        data.string_value = found->value.s.c_str();
        for (std::size_t k = 0; k < 3; ++k) data.xyz[k] = found->value.xyz[k];
        data.choice_count = static_cast<int>(choices.size());
        // Taken only after the last push_back, because a growing vector moves its array and would
        // leave an earlier pointer dangling.
        data.choices = choices.empty() ? nullptr : choices.data();
    }
    return &it->second.first;
}

int MOM_POST__is_valid_ctgy(MOM_POST_ude_defs_t defs, int category) {
    auto call = HOST_ENTRY(defs, category);
    // The result is not used: the call is there so that the definitions handle goes through the
    // same lookup as in the other questions. The answer itself depends on the category alone.
    hm::query_defs(call, defs);
    switch (category) {
        case CAM_UDE_CATEGORY_ANY:
        case CAM_UDE_CATEGORY_MILL:
        case CAM_UDE_CATEGORY_LATHE:
        case CAM_UDE_CATEGORY_WEDM:
        case CAM_UDE_CATEGORY_HOLE_MAKING: return 1;
        default: return 0;
    }
}

}  // extern "C"

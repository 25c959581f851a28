// Load options, search directories, the where-used report, the
// save-trueshape switch and old-style components
// (host/apps/assembly/load_options.h).
#include "host/apps/assembly/load_options.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/apps/assembly/old_components.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

// Keeps the assembly load options and search directories, reports which part files in a directory
// use a given part, and answers small queries on old-style components and instances. New options,
// new directories and a restored options file all pass through set_all, which checks everything
// before it stores anything. The directories are held twice: as the caller set them, and as the
// part service consults them, which is an empty list while the search option is off. A bad setting
// comes back as a return code, while a misused argument goes through call.need or call.fail.
HOST_CODE_TEXTS(HOST_LOADOPT_CODES);

namespace {

namespace fs = std::filesystem;
namespace hp = host::parts;
using tag_t = unsigned int;

// Every field starts at 0 except the search option, which starts at 1.
struct Options {
    ASSY_assy_options_t record = [] {
        ASSY_assy_options_t r{};
        r.fields[ASSY_OPTION_SEARCH] = 1;
        return r;
    }();
};
Options& options() { return host::service_state<Options>("assembly load options"); }

// The skip-uid option takes any value, the search option 0 or 1, and the remaining fields must be
// 0. A 2 is thus refused for the search but passes for the skip option.
int check_options(const ASSY_assy_options_t& r) {
    for (int k = 0; k < ASSY_OPTION_COUNT; ++k) {
        if (k == ASSY_OPTION_SKIP_UID_TEST) continue;
        if (k == ASSY_OPTION_SEARCH ? (r.fields[k] != 0 && r.fields[k] != 1) : r.fields[k] != 0)
            return ASSY_ERR_BAD_LOAD_OPTION;
    }
    return 0;
}

// The search directories the part service consults: none while the
// options switch the search off.
void apply(const ASSY_assy_options_t& r, std::vector<hp::SearchDirectory> directories) {
    options().record = r;
    hp::set_search_directories(r.fields[ASSY_OPTION_SEARCH] ? std::move(directories)
                                                             : std::vector<hp::SearchDirectory>{});
}

// The list as set (kept apart from what the service consults, so that
// switching the search back on brings it back).
std::vector<hp::SearchDirectory>& listed() {
    return host::service_state<std::vector<hp::SearchDirectory>>("assembly search directories");
}

// The length is tested first, so an overlong name gets its own code. A path that exists but is a
// plain file counts as no directory.
int check_directory(const std::string& d) {
    if (d.size() > PART_MAX_NAME_CHARS) return SPATH_ERR_NAME_TOO_LONG;
    std::error_code ec;
    if (d.empty() || !fs::is_directory(d, ec)) return SPATH_ERR_NO_DIRECTORY;
    return 0;
}

// One bad directory among five leaves the options and both lists unchanged. The directories are
// tested on each call, so even a change of options alone is refused when a listed directory has
// since gone from disk.
int set_all(const ASSY_assy_options_t& r, std::vector<hp::SearchDirectory> dirs) {
    if (int code = check_options(r)) return code;
    for (const hp::SearchDirectory& d : dirs)
        if (int code = check_directory(d.path)) return code;
    // Copied before the move into apply; in the other order the kept list would end up empty.
    listed() = dirs;
    apply(r, std::move(dirs));
    return 0;
}

// Carriage returns go too, so lines ending in CR LF read like plain ones. Inner blanks stay, as
// paths may hold them.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Parses a load-options file; 0 or a SPATH_ code.
int parse_options_file(const char* file, ASSY_assy_options_t& r, std::vector<hp::SearchDirectory>& dirs) {
    std::ifstream in(file);
    std::error_code ec;
    if (!in || fs::is_directory(file, ec)) return SPATH_ERR_NO_OPTIONS_FILE;
    // Options the file does not mention take their defaults, not their present values; a file of
    // comments alone gives search on and no directories.
    r = Options{}.record;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "option") {
            // Exactly two integers must follow the key; a third word makes the file bad. Only form
            // and range are judged here, and whether the option may hold the value is left to
            // check_options.
            long index = -1, value = 0;
            std::string extra;
            if (!(words >> index >> value) || (words >> extra) || index < 0 || index >= ASSY_OPTION_COUNT ||
                value < INT32_MIN || value > INT32_MAX)
                return SPATH_ERR_BAD_OPTIONS_FILE;
            r.fields[index] = static_cast<int>(value);
        } else if (key == "directory") {
            std::string flag;
            if (!(words >> flag) || (flag != "0" && flag != "1")) return SPATH_ERR_BAD_OPTIONS_FILE;
            // The path is the whole rest of the line, so "directory 1 /data/my parts" gives flag 1
            // and the path "/data/my parts".
            std::string rest;
            std::getline(words, rest);
            rest = trim(rest);
            if (rest.empty()) return SPATH_ERR_BAD_OPTIONS_FILE;
            dirs.push_back({rest, flag == "1"});
        } else {
            return SPATH_ERR_BAD_OPTIONS_FILE;
        }
    }
    // The loop ends alike at end of file and on a read error; this test keeps a half-read file
    // from passing as a whole one.
    if (in.bad()) return SPATH_ERR_NO_OPTIONS_FILE;
    return 0;
}

// Drops the folder and the last extension: "sub/door.prt" gives "door", "door.v2.prt" gives
// "door.v2".
std::string stem_of(const std::string& listed_name) { return fs::path(listed_name).stem().string(); }

}  // namespace

extern "C" {

int ASSY_ask_assy_options(ASSY_assy_options_t* out) {
    auto call = HOST_ENTRY(out);
    call.need(out, "options");
    *out = options().record;
    return 0;
}

int ASSY_set_assy_options(const ASSY_assy_options_t* in) {
    auto call = HOST_ENTRY(in);
    call.need(in, "options");
    return set_all(*in, listed());
}

int ASSY_ask_search_directories(int* count, char*** directories, unsigned char** subdirectories) {
    auto call = HOST_ENTRY(count, directories, subdirectories);
    call.need(count, "count");
    call.need(directories, "directories");
    call.need(subdirectories, "subdirectories");
    *count = 0;
    *directories = nullptr;
    *subdirectories = nullptr;
    // This is the list as set, so directories show here even while the search is switched off.
    const auto& dirs = listed();
    if (dirs.empty()) return 0;
    char** names = static_cast<char**>(SM_alloc(dirs.size() * sizeof(char*)));
    unsigned char* flags = static_cast<unsigned char*>(SM_alloc(dirs.size()));
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        names[k] = SM_string_copy(dirs[k].path.c_str());
        flags[k] = dirs[k].subdirectories ? 1 : 0;
    }
    *count = static_cast<int>(dirs.size());
    *directories = names;
    *subdirectories = flags;
    return 0;
}

// Replaces the whole list. Count 0 empties it, and a null subdirectories array means 0 for each
// entry.
int ASSY_set_search_directories(int count, const char* const* directories, const unsigned char* subdirectories) {
    auto call = HOST_ENTRY(count, directories, subdirectories);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative directory count %d", count);
    if (count > 0) call.need(directories, "directories");
    std::vector<hp::SearchDirectory> dirs;
    for (int k = 0; k < count; ++k) {
        if (!directories[k]) return SPATH_ERR_NO_DIRECTORY;
        dirs.push_back({directories[k], subdirectories && subdirectories[k] != 0});
    }
    return set_all(options().record, std::move(dirs));
}

int SPATH_restore_dir_names(const char* file) {
    auto call = HOST_ENTRY_TEXT(file);
    call.need(file, "file");
    ASSY_assy_options_t r{};
    std::vector<hp::SearchDirectory> dirs;
    // The file is parsed into locals, so a bad line near its end changes nothing.
    if (int code = parse_options_file(file, r, dirs)) return code;
    return set_all(r, std::move(dirs));
}

// Reads the component lists of the part files lying directly in the directory, then walks outward
// from the named part. The name is compared as a stem, so it is "bolt", not "bolt.prt". If
// door.prt lists bolt and car.prt lists door, option 0 reports door.prt at level 1 and option 1
// adds car.prt at level 2.
int ASSY_where_used_report(const char* name, const char* directory, int scope, int option, ASSY_report_node_t** nodes) {
    auto call = HOST_ENTRY_TEXT(name, directory, scope, option, nodes);
    call.need(name, "name");
    call.need(directory, "directory");
    call.need(nodes, "nodes");
    *nodes = nullptr;
    if (option != 0 && option != 1) return ASSY_ERR_BAD_REPORT_OPTION;
    std::error_code ec;
    const fs::path dir = *directory ? fs::path(directory) : fs::path(".");
    if (!fs::is_directory(dir, ec)) {
        ERROR_note("assy_where_used", __LINE__, ("no directory " + dir.string()).c_str());
        return ASSY_ERR_NO_REPORT_DIRECTORY;
    }
    // Who lists whom: user leaf file name -> the stems it lists.
    std::map<std::string, std::set<std::string>> lists;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != ".prt" || it->is_directory(ec)) continue;
        hp::FileSummary summary;
        // A file that cannot be read is noted and skipped, so the others are still reported.
        if (int code = hp::read_summary(p.string(), summary); code != 0) {
            ERROR_note("assy_where_used", __LINE__,
                       (p.filename().string() + " passed over: " + std::to_string(code)).c_str());
            continue;
        }
        auto& stems = lists[p.filename().string()];
        for (const std::string& c : summary.components) stems.insert(stem_of(c));
    }
    // Levels outward from the part, each file at the lowest level reached.
    std::vector<std::pair<int, std::string>> found;
    // The part itself counts as reached, so files that list each other in a ring neither report it
    // as its own user nor keep the walk going.
    std::set<std::string> reached{std::string(name)}, frontier{std::string(name)};
    for (int level = 1; !frontier.empty() && (level == 1 || option == 1); ++level) {
        std::set<std::string> next;
        for (const auto& entry : lists) {
            const std::string& file = entry.first;
            const std::set<std::string>& stems = entry.second;
            const std::string stem = fs::path(file).stem().string();
            // A file keeps its lowest level: one that lists both bolt and door appears at level 1
            // and not again at level 2.
            if (reached.count(stem)) continue;
            if (std::any_of(frontier.begin(), frontier.end(), [&](const std::string& s) { return stems.count(s) > 0; })) {
                found.emplace_back(level, file);
                next.insert(stem);
            }
        }
        // The frontier changes only after the full pass; otherwise a file found at this level
        // could pull in its own users at the same level.
        reached.insert(next.begin(), next.end());
        frontier = std::move(next);
    }
    std::sort(found.begin(), found.end());
    ASSY_report_node_t** tail = nodes;
    try {
        for (const auto& f : found) {
            auto* n = static_cast<ASSY_report_node_t*>(SM_alloc(sizeof(ASSY_report_node_t)));
            *n = ASSY_report_node_t{nullptr, nullptr, f.first};
            *tail = n;
            // The node is linked before its text is copied, so if the copy throws, the catch below
            // still reaches every node made.
            tail = &n->next;
            n->text = SM_string_copy(f.second.c_str());
        }
    } catch (...) {
        ASSY_free_report_nodes(*nodes);
        *nodes = nullptr;
        throw;
    }
    return 0;
}

void ASSY_free_report_nodes(ASSY_report_node_t* nodes) {
    while (nodes) {
        // Read before the node is freed, since the link lies inside it.
        ASSY_report_node_t* next = nodes->next;
        SM_free(nodes->text);
        SM_free(nodes);
        nodes = next;
    }
}

int ASSY_ask_save_trushape(void) {
    HOST_ENTRY();
    return hp::save_trueshape() ? 1 : 0;
}

void ASSY_set_save_trushape(int on) {
    auto call = HOST_ENTRY(on);
    // Other nonzero values are refused, not taken as on.
    if (on != 0 && on != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "trueshape switch %d", on);
    hp::set_save_trueshape(on != 0);
}

unsigned int PART_ask_rm_part_of_part(unsigned int part) {
    HOST_ENTRY(part);
    return part;
}

void ASSY_find_immediate_old_comps(unsigned int part, int* count, unsigned int** components) {
    auto call = HOST_ENTRY(part, count, components);
    call.need(count, "count");
    call.need(components, "components");
    *count = 0;
    *components = nullptr;
    if (!hp::state(part) || !host::objects::is_alive(part)) call.fail(HOST_ERR_DEAD_TAG, "tag %u is not a part", part);
    std::vector<tag_t> top;
    for (tag_t c : host::assembly::old_components_of(part))
        if (host::assembly::old_component(c)->parent == 0) top.push_back(c);
    // With no top-level component the outputs stay 0 and null, leaving the caller no array to
    // free.
    if (top.empty()) return;
    *components = static_cast<unsigned int*>(SM_alloc(top.size() * sizeof(unsigned int)));
    std::copy(top.begin(), top.end(), *components);
    *count = static_cast<int>(top.size());
}

char* OCC_ask_uid_of_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // The identifier is the one recorded on the instance, which PART_load_part_as rewrites, and is
    // not asked from the child part.
    const auto& i = host::assembly::detail::require_instance(call, instance);
    return SM_string_copy(i.uid.c_str());
}

}  // extern "C"

// The clone engine (clone.h): operations, their parts and settings, the
// log file, and the perform that copies part files under new names.
#include "host/apps/clone/clone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/support/listing.h"
#include "host/store/parts/part_file.h"

// Keeps clone operations, each a list of part files with a disposition, a new name and settings,
// and copies the files under their new names. Parts enter one by one, through an assembly's tree
// or from a log, and the entry points then change them by operation id or part handle. The perform
// step fills gaps from the defaults, checks the names, writes the log, prepares the rewritten
// files in memory and only then writes them, undoing its work on failure. Operations, callbacks
// and handles live in one engine state that the entry points share.
HOST_CODE_TEXTS(HOST_CLONE_CODES);

namespace {

namespace fs = std::filesystem;
namespace pf = host::part_file;

// Copy flags by dataset type, in the order the types were first set. set() overwrites an existing
// type in place, so a type stands once and the first match that copies_type finds is the only one.
struct RelCopies {
    std::vector<std::pair<std::string, bool>> entries;
    void set(const std::string& type, bool copy) {
        for (auto& e : entries)
            if (e.first == type) {
                e.second = copy;
                return;
            }
        entries.emplace_back(type, copy);
    }
};

// One part file of an operation. While disposition, naming or assoc_copy is -1, the part follows
// the operation's default, which is looked up at each use, so a later change of the default still
// reaches it. The name is the key within the operation, the handle the key for callers.
struct PartEntry {
    unsigned int handle = 0;
    std::string name;
    int disposition = -1;  // -1: none of its own
    int naming = -1;
    std::string new_name;
    bool from_defaults = false;  // disposition and name came from the defaults
    int state = ASSY_CLONE_STATE_UNDEFINED;
    std::map<std::string, std::string> texts;
    int checkin = 0, checkout = 0;
    int assoc_copy = -1;
    RelCopies rel;
};

// One clone operation with its defaults and parts. It can be moved but not copied, because of the
// log stream. Handles and indexes into parts outlast a push_back, while pointers to its entries
// may not.
struct Operation {
    unsigned int id = 0;
    int cls = 1;
    std::vector<PartEntry> parts;
    std::vector<std::string> assemblies;
    int def_disp = ASSY_CLONE_DISP_CLONE;
    int def_naming = ASSY_CLONE_NAMING_DEFAULT;
    bool def_assoc_copy = false;
    bool dryrun = false;
    int checkin = 0, checkout = 0;
    std::map<std::string, std::string> texts;
    RelCopies rel;
    std::optional<ASSY_clone_name_rule_t> rule;
    unsigned int rule_id = 0;
    int rule_next = 0;
    std::unique_ptr<std::ofstream> log;
    std::string log_name;
};

// A registered routine with its caller's data. Routines run in ascending priority, and those of
// equal priority in the order they were registered; a disabled one stays listed but is skipped.
template <class Fn>
struct Callback {
    std::string name;
    Fn fn;
    void* data;
    int priority;
    bool enabled;
    unsigned int id;
};

// State shared by the operations. next_handle serves parts, iterations and name rules alike, so
// these do not share numbers; operation ids have a counter of their own. Both counters start at 1,
// which keeps 0 free for none.
struct Engine {
    std::map<unsigned int, Operation> ops;
    unsigned int current = 0;
    unsigned int next_id = 1;
    unsigned int next_handle = 1;
    std::map<unsigned int, std::pair<unsigned int, std::size_t>> iterations;  // handle: op, next index
    int family = 0;
    std::vector<Callback<ASSY_clone_notify_fn>> notify;
    std::vector<Callback<ASSY_clone_convert_fn>> convert;
    ASSY_clone_auto_trans_fn auto_trans = nullptr;
};
Engine& engine() { return host::service_state<Engine>("clone"); }
const bool registered = (engine(), true);  // reset from the start

Operation* find_op(unsigned int id) {
    auto it = engine().ops.find(id);
    return it == engine().ops.end() ? nullptr : &it->second;
}
// Counts on call.fail not returning, since the pointer is dereferenced right after it. The same
// holds for require_disp and for the entry points that use find_disp directly.
Operation& require_op(const host::Call& call, unsigned int id) {
    Operation* op = find_op(id);
    if (!op) call.fail(ASSY_CLONE_ERR_NO_OPERATION, "%u is no clone operation", id);
    return *op;
}
// Searches the parts of every operation, because a handle comes without its operation. Handle 0 is
// refused explicitly, being the value for no part.
std::pair<Operation*, PartEntry*> find_disp(unsigned int handle) {
    for (auto& [id, op] : engine().ops)
        for (PartEntry& p : op.parts)
            if (p.handle == handle && handle != 0) return {&op, &p};
    return {nullptr, nullptr};
}
PartEntry& require_disp(const host::Call& call, unsigned int handle) {
    PartEntry* p = find_disp(handle).second;
    if (!p) call.fail(ASSY_CLONE_ERR_NOT_IN_CLONE, "%u is no part of a clone operation", handle);
    return *p;
}

// A component as its parent lists it: relative names lie in the parent's
// directory; a child in the parent's directory is listed by its leaf name.
std::string directory_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
// In /a/top.prt the listed name wheel.prt resolves to /a/wheel.prt, while a name that begins with
// a slash is taken as it is.
std::string resolve_listed(const std::string& parent, const std::string& listed) {
    if (listed.empty() || listed[0] == '/') return listed;
    return directory_of(parent) + listed;
}
// The inverse of resolve_listed for a given parent: /b/wheel.prt is listed as wheel.prt under
// /b/top.prt, but in full under /c/top.prt.
std::string listed_for(const std::string& parent, const std::string& child) {
    return directory_of(child) == directory_of(parent) ? child.substr(directory_of(child).size()) : child;
}

bool manager_form(const std::string& name) { return name.rfind("@DB/", 0) == 0; }

// The product-data manager's non-master types (none without its database).
std::vector<std::string> non_master_types() {
    return host::pdm::database_open() ? host::pdm::non_master_types() : std::vector<std::string>{};
}

char* copy_text(const std::string& s) { return SM_string_copy(s.c_str()); }

// The disposition in force. Code that acts on a part must ask here and not read p.disposition,
// which may be -1 or the explicit DEFAULT value; both stand for the operation's default.
int disposition_of(const Operation& op, const PartEntry& p) {
    return p.disposition < 0 || p.disposition == ASSY_CLONE_DISP_DEFAULT ? op.def_disp : p.disposition;
}
// Only clone and replace need a new name. For replace it is the name of the file that takes the
// part's place, not of one to be written.
bool needs_name(const Operation& op, const PartEntry& p) {
    const int d = disposition_of(op, p);
    return d == ASSY_CLONE_DISP_CLONE || d == ASSY_CLONE_DISP_REPLACE;
}
// Recomputes whether the part still lacks a needed name. CLONED is final here, whereas FAILED is
// computed anew, which lets a failed perform be tried again. Call it after a change to the
// disposition, the new name or the operation's default disposition.
void update_state(const Operation& op, PartEntry& p) {
    if (p.state == ASSY_CLONE_STATE_CLONED) return;
    p.state = needs_name(op, p) && p.new_name.empty() ? ASSY_CLONE_STATE_UNDEFINED : ASSY_CLONE_STATE_DEFINED;
}

std::string text_of(const std::map<std::string, std::string>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// ---- Naming ----

struct Failure {
    int code;
    std::string name, proposed;
};

// Passes the proposal through the enabled converters as a chain: each sees what the one before it
// made, and a return of 1 replaces the proposal. The converter with the highest priority number
// thus has the last word; the stable sort keeps equal priorities in registration order.
void offer_to_converters(const std::string& old_name, std::string& proposed) {
    std::vector<const Callback<ASSY_clone_convert_fn>*> order;
    for (const auto& c : engine().convert)
        if (c.enabled) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->priority < b->priority; });
    for (const auto* c : order) {
        char out[ASSY_CLONE_MAX_NAME + 1] = {};
        if (c->fn(old_name.c_str(), proposed.c_str(), out, c->data) == 1) {
            out[ASSY_CLONE_MAX_NAME] = '\0';
            proposed = out;
        }
    }
}

std::string in_directory(const Operation& op, const std::string& original, const std::string& leaf) {
    const std::string dir = text_of(op.texts, "directory");
    if (!dir.empty()) return (fs::path(dir) / leaf).string();
    return (fs::path(original).parent_path() / leaf).string();
}

// The new name technique `naming` makes for the part: 0 with *out, or a code.
int make_name(Operation& op, const PartEntry& p, int naming, const char* given, std::string& out) {
    out.clear();
    const fs::path original(p.name);
    switch (naming) {
        // A name given by the user is taken as it stands: it returns at once and so bypasses the
        // converters that the other techniques pass through at the end.
        case ASSY_CLONE_NAMING_USER:
            if (!given || !*given) return ASSY_CLONE_ERR_NAMING_FAILURES;
            out = given;
            return 0;
        case ASSY_CLONE_NAMING_DEFAULT:
            // The default technique uses the rule when there is one. Without a rule it keeps the
            // file name and so needs a directory, since otherwise the new name would equal the old
            // one.
            if (!op.rule) {
                if (text_of(op.texts, "directory").empty()) return ASSY_CLONE_ERR_NAMING_FAILURES;
                out = in_directory(op, p.name, original.filename().string());
                break;
            }
            [[fallthrough]];
        case ASSY_CLONE_NAMING_RULE: {
            if (!op.rule) return ASSY_CLONE_ERR_BAD_RULE;
            char number[16];
            // Each generated name takes a number, also when that name is refused later, so gaps
            // can appear. With first 7 and 3 digits, wheel.prt becomes wheel_007.prt for kind 0
            // and 007_wheel.prt for kind 1, and the next part gets 008. A number that outgrows the
            // digits is written in full: 1000 stays 1000.
            std::snprintf(number, sizeof number, "%0*d", op.rule->digits, op.rule_next++);
            const std::string stem = original.stem().string(), ext = original.extension().string();
            const std::string leaf = op.rule->kind == 0 ? stem + "_" + number + ext : std::string(number) + "_" + stem + ext;
            out = in_directory(op, p.name, leaf);
            break;
        }
        case ASSY_CLONE_NAMING_TRANSLATE: {
            if (!engine().auto_trans) return ASSY_CLONE_ERR_NAMING_FAILURES;
            char buffer[ASSY_CLONE_MAX_NAME + 1] = {};
            if (int code = engine().auto_trans(p.name.c_str(), buffer); code != 0) return code;
            buffer[ASSY_CLONE_MAX_NAME] = '\0';
            out = buffer;
            if (out.empty()) return ASSY_CLONE_ERR_NAMING_FAILURES;
            break;
        }
        case ASSY_CLONE_NAMING_DIRECTORY:
            if (text_of(op.texts, "directory").empty()) return ASSY_CLONE_ERR_NAMING_FAILURES;
            out = in_directory(op, p.name, original.filename().string());
            break;
        default: return ASSY_CLONE_ERR_BAD_NAMING;
    }
    offer_to_converters(p.name, out);
    return 0;
}

// A new name as the engine keeps it: a manager name in the command-line
// form becomes the manager's full name.
int check_new_name(std::string& name) {
    // Only the @DB/ form is decoded, and that needs the manager's database open; other names just
    // have their length checked.
    if (manager_form(name)) {
        if (!host::pdm::database_open()) return ASSY_CLONE_ERR_PDM_UNAVAILABLE;
        char* raw = nullptr;
        const int code = JQMGR_decode_cli_part_file(name.c_str(), &raw);
        const std::string decoded = raw ? raw : "";
        SM_free(raw);
        if (code != 0) return code;
        name = decoded;
    }
    // The length is checked after decoding, because the decoded name is the one that is kept and
    // later copied into fixed buffers.
    if (name.size() > ASSY_CLONE_MAX_NAME) return ASSY_CLONE_ERR_NAME_TOO_LONG;
    return 0;
}

// Works on a local name and touches the part only after both checks have passed, so a failure
// leaves its old technique and name in place. from_defaults records whether
// ASSY_clone_unapply_defaults may take the name back.
int assign_naming(Operation& op, PartEntry& p, int naming, const char* given, bool from_defaults) {
    if (naming < 0 || naming > ASSY_CLONE_NAMING_DIRECTORY) return ASSY_CLONE_ERR_BAD_NAMING;
    std::string name;
    if (int code = make_name(op, p, naming, given, name); code != 0) return code;
    if (int code = check_new_name(name); code != 0) return code;
    p.naming = naming;
    p.new_name = name;
    p.from_defaults = from_defaults;
    update_state(op, p);
    return 0;
}

// Gives the failures to the caller as three parallel arrays. A null out is allowed, and an empty
// list clears the struct, so callers can pass on whatever pointer and list they have.
void hand_out(const std::vector<Failure>& list, ASSY_clone_naming_failures_t* out) {
    if (!out) return;
    out->n = static_cast<int>(list.size());
    out->statuses = nullptr;
    out->names = out->new_names = nullptr;
    if (list.empty()) return;
    // Zero until the arrays are in place, so an allocation failure leaves an empty list and not a
    // count without arrays.
    out->n = 0;
    // All blocks or none: an allocation that fails frees the ones made.
    std::vector<unsigned int> codes;
    std::vector<std::string> names, proposed;
    for (const Failure& f : list) {
        codes.push_back(static_cast<unsigned int>(f.code));
        names.push_back(f.name);
        proposed.push_back(f.proposed);
    }
    host::memory::Handout h;
    int* statuses = reinterpret_cast<int*>(h.tags(codes));
    char** n = h.texts(names);
    char** p = h.texts(proposed);
    h.done();
    out->statuses = statuses;
    out->names = n;
    out->new_names = p;
    out->n = static_cast<int>(list.size());
}

// Gives each part not yet cloned what it lacks and goes on after a failure, so the caller gets the
// whole list at once. Values that are already set are kept.
int apply_defaults(Operation& op, ASSY_clone_naming_failures_t* failures) {
    std::vector<Failure> failed;
    for (PartEntry& p : op.parts) {
        if (p.state == ASSY_CLONE_STATE_CLONED) continue;
        if (p.disposition < 0) {
            p.disposition = ASSY_CLONE_DISP_DEFAULT;
            p.from_defaults = true;
        }
        if (needs_name(op, p) && p.new_name.empty()) {
            // No name is passed on here, so a part whose technique is USER and that has no name
            // yet ends up among the failures.
            const int naming = p.naming < 0 ? op.def_naming : p.naming;
            if (int code = assign_naming(op, p, naming, nullptr, true); code != 0)
                failed.push_back({code == ASSY_CLONE_ERR_NAMING_FAILURES ? ASSY_CLONE_ERR_BAD_RULE : code, p.name, ""});
        }
        update_state(op, p);
    }
    hand_out(failed, failures);
    return failed.empty() ? 0 : ASSY_CLONE_ERR_NAMING_FAILURES;
}

PartEntry* part_named(Operation& op, const std::string& name) {
    for (PartEntry& p : op.parts)
        if (p.name == name) return &p;
    return nullptr;
}

// Adding a part a second time succeeds without touching its settings. An empty name is answered
// with the too-long code. The push_back may move the entries, so pointers from part_named or
// find_disp must not be held across this call.
int add_part(Operation& op, const std::string& name) {
    if (name.empty() || name.size() > ASSY_CLONE_MAX_NAME) return ASSY_CLONE_ERR_NAME_TOO_LONG;
    if (part_named(op, name)) return 0;
    PartEntry p;
    p.handle = engine().next_handle++;
    p.name = name;
    op.parts.push_back(std::move(p));
    update_state(op, op.parts.back());
    return 0;
}

// Adds an entry to a load report (arrays from SM_alloc, grown by one).
void note_failure(PART_load_status_t& status, const std::string& file, int code) {
    const int n = status.n_parts;
    auto** names = static_cast<char**>(SM_alloc(sizeof(char*) * (n + 1)));
    auto* codes = static_cast<int*>(SM_alloc(sizeof(int) * (n + 1)));
    // Only the arrays are replaced; the name strings move over to the new one and must not be
    // freed here. They stay owned by the report and go with PART_free_load_status.
    for (int i = 0; i < n; ++i) {
        names[i] = status.file_names[i];
        codes[i] = status.statuses[i];
    }
    names[n] = copy_text(file);
    codes[n] = code;
    SM_free(status.file_names);
    SM_free(status.statuses);
    status.file_names = names;
    status.statuses = codes;
    status.n_parts = n + 1;
    status.failed = 1;
}

// Adds the assembly and what lies below it, as the files list it. Files that cannot be read are
// noted and skipped, so a return of LOAD_FAILURES or MODIFIED still leaves the readable parts in
// the operation.
int add_assembly(Operation& op, const std::string& name, PART_load_status_t* status) {
    if (name.size() > ASSY_CLONE_MAX_NAME) return ASSY_CLONE_ERR_NAME_TOO_LONG;
    unsigned int top = PART_ask_part_of_filename(name.c_str());
    PART_load_status_t report{};
    if (top == 0 || !host::parts::is_loaded(top)) top = BASE_open_part_quietly(name.c_str(), &report);
    if (status) *status = report;
    else PART_free_load_status(&report);
    if (top == 0) return ASSY_CLONE_ERR_NO_ASSEMBLY;
    // The tree as the files list it; files that did not load are in the report.
    std::vector<std::string> failed;
    for (int i = 0; status && i < status->n_parts; ++i) failed.emplace_back(status->file_names[i]);
    bool modified = false;
    // An explicit stack in place of recursion. Components are pushed in reverse, so with B and C
    // listed under A, C is pushed first and B is visited first.
    std::vector<std::string> todo{name};
    while (!todo.empty()) {
        const std::string f = todo.back();
        todo.pop_back();
        // part_named keeps a shared child from being added twice and ends the walk if files list
        // each other in a circle. The tree below a part already present is not walked again.
        if (std::find(failed.begin(), failed.end(), f) != failed.end() || part_named(op, f)) continue;
        host::parts::FileSummary summary;
        if (int code = host::parts::read_summary(f, summary); code != 0) {
            failed.push_back(f);
            if (status) note_failure(*status, f, code);
            continue;
        }
        if (int code = add_part(op, f); code != 0) return code;
        // The copy is made from the part file, so unsaved edits in a loaded part would be missing
        // from it; the return code tells the caller.
        if (unsigned int loaded = PART_ask_part_of_filename(f.c_str()); loaded && PART_ask_modified(loaded))
            modified = true;
        for (auto it = summary.components.rbegin(); it != summary.components.rend(); ++it)
            todo.push_back(resolve_listed(f, *it));
    }
    op.assemblies.push_back(name);
    if (!failed.empty() || (status && status->failed)) return ASSY_CLONE_ERR_LOAD_FAILURES;
    return modified ? ASSY_CLONE_ERR_MODIFIED : 0;
}

// ---- The log file ----

int check_nm_type(const char* type);

// The text settings that a log may hold. read_log refuses other keys, so a setting added to the
// text macros below needs its key here, or a log written with it cannot be read back.
const char* const kTextKeys[] = {"root_dir", "item_type", "item_name", "item_desc", "user", "group", "container",
                                 "directory", "assoc_dir"};

// Writes one tab-separated record per line in the form read_log parses. ACTION, NAMING, NEWNAME,
// TEXT and NMCOPY lines belong to the PART line above them, so the order matters. END closes the
// log and lets the reader detect one that was cut off.
void write_log(const Operation& op, std::ostream& out) {
    out << "KXCLONE\t1\n";
    out << "CLASS\t" << op.cls << "\n";
    out << "DEFAULT\tACTION\t" << op.def_disp << "\n";
    out << "DEFAULT\tNAMING\t" << op.def_naming << "\n";
    for (const auto& [k, v] : op.texts) out << "DEFAULT\t" << k << "\t" << v << "\n";
    for (const auto& [t, c] : op.rel.entries) out << "DEFAULT\tNMCOPY\t" << t << "\t" << (c ? 1 : 0) << "\n";
    if (op.rule) out << "RULE\t" << op.rule->kind << "\t" << op.rule->first << "\t" << op.rule->digits << "\n";
    for (const std::string& a : op.assemblies) out << "ASSEMBLY\t" << a << "\n";
    for (const PartEntry& p : op.parts) {
        out << "PART\t" << p.name << "\n";
        // The disposition in force is written, so a part that followed the default gets it as its
        // own when the log is read.
        out << "ACTION\t" << disposition_of(op, p) << "\n";
        if (!p.new_name.empty()) {
            // A name already made is logged as a user name, whatever technique made it; read_log
            // then takes it over without the converters and uses up no rule number.
            out << "NAMING\t" << ASSY_CLONE_NAMING_USER << "\n";
            out << "NEWNAME\t" << p.new_name << "\n";
        }
        for (const auto& [k, v] : p.texts) out << "TEXT\t" << k << "\t" << v << "\n";
        for (const auto& [t, c] : p.rel.entries) out << "NMCOPY\t" << t << "\t" << (c ? 1 : 0) << "\n";
    }
    out << "END\n";
}

// Returns at least one field and keeps empty ones: a NEWNAME line with nothing after its tab gives
// two fields. read_log relies on f[0] being there and compares exact field counts.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return out;
}

// Accepts a number only if the whole text was used, so 12x is refused (2 of 3 characters). Empty
// or overflowing text makes stoi throw and also gives false.
bool to_int(const std::string& s, int& v) {
    try {
        std::size_t used = 0;
        v = std::stoi(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

bool known_text_key(const std::string& k) {
    return std::find(std::begin(kTextKeys), std::end(kTextKeys), k) != std::end(kTextKeys);
}

// Reads the log into a copy of the operation; the operation changes only
// when the whole log parsed and applied.
int read_log(Operation& op, const std::string& file, ASSY_clone_naming_failures_t* failures,
             ASSY_clone_log_failure_t* lf, PART_load_status_t* status) {
    std::ifstream in(file);
    auto fail = [&](int line, const std::string& text, const char* message,
                    int code = ASSY_CLONE_ERR_LOG_SYNTAX) {
        if (lf) {
            lf->line = line;
            lf->text = copy_text(text);
            lf->message = SM_string_copy(message);
        }
        return code;
    };
    if (!in) return fail(0, file, "the log file cannot be read");
    // The parsed log before it is applied. Its initial values count too: a log without a CLASS or
    // default ACTION line sets the operation back to the ones here.
    struct Staged {
        int cls = 1, def_disp = ASSY_CLONE_DISP_CLONE, def_naming = 0;
        std::map<std::string, std::string> texts;
        std::optional<ASSY_clone_name_rule_t> rule;
        std::vector<std::string> assemblies;
        RelCopies rel;
        struct P {
            std::string name;
            int action = -1, naming = -1;
            std::string new_name;
            std::map<std::string, std::string> texts;
            RelCopies rel;
        };
        std::vector<P> parts;
    } s;
    std::string line;
    int number = 0;
    bool ended = false, headed = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = split_tabs(line);
        const std::string& k = f[0];
        int v = 0, w = 0, x = 0;
        if (ended) return fail(number, line, "a line after END");
        if (!headed) {
            if (k != "KXCLONE" || f.size() != 2 || f[1] != "1") return fail(number, line, "not a clone log");
            headed = true;
        } else if (k == "CLASS" && f.size() == 2 && to_int(f[1], v)) {
            s.cls = v;
        } else if (k == "DEFAULT" && f.size() == 3 && f[1] == "ACTION" && to_int(f[2], v)) {
            s.def_disp = v;
        } else if (k == "DEFAULT" && f.size() == 3 && f[1] == "NAMING" && to_int(f[2], v)) {
            s.def_naming = v;
        } else if (((k == "DEFAULT" && f.size() == 4 && f[1] == "NMCOPY") || (k == "NMCOPY" && f.size() == 3)) &&
                   to_int(f.back(), v) && (v == 0 || v == 1)) {
            if (k == "NMCOPY" && s.parts.empty()) return fail(number, line, "a part's line before its PART");
            // Both forms, DEFAULT NMCOPY type flag and NMCOPY type flag, end alike: the flag is
            // the last field and the type the one before it.
            const std::string& type = f[f.size() - 2];
            if (check_nm_type(type.c_str()) != 0)
                return fail(number, line, "a non-master type the manager does not list",
                            ASSY_CLONE_ERR_UNKNOWN_NM_TYPE);
            (k == "NMCOPY" ? s.parts.back().rel : s.rel).set(type, v == 1);
        } else if (k == "DEFAULT" && f.size() == 3 && known_text_key(f[1])) {
            s.texts[f[1]] = f[2];
        } else if (k == "RULE" && f.size() == 4 && to_int(f[1], v) && to_int(f[2], w) && to_int(f[3], x)) {
            s.rule = ASSY_clone_name_rule_t{v, w, x};
        } else if (k == "ASSEMBLY" && f.size() == 2 && !f[1].empty()) {
            s.assemblies.push_back(f[1]);
        } else if (k == "PART" && f.size() == 2 && !f[1].empty()) {
            { Staged::P np; np.name = f[1]; s.parts.push_back(std::move(np)); }
        } else if (k == "ACTION" && f.size() == 2 && !s.parts.empty() && to_int(f[1], v)) {
            s.parts.back().action = v;
        } else if (k == "NAMING" && f.size() == 2 && !s.parts.empty() && to_int(f[1], v)) {
            s.parts.back().naming = v;
        } else if (k == "NEWNAME" && f.size() == 2 && !s.parts.empty()) {
            s.parts.back().new_name = f[1];
        } else if (k == "TEXT" && f.size() == 3 && !s.parts.empty() && known_text_key(f[1])) {
            s.parts.back().texts[f[1]] = f[2];
        } else if (k == "END" && f.size() == 1) {
            ended = true;
        } else {
            return fail(number, line, "a line the clone log does not know");
        }
    }
    if (!ended) return fail(number, line, "the log ends without END");
    if (s.def_disp < 0 || s.def_disp > ASSY_CLONE_DISP_EXCLUDE) return fail(0, "", "bad default disposition");
    if (s.def_naming < 0 || s.def_naming > ASSY_CLONE_NAMING_DIRECTORY) return fail(0, "", "bad default naming");
    op.cls = s.cls;
    op.def_disp = s.def_disp;
    op.def_naming = s.def_naming;
    // Texts and copy flags are merged: keys in the log win, others set before stay. The class and
    // the two defaults above are replaced outright.
    for (auto& [k, v] : s.texts) op.texts[k] = v;
    for (const auto& [t, c] : s.rel.entries) op.rel.set(t, c);
    // The counter moves with the rule; otherwise new names would go on from the old rule's number.
    if (s.rule) op.rule = s.rule, op.rule_next = s.rule->first;
    int result = 0;
    PART_load_status_t merged{};
    // The assemblies go in before the parts, so the tree's entries exist and the PART lines then
    // lay their settings over them. The first code that is not 0 is kept for the return.
    for (const std::string& a : s.assemblies) {
        PART_load_status_t one{};
        const int code = add_assembly(op, a, &one);
        if (result == 0) result = code;
        if (merged.n_parts == 0) {
            PART_free_load_status(&merged);
            merged = one;
        } else {
            PART_free_load_status(&one);
        }
    }
    if (status) *status = merged;
    else PART_free_load_status(&merged);
    std::vector<Failure> failed;
    for (const auto& sp : s.parts) {
        if (int code = add_part(op, sp.name); code != 0) return code;
        PartEntry& p = *part_named(op, sp.name);
        if (sp.action >= 0) p.disposition = sp.action;
        for (const auto& [k, v] : sp.texts) p.texts[k] = v;
        for (const auto& [t, c] : sp.rel.entries) p.rel.set(t, c);
        if (sp.naming >= 0) {
            // A refused name is collected and the parts after it are still applied. Naming
            // failures then outrank the code from loading the assemblies.
            if (int code = assign_naming(op, p, sp.naming, sp.new_name.c_str(), false); code != 0)
                failed.push_back({code, p.name, sp.new_name});
        }
        update_state(op, p);
    }
    hand_out(failed, failures);
    if (!failed.empty()) return ASSY_CLONE_ERR_NAMING_FAILURES;
    return result;
}

// ---- Perform ----

// The copy of a part file under its new name, its references to cloned,
// replaced and excluded children rewritten.
std::string rewritten_copy(const pf::Image& image, const std::string& old_name, const std::string& new_name,
                           const std::map<std::string, std::optional<std::string>>& renames,
                           const std::map<std::string, std::string>& new_uids, std::vector<std::string>& components) {
    // A listed child as the copy lists it (nullopt: excluded).
    auto target = [&](const std::string& listed) -> std::optional<std::string> {
        const std::string full = resolve_listed(old_name, listed);
        auto it = renames.find(full);
        // A child not in the map is retained, but its listing may still change: when /a/top.prt is
        // copied to /b/top.prt, its child wheel.prt must be listed as /a/wheel.prt. Cloned to
        // /b/wheel.prt, it is listed as wheel.prt again.
        if (it == renames.end()) return listed_for(new_name, full);
        if (!it->second) return std::nullopt;
        return listed_for(new_name, *it->second);
    };
    auto full_target = [&](const std::string& listed) {
        const std::string full = resolve_listed(old_name, listed);
        auto it = renames.find(full);
        return it == renames.end() || !it->second ? full : *it->second;
    };
    pf::Writer out;
    out.raw(std::string_view(pf::kMagic, sizeof pf::kMagic));
    out.u32(image.version);
    out.u32(pf::kHeaderSize);
    out.u32(static_cast<std::uint32_t>(image.sections.size()));
    const std::size_t body_at = out.size();
    // A placeholder for the body length, which is known only at the end and patched in at body_at.
    out.u32(0);
    for (const auto& [id, payload] : image.sections) {
        pf::Writer sec;
        pf::Reader in(payload);
        // The part's own section gets the new name and, where the source stores a uid, a new uid.
        // Fields must be read in the order they are stored, since each read moves the reader on;
        // what follows the known ones is carried over byte for byte.
        if (id == "PART") {
            (void)in.str();
            sec.str(new_name);
            sec.i32(in.i32());
            sec.raw(in.raw(3));
            if (in.left() > 0) {
                (void)in.str();
                sec.str(new_uids.at(new_name));
            }
            sec.raw(in.raw(in.left()));
        } else if (id == "REFS") {
            const std::uint32_t n = in.u32();
            std::vector<std::string> names;
            for (std::uint32_t i = 0; i < n; ++i)
                if (auto t = target(std::string(in.str()))) {
                    names.push_back(*t);
                    components.push_back(resolve_listed(new_name, *t));
                }
            sec.u32(static_cast<std::uint32_t>(names.size()));
            for (const auto& s : names) sec.str(s);
            sec.raw(in.raw(in.left()));
        } else if (id == "INST") {
            const std::uint32_t n = in.u32();
            std::uint32_t kept = 0;
            pf::Writer rows;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t number = in.u32();
                // Each row has its own length, so a reader over just this row can take the known
                // fields and copy the rest without running into the next row.
                pf::Reader row(in.raw(in.u32()));
                const std::string file(row.str());
                const auto t = target(file);
                if (!t) continue;  // an excluded child's instance
                pf::Writer r;
                r.str(*t);
                r.str(row.str());
                r.raw(row.raw(12 * 8 + 4));
                if (row.left() > 0) {
                    const std::string uid(row.str());
                    const std::string child = full_target(file);
                    auto u = new_uids.find(child);
                    // The uid changes only if the child's file changes; a child that keeps its
                    // file keeps the uid stored for it.
                    r.str(u != new_uids.end() && child != resolve_listed(old_name, file) ? u->second : uid);
                }
                r.raw(row.raw(row.left()));
                const std::string bytes = r.take();
                rows.u32(number);
                rows.u32(static_cast<std::uint32_t>(bytes.size()));
                rows.raw(bytes);
                ++kept;
            }
            // The count goes ahead of the rows but is known only after the loop, hence the
            // separate writer. With no instance left the section is written with an empty payload.
            if (kept > 0) {
                sec.u32(kept);
                sec.raw(rows.take());
            }
        } else if (id == "OCCS") {
            // Occurrences whose prototype lies in a renamed child name its
            // new file (an excluded child's keep the old name: they answer
            // no prototype, as for a file that is missing).
            const std::uint32_t n = in.u32();
            sec.u32(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                sec.u32(in.u32());
                pf::Reader row(in.raw(in.u32()));
                pf::Writer r;
                r.raw(row.raw(4 + 1 + 12 * 8));
                const std::uint8_t where = row.u8();
                r.u8(where);
                if (where == 1) {
                    const std::string file(row.str());
                    r.str(target(file).value_or(file));
                }
                r.raw(row.raw(row.left()));
                const std::string bytes = r.take();
                sec.u32(static_cast<std::uint32_t>(bytes.size()));
                sec.raw(bytes);
            }
        } else {
            // Other sections are copied as they are. A section that comes to hold file names or
            // uids of parts needs a branch of its own above.
            sec.raw(payload);
        }
        const std::string bytes = sec.take();
        out.raw(id);
        out.u32(static_cast<std::uint32_t>(bytes.size()));
        out.raw(bytes);
    }
    // The checksum is taken over all bytes before it, so the length must be patched in first.
    out.patch_u32(body_at, static_cast<std::uint32_t>(out.size() - pf::kHeaderSize));
    std::string bytes = out.take();
    const std::uint32_t crc = pf::crc32(bytes);
    pf::Writer tail;
    tail.u32(crc);
    return bytes + tail.take();
}

// Finds the files beside the part with its stem and another extension: for wheel.prt that is
// wheel.pdf but not wheel_2.pdf. A directory that cannot be opened gives an empty list through ec.
// The result is sorted, as directories are read in no fixed order.
std::vector<fs::path> associated_files(const std::string& part) {
    std::vector<fs::path> out;
    const fs::path p(part);
    std::error_code ec;
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const fs::path f = e.path();
        if (f.stem() == p.stem() && f.extension() != p.extension() && e.is_regular_file(ec)) out.push_back(f);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Calls the enabled notify routines, lowest priority number first. perform sends event 1 after
// each part's files are written and event 2 once, when the run has succeeded.
void notify_all(int event, const std::string& old_name, const std::string& new_name) {
    std::vector<const Callback<ASSY_clone_notify_fn>*> order;
    for (const auto& c : engine().notify)
        if (c.enabled) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->priority < b->priority; });
    for (const auto* c : order) c->fn(event, old_name.c_str(), new_name.c_str(), c->data);
}

// Whether the part copies its non-master datasets of `type`: its own flag,
// else the operation's, else not.
bool copies_type(const Operation& op, const PartEntry& p, const std::string& type) {
    for (const auto& e : p.rel.entries)
        if (e.first == type) return e.second;
    for (const auto& e : op.rel.entries)
        if (e.first == type) return e.second;
    return false;
}

// The manager's rows for a cloned part whose new name is a full name of the
// manager: the item data (the part's own, else the defaults) and the source
// revision's non-master datasets that the copy flags take along.
host::pdm::NewRevision manager_item(const Operation& op, const PartEntry& p, const std::vector<std::string>& components) {
    // An empty text of the part counts as not set, so a part cannot blank out a default.
    auto value = [&](const char* key) {
        const std::string own = text_of(p.texts, key);
        return own.empty() ? text_of(op.texts, key) : own;
    };
    host::pdm::NewRevision r;
    r.file = p.new_name;
    r.name = value("item_name");
    r.description = value("item_desc");
    r.type = value("item_type");
    r.owner = value("user");
    r.group = value("group");
    r.container = value("container");
    r.components = components;
    const fs::path dir = fs::path(p.new_name).parent_path();
    for (auto ds : host::pdm::datasets_of(p.name)) {
        if (!copies_type(op, p, ds.type)) continue;
        // Datasets go into the new part's directory as name.type: one named drawing of type pdf
        // becomes drawing.pdf there. perform copies the files from ds.from to ds.to.
        ds.to = (dir / (ds.name + "." + ds.type)).string();
        r.datasets.push_back(std::move(ds));
    }
    return r;
}

int perform(const host::Call& call, Operation& op, ASSY_clone_naming_failures_t* failures) {
    // Parts without values of their own take the defaults; then every part
    // needing a name has one, and no two share one.
    (void)apply_defaults(op, nullptr);
    // The result of apply_defaults is not needed: a part that could not be named has an empty new
    // name and is found again here.
    std::vector<Failure> unnamed;
    std::map<std::string, std::string> seen;
    for (PartEntry& p : op.parts) {
        update_state(op, p);
        if (!needs_name(op, p) || p.state == ASSY_CLONE_STATE_CLONED) continue;
        if (p.new_name.empty()) unnamed.push_back({ASSY_CLONE_ERR_NAMING_FAILURES, p.name, ""});
        else if (!seen.emplace(p.new_name, p.name).second)
            unnamed.push_back({ASSY_CLONE_ERR_DUPLICATE_NAME, p.name, p.new_name});
    }
    if (!unnamed.empty()) {
        hand_out(unnamed, failures);
        return ASSY_CLONE_ERR_NAMING_FAILURES;
    }
    // The log is written before the dry-run exit, so a dry run fills it too. The stream stays open
    // until ASSY_terminate_clone_log or the end of the operation.
    if (op.log) write_log(op, *op.log);
    if (op.log && op.log_name.size() && !*op.log) return ASSY_CLONE_ERR_WRITE;
    if (op.dryrun) return 0;
    // Maps a part's old path to its new one, or to nullopt if excluded; retained parts are left
    // out. The map must be complete before the first file is rewritten, because a parent may come
    // before its children in op.parts.
    std::map<std::string, std::optional<std::string>> renames;
    std::map<std::string, std::string> new_uids;
    for (const PartEntry& p : op.parts) {
        const int d = disposition_of(op, p);
        if (d == ASSY_CLONE_DISP_CLONE) {
            renames[p.name] = p.new_name;
            new_uids[p.new_name] = host::parts::new_uid();
        } else if (d == ASSY_CLONE_DISP_REPLACE) {
            renames[p.name] = p.new_name;
            host::parts::FileSummary s;
            if (host::parts::read_summary(p.new_name, s) != 0) return ASSY_CLONE_ERR_NO_REPLACEMENT;
            new_uids[p.new_name] = s.uid;
        } else if (d == ASSY_CLONE_DISP_EXCLUDE) {
            renames[p.name] = std::nullopt;
        }
    }
    // Everything is read and checked before the first file is written.
    struct Job {
        PartEntry* part;
        std::string bytes;
        std::vector<std::pair<fs::path, fs::path>> assoc;
        std::optional<host::pdm::NewRevision> item;  // a new part of the manager
    };
    std::vector<Job> jobs;
    std::error_code ec;
    for (PartEntry& p : op.parts) {
        if (disposition_of(op, p) != ASSY_CLONE_DISP_CLONE) continue;
        // A target that exists stops the run and is not overwritten. This and the checks below
        // come before the first write, so their returns have nothing to undo.
        if (fs::exists(p.new_name, ec)) return ASSY_CLONE_ERR_TARGET_EXISTS;
        pf::Image image;
        if (int code = pf::load(p.name, image); code != 0) return code;
        Job job{&p, {}, {}, std::nullopt};
        std::vector<std::string> components;
        try {
            job.bytes = rewritten_copy(image, p.name, p.new_name, renames, new_uids, components);
        } catch (const pf::FormatError&) {
            return PART_ERR_CORRUPT;
        }
        // A new name under the manager also needs rows in its database. Its datasets join the same
        // copy list as the associated files, so undo covers both.
        if (host::pdm::full_name_key(p.new_name)) {
            if (host::pdm::revision_exists(p.new_name)) return ASSY_CLONE_ERR_TARGET_EXISTS;
            job.item = manager_item(op, p, components);
            for (const auto& ds : job.item->datasets) {
                if (fs::exists(ds.to, ec)) return ASSY_CLONE_ERR_TARGET_EXISTS;
                job.assoc.emplace_back(ds.from, ds.to);
            }
        }
        const bool assoc = p.assoc_copy < 0 ? op.def_assoc_copy : p.assoc_copy != 0;
        if (assoc) {
            // The target directory is the part's own assoc_dir, then the operation's root_dir,
            // then that of the new part. The files take the new stem: wheel.pdf goes along with
            // wheel_001.prt as wheel_001.pdf.
            std::string dir = text_of(p.texts, "assoc_dir");
            if (dir.empty()) dir = text_of(op.texts, "root_dir");
            const fs::path new_part(p.new_name);
            const fs::path to_dir = dir.empty() ? new_part.parent_path() : fs::path(dir);
            for (const fs::path& f : associated_files(p.name)) {
                const fs::path to = to_dir / (new_part.stem().string() + f.extension().string());
                if (fs::exists(to, ec)) return ASSY_CLONE_ERR_TARGET_EXISTS;
                job.assoc.emplace_back(f, to);
            }
        }
        jobs.push_back(std::move(job));
    }
    std::vector<fs::path> written;  // files and the directories made for them
    auto undo = [&] {
        // Newest first, so that files are gone before the directories made for them; fs::remove
        // takes a directory only when it is empty.
        for (auto it = written.rbegin(); it != written.rend(); ++it) fs::remove(*it, ec);
        for (Job& j : jobs) j.part->state = ASSY_CLONE_STATE_FAILED;
    };
    // The directories missing above a new file, made and noted outermost first.
    auto make_directories = [&](const fs::path& file) {
        std::vector<fs::path> missing;
        for (fs::path d = file.parent_path(); !d.empty() && !fs::exists(d, ec); d = d.parent_path())
            missing.push_back(d);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!fs::create_directory(*it, ec)) return false;
            written.push_back(*it);
        }
        return true;
    };
    try {
        for (Job& j : jobs) {
            HOST_ENTRY_AS("ASSY_clone_write_part", j.part->handle);
            if (j.item && !make_directories(j.part->new_name)) {
                undo();
                return ASSY_CLONE_ERR_WRITE;
            }
            if (pf::write_file(j.part->new_name, j.bytes) != 0) {
                undo();
                return ASSY_CLONE_ERR_WRITE;
            }
            written.emplace_back(j.part->new_name);
            for (const auto& [from, to] : j.assoc) {
                if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
                    undo();
                    return ASSY_CLONE_ERR_WRITE;
                }
                written.push_back(to);
            }
            // Sent before the manager's rows exist, so a part announced here can still be undone;
            // only event 2 marks success.
            notify_all(1, j.part->name, j.part->new_name);
        }
        // The manager's rows for the new parts, all or none.
        std::vector<host::pdm::NewRevision> items;
        for (const Job& j : jobs)
            if (j.item) items.push_back(*j.item);
        if (!items.empty()) {
            HOST_ENTRY_AS("ASSY_clone_file_items", op.id);
            // One call for the whole run: if it throws, the handler below runs undo over the files
            // and directories noted so far and passes the exception on.
            host::pdm::file_new_revisions(items);
        }
    } catch (...) {
        undo();
        throw;
    }
    // Set only now, because CLONED is final for update_state.
    for (Job& j : jobs) j.part->state = ASSY_CLONE_STATE_CLONED;
    notify_all(2, "", "");
    (void)call;
    hand_out({}, failures);
    return 0;
}

unsigned char flag(int v) { return v != 0 ? 1 : 0; }

template <class T>
void list_out(const RelCopies& r, int* count, char*** names, unsigned char** flags) {
    *count = 0;
    *names = nullptr;
    *flags = nullptr;
    const std::size_t n = r.entries.size();
    if (n == 0) return;
    // Both blocks or none.
    host::memory::Handout h;
    char** nn = reinterpret_cast<char**>(h.pointers(n));
    // Flags are single bytes in a block counted in pointers, rounded up: with 8-byte pointers, 9
    // flags take (9 + 7) / 8 = 2 pointers, 16 bytes.
    auto* ff = reinterpret_cast<unsigned char*>(h.pointers((n + sizeof(void*) - 1) / sizeof(void*)));
    for (std::size_t i = 0; i < n; ++i) {
        // The array is handed out, but its strings are the engine's own and hold only until the
        // entry list changes or the operation ends.
        nn[i] = const_cast<char*>(r.entries[i].first.c_str());
        ff[i] = r.entries[i].second ? 1 : 0;
    }
    h.done();
    *names = nn;
    *flags = ff;
    *count = static_cast<int>(n);
}

// Without an open database the list of types is empty, so each type is refused. A null type is
// refused as well, which callers rely on before they use it as text.
int check_nm_type(const char* type) {
    const auto types = non_master_types();
    if (!type || std::find(types.begin(), types.end(), std::string(type)) == types.end())
        return ASSY_CLONE_ERR_UNKNOWN_NM_TYPE;
    return 0;
}

// The id counter belongs to the template's instance, so notify and convert routines are numbered
// separately and an id is unique only within its list. The same routine can be registered more
// than once.
template <class Fn>
int register_cb(std::vector<Callback<Fn>>& list, const host::Call& call, const char* name, Fn fn, void* data,
                int priority, unsigned char enabled, unsigned int* id) {
    call.need(fn, "the routine");
    static unsigned int next = 1;
    list.push_back({name ? name : "", fn, data, priority, enabled != 0, next++});
    if (id) *id = list.back().id;
    return 0;
}
// Name, routine and data must match together, and a null name matches a routine registered without
// one. All matching entries go, so one call clears repeated registrations; no match is an error.
template <class Fn>
int remove_cb(std::vector<Callback<Fn>>& list, const char* name, Fn fn, void* data) {
    const auto before = list.size();
    std::erase_if(list, [&](const Callback<Fn>& c) {
        return c.fn == fn && c.data == data && c.name == (name ? name : "");
    });
    return list.size() == before ? ASSY_CLONE_ERR_BAD_VALUE : 0;
}
template <class Fn>
int ask_cb(const std::vector<Callback<Fn>>& list, int* count, char*** names, Fn** fns, void*** data) {
    *count = 0;
    *names = nullptr;
    *fns = nullptr;
    *data = nullptr;
    if (list.empty()) return 0;
    static_assert(sizeof(Fn) == sizeof(void*));
    std::vector<std::string> texts;
    for (const auto& c : list) texts.push_back(c.name);
    host::memory::Handout h;
    char** n = h.texts(texts);
    Fn* f = reinterpret_cast<Fn*>(h.pointers(list.size()));
    void** d = h.pointers(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        f[i] = list[i].fn;
        d[i] = list[i].data;
    }
    h.done();
    *names = n;
    *fns = f;
    *data = d;
    *count = static_cast<int>(list.size());
    return 0;
}

}  // namespace

// Callers pass a buffer of this struct, so its layout is a fixed contract. A change to a field's
// size or order that moves these offsets stops the build here.
static_assert(sizeof(ASSY_clone_part_data_t) == 532);
static_assert(offsetof(ASSY_clone_part_data_t, new_name) == 257);
static_assert(offsetof(ASSY_clone_part_data_t, naming) == 520);
static_assert(offsetof(ASSY_clone_part_data_t, state) == 528);

extern "C" {

void PART_init_load_status(PART_load_status_t* status) {
    auto call = HOST_ENTRY(status);
    call.need(status, "the load status");
    *status = PART_load_status_t{};
}
void PART_free_load_status(PART_load_status_t* status) {
    if (!status) return;
    for (int i = 0; i < status->n_parts; ++i)
        if (status->file_names) SM_free(status->file_names[i]);
    SM_free(status->file_names);
    SM_free(status->statuses);
    *status = PART_load_status_t{};
}

int ASSY_create_clone_object(int operation_class, unsigned int* object) {
    auto call = HOST_ENTRY(operation_class, object);
    call.need(object, "the object output");
    *object = 0;
    int st;
    if (call.status(st)) return st;
    if (operation_class < 0 || operation_class > 3) return ASSY_CLONE_ERR_BAD_CLASS;
    Operation op;
    op.id = engine().next_id++;
    op.cls = operation_class;
    *object = op.id;
    engine().ops.emplace(op.id, std::move(op));
    return 0;
}
void ASSY__clone_set_clone_object(unsigned int object) {
    HOST_ENTRY(object);
    engine().current = object;
}
unsigned int ASSY__clone_ask_clone_object(void) {
    HOST_ENTRY();
    return find_op(engine().current) ? engine().current : 0;
}
int ASSY_terminate_clone(unsigned int object) {
    auto call = HOST_ENTRY(object);
    Operation& op = require_op(call, object);
    // Iterations over the operation go first, while op can still be read; after the erase below
    // the reference is dead. Erasing the operation also closes a log that is still open.
    std::erase_if(engine().iterations, [&](const auto& it) { return it.second.first == op.id; });
    engine().ops.erase(object);
    return 0;
}
int ASSY_ask_clone_oprtn_class(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return require_op(call, object).cls;
}
int ASSY_clone_add_assembly(unsigned int object, const char* name, PART_load_status_t* status) {
    auto call = HOST_ENTRY_TEXT(name, object, status);
    Operation& op = require_op(call, object);
    call.need(name, "the assembly name");
    int st;
    if (call.status(st)) return st;
    return add_assembly(op, name, status);
}
int ASSY_clone_add_part(unsigned int object, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, object);
    Operation& op = require_op(call, object);
    call.need(name, "the part name");
    return add_part(op, name);
}
unsigned int ASSY_clone_name_to_comp_disp(unsigned int object, const char* name) {
    HOST_ENTRY_TEXT(name, object);
    Operation* op = find_op(object);
    if (!op || !name) return 0;
    PartEntry* p = part_named(*op, name);
    return p ? p->handle : 0;
}
// Copies a snapshot into the caller's buffer: naming and disposition are the values in force, not
// the -1 of the entry. Longer names are cut to the field and still end with a zero byte.
ASSY_clone_part_data_t* ASSY_ask_comp_disp_data(ASSY_clone_part_data_t* buffer, unsigned int disp) {
    auto call = HOST_ENTRY(buffer, disp);
    call.need(buffer, "the buffer");
    auto [op, p] = find_disp(disp);
    if (!p) call.fail(ASSY_CLONE_ERR_NOT_IN_CLONE, "%u is no part of a clone operation", disp);
    std::memset(buffer, 0, sizeof *buffer);
    std::snprintf(buffer->name, sizeof buffer->name, "%s", p->name.c_str());
    std::snprintf(buffer->new_name, sizeof buffer->new_name, "%s", p->new_name.c_str());
    buffer->naming = p->naming < 0 ? op->def_naming : p->naming;
    buffer->disposition = disposition_of(*op, *p);
    buffer->state = p->state;
    return buffer;
}
// The position is an index, so parts added during the walk are still reached. Iterations are
// independent of one another, and one lasts until it is stopped or its operation ends.
unsigned int ASSY_clone_start_iteration(unsigned int object) {
    auto call = HOST_ENTRY(object);
    Operation& op = require_op(call, object);
    const unsigned int h = engine().next_handle++;
    engine().iterations[h] = {op.id, 0};
    return h;
}
unsigned int ASSY_clone_iterate(unsigned int iteration) {
    auto call = HOST_ENTRY(iteration);
    auto it = engine().iterations.find(iteration);
    if (it == engine().iterations.end()) call.fail(ASSY_CLONE_ERR_BAD_VALUE, "%u is no iteration", iteration);
    Operation* op = find_op(it->second.first);
    if (!op || it->second.second >= op->parts.size()) return 0;
    return op->parts[it->second.second++].handle;
}
void ASSY_clone_stop_iteration(unsigned int iteration) {
    HOST_ENTRY(iteration);
    engine().iterations.erase(iteration);
}
void ASSY_clone_init_naming_failures(ASSY_clone_naming_failures_t* failures) {
    auto call = HOST_ENTRY(failures);
    call.need(failures, "the naming failures");
    *failures = ASSY_clone_naming_failures_t{};
}
void ASSY_clone_init_log_f_failure(ASSY_clone_log_failure_t* failure) {
    auto call = HOST_ENTRY(failure);
    call.need(failure, "the log-file failure");
    *failure = ASSY_clone_log_failure_t{};
}
int ASSY_read_clone_log(unsigned int object, const char* file, ASSY_clone_naming_failures_t* failures,
                        ASSY_clone_log_failure_t* log_failure, PART_load_status_t* status) {
    auto call = HOST_ENTRY_TEXT(file, object, failures, log_failure, status);
    Operation& op = require_op(call, object);
    call.need(file, "the log file name");
    if (status) *status = PART_load_status_t{};
    int st;
    if (call.status(st)) return st;
    return read_log(op, file, failures, log_failure, status);
}
// Opens the file at once and empties it, so a bad path shows here and not during the perform. A
// log already open is replaced only when the new one has opened.
int ASSY_init_clone_log(unsigned int object, const char* file) {
    auto call = HOST_ENTRY_TEXT(file, object);
    Operation& op = require_op(call, object);
    int st;
    if (call.status(st)) return st;
    if (!file || !*file) return ASSY_CLONE_ERR_LOG_OPEN;
    auto out = std::make_unique<std::ofstream>(file, std::ios::trunc);
    if (!*out) return ASSY_CLONE_ERR_LOG_OPEN;
    op.log = std::move(out);
    op.log_name = file;
    return 0;
}
int ASSY_terminate_clone_log(unsigned int object) {
    auto call = HOST_ENTRY(object);
    Operation& op = require_op(call, object);
    int st;
    if (call.status(st)) return st;
    if (!op.log) return ASSY_CLONE_ERR_LOG_CLOSE;
    op.log->close();
    // Buffered text is written out by close, so the stream is checked only after it. The log is
    // dropped either way, and a second call reports that none is open.
    const bool ok = !op.log->fail();
    op.log.reset();
    return ok ? 0 : ASSY_CLONE_ERR_LOG_CLOSE;
}
int ASSY_perform_clone(unsigned int object, ASSY_clone_naming_failures_t* failures) {
    auto call = HOST_ENTRY(object, failures);
    Operation& op = require_op(call, object);
    int st;
    if (call.status(st)) return st;
    return perform(call, op, failures);
}
int ASSY_apply_clone_defaults(unsigned int object, ASSY_clone_naming_failures_t* failures) {
    auto call = HOST_ENTRY(object, failures);
    Operation& op = require_op(call, object);
    int st;
    if (call.status(st)) return st;
    return apply_defaults(op, failures);
}
// Takes back what the defaults filled in, or with all nonzero the values the user set too. Cloned
// parts keep theirs, since their files have been written.
int ASSY_clone_unapply_defaults(unsigned int object, int all) {
    auto call = HOST_ENTRY(object, all);
    Operation& op = require_op(call, object);
    for (PartEntry& p : op.parts) {
        if (p.state == ASSY_CLONE_STATE_CLONED || !(all || p.from_defaults)) continue;
        p.disposition = -1;
        p.naming = -1;
        p.new_name.clear();
        p.from_defaults = false;
        update_state(op, p);
    }
    return 0;
}
// Puts each part back to a fresh entry, cloned ones included, and drops its texts and copy flags.
// Name and handle are kept, so handles held by callers still find their part.
int ASSY_reset_clone_comps(unsigned int object) {
    auto call = HOST_ENTRY(object);
    Operation& op = require_op(call, object);
    for (PartEntry& p : op.parts) {
        const unsigned int handle = p.handle;
        const std::string name = p.name;
        p = PartEntry{};
        p.handle = handle;
        p.name = name;
        update_state(op, p);
    }
    return 0;
}
void ASSY_create_clone_report(unsigned int object) {
    auto call = HOST_ENTRY(object);
    Operation& op = require_op(call, object);
    static const char* const kDisp[] = {"retain", "clone", "replace", "exclude", "default"};
    listUIprintf("Clone operation of class %d: %zu parts\n", op.cls, op.parts.size());
    for (const PartEntry& p : op.parts)
        listUIprintf("  %s: %s%s%s\n", p.name.c_str(), kDisp[disposition_of(op, p)], p.new_name.empty() ? "" : " as ",
                     p.new_name.c_str());
}

// DEFAULT is refused, since the default cannot point to itself. States are recomputed because
// parts that follow the default may now need a name or no longer need one.
int ASSY_set_clone_default_disp(unsigned int object, int disposition) {
    auto call = HOST_ENTRY(object, disposition);
    Operation& op = require_op(call, object);
    if (disposition < 0 || disposition > ASSY_CLONE_DISP_EXCLUDE) return ASSY_CLONE_ERR_BAD_DISPOSITION;
    op.def_disp = disposition;
    for (PartEntry& p : op.parts) update_state(op, p);
    return 0;
}
int ASSY_ask_clone_default_disp(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return require_op(call, object).def_disp;
}
int ASSY_set_clone_default_naming(unsigned int object, int naming) {
    auto call = HOST_ENTRY(object, naming);
    Operation& op = require_op(call, object);
    if (naming < 0 || naming > ASSY_CLONE_NAMING_DIRECTORY) return ASSY_CLONE_ERR_BAD_NAMING;
    op.def_naming = naming;
    return 0;
}
int ASSY_ask_clone_default_naming(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return require_op(call, object).def_naming;
}
void ASSY_clone_set_def_ass_file_copy(unsigned int object, unsigned char copy) {
    auto call = HOST_ENTRY(object, copy);
    require_op(call, object).def_assoc_copy = copy != 0;
}
unsigned char ASSY_clone_ask_def_ass_file_copy(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return flag(require_op(call, object).def_assoc_copy);
}
void ASSY_set_clone_dryrun(unsigned int object, unsigned char dryrun) {
    auto call = HOST_ENTRY(object, dryrun);
    require_op(call, object).dryrun = dryrun != 0;
}
unsigned char ASSY_ask_clone_dryrun(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return flag(require_op(call, object).dryrun);
}
int ASSY_set_clone_def_checkin_data(unsigned int object, int value) {
    auto call = HOST_ENTRY(object, value);
    require_op(call, object).checkin = value;
    return 0;
}
int ASSY_ask_clone_def_checkin_data(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return require_op(call, object).checkin;
}
int ASSY_set_clone_def_checkout_data(unsigned int object, int value) {
    auto call = HOST_ENTRY(object, value);
    require_op(call, object).checkout = value;
    return 0;
}
int ASSY_ask_clone_def_checkout_data(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return require_op(call, object).checkout;
}

// Defines a setter and getter pair for one text setting, stored under the field's own spelling. A
// null or empty text removes the setting, and one longer than ASSY_CLONE_MAX_NAME is refused
// without a change. The getter's pointer goes into the map and holds until the setting changes or
// the operation ends.
#define ASSY_CLONE_DEFINE_DEFAULT_TEXT(set, ask, field)                                 \
    int set(unsigned int object, const char* text) {                                    \
        auto call = HOST_ENTRY_TEXT(text, object);                                      \
        Operation& op = require_op(call, object);                                       \
        if (text && std::strlen(text) > ASSY_CLONE_MAX_NAME) return ASSY_CLONE_ERR_NAME_TOO_LONG; \
        if (!text || !*text) op.texts.erase(#field);                                    \
        else op.texts[#field] = text;                                                   \
        return 0;                                                                       \
    }                                                                                   \
    const char* ask(unsigned int object) {                                              \
        auto call = HOST_ENTRY(object);                                                 \
        Operation& op = require_op(call, object);                                       \
        auto it = op.texts.find(#field);                                                \
        return it == op.texts.end() ? nullptr : it->second.c_str();                     \
    }
ASSY_CLONE_DEFAULT_TEXTS(ASSY_CLONE_DEFINE_DEFAULT_TEXT)

int ASSY_set_clone_def_rel_copy(unsigned int object, const char* type, unsigned char copy) {
    auto call = HOST_ENTRY_TEXT(type, object, copy);
    Operation& op = require_op(call, object);
    if (int code = check_nm_type(type); code != 0) return code;
    op.rel.set(type, copy != 0);
    return 0;
}
void ASSY_ask_clone_def_rel_copy(unsigned int object, int* count, char*** names, unsigned char** flags) {
    auto call = HOST_ENTRY(object, count, names, flags);
    Operation& op = require_op(call, object);
    list_out<void>(op.rel, call.need(count), call.need(names), call.need(flags));
}
void ASSY_clone_set_family_treatment(int treatment) {
    auto call = HOST_ENTRY(treatment);
    if (treatment != 0 && treatment != 1)
        call.fail(ASSY_CLONE_ERR_BAD_VALUE, "family treatment %d is neither 0 nor 1", treatment);
    engine().family = treatment;
}
int ASSY_clone_ask_family_treatment(void) {
    HOST_ENTRY();
    return engine().family;
}
int ASSY_ask_clone_name_rule(unsigned int object, unsigned int* rule) {
    auto call = HOST_ENTRY(object, rule);
    Operation& op = require_op(call, object);
    call.need(rule, "the rule output");
    *rule = 0;
    if (!op.rule) return ASSY_CLONE_ERR_BAD_RULE;
    *rule = op.rule_id;
    return 0;
}
// Replaces any rule the operation had and gives the new one a fresh id, so the old id is no longer
// accepted by ASSY_modify_name_rule. Names made by the old rule are kept.
int ASSY_create_clone_name_rule(unsigned int object, int kind, int first, int digits, unsigned int* rule) {
    auto call = HOST_ENTRY(object, kind, first, digits);
    Operation& op = require_op(call, object);
    // With at most 9 digits of padding, and an int of at most 10 digits, the number fits the 16
    // bytes in make_name.
    if ((kind != 0 && kind != 1) || first < 0 || digits < 1 || digits > 9) return ASSY_CLONE_ERR_BAD_RULE;
    op.rule = ASSY_clone_name_rule_t{kind, first, digits};
    op.rule_id = engine().next_handle++;
    op.rule_next = first;
    if (rule) *rule = op.rule_id;
    return 0;
}
int ASSY_modify_name_rule(unsigned int object, unsigned int rule, int kind, int first, int digits,
                          ASSY_clone_naming_failures_t* failures) {
    auto call = HOST_ENTRY(object, rule, kind, first);
    Operation& op = require_op(call, object);
    if (!op.rule || rule != op.rule_id) return ASSY_CLONE_ERR_BAD_RULE;
    if ((kind != 0 && kind != 1) || first < 0 || digits < 1 || digits > 9) return ASSY_CLONE_ERR_BAD_RULE;
    // The rule keeps its id while numbering restarts, since the parts below are named again in
    // list order: with first 10 the first such part gets 10, the next 11.
    op.rule = ASSY_clone_name_rule_t{kind, first, digits};
    op.rule_next = first;
    // Parts named by the rule are named again by the new one.
    std::vector<Failure> failed;
    for (PartEntry& p : op.parts) {
        const int naming = p.naming < 0 ? op.def_naming : p.naming;
        // Only names the rule made are replaced: unnamed parts wait for the defaults, cloned ones
        // have their file, and names from other techniques are left alone. DEFAULT counts too,
        // because make_name sends it to the rule.
        if (p.new_name.empty() || p.state == ASSY_CLONE_STATE_CLONED ||
            (naming != ASSY_CLONE_NAMING_RULE && naming != ASSY_CLONE_NAMING_DEFAULT))
            continue;
        p.new_name.clear();
        if (int code = assign_naming(op, p, naming, nullptr, p.from_defaults); code != 0)
            failed.push_back({code, p.name, ""});
    }
    hand_out(failed, failures);
    return failed.empty() ? 0 : ASSY_CLONE_ERR_NAMING_FAILURES;
}

// Sets the part's own disposition. one tells whether the disposition in force changed, two whether
// a needed name is missing, and previous gives the one in force before; affected is a copy of the
// part's name that passes to the caller. Each of these outputs may be null.
int ASSY_assign_comp_disposition(unsigned int object, unsigned int disp, int disposition, int propagate,
                                 unsigned char* one, unsigned char* two, int* previous, char** affected) {
    auto call = HOST_ENTRY(object, disp, disposition, propagate);
    Operation& op = require_op(call, object);
    PartEntry& p = require_disp(call, disp);
    if (disposition < 0 || disposition > ASSY_CLONE_DISP_DEFAULT) return ASSY_CLONE_ERR_BAD_DISPOSITION;
    const int before = disposition_of(op, p);
    p.disposition = disposition;
    p.from_defaults = false;
    update_state(op, p);
    if (one) *one = flag(before != disposition_of(op, p));
    if (two) *two = flag(needs_name(op, p) && p.new_name.empty());
    if (previous) *previous = before;
    if (affected) *affected = copy_text(p.name);
    return 0;
}
int ASSY_ask_clone_disp(unsigned int disp) {
    auto call = HOST_ENTRY(disp);
    auto [op, p] = find_disp(disp);
    if (!p) call.fail(ASSY_CLONE_ERR_NOT_IN_CLONE, "%u is no part of a clone operation", disp);
    return disposition_of(*op, *p);
}
int ASSY_assign_clone_naming(unsigned int object, unsigned int disp, int naming, const char* new_name) {
    auto call = HOST_ENTRY_TEXT(new_name, object, disp, naming);
    Operation& op = require_op(call, object);
    PartEntry& p = require_disp(call, disp);
    return assign_naming(op, p, naming, new_name, false);
}

// The same pair for a part, found by its handle alone. Where manager_item reads such a text, the
// part's own comes before the operation's.
#define ASSY_CLONE_DEFINE_PART_TEXT(set, ask, field)                                    \
    int set(unsigned int disp, const char* text) {                                      \
        auto call = HOST_ENTRY_TEXT(text, disp);                                        \
        PartEntry& p = require_disp(call, disp);                                        \
        if (text && std::strlen(text) > ASSY_CLONE_MAX_NAME) return ASSY_CLONE_ERR_NAME_TOO_LONG; \
        if (!text || !*text) p.texts.erase(#field);                                     \
        else p.texts[#field] = text;                                                    \
        return 0;                                                                       \
    }                                                                                   \
    const char* ask(unsigned int disp) {                                                \
        auto call = HOST_ENTRY(disp);                                                   \
        PartEntry& p = require_disp(call, disp);                                        \
        auto it = p.texts.find(#field);                                                 \
        return it == p.texts.end() ? nullptr : it->second.c_str();                      \
    }
ASSY_CLONE_PART_TEXTS(ASSY_CLONE_DEFINE_PART_TEXT)

int ASSY_set_clone_checkin_data(unsigned int disp, int value) {
    auto call = HOST_ENTRY(disp, value);
    require_disp(call, disp).checkin = value;
    return 0;
}
int ASSY_ask_clone_checkin_data(unsigned int disp) {
    auto call = HOST_ENTRY(disp);
    return require_disp(call, disp).checkin;
}
int ASSY_set_clone_checkout_data(unsigned int disp, int value) {
    auto call = HOST_ENTRY(disp, value);
    require_disp(call, disp).checkout = value;
    return 0;
}
int ASSY_ask_clone_checkout_data(unsigned int disp) {
    auto call = HOST_ENTRY(disp);
    return require_disp(call, disp).checkout;
}
void ASSY_clone_set_ass_file_copy(unsigned int disp, unsigned char copy) {
    auto call = HOST_ENTRY(disp, copy);
    require_disp(call, disp).assoc_copy = copy != 0;
}
unsigned char ASSY_clone_ask_ass_file_copy(unsigned int object, unsigned int disp) {
    auto call = HOST_ENTRY(object, disp);
    const Operation& op = require_op(call, object);
    const PartEntry& p = require_disp(call, disp);
    return flag(p.assoc_copy < 0 ? op.def_assoc_copy : p.assoc_copy);
}
int ASSY_set_clone_rel_copy(unsigned int object, unsigned int disp, const char* type, unsigned char copy) {
    auto call = HOST_ENTRY_TEXT(type, object, disp, copy);
    require_op(call, object);
    PartEntry& p = require_disp(call, disp);
    if (int code = check_nm_type(type); code != 0) return code;
    p.rel.set(type, copy != 0);
    return 0;
}
// Lists only the part's own flags; a type missing here still falls back to the operation's flags
// in copies_type.
void ASSY_ask_clone_rel_copy(unsigned int disp, int* count, char*** names, unsigned char** flags) {
    auto call = HOST_ENTRY(disp, count, names, flags);
    list_out<void>(require_disp(call, disp).rel, call.need(count), call.need(names), call.need(flags));
}
unsigned char ASSY_clone_comp_under_specified(unsigned int object, unsigned int disp) {
    auto call = HOST_ENTRY(object, disp);
    const Operation& op = require_op(call, object);
    const PartEntry& p = require_disp(call, disp);
    return flag(needs_name(op, p) && p.new_name.empty());
}
int ASSY_clone_ask_attribute_values(unsigned int disp, int* count, char*** titles, char*** values) {
    auto call = HOST_ENTRY(disp, count, titles, values);
    call.need(count);
    call.need(titles);
    call.need(values);
    auto [op, p] = find_disp(disp);
    if (!p) call.fail(ASSY_CLONE_ERR_NOT_IN_CLONE, "%u is no part of a clone operation", disp);
    // Disposition and naming are the values in force, but the item texts are the part's own, so a
    // value that would come from the operation's defaults shows as empty.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"DISPOSITION", std::to_string(disposition_of(*op, *p))},
        {"NAMING", std::to_string(p->naming < 0 ? op->def_naming : p->naming)},
        {"NEW_NAME", p->new_name},
        {"ITEM_TYPE", text_of(p->texts, "item_type")},
        {"ITEM_NAME", text_of(p->texts, "item_name")},
        {"ITEM_DESC", text_of(p->texts, "item_desc")},
        {"OWNER", text_of(p->texts, "user")},
        {"GROUP", text_of(p->texts, "group")}};
    *count = 0;
    *titles = *values = nullptr;
    std::vector<std::string> t, v;
    for (const auto& [title, value] : rows) {
        t.push_back(title);
        v.push_back(value);
    }
    host::memory::Handout h;
    char** tt = h.texts(t);
    char** vv = h.texts(v);
    h.done();
    *titles = tt;
    *values = vv;
    *count = static_cast<int>(rows.size());
    return 0;
}

// The data pointer is stored as given and passed back on each call, so what it points to must live
// until the routine is removed.
int ASSY_clone_register_notify_callback(const char* name, ASSY_clone_notify_fn fn, void* data, int priority,
                                        unsigned char enabled, unsigned int* id) {
    auto call = HOST_ENTRY_TEXT(name, fn, data, priority);
    return register_cb(engine().notify, call, name, fn, data, priority, enabled, id);
}
int ASSY_clone_remove_notify_callback(const char* name, ASSY_clone_notify_fn fn, void* data) {
    HOST_ENTRY_TEXT(name, fn, data);
    return remove_cb(engine().notify, name, fn, data);
}
int ASSY_clone_ask_notify_callbacks(int* count, char*** names, ASSY_clone_notify_fn** fns, void*** data) {
    auto call = HOST_ENTRY(count, names, fns, data);
    return ask_cb(engine().notify, call.need(count), call.need(names), call.need(fns), call.need(data));
}
// The routine gets the original name, the proposal so far and a buffer of ASSY_CLONE_MAX_NAME + 1
// bytes. It returns 1 to have the buffer used; another value leaves the proposal as it is.
int ASSY_clone_register_convert_callback(const char* name, ASSY_clone_convert_fn fn, void* data, int priority,
                                         unsigned char enabled, unsigned int* id) {
    auto call = HOST_ENTRY_TEXT(name, fn, data, priority);
    return register_cb(engine().convert, call, name, fn, data, priority, enabled, id);
}
int ASSY_clone_remove_convert_callback(const char* name, ASSY_clone_convert_fn fn, void* data) {
    HOST_ENTRY_TEXT(name, fn, data);
    return remove_cb(engine().convert, name, fn, data);
}
int ASSY_clone_ask_convert_callbacks(int* count, char*** names, ASSY_clone_convert_fn** fns, void*** data) {
    auto call = HOST_ENTRY(count, names, fns, data);
    return ask_cb(engine().convert, call.need(count), call.need(names), call.need(fns), call.need(data));
}
// The engine holds one translator, and setting another replaces it. Without one, the TRANSLATE
// technique fails in make_name.
int ASSY_clone_set_auto_trans_fn(ASSY_clone_auto_trans_fn fn) {
    HOST_ENTRY(fn);
    engine().auto_trans = fn;
    return 0;
}
ASSY_clone_auto_trans_fn ASSY_clone_ask_auto_trans_fn(void) {
    HOST_ENTRY();
    return engine().auto_trans;
}

}  // extern "C"

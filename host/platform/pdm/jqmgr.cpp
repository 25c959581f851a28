// The product-data manager in the process: its session, its objects and its
// operations on the database (host/platform/pdm/jqmgr.h).
#include "host/platform/pdm/jqmgr.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/fm.h"
#include "host/base/services/handout.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/pdm/jqmgr_db.h"
#include "host/platform/pdm/kf_classes.h"
#include "host/platform/support/support.h"

// Keeps the parts, revisions, folders and datasets of a product-data manager in a database file
// and answers the JQMGR routines from it. JQMGR_initialise opens the connection into the shared
// Manager state, db() hands it to the later calls and raises when there is none, and quitting or
// terminating closes it. Callers see rows as object tags: tag_of makes them and row_of turns them
// back into row ids. Writes that belong together stand in one Transaction, while TagScope drops
// the tags of a call that raises. The host::pdm functions work on the same state, and several
// answer empty instead of raising when no database is open.
HOST_CODE_TEXTS(HOST_JQMGR_CODES);

namespace {

namespace fs = std::filesystem;
using host::pdm::Database;
using host::pdm::Transaction;
using Row = std::pair<int, std::int64_t>;  // kind, row id

// The state behind every routine here, reached through st(). The connection is usable only in the
// process whose id stands in pid, which own_connection checks.
struct Manager {
    std::unique_ptr<Database> db;
    pid_t pid = 0;  // the process that opened it
    bool required = false;
    int interactive = 1;
    int dialog_display = 1;
    // The four registered naming routines. A null pointer means that the built-in naming is used;
    // a set one takes precedence over any seed or base name the caller passes.
    JQMGR_new_part_no_fn_t new_part_no = nullptr;
    JQMGR_new_part_rev_fn_t new_part_rev = nullptr;
    JQMGR_new_dataset_name_fn_t new_dataset_name = nullptr;
    JQMGR_saveas_dataset_name_fn_t saveas_dataset_name = nullptr;
    // tags and rows are the two directions of one mapping, row to tag and tag to row. tag_of
    // writes both and TagScope erases from both, so a change to one must be matched in the other.
    std::map<Row, unsigned int> tags;
    std::map<unsigned int, Row> rows;
    std::map<std::string, int> reasons;
    // JQMGR_appdata_name_t records point into this string, so it has to live here and not in the
    // routine that fills the record. The next name handed out overwrites it.
    std::string appdata_name;  // the last dataset name handed out
};
Manager& st() { return host::service_state<Manager>("jqmgr"); }
// Calls st() during static initialisation, so the state is asked for once before any routine runs.
const bool registered = (st(), true);

[[noreturn]] void fail(int code, const char* what) { ERROR_raise("jqmgr", __LINE__, code, "%s", what); }

// A connection is never used across a fork: a child process opens the
// file again (by the name it was given, in the child's directory).
void own_connection() {
    Manager& m = st();
    if (!m.db || m.pid == ::getpid()) return;
    // The name is copied before the reset, because it is read from the Database object that the
    // reset destroys.
    const std::string file = m.db->file();
    m.db.reset();
    // The process id is noted before the open, so it belongs to this process whether or not the
    // open succeeds. A failed open also marks the manager inactive, and the db() call that follows
    // then raises for want of a session.
    m.pid = ::getpid();
    if (Database::open(file, m.db) != 0) host::support::set_jqmanager_active(false);
}

// Gives the connection for this process or raises JQMGR_ERR_NO_SESSION. Code that has to work
// without a session asks database_open() first.
const Database& db() {
    own_connection();
    if (!st().db) fail(JQMGR_ERR_NO_SESSION, "no manager session");
    return *st().db;
}

// The tags made while a routine runs: when it fails they die again, so that
// a failed call leaves no objects behind.
struct TagScope {
    // Scopes form a stack through current. The number of exceptions in flight is noted at the
    // start, so that a scope opened while another exception is already unwinding does not take
    // that one for its own failure.
    TagScope() : outer(current), exceptions(std::uncaught_exceptions()) { current = this; }
    TagScope(const TagScope&) = delete;
    TagScope& operator=(const TagScope&) = delete;
    ~TagScope() {
        current = outer;
        // Only a raise counts as failure: a routine that returns an error code keeps the tags it
        // made. With 0 exceptions noted at the start and 1 in flight now, the scope is being left
        // by a raise and its tags go.
        if (std::uncaught_exceptions() > exceptions) {
            for (unsigned int t : made) {
                const auto it = st().rows.find(t);
                // Both map entries go before the object is destroyed, so neither map is left
                // pointing at a dead tag. The entry may be gone already, hence the test.
                if (it != st().rows.end()) {
                    st().tags.erase(it->second);
                    st().rows.erase(it);
                }
                if (host::objects::is_alive(t)) host::objects::destroy(t);
            }
        } else if (outer) {
            // On success the enclosing scope takes the tags over. If the outer routine raises
            // later, the tags made by the inner one die with it.
            outer->made.insert(outer->made.end(), made.begin(), made.end());
        }
    }
    static inline TagScope* current = nullptr;
    TagScope* outer;
    int exceptions;
    std::vector<unsigned int> made;
};

// A step between the rows of one operation (a test may raise here).
void write_step() { HOST_ENTRY_AS("JQMGR__write_row"); }

// Raises unless the current role has its writes flag set. A current role without a row in
// user_role gives no value, counts as 0 and is refused as well. The condition ?1 = ?1 is always
// true for the bound 0; it only gives the bound argument a place in the statement.
void need_writes(const Database& d) {
    if (d.integer("SELECT writes FROM user_role JOIN current_role ON role = name WHERE ?1 = ?1", std::int64_t{0})
            .value_or(0) == 0)
        fail(JQMGR_ERR_READ_ONLY_ROLE, "the user's role may not write");
}

// Checks a text argument and returns it as a string. The limit counts the terminator, so the
// longest accepted text has JQMGR_TEXT_SIZE - 1 characters and fits a caller's buffer of that size
// when it is handed back. Empty text is refused unless the caller allows it.
std::string text_arg(const host::Call& call, const char* text, const char* what, bool may_be_empty = false) {
    call.need(text, what);
    const std::size_t n = std::strlen(text);
    if (n + 1 > JQMGR_TEXT_SIZE) call.fail(JQMGR_ERR_NAME_TOO_LONG, "%s holds %zu characters", what, n);
    if (!may_be_empty && n == 0) call.fail(JQMGR_ERR_BAD_NAME, "%s is empty", what);
    return text;
}
// For texts that become one segment of a path or of "@DB/<number>/<revision>". A '/' inside would
// move the places where key_of_file and the "@DB/" parsers split, so "10/1" is refused as a
// number.
std::string key_arg(const host::Call& call, const char* text, const char* what) {
    std::string s = text_arg(call, text, what);
    if (s.find('/') != std::string::npos) call.fail(JQMGR_ERR_BAD_NAME, "%s holds a '/'", what);
    return s;
}

// Copies a text with its terminator into a caller's buffer. A null buffer is an output the caller
// does not want and is passed over. A text that does not fit raises and is never cut short, since
// a shortened number or file name would name something else.
void copy_out(const host::Call& call, char* buffer, const std::string& text, std::size_t size) {
    if (!buffer) return;
    if (text.size() + 1 > size) call.fail(JQMGR_ERR_NAME_TOO_LONG, "%zu characters do not fit", text.size());
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// Gives the tag of a database row, the same one for as long as its object lives, so callers can
// compare tags. If the object was destroyed meanwhile, the row gets a new object and a new tag. A
// tag made here is noted in the current TagScope; without a scope it would outlive a call that
// fails.
unsigned int tag_of(int kind, std::int64_t id) {
    Manager& m = st();
    const Row row{kind, id};
    if (auto it = m.tags.find(row); it != m.tags.end() && host::objects::is_alive(it->second)) return it->second;
    static const OM_class_t cls = host::objects::register_class("JQMGR_object_c", OM_CLASS_RM_ENTITY);
    const unsigned int tag = host::objects::create({.cls = cls});
    m.tags[row] = tag;
    m.rows[tag] = row;
    if (TagScope::current) TagScope::current->made.push_back(tag);
    return tag;
}

// Turns a tag into its row id, or raises when the tag is unknown, dead or of another kind. Kind 0
// accepts every kind. The liveness test is needed because an entry can stay in rows after its
// object was destroyed elsewhere.
std::int64_t row_of(const host::Call& call, unsigned int tag, int kind) {
    const Manager& m = st();
    const auto it = m.rows.find(tag);
    if (it == m.rows.end() || !host::objects::is_alive(tag) || (kind != 0 && it->second.first != kind))
        call.fail(JQMGR_ERR_BAD_OBJECT, "tag %u is no manager %s", tag,
                  kind == JQMGR_FOLDER ? "folder" : kind == JQMGR_PART ? "part" : kind == JQMGR_REVISION ? "revision" : "object");
    return it->second.second;
}

// Accepts a part or a revision and gives the part's row id, so a revision's tag can be used where
// its part's number or name is wanted. A folder is refused.
std::int64_t part_of(const host::Call& call, unsigned int tag) {
    const std::int64_t id = row_of(call, tag, 0);
    // Indexing rows cannot add an entry here, because row_of has just raised for any tag that is
    // not in the map.
    const int kind = st().rows[tag].first;
    if (kind == JQMGR_PART) return id;
    if (kind == JQMGR_REVISION) return *db().integer("SELECT part FROM revision WHERE id = ?1", id);
    call.fail(JQMGR_ERR_BAD_OBJECT, "tag %u is no manager part", tag);
}

std::string files_dir() { return db().file() + ".files"; }
// Builds the place of a master file below the database. With the database "/d/pdm.db", number
// "1001" and revision "A" it is "/d/pdm.db.files/1001/A/1001.prt". key_of_file takes this layout
// apart again, so the two must change together.
std::string master_path(const std::string& number, const std::string& rev) {
    return files_dir() + "/" + number + "/" + rev + "/" + number + ".prt";
}

std::optional<std::int64_t> revision_id(const std::string& number, const std::string& rev) {
    auto s = db().prepare("SELECT r.id FROM revision r JOIN part p ON p.id = r.part WHERE p.number = ?1 AND r.rev = ?2");
    s.bind(1, number).bind(2, rev);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// Number and revision of a master file (a row's or one still to be made).
std::optional<std::pair<std::string, std::string>> key_of_file(const std::string& file) {
    // The rows are asked first, since a master's file may be recorded at a path that does not
    // follow the layout of master_path.
    auto s = db().prepare(
        "SELECT p.number, r.rev FROM dataset d JOIN revision r ON r.id = d.revision JOIN part p ON p.id = r.part "
        "WHERE d.file = ?1 AND d.master = 1");
    s.bind(1, file);
    if (s.step()) return std::make_pair(s.text(0), s.text(1));
    const std::string dir = files_dir() + "/";
    if (file.compare(0, dir.size(), dir) != 0) return std::nullopt;
    const std::string rest = file.substr(dir.size());
    // Below the files directory "1001/A/1001.prt" has its slashes at a = 4 and b = 6, which gives
    // number "1001" and revision "A"; the rest, "1001.prt", must be the number with ".prt". Any
    // other shape, such as a further directory level or an empty part, is no manager name.
    const auto a = rest.find('/');
    const auto b = a == std::string::npos ? a : rest.find('/', a + 1);
    if (a == std::string::npos || b == std::string::npos) return std::nullopt;
    std::string number = rest.substr(0, a), rev = rest.substr(a + 1, b - a - 1);
    if (number.empty() || rev.empty() || rest.substr(b + 1) != number + ".prt") return std::nullopt;
    return std::make_pair(number, rev);
}

std::int64_t next_position(std::int64_t folder) {
    // One past the highest position, so a new item comes last: positions 1, 2 and 5 give 6, and an
    // empty folder gives 1. Gaps are not filled.
    return db().integer("SELECT coalesce(max(position), 0) + 1 FROM folder_item WHERE folder = ?1", folder).value_or(1);
}

// The setting holds a folder's row id as text and must be a number, as std::stoll throws
// otherwise. If no folder has that id, row 1 is used instead.
std::int64_t default_folder() {
    const std::int64_t id = std::stoll(db().setting("default_folder"));
    return db().integer("SELECT id FROM folder WHERE id = ?1", id).value_or(1);
}

// Turns the first column of a bound statement into a list of tags of one kind. The outputs are
// written after the whole list is built, so a raise while rows are read or tags are made leaves
// the zero and null that the calling routine has put there.
void hand_tags(const host::Call& call, host::pdm::Statement& s, int kind, int* count, unsigned int** tags) {
    call.need(count, "the count output");
    call.need(tags, "the list output");
    std::vector<unsigned int> out;
    while (s.step()) out.push_back(tag_of(kind, s.integer(0)));
    host::memory::Handout h;
    *tags = h.tags(out);
    *count = static_cast<int>(out.size());
    h.done();
}

// The revision that follows, counted in capital letters from the right with a carry. "" gives "A",
// "B" gives "C", "AZ" gives "BA" and "Z" gives "AA". A character outside A to Z stops the count
// and a letter is appended: "01" gives "01A".
std::string next_revision(std::string rev) {
    if (rev.empty()) return "A";
    for (std::size_t i = rev.size(); i-- > 0;) {
        if (rev[i] >= 'A' && rev[i] < 'Z') {
            ++rev[i];
            return rev;
        }
        if (rev[i] == 'Z') {
            rev[i] = 'A';
            // The carry has left the text on the left, so it grows by one letter: "ZZ" has become
            // "AA" by now and the result is "AAA".
            if (i == 0) return "A" + rev;
            continue;
        }
        return rev + "A";
    }
    return rev;
}

// Files a dataset row of a revision (not its master).
void record_dataset(const host::Call& call, const std::string& number, const std::string& rev, const std::string& type,
                    const std::string& name) {
    // Writes the row only; no file is created on disk. The revision must exist already, and the
    // recorded path is "<name>.<type>" in the revision's own directory, next to its master. The
    // callers run this inside their Transaction.
    const Database& d = db();
    need_writes(d);
    const auto id = revision_id(number, rev);
    if (!id) call.fail(JQMGR_ERR_NOT_FOUND, "no revision %s/%s", number.c_str(), rev.c_str());
    const std::string file = files_dir() + "/" + number + "/" + rev + "/" + name + "." + type;
    if (file.size() + 1 > JQMGR_FILE_SIZE) call.fail(JQMGR_ERR_NAME_TOO_LONG, "file name of %s", name.c_str());
    d.prepare("INSERT INTO dataset(revision, name, type, file, master) VALUES (?1, ?2, ?3, ?4, 0)")
        .bind(1, *id)
        .bind(2, name)
        .bind(3, type)
        .bind(4, file)
        .run();
}

void fill_appdata(const host::Call& call, const std::string& name, bool modifiable, JQMGR_appdata_name_t* out) {
    if (name.size() + 1 > JQMGR_TEXT_SIZE) call.fail(JQMGR_ERR_NAME_TOO_LONG, "dataset name");
    // The record receives a pointer into the shared state, not a copy to be freed. It holds until
    // the next name is handed out, so a caller that needs two names must copy the first. The
    // length is checked beforehand, so a refused name leaves the earlier one in place.
    st().appdata_name = name;
    out->name = st().appdata_name.data();
    out->modifiable = modifiable ? 1 : 0;
}

// Checks what a registered naming routine left behind. A non-zero status is raised as the error
// code itself. The search for the terminator stops at the buffer's size, so an unterminated text
// is refused and not read past its end. The callers clear the buffer first, which makes a routine
// that writes nothing show up as an empty name.
std::string hook_text(const host::Call& call, int status, const char* buffer) {
    if (status != 0) call.fail(status, "the registered routine failed");
    const std::size_t n = strnlen(buffer, JQMGR_TEXT_SIZE);
    if (n == JQMGR_TEXT_SIZE || n == 0) call.fail(JQMGR_ERR_BAD_NAME, "the registered routine's name");
    return std::string(buffer, n);
}

// The non-master types of a "nonmaster_types" value (empty entries passed over).
std::vector<std::string> split_types(const std::string& value) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= value.size()) {
        // A missing comma is taken as the end of the text, so the last entry needs no case of its
        // own. For "a,,b" the rounds give "a", an empty entry that is dropped, and "b"; from is
        // then 5, past the size 4, and the loop ends. An empty value gives an empty list.
        const std::size_t comma = std::min(value.find(',', from), value.size());
        if (comma > from) out.push_back(value.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}
// Allows letters, digits and '_' only. That keeps out the comma that separates the entries of the
// stored list and the '/' that would split a path.
bool valid_type(const std::string& t) {
    if (t.empty() || t.size() + 1 > JQMGR_TEXT_SIZE) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

namespace host::pdm {

// Tells whether a database is open in this process, after a fork as well, since own_connection
// reopens it first. Unlike db() it answers false where there is no session.
bool database_open() {
    own_connection();
    return st().db != nullptr;
}

const Database& session_database() { return db(); }

// Gives the master file for a number and revision. No value means that no database is open; an
// unknown revision still gets the path its master would have, so an answer does not prove that the
// revision exists.
std::optional<std::string> resolve_cli(const std::string& number, const std::string& rev) {
    if (!database_open()) return std::nullopt;
    const Database& d = *st().db;
    auto s = d.prepare(
        "SELECT d.file, r.id FROM part p JOIN revision r ON r.part = p.id "
        "JOIN dataset d ON d.revision = r.id AND d.master = 1 WHERE p.number = ?1 AND r.rev = ?2");
    s.bind(1, number).bind(2, rev);
    if (!s.step()) return master_path(number, rev);
    std::string file = s.text(0);
    // With autolock on, resolving a name has a side effect: it records this process as the
    // revision's holder. OR IGNORE passes over a row that conflicts with one already there, so an
    // earlier holder is not replaced and no error is raised. A derived path never gets here and
    // takes no lock.
    if (d.setting("autolock") == "1")
        d.prepare("INSERT OR IGNORE INTO revision_lock(revision, holder) VALUES (?1, ?2)")
            .bind(1, s.integer(1))
            .bind(2, static_cast<std::int64_t>(::getpid()))
            .run();
    return file;
}

void note_saved_assembly(const std::string& file, const std::vector<std::string>& component_files) {
    if (!database_open()) return;
    const Database& d = *st().db;
    // Only the master of a known revision has where-used links. Saving any other file is passed
    // over without an error.
    const auto parent = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", file);
    if (!parent) return;
    // The old links are removed and the new ones written in one transaction, so components that
    // were taken out of the assembly lose their link. The commit comes after the last insert,
    // because a raise between the rows must not leave half a list.
    Transaction tx(d);
    d.prepare("DELETE FROM where_used WHERE parent_rev = ?1").bind(1, *parent).run();
    for (const auto& c : component_files) {
        write_step();
        const auto child = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", c);
        // Components unknown to the manager and a link from the assembly to itself are left out. A
        // component that occurs twice in the list adds its link once, through OR IGNORE.
        if (child && *child != *parent)
            d.prepare("INSERT OR IGNORE INTO where_used(parent_rev, child_rev) VALUES (?1, ?2)")
                .bind(1, *parent)
                .bind(2, *child)
                .run();
    }
    tx.commit();
}

std::vector<std::string> non_master_types() {
    const Database& d = db();
    // The existence of the setting is asked apart from its value: without a row the default types
    // apply, while a stored empty value means that there are no types at all.
    if (!d.integer("SELECT 1 FROM setting WHERE key = ?1", std::string("nonmaster_types")))
        return split_types(JQMGR_DEFAULT_NON_MASTER_TYPES);
    return split_types(d.setting("nonmaster_types"));
}

std::optional<std::pair<std::string, std::string>> full_name_key(const std::string& file) {
    if (!database_open()) return std::nullopt;
    return key_of_file(file);
}

bool revision_exists(const std::string& file) {
    // full_name_key also gives a key for a path that merely follows the layout, so the revision
    // itself has to be looked up as well.
    const auto key = full_name_key(file);
    return key && revision_id(key->first, key->second).has_value();
}

std::vector<NewRevision::Dataset> datasets_of(const std::string& file) {
    std::vector<NewRevision::Dataset> out;
    if (!database_open()) return out;
    // m is the master row found by its file and d the other datasets of the same revision. A file
    // that is no master, or a master standing alone, gives an empty list.
    auto s = db().prepare(
        "SELECT d.name, d.type, d.file FROM dataset m JOIN dataset d ON d.revision = m.revision AND d.master = 0 "
        "WHERE m.file = ?1 AND m.master = 1 ORDER BY d.type, d.name");
    s.bind(1, file);
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), {}});
    return out;
}

// Files a set of new revisions as a whole: one transaction covers all of them, and the first bad
// name, existing revision or unknown folder raises before the commit. The first loop writes each
// revision's own rows, the second the links between them.
void file_new_revisions(const std::vector<NewRevision>& revisions) {
    const Database& d = db();
    need_writes(d);
    Transaction tx(d);
    for (const NewRevision& r : revisions) {
        const auto key = key_of_file(r.file);
        if (!key) fail(JQMGR_ERR_BAD_NAME, "no full name of the manager");
        const auto& [number, rev] = *key;
        // The lookup runs on the same connection and so sees rows that this transaction has
        // written. The same revision given twice in the list is therefore caught at its second
        // entry.
        if (revision_id(number, rev)) fail(JQMGR_ERR_DUPLICATE, "the revision exists");
        std::int64_t folder = default_folder();
        // A container is given by name, and of several folders with that name the one with the
        // lowest id is taken. The folder is used only when the part is new; an existing part stays
        // where it is filed.
        if (!r.container.empty()) {
            const auto f = d.integer("SELECT id FROM folder WHERE name = ?1 ORDER BY id LIMIT 1", r.container);
            if (!f) fail(JQMGR_ERR_NOT_FOUND, "no folder of that name");
            folder = *f;
        }
        auto id = d.integer("SELECT id FROM part WHERE number = ?1", number);
        // Two revisions of one new part in the list work out: the first creates the part and the
        // second finds it here.
        if (!id) {
            d.prepare("INSERT INTO part(number, name, description, folder) VALUES (?1, ?2, ?3, ?4)")
                .bind(1, number)
                .bind(2, r.name)
                .bind(3, r.description)
                .bind(4, folder)
                .run();
            // The row id has to be read before the next insert on this connection, as the
            // folder_item row would replace it.
            id = sqlite3_last_insert_rowid(d.handle());
            write_step();
            d.prepare("INSERT INTO folder_item(folder, position, child_part) VALUES (?1, ?2, ?3)")
                .bind(1, folder)
                .bind(2, next_position(folder))
                .bind(3, *id)
                .run();
        } else if (!r.name.empty() || !r.description.empty()) {
            // Reached when at least one of the texts is given, and then both columns are written.
            // With both empty the part keeps its name and description.
            d.prepare("UPDATE part SET name = ?2, description = ?3 WHERE id = ?1")
                .bind(1, *id)
                .bind(2, r.name)
                .bind(3, r.description)
                .run();
        }
        write_step();
        // A part has one part_item row. For an existing part, type, owner and group are replaced
        // by those of the revision being filed.
        d.prepare("INSERT INTO part_item(part, type, owner, grp) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(part) DO UPDATE "
                  "SET type = ?2, owner = ?3, grp = ?4")
            .bind(1, *id)
            .bind(2, r.type)
            .bind(3, r.owner)
            .bind(4, r.group)
            .run();
        // seq numbers a part's revisions in the order they were filed: the first gets 1, and after
        // 1 and 2 comes 3. JQMGR_assign_part_rev relies on it to find the newest one.
        d.prepare("INSERT INTO revision(part, rev, seq) VALUES (?1, ?2, "
                  "(SELECT coalesce(max(seq), 0) + 1 FROM revision WHERE part = ?1))")
            .bind(1, *id)
            .bind(2, rev)
            .run();
        const std::int64_t rid = sqlite3_last_insert_rowid(d.handle());
        write_step();
        d.prepare("INSERT INTO dataset(revision, name, type, file, master) VALUES (?1, ?2, 'master', ?3, 1)")
            .bind(1, rid)
            .bind(2, number)
            .bind(3, r.file)
            .run();
        for (const NewRevision::Dataset& ds : r.datasets) {
            write_step();
            d.prepare("INSERT INTO dataset(revision, name, type, file, master) VALUES (?1, ?2, ?3, ?4, 0)")
                .bind(1, rid)
                .bind(2, ds.name)
                .bind(3, ds.type)
                .bind(4, ds.to)
                .run();
        }
    }
    // Where-used links once every new revision has its rows.
    for (const NewRevision& r : revisions) {
        const auto parent = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", r.file);
        if (!parent) continue;
        for (const std::string& c : r.components) {
            // A component may stand later in the list than its assembly, for instance an assembly
            // at place 1 that uses a part at place 2. In the first loop its dataset row would not
            // have been there yet.
            const auto child = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", c);
            if (child && *child != *parent)
                d.prepare("INSERT OR IGNORE INTO where_used(parent_rev, child_rev) VALUES (?1, ?2)")
                    .bind(1, *parent)
                    .bind(2, *child)
                    .run();
        }
    }
    tx.commit();
}

}  // namespace host::pdm

extern "C" {

// ---- session ----

void SM_init_module(void) { HOST_ENTRY(); }

void JQMGR__set_required(void) {
    HOST_ENTRY();
    st().required = true;
}
void JQMGR__set_interactive_status(int interactive) {
    HOST_ENTRY(interactive);
    st().interactive = interactive;
}

int JQMGR_initialise(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    // The variable names the database file. Unset and empty are treated alike.
    const char* file = ENV_translate_variable("JQMGR_SERVER");
    if (!file || !*file) return JQMGR_ERR_NO_DATABASE;
    Manager& m = st();
    own_connection();
    // Starting again with the same file keeps the open connection. The names are compared as
    // texts, so another spelling of the same path closes the connection and opens it anew.
    if (m.db && m.db->file() == file) {
        host::support::set_jqmanager_active(true);
        return JQMGR_STARTED;
    }
    m.db.reset();
    // The manager is marked inactive before the open and active again only after it has succeeded.
    // A failed open therefore returns its code with the old session closed and none in its place.
    host::support::set_jqmanager_active(false);
    m.pid = ::getpid();
    if (const int code = Database::open(file, m.db)) return code;
    host::support::set_jqmanager_active(true);
    return JQMGR_STARTED;
}

void JQMGR_quit_session(void) {
    HOST_ENTRY();
    st().db.reset();
    host::support::set_jqmanager_active(false);
}

void JQMGR_terminate(void) {
    HOST_ENTRY();
    st().db.reset();
    host::support::set_jqmanager_active(false);
    // Ending by this routine is counted in the file services' state; JQMGR_quit_session closes the
    // session in the same way without counting.
    ++host::fm::mutable_state().jqmgr_terminations;
}

int CALLBACK_ask_reason_number(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the reason's name");
    auto& reasons = st().reasons;
    // The number is worked out before the name is inserted, so the first name gets 0x4000 and the
    // second 0x4001. Asking for a known name inserts nothing and gives its old number. The scheme
    // needs names never to be erased, or a number could be given twice.
    const auto [it, added] = reasons.try_emplace(name, 0x4000 + static_cast<int>(reasons.size()));
    return it->second;
}

// ---- hooks and dialogs ----

void JQMGR_reg_new_part_no(JQMGR_new_part_no_fn_t fn) {
    HOST_ENTRY(reinterpret_cast<const void*>(fn));
    // Registering null brings back the built-in numbering, because JQMGR_assign_part_number tests
    // the pointer before it calls it. The other three registrations work the same way.
    st().new_part_no = fn;
}
JQMGR_new_part_no_fn_t JQMGR_get_new_part_no(void) {
    HOST_ENTRY();
    return st().new_part_no;
}
void JQMGR_reg_new_part_rev(JQMGR_new_part_rev_fn_t fn) {
    HOST_ENTRY(reinterpret_cast<const void*>(fn));
    st().new_part_rev = fn;
}
JQMGR_new_part_rev_fn_t JQMGR_get_new_part_rev(void) {
    HOST_ENTRY();
    return st().new_part_rev;
}
void JQMGR_reg_new_dataset_name(JQMGR_new_dataset_name_fn_t fn) {
    HOST_ENTRY(reinterpret_cast<const void*>(fn));
    st().new_dataset_name = fn;
}
JQMGR_new_dataset_name_fn_t JQMGR_get_new_dataset_name(void) {
    HOST_ENTRY();
    return st().new_dataset_name;
}
void JQMGR_reg_saveas_dataset_name(JQMGR_saveas_dataset_name_fn_t fn) {
    HOST_ENTRY(reinterpret_cast<const void*>(fn));
    st().saveas_dataset_name = fn;
}
JQMGR_saveas_dataset_name_fn_t JQMGR_get_saveas_dataset_name(void) {
    HOST_ENTRY();
    return st().saveas_dataset_name;
}
void JQMGR_set_dialog_display(int display) {
    HOST_ENTRY(display);
    st().dialog_display = display;
}
int JQMGR_ask_dialog_display(void) {
    HOST_ENTRY();
    return st().dialog_display;
}


// ---- names ----

int JQMGR_encode_part_filename(const char* number, const char* rev, const char* type, const char* name,
                               char encoded[JQMGR_FILE_SIZE]) {
    auto call = HOST_ENTRY_TEXT(number, rev, type, name, encoded);
    call.need(encoded, "the encoded output");
    // Cleared before the checks that can fail, so a caller that ignores the status reads an empty
    // text and not an old one.
    encoded[0] = '\0';
    const std::string n = key_arg(call, number, "the part number"), r = key_arg(call, rev, "the revision");
    // A null, empty or "master" type asks for the master file, and the dataset name is then not
    // looked at. With any other type, type and name are both required. The path comes from the
    // dataset row and is not built from the parts.
    const bool master = !type || !*type || std::strcmp(type, "master") == 0;
    auto s = db().prepare(master ? "SELECT d.file FROM dataset d JOIN revision r ON r.id = d.revision JOIN part p ON "
                                   "p.id = r.part WHERE p.number = ?1 AND r.rev = ?2 AND d.master = 1"
                                 : "SELECT d.file FROM dataset d JOIN revision r ON r.id = d.revision JOIN part p ON "
                                   "p.id = r.part WHERE p.number = ?1 AND r.rev = ?2 AND d.type = ?3 AND d.name = ?4");
    s.bind(1, n).bind(2, r);
    if (!master) s.bind(3, text_arg(call, type, "the type")).bind(4, text_arg(call, name, "the dataset name"));
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    copy_out(call, encoded, s.text(0), JQMGR_FILE_SIZE);
    return 0;
}

int JQMGR_decode_part_filename(const char* encoded, char number[JQMGR_TEXT_SIZE], char rev[JQMGR_TEXT_SIZE],
                               char type[JQMGR_TEXT_SIZE], char name[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY_TEXT(encoded, number, rev, type, name);
    // Every buffer given is emptied before anything can fail, so no error leaves text of an
    // earlier call behind. A null buffer is allowed and means that this part is not wanted.
    for (char* b : {number, rev, type, name})
        if (b) b[0] = '\0';
    call.need(encoded, "the encoded name");
    std::string file = encoded;
    // A name such as "@DB/1001/A" is turned into its master file first: the slash is found at 8,
    // which gives number "1001" and revision "A". This goes through resolve_cli, so with autolock
    // on the decoding also records a lock.
    if (file.compare(0, 4, "@DB/") == 0) {
        const auto slash = file.find('/', 4);
        if (slash == std::string::npos) return JQMGR_ERR_BAD_NAME;
        const auto master = host::pdm::resolve_cli(file.substr(4, slash - 4), file.substr(slash + 1));
        if (!master) return JQMGR_ERR_NO_SESSION;
        file = *master;
    }
    // The same file can be recorded by more than one dataset row; the order puts a master row
    // first, so that one is reported.
    auto s = db().prepare(
        "SELECT p.number, r.rev, d.type, d.name FROM dataset d JOIN revision r ON r.id = d.revision "
        "JOIN part p ON p.id = r.part WHERE d.file = ?1 ORDER BY d.master DESC");
    s.bind(1, file);
    if (!s.step()) {
        // Without a row, a path that follows the layout still decodes, as the master of a revision
        // that may not be filed yet. Its name is the part number, the same name that filing a
        // master gives it.
        const auto key = key_of_file(file);
        if (!key) return JQMGR_ERR_NOT_FOUND;
        copy_out(call, number, key->first, JQMGR_TEXT_SIZE);
        copy_out(call, rev, key->second, JQMGR_TEXT_SIZE);
        copy_out(call, type, "master", JQMGR_TEXT_SIZE);
        copy_out(call, name, key->first, JQMGR_TEXT_SIZE);
        return 0;
    }
    copy_out(call, number, s.text(0), JQMGR_TEXT_SIZE);
    copy_out(call, rev, s.text(1), JQMGR_TEXT_SIZE);
    copy_out(call, type, s.text(2), JQMGR_TEXT_SIZE);
    copy_out(call, name, s.text(3), JQMGR_TEXT_SIZE);
    return 0;
}

int JQMGR_convert_name_to_cli(const char* name, char cli[JQMGR_FILE_SIZE]) {
    auto call = HOST_ENTRY_TEXT(name, cli);
    call.need(cli, "the buffer");
    cli[0] = '\0';
    call.need(name, "the name");
    if (std::strlen(name) + 1 > JQMGR_FILE_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    std::string out = name;
    // With a session, "<files directory>/1001/A/1001.prt" becomes "@DB/1001/A". Any other name,
    // and every name without a session, is passed on unchanged. The length is checked again
    // afterwards, as the converted text can differ in length from the one given.
    if (st().db)
        if (const auto key = key_of_file(name)) out = "@DB/" + key->first + "/" + key->second;
    if (out.size() + 1 > JQMGR_FILE_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    copy_out(call, cli, out, JQMGR_FILE_SIZE);
    return 0;
}

unsigned char JQMGR_is_hookup_full_name(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    (void)call;
    // A null name or a missing session answers 0 and does not raise. The answer 1 says only that
    // the name has the form of a master file; whether the revision exists is not checked.
    if (!name || !host::pdm::database_open()) return 0;
    return key_of_file(name) ? 1 : 0;
}

int JQMGR_list_non_master_types(int* count, char*** types) {
    auto call = HOST_ENTRY(count, types);
    call.need(count, "the count output");
    call.need(types, "the list output");
    *count = 0;
    *types = nullptr;
    if (!host::pdm::database_open()) return 0;  // no manager: no types
    const std::vector<std::string> list = host::pdm::non_master_types();
    host::memory::Handout h;
    *types = list.empty() ? nullptr : h.texts(list);
    *count = static_cast<int>(list.size());
    h.done();
    return 0;
}

void JQMGR_invoke_pdm_server(int request, const char* input, int* result, char** output) {
    TagScope made;
    auto call = HOST_ENTRY_TEXT(input, request, result, output);
    call.need(result, "the result output");
    call.need(output, "the text output");
    *result = 0;
    *output = nullptr;
    const Database& d = db();
    // Kept as a function so that only the requests that take "@DB/<number>/<revision>" read the
    // input that way. Input shorter than the prefix finds no slash and is refused like any other
    // wrong form.
    auto revision_of_cli = [&]() {
        const std::string in = call.need(input, "the input");
        const std::string prefix = "@DB/";
        const auto slash = in.find('/', prefix.size());
        if (in.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos)
            call.fail(JQMGR_ERR_BAD_NAME, "%s is no \"@DB/<number>/<revision>\"", in.c_str());
        const auto id = revision_id(in.substr(prefix.size(), slash - prefix.size()), in.substr(slash + 1));
        if (!id) call.fail(JQMGR_ERR_NOT_FOUND, "no revision %s", in.c_str());
        return *id;
    };
    switch (request) {
    case JQMGR_REQUEST_NEW_FOLDER: {
        const std::string name = text_arg(call, input, "the folder name");
        need_writes(d);
        // A new folder is placed inside the default folder, recorded twice: as its parent and as
        // an item in its contents. Both rows are written in one transaction, and the tag is made
        // once they are committed.
        const std::int64_t parent = default_folder();
        Transaction tx(d);
        d.prepare("INSERT INTO folder(name, parent) VALUES (?1, ?2)").bind(1, name).bind(2, parent).run();
        const std::int64_t id = sqlite3_last_insert_rowid(d.handle());
        write_step();
        d.prepare("INSERT INTO folder_item(folder, position, child_folder) VALUES (?1, ?2, ?3)")
            .bind(1, parent)
            .bind(2, next_position(parent))
            .bind(3, id)
            .run();
        tx.commit();
        *result = static_cast<int>(tag_of(JQMGR_FOLDER, id));
        return;
    }
    case JQMGR_REQUEST_RELEASE: {
        const std::int64_t id = revision_of_cli();
        need_writes(d);
        d.prepare("UPDATE revision SET released = 1 WHERE id = ?1").bind(1, id).run();
        return;
    }
    case JQMGR_REQUEST_DATABASE:
        *result = JQMGR_SCHEMA_VERSION;
        *output = SM_string_copy(d.file().c_str());
        return;
    case JQMGR_REQUEST_NON_MASTER_TYPES: {
        const std::string in = call.need(input, "the input");
        // The whole list is checked before anything is stored, so one bad type leaves the setting
        // as it was. The stored text is joined again from the entries: "a,,b" is kept as "a,b" and
        // the result is 2.
        const std::vector<std::string> list = split_types(in);
        for (const std::string& t : list)
            if (!valid_type(t)) call.fail(JQMGR_ERR_BAD_NAME, "the non-master type \"%s\"", t.c_str());
        need_writes(d);
        std::string value;
        for (const std::string& t : list) value += (value.empty() ? "" : ",") + t;
        d.set_setting("nonmaster_types", value);
        *result = static_cast<int>(list.size());
        return;
    }
    case JQMGR_REQUEST_LOCK_HOLDER:
        *result = static_cast<int>(
            d.integer("SELECT holder FROM revision_lock WHERE revision = ?1", revision_of_cli()).value_or(0));
        return;
    default:
        call.fail(JQMGR_ERR_BAD_REQUEST, "request %d", request);
    }
}

// ---- settings ----

void JQMGR_set_export_file_status(int on) {
    HOST_ENTRY(on);
    db().set_setting("export", on ? "1" : "0");
}
unsigned char JQMGR_ask_export_file_status(void) {
    HOST_ENTRY();
    return db().setting("export") == "1" ? 1 : 0;
}
int JQMGR_set_user_role(const char* role) {
    auto call = HOST_ENTRY_TEXT(role);
    const std::string r = text_arg(call, role, "the role");
    // need_writes reads this row at each check, so a changed role takes effect with the next
    // routine that writes.
    db().prepare("UPDATE current_role SET role = ?1", JQMGR_ERR_UNKNOWN_RULE).bind(1, r).run();
    return 0;
}
void JQMGR_ask_user_role(char role[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(role);
    call.need(role, "the role buffer");
    auto s = db().prepare("SELECT role FROM current_role");
    copy_out(call, role, s.step() ? s.text(0) : std::string(), JQMGR_TEXT_SIZE);
}
int JQMGR_ask_export_directory(unsigned int revision, char directory[JQMGR_FILE_SIZE]) {
    auto call = HOST_ENTRY(revision, directory);
    call.need(directory, "the directory buffer");
    directory[0] = '\0';
    const std::int64_t id = row_of(call, revision, JQMGR_REVISION);
    // The tag is checked first, so a bad one raises even while export is off.
    if (db().setting("export") != "1") return JQMGR_ERR_EXPORT_OFF;
    auto s = db().prepare("SELECT file FROM dataset WHERE revision = ?1 AND master = 1");
    s.bind(1, id);
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    // The directory is that of the master file: "/d/pdm.db.files/1001/A/1001.prt" gives
    // "/d/pdm.db.files/1001/A".
    copy_out(call, directory, fs::path(s.text(0)).parent_path().string(), JQMGR_FILE_SIZE);
    return 0;
}
int JQMGR_ask_dependent_files(const char* name, int flags, int* count, char*** files) {
    auto call = HOST_ENTRY_TEXT(name, flags, count, files);
    call.need(count, "the count output");
    call.need(files, "the list output");
    *count = 0;
    *files = nullptr;
    call.need(name, "the name");
    if (flags != 0 && flags != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "flags %d", flags);
    const Database& d = db();
    const auto rev = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", std::string(name));
    if (!rev) return JQMGR_ERR_NOT_FOUND;
    // Flag 0 lists the direct components, flag 1 those of every level below. The recursion uses
    // UNION, which drops revisions already found; a component reached by two ways is listed once,
    // and links that run in a circle still come to an end.
    auto s = d.prepare(flags == 0
                           ? "SELECT d.file FROM where_used w JOIN dataset d ON d.revision = w.child_rev AND d.master = 1 "
                             "WHERE w.parent_rev = ?1 ORDER BY d.file"
                           : "WITH RECURSIVE down(r) AS (SELECT child_rev FROM where_used WHERE parent_rev = ?1 UNION "
                             "SELECT w.child_rev FROM where_used w JOIN down ON w.parent_rev = down.r) "
                             "SELECT d.file FROM down JOIN dataset d ON d.revision = down.r AND d.master = 1 ORDER BY d.file");
    s.bind(1, *rev);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    host::memory::Handout h;
    *files = h.texts(out);
    *count = static_cast<int>(out.size());
    h.done();
    return 0;
}
void JQMGR_set_default_container(unsigned int folder) {
    auto call = HOST_ENTRY(folder);
    // The row id is stored and not the tag, since tags belong to the running process while the
    // setting stays in the database.
    db().set_setting("default_folder", std::to_string(row_of(call, folder, JQMGR_FOLDER)));
}
unsigned int JQMGR_ask_default_container(void) {
    TagScope made;
    HOST_ENTRY();
    return tag_of(JQMGR_FOLDER, default_folder());
}
void JQMGR_set_autolock_status(int on) {
    HOST_ENTRY(on);
    // Read by resolve_cli, which takes the lock when a name is resolved. Switching it off stops
    // new locks and leaves the recorded ones.
    db().set_setting("autolock", on ? "1" : "0");
}
unsigned char JQMGR_ask_autolock_status(void) {
    HOST_ENTRY();
    return db().setting("autolock") == "1" ? 1 : 0;
}

// ---- parts, revisions and folders ----

int JQMGR_new_part_from_template(const char* name, const char* part_name, const char* template_name,
                                 unsigned int* part) {
    TagScope made;
    auto call = HOST_ENTRY_TEXT(name, part_name, template_name, part);
    call.need(part, "the part output");
    *part = 0;
    call.need(name, "the new part's name");
    const Database& d = db();
    const auto key = key_of_file(name);
    if (!key) return JQMGR_ERR_BAD_NAME;
    const auto& [number, rev] = *key;
    if (number.size() + 1 > JQMGR_TEXT_SIZE || rev.size() + 1 > JQMGR_TEXT_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    // The path is built anew from number and revision, so the new master is always recorded at the
    // place the layout gives it.
    const std::string file = master_path(number, rev);
    if (file.size() + 1 > JQMGR_FILE_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    const std::string pname = part_name ? text_arg(call, part_name, "the part name", true) : std::string();
    std::string source;
    // The template must be the master file of a known revision; any other file answers
    // JQMGR_ERR_NOT_FOUND, even if it is on the disk.
    if (template_name) {
        const auto t = d.integer("SELECT revision FROM dataset WHERE file = ?1 AND master = 1", std::string(template_name));
        if (!t) return JQMGR_ERR_NOT_FOUND;
        source = template_name;
    }
    need_writes(d);
    Transaction tx(d);
    auto id = d.integer("SELECT id FROM part WHERE number = ?1", number);
    // The part name and the default folder go only into a new part. A number that exists just
    // gains a revision.
    if (!id) {
        const std::int64_t folder = default_folder();
        d.prepare("INSERT INTO part(number, name, folder) VALUES (?1, ?2, ?3)")
            .bind(1, number)
            .bind(2, pname)
            .bind(3, folder)
            .run();
        id = sqlite3_last_insert_rowid(d.handle());
        write_step();
        d.prepare("INSERT INTO folder_item(folder, position, child_part) VALUES (?1, ?2, ?3)")
            .bind(1, folder)
            .bind(2, next_position(folder))
            .bind(3, *id)
            .run();
    }
    write_step();
    d.prepare("INSERT INTO revision(part, rev, seq) VALUES (?1, ?2, "
              "(SELECT coalesce(max(seq), 0) + 1 FROM revision WHERE part = ?1))")
        .bind(1, *id)
        .bind(2, rev)
        .run();
    const std::int64_t rid = sqlite3_last_insert_rowid(d.handle());
    write_step();
    d.prepare("INSERT INTO dataset(revision, name, type, file, master) VALUES (?1, ?2, 'master', ?3, 1)")
        .bind(1, rid)
        .bind(2, number)
        .bind(3, file)
        .run();
    // The copy follows the inserts, so a row the database refuses raises before the disk is
    // touched. It stands before the commit, so a copy that fails raises while the rows are still
    // uncommitted. The first error is kept in ec, as the copy is tried only when the directory is
    // there.
    if (!source.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(file).parent_path(), ec);
        if (!ec) fs::copy_file(source, file, fs::copy_options::overwrite_existing, ec);
        if (ec) call.fail(JQMGR_ERR_TEMPLATE_FILE, "%s: %s", source.c_str(), ec.message().c_str());
    }
    try {
        // The tag is made before the commit, because a failure to make it must still be able to
        // stop the rows from being kept. The caller's output is set last, when both have
        // succeeded.
        const unsigned int made_part = tag_of(JQMGR_PART, *id);
        tx.commit();
        *part = made_part;
    } catch (...) {
        // The disk is not part of the transaction, so the copied file is removed by hand. The
        // removal reports into ec and does not throw, which keeps the first exception for the
        // caller; the rethrow also lets TagScope destroy the tag.
        if (!source.empty()) {
            std::error_code ec;
            fs::remove(file, ec);
        }
        throw;
    }
    return 0;
}

void JQMGR_ask_root_folder(unsigned int* folder) {
    TagScope made;
    auto call = HOST_ENTRY(folder);
    call.need(folder, "the folder output");
    *folder = 0;
    // The root is the folder without a parent, the lowest id if there are several, and row 1 if
    // none is found.
    const auto root = db().integer("SELECT id FROM folder WHERE parent IS NULL ORDER BY id LIMIT ?1", std::int64_t{1});
    *folder = tag_of(JQMGR_FOLDER, root.value_or(1));
}

int JQMGR_list_folder_contents(unsigned int folder, int* count, unsigned int** objects) {
    TagScope made;
    auto call = HOST_ENTRY(folder, count, objects);
    call.need(count, "the count output");
    call.need(objects, "the list output");
    *count = 0;
    *objects = nullptr;
    const std::int64_t id = row_of(call, folder, JQMGR_FOLDER);
    auto s = db().prepare(host::pdm::sql::folder_contents);
    s.bind(1, id);
    std::vector<unsigned int> out;
    // Each row has a folder id in column 0 or a part id in column 1, so a null in column 0 marks a
    // part. Folders and parts come out mixed in one list; JQMGR_ask_object_type tells them apart.
    while (s.step())
        out.push_back(s.is_null(0) ? tag_of(JQMGR_PART, s.integer(1)) : tag_of(JQMGR_FOLDER, s.integer(0)));
    host::memory::Handout h;
    *objects = h.tags(out);
    *count = static_cast<int>(out.size());
    h.done();
    return 0;
}

int JQMGR_ask_object_type(unsigned int object) {
    HOST_ENTRY(object);
    // An unknown or dead tag answers 0 and does not raise, so this can be used to test any tag.
    const auto it = st().rows.find(object);
    if (it == st().rows.end() || !host::objects::is_alive(object)) return 0;
    return it->second.first;
}

int JQMGR_ask_folder_name(unsigned int folder, char name[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(folder, name);
    call.need(name, "the name buffer");
    name[0] = '\0';
    const std::int64_t id = row_of(call, folder, JQMGR_FOLDER);
    auto s = db().prepare("SELECT name FROM folder WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    copy_out(call, name, s.text(0), JQMGR_TEXT_SIZE);
    return 0;
}

int JQMGR_add_to_folder(unsigned int folder, unsigned int object) {
    auto call = HOST_ENTRY(folder, object);
    const std::int64_t f = row_of(call, folder, JQMGR_FOLDER);
    const std::int64_t o = row_of(call, object, 0);
    const int kind = JQMGR_ask_object_type(object);
    // folder_item has a column for a child folder and one for a child part but none for a
    // revision.
    if (kind == JQMGR_REVISION) call.fail(JQMGR_ERR_BAD_OBJECT, "a revision is filed with its part");
    const Database& d = db();
    need_writes(d);
    if (kind == JQMGR_FOLDER) {
        // Collects the target folder and every folder above it and refuses when the object is
        // among them. If A holds B and A is to go into B, the climb from B gives B and A, and A is
        // found. The climb starts with the target itself, so putting a folder into itself is
        // caught too.
        auto up = d.prepare(
            "WITH RECURSIVE up(f) AS (SELECT ?1 UNION SELECT fi.folder FROM folder_item fi JOIN up ON "
            "fi.child_folder = up.f) SELECT 1 FROM up WHERE f = ?2");
        up.bind(1, f).bind(2, o);
        if (up.step()) call.fail(HOST_ERR_BAD_ARGUMENT, "folder %u would hold itself", object);
    }
    d.prepare(kind == JQMGR_FOLDER ? "INSERT INTO folder_item(folder, position, child_folder) VALUES (?1, ?2, ?3)"
                                   : "INSERT INTO folder_item(folder, position, child_part) VALUES (?1, ?2, ?3)")
        .bind(1, f)
        .bind(2, next_position(f))
        .bind(3, o)
        .run();
    return 0;
}

int JQMGR_ask_part_tag(const char* number, unsigned int* part) {
    TagScope made;
    auto call = HOST_ENTRY_TEXT(number, part);
    call.need(part, "the part output");
    *part = 0;
    const std::string n = key_arg(call, number, "the part number");
    const auto id = db().integer(host::pdm::sql::part_by_number, n);
    if (!id) return JQMGR_ERR_NOT_FOUND;
    *part = tag_of(JQMGR_PART, *id);
    return 0;
}

int JQMGR_ask_part_number(unsigned int part, char number[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(part, number);
    call.need(number, "the number buffer");
    number[0] = '\0';
    // part_of also takes a revision, which then answers with the number of its part.
    const std::int64_t id = part_of(call, part);
    auto s = db().prepare("SELECT number FROM part WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    copy_out(call, number, s.text(0), JQMGR_TEXT_SIZE);
    return 0;
}

int JQMGR_list_part_revisions(unsigned int part, int* count, unsigned int** revisions) {
    TagScope made;
    auto call = HOST_ENTRY(part, count, revisions);
    call.need(count, "the count output");
    call.need(revisions, "the list output");
    *count = 0;
    *revisions = nullptr;
    const std::int64_t id = row_of(call, part, JQMGR_PART);
    auto s = db().prepare(host::pdm::sql::revisions_of_part);
    s.bind(1, id);
    hand_tags(call, s, JQMGR_REVISION, count, revisions);
    return 0;
}

int JQMGR_ask_part_revision_id(unsigned int revision, char rev[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(revision, rev);
    call.need(rev, "the revision buffer");
    rev[0] = '\0';
    const std::int64_t id = row_of(call, revision, JQMGR_REVISION);
    auto s = db().prepare("SELECT rev FROM revision WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    copy_out(call, rev, s.text(0), JQMGR_TEXT_SIZE);
    return 0;
}

int JQMGR_list_partrev_files(unsigned int revision, int* count, char*** files, char*** types) {
    auto call = HOST_ENTRY(revision, count, files, types);
    call.need(count, "the count output");
    call.need(files, "the file output");
    call.need(types, "the type output");
    *count = 0;
    *files = *types = nullptr;
    const std::int64_t id = row_of(call, revision, JQMGR_REVISION);
    auto s = db().prepare("SELECT file, type FROM dataset WHERE revision = ?1 ORDER BY master DESC, type, name");
    s.bind(1, id);
    std::vector<std::string> f, t;
    // The two arrays run in parallel: types[i] belongs to files[i], and one count serves both. The
    // order of the query puts the master first.
    while (s.step()) {
        f.push_back(s.text(0));
        t.push_back(s.text(1));
    }
    host::memory::Handout h;
    *files = h.texts(f);
    *types = h.texts(t);
    *count = static_cast<int>(f.size());
    h.done();
    return 0;
}

int JQMGR_partrev_where_used(unsigned int revision, int* count, unsigned int** parents) {
    TagScope made;
    auto call = HOST_ENTRY(revision, count, parents);
    call.need(count, "the count output");
    call.need(parents, "the list output");
    *count = 0;
    *parents = nullptr;
    const std::int64_t id = row_of(call, revision, JQMGR_REVISION);
    // The opposite direction to JQMGR_ask_dependent_files: from a component up to the revisions
    // that use it, given as tags and not as files.
    auto s = db().prepare(host::pdm::sql::where_used);
    s.bind(1, id);
    hand_tags(call, s, JQMGR_REVISION, count, parents);
    return 0;
}

void JQMGR_list_config_rules(int* count, char*** rules) {
    auto call = HOST_ENTRY(count, rules);
    call.need(count, "the count output");
    call.need(rules, "the list output");
    *count = 0;
    *rules = nullptr;
    auto s = db().prepare("SELECT name FROM config_rule ORDER BY kind, name");
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    host::memory::Handout h;
    *rules = h.texts(out);
    *count = static_cast<int>(out.size());
    h.done();
}

void JQMGR_ask_config_rule(char rule[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(rule);
    call.need(rule, "the rule buffer");
    rule[0] = '\0';
    auto s = db().prepare("SELECT rule FROM current_rule");
    // Without a current rule the answer is an empty text.
    copy_out(call, rule, s.step() ? s.text(0) : std::string(), JQMGR_TEXT_SIZE);
}

int JQMGR_set_config_rule(const char* rule) {
    auto call = HOST_ENTRY_TEXT(rule);
    const std::string r = text_arg(call, rule, "the rule");
    // No lookup in config_rule is made here; the statement is prepared with JQMGR_ERR_UNKNOWN_RULE
    // as its error code.
    db().prepare("UPDATE current_rule SET rule = ?1", JQMGR_ERR_UNKNOWN_RULE).bind(1, r).run();
    return 0;
}

int JQMGR_ask_configured_rev(unsigned int part, unsigned int* revision) {
    TagScope made;
    auto call = HOST_ENTRY(part, revision);
    call.need(revision, "the revision output");
    *revision = 0;
    const std::int64_t id = row_of(call, part, JQMGR_PART);
    auto s = db().prepare(host::pdm::sql::configured_revision);
    s.bind(1, id);
    // When the rule in force selects no revision, the call still returns 0 and the tag stays 0, so
    // callers must test the tag.
    if (s.step()) *revision = tag_of(JQMGR_REVISION, s.integer(0));
    return 0;
}

int JQMGR_ask_part_name_desc(unsigned int object, char name[JQMGR_TEXT_SIZE], char description[JQMGR_TEXT_SIZE]) {
    auto call = HOST_ENTRY(object, name, description);
    call.need(name, "the name buffer");
    call.need(description, "the description buffer");
    name[0] = description[0] = '\0';
    const std::int64_t id = part_of(call, object);
    auto s = db().prepare("SELECT name, description FROM part WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return JQMGR_ERR_NOT_FOUND;
    copy_out(call, name, s.text(0), JQMGR_TEXT_SIZE);
    copy_out(call, description, s.text(1), JQMGR_TEXT_SIZE);
    return 0;
}

int JQMGR_set_part_name_desc(unsigned int object, const char* name, const char* description) {
    auto call = HOST_ENTRY_TEXT(name, object, description);
    // A revision is accepted too, but name and description belong to the part, so the change shows
    // for all its revisions. Both texts are written each time; they may be empty but not null.
    const std::int64_t id = part_of(call, object);
    const std::string n = text_arg(call, name, "the name", true);
    const std::string dsc = text_arg(call, description, "the description", true);
    need_writes(db());
    db().prepare("UPDATE part SET name = ?2, description = ?3 WHERE id = ?1").bind(1, id).bind(2, n).bind(3, dsc).run();
    return 0;
}

int JQMGR_validate_part_rev(const char* number, const char* rev, const char* name, const char* description,
                            int mode, int* result) {
    auto call = HOST_ENTRY_TEXT(number, rev, mode, result);
    call.need(result, "the result output");
    *result = 0;
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    call.need(number, "the number");
    call.need(rev, "the revision");
    // A number or revision is bad when it is empty, too long or holds a '/'. This repeats the
    // limits of key_arg but reports them through *result, where key_arg would raise.
    auto bad = [](const char* t) { return !*t || std::strlen(t) + 1 > JQMGR_TEXT_SIZE || std::strchr(t, '/'); };
    if ((name && std::strlen(name) + 1 > JQMGR_TEXT_SIZE) ||
        (description && std::strlen(description) + 1 > JQMGR_TEXT_SIZE))
        return JQMGR_ERR_NAME_TOO_LONG;
    // The number is judged before the revision, so when both are bad the result is 1.
    if (bad(number)) {
        *result = 1;
        return 0;
    }
    if (bad(rev)) {
        *result = 2;
        return 0;
    }
    const bool part_exists = db().integer("SELECT id FROM part WHERE number = ?1", std::string(number)).has_value();
    const bool rev_exists = revision_id(number, rev).has_value();
    // Mode 1 asks for an existing revision, mode 0 for a free one. If part "1001" has only
    // revision "A", mode 1 gives 0 for 1001/A, 4 for 1001/B and 3 for an unknown number; mode 0
    // gives 4 for 1001/A and 0 for 1001/B. So 4 means missing in mode 1 and taken in mode 0.
    if (mode == 1) *result = !part_exists ? 3 : !rev_exists ? 4 : 0;
    else *result = rev_exists ? 4 : 0;
    return 0;
}

int JQMGR_assign_part_number(const char* type, const char* seed, char number[JQMGR_TEXT_SIZE],
                             unsigned char* modifiable) {
    auto call = HOST_ENTRY_TEXT(type, seed, number, modifiable);
    call.need(number, "the number buffer");
    call.need(modifiable, "the modifiable output");
    const std::string t = type ? text_arg(call, type, "the type", true) : std::string();
    // A registered routine decides alone: the seed is not looked at, and the number is marked as
    // not to be changed by the user.
    if (const auto hook = st().new_part_no) {
        char buffer[JQMGR_TEXT_SIZE] = {};
        const std::string n = hook_text(call, hook(t.c_str(), buffer), buffer);
        copy_out(call, number, n, JQMGR_TEXT_SIZE);
        *modifiable = 0;
        return 0;
    }
    const Database& d = db();
    if (seed && *seed) {
        const std::string s = key_arg(call, seed, "the seed");
        // A free seed is handed back as it is, without being reserved. A seed already in use falls
        // through to the counter.
        if (!d.integer("SELECT id FROM part WHERE number = ?1", s)) {
            copy_out(call, number, s, JQMGR_TEXT_SIZE);
            *modifiable = 1;
            return 0;
        }
    }
    Transaction tx(d);
    std::int64_t next = std::stoll(d.setting("next_number"));
    std::string n;
    // Counts on until a number is free. With the counter at 7 and "000007" taken, the second round
    // gives "000008" and 9 is stored. Since the counter is stored before the number is handed out,
    // a number the caller does not use is skipped and not offered again.
    do {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%06lld", static_cast<long long>(next++));
        n = buffer;
    } while (d.integer("SELECT id FROM part WHERE number = ?1", n));
    d.set_setting("next_number", std::to_string(next));
    tx.commit();
    copy_out(call, number, n, JQMGR_TEXT_SIZE);
    *modifiable = 1;
    return 0;
}

int JQMGR_assign_part_rev(const char* number, const char* seed, char rev[JQMGR_TEXT_SIZE], unsigned char* modifiable) {
    auto call = HOST_ENTRY_TEXT(number, seed, rev, modifiable);
    call.need(rev, "the revision buffer");
    call.need(modifiable, "the modifiable output");
    const std::string n = key_arg(call, number, "the part number");
    if (const auto hook = st().new_part_rev) {
        char buffer[JQMGR_TEXT_SIZE] = {};
        copy_out(call, rev, hook_text(call, hook(n.c_str(), buffer), buffer), JQMGR_TEXT_SIZE);
        *modifiable = 0;
        return 0;
    }
    std::string after;
    if (seed && *seed) after = key_arg(call, seed, "the revision to follow");
    else {
        // The newest revision is found by seq and not by its text, because "AA" comes after "Z"
        // here but sorts before it. A number without revisions leaves the text empty, so the first
        // revision is "A".
        auto s = db().prepare(
            "SELECT r.rev FROM revision r JOIN part p ON p.id = r.part WHERE p.number = ?1 ORDER BY r.seq DESC LIMIT 1");
        s.bind(1, n);
        if (s.step()) after = s.text(0);
    }
    copy_out(call, rev, next_revision(after), JQMGR_TEXT_SIZE);
    *modifiable = 1;
    return 0;
}

int JQMGR_ask_new_appdata_name(const char* number, const char* rev, const char* type, const char* base, int record,
                               JQMGR_appdata_name_t* out) {
    auto call = HOST_ENTRY_TEXT(number, rev, type, out);
    call.need(out, "the name record");
    const std::string n = key_arg(call, number, "the part number"), r = key_arg(call, rev, "the revision");
    const std::string t = key_arg(call, type, "the dataset type");
    std::string name;
    bool modifiable = true;
    // The name comes from the registered routine, else from the base, else from the key: number
    // "1001", revision "A" and type "spec" give "1001_A_spec". Only the registered routine's name
    // is marked as not modifiable.
    if (const auto hook = st().new_dataset_name) {
        char buffer[JQMGR_TEXT_SIZE] = {};
        name = hook_text(call, hook(n.c_str(), r.c_str(), t.c_str(), buffer), buffer);
        modifiable = false;
    } else name = base && *base ? key_arg(call, base, "the base name") : n + "_" + r + "_" + t;
    if (name.size() + 1 > JQMGR_TEXT_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    Transaction tx(db());
    // Without record no row is written, and the revision does not even have to exist.
    if (record) record_dataset(call, n, r, t, name);
    fill_appdata(call, name, modifiable, out);
    try {
        tx.commit();
    } catch (...) {
        // The record is filled before the commit, so a commit that fails has to take the name
        // back; otherwise the caller would hold a name that was never recorded.
        out->name = nullptr;
        throw;
    }
    return 0;
}

int JQMGR_ask_saveas_appdata_name(const char* old_number, const char* old_rev, const char* number, const char* rev,
                                  const char* type, const char* base, int record, JQMGR_appdata_name_t* out) {
    auto call = HOST_ENTRY_TEXT(number, old_number, old_rev, out);
    call.need(out, "the name record");
    const std::string on = key_arg(call, old_number, "the old part number");
    const std::string orv = key_arg(call, old_rev, "the old revision");
    const std::string n = key_arg(call, number, "the part number"), r = key_arg(call, rev, "the revision");
    const std::string t = key_arg(call, type, "the dataset type");
    // The old revision must exist, while the new one is looked up only when the dataset is
    // recorded. The old key is otherwise used for the registered routine alone; the built-in name
    // is made from the new number, revision and type.
    if (!revision_id(on, orv)) return JQMGR_ERR_NOT_FOUND;
    std::string name;
    bool modifiable = true;
    if (const auto hook = st().saveas_dataset_name) {
        char buffer[JQMGR_TEXT_SIZE] = {};
        name = hook_text(call, hook(on.c_str(), orv.c_str(), n.c_str(), r.c_str(), t.c_str(), buffer), buffer);
        modifiable = false;
    } else name = base && *base ? key_arg(call, base, "the base name") : n + "_" + r + "_" + t;
    if (name.size() + 1 > JQMGR_TEXT_SIZE) return JQMGR_ERR_NAME_TOO_LONG;
    Transaction tx(db());
    if (record) record_dataset(call, n, r, t, name);
    fill_appdata(call, name, modifiable, out);
    try {
        tx.commit();
    } catch (...) {
        // As in JQMGR_ask_new_appdata_name, a failed commit withdraws the name already placed in
        // the record.
        out->name = nullptr;
        throw;
    }
    return 0;
}

}  // extern "C"

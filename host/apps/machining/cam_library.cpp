// The machining libraries (cam_library.h): five SQLite databases in memory
// made from the shipped text tables on first need, their class trees,
// queries run with bound values, result sets, library objects and the
// retrieval of tools and machines into the work part.
#include "host/apps/machining/cam_library.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_library_store.h"
#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_session.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/sqlite/sqlite_db.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::cam::library {
namespace {

// The position in this list is the library index used throughout: kLibraryNames,
// LibraryStore::libraries and the session's libraries follow the same order, and kMachines below
// is index 1 for the machine table. Reordering one of them means reordering the others.
constexpr const char* kTableFiles[5] = {"tool_library.dat", "machine_library.dat", "tool_material_library.dat",
                                        "part_material_library.dat", "feeds_speeds_library.dat"};
// The parameters that name where a retrieved object came from.
constexpr const char* kLibraryParam = "library_class";
// Together with the library parameter this is the link back from a retrieved object: retrieve
// writes both as text, and LIB_ask_libobjs_of_jqobject reads them to find the library object.
constexpr const char* kReferenceParam = "library_reference";

// SQLite's failures inside the libraries: out of memory, else an internal
// error (the databases are the host's own, in memory).
void raise_library_sqlite(sqlite3* db, int rc, int) {
    // Without a connection there is no message to ask for, so the text comes from the result code.
    // The low byte of an extended code is its primary code: 2067, a unique constraint, gives 19,
    // the plain constraint error.
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if ((rc & 0xff) == SQLITE_NOMEM) ERROR_raise("cam_library", __LINE__, HOST_ERR_NO_MEMORY, "%s", msg);
    ERROR_raise("cam_library", __LINE__, HOST_ERR_INTERNAL, "the library database: %s", msg);
}

// One library in two halves: the class tree and attribute definitions stay in memory, while
// records and their values live in the database. An attribute id is at once the index into by_id
// and the attr column of the value table.
struct Library {
    Table table;                             // classes (records as first read)
    std::vector<std::vector<AttrId>> attrs;  // per class: its attributes and their ids
    std::vector<AttrDef> by_id;              // attribute definitions by id
    sqlite::Connection db = sqlite::Connection::memory(&raise_library_sqlite);
};

// `loaded` is set even when some tables failed to read. Their complaints are kept in load_error
// and the files are not tried again until reload.
struct LibraryStore {
    bool loaded = false;
    std::array<std::unique_ptr<Library>, 5> libraries;
    std::string load_error;
};
// The libraries live for the process (made on first need, made again by
// reload); a reset of the host does not take them away.
LibraryStore& library_store() {
    static LibraryStore s;
    return s;
}

// class_under holds a row for a class under itself and under each of its ancestors, so one join
// finds the records of a whole subtree. The column v has no declared type, so SQLite keeps an
// integer, real or text as it was bound. The key of value allows one value per record and
// attribute, which set_value's replace depends on.
constexpr const char* kLibrarySchema =
    "CREATE TABLE class(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL);"
    "CREATE TABLE class_under(ancestor INTEGER NOT NULL, cls INTEGER NOT NULL, PRIMARY KEY(ancestor, cls)) "
    "WITHOUT ROWID;"
    "CREATE TABLE record(id INTEGER PRIMARY KEY, libref TEXT NOT NULL UNIQUE, cls INTEGER NOT NULL);"
    "CREATE TABLE value(record INTEGER NOT NULL, attr INTEGER NOT NULL, v, PRIMARY KEY(record, attr)) WITHOUT ROWID;";

// A value not set is stored as NULL, whatever its type; record_values turns NULL back into a value
// not set.
void bind_value(sqlite::Statement& s, int i, const Value& v) {
    if (!v.set) s.bind_null(i);
    else if (v.type == RSET_TYPE_INT) s.bind(i, v.i);
    else if (v.type == RSET_TYPE_DOUBLE) s.bind_real(i, v.d);
    else s.bind(i, v.s);
}

// Numbers the attributes, then fills the database from the table's records. The table must hold at
// least class 0, which is why load_libraries gives a failed table one empty class.
std::unique_ptr<Library> build_library(Table table) {
    auto lib = std::make_unique<Library>();
    lib->table = std::move(table);
    const Table& t = lib->table;
    lib->attrs.resize(t.classes.size());
    // The library reference is attribute 0 of class 0, so by inheritance it is the first attribute
    // of each class and can be queried, sorted and shown like the others.
    lib->by_id.push_back(AttrDef{"libref", RSET_TYPE_STRING, ""});
    lib->attrs[0].push_back({"libref", RSET_TYPE_STRING, 0});
    // Classes are declared after their parents: ids in declaration order.
    for (std::size_t c = 1; c < t.classes.size(); ++c) {
        const ClassDef& cd = t.classes[c];
        // A class starts with its parent's attributes and ids and adds its own. If class 1
        // declares two attributes they get ids 1 and 2; class 2 under it with one more has 0, 1,
        // 2, 3. The parent's list must be complete at this point, hence the declaration order.
        lib->attrs[c] = lib->attrs[static_cast<std::size_t>(cd.parent)];
        for (const AttrDef& a : cd.own) {
            lib->attrs[c].push_back({a.name, a.type, static_cast<int>(lib->by_id.size())});
            lib->by_id.push_back(a);
        }
    }
    const sqlite::Connection& db = lib->db;
    db.exec(kLibrarySchema);
    // One transaction covers the whole fill, so SQLite does not commit after each insert.
    db.exec("BEGIN");
    {
        auto cls = db.prepare("INSERT INTO class(id, parent, name) VALUES(?1, ?2, ?3)");
        auto under = db.prepare("INSERT INTO class_under(ancestor, cls) VALUES(?1, ?2)");
        for (std::size_t c = 0; c < t.classes.size(); ++c) {
            cls.reset();
            cls.bind(1, static_cast<std::int64_t>(c))
                .bind(2, static_cast<std::int64_t>(t.classes[c].parent))
                .bind(3, t.classes[c].name);
            cls.run();
            // Climbs from the class to the root, starting with the class itself, and stops at a
            // negative parent. For class 2 under 1 under 0 it writes (2,2), (1,2) and (0,2).
            for (int a = static_cast<int>(c); a >= 0; a = t.classes[static_cast<std::size_t>(a)].parent) {
                under.reset();
                under.bind(1, static_cast<std::int64_t>(a)).bind(2, static_cast<std::int64_t>(c));
                under.run();
            }
        }
        auto rec = db.prepare("INSERT INTO record(id, libref, cls) VALUES(?1, ?2, ?3)");
        auto val = db.prepare("INSERT INTO value(record, attr, v) VALUES(?1, ?2, ?3)");
        // Record ids are counted from 1, which leaves 0 free to mean no record in RecordRef.
        std::int64_t id = 0;
        for (const RecordDef& r : t.records) {
            ++id;
            rec.reset();
            rec.bind(1, id).bind(2, r.libref).bind(3, static_cast<std::int64_t>(r.cls));
            rec.run();
            val.reset();
            // The reference is stored a second time as the value of attribute 0, beside the record
            // row, so that reading a record's values brings it along.
            val.bind(1, id).bind(2, std::int64_t{0}).bind(3, r.libref);
            val.run();
            for (const auto& [name, v] : r.values) {
                // Values are matched by name against the attributes of the record's class,
                // inherited ones included. A name the class does not have adds no row.
                for (const AttrId& a : lib->attrs[static_cast<std::size_t>(r.cls)])
                    if (a.name == name) {
                        val.reset();
                        val.bind(1, id).bind(2, static_cast<std::int64_t>(a.id));
                        bind_value(val, 3, v);
                        val.run();
                    }
            }
        }
    }
    db.exec("COMMIT");
    // The records are in the database from now on.
    lib->table.records.clear();
    return lib;
}

// A variable that is set but empty counts as not set, and the template directory is used.
std::string configured_directory() {
    if (const char* named = std::getenv("KX_CAM_LIBRARY_DIR"); named && *named) return named;
    return template_directory();
}

// Each parameter an attribute sets takes values of the attribute's type (an
// INT attribute an int index, DOUBLE a double, STRING a string): 0, or
// CAM_ERR_BAD_LIBRARY_TABLE with the ATTR line in `why`. A parameter the
// parameter table does not know is kept by name on the retrieved object.
int check_param_types(const Table& t, std::string& why) {
    constexpr int kParamTypeOfAttr[] = {PARAM_TYPE_INT, PARAM_TYPE_DOUBLE, PARAM_TYPE_STRING};  // by RSET_TYPE_*
    // Looking at each class's own attributes is enough, since inherited ones are checked with the
    // class that declares them. The first mismatch ends the check.
    for (const ClassDef& c : t.classes)
        for (const AttrDef& a : c.own) {
            if (a.param.empty()) continue;
            const params::Entry* e = params::entry_named(a.param);
            if (!e || e->att.type == kParamTypeOfAttr[a.type]) continue;
            why = "line " + std::to_string(a.line) + ": the attribute " + a.name +
                  " is not of the type of the parameter " + a.param;
            return CAM_ERR_BAD_LIBRARY_TABLE;
        }
    return 0;
}

// Reads and builds the five libraries for lazy loading and for reload. A bad file does not stop
// the others: its complaint is added to the errors and its place is taken by an empty library.
void load_libraries(const std::string& directory) {
    LibraryStore& s = library_store();
    std::string errors;
    std::array<std::unique_ptr<Library>, 5> made;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string file = directory + "/" + kTableFiles[i];
        std::string text, why;
        Table table;
        int rc = read_file(file, kMaxTableText, text);
        // The reader fills `why` itself on a failed parse; a failed read has no text of its own,
        // so one is given here.
        if (rc != 0) why = "cannot be read";
        else rc = read_table(text, table, &why);
        if (rc == 0) rc = check_param_types(table, why);
        if (rc != 0) {
            errors += file + ": " + why + "\n";
            // A table that failed may be partly filled, so it is thrown away whole. One default
            // class remains, which build_library needs for its root; the library then has no
            // records.
            table = Table{};
            table.classes.assign(1, ClassDef{});
        }
        made[i] = build_library(std::move(table));
    }
    // The store is changed after the five new libraries are built, so an exception during building
    // leaves the earlier set in use.
    s.libraries = std::move(made);
    s.load_error = std::move(errors);
    s.loaded = true;
}

// The first call loads all five libraries, whichever is asked for. The index must be 0 to 4 and is
// not checked. A reload replaces the objects, so the reference must not be held across one.
Library& library(int index) {
    LibraryStore& s = library_store();
    if (!s.loaded) load_libraries(configured_directory());
    return *s.libraries[static_cast<std::size_t>(index)];
}

// Answers -1 for an unknown name; callers test for it before using the index.
int library_named(const std::string& name) {
    for (int i = 0; i < 5; ++i)
        if (name == kLibraryNames[i]) return i;
    return -1;
}

// ---- result sets, queries, library objects (host state until a reset) ----

struct ResultSet {
    std::vector<std::pair<std::string, int>> attrs;  // name, RSET_TYPE_*
    std::vector<std::vector<Value>> rows;
    std::vector<std::vector<std::string>> texts;
};
// The key is the address of the set itself, which is also the pointer callers hold. Moving the
// unique_ptr into the map leaves that address unchanged.
struct ResultSets {
    std::map<const void*, std::unique_ptr<ResultSet>> live;
};
ResultSets& result_sets() { return service_state<ResultSets>("machining result sets"); }

struct Queries {
    std::map<const void*, std::unique_ptr<Node>> live;
};
Queries& queries() { return service_state<Queries>("machining library queries"); }

// Stands for one entry of a library by index and reference, not for a copy of its data; values are
// looked up anew when needed. `object` stays 0 until NCMCT_lib_crea_and_rtrv_in_part sets it.
struct LibObj {
    int library = 0;
    std::string libref;
    tag_t object = 0;  // retrieved last through it
};
// by_key owns the objects and finds them by library and reference; live holds the same addresses
// for checking a pointer. The two are filled together in intern.
struct LibObjs {
    std::map<std::pair<int, std::string>, std::unique_ptr<LibObj>> by_key;
    std::set<const void*> live;
};
LibObjs& libobjs() { return service_state<LibObjs>("machining library objects"); }

// Gives the one object of this library and reference, made on first request, so equal pairs give
// equal pointers. It does not check that the library has such an entry; that shows when the entry
// is used.
LibObj* intern(int lib, const std::string& libref) {
    auto& all = libobjs();
    auto& slot = all.by_key[{lib, libref}];
    if (!slot) {
        slot = std::make_unique<LibObj>();
        slot->library = lib;
        slot->libref = libref;
        all.live.insert(slot.get());
    }
    return slot.get();
}

// Takes over the set, writes its texts and makes it known under its address. The texts are made
// here once so that RSET_ask_value_text can hand out pointers that last as long as the set.
void* hand_result_set(std::unique_ptr<ResultSet> rs) {
    for (const auto& row : rs->rows) {
        std::vector<std::string> t;
        t.reserve(row.size());
        for (const Value& v : row) t.push_back(value_text(v));
        rs->texts.push_back(std::move(t));
    }
    // The address is taken before the move, after which rs is null.
    void* p = rs.get();
    result_sets().live.emplace(p, std::move(rs));
    register_loose(p, classes().rset);
    return p;
}

// The pointer is searched for in the live sets before it is followed, so one that was deleted or
// is of another kind raises an error instead of being read.
const ResultSet& result_set(const Call& call, const void* rset) {
    call.need(rset, "the result set");
    const auto& live = result_sets().live;
    const auto it = live.find(rset);
    if (it == live.end()) call.fail(HOST_ERR_WRONG_CLASS, "the pointer is no live result set");
    return *it->second;
}

const Node& query_of(const Call& call, const void* query) {
    call.need(query, "the query");
    const auto& live = queries().live;
    const auto it = live.find(query);
    if (it == live.end()) call.fail(HOST_ERR_WRONG_CLASS, "the pointer is no live query");
    return *it->second;
}

// The cast is valid because intern puts nothing but LibObj addresses into live.
const LibObj& libobj_of(const Call& call, const void* libobj) {
    call.need(libobj, "the library object");
    if (!libobjs().live.count(libobj)) call.fail(HOST_ERR_WRONG_CLASS, "the pointer is no library object");
    return *static_cast<const LibObj*>(libobj);
}

// The library (index) of a database pointer: a library object of a
// manufacturing session.
int library_of_db(const Call& call, const void* db) {
    call.need(db, "the database");
    // Result sets, queries, untagged objects and library objects are turned away here, before the
    // pointer is treated as a tagged object.
    if (loose_class(db) || is_untagged(db) || libobjs().live.count(db))
        call.fail(HOST_ERR_WRONG_CLASS, "the pointer is no library database");
    const Pointed p = pointed(call, db, false);
    if (p.tag == 0 || !objects::is_subclass(p.cls, classes().dbc))
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no library database");
    // The session is that of the database object's own part, not of the work part. The place of
    // the tag in its libraries is the index: a tag found at position 2 answers 2.
    const Session* s = session_of_part(objects::find(p.tag)->part);
    if (s)
        for (int i = 0; i < 5; ++i)
            if (s->libraries[static_cast<std::size_t>(i)] == p.tag) return i;
    call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no library of a manufacturing session", p.tag);
}

// Class 0, the root, is accepted. Callers run this before using cls as an index into the classes
// or attrs.
void check_class(const Call& call, const Library& lib, int cls) {
    if (cls < 0 || static_cast<std::size_t>(cls) >= lib.table.classes.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "the library has no class %d", cls);
}

// A record: its id and class, or id 0.
struct RecordRef {
    std::int64_t id = 0;
    int cls = 0;
};
// An unknown reference gives id 0 and raises nothing; require_record is the variant that fails on
// behalf of a call.
RecordRef find_record(const Library& lib, const std::string& libref) {
    auto s = lib.db.prepare("SELECT id, cls FROM record WHERE libref = ?1");
    s.bind(1, libref);
    if (!s.step()) return {};
    return {s.integer(0), static_cast<int>(s.integer(1))};
}
RecordRef require_record(const Call& call, const Library& lib, const char* libref) {
    call.need(libref, "the library reference");
    const RecordRef r = find_record(lib, libref);
    if (r.id == 0) call.fail(CAM_ERR_NO_LIBRARY_ENTRY, "the library has no entry %.80s", libref);
    return r;
}

// The values of a record by attribute id.
std::map<int, Value> record_values(const Library& lib, std::int64_t id) {
    std::map<int, Value> out;
    auto s = lib.db.prepare("SELECT attr, v FROM value WHERE record = ?1");
    s.bind(1, id);
    while (s.step()) {
        const int attr = static_cast<int>(s.integer(0));
        if (attr < 0 || static_cast<std::size_t>(attr) >= lib.by_id.size()) continue;
        Value v;
        // The type comes from the attribute's definition and not from the stored cell, and it
        // decides which column reader is used.
        v.set = !s.is_null(1);
        v.type = lib.by_id[static_cast<std::size_t>(attr)].type;
        if (v.type == RSET_TYPE_INT) v.i = s.integer(1);
        else if (v.type == RSET_TYPE_DOUBLE) v.d = s.real(1);
        else v.s = s.text(1);
        out[attr] = std::move(v);
    }
    return out;
}

// The matching records' ids in order of their library reference.
std::vector<std::int64_t> run_query(const Call& call, const Library& lib, const Node& q, int cls) {
    std::string cond;
    std::vector<Bound> binds;
    std::string why;
    // The condition is built against the attributes of the queried class, not against those of its
    // subclasses, even though records of subclasses can match.
    if (const int rc = condition_sql(q, lib.attrs[static_cast<std::size_t>(cls)], cond, binds, &why))
        call.fail(rc, "%s", why.c_str());
    // The first placeholder is the class and the condition's own follow it in the text, so their
    // values are bound from 2 on in the order of binds. A record of class 2 under class 1 is found
    // by a query on 1 through the row (1,2) of class_under. The condition must hold together as
    // one operand after AND.
    const std::string sql = "SELECT r.id FROM record r JOIN class_under u ON u.cls = r.cls WHERE u.ancestor = ? AND " +
                            cond + " ORDER BY r.libref";
    auto s = lib.db.prepare(sql);
    s.bind(1, static_cast<std::int64_t>(cls));
    int i = 2;
    for (const Bound& b : binds) {
        if (b.kind == Bound::Int) s.bind(i, b.i);
        else if (b.kind == Bound::Real) s.bind_real(i, b.d);
        else s.bind(i, b.s);
        ++i;
    }
    std::vector<std::int64_t> ids;
    while (s.step()) ids.push_back(s.integer(0));
    return ids;
}

// The parameters a record gives a retrieved object.
std::vector<Param> params_of_record(const Library& lib, std::int64_t id) {
    std::vector<Param> out;
    for (const auto& [attr, v] : record_values(lib, id)) {
        const AttrDef& a = lib.by_id[static_cast<std::size_t>(attr)];
        if (a.param.empty() || !v.set) continue;
        Param p;
        p.name = a.param;
        if (v.type == RSET_TYPE_INT) {
            p.kind = Param::Int;
            p.i = v.i;
        } else if (v.type == RSET_TYPE_DOUBLE) {
            p.kind = Param::Real;
            p.r = v.d;
        } else {
            p.kind = Param::Text;
            p.s = v.s;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Raises CAM_ERR_BAD_LIBRARY_TABLE unless every number a record gives a
// parameter of the parameter table lies in the index's range (the rule of
// the parameter check; an int index also within an int).
void check_param_ranges(const Call& call, const std::vector<Param>& given, const char* libref) {
    // Texts and parameters unknown to the parameter table pass unchecked. An integer must also fit
    // an int: 3000000000 is refused, being above 2147483647, even where the range itself would
    // admit it.
    for (const Param& p : given) {
        if (p.kind != Param::Int && p.kind != Param::Real) continue;
        const params::Entry* e = params::entry_named(p.name);
        if (!e) continue;
        const double v = p.kind == Param::Int ? static_cast<double>(p.i) : p.r;
        const bool fits = p.kind == Param::Real || (p.i >= INT_MIN && p.i <= INT_MAX);
        if (!fits || !params::in_range(*e, v))
            call.fail(CAM_ERR_BAD_LIBRARY_TABLE, "the entry %s gives %s the value %.15g, out of its range", libref,
                      p.name.c_str(), v);
    }
}

// Keeps parameter names single in the row: a parameter already there is replaced in its place, a
// new one goes to the end.
void put_param(Row& row, Param p) {
    for (Param& have : row.params)
        if (have.name == p.name) {
            have = std::move(p);
            return;
        }
    row.params.push_back(std::move(p));
}

Param text_param(const char* name, const std::string& value) {
    Param p;
    p.name = name;
    p.kind = Param::Text;
    p.s = value;
    return p;
}

// A name for a retrieved object: its reference in capitals, made unique
// among the part's manufacturing objects.
std::string object_name(tag_t part, const std::string& libref) {
    std::string base;
    for (char c : libref) base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name must begin with a letter here, so "10mm" becomes TOOL_10MM while "em10" becomes EM10.
    if (base.empty() || !std::isalpha(static_cast<unsigned char>(base[0]))) base = "TOOL_" + base;
    for (unsigned n = 0;; ++n) {
        // The first try has no suffix, then come _1, _2 and so on. The base is cut by the length
        // of the suffix, so with _12 it loses up to three characters and the whole stays within
        // kMaxObjectName.
        const std::string suffix = n == 0 ? std::string() : "_" + std::to_string(n);
        const std::string candidate = base.substr(0, part_rules::kMaxObjectName - suffix.size()) + suffix;
        if (objects::next_named(part, candidate, 0, [](const objects::Object& o) { return is_tagged_class(o.cls); }) ==
            0)
            return candidate;
    }
}

// Retrieves the record of `libref` of library `index` into the work part:
// everything is checked before anything is made.
tag_t retrieve(const Call& call, int index, const char* libref) {
    call.need(libref, "the library reference");
    const Session& s = read_work_session(call);
    const tag_t part = parts::work_part();
    const Library& lib = library(index);
    const RecordRef r = require_record(call, lib, libref);
    std::string type, subtype;
    // Climbs from the record's class to the nearest class that names a template type; the subtype
    // is taken from that same class. Class 0 is not asked, so a record whose classes name none is
    // refused below.
    for (int c = r.cls; c > 0 && type.empty(); c = lib.table.classes[static_cast<std::size_t>(c)].parent) {
        type = lib.table.classes[static_cast<std::size_t>(c)].template_type;
        subtype = lib.table.classes[static_cast<std::size_t>(c)].template_subtype;
    }
    const std::string& cls_name = lib.table.classes[static_cast<std::size_t>(r.cls)].name;
    if (type.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "the library class %s makes no object", cls_name.c_str());
    const OM_class_t ncmct = classes().ncmct;
    const tag_t tmpl = s.opt && objects::is_alive(s.opt) ? find_template(s.opt, type, subtype, ncmct) : 0;
    if (!tmpl || !find_row(tmpl))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the template set has no tool template %s %s", type.c_str(), subtype.c_str());
    tag_t root = 0;
    if (s.setup && objects::is_alive(s.setup))
        for (tag_t m : find_row(s.setup)->members)
            if (m && objects::is_alive(m) && view_of_class(objects::find(m)->cls) == CAM_VIEW_MACHINE_TOOL) root = m;
    if (!root) call.fail(HOST_ERR_DEAD_TAG, "the setup has no machine-tool root");
    std::vector<Param> params = params_of_record(lib, r.id);
    check_param_ranges(call, params, libref);
    // These two are added after the range check and at the end of the list, so they replace a
    // parameter of the same name that came from the record.
    params.push_back(text_param(kLibraryParam, kLibraryNames[index]));
    params.push_back(text_param(kReferenceParam, libref));
    // A copy, so the template's values do not depend on where its row lies once make_object and
    // edit_row work on the rows.
    const Row tmpl_row = *find_row(tmpl);
    const std::string name = object_name(part, libref);

    const tag_t t = make_object(ncmct, part, name);
    Row& row = edit_row(t);
    row.type_name = type;
    row.subtype_name = subtype;
    row.made_from = tmpl;
    ops_of(ncmct).take_template(row, tmpl_row);
    // The record's values go in after the template's, so where both give a parameter the library
    // entry wins and the template fills in the rest.
    for (Param& p : params) put_param(row, std::move(p));
    // The link is written on both sides, parent here and member list next; the group routines read
    // one or the other. The new object becomes the last member of the machine-tool root.
    row.parent = root;
    edit_row(root).members.push_back(t);
    return t;
}

void* pointer_of(tag_t t) { return const_cast<objects::Object*>(objects::find(t)); }

// Null when the parameter is missing or is not text. The pointer leads into the row, so it is to
// be used before the row is changed.
const std::string* text_param_of(const Row& row, const char* name) {
    const Param* p = find_param(row, name);
    return p && p->kind == Param::Text ? &p->s : nullptr;
}

}  // namespace

// Replaces the five libraries even if some files fail; the answer then lists each failed file on a
// line of its own. Edits made through set_value and remove_record are lost, as the databases are
// built again from the files.
std::string reload(const std::string& directory) {
    load_libraries(directory.empty() ? configured_directory() : directory);
    return library_store().load_error;
}

// Changes one value in the library's database in memory; the table file is not written. Result
// sets and objects already made keep the values they were given.
void set_value(const std::string& library_name, const std::string& libref, const std::string& attribute,
               const std::string& value) {
    const int index = library_named(library_name);
    if (index < 0) ERROR_raise("cam_library", __LINE__, HOST_ERR_BAD_ARGUMENT, "no library %s", library_name.c_str());
    const Library& lib = library(index);
    const RecordRef r = find_record(lib, libref);
    if (r.id == 0) ERROR_raise("cam_library", __LINE__, CAM_ERR_NO_LIBRARY_ENTRY, "no entry %s", libref.c_str());
    const AttrId* a = nullptr;
    for (const AttrId& have : lib.attrs[static_cast<std::size_t>(r.cls)])
        if (have.name == attribute) a = &have;
    // Attribute 0 is refused because the reference is also kept in the record table, where
    // find_record looks it up; changing the value alone would make the two disagree.
    if (!a || a->id == 0)
        ERROR_raise("cam_library", __LINE__, CAM_ERR_UNKNOWN_ATTRIBUTE, "no attribute %s", attribute.c_str());
    // An empty text takes the value away, which record_values later shows as an attribute with no
    // entry.
    if (value.empty()) {
        auto s = lib.db.prepare("DELETE FROM value WHERE record = ?1 AND attr = ?2");
        s.bind(1, r.id).bind(2, static_cast<std::int64_t>(a->id));
        s.run();
        return;
    }
    Value v;
    std::string problem;
    if (!parse_table_value(value, a->type, v, problem))
        ERROR_raise("cam_library", __LINE__, HOST_ERR_BAD_ARGUMENT, "%s", problem.c_str());
    // The key of record and attribute makes this an insert for a value not yet there and a
    // replacement for one that is.
    auto s = lib.db.prepare("INSERT OR REPLACE INTO value(record, attr, v) VALUES(?1, ?2, ?3)");
    s.bind(1, r.id).bind(2, static_cast<std::int64_t>(a->id));
    bind_value(s, 3, v);
    s.run();
}

void remove_record(const std::string& library_name, const std::string& libref) {
    const int index = library_named(library_name);
    if (index < 0) ERROR_raise("cam_library", __LINE__, HOST_ERR_BAD_ARGUMENT, "no library %s", library_name.c_str());
    const Library& lib = library(index);
    const RecordRef r = find_record(lib, libref);
    if (r.id == 0) ERROR_raise("cam_library", __LINE__, CAM_ERR_NO_LIBRARY_ENTRY, "no entry %s", libref.c_str());
    // The schema has no foreign key between the tables, so the values are deleted explicitly;
    // removing the record row alone would leave them behind.
    auto v = lib.db.prepare("DELETE FROM value WHERE record = ?1");
    v.bind(1, r.id);
    v.run();
    auto s = lib.db.prepare("DELETE FROM record WHERE id = ?1");
    s.bind(1, r.id);
    s.run();
}

}  // namespace host::cam::library

namespace hl = host::cam::library;
namespace hc = host::cam;

extern "C" {

int DBC_ask_child_classes(void* db, int parent, int** children) {
    auto call = HOST_ENTRY(db, parent, children);
    call.need(children, "the children output");
    const hl::Library& lib = hl::library(hl::library_of_db(call, db));
    hl::check_class(call, lib, parent);
    // These are the direct children, not the whole subtree. The array is a copy for the caller; a
    // class without children gives 0 and a null array.
    const std::vector<int>& kids = lib.table.classes[static_cast<std::size_t>(parent)].children;
    int* array = nullptr;
    if (!kids.empty()) {
        array = static_cast<int*>(SM_alloc(kids.size() * sizeof(int)));
        std::copy(kids.begin(), kids.end(), array);
    }
    *children = array;
    return static_cast<int>(kids.size());
}

const char* DBC_ask_class_name(void* db, int cls) {
    auto call = HOST_ENTRY(db, cls);
    const hl::Library& lib = hl::library(hl::library_of_db(call, db));
    hl::check_class(call, lib, cls);
    // Points into the library's own class table, so the text lasts until a reload replaces the
    // libraries and is not for the caller to free.
    return lib.table.classes[static_cast<std::size_t>(cls)].name.c_str();
}

char* DBC_ask_attribute_value(void* db, const char* libref, const char* attribute) {
    auto call = HOST_ENTRY_TEXT(libref, db, attribute);
    call.need(attribute, "the attribute");
    const hl::Library& lib = hl::library(hl::library_of_db(call, db));
    const hl::RecordRef r = hl::require_record(call, lib, libref);
    const hl::AttrId* a = nullptr;
    for (const hl::AttrId& have : lib.attrs[static_cast<std::size_t>(r.cls)])
        if (have.name == attribute) a = &have;
    // An attribute the class does not have is an error, while one it has but the entry gives no
    // value for is answered with an empty text below.
    if (!a) call.fail(CAM_ERR_UNKNOWN_ATTRIBUTE, "the entry's class has no attribute %.40s", attribute);
    const auto values = hl::record_values(lib, r.id);
    const auto it = values.find(a->id);
    // The values are local to this call, so the text must be copied out.
    return SM_string_copy(it == values.end() ? "" : hl::value_text(it->second).c_str());
}

void* QRY_trans_create(const char* text) {
    auto call = HOST_ENTRY_TEXT(text);
    call.need(text, "the query text");
    auto node = std::make_unique<hl::Node>();
    std::string why;
    // The text is parsed before anything is registered, so a query that fails to parse is dropped
    // with its node and leaves no trace in the live queries.
    if (const int rc = hl::parse_query(text, *node, &why)) call.fail(rc, "%s", why.c_str());
    void* p = node.get();
    hl::queries().live.emplace(p, std::move(node));
    hc::register_loose(p, hc::classes().qry_trans);
    return p;
}

void QRY_trans_release(void* query) {
    auto call = HOST_ENTRY(query);
    if (!query) return;
    // The lookup is made for its check alone: null was accepted above, but another pointer that is
    // no live query raises before anything is forgotten.
    hl::query_of(call, query);
    hc::forget_loose(query);
    hl::queries().live.erase(query);
}

int QRY_trans_count(void* query, void* db, int cls) {
    auto call = HOST_ENTRY(query, db, cls);
    const hl::Node& q = hl::query_of(call, query);
    const hl::Library& lib = hl::library(hl::library_of_db(call, db));
    hl::check_class(call, lib, cls);
    // Runs the same query as QRY_trans_execute and counts the ids, so the two agree on an
    // unchanged library; no result set is made.
    return static_cast<int>(hl::run_query(call, lib, q, cls).size());
}

void* QRY_trans_execute(void* query, void* db, int cls) {
    auto call = HOST_ENTRY(query, db, cls);
    const hl::Node& q = hl::query_of(call, query);
    const hl::Library& lib = hl::library(hl::library_of_db(call, db));
    hl::check_class(call, lib, cls);
    const std::vector<std::int64_t> ids = hl::run_query(call, lib, q, cls);
    auto rs = std::make_unique<hl::ResultSet>();
    // The columns are those of the queried class. A record of a subclass is listed too, but the
    // attributes its own class adds do not appear.
    const auto& attrs = lib.attrs[static_cast<std::size_t>(cls)];
    for (const hl::AttrId& a : attrs) rs->attrs.emplace_back(a.name, a.type);
    for (std::int64_t id : ids) {
        const auto values = hl::record_values(lib, id);
        std::vector<hl::Value> row;
        for (const hl::AttrId& a : attrs) {
            const auto it = values.find(a.id);
            hl::Value v;
            // A missing value still takes its place in the row, not set but with the column's
            // type, so that rows stay aligned with attrs and the columns can be compared in
            // RSET_sort.
            v.type = a.type;
            row.push_back(it == values.end() ? v : it->second);
        }
        rs->rows.push_back(std::move(row));
    }
    return hl::hand_result_set(std::move(rs));
}

int RSET_is_result_set(const void* rset) {
    HOST_ENTRY(rset);
    // A plain question about a pointer: null or something else gives 0, where the other routines
    // on result sets raise an error.
    return rset && hl::result_sets().live.count(rset) ? 1 : 0;
}

int RSET_ask_attribute_count(const void* rset) {
    auto call = HOST_ENTRY(rset);
    return static_cast<int>(hl::result_set(call, rset).attrs.size());
}

const char* RSET_ask_attribute_name(const void* rset, int i) {
    auto call = HOST_ENTRY(rset, i);
    const hl::ResultSet& rs = hl::result_set(call, rset);
    if (i < 0 || static_cast<std::size_t>(i) >= rs.attrs.size()) call.fail(HOST_ERR_BAD_ARGUMENT, "attribute %d", i);
    // The text belongs to the result set and is gone once RSET_delete has removed it.
    return rs.attrs[static_cast<std::size_t>(i)].first.c_str();
}

int RSET_ask_attribute_type(const void* rset, int i) {
    auto call = HOST_ENTRY(rset, i);
    const hl::ResultSet& rs = hl::result_set(call, rset);
    if (i < 0 || static_cast<std::size_t>(i) >= rs.attrs.size()) call.fail(HOST_ERR_BAD_ARGUMENT, "attribute %d", i);
    if (int scripted = 0; call.status(scripted)) return scripted;  // a test's answer (a type of no kind)
    return rs.attrs[static_cast<std::size_t>(i)].second;
}

int RSET_ask_record_count(const void* rset) {
    auto call = HOST_ENTRY(rset);
    return static_cast<int>(hl::result_set(call, rset).rows.size());
}

const char* RSET_ask_value_text(const void* rset, int record, const char* attribute) {
    auto call = HOST_ENTRY_TEXT(attribute, rset, record);
    call.need(attribute, "the attribute");
    const hl::ResultSet& rs = hl::result_set(call, rset);
    // A record out of range or an unknown attribute gives null and no error, unlike the attribute
    // index in the two routines above. The text belongs to the set.
    if (record < 0 || static_cast<std::size_t>(record) >= rs.rows.size()) return nullptr;
    for (std::size_t a = 0; a < rs.attrs.size(); ++a)
        if (rs.attrs[a].first == attribute) return rs.texts[static_cast<std::size_t>(record)][a].c_str();
    return nullptr;
}

// Makes a new set and leaves the given one as it was, so the caller has two to delete afterwards.
void* RSET_sort(const void* rset, const char* order) {
    auto call = HOST_ENTRY_TEXT(order, rset);
    call.need(order, "the sort order");
    const hl::ResultSet& rs = hl::result_set(call, rset);
    std::vector<hl::SortKey> keys;
    std::string why;
    if (const int rc = hl::parse_sort(order, keys, &why)) call.fail(rc, "%s", why.c_str());
    std::vector<std::pair<std::size_t, bool>> columns;  // attribute, descending
    for (const hl::SortKey& k : keys) {
        // The column count stands for not found, being one past the last valid index. Names are
        // resolved once here, so the comparisons work on column numbers.
        std::size_t at = rs.attrs.size();
        for (std::size_t a = 0; a < rs.attrs.size(); ++a)
            if (rs.attrs[a].first == k.name) at = a;
        if (at == rs.attrs.size()) call.fail(CAM_ERR_BAD_SORT, "the result set has no attribute %s", k.name.c_str());
        columns.emplace_back(at, k.descending);
    }
    // Ascending: a value not set first, ints and doubles by value, strings
    // by bytes; descending the reverse.
    const auto compare = [](const hl::Value& a, const hl::Value& b) {
        // With one side not set the difference decides: not set against set is 0 - 1 = -1, so it
        // comes first. Two values not set give 0, and the next key decides.
        if (!a.set || !b.set) return int(a.set) - int(b.set);
        // Compared by order and not by subtraction, which could overflow for integers far apart.
        if (a.type == RSET_TYPE_INT) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        if (a.type == RSET_TYPE_DOUBLE) return a.d < b.d ? -1 : a.d > b.d ? 1 : 0;
        const int c = a.s.compare(b.s);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    std::vector<std::size_t> sequence(rs.rows.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
    // Row numbers are sorted instead of rows. The sort is stable, so rows equal in the given keys
    // keep the order of the source set, and sorting an already sorted set by another key keeps the
    // first order within ties.
    std::stable_sort(sequence.begin(), sequence.end(), [&](std::size_t x, std::size_t y) {
        for (const auto& [col, desc] : columns) {
            const int c = compare(rs.rows[x][col], rs.rows[y][col]);
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
    });
    auto out = std::make_unique<hl::ResultSet>();
    out->attrs = rs.attrs;
    for (std::size_t i : sequence) out->rows.push_back(rs.rows[i]);
    return hl::hand_result_set(std::move(out));
}

void* RSET_merge(const void* rset, const void* other) {
    auto call = HOST_ENTRY(rset, other);
    const hl::ResultSet& a = hl::result_set(call, rset);
    const hl::ResultSet& b = hl::result_set(call, other);
    // Names, types and their order must agree, since rows are joined by position without
    // rearranging the values.
    if (a.attrs != b.attrs) call.fail(CAM_ERR_RSET_MISMATCH, "the result sets have different attributes");
    auto out = std::make_unique<hl::ResultSet>();
    out->attrs = a.attrs;
    out->rows = a.rows;
    // The second set's rows follow the first's, neither sorted nor freed of duplicates; merging a
    // set with itself lists its rows twice.
    out->rows.insert(out->rows.end(), b.rows.begin(), b.rows.end());
    return hl::hand_result_set(std::move(out));
}

void RSET_delete(void* rset) {
    auto call = HOST_ENTRY(rset);
    // Called for its check. Null is an error here, while QRY_trans_release accepts it.
    hl::result_set(call, rset);
    hc::forget_loose(rset);
    hl::result_sets().live.erase(rset);
}

int RSET_ask_live_count(void) {
    HOST_ENTRY();
    return static_cast<int>(hl::result_sets().live.size());
}

int LIB_ask_libobjs_of_jqobject(const void* object, void*** libobjs) {
    auto call = HOST_ENTRY(object, libobjs);
    call.need(object, "the object");
    call.need(libobjs, "the library objects output");
    *libobjs = nullptr;
    // Loose objects and library objects carry no parameters, so they are answered with 0 before
    // the object lookups that follow.
    if (hc::loose_class(object) || host::cam::library::libobjs().live.count(object)) return 0;
    if (!hc::is_untagged(object)) {
        const host::objects::Object* o = host::objects::find_address(object);
        if (!o) call.fail(HOST_ERR_DEAD_TAG, "the pointer is no live object");
        if (!hc::is_tagged_class(o->cls)) return 0;  // an object of no manufacturing class has none
    }
    const hc::Pointed p = hc::pointed(call, object, false);
    const std::string* lib = hl::text_param_of(*p.row, hl::kLibraryParam);
    const std::string* ref = hl::text_param_of(*p.row, hl::kReferenceParam);
    const int index = lib ? hl::library_named(*lib) : -1;
    // An object without both parameters, or with an unknown library name, did not come from a
    // library as far as can be told, and that is no error.
    if (index < 0 || !ref || ref->empty()) return 0;
    void* obj = hl::intern(index, *ref);
    // The array is made for the caller, but the library object in it is shared and stays with the
    // host, so it outlives the array.
    void** array = static_cast<void**>(SM_alloc(sizeof(void*)));
    array[0] = obj;
    *libobjs = array;
    return 1;
}

const char* LIB_libobj_ask_libref(const void* libobj) {
    auto call = HOST_ENTRY(libobj);
    return hl::libobj_of(call, libobj).libref.c_str();
}

void* LIB_libobj_ask_db(const void* libobj) {
    auto call = HOST_ENTRY(libobj);
    const hl::LibObj& l = hl::libobj_of(call, libobj);
    // The database is that of the work part's session at the time of the call, since a library
    // object stores no more than the library's index.
    const hc::Session& s = hc::read_work_session(call);
    const hc::tag_t t = s.libraries[static_cast<std::size_t>(l.library)];
    return t && host::objects::is_alive(t) ? hl::pointer_of(t) : nullptr;
}

void* LIB_libobj_ask_object(const void* libobj) {
    auto call = HOST_ENTRY(libobj);
    const hl::LibObj& l = hl::libobj_of(call, libobj);
    // Null before the first retrieval through this library object, and again once the retrieved
    // object has died.
    return l.object && host::objects::is_alive(l.object) ? hl::pointer_of(l.object) : nullptr;
}

void LIB_libobj_update_object(const void* libobj, void* object, int flags, int options) {
    auto call = HOST_ENTRY(libobj, object, flags, options);
    const hl::LibObj& l = hl::libobj_of(call, libobj);
    if (flags != 0 || options != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flags %d, options %d (0 only)", flags, options);
    // Looks the object up for reading first, so a wrong pointer is refused early; it is opened for
    // change further down, after the entry has been found and its values checked.
    hc::pointed(call, object, false);
    const hl::Library& lib = hl::library(l.library);
    const hl::RecordRef r = hl::require_record(call, lib, l.libref.c_str());
    std::vector<hc::Param> params = hl::params_of_record(lib, r.id);
    hl::check_param_ranges(call, params, l.libref.c_str());
    hc::Row& row = *hc::pointed(call, object, true).row;
    // Parameters the entry gives replace those of the object; others stay as they are. The library
    // and reference parameters are not written here, so the object's link to its origin does not
    // change.
    for (hc::Param& p : params) hl::put_param(row, std::move(p));
}

void* NCMCT_retrieve_tool(void* db, const char* libref) {
    auto call = HOST_ENTRY_TEXT(libref, db);
    const int index = hl::library_of_db(call, db);
    // The index comes from the database given, so the entry is looked up in that library. The
    // object is returned directly, and no library object is made or updated.
    return hl::pointer_of(hl::retrieve(call, index, libref));
}

void* NCMCT_lib_crea_and_rtrv_in_part(const char* libref) {
    auto call = HOST_ENTRY_TEXT(libref);
    // The place of the machine table in kTableFiles; it must change with that order.
    constexpr int kMachines = 1;
    const hc::tag_t t = hl::retrieve(call, kMachines, libref);
    hl::LibObj* l = hl::intern(kMachines, libref);
    // The library object is shared per reference, so a second retrieval returns the same pointer,
    // now leading to the newer object; the earlier one stays in the part. What is returned is the
    // library object, and LIB_libobj_ask_object gives the object itself.
    l->object = t;
    return l;
}

const char* CAM_library_ask_load_error(void) {
    HOST_ENTRY();
    // Called for its effect: it loads the libraries if that has not happened yet, so the text
    // tells of a real load. The pointer leads into the store and holds until the next reload.
    hl::library(0);
    return hl::library_store().load_error.c_str();
}

}  // extern "C"
